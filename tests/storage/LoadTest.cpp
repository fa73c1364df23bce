// Opening database documents and loading their entries, on a private
// PostgreSQL cluster and on a SQLite file; the threaded loader's pieces on
// recording connections.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <set>
#include <sstream>
#include <stdexcept>

#include "common/Privileges.h"
#include "fendcore/base/Threads.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/PackedText.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Query.h"
#include "fendcore/model/References.h"
#include "fendcore/render/Render.h"
#include "storage/EntryBuilder.h"
#include "storage/EntryLoad.h"
#include "storage/FakeDb.h"
#include "storage/LoadFixture.h"
#include "storage/MariaDbSuite.h"
#include "storage/PgServer.h"
#include "storage/ServerTreeReader.h"
#include "storage/RelatedLoad.h"
#include "storage/SQLiteTreeReader.h"
#include "storage/SchemaVersion.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "support/ProgressWindowsDouble.h"

using namespace dbtest;
using namespace testsupport;

namespace {

// The fixture's entries built in memory.
struct ExpectedDoc {
  tcDocument doc;
  ExpectedDoc() { BuildFixtureDocument(doc); }
};

void ExpectSameEntry(OpenedDoc& opened, ExpectedDoc& expected, uint32_t id) {
  SCOPED_TRACE(id);
  tcNode* a = opened.Entry(id);
  tcNode* b = expected.doc.FindNodeInTree(id);
  ASSERT_TRUE(a && b);
  tsCompareContext ctx;
  ctx.bNodeIDs = true;
  EXPECT_TRUE(a->CompareTree(b, ctx));
  EXPECT_EQ(b->GenerateXML(false), a->GenerateXML(false));
}

// Every part of the fixture is in place after opening; entries load on
// demand with their related entries, and all at once.
void OpensCompletely(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  OpenedDoc d(ds);
  ASSERT_EQ(1, d.opened) << d.Errors();
  ASSERT_EQ(0, d.loaded) << d.Errors();
  EXPECT_EQ(L"", d.Errors());
  EXPECT_TRUE(doubles.messages->shown.empty());
  tcDocument& doc = d.doc;
  tcDTD* dtd = doc.GetDTD();

  // Structure.
  EXPECT_EQ(5, dtd->GetNumElements());
  EXPECT_EQ(9u, dtd->GetNextTypeID());
  tcAttrList* pos = dtd->FindListByID(100);
  ASSERT_TRUE(pos);
  EXPECT_EQ(L"noun,verb", pos->GetItemText(0) + L"," + pos->GetItemText(1));
  ASSERT_EQ(1, pos->GetNumLabelSets());
  EXPECT_EQ(L"Nomen", pos->GetLabelSet(0)->GetLabel(101));
  EXPECT_EQ(pos, dtd->FindAttribute(4, 7)->GetList());
  EXPECT_EQ(1, dtd->GetElementByID(4)->FindChildByID(6));
  EXPECT_EQ(L"\u00a9", dtd->FindEntity(L"copy")->GetValue());
  ASSERT_EQ(2, dtd->GetNumCrossRefTypes());
  EXPECT_EQ(L"compare", dtd->GetCrossRefTypeByIndex(0)->GetName());
  ASSERT_EQ(2, dtd->GetNumRefLabelSets());
  EXPECT_EQ(L"vgl.", dtd->GetRefLabelSet(1)->GetLabel(3));

  // Styles.
  ASSERT_EQ(2, doc.GetNumStyleSets());
  EXPECT_EQ(L"Print", doc.GetStyleSet(1)->GetName());
  tcStyleElement* lemma = doc.GetStyleSet(0)->FindElementStyle(4);
  ASSERT_TRUE(lemma);
  EXPECT_EQ(1, lemma->nB);
  EXPECT_EQ(L"FF0000", lemma->sColourF);
  tcStyleAttribute* note = doc.GetStyleSet(1)->FindAttributeStyle(5, 3);
  ASSERT_TRUE(note);
  EXPECT_EQ(L"[", note->sBeforeO);
  ASSERT_EQ(1u, note->aAutoNumber.size());
  EXPECT_EQ(2, note->aAutoNumber[0].eStyle);
  EXPECT_TRUE(note->aAutoNumber[0].bAlways);
  EXPECT_FALSE(note->aAutoNumber[0].bBreadth);
  ASSERT_EQ(1u, doc.GetStyleSet(1)->GetMasks().size());
  EXPECT_EQ((std::vector<uint32_t>{102, 7}), doc.GetStyleSet(1)->GetMasks()[0]->aItems);
  tcElementOrderItems* order = doc.GetStyleSet(0)->GetOrder().GetOrderElement(4);
  ASSERT_TRUE(order);
  ASSERT_EQ(2, order->GetNumOrderItems());
  EXPECT_EQ(ORDER_ELEMENT, order->GetOrderItem(0)->GetType());
  EXPECT_EQ(ORDER_PCDATA, order->GetOrderItem(1)->GetType());

  // Sort methods, blocks, special types.
  ASSERT_EQ(2, doc.GetNumSortMethods());
  EXPECT_EQ(L"Alpha", doc.GetSortMethod(0)->GetName());
  EXPECT_EQ(tGUIDFromString(kSortGUID), doc.GetSortMethod(0)->GetID());
  const std::string alpha(static_cast<const char*>(doc.GetSortMethod(0)->GetCfgData()),
                          doc.GetSortMethod(0)->GetCfgSize());
  EXPECT_EQ("alpha-configuration", alpha);
  const tcBlock* block = doc.GetBlockByID(tGUIDFromString(kBlockGUID), 0);
  ASSERT_TRUE(block);
  EXPECT_EQ("block-bytes-of-a-plugin", std::string(block->data.begin(), block->data.end()));
  ASSERT_TRUE(doc.GetBlockByID(tGUIDFromString(kBlockGUID), 5));
  EXPECT_EQ(2u, doc.GetBlockByID(tGUIDFromString(kBlockGUID), 5)->GetSize());
  EXPECT_FALSE(doc.GetBlockByID(tGUIDFromString(kMasksGUID), 0));
  const tcSpecialType* special = dtd->FindSpecial(5);
  ASSERT_TRUE(special);
  EXPECT_EQ(2, special->GetNum());

  // Root, sections, entry headers.
  ASSERT_EQ(2, doc.GetNumSections());
  tcLanguage* en = doc.GetSection(0);
  EXPECT_EQ(L"English", en->GetName());
  EXPECT_EQ(L"abc", en->GetAlphabetQuicklinks());
  EXPECT_EQ(doc.GetSortMethod(0), en->GetSectionSortMethod());
  EXPECT_EQ(doc.GetSortMethod(1), doc.GetSection(1)->GetSectionSortMethod());
  EXPECT_EQ(1u, en->m_aNotesDesc.size());
  EXPECT_EQ(tcAttributeDesc(5, 0), en->m_FreqDesc);
  ASSERT_EQ(3, en->GetNumEntries()) << "the deleted entry is left out";
  EXPECT_EQ(L"apple", en->GetEntry(0)->GetLemmaSignL());
  EXPECT_EQ(1, en->GetEntry(1)->GetHomNum());
  EXPECT_EQ(2, en->GetEntry(2)->GetHomNum());
  EXPECT_EQ(0, en->GetEntry(0)->GetNumChildren()) << "a header only";

  // Anna's own check-out is loaded and kept apart from the loaded set.
  EXPECT_EQ(1, d.io.GetNumCheckouts());
  EXPECT_EQ(0u, d.io.GetNumLoaded());
  ExpectedDoc expected;
  ExpectSameEntry(d, expected, 200);

  // One entry loads with the entry it refers to, no other.
  bool invalidated = true;
  ASSERT_TRUE(d.io.LoadEntry(d.Entry(100), invalidated));
  EXPECT_FALSE(invalidated);
  EXPECT_TRUE(d.io.IsNodeLoaded(d.Entry(100)));
  EXPECT_TRUE(d.io.IsNodeLoaded(d.Entry(101)));
  EXPECT_FALSE(d.io.IsNodeLoaded(d.Entry(102)));
  ExpectSameEntry(d, expected, 100);
  ExpectSameEntry(d, expected, 101);
  // Loading an entry referred to loads the entry that refers to it.
  ASSERT_TRUE(d.io.LoadEntry(d.Entry(102), invalidated));
  ExpectSameEntry(d, expected, 102);

  // Everything; the status counts the entries in memory, the own
  // check-out with them.
  bool cancelled = false;
  ASSERT_TRUE(d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
  for (uint32_t id : {100, 101, 102, 200}) ExpectSameEntry(d, expected, id);
  std::map<std::wstring, std::wstring> status;
  d.io.GetIOStatusInfo(status);
  EXPECT_EQ(L"4", status[L"numloaded"]);
  EXPECT_EQ(L"1", status[L"numcheckouts"]);
}

// A document under ds at the schema version: the fixture where the version
// opens, else its tables alone.
void MakeAtSchema(const std::wstring& ds, float version, bool opens) {
  if (opens)
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds, version));
  else
    CreateDatabase(ds, version, 10);
}

// Schema versions: silent, warned, upgraded, refused.
void SchemaVersions(const std::wstring& base) {
  struct tsCase {
    float version;
    bool opens;
    int messages;
    const wchar_t* error;
  };
  const tsCase cases[] = {
      {3.1f, true, 0, nullptr},  {3.07f, true, 0, nullptr}, {3.13f, true, 0, nullptr},
      {3.0f, true, 1, nullptr},  {2.0f, true, 0, nullptr},  {1.0f, false, 1, nullptr},
      {0.0f, false, 1, nullptr}, {3.2f, false, 0, L"newer than the schema"},
  };
  int n = 0;
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.version);
    const std::wstring ds = base + L"v" + std::to_wstring(n++) + L"_";
    tcServiceDoubles doubles;
    ASSERT_NO_FATAL_FAILURE(MakeAtSchema(ds, c.version, c.opens));
    doubles.messages->shown.clear();
    // Schema 2.0: the one who may change the structure agrees to the upgrade.
    doubles.messages->answer = wxOK;
    OpenedDoc d(ds);
    EXPECT_EQ(c.opens, d.opened == 1 && d.loaded == 0) << d.opened << " " << d.loaded << " " << d.Errors();
    EXPECT_EQ(c.messages, (int)doubles.messages->shown.size());
    if (c.error) {
      EXPECT_NE(std::wstring::npos, d.Errors().find(c.error)) << d.Errors();
    }
    if (c.opens && d.doc.GetNumSections() > 0) {
      EXPECT_EQ(3, d.doc.GetSection(0)->GetNumEntries());
    }
    if (!c.opens && c.messages) {
      // Without a user the refusal is a load error instead of a box.
      tApp()->SetNoUserInteraction(true);
      doubles.messages->shown.clear();
      OpenedDoc quiet(ds);
      tApp()->SetNoUserInteraction(false);
      EXPECT_EQ(0u, doubles.messages->shown.size());
      EXPECT_NE(std::wstring::npos, quiet.Errors().find(L"Schema 1.0")) << quiet.Errors();
    }
    if (c.version == 2.0f) {
      // Upgraded: every entry is in memory.
      EXPECT_EQ(3u, d.io.GetNumLoaded());
    }
  }
}

// The upgrade of a schema-2.0 document takes the document lock for its
// own run (every entry read, their text converted in memory) and gives it
// back once the opening is over: the document opens unchanged, so nothing
// waits for a save under the lock. bob, who may change the structure but
// not manage the users (and so may not ask for the lock himself), holds no
// lock after his opening while his session goes on.
// One number the database answers (-1 where it answers none), read on a
// connection of its own; %p in the query is the document's prefix.
int32_t StoredNumber(const std::wstring& ds, std::wstring query, int column = DBCOL_INTEGER) {
  std::wstring prefix, error;
  auto db = ConnectionOf(ds, prefix, error);
  for (size_t at; (at = query.find(L"%p")) != std::wstring::npos;) query.replace(at, 2, prefix);
  tsDbValue v;
  if (!db || !db->ExecSql(query) || !db->GetNext() || !db->GetData(0, column, v)) return -1;
  db->RollbackTrans();
  return column == DBCOL_REAL ? static_cast<int32_t>(v.f * 10 + 0.5) : v.i;
}

// A statement committed on a connection of its own; %p as above.
bool StoredChange(const std::wstring& ds, std::wstring statement) {
  std::wstring prefix, error;
  auto db = ConnectionOf(ds, prefix, error);
  for (size_t at; (at = statement.find(L"%p")) != std::wstring::npos;) statement.replace(at, 2, prefix);
  return db && db->ExecSql(statement) && db->CommitTrans();
}

int32_t StoredLockHolder(const std::wstring& ds) {
  return StoredNumber(ds, L"SELECT database_lock_user_id FROM %pinfo");
}

size_t EntriesIn(const tcDocument& d) {
  size_t n = 0;
  for (int i = 0; i < d.GetNumSections(); ++i) n += static_cast<size_t>(d.GetSection(i)->GetNumEntries());
  return n;
}

// Every entry of the fixture is in the document and read whole (as loaded,
// or held by this session).
void ExpectEveryFixtureEntry(tcDocument& doc, tcODBC& io) {
  EXPECT_EQ(4u, EntriesIn(doc));
  for (uint32_t id : {100u, 101u, 102u, 200u}) {
    SCOPED_TRACE(id);
    tcNode* n = doc.FindNodeInTree(id);
    ASSERT_TRUE(n && n->IsKindOfClass(NODE_ENTRY));
    EXPECT_TRUE(io.IsNodeLoaded(n));
    EXPECT_GT(n->GetNumChildren(), 0) << "read whole";
  }
}

void AnUpgradesLockGoesBackWhenTheOpeningEnds(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds, 2.0f));
  ASSERT_NO_FATAL_FAILURE(SetLackingPrivileges(ds, 2, L"200"));
  auto holder = [&] { return StoredLockHolder(ds); };
  tcServiceDoubles doubles;
  // The one who may change the structure agrees to the upgrade.
  doubles.messages->answer = wxOK;
  auto entries = [](const tcDocument& d) { return EntriesIn(d); };
  {
    tcDocument doc;
    tcODBC io;
    ASSERT_TRUE(OpenSession(io, doc, ds, L"bob", L"pw")) << (io.GetNumLoadErrors() ? io.GetLoadErrors()[0] : L"");
    ASSERT_FALSE(tMayLockDocument(&doc)) << "bob may not ask for the lock";
    EXPECT_EQ(entries(doc), io.GetNumLoaded()) << "upgraded: every entry read";
    EXPECT_FALSE(io.CheckDocLock()) << "the upgrade's lock given back";
    EXPECT_EQ(0, holder()) << "while his session goes on";
    EXPECT_FALSE(doc.IsDirty()) << "opened unchanged";
    // The converted form is in memory only, and the database keeps its
    // 2.0 label: a save to it is refused whole, with or without a change to
    // the structure, and bob is told why; his change stays in his window.
    doc.GetDTD()->AddEntity(L"bobs", L"x");
    doc.m_cStructureChanged = 1;
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass ? "nothing changed" : "the structure changed");
      if (pass) doc.ClearDirty();
      const size_t before = io.GetSaveErrors().size();
      std::vector<tcEntry*> saved;
      EXPECT_EQ(-1, io.Save(saved));
      ASSERT_EQ(before + 1, io.GetSaveErrors().size());
      EXPECT_NE(std::wstring::npos, io.GetSaveErrors().back().find(L"Cannot save to same database when performing a "
                                                                   L"schema update"))
          << io.GetSaveErrors().back();
      EXPECT_EQ(pass ? 0 : 1, doc.m_cStructureChanged + 0) << "kept marked in the window";
    }
    // A connection of its own, while bob's session goes on, finds the
    // database as it was: labelled 2.0, without bob's entity.
    std::wstring prefix, error;
    auto db = ConnectionOf(ds, prefix, error);
    ASSERT_TRUE(db) << error;
    tsDbValue v;
    ASSERT_TRUE(db->ExecSql(L"SELECT schema_version FROM " + prefix + L"document") && db->GetNext() &&
                db->GetData(0, DBCOL_REAL, v));
    EXPECT_NEAR(2.0, v.f, 0.001);
    db->RollbackTrans();
    ASSERT_TRUE(db->ExecSql(L"SELECT COUNT(*) FROM " + prefix + L"entities WHERE entity = 'bobs'") && db->GetNext() &&
                db->GetData(0, DBCOL_INTEGER, v));
    EXPECT_EQ(0, v.i);
    db->RollbackTrans();
    io.DetachDoc();
  }
  // anna's opening (an upgrade waits for the others to log off) upgrades
  // likewise, without bob's entity, and keeps no lock either; one she asks
  // for herself (she may) is hers until she gives it back.
  OpenedDoc anna(ds);
  ASSERT_EQ(0, anna.loaded) << anna.Errors();
  EXPECT_FALSE(anna.doc.GetDTD()->FindEntity(L"bobs"));
  EXPECT_FALSE(anna.io.CheckDocLock());
  EXPECT_EQ(0, holder());
  ASSERT_TRUE(anna.io.RequestDocLock());
  EXPECT_EQ(1, holder());
  // The give-back at an opening's end is the upgrade's alone: a lock asked
  // for is not taken back by it.
  anna.io.GiveBackUpgradesLock();
  EXPECT_TRUE(anna.io.CheckDocLock()) << "the lock she asked for is hers";
  EXPECT_EQ(1, holder());
  ASSERT_TRUE(anna.io.RequestDocUnlock());
}

// Bob's opening, one load step at a time (each wait bounded by a count of
// steps).
struct SteppedOpening {
  tcDocument doc;
  tcODBC io;
  bool opened = false;
  int step = 0, loaded = 2;
  explicit SteppedOpening(const std::wstring& ds, tiReporter* reporter = nullptr) {
    io.SetReporter(reporter);
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"bob", L"pw");
    opened = io.OpenDatasource(ds) == 1;
  }
  ~SteppedOpening() { io.DetachDoc(); }
  SteppedOpening(const SteppedOpening&) = delete;
  SteppedOpening& operator=(const SteppedOpening&) = delete;
  // True where reached with the opening still going on.
  bool StepUntil(const std::function<bool()>& reached) {
    for (int steps = 0; steps < 100 && loaded > 0 && !reached(); ++steps) loaded = io.LoadDictionary(step);
    return loaded > 0 && reached();
  }
  // The opening's end: 0 opened, -1 failed (2: still going after 100 steps).
  int Finish() {
    for (int steps = 0; steps < 100 && loaded > 0; ++steps) loaded = io.LoadDictionary(step);
    return loaded;
  }
};

// The upgrade's read of the entries fails (the tree table's data column,
// there when the database was opened, is gone when the entries are read):
// the opening fails and says why, and the lock the upgrade took goes back
// at once, while the failed session is still there. The next opening, the
// column back, upgrades, reads every entry and may take the lock.
void AFailedUpgradeGivesBackItsLock(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds, 2.0f));
  ASSERT_NO_FATAL_FAILURE(SetLackingPrivileges(ds, 2, L"200"));
  tcServiceDoubles doubles;
  doubles.messages->answer = wxOK;
  {
    SteppedOpening bob(ds);
    ASSERT_TRUE(bob.opened);
    // Up to the check-outs' step: the definitions, the document and the
    // headers are read; the upgrade's read of the entries comes after it.
    ASSERT_TRUE(bob.StepUntil([&] { return bob.step == 6; })) << "the check-outs' step: " << bob.loaded;
    ASSERT_TRUE(StoredChange(ds, L"ALTER TABLE %ptree RENAME COLUMN data TO datagone"));
    tcODBC& io = bob.io;
    EXPECT_EQ(-1, bob.Finish());
    std::wstring errors;
    for (const std::wstring& e : io.GetLoadErrors()) errors += e + L"\n";
    EXPECT_NE(std::wstring::npos, errors.find(L"Loading of entire database failed during PCDATA schema upgrade"))
        << errors;
    EXPECT_FALSE(io.CheckDocLock()) << "given back by the failed opening";
    EXPECT_EQ(0, StoredLockHolder(ds)) << "while the failed session is still there";
  }
  ASSERT_TRUE(StoredChange(ds, L"ALTER TABLE %ptree RENAME COLUMN datagone TO data"));
  OpenedDoc anna(ds);
  ASSERT_EQ(0, anna.loaded) << anna.Errors();
  ExpectEveryFixtureEntry(anna.doc, anna.io);
  EXPECT_EQ(0, StoredLockHolder(ds));
  ASSERT_TRUE(anna.io.RequestDocLock());
  EXPECT_EQ(1, StoredLockHolder(ds));
  ASSERT_TRUE(anna.io.RequestDocUnlock());
}

// The store will not take the lock an upgrade took back (its change to the
// lock refused: keep): the lock stays with bob, whether his opening went
// through or failed, and he is told so, not only the log, for nobody else
// may change the structure meanwhile. Each case on a document of its own
// (source: of a table prefix).
void AnUpgradesLockKeptIsTold(const std::function<std::wstring(const wchar_t*)>& source, const std::wstring& keep) {
  struct {
    const char* what;
    const wchar_t* prefix;
    bool fail;
    const wchar_t* told;
  } const cases[] = {
      {"the opening went through", L"kt_", false,
       L"The document lock taken to read this older database could not be given back: "},
      {"the opening failed", L"kf_", true,
       L"The document lock taken to read this older database could not be given back as the opening failed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring ds = source(c.prefix);
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds, 2.0f));
    ASSERT_NO_FATAL_FAILURE(SetLackingPrivileges(ds, 2, L"200"));
    tcServiceDoubles doubles;
    doubles.messages->answer = wxOK;
    tcTestReporter told;  // outlives bob's IO
    told.okCancel = true;  // to the upgrade
    told.yesNo = true;
    auto warned = [&] {
      std::wstring all;
      for (const auto& r : told.Reports())
        if (!r.question && r.severity == teReportSeverity::Warning) all += r.text + L"\n";
      return all;
    };
    {
      SteppedOpening bob(ds, &told);
      ASSERT_TRUE(bob.opened);
      ASSERT_TRUE(bob.StepUntil([&] { return bob.step == 6; })) << "the check-outs' step: " << bob.loaded;
      ASSERT_TRUE(StoredChange(ds, keep));
      if (c.fail) ASSERT_TRUE(StoredChange(ds, L"ALTER TABLE %ptree RENAME COLUMN data TO datagone"));
      EXPECT_EQ(c.fail ? -1 : 0, bob.Finish());
      EXPECT_TRUE(bob.io.CheckDocLock()) << "kept";
      EXPECT_NE(0, StoredLockHolder(ds)) << "kept in the store";
      EXPECT_NE(std::wstring::npos, warned().find(c.told)) << wxString(warned());
    }
  }
}

// Two sessions open one 2.0 database: the second while the first holds the
// lock its upgrade took (refused, and told so; the first's opening goes on
// and reads every entry), then again after the first has logged off. Each
// sees every entry. The database stays as it was: its entries,
// its 2.0 label, nobody's lock.
void TwoOpeningsOfAnOldDatabase(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds, 2.0f));
  ASSERT_NO_FATAL_FAILURE(SetLackingPrivileges(ds, 2, L"200"));
  tcServiceDoubles doubles;
  doubles.messages->answer = wxOK;
  {
    SteppedOpening bob(ds);
    ASSERT_TRUE(bob.opened);
    tcODBC& io = bob.io;
    ASSERT_TRUE(bob.StepUntil([&] { return io.CheckDocLock(); })) << "the upgrade's lock: " << bob.loaded;
    EXPECT_EQ(2, StoredLockHolder(ds));
    {
      OpenedDoc anna(ds);
      EXPECT_EQ(-1, anna.loaded) << "refused while bob upgrades";
      EXPECT_FALSE(anna.Errors().empty()) << "and told so";
      EXPECT_FALSE(anna.io.CheckDocLock());
    }
    EXPECT_EQ(2, StoredLockHolder(ds)) << "anna's refused opening took nothing";
    EXPECT_EQ(1, StoredNumber(ds, L"SELECT COUNT(*) FROM %pcheckouts WHERE node_id = 200 AND user_id = 1"))
        << "and gave back nothing: her stored check-out stays";
    ASSERT_EQ(0, bob.Finish()) << (io.GetNumLoadErrors() ? io.GetLoadErrors()[0] : L"");
    ExpectEveryFixtureEntry(bob.doc, io);
    EXPECT_EQ(4u, io.GetNumLoaded()) << "bob holds none";
    EXPECT_EQ(0, StoredLockHolder(ds));
  }
  OpenedDoc anna(ds);
  ASSERT_EQ(0, anna.loaded) << anna.Errors();
  ExpectEveryFixtureEntry(anna.doc, anna.io);
  EXPECT_EQ(4u, anna.io.GetNumLoaded() + static_cast<size_t>(anna.io.GetNumCheckouts()))
      << "an entry she holds is read as hers, outside the loaded set";
  EXPECT_EQ(4, StoredNumber(ds, L"SELECT COUNT(*) FROM %pentries WHERE deleted = 0"));
  EXPECT_EQ(20, StoredNumber(ds, L"SELECT schema_version FROM %pdocument", DBCOL_REAL)) << "still labelled 2.0";
  EXPECT_EQ(0, StoredLockHolder(ds));
}

// Anna's first session holds entry 200 (the fixture's stored check-out,
// taken over at its opening). Other openings come and go while it lives: a
// second session of her account that leaves the check-out to the first, one
// that takes it over, one refused by the document lock, and bob's, opened
// and refused. None gives back the check-out the first session holds; the
// first session's end does.
void OtherSessionsLeaveACheckoutHeld(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  const std::wstring annas200 = L"SELECT COUNT(*) FROM %pcheckouts WHERE node_id = 200 AND user_id = 1";
  auto lockHeldBy = [&](int32_t holder, int32_t loggedIn) {
    TableWriter w(ds);
    ASSERT_TRUE(w.Start(L"info")->Update("I", L"database_lock_user_id", holder));
    if (holder) ASSERT_TRUE(w.Start(L"users")->Update("IWI", L"loggedin", loggedIn, L"user_id", holder));
    w.CommitAll();
  };
  auto first = std::make_unique<OpenedDoc>(ds);
  ASSERT_EQ(0, first->loaded) << first->Errors();
  ASSERT_EQ(1, first->io.GetNumCheckouts());
  ASSERT_EQ(1, StoredNumber(ds, annas200));
  struct tsCase {
    const char* what;
    std::function<void()> open;
  } cases[] = {
      {"anna's second session, leaving it to the first",
       [&] {
         doubles.messages->answer = wxNO;
         OpenedDoc second(ds);
         EXPECT_EQ(0, second.loaded) << second.Errors();
         EXPECT_EQ(0, second.io.GetNumCheckouts());
       }},
      {"anna's second session, taking it over",
       [&] {
         doubles.messages->answer = wxYES;
         OpenedDoc second(ds);
         EXPECT_EQ(0, second.loaded) << second.Errors();
         EXPECT_EQ(1, second.io.GetNumCheckouts());
         doubles.messages->answer = wxNO;
       }},
      {"anna's opening refused by bob's lock",
       [&] {
         ASSERT_NO_FATAL_FAILURE(lockHeldBy(2, 1));
         {
           OpenedDoc refused(ds);
           EXPECT_EQ(-1, refused.loaded);
           EXPECT_EQ(0, refused.io.GetNumCheckouts());
         }
         ASSERT_NO_FATAL_FAILURE(lockHeldBy(0, 0));
         ASSERT_TRUE(StoredChange(ds, L"UPDATE %pusers SET loggedin = 0 WHERE user_id = 2"));
       }},
      {"bob's session",
       [&] {
         SteppedOpening bob(ds);
         ASSERT_TRUE(bob.opened);
         EXPECT_EQ(0, bob.Finish());
       }},
      {"bob's opening refused by anna's lock",
       [&] {
         ASSERT_NO_FATAL_FAILURE(lockHeldBy(1, 1));
         {
           SteppedOpening bob(ds);
           ASSERT_TRUE(bob.opened);
           EXPECT_EQ(-1, bob.Finish());
         }
         ASSERT_NO_FATAL_FAILURE(lockHeldBy(0, 0));
       }},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.open();
    EXPECT_EQ(1, StoredNumber(ds, annas200)) << "the first session's check-out stays stored";
    EXPECT_EQ(1, first->io.GetNumCheckouts());
  }
  first.reset();
  EXPECT_EQ(0, StoredNumber(ds, annas200)) << "given back as the first session ends";
}

// A database with almost nothing in it: one element type, a list item of a
// missing list and an attribute of a missing element. Each bad row is one
// load error; the rest opens.
void NearlyEmpty(const std::wstring& ds) {
  CreateDatabase(ds, 3.1f, 10);
  {
    TableWriter io(ds);
    ASSERT_TRUE(io.Start(L"elements")->InsertRow("?????", int32_t(1), int32_t(NODE_DICTIONARY), L"Dictionary",
                                                 int32_t(0), int32_t(0)));
    ASSERT_TRUE(io.Start(L"listitems")->InsertRow("????", int32_t(5), int32_t(9), L"stray", int32_t(0)));
    ASSERT_TRUE(io.Start(L"attributes")
                    ->InsertRow("?????????", int32_t(3), int32_t(9), L"Stray", int32_t(0), int32_t(0), L"", int32_t(0),
                                int32_t(0), int32_t(0)));
    io.CommitAll();
  }
  tcServiceDoubles doubles;
  OpenedDoc d(ds);
  ASSERT_EQ(0, d.loaded) << d.Errors();
  EXPECT_EQ(2, d.io.GetNumLoadErrors()) << d.Errors();
  EXPECT_EQ(2u, d.doc.GetDTD()->GetNextTypeID());
  ASSERT_EQ(1, d.doc.GetNumStyleSets());
  EXPECT_EQ(L"Default styles", d.doc.GetStyleSet(0)->GetName());
  EXPECT_EQ(0, d.doc.GetNumSections());
  EXPECT_EQ(0, d.doc.GetNumSortMethods());
  EXPECT_EQ(0, d.doc.GetDTD()->GetNumCrossRefTypes());
}

// The document lock: held by nobody, by the one opening, by a user no
// longer logged on (all open), by a user logged on (refused).
void DocumentLock(const std::wstring& base) {
  struct tsCase {
    int32_t lockUser, bobLoggedIn;
    bool opens;
  } cases[] = {{0, 1, true}, {1, 1, true}, {2, 0, true}, {2, 1, false}};
  int n = 0;
  for (const tsCase& c : cases) {
    SCOPED_TRACE(n);
    const std::wstring ds = base + L"lock" + std::to_wstring(n++) + L"_";
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
    {
      TableWriter io(ds);
      ASSERT_TRUE(io.Start(L"info")->Update("I", L"database_lock_user_id", c.lockUser));
      ASSERT_TRUE(io.Start(L"users")->Update("IWI", L"loggedin", c.bobLoggedIn, L"user_id", int32_t(2)));
      io.CommitAll();
    }
    tcServiceDoubles doubles;
    OpenedDoc d(ds);
    EXPECT_EQ(1, d.opened);
    EXPECT_EQ(c.opens ? 0 : -1, d.loaded) << d.Errors();
    if (!c.opens) {
      EXPECT_EQ(2, d.io.GetNumLoadErrors()) << "the lock, then the phase: " << d.Errors();
      EXPECT_NE(std::wstring::npos, d.Errors().find(L"Loading database info failed")) << d.Errors();
    }
  }
}

// Cancel is pressed as soon as the window shows work done: the load also
// updates the window while it waits for the database (nothing done yet),
// and a slow server must not make that the moment of the cancel.
struct CancellingWindow : tcProgressWindow {
  void Show(const std::wstring&, const std::wstring&, int, int) override {}
  bool Update(int position, const std::wstring&) override { return position == 0; }
};

// Cancelling keeps what was built; the next load completes it. A broken
// connection (cut, when the server can) is taken up again and the load
// ends with every entry once.
void BulkLoad(const std::wstring& ds, const std::function<void()>& cut, int32_t count = 1000) {
  WriteSenseEntries(ds, count, [](int32_t) { return std::wstring(L"text"); });
  if (::testing::Test::HasFatalFailure()) return;
  ScopedSettings settings(L"[Settings]\nODBCNumThreads=3\n");
  tcServiceDoubles doubles;
  OpenedDoc d(ds);
  ASSERT_EQ(0, d.loaded) << d.Errors();
  ASSERT_EQ(count, d.doc.GetSection(0)->GetNumEntries());

  // A progress window whose Cancel is pressed once the first batch shows:
  // that batch is kept, the rest are dropped.
  tApp()->SetNoUserInteraction(false);
  bool invalidated = false, cancelled = false;
  bool ok = false;
  {
    tcScopedProgressWindows cancelling([]() -> tcProgressWindow* { return new CancellingWindow; });
    ok = d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled);
  }
  EXPECT_TRUE(ok);
  EXPECT_TRUE(cancelled);
  // The batch joined first: a range's last batch holds fewer than 200
  // entries, and the builder threads may finish it first; no batch is
  // empty.
  const size_t afterCancel = d.io.GetNumLoaded();
  EXPECT_GT(afterCancel, 0u);
  EXPECT_LE(afterCancel, 200u);
  for (int i = 0; i < count; ++i) {
    tcEntry* e = d.doc.GetSection(0)->GetEntry(i);
    EXPECT_EQ(d.io.IsNodeLoaded(e) ? 1 : 0, e->GetNumChildren()) << "loaded entries whole, the rest headers";
  }

  if (cut) cut();
  ASSERT_TRUE(d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)) << d.Errors();
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(static_cast<size_t>(count), d.io.GetNumLoaded());
  for (int i = 0; i < count; ++i) {
    tcEntry* e = d.doc.GetSection(0)->GetEntry(i);
    ASSERT_EQ(1, e->GetNumChildren());
    ASSERT_EQ(1, e->GetChild(0)->GetNumChildren()) << "every entry once";
  }
}

// Another user's save, made on a connection of its own when a load calls
// for it (tSetBulkLoadCalls): the statements (%p standing for the table
// prefix), then the commit; what failed is kept in errors.
struct tsSaveMeanwhile {
  std::unique_ptr<tcDb> db;
  std::wstring prefix;
  std::vector<std::wstring> statements;
  std::string errors;
  int saves = 0;
  tsSaveMeanwhile(const std::wstring& ds, std::vector<std::wstring> save) : statements(std::move(save)) {
    std::wstring error;
    db = ConnectionOf(ds, prefix, error);
    if (!db) errors = "no connection: " + tToUTF8(error);
  }
  std::function<void()> Call() {
    return [this] {
      ++saves;
      for (std::wstring sql : statements) {
        for (size_t at; (at = sql.find(L"%p")) != std::wstring::npos;) sql.replace(at, 2, prefix);
        if (!db->ExecSql(sql)) errors += tToUTF8(db->GetLastError()) + "\n";
      }
      if (!db->CommitTrans()) errors += "commit failed\n";
    };
  }
};

// How many of the entries [from, to) hold text as their one child's text.
int EntriesWithText(OpenedDoc& d, int32_t from, int32_t to, const wchar_t* text) {
  int found = 0;
  for (int32_t id = from; id < to; ++id) {
    tcEntry* e = d.Entry(static_cast<uint32_t>(id));
    EXPECT_TRUE(e && e->GetNumChildren() == 1) << id;
    if (e && e->GetNumChildren() == 1 && e->GetChild(0)->GetText() == text) ++found;
  }
  return found;
}

// Another user's save committed while the batches are read, on several
// worker connections: every entry comes in one state of the database, the
// one the load started on. save: the statements of a save on another
// connection (every entry's text becomes "second", the entries' dates and
// the info row's stamp move on, as a save dates them), %p standing for
// the table prefix.
void LoadGivesOneState(const std::wstring& ds, const std::vector<std::wstring>& save) {
  const int32_t count = 1000;  // five batches
  struct {
    const char* name;
    bool betweenStarts, afterFirstBatch;
  } cases[] = {{"nothing committed meanwhile", false, false},
               {"a save committed once the first batch was read", false, true},
               {"a save committed between the workers' starts", true, false}};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring base = ds + L"o" + std::to_wstring(round++) + L"_";
    WriteSenseEntries(base, count, [](int32_t) { return std::wstring(L"first"); });
    if (::testing::Test::HasFatalFailure()) return;
    ScopedSettings settings(L"[Settings]\nODBCNumThreads=2\n");
    tcServiceDoubles doubles;
    OpenedDoc d(base);
    ASSERT_EQ(0, d.loaded) << d.Errors();
    tsSaveMeanwhile other(base, save);
    ASSERT_TRUE(other.db) << other.errors;
    tSetBulkLoadCalls(c.betweenStarts ? other.Call() : nullptr, c.afterFirstBatch ? other.Call() : nullptr);
    bool invalidated = false, cancelled = false;
    const bool loaded = d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled);
    tSetBulkLoadCalls(nullptr, nullptr);
    ASSERT_TRUE(loaded) << d.Errors();
    EXPECT_EQ("", other.errors);
    EXPECT_EQ(c.betweenStarts || c.afterFirstBatch ? 1 : 0, other.saves) << "the save was made during the load";
    ASSERT_EQ(static_cast<size_t>(count), d.io.GetNumLoaded());
    const int second = EntriesWithText(d, 1000, 1000 + count, L"second");
    EXPECT_EQ(0, second) << "entries of the later state beside " << (count - second) << " of the first";
    // The save is there for the next poll: the entries go stale and are
    // read again as saved.
    ASSERT_TRUE(d.io.CheckDocUpToDate(nullptr, invalidated)) << d.Errors();
    if (other.saves) {
      ASSERT_TRUE(d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)) << d.Errors();
      EXPECT_EQ(count, EntriesWithText(d, 1000, 1000 + count, L"second"));
    }
  }
}

// A load of fewer than half a SQLite document's entries goes through the
// driver in batches: another user's save committed once the first batch
// was read leaves every loaded entry as the load found it.
void PartialSQLiteLoadGivesOneState(const std::wstring& ds) {
  const int32_t count = 1000;
  WriteSenseEntries(ds, count, [](int32_t) { return std::wstring(L"first"); });
  if (::testing::Test::HasFatalFailure()) return;
  // One worker (as SQLite has): its batches are read one after the other,
  // the second after the save.
  ScopedSettings settings(L"[Settings]\nODBCNumThreads=1\n");
  tcServiceDoubles doubles;
  OpenedDoc d(ds);
  ASSERT_EQ(0, d.loaded) << d.Errors();
  tsSaveMeanwhile other(ds, {L"UPDATE %ptree SET data = 'second' WHERE type_id = 13"});
  ASSERT_TRUE(other.db) << other.errors;
  tSetBulkLoadCalls(nullptr, other.Call());
  auto load = [&](int32_t from, int32_t to) {
    std::vector<tcNode*> some;
    for (int32_t id = from; id < to; ++id) some.push_back(d.doc.FindNodeInTree(static_cast<uint32_t>(id)));
    bool invalidated = false, cancelled = false;
    return d.io.LoadEntries(some, false, nullptr, invalidated, cancelled, false);
  };
  const bool loaded = load(1000, 1400);
  tSetBulkLoadCalls(nullptr, nullptr);
  ASSERT_TRUE(loaded) << d.Errors();
  EXPECT_EQ("", other.errors);
  EXPECT_EQ(1, other.saves) << "the save was made during the load";
  EXPECT_EQ(0, d.io.GetDirectTreeReads()) << "read through the driver";
  const int second = EntriesWithText(d, 1000, 1400, L"second");
  EXPECT_EQ(0, second) << "entries of the later state beside " << (400 - second) << " of the first";
  // The load's transaction ended with it: the next load reads the save.
  ASSERT_TRUE(load(1400, 1800)) << d.Errors();
  EXPECT_EQ(400, EntriesWithText(d, 1400, 1800, L"second"));
}

// A window whose Cancel is pressed at its fifth report, whatever the
// reports say (a load that makes no progress reports nothing done).
int g_nStallReports = 0;
struct CancelAtFifthReport : tcProgressWindow {
  void Show(const std::wstring&, const std::wstring&, int, int) override {}
  bool Update(int, const std::wstring&) override { return ++g_nStallReports < 5; }
};

// A load that makes no progress (another session holds the tree table
// locked, so every batch waits): Cancel ends it, its waiting statements
// cancelled, with nothing built; once the lock is gone the next load
// completes. A watchdog gives the lock up after a minute, so that a load
// that ignores Cancel fails the test instead of hanging it.
void StalledLoadIsCancelled(const std::wstring& ds, const std::wstring& lockTree, const std::wstring& unlock) {
  WriteFixture(ds);
  tcServiceDoubles doubles;
  OpenedDoc d(ds);
  ASSERT_EQ(0, d.loaded) << d.Errors();
  std::wstring name, prefix, error;
  tcODBCConnection::SplitDatasource(ds, name, prefix);
  tsDbConnectInfo info;
  info.datasource = name;
  std::unique_ptr<tcDb> locker = tOpenOdbcConnection(info, error);
  ASSERT_TRUE(locker) << wxString(error);
  ASSERT_TRUE(locker->ExecSql(lockTree)) << wxString(locker->GetLastError());
  std::mutex mutex;
  std::condition_variable wake;
  bool done = false, gaveUp = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!wake.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) gaveUp = true;
    if (!unlock.empty()) locker->ExecSql(unlock);
    locker->RollbackTrans();
  });
  g_nStallReports = 0;
  tApp()->SetNoUserInteraction(false);
  bool invalidated = false, cancelled = false, ok = false;
  {
    tcScopedProgressWindows stalled([]() -> tcProgressWindow* { return new CancelAtFifthReport; });
    ok = d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled);
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  wake.notify_all();
  watchdog.join();
  locker.reset();
  EXPECT_FALSE(gaveUp) << "Cancel did not end the load; the watchdog released the lock";
  EXPECT_TRUE(ok);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(0u, d.io.GetNumLoaded()) << "nothing arrived";
  ASSERT_TRUE(d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)) << d.Errors();
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(3u, d.io.GetNumLoaded());
}

// A termbase of some hundred entries in two sections: attributes, senses
// with plain, CDATA and error texts (characters beyond the first plane,
// markup characters, an empty text, tabs, line ends, backslashes and other
// control characters), cross-references to entries and
// senses, entries with no content.
void BuildRoundTripDocument(tcDocument& doc, int count) {
  BuildStructure(doc.GetDTD());
  tcDTD* dtd = doc.GetDTD();
  auto* dic = static_cast<tcDictionary*>(doc.AllocateElementWithID(dtd->GetElementByID(1), 1));
  doc.SetDictionary(dic);
  tcLanguage* sections[2];
  for (int s = 0; s < 2; ++s) {
    sections[s] = static_cast<tcLanguage*>(doc.AllocateElementWithID(dtd->GetElementByID(2), 10 + 10 * s));
    dic->AddChildLast(sections[s]);
  }
  uint32_t next = 100000;
  auto entryID = [](int i) { return static_cast<uint32_t>(1000 + 7 * i); };
  for (int i = 0; i < count; ++i) {
    auto* e = static_cast<tcEntry*>(doc.AllocateElementWithID(dtd->GetElementByID(4), entryID(i)));
    e->SetStoredValue(1, L"term " + std::to_wstring(i) + (i % 5 == 0 ? L" \U0001F600 <&>" : L""));
    if (i % 3) e->SetAttributeS(dtd->FindAttribute(4, 7), i % 2 ? L"noun" : L"verb");
    if (i % 4 == 0) e->SetHomNum(i % 9 + 1);
    sections[i % 2]->AddChildLast(e);
    if (i % 11 == 10) continue;  // no content
    for (int k = 0; k <= i % 3; ++k) {
      tcNode* sense = doc.AllocateElementWithID(dtd->GetElementByID(5), next++);
      e->AddChildLast(sense);
      sense->AddChildLast(doc.AllocateTextNodeWithID(NODE_TEXTNODE, 0,
                                                     L"sense " + std::to_wstring(k) + L" of " + std::to_wstring(i)));
      if ((i + k) % 4 == 0) sense->AddChildLast(doc.AllocateTextNodeWithID(NODE_CDATA, 0, std::wstring(L"<b>x</b>")));
      // Error nodes with the text that did not parse (one beginning with
      // digits and a space, as the row keeps it after the code) and one
      // without.
      if (i % 13 == 0) {
        static const wchar_t* kUnparsed[] = {L"", L"<b x=\"1>bad \u00e9", L"12 <i>", L"a\tb\nc \U0001F600"};
        sense->AddChildLast(doc.AllocateTextNodeWithID(NODE_ERROR, 0, std::wstring(kUnparsed[(i / 13 + k) % 4]),
                                                       PARSEERROR_BAD_TAG));
      }
      if (k == 1) sense->SetAttributeSByID(3, L"note \u00e9 " + std::to_wstring(i));
      // Texts a server's text copy escapes: a tab, line ends, a backslash,
      // its null mark as a text, other control characters.
      if (i % 7 == 3) {
        static const wchar_t* kEscaped[] = {L"a\tb", L"line one\nline two\r\n", L"C:\\x\\N", L"\\N", L"\\", L"\b\f\v\x01\x7f end",
                                            L"\\t\\n\\101\\x41"};
        sense->AddChildLast(doc.AllocateTextNodeWithID(NODE_TEXTNODE, 0, std::wstring(kEscaped[(i / 7 + k) % 7])));
        if (k == 0) sense->SetAttributeSByID(3, kEscaped[(i / 7 + 3) % 7]);
      }
    }
    if (i % 6 == 0 && i + 1 < count) {
      auto* refs = static_cast<tcReferences*>(doc.AllocateElementWithID(dtd->GetElementByID(6), next++));
      e->AddChildLast(refs);
      refs->AddRefEntry(entryID(i + 1), 3);
      if (i > 0) refs->AddRefEntry(entryID(i - 1), 1);
    }
  }
}

// The document written to a native file and read back into native, and
// saved into a new database at ds.
void SaveNativeAndIntoDatabase(tcDocument& source, tcDocument& native, const std::wstring& ds) {
  std::vector<uint8_t> bytes;
  std::wstring error;
  ASSERT_TRUE(tHalvorFileWrite(source, bytes, error)) << error;
  ASSERT_TRUE(tHalvorFileRead(bytes, native, error)) << error;
  tcODBC out;
  out.AttachDoc(&source);
  out.SetAuthCredentials(L"anna", L"secret");
  ASSERT_EQ(1, out.ExportDictionary(ds, SExportOptions(), nullptr)) << out.GetNumSaveErrors();
  out.DetachDoc();
}

// The database a termbase of count entries was saved into, opened again
// with every entry loaded, equals the native file's entries one by one:
// loaded all at once, and after a first part was loaded on its own (the
// rest then comes in batches, and rows of entries in memory already are
// left alone). direct: the load of most entries reads the tree table
// without the driver (a SQLite file straight, a server through its client
// library).
void ReopenedEqualsNative(const std::wstring& ds, const tcDocument& native, int count, bool direct) {
  struct {
    size_t first;  // entries loaded on their own before the rest
  } cases[] = {{0}, {300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    OpenedDoc d(ds);
    ASSERT_EQ(0, d.loaded) << d.Errors();
    std::vector<tcNode*> entries;
    for (int s = 0; s < d.doc.GetNumSections(); ++s)
      for (int j = 0; j < d.doc.GetSection(s)->GetNumEntries(); ++j) entries.push_back(d.doc.GetSection(s)->GetEntry(j));
    ASSERT_EQ(static_cast<size_t>(count), entries.size());
    bool invalidated = false, cancelled = false;
    if (c.first) {
      std::vector<tcNode*> part(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(c.first));
      ASSERT_TRUE(d.io.LoadEntries(part, false, nullptr, invalidated, cancelled, false));
      for (size_t j = 0; j < entries.size(); ++j)
        if (!entries[j]->GetChildren().empty()) EXPECT_EQ(j < c.first, d.io.IsNodeLoaded(entries[j])) << j;
    }
    ASSERT_TRUE(d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)) << d.Errors();
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(L"", d.Errors());
    // One load of most entries (all of them, or the first part); the rest
    // of the second case comes in a batch through ODBC.
    EXPECT_EQ(direct ? 1 : 0, d.io.GetDirectTreeReads());
    int compared = 0;
    for (int s = 0; s < native.GetNumSections(); ++s)
      for (int j = 0; j < native.GetSection(s)->GetNumEntries(); ++j) {
        tcEntry* want = native.GetSection(s)->GetEntry(j);
        SCOPED_TRACE(want->GetID());
        tcEntry* got = d.Entry(want->GetID());
        ASSERT_TRUE(got);
        // An entry without rows in the tree table (no content, its values
        // all in the entry table) is never marked loaded.
        if (!want->GetChildren().empty()) EXPECT_TRUE(d.io.IsNodeLoaded(got));
        EXPECT_EQ(static_cast<tcNode*>(d.doc.GetSection(s)), got->GetParent());
        tsCompareContext ctx;
        ctx.bNodeIDs = true;
        EXPECT_TRUE(got->CompareTree(want, ctx));
        EXPECT_EQ(want->GenerateXML(false), got->GenerateXML(false));
        ++compared;
      }
    EXPECT_EQ(count, compared);
  }
}

// A termbase saved into the database and opened again, as above.
void SavedAndReopenedEqualsNative(const std::wstring& ds, bool direct) {
  const int count = 450;
  tcServiceDoubles doubles;
  tcDocument native;
  {
    tcDocument source;
    BuildRoundTripDocument(source, count);
    ASSERT_NO_FATAL_FAILURE(SaveNativeAndIntoDatabase(source, native, ds));
  }
  ReopenedEqualsNative(ds, native, count, direct);
}

// A termbase of `count` entries saved into a new database.
void ExportRoundTripDocument(const std::wstring& ds, int count) {
  tcServiceDoubles doubles;
  tcDocument source;
  BuildRoundTripDocument(source, count);
  tcODBC out;
  out.AttachDoc(&source);
  out.SetAuthCredentials(L"anna", L"secret");
  ASSERT_EQ(1, out.ExportDictionary(ds, SExportOptions(), nullptr)) << out.GetNumSaveErrors();
  out.DetachDoc();
}

// Opens the database as anna (who logs on when asked: with no read made
// ahead of the log-on, the load reads the document after the opening),
// then, as another session, takes the row of its document table away
// (kept in the table kept_document) and loads: the load's result.
int LoadWithTheDocumentRowGone(const std::wstring& ds, tcODBC& io, tcDocument& doc) {
  tcTestReporter reporter;
  reporter.logons.push_back({L"anna", L"secret"});
  io.SetReporter(&reporter);
  io.AttachDoc(&doc);
  const int opened = io.OpenDatasource(ds);
  io.SetReporter(nullptr);
  if (opened != 1) {
    ADD_FAILURE() << "not opened";
    return 1;
  }
  std::wstring prefix, error;
  {
    auto db = ConnectionOf(ds, prefix, error);
    EXPECT_TRUE(db) << wxString(error);
    if (!db) return 1;
    EXPECT_TRUE(db->ExecSql(L"CREATE TABLE kept_document AS SELECT * FROM " + prefix + L"document"));
    EXPECT_TRUE(db->ExecSql(L"DELETE FROM " + prefix + L"document"));
    EXPECT_TRUE(db->CommitTrans());
  }
  int step = 0, loaded = 0, steps = 0;
  do loaded = io.LoadDictionary(step);
  while (loaded > 0 && ++steps < 100);
  return loaded;
}

// A load its reporter cancels fails at whichever step it is cancelled, says
// why, and leaves the IO ready for a whole load from the start.
void CancelledThroughTheReporter(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  for (int at = 1; at <= 4; ++at) {
    SCOPED_TRACE(at);
    tcDocument doc;
    tcODBC io;
    tcTestReporter reporter;
    reporter.cancelAtProgress = at;
    io.SetReporter(&reporter);
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"anna", L"secret");
    ASSERT_EQ(1, io.OpenDatasource(ds));
    int step = 0, loaded = 0, steps = 0;
    do loaded = io.LoadDictionary(step);
    while (loaded > 0 && ++steps < 100);
    EXPECT_EQ(-1, loaded) << "a cancelled load is not a loaded document";
    ASSERT_EQ(1, io.GetNumLoadErrors());
    EXPECT_EQ(tLoadCancelledText(), io.GetLoadError(0));
    EXPECT_EQ((size_t)at, reporter.statusTexts.size()) << "nothing more is read after the cancel";
    io.SetReporter(nullptr);
    io.DetachDoc();
    // Opened again, as the main window does after a failed load (a new
    // document on a new IO), the database loads whole.
    tcDocument fresh;
    tcODBC again;
    tcTestReporter quiet;
    again.SetReporter(&quiet);
    again.AttachDoc(&fresh);
    again.SetAuthCredentials(L"anna", L"secret");
    ASSERT_EQ(1, again.OpenDatasource(ds));
    steps = 0;
    do loaded = again.LoadDictionary(step);
    while (loaded > 0 && ++steps < 100);
    EXPECT_EQ(0, loaded);
    EXPECT_EQ(0, again.GetNumLoadErrors());
    EXPECT_EQ(5, fresh.GetDTD()->GetNumElements());
    EXPECT_FALSE(quiet.statusTexts.empty()) << "status texts go to the reporter";
    again.SetReporter(nullptr);
    again.DetachDoc();
  }
  EXPECT_TRUE(doubles.messages->shown.empty());
}

// What a document written by WriteSenseEntries opens with after another
// session gave it the headwords and homonym numbers given, marked the
// entry 1010 deleted, set the alphabet "a b \u00e9" and then, between the
// reads of the sections and of the entries, committed the section 11 with
// its entry 5000: the state before that commit, whole.
// headwords: items with the entry's id, its expected text and number.
template <class Headwords>
void ExpectTheHeadersOfOneState(OpenedDoc& d, const Headwords& headwords) {
  EXPECT_EQ(1, d.io.GetDirectHeaderReads()) << "read beside the driver";
  ASSERT_EQ(1, d.doc.GetNumSections()) << "the state before the commit, whole";
  tcLanguage* section = d.doc.GetSection(0);
  EXPECT_EQ(L"English", section->GetName());
  EXPECT_EQ(L"a b \u00e9", section->GetAlphabetQuicklinks());
  EXPECT_EQ(639, section->GetNumEntries()) << "the deleted entry left out";
  EXPECT_FALSE(d.Entry(1010));
  EXPECT_FALSE(d.Entry(5000));
  for (const auto& h : headwords) {
    SCOPED_TRACE(h.id);
    tcEntry* e = d.Entry(static_cast<uint32_t>(h.id));
    ASSERT_TRUE(e);
    EXPECT_EQ(h.expected, e->GetStoredValue(1).value_or(L""));
    EXPECT_EQ(h.number, e->GetHomNum());
    EXPECT_EQ(section, e->GetSection());
  }
  ASSERT_TRUE(d.Entry(1500));
  EXPECT_EQ(L"w1500", d.Entry(1500)->GetStoredValue(1).value_or(L""));
}

// The entry list of a database document opens in the order the native
// file keeps: headwords that differ only in case or accents, that collate
// alike (or differently) by the section's language, equal ones told apart
// by their homonym numbers, and entries without a headword, ids in another
// order than the headwords'; each headword `copies` times (from a few
// thousand entries on, their keys are made beside the entries).
void HeadersOpenInTheOrderOfTheNativeFile(const std::wstring& ds, size_t copies) {
  const wchar_t* headwords[] = {
      L"zebra", L"Zebra", L"\u00e4pple", L"apple", L"Apple", L"\u00c4pfel", L"", L"a", L"\u00e4", L"A", L"a",
      L"r\u00e9sum\u00e9", L"resume", L"Resume", L"co-op", L"coop", L"stra\u00dfe", L"strasse", L"", L"a",
      L"\u00f6l", L"ol", L"\u00d8l", L"Zz", L"\U0001F600", L"\u4e2d", L"a\u0308", L"z\u00e4", L"za", L"\u00e5"};
  struct {
    const char* name;
    const wchar_t* language;  // of the section; empty: the root collation
  } sections[] = {{"Swedish", L"sv"}, {"German", L"de"}, {"no language", L""}};
  tcServiceDoubles doubles;
  tcDocument native;
  {
    tcDocument source;
    BuildStructure(source.GetDTD());
    tcDTD* dtd = source.GetDTD();
    dtd->GetElementByID(2)->AddAttribute(L"xml:lang", ATTR_CDATA, ATTRDEF_IMPLIED, 3);
    auto* dic = static_cast<tcDictionary*>(source.AllocateElementWithID(dtd->GetElementByID(1), 1));
    source.SetDictionary(dic);
    const size_t n = sizeof(headwords) / sizeof(headwords[0]);
    for (size_t s = 0; s < sizeof(sections) / sizeof(sections[0]); ++s) {
      auto* section = static_cast<tcLanguage*>(source.AllocateElementWithID(dtd->GetElementByID(2), 10 + 10 * (uint32_t)s));
      dic->AddChildLast(section);
      if (*sections[s].language) section->SetAttributeSByID(3, sections[s].language);
      tcSectionBulkInsert bulk(section);
      // Ids rising through the table, the headwords taken in a stride;
      // each copy after the first with one of a few endings (or none).
      for (size_t i = 0; i < n * copies; ++i) {
        auto* e = static_cast<tcEntry*>(
            source.AllocateElementWithID(dtd->GetElementByID(4), (uint32_t)(100000 * (s + 1) + i)));
        const size_t copy = i / n;
        e->SetStoredValue(1, headwords[(i * 7 + s) % n] + (copy % 4 ? std::to_wstring(copy % 13) : L""));
        section->InsertEntry(e);
      }
    }
    for (int s = 0; s < source.GetNumSections(); ++s) source.GetSection(s)->FixHomonymNumbers(false);
    ASSERT_NO_FATAL_FAILURE(SaveNativeAndIntoDatabase(source, native, ds));
  }
  OpenedDoc d(ds);
  ASSERT_EQ(0, d.loaded) << d.Errors();
  EXPECT_EQ(L"", d.Errors());
  EXPECT_EQ(1, d.io.GetDirectHeaderReads()) << "the headers read from the file or through the server's library";
  ASSERT_EQ(native.GetNumSections(), d.doc.GetNumSections());
  for (int s = 0; s < native.GetNumSections(); ++s) {
    SCOPED_TRACE(sections[s].name);
    const tcLanguage* want = native.GetSection(s);
    const tcLanguage* got = d.doc.GetSection(s);
    EXPECT_EQ(std::wstring(sections[s].language), tGetXMLLang(got));
    ASSERT_EQ(want->GetNumEntries(), got->GetNumEntries());
    for (int j = 0; j < want->GetNumEntries(); ++j) {
      SCOPED_TRACE(j);
      ASSERT_EQ(want->GetEntry(j)->GetID(), got->GetEntry(j)->GetID()) << wxString(want->GetEntry(j)->GetLemmaSignL());
      ASSERT_EQ(want->GetEntry(j)->GetHomNum(), got->GetEntry(j)->GetHomNum());
    }
  }
}

class PostgreSQLLoad : public PgTestSuite {
 protected:
  ScopedSettings settings;
};

TEST_F(PostgreSQLLoad, OpensCompletely) { OpensCompletely(L"NomyraTest|zv_"); }
TEST_F(PostgreSQLLoad, DocumentLock) { DocumentLock(L"NomyraTest|"); }
TEST_F(PostgreSQLLoad, NearlyEmpty) { NearlyEmpty(L"NomyraTest|ne_"); }
TEST_F(PostgreSQLLoad, CancelledThroughTheReporter) { CancelledThroughTheReporter(L"NomyraTest|cr_"); }
TEST_F(PostgreSQLLoad, SchemaVersions) { SchemaVersions(L"NomyraTest|"); }
TEST_F(PostgreSQLLoad, AnUpgradesLockGoesBackWhenTheOpeningEnds) {
  AnUpgradesLockGoesBackWhenTheOpeningEnds(L"NomyraTest|ul_");
}
TEST_F(PostgreSQLLoad, AFailedUpgradeGivesBackItsLock) { AFailedUpgradeGivesBackItsLock(L"NomyraTest|fu_"); }
TEST_F(PostgreSQLLoad, AnUpgradesLockKeptIsTold) {
  AnUpgradesLockKeptIsTold([](const wchar_t* prefix) { return L"NomyraTest|" + std::wstring(prefix); },
                           L"CREATE OR REPLACE FUNCTION %pkeep() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                           L"IF NEW.database_lock_user_id = 0 THEN RAISE EXCEPTION 'kept by the test'; END IF; "
                           L"RETURN NEW; END $$; CREATE TRIGGER %pkeep BEFORE UPDATE ON %pinfo FOR EACH ROW "
                           L"EXECUTE FUNCTION %pkeep()");
}
TEST_F(PostgreSQLLoad, TwoOpeningsOfAnOldDatabase) { TwoOpeningsOfAnOldDatabase(L"NomyraTest|to_"); }
TEST_F(PostgreSQLLoad, OtherSessionsLeaveACheckoutHeld) { OtherSessionsLeaveACheckoutHeld(L"NomyraTest|os_"); }
// An error node's row keeps the code where a reader of the code alone finds
// it, and the text after it; a row of the code alone (as saves wrote it
// before) gives the code and no text.
TEST(ErrorNodeRow, KeepsTheCodeForReadersOfTheCodeAloneAndTheTextAfterIt) {
  const struct {
    int code;
    const wchar_t* text;
  } cases[] = {{PARSEERROR_BAD_TAG, L""}, {PARSEERROR_BAD_TAG, L"<b x=\"1>"}, {3, L"12 34"}, {0, L" lead"},
               {19, L"a\tb\nc \u00e9"}};
  for (const auto& c : cases) {
    const std::wstring data = tErrorRowData(c.code, c.text);
    SCOPED_TRACE(testing::PrintToString(wxString(data).utf8_string()));
    EXPECT_EQ(c.code, tTreeRowNumber(data));
    EXPECT_EQ(c.text, tErrorRowText(data));
  }
  EXPECT_EQ(L"2", tErrorRowData(2, L""));
  for (const wchar_t* old : {L"2", L"", L"7x", L"007"}) EXPECT_EQ(L"", tErrorRowText(old)) << wxString(old);
}

TEST_F(PostgreSQLLoad, SavedAndReopenedEqualsNative) { SavedAndReopenedEqualsNative(L"NomyraTest|rt_", true); }
// The statistics a new database's save gathers stay (they were rolled back
// with the connection's next rollback, and the server's planner then
// guessed: every batch of a load read the whole tree table).
TEST_F(PostgreSQLLoad, ANewDatabaseKeepsItsStatistics) {
  ASSERT_NO_FATAL_FAILURE(ExportRoundTripDocument(L"NomyraTest|sts_", 60));
  for (const char* table : {"sts_tree", "sts_entries"})
    EXPECT_EQ(0, server->Psql(std::string("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_statistic WHERE starelid = '") +
                              table + "'::regclass) THEN RAISE EXCEPTION 'no statistics'; END IF; END $$"))
        << table;
}
TEST_F(PostgreSQLLoad, StalledLoadIsCancelled) {
  StalledLoadIsCancelled(L"NomyraTest|st_", L"LOCK TABLE st_tree IN ACCESS EXCLUSIVE MODE", L"");
}
TEST_F(PostgreSQLLoad, LoadGivesOneState) {
  LoadGivesOneState(L"NomyraTest|", {L"UPDATE %ptree SET data = 'second' WHERE type_id = 13",
                                     L"UPDATE %pentries SET modified = now() + interval '1 second'",
                                     L"UPDATE %pinfo SET document_modified = now() + interval '1 second'"});
}
// The library's connections end after the first range (the server ended
// their sessions) while another user saves: the ranges they did not read
// come through the first ODBC worker in the load's snapshot, and every
// entry comes once, of the state the load started on.
TEST_F(PostgreSQLLoad, RangesTheLibraryCouldNotReadComeThroughODBCInTheSameState) {
  const int32_t count = 1000;
  const std::wstring ds = L"NomyraTest|lc_";
  WriteSenseEntries(ds, count, [](int32_t) { return std::wstring(L"first"); });
  if (HasFatalFailure()) return;
  ScopedSettings threads(L"[Settings]\nODBCNumThreads=2\n");
  tcServiceDoubles doubles;
  OpenedDoc d(ds);
  ASSERT_EQ(0, d.loaded) << d.Errors();
  tsSaveMeanwhile other(ds, {L"UPDATE %ptree SET data = 'second' WHERE type_id = 13",
                             L"UPDATE %pinfo SET document_modified = now() + interval '1 second'"});
  ASSERT_TRUE(other.db) << other.errors;
  int ended = -1;
  auto save = other.Call();
  tSetBulkLoadCalls(nullptr, [&] {
    // Fails where no library connection is there to end.
    ended = server->Psql(
        "DO $$ BEGIN IF (SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = "
        "'Nomyra tree reader') = 0 THEN RAISE EXCEPTION 'no library connection'; END IF; END $$");
    save();
  });
  bool invalidated = false, cancelled = false;
  const bool loaded = d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled);
  tSetBulkLoadCalls(nullptr, nullptr);
  ASSERT_TRUE(loaded) << d.Errors();
  EXPECT_EQ(0, ended) << "the library's connections were ended";
  EXPECT_EQ("", other.errors);
  EXPECT_EQ(1, d.io.GetDirectTreeReads()) << "the load began through the library";
  ASSERT_EQ(static_cast<size_t>(count), d.io.GetNumLoaded());
  EXPECT_EQ(count, EntriesWithText(d, 1000, 1000 + count, L"first"));
}
// A PostgreSQL document's sections and entry headers read through libpq
// give what the driver gives: texts in any script, homonym numbers, the
// section's alphabet, deleted entries left out; both come from one state
// of the server: a section and an entry of it committed between the two
// reads give no entry of a section that was not read, and the next open
// finds both.
TEST_F(PostgreSQLLoad, HeadersThroughTheLibraryAreTheDriversInOneState) {
  const std::wstring ds = L"NomyraTest|hl_";
  WriteSenseEntries(ds, 640, [](int32_t) { return std::wstring(L"text"); });
  if (HasFatalFailure()) return;
  struct tsHeadword {
    int32_t id;
    const char* stored;  // a PostgreSQL string constant
    std::wstring expected;
    int32_t number;
  } headwords[] = {
      {1000, "'plain'", L"plain", 0},
      {1001, "''", L"", 2},
      {1002, "E'\\u00e9 \\u4e2d \\U0001F600'", L"\u00e9 \u4e2d \U0001F600", 1},
      {1003, "'it''s \"quoted\"'", L"it's \"quoted\"", 3},
  };
  for (const tsHeadword& h : headwords)
    ASSERT_EQ(0, server->Psql("UPDATE hl_entries SET name = " + std::string(h.stored) +
                              ", number = " + std::to_string(h.number) + " WHERE node_id = " + std::to_string(h.id)));
  ASSERT_EQ(0, server->Psql("UPDATE hl_entries SET deleted = 1 WHERE node_id = 1010"));
  ASSERT_EQ(0, server->Psql("UPDATE hl_sections SET alphabetql = E'a b \\u00e9'"));
  int calls = 0, written = -1;
  tcServerTreeReader::SetBetweenStatements([&] {
    ++calls;
    written = server->Psql("BEGIN; INSERT INTO hl_sections VALUES (11, 'French', 0, '', 0); "
                           "INSERT INTO hl_entries VALUES (5000, 11, 'mot', 0, 0, NULL); COMMIT");
  });
  tcServiceDoubles doubles;
  OpenedDoc d(ds);
  tcServerTreeReader::SetBetweenStatements(nullptr);
  ASSERT_EQ(0, d.loaded) << d.Errors();
  EXPECT_EQ(L"", d.Errors());
  EXPECT_EQ(1, calls) << "the headers came through the library";
  EXPECT_EQ(0, written);
  ExpectTheHeadersOfOneState(d, headwords);
  OpenedDoc again(ds);
  ASSERT_EQ(0, again.loaded) << again.Errors();
  EXPECT_EQ(2, again.doc.GetNumSections());
  ASSERT_TRUE(again.Entry(5000));
  EXPECT_EQ(L"mot", again.Entry(5000)->GetStoredValue(1).value_or(L""));
}
TEST_F(PostgreSQLLoad, HeadersOpenInTheOrderOfTheNativeFile) {
  for (size_t copies : {1, 60}) {
    SCOPED_TRACE(copies);
    ASSERT_NO_FATAL_FAILURE(
        HeadersOpenInTheOrderOfTheNativeFile(L"NomyraTest|ho" + std::to_wstring(copies) + L"_", copies));
  }
}
TEST_F(PostgreSQLLoad, BulkLoadCancelAndLostConnection) {
  BulkLoad(L"NomyraTest|bulk_", [] {
    ASSERT_EQ(0, server->Psql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'nomyra' AND "
                              "pid <> pg_backend_pid()"));
  });
}

class SQLiteLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  std::wstring Source(const wchar_t* prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; }
  TempDir dir;
  ScopedSettings settings;
};

TEST_F(SQLiteLoad, OpensCompletely) { OpensCompletely(Source(L"zv_")); }
TEST_F(SQLiteLoad, PartialLoadGivesOneState) { PartialSQLiteLoadGivesOneState(Source(L"po_")); }
TEST_F(SQLiteLoad, DocumentLock) { DocumentLock(Source(L"")); }
TEST_F(SQLiteLoad, NearlyEmpty) { NearlyEmpty(Source(L"ne_")); }
TEST_F(SQLiteLoad, SchemaVersions) { SchemaVersions(Source(L"")); }
TEST_F(SQLiteLoad, AnUpgradesLockGoesBackWhenTheOpeningEnds) {
  AnUpgradesLockGoesBackWhenTheOpeningEnds(Source(L"ul_"));
}
TEST_F(SQLiteLoad, AFailedUpgradeGivesBackItsLock) { AFailedUpgradeGivesBackItsLock(Source(L"fu_")); }
TEST_F(SQLiteLoad, AnUpgradesLockKeptIsTold) {
  AnUpgradesLockKeptIsTold([this](const wchar_t* prefix) { return Source(prefix); },
                           L"CREATE TRIGGER %pkeep BEFORE UPDATE ON %pinfo WHEN NEW.database_lock_user_id = 0 "
                           L"BEGIN SELECT RAISE(ABORT, 'kept by the test'); END");
}
TEST_F(SQLiteLoad, TwoOpeningsOfAnOldDatabase) { TwoOpeningsOfAnOldDatabase(Source(L"to_")); }
TEST_F(SQLiteLoad, OtherSessionsLeaveACheckoutHeld) { OtherSessionsLeaveACheckoutHeld(Source(L"os_")); }
TEST_F(SQLiteLoad, BulkLoadCancel) { BulkLoad(Source(L"bulk_"), nullptr); }
// What the opening says of the schema it meets, its box's caption and its
// refusal, is the catalogue's: translated, a schema too old to open is told
// in a box (and, with nobody to read it, as the load error), an older one
// that opens in a box, a newer one as the load error.
TEST_F(SQLiteLoad, SchemaNoticesSpeakTheCatalogue) {
  const std::pair<const char*, const wchar_t*> translations[] = {
      {"ODBC_SCHEMA_DEPRECATED", L"<Schema veraltet>"},
      {"ODBC_SCHEMA_OLDER", L"<Schema aelter>"},
      {"ODBC_SCHEMA_NEWER", L"<Schema neuer>"},
      {"MESSAGETITLE_WARNING", L"<Warnung>"},
  };
  const testsupport::tcScopedTranslation localised(translations);
  struct tsCase {
    float version;
    bool opens;
    const wchar_t* shown;  // the box's text, or none
    const wchar_t* error;  // the load error, or none
  };
  const tsCase cases[] = {{1.0f, false, L"<Schema veraltet>", nullptr},
                          {3.0f, true, L"<Schema aelter>", nullptr},
                          {3.2f, false, nullptr, L"<Schema neuer>"}};
  int n = 0;
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.version);
    const std::wstring prefix = L"sc" + std::to_wstring(n++) + L"_";
    const std::wstring ds = Source(prefix.c_str());
    tcServiceDoubles doubles;
    ASSERT_NO_FATAL_FAILURE(MakeAtSchema(ds, c.version, c.opens));
    doubles.messages->shown.clear();
    OpenedDoc d(ds);
    EXPECT_EQ(c.opens, d.opened == 1 && d.loaded == 0) << d.Errors();
    if (c.shown) {
      ASSERT_EQ(1u, doubles.messages->shown.size());
      EXPECT_EQ(c.shown, doubles.messages->shown[0].text);
      EXPECT_EQ(L"<Warnung>", doubles.messages->shown[0].caption);
    } else {
      EXPECT_TRUE(doubles.messages->shown.empty());
    }
    if (c.error) EXPECT_NE(std::wstring::npos, d.Errors().find(c.error)) << d.Errors();
    if (!c.opens && c.shown) {
      tApp()->SetNoUserInteraction(true);
      OpenedDoc quiet(ds);
      tApp()->SetNoUserInteraction(false);
      EXPECT_NE(std::wstring::npos, quiet.Errors().find(c.shown)) << quiet.Errors();
    }
  }
}
TEST_F(SQLiteLoad, CancelledThroughTheReporter) { CancelledThroughTheReporter(Source(L"cr_")); }
// A cancelled load is told by the IO's state, not by its words: in a
// translated catalogue it is still a cancel, its one problem the
// catalogue's sentence without the database's last answer; a failure
// whose reason reads like the English cancel sentence stays a failure.
TEST_F(SQLiteLoad, ACancelIsTheIOsStateWhateverTheWords) {
  testsupport::tcScopedTranslation localised("IO_LOAD_CANCELLED", L"<Laden abgebrochen>");
  const std::wstring ds = Source(L"cw_");
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  {
    tcTestReporter reporter;
    reporter.cancelAtProgress = 2;
    OpenedDoc d(ds, &reporter);
    EXPECT_EQ(-1, d.loaded);
    EXPECT_TRUE(d.io.IsLoadCancelled());
    EXPECT_EQ(std::vector<std::wstring>{L"<Laden abgebrochen>"}, d.io.GetLoadErrors());
    d.io.ClearLoadErrors();
    EXPECT_FALSE(d.io.IsLoadCancelled()) << "the state goes with the problems";
  }
  {
    localised.Set("LOAD_FAILED_DOCUMENT", L"Loading was cancelled before it completed.");
    tcDocument doc;
    tcODBC io;
    EXPECT_EQ(-1, LoadWithTheDocumentRowGone(ds, io, doc));
    EXPECT_FALSE(io.IsLoadCancelled());
    EXPECT_EQ(2, io.GetNumLoadErrors());
    EXPECT_EQ(0u, io.GetLoadError(1).find(L"Loading was cancelled before it completed.")) << io.GetLoadError(1);
    io.DetachDoc();
  }
  EXPECT_TRUE(doubles.messages->shown.empty());
}
// A document table that lost its row after the opening read it (another
// session emptied it) opens no document and says why, besides the step
// that failed; its read is ended, so another session writes the row back
// while this one is still connected, and the document opens again.
TEST_F(SQLiteLoad, AnEmptyDocumentTableSaysSo) {
  const std::wstring ds = Source(L"ed_");
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  {
    tcDocument doc;
    tcODBC io;
    EXPECT_EQ(-1, LoadWithTheDocumentRowGone(ds, io, doc));
    EXPECT_FALSE(io.IsLoadCancelled());
    ASSERT_EQ(2, io.GetNumLoadErrors());
    EXPECT_EQ(loc::Tr("DATABASE_DOCUMENT_TABLE_EMPTY"), io.GetLoadError(0));
    EXPECT_EQ(0u, io.GetLoadError(1).find(loc::Tr("LOAD_FAILED_DOCUMENT"))) << io.GetLoadError(1);
    EXPECT_FALSE(doc.GetDictionary());
    std::wstring prefix, error;
    auto db = ConnectionOf(ds, prefix, error);
    ASSERT_TRUE(db) << wxString(error);
    ASSERT_TRUE(db->ExecSql(L"INSERT INTO ed_document SELECT * FROM kept_document"));
    ASSERT_TRUE(db->CommitTrans());
    io.DetachDoc();
  }
  OpenedDoc again(ds);
  EXPECT_EQ(0, again.loaded) << again.Errors();
  for (const auto& m : doubles.messages->shown) ADD_FAILURE() << tToUTF8(m.text);
}
// A new database file has pages of 16 KiB; the same file with SQLite's
// default pages of 4 KiB, as the files made before, opens the same, and a
// later connection (a save, an open) leaves either file's pages as they are.
TEST_F(SQLiteLoad, FilesOfEitherPageSizeOpenTheSame) {
  const int count = 450;
  tcServiceDoubles doubles;
  tcDocument native;
  {
    tcDocument source;
    BuildRoundTripDocument(source, count);
    ASSERT_NO_FATAL_FAILURE(SaveNativeAndIntoDatabase(source, native, Source(L"pg_")));
  }
  const std::string file = dir.path() + "/doc.sqlite";
  auto pageSize = [&] { return dbtest::SQLitePageSize(file); };
  ASSERT_EQ(16384, pageSize()) << "as saved";
  for (int size : {16384, 4096}) {
    SCOPED_TRACE(size);
    if (size != 16384) ASSERT_EQ("", dbtest::SetSQLitePageSize(file, size));
    ASSERT_EQ(size, pageSize());
    ASSERT_NO_FATAL_FAILURE(ReopenedEqualsNative(Source(L"pg_"), native, count, true));
    EXPECT_EQ(size, pageSize());
  }
}
TEST_F(SQLiteLoad, HeadersOpenInTheOrderOfTheNativeFile) {
  for (size_t copies : {1, 60}) {
    SCOPED_TRACE(copies);
    const std::wstring prefix = L"ho" + std::to_wstring(copies) + L"_";
    ASSERT_NO_FATAL_FAILURE(HeadersOpenInTheOrderOfTheNativeFile(Source(prefix.c_str()), copies));
  }
}
TEST_F(SQLiteLoad, ANewDatabaseKeepsItsStatistics) {
  ASSERT_NO_FATAL_FAILURE(ExportRoundTripDocument(Source(L"sts_"), 60));
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2((dir.path() + "/doc.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
  sqlite3_stmt* st = nullptr;
  int rows = -1;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_stat1 WHERE tbl IN ('sts_tree', 'sts_entries')", -1, &st,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    rows = sqlite3_column_int(st, 0);
  const std::string error = sqlite3_errmsg(db);
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_LE(2, rows) << error;
}

// Texts that need care, stored through the driver, come back the same read
// straight from the file and through ODBC: when the file was moved away or
// another file put at its path after the document was opened, the load
// reads through the driver (the connections still have the document's
// file open) and never the other file.
TEST_F(SQLiteLoad, TextsEqualFromTheFileAndThroughODBC) {
  const std::wstring nul = L"(null)";
  std::wstring longText(5000, L'x');
  longText.replace(4094, 1, L"\U00020000");  // its two UTF-16 halves in two chunks of the driver's read
  const std::wstring texts[] = {L"plain",
                                L"",
                                nul,
                                L"\U00020000 and \U0001F600\U0001F469\u200D\U0001F52C",
                                L"line\nbreak\r\nand\ttab\n",
                                L"<&>\"' \u00e9\u00df \u4e2d\u6587 \u05e9\u05dc\u05d5\u05dd",
                                L"\uFEFF\uFFFD\u0301e",
                                longText};
  const size_t kinds = sizeof(texts) / sizeof(texts[0]);
  // More entries than one batch: a load through the driver reads the whole
  // table in one statement as well, one from the file in parts at once.
  const int32_t count = 640;
  const std::wstring textOf = L"text of ";
  auto expected = [&](int32_t id) {
    const std::wstring& t = texts[static_cast<size_t>(id) % kinds];
    return t == nul ? std::wstring() : t;
  };
  struct {
    const char* name;
    int move;  // 0 stays, 1 moved away, 2 moved away and another file put at its path
  } cases[] = {{"read from the file", 0}, {"file moved away", 1}, {"another file at its path", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.file(std::string("texts") + std::to_string(c.move) + ".sqlite");
    const std::wstring ds = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|tx_";
    WriteSenseEntries(ds, count, expected, [&](int32_t id) { return textOf + expected(id); });
    if (HasFatalFailure()) return;
    {
      // NULL where the text would be.
      std::wstring error, ids;
      for (int32_t id = 1000; id < 1000 + count; ++id)
        if (texts[static_cast<size_t>(id) % kinds] == nul) ids += (ids.empty() ? L"" : L",") + std::to_wstring(id + 10000);
      tsDbConnectInfo info;
      info.datasource = L"Driver=SQLite3;Database=" + tFromUTF8(file);
      std::unique_ptr<tcDb> db = tOpenOdbcConnection(info, error);
      ASSERT_TRUE(db) << wxString(error);
      ASSERT_TRUE(db->ExecSql(L"UPDATE tx_tree SET data = NULL WHERE type_id = " + std::to_wstring(NODE_TEXTNODE) +
                              L" AND node_id IN (" + ids + L")"))
          << wxString(db->GetLastError());
      ASSERT_TRUE(db->CommitTrans());
    }
    tcServiceDoubles doubles;
    OpenedDoc d(ds);
    ASSERT_EQ(0, d.loaded) << d.Errors();
    if (c.move) ASSERT_EQ(0, std::rename(file.c_str(), (file + ".moved").c_str()));
    if (c.move == 2) {
      // A readable SQLite file with a tree table of other texts, made
      // beside and moved in (no connection opens it at the path, where the
      // document's write-ahead log still has its name).
      const std::string other = dir.file("other.sqlite");
      sqlite3* db = nullptr;
      ASSERT_EQ(SQLITE_OK, sqlite3_open(other.c_str(), &db));
      ASSERT_EQ(SQLITE_OK, sqlite3_exec(db,
                                        "CREATE TABLE tx_tree (node_id INTEGER, entry_id VARCHAR(20), type_id "
                                        "INTEGER, data TEXT, sortorder INTEGER);"
                                        "INSERT INTO tx_tree VALUES (1000, '1000', 5, '10999', -1);",
                                        nullptr, nullptr, nullptr));
      sqlite3_close(db);
      ASSERT_EQ(0, std::rename(other.c_str(), file.c_str()));
    }
    bool invalidated = false, cancelled = false;
    ASSERT_TRUE(d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)) << d.Errors();
    EXPECT_EQ(L"", d.Errors());
    EXPECT_EQ(c.move ? 0 : 1, d.io.GetDirectTreeReads());
    ASSERT_EQ(static_cast<size_t>(count), d.io.GetNumLoaded());
    const tcAttribute* noteAttr = d.doc.GetDTD()->FindAttribute(5, 3);
    ASSERT_TRUE(noteAttr);
    for (int32_t id = 1000; id < 1000 + count; ++id) {
      SCOPED_TRACE(id);
      tcEntry* e = d.Entry(static_cast<uint32_t>(id));
      ASSERT_TRUE(e);
      ASSERT_EQ(1, e->GetNumChildren());
      tcNode* sense = e->GetChild(0);
      EXPECT_EQ(static_cast<uint32_t>(id + 10000), sense->GetID());
      ASSERT_EQ(1, sense->GetNumChildren()) << "one text node, empty or not";
      EXPECT_EQ(expected(id), sense->GetText()) << "kind " << (id % static_cast<int32_t>(kinds));
      EXPECT_EQ(textOf + expected(id), sense->GetAttributeRaw(noteAttr));
    }
  }
}

// A load of every entry writes the program's log by the batch, not by the
// entry: the application always writes its log, flushing every line, and a
// few lines for each entry made the open of a 5,783-concept termbase with
// every entry loaded take 0.13 s instead of 0.09 s.
TEST_F(SQLiteLoad, TheLogGrowsWithTheBatchesNotWithTheEntries) {
  struct {
    int32_t entries;
    size_t lines;  // written by the load
  } cases[] = {{40, 0}, {640, 0}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.entries);
    const std::string name = "log" + std::to_string(c.entries);
    const std::wstring ds = L"Driver=SQLite3;Database=" + tFromUTF8(dir.file(name + ".sqlite")) + L"|lg_";
    WriteSenseEntries(ds, c.entries, [](int32_t id) { return L"sense of " + std::to_wstring(id); });
    OpenedDoc d(ds);
    ASSERT_EQ(0, d.loaded) << d.Errors();
    ASSERT_TRUE(kwLogInit(tFromUTF8(dir.file(name + ".txt"))));
    bool invalidated = false, cancelled = false;
    const bool ok = d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled);
    kwLogDone();
    ASSERT_TRUE(ok) << d.Errors();
    EXPECT_EQ(static_cast<size_t>(c.entries), d.io.GetNumLoaded());
    std::ifstream log(dir.file(name + ".txt"));
    for (std::string line; std::getline(log, line);) ++c.lines;
    EXPECT_GT(c.lines, 0u);
  }
  // 600 entries more: a few batches' lines more, not a line per entry.
  EXPECT_LT(cases[1].lines, cases[0].lines + 60);
}

// The parts of the tree table read from the file at once give one state of
// the database: a save by another connection committed between the parts'
// starts must not give some entries before it and others after it.
TEST_F(SQLiteLoad, PartsReadFromTheFileGiveOneState) {
  const int32_t count = 640;  // several parts where the machine has the processors
  struct {
    const char* name;
    bool commitBetween;
    const wchar_t* text;  // every entry's text after the load
  } cases[] = {{"nothing committed meanwhile", false, L"first"},
               {"a save committed between the first part's start and the others'", true, L"second"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.file(std::string("state") + (c.commitBetween ? "1" : "0") + ".sqlite");
    const std::wstring ds = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|st_";
    WriteSenseEntries(ds, count, [](int32_t) { return std::wstring(L"first"); });
    if (HasFatalFailure()) return;
    tcServiceDoubles doubles;
    OpenedDoc d(ds);
    ASSERT_EQ(0, d.loaded) << d.Errors();
    int calls = 0;
    std::string writeError;
    // Another connection changes every entry's text in one transaction.
    tcSQLiteTreeReader::SetBetweenSnapshots([&] {
      ++calls;
      if (!c.commitBetween) return;
      sqlite3* db = nullptr;
      char* error = nullptr;
      if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) writeError = "can't open";
      sqlite3_busy_timeout(db, 5000);
      const std::string sql = "UPDATE st_tree SET data = 'second' WHERE type_id = " + std::to_string(NODE_TEXTNODE);
      if (writeError.empty() && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        writeError = error ? error : "failed";
      sqlite3_free(error);
      sqlite3_close(db);
    });
    bool invalidated = false, cancelled = false;
    const bool loaded = d.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled);
    tcSQLiteTreeReader::SetBetweenSnapshots(nullptr);
    ASSERT_TRUE(loaded) << d.Errors();
    EXPECT_EQ("", writeError);
    EXPECT_EQ(1, d.io.GetDirectTreeReads());
    // Parts are read at once where the usable processors allow more than
    // one.
    if (tUsableProcessors() >= 2) EXPECT_EQ(1, calls);
    ASSERT_EQ(static_cast<size_t>(count), d.io.GetNumLoaded());
    // Read in one part (too few processors), the table was read before
    // anyone could commit: the first state, whole.
    const std::wstring text = calls ? c.text : L"first";
    int wrong = 0;
    for (int32_t id = 1000; id < 1000 + count; ++id) {
      tcEntry* e = d.Entry(static_cast<uint32_t>(id));
      ASSERT_TRUE(e && e->GetNumChildren() == 1) << id;
      if (e->GetChild(0)->GetText() != text && ++wrong <= 3) ADD_FAILURE() << "entry " << id << " has another state";
    }
    EXPECT_EQ(0, wrong);
  }
}

// A SQLite document's sections and entry headers read straight from its
// file give what the driver gives: texts that need care (bytes that are no
// well-formed UTF-8 decoded as the driver decodes them), homonym numbers,
// deleted entries left out. Both come from one state of the file: a section
// and an entry of it committed between the two reads must not give an
// entry of a section that was not read.
TEST_F(SQLiteLoad, HeadersFromTheFileAreTheDriversInOneState) {
  struct tsHeadword {
    int32_t id;
    std::string stored;  // written as these bytes
    std::wstring expected;
    int32_t number;
  };
  const tsHeadword headwords[] = {
      {1000, "plain", L"plain", 0},
      {1001, "", L"", 2},
      {1002, "\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", L"\u00e9 \u4e2d \U0001F600", 1},
      {1003, "a\xC3(b\x80" "c", L"a\u00c3(bc", 0},  // a sequence cut short, a stray continuation byte
      {1004, "\xED\xA0\xBD\xED\xB8\x80", L"\U0001F600", 3},  // a surrogate pair as two 3-byte sequences
      {1005, std::string("x\0y", 3), L"x", 0},            // a NUL byte ends the text
      {1006, "\xF4\x8F\xBF\xBD", L"\U0010FFFD", 0},       // the last plane as stored
  };
  const std::string quicklinks = "a b \xC3\xA9";
  struct {
    const char* name;
    bool commitBetween;
  } cases[] = {{"nothing committed meanwhile", false}, {"a section and its entry committed between the reads", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.file(std::string("headers") + (c.commitBetween ? "1" : "0") + ".sqlite");
    const std::wstring ds = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|hd_";
    WriteSenseEntries(ds, 640, [](int32_t) { return std::wstring(L"text"); });
    if (HasFatalFailure()) return;
    auto exec = [&](const std::string& sql, const std::vector<std::string>& texts) -> std::string {
      sqlite3* db = nullptr;
      if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return "can't open " + file;
      sqlite3_busy_timeout(db, 5000);
      sqlite3_stmt* st = nullptr;
      std::string error;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) error = sqlite3_errmsg(db);
      for (size_t i = 0; error.empty() && i < texts.size(); ++i)
        sqlite3_bind_text(st, static_cast<int>(i + 1), texts[i].data(), static_cast<int>(texts[i].size()),
                          SQLITE_TRANSIENT);
      if (error.empty() && sqlite3_step(st) != SQLITE_DONE) error = sqlite3_errmsg(db);
      sqlite3_finalize(st);
      sqlite3_close(db);
      return error;
    };
    for (const tsHeadword& h : headwords)
      ASSERT_EQ("", exec("UPDATE hd_entries SET name = ?, number = " + std::to_string(h.number) +
                             " WHERE node_id = " + std::to_string(h.id),
                         {h.stored}));
    ASSERT_EQ("", exec("UPDATE hd_entries SET deleted = 1 WHERE node_id = 1010", {}));
    ASSERT_EQ("", exec("UPDATE hd_sections SET alphabetql = ?", {quicklinks}));
    int calls = 0;
    std::string writeError;
    tcSQLiteTreeReader::SetBetweenStatements([&] {
      ++calls;
      if (!c.commitBetween) return;
      writeError += exec("INSERT INTO hd_sections VALUES (11, 'French', 0, '', 0)", {});
      writeError += exec("INSERT INTO hd_entries VALUES (5000, 11, 'mot', 0, 0, NULL)", {});
    });
    tcServiceDoubles doubles;
    OpenedDoc d(ds);
    tcSQLiteTreeReader::SetBetweenStatements(nullptr);
    ASSERT_EQ(0, d.loaded) << d.Errors();
    EXPECT_EQ(L"", d.Errors());
    EXPECT_EQ("", writeError);
    EXPECT_EQ(1, calls);
    ExpectTheHeadersOfOneState(d, headwords);
    // The second open finds the committed section and its entry.
    OpenedDoc again(ds);
    ASSERT_EQ(0, again.loaded) << again.Errors();
    EXPECT_EQ(c.commitBetween ? 2 : 1, again.doc.GetNumSections());
    EXPECT_EQ(c.commitBetween, again.Entry(5000) != nullptr);
  }
}

// With given credentials the steps of the load sequence that do not depend
// on who logs on are read while the password is checked on another thread.
// Nothing of it may get out before the check passes: a wrong password
// leaves the document as a failed log-on always did (its users, nothing
// else), with no problem, message or style set told to anyone, no load
// error, no logged-on mark and no check-out; a log-on asked for then opens
// the document as a right password does at once, telling everything once.
TEST_F(SQLiteLoad, WhatIsReadBesideThePasswordCheckWaitsForIt) {
  const std::string file = dir.file("check.sqlite");
  const std::wstring ds = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|pw_";
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  {
    // An item of a list that does not exist: a problem of the structure.
    TableWriter io(ds);
    ASSERT_TRUE(io.Start(L"listitems")->InsertRow("????", int32_t(5), int32_t(9), L"stray", int32_t(0)));
    io.CommitAll();
  }
  // anna's logged-on mark as another connection reads it.
  auto loggedIn = [&] {
    sqlite3* db = nullptr;
    int mark = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT loggedin FROM pw_users WHERE user_id = 1", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        mark = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return mark;
  };
  // Style sets announced while the case runs.
  struct tsAnnounced {
    int sets = 0;
    static void Count(tcEvent*, void* owner, void*, void*) { ++static_cast<tsAnnounced*>(owner)->sets; }
    tsAnnounced() { Evt_StyleSetAdded.AddHandler(this, &Count); }
    ~tsAnnounced() { Evt_StyleSetAdded.RemoveHandler(this); }
  };
  // What a document holds, in a line.
  auto summary = [](tcDocument& doc, tcODBC& io) {
    std::wstring s = L"elements " + std::to_wstring(doc.GetDTD()->GetNumElements()) + L", lists " +
                     std::to_wstring(doc.GetDTD()->GetNumLists()) + L", style sets " +
                     std::to_wstring(doc.GetNumStyleSets()) + L", sort methods " +
                     std::to_wstring(doc.GetNumSortMethods()) + L", blocks " + std::to_wstring(doc.GetNumBlocks()) +
                     L", root " + (doc.GetDictionary() ? L"yes" : L"no") + L", check-outs " +
                     std::to_wstring(io.GetNumCheckouts()) + L", load errors " +
                     std::to_wstring(io.GetNumLoadErrors()) + L", users";
    for (const wchar_t* name : {L"anna", L"bob"})
      if (doc.GetUserManager()->FindUserByName(name)) s += std::wstring(L" ") + name;
    for (int i = 0; i < doc.GetNumSections(); ++i) {
      s += L"; " + doc.GetSection(i)->GetName() + L":";
      for (int j = 0; j < doc.GetSection(i)->GetNumEntries(); ++j)
        s += L" " + doc.GetSection(i)->GetEntry(j)->GetLemmaSignL();
    }
    return s;
  };
  const std::wstring opened =
      L"elements 5, lists 1, style sets 2, sort methods 2, blocks 2, root yes, check-outs 1, load errors 1, users "
      L"anna bob; English: apple bank bank; German: Apfel";
  // The first session gave the fixture's check-out of anna's back when it
  // closed: a later one holds none.
  std::wstring reopened = opened;
  reopened.replace(reopened.find(L"check-outs 1"), 12, L"check-outs 0");
  const std::wstring refused = L"elements 0, lists 0, style sets 0, sort methods 0, blocks 0, root no, check-outs 0, "
                               L"load errors 0, users anna bob";
  struct {
    const char* what;
    const wchar_t *user, *password;
    bool answered;  // the log-on asked for is answered with anna's password
    int result;
    std::wstring want;
    int sets, problems;  // announced, told to the reporter
  } cases[] = {
      {"the right password", L"anna", L"secret", false, 1, opened, 2, 1},
      {"a wrong password, nobody to ask", L"anna", L"wrong", false, 0, refused, 0, 0},
      {"an unknown user, nobody to ask", L"zoe", L"secret", false, 0, refused, 0, 0},
      {"a wrong password, then the right one asked for", L"anna", L"wrong", true, 1, reopened, 2, 1},
  };
  tcServiceDoubles doubles;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tsAnnounced announced;
    tcTestReporter reporter;
    if (c.answered) reporter.logons = {{L"anna", L"secret"}};
    tcDocument doc;
    auto owned = std::make_unique<tcODBC>();
    tcODBC& io = *owned;
    io.AttachDoc(&doc);
    io.SetReporter(&reporter);
    io.SetAuthCredentials(c.user, c.password);
    const int result = io.OpenDatasource(ds);
    ASSERT_EQ(c.result, result);
    // Only the right password at once keeps what was read beside its check.
    EXPECT_EQ(c.result == 1 && !c.answered ? 1 : 0, io.ReadAhead().ReadsKept());
    if (result == 1) {
      EXPECT_EQ(1, loggedIn());
      int step = 0, loaded = 0;
      do loaded = io.LoadDictionary(step);
      while (loaded > 0);
      ASSERT_EQ(0, loaded);
      EXPECT_EQ(L"anna", doc.GetUserManager()->GetCurrentUser()->GetName());
      // The document works on: every entry loads as written.
      bool invalidated = false, cancelled = false;
      ASSERT_TRUE(io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
      ExpectedDoc expected;
      tsCompareContext ctx;
      ctx.bNodeIDs = true;
      for (uint32_t id : {100, 101, 102, 200}) {
        tcNode* a = doc.FindNodeInTree(id);
        tcNode* b = expected.doc.FindNodeInTree(id);
        ASSERT_TRUE(a && b) << id;
        EXPECT_TRUE(a->CompareTree(b, ctx)) << id;
      }
    } else {
      EXPECT_EQ(0, loggedIn());
      EXPECT_FALSE(doc.GetUserManager()->GetCurrentUser());
      EXPECT_EQ(0, doc.GetTimestamp());
    }
    EXPECT_EQ(c.want, summary(doc, io));
    EXPECT_EQ(c.sets, announced.sets);
    int problems = 0, messages = 0;
    for (const auto& r : reporter.Reports()) {
      if (r.problem) ++problems;
      if (!r.problem && !r.question) ++messages;
    }
    EXPECT_EQ(c.problems, problems);
    EXPECT_EQ(0, messages);
    EXPECT_TRUE(doubles.messages->shown.empty());
    io.SetReporter(nullptr);
    io.DetachDoc();
    owned.reset();
    EXPECT_EQ(0, loggedIn()) << "logged off";
  }
}

// An ODBC connection to a SQLite file through the driver; null (the
// reason printed) when it can't be made.
// Runs statements on a SQLite file with the library (made where missing).
static void ExecOnFile(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &db));
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string why = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(SQLITE_OK, rc) << why;
}

static std::unique_ptr<tcDb> OpenSQLiteFile(const std::string& file) {
  std::wstring error;
  tsDbConnectInfo info;
  info.datasource = L"Driver=SQLite3;Database=" + tFromUTF8(file);
  std::unique_ptr<tcDb> db = tOpenOdbcConnection(info, error);
  if (!db) ADD_FAILURE() << "the SQLite file " << file << " can't be opened: " << wxString(error);
  return db;
}

// Bytes stored in a SQLite text column come out of the direct reader's
// decoding as the driver hands them out: correct UTF-8 and the malformed
// sequences a file written elsewhere might hold.
TEST_F(SQLiteLoad, DecodingMatchesTheDriver) {
  const std::string file = dir.file("bytes.sqlite");
  struct tsBytes {
    std::string bytes;
    // Where the reader gives what is stored and the driver does not.
    const wchar_t* stored;
  };
  const tsBytes cases[] = {
      {"plain", nullptr},
      {"", nullptr},
      {"\xC3\xA9 \xE4\xB8\xAD \xF0\xA0\x80\x80 \xF0\x9F\x98\x80", nullptr},  // 2, 3 and 4 bytes
      {"\xED\xA0\xBD\xED\xB8\x80", nullptr},                                   // a surrogate pair as two 3-byte sequences
      {"\xED\xA0\x80x\xED\xB0\x80", nullptr},                                  // lone halves
      {"\xED\xA0\xBD\xF0\x9F\x98\x80\xED\xB8\x80", nullptr},                 // a high half before a whole character
      {"\x80" "a\xBF", nullptr},                                                 // stray continuation bytes
      {"\xC0\xAF" "b\xC1\xBF", nullptr},                                          // overlong leads
      {"\xF5\x80\x80\x80" "c\xFF\xFE" "d", nullptr},                                // leads beyond the code space
      {"\xC3(\xE4\xB8)\xF0\x9F\x98", nullptr},                                   // sequences cut short
      {"\xF0\x80\x81\x81" "B\xE0\x81\x81", nullptr},                       // overlong 4 and 3 bytes
      {"a\xE0\x80\x80" "b", nullptr},                                     // an overlong NUL ends the text
      {"\xF4\x8F\xBF\xBD", L"\U0010FFFD"},                                 // the last plane (the driver: U+FFFD)
      {std::string("a\0b", 3), nullptr},                                  // a NUL byte
      {std::string(4095, 'y') + "\xF0\x9F\x98\x80" + std::string(10, 'z'), nullptr},  // across the driver's chunks
  };
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE TABLE t (id INTEGER, v TEXT)", nullptr, nullptr, nullptr));
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?)", -1, &insert, nullptr));
    int id = 0;
    for (const tsBytes& c : cases) {
      const std::string& bytes = c.bytes;
      sqlite3_bind_int(insert, 1, id++);
      sqlite3_bind_text(insert, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
      ASSERT_EQ(SQLITE_DONE, sqlite3_step(insert));
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
  std::unique_ptr<tcDb> odbc = OpenSQLiteFile(file);
  ASSERT_TRUE(odbc);
  ASSERT_TRUE(odbc->ExecSql(L"SELECT v FROM t ORDER BY id"));
  for (const tsBytes& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 40)));
    ASSERT_TRUE(odbc->GetNext());
    tsDbValue value;
    ASSERT_TRUE(odbc->GetData(0, DBCOL_LONGTEXT, value));
    const std::wstring decoded =
        tcSQLiteTreeReader::DecodeText(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(c.stored ? std::wstring(c.stored) : value.text, decoded);
  }
  odbc->RollbackTrans();
}

// Rows read straight from the file carry what the building of entries
// reads from them: for a row whose data is a number (a node's own id, an
// error code, a cross-reference target) the number its decoded text gives,
// for the others the decoded text itself, over stored data of every shape.
TEST_F(SQLiteLoad, DirectRowsGiveTheNumbersAndTextsOfTheirData) {
  const std::string file = dir.file("rows.sqlite");
  const char* datas[] = {"12345",       "0",          "",           "007",     " 12", "12abc", "12 34",
                         "4294967297",  "99999999999", "-5",        "\xC3\xA9" "1", "1\xC3\xA9", "\x80" "12",
                         "12\x80" "3", "\xEF\xBC\x91",  // a full-width digit
                         // Texts about the room a row keeps inside itself (15 bytes).
                         "abcdefghijklmn", "abcdefghijklmno", "abcdefghijklmnop",
                         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"};
  struct {
    int32_t type, sortOrder;
  } kinds[] = {{5, -1}, {NODE_TEXTNODE, -1}, {NODE_CDATA, -1}, {NODE_ERROR, -1}, {3, 0}, {7, 2}, {-1, 3}};
  {
    // Every kind of row with every shape of data, then NULL.
    std::string sql =
        "CREATE TABLE tree (node_id INTEGER, entry_id VARCHAR(20), type_id INTEGER, data TEXT, sortorder INTEGER);";
    int node = 0;
    for (const auto& k : kinds)
      for (size_t d = 0; d <= sizeof(datas) / sizeof(datas[0]); ++d)
        sql += "INSERT INTO tree VALUES (" + std::to_string(++node) + ", '77', " + std::to_string(k.type) + ", " +
               (d < sizeof(datas) / sizeof(datas[0]) ? "'" + std::string(datas[d]) + "'" : std::string("NULL")) +
               ", " + std::to_string(k.sortOrder) + ");";
    ExecOnFile(file, sql);
    if (HasFatalFailure()) return;
  }
  std::unique_ptr<tcDb> odbc = OpenSQLiteFile(file);
  ASSERT_TRUE(odbc);
  tcSQLiteTreeReader reader;
  ASSERT_TRUE(reader.Locate(*odbc));
  auto cursor = reader.Start(L"SELECT node_id,entry_id,type_id,data,sortorder FROM tree ORDER BY node_id");
  ASSERT_TRUE(cursor);
  sqlite3* raw = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr));
  sqlite3_stmt* bytes = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(raw, "SELECT data FROM tree ORDER BY node_id", -1, &bytes, nullptr));
  int rows = 0;
  while (cursor->Next()) {
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(bytes));
    const unsigned char* stored = sqlite3_column_text(bytes, 0);
    const std::wstring decoded =
        stored ? tcSQLiteTreeReader::DecodeText(stored, static_cast<size_t>(sqlite3_column_bytes(bytes, 0)))
               : std::wstring();
    tsTreeRow row;
    cursor->Read(cursor->EntryID(), row);
    SCOPED_TRACE(testing::PrintToString(stored ? std::string(reinterpret_cast<const char*>(stored)) : "NULL") +
                 " type " + std::to_string(row.typeID) + " sort order " + std::to_string(row.sortOrder));
    EXPECT_EQ(77, row.entryID);
    if (tTreeRowHoldsNumber(row)) {
      EXPECT_EQ(tTreeRowNumber(decoded), tTreeRowDataNumber(row));
      // An error node's text after its code is read as the driver reads it.
      if (row.typeID == NODE_ERROR && row.sortOrder < 0)
        EXPECT_EQ(tErrorRowText(decoded), row.numeric ? std::wstring() : tErrorRowText(row.data.str()));
    } else {
      EXPECT_FALSE(row.numeric);
      // A text comes as its packed form or decoded, never both.
      if (row.isPacked) {
        EXPECT_TRUE(row.data.empty());
        EXPECT_EQ(tPackText(decoded), row.packed.str());
      } else {
        EXPECT_TRUE(row.packed.empty());
        EXPECT_EQ(decoded, row.data.str());
      }
    }
    ++rows;
  }
  EXPECT_FALSE(cursor->Failed());
  EXPECT_EQ(SQLITE_DONE, sqlite3_step(bytes));
  EXPECT_EQ(static_cast<int>(sizeof(kinds) / sizeof(kinds[0]) * (sizeof(datas) / sizeof(datas[0]) + 1)), rows);
  sqlite3_finalize(bytes);
  sqlite3_close(raw);
  cursor.reset();
  odbc->RollbackTrans();
}

// A streamed read of the tree table (every row handed to the reader's row
// function inside one step) gives the rows the same statement gives row by
// row, in its order, on every layout of the table a database may have; where
// SQLite's plan would sort the rows itself (no index of the entries) the
// cursor reads row by row. A row call may stop the read, which is no
// failure, and what it throws comes out of the read.
TEST_F(SQLiteLoad, StreamedRowsAreTheStatementsRowsInItsOrder) {
  struct {
    const char* name;
    const char* create;
    bool streams;
  } layouts[] = {
      {"kept in its key's order",
       "CREATE TABLE tree (node_id INTEGER, entry_id VARCHAR(20), type_id INTEGER, data TEXT, sortorder INTEGER, "
       "PRIMARY KEY (entry_id, node_id, sortorder, type_id)) WITHOUT ROWID;",
       true},
      {"an index of the entries",
       "CREATE TABLE tree (node_id INTEGER, entry_id VARCHAR(20), type_id INTEGER, data TEXT, sortorder INTEGER); "
       "CREATE INDEX tree_entry ON tree (entry_id);",
       true},
      {"no index",
       "CREATE TABLE tree (node_id INTEGER, entry_id VARCHAR(20), type_id INTEGER, data TEXT, sortorder INTEGER);",
       false}};
  // Bounds as the file's parts have them: none, a first part, a middle one.
  const std::vector<std::vector<std::string>> bounds = {{}, {"1050"}, {"1020", "1077"}};
  auto where = [](size_t k) -> std::wstring {
    return k == 0 ? L"" : k == 1 ? L"entry_id < ?" : L"entry_id >= ? AND entry_id < ?";
  };
  const std::wstring columns = L"node_id,entry_id,type_id,data,sortorder";
  auto key = [](const tsTreeRow& r) {
    return std::to_string(r.entryID) + "/" + std::to_string(r.nodeID) + "/" + std::to_string(r.typeID) + "/" +
           std::to_string(r.sortOrder) + "/" + r.packed.str() + tToUTF8(r.data.str()) + (r.numeric ? std::to_string(r.number) : "");
  };
  int file = 0;
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const std::string path = dir.file("streamed" + std::to_string(file++) + ".sqlite");
    {
      // Rows of an entry written out of their order, entries out of theirs.
      std::string sql = std::string(layout.create) + "BEGIN;";
      for (int e = 99; e >= 0; --e)
        for (int n = 3; n >= 0; --n)
          sql += "INSERT INTO tree VALUES (" + std::to_string(e * 10 + n) + ", '" + std::to_string(1000 + e) + "', " +
                 std::to_string(n == 0 ? 5 : NODE_TEXTNODE) + ", " +
                 (n == 3 ? std::string("NULL") : "'text \xC3\xA9 " + std::to_string(e * n) + "'") + ", " +
                 std::to_string(-n) + ");";
      sql += "COMMIT;";
      ExecOnFile(path, sql);
      if (HasFatalFailure()) return;
    }
    std::unique_ptr<tcDb> odbc = OpenSQLiteFile(path);
    ASSERT_TRUE(odbc);
    tcSQLiteTreeReader reader;
    ASSERT_TRUE(reader.Locate(*odbc));
    for (size_t k = 0; k < bounds.size(); ++k) {
      SCOPED_TRACE(k);
      const std::wstring w = where(k);
      const std::wstring plain =
          L"SELECT " + columns + L" FROM tree" + (w.empty() ? L"" : L" WHERE " + w) + L" ORDER BY entry_id";
      const std::wstring streamed = L"SELECT 1 FROM tree WHERE " + (w.empty() ? L"" : L"(" + w + L") AND ") +
                                    tFromUTF8(tcSQLiteTreeReader::kRowFunction) + L"(" + columns +
                                    L") ORDER BY entry_id";
      std::vector<std::string> want, got;
      auto one = reader.Start(plain, bounds[k]);
      ASSERT_TRUE(one);
      while (one->Next()) {
        tsTreeRow r;
        one->Read(one->EntryID(), r);
        want.push_back(key(r));
      }
      ASSERT_FALSE(one->Failed());
      one.reset();
      ASSERT_FALSE(want.empty());
      auto cursor = reader.StartStreamed(streamed, plain, bounds[k]);
      ASSERT_TRUE(cursor);
      EXPECT_EQ(layout.streams, cursor->Streams());
      if (cursor->Streams()) {
        EXPECT_TRUE(cursor->Stream([&](const tcSQLiteTreeReader::tcRowValues& v) {
          tsTreeRow r;
          v.Read(v.EntryID(), r);
          got.push_back(key(r));
          return true;
        }));
      } else {
        while (cursor->Next()) {
          tsTreeRow r;
          cursor->Read(cursor->EntryID(), r);
          got.push_back(key(r));
        }
      }
      EXPECT_FALSE(cursor->Failed());
      EXPECT_EQ(want, got);
      if (!layout.streams) continue;
      // Stopped at its third row: three rows, no failure; a throw at the
      // second comes out of the read.
      int calls = 0;
      cursor = reader.StartStreamed(streamed, plain, bounds[k]);
      ASSERT_TRUE(cursor);
      EXPECT_TRUE(cursor->Stream([&](const tcSQLiteTreeReader::tcRowValues&) { return ++calls < 3; }));
      EXPECT_FALSE(cursor->Failed());
      EXPECT_EQ(3, calls);
      cursor = reader.StartStreamed(streamed, plain, bounds[k]);
      ASSERT_TRUE(cursor);
      calls = 0;
      EXPECT_THROW(cursor->Stream([&](const tcSQLiteTreeReader::tcRowValues&) {
        if (++calls == 2) throw std::runtime_error("row");
        return true;
      }),
                   std::runtime_error);
      EXPECT_EQ(2, calls);
    }
    EXPECT_TRUE(reader.IsUsable());
    odbc->RollbackTrans();
  }
}

// Stored bytes taken as their packed form are exactly those whose decoding,
// packed, gives them back; every other shape is decoded.
TEST(SQLiteTreeReader, StoredBytesThatAreTheirPackedForm) {
  struct {
    std::string bytes;
    bool packed;
  } cases[] = {
      {"", true},
      {"plain ASCII across more than eight bytes", true},
      {"abcdefgh\xC3\xA9", true},                          // a character after a whole ASCII word
      {"\xC2\x80 \xDF\xBF", true},                         // the first and last two-byte characters
      {"\xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF", true},  // three bytes around the surrogates
      {"\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", true},            // the first and last four-byte characters
      {std::string("abcdefg\0hij", 11), false},              // a NUL inside an ASCII word
      {std::string("\0", 1), false},
      {"\xC0\x80", false},                                  // an overlong NUL
      {"\xC1\xBF", false},                                  // overlong two bytes
      {"\xE0\x9F\xBF", false},                              // overlong three bytes
      {"\xF0\x8F\xBF\xBF", false},                          // overlong four bytes
      {"\xED\xA0\x80", false},                              // a high surrogate half
      {"\xED\xBF\xBF", false},                              // a low surrogate half
      {"\xED\xA0\xBD\xED\xB8\x80", false},                  // a pair as two three-byte sequences
      {"\xF4\x90\x80\x80", false},                          // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\x80", false},                                      // a stray continuation byte
      {"a\xC3", false},                                     // cut short at the end
      {"\xE4\xB8", false},
      {"\xF0\x9F\x98", false},
      {"\xE4(\xAD", false},                                 // a sequence broken in the middle
      {"\xF0\x9F(\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
    EXPECT_EQ(c.packed, tcSQLiteTreeReader::IsPackedText(bytes, c.bytes.size()));
    if (c.packed) EXPECT_EQ(c.bytes, tPackText(tcSQLiteTreeReader::DecodeText(bytes, c.bytes.size())));
  }
}

class MariaDbLoad : public MariaDbTestSuite {
 protected:
  ScopedSettings settings;
};

TEST_F(MariaDbLoad, OpensCompletely) { OpensCompletely(Source(L"zv_")); }
TEST_F(MariaDbLoad, NearlyEmpty) { NearlyEmpty(Source(L"ne_")); }
TEST_F(MariaDbLoad, DocumentLock) { DocumentLock(Source(L"")); }
TEST_F(MariaDbLoad, SavedAndReopenedEqualsNative) { SavedAndReopenedEqualsNative(Source(L"rt_"), true); }
// A few thousand entries on three worker connections, cancelled, cut and
// loaded to the end.
TEST_F(MariaDbLoad, StalledLoadIsCancelled) {
  StalledLoadIsCancelled(Source(L"st_"), L"LOCK TABLES st_tree WRITE", L"UNLOCK TABLES");
}
TEST_F(MariaDbLoad, LoadGivesOneState) {
  LoadGivesOneState(Source(L""), {L"UPDATE %ptree SET data = 'second' WHERE type_id = 13",
                                  L"UPDATE %pentries SET modified = NOW(3) + INTERVAL 1 SECOND",
                                  L"UPDATE %pinfo SET document_modified = NOW(3) + INTERVAL 1 SECOND"});
}
TEST_F(MariaDbLoad, BulkLoadCancelAndLostConnection) { BulkLoad(Source(L"bulk_"), KillOtherSessions, 3000); }

// ---------------------------------------------------------------------------
// Pieces on recording connections

// A row's packed text keeps its bytes at every length, inside the row (up
// to 15 bytes) and beyond, through copies, moves and assignments between
// the two, from itself included.
TEST(EntryLoad, RowTextsKeepTheirBytesAtEveryLength) {
  std::vector<std::string> texts;
  for (size_t n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 14, 15, 16, 17, 31, 200}) {
    std::string t;
    for (size_t i = 0; i < n; ++i) t += static_cast<char>('a' + (i * 7 + n) % 26);
    texts.push_back(t);
  }
  texts.push_back(std::string("\0a\0", 3));
  for (const std::string& a : texts) {
    SCOPED_TRACE(a.size());
    tcTreeRowBytes x;
    EXPECT_TRUE(x.empty());
    x = a;
    EXPECT_EQ(a, x.str());
    EXPECT_EQ(a.size(), x.size());
    tcTreeRowBytes copy(x);
    EXPECT_EQ(a, copy.str());
    tcTreeRowBytes moved(std::move(copy));
    EXPECT_EQ(a, moved.str());
    EXPECT_TRUE(copy.empty());
    x = x.view();  // from its own bytes
    EXPECT_EQ(a, x.str());
    if (!a.empty()) {
      x = x.view().substr(1);
      EXPECT_EQ(a.substr(1), x.str());
    }
    for (const std::string& b : texts) {
      tcTreeRowBytes y(moved);
      y = b;
      EXPECT_EQ(b, y.str());
      y = moved;
      EXPECT_EQ(a, y.str());
      tcTreeRowBytes z;
      z = b;
      z = std::move(y);
      EXPECT_EQ(a, z.str());
      EXPECT_EQ(b, y.str());
    }
    moved.clear();
    EXPECT_TRUE(moved.empty());
  }
  // The wide text: none until one is given, copied whole.
  tsTreeRow row;
  EXPECT_TRUE(row.data.empty());
  EXPECT_EQ(L"", row.data.str());
  row.data = std::wstring(L"wide \u00e9");
  tsTreeRow other = row;
  row.data = std::wstring();
  EXPECT_TRUE(row.data.empty());
  EXPECT_EQ(L"wide \u00e9", other.data.str());
}

TEST(EntryLoad, WorkerThreadsForTheIds) {
  struct {
    size_t ids, tables;
    int threads;
  } cases[] = {{150, 8, 1}, {1000, 8, 5}, {10000, 8, 8}, {150, 10, 1}, {1000, 10, 5}, {10000, 10, 10}, {0, 4, 1}};
  for (auto& c : cases) EXPECT_EQ(c.threads, tBulkQueryThreadCount(c.ids, c.tables, 200)) << c.ids << "/" << c.tables;
}

TEST(EntryLoad, BatchesOfTwoHundredInRowOrder) {
  // 401 ids on two worker tables: batches of 200, 200 and 1, every row
  // delivered once.
  std::vector<std::unique_ptr<FakeDb>> dbs;
  std::vector<std::unique_ptr<tcDbTable>> tables;
  for (int i = 0; i < 2; ++i) {
    dbs.push_back(std::make_unique<FakeDb>());
    dbs.back()->onExecute = [](const std::wstring& sql, const std::vector<tsDbValue>& params, tFakeRows& rows) {
      // The first worker's snapshot, which the other takes up.
      if (sql.find(L"pg_export_snapshot") != std::wstring::npos) rows.push_back({tsDbValue::Text(L"00000003-1B-1")});
      // A batch's ids come as one array parameter ("{1,2,...}").
      for (const tsDbValue& p : params) {
        std::wistringstream list(p.text.substr(1, p.text.size() - 2));
        for (std::wstring id; std::getline(list, id, L',');)
          rows.push_back({tsDbValue::Int(1), tsDbValue::Text(id), tsDbValue::Int(13), tsDbValue::Text(L"x"),
                          tsDbValue::Int(-1)});
      }
      return true;
    };
    tables.push_back(std::make_unique<tcDbTable>("zv_tree", 5, dbs.back().get()));
    for (const char* c : {"node_id", "entry_id", "type_id", "data", "sortorder"})
      tables.back()->AddColumn(c, std::string(c) == "entry_id" || std::string(c) == "data" ? DBCOL_TEXT : DBCOL_INTEGER);
  }
  tsBulkLoadJob job;
  for (int i = 1; i <= 401; ++i) job.ids.push_back(i);
  for (auto& t : tables) job.tables.push_back(t.get());
  tRunBulkQueryThreads(job);
  // Both read one state: the second worker took up the first one's
  // snapshot before any batch (either may have run none), and each kept
  // its transaction to the end.
  for (size_t w = 0; w < dbs.size(); ++w) {
    SCOPED_TRACE(w);
    const std::vector<std::wstring> sqls = dbs[w]->Sql();
    const auto taken = std::find(sqls.begin(), sqls.end(),
                                 w == 0 ? L"SELECT pg_export_snapshot()" : L"SET TRANSACTION SNAPSHOT '00000003-1B-1'");
    ASSERT_NE(sqls.end(), taken);
    EXPECT_EQ(0, std::count_if(sqls.begin(), taken,
                               [](const std::wstring& q) { return q.find(L"FROM zv_tree") != std::wstring::npos; }));
    EXPECT_EQ(std::find(taken, sqls.end(), L"<rollback>"), sqls.end() - 1) << "one rollback, at the end";
  }
  EXPECT_TRUE(job.done);
  EXPECT_FALSE(job.failed);
  EXPECT_EQ(2, job.threadsStarted.load());
  std::vector<size_t> sizes;
  std::set<int32_t> seen;
  for (auto& batch : job.results) {
    sizes.push_back(batch.size());
    for (const tsTreeRow& r : batch) seen.insert(r.entryID);
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ((std::vector<size_t>{1, 200, 200}), sizes);
  EXPECT_EQ(401u, seen.size());
  // Either worker may have run any batch: every batch, the last one too,
  // is the same statement with one parameter.
  std::set<std::wstring> statements;
  for (auto& db : dbs)
    for (const FakeDb::Call& call : db->calls)
      if (call.sql.find(L"FROM zv_tree") != std::wstring::npos) {
        statements.insert(call.sql);
        EXPECT_EQ(1u, call.params.size());
      }
  ASSERT_EQ(1u, statements.size());
  EXPECT_EQ(L"SELECT node_id,entry_id,type_id,data,sortorder FROM zv_tree WHERE entry_id = ANY(CAST(? AS text[])) "
            L"ORDER BY entry_id,node_id,sortorder",
            *statements.begin());
}

// A batch keys on the entry column as it is indexed, its ids bound: on
// PostgreSQL one array (the same statement for every batch), elsewhere a
// list of parameters.
TEST(EntryLoad, BatchStatementPerProduct) {
  struct {
    teDbms dbms;
    const wchar_t* where;
    std::vector<std::wstring> params;
  } cases[] = {
      {dbmsPOSTGRES, L"substr(entry_id,1,500) = ANY(CAST(? AS text[]))", {L"{7,1000,42}"}},
      {dbmsMY_SQL, L"entry_id IN(?,?,?)", {L"7", L"1000", L"42"}},
      {dbmsSQLITE, L"entry_id IN(?,?,?)", {L"7", L"1000", L"42"}},
  };
  const int32_t ids[] = {7, 1000, 42};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dbms);
    FakeDb db(c.dbms, 15);
    tcDbTable tree("zv_tree", 5, &db);
    tree.AddColumn("node_id", DBCOL_INTEGER);
    tree.AddColumn("entry_id", DBCOL_TEXT, DBKEY_INDEX);
    std::vector<tsDbValue> params;
    EXPECT_EQ(c.where, tBulkQueryWhere(tree, ids, 3, params));
    std::vector<std::wstring> texts;
    for (const tsDbValue& p : params) texts.push_back(p.text);
    EXPECT_EQ(c.params, texts);
  }
}

// A range's rows as a server hands them: each entry's rows in the order
// they were written, an entry saved again apart from its first rows, an
// entry not asked for among them. They go on by entry, each entry's rows
// by node and sort order (rows equal in both as they came), the entries
// not asked for left out, two entries a batch.
TEST(EntryLoad, RangeRowsGoOnInTheirEntriesOrder) {
  struct tsRow {
    int32_t entry, node, sortOrder;
    const wchar_t* tag;
  };
  struct {
    const char* what;
    std::vector<tsRow> rows;
    std::vector<std::vector<std::wstring>> batches;  // every batch handed on, in turn
  } cases[] = {
      {"apart and unsorted",
       {{7, 20, 0, L"a"}, {7, 10, -1, L"b"}, {7, 10, -2, L"c"}, {7, 20, 0, L"d"}, {3, 5, 0, L"e"},
        {7, 10, -3, L"f"}, {9, 1, 0, L"g"}, {4, 1, -1, L"h"}, {4, 2, -1, L"i"}},
       {{L"e", L"h", L"i"}, {L"f", L"c", L"b", L"a", L"d"}}},
      {"together, one entry unsorted",
       {{5, 2, 0, L"x"}, {5, 1, 0, L"y"}, {6, 1, 0, L"z"}, {8, 1, -2, L"u"}, {8, 1, -1, L"v"}},
       {{L"y", L"x", L"z"}, {L"u", L"v"}}},
      {"unsorted, rows equal in node and sort order",
       {{3, 1, 0, L"p"}, {5, 2, 0, L"x"}, {5, 1, 0, L"y"}, {5, 2, 0, L"w"}, {5, 1, 0, L"t"}, {9, 1, 0, L"g"},
        {6, 1, -1, L"s"}},
       {{L"p", L"y", L"t", L"x", L"w"}, {L"s"}}},
      {"in order already", {{3, 1, 0, L"p"}, {3, 2, 0, L"q"}, {4, 1, 0, L"r"}}, {{L"p", L"q", L"r"}}},
      {"nothing asked for", {{9, 1, 0, L"g"}}, {}},
  };
  auto tags = [](const std::vector<tsTreeRow>& batch) {
    std::vector<std::wstring> t;
    for (const tsTreeRow& r : batch) t.push_back(r.data.str());
    return t;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tsBulkLoadJob job;
    job.batchSize = 2;
    job.wanted = std::make_unique<tcEntryIdSet>(std::vector<int32_t>{3, 4, 5, 6, 7, 8});
    std::vector<tsTreeRow> rows;
    for (const tsRow& r : c.rows) {
      tsTreeRow& t = rows.emplace_back();
      t.entryID = r.entry;
      t.nodeID = r.node;
      t.sortOrder = r.sortOrder;
      t.data = r.tag;
    }
    const std::vector<tsTreeRow> rest = tBatchRangeRows(job, rows);
    std::vector<std::vector<std::wstring>> got;
    for (const auto& batch : job.results) got.push_back(tags(batch));
    if (!rest.empty()) got.push_back(tags(rest));
    EXPECT_EQ(c.batches, got);
  }
}

// The keys where the SQLite file's parts start: order statistics of the ids
// as texts, the same as the ids' texts sorted and read at k * n / parts.
TEST(EntryLoad, FilePartKeysAreTheTextsAtTheirShares) {
  struct {
    std::vector<int32_t> ids;
    int parts;
    std::vector<std::string> keys;
  } cases[] = {
      {{5, 40, 300, 1000, 7}, 2, {"40"}},             // "1000" "300" | "40" "5" "7"
      {{5, 40, 300, 1000, 7}, 3, {"300", "5"}},       // at 1 and 3
      {{5, 40, 300, 1000, 7}, 1, {}},                 // one part: no key
      {{}, 3, {}},
      {{9, 9, 9, 10}, 2, {"9"}},                      // "10" "9" | "9" "9": an id twice counts twice
      {{2147483647, 0, 100, 20, 1, 10, 2, 99}, 4, {"10", "2", "2147483647"}},
      {{-5, 3, -10, 12}, 2, {"12"}},                  // "-10" "-5" | "12" "3"
      {{7}, 3, {"7", "7"}},                           // more parts than ids: the parts before are empty
  };
  for (const auto& c : cases) EXPECT_EQ(c.keys, tEntryPartKeys(c.ids, c.parts)) << c.ids.size() << "/" << c.parts;
  // Many ids of every length, with and without a sign among them, against
  // every text sorted.
  std::mt19937 random(120);
  for (bool signs : {false, true}) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 20000; ++i) {
      const int digits = 1 + static_cast<int>(random() % 9);
      int32_t id = static_cast<int32_t>(random() % static_cast<uint32_t>(std::pow(10, digits)));
      if (signs && i % 7 == 0) id = -id;
      ids.push_back(id);
    }
    ids.push_back(2147483647);
    std::vector<std::string> texts;
    for (int32_t id : ids) texts.push_back(std::to_string(id));
    std::sort(texts.begin(), texts.end());
    for (int parts : {2, 3, 7}) {
      std::vector<std::string> expected;
      for (int p = 1; p < parts; ++p) expected.push_back(texts[texts.size() * static_cast<size_t>(p) / static_cast<size_t>(parts)]);
      EXPECT_EQ(expected, tEntryPartKeys(ids, parts)) << parts << " parts, signs " << signs;
    }
  }
}

TEST(EntryLoad, RangeBoundsCutTheIdsAsTexts) {
  struct {
    std::vector<int32_t> ids;
    size_t per;
    std::vector<std::wstring> bounds;
  } cases[] = {
      {{5, 40, 300, 1000, 7}, 2, {L"40", L"7"}},  // "1000" "300" | "40" "5" | "7"
      {{5, 40, 300, 1000, 7}, 5, {}},             // one range: the whole table
      {{5, 40, 300, 1000, 7}, 1, {L"300", L"40", L"5", L"7"}},
      {{9, 9, 10, 10, 11}, 1, {L"11", L"9"}},  // ids given twice count once
      {{}, 3, {}},
      // Every length of digits up to the largest id: a text before every
      // longer one it begins.
      {{99, 2147483647, 0, 100, 20, 1, 10, 2}, 1, {L"1", L"10", L"100", L"2", L"20", L"2147483647", L"99"}},
      {{99, 2147483647, 0, 100, 20, 1, 10, 2}, 3, {L"100", L"2147483647"}},
      {{-5, 3, -10, 12}, 1, {L"-5", L"12", L"3"}},  // "-10" "-5" "12" "3"
  };
  for (const auto& c : cases) EXPECT_EQ(c.bounds, tEntryRangeBounds(c.ids, c.per)) << c.ids.size() << "/" << c.per;
  FakeDb pg;
  tcDbTable tree("zv_tree", 5, &pg);
  tree.AddColumn("node_id", DBCOL_INTEGER);
  tree.AddColumn("entry_id", DBCOL_TEXT, DBKEY_INDEX);
  const std::vector<std::wstring> bounds = {L"40", L"7"};
  const wchar_t* where[] = {L"substr(entry_id,1,500) < ?", L"substr(entry_id,1,500) >= ? AND substr(entry_id,1,500) < ?",
                            L"substr(entry_id,1,500) >= ?"};
  for (size_t k = 0; k < 3; ++k) {
    std::vector<tsDbValue> params;
    EXPECT_EQ(where[k], tEntryRangeWhere(tree, bounds, k, params)) << k;
    EXPECT_EQ(k == 1 ? 2u : 1u, params.size());
  }
  // A few ranges per worker, each at least a batch and at most 2,000
  // entries.
  EXPECT_EQ(200u, tEntriesPerRange(450, 17, 200));
  EXPECT_EQ(1471u, tEntriesPerRange(100000, 17, 200));
  EXPECT_EQ(2000u, tEntriesPerRange(1000000, 17, 200));
}

// A load of most entries on connections that hand out whole results reads
// the tree in ranges of entries on every worker, each range one statement
// through the entry index: every wanted entry comes once with all its
// rows (whatever order the server gives them in), entries not asked for
// are left out. Ranges cover every entry
// whatever order the server compares the texts in: a server comparing them
// as numbers (another collation) gets ranges that overlap, and still every
// wanted entry comes.
// The entries a load asks for, found by their ids whether they lie close
// together among the node ids (every tenth here) or far apart, ids from
// 2^31 up (negative as a row's int32) among them; ids next to the asked
// ones, below and above them, are not.
TEST(EntryLoad, TheAskedForEntriesAreFoundByTheirIds) {
  const std::vector<int32_t> dense = [] {
    std::vector<int32_t> ids;
    for (int32_t id = 10; id <= 100000; id += 10) ids.push_back(id);
    return ids;
  }();
  const std::vector<int32_t> sparse = {3, 70000000, 2147483647, static_cast<int32_t>(3000000000u), -1};
  for (const auto* ids : {&dense, &sparse}) {
    SCOPED_TRACE(ids->size());
    const tcEntryIdSet set(*ids);
    // The ids beside one, as the 32 bits of a row's id count.
    auto beside = [](int32_t id, int by) { return static_cast<int32_t>(static_cast<uint32_t>(id) + by); };
    for (int32_t id : *ids) {
      EXPECT_TRUE(set.Has(id)) << id;
      EXPECT_FALSE(set.Has(beside(id, 1))) << beside(id, 1);
      EXPECT_FALSE(set.Has(beside(id, -1))) << beside(id, -1);
    }
    for (int32_t id : {0, 1, 100010, 2147483646, static_cast<int32_t>(2999999999u), -2}) EXPECT_FALSE(set.Has(id)) << id;
  }
  // Nothing asked for: nothing found.
  const tcEntryIdSet none(std::vector<int32_t>{});
  for (int32_t id : {0, 1, 200, -1}) EXPECT_FALSE(none.Has(id)) << id;
}

TEST(EntryLoad, MostEntriesComeInRangesOfTheEntryIndex) {
  for (const bool asNumbers : {false, true}) {
    SCOPED_TRACE(asNumbers);
    auto before = [asNumbers](const std::wstring& a, const std::wstring& b) {
      return asNumbers ? std::stol(a) < std::stol(b) : a < b;
    };
    std::vector<std::unique_ptr<FakeDb>> dbs;
    std::vector<std::unique_ptr<tcDbTable>> tables;
    for (int i = 0; i < 3; ++i) {
      dbs.push_back(std::make_unique<FakeDb>());
      dbs.back()->onExecute = [before](const std::wstring& sql, const std::vector<tsDbValue>& params, tFakeRows& rows) {
        if (sql.find(L"pg_export_snapshot") != std::wstring::npos) rows.push_back({tsDbValue::Text(L"00000003-1B-1")});
        if (sql.find(L"FROM zv_tree") == std::wstring::npos) return true;
        const bool low = sql.find(L">= ?") != std::wstring::npos, high = sql.find(L" < ?") != std::wstring::npos;
        std::vector<std::wstring> keys;
        for (int id = 1; id <= 1000; ++id) keys.push_back(std::to_wstring(id));
        std::sort(keys.begin(), keys.end(), before);
        for (const std::wstring& k : keys) {
          if (low && before(k, params[0].text)) continue;
          if (high && !before(k, params[low ? 1 : 0].text)) continue;
          // Two rows an entry, the second node first.
          for (int32_t node : {2, 1})
            rows.push_back({tsDbValue::Int(node), tsDbValue::Text(k), tsDbValue::Int(13), tsDbValue::Text(L"x"),
                            tsDbValue::Int(-1)});
        }
        // The server sorts nothing: the rows come in an order of its own,
        // an entry's rows apart.
        std::reverse(rows.begin() + static_cast<std::ptrdiff_t>(rows.size() / 2), rows.end());
        std::rotate(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(rows.size() / 3), rows.end());
        return true;
      };
      tables.push_back(std::make_unique<tcDbTable>("zv_tree", 5, dbs.back().get()));
      tables.back()->AddColumn("node_id", DBCOL_INTEGER);
      tables.back()->AddColumn("entry_id", DBCOL_TEXT, DBKEY_INDEX);
      for (const char* c : {"type_id", "data", "sortorder"})
        tables.back()->AddColumn(c, std::string(c) == "data" ? DBCOL_TEXT : DBCOL_INTEGER);
    }
    tsBulkLoadJob job;
    // Every entry but each tenth (loaded already).
    for (int32_t id = 1; id <= 1000; ++id)
      if (id % 10) job.ids.push_back(id);
    for (auto& t : tables) job.tables.push_back(t.get());
    job.ranges = true;
    tRunBulkQueryThreads(job);
    EXPECT_TRUE(job.done);
    EXPECT_FALSE(job.failed);
    EXPECT_EQ(3, job.threadsStarted.load());
    std::map<int32_t, int> rowsOf;
    for (auto& batch : job.results) {
      EXPECT_LE(batch.size(), 400u) << "200 entries a batch";
      EXPECT_FALSE(batch.empty()) << "a range's rest without rows is no batch";
      for (size_t i = 0; i < batch.size(); ++i) {
        ++rowsOf[batch[i].entryID];
        // An entry's rows lie together, by node.
        if (i % 2) {
          EXPECT_EQ(batch[i - 1].entryID, batch[i].entryID);
          EXPECT_EQ(1, batch[i - 1].nodeID);
        }
      }
    }
    EXPECT_EQ(job.ids.size(), rowsOf.size());
    for (const auto& [id, n] : rowsOf) {
      EXPECT_NE(0, id % 10) << id << " was not asked for";
      // Ranges in the server's own order give every entry once.
      if (!asNumbers) EXPECT_EQ(2, n) << id;
    }
    // Every range a statement through the index, nothing sorted on the
    // server; the workers read one state.
    int ranges = 0;
    for (auto& db : dbs)
      for (const FakeDb::Call& call : db->calls)
        if (call.sql.find(L"FROM zv_tree") != std::wstring::npos) {
          ++ranges;
          EXPECT_NE(std::wstring::npos, call.sql.find(L" WHERE substr(entry_id,1,500) ")) << call.sql;
          EXPECT_EQ(std::wstring::npos, call.sql.find(L"ORDER BY")) << call.sql;
        }
    EXPECT_EQ(5, ranges) << "900 entries, 200 a range";
    EXPECT_EQ(1, dbs[0]->Count(L"pg_export_snapshot"));
  }
}

TEST(EntryLoad, WholeTableWhenMostEntriesAreWantedAndRowsStream) {
  struct {
    size_t ids, entries;
    bool streams, whole;
  } cases[] = {{450, 450, true, true},   {300, 450, true, true},   {225, 450, true, true},
               {224, 450, true, false},  {200, 300, true, false},  {201, 300, true, true},
               {450, 450, false, false}, {5000, 100000, true, false}, {300, 450, false, false},
               {200, 300, false, false}, {5000, 100000, false, false}};
  for (auto& c : cases)
  {
    EXPECT_EQ(c.whole, tBulkQueryWholeTable(c.ids, c.entries, 200, c.streams))
        << c.ids << " of " << c.entries << (c.streams ? " streamed" : "");
    // A connection that does not stream reads those loads in ranges.
    EXPECT_EQ(!c.streams && c.ids > 200 && c.ids * 2 >= c.entries,
              tBulkQueryInRanges(c.ids, c.entries, 200, c.streams))
        << c.ids << " of " << c.entries;
  }
}

TEST(EntryLoad, WholeTableReadKeepsTheWantedEntriesInBatchesOfEntries) {
  // Rows as the table holds them, ordered by entry only: entry 3's rows
  // out of node order, entry 4 not wanted, entry 5 with one row.
  FakeDb db;
  db.onExecute = [](const std::wstring&, const std::vector<tsDbValue>&, tFakeRows& rows) {
    auto row = [&](int32_t node, const wchar_t* entry, int32_t type, const wchar_t* data, int32_t order) {
      rows.push_back({tsDbValue::Int(node), tsDbValue::Text(entry), tsDbValue::Int(type), tsDbValue::Text(data),
                      tsDbValue::Int(order)});
    };
    row(3, L"3", 5, L"31", -1);
    row(31, L"3", 13, L"b", -2);
    row(31, L"3", 13, L"a", -1);
    row(3, L"3", 7, L"noun", 0);
    row(4, L"4", 5, L"41", -1);
    row(5, L"5", 5, L"51", -1);
    row(6, L"6", 5, L"61", -1);
    row(6, L"6", 6, L"62", -1);
    return true;
  };
  tcDbTable table("zv_tree", 5, &db);
  for (const char* c : {"node_id", "entry_id", "type_id", "data", "sortorder"})
    table.AddColumn(c, std::string(c) == "entry_id" || std::string(c) == "data" ? DBCOL_TEXT : DBCOL_INTEGER);
  tsBulkLoadJob job;
  job.ids = {3, 5, 6};
  job.tables.push_back(&table);
  job.batchSize = 2;
  job.wholeTable = true;
  tRunBulkQueryThreads(job);
  EXPECT_TRUE(job.done);
  EXPECT_FALSE(job.failed);
  EXPECT_EQ(1, job.threadsStarted.load());
  // One statement for the whole table, its read ended after it.
  ASSERT_EQ(2u, db.calls.size());
  EXPECT_EQ(L"SELECT node_id,entry_id,type_id,data,sortorder FROM zv_tree ORDER BY entry_id", db.calls[0].sql);
  EXPECT_TRUE(db.calls[0].params.empty());
  EXPECT_EQ(L"<rollback>", db.calls[1].sql);
  auto text = [](const std::vector<tsTreeRow>& rows) {
    std::wstring all;
    for (const tsTreeRow& r : rows)
      all += std::to_wstring(r.entryID) + L":" + std::to_wstring(r.nodeID) + L"/" + std::to_wstring(r.sortOrder) +
             L"=" + r.data.str() + L" ";
    return all;
  };
  ASSERT_EQ(2u, job.results.size());
  EXPECT_EQ(L"3:3/-1=31 3:3/0=noun 3:31/-2=b 3:31/-1=a 5:5/-1=51 ", text(job.results[0]));
  EXPECT_EQ(L"6:6/-1=61 6:6/-1=62 ", text(job.results[1]));
}

TEST(EntryLoad, AFailedBatchEmptiesTheQueueAndStops) {
  FakeDb db;
  int n = 0;
  db.onExecute = [&](const std::wstring&, const std::vector<tsDbValue>&, tFakeRows&) { return ++n < 3; };
  tcDbTable table("zv_tree", 5, &db);
  for (int c = 0; c < 5; ++c) table.AddColumn(wxString::Format("c%d", c), DBCOL_INTEGER);
  tsBulkLoadJob job;
  for (int i = 1; i <= 1000; ++i) job.ids.push_back(i);
  job.tables.push_back(&table);
  tRunBulkQueryThreads(job);
  EXPECT_TRUE(job.failed);
  EXPECT_FALSE(job.lost);
  EXPECT_TRUE(job.abort);
  EXPECT_TRUE(job.results.empty());
}

TEST(EntryLoad, FormatDuration) {
  struct {
    int seconds;
    const wchar_t* text;
  } cases[] = {{0, L"0s"}, {59, L"59s"}, {60, L"01:00"}, {61, L"01:01"}, {3599, L"59:59"},
               {3600, L"1:00:00"}, {3661, L"1:01:01"}, {3725, L"1:02:05"}, {-5, L"-5s"}};
  for (auto& c : cases) EXPECT_EQ(c.text, tFormatDuration(c.seconds)) << c.seconds;
}

TEST(EntryLoad, ProgressText) {
  tsLoadRate rate;
  EXPECT_EQ(L"75% 3/3. 0 entries/second.", tLoadProgressText(3, 3, 0, rate));
  EXPECT_EQ(L"99% 1000/1000. 200 entries/second.", tLoadProgressText(1000, 1000, 5000, rate).substr(0, 34));
  tsLoadRate fresh;
  EXPECT_EQ(L"49% 500/1000. 100 entries/second. Elapsed:5s ~Remaining:5s ~Total:10s",
            tLoadProgressText(500, 1000, 5000, fresh));
}

TEST(EntryLoad, RelatedEntriesStatement) {
  FakeDb pg;
  tcDbTable tree("zv_tree", 5, &pg);
  std::vector<tsDbValue> params;
  EXPECT_EQ(L"SELECT DISTINCT zv_tree.* from zv_tree, (SELECT data AS entry_id FROM zv_tree WHERE (entry_id = ? and "
            L"sortorder > 0 and type_id != -1) union SELECT entry_id FROM zv_tree WHERE ((sortorder > 0 and type_id "
            L"!= -1 and data = ?) or (entry_id = ?))) temp WHERE zv_tree.entry_id = temp.entry_id ORDER BY "
            L"zv_tree.entry_id,zv_tree.node_id,zv_tree.sortorder",
            tcRelatedLoad::RelatedEntriesSQL(tree, 42, true, {}, params).ToStdWstring());
  EXPECT_EQ(3u, params.size());
  EXPECT_EQ(L"42", params[2].text);
  // The entry in memory, two related entries too: all three left out.
  const std::wstring sql = tcRelatedLoad::RelatedEntriesSQL(tree, 42, false, {7, 8, 42}, params).ToStdWstring();
  EXPECT_NE(std::wstring::npos, sql.find(L"data = ?)) AND entry_id NOT IN(?,?,?))")) << sql;
  EXPECT_EQ(5u, params.size());
  // Microsoft SQL Server before version 9: quoted, no DISTINCT, no " = ".
  FakeDb old(dbmsMS_SQL_SERVER, 8);
  tcDbTable oldTree("zv_tree", 5, &old);
  const std::wstring ms = tcRelatedLoad::RelatedEntriesSQL(oldTree, 42, true, {}, params).ToStdWstring();
  EXPECT_EQ(std::wstring::npos, ms.find(L" DISTINCT"));
  EXPECT_EQ(std::wstring::npos, ms.find(L" = "));
  EXPECT_NE(std::wstring::npos, ms.find(L"CAST(\"data\" AS NVARCHAR) AS \"entry_id\"")) << ms;
}

// ProcessLoad on entries in memory (no database).
struct MemoryIO : tcODBC {};

tsTreeRow TreeRow(int32_t node, int32_t entry, int32_t type, const wchar_t* data, int32_t order) {
  tsTreeRow r;
  r.nodeID = node;
  r.entryID = entry;
  r.typeID = type;
  r.data = data;
  r.sortOrder = order;
  return r;
}

TEST(EntryLoad, ProcessLoadBuildsEntries) {
  tcDocument doc;
  BuildStructure(doc.GetDTD());
  auto* dic = static_cast<tcDictionary*>(doc.AllocateElementWithID(doc.GetDTD()->GetElementByID(1), 1));
  doc.SetDictionary(dic);
  auto* en = static_cast<tcLanguage*>(doc.AllocateElementWithID(doc.GetDTD()->GetElementByID(2), 10));
  dic->AddChildLast(en);
  tcElement* lemma = doc.GetDTD()->GetElementByID(4);
  for (uint32_t id : {57u, 60u, 61u}) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementWithID(lemma, id));
    e->SetStoredValue(1, L"w" + std::to_wstring(id));
    en->AddChildLast(e);
  }
  MemoryIO io;
  io.AttachDoc(&doc);
  const auto row = TreeRow;
  std::vector<tsTreeRow> rows = {
      row(60, 60, 5, L"0042", -2),  // element: its id from the digits
      row(60, 60, 6, L"70", -1),
      row(42, 60, 13, L"text", -1),
      row(999, 60, 13, L"orphan", -1),  // a parent that does not exist
      row(42, 60, 3, L"a note", 0),
      row(70, 60, -1, L"12", 1),  // a sense before any entry reference
      row(70, 60, 3, L"57", 2),
      row(70, 60, -1, L"12", 3),
      row(61, 61, 99, L"80", -1),  // an element type the structure lacks
      row(61, 61, 5, L"81", -1),
  };
  bool invalidated = true;
  ASSERT_TRUE(io.ProcessLoad(invalidated, false, nullptr, rows.data(), rows.data() + rows.size()));
  EXPECT_FALSE(invalidated);
  tcNode* e60 = doc.FindNodeInTree(60);
  ASSERT_EQ(3, e60->GetNumChildren());
  EXPECT_EQ(42u, e60->GetChild(0)->GetID());
  EXPECT_EQ(L"text", e60->GetChild(0)->GetText());
  EXPECT_EQ(L"a note", e60->GetChild(0)->GetAttributeSByID(3));
  EXPECT_EQ(L"orphan", static_cast<tcText*>(e60->GetChild(2))->GetTextW()) << "an orphan goes under its entry";
  auto* refs = static_cast<tcReferences*>(e60->GetChild(1));
  ASSERT_EQ(1, refs->GetNumRefEntries());
  EXPECT_EQ(57u, refs->GetRef(0)->idEntry);
  EXPECT_EQ(3u, refs->GetRef(0)->idRefType);
  EXPECT_EQ((std::vector<uint32_t>{12}), refs->GetRef(0)->aidSenses) << "sense (57, 12, 3)";
  // The unknown element type once, and the sense reference that names no
  // entry: both are told with the load.
  ASSERT_EQ(2, io.GetNumLoadErrors());
  const std::vector<std::wstring>& told = io.GetLoadErrors();
  EXPECT_EQ(1, std::count_if(told.begin(), told.end(), [](const std::wstring& e) {
              return e.find(L"Entry 60 [w60]: a reference to the sense 12 names no entry") != std::wstring::npos;
            }));
  EXPECT_EQ(1, doc.FindNodeInTree(61)->GetNumChildren()) << "the rest of that entry loads";
  EXPECT_TRUE(io.IsNodeLoaded(e60));

  // An own check-out is overwritten only when forced; a loaded entry never.
  tcNode* e57 = doc.FindNodeInTree(57);
  io.Checkouts().Hold(57, e57);
  std::vector<tsTreeRow> own = {row(57, 57, 5, L"90", -1), row(60, 60, 5, L"91", -1)};
  ASSERT_TRUE(io.ProcessLoad(invalidated, false, nullptr, own.data(), own.data() + own.size()));
  EXPECT_EQ(0, e57->GetNumChildren());
  EXPECT_EQ(3, e60->GetNumChildren());
  ASSERT_TRUE(io.ProcessLoad(invalidated, true, nullptr, own.data(), own.data() + 1));
  EXPECT_EQ(1, e57->GetNumChildren());
  EXPECT_FALSE(io.IsInLoadedSet(57)) << "a check-out is never in the loaded set";
  io.DetachDoc();
}

// A document of entries 60 and 61 in memory, for the builder's two parts.
struct BuilderDoc {
  tcDocument doc;
  MemoryIO io;
  BuilderDoc() {
    BuildStructure(doc.GetDTD());
    auto* dic = static_cast<tcDictionary*>(doc.AllocateElementWithID(doc.GetDTD()->GetElementByID(1), 1));
    doc.SetDictionary(dic);
    auto* en = static_cast<tcLanguage*>(doc.AllocateElementWithID(doc.GetDTD()->GetElementByID(2), 10));
    dic->AddChildLast(en);
    for (uint32_t id : {60u, 61u}) {
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementWithID(doc.GetDTD()->GetElementByID(4), id));
      e->SetStoredValue(1, L"w" + std::to_wstring(id));
      en->AddChildLast(e);
    }
    io.AttachDoc(&doc);
  }
  ~BuilderDoc() { io.DetachDoc(); }
  static tsTreeRow Row(int32_t node, int32_t entry, int32_t type, const wchar_t* data, int32_t order) {
    return TreeRow(node, entry, type, data, order);
  }
  bool Join(tsBuiltBatch& batch, const std::vector<tsTreeRow>& rows) {
    bool invalidated = false;
    return tcEntryBuilder(io, io.Checkouts(), io.Loaded(), io.Poll(), io.LostWork(), invalidated, false, nullptr)
        .Join(batch, rows.data(), rows.data() + rows.size());
  }
};

TEST(EntryLoad, NodesMadeOnAnotherThreadJoinTheDocumentIndexed) {
  BuilderDoc d;
  const std::vector<tsTreeRow> rows = {
      BuilderDoc::Row(60, 60, 5, L"42", -2),  BuilderDoc::Row(42, 60, 13, L"text", -1),
      BuilderDoc::Row(42, 60, 3, L"a note", 0), BuilderDoc::Row(60, 60, 7, L"noun", 0),  // a list: an item id
      BuilderDoc::Row(60, 60, 6, L"70", -1),  BuilderDoc::Row(70, 60, 3, L"57", 1),
      BuilderDoc::Row(61, 61, 5, L"43", -1),
  };
  const tcBuildStructure structure(*d.doc.GetDTD());
  tsBuiltBatch batch;
  std::thread maker([&] { tcEntryBuilder::Make(structure, rows.data(), rows.data() + rows.size(), batch); });
  maker.join();
  EXPECT_EQ(nullptr, d.doc.FindNodeByID(42)) << "nothing made joins the document before Join";
  ASSERT_TRUE(d.Join(batch, rows));
  tcNode* e60 = d.doc.FindNodeInTree(60);
  ASSERT_EQ(2, e60->GetNumChildren());
  tcNode* sense = d.doc.FindNodeInTree(42);
  ASSERT_NE(nullptr, sense);
  EXPECT_EQ(e60->GetChild(0), sense);
  EXPECT_EQ(&d.doc, sense->GetDoc());
  EXPECT_EQ(&d.doc, sense->GetChild(0)->GetDoc()) << "text nodes, without ids, are the document's too";
  EXPECT_EQ(L"a note", sense->GetAttributeSByID(3));
  EXPECT_EQ(L"noun", e60->GetAttributeS(d.doc.GetDTD()->GetElementByID(4)->FindAttributeByID(7)));
  EXPECT_EQ(1, static_cast<tcReferences*>(d.doc.FindNodeInTree(70))->GetNumRefEntries());
  EXPECT_NE(nullptr, d.doc.FindNodeInTree(43));
  EXPECT_TRUE(d.io.IsNodeLoaded(e60));
  EXPECT_TRUE(d.io.IsNodeLoaded(d.doc.FindNodeInTree(61)));
  EXPECT_EQ(0, d.io.GetNumLoadErrors());
}

// A node's order row is put while its batch is made, not once it joins:
// the values it does not list first by id, the listed ones in its order (a
// list's name made its item in that place, a value given twice the second
// text in the first's place), as the order put on values loaded by id
// left them; an order that is no list of ids, or two orders, and the
// entry's own order as before.
TEST(EntryLoad, OrderRowsPutANodesValuesInTheirOrder) {
  const std::vector<tsTreeRow> rows = {
      BuilderDoc::Row(60, 60, 9, L"90", -4), BuilderDoc::Row(60, 60, 9, L"91", -3),
      BuilderDoc::Row(60, 60, 9, L"92", -2), BuilderDoc::Row(60, 60, 9, L"93", -1),
      BuilderDoc::Row(60, 60, 0, L"7,6", 0), BuilderDoc::Row(60, 60, 6, L"2", 0),
      BuilderDoc::Row(60, 60, 7, L"verb", 0),
      // 99 is no value of the node, 12 comes twice.
      BuilderDoc::Row(90, 60, 0, L"12,99,11,12,3", 0), BuilderDoc::Row(90, 60, 3, L"c", 0),
      BuilderDoc::Row(90, 60, 11, L"b", 0), BuilderDoc::Row(90, 60, 12, L"noun", 0),
      BuilderDoc::Row(90, 60, 13, L"u", 0),
      BuilderDoc::Row(91, 60, 0, L"11;3", 0), BuilderDoc::Row(91, 60, 3, L"c", 0),
      BuilderDoc::Row(91, 60, 11, L"b", 0),
      // A value of no attribute of the node's type is left out and told.
      BuilderDoc::Row(92, 60, 0, L"14,11,3", 0), BuilderDoc::Row(92, 60, 3, L"c", 0),
      BuilderDoc::Row(92, 60, 11, L"b", 0), BuilderDoc::Row(92, 60, 14, L"x", 0),
      BuilderDoc::Row(93, 60, 0, L"13,3", 0), BuilderDoc::Row(93, 60, 0, L"11,13", 0),
      BuilderDoc::Row(93, 60, 3, L"c", 0), BuilderDoc::Row(93, 60, 11, L"b", 0),
      BuilderDoc::Row(93, 60, 13, L"u", 0), BuilderDoc::Row(93, 60, 13, L"v", 0),
  };
  std::vector<tsTreeRow> packed = rows;
  for (tsTreeRow& r : packed)
    if (r.sortOrder == 0 && r.typeID == 0) {
      r.packed = tPackText(r.data.str());
      r.isPacked = true;
      r.data.clear();
    }
  for (const std::vector<tsTreeRow>* given : {&rows, static_cast<const std::vector<tsTreeRow>*>(&packed)}) {
    SCOPED_TRACE(given == &rows ? "the order as text" : "the order packed, as read from the file");
    BuilderDoc fresh;
    tcDTD* own = fresh.doc.GetDTD();
    tcElement* t = own->AddElement(L"Term", NODE_SENSE, 9);
    for (uint32_t id : {3u, 11u, 13u}) t->AddAttribute(L"F" + std::to_wstring(id), ATTR_CDATA, ATTRDEF_IMPLIED, id);
    t->AddAttribute(L"POS", ATTR_LIST, ATTRDEF_IMPLIED, 12)->SetList(own->GetAttrList(0));
    own->GetElementByID(4)->AddChildElement(t);
    // A node of element type 9 with three text fields and a list.
    const tcBuildStructure made(*own);
    tsBuiltBatch batch;
    tcEntryBuilder::Make(made, given->data(), given->data() + given->size(), batch);
    ASSERT_TRUE(fresh.Join(batch, *given));
    const auto ids = [&](uint32_t node) {
      std::vector<uint32_t> out;
      for (const tsAttrValue& v : fresh.doc.FindNodeInTree(node)->GetAttributeValues()) out.push_back(v.id);
      return out;
    };
    EXPECT_EQ((std::vector<uint32_t>{1, 7, 6}), ids(60)) << "the entry's order";
    EXPECT_EQ((std::vector<uint32_t>{13, 12, 11, 3}), ids(90));
    EXPECT_EQ(L"noun", fresh.doc.FindNodeInTree(90)->GetAttributeS(t->FindAttributeByID(12)));
    EXPECT_EQ(L"verb", fresh.doc.FindNodeInTree(60)->GetAttributeS(own->GetElementByID(4)->FindAttributeByID(7)));
    EXPECT_EQ((std::vector<uint32_t>{3, 11}), ids(91)) << "no list of ids: by id";
    EXPECT_EQ((std::vector<uint32_t>{11, 3}), ids(92));
    EXPECT_EQ((std::vector<uint32_t>{3, 11, 13}), ids(93)) << "two orders put one after the other";
    EXPECT_EQ(L"v", fresh.doc.FindNodeInTree(93)->GetAttributeSByID(13));
    ASSERT_EQ(1, fresh.io.GetNumLoadErrors());
    EXPECT_NE(std::wstring::npos, fresh.io.GetLoadErrors()[0].find(L"missing attribute 14"))
        << fresh.io.GetLoadErrors()[0];
  }
}

TEST(EntryLoad, ABatchMadeBeforeTheStructureChangedIsMadeAgain) {
  BuilderDoc d;
  const std::vector<tsTreeRow> rows = {BuilderDoc::Row(60, 60, 8, L"80", -1), BuilderDoc::Row(80, 60, 3, L"x", 0)};
  const tcBuildStructure before(*d.doc.GetDTD());
  tsBuiltBatch batch;
  tcEntryBuilder::Make(before, rows.data(), rows.data() + rows.size(), batch);
  // The element type the rows name comes after the copy was taken.
  d.doc.GetDTD()->AddElement(L"Example", NODE_SENSE, 8, ELEMENTFLAG_PCDATA)
      ->AddAttribute(L"Note", ATTR_CDATA, ATTRDEF_IMPLIED, 3);
  EXPECT_FALSE(before.Matches(*d.doc.GetDTD()));
  ASSERT_TRUE(d.Join(batch, rows));
  tcNode* example = d.doc.FindNodeInTree(80);
  ASSERT_NE(nullptr, example) << "made on the structure as it is when the batch joins";
  EXPECT_EQ(L"x", example->GetAttributeSByID(3));
  EXPECT_EQ(0, d.io.GetNumLoadErrors());
}

TEST(EntryLoad, ANodeWhoseIdIsTakenIsLeftOutAndItsChildrenStay) {
  // The rows loaded, and the one load error told names the node left out.
  const auto load = [](BuilderDoc& d, std::vector<tsTreeRow> rows, const wchar_t* told) {
    bool invalidated = false;
    ASSERT_TRUE(d.io.ProcessLoad(invalidated, false, nullptr, rows.data(), rows.data() + rows.size()));
    ASSERT_EQ(1, d.io.GetNumLoadErrors());
    EXPECT_NE(std::wstring::npos, d.io.GetLoadErrors()[0].find(told)) << d.io.GetLoadErrors()[0];
  };
  {
    BuilderDoc d;
    // Entry 61 holds a node with entry 60's node id (a damaged database).
    load(d,
         {BuilderDoc::Row(60, 60, 5, L"42", -1), BuilderDoc::Row(42, 60, 13, L"first", -1),
          BuilderDoc::Row(61, 61, 5, L"42", -2), BuilderDoc::Row(42, 61, 13, L"kept", -1),
          BuilderDoc::Row(42, 61, 5, L"44", -1)},
         L"Entry 61: the node 42 of element type 5");
    EXPECT_EQ(d.doc.FindNodeInTree(60), d.doc.FindNodeInTree(42)->GetParent()) << "the first holder keeps it";
    tcNode* e61 = d.doc.FindNodeInTree(61);
    ASSERT_EQ(2, e61->GetNumChildren());
    EXPECT_EQ(L"kept", static_cast<tcText*>(e61->GetChild(0))->GetTextW());
    EXPECT_EQ(e61, d.doc.FindNodeInTree(44)->GetParent());
  }
  {
    BuilderDoc d;
    // Entry 60 names the node 42 twice: the first is made with its text,
    // the second is left out, and a child of 42 goes under the first.
    load(d,
         {BuilderDoc::Row(42, 60, 13, L"first", -2), BuilderDoc::Row(42, 60, 5, L"44", -1),
          BuilderDoc::Row(60, 60, 5, L"42", -2), BuilderDoc::Row(60, 60, 5, L"42", -1)},
         L"Entry 60: the node 42 of element type 5");
    tcNode* e60 = d.doc.FindNodeInTree(60);
    ASSERT_NE(nullptr, e60);
    ASSERT_EQ(1, e60->GetNumChildren());
    tcNode* first = d.doc.FindNodeInTree(42);
    ASSERT_EQ(e60, first->GetParent());
    ASSERT_EQ(2, first->GetNumChildren());
    EXPECT_EQ(L"first", static_cast<tcText*>(first->GetChild(0))->GetTextW());
    EXPECT_EQ(first, d.doc.FindNodeInTree(44)->GetParent());
  }
}

}  // namespace
