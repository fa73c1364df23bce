#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"

// A small bound world: tcNode (from the engine) with a derived tcText, an
// unrelated class, a field, a global variable and an overload chain.
namespace {

struct Thing {
  std::wstring name;
  double value = 0;
};

Thing g_node{L"node"}, g_text{L"text"}, g_doc{L"doc"}, g_const{L"const"};
double g_zoom = 100;
int g_collected = 0;

// NodeName(const tcNode) -> string
int NodeName(lua_State* L) {
  tsLuaError err;
  if (!tlIsUserType(L, 1, "const tcNode", 0, &err) || !tlIsNoObj(L, 2, &err))
    return tlFallThrough(L, "#fNodeName", &err);
  Thing* t = static_cast<Thing*>(tlToUserType(L, 1));
  tlPushString(L, t ? t->name : L"(null)");
  return 1;
}

// tcNode:SetName(string), a method that is not const.
int SetName(lua_State* L) {
  tsLuaError err;
  if (!tlIsUserType(L, 1, "tcNode", 0, &err) || !tlIsString(L, 2, 0, &err) || !tlIsNoObj(L, 3, &err))
    return tlFallThrough(L, "#fSetName", &err);
  Thing* t = static_cast<Thing*>(tlToUserType(L, 1));
  if (!t) return tlError(L, "invalid 'self' in function 'SetName'", nullptr);
  const wchar_t* s = tlToWChars(L, 2);
  t->name = s ? s : L"<nil>";
  return 0;
}

int Get(lua_State* L, Thing* t, const char* type) {
  tlPushUserType(L, t, type);
  return 1;
}
int GetNode(lua_State* L) { return Get(L, &g_node, "tcNode"); }
int GetNodeAsText(lua_State* L) { return Get(L, &g_node, "tcText"); }
int GetConstNode(lua_State* L) { return Get(L, &g_const, "const tcNode"); }
int GetText(lua_State* L) { return Get(L, &g_text, "tcText"); }
int GetDoc(lua_State* L) { return Get(L, &g_doc, "tcDocument"); }
int NewOwned(lua_State* L) {
  tlPushUserTypeOwned(L, new Thing{L"owned"}, "tcText");
  return 1;
}
int CollectText(lua_State* L) {
  delete static_cast<Thing*>(tlToUserType(L, 1));
  ++g_collected;
  return 0;
}

// Describe(number) first, then Describe(const tcNode): a chain of two.
int DescribeNumber(lua_State* L) {
  tsLuaError err;
  if (!tlIsNumber(L, 1, 0, &err) || !tlIsNoObj(L, 2, &err))
    return tlFallThrough(L, "#fDescribe", &err);
  lua_pushfstring(L, "number %d", static_cast<int>(tlToNumber(L, 1)));
  return 1;
}
int DescribeNode(lua_State* L) {
  tsLuaError err;
  if (!tlIsUserType(L, 1, "const tcNode", 0, &err) || !tlIsNoObj(L, 2, &err))
    return tlFallThrough(L, "#fDescribe", &err);
  lua_pushstring(L, "node");
  return 1;
}

// A bound list: vector_int_ over one native vector, indexed from 0.
std::vector<int> g_list = {10, 20, 30};
int ListGet(lua_State* L) {
  tsLuaError err;
  if (!tlIsUserType(L, 1, "const vector_int_", 0, &err) || !tlIsNumber(L, 2, 0, &err))
    return tlFallThrough(L, "#f.geti", &err);
  auto* v = static_cast<std::vector<int>*>(tlToUserType(L, 1));
  size_t i = static_cast<size_t>(tlToNumber(L, 2));
  if (!v || i >= v->size()) return tlError(L, "index out of range", nullptr);
  lua_pushnumber(L, (*v)[i]);
  return 1;
}
int ListSet(lua_State* L) {
  tsLuaError err;
  if (!tlIsUserType(L, 1, "vector_int_", 0, &err) || !tlIsNumber(L, 2, 0, &err) || !tlIsNumber(L, 3, 0, &err))
    return tlFallThrough(L, "#f.seti", &err);
  auto* v = static_cast<std::vector<int>*>(tlToUserType(L, 1));
  size_t i = static_cast<size_t>(tlToNumber(L, 2));
  if (!v || i >= v->size()) return tlError(L, "index out of range", nullptr);
  (*v)[i] = static_cast<int>(tlToNumber(L, 3));
  return 0;
}
int GetList(lua_State* L) { return Get(L, reinterpret_cast<Thing*>(&g_list), "vector_int_"); }

int Throws(lua_State* L) { throw std::runtime_error("out of range"); }

// Raises a script error while its frame holds an object that counts its
// destruction.
int g_frameObjectsGone = 0;
struct tsCounted {
  std::wstring text = std::wstring(100, L'x');  // on the heap
  ~tsCounted() { ++g_frameObjectsGone; }
};
int RaiseHolding(lua_State* L) {
  tsCounted held;
  return tlError(L, "refused while holding", nullptr);
}
// A variable whose reading throws and whose setting raises while holding.
int GetThrowing(lua_State* L) { throw std::runtime_error("unreadable"); }
int SetRaising(lua_State* L) {
  tsCounted held;
  return tlError(L, "refused while holding", nullptr);
}

int GetValue(lua_State* L) {
  Thing* t = static_cast<Thing*>(tlToUserType(L, 1));
  if (!t) return tlError(L, "invalid 'self' in accessing variable 'value'", nullptr);
  lua_pushnumber(L, t->value);
  return 1;
}
int SetValue(lua_State* L) {
  tsLuaError err;
  Thing* t = static_cast<Thing*>(tlToUserType(L, 1));
  if (!t) return tlError(L, "invalid 'self' in accessing variable 'value'", nullptr);
  if (!tlIsNumber(L, 2, 0, &err)) return tlError(L, "#v", &err);
  t->value = tlToNumber(L, 2);
  return 0;
}
int GetLabel(lua_State* L) {
  lua_pushstring(L, "fixed");
  return 1;
}
int GetZoom(lua_State* L) {
  lua_pushnumber(L, g_zoom);
  return 1;
}
int SetZoom(lua_State* L) {
  tsLuaError err;
  if (!tlIsNumber(L, 2, 0, &err)) return tlError(L, "#v", &err);
  g_zoom = static_cast<int>(tlToNumber(L, 2));
  return 0;
}

class Binding : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(tLuaInit());
    lua_State* L = g_pLua;
    tlBeginModule(L, nullptr);
    tlBindClass(L, "tcNode", "", nullptr);
    tlBindClass(L, "tcText", "tcNode", CollectText);
    tlBindClass(L, "tcDocument", "", nullptr);
    tlBindFunction(L, "NodeName", NodeName);
    tlBindFunction(L, "GetNode", GetNode);
    tlBindFunction(L, "GetNodeAsText", GetNodeAsText);
    tlBindFunction(L, "GetConstNode", GetConstNode);
    tlBindFunction(L, "GetText", GetText);
    tlBindFunction(L, "GetDoc", GetDoc);
    tlBindFunction(L, "NewOwned", NewOwned);
    tlBindFunction(L, "Describe", DescribeNumber);
    tlBindFunction(L, "Describe", DescribeNode);
    tlBindFunction(L, "Throws", Throws);
    tlBindFunction(L, "RaiseHolding", RaiseHolding);
    tlBindFunction(L, "GetList", GetList);
    tlBindClass(L, "vector_int_", "", nullptr);
    tlBeginModule(L, "vector_int_");
    tlBindFunction(L, ".geti", ListGet);
    tlBindFunction(L, ".seti", ListSet);
    tlEndModule(L);
    tlBindConstant(L, "ORDER_TEST", 3);
    tlBindVariable(L, "g_nZoom", GetZoom, SetZoom);
    tlBindVariable(L, "g_sLabel", GetLabel, nullptr);
    tlBindVariable(L, "g_sGuarded", GetThrowing, SetRaising);
    tlBeginModule(L, "tcNode");
    tlBindFunction(L, "SetName", SetName);
    tlBindVariable(L, "value", GetValue, SetValue);
    tlBindVariable(L, "label", GetLabel, nullptr);
    tlBindVariable(L, "guarded", GetThrowing, SetRaising);
    tlEndModule(L);
    tlEndModule(L);
  }

  std::wstring Run(const wchar_t* script, int* rc = nullptr) {
    std::wstring result;
    int r = tLuaExecuteScriptFromString(script, result, "main", 0);
    if (rc) *rc = r;
    return result;
  }
};

}  // namespace

TEST_F(Binding, ChecksConversionsAndErrorTexts) {
  struct Case {
    const wchar_t* script;
    const wchar_t* expect;  // whole result, or (for errors) the text after the position
    bool error;
  };
  const Case cases[] = {
      {L"return NodeName(GetText())", L"text", false},          // derived class as its base
      {L"return NodeName(GetConstNode())", L"const", false},     // const value for a const argument
      {L"return NodeName(nil)", L"(null)", false},              // nil is a null object
      {L"return NodeName({['.c_instance'] = GetNode()})", L"node", false},
      {L"return NodeName(GetDoc())",
       L"error in function 'NodeName'.\n     argument #1 is 'tcDocument'; 'const tcNode' expected.\n", true},
      {L"return NodeName()",
       L"error in function 'NodeName'.\n     argument #1 is '[no object]'; 'const tcNode' expected.\n", true},
      {L"return NodeName(GetNode(), 2)",
       L"error in function 'NodeName'.\n     argument #2 is 'number'; '[no object]' expected.\n", true},
      {L"return NodeName(tcNode)",
       L"error in function 'NodeName'.\n     argument #1 is 'class tcNode'; 'const tcNode' expected.\n", true},
      {L"GetConstNode():SetName('x')",
       L"error in function 'SetName'.\n     argument #1 is 'const tcNode'; 'tcNode' expected.\n", true},
      {L"GetNode().SetName('x')",
       L"error in function 'SetName'.\n     argument #1 is 'string'; 'tcNode' expected.\n", true},
      {L"local n = GetText() n:SetName(12) return NodeName(n)", L"12", false},  // number as text
      {L"local n = GetText() n:SetName(nil) local r = NodeName(n) n:SetName('text') return r", L"<nil>", false},
      {L"return Describe(GetText())", L"node", false},
      {L"return Describe('4')", L"number 4", false},  // overload fall-through, text as number
      {L"return Describe({})",
       L"error in function 'Describe'.\n     argument #1 is 'table'; 'number' expected.\n", true},
      {L"return ORDER_TEST + g_nZoom", L"103.0", false},
      {L"g_nZoom = '150' local z = g_nZoom g_nZoom = 100 return z", L"150.0", false},
      {L"g_nZoom = 'big'",
       L"invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n", true},
      {L"Throws()", L"native error: out of range", true},
      {L"local l = GetList() l[1] = 25 l.extra = 'kept' return l[0] + l[1] .. l.extra", L"35.0kept", false},
      {L"local l = GetList() return l[3]", L"index out of range", true},
      {L"g_sLabel = 'x'", L"variable 'g_sLabel' is read-only", true},
      {L"pcall(function() g_sLabel = 'x' end) return g_sLabel", L"fixed", false},
      {L"local n = GetNode() n.value = 2.5 return n.value + GetNode().value", L"5.0", false},
      {L"local n = GetNode() n.value = 'x'",
       L"invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n", true},
      // A read-only field and script keys live on the script side only.
      {L"local n = GetNode() n.label = 'mine' n.extra = 1 return n.label .. GetNode().extra .. GetText().label",
       L"mine1fixed", false},
      {L"local ok, e = pcall(tolua.setpeer, 5, {}) return e", L"Invalid argument #1 to setpeer: userdata expected.",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tToUTF8(c.script));
    int rc = 0;
    std::wstring result = Run(c.script, &rc);
    EXPECT_EQ(c.error, rc != 0) << tToUTF8(result);
    if (c.error) {
      EXPECT_EQ(0u, result.find(L"main:1: ")) << tToUTF8(result);
      EXPECT_EQ(std::wstring(L"main:1: ") + c.expect, result);
    } else {
      EXPECT_EQ(c.expect, result);
    }
  }
}

TEST_F(Binding, IdentityCacheAndRetyping) {
  EXPECT_EQ(L"true", Run(L"return GetNode() == GetNode()"));
  // The same address comes back as a derived type: one value, now more derived;
  // asked for as the base again, it keeps the derived type.
  EXPECT_EQ(L"true tcText tcText",
            Run(L"local a = GetNode() local b = GetNodeAsText() local c = GetNode()\n"
                L"return tostring(a == b and b == c) .. ' ' .. tolua.type(a) .. ' ' .. tolua.type(c)"));
  // A cast may drop the read-only form of the object's own class.
  EXPECT_EQ(L"tcNode", Run(L"return tolua.type(tolua.cast(GetConstNode(), 'tcNode'))"));
  // A cast never re-types an object as an unrelated class, nor as a derived
  // one its hierarchy can't confirm.
  EXPECT_EQ(L"nil nil", Run(L"return tostring(tolua.cast(GetDoc(), 'tcNode')) .. ' ' ..\n"
                            L"  tostring(tolua.cast(GetConstNode(), 'tcText'))"));
}

TEST_F(Binding, AnErrorFreesWhatTheRaisingFunctionHeld) {
  struct Case {
    const wchar_t* script;
    int gone;  // objects of the registered functions' frames destroyed
  };
  const Case cases[] = {
      {L"RaiseHolding()", 1},
      {L"local ok, e = pcall(RaiseHolding) error(e, 0)", 1},  // caught by the script, raised again
      {L"local ok = pcall(RaiseHolding) RaiseHolding()", 2},
      // Variables and fields: their setters run guarded too.
      {L"g_sGuarded = 'x'", 1},
      {L"GetNode().guarded = 'x'", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tToUTF8(c.script));
    g_frameObjectsGone = 0;
    int rc = 0;
    const std::wstring r = Run(c.script, &rc);
    EXPECT_NE(0, rc);
    EXPECT_NE(std::wstring::npos, r.find(L"refused while holding")) << tToUTF8(r);
    EXPECT_EQ(c.gone, g_frameObjectsGone);
  }
  // A getter's exception is a script error, not the end of the program.
  for (const wchar_t* read : {L"return g_sGuarded", L"return GetNode().guarded"}) {
    int rc = 0;
    const std::wstring r = Run(read, &rc);
    EXPECT_NE(0, rc) << tToUTF8(read);
    EXPECT_NE(std::wstring::npos, r.find(L"native error: unreadable")) << tToUTF8(r);
  }
  // The state goes on working after each.
  EXPECT_EQ(L"text", Run(L"return NodeName(GetText())"));
}

TEST_F(Binding, OwnedValuesAreCollectedOnce) {
  g_collected = 0;
  Run(L"local a = NewOwned() handed = NewOwned() tolua.releaseownership(handed) keep = NewOwned()");
  lua_State* L = g_pLua;
  lua_getglobal(L, "handed");
  std::unique_ptr<Thing> handed(static_cast<Thing*>(tlToUserType(L, -1)));  // ours again
  lua_pop(L, 1);
  Run(L"handed = nil");
  tcLua::CollectGarbage();
  tcLua::CollectGarbage();
  EXPECT_EQ(1, g_collected);  // handed was handed back, keep is still held
  ASSERT_NE(nullptr, handed);
  EXPECT_EQ(L"owned", handed->name);
  Run(L"keep = nil");
  tcLua::CollectGarbage();
  tcLua::CollectGarbage();
  EXPECT_EQ(2, g_collected);
}

TEST_F(Binding, DeletedObjectsAreRefused) {
  Thing temp{L"temp"};
  tcLiveObjects::Register(&temp, tLiveNode);
  lua_State* L = g_pLua;
  tlPushUserType(L, &temp, "tcNode");
  lua_setglobal(L, "held");
  EXPECT_EQ(L"temp", Run(L"return NodeName(held)"));
  tcLiveObjects::Unregister(&temp);  // the object is gone
  int rc = 0;
  std::wstring r = Run(L"return NodeName(held)", &rc);
  EXPECT_NE(0, rc);
  EXPECT_NE(std::wstring::npos, r.find(L"argument #1 is 'deleted tcNode'")) << tToUTF8(r);
  lua_getglobal(L, "held");
  EXPECT_EQ(nullptr, tlToUserType(L, -1));
  lua_pop(L, 1);
  // A new object at the same address gets a fresh value, never the stale one.
  tcLiveObjects::Register(&temp, tLiveNode);
  tlPushUserType(L, &temp, "tcNode");
  lua_setglobal(L, "again");
  EXPECT_EQ(L"false temp", Run(L"return tostring(rawequal(held, again)) .. ' ' .. NodeName(again)"));
  EXPECT_NE(0, (Run(L"return NodeName(held)", &rc), rc));  // the old value stays dead
  Run(L"held = nil again = nil");
  tcLiveObjects::Unregister(&temp);
}
