#include "app/ControllerInterface.h"

#include "common/CommandRegistry.h"

#include <cstring>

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
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/render/Render.h"



namespace {

bool tIs(const char* method, const char* name) { return std::strcmp(method, name) == 0; }

// The node or document a parameter names by handle; null when the call has
// no such parameter or the handle names nothing live.
tcNode* NodeParam(const std::vector<std::wstring>& params, size_t i) {
  return i < params.size() ? static_cast<tcNode*>(tcStringConv::StringDecToPointer(params[i], tLiveNode)) : nullptr;
}
tcDocument* DocParam(const std::vector<std::wstring>& params, size_t i) {
  return i < params.size() ? static_cast<tcDocument*>(tcStringConv::StringDecToPointer(params[i], tLiveDocument))
                           : nullptr;
}

void RefreshAllSectionWindows() {
  tForEachSectionWindow([](tcSectionWindowOps* w) { w->RefreshAllControls(); });
}

}  // namespace

namespace {

void PreviewToggled() {
  tForEachSectionWindow([](tcSectionWindowOps* w) { w->ReinitializePreviewArea(); });
  // The web view takes the new setting at once.
  if (tApp()->Switches().nWebLayoutEngine != 2)
    tMessageBox(L"You may have to restart the application for the changes to take effect. Please note you should "
                L"also use the CEF3 or or WebKit or Edge HTML layout engine, if the option is available under your "
                L"View menu");
}

}  // namespace

bool tMayUseSuperuserSwitches(const tcDocument* doc) { return !doc || tUserHasPrivilege(100, doc); }

void tToggleEditPreview(teEditPreviewToggle which) {
  tcOptions* store = tOptions();
  if (!store) return;
  bool s = store->GetBool(L"/Preview", L"SmartPreview", false);
  bool e = store->GetBool(L"/Preview", L"EditPreview", false);
  if (which == teEditPreviewToggle::Both) {
    const bool v = !(s && e);
    store->SetBool(L"/Preview", L"SmartPreview", v);
    store->SetBool(L"/Preview", L"EditPreview", v);
  } else if (which == teEditPreviewToggle::Smart) {
    store->SetBool(L"/Preview", L"SmartPreview", !s);
  } else {
    e = !e;
    store->SetBool(L"/Preview", L"EditPreview", e);
    if (e && !s) store->SetBool(L"/Preview", L"SmartPreview", true);
  }
  PreviewToggled();
}

void tToggleSuspendEditEvents(const tcDocument* doc) {
  if (!tMayUseSuperuserSwitches(doc)) return;
  if (tsSuperuserSettings::EditEventsSuspended())
    tsSuperuserSettings::PopSuspendEditEvents();
  else
    tsSuperuserSettings::PushSuspendEditEvents();
}

void tToggleNoUpdateTimestamps(const tcDocument* doc) {
  if (!tMayUseSuperuserSwitches(doc)) return;
  tApp()->Switches().bAdminNoUpdateTimestamps = !tApp()->Switches().bAdminNoUpdateTimestamps;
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

void tToggleRepairDupIDsOnSave() { tApp()->Switches().bRepairDupIDsOnSave = !tApp()->Switches().bRepairDupIDsOnSave; }

void tToggleNewEditController() {
  tApp()->Switches().bUseNewEditController = !tApp()->Switches().bUseNewEditController;
  if (tcOptions* store = tOptions())
    store->SetBool(L"/App", L"UseNewerEditController", tApp()->Switches().bUseNewEditController);
  RefreshAllSectionWindows();
}

void tTogglePreviewMaskedEntries() {
  tApp()->Switches().bPreviewShowMaskedEntries = !tApp()->Switches().bPreviewShowMaskedEntries;
  SExportOptions::bShowMaskedEntries = tApp()->Switches().bPreviewShowMaskedEntries;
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
  if (store->FindPropertyIndex(params[0], params[1]) < 0) store->AddProperty(tTYPE_BOOL, params[0], params[1], L"false", L"");
  store->SetBool(params[0], params[1], !store->GetBool(params[0], params[1], false));
  if (params[0] == L"/AttrWindow")
    tForEachSectionWindow([](tcSectionWindowOps* w) { w->ApplySettingsChange_AttributesWindow(); });
  else if (params[0] == L"/TreeView")
    tForEachSectionWindow([](tcSectionWindowOps* w) { w->ApplySettingsChange_TreeView(); });
}

void tChangeUserSettingInt(const std::vector<std::wstring>& params) {
  if (params.size() < 3) {
    tAssert("Controller", __LINE__, "aParameters.size()>=3");
    return;
  }
  tcOptions* store = tOptions();
  if (!store) return;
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
      Evt_OptionsFontsChanged.Trigger(nullptr, nullptr);
      SaveOptions();
      return true;
    }
  }
  return false;
}

namespace {

using tsMethodParams = std::vector<std::wstring>;

// A method of the controller's interface: its name, the parameters it
// needs at least, and its call (own: the interface's controller, null for
// the program's). True when it acted.
struct tsControllerMethod {
  const char* name;
  size_t minParams;
  bool (*call)(tcController* own, const char* method, const tsMethodParams& params);
};

tcController* ControllerOf(tcController* own) { return own ? own : tController(); }

// The number an older script knows a command by: the command it is stored
// as runs once the event loop is back.
bool CallPostUICommand(tcController*, const char*, const tsMethodParams& params) {
  const int number = tStringToInt(params[0]);
  kwLog(L"PostUICommand:%d", number);
  return tCommands().PostStored(number, false);
}

// The methods on a node: its live handle first.
bool CallOnNode(tcController* own, const char* method, const tsMethodParams& params) {
  tcNode* node = NodeParam(params, 0);
  if (!node) return tInterfaceCallRefused("controller", method, L"the handle names no live node");
  if (tIs(method, "FilterSimilar") || tIs(method, "FilterSimilarChild2")) {
    tFilterSimilar(node, tIs(method, "FilterSimilarChild2"));
    return true;
  }
  tcController* c = ControllerOf(own);
  if (!c) return false;
  c->SubtreeStats().Run(node, tIs(method, "SimilarSubtreeStatsFiltered"));
  return true;
}

bool CallFilterParserMatches(tcController* own, const char* method, const tsMethodParams& params) {
  tcDocument* doc = DocParam(params, 1);
  if (!doc) return tInterfaceCallRefused("controller", method, L"the handle names no live document");
  tcController* c = ControllerOf(own);
  if (!c) return false;
  tFilterParserMatches(c->ParserAnalyzer(), params[0], doc, NodeParam(params, 2),
                       params.size() > 3 ? params[3] : std::wstring());
  return true;
}

bool CallReloadParserAnalyzerRules(tcController* own, const char*, const tsMethodParams& params) {
  tcController* c = ControllerOf(own);
  if (!c) return false;
  tReloadParserAnalyzerRules(c->ParserAnalyzer(), DocParam(params, 0));
  return true;
}

bool CallShowHelp(tcController* own, const char*, const tsMethodParams& params) {
  tcController* c = ControllerOf(own);
  if (!c || !c->GetFrame()) return false;
  c->GetFrame()->ShowHelpTopic(params[0]);
  return true;
}

bool CallShowTextCommandsMenu(tcController*, const char*, const tsMethodParams& params) {
  tWindowRequests().Open(tWindow::TextCommandsMenu, {params[0]});
  return true;
}

bool CallTermbaseAddLanguages(tcController*, const char*, const tsMethodParams&) {
  tWindowRequests().Open(tWindow::TermbaseAddLanguages, {});
  return true;
}

bool CallToggleEditPreview(tcController*, const char* method, const tsMethodParams&) {
  tToggleEditPreview(tIs(method, "ToggleEditPreviewBothAtOnce") ? teEditPreviewToggle::Both
                     : tIs(method, "ToggleSmartPreview")        ? teEditPreviewToggle::Smart
                                                                : teEditPreviewToggle::Edit);
  return true;
}

// The interface's own controller only.
bool CallTreeViewSettingsDialog(tcController* own, const char*, const tsMethodParams&) {
  if (!own) return false;
  own->TreeViewSettingsDialog();
  return true;
}

// The switches without parameters.
template <void (*toggle)()>
bool CallSwitch(tcController*, const char*, const tsMethodParams&) {
  toggle();
  return true;
}

// The superuser switches, for the calling script's document.
template <void (*toggle)(const tcDocument*)>
bool CallSuperuserSwitch(tcController*, const char*, const tsMethodParams&) {
  toggle(tScriptDocument());
  return true;
}

bool CallToggleUserSetting(tcController*, const char*, const tsMethodParams& params) {
  tToggleUserSetting(params);
  return true;
}

bool CallChangeUserSettingInt(tcController*, const char*, const tsMethodParams& params) {
  tChangeUserSettingInt(params);
  return true;
}

const tsControllerMethod kControllerMethods[] = {
    {"PostUICommand", 1, CallPostUICommand},
    {"FilterSimilar", 1, CallOnNode},
    {"FilterSimilarChild2", 1, CallOnNode},
    {"SimilarSubtreeStats", 1, CallOnNode},
    {"SimilarSubtreeStatsFiltered", 1, CallOnNode},
    {"FilterParserMatches", 2, CallFilterParserMatches},
    {"ReloadParserAnalyzerRules", 0, CallReloadParserAnalyzerRules},
    {"ShowHelp", 1, CallShowHelp},
    {"ShowTextCommandsMenu", 1, CallShowTextCommandsMenu},
    {"termbase:add_languages", 0, CallTermbaseAddLanguages},
    {"ToggleEditPreviewBothAtOnce", 0, CallToggleEditPreview},
    {"ToggleSmartPreview", 0, CallToggleEditPreview},
    {"ToggleEditPreview", 0, CallToggleEditPreview},
    {"TreeViewSettingsDialog", 0, CallTreeViewSettingsDialog},
    {"SuspendEditEvents", 0, CallSuperuserSwitch<&tToggleSuspendEditEvents>},
    {"ToggleNoUpdateTimestamps", 0, CallSuperuserSwitch<&tToggleNoUpdateTimestamps>},
    {"ToggleAllowAddChildWithNoChildRelation", 0, CallSuperuserSwitch<&tToggleAllowAddChildWithoutRelation>},
    {"ToggleBenchmarkInfo", 0, CallSwitch<&tToggleBenchmarkInfo>},
    {"ToggleDebugInfo", 0, CallSwitch<&tToggleDebugInfo>},
    {"ToggleRepairDupIDsOnSave", 0, CallSwitch<&tToggleRepairDupIDsOnSave>},
    {"ToggleNewEditController", 0, CallSwitch<&tToggleNewEditController>},
    {"ToggleUserSetting", 2, CallToggleUserSetting},
    {"ChangeUserSettingInt", 3, CallChangeUserSettingInt},
};

}  // namespace

bool tcInterfaceController::ICallMethod(const char* method, const std::vector<std::wstring>& params) {
  if (!method) return false;
  for (const tsControllerMethod& m : kControllerMethods) {
    if (!tIs(method, m.name)) continue;
    if (params.size() < m.minParams) return tInterfaceCallRefused("controller", method, m.minParams, params.size());
    return m.call(m_pController, method, params);
  }
  return false;
}

tcVariant tcInterfaceController::ICallMethodNew(const char* method, const std::vector<tcVariant>& args) {
  if (!method) return tcVariant(false);
  if (tIs(method, "AttributeSetFlags") || tIs(method, "AttributeToggleFlag")) {
    tcAttribute* attr = args.empty() ? nullptr : static_cast<tcAttribute*>(args[0].GetPointerSafe());
    if (!attr) return tcVariant(false);
    const int flags = args.size() > 1 ? args[1].GetInt() : 0;
    if (tIs(method, "AttributeSetFlags"))
      attr->SetFlags(flags);
    else if (attr->TestFlag(flags))
      attr->ClearFlags(flags);
    else
      attr->EnableFlags(flags);
    tcDocument* doc = args.size() > 2 ? static_cast<tcDocument*>(args[2].GetPointerSafe()) : nullptr;
    if (doc) tDTDStructureHasChanged(doc, true, nullptr);
    return tcVariant(true);
  }
  if (tIs(method, "SetOptionShowAllFieldsDuringFind")) {
    tSetShowAllFieldsDuringFind(args.empty() ? tApp()->Switches().bPreviewShowAllFieldsDuringFind : args[0].GetBool());
    return tcVariant(true);
  }
  if (tIs(method, "TogglePreviewMaskedEntries")) {
    tTogglePreviewMaskedEntries();
    return tcVariant(true);
  }
  if (tIs(method, "OptionsSetFontSize")) {
    if (args.size() < 2) return tcVariant(false);
    const teVariantType t = args[0].GetType();
    if ((t != tVARIANT_FLOAT && t != tVARIANT_DOUBLE) || args[1].GetType() != tVARIANT_STRING) return tcVariant(false);
    return tcVariant(tSetInterfaceFontSize(args[0].GetAsFloat(), args[1].GetString()));
  }
  return tcVariant(false);
}
