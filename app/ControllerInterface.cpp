#include "app/ControllerInterface.h"

#include "common/CommandRegistry.h"

#include <cstring>
#include <cwchar>

#include "common/HtmlPages.h"
#include "app/Controller.h"
#include "app/DocController.h"
#include "app/ParserSearch.h"
#include "app/SubtreeStats.h"
#include "app/ControllerCommands.h"
#include "app/Options.h"
#include "app/Privileges.h"
#include "app/SectionWindowOps.h"
#include "app/Preferences.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Guid.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/render/Render.h"



namespace {

void RefreshAllSectionWindows() {
  tForEachSectionWindow([](tcSectionWindowOps* w) { w->RefreshAllControls(); });
}

}  // namespace

namespace {

void PreviewToggled(const tsCoreSwitches& switches) {
  tForEachSectionWindow([](tcSectionWindowOps* w) { w->ReinitializePreviewArea(); });
  // The web view takes the new setting at once.
  if (switches.nWebLayoutEngine != 2)
    tMessageBox(loc::Tr("PREVIEW_TOGGLED_RESTART"));
}

}  // namespace

void tToggleEditPreview(teEditPreviewToggle which, const tsCoreSwitches& switches) {
  tcOptions* store = tOptions();
  if (!store) return;
  bool s = store->GetBool(L"/Preview", L"SmartPreview", false);
  bool e = store->GetBool(L"/Preview", L"EditPreview", false);
  if (which == teEditPreviewToggle::Both) {
    // The pair turns off only when both are on; a mixed state is first brought to both on. Smart
    // on and edit off gives v = true, and the next call gives v = false.
    const bool v = !(s && e);
    store->SetBool(L"/Preview", L"SmartPreview", v);
    store->SetBool(L"/Preview", L"EditPreview", v);
  } else if (which == teEditPreviewToggle::Smart) {
    store->SetBool(L"/Preview", L"SmartPreview", !s);
  } else {
    e = !e;
    store->SetBool(L"/Preview", L"EditPreview", e);
    // Editing in the preview brings SmartPreview with it, but turning editing off leaves it on:
    // from both off, one call turns both on, and the next leaves smart on and edit off.
    if (e && !s) store->SetBool(L"/Preview", L"SmartPreview", true);
  }
  PreviewToggled(switches);
}

void tToggleSuspendEditEvents(const tcDocument* doc) {
  if (!tMayUseSuperuserSwitches(doc)) return;
  if (tsSuperuserSettings::EditEventsSuspended())
    tsSuperuserSettings::PopSuspendEditEvents();
  else
    tsSuperuserSettings::PushSuspendEditEvents();
}

void tToggleNoUpdateTimestamps(const tcDocument* doc, tsCoreSwitches& switches) {
  if (!tMayUseSuperuserSwitches(doc)) return;
  switches.bAdminNoUpdateTimestamps = !switches.bAdminNoUpdateTimestamps;
  RefreshAllSectionWindows();
}

void tToggleAllowAddChildWithoutRelation(const tcDocument* doc) {
  if (!tMayUseSuperuserSwitches(doc)) return;
  tsSuperuserSettings::bAllowAddChildWithNoChildRelation = !tsSuperuserSettings::bAllowAddChildWithNoChildRelation;
}

void tToggleBenchmarkInfo() { g_DebugSwitches.bShowBenchmarkInfo = !g_DebugSwitches.bShowBenchmarkInfo; }

void tToggleDebugInfo() {
  g_DebugSwitches.bShowDebugInfo = !g_DebugSwitches.bShowDebugInfo;
  RefreshAllSectionWindows();
}

void tToggleRepairDupIDsOnSave(tsCoreSwitches& switches) { switches.bRepairDupIDsOnSave = !switches.bRepairDupIDsOnSave; }

void tToggleNewEditController(tsCoreSwitches& switches) {
  switches.bUseNewEditController = !switches.bUseNewEditController;
  // Written after the flip, so the store gets the new value. Without a store the switch still
  // changes, but nothing is saved.
  if (tcOptions* store = tOptions()) store->SetBool(L"/App", L"UseNewerEditController", switches.bUseNewEditController);
  RefreshAllSectionWindows();
}

void tTogglePreviewMaskedEntries(tsCoreSwitches& switches) {
  switches.bPreviewShowMaskedEntries = !switches.bPreviewShowMaskedEntries;
  // The export options keep their own copy of this switch. It is assigned, not flipped, so this
  // call brings the two into line whatever the copy held, and it is set before the previews are
  // rebuilt.
  SExportOptions::bShowMaskedEntries = switches.bPreviewShowMaskedEntries;
  tcUserInterfaceController::RefreshAllPreviewWindows();
}

void tToggleUserSetting(const std::vector<std::wstring>& params) {
  // Too few parameters: reported, and nothing is changed.
  if (params.size() < 2) {
    tAssert("Controller", __LINE__, "aParameters.size()>=2");
    return;
  }
  tcOptions* store = tOptions();
  if (!store) return;
  // An unknown setting is first added as a boolean with the value false, so the toggle below turns
  // it to true on its first use.
  if (store->FindPropertyIndex(params[0], params[1]) < 0) store->AddProperty(tTYPE_BOOL, params[0], params[1], L"false", L"");
  store->SetBool(params[0], params[1], !store->GetBool(params[0], params[1], false));
  // The group decides which part of the windows applies the change; a setting of another group is
  // stored and no window is told.
  if (params[0] == L"/AttrWindow")
    tForEachSectionWindow([](tcSectionWindowOps* w) { w->ApplySettingsChange_AttributesWindow(); });
  else if (params[0] == L"/TreeView")
    tForEachSectionWindow([](tcSectionWindowOps* w) { w->ApplySettingsChange_TreeView(); });
  else if (params[0] == L"/Preview")
    tForEachSectionWindow([](tcSectionWindowOps* w) { w->RefreshPreview(); });
}

void tChangeUserSettingInt(const std::vector<std::wstring>& params) {
  if (params.size() < 3) {
    tAssert("Controller", __LINE__, "aParameters.size()>=3");
    return;
  }
  tcOptions* store = tOptions();
  if (!store) return;
  // The conversion to unsigned wraps a negative number, so -1 is stored as 4294967295. Unlike
  // tToggleUserSetting, nothing here adds a missing property first.
  store->SetInt(params[0], params[1], static_cast<uint32_t>(tStringToInt(params[2])));
  if (params[0] == L"/AttrWindow")
    tForEachSectionWindow([](tcSectionWindowOps* w) { w->ApplySettingsChange_AttributesWindow(); });
}

bool tSetInterfaceFontSize(float size, const std::wstring& itemId) {
  tGUID id;
  if (!tStringToGUID(itemId, id)) return false;
  for (UIConfigItem& item : tInterfaceOptions().m_aUIConfig) {
    if (item.ID == id) {
      item.fSize = size;
      // Triggered once the size is in place, so handlers can read the new one; the options are
      // saved after that.
      Evt_OptionsFontsChanged.Trigger(nullptr, nullptr);
      SaveOptions();
      return true;
    }
  }
  return false;
}

namespace {

// The owner of the controller's commands: they outlive every window.
const char kControllerCommandsOwner = 0;

// The number a text is (a decimal point, blanks around it); false for a
// text that is no number.
bool NumberOf(const std::wstring& text, float& value) {
  const wchar_t* start = text.c_str();
  wchar_t* end = nullptr;
  const double d = std::wcstod(start, &end);
  if (end == start) return false;
  while (*end == L' ') ++end;
  // Anything but blanks after the number refuses the whole text: " 12.5 " gives 12.5, while "12pt"
  // fails at the p. value is written only on success.
  if (*end != 0) return false;
  value = static_cast<float>(d);
  return true;
}

// The superuser switches of the document a command was chosen for: the
// target window's, else the calling script's.
const tcDocument* SwitchDocument(const tsCommandContext& c) {
  // The script's document is only the fallback, so a command chosen in a window is judged by that
  // window's document.
  if (c.document) return c.document;
  return tScriptDocument();
}

}  // namespace

void tDeclareControllerCommands(tcCommandRegistry& commands) {
  if (commands.HasOwner(&kControllerCommandsOwner)) return;
  tcCommandDeclarations d(commands, &kControllerCommandsOwner);
  using K = teArgumentKind;
  const char* const kController = "controller";
  // The number an older script knows a command by: the command it is
  // stored as runs once the event loop is back, and a refusal then is told
  // (the script has its answer by then).
  d.Add("commands.post_stored").Label("COMMAND_COMMANDS_POST_STORED").Method(kController, "PostUICommand");
  d.RunWith(
      [](const tsCommandContext&, const tsCommandArguments& a) {
        const int number = static_cast<int>(a.Number(0));
        kwLog(L"PostUICommand:%d", number);
        if (!tCommands().PostStoredAsProgram(number)) a.Refuse("commands.post_stored", L"no command is stored so");
      },
      {K::Number}, 1);
  // A help page by its topic.
  d.Add("help.topic").Label("COMMAND_HELP_TOPIC").Method(kController, "ShowHelp");
  d.RunWith(
      [](const tsCommandContext&, const tsCommandArguments& a) {
        // In the main window the script or the page runs for.
        if (!tService<tiControllerWindows>().ShowHelpTopic(a.Text(0))) return a.Refuse("help.topic", L"no main window");
      },
      {K::Text}, 1);
  // The menu waits for the user, over the window the command was run for.
  d.Add("menu.text_commands").Label("MULTIDOC_TEXT_COMMANDS_MENU").Method(kController, "ShowTextCommandsMenu").Popup();
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        tWindowRequests().Open(tWindow::TextCommandsMenu, {a.Text(0), tCommandTargetHandle(tCommandWindow(c))});
      },
      {K::Text}, 1);
  // The names of the document's sections, one a line, on the clipboard.
  d.Add("edit.copy_section_names").Label("EDIT_COPY_SECTION_NAMES");
  d.Needs(teCommandNeed::Document).Method("MiscCommands", "CopySectionNames");
  d.Run([](const tsCommandContext& c, int) { tCopySectionNames(c.document); });
  // Languages, with their terms' fields, added to the open termbase (the
  // properties dialog's button): it changes the structure and every entry.
  d.Add("termbase.add_languages").Method(kController, "termbase:add_languages");
  d.Label("TERMBASE_ADD_LANGUAGES");
  d.Needs(teCommandNeed::Document).Rights(kRightEditStructure | kRightEditEntries);
  // The languages go into the document the command was chosen for (a
  // script's own, the window's), whose user's rights the rule judged.
  d.Run([](const tsCommandContext& c, int) {
    tWindowRequests().Open(tWindow::TermbaseAddLanguages, {tPointerToStringDec(c.document)});
  });
  // The preview's modes.
  d.Add("preview.smart_preview").Label("PREVIEW_MENU_SMART_PREVIEW_EDIT_IN_PREVIEW").Method(kController, "ToggleEditPreviewBothAtOnce");
  d.Run([](const tsCommandContext& c, int) { tToggleEditPreview(teEditPreviewToggle::Both, *c.switches); });
  d.Add("preview.smart_preview_only").Label("COMMAND_PREVIEW_SMART_PREVIEW_ONLY").Method(kController, "ToggleSmartPreview");
  d.Run([](const tsCommandContext& c, int) { tToggleEditPreview(teEditPreviewToggle::Smart, *c.switches); });
  d.Add("preview.edit_in_preview").Label("COMMAND_PREVIEW_EDIT_IN_PREVIEW").Method(kController, "ToggleEditPreview");
  d.Run([](const tsCommandContext& c, int) { tToggleEditPreview(teEditPreviewToggle::Edit, *c.switches); });
  d.Add("preview.masked_entries").Label("PREVIEW_MENU_PREVIEW_EXPORT_MASKED_ENTRIES_ALWAYS_EVEN_IF_HID").Method(kController, "TogglePreviewMaskedEntries").Run([](const tsCommandContext& c, int) {
    tTogglePreviewMaskedEntries(*c.switches);
  });
  // Given no flag, the switch stays as it is.
  d.Add("preview.show_all_fields_during_find").Label("SEARCHANDREPLACE_SHOW_HIDDEN_FIELDS").Method(kController, "SetOptionShowAllFieldsDuringFind");
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        tSetShowAllFieldsDuringFind(a.empty() ? c.switches->bPreviewShowAllFieldsDuringFind : a.Flag(0), *c.switches);
      },
      {K::Flag}, 0);
  // The tree view's settings dialog of the controller.
  d.Add("view.tree_view_settings_dialog").Label("SECTION_MENU_TREE_VIEW_SETTINGS").Method(kController, "TreeViewSettingsDialog");
  d.When([](const tsCommandState&) { return tController() != nullptr; }).Run([](const tsCommandContext& asking, int) {
    if (tcController* c = tController()) c->TreeViewSettingsDialog(asking);
  });
  // The switches: the administrator's, the superuser's (for a user who
  // may change the structure of the document they are flipped for) and
  // the settings of the views.
  const struct {
    const char* name;
    const char* method;
    void (*run)(tsCoreSwitches& switches);
    const char* label;  // the preview's or the attribute panes' menu row
  } switches[] = {{"admin.benchmark_info", "ToggleBenchmarkInfo", [](tsCoreSwitches&) { tToggleBenchmarkInfo(); },
                   "ADMIN_SHOW_BENCHMARK_INFO"},
                  {"admin.debug_info", "ToggleDebugInfo", [](tsCoreSwitches&) { tToggleDebugInfo(); }, "ADMIN_SHOW_DEBUG_INFO"},
                  {"admin.repair_duplicate_ids_on_save", "ToggleRepairDupIDsOnSave", &tToggleRepairDupIDsOnSave,
                   "ADMIN_REPAIR_DUPLICATE_IDS_ON_SAVE"},
                  {"settings.new_edit_controller", "ToggleNewEditController", &tToggleNewEditController,
                   "SECTION_MENU_NEW_EDIT_CONTROLLER"}};
  for (const auto& e : switches) {
    void (*run)(tsCoreSwitches&) = e.run;
    d.Add(e.name).Label(e.label).Method(kController, e.method).Run([run](const tsCommandContext& c, int) { run(*c.switches); });
  }
  const struct {
    const char* name;
    const char* method;
    void (*run)(const tcDocument* doc, tsCoreSwitches& switches);
    const char* label;  // the preview's menu row
  } superuser[] = {
      {"superuser.allow_add_child_without_relation", "ToggleAllowAddChildWithNoChildRelation",
       [](const tcDocument* doc, tsCoreSwitches&) { tToggleAllowAddChildWithoutRelation(doc); },
       "SUPERUSER_ALLOW_ADD_CHILD_WITHOUT_RELATION"},
      {"superuser.no_update_timestamps", "ToggleNoUpdateTimestamps", &tToggleNoUpdateTimestamps,
       "SUPERUSER_NO_UPDATE_TIMESTAMPS"},
      {"superuser.suspend_edit_events", "SuspendEditEvents",
       [](const tcDocument* doc, tsCoreSwitches&) { tToggleSuspendEditEvents(doc); }, "SUPERUSER_SUSPEND_EDIT_EVENTS"}};
  for (const auto& e : superuser) {
    void (*run)(const tcDocument*, tsCoreSwitches&) = e.run;
    d.Add(e.name).Label(e.label).Method(kController, e.method);
    d.Run([run](const tsCommandContext& c, int) { run(SwitchDocument(c), *c.switches); });
  }
  // The settings group and key (and the number to set).
  d.Add("settings.toggle").Label("COMMAND_SETTINGS_TOGGLE").Method(kController, "ToggleUserSetting");
  d.RunWith([](const tsCommandContext&, const tsCommandArguments& a) { tToggleUserSetting(a.Texts()); }, {K::Text, K::Text}, 2);
  d.Add("settings.set_number").Label("COMMAND_SETTINGS_SET_NUMBER").Method(kController, "ChangeUserSettingInt");
  d.RunWith([](const tsCommandContext&, const tsCommandArguments& a) { tChangeUserSettingInt(a.Texts()); }, {K::Text, K::Text, K::Number},
            3);
  // An interface item's font size (a number; below 1 it inherits) by its
  // GUID; the tree view's is one of them.
  d.Add("view.font_size").Label("COMMAND_VIEW_FONT_SIZE").Method(kController, "OptionsSetFontSize");
  d.RunWith(
      [](const tsCommandContext&, const tsCommandArguments& a) {
        float size = 0;
        if (!NumberOf(a.Text(0), size)) return a.Refuse("view.font_size", L"the size is no number");
        if (!tSetInterfaceFontSize(size, a.Text(1))) a.Refuse("view.font_size", L"no interface item has that id");
      },
      {K::Text, K::Text}, 2);
  d.Add("view.tree_font_size").Label("COMMAND_VIEW_TREE_FONT_SIZE").RunWith(
      [](const tsCommandContext&, const tsCommandArguments& a) {
        tSetInterfaceFontSize(tStringToFloat(a.Text(0)), L"{825E9258-FFF0-43A2-87C0-1A01B61D1181}");
      },
      {K::Text}, 1);
}
