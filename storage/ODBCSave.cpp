// Saving a database document (tcODBCSave, the steps listed in ODBCSave.h);
// restoring an entry's stored state; the statistics.
#include "storage/ODBCSave.h"

#include <algorithm>
#include <functional>
#include <set>

#include "common/Privileges.h"
#include "common/Reporters.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/work/Locks.h"

#include "common/Privileges.h"
#include "fendcore/model/Users.h"
#include "storage/EntryChanges.h"
#include "storage/ODBC.h"
#include "storage/RelatedLoad.h"
#include "storage/SchemaVersion.h"

namespace {
bool Lost(const tcDb* db) { return db && db->IsConnectionLost(); }
}  // namespace

int tcODBC::Save(std::vector<tcEntry*>& saved) {
  tcLog::LogStr(" Save");
  if (!m_pDoc || !GetMainConnection()) return -1;
  // The warnings reach the user once the save is over (no lock held), after
  // the kept copies are in the document.
  const tcCallScopes::tcScope call(m_Calls);
  return tcODBCSave(*this, saved).Run();
}

tcODBCSave::tcODBCSave(tcODBC& io, std::vector<tcEntry*>& saved)
    : m_IO(io), m_Runner(io.Runner()), m_Planner(io, io.Tables(), io.Connection(), io.Users(), io.Checkouts()), m_aSaved(saved) {}

tcODBCSave::tcODBCSave(tcODBC& io, std::vector<tcEntry*>& saved, const std::set<uint32_t>& only)
    : tcODBCSave(io, saved) {
  m_pOnly = &only;
}

int tSaveEntriesAlone(tcIO* io, const std::set<uint32_t>& ids) {
  tcODBC* database = tDatabaseIO(io);
  if (!database) return -2;
  std::vector<tcEntry*> saved;
  return database->SaveEntries(ids, saved);
}

int tcODBC::SaveEntries(const std::set<uint32_t>& ids, std::vector<tcEntry*>& saved) {
  tcLog::LogStr(" Save of some entries");
  if (!m_pDoc || !GetMainConnection()) return -1;
  const tcCallScopes::tcScope call(m_Calls);
  return tcODBCSave(*this, saved, ids).Run();
}

bool tcODBCSave::CanSave() {
  if (tVersionLess(m_IO.Tables().Version(), 3.1f) && tVersionEqual(m_IO.Tables().Version(), 2.0f)) {
    m_IO.AddSaveProblem(teReportSeverity::Error,
                        L"Cannot save to same database when performing a schema update, please save to a new "
                        L"database(different prefix) or to a  zvdict file.");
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
  tcStoredProperties& stored = m_IO.Properties();
  std::vector<std::wstring> refused = stored.ChangedValues();
  if (!refused.empty()) stored.SetBackValues();
  if (stored.RecordDiffers()) {
    refused.push_back(L"the document's name, description, copyright, address, sound path, or its sections' names, "
                      L"options, quick links or scripts");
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
  m_IO.LostWork().Warn(L"Your changes to the document's properties and scripts were not saved: changing them takes the "
                       L"right to edit the structure and styles, which your user account does not have. The "
                       L"properties are back as they were read; the rest was saved. [" + names + L"]");
}

bool tcODBCSave::PrepareProperties() {
  if (!m_bStructureRight || !m_IO.Properties().Differ()) return false;
  if (m_IO.Properties().EnsureTable()) return true;
  // Properties the user changed are not dropped without a word (others,
  // such as the document type the opening gave, simply stay unstored).
  if (m_IO.GetDoc()->m_bPropertiesChanged)
    m_IO.AddSaveProblem(teReportSeverity::Warning,
                        L"The document's properties could not be stored: the database refused their table "
                        L"(the database user may lack the right to create tables). The rest was saved.");
  return false;
}

int tcODBCSave::Run() {
  if (!CanSave()) return -1;
  tcDocument* doc = m_IO.GetDoc();
  m_bStructureRight = tUserHasPrivilege(PRIV_STRUCTURE, doc);
  if (!m_pOnly && !m_bStructureRight && (doc->m_cStructureChanged || doc->m_cStylesChanged))
    m_IO.LostWork().Warn(L"The changes to the structure and styles were not saved: your user does not have the "
                         L"right \"Edit structure and styles\". They are kept in this window; the rest is saved.");
  m_IO.Checkouts().FollowFirstTerms(m_pOnly);
  // A save of some entries writes no definitions: nothing to keep back.
  if (!m_pOnly) KeepWhatTakesTheRight();
  m_bProperties = !m_pOnly && PrepareProperties();
  for (;;) {  // a new attempt after a reconnect: nothing was committed
    const teOutcome outcome = Attempt();
    // The progress window goes before the reconnect window may come.
    m_pProgress.reset();
    if (outcome == ATTEMPT_DONE) return Finish();
    if (outcome == ATTEMPT_STOPPED) return -1;
    if (!m_Runner.AfterFailedStep(*m_pAttempt, m_sProblem, ODBC_CALL_SITE)) return -1;
  }
}

tcODBCSave::teOutcome tcODBCSave::Attempt() {
  m_IO.State().pendingDTD = m_IO.State().pendingBlocks = m_IO.State().pendingStyles = m_IO.Users().PendingStamp() = wxDateTime();
  m_pInfo = m_IO.Tables().Info();
  m_pEntries = m_IO.Tables().Find(L"entries");
  m_pTree = m_IO.Tables().Find(L"tree");
  m_pCheckouts = m_IO.Tables().Checkouts();
  m_pAttempt = std::make_unique<tcODBCRunner::tcAttempt>(
      m_Runner, std::vector<tcDbTable*>{m_pEntries, m_pTree, m_pCheckouts, m_pInfo});
  m_Plan = tsSavePlan();
  m_aMarkLoaded.clear();
  m_nWritten = 0;
  m_sProblem.clear();
  if (!TakeSaveLock())
    return Failed(L"Save lock is busy. This could indicate someone else is busy saving data - please try again "
                  L"shortly.");
  if (!BringUpToDate()) return Failed();
  if (!SettleOwnCheckouts()) return ATTEMPT_FAILED;
  if (!Stamp()) return Failed(L"Failed to update info table.");
  {
    // Other threads may read the document while its rows are written.
    const tcReadLocker reading(m_IO.GetDoc()->GetLock());
    if (!WriteDefinitions()) return Failed();
    if (!PlanEntries()) return Failed(L"The check-outs could not be read.");
    if (!WriteEntries()) return Failed();
  }
  if (!FileStillThere()) return ATTEMPT_STOPPED;
  if (!Commit())
    return Failed(L"Unexpected error during save: the database did not take the changes, nothing was saved. Please "
                  L"report this to an administrator.");
  return ATTEMPT_DONE;
}

tcODBCSave::teOutcome tcODBCSave::Failed(const wchar_t* problem) {
  m_sProblem = problem;
  return ATTEMPT_FAILED;
}

// ---------------------------------------------------------------------------
// Steps 1 to 4: the lock, the poll, the check-outs that went, the stamp

bool tcODBCSave::TakeSaveLock() {
  m_pInfo->StartAtomicTransaction();
  return m_pInfo->LockTableForExclusiveWrite();
}

bool tcODBCSave::BringUpToDate() {
  bool invalidated = false;
  return m_IO.CheckDocUpToDate(nullptr, invalidated) || !Lost(m_IO.GetMainConnection());
}

bool tcODBCSave::SettleOwnCheckouts() {
  // An entry held here whose check-out row has gone was saved from another
  // session of this account (or given back by a force logoff): that save
  // stands, this copy is read again and not written.
  if (m_IO.Checkouts().Count() == 0) return true;
  std::set<uint32_t> held;
  if (!m_Planner.ReadOwnHeld(held)) {
    m_sProblem = L"The check-outs could not be read.";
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
  std::wstring names;
  for (uint32_t id : gone.deletedHere) {
    m_IO.Checkouts().KeepUndeleted(id);
    names += std::wstring(names.empty() ? L"" : L", ") + L"(" + std::to_wstring(id) + L")";
    m_IO.Checkouts().LetGo(id);
  }
  for (tcEntry* e : gone.entries) {
    m_IO.Checkouts().LetGo(e->GetID());
    if (e->HasChanged()) {
      names += (names.empty() ? L"" : L", ") + tcSavePlanner::DisplayName(e);
      m_IO.Calls().KeepCopy(e, tcSavePlanner::DisplayName(e));
    }
    m_IO.Restore(e);
  }
  // Told also when an entry's reading again replaced the connection: the
  // check-outs have gone from this IO either way.
  if (!names.empty())
    m_IO.LostWork().Warn(L"These entries were saved or taken over in another session of your user, or given back "
                         L"by an administrator, while you had them checked out here: that session keeps them, and "
                         L"your changes to them were not saved. [" + names + L"]");
  return !m_pAttempt->Replaced();
}

bool tcODBCSave::Stamp() {
  if (!m_pInfo->Update("n", L"document_modified")) return false;
  // The stamp moves strictly forward (two saves in one millisecond would
  // look like one to the others' polls), and the info row holds exactly
  // the time the entries get.
  m_tStamp = m_pInfo->GetLastNow();
  const wxDateTime& known = m_IO.Stamps().document;
  if (known.IsValid() && !m_tStamp.IsLaterThan(known)) m_tStamp = known + wxTimeSpan::Milliseconds(1);
  m_sStamp = m_pEntries->FormatDateTime(m_tStamp);
  if (!m_pInfo->Update("d", L"document_modified", m_sStamp.wc_str())) return false;
  kwLog(L"Save Timestamp [%ls]", m_sStamp.wc_str());
  m_When = tcDbTable::DateTimeToTimestamp(m_tStamp);
  return true;
}

// ---------------------------------------------------------------------------
// Steps 5 to 7: the definitions, the plan, the entries

bool tcODBCSave::WriteDefinitions() {
  if (m_pOnly) return true;
  tcTableWriters& writers = m_IO.Writers();
  m_nDTD = m_bStructureRight ? writers.SaveDTD() : 0;
  if (m_nDTD == 2) return false;
  tcDocument* doc = m_IO.GetDoc();
  const bool all = m_nDTD == 1;
  struct tsGroup {
    bool run;
    std::function<bool()> save;
  };
  // Without the right the root's record goes only with a section's sort
  // method (as it was read: KeepWhatTakesTheRight), the sort methods not
  // with a changed script, and the styles not at all.
  const bool may = m_bStructureRight;
  const bool scriptsRefused = !m_aRefusedScripts.empty();
  const tsGroup groups[] = {
      {(all || doc->m_cSortOrdersChanged) && (may || !scriptsRefused), [&writers] { return writers.SaveSortOrders(); }},
      {all || doc->m_cSortOrdersChanged || (may && doc->m_cDocumentChanged),
       [&writers] { return writers.SaveDocumentAndSections(); }},
      {all || doc->m_cBlocksChanged, [&writers] { return writers.SaveBlocks(); }},
      {all || (m_bStructureRight && doc->m_cStylesChanged), [&writers] { return writers.SaveStyles(); }},
      {all || doc->m_cUsersChanged, [this] { return m_IO.Users().Save(); }},
      {all || doc->m_cRefTypesChanged, [&writers] { return writers.SaveReferenceTypes(); }},
  };
  for (const tsGroup& g : groups)
    if (g.run && !g.save()) return false;
  if (m_bProperties && !m_IO.Properties().Save(m_aProperties)) {
    if (!Lost(m_IO.GetMainConnection()))
      m_IO.AddSaveProblem(teReportSeverity::Error, L"The document's properties could not be written.");
    return false;
  }
  return true;
}

bool tcODBCSave::PlanEntries() {
  m_Planner.Collect(m_Plan);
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
  if (!m_Planner.LeaveOutHeldElsewhere(m_Plan)) return false;
  if (!m_Plan.heldNames.empty())
    m_IO.LostWork().Warn(L"These entries are checked out by someone else, who may be changing them: your changes "
                         L"to them were not saved; they are kept in this window. [" + m_Plan.heldNames + L"]");
  const int total = m_Plan.Total();
  m_pProgress = tReporterOf(&m_IO).StartProgress(g_LocEngine.FindTranslation("DOC_SAVING"),
                                                 L"0/" + std::to_wstring(total) + std::wstring(69, L' '), total, 231);
  return true;
}

void tcODBCSave::Written(const std::wstring& name) {
  ++m_nWritten;
  m_pProgress->Update(m_nWritten, std::to_wstring(m_nWritten) + L"/" + std::to_wstring(m_Plan.Total()) + L" " +
                                      tcSavePlanner::Cut(name, 100));
}

bool tcODBCSave::RowFailed(const wchar_t* what, const std::wstring& name) {
  if (!Lost(m_IO.GetMainConnection())) m_IO.AddSaveProblem(teReportSeverity::Error, what + name);
  return false;
}

bool tcODBCSave::WriteEntries() {
  m_pCheckouts->StartAtomicTransaction();
  m_pEntries->StartAtomicTransaction();
  m_pTree->StartAtomicTransaction();
  return WriteNewEntries() && WriteDeletions() && WriteChangedEntries() && WritePartialEntries() && EndOwnCheckouts();
}

bool tcODBCSave::WriteNewEntries() {
  tcTableWriters& writers = m_IO.Writers();
  bool ok = m_pTree->StartBulkInsert();
  for (tcEntry* e : m_Plan.fresh) {
    if (!ok) break;
    const std::wstring name = tcSavePlanner::Cut(tcSavePlanner::DisplayName(e), 500);
    kwLog(L"ODBC: Saving new entry: %ls", name.c_str());
    if (const wchar_t* failed = writers.InsertEntry(e, m_When)) {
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
    if (m_IO.Checkouts().IsKeptUndeleted(d.id)) continue;
    const std::wstring name = L"(" + std::to_wstring(d.id) + L")";
    kwLog(L"ODBC: Deleting node: %ls", name.c_str());
    if (const wchar_t* failed = m_IO.Writers().DeleteEntry(d.id, m_sStamp)) return RowFailed(failed, name);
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
    if (const wchar_t* failed = m_IO.Writers().RewriteEntry(e, m_sStamp)) {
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
    if (const wchar_t* failed = m_IO.Writers().RenumberEntry(e, m_sStamp)) return RowFailed(failed, name);
    Written(name);
  }
  return true;
}

bool tcODBCSave::EndOwnCheckouts() {
  // Every check-out of this IO ends with the save (of the entries saved,
  // where it saves some alone).
  for (const auto& [id, node] : m_IO.Checkouts().Held()) {
    if (!Includes(id)) continue;
    if (!m_IO.Writers().EndCheckout(id)) return false;
    if (m_nDTD != 1 && !m_Plan.deletedIDs.count(id)) m_aMarkLoaded.push_back(static_cast<tcEntry*>(node));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Steps 8 to 10: the file, the commit, the bookkeeping

bool tcODBCSave::FileStillThere() {
  // SQLite commits into the file it has open also when that file was
  // deleted, moved or its folder removed meanwhile: the rows would be in
  // no file at the document's path.
  const tsSQLiteFile& file = m_IO.Connection().DatabaseFile();
  if (file.path.empty() || file.IsAtPath()) return true;
  m_pAttempt->RollBack();
  m_IO.AddSaveProblem(teReportSeverity::Error,
                      L"The database file " + tFromUTF8(file.path) +
                          L" is no longer there (deleted, moved, or its folder removed): nothing was saved. Your "
                          L"changes are still in the document; save it under another name to keep them.");
  return false;
}

bool tcODBCSave::Commit() {
  // The info table, opened first, closes last and commits the connection.
  for (tcDbTable* t : {m_pEntries, m_pTree, m_pCheckouts, m_pInfo})
    if (!t->EndAtomicTransaction(true)) return false;
  return true;
}

int tcODBCSave::Finish() {
  m_IO.Connection().EndReadTransaction();
  tcDocument* doc = m_IO.GetDoc();
  const bool all = m_nDTD == 1;
  tcWriteLocker writing(doc->GetLock());
  for (tcEntry* e : m_Plan.changed) {
    e->ClearEditedFlags();
    m_aSaved.push_back(e);
    if (all) {
      m_aMarkLoaded.push_back(e);
    } else if (!m_IO.Checkouts().Holds(e->GetID())) {
      kwLog(L"An entry has been modified and saved without being checked out - [%ls] [%d]",
            tcSavePlanner::Cut(e->GetLemmaSignL(), 500).c_str(), static_cast<int>(e->GetID()));
      m_aMarkLoaded.push_back(e);
    }
  }
  m_IO.Checkouts().EndedBySave(m_pOnly);
  for (const tsDeletedNode& d : m_Plan.deleted) {
    m_IO.Checkouts().ForgetStatus(d.id);
    m_IO.Loaded().Remove(d.id);
  }
  if (m_pOnly) {
    doc->ClearDeleted(*m_pOnly);
    m_IO.Checkouts().ClearUndeleted(*m_pOnly);
  } else {
    doc->ClearDeleted();
    m_IO.Checkouts().ClearUndeleted();
  }
  for (tcEntry* e : m_Plan.fresh) {
    e->ClearEditedFlags();
    m_aSaved.push_back(e);
  }
  // The marks of the groups written; reference types too. A save of some
  // entries wrote none.
  if (m_pOnly) return FinishLoadedMarks();
  if (all || doc->m_cSortOrdersChanged) doc->m_cSortOrdersChanged = 0;
  if (all || doc->m_cDocumentChanged) doc->m_cDocumentChanged = 0;
  for (uint8_t* mark : {&doc->m_cBlocksChanged, &doc->m_cUsersChanged, &doc->m_cRefTypesChanged}) *mark = 0;
  if (m_bStructureRight) doc->m_cStructureChanged = doc->m_cStylesChanged = 0;
  if (m_IO.State().pendingDTD.IsValid()) m_IO.SetStamp(&tcODBC::tsStamps::dtd, m_IO.State().pendingDTD);
  if (m_IO.State().pendingBlocks.IsValid()) m_IO.SetStamp(&tcODBC::tsStamps::plugins, m_IO.State().pendingBlocks);
  if (m_IO.State().pendingStyles.IsValid()) m_IO.SetStamp(&tcODBC::tsStamps::styles, m_IO.State().pendingStyles);
  if (m_IO.Users().PendingStamp().IsValid()) m_IO.SetStamp(&tcODBC::tsStamps::users, m_IO.Users().PendingStamp());
  if (m_bProperties) {
    // What another session stored meanwhile comes in; the rest is as here.
    m_IO.Properties().Apply(m_aProperties);
    doc->m_bPropertiesChanged = false;
  }
  if (m_bStructureRight) m_IO.Properties().NoteWrittenDefinitions();
  if (!m_bStructureRight) doc->m_bPropertiesChanged = false;
  return FinishLoadedMarks();
}

int tcODBCSave::FinishLoadedMarks() {
  for (tcEntry* e : m_aMarkLoaded)
    if (!m_IO.MarkNodeAsLoaded(e)) {
      tTerminateOnCacheError(&m_IO, "MarkNodeAsLoaded", __LINE__);
      return 0;
    }
  // This save is not someone else's change.
  m_IO.SetStamp(&tcODBC::tsStamps::document, m_tStamp);
  return 0;
}

// ---------------------------------------------------------------------------
// Restore, statistics

tcEntry* tcODBC::Restore(tcEntry* entry) {
  tcDebugInfo scope("ODBC_Restore");
  if (!entry || entry->IsNew() || !m_pDoc) return nullptr;
  const uint32_t id = entry->GetID();
  kwLog(L"Doing Restore - Lemma ID[%d]", static_cast<int>(id));
  const bool loaded = IsInLoadedSet(id), mine = m_Checkouts.Holds(id);
  if (loaded && mine) {
    tReporterOf(this).Message(teReportSeverity::Error,
                              L"Sorry, something went wrong. Please try close and re-open the document; if that "
                              L"doesn't help, try 'Tools / Reset Cache' and try again. If the problem persists "
                              L"please contact Quennell.");
    tSoftAssert(false, "ODBC", __LINE__, "nODBCRestoreInLoadedListAndCheckoutList==0");
    return nullptr;
  }
  if (loaded) {
    kwLog(L"An entry has been modified and restored without being checked out - [%ls] [%d]",
          entry->GetLemmaSignL().c_str(), static_cast<int>(id));
    tSoftAssert(false, "ODBC", __LINE__, "nODBCRestoreInLoadedListButNotCheckoutList==0");
  }
  {
    tcWriteLocker lock(m_pDoc->GetLock());
    m_Loaded.Clear(entry);
  }
  for (;;) {
    tcDbTable* t = m_Tables.At(tcODBCTables::T_ENTRIES);
    if (!t->StartRead("", t->Col("node_id") + " = ?", {tsDbValue::Int(static_cast<int32_t>(id))})) {
      if (Lost(GetMainConnection())) {
        if (Runner().HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
        return nullptr;
      }
      tAssert("ODBC", __LINE__, "StartRead");
      break;
    }
    if (t->GetRow()) {
      tcWriteLocker lock(m_pDoc->GetLock());
      tSetStoredHeader(entry, t->GetString(2).ToStdWstring(), t->GetInt(3));
    } else {
      tcLog::LogStr("Restore: LemmasTable GetRow() failed");
    }
    t->EndRead(true);
    break;
  }
  m_Connection.EndReadTransaction();
  bool invalidated = false;
  const bool reloaded = tcRelatedLoad(*this, m_Tables, m_Connection, m_Runner, m_Checkouts, m_Loaded, m_Poll, m_LostWork, entry,
                                      true, invalidated).Run(false);
  // A checked-out entry stays out of the loaded set; one whose check-out
  // went (a save that found it taken over) was read just now and counts as
  // loaded, so that no later load reads it once more.
  if (m_Checkouts.Holds(id)) MarkNodeAsNotLoaded(entry);
  if (invalidated) tAssert("ODBC", __LINE__, "!invalidated");
  entry->ClearEditedFlags();
  if (!reloaded)
    tReporterOf(this).Message(teReportSeverity::Warning,
                              tStrFormat(L"The entry could not be read again from the database. [%ls] [%d]",
                                         tcSavePlanner::DisplayName(entry).c_str(), static_cast<int>(id)));
  // Windows and scripts see the entry as stored (its list rows, its tree).
  if (entry->GetParent()) Evt_EntryChanged.Trigger(this, entry);
  return entry;
}

bool tcODBC::OptimiseIndexes() {
  tcDebugInfo scope("Optimise");
  for (;;) {
    const tcDbTable* order[] = {
        m_Tables.At(tcODBCTables::T_BLOCKS),       m_Tables.At(tcODBCTables::T_SORTORDERS),   m_Tables.At(tcODBCTables::T_ELEMENTS),
        m_Tables.At(tcODBCTables::T_ATTRIBUTES),   m_Tables.At(tcODBCTables::T_RELATIONS),    m_Tables.At(tcODBCTables::T_ENTITIES),
        m_Tables.At(tcODBCTables::T_LISTS),        m_Tables.At(tcODBCTables::T_LISTITEMS),    m_Tables.At(tcODBCTables::T_REFTYPES),
        m_Tables.At(tcODBCTables::T_REFLABELSETS), m_Tables.At(tcODBCTables::T_REFLABELS),    m_Tables.At(tcODBCTables::T_LABELSETS),
        m_Tables.At(tcODBCTables::T_LABELS),       m_Tables.At(tcODBCTables::T_SPECIALTYPES), m_Tables.At(tcODBCTables::T_STYLESETS),
        m_Tables.At(tcODBCTables::T_STYLES),       m_Tables.At(tcODBCTables::T_STYLESORDER),  m_Tables.At(tcODBCTables::T_STYLESMASKS),
        m_Tables.At(tcODBCTables::T_STYLESAUTONUMBER), m_Tables.At(tcODBCTables::T_DOCUMENT), m_Tables.At(tcODBCTables::T_SECTIONS),
        m_Tables.At(tcODBCTables::T_ENTRIES),      m_Tables.At(tcODBCTables::T_TREE),         m_Tables.NextID(),
        m_Tables.Users(),                  m_Tables.Info(),                   m_Tables.Checkouts()};
    bool ok = true;
    for (const tcDbTable* t : order)
      if (!t || !const_cast<tcDbTable*>(t)->UpdateStatistics()) {
        ok = false;
        break;
      }
    // A database made before it kept properties has no table of them.
    if (ok && m_Tables.Properties() && m_Tables.Properties()->IsOpen()) ok = m_Tables.Properties()->UpdateStatistics();
    if (ok) return true;
    if (Runner().HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return false;
  }
}
