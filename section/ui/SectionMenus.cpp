// The entry-list context menu and the preview configuration menu.
#include "section/ui/SectionMenus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <wx/menu.h>
#include <wx/weakref.h>

#include "app/ControllerInterface.h"
#include "app/Controller.h"
#include "app/DocController.h"
#include "app/NodeCommandItems.h"
#include "app/InterfaceFonts.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/Privileges.h"
#include "app/ui/CommandMenus.h"
#include "app/ZVWindowList.h"
#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "common/Privileges.h"
#include "fendcore/log/Assert.h"
#include "common/UsageLog.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "app/ControllerCommands.h"
#include "section/EntryActions.h"
#include "section/SectionModel.h"
#include "section/ui/Section.h"
#include "section/SnapshotCommands.h"
#include "section/ui/SectionInterface.h"
#include "section/ui/LemmaTree.h"
#include "app/LaunchInterfaces.h"
#include "common/RequestLoad.h"
#include "section/ui/SectionMenus.h"
#include "fendcore/model/Query.h"
#include "terminology/TextCommands.h"
#include "common/DocumentHelpers.h"

namespace {

using loc::Tr;


// For "Camera.png" this gives Images/Menu/Camera.png under the data folder. The attributes menu
// takes its icons from Images itself and builds those paths on its own.
std::wstring MenuIcon(const wchar_t* name) { return tPathCombine(tPathCombine(g_AppFolders.sDataPath, L"Images/Menu"), name); }

// Relies on a default-constructed row being a separator; a change of the row's default kind would
// break every menu built with this.
tsSectionMenuRow Separator() { return tsSectionMenuRow(); }

// The id of a section command of the registry (the part registered it when
// the window was made).
int SectionCommandId(const char* name) {
  // The explicit string selects the lookup by name; tAppendSectionMenuRows uses the lookup by
  // numeric id.
  const tsCommand* command = tCommands().Find(std::string(name));
  tSOFTASSERT(command != nullptr, L"a section menu item of a command that is not registered");
  // The assertion is a soft one, so a missing command still gets here and must yield an id instead
  // of a null dereference.
  return command ? command->id : wxID_NONE;
}

// The enabled flag counts only for an id that belongs to no registry command; for a command's id,
// tAppendSectionMenuRows asks the command's own rule instead.
tsSectionMenuRow Item(int id, const std::wstring& label, const std::wstring& help, const std::wstring& icon = L"",
                      bool enabled = true) {
  tsSectionMenuRow r;
  r.kind = tsSectionMenuRow::kItem;
  r.id = id;
  r.label = label;
  r.help = help;
  r.icon = icon;
  r.enabled = enabled;
  return r;
}

// Built on Item with its default enabled state, so a check row can be greyed only by the rule of
// the command behind its id.
tsSectionMenuRow Check(int id, const std::wstring& label, const std::wstring& help, bool checked,
                       const std::wstring& icon = L"", const std::wstring& checkedIcon = L"") {
  tsSectionMenuRow r = Item(id, label, help, icon);
  r.kind = tsSectionMenuRow::kCheck;
  r.checked = checked;
  r.checkedIcon = checkedIcon;
  return r;
}

// An item that runs the registered command, with its arguments when it
// takes some.
tcCommandItem CommandItem(const char* name, const std::wstring& label, const std::vector<std::wstring>& arguments = {},
                          const wchar_t* icon = nullptr) {
  tcCommandItem item = tcCommandItem::Command(name, label, arguments);
  // The property is set only when an icon is named, so an item without one carries no icon path at
  // all.
  if (icon) item.SetProperty(L"icon", MenuIcon(icon));
  return item;
}

// The label is kept twice: the row's copy is what tSectionMenuLabels lists, the command item's
// copy is what the menu shows.
tsSectionMenuRow Command(const char* name, const std::wstring& label, const wchar_t* icon = nullptr) {
  tsSectionMenuRow r;
  r.kind = tsSectionMenuRow::kCommand;
  r.label = label;
  r.command = CommandItem(name, label, {}, icon);
  return r;
}

// A pop-up menu of the window: the commands chosen in it run on the window
// (after the menu has closed, while the window still exists).
template <typename tFill>
void PopupOn(CSection* chooser, wxWindow& window, tFill fill) {
  // Once pushed, the handler belongs to the window's handler chain; the PopEventHandler(true) at
  // the end deletes it.
  tcEvtHandlerTest* handler = new tcEvtHandlerTest;
  // Becomes null when the window is destroyed, which the runner tests before it uses chooser.
  // chooser itself is a plain pointer, so the window passed in must not outlive it.
  wxWeakRef<wxWindow> alive(&window);
  handler->SetCommandRunner([chooser, alive](const std::string& name, const std::vector<std::wstring>& arguments) {
    // The scope makes chooser the window the command runs on. With the pop-up's window gone it is
    // given null, so the stale pointer is not used.
    tcSectionChoosingScope choosing(alive ? chooser : nullptr);
    tcCommandTables::RunChosenCommand(name, arguments);
  });
  window.PushEventHandler(handler);
  wxMenu menu;
  {
    // The items' enabled states ask this window.
    tcSectionChoosingScope choosing(chooser);
    // The scope covers only the filling, as that is when enabled states are worked out; the runner
    // opens its own scope when an item is chosen.
    fill(&menu, handler);
  }
  // Blocks until the menu is dismissed, which is why the menu can live on the stack.
  window.PopupMenu(&menu);
  // Removes the topmost handler, so anything pushed on this window while the menu was open must
  // have been popped again by now.
  window.PopEventHandler(true);
}

}  // namespace

// This and the functions below give other files the row builders of the unnamed namespace, so that
// a menu built elsewhere gets the same icons, ids and enabled rules.
tsSectionMenuRow tSectionMenuSeparator() { return Separator(); }
tsSectionMenuRow tSectionMenuItem(int id, const std::wstring& label, const std::wstring& help, const std::wstring& icon,
                                  bool enabled) {
  return Item(id, label, help, icon, enabled);
}
tsSectionMenuRow tSectionMenuCheck(int id, const std::wstring& label, const std::wstring& help, bool checked,
                                   const std::wstring& icon, const std::wstring& checkedIcon) {
  return Check(id, label, help, checked, icon, checkedIcon);
}
tsSectionMenuRow tSectionMenuCommand(const char* name, const std::wstring& label, const wchar_t* icon) {
  return Command(name, label, icon);
}
tcCommandItem tSectionMenuCommandItem(const char* name, const std::wstring& label, const std::vector<std::wstring>& arguments,
                                      const wchar_t* icon) {
  return CommandItem(name, label, arguments, icon);
}
int tSectionCommandId(const char* name) { return SectionCommandId(name); }

void tPopupSectionRows(CSection* chooser, wxWindow& window, const std::vector<tsSectionMenuRow>& rows) {
  // The whole menu on the screen: GTK would scroll a menu taller than the
  // screen, its last items out of sight.
  PopupOn(chooser, window,
          [&](wxMenu* menu, tcEvtHandlerTest* handler) { tBuildSectionPopup(menu, rows, handler, window); });
}

void tBuildSectionPopup(wxMenu* menu, const std::vector<tsSectionMenuRow>& rows, tcEvtHandlerTest* handler,
                        wxWindow& window, int room) {
  // Each row built on its own, to know the items of the rows kept in sight.
  std::vector<const wxMenuItem*> kept;
  for (const tsSectionMenuRow& r : rows) {
    const size_t before = menu->GetMenuItemCount();
    tAppendSectionMenuRows(menu, {r}, handler);
    if (r.keptInSight)
      for (size_t pos = before; pos < menu->GetMenuItemCount(); ++pos) kept.push_back(menu->FindItemByPosition(pos));
  }
  const int item = tMenuItemHeight(&window);
  tFitMenuIntoHeight(menu, room > 0 ? room : tMenuRoom(&window), item, std::max(2, item / 3),
                     [&kept](const wxMenuItem* i) { return std::find(kept.begin(), kept.end(), i) != kept.end(); });
}

std::vector<CSection*> tEntryActionWindows() {
  std::vector<CSection*> windows;
  for (int i = 0; i < tGetNumZVWindows(); ++i)
    if (CSection* s = dynamic_cast<CSection*>(tGetZVWindow(static_cast<uint32_t>(i))))
      if (s->GetWindowType() == 0) windows.push_back(s);
  return windows;
}

size_t tEntryActionScopeEntries(CSection& window, const std::vector<std::wstring>& arguments, bool any) {
  const tsActionCommand c = tParseActionCommand(arguments);
  if (!c.allSections) return tScopeEntriesShown(window.Model(), c.scope, any);
  size_t n = 0;
  for (CSection* s : tEntryActionWindows()) {
    n += tScopeEntriesShown(s->Model(), c.scope, any);
    if (any && n > 0) break;
  }
  return n;
}

void tAppendSectionMenuRows(wxMenu* menu, const std::vector<tsSectionMenuRow>& rows, tcEvtHandlerTest* handler) {
  for (const tsSectionMenuRow& r : rows) {
    switch (r.kind) {
      case tsSectionMenuRow::kSeparator: menu->AppendSeparator(); break;
      case tsSectionMenuRow::kItem:
      case tsSectionMenuRow::kCheck: {
        wxMenuItem* item = AppendMenuItem3(menu, r.id, r.label, r.help, r.icon, r.kind == tsSectionMenuRow::kCheck,
                                           r.checkedIcon);
        if (item && r.kind == tsSectionMenuRow::kCheck) item->Check(r.checked);
        // An item of a command is enabled as the command's rule says.
        const tsCommand* command = tCommands().Find(r.id);
        if (item) item->Enable(command ? tCommands().Enabled(*command, r.id) : r.enabled);
        break;
      }
      case tsSectionMenuRow::kCommand: tCreateCommandMenuItems2(menu, {r.command}, handler); break;
      case tsSectionMenuRow::kSubmenu: {
        wxMenu* sub = nullptr;
        if (!r.children.empty()) {
          sub = new wxMenu;
          tAppendSectionMenuRows(sub, r.children, handler);
          menu->AppendSubMenu(sub, wxString(r.label), wxString(r.help));
        } else {
          sub = tCreateCommandSubmenu(menu, r.label, r.command.m_aChildren, handler);
        }
        // A submenu of nothing to act on is greyed, as its rows are.
        if (!r.enabled)
          for (wxMenuItem* row : menu->GetMenuItems())
            if (row->GetSubMenu() == sub) row->Enable(false);
        break;
      }
    }
  }
}

// Lists the menu as text without creating any wx object. Each level of nesting adds two spaces: a
// row A followed by a submenu B that holds a submenu C with an item D gives "A", "B", "  C", "
// D". Separators appear as "-", indented in the same way.
std::vector<std::wstring> tSectionMenuLabels(const std::vector<tsSectionMenuRow>& rows) {
  std::vector<std::wstring> out;
  for (const tsSectionMenuRow& r : rows) {
    if (r.kind == tsSectionMenuRow::kSeparator) {
      out.push_back(L"-");
      continue;
    }
    out.push_back(r.label);
    if (r.kind == tsSectionMenuRow::kSubmenu) {
      std::vector<std::wstring> inner;
      if (!r.children.empty()) {
        inner = tSectionMenuLabels(r.children);
      } else {
        // Command children are listed one level deep only; children of their own do not appear in
        // the result.
        for (const tcCommandItem& c : r.command.m_aChildren) inner.push_back(c.IsSeparator() ? L"-" : c.m_sLabel);
      }
      for (const std::wstring& s : inner) out.push_back(L"  " + s);
    }
  }
  return out;
}

// ---------------------------------------------------------------- mini-configuration

namespace {

// Takes the item by value and returns the changed copy, so it can wrap a temporary. The state is
// stored as the text "t" or "f" and is fixed when the list is built.
tcCommandItem Checked(tcCommandItem item, bool on) {
  item.SetProperty(L"checked", on ? L"t" : L"f");
  return item;
}

// Reads as off when the options do not exist yet or the key was never set, so a check mark built
// on it starts out cleared.
bool Pref(const wchar_t* group, const wchar_t* key) { return tOptions() && tOptions()->GetBool(group, key, false); }

// A font size as the command's argument: "." before the tenths whatever
// the process locale (the command reads it back with tStringToFloat).
std::wstring tFontSizeArgument(float size) {
  // Works in whole tenths to keep the decimal separator out of the locale's hands: 9.5 becomes 95,
  // then "9" and "5", giving "9.5"; 9.25 rounds to 93 and gives "9.3".
  const long tenths = std::lround(size * 10);
  const long whole = std::labs(tenths) / 10, tenth = std::labs(tenths) % 10;
  // The sign is taken from the tenths and not from the whole part, which would lose it for sizes
  // between -1 and 0: -0.5 has whole part 0 and still gives "-0.5".
  return (tenths < 0 ? L"-" : L"") + std::to_wstring(whole) + L"." + std::to_wstring(tenth);
}

}  // namespace

void tPopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items, const void* tree, CSection* window) {
  kwLog(L"PopulateMenuMiniConfigTreeView");
  items.push_back(CommandItem("section.tree_view_settings", L" " + Tr("SECTION_MENU_TREE_SETTINGS"), {}, L"Options.png"));
  items.push_back(Checked(tcCommandItem::Command("view.tree_drag_and_drop", Tr("MENU_VIEW_TREEVIEWDRAGANDDROP")),
                          tInterfaceOptions().TreeViewDragAndDrop));
  items.push_back(
      Checked(CommandItem("settings.toggle", L" " + Tr("SECTION_MENU_TREE_ALWAYS_EXPAND"), {L"/TreeView", L"NoIntelliCollapse"}),
              Pref(L"/TreeView", L"NoIntelliCollapse")));
  if (window) {
    items.push_back(tcCommandItem());
    items.push_back(CommandItem("section.create_snapshot", loc::Tr("SECTION_MENU_CREATE_SNAPSHOT"), {}, L"Camera.png"));
  }
  items.push_back(tcCommandItem());
  if (tree) {
    items.push_back(CommandItem("section.tree.expand_all", Tr("SECTION_MENU_TREE_EXPAND_ALL")));
    items.push_back(CommandItem("section.tree.collapse_all", Tr("SECTION_MENU_TREE_COLLAPSE_ALL")));
  }
  if (window) {
    items.push_back(tcCommandItem());
    items.push_back(CommandItem("section.rebuild_tree", Tr("SECTION_MENU_TREE_REBUILD")));
  }
  items.push_back(tcCommandItem());
  // The stored size labels the items; one below 1 (inherited) counts as 9.
  float stored = 0;
  for (const UIConfigItem& i : tInterfaceOptions().m_aUIConfig)
    if (i.ID == UI_ID_TREE) stored = i.fSize;
  const float base = stored < 1 ? 9.0f : stored;
  const struct {
    const char* label;
    float size;
  } sizes[] = {{"SECTION_MENU_TREE_FONT_DECREASE", std::max(1.0f, base - 1)},
               {"SECTION_MENU_TREE_FONT_INCREASE", base + 1},
               {"SECTION_MENU_TREE_FONT_DEFAULT", -1.0f}};
  for (const auto& f : sizes)
    items.push_back(
        CommandItem("view.tree_font_size", tStrFormat(L"[%.1f] ", stored) + Tr(f.label), {tFontSizeArgument(f.size)}));
}

void tPopulateAttributesMenuItems(std::vector<tcCommandItem>& items, CSection* window) {
  auto icon = [](tcCommandItem item, const wchar_t* name) {
    item.SetProperty(L"icon", tPathCombine(tPathCombine(g_AppFolders.sDataPath, L"Images"), name));
    return item;
  };
  items.push_back(icon(CommandItem("section.attributes_settings", Tr("SECTION_MENU_ATTRIBUTES_SETTINGS")),
                       L"F1Config.png"));
  items.push_back(icon(CommandItem("section.tree_view_settings", Tr("SECTION_MENU_TREE_VIEW_SETTINGS")), L"TreeConfig.png"));
  auto toggle = [&](const std::wstring& label, const wchar_t* group, const wchar_t* key) {
    return Checked(CommandItem("settings.toggle", label, {group, key}), Pref(group, key));
  };
  items.push_back(toggle(L" " + Tr("SECTION_MENU_ATTRIBUTES_NEW_BOXES"), L"/AttrWindow", L"ShowNewBoxes"));
  items.push_back(toggle(L" " + Tr("SECTION_MENU_ATTRIBUTES_GROUP_FIELDS"), L"/AttrWindow", L"GroupFields"));
  if (window)
    items.push_back(Checked(CommandItem("section.show_hidden_attributes", Tr("SECTION_MENU_ATTRIBUTES_SHOW_HIDDEN")),
                            window->Attributes().ShowsHiddenAttributes()));
  items.push_back(toggle(Tr("SECTION_MENU_ATTRIBUTES_HEADING_HIERARCHY"), L"/AttrWindow", L"ShowHeadingHierarchy"));
  items.push_back(Checked(CommandItem("view.xml_edit_control", Tr("SECTION_MENU_XML_EDIT_CONTROL")), tApp()->Switches().bXMLEditControl));
  items.push_back(Checked(CommandItem("settings.new_edit_controller", Tr("SECTION_MENU_NEW_EDIT_CONTROLLER")),
                          tApp()->Switches().bUseNewEditController));
  items.push_back(toggle(Tr("SECTION_MENU_TREE_ALWAYS_EXPAND"), L"/TreeView", L"NoIntelliCollapse"));
  items.push_back(tcCommandItem());
  const int current = tOptions() ? static_cast<int>(tOptions()->GetInt(L"/AttrWindow", L"MaxRebuildTime", 0)) : 0;
  const struct {
    const wchar_t* label;
    const wchar_t* ms;
  } times[] = {{L"0.05s", L"50"}, {L"0.1s", L"100"}, {L"0.2s", L"200"}, {L"0.5s", L"500"}, {L"1s", L"1000"},
               {L"2s", L"2000"}, {L"3s", L"3000"}, {L"5s", L"5000"}, {L"10s", L"10000"}};
  // The time in use is checked: choosing it again changes nothing.
  for (const auto& t : times)
    items.push_back(Checked(CommandItem("settings.set_number",
                                        L"[" + std::to_wstring(current) + L"] " + tFormatCatalogText(Tr("SECTION_MENU_ATTRIBUTES_MAX_REBUILD_TIME"), {t.label}),
                                        {L"/AttrWindow", L"MaxRebuildTime", t.ms}),
                            std::to_wstring(current) == t.ms));
  items.push_back(tcCommandItem());
  tcCommandItem wide =
      Checked(tcCommandItem::Command("view.wide_tools_window", Tr("MENU_VIEW_WIDETOOLSWINDOW")), tInterfaceOptions().WideToolsWindow);
  wide.SetProperty(L"description", Tr("MENU_VIEW_WIDETOOLSWINDOW2"));
  items.push_back(wide);
}

// Adds to a menu that the caller owns and shows; the handler has to stay alive until that menu is
// closed, since the chosen command goes through it.
void tPopulateSectionAttributesMenu(wxMenu* menu, tcEvtHandlerTest* handler, CSection* window) {
  tcLog::Log(L"PopulateAttributesMenu");
  std::vector<tcCommandItem> items;
  tPopulateAttributesMenuItems(items, window);
  tCreateCommandMenuItems2(menu, items, handler);
}

void tPopupSectionItems(CSection& window, const std::vector<tcCommandItem>& items) {
  PopupOn(&window, window, [&items](wxMenu* menu, tcEvtHandlerTest* handler) {
    tCreateCommandMenuItems2(menu, items, handler);
    menu->Append(wxID_CANCEL, Tr("DIALOG_CANCEL"));
  });
}

// ---------------------------------------------------------------- the menus' commands

void tDeclareSectionMenuCommands(tcCommandDeclarations& d) {
  // Each command runs on the window whose menu chose it, most on the part
  // of it that does what the command says; the window's interface names
  // most of them by a method.
  auto method = [&d](const char* name) { d.ObjectMethod(kSectionInterface, name); };
  // The range ends at the selected entry, as Tag range's does: a row of a
  // memory or an XLIFF file is none.
  tDeclareSectionCommand(d, "section.tag_range_and_filter_tagged", true,
                         [](CSection& s, const tsCommandContext&, int) { tSectionTagRangeAndFilterTagged(s); })
      .Label("SECTION_MENU_TAG_RANGE_AND_FILTER");
  method("TagRangeAndFilterTagged");
  // What works on the window's entries: a window that lists units or
  // nodes (a TMX, XLIFF or XML document) has none to filter, tag, check
  // out, take a snapshot of or load.
  const auto withEntryRows = [](const tsCommandState& state) {
    CSection* s = tSectionCommandTarget(state);
    return s && !tDocIsGenericXML(s->Model().Document());
  };
  tDeclarePartCommand<CTagsPart>(d, "section.load_tagset", false, [](CTagsPart& t, const tsCommandContext&, int) { t.LoadTagset(); })
      .Label("SECTION_MENU_LOAD_TAGSET")
      .When(withEntryRows);
  method("LoadTagset");
  // Greyed where the document hides a field from the user: a snapshot file
  // does not say which of its texts are a field's. Run anyway, it tells him.
  tDeclarePartCommand<CSnapshotPart>(d, "section.load_snapshots", false,
                                     [](CSnapshotPart& p, const tsCommandContext& c, int) { p.LoadSnapshots(*c.reporter); })
      .Label("SECTION_MENU_LOAD_SNAPSHOTS")
      .When([withEntryRows](const tsCommandState& state) {
        CSection* s = tSectionCommandTarget(state);
        return withEntryRows(state) && tSnapshotFileRefusal(s->Model().Document()).empty();
      })
      .RefusedWith([](const tsCommandState& state, int) {
        CSection* s = tSectionCommandTarget(state);
        return s ? tSnapshotFileRefusal(s->Model().Document()) : std::wstring();
      });
  method("LoadSnapshots");
  const struct {
    const char* name;
    void (CQuickFilterPart::*run)();
    const char* method;
    const char* label;  // the entry list menu's row
  } quick[] = {{"section.quick_filter.checked_out_to_me", &CQuickFilterPart::QuickFilterCheckedOutToSelf, "QuickFilterCheckedOutToSelf",
                "SECTION_MENU_QF_CHECKED_OUT_TO_ME"},
               {"section.quick_filter.new", &CQuickFilterPart::QuickFilterNew, "QuickFilterNew", "SECTION_MENU_QF_NEW"},
               {"section.quick_filter.modified", &CQuickFilterPart::QuickFilterModified, "QuickFilterModified",
                "SECTION_MENU_QF_MODIFIED"},
               {"section.quick_filter.new_or_modified", &CQuickFilterPart::QuickFilterNewOrModified, "QuickFilterNewOrModified",
                "SECTION_MENU_QF_NEW_OR_MODIFIED"}};
  for (const auto& q : quick) {
    void (CQuickFilterPart::*run)() = q.run;
    tDeclarePartCommand<CQuickFilterPart>(d, q.name, false, [run](CQuickFilterPart& f, const tsCommandContext&, int) { (f.*run)(); })
        .Label(q.label)
        .When(withEntryRows);
    method(q.method);
  }
  tDeclarePartCommand<CSnapshotPart>(d, "section.quick_filter.text_differences", false,
                                     [](CSnapshotPart& p, const tsCommandContext&, int) { p.QuickFilterTextDiffs(); })
      .Label("PREVIEW_SNAPSHOTS_TEXT_DIFFS")
      .When(withEntryRows);
  method("QuickFilterTextDiffs");
  tDeclarePartCommand<CQuickFilterPart>(d, "section.quick_filter.snapshots", false,
                                        [](CQuickFilterPart& f, const tsCommandContext&, int) { f.QuickFilterSnapshots(); })
      .Label("PREVIEW_SNAPSHOTS_SHOW_ALL")
      .When(withEntryRows);
  method("QuickFilterSnapshots");
  // A check-out holds the entry for its user's edits: greyed for one who
  // may not edit entries, and run anyway it tells him.
  tDeclareSectionCommand(d, "section.checkout_entry", false,
                         [](CSection& s, const tsCommandContext& c, int) { tSectionCheckoutSelectedEntry(s, *c.reporter); })
      .Label("SECTION_MENU_CHECKOUT_ENTRY")
      .When([withEntryRows](const tsCommandState& state) {
        CSection* s = tSectionCommandTarget(state);
        return withEntryRows(state) && s && tCanEditEntries(s->Model().Document());
      })
      .RefusedWith([](const tsCommandState& state, int) {
        CSection* s = tSectionCommandTarget(state);
        return s ? tSectionCheckoutRefusal(*s) : std::wstring();
      });
  method("CheckoutSelectedEntry");
  tDeclareSectionCommand(d, "section.create_snapshot", false, [](CSection& s, const tsCommandContext&, int) { tSectionCreateSnapshotNow(s); })
      .Label("SECTION_MENU_CREATE_SNAPSHOT")
      .When(withEntryRows);
  method("CreateSnapshotNow");
  tDeclareSectionCommand(d, "section.export_settings", false,
                         [](CSection& s, const tsCommandContext&, int) { tSectionShowSettings(s, L"/Exporters/Options"); })
      .Label("COMMAND_SECTION_EXPORT_SETTINGS");
  method("ExportSettings");
  tDeclareSectionCommand(d, "section.load_all", false, [](CSection& w, const tsCommandContext&, int) {
    if (tRequestLoadAll(w.Model().Document(), nullptr, true) == 1) tSetMainStatusText(w.Model().Document(), Tr("SECTION_ALL_ENTRIES_LOADED"));
  }).Label("ENTRYLIST_LOAD_ALL_ENTRIES_ALL_SECTIONS_IN_DOCUMENT")
      .When(withEntryRows);
  method("LoadAll");
  tDeclareSectionCommand(d, "section.load_all_of_section", false, [](CSection& s, const tsCommandContext&, int) { tSectionLoadAllOfSection(s); })
      .Label("ENTRYLIST_LOAD_ALL_ENTRIES_THIS_SECTION_ONLY")
      .When(withEntryRows);
  method("LoadAllForSection");
  // The tree's and the attribute panes' settings menus.
  tDeclarePartCommand<CTreePart>(d, "section.rebuild_tree", false, [](CTreePart& t, const tsCommandContext&, int) { t.RecreateLemmaTree(); })
      .Label("SECTION_MENU_TREE_REBUILD");
  method("RebuildTree");
  // The tree's interface expands and collapses it whole.
  // Greyed with nothing to expand or collapse (an entry of one row).
  tDeclarePartCommand<CTreePart>(d, "section.tree.expand_all", false, [](CTreePart& t, const tsCommandContext&, int) { t.ExpandAll(); })
      .Label("SECTION_MENU_TREE_EXPAND_ALL")
      .When([](const tsCommandState& state) {
        CSection* s = tSectionCommandTarget(state);
        return s && s->Tree().CanExpandAll();
      });
  d.ObjectMethod(kTreeInterface, "ExpandAll");
  tDeclarePartCommand<CTreePart>(d, "section.tree.collapse_all", false, [](CTreePart& t, const tsCommandContext&, int) { t.CollapseAll(); })
      .Label("SECTION_MENU_TREE_COLLAPSE_ALL")
      .When([](const tsCommandState& state) {
        CSection* s = tSectionCommandTarget(state);
        return s && s->Tree().CanCollapseAll();
      });
  d.ObjectMethod(kTreeInterface, "CollapseAll");
  tDeclarePartCommand<CTreePart>(d, "section.tree_view_settings", false, [](CTreePart&, const tsCommandContext& c, int) {
    if (tController()) tController()->TreeViewSettingsDialog(c);
  }).Label("SECTION_MENU_TREE_VIEW_SETTINGS");
  tDeclarePartCommand<CAttributesPart>(d, "section.show_hidden_attributes", false,
                                       [](CAttributesPart& a, const tsCommandContext&, int) { a.ShowHiddenAttributes(); })
      .Label("SECTION_MENU_ATTRIBUTES_SHOW_HIDDEN")
      .When([](const tsCommandState& state) {
        CSection* s = tSectionCommandTarget(state);
        return s && s->Attributes().HasAttributesPane();
      });
  method("ShowHiddenAttributes");
  tDeclarePartCommand<CAttributesPart>(d, "section.attributes_settings", false, [](CAttributesPart&, const tsCommandContext& c, int) {
    if (tController()) tController()->AttributesWindowSettingsDialog(c);
  }).Label("SECTION_MENU_ATTRIBUTES_SETTINGS");
  // The preview's view switches.
  tDeclarePartCommand<CPreviewPart>(d, "preview.no_highlights", false, [](CPreviewPart&, const tsCommandContext&, int) { tToggleNoPreviewHighlights(); })
      .Label("PREVIEW_MENU_DISABLE_PREVIEW_AREA_NODE_HIGHLIGHTS");
  method("ToggleNoPreviewHighlights");
  tDeclarePartCommand<CPreviewPart>(d, "preview.xml_view", false, [](CPreviewPart& p, const tsCommandContext& c, int) {
    p.TogglePreviewXML(*c.switches);
  }).Label("PREVIEW_XML_VIEW");
  method("TogglePreviewXML");
  tDeclarePartCommand<CPreviewPart>(d, "preview.xml_tree_view", false, [](CPreviewPart& p, const tsCommandContext& c, int) {
    p.TogglePreviewXMLTree(*c.switches);
  }).Label("PREVIEW_XML_TREE_VIEW");
  method("TogglePreviewXMLTree");
  tDeclareSectionInterfaceCommands(d);
  // The batch actions: the action's words, then the entries it applies to
  // ("selected", "tagged", "filtered", "all", "allsections:all").
  const auto withWindow = [](const tsCommandState& state) { return tSectionCommandTarget(state) != nullptr; };
  const auto applyAction = [](const char* name, const tsCommandContext& c, const tsCommandArguments& arguments) {
    CSection* s = tSectionCommandTarget(c);
    if (!s || !s->ApplyActionToEntries(arguments.Texts())) arguments.Refuse(name, L"no such action or entries, or refused");
  };
  // A row of a scope that holds no entry is greyed (a run of it says so):
  // no entry selected or tagged, a TMX, XLIFF or XML document's units.
  const auto withEntries = [](const tsCommandState& state, const tsCommandArguments& arguments) {
    CSection* s = tSectionCommandTarget(state);
    return s && tEntryActionScopeEntries(*s, arguments.Texts(), true) > 0;
  };
  d.Add("section.apply_action").Label("PREVIEW_APPLY_ACTIONS").When(withWindow).WhenGiven(withEntries);
  d.ObjectMethod(kSectionInterface, "ApplyActionToEntries");
  d.RunWith(
      [applyAction](const tsCommandContext& c, const tsCommandArguments& arguments) {
        applyAction("section.apply_action", c, arguments);
      },
      {teArgumentKind::Text, teArgumentKind::Text}, 0);
  // The entry list's menu offers some actions under commands of their own,
  // greyed by the right they take; each runs only the actions of its kind
  // (a script's ApplyActionToEntries of one is refused by the run itself).
  const auto actionsOfKind = [&d, withWindow, withEntries, applyAction](const char* name, const char* label,
                                                                        unsigned rights,
                                                                        bool (*ofKind)(const std::wstring&),
                                                                        const wchar_t* other) {
    d.Add(name).Label(label).When(withWindow).WhenGiven(withEntries).Rights(rights);
    d.RunWith(
        [applyAction, name, ofKind, other](const tsCommandContext& c, const tsCommandArguments& arguments) {
          if (arguments.size() == 0 || !ofKind(arguments[0])) {
            arguments.Refuse(name, other);
            return;
          }
          applyAction(name, c, arguments);
        },
        {teArgumentKind::Text, teArgumentKind::Text}, 1);
  };
  // The actions that write the entries out to a file take the right to
  // export, as File > Export does, and are greyed by the same rule.
  actionsOfKind("section.export_entries", "SECTION_EXPORT_ENTRIES", kRightExport, tActionWritesEntriesOut,
                L"not an export of the entries");
  // The actions that rewrite or move the entries take the right to edit
  // them, and are greyed without it as the Edit menu's edits are.
  actionsOfKind("section.change_entries", "SECTION_CHANGE_ENTRIES", kRightEditEntries, tActionChangesEntries,
                L"not an action that changes the entries");
  // Chosen where it is greyed (a key, a script's run by name), it tells
  // the sentence the run itself refuses with: the reader's rights, or
  // that a TMX, XLIFF or XML document is read only whoever works in it.
  d.RefusedWith([](const tsCommandState& state, int) {
    CSection* s = tSectionCommandTarget(state);
    return s ? tEntryEditRefusal(s->GetDocument(), loc::Tr("REFUSED_NOTHING_CHANGED")) : std::wstring();
  });

  // The views' settings that the menus flip (the program's other switches
  // and settings are the controller's commands, app/ControllerInterface.h).
  d.Add("view.xml_edit_control").Label("SECTION_MENU_XML_EDIT_CONTROL").Run([](const tsCommandContext& c, int) { tToggleXMLEditControl(*c.switches); });
}
