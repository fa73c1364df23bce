// The start page on a real display: shown while no document is open, its
// links open documents (recent ones into the recent list, backups not), and
// the help, word-count and replace-as-you-type commands of the main window.
#include <gtest/gtest.h>

#include <memory>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/menu.h>

#include "app/Controller.h"
#include "app/main/IORegistration.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/RecentDocuments.h"
#include "app/ZVWindowList.h"
#include "app/ui/BrowserWindow.h"
#include "app/ui/MessageBoxDialog.h"
#include "app/ui/AboutHelp.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/settings/Config.h"
#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "common/HtmlPages.h"
#include "fendcore/base/StrUtil.h"
#include "frame/StartPage.h"
#include "frame/SampleTermbase.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/StartPage.h"
#include "support/TestContext.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "FrameTestFixture.h"

using namespace frameid;

namespace {
class StartPageTest : public FrameTestFixture {
 protected:
  // A name with a blank: recent-file links carry it escaped.
  StartPageTest() { m_sampleName = L"My Sample.nomyra"; }
  void TearDown() override {
    tHTMLPopupClose();
    FrameTestFixture::TearDown();
  }
  // Clicks a link of the page and waits until a document is open.
  bool ClickAndOpen(const std::wstring& link) {
    if (!frame->SectionWindows().GetStartPage()->OnLinkClicked(link.c_str())) return false;
    return uitest::PumpUntil([] { return tApp()->GetCurrentDoc() != nullptr; }, 20000);
  }

};
}  // namespace

TEST_F(StartPageTest, ShownWithoutDocumentAndARecentLinkOpensTheSample) {
  CStartPage* page = frame->SectionWindows().GetStartPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsShown());
  EXPECT_EQ(page->GetSize(), frame->GetClientSize());
  EXPECT_NE(std::string::npos, page->GetPage().find("No documents opened yet"));
  {
    // As the installed program shows it: with the shipped style sheet and
    // pictures.
    tcTestContext installed;
    installed.UseDataFolder(tSourceDataFolder());
    frame->SectionWindows().ShowStartPage();
    EXPECT_NE(std::string::npos, page->GetPage().find(".navbar"));
    uitest::Screenshot(frame, "start-page.png");
  }

  frame->Documents().Recent().AddEntry(L"zvdict|" + sample);
  frame->SectionWindows().ShowStartPage();
  const std::string link = "plov://OPEN_RECENT/zvdict|" + tToUTF8(sample);
  ASSERT_NE(std::string::npos, page->GetPage().find("<a href=\"" + link + "\" class=\"mru\" title=\""));

  // The web view hands the link back with the bar and the space escaped.
  std::wstring back = tFromUTF8(link);
  back.replace(back.find(L'|'), 1, L"%7C");
  back.replace(back.find(L' '), 1, L"%20");
  ASSERT_TRUE(ClickAndOpen(back));
  EXPECT_EQ(frame->Status().GetDatasourceName(), sample);
  EXPECT_FALSE(page->IsShown());
  EXPECT_EQ(tGetNumZVWindowsOfType(0), 1);
  EXPECT_EQ(frame->Documents().Recent().Entry(0), L"zvdict|" + sample);

  // Closing the document brings the page back.
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_EQ(frame->SectionWindows().GetStartPage(), page);
  EXPECT_TRUE(page->IsShown());
  EXPECT_NE(std::string::npos, page->GetPage().find(link));
}

// The start page start-up leaves until the window has shown comes in the
// main window that asked for it, once however often it asked, and only
// where that window holds no document then: it was shown in the main
// window made last, and in none while that one held a document.
TEST_F(StartPageTest, TheStartPageLeftUntilTheWindowShowsComesOnceInItsOwnWindow) {
  auto pages = [](wxWindow* w) {
    int n = 0;
    for (wxWindow* child : w->GetChildren())
      if (dynamic_cast<CStartPage*>(child)) ++n;
    return n;
  };
  // What the window was asked has run once a call queued after it has.
  auto ran = [this] {
    bool done = false;
    frame->CallAfter([&done] { done = true; });
    return uitest::PumpUntil([&done] { return done; }, 5000);
  };
  std::unique_ptr<CFrameWindow> second(new CFrameWindow(*g_pIORegistry, "Nomyra", wxPoint(40, 40), wxSize(800, 560)));
  second->Show();
  const std::wstring copy = m_dir.wpath() + L"/Second.nomyra";
  ASSERT_TRUE(wxCopyFile(wxString(sample), wxString(copy)));
  second->Documents().OpenDocument(copy, true, true);
  ASSERT_NE(nullptr, second->Documents().Document());
  ASSERT_EQ(second.get(), tFrameWindow());
  second->SectionWindows().CloseStartPage();
  const struct {
    const char* what;
    bool documentHere;
  } cases[] = {{"no document here, the main window made last holding one", false}, {"a document here", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.documentHere) {
      frame->Documents().OpenDocument(sample, true, true);
      ASSERT_NE(nullptr, frame->Documents().Document());
    }
    frame->SectionWindows().CloseStartPage();
    ASSERT_TRUE(uitest::PumpUntil([&] { return pages(frame) == 0; }, 5000)) << "the page before did not go";
    frame->SectionWindows().ShowStartPageOnceShown();
    frame->SectionWindows().ShowStartPageOnceShown();
    ASSERT_TRUE(ran()) << "the window's queued calls did not run";
    EXPECT_EQ(c.documentHere ? 0 : 1, pages(frame));
    CStartPage* page = frame->SectionWindows().GetStartPage();
    EXPECT_EQ(!c.documentHere, page && page->IsShown());
    EXPECT_EQ(0, pages(second.get())) << "shown in the main window made last";
  }
  frame->Documents().Document()->ClearDirty();
  second->Documents().Document()->ClearDirty();
  ASSERT_TRUE(second->Documents().TryCloseCurrentDocument());
  second.reset();
}

TEST_F(StartPageTest, BackupsTabListsAndOpensBackupsOutsideTheRecentList) {
  const std::wstring backup = tInterfaceOptions().BackupFolder + L"/AutoBackup Terms.nomyra";
  ASSERT_TRUE(wxMkdir(wxString(tInterfaceOptions().BackupFolder)));
  ASSERT_TRUE(wxCopyFile(wxString(sample), wxString(backup)));
  CStartPage* page = frame->SectionWindows().GetStartPage();
  ASSERT_TRUE(page->OnLinkClicked(L"plov://SP_BACKUPS/"));
  EXPECT_EQ(START_BACKUPS, page->GetSelectedPage());
  const std::string link = "plov://OPEN_NO_MRU/zvdict|" + tToUTF8(backup);
  ASSERT_NE(std::string::npos, page->GetPage().find(link));
  ASSERT_TRUE(ClickAndOpen(tFromUTF8(link)));
  EXPECT_EQ(frame->Status().GetDatasourceName(), backup);
  EXPECT_EQ(frame->Documents().Recent().Count(), 0);
}

TEST_F(StartPageTest, HelpAndAboutWindowsAreReplacedNotAdded) {
  frame->Help().ShowHelp(L"https://example.org/help");
  wxWindow* first = frame->Help().GetHelpWindow();
  ASSERT_NE(first, nullptr);
  // The controller's "ShowHelp" reaches the same window slot.
  ASSERT_TRUE(tcInterfaceRegistry::ICallMethodInNamedInterface("controller", "ShowHelp", {L"NoSuchTopic"}));
  EXPECT_NE(frame->Help().GetHelpWindow(), nullptr);
  EXPECT_NE(frame->Help().GetHelpWindow(), first);
  EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(first));

  wxCommandEvent about(wxEVT_MENU, kAbout);
  frame->ProcessWindowEvent(about);
  wxWindow* box = frame->Help().GetAboutBox();
  ASSERT_NE(box, nullptr);
  frame->ProcessWindowEvent(about);
  EXPECT_NE(frame->Help().GetAboutBox(), box);
  EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(box));

  // The program's browser windows are help windows titled with the address.
  tOpenBrowser(frame, "https://example.org/page");
  auto* module = dynamic_cast<tcModule_wxWindow*>(
      frame->GetFrameModuleManager()->FindNamedModule(L"browser:https://example.org/page"));
  ASSERT_NE(module, nullptr);
  ASSERT_NE(dynamic_cast<CDlgHelp*>(module->GetWindow()), nullptr);
  EXPECT_EQ(module->GetWindow()->GetLabel(), "https://example.org/page");
}

TEST_F(StartPageTest, ReplaceAsYouTypeSwitchAndWordCount) {
  const bool before = tInterfaceOptions().EnableRAYT;
  wxCommandEvent toggle(wxEVT_MENU, kToolsRAYT);
  frame->ProcessWindowEvent(toggle);
  EXPECT_EQ(!before, tInterfaceOptions().EnableRAYT);
  EXPECT_EQ(!before, frame->GetMenuBar()->IsChecked(kToolsRAYT));
  frame->ProcessWindowEvent(toggle);
  EXPECT_EQ(before, tInterfaceOptions().EnableRAYT);
  EXPECT_EQ(before, frame->GetMenuBar()->IsChecked(kToolsRAYT));

  wxCommandEvent help(wxEVT_MENU, kToolsRAYTHelp);
  frame->ProcessWindowEvent(help);
  ASSERT_NE(frame->Help().GetHelpWindow(), nullptr);
  EXPECT_EQ(frame->Help().GetHelpWindow()->GetLabel(), "Replace-as-you-type");

  // No document: the word count shows nothing.
  wxCommandEvent count(wxEVT_MENU, kToolsWordCount);
  frame->ProcessWindowEvent(count);
  EXPECT_EQ(tGetHTMLPopup(), nullptr);
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  frame->ProcessWindowEvent(count);
  ASSERT_NE(tGetHTMLPopup(), nullptr);
  EXPECT_EQ(tGetHTMLPopup()->GetTitle(), "Word count");
}

// Word count opens as large as its tables ask, within the screen: nothing
// of them cut at the right, and its rows scroll only where the screen has
// no more room; with either page engine.
TEST_F(StartPageTest, WordCountOpensAsLargeAsItsTables) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  const int engineBefore = tApp()->Switches().nWebLayoutEngine;
  const wxRect screen = wxDisplay(0u).GetClientArea();
  for (int engine : {2, 0}) {
    SCOPED_TRACE(engine == 0 ? "wxHTML" : "web view");
    tHTMLPopupClose();
    tApp()->Switches().nWebLayoutEngine = engine;
    wxCommandEvent count(wxEVT_MENU, kToolsWordCount);
    frame->ProcessWindowEvent(count);
    tcPopup* popup = tGetHTMLPopup();
    ASSERT_NE(popup, nullptr);
    CHtmlProvider* view = popup->GetView();
    ASSERT_NE(view, nullptr);
    int width = 0, height = 0;
    wxSize page;
    const bool fitted = uitest::PumpUntil(
        [&] {
          if (!view->ContentSize(width, height)) return false;
          page = view->GetWindow()->GetClientSize();
          const bool tall = popup->GetSize().y >= screen.height * 9 / 10 - 1;
          return width <= page.x && (height <= page.y || tall);
        },
        20000);
    EXPECT_TRUE(fitted) << "the tables take " << width << "x" << height << " px, the page shows " << page.x << "x"
                        << page.y;
    EXPECT_GT(width, 0);
    EXPECT_TRUE(screen.Contains(popup->GetScreenRect()))
        << "the window stands outside the screen: " << popup->GetScreenRect().x << "," << popup->GetScreenRect().y
        << " " << popup->GetSize().x << "x" << popup->GetSize().y;
    uitest::Screenshot(popup, engine == 0 ? "word-count-wxhtml.png" : "word-count-web-view.png");
  }
  tHTMLPopupClose();
  tApp()->Switches().nWebLayoutEngine = engineBefore;
}

// Every command the live page links to is declared by the main window with
// a label and help from the catalogue, and its link shows both.
TEST_F(StartPageTest, EachCommandLinkShowsTheMainWindowsLabelAndHelp) {
  CStartPage* page = frame->SectionWindows().GetStartPage();
  ASSERT_NE(nullptr, page);
  tcCommandRegistry& registry = tCommands();
  size_t links = 0;
  for (const wchar_t* tab : {L"plov://SP_TASKS/", L"plov://SP_SELECT_PAGE/3", L"plov://SP_HELP/"}) {
    ASSERT_TRUE(page->OnLinkClicked(tab)) << tab;
    const std::string html = page->GetPage();
    const std::string prefix = "<a href=\"" + tToUTF8(kCommandLinkPrefix);
    for (size_t at = html.find(prefix); at != std::string::npos; at = html.find(prefix, at + 1)) {
      const size_t from = at + prefix.size();
      const std::string name = html.substr(from, html.find('"', from) - from);
      const tsCommand* command = registry.Find(name);
      ASSERT_NE(nullptr, command) << name;
      const std::string label = tEscapeHTMLUTF8(tStripMenuCodes(tCommandLabel(*command)));
      const std::string help = tEscapeHTMLUTF8(tCommandHelp(*command));
      EXPECT_FALSE(label.empty()) << name;
      EXPECT_FALSE(help.empty()) << name;
      EXPECT_EQ(std::string::npos, label.find("MENU_")) << name << ": a key the catalogue lacks";
      const size_t end = html.find("</a>", at);
      const std::string anchor = html.substr(at, end - at);
      EXPECT_NE(std::string::npos, anchor.find(" title=\"" + help + "\"")) << anchor;
      EXPECT_NE(std::string::npos, anchor.find(label)) << anchor;
      ++links;
    }
  }
  EXPECT_GE(links, 10u);
  // A type named for opening does not say "Open" twice.
  ASSERT_TRUE(page->OnLinkClicked(L"plov://SP_TASKS/"));
  EXPECT_EQ(std::string::npos, page->GetPage().find("Open: Open ")) << page->GetPage();
  EXPECT_NE(std::string::npos, page->GetPage().find("Open: Nomyra document"));
}
