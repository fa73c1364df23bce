// The administration window's checks, report and repair, headless.
#include "network/ClientFixture.h"

#include <gtest/gtest.h>

#include "common/CommandRegistry.h"
#include "common/HtmlPages.h"
#include "common/Services.h"
#include "fendcore/base/StampTime.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Users.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/References.h"
#include "frame/AdminAnalysis.h"
#include "network/ClientIO.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "storage/DatabaseSupport.h"

// The pages without the window's commands: they show no links.
static const tcCommandRegistry& NoCommands() {
  static tcCommandRegistry commands;
  return commands;
}

namespace {

// Builds small documents in memory, damages them on purpose and checks what the analysis finds,
// prints and repairs. The fixture holds one document with a single language section, and its
// helpers add entries and reference lists to it. IDs are forced after insertion, because that is
// how the tests produce duplicates and zeros. The pages object works on the document it was given:
// Analyze fills the report and the error lists, and Repair follows an Analyze on the same object.
class AdminAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_doc.CreateDefaultPlovDTD();
    m_doc.CreateDoc(L"admin");
    m_section = m_doc.GetDictionary()->AddLanguage(L"A");
  }
  // The headword is set before the insertion, so the section already sees it when it places the
  // entry. The returned pointer stays usable while the entry is in the document.
  tcEntry* Add(const std::wstring& headword) {
    tcEntry* e = static_cast<tcEntry*>(m_doc.AllocateElementByID(4));
    e->SetLemmaSign(headword);
    m_section->InsertEntry(e);
    return e;
  }
  // The element type is looked up by its class in the DTD, so the helper needs no fixed ID for it.
  // The new list becomes the entry's last child.
  tcReferences* Refs(tcEntry* in) {
    const tcElement* type = m_doc.GetDTD()->FindElementByClass(NODE_REFERENCES);
    tcReferences* r = static_cast<tcReferences*>(m_doc.AllocateElementByID(type->GetID()));
    in->AddChildLast(r);
    return r;
  }
  bool Has(const tcAdminPages& p, const std::string& text) { return p.Report().find(text) != std::string::npos; }

  tcDocument m_doc;
  tcLanguage* m_section = nullptr;
};

TEST_F(AdminAnalysisTest, ThreeNodesSharingAnIDGiveTwoPairsAndZeroIDsNeverPair) {
  tcEntry* a = Add(L"alpha");
  tcEntry* b = Add(L"beta");
  tcEntry* c = Add(L"gamma");
  testsupport::ForceNodeID(a, 7);
  testsupport::ForceNodeID(b, 7);
  testsupport::ForceNodeID(c, 7);
  std::vector<tcNode*> pairs;
  tFindDuplicateIDPairs(&m_doc, pairs);
  ASSERT_EQ(4u, pairs.size());
  EXPECT_EQ(pairs[1], pairs[2]);

  tcAdminPages pages(&m_doc, NoCommands());
  pages.Analyze();
  EXPECT_TRUE(Has(pages, "<p>Duplicate ID pairs found: 2\n"));
  EXPECT_TRUE(Has(pages, "<p>Duplicate ID pairs [duplicate pairs: 2, entries: 3]:"));
  // The second row repeats the first row's ID: bold.
  const std::string& r = pages.Report();
  const size_t second = r.find("<tr><td>2</td>");
  ASSERT_NE(std::string::npos, second);
  EXPECT_EQ(r.find("<td>7</td>", r.find("<tr><td>1</td>")) < second, true);
  EXPECT_NE(std::string::npos, r.find("<td><b>7</b></td><td><b>7</b></td>", second));

  // Two element nodes without an ID: zero IDs, never a pair.
  tcEntry* d = Add(L"delta");
  tcEntry* e = Add(L"epsilon");
  testsupport::ForceNodeID(d, 0);
  testsupport::ForceNodeID(e, 0);
  std::vector<tcNode*> zero;
  tFindZeroIDs(&m_doc, zero);
  EXPECT_EQ(2u, zero.size());
  tFindDuplicateIDPairs(&m_doc, pairs);
  EXPECT_EQ(4u, pairs.size());
}

// The user cells of a pair's row: a user given by ID shows the user's name
// when the document knows the user and nothing otherwise; a user stored by
// name (as an edit stamps it) shows that name, in an integer attribute
// too; an empty value shows nothing. Date cells show the stamp as a date.
TEST_F(AdminAnalysisTest, UserAndDateCellsOfAPair) {
  tcElement* entry = m_doc.GetDTD()->FindElementByID(4);
  ASSERT_TRUE(entry);
  tcAttribute* createdBy = entry->AddAttribute(L"CreatedBy", ATTR_NDATA, ATTRDEF_USERCREATED);
  const tcAttribute* changedBy = entry->FindAttributeByDefType(ATTRDEF_USERCHANGED);
  const tcAttribute* created = entry->FindAttributeByDefType(ATTRDEF_DATECREATED);
  ASSERT_TRUE(createdBy && changedBy && created);
  tcUser* anna = m_doc.GetUserManager()->AddUser(L"anna", L"pw");
  ASSERT_TRUE(anna);
  const std::wstring annaID = std::to_wstring(anna->GetID());
  struct {
    std::wstring createdBy, changedBy;
    std::string createdCell, changedCell;
  } cases[] = {
      {annaID, L"anna", "<td>+anna</td>", "<td>Edited:anna</td>"},
      {L"999", L"", "<td>&nbsp;</td>", "<td>&nbsp;</td>"},
      {L"bert", annaID, "<td>+bert</td>", "<td>Edited:anna</td>"},
      {L"", L"<b>", "<td>&nbsp;</td>", "<td>Edited:&lt;b&gt;</td>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.createdBy + L" / " + c.changedBy));
    while (m_section->GetNumEntries() > 0) {
      tcEntry* old = m_section->GetEntry(0);
      m_doc.DeleteTreeFromDoc(old);
      m_doc.DeleteTreeFromMem(old);
    }
    tcEntry* a = Add(L"alpha");
    tcEntry* b = Add(L"beta");
    for (tcEntry* e : {a, b}) {
      e->SetStoredValue(createdBy->GetID(), c.createdBy);
      e->SetStoredValue(changedBy->GetID(), c.changedBy);
      e->SetStoredValue(created->GetID(), L"1700000000");
    }
    testsupport::ForceNodeID(b, a->GetID());
    tcAdminPages pages(&m_doc, NoCommands());
    pages.Analyze();
    const std::string& r = pages.Report();
    const size_t row = r.find("<tr><td>1</td>");
    ASSERT_NE(std::string::npos, row) << r;
    const std::string cells = r.substr(row, r.find("</tr>", row) - row);
    EXPECT_NE(std::string::npos, cells.find(c.createdCell)) << cells;
    EXPECT_NE(std::string::npos, cells.find(c.changedCell)) << cells;
    EXPECT_NE(std::string::npos, cells.find("<td>+" + tEscapeHTMLUTF8(tFormatStampTime(L"1700000000")) + "</td>"))
        << cells;
    EXPECT_NE(std::string::npos, cells.find("2023")) << cells;
  }
}

// A headword that stands alone must carry 0, and a run of equal headwords must count 1, 2, 3 in
// section order. For {1, 3} only the second entry is reported, since 2 was due there; for {2, 1}
// both are wrong.
TEST_F(AdminAnalysisTest, HomonymNumbers) {
  struct tsCase {
    std::vector<int> numbers;  // of a run of equal headwords
    std::vector<int> wrong;    // indexes reported
  } cases[] = {
      {{1}, {0}},
      {{0}, {}},
      {{1, 3}, {1}},
      {{2, 1}, {0, 1}},
      {{1, 2}, {}},
  };
  for (const tsCase& k : cases) {
    tcDocument doc;
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"h");
    tcLanguage* s = doc.GetDictionary()->AddLanguage(L"A");
    std::vector<tcEntry*> run;
    for (size_t i = 0; i < k.numbers.size(); ++i) {
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4));
      e->SetLemmaSign(L"same");
      s->InsertEntry(e);
      run.push_back(e);
    }
    // Numbers are set after the last insertion and by position in the section. Neither the order
    // in which equal headwords were placed nor a number given on insertion can then disturb the
    // case.
    for (size_t i = 0; i < run.size(); ++i) s->GetEntry((int)i)->SetHomNum(k.numbers[i]);
    std::vector<tcEntry*> out, expected;
    for (int i : k.wrong) expected.push_back(s->GetEntry(i));
    tFindIncorrectHomonymNumbers(&doc, out);
    EXPECT_EQ(expected, out) << k.numbers.size();
  }
}

TEST_F(AdminAnalysisTest, RepairKeepsTheFirstIDSoEveryReferenceResolves) {
  tcEntry* a = Add(L"alpha");
  tcEntry* b = Add(L"beta");
  tcEntry* c = Add(L"gamma");
  // c refers to a, and to an entry that no longer exists (twice).
  tcReferences* r = Refs(c);
  r->AddRefEntry(a->GetID(), 1);
  r->AddRefEntry(99991, 1);
  r->AddRefEntry(99992, 1);
  testsupport::ForceNodeID(b, a->GetID());
  tcAdminPages pages(&m_doc, NoCommands());
  pages.Analyze();
  EXPECT_EQ(2, (int)pages.m_apInvalidRefs.size());
  EXPECT_EQ(3, pages.TotalErrors());
  m_doc.ClearDirty();
  ASSERT_TRUE(pages.Repair());
  EXPECT_TRUE(pages.IsRepaired());
  EXPECT_NE(a->GetID(), b->GetID());
  ASSERT_EQ(1, r->GetNumRefEntries());
  EXPECT_EQ(a, r->GetRefEntry(0));
  EXPECT_TRUE(c->HasChanged());
  EXPECT_TRUE(m_doc.IsDirty());
  EXPECT_TRUE(Has(pages, "Removing invalid reference on entry: gamma"));
  // Nothing left.
  tcAdminPages again(&m_doc, NoCommands());
  again.Analyze();
  EXPECT_EQ(0, again.TotalErrors());
}

TEST_F(AdminAnalysisTest, PagesEscapeDocumentTextAndShortenNodeTexts) {
  tcEntry* a = Add(L"<script>alert(1)</script>");
  tcEntry* b = Add(L"b&b");
  testsupport::ForceNodeID(b, a->GetID());
  tcAdminPages pages(&m_doc, NoCommands());
  pages.Analyze();
  EXPECT_FALSE(Has(pages, "<script>alert")) << pages.Report();
  EXPECT_TRUE(Has(pages, "&lt;script&gt;"));
  EXPECT_TRUE(Has(pages, "b&amp;b"));
  EXPECT_EQ(std::wstring(30, L'x'), tAdminShortText(std::wstring(30, L'x')));
  EXPECT_EQ(std::wstring(28, L'x') + L"...", tAdminShortText(std::wstring(31, L'x')));
  // The help and information pages hold no results.
  pages.Info();
  EXPECT_FALSE(pages.IsAnalysed());
  EXPECT_TRUE(Has(pages, "<p>Next ID: "));
}

// The information page of a database document names the next ID the
// database hands out (its counter plus one), not the copy's own.
TEST(AdminInformation, DatabaseDocumentShowsTheDatabaseCounter) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  dbtest::ScopedSettings settings;
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/info.sqlite|in_";
  dbtest::CreateDatabase(ds, 3.1f, 4800);
  tcDocument doc;
  tcODBC io;
  io.AttachDoc(&doc);
  io.SetAuthCredentials(L"anna", L"secret");
  ASSERT_EQ(1, io.OpenDatasource(ds));
  tcAdminPages pages(&doc, NoCommands());
  pages.Info();
  EXPECT_NE(std::string::npos, pages.Report().find("<p>Next ID: 4801</p>")) << pages.Report();
  // Showing the page only looks: the range this session claimed for its
  // new nodes goes on where it stood, and the counter claims nothing more.
  tcIDAssigner* ids = doc.GetIDAssigner();
  ASSERT_NE(nullptr, ids);
  const uint32_t first = ids->AssignID();
  ASSERT_GT(first, 4800u);
  pages.Info();
  const std::string shown = pages.Report();
  pages.Info();
  EXPECT_EQ(shown, pages.Report());
  EXPECT_EQ(first + 1, ids->AssignID()) << "the page's look dropped the session's range";
  io.DetachDoc();
}

class AdminServedInformation : public tcServedClientsTest {};

// The information page of a served document shows the server's next ID,
// to a writer and to a reader alike, only looked at: the server's counter
// stays where it was, the page shows the same ID each time, the next ID
// the server hands out is that one, and nobody is told of a refusal.
TEST_F(AdminServedInformation, ShowingThePageTakesNoIDOfTheServer) {
  m_bob->RemovePrivilege(PRIV_ADDENTRIES);
  m_bob->RemovePrivilege(PRIV_EDITENTRIES);
  const std::wstring source = L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/";
  for (const wchar_t* user : {L"ann", L"bob"}) {
    SCOPED_TRACE(tToUTF8(user));
    tcDocument doc;
    tcClientIO io;
    io.AttachDoc(&doc);
    m_logons.push_back({user, L"pw"});
    ASSERT_EQ(1, io.OpenDatasource(source));
    int percent = 0;
    ASSERT_EQ(0, io.LoadDictionary(percent));
    tcTestReporter reporter;
    io.SetReporter(&reporter);
    const uint32_t before = m_doc.GetIDAssigner()->GetNextID();
    tcAdminPages pages(&doc, NoCommands());
    const std::string shown = "<p>Next ID: " + std::to_string(before) + "</p>";
    for (int times = 0; times < 2; ++times) {
      pages.Info();
      EXPECT_NE(std::string::npos, pages.Report().find(shown)) << pages.Report();
    }
    EXPECT_EQ(before, m_doc.GetIDAssigner()->GetNextID()) << "the server's counter moved";
    EXPECT_EQ(before, m_doc.GetIDAssigner()->AssignIDToStore()) << "the ID shown is not the one handed out next";
    io.SetReporter(nullptr);
    std::wstring told;
    for (const auto& each : reporter.Reports()) told += each.text + L"\n";
    EXPECT_EQ(L"", told);
    io.DetachDoc();
  }
}

}  // namespace
