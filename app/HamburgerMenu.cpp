#include "app/HamburgerMenu.h"

#include "app/AppStartup.h"
#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/DocController.h"
#include "app/Preferences.h"
#include "app/SectionWindowOps.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/app/AppContext.h"

const char* const kChatPageAddress = "https://chatgpt.com/";
const char* const kQuickSettingsCancel = "quick.cancel";

namespace {

const wchar_t* const kUI = L"/UserInterface";

CFrameWindowBase* Frame() {
  tcController* c = tController();
  return c ? c->GetFrame() : nullptr;
}

void SetUIInt(const wchar_t* key, uint32_t value) {
  if (tcOptions* store = tOptions()) store->SetInt(kUI, key, value);
}
uint32_t GetUIInt(const wchar_t* key) {
  tcOptions* store = tOptions();
  return store ? store->GetInt(kUI, key, 0) : 0;
}

void RefreshPreviews() { tcUserInterfaceController::RefreshAllPreviewWindows(); }

void Snapshots(uint32_t v) {
  SetUIInt(L"Snapshots", v);
  RefreshPreviews();
}
void SnapshotsOn() { Snapshots(0); }
void SnapshotsHide() { Snapshots(1); }
void SnapshotsReduced() { Snapshots(3); }

void AdvancedSearch(uint32_t v) {
  SetUIInt(L"AdvancedSearch", v);
  RefreshPreviews();
}
void AdvancedSearchOn() { AdvancedSearch(0); }
void AdvancedSearchHide() { AdvancedSearch(1); }

void MainIconSize(uint32_t v) {
  SetUIInt(L"MainToolbarIconSize", v);
  if (CFrameWindowBase* f = Frame()) {
    f->RecreateToolbar();
    f->RecreateSectionWindows();
  }
}
void MainIconDefault() { MainIconSize(0); }
void MainIcon16() { MainIconSize(16); }
void MainIcon32() { MainIconSize(32); }

void PreviewIconSize(uint32_t v) {
  SetUIInt(L"PreviewToolbarIconSize", v);
  if (CFrameWindowBase* f = Frame()) f->RecreateSectionWindows();
}
void PreviewIconDefault() { PreviewIconSize(0); }
void PreviewIcon16() { PreviewIconSize(16); }
void PreviewIcon32() { PreviewIconSize(32); }

void PreviewCommand(tePreviewViewCommand command) {
  if (tcSectionWindowOps* w = tSectionOps(tSelectedSectionWindow())) w->PreviewViewCommand(command);
}
void PreviewPrint() { PreviewCommand(tPreviewPrint); }
void PreviewCopy() { PreviewCommand(tPreviewCopy); }
void PreviewViewSource() { PreviewCommand(tPreviewViewSource); }
void PreviewDevTools() { PreviewCommand(tPreviewDevTools); }

void ToggleAudioTags() {
  tApp()->Switches().bNewHTMLAudioTags = !tApp()->Switches().bNewHTMLAudioTags;
  RefreshPreviews();
}

void ToggleLowPower() {
  tService<tiControllerWindows>().ToggleLowPowerMode();
}

void ToggleForceLowPower() {
  if (tcOptions* store = tOptions())
    store->SetBool(L"/App", L"ForceLowPowerMode", !store->GetBool(L"/App", L"ForceLowPowerMode", false));
}

void OpenChatPage() {
  tHtmlWindows().OpenBrowser(kChatPageAddress);
}

void StartServer(bool dialog) { tService<tiControllerWindows>().StartServer(dialog); }
void StartServerWithDialog() { StartServer(true); }
void QuickStartServer() { StartServer(false); }
void StopServer() { tService<tiControllerWindows>().StopServer(); }

void ToggleAutoCreate() { tcNodeParseSettings::m_bParseAutoCreateElements = !tcNodeParseSettings::m_bParseAutoCreateElements; }
void ToggleAllSections() { tcSettings::bAllSections = !tcSettings::bAllSections; }

tsHamburgerEntry Entry(const char* command, const wchar_t* label, const wchar_t* help, tPROC_COMMANDCALLBACK fn) {
  tsHamburgerEntry e;
  e.m_sCommand = command;
  e.m_sLabel = label;
  e.m_sHelp = help;
  e.m_pCallback = fn;
  return e;
}
tsHamburgerEntry Check(const char* command, const wchar_t* label, const wchar_t* help, bool checked,
                       tPROC_COMMANDCALLBACK fn) {
  tsHamburgerEntry e = Entry(command, label, help, fn);
  e.m_bCheckable = true;
  e.m_bChecked = checked;
  return e;
}
tsHamburgerEntry Submenu(const wchar_t* label, std::vector<tsHamburgerEntry> children) {
  tsHamburgerEntry e;
  e.m_eKind = tsHamburgerEntry::kSubmenu;
  e.m_sLabel = label;
  e.m_aChildren = std::move(children);
  return e;
}
tsHamburgerEntry Separator() {
  tsHamburgerEntry e;
  e.m_eKind = tsHamburgerEntry::kSeparator;
  return e;
}

// Off while no window gives the service (the commands are registered
// before the main window is made).
bool ServerRunning() {
  return tNamedService(tiControllerWindows::kServiceName) && tService<tiControllerWindows>().ServerIsRunning();
}

}  // namespace

std::vector<tsHamburgerEntry> tHamburgerMenuPlan() {
  const uint32_t snapshots = GetUIInt(L"Snapshots");
  const uint32_t advanced = GetUIInt(L"AdvancedSearch");
  const uint32_t mainIcons = GetUIInt(L"MainToolbarIconSize");
  const uint32_t previewIcons = GetUIInt(L"PreviewToolbarIconSize");
  tcOptions* store = tOptions();
  const bool forceLowPower = store && store->GetBool(L"/App", L"ForceLowPowerMode", false);
  const bool server = ServerRunning();
  const wchar_t* const autoHelp = L"Default (auto size based on available width and other factors)";
  const wchar_t* const lowPower = L"Low-power mode (this may help extend battery life if running on battery)";

  std::vector<tsHamburgerEntry> plan;
  plan.push_back(Submenu(L"Preview Area Snapshots Toolbar",
                         {Check("quick.snapshots.on", L"Snapshots Toolbar: On always", L"", snapshots == 0, SnapshotsOn),
                          Check("quick.snapshots.hide", L"Snapshots Toolbar: Hide always", L"", snapshots == 1, SnapshotsHide),
                          Check("quick.snapshots.reduced", L"Snapshots Toolbar: Use reduced toolbar", L"", snapshots == 3, SnapshotsReduced)}));
  plan.push_back(Submenu(L"Preview Area Advanced-Search Toolbar",
                         {Check("quick.advanced_search.on", L"Advanced-Search Toolbar: On always", L"", advanced == 0, AdvancedSearchOn),
                          Check("quick.advanced_search.hide", L"Advanced-Search Toolbar: Hide always", L"", advanced == 1, AdvancedSearchHide)}));
  plan.push_back(Separator());
  plan.push_back(Submenu(L"Main toolbar icon size",
                         {Check("quick.main_icons.default", L"Default (auto size)", autoHelp, mainIcons != 16 && mainIcons != 32, MainIconDefault),
                          Check("quick.main_icons.16", L"16", L"16", mainIcons == 16, MainIcon16),
                          Check("quick.main_icons.32", L"32", L"32", mainIcons == 32, MainIcon32)}));
  plan.push_back(Submenu(L"Preview toolbars icon size",
                         {Check("quick.preview_icons.default", L"Default (auto size)", autoHelp, previewIcons != 16 && previewIcons != 32,
                                PreviewIconDefault),
                          Check("quick.preview_icons.16", L"16", L"16", previewIcons == 16, PreviewIcon16),
                          Check("quick.preview_icons.32", L"32", L"32", previewIcons == 32, PreviewIcon32)}));
  plan.push_back(Separator());
  plan.push_back(Entry("quick.preview.refresh_all", L"Refresh all Preview Area windows", L"", RefreshPreviews));
  plan.push_back(Entry("quick.preview.print", L"Preview Area print", L"", PreviewPrint));
  plan.push_back(Entry("quick.preview.copy", L"Preview Area copy", L"", PreviewCopy));
  plan.push_back(Entry("quick.preview.view_source", L"Preview Area view source HTML", L"", PreviewViewSource));
  plan.push_back(Entry("quick.preview.dev_tools", L"Preview Area dev tools", L"", PreviewDevTools));
  plan.push_back(Separator());
  plan.push_back(Check("quick.html_audio_tags", L"Use new HTML audio tags instead of old Plov audio embedding", L"", tApp()->Switches().bNewHTMLAudioTags,
                       ToggleAudioTags));
  plan.push_back(Separator());
  plan.push_back(Check("quick.low_power", lowPower, lowPower, tApp()->Switches().bLowPowerMode, ToggleLowPower));
  plan.push_back(Check("quick.force_low_power", L"Enable force-low-power-mode-always [application restart required]",
                       L"Toggle forcing of low-power mode always when application starts", forceLowPower,
                       ToggleForceLowPower));
  plan.push_back(Separator());
  plan.push_back(Submenu(L"AI", {Entry("quick.ai.chat_page", L"[AI] Open integrated ChatGPT browser window", L"", OpenChatPage)}));
  plan.push_back(Submenu(L"[Advanced] Integrated Server", {Check("quick.server.start", L"Start server", L"", server, StartServerWithDialog),
                                                            Check("quick.server.quick_start", L"Quick-Start server", L"", server, QuickStartServer),
                                                            Entry("quick.server.stop", L"Stop server", L"", StopServer)}));
  plan.push_back(Submenu(L"Advanced (XML parse and auto-create settings)",
                         {Check("quick.xml_auto_create", L"[Advanced] Auto-create DTD elements in XML parse [DANGEROUS]", L"Advanced",
                                tcNodeParseSettings::m_bParseAutoCreateElements, ToggleAutoCreate)}));
  plan.push_back(Separator());
  plan.push_back(Check("quick.all_sections", L"All section windows mode",
                       L"Try apply commands like stats filters to all section windows if applicable",
                       tcSettings::bAllSections, ToggleAllSections));
  plan.push_back(Separator());
  if (tcSectionWindowOps* w = tSectionOps(tSelectedSectionWindow())) {
    tsHamburgerEntry tree;
    tree.m_eKind = tsHamburgerEntry::kTreeViewItems;
    tree.m_sLabel = L"Tree View Mini-Config Menu";
    w->PopulateMenuMiniConfigTreeView(tree.m_aItems);
    plan.push_back(std::move(tree));
    tsHamburgerEntry attributes;
    attributes.m_eKind = tsHamburgerEntry::kAttributesMenu;
    attributes.m_sLabel = L"Attributes and Tools Menu";
    plan.push_back(std::move(attributes));
  }
  return plan;
}

namespace {

// The registered commands' owner: the quick settings outlive any window.
const char kQuickSettingsOwner = 0;

void RegisterQuickSettings(tcCommandRegistry& registry, const std::vector<tsHamburgerEntry>& entries) {
  for (const tsHamburgerEntry& e : entries) {
    if (e.m_eKind == tsHamburgerEntry::kSubmenu) RegisterQuickSettings(registry, e.m_aChildren);
    if (e.m_eKind != tsHamburgerEntry::kEntry) continue;
    tsCommand command;
    command.name = e.m_sCommand;
    command.label = e.m_sLabel;
    command.help = e.m_sHelp;
    command.owner = &kQuickSettingsOwner;
    const tPROC_COMMANDCALLBACK fn = e.m_pCallback;
    command.run = [fn](int) {
      if (fn) fn();
    };
    registry.Register(std::move(command));
  }
}

}  // namespace

void tRegisterQuickSettingsCommands(tcCommandRegistry& registry) {
  registry.RemoveOwner(&kQuickSettingsOwner);
  RegisterQuickSettings(registry, tHamburgerMenuPlan());
  tsCommand cancel;
  cancel.name = kQuickSettingsCancel;
  cancel.label = L"Cancel";
  cancel.owner = &kQuickSettingsOwner;
  cancel.run = [](int) {};
  registry.Register(std::move(cancel));
}
