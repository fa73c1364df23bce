/*
 * Ties every list type scripts can name to one instantiation of the Vec template. An alias hands
 * Vec an element kind and the addresses of two names, the plain list name and its "const " form,
 * which Vec's handlers use when they check arguments and push results. Program objects that are
 * shared by pointer go through Ref, small values through Copy, and both of these also take the
 * element's own type name; numbers and texts use kinds that need no name. The choice between Ref
 * and Copy decides whether a script works on the program's object or on its own copy.
 */
#pragma once
// The list classes of the script API, each by its element kind (see
// LuaVectors.h).
#include "common/FieldList.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Regex.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/References.h"
#include "lua/LuaVectors.h"

namespace luavec {
// The names are variables because a string literal can't be a template argument, while the address
// of a variable with static storage can. Being inline, each has one address in the whole program,
// so an alias means the same Vec type in every source file that includes this header.
inline constexpr const char* k_vector_int_ = "vector<int>";
// Vec tests the receiver against this form in size and in one of its two .geti handlers, the
// operations that leave the list unchanged.
inline constexpr const char* kc_vector_int_ = "const vector<int>";
// Kept apart from vector<int> although scripts pass plain numbers to both: the elements are
// uint32_t, so an ID above 2147483647 still fits.
inline constexpr const char* k_vector_ID_ = "vector<ID>";
inline constexpr const char* kc_vector_ID_ = "const vector<ID>";
inline constexpr const char* k_vector_string_ = "vector<string>";
inline constexpr const char* kc_vector_string_ = "const vector<string>";
inline constexpr const char* k_vector_wxString_ = "vector<wxString>";
inline constexpr const char* kc_vector_wxString_ = "const vector<wxString>";
inline constexpr const char* k_vector_double_ = "vector<double>";
inline constexpr const char* kc_vector_double_ = "const vector<double>";
// In these constants the two trailing underscores stand for "*" and ">", so they mark a list of
// pointers; a single one, as in k_vector_tcField_, marks a list of values or of numbers and texts.
// The alias must agree: Ref for the first, Copy for class values.
inline constexpr const char* k_vector_tcEntry__ = "vector<tcEntry*>";
inline constexpr const char* kc_vector_tcEntry__ = "const vector<tcEntry*>";
inline constexpr const char* k_vector_tcNode__ = "vector<tcNode*>";
inline constexpr const char* kc_vector_tcNode__ = "const vector<tcNode*>";
inline constexpr const char* k_vector_tcElementNode__ = "vector<tcElementNode*>";
inline constexpr const char* kc_vector_tcElementNode__ = "const vector<tcElementNode*>";
inline constexpr const char* k_vector_tcAttribute__ = "vector<tcAttribute*>";
inline constexpr const char* kc_vector_tcAttribute__ = "const vector<tcAttribute*>";
inline constexpr const char* k_vector_tcElement__ = "vector<tcElement*>";
inline constexpr const char* kc_vector_tcElement__ = "const vector<tcElement*>";
// A list of values. Reading list[0] gives the script a separate tcAttributeDesc, so changing that
// object leaves the list as it was until the script stores it back at the same index.
inline constexpr const char* k_vector_tcAttributeDesc_ = "vector<tcAttributeDesc>";
inline constexpr const char* kc_vector_tcAttributeDesc_ = "const vector<tcAttributeDesc>";
inline constexpr const char* k_vector_tcReferences__ = "vector<tcReferences*>";
inline constexpr const char* kc_vector_tcReferences__ = "const vector<tcReferences*>";
inline constexpr const char* k_vector_tcSpecialType_ = "vector<tcSpecialType>";
inline constexpr const char* kc_vector_tcSpecialType_ = "const vector<tcSpecialType>";
inline constexpr const char* k_vector_tcSection_ = "vector<tcSection>";
inline constexpr const char* kc_vector_tcSection_ = "const vector<tcSection>";
inline constexpr const char* k_vector_tcField_ = "vector<tcField>";
inline constexpr const char* kc_vector_tcField_ = "const vector<tcField>";
// Here one element is itself a whole tcFieldsList, and each index read or store copies it
// entirely.
inline constexpr const char* k_vector_tcFieldsList_ = "vector<tcFieldsList>";
inline constexpr const char* kc_vector_tcFieldsList_ = "const vector<tcFieldsList>";
inline constexpr const char* k_vector_tcMatch_ = "vector<tcMatch>";
inline constexpr const char* kc_vector_tcMatch_ = "const vector<tcMatch>";
inline constexpr const char* k_vector_tcCompareHighlight_ = "vector<tcCompareHighlight>";
inline constexpr const char* kc_vector_tcCompareHighlight_ = "const vector<tcCompareHighlight>";
inline constexpr const char* k_vector_tcFilter__ = "vector<tcFilter*>";
inline constexpr const char* kc_vector_tcFilter__ = "const vector<tcFilter*>";
// The element names carry no "*" and have no const twin: Ref and Copy prepend "const " themselves
// when the list is const. An element read from a "const vector<tcFilter*>" is thus pushed as
// "const tcFilter", and one from the plain list as "tcFilter". The same name is used to check a
// value before it is stored.
inline constexpr const char* ke_tcAttribute = "tcAttribute";
inline constexpr const char* ke_tcCompareHighlight = "tcCompareHighlight";
inline constexpr const char* ke_tcFilter = "tcFilter";
inline constexpr const char* ke_tcAttributeDesc = "tcAttributeDesc";
inline constexpr const char* ke_tcElement = "tcElement";
inline constexpr const char* ke_tcElementNode = "tcElementNode";
inline constexpr const char* ke_tcEntry = "tcEntry";
inline constexpr const char* ke_tcField = "tcField";
inline constexpr const char* ke_tcFieldsList = "tcFieldsList";
inline constexpr const char* ke_tcMatch = "tcMatch";
inline constexpr const char* ke_tcNode = "tcNode";
inline constexpr const char* ke_tcReferences = "tcReferences";
inline constexpr const char* ke_tcSection = "tcSection";
inline constexpr const char* ke_tcSpecialType = "tcSpecialType";

using V_vector_int_ = Vec<luavec::Int, &k_vector_int_, &kc_vector_int_>;
using V_vector_ID_ = Vec<luavec::ID, &k_vector_ID_, &kc_vector_ID_>;
using V_vector_string_ = Vec<luavec::Bytes, &k_vector_string_, &kc_vector_string_>;
using V_vector_wxString_ = Vec<luavec::WxText, &k_vector_wxString_, &kc_vector_wxString_>;
using V_vector_double_ = Vec<luavec::Double, &k_vector_double_, &kc_vector_double_>;
using V_vector_tcEntry__ = Vec<Ref<tcEntry, &ke_tcEntry>, &k_vector_tcEntry__, &kc_vector_tcEntry__>;
using V_vector_tcNode__ = Vec<Ref<tcNode, &ke_tcNode>, &k_vector_tcNode__, &kc_vector_tcNode__>;
using V_vector_tcElementNode__ = Vec<Ref<tcElementNode, &ke_tcElementNode>, &k_vector_tcElementNode__, &kc_vector_tcElementNode__>;
using V_vector_tcAttribute__ = Vec<Ref<tcAttribute, &ke_tcAttribute>, &k_vector_tcAttribute__, &kc_vector_tcAttribute__>;
using V_vector_tcElement__ = Vec<Ref<tcElement, &ke_tcElement>, &k_vector_tcElement__, &kc_vector_tcElement__>;
using V_vector_tcAttributeDesc_ = Vec<Copy<tcAttributeDesc, &ke_tcAttributeDesc>, &k_vector_tcAttributeDesc_, &kc_vector_tcAttributeDesc_>;
using V_vector_tcReferences__ = Vec<Ref<tcReferences, &ke_tcReferences>, &k_vector_tcReferences__, &kc_vector_tcReferences__>;
using V_vector_tcSpecialType_ = Vec<Copy<tcSpecialType, &ke_tcSpecialType>, &k_vector_tcSpecialType_, &kc_vector_tcSpecialType_>;
using V_vector_tcSection_ = Vec<Copy<tcSection, &ke_tcSection>, &k_vector_tcSection_, &kc_vector_tcSection_>;
using V_vector_tcField_ = Vec<Copy<tcField, &ke_tcField>, &k_vector_tcField_, &kc_vector_tcField_>;
using V_vector_tcFieldsList_ = Vec<Copy<tcFieldsList, &ke_tcFieldsList>, &k_vector_tcFieldsList_, &kc_vector_tcFieldsList_>;
using V_vector_tcMatch_ = Vec<Copy<tcMatch, &ke_tcMatch>, &k_vector_tcMatch_, &kc_vector_tcMatch_>;
using V_vector_tcCompareHighlight_ =
    Vec<Copy<tcCompareHighlight, &ke_tcCompareHighlight>, &k_vector_tcCompareHighlight_, &kc_vector_tcCompareHighlight_>;
using V_vector_tcFilter__ = Vec<Ref<tcFilter, &ke_tcFilter>, &k_vector_tcFilter__, &kc_vector_tcFilter__>;
}  // namespace luavec
