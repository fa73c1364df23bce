#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/render/Render.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/styles/StylesDoc.h"
#include "common/TextUtils.h"
#include "preview/Format.h"
#include "preview/PreviewPage.h"
#include "section/EntryList.h"
#include "section/EntrySets.h"

namespace {

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

struct PreviewFixture : testing::Test {
  tcDocument doc;
  tcLanguage* section = nullptr;
  tcEntryRows rows;
  tcTagSet tags;
  SFormat format;
  tsPreviewContext ctx;

  void SetUp() override {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"Preview test");
    doc.AddStyleSet(new tcStyles(L"Main"));
    doc.SetCurrentStyleSet(0);
    section = doc.GetDictionary()->AddLanguage(L"en");
    for (int i = 0; i < 30; ++i) Add(L"w" + std::to_wstring(100 + i));
    rows.Rebuild(&doc, section);
    tInitSectionFormat(format);
    ctx.doc = &doc;
    ctx.windowNode = section;
    ctx.rows = &rows;
    ctx.tags = &tags;
    ctx.format = &format;
    ctx.htmlEngine = 2;
    ctx.besideTools = false;  // 16 following entries at most
  }
  tcEntry* Add(const std::wstring& w) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->FindElementByID(4)));
    e->SetLemmaSign(w);
    section->InsertEntry(e);
    return e;
  }
  void Select(int row) {
    ctx.selectedEntry = rows.GetLemmaListEntry(row);
    ctx.selectedNode = ctx.selectedEntry;
    ctx.currentRow = row;
  }
  std::string Page() {
    std::string page;
    EXPECT_TRUE(tCreatePreviewHtml(ctx, false, false, page));
    return page;
  }
  // The exporter's own HTML of the entry (as the rows embed it), or the
  // whole row when asked.
  std::string Render(tcEntry* e, bool row) {
    tcHTMLGenerator gen;
    gen.InitGenerator(2);
    tcExportFormatted* x = tAllocCurrentSelectedExporter();
    SExportOptions o;
    x->Init(&doc, (wxOutputStream*)nullptr, o, &gen);
    x->SetLanguage(0);
    if (row)
      tOutputEntry(ctx, gen, e, true, x, false, nullptr, -1);
    else
      x->WriteArticle(e);
    tDelExporter(x);
    return gen.GetOutput();
  }
  std::string Article(tcEntry* e) { return Render(e, false); }
  std::string Row(tcEntry* e) { return Render(e, true); }
};

TEST_F(PreviewFixture, GoldenRowLeftToRight) {
  tcEntry* e = rows.GetLemmaListEntry(0);
  const std::string f = tToUTF8(tGetColourF(doc.GetCurrentStyles()));
  const std::string b = tToUTF8(tGetColourB(doc.GetCurrentStyles()));
  EXPECT_EQ(Row(e), "<tr><td width=8 class=\"EntryStatus\"></td>"
                    "<td width=8 class=\"EntryStatus\" align=middle style=\"font-size:0.8em;min-width:8px;\">&nbsp;</td>"
                    "<td DIR=\"LTR\" class=\"Entry\" style=\"color:#" +
                        f + ";background-color:#" + b + ";\">" + Article(e) + "</td></tr>\r\n");

  // Tagged and incomplete: the red border, the "?" marker, a line break and the tag icon.
  tags.Tag(e);
  e->SetIncomplete(true);
  ctx.dataFolder = L"/data/";
  const std::string row = Row(e);
  EXPECT_NE(row.find("style=\"border-left:2px solid red;border-top:1px solid red;padding-left:1px;font-size:0.8em;"
                     "min-width:8px;\">"),
            std::string::npos)
      << row;
  EXPECT_NE(row.find("title=\"Entry incomplete marker\">?</a><br><img src=\"file:///data/Images/Menu/Tag.png\" "
                     "border=0 width=16 height=16>"),
            std::string::npos)
      << row;
}

TEST_F(PreviewFixture, GoldenRowRightToLeft) {
  section->SetOptions(4);
  tcEntry* e = rows.GetLemmaListEntry(1);
  e->SetChanged(true, false);
  const std::string want = "<tr><td DIR=\"RTL\" class=\"Entry\"><p style=\"margin-right:5pt;text-indent:-5pt\">" +
                           Article(e) +
                           "</td><td width=8 class=\"EntryStatus\" align=middle "
                           "style=\"font-size:0.8em;min-width:8px;\">&nbsp;</td>"
                           "<td width=8 align=right class=\"EntryStatus\"><span title=\"Unsaved changes\">*</span>"
                           "</td></tr>\r\n";
  EXPECT_EQ(Row(e), want);
  // The wxHtmlWindow engine gets no indentation paragraph.
  ctx.htmlEngine = 0;
  EXPECT_EQ(Row(e).find("<p style"), std::string::npos);
}

TEST_F(PreviewFixture, MaskedEntryShowsTheNoticeWithEscapedHeadword) {
  tcEntry* e = rows.GetLemmaListEntry(2);
  e->SetLemmaSign(L"<b>&x");
  tcStyles* set = doc.GetCurrentStyles();
  tcAttrList* pos = doc.GetDTD()->FindListByName(L"POS");
  tcAttribute* posAttr = doc.GetDTD()->FindElementByID(4)->FindAttributeByName(L"POS");
  ASSERT_TRUE(pos && posAttr);
  e->SetAttributeListID(posAttr, pos->GetItemID(0));
  tcMask* mask = new tcMask(static_cast<int32_t>(pos->GetID()), false);
  mask->AddItem(pos->GetItemID(0));
  set->GetMasks().push_back(mask);
  ASSERT_TRUE(tIsMasked(e, set));
  std::string row = Row(e);
  EXPECT_NE(row.find("href=\"plov://L:" + std::to_string(e->GetID()) + "/\"><b>&lt;b&gt;&amp;x</b> <i>Entry hidden"),
            std::string::npos)
      << row;
  EXPECT_EQ(row.find("<b>&x"), std::string::npos);
}

TEST_F(PreviewFixture, FollowingEntriesRule) {
  Select(3);
  // Not beside the tools: 16 at most, fewer than MaxPreviewEntries 100.
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 0), 16);
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 2), 14);
  ctx.besideTools = true;
  ctx.screenHeight = 720;  // 40 per screen
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 0), 40);
  ctx.sw.wideToolsWindow = true;
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 0), 20);
  ctx.maxPreviewEntries = 5;
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 0), 5);
  ctx.termbase = true;
  ctx.maxPreviewEntries = 100;
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 0), 10);
  ctx.multiUser = true;
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 0), 7);
  ctx.sw.previewSelectedOnly = true;
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 0), 0);

  EXPECT_EQ(tPreviewTimeBudget(0), 120000);
  EXPECT_EQ(tPreviewTimeBudget(500000), 120000);
  EXPECT_EQ(tPreviewTimeBudget(-5), 120000);
  EXPECT_EQ(tPreviewTimeBudget(1000), 1000);
}

TEST_F(PreviewFixture, PageWithSelectedAndFollowingEntries) {
  Select(3);
  ctx.maxPreviewEntries = 4;
  std::string page = Page();
  EXPECT_EQ(page.rfind("<!DOCTYPE", 0), 0u) << page.substr(0, 80);
  EXPECT_EQ(page.substr(page.size() - 14), "</body></html>");
  EXPECT_EQ(Count(page, "<td colspan=3 style=\"font-size:10px\">&nbsp</td>"), 1u);
  EXPECT_EQ(Count(page, "border-bottom:1px dotted #808080"), 4u);
  // The selected entry, then rows 4 to 7.
  size_t at = page.find(Article(rows.GetLemmaListEntry(3)));
  ASSERT_NE(at, std::string::npos);
  for (int r = 4; r <= 7; ++r) {
    size_t next = page.find(Article(rows.GetLemmaListEntry(r)), at);
    ASSERT_NE(next, std::string::npos) << r;
    at = next;
  }
  EXPECT_EQ(page.find(Article(rows.GetLemmaListEntry(8))), std::string::npos);

  // MaxPreviewEntries 0: no following entries and no spacer row.
  ctx.maxPreviewEntries = 0;
  page = Page();
  EXPECT_EQ(Count(page, "font-size:10px"), 0u);

  // A selected entry without a row: the following entries start at row 0.
  ctx.maxPreviewEntries = 2;
  ctx.currentRow = -1;
  page = Page();
  EXPECT_NE(page.find(Article(rows.GetLemmaListEntry(0))), std::string::npos);
  EXPECT_NE(page.find(Article(rows.GetLemmaListEntry(1))), std::string::npos);
}

TEST_F(PreviewFixture, EntryShownSeveralTimesInTheListIsWrittenOnce) {
  Select(0);
  // An index-by list shows an entry on several rows; here the list holds
  // the selected entry again right after itself.
  rows.InsertEntry(rows.GetLemmaListEntry(0), section, false);
  ctx.maxPreviewEntries = 2;
  const std::string page = Page();
  EXPECT_EQ(Count(page, Article(rows.GetLemmaListEntry(0))), 1u);
  EXPECT_EQ(Count(page, "border-bottom:1px dotted #808080"), 2u);
}

TEST_F(PreviewFixture, NoticesAndDocumentInformation) {
  // No selected entry: the document-information page with the statistics
  // link style; no style set: warning W2.
  std::string page = Page();
  EXPECT_NE(page.find("Preview/stats.css"), std::string::npos);
  EXPECT_NE(page.find("a{text-decoration:none;}"), std::string::npos);
  EXPECT_EQ(page.find("has no 'style set'"), std::string::npos);
  tcDocument bare;
  bare.CreateEmptyPlovDTD();
  bare.CreateDoc(L"Bare");
  bare.GetDictionary()->SetName(L"<Bare>");
  tsPreviewContext c;
  c.doc = &bare;
  std::string p;
  tCreatePreviewHtml(c, false, false, p);
  EXPECT_NE(p.find("Warning: Your document has no 'style set' defined"), std::string::npos);
  EXPECT_NE(p.find("&lt;Bare&gt;"), std::string::npos);
  EXPECT_EQ(p.find("<Bare>"), std::string::npos);
}

TEST_F(PreviewFixture, HeadwordPreviewAndEntryHTML) {
  Select(0);
  tcEntry* e = ctx.selectedEntry;
  e->SetLemmaSign(L"a<b");
  ctx.showHeadwordPreview = true;
  std::string page = Page();
  EXPECT_NE(page.find("size=\"+2\">a&lt;b</font></b>"), std::string::npos);

  std::string bare;
  tGetEntryHTML(ctx, bare, e, true);
  EXPECT_FALSE(bare.empty());
  EXPECT_NE(bare.front(), '\n');
  EXPECT_NE(bare.back(), '\n');
  std::string full;
  tGetEntryHTML(ctx, full, e, false);
  EXPECT_EQ(full.rfind("<tr>", 0), 0u);
  tGetEntryHTML(ctx, full, nullptr, false);
  EXPECT_TRUE(full.empty());
}

TEST(PreviewHelpers, ElementIdsWrapAfterTenThousand) {
  std::string last;
  int n = 0;
  // Run up to the id "ri10000", then expect "ri1".
  do {
    last = tNewPreviewElementID();
  } while (last != "ri10000" && ++n < 20001);
  EXPECT_EQ(last, "ri10000");
  EXPECT_EQ(tNewPreviewElementID(), "ri1");

  EXPECT_EQ(tMakeHTMLFileURL(L"C:\\a b\\c.png", 2), "file:///C:/a%20b/c.png");
  EXPECT_EQ(tMakeHTMLFileURL(L"/a b", 0), "/a%20b");
  EXPECT_EQ(tMakeHTMLFileURL(L"file:////x", 2), "file:///x");
}

TEST(PreviewHelpers, CollapsedSiblingsAlongThePath) {
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"D");
  tcLanguage* s = doc.GetDictionary()->AddLanguage(L"en");
  tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->FindElementByID(4)));
  s->InsertEntry(e);
  tcElement* sense = doc.GetDTD()->FindElementByID(5);
  tcNode* s1 = doc.AllocateElement(sense);
  tcNode* s2 = doc.AllocateElement(sense);
  e->AddChildLast(s1);
  e->AddChildLast(s2);
  tcNode* d1 = doc.AllocateElement(doc.GetDTD()->FindElementByID(10));
  tcNode* t1 = doc.AllocateElement(doc.GetDTD()->FindElementByID(8));
  s1->AddChildLast(d1);
  s1->AddChildLast(t1);
  std::vector<tcNode*> out;
  tCollectCollapsedSiblings(e, t1, out);
  EXPECT_EQ(out, (std::vector<tcNode*>{d1, s2}));
  out.clear();
  tCollectCollapsedSiblings(nullptr, t1, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace

namespace {

TEST_F(PreviewFixture, RealTimeErrorBoxListsTheEntrysProblemsEscaped) {
  Select(0);
  tcEntry* e = ctx.selectedEntry;
  tcAttribute* hw = doc.GetDTD()->FindElementByID(4)->FindAttributeByID(1);
  ASSERT_EQ(hw->GetDefType(), ATTRDEF_REQUIRED);
  e->RemoveAttribute(1);
  e->AddChildLast(doc.AllocateErrorNode(2, L"<bad & markup>"));
  ctx.sectionInterface = L"11";
  ctx.controllerInterface = L"22";
  std::string page = Page();
  EXPECT_NE(page.find("Hide real-time error checks"), std::string::npos);
  EXPECT_NE(page.find(tPlovCommandsHexLink(L",22,ToggleUserSetting,/Preview,RealTimeErrorChecks;,11,RefreshPreview")),
            std::string::npos);
  EXPECT_NE(page.find("Missing &#39;required&#39; attribute value: Lemma:LemmaSign?"), std::string::npos) << page;
  EXPECT_NE(page.find(">PARSE: &lt;bad &amp; markup&gt;</a>"), std::string::npos);
  EXPECT_EQ(page.find("<bad & markup>"), std::string::npos);
  ctx.realTimeErrorChecks = false;
  EXPECT_EQ(Page().find("Hide real-time error checks"), std::string::npos);
}

}  // namespace

namespace {

// Writes a node ID past the document's index.
struct tcIDForcer : tcNode {
  static void Force(tcNode* n, uint32_t id) { n->*(&tcIDForcer::m_nID) = id; }
};

TEST_F(PreviewFixture, DuplicateIDsAreRepairedOnlyForListedTitles) {
  Select(0);
  tcEntry* e = ctx.selectedEntry;
  tcElement* sense = doc.GetDTD()->FindElementByID(5);
  tcNode* a = doc.AllocateElement(sense);
  tcNode* b = doc.AllocateElement(sense);
  e->AddChildLast(a);
  e->AddChildLast(b);
  // Damaged data: two nodes sharing an ID.
  tcIDForcer::Force(a, 7000);
  tcIDForcer::Force(b, 7000);
  EXPECT_EQ(tDoEntryRealTimeDuplicateIDCheck(&doc, e, "test"), 0);
  doc.GetDictionary()->SetName(L"Repair me");
  tDuplicateIDRepairTitles().push_back(L"Repair me");
  EXPECT_EQ(tDoEntryRealTimeDuplicateIDCheck(&doc, e, "test"), 2);
  EXPECT_NE(a->GetID(), b->GetID());
  tDuplicateIDRepairTitles().clear();
}

}  // namespace
