#pragma once
// The script binding frame: a small layer on the Lua C API that gives native
// classes to scripts in the way tolua++ does.
//
// - Types are declared by name; each is also known in its read-only form
//   ("const T"). A value of T is accepted where "const T" is asked for, and a
//   value of a class is accepted where one of its bases is asked for (single
//   inheritance along the bound chain: addresses pass to bases unchanged).
// - Object values are full userdata holding the address, the type and whether
//   the script owns the object. One address gives one script value within one
//   class hierarchy (a weak identity cache), so == compares objects.
// - Class tables are stored under their script names; method and field
//   lookups go through the value's peer table (script keys), then up the
//   class chain. Field getters and setters live in ".get" and ".set";
//   numeric keys of list classes go to ".geti" (obj, i) and ".seti"
//   (obj, i, value) when the class chain has them.
// - Calling a class table runs its own ".call"; comparisons by order and
//   arithmetic on object values are errors.
// - tolua.cast re-types only within what the object really is (see
//   tlSetCastCheck); it never makes values of opaque types.
// - Owned values call the class's collector when they are collected.
// - A registration of a name that already exists in a table chains to the
//   earlier one: a wrapper whose checks fail calls tlFallThrough, which hands
//   the call to the earlier registration, or raises the argument error.
// - Liveness: when the object had a handle in the live-object registry when
//   it was pushed, every later use checks that the address still has that
//   handle; a deleted object (or a new one at the same address) fails the
//   argument check instead of reaching native code.
//
// Wrappers must not hold C++ objects with destructors across a call that can
// raise a script error (errors unwind with longjmp).
#include <lua.hpp>

#include <cstdint>
#include <string>

// Result of a failed check, read by tlError.
struct tsLuaError {
  int index = 0;             // argument position (self counts as 1)
  const char* type = "";     // expected type name
  bool stale = false;        // the object value's native object was deleted
};

// Sets the frame up in a state (idempotent): registry tables and the helper
// table "tolua" (type, cast, takeownership, releaseownership, inherit,
// setpeer, getpeer).
void tlOpen(lua_State* L);

// Declares a type name (and its "const " form) without a class table.
void tlDeclareType(lua_State* L, const char* name);
// Declares a type whose values hold native function addresses: tolua.cast
// never makes a value of it, so a script can't forge one.
void tlDeclareOpaqueType(lua_State* L, const char* name);
// A collector for owned values of a declared type without a class table.
void tlSetTypeCollector(lua_State* L, const char* type, lua_CFunction collector);
// Objects of this class hierarchy (root class name) are registered as live
// objects of kind when they are pushed, so that a value of an object that
// has gone fails its checks as "deleted T".
void tlSetLiveKind(lua_State* L, const char* rootClass, int kind);
// tolua.cast to a type the value is not already (a derived class) asks the
// hierarchy's check, which answers from the object's real class. Without a
// check such casts give nil.
typedef bool (*tlCastCheck)(void* p, const char* type);
void tlSetCastCheck(lua_State* L, const char* rootClass, tlCastCheck check);

// Module handling, as in tolua++: tlBeginModule(L, nullptr) opens the global
// table; tlBeginModule(L, "tcNode") opens a class table or sub-module of the
// open module (creating a plain sub-module when the name is new). Every
// tlBind* call registers into the open module. tlEndModule closes it.
void tlBeginModule(lua_State* L, const char* name);
void tlEndModule(lua_State* L);

// Registers a class table under name in the open module. base is "" for a
// root class; collector (may be null) deletes an owned object. Registering
// an existing class again keeps its table and its members.
void tlBindClass(lua_State* L, const char* name, const char* base, lua_CFunction collector);
// As tlBindClass, for a class whose table name differs from its type name
// (vector_int_ for "vector<int>").
void tlBindClassAs(lua_State* L, const char* scriptName, const char* name, const char* base,
                   lua_CFunction collector);
// Registers a function of the open module; an existing entry of that name
// becomes the earlier link of its overload chain. A C++ exception that
// escapes fn becomes a script error ("native error: ...").
void tlBindFunction(lua_State* L, const char* name, lua_CFunction fn);
// A plain number entry of the open module: an integer when the value is a
// whole number.
void tlBindConstant(lua_State* L, const char* name, double value);
// A variable (global module) or field (class module): getter(L) receives the
// object as argument 1 for a field; setter (may be null for read-only)
// receives the value as argument 2.
void tlBindVariable(lua_State* L, const char* name, lua_CFunction getter, lua_CFunction setter);

// Overload fall-through for a wrapper whose checks failed. msg is "#f" and
// the function's name, e.g. "#fGetName"; "#v" stands for a field's or
// variable's value (the words are the catalogue's). Returns the earlier
// registration's results, or raises the error.
int tlFallThrough(lua_State* L, const char* msg, const tsLuaError* err);
// Raises a script error. "#f..." and "#v..." messages are rendered with the
// argument or value details of err; other messages are raised as they are.
// The position of the calling script line is put in front. Never returns.
int tlError(lua_State* L, const char* msg, const tsLuaError* err);

// Argument checks: true when the value at lo fits; optional arguments
// (def = 1) pass when absent. On failure err is filled.
bool tlIsNoObj(lua_State* L, int lo, tsLuaError* err);
bool tlIsString(lua_State* L, int lo, int def, tsLuaError* err);
bool tlIsNumber(lua_State* L, int lo, int def, tsLuaError* err);
bool tlIsBoolean(lua_State* L, int lo, int def, tsLuaError* err);
bool tlIsUserData(lua_State* L, int lo, int def, tsLuaError* err);
bool tlIsUserType(lua_State* L, int lo, const char* type, int def, tsLuaError* err);
bool tlIsUserTable(lua_State* L, int lo, const char* type, int def, tsLuaError* err);

// Readers (after a successful check).
std::wstring tlToWString(lua_State* L, int lo, const std::wstring& def = std::wstring());
// nil (or absent with no default) gives null; the text lives in a ring of
// buffers that survives the next several calls.
const wchar_t* kwFromUTF8LUA(const char* utf8);
const wchar_t* tlToWChars(lua_State* L, int lo, const wchar_t* def = nullptr);
double tlToNumber(lua_State* L, int lo, double def = 0);
bool tlToBoolean(lua_State* L, int lo, bool def = false);
// The address of an object value (or of the ".c_instance" of a table); null
// for nil or a deleted object. Light userdata give their address.
void* tlToUserType(lua_State* L, int lo, void* def = nullptr);

// Pushers. A null pointer pushes nil.
void tlPushString(lua_State* L, const std::wstring& s);
void tlPushNumber(lua_State* L, double v);
// Counts, IDs, indexes and codes: a Lua integer.
void tlPushInteger(lua_State* L, int64_t v);
void tlPushBoolean(lua_State* L, bool v);
void tlPushUserType(lua_State* L, void* p, const char* type);
// As tlPushUserType, and the script owns the object from now on.
void tlPushUserTypeOwned(lua_State* L, void* p, const char* type);
bool tlRegisterGC(lua_State* L, int lo);  // takes ownership of the value at lo
// Sets whether the script owns the object value at lo; false when lo holds
// no object value.
bool tlSetOwned(lua_State* L, int lo, bool owned);
bool tlIsOwned(lua_State* L, int lo);
// Whether the object value at lo was made by a script's constructor and not
// handed to the program since (false for anything else).
bool tlSetMade(lua_State* L, int lo, bool made);
bool tlIsMade(lua_State* L, int lo);
// The object of the value at lo was destroyed: the value holds null from now
// on (every later use fails as a nil object).
void tlForget(lua_State* L, int lo);
// Pushes the script value of the object when one is alive, else nothing;
// true when pushed.
bool tlPushExisting(lua_State* L, void* p, const char* type);

// Sandboxes (fendcore/script/Lua.h):
// Replaces the table on top of the stack by a read-only view of it. Reads
// go to the table (a table read there comes as a view too; the frame's own
// entries, the names that begin with ".", read as nil), writes raise an
// error, calling the view calls the table, and the view's metatable is
// hidden. The view of a class table is accepted wherever the class table
// is. The table at cache keeps one view per table.
void tlToReadOnlyView(lua_State* L, int cache);
// From now on the state records the objects whose peer tables scripts
// fill; tlDropPeers empties those peers (at the end of a sandboxed run).
void tlSetPeersPerRun(lua_State* L);
void tlDropPeers(lua_State* L);

// The type name of the value at lo as the error texts give it: "[no object]",
// a type name such as "const tcNode", "[undefined]", "class tcNode", or the
// script type's own name.
std::string tlTypeName(lua_State* L, int lo);
