#include <unistd.h>
#include <filesystem>
#include <functional>
#include "../../common/protocol/ProtocolFixture.h"
#include "app/SectionWindowOps.h"
#include "app/SubtreeStats.h"
#include "common/CommandRegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/events/Events.h"
#include "fendcore/search/Highlight.h"
#include "support/ScopedTranslation.h"
#include "support/TestReporter.h"
#include "support/HardLinks.h"
#include "support/TestSupport.h"

namespace {

// A command's context whose reporter is the caller's.
tsCommandContext CallerContext(tiReporter& reporter) {
  tsCommandContext context;
  context.reporter = &reporter;
  return context;
}

class SubtreeStatsTest : public ProtocolFixture {
 protected:
  void SetUp() override {
    ProtocolFixture::SetUp();
    // Sense gets a second kind of child beside Example, so that shapes can differ in the order of
    // their children and not just in their number.
    definition = doc.GetDTD()->AddElement(L"Definition", NODE_DEFINITION, 0, ELEMENTFLAG_PCDATA);
    sense->AddChildElement(definition, CHILD_ZEROORMORE);
  }
  tcElement* definition = nullptr;
};

TEST_F(SubtreeStatsTest, ShapeTexts) {
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense);
  Add(s, definition);
  Add(s, example, L"word");
  tcNode* c = Add(e, example);
  c->AddChildLast(doc.AllocateCDataNode(L"x"));
  const std::pair<tcNode*, std::wstring> cases[] = {
      {s, L"<Sense><Definition/><Example>text</Example></Sense>"},
      {s->GetChild(1)->GetChild(0), L"text"},
      {c, L"<Example></Example>"},  // CDATA writes nothing of its own
      {c->GetChild(0), L""},
  };
  for (const auto& cs : cases) EXPECT_EQ(tShapeToString(tBuildSubtreeShape(cs.first)), cs.second);
}

TEST_F(SubtreeStatsTest, CountsAndOrder) {
  tcEntry* e = AddEntry(L"w");
  tcNode* a = Add(e, sense);
  Add(a, definition);
  Add(a, example);
  tcNode* b = Add(e, sense);  // same children, other order
  Add(b, example);
  Add(b, definition);
  tcNode* a2 = Add(e, sense);
  Add(a2, definition);
  Add(a2, example);
  tcNode* lone = Add(e, sense);
  // a and a2 share a shape, b has the same children in another order, and lone has none. That
  // makes three rows with counts 1, 2 and 1 in some order, four nodes together.
  const std::vector<tsShapeCount> rows = tCountSubtreeShapes({a, b, a2, lone});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(tShapeToString(rows[0].shape), L"<Sense/>");  // fewer children first
  EXPECT_EQ(rows[0].count, 1);
  int total = 0;
  for (const tsShapeCount& r : rows) total += r.count;
  EXPECT_EQ(total, 4);
  // Rows 1 and 2 both have two children, so the comparison must go beyond the number of children.
  // Checking both directions shows that it is a strict order.
  EXPECT_TRUE(tShapeLess(rows[1].shape, rows[2].shape));
  EXPECT_FALSE(tShapeLess(rows[2].shape, rows[1].shape));
  EXPECT_TRUE(tBuildSubtreeShape(a) == tBuildSubtreeShape(a2));
  EXPECT_FALSE(tBuildSubtreeShape(a) == tBuildSubtreeShape(b));
}

TEST_F(SubtreeStatsTest, FilterMatchesAndHighlights) {
  tcEntry* e = AddEntry(L"w");
  tcNode* model = Add(e, sense);
  Add(model, definition);
  Add(model, example);
  tcEntry* e2 = AddEntry(L"v");
  tcNode* three = Add(e2, sense);
  Add(three, definition);
  Add(three, example);
  Add(three, example);
  // The caller owns the filters returned, hence the unique_ptr.
  std::unique_ptr<tcFilterSimilar> exact(tNewFilterSimilar(model, false));
  std::unique_ptr<tcFilterSimilar> child2(tNewFilterSimilar(model, true));
  EXPECT_EQ(exact->GetFilterString(), L"Filter similar");
  // The model is Definition, Example, while the sense in e2 holds Definition, Example, Example.
  // The exact filter fails on the extra child; the one made with true accepts it. The null pointer
  // asks for no highlights.
  EXPECT_FALSE(exact->Pass(e2, nullptr));
  EXPECT_TRUE(child2->Pass(e2, nullptr));
  // Made from a node without children it matches everything: the entry itself.
  std::unique_ptr<tcFilterSimilar> any(tNewFilterSimilar(Add(e2, sense), true));
  std::vector<tsHighlight> hl;
  EXPECT_TRUE(any->Pass(e2, &hl));
  ASSERT_EQ(hl.size(), 1u);
  EXPECT_EQ(hl[0].pNode, e2);
  EXPECT_EQ(hl[0].style.BorderL.nStyle, 5);
  EXPECT_EQ(hl[0].style.BorderR.sColour, L"404090");
  EXPECT_EQ(hl[0].style.BorderT.fWidth, 2.0f);
  // Nested matches get no highlight of their own; siblings one each.
  tcEntry* e3 = AddEntry(L"x");
  tcNode* outer = Add(e3, sense);
  Add(outer, sense);
  Add(e3, sense);
  std::unique_ptr<tcFilterSimilar> leaf(tNewFilterSimilar(Add(e2, sense), false));
  std::unique_ptr<tcFilterSimilar> holder(tNewFilterSimilar(outer, false));
  hl.clear();
  // holder was made from a sense containing a sense. In e3 just outer has that form, which gives
  // one highlight.
  EXPECT_TRUE(holder->Pass(e3, &hl));
  EXPECT_EQ(hl.size(), 1u);
  hl.clear();
  // outer has a child and so is no match for the childless model. Its inner sense is therefore not
  // nested in a match and gets a highlight of its own.
  EXPECT_TRUE(leaf->Pass(e3, &hl));
  ASSERT_EQ(hl.size(), 2u);  // the inner sense and the second top sense
  EXPECT_EQ(hl[0].pNode, outer->GetChild(0));
}

TEST_F(SubtreeStatsTest, PageFilesAndLinks) {
  tcEntry* e = AddEntry(L"w");
  Add(Add(e, sense), example, L"a<b");
  Add(e, sense);
  std::vector<tsShapeCount> rows = tCountSubtreeShapes({e->GetChild(0), e->GetChild(1)});
  // The page's texts are the catalogue's, its links' those of the window's
  // link words that run them.
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  tcCommandRegistry commands;
  {
    static const char owner = 0;
    tcCommandDeclarations d(commands, &owner);
    d.Add("filter_subtree").Label("STATISTICS_LINK_FILTER_SUBTREE").Link("section", L"STATS_FILTER_SUBTREE");
    d.RunWith([](const tsCommandContext&, const tsCommandArguments&) {}, {teArgumentKind::Text}, 0);
    d.Add("filter_subtree_except").Label("STATISTICS_LINK_FILTER_SUBTREE_EXCEPT").Link("section", L"STATS_FILTER_SUBTREE_EXCEPT");
    d.RunWith([](const tsCommandContext&, const tsCommandArguments&) {}, {teArgumentKind::Text}, 0);
  }
  const std::string page = tSubtreeStatsPage(commands, rows, 12, 340);
  EXPECT_NE(page.find("<div>USE FILTERS: 12/340 entries</div>"), std::string::npos) << page;
  EXPECT_NE(page.find("<div>Total element instance count: 2</div><div>Unique subtree forms: 2</div>"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><td>1</td><td><a href=\"plov://STATS_FILTER_SUBTREE/1\" title=\"Show the entries that hold "
                      "this subtree form\">Filter</a></td>"
                      "<td><a href=\"plov://STATS_FILTER_SUBTREE_EXCEPT/1\" title=\""),
            std::string::npos) << page;
  EXPECT_NE(page.find("\">Filter-</a></td><td>&lt;Sense&gt;&lt;Example&gt;text&lt;/Example&gt;&lt;/Sense&gt;</td></tr>"),
            std::string::npos) << page;
  EXPECT_EQ(tSubtreeStatsPage(commands, rows, -1, 0).find("USE FILTERS"), std::string::npos);
  // A translated catalogue translates the links and the lines; a window
  // that declares no such words shows no link that would run nothing.
  testsupport::tcScopedTranslation localised({
      {"STATISTICS_LINK_FILTER_SUBTREE", L"Filtrer"},
      {"STATISTICS_SUBTREE_FORMS", L"Formes distinctes : %ld"},
  });
  const std::string translated = tSubtreeStatsPage(commands, rows, -1, 0);
  EXPECT_NE(translated.find("\">Filtrer</a>"), std::string::npos) << translated;
  EXPECT_NE(translated.find("<div>Formes distinctes : 2</div>"), std::string::npos) << translated;
  const std::string bare = tSubtreeStatsPage(tcCommandRegistry(), rows, -1, 0);
  EXPECT_EQ(bare.find("<a "), std::string::npos) << bare;
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));

  testsupport::TempDir dir;
  const std::wstring path = dir.wpath() + L"/SimilarSubtreeStats.txt";
  std::wstring error;
  // The copy beside it replacing a file with another name (a hard link)
  // leaves that name the old file, and says so.
  const testsupport::tsHardLinkedTarget linked(dir.file("SimilarSubtreeStats.txt.csv"), dir.file("other name"));
  tcTestReporter reporter;
  ASSERT_TRUE(tWriteSubtreeStatsFiles(path, rows, teSubtreeStatsCopy::Replace, error, reporter)) << tToUTF8(error);
  linked.ExpectLeftAndTold(reporter);
  EXPECT_EQ(testsupport::ReadFile(dir.file("SimilarSubtreeStats.txt")),
            "1\t<Sense/>\n1\t<Sense><Example>text</Example></Sense>\n");
  EXPECT_EQ(testsupport::ReadFile(dir.file("SimilarSubtreeStats.txt.csv")),
            "1,<Sense/>\n1,<Sense><Example>text</Example></Sense>\n");
}

// The copy beside the chosen file written as new, where nothing of its name
// was there when looked for: what was made there since (a file, a link that
// leads nowhere) is left as it was, the tab-separated file is saved all the
// same, and the user is told the copy was not written.
TEST_F(SubtreeStatsTest, TheCopyWrittenAsNewKeepsAFileMadeThereMeanwhile) {
  tcEntry* e = AddEntry(L"w");
  Add(e, sense);
  const std::vector<tsShapeCount> rows = tCountSubtreeShapes({e->GetChild(0)});
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;  // what was made at the copy's name
  } cases[] = {
      {"a file", [](const std::string& p) { testsupport::WriteFile(p, "someone else's table"); }},
      {"a link to nowhere", [](const std::string& p) { ASSERT_EQ(0, ::symlink("missing", p.c_str())); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string txt = dir.file("stats.txt"), csv = dir.file("stats.txt.csv");
    c.make(csv);
    tcTestReporter reporter;
    std::wstring error;
    ASSERT_TRUE(tWriteSubtreeStatsFiles(tFromUTF8(txt), rows, teSubtreeStatsCopy::New, error, reporter))
        << tToUTF8(error);
    EXPECT_EQ(testsupport::ReadFile(txt), "1\t<Sense/>\n");
    std::error_code ec;
    if (std::filesystem::is_symlink(csv, ec))
      EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    else
      EXPECT_EQ(testsupport::ReadFile(csv), "someone else's table");
    const std::vector<tcUnattendedReporter::tsReport> told = reporter.Reports();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].severity, teReportSeverity::Warning);
    EXPECT_NE(told[0].text.find(tFromUTF8(csv) + L" was made there while the subtree statistics were saved"),
              std::wstring::npos)
        << tToUTF8(told[0].text);
  }
}

// The save chooser names the tab-separated file; the comma-separated copy
// beside it replaces a file of its name only when the user says so, and a
// file that can't be written is told, not passed over: both through the
// reporter of the command's caller, never the windows' one.
TEST_F(SubtreeStatsTest, TheCopyBesideTheChosenFileAsksBeforeReplacingAndFailuresAreTold) {
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense);
  struct tcWindows : tiSectionWindows {
    const char* ImplementationName() const override { return "test"; }
    bool ShowPage(const std::string&, const tcNode*, const tsCommandContext&) override { return true; }
    void TakeFilterEach(const tcDocument*, const std::function<tcFilter*()>&) override {}
  };
  tcScopedService<tiSectionWindows> scope(std::make_shared<tcWindows>());
  testsupport::TempDir dir;
  const std::string txt = dir.file("stats.txt"), csv = dir.file("stats.txt.csv");
  const struct {
    const char* what;
    bool answer;
    std::string csvAfter;
  } cases[] = {
      {"declined: the other file stays", false, "someone else's table"},
      {"agreed: replaced", true, "1,<Sense/>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(txt, "old");
    testsupport::WriteFile(csv, "someone else's table");
    tcTestReporter caller;
    caller.yesNo = c.answer;
    services->files->answers = {tFromUTF8(txt)};
    tcSubtreeStats().Run(s, false, tcCommandRegistry(), CallerContext(caller));
    ASSERT_EQ(caller.answered.size(), 1u);
    EXPECT_NE(caller.answered[0].second.find(L"\u201Cstats.txt.csv\u201D already exists"), std::wstring::npos);
    EXPECT_TRUE(services->messages->asked.empty());
    EXPECT_EQ(testsupport::ReadFile(txt), "1\t<Sense/>\n");
    EXPECT_EQ(testsupport::ReadFile(csv), c.csvAfter);
  }

  // A link that leads nowhere has the copy's name too: it is asked about,
  // and declined, it stays and nothing is made where it leads.
  ASSERT_EQ(0, ::symlink("nowhere.csv", dir.file("linked.txt.csv").c_str()));
  tcTestReporter declining;
  declining.yesNo = false;
  services->files->answers = {tFromUTF8(dir.file("linked.txt"))};
  tcSubtreeStats().Run(s, false, tcCommandRegistry(), CallerContext(declining));
  EXPECT_EQ(declining.answered.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("linked.txt.csv")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere.csv")));

  // Nothing beside it: nothing to ask.
  tcTestReporter quiet;
  services->files->answers = {tFromUTF8(dir.file("fresh.txt"))};
  tcSubtreeStats().Run(s, false, tcCommandRegistry(), CallerContext(quiet));
  EXPECT_TRUE(quiet.Reports().empty());
  EXPECT_EQ(testsupport::ReadFile(dir.file("fresh.txt.csv")), "1,<Sense/>\n");

  services->messages->shown.clear();
  tcTestReporter failed;
  services->files->answers = {tFromUTF8(dir.file("missing/stats.txt"))};
  tcSubtreeStats().Run(s, false, tcCommandRegistry(), CallerContext(failed));
  EXPECT_TRUE(Messages().empty());
  const std::vector<tcUnattendedReporter::tsReport> told = failed.Reports();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].severity, teReportSeverity::Error);
  EXPECT_NE(told[0].text.find(L"could not be saved: " + tFromUTF8(dir.file("missing/stats.txt"))), std::wstring::npos)
      << tToUTF8(told[0].text);
}

// Each document keeps the shapes of its own last run: a page's filter links
// filter the section windows of its document by its shapes, whatever ran
// on another document since, and a document that closes takes only its own.
TEST_F(SubtreeStatsTest, RunFilterTestAndClearingAreEachDocumentsOwn) {
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense);
  Add(e, sense);
  // A second document (a script's) with senses of two shapes.
  tcDocument other;
  other.CreateEmptyPlovDTD();
  tcElement* otherLemma = other.GetDTD()->FindElementByID(4);
  tcElement* otherSense = other.GetDTD()->AddElement(L"Sense", NODE_SENSE, 0, ELEMENTFLAG_PCDATA);
  tcElement* otherExample = other.GetDTD()->AddElement(L"Example", NODE_EXAMPLE, 0, ELEMENTFLAG_PCDATA);
  otherLemma->AddChildElement(otherSense, CHILD_ZEROORMORE);
  otherSense->AddChildElement(otherExample, CHILD_ZEROORMORE);
  ASSERT_TRUE(other.CreateDoc(L"Other"));
  tcEntry* oe = testsupport::AddTestEntry(other, other.GetDictionary()->AddLanguage(L"English"), otherLemma, L"o");
  tcNode* os = testsupport::AddTestNode(other, oe, otherSense);
  testsupport::AddTestNode(other, testsupport::AddTestNode(other, oe, otherSense), otherExample);

  struct tcWindows : tiSectionWindows {
    const char* ImplementationName() const override { return "test"; }
    bool ShowPage(const std::string& page, const tcNode*, const tsCommandContext&) override {
      shown = page;
      return true;
    }
    void TakeFilterEach(const tcDocument* doc, const std::function<tcFilter*()>& make) override {
      for (int w = 0; w < 2; ++w) given.push_back({doc, make()});
    }
    std::string shown;
    std::vector<std::pair<const tcDocument*, tcFilter*>> given;
  };
  auto windows = std::make_shared<tcWindows>();
  tcScopedService<tiSectionWindows> scope(windows);
  auto& given = windows->given;
  auto clear = [&given] {
    for (auto& g : given) delete g.second;
    given.clear();
  };
  tcSubtreeStats stats;
  tcTestReporter reporter;
  stats.Run(s, false, tcCommandRegistry(), CallerContext(reporter));  // the save chooser is cancelled: no files, the page still shows
  ASSERT_EQ(services->files->names, std::vector<std::wstring>{L"SimilarSubtreeStats.txt"});
  EXPECT_NE(services->files->titles[0].find(L" [You may cancel or press Esc"), std::wstring::npos);
  EXPECT_NE(windows->shown.find("Unique subtree forms: 1"), std::string::npos);
  stats.Run(os, false, tcCommandRegistry(), CallerContext(reporter));
  EXPECT_NE(windows->shown.find("Unique subtree forms: 2"), std::string::npos);
  ASSERT_EQ(stats.Shapes(&doc).size(), 1u);
  EXPECT_EQ(stats.Shapes(&doc)[0].count, 2);
  ASSERT_EQ(stats.Shapes(&other).size(), 2u);

  stats.FilterTest(&doc, 5, false);  // out of range: nothing
  stats.FilterTest(&doc, 1, false);  // the other document's second shape is not this one's
  EXPECT_TRUE(given.empty());
  stats.FilterTest(&doc, 0, false);  // its own shape, for its own windows
  ASSERT_EQ(given.size(), 2u);
  EXPECT_NE(given[0].second, given[1].second);
  for (const auto& g : given) {
    EXPECT_EQ(g.first, &doc);
    auto* similar = dynamic_cast<tcFilterSimilar*>(g.second);
    ASSERT_NE(similar, nullptr);
    EXPECT_EQ(tShapeToString(similar->GetShape()), L"<Sense/>");
  }
  clear();
  stats.FilterTest(&other, 0, true);  // every other shape of that document's
  ASSERT_EQ(given.size(), 2u);
  EXPECT_EQ(given[0].first, &other);
  auto* any = dynamic_cast<tcFilterOr*>(given[0].second);
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->GetFilters().size(), 1u);
  clear();

  // A closed document takes its own shapes only.
  Evt_DeleteDoc.Trigger(nullptr, &other);
  EXPECT_TRUE(stats.Shapes(&other).empty());
  EXPECT_EQ(stats.Shapes(&doc).size(), 1u);
  Evt_DeleteDoc.Trigger(nullptr, &doc);
  EXPECT_TRUE(stats.Shapes(&doc).empty());
}

}  // namespace
