// The load steps of a database document: sort orders, structure,
// cross-reference types, plug-in blocks, styles, the info row, the
// document root with its sections and entry headers, the special types.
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
#include "storage/LoadSteps.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "storage/DocLockRequest.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCState.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"
#include "storage/StoredProperties.h"
#include "storage/odbc/Db.h"
#include "storage/odbc/DbTable.h"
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

void tcLoadSteps::Finish() {
  // A database that keeps no document type (made before it kept the
  // document's properties, or saved without one): the structure gives it,
  // as it did to the document that was saved here. That is no change of
  // the document.
  if (m_IO.GetDoc()->GetDocumentType().empty()) m_IO.GetDoc()->SetDocumentType(tDocumentTypeOfStructure(m_IO.GetDoc()));
  // The document is as the database holds it: nothing to save, nothing to
  // ask about when it closes; its properties as they are now (the stored
  // ones and those the document declared itself) are no change to store.
  m_IO.GetDoc()->ClearDirty();
  m_Properties.NoteOpened();
}

bool tIsUnstoredBlock(const tGUID& g) {
  for (const wchar_t* text : kSkippedBlocks)
    if (g == tGUIDFromString(text)) return true;
  return false;
}

// Outcome of a check point.
namespace {
enum teCheck { CHECK_GO_ON, CHECK_RETRY, CHECK_FAIL };
}

// A read that could not start: retry after a reconnect, else fail.
#define ODBC_START_CHECK() \
  (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? CHECK_RETRY : CHECK_FAIL)
// The rows are read: read again after a reconnect; given up or intact, go
// on.
#define ODBC_END_CHECK() \
  (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? CHECK_RETRY : CHECK_GO_ON)

// ---------------------------------------------------------------------------
// Sort orders, structure, cross-reference types, plug-in blocks

bool tcLoadSteps::ReadSortOrders() {
  for (;;) {
    tcDbTable* t = m_Tables.At(tcODBCTables::T_SORTORDERS);
    if (!t->StartRead(t->Col("sortorder") + " asc, " + t->Col("number") + " desc", "")) {
      if (ODBC_START_CHECK() == CHECK_FAIL) return false;
      while (m_IO.GetDoc()->GetNumSortMethods() > 0) m_IO.GetDoc()->DeleteSortMethod(0);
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
        m_IO.AddLoadProblem(teReportSeverity::Error, loc::TrFill("DATABASE_SORT_METHOD_DAMAGED", {name}));
      } else {
        tcSortMethod* m = new tcSortMethod;
        m->Init(guid);
        m->InitUsingCfgData(bytes.data(), static_cast<unsigned>(bytes.size()));
        m->SetName(name);
        m_IO.GetDoc()->AddSortMethod(m);
      }
      chunks.Clear();
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      while (m_IO.GetDoc()->GetNumSortMethods() > 0) m_IO.GetDoc()->DeleteSortMethod(0);
      continue;
    }
    return true;
  }
}

bool tcLoadSteps::Structure() {
  return Follow(tiODBCFollower::READ_STRUCTURE, tcStructureLoader(m_IO, m_Tables, m_Runner).Load());
}

bool tcLoadSteps::ReadCrossRefs() {
  tcLog::LogStr("=== Load cross-reference types");
  tcDTD* dtd = m_IO.GetDoc()->GetDTD();
  for (bool again = true; again;) {
    again = false;
    tcDbTable* t = m_Tables.Read(tcODBCTables::T_REFTYPES, m_Tables.Q("sortorder"), "");
    if (!t) return false;
    while (t->GetRow()) {
      const int id = t->GetInt(0);
      const std::wstring name = t->GetString(1).ToStdWstring();
      if (!dtd->AddCrossRefType(new tcRefType(id, name)))
        m_IO.AddLoadProblem(teReportSeverity::Error,
                            loc::TrFill("DATABASE_CROSS_REFERENCE_TYPE_NOT_ADDED", {name, std::to_wstring(id)}));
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
    tcDbTable* t = m_Tables.Read(tcODBCTables::T_REFLABELSETS, m_Tables.Q("id"), "");
    if (!t) return false;
    while (t->GetRow()) dtd->AddRefLabelSet(t->GetString(1).ToStdWstring());
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      restart();
      continue;
    }
    t = m_Tables.Read(tcODBCTables::T_REFLABELS, "", "");
    if (!t) return false;
    while (t->GetRow()) {
      tcRefLabelSet* set = dtd->GetRefLabelSet(t->GetInt(0));
      if (!set)
        m_IO.AddLoadProblem(teReportSeverity::Error,
                            loc::TrFill("DATABASE_CROSS_REFERENCE_LABEL_SET_MISSING", {std::to_wstring(t->GetInt(0))}));
      else {
        set->SetLabel(t->GetInt(1), t->GetString(2).ToStdWstring());
        set->SetPlural(t->GetInt(1), t->GetString(3).ToStdWstring());
      }
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) restart();
  }
  return true;
}

bool tcLoadSteps::ReadBlocks() {
  tcDbTable* t = m_Tables.At(tcODBCTables::T_BLOCKS);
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
      m_IO.AddLoadProblem(teReportSeverity::Error, loc::TrFill("DATABASE_BLOCK_DAMAGED", {name}));
    else if (!tIsUnstoredBlock(guid))
      m_IO.GetDoc()->SetBlockLoad(guid, number, name, bytes.data(), bytes.size());
    chunks.Clear();
  }
  return !(m_Connection.Main() && m_Connection.Main()->IsConnectionLost());
}

// ---------------------------------------------------------------------------
// Styles

bool tcLoadSteps::Styles(bool allowReconnect) {
  tcStylesLoader loader(m_IO, m_Tables, m_Runner, m_ReadAhead, allowReconnect);
  return Follow(tiODBCFollower::READ_STYLES, loader.Load());
}

// ---------------------------------------------------------------------------
// Info, document, special types, check-outs

bool tcLoadSteps::Info(int32_t* lockUser) {
  tcLog::LogStr("=== Load dictionary info");
  tcDbTable* t;
  for (;;) {
    t = m_Tables.Info();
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
  m_State.SetStamp(&tsODBCState::tsStamps::document, document);
  if (document.IsValid()) m_IO.GetDoc()->SetTimestamp(document.GetTicks());
  m_State.SetStamp(&tsODBCState::tsStamps::styles, t->GetDateTime(1));
  m_State.SetStamp(&tsODBCState::tsStamps::users, t->GetDateTime(2));
  m_State.SetStamp(&tsODBCState::tsStamps::plugins, t->GetDateTime(3));
  m_State.SetStamp(&tsODBCState::tsStamps::dtd, t->GetDateTime(4));
  const int32_t holder = t->GetInt(5);
  t->EndRead(true);
  // The entries as this opening reads them are the poll's point, so that
  // only what is saved after it counts as changed elsewhere: an info row
  // without the document's date (another tool's, an older version's)
  // gives nothing to compare with, and entries dated after it (written by
  // a tool that left the info row as it was) are read now as they are,
  // not changes to tell of at the first poll after another session saves.
  if (!TakeLatestEntryStamp(document)) return false;
  if (lockUser) {
    *lockUser = holder;
    return true;
  }
  return CheckLock(holder);
}

bool tcLoadSteps::TakeLatestEntryStamp(const wxDateTime& infoDate) {
  tcDbTable* t = m_Tables.At(tcODBCTables::T_ENTRIES);
  std::wstring text;
  bool found = false;
  if (!t->ReadLargest("modified", text, found) ||
      (m_Connection.Main() && m_Connection.Main()->IsConnectionLost()))
    return false;
  // No entry with a date either: any date a save writes from now on is
  // later than this one.
  wxDateTime latest(1, wxDateTime::Jan, 1970);
  if (found) {
    // A date finer than the millisecond (PostgreSQL keeps microseconds)
    // is taken to the millisecond after it, else the entry of that date
    // would be later than the stamp.
    wxDateTime stored;
    const bool parsed = tcDbTable::ParseDateTimeText(text, stored, true);
    // SQLite compares the dates as texts: a date another tool wrote in
    // another form ("T" for the space, a time zone) may sort after this
    // stamp written in the form saves write, though not later in time.
    const wxString literal = parsed ? t->FormatDateTime(stored) : wxString();
    const bool sortsAfter =
        parsed && t->Dbms() == dbmsSQLITE && wxString(text) > literal.Mid(1, literal.size() - 2);
    const wxDateTime now = t->ReadServerNow();
    const bool future = parsed && now.IsValid() && stored.IsLaterThan(now);
    if (parsed && !sortsAfter && !future) {
      latest = stored;
    } else {
      // The server's time now: what is saved from now on is later; only
      // entries dated later than now (or sorting so) are told changed.
      latest = now.IsValid() ? now : wxDateTime::Now();
      kwLog(L"The entries' latest date [%ls] %ls: the poll compares with the server's time", text.c_str(),
            !parsed ? L"does not parse" : future ? L"is later than the server's time" : L"sorts after its own form");
    }
  }
  if (infoDate.IsValid() && !latest.IsLaterThan(infoDate)) return true;  // the info row's date stands
  kwLog(infoDate.IsValid() ? L"Entries are dated after the info row's document date: the poll compares with the "
                             L"entries' latest [%ls]"
                           : L"The info row has no document date: the poll compares with the entries' latest [%ls]",
        t->FormatDateTime(latest).wc_str());
  m_State.SetStamp(&tsODBCState::tsStamps::document, latest);
  return true;
}

bool tcLoadSteps::CheckLock(int32_t lockUser) {
  if (lockUser == 0) return true;
  if (static_cast<uint32_t>(lockUser) == m_Users.CurrentID()) {
    // The lock names this user: left by a session of the account that
    // ended, it is this session's now; another session of the account that
    // runs keeps it, and this one opens without it, told by its polls.
    tcSessions& sessions = m_Users.Sessions();
    const bool runsElsewhere = sessions.HasRow() ? sessions.AnyLiveElsewhere() : m_Users.IsAccountLoggedOnElsewhere();
    if (!runsElsewhere) tcDocLockRequest(m_Tables, m_Connection, m_Runner, m_Users, m_State, true).Run();
    return true;
  }
  tcDbTable* users = m_Tables.Users();
  if (!users->StartRead("", users->Col("user_id") + " = ?", {tsDbValue::Int(lockUser)})) return false;
  if (!users->GetRow()) {
    users->EndRead(true);
    return true;
  }
  const bool loggedIn = users->GetInt(5) > 0;
  const std::wstring holder = users->GetString(1).ToStdWstring();
  users->EndRead(true);
  if (!loggedIn) return true;
  // An older schema's opening takes the lock for its upgrade: its request
  // waits for the holder, names them and offers "Force logoff".
  if (tVersionEqual(m_Tables.Version(), 2.0f)) return true;
  if (m_Users.ForceStaleLockHolderOff(lockUser, holder)) return true;
  m_IO.AddLoadProblem(teReportSeverity::Error, tLocAboutDatasource("ODBC_OPEN_FAILED_LOCKED", m_Connection.Name()));
  return false;
}

bool tcLoadSteps::Document() {
  tcHeaderLoader headers(m_IO, m_Tables, m_Connection, m_Runner, m_Loaded, *this, m_State);
  return Follow(tiODBCFollower::READ_DOCUMENT, headers.Load());
}

bool tcLoadSteps::SpecialTypes() {
  std::map<int, std::vector<tcAttributeDesc>> specials;
  for (bool again = true; again;) {
    again = false;
    specials.clear();
    const wxString where = m_Tables.Q("section_id") + " = ?";
    tcDbTable* t = m_Tables.Read(tcODBCTables::T_SPECIALTYPES, "", where, {tsDbValue::Int(-1)});
    if (!t) return false;
    while (t->GetRow()) {
      // A row naming no element keeps a special type that selects nothing.
      std::vector<tcAttributeDesc>& descs = specials[t->GetInt(1)];
      const tcAttributeDesc d(static_cast<uint32_t>(t->GetInt(3)), static_cast<uint32_t>(t->GetInt(2)));
      if (d != tcAttributeDesc()) descs.push_back(d);
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      again = true;
      continue;
    }
    for (int i = 0; i < m_IO.GetDoc()->GetNumSections() && !again; ++i) {
      tcLanguage* s = m_IO.GetDoc()->GetSection(i);
      s->m_aTEFields.clear();
      s->m_FreqDesc = tcAttributeDesc();
      s->m_aSenseDesc.clear();
      s->m_aDisplayTermDesc.clear();
      s->m_aNotesDesc.clear();
      t = m_Tables.At(tcODBCTables::T_SPECIALTYPES);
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
            m_IO.AddLoadProblem(teReportSeverity::Error,
                                loc::TrFill("DATABASE_SPECIAL_TYPE_ROLE_UNKNOWN",
                                            {std::to_wstring(s->GetID()), std::to_wstring(t->GetInt(1))}));
        }
      }
      if (ODBC_END_CHECK() == CHECK_RETRY) again = true;
    }
  }
  tcDTD* dtd = m_IO.GetDoc()->GetDTD();
  while (dtd->GetNumSpecials() > 0) dtd->DeleteSpecial(dtd->GetSpecial(0)->GetID());
  for (auto& [id, descs] : specials)
    if (tcSpecialType* special = dtd->FindSpecial(id, true)) special->aDesc = std::move(descs);
  m_IO.GetDoc()->UpdateSpecialsBlock();
  return true;
}


// ---------------------------------------------------------------------------
// The steps the copy beside the database follows

bool tcLoadSteps::Follow(tiODBCFollower::teRead part, bool ok) {
  tiODBCFollower* follower = m_State.pFollower;
  return follower ? follower->Read(part, ok) : ok;
}

bool tcLoadSteps::SortOrders() { return Follow(tiODBCFollower::READ_SORTORDERS, ReadSortOrders()); }

bool tcLoadSteps::CrossRefs() { return Follow(tiODBCFollower::READ_CROSSREFS, ReadCrossRefs()); }

bool tcLoadSteps::Blocks() {
  tiODBCFollower* follower = m_State.pFollower;
  if (!follower) return ReadBlocks();
  // The copy must not miss them: a lost connection is opened again and
  // the blocks are read again.
  for (;;) {
    if (ReadBlocks()) return follower->Read(tiODBCFollower::READ_BLOCKS, true);
    tcDb* db = m_Connection.Main();
    if (!db || !db->IsConnectionLost() || m_Runner.HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED)
      return false;
  }
}
