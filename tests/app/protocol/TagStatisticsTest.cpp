#include "../../common/protocol/ProtocolFixture.h"
#include "app/TagStatistics.h"
#include "support/ScopedTranslation.h"

namespace {

class TagStatisticsTest : public ProtocolFixture {};

TEST_F(TagStatisticsTest, EmptyCallShowsHeadersOnly) {
  tShowOccurringParentChild({});
  ASSERT_EQ(services->html->popups.size(), 1u);
  const std::wstring& html = services->html->popups[0].html;
  const std::wstring& title = services->html->popups[0].title;
  const int w = services->html->popups[0].width, h = services->html->popups[0].height;
  const std::wstring head =
      L"<table border=\"1\"><tr><th>Occurring Elements</th><th>Occurring Parent Elements</th>"
      L"<th>Occurring Child Elements</th></tr>";
  EXPECT_EQ(html, L"<html>\n<head>\n<title>Tag Statistics</title>\n</head>\n<body>\n<h2>Overview Table</h2>" + head +
                      L"</table><h2>Overview Table (With Counts)</h2>" + head + L"</table></body>\n</html>\n");
  EXPECT_EQ(title, L"Occurring Parent Child Statistics");
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  // The title is the catalogue's, in the user's language.
  testsupport::tcScopedTranslation german({{"TAGSTATS_OCCURRING_TITLE", L"Eltern-Kind-Statistik"}});
  tShowOccurringParentChild({});
  ASSERT_EQ(services->html->popups.size(), 2u);
  EXPECT_EQ(services->html->popups[1].title, L"Eltern-Kind-Statistik");
}

TEST_F(TagStatisticsTest, RowsParentsDepthAndCounts) {
  tcElement* unused = doc.GetDTD()->AddElement(L"Unused");
  (void)unused;
  tcEntry* e = AddEntry(L"w");
  tcNode* s1 = Add(e, sense, L"t");
  Add(s1, example, L"x");
  tcNode* s2 = Add(e, sense);
  Add(s2, example);
  tcNode* loose = doc.AllocateElement(example);  // a top node without parent
  tsTagStats stats;
  tCountTagStats(&doc, {s1, s2, loose}, stats);
  EXPECT_EQ(stats.parents["Sense"]["Lemma"], 2);
  EXPECT_EQ(stats.parents["Example"]["Sense"], 2);
  EXPECT_EQ(stats.parents["Example"]["ROOT"], 1);
  EXPECT_EQ(stats.depth["Example"], 1);  // the loose top node
  EXPECT_EQ(stats.children["Sense"][""], 1);  // the text node has no name
  const std::string page = tTagStatsPage(&doc, stats);
  const std::string ind = "&nbsp;&nbsp;&nbsp;&nbsp;";
  EXPECT_NE(page.find("<tr><td>" + ind + "Sense</td><td>Lemma</td><td>, Example</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>" + ind + "Example</td><td>ROOT (1), Sense (2)</td><td> (1)</td></tr>"),
            std::string::npos);
  EXPECT_EQ(page.find("Unused"), std::string::npos);
  EXPECT_EQ(page.find("Lemma</td><td>ROOT"), std::string::npos);  // the entry was no top node: no row of its own
  EXPECT_EQ(page.find("<tr><td>" + ind + "Lemma"), std::string::npos);
  // Deeper occurrences keep the smallest depth; a second count adds up.
  tsTagStats deep;
  tCountTagStats(&doc, {e}, deep);
  EXPECT_EQ(deep.depth["Example"], 3);
  tCountTagStats(&doc, {e}, deep);
  EXPECT_EQ(deep.parents["Sense"]["Lemma"], 4);
  doc.DeleteTreeFromMem(loose);
}

}  // namespace
