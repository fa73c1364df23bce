// The sibling-patterns and child-values pages.
#include <gtest/gtest.h>

#include "common/CommandRegistry.h"

#include "fendcore/app/Progress.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/model/Users.h"
#include "fendcore/dtd/DTD.h"
#include "statistics/StatsFixture.h"
#include "statistics/StatsValuesPages.h"
#include "support/ServiceDoubles.h"
#include "support/ProgressWindowsDouble.h"

namespace {

// A document section with the siblings the tables look at: under b1,
// Note("x") "a b" Note("y") Note CDATA and the two Terms that b1 has.
struct tsValues {
  tcServiceDoubles services;
  tsStatsFixture f;
  std::string shown = "(old)";
  tcStatisticsView view{&f.doc, tStatsBarCommands(), [this](const std::string& p) { shown = p; }};
  tsValues() {
    tcNode* e = f.Entry(f.secB, L"b2");
    e->AddChildLast(Note(L"x"));
    e->AddChildLast(f.doc.AllocateTextNodeWithValue(L"a b"));
    e->AddChildLast(Note(L"y"));
    e->AddChildLast(Note(L""));
    e->AddChildLast(f.doc.AllocateCDataNode(L"c d"));
  }
  tcNode* Note(const wchar_t* text) {
    tcNode* n = f.doc.AllocateElement(f.note);
    if (*text) n->AddChildLast(f.doc.AllocateTextNodeWithValue(text));
    return n;
  }
};

// The rows "<tr><td>count</td><td>value</td></tr>" of table k (from 0).
std::string Table(const std::string& html, int k) {
  size_t p = 0;
  for (int i = 0; i <= k; ++i) p = html.find("<table", i == 0 ? 0 : p + 1);
  return html.substr(p, html.find("</table>", p) - p);
}

struct tsCancellingWindow : tcProgressWindow {
  void Show(const std::wstring&, const std::wstring&, int, int) override {}
  bool Update(int, const std::wstring&) override { return false; }
};

}  // namespace

TEST(StatsSiblingPatterns, FiveTables) {
  tsValues v;
  std::string html;
  statsSSP(&v.f.doc, v.f.note, html);
  const std::string nbsp = "\xC2\xA0";
  // After: the text, another Note, b1's References; the CDATA adds nothing.
  const std::string after = Table(html, 0);
  EXPECT_NE(std::string::npos, after.find("<td>1</td><td>&#39;a" + nbsp + "b&#39;</td>")) << after;
  EXPECT_NE(std::string::npos, after.find("<td>1</td><td>&lt;Note&gt;</td>"));
  EXPECT_NE(std::string::npos, after.find("<td>1</td><td>&lt;References&gt;</td>"));
  EXPECT_EQ(std::string::npos, after.find("c" + nbsp + "d"));
  // Before: the first Note of b2 has none; the last Note has a text and a Note before it.
  const std::string before = Table(html, 1);
  EXPECT_NE(std::string::npos, before.find("<td>1</td><td>(_NULL_)</td>"));
  // Between two Notes: the text.
  EXPECT_NE(std::string::npos, Table(html, 2).find("&#39;a" + nbsp + "b&#39;"));
  // Next and after-next: the last Note of b2 has a CDATA and nothing.
  EXPECT_NE(std::string::npos, Table(html, 3).find("&#39;c" + nbsp + "d&#39;(_NULL_)"));
  EXPECT_NE(std::string::npos, Table(html, 3).find("&lt;References&gt;(_NULL_)"));
  EXPECT_NE(std::string::npos, Table(html, 4).find("&lt;Note&gt;&#39;c" + nbsp + "d&#39;"));
}

TEST(StatsChildValues, OwnContentBetweenAndSides) {
  tsValues v;
  std::string own;
  ASSERT_TRUE(statsSCV(false, &v.f.doc, v.f.note, own, 0, true, L"", 1, false));
  EXPECT_NE(std::string::npos, own.find(">&nbsp;</span>"));  // empty Notes count too
  EXPECT_NE(std::string::npos, own.find("<td align=right style=\"padding:1px\">2</td>"));
  std::string between;
  ASSERT_TRUE(statsSCV(false, &v.f.doc, v.f.note, between, 0, true, L"", 1, true));
  EXPECT_NE(std::string::npos, between.find("(nil between; directly-adjacent)"));
  EXPECT_NE(std::string::npos, between.find("(N/A)"));
  EXPECT_NE(std::string::npos, between.find("[text:a\xC2\xA0" "b]"));
  // Filtered without filters: every entry passes.
  std::string filtered;
  ASSERT_TRUE(statsSCV(true, &v.f.doc, v.f.note, filtered, 0, true, L"", 1, false));
  EXPECT_NE(std::string::npos, filtered.find("<div>USE FILTERS: 4/4 entries</div>"));
}

TEST(StatsChildValues, CopyLinksOfLeftTextSiblings) {
  tsValues v;
  tcNode* e = v.f.Entry(v.f.secB, L"b3");
  e->AddChildLast(v.f.doc.AllocateTextNodeWithValue(L"a,b"));
  e->AddChildLast(v.Note(L"z"));
  std::string html;
  ASSERT_TRUE(statsSCV(false, &v.f.doc, v.f.note, html, -1, true, L"", 1, false));
  // The value's link is the text command's that copies it, with the value
  // whole (its comma, quotes and line break).
  const std::string link =
      tCommandLink("text.copy", {L"root=t,Note\rt=textnode:\"a,b\""});
  EXPECT_NE(std::string::npos, html.find("<a href=\"" + link + "\">")) << html;
  EXPECT_EQ(std::string::npos, html.find("COMMANDS_HEX"));
}

// The child values of the entries, for "reader", who may see every field,
// and "limited", who may not see the Term's num: the page writes each
// entry's Terms with num="7" for the one and without it for the other, each
// of its other fields for both.
TEST(StatsChildValues, AFieldTheUserMayNotSeeIsLeftOut) {
  tsValues v;
  ASSERT_NO_FATAL_FAILURE(tAddReaderAndLimited(v.f, {v.f.num}));
  tcUserManager* users = v.f.doc.GetUserManager();
  const tcElement* entries = v.f.doc.GetDTD()->GetElementByID(4);
  ASSERT_NE(nullptr, entries);
  for (const wchar_t* name : {L"reader", L"limited"}) {
    SCOPED_TRACE(tToUTF8(name));
    users->Logoff();
    ASSERT_TRUE(users->Logon(name, L"pw"));
    const bool sees = std::wstring(name) == L"reader";
    for (const auto& [side, between] : {std::pair{0, false}, {1, false}, {0, true}}) {
      SCOPED_TRACE(side);
      SCOPED_TRACE(between);
      std::string html;
      ASSERT_TRUE(statsSCV(false, &v.f.doc, const_cast<tcElement*>(entries), html, side, true, L"", 1, between));
      if (!sees) EXPECT_EQ(std::string::npos, html.find("num=")) << html;
      if (side == 0 && !between) {
        if (sees) EXPECT_NE(std::string::npos, html.find("num=")) << html;
        EXPECT_NE(std::string::npos, html.find("pos=")) << html;
      }
    }
  }
  users->Logoff();
  users->SetEnabled(false);
}

TEST(StatsChildValues, PagesAndCancel) {
  tsValues v;
  EXPECT_TRUE(tStatsClicked(&v.view, tStrFormat(L"plov://SHOW_CHILD_VALUES:%u/", v.f.note->GetID())));
  EXPECT_NE(std::string::npos, v.shown.find("<h2 id=\"h5\">--------------- tQuery:text() 2</h2>"));
  EXPECT_EQ(5u + 1u, [&] {
    size_t n = 0;
    for (size_t p = v.shown.find("_h1_"); p != std::string::npos; p = v.shown.find("_h1_", p + 1)) ++n;
    return n;
  }());
  EXPECT_TRUE(tStatsClicked(&v.view, tStrFormat(L"plov://SHOW_SIBLING_PATTERNS:%u/", v.f.note->GetID())));
  EXPECT_NE(std::string::npos, v.shown.find("(_NULL_)"));
  EXPECT_TRUE(tStatsClicked(&v.view, L"plov://SHOW_SIBLING_PATTERNS:-1/"));
  EXPECT_NE(std::string::npos, v.shown.find("&lt;Term&gt;(X)"));
  // A cancelled child-values page leaves the page shown before.
  v.shown = "(old)";
  {
    tcScopedProgressWindows cancelling([]() -> tcProgressWindow* { return new tsCancellingWindow; });
    EXPECT_TRUE(tStatsClicked(&v.view, L"plov://SHOW_CHILD_VALUES:-1/"));
  }
  EXPECT_EQ("(old)", v.shown);
}
