/*
 * Checks the preview page's HTML by building a small document in memory and searching the
 * generated text for exact fragments, order and counts. PreviewFixture fills the document and a
 * tsPreviewContext that points at it; a test changes the context or the document and then asks for
 * a page, one row or one article. Article supplies the expected text of an entry, so most page
 * checks hold whatever the exporter writes, while the golden tests spell out the row around it.
 * Pages with widgets register ids in a RecordingSink, and the print test cuts a screen page down
 * with AsPrinted. The localisation catalogue, the preview id counter and the list of repair titles
 * are shared by the whole process, so a test that relies on them first brings them to a known
 * state or clears them afterwards.
 */
#include <gtest/gtest.h>

#include "common/CommandRegistry.h"
#include "fendcore/loc/Localisation.h"

#include "common/DataImages.h"

#include <memory>
#include <vector>

#include <wx/filename.h>
#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/render/Render.h"
#include "fendcore/sort/SortedEntry.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "common/TextUtils.h"
#include "preview/Format.h"
#include "preview/PreviewPage.h"
#include "preview/PreviewWidgets.h"
#include "support/ScopedTranslation.h"
#include "support/SharedStorageDouble.h"
#include "support/StandInCommands.h"
#include "preview/PreviewToolbars.h"
#include "support/TestSupport.h"
#include "common/EntryList.h"
#include "common/EntrySets.h"

namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" in "aaa"
// gives 2.
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// The context holds plain pointers into the other members, so it stays valid as long as the
// fixture lives. A test that puts the address of one of its locals into it must not build a page
// after that local is gone.
struct PreviewFixture : testing::Test {
  tcDocument doc;
  tcLanguage* section = nullptr;
  tcEntryRows rows;
  tcTagSet tags;
  SFormat format;
  tsPreviewContext ctx;

  // The order matters: the DTD must exist before Add can look up its entry element, the section
  // before entries can be inserted, and the entries before Rebuild turns them into rows. The
  // context is filled last and left without a selected entry, which by itself yields the
  // document-information page.
  void SetUp() override {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"Preview test");
    doc.AddStyleSet(new tcStyles(L"Main"));
    doc.SetCurrentStyleSet(0);
    section = doc.GetDictionary()->AddLanguage(L"en");
    // Starting at 100 keeps every number at three digits, so insertion order and alphabetical
    // order agree: row 0 is w100, row 3 is w103. The tests rely on this when they name an entry by
    // its row.
    for (int i = 0; i < 30; ++i) Add(L"w" + std::to_wstring(100 + i));
    rows.Rebuild(&doc, section);
    tInitSectionFormat(format);
    ctx.doc = &doc;
    ctx.windowNode = section;
    ctx.rows = &rows;
    ctx.tags = &tags;
    ctx.format = &format;
    // Render passes the same number to InitGenerator, so an article made on its own matches the
    // one inside a page.
    ctx.htmlEngine = 2;
    ctx.besideTools = false;  // 16 following entries at most
  }
  // The cast relies on element 4 being the entry element of the default DTD, the same id the tests
  // use to find its attributes.
  tcEntry* Add(const std::wstring& w) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->FindElementByID(4)));
    e->SetLemmaSign(w);
    section->InsertEntry(e);
    return e;
  }
  // Sets the three selection fields together so that they agree. A test that needs an entry
  // without a row sets currentRow to -1 afterwards.
  void Select(int row) {
    ctx.selectedEntry = rows.GetLemmaListEntry(row);
    ctx.selectedNode = ctx.selectedEntry;
    ctx.currentRow = row;
  }
  // A false result is recorded as a failure, but the text is still returned, so the caller's own
  // checks run and can print it.
  std::string Page() {
    std::string page;
    EXPECT_TRUE(tCreatePreviewHtml(ctx, false, false, page));
    return page;
  }
  // The exporter's own HTML of the entry (as the rows embed it), or the
  // whole row when asked.
  std::string Render(tcEntry* e, bool row) {
    // The generator is declared outside the exporter's lifetime because it collects the output:
    // the exporter is freed first and the text read from gen afterwards.
    tcHTMLGenerator gen;
    gen.InitGenerator(2);
    tcExportFormatted* x = tAllocCurrentSelectedExporter();
    SExportOptions o;
    // No stream is given, since the output goes to gen; the cast gives the null pointer its type.
    x->Init(&doc, (wxOutputStream*)nullptr, o, &gen);
    x->SetLanguage(0);
    // The row goes through tOutputEntry and so depends on ctx (engine, widgets, snapshots, tags),
    // while the article comes straight from the exporter and ignores ctx. The false after the
    // exporter means "not nested"; NestedRowsSnapshotsAndMaskedColumns passes true there.
    if (row)
      tOutputEntry(ctx, gen, e, true, x, false, nullptr, -1);
    else
      x->WriteArticle(e);
    tDelExporter(x);
    return gen.GetOutput();
  }
  // Used as the expected text inside rows and pages. It must be taken after the entry or the style
  // set is changed, as it reflects their state at the moment of the call.
  std::string Article(tcEntry* e) { return Render(e, false); }
  std::string Row(tcEntry* e) { return Render(e, true); }
};

// Compares a whole row with the expected text, so any change to cells, attributes or the closing
// line break shows up here. The first cell is for the change marker, the second for the status,
// the third for the article.
TEST_F(PreviewFixture, GoldenRowLeftToRight) {
  tcEntry* e = rows.GetLemmaListEntry(0);
  // The colours are read from the current style set rather than written out, so the golden text
  // does not depend on the default colours.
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
  // This data folder lacks the tag picture: the icon theme's stands in, or
  // a tag sign when the theme has none.
  const std::wstring tagPicture = tDataImageFile(L"/data/", L"Images/Menu/Tag.png");
  // The expected icon is chosen by the same lookup for the picture file, so the test passes both
  // on machines whose icon theme has a tag picture and on those without one.
  const std::string tag = tagPicture.empty() ? "<span title=\"Tagged\">&#x1F3F7;</span>"
                                             : "<img src=\"" + tMakeHTMLFileURL(tagPicture, ctx.htmlEngine) +
                                                   "\" border=0 width=16 height=16>";
  // The marker is itself a link, hence the closing tag before the line break; the tag icon must
  // follow directly after the break.
  EXPECT_NE(row.find("title=\"Entry incomplete marker\">?</a><br>" + tag), std::string::npos) << row;
}

// In a right-to-left section the cells are mirrored: the article comes first, then the status,
// then the change marker at the far right. The article cell carries no colour style here but a
// hanging indent.
TEST_F(PreviewFixture, GoldenRowRightToLeft) {
  // Option value 4 turns the section's rows right to left; the nested-row test sets it back to 0
  // for left to right.
  section->SetOptions(4);
  tcEntry* e = rows.GetLemmaListEntry(1);
  // Gives the last cell something to show: the asterisk with its "Unsaved changes" title.
  e->SetChanged(true, false);
  const std::string want = "<tr><td DIR=\"RTL\" class=\"Entry\"><p style=\"margin-right:5pt;text-indent:-5pt\">" +
                           Article(e) +
                           "</td><td width=8 class=\"EntryStatus\" align=middle "
                           "style=\"font-size:0.8em;min-width:8px;\">&nbsp;</td>"
                           "<td width=8 align=right class=\"EntryStatus\"><a style=\"text-decoration:none\" href=\"#\" "
                           "title=\"Unsaved changes\">*</a>"
                           "</td></tr>\r\n";
  EXPECT_EQ(Row(e), want);
  // The wxHtmlWindow engine gets no indentation paragraph.
  ctx.htmlEngine = 0;
  // Render still prepares its generator with 2, so it is the engine number in ctx that decides
  // about the paragraph.
  EXPECT_EQ(Row(e).find("<p style"), std::string::npos);
}

// A nested row is indented on the side the text starts; the selected
// entry's original snapshot follows it under its toolbar (not in a nested
// row, nor for another entry); in the column view a set whose mask hides
// the entry shows the notice in its column only.
TEST_F(PreviewFixture, NestedRowsSnapshotsAndMaskedColumns) {
  tcEntry* e = rows.GetLemmaListEntry(4);
  // The same steps as Render with a row, except that the nested argument of tOutputEntry is true.
  auto nestedRow = [&]() {
    tcHTMLGenerator gen;
    gen.InitGenerator(2);
    tcExportFormatted* x = tAllocCurrentSelectedExporter();
    SExportOptions o;
    x->Init(&doc, (wxOutputStream*)nullptr, o, &gen);
    x->SetLanguage(0);
    tOutputEntry(ctx, gen, e, true, x, true, nullptr, -1);
    tDelExporter(x);
    return gen.GetOutput();
  };
  std::string row = nestedRow();
  EXPECT_NE(row.find("<div style=\"padding-left: 10px; margin-left: 10px; border-left: 1px solid white\">" + Article(e) +
                     "</div></td></tr>\r\n"),
            std::string::npos)
      << row;
  section->SetOptions(4);
  row = nestedRow();
  // Searching backwards from position 0 can only match at the very start, so a result of 0 means
  // "begins with". This form is used throughout these tests.
  EXPECT_EQ(row.rfind("<tr><td DIR=\"RTL\" style=\"padding-right:20px\" class=\"Entry\">", 0), 0u) << row;
  // Back to left to right, so the snapshot and column checks below run on an ordinary row.
  section->SetOptions(0);

  // The toolbar's caption is the catalogue's.
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  tcSnapshots snapshots;
  snapshots.CreateSnapshot(e->GetID(), "<i>before</i>", L"Original", L"");
  ctx.snapshots = &snapshots;
  // The snapshot belongs to the selected entry only, so the selection is set here by hand; entry 5
  // further down is not selected and must show no snapshot box.
  ctx.selectedEntry = e;
  row = Row(e);
  const size_t box = row.find("<div class=\"waypoint-main\"><div class=\"waypoint-toolbar\"><b>Original:</b>");
  ASSERT_NE(box, std::string::npos) << row;
  // The article has to stand before the box: the snapshot follows the current text and does not
  // replace it.
  EXPECT_LT(row.find(Article(e)), box);
  EXPECT_NE(row.find("<div class=\"waypoint-entry\" id=\"wp_entry-" + std::to_string(e->GetID()) +
                     "\"><i>before</i></div></div></td></tr>\r\n"),
            std::string::npos)
      << row;
  EXPECT_EQ(nestedRow().find("waypoint-main"), std::string::npos);
  ctx.showOriginalSnapshot = false;
  EXPECT_EQ(Row(e).find("waypoint-main"), std::string::npos);
  ctx.showOriginalSnapshot = true;
  EXPECT_EQ(Row(rows.GetLemmaListEntry(5)).find("waypoint-main"), std::string::npos);
  // Without snapshots the row of the column view below holds only the two style-set columns, which
  // keeps the searches for the article and the notice unambiguous.
  ctx.snapshots = nullptr;

  tcStyles* second = new tcStyles(L"Second");
  doc.AddStyleSet(second);
  tcAttrList* pos = doc.GetDTD()->FindListByName(L"POS");
  tcAttribute* posAttr = doc.GetDTD()->FindElementByID(4)->FindAttributeByName(L"POS");
  ASSERT_TRUE(pos && posAttr);
  e->SetAttributeListID(posAttr, pos->GetItemID(0));
  // The entry is given the first item of the POS list, and the mask of "Second" lists that same
  // item, so the entry is hidden in "Second" while "Main", which has no mask, still shows it.
  tcMask* mask = new tcMask(static_cast<int32_t>(pos->GetID()), false);
  mask->AddItem(pos->GetItemID(0));
  second->GetMasks().push_back(mask);
  ctx.multipleStyleSetsColumnView = true;
  row = Row(e);
  const size_t columns = row.find("<td style=\"font-size:0.8em\">Main</td><td style=\"font-size:0.8em\">Second</td>");
  ASSERT_NE(columns, std::string::npos) << row;
  const size_t notice = row.find("Entry hidden/excluded by styleset mask");
  ASSERT_NE(notice, std::string::npos) << row;
  // The search starts at the column headings, so the article found belongs to the first column; it
  // must stand before the notice in the second.
  EXPECT_LT(row.find(Article(e), columns), notice) << "the set in use shows the entry";
  // A second notice would mean that "Main" was treated as masked as well.
  EXPECT_EQ(row.find("Entry hidden/excluded", notice + 1), std::string::npos);
  // Writing the columns goes through the other style sets, so the set in use has to be put back
  // when the row is done.
  EXPECT_EQ(doc.GetCurrentStyleSet(), 0);
}

// Here the mask sits in the style set in use, so the row shows the notice instead of the article.
// The notice links to the entry by its id and shows the headword, which must be escaped because it
// comes from the document.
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
  // Confirms the setup first: if the mask did not hide the entry, the checks on the notice below
  // would fail for a misleading reason.
  ASSERT_TRUE(tIsMasked(e, set));
  std::string row = Row(e);
  EXPECT_NE(row.find("href=\"plov://L:" + std::to_string(e->GetID()) + "/\"><b>&lt;b&gt;&amp;x</b> <i>Entry hidden"),
            std::string::npos)
      << row;
  EXPECT_EQ(row.find("<b>&x"), std::string::npos);
}

// The settings pile up from step to step, so each expected number holds for everything set above
// it and the order of the steps matters. The limits are combined by taking the smaller one: with a
// screen figure of 20 and maxPreviewEntries 5 the result is 5.
TEST_F(PreviewFixture, FollowingEntriesRule) {
  Select(3);
  // Not beside the tools: 16 at most, fewer than MaxPreviewEntries 100.
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 0), 16);
  // The second argument is the number of rows already taken up by the selected entry's other style
  // sets, and it is subtracted: 16 - 2 = 14.
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 2), 14);
  ctx.besideTools = true;
  ctx.screenHeight = 720;  // 40 per screen
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 0), 40);
  // A wide tools window halves the screen figure, from 40 to 20.
  ctx.sw.wideToolsWindow = true;
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 0), 20);
  ctx.maxPreviewEntries = 5;
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 0), 5);
  ctx.termbase = true;
  // The limit goes back to 100 so that it no longer hides the effect of termbase, which brings the
  // 20 down to 10; multiUser then brings it to 7.
  ctx.maxPreviewEntries = 100;
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 0), 10);
  ctx.multiUser = true;
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 0), 7);
  // Previewing the selected entry only overrides all the other settings.
  ctx.sw.previewSelectedOnly = true;
  EXPECT_EQ(tPreviewFollowingEntries(ctx, 0), 0);

  // A budget outside the valid range becomes the maximum of 120000, whether it is zero, negative
  // or too large; a value inside it, such as 1000, is kept.
  EXPECT_EQ(tPreviewTimeBudget(0), 120000);
  EXPECT_EQ(tPreviewTimeBudget(500000), 120000);
  EXPECT_EQ(tPreviewTimeBudget(-5), 120000);
  EXPECT_EQ(tPreviewTimeBudget(1000), 1000);
}

// With row 3 selected and a limit of 4, the page must hold rows 3 to 7 in list order, a single
// spacer row, and one dotted line for each following entry.
TEST_F(PreviewFixture, PageWithSelectedAndFollowingEntries) {
  Select(3);
  ctx.maxPreviewEntries = 4;
  std::string page = Page();
  EXPECT_EQ(page.rfind("<!DOCTYPE", 0), 0u) << page.substr(0, 80);
  // The closing tags are 14 characters long, so nothing, not even a line break, may follow them.
  EXPECT_EQ(page.substr(page.size() - 14), "</body></html>");
  EXPECT_EQ(Count(page, "<td colspan=3 style=\"font-size:10px\">&nbsp</td>"), 1u);
  EXPECT_EQ(Count(page, "border-bottom:1px dotted #808080"), 4u);
  // The selected entry, then rows 4 to 7.
  size_t at = page.find(Article(rows.GetLemmaListEntry(3)));
  ASSERT_NE(at, std::string::npos);
  for (int r = 4; r <= 7; ++r) {
    // Each search starts where the previous article was found, so the loop proves the order of the
    // entries as well as their presence.
    size_t next = page.find(Article(rows.GetLemmaListEntry(r)), at);
    ASSERT_NE(next, std::string::npos) << r;
    at = next;
  }
  // Row 8 is the first one past the limit: 3 + 4 = 7 is the last row shown.
  EXPECT_EQ(page.find(Article(rows.GetLemmaListEntry(8))), std::string::npos);

  // MaxPreviewEntries 0: no following entries and no spacer row.
  ctx.maxPreviewEntries = 0;
  page = Page();
  EXPECT_EQ(Count(page, "font-size:10px"), 0u);

  // A selected entry without a row: the following entries start at row 0.
  ctx.maxPreviewEntries = 2;
  // The entry stays selected and only its row is unknown, as when the list does not contain it.
  // Rows 0 and 1 then fill the limit of 2.
  ctx.currentRow = -1;
  page = Page();
  EXPECT_NE(page.find(Article(rows.GetLemmaListEntry(0))), std::string::npos);
  EXPECT_NE(page.find(Article(rows.GetLemmaListEntry(1))), std::string::npos);
}

// With every style set previewed, the selected entry is written again in
// each other set under the set's name (the set in use is given back after),
// and those rows count against the following entries; in the column view the
// sets stand side by side in the entry's row instead. The tagged entries,
// when shown, follow in a box of their own.
TEST_F(PreviewFixture, OtherStyleSetsAndTaggedEntriesFollowTheSelectedEntry) {
  doc.AddStyleSet(new tcStyles(L"Second"));
  doc.AddStyleSet(new tcStyles(L"Third"));
  Select(3);
  ctx.maxPreviewEntries = 3;
  // Taken while "Main" is in use. The two added sets are new and hold no styles of their own, so
  // the same text is expected under all three names.
  const std::string article = Article(rows.GetLemmaListEntry(3));
  std::string page = Page();
  const size_t main = page.find("<b>Main:</b>");
  const size_t second = page.find("<b>Second:</b>");
  const size_t third = page.find("<b>Third:</b>");
  ASSERT_NE(main, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(main, page.find(article));
  EXPECT_LT(main, second);
  EXPECT_LT(second, page.find(article, second));
  EXPECT_LT(second, third);
  EXPECT_NE(page.find(article, third), std::string::npos);
  // Once for each style set, so the selected entry does not turn up again among the following
  // entries.
  EXPECT_EQ(Count(page, article), 3u);
  EXPECT_NE(page.find("<td style=\"border-top: 1px solid #303030\">&nbsp;</td></tr>", third), std::string::npos);
  EXPECT_EQ(doc.GetCurrentStyleSet(), 0);
  // The 2 stands for the rows written for "Second" and "Third". The expected number comes from the
  // rule itself, which FollowingEntriesRule checks separately.
  EXPECT_EQ(Count(page, "border-bottom:1px dotted #808080"), (size_t)tPreviewFollowingEntries(ctx, 2));
  // The set in use first: the names follow from it round.
  doc.SetCurrentStyleSet(1);
  page = Page();
  EXPECT_LT(page.find("<b>Second:</b>"), page.find("<b>Third:</b>"));
  EXPECT_LT(page.find("<b>Third:</b>"), page.find("<b>Main:</b>"));
  EXPECT_EQ(doc.GetCurrentStyleSet(), 1);
  doc.SetCurrentStyleSet(0);

  // In the column view the names become column headings, so the bold names with a colon must be
  // gone, while the article still appears three times.
  ctx.multipleStyleSetsColumnView = true;
  page = Page();
  EXPECT_EQ(page.find("<b>Second:</b>"), std::string::npos);
  EXPECT_NE(page.find("<td style=\"font-size:0.8em\">Main</td><td style=\"font-size:0.8em\">Second</td>"
                      "<td style=\"font-size:0.8em\">Third</td>"),
            std::string::npos);
  // The three columns share the entry's width.
  EXPECT_NE(page.find("<colgroup><col width=\"33%\"><col width=\"33%\"><col width=\"33%\"></colgroup>"),
            std::string::npos);
  EXPECT_EQ(Count(page, article), 3u);
  EXPECT_EQ(doc.GetCurrentStyleSet(), 0);

  // This switch is on by default, as the first part of the test shows without setting it. Turning
  // it off and allowing no following entries leaves the selected entry alone on the page.
  ctx.sw.previewAllStyleSets = false;
  ctx.maxPreviewEntries = 0;
  // Row 20 is far from the selected row 3, and no following entries are allowed, so its article
  // can only come from the box of tagged entries.
  tcEntry* tagged = rows.GetLemmaListEntry(20);
  tags.Tag(tagged);
  EXPECT_EQ(Page().find("border: 1px solid red"), std::string::npos) << "tagged entries not asked for";
  ctx.sw.showTagged = true;
  page = Page();
  const size_t box = page.find("border: 1px solid red; padding: 4px");
  ASSERT_NE(box, std::string::npos);
  EXPECT_NE(page.find(Article(tagged), box), std::string::npos);
  // The box must come after the selected entry.
  EXPECT_LT(page.find(article), box);
}

TEST_F(PreviewFixture, EntryShownSeveralTimesInTheListIsWrittenOnce) {
  Select(0);
  // An index-by list shows an entry on several rows; here the list holds
  // the selected entry again right after itself.
  rows.InsertEntry(rows.GetLemmaListEntry(0), section, false);
  ctx.maxPreviewEntries = 2;
  const std::string page = Page();
  EXPECT_EQ(Count(page, Article(rows.GetLemmaListEntry(0))), 1u);
  // The repeated row is skipped without using up the limit: two other entries still follow.
  EXPECT_EQ(Count(page, "border-bottom:1px dotted #808080"), 2u);
}

// Covers the page without a selected entry, and then the two warnings above it: first with the
// English texts, then with replaced ones that contain markup characters.
TEST_F(PreviewFixture, NoticesAndDocumentInformation) {
  // No selected entry: the document-information page with the statistics
  // link style; no style set: warning W2.
  std::string page = Page();
  EXPECT_NE(page.find("Preview/stats.css"), std::string::npos);
  EXPECT_NE(page.find("a{text-decoration:none;}"), std::string::npos);
  EXPECT_EQ(page.find("has no &#39;style set&#39;"), std::string::npos);
  // A second document without any style set, since the fixture's own has one and must therefore
  // show no such warning.
  tcDocument bare;
  bare.CreateEmptyPlovDTD();
  bare.CreateDoc(L"Bare");
  // The angle brackets show whether the dictionary's name is escaped on its way to the page.
  bare.GetDictionary()->SetName(L"<Bare>");
  tsPreviewContext c;
  c.doc = &bare;
  std::string p;
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  tCreatePreviewHtml(c, false, false, p);
  EXPECT_NE(p.find("Warning: Your document has no &#39;style set&#39; defined"), std::string::npos);
  EXPECT_NE(p.find("&lt;Bare&gt;"), std::string::npos);
  EXPECT_EQ(p.find("<Bare>"), std::string::npos);
  // Neither a data source nor a backups folder is set in this context yet, so the second warning
  // must be absent.
  EXPECT_EQ(p.find("configured backups folder"), std::string::npos);

  // A document opened from the backups folder is warned of too; both
  // warnings are the catalogue's texts, in the interface's language, and
  // read as text.
  class tcFileIO : public tcIO {
   public:
    // A data source that has nothing but a path, which is all the check for the backups folder
    // needs here.
    explicit tcFileIO(const std::wstring& path) { m_sDatasource = path; }
  } io(L"C:\\Backups\\terms.nomyra");
  c.io = &io;
  // Written with forward slashes while the document's path has backslashes, so the comparison must
  // treat both separators alike.
  c.backupsFolder = L"C:/Backups";
  // Emptied before each page, so that no text of an earlier page can satisfy the checks that
  // follow.
  p.clear();
  tCreatePreviewHtml(c, false, false, p);
  EXPECT_NE(p.find("Warning: You are working &#39;in&#39; your configured backups folder."), std::string::npos) << p;
  // The texts contain an ampersand and angle brackets on purpose: they show that the catalogue's
  // wording is escaped like any other text.
  testsupport::tcScopedTranslation localised({
      {"PREVIEW_WARNING_IN_BACKUPS_FOLDER", L"Achtung: Sie arbeiten im Sicherungsordner <Backups>."},
      {"PREVIEW_WARNING_NO_STYLE_SET", L"Achtung: Das Dokument hat keinen Stilsatz & keine Stile."},
  });
  p.clear();
  tCreatePreviewHtml(c, false, false, p);
  EXPECT_NE(p.find("Achtung: Sie arbeiten im Sicherungsordner &lt;Backups&gt;."), std::string::npos) << p;
  EXPECT_NE(p.find("Achtung: Das Dokument hat keinen Stilsatz &amp; keine Stile."), std::string::npos) << p;
  EXPECT_EQ(p.find("Warning:"), std::string::npos) << p;
  // g_LocEngine outlives this test, so the English catalogue is loaded again before leaving.
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
}

TEST_F(PreviewFixture, HeadwordPreviewAndEntryHTML) {
  Select(0);
  tcEntry* e = ctx.selectedEntry;
  e->SetLemmaSign(L"a<b");
  ctx.showHeadwordPreview = true;
  std::string page = Page();
  // The large heading has its own path to the page, apart from the article, so its escaping is
  // checked separately.
  EXPECT_NE(page.find("size=\"+2\">a&lt;b</font></b>"), std::string::npos);

  std::string bare;
  // With true the function gives the entry's HTML without line breaks at either end; with false,
  // as below, it gives the whole table row.
  tGetEntryHTML(ctx, bare, e, true);
  EXPECT_FALSE(bare.empty());
  EXPECT_NE(bare.front(), '\n');
  EXPECT_NE(bare.back(), '\n');
  std::string full;
  tGetEntryHTML(ctx, full, e, false);
  EXPECT_EQ(full.rfind("<tr>", 0), 0u);
  // full still holds the row from the call before, so an empty result shows that the function
  // clears its output even when there is no entry.
  tGetEntryHTML(ctx, full, nullptr, false);
  EXPECT_TRUE(full.empty());
}

// The heading above the page names the entry by what the user at work may
// see of it: its headword and homonym number, else its id in brackets and
// no number.
TEST_F(PreviewFixture, TheHeadingShowsWhatTheUserMaySeeOfTheEntry) {
  Select(0);
  tcEntry* e = ctx.selectedEntry;
  // Gives the heading a second part, so that the rights to the headword and to the number can be
  // told apart.
  e->SetHomNum(2);
  ctx.showHeadwordPreview = true;
  const std::string id = "(" + std::to_string(e->GetID()) + ")";
  const std::string number = "<sup><font size=\"-1\">[2]</font></sup>";
  tcUserManager* users = doc.GetUserManager();
  users->SetEnabled(true);
  struct Case {
    const wchar_t* user;
    uint32_t hidden;  // the field he may not see, 0: none
    std::string heading;
  } const cases[] = {
      {L"sees both", 0, "w100" + number},
      {L"may not see the headword", kHeadwordAttributeID, id + number},
      {L"may not see the number", kHomNumAttributeID, "w100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.user));
    tcUser* u = users->AddUser(c.user, L"pw");
    ASSERT_NE(u, nullptr);
    // All rights are granted first and one field is then narrowed to editing without viewing. The
    // other way round, the general grant could undo the restriction.
    u->SetAllPrivileges(true);
    if (c.hidden) u->SetAttrPrivileges(4, c.hidden, ATTRRIGHT_EDIT);
    // The user of the round before is still logged on at this point and has to leave before the
    // next one can take over.
    users->Logoff();
    ASSERT_TRUE(users->Logon(c.user, L"pw"));
    const std::string page = Page();
    EXPECT_NE(page.find("size=\"+2\">" + c.heading + "</font></b>"), std::string::npos) << page.substr(0, 2000);
  }
  // Users are switched off again, which puts the document back into the state SetUp left it in.
  users->Logoff();
  users->SetEnabled(false);
}

// A field the user at work may not see is not on his page: not in the
// preview, nor in its XML views, drawn or redrawn (which say why they show
// nothing), nor in
// the entry's HTML or text (its copy, its word count); a user who may see
// it, as one in a document without users, reads it there.
TEST_F(PreviewFixture, AFieldTheUserMayNotSeeIsLeftOut) {
  Select(0);
  tcEntry* e = ctx.selectedEntry;
  tcElement* element = doc.GetDTD()->FindElementByID(4);
  // The field is added to the DTD of the existing document, so the entry, already created, can be
  // given a value for it under the new attribute's id.
  tcAttribute* secret = element->AddAttribute(L"Secret", ATTR_CDATA, ATTRDEF_IMPLIED);
  ASSERT_NE(secret, nullptr);
  e->SetStoredValue(secret->GetID(), L"hush-hush");
  tcUserManager* users = doc.GetUserManager();
  enum { kNoUsers, kSeesIt, kMayNotSeeIt };
  // The round without users must come first, because user management is switched on in the second
  // round and stays on until the loop is over.
  for (const int setting : {kNoUsers, kSeesIt, kMayNotSeeIt}) {
    SCOPED_TRACE(setting);
    if (setting != kNoUsers) {
      users->Logoff();
      users->SetEnabled(true);
      const std::wstring name = L"user" + std::to_wstring(setting);
      tcUser* u = users->AddUser(name, L"pw");
      ASSERT_NE(u, nullptr);
      u->SetAllPrivileges(true);
      // Editing without viewing is what makes a field hidden; the user keeps every other right.
      if (setting == kMayNotSeeIt) u->SetAttrPrivileges(element->GetID(), secret->GetID(), ATTRRIGHT_EDIT);
      ASSERT_TRUE(users->Logon(name, L"pw"));
    }
    const bool shown = setting != kMayNotSeeIt;
    EXPECT_EQ(Page().find("hush-hush") != std::string::npos, shown);
    for (const bool tree : {false, true}) {
      SCOPED_TRACE(tree ? "XML tree view" : "XML view");
      // Switches on one of the two XML views at a time, so each has to hide the field by itself.
      ctx.sw.xmlView = !tree;
      ctx.sw.xmlTreeView = tree;
      const std::string page = Page();
      // Both are switched off at once, so that the plain page requested at the start of the next
      // round carries no XML box.
      ctx.sw.xmlView = ctx.sw.xmlTreeView = false;
      EXPECT_NE(page.find("Close XML"), std::string::npos) << "the box is there";
      EXPECT_EQ(page.find("hush-hush") != std::string::npos, shown);
      EXPECT_EQ(page.find("your user account may not see") != std::string::npos, !shown);
    }
    // The live XML view draws itself again on each change of the entry
    // (a field another session filled in after the page was written): it
    // leaves the field out the same way.
    std::string redrawn;
    tGenerateEntryXMLView(redrawn, e);
    EXPECT_EQ(redrawn.find("hush-hush") != std::string::npos, shown) << redrawn;
    // The XML view does not drop the single field: for this user the notice replaces the entire
    // XML. HTML and plain text, checked below, leave out the field and keep the rest.
    EXPECT_EQ(redrawn == "Not shown: this entry holds fields your user account may not see.", !shown) << redrawn;
    std::string html;
    tGetEntryHTML(ctx, html, e, true);
    EXPECT_EQ(html.find("hush-hush") != std::string::npos, shown) << html;
    const std::wstring text = tEntryAsText(&doc, e, format, 0);
    EXPECT_EQ(text.find(L"hush-hush") != std::wstring::npos, shown) << tToUTF8(text);
    // The entry's other fields stay.
    EXPECT_NE(text.find(L"w100"), std::wstring::npos) << tToUTF8(text);
  }
  users->Logoff();
  users->SetEnabled(false);
}

// A field read from an interchange file keeps XML's own attributes for the
// way back; they are not its text. Its "xml:lang" shows only where it names
// another language than the one the field stands in.
TEST_F(PreviewFixture, XMLsOwnAttributesAreNotAFieldsText) {
  Select(0);
  tcEntry* e = ctx.selectedEntry;
  tcDTD* dtd = doc.GetDTD();
  tcElement* entry = dtd->FindElementByID(4);
  tcAttribute* setLang = entry->AddAttribute(L"xml:lang", ATTR_CDATA, ATTRDEF_IMPLIED);
  tcElement* context = dtd->AddElement(L"context", NODE_NODE, 0, ELEMENTFLAG_PCDATA);
  // The element has to be allowed under the entry before a node of it is added there.
  entry->AddChildElement(context, CHILD_ZEROORMORE);
  tcAttribute* space = context->AddAttribute(L"xml:space", ATTR_CDATA, ATTRDEF_IMPLIED);
  tcAttribute* lang = context->AddAttribute(L"xml:lang", ATTR_CDATA, ATTRDEF_IMPLIED);
  tcAttribute* ns = context->AddAttribute(L"xmlns:x", ATTR_CDATA, ATTRDEF_IMPLIED);
  tcAttribute* type = context->AddAttribute(L"type", ATTR_CDATA, ATTRDEF_IMPLIED);
  ASSERT_TRUE(setLang && space && lang && ns && type);
  // This is the language the field stands in; the cases below compare the field's own language
  // with it.
  e->SetStoredValue(setLang->GetID(), L"de-DE");
  tcNode* field = doc.AllocateElement(context);
  e->AddChildLast(field);
  field->SetStoredValue(space->GetID(), L"preserve");
  field->SetStoredValue(ns->GetID(), L"urn:x-nomyra-test");
  field->SetStoredValue(type->GetID(), L"usage");
  field->AddChildLast(doc.AllocateTextNodeWithValue(L"Öffnen Sie einen der Arbeitsbereiche."));
  struct Case {
    const wchar_t* fieldLang;
    bool langShown;
  } const cases[] = {{L"", false}, {L"de-DE", false}, {L"fr-FR", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(tToUTF8(c.fieldLang));
    // Each round starts from what the last one left, so the attribute is either overwritten or
    // removed.
    if (*c.fieldLang)
      field->SetStoredValue(lang->GetID(), c.fieldLang);
    else
      field->RemoveAttribute(lang->GetID());
    // The page and the bare article are both searched, as they reach the exporter by different
    // routes.
    for (const std::string& html : {Page(), Article(e)}) {
      EXPECT_NE(html.find("usage"), std::string::npos) << "a field of the user's stays";
      EXPECT_NE(html.find(tToUTF8(L"Öffnen Sie")), std::string::npos);
      EXPECT_EQ(html.find("preserve"), std::string::npos) << html;
      EXPECT_EQ(html.find("urn:x-nomyra-test"), std::string::npos);
      EXPECT_EQ(html.find("fr-FR") != std::string::npos, c.langShown);
    }
  }
  // Showing everything shows them.
  tcHTMLGenerator gen;
  gen.InitGenerator(2);
  tcExportFormatted* x = tAllocCurrentSelectedExporter();
  SExportOptions all;
  // By default the exporter leaves these attributes out; this option brings them back, which shows
  // that they were hidden and not lost.
  all.bShowAll = true;
  x->Init(&doc, (wxOutputStream*)nullptr, all, &gen);
  x->SetLanguage(0);
  x->WriteArticle(e);
  tDelExporter(x);
  EXPECT_NE(gen.GetOutput().find("preserve"), std::string::npos);
}

// A shared document's page shows each entry's check-out as its storage last
// heard it (for a served document, asked of the server once between two
// polls), never by asking the store itself on every refresh: the selected
// entry and the ones after it, held here, by another user or by no one.
TEST_F(PreviewFixture, EachEntrysHoldIsShownAsTheStorageLastHeardIt) {
  // One object plays both parts: the document's data source and the shared storage it hands out. A
  // direct question to the store is counted in asked and answered with "no one", so a page relying
  // on it would show the wrong icons as well.
  struct tcSharedIO : tcIO, tcSharedStorageDouble {
    int asked = 0;
    void GetCheckoutStatus(tcNode*, tcCheckout& status) override {
      ++asked;
      status.nStatus = CHECKOUT_NONE;
    }
    tiSharedStorage* SharedStorage() override { return this; }
  } io;
  testsupport::TempDir dir;
  wxFileName::Mkdir(wxString(dir.file("Images")), 0700, wxPATH_MKDIR_FULL);
  // The three icons must exist as files in the data folder for the page to refer to them by name.
  // The content is irrelevant, as the test looks for the names only.
  for (const char* icon : {"CheckedOutSelf.gif", "CheckedOutOther.gif", "CheckedIn.gif"})
    testsupport::WriteFile(dir.file(std::string("Images/") + icon), "GIF89a");
  ctx.dataFolder = dir.wpath() + L"/";
  ctx.io = &io;
  ctx.multiUser = true;
  ctx.maxPreviewEntries = 4;
  Select(3);
  // Row 3 is held here and row 5 by another user, which leaves rows 4, 6 and 7 of the five shown
  // without a holder.
  io.held.insert(rows.GetLemmaListEntry(3)->GetID());
  io.othersHold.insert(rows.GetLemmaListEntry(5)->GetID());
  const std::string page = Page();
  // io is local to the test while ctx belongs to the fixture, so the pointer is dropped as soon as
  // the page is written.
  ctx.io = nullptr;
  EXPECT_EQ(io.asked, 0) << "the page asked the store on its refresh";
  EXPECT_EQ(io.shownAsked, 5) << "the selected entry and the four after it";
  EXPECT_EQ(Count(page, "CheckedOutSelf.gif"), 1u);
  EXPECT_EQ(Count(page, "CheckedOutOther.gif"), 1u);
  EXPECT_EQ(Count(page, "CheckedIn.gif"), 3u);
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

  // For engine 2 a path becomes a file URL with forward slashes and encoded spaces; for engine 0
  // the path is encoded without the prefix. A path that already is a file URL is not prefixed
  // again, and its surplus slash goes.
  EXPECT_EQ(tMakeHTMLFileURL(L"C:\\a b\\c.png", 2), "file:///C:/a%20b/c.png");
  EXPECT_EQ(tMakeHTMLFileURL(L"/a b", 0), "/a%20b");
  EXPECT_EQ(tMakeHTMLFileURL(L"file:////x", 2), "file:///x");
}

// The tree is an entry with two senses, s1 and s2, where s1 holds d1 and t1. The path to t1 runs
// through s1, so the nodes beside it are d1 within s1 and s2 within the entry, collected in that
// order.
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
  // Without a starting entry there is no path, and the list stays empty.
  tCollectCollapsedSiblings(nullptr, t1, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace

namespace {

// The page as its print style lays it out: every element a selector of the
// page's print rule names ("td.EntryStatus", ".waypoint-toolbar") is cut,
// with all it holds.
std::string AsPrinted(std::string page) {
  const std::string rule = "@media print {";
  const size_t at = page.find(rule);
  if (at == std::string::npos) return page;
  const size_t end = page.find('{', at + rule.size());
  std::vector<std::pair<std::string, std::string>> selectors;  // tag ("" any), class
  std::string list = page.substr(at + rule.size(), end - at - rule.size());
  for (size_t p = 0; p < list.size();) {
    size_t q = list.find(',', p);
    if (q == std::string::npos) q = list.size();
    std::string one = list.substr(p, q - p);
    one.erase(0, one.find_first_not_of(' '));
    one.erase(one.find_last_not_of(' ') + 1);
    const size_t dot = one.find('.');
    // Splits at the dot: "td.EntryStatus" gives tag "td" and class "EntryStatus", while
    // ".waypoint-toolbar" gives an empty tag that stands for any element.
    selectors.emplace_back(one.substr(0, dot), one.substr(dot + 1));
    p = q + 1;
  }
  for (const auto& [tag, cls] : selectors) {
    // The search starts again from the top after each cut because erasing shifts all later
    // positions. It matches the class attribute as a whole, so an element that carries further
    // classes would not be found.
    for (size_t p; (p = page.find("class=\"" + cls + "\"")) != std::string::npos;) {
      const size_t open = page.rfind('<', p);
      const std::string name = page.substr(open + 1, page.find_first_of(" >", open) - open - 1);
      // A class found on another element than its selector names would not be hidden by a real
      // browser, so it is reported here instead of being cut silently.
      EXPECT_TRUE(tag.empty() || tag == name) << cls << " on <" << name << ">";
      // The element's end: its own closing tag past those of the same name it holds.
      size_t depth = 0, i = open + 1;
      for (;; ++i) {
        i = page.find('<', i);
        if (i == std::string::npos) break;
        if (page.compare(i + 1, name.size() + 1, name + " ") == 0 || page.compare(i + 1, name.size() + 1, name + ">") == 0)
          ++depth;
        else if (page.compare(i, name.size() + 3, "</" + name + ">") == 0 && depth-- == 0)
          break;
      }
      // The message takes the place of the page, so the caller's checks for remaining content fail
      // and name the element at fault.
      if (i == std::string::npos) return "unclosed <" + name + " class=\"" + cls + "\">";
      // The extra 3 covers the bracket, slash and closing bracket around the name in the end tag.
      page.erase(open, i + name.size() + 3 - open);
    }
  }
  return page;
}

// A printed page holds the entries alone: the snapshot toolbar, the header's
// toolbars and style-set switch, the real-time check's box, the XML view's
// close link and the status markers show on screen only.
TEST_F(PreviewFixture, APrintedPageHoldsTheEntriesWithoutThePagesControls) {
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  tcCommandRegistry commands;
  // Ties each command id to the catalogue key of its caption, so the toolbar can be built without
  // the application's real commands.
  tDeclareStandInCommands(commands, {{"section.quick_filter.snapshots", "PREVIEW_SNAPSHOTS_SHOW_ALL"},
                                     {"section.snapshots.toggle_shown", "PREVIEW_SNAPSHOTS_TOGGLE_SHOWN"},
                                     {"preview.xml_view", "PREVIEW_XML_VIEW"},
                                     {"format.show_all", "MENU_FORMAT_SHOWALL"}});
  ctx.commands = &commands;
  // The page calls this function to fill in its header. It refers to the local commands by
  // reference, so pages must be built while this test is running.
  ctx.headerToolbar = [&](std::string& page) {
    tsPreviewHeaderInput in;
    in.commands = &commands;
    in.snapshots = 2;
    in.styleSets = {L"Screen", L"Print"};
    in.showAll = true;
    in.sectionName = L"English";
    in.plovDocument = true;
    tAppendPreviewHeaderToolbar(page, in);
  };
  Select(0);
  tcSnapshots snapshots;
  snapshots.CreateSnapshot(ctx.selectedEntry->GetID(), "<i>before</i>", L"Original", L"");
  ctx.snapshots = &snapshots;
  ctx.snapshotsMode = 2;
  ctx.showOriginalSnapshot = true;
  // The error node makes the real-time check find something, which brings its box onto the page.
  ctx.selectedEntry->AddChildLast(doc.AllocateErrorNode(2, L"bad markup"));
  ctx.sw.xmlView = true;
  ctx.selectedEntry->SetIncomplete(true);

  const std::string screen = Page();
  // Each control has to be on the screen page first; otherwise its absence from the printed page
  // would prove nothing.
  for (const char* control : {"Hide/Show", "Show all", "Hide real-time error checks", "Close XML View", "English",
                              "plov://DOC_CMD/6,1", "Entry incomplete marker"})
    ASSERT_NE(screen.find(control), std::string::npos) << control << " is not on the screen's page";
  const std::string printed = AsPrinted(screen);
  // All the controls are links, so no link at all may remain, whatever its caption.
  EXPECT_EQ(printed.find("<a "), std::string::npos) << printed;
  for (const char* control : {"Hide/Show", "Hide real-time error checks", "English", "Entry incomplete marker", "class=\"EntryStatus\""})
    EXPECT_EQ(printed.find(control), std::string::npos) << control << " is printed";
  // The entries are: the selected one, its snapshot, its XML and those that follow.
  for (int row : {0, 1, 15})
    EXPECT_NE(printed.find(rows.GetLemmaListEntry(row)->GetLemmaSign()), std::string::npos) << row;
  EXPECT_NE(printed.find("<i>before</i>"), std::string::npos);
  EXPECT_NE(printed.find("XML: "), std::string::npos);
}

TEST_F(PreviewFixture, RealTimeErrorBoxListsTheEntrysProblemsEscaped) {
  Select(0);
  tcEntry* e = ctx.selectedEntry;
  tcAttribute* hw = doc.GetDTD()->FindElementByID(4)->FindAttributeByID(1);
  // The check below expects a complaint about a missing required value, which presupposes that the
  // DTD demands attribute 1.
  ASSERT_EQ(hw->GetDefType(), ATTRDEF_REQUIRED);
  e->RemoveAttribute(1);
  e->AddChildLast(doc.AllocateErrorNode(2, L"<bad & markup>"));
  std::string page = Page();
  EXPECT_NE(page.find("Hide real-time error checks"), std::string::npos);
  // The box offers a link that switches off the very setting that shows it; the end of the test
  // turns the setting off directly.
  EXPECT_NE(page.find(tCommandLink("settings.toggle", {L"/Preview", L"RealTimeErrorChecks"})), std::string::npos);
  EXPECT_NE(page.find("Missing &#39;required&#39; attribute value: Lemma:LemmaSign?"), std::string::npos) << page;
  // Structure and parse records name no node: bare text, no link.
  EXPECT_NE(page.find("PARSE: &lt;bad &amp; markup&gt;"), std::string::npos);
  EXPECT_EQ(page.find("PARSE: &lt;bad &amp; markup&gt;</a>"), std::string::npos);
  EXPECT_EQ(page.find("<bad & markup>"), std::string::npos);
  ctx.realTimeErrorChecks = false;
  EXPECT_EQ(Page().find("Hide real-time error checks"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(PreviewFixture, DuplicateIDsAreRepairedOnlyForListedTitles) {
  Select(0);
  tcEntry* e = ctx.selectedEntry;
  tcElement* sense = doc.GetDTD()->FindElementByID(5);
  tcNode* a = doc.AllocateElement(sense);
  tcNode* b = doc.AllocateElement(sense);
  e->AddChildLast(a);
  e->AddChildLast(b);
  // Damaged data: two nodes sharing an ID.
  testsupport::ForceNodeID(a, 7000);
  testsupport::ForceNodeID(b, 7000);
  // The title is not listed yet, so the function must report 0 although the two nodes share an id.
  EXPECT_EQ(tDoEntryRealTimeDuplicateIDCheck(&doc, e, "test"), 0);
  doc.GetDictionary()->SetName(L"Repair me");
  tDuplicateIDRepairTitles().push_back(L"Repair me");
  EXPECT_EQ(tDoEntryRealTimeDuplicateIDCheck(&doc, e, "test"), 2);
  EXPECT_NE(a->GetID(), b->GetID());
  // The list belongs to the whole process; left filled, it would let later tests repair documents
  // of the same title.
  tDuplicateIDRepairTitles().clear();
}

}  // namespace

namespace {

// What a page registers for its widgets, in order.
struct RecordingSink : tcPreviewWidgetSink {
  // ids and kinds run in parallel: entry i of one describes entry i of the other. Clearing empties
  // both but keeps counting, so after a page they hold just what was registered since the last
  // clear.
  int clears = 0;
  std::vector<std::string> ids, kinds;
  void ClearAllObjects() override {
    ++clears;
    ids.clear();
    kinds.clear();
  }
  // The three ids belong, in this order, to the article, the change marker and the status marker,
  // although the change cell stands first in a left-to-right row.
  void AddEntryWidgets(tcEntry*, const std::string& a, const std::string& b, const std::string& c,
                       tcStyles*) override {
    ids.insert(ids.end(), {a, b, c});
    kinds.insert(kinds.end(), {"html", "change", "status"});
  }
  void AddEntryHTMLWidget(tcEntry*, const std::string& id, tcStyles*) override {
    ids.push_back(id);
    kinds.push_back("html");
  }
  void AddEntryXMLWidget(tcEntry*, const std::string& id) override {
    ids.push_back(id);
    kinds.push_back("xml");
  }
};

TEST_F(PreviewFixture, StyleSheetsAreInlinedAndAMissingOneAddsNothing) {
  testsupport::TempDir dir;
  wxFileName::Mkdir(wxString(dir.file("Preview")), 0700, wxPATH_MKDIR_FULL);
  testsupport::WriteFile(dir.file("Preview/Preview.css"), "td.Entry{color:#123456}\n");
  ctx.dataFolder = dir.wpath() + L"/";
  Select(0);
  const std::string page = Page();
  EXPECT_NE(page.find("<style>\ntd.Entry{color:#123456}\n</style>"), std::string::npos) << page.substr(0, 600);
  // snapshots.css is missing: neither a style block nor a link to it.
  EXPECT_EQ(page.find("snapshots.css"), std::string::npos);
  // One sheet was written to the folder, so exactly one style block is expected.
  EXPECT_EQ(Count(page, "<style>\n"), 1u);
}

// What a document carries reaches the page as text: headwords, style
// texts, a style's font and its own CSS holding markup, links and quotes
// add no element, attribute or script to the page. The page heads its
// content with a policy that loads nothing from the network, before any
// style or content a document can give.
TEST_F(PreviewFixture, MarkupADocumentCarriesIsShownAsText) {
  Select(0);
  const std::string plain = Page();
  // The page brings scripts, images and links of its own, so the counts from a harmless headword
  // serve as the measure: a payload that got through as markup would raise one of them.
  const size_t scripts = Count(plain, "<script"), images = Count(plain, "<img"), links = Count(plain, "<a ");
  const wchar_t* const payloads[] = {
      L"<script>alert(1)</script>",
      L"<img src=x onerror=alert(1)>",
      L"<a href=\"javascript:alert(1)\">x</a>",
      L"<a href='file:///etc/passwd'>x</a>",
      L"</style><script>alert(1)</script>",
      L"\"><script>alert(1)</script>",
      L"'><img src=x onerror=alert(1)>",
      L"&lt;script&gt;alert(1)&lt;/script&gt;",
      L"<![CDATA[<script>]]><!--",
  };
  // The style is attached to the entry element once and then altered through this pointer, so each
  // payload meets the same place in the style set.
  tcStyleElement* style = new tcStyleElement(4);
  doc.GetCurrentStyles()->AddStyle(style);
  for (const wchar_t* p : payloads) {
    SCOPED_TRACE(tToUTF8(p));
    ctx.selectedEntry->SetLemmaSign(p);
    style->sBeforeO = style->sAfterI = p;
    style->sFont = p;
    // A valid declaration comes first and the payload after it, so the payload is tried within CSS
    // that is otherwise accepted.
    style->sHTMLStyle = std::wstring(L"background:url(http://192.0.2.1/t.png);") + p;
    const std::string page = Page();
    EXPECT_EQ(Count(page, "<script"), scripts);
    EXPECT_EQ(Count(page, "<img"), images);
    EXPECT_EQ(Count(page, "<a "), links);
    // Absence of markup is not enough: the headword must still be readable, in its escaped form.
    EXPECT_NE(page.find(tToUTF8(tEscapeHTML(p))), std::string::npos) << "the headword shown as text";
    EXPECT_EQ(page.find("<!["), std::string::npos);
    EXPECT_EQ(Count(page, "<!--"), Count(plain, "<!--"));
  }
  const std::string page = Page();
  const size_t policy = page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';");
  ASSERT_NE(policy, std::string::npos);
  // A policy given in a meta element covers only what comes after it, so it has to precede the
  // styles and the body.
  EXPECT_LT(policy, page.find("<style"));
  EXPECT_LT(policy, page.find("<body"));
  const size_t content = page.find("content=", policy);
  // Cuts out the policy's own text up to the end of the tag, so the words searched for below
  // cannot be found elsewhere on the page.
  const std::string rules = page.substr(content, page.find('>', policy) - content);
  for (const char* open : {"http", "*", "'self'", "connect-src", "frame-src", "object-src"})
    EXPECT_EQ(rules.find(open), std::string::npos) << open << " in " << rules;
  EXPECT_EQ(Count(plain, "Content-Security-Policy"), 1u);
}

TEST_F(PreviewFixture, XMLViewBoxesShowTheEntryEscapedWithTheirCloseLinks) {
  Select(0);
  ctx.selectedEntry->SetLemmaSign(L"<script>alert(1)</script> & co");
  // Builds the exact opening of an XML box. The two views differ in the command behind the close
  // link and in its label.
  auto box = [](const std::string& link, const char* label) {
    return "<tr><td>&nbsp;</td><td>&nbsp;</td><td><table cellpadding=0 cellspacing=0 border=0 "
           "style=\"padding:0;margin:0;\"><tr><td><div style=\"font-size:0.9em;border:1px solid "
           "green;border-radius:0.4em; padding:0.3em; margin:0.3em; box-shadow:0.3em 0.3em #888888;\">XML: <span "
           "class=\"preview-controls\">[ <a href=\"" +
           link + "\">" + label + "</a> ]</span><br>";
  };
  const std::string xmlBox = box(tCommandLink("preview.xml_view"), "Close XML View");
  const std::string treeBox = box(tCommandLink("preview.xml_tree_view"), "Close XML-Tree View");
  EXPECT_EQ(Page().find("Close XML"), std::string::npos);

  ctx.sw.xmlView = true;
  std::string page = Page();
  std::string coloured;
  // The page must embed the same text this function gives on its own, since a live view redraws
  // itself with it.
  tGenerateEntryXMLView(coloured, ctx.selectedEntry);
  EXPECT_NE(page.find(xmlBox + coloured + "</div><br></td></tr></table></td></tr>"), std::string::npos) << page;
  // The headword is data: escaped twice over (it is XML text shown as text).
  EXPECT_NE(coloured.find("&amp;lt;script&amp;gt;alert(1)&amp;lt;/script&amp;gt; &amp;amp; co"), std::string::npos)
      << coloured;
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);

  // Both: the tree view first. Its raw XML is escaped too.
  ctx.sw.xmlTreeView = true;
  page = Page();
  const size_t tree = page.find(treeBox), xml = page.find(xmlBox);
  ASSERT_NE(tree, std::string::npos);
  ASSERT_NE(xml, std::string::npos);
  EXPECT_LT(tree, xml);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)", tree), std::string::npos) << page.substr(tree, 800);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  // Neither box without a selected entry.
  ctx.selectedEntry = nullptr;
  EXPECT_EQ(Page().find("Close XML"), std::string::npos);
}

TEST_F(PreviewFixture, WidgetWrappersOnlyWithASmartPreview) {
  Select(0);
  // One following entry is enough to see that the selected entry's XML view is registered between
  // the two rows.
  ctx.maxPreviewEntries = 1;
  ctx.sw.xmlView = true;
  std::string page = Page();
  EXPECT_EQ(page.find(" id=\"ri"), std::string::npos) << "no widgets: no wrappers";

  RecordingSink sink;
  // An id from an imaginary earlier page; it would stay at the front of the list if the page did
  // not clear the sink before registering.
  sink.ids.push_back("stale");
  ctx.widgets = &sink;
  page = Page();
  EXPECT_EQ(sink.clears, 1) << "the previous page's widgets are dropped first";
  // The selected entry's row, its XML view, then the following entry's row.
  ASSERT_EQ(sink.kinds, (std::vector<std::string>{"html", "change", "status", "xml", "html", "change", "status"}));
  // Every registered id must belong to exactly one wrapper: a missing one leaves a widget without
  // its element, a double one makes it ambiguous.
  for (const std::string& id : sink.ids) EXPECT_EQ(Count(page, tPreviewWidgetWrapper(id)), 1u) << id;
  // Golden row: each of the three cells holds its element.
  tcEntry* e = ctx.selectedEntry;
  e->SetChanged(true, false);
  // Drops the ids of the whole page, so that the three registered for the single row are at 0, 1
  // and 2.
  sink.ClearAllObjects();
  const std::string row = Row(e);
  ASSERT_EQ(sink.ids.size(), 3u);
  const std::string& entryID = sink.ids[0];
  const std::string& changeID = sink.ids[1];
  const std::string& statusID = sink.ids[2];
  const std::string f = tToUTF8(tGetColourF(doc.GetCurrentStyles()));
  const std::string b = tToUTF8(tGetColourB(doc.GetCurrentStyles()));
  // The ids sit in the row in the order change, status, article, which fixes the meaning of the
  // three ids passed to AddEntryWidgets. Article does not use ctx, so calling it here registers
  // nothing and adds no wrapper.
  EXPECT_EQ(row, "<tr><td width=8 class=\"EntryStatus\"><div style=\"margin:0;padding:0\" id=\"" + changeID +
                     "\"><a style=\"text-decoration:none\" href=\"#\" title=\"Unsaved changes\">*</a></div></td>"
                     "<td width=8 class=\"EntryStatus\" align=middle style=\"font-size:0.8em;min-width:8px;\">"
                     "<div style=\"margin:0;padding:0\" id=\"" +
                     statusID +
                     "\">&nbsp;</div></td>"
                     "<td DIR=\"LTR\" class=\"Entry\" style=\"color:#" +
                     f + ";background-color:#" + b + ";\"><div style=\"margin:0;padding:0\" id=\"" + entryID +
                     "\">" + Article(e) + "</div></td></tr>\r\n");
  // An entry's HTML outside the page registers nothing.
  sink.ClearAllObjects();
  std::string html;
  tGetEntryHTML(ctx, html, e, false);
  EXPECT_TRUE(sink.ids.empty());
}

TEST_F(PreviewFixture, OneEntryForASmartPreviewWidget) {
  Select(0);
  tcEntry* e = ctx.selectedEntry;
  std::string html;
  tPreviewGenerateEntry(ctx, html, e);
  // A widget redraws what stands inside its wrapper, so it gets the article alone, without row,
  // cell or wrapper.
  EXPECT_EQ(html, Article(e));
  // Hidden by the style set's mask: the notice, closed.
  tcStyles* set = doc.GetCurrentStyles();
  tcAttrList* pos = doc.GetDTD()->FindListByName(L"POS");
  tcAttribute* posAttr = doc.GetDTD()->FindElementByID(4)->FindAttributeByName(L"POS");
  e->SetAttributeListID(posAttr, pos->GetItemID(0));
  tcMask* mask = new tcMask(static_cast<int32_t>(pos->GetID()), false);
  mask->AddItem(pos->GetItemID(0));
  set->GetMasks().push_back(mask);
  html.clear();
  tPreviewGenerateEntry(ctx, html, e);
  EXPECT_EQ(html.rfind("<div style=\"border:1px dotted #808080;\">", 0), 0u) << html;
  // The last 10 characters are the link's and the box's closing tags. The fragment must be
  // complete in itself because a widget puts it into an existing element.
  EXPECT_EQ(html.substr(html.size() - 10), "</a></div>");
}

TEST(PreviewWidgets, ChangeMarkers) {
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"D");
  tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->FindElementByID(4)));
  doc.GetDictionary()->AddLanguage(L"en")->InsertEntry(e);
  const std::string changed = "<a style=\"text-decoration:none\" href=\"#\" title=\"Unsaved changes\">*</a>";
  const std::string fresh =
      "<a style=\"text-decoration:none\" href=\"#\" title=\"New entry (unsaved)\">!\xF0\x9F\x86\x95</a>";
  struct Case {
    bool isNew, isChanged;
    std::string want;
  };
  // A new entry shows the "new" marker whether or not it was changed as well, so new outranks
  // changed.
  for (const Case& c : {Case{false, false, ""}, Case{false, true, changed}, Case{true, false, fresh},
                        Case{true, true, fresh}}) {
    e->SetEditFlags((c.isNew ? ENTRYFLAG_NEW : 0u) | (c.isChanged ? ENTRYFLAG_CHANGED : 0u));
    EXPECT_EQ(tGetEntryChangeMarkerHTML(e), c.want) << c.isNew << c.isChanged;
  }
  EXPECT_EQ(tGetEntryChangeMarkerHTML(nullptr), "");
  // A node that is not an entry is accepted and, like null, yields no marker.
  EXPECT_EQ(tGetEntryChangeMarkerHTML(doc.GetDictionary()), "");
}

TEST(PreviewWidgets, XMLViewColoursTagsAndPlainNames) {
  tcDocument doc;
  doc.CreateEmptyPlovDTD();
  doc.CreateDoc(L"D");
  tcElement* entryEl = doc.GetDTD()->FindElementByID(4);
  // The hyphen and the digit keep this name from being coloured as a plain one, unlike the entry's
  // own element name.
  tcElement* odd = doc.GetDTD()->AddElement(L"x-1");
  tcAttribute* a = odd->AddAttribute(L"v");
  tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(entryEl));
  doc.GetDictionary()->AddLanguage(L"en")->InsertEntry(e);
  tcNode* child = doc.AllocateElement(odd);
  child->SetAttributeS(a, L"a<b");
  e->AddChildLast(child);
  // Text already in the string must survive: the function appends to its output, so callers that
  // want a fresh view clear it first.
  std::string out = "before:";
  tGenerateEntryXMLView(out, e);
  const std::string name = tToUTF8(entryEl->GetName());
  const std::string open = "<span style=\"color:#218429\">&lt;";
  const std::string blue = "<span style=\"color:#3152A5\">" + name + "</span>";
  EXPECT_EQ(out.rfind("before:" + open + blue + " id=", 0), 0u) << out;
  // The element whose name holds a hyphen and a digit stays green only; its
  // value is escaped once more.
  EXPECT_NE(out.find(open + "x-1 id=&quot;" + std::to_string(child->GetID()) + "&quot; v=&quot;a&amp;lt;b&quot;&gt;</span>"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(open + "/x-1&gt;</span>"), std::string::npos) << out;
  EXPECT_NE(out.find(open + "/" + blue + "&gt;</span>"), std::string::npos) << out;
  EXPECT_EQ(out.find("<x-1"), std::string::npos);

  // A very long entry is cut.
  child->SetAttributeS(a, std::wstring(kEntryXMLViewMaxChars, L'q'));
  out.clear();
  tGenerateEntryXMLView(out, e);
  EXPECT_EQ(out.size(), kEntryXMLViewMaxChars);
  out.clear();
  tGenerateEntryXMLView(out, nullptr);
  EXPECT_TRUE(out.empty());
}

}  // namespace

namespace {

TEST_F(PreviewFixture, ServerStatusAndStressTestDiagnostics) {
  // Each pair is printed as name, colon and value on its own line. The second value holds markup
  // characters to show that it is escaped.
  ctx.serverStatus = {{L"Server[1]/Port", L"8080"}, {L"Server[1]/User", L"<a&b>"}};
  std::string page = Page();
  EXPECT_NE(page.find("<div><b>Server Status:</b><br>Server[1]/Port:8080<br>Server[1]/User:&lt;a&amp;b&gt;<br></div>"),
            std::string::npos);
  EXPECT_EQ(page.find("Entries="), std::string::npos) << "diagnostics only while stress testing";

  ctx.stressTesting = true;
  struct Case {
    bool available;
    uint64_t workingSet;
    bool line, warning;
  };
  const uint64_t mb = 1048576;
  // The three cases are no figures available, 100 MB and 2000 MB. The last is 2000 * 1048576 =
  // 2,097,152,000 bytes, the number the warning shows with separators; the line for 100 MB gives
  // no warning.
  for (const Case& c : {Case{false, 0, false, false}, Case{true, 100 * mb, true, false},
                        Case{true, 2000 * mb, true, true}}) {
    // The callback fills in the two working-set figures and leaves the page-file ones alone, which
    // is why the line reports 0 for them. The peak is one megabyte higher, so 100 MB is shown with
    // a peak of 101. When it returns false, the figures must be ignored.
    ctx.memoryInfo = [&](tsProcessMemory& m) {
      m.workingSet = c.workingSet;
      m.peakWorkingSet = c.workingSet + mb;
      return c.available;
    };
    page = Page();
    // These are the 30 entries added in SetUp; this part appears even when no memory figures are
    // available.
    EXPECT_NE(page.find(">Entries=30 "), std::string::npos);
    const std::string line = "<br>Mem: Working set: " + std::to_string(c.workingSet / mb) + " (peak " +
                             std::to_string(c.workingSet / mb + 1) + ") / Pagefile use: 0 (peak 0) MB</div>";
    EXPECT_EQ(page.find(line) != std::string::npos, c.line) << c.workingSet;
    EXPECT_EQ(page.find("[WARNING: Application memory usage high]<br>Working set size: 2,097,152,000<br>") !=
                  std::string::npos,
              c.warning)
        << c.workingSet;
  }
}

}  // namespace

namespace {

TEST_F(PreviewFixture, RowOfAGenericXMLDocument) {
  tcEntry* e = rows.GetLemmaListEntry(0);
  e->SetLemmaSign(L"x<y");
  tcHTMLGenerator gen;
  gen.InitGenerator(2);
  tcExportFormatted* x = tAllocCurrentSelectedExporter();
  x->Init(&doc, (wxOutputStream*)nullptr, SExportOptions(), &gen);
  // Without a row nothing may be written, so the same generator can be used again for the real row
  // below.
  tOutputEntry2(ctx, gen, x, nullptr);
  EXPECT_EQ(gen.GetOutput(), "");
  tcSortedEntry row(e);
  tOutputEntry2(ctx, gen, x, &row);
  tDelExporter(x);
  const std::string out = gen.GetOutput();
  const std::string f = tToUTF8(tGetColourF(doc.GetCurrentStyles()));
  const std::string b = tToUTF8(tGetColourB(doc.GetCurrentStyles()));
  // Unlike the rows of the other tests, this one has no class names, direction or markers: two
  // plain cells and the article in the style set's colours.
  EXPECT_EQ(out.rfind("<tr><td width=8>&nbsp;</td><td>&nbsp;</td><td style=\"color:#" + f + ";background-color:#" + b +
                          ";\">",
                      0),
            0u)
      << out;
  EXPECT_EQ(out.substr(out.size() - 12), "</td></tr>\r\n");
  EXPECT_NE(out.find("x&lt;y"), std::string::npos) << out;
}

}  // namespace
