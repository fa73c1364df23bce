#include "lua/ModelOps.h"

#include "lua/LuaFields.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <mutex>
#include <vector>

#include <wx/app.h>

#include "common/Http.h"
#include "common/RequestLoad.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/ConnectionString.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Event.h"
#include "fendcore/io/InterchangeForm.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/References.h"
#include "fendcore/props/Properties.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/script/Lua.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/base/Threads.h"

namespace {


}  // namespace

// ------------------------------------------------------------ cross-references

int tlNumRefEntriesOfType(const tcReferences* refs, uint32_t type) {
  // The comparison adds 1 for a match and 0 otherwise.
  int n = 0;
  for (const tcRef& r : refs->GetRefs()) n += r.idRefType == type;
  return n;
}

tcEntry* tlRefEntryOfType(const tcReferences* refs, uint32_t type, int n) {
  const std::vector<tcRef>& all = refs->GetRefs();
  // n counts down only on a matching type, since && skips the decrement otherwise. With types 5,
  // 7, 5 and a search for type 5, n = 1 drops to 0 at index 0 and returns the entry at index 2.
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].idRefType == type && n-- == 0) return refs->GetRefEntry(static_cast<int>(i));
  return nullptr;
}

void tlRemoveRefEntryByIndex(tcReferences* refs, uint32_t i) {
  // References are removed by entry ID, so the position is translated first; a position without a
  // reference changes nothing.
  if (const tcRef* r = refs->GetRef(static_cast<int>(i))) refs->RemoveRefEntry(r->idEntry);
}

void tlSetRefSenseID(tcReferences* refs, uint32_t entryID, int j, uint32_t senseID) {
  int i = refs->FindRefEntryIndex(entryID);
  if (i < 0) return;
  // Works on a copy of the references and hands the whole list back through SetRefs, so nothing
  // changes when j is out of range.
  std::vector<tcRef> all = refs->GetRefs();
  std::vector<uint32_t>& senses = all[i].aidSenses;
  if (j < 0 || j >= static_cast<int>(senses.size())) return;
  senses[j] = senseID;
  refs->SetRefs(all);
}

void tlSetRefTypeByIndex(tcReferences* refs, int i, uint32_t type) {
  if (const tcRef* r = refs->GetRef(i)) refs->SetRefType(r->idEntry, type);
}

// ------------------------------------------------------------ structure

bool tlRefTypeFits(const tcDTD* dtd, const tcRefType* type) {
  // Fits means a positive ID that this structure doesn't use yet.
  return type && type->GetID() > 0 && !dtd->GetCrossRefTypeByID(type->GetID());
}

uint32_t tlAddNewRefType(tcDTD* dtd, const std::wstring& name) {
  tcRefType* r = dtd->AddNewRefType(name);
  return r ? static_cast<uint32_t>(r->GetID()) : 0;
}

uint32_t tlUnusedRefTypeID(const tcDTD* dtd) {
  // Takes the lowest free ID from 1 up: with 1, 2 and 4 in use the result is 3. Nothing is
  // reserved, so a second call before the ID is used gives the same number.
  int id = 1;
  while (dtd->GetCrossRefTypeByID(id)) ++id;
  return static_cast<uint32_t>(id);
}

void tlAddRefLabelSetCopy(tcDTD* dtd, const tcRefLabelSet* set) {
  // The structure keeps its own copy: the set a script holds may belong to
  // another structure.
  if (!set) return;
  if (tcRefLabelSet* copy = dtd->AddRefLabelSet(set->GetName()))
    for (const auto& kv : set->GetLabels()) copy->SetLabel(kv.first, kv.second);
}

bool tlDeleteElementOf(lua_State* L, tcDocument* doc, tcElement* e) {
  if (!doc || !e || doc->GetDTD()->GetElementIndex(e) < 0) return false;
  // The nodes of the type in entries not in memory go too: those entries
  // are loaded first, and where they can't all be the type stays.
  if (e->GetClass() != NODE_DICTIONARY && e->GetClass() != NODE_SECTION && tRequestLoadHoldersOf(doc, e) != 1)
    tlError(L, tToUTF8(tHoldersNotLoadedText(e->GetName())).c_str(), nullptr);
  // Each node that goes with the type goes as its own deletion would: an
  // entry by the right to delete entries and checked out, a node inside
  // one as a change of that entry; the first refused stops the call
  // before anything is deleted.
  for (const tcNode* n : tNodesGoingWithElementType(doc, e)) tlRequireDeleteRight(L, n);
  return DeleteElementHelper(doc, e);
}

void tlDeleteElementType(lua_State* L, tcDTD* dtd, tcElement* e) {
  if (!e || dtd->GetElementIndex(e) < 0) return;
  // The structure of any open document (not only the script's) goes with
  // the nodes of the type, as the structure editor deletes it.
  tcDocument* doc = tDocumentOfStructure(dtd);
  if (doc) {
    if (!tlDeleteElementOf(L, doc, e)) tlRaiseText(L, loc::Tr("SCRIPT_ELEMENT_TYPE_NOT_DELETED"));
    return;
  }
  dtd->DeleteElement(e);
}

void tlDeleteCrossRefType(lua_State* L, tcDTD* dtd, uint32_t id) {
  const tcRefType* type = dtd->GetCrossRefTypeByID(static_cast<int>(id));
  if (!type) return;
  tcDocument* doc = tDocumentOfStructure(dtd);
  if (!doc) {
    dtd->DeleteRefType(static_cast<int>(id));
    return;
  }
  int uses = 0;
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    if (!e || e->GetClass() != NODE_REFERENCES) continue;
    if (tRequestLoadHoldersOf(doc, e) != 1)
      tlRaiseText(L, loc::TrFill("SCRIPT_REFERENCE_TYPE_NOT_LOADED", {type->GetName()}));
    std::vector<tcNode*> holders;
    doc->GetDocumentRoot()->FindDescendantsOfElementType(e->GetID(), holders);
    for (const tcNode* n : holders)
      if (n->IsClass(NODE_REFERENCES)) uses += tlNumRefEntriesOfType(static_cast<const tcReferences*>(n), id);
  }
  if (uses > 0)
    tlRaiseText(L, uses == 1 ? loc::TrFill("SCRIPT_REFERENCE_TYPE_IN_USE_ONCE", {type->GetName()})
                             : loc::TrFill("SCRIPT_REFERENCE_TYPE_IN_USE", {type->GetName(), std::to_wstring(uses)}));
  dtd->DeleteRefType(static_cast<int>(id));
  doc->m_cRefTypesChanged = 1;
}

void tlDeleteAttributeDef(lua_State* L, tcElement* e, tcAttribute* a) {
  if (!a || e->FindAttributeIndex(a) < 0) return;
  tcDocument* doc = tDocumentOfStructure(e->GetDTD());
  if (doc && doc->GetDTD()->GetElementIndex(e) >= 0) {
    if (!DeleteAttributeHelper(doc, e, a)) tlRaiseText(L, loc::Tr("SCRIPT_ATTRIBUTE_NOT_DELETED"));
    return;
  }
  e->DeleteAttribute(a);
}

void tlDestroyDTD(lua_State* L, tcDTD* dtd) {
  if (tDocumentOfStructure(dtd)) {
    tlRaiseText(L, loc::Tr("SCRIPT_STRUCTURE_NOT_DESTROYED"));
    return;
  }
  dtd->Clear();
}

void tlAddChildRelationAt(tcElement* e, int index, const tcChildRelation* rel) {
  if (rel) e->AddChildElementAt(index, rel->pElement, rel->nConstraint, rel->nFlags);
}

int tlChildIndexByName(const tcElement* e, const std::wstring& name) {
  for (int i = 0; i < e->GetNumChildElements(); ++i) {
    // A child relation may have a null element type, so it is tested before its name is read.
    const tcElement* c = e->GetChildElement(i).pElement;
    if (c && c->GetName() == name) return i;
  }
  return -1;
}

bool tlMoveChildRelation(tcElement* e, int from, int to) {
  const int n = e->GetNumChildElements();
  if (from < 0 || from >= n || to < 0 || to >= n) return false;
  if (from == to) return true;
  // Copied before the removal, which takes the relation out of the list. The target counts as the
  // final position: moving A in A, B, C from 0 to 2 leaves B, C, and inserting at 2 gives B, C, A.
  tcChildRelation r = e->GetChildElement(from);
  e->RemoveChildElementAt(from);
  return e->AddChildElementAt(to, r.pElement, r.nConstraint, r.nFlags);
}

void tlSetChildFlags(tcElement* e, int i, int flags) {
  if (i < 0 || i >= e->GetNumChildElements()) return;
  tcChildRelation r = e->GetChildElement(i);
  // The flags are changed by taking the relation out and putting it back at the same position with
  // its old element type and constraint.
  e->RemoveChildElementAt(i);
  e->AddChildElementAt(i, r.pElement, r.nConstraint, flags);
}

void tlSetAttributeIndex(tcAttribute* a, int index) {
  tcElement* e = a->GetOwnerElement();
  // An attribute without an owner gets -1, so the next line returns before e is used.
  int at = e ? e->FindAttributeIndex(a) : -1;
  if (at < 0 || index < 0 || index >= e->GetNumAttributes()) return;
  // Swapping neighbours keeps the others in order: moving A from 0 to 2 in A, B, C, D gives B, A,
  // C, D and then B, C, A, D. At most one of the two loops does any work.
  for (; at < index; ++at) e->SwopAttributes(at, at + 1);
  for (; at > index; --at) e->SwopAttributes(at, at - 1);
}

void tlDeleteLabelSetAt(tcAttrList* list, int i) { list->DeleteLabelSet(i); }

void tlInsertListItem(tcAttrList* list, int pos, uint32_t id, const std::wstring& text) {
  // A result of 0 means that no item was added, so there is nothing to move.
  if (list->AddListItem(text, id) == 0) return;
  int at = list->GetNumItems() - 1;
  // Clamps the position to the list: with four items after the addition, 9 becomes 3 and -2
  // becomes 0.
  pos = std::max(0, std::min(pos, at));
  for (; at > pos; --at) list->SwopListItems(at, at - 1, true);
}

int tlLabelIndexFromID(const tcLabelSet* set, uint32_t id) {
  for (int i = 0; i < set->GetNumLabels(); ++i)
    if (set->GetLabelIDFromIndex(i) == id) return i;
  return -1;
}

void tlSwopLabels(tcLabelSet* set, int i, int j) {
  // Labels are keyed by item ID: swopping exchanges the texts of the two
  // positions.
  const int n = set->GetNumLabels();
  if (i < 0 || j < 0 || i >= n || j >= n || i == j) return;
  // IDs, presence and texts are all read before the first removal, since a removal may change what
  // an index refers to.
  uint32_t a = set->GetLabelIDFromIndex(i), b = set->GetLabelIDFromIndex(j);
  const bool hasA = set->HasLabel(a), hasB = set->HasLabel(b);
  std::wstring ta = set->GetLabel(a), tb = set->GetLabel(b);
  set->RemoveLabel(a);
  set->RemoveLabel(b);
  // Presence moves along with the text. If only the first position had a label, only the second
  // has one afterwards, not an empty label at the first.
  if (hasB) set->SetLabel(a, tb);
  if (hasA) set->SetLabel(b, ta);
}

bool tlSpecialIsSelected(const tcSpecialType* s, const tcAttribute* a) {
  return a && a->GetElement() && s->IsSelected(a->GetElement()->GetID(), a->GetID());
}

void tlSpecialSelect(tcSpecialType* s, const tcAttribute* a, bool select) {
  if (!a || !a->GetElement()) return;
  // The selection is keyed by the pair of element type ID and attribute ID, so an attribute
  // without an element type can't be selected.
  tcAttributeDesc d(a->GetElement()->GetID(), a->GetID());
  if (select)
    s->Select(d);
  else
    s->Unselect(d);
}

// ------------------------------------------------------------ styles, orders

tcStyleAttribute* tlFindAttributeStyle(const tcStyles* styles, const tcElement* e, const tcAttribute* a) {
  if (!e || !a) return nullptr;
  return styles->FindAttributeStyle(static_cast<int32_t>(e->GetID()), static_cast<int32_t>(a->GetID()));
}

void tlRemoveAttributeStyles(tcStyles* styles, const tcAttribute* a) {
  if (a && a->GetElement())
    styles->RemoveAttributeCompletely(static_cast<int32_t>(a->GetElement()->GetID()),
                                      static_cast<int32_t>(a->GetID()));
}

void tlInitOrder(tcOrder* order, const tcDTD* dtd) {
  // Every element type in structure order: its children, its attributes,
  // then its text, all visible.
  order->Destroy();
  // Without a structure the order stays empty, as it has already been cleared.
  if (!dtd) return;
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    const int32_t id = static_cast<int32_t>(e->GetID());
    order->EnsureOrderElement(id);
    for (int c = 0; c < e->GetNumChildElements(); ++c)
      if (const tcElement* child = e->GetChildElement(c).pElement)
        order->AddElementOrderChild(id, static_cast<int32_t>(child->GetID()), true);
    for (int a = 0; a < e->GetNumAttributes(); ++a)
      order->AddElementOrderAttribute(id, static_cast<int32_t>(e->GetAttribute(a)->GetID()), true);
    if (e->AllowsPCDATA()) order->AddElementOrderPCDATA(id, true);
  }
}

void tlRemoveAttributeOrder(tcOrder* order, const tcAttribute* a) {
  if (a && a->GetElement())
    order->RemoveAttributeCompletely(static_cast<int32_t>(a->GetElement()->GetID()),
                                     static_cast<int32_t>(a->GetID()));
}

tcElement* tlOrderElementType(int32_t id) {
  tcDTD* dtd = tlScriptDTD();
  // The sign is tested before the cast: -1 would otherwise turn into 4294967295 and be looked up
  // as an ID.
  return dtd && id >= 0 ? dtd->GetElementByID(static_cast<uint32_t>(id)) : nullptr;
}

tcAttribute* tlOrderAttribute(int32_t id) {
  tcDTD* dtd = tlScriptDTD();
  if (!dtd || id < 0) return nullptr;
  // Only the attribute ID is known here, so the element types are searched in structure order and
  // the first match wins.
  for (int i = 0; i < dtd->GetNumElements(); ++i)
    if (tcAttribute* a = dtd->GetElement(i)->FindAttributeByID(static_cast<uint32_t>(id))) return a;
  return nullptr;
}

tcOrderItem* tlNthElementItem(const tcElementOrderItems* items, int n) {
  for (int i = 0; i < items->GetNumOrderItems(); ++i) {
    tcOrderItem* it = items->GetOrderItem(i);
    // Counts element items only: attribute and text items in between don't use up n, because the
    // decrement comes after the type test.
    if (it->GetType() == ORDER_ELEMENT && n-- == 0) return it;
  }
  return nullptr;
}

// ------------------------------------------------------------ events

namespace {

// The kind must be the same in Register and ResolveAs for event handles, and different from
// kLiveCfgMethod.
const int kLiveHeldEvent = tLiveFirstUser + 50;

// Counters rather than flags, because a script can suppress or freeze the same event several times
// and each call needs its own undoing.
struct tsHold {
  int suppressed = 0;
  int frozen = 0;
};
// Keyed by handle, not by address, so an event destroyed in the meantime resolves to null instead
// of being used.
std::map<uint64_t, tsHold> s_holds;  // GUI thread only

struct tsQueuedCall {
  uint64_t event = 0;
  std::wstring function;
  void* owner = nullptr;
  void* p1 = nullptr;
  void* p2 = nullptr;
};
std::mutex s_queueMutex;
std::vector<tsQueuedCall> s_queue;

// Whether the state is still open: a flag the state's sentinel clears
// when the state closes (its collector runs then).
char kStateSentinel;
int ClearStateFlag(lua_State* L) {
  auto* flag = static_cast<std::shared_ptr<bool>*>(lua_touserdata(L, 1));
  if (flag && *flag) {
    **flag = false;
    flag->~shared_ptr();
  }
  return 0;
}
std::shared_ptr<bool> StateOpenFlag(lua_State* L) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kStateSentinel) == LUA_TUSERDATA) {
    std::shared_ptr<bool> flag = *static_cast<std::shared_ptr<bool>*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return flag;
  }
  lua_pop(L, 1);
  void* mem = lua_newuserdatauv(L, sizeof(std::shared_ptr<bool>), 0);
  auto* flag = new (mem) std::shared_ptr<bool>(std::make_shared<bool>(true));
  lua_newtable(L);
  lua_pushcfunction(L, ClearStateFlag);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  std::shared_ptr<bool> out = *flag;
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kStateSentinel);
  return out;
}

// The objects of the script values a held-back trigger keeps (by the
// registry references below), that no live handle follows: a script may
// not delete them meanwhile. Each is a live object of this kind while it
// is kept, so that the trigger hands it on as null should it go all the
// same: closing the state frees what its values own, references or not,
// and the event's queue may outlive the state.
std::multiset<const void*> s_keptByTriggers;  // GUI thread only
const int kLiveKeptValue = tLiveFirstUser + 52;

// The script values a trigger keeps alive while it is held back.
struct tsKeptValues {
  lua_State* L = nullptr;  // the state's main thread
  std::shared_ptr<bool> open;
  std::vector<int> refs;
  std::vector<const void*> unfollowed;
};
// Gives the values back to their state (when it is still open: a closed
// one freed them already) and the objects to the script's deletes. The
// state and the kept set are the GUI thread's: only it calls this.
void GiveBackKept(tsKeptValues* kept) {
  if (*kept->open)
    for (int ref : kept->refs) luaL_unref(kept->L, LUA_REGISTRYINDEX, ref);
  for (const void* p : kept->unfollowed) {
    auto it = s_keptByTriggers.find(p);
    if (it == s_keptByTriggers.end()) continue;
    s_keptByTriggers.erase(it);
    if (!s_keptByTriggers.count(p)) tcLiveObjects::Unregister(p, kLiveKeptValue);
  }
  delete kept;
}

// What triggers delivered or dropped on another thread (a thaw there) kept:
// handed to the GUI thread, which gives them back before it next reads or
// adds to what is kept, and from its event loop.
std::mutex s_releaseMutex;
std::vector<tsKeptValues*> s_releases;

void GiveBackReleased() {
  std::vector<tsKeptValues*> released;
  {
    std::lock_guard<std::mutex> guard(s_releaseMutex);
    released.swap(s_releases);
  }
  for (tsKeptValues* kept : released) GiveBackKept(kept);
}

void ReleaseKept(tsKeptValues* kept) {
  if (tcThreads::IsMainThread()) {
    GiveBackReleased();
    GiveBackKept(kept);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(s_releaseMutex);
    s_releases.push_back(kept);
  }
  if (wxAppConsole* app = wxAppConsole::GetInstance()) app->CallAfter([] { GiveBackReleased(); });
}

// What keeps the object values at stack places 2 and 3 alive while the
// trigger is held back; null when neither is one.
std::shared_ptr<void> KeepTriggerValues(lua_State* L) {
  GiveBackReleased();
  std::unique_ptr<tsKeptValues> kept;
  for (int lo = 2; lo <= 3; ++lo) {
    if (lua_type(L, lo) != LUA_TUSERDATA) continue;
    const void* p = tlToUserType(L, lo);
    if (!p) continue;
    if (!kept) {
      kept = std::make_unique<tsKeptValues>();
      lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
      kept->L = lua_tothread(L, -1);
      lua_pop(L, 1);
      kept->open = StateOpenFlag(L);
    }
    lua_pushvalue(L, lo);
    kept->refs.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    if (s_keptByTriggers.count(p) || !tcLiveObjects::GetHandle(p)) {
      kept->unfollowed.push_back(p);
      s_keptByTriggers.insert(p);
      tcLiveObjects::Register(p, kLiveKeptValue);
    }
  }
  if (!kept) return nullptr;
  return std::shared_ptr<void>(kept.release(), [](void* k) { ReleaseKept(static_cast<tsKeptValues*>(k)); });
}

void CallHandler(tcEvent* evt, const std::wstring& function, void* owner, void* p1, void* p2) {
  std::wstring result;
  const std::string name = tToUTF8(function);
  // A non-zero result means failure, and the result text is then logged. The 4 is the number of
  // type and value pairs that follow.
  if (tLuaCallFunction(name.c_str(), result, 4, "tcEvent", evt, "userdata", owner, "userdata", p1, "userdata", p2))
    kwLog(L"Script handler %ls of event %hs failed: %ls", function.c_str(), evt->GetName(), result.c_str());
}

void LuaEventHook(tcEvent* evt, const std::wstring& function, void* owner, void* p1, void* p2) {
  // The main thread calls the handler at once, so it has finished when the hook returns; a queued
  // call runs only after the other thread has moved on.
  if (tcThreads::IsMainThread()) {
    CallHandler(evt, function, owner, p1, p2);
    return;
  }
  {
    // The inner block releases the lock before CallAfter is used, so delivery never waits for this
    // function to end.
    std::lock_guard<std::mutex> guard(s_queueMutex);
    s_queue.push_back({tcLiveObjects::Register(evt, kLiveHeldEvent), function, owner, p1, p2});
  }
  // Without an application object the call stays in the queue until something runs
  // tlDeliverQueuedEventCalls. One delivery takes the whole queue, so later ones may find it
  // empty.
  if (wxAppConsole* app = wxAppConsole::GetInstance()) app->CallAfter([] { tlDeliverQueuedEventCalls(); });
}

}  // namespace

void tlHoldEvent(tcEvent* evt, teEventHold what) {
  const uint64_t h = tcLiveObjects::Register(evt, kLiveHeldEvent);
  tsHold& hold = s_holds[h];
  switch (what) {
    case tlEventSuppress:
      evt->Suppress();
      ++hold.suppressed;
      break;
    case tlEventFreeze:
      evt->Freeze();
      ++hold.frozen;
      break;
    case tlEventAllow:
      // A script can undo only its own suppressions: after two Suppress and three Allow calls, the
      // third Allow is just logged and never reaches the event. Thaw follows the same rule for
      // freezes.
      if (hold.suppressed > 0) {
        --hold.suppressed;
        evt->Allow();
      } else {
        kwLog(L"Script: Allow of event %hs ignored: the script did not suppress it", evt->GetName());
      }
      break;
    case tlEventThaw:
      if (hold.frozen > 0) {
        --hold.frozen;
        evt->Thaw();
      } else {
        kwLog(L"Script: Thaw of event %hs ignored: the script did not freeze it", evt->GetName());
      }
      break;
  }
}

void tlTriggerEvent(lua_State* L, tcEvent* evt) {
  if (const tsEventParams* params = evt->GetParams()) {
    const char* const wanted[2] = {params->p1 ? params->p1 : "", params->p2 ? params->p2 : ""};
    for (int i = 0; i < 2; ++i) {
      const int lo = 2 + i;
      if (lua_isnoneornil(L, lo) || (*wanted[i] && tlIsUserType(L, lo, wanted[i], 0, nullptr))) continue;
      const std::string given = tlTypeName(L, lo);
      const std::wstring which = loc::Tr(i == 0 ? "SCRIPT_ARGUMENT_FIRST" : "SCRIPT_ARGUMENT_SECOND");
      const std::wstring name = tFromUTF8(evt->GetName());
      if (*wanted[i])
        tlError(L,
                tToUTF8(loc::TrFill("SCRIPT_TRIGGER_TAKES_TYPE_OR_NIL",
                                    {name, tFromUTF8(wanted[i]), which, tFromUTF8(given)}))
                    .c_str(),
                nullptr);
      tlError(L, tToUTF8(loc::TrFill("SCRIPT_TRIGGER_TAKES_NIL", {name, which, tFromUTF8(given)})).c_str(), nullptr);
    }
  }
  // Held back by a freeze (or for a re-emit), the trigger keeps the values
  // the script passed until it is delivered: the script's collection frees
  // none of them meanwhile.
  tcEventKeepAlive keep(KeepTriggerValues(L));
  evt->Trigger(tlToUserType(L, 2), tlToUserType(L, 3));
}

bool tlKeptByHeldTrigger(const void* p) {
  GiveBackReleased();
  return p && s_keptByTriggers.count(p) > 0;
}

bool tlEventTakesAlike(const tcEvent* to, const tcEvent* from) {
  const tsEventParams* a = to->GetParams();
  const tsEventParams* b = from->GetParams();
  if (!b) return true;
  auto same = [](const char* x, const char* y) { return std::string(x ? x : "") == std::string(y ? y : ""); };
  return a && same(a->p1, b->p1) && same(a->p2, b->p2);
}

void tlReleaseEventHolds() {
  std::map<uint64_t, tsHold> holds;
  // The swap empties s_holds before any event is touched, so a hold added during Allow or Thaw
  // goes into the fresh map and can't disturb this loop.
  holds.swap(s_holds);
  for (const auto& kv : holds) {
    tcEvent* evt = tcLiveObjects::ResolveAs<tcEvent>(kv.first, kLiveHeldEvent);
    if (!evt) continue;
    if (kv.second.suppressed || kv.second.frozen)
      kwLog(L"Script run ended: event %hs given back (%d suppressions, %d freezes)", evt->GetName(),
            kv.second.suppressed, kv.second.frozen);
    // Undoes as often as the script held: two suppressions and one freeze give two Allow calls and
    // one Thaw.
    for (int i = 0; i < kv.second.suppressed; ++i) evt->Allow();
    for (int i = 0; i < kv.second.frozen; ++i) evt->Thaw();
  }
}

void tlInstallEventHook() { tSetLuaEventHook(LuaEventHook); }

size_t tlDeliverQueuedEventCalls() {
  GiveBackReleased();
  std::vector<tsQueuedCall> calls;
  {
    std::lock_guard<std::mutex> guard(s_queueMutex);
    calls.swap(s_queue);
  }
  size_t n = 0;
  for (const tsQueuedCall& c : calls) {
    tcEvent* evt = tcLiveObjects::ResolveAs<tcEvent>(c.event, kLiveHeldEvent);
    if (!evt) continue;  // the event went meanwhile
    CallHandler(evt, c.function, c.owner, c.p1, c.p2);
    ++n;
  }
  return n;
}

// ------------------------------------------------------------ sorting

namespace {

const int kLiveCfgMethod = tLiveFirstUser + 51;

// The configuration blocks handed out: address -> (method handle).
std::map<const void*, uint64_t> s_blocks;

// The data of the block argument at lo: null for nil; else the address must
// be one GetCfgData handed out, of a method still alive and holding it, and
// size at most its size. Copied, so that a method may take its own block.
bool BlockArg(lua_State* L, int lo, uint32_t size, std::vector<unsigned char>& out, const void** data) {
  *data = nullptr;
  out.clear();
  if (lua_isnoneornil(L, lo)) return true;
  const void* p = lua_touserdata(L, lo);
  auto it = p ? s_blocks.find(p) : s_blocks.end();
  const tcSortMethod* m =
      it == s_blocks.end() ? nullptr : tcLiveObjects::ResolveAs<tcSortMethod>(it->second, kLiveCfgMethod);
  if (!m || m->GetCfgData() != p || size > m->GetCfgSize()) {
    tlError(L, tToUTF8(loc::Tr("SCRIPT_CFG_BLOCK_REFUSED")).c_str(), nullptr);
    return false;
  }
  out.assign(static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + size);
  *data = out.empty() ? nullptr : out.data();
  return true;
}

}  // namespace

const void* tlCfgDataOf(const tcSortMethod* m) {
  const void* p = m->GetCfgData();
  // Remembers the block so that BlockArg accepts it later. If the same address is handed out
  // again, the newer method's handle replaces the old one.
  if (p) s_blocks[p] = tcLiveObjects::Register(m, kLiveCfgMethod);
  return p;
}

int tlInitializeSort(lua_State* L, tcSort* sort, int lo, uint32_t size) {
  std::vector<unsigned char> copy;
  const void* data = nullptr;
  if (!BlockArg(L, lo, size, copy, &data)) return 0;
  // data points into copy, which therefore has to live until the call returns; writes through the
  // non-const pointer don't reach the method's own block. With null data the size is passed as 0,
  // whatever the script gave.
  return sort->InitializeSort(const_cast<void*>(data), data ? size : 0);
}

bool tlInitUsingCfgData(lua_State* L, tcSortMethod* m, int lo, uint32_t size) {
  std::vector<unsigned char> copy;
  const void* data = nullptr;
  if (!BlockArg(L, lo, size, copy, &data)) return false;
  return m->InitUsingCfgData(data, data ? size : 0);
}

void tlSetCfgData(lua_State* L, tcSortMethod* m, int lo, uint32_t size) {
  std::vector<unsigned char> copy;
  const void* data = nullptr;
  if (!BlockArg(L, lo, size, copy, &data)) return;
  m->SetCfgData(data, data ? size : 0);
}

bool tlConfigureSort(tcSort* sort) {
  // With user interaction turned off the method's settings aren't opened, and the script gets
  // false.
  if (tApp()->GetNoUserInteraction()) return false;
  return sort->ConfigureSortMethod();
}

// ------------------------------------------------------------ properties

namespace {
// The file's spellings of the document's texts (tIsKeptSpellingsProperty)
// hold its fields' values as written: hidden where the run's user may not
// see every field.
bool SpellingsWithheld(const tcProperties* props, const std::wstring& path, const std::wstring& name) {
  return tIsKeptSpellingsProperty(path, name) && !tFieldsHiddenFromUser(tDocumentOfProperties(props)).empty();
}
}  // namespace

std::wstring tlPropertyText(const tcProperties* props, const std::wstring& path, const std::wstring& name,
                            const std::wstring& value) {
  tcVar var;
  if (props->FindPropertyDescriptor(path, name, var) && var.GetMetatype() == tMETATYPE_PASSWORD)
    return std::wstring();
  return SpellingsWithheld(props, path, name) ? std::wstring() : value;
}

std::wstring tlPropertyValue(const tcProperty& p) {
  return p.GetVar().GetMetatype() == tMETATYPE_PASSWORD ? std::wstring() : p.GetValue();
}

std::wstring tlPropertyValueAt(const tcProperties* props, uint32_t index) {
  const tcVar var = props->GetPropertyVar(index);
  return SpellingsWithheld(props, var.GetPath(), var.GetName()) ? std::wstring()
                                                                 : tlPropertyValue(props->GetProperty(index));
}

tcProperty* tlPropertyCopy(const tcProperties* props, uint32_t index) {
  tcProperty* p = new tcProperty(props->GetProperty(index));
  if (p->GetVar().GetMetatype() == tMETATYPE_PASSWORD ||
      SpellingsWithheld(props, p->GetVar().GetPath(), p->GetVar().GetName()))
    p->SetValue(std::wstring());
  return p;
}

// ------------------------------------------------------------ fetching

std::string tlFetch(lua_State* L, const std::string& url) {
  // The address as the log may hold it: no user and password in it.
  const std::wstring shown = tMaskCredentials(tFromUTF8(url));
  std::string scheme;
  for (char c : url.substr(0, url.find(':'))) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (url.find("://") == std::string::npos || (scheme != "http" && scheme != "https")) {
    kwLog(L"Script: fetch of \"%ls\" refused: only http and https addresses are fetched", shown.c_str());
    tlError(L, tToUTF8(loc::TrFill("SCRIPT_FETCH_NOT_HTTP", {L"Fetch", shown})).c_str(), nullptr);
  }
  if (!CURLInit()) {
    kwLog(L"Script: fetch of \"%ls\" failed: no HTTP access", shown.c_str());
    return std::string();
  }
  std::string body = tGetURL(tFromUTF8(url), nullptr, 30, 120);
  if (body.empty()) kwLog(L"Script: fetch of \"%ls\" gave nothing", shown.c_str());
  return body;
}
