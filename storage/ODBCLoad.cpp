// Opening a database document: the load sequence (LoadDictionaryPartial)
// and its steps: sort orders, structure, cross-reference types, plug-in
// blocks, styles, the info row, the document root with its sections and
// entry headers, the special types and the user's own check-outs.
//
// Every read has two check points for a lost connection: a read that
// cannot start, and the end of a table's rows. Where the connection broke
// and the reconnect worked, the step reads again (dropping what the block
// had built when the rows were already read); where it was given up the
// application is ending and the step goes on or fails as stated per step.
#include <wx/app.h>

#include <functional>
#include <map>
#include <set>

#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Hex.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/styles/Styles.h"
#include "storage/ODBC.h"
#include "storage/SchemaVersion.h"
#include "storage/HeaderLoader.h"
#include "storage/LoadSequence.h"
#include "storage/SQLiteTreeReader.h"
#include "storage/StructureLoader.h"
#include "storage/StylesLoader.h"
#include "fendcore/model/DTDEdit.h"
#include "storage/StorageUI.h"
#include "common/Reporters.h"

namespace {


// Blocks another part of the document rebuilds from tables of its own, or
// that belong to the database only; never kept as blocks.
const wchar_t* const kSkippedBlocks[] = {L"{E33DA21E-E356-4194-891D-789CC4200CF1}",
                                         L"{ACC2A635-58F9-434A-957F-589EF0952239}",
                                         L"{4F8C5DAE-D4BF-47EF-B2C7-C08140D4D296}"};


// Chunks of a binary object stored over several rows: hexadecimal texts
// joined, byte counts added up.
struct tsChunks {
  std::wstring hex;
  size_t size = 0;
  void Add(const tcDbTable& t) {
    hex += t.GetString(5).ToStdWstring();
    const int32_t n = t.GetInt(4);
    if (n > 0) size += static_cast<size_t>(n);
  }
  void Clear() {
    hex.clear();
    size = 0;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

void tcODBC::TakeTypeAndOpenUnchanged() {
  // A database that keeps no document type (made before it kept the
  // document's properties, or saved without one): the structure gives it,
  // as it did to the document that was saved here. That is no change of
  // the document.
  if (m_pDoc->GetDocumentType().empty()) m_pDoc->SetDocumentType(tDocumentTypeOfStructure(m_pDoc));
  // The document is as the database holds it: nothing to save, nothing to
  // ask about when it closes; its properties as they are now (the stored
  // ones and those the document declared itself) are no change to store.
  m_pDoc->ClearDirty();
  m_Properties.NoteOpened();
}

bool tIsUnstoredBlock(const tGUID& g) {
  for (const wchar_t* text : kSkippedBlocks)
    if (g == tGUIDFromString(text)) return true;
  return false;
}

void tcODBC::EndMainReadTransaction() {
  if (m_pDb && !m_pDb->IsConnectionLost() && tcDbTable::GetOpenTransactionCount(m_pDb.get()) == 0)
    m_pDb->RollbackTrans();
}

void tcODBC::TerminateOnCacheError(const char* what, int line) {
  kwLog(L"%hs failed [%ls] [%d], saving automatic backup and terminating.", what, L"ODBC", line);
  tReporterOf(this).Message(
      teReportSeverity::Error,
      L"An error occurred attempting to write to the cache file, a corrupted cache file can cause data "
      L"loss.\nThe program will now save an automatic backup of your work and close so that the corrupted "
      L"cache file can be removed.\nPlease contact support for further assistance.",
      L"Error");
  tiStorageWindows& windows = tService<tiStorageWindows>();
  windows.CreateAutoBackup();
  kwSaveErrorLog(0, L"ODBC");
  windows.ExitApplication();
}

// Outcome of a check point.
namespace {
enum teCheck { CHECK_GO_ON, CHECK_RETRY, CHECK_FAIL };
}

// A read that could not start: retry after a reconnect, else fail.
#define ODBC_START_CHECK() \
  (HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? CHECK_RETRY : CHECK_FAIL)
// The rows are read: read again after a reconnect; given up or intact, go
// on.
#define ODBC_END_CHECK() \
  (HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? CHECK_RETRY : CHECK_GO_ON)

tcDbTable* tcODBC::ReadTable(int index, const wxString& orderBy, const wxString& where,
                             const std::vector<tsDbValue>& params) {
  for (;;) {
    tcDbTable* t = m_aTables[index].get();
    if (t && t->StartRead(orderBy, where, params)) return t;
    if (HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return nullptr;
  }
}

wxString tcODBC::Q(const char* column) const { return m_aTables[T_DOCUMENT]->Col(column); }

// ---------------------------------------------------------------------------
// Sort orders, structure, cross-reference types, plug-in blocks

bool tcODBC::LoadSO() {
  for (;;) {
    tcDbTable* t = m_aTables[T_SORTORDERS].get();
    if (!t->StartRead(t->Col("sortorder") + " asc, " + t->Col("number") + " desc", "")) {
      if (ODBC_START_CHECK() == CHECK_FAIL) return false;
      while (m_pDoc->GetNumSortMethods() > 0) m_pDoc->DeleteSortMethod(0);
      continue;
    }
    tsChunks chunks;
    while (t->GetRow()) {
      chunks.Add(*t);
      if (t->GetInt(2) != 0) continue;
      std::vector<uint8_t> bytes;
      tGUID guid;
      const std::wstring name = t->GetString(3).ToStdWstring();
      if (!tStringToGUID(t->GetString(1).ToStdWstring(), guid) || !tHexToBin(chunks.hex, chunks.size, bytes)) {
        AddLoadProblem(teReportSeverity::Error,
                       L"The stored sort method \"" + name + L"\" is damaged and was left out.");
      } else {
        tcSortMethod* m = new tcSortMethod;
        m->Init(guid);
        m->InitUsingCfgData(bytes.data(), static_cast<unsigned>(bytes.size()));
        m->SetName(name);
        m_pDoc->AddSortMethod(m);
      }
      chunks.Clear();
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      while (m_pDoc->GetNumSortMethods() > 0) m_pDoc->DeleteSortMethod(0);
      continue;
    }
    return true;
  }
}

bool tcODBC::LoadDTD() { return tcStructureLoader(*this).Load(); }

bool tcODBC::LoadCrossRefs() {
  tcLog::LogStr("=== Load cross-reference types");
  tcDTD* dtd = m_pDoc->GetDTD();
  for (bool again = true; again;) {
    again = false;
    tcDbTable* t = ReadTable(T_REFTYPES, Q("sortorder"), "");
    if (!t) return false;
    while (t->GetRow()) {
      const int id = t->GetInt(0);
      const std::wstring name = t->GetString(1).ToStdWstring();
      if (!dtd->AddCrossRefType(new tcRefType(id, name)))
        AddLoadProblemF(teReportSeverity::Error, L"The cross-reference type %ls (%d) could not be added.", name.c_str(),
                        id);
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      while (dtd->GetNumCrossRefTypes() > 0) dtd->DeleteRefType(dtd->GetCrossRefTypeByIndex(0)->GetID());
      again = true;
    }
  }
  for (bool again = true; again;) {
    again = false;
    auto restart = [&]() {
      while (dtd->GetNumRefLabelSets() > 0) dtd->DeleteRefLabelSet(0);
      again = true;
    };
    tcDbTable* t = ReadTable(T_REFLABELSETS, Q("id"), "");
    if (!t) return false;
    while (t->GetRow()) dtd->AddRefLabelSet(t->GetString(1).ToStdWstring());
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      restart();
      continue;
    }
    t = ReadTable(T_REFLABELS, "", "");
    if (!t) return false;
    while (t->GetRow()) {
      tcRefLabelSet* set = dtd->GetRefLabelSet(t->GetInt(0));
      if (!set)
        AddLoadProblemF(teReportSeverity::Error,
                        L"A cross-reference label names a missing label set (%d) and was left out.", t->GetInt(0));
      else {
        set->SetLabel(t->GetInt(1), t->GetString(2).ToStdWstring());
        set->SetPlural(t->GetInt(1), t->GetString(3).ToStdWstring());
      }
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) restart();
  }
  return true;
}

bool tcODBC::LoadPlugins() {
  tcDbTable* t = m_aTables[T_BLOCKS].get();
  if (!t->StartRead(t->Col("sortorder") + ", " + t->Col("number"), "")) return false;
  tsChunks chunks;
  while (t->GetRow()) {
    chunks.Add(*t);
    const int32_t number = t->GetInt(2);
    if (number < 0) continue;
    tGUID guid;
    const std::wstring name = t->GetString(3).ToStdWstring();
    std::vector<uint8_t> bytes;
    if (!tStringToGUID(t->GetString(1).ToStdWstring(), guid) || !tHexToBin(chunks.hex, chunks.size, bytes))
      AddLoadProblem(teReportSeverity::Error, L"The stored block \"" + name + L"\" is damaged and was left out.");
    else if (!tIsUnstoredBlock(guid))
      m_pDoc->SetBlockLoad(guid, number, name, bytes.data(), bytes.size());
    chunks.Clear();
  }
  return !(m_pDb && m_pDb->IsConnectionLost());
}

// ---------------------------------------------------------------------------
// Styles

bool tcODBC::LoadStyles(bool allowReconnect) { return tcStylesLoader(*this, allowReconnect).Load(); }

// ---------------------------------------------------------------------------
// Info, document, special types, check-outs

bool tcODBC::LoadInfo(int32_t* lockUser) {
  tcLog::LogStr("=== Load dictionary info");
  tcDbTable* t;
  for (;;) {
    t = m_pInfo.get();
    if (t->StartRead("", "")) break;
    if (ODBC_START_CHECK() == CHECK_FAIL) return false;
  }
  if (!t->GetRow()) {
    // No row: the times are unknown and the lock is free.
    t->EndRead(true);
    if (lockUser) *lockUser = 0;
    return true;
  }
  const wxDateTime document = t->GetDateTime(0);
  SetDocumentModifiedTime(document);
  if (document.IsValid()) m_pDoc->SetTimestamp(document.GetTicks());
  SetStylesModifiedTime(t->GetDateTime(1));
  SetUsersModifiedTime(t->GetDateTime(2));
  SetPluginsModifiedTime(t->GetDateTime(3));
  SetDTDModifiedTime(t->GetDateTime(4));
  const int32_t holder = t->GetInt(5);
  t->EndRead(true);
  if (lockUser) {
    *lockUser = holder;
    return true;
  }
  return CheckLockAtOpen(holder);
}

bool tcODBC::CheckLockAtOpen(int32_t lockUser) {
  if (lockUser == 0) return true;
  if (static_cast<uint32_t>(lockUser) == m_Users.CurrentID()) {
    RequestDocLock();
    return true;
  }
  tcDbTable* users = m_pUsers.get();
  if (!users->StartRead("", users->Col("user_id") + " = ?", {tsDbValue::Int(lockUser)})) return false;
  if (!users->GetRow()) {
    users->EndRead(true);
    return true;
  }
  const bool loggedIn = users->GetInt(5) > 0;
  const std::wstring holder = users->GetString(1).ToStdWstring();
  users->EndRead(true);
  if (!loggedIn) return true;
  if (m_Users.ForceStaleLockHolderOff(lockUser, holder)) return true;
  AddLoadProblem(teReportSeverity::Error, tLocAboutDatasource("ODBC_OPEN_FAILED_LOCKED", m_sDSN));
  return false;
}

bool tcODBC::ReadsAheadOfLogOn() const {
  // A SQLite document whose log-on asks nothing about its text handling
  // (older schemas ask, and schema 2.0 documents are converted at the end).
  return m_pDoc && !m_pDoc->GetDictionary() && m_pDb && m_pDb->Dbms() == dbmsSQLITE &&
         !tSchemaHasOldTextHandling(m_fSchemaVersion) && !tVersionEqual(m_fSchemaVersion, 2.0f);
}

bool tcODBC::ODBCLoadDocument() { return tcHeaderLoader(*this).Load(); }

bool tcODBC::LoadST() {
  std::map<int, std::vector<tcAttributeDesc>> specials;
  for (bool again = true; again;) {
    again = false;
    specials.clear();
    const wxString where = Q("section_id") + " = ?";
    tcDbTable* t = ReadTable(T_SPECIALTYPES, "", where, {tsDbValue::Int(-1)});
    if (!t) return false;
    while (t->GetRow())
      specials[t->GetInt(1)].push_back(
          tcAttributeDesc(static_cast<uint32_t>(t->GetInt(3)), static_cast<uint32_t>(t->GetInt(2))));
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      again = true;
      continue;
    }
    for (int i = 0; i < m_pDoc->GetNumSections() && !again; ++i) {
      tcLanguage* s = m_pDoc->GetSection(i);
      s->m_aTEFields.clear();
      s->m_FreqDesc = tcAttributeDesc();
      s->m_aSenseDesc.clear();
      s->m_aDisplayTermDesc.clear();
      s->m_aNotesDesc.clear();
      t = m_aTables[T_SPECIALTYPES].get();
      if (!t->StartRead("", where, {tsDbValue::Int(static_cast<int32_t>(s->GetID()))})) {
        if (ODBC_START_CHECK() == CHECK_FAIL) return false;
        again = true;
        break;
      }
      auto addOnce = [](std::vector<tcAttributeDesc>& v, const tcAttributeDesc& d) {
        if (std::find(v.begin(), v.end(), d) == v.end()) v.push_back(d);
      };
      while (t->GetRow()) {
        const tcAttributeDesc d(static_cast<uint32_t>(t->GetInt(3)), static_cast<uint32_t>(t->GetInt(2)));
        switch (t->GetInt(1)) {
          case 0: addOnce(s->m_aTEFields, d); break;
          case 1: s->m_FreqDesc = d; break;
          case 2: addOnce(s->m_aSenseDesc, d); break;
          case 3: addOnce(s->m_aDisplayTermDesc, d); break;
          case 4: addOnce(s->m_aNotesDesc, d); break;
          default:
            AddLoadProblemF(teReportSeverity::Error, L"A special type of section %u has an unknown role (%d).",
                            s->GetID(), t->GetInt(1));
        }
      }
      if (ODBC_END_CHECK() == CHECK_RETRY) again = true;
    }
  }
  tcDTD* dtd = m_pDoc->GetDTD();
  while (dtd->GetNumSpecials() > 0) dtd->DeleteSpecial(dtd->GetSpecial(0)->GetID());
  for (auto& [id, descs] : specials)
    if (tcSpecialType* special = dtd->FindSpecial(id, true)) special->aDesc = std::move(descs);
  m_pDoc->UpdateSpecialsBlock();
  return true;
}

// ---------------------------------------------------------------------------
// The load sequence

int tcODBC::LoadDictionary(int& step) { return LoadDictionaryPartial(step); }

int tcODBC::LoadDictionaryPartial(int& step) { return tcLoadSequence(*this).Next(step); }
