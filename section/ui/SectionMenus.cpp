// The entry-list context menu and the preview configuration menu.
#include "section/ui/SectionMenus.h"

#include <memory>

#include <wx/menu.h>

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
#include "section/ui/Section.h"
#include "section/ui/SectionCommandsPart.h"
#include "fendcore/model/Query.h"
#include "terminology/TextCommands.h"
#include "common/DocHelpers.h"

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

tsSectionMenuRow Command(tcInterface* target, const char* method, const std::wstring& label,
                         const std::vector<std::wstring>& params = {}, const wchar_t* icon = nullptr) {
  tsSectionMenuRow r;
  r.kind = tsSectionMenuRow::kCommand;
  r.label = label;
  r.command = tcCommandItem(target, method);
  r.command.m_sLabel = label;
  r.command.m_aParameters = params;
  if (icon) r.command.SetProperty(L"icon", MenuIcon(icon));
  return r;
}

tcCommandItem CommandItem(tcInterface* target, const char* method, const std::wstring& label,
                          const std::vector<std::wstring>& params = {}, const wchar_t* icon = nullptr) {
  return Command(target, method, label, params, icon).command;
}

// Shows the rows as a pop-up menu of the window, their commands run by a
// handler pushed on it for as long as the menu is up.
void PopupRows(wxWindow* window, const std::vector<tsSectionMenuRow>& rows) {
  tcEvtHandlerTest* handler = new tcEvtHandlerTest;
  window->PushEventHandler(handler);
  wxMenu menu;
  tAppendSectionMenuRows(&menu, rows, handler);
  window->PopupMenu(&menu);
  window->PopEventHandler(true);
}

}  // namespace

void tAppendSectionMenuRows(wxMenu* menu, const std::vector<tsSectionMenuRow>& rows, tcEvtHandlerTest* handler) {
  for (const tsSectionMenuRow& r : rows) {
    switch (r.kind) {
      case tsSectionMenuRow::kSeparator: menu->AppendSeparator(); break;
      case tsSectionMenuRow::kItem:
      case tsSectionMenuRow::kCheck: {
        wxMenuItem* item = AppendMenuItem3(menu, r.id, r.label, r.help, r.icon, r.kind == tsSectionMenuRow::kCheck,
                                           r.checkedIcon);
        if (item && r.kind == tsSectionMenuRow::kCheck) item->Check(r.checked);
        if (item && !r.enabled) item->Enable(false);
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
  tcInterface* S = m_pSectionInterface;
  const bool rowSelected = Host().Entries().GetCurrentEntryListIndex() >= 0 && Host().Entries().GetCurrentEntryListIndex() < Host().Entries().Rows().GetNum();
  std::vector<tsSectionMenuRow> rows;
  rows.push_back(Item(frameid::kEditTag, Tr("MENU_EDIT_TAG"), Tr("MENU_EDIT_TAG2"), L"Tag.png", rowSelected));
  rows.push_back(Item(26041, Tr("MENU_EDIT_TAG_RANGE"), Tr("MENU_EDIT_TAG_RANGE2"), L"", rowSelected));
  rows.push_back(
      Command(S, "TagRangeAndFilterTagged", L"Tag range (to selected entry), then quick-filter tagged entries"));
  rows.push_back(Command(S, "LoadTagset", L"Load entry-tag set from file"));
  rows.push_back(Command(S, "LoadSnapshots", L"Load HTML snapshots from file", {}, L"Camera.png"));
  rows.push_back(Separator());
  rows.push_back(Command(S, "QuickFilterCheckedOutToSelf",
                         L"Quick-filter: Show my recent checked-out entries in this session", {},
                         L"CheckedOutSelf.png"));
  rows.push_back(Command(S, "QuickFilterNew", L"Quick-filter: Show unsaved newly-created entries"));
  rows.push_back(Command(S, "QuickFilterModified", L"Quick-filter: Show unsaved locally-modified entries"));
  rows.push_back(Command(S, "QuickFilterNewOrModified", L"Quick-filter: Show unsaved new or modified entries"));
  rows.push_back(Command(
      S, "QuickFilterTextDiffs",
      L"Quick-filter: Show entries with text-output differences with their original-snapshots (waypoints)"));
  rows.push_back(
      Command(S, "QuickFilterSnapshots", L"Quick-filter: Show entries with snapshots (waypoints)", {}, L"Camera.png"));
  rows.push_back(Separator());
  rows.push_back(Command(S, "CheckoutSelectedEntry", L"Checkout selected entry", {}, L"CheckedIn.png"));
  tsSectionMenuRow snapshot = Command(S, "CreateSnapshotNow", L"Create local entry snapshot now", {}, L"Camera.png");
  snapshot.command.SetProperty(
      L"description", L"Create local entry snapshot now (these are not saved, and are cleared on application exit)");
  rows.push_back(snapshot);
  rows.push_back(Separator());
  rows.push_back(Item(SectionCommandId("section.quick_filter.current_entry"), L"Quick-filter: Current entry",
                      L"Create a quick-filter from the currently selected entry, if any"));
  rows.push_back(Separator());
  if (rowSelected && Host().Selection().GetSelectedEntry()) {
    std::vector<tcCommandItem> node;
    tGenerateCommandsNode(Host().Selection().GetSelectedEntry(), node);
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
  Host().Ops().GetEntriesAll(sectionEntries);
  struct tsScope {
    std::wstring label;
    const wchar_t* word;
  };
  std::vector<tsScope> scopes = {
      {tStrFormat(L"Apply action to selected entry(ies) (%d)", Host().Selection().GetSelectedEntry() ? 1 : 0), L"selected"},
      {tStrFormat(L"Apply action to tagged entries (%d)", static_cast<int>(Host().Tags().GetNumTagged())), L"tagged"},
      {tStrFormat(L"Apply action to filtered entries (~%d)", Host().Entries().Rows().GetNum()), L"filtered"},
      {tStrFormat(L"Apply action to all entries (%d)", static_cast<int>(sectionEntries.size())), L"all"}};
  if (Host().GetDocument() && Host().GetDocument()->GetNumSections() > 1)
    scopes.push_back({L"[All sections] Apply action to all entries", L"allsections:all"});
  for (const tsScope& scope : scopes) {
    tsSectionMenuRow sub;
    sub.kind = tsSectionMenuRow::kSubmenu;
    sub.label = scope.label;
    for (const tsAction& a : actions) {
      if (a.params.empty()) {
        sub.command.m_aChildren.push_back(CommandItem(S, "ExportSettings", a.label));
        continue;
      }
      std::vector<std::wstring> params = a.params;
      params.push_back(scope.word);
      sub.command.m_aChildren.push_back(CommandItem(S, "ApplyActionToEntries", a.label, params, a.icon));
    }
    rows.push_back(sub);
  }
  rows.push_back(Separator());
  rows.push_back(Command(S, "LoadAll", L"Load all entries (all sections in document)"));
  rows.push_back(Command(S, "LoadAllForSection", L"Load all entries (this section only)"));
  tsSectionMenuRow tagged = Command(FindNamedInterface("TmpWasFrm"), "section/LoadTagged", L"Load tagged entries [beta]");
  tagged.command.SetProperty(L"description",
                             L"Safely load tagged entries (i.e. without background network updates to entry list)");
  rows.push_back(tagged);
  rows.push_back(Separator());
  rows.push_back(Item(wxID_CANCEL, Tr("DIALOG_CANCEL"), L""));
  return rows;
}

void CSectionCommandsPart::EntryTextCommandTexts(std::vector<std::wstring>& texts, std::vector<std::wstring>& languages) const {
  if (!Host().Selection().GetSelectedEntry()) return;
  // The headword, with the language of the node it comes from.
  const tcNode* from = Host().Selection().GetSelectedEntry();
  if (tIsTermDocument(Host().GetDocument())) {
    tcAttribute* a = tGetIndexBy();
    from = a && a->GetOwnerElement() ? tGetFirstNodeOfTypeInTree(Host().Selection().GetSelectedEntry(), a->GetOwnerElement()->GetID())
                                     : nullptr;
  }
  const std::wstring headword = Host().Selection().GetSelectedEntryTerm().ToStdWstring();
  if (!headword.empty()) {
    texts.push_back(headword);
    languages.push_back(tGetInheritedXMLLang(from ? from : Host().Selection().GetSelectedEntry()));
  }
  tGetTextCommandAttributeValues(Host().Selection().GetSelectedEntry(), texts, languages);
}

void CSectionCommandsPart::OnEntryListRightClick() {
  GetImprovementProgram().LogUsageEvent("func,CSection::OnEntryListRightClick");
  kwLog(L"CSection::OnEntryListRightClick");
  {
    tcDebugContext idle("OnEntryListRightClickOnIdle");
    Host().Refreshes().DoIdleWork();
  }
  if (tAppUnattended()) return;
  PopupRows(&Host(), EntryListMenuRows());
}

// ---------------------------------------------------------------- preview configuration

std::vector<tsSectionMenuRow> CSectionCommandsPart::PreviewConfigMenuRows() {
  tcInterface* S = m_pSectionInterface;
  tcInterface* C = FindNamedInterface("controller");
  tcOptions* opt = tOptions();
  auto pref = [opt](const wchar_t* g, const wchar_t* k, bool def) { return opt ? opt->GetBool(g, k, def) : def; };
  auto checkedCommand = [](tsSectionMenuRow r, bool on) {
    r.command.SetProperty(L"checked", on ? L"t" : L"f");
    return r;
  };
  std::vector<tsSectionMenuRow> rows;
  rows.push_back(Check(frameid::kToolsSpellCheck, L"Spellcheck", L"Toggle spellchecking on/off", tApp()->Switches().bSpellCheckEnabled,
                       L"Spelling.png", L"Spelling.png"));
  rows.push_back(Item(frameid::kToolsInstallExtensions, L"Install extensions/spellcheckers",
                      L"Install extensions/spellcheckers"));
  rows.push_back(
      Item(frameid::kToolsGetExtensions, L"Get extensions/spellcheckers", L"Get new extensions online"));
  rows.push_back(Item(frameid::kToolsShowExtensions, L"Show installed extensions/spellcheckers",
                      L"Show installed extensions/spellcheckers"));
  rows.push_back(Separator());
  rows.push_back(Check(SectionCommandId("preview.synonyms_as_references"), L"Display second synonym onwards as a cross-reference",
                       L"Display second synonym and onwards as a cross-reference instead of full entry",
                       tApp()->Switches().bTermSynonymsAsXRefs, L"TerminologyReferencesOff.png", L"TerminologyReferencesOn.png"));
  tsSectionMenuRow arrows;
  arrows.kind = tsSectionMenuRow::kSubmenu;
  arrows.label = L"Use synonym auto-references arrow";
  const int arrow = SectionCommandId("preview.reference_arrow");
  arrows.children = {Item(arrow, L"Default single-line rightwards arrow (\u2192)", L""),
                     Item(arrow + 1, L"Rightwards double arrow (\u21D2)", L""),
                     Item(arrow + 2, L"Rightwards white arrow (\u21E8)", L""),
                     Item(SectionCommandId("preview.reference_arrow_custom"), L"Custom ...", L""),
                     Separator(), Item(wxID_CANCEL, L"Cancel", L"")};
  rows.push_back(arrows);
  rows.push_back(Check(SectionCommandId("preview.columns_mode"), L"Toggle terminology columns display mode", L"Toggle terminology columns display mode",
                       tApp()->Switches().nFormattedExporter == 1, L"ColumnsOff.png", L"ColumnsOn.png"));
  rows.push_back(Separator());
  if (Host().Settings().GetFormatPane()) {
    const std::wstring ts = StripCodes(Tr("FORMAT_SHOW_TIMESTAMPS")), us = StripCodes(Tr("FORMAT_SHOW_USERNAMES"));
    rows.push_back(Check(SectionCommandId("preview_area.toggle_show_timestamps"), ts, ts, Host().Settings().GetFormatRecord().bTimestamps));
    rows.push_back(Check(SectionCommandId("preview_area.toggle_show_usernames"), us, us, Host().Settings().GetFormatRecord().bUsernames));
    rows.push_back(Separator());
  }
  rows.push_back(Check(frameid::kFormatPreviewSelectedOnly, Tr("MENU_FORMAT_PREVIEWSELECTEDONLY"),
                       Tr("MENU_FORMAT_PREVIEWSELECTEDONLY2"), tInterfaceOptions().PreviewSelectedOnly));
  rows.push_back(
      Check(frameid::kFormatShowAll, Tr("MENU_FORMAT_SHOWALL"), Tr("MENU_FORMAT_SHOWALL2"), tInterfaceOptions().ShowAll));
  rows.push_back(Check(frameid::kFormatPreviewAllStyleSets, Tr("MENU_FORMAT_PREVIEWALLSTYLESETS"),
                       Tr("MENU_FORMAT_PREVIEWALLSTYLESETS2"), tInterfaceOptions().PreviewAllStyleSets));
  rows.push_back(Separator());
  rows.push_back(checkedCommand(Command(C, "ToggleEditPreviewBothAtOnce", L"Smart-Preview (Edit-in-Preview)"),
                                pref(L"/Preview", L"SmartPreview", false) && pref(L"/Preview", L"EditPreview", false)));
  rows.push_back(checkedCommand(Command(S, "ToggleNoPreviewHighlights", L"Disable Preview-Area node highlights"),
                                pref(L"/Preview", L"NoPreviewHighlights", false)));
  rows.push_back(checkedCommand(Command(S, "TogglePreviewXML", L"Preview XML View"), tApp()->Switches().bPreviewShowXML));
  rows.push_back(checkedCommand(Command(S, "TogglePreviewXMLTree", L"Preview Tree-XML View"), tApp()->Switches().bPreviewShowXMLTree));
  tsSectionMenuRow masked = checkedCommand(
      Command(C, "TogglePreviewMaskedEntries", L"Preview/Export masked entries always, even if hidden by styleset mask"),
      tApp()->Switches().bPreviewShowMaskedEntries);
  masked.command.m_bVariantCall = true;
  rows.push_back(masked);
  rows.push_back(Separator());
  rows.push_back(Check(SectionCommandId("preview.sense_numbers"), L"Show x-ref sense numbers always even if all senses referenced",
                       L"Show x-ref sense numbers always even if all senses referenced",
                       tApp()->Switches().bShowSenseNumbersIfAllSensesReferenced));
  rows.push_back(Separator());
  if (Host().GetDocument() && Host().GetDocument()->GetNumSections() == 2) {
    rows.push_back(Item(frameid::kWindowExpanded, Tr("MENU_WINDOW_EXPANDED"), Tr("MENU_WINDOW_EXPANDED2"),
                        L"SideBySideView.png"));
    rows.push_back(Separator());
  }
  rows.push_back(Item(SectionCommandId("preview.settings"), L"Preview Area settings ...", L"Preview Area settings ..."));
  rows.push_back(Item(SectionCommandId("section.attributes_settings"), L"Attribute Editing Window (F1/F2) settings ...",
                      L"Attribute Editing Window (F1/F2) settings ...", tPathCombine(g_AppFolders.sDataPath, L"Images/F1Config.png")));
  rows.push_back(Item(SectionCommandId("section.tree_view_settings"), L"Tree View settings ...", L"Tree View settings ...",
                      tPathCombine(g_AppFolders.sDataPath, L"Images/TreeConfig.png")));
  rows.push_back(Separator());
  rows.push_back(checkedCommand(Command(C, "ToggleBenchmarkInfo", L"ADMIN: Show Benchmark Info"), g_DebugSwitches.bShowBenchmarkInfo));
  rows.push_back(checkedCommand(Command(C, "ToggleDebugInfo", L"ADMIN: Show Debug Info"), g_DebugSwitches.bShowDebugInfo));
  rows.push_back(
      checkedCommand(Command(C, "ToggleRepairDupIDsOnSave", L"ADMIN: RepairDupIDsOnSave"), tApp()->Switches().bRepairDupIDsOnSave));
  // The superuser switches: only for a user who may change the structure.
  if (tUserHasPrivilege(100, Host().GetDocument())) {
    rows.push_back(checkedCommand(Command(C, "ToggleAllowAddChildWithNoChildRelation",
                                          L"SUPERUSER: AllowAddChildWithNoChildRelation"),
                                  tsSuperuserSettings::bAllowAddChildWithNoChildRelation));
    rows.push_back(checkedCommand(Command(C, "ToggleNoUpdateTimestamps", L"SUPERUSER: Toggle No-Update-Timestamps"),
                                  tApp()->Switches().bAdminNoUpdateTimestamps));
    rows.push_back(checkedCommand(Command(C, "SuspendEditEvents", L"SUPERUSER: Suspend Edit Events"),
                                  tsSuperuserSettings::EditEventsSuspended()));
  }
  rows.push_back(Separator());
  if (Host().Preview().GetHtmlView() && Host().Preview().GetHtmlView()->CanRunScripts()) {
    auto it = Host().GetCommandDescriptions().find(L"preview_area/print");
    rows.push_back(Item(SectionCommandId("preview_area.print"), L"Print Preview Area contents",
                        it != Host().GetCommandDescriptions().end() ? it->second : L"Print Preview Area contents", L"Print.png"));
    rows.push_back(Separator());
  }
  rows.push_back(Item(wxID_CANCEL, L"Cancel", L""));
  return rows;
}

void CSectionCommandsPart::Preview_ConfigMenu() {
  kwLog(L"CSection::Preview_ConfigMenu");
  if (tAppUnattended()) return;
  PopupRows(&Host(), PreviewConfigMenuRows());
}

// ---------------------------------------------------------------- mini-configuration

namespace {

tcCommandItem Checked(tcCommandItem item, bool on) {
  item.SetProperty(L"checked", on ? L"t" : L"f");
  return item;
}

bool Pref(const wchar_t* group, const wchar_t* key) { return tOptions() && tOptions()->GetBool(group, key, false); }

tcCommandItem Callback(tPROC_COMMANDCALLBACK fn, const std::wstring& label) {
  tcCommandItem item;
  item.m_pCallback = fn;
  item.m_sLabel = label;
  return item;
}

}  // namespace

void tPopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items, tcInterface* tree, CSection* window) {
  kwLog(L"PopulateMenuMiniConfigTreeView");
  tcInterface* C = FindNamedInterface("controller");
  tcInterface* S = window ? window->Commands().GetSectionInterface() : nullptr;
  items.push_back(CommandItem(C, "TreeViewSettingsDialog", L" Tree View local user settings ...", {}, L"Options.png"));
  items.push_back(Checked(tcCommandItem::Command("view.tree_drag_and_drop", Tr("MENU_VIEW_TREEVIEWDRAGANDDROP")),
                          tInterfaceOptions().TreeViewDragAndDrop));
  items.push_back(
      Checked(CommandItem(C, "ToggleUserSetting",
                          L" Tree View always-expand-elements (i.e. disable smart auto-collapse of certain elements)",
                          {L"/TreeView", L"NoIntelliCollapse"}),
              Pref(L"/TreeView", L"NoIntelliCollapse")));
  if (window) {
    items.push_back(tcCommandItem());
    items.push_back(CommandItem(S, "CreateSnapshotNow", L"Create local entry snapshot now", {}, L"Camera.png"));
  }
  items.push_back(tcCommandItem());
  if (tree) {
    items.push_back(CommandItem(tree, "ExpandAll", L"Expand all Tree View items"));
    items.push_back(CommandItem(tree, "CollapseAll", L"Collapse all Tree View items"));
  }
  if (window) {
    items.push_back(tcCommandItem());
    items.push_back(CommandItem(S, "RebuildTree", L"Refresh/Rebuild the Tree View"));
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
  for (const auto& f : sizes) {
    tcCommandItem item(C, "OptionsSetFontSize");
    item.m_sLabel = tStrFormat(L"[%.1f] ", stored) + f.label;
    item.m_bVariantCall = true;
    item.m_aArguments = {tcVariant(f.size), tcVariant(std::wstring(L"{825E9258-FFF0-43A2-87C0-1A01B61D1181}"))};
    items.push_back(item);
  }
}

void tPopulateAttributesMenuItems(std::vector<tcCommandItem>& items, CSection* window) {
  tcInterface* C = FindNamedInterface("controller");
  auto icon = [](tcCommandItem item, const wchar_t* name) {
    item.SetProperty(L"icon", tPathCombine(tPathCombine(g_AppFolders.sDataPath, L"Images"), name));
    return item;
  };
  items.push_back(icon(CommandItem(C, "AttributesWindowSettingsDialog", L"Attribute Editing Window (F1/F2) settings ..."),
                       L"F1Config.png"));
  items.push_back(icon(CommandItem(C, "TreeViewSettingsDialog", L"Tree View settings ..."), L"TreeConfig.png"));
  auto toggle = [&](const std::wstring& label, const wchar_t* group, const wchar_t* key) {
    return Checked(CommandItem(C, "ToggleUserSetting", label, {group, key}), Pref(group, key));
  };
  items.push_back(toggle(L" Show Attributes F1 'New' boxes", L"/AttrWindow", L"ShowNewBoxes"));
  items.push_back(toggle(L" Attributes F1 Group fields", L"/AttrWindow", L"GroupFields"));
  if (window)
    items.push_back(CommandItem(window->Commands().GetSectionInterface(), "ShowHiddenAttributes",
                                L"Attributes F1 Show hidden attributes"));
  items.push_back(toggle(L"Attributes F1 Show heading hierarchy", L"/AttrWindow", L"ShowHeadingHierarchy"));
  items.push_back(Checked(Callback(&tToggleXMLEditControl, L"Use F7 XML edit control"), tApp()->Switches().bXMLEditControl));
  items.push_back(Checked(CommandItem(C, "ToggleNewEditController", L"Use new edit controller"), tApp()->Switches().bUseNewEditController));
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
    items.push_back(CommandItem(C, "ChangeUserSettingInt",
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
