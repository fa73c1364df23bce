/*
 * Implements the script-side operations of a list on top of std::vector. Vec holds the handlers,
 * and its element kind K supplies Check, Read and Push for one value on the Lua stack. A handler
 * called by a script typically checks the argument types first and passes a mismatch to
 * tlFallThrough, then fetches the vector, rejects a null one, checks the index if there is one,
 * and acts. Both kinds of write meet in StoreAt, which reads the new value before it touches the
 * vector.
 */
#pragma once
// The list classes of the script API (vector_int_, vector_ID_, vector_tcNode__, ...):
// one template serves them all. Elements are numbers, 8-bit texts, wide
// texts, references (pointers the list never owns) or copies. Indexes are
// 0-based; an index outside 0..size-1 is an error, never a read or write
// out of the list.
#include <string>
#include <vector>

#include <wx/string.h>

#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "lua/LuaRuntime.h"

namespace luavec {

// Shows the contract of all element kinds: Check tests the type at stack position lo and fills e,
// Read converts the value, and Push returns one to the script. The last argument of Push tells
// whether the list is const, which has no meaning for a plain number.
struct Int {
  using T = int;
  static bool Check(lua_State* L, int lo, tsLuaError* e) { return tlIsNumber(L, lo, 0, e); }
  // The comma operator assigns first and then yields true, so a read of this kind can't fail.
  static bool Read(lua_State* L, int lo, T& out) { return out = tlToInt(L, lo), true; }
  static void Push(lua_State* L, const T& v, bool) { tlPushInteger(L, v); }
};
// Node and entry IDs, over the whole unsigned range.
struct ID {
  using T = uint32_t;
  static bool Check(lua_State* L, int lo, tsLuaError* e) { return tlIsNumber(L, lo, 0, e); }
  static bool Read(lua_State* L, int lo, T& out) { return out = tlToUnsigned(L, lo), true; }
  // Widening to 64 bits first keeps large IDs positive: 4000000000 stays 4000000000, where a
  // 32-bit int would give -294967296.
  static void Push(lua_State* L, const T& v, bool) { tlPushInteger(L, static_cast<int64_t>(v)); }
};
struct Double {
  using T = double;
  static bool Check(lua_State* L, int lo, tsLuaError* e) { return tlIsNumber(L, lo, 0, e); }
  static bool Read(lua_State* L, int lo, T& out) { return out = tlToNumber(L, lo), true; }
  static void Push(lua_State* L, const T& v, bool) { tlPushNumber(L, v); }
};
struct Bytes {
  using T = std::string;
  static bool Check(lua_State* L, int lo, tsLuaError* e) { return tlIsString(L, lo, 0, e); }
  static bool Read(lua_State* L, int lo, T& out) { return out = tlToBytes(L, lo), true; }
  static void Push(lua_State* L, const T& v, bool) { tlPushBytes(L, v); }
};
// Wide texts (the script type "vector<wxString>"; the program keeps wide text
// as std::wstring).
struct WxText {
  using T = std::wstring;
  static bool Check(lua_State* L, int lo, tsLuaError* e) { return tlIsString(L, lo, 0, e); }
  static bool Read(lua_State* L, int lo, T& out) { return out = tlToWString(L, lo), true; }
  static void Push(lua_State* L, const T& v, bool) { tlPushText(L, v); }
};
// References: kType is the element's type name.
template <class E, const char* const* kType>
struct Ref {
  using T = E*;
  static bool Check(lua_State* L, int lo, tsLuaError* e) { return tlIsUserType(L, lo, *kType, 0, e); }
  // Succeeds even for a null pointer, so a list of references can hold null elements, unlike a
  // Copy list.
  static bool Read(lua_State* L, int lo, T& out) { return out = static_cast<E*>(tlToUserType(L, lo)), true; }
  static void Push(lua_State* L, const T& v, bool c) {
    // The temporary string lives until the end of the full expression, so the pointer from c_str()
    // is valid throughout the call.
    tlPushObject(L, v, c ? (std::string("const ") + *kType).c_str() : *kType);
  }
};
// Copies: a read gives the script its own copy; nil can't be stored.
template <class E, const char* const* kType>
struct Copy {
  using T = E;
  static bool Check(lua_State* L, int lo, tsLuaError* e) { return tlIsUserType(L, lo, *kType, 0, e); }
  // On null, out is left alone and false is returned, which the callers of StoreAt turn into the
  // NilCopy error.
  static bool Read(lua_State* L, int lo, T& out) {
    const E* p = static_cast<const E*>(tlToUserType(L, lo));
    if (p) out = *p;
    return p != nullptr;
  }
  static void Push(lua_State* L, const T& v, bool c) {
    // Pushes a heap copy instead of a pointer into the vector, since a later push_back may move
    // the elements and clear destroys them.
    tlPushUserTypeOwned(L, new E(v), c ? (std::string("const ") + *kType).c_str() : *kType);
  }
};

// kName: the list's type name ("vector<int>"); kConst: its "const " form.
template <class K, const char* const* kName, const char* const* kConst>
struct Vec {
  using V = std::vector<typename K::T>;

  // The cast is unchecked, so argument 1 must already be known to be this list type. The result
  // may still be null, which handlers answer with NoSelf.
  static V* Self(lua_State* L) { return static_cast<V*>(tlToUserType(L, 1)); }
  static int NoSelf(lua_State* L, const char* fn) {
    return tlError(L, tToUTF8(loc::TrFill("SCRIPT_INVALID_SELF", {tFromUTF8(fn)})).c_str(), nullptr);
  }
  static int BadIndex(lua_State* L, int i, const char* fn) {
    return tlError(L, tToUTF8(loc::TrFill("SCRIPT_INDEX_OUT_OF_RANGE", {std::to_wstring(i), tFromUTF8(fn)})).c_str(),
                   nullptr);
  }
  // kOwned decides who frees the vector: true pushes it as owned, false leaves it to an explicit
  // delete. Argument 1 is the class table, not a list.
  template <bool kOwned>
  static int New(lua_State* L) {
    tsLuaError err;
    if (!(tlIsUserTable(L, 1, *kName, 0, &err) && tlIsNoObj(L, 2, &err)))
      return tlFallThrough(L, "#fnew", &err);
    V* v = new V();
    if (kOwned)
      tlPushUserTypeOwned(L, v, *kName);
    else
      tlPushUserType(L, v, *kName);
    return 1;
  }
  static int Delete(lua_State* L) {
    tsLuaError err;
    if (!(tlIsUserType(L, 1, *kName, 0, &err) && tlIsNoObj(L, 2, &err)))
      return tlFallThrough(L, "#fdelete", &err);
    V* v = Self(L);
    if (!v) return NoSelf(L, "delete");
    // Must come before the delete, while v still points to a live vector.
    tlPrepareDelete(L, 1, *kName, v);
    delete v;
    return 0;
  }
  static int Collect(lua_State* L) {
    delete Self(L);
    return 0;
  }
  template <bool kConstForm>
  static int Geti(lua_State* L) {
    tsLuaError err;
    if (!(tlIsUserType(L, 1, kConstForm ? *kConst : *kName, 0, &err) && tlIsNumber(L, 2, 0, &err) &&
          tlIsNoObj(L, 3, &err)))
      return tlFallThrough(L, "#f.geti", &err);
    V* v = Self(L);
    if (!v) return NoSelf(L, "operator[]");
    int i = tlToInt(L, 2);
    // The sign test comes first, so the cast sees no negative value. With three elements 0 to 2
    // pass, while -1 and 3 fail; an empty list rejects every index.
    if (i < 0 || static_cast<size_t>(i) >= v->size()) return BadIndex(L, i, "operator[]");
    K::Push(L, (*v)[static_cast<size_t>(i)], kConstForm);
    return 1;
  }
  // Replaces an existing element and can't grow the list: an index equal to the size is refused,
  // so appending needs push_back.
  static int Seti(lua_State* L) {
    tsLuaError err;
    if (!(tlIsUserType(L, 1, *kName, 0, &err) && tlIsNumber(L, 2, 0, &err) && K::Check(L, 3, &err) &&
          tlIsNoObj(L, 4, &err)))
      return tlFallThrough(L, "#f.seti", &err);
    V* v = Self(L);
    if (!v) return NoSelf(L, "operator&[]");
    int i = tlToInt(L, 2);
    if (i < 0 || static_cast<size_t>(i) >= v->size()) return BadIndex(L, i, "operator&[]");
    if (!StoreAt(L, v, static_cast<size_t>(i), false)) return NilCopy(L, 3, ".seti");
    return 0;
  }
  static int PushBack(lua_State* L) {
    tsLuaError err;
    if (!(tlIsUserType(L, 1, *kName, 0, &err) && K::Check(L, 2, &err) && tlIsNoObj(L, 3, &err)))
      return tlFallThrough(L, "#fpush_back", &err);
    V* v = Self(L);
    if (!v) return NoSelf(L, "push_back");
    if (!StoreAt(L, v, 0, true)) return NilCopy(L, 2, "push_back");
    return 0;
  }
  static int Clear(lua_State* L) {
    tsLuaError err;
    if (!(tlIsUserType(L, 1, *kName, 0, &err) && tlIsNoObj(L, 2, &err)))
      return tlFallThrough(L, "#fclear", &err);
    V* v = Self(L);
    if (!v) return NoSelf(L, "clear");
    // Destroys the elements themselves, which for a Ref list are just the pointers; the objects
    // they point to live on.
    v->clear();
    return 0;
  }
  static int Size(lua_State* L) {
    tsLuaError err;
    if (!(tlIsUserType(L, 1, *kConst, 0, &err) && tlIsNoObj(L, 2, &err)))
      return tlFallThrough(L, "#fsize", &err);
    V* v = Self(L);
    if (!v) return NoSelf(L, "size");
    tlPushInteger(L, static_cast<int64_t>(v->size()));
    return 1;
  }
  // Stores the value at lo (2 for push_back, 3 for .seti); false for a nil copy.
  static bool StoreAt(lua_State* L, V* v, size_t i, bool append) {
    // Value-initialised, so numbers start at 0 and pointers at null. A class used with Copy
    // therefore needs a default constructor.
    typename K::T value{};
    // Reading before the write means a failed read leaves the list unchanged.
    if (!K::Read(L, append ? 2 : 3, value)) return false;
    if (append)
      v->push_back(std::move(value));
    else
      (*v)[i] = std::move(value);
    return true;
  }
  // Reports a null value given to a Copy list. For .seti, lo is 3 and the message is "#f.seti",
  // the same text that handler gives tlFallThrough on a type mismatch.
  static int NilCopy(lua_State* L, int lo, const char* fn) {
    tsLuaError err;
    err.index = lo;
    err.type = "";
    std::string msg = std::string("#f") + fn + "";
    lua_pushstring(L, msg.c_str());  // kept on the stack while the error is raised
    return tlError(L, lua_tostring(L, -1), &err);
  }
  // Registers the class table's members (the table is the open module).
  static void Register(lua_State* L) {
    tlBindFunction(L, "new", New<false>);
    tlBindFunction(L, "new_local", New<true>);
    tlBindFunction(L, ".call", New<true>);
    tlBindFunction(L, "delete", Delete);
    // Both .geti forms share one name, the const one bound first. They differ in the list type
    // they accept and in whether the element is pushed as const.
    tlBindFunction(L, ".geti", Geti<true>);
    tlBindFunction(L, ".geti", Geti<false>);
    tlBindFunction(L, ".seti", Seti);
    tlBindFunction(L, "clear", Clear);
    tlBindFunction(L, "push_back", PushBack);
    tlBindFunction(L, "size", Size);
  }
};

}  // namespace luavec
