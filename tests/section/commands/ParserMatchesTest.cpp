// The parser analyzer's matches in the selected entry and the preview's
// box that lists them with the action table.
#include <gtest/gtest.h>

#include "fendcore/dtd/DTD.h"
#include "common/ParserMatches.h"
#include "section/SectionDocs.h"

namespace {

struct ParserDict : sectiontest::Dict {
  tcElement* sense = nullptr;
  tcEntry* entry = nullptr;
  tcNode* firstSense = nullptr;
  tcFilterParser analyzer;
  ParserDict() : Dict({L"other"}) {
    sense = doc->GetDTD()->AddElement(L"Sense", NODE_SENSE, 0, ELEMENTFLAG_PCDATA);
    lemma->AddChildElement(sense, CHILD_ZEROORMORE);
    // Sense, "a <b> & c", Sense
    entry = Add(L"word");
    firstSense = doc->AllocateElement(sense);
    entry->AddChildLast(firstSense);
    entry->AddChildLast(doc->AllocateTextNodeWithValue(L"a <b> & c"));
    entry->AddChildLast(doc->AllocateElement(sense));
  }
  bool Load(const std::wstring& rules) {
    std::vector<std::wstring> errors, log;
    return tcParserRulesLoader().LoadRulesFromMultiLineString(rules, &analyzer, doc.get(), errors, log) &&
           analyzer.GetParser()->PrepParseGraph(errors);
  }
};

TEST(ParserMatches, SelectedEntryFillsTheMatchTable) {
  ParserDict d;
  ASSERT_TRUE(d.Load(L"root=Sense,textnode"));
  tComputeParserAnalyzerMatches(&d.analyzer, d.entry);
  const tParserMatchTable& table = tParserAnalyzerMatches();
  ASSERT_EQ(table.size(), 1u);
  ASSERT_EQ(table.count(d.firstSense), 1u);
  const std::vector<tsMatch>& m = table.at(d.firstSense);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].pNode, d.firstSense);
  EXPECT_EQ(m[1].sRule, L"textnode");
  // An entry without matches, and no analyzer: an empty table.
  tComputeParserAnalyzerMatches(&d.analyzer, d.Find(L"other"));
  EXPECT_TRUE(tParserAnalyzerMatches().empty());
  tComputeParserAnalyzerMatches(&d.analyzer, d.entry);
  tComputeParserAnalyzerMatches(nullptr, d.entry);
  EXPECT_TRUE(tParserAnalyzerMatches().empty());
}

TEST(ParserMatches, BoxMarksMatchesWithActionsAndEscapesTexts) {
  ParserDict d;
  ASSERT_TRUE(d.Load(L"root=Sense,textnode\naction:Sen.*=Tag,x,\"y,z\"\naction:Other=Drop"));
  const std::string box = tParserMatchBoxHTML(&d.analyzer, d.entry);
  EXPECT_EQ(box.rfind("<div style=\"border:dotted:1px grey;font-size:0.9em;\">", 0), 0u) << box;
  EXPECT_NE(box.find("<br><span style=\"background-color:#FFDDDD\">match:(rule=<b><span style=\"color:navy\">Sense"
                     "</span></b>)(node)(Sense)</span>"),
            std::string::npos)
      << box;
  // The text match is not marked, and its text is escaped.
  EXPECT_NE(box.find("<br>match:(rule=<b><span style=\"color:navy\">textnode</span></b>)(node) text["),
            std::string::npos)
      << box;
  EXPECT_NE(box.find("a &lt;b&gt; &amp; c"), std::string::npos) << box;
  EXPECT_EQ(box.find("<b> &"), std::string::npos) << box;
  // The action table in key order; the used key is marked.
  const size_t other = box.find("<br><b>ACTION[Other]:Drop();</b>");
  const size_t sense = box.find("<br><span style=\"background-color:#FFDDDD\"><b>ACTION[Sen.*]:Tag(\"x\",\"y,z\");</b></span>");
  EXPECT_NE(other, std::string::npos) << box;
  EXPECT_NE(sense, std::string::npos) << box;
  EXPECT_LT(other, sense);
  EXPECT_EQ(box.substr(box.size() - 6), "</div>");
  EXPECT_EQ(tParserAnalyzerMatches().count(d.firstSense), 1u);

  // An entry that does not pass: the empty box.
  EXPECT_EQ(tParserMatchBoxHTML(&d.analyzer, d.Find(L"other")),
            "<div style=\"border:dotted:1px grey;font-size:0.9em;\"></div>");
  EXPECT_EQ(tParserMatchBoxHTML(nullptr, d.entry), "");
}

}  // namespace
