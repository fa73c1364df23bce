// The menus part of the main window: building the menu bar, relabelling it
// after a change of the interface language, the item states, the recent
// files and the Tools menu's plug-in items with their commands.
#include "frame/ui/MenusPart.h"

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <set>

#include "common/CommandRegistry.h"
#include "common/MenuStrings.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/props/Properties.h"
#include "app/Privileges.h"
#include "app/RecentDocuments.h"
#include "app/ZVWindowList.h"
#include "app/ui/CommandMenus.h"
#include "common/HtmlPages.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "common/UsageLog.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/misc/PluginRegistry.h"
#include "fendcore/settings/Config.h"
#include "frame/AppServices.h"
#include "frame/ui/ToolPlugins.h"
#include "common/CommandIds.h"
#include "frame/MenuPlan.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/Toolbar.h"
#include "frame/ui/StartPage.h"
#include "frame/ui/SectionHost.h"

using namespace frameid;

namespace {
using loc::Tr;

// Reads as off when there are no settings or no stored value. As the Help row's rule it is asked
// while the menu is built, so a later change of the setting does not add or remove the row by
// itself.
bool AutoUpdateOn() {
  tcConfig* cfg = tApp()->Settings();
  bool on = false;
  if (cfg) cfg->Read(wxString("/Settings/AutoUpdate"), &on, false);
  return on;
}

// A row of the menu layout: a command's item, a separator, a submenu (up to
// its end row), the items of an IO group, of the recent files or of the
// Tools menu's plug-ins.
}  // namespace

enum class teMenuRowKind { Command, Separator, Submenu, End, IOGroup, Recent, Plugins };
enum class teMenuIOGroup { Open, SaveAs, SaveACopy, Import, Export, ExportEntry };
struct tsMenuRow {
  teMenuRowKind kind;
  const char* name;      // the command (Command, IOGroup), the submenu's catalogue key
  teMenuIOGroup group;
  bool (*shown)();       // whether the row is there (null: always)
};

namespace {
constexpr tsMenuRow RowCommand(const char* command, bool (*shown)() = nullptr) {
  return {teMenuRowKind::Command, command, teMenuIOGroup::Open, shown};
}
constexpr tsMenuRow RowSeparator() { return {teMenuRowKind::Separator, nullptr, teMenuIOGroup::Open, nullptr}; }
constexpr tsMenuRow RowSubmenu(const char* key) { return {teMenuRowKind::Submenu, key, teMenuIOGroup::Open, nullptr}; }
constexpr tsMenuRow RowEnd() { return {teMenuRowKind::End, nullptr, teMenuIOGroup::Open, nullptr}; }
constexpr tsMenuRow RowIO(teMenuIOGroup group, const char* command) { return {teMenuRowKind::IOGroup, command, group, nullptr}; }
constexpr tsMenuRow RowRecent() { return {teMenuRowKind::Recent, "file.recent", teMenuIOGroup::Open, nullptr}; }
constexpr tsMenuRow RowPlugins() { return {teMenuRowKind::Plugins, "tools.plugin", teMenuIOGroup::Open, nullptr}; }

// The menu bar: each menu's title key and its rows, in order.
const tsMenuRow kFileRows[] = {
    RowCommand("file.new"), RowIO(teMenuIOGroup::Open, "file.open"), RowCommand("file.multi_document"), RowSubmenu("MENU_FILE_RECENT"), RowRecent(), RowEnd(),
    RowSeparator(), RowCommand("file.close"), RowCommand("file.save"), RowIO(teMenuIOGroup::SaveAs, "file.save_as"), RowSubmenu("MENU_FILE_SAVEACOPY"),
    RowIO(teMenuIOGroup::SaveACopy, "file.export"), RowEnd(), RowSeparator(), RowSubmenu("MENU_FILE_IMPORT"), RowIO(teMenuIOGroup::Import, "file.import"),
    RowEnd(), RowSubmenu("MENU_FILE_EXPORT"), RowIO(teMenuIOGroup::Export, "file.export"), RowEnd(), RowSubmenu("MENU_FILE_EXPORT_ENTRY"),
    RowIO(teMenuIOGroup::ExportEntry, "file.export_entry"), RowEnd(), RowSeparator(), RowCommand("file.backup"), RowSeparator(), RowCommand("file.compare"),
    RowCommand("file.compare_output_text"), RowSeparator(), RowCommand("file.exit")};
const tsMenuRow kEditRows[] = {
    RowCommand("edit.restore"), RowSeparator(), RowCommand("edit.find"), RowCommand("edit.replace"), RowCommand("edit.next_filter_match"), RowSeparator(),
    RowCommand("edit.multi_document_search"), RowSeparator(), RowCommand("edit.tag"), RowCommand("edit.tag.tag_allsections_tagall"),
    RowCommand("edit.tag.tag_allsections_tagrange"), RowCommand("edit.tag.tag_allsections_clearalltags"),
    RowCommand("edit.tag.tag_allsections_inverttags"), RowCommand("edit.tag.tag_allsections_filtertagged"),
    RowCommand("edit.tag.tag_currentsection_tagall"), RowCommand("edit.tag.tag_currentsection_tagrange"),
    RowCommand("edit.tag.tag_currentsection_clearalltags"), RowCommand("edit.tag.tag_currentsection_inverttags"),
    RowCommand("edit.tag.tag_currentsection_filtertagged"), RowCommand("edit.show_tagged"), RowCommand("edit.next_tagged"), RowCommand("edit.view_tagged"),
    RowSeparator(), RowCommand("edit.paste_examples"), RowSeparator(), RowCommand("edit.copy_entry_list"), RowCommand("edit.copy_section_names"), RowSeparator(),
    RowCommand("edit.copy_headword"), RowCommand("edit.copy_entry"), RowCommand("edit.copy_entry_html"), RowCommand("edit.copy_entry_xml")};
const tsMenuRow kViewRows[] = {
    RowCommand("view.fanouts"), RowCommand("view.xml"), RowSeparator(), RowCommand("view.status_bar"), RowCommand("window.expanded"), RowCommand("view.full_screen"), RowSeparator(),
    RowSubmenu("MENU_VIEW_HTMLPROVIDER"), RowCommand("view.html.plain"), RowCommand("view.html.fallback"), RowCommand("view.html.web_view"), RowEnd(), RowSeparator(),
    RowCommand("view.attribute_colours"), RowCommand("view.wide_tools_window"), RowSeparator(), RowCommand("view.tree_drag_and_drop"), RowCommand("view.tree"),
    RowCommand("view.tree_settings"), RowSeparator(), RowCommand("view.focus_preview"), RowSeparator(), RowCommand("view.zoom.default"), RowCommand("view.zoom.in"),
    RowCommand("view.zoom.out")};
const tsMenuRow kEntryRows[] = {
    RowCommand("entry.new"), RowCommand("entry.duplicate"), RowCommand("entry.delete"), RowCommand("entry.delete_tagged"), RowSeparator(),
    RowCommand("entry.toggle_incomplete"), RowSeparator(), RowCommand("entry.first"), RowCommand("entry.previous"), RowCommand("entry.next"), RowCommand("entry.last"), RowSeparator(),
    RowCommand("entry.web_search"), RowCommand("entry.image_search")};
// A command may stand in more than one menu: "tools.word_count" is here and under Tools,
// "window.expanded" under View and Window. Both items carry the same id, and the state update
// reaches each of them by walking the menus.
const tsMenuRow kDatabaseRows[] = {
    RowCommand("database.properties"), RowCommand("database.customise_structure"), RowCommand("database.edit_sections"),
    RowCommand("database.save_structure"), RowSeparator(), RowCommand("database.lock"), RowSeparator(), RowCommand("database.user_management"), RowSeparator(),
    RowCommand("database.sorting"), RowSeparator(), RowCommand("database.full_statistics"), RowCommand("database.element_statistics"),
    RowCommand("tools.word_count"), RowCommand("database.user_statistics"), RowSeparator(), RowCommand("database.error_check")};
const tsMenuRow kFormatRows[] = {
    RowCommand("format.styles"), RowSeparator(), RowCommand("format.load_colour_scheme"), RowCommand("format.save_colour_scheme"), RowSeparator(),
    RowCommand("format.highlight_selected"), RowCommand("format.click_to_select"), RowCommand("format.preview_selected_only"),
    RowCommand("format.preview_selected_subtree"), RowCommand("format.underline_links"), RowSeparator(), RowCommand("format.show_all"), RowSeparator(),
    RowCommand("format.preview_all_style_sets"), RowCommand("format.next_style_set")};
// RowPlugins adds nothing itself but marks a position. With every command before it registered,
// nine entries precede it (six commands and three separators), so plug-ins start at position 9.
// The separator after them comes and goes with them and is therefore not a row here.
const tsMenuRow kToolsRows[] = {
    RowCommand("tools.options"), RowSeparator(), RowCommand("tools.character_information"), RowCommand("tools.character_website"), RowCommand("tools.word_count"),
    RowCommand("tools.word_count_tagged"), RowSeparator(), RowCommand("tools.administration"), RowSeparator(), RowPlugins(), RowCommand("tools.word_integration"), RowSeparator(),
    RowCommand("tools.replace_as_you_type"), RowCommand("tools.replace_as_you_type_help")};
const tsMenuRow kWindowRows[] = {
    RowCommand("window.next"), RowCommand("window.previous"), RowCommand("window.first_section"), RowCommand("window.last_section"), RowSeparator(),
    RowCommand("window.tabbed"), RowCommand("window.always_on_top"), RowSeparator(), RowCommand("window.swap"), RowCommand("window.expanded")};
// The auto-update row is the one with a condition; when it fails, the menu has ten entries instead
// of eleven.
const tsMenuRow kHelpRows[] = {
    RowCommand("help.user_guide"), RowCommand("help.faq"), RowCommand("help.videos"), RowSeparator(), RowCommand("help.website"), RowCommand("help.support"), RowSeparator(),
    RowCommand("help.check_for_updates"), RowCommand("help.auto_update", &AutoUpdateOn), RowSeparator(), RowCommand("help.about")};

// The menus differ in length, so each is held as a pointer to its first row plus a count.
struct tsMenuLayout {
  const char* title;
  const tsMenuRow* rows;
  size_t count;
};
// N is deduced from the array, so the count follows when rows are added or removed; kHelpRows
// gives 11.
template <size_t N>
constexpr tsMenuLayout MenuLayout(const char* title, const tsMenuRow (&rows)[N]) {
  return {title, rows, N};
}
// The order is relied on elsewhere: Init takes the menu at index 6, counting File as 0, as the
// Tools menu, and UILangChanged pairs titles with menus by position. Moving or inserting a menu
// before Tools means changing that index too.
const tsMenuLayout kMenuBar[] = {MenuLayout("MENU_FILE", kFileRows),     MenuLayout("MENU_EDIT", kEditRows),
                                 MenuLayout("MENU_VIEW", kViewRows),     MenuLayout("MENU_ENTRY", kEntryRows),
                                 MenuLayout("MENU_DATABASE", kDatabaseRows), MenuLayout("MENU_FORMAT", kFormatRows),
                                 MenuLayout("MENU_TOOLS", kToolsRows),   MenuLayout("MENU_WINDOW", kWindowRows),
                                 MenuLayout("MENU_HELP", kHelpRows)};

// The kind of item a command makes.
wxItemKind MenuItemKind(const tsCommand& c) {
  // The kind chosen here also decides whether ApplyStates may set a check mark, as it asks the
  // item whether it is checkable.
  switch (c.kind) {
    case teCommandKind::Check: return wxITEM_CHECK;
    case teCommandKind::Radio: return wxITEM_RADIO;
    default: return wxITEM_NORMAL;
  }
}

// An item of the command with its texts, image and shortcut (label given:
// an item of a block, which has its own).
wxMenuItem* AppendCommandItem(wxMenu* menu, const tsCommand& c, int id, const std::wstring* label = nullptr,
                          const std::wstring* help = nullptr, const std::wstring& icon = std::wstring(),
                          bool withShortcut = true) {
  std::wstring text = label ? *label : tCommandLabel(c);
  // wxWidgets takes the text after a tab as the item's accelerator: "Open" with "Ctrl+O" becomes
  // "Open\tCtrl+O". Shortcuts of another scope are left out, because an accelerator in the menu
  // bar would act throughout the main window.
  if (withShortcut && !c.shortcut.empty() && c.shortcutScope == teShortcutScope::MainWindow) text += L"\t" + c.shortcut;
  wxMenuItem* item = new wxMenuItem(menu, id, wxString(ProcessMenuString(text)), wxString(help ? *help : tCommandHelp(c)),
                                    MenuItemKind(c));
  // A block item's own icon goes before the command's. An image that cannot be loaded leaves the
  // item without one, and the item is still added.
  const std::wstring image = icon.empty() ? c.icon : icon;
  if (!image.empty()) {
    const wxBitmap bitmap = tMenuBitmap(wxString(image));
    if (bitmap.IsOk()) item->SetBitmap(bitmap);
  }
  // The menu owns the item from here on. The image is set beforehand because some wxWidgets ports
  // do not show one given to an item already in a menu.
  menu->Append(item);
  return item;
}

// Returns a reference into the plan, so the plan must outlive its use; BuildMenu passes the member
// m_Plan. ExportEntry is reached through the default branch.
const std::vector<tsMenuItemPlan>& IOGroupItems(const tsIOMenuPlan& plan, teMenuIOGroup group) {
  switch (group) {
    case teMenuIOGroup::Open: return plan.open;
    case teMenuIOGroup::SaveAs: return plan.saveAs;
    case teMenuIOGroup::SaveACopy: return plan.saveACopy;
    case teMenuIOGroup::Import: return plan.import;
    case teMenuIOGroup::Export: return plan.exportItems;
    default: return plan.exportEntry;
  }
}

// The first id of a registered command (0 when it is not there).
int CommandFirstId(const char* name) {
  const tsCommand* c = tCommands().Find(std::string(name));
  return c ? c->id : 0;
}

// Whether an item is one the state update leaves alone: a submenu's own
// entry, a separator, the toolkit's title row.
bool IsCommandMenuItem(const wxMenuItem* item) { return !item->IsSeparator() && !item->IsSubMenu() && item->GetId() != wxID_NONE; }
}  // namespace

// ---------------------------------------------------------------- building

void CMenusPart::Init() {
  tcDebugInfo scope("CFrameWindow::InitMenus");
  kwLog(L"CFrameWindow::InitMenus");
  // Must come first: the plan and the rows look up ids in the registry, and a missing command
  // gives id 0 or no item. RegisterCommands declares just three blocks, so the other commands
  // named in the layout have to be registered before Init is called.
  RegisterCommands();
  // The plan fixes the ids and texts of the IO items and has to be ready before BuildMenu reaches
  // an IOGroup row.
  m_Plan = tPlanIOMenus(m_Formats, IOBlocks());
  m_mapImportMergeOnly = m_Plan.importMergeOnly;
  wxMenuBar* bar = new wxMenuBar;
  for (const tsMenuLayout& layout : kMenuBar) {
    // Comparing the row pointers picks out the File menu, the one menu created with the tear-off
    // style.
    wxMenu* menu = new wxMenu(wxString(), layout.rows == kFileRows ? wxMENU_TEAROFF : 0);
    BuildMenu(menu, layout.rows, layout.count);
    bar->Append(menu, Tr(layout.title));
  }
  Host().SetMenuBar(bar);
  // Index 6 is the Tools entry of kMenuBar. Until this is set, UpdateToolsPluginsMenu returns
  // without doing anything.
  m_pToolsMenu = bar->GetMenu(6);
  // The states are right whenever the user opens a menu.
  Host().Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
    UpdateMenuStates();
    // Lets other handlers of the menu-open event run as well. The handler captures this part,
    // which must therefore live as long as the window can send such events.
    e.Skip();
  });
}

// Collects the first id of each IO block, from which the plan numbers its items. Save a copy has
// no block of its own, as its row uses "file.export".
tsIOMenuBlocks CMenusPart::IOBlocks() const {
  tsIOMenuBlocks blocks;
  blocks.open = CommandFirstId("file.open");
  blocks.saveAs = CommandFirstId("file.save_as");
  blocks.import = CommandFirstId("file.import");
  blocks.exportBlock = CommandFirstId("file.export");
  blocks.exportEntry = CommandFirstId("file.export_entry");
  return blocks;
}

void CMenusPart::BuildMenu(wxMenu* menu, const tsMenuRow* rows, size_t count) {
  std::vector<wxMenu*> open{menu};
  for (size_t i = 0; i < count; ++i) {
    const tsMenuRow& row = rows[i];
    wxMenu* m = open.back();
    if (row.shown && !row.shown()) continue;
    switch (row.kind) {
      case teMenuRowKind::Separator:
        m->AppendSeparator();
        break;
      case teMenuRowKind::Submenu: {
        wxMenu* sub = new wxMenu;
        m->Append(wxID_ANY, wxString(Tr(row.name)), sub, wxString());
        m_SubmenuKeys[sub] = row.name;
        open.push_back(sub);
        if (row.name && std::string(row.name) == "MENU_FILE_RECENT") m_pRecentMenu = sub;
        break;
      }
      case teMenuRowKind::End:
        if (open.size() > 1) open.pop_back();
        break;
      case teMenuRowKind::Command: {
        const tsCommand* c = tCommands().Find(std::string(row.name));
        tSOFTASSERT(c != nullptr, L"a menu row names a command that is not registered");
        if (c) AppendCommandItem(m, *c, c->id);
        break;
      }
      case teMenuRowKind::IOGroup: {
        const tsCommand* c = tCommands().Find(std::string(row.name));
        if (!c) break;
        bool first = true;
        for (const tsMenuItemPlan& p : IOGroupItems(m_Plan, row.group)) {
          // The block's shortcut is its first item's.
          AppendCommandItem(m, *c, p.id, &p.label, &p.help, p.icon, first);
          first = false;
        }
        break;
      }
      case teMenuRowKind::Recent:
        UpdateRecentFilesMenu();
        break;
      case teMenuRowKind::Plugins:
        m_nPluginsAt = static_cast<int>(m->GetMenuItemCount());
        break;
    }
  }
}

namespace {
// The menus part of the main window a command runs for (null: none).
CMenusPart* MenusOf(CFrameWindow* frame) { return frame ? &frame->Menus() : nullptr; }
}  // namespace

// Declared once, by the first main window's part, for every main window.
void CMenusPart::RegisterCommands() {
  if (!Host().DeclaresCommands()) return;
  tcCommandDeclarations d(tCommands(), tMainWindowCommandsOwner());
  // Opening by IO type, the recent files and the plug-ins: blocks of ids
  // whose handler is told which one was chosen.
  d.Add("file.open", kIOOpen).Block(kIOBlockSize).Label("COMMAND_FILE_OPEN").Shortcut(L"Ctrl+O").Usage(tFrameUsage("OnFileIO_Open"));
  d.OpensOrClosesDocuments();
  // A menu's row asks for a file of its format; a script
  // (CFrameWindow:OpenDocument, LoadMRUItem) names the data source ("tag|data
  // source" or a file), to open unasked or not, added to the recent files
  // or not.
  d.RunAtWith(
      [](const tsCommandContext& c, int id, const tsCommandArguments& a) {
        CFrameWindow* frame = tCommandFrame(c);
        if (!frame) return;
        if (a.empty()) return frame->Menus().OnFileIO_Open(tBlockIndex("file.open", id));
        frame->Documents().OpenDocument(a.Text(0), a.Flag(1), a.size() < 3 || a.Flag(2));
      },
      {teArgumentKind::Text, teArgumentKind::Flag, teArgumentKind::Flag});
  d.Add("file.recent", kRecentFirst).Block(kRecentIds).Label("COMMAND_FILE_RECENT").Usage(tFrameUsage("OnFileMRU"));
  d.OpensOrClosesDocuments();
  // An entry that would go into the open document, which the user may not
  // merge into, is greyed (it would only say so); a script's run is told.
  const auto recentRefusal = [](const tsCommandState& s, int id) {
    CFrameWindow* frame = tCommandFrame(s);
    CMenusPart* p = MenusOf(frame);
    const int index = tBlockIndex("file.recent", id);
    if (!p || index < 0 || index >= frame->Documents().Recent().Count()) return std::wstring();
    return tRecentEntryRefusal(p->m_Formats, p->GetImportMergeOnly(), frame->Documents().Recent().Entry(index),
                               frame->Documents().Document());
  };
  d.WhenId([recentRefusal](const tsCommandState& s, int id) {
    CFrameWindow* frame = tCommandFrame(s);
    const int index = tBlockIndex("file.recent", id);
    return frame && index >= 0 && index < frame->Documents().Recent().Count() && recentRefusal(s, id).empty();
  });
  d.RefusedWith(recentRefusal);
  d.Run([](const tsCommandContext& c, int id) {
    if (CMenusPart* p = MenusOf(tCommandFrame(c))) p->OnFileMRU(tBlockIndex("file.recent", id));
  });
  // The Tools menu's rows, then the plug-ins past its last row (run by
  // name only): one id a plug-in, each with its needs and the user's rights
  // checked before it runs, a refusal naming it.
  struct tsToolBlock {
    const char* name;
    int firstId;
    int count;
    int firstPlugin;
  };
  for (const tsToolBlock block : {tsToolBlock{"tools.plugin", kToolsPluginFirst, kToolPluginMaximum, 0},
                                  tsToolBlock{"tools.plugin.more", 0, kToolPluginBeyondMenu, kToolPluginMaximum}}) {
    const std::string name = block.name;
    const int first = block.firstPlugin;
    const auto pluginOf = [name, first](int id) {
      return g_pPluginRegistry ? tToolPluginOfAll(*g_pPluginRegistry, first + tBlockIndex(name.c_str(), id)) : nullptr;
    };
    // A tool may open or close documents (tiToolHost::OpenDocument).
    d.Add(name, block.firstId).Block(block.count).Label("COMMAND_TOOLS_PLUGIN").Usage(tFrameUsage("OnToolsPlugin"));
    d.OpensOrClosesDocuments();
    d.MakeLabelFor([pluginOf](int id) {
      const tcPlugin* plugin = pluginOf(id);
      return plugin ? plugin->GetName() : std::wstring();
    });
    d.WhenId([pluginOf](const tsCommandState& s, int id) {
      const tcPlugin* plugin = pluginOf(id);
      return plugin && tToolPluginNeedsMet(*plugin, s);
    });
    d.Run([name, first](const tsCommandContext& c, int id) {
      if (CMenusPart* p = MenusOf(tCommandFrame(c))) p->OnToolsPlugin(c, first + tBlockIndex(name.c_str(), id));
    });
  }
}

// ---------------------------------------------------------------- language

void CMenusPart::UILangChanged() {
  tcDebugInfo scope("UILangChanged");
  g_AppFolders.sAppName = g_LocEngine.FindTranslation("APPLICATION_NAME");
  if (CStartPage* page = Host().SectionWindows().GetStartPage()) page->UpdateAndCentre();
  wxMenuBar* bar = Host().GetMenuBar();
  if (!bar) return;
  for (size_t i = 0; i < bar->GetMenuCount() && i < sizeof(kMenuBar) / sizeof(kMenuBar[0]); ++i) {
    bar->SetMenuLabel(i, Tr(kMenuBar[i].title));
    RelabelMenu(bar->GetMenu(i));
  }
  // The built-in tools and their submenus, labelled when they were
  // registered, take the new language's labels too.
  tRelabelToolPlugins();
  UpdateToolsPluginsMenu();
  UpdateMenuStates();
  Host().Status().UpdateTitle();
}

void CMenusPart::RelabelMenu(wxMenu* menu) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (wxMenu* sub = item->GetSubMenu()) {
      // A submenu of the layout takes its title's text in the new language.
      const auto key = m_SubmenuKeys.find(sub);
      if (key != m_SubmenuKeys.end()) item->SetItemLabel(wxString(Tr(key->second)));
      RelabelMenu(sub);
      continue;
    }
    if (!IsCommandMenuItem(item)) continue;
    const tsCommand* c = tCommands().Find(item->GetId());
    // The items of blocks (IO types, recent files, plug-ins) keep the texts
    // they were made with.
    if (!c || c->count > 1) continue;
    item->SetItemLabel(wxString(ProcessMenuString(tCommandMenuLabel(*c))));
    item->SetHelp(wxString(tCommandHelp(*c)));
  }
}

// ---------------------------------------------------------------- states

void CMenusPart::UpdateMenuStates() {
  // The states and check marks are this window's, whichever main window
  // was made last.
  tcCommandRegistry::tcHostScope host(tCommands(), &Host());
  // The main toolbar's tools follow the same commands.
  if (CZVMainToolbar* toolbar = Host().Toolbar().GetMainToolbar()) toolbar->UpdateEnabledStates();
  wxMenuBar* bar = Host().GetMenuBar();
  if (!bar) return;
  const tsCommandState state = tCommands().State();
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) ApplyStates(bar->GetMenu(i), state);
}

bool CMenusPart::ApplyStates(wxMenu* menu, const tsCommandState& state) {
  bool any = false;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (wxMenu* sub = item->GetSubMenu()) {
      // A submenu is open while one of its items is; the recent files show
      // their "no items" line.
      const bool on = ApplyStates(sub, state) || sub == m_pRecentMenu;
      item->Enable(on);
      any = any || on;
      continue;
    }
    if (!IsCommandMenuItem(item)) continue;
    const tsCommand* c = tCommands().Find(item->GetId());
    const bool on = c && tcCommandRegistry::EnabledIn(*c, item->GetId(), state);
    item->Enable(on);
    any = any || on;
    if (c && c->HasCheck() && item->IsCheckable()) {
      const bool checked = tCommands().Checked(*c);
      // A radio item is unchecked by checking another of its group.
      if (checked || item->GetKind() == wxITEM_CHECK) item->Check(checked);
    }
  }
  return any;
}

// ---------------------------------------------------------------- recent files and plug-ins

void CMenusPart::UpdateRecentFilesMenu() {
  if (!m_pRecentMenu) return;
  while (m_pRecentMenu->GetMenuItemCount() > 0) m_pRecentMenu->Destroy(m_pRecentMenu->FindItemByPosition(0));
  const int first = CommandFirstId("file.recent");
  const std::vector<tsMenuItemPlan> items = tPlanRecentFiles(
      Host().Documents().Recent().Entries(), m_nRecentMaximum,
      first, &m_Formats);
  for (size_t i = 0; i < items.size(); ++i)
    m_pRecentMenu->Insert(i, items[i].id, wxString(items[i].label), wxString(items[i].help));
  if (items.empty()) {
    // The block's first id, with no recent file behind it: greyed.
    m_pRecentMenu->Insert(0, first, Tr("MENU_RECENT_NO_ITEMS"), Tr("MENU_RECENT_LIST"));
    m_pRecentMenu->Enable(first, false);
  }
}

void CMenusPart::UpdateToolsPluginsMenu() {
  tcDebugInfo scope("CFrameWindow::UpdateToolsPluginsMenu");
  if (!m_pToolsMenu) return;
  const size_t at = static_cast<size_t>(m_nPluginsAt);
  // Recorded ids mean that a separator follows the plug-in rows, as both are made together. Once
  // the rows are destroyed that separator has moved up to position at, where it is removed.
  // Without recorded ids it must stay untouched, because the entry at that position would be one
  // of the menu's fixed items.
  if (!m_aPluginIDs.empty()) {
    for (int id : m_aPluginIDs)
      if (wxMenuItem* item = m_pToolsMenu->FindChildItem(id)) m_pToolsMenu->Destroy(item);
    m_aPluginIDs.clear();
    // The separator after them.
    if (m_pToolsMenu->GetMenuItemCount() > at) m_pToolsMenu->Destroy(m_pToolsMenu->FindItemByPosition(at));
  }
  // Checked after the removal, so that a registry that has gone leaves no old plug-in items
  // behind.
  if (!g_pPluginRegistry) return;
  const std::vector<tsToolPluginItem> items =
      tPlanToolPlugins(*g_pPluginRegistry, CommandFirstId("tools.plugin"), &tToolPluginGroups());
  // The rows the plug-ins make in the Tools menu itself: their items and
  // the submenus of their groups, each where its first plug-in stands.
  size_t rows = 0;
  // Lives for this call only, as the groups' submenus are rebuilt each time. Looking up a new
  // group stores null, which the reference below then replaces with the new menu.
  std::map<std::wstring, wxMenu*> submenus;
  for (const tsToolPluginItem& p : items) {
    wxMenu* into = m_pToolsMenu;
    if (!p.group.empty()) {
      wxMenu*& sub = submenus[p.group];
      if (!sub) {
        sub = new wxMenu;
        // With at = 9, an ungrouped plug-in goes to 9 and a group's first plug-in puts its submenu
        // at 10. The group's next plug-in joins that submenu without using a position, so rows is
        // 2 and the closing separator lands at 11.
        wxMenuItem* row = m_pToolsMenu->Insert(at + rows++, wxID_ANY, wxString(p.group), sub);
        // wxWidgets gave the row an id of its own in place of wxID_ANY. It is recorded so that the
        // next update can find and destroy the submenu.
        m_aPluginIDs.push_back(row->GetId());
      }
      into = sub;
    }
    wxMenuItem* item = new wxMenuItem(into, p.item.id, wxString(p.item.label), wxString(p.item.help));
    {
      tcDebugInfo icon("ToolIcon");
      auto it = tToolPluginIcons().find(p.plugin->GetHandler());
      if (it != tToolPluginIcons().end() && !it->second.empty() && tFileExists(it->second)) {
        // LoadFile needs the PNG image handler to be registered already. A file that is missing,
        // unreadable or empty just leaves the item without an icon.
        wxImage img;
        if (img.LoadFile(wxString(it->second), wxBITMAP_TYPE_PNG) && img.GetWidth() > 0) item->SetBitmap(wxBitmap(img));
      }
    }
    if (into == m_pToolsMenu) {
      m_pToolsMenu->Insert(at + rows++, item);
      // Only rows of the Tools menu itself are recorded. Items inside a group's submenu are
      // destroyed along with it.
      m_aPluginIDs.push_back(p.item.id);
    } else {
      into->Append(item);
    }
  }
  // No rows, no separator: the removal at the start of the next update depends on this.
  if (rows) m_pToolsMenu->InsertSeparator(at + rows);
}

void CMenusPart::OnToolsPlugin(const tsCommandContext& context, int index) {
  if (!g_pPluginRegistry) return;
  const tcPlugin* plugin = tToolPluginOfAll(*g_pPluginRegistry, index);
  if (!plugin) return;
  tcDebugContext ctx(L"Plugin(" + plugin->GetName() + L")");
  kwLog(L"OnToolsPlugin: Invoking plugin %ls", plugin->GetName().c_str());
  tInvokeToolPlugin(*plugin, context);
}

void CMenusPart::OnFileMRU(int index) {
  kwLog(L"Frm: OnFileMRU: %d", index);
  const CRecentDocuments& recent = Host().Documents().Recent();
  if (index < 0 || index >= recent.Count()) return;
  tcDebugInfo scope("CFrameWindow::LoadMRUItem");
  kwLog(L"CFrameWindow::LoadMRUItem");
  Host().Documents().OpenDocument(recent.Entry(index));
}

void CMenusPart::OnFileIO_Open(int index) {
  if (index < 0) return;
  // The block index is used directly as the registry's index, so the Open items must be numbered
  // in registry order: the id kIOOpen + 4 opens with the type at index 4.
  Host().Documents().DoFileOpen(m_Formats.GetIOType(index));
}
