// Saving a database document: the changed definition tables and the
// changed, new and deleted entries in one transaction under the info
// table's lock; restoring an entry's stored state; the statistics.
//
// A save writes only what changed: the rows of new, deleted and changed
// entries and the definition groups whose change mark is set. Memory (edit
// flags, marks, check-outs, the deleted list) changes only after the commit,
// so a failed save is repeated whole by the next one.
#include <algorithm>
#include <map>
#include <functional>
#include <set>

#include "common/Modify.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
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
#include "storage/ODBC.h"
#include "storage/SchemaVersion.h"

namespace {

bool Lost(const tcDb* db) { return db && db->IsConnectionLost(); }

std::wstring CutForLog(std::wstring text, size_t n) {
  if (text.size() > n) text.resize(n);
  return text;
}

// An entry in logs and messages: its headword, or its id in brackets.
std::wstring DisplayName(const tcEntry* e) {
  const std::wstring lemma = e->GetLemmaSignL();
  return lemma.empty() ? L"(" + std::to_wstring(e->GetID()) + L")" : lemma;
}

// The steps of a definition group share one shape: begin the tables'
// transactions, empty them, write, end them (commit on success).
bool RunGroup(std::initializer_list<tcDbTable*> tables, const std::function<bool()>& write) {
  bool ok = true;
  for (tcDbTable* t : tables) ok = ok && t && t->StartAtomicTransaction();
  for (tcDbTable* t : tables) ok = ok && t->Delete("");
  ok = ok && write();
  for (tcDbTable* t : tables)
    if (t && t->IsInTransaction()) ok = t->EndAtomicTransaction(ok) && ok;
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// Definition tables

int tcODBC::SaveDTD() {
  if (!m_pDoc->m_cStructureChanged) return 0;
  tcLog::LogStr("SaveDTD");
  auto t = [this](int i) { return m_aTables[i].get(); };
  const bool ok = RunGroup({t(T_ATTRIBUTES), t(T_ELEMENTS), t(T_ENTITIES), t(T_SPECIALTYPES), t(T_LISTITEMS),
                            t(T_LISTS), t(T_LABELSETS), t(T_LABELS), t(T_RELATIONS)},
                           [this] {
                             if (!WriteDTD() || !m_pInfo->Update("n", L"dtd_modified")) return false;
                             m_tPendingDTD = m_pInfo->GetLastNow();
                             return true;
                           });
  return ok ? 1 : 2;
}

bool tcODBC::SaveSortOrders() {
  return RunGroup({m_aTables[T_SORTORDERS].get()}, [this] { return WriteSortOrders(); });
}

bool tcODBC::SaveDocumentAndSections() {
  return RunGroup({m_aTables[T_DOCUMENT].get(), m_aTables[T_SECTIONS].get()}, [this] {
    tcDictionary* dic = m_pDoc->GetDictionary();
    if (!dic) return false;
    // The stored schema version stays: rows are written in its layouts.
    if (!m_aTables[T_DOCUMENT]->InsertRow("????????", int32_t(dic->GetID()), dic->GetName().c_str(),
                                          dic->GetDescription().c_str(), dic->GetCreator().c_str(),
                                          dic->GetCopyright().c_str(), dic->GetURL().c_str(),
                                          double(m_fSchemaVersion), dic->GetSoundPath().c_str()))
      return false;
    for (int i = 0; i < m_pDoc->GetNumSections(); ++i) {
      tcLanguage* s = m_pDoc->GetSection(i);
      const int sort = s->GetSectionSortMethod() ? m_pDoc->GetSortMethodIndex(s->GetSectionSortMethod()) : -1;
      if (!m_aTables[T_SECTIONS]->InsertRow("?????", int32_t(s->GetID()), s->GetName().c_str(),
                                            int32_t(s->GetOptions()), s->GetAlphabetQuicklinks().c_str(),
                                            int32_t(sort)))
        return false;
    }
    return true;
  });
}

bool tcODBC::SaveBlocks() {
  return RunGroup({m_aTables[T_BLOCKS].get()}, [this] {
    if (!WritePlugins() || !m_pInfo->Update("n", L"blocks_modified")) return false;
    m_tPendingBlocks = m_pInfo->GetLastNow();
    return true;
  });
}

bool tcODBC::SaveStyles() {
  auto t = [this](int i) { return m_aTables[i].get(); };
  const bool ok = RunGroup({t(T_STYLES), t(T_STYLESORDER), t(T_STYLESETS), t(T_STYLESMASKS), t(T_STYLESAUTONUMBER)},
                           [this] {
                             if (!WriteStyles() || !m_pInfo->Update("n", L"styles_modified")) return false;
                             m_tPendingStyles = m_pInfo->GetLastNow();
                             return true;
                           });
  if (!ok) AddSaveProblem(teReportSeverity::Error, L"Error writing styles table");
  return ok;
}

bool tcODBC::SaveReferenceTypes() {
  // The tables are written again whole: first the plurals they hold, which
  // another client may have stored and this document may not know.
  tRefPlurals stored;
  std::vector<std::wstring> names;
  tcDbTable *sets = m_aTables[T_REFLABELSETS].get(), *labels = m_aTables[T_REFLABELS].get();
  if (!sets->StartRead(sets->Col("id"), "")) return false;
  while (sets->GetRow()) names.push_back(sets->GetString(1).ToStdWstring());
  sets->EndRead(true);
  if (!labels->StartRead("", "")) return false;
  while (labels->GetRow()) {
    const int32_t set = labels->GetInt(0);
    const std::wstring plural = labels->GetString(3).ToStdWstring();
    if (set >= 0 && set < static_cast<int32_t>(names.size()) && !plural.empty())
      stored[{names[static_cast<size_t>(set)], labels->GetInt(1)}] = plural;
  }
  labels->EndRead(true);
  if (Lost(m_pDb.get())) return false;
  return RunGroup({m_aTables[T_REFTYPES].get(), sets, labels},
                  [this, &stored] { return WriteRefLabelSets(&stored) && WriteRefDescs(); });
}

// ---------------------------------------------------------------------------
// Save

// Copies of entries whose changes could not be written (their check-out
// went to another session of the account, an administrator gave it back,
// or someone else deleted the entry): taken as the user left them, before
// the stored form is read again or the entry goes, and put into the
// document as new entries once the outermost call is over (new entries take
// ids, which cannot be claimed inside a save's transaction). The user is
// told of each.
class tcODBC::tcKeptCopies {
 public:
  tcKeptCopies(tcODBC& io) : m_IO(io) {}
  ~tcKeptCopies() {
    if (m_aCopies.empty()) return;
    tcDocument* doc = m_IO.m_pDoc;
    std::wstring names;
    std::vector<tcEntry*> added;
    {
      tcWriteLocker lock(doc->GetLock());
      for (tsCopy& c : m_aCopies) {
        tcCloneContext ctx;
        ctx.pSourceDoc = doc;
        ctx.pTargetDoc = doc;
        tcNode* node = c.copy->CloneTree(ctx);
        if (!node || !node->IsKindOfClass(NODE_ENTRY)) {
          delete node;
          kwLog(L"The copy of the entry %ls could not be made", c.name.c_str());
          continue;
        }
        tcEntry* entry = static_cast<tcEntry*>(node);
        // The next homonym number of its headword (0 when the headword is
        // no other entry's): the entries already there keep theirs (the
        // original is someone else's now).
        int number = 0;
        const std::wstring lemma = entry->GetLemmaSignL();
        for (int i = c.section->LowerBound(lemma, 0); i < c.section->GetNumEntries(); ++i) {
          tcEntry* other = c.section->GetEntry(i);
          if (!other || other->GetLemmaSignL() != lemma) break;
          number = std::max({number, 1, other->GetHomNum() + 1});
        }
        entry->SetHomNum(number);
        c.section->InsertEntry(entry);
        c.section->m_bRebuildRefCache = true;
        entry->SetNew(true);
        entry->SetChanged(true, true);
        added.push_back(entry);
        names += (names.empty() ? L"" : L", ") + c.name + (number ? L" (" + std::to_wstring(number) + L")" : L"");
      }
    }
    // Announced as a new entry; the homonyms already there keep their
    // numbers (no renumbering: that would change the original).
    if (!added.empty()) doc->SetDirty();
    for (tcEntry* e : added) Evt_LemmaInserted.Trigger(nullptr, e);
    if (!names.empty())
      m_IO.m_LostWork.Warn(L"Your version of each of these entries was kept as a new entry under the same "
                           L"headword, with the next homonym number where others have it: " + names +
                           L". Compare it with the stored entry and keep what you need; it is saved into the "
                           L"database with your next save.");
  }
  // A detached copy of the entry as it is now.
  void Keep(tcEntry* entry, const std::wstring& name) {
    tcLanguage* section = entry->GetSection();
    tcCloneContext ctx;
    ctx.pSourceDoc = m_IO.m_pDoc;
    std::unique_ptr<tcNode> copy(entry->CloneTree(ctx));
    if (!section || !copy) {
      kwLog(L"No copy could be taken of the entry %ls", name.c_str());
      return;
    }
    m_aCopies.push_back({section, std::move(copy), name});
  }

 private:
  struct tsCopy {
    tcLanguage* section;
    std::unique_ptr<tcNode> copy;
    std::wstring name;
  };
  tcODBC& m_IO;
  std::vector<tsCopy> m_aCopies;
};

void tcODBC::KeepCopy(tcEntry* entry, const std::wstring& name) {
  if (m_pKeptCopies) m_pKeptCopies->Keep(entry, name);
}

tcODBC::tcCallScope::tcCallScope(tcODBC& io) : m_Hold(io.m_LostWork), m_IO(io) {
  if (m_IO.m_nCallDepth++ == 0) m_IO.m_pKeptCopies = new tcKeptCopies(m_IO);
}

tcODBC::tcCallScope::~tcCallScope() {
  // The copies first: their warning goes out with the others when the hold
  // ends after this body.
  if (--m_IO.m_nCallDepth > 0) return;
  tcKeptCopies* kept = m_IO.m_pKeptCopies;
  m_IO.m_pKeptCopies = nullptr;
  delete kept;
}

int tcODBC::Save(std::vector<tcEntry*>& saved) {
  tcLog::LogStr(" Save");
  if (!m_pDoc || !m_pDb) return -1;
  // The warnings reach the user once the save is over (no lock held), after
  // the kept copies are in the document.
  const tcCallScope call(*this);
  if (tVersionLess(m_fSchemaVersion, 3.1f) && tVersionEqual(m_fSchemaVersion, 2.0f)) {
    AddSaveProblem(teReportSeverity::Error,
                   L"Cannot save to same database when performing a schema update, please save to a new "
                   L"database(different prefix) or to a  zvdict file.");
    return -1;
  }
  tcDocument* doc = m_pDoc;
  FollowFirstTerms();
  for (;;) {  // restart point after a reconnect: nothing was committed
    m_tPendingDTD = m_tPendingBlocks = m_tPendingStyles = m_tPendingUsers = wxDateTime();
    tcDbTable* info = m_pInfo.get();
    tcDbTable *entries = m_aTables[T_ENTRIES].get(), *tree = m_aTables[T_TREE].get(), *checkouts = m_pCheckouts.get();
    // Tables replaced under the save stay valid (retired): rolling them
    // back does nothing.
    auto rollBackAll = [&]() { RollBack({entries, tree, checkouts, info}); };
    const uint64_t generation = m_nConnectionGeneration;
    bool unreachable = false;
    // Who may retry: a failure on a lost connection reconnects and starts
    // again, and so does a step that reconnected on its own (the tables
    // this attempt holds are gone with their transaction); 1 restart, 0 fail.
    auto retry = [&]() -> int {
      if (generation != m_nConnectionGeneration && m_pDb && !Lost(m_pDb.get())) {
        tcLog::LogStr("The connection was replaced during the save: starting again");
        rollBackAll();
        return 1;
      }
      if (!Lost(m_pDb.get())) return 0;
      rollBackAll();
      if (HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) return 1;
      // The step's own message would name a cause that is not the one.
      unreachable = true;
      AddSaveProblem(teReportSeverity::Error,
                     L"The database could not be reached: nothing was saved. Your changes are still in the "
                     L"document.");
      return 0;
    };
    info->StartAtomicTransaction();
    if (!info->LockTableForExclusiveWrite()) {
      if (retry()) continue;
      if (!unreachable)
        AddSaveProblem(teReportSeverity::Error,
                       L"Save lock is busy. This could indicate someone else is busy saving data - please try again "
                       L"shortly.");
      rollBackAll();
      return -1;
    }
    bool invalidated = false;
    if (!CheckDocUpToDate(nullptr, invalidated) && Lost(m_pDb.get())) {
      if (retry()) continue;
      rollBackAll();
      return -1;
    }
    // An entry held here whose check-out row has gone was saved from
    // another session of this account (or given back by a force logoff):
    // that save stands, this copy is read again and not written.
    if (!m_CheckedOut.empty()) {
      std::set<uint32_t> held;
      bool read = checkouts->StartRead("", checkouts->Col("user_id") + " = ?",
                                       {tsDbValue::Int(static_cast<int32_t>(CurrentUserID()))});
      if (read) {
        while (checkouts->GetRow()) held.insert(static_cast<uint32_t>(checkouts->GetInt(0)));
        checkouts->EndRead(true);
        read = !Lost(m_pDb.get());
      }
      if (!read) {
        if (retry()) continue;
        if (!unreachable) AddSaveProblem(teReportSeverity::Error, L"The check-outs could not be read.");
        rollBackAll();
        return -1;
      }
      // An entry deleted here is gone from memory: its id is all there is.
      std::set<uint32_t> deletedHere;
      for (const tsDeletedNode& d : doc->GetDeleted()) deletedHere.insert(d.id);
      std::vector<tcEntry*> gone;
      std::wstring names;
      for (auto c = m_CheckedOut.begin(); c != m_CheckedOut.end();) {
        if (!held.count(c->first) && deletedHere.count(c->first)) {
          m_NotDeleted.insert(c->first);
          names += std::wstring(names.empty() ? L"" : L", ") + L"(" + std::to_wstring(c->first) + L")";
          c = m_CheckedOut.erase(c);
          continue;
        }
        if (!held.count(c->first) && c->second && c->second->IsKindOfClass(NODE_ENTRY))
          gone.push_back(static_cast<tcEntry*>(c->second));
        ++c;
      }
      for (tcEntry* e : gone) {
        m_CheckedOut.erase(e->GetID());
        if (e->HasChanged()) {
          names += (names.empty() ? L"" : L", ") + DisplayName(e);
          KeepCopy(e, DisplayName(e));
        }
        Restore(e);
      }
      if (generation != m_nConnectionGeneration) {
        if (retry()) continue;
        rollBackAll();
        return -1;
      }
      if (!names.empty())
        m_LostWork.Warn(L"These entries were saved or taken over in another session of your user, or given back "
                        L"by an administrator, while you had them checked out here: that session keeps them, and "
                        L"your changes to them were not saved. [" + names + L"]");
    }
    if (!info->Update("n", L"document_modified")) {
      if (retry()) continue;
      if (!unreachable) AddSaveProblem(teReportSeverity::Error, L"Failed to update info table.");
      rollBackAll();
      return -1;
    }
    // The stamp moves strictly forward (two saves in one millisecond would
    // look like one to the others' polls), and the info row holds exactly
    // the time the entries get.
    wxDateTime T = info->GetLastNow();
    if (m_tDocumentModified.IsValid() && !T.IsLaterThan(m_tDocumentModified))
      T = m_tDocumentModified + wxTimeSpan::Milliseconds(1);
    const wxString stamp = entries->FormatDateTime(T);
    if (!info->Update("d", L"document_modified", stamp.wc_str())) {
      if (retry()) continue;
      if (!unreachable) AddSaveProblem(teReportSeverity::Error, L"Failed to update info table.");
      rollBackAll();
      return -1;
    }
    kwLog(L"Save Timestamp [%ls]", stamp.wc_str());
    const tsDbTimestamp when = tcDbTable::DateTimeToTimestamp(T);

    // Other threads may read the document while its rows are written.
    std::unique_ptr<tcReadLocker> reading(new tcReadLocker(doc->GetLock()));
    // Definition groups: those whose mark is set, all of them after the
    // structure changed.
    const int dtd = SaveDTD();
    if (dtd == 2) {
      if (retry()) continue;
      rollBackAll();
      return -1;
    }
    const bool all = dtd == 1;
    struct tsGroup {
      bool run;
      std::function<bool()> save;
    };
    const tsGroup groups[] = {
        {all || doc->m_cSortOrdersChanged, [this] { return SaveSortOrders(); }},
        {all || doc->m_cSortOrdersChanged || doc->m_cDocumentChanged, [this] { return SaveDocumentAndSections(); }},
        {all || doc->m_cBlocksChanged, [this] { return SaveBlocks(); }},
        {all || doc->m_cStylesChanged, [this] { return SaveStyles(); }},
        {all || doc->m_cUsersChanged, [this] { return SaveUsers(); }},
        {all || doc->m_cRefTypesChanged, [this] { return SaveReferenceTypes(); }},
    };
    bool definitionsOk = true;
    for (const tsGroup& g : groups)
      if (g.run && !g.save()) {
        definitionsOk = false;
        break;
      }
    if (!definitionsOk) {
      reading.reset();
      if (retry()) continue;
      rollBackAll();
      return -1;
    }

    // The entries to write.
    std::vector<tcEntry*> fresh, changed, partial, markLoaded;
    for (int i = 0; i < doc->GetNumSections(); ++i) {
      tcLanguage* s = doc->GetSection(i);
      for (int j = 0; j < s->GetNumEntries(); ++j) {
        tcEntry* e = s->GetEntry(j);
        if (e->IsNew())
          fresh.push_back(e);
        else if (e->HasChanged() && IsNodeLoaded(e))
          changed.push_back(e);
        else if (e->HasChanged())
          partial.push_back(e);
      }
    }
    const std::vector<tsDeletedNode> deleted = doc->GetDeleted();
    // Deleted entries are gone from memory: their ids only.
    std::set<uint32_t> deletedIDs;
    for (const tsDeletedNode& d : deleted) deletedIDs.insert(d.id);
    // An entry changed in memory here that this IO does not hold may be
    // held by someone else (another user, or another session of this
    // account) who is working on it: writing its rows would end their
    // check-out, so that their save would then be refused and their changes
    // read over with these. It is left out and named; the changes stay
    // here, unsaved. (A deletion goes ahead: the holder's poll tells them
    // the entry has gone. An entry not in memory only gets its number.)
    std::set<uint32_t> heldElsewhere;
    std::wstring heldNames;
    // The check-outs are read once (node -> holder) where some entry needs
    // them.
    std::map<uint32_t, int32_t> holders;
    bool checkoutsRead = true;
    bool unheld = false;
    for (const std::vector<tcEntry*>* list : {&changed, &partial})
      for (tcEntry* e : *list) unheld = unheld || !m_CheckedOut.count(e->GetID());
    if (unheld) {
      checkoutsRead = checkouts->StartRead("", "");
      if (checkoutsRead) {
        while (checkouts->GetRow()) holders[static_cast<uint32_t>(checkouts->GetInt(0))] = checkouts->GetInt(1);
        checkouts->EndRead(true);
        checkoutsRead = !Lost(m_pDb.get());
      }
    }
    auto checkHeld = [&](uint32_t id, const std::wstring& name) {
      if (!checkoutsRead || m_CheckedOut.count(id)) return;
      const auto it = holders.find(id);
      if (it == holders.end()) return;
      tcCheckout row;
      FillCheckout(row, CHECKOUT_OTHER, it->second, wxDateTime());
      heldElsewhere.insert(id);
      heldNames += (heldNames.empty() ? L"" : L", ") + name + L" (" + row.sUser + L")";
    };
    for (tcEntry* e : changed) checkHeld(e->GetID(), CutForLog(DisplayName(e), 500));
    if (!checkoutsRead) {
      reading.reset();
      if (retry()) continue;
      if (!unreachable) AddSaveProblem(teReportSeverity::Error, L"The check-outs could not be read.");
      rollBackAll();
      return -1;
    }
    if (!heldElsewhere.empty()) {
      changed.erase(std::remove_if(changed.begin(), changed.end(),
                                   [&](tcEntry* e) { return heldElsewhere.count(e->GetID()) != 0; }),
                    changed.end());
      m_LostWork.Warn(L"These entries are checked out by someone else, who may be changing them: your changes "
                      L"to them were not saved; they are kept in this window. [" + heldNames + L"]");
    }
    const int total = static_cast<int>(fresh.size() + deleted.size() + changed.size() + partial.size());
    const std::unique_ptr<tcProgress> progress = tReporterOf(this).StartProgress(
        g_LocEngine.FindTranslation("DOC_SAVING"), L"0/" + std::to_wstring(total) + std::wstring(69, L' '), total, 231);
    int count = 0;
    auto step = [&](const std::wstring& name) {
      ++count;
      progress->Update(count, std::to_wstring(count) + L"/" + std::to_wstring(total) + L" " + CutForLog(name, 100));
    };
    checkouts->StartAtomicTransaction();
    entries->StartAtomicTransaction();
    tree->StartAtomicTransaction();
    bool ok = true;
    auto fail = [&](const std::wstring& message) {
      if (!Lost(m_pDb.get())) AddSaveProblem(teReportSeverity::Error, message);
      ok = false;
    };
    const wxString checkoutWhere = checkouts->Col("node_id") + " = ";
    const wxString treeWhere = tree->IndexedCol("entry_id") + " = ";
    auto quoted = [](uint32_t id) { return wxString::Format("'%u'", id); };

    // New entries.
    if (!tree->StartBulkInsert()) ok = false;
    for (tcEntry* e : fresh) {
      if (!ok) break;
      const std::wstring name = CutForLog(DisplayName(e), 500);
      kwLog(L"ODBC: Saving new entry: %ls", name.c_str());
      tcLanguage* s = e->GetSection();
      if (!entries->InsertRow("??????", int32_t(e->GetID()), int32_t(s ? s->GetID() : 0), e->GetLemmaSignL().c_str(),
                              int32_t(e->GetHomNum()), int32_t(0), &when)) {
        fail(L"Entry INSERT failed on entry: " + name);
        break;
      }
      if (!SaveNode(e, e->GetID(), 0)) {
        fail(L"Node save failed on entry: " + name);
        break;
      }
      markLoaded.push_back(e);
      step(name);
    }
    if (!tree->EndBulkInsert()) ok = false;
    // Deleted entries keep their row, marked and stamped, so that the
    // other users' polls learn of it.
    for (const tsDeletedNode& d : deleted) {
      if (!ok) break;
      if (m_NotDeleted.count(d.id)) continue;
      const std::wstring name = L"(" + std::to_wstring(d.id) + L")";
      kwLog(L"ODBC: Deleting node: %ls", name.c_str());
      if (!checkouts->Delete(checkoutWhere + wxString::Format("%u", d.id))) {
        fail(L"Checkout table delete failed on node: " + name);
        break;
      }
      if (!entries->Update("idWi", L"deleted", int32_t(1), L"modified", stamp.wc_str(), L"node_id", int32_t(d.id))) {
        fail(L"UPDATE failed on deleting node: " + name);
        break;
      }
      if (!tree->Delete(treeWhere + quoted(d.id))) {
        fail(L"Tree table delete failed while deleting node: " + name);
        break;
      }
      step(name);
    }
    // Changed entries in memory: their rows are written again.
    if (ok && !tree->StartBulkInsert()) ok = false;
    for (tcEntry* e : changed) {
      if (!ok) break;
      const std::wstring name = CutForLog(DisplayName(e), 500);
      kwLog(L"ODBC: Saving modified entry: %ls", name.c_str());
      tcLanguage* s = e->GetSection();
      if (!checkouts->Delete(checkoutWhere + wxString::Format("%u", e->GetID()))) {
        fail(L"Checkout delete failed on entry: " + name);
        break;
      }
      if (!entries->Update("idiisWi", L"deleted", int32_t(0), L"modified", stamp.wc_str(), L"section_id",
                           int32_t(s ? s->GetID() : 0), L"number", int32_t(e->GetHomNum()), L"name",
                           e->GetLemmaSignL().c_str(), L"node_id", int32_t(e->GetID()))) {
        fail(L"UPDATE failed on entry: " + name);
        break;
      }
      // The delete runs at once; the entry's new rows reach the server
      // later, with the bulk insert.
      if (!tree->Delete(treeWhere + quoted(e->GetID()))) {
        fail(L"TreeTable delete failed on entry: " + name);
        break;
      }
      if (!SaveNode(e, e->GetID(), 0)) {
        fail(L"Failed to save node to database for entry: " + name);
        break;
      }
      step(name);
    }
    if (!tree->EndBulkInsert()) ok = false;
    // Entries whose content is not in memory: only their number changed.
    for (tcEntry* e : partial) {
      if (!ok) break;
      const std::wstring name = CutForLog(DisplayName(e), 500);
      kwLog(L"ODBC: Saving modified partial entry: %ls", name.c_str());
      if (!entries->Update("diWi", L"modified", stamp.wc_str(), L"number", int32_t(e->GetHomNum()), L"node_id",
                           int32_t(e->GetID()))) {
        fail(L"UPDATE failed on entry: " + name);
        break;
      }
      step(name);
    }
    // Every check-out of this IO ends with the save.
    for (const auto& c : m_CheckedOut) {
      if (!ok) break;
      if (!checkouts->Delete(checkoutWhere + wxString::Format("%u", c.first))) ok = false;
      if (dtd != 1 && !deletedIDs.count(c.first)) markLoaded.push_back(static_cast<tcEntry*>(c.second));
    }
    reading.reset();
    if (!ok) {
      if (retry()) continue;
      rollBackAll();
      return -1;
    }
    // SQLite commits into the file it has open also when that file was
    // deleted, moved or its folder removed meanwhile: the rows would be in
    // no file at the document's path.
    if (!m_DatabaseFile.path.empty() && !m_DatabaseFile.IsAtPath()) {
      rollBackAll();
      AddSaveProblem(teReportSeverity::Error,
                     L"The database file " + tFromUTF8(m_DatabaseFile.path) +
                         L" is no longer there (deleted, moved, or its folder removed): nothing was saved. Your "
                         L"changes are still in the document; save it under another name to keep them.");
      return -1;
    }
    // Commit: info, opened first, closes last and commits the connection.
    bool committed = true;
    for (tcDbTable* t : {entries, tree, checkouts, info})
      if (committed && !t->EndAtomicTransaction(true)) committed = false;
    if (!committed) {
      const bool lost = Lost(m_pDb.get()) || generation != m_nConnectionGeneration;
      if (retry()) continue;
      if (lost) return -1;
      rollBackAll();
      AddSaveProblem(teReportSeverity::Error, L"Unexpected error during save: the database did not take the changes, "
                                              L"nothing was saved. Please report this to an administrator.");
      return -1;
    }
    EndMainReadTransaction();

    // Bookkeeping, now that the database holds it all.
    tcWriteLocker writing(doc->GetLock());
    for (tcEntry* e : changed) {
      e->ClearEditedFlags();
      saved.push_back(e);
      if (dtd == 1) {
        markLoaded.push_back(e);
      } else if (!m_CheckedOut.count(e->GetID())) {
        kwLog(L"An entry has been modified and saved without being checked out - [%ls] [%d]",
              CutForLog(e->GetLemmaSignL(), 500).c_str(), static_cast<int>(e->GetID()));
        markLoaded.push_back(e);
      }
    }
    for (const auto& c : m_CheckedOut) m_StatusCache.erase(c.first);
    m_CheckedOut.clear();
    m_HeadwordsAsFirstTerm.clear();
    for (const tsDeletedNode& d : deleted) {
      m_StatusCache.erase(d.id);
      m_Loaded.erase(d.id);
    }
    doc->ClearDeleted();
    m_NotDeleted.clear();
    for (tcEntry* e : fresh) {
      e->ClearEditedFlags();
      saved.push_back(e);
    }
    // The marks of the groups written; reference types too.
    if (all || doc->m_cSortOrdersChanged) doc->m_cSortOrdersChanged = 0;
    if (all || doc->m_cDocumentChanged) doc->m_cDocumentChanged = 0;
    for (uint8_t* mark : {&doc->m_cStructureChanged, &doc->m_cBlocksChanged, &doc->m_cStylesChanged,
                          &doc->m_cUsersChanged, &doc->m_cRefTypesChanged})
      *mark = 0;
    if (m_tPendingDTD.IsValid()) SetDTDModifiedTime(m_tPendingDTD);
    if (m_tPendingBlocks.IsValid()) SetPluginsModifiedTime(m_tPendingBlocks);
    if (m_tPendingStyles.IsValid()) SetStylesModifiedTime(m_tPendingStyles);
    if (m_tPendingUsers.IsValid()) SetUsersModifiedTime(m_tPendingUsers);
    for (tcEntry* e : markLoaded)
      if (!MarkNodeAsLoaded(e)) {
        TerminateOnCacheError("MarkNodeAsLoaded", __LINE__);
        return 0;
      }
    // This save is not someone else's change.
    SetDocumentModifiedTime(T);
    return 0;
  }
}

// ---------------------------------------------------------------------------
// Restore, statistics

tcEntry* tcODBC::Restore(tcEntry* entry) {
  tcDebugInfo scope("ODBC_Restore");
  if (!entry || entry->IsNew() || !m_pDoc) return nullptr;
  const uint32_t id = entry->GetID();
  kwLog(L"Doing Restore - Lemma ID[%d]", static_cast<int>(id));
  const bool loaded = IsInLoadedSet(id), mine = IsOwnCheckout(id);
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
    ClearNode(entry);
  }
  for (;;) {
    tcDbTable* t = m_aTables[T_ENTRIES].get();
    if (!t->StartRead("", t->Col("node_id") + " = ?", {tsDbValue::Int(static_cast<int32_t>(id))})) {
      if (Lost(m_pDb.get())) {
        if (HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
        return nullptr;
      }
      tAssert("ODBC", __LINE__, "StartRead");
      break;
    }
    if (t->GetRow()) {
      tcWriteLocker lock(m_pDoc->GetLock());
      UpdateLemmaFromRow(entry, *t);
    } else {
      tcLog::LogStr("Restore: LemmasTable GetRow() failed");
    }
    t->EndRead(true);
    break;
  }
  EndMainReadTransaction();
  bool invalidated = false;
  const bool reloaded = LoadEntryAndRelated(entry, invalidated, true, false);
  // A checked-out entry stays out of the loaded set; one whose check-out
  // went (a save that found it taken over) was read just now and counts as
  // loaded, so that no later load reads it once more.
  if (IsOwnCheckout(id)) MarkNodeAsNotLoaded(entry);
  if (invalidated) tAssert("ODBC", __LINE__, "!invalidated");
  entry->ClearEditedFlags();
  if (!reloaded)
    tReporterOf(this).Message(teReportSeverity::Warning,
                              tStrFormat(L"The entry could not be read again from the database. [%ls] [%d]",
                                         DisplayName(entry).c_str(), static_cast<int>(id)));
  // Windows and scripts see the entry as stored (its list rows, its tree).
  if (entry->GetParent()) Evt_EntryChanged.Trigger(this, entry);
  return entry;
}

bool tcODBC::OptimiseIndexes() {
  tcDebugInfo scope("Optimise");
  for (;;) {
    const tcDbTable* order[] = {
        m_aTables[T_BLOCKS].get(),       m_aTables[T_SORTORDERS].get(),   m_aTables[T_ELEMENTS].get(),
        m_aTables[T_ATTRIBUTES].get(),   m_aTables[T_RELATIONS].get(),    m_aTables[T_ENTITIES].get(),
        m_aTables[T_LISTS].get(),        m_aTables[T_LISTITEMS].get(),    m_aTables[T_REFTYPES].get(),
        m_aTables[T_REFLABELSETS].get(), m_aTables[T_REFLABELS].get(),    m_aTables[T_LABELSETS].get(),
        m_aTables[T_LABELS].get(),       m_aTables[T_SPECIALTYPES].get(), m_aTables[T_STYLESETS].get(),
        m_aTables[T_STYLES].get(),       m_aTables[T_STYLESORDER].get(),  m_aTables[T_STYLESMASKS].get(),
        m_aTables[T_STYLESAUTONUMBER].get(), m_aTables[T_DOCUMENT].get(), m_aTables[T_SECTIONS].get(),
        m_aTables[T_ENTRIES].get(),      m_aTables[T_TREE].get(),         m_pNextID.get(),
        m_pUsers.get(),                  m_pInfo.get(),                   m_pCheckouts.get()};
    bool ok = true;
    for (const tcDbTable* t : order)
      if (!t || !const_cast<tcDbTable*>(t)->UpdateStatistics()) {
        ok = false;
        break;
      }
    if (ok) return true;
    if (HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return false;
  }
}
