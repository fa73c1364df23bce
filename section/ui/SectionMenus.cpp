// The entry-list context menu and the preview configuration menu.
#include "section/ui/SectionMenus.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include <wx/menu.h>
#include <wx/weakref.h>

#include "app/ControllerInterface.h"
#include "app/DocController.h"
#include "app/NodeCommandItems.h"
#include "app/InterfaceFonts.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/Privileges.h"
#include "app/ui/CommandMenus.h"
#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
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
#include "section/SectionModel.h"
#include "section/ui/Section.h"
#include "section/ui/SectionInterface.h"
#include "section/ui/LemmaTree.h"
#include "app/LaunchInterfaces.h"
#include "common/RequestLoad.h"
#include "section/ui/SectionCommandsPart.h"
#include "fendcore/model/Query.h"
#include "terminology/TextCommands.h"
#include "common/DocumentHelpers.h"

namespace {

using loc::Tr;


std::wstring MenuIcon(const wchar_t* name) { return tPathCombine(tPathCombine(g_AppFolders.sDataPath, L"Images/Menu"), name); }

std::wstring StripCodes(const std::wstring& text) {
  return wxStripMenuCodes(wxString(text), wxStrip_All).ToStdWstring();
}

tsSectionMenuRow Separator() { return tsSectionMenuRow(); }

// The id of a section command of the registry (the part registered it when
// the window was made).
int SectionCommandId(const char* name) {
  const tsCommand* command = tCommands().Find(std::string(name));
  tSOFTASSERT(command != nullptr, L"a section menu item of a command that is not registered");
  return command ? command->id : wxID_NONE;
}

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
  if (icon) item.SetProperty(L"icon", MenuIcon(icon));
  return item;
}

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
  tcEvtHandlerTest* handler = new tcEvtHandlerTest;
  wxWeakRef<wxWindow> alive(&window);
  handler->SetCommandRunner([chooser, alive](const std::string& name, const std::vector<std::wstring>& arguments) {
    tcSectionChoosingScope choosing(alive ? chooser : nullptr);
    tcCommandTables::RunChosenCommand(name, arguments);
  });
  window.PushEventHandler(handler);
  wxMenu menu;
  {
    // The items' enabled states ask this window.
    tcSectionChoosingScope choosing(chooser);
    fill(&menu, handler);
  }
  window.PopupMenu(&menu);
  window.PopEventHandler(true);
}

// Shows the rows as a pop-up menu of the window.
void PopupRows(CSection& window, const std::vector<tsSectionMenuRow>& rows) {
  PopupOn(&window, window, [&rows](wxMenu* menu, tcEvtHandlerTest* handler) { tAppendSectionMenuRows(menu, rows, handler); });
}

}  // namespace

tsSectionMenuRow tSectionMenuSeparator() { return Separator(); }
tsSectionMenuRow tSectionMenuItem(int id, const std::wstring& label, const std::wstring& help, const std::wstring& icon) {
  return Item(id, label, help, icon);
}
tsSectionMenuRow tSectionMenuCheck(int id, const std::wstring& label, const std::wstring& help, bool checked,
                                   const std::wstring& icon, const std::wstring& checkedIcon) {
  return Check(id, label, help, checked, icon, checkedIcon);
}
tsSectionMenuRow tSectionMenuCommand(const char* name, const std::wstring& label) { return Command(name, label); }
int tSectionCommandId(const char* name) { return SectionCommandId(name); }

void tPopupSectionRows(CSection* chooser, wxWindow& window, const std::vector<tsSectionMenuRow>& rows) {
  PopupOn(chooser, window, [&rows](wxMenu* menu, tcEvtHandlerTest* handler) { tAppendSectionMenuRows(menu, rows, handler); });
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
      case tsSectionMenuRow::kSubmenu:
        if (!r.children.empty()) {
          wxMenu* sub = new wxMenu;
          tAppendSectionMenuRows(sub, r.children, handler);
          menu->AppendSubMenu(sub, wxString(r.label), wxString(r.help));
        } else {
          tCreateCommandSubmenu(menu, r.label, r.command.m_aChildren, handler);
        }
        break;
    }
  }
}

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
        for (const tcCommandItem& c : r.command.m_aChildren) inner.push_back(c.IsSeparator() ? L"-" : c.m_sLabel);
      }
      for (const std::wstring& s : inner) out.push_back(L"  " + s);
    }
  }
  return out;
}

// ---------------------------------------------------------------- entry list

std::vector<tsSectionMenuRow> CSectionCommandsPart::EntryListMenuRows() {
  const tcSectionModel& model = Model();
  const bool rowSelected = model.CurrentRow() >= 0 && model.CurrentRow() < model.NumRows();
  std::vector<tsSectionMenuRow> rows;
  rows.push_back(Item(frameid::kEditTag, Tr("MENU_EDIT_TAG"), Tr("MENU_EDIT_TAG2"), L"Tag.png", rowSelected));
  rows.push_back(Item(26041, Tr("MENU_EDIT_TAG_RANGE"), Tr("MENU_EDIT_TAG_RANGE2"), L"", rowSelected));
  rows.push_back(Command("section.tag_range_and_filter_tagged",
                         L"Tag range (to selected entry), then quick-filter tagged entries"));
  rows.push_back(Command("section.load_tagset", L"Load entry-tag set from file"));
  rows.push_back(Command("section.load_snapshots", L"Load HTML snapshots from file", L"Camera.png"));
  rows.push_back(Separator());
  rows.push_back(Command("section.quick_filter.checked_out_to_me",
                         L"Quick-filter: Show my recent checked-out entries in this session", L"CheckedOutSelf.png"));
  rows.push_back(Command("section.quick_filter.new", L"Quick-filter: Show unsaved newly-created entries"));
  rows.push_back(Command("section.quick_filter.modified", L"Quick-filter: Show unsaved locally-modified entries"));
  rows.push_back(Command("section.quick_filter.new_or_modified", L"Quick-filter: Show unsaved new or modified entries"));
  rows.push_back(Command(
      "section.quick_filter.text_differences",
      L"Quick-filter: Show entries with text-output differences with their original-snapshots (waypoints)"));
  rows.push_back(
      Command("section.quick_filter.snapshots", L"Quick-filter: Show entries with snapshots (waypoints)", L"Camera.png"));
  rows.push_back(Separator());
  rows.push_back(Command("section.checkout_entry", L"Checkout selected entry", L"CheckedIn.png"));
  tsSectionMenuRow snapshot = Command("section.create_snapshot", L"Create local entry snapshot now", L"Camera.png");
  snapshot.command.SetProperty(
      L"description", L"Create local entry snapshot now (these are not saved, and are cleared on application exit)");
  rows.push_back(snapshot);
  rows.push_back(Separator());
  rows.push_back(Item(SectionCommandId("section.quick_filter.current_entry"), L"Quick-filter: Current entry",
                      L"Create a quick-filter from the currently selected entry, if any"));
  rows.push_back(Separator());
  if (rowSelected && model.SelectedEntry()) {
    std::vector<tcCommandItem> node;
    tGenerateCommandsNode(model.SelectedEntry(), node);
    for (tcCommandItem& c : node) {
      tsSectionMenuRow r;
      r.kind = c.m_aChildren.empty() ? tsSectionMenuRow::kCommand : tsSectionMenuRow::kSubmenu;
      r.label = c.m_sLabel;
      r.command = c;
      rows.push_back(r);
    }
    rows.push_back(Separator());
    // One text-commands submenu per text of the entry: its headword, then
    // up to 8 of its field values.
    std::vector<std::wstring> texts, languages;
    EntryTextCommandTexts(texts, languages);
    for (size_t j = 0; j < texts.size(); ++j) {
      const std::wstring language = j < languages.size() ? languages[j] : std::wstring();
      std::vector<tcCommandItem> list;
      tGenerateTextCommands(list, texts[j], language);
      if (list.empty()) continue;
      tsSectionMenuRow sub;
      sub.kind = tsSectionMenuRow::kSubmenu;
      sub.label = tTextCommandsTitle(texts[j], language);
      sub.command.m_aChildren = std::move(list);
      rows.push_back(std::move(sub));
    }
    if (!texts.empty()) rows.push_back(Separator());
  }
  // The apply-action submenus: one list of actions, the scope appended.
  struct tsAction {
    const wchar_t* label;
    std::vector<std::wstring> params;
    const wchar_t* icon;
  };
  const tsAction actions[] = {
      {L"[advanced] Run Entry Lua script(s) (gCurrentEntry script file(s) run on each entry)", {L"LuaEntry"},
       L"Code.png"},
      {L"[advanced] Run Entry Lua script (gCurrentEntry script run on each entry) (using dialog box)",
       {L"LuaEntryStr"},
       L"Code.png"},
      {L"[advanced] Run XML-to-XML multi-pass conversion script(s) (XSLT, RegEx Replacements, Lua); select script "
       L"folder ...",
       {L"XMLtoXMLMultipass"},
       nullptr},
      {L"[advanced][beta] Apply parser-match 'actions', if any, to matching nodes on parser rules",
       {L"ParserApplyActions"},
       nullptr},
      {L"[advanced][testing] Re-parse entry's XML", {L"ReparseXML"}, nullptr},
      {L"[advanced] Regular expression search and replace on entry as XML", {L"XMLRegexReplace"}, nullptr},
      {L"Export snapshots (text)", {L"ExportSnapshots"}, nullptr},
      {L"Export snapshots (HTML)", {L"ExportSnapshotsHTML"}, nullptr},
      {L"Manually create temporary local 'original snapshot' of entry now", {L"CreateSnapshotNow"}, L"Camera.png"},
      {L"Clear local 'original snapshot' of entry, if present", {L"ClearSnapshot"}, L"Camera.png"},
      {L"Tag entries where there are edits/differences with the temporary local 'original snapshot' (text compare)",
       {L"TagHaveDifferencesTxt"},
       nullptr},
      {L"Export settings for instant full snapshots", {}, nullptr},
      {L"Create instant full snapshot backup (text)", {L"ExportInstaSnapshotsTxt"}, nullptr},
      {L"Create instant full snapshot backup (text+html+xml)", {L"ExportInstaSnapshots", L"xml,text,html"}, nullptr},
      {L"Create instant full snapshot backup (text+html)", {L"ExportInstaSnapshots", L"text,html"}, nullptr},
      {L"Move to other section", {L"MoveToSection"}, nullptr},
      {L"Tag entry/entries", {L"Tag"}, nullptr},
      {L"Untag entry/entries", {L"Untag"}, nullptr},
      {L"Save tagset to file", {L"SaveTagset"}, nullptr},
  };
  std::vector<tcEntry*> sectionEntries;
  tGetEntriesAll(model.WindowNode(), sectionEntries);
  struct tsScope {
    std::wstring label;
    const wchar_t* word;
  };
  std::vector<tsScope> scopes = {
      {tStrFormat(L"Apply action to selected entry(ies) (%d)", model.SelectedEntry() ? 1 : 0), L"selected"},
      {tStrFormat(L"Apply action to tagged entries (%d)", static_cast<int>(model.Marks().NumTagged())), L"tagged"},
      {tStrFormat(L"Apply action to filtered entries (~%d)", model.NumRows()), L"filtered"},
      {tStrFormat(L"Apply action to all entries (%d)", static_cast<int>(sectionEntries.size())), L"all"}};
  if (Host().GetDocument() && Host().GetDocument()->GetNumSections() > 1)
    scopes.push_back({L"[All sections] Apply action to all entries", L"allsections:all"});
  for (const tsScope& scope : scopes) {
    tsSectionMenuRow sub;
    sub.kind = tsSectionMenuRow::kSubmenu;
    sub.label = scope.label;
    for (const tsAction& a : actions) {
      if (a.params.empty()) {
        sub.command.m_aChildren.push_back(CommandItem("section.export_settings", a.label));
        continue;
      }
      std::vector<std::wstring> params = a.params;
      params.push_back(scope.word);
      sub.command.m_aChildren.push_back(CommandItem("section.apply_action", a.label, params, a.icon));
    }
    rows.push_back(sub);
  }
  rows.push_back(Separator());
  rows.push_back(Command("section.load_all", L"Load all entries (all sections in document)"));
  rows.push_back(Command("section.load_all_of_section", L"Load all entries (this section only)"));
  tsSectionMenuRow tagged = Command("section.load_tagged", L"Load tagged entries [beta]");
  tagged.command.SetProperty(L"description",
                             L"Safely load tagged entries (i.e. without background network updates to entry list)");
  rows.push_back(tagged);
  rows.push_back(Separator());
  rows.push_back(Item(wxID_CANCEL, Tr("DIALOG_CANCEL"), L""));
  return rows;
}

void CSectionCommandsPart::EntryTextCommandTexts(std::vector<std::wstring>& texts, std::vector<std::wstring>& languages) const {
  tcEntry* selected = Model().SelectedEntry();
  if (!selected) return;
  // The headword, with the language of the node it comes from.
  const tcNode* from = selected;
  if (Model().IsTermbase()) {
    tcAttribute* a = tGetIndexBy();
    from = a && a->GetOwnerElement() ? tGetFirstNodeOfTypeInTree(selected, a->GetOwnerElement()->GetID()) : nullptr;
  }
  const std::wstring headword = Model().SelectedEntryTerm();
  if (!headword.empty()) {
    texts.push_back(headword);
    languages.push_back(tGetInheritedXMLLang(from ? from : selected));
  }
  tGetTextCommandAttributeValues(selected, texts, languages);
}

void CSectionCommandsPart::OnEntryListRightClick() {
  GetImprovementProgram().LogUsageEvent("func,CSection::OnEntryListRightClick");
  kwLog(L"CSection::OnEntryListRightClick");
  {
    tcDebugContext idle("OnEntryListRightClickOnIdle");
    Host().Refreshes().DoIdleWork();
  }
  if (tAppUnattended()) return;
  PopupRows(Host(), EntryListMenuRows());
}

// ---------------------------------------------------------------- preview configuration

// ---------------------------------------------------------------- mini-configuration

namespace {

tcCommandItem Checked(tcCommandItem item, bool on) {
  item.SetProperty(L"checked", on ? L"t" : L"f");
  return item;
}

bool Pref(const wchar_t* group, const wchar_t* key) { return tOptions() && tOptions()->GetBool(group, key, false); }

// A font size as the command's argument: "." before the tenths whatever
// the process locale (the command reads it back with tStringToFloat).
std::wstring tFontSizeArgument(float size) {
  const long tenths = std::lround(size * 10);
  const long whole = std::labs(tenths) / 10, tenth = std::labs(tenths) % 10;
  return (tenths < 0 ? L"-" : L"") + std::to_wstring(whole) + L"." + std::to_wstring(tenth);
}

}  // namespace

void tPopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items, const void* tree, CSection* window) {
  kwLog(L"PopulateMenuMiniConfigTreeView");
  items.push_back(CommandItem("section.tree_view_settings", L" Tree View local user settings ...", {}, L"Options.png"));
  items.push_back(Checked(tcCommandItem::Command("view.tree_drag_and_drop", Tr("MENU_VIEW_TREEVIEWDRAGANDDROP")),
                          tInterfaceOptions().TreeViewDragAndDrop));
  items.push_back(
      Checked(CommandItem("settings.toggle",
                          L" Tree View always-expand-elements (i.e. disable smart auto-collapse of certain elements)",
                          {L"/TreeView", L"NoIntelliCollapse"}),
              Pref(L"/TreeView", L"NoIntelliCollapse")));
  if (window) {
    items.push_back(tcCommandItem());
    items.push_back(CommandItem("section.create_snapshot", L"Create local entry snapshot now", {}, L"Camera.png"));
  }
  items.push_back(tcCommandItem());
  if (tree) {
    items.push_back(CommandItem("section.tree.expand_all", L"Expand all Tree View items"));
    items.push_back(CommandItem("section.tree.collapse_all", L"Collapse all Tree View items"));
  }
  if (window) {
    items.push_back(tcCommandItem());
    items.push_back(CommandItem("section.rebuild_tree", L"Refresh/Rebuild the Tree View"));
  }
  items.push_back(tcCommandItem());
  // The stored size labels the items; one below 1 (inherited) counts as 9.
  float stored = 0;
  for (const UIConfigItem& i : tInterfaceOptions().m_aUIConfig)
    if (i.ID == UI_ID_TREE) stored = i.fSize;
  const float base = stored < 1 ? 9.0f : stored;
  const struct {
    const wchar_t* label;
    float size;
  } sizes[] = {{L"Tree View font size: Decrease -", std::max(1.0f, base - 1)},
               {L"Tree View font size: Increase +", base + 1},
               {L"Tree View font size: Default (inherit)", -1.0f}};
  for (const auto& f : sizes)
    items.push_back(
        CommandItem("view.tree_font_size", tStrFormat(L"[%.1f] ", stored) + f.label, {tFontSizeArgument(f.size)}));
}

void tPopulateAttributesMenuItems(std::vector<tcCommandItem>& items, CSection* window) {
  auto icon = [](tcCommandItem item, const wchar_t* name) {
    item.SetProperty(L"icon", tPathCombine(tPathCombine(g_AppFolders.sDataPath, L"Images"), name));
    return item;
  };
  items.push_back(icon(CommandItem("section.attributes_settings", L"Attribute Editing Window (F1/F2) settings ..."),
                       L"F1Config.png"));
  items.push_back(icon(CommandItem("section.tree_view_settings", L"Tree View settings ..."), L"TreeConfig.png"));
  auto toggle = [&](const std::wstring& label, const wchar_t* group, const wchar_t* key) {
    return Checked(CommandItem("settings.toggle", label, {group, key}), Pref(group, key));
  };
  items.push_back(toggle(L" Show Attributes F1 'New' boxes", L"/AttrWindow", L"ShowNewBoxes"));
  items.push_back(toggle(L" Attributes F1 Group fields", L"/AttrWindow", L"GroupFields"));
  if (window) items.push_back(CommandItem("section.show_hidden_attributes", L"Attributes F1 Show hidden attributes"));
  items.push_back(toggle(L"Attributes F1 Show heading hierarchy", L"/AttrWindow", L"ShowHeadingHierarchy"));
  items.push_back(Checked(CommandItem("view.xml_edit_control", L"Use F7 XML edit control"), tApp()->Switches().bXMLEditControl));
  items.push_back(Checked(CommandItem("settings.new_edit_controller", L"Use new edit controller"),
                          tApp()->Switches().bUseNewEditController));
  items.push_back(toggle(L"Tree View always-expand-elements (i.e. disable smart auto-collapse of certain elements)",
                         L"/TreeView", L"NoIntelliCollapse"));
  items.push_back(tcCommandItem());
  const int current = tOptions() ? static_cast<int>(tOptions()->GetInt(L"/AttrWindow", L"MaxRebuildTime", 0)) : 0;
  const struct {
    const wchar_t* label;
    const wchar_t* ms;
  } times[] = {{L"0.05s", L"50"}, {L"0.1s", L"100"}, {L"0.2s", L"200"}, {L"0.5s", L"500"}, {L"1s", L"1000"},
               {L"2s", L"2000"}, {L"3s", L"3000"}, {L"5s", L"5000"}, {L"10s", L"10000"}};
  for (const auto& t : times)
    items.push_back(CommandItem("settings.set_number",
                                tStrFormat(L"[%d] Attributes F1 Set max-rebuild-time to %ls", current, t.label),
                                {L"/AttrWindow", L"MaxRebuildTime", t.ms}));
  items.push_back(tcCommandItem());
  tcCommandItem wide =
      Checked(tcCommandItem::Command("view.wide_tools_window", Tr("MENU_VIEW_WIDETOOLSWINDOW")), tInterfaceOptions().WideToolsWindow);
  wide.SetProperty(L"description", Tr("MENU_VIEW_WIDETOOLSWINDOW2"));
  items.push_back(wide);
}

void tPopulateSectionAttributesMenu(wxMenu* menu, tcEvtHandlerTest* handler, CSection* window) {
  tcLog::Log(L"PopulateAttributesMenu");
  std::vector<tcCommandItem> items;
  tPopulateAttributesMenuItems(items, window);
  tCreateCommandMenuItems2(menu, items, handler);
}

void tPopupSectionItems(CSection& window, const std::vector<tcCommandItem>& items) {
  PopupOn(&window, window, [&items](wxMenu* menu, tcEvtHandlerTest* handler) {
    tCreateCommandMenuItems2(menu, items, handler);
    menu->Append(wxID_CANCEL, wxT("Cancel"));
  });
}

// ---------------------------------------------------------------- the menus' commands

void tDeclareSectionMenuCommands(tcCommandDeclarations& d) {
  // The window's commands: they run on the window whose menu chose them.
  const struct {
    const char* name;
    void (*run)(CSection&);
    const char* method;  // of the window's interface ("": none)
  } window[] = {
      {"section.tag_range_and_filter_tagged", &tSectionTagRangeAndFilterTagged, "TagRangeAndFilterTagged"},
      {"section.load_tagset", [](CSection& s) { s.Tags().LoadTagset(); }, "LoadTagset"},
      {"section.load_snapshots", [](CSection& s) { s.Snapshots().LoadSnapshots(); }, "LoadSnapshots"},
      {"section.quick_filter.checked_out_to_me", [](CSection& s) { s.Filters().QuickFilterCheckedOutToSelf(); }, "QuickFilterCheckedOutToSelf"},
      {"section.quick_filter.new", [](CSection& s) { s.Filters().QuickFilterNew(); }, "QuickFilterNew"},
      {"section.quick_filter.modified", [](CSection& s) { s.Filters().QuickFilterModified(); }, "QuickFilterModified"},
      {"section.quick_filter.new_or_modified", [](CSection& s) { s.Filters().QuickFilterNewOrModified(); }, "QuickFilterNewOrModified"},
      {"section.quick_filter.text_differences", [](CSection& s) { s.Snapshots().QuickFilterTextDiffs(); }, "QuickFilterTextDiffs"},
      {"section.quick_filter.snapshots", [](CSection& s) { s.Filters().QuickFilterSnapshots(); }, "QuickFilterSnapshots"},
      {"section.checkout_entry", &tSectionCheckoutSelectedEntry, "CheckoutSelectedEntry"},
      {"section.create_snapshot", &tSectionCreateSnapshotNow, "CreateSnapshotNow"},
      {"section.export_settings", [](CSection& s) { tSectionShowSettings(s, L"/Exporters/Options"); }, "ExportSettings"},
      {"section.load_all",
       [](CSection& w) {
         if (tRequestLoadAll(w.Model().Document(), nullptr, true) == 1) tSetMainStatusText(L"All entries are loaded.");
       }, "LoadAll"},
      {"section.load_all_of_section", &tSectionLoadAllOfSection, "LoadAllForSection"},
      {"section.rebuild_tree", [](CSection& s) { s.Tree().RecreateLemmaTree(); }, "RebuildTree"},
      {"section.tree.expand_all",
       [](CSection& s) {
         s.Tree().ExpandAll();
       }, ""},
      {"section.tree.collapse_all",
       [](CSection& s) {
         s.Tree().CollapseAll();
       }, ""},
      {"section.show_hidden_attributes", [](CSection& s) { s.Attributes().ShowHiddenAttributes(); }, "ShowHiddenAttributes"},
      {"preview.no_highlights", [](CSection&) { tToggleNoPreviewHighlights(); }, "ToggleNoPreviewHighlights"},
      {"preview.xml_view", [](CSection& s) { s.Preview().TogglePreviewXML(); }, "TogglePreviewXML"},
      {"preview.xml_tree_view", [](CSection& s) { s.Preview().TogglePreviewXMLTree(); }, "TogglePreviewXMLTree"},
  };
  for (const auto& w : window) {
    void (*run)(CSection&) = w.run;
    tDeclareSectionCommand(d, w.name, false, [run](CSection& s, int) { run(s); });
    if (*w.method) d.ObjectMethod(kSectionInterface, w.method);
    // The tree's interface expands and collapses it whole.
    if (std::string(w.name) == "section.tree.expand_all") d.ObjectMethod(kTreeInterface, "ExpandAll");
    if (std::string(w.name) == "section.tree.collapse_all") d.ObjectMethod(kTreeInterface, "CollapseAll");
  }
  tDeclareSectionInterfaceCommands(d);
  // The batch actions: the action's words, then the entries it applies to
  // ("selected", "tagged", "filtered", "all", "allsections:all").
  d.Add("section.apply_action").When([](const tsCommandState&) { return tSectionCommandTarget() != nullptr; });
  d.ObjectMethod(kSectionInterface, "ApplyActionToEntries");
  d.RunWith(
      [](const tsCommandArguments& arguments) {
        CSection* s = tSectionCommandTarget();
        if (!s || !s->Commands().ApplyActionToEntries(arguments.Texts()))
          arguments.Refuse("section.apply_action", L"no such action or entries");
      },
      {teArgumentKind::Text, teArgumentKind::Text}, 0);

  // The views' settings that the menus flip (the program's other switches
  // and settings are the controller's commands, app/ControllerInterface.h).
  d.Add("view.xml_edit_control").Run([](int) { tToggleXMLEditControl(); });
}
