#include "fendcore/script/Binding.h"

#include <cstring>
#include <exception>
#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/script/Lua.h"

namespace {

// Registry keys (their addresses are the keys).
char kOpened, kMetatables, kBases, kUbox, kClassNames, kLiveKinds, kCastChecks, kOpaque, kPeered;

struct tsLuaObj {
  void* p;
  uint64_t live;  // live-object handle when pushed, 0 when unknown
  bool owned;
  bool made;  // made by a constructor and not yet handed to the program
};

const char* StripConst(const char* t) {
  return strncmp(t, "const ", 6) == 0 ? t + 6 : t;
}

void PushRegTable(lua_State* L, const void* key) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    if (key == &kClassNames || key == &kPeered) {
      // Weak keys: a sandbox's views of class tables, objects with peers.
      lua_newtable(L);
      lua_pushstring(L, "k");
      lua_setfield(L, -2, "__mode");
      lua_setmetatable(L, -2);
    }
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
  }
}

// A frame entry of a class table (".get", ".base", ...): never a script's.
bool IsFrameKey(lua_State* L, int k) {
  if (lua_type(L, k) != LUA_TSTRING) return false;
  return lua_tostring(L, k)[0] == '.';
}

// Our object value at lo, or null.
tsLuaObj* ToObj(lua_State* L, int lo) {
  if (lua_type(L, lo) != LUA_TUSERDATA || !lua_getmetatable(L, lo)) return nullptr;
  bool ours = lua_getfield(L, -1, ".type") == LUA_TSTRING;
  lua_pop(L, 2);
  return ours ? static_cast<tsLuaObj*>(lua_touserdata(L, lo)) : nullptr;
}

bool IsStale(const tsLuaObj* o) {
  return o->p && o->live && tcLiveObjects::GetHandle(o->p) != o->live;
}

// Pushes the type name of an object value's metatable (or nil).
void PushObjType(lua_State* L, int lo) {
  lo = lua_absindex(L, lo);
  if (!lua_getmetatable(L, lo)) {
    lua_pushnil(L);
    return;
  }
  lua_getfield(L, -1, ".type");
  lua_remove(L, -2);
}

// True when a value of type `have` is accepted where `want` is asked for.
bool Accepts(lua_State* L, const char* have, const char* want) {
  // The common cases first: the type itself, or its read-only form.
  if (strcmp(have, want) == 0 || (want != StripConst(want) && strcmp(have, StripConst(want)) == 0)) return true;
  bool haveConst = have != StripConst(have), wantConst = want != StripConst(want);
  if (haveConst && !wantConst) return false;
  want = StripConst(want);
  std::string cur = StripConst(have);
  PushRegTable(L, &kBases);
  bool found = false;
  for (int guard = 0; guard < 64 && !cur.empty(); ++guard) {
    if (cur == want) {
      found = true;
      break;
    }
    lua_getfield(L, -1, cur.c_str());
    cur = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return found;
}

std::string RootOf(lua_State* L, const char* type) {
  std::string cur = StripConst(type);
  PushRegTable(L, &kBases);
  for (int guard = 0; guard < 64; ++guard) {
    lua_getfield(L, -1, cur.c_str());
    std::string base = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    if (base.empty()) break;
    cur = base;
  }
  lua_pop(L, 1);
  return cur;
}

// Pushes the class table of the value at lo (via its metatable), or nil.
void PushClassOf(lua_State* L, int lo) {
  if (!lua_getmetatable(L, lo)) {
    lua_pushnil(L);
    return;
  }
  lua_getfield(L, -1, ".class");
  lua_remove(L, -2);
}

// Looks key (at stack index k) up in the class chain starting with the class
// table on top of the stack; calls a getter with the object at obj. Leaves
// one value (or nil) in place of the class table.
void ChainLookup(lua_State* L, int obj, int k) {
  for (int guard = 0; guard < 64 && lua_istable(L, -1); ++guard) {
    lua_pushvalue(L, k);
    if (lua_rawget(L, -2) != LUA_TNIL) {
      lua_remove(L, -2);
      return;
    }
    lua_pop(L, 1);
    if (lua_getfield(L, -1, ".get") == LUA_TTABLE) {
      lua_pushvalue(L, k);
      if (lua_rawget(L, -2) == LUA_TFUNCTION) {
        lua_pushvalue(L, obj);
        lua_call(L, 1, 1);
        lua_remove(L, -2);
        lua_remove(L, -2);
        return;
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushstring(L, ".base");
    lua_rawget(L, -2);
    lua_remove(L, -2);
  }
  lua_pop(L, 1);
  lua_pushnil(L);
}

// Finds name (".geti", ".seti") along the class chain of the value at obj.
bool PushChainFunction(lua_State* L, int obj, const char* name) {
  PushClassOf(L, obj);
  for (int guard = 0; guard < 64 && lua_istable(L, -1); ++guard) {
    if (lua_getfield(L, -1, name) == LUA_TFUNCTION) {
      lua_remove(L, -2);
      return true;
    }
    lua_pop(L, 1);
    lua_pushstring(L, ".base");
    lua_rawget(L, -2);
    lua_remove(L, -2);
  }
  lua_pop(L, 1);
  return false;
}

int ObjIndex(lua_State* L) {
  // Numeric keys of list classes go to their ".geti".
  if (lua_type(L, 2) == LUA_TNUMBER && PushChainFunction(L, 1, ".geti")) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    return 1;
  }
  if (lua_getiuservalue(L, 1, 1) == LUA_TTABLE) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, -2) != LUA_TNIL) return 1;
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  // The frame's entries of the class tables are not the object's members.
  if (IsFrameKey(L, 2)) {
    lua_pushnil(L);
    return 1;
  }
  PushClassOf(L, 1);
  ChainLookup(L, 1, 2);
  return 1;
}

// Finds a setter for key k along the class chain of the value at obj.
bool PushSetter(lua_State* L, int obj, int k) {
  PushClassOf(L, obj);
  for (int guard = 0; guard < 64 && lua_istable(L, -1); ++guard) {
    if (lua_getfield(L, -1, ".set") == LUA_TTABLE) {
      lua_pushvalue(L, k);
      if (lua_rawget(L, -2) == LUA_TFUNCTION) {
        lua_remove(L, -2);
        lua_remove(L, -2);
        return true;
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushstring(L, ".base");
    lua_rawget(L, -2);
    lua_remove(L, -2);
  }
  lua_pop(L, 1);
  return false;
}

// In a state that keeps peers per run: the object at lo got a peer.
void NotePeer(lua_State* L, int lo) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kPeered) != LUA_TTABLE) {
    lua_pop(L, 1);
    return;
  }
  lua_pushvalue(L, lo);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

int ObjNewIndex(lua_State* L) {
  if (lua_type(L, 2) == LUA_TNUMBER && PushChainFunction(L, 1, ".seti")) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    return 0;
  }
  if (PushSetter(L, 1, 2)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
  }
  // Script keys (including read-only fields) live in the peer table.
  if (lua_getiuservalue(L, 1, 1) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setiuservalue(L, 1, 1);
    NotePeer(L, 1);
  }
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_rawset(L, -3);
  return 0;
}

int ObjGC(lua_State* L) {
  tsLuaObj* o = static_cast<tsLuaObj*>(lua_touserdata(L, 1));
  // An object that went meanwhile (freed by its tree) is not freed again.
  if (!o || !o->owned || !o->p || IsStale(o)) return 0;
  o->owned = false;
  const void* freed = o->p;
  // An owned object of a class without a collector is left alone: deleting
  // it through the wrong type would be worse than keeping it.
  // The type's own collector (declared types without a class table), else
  // the class's.
  bool collected = false;
  if (lua_getmetatable(L, 1) && lua_getfield(L, -1, ".collector") == LUA_TFUNCTION) {
    lua_pushvalue(L, 1);
    collected = lua_pcall(L, 1, 0, 0) == LUA_OK;
  } else {
    lua_settop(L, 1);
    PushClassOf(L, 1);
    if (lua_istable(L, -1) && lua_getfield(L, -1, ".collector") == LUA_TFUNCTION) {
      lua_pushvalue(L, 1);
      collected = lua_pcall(L, 1, 0, 0) == LUA_OK;
    }
  }
  // Whatever still names the object as a live one (a held-back trigger
  // does, for objects no other handle follows) sees that it went.
  if (collected) tcLiveObjects::ObjectGone(freed);
  o->p = nullptr;
  return 0;
}

int BadOperand(lua_State* L) { return luaL_error(L, "Attempt to perform operation on an invalid operand"); }

void PushMetatable(lua_State* L, const char* type);

void MakeMetatable(lua_State* L, const char* type) {
  lua_newtable(L);
  lua_pushstring(L, type);
  lua_setfield(L, -2, ".type");
  lua_pushstring(L, type);
  lua_setfield(L, -2, "__name");
  lua_pushcfunction(L, ObjIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, ObjNewIndex);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, ObjGC);
  lua_setfield(L, -2, "__gc");
  for (const char* op : {"__lt", "__le", "__add", "__sub", "__mul", "__div"}) {
    lua_pushcfunction(L, BadOperand);
    lua_setfield(L, -2, op);
  }
}

void EnsureType(lua_State* L, const char* name) {
  name = StripConst(name);
  PushRegTable(L, &kMetatables);
  if (lua_getfield(L, -1, name) != LUA_TTABLE) {
    lua_pop(L, 1);
    MakeMetatable(L, name);
    lua_setfield(L, -2, name);
    std::string c = std::string("const ") + name;
    MakeMetatable(L, c.c_str());
    lua_setfield(L, -2, c.c_str());
  } else {
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

void PushMetatable(lua_State* L, const char* type) {
  EnsureType(L, type);
  PushRegTable(L, &kMetatables);
  lua_getfield(L, -1, type);
  lua_remove(L, -2);
}

// The class name of a class table at lo, or "".
std::string ClassNameOf(lua_State* L, int lo) {
  lo = lua_absindex(L, lo);
  PushRegTable(L, &kClassNames);
  lua_pushvalue(L, lo);
  lua_rawget(L, -2);
  std::string name = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 2);
  return name;
}

int ClassCall(lua_State* L) {
  // Only the table's own entry: a derived class without constructors must
  // not construct its base.
  lua_pushstring(L, ".call");
  if (lua_rawget(L, 1) != LUA_TFUNCTION) {
    lua_pop(L, 1);
    return luaL_error(L, "Attempt to call a non-callable object.");
  }
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

int ModIndex(lua_State* L) {
  lua_getmetatable(L, 1);
  if (lua_getfield(L, -1, ".get") == LUA_TTABLE) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, -2) == LUA_TFUNCTION) {
      lua_call(L, 0, 1);
      return 1;
    }
  }
  lua_pushnil(L);
  return 1;
}

int ModNewIndex(lua_State* L) {
  lua_getmetatable(L, 1);
  if (lua_getfield(L, -1, ".set") == LUA_TTABLE) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, -2) == LUA_TFUNCTION) {
      lua_pushnil(L);
      lua_pushvalue(L, 3);
      lua_call(L, 2, 0);
      return 0;
    }
  }
  // A variable without a setter stays read-only: a raw entry would hide its
  // getter for every later script.
  lua_settop(L, 3);
  lua_getmetatable(L, 1);
  if (lua_getfield(L, -1, ".get") == LUA_TTABLE) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, -2) == LUA_TFUNCTION)
      return tlError(L, lua_pushfstring(L, "variable '%s' is read-only", lua_tostring(L, 2)), nullptr);
  }
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 0;
}

void PushObject(lua_State* L, void* p, const char* type, bool owned) {
  if (!p) {
    lua_pushnil(L);
    return;
  }
  EnsureType(L, type);
  std::string root = RootOf(L, type);
  PushRegTable(L, &kLiveKinds);
  if (lua_getfield(L, -1, root.c_str()) == LUA_TNUMBER)
    tcLiveObjects::Register(p, static_cast<int>(lua_tointeger(L, -1)));
  lua_pop(L, 2);
  PushRegTable(L, &kUbox);
  if (lua_getfield(L, -1, root.c_str()) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, root.c_str());
  }
  lua_remove(L, -2);  // ubox of this hierarchy
  if (lua_rawgetp(L, -1, p) == LUA_TUSERDATA) {
    tsLuaObj* o = static_cast<tsLuaObj*>(lua_touserdata(L, -1));
    if (o->p && !IsStale(o)) {
      PushObjType(L, -1);
      bool keep = lua_isstring(L, -1) && Accepts(L, lua_tostring(L, -1), type);
      lua_pop(L, 1);
      if (!keep) {
        PushMetatable(L, type);
        lua_setmetatable(L, -2);
      }
      if (owned) o->owned = true;
      lua_remove(L, -2);
      return;
    }
  }
  lua_pop(L, 1);
  tsLuaObj* o = static_cast<tsLuaObj*>(lua_newuserdatauv(L, sizeof(tsLuaObj), 1));
  o->p = p;
  o->live = tcLiveObjects::GetHandle(p);
  o->owned = owned;
  o->made = false;
  PushMetatable(L, type);
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, p);
  lua_remove(L, -2);
}

// tolua helper table.
int HelperType(lua_State* L) {
  std::string t = tlTypeName(L, 1);
  lua_pushstring(L, t.c_str());
  return 1;
}
// A cast keeps to what the object is: to its own type or a base (also in
// const form), from const to plain, or to a derived class when the
// hierarchy's check confirms the object's real class. Anything else, and
// every cast of a value that is no object, gives nil.
int HelperCast(lua_State* L) {
  const char* type = luaL_checkstring(L, 2);
  tsLuaObj* o = ToObj(L, 1);
  if (!o || !o->p || IsStale(o)) {
    lua_pushnil(L);
    return 1;
  }
  PushRegTable(L, &kOpaque);
  bool opaque = lua_getfield(L, -1, StripConst(type)) != LUA_TNIL;
  lua_pop(L, 2);
  PushObjType(L, 1);
  std::string have = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  bool ok = false;
  if (!opaque && !have.empty()) {
    ok = Accepts(L, have.c_str(), type) || have == StripConst(type) ||
         StripConst(have.c_str()) == std::string(StripConst(type));
    if (!ok && RootOf(L, have.c_str()) == RootOf(L, type) && Accepts(L, type, StripConst(have.c_str()))) {
      PushRegTable(L, &kCastChecks);
      lua_getfield(L, -1, RootOf(L, type).c_str());
      tlCastCheck check = lua_islightuserdata(L, -1) ? reinterpret_cast<tlCastCheck>(lua_touserdata(L, -1)) : nullptr;
      lua_pop(L, 2);
      ok = check && check(o->p, StripConst(type));
    }
  }
  if (ok)
    PushObject(L, o->p, type, false);
  else
    lua_pushnil(L);
  return 1;
}
// A script takes back only what it made and has not handed to the
// program: owning anything else, its collection would free an object of
// the program's (a document's section) while the program still holds it.
int HelperTakeOwnership(lua_State* L) {
  tsLuaObj* o = ToObj(L, 1);
  const bool may = o && o->p && !IsStale(o) && o->made;
  if (may) o->owned = true;
  lua_pushboolean(L, may);
  return 1;
}
int HelperReleaseOwnership(lua_State* L) {
  tsLuaObj* o = ToObj(L, 1);
  if (o) o->owned = false;
  lua_pushboolean(L, o != nullptr);
  return 1;
}
int HelperInherit(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_pushvalue(L, 2);
  lua_setfield(L, 1, ".c_instance");
  return 0;
}
// Raises the refusal of a peer call (function: its name) on what is no
// object of the program's. The text is on the stack, no string of ours
// held, while the error is raised.
int RaiseNotAnObject(lua_State* L, const char* function) {
  {
    const std::string why = tToUTF8(loc::TrFill("SCRIPT_PEER_NOT_USERDATA", {tFromUTF8(function)}));
    lua_pushlstring(L, why.data(), why.size());
  }
  return luaL_error(L, "%s", lua_tostring(L, -1));
}
int HelperSetPeer(lua_State* L) {
  if (!ToObj(L, 1)) return RaiseNotAnObject(L, "setpeer");
  if (!lua_istable(L, 2)) lua_pushnil(L), lua_replace(L, 2);
  lua_settop(L, 2);
  lua_setiuservalue(L, 1, 1);
  NotePeer(L, 1);
  return 0;
}
int HelperGetPeer(lua_State* L) {
  if (!ToObj(L, 1)) return RaiseNotAnObject(L, "getpeer");
  lua_getiuservalue(L, 1, 1);
  return 1;
}

// Pushes the rendered error text with the script position in front. A "#f"
// message names the function whose arguments did not fit, a "#v" message is
// a field's or variable's value that did not; the words come from the
// catalogue, the names and types are filled in.
void PushErrorText(lua_State* L, const char* msg, const tsLuaError* err) {
  std::string text;
  if (err && (strncmp(msg, "#f", 2) == 0 || strncmp(msg, "#v", 2) == 0)) {
    std::wstring found = tFromUTF8(tlTypeName(L, err->index));
    if (err->stale) found = loc::TrFill("SCRIPT_DELETED_TYPE", {found});
    const std::wstring expected = tFromUTF8(err->type ? err->type : "");
    std::wstring rendered;
    if (msg[1] == 'f')
      rendered = loc::TrFill("SCRIPT_ERROR_IN_FUNCTION", {tFromUTF8(msg + 2)}) + L"\n     " +
                 loc::TrFill("SCRIPT_ARGUMENT_TYPE", {std::to_wstring(err->index), found, expected});
    else
      rendered = loc::Tr("SCRIPT_INVALID_ASSIGNMENT") + L"\n     " +
                 loc::TrFill("SCRIPT_VALUE_TYPE", {found, expected});
    text = tToUTF8(rendered) + "\n";
  } else {
    text = msg;
  }
  // The position of the nearest script line that is running.
  lua_Debug ar;
  for (int level = 1; lua_getstack(L, level, &ar); ++level) {
    lua_getinfo(L, "Sl", &ar);
    if (ar.currentline > 0) {
      text = std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": " + text;
      break;
    }
  }
  lua_pushlstring(L, text.data(), text.size());
}

bool Fail(tsLuaError* err, int lo, const char* type) {
  if (err) {
    err->index = lo;
    err->type = type;
    err->stale = false;
  }
  return false;
}

}  // namespace

void tlOpen(lua_State* L) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kOpened) == LUA_TBOOLEAN) {
    lua_pop(L, 1);
    return;
  }
  lua_pop(L, 1);
  lua_pushboolean(L, 1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kOpened);
  static const luaL_Reg helpers[] = {{"type", HelperType},
                                     {"cast", HelperCast},
                                     {"takeownership", HelperTakeOwnership},
                                     {"releaseownership", HelperReleaseOwnership},
                                     {"inherit", HelperInherit},
                                     {"setpeer", HelperSetPeer},
                                     {"getpeer", HelperGetPeer},
                                     {nullptr, nullptr}};
  luaL_newlib(L, helpers);
  lua_setglobal(L, "tolua");
}

void tlDeclareType(lua_State* L, const char* name) { EnsureType(L, name); }

void tlDeclareOpaqueType(lua_State* L, const char* name) {
  EnsureType(L, name);
  PushRegTable(L, &kOpaque);
  lua_pushboolean(L, 1);
  lua_setfield(L, -2, StripConst(name));
  lua_pop(L, 1);
}

void tlSetTypeCollector(lua_State* L, const char* type, lua_CFunction collector) {
  for (int c = 0; c < 2; ++c) {
    std::string t = c ? std::string("const ") + StripConst(type) : std::string(StripConst(type));
    PushMetatable(L, t.c_str());
    lua_pushcfunction(L, collector);
    lua_setfield(L, -2, ".collector");
    lua_pop(L, 1);
  }
}

void tlSetLiveKind(lua_State* L, const char* rootClass, int kind) {
  PushRegTable(L, &kLiveKinds);
  lua_pushinteger(L, kind);
  lua_setfield(L, -2, StripConst(rootClass));
  lua_pop(L, 1);
}

void tlSetCastCheck(lua_State* L, const char* rootClass, tlCastCheck check) {
  PushRegTable(L, &kCastChecks);
  lua_pushlightuserdata(L, reinterpret_cast<void*>(check));
  lua_setfield(L, -2, StripConst(rootClass));
  lua_pop(L, 1);
}

void tlBeginModule(lua_State* L, const char* name) {
  if (!name) {
    lua_pushglobaltable(L);
    return;
  }
  if (lua_getfield(L, -1, name) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, name);
  }
}

void tlEndModule(lua_State* L) { lua_pop(L, 1); }

void tlBindClass(lua_State* L, const char* name, const char* base, lua_CFunction collector) {
  tlBindClassAs(L, name, name, base, collector);
}

void tlBindClassAs(lua_State* L, const char* scriptName, const char* name, const char* base,
                   lua_CFunction collector) {
  int module = lua_gettop(L);
  EnsureType(L, name);
  if (base && *base) {
    EnsureType(L, base);
    PushRegTable(L, &kBases);
    lua_pushstring(L, StripConst(base));
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
  }
  lua_getfield(L, module, scriptName);
  if (!lua_istable(L, -1) || ClassNameOf(L, -1).empty()) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_setfield(L, -2, ".get");
    lua_newtable(L);
    lua_setfield(L, -2, ".set");
    PushRegTable(L, &kClassNames);
    lua_pushvalue(L, -2);
    lua_pushstring(L, name);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_setfield(L, module, scriptName);
  }
  int cls = lua_gettop(L);
  // Class table's own metatable: static lookups go to the base class, and
  // T(...) runs ".call".
  lua_newtable(L);
  lua_pushcfunction(L, ClassCall);
  lua_setfield(L, -2, "__call");
  if (base && *base) {
    PushMetatable(L, StripConst(base));
    lua_getfield(L, -1, ".class");
    lua_remove(L, -2);
    if (lua_istable(L, -1)) {
      lua_pushvalue(L, -1);
      lua_setfield(L, cls, ".base");
      lua_setfield(L, -2, "__index");
    } else {
      lua_pop(L, 1);
    }
  }
  lua_setmetatable(L, cls);
  if (collector) {
    lua_pushcfunction(L, collector);
    lua_setfield(L, cls, ".collector");
  }
  for (int c = 0; c < 2; ++c) {
    std::string t = c ? std::string("const ") + name : std::string(name);
    PushMetatable(L, t.c_str());
    lua_pushvalue(L, cls);
    lua_setfield(L, -2, ".class");
    lua_pop(L, 1);
  }
  lua_settop(L, module);
}

namespace {

// A script error raised inside a registered function: its message waits in
// the registry (under the key's address) while the function's own frames
// unwind, so that their objects are destroyed before the engine jumps out.
struct tsRaised {};
const char kRaisedKey = 0;

// Runs a registered function (upvalue 2) in its own closure, so that its
// lua_upvalueindex(1) is the earlier registration. A C++ exception becomes a
// script error instead of unwinding through the engine.
int CallGuarded(lua_State* L) {
  lua_CFunction fn = reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(2)));
  bool raised = false;
  const char* failure = nullptr;
  try {
    return fn(L);
  } catch (const tsRaised&) {
    raised = true;
  } catch (const std::exception& e) {
    failure = lua_pushfstring(L, "native error: %s", e.what());
  } catch (...) {
    failure = "native error";
  }
  // Out of the handlers first: the engine's jump must not leave one.
  if (raised) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kRaisedKey);
    lua_pushnil(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kRaisedKey);
  } else {
    PushErrorText(L, failure, nullptr);
  }
  return lua_error(L);
}

// Replaces the earlier registration on top of the stack (or nil) by fn's
// guarded closure over it.
void PushGuarded(lua_State* L, lua_CFunction fn) {
  lua_pushlightuserdata(L, reinterpret_cast<void*>(fn));
  lua_pushcclosure(L, CallGuarded, 2);
}

}  // namespace

void tlBindFunction(lua_State* L, const char* name, lua_CFunction fn) {
  lua_pushstring(L, name);
  lua_pushstring(L, name);
  lua_rawget(L, -3);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    lua_pushnil(L);
  }
  PushGuarded(L, fn);
  lua_rawset(L, -3);
}

void tlBindConstant(lua_State* L, const char* name, double value) {
  lua_Integer i = 0;
  if (lua_numbertointeger(value, &i) && static_cast<double>(i) == value)
    lua_pushinteger(L, i);
  else
    lua_pushnumber(L, value);
  lua_setfield(L, -2, name);
}

void tlBindVariable(lua_State* L, const char* name, lua_CFunction getter, lua_CFunction setter) {
  int module = lua_gettop(L);
  if (ClassNameOf(L, module).empty()) {
    // A plain module (or the global table): accessors go through its
    // metatable, so the names never appear as raw entries.
    if (!lua_getmetatable(L, module)) {
      lua_newtable(L);
      lua_pushvalue(L, -1);
      lua_setmetatable(L, module);
    }
    if (lua_getfield(L, -1, ".get") != LUA_TTABLE) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushvalue(L, -1);
      lua_setfield(L, -3, ".get");
      lua_newtable(L);
      lua_setfield(L, -3, ".set");
      lua_pushcfunction(L, ModIndex);
      lua_setfield(L, -3, "__index");
      lua_pushcfunction(L, ModNewIndex);
      lua_setfield(L, -3, "__newindex");
    }
    lua_pop(L, 1);
  } else {
    lua_pushvalue(L, module);
  }
  // The accessors run guarded as registered functions do (no earlier
  // registration to fall through to).
  lua_getfield(L, -1, ".get");
  lua_pushnil(L);
  PushGuarded(L, getter);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
  lua_getfield(L, -1, ".set");
  lua_pushnil(L);
  if (setter) PushGuarded(L, setter);
  lua_setfield(L, -2, name);
  lua_settop(L, module);
}

namespace {

// True when the running function is a registered one (CallGuarded): between
// it and here there are only C++ frames, no frames of the engine.
bool InRegisteredFunction(lua_State* L) {
  lua_Debug ar;
  if (!lua_getstack(L, 0, &ar) || !lua_checkstack(L, 1) || !lua_getinfo(L, "f", &ar)) return false;
  const bool registered = lua_tocfunction(L, -1) == CallGuarded;
  lua_pop(L, 1);
  return registered;
}

}  // namespace

int tlError(lua_State* L, const char* msg, const tsLuaError* err) {
  PushErrorText(L, msg, err);
  // The engine raises errors by jumping out of the C++ frames: inside a
  // registered function the error goes up as an exception first, so that
  // the strings and lists those frames hold are freed.
  if (InRegisteredFunction(L)) {
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kRaisedKey);
    throw tsRaised{};
  }
  return lua_error(L);
}

int tlFallThrough(lua_State* L, const char* msg, const tsLuaError* err) {
  if (lua_type(L, lua_upvalueindex(1)) != LUA_TFUNCTION) return tlError(L, msg, err);
  int n = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, n, LUA_MULTRET);
  return lua_gettop(L);
}

bool tlIsNoObj(lua_State* L, int lo, tsLuaError* err) {
  return lua_isnone(L, lo) || Fail(err, lo, "[no object]");
}

bool tlIsString(lua_State* L, int lo, int def, tsLuaError* err) {
  if (lua_isnone(L, lo)) return def || Fail(err, lo, "string");
  if (lua_type(L, lo) == LUA_TSTRING && lua_rawlen(L, lo) > kLuaDocumentTextLimit && tLuaIsSandboxed(L)) {
    // Every text argument of a bound function passes here before the call:
    // the one place where a document script's text can be too large.
    const unsigned long long n = lua_rawlen(L, lo);
    const std::string why = tToUTF8(loc::TrFill(
        "SCRIPT_TEXT_TOO_LARGE", {std::to_wstring(lo), std::to_wstring(n), std::to_wstring(kLuaDocumentTextLimit)}));
    lua_pushlstring(L, why.data(), why.size());  // kept on the stack while the error is raised
    tlError(L, lua_tostring(L, -1), nullptr);
  }
  return lua_isnil(L, lo) || lua_isstring(L, lo) || Fail(err, lo, "string");
}

bool tlIsNumber(lua_State* L, int lo, int def, tsLuaError* err) {
  if (lua_isnone(L, lo)) return def || Fail(err, lo, "number");
  return lua_isnumber(L, lo) || Fail(err, lo, "number");
}

bool tlIsBoolean(lua_State* L, int lo, int def, tsLuaError* err) {
  if (lua_isnone(L, lo)) return def || Fail(err, lo, "boolean");
  return lua_isnil(L, lo) || lua_isboolean(L, lo) || Fail(err, lo, "boolean");
}

bool tlIsUserData(lua_State* L, int lo, int def, tsLuaError* err) {
  if (lua_isnone(L, lo)) return def || Fail(err, lo, "userdata");
  return lua_isnil(L, lo) || lua_isuserdata(L, lo) || Fail(err, lo, "userdata");
}

bool tlIsUserType(lua_State* L, int lo, const char* type, int def, tsLuaError* err) {
  if (lua_isnone(L, lo)) return def || Fail(err, lo, type);
  if (lua_isnil(L, lo)) return true;
  lo = lua_absindex(L, lo);
  int top = lua_gettop(L);
  int v = lo;
  if (lua_istable(L, lo) && lua_getfield(L, lo, ".c_instance") != LUA_TNIL) v = lua_gettop(L);
  tsLuaObj* o = ToObj(L, v);
  bool ok = false;
  if (o) {
    PushObjType(L, v);
    ok = Accepts(L, lua_tostring(L, -1), type);
    if (ok && IsStale(o)) {
      lua_settop(L, top);
      Fail(err, lo, type);
      if (err) err->stale = true;
      return false;
    }
  }
  lua_settop(L, top);
  return ok || Fail(err, lo, type);
}

bool tlIsUserTable(lua_State* L, int lo, const char* type, int def, tsLuaError* err) {
  if (lua_isnone(L, lo)) return def || Fail(err, lo, type);
  return (lua_istable(L, lo) && ClassNameOf(L, lo) == StripConst(type)) || Fail(err, lo, type);
}

const wchar_t* kwFromUTF8LUA(const char* utf8) {
  if (!utf8) return nullptr;
  static thread_local std::wstring ring[16];
  static thread_local unsigned next = 0;
  std::wstring& slot = ring[next++ % 16];
  slot = tFromUTF8(utf8);
  return slot.c_str();
}

std::wstring tlToWString(lua_State* L, int lo, const std::wstring& def) {
  if (lua_isnoneornil(L, lo)) return def;
  size_t n = 0;
  const char* s = lua_tolstring(L, lo, &n);
  std::wstring out;
  if (s) tFromUTF8Append(out, s, n);
  return out;
}

const wchar_t* tlToWChars(lua_State* L, int lo, const wchar_t* def) {
  if (lua_isnone(L, lo)) return def;
  if (lua_isnil(L, lo)) return nullptr;
  return kwFromUTF8LUA(lua_tostring(L, lo));
}

double tlToNumber(lua_State* L, int lo, double def) {
  if (lua_isnone(L, lo)) return def;
  return lua_tonumber(L, lo);
}

bool tlToBoolean(lua_State* L, int lo, bool def) {
  if (lua_isnone(L, lo)) return def;
  return lua_isboolean(L, lo) && lua_toboolean(L, lo);
}

void* tlToUserType(lua_State* L, int lo, void* def) {
  if (lua_isnone(L, lo)) return def;
  if (lua_islightuserdata(L, lo)) return lua_touserdata(L, lo);
  void* p = nullptr;
  if (lua_istable(L, lo)) {
    lua_getfield(L, lo, ".c_instance");
    tsLuaObj* o = ToObj(L, -1);
    p = o && !IsStale(o) ? o->p : nullptr;
    lua_pop(L, 1);
    return p;
  }
  tsLuaObj* o = ToObj(L, lo);
  return o && !IsStale(o) ? o->p : nullptr;
}

void tlPushString(lua_State* L, const std::wstring& s) {
  std::string u = tToUTF8(s);
  lua_pushlstring(L, u.data(), u.size());
}

void tlPushNumber(lua_State* L, double v) { lua_pushnumber(L, v); }
void tlPushInteger(lua_State* L, int64_t v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
void tlPushBoolean(lua_State* L, bool v) { lua_pushboolean(L, v); }
void tlPushUserType(lua_State* L, void* p, const char* type) { PushObject(L, p, type, false); }
void tlPushUserTypeOwned(lua_State* L, void* p, const char* type) { PushObject(L, p, type, true); }

bool tlRegisterGC(lua_State* L, int lo) {
  tsLuaObj* o = ToObj(L, lo);
  if (o) o->owned = true;
  return o != nullptr;
}

bool tlSetOwned(lua_State* L, int lo, bool owned) {
  tsLuaObj* o = ToObj(L, lo);
  if (o) o->owned = owned;
  return o != nullptr;
}

bool tlSetMade(lua_State* L, int lo, bool made) {
  tsLuaObj* o = ToObj(L, lo);
  if (o) o->made = made;
  return o != nullptr;
}

bool tlIsMade(lua_State* L, int lo) {
  tsLuaObj* o = ToObj(L, lo);
  return o && o->p && !IsStale(o) && o->made;
}

bool tlIsOwned(lua_State* L, int lo) {
  tsLuaObj* o = ToObj(L, lo);
  return o && o->owned;
}

void tlForget(lua_State* L, int lo) {
  tsLuaObj* o = ToObj(L, lo);
  if (!o) return;
  o->p = nullptr;
  o->owned = false;
}

bool tlPushExisting(lua_State* L, void* p, const char* type) {
  if (!p) return false;
  std::string root = RootOf(L, type);
  int top = lua_gettop(L);
  PushRegTable(L, &kUbox);
  if (lua_getfield(L, -1, root.c_str()) == LUA_TTABLE && lua_rawgetp(L, -1, p) == LUA_TUSERDATA &&
      static_cast<tsLuaObj*>(lua_touserdata(L, -1))->p && !IsStale(static_cast<tsLuaObj*>(lua_touserdata(L, -1)))) {
    lua_replace(L, top + 1);
    lua_settop(L, top + 1);
    return true;
  }
  lua_settop(L, top);
  return false;
}

std::string tlTypeName(lua_State* L, int lo) {
  switch (lua_type(L, lo)) {
    case LUA_TNONE:
      return "[no object]";
    case LUA_TUSERDATA: {
      if (!ToObj(L, lo)) return "[undefined]";
      PushObjType(L, lo);
      std::string t = lua_tostring(L, -1);
      lua_pop(L, 1);
      return t;
    }
    case LUA_TLIGHTUSERDATA:
      return "userdata";
    case LUA_TTABLE: {
      std::string c = ClassNameOf(L, lo);
      return c.empty() ? "table" : "class " + c;
    }
    default:
      return lua_typename(L, lua_type(L, lo));
  }
}

void tlToReadOnlyView(lua_State* L, int cache);

namespace {

// Upvalues of a view's metamethods: 1 the table, 2 the cache of views.
int ViewIndex(lua_State* L) {
  if (IsFrameKey(L, 2)) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 2);
  if (lua_gettable(L, -2) == LUA_TTABLE) tlToReadOnlyView(L, lua_upvalueindex(2));
  return 1;
}

int ViewNewIndex(lua_State* L) {
  {
    const std::string name = ClassNameOf(L, lua_upvalueindex(1));
    if (name.empty())
      lua_pushstring(L, "document scripts can't change a module's table");
    else
      lua_pushfstring(L, "document scripts can't change the class table %s", name.c_str());
  }
  return tlError(L, lua_tostring(L, -1), nullptr);
}

int ViewCall(lua_State* L) {
  int n = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_replace(L, 1);
  lua_call(L, n - 1, LUA_MULTRET);
  return lua_gettop(L);
}

int ViewLen(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(lua_rawlen(L, lua_upvalueindex(1))));
  return 1;
}

}  // namespace

void tlToReadOnlyView(lua_State* L, int cache) {
  const int idx = lua_gettop(L);
  cache = lua_absindex(L, cache);
  lua_pushvalue(L, idx);
  if (lua_rawget(L, cache) == LUA_TTABLE) {
    lua_replace(L, idx);
    return;
  }
  lua_pop(L, 1);
  lua_newtable(L);  // the view
  lua_newtable(L);  // its metatable
  const struct {
    const char* name;
    lua_CFunction fn;
  } kEvents[] = {{"__index", ViewIndex}, {"__newindex", ViewNewIndex}, {"__call", ViewCall}, {"__len", ViewLen}};
  for (const auto& e : kEvents) {
    lua_pushvalue(L, idx);
    lua_pushvalue(L, cache);
    lua_pushcclosure(L, e.fn, 2);
    lua_setfield(L, -2, e.name);
  }
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_setmetatable(L, -2);
  // A class table's view answers to the class's name.
  {
    const std::string name = ClassNameOf(L, idx);
    if (!name.empty()) {
      PushRegTable(L, &kClassNames);
      lua_pushvalue(L, -2);
      lua_pushstring(L, name.c_str());
      lua_rawset(L, -3);
      lua_pop(L, 1);
    }
  }
  lua_pushvalue(L, idx);
  lua_pushvalue(L, -2);
  lua_rawset(L, cache);
  lua_replace(L, idx);
}

void tlSetPeersPerRun(lua_State* L) {
  PushRegTable(L, &kPeered);
  lua_pop(L, 1);
}

void tlDropPeers(lua_State* L) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kPeered) != LUA_TTABLE) {
    lua_pop(L, 1);
    return;
  }
  int peered = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, peered)) {
    lua_pop(L, 1);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
      lua_pushnil(L);
      lua_setiuservalue(L, -2, 1);
    }
  }
  lua_pop(L, 1);
  // A fresh record for the next run.
  lua_pushnil(L);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kPeered);
  PushRegTable(L, &kPeered);
  lua_pop(L, 1);
}
