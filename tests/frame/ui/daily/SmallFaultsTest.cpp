// The smaller things a terminologist meets in a day's work, each as seen:
// the format page (F4) names the order the list is in; the status bar says
// how many entries a filter shows beside how many there are.
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <wx/notebook.h>
#include <wx/webview.h>

#include "../DialogLayout.h"
#include "DailyFixture.h"
#include "common/ui/HtmlProvider.h"
#include "common/ui/TextCtrl.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/dtd/DTD.h"
#include "app/ControllerCommands.h"
#include "app/ui/CommandMenus.h"
#include "fendcore/app/Service.h"
#include "common/CommandItem.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/SectionMenus.h"
#include "fendcore/misc/PluginRegistry.h"
#include "frame/AppServices.h"
#include "frame/ui/FrameCommands.h"
#include "fendcore/events/Events.h"
#include "fendcore/styles/Styles.h"
#include "preview/Format.h"
#include "preview/ui/FormatPane.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionFilter.h"

namespace daily {
namespace {

class SmallFaultsTest : public DailyFixture {};

// The main window's first show watched from before it is made, the
// document opened at once as the program opens one named on its command
// line (its progress window lets the window manager's answers in).
class FirstShowTest : public DailyFixture {
 protected:
  void SetUp() override {
    m_first = std::make_unique<testsupport::ToolkitWatch>();
    DailyFixture::SetUp();
  }
  void AfterFrameShow() override { OpenFile(sample); }
  std::unique_ptr<testsupport::ToolkitWatch> m_first;
};

// GTK laid the menu bar out in the 2 pixels of a window still waiting for
// the window manager, and complained.
TEST_F(FirstShowTest, TheMainWindowComesUpWithoutAComplaintOfTheToolkit) {
  ASSERT_NE(Window(), nullptr) << "the document opened";
  Settle();
  EXPECT_EQ(m_first->TakeComplaints(), "");
  m_first.reset();
}

// The preview's header row draws its grey line under every cell, so that
// it runs from the page's left margin to its right one: it stopped where
// the last cell with text ended, short of the columns button (39 to 45 px
// short of the edge here).
// The row stands on one ground, the switcher of style sets too (it stood
// white beside the others' beige). Measured where the web view laid the
// page out, on a termbase that shows the list's order there and on the
// sample termbase, each with two style sets, the page of statistics and
// an entry's page alike.
TEST_F(SmallFaultsTest, ThePreviewHeadersLineRunsToTheRightEdge) {
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
    NOMYRA_SKIP_WITHOUT("the web view (libwxgtk-webview3.2-dev)");
  // What of the header's first row its line leaves out (px, the cells
  // without one and the gap to the right margin), or why not measured.
  const wchar_t* const measure =
      L"(() => { const t = document.querySelector('table.preview-header');"
      L"  if (!t || !t.rows.length) return '';"
      L"  const box = t.getBoundingClientRect(); let lined = 0;"
      L"  for (const c of t.rows[0].cells) { const s = getComputedStyle(c);"
      L"    if (s.borderBottomStyle !== 'none' && parseFloat(s.borderBottomWidth) > 0)"
      L"      lined += c.getBoundingClientRect().width; }"
      L"  const margin = box.left, right = document.documentElement.clientWidth - margin;"
      L"  return String(Math.round(box.width - lined + Math.max(0, right - box.right))); })()";
  // How many grounds the row's cells show (one band: 1).
  const wchar_t* const grounds =
      L"(() => { const t = document.querySelector('table.preview-header');"
      L"  return t ? String(new Set(Array.from(t.rows[0].cells, c => getComputedStyle(c).backgroundColor)).size)"
      L"           : ''; })()";
  for (const std::wstring& file : {Write("plant.tbx", TermbaseTBX()), sample}) {
    SCOPED_TRACE(tToUTF8(file));
    OpenFile(file);
    ASSERT_NE(Window(), nullptr);
    // A second style set, for the header's switcher of style sets.
    tcDocument* doc = tApp()->GetCurrentDoc();
    if (doc->GetNumStyleSets() < 2) doc->AddStyleSet(new tcStyles(L"Print"));
    Window()->Preview().Refresh();
    for (bool entry : {false, true}) {
      SCOPED_TRACE(entry ? "an entry's page" : "the statistics");
      if (entry) ClickRow(0);
      CHtmlProvider* preview = tShownPreview(Window());
      ASSERT_NE(preview, nullptr);
      if (!preview->CanRunScripts()) GTEST_SKIP() << "the preview runs no scripts";
      const wchar_t* const switcher = L"String(document.querySelectorAll('.preview-header td.pseudo_toolbar').length)";
      std::wstring missing;
      ASSERT_TRUE(uitest::PumpUntil(
          [&] {
            missing = preview->RunScriptWithResult(measure);
            return !missing.empty() && preview->RunScriptWithResult(switcher) == L"1";
          },
          10000))
          << "the preview showed no header with the style sets' switcher within 10 s";
      EXPECT_LE(std::stoi(missing), 1) << "the header's line leaves " << tToUTF8(missing) << " px out";
      EXPECT_EQ(preview->RunScriptWithResult(grounds), L"1") << "the header's cells stand on different grounds";
    }
    uitest::Screenshot(frame, "daily-preview-header-line.png", 300);
    Menu(frameid::kFileClose);
  }
}

// Each tab of the document window's book shows its picture beside its
// label, in a main window as wide as a small screen's, where the book
// shows its scroll arrows and GTK widens the tabs in sight to fill the
// strip (the picture stood 30 px and more from its label there), and in a
// wide one; whichever page is chosen. Apart by a few pixels, not touching
// it ("F7XML editor").
TEST_F(SmallFaultsTest, EveryTabsPictureStandsBesideItsLabel) {
  OpenFile(sample);
  ASSERT_NE(Window(), nullptr);
  wxNotebook* book = Window()->GetNotebook();
  ASSERT_NE(book, nullptr);
  for (int width : {1000, 1200}) {
    SCOPED_TRACE(width);
    frame->SetSize(width, std::min(740, wxDisplay(0u).GetClientArea().height));
    frame->SectionWindows().RepositionWindows();
    Settle();
    size_t measured = 0;
    for (size_t page = 0; page < book->GetPageCount(); ++page) {
      book->SetSelection(page);
      Settle();
      for (const uitest::tsTabGap& tab : uitest::TabPictureGaps(book)) {
        ++measured;
        EXPECT_GE(tab.gap, 2) << "tab " << tab.page << " \"" << book->GetPageText(tab.page)
                              << "\": its picture touches its label";
        EXPECT_LE(tab.gap, 8) << "tab " << tab.page << " \"" << book->GetPageText(tab.page)
                              << "\": its picture stands " << tab.gap << " px from its label, page " << page
                              << " chosen";
      }
    }
    EXPECT_GE(measured, book->GetPageCount()) << "too few tabs were measured";
    uitest::Screenshot(frame, ("daily-tab-pictures-" + std::to_string(width) + ".png").c_str(), 300);
  }
}

// F4's "Sort by" shows the attribute the list is ordered by, also after the
// order changes through the main toolbar's index-by choice.
TEST_F(SmallFaultsTest, TheFormatPageNamesTheOrderOfTheList) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  Window()->ShowPage(3);
  Settle();
  CFormat* format = tShownFormatPane(Window());
  ASSERT_NE(format, nullptr);
  ASSERT_NE(Window()->Model().List().SortBy(), nullptr) << "a termbase's list is ordered by a term";
  EXPECT_EQ(format->GetSortByChoice()->GetStringSelection(), "en::Term");

  tcDocument* doc = tApp()->GetCurrentDoc();
  tcAttribute* german = doc->GetDTD()->FindElementByName(L"de")->FindAttributeByName(L"Term");
  tSetIndexByOfDocument(doc, german);
  Evt_IndexBy.Trigger(nullptr, german);
  Settle();
  EXPECT_EQ(format->GetSortByChoice()->GetStringSelection(), "de::Term");
  tSetIndexByOfDocument(doc, nullptr);
  Evt_IndexBy.Trigger(nullptr, nullptr);
}

// A filtered list: the status bar says both counts, and only the total
// once the filter is gone.
TEST_F(SmallFaultsTest, TheStatusBarSaysHowManyEntriesTheFilterShows) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  const std::string total = std::to_string(TermbaseConcepts()) + " entries";
  EXPECT_TRUE(uitest::PumpUntil([&] { return Status(2).utf8_string().find("en: " + total) != std::string::npos; }, 5000))
      << Status(2);
  for (const wchar_t* term : {L"acoustic bearing", L"air cable"}) {
    ClickRow(RowOf(term));
    Menu(frameid::kEditTag);
  }
  Window()->Filters().FilterTagged();
  Settle();
  ASSERT_EQ(Column().size(), 2u) << Joined(Column());
  const std::string both = "en: " + total + ", 2 shown by the filter";
  EXPECT_TRUE(uitest::PumpUntil([&] { return Status(2).utf8_string().find(both) != std::string::npos; }, 5000))
      << Status(2);
  Window()->Model().Filtering().RemoveFilter();
  Settle();
  EXPECT_TRUE(uitest::PumpUntil([&] { return Status(2).utf8_string().find("shown by") == std::string::npos; }, 5000))
      << Status(2);
  EXPECT_NE(Status(2).utf8_string().find("en: " + total), std::string::npos) << Status(2);
}

// Whether the Tools menu offers the tool of that label ("missing" where it
// has none).
const char* ToolOffered(CFrameWindow& frame, const wchar_t* name) {
  for (int i = 0; i < g_pPluginRegistry->GetNumPlugins(); ++i)
    if (const tcPlugin* p = g_pPluginRegistry->GetPlugin(i))
      if (p->GetName() == name) return tToolPluginNeedsMet(*p, tFrameCommandState(frame)) ? "on" : "off";
  return "missing";
}

// The Tools menu's commands that change a document are not offered for a
// translation memory, which is read-only here; they are for a termbase.
TEST_F(SmallFaultsTest, ToolsThatChangeADocumentAreOffNotForAReadOnlyMemory) {
  ASSERT_NE(g_pPluginRegistry, nullptr);
  const wchar_t* changing[] = {L"[Advanced] Add a new section", L"[Advanced] Edit section",
                               L"[Advanced] Convert attribute to PCDATA [beta]", L"Import JSON [beta]"};
  const wchar_t* deleteSection = L"[Advanced] Delete selected section";
  auto offered = [&](const wchar_t* name) { return ToolOffered(*frame, name); };
  OpenFile(Write("memory.tmx", MemoryTMX()));
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  for (const wchar_t* name : changing) EXPECT_STREQ(offered(name), "off") << tToUTF8(name) << " in a TMX";
  EXPECT_STREQ(offered(deleteSection), "off");
  EXPECT_STREQ(offered(L"List missing character glyphs"), "on");
  Menu(frameid::kFileClose);
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  for (const wchar_t* name : changing) EXPECT_STREQ(offered(name), "on") << tToUTF8(name) << " in a termbase";
  // Its one section is not deleted (the tool only said so): with a second
  // one it is offered.
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_EQ(doc->GetNumSections(), 1);
  EXPECT_STREQ(offered(deleteSection), "off") << "the termbase's last section";
  doc->GetDictionary()->AddLanguage(L"French", 0);
  EXPECT_STREQ(offered(deleteSection), "on") << "one of two sections";
}

// Tools > Servers > "Stop zvServer" is greyed while no document server
// runs (it stood enabled and only said the server was not running), and
// offered while one does; "Start zvServer" the other way round (it did
// nothing while one ran).
TEST_F(SmallFaultsTest, StopTheServerIsOfferedWhileOneRuns) {
  ASSERT_NE(g_pPluginRegistry, nullptr);
  struct tcServerState : tiControllerWindows {
    bool running = false;
    bool ServerIsRunning() override { return running; }
  };
  auto state = std::make_shared<tcServerState>();
  tcScopedService<tiControllerWindows> scope{state};
  EXPECT_STREQ(ToolOffered(*frame, L"Stop zvServer"), "off");
  EXPECT_STREQ(ToolOffered(*frame, L"Start zvServer"), "on");
  state->running = true;
  EXPECT_STREQ(ToolOffered(*frame, L"Stop zvServer"), "on");
  EXPECT_STREQ(ToolOffered(*frame, L"Start zvServer"), "off");
}

// Tools > Folders, data sources and caches > "Open application log folder"
// is offered while the run's log file has a folder to open, and greyed for
// a run that writes none or whose folder is gone (it only said so).
TEST_F(SmallFaultsTest, TheLogFolderIsOfferedWhileThereIsOne) {
  ASSERT_NE(g_pPluginRegistry, nullptr);
  const wchar_t* name = L"Open application log folder";
  const std::wstring kept = g_AppFolders.sLogFilename;
  const struct {
    std::wstring log;
    const char* offered;
  } cases[] = {
      {L"", "off"},
      {m_dir.wpath() + L"/Log64.txt", "on"},
      {m_dir.wpath() + L"/gone/Log64.txt", "off"},
  };
  for (const auto& c : cases) {
    g_AppFolders.sLogFilename = c.log;
    EXPECT_STREQ(ToolOffered(*frame, name), c.offered) << tToUTF8(c.log);
  }
  g_AppFolders.sLogFilename = kept;
}

// Every image the entry list's menu names is there (Camera, CheckedOutSelf,
// CheckedIn and Code among them): a right-click logs no image it could not
// load.
TEST_F(SmallFaultsTest, EveryImageOfTheEntryListMenuIsThere) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ClickRow(RowOf(L"acoustic bearing"));
  std::set<std::wstring> missing;
  size_t named = 0;
  auto check = [&](const std::wstring& icon) {
    if (icon.empty()) return;
    ++named;
    const std::wstring path =
        icon[0] == L'/' ? icon : tPathCombine(tPathCombine(g_AppFolders.sDataPath, L"Images/Menu"), icon);
    if (!tFileExists(path)) missing.insert(path);
  };
  std::function<void(const tcCommandItem&)> item = [&](const tcCommandItem& c) {
    check(c.GetProperty(L"icon"));
    for (const tcCommandItem& k : c.m_aChildren) item(k);
  };
  std::function<void(const std::vector<tsSectionMenuRow>&)> rows = [&](const std::vector<tsSectionMenuRow>& list) {
    for (const tsSectionMenuRow& r : list) {
      check(r.icon);
      check(r.checkedIcon);
      item(r.command);
      rows(r.children);
    }
  };
  rows(Window()->Entries().EntryListMenuRows());
  EXPECT_GE(named, 20u);
  std::string list;
  for (const std::wstring& m : missing) list += tToUTF8(m) + "\n";
  EXPECT_EQ(list, "");
  // The menu made as a right-click makes it, its images loaded.
  log.boxes.clear();
  {
    wxMenu menu;
    tcEvtHandlerTest handler;
    tAppendSectionMenuRows(&menu, Window()->Entries().EntryListMenuRows(), &handler);
    EXPECT_GT(menu.GetMenuItemCount(), 20u);
  }
  Settle();
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

}  // namespace
}  // namespace daily
