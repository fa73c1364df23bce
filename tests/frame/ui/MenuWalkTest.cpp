// The menus a user walks, in each state a user meets: no document, a
// termbase, a TMX memory, an XLIFF file, another XML document, a database
// document (SQLite through ODBC) and a termbase opened by a user who may
// only read it. Every item of every menu
// of the main window and of a document window is enabled exactly as its
// command's rule says, and as a user expects of the items listed below;
// every enabled item, chosen, does something a user sees (a dialog, a
// window, a message, a change of the document, the selection, a setting or
// a check mark): never silently nothing, and never only a refusal. The stress tester's menu
// commands, node menus and its own actions that a command does, chosen as
// it chooses them, keep to the same rules. Once the main window is up, GTK
// complains of no window or dialog the walk opens (testsupport::ToolkitWatch).
#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/Options.h"
#include "app/ZVWindowList.h"
#include "app/ui/CommandMenus.h"
#include "common/CommandRegistry.h"
#include "common/Privileges.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Debug.h"
#include "fendcore/props/Properties.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/settings/Config.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameTestFixture.h"
#include "frame/ui/Toolbar.h"
#include "frame/ui/ToolWindowsPart.h"
#include "network/LinkedMode.h"
#include "section/EntryActions.h"
#include "fendcore/loc/Localisation.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/TreeRowMenu.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/SectionPart.h"
#include "section/ui/SectionPreview.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "fendcore/app/StressTestState.h"
#include "stresstest/ActionTable.h"
#include "stresstest/LogCapture.h"
#include "stresstest/StressTests.h"
#include "stresstest/TickActions.h"
#include "stresstest/ui/StressTesterWindows.h"
#include "support/FrameDialogsDouble.h"
#include "support/PopupCloser.h"
#include "support/ProgramState.h"
#include "support/WxTestEnvironment.h"

namespace {

enum class teWalkState { NoDocument, Termbase, TMX, XLIFF, XML, Database, ReadOnlyUser };
const teWalkState kStates[] = {teWalkState::NoDocument, teWalkState::Termbase, teWalkState::TMX,
                               teWalkState::XLIFF,      teWalkState::XML,      teWalkState::Database,
                               teWalkState::ReadOnlyUser};
// A memory's and an XLIFF file's rows are their units, another XML
// document's its elements: none of them entries, and none takes edits here.
bool RowsAreUnits(teWalkState s) {
  return s == teWalkState::TMX || s == teWalkState::XLIFF || s == teWalkState::XML;
}
const char* StateName(teWalkState s) {
  switch (s) {
    case teWalkState::NoDocument: return "no document";
    case teWalkState::Termbase: return "a termbase";
    case teWalkState::TMX: return "a TMX memory";
    case teWalkState::XLIFF: return "an XLIFF file";
    case teWalkState::XML: return "an XML document";
    case teWalkState::Database: return "a database document";
    default: return "a read-only user";
  }
}

// A property's name for the state's figures in the test's record
// (--gtest_output=xml): "chosen_an_XLIFF_file".
std::string Figure(const char* what, teWalkState s) {
  std::string name = std::string(what) + "_" + StateName(s);
  for (char& c : name)
    if (c == ' ' || c == '-') c = '_';
  return name;
}

// What a user expects of an item in each state, in the order of kStates:
// y enabled, n greyed, - not there. An item is named by its path in the
// menu bar; a path that ends with " >" names every item of that submenu.
const struct {
  const char* path;
  const char* states;
} kExpected[] = {
    // Importing opens a new document without one; with one it merges
    // entries into it, which a memory, an XLIFF file, another XML document
    // and a reader may not take.
    {"File > Import >", "yynnnyn"},
    {"File > New termbase...", "yyyyyyy"},
    {"File > Close", "nyyyyyy"},
    // A reader may change nothing: he has nothing to save, and nothing a
    // merge may bring in.
    {"File > Save", "nyyyyyn"},
    {"File > Create backup...", "nyyyyyy"},
    {"File > Compare/Merge...", "nyyyyyn"},
    // Writing the document out needs the right to export; an entry of its
    // own (the rows of a memory, an XLIFF file or another XML document are
    // units or elements, not entries).
    {"File > Export >", "nyyyyyn"},
    {"File > Save a copy >", "nyyyyyn"},
    {"File > Export entry >", "nynnnyn"},
    {"File > Exit", "yyyyyyy"},
    // Only a database keeps what an entry was before its edits, and the
    // selected entry has none.
    {"Edit > Restore entry", "nnnnnnn"},
    {"Edit > Find...", "nyyyyyy"},
    {"Edit > Find and replace...", "nyyyyyy"},
    {"Edit > Tag entry", "nynnnyy"},
    // The headword on the clipboard takes the right to export, as the
    // entry's copies do.
    {"Edit > Copy headword", "nynnnyn"},
    {"Edit > Paste Examples From Sarvio", "nynnnyn"},
    {"View > Toggle XML view", "nyyyyyy"},
    {"View > Go to tree view", "nyyyyyy"},
    {"Entry > New entry...", "nynnnyn"},
    {"Entry > Duplicate entry", "nynnnyn"},
    {"Entry > Delete entry", "nynnnyn"},
    {"Entry > Delete tagged entries...", "nynnnyn"},
    {"Entry > Toggle incomplete", "nynnnyn"},
    {"Entry > First entry", "nyyyyyy"},
    {"Entry > Web search", "nynnnyy"},
    {"Termbase > Properties...", "nyyyyyy"},
    {"Termbase > Customise structure...", "nyyyyyn"},
    // Only a shared document takes a lock.
    {"Termbase > Lock", "nnnnnyn"},
    {"Termbase > Users...", "nyyyyyn"},
    // The error check reads entries; a memory's units, an XML document's
    // elements have none.
    {"Termbase > Error check", "nynnnyy"},
    {"Format > Styles...", "nyyyyyn"},
    {"Format > Load colour scheme...", "nyyyyyn"},
    {"Format > Save colour scheme...", "nyyyyyy"},
    // The database document has two style sets.
    {"Format > Next style set", "nnnnnyn"},
    {"Tools > Options...", "yyyyyyy"},
    {"Tools > Word count", "nyyyyyy"},
    {"Tools > Administration...", "nyyyyyy"},
    // A run that writes no log file (as under test) has no log folder.
    {"Tools > Folders, data sources and caches > Open application log folder", "nnnnnnn"},
    // Sections are added, renamed and deleted in a termbase of the user's
    // own: not in a memory's or an XLIFF file's, nor in a database.
    {"Tools > Advanced > [Advanced] Add a new section", "nynnnnn"},
    {"Tools > Advanced > [Advanced] Edit section", "nynnnnn"},
    // A server is started while it does not run, and stopped while it does.
    {"Tools > Servers > Start zvServer", "yyyyyyy"},
    {"Tools > Servers > Stop zvServer", "nnnnnnn"},
    // Stepping between document windows needs another one to step to: the
    // database document has two sections.
    {"Window > Next window", "nnnnnyn"},
    {"Window > Previous window", "nnnnnyn"},
    {"Window > First window", "nnnnnyn"},
    {"Window > Last window", "nnnnnyn"},
    {"Window > Swap windows", "nnnnnyn"},
    // Expanding shows one window of several sections at full size.
    {"Window > Expanded view", "nnnnnyn"},
    {"View > Expanded view", "nnnnnyn"},
    {"Help > About Nomyra", "yyyyyyy"},
};

struct tsItemSeen {
  wxMenuItem* item;
  std::string path;  // "File > Save"
};

// Every leaf item of the menu with its path (separators and the toolkit's
// title rows left out), and the submenus' own items apart.
void CollectItems(wxMenu* menu, const std::string& path, std::vector<tsItemSeen>& leaves,
                  std::vector<tsItemSeen>* submenus = nullptr) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator() || item->GetId() == wxID_CANCEL) continue;
    if (item->GetId() == wxID_NONE && !menu->GetTitle().empty() && item == menu->FindItemByPosition(0)) continue;
    const std::string here = path + " > " + item->GetItemLabelText().ToStdString();
    if (wxMenu* sub = item->GetSubMenu()) {
      if (submenus) submenus->push_back({item, here});
      CollectItems(sub, here, leaves, submenus);
      continue;
    }
    leaves.push_back({item, here});
  }
}

std::vector<tsItemSeen> BarItems(wxMenuBar* bar, std::vector<tsItemSeen>* submenus = nullptr) {
  std::vector<tsItemSeen> items;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i)
    CollectItems(bar->GetMenu(i), bar->GetMenuLabelText(i).ToStdString(), items, submenus);
  return items;
}

// The registered command a menu's item runs: its id's, or the one its
// command item names on the menu's handler; null for none.
const tsCommand* CommandOfItem(int id, tcEvtHandlerTest* handler) {
  if (const tsCommand* command = tCommands().Find(id)) return command;
  if (!handler) return nullptr;
  const auto& named = handler->GetTables().GetCommands();
  const auto it = named.find(id);
  return it == named.end() ? nullptr : tCommands().Find(it->second);
}

// The settings store as text, to see a change.
void SettingsText(wxConfigBase* cfg, const wxString& path, std::ostringstream& out) {
  const wxString old = cfg->GetPath();
  cfg->SetPath(path.empty() ? wxString("/") : path);
  wxString name;
  long index = 0;
  for (bool more = cfg->GetFirstEntry(name, index); more; more = cfg->GetNextEntry(name, index))
    out << path << "/" << name << "=" << cfg->Read(name, wxString()) << "\n";
  std::vector<wxString> groups;
  for (bool more = cfg->GetFirstGroup(name, index); more; more = cfg->GetNextGroup(name, index)) groups.push_back(name);
  cfg->SetPath(old);
  for (const wxString& g : groups) SettingsText(cfg, path + "/" + g, out);
}

// The document window's menus as it builds them now: the entry list's
// context menu, the preview configuration menu, the tree view's and the
// attribute panes' settings menus.
struct tsWindowMenu {
  const char* name;
  std::function<void(CSection*, wxMenu*, tcEvtHandlerTest*)> build;
};
const std::vector<tsWindowMenu>& WindowMenus() {
  static const std::vector<tsWindowMenu> menus = {
    {"Entry list", [](CSection* s, wxMenu* m,
                      tcEvtHandlerTest* h) { tAppendSectionMenuRows(m, s->Entries().EntryListMenuRows(), h); }},
    {"Preview configuration", [](CSection* s, wxMenu* m,
                                 tcEvtHandlerTest* h) { tAppendSectionMenuRows(m, s->PreviewTools().ConfigMenuRows(), h); }},
    {"Tree view settings",
     [](CSection* s, wxMenu* m, tcEvtHandlerTest* h) {
       std::vector<tcCommandItem> items;
       s->Tree().PopulateMenuMiniConfigTreeView(items);
       tCreateCommandMenuItems2(m, items, h);
     }},
    {"Attribute settings", [](CSection* s, wxMenu* m, tcEvtHandlerTest* h) { tPopulateSectionAttributesMenu(m, h, s); }},
  };
  return menus;
}

class MenuWalkTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    // GTK lays the main window out at a few pixels while it first comes up
    // (wxWidgets holds it at 2 by 1 till the window manager frames it):
    // its complaints are watched from the moment it has its size.
    ASSERT_TRUE(uitest::PumpUntil([&] { return frame->IsShownOnScreen() && frame->GetClientSize().x > 600; }, 5000))
        << "the main window did not come up at its size";
    m_toolkit = std::make_unique<testsupport::ToolkitWatch>();
    m_savedSwitches = tApp()->Switches();
    m_savedDebug = {g_DebugSwitches.bShowDebugInfo, g_DebugSwitches.bShowBenchmarkInfo, g_DebugSwitches.bShowIDs};
    // The options the walk's choices change, as they were, for the tests
    // that follow in this program.
    if (tcProperties* options = tOptions())
      for (uint32_t i = 0; i < options->GetNumProperties(); ++i) m_savedOptions.push_back(options->GetPropertyValue(i));
    // Web pages and programs are not started; the request is logged.
    m_savedNoShell = std::getenv("NOMYRA_NO_SHELL") != nullptr;
    setenv("NOMYRA_NO_SHELL", "1", 1);
    m_pristine = m_dir.wpath() + L"/Pristine.nomyra";
    ASSERT_TRUE(wxCopyFile(wxString(sample), wxString(m_pristine)));
    m_tmx = m_dir.wpath() + L"/memory.tmx";
    ASSERT_TRUE(wxCopyFile(NOMYRA_SOURCE_DIR "/tests/data/import/sample.tmx", wxString(m_tmx)));
    m_xliff = m_dir.wpath() + L"/strings.xlf";
    ASSERT_TRUE(wxCopyFile(NOMYRA_SOURCE_DIR "/tests/data/interop/strings.xlf", wxString(m_xliff)));
    m_xml = m_dir.wpath() + L"/glossary.xml";
    ASSERT_TRUE(wxCopyFile(NOMYRA_SOURCE_DIR "/tests/data/import/glossary.xml", wxString(m_xml)));
    m_haveDatabase = dbtest::HaveSQLite(m_dir.wpath());
    m_database = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/walk.sqlite|zv_";
    if (m_haveDatabase) {
      dbtest::ScopedSettings settings;
      ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(m_database));
    }
    // The dialogs the main window asks for are counted and cancelled.
    m_frameDialogs.dialogs->newTermbase = [this](tsTermbaseProperties&) {
      ++m_frameDialogsAsked;
      return false;
    };
    m_frameDialogs.dialogs->chooseLanguage = [this](std::wstring&, std::wstring&) {
      ++m_frameDialogsAsked;
      return false;
    };
    // The interface items' fonts, as start-up makes them.
    tInterfaceOptions().BuildUIItems();
    m_optionsListener = tOptions()->AddChangeListener([this](const tcVar&, const std::wstring&) { ++m_optionChanges; });
  }
  void TearDown() override {
    tOptions()->RemoveChangeListener(m_optionsListener);
    // The servers the Tools menu started.
    if (tService<tiControllerWindows>().ServerIsRunning()) tService<tiControllerWindows>().StopServer();
    if (tSarvioInterfaceServerRunning()) tServerStop_SarvioInterface();
    tApp()->SetNoUserInteraction(true);
    if (tFrameWindow() && tApp()->GetCurrentDoc()) {
      tApp()->GetCurrentDoc()->ClearDirty();
      frame->Documents().TryCloseCurrentDocument();
    }
    m_toolkit.reset();
    FrameTestFixture::TearDown();
    if (!m_savedNoShell) unsetenv("NOMYRA_NO_SHELL");
    tApp()->Switches() = m_savedSwitches;
    g_DebugSwitches.bShowDebugInfo = m_savedDebug[0];
    g_DebugSwitches.bShowBenchmarkInfo = m_savedDebug[1];
    g_DebugSwitches.bShowIDs = m_savedDebug[2];
    if (tcProperties* options = tOptions())
      for (uint32_t i = 0; i < m_savedOptions.size() && i < options->GetNumProperties(); ++i)
        if (options->GetPropertyValue(i) != m_savedOptions[i]) options->SetPropertyValue(i, m_savedOptions[i]);
  }

  // The selected document window.
  CSection* Section() { return dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()); }

  // Puts the program in the state: what was open closes first.
  void Enter(teWalkState state) {
    tApp()->SetNoUserInteraction(true);
    CloseOtherWindows();
    if (tcDocument* doc = tApp()->GetCurrentDoc()) {
      doc->ClearDirty();
      if (doc->GetUserManager()) doc->GetUserManager()->Logoff();
      ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    }
    ASSERT_EQ(nullptr, tApp()->GetCurrentDoc());
    switch (state) {
      case teWalkState::NoDocument: break;
      case teWalkState::Termbase:
      case teWalkState::ReadOnlyUser:
        // The termbase as it came: an item may have saved it, with the
        // reader's users, whose log-on it would then ask for.
        ASSERT_TRUE(wxCopyFile(wxString(m_pristine), wxString(sample)));
        frame->Documents().OpenDocument(sample, true, true);
        break;
      case teWalkState::TMX: frame->Documents().OpenDocument(m_tmx, true, true); break;
      case teWalkState::XLIFF: frame->Documents().OpenDocument(m_xliff, true, true); break;
      // Read by the generic XML import, as a file of no format it knows.
      case teWalkState::XML: frame->Documents().OpenDocument(L"xmlgeneric|" + m_xml, true, true); break;
      case teWalkState::Database: frame->Documents().OpenDocument(L"anna:secret?odbc|" + m_database, true, true); break;
    }
    if (state != teWalkState::NoDocument) {
      ASSERT_NE(nullptr, tApp()->GetCurrentDoc()) << StateName(state);
      ASSERT_NE(nullptr, Section()) << StateName(state);
    }
    // The open's checks take the window's idle passes after the list (and
    // warn of what they find): they have run before the walk looks.
    for (int i = 0; i < 20 && frame->Documents().AreChecksPending(); ++i) wxTheApp->ProcessIdle();
    ASSERT_FALSE(frame->Documents().AreChecksPending()) << "the checks did not run in 20 idle passes";
    if (state == teWalkState::ReadOnlyUser) {
      tcUserManager* users = tApp()->GetCurrentDoc()->GetUserManager();
      users->SetEnabled(true);
      tcUser* reader = users->FindUserByName(L"reader");
      if (!reader) reader = users->AddUser(L"reader", L"pw");
      ASSERT_NE(nullptr, reader);
      reader->SetAllPrivileges(false);
      ASSERT_TRUE(users->Logon(L"reader", L"pw"));
    }
    SelectAnEntry();
    if (tApp()->GetCurrentDoc()) tApp()->GetCurrentDoc()->ClearDirty();
    frame->Menus().UpdateMenuStates();
  }
  // The second row's entry of the selected document window, and every
  // window as it was: no tags, no filter, no statistics shown.
  void SelectAnEntry() {
    for (int i = 0; i < tGetNumZVWindows(); ++i)
      if (CSection* w = dynamic_cast<CSection*>(tGetZVWindow(i))) {
        w->Tags().ClearAllTags();
        w->Filters().UnapplyFilterIfAny();
        // A selected entry replaces the statistics page.
        if (w->Statistics().IsShown() && w->Model().List().NumRows() > 0) w->Model().Selection().SelectRow(0, true);
      }
    CSection* s = Section();
    // The second row, chosen as a click in the list chooses it (the
    // statistics give way to the entry).
    if (s && s->Model().List().NumRows() > 1) {
      s->Model().Selection().ShowRow(1);
      s->Model().Selection().SelectRow(1, true);
    }
    if (wxStatusBar* bar = frame->GetStatusBar()) bar->SetStatusText(wxString(), 0);
  }
  // The menu bar's item of the path, as the menus show it on the entry of
  // the walk, when it is enabled; else null.
  wxMenuItem* EnabledBarItem(const std::string& path) {
    SelectAnEntry();
    frame->Menus().UpdateMenuStates();
    for (const tsItemSeen& seen : BarItems(frame->GetMenuBar()))
      if (seen.path == path) return seen.item->IsEnabled() ? seen.item : nullptr;
    return nullptr;
  }
  // The item of the path in the window's menu as it builds it now (into
  // menu, its commands on handler), when it is enabled; else null.
  wxMenuItem* EnabledWindowMenuItem(const tsWindowMenu& m, CSection* w, const std::string& path, wxMenu& menu,
                                    tcEvtHandlerTest& handler) {
    m.build(w, &menu, &handler);
    std::vector<tsItemSeen> leaves;
    CollectItems(&menu, m.name, leaves);
    for (const tsItemSeen& l : leaves)
      if (l.path == path) return l.item->IsEnabled() ? l.item : nullptr;
    return nullptr;
  }
  // The open document goes and the next comes at once, with no idle pass
  // between, and an entry of it changes: the windows an item (its path)
  // left open go on without a crash or an assertion (the log from the
  // item on), then close as the user closes them.
  void ReplaceDocumentAtOnce(const std::wstring& next, const std::string& path, const LogCapture& log) {
    if (tcDocument* doc = tApp()->GetCurrentDoc()) {
      doc->ClearDirty();
      if (doc->GetUserManager()) doc->GetUserManager()->Logoff();
      ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    }
    frame->Documents().OpenDocument(next, true, true);
    ASSERT_NE(nullptr, tApp()->GetCurrentDoc()) << path << ": the next document did not open";
    SelectAnEntry();
    tCommands().Run("entry.toggle_incomplete");
    uitest::RunPosted(3000);
    ASSERT_NE(nullptr, tFrameWindow()) << path << ": the main window went with the document";
    EXPECT_EQ(0u, log.Count("ASSERT:")) << path << ": an assertion with the window left open\n" << log.Text();
    tApp()->GetCurrentDoc()->ClearDirty();
    ASSERT_NO_FATAL_FAILURE(CloseOtherWindows());
  }

  // What a user can see of the program now; two pictures differ when a
  // command did something.
  std::string Picture(const uitest::ModalAnswers& modals, const LogCapture& log, bool windowMenus) {
    std::ostringstream out;
    out << "modal " << modals.titles.size() << "\n";
    for (wxWindow* w : wxTopLevelWindows)
      if (w != frame && w->IsShown()) out << "window " << w << " " << w->GetLabel() << "\n";
    out << "progress " << services->progress->notices.size() << " messages " << services->messages->shown.size()
        << " asked " << services->messages->asked.size()
        << " clipboard " << services->clipboard->sets << " popups " << services->html->popups.size() << " browser "
        << services->html->addresses.size() << " files " << services->files->titles.size() << " windows "
        << services->windows->requests.size() << " frame dialogs " << m_frameDialogsAsked << " options "
        << m_frameDialogs.dialogs->optionsShown << "\n";
    out << "shell " << log.Count("ShellExecute") << " warnings " << kwVisibleWarningCount() << "\n";
    tcDocument* doc = tApp()->GetCurrentDoc();
    out << "document " << doc << " io " << tApp()->GetCurrentIO();
    if (doc) {
      int entries = 0;
      for (int i = 0; i < doc->GetNumSections(); ++i) entries += doc->GetSection(i)->GetNumEntries();
      out << " dirty " << doc->IsDirty() << " entries " << entries << " sections " << doc->GetNumSections()
          << " style set " << doc->GetCurrentStyleSet();
    }
    out << "\nselected window " << frame->SectionWindows().GetSelectedSectionWindow() << " windows " << tGetNumZVWindows()
        << " tabbed " << frame->SectionWindows().IsTabbedMode() << "\n";
    // Each window's notebook as it is: the picture makes no deferred page
    // (which would move the selected window to it).
    for (int i = 0; i < tGetNumZVWindows(); ++i)
      if (CSection* s = dynamic_cast<CSection*>(tGetZVWindow(i)))
        out << "window " << i << " rows " << s->Model().List().NumRows() << " tagged " << s->Tags().GetNumTagged()
            << " filtered " << s->Filters().IsFiltered() << " statistics " << s->Statistics().IsShown() << " entry "
            << s->Model().Selection().SelectedEntry() << " row " << s->Entries().ShownSelectedRow() << " tree "
            << s->Tree().IsShown() << " expanded " << s->Tree().ExpandedRows() << " page "
            << (s->GetNotebookAsMade() ? s->GetNotebookAsMade()->GetSelection() : -1)
            << "\n";
    // The entry tree's rows as they read (a tagged node's row says so).
    if (CSection* s = Section())
      for (const std::wstring& label : s->Tree().ShownLabels()) out << "row " << tToUTF8(label) << "\n";
    out << "zoom " << tApp()->Switches().nZoom << " full screen " << frame->IsFullScreen() << " style "
        << frame->GetWindowStyleFlag() << " status bar " << (frame->GetStatusBar() != nullptr) << "\n";
    if (wxStatusBar* bar = frame->GetStatusBar())
      for (int i = 0; i < bar->GetFieldsCount(); ++i) out << "status " << i << " " << bar->GetStatusText(i) << "\n";
    out << "focus " << wxWindow::FindFocus() << "\n";
    // The document window's settings menus as the user would see them next
    // (their items show the switches).
    if (CSection* s = windowMenus ? Section() : nullptr)
      for (const tsWindowMenu& m : WindowMenus()) {
        if (std::string(m.name) == "Entry list") continue;
        wxMenu menu;
        tcEvtHandlerTest handler;
        m.build(s, &menu, &handler);
        std::vector<tsItemSeen> leaves;
        CollectItems(&menu, m.name, leaves);
        for (const tsItemSeen& l : leaves)
          out << l.path << " " << l.item->IsEnabled() << (l.item->IsCheckable() && l.item->IsChecked()) << "\n";
      }
    // Every check mark a command shows, also those asked of the main
    // window's state (Termbase > Lock's: the lock held, which nothing else
    // the picture holds shows at once), and the settings.
    for (const tsCommand* c : tCommands().Commands())
      if (c->HasCheck()) out << c->name << " " << tCommands().Checked(*c) << "\n";
    out << "option changes " << m_optionChanges << "\n";
    if (tApp()->Settings()) SettingsText(tApp()->Settings(), wxString(), out);
    return out.str();
  }

  // Chooses the item as a user does (its menu event on the main window, or
  // on the document window's menu handler) and waits a bounded time for
  // something to happen (long enough for a loaded two-processor machine:
  // an item that acts ends the wait at once). False, with what was
  // chosen, when nothing did.
  // What a choice told the user (its messages, the status bar's first
  // field), and whether it asked him first (a dialog, a file, a question).
  struct tsTold {
    std::vector<std::string> texts;
    bool asked = false;
  };
  size_t AskedSoFar(const uitest::ModalAnswers& modals) const {
    return modals.titles.size() + services->files->titles.size() + services->messages->asked.size() +
           static_cast<size_t>(m_frameDialogsAsked) + static_cast<size_t>(m_frameDialogs.dialogs->optionsShown);
  }
  ::testing::AssertionResult ChooseAndSeeItAct(const std::string& path, const std::function<void()>& choose,
                                               bool windowMenus = false, tsTold* told = nullptr) {
    // GTK's complaints are told with the item whose choice printed them
    // (or before which they were printed: as a state was entered, or the
    // windows of the item before closed).
    if (m_toolkit) EXPECT_EQ(m_toolkit->TakeComplaints(), "") << "GTK's complaints before " << path << " was chosen";
    uitest::ModalAnswers cancelEveryDialog({});
    LogCapture log;
    const std::string before = Picture(cancelEveryDialog, log, windowMenus);
    const size_t shownBefore = services->messages->shown.size(), askedBefore = AskedSoFar(cancelEveryDialog);
    const wxString statusBefore = frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText(0) : wxString();
    tApp()->SetNoUserInteraction(false);
    choose();
    const bool acted = uitest::PumpUntil(
        [&] { return !tFrameWindow() || Picture(cancelEveryDialog, log, windowMenus) != before; }, 20000);
    tApp()->SetNoUserInteraction(true);
    if (told && tFrameWindow()) {
      for (size_t i = shownBefore; i < services->messages->shown.size(); ++i)
        told->texts.push_back(tToUTF8(services->messages->shown[i].text));
      if (wxStatusBar* bar = frame->GetStatusBar())
        if (bar->GetStatusText(0) != statusBefore && !bar->GetStatusText(0).empty())
          told->texts.push_back(bar->GetStatusText(0).ToStdString());
      told->asked = AskedSoFar(cancelEveryDialog) != askedBefore;
    }
    if (m_toolkit) EXPECT_EQ(m_toolkit->TakeComplaints(), "") << "GTK's complaints as " << path << " was chosen";
    if (acted) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << ": chosen, nothing happened";
  }

  tsProgramStateForTest m_state;
  std::unique_ptr<testsupport::ToolkitWatch> m_toolkit;
  tsFrameDialogsDoubleScope m_frameDialogs;
  int m_frameDialogsAsked = 0;
  size_t m_optionChanges = 0;
  tcProperties::tListenerHandle m_optionsListener{};
  tsCoreSwitches m_savedSwitches;
  // The debug, benchmark and id switches.
  std::array<bool, 3> m_savedDebug{};
  std::vector<std::wstring> m_savedOptions;
  bool m_savedNoShell = false;
  std::wstring m_pristine, m_tmx, m_xliff, m_xml, m_database;
  bool m_haveDatabase = false;
};

}  // namespace

// In each state every item of the menu bar belongs to a command and shows
// its rule, both ways, and its check mark; a submenu is open while one of
// its items is; the items listed in kExpected are as a user expects them;
// the main toolbar's tools follow the same rules.
TEST_F(MenuWalkTest, EveryItemIsEnabledAsItsCommandsRuleSays) {
  for (teWalkState state : kStates) {
    SCOPED_TRACE(StateName(state));
    if (state == teWalkState::Database && !m_haveDatabase) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    ASSERT_NO_FATAL_FAILURE(Enter(state));
    const size_t column = static_cast<size_t>(state);
    std::vector<tsItemSeen> submenus;
    const std::vector<tsItemSeen> items = BarItems(frame->GetMenuBar(), &submenus);
    ASSERT_GT(items.size(), 150u);
    const tsCommandState now = tCommands().State();
    for (const tsItemSeen& seen : items) {
      SCOPED_TRACE(seen.path);
      const tsCommand* c = tCommands().Find(seen.item->GetId());
      ASSERT_NE(nullptr, c) << "an item of no command";
      const bool rule = tcCommandRegistry::EnabledIn(*c, seen.item->GetId(), now);
      // The recent list's line that says it is empty belongs to the block
      // and has nothing behind it.
      EXPECT_EQ(rule, seen.item->IsEnabled());
      if (c->checked && seen.item->IsCheckable()) EXPECT_EQ(c->checked(), seen.item->IsChecked());
    }
    for (const tsItemSeen& seen : submenus) {
      SCOPED_TRACE(seen.path);
      std::vector<tsItemSeen> inside;
      CollectItems(seen.item->GetSubMenu(), seen.path, inside);
      bool any = false;
      for (const tsItemSeen& i : inside) any = any || i.item->IsEnabled();
      if (seen.item->GetSubMenu() != frame->Menus().GetRecentMenu()) EXPECT_EQ(any, seen.item->IsEnabled());
    }
    for (const auto& e : kExpected) {
      SCOPED_TRACE(e.path);
      const std::string path = e.path;
      const bool wholeSubmenu = path.size() > 2 && path.compare(path.size() - 2, 2, " >") == 0;
      int found = 0;
      for (const tsItemSeen& seen : items) {
        const bool match = wholeSubmenu ? seen.path.compare(0, path.size() + 1, path + " ") == 0 : seen.path == path;
        if (!match) continue;
        ++found;
        EXPECT_EQ(e.states[column] == 'y', seen.item->IsEnabled()) << seen.path;
      }
      if (e.states[column] == '-')
        EXPECT_EQ(0, found);
      else
        EXPECT_GT(found, 0) << "not in the menu bar";
    }
    // The toolbar's tools are their commands'.
    if (CZVMainToolbar* bar = frame->Toolbar().GetMainToolbar())
      for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        const tsCommand* c = tool ? tCommands().Find(tool->GetId()) : nullptr;
        if (!c) continue;
        EXPECT_EQ(tcCommandRegistry::EnabledIn(*c, tool->GetId(), now), tool->IsEnabled()) << c->name;
      }
    // Bold, italics and underline edit the focused field: greyed for a
    // reader and in a memory's texts, which take no edits.
    for (const char* name : {"edit.bold", "edit.italics", "edit.underline"}) {
      SCOPED_TRACE(name);
      const tsCommand* c = tCommands().Find(std::string(name));
      ASSERT_NE(nullptr, c);
      const bool expected = state == teWalkState::Termbase || state == teWalkState::Database;
      EXPECT_EQ(expected, tcCommandRegistry::EnabledIn(*c, c->id, now));
      CZVMainToolbar* bar = frame->Toolbar().GetMainToolbar();
      if (bar && bar->FindById(c->id)) EXPECT_EQ(expected, bar->GetToolEnabled(c->id)) << "its tool";
    }
    // The document window's menus: each item its command's, enabled as the
    // command's rule says on that window.
    CSection* s = Section();
    if (!s) continue;
    if (!s->Tree().IsShown()) s->Tree().ToggleTreeView();
    for (const tsWindowMenu& m : WindowMenus()) {
      wxMenu menu;
      tcEvtHandlerTest handler;
      m.build(s, &menu, &handler);
      std::vector<tsItemSeen> leaves, submenus;
      CollectItems(&menu, m.name, leaves, &submenus);
      ASSERT_FALSE(leaves.empty()) << m.name;
      tcSectionChoosingScope chosenIn(s);
      // The entries a batch action's scope holds, as its run takes them
      // (every section window's for "allsections:"); none in a memory,
      // whose rows are its units.
      const auto inScope = [](CSection* w, const std::wstring& word) {
        const tsActionCommand c = tParseActionCommand({word});
        size_t n = 0;
        for (CSection* o : c.allSections ? tEntryActionWindows() : std::vector<CSection*>{w}) {
          std::vector<tcEntry*> entries;
          tGetScopeEntries(o->Ops(), c.scope, entries);
          n += entries.size();
        }
        return n;
      };
      // Each scope's row counts them, and one of none is greyed.
      if (std::string(m.name) == "Entry list") {
        int seen = 0;
        for (const tsEntryActionScopeRow& scope : tEntryActionScopeRows()) {
          const size_t n = inScope(s, scope.word);
          if (RowsAreUnits(state)) EXPECT_EQ(0u, n) << "a memory's or an XLIFF file's units are no entries";
          const std::string label = tToUTF8(loc::TrFill(scope.labelKey, {std::to_wstring(n)}));
          for (const tsItemSeen& sub : submenus)
            if (sub.path == std::string(m.name) + " > " + label) {
              ++seen;
              EXPECT_EQ(n > 0, sub.item->IsEnabled()) << label;
            }
        }
        EXPECT_EQ(4, seen) << "a scope's row that does not count what its actions act on";
        // What acts on the window's entries is greyed in a memory or an
        // XLIFF file, whose rows are units: a tag set and snapshots name entries, and there
        // is none to load. The walk's entry is tagged by none.
        const struct {
          const char* row;
          const char* states;  // as kExpected's, from the termbase on
        } entryRows[] = {
            {"Load entry-tag set from file", "ynnnyy"},
            {"Load HTML snapshots from file", "ynnnyy"},
            {"Load all entries (all sections in document)", "ynnnyy"},
            {"Load all entries (this section only)", "ynnnyy"},
            {"Load tagged entries [beta]", "nnnnnn"},
        };
        for (const auto& e : entryRows) {
          const std::string path = std::string(m.name) + " > " + e.row;
          int found = 0;
          for (const tsItemSeen& l : leaves)
            if (l.path == path) {
              ++found;
              EXPECT_EQ(e.states[column - 1] == 'y', l.item->IsEnabled()) << path;
            }
          EXPECT_EQ(1, found) << path;
        }
        // With an entry tagged its load is offered.
        if (!RowsAreUnits(state)) {
          s->Tags().Tag(s->Model().Selection().SelectedEntry());
          wxMenu tagged;
          tcEvtHandlerTest taggedHandler;
          m.build(s, &tagged, &taggedHandler);
          std::vector<tsItemSeen> rows;
          CollectItems(&tagged, m.name, rows);
          int found = 0;
          for (const tsItemSeen& l : rows)
            if (l.path == std::string(m.name) + " > Load tagged entries [beta]") {
              ++found;
              EXPECT_TRUE(l.item->IsEnabled()) << "one entry tagged";
            }
          EXPECT_EQ(1, found);
          s->Tags().ClearAllTags();
        }
      }
      // File > Export as the bar has it: the entry list's exports of the
      // entries are greyed by the same right (a reader has none).
      bool mayExport = false;
      for (const tsItemSeen& seen : items)
        if (seen.path.rfind("File > Export > ", 0) == 0) mayExport = mayExport || seen.item->IsEnabled();
      EXPECT_EQ(state != teWalkState::ReadOnlyUser, mayExport);
      // Its actions that move or rewrite the entries are greyed as the
      // Edit menu's edits are: for a reader and in a memory's texts.
      const bool mayEdit = state == teWalkState::Termbase || state == teWalkState::Database;
      int exports = 0, changes = 0;
      for (const tsItemSeen& seen : leaves) {
        SCOPED_TRACE(seen.path);
        const tsCommand* c = CommandOfItem(seen.item->GetId(), &handler);
        ASSERT_NE(nullptr, c) << "an item of no command";
        if (!c->TakesArguments()) {
          EXPECT_EQ(tCommands().Enabled(*c, seen.item->GetId()), seen.item->IsEnabled());
          continue;
        }
        const tsCommandArguments arguments(handler.GetTables().GetCommandArguments(seen.item->GetId()));
        EXPECT_EQ(tCommands().EnabledWith(*c, arguments), seen.item->IsEnabled());
        // A batch action is greyed where its scope holds no entry.
        const bool holds = arguments.size() == 0 || inScope(s, arguments.Texts().back()) > 0;
        if (arguments.size() > 0 && tActionWritesEntriesOut(arguments[0])) {
          ++exports;
          EXPECT_EQ(mayExport && holds, seen.item->IsEnabled()) << "an export of the entries, File > Export "
                                                                << (mayExport ? "enabled" : "greyed");
        }
        if (arguments.size() > 0 && tActionChangesEntries(arguments[0])) {
          ++changes;
          EXPECT_EQ(mayEdit && holds, seen.item->IsEnabled()) << "an action that changes the entries";
        }
        if (arguments.size() > 0 && std::wstring(arguments[0]) == L"Tag")
          EXPECT_EQ(holds, seen.item->IsEnabled()) << "tagging the entries of the scope";
      }
      if (std::string(m.name) == "Entry list") {
        EXPECT_GE(exports, 20) << "five exports in each scope's submenu";
        EXPECT_GE(changes, 20) << "five changes of the entries in each scope's submenu";
      }
    }
    // The entry tree's row menu, on the entry's row and its first child's:
    // each node command item enabled as its command's rule says on the row.
    CLemmaTree* tree = tShownEntryTree(s);
    ASSERT_NE(nullptr, tree);
    const wxTreeItemId root = tree->GetRootItem();
    wxTreeItemIdValue cookie;
    for (const wxTreeItemId& row : {root, root.IsOk() ? tree->GetFirstChild(root, cookie) : wxTreeItemId()}) {
      if (!row.IsOk()) continue;
      ASSERT_TRUE(tree->SelectItem(row));
      tree->ThawNow();
      wxMenu menu;
      tcEvtHandlerTest handler;
      ASSERT_TRUE(tree->RowMenu().Build(row, &menu, &handler));
      std::vector<tsItemSeen> leaves;
      CollectItems(&menu, "Entry tree row " + tree->GetItemText(row).ToStdString(), leaves);
      tcSectionChoosingScope chosenIn(s);
      int checked = 0;
      for (const tsItemSeen& seen : leaves) {
        const tsCommand* c = tCommands().Find(seen.item->GetId());
        if (!c || c->owner != tNodeCommandsOwner()) continue;
        SCOPED_TRACE(seen.path);
        ++checked;
        EXPECT_EQ(tCommands().Enabled(*c, seen.item->GetId()), seen.item->IsEnabled());
      }
      EXPECT_GT(checked, 5) << "the row menu's node commands";
    }
  }
}

// What a refusal says: the command did not run, there was nothing to act
// on, the user's account may not.
bool IsRefusal(const std::string& text) {
  static const std::regex refusal(
      "refused|^There is no |^No [a-z ]*(entry|entries|unit|units|node|nodes|section|document)\\b|may not |"
      "was not run|is not available now|not available in|cannot be ",
      std::regex::icase);
  return std::regex_search(text, refusal);
}

// Items that tell a refusal and are no fault, each with why: its refusal
// can only be known after the user's own choice (a file picked, a dialog's
// answer), or it does its work and tells what it leaves out. State "*" is
// every state.
struct tsRefusedAfterAChoice {
  const char* path;
  const char* state;
  const char* why;
};
const std::vector<tsRefusedAfterAChoice> kRefusedAfterAChoice = {
    {"Edit > Find and replace...", "a read-only user",
     "its window opens and finds; the note tells that it does not replace for a reader"},
};
// Items this walk finds enabled where they only refuse, not greyed yet:
// each one is a fault to mend, listed so that none is silent (none now).
const std::vector<tsRefusedAfterAChoice> kNotGreyedYet = {};

// A fault, or nothing: what the item told, chosen in the state.
std::string JudgeWhatItTold(const std::string& path, teWalkState state, const std::vector<std::string>& texts, bool asked) {
  std::string refusal;
  for (const std::string& t : texts)
    if (IsRefusal(t)) refusal = t;
  if (refusal.empty()) return std::string();
  for (const std::vector<tsRefusedAfterAChoice>* table : {&kRefusedAfterAChoice, &kNotGreyedYet})
    for (const tsRefusedAfterAChoice& r : *table)
      if (path == r.path && (std::string(r.state) == "*" || std::string(r.state) == StateName(state)))
        return std::string();
  return path + " (" + StateName(state) + "): enabled, " + (asked ? "asked, then " : "") + "refused: " + refusal;
}

// In each state every enabled item of the menu bar and of the document
// window's menus, chosen, does something a user sees, and not only refuse:
// an item that can only refuse is greyed by its command's rule. Left out: what waits
// for the user in a popup menu of its own (the quick settings) and ending
// the program; the Tools menu's plug-ins are one command, tried on those
// that start nothing outside a test.
TEST_F(MenuWalkTest, EveryEnabledItemActsWhenChosen) {
  size_t chosen = 0;
  // Per state: the items chosen, and those greyed (not chosen).
  std::map<teWalkState, int> chosenIn, greyedIn;
  // What each choice told, and the items that only refused.
  std::ostringstream record;
  std::vector<std::string> faults;
  const auto judge = [&](const std::string& path, teWalkState state, const tsTold& told) {
    record << StateName(state) << " | " << path << (told.asked ? " | asked" : "");
    for (const std::string& t : told.texts) record << " | " << t;
    record << "\n";
    const std::string fault = JudgeWhatItTold(path, state, told.texts, told.asked);
    if (!fault.empty()) faults.push_back(fault);
  };
  for (teWalkState state : kStates) {
    SCOPED_TRACE(StateName(state));
    if (state == teWalkState::Database && !m_haveDatabase) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    ASSERT_NO_FATAL_FAILURE(Enter(state));
    std::vector<std::string> paths;
    for (const tsItemSeen& seen : BarItems(frame->GetMenuBar())) paths.push_back(seen.path);
    for (const std::string& path : paths) {
      // Each item from the state itself.
      if (tApp()->GetCurrentDoc() == nullptr && state != teWalkState::NoDocument) ASSERT_NO_FATAL_FAILURE(Enter(state));
      if (state == teWalkState::NoDocument && tApp()->GetCurrentDoc()) ASSERT_NO_FATAL_FAILURE(Enter(state));
      wxMenuItem* item = EnabledBarItem(path);
      if (!item) {
        ++greyedIn[state];
        continue;
      }
      const tsCommand* c = tCommands().Find(item->GetId());
      ASSERT_NE(nullptr, c) << path;
      if (c->popup || c->endsTheProgram) continue;
      // Choosing the choice in use changes nothing.
      if (item->IsCheckable() && item->IsChecked() && c->kind == teCommandKind::Radio) continue;
      SCOPED_TRACE(path);
      const int id = item->GetId();
      tsTold told;
      EXPECT_TRUE(ChooseAndSeeItAct(path, [this, id] {
        wxCommandEvent e(wxEVT_MENU, id);
        e.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(e);
      }, false, &told));
      judge(path, state, told);
      ++chosen;
      ++chosenIn[state];
      ASSERT_NE(nullptr, tFrameWindow()) << path << " closed the main window";
      // The main window is left as it came.
      if (c->name == "view.full_screen" || c->name == "view.status_bar") tCommands().Run(c->name);
      CloseOtherWindows();
    }
    // The document window's menus, in each state with a document.
    CSection* s = Section();
    if (!s) continue;
    for (const tsWindowMenu& m : WindowMenus()) {
      std::vector<std::string> windowPaths;
      {
        if (!Section()->Tree().IsShown()) Section()->Tree().ToggleTreeView();
        wxMenu menu;
        tcEvtHandlerTest handler;
        m.build(Section(), &menu, &handler);
        std::vector<tsItemSeen> leaves;
        CollectItems(&menu, m.name, leaves);
        // The text commands of the entry's first text stand for those of
        // its other texts: the same commands with other words.
        std::string firstTexts;
        for (const tsItemSeen& seen : leaves) {
          const size_t at = seen.path.find(" > Search / AI / Text Commands for: ");
          if (at != std::string::npos) {
            const std::string sub = seen.path.substr(0, seen.path.find(" > ", at + 3));
            if (firstTexts.empty()) firstTexts = sub;
            if (sub != firstTexts) continue;
          }
          windowPaths.push_back(seen.path);
        }
      }
      for (const std::string& path : windowPaths) {
          if (!tApp()->GetCurrentDoc()) ASSERT_NO_FATAL_FAILURE(Enter(state));
        SelectAnEntry();
        CSection* w = Section();
        ASSERT_NE(nullptr, w);
        if (!w->Tree().IsShown()) w->Tree().ToggleTreeView();
        // Expanding all needs something collapsed.
        if (path.find(" > Expand all Tree View items") != std::string::npos) w->Tree().CollapseAll();
        wxMenu menu;
        tcEvtHandlerTest handler;
        wxMenuItem* item = EnabledWindowMenuItem(m, w, path, menu, handler);
        if (!item) {
          ++greyedIn[state];
          continue;
        }
        const tsCommand* c = CommandOfItem(item->GetId(), &handler);
        ASSERT_NE(nullptr, c) << path;
        if (c->popup || c->endsTheProgram || c->name == "menu.cancel") continue;
        // Rebuilding the tree shows it as it is when nothing was stale.
        if (c->name == "section.rebuild_tree") continue;
        // Choosing the choice in use (a value a setting has) changes nothing.
        if (item->IsCheckable() && item->IsChecked() &&
            (c->kind == teCommandKind::Radio || c->count > 1 || c->name == "settings.set_number"))
          continue;
        SCOPED_TRACE(path);
        const int id = item->GetId();
        tsTold told;
        EXPECT_TRUE(ChooseAndSeeItAct(path, [w, id, &handler] {
          tcSectionChoosingScope chosenIn(w);
          if (!handler.GetTables().DispatchCommand(id)) {
            wxCommandEvent e(wxEVT_MENU, id);
            w->GetEventHandler()->ProcessEvent(e);
          }
        }, true, &told));
        judge(path, state, told);
        ++chosen;
        ++chosenIn[state];
        ASSERT_NE(nullptr, tFrameWindow()) << path << " closed the main window";
        CloseOtherWindows();
      }
    }
  }
  for (teWalkState state : kStates) {
    RecordProperty(Figure("chosen", state), chosenIn[state]);
    RecordProperty(Figure("greyed", state), greyedIn[state]);
  }
  EXPECT_GT(chosen, 300u);
  std::string list;
  for (const std::string& f : faults) list += f + "\n";
  EXPECT_TRUE(faults.empty()) << "enabled items that only refused:\n" << list << "\nwhat every choice told:\n" << record.str();
}

// The classification of what a choice told: a refusal of an item that asked
// nothing is a fault; one listed as refusing after a choice is not, when
// it asked; what is no refusal is none.
TEST(MenuWalkRefusals, ARefusalIsTold) {
  const struct {
    const char* text;
    bool refusal;
  } cases[] = {
      {"\"Load tagged entries [beta]\" is not available now.", true},
      {"No entry of this section is tagged.", true},
      {"There is no entry to apply the action to.", true},
      {"Your user account may not edit entries of this document.", true},
      {"The export was refused: the file is read only.", true},
      {"All entries are loaded.", false},
      {"12 entries tagged", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.refusal, IsRefusal(c.text)) << c.text;
  EXPECT_EQ("", JudgeWhatItTold("File > Save", teWalkState::Termbase, {"Saved."}, false));
  EXPECT_EQ("", JudgeWhatItTold("Edit > Find and replace...", teWalkState::ReadOnlyUser,
                                {"Read only: your account may not edit entries."}, false));
  EXPECT_NE("", JudgeWhatItTold("Edit > Find and replace...", teWalkState::Termbase,
                                {"Read only: your account may not edit entries."}, false));
  EXPECT_NE("", JudgeWhatItTold("File > Save", teWalkState::Termbase, {"Saved.", "\"Save\" is not available now."}, false));
}

// In each state every command that waits for the user in a popup menu of
// its own (declared .Popup(), which the walks above leave out), enabled and
// chosen on the selected document window as a user chooses it, runs: it
// is not refused, its menu shows and closes again as a user's Escape
// closes it, and the program goes on without an assertion. The preview's
// print, which waits in the system's print dialog, tells the user when the
// page cannot print; the web view's dialog is the system's own and is
// left to the user. A menu the window service shows (the text commands')
// is asked of it.
TEST_F(MenuWalkTest, EveryPopupShowsAndClosesWhenChosen) {
  std::set<std::string> declared, chosen;
  for (teWalkState state : kStates) {
    SCOPED_TRACE(StateName(state));
    if (state == teWalkState::Database && !m_haveDatabase) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    ASSERT_NO_FATAL_FAILURE(Enter(state));
    std::vector<std::string> names;
    for (const tsCommand* c : tCommands().Commands())
      if (c->popup) names.push_back(c->name);
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      declared.insert(name);
      if ((state == teWalkState::NoDocument) != (tApp()->GetCurrentDoc() == nullptr)) ASSERT_NO_FATAL_FAILURE(Enter(state));
      CSection* w = Section();
      if (w) {
        SelectAnEntry();
        w = Section();
        if (!w->Tree().IsShown()) w->Tree().ToggleTreeView();
      }
      const tsCommand* c = tCommands().Find(name);
      ASSERT_NE(nullptr, c);
      const bool print = name == "preview_area.print";
      if (print && w && w->Preview().CanPrint()) {
        chosen.insert(name);
        continue;
      }
      // A command that takes a text gets one (the word of the text
      // commands' menu).
      const tsCommandArguments arguments =
          c->argumentCount > 0 ? tsCommandArguments(std::vector<std::wstring>(c->argumentCount, L"term"))
                               : tsCommandArguments();
      LogCapture log;
      tcPopupCloser closePopups;
      const size_t told = services->messages->shown.size();
      const size_t requested = services->windows->requests.size();
      teCommandRun run = teCommandRun::NotEnabled;
      {
        uitest::ModalAnswers cancelEveryDialog({});
        tcSectionChoosingScope chosenIn(w);
        if (!tCommands().Enabled(*c)) continue;
        tApp()->SetNoUserInteraction(false);
        run = c->TakesArguments() ? tCommands().Run(name, arguments, true) : tCommands().Run(c->id, true);
        EXPECT_TRUE(uitest::RunPosted(3000)) << "what it posted did not end";
        tApp()->SetNoUserInteraction(true);
      }
      chosen.insert(name);
      EXPECT_EQ(teCommandRun::Ran, run);
      ASSERT_NE(nullptr, tFrameWindow()) << name << " closed the main window";
      EXPECT_EQ(0u, log.Count("ASSERT:")) << log.Text();
      if (print) {
        EXPECT_GT(services->messages->shown.size(), told) << "a page that cannot print says nothing";
      } else if (services->windows->requests.size() > requested) {
        // Its menu is the window service's to show, which the test stands in for.
        EXPECT_EQ(0, closePopups.shown);
      } else {
        EXPECT_EQ(1, closePopups.shown) << "its menu did not show";
        EXPECT_EQ(closePopups.shown, closePopups.closed) << "its menu did not close";
      }
      CloseOtherWindows();
    }
  }
  // Each was chosen in some state.
  for (const std::string& name : declared) EXPECT_TRUE(chosen.count(name)) << name << " was never enabled";
}

// In each state with a document every enabled item of the entry tree's row
// menu, on the entry's row and on its first child's (the rows the first
// test walks), chosen by a right-click on that row as a user chooses it,
// does something a user sees.
TEST_F(MenuWalkTest, EveryEnabledItemOfTheTreesRowMenuActsWhenChosen) {
  for (teWalkState state : kStates) {
    // Without a document there is no tree.
    if (state == teWalkState::NoDocument) continue;
    SCOPED_TRACE(StateName(state));
    if (state == teWalkState::Database && !m_haveDatabase) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    ASSERT_NO_FATAL_FAILURE(Enter(state));
    // The tree's row of the walk: the entry's (0) or its first child's (1).
    const auto rowOf = [](CLemmaTree* tree, int which) {
      const wxTreeItemId root = tree->GetRootItem();
      wxTreeItemIdValue cookie;
      return which == 0 || !root.IsOk() ? root : tree->GetFirstChild(root, cookie);
    };
    // The selected window's tree, shown, on the entry of the walk.
    const auto shownTree = [this]() -> CLemmaTree* {
      SelectAnEntry();
      CSection* w = Section();
      if (!w) return nullptr;
      if (!w->Tree().IsShown()) w->Tree().ToggleTreeView();
      CLemmaTree* tree = tShownEntryTree(w);
      if (tree) tree->ThawNow();
      return tree;
    };
    // The row's menu as its window builds it.
    const auto rowMenu = [this](CLemmaTree* tree, const wxTreeItemId& row, wxMenu& menu, tcEvtHandlerTest& handler) {
      tcSectionChoosingScope chosenIn(Section());
      std::vector<tsItemSeen> leaves;
      if (tree->RowMenu().Build(row, &menu, &handler)) CollectItems(&menu, "Entry tree row", leaves);
      return leaves;
    };
    size_t chosen = 0;
    for (int which : {0, 1}) {
      std::vector<std::string> paths;
      {
        CLemmaTree* tree = shownTree();
        ASSERT_NE(nullptr, tree);
        const wxTreeItemId row = rowOf(tree, which);
        // A memory's unit shows its segment's text in its one row.
        if (which == 1 && !row.IsOk() && RowsAreUnits(state)) continue;
        ASSERT_TRUE(row.IsOk());
        wxMenu menu;
        tcEvtHandlerTest handler;
        const std::vector<tsItemSeen> leaves = rowMenu(tree, row, menu, handler);
        // The text commands are those of the entry list's menu, walked item
        // by item above: of the row's first text, the first of each group
        // stands for the rest.
        std::string firstTexts;
        std::set<std::string> groups;
        for (const tsItemSeen& seen : leaves) {
          const size_t at = seen.path.find(" > Search / AI / Text Commands for: ");
          if (at != std::string::npos) {
            const std::string sub = seen.path.substr(0, seen.path.find(" > ", at + 3));
            if (firstTexts.empty()) firstTexts = sub;
            if (sub != firstTexts || !groups.insert(seen.path.substr(0, seen.path.rfind(" > "))).second) continue;
          }
          paths.push_back(seen.path);
        }
      }
      ASSERT_GT(paths.size(), 10u) << "the row menu's items";
      for (const std::string& path : paths) {
        // Each item from the document as it was opened: what changed the
        // document is undone by opening it again.
        if (!tApp()->GetCurrentDoc() || tApp()->GetCurrentDoc()->IsDirty()) ASSERT_NO_FATAL_FAILURE(Enter(state));
        CLemmaTree* tree = shownTree();
        ASSERT_NE(nullptr, tree);
        // No node tagged, as the row is when the user first opens its menu.
        tree->RunRowCommand(teTreeRowCommand::ClearNodeTags, wxTreeItemId());
        const wxTreeItemId row = rowOf(tree, which);
        ASSERT_TRUE(row.IsOk());
        // The item as the menu offers it now.
        const tsCommand* c = nullptr;
        bool enabled = false;
        {
          wxMenu menu;
          tcEvtHandlerTest handler;
          for (const tsItemSeen& l : rowMenu(tree, row, menu, handler))
            if (l.path == path) {
              enabled = l.item->IsEnabled();
              c = CommandOfItem(l.item->GetId(), &handler);
            }
        }
        if (!enabled) continue;
        SCOPED_TRACE(path);
        ASSERT_NE(nullptr, c) << "an item of no command";
        if (c->popup || c->endsTheProgram || c->name == "menu.cancel") continue;
        EXPECT_TRUE(ChooseAndSeeItAct(path, [tree, row, &path] {
          tree->RowMenu().SetChooser([&path](wxMenu* menu) {
            std::vector<tsItemSeen> leaves;
            CollectItems(menu, "Entry tree row", leaves);
            for (const tsItemSeen& l : leaves)
              if (l.path == path) return l.item->GetId();
            return 0;
          });
          tree->RowMenu().Show(row, wxPoint(10, 10));
          tree->RowMenu().SetChooser(nullptr);
        }, true));
        ++chosen;
        ASSERT_NE(nullptr, tFrameWindow()) << path << " closed the main window";
        CloseOtherWindows();
      }
    }
    EXPECT_GT(chosen, 30u);
  }
}

// In each state every window an enabled item of the menu bar leaves open
// (a modeless tool window, a page) outlives the document it was opened
// on: that document closed and another opened at once, before an idle
// pass (a script's steps, one after another), and an entry of the new one
// changed, the program goes on without a crash or an assertion, and the
// window closes as the user closes it.
TEST_F(MenuWalkTest, AWindowAnItemLeftOpenOutlivesItsDocument) {
  // The next document, a termbase of its own.
  const std::wstring next = m_dir.wpath() + L"/Next.nomyra";
  ASSERT_TRUE(wxCopyFile(wxString(m_pristine), wxString(next)));
  size_t followed = 0;
  for (teWalkState state : kStates) {
    SCOPED_TRACE(StateName(state));
    if (state == teWalkState::Database && !m_haveDatabase) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    ASSERT_NO_FATAL_FAILURE(Enter(state));
    std::vector<std::string> paths;
    for (const tsItemSeen& seen : BarItems(frame->GetMenuBar())) paths.push_back(seen.path);
    bool entered = true;
    for (const std::string& path : paths) {
      if (!entered) ASSERT_NO_FATAL_FAILURE(Enter(state));
      entered = true;
      wxMenuItem* item = EnabledBarItem(path);
      if (!item) continue;
      const tsCommand* c = tCommands().Find(item->GetId());
      ASSERT_NE(nullptr, c) << path;
      if (c->popup || c->endsTheProgram) continue;
      SCOPED_TRACE(path);
      LogCapture log;
      {
        uitest::ModalAnswers cancelEveryDialog({});
        tApp()->SetNoUserInteraction(false);
        wxCommandEvent e(wxEVT_MENU, item->GetId());
        e.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(e);
        // What the command posted runs, the window it opens shows.
        uitest::RunPosted(3000);
        tApp()->SetNoUserInteraction(true);
      }
      ASSERT_NE(nullptr, tFrameWindow()) << path << " closed the main window";
      if (c->name == "view.full_screen" || c->name == "view.status_bar") tCommands().Run(c->name);
      bool windowOpen = false;
      for (wxWindow* w : wxTopLevelWindows)
        if (w != frame && w->IsShown()) windowOpen = true;
      if (!windowOpen) {
        // What the item changed in the document is undone by opening it again.
        if (!tApp()->GetCurrentDoc() || tApp()->GetCurrentDoc()->IsDirty() || state == teWalkState::NoDocument)
          entered = false;
        continue;
      }
      ++followed;
      entered = false;
      ASSERT_NO_FATAL_FAILURE(ReplaceDocumentAtOnce(next, path, log));
    }
  }
  EXPECT_GT(followed, 5u);
}

// The same for the windows an enabled item of a document window's menus
// leaves open (the entry list's, the preview's, the tree's and the
// attribute pane's settings menus), in each state with a document.
TEST_F(MenuWalkTest, AWindowAWindowMenuItemLeftOpenOutlivesItsDocument) {
  const std::wstring next = m_dir.wpath() + L"/Next.nomyra";
  ASSERT_TRUE(wxCopyFile(wxString(m_pristine), wxString(next)));
  size_t followed = 0;
  for (teWalkState state : kStates) {
    if (state == teWalkState::NoDocument) continue;
    SCOPED_TRACE(StateName(state));
    if (state == teWalkState::Database && !m_haveDatabase) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    ASSERT_NO_FATAL_FAILURE(Enter(state));
    for (const tsWindowMenu& m : WindowMenus()) {
      std::vector<std::string> paths;
      {
        wxMenu menu;
        tcEvtHandlerTest handler;
        m.build(Section(), &menu, &handler);
        std::vector<tsItemSeen> leaves;
        CollectItems(&menu, m.name, leaves);
        // The text commands open no window of their own.
        for (const tsItemSeen& seen : leaves)
          if (seen.path.find(" > Search / AI / Text Commands for: ") == std::string::npos) paths.push_back(seen.path);
      }
      for (const std::string& path : paths) {
        if (!tApp()->GetCurrentDoc() || tApp()->GetCurrentDoc()->IsDirty() || !Section())
          ASSERT_NO_FATAL_FAILURE(Enter(state));
        SelectAnEntry();
        CSection* w = Section();
        ASSERT_NE(nullptr, w);
        wxMenu menu;
        tcEvtHandlerTest handler;
        wxMenuItem* item = EnabledWindowMenuItem(m, w, path, menu, handler);
        if (!item) continue;
        const tsCommand* c = CommandOfItem(item->GetId(), &handler);
        if (!c || c->popup || c->endsTheProgram || c->name == "menu.cancel") continue;
        SCOPED_TRACE(path);
        LogCapture log;
        {
          uitest::ModalAnswers cancelEveryDialog({});
          tApp()->SetNoUserInteraction(false);
          tcSectionChoosingScope chosenIn(w);
          const int id = item->GetId();
          if (!handler.GetTables().DispatchCommand(id)) {
            wxCommandEvent e(wxEVT_MENU, id);
            w->GetEventHandler()->ProcessEvent(e);
          }
        }
        uitest::RunPosted(3000);
        tApp()->SetNoUserInteraction(true);
        ASSERT_NE(nullptr, tFrameWindow()) << path << " closed the main window";
        bool windowOpen = false;
        for (wxWindow* t : wxTopLevelWindows)
          if (t != frame && t->IsShown()) windowOpen = true;
        if (!windowOpen) continue;
        ++followed;
        ASSERT_NO_FATAL_FAILURE(ReplaceDocumentAtOnce(next, path, log));
        ASSERT_NO_FATAL_FAILURE(Enter(state));
      }
    }
  }
  EXPECT_GT(followed, 0u);
}

// In each state the stress tester's menu commands, each chosen as its tick
// chooses one (posted, then its rounds of events and idle passes), keep to
// their rules: a command its rule greys changes nothing a user sees (no
// message box either) and the stress tester's log says it was refused and
// the registry's reason, and none crashes, asserts or holds the run. Its
// node menus' actions too.
TEST_F(MenuWalkTest, TheStressTestersMenuCommandsKeepToTheirRules) {
  tInitActionTable();
  const std::vector<SMonkeyAction> table = tStressRun().aMonkeyMenuCommands;
  std::vector<SMonkeyAction> rows;
  std::set<std::string> named;
  for (const SMonkeyAction& a : table)
    if (named.insert(a.command).second) rows.push_back(a);
  ASSERT_GT(rows.size(), 60u);
  size_t greyed = 0, ran = 0;
  std::map<teWalkState, int> greyedIn, ranIn, nodeMenuChoices;
  for (teWalkState state : kStates) {
    SCOPED_TRACE(StateName(state));
    if (state == teWalkState::Database && !m_haveDatabase) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    ASSERT_NO_FATAL_FAILURE(Enter(state));
    for (const SMonkeyAction& row : rows) {
      SCOPED_TRACE(row.command);
      // Each command from the state itself.
      if ((state == teWalkState::NoDocument) != (tApp()->GetCurrentDoc() == nullptr) ||
          (tApp()->GetCurrentDoc() && tApp()->GetCurrentDoc()->IsDirty()))
        ASSERT_NO_FATAL_FAILURE(Enter(state));
      SelectAnEntry();
      frame->Menus().UpdateMenuStates();
      const tsCommand* c = tCommands().Find(row.command);
      ASSERT_NE(nullptr, c) << "the stress tester names no command";
      const bool enabled = tCommands().Enabled(*c);
      const std::string refused = "MONKEY: " + c->name + " refused: ";
      const std::string why = enabled ? std::string() : tToUTF8(tCommands().WhyNotEnabled(*c, c->id));
      LogCapture log;
      uitest::ModalAnswers cancelEveryDialog({});
      // What the timers refresh on their own (the focus a yield moves, the
      // status bar's document and word-count fields) is no command's doing.
      auto seen = [&] {
        std::istringstream lines(Picture(cancelEveryDialog, log, false));
        std::string out, line;
        while (std::getline(lines, line))
          if (line.rfind("focus ", 0) != 0 && line.rfind("status 1 ", 0) != 0 && line.rfind("status 2 ", 0) != 0)
            out += line + "\n";
        return out;
      };
      const std::string before = enabled ? std::string() : seen();
      {
        // The windows see a stress test running; its own tick (the main
        // timer's) draws nothing meanwhile.
        std::srand(7);
        tSetStressTestRunning(true);
        tStressRun().aMonkeyMenuCommands = {row};
        tTickMenuCommand();
        tStressRun().aMonkeyMenuCommands = table;
        tSetStressTestRunning(false);
      }
      ASSERT_NE(nullptr, tFrameWindow()) << "the command closed the main window";
      EXPECT_EQ(0u, log.Count("ASSERT:")) << log.Text();
      EXPECT_EQ(enabled ? 0u : 1u, log.Count(refused + why)) << log.Text();
      ++(enabled ? ranIn : greyedIn)[state];
      if (!enabled) {
        ++greyed;
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(before, seen()) << "greyed by its rule, it acted; the last message: "
                                  << (services->messages->shown.empty() ? std::string()
                                                                        : tToUTF8(services->messages->shown.back().text));
      } else {
        ++ran;
      }
      if (c->name == "view.full_screen" || c->name == "view.status_bar") tCommands().Run(c->name);
      ASSERT_NO_FATAL_FAILURE(CloseOtherWindows());
    }
    // The node menus' actions (the tree's row menu, a node's edit menu),
    // drawn in turn: what they choose runs through the registry as the
    // menu runs it, so a reader's document takes no change.
    if (state == teWalkState::NoDocument) continue;
    ASSERT_NO_FATAL_FAILURE(Enter(state));
    LogCapture log;
    uitest::ModalAnswers cancelEveryDialog({});
    tSetStressTestRunning(true);
    for (unsigned seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE("node menu, seed " + std::to_string(seed));
      if (!tApp()->GetCurrentDoc()) ASSERT_NO_FATAL_FAILURE(Enter(state));
      SelectAnEntry();
      std::srand(seed);
      tTickNodeMenu(seed % 2 == 0);
      uitest::RunPosted(1000);
      ASSERT_NE(nullptr, tFrameWindow()) << "the node menu's command closed the main window";
      if (state == teWalkState::ReadOnlyUser && tApp()->GetCurrentDoc())
        EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty()) << "a reader's document changed";
      ASSERT_NO_FATAL_FAILURE(CloseOtherWindows());
    }
    tSetStressTestRunning(false);
    EXPECT_EQ(0u, log.Count("ASSERT:")) << log.Text();
    nodeMenuChoices[state] = static_cast<int>(log.Count("[DO:NodeEditMenuCmd:"));
    // A memory's rows are units, not entries: its node menus have nothing
    // to act on.
    if (!RowsAreUnits(state))
      EXPECT_GT(log.Count("[DO:NodeEditMenuCmd:"), 5u) << "the node menus chose next to nothing\n" << log.Text();
  }
  for (teWalkState state : kStates) {
    RecordProperty(Figure("greyed", state), greyedIn[state]);
    RecordProperty(Figure("ran", state), ranIn[state]);
    RecordProperty(Figure("node_menu_choices", state), nodeMenuChoices[state]);
  }
  EXPECT_GT(greyed, 20u);
  EXPECT_GT(ran, 100u);
}

// The stress tester's own actions that a command of the windows does run
// that command through the registry, on the window the action chose: greyed
// by its rule it changes nothing, none asserts, and a reader's document
// takes no change. Closing the program is left out: it ends the walk.
TEST_F(MenuWalkTest, TheStressTestersOwnActionsRunTheirCommands) {
  const struct {
    int action;
    std::vector<std::string> commands;
  } actions[] = {
      {MA_LOADALL, {"section.load_all"}},
      {MA_TOGGLEINCOMPLETE, {"entry.toggle_incomplete"}},
      {MA_SELECT_FIRST_ENTRY, {"entry.first"}},
      {MA_SELECT_LAST_ENTRY, {"entry.last"}},
      {MA_DELETEENTRY, {"entry.delete"}},
      {MA_SAVE, {"file.save"}},
      {MA_CLOSE, {"file.save", "file.close"}},
  };
  tInitActionTable();
  size_t greyed = 0, ran = 0;
  for (teWalkState state : kStates) {
    SCOPED_TRACE(StateName(state));
    if (state == teWalkState::Database && !m_haveDatabase) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    for (const auto& a : actions) {
      SCOPED_TRACE(tToUTF8(tActionFindByID(a.action)->name));
      ASSERT_NO_FATAL_FAILURE(Enter(state));
      bool enabled = false;
      for (const std::string& name : a.commands) {
        // A document window's commands come with the window.
        const tsCommand* c = tCommands().Find(name);
        if (!c && state == teWalkState::NoDocument) continue;
        ASSERT_NE(nullptr, c) << name << ": no such command";
        enabled = enabled || tCommands().Enabled(*c);
      }
      LogCapture log;
      uitest::ModalAnswers cancelEveryDialog({});
      auto entries = [] {
        int n = 0;
        if (tcDocument* doc = tApp()->GetCurrentDoc())
          for (int i = 0; i < doc->GetNumSections(); ++i) n += doc->GetSection(i)->GetNumEntries();
        return n;
      };
      const int entriesBefore = entries();
      // The main window places its windows once the events posted while
      // entering the state have run, and a window placed may take the
      // focus: that runs before the picture, so that what the picture after
      // shows is the action's doing.
      uitest::RunPosted(1000);
      // The deletion chooses its entry as a click does before its command.
      const bool choosesFirst = a.action == MA_DELETEENTRY;
      const std::string before = enabled || choosesFirst ? std::string() : Picture(cancelEveryDialog, log, false);
      const size_t toldBefore = services->messages->shown.size();
      const std::wstring readOnly = tEntryEditsRefusedText(tApp()->GetCurrentDoc());
      std::srand(7);
      tSetStressTestRunning(true);
      tPerformMonkeyAction(tApp()->GetCurrentDoc(), a.action);
      uitest::RunPosted(1000);
      tSetStressTestRunning(false);
      ASSERT_NE(nullptr, tFrameWindow()) << "the action closed the main window";
      EXPECT_EQ(0u, log.Count("ASSERT:")) << log.Text();
      if (enabled) {
        ++ran;
        // The first and last rows are chosen in every window of the
        // document: one there already is greyed.
        const bool firstOrLast = a.action == MA_SELECT_FIRST_ENTRY || a.action == MA_SELECT_LAST_ENTRY;
        if (!firstOrLast) {
          EXPECT_EQ(0u, log.Count("did not run")) << log.Text();
        } else if (CSection* s = Section()) {
          EXPECT_EQ(a.action == MA_SELECT_FIRST_ENTRY ? 0 : s->Model().List().NumRows() - 1,
                    s->Entries().ShownSelectedRow());
        }
      } else {
        ++greyed;
        EXPECT_EQ(entriesBefore, entries()) << "greyed by its rule, it changed the entries";
        // It tells the user why it did nothing, and does nothing else.
        const auto untold = [](const std::string& picture) {
          return std::regex_replace(picture, std::regex("(messages|warnings) [0-9]+"), "$1");
        };
        // A TMX's refusals of edits say that it is read only, as its
        // refused save does.
        const std::vector<std::wstring> shown = services->messages->Texts();
        for (size_t i = toldBefore; i < shown.size(); ++i)
          EXPECT_TRUE(shown[i].find(L"is not available now.") != std::wstring::npos ||
                      shown[i].find(L"was not run.") != std::wstring::npos ||
                      (!readOnly.empty() && shown[i].rfind(readOnly, 0) == 0))
              << tToUTF8(shown[i]);
        if (!choosesFirst)
          EXPECT_EQ(untold(before), untold(Picture(cancelEveryDialog, log, false))) << "greyed by its rule, it acted";
      }
      if (state == teWalkState::ReadOnlyUser && tApp()->GetCurrentDoc()) {
        EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty()) << "a reader's document changed";
        EXPECT_EQ(entriesBefore, entries()) << "a reader's entry went";
      }
      ASSERT_NO_FATAL_FAILURE(CloseOtherWindows());
    }
  }
  EXPECT_GT(greyed, 6u);
  EXPECT_GT(ran, 15u);
}
