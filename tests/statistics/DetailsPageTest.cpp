// The element details page and its pattern tables.
#include <gtest/gtest.h>

#include "fendcore/loc/Localisation.h"
#include "fendcore/base/StrUtil.h"
#include "statistics/StatsDetailsPage.h"
#include "statistics/StatsFixture.h"
#include "support/ServiceDoubles.h"

namespace {

struct tsDetailsPage {
  tcServiceDoubles services;
  tsStatsFixture f;
  std::string shown;
  tcStatisticsView view{&f.doc, tStatsBarCommands(), [this](const std::string& p) { shown = p; }};
};

std::string RowWith(const std::string& html, const std::string& text) {
  const size_t at = html.find(text);
  if (at == std::string::npos) return std::string();
  const size_t start = html.rfind("<tr", at);
  return html.substr(start, html.find("</tr>", at) - start);
}

}  // namespace

TEST(StatsPatterns, ChildPatternsCollapseRuns) {
  // The texts shown by their keys: no catalogue.
  g_LocEngine.Clear();
  tsStatsFixture f;
  // A Note with children Term, Term, Extra, Term and one with Term, text, Term.
  tcNode* n1 = f.doc.AllocateElement(f.note);
  tcNode* n2 = f.doc.AllocateElement(f.note);
  f.b1->AddChildLast(n1);
  f.b1->AddChildLast(n2);
  for (tcElement* e : {f.term, f.term, f.extra, f.term}) n1->AddChildLast(f.doc.AllocateElement(e));
  n2->AddChildLast(f.doc.AllocateElement(f.term));
  n2->AddChildLast(f.doc.AllocateTextNodeWithValue(L"t"));
  n2->AddChildLast(f.doc.AllocateElement(f.term));
  struct Case {
    bool withText;
    std::vector<std::string> links;
  } cases[] = {
      {false, {tStrFormat8("FILTER_CHILD_PATTERN_MULTI:%u/", f.note->GetID()),  // the Note without children
               tStrFormat8("FILTER_CHILD_PATTERN_MULTI:%u,%u/", f.note->GetID(), f.term->GetID()),
               tStrFormat8("FILTER_CHILD_PATTERN_MULTI:%u,%u,%u,%u/", f.note->GetID(), f.term->GetID(),
                           f.extra->GetID(), f.term->GetID())}},
      {true, {tStrFormat8("FILTER_CHILD_PATTERN_MULTI:%u,%u,0,%u/", f.note->GetID(), f.term->GetID(),
                          f.term->GetID())}},
  };
  for (const Case& c : cases) {
    tChildPatternCounts counts;
    GetChildPatternCounts(&f.doc, f.doc.GetDocumentRoot(), f.note, counts, c.withText);
    std::string html;
    statsOCPC(html, &f.doc, f.note, counts, c.withText);
    for (const std::string& l : c.links) EXPECT_NE(std::string::npos, html.find(l)) << l;
    EXPECT_EQ(c.withText, html.find("(Including [TEXTNODE])") != std::string::npos);
  }
  // Attribute patterns: in attribute order, and the empty pattern.
  tAttrPatternCounts attrs;
  GetAttrPatternCounts(&f.doc, f.doc.GetDocumentRoot(), f.term, attrs);
  std::string html;
  statsOAPC(html, &f.doc, f.term, attrs);
  EXPECT_NE(std::string::npos, html.find(tStrFormat8("FILTER_ATTRIBUTE_PATTERN:%u,%u,%u,%u/", f.term->GetID(),
                                                      f.pos->GetID(), f.tags->GetID(), f.num->GetID())));
  const std::string empty = RowWith(html, tStrFormat8("FILTER_ATTRIBUTE_PATTERN:%u/", f.term->GetID()));
  EXPECT_EQ(0u, empty.find("<tr><td style=\"font-size:1em\"></td><td style=\"font-size:1em\">6</td>"));  // a2 and the five new Terms
}

TEST(StatsDetailsPage, OneElementOverTheDocumentAndEachSection) {
  // The texts shown by their keys: no catalogue.
  g_LocEngine.Clear();
  tsDetailsPage p;
  EXPECT_TRUE(tStatsClicked(&p.view, tStrFormat(L"plov://SHOW_DETAILS:%u/", p.f.term->GetID())));
  const std::string& page = p.shown;
  ASSERT_FALSE(page.empty());
  EXPECT_NE(std::string::npos, page.find("class=\"tCmdBar\""));
  EXPECT_NE(std::string::npos, page.find("</body></html>"));
  // Parents: Lemma with its count and filter; the arrow without a semicolon.
  const std::string parents = RowWith(page, "Term</b> (Parents of: Term)");
  EXPECT_FALSE(parents.empty());
  EXPECT_NE(std::string::npos, page.find(tStrFormat8("Lemma</a> -&gt Term</td><td>4</td><td><a href=\"plov://FILTER_CHILD:4,%u/\">",
                                                     p.f.term->GetID())));
  // A text child: the TEXTNODE text, details ID 0 and the class 13 filter.
  EXPECT_NE(std::string::npos, page.find("SHOW_DETAILS:0/\" style=\"text-decoration:none\">TEXTNODE</a>"));
  EXPECT_NE(std::string::npos, page.find(tStrFormat8("FILTER_CHILD:%u,0,13/", p.f.term->GetID())));
  // Left siblings: the first child (no node) and a Term.
  EXPECT_NE(std::string::npos, page.find(tStrFormat8("FILTER_SIBLING_PATTERN_ADJACENT:0,0,0,%u/", p.f.term->GetID())));
  // Sections follow the document, each with its heading.
  const size_t s1 = page.find("Section 1: A</h1>"), s2 = page.find("Section 2: B</h1>");
  ASSERT_NE(std::string::npos, s1);
  ASSERT_NE(std::string::npos, s2);
  EXPECT_LT(s1, s2);
  EXPECT_NE(std::string::npos, page.find("<div style=\"border-top:5px solid #303090\">"));
  // Within section B the Term has one parent instance.
  EXPECT_NE(std::string::npos, page.substr(s2).find("Lemma</a> -&gt Term</td><td>1</td>"));
}

TEST(StatsDetailsPage, EveryElementWhenTheIDNamesNone) {
  tsDetailsPage p;
  EXPECT_TRUE(tStatsClicked(&p.view, L"plov://SHOW_DETAILS:-1/"));
  for (const tcElement* e : {p.f.term, p.f.note, p.f.extra, p.f.doc.GetDTD()->GetElementByID(4)})
    EXPECT_NE(std::string::npos,
              p.shown.find("<div style=\"font-family: Arial; border:1px solid gray\"><b>" + e->GetName8() + "</b></div>"))
        << e->GetName8();
  EXPECT_EQ(std::string::npos, p.shown.find("Section 1"));
  // The tagged-entries form: only the nodes given.
  p.shown.clear();
  p.view.ShowElemDetails(p.f.term, {p.f.b1});
  EXPECT_NE(std::string::npos, p.shown.find("Lemma</a> -&gt Term</td><td>1</td>"));
  p.shown.clear();
  p.view.ShowElemDetails(nullptr, {p.f.b1});
  EXPECT_TRUE(p.shown.empty());
}

TEST(StatsChildParentPage, PairsPerSectionWithTheStructuresVerdict) {
  tsDetailsPage p;
  tcNode* note = p.f.doc.AllocateElement(p.f.note);
  p.f.b1->AddChildLast(note);
  note->AddChildLast(p.f.doc.AllocateTextNodeWithValue(L"no text allowed"));
  EXPECT_TRUE(tStatsClicked(&p.view, L"plov://STATS_CHILDPARENT/"));
  const std::string& page = p.shown;
  // Extra under Term is not in the structure; text under Note is not allowed.
  EXPECT_NE(std::string::npos, page.find("<span style=\"color:red\">(err_dtd)</span>"));
  EXPECT_NE(std::string::npos, page.find("<span style=\"color:red\">(err_text#)</span>"));
  // Terms under Lemma: 3 in section A, 1 in B, 4 in all, each with its link.
  const uint32_t term = p.f.term->GetID();
  for (int i : {0, 1, 2})
    EXPECT_NE(std::string::npos, page.find(tStrFormat8("plov://FILTER_CHILD_SECTION:%d,4,%u/", i, term))) << i;
  // Admitted but unused in section A: no link there.
  EXPECT_EQ(std::string::npos, page.find(tStrFormat8("plov://FILTER_CHILD_SECTION:0,4,%u/", p.f.note->GetID())));
  EXPECT_NE(std::string::npos, page.find(tStrFormat8("plov://FILTER_CHILD_SECTION:1,4,%u/", p.f.note->GetID())));
  // The section root elements never get a link.
  EXPECT_EQ(std::string::npos, page.find("FILTER_CHILD_SECTION:2,1,"));
}
