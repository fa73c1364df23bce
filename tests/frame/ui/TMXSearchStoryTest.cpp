// Search in a translation memory and an XLIFF catalog. Quick search: the
// list holds the units in their file order, and typing in the quick-search
// box selects the first unit that starts with the text, else the first that
// holds it, in either language. The search page (F3) lists every unit that
// matches, its hits marked, and a result's link shows that unit; a
// termbase's lists the concepts found as the preview shows them.
#include <wx/button.h>
#include <wx/notebook.h>

#include <functional>
#include <map>
#include <regex>

#include "daily/DailyFixture.h"
#include "fendcore/render/Render.h"
#include "fendcore/render/ResultsHTML.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/sort/SortedEntry.h"
#include "common/CommandRegistry.h"
#include "common/ui/TextCtrl.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "frame/ui/FrameCommands.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/SearchPane.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/SectionModel.h"
#include "support/HtmlViewText.h"
#include "support/TestSupport.h"

namespace daily {
namespace {

std::wstring SegmentOf(const tcNode* n);

class TMXSearchStoryTest : public DailyFixture {
 protected:
  // F3, the text typed into the search box and the Search button pressed.
  void SearchPage(const wxString& text) {
    CSearch* pane = ShowSearchPage();
    ASSERT_NE(pane, nullptr);
    SearchFor(pane, text);
  }
  struct Result {
    uint32_t id;
    int row;           // the list row, from 1
    std::string html;  // what the row shows
    std::string link;  // its "Show this unit"
  };
  // The entry tree's row and the attributes pane on the segment (as
  // SegmentOf names it), the tree shown from the unit's child that holds
  // it (a segment marker's target).
  void ExpectSegmentShown(const std::wstring& segment) {
    CLemmaTree* tree = tShownEntryTree(Window());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(segment, SegmentOf(tree->NodeOfItem(tree->GetSelection()))) << "the tree's row";
    EXPECT_EQ(segment, SegmentOf(Window()->Attributes().AttrPane_NodeToShow())) << "the pane's";
    EXPECT_EQ(segment.rfind(L"mrk", 0) == 0 ? std::wstring(L"target") : segment,
              SegmentOf(tree->NodeOfItem(tree->GetRootItem())))
        << "the tree's root";
  }
  // The entry tree's first row whose label begins so, in the rows' order,
  // selected as by a click: the selected node and the attributes pane's
  // are its node (null: no such row).
  const tcNode* ClickTreeRow(const wxString& label) {
    CLemmaTree* tree = tShownEntryTree(Window());
    if (!tree) return nullptr;
    std::vector<wxTreeItemId> todo{tree->GetRootItem()};
    while (!todo.empty()) {
      const wxTreeItemId item = todo.back();
      todo.pop_back();
      if (!item.IsOk()) continue;
      if (tree->GetItemText(item).StartsWith(label)) {
        tree->SelectItem(item);
        Settle();
        const tcNode* node = tree->NodeOfItem(item);
        EXPECT_EQ(Window()->Model().Selection().SelectedNode(), node) << "the selected node";
        EXPECT_EQ(Window()->Attributes().AttrPane_NodeToShow(), node) << "the pane's";
        return node;
      }
      // In the rows' order: the first child taken next.
      std::vector<wxTreeItemId> children;
      wxTreeItemIdValue cookie;
      for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie))
        children.push_back(c);
      todo.insert(todo.end(), children.rbegin(), children.rend());
    }
    ADD_FAILURE() << "no row " << label;
    return nullptr;
  }
  std::vector<Result> Results() {
    std::vector<Result> out;
    const std::string page = Window()->Search().GetResultsPage();
    const std::regex row("id=\"sru(\\d+)\"><a href=\"(plov://SEARCH_SHOW_UNIT:(\\d+)(?:,\\d+)?/)\" title=\"Show this unit\">"
                         "(\\d+)</a></td><td>(.*?)</td></tr>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it) {
      EXPECT_EQ((*it)[1], (*it)[3]) << "the link names another unit than its row";
      out.push_back({static_cast<uint32_t>(std::stoul((*it)[1])), std::stoi((*it)[4]), (*it)[5], (*it)[2]});
    }
    return out;
  }
};

const std::string kMark = "<span style=\"background-color:#FFE066\">";

// A code's marker as a page shows it.
std::string Marker(const wchar_t* label) { return tToUTF8(tCodeMarkerHTML(label)); }
std::string Interchange(const char* name) {
  return testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + name);
}
// A CAT tool's memory with RTF codes and subflows; an XLIFF 2 file with
// paired codes and their original data (HTML).
std::string ToolsMemory() { return Interchange("tools14b.tmx"); }
std::string CodesXLIFF2() { return Interchange("codes21.xlf"); }
// An XLIFF 1.2 file as a filter writes it: the XLIFF namespace under a
// prefix, an extension attribute and element of the tool's own, a source
// split into segments (seg-source) and a target segmented alike, paired
// RTF codes, a reviewer's note; a second unit with a "g".
std::string SegmentedXLIFF12() { return Interchange("segmented-prefixed12.xlf"); }
// An XLIFF 2 file: a unit of two segments with an extension attribute and
// element, the unit's note and original data, a paired code.
std::string SegmentsXLIFF20() { return Interchange("segments-notes20.xlf"); }

TEST_F(TMXSearchStoryTest, QuickSearchFindsUnitsOfATranslationMemory) {
  OpenFile(Write("memory.tmx", MemoryTMX()));
  CSection* w = Window();
  ASSERT_NE(w, nullptr);
  ASSERT_GE(List()->GetItemCount(), 4) << Joined(Column(0));
  struct Case {
    const char* typed;
    const wchar_t* rowHolds;  // in any cell of the selected row
    const wchar_t* segment;   // the tree's and the pane's: the seg that holds it
  };
  const Case cases[] = {
      {"check the", L"pressure gauge", L"en"},     // start of a source segment
      {"PRESSURE", L"pressure gauge", L"en"},      // inside, case ignored
      {"Dichtung", L"seal of the pump", L"de"},    // the target language
      {"100%", L"Fill the tank", L"en"},           // a "%" as typed
      {"Close the lid", L"Fill the tank", L"en"},  // the second line of a segment
      {"Druckanzeige", L"pressure gauge", L"de"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    w->Entries().TypeQuickSearch("");
    w->Entries().TypeQuickSearch(wxString::FromUTF8(c.typed));
    Settle();
    const long row = SelectedRow();
    ASSERT_GE(row, 0) << "nothing selected";
    std::wstring cells;
    for (int k = 0; k < List()->GetColumnCount(); ++k) cells += List()->CellText(row, k).ToStdWstring() + L" | ";
    EXPECT_NE(cells.find(c.rowHolds), std::wstring::npos) << tToUTF8(cells);
    ExpectSegmentShown(c.segment);
  }
  // Nothing that matches: the selection stays.
  const long before = SelectedRow();
  w->Entries().TypeQuickSearch("no such words");
  Settle();
  EXPECT_EQ(SelectedRow(), before);
  uitest::Screenshot(frame, "tmx-quick-search.png", 300);
  EXPECT_EQ(Told(), "");
}

TEST_F(TMXSearchStoryTest, SearchPageListsTheUnitsThatMatch) {
  struct Case {
    const char* file;
    std::string (*content)();
    const char* searched;
    const char* count;  // the page's count line
    // Each result in list order: its list row (from 1) and what it shows.
    std::vector<std::pair<int, std::vector<std::string>>> results;
  };
  const Case cases[] = {
      // Both languages hold the word; a multi-line segment keeps its break.
      {"memory.tmx", MemoryTMX, "pump", "4 [in 2 unit(s)]",
       {{3, {"<b>en</b>: Open the valve.<br>Then start the " + kMark + "pump</span>.",
             "<b>de</b>: \xC3\x96" "ffnen Sie das Ventil.<br>Starten Sie dann die " + kMark + "Pump</span>e."}},
        {4, {"<b>en</b>: Replace the seal of the " + kMark + "pump</span>.", "<b>de</b>: Ersetzen Sie die Dichtung der " + kMark + "Pump</span>e."}}}},
      // A "%" as typed and as shown.
      {"memory.tmx", MemoryTMX, "100%", "2 [in 1 unit(s)]",
       {{2, {"<b>en</b>: Fill the tank to " + kMark + "100%</span>.<br>Close the lid.",
             "<b>de</b>: F\xC3\xBCllen Sie den Tank zu " + kMark + "100%</span>.<br>"}}}},
      // The language the list does not show.
      {"memory.tmx", MemoryTMX, "Druckanzeige", "1 [in 1 unit(s)]",
       {{1, {"<b>de</b>: Pr\xC3\xBC" "fen Sie die " + kMark + "Druckanzeige</span>."}}}},
      // XLIFF: the units of both files, their languages from the file; the
      // file rows ahead of them are no results.
      {"catalog.xlf", CatalogXLIFF, "pump", "4 [in 2 unit(s)]",
       {{2, {"<b>en</b>: Open the valve.<br>Then start the " + kMark + "pump</span>."}},
        {3, {"<b>en</b>: Replace the seal of the " + kMark + "pump</span>.", "<b>de</b>: Ersetzen Sie die Dichtung der " + kMark + "Pump</span>e."}}}},
      {"catalog.xlf", CatalogXLIFF, "100%", "2 [in 1 unit(s)]",
       {{5, {"<b>en</b>: Fill the tank to " + kMark + "100%</span>."}}}},
      // A file's header is not a unit.
      {"catalog.xlf", CatalogXLIFF, "Converter", "0 [0]", {}},
      // Codes stand by their markers in their places, the words found:
      // not in a code's subflow, not by a code's text.
      {"tools14b.tmx", ToolsMemory, "terms", "1 [in 1 unit(s)]",
       {{3, {"<b>en-US</b>: See " + Marker(L"bpt 1: https://example.org/terms") + "the " + kMark + "terms</span>" +
                 Marker(L"ept 1") + " and " + Marker(L"ph 3: Logo of the company") + Marker(L"it 4") + "more",
             "<b>de-DE</b>: Siehe " + Marker(L"bpt 1: https://example.org/agb") + "die AGB" + Marker(L"ept 1")}}}},
      {"tools14b.tmx", ToolsMemory, "fldinst", "0 [0]", {}},
      {"codes21.xlf", CodesXLIFF2, "dear", "1 [in 1 unit(s)]",
       {{2, {"<b>en-US</b>: Welcome " + Marker(L"pc 1") + "back, " + Marker(L"pc 2") + kMark + "dear</span>" +
                 Marker(L"/pc 2") + " user" + Marker(L"/pc 1") + Marker(L"ph 3") + " to  Nomyra!",
             "<b>ja-JP</b>: "}}}},
      {"codes21.xlf", CodesXLIFF2, "<b>", "0 [0]", {}},
      // A source split into segments: each segment named as such, its
      // codes by their markers; a tool's extension element by its name
      // and its prefix.
      {"tool12.xlf", SegmentedXLIFF12, "Save", "2 [in 1 unit(s)]",
       {{2, {"<b>en</b>: Press " + Marker(L"bpt 1") + kMark + "Save</span>" + Marker(L"ept 1") + " now. Then quit.",
             "<br><b>Source segment 1</b>: Press " + Marker(L"bpt 1") + kMark + "Save</span>" + Marker(L"ept 1") +
                 " now.<br><b>Source segment 2</b>: Then quit.<br><b>de</b>: ",
             "<br><b>note (okp extension)</b>: engine memo"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.searched);
    OpenFile(Write(c.file, c.content()));
    ASSERT_NE(Window(), nullptr);
    SearchPage(wxString::FromUTF8(c.searched));
    const std::string page = Window()->Search().GetResultsPage();
    EXPECT_NE(page.find(c.count), std::string::npos) << page.substr(0, 2000);
    const std::vector<Result> found = Results();
    ASSERT_EQ(found.size(), c.results.size()) << page;
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].row, c.results[i].first) << found[i].html;
      for (const std::string& shown : c.results[i].second)
        EXPECT_NE(found[i].html.find(shown), std::string::npos) << "wanted: " << shown << "\nrow: " << found[i].html;
    }
    // The results page as the user reads it.
    const wxString text = uitest::HtmlViewText(tShownSearchPane(Window())->GetResultsView());
    EXPECT_TRUE(text.Contains(wxString::FromUTF8(c.count))) << text;
    // A result's link selects its unit in the list.
    for (const Result& r : found) {
      Window()->DispatchLink(L"plov://SEARCH_SHOW_UNIT:" + std::to_wstring(r.id) + L"/", false);
      Settle();
      EXPECT_EQ(SelectedRow(), r.row - 1);
    }
    if (std::string(c.file) == "memory.tmx" && std::string(c.searched) == "pump")
      uitest::Screenshot(frame, "tmx-f3-search.png", 300);
    if (std::string(c.file) == "tool12.xlf") {
      EXPECT_EQ(std::string::npos, page.find("<b>mrk</b>")) << page;
      EXPECT_EQ(std::string::npos, page.find("okp:note")) << page;
      uitest::Screenshot(frame, "xliff-f3-source-segments.png", 300);
    }
    if (std::string(c.file) == "tools14b.tmx" && std::string(c.searched) == "terms")
      uitest::Screenshot(frame, "tmx-codes-f3-search.png", 300);
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    Settle();
  }
  EXPECT_EQ(Told(), "");
}

// A result's "Show this unit" on the search page (F3) selects the unit's
// row, and in the entry tree and the attributes pane the segment of its
// first hit, as Find next does: a memory's German seg, an XLIFF target's
// segment, a note.
TEST_F(TMXSearchStoryTest, TheSearchPageShowsTheSegmentOfAUnitsFirstHit) {
  const struct {
    const char* file;
    std::string (*content)();
    const char* searched;
    int row;  // the list row, from 1
    const wchar_t* segment;
  } cases[] = {
      {"memory.tmx", MemoryTMX, "Druckanzeige", 1, L"de"},
      {"memory.tmx", MemoryTMX, "Dichtung", 4, L"de"},
      {"memory.tmx", MemoryTMX, "seal", 4, L"en"},
      {"tool12.xlf", SegmentedXLIFF12, "Speichern", 2, L"mrk 1"},
      {"tool12.xlf", SegmentedXLIFF12, "twice", 2, L"note"},
      {"tool12.xlf", SegmentedXLIFF12, "quit", 2, L"source"},
      {"tool12.xlf", SegmentedXLIFF12, "Datei", 3, L"target"},
      {"tool20.xlf", SegmentsXLIFF20, "Dann", 3, L"target"},
  };
  std::string opened;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.searched);
    if (opened != c.file) {
      if (Window()) ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
      OpenFile(Write(c.file, c.content()));
      opened = c.file;
    }
    ASSERT_NE(Window(), nullptr);
    SearchPage(wxString::FromUTF8(c.searched));
    const std::vector<Result> found = Results();
    ASSERT_EQ(found.size(), 1u) << Window()->Search().GetResultsPage();
    EXPECT_EQ(found[0].row, c.row);
    Window()->DispatchLink(tFromUTF8(found[0].link), false);
    Settle();
    EXPECT_EQ(SelectedRow(), c.row - 1);
    ExpectSegmentShown(c.segment);
    if (std::wstring(c.segment) == L"mrk 1") uitest::Screenshot(frame, "xliff-f3-search-target.png", 300);
    if (std::wstring(c.segment) == L"de" && c.row == 1) uitest::Screenshot(frame, "tmx-f3-search-german.png", 300);
  }
  EXPECT_EQ(Told(), "");
}

// A termbase's search page (F3) shows the concepts found as the preview
// does: a TBX field's bpt and ept by their markers in their places, none
// of the other tool's codes they hold.
TEST_F(TMXSearchStoryTest, ATermbasesSearchPageShowsAFieldsCodesByTheirMarkers) {
  OpenFile(Write("codes-ntig.tbx", Interchange("codes-ntig.tbx")));
  ASSERT_NE(Window(), nullptr);
  SearchPage("filed");
  const std::string page = Window()->Search().GetResultsPage();
  size_t at = page.find("filed");
  ASSERT_NE(at, std::string::npos) << page;
  for (const wchar_t* code : {L"bpt 1", L"ept 1", L"bpt 2", L"ept 2"}) {
    at = page.find(Marker(code), at);
    ASSERT_NE(at, std::string::npos) << tToUTF8(code) << " after the hit\n" << page;
  }
  for (const char* raw : {"{\\i", "&lt;b&gt;", "[bpt"}) EXPECT_EQ(page.find(raw), std::string::npos) << raw << "\n" << page;
  const wxString text = uitest::HtmlViewText(tShownSearchPane(Window())->GetResultsView());
  EXPECT_TRUE(text.Contains("Form C")) << text;
  uitest::Screenshot(frame, "tbx-codes-f3-search.png", 300);
  EXPECT_EQ(Told(), "");
}


// A code's marker is one piece on the search page however narrow the
// window: "bpt 1" never ends one line and begins the next. Read of the web
// view's layout at widths where the definition wraps, each once the page
// has its new width.
TEST_F(TMXSearchStoryTest, ACodesMarkerStaysOnOneLineInANarrowWindow) {
  OpenFile(Write("codes-ntig.tbx", Interchange("codes-ntig.tbx")));
  ASSERT_NE(Window(), nullptr);
  SearchPage("filed");
  CHtmlProvider* view = tShownSearchPane(Window())->GetResultsView();
  ASSERT_NE(view, nullptr);
  if (!view->CanRunScripts()) GTEST_SKIP() << "the results view lays out no page scripts can read";
  ASSERT_TRUE(uitest::HtmlViewText(view).Contains("Form C"));
  // "<page width>:<markers>:<markers on more than one line>:<lines of the row>"
  const std::wstring layout =
      L"(function(){var m=document.querySelectorAll('.code-marker'),b=0;"
      L"for(var i=0;i<m.length;++i)if(m[i].getClientRects().length>1)++b;"
      L"var r=m.length?m[0].closest('td'):null,tops={};"
      L"if(r){var g=document.createRange();g.selectNodeContents(r);var q=g.getClientRects();"
      L"for(var k=0;k<q.length;++k)tops[Math.round(q[k].top)]=1;}"
      L"return document.documentElement.clientWidth+':'+m.length+':'+b+':'+Object.keys(tops).length;})()";
  bool wrapped = false;
  for (int width = 560; width <= 1000; width += 40) {
    SCOPED_TRACE(width);
    frame->SetSize(width, 760);
    Settle();
    const int page = view->GetWindow()->GetClientSize().x;
    std::wstring read;
    ASSERT_TRUE(uitest::PumpUntil([&] {
      read = view->RunScriptWithResult(layout);
      const size_t colon = read.find(L':');
      return colon != std::wstring::npos && std::abs(std::stoi(read.substr(0, colon)) - page) < 40;
    })) << "the page did not take the view's width " << page << ": " << tToUTF8(read);
    const wxArrayString parts = wxSplit(wxString(read), ':');
    ASSERT_EQ(parts.size(), 4u) << tToUTF8(read);
    EXPECT_EQ(parts[1].ToStdString(), "4") << "the definition's markers";
    EXPECT_EQ(parts[2].ToStdString(), "0") << "markers broken over two lines";
    wrapped = wrapped || wxAtoi(parts[3]) > 1;
    if (width == 640) uitest::Screenshot(frame, "tbx-codes-f3-narrow.png", 300);
  }
  EXPECT_TRUE(wrapped) << "no width wrapped the definition";
  EXPECT_EQ(Told(), "");
}


// The segment a node stands for: a TMX seg by its tuv's language, an
// XLIFF segment marker by its number, else its name.
std::wstring SegmentOf(const tcNode* n) {
  if (!n || !n->GetElement()) return L"(none)";
  const std::wstring name = tLocalElementName(n);
  if (name == L"mrk") return L"mrk " + n->GetAttributeSByName(L"mid");
  return name == L"seg" && n->GetParent() ? n->GetParent()->GetAttributeSByName(L"xml:lang") : name;
}

// Find next in a translation memory and an XLIFF file: the unit's page
// marks the match where it stands, its codes' markers as they were: after
// a code, in words of an element that is no code (TMX "hi", XLIFF "g"),
// a match holding an escaped character, and a phrase across a code or an
// inline element (its words either side marked). The entry tree and the
// attributes pane show the segment that holds the match (a memory's German
// one), not the unit's first.
TEST_F(TMXSearchStoryTest, FindNextMarksTheMatchOnTheUnitsPage) {
  const std::string tmx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
      "<header creationtool=\"daily\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"none\" adminlang=\"en\" "
      "srclang=\"en\" datatype=\"rtf\"/>\n<body>\n"
      "<tu tuid=\"1\"><tuv xml:lang=\"en\"><seg>Press <bpt i=\"1\">{\\b </bpt>Start<ept i=\"1\">}</ept> and "
      "<hi type=\"x-note\">wait for the</hi> beep.</seg></tuv>"
      "<tuv xml:lang=\"de\"><seg>Dr\xC3\xBC" "cken Sie <bpt i=\"1\">{\\b </bpt>Start<ept i=\"1\">}</ept>.</seg></tuv></tu>\n"
      "</body>\n</tmx>\n";
  const std::string xliff =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
      "<file original=\"ui.properties\" source-language=\"en\" target-language=\"de\" datatype=\"plaintext\"><body>\n"
      "<trans-unit id=\"u1\"><source>Click <x id=\"1\"/>Save &amp; <g id=\"2\">close</g> now</source>"
      "<target>Klicken Sie auf <x id=\"1\"/>Speichern</target></trans-unit>\n"
      "</body></file></xliff>\n";
  struct Case {
    const char* file;
    const char* find;
    std::string before, matched, after;  // the page's HTML around the current match
    // The segment the tree and the attributes pane show: its tuv's
    // language (null: not looked at).
    const wchar_t* segment;
    // A phrase across a code: the text after the code marked too.
    std::string code, matchedAfterCode;
  };
  const Case cases[] = {
      {"codes.tmx", "Start", Marker(L"bpt 1"), "Start", Marker(L"ept 1"), L"en"},
      {"codes.tmx", "for", " and wait ", "for", " the beep.", L"en"},
      {"codes.tmx", "beep", "wait for the ", "beep", ".", L"en"},
      {"codes.xlf", "Save &", Marker(L"x 1"), "Save &amp;", " close now", nullptr},
      {"codes.xlf", "close", "Save &amp; ", "close", " now", nullptr},
      {"codes.tmx", "Sie Start", "cken ", "Sie ", Marker(L"ept 1"), L"de", Marker(L"bpt 1"), "Start"},
      {"codes.xlf", "Save & close", Marker(L"x 1"), "Save &amp; ", " now", nullptr, "", "close"},
      {"codes.tmx", "Sie", "cken ", "Sie", " " + Marker(L"bpt 1"), L"de"},
      // XLIFF: the unit's page, and in the tree and the pane the source,
      // the target, the target's segment or the note that holds the match.
      {"tool12.xlf", "quit", "now. Then ", "quit", ".", L"source"},
      {"tool12.xlf", "Sie Speichern", "cken ", "Sie ", Marker(L"ept 1"), L"mrk 1", Marker(L"bpt 1"), "Speichern"},
      {"tool12.xlf", "Speichern", Marker(L"bpt 1"), "Speichern", Marker(L"ept 1"), L"mrk 1"},
      {"tool12.xlf", "Dann", " ", "Dann", " beenden.", L"mrk 2"},
      {"tool12.xlf", "twice", "Checked ", "twice", ".", L"note"},
      {"tool12.xlf", "Datei", "Men\xC3\xBC ", "Datei", " \xC3\xB6" "ffnen", L"target"},
      {"tool20.xlf", "toolbar", "on the ", "toolbar", "<", L"note"},
      {"tool20.xlf", "Press Save", "en-US</span> ", "Press ", Marker(L"/pc 1") + " now.", L"source", Marker(L"pc 1"), "Save"},
      {"tool20.xlf", "Speichern", Marker(L"pc 1"), "Speichern", Marker(L"/pc 1"), L"target"},
      {"tool20.xlf", "Dann", "de-DE</span> ", "Dann", " beenden.", L"target"},
  };
  const std::string tool12 = SegmentedXLIFF12(), tool20 = SegmentsXLIFF20();
  const std::map<std::string, const std::string*> files = {
      {"codes.tmx", &tmx}, {"codes.xlf", &xliff}, {"tool12.xlf", &tool12}, {"tool20.xlf", &tool20}};
  std::string opened;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.find);
    if (opened != c.file) {
      if (Window()) ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
      OpenFile(Write(c.file, *files.at(c.file)));
      opened = c.file;
    }
    ASSERT_NE(Window(), nullptr);
    frame->ToolWindows().OpenFindDialog(1);
    auto* dialog = dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
    ASSERT_NE(dialog, nullptr);
    dialog->GetFindCtrl()->SetValue(wxString::FromUTF8(c.find));
    Press(dialog, FindDialogId(ID_FIND_NEXT));
    ASSERT_FALSE(tFindHighlights().empty()) << "nothing found";
    const std::string mark = tcHTMLGenerator::HighlightOpening(tFindHighlights().front());
    const std::string shown = c.before + mark + c.matched + "</span>" +
                              (c.matchedAfterCode.empty() ? std::string() : c.code + mark + c.matchedAfterCode + "</span>") +
                              c.after;
    std::string page;
    ASSERT_TRUE(uitest::PumpUntil(
        [&] {
          page = Window()->Preview().GetPreviewPage();
          return page.find(shown) != std::string::npos;
        },
        10000))
        << "the match is not marked as " << shown << " on the page:\n" << page;
    if (c.segment) ExpectSegmentShown(c.segment);
    uitest::Screenshot(frame, ("find-next-marks-" + std::to_string(&c - cases) + ".png").c_str());
    dialog->Close();
    Settle();
  }
}

// A click in the entry tree on a node of an XLIFF unit (its target, a
// segment of the target) selects that node: the attributes pane shows it
// and the page stays on the unit.
TEST_F(TMXSearchStoryTest, AClickOnAUnitsNodeInTheTreeKeepsTheUnitsPage) {
  OpenFile(Write("tool12.xlf", SegmentedXLIFF12()));
  ASSERT_NE(Window(), nullptr);
  ClickRow(1);
  Settle();
  const auto click = [&](const wxString& label) { return ClickTreeRow(label); };
  // The unit's page, not the document's statistics.
  const auto unitShown = [&] {
    std::string page;
    EXPECT_TRUE(uitest::PumpUntil(
        [&] {
          page = Window()->Preview().GetPreviewPage();
          return page.find("Dann beenden.") != std::string::npos && page.find("STATS_EXTENDED") == std::string::npos;
        },
        10000))
        << page;
  };
  // A code of the source, the row's node.
  const tcNode* code = click("bpt");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(tLocalElementName(code), L"bpt");
  unitShown();
  // A segment of the target that Find next showed, then another.
  frame->ToolWindows().OpenFindDialog(1);
  auto* dialog = dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
  ASSERT_NE(dialog, nullptr);
  dialog->GetFindCtrl()->SetValue("Dann");
  Press(dialog, FindDialogId(ID_FIND_NEXT));
  dialog->Close();
  Settle();
  unitShown();
  const tcNode* segment = click("mrk");
  ASSERT_NE(segment, nullptr);
  EXPECT_EQ(segment->GetAttributeSByName(L"mid"), L"1");
  unitShown();
  const tcNode* target = click("target");
  ASSERT_NE(target, nullptr);
  unitShown();
  uitest::Screenshot(frame, "xliff-tree-click-target.png");
  EXPECT_EQ(Told(), "");
}


// A node clicked in the entry tree of a unit (a code, a segment of the
// target) stays selected when the tree is built again: after a change of
// the window's format, a notice that the tree is stale and the tree's own
// rebuild command, the tree shows all it showed, from the node it showed
// (the row's segment; the target Find next showed), the clicked node's row
// selected, and the pane on it. A row chosen next is the tree's root again.
TEST_F(TMXSearchStoryTest, ATreeBuiltAgainShowsAllOfItWithTheClickedNode) {
  const struct {
    const char* file;
    std::string (*content)();
    long row;               // the list's row clicked, from 0
    const char* find;       // Find next first (null: none)
    const wchar_t* clicked;  // the label of the tree's row clicked
    const wchar_t* root;     // the tree's root (as SegmentOf names it)
  } cases[] = {
      {"tool12.xlf", SegmentedXLIFF12, 1, nullptr, L"bpt", L"source"},
      {"tool12.xlf", SegmentedXLIFF12, 1, "Dann", L"mrk", L"target"},
      {"tool12.xlf", SegmentedXLIFF12, 1, "Speichern", L"ept", L"target"},
      {"tool20.xlf", SegmentsXLIFF20, 1, nullptr, L"pc", L"source"},
      {"tools14b.tmx", ToolsMemory, 2, nullptr, L"bpt", L"en-US"},
      {"tools14b.tmx", ToolsMemory, 2, nullptr, L"ph", L"en-US"},
  };
  const std::map<std::string, std::string> files = {
      {"tool12.xlf", SegmentedXLIFF12()}, {"tool20.xlf", SegmentsXLIFF20()}, {"tools14b.tmx", ToolsMemory()}};
  std::string opened;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + tToUTF8(c.clicked) + (c.find ? std::string(" after Find next ") + c.find : ""));
    if (opened != c.file) {
      if (Window()) ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
      OpenFile(Write(c.file, files.at(c.file)));
      opened = c.file;
    }
    ASSERT_NE(Window(), nullptr);
    ClickRow(c.row);
    Settle();
    if (c.find) {
      frame->ToolWindows().OpenFindDialog(1);
      auto* dialog = dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
      ASSERT_NE(dialog, nullptr);
      dialog->GetFindCtrl()->SetValue(c.find);
      Press(dialog, FindDialogId(ID_FIND_NEXT));
      dialog->Close();
      Settle();
    }
    CLemmaTree* tree = tShownEntryTree(Window());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tToUTF8(c.root), tToUTF8(SegmentOf(tree->NodeOfItem(tree->GetRootItem())))) << "before the click";
    const std::vector<std::wstring> shown = TreeLabels();
    const tcNode* node = ClickTreeRow(c.clicked);
    ASSERT_NE(node, nullptr);
    const std::function<void()> rebuilds[] = {
        [&] { Window()->Model().Settings().ChangeFormat([](SFormat&) {}); },
        [&] { Window()->Model().Refresh(kViewTree); },
        [&] { EXPECT_EQ(teCommandRun::Ran, tCommands().Run("section.rebuild_tree", tsCommandArguments(), true)); },
    };
    for (const auto& rebuild : rebuilds) {
      SCOPED_TRACE("rebuild " + std::to_string(&rebuild - rebuilds));
      rebuild();
      Settle();
      tree = tShownEntryTree(Window());
      ASSERT_NE(tree, nullptr);
      EXPECT_EQ(tToUTF8(c.root), tToUTF8(SegmentOf(tree->NodeOfItem(tree->GetRootItem())))) << "the tree's root";
      EXPECT_EQ(shown, TreeLabels());
      EXPECT_EQ(node, tree->NodeOfItem(tree->GetSelection())) << "the tree's selected row";
      EXPECT_EQ(node, Window()->Model().Selection().SelectedNode());
      EXPECT_EQ(node, Window()->Attributes().AttrPane_NodeToShow()) << "the pane's";
    }
    if (&c == cases + 1) uitest::Screenshot(frame, "xliff-tree-rebuilt-on-clicked-mrk.png");
    // Another row chosen: its own tree.
    ClickRow(c.row + 1);
    Settle();
    tree = tShownEntryTree(Window());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->NodeOfItem(tree->GetRootItem()), Window()->Model().Selection().SelectedNode()) << "the next row's";
  }
  EXPECT_EQ(Told(), "");
}
}  // namespace
// A unit clicked in a translation memory selects that unit's node and no
// entry (the memory is one entry holding every unit): the commands on the
// selected entry stay greyed, and the status bar shows no word count of an
// entry either, not the whole memory's. A termbase's concept clicked is
// both.
TEST_F(TMXSearchStoryTest, AUnitSelectedIsNoEntryForTheCopyCommandsNorTheWordCount) {
  const testsupport::ScopedValue<bool> wordCount(tInterfaceOptions().ShowWordCount, true);
  const struct {
    const char* file;
    bool entry;
  } cases[] = {{"today-memory14b.tmx", false}, {"edit-basic.tbx", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    OpenFile(Write(c.file, Interchange(c.file)));
    ASSERT_NE(Window(), nullptr);
    ClickRow(1);
    frame->Status().WordCountStep();
    frame->Status().UpdateStatusBar2();
    EXPECT_EQ(Window()->Model().Selection().SelectedEntry() != nullptr, c.entry);
    for (const char* name : {"edit.copy_entry", "edit.copy_entry_html", "edit.copy_entry_xml", "edit.copy_headword"}) {
      const tsCommand* command = tCommands().Find(name);
      ASSERT_NE(command, nullptr) << name;
      EXPECT_EQ(tCommands().Enabled(*command), c.entry) << name;
    }
    EXPECT_EQ(Status(2).Contains("Words: "), c.entry) << Status(2);
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    Settle();
  }
}

}  // namespace daily
