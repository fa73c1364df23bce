#pragma once
// Starts wxWidgets once for a GUI test program (on the Xvfb display): add
// it with ::testing::AddGlobalTestEnvironment in exactly one file.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/main/SubsystemServices.h"
#include "app/main/WindowGraphics.h"
#include "common/ui/SvgImageHandler.h"
#include "support/TestContext.h"

// Starts wxWidgets on the display with a new application object from
// make(). The virtual display may refuse a connection for a moment while
// many test programs start on it at once: a few tries, then false. A failed
// try logs why; with the application object already there the default
// target would be the GUI one, and the next, successful start would flush
// it into a message box that nobody closes. So every try logs to stderr.
//
// A program whose test files each add an environment starts wxWidgets once:
// the first start counts, later ones only count; EndWxForTests cleans up
// after the last.
inline int& WxStartsForTests() {
  static int starts = 0;
  return starts;
}
// The toolkit's assertions: on the main thread its own handler shows a
// dialog that waits for a click nobody makes, and the test program hangs
// until ctest ends it. Here such an assertion fails the test running, with
// the toolkit's message and where it was raised; on another thread, or
// outside a test (the toolkit's start and clean-up), it is printed, as the
// toolkit's handler does where it shows no dialog.
inline void FailTestOnToolkitAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                                       const wxString& msg) {
  const std::string text = std::string(file.utf8_str()) + ":" + std::to_string(line) + " in " +
                           std::string(func.utf8_str()) + ": assertion \"" + std::string(cond.utf8_str()) + "\" failed" +
                           (msg.empty() ? std::string() : ": " + std::string(msg.utf8_str()));
  std::fprintf(stderr, "toolkit assertion: %s\n", text.c_str());
  std::fflush(stderr);
  if (wxIsMainThread() && ::testing::UnitTest::GetInstance()->current_test_info())
    ADD_FAILURE() << "the toolkit asserted: " << text;
}

inline bool StartWxForTests(wxApp* (*make)()) {
  if (WxStartsForTests() > 0) {
    ++WxStartsForTests();
    return true;
  }
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  // The windows draw as in the program: without GL in this process.
  tKeepGLOutOfTheWindowProcess();
  wxSetAssertHandler(&FailTestOnToolkitAssertion);
  for (int attempt = 1; attempt <= 5; ++attempt) {
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxApp::SetInstance(make());
    if (wxEntryStart(argc, argv)) {
      tRestoreGLEnvironment();
      tDrawThemeMarksFromPictures();
      // Toolkit messages go to stderr: a message box nobody closes would
      // hang the test program at clean-up.
      delete wxLog::SetActiveTarget(new wxLogStderr);
      // Pictures load as they do in the program.
      wxInitAllImageHandlers();
      tInstallSvgImageHandler();
      // The windows' side of the subsystems' services, as start-up installs
      // it (messages and questions stay with each test's doubles).
      tInstallSubsystemServices();
      ++WxStartsForTests();
      return true;
    }
    wxMilliSleep(200 * attempt);
  }
  return false;
}

inline void EndWxForTests() {
  if (WxStartsForTests() > 0 && --WxStartsForTests() == 0) wxEntryCleanup();
}

// The names in the working directory (where ctest runs the program): a
// test writes into its own folders, never there.
inline std::set<std::string> WorkingDirectoryEntries() {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path(ec), ec))
    names.insert(e.path().filename().string());
  return names;
}
inline std::set<std::string>& WorkingDirectoryAtStart() {
  static std::set<std::string> names;
  return names;
}

// The folder the window tests' screenshots go to, the build folder's
// "screenshots": made before the working directory is looked at, so that a
// program run from the build folder leaves nothing new there.
inline std::string ScreenshotFolder() { return std::string(NOMYRA_BINARY_DIR) + "/screenshots"; }
inline void MakeScreenshotFolder() {
  std::error_code ec;
  std::filesystem::create_directories(ScreenshotFolder(), ec);
}

class WxTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const bool first = WxStartsForTests() == 0;
    if (first) {
      MakeScreenshotFolder();
      WorkingDirectoryAtStart() = WorkingDirectoryEntries();
    }
    // Nothing a window test clicks opens a browser, a mail program or a
    // file's viewer on the machine that runs it: launches are logged as not
    // started, as they are for a session without user interaction. A test of
    // the launch itself lets it through for its own scope.
    setenv("NOMYRA_NO_SHELL", "1", 0);
    ASSERT_TRUE(StartWxForTests([]() -> wxApp* { return new wxApp; })) << "no connection to the display after 5 tries";
    if (first) wxTheApp->CallOnInit();
  }
  void TearDown() override {
    EndWxForTests();
    if (WxStartsForTests() > 0) return;
    std::string left;
    for (const std::string& name : WorkingDirectoryEntries())
      if (!WorkingDirectoryAtStart().count(name)) left += " \"" + name + "\"";
    EXPECT_EQ(left, "") << "the tests left these in the working directory instead of their own folders";
  }
};

// The same, with an in-memory settings store in the context for the whole
// program, so window code that reads and writes settings touches no file.
class WxTestEnvironmentWithSettings : public WxTestEnvironment {
 public:
  void SetUp() override {
    WxTestEnvironment::SetUp();
    m_context.reset(new tcTestContext);
    m_context->UseSettings();
  }
  void TearDown() override {
    m_context.reset();
    WxTestEnvironment::TearDown();
  }

 private:
  std::unique_ptr<tcTestContext> m_context;
};

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/window.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>
#include <type_traits>
#include <functional>
#include <vector>

namespace testsupport {
// The pixels of a rectangle of the display ($DISPLAY) as they are now, read
// from the X server itself (the toolkit's screen context hands back an old
// picture on later calls): rows top down, three bytes (R, G, B) a pixel.
// False when the display can't be opened or the rectangle read
// (TestSupport.cpp).
bool CaptureScreen(int x, int y, int width, int height, std::vector<unsigned char>& rgb);
// Whether the X window (its id) is mapped and viewable on the display's
// server as it is now: false when it is not, or the display can't be opened.
bool XWindowViewable(unsigned long window);
// Whether the X window upper stands above lower in the screen's stacking
// (the root's children that hold them, the window manager's frames where
// one runs): false when either is not on the screen.
bool XStacksAbove(unsigned long upper, unsigned long lower);
}  // namespace testsupport

namespace uitest {

// Runs the event loop until done() or the time (ms) is up; true when done.
inline bool PumpUntil(const std::function<bool()>& done, long ms = 20000) {
  wxGUIEventLoop loop;
  wxEventLoopActivator active(&loop);
  wxStopWatch sw;
  while (!done()) {
    if (sw.Time() > ms) return false;
    while (loop.Pending()) loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    wxMilliSleep(5);
  }
  return true;
}

// Runs what was posted to run once the event loop is back (a command posted
// to the main window, a call after), so that it acts in the test that
// posted it and not in a later one; true when nothing is left.
inline bool RunPosted(long ms = 10000) {
  return PumpUntil([] { return !wxTheApp->HasPendingEvents(); }, ms);
}

// The choice's entry of that text chosen as the user chooses it: selected,
// and its event sent to the choice's handlers; false where it has none.
inline bool Choose(wxChoice* c, const wxString& entry) {
  const int i = c->FindString(entry, true);
  if (i < 0) return false;
  c->SetSelection(i);
  wxCommandEvent e(wxEVT_CHOICE, c->GetId());
  e.SetInt(i);
  e.SetString(c->GetString(i));
  e.SetEventObject(c);
  c->GetEventHandler()->ProcessEvent(e);
  return true;
}

// A key event of the given type, code and modifiers.
inline wxKeyEvent Key(wxEventType type, int code, bool ctrl = false, bool alt = false, bool shift = false,
                      wxChar uni = WXK_NONE) {
  wxKeyEvent e(type);
  e.m_keyCode = code;
  e.m_uniChar = uni;
  e.SetControlDown(ctrl);
  e.SetAltDown(alt);
  e.SetShiftDown(shift);
  return e;
}

// Where the toolkit has placed the window in its parent (its allocation),
// which is what it draws at; a window it never placed stays at (-1, -1)
// and 1 x 1 whatever the program asked. Empty where it can't say.
inline wxRect ToolkitRect(wxWindow* w) {
#ifdef __WXGTK__
  struct tsAllocation {
    int x, y, width, height;
  };
  using tAllocation = void (*)(GtkWidget*, tsAllocation*);
  static const auto allocation = reinterpret_cast<tAllocation>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
  if (!allocation || !w || !w->GetHandle()) return wxRect();
  tsAllocation a{};
  allocation(w->GetHandle(), &a);
  return wxRect(a.x, a.y, a.width, a.height);
#else
  return wxRect();
#endif
}

// Whether the toolkit shows the window's scroll bar of that orientation.
inline bool ToolkitShowsScrollbar(wxWindow* w, wxOrientation orient) {
#ifdef __WXGTK__
  // A scrolled window hides a bar it needs not as its child, not as a
  // window of its own.
  using tFlag = int (*)(GtkWidget*);
  static const auto visible = reinterpret_cast<tFlag>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
  static const auto childVisible = reinterpret_cast<tFlag>(dlsym(RTLD_DEFAULT, "gtk_widget_get_child_visible"));
  GtkRange* range = w ? w->m_scrollBar[orient == wxVERTICAL ? wxWindow::ScrollDir_Vert : wxWindow::ScrollDir_Horz]
                      : nullptr;
  GtkWidget* bar = reinterpret_cast<GtkWidget*>(range);
  return visible && childVisible && bar && visible(bar) != 0 && childVisible(bar) != 0;
#else
  return w && w->GetScrollThumb(orient) < w->GetScrollRange(orient);
#endif
}

// The window inside top that holds the keyboard as the toolkit has it (the
// innermost one whose widget holds GTK's focus widget), or null. wxWidgets
// can't always say: a wxChoice gets no focus event in wxGTK, its button
// takes the keyboard, and wxWindow::FindFocus() answers null meanwhile.
inline wxWindow* ToolkitFocusIn(wxWindow* top) {
#ifdef __WXGTK__
  using tFocus = GtkWidget* (*)(GtkWidget*);
  using tAncestor = int (*)(GtkWidget*, GtkWidget*);
  static const auto focusOf = reinterpret_cast<tFocus>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
  static const auto isAncestor = reinterpret_cast<tAncestor>(dlsym(RTLD_DEFAULT, "gtk_widget_is_ancestor"));
  GtkWidget* focus = top && top->GetHandle() && focusOf ? focusOf(top->GetHandle()) : nullptr;
  if (!focus || !isAncestor) return nullptr;
  std::function<wxWindow*(wxWindow*)> find = [&](wxWindow* w) -> wxWindow* {
    for (wxWindow* c : w->GetChildren())
      if (!c->IsTopLevel() && c->GetHandle() && (c->GetHandle() == focus || isAncestor(focus, c->GetHandle())))
        if (wxWindow* inner = find(c)) return inner;
    return w == top ? nullptr : w;
  };
  return find(top);
#else
  return wxWindow::FindFocus();
#endif
}

// Where the display shows the window. A top-level window is where the
// toolkit's own window for it stands, with the window manager's frame: a
// native message box is a GTK dialog that wxWidgets never places (its
// rectangle stays empty), and a window manager may place a window
// elsewhere than it asked. Other windows are where wxWidgets put them.
inline wxRect ShownScreenRect(wxWindow* w) {
#ifdef __WXGTK__
  struct tsRect {
    int x, y, width, height;
  };
  using tWindowOf = void* (*)(GtkWidget*);
  using tExtents = void (*)(void*, tsRect*);
  static const auto windowOf = reinterpret_cast<tWindowOf>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static const auto extents = reinterpret_cast<tExtents>(dlsym(RTLD_DEFAULT, "gdk_window_get_frame_extents"));
  void* shown = w && w->IsTopLevel() && w->GetHandle() && windowOf ? windowOf(w->GetHandle()) : nullptr;
  if (shown && extents) {
    tsRect r{};
    extents(shown, &r);
    if (r.width > 0 && r.height > 0) return wxRect(r.x, r.y, r.width, r.height);
  }
#endif
  return w ? w->GetScreenRect() : wxRect();
}

#ifdef __WXGTK__
// The toolkit's calls the helpers below make, looked up in the process (a
// test program links GTK through wxWidgets only); null where one is missing.
struct tsGtkCalls {
  using tDraw = int (*)(GtkWidget*, void*, void*);
  void* (*windowOf)(GtkWidget*) = nullptr;             // gtk_widget_get_window
  unsigned long (*xid)(void*) = nullptr;               // gdk_x11_window_get_xid
  void (*queueDraw)(GtkWidget*) = nullptr;             // gtk_widget_queue_draw
  unsigned long (*connect)(void*, const char*, tDraw, void*, void*, int) = nullptr;  // g_signal_connect_data
  void (*disconnect)(void*, unsigned long) = nullptr;  // g_signal_handler_disconnect
  void* (*displayOf)(void*) = nullptr;                 // gdk_window_get_display
  void (*sync)(void*) = nullptr;                       // gdk_display_sync
  bool Complete() const { return windowOf && xid && queueDraw && connect && disconnect && displayOf && sync; }
};
inline const tsGtkCalls& GtkCalls() {
  static const tsGtkCalls calls = [] {
    tsGtkCalls c;
    auto find = [](auto& fn, const char* name) { fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(RTLD_DEFAULT, name)); };
    find(c.windowOf, "gtk_widget_get_window");
    find(c.xid, "gdk_x11_window_get_xid");
    find(c.queueDraw, "gtk_widget_queue_draw");
    find(c.connect, "g_signal_connect_data");
    find(c.disconnect, "g_signal_handler_disconnect");
    find(c.displayOf, "gdk_window_get_display");
    find(c.sync, "gdk_display_sync");
    return c;
  }();
  return calls;
}
#endif

// Whether the top-level window stands drawn on the display: its toolkit
// window is viewable on the X server (a window asked to show may be mapped
// there a while later, and till then the display shows what stood there
// before, the main window behind a message box), and the toolkit has drawn
// it since (a draw asked for once it is viewable, waited for), its drawing
// on the server. False after ms without; true where the toolkit is not
// GTK, which can't be asked. The display is X's, as CaptureScreen reads it.
inline bool ShownDrawn(wxWindow* w, long ms) {
#ifdef __WXGTK__
  const tsGtkCalls& gtk = GtkCalls();
  GtkWidget* widget = w && w->IsTopLevel() ? w->GetHandle() : nullptr;
  if (!gtk.Complete() || !widget) return true;
  wxStopWatch waited;
  const auto left = [&] { return std::max(1L, ms - waited.Time()); };
  // The toolkit's window is made as the window is first shown.
  if (!PumpUntil([&] { return gtk.windowOf(widget) != nullptr; }, ms)) return false;
  void* shown = gtk.windowOf(widget);
  const unsigned long window = gtk.xid(shown);
  if (!PumpUntil([&] { return testsupport::XWindowViewable(window); }, left())) return false;
  int draws = 0;
  const tsGtkCalls::tDraw counted = [](GtkWidget*, void*, void* count) {
    ++*static_cast<int*>(count);
    return 0;
  };
  constexpr int kConnectAfter = 1;  // G_CONNECT_AFTER: once the window has drawn itself
  const unsigned long handler = gtk.connect(widget, "draw", counted, &draws, nullptr, kConnectAfter);
  gtk.queueDraw(widget);
  const bool drawn = PumpUntil([&] { return draws > 0; }, left());
  gtk.disconnect(widget, handler);
  // What it drew reached the server.
  gtk.sync(gtk.displayOf(shown));
  return drawn;
#else
  (void)w;
  (void)ms;
  return true;
#endif
}

// Whether the top-level window upper stands above lower on the display (in
// the X server's stacking of the screen's windows, each in the window
// manager's frame where one runs), once what the toolkit asked of the
// server has reached it; true where the toolkit is not GTK.
inline bool StandsAbove(wxWindow* upper, wxWindow* lower) {
#ifdef __WXGTK__
  const tsGtkCalls& gtk = GtkCalls();
  if (!gtk.Complete()) return true;
  void* up = upper && upper->GetHandle() ? gtk.windowOf(upper->GetHandle()) : nullptr;
  void* down = lower && lower->GetHandle() ? gtk.windowOf(lower->GetHandle()) : nullptr;
  if (!up || !down) return false;
  gtk.sync(gtk.displayOf(up));
  return testsupport::XStacksAbove(gtk.xid(up), gtk.xid(down));
#else
  (void)upper;
  (void)lower;
  return true;
#endif
}

// The window's pixels as the screen shows them, into ScreenshotFolder() (after paintMs for the window and its web views to paint).
// A top-level window is raised first, a message box as well, and waited
// for till it stands drawn on the display (ShownDrawn): the picture is of
// it, not of the main window that stood above it or behind it.
inline void Screenshot(wxWindow* w, const char* name, long paintMs = 1500) {
  w->Raise();
  if (w->IsTopLevel() && w->IsShown()) ASSERT_TRUE(ShownDrawn(w, 10000)) << "the window did not come up drawn on the display: " << name;
  wxStopWatch painted;
  PumpUntil([&] { return painted.Time() > paintMs; }, paintMs + 4000);
  w->Update();
  // What the display shows of it: a window partly off the screen is taken
  // as far as it is in sight.
  const wxRect r = ShownScreenRect(w).Intersect(wxRect(wxGetDisplaySize()));
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(testsupport::CaptureScreen(r.x, r.y, r.width, r.height, rgb)) << "the display was not read: " << name;
  wxImage shot(r.width, r.height, false);
  std::copy(rgb.begin(), rgb.end(), shot.GetData());
  MakeScreenshotFolder();
  EXPECT_TRUE(shot.SaveFile(wxString::FromUTF8(ScreenshotFolder() + "/" + name), wxBITMAP_TYPE_PNG)) << name;
}

// Answers the modal dialogs shown meanwhile, one function per dialog in
// order (called once the dialog runs); dialogs beyond the list are
// cancelled.
class ModalAnswers : public wxModalDialogHook {
 public:
  explicit ModalAnswers(std::vector<std::function<void(wxDialog*)>> answers) : m_answers(std::move(answers)) {
    Register();
  }
  ~ModalAnswers() override { Unregister(); }
  std::vector<wxString> titles;

 protected:
  int Enter(wxDialog* dialog) override {
    titles.push_back(dialog->GetTitle());
    std::function<void(wxDialog*)> f = m_next < m_answers.size() ? m_answers[m_next] : [](wxDialog* d) {
      wxCommandEvent e(wxEVT_BUTTON, wxID_CANCEL);
      e.SetEventObject(d->FindWindow(wxID_CANCEL) ? d->FindWindow(wxID_CANCEL) : d);
      d->GetEventHandler()->ProcessEvent(e);
    };
    ++m_next;
    dialog->CallAfter([f, dialog] { f(dialog); });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

 private:
  std::vector<std::function<void(wxDialog*)>> m_answers;
  size_t m_next = 0;
};

// The toolkit's messages (warnings, errors, notices) logged while the object
// lives, one a line: in the program each one of the main thread ends in a
// message box.
class ToolkitMessages : public wxLog {
 public:
  ToolkitMessages() : m_previous(wxLog::SetActiveTarget(this)) {}
  ~ToolkitMessages() override { wxLog::SetActiveTarget(m_previous); }
  ToolkitMessages(const ToolkitMessages&) = delete;
  ToolkitMessages& operator=(const ToolkitMessages&) = delete;
  const std::string& Text() const { return m_text; }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
    if (level <= wxLOG_Message) m_text += std::string(msg.utf8_str()) + "\n";
  }

 private:
  wxLog* m_previous;
  std::string m_text;
};

}  // namespace uitest
