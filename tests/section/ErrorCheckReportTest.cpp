// The document error check: the checks and the report page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SectionDocs.h"
#include "fendcore/base/Text.h"
#include "preview/Format.h"
#include "search/ErrorChecks.h"
#include "section/ErrorCheckReport.h"

using sectiontest::Dict;

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// A sense element (not allowed under the entry at first) holding text.
struct tsChecks : Dict {
  tcElement* sense = nullptr;
  tsChecks() : Dict({L"alpha", L"beta"}) {
    sense = doc->GetDTD()->AddElement(L"Sense", NODE_SENSE, 0, ELEMENTFLAG_PCDATA);
  }
  tcNode* AddSense(tcEntry* e, const std::wstring& text) {
    tcNode* s = doc->AllocateElement(sense);
    s->AddChildLast(doc->AllocateTextNodeWithValue(text));
    e->AddChildLast(s);
    return s;
  }
  std::string Report(bool canFix, tsErrCheckResults* out = nullptr) {
    tsErrCheckResults r;
    tRunErrorChecks(doc.get(), section, nullptr, r);
    SFormat format;
    tsErrCheckReportOptions o;
    o.format = &format;
    o.bCanFix = canFix;
    if (out) *out = r;
    return tErrCheckReport(doc.get(), section, r, o);
  }
};

}  // namespace

TEST(ErrorCheckReport, CleanSectionShowsElevenGreyZeroLines) {
  tsChecks t;
  tsErrCheckResults r;
  const std::string page = t.Report(true, &r);
  EXPECT_EQ(0u, r.Total());
  EXPECT_EQ(11u, Count(page, "<br><font color=\"#B0B0B0\">"));
  EXPECT_EQ(11u, Count(page, "</font>: 0"));
  EXPECT_NE(std::string::npos, page.find("<p>_____________________________________________<p>"));
  EXPECT_EQ(std::string::npos, page.find("<a name="));
  EXPECT_NE(std::string::npos, page.find("</body></html>"));
}

TEST(ErrorCheckReport, ChildRelationFixLinksNeedThePermission) {
  tsChecks t;
  t.AddSense(t.Find(L"alpha"), L"text");
  tsErrCheckResults r;
  std::string page = t.Report(true, &r);
  ASSERT_EQ(1u, r.bc.size());
  EXPECT_EQ(kChildNotAllowed, r.bc[0].nRule);
  EXPECT_NE(std::string::npos, page.find("Fix missing child relation in DTD"));
  EXPECT_NE(std::string::npos, page.find("[FIX IN DTD]"));
  EXPECT_NE(std::string::npos, page.find("plov://FILTER_CHILD_NUM:4,"));
  EXPECT_NE(std::string::npos, page.find("<a name=\"bc\"></a>"));

  page = t.Report(false);
  EXPECT_EQ(std::string::npos, page.find("Fix missing child relation in DTD"));
  EXPECT_EQ(std::string::npos, page.find("[FIX IN DTD]"));
  EXPECT_NE(std::string::npos, page.find("plov://FILTER_CHILD_NUM:4,")) << "the filter links stay";
}

TEST(ErrorCheckReport, MarkupAndWhitespaceLinesCarryFilterLinks) {
  tsChecks t;
  t.lemma->AddChildElement(t.sense, CHILD_ZEROORMORE);
  t.AddSense(t.Find(L"alpha"), L"%b(%b)");
  t.AddSense(t.Find(L"beta"), L"two  spaces");
  tsErrCheckResults r;
  const std::string page = t.Report(true, &r);
  EXPECT_EQ(1u, r.bm.size());
  EXPECT_EQ(1u, r.rw.size());
  EXPECT_NE(std::string::npos, page.find("plov://FILTER/tcFilterMarkupOrBracketError"));
  EXPECT_NE(std::string::npos, page.find("plov://FILTER/tcFilterRedundantWhitespace"));
  EXPECT_NE(std::string::npos, page.find("plov://FIX_REDUNDANTWHITESPACE:ALL/"));
  EXPECT_NE(std::string::npos,
            page.find("plov://FIX_REDUNDANTWHITESPACE:" + std::to_string(t.Find(L"beta")->GetID()) + "/"));
}

TEST(ErrorCheckReport, HeadingShowsOnlyFourHundred) {
  std::string page;
  tErrCheckSectionHeader(page, "bc", L"Rel", 400);
  EXPECT_EQ("<p><a name=\"bc\"></a><b>Rel: 400</b><p>", page);
  page.clear();
  tErrCheckSectionHeader(page, "bc", L"Rel", 401);
  EXPECT_EQ("<p><a name=\"bc\"></a><b>Rel: 401 (Showing only 400)</b><p>", page);
  page.clear();
  tErrCheckSectionHeader(page, "bc", L"Rel", 0);
  EXPECT_EQ("", page);
}

TEST(ErrorCheckReport, FourHundredAndOneItemsListFourHundred) {
  tsChecks t;
  tcEntry* e = t.Find(L"alpha");
  for (int i = 0; i < 401; ++i) {
    tcEntry* x = t.Add(L"w" + std::to_wstring(i));
    t.AddSense(x, L"a");
  }
  (void)e;
  tsErrCheckResults r;
  const std::string page = t.Report(false, &r);
  EXPECT_EQ(401u, r.bc.size());
  EXPECT_NE(std::string::npos, page.find(": 401 (Showing only 400)"));
  EXPECT_EQ(400u, Count(page, "(Invalid child type in DTD: "));
}

TEST(ErrorCheckReport, EntityReferences) {
  const struct {
    const wchar_t* text;
    std::vector<std::wstring> names;
  } cases[] = {
      {L"Q&A", {}},
      {L"AT&T", {}},
      {L"&x; and &y;", {L"x", L"y"}},
      {L"&;", {L""}},
      {L"& b;", {L" b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.names, tEntityReferences(c.text)) << tToUTF8(c.text);

  tsChecks t;
  t.lemma->AddChildElement(t.sense, CHILD_ZEROORMORE);
  t.doc->GetDTD()->AddEntity(L"ok", L"fine");
  t.AddSense(t.Find(L"alpha"), L"&nope; &ok; &gone;");
  std::vector<tcNode*> nodes;
  tFindUndefinedEntities(t.section, nodes);
  ASSERT_EQ(2u, nodes.size()) << "the text node once per undefined reference";
  EXPECT_EQ(nodes[0], nodes[1]);
}
