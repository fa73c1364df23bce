// The application object's event filter and idle handler, the hamburger
// menu on real menus, browser windows and the deletion progress window,
// under a display.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <algorithm>

#include <set>

#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/progdlg.h>

#include <fstream>
#include <memory>

#include "../WindowTestSupport.h"
#include "app/IdleWork.h"
#include "app/Options.h"
#include "app/PreferenceDeclarations.h"
#include "app/Preferences.h"
#include "app/ui/BrowserWindow.h"
#include "app/ui/CommandMenus.h"
#include "app/ui/ControllerCommandsUI.h"
#include "app/HamburgerMenu.h"
#include "app/ui/HamburgerMenu.h"
#include "common/CommandRegistry.h"
#include "app/main/PlovdarApp.h"
#include "app/main/CoreServices.h"
#include "app/main/WindowServices.h"
#include "fendcore/app/Progress.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/misc/ModuleManager.h"
#include "fendcore/script/Lua.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/script/Trust.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

// The real application object, without its start-up.
class WxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(StartWxForTests([]() -> wxApp* { return new PlovdarApp; })) << "no connection to the display";
  }
  void TearDown() override { EndWxForTests(); }
};
const auto* const g_envAppWiringTest = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

// A main window as the controller sees it.
class tcTestFrame : public wxFrame, public tcFakeFrame {
 public:
  tcTestFrame() : wxFrame(nullptr, wxID_ANY, "main") {}
  tcModuleManager* GetFrameModuleManager() override { return withModules ? &modules : nullptr; }
  tcModuleManager modules;
  bool withModules = true;
};

class AppWiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The menus' words are the shipped catalogue's.
    ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
    frame = new tcTestFrame;
    panel = new wxPanel(frame);
    frame->Show();
    controller.reset(new tcController);
    controller->ControllerFrameInit(frame);
    tSetController(controller.get());
  }
  void TearDown() override {
    tSetController(nullptr);
    controller.reset();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    tApp()->SetNoUserInteraction(false);
  }
  tcTestFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  std::unique_ptr<tcController> controller;
};

wxKeyEvent Key(wxEventType type, int code, bool ctrl, bool shift) {
  wxKeyEvent k(type);
  k.m_keyCode = code;
  k.SetControlDown(ctrl);
  k.SetShiftDown(shift);
  k.SetEventObject(nullptr);
  return k;
}

TEST_F(AppWiringTest, InputEventsRecordActivityAndScriptKeysAreConsumed) {
  // A last activity long past: an event that counts replaces it, one that
  // does not leaves it (no clock between the events to tell them apart).
  const wxDateTime mark(1, wxDateTime::Jan, 2000);
  tApp()->SetLastActivity(mark);
  wxKeyEvent up = Key(wxEVT_KEY_UP, 'A', false, false);
  panel->GetEventHandler()->ProcessEvent(up);
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  panel->GetEventHandler()->ProcessEvent(wheel);
  EXPECT_TRUE(tApp()->GetLastActivity().IsEqualTo(mark)) << "releases and the wheel do not count";
  wxMouseEvent motion(wxEVT_MOTION);
  panel->GetEventHandler()->ProcessEvent(motion);
  ASSERT_TRUE(tApp()->GetLastActivity().IsValid());
  EXPECT_TRUE(tApp()->GetLastActivity().IsLaterThan(mark)) << "a motion counts";

  ASSERT_TRUE(tLuaInit());
  const std::vector<KeyboardShortcut> saved = tInterfaceOptions().m_aShortcuts;
  KeyboardShortcut f5;
  f5.nKeyCode = WXK_F5;
  f5.bCtrl = true;
  f5.sText = L"$LUA$:function main() print('shortcut ran') end";
  tInterfaceOptions().m_aShortcuts = {f5};
  int seen = 0;
  panel->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent&) { ++seen; });
  tcLua::ClearCapturedOutput();
  wxKeyEvent ctrlF5 = Key(wxEVT_KEY_DOWN, WXK_F5, true, false);
  panel->GetEventHandler()->ProcessEvent(ctrlF5);
  EXPECT_EQ(seen, 0) << "the script consumed the key press";
  EXPECT_NE(tcLua::GetCapturedOutput().find(L"shortcut ran"), std::wstring::npos);
  wxKeyEvent ctrlShiftF5 = Key(wxEVT_KEY_DOWN, WXK_F5, true, true);
  panel->GetEventHandler()->ProcessEvent(ctrlShiftF5);
  EXPECT_EQ(seen, 1) << "Ctrl+Shift+F5 goes on to the window";
  tInterfaceOptions().m_aShortcuts = saved;
}

TEST_F(AppWiringTest, IdleRunsOneBufferedCallPerPassAndStopsAskingWhenDone) {
  std::vector<int> ran;
  for (int i = 1; i <= 3; ++i) tServerCallBuffer().Add([&ran, i] { ran.push_back(i); });
  // No window of the test asks for more idle time, so what ProcessIdle
  // answers is the application's own request.
  EXPECT_TRUE(wxTheApp->ProcessIdle());
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_TRUE(wxTheApp->ProcessIdle());
  EXPECT_FALSE(wxTheApp->ProcessIdle());
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(wxTheApp->ProcessIdle()) << "nothing waiting: no more idle events asked for";
}

wxMenuItem* FindEntry(wxMenu* menu, const wxString& submenu, const wxString& label) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (submenu.empty() && !item->IsSubMenu() && item->GetItemLabelText() == label) return item;
    if (item->IsSubMenu() && item->GetItemLabelText() == submenu)
      for (wxMenuItem* sub : item->GetSubMenu()->GetMenuItems())
        if (sub->GetItemLabelText() == label) return sub;
  }
  return nullptr;
}

TEST_F(AppWiringTest, HamburgerEntriesAreRoutedThroughTheRootMenu) {
  // The main window here is the controller's alone, no main window of the
  // windows' list: the unattended windows' service remakes its toolbars.
  tcScopedService<tiControllerWindows> windows(std::make_shared<tiControllerWindows>());
  tcOptions* store = tOptions();
  tInitUserPreferenceProperties(store);
  store->SetInt(L"/UserInterface", L"MainToolbarIconSize", 24);
  wxMenu menu;
  tcEvtHandlerTest handler;
  controller->PopulateHamburgerMenuItems(&menu, &handler, nullptr);
  controller->PopulateHamburgerMenuItems(nullptr, &handler, nullptr);
  wxMenuItem* def = FindEntry(&menu, "Main toolbar icon size", "Default (auto size)");
  wxMenuItem* s16 = FindEntry(&menu, "Main toolbar icon size", "16");
  ASSERT_TRUE(def && s16);
  EXPECT_TRUE(def->IsCheckable() && def->IsChecked());
  EXPECT_FALSE(s16->IsChecked());
  EXPECT_EQ(def->GetHelp(), "Default (auto size based on available width and other factors)");

  wxCommandEvent choose(wxEVT_MENU, s16->GetId());
  EXPECT_TRUE(menu.ProcessEvent(choose));
  EXPECT_EQ(store->GetInt(L"/UserInterface", L"MainToolbarIconSize", 0), 16u);
  EXPECT_EQ(frame->toolbars, 1);
  EXPECT_EQ(frame->sectionRebuilds, 1);

  // The plain entry builder: nothing without a target menu or for a name
  // no command has.
  EXPECT_EQ(tAddQuickSettingsEntry(&menu, nullptr, "quick.main_icons.16", false, false, nullptr), wxID_NONE);
  EXPECT_EQ(tAddQuickSettingsEntry(&menu, &menu, "quick.nothing", false, false, nullptr), wxID_NONE);
  // An entry of no label of its own (the popup's last, Cancel) shows its
  // command's catalogue text.
  const int cancel = tAddQuickSettingsEntry(&menu, &menu, "quick.cancel", false, false, nullptr);
  ASSERT_NE(nullptr, menu.FindItem(cancel));
  EXPECT_EQ("Cancel", menu.FindItem(cancel)->GetItemLabelText());
}

// Every entry of the quick-settings menu is a command of the registry: the
// entry shows the command's label and help under its id, and a script runs
// the same command by its name.
TEST_F(AppWiringTest, QuickSettingsEntriesAreRegisteredCommands) {
  tcOptions* store = tOptions();
  tInitUserPreferenceProperties(store);
  store->SetInt(L"/UserInterface", L"PreviewToolbarIconSize", 0);
  wxMenu menu;
  tcEvtHandlerTest handler;
  controller->PopulateHamburgerMenuItems(&menu, &handler, nullptr);
  const std::vector<int> ids = tMenuCommandIds(&menu);
  ASSERT_GT(ids.size(), 20u) << "the menu was not built";
  std::set<std::string> names;
  for (int id : ids) {
    wxMenuItem* item = menu.FindItem(id);
    ASSERT_NE(item, nullptr);
    const tsCommand* command = tCommands().Find(id);
    ASSERT_NE(command, nullptr) << item->GetItemLabelText() << " has no command";
    EXPECT_EQ(wxString(tCommandLabel(*command)), item->GetItemLabelText()) << command->name;
    EXPECT_EQ(wxString(tCommandHelp(*command)), item->GetHelp()) << command->name;
    EXPECT_TRUE(command->HasHandler()) << command->name;
    EXPECT_TRUE(names.insert(command->name).second) << command->name << " twice";
  }
  // Run by name, an entry does what choosing it does.
  EXPECT_EQ(tCommands().Run("quick.preview_icons.32"), teCommandRun::Ran);
  EXPECT_EQ(store->GetInt(L"/UserInterface", L"PreviewToolbarIconSize", 0), 32u);
  EXPECT_EQ(tCommands().Run("quick.preview_icons.default"), teCommandRun::Ran);
  EXPECT_EQ(store->GetInt(L"/UserInterface", L"PreviewToolbarIconSize", 32), 0u);
}

// The stress tester chooses among the quick-settings entries: never the
// preview's print, which waits for the user in the system's print dialog
// (a run that chose it waited there for good); every other entry it may.
TEST_F(AppWiringTest, TheStressTesterNeverChoosesAQuickSettingThatWaitsForTheUser) {
  // The preview's print is a command of the section windows, there with
  // one: a stand-in, declared as the window declares it.
  const char owner = 0;
  {
    tcCommandDeclarations d(tCommands(), &owner);
    d.Add(kPreviewPrintCommand).Text(L"Print Preview Area contents").Popup().Run([](const tsCommandContext&, int) {});
  }
  std::vector<std::string> journal;
  tcFakeSection section("S", nullptr, nullptr, &journal);
  wxMenu menu;
  tcEvtHandlerTest handler;
  controller->PopulateHamburgerMenuItems(&menu, &handler, &section);
  const std::vector<int> all = tMenuCommandIds(&menu);
  const std::vector<int> pickable = tMenuCommandIdsNotWaiting(&menu);
  ASSERT_GT(all.size(), 20u) << "the menu was not built";
  std::set<std::string> left;
  for (int id : all)
    if (std::find(pickable.begin(), pickable.end(), id) == pickable.end())
      left.insert(tCommands().Find(id) ? tCommands().Find(id)->name : std::to_string(id));
  EXPECT_EQ(std::set<std::string>{kPreviewPrintCommand}, left);
  EXPECT_EQ(all.size(), pickable.size() + 1);
  tCommands().RemoveOwner(&owner);
}

// With two main windows, the quick-settings menu and a script key of one
// act on that window's selected section window, not on the one the
// controller's main window has selected.
TEST_F(AppWiringTest, TheMenuAndTheScriptKeyOfAMainWindowActOnItsOwnSectionWindow) {
  tcDocument doc;
  doc.CreateEmptyPlovDTD();
  ASSERT_TRUE(doc.CreateDoc(L"Two windows"));
  tcLanguage* section = doc.GetDictionary()->AddLanguage(L"A");
  tcEntry* entry = testsupport::AddTestEntry(doc, section, doc.GetDTD()->FindElementByID(4), L"own");
  std::vector<std::string> journal;
  tcFakeSection mine("mine", &doc, section, &journal), theirs("theirs", &doc, section, &journal);
  mine.selected = entry;  // the controller's window's selected window has no entry
  tcTestFrame* other = new tcTestFrame;
  wxPanel* inOther = new wxPanel(other);
  other->Show();
  frame->selected = &theirs;
  other->selected = &mine;
  // The host's state, as the main window names it: the section window that
  // chose the command.
  const char host = 0;
  tCommands().SetStateSource(&host, [] {
    tsCommandState state;
    state.target = tCommands().ChosenTarget();
    state.document = state.sectionWindow = state.target != nullptr;
    return state;
  });

  wxMenu menu;
  tcEvtHandlerTest handler;
  controller->PopulateHamburgerMenuItems(&menu, &handler, other->GetSelectedSectionWindowBase());
  wxMenuItem* copy = FindEntry(&menu, "", "Preview Area copy");
  ASSERT_NE(nullptr, copy);
  wxCommandEvent choose(wxEVT_MENU, copy->GetId());
  EXPECT_TRUE(menu.ProcessEvent(choose));
  EXPECT_EQ(journal, std::vector<std::string>{"mine: view " + std::to_string(static_cast<int>(tPreviewCopy))});

  ASSERT_TRUE(tLuaInit());
  const std::vector<KeyboardShortcut> saved = tInterfaceOptions().m_aShortcuts;
  KeyboardShortcut f6;
  f6.nKeyCode = WXK_F6;
  f6.bCtrl = true;
  f6.sText = L"$LUA$:function main() print('entry', gCurrentEntry ~= nil) end";
  tInterfaceOptions().m_aShortcuts = {f6};
  for (wxWindow* keyedIn : {static_cast<wxWindow*>(inOther), static_cast<wxWindow*>(panel)}) {
    SCOPED_TRACE(keyedIn == inOther ? "in the other main window" : "in the controller's main window");
    tcLua::ClearCapturedOutput();
    wxKeyEvent key = Key(wxEVT_KEY_DOWN, WXK_F6, true, false);
    key.SetEventObject(keyedIn);
    keyedIn->GetEventHandler()->ProcessEvent(key);
    EXPECT_NE(tcLua::GetCapturedOutput().find(keyedIn == inOther ? L"entry\ttrue" : L"entry\tfalse"), std::wstring::npos)
        << tcLua::GetCapturedOutput();
  }
  tInterfaceOptions().m_aShortcuts = saved;
  tCommands().RemoveOwner(&host);
  frame->selected = nullptr;
  other->Destroy();
  wxTheApp->ProcessPendingEvents();
}

TEST_F(AppWiringTest, UnattendedPopupsNeverShowAndLeaveTheWindowAsItWas) {
  wxEvtHandler* before = frame->GetEventHandler();
  // The menu entries reach no real server.
  tcScopedService<tiControllerWindows> noServer(std::make_shared<tiControllerWindows>());
  tSetStressTestRunning(true);
  std::srand(1);
  controller->PopupHamburgerMenu(frame, nullptr);  // five random entries run, no menu shows
  EXPECT_EQ(frame->GetEventHandler(), before);
  tSetStressTestRunning(false);
  tApp()->SetNoUserInteraction(true);
  controller->PopupHamburgerMenu(frame, nullptr);
  EXPECT_EQ(frame->GetEventHandler(), before);
}

TEST_F(AppWiringTest, OneBrowserWindowPerAddress) {
  const std::string page = std::string(NOMYRA_BINARY_DIR) + "/browser-test.html";
  std::ofstream(page) << "<html><body>local page</body></html>";
  const std::string address = "file://" + page;
  tOpenBrowser(frame, address);
  tcModule* first = frame->modules.FindNamedModule(L"browser:" + wxString(address).ToStdWstring());
  ASSERT_NE(first, nullptr);
  wxWeakRef<wxWindow> firstWindow(static_cast<tcModule_wxWindow*>(first)->GetWindow());
  ASSERT_TRUE(firstWindow);
  EXPECT_EQ(firstWindow->GetParent(), frame);
  tOpenBrowser(frame, address);
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();  // destroys windows closed meanwhile
  EXPECT_EQ(frame->modules.GetNumNamedModules(), 1u);
  EXPECT_FALSE(firstWindow) << "the first window was closed";

  frame->withModules = false;
  tOpenBrowser(frame, "file:///elsewhere.html");
  EXPECT_EQ(frame->modules.GetNumNamedModules(), 1u);
  frame->modules.CleanUp();
}

TEST_F(AppWiringTest, DeletingTaggedEntriesShowsProgressAndDeletes) {
  tsServices services = tWindowServices();
  auto messages = std::make_shared<tcRecordingMessages>();
  messages->answer = wxYES;
  services.messages = messages;
  tcScopedServices scope(services);
  tcDocument doc;
  doc.CreateEmptyPlovDTD();
  ASSERT_TRUE(doc.CreateDoc(L"Progress"));
  tcLanguage* section = doc.GetDictionary()->AddLanguage(L"A");
  for (int i = 0; i < 20; ++i) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->FindElementByID(4)));
    e->SetLemmaSign(L"w" + std::to_wstring(i));
    ASSERT_TRUE(section->InsertEntry(e));
  }
  std::vector<std::string> journal;
  tcFakeSection window("A", &doc, section, &journal);
  for (tcEntry* e : window.rows) window.tags.insert(e->GetID());
  tAddZVWindow(&window);
  controller->DeleteTaggedEntries(&doc);
  tRemoveZVWindow(&window);
  EXPECT_EQ(messages->asked.size(), 1u);
  EXPECT_EQ(section->GetNumEntries(), 0);
  EXPECT_EQ(journal.size(), 21u);
}

wxGenericProgressDialog* ShownProgressWindow() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<wxGenericProgressDialog*>(w); dialog && w->IsShown()) return dialog;
  return nullptr;
}

std::vector<std::wstring> ButtonLabels(wxWindow* window) {
  std::vector<std::wstring> labels;
  for (wxWindow* child : window->GetChildren())
    if (dynamic_cast<wxButton*>(child) && child->IsShown()) labels.push_back(child->GetLabel().ToStdWstring());
  return labels;
}

// The program's style words, among them that of a save into another data
// source (227: abort, skip, times, no hiding of its own): whatever the
// style, the window goes when the work reaches its end (left up, the last
// update waited in a modal loop for the user's Close while the save held
// the document's write lock), and it has no Skip button, which no work
// could hear of (it greyed itself and did nothing).
TEST_F(AppWiringTest, AProgressWindowGoesAtTheEndWithoutWaitingForTheUser) {
  tcScopedServices scope(tWindowServices());
  tApp()->SetNoUserInteraction(false);
  for (int style : {7, 15, 227, 231, 237, 239}) {
    SCOPED_TRACE("style " + std::to_string(style));
    uitest::ModalAnswers closer({});  // any modal window is cancelled and noted
    {
      tcProgressDialog progress;
      progress.Init(L"Saving", std::wstring(107, L' '), 100, style);
      ASSERT_TRUE(progress.HasWindow());
      EXPECT_TRUE(progress.Update(50, L"half"));
      wxGenericProgressDialog* window = ShownProgressWindow();
      ASSERT_NE(window, nullptr);
      for (const std::wstring& label : ButtonLabels(window))
        EXPECT_EQ(label.find(L"Skip"), std::wstring::npos) << "a button no work hears of: " << wxString(label);
      EXPECT_TRUE(progress.Update(100, L"all"));
      EXPECT_EQ(ShownProgressWindow(), nullptr) << "the window stayed up at the end";
    }
    wxTheApp->ProcessIdle();  // destroys the closed window
    EXPECT_TRUE(closer.titles.empty()) << "the end waited in a modal window: " << closer.titles.size();
  }
}

// Made where no event loop is active (before the main loop runs, as in
// these tests), the toolkit's progress window runs one of its own. It goes
// with its work, while that loop is still the active one: left for the
// idle time, it went inside the next modal loop (a question after a load),
// asserted there and took that loop's place away from it.
TEST_F(AppWiringTest, AProgressWindowMadeBeforeAnyLoopGoesWithItsWork) {
  tcScopedServices scope(tWindowServices());
  tApp()->SetNoUserInteraction(false);
  ASSERT_EQ(wxEventLoopBase::GetActive(), nullptr) << "an event loop is active already";
  {
    tcProgressDialog progress;
    progress.Init(L"Reading", L"entries", 100, 0);
    ASSERT_TRUE(progress.HasWindow());
    EXPECT_NE(wxEventLoopBase::GetActive(), nullptr) << "the window runs no loop of its own";
    EXPECT_TRUE(progress.Update(50, L"half"));
    EXPECT_NE(ShownProgressWindow(), nullptr);
  }
  EXPECT_EQ(wxEventLoopBase::GetActive(), nullptr) << "the window's own loop outlived the work";
}

// Notes the style of each file chooser shown and cancels it before it runs.
class tcFileChooserStyles : public wxModalDialogHook {
 public:
  tcFileChooserStyles() { Register(); }
  ~tcFileChooserStyles() override { Unregister(); }
  std::vector<long> styles;

 protected:
  int Enter(wxDialog* dialog) override {
    if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) styles.push_back(chooser->GetWindowStyle());
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

// Every save in the program picks its file through the one save chooser:
// it is the system's save dialog, which asks before it replaces a file, and
// the open chooser picks only files that are there. Cancelled, neither
// gives a name.
TEST_F(AppWiringTest, TheSaveChooserIsASaveDialogThatAsksBeforeReplacing) {
  tcScopedServices scope(tWindowServices());
  tApp()->SetNoUserInteraction(false);
  struct Case {
    const char* what;
    bool save;
    long wanted;
  };
  for (const Case& c : {Case{"save", true, wxFD_SAVE | wxFD_OVERWRITE_PROMPT}, Case{"open", false, wxFD_OPEN | wxFD_FILE_MUST_EXIST}}) {
    SCOPED_TRACE(c.what);
    tcFileChooserStyles chooser;
    const std::wstring name =
        c.save ? tFileChoosers().SaveFile(L"Save as", L"/tmp", L"doc.tbx", L"TBX files (*.tbx)|*.tbx", frame)
               : tFileChoosers().OpenFile(L"Open", L"/tmp", L"", L"TBX files (*.tbx)|*.tbx", frame);
    EXPECT_EQ(name, L"");
    ASSERT_EQ(chooser.styles.size(), 1u) << "no file chooser was shown";
    EXPECT_EQ(chooser.styles[0] & c.wanted, c.wanted);
    EXPECT_EQ(chooser.styles[0] & (c.save ? wxFD_OPEN : wxFD_SAVE), 0);
  }
}

// A question's buttons speak the interface's language, the catalogue's
// words: the toolkit's own Yes and No are in the system's language,
// whatever the interface's. Each kind of question, answered by a button.
TEST_F(AppWiringTest, AQuestionsButtonsAreTheCataloguesWords) {
  using tGet = void* (*)(void*, int);
  using tLabel = const char* (*)(void*);
  using tRespond = void (*)(void*, int);
  static const auto button = reinterpret_cast<tGet>(dlsym(RTLD_DEFAULT, "gtk_dialog_get_widget_for_response"));
  static const auto label = reinterpret_cast<tLabel>(dlsym(RTLD_DEFAULT, "gtk_button_get_label"));
  static const auto respond = reinterpret_cast<tRespond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
  ASSERT_TRUE(button && label && respond) << "the toolkit's dialog functions";
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("Deutsch.lang"),
                         "BUTTON_YES\t&Ja\nBUTTON_NO\t&Nein\nDIALOG_OK\tEinverstanden\nDIALOG_CANCEL\tAbbrechen\n");
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(dir.wpath() + L"/Deutsch.lang", true, true));
  tcScopedServices scope(tWindowServices());
  tApp()->SetNoUserInteraction(false);
  // GTK's answers: OK -5, Cancel -6, Yes -8, No -9.
  const struct {
    long style;
    std::vector<std::pair<int, std::string>> buttons;
    int pressed;
    int answer;
  } cases[] = {
      {wxYES_NO, {{-8, "Ja"}, {-9, "Nein"}}, -9, wxNO},
      {wxYES_NO | wxCANCEL, {{-8, "Ja"}, {-9, "Nein"}, {-6, "Abbrechen"}}, -8, wxYES},
      {wxOK | wxCANCEL, {{-5, "Einverstanden"}, {-6, "Abbrechen"}}, -6, wxCANCEL},
      {wxOK, {{-5, "Einverstanden"}}, -5, wxOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    std::vector<std::string> shown;
    uitest::ModalAnswers answers({[&](wxDialog* d) {
      for (const auto& b : c.buttons) {
        void* widget = button(d->GetHandle(), b.first);
        std::string text = widget && label(widget) ? label(widget) : "(none)";
        text.erase(std::remove(text.begin(), text.end(), '_'), text.end());  // the mnemonic's mark
        shown.push_back(text);
      }
      respond(d->GetHandle(), c.pressed);
    }});
    EXPECT_EQ(c.answer, tMessages().Ask(L"Sollen die Änderungen gespeichert werden?", L"Nomyra", c.style, frame));
    ASSERT_EQ(1u, answers.titles.size());
    std::vector<std::string> wanted;
    for (const auto& b : c.buttons) wanted.push_back(b.second);
    EXPECT_EQ(wanted, shown);
  }
  // The program's choice among several and its password prompt say OK and
  // Cancel in the same words.
  for (const bool choice : {true, false}) {
    SCOPED_TRACE(choice ? "the choice" : "the password");
    wxString ok, cancel;
    uitest::ModalAnswers answers({[&](wxDialog* d) {
      if (wxWindow* b = d->FindWindow(wxID_OK)) ok = wxStripMenuCodes(b->GetLabel());
      if (wxWindow* b = d->FindWindow(wxID_CANCEL)) cancel = wxStripMenuCodes(b->GetLabel());
      d->EndModal(wxID_CANCEL);
    }});
    std::wstring password;
    if (choice)
      EXPECT_EQ(-1, tMessages().AskChoice(L"Welche Sprache?", L"Nomyra", {L"Deutsch", L"Englisch"}, frame));
    else
      EXPECT_FALSE(tMessages().AskPassword(L"Kennwort:", L"Nomyra", password, frame));
    ASSERT_EQ(1u, answers.titles.size());
    EXPECT_EQ("Einverstanden", ok.utf8_string());
    EXPECT_EQ("Abbrechen", cancel.utf8_string());
  }
}

}  // namespace

TEST(ScriptTrustQuestion, UnknownDocumentsAreAskedAboutOnceAndNeverWithoutAUser) {
  testsupport::TempDir dir;
  tcLuaTrust::SetStorePath(dir.wpath() + L"/trust.txt");
  tcServiceDoubles services;
  services.messages->answer = wxYES;
  tsTrustSubject a = tSourceTrustSubject(L"/docs/a.nomyra");
  tAddTrustItem(a, L"Document property Lua/OnDocumentOpen", L"print('open')");
  EXPECT_TRUE(tcLuaTrust::IsTrusted(a));
  EXPECT_TRUE(tcLuaTrust::IsTrusted(a));  // remembered
  ASSERT_EQ(services.messages->asked.size(), 1u);
  tsTrustQuestion first;
  first.subject = &a;
  EXPECT_EQ(services.messages->asked[0].text, tcLuaTrust::QuestionText(first));
  EXPECT_NE(services.messages->asked[0].text.find(L"print('open')"), std::wstring::npos);

  tApp()->SetNoUserInteraction(true);
  const tsTrustSubject b = tSourceTrustSubject(L"/docs/b.nomyra");
  EXPECT_FALSE(tcLuaTrust::IsTrusted(b));
  tApp()->SetNoUserInteraction(false);
  EXPECT_EQ(services.messages->asked.size(), 1u);
  EXPECT_EQ(tcLuaTrust::GetRemembered(b), tcLuaTrust::ANSWER_UNKNOWN);
  tcLuaTrust::SetStorePath(L"");
}

namespace {
// A multi-user back-end that grants every check-out.
class tcSharedIO : public tcIO {
 public:
  int status = CHECKOUT_NONE;
  int requests = 0;
  void GetCheckoutStatus(tcNode*, tcCheckout& co) override { co.nStatus = status; }
  bool RequestCheckout(tcNode*, tcCheckout& co, teChangedStatus& changed) override {
    ++requests;
    changed = CHANGED_NONE;
    co.nStatus = status = CHECKOUT_MINE;
    return true;
  }
};
}  // namespace

TEST(CheckoutQuestion, AnEntryIsCheckedOutWhenTheUserSaysYesAndWithoutAQuestionWhenNobodyIsThere) {
  tcDocument doc;
  doc.CreateEmptyPlovDTD();
  ASSERT_TRUE(doc.CreateDoc(L"Shared"));
  tcLanguage* section = doc.GetDictionary()->AddLanguage(L"A");
  auto* entry = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->FindElementByID(4)));
  entry->SetLemmaSign(L"apple");
  ASSERT_TRUE(section->InsertEntry(entry));
  tcSharedIO io;
  tcCheckoutControllerIO controller(&doc, &io);
  tcServiceDoubles services;
  services.messages->answers = {wxNO, wxYES};
  const bool noUser = tApp()->GetNoUserInteraction();
  tApp()->SetNoUserInteraction(false);

  EXPECT_FALSE(controller.RequestModify(entry, 0, nullptr, nullptr));  // No: not checked out
  EXPECT_EQ(io.requests, 0);
  EXPECT_TRUE(controller.RequestModify(entry, 0, nullptr, nullptr));  // Yes
  EXPECT_EQ(io.requests, 1);
  EXPECT_TRUE(controller.RequestModify(entry, 0, nullptr, nullptr));  // mine now: not asked again
  ASSERT_EQ(services.messages->asked.size(), 2u);
  EXPECT_EQ(services.messages->asked[0].text, tCheckoutQuestion(L"apple"));

  // The check-out flag, automatic check-out and a run without a user check
  // the entry out without a question.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    io.status = CHECKOUT_NONE;
    controller.SetAutoCheckout(way == 1);
    tApp()->SetNoUserInteraction(way == 2);
    EXPECT_TRUE(controller.RequestModify(entry, way == 0 ? 1 : 0, nullptr, nullptr));
  }
  EXPECT_EQ(io.requests, 4);
  EXPECT_EQ(services.messages->asked.size(), 2u);
  tApp()->SetNoUserInteraction(noUser);
}
