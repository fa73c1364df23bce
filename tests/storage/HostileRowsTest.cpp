// Rows another session of a shared database wrote that no opening or load
// may founder on: an entry of a section the database does not have, texts
// longer than a field may be, a failure on a load's worker, a text the
// connection's character set can't take. Each is left out with a load
// error naming its entry, or ends the load with a message that says why;
// the rest opens, and the program goes on. On a private PostgreSQL
// cluster, a private MariaDB server and a SQLite file, through every read
// path: ODBC (an entry on its own, a part of the entries), PostgreSQL's
// COPY, MariaDB's streamed rows and the SQLite file read directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "fendcore/app/AppContext.h"
#include "fendcore/loc/Localisation.h"
#include "storage/EntryLoad.h"
#include "storage/LoadFixture.h"
#include "storage/MariaDbSuite.h"
#include "storage/PgServer.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

using namespace dbtest;

namespace {

// The longest text a field may give for a scope.
class tcScopedFieldLimit {
 public:
  explicit tcScopedFieldLimit(size_t bytes) : m_nWas(tGetFieldByteLimit()) { tSetFieldByteLimit(bytes); }
  ~tcScopedFieldLimit() { tSetFieldByteLimit(m_nWas); }

 private:
  size_t m_nWas;
};

// A database document opened as anna and its headers loaded, its reports
// kept.
struct tsReports {
  tcTestReporter reporter;
};
struct tsOpened : tsReports, OpenedDoc {
  explicit tsOpened(const std::wstring& ds) : OpenedDoc(ds, &reporter) {}
  // The load errors holding every one of the texts; each also reached the
  // user through the reporter.
  int ErrorsWith(std::initializer_list<std::wstring> texts) const {
    int n = 0;
    const std::vector<std::wstring> told = reporter.Texts(teReportSeverity::Error);
    for (const std::wstring& e : io.GetLoadErrors()) {
      bool all = true;
      for (const std::wstring& t : texts) all = all && e.find(t) != std::wstring::npos;
      if (!all) continue;
      ++n;
      EXPECT_NE(told.end(), std::find(told.begin(), told.end(), e)) << "not told: " << tToUTF8(e);
    }
    return n;
  }
};

// The document of the table of hostile rows: entries 1000 to 1599 (more
// than a batch in every read), as the program writes them, and then rows
// another session changed: 1003 names the section 99, which the database
// does not have; the headword of 1011, the texts of 1005 and 1040 and the
// note of 1020 are longer than a field may be in the test (one long value
// for each read: the entry on its own, a part of the entries, the rest).
const int32_t kCount = 600;
const size_t kLimit = 512;
const size_t kLong = 600;

void WriteHostileDocument(const std::wstring& ds) {
  WriteSenseEntries(
      ds, kCount, [](int32_t id) { return id == 1005 || id == 1040 ? std::wstring(kLong, L'x') : std::wstring(L"text"); },
      [](int32_t id) { return id == 1020 ? std::wstring(kLong, L'n') : std::wstring(L"note"); });
  if (::testing::Test::HasFatalFailure()) return;
  TableWriter io(ds);
  tcDbTable* entries = io.Start(L"entries");
  ASSERT_TRUE(entries->Update("IWI", L"section_id", int32_t(99), L"node_id", int32_t(1003)));
  ASSERT_TRUE(entries->Update("SWI", L"name", std::wstring(kLong, L'h').c_str(), L"node_id", int32_t(1011)));
  io.CommitAll();
}

// Every hostile row is left out with one load error that names its entry
// and reaches the user, whichever read meets it; every other entry and
// value opens and loads as written. directBulk: a load of most entries
// reads beside the driver (the server's library, the SQLite file).
void HostileRowsAreLeftOutByName(const std::wstring& ds, bool directBulk) {
  const tcScopedFieldLimit limit(kLimit);
  ASSERT_NO_FATAL_FAILURE(WriteHostileDocument(ds));
  tcServiceDoubles doubles;
  tsOpened d(ds);
  ASSERT_EQ(1, d.opened) << d.Errors();
  ASSERT_EQ(0, d.loaded) << d.Errors();
  ASSERT_EQ(1, d.doc.GetNumSections());
  EXPECT_EQ(kCount - 2, d.doc.GetSection(0)->GetNumEntries());
  EXPECT_FALSE(d.Entry(1003));
  EXPECT_FALSE(d.Entry(1011));
  EXPECT_EQ(1, d.ErrorsWith({L"The entry 1003 names a section the database does not have (99)"})) << d.Errors();
  EXPECT_EQ(1, d.ErrorsWith({L"The entry 1011 has a headword of 600 bytes", L"(512 bytes)"})) << d.Errors();
  EXPECT_EQ(2u, d.io.GetLoadErrors().size()) << d.Errors();

  const tcAttribute* note = d.doc.GetDTD()->FindAttribute(5, 3);
  ASSERT_TRUE(note);
  // An entry as written, or without the one value left out.
  auto expectEntry = [&](int32_t id, bool text, bool hasNote) {
    SCOPED_TRACE(id);
    tcEntry* e = d.Entry(static_cast<uint32_t>(id));
    ASSERT_TRUE(e && d.io.IsNodeLoaded(e));
    ASSERT_EQ(1, e->GetNumChildren());
    tcNode* sense = e->GetChild(0);
    EXPECT_EQ(static_cast<uint32_t>(id + 10000), sense->GetID());
    EXPECT_EQ(text ? 1 : 0, sense->GetNumChildren());
    if (text && sense->GetNumChildren()) EXPECT_EQ(L"text", sense->GetText());
    EXPECT_EQ(hasNote ? L"note" : L"", sense->GetAttributeRaw(note));
  };
  bool invalidated = false, cancelled = false;
  {
    SCOPED_TRACE("an entry on its own");
    ASSERT_TRUE(d.io.LoadEntry(d.Entry(1005), invalidated)) << d.Errors();
    expectEntry(1005, false, true);
    EXPECT_EQ(1, d.ErrorsWith({L"Entry 1005 [w1005]: a value of 600 bytes (of the node 11005)", L"(512 bytes)",
                               L"left out"}))
        << d.Errors();
  }
  {
    SCOPED_TRACE("a part of the entries");
    std::vector<tcNode*> part;
    for (int32_t id = 1012; id < 1262; ++id) part.push_back(d.Entry(static_cast<uint32_t>(id)));
    ASSERT_TRUE(d.io.LoadEntries(part, false, nullptr, invalidated, cancelled, false)) << d.Errors();
    EXPECT_EQ(0, d.io.GetDirectTreeReads()) << "a part of the entries comes through ODBC";
    expectEntry(1020, true, false);
    EXPECT_EQ(1, d.ErrorsWith({L"Entry 1020 [w1020]: a value of 600 bytes (of the node 11020)"})) << d.Errors();
  }
  {
    SCOPED_TRACE("the rest");
    ASSERT_TRUE(d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)) << d.Errors();
    EXPECT_EQ(directBulk ? 1 : 0, d.io.GetDirectTreeReads());
    expectEntry(1040, false, true);
    EXPECT_EQ(1, d.ErrorsWith({L"Entry 1040 [w1040]: a value of 600 bytes (of the node 11040)"})) << d.Errors();
  }
  EXPECT_EQ(5u, d.io.GetLoadErrors().size()) << d.Errors();
  EXPECT_EQ(static_cast<size_t>(kCount - 2), d.io.GetNumLoaded());
  for (int32_t id = 1000; id < 1000 + kCount; ++id)
    if (id != 1003 && id != 1011 && id != 1005 && id != 1020 && id != 1040) expectEntry(id, true, true);
}

// A part of a load that throws on its thread (memory ran out: the call
// made when the first batch is queued throws as an allocation would)
// stops the load with a message naming an entry, and the program goes on:
// the next load reads every entry. A part of the entries comes through
// ODBC workers; most of them, where directBulk, through the server's
// library.
void AFailureOnALoadsThreadEndsTheLoadByName(const std::wstring& ds, bool directBulk) {
  WriteSenseEntries(ds, kCount, [](int32_t) { return std::wstring(L"text"); });
  if (::testing::Test::HasFatalFailure()) return;
  tcServiceDoubles doubles;
  const auto partOf = [](const tsOpened& d) {
    std::vector<tcNode*> part;
    for (int32_t id = 1000; id < 1250; ++id) part.push_back(d.Entry(static_cast<uint32_t>(id)));
    return part;
  };
  bool invalidated = false, cancelled = false;
  {
    tsOpened d(ds);
    ASSERT_EQ(0, d.loaded) << d.Errors();
    const std::vector<tcNode*> part = partOf(d);
    for (bool all : {false, true}) {
      if (all && !directBulk) continue;
      SCOPED_TRACE(all ? "most of the entries" : "a part of the entries");
      d.io.ClearLoadErrors();
      const int readsBefore = d.io.GetDirectTreeReads();
      tSetBulkLoadCalls(nullptr, [] { throw std::bad_alloc(); });
      const bool loaded = all ? d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)
                              : d.io.LoadEntries(part, false, nullptr, invalidated, cancelled, false);
      tSetBulkLoadCalls(nullptr, nullptr);
      EXPECT_FALSE(loaded);
      EXPECT_EQ(all ? readsBefore + 1 : readsBefore, d.io.GetDirectTreeReads());
      EXPECT_EQ(1, d.ErrorsWith({L"Loading the entries stopped at the entry 1", L"there was not enough memory"}))
          << d.Errors();
    }
    ASSERT_TRUE(d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)) << d.Errors();
    EXPECT_EQ(static_cast<size_t>(kCount), d.io.GetNumLoaded());
  }
  {
    // Told in the catalogue's words, the entry and the reason in their
    // places (the reason made on the load's thread). The document is
    // opened afresh: the batches other workers queued before a failure
    // above stopped its load are joined, on a busy machine every entry of
    // the part, and a load that finds its entries loaded reads nothing.
    SCOPED_TRACE("translated");
    tsOpened d(ds);
    ASSERT_EQ(0, d.loaded) << d.Errors();
    ASSERT_EQ(0u, d.io.GetNumLoaded());
    testsupport::tcScopedTranslation localised({
        {"LOAD_ENTRIES_STOPPED_AT_WHY", L"<Halt bei %d: %ls>"},
        {"LOAD_ENTRIES_NO_MEMORY", L"<kein Speicher>"},
    });
    tSetBulkLoadCalls(nullptr, [] { throw std::bad_alloc(); });
    EXPECT_FALSE(d.io.LoadEntries(partOf(d), false, nullptr, invalidated, cancelled, false));
    tSetBulkLoadCalls(nullptr, nullptr);
    EXPECT_EQ(1, d.ErrorsWith({L"<Halt bei 1", L": <kein Speicher>>"})) << d.Errors();
  }
}

// Why a load of the entries stopped is the catalogue's: with and without
// the entry it stopped at, with and without a reason.
TEST(BulkLoadFailureText, SpeaksTheCatalogue) {
  const std::pair<const char*, const wchar_t*> translations[] = {
      {"LOAD_ENTRIES_STOPPED", L"<Halt.>"},
      {"LOAD_ENTRIES_STOPPED_WHY", L"<Halt: %ls>"},
      {"LOAD_ENTRIES_STOPPED_AT", L"<Halt bei %d.>"},
      {"LOAD_ENTRIES_STOPPED_AT_WHY", L"<Halt bei %d: %ls>"},
  };
  const testsupport::tcScopedTranslation localised(translations);
  const struct {
    int32_t entry;
    const wchar_t* why;
    const wchar_t* told;
  } cases[] = {{0, L"", L"<Halt.>"},
               {0, L"<Grund>", L"<Halt: <Grund>>"},
               {1012, L"", L"<Halt bei 1012.>"},
               {1012, L"<Grund>", L"<Halt bei 1012: <Grund>>"}};
  for (const auto& c : cases) EXPECT_EQ(c.told, tBulkLoadFailureText(c.entry, c.why)) << tToUTF8(c.told);
}

class PgHostileRows : public PgTestSuite {
 protected:
  ScopedSettings settings{L"[Settings]\nODBCNumThreads=2\n"};
};

TEST_F(PgHostileRows, AreLeftOutByName) { HostileRowsAreLeftOutByName(L"NomyraTest|hr_", true); }
TEST_F(PgHostileRows, AFailureOnALoadsThreadEndsTheLoadByName) {
  AFailureOnALoadsThreadEndsTheLoadByName(L"NomyraTest|hf_", true);
}

// A database in SQL_ASCII holds bytes that are no UTF-8, which the server
// will not hand to a UTF-8 connection: the opening fails with the
// database's reason, told to the user, at the first answer (the server
// answers the same at every attempt); a tree row of such bytes ends the
// load of the entries with it.
TEST_F(PgHostileRows, BytesTheConnectionCantTakeFailWithTheDatabasesReason) {
  ASSERT_EQ(0, server->Psql("CREATE DATABASE asciidb ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C' "
                            "TEMPLATE template0"));
  std::wstring source = server->ConnectionString();
  source.replace(source.find(L"Database=postgres"), 17, L"Database=asciidb");
  const std::wstring ds = source + L"|ha_";
  WriteSenseEntries(ds, kCount, [](int32_t) { return std::wstring(L"text"); });
  if (HasFatalFailure()) return;
  tcServiceDoubles doubles;
  ASSERT_EQ(0, server->Psql("UPDATE ha_entries SET name = E'caf\\xe9' WHERE node_id = 1005", "asciidb"));
  {
    tsOpened d(ds);
    ASSERT_EQ(1, d.opened) << d.Errors();
    EXPECT_EQ(-1, d.loaded);
    EXPECT_EQ(1, d.ErrorsWith({L"Loading document failed: the database answered: ", L"invalid byte sequence"}))
        << d.Errors();
  }
  ASSERT_EQ(0, server->Psql("UPDATE ha_entries SET name = 'cafe' WHERE node_id = 1005", "asciidb"));
  ASSERT_EQ(0, server->Psql("UPDATE ha_tree SET data = E'caf\\xe9' WHERE entry_id = '1007' AND type_id = 13",
                            "asciidb"));
  tsOpened d(ds);
  ASSERT_EQ(0, d.loaded) << d.Errors();
  bool invalidated = false, cancelled = false;
  EXPECT_FALSE(d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
  EXPECT_EQ(1, d.ErrorsWith({L"Loading the entries stopped", L"the database answered: ", L"invalid byte sequence"}))
      << d.Errors();
}

// A text of a quarter of a gigabyte (the program's own limit for a field
// is 16 MiB) is refused by name through ODBC and through the server's COPY:
// neither holds it whole, nor ends the program.
TEST_F(PgHostileRows, ATextOfAQuarterGigabyteIsRefusedByName) {
  const std::wstring ds = L"NomyraTest|qg_";
  WriteSenseEntries(ds, kCount, [](int32_t) { return std::wstring(L"text"); });
  if (HasFatalFailure()) return;
  ASSERT_EQ(0, server->Psql("UPDATE qg_tree SET data = repeat('y', 268435456) WHERE entry_id IN ('1005', '1040') "
                            "AND type_id = 13"));
  tcServiceDoubles doubles;
  tsOpened d(ds);
  ASSERT_EQ(0, d.loaded) << d.Errors();
  bool invalidated = false, cancelled = false;
  ASSERT_TRUE(d.io.LoadEntry(d.Entry(1005), invalidated)) << d.Errors();
  ASSERT_TRUE(d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)) << d.Errors();
  EXPECT_EQ(1, d.io.GetDirectTreeReads());
  for (int32_t id : {1005, 1040})
    EXPECT_EQ(1, d.ErrorsWith({L"Entry " + std::to_wstring(id) + L" [w" + std::to_wstring(id) +
                                   L"]: a value of 268435456 bytes",
                               L"(16777216 bytes) and was left out"}))
        << d.Errors();
  EXPECT_EQ(2u, d.io.GetLoadErrors().size()) << d.Errors();
  EXPECT_EQ(static_cast<size_t>(kCount), d.io.GetNumLoaded());
  EXPECT_EQ(0, d.Entry(1040)->GetChild(0)->GetNumChildren());
  EXPECT_EQ(L"text", d.Entry(1041)->GetChild(0)->GetText());
}

// Rows another session set to NULL read as empty texts beside a text
// longer than a field may be in the same range through the server's copy,
// which gives a NULL's length only where one came: the long one is refused
// by name with its own length, the NULL ones open empty, without an error.
TEST_F(PgHostileRows, ANullTextBesideALongOneIsAnEmptyText) {
  const tcScopedFieldLimit limit(kLimit);
  const std::wstring ds = L"NomyraTest|hn_";
  WriteSenseEntries(
      ds, kCount, [](int32_t id) { return id == 1040 ? std::wstring(kLong, L'x') : std::wstring(L"text"); },
      [](int32_t) { return std::wstring(L"note"); });
  if (HasFatalFailure()) return;
  ASSERT_EQ(0, server->Psql("UPDATE hn_tree SET data = NULL WHERE (node_id = 11041 AND type_id = 3) OR "
                            "(node_id = 11042 AND type_id = 13) OR (node_id = 11040 AND type_id = 3)"));
  tcServiceDoubles doubles;
  tsOpened d(ds);
  ASSERT_EQ(0, d.loaded) << d.Errors();
  bool invalidated = false, cancelled = false;
  ASSERT_TRUE(d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)) << d.Errors();
  EXPECT_EQ(1, d.io.GetDirectTreeReads());
  EXPECT_EQ(1, d.ErrorsWith({L"Entry 1040 [w1040]: a value of 600 bytes (of the node 11040)", L"(512 bytes)"}))
      << d.Errors();
  EXPECT_EQ(1u, d.io.GetLoadErrors().size()) << d.Errors();
  EXPECT_EQ(static_cast<size_t>(kCount), d.io.GetNumLoaded());
  const tcAttribute* note = d.doc.GetDTD()->FindAttribute(5, 3);
  ASSERT_TRUE(note);
  EXPECT_EQ(0, d.Entry(1040)->GetChild(0)->GetNumChildren());
  EXPECT_EQ(L"", d.Entry(1040)->GetChild(0)->GetAttributeRaw(note));
  EXPECT_EQ(L"text", d.Entry(1041)->GetChild(0)->GetText());
  EXPECT_EQ(L"", d.Entry(1041)->GetChild(0)->GetAttributeRaw(note));
  EXPECT_EQ(L"", d.Entry(1042)->GetChild(0)->GetText());
  EXPECT_EQ(L"note", d.Entry(1042)->GetChild(0)->GetAttributeRaw(note));
  EXPECT_EQ(L"note", d.Entry(1043)->GetChild(0)->GetAttributeRaw(note));
}

class MariaDbHostileRows : public MariaDbTestSuite {
 protected:
  ScopedSettings settings{L"[Settings]\nODBCNumThreads=2\n"};
};

TEST_F(MariaDbHostileRows, AreLeftOutByName) { HostileRowsAreLeftOutByName(Source(L"hr_"), true); }
TEST_F(MariaDbHostileRows, AFailureOnALoadsThreadEndsTheLoadByName) {
  AFailureOnALoadsThreadEndsTheLoadByName(Source(L"hf_"), true);
}

class SQLiteHostileRows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  std::wstring Source(const wchar_t* prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; }
  testsupport::TempDir dir;
  ScopedSettings settings{L"[Settings]\nODBCNumThreads=2\n"};
};

TEST_F(SQLiteHostileRows, AreLeftOutByName) { HostileRowsAreLeftOutByName(Source(L"hr_"), true); }
TEST_F(SQLiteHostileRows, AFailureOnALoadsThreadEndsTheLoadByName) {
  AFailureOnALoadsThreadEndsTheLoadByName(Source(L"hf_"), false);
}

// A database whose stored structure gives the entry type (4) or the
// section type (2) another kind of node (a damaged or hostile file): the
// open makes no node of that kind (each was left aside, never freed and
// holding its ID), says so once, and opens the rest.
TEST_F(SQLiteHostileRows, AStructureWhoseEntryOrSectionTypeMakesAnotherNodeIsRefusedCleanly) {
  const struct {
    int32_t element;
    const wchar_t* told;
    int sections;
  } cases[] = {
      {4, L"The structure of the database makes no entries of its entry type (4): its entries are not shown.", 1},
      {2, L"The section 10 could not be made.", 0},
  };
  const int32_t count = 5;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.element);
    const std::wstring ds = Source(k.element == 4 ? L"ce_" : L"cs_");
    ASSERT_NO_FATAL_FAILURE(WriteSenseEntries(ds, count, [](int32_t) { return std::wstring(L"text"); }));
    {
      TableWriter io(ds);
      ASSERT_TRUE(io.Start(L"elements")->Update("IWI", L"classid", int32_t(NODE_SENSE), L"id", k.element));
      io.CommitAll();
    }
    tcServiceDoubles doubles;
    tsOpened d(ds);
    ASSERT_EQ(1, d.opened) << d.Errors();
    EXPECT_EQ(1, d.ErrorsWith({k.told})) << d.Errors();
    ASSERT_TRUE(d.doc.GetDictionary());
    EXPECT_EQ(k.sections, d.doc.GetNumSections());
    for (int i = 0; i < d.doc.GetNumSections(); ++i) EXPECT_EQ(0, d.doc.GetSection(i)->GetNumEntries());
    // No node of the wrong kind holds the section's or an entry's ID.
    if (k.element == 2) EXPECT_EQ(nullptr, d.doc.FindNodeByID(10));
    for (int32_t id = 1000; id < 1000 + count; ++id) EXPECT_EQ(nullptr, d.doc.FindNodeByID(id)) << id;
  }
}

// A stored structure without an entry type, or whose entry type makes no
// entries: the open says so in the running catalogue's words.
TEST_F(SQLiteHostileRows, AStructureThatMakesNoEntriesIsToldInTheCataloguesWords) {
  testsupport::tcScopedTranslation localised({
      {"DATABASE_NO_ENTRY_TYPE", L"<Kein Eintragstyp>"},
      {"DATABASE_ENTRY_TYPE_MAKES_NO_ENTRIES", L"<Eintragstyp macht keine Eintraege>"},
  });
  const struct {
    const wchar_t* prefix;
    bool removed;  // the entry type's row gone, else it makes senses
    const wchar_t* told;
  } cases[] = {{L"ne_", true, L"<Kein Eintragstyp>"}, {L"me_", false, L"<Eintragstyp macht keine Eintraege>"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(tToUTF8(k.told));
    const std::wstring ds = Source(k.prefix);
    ASSERT_NO_FATAL_FAILURE(WriteSenseEntries(ds, 2, [](int32_t) { return std::wstring(L"text"); }));
    {
      TableWriter io(ds);
      if (k.removed)
        ASSERT_TRUE(io.Start(L"elements")->Delete("id = 4"));
      else
        ASSERT_TRUE(io.Start(L"elements")->Update("IWI", L"classid", int32_t(NODE_SENSE), L"id", int32_t(4)));
      io.CommitAll();
    }
    tcServiceDoubles doubles;
    tsOpened d(ds);
    ASSERT_EQ(1, d.opened) << d.Errors();
    EXPECT_EQ(1, d.ErrorsWith({k.told})) << d.Errors();
  }
}

// Damaged rows of the document's definitions (a sort method, a block, a
// cross-reference type, a label, a special type): the open leaves each out
// and says so by name in the running catalogue's words.
TEST_F(SQLiteHostileRows, DamagedDefinitionsAreToldInTheCataloguesWords) {
  const std::pair<const char*, const wchar_t*> translations[] = {
      {"DATABASE_SORT_METHOD_DAMAGED", L"<Sortierung %ls kaputt>"},
      {"DATABASE_BLOCK_DAMAGED", L"<Block %ls kaputt>"},
      {"DATABASE_CROSS_REFERENCE_TYPE_NOT_ADDED", L"<Verweistyp %ls (%d) fehlt>"},
      {"DATABASE_CROSS_REFERENCE_LABEL_SET_MISSING", L"<Bezeichnungssatz %d fehlt>"},
      {"DATABASE_SPECIAL_TYPE_ROLE_UNKNOWN", L"<Abschnitt %u: Rolle %d unbekannt>"},
  };
  const testsupport::tcScopedTranslation localised(translations);
  const std::wstring ds = Source(L"dd_");
  ASSERT_NO_FATAL_FAILURE(WriteSenseEntries(ds, 2, [](int32_t) { return std::wstring(L"text"); }));
  {
    TableWriter io(ds);
    ASSERT_TRUE(io.Start(L"sortorders")->InsertRow("??????", int32_t(1), L"no guid", int32_t(0), L"Broken", int32_t(1),
                                                   L"00"));
    ASSERT_TRUE(io.Start(L"blocks")->InsertRow("??????", int32_t(0), L"no guid", int32_t(0), L"Smashed", int32_t(1),
                                               L"00"));
    tcDbTable* types = io.Start(L"reference_types");
    ASSERT_TRUE(types->InsertRow("???", int32_t(7), L"see", int32_t(0)));
    ASSERT_TRUE(types->InsertRow("???", int32_t(7), L"also", int32_t(1)));
    ASSERT_TRUE(io.Start(L"reference_labels")->InsertRow("????", int32_t(99), int32_t(1), L"x", L"xs"));
    ASSERT_TRUE(io.Start(L"specialtypes")->InsertRow("????", int32_t(10), int32_t(9), int32_t(3), int32_t(5)));
    io.CommitAll();
  }
  tcServiceDoubles doubles;
  tsOpened d(ds);
  ASSERT_EQ(1, d.opened) << d.Errors();
  for (const wchar_t* told : {L"<Sortierung Broken kaputt>", L"<Block Smashed kaputt>", L"<Verweistyp also (7) fehlt>",
                              L"<Bezeichnungssatz 99 fehlt>", L"<Abschnitt 10: Rolle 9 unbekannt>"})
    EXPECT_EQ(1, d.ErrorsWith({told})) << tToUTF8(told) << "\n" << d.Errors();
}

// A stored structure whose attribute and child relation name an element
// the database does not have: the open leaves each out and says so by
// name, in the running catalogue's words.
TEST_F(SQLiteHostileRows, AStructureNamingAMissingElementIsToldInTheCataloguesWords) {
  testsupport::tcScopedTranslation localised;
  localised.Set("DATABASE_ATTRIBUTE_MISSING_ELEMENT",
                L"Das Attribut %ls (%u) nennt ein fehlendes Element (%u) und wurde ausgelassen.");
  const std::wstring ds = Source(L"sm_");
  ASSERT_NO_FATAL_FAILURE(WriteSenseEntries(ds, 5, [](int32_t) { return std::wstring(L"text"); }));
  {
    TableWriter io(ds);
    ASSERT_TRUE(io.Start(L"attributes")->Update("IWI", L"element_id", int32_t(77), L"element_id", int32_t(5)));
    ASSERT_TRUE(io.Start(L"relations")->Update("IWI", L"child_id", int32_t(78), L"child_id", int32_t(5)));
    io.CommitAll();
  }
  tcServiceDoubles doubles;
  tsOpened d(ds);
  ASSERT_EQ(1, d.opened) << d.Errors();
  // The sense's note and its domain, each.
  EXPECT_EQ(2, d.ErrorsWith({L"Das Attribut ", L" nennt ein fehlendes Element (77) und wurde ausgelassen."}))
      << d.Errors();
  EXPECT_EQ(1, d.ErrorsWith({L"A child relation (", L", 78) names a missing element and was left out."}))
      << d.Errors();
  EXPECT_EQ(nullptr, d.doc.GetDTD()->FindAttribute(5, 3));
}

}  // namespace
