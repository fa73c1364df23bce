#include "lua/LuaRuntime.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "common/DocumentHelpers.h"
#include "common/ElementCreation.h"
#include "common/FileTargets.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "common/RequestLoad.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/NodeTools.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/NodeXMLCheck.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/script/Lua.h"
#include "lua/LuaHelpers.h"
#include "lua/ModelOps.h"
#include "lua/NodeOps.h"
#include "fendcore/io/SharedStorage.h"

namespace {

// The entries a change is under way in (tlBeginModify), innermost last.
struct tsModifyRecord {
  uint64_t entry = 0;  // live-object handle
  tsConceptHeadword before;
};
// A record's index here is the mark that tlBeginModify returns.
std::vector<tsModifyRecord> s_modify;

// The change marks of a document (teLuaChangeMark bits) it holds now.
uint32_t MarksOf(const tcDocument* doc) {
  uint32_t m = 0;
  if (doc->m_cUsersChanged) m |= tlMarkUsers;
  if (doc->m_cStylesChanged) m |= tlMarkStyles;
  if (doc->m_cStructureChanged) m |= tlMarkStructure;
  if (doc->m_bSortMethodsChanged) m |= tlMarkSorting;
  if (doc->m_cRefTypesChanged) m |= tlMarkReferences;
  if (doc->m_cBlocksChanged) m |= tlMarkBlocks;
  if (doc->m_bPropertiesChanged) m |= tlMarkProperties;
  if (doc->m_cSortOrdersChanged) m |= tlMarkSortOrders;
  if (doc->IsDirty() || doc->m_cDocumentChanged) m |= tlMarkEntries;
  return m;
}

// The marks a document held when the outermost run began.
struct tsMarksAtStart {
  const tcDocument* doc = nullptr;
  uint32_t number = 0;  // the document's number then (an address may be given again)
  uint32_t marks = 0;
};

// The rights of the user at work in a document as its store held them
// (tcRightsAsStored), kept for the rest of a run.
struct tsStoredRights {
  // Whose they are: the document (by its number too, an address may be
  // given again), the IO that keeps it and the user at work then.
  const tcDocument* doc = nullptr;
  uint32_t number = 0;
  const tcIO* io = nullptr;
  uint32_t userID = 0;
  bool kept = false;     // the store keeps rights of its own (else those in memory stand)
  bool unread = false;   // it keeps them but could not read them
  bool held = false;     // the management held on for him as the store judged him
  bool managed = false;  // the users' rights asked at all
  bool user = false;     // a user at work (else none may, while managed)
  bool superseded = false;  // an unread one asked again (a later one stands)
  tcUser rights;
};

// What one outermost script run took and has to give back.
struct tsRunState {
  bool running = false;
  int preventCount = 0;
  bool inRequestLoad = false;
  std::set<const tcNode*> checkedOut;  // entries asked for in this run
  // Every entry of a document the run asked to change (tlRequestModifyOf)
  // or inserted, with whether it was marked changed when first asked.
  std::map<const tcEntry*, bool> changedAtFirstAsk;
  // The rights of the user at work in each document as its store held them
  // when the run first asked of that document (tsStoredRights): one read of
  // his row, or one question to the server, per document and run, however
  // many entries the run touches.
  std::deque<tsStoredRights> storedRights;
  // The documents (by address and number) whose user was told that his
  // rights could not be read, once per run however often asked again.
  std::set<std::pair<const tcDocument*, uint32_t>> toldUnread;
  bool takingRights = false;  // a reading of them under way (the store is read)
  std::vector<tcIO*> docLocks;         // IOs a script locked
  std::vector<tsMarksAtStart> marks;   // of every document there was
};
tsRunState s_run;

// Why the user at work may not do what takes a right in doc: noRight,
// unless the run's present reading of his rights there is one the store
// could not give (FailClosed, below), which says so instead.
std::wstring NoRightText(const tcDocument* doc, const std::wstring& noRight) {
  if (s_run.running && doc)
    for (const tsStoredRights& r : s_run.storedRights)
      if (!r.superseded && r.unread && r.doc == doc && r.number == doc->GetNumber())
        return loc::Tr("SCRIPT_NO_RIGHT_UNREAD");
  return noRight;
}

// What asks the rights as stored outside the script methods during a run
// (tcRunReading, below).
tiRunRightsReading& RunReading();
// What judges the run's reads of fields (tcRunFieldReading, below).
tiFieldReading& RunFieldReading();

void OnRunBegin() {
  tlTreeChanged();
  s_run = tsRunState();
  s_run.running = true;
  tSetRunRightsReading(&RunReading());
  tSetFieldReading(&RunFieldReading());
  s_run.preventCount = tApp()->GetBackgroundPreventCount();
  s_run.inRequestLoad = tApp()->IsInRequestLoad();
  for (const tcDocument* doc : tLiveDocuments())
    if (const uint32_t marks = MarksOf(doc)) s_run.marks.push_back({doc, doc->GetNumber(), marks});
}

// Of the marks the document holds now, those it held when the run began:
// changes made before the script ran (in a dialog, by a command, by an
// earlier run). Outside a run every mark counts as such.
uint32_t MarksFromBefore(const tcDocument* doc) {
  const uint32_t now = MarksOf(doc);
  if (!s_run.running) return now;
  for (const tsMarksAtStart& m : s_run.marks)
    if (m.doc == doc && m.number == doc->GetNumber()) return now & m.marks;
  return 0;
}

// What the marks stand for, as a refusal names them.
std::wstring MarkNames(uint32_t marks) {
  static const struct {
    uint32_t mark;
    const char* key;
  } kNames[] = {{tlMarkEntries, "SCRIPT_MARK_ENTRIES"},        {tlMarkStructure, "SCRIPT_MARK_STRUCTURE"},
                {tlMarkStyles, "SCRIPT_MARK_STYLES"},          {tlMarkSorting, "SCRIPT_MARK_SORT_METHODS"},
                {tlMarkSortOrders, "SCRIPT_MARK_SORT_ORDERS"}, {tlMarkReferences, "SCRIPT_MARK_REFERENCE_TYPES"},
                {tlMarkBlocks, "SCRIPT_MARK_BLOCKS"},          {tlMarkProperties, "SCRIPT_MARK_PROPERTIES"},
                {tlMarkUsers, "SCRIPT_MARK_USERS"}};
  std::wstring out;
  for (const auto& n : kNames)
    if (marks & n.mark) out += (out.empty() ? L"" : L", ") + loc::Tr(n.key);
  return out;
}

void OnRunEnd(bool failed) {
  // Only the IO of the run's document is surely still alive; a lock of
  // another one went with it.
  for (tcIO* io : s_run.docLocks) {
    if (io == tDocumentIO(tScriptDocument())) {
      tReleaseDocumentLock(io);
      kwLog(L"Script run ended: document lock given back");
    }
  }
  int now = tApp()->GetBackgroundPreventCount();
  if (now != s_run.preventCount) {
    tApp()->RestoreBackgroundPreventCount(s_run.preventCount);
    kwLog(L"Script run ended: background processing count restored from %d to %d", now, s_run.preventCount);
  }
  if (tApp()->IsInRequestLoad() != s_run.inRequestLoad) {
    tApp()->SetInRequestLoad(s_run.inRequestLoad);
    kwLog(L"Script run ended: g_bInRequestLoad restored to %ls", s_run.inRequestLoad ? L"true" : L"false");
  }
  tlReleaseEventHolds();
  s_modify.clear();  // records a script error cut short
  (void)failed;
  tSetRunRightsReading(nullptr);
  tSetFieldReading(nullptr);
  s_run = tsRunState();
}

// Classes whose objects a script may delete only when it made them and
// has not handed them to the program.
bool IsMadeOnly(const char* cls) {
  static const char* const kMade[] = {"tcDTD", "tcElement", "tcAttribute", "tcAttrList", "tcLabelSet", "tcEntity",
                                      "tcRefType", "tcSortedEntry", "tcStrCmp", "tcEventFreezer",
                                      "tcEventSuppressor"};
  for (const char* m : kMade)
    if (std::strcmp(cls, m) == 0) return true;
  return false;
}

// lua_tonumber gives 0 for values that aren't convertible, so ok turns false for NaN alone.
double ToTruncated(lua_State* L, int lo, bool* ok) {
  double d = lua_tonumber(L, lo);
  *ok = !std::isnan(d);
  return std::trunc(d);
}

}  // namespace

// The default stands in for an absent argument only; an explicit nil goes through lua_tonumber and
// gives 0. Numeric strings convert too, so "12.7" gives 12.
int64_t tlToInt64(lua_State* L, int lo, int64_t def) {
  if (lua_isnone(L, lo)) return def;
  if (lua_isinteger(L, lo)) return static_cast<int64_t>(lua_tointeger(L, lo));
  bool ok = false;
  double d = ToTruncated(L, lo, &ok);
  if (!ok) return 0;
  // The bound is 2^63. Casting a double outside the int64_t range is undefined, so such values,
  // infinities included, are clamped first.
  if (d >= 9.2233720368547758e18) return INT64_MAX;
  if (d <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(d);
}

int tlToInt(lua_State* L, int lo, int def) {
  if (lua_isnone(L, lo)) return def;
  // Wraps instead of clamping: 3000000000 becomes -1294967296, and 4294967298 becomes 2.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(tlToInt64(L, lo))));
}

uint32_t tlToUnsigned(lua_State* L, int lo, uint32_t def) {
  if (lua_isnone(L, lo)) return def;
  return static_cast<uint32_t>(static_cast<uint64_t>(tlToInt64(L, lo)));
}

float tlToReal32(lua_State* L, int lo, float def) {
  if (lua_isnone(L, lo)) return def;
  return static_cast<float>(lua_tonumber(L, lo));
}

std::string tlToBytes(lua_State* L, int lo, const std::string& def) {
  if (lua_isnone(L, lo)) return def;
  if (lua_isnil(L, lo)) return std::string();
  // Null for tables, booleans and other values without a text form, which then give "". A number
  // is converted in place, so its stack slot holds a string afterwards.
  const char* s = lua_tostring(L, lo);
  return s ? std::string(s) : std::string();  // up to the first zero byte
}

void tlPushText(lua_State* L, const std::wstring& s) {
  // Up to the first zero character, as the text results of the core are.
  size_t n = s.find(L'\0');
  tlPushString(L, n == std::wstring::npos ? s : s.substr(0, n));
}
void tlPushText(lua_State* L, const wchar_t* s) { tlPushText(L, std::wstring(s ? s : L"")); }
void tlPushText(lua_State* L, const std::wstring* s) { tlPushText(L, s ? *s : std::wstring()); }
void tlPushText(lua_State* L, const wxString& s) { tlPushText(L, s.ToStdWstring()); }

void tlPushBytes(lua_State* L, const std::string& s) { lua_pushstring(L, s.c_str()); }

void tlPushAddress(lua_State* L, const void* p) {
  if (p)
    lua_pushlightuserdata(L, const_cast<void*>(p));
  else
    lua_pushnil(L);
}

void tlPushObject(lua_State* L, const void* p, const char* type) {
  tlPushUserType(L, const_cast<void*>(p), type);
}

void tlRaiseText(lua_State* L, const std::wstring& text) { tlError(L, tToUTF8(text).c_str(), nullptr); }

int tlRaiseInvalidSelf(lua_State* L, const char* function) {
  return tlError(L, tToUTF8(loc::TrFill("SCRIPT_INVALID_SELF", {tFromUTF8(function)})).c_str(), nullptr);
}

int tlRaiseInvalidSelfOfVariable(lua_State* L, const char* variable) {
  return tlError(L, tToUTF8(loc::TrFill("SCRIPT_INVALID_SELF_VARIABLE", {tFromUTF8(variable)})).c_str(), nullptr);
}

void tlRefuse(lua_State* L, const char* function, const std::wstring& why) {
  tlRaiseText(L, loc::TrFill("SCRIPT_REFUSED", {tFromUTF8(function), why}));
}

void tlRefuseInDocumentScript(lua_State* L, const char* function) {
  if (tLuaIsSandboxed(L)) tlRaiseText(L, loc::TrFill("SCRIPT_NOT_FOR_DOCUMENT_SCRIPTS", {tFromUTF8(function)}));
}

void tlChargeWork(lua_State* L, const char* function, uint64_t units, size_t bytes) {
  if (const std::wstring why = tLuaChargeNativeWork(L, units, bytes); !why.empty()) tlRefuse(L, function, why);
}

void tlHoldTexts(lua_State* L, const char* function, size_t bytes) {
  if (const std::wstring why = tLuaHoldMemory(L, bytes); !why.empty()) tlRefuse(L, function, why);
}

bool tlMustStop(lua_State* L) { return tLuaMustStop(L); }

void tlRaiseStop(lua_State* L, const char* function) {
  const std::wstring why = tLuaNativeStopReason(L);
  tlRaiseText(L, loc::TrFill("SCRIPT_STOPPED_IN", {tFromUTF8(function), why.empty() ? loc::Tr("SCRIPT_STOPPED") : why}));
}

// The document of a node in its tree (under the document's root), whose
// user's field rights then hold; null for a node a script holds apart.
tcDocument* tlDocumentOfPlaced(const tcNode* node) {
  tcDocument* doc = node ? tGetNodeDoc(node) : nullptr;
  if (!doc) return nullptr;
  const tcNode* top = node;
  while (top->GetParent()) top = top->GetParent();
  return top == doc->GetDocumentRoot() ? doc : nullptr;
}

namespace {

// Raises the refusal of a change of the document's record (its sections
// and root) for want of the right to edit the structure: "modification
// of the document's record refused: ...", or of its deletion.
void RefuseRecordChange(lua_State* L, bool deletion) {
  tlRaiseText(L, loc::TrFill(deletion ? "SCRIPT_REFUSED_RECORD_DELETION" : "SCRIPT_REFUSED_RECORD_CHANGE",
                             {tPrivilegeRefusalText(PRIV_STRUCTURE)}));
}

// Raises the refusal of a change that takes the right.
void RefuseRight(lua_State* L, const char* function, const tcDocument* doc, int privilege) {
  tlRefuse(L, function, NoRightText(doc, tPrivilegeRefusalText(privilege)));
}

// Raises the refusal of a change that takes the right to edit the
// structure and styles.
void RefuseStructure(lua_State* L, const char* function, const tcDocument* doc) {
  RefuseRight(L, function, doc, PRIV_STRUCTURE);
}

}  // namespace

void tlRefuseField(lua_State* L, const std::wstring& field) {
  tlRaiseText(L, loc::TrFill("SCRIPT_REFUSED_FIELD", {field}));
}

void tlRequireRight(lua_State* L, const char* function, const tcDocument* doc, int privilege) {
  if (!doc || tlStoredUserHasPrivilege(privilege, doc)) return;
  RefuseRight(L, function, doc, privilege);
}

namespace {
// Raises the refusal of clearing marks of changes made before the run.
void RefuseClearing(lua_State* L, const char* function, uint32_t marks) {
  tlRefuse(L, function, loc::TrFill("SCRIPT_REFUSED_CLEAR_MARKS", {MarkNames(marks)}));
}
}  // namespace

void tlSetChangeMark(lua_State* L, const char* function, tcDocument* doc, teLuaChangeMark mark, bool on) {
  if (!doc) return;
  if (on)
    tlRequireRight(L, function, doc, mark == tlMarkUsers ? PRIV_USERMANAGEMENT : PRIV_STRUCTURE);
  else if (MarksFromBefore(doc) & mark)
    RefuseClearing(L, function, mark);
  const uint8_t count = on ? 1 : 0;
  switch (mark) {
    case tlMarkUsers: doc->m_cUsersChanged = count; break;
    case tlMarkStyles: doc->m_cStylesChanged = count; break;
    case tlMarkStructure: doc->m_cStructureChanged = count; break;
    case tlMarkSorting: doc->m_bSortMethodsChanged = on; break;
    case tlMarkReferences: doc->m_cRefTypesChanged = count; break;
    case tlMarkBlocks: doc->m_cBlocksChanged = count; break;
    case tlMarkProperties: doc->m_bPropertiesChanged = on; break;
    case tlMarkSortOrders: doc->m_cSortOrdersChanged = count; break;
    case tlMarkEntries: break;  // the document's own (SetDirty, ClearDirty)
  }
}

void tlClearDirty(lua_State* L, tcDocument* doc) {
  if (!doc) return;
  if (const uint32_t before = MarksFromBefore(doc)) RefuseClearing(L, "ClearDirty", before);
  doc->ClearDirty();
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcDocument* doc) {
  tlRequireRight(L, function, doc, PRIV_STRUCTURE);
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcDTD* dtd) {
  tlRequireStructureRight(L, function, tDocumentOfStructure(dtd));
}

// Each of the structure's parts counts as the structure's only once it
// is in it: a part the script made and did not hand over changes nothing.
// The structure a part was made for may have gone (the script's part
// outlives it): it is looked for among the documents' before it is read.
void tlRequireStructureRight(lua_State* L, const char* function, const tcElement* element) {
  const tcDocument* doc = element ? tDocumentOfStructure(element->GetDTD()) : nullptr;
  if (doc && doc->GetDTD()->GetElementByID(element->GetID()) == element) tlRequireStructureRight(L, function, doc);
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcAttribute* attribute) {
  const tcElement* element = attribute ? attribute->GetOwnerElement() : nullptr;
  if (element && element->FindAttributeByID(attribute->GetID()) == attribute)
    tlRequireStructureRight(L, function, element);
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcAttrList* list) {
  const tcDocument* doc = list ? tDocumentOfStructure(list->GetDTD()) : nullptr;
  if (doc && doc->GetDTD()->FindListByID(list->GetID()) == list) tlRequireStructureRight(L, function, doc);
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcNode* node) {
  tlRequireStructureRight(L, function, tlDocumentOfPlaced(node));
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcEntity* entity) {
  const tcDocument* doc = entity ? tDocumentOfStructure(entity->GetDTD()) : nullptr;
  const tcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  for (int i = 0; dtd && i < dtd->GetNumEntities(); ++i)
    if (dtd->GetEntity(i) == entity) return tlRequireStructureRight(L, function, doc);
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcLabelSet* labels) {
  const tcAttrList* list = labels ? labels->GetList() : nullptr;
  for (int i = 0; list && i < list->GetNumLabelSets(); ++i)
    if (list->GetLabelSet(i) == labels) return tlRequireStructureRight(L, function, list);
}

namespace {

// The document among all there are one of whose parts (count of them, the
// part at an index) is part; else null.
template <typename tCount, typename tAt, typename tPart>
const tcDocument* DocumentHolding(const tPart* part, tCount count, tAt at) {
  if (!part) return nullptr;
  for (const tcDocument* doc : tLiveDocuments())
    for (int i = 0; i < count(*doc); ++i)
      if (at(*doc, i) == part) return doc;
  return nullptr;
}

}  // namespace

void tlRequireStructureRight(lua_State* L, const char* function, const tcSpecialType* special) {
  if (const tcDocument* doc = DocumentHolding(
          special, [](const tcDocument& d) { return d.GetDTD()->GetNumSpecials(); },
          [](const tcDocument& d, int i) { return d.GetDTD()->GetSpecial(i); }))
    tlRequireStructureRight(L, function, doc);
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcRefType* type) {
  if (const tcDocument* doc = DocumentHolding(
          type, [](const tcDocument& d) { return d.GetDTD()->GetNumCrossRefTypes(); },
          [](const tcDocument& d, int i) { return d.GetDTD()->GetCrossRefTypeByIndex(i); }))
    tlRequireStructureRight(L, function, doc);
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcSortMethod* method) {
  if (const tcDocument* doc = DocumentHolding(
          method, [](const tcDocument& d) { return d.GetNumSortMethods(); },
          [](const tcDocument& d, int i) { return d.GetSortMethod(i); }))
    tlRequireStructureRight(L, function, doc);
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcSort* sort) {
  if (!sort) return;
  for (const tcDocument* doc : tLiveDocuments()) {
    bool holds = false;
    for (int i = 0; !holds && i < doc->GetNumSortMethods(); ++i) holds = doc->GetSortMethod(i)->GetSort() == sort;
    for (int i = 0; !holds && i < doc->GetNumSections(); ++i) {
      const tcSortMethod* method = doc->GetSection(i)->GetSectionSortMethod();
      holds = method && method->GetSort() == sort;
    }
    if (holds) return tlRequireStructureRight(L, function, doc);
  }
}

namespace {

// The document among all there are (the script's, and any other whose
// handle it holds: another window's, one an IO opened) one of whose style
// sets holds what (a part of a style set: its order, an element type's
// order or item, a style's border), as found by holds; else null.
template <typename tHolds>
const tcDocument* DocumentOfStylePart(tHolds holds) {
  for (const tcDocument* doc : tLiveDocuments())
    for (int i = 0; i < doc->GetNumStyleSets(); ++i)
      if (holds(*doc->GetStyleSet(i))) return doc;
  return nullptr;
}

}  // namespace

void tlRequireStructureRight(lua_State* L, const char* function, const tcStyles* set) {
  tlRequireStructureRight(L, function, tDocumentOfStyleSet(set));
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcStyle* style) {
  const tcStyles* set = style ? style->GetOwner() : nullptr;
  if (!set) return;
  for (int i = 0; i < set->GetNumStyles(); ++i)
    if (set->GetStyle(i) == style) return tlRequireStructureRight(L, function, set);
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcBorder* border) {
  if (!border) return;
  tlRequireStructureRight(L, function, DocumentOfStylePart([border](const tcStyles& set) {
                            for (int i = 0; i < set.GetNumStyles(); ++i) {
                              const tcStyle* s = set.GetStyle(i);
                              // Its table's border and its own four sides.
                              for (const tcBorder* b : {&s->GetTableBorder(), &s->BorderT, &s->BorderB, &s->BorderL,
                                                        &s->BorderR})
                                if (b == border) return true;
                            }
                            return false;
                          }));
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcAutoNumber* level) {
  if (!level) return;
  tlRequireStructureRight(L, function, DocumentOfStylePart([level](const tcStyles& set) {
                            for (int i = 0; i < set.GetNumStyles(); ++i) {
                              const tcStyle* s = set.GetStyle(i);
                              if (s->GetType() != STYLE_ATTRIBUTE) continue;
                              for (const tcAutoNumber& n : static_cast<const tcStyleAttribute*>(s)->aAutoNumber)
                                if (&n == level) return true;
                            }
                            return false;
                          }));
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcOrder* order) {
  if (!order) return;
  tlRequireStructureRight(
      L, function, DocumentOfStylePart([order](const tcStyles& set) { return &set.GetOrder() == order; }));
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcElementOrderItems* items) {
  if (!items) return;
  tlRequireStructureRight(L, function, DocumentOfStylePart([items](const tcStyles& set) {
                            const tcOrder& order = set.GetOrder();
                            for (int i = 0; i < order.GetNumElements(); ++i)
                              if (order.GetOrderElementByIndex(i) == items) return true;
                            return false;
                          }));
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcOrderItem* item) {
  if (!item) return;
  tlRequireStructureRight(L, function, DocumentOfStylePart([item](const tcStyles& set) {
                            const tcOrder& order = set.GetOrder();
                            for (int i = 0; i < order.GetNumElements(); ++i) {
                              const tcElementOrderItems* items = order.GetOrderElementByIndex(i);
                              for (int k = 0; items && k < items->GetNumOrderItems(); ++k)
                                if (items->GetOrderItem(k) == item) return true;
                            }
                            return false;
                          }));
}

void tlRequireStructureRight(lua_State* L, const char* function, const tcProperties* properties) {
  tlRequireStructureRight(L, function, tDocumentOfProperties(properties));
}

void tlRequirePropertyRight(lua_State* L, const char* function, const tcProperties* properties,
                            const std::wstring& group, const std::wstring& key) {
  const tcDocument* doc = tDocumentOfProperties(properties);
  if (doc && !tlAsStored(doc, [&] { return tMayChangeDocumentProperty(doc, group, key); }))
    RefuseStructure(L, function, doc);
}

void tlRequirePropertyRight(lua_State* L, const char* function, const tcProperties* properties, uint32_t index) {
  if (!properties || index >= properties->GetNumProperties()) return;
  const tcVar var = properties->GetPropertyVar(index);
  tlRequirePropertyRight(L, function, properties, var.GetPath(), var.GetName());
}

namespace {

// Why a shared document's entries are read only for whoever works in it,
// as its windows show them: a served TMX, XLIFF or generic XML document,
// or one whose store takes no entry edits from this session. Empty where
// the user's rights decide (a local file of those kinds is the script's
// to edit: it writes the file back as it read it).
std::wstring SharedEntriesReadOnly(const tcDocument* doc) {
  if (!doc || !tSharedStorage(tDocumentIO(doc))) return std::wstring();
  if (!tDocIsGenericXML(doc) && tStoreEntryEditsRefusal(doc).empty()) return std::wstring();
  return tEntryEditsRefusedText(doc);
}

// Raises "<what> refused: <why>" where the document's entries are read
// only (SharedEntriesReadOnly): key is the catalogue's text of the
// refusal, filled in with the entry's ID (where one is given) and why.
void RequireSharedEntriesEditable(lua_State* L, const tcDocument* doc, const char* key,
                                  const std::wstring& entryID = std::wstring()) {
  const std::wstring why = SharedEntriesReadOnly(doc);
  if (why.empty()) return;
  tlRaiseText(L, entryID.empty() ? loc::TrFill(key, {why}) : loc::TrFill(key, {entryID, why}));
}

}  // namespace

void tlRequestModifyOf(lua_State* L, const tcNode* node) {
  tlTreeChanged();
  tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  tcDocument* doc = entry ? tGetNodeDoc(entry) : nullptr;
  if (!doc) return;
  if (s_run.running) s_run.changedAtFirstAsk.emplace(entry, entry->HasChanged());
  // An entry a script builds outside the document's tree (or holds on the
  // clipboard) changes nothing stored: neither a right nor a check-out is
  // asked for it (a store would check out an ID it does not hold) until it
  // goes into a section, which takes the right to add entries.
  if (!tlDocumentOfPlaced(entry)) return;
  if (s_run.checkedOut.count(entry)) return;
  // The user's rights hold for scripts as for the windows: an entry of a
  // section changes only with the right to edit entries, a new one with
  // the right to add them. An entry a script builds outside the document
  // changes nothing stored.
  const std::wstring id = std::to_wstring(entry->GetID());
  if (entry->GetParent()) RequireSharedEntriesEditable(L, doc, "SCRIPT_REFUSED_ENTRY_CHANGE_WHY", id);
  if (entry->GetParent() && !tlStoredUserHasPrivilege(entry->IsNew() ? PRIV_ADDENTRIES : PRIV_EDITENTRIES, doc))
    tlRaiseText(L, loc::TrFill("SCRIPT_REFUSED_ENTRY_CHANGE_WHY",
                               {id, NoRightText(doc, loc::Tr(entry->IsNew() ? "SCRIPT_NO_RIGHT_ADD" : "SCRIPT_NO_RIGHT_EDIT"))}));
  // Only documents whose IO checks entries out ask; a file document's
  // entries are always the user's.
  tcCheckoutController* controller = tFindCheckoutController(doc);
  if (!controller || !controller->GetIO()) return;
  teChangedStatus changed = CHANGED_NONE;
  if (!controller->RequestModify(entry, changed, 1, nullptr, nullptr) || changed == CHANGED_DELETED) {
    // An entry someone else holds: the script is told who, as the window
    // tells its user.
    const std::wstring held = changed == CHANGED_DELETED ? std::wstring() : tEntryHeldByText(doc, entry);
    tlRaiseText(L, held.empty() ? loc::TrFill("SCRIPT_REFUSED_ENTRY_CHANGE", {id})
                                : loc::TrFill("SCRIPT_REFUSED_ENTRY_CHANGE_WHY", {id, held}));
    return;
  }
  s_run.checkedOut.insert(entry);
}

void tlNoteEntryInserted(const tcEntry* entry) {
  if (s_run.running && entry) s_run.changedAtFirstAsk[entry] = false;
}

void tlClearEntryChanged(lua_State* L, const char* function, tcEntry* entry) {
  if (!entry->HasChanged()) return;
  const tcDocument* doc = entry->GetParent() ? tGetNodeDoc(entry) : nullptr;
  if (doc) {
    const auto asked = s_run.changedAtFirstAsk.find(entry);
    if (!s_run.running || asked == s_run.changedAtFirstAsk.end() || asked->second)
      tlRefuse(L, function, loc::TrFill("SCRIPT_REFUSED_CLEAR_ENTRY", {std::to_wstring(entry->GetID())}));
  }
  entry->SetEditFlags(entry->GetEditFlags() & ~static_cast<uint32_t>(ENTRYFLAG_CHANGED));
}

namespace {

// Whether numbering the entry's homonyms 1..n in their order (a lone entry
// none), as the section does, gives it another number.
bool HomonymNumberWouldChange(const tcLanguage* section, const tcEntry* entry) {
  std::vector<tcEntry*> group;
  section->FindAllExactHomonyms(entry, group);
  const auto at = std::find(group.begin(), group.end(), entry);
  const int want = group.size() <= 1 || at == group.end() ? 0 : static_cast<int>(at - group.begin()) + 1;
  return entry->GetHomNum() != want;
}

}  // namespace

void tlRequireRenumberRight(lua_State* L, const tcLanguage* section, std::initializer_list<const tcEntry*> groupsOf) {
  if (!section) return;
  std::vector<std::wstring> headwords;
  for (const tcEntry* e : groupsOf)
    if (e) headwords.push_back(e->GetLemmaSignL());
  const bool all = groupsOf.size() == 0;
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    const tcEntry* entry = section->GetEntry(i);
    bool renumbered = all;
    for (size_t k = 0; k < headwords.size() && !renumbered; ++k)
      renumbered = section->CmpLemmaSignsSS(entry->GetLemmaSignL(), headwords[k]) == 0;
    if (!renumbered) continue;
    // The number is a field of the entry: one the user at work may not
    // edit refuses the call where it would change.
    if (!tMayRenumberHomonym(entry) && HomonymNumberWouldChange(section, entry))
      tlRequireFieldRight(L, entry, kHomNumAttributeID);
    tlRequestModifyOf(L, entry);
  }
}

namespace {

void RequireAddRightIn(lua_State* L, const tcDocument* doc) {
  RequireSharedEntriesEditable(L, doc, "SCRIPT_REFUSED_INSERT_WHY");
  if (doc && !tlStoredUserHasPrivilege(PRIV_ADDENTRIES, doc))
    tlRaiseText(L, loc::TrFill("SCRIPT_REFUSED_INSERT_WHY", {loc::Tr("SCRIPT_NO_RIGHT_ADD")}));
}

}  // namespace

void tlRequireAddRight(lua_State* L, const tcLanguage* section) {
  RequireAddRightIn(L, section ? tGetNodeDoc(section) : nullptr);
}

void tlRequireDeleteRight(lua_State* L, const tcNode* node) {
  tcDocument* doc = node ? tGetNodeDoc(node) : nullptr;
  // Nodes in the document's tree, and its root.
  if (!doc || (!node->GetParent() && node != doc->GetDocumentRoot())) return;
  const tcEntry* entry = tGetNodeEntry(node);
  if (entry && entry != node) {
    tlRequestModifyOf(L, node);
    // Its fields go with it.
    std::wstring field;
    bool locked = false;
    if (tlDocumentOfPlaced(node))
      tlWithFieldRightsAsStored(doc, [&] { locked = tNodeHoldsLockedField(doc, node, true, &field); });
    if (locked) tlRefuseField(L, field);
    return;
  }
  const bool stored = entry ? !entry->IsNew() : node->HasDescendantsOfClassKind(NODE_ENTRY);
  if (stored) RequireSharedEntriesEditable(L, doc, "SCRIPT_REFUSED_DELETION_WHY");
  if (stored && !tlStoredUserHasPrivilege(PRIV_DELETEENTRIES, doc))
    tlRaiseText(L, loc::TrFill("SCRIPT_REFUSED_DELETION_WHY", {NoRightText(doc, loc::Tr("SCRIPT_NO_RIGHT_DELETE"))}));
  // A section and the root are the document's record beside its entries:
  // they go only with the right to edit the structure too, as a change of
  // the record does, an empty one as well.
  if (!entry && tlDocumentOfPlaced(node) && (node->IsKindOfClass(NODE_SECTION) || node == doc->GetDocumentRoot()) &&
      !tlStoredUserHasPrivilege(PRIV_STRUCTURE, doc))
    RefuseRecordChange(L, true);
  // An entry goes as the window's delete takes it: checked out first.
  if (entry) tlRequestModifyOf(L, entry);
}

void tlRequireFieldRight(lua_State* L, const tcNode* node, const tcAttribute* attribute) {
  const tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  // The root's and the sections' own fields are the document's record
  // beside its entries (the regular-expression importer keeps its rule
  // texts and post-process script there): they change with the right to
  // edit the structure, as the record does.
  if (!entry && node && (node->IsClass(NODE_DICTIONARY) || node->IsClass(NODE_SECTION))) {
    const tcDocument* owner = tGetNodeDoc(node);
    if (owner && !tlStoredUserHasPrivilege(PRIV_STRUCTURE, owner)) RefuseRecordChange(L, false);
    return;
  }
  const tcDocument* doc = entry && entry->GetParent() ? tGetNodeDoc(entry) : nullptr;
  tlRequireFieldRightOf(L, doc, node ? node->GetElement() : nullptr, attribute);
}

namespace {

// A run's reading whose store keeps the user's rights but could not read
// them (the connection lost, the read refused): the run goes on by no
// right at all rather than by the copy in memory, which another session
// may have changed since, until a later check reads them (StoredRights
// asks again). No privilege and no field of the structure is his then;
// what takes no right goes on. He is told once per run and document,
// through the reporter of the document's IO.
void FailClosed(const tcDocument* doc, tsStoredRights& r) {
  r.rights.SetAllPrivileges(false);
  if (const tcDTD* dtd = doc->GetDTD())
    for (int i = 0; i < dtd->GetNumElements(); ++i)
      if (const tcElement* e = dtd->GetElement(i))
        for (int j = 0; j < e->GetNumAttributes(); ++j)
          if (const tcAttribute* a = e->GetAttribute(j)) r.rights.SetAttrPrivileges(e->GetID(), a->GetID(), 0);
  r.user = r.managed = r.held = true;
  if (!s_run.toldUnread.insert({doc, doc->GetNumber()}).second) return;
  const std::wstring text = loc::Tr("SCRIPT_RIGHTS_NOT_READ");
  kwLog(L"%ls", text.c_str());
  tReporterOf(tDocumentIO(doc)).Message(teReportSeverity::Warning, text);
}

// The rights of doc's user at work as the store holds them, read the first
// time the run asks of doc and kept for the rest of the run (each time
// outside a run: scratch takes them).
// The run's reading that stands for doc's user at work now, null where
// the run has none.
tsStoredRights* KeptReading(const tcDocument* doc) {
  const tcUserManager* users = doc->GetUserManager();
  const tcUser* acting = users ? users->GetActingUser() : nullptr;
  const uint32_t userID = acting ? acting->GetID() : 0;
  const tcIO* io = tDocumentIO(doc);
  if (s_run.running)
    for (tsStoredRights& r : s_run.storedRights)
      if (!r.superseded && r.doc == doc && r.number == doc->GetNumber() && r.io == io && r.userID == userID)
        return &r;
  return nullptr;
}

tsStoredRights& StoredRights(const tcDocument* doc, tsStoredRights& scratch) {
  const tcUserManager* users = doc->GetUserManager();
  const tcUser* acting = users ? users->GetActingUser() : nullptr;
  const uint32_t userID = acting ? acting->GetID() : 0;
  const tcIO* io = tDocumentIO(doc);
  tsStoredRights* stale = KeptReading(doc);
  // Not read the last time: asked again, the store may answer now. The
  // record stays where it is (a check under way may still act by it); a
  // new reading stands from now on.
  if (stale && !stale->unread) return *stale;
  tsStoredRights taken;
  taken.doc = doc;
  taken.number = doc->GetNumber();
  taken.io = io;
  taken.userID = userID;
  {
    // The store itself is read here, not the run's reading being taken.
    const bool taking = s_run.takingRights;
    s_run.takingRights = true;
    const tcRightsAsStored stored(doc);
    s_run.takingRights = taking;
    taken.kept = stored.Kept();
    taken.unread = stored.Unread();
    taken.managed = tUserManagementApplies(doc);
    if (users) taken.held = users->ManagementHeldOnHere();
    if (const tcUser* u = users ? users->GetActingUser() : nullptr) {
      taken.rights = *u;
      taken.user = true;
    }
  }
  if (!s_run.running) return scratch = std::move(taken);
  // Still unread: the record that failed closed stands, so that a run
  // whose store stays away keeps one record, not one for each check.
  if (taken.unread && stale) return *stale;
  if (stale) stale->superseded = true;
  if (taken.unread) FailClosed(doc, taken);
  s_run.storedRights.push_back(std::move(taken));
  return s_run.storedRights.back();
}

// The run's reading as what asks the rights as stored outside the script
// methods takes it (a check-out, an export the script makes).
class tcRunReading : public tiRunRightsReading {
 public:
  std::unique_ptr<tiSharedStorage::tiRightsAsStored> Take(const tcDocument* doc) override {
    tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
    if (!users || !s_run.running || s_run.takingRights) return nullptr;
    tsStoredRights scratch;
    tsStoredRights& r = StoredRights(doc, scratch);
    if (!r.kept || !r.user || r.unread) return nullptr;
    struct tsActing : tiSharedStorage::tiRightsAsStored {
      tsActing(tcUserManager* users, tsStoredRights& r) : acting(users, &r.rights, r.held) {}
      tcActingUserScope acting;
    };
    return std::make_unique<tsActing>(users, r);
  }
};
tiRunRightsReading& RunReading() {
  static tcRunReading reading;
  return reading;
}

// The run's reading as what reads a field for the run takes it (the
// getters, a copy, GenerateXML, a filter, a sort, an export): the same
// reading its writes are judged by, taken the first time anything of the
// run asks of the document, so a field another session hid from the user
// since his log-on gives the script no value by any road. A store that
// keeps no rights of its own, or nobody at work: the copy in memory; so
// too a reading the store could not give, which fails closed for what
// takes a right (FailClosed) while a read goes on as it did.
class tcRunFieldReading : public tiFieldReading {
 public:
  const tcUser* Reader(const tcDocument* doc, bool& managed) override {
    if (!s_run.running || s_run.takingRights || !doc->GetUserManager()) return nullptr;
    // A reading the store could not give is not asked again for a read
    // (the next check that takes a right asks).
    const tsStoredRights* kept = KeptReading(doc);
    tsStoredRights scratch;
    const tsStoredRights& r = kept ? *kept : StoredRights(doc, scratch);
    if (!r.kept || !r.user || r.unread) return nullptr;
    managed = r.managed;
    return &r.rights;
  }
};
tiFieldReading& RunFieldReading() {
  static tcRunFieldReading reading;
  return reading;
}

}  // namespace

size_t tlRunRightsReadings() { return s_run.storedRights.size(); }

bool tlAsStored(const tcDocument* doc, const std::function<bool()>& ask) {
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (!users || !s_run.running) return tAsStored(doc, ask);
  tsStoredRights scratch;
  tsStoredRights& r = StoredRights(doc, scratch);
  // A store that keeps no rights of its own: those in memory, as they are
  // now.
  if (!r.kept || !r.user) return ask();
  const tcActingUserScope acting(users, &r.rights, r.held);
  return ask();
}

bool tlStoredUserHasPrivilege(int privilege, const tcDocument* doc) {
  return tlAsStored(doc, [&] { return tUserHasPrivilege(privilege, doc); });
}

void tlRequireFieldRightOf(lua_State* L, const tcDocument* doc, const tcElement* element,
                           const tcAttribute* attribute) {
  if (!doc || !element || !attribute || !tFieldTakesRights(element, attribute)) return;
  // As tHasAttrPrivileges asks them, of the user as the store held him.
  tsStoredRights scratch;
  tsStoredRights& r = StoredRights(doc, scratch);
  const bool ok = !r.managed || (r.user && tUserHasFieldRight(r.rights, element, attribute, ATTRRIGHT_SHOW) &&
                                 tUserHasFieldRight(r.rights, element, attribute, ATTRRIGHT_EDIT));
  if (ok) return;
  const std::wstring field = element->GetName() + L"/" + attribute->GetName();
  if (r.unread) tlRaiseText(L, loc::TrFill("SCRIPT_REFUSED_FIELD_UNREAD", {field, loc::Tr("SCRIPT_NO_RIGHT_UNREAD")}));
  tlRefuseField(L, field);
}

void tlWithFieldRightsAsStored(const tcDocument* doc, const std::function<void()>& judge) {
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (!users) return judge();
  tsStoredRights scratch;
  tsStoredRights& r = StoredRights(doc, scratch);
  // Not managed, or nobody at work: the store held nothing of him other
  // than the copy in memory says.
  if (!r.managed || !r.user) return judge();
  // For judge() the copy as stored is the user acting on this thread, his
  // rights asked whatever the copy of the users says of the management.
  const tcActingUserScope acting(users, &r.rights, true);
  judge();
}

void tlRequireFieldRight(lua_State* L, const tcNode* node, uint32_t attributeID) {
  const tcElement* element = node ? node->GetElement() : nullptr;
  tlRequireFieldRight(L, node, element ? element->FindAttributeByID(attributeID) : nullptr);
}


namespace {

// The document whose record a node is, when it is a section or the root in
// the document's tree (the record beside the entries).
tcDocument* RecordDocumentOf(const tcNode* node) {
  tcDocument* doc = tlDocumentOfPlaced(node);
  if (!doc || tGetNodeEntry(node)) return nullptr;
  return node->IsKindOfClass(NODE_SECTION) || node == doc->GetDocumentRoot() ? doc : nullptr;
}

void RequireRecordRight(lua_State* L, const tcNode* node) {
  const tcDocument* doc = RecordDocumentOf(node);
  if (doc && !tlStoredUserHasPrivilege(PRIV_STRUCTURE, doc)) RefuseRecordChange(L, false);
}

// What a node going under a section or the root takes beside its field
// rights: under the root, a change of the record; an entry into a section,
// an addition to it (and, brought from another place in the document, its
// deletion there), or within its own section a change of the entry.
void RequirePlaceRight(lua_State* L, const tcNode* parent, const tcNode* node) {
  tcDocument* doc = RecordDocumentOf(parent);
  if (!doc) return;
  if (parent == doc->GetDocumentRoot()) return RequireRecordRight(L, parent);
  if (!node->IsKindOfClass(NODE_ENTRY)) return;
  const bool placed = tlDocumentOfPlaced(node) == doc;
  if (placed && node->GetParent() == parent) return tlRequestModifyOf(L, node);
  if (placed) tlRequireDeleteRight(L, node);
  tlRequireAddRight(L, static_cast<const tcLanguage*>(parent));
}

}  // namespace

void tlRequireRecordPlace(lua_State* L, const char* function, const tcNode* parent, const tcElement* element) {
  tcDocument* doc = RecordDocumentOf(parent);
  if (!doc || !element) return;
  const bool root = parent == doc->GetDocumentRoot();
  if (element->GetClass() != (root ? NODE_SECTION : NODE_ENTRY))
    tlRefuse(L, function,
             loc::TrFill(root ? "SCRIPT_REFUSED_ROOT_NO_PLACE" : "SCRIPT_REFUSED_SECTION_NO_PLACE", {element->GetName()}));
  if (root)
    RequireRecordRight(L, parent);
  else
    tlRequireAddRight(L, static_cast<const tcLanguage*>(parent));
}

void tlRequireRequiredChildrenPlace(lua_State* L, const char* function, const tcNode* parent) {
  if (!RecordDocumentOf(parent)) return;
  for (const tcElement* type : tMissingRequiredChildren(parent)) tlRequireRecordPlace(L, function, parent, type);
}

void tlRequireMoveRight(lua_State* L, const tcNode* node) {
  if (!tlDocumentOfPlaced(node)) return;
  RequireRecordRight(L, node);
  if (tGetNodeEntry(node)) tlRequestModifyOf(L, node);
}

const tcNode* tlPlaceLeft(const tcNode* node) {
  const tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  return entry && entry != node ? node->GetParent() : nullptr;
}

bool tlHoldsHidden(const tcDocument* doc, const tcNode* node, bool below) {
  if (!node || !doc) return false;
  if (tNodeHoldsHiddenField(doc, node, below)) return true;
  const std::vector<const tcAttribute*> hidden = tFieldsHiddenFromUser(doc);
  if (hidden.empty()) return false;
  std::vector<tcNode*> nodes{const_cast<tcNode*>(node)};
  if (below) node->GetAllDescendants(nodes);
  return std::any_of(nodes.begin(), nodes.end(), [&](const tcNode* n) {
    return n->IsClass(NODE_ERROR) && tErrorTextHiddenAmong(n, hidden);
  });
}

std::wstring tlShownText(const tcText* text) {
  if (!text) return std::wstring();
  return text->IsClass(NODE_ERROR) && tlHoldsHidden(tGetNodeDoc(text), text, false) ? std::wstring()
                                                                                     : text->GetTextW();
}

void tlRequireHiddenFieldsStay(lua_State* L, const char* function, const tcNode* source, const tcDocument* to,
                               bool below) {
  if (!source) return;
  const tcDocument* own = tGetNodeDoc(source);
  if (own && own != to && tlHoldsHidden(own, source, false))
    tlRefuse(L, function, loc::Tr("SCRIPT_REFUSED_HIDDEN_FIELD"));
  if (below)
    for (const tcNode* c : source->GetChildren()) tlRequireHiddenFieldsStay(L, function, c, to, true);
}

void tlRequireNodeMayGo(lua_State* L, const char* function, const tcNode* parent, const tcNode* node) {
  if (!node) return;
  // Out of its document's tree (into another document's, or under a node
  // apart) a node leaves as its removal does: with the rights of a
  // deletion, its entry asked for; and no value its document hides from
  // the user goes with it into another document, whose readers would show
  // it. A node apart keeps its document under a node of none.
  const tcDocument* from = tlDocumentOfPlaced(node);
  if (from && tlDocumentOfPlaced(parent) != from) tlRequireDeleteRight(L, node);
  if (const tcDocument* to = parent ? tGetNodeDoc(parent) : nullptr)
    tlRequireHiddenFieldsStay(L, function, node, to, true);
  tcDocument* doc = tlDocumentOfPlaced(parent);
  if (!doc) return;
  RequirePlaceRight(L, parent, node);
  std::wstring field;
  const bool moved = tlDocumentOfPlaced(node) == doc;
  bool locked = false;
  tlWithFieldRightsAsStored(doc, [&] {
    locked = moved ? tNodeHoldsLockedField(doc, node, true, &field) : tNodeBringsLockedField(doc, node, &field);
  });
  if (locked) tlRefuseField(L, field);
}

void tlRequireNodeMayLeave(lua_State* L, const tcNode* node) {
  if (tlDocumentOfPlaced(node)) tlRequireDeleteRight(L, node);
}

void tlRequireElementChange(lua_State* L, const tcNode* node, const tcElement* element) {
  tcDocument* doc = tlDocumentOfPlaced(node);
  if (!doc || !node) return;
  RequireRecordRight(L, node);
  std::wstring field;
  tlWithFieldRightsAsStored(doc, [&] {
    if (tNodeHoldsLockedField(doc, node, false, &field) || !element) return;
    for (const tsAttrValue& v : node->GetAttributeValues()) {
      const tcAttribute* a = element->FindAttributeByID(v.id);
      if (!tFieldLockedForUser(doc, element, a)) continue;
      field = element->GetName() + L"/" + a->GetName();
      return;
    }
  });
  if (!field.empty()) tlRefuseField(L, field);
}

void tlRequireMarkupRight(lua_State* L, const tcNode* node, int firstChild, const std::wstring& markup) {
  tcDocument* doc = tlDocumentOfPlaced(node);
  if (!doc) return;
  // Markup parsed into the root makes sections, into a section entries;
  // the children from firstChild on, which it replaces, go as deletions.
  if (RecordDocumentOf(node) == doc) {
    if (node == doc->GetDocumentRoot()) {
      RequireRecordRight(L, node);
      // The entries of the sections it makes are added entries.
      bool entries = false;
      tCheckNodeXML(node, markup, doc, nullptr,
                    [&](const tcNode* n, uint32_t) { entries = entries || n->IsKindOfClass(NODE_ENTRY); });
      if (entries) RequireAddRightIn(L, doc);
    } else {
      tlRequireAddRight(L, static_cast<const tcLanguage*>(node));
    }
    for (int i = std::max(0, firstChild); i < node->GetNumChildren(); ++i) tlRequireDeleteRight(L, node->GetChild(i));
  }
  std::wstring field;
  tlWithFieldRightsAsStored(doc, [&] { field = tMarkupChangesLockedField(node, doc, firstChild, markup); });
  if (!field.empty()) tlRefuseField(L, field);
}

int tlParseMarkup(tcNode* node, const std::wstring& markup, tcDocument* doc, int firstChild,
                  std::vector<tcNode*>* newNodes) {
  return tParseMarkupOfUser(node, markup, doc, firstChild, newNodes, tReporterOf(tDocumentIO(tGetNodeDoc(node))));
}

void tlRequireCloneRight(lua_State* L, const tcNode* source, const tcNode* target, const tcCloneContext& ctx,
                         bool tree) {
  if (!source || !target || source == target) return;
  // A copy into another document, or into a node of none, takes no value
  // the source's document hides from the user.
  tlRequireHiddenFieldsStay(L, tree ? "CloneTree" : "Clone", source, tGetNodeDoc(target), tree);
  tcDocument* doc = tlDocumentOfPlaced(target);
  const tcElement* e = target->GetElement();
  if (!doc) return;
  // The target's fields the copy gives a value (tlClonedValues, lua/NodeOps.h).
  std::vector<tsClonedValue> values;
  if (!tlClonedValues(source, target, ctx, values).empty()) return;
  std::wstring field;
  tlWithFieldRightsAsStored(doc, [&] {
    for (const tsClonedValue& v : values) {
      const tcAttribute* a = e ? e->FindAttributeByID(v.id) : nullptr;
      if (!tFieldLockedForUser(doc, e, a)) continue;
      const tcPackedValue* now = target->GetStoredPacked(v.id);
      if (v.list ? target->GetAttributeListIDs(a) != v.items : !now || now->view() != v.packed) {
        field = e->GetName() + L"/" + a->GetName();
        return;
      }
    }
    if (!tree) return;
    for (const tcNode* c : source->GetChildren())
      if (c != target && !target->IsDescendantOf(c) && tNodeBringsLockedField(doc, c, &field)) return;
  });
  if (!field.empty()) tlRefuseField(L, field);
}

bool tlFieldShown(const tcNode* node, const tcAttribute* attribute) {
  return !tNodeValueHiddenFromUser(node, attribute);
}

bool tlFieldShown(const tcNode* node, uint32_t attributeID) {
  const tcElement* element = node ? node->GetElement() : nullptr;
  return tlFieldShown(node, element ? element->FindAttributeByID(attributeID) : nullptr);
}

bool tlAttributeHasValue(const tcNode* node, const tcAttribute* attribute) {
  return tlFieldShown(node, attribute) && tAttributeHasValue(node, attribute);
}

bool tlHasListItem(const tcNode* node, const tcAttrList* list, uint32_t itemID, bool deep) {
  return tHasListItem(node, list, itemID, deep, [](const tcNode* n, const tcAttribute* a) { return !tlFieldShown(n, a); });
}

bool tlNodeIsEmpty(const tcNode* node) {
  return NodeIsEmpty(node, [](const tcNode* n, const tcAttribute* a) { return !tlFieldShown(n, a); });
}

bool tlElementIsEmpty(const tcNode* node) {
  if (!node || node->GetNumChildren() != 0) return false;
  const tcElement* e = node->GetElement();
  for (const tsAttrValue& v : node->GetAttributeValues())
    if (tlFieldShown(node, e ? e->FindAttributeByID(v.id) : nullptr)) return false;
  return true;
}

void tlRequireXMLOut(lua_State* L, const char* function, const tcNode* node, bool below) {
  if (node && tlHoldsHidden(tGetNodeDoc(node), node, below))
    tlRefuse(L, function, loc::Tr("SCRIPT_REFUSED_HIDDEN_FIELD"));
}

void tlRequireReplaceAsked(lua_State* L, const char* function, const std::wstring& path, bool replace,
                           const std::wstring& own) {
  const std::wstring refusal = tUnaskedReplaceRefusal(path, replace, own);
  if (refusal.empty()) return;
  kwLog(L"Script: %hs refused: %ls", function, refusal.c_str());
  tlRefuse(L, function, refusal);
}

void tlRequireChosenFile(lua_State* L, const char* function, const std::wstring& path) {
  const std::wstring refusal = tChosenFileRefusal(path, teFileTargetUse::ScriptWrite);
  if (refusal.empty()) return;
  kwLog(L"Script: %hs refused: %ls", function, refusal.c_str());
  tlRefuse(L, function, refusal);
}

bool tlBeginWriteAsked(lua_State* L, const char* function, const std::wstring& path, bool replace,
                       const std::wstring& own) {
  tlRequireReplaceAsked(L, function, path, replace, own);
  return !replace && !path.empty() && !tNameIsTaken(path);
}

int tlBeginModify(lua_State* L, const tcNode* node) {
  tlRequestModifyOf(L, node);
  tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  if (!entry || !tGetNodeSection(entry)) return -1;
  tsModifyRecord r;
  r.entry = tcLiveObjects::Register(entry, tLiveNode);
  r.before = tConceptHeadwordOf(entry);
  s_modify.push_back(std::move(r));
  return static_cast<int>(s_modify.size()) - 1;
}

void tlEndModify(lua_State*, int mark) {
  if (mark < 0 || static_cast<size_t>(mark) >= s_modify.size()) return;
  const tsModifyRecord r = std::move(s_modify[static_cast<size_t>(mark)]);
  s_modify.resize(static_cast<size_t>(mark));
  tcEntry* entry = tcLiveObjects::ResolveAs<tcEntry>(r.entry, tLiveNode);
  if (!entry || !tGetNodeSection(entry)) return;
  // A headword kept as the first term (as the termbase importers store
  // it) follows that term; one set otherwise stays, and so does one the
  // user at work may not edit.
  if (entry->GetLemmaSignL() != r.before.headword || tSyncConceptHeadword(tGetNodeDoc(entry), entry, r.before))
    tLemmaSignHasChanged(entry, false);
  tEntryHasChanged(entry);
}

void tlCheckChild(lua_State* L, const tcNode* node) {
  tcDocument* doc = node ? node->GetDoc() : nullptr;
  if (doc && doc->GetDocumentRoot() == node) tlRaiseText(L, loc::Tr("SCRIPT_ROOT_UNDER_NODE"));
  if (doc && doc->GetClipboard() == node) tlRaiseText(L, loc::Tr("SCRIPT_CLIPBOARD_UNDER_NODE"));
}

void tlRequireChildPlace(lua_State* L, const char* function, const tcNode* parent, const tcNode* node) {
  const std::wstring refusal = tChildPlacementRefusal(parent, node);
  if (!refusal.empty())
    tlRefuse(L, function, refusal);
}

void tlRequireClonePlace(lua_State* L, const char* function, const tcNode* source, const tcNode* target,
                         const tcCloneContext& ctx, bool tree) {
  std::wstring refusal = tCopyPlacementRefusal(source, target, tree);
  if (refusal.empty()) refusal = tlCloneRefusal(source, target, ctx, tree);
  if (!refusal.empty())
    tlRefuse(L, function, refusal);
}

void tlRequireMarkupPlace(lua_State* L, const char* function, const tcNode* node, tcDocument* doc,
                          const std::wstring& markup) {
  const std::wstring refusal = tMarkupPlacementRefusal(node, doc, markup);
  if (!refusal.empty())
    tlRefuse(L, function, refusal);
}

tcAttribute* tlAddAttribute(lua_State* L, tcDocument* doc, tcElement* element, const std::wstring& name, int type,
                           int defType, const std::wstring& defValue) {
  std::wstring refusal;
  tcAttribute* a = tAddAttribute(doc, element, name, type, defType, defValue, &refusal);
  if (!a && !refusal.empty())
    tlRefuse(L, "tAddAttribute", refusal);
  return a;
}

bool tlHeldApartByDocument(const tcNode* node) {
  const tcDocument* doc = node ? node->GetDoc() : nullptr;
  return doc && (doc->GetDocumentRoot() == node || doc->GetClipboard() == node);
}

void tlRequireSameDocument(lua_State* L, const char* function, const tcDocument* doc, const tcNode* node) {
  const tcDocument* of = node ? node->GetDoc() : nullptr;
  if (doc && of && of != doc)
    tlRefuse(L, function, loc::Tr("SCRIPT_REFUSED_NODE_OF_ANOTHER_DOCUMENT"));
}

void tlRequireSameDocument(lua_State* L, const char* function, const tcDocument* doc,
                           const std::vector<tcNode*>* nodes) {
  if (nodes)
    for (const tcNode* node : *nodes) tlRequireSameDocument(L, function, doc, node);
}

// Clears ownership but leaves the made flag, unlike tlAdopted.
void tlAdopt(lua_State* L, int lo) { tlSetOwned(L, lo, false); }

bool tlMayAdopt(lua_State* L, int lo) {
  if (lua_isnoneornil(L, lo)) return false;
  if (!tlIsMade(L, lo))
    tlRaiseText(L, loc::TrFill("SCRIPT_BELONGS_TO_PROGRAM_ALREADY", {tFromUTF8(tlTypeName(L, lo))}));
  return true;
}

void tlAdopted(lua_State* L, int lo) {
  // With the flag cleared, a second tlMayAdopt raises, and tlPrepareDelete refuses the classes
  // listed in IsMadeOnly.
  tlSetMade(L, lo, false);
  tlSetOwned(L, lo, false);
}

void tlPrepareDelete(lua_State* L, int lo, const char* cls, void* p) {
  // What belongs to the program, by its catalogue key.
  const char* refused = nullptr;
  if (p == static_cast<void*>(static_cast<tcAppContext*>(tApp())))
    refused = "SCRIPT_PROGRAMS_APP_CONTEXT";
  else if (p && p == g_pIORegistry)
    refused = "SCRIPT_PROGRAMS_IO_REGISTRY";
  else if (p && IsMadeOnly(cls) && !tlIsMade(L, lo))
    refused = "SCRIPT_PROGRAMS_NOT_MADE";
  else if (p && std::strncmp(cls, "tc", 2) == 0 && lua_getmetatable(L, lo)) {
    // Node classes: a node in a tree (or a document's root) belongs to it.
    lua_pop(L, 1);
    static const char* const kNodes[] = {"tcNode", "tcElementNode", "tcText", "tcCDATA", "tcErrorNode", "tcEntry",
                                         "tcSubentry", "tcDictionary", "tcLanguage", "tcReferences"};
    for (const char* n : kNodes) {
      if (std::strcmp(cls, n) != 0) continue;
      const tcNode* node = static_cast<const tcNode*>(p);
      if (node->GetParent() || tlHeldApartByDocument(node)) refused = "SCRIPT_PROGRAMS_NODE_IN_TREE";
      break;
    }
  }
  if (refused) {
    tlRaiseText(L, loc::TrFill("SCRIPT_DELETE_REFUSED_PROGRAMS", {loc::Tr(refused)}));
    return;
  }
  if (tlKeptByHeldTrigger(p)) {
    tlRaiseText(L, loc::Tr("SCRIPT_DELETE_REFUSED_TRIGGER_HOLDS"));
    return;
  }
  tlSetOwned(L, lo, false);
  tlForget(L, lo);
}

// Keeps each IO at most once: locking twice adds one record, one unlock removes it, and unlocking
// an unrecorded IO does nothing.
void tlNoteDocLock(void* io, bool locked) {
  if (!io) return;
  tcIO* p = static_cast<tcIO*>(io);
  for (auto it = s_run.docLocks.begin(); it != s_run.docLocks.end(); ++it) {
    if (*it == p) {
      if (!locked) s_run.docLocks.erase(it);
      return;
    }
  }
  if (locked) s_run.docLocks.push_back(p);
}

void tlInstallRunHooks() { tLuaSetRunHooks(OnRunBegin, OnRunEnd); }
