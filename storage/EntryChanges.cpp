#include "storage/EntryChanges.h"

#include "common/DocumentHelpers.h"
#include "common/ElementCreation.h"
#include "common/Modify.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "common/Services.h"
#include "fendcore/work/Locks.h"
#include "fendcore/io/IO.h"
#include "storage/CacheFailure.h"
#include "storage/CallScopes.h"
#include "storage/CheckoutKeeper.h"
#include "storage/LoadedEntries.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCState.h"
#include "storage/ODBCTables.h"
#include "storage/odbc/DbTable.h"
#include "storage/SavePlanner.h"

namespace {
// Set while the rows are taken in: events fired meanwhile may poll again.
bool g_bTakingEntryChanges = false;

// No connection object at all does not count as a lost link.
bool LinkLost(const tcDb* db) { return db && db->IsConnectionLost(); }
std::wstring ChangedName(const tcEntry* e) { return tcSavePlanner::Cut(e->GetLemmaSignL(), 500); }
}  // namespace

// The caller's node may be null; no entry then matches m_pNodeEntry, and m_bInvalidated is not set
// by any row.
tcEntryChanges::tcEntryChanges(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection,
                               tcCheckoutKeeper& checkouts, tcLoadedEntries& loaded, tcLostWorkWarnings& lostWork,
                               tcCallScopes& calls, tsODBCState& state, tcNode* node, bool& invalidated)
    : m_IO(io),
      m_Tables(tables),
      m_Connection(connection),
      m_Checkouts(checkouts),
      m_Loaded(loaded),
      m_LostWork(lostWork),
      m_Calls(calls),
      m_State(state),
      m_pNodeEntry(node ? tGetNodeEntry(node) : nullptr),
      m_bInvalidated(invalidated) {}

// Null for ID 0, for an unknown ID and for a node that is no entry, which makes Take treat the row
// as an entry not present here.
tcEntry* tcEntryChanges::EntryOf(uint32_t id) const {
  tcNode* n = id ? m_IO.GetDoc()->FindNodeInTree(id) : nullptr;
  return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(n) : nullptr;
}

tcLanguage* tcEntryChanges::SectionOf(int32_t id) const {
  tcDocument* doc = m_IO.GetDoc();
  for (int i = 0; i < doc->GetNumSections(); ++i)
    if (doc->GetSection(i)->GetID() == static_cast<uint32_t>(id)) return doc->GetSection(i);
  return nullptr;
}

bool tcEntryChanges::Take(const wxDateTime& stamp) {
  tcDebugInfo scope("CIDM");
  const wxDateTime& known = m_State.stamps.document;
  const tcDbTable* t = m_Tables.At(tcODBCTables::T_ENTRIES);
  kwLog(L"CIDM [ODBC Stamp - %ls : Our Stamp - %ls]",
        (stamp.IsValid() ? t->FormatDateTime(stamp) : wxString("-")).wc_str(),
        (known.IsValid() ? t->FormatDateTime(known) : wxString("-")).wc_str());
  if (!stamp.IsValid() || (known.IsValid() && !stamp.IsLaterThan(known))) return true;
  if (g_bTakingEntryChanges) {
    kwLogError(L"%ls", L"Recursive check-if-doc-modified detected");
    return true;
  }
  // An entry saved or reverted here since it was told of is told again at
  // the next change of it elsewhere.
  m_Checkouts.KeepToldChangedHere([this](uint32_t id) {
    const tcEntry* e = EntryOf(id);
    return e && e->HasChanged();
  });
  bool read = false;
  if (!ReadRows(read)) return false;
  if (!read) return true;
  struct Guard {
    ~Guard() { g_bTakingEntryChanges = false; }
  } guard;
  g_bTakingEntryChanges = true;
  bool fatal = false;
  // The document changes only here, under its write lock.
  tcWriteLocker lock(m_IO.GetDoc()->GetLock());
  for (const tsRow& r : m_aRows) {
    tcEntry* entry = EntryOf(r.id);
    if (r.deleted)
      fatal = !TakeDeleted(r, entry);
    else if (entry && !m_Checkouts.Holds(r.id))
      fatal = !TakeChanged(r, entry);
    else if (entry)
      KeepHeldChanged(r, entry);
    else
      fatal = !AddFresh(r);
    if (fatal) break;
  }
  if (fatal) {
    tTerminateOnCacheError(&m_IO, "MarkNodeAsNotLoaded", __LINE__);
    return false;
  }
  g_bTakingEntryChanges = false;
  for (tcEntry* e : m_aAdded) Helper_OnInsertNewLemma(e, false);
  if (!m_aNotShown.empty()) m_LostWork.Warn(tNotShownEntriesText(m_aNotShown));
  m_State.SetStamp(&tsODBCState::tsStamps::document, stamp);
  return true;
}

bool tcEntryChanges::ReadRows(bool& read) {
  tcDbTable* t = m_Tables.At(tcODBCTables::T_ENTRIES);
  wxString where;
  if (m_State.stamps.document.IsValid()) {
    where = t->LaterThanSql("modified", m_State.stamps.document);
    kwLog(L"CIDM [%ls]", where.wc_str());
  }
  if (!t->StartRead("", where)) {
    if (LinkLost(m_Connection.Main())) return false;
    tAssert("ODBC", __LINE__, "StartRead entries");
    return true;
  }
  read = true;
  m_bInvalidated = false;
  // Rows are handled after the read: removing and adding entries fires
  // events whose handlers may read the database themselves.
  while (t->GetRow())
    m_aRows.push_back({static_cast<uint32_t>(t->GetInt(0)), t->GetInt(1), t->GetInt(3), t->GetInt(4) == 1,
                       t->GetString(2).ToStdWstring()});
  t->EndRead(true);
  return !LinkLost(m_Connection.Main());
}

bool tcEntryChanges::TakeDeleted(const tsRow& r, tcEntry* entry) {
  if (entry && entry == m_pNodeEntry) m_bInvalidated = true;
  if (!entry) {
    kwLog(L"Entry deleted in database but entry doesn't exist locally [%u]", r.id);
    return true;
  }
  if (!m_Loaded.MarkNotLoaded(entry)) return false;
  if (m_Checkouts.Holds(r.id)) {
    // The deletion stands; changes made here are kept as a copy.
    const std::wstring name = ChangedName(entry);
    const std::wstring id = std::to_wstring(r.id);
    if (entry->HasChanged()) {
      m_LostWork.Warn(loc::TrFill("POLL_CHANGED_ENTRY_DELETED", {name, id}));
      m_Calls.KeepCopy(entry, name);
    } else {
      m_LostWork.Warn(loc::TrFill("POLL_HELD_ENTRY_DELETED", {name, id}));
    }
    m_Checkouts.LetGo(r.id);
  }
  kwLog(L"Handling entry deleted: %ls (ID %u)", ChangedName(entry).c_str(), r.id);
  DropReferencesTo(r.id, entry);
  m_Loaded.Clear(entry);
  Evt_EntryPreDelete.Trigger(&m_IO.Face(), entry);
  if (entry == m_pNodeEntry) {
    // The caller still holds it: freed at the next poll.
    m_Loaded.Detach(entry);
    m_Loaded.Bury(entry);
  } else {
    m_Loaded.Delete(entry);
  }
  return true;
}

void tcEntryChanges::DropReferencesTo(uint32_t id, tcEntry* entry) {
  std::vector<tcReferences*> referrers;
  m_IO.GetDoc()->FindReferrers(id, referrers);
  for (tcReferences* refs : referrers) {
    refs->RemoveRefEntry(id);
    tcEntry* owner = tGetNodeEntry(refs);
    if (owner && (m_Checkouts.Holds(owner->GetID()) || owner->IsNew())) {
      m_LostWork.Warn(loc::TrFill("POLL_REFERENCE_TO_DELETED", {ChangedName(owner), ChangedName(entry)}));
      Evt_EntryChanged.Trigger(&m_IO.Face(), owner);
    }
  }
  tcLanguage* section = entry->GetSection();
  if (section && !referrers.empty()) section->m_bRebuildRefCache = true;
}

bool tcEntryChanges::TakeChanged(const tsRow& r, tcEntry* entry) {
  // The caller's copy is stale only when its content was here.
  if (entry == m_pNodeEntry && m_Loaded.Has(r.id)) m_bInvalidated = true;
  if (entry->HasChanged()) {
    // Once per entry until this session saves or reverts it: the other
    // user saving it again changes nothing of what the user has to do.
    if (m_Checkouts.FirstToldChangedHereAndElsewhere(r.id))
      m_LostWork.Warn(loc::TrFill("POLL_CHANGED_ELSEWHERE", {ChangedName(entry), std::to_wstring(r.id)}));
    if (r.number != entry->GetHomNum()) {
      kwLog(L"The other user's changes involved homonym numbers, preserving homoynm number changes, if this is "
            L"all they have changed then the previous message can be safely ignored");
      tSetStoredHeader(entry, entry->GetLemmaSignL(), r.number);
    }
    return true;
  }
  // In memory here (the window showed or listed it): read again once the
  // call is over, as now stored.
  if (m_Loaded.Has(r.id)) m_Calls.ReadAgainLater(r.id);
  m_Loaded.Clear(entry);
  if (!m_Loaded.MarkNotLoaded(entry)) return false;
  tSetStoredHeader(entry, r.name, r.number);
  if (tcLanguage* s = entry->GetSection()) s->m_bRebuildRefCache = true;
  if (!entry->GetParent()) tAssert("ODBC", __LINE__, "entry->GetParent()");
  return true;
}

void tcEntryChanges::KeepHeldChanged(const tsRow& r, tcEntry* entry) {
  const std::wstring name = ChangedName(entry);
  // Another session saved over an entry held here. Where the store still
  // gives the check-out to this account, that session ignored it, and this
  // one's save writes over what it stored. Where the check-out went (given
  // back without this session: a force logoff, an administrator's release,
  // a lost connection), the save keeps what the other stored and this
  // one's change as a new entry beside it (tcODBCSave::SettleOwnCheckouts).
  const bool stillHeld = m_Checkouts.StillHeldInStore(r.id);
  kwLog(stillHeld ? L"An entry you have checked out has been modified by someone else without checkout rights; the "
                    L"changes you have made will be preserved but this means the other user's changes could be "
                    L"lost. Please contact an administrator immediately. [%ls] [%d]"
                  : L"An entry you had checked out was given back without you and changed by someone else: their "
                    L"change stands, yours is not stored over it. [%ls] [%d]",
        name.c_str(), static_cast<int>(r.id));
  // The user hears of it once per entry held and what he is told of it,
  // with the one holding it now where known: told of it unchanged here, he
  // hears again once he has changed it and the other saves it again. An
  // entry held but not changed here has no change of the user's to keep
  // or to store over the other's.
  const bool changedHere = entry->HasChanged();
  const char* key = stillHeld ? (changedHere ? "POLL_HELD_CHANGED_ELSEWHERE" : "POLL_HELD_UNCHANGED_CHANGED_ELSEWHERE")
                              : (changedHere ? "POLL_HELD_CHECKOUT_GONE" : "POLL_HELD_UNCHANGED_CHECKOUT_GONE");
  if (m_Checkouts.FirstToldChangedElsewhere(r.id, key)) {
    std::wstring told = loc::TrFill(key, {name, std::to_wstring(r.id)});
    const std::wstring holder = m_Checkouts.OtherAccountHolding(r.id);
    if (!holder.empty()) told += L" " + loc::TrFill("POLL_HELD_NOW_CHECKED_OUT_BY", {holder});
    m_LostWork.Warn(told);
  }
  if (r.number != entry->GetHomNum()) {
    kwLog(L"The other users changes involved homonym numbers, preserving homoynm number changes, if this is all "
          L"they have changed then the previous message can be safely ignored");
    tSetStoredHeader(entry, entry->GetLemmaSignL(), r.number);
  }
}

bool tcEntryChanges::AddFresh(const tsRow& r) {
  // Someone else's new entry.
  tcDocument* doc = m_IO.GetDoc();
  tcLanguage* section = SectionOf(r.section);
  tcElement* element = doc->GetDTD()->GetElementByID(4);
  tcEntry* fresh =
      section && element && r.id ? doc->AllocateOfClassWithID<tcEntry>(element, r.id) : nullptr;
  if (!fresh) {
    kwLog(L"CIDM: the new entry %u of section %d could not be made", r.id, r.section);
    // Told once the rows are taken: the user does not see it.
    m_aNotShown.push_back(
        !section ? loc::TrFill("POLL_NEW_ENTRY_NO_SECTION", {std::to_wstring(r.id), std::to_wstring(r.section)})
                 : loc::TrFill("POLL_NEW_ENTRY_NOT_MADE", {std::to_wstring(r.id)}));
    return true;
  }
  fresh->SetLemmaSign(r.name);
  if (r.number != fresh->GetHomNum()) fresh->SetHomNum(r.number);
  section->InsertEntry(fresh);
  if (!fresh->GetParent()) tAssert("ODBC", __LINE__, "pEntry->GetParent()");
  m_aAdded.push_back(fresh);
  kwLog(L"CIDM NEW LEMMA [%u %d]", r.id, r.section);
  return m_Loaded.MarkNotLoaded(fresh);
}

std::wstring tNotShownEntriesText(const std::vector<std::wstring>& reasons) {
  if (reasons.size() == 1) return loc::Tr("POLL_NEW_ENTRY_NOT_SHOWN") + L" " + reasons[0];
  constexpr size_t kNamed = 10;
  std::wstring text = loc::TrFill("POLL_NEW_ENTRIES_NOT_SHOWN", {std::to_wstring(reasons.size())});
  for (size_t i = 0; i < reasons.size() && i < kNamed; ++i) text += L"\n" + reasons[i];
  if (reasons.size() > kNamed) text += L"\n" + loc::TrFill("POLL_AND_MORE", {std::to_wstring(reasons.size() - kNamed)});
  return text;
}

void tSetStoredHeader(tcEntry* entry, const std::wstring& text, int number) {
  if (tPlaceByStoredHeader(entry, text, number) && entry->GetSection())
    tService<tiDocumentWindows>().LemmaSignHasChanged(entry, {entry}, true);
}
