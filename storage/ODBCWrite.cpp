// The saves: of the document or of some entries (tcODBCSave), and Save as,
// the first save of a document into a database, through the export of the
// whole document into it (tcNewDatabase); restoring an entry's stored
// state; the statistics.
#include <wx/thread.h>

#include <functional>
#include <optional>

#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Hex.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/render/Render.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/work/Locks.h"
#include "fendcore/events/Events.h"
#include "storage/EntryChanges.h"
#include "storage/NewDatabase.h"
#include "storage/ODBC.h"
#include "storage/ODBCSave.h"
#include "storage/RelatedLoad.h"
#include "storage/SchemaVersion.h"
#include "storage/StorageUI.h"
#include "common/Reporters.h"


int tcODBC::ExportDictionary(const std::wstring& path, const SExportOptions& options, tcProgress* progress) {
  tcDebugInfo scope("ODBCExport");
  if (!m_pDoc) return -1;
  return tcNewDatabase(*this, m_Connection, m_Tables, m_Runner, m_Writers, m_Properties, m_State, options)
      .Export(path, progress);
}

int tcODBC::SaveAs(const std::wstring& name, tcProgress* progress) {
  tcLog::LogStr("ODBCSaveAs");
  if (!m_pDoc) return -1;
  SetStamp(&tcODBC::tsStamps::document, wxDateTime::Now());
  tcUserManager* users = m_pDoc->GetUserManager();
  // The first save into a database: the users (the first administrator
  // among them) are set up in the users dialog. There is no built-in
  // account; a document still without users asks for its first
  // administrator when the users are written (WriteUsers).
  if (users->GetNumUsers() == 0) tService<tiStorageWindows>().SetUpUsers(m_pDoc);
  users->SetEnabled(true);
  users->SetAllowWithoutLogon(false);
  // The database document is worked on by a logged-on user.
  if (users->GetNumUsers() > 0 && !users->GetCurrentUser()) {
    std::wstring user = GetAuthUser(), password = GetAuthPassword();
    bool done = !user.empty() && users->Logon(user, password);
    while (!done && !(tApp() && tApp()->GetNoUserInteraction())) {
      if (!tReporterOf(this).AskLogon(g_LocEngine.FindTranslation("LOGON_TITLE"), user, password)) break;
      done = users->Logon(user, password);
    }
    std::fill(password.begin(), password.end(), L'D');
    if (!done) {
      AddSaveProblem(teReportSeverity::Error, loc::Tr("NEWDB_LOGON_NEEDED"));
      return -1;
    }
  }
  const int result = ExportDictionary(name, SExportOptions(), progress);
  if (result == -1) return result;
  for (int i = 0; i < m_pDoc->GetNumSections(); ++i) {
    tcLanguage* s = m_pDoc->GetSection(i);
    for (int j = 0; j < s->GetNumEntries(); ++j) {
      tcEntry* e = s->GetEntry(j);
      if (!MarkNodeAsLoaded(e)) {
        tTerminateOnCacheError(this, "MarkNodeAsLoaded", __LINE__);
        return 0;
      }
      e->ClearEditedFlags();
    }
  }
  m_pDoc->m_cUsersChanged = m_pDoc->m_cStylesChanged = m_pDoc->m_cStructureChanged = 0;
  m_pDoc->m_cBlocksChanged = m_pDoc->m_cSortOrdersChanged = m_pDoc->m_cDocumentChanged = 0;
  m_pDoc->m_cRefTypesChanged = 0;
  m_pDoc->m_bPropertiesChanged = false;
  // From now on the document lives here, with its user logged on (and
  // logged off again when this IO goes).
  if (tcUser* me = users->GetCurrentUser()) {
    m_Users.Sessions().Open(me->GetID(), 0);
    m_Users.NoteLoggedOn(me->GetID(), false);
    m_Users.ChangeLoggedOnCount(me->GetID(), 1);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Saves

int tcODBC::Save(std::vector<tcEntry*>& saved) {
  tcLog::LogStr(" Save");
  return RunSave(nullptr, saved);
}

int tcODBC::SaveEntries(const std::set<uint32_t>& ids, std::vector<tcEntry*>& saved, uint32_t client,
                        std::set<uint32_t>* leftOut) {
  tcLog::LogStr(" Save of some entries");
  if (!leftOut || !m_pDoc) return RunSave(&ids, saved, client);
  return SaveOrTakeBack(ids, saved, client, *leftOut, true);
}

void tcODBC::TakeBackEntries(const std::set<uint32_t>& ids, std::set<uint32_t>& leftOut) {
  tcLog::LogStr(" A save of some entries given up");
  std::vector<tcEntry*> saved;
  if (m_pDoc) SaveOrTakeBack(ids, saved, 0, leftOut, false);
}

int tcODBC::SaveOrTakeBack(const std::set<uint32_t>& ids, std::vector<tcEntry*>& saved, uint32_t client,
                           std::set<uint32_t>& leftOut, bool run) {
  // A client's save: a reconnect given up during it writes the window's
  // backup once what the client sent is taken back below, not with it.
  std::optional<tcODBCRunner::tcGiveUpAfter> giveUpAfter;
  if (client) giveUpAfter.emplace(m_Runner);
  // What each of them has to store: an entry new or changed here, or a
  // deletion.
  const tcEntriesToStore toStore(m_pDoc, &ids);
  const std::set<uint32_t>& pending = toStore.Pending();
  const std::set<uint32_t>& deleted = toStore.Deleted();
  const size_t before = saved.size();
  const int result = RunSave(&ids, saved, client, run);
  // A failed save stored nothing, and says so itself: what it was to store
  // is left out as a refused one is, read again as stored (its deletions
  // the save put back), so that no later save writes it for another user.
  std::set<uint32_t> written;
  if (result != 0) saved.resize(before);
  for (size_t i = before; i < saved.size(); ++i) written.insert(saved[i]->GetID());
  std::vector<tcEntry*> readAgain;
  {
    const tcReadLocker reading(m_pDoc->GetLock());
    for (uint32_t id : pending) {
      if (written.count(id)) continue;
      tcNode* n = m_pDoc->FindNodeInTree(id);
      // A deletion written is gone from the document; one refused is back
      // (one a failed save could not put back is left out all the same).
      if (deleted.count(id) && !n && result == 0) continue;
      leftOut.insert(id);
      if (n && n->GetClassType() == NODE_ENTRY && !static_cast<tcEntry*>(n)->IsNew() &&
          !deleted.count(id))
        readAgain.push_back(static_cast<tcEntry*>(n));
    }
  }
  for (tcEntry* e : readAgain) ReadAgainAsStored(e);
  return result;
}

int tcODBC::RunSave(const std::set<uint32_t>* only, std::vector<tcEntry*>& saved, uint32_t client, bool run) {
  if (!m_pDoc) return -1;
  // The warnings reach the user once the save is over (no lock held), after
  // the kept copies are in the document.
  const tcCallScopes::tcScope call(m_Calls);
  tcODBCSave save(*this, m_Tables, m_Connection, m_Runner, m_Writers, m_Users, m_Checkouts, m_Loaded, m_Properties,
                  m_Poll, m_LostWork, m_Calls, m_State, saved, only, client);
  return run ? save.Run() : save.GiveUp();
}

namespace {
const tcEntry* EntryIn(const tcDocument* doc, uint32_t id) {
  const tcNode* n = doc->FindNodeInTree(id);
  return n && n->GetClassType() == NODE_ENTRY ? static_cast<const tcEntry*>(n) : nullptr;
}
}  // namespace

tcEntriesToStore::tcEntriesToStore(const tcDocument* doc, const std::set<uint32_t>* only) {
  const tcReadLocker reading(doc->GetLock());
  for (const tsDeletedNode& d : doc->GetDeleted())
    if (!only || only->count(d.id)) m_Deleted.insert(d.id);
  m_Pending = m_Deleted;
  auto add = [this](const tcEntry* e) {
    if (e && (e->IsNew() || e->HasChanged())) m_Pending.insert(e->GetID());
  };
  if (only) {
    for (uint32_t id : *only) add(EntryIn(doc, id));
    return;
  }
  for (int i = 0; i < doc->GetNumSections(); ++i) {
    const tcLanguage* section = doc->GetSection(i);
    for (int j = 0; j < section->GetNumEntries(); ++j) add(section->GetEntry(j));
  }
}

std::set<uint32_t> tcEntriesToStore::Unstored(const tcDocument* doc) const {
  std::set<uint32_t> left;
  const tcReadLocker reading(doc->GetLock());
  for (uint32_t id : m_Pending) {
    const tcEntry* e = EntryIn(doc, id);
    // A deletion stored is gone; one refused is back in the document.
    if (m_Deleted.count(id) ? doc->FindNodeInTree(id) != nullptr : e && (e->IsNew() || e->HasChanged()))
      left.insert(id);
  }
  return left;
}

int tSaveEntriesAlone(tcIO* io, const std::set<uint32_t>& ids, uint32_t client, std::set<uint32_t>* leftOut) {
  tcODBC* database = tDatabaseIO(io);
  if (!database) return -2;
  std::vector<tcEntry*> saved;
  return database->SaveEntries(ids, saved, client, leftOut);
}

bool tTakeBackEntriesAlone(tcIO* io, const std::set<uint32_t>& ids, std::set<uint32_t>& leftOut) {
  tcODBC* database = tDatabaseIO(io);
  if (!database) return false;
  database->TakeBackEntries(ids, leftOut);
  return true;
}

// ---------------------------------------------------------------------------
// Restore, statistics

tcEntry* tcODBC::Restore(tcEntry* entry) {
  tcDebugInfo scope("ODBC_Restore");
  if (!entry || entry->IsNew() || !m_pDoc) return nullptr;
  const uint32_t id = entry->GetID();
  kwLog(L"Doing Restore - Lemma ID[%u]", id);
  const bool loaded = IsInLoadedSet(id), mine = m_Checkouts.Holds(id);
  if (loaded && mine) {
    tReporterOf(this).Message(teReportSeverity::Error, loc::Tr("DATABASE_RESTORE_HELD_AND_LOADED"));
    tSoftAssert(false, "ODBC", __LINE__, "nODBCRestoreInLoadedListAndCheckoutList==0");
    return nullptr;
  }
  if (loaded) {
    kwLog(L"An entry has been modified and restored without being checked out - [%ls] [%d]",
          entry->GetLemmaSignL().c_str(), static_cast<int>(id));
    tSoftAssert(false, "ODBC", __LINE__, "nODBCRestoreInLoadedListButNotCheckoutList==0");
  }
  return ReadAgainAsStored(entry) ? entry : nullptr;
}

bool tcODBC::ReadAgainAsStored(tcEntry* entry) {
  const uint32_t id = entry->GetID();
  {
    tcWriteLocker lock(m_pDoc->GetLock());
    m_Loaded.Clear(entry);
  }
  const bool lost = !ReadStoredHeader(entry);
  bool invalidated = false;
  const bool reloaded = !lost && tcRelatedLoad(*this, m_Tables, m_Connection, m_Runner, m_Checkouts, m_Loaded, m_Poll,
                                               m_LostWork, entry, true, invalidated).Run(false);
  // A checked-out entry stays out of the loaded set; one whose check-out
  // went (a save that found it taken over) was read just now and counts as
  // loaded, so that no later load reads it once more. One not read again
  // (the connection lost, a read refused) is left emptied and out of the
  // loaded set too, so that its next use reads it as stored.
  if (!reloaded || m_Checkouts.Holds(id)) MarkNodeAsNotLoaded(entry);
  // Held still (a client's check-out on the document server), an entry not
  // read again is read at its next load all the same: served as it stands,
  // it would be handed out emptied.
  if (!reloaded && m_Checkouts.Holds(id)) m_Loaded.MarkHeldUnread(id);
  if (invalidated) tAssert("ODBC", __LINE__, "!invalidated");
  // Read again or not, the entry holds no change of its own any more: no
  // later save writes what it held (a client's record that the server's
  // save failed to store would be written for the window's user).
  entry->ClearEditedFlags();
  // The user's changes went: another's save of it is news again.
  if (reloaded) m_Checkouts.ForgetToldChangedHere(id);
  if (!reloaded)
    tReporterOf(this).Message(teReportSeverity::Warning,
                              loc::TrFill("DATABASE_ENTRY_NOT_READ_AGAIN",
                                          {tcSavePlanner::DisplayName(entry), std::to_wstring(id)}));
  // Windows and scripts see the entry as stored (its list rows, its tree).
  if (entry->GetParent()) Evt_EntryChanged.Trigger(&Face(), entry);
  return !lost;
}

bool tcODBC::ReadStoredHeader(tcEntry* entry) {
  const uint32_t id = entry->GetID();
  bool lost = !GetMainConnection(), read = false;
  while (!lost) {
    tcDbTable* t = m_Tables.At(tcODBCTables::T_ENTRIES);
    if (!t->StartRead("", t->Col("node_id") + " = ?", {tsDbValue::Int(static_cast<int32_t>(id))})) {
      if (const tcDb* db = GetMainConnection(); !db || db->IsConnectionLost()) {
        if (db && Runner().HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
        lost = true;
        break;
      }
      tAssert("ODBC", __LINE__, "StartRead");
      break;
    }
    read = true;
    if (t->GetRow()) {
      tcWriteLocker lock(m_pDoc->GetLock());
      if (wxIsMainThread())
        tSetStoredHeader(entry, t->GetString(2).ToStdWstring(), t->GetInt(3));
      else
        tPlaceByStoredHeader(entry, t->GetString(2).ToStdWstring(), t->GetInt(3));
    } else {
      tcLog::LogStr("Restore: LemmasTable GetRow() failed");
    }
    t->EndRead(true);
    break;
  }
  m_Connection.EndReadTransaction();
  // Not read, the entry may show a header never stored (a client's the
  // server's save failed to store, as the lists show it): read with the
  // entry's next load, as its content is.
  if (read)
    m_Loaded.HeaderRead(id);
  else
    m_Loaded.MarkHeaderUnread(id);
  return !lost;
}

bool tcODBC::SaveUsers() {
  // Asked here, where the users are written, as a save asks it: a tool's
  // direct call gets no further than the user's stored right.
  bool may, read;
  {
    std::optional<tcStoredRightsAtWork> stored;
    read = m_Runner.ReadStoredRights(stored, m_pDoc, ODBC_CALL_SITE);
    may = m_pDoc && tUserHasPrivilege(PRIV_USERMANAGEMENT, m_pDoc);
  }
  if (!read) {
    kwLog(L"SaveUsers refused: the user's stored rights could not be read");
    m_LostWork.Warn(loc::Tr("ODBC_RIGHTS_NOT_READ"));
    return false;
  }
  if (!may) {
    kwLog(L"SaveUsers refused: the user may not manage the users");
    m_LostWork.Warn(loc::Tr("ODBCSAVE_USERS_REFUSED"));
    return false;
  }
  return m_Users.Save();
}

bool tcODBC::OptimiseIndexes() {
  // The statistics are every user's: they are written only for a user who
  // may repair the document, his rights as the store holds them, whoever
  // asks (the administration window and a script ask first).
  std::wstring refusal;
  {
    std::optional<tcStoredRightsAtWork> stored;
    if (!m_Runner.ReadStoredRightsOrTell(stored, m_pDoc, ODBC_CALL_SITE)) return false;
    refusal = tRepairRefusal(m_pDoc);
  }
  if (!refusal.empty()) {
    kwLog(L"OptimiseIndexes refused: %ls", refusal.c_str());
    tReporterOf(this).Message(teReportSeverity::Warning, refusal, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
    return false;
  }
  return m_Tables.UpdateStatistics();
}
