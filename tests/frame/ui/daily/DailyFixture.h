#pragma once
// The main window as a terminologist meets it every day: the program's data
// folder, the files of DailyFiles.h written into the test's folder, and the
// ways a user reaches things (menus, keys, clicks) as helpers. What the
// toolkit would show in a message box (a warning or error logged through
// wxWidgets) is recorded, so that a test can say that none came up.
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../FrameTestFixture.h"
#include "bench/ManyLanguages.h"
#include "common/ui/HtmlProvider.h"
#include "app/main/WindowServices.h"
#include "app/Preferences.h"
#include "DailyFiles.h"
#include "common/CommandIds.h"
#include "fendcore/app/AppContext.h"
#include "frame/TermbaseProperties.h"
#include "support/FrameDialogsDouble.h"
#include "support/ImportDoubles.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "section/SectionLayout.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/SearchPane.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/ZVListCtrl.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace daily {
// Why no window manager runs on the display (empty when one does).
extern std::string g_noWindowManager;

// The toolkit's log as the program's window would show it: warnings and
// errors become message boxes there, so here they are kept for the test.
class BoxLog : public wxLog {
 public:
  std::vector<wxString> boxes;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
    if (level <= wxLOG_Warning) boxes.push_back(msg);
  }
};

class DailyFixture : public FrameTestFixture {
 protected:
  void SetUp() override {
    m_context.UseDataFolder(tSourceDataFolder());
    m_context.UseAppDataFolder(tSourceAppDataFolder());
    FrameTestFixture::SetUp();
    AfterFrameShow();
    TheUsersMainWindow();
    m_oldLog = wxLog::SetActiveTarget(&log);
    // The entry list's width is the user's preference, kept for the whole
    // run: each test starts from a new user's, whatever a test before it
    // dragged it to.
    tOptions()->SetInt(L"/UserInterface/Section", L"SidePanelWidth", kDefaultSidePanelWidth);
    // Every test clicks and types at places taken from the window's
    // layout, so it starts once the main window is up at its size (see
    // WatchToolkit): on a busy machine the window manager's answer can
    // come after the first clicks otherwise.
    ASSERT_TRUE(uitest::PumpUntil(
        [&] {
          return frame->IsShownOnScreen() && frame->GetClientSize().x > 600 &&
                 (!g_noWindowManager.empty() || frame->IsActive());
        },
        30000))
        << "the main window did not come up at its size: " << (frame->IsShownOnScreen() ? "shown" : "not shown")
        << ", " << frame->GetClientSize().x << " wide, " << (frame->IsActive() ? "active" : "not active");
  }
  void TearDown() override {
    m_watch.reset();
    wxLog::SetActiveTarget(m_oldLog);
    FrameTestFixture::TearDown();
  }

  // What a test does right after the main window's Show, before it is up.
  virtual void AfterFrameShow() {}

  // A display of at least this much room holds a main window of 1200 by
  // 860 with its frame.
  static constexpr int kRoomyWidth = 1240, kRoomyHeight = 920;
  // The main window as a user has it: 1200 by 860 where the display has
  // room for it and its frame. On a smaller display the window the program
  // opens for a new user: maximised, which the window manager fits to the
  // work area, frame and all (a window sized to the work area would stand
  // its title bar's height beyond it, the status bar off the screen).
  // Without a window manager nothing is framed or maximised: the window
  // takes the work area.
  void TheUsersMainWindow() {
    const wxRect screen = wxDisplay(0u).GetClientArea();
    if (screen.width >= kRoomyWidth && screen.height >= kRoomyHeight) {
      frame->SetSize(screen.x, screen.y, 1200, 860);
    } else if (g_noWindowManager.empty()) {
      frame->Maximize();
      ASSERT_TRUE(uitest::PumpUntil(
          [&] {
            // What of it the user sees: its client area and the status bar
            // at its foot, down to the work area's bottom (toolkit and
            // window manager tell the frame's own place late, and may put
            // it a border's width past the edges).
            const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
            const wxRect foot = frame->GetStatusBar() ? frame->GetStatusBar()->GetScreenRect() : client;
            return frame->IsMaximized() && screen.Contains(client) && screen.Contains(foot) &&
                   client.width > screen.width - 8 && foot.GetBottom() > screen.GetBottom() - 8;
          },
          30000))
          << "the window manager did not maximise the main window to the work area " << screen.x << ","
          << screen.y << " " << screen.width << "x" << screen.height << ": " << (frame->IsMaximized() ? "" : "not ")
          << "maximised, at " << frame->GetScreenRect().x << "," << frame->GetScreenRect().y << " "
          << frame->GetScreenRect().width << "x" << frame->GetScreenRect().height << ", its client area at "
          << frame->ClientToScreen(wxPoint(0, 0)).x << "," << frame->ClientToScreen(wxPoint(0, 0)).y << " "
          << frame->GetClientSize().x << "x" << frame->GetClientSize().y;
    } else {
      frame->SetSize(screen);
    }
  }

  // What GTK complains of from now on (testsupport::ToolkitComplaints),
  // once the main window is up at its size. Before that, while wxWidgets
  // waits for the window manager's frame extents, it holds the window
  // realized at 2 by 1 pixels, and GTK lays out at that size whatever is
  // resized meanwhile, whatever the window's own layout.
  void WatchToolkit() {
    Settle();
    m_watch = std::make_unique<testsupport::ToolkitWatch>();
  }
  // The test fails on what GTK complained of since WatchToolkit.
  void EndToolkitWatch() { m_watch.reset(); }

  // A file of DailyFiles.h in the test's folder.
  std::wstring Write(const std::string& name, const std::string& content) {
    testsupport::WriteFile(m_dir.file(name), content);
    return tFromUTF8(m_dir.file(name));
  }
  void OpenFile(const std::wstring& path) {
    frame->Documents().OpenDocument(path, true, true);
    Settle();
  }
  // The idle work a user's pause gives the windows.
  void Settle() {
    int rounds = 0;
    uitest::PumpUntil([&] {
      if (CSection* w = Window()) w->Refreshes().DoIdleWork();
      return ++rounds > 4;
    });
  }
  // A button of the dialog pressed, then the user's pause.
  void Press(wxWindow* dialog, int id) {
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(e);
    Settle();
  }
  void Menu(int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    e.SetEventObject(frame);
    frame->ProcessWindowEvent(e);
    Settle();
  }
  CSection* Window() { return dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()); }
  // F3 chosen in the selected document window: its search page, brought to
  // the front (null, and the test failing, where there is none).
  CSearch* ShowSearchPage() {
    CSection* w = Window();
    EXPECT_NE(w, nullptr);
    if (!w) return nullptr;
    wxCommandEvent f3(wxEVT_MENU, tCommands().Find("section.page.3")->id);
    f3.SetEventObject(w);
    w->ProcessWindowEvent(f3);
    Settle();
    EXPECT_EQ(w->GetNotebook()->GetSelection(), 2) << "F3 did not show the search page";
    CSearch* pane = tShownSearchPane(w);
    EXPECT_NE(pane, nullptr);
    return pane;
  }
  // The text typed into the search page's box and its Search button pressed.
  void SearchFor(CSearch* pane, const wxString& text) {
    pane->SetSearchText(text);
    wxCommandEvent press(wxEVT_BUTTON, SearchPaneId(ID_SEARCH_BUTTON));
    press.SetEventObject(pane);
    pane->ProcessWindowEvent(press);
    Settle();
  }
  // How many px the preview's page, once it shows a table, is wider than
  // the preview ("" when no table showed within ten seconds).
  std::wstring PageBeyondThePreview(CHtmlProvider* preview) {
    std::wstring beyond;
    uitest::PumpUntil(
        [&] {
          beyond = preview->RunScriptWithResult(
              L"document.querySelector('table') ? String(document.documentElement.scrollWidth - "
              L"document.documentElement.clientWidth) : ''");
          return !beyond.empty();
        },
        10000);
    return beyond;
  }
  // The list the user sees and clicks.
  CZVListCtrl* List() { return tShownEntryList(Window()); }
  // The list's cells of a column, top to bottom.
  std::vector<std::wstring> Column(int column = 0) {
    std::vector<std::wstring> rows;
    CZVListCtrl* list = List();
    for (long i = 0; list && i < list->GetItemCount(); ++i) rows.push_back(list->CellText(i, column).ToStdWstring());
    return rows;
  }
  // The list row whose first cell starts with text, or -1.
  long RowOf(const std::wstring& text) {
    const std::vector<std::wstring> rows = Column();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].rfind(text, 0) == 0) return static_cast<long>(i);
    return -1;
  }
  // The mouse moved to a point of a window (client coordinates) and
  // clicked there, as the display delivers it.
  void ClickAt(wxWindow* w, const wxPoint& client, int button = wxMOUSE_BTN_LEFT) {
    wxUIActionSimulator sim;
    sim.MouseMove(w->ClientToScreen(client));
    Settle();
    sim.MouseClick(button);
    Settle();
  }
  // Keys typed into the window that has the focus.
  void Type(const char* text) {
    wxUIActionSimulator sim;
    sim.Text(text);
    Settle();
  }
  void Press(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
    Settle();
  }
  // A click on the list row.
  void ClickRow(long row) {
    CZVListCtrl* list = List();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(row, 0);
    list->EnsureVisible(row);
    Settle();
    // The rows grow as a taller script comes into sight, the top one where
    // it was: the row may have gone out of sight at the foot.
    list->EnsureVisible(row);
    Settle();
    wxRect r;
    ASSERT_TRUE(list->GetItemRect(row, r));
    ClickAt(list, wxPoint(r.x + 20, r.y + r.height / 2));
    ASSERT_TRUE(uitest::PumpUntil([&] { return SelectedRow() == row; }, 30000)) << "the row was not selected: " << row;
    Settle();
  }
  long SelectedRow() {
    CZVListCtrl* list = List();
    return list ? list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
  }
  wxString Status(int field = 0) { return frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText(field) : ""; }
  // The labels of the entry tree, depth first.
  std::vector<std::wstring> TreeLabels() { return Window() ? Window()->Tree().ShownLabels() : std::vector<std::wstring>(); }
  std::string Joined(const std::vector<std::wstring>& v) {
    std::string s;
    for (const std::wstring& w : v) s += tToUTF8(w) + "\n";
    return s;
  }
  // What the user was told through the program's message boxes.
  std::string Told() {
    std::string s;
    for (const auto& a : services->messages->shown) s += tToUTF8(a.text) + "\n";
    for (const auto& a : services->messages->asked) s += "? " + tToUTF8(a.text) + "\n";
    for (const wxString& b : log.boxes) s += "box: " + b.ToStdString(wxConvUTF8) + "\n";
    return s;
  }

  // File > New termbase of these languages, then File > Import of the TBX
  // written as file: the user's way to a new termbase with terms in it.
  void NewTermbaseWithTBX(const std::wstring& name, const decltype(tsTermbaseProperties::m_aLanguages)& languages,
                          const std::string& file, const std::string& tbx) {
    tsFrameDialogsDoubleScope frameDialogs;
    frameDialogs.dialogs->newTermbase = [&](tsTermbaseProperties& p) {
      p.m_sName = name;
      p.m_aLanguages = languages;
      return true;
    };
    tcImportDialogsDouble importDialogs;
    Menu(frameid::kFileNew);
    ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
    ImportTBX(Write(file, tbx));
  }
  // File > Import of the TBX file at path into the open document, the user
  // answering Yes.
  void ImportTBX(const std::wstring& path) {
    tcImportDialogsDouble importDialogs;
    services->files->answerWith = [path](const std::wstring&, const std::wstring&) { return path; };
    services->messages->answer = wxYES;
    tApp()->SetNoUserInteraction(false);
    Menu(frameid::kIOImport + IOIndex(L"TBXImporter"));
    tApp()->SetNoUserInteraction(true);
    Settle();
  }

  // The program's own message boxes; the other services the test's.
  tsServices WindowMessages() const {
    return tsServices{tWindowServices().messages, services->progress, services->clipboard, services->html,
                      services->files, services->windows};
  }
  // A box or dialog as the display shows it: within the display's work
  // area (a window manager keeps one that fits there whole).
  static void ExpectOnTheDisplay(wxWindow* box, const std::string& what) {
    const wxRect shown = uitest::ShownScreenRect(box);
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(area.Contains(shown)) << what << " at " << shown.x << "," << shown.y << " " << shown.width << "x"
                                      << shown.height << " on a work area of " << area.width << "x" << area.height;
  }

  BoxLog log;
  wxLog* m_oldLog = nullptr;
  std::unique_ptr<testsupport::ToolkitWatch> m_watch;
};

// A tour of windows: GTK prints nothing about their layout on it, from the
// time the main window is up.
class TourFixture : public DailyFixture {
 protected:
  void SetUp() override {
    DailyFixture::SetUp();
    WatchToolkit();
  }
  void TearDown() override {
    EndToolkitWatch();
    DailyFixture::TearDown();
  }
  // A TBX file of code lists in the test's folder, each concept in a
  // hundred and more languages (bench's shape of a publications office's).
  std::wstring WriteManyLanguageTermbase(const std::string& name, int concepts) {
    const std::wstring path = Write(name, "");
    FILE* f = fopen(tToUTF8(path).c_str(), "wb");
    EXPECT_NE(f, nullptr) << name;
    if (!f) return path;
    long long sections = 0;
    bench::shaped::WriteManyLanguageTbx(f, concepts, sections);
    fclose(f);
    return path;
  }
  // The row of the open termbase's list whose concept holds the most
  // children (its languages), and how many (0 without a list).
  std::pair<int, int> LargestConceptRow() {
    int largest = 0, most = 0;
    if (!Window()) return {0, 0};
    const tcSectionList& rows = Window()->Model().List();
    for (int r = 0; r < rows.NumRows(); ++r)
      if (tcEntry* e = rows.RowEntry(r); e && e->GetNumChildren() > most) {
        most = e->GetNumChildren();
        largest = r;
      }
    return {largest, most};
  }
};

}  // namespace daily
