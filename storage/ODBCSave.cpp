// Saving a database document (tcODBCSave, the steps listed in ODBCSave.h).
#include "storage/ODBCSave.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "common/DocumentHelpers.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/app/Progress.h"
#include "fendcore/events/Events.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/NodeIDs.h"
#include "fendcore/work/Locks.h"
#include "fendcore/model/Users.h"
#include "storage/CacheFailure.h"
#include "storage/CallScopes.h"
#include "storage/ChangePoll.h"
#include "storage/CheckoutKeeper.h"
#include "storage/LoadedEntries.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCState.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"
#include "storage/SchemaVersion.h"
#include "storage/StoredProperties.h"
#include "storage/TableWriters.h"
#include "storage/odbc/DbTable.h"

namespace {
bool Lost(const tcDb* db) { return db && db->IsConnectionLost(); }
}  // namespace

tcODBCSave::tcODBCSave(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tcODBCRunner& runner,
                       tcTableWriters& writers, tcODBCUsers& users, tcCheckoutKeeper& checkouts,
                       tcLoadedEntries& loaded, tcStoredProperties& properties, tcChangePoll& poll,
                       tcLostWorkWarnings& lostWork, tcCallScopes& calls, tsODBCState& state,
                       std::vector<tcEntry*>& saved, const std::set<uint32_t>* only, uint32_t client)
    : m_IO(io),
      m_Tables(tables),
      m_Connection(connection),
      m_Runner(runner),
      m_Writers(writers),
      m_Users(users),
      m_Checkouts(checkouts),
      m_Loaded(loaded),
      m_Properties(properties),
      m_Poll(poll),
      m_LostWork(lostWork),
      m_Calls(calls),
      m_State(state),
      m_Planner(io, tables, connection, users, checkouts),
      m_aSaved(saved),
      m_pOnly(only),
      m_nClient(only ? client : 0) {}
bool tcODBCSave::CanSave() {
  if (tVersionLess(m_Tables.Version(), 3.1f) && tVersionEqual(m_Tables.Version(), 2.0f)) {
    m_IO.AddSaveProblem(teReportSeverity::Error, loc::Tr("ODBCSAVE_SCHEMA_UPDATE"));
    return false;
  }
  return true;
}

void tcODBCSave::KeepWhatTakesTheRight() {
  if (m_bStructureRight) return;
  // A user without the right to edit the structure and styles changes
  // none of the document's properties, its record or its scripts: the
  // dialogs refuse it; a change made around them is set back here, before
  // anything is written, and the user is told what.
  tcStoredProperties& stored = m_Properties;
  std::vector<std::wstring> refused = stored.ChangedValues();
  if (!refused.empty()) stored.SetBackValues();
  if (stored.RecordDiffers()) {
    refused.push_back(loc::Tr("ODBCSAVE_RECORD_NAMED"));
    stored.SetBackRecord();
  }
  // The scripts of styles and sort methods stay as changed in memory, and
  // their groups unsaved while they differ: the user hears of each once.
  m_aRefusedScripts = stored.ChangedScripts();
  const std::vector<std::wstring> untold = stored.NotToldYet(m_aRefusedScripts);
  refused.insert(refused.end(), untold.begin(), untold.end());
  if (refused.empty()) return;
  std::wstring names;
  for (const std::wstring& n : refused) names += (names.empty() ? L"" : L"; ") + n;
  kwLog(L"Changes that take the structure right refused: %ls", names.c_str());
  m_LostWork.Warn(loc::TrFill("ODBCSAVE_PROPERTIES_REFUSED", {names}));
}

bool tcODBCSave::PrepareProperties() {
  if (!m_bStructureRight || !m_Properties.Differ()) return false;
  if (m_Properties.EnsureTable()) return true;
  // Properties the user changed are not dropped without a word (others,
  // such as the document type the opening gave, simply stay unstored).
  if (m_IO.GetDoc()->m_bPropertiesChanged)
    m_IO.AddSaveProblem(teReportSeverity::Warning, loc::Tr("ODBCSAVE_PROPERTIES_TABLE_REFUSED"));
  return false;
}

int tcODBCSave::Run() {
  // Failed before it began (no connection, a schema it may not write): the
  // deletions of a save of some entries are taken back all the same.
  if (!m_Connection.Main() || !CanSave()) return GiveUp();
  tcDocument* doc = m_IO.GetDoc();
  // The rights are the user's as they are now: an administrator's change
  // since this session last polled comes in before they are asked.
  if (!m_Poll.TakeUsers()) kwLog(L"Save: the users could not be read again before the save");
  // And they are the user's row as stored, whatever this session did to
  // its copy of him. A save of some entries is the document server's, for
  // its client: his row judges them, read where they are judged
  // (tcClientAtWork), never the row of this window's user.
  // A lost connection is made again first; a row still unread grants
  // nothing, and nothing is saved.
  std::optional<tcStoredRightsAtWork> stored;
  if (!m_pOnly && !m_Runner.ReadStoredRights(stored, doc, ODBC_CALL_SITE)) {
    stored.reset();
    m_IO.AddSaveProblem(teReportSeverity::Error,
                        loc::Tr(!m_Connection.Main() || Lost(m_Connection.Main()) ? "ODBC_UNREACHABLE_NOTHING_SAVED" : "ODBCSAVE_RIGHTS_NOT_READ"));
    return GiveUp();
  }
  m_bStructureRight = tCanEditDTD(doc);
  if (!m_pOnly && !m_bStructureRight && (doc->m_cStructureChanged || doc->m_cStylesChanged || doc->m_cRefTypesChanged))
    m_LostWork.Warn(loc::Tr("ODBCSAVE_STRUCTURE_REFUSED"));
  // A section's sort method (the sort orders) writes the sort methods and
  // the sections' rows: it takes the right as they do.
  if (!m_pOnly && !m_bStructureRight && (doc->m_bSortMethodsChanged || doc->m_cSortOrdersChanged))
    m_LostWork.Warn(loc::Tr("ODBCSAVE_SORT_METHODS_REFUSED"));
  // The plug-in blocks (the corpus tool's texts, a plug-in's data) are the
  // document's as its properties are: they take the same right.
  if (!m_pOnly && !m_bStructureRight && doc->m_cBlocksChanged)
    m_LostWork.Warn(loc::Tr("ODBCSAVE_BLOCKS_REFUSED"));
  // The users and their rights change only with the right to manage them
  // (a tool that does not ask, the stress tester's users action).
  m_bUsersRefused = !m_pOnly && doc->m_cUsersChanged && !tUserHasPrivilege(PRIV_USERMANAGEMENT, doc);
  if (m_bUsersRefused)
    m_LostWork.Warn(loc::Tr("ODBCSAVE_USERS_REFUSED"));
  m_Checkouts.FollowFirstTerms(m_pOnly);
  // A save of some entries writes no definitions: nothing to keep back.
  if (!m_pOnly) KeepWhatTakesTheRight();
  m_bProperties = !m_pOnly && PrepareProperties();
  for (;;) {  // a new attempt after a reconnect: nothing was committed
    const teOutcome outcome = Attempt();
    // The progress window goes before the reconnect window may come.
    m_pProgress.reset();
    if (outcome == ATTEMPT_DONE) return Finish();
    if (outcome == ATTEMPT_STOPPED || !m_Runner.AfterFailedStep(*m_pAttempt, m_sProblem, ODBC_CALL_SITE)) {
      if (m_pOnly) TakeDeletionsBackAfterFailure();
      return -1;
    }
  }
}

int tcODBCSave::GiveUp() {
  if (m_pOnly) TakeDeletionsBackAfterFailure();
  return -1;
}

void tcODBCSave::TakeDeletionsBackAfterFailure() {
  tcDocument* doc = m_IO.GetDoc();
  std::map<uint32_t, uint32_t> unwritten;  // id -> element type
  for (const tsDeletedNode& d : doc->GetDeleted())
    if (Includes(d.id)) {
      m_DeletedHere.insert(d.id);
      unwritten.emplace(d.id, d.elementID);
    }
  if (unwritten.empty()) return;
  m_aUnwritten.clear();
  // A save that failed before its first attempt has not looked its tables
  // up yet.
  if (!m_pEntries && m_Connection.Main()) m_pEntries = m_Tables.Find(L"entries");
  const bool read = m_pEntries && m_Connection.Main() && ReadStoredHeaders(unwritten, m_aUnwritten);
  m_Connection.EndReadTransaction();
  if (!read) kwLog(L"Save: the entries whose deletion failed could not be read again; they are back once reopened");
  const tcWriteLocker writing(doc->GetLock());
  TakeDeletionsWritten();
  if (read && !TakeUnwrittenDeletionsBack()) tTerminateOnCacheError(&m_IO, "MarkNodeAsNotLoaded", __LINE__);
}

tcODBCSave::teOutcome tcODBCSave::Attempt() {
  m_State.pendingDTD = m_State.pendingBlocks = m_State.pendingStyles = m_Users.PendingStamp() = wxDateTime();
  m_Users.ForgetRowsWritten();
  m_pInfo = m_Tables.Info();
  m_pEntries = m_Tables.Find(L"entries");
  m_pTree = m_Tables.Find(L"tree");
  m_pCheckouts = m_Tables.Checkouts();
  m_pAttempt = std::make_unique<tcODBCRunner::tcAttempt>(
      m_Runner, std::vector<tcDbTable*>{m_pEntries, m_pTree, m_pCheckouts, m_pInfo});
  m_Plan = tsSavePlan();
  m_DeletedHere.clear();
  m_aRefusedDeletions.clear();
  m_aUnwritten.clear();
  m_aMarkLoaded.clear();
  m_nWritten = 0;
  m_sProblem.clear();
  m_bWroteDefinitions = false;
  m_tStamp = wxDateTime();
  m_sStamp.clear();
  NumberNodesWithoutID();
  if (!TakeSaveLock())
    return Failed(loc::Tr("ODBCSAVE_LOCK_BUSY"));
  if (!BringUpToDate()) return Failed();
  if (!SettleOwnCheckouts()) return ATTEMPT_FAILED;
  {
    // Other threads may read the document while its rows are written.
    const tcReadLocker reading(m_IO.GetDoc()->GetLock());
    if (!WriteDefinitions()) return Failed();
    if (!PlanEntries()) return ATTEMPT_FAILED;
    // A save that writes nothing leaves the stamp: the others' polls would
    // look for a change that was not made.
    if (WritesAnything() && !Stamp()) return Failed(loc::Tr("ODBCSAVE_INFO_FAILED"));
    if (!WriteEntries()) return Failed();
  }
  if (!FileStillThere()) return ATTEMPT_STOPPED;
  // A client's save his request gave up (told him it failed) commits
  // nothing, also where its connection came back since.
  if (!m_Runner.MayCommit()) {
    m_pAttempt->RollBack();
    kwLog(L"Save: given up by the request of the document server's client that asked for it; nothing committed");
    // The save's own problems are the client's, whose request is gone:
    // the window's user, whose changes stay, hears of it himself.
    m_IO.AddSaveProblem(teReportSeverity::Error, loc::Tr("ODBCSAVE_CLIENT_GAVE_UP"));
    m_Runner.TellWindowsUser(teReportSeverity::Error, loc::Tr("ODBCSAVE_CLIENT_GAVE_UP"));
    return ATTEMPT_STOPPED;
  }
  if (!Commit())
    return Failed(loc::Tr("ODBCSAVE_COMMIT_FAILED"));
  return ATTEMPT_DONE;
}

tcODBCSave::teOutcome tcODBCSave::Failed(const std::wstring& problem) {
  m_sProblem = problem;
  return ATTEMPT_FAILED;
}

// ---------------------------------------------------------------------------
// Steps 1 to 3 and 6: the lock, the poll, the check-outs that went; the stamp

bool tcODBCSave::TakeSaveLock() {
  m_pInfo->StartAtomicTransaction();
  return m_pInfo->LockTableForExclusiveWrite();
}

bool tcODBCSave::BringUpToDate() {
  // A save for a server's client (of his entries, or of the whole document
  // at his request: tcODBCRunner::tcForAClient) brings the whole document
  // up to date: what the poll finds of the window's own work (an entry
  // changed here that someone else changed too) is the window's user's to
  // hear, never the client's, whose answer would carry it before the
  // save's own words.
  std::optional<tcLostWorkWarnings::tcForWindowsUser> windows;
  if (m_pOnly || m_Runner.SavesForAClient()) windows.emplace(m_LostWork);
  bool invalidated = false;
  return m_Poll.Run(nullptr, invalidated) || !Lost(m_Connection.Main());
}

bool tcODBCSave::SettleOwnCheckouts() {
  // An entry held here whose check-out row has gone was saved from another
  // session of this account (or given back by a force logoff): that save
  // stands, this copy is read again and not written.
  if (m_Checkouts.Count() == 0) return true;
  std::set<uint32_t> held;
  if (!m_Planner.ReadOwnHeld(held)) {
    m_sProblem = loc::Tr("ODBCSAVE_CHECKOUTS_UNREADABLE");
    return false;
  }
  tsGoneCheckouts gone = m_Planner.FindGone(held);
  // A save of some entries settles theirs only: the others' own save will.
  if (m_pOnly) {
    gone.deletedHere.erase(std::remove_if(gone.deletedHere.begin(), gone.deletedHere.end(),
                                          [this](uint32_t id) { return !Includes(id); }),
                           gone.deletedHere.end());
    gone.entries.erase(std::remove_if(gone.entries.begin(), gone.entries.end(),
                                      [this](tcEntry* e) { return !Includes(e->GetID()); }),
                       gone.entries.end());
  }
  // An entry deleted here is gone from memory: it is named as stored.
  std::map<uint32_t, uint32_t> deletedHere;
  for (uint32_t id : gone.deletedHere) deletedHere.emplace(id, 0);
  std::vector<tsStoredHeader> stored;
  if (!ReadStoredHeaders(deletedHere, stored)) {
    m_sProblem = loc::Tr("ODBCSAVE_GONE_CHECKOUTS_UNREADABLE");
    return false;
  }
  std::wstring names;
  for (uint32_t id : gone.deletedHere) {
    m_Checkouts.KeepUndeleted(id);
    names += (names.empty() ? L"" : L", ") + StoredName(id, stored);
    m_Checkouts.LetGo(id);
  }
  for (tcEntry* e : gone.entries) {
    m_Checkouts.LetGo(e->GetID());
    if (e->HasChanged()) {
      names += (names.empty() ? L"" : L", ") + tcSavePlanner::DisplayName(e);
      m_Calls.KeepCopy(e, tcSavePlanner::DisplayName(e));
    }
    m_IO.Restore(e);
  }
  // Told also when an entry's reading again replaced the connection: the
  // check-outs have gone from this IO either way.
  if (!names.empty())
    m_LostWork.Warn(loc::TrFill("ODBCSAVE_TAKEN_ELSEWHERE", {names}));
  return !m_pAttempt->Replaced();
}

bool tcODBCSave::Stamp() {
  if (!m_pInfo->Update("n", L"document_modified")) return false;
  // The stamp moves strictly forward (two saves in one millisecond would
  // look like one to the others' polls), and the info row holds exactly
  // the time the entries get.
  m_tStamp = m_pInfo->GetLastNow();
  const wxDateTime& known = m_State.stamps.document;
  if (known.IsValid() && !m_tStamp.IsLaterThan(known)) m_tStamp = known + wxTimeSpan::Milliseconds(1);
  m_sStamp = m_pEntries->FormatDateTime(m_tStamp);
  if (!m_pInfo->Update("d", L"document_modified", m_sStamp.wc_str())) return false;
  kwLog(L"Save Timestamp [%ls]", m_sStamp.wc_str());
  m_When = tcDbTable::DateTimeToTimestamp(m_tStamp);
  return true;
}

// ---------------------------------------------------------------------------
// Steps 4, 5 and 7: the definitions, the plan, the entries

bool tcODBCSave::WriteDefinitions() {
  if (m_pOnly) return true;
  m_nDTD = m_bStructureRight ? m_Writers.SaveDTD() : 0;
  if (m_nDTD == 2) return false;
  tcDocument* doc = m_IO.GetDoc();
  const bool all = m_nDTD == 1;
  struct tsGroup {
    bool run;
    std::function<bool()> save;
  };
  // Without the right neither the sort methods nor the sections' rows
  // that name theirs go (the root's record and the sections as they are in
  // memory: a section added or removed, a field of the root beside the
  // record), nor the styles and plug-in blocks.
  const bool may = m_bStructureRight;
  const tsGroup groups[] = {
      // A sort method added, changed or removed (the sorting settings, a
      // script) goes with the sections' rows that name theirs.
      {all || (may && (doc->m_cSortOrdersChanged || doc->m_bSortMethodsChanged)),
       [this] { return m_Writers.SaveSortOrders(); }},
      // The record as a script left it is written too: a script's change of
      // the name or a section's options marks no change of the document.
      {all || (may && (doc->m_cSortOrdersChanged || doc->m_bSortMethodsChanged || doc->m_cDocumentChanged ||
                       m_Properties.RecordDiffers())),
       [this] { return m_Writers.SaveDocumentAndSections(); }},
      {all || (may && doc->m_cBlocksChanged), [this] { return m_Writers.SaveBlocks(); }},
      {all || (m_bStructureRight && doc->m_cStylesChanged), [this] { return m_Writers.SaveStyles(); }},
      // The users go only as this session changed them, with the right to
      // manage them: a rewrite of the structure leaves them as stored, and
      // this session's copy, read before another's change whose stamp it
      // could not tell apart, does not put them back.
      {doc->m_cUsersChanged && !m_bUsersRefused, [this] { return m_Users.Save(); }},
      {all || (may && doc->m_cRefTypesChanged), [this] { return m_Writers.SaveReferenceTypes(); }},
  };
  m_bWroteDefinitions = all || m_bProperties;
  for (const tsGroup& g : groups) {
    if (!g.run) continue;
    if (!g.save()) return false;
    m_bWroteDefinitions = true;
  }
  if (m_bProperties && !m_Properties.Save(m_aProperties)) {
    if (!Lost(m_Connection.Main()))
      m_IO.AddSaveProblem(teReportSeverity::Error, loc::Tr("ODBCSAVE_PROPERTIES_NOT_WRITTEN"));
    return false;
  }
  return true;
}

bool tcODBCSave::WritesAnything() const {
  if (m_bWroteDefinitions || !m_Plan.fresh.empty() || !m_Plan.changed.empty() || !m_Plan.partial.empty()) return true;
  for (const tsDeletedNode& d : m_Plan.deleted)
    if (!m_Checkouts.IsKeptUndeleted(d.id)) return true;
  return false;
}

bool tcODBCSave::PlanEntries() {
  m_Planner.Collect(m_Plan);
  if (!m_Plan.notEntryNames.empty()) {
    kwLog(L"Nodes left out of the save: they stand in a section, where only entries belong: %ls",
          m_Plan.notEntryNames.c_str());
    m_LostWork.Warn(loc::TrFill("ODBCSAVE_NOT_ENTRIES", {m_Plan.notEntryNames}));
  }
  if (m_pOnly) {
    auto outside = [this](tcEntry* e) { return !Includes(e->GetID()); };
    for (std::vector<tcEntry*>* list : {&m_Plan.fresh, &m_Plan.changed, &m_Plan.partial})
      list->erase(std::remove_if(list->begin(), list->end(), outside), list->end());
    m_Plan.deleted.erase(std::remove_if(m_Plan.deleted.begin(), m_Plan.deleted.end(),
                                        [this](const tsDeletedNode& d) { return !Includes(d.id); }),
                         m_Plan.deleted.end());
    m_Plan.deletedIDs.clear();
    for (const tsDeletedNode& d : m_Plan.deleted) m_Plan.deletedIDs.insert(d.id);
  }
  // A save of some entries is the document server's client's: he is the
  // user at work, judged by his row as stored now (an administrator may
  // have lowered his rights since the server read them), never by the
  // window's user.
  if (Judged()) {
    const tcClientAtWork client(m_Users, m_IO.GetDoc(), m_nClient);
    m_bRightsUnread = client.Unread();
    LeaveOutWithoutTheRights();
    if (!m_Planner.LeaveOutLockedFieldChanges(m_Plan)) {
      m_sProblem = loc::Tr("ODBCSAVE_STORED_ENTRIES_UNREADABLE");
      return false;
    }
    if (!m_Plan.lockedFieldNames.empty()) {
      kwLog(L"Entries left out of the save: they change a field the user may not see or edit: %ls",
            m_Plan.lockedFieldNames.c_str());
      m_LostWork.Warn(loc::TrFill("ODBCSAVE_LOCKED_FIELDS", {m_Plan.lockedFieldNames}));
    }
  }
  // A structure changed here that this save does not write (the right to
  // edit it refused, or a save of some entries, which writes no
  // definitions), or reference types it does not write: the entries
  // holding its fields or references of those types wait for it.
  const tcDocument* doc = m_IO.GetDoc();
  if (m_nDTD != 1 && (doc->m_cStructureChanged || (doc->m_cRefTypesChanged && (m_pOnly || !m_bStructureRight)))) {
    if (!m_Planner.LeaveOutWhatTheStoredStructureLacks(m_Plan)) {
      m_sProblem = loc::Tr("ODBCSAVE_STORED_STRUCTURE_UNREADABLE");
      return false;
    }
    if (!m_Plan.unstoredStructureNames.empty())
      m_LostWork.Warn(loc::TrFill("ODBCSAVE_UNSTORED_STRUCTURE", {m_Plan.unstoredStructureNames}));
  }
  if (!ReadUnwrittenDeletions()) {
    m_sProblem = loc::Tr("ODBCSAVE_KEPT_DELETIONS_UNREADABLE");
    return false;
  }
  if (!m_Planner.LeaveOutHeldElsewhere(m_Plan)) {
    m_sProblem = loc::Tr("ODBCSAVE_CHECKOUTS_UNREADABLE");
    return false;
  }
  LeaveOutNodesWithoutID();
  if (!m_Plan.heldNames.empty())
    m_LostWork.Warn(loc::TrFill("ODBCSAVE_HELD_ELSEWHERE", {m_Plan.heldNames}));
  const int total = m_Plan.Total();
  m_pProgress = tReporterOf(&m_IO).StartProgress(g_LocEngine.FindTranslation("DOC_SAVING"),
                                                 L"0/" + std::to_wstring(total) + std::wstring(69, L' '), total, 231);
  return true;
}

void tcODBCSave::NumberNodesWithoutID() {
  const tcDocument* doc = m_IO.GetDoc();
  // The document counts its element nodes without an ID: with none (nearly
  // every save) there is nothing to number, and no pass over its entries.
  if (doc->GetNumElementsWithoutID() == 0) return;
  tsSavePlan plan;
  m_Planner.Collect(plan);
  tcIDAssigner* ids = doc->GetIDAssigner();
  // Only for the entries the save may write (LeaveOutWithoutTheRights): a
  // reader's claims nothing from the counter.
  bool mayAdd = true, mayEdit = true;
  if (Judged()) {
    // Judged as the server's requests for IDs judge the client.
    const tiSharedStorage::tsEntryRights rights = m_IO.SharedStorage()->ClientEntryRights(m_nClient);
    mayAdd = rights.add;
    mayEdit = rights.edit;
  }
  const std::pair<const std::vector<tcEntry*>*, bool> lists[] = {{&plan.fresh, mayAdd}, {&plan.changed, mayEdit}};
  // The IDs are claimed first, without the document's lock: a claim may
  // wait for the database, through the reconnect window too. They go on the
  // nodes, and into the document's index, under its write lock, so a reader
  // on another thread (the document server's, the window's background work)
  // never finds the index half changed.
  std::vector<std::pair<tcNode*, uint32_t>> given;
  std::vector<tcNode*> nodes;
  for (const auto& list : lists)
    for (tcEntry* e : *list.first) {
      if (!list.second || !Includes(e->GetID())) continue;
      nodes.clear();
      tNodesWithoutID(e, nodes);
      // An entry whose claim fails keeps its nodes after it without an ID
      // (LeaveOutNodesWithoutID keeps it back).
      for (tcNode* n : nodes) {
        const uint32_t id = ids->AssignIDToStore();
        if (!id) break;
        given.emplace_back(n, id);
      }
    }
  if (given.empty()) return;
  const tcWriteLocker writing(doc->GetLock());
  for (const auto& g : given) g.first->SetID(g.second);
}

void tcODBCSave::LeaveOutNodesWithoutID() {
  // Asked under the read lock: with every element node of the document
  // numbered (by the walk before the save lock, or before it), no entry of
  // the plan holds one without an ID, and its nodes are not walked again.
  if (m_IO.GetDoc()->GetNumElementsWithoutID() == 0) return;
  std::wstring kept;
  for (std::vector<tcEntry*>* list : {&m_Plan.fresh, &m_Plan.changed})
    list->erase(std::remove_if(list->begin(), list->end(),
                               [&](tcEntry* e) {
                                 // Only asked: a node without an ID fails it.
                                 if (tNumberNodesWithoutID(e, [] { return 0u; })) return false;
                                 kept += (kept.empty() ? L"" : L", ") +
                                         tcSavePlanner::Cut(tcSavePlanner::DisplayName(e), 500);
                                 return true;
                               }),
                list->end());
  if (kept.empty()) return;
  kwLog(L"Entries left out of the save: they hold nodes without an ID: %ls", kept.c_str());
  m_LostWork.Warn(loc::TrFill("ODBCSAVE_NO_ID", {kept}));
}

void tcODBCSave::LeaveOutWithoutTheRights() {
  const tcDocument* doc = m_IO.GetDoc();
  std::wstring kept;
  auto leaveOut = [&kept](std::vector<tcEntry*>& list, bool may) {
    if (may) return;
    for (tcEntry* e : list)
      kept += (kept.empty() ? L"" : L", ") + tcSavePlanner::Cut(tcSavePlanner::DisplayName(e), 500);
    list.clear();
  };
  leaveOut(m_Plan.fresh, tCanAddEntries(doc));
  const bool mayEdit = tCanEditEntries(doc);
  leaveOut(m_Plan.changed, mayEdit);
  leaveOut(m_Plan.partial, mayEdit);
  if (!tCanDeleteEntries(doc)) {
    for (const tsDeletedNode& d : m_Plan.deleted)
      if (!m_Checkouts.IsKeptUndeleted(d.id)) m_aRefusedDeletions.push_back(d.id);
    m_Plan.deleted.clear();
    m_Plan.deletedIDs.clear();
  }
  if (kept.empty()) return;
  // A TMX, XLIFF or generic XML document is read only whoever works in it
  // (its administrator too): the refusal names that, not his rights.
  if (tDocIsGenericXML(doc)) {
    kwLog(L"Entries left out of the save: the document is read only: %ls", kept.c_str());
    m_LostWork.Warn(loc::TrFill("ODBCSAVE_READ_ONLY_ENTRIES", {tEntryEditsRefusedText(doc), kept}));
    return;
  }
  if (m_bRightsUnread) {
    kwLog(L"Entries left out of the save: the user's rights could not be read: %ls", kept.c_str());
    m_LostWork.Warn(loc::TrFill("ODBCSAVE_ENTRIES_RIGHTS_NOT_READ", {kept}));
    return;
  }
  kwLog(L"Entries left out of the save: the user may not add or change them: %ls", kept.c_str());
  m_LostWork.Warn(loc::TrFill("ODBCSAVE_ENTRIES_REFUSED", {kept}));
}

bool tcODBCSave::ReadStoredHeaders(const std::map<uint32_t, uint32_t>& ids, std::vector<tsStoredHeader>& out) {
  for (auto it = ids.begin(); it != ids.end();) {
    // In batches of ids, each bound as a parameter.
    wxString where;
    std::vector<tsDbValue> batch;
    for (; it != ids.end() && batch.size() < 100; ++it) {
      where += batch.empty() ? "?" : ",?";
      batch.push_back(tsDbValue::Int(static_cast<int32_t>(it->first)));
    }
    if (!m_pEntries->StartRead("", m_pEntries->Col("node_id") + " IN (" + where + ")", batch)) return false;
    while (m_pEntries->GetRow()) {
      const auto id = static_cast<uint32_t>(m_pEntries->GetInt(0));
      const auto type = ids.find(id);
      // One deleted in the database meanwhile stays gone.
      if (type == ids.end() || m_pEntries->GetInt(4) == 1) continue;
      out.push_back(
          {id, type->second, m_pEntries->GetInt(1), m_pEntries->GetInt(3), m_pEntries->GetString(2).ToStdWstring()});
    }
    m_pEntries->EndRead(true);
    if (Lost(m_Connection.Main())) return false;
  }
  return true;
}

std::wstring tcODBCSave::StoredName(uint32_t id, const std::vector<tsStoredHeader>& stored) const {
  const tcDocument* doc = m_IO.GetDoc();
  for (const tsStoredHeader& h : stored) {
    if (h.id != id || h.name.empty()) continue;
    const tcElement* e = doc ? doc->GetDTD()->GetElementByID(h.elementID) : nullptr;
    const tcAttribute* a = e ? e->FindAttributeByID(kHeadwordAttributeID) : nullptr;
    if (!a || !tFieldHiddenFromUser(doc, e, a)) return tcSavePlanner::Cut(h.name, 500);
  }
  return L"(" + std::to_wstring(id) + L")";
}

bool tcODBCSave::ReadUnwrittenDeletions() {
  std::map<uint32_t, uint32_t> unwritten;  // id -> element type
  for (const tsDeletedNode& d : m_IO.GetDoc()->GetDeleted()) {
    if (!Includes(d.id)) continue;
    m_DeletedHere.insert(d.id);
    if (!m_Plan.deletedIDs.count(d.id) || m_Checkouts.IsKeptUndeleted(d.id)) unwritten.emplace(d.id, d.elementID);
  }
  if (!ReadStoredHeaders(unwritten, m_aUnwritten)) return false;
  // Named are those that come back (one deleted by someone else meanwhile
  // is gone anyway).
  std::map<uint32_t, const tsStoredHeader*> back;
  for (const tsStoredHeader& h : m_aUnwritten) back.emplace(h.id, &h);
  std::wstring names;
  for (uint32_t id : m_aRefusedDeletions)
    if (const auto it = back.find(id); it != back.end())
      names += (names.empty() ? L"" : L", ") + StoredName(id, {*it->second});
  if (names.empty()) return true;
  if (tDocIsGenericXML(m_IO.GetDoc())) {
    kwLog(L"Deletions left out of the save: the document is read only: %ls", names.c_str());
    m_LostWork.Warn(loc::TrFill("ODBCSAVE_READ_ONLY_DELETIONS", {tEntryEditsRefusedText(m_IO.GetDoc()), names}));
    return true;
  }
  if (m_bRightsUnread) {
    kwLog(L"Deletions left out of the save: the user's rights could not be read: %ls", names.c_str());
    m_LostWork.Warn(loc::TrFill("ODBCSAVE_DELETIONS_RIGHTS_NOT_READ", {names}));
    return true;
  }
  kwLog(L"Deletions left out of the save: the user may not delete entries: %ls", names.c_str());
  m_LostWork.Warn(loc::TrFill("ODBCSAVE_DELETIONS_REFUSED", {names}));
  return true;
}

void tcODBCSave::Written(const std::wstring& name) {
  ++m_nWritten;
  m_pProgress->Update(m_nWritten, std::to_wstring(m_nWritten) + L"/" + std::to_wstring(m_Plan.Total()) + L" " +
                                      tcSavePlanner::Cut(name, 100));
}

bool tcODBCSave::RowFailed(const char* what, const std::wstring& name) {
  if (!Lost(m_Connection.Main())) m_IO.AddSaveProblem(teReportSeverity::Error, loc::TrFill(what, {name}));
  return false;
}

bool tcODBCSave::WriteEntries() {
  m_pCheckouts->StartAtomicTransaction();
  m_pEntries->StartAtomicTransaction();
  m_pTree->StartAtomicTransaction();
  return WriteNewEntries() && WriteDeletions() && WriteChangedEntries() && WritePartialEntries() && EndOwnCheckouts();
}

bool tcODBCSave::WriteNewEntries() {
  bool ok = m_pTree->StartBulkInsert();
  for (tcEntry* e : m_Plan.fresh) {
    if (!ok) break;
    const std::wstring name = tcSavePlanner::Cut(tcSavePlanner::DisplayName(e), 500);
    kwLog(L"ODBC: Saving new entry: %ls", name.c_str());
    if (const char* failed = m_Writers.InsertEntry(e, m_When)) {
      ok = RowFailed(failed, name);
      break;
    }
    m_aMarkLoaded.push_back(e);
    Written(name);
  }
  return m_pTree->EndBulkInsert() && ok;
}

bool tcODBCSave::WriteDeletions() {
  for (const tsDeletedNode& d : m_Plan.deleted) {
    if (m_Checkouts.IsKeptUndeleted(d.id)) continue;
    const std::wstring name = L"(" + std::to_wstring(d.id) + L")";
    kwLog(L"ODBC: Deleting node: %ls", name.c_str());
    if (const char* failed = m_Writers.DeleteEntry(d.id, m_sStamp)) return RowFailed(failed, name);
    Written(name);
  }
  return true;
}

bool tcODBCSave::WriteChangedEntries() {
  bool ok = m_pTree->StartBulkInsert();
  for (tcEntry* e : m_Plan.changed) {
    if (!ok) break;
    const std::wstring name = tcSavePlanner::Cut(tcSavePlanner::DisplayName(e), 500);
    kwLog(L"ODBC: Saving modified entry: %ls", name.c_str());
    if (const char* failed = m_Writers.RewriteEntry(e, m_sStamp)) {
      ok = RowFailed(failed, name);
      break;
    }
    Written(name);
  }
  return m_pTree->EndBulkInsert() && ok;
}

bool tcODBCSave::WritePartialEntries() {
  for (tcEntry* e : m_Plan.partial) {
    const std::wstring name = tcSavePlanner::Cut(tcSavePlanner::DisplayName(e), 500);
    kwLog(L"ODBC: Saving modified partial entry: %ls", name.c_str());
    if (const char* failed = m_Writers.RenumberEntry(e, m_sStamp)) return RowFailed(failed, name);
    Written(name);
  }
  return true;
}

bool tcODBCSave::EndOwnCheckouts() {
  // Every check-out of this IO ends with the save (of the entries saved,
  // where it saves some alone).
  for (const auto& [id, node] : m_Checkouts.Held()) {
    if (!Includes(id)) continue;
    if (!m_Writers.EndCheckout(id)) return false;
    // An entry deleted here is gone from memory, also where its deletion
    // is not written.
    if (m_nDTD != 1 && !m_DeletedHere.count(id)) m_aMarkLoaded.push_back(static_cast<tcEntry*>(node));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Steps 8 to 10: the file, the commit, the bookkeeping

bool tcODBCSave::FileStillThere() {
  // SQLite commits into the file it has open also when that file was
  // deleted, moved or its folder removed meanwhile: the rows would be in
  // no file at the document's path.
  const tsSQLiteFile& file = m_Connection.DatabaseFile();
  if (file.path.empty() || file.IsAtPath()) return true;
  m_pAttempt->RollBack();
  m_IO.AddSaveProblem(teReportSeverity::Error, loc::TrFill("ODBCSAVE_FILE_GONE", {tFromUTF8(file.path)}));
  return false;
}

bool tcODBCSave::Commit() {
  // The info table, opened first, closes last and commits the connection.
  for (tcDbTable* t : {m_pEntries, m_pTree, m_pCheckouts, m_pInfo})
    if (!t->EndAtomicTransaction(true)) return false;
  return true;
}

int tcODBCSave::Finish() {
  m_Connection.EndReadTransaction();
  const tcWriteLocker writing(m_IO.GetDoc()->GetLock());
  // The changed entries are judged by the check-outs as they were before
  // the save ended them.
  TakeChangedWritten();
  m_Checkouts.EndedBySave(m_pOnly);
  TakeDeletionsWritten();
  if (!TakeUnwrittenDeletionsBack()) {
    tTerminateOnCacheError(&m_IO, "MarkNodeAsNotLoaded", __LINE__);
    return 0;
  }
  TakeNewWritten();
  // A save of some entries wrote no definitions.
  if (!m_pOnly) {
    TakeDefinitionsWritten();
    TakeStampsWritten();
    TakePropertiesWritten();
  }
  return FinishLoadedMarks();
}

void tcODBCSave::TakeChangedWritten() {
  const bool all = m_nDTD == 1;
  for (tcEntry* e : m_Plan.changed) {
    e->ClearEditedFlags();
    m_aSaved.push_back(e);
    if (all) {
      m_aMarkLoaded.push_back(e);
    } else if (!m_Checkouts.Holds(e->GetID())) {
      kwLog(L"An entry has been modified and saved without being checked out - [%ls] [%u]",
            tcSavePlanner::Cut(e->GetLemmaSignL(), 500).c_str(), e->GetID());
      m_aMarkLoaded.push_back(e);
    }
  }
  // An entry not in memory had its number written: it is saved as the
  // others, and stays not loaded (its content is read when asked for).
  for (tcEntry* e : m_Plan.partial) {
    e->ClearEditedFlags();
    m_aSaved.push_back(e);
  }
}

void tcODBCSave::TakeDeletionsWritten() {
  // Every entry deleted here is gone from memory, its deletion written or
  // not.
  for (uint32_t id : m_DeletedHere) {
    m_Checkouts.ForgetStatus(id);
    m_Loaded.Remove(id);
  }
  tcDocument* doc = m_IO.GetDoc();
  if (m_pOnly) {
    doc->ClearDeleted(*m_pOnly);
    m_Checkouts.ClearUndeleted(*m_pOnly);
  } else {
    doc->ClearDeleted();
    m_Checkouts.ClearUndeleted();
  }
}

bool tcODBCSave::TakeUnwrittenDeletionsBack() {
  tcDocument* doc = m_IO.GetDoc();
  std::vector<tcEntry*> back;
  bool ok = true;
  for (const tsStoredHeader& h : m_aUnwritten) {
    // The poll brings in an entry someone else changed since, as stored.
    if (doc->FindNodeInTree(h.id)) continue;
    tcLanguage* section = nullptr;
    for (int i = 0; i < doc->GetNumSections() && !section; ++i)
      if (doc->GetSection(i)->GetID() == static_cast<uint32_t>(h.section)) section = doc->GetSection(i);
    tcElement* element = doc->GetDTD()->GetElementByID(h.elementID);
    if (!element || element->GetClassType() != NODE_ENTRY) element = doc->GetDTD()->GetElementByID(4);
    const bool made = section && element && element->GetClassType() == NODE_ENTRY;
    tcEntry* entry = made ? doc->AllocateOfClassWithID<tcEntry>(element, h.id) : nullptr;
    if (!entry) {
      kwLog(L"Save: the entry %u, not deleted, could not be put back into section %d", h.id,
            static_cast<int>(h.section));
      continue;
    }
    entry->SetLemmaSign(h.name);
    if (h.number != entry->GetHomNum()) entry->SetHomNum(h.number);
    section->InsertEntry(entry);
    section->m_bRebuildRefCache = true;
    back.push_back(entry);
    // Its content is read once the save is over, so that the lists show it
    // by its terms as the others' entries.
    m_Calls.ReadAgainLater(h.id);
    ok = m_Loaded.MarkNotLoaded(entry) && ok;
  }
  // The windows list them again.
  for (tcEntry* e : back) Evt_LemmaInserted.Trigger(nullptr, e);
  return ok;
}

void tcODBCSave::TakeNewWritten() {
  for (tcEntry* e : m_Plan.fresh) {
    e->ClearEditedFlags();
    m_aSaved.push_back(e);
  }
}

void tcODBCSave::TakeDefinitionsWritten() {
  // The marks of the groups written; reference types too.
  tcDocument* doc = m_IO.GetDoc();
  const bool all = m_nDTD == 1;
  // Sort orders marked without the right were not written: the mark stays.
  if (m_bStructureRight) doc->m_cSortOrdersChanged = 0;
  if (all || doc->m_cDocumentChanged) doc->m_cDocumentChanged = 0;
  if (m_bStructureRight) {
    doc->m_cBlocksChanged = doc->m_cRefTypesChanged = 0;
    doc->m_bSortMethodsChanged = false;
  }
  if (!m_bUsersRefused) doc->m_cUsersChanged = 0;
  if (m_bStructureRight) doc->m_cStructureChanged = doc->m_cStylesChanged = 0;
}

void tcODBCSave::TakeStampsWritten() {
  using tsStamps = tsODBCState::tsStamps;
  if (m_State.pendingDTD.IsValid()) m_State.SetStamp(&tsStamps::dtd, m_State.pendingDTD);
  if (m_State.pendingBlocks.IsValid()) m_State.SetStamp(&tsStamps::plugins, m_State.pendingBlocks);
  if (m_State.pendingStyles.IsValid()) m_State.SetStamp(&tsStamps::styles, m_State.pendingStyles);
  if (m_Users.PendingStamp().IsValid()) m_State.SetStamp(&tsStamps::users, m_Users.PendingStamp());
  m_Users.TakeRowsWritten();
}

void tcODBCSave::TakePropertiesWritten() {
  tcDocument* doc = m_IO.GetDoc();
  if (m_bProperties) {
    // What another session stored meanwhile comes in; the rest is as here.
    m_Properties.Apply(m_aProperties);
    doc->m_bPropertiesChanged = false;
  }
  if (m_bStructureRight) m_Properties.NoteWrittenDefinitions();
  if (!m_bStructureRight) doc->m_bPropertiesChanged = false;
}

int tcODBCSave::FinishLoadedMarks() {
  for (tcEntry* e : m_aMarkLoaded)
    if (!m_Loaded.MarkLoaded(e)) {
      tTerminateOnCacheError(&m_IO, "MarkNodeAsLoaded", __LINE__);
      return 0;
    }
  // This save is not someone else's change (one that wrote nothing left
  // the stamp as it was).
  if (m_tStamp.IsValid()) m_State.SetStamp(&tsODBCState::tsStamps::document, m_tStamp);
  return 0;
}
