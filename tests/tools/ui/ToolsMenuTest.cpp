// The Tools menu on a real display: the registered tools and their items,
// running tools by name, Copy field through its dialog and the section
// editor on the sample termbase.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/image.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <dlfcn.h>

#include <functional>
#include <iostream>

#include "app/ZVWindowList.h"
#include "fendcore/app/AppContext.h"
#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "common/ui/TextInputDialogs.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/render/ExportInfo.h"
#include "fendcore/script/Trust.h"
#include "lua/LuaAPI.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/misc/PluginRegistry.h"
#include "frame/AppServices.h"
#include "frame/MenuPlan.h"
#include "frame/ui/FrameTestFixture.h"
#include "frame/ui/SectionHost.h"
#include "frame/ui/Tabs.h"
#include "frame/ui/ToolPlugins.h"
#include "import/ui/XpressiveImporter.h"
#include "section/ui/Section.h"
#include "section/ui/SectionPart.h"
#include "support/StressTesterDouble.h"
#include "support/UserAtWork.h"
#include "support/WxTestEnvironment.h"
#include "tools/ui/SectionEditor.h"

using namespace frameid;

namespace {
const auto* const g_envToolsMenuTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

using uitest::ModalAnswers;

int gDummyRuns = 0;
void Dummy() { ++gDummyRuns; }

// The height the toolkit gives the menu's window when it opens (its
// natural height), or -1 where it can't say.
int MenuHeight(wxMenu* menu) {
#ifdef __WXGTK__
  // The toolkit's own calls, looked up in the running program: a hidden
  // menu asks for no room, so it is made visible (not opened) meanwhile.
  using tPreferredHeight = void (*)(GtkWidget*, int*, int*);
  using tWidgetCall = void (*)(GtkWidget*);
  using tVisible = int (*)(GtkWidget*);
  static const auto preferred =
      reinterpret_cast<tPreferredHeight>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_height"));
  static const auto show = reinterpret_cast<tWidgetCall>(dlsym(RTLD_DEFAULT, "gtk_widget_show"));
  static const auto hide = reinterpret_cast<tWidgetCall>(dlsym(RTLD_DEFAULT, "gtk_widget_hide"));
  static const auto visible = reinterpret_cast<tVisible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
  if (!preferred || !show || !hide || !visible || !menu || !menu->m_menu) return -1;
  const bool shown = visible(menu->m_menu) != 0;
  if (!shown) show(menu->m_menu);
  int minimum = 0, natural = 0;
  preferred(menu->m_menu, &minimum, &natural);
  if (!shown) hide(menu->m_menu);
  return natural;
#else
  return -1;
#endif
}

// Where the menu's window stands on the screen while it is open; false
// while it is not.
bool OpenMenuTop(wxMenu* menu, int& top) {
#ifdef __WXGTK__
  using tGetWindow = void* (*)(GtkWidget*);
  using tMapped = int (*)(GtkWidget*);
  using tOrigin = int (*)(void*, int*, int*);
  static const auto window = reinterpret_cast<tGetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static const auto mapped = reinterpret_cast<tMapped>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
  static const auto origin = reinterpret_cast<tOrigin>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
  if (!window || !mapped || !origin || !menu->m_menu || !mapped(menu->m_menu)) return false;
  void* w = window(menu->m_menu);
  int x = 0;
  return w && (origin(w, &x, &top), true);
#else
  return false;
#endif
}

// The middle of the menu's title in the menu bar, on the screen; false
// where the toolkit can't say.
bool TitleCentre(wxMenu* menu, wxPoint& at) {
#ifdef __WXGTK__
  struct tsAllocation {
    int x, y, width, height;
  };
  using tGetWindow = void* (*)(GtkWidget*);
  using tAllocation = void (*)(GtkWidget*, tsAllocation*);
  using tOrigin = int (*)(void*, int*, int*);
  static const auto window = reinterpret_cast<tGetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static const auto allocation = reinterpret_cast<tAllocation>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
  static const auto origin = reinterpret_cast<tOrigin>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
  if (!window || !allocation || !origin || !menu->m_owner) return false;
  void* w = window(menu->m_owner);
  if (!w) return false;
  tsAllocation a{};
  allocation(menu->m_owner, &a);
  int x = 0, y = 0;
  origin(w, &x, &y);
  at = wxPoint(x + a.x + a.width / 2, y + a.y + a.height / 2);
  return a.width > 0;
#else
  return false;
#endif
}

// A menu and its submenus, each with its path.
void CollectMenus(wxMenu* menu, const wxString& path, std::vector<std::pair<wxString, wxMenu*>>& out) {
  out.push_back({path, menu});
  for (wxMenuItem* item : menu->GetMenuItems())
    if (wxMenu* sub = item->GetSubMenu()) CollectMenus(sub, path + " > " + item->GetItemLabelText(), out);
}

class ToolsMenuTest : public FrameTestFixture {
 protected:
  wxMenu* Tools() {
    wxMenuBar* bar = frame->GetMenuBar();
    return bar->GetMenu(bar->FindMenu("Tools"));
  }
  // The labels of the tool items, in menu order, those of a submenu where
  // it stands.
  std::vector<wxString> ToolLabels(wxMenu* menu = nullptr) {
    std::vector<wxString> labels;
    for (wxMenuItem* item : (menu ? menu : Tools())->GetMenuItems()) {
      if (wxMenu* sub = item->GetSubMenu()) {
        for (const wxString& label : ToolLabels(sub)) labels.push_back(label);
      } else if (item->GetId() >= kToolsPluginFirst && item->GetId() <= kToolsPluginLast) {
        labels.push_back(item->GetItemLabel());
      }
    }
    return labels;
  }
  // The Tools menu's own rows the tools make (items and submenus), from
  // the first after Administration to the separator after them.
  std::vector<wxMenuItem*> ToolRows() {
    std::vector<wxMenuItem*> rows;
    const wxMenuItemList& items = Tools()->GetMenuItems();
    for (size_t i = 9; i < items.size() && !items[i]->IsSeparator(); ++i) rows.push_back(items[i]);
    return rows;
  }
  // The submenu of the Tools menu that holds the tool, and its title ("" in
  // the menu itself).
  wxString GroupOf(const wxString& tool) {
    for (wxMenuItem* row : ToolRows())
      if (wxMenu* sub = row->GetSubMenu())
        for (wxMenuItem* item : sub->GetMenuItems())
          if (item->GetItemLabelText() == tool) return row->GetItemLabelText();
    return "";
  }
};

TEST_F(ToolsMenuTest, RegisteredToolsAndTheirItems) {
  ASSERT_NE(Tools(), nullptr);
  EXPECT_EQ(tRegisteredToolPluginGUIDs().size(), 42u);
  std::vector<wxString> labels = ToolLabels();
  ASSERT_EQ(labels.size(), 42u);
  for (int n = 0; n < 42; ++n) EXPECT_NE(Tools()->FindItem(kToolsPluginFirst + n), nullptr) << n;
  EXPECT_EQ(Tools()->FindItem(kToolsPluginFirst + 42), nullptr);
  // The tools stand after the menu's first nine items, followed by one
  // separator; those used now and then stand in submenus, where their
  // first would stand, the others in the menu with their mnemonics.
  const std::vector<wxMenuItem*> rows = ToolRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0]->GetId(), kToolsPluginFirst);
  EXPECT_EQ(rows[0]->GetItemLabel(), "&1. Sarvio");
  EXPECT_EQ(rows.size(), 17u);
  EXPECT_TRUE(Tools()->GetMenuItems()[9 + rows.size()]->IsSeparator());
  EXPECT_EQ(rows.back()->GetItemLabel(), "&9. Terminology Duplicate Finder [beta]");
  const struct {
    const char* tool;
    const char* group;
  } cases[] = {{"Copy entry as JSON (structured)", ""},
               {"List missing character glyphs", ""},
               {"Install extensions/spellcheckers", "Extensions and spellcheckers"},
               {"Import JSON [beta]", "Import"},
               {"Toolbox import [Tlingit]", "Import"},
               {"Copy field", "Fields and elements"},
               {"[Advanced] Delete selected section", "Advanced"},
               {"[Advanced] Convert attribute to PCDATA [beta]", "Advanced"},
               {"[Experimental] Cross-reference resolver", "Experimental"},
               {"Save styles", "Styles"},
               {"Start zvServer", "Servers"},
               {"Open application log folder", "Folders, data sources and caches"}};
  for (const auto& c : cases) {
    EXPECT_EQ(GroupOf(c.tool), c.group) << c.tool;
    if (*c.group) EXPECT_NE(Tools()->FindItem(c.tool), wxNOT_FOUND) << c.tool;
  }
  // A submenu's items carry no mnemonic number.
  for (wxMenuItem* row : rows)
    if (wxMenu* sub = row->GetSubMenu())
      for (wxMenuItem* item : sub->GetMenuItems()) EXPECT_NE(item->GetItemLabel()[0], '&') << item->GetItemLabel();

  // Every condition met.
  tUnregisterToolPlugins();
  EXPECT_TRUE(tRegisteredToolPluginGUIDs().empty());
  EXPECT_TRUE(ToolLabels().empty());
  tsToolConditions all;
  all.stressTests = all.experimental = all.developerTools = all.devBuild = true;
  tRegisterToolPlugins(all);
  EXPECT_EQ(tRegisteredToolPluginGUIDs().size(), 59u);
  EXPECT_EQ(ToolLabels().size(), 59u);

  // Names run exactly as registered, the accelerator part included.
  // Without a stress tester the row reaches the service and tells the user.
  {
    tsScopedStressTester none;
    none.stress->available = false;
    EXPECT_FALSE(tRunToolPluginByName(L"Start Million-monkey Stress-tests"));
    EXPECT_TRUE(tRunToolPluginByName(L"Start Million-monkey Stress-tests\tCtrl+Alt+Shift+F1"));
    EXPECT_EQ(none.stress->calls, std::vector<std::wstring>{L"start"});
    EXPECT_TRUE(WarnedAbout(L"can't run: this program has no stress tester"));
  }
  EXPECT_FALSE(tRunToolPluginByName(L"copy field"));
  // With no document open the tool has nothing to act on: the one who
  // named it hears so, and the caller that nothing ran.
  EXPECT_FALSE(tRunToolPluginByName(L"Copy field"));
  EXPECT_TRUE(WarnedAbout(L"\"Copy field\" is not available now."));

  // An "&" is doubled in the menu only; tools past the 80th run by name only.
  ASSERT_TRUE(tRegisterToolPlugin(&Dummy, L"Fish & Chips", L"", L""));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(tRegisterToolPlugin(&Dummy, L"Extra " + std::to_wstring(i), L"", L""));
  labels = ToolLabels();
  ASSERT_EQ(labels.size(), 80u);
  // The tenth of the menu's own tools, it carries the last mnemonic.
  EXPECT_EQ(labels[59], "&0. Fish && Chips");
  EXPECT_EQ(labels[79], "Extra 19");
  gDummyRuns = 0;
  EXPECT_TRUE(tRunToolPluginByName(L"Fish & Chips"));
  EXPECT_TRUE(tRunToolPluginByName(L"Extra 29"));
  EXPECT_EQ(gDummyRuns, 2);
  tUnregisterToolPlugins();
  EXPECT_TRUE(tRegisteredToolPluginGUIDs().empty());
  tRegisterToolPlugins();
}

// On a 1280x1024 screen every menu of the menu bar opens below it whole,
// the Tools menu with every tool registered too: a menu taller than the
// room under the menu bar opens over the bar, its first rows out of reach.
TEST_F(ToolsMenuTest, EveryMenuOpensBelowTheMenuBarOfA1280x1024Screen) {
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_GT(MenuHeight(Tools()), 0) << "the toolkit gives no menu height";
  // A window manager's title bar above the menu bar of a maximized window.
  const int titleBar = 40;
  const int room = 1024 - titleBar - bar->GetSize().GetHeight();
  auto check = [&](const char* registered) {
    SCOPED_TRACE(registered);
    std::vector<std::pair<wxString, wxMenu*>> menus;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) CollectMenus(bar->GetMenu(i), bar->GetMenuLabelText(i), menus);
    for (const auto& m : menus) {
      const int height = MenuHeight(m.second);
      EXPECT_LE(height, room) << m.first << ": " << m.second->GetMenuItemCount() << " rows, " << height
                              << " px high, " << room << " px below the menu bar";
    }
    EXPECT_LE(Tools()->GetMenuItemCount(), 35u);
    std::cout << "Tools, " << registered << ": " << Tools()->GetMenuItemCount() << " rows, " << MenuHeight(Tools())
              << " px high, " << room << " px below the menu bar\n";
  };
  check("the tools of every run");

  // Opened as a user opens it (a click on its title), it stands below the
  // menu bar.
  // The test programs share one display: another program's window may
  // come over this one between the raise and the click, so the click is
  // tried again, a few times, on the window raised anew.
  // The window stands as a maximized one does, below a title bar: where
  // it was placed depends on the other programs' windows on the display.
  frame->SetSize(0, titleBar, 1280, 1024 - titleBar);
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->GetScreenPosition().y <= titleBar + 1; }, 5000))
      << "the window did not move to the top of the screen: " << frame->GetScreenPosition().y;
  wxPoint title;
  wxUIActionSimulator sim;
  int top = -1;
  bool opened = false;
  for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
    frame->Raise();
    uitest::PumpUntil([] { return false; }, 200);
    ASSERT_TRUE(TitleCentre(Tools(), title)) << "the Tools menu's title is not on the screen";
    sim.MouseMove(title);
    sim.MouseClick();
    opened = uitest::PumpUntil([&] { return OpenMenuTop(Tools(), top); }, 5000);
    if (!opened) {
      // A click that went to another window leaves nothing open here.
      sim.Char(WXK_ESCAPE);
      uitest::PumpUntil([] { return false; }, 200);
    }
  }
  EXPECT_TRUE(opened) << "the Tools menu did not open after four clicks on its title";
  if (top >= 0) {
    uitest::PumpUntil([] { return false; }, 500);
    {
      // The whole screen: the open menu is a window of its own.
      const wxSize screen = wxGetDisplaySize();
      std::vector<unsigned char> rgb;
      ASSERT_TRUE(testsupport::CaptureScreen(0, 0, screen.x, screen.y, rgb)) << "the display was not read";
      wxImage shot(screen.x, screen.y, false);
      std::copy(rgb.begin(), rgb.end(), shot.GetData());
      const wxString folder = wxString(NOMYRA_BINARY_DIR) + "/screenshots";
      wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
      EXPECT_TRUE(shot.SaveFile(folder + "/tools-menu-open.png", wxBITMAP_TYPE_PNG));
    }
    EXPECT_GE(top, bar->GetScreenRect().GetBottom()) << "the Tools menu covers the menu bar";
    sim.Char(WXK_ESCAPE);
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(uitest::PumpUntil([&] { return !OpenMenuTop(Tools(), top); }, 5000)) << "the Tools menu stayed open";
  }
  tUnregisterToolPlugins();
  tsToolConditions all;
  all.stressTests = all.experimental = all.developerTools = all.devBuild = true;
  tRegisterToolPlugins(all);
  check("every tool");
  tUnregisterToolPlugins();
  tRegisterToolPlugins();
}

// The smart-style report from the Tools menu renders as the preview does: a
// modifier that asks the export information sees preview-export mode, which
// is off again afterwards.
TEST_F(ToolsMenuTest, SmartStyleReportRendersInPreviewExportMode) {
  ASSERT_EQ(1, tInitLuaAPI());  // the script API, as start-up registers it
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  const tcElement* english = tApp()->GetCurrentDoc()->GetDTD()->FindElementByName(L"English");
  ASSERT_NE(english, nullptr);
  tcStyleElement* style = tApp()->GetCurrentDoc()->GetCurrentStyles()->FindElementStyle(static_cast<int32_t>(english->GetID()));
  ASSERT_NE(style, nullptr);
  style->SetLuaModifier(L"if tGetExportInfo():IsPreviewExport() then gCurrentStyle:SetBeforeI('preview') "
                        L"else gCurrentStyle:SetBeforeI('file') end");
  tcLuaTrust::SetTrustAllDocuments(true);
  ASSERT_TRUE(tRunToolPluginByName(
      L"Generate a report of before/after/between styling with Lua smart-styling accounted for. [beta]"));
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_FALSE(WarnedAbout(L"[SmartStyle]"));
  ASSERT_EQ(services->html->popups.size(), 1u);
  EXPECT_EQ(services->html->popups[0].title, L"Smart Style Report");
  const std::wstring& html = services->html->popups[0].html;
  EXPECT_NE(html.find(L"<td>English</td><td></td><td>preview</td>"), std::wstring::npos) << tToUTF8(html);
  EXPECT_EQ(html.find(L"<td>file</td>"), std::wstring::npos);
  EXPECT_FALSE(tGetExportInfo()->IsPreviewExport());
}

TEST_F(ToolsMenuTest, CopyFieldThroughItsDialog) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tApp()->SetNoUserInteraction(false);
  const wchar_t* answers[] = {L"English", L"Note", L"../German/@Term", L"", L"", L"", L"", L""};
  ModalAnswers modal({[&](wxDialog* d) {
    for (int i = 0; i < 8; ++i) {
      auto* text = dynamic_cast<wxTextCtrl*>(d->FindWindow(TextInputId(ID_TEXTINPUT_FIRSTFIELD) + i));
      ASSERT_NE(text, nullptr) << i;
      text->SetValue(answers[i]);
    }
    uitest::Screenshot(d, "CopyField.png");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(d->FindWindow(wxID_OK));
    d->GetEventHandler()->ProcessEvent(ok);
  }});
  const int id = Tools()->FindItem("Copy field");
  ASSERT_GE(id, kToolsPluginFirst);
  wxCommandEvent command(wxEVT_MENU, id);
  frame->GetEventHandler()->ProcessEvent(command);
  ASSERT_EQ(modal.titles.size(), 1u);
  EXPECT_EQ(modal.titles[0], "Copy field");

  // Concepts without an English note got their German term; notes stay.
  const tcLanguage* section = tApp()->GetCurrentDoc()->GetSection(0);
  int copied = 0, kept = 0;
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    const tcNode* english = section->GetEntry(i)->GetChild(0);
    const std::wstring note = english->GetAttributeSByName(L"Note");
    const std::wstring german = section->GetEntry(i)->GetChild(1)->GetAttributeSByName(L"Term");
    if (note == german) ++copied;
    else if (!note.empty()) ++kept;
  }
  EXPECT_GT(copied, 0);
  EXPECT_GT(kept, 0);
  EXPECT_EQ(copied + kept, section->GetNumEntries());
  EXPECT_EQ(tOptions()->GetString(L"/CopyField", L"CopyFromQuery1", L""), L"../German/@Term");
  tApp()->SetNoUserInteraction(true);
  tApp()->GetCurrentDoc()->ClearDirty();
}

TEST_F(ToolsMenuTest, SectionEditorMovesASectionUp) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tcLanguage* first = tApp()->GetCurrentDoc()->GetSection(0);
  tcLanguage* french = tApp()->GetCurrentDoc()->GetDictionary()->AddLanguage(L"French");
  tApp()->GetCurrentDoc()->GetDictionary()->AddLanguage(L"German");
  frame->SectionWindows().OnSectionsChanged();
  ASSERT_EQ(tGetNumZVWindows(), 3);
  tApp()->SetNoUserInteraction(false);
  std::vector<wxString> rows;
  ModalAnswers modal({[&](wxDialog* d) {
    CEditSections* panel = nullptr;
    for (wxWindow* child : d->GetChildren())
      if ((panel = dynamic_cast<CEditSections*>(child))) break;
    ASSERT_NE(panel, nullptr);
    wxListCtrl* list = panel->GetList();
    for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i, 0) + "|" + list->GetItemText(i, 1));
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxCommandEvent move(wxEVT_TOOL, panel->GetToolID(L"MoveUp"));
    panel->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(list->GetItemText(0, 1), "French");
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
    // Over the main window, which chose it.
    EXPECT_EQ(d->GetParent(), frame);
    d->EndModal(wxID_OK);
  }});
  EXPECT_EQ(tCommands().Run("database.edit_sections", tsCommandArguments(), true), teCommandRun::Ran);
  ASSERT_EQ(modal.titles.size(), 1u);
  EXPECT_EQ(modal.titles[0], "Section Editor [Advanced]");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], "2|French");
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(0), french);
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(1), first);
  EXPECT_EQ(tSectionWindowNode(tGetZVWindow(0)), french);
  EXPECT_EQ(tSectionWindowNode(tGetZVWindow(1)), first);
  ASSERT_TRUE(frame->HasTabStrip());
  EXPECT_EQ(frame->SectionWindows().GetTabs()->GetLabels()[0].substr(0, 9), L"1. French");
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  tApp()->SetNoUserInteraction(true);
  tApp()->GetCurrentDoc()->ClearDirty();
}

// A tool of the Tools menu is its command on every route (the menu, the
// command line's --tool, its plug-in's own handler): it acts on the
// document the command's context names, a script's document of its own
// too, never on the one the main window happens to show, and the user's
// rights are checked before it runs, with the refusal told.
TEST_F(ToolsMenuTest, ToolsActOnTheDocumentOfTheirCommandsContext) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* shown = tApp()->GetCurrentDoc();
  ASSERT_NE(shown, nullptr);
  const int shownSections = shown->GetNumSections();
  const int windows = tGetNumZVWindows();
  tcDocument other;
  other.CreateEmptyPlovDTD();
  other.CreateDoc(L"Other");
  other.GetDictionary()->AddLanguage(L"en");
  const wchar_t* const addSection = L"[Advanced] Add a new section";
  {
    tcCommandRegistry::tcDocumentScope script(tCommands(), &other);
    ASSERT_TRUE(tRunToolPluginByName(addSection));
  }
  EXPECT_EQ(other.GetNumSections(), 2);
  EXPECT_EQ(shown->GetNumSections(), shownSections);
  EXPECT_EQ(tGetNumZVWindows(), windows) << "the main window rebuilt its windows for another document";

  // The plug-in's own handler, as another caller reaches it, takes the
  // command's route.
  const tcPlugin* plugin = nullptr;
  for (int i = 0; i < g_pPluginRegistry->GetNumPlugins() && !plugin; ++i)
    if (g_pPluginRegistry->GetPlugin(i)->GetName() == addSection) plugin = g_pPluginRegistry->GetPlugin(i);
  ASSERT_NE(plugin, nullptr);
  {
    tcCommandRegistry::tcDocumentScope script(tCommands(), &other);
    EXPECT_TRUE(g_pPluginRegistry->InvokePlugin(plugin));
  }
  EXPECT_EQ(other.GetNumSections(), 3);
  EXPECT_EQ(shown->GetNumSections(), shownSections);

  // The shown document's user without the structure right: told, and no
  // section added.
  {
    tcUserAtWork user(shown, L"editor");
    ASSERT_TRUE(user.LoggedOn());
    user.Take(PRIV_STRUCTURE);
    services->messages->shown.clear();
    EXPECT_FALSE(tRunToolPluginByName(addSection)) << "a refusal answered as a run";
    EXPECT_EQ(shown->GetNumSections(), shownSections);
    ASSERT_EQ(services->messages->shown.size(), 1u) << "the refusal was not told";
    EXPECT_NE(services->messages->shown[0].text.find(L"Add a new section"), std::wstring::npos)
        << tToUTF8(services->messages->shown[0].text);
  }
  ASSERT_TRUE(tRunToolPluginByName(addSection));
  EXPECT_EQ(shown->GetNumSections(), shownSections + 1);
  EXPECT_EQ(tGetNumZVWindows(), windows + 1);
  shown->ClearDirty();
}

namespace {
int g_farPluginRuns = 0;
void FarPlugin() { ++g_farPluginRuns; }
}  // namespace

// A host with more tool plug-ins than the Tools menu's 80 rows, the
// built-in tools registered after them: a tool past the last row, run by
// name, still takes its command's route, its needs and the user's rights
// checked first and a refusal naming it; another plug-in past the rows
// runs once, through its command too.
TEST_F(ToolsMenuTest, AToolPastTheMenusLastRowIsCheckedAsTheRowsAre) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* shown = tApp()->GetCurrentDoc();
  ASSERT_NE(shown, nullptr);
  const int shownSections = shown->GetNumSections();
  tUnregisterToolPlugins();
  for (int i = 0; i < 85; ++i)
    ASSERT_TRUE(tRegisterToolPlugin(&FarPlugin, L"Far " + std::to_wstring(i), L"", L""));
  tRegisterToolPlugins();
  const wchar_t* const addSection = L"[Advanced] Add a new section";
  int at = -1;
  for (int i = 0; const tcPlugin* p = tToolPluginOfAll(*g_pPluginRegistry, i); ++i)
    if (p->GetName() == addSection) at = i;
  ASSERT_GE(at, kToolPluginMaximum) << "the tool is a row of the menu";

  {
    tcUserAtWork user(shown, L"editor");
    ASSERT_TRUE(user.LoggedOn());
    user.Take(PRIV_STRUCTURE);
    services->messages->shown.clear();
    EXPECT_FALSE(tRunToolPluginByName(addSection)) << "a refusal answered as a run";
    EXPECT_EQ(shown->GetNumSections(), shownSections) << "run without the structure right";
    ASSERT_EQ(services->messages->shown.size(), 1u) << "the refusal was not told";
    EXPECT_NE(services->messages->shown[0].text.find(L"\"[Advanced] Add a new section\" was not run."),
              std::wstring::npos)
        << tToUTF8(services->messages->shown[0].text);
  }
  ASSERT_TRUE(tRunToolPluginByName(addSection));
  EXPECT_EQ(shown->GetNumSections(), shownSections + 1);

  g_farPluginRuns = 0;
  ASSERT_TRUE(tRunToolPluginByName(L"Far 84"));
  EXPECT_EQ(g_farPluginRuns, 1);

  tUnregisterToolPlugins();  // the far ones and the built-ins, as they came
  tRegisterToolPlugins();
  frame->SectionWindows().OnSectionsChanged();
  shown->ClearDirty();
}

namespace {
const tcPlugin* ToolNamed(const std::wstring& name) {
  for (int i = 0; i < g_pPluginRegistry->GetNumPlugins(); ++i)
    if (g_pPluginRegistry->GetPlugin(i)->GetName() == name) return g_pPluginRegistry->GetPlugin(i);
  return nullptr;
}
// The sample termbase open with a second section, French: a window each.
tcDocument* OpenSampleWithTwoSections(CFrameWindow* frame, const std::wstring& sample) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  if (!doc) return nullptr;
  doc->GetDictionary()->AddLanguage(L"French");
  frame->SectionWindows().OnSectionsChanged();
  return doc;
}
}  // namespace

// A tool acts on the window of the context its command was run with, even
// when the registry names another window by the time it runs (the main
// window selected another tab meanwhile): two section windows of one
// document, the first with an entry selected, the second, empty, the main
// window's selected one.
TEST_F(ToolsMenuTest, AToolActsOnTheWindowOfItsCommandsContext) {
  tcDocument* doc = OpenSampleWithTwoSections(frame, sample);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(tGetNumZVWindows(), 2);
  CSection* first = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
  CSection* second = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(1));
  ASSERT_TRUE(first && second);
  ASSERT_GT(first->Model().List().NumRows(), 0);
  first->Model().Selection().SelectRow(0, true);
  ASSERT_NE(first->Model().Selection().SelectedEntry(), nullptr);
  frame->SetSelectedTabBySectionWindow(second);
  tsCommandContext chosen;
  {
    tcCommandRegistry::tcTargetScope scope(tCommands(), first);
    chosen = tCommands().Context();
  }
  ASSERT_NE(tSectionCommandTarget(), first) << "the registry still names the first window";
  const tcPlugin* copy = ToolNamed(L"Copy entry as JSON (structured)");
  ASSERT_NE(copy, nullptr);
  services->clipboard->text.clear();
  tInvokeToolPlugin(*copy, chosen);
  EXPECT_FALSE(services->clipboard->text.empty()) << "the tool looked at another window than its context's";
  EXPECT_NE(services->clipboard->text.find(L"{"), std::wstring::npos) << tToUTF8(services->clipboard->text);
  doc->ClearDirty();
}

// The experimental importer, opened from the Tools menu, works on the
// document of the command's context (a script's document of its own here,
// not the one the main window shows), as long as that document lives, and
// belongs to the main window.
TEST_F(ToolsMenuTest, TheXpressiveImporterWorksOnTheDocumentItWasOpenedFor) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* shown = tApp()->GetCurrentDoc();
  ASSERT_NE(shown, nullptr);
  tUnregisterToolPlugins();
  tsToolConditions all;
  all.experimental = true;
  tRegisterToolPlugins(all);
  tcXpressiveImporter* importer = nullptr;
  tcXpressiveSteps stored;
  stored.m_Message = [](const std::wstring& text) { ADD_FAILURE() << tToUTF8(text); };
  {
    tcDocument other;
    other.CreateDefaultPlovDTD();
    other.CreateDoc(L"Other");
    other.GetDictionary()->AddLanguage(L"en");
    {
      tcCommandRegistry::tcDocumentScope script(tCommands(), &other);
      ASSERT_TRUE(tRunToolPluginByName(L"[Experimental] Xpressive importer"));
    }
    importer = tFindXpressiveImporter();
    ASSERT_NE(importer, nullptr);
    EXPECT_EQ(importer->GetParent(), frame);
    importer->m_pParseDlg->SetText(L"entry:e=.*");
    wxCommandEvent e;
    services->messages->shown.clear();
    importer->OnSave(e);
    EXPECT_TRUE(services->messages->shown.empty()) << tToUTF8(services->messages->shown[0].text);
    ASSERT_TRUE(stored.Load(&other));
    EXPECT_EQ(stored.m_sParseRules, L"entry:e=.*");
  }
  // The document is gone: the importer works on none, and says so.
  services->messages->shown.clear();
  wxCommandEvent e;
  importer->OnSave(e);
  EXPECT_FALSE(services->messages->shown.empty()) << "saved into another document";
  tcXpressiveSteps onShown;
  onShown.Load(shown);
  EXPECT_NE(onShown.m_sParseRules, L"entry:e=.*") << "the rules went to the document the main window shows";
  Done_Xpressive();
  tUnregisterToolPlugins();
  tRegisterToolPlugins();
  shown->ClearDirty();
}

// A plug-in past the last one the program runs (the menu's rows and the
// block past them, a thousand in all) is not run, and the one who named it
// is told so, by name, where the window at work reports; the caller sees
// that nothing ran. The last one still in the block runs.
TEST_F(ToolsMenuTest, APlugInPastTheLastTheProgramRunsIsRefusedAndTold) {
  tUnregisterToolPlugins();
  const int runs = kToolPluginMaximum + kToolPluginBeyondMenu;
  for (int i = 0; i < runs; ++i) ASSERT_TRUE(tRegisterToolPlugin(&FarPlugin, L"Far " + std::to_wstring(i), L"", L""));
  ASSERT_TRUE(tRegisterToolPlugin(&FarPlugin, L"One too many", L"", L""));
  g_farPluginRuns = 0;
  services->messages->shown.clear();
  EXPECT_FALSE(tRunToolPluginByName(L"One too many"));
  EXPECT_EQ(g_farPluginRuns, 0);
  ASSERT_EQ(services->messages->shown.size(), 1u) << "the refusal was not told";
  EXPECT_EQ(services->messages->shown[0].text,
            L"\"One too many\" was not run: Nomyra runs no more than 1000 tool plug-ins.");
  EXPECT_TRUE(tRunToolPluginByName(L"Far " + std::to_wstring(runs - 1)));
  EXPECT_EQ(g_farPluginRuns, 1);
  tUnregisterToolPlugins();
  tRegisterToolPlugins();
}

// Choosing a row of the section editor selects that section's window in the
// main window, but only when the main window shows the editor's document.
TEST_F(ToolsMenuTest, SectionEditorRowSelectsAWindowOfItsOwnDocumentOnly) {
  tcDocument* shown = OpenSampleWithTwoSections(frame, sample);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(tGetNumZVWindows(), 2);
  CZVWindowBase* firstWindow = frame->GetSectionWindowByIndex(0);
  frame->SetSelectedTabBySectionWindow(firstWindow);
  auto selected = [&] { return static_cast<CZVWindowBase*>(frame->SectionWindows().GetSelectedSectionWindow()); };
  ASSERT_EQ(selected(), firstWindow);
  auto choose = [&](tcDocument* doc, long row) {
    wxDialog dialog(frame, wxID_ANY, "Sections");
    CEditSections* panel = new CEditSections(&dialog, doc);
    wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED);
    event.SetIndex(row);
    panel->OnListItemActivated(event);
  };

  // A document of as many sections that the main window does not show.
  tcDocument other;
  other.CreateEmptyPlovDTD();
  other.CreateDoc(L"Other");
  other.GetDictionary()->AddLanguage(L"en");
  other.GetDictionary()->AddLanguage(L"fr");
  choose(&other, 1);
  EXPECT_EQ(selected(), firstWindow) << "a row of another document chose a window of the shown one";

  choose(shown, 1);
  EXPECT_EQ(selected(), frame->GetSectionWindowByIndex(1));
  choose(shown, 5);  // no such section
  EXPECT_EQ(selected(), frame->GetSectionWindowByIndex(1));
  shown->ClearDirty();
}

// The section editor's tools are its commands on the panel: each tool is
// enabled as its command's rule says (moving up a row below the first, down
// one above the last, deleting with more than one section, none of them for
// a user without the structure privilege, whom a run by name tells why),
// follows the list's selection and the user's rights, and a run by name
// does what the tool does. The commands go with the editor.
TEST_F(ToolsMenuTest, SectionEditorToolsRunTheEditorsCommands) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->GetNumSections(), 1);
  tcCommandRegistry& registry = tCommands();
  const char* const names[] = {"section_editor.edit", "section_editor.move_up", "section_editor.move_down",
                               "section_editor.delete", "section_editor.add"};
  auto enabled = [](CEditSections* panel, const wchar_t* tool) {
    return panel->GetToolBar()->GetToolEnabled(panel->GetToolID(tool));
  };
  {
    wxDialog dialog(frame, wxID_ANY, "Sections");
    CEditSections* panel = new CEditSections(&dialog, doc);
    for (const char* name : names) EXPECT_NE(registry.Find(name), nullptr) << name;
    EXPECT_FALSE(enabled(panel, L"Delete")) << "the only section";
    EXPECT_TRUE(enabled(panel, L"Add"));
  }
  for (const char* name : names) EXPECT_EQ(registry.Find(name), nullptr) << name << " outlived the editor";

  tcLanguage* first = doc->GetSection(0);
  doc->GetDictionary()->AddLanguage(L"French");
  doc->GetDictionary()->AddLanguage(L"German");
  frame->SectionWindows().OnSectionsChanged();
  wxDialog dialog(frame, wxID_ANY, "Sections");
  CEditSections* panel = new CEditSections(&dialog, doc);
  wxListCtrl* list = panel->GetList();
  const struct {
    int row;
    bool up, down;
  } moves[] = {{-1, false, false}, {0, false, true}, {1, true, true}, {2, true, false}};
  for (const auto& m : moves) {
    SCOPED_TRACE(m.row);
    for (int r = 0; r < list->GetItemCount(); ++r)
      list->SetItemState(r, r == m.row ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    EXPECT_TRUE(uitest::PumpUntil([&] { return enabled(panel, L"MoveUp") == m.up; }, 5000));
    EXPECT_EQ(enabled(panel, L"MoveDown"), m.down);
    EXPECT_TRUE(enabled(panel, L"Delete"));
    EXPECT_TRUE(enabled(panel, L"Edit"));
  }
  list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  {
    tcCommandRegistry::tcTargetScope on(registry, panel);
    EXPECT_EQ(registry.Run("section_editor.move_down"), teCommandRun::Ran);
  }
  EXPECT_EQ(doc->GetSection(1), first);
  EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1) << "the moved row stays selected";
  EXPECT_TRUE(enabled(panel, L"MoveUp"));

  // A user without the structure privilege: every tool greyed, and a run by
  // name says why.
  tcUserAtWork user(doc, L"editor");
  ASSERT_TRUE(user.LoggedOn());
  user.Take(PRIV_STRUCTURE);
  for (const wchar_t* tool : {L"Edit", L"MoveUp", L"MoveDown", L"Delete", L"Add"})
    EXPECT_FALSE(enabled(panel, tool)) << tool;
  const int sections = doc->GetNumSections();
  services->messages->shown.clear();
  {
    tcCommandRegistry::tcTargetScope on(registry, panel);
    EXPECT_EQ(registry.Run("section_editor.add"), teCommandRun::Refused);
  }
  EXPECT_EQ(doc->GetNumSections(), sections);
  ASSERT_EQ(services->messages->shown.size(), 1u);
  EXPECT_EQ(services->messages->shown[0].text, L"Insufficient privileges, requires DTD edit privileges");
  user.Give(PRIV_STRUCTURE);
  EXPECT_TRUE(enabled(panel, L"Add"));
  doc->ClearDirty();
}

// A TMX's sections are its languages, read from its units, an XLIFF
// file's its files: the editor lists them with every tool greyed (the
// operations refuse such a document), and a run by name changes nothing.
TEST_F(ToolsMenuTest, SectionEditorOnAMemoryOrAnXLIFFFileGreysEveryTool) {
  const struct {
    const char* file;
    const wchar_t* type;
  } files[] = {{"import/sample.tmx", L"TMX"}, {"import/inline12.xlf", L"XLIFF"}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const std::wstring copy = m_dir.wpath() + L"/" + wxFileName(f.file).GetFullName().ToStdWstring();
    ASSERT_TRUE(wxCopyFile(tFromUTF8(std::string(NOMYRA_TESTDATA_DIR) + "/" + f.file), copy));
    frame->Documents().OpenDocument(copy, true, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->DocumentTypeIs(f.type));
    const int sections = doc->GetNumSections();
    ASSERT_GE(sections, 1);
    {
      wxDialog dialog(frame, wxID_ANY, "Sections");
      CEditSections* panel = new CEditSections(&dialog, doc);
      ASSERT_EQ(panel->GetList()->GetItemCount(), sections);
      panel->GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
      panel->UpdateToolStates();
      for (const wchar_t* tool : {L"Edit", L"MoveUp", L"MoveDown", L"Delete", L"Add"})
        EXPECT_FALSE(panel->GetToolBar()->GetToolEnabled(panel->GetToolID(tool))) << tool;
      tcCommandRegistry& registry = tCommands();
      services->messages->shown.clear();
      {
        tcCommandRegistry::tcTargetScope on(registry, panel);
        EXPECT_EQ(registry.Run("section_editor.add"), teCommandRun::NotEnabled);
        EXPECT_EQ(registry.Run("section_editor.edit"), teCommandRun::NotEnabled);
      }
      EXPECT_TRUE(services->messages->shown.empty()) << "nothing was offered to be refused";
    }
    EXPECT_EQ(doc->GetNumSections(), sections);
    EXPECT_FALSE(doc->IsDirty());
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

}  // namespace
