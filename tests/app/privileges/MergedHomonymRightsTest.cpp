// A merge (CEDICT, the own XML format, TBX) that brings a second entry of a
// headword the document holds numbers the two as the window numbers a new
// homonym, with the right of the user at work on the number's field
// (Lemma/HomonymNumber): in a document kept in a file of its own with user
// management, whole and cancelled before the file's end, and in one kept in
// a database (SQLite over ODBC). bob may edit entries but not their
// numbers: both entries keep theirs (none), he is told which and why, and
// the file or a second session reads them so; anna, who may do
// everything, gets them numbered 1 and 2, the old entry marked changed and
// the document to be saved. Entries of one headword the file brings alone
// are numbered for either.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/DocumentHelpers.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "frame/Authentication.h"
#include "frame/ExportImport.h"
#include "frame/LoadedDocumentSetup.h"
#include "HomonymRights.h"
#include "import/ImportCEDICT.h"
#include "import/TBXImporter.h"
#include "import/XMLImporter.h"
#include "section/SectionDocs.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadedSession.h"
#include "storage/ODBC.h"
#include "support/ServiceDoubles.h"
#include "support/StorageDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace mergedhomonyms {

using homonymrights::tsAround;

// Cancels the merge once it has made its first node: the CEDICT import asks
// before each line, the own XML format's importer after each entry, so the
// merge keeps its first entry and reads no more; the TBX import asks at its
// progress reports, every 30,000 start tags.
class tcCancelAfterFirstEntry : public tcTestReporter {
 public:
  const tcDocument* doc = nullptr;
  uint32_t nextID = 0;
  bool IsCancelled() const override {
    return tcTestReporter::IsCancelled() || (doc && doc->GetIDAssigner()->GetNextID() > nextID);
  }
};

const std::string kGreen = "\xE7\xBB\xBF";   // 绿
const std::string kRiver = "\xE6\xB2\xB3";   // 河
const std::string kTBXHead =
    "<?xml version=\"1.0\"?><martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc><sourceDesc><p>"
    "terms</p></sourceDesc></fileDesc></martifHeader><text><body>\n";
const std::string kTBXTail = "</body></text></martif>\n";
std::string Concept(const std::string& id, const std::string& term) {
  return "<termEntry id=\"" + id + "\"><langSet xml:lang=\"en\"><tig><term>" + term +
         "</term></tig></langSet></termEntry>\n";
}

// One way into the document: the file the document is made from, the file
// merged into it (and the one a merge cancelled after its first entry
// reads), the headword they share and the one the merged file brings twice
// (its entries numbered 1 and 2 whoever merges), and the headword of an
// entry that only a merge read to its end brings.
struct tsRoute {
  const char* what;
  std::function<std::unique_ptr<tcIO>()> importer;
  std::string first, second, cancelled;
  std::wstring shared, twice, later;
};

struct tsFixtures {
  testsupport::TempDir dir;
  std::vector<tsRoute> routes;
  tsFixtures() {
    const auto file = [this](const char* name, const std::string& body) {
      testsupport::WriteFile(dir.file(name), body);
      return dir.file(name);
    };
    // CEDICT lines as the dictionary's own files have them: traditional,
    // simplified, the reading, the glosses.
    const std::string cedictFirst = file("first.u8", "# CC-CEDICT\n\xE7\xB6\xA0 " + kGreen + " [lu:4] /green/\n");
    const std::string cedictSecond =
        file("second.u8", "# CC-CEDICT\n\xE7\xB6\xA0 " + kGreen + " [lu:4] /verdant/\n" + kRiver + " " + kRiver +
                              " [he2] /river/\n" + kRiver + " " + kRiver + " [he2] /stream/\n"
                              "\xE7\x8C\xAB \xE7\x8C\xAB [mao1] /cat/\n");
    const std::string tbxFirst = file("first.tbx", kTBXHead + Concept("c1", "bank") + kTBXTail);
    const std::string tbxShared = Concept("m1", "bank") + Concept("m2", "river") + Concept("m3", "river");
    const std::string tbxSecond = file("second.tbx", kTBXHead + tbxShared + Concept("m4", "zebra") + kTBXTail);
    // Long enough for the import's first progress report before its end.
    std::string filler;
    for (int i = 0; i < 10000; ++i) filler += Concept("f" + std::to_string(i), "filler " + std::to_string(i));
    const std::string tbxLong =
        file("long.tbx", kTBXHead + tbxShared + filler + Concept("m4", "zebra") + kTBXTail);
    // The own XML format as the program writes a dictionary's entries.
    const std::string ownSecond =
        file("second.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<halvorlexicon><Dictionary id=\"1\"><Language Name=\"en\">"
             "<Lemma id=\"3\" LemmaSign=\"bank\"/><Lemma id=\"4\" LemmaSign=\"river\" HomonymNumber=\"1\"/>"
             "<Lemma id=\"5\" LemmaSign=\"river\" HomonymNumber=\"2\"/><Lemma id=\"6\" LemmaSign=\"zebra\"/>"
             "</Language></Dictionary></halvorlexicon>\n");
    const auto cedict = [] { return std::unique_ptr<tcIO>(new tcImporterCEDICT); };
    const auto tbx = [] { return std::unique_ptr<tcIO>(new tcTBXImporter); };
    const auto own = [] { return std::unique_ptr<tcIO>(new tcXMLImporter); };
    routes = {
        {"CEDICT", cedict, cedictFirst, cedictSecond, cedictSecond, tFromUTF8(kGreen), tFromUTF8(kRiver),
         tFromUTF8("\xE7\x8C\xAB")},
        {"TBX", tbx, tbxFirst, tbxSecond, tbxLong, L"bank", L"river", L"zebra"},
        {"own XML", own, std::string(), ownSecond, ownSecond, L"bank", L"river", L"zebra"},
    };
  }
};

// The numbers of the headword's entries, in the order they were made.
std::vector<int> Numbers(const tcDocument& doc, const std::wstring& headword) {
  return homonymrights::HomonymNumbers(doc.GetSection(0), headword);
}

// The document the route starts from: its first file merged into a new
// dictionary (CEDICT), read as a termbase (TBX), or a dictionary of "bank"
// and "dog" (own XML).
std::unique_ptr<tcDocument> FirstDocument(const tsRoute& route) {
  if (route.first.empty()) {
    sectiontest::Dict dict({L"bank", L"dog"}, true);
    return std::move(dict.doc);
  }
  std::unique_ptr<tcDocument> doc;
  std::unique_ptr<tcIO> io = route.importer();
  if (std::string(route.what) == "TBX") {
    doc = std::make_unique<tcDocument>();
    io->AttachDoc(doc.get());
    if (io->OpenDatasource(tFromUTF8(route.first)) <= 0) return nullptr;
    int step = 0, r = 0;
    do r = io->LoadDictionary(step);
    while (r > 0);
    io->DetachDoc();
    if (r != 0) return nullptr;
  } else {
    sectiontest::Dict dict({}, true);
    doc = std::move(dict.doc);
    if (tMergeIntoDocument(doc.get(), io.get(), tFromUTF8(route.first)).nResult != 1) return nullptr;
    io->DetachDoc();
  }
  return doc;
}

// anna ("secret"), bob ("pw") who may see the homonym numbers but not edit
// them, carl ("pw"), the users of the document.
void AddAccounts(tcDocument& doc) {
  tcUserManager* users = doc.GetUserManager();
  while (users->GetNumUsers() > 0) users->PurgeUser(users->GetUser(0)->GetID());
  ASSERT_TRUE(users->AddUser(L"anna", L"secret"));
  tcUser* bob = users->AddUser(L"bob", L"pw");
  ASSERT_TRUE(bob);
  ASSERT_TRUE(bob->SetFieldRightsText(L"4:6:2"));
  ASSERT_TRUE(users->AddUser(L"carl", L"pw"));
  users->SetEnabled(true);
}

// The route's second file (cancelled: the one for that) merged into doc as
// the window merges it, the merge's reporter given (the cancelling one made
// ready here).
tsMergeOutcome Merge(const tsRoute& route, tcDocument& doc, tcTestReporter& reporter, bool cancel) {
  if (cancel) {
    auto& once = static_cast<tcCancelAfterFirstEntry&>(reporter);
    once.doc = &doc;
    once.nextID = doc.GetIDAssigner()->GetNextID();
  }
  std::unique_ptr<tcIO> io = route.importer();
  io->SetReporter(&reporter);
  const tsMergeOutcome out = tMergeIntoDocument(&doc, io.get(), tFromUTF8(cancel ? route.cancelled : route.second));
  io->DetachDoc();
  io->SetReporter(nullptr);
  return out;
}

// The document written to a file of its own at path with the users of
// AddAccounts.
void WriteWithAccounts(tcDocument& made, const std::wstring& path) {
  ASSERT_NO_FATAL_FAILURE(AddAccounts(made));
  tcHalvorFile out;
  out.AttachDoc(&made);
  ASSERT_EQ(0, out.ExportDictionary(path, SExportOptions()));
  out.DetachDoc();
}

struct tsUserCase;
// The file of its own at path opened through io into doc as the program
// opens it: read, marks cleared, the user logged on.
void OpenAs(const std::wstring& path, const tsUserCase& u, tcDocument& doc, tcHalvorFile& io);

// What the reporter warned of, one warning a line.
std::wstring Warnings(const tcTestReporter& reporter) {
  std::wstring told;
  for (const std::wstring& t : reporter.Texts(teReportSeverity::Warning)) told += t + L"\n";
  return told;
}

struct tsUserCase {
  const char* who;
  const wchar_t* user;
  const wchar_t* password;
  bool mayNumber;
};
const tsUserCase kUsers[] = {
    {"bob, who may not edit the numbers", L"bob", L"pw", false},
    {"anna, who may", L"anna", L"secret", true},
};

void OpenAs(const std::wstring& path, const tsUserCase& u, tcDocument& doc, tcHalvorFile& io) {
  io.AttachDoc(&doc);
  ASSERT_GT(io.OpenDatasource(path), 0);
  int step = 0, r = 0;
  do r = io.LoadDictionary(step);
  while (r > 0);
  ASSERT_EQ(0, r);
  tClearEntriesEditedMarks(&doc);
  doc.SetDirty(false);
  tcTestReporter logon;
  ASSERT_TRUE(tDoDocumentAuthentication(&doc, u.user, u.password, L"", false, logon));
  ASSERT_EQ(std::wstring(u.user), doc.GetUserManager()->GetCurrentUser()->GetName());
}

// What the user is told where he may not renumber the shared headword.
void ExpectTold(const std::wstring& told, const std::wstring& headword, bool mayNumber) {
  const std::wstring notRenumbered = L"The homonyms of \u201C" + headword + L"\u201D were not all renumbered";
  EXPECT_EQ(!mayNumber, told.find(notRenumbered) != std::wstring::npos) << tToUTF8(told);
  EXPECT_EQ(!mayNumber, told.find(L"your user account may not edit the field") != std::wstring::npos)
      << tToUTF8(told);
}

// The document of each route written to a file of its own with its users,
// opened as the program opens it (read, marks cleared, the user logged on)
// and merged into, whole and cancelled, by bob and by anna; then saved and
// read again.
TEST(MergedHomonymRights, AMergeIntoAFileOfItsOwnKeepsToTheRightOnTheNumbers) {
  tsAround around;
  tsFixtures fixtures;
  int k = 0;
  for (const tsRoute& route : fixtures.routes) {
    SCOPED_TRACE(route.what);
    for (const bool cancel : {false, true}) {
      SCOPED_TRACE(cancel ? "cancelled before the file's end" : "read whole");
      for (const tsUserCase& u : kUsers) {
        SCOPED_TRACE(u.who);
        const std::wstring path = tFromUTF8(fixtures.dir.file("doc" + std::to_string(k++) + ".nomyra"));
        {
          std::unique_ptr<tcDocument> made = FirstDocument(route);
          ASSERT_TRUE(made);
          ASSERT_EQ(1u, made->GetSection(0)->FindEntries(route.shared).size());
          ASSERT_NO_FATAL_FAILURE(WriteWithAccounts(*made, path));
        }
        tcDocument doc;
        tcHalvorFile io;
        ASSERT_NO_FATAL_FAILURE(OpenAs(path, u, doc, io));
        tcEntry* held = doc.GetSection(0)->FindEntries(route.shared).front();
        ASSERT_FALSE(held->HasChanged());

        tcCancelAfterFirstEntry reporter;
        const tsMergeOutcome out = Merge(route, doc, reporter, cancel);
        EXPECT_EQ(cancel ? -1 : 1, out.nResult);
        const std::vector<int> expected = u.mayNumber ? std::vector<int>{1, 2} : std::vector<int>{0, 0};
        EXPECT_EQ(expected, Numbers(doc, route.shared)) << "in the window";
        EXPECT_EQ(u.mayNumber, held->HasChanged()) << "the entry the file held";
        EXPECT_TRUE(doc.IsDirty());
        ExpectTold(Warnings(reporter), route.shared, u.mayNumber);
        // The cancelled merge stopped before the file's end, keeping what it
        // read; the whole one numbered the file's own homonyms whoever
        // merged.
        EXPECT_EQ(cancel ? 0u : 1u, doc.GetSection(0)->FindEntries(route.later).size());
        if (!cancel) EXPECT_EQ((std::vector<int>{1, 2}), Numbers(doc, route.twice));

        std::vector<tcEntry*> saved;
        EXPECT_EQ(0, io.Save(saved)) << (io.GetNumSaveErrors() ? tToUTF8(io.GetSaveError(0)) : "");
        io.DetachDoc();
        tcDocument again;
        ASSERT_TRUE(dbtest::ReadNativeFile(path, again));
        EXPECT_EQ(expected, Numbers(again, route.shared)) << "as the file holds them";
      }
    }
  }
}

// The TBX merge into a termbase kept in a database, sorted as it ends: the
// stored "bank" is checked out and renumbered for anna, and a second
// session reads both numbered; for bob both keep their numbers, he is told,
// and the second session reads the stored one and the one he merged
// unnumbered. The merged concepts are stored with the save.
TEST(MergedHomonymRights, ATBXMergeIntoADatabaseKeepsToTheRightOnTheNumbers) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  tsAround around;
  tsFixtures fixtures;
  const tsRoute& route = fixtures.routes[1];
  ASSERT_EQ(std::string("TBX"), route.what);
  int k = 0;
  for (const tsUserCase& u : kUsers) {
    SCOPED_TRACE(u.who);
    const std::wstring ds =
        L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|tm" + std::to_wstring(k++) + L"_";
    {
      std::unique_ptr<tcDocument> made = FirstDocument(route);
      ASSERT_TRUE(made);
      ASSERT_NO_FATAL_FAILURE(dbtest::StoreWithAccounts(
          *made, ds, [](tcUser& bob) { ASSERT_TRUE(bob.SetFieldRightsText(L"4:6:2")); }));
    }
    {
      dbtest::tsSessionOf<tcODBC> s(ds, u.user, u.password);
      ASSERT_TRUE(s.ok) << tToUTF8(s.Errors());
      tcCheckoutControllerIO gate(&s.doc, &s.io);
      tcTestReporter reporter;
      s.io.SetReporter(&reporter);
      ASSERT_EQ(1, Merge(route, s.doc, reporter, false).nResult);
      const std::vector<int> expected = u.mayNumber ? std::vector<int>{1, 2} : std::vector<int>{0, 0};
      EXPECT_EQ(expected, Numbers(s.doc, route.shared)) << "in the window";
      ExpectTold(Warnings(reporter), route.shared, u.mayNumber);
      std::vector<tcEntry*> saved;
      s.io.Save(saved);
      s.io.SetReporter(nullptr);
    }
    dbtest::tsSessionOf<tcODBC> carl(ds, L"carl", L"pw");
    ASSERT_TRUE(carl.ok) << tToUTF8(carl.Errors());
    EXPECT_EQ(u.mayNumber ? (std::vector<int>{1, 2}) : (std::vector<int>{0, 0}), Numbers(carl.doc, route.shared))
        << "as a second session reads them";
    EXPECT_EQ(1u, carl.doc.GetSection(0)->FindEntries(route.later).size()) << "the merged concepts were stored";
  }
}

// A termbase of "bank" and two "dog" concepts whose numbers stand
// misnumbered (both none, as an older program left them), merged into by
// anna with a file that brings a second "bank" but names no "dog": "bank"
// is renumbered, the "dog" entries keep their numbers, are neither marked
// changed nor checked out, and nobody is told of them, not even while carl
// holds one of them in a session of his own. In a file of its own and in a
// database (SQLite over ODBC) alike; the file, or a second session, reads
// them so after the save.
TEST(MergedHomonymRights, ATBXMergeLeavesTheGroupsTheFileDoesNotNameAsTheyWere) {
  testsupport::TempDir dir;
  const bool haveSQLite = dbtest::HaveSQLite(dir.wpath());
  tsAround around;
  tsFixtures fixtures;
  tsRoute route = fixtures.routes[1];
  ASSERT_EQ(std::string("TBX"), route.what);
  route.first = dir.file("dogs.tbx");
  testsupport::WriteFile(route.first, kTBXHead + Concept("c1", "bank") + Concept("d1", "dog") +
                                          Concept("d2", "dog") + kTBXTail);
  const tsUserCase& anna = kUsers[1];
  const struct {
    const char* where;
    bool database;
    bool carlHolds;  // carl holds the first "dog" in a session of his own
  } cases[] = {
      {"a file of its own", false, false},
      {"a database", true, false},
      {"a database, carl holding a dog", true, true},
  };
  const std::vector<int> misnumbered{0, 0}, renumbered{1, 2};
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    // The database cases come last: without the driver they are skipped.
    if (c.database && !haveSQLite) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    std::unique_ptr<tcDocument> made = FirstDocument(route);
    ASSERT_TRUE(made);
    for (tcEntry* dog : made->GetSection(0)->FindEntries(L"dog")) dog->SetHomNum(0);
    ASSERT_EQ(misnumbered, Numbers(*made, L"dog"));
    // What the merge did where the document is open.
    const auto expectMerged = [&](tcDocument& doc, const tcTestReporter& reporter, tcIO* store) {
      EXPECT_EQ(renumbered, Numbers(doc, L"bank")) << "the group the file adds to";
      EXPECT_EQ(misnumbered, Numbers(doc, L"dog")) << "the group the file does not name";
      for (tcEntry* dog : doc.GetSection(0)->FindEntries(L"dog")) {
        EXPECT_FALSE(dog->HasChanged()) << "a dog marked changed";
        if (!store) continue;
        tcCheckout status;
        store->GetCheckoutStatus(dog, status);
        EXPECT_NE(CHECKOUT_MINE, status.nStatus) << "a dog checked out for anna";
      }
      EXPECT_EQ(L"", Warnings(reporter));
    };
    if (!c.database) {
      const std::wstring path = tFromUTF8(dir.file("doc" + std::to_string(k++) + ".nomyra"));
      ASSERT_NO_FATAL_FAILURE(WriteWithAccounts(*made, path));
      tcDocument doc;
      tcHalvorFile io;
      ASSERT_NO_FATAL_FAILURE(OpenAs(path, anna, doc, io));
      ASSERT_EQ(misnumbered, Numbers(doc, L"dog"));
      tcTestReporter reporter;
      ASSERT_EQ(1, Merge(route, doc, reporter, false).nResult);
      expectMerged(doc, reporter, nullptr);
      std::vector<tcEntry*> saved;
      EXPECT_EQ(0, io.Save(saved)) << (io.GetNumSaveErrors() ? tToUTF8(io.GetSaveError(0)) : "");
      io.DetachDoc();
      tcDocument again;
      ASSERT_TRUE(dbtest::ReadNativeFile(path, again));
      EXPECT_EQ(renumbered, Numbers(again, L"bank")) << "as the file holds them";
      EXPECT_EQ(misnumbered, Numbers(again, L"dog")) << "as the file holds them";
      continue;
    }
    const std::wstring ds =
        L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|un" + std::to_wstring(k++) + L"_";
    ASSERT_NO_FATAL_FAILURE(dbtest::StoreWithAccounts(*made, ds));
    std::unique_ptr<dbtest::tsSessionOf<tcODBC>> carl;
    if (c.carlHolds) {
      carl = std::make_unique<dbtest::tsSessionOf<tcODBC>>(ds, L"carl", L"pw");
      ASSERT_TRUE(carl->ok) << tToUTF8(carl->Errors());
      const std::vector<tcEntry*> dogs = carl->doc.GetSection(0)->FindEntries(L"dog");
      ASSERT_EQ(2u, dogs.size());
      tcCheckout status;
      teChangedStatus changed = CHANGED_NONE;
      ASSERT_TRUE(carl->io.RequestCheckout(dogs.front(), status, changed)) << tToUTF8(carl->Errors());
    }
    {
      dbtest::tsSessionOf<tcODBC> s(ds, anna.user, anna.password);
      ASSERT_TRUE(s.ok) << tToUTF8(s.Errors());
      ASSERT_EQ(misnumbered, Numbers(s.doc, L"dog"));
      tcCheckoutControllerIO gate(&s.doc, &s.io);
      tcTestReporter reporter;
      s.io.SetReporter(&reporter);
      ASSERT_EQ(1, Merge(route, s.doc, reporter, false).nResult);
      expectMerged(s.doc, reporter, &s.io);
      std::vector<tcEntry*> saved;
      EXPECT_EQ(0, s.io.Save(saved)) << tToUTF8(s.Errors());
      s.io.SetReporter(nullptr);
    }
    carl.reset();
    dbtest::tsSessionOf<tcODBC> bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok) << tToUTF8(bob.Errors());
    EXPECT_EQ(renumbered, Numbers(bob.doc, L"bank")) << "as a second session reads them";
    EXPECT_EQ(misnumbered, Numbers(bob.doc, L"dog")) << "as a second session reads them";
  }
}

}  // namespace mergedhomonyms
