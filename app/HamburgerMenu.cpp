/*
 * Offers the quick settings as registry commands and as a menu plan, both drawn from one table
 * whose rows tie a command name to its texts, handler and conditions. Registration walks the table
 * once; the plan picks rows by name and adds the check states it reads at that moment from the
 * option store, the application's switches and the window service. Handlers store a value or flip
 * a switch, then have previews or toolbars rebuilt where these depend on it. A plan already made
 * is not updated, so it has to be made anew to show a change. Registration doesn't ask for the
 * window service, but the server handlers do when they run.
 */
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
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"

const char* const kChatPageAddress = "https://chatgpt.com/";
const char* const kQuickSettingsCancel = "quick.cancel";
// Not a row of the table below, so registering the quick settings does not register it; the plan
// merely refers to it.
const char* const kPreviewPrintCommand = "preview_area.print";

namespace {

const wchar_t* const kUI = L"/UserInterface";

// Without an option store the value is dropped silently, and the handlers that call this still go
// on to their refresh.
void SetUIInt(const wchar_t* key, uint32_t value) {
  if (tcOptions* store = tOptions()) store->SetInt(kUI, key, value);
}
// A missing store and a missing key both read as 0, the value that the "on" and "default" entries
// write, so those are the ones checked until something has been stored.
uint32_t GetUIInt(const wchar_t* key) {
  tcOptions* store = tOptions();
  return store ? store->GetInt(kUI, key, 0) : 0;
}

void RefreshAllPreviews() { tcUserInterfaceController::RefreshAllPreviewWindows(); }
void RefreshPreviews(const tsCommandContext&) { RefreshAllPreviews(); }

// The value is stored before the refresh, so previews that read it while refreshing get the new
// one. The handlers write 0, 1 or 3 and the plan compares with the same three numbers; a stored 2
// would leave the three entries unchecked. Change a number here and in the plan together.
void Snapshots(uint32_t v) {
  SetUIInt(L"Snapshots", v);
  RefreshAllPreviews();
}
void SnapshotsOn(const tsCommandContext&) { Snapshots(0); }
void SnapshotsHide(const tsCommandContext&) { Snapshots(1); }
void SnapshotsReduced(const tsCommandContext&) { Snapshots(3); }

// Works like the snapshots setting, with two values: 0 checks "on" in the plan and 1 checks
// "hide".
void AdvancedSearch(uint32_t v) {
  SetUIInt(L"AdvancedSearch", v);
  RefreshAllPreviews();
}
void AdvancedSearchOn(const tsCommandContext&) { AdvancedSearch(0); }
void AdvancedSearchHide(const tsCommandContext&) { AdvancedSearch(1); }

// Stored first, because the toolbars are recreated at once. The flag passed on is true for the
// main toolbars and false for the preview ones, which PreviewIconSize handles.
void MainIconSize(uint32_t v) {
  SetUIInt(L"MainToolbarIconSize", v);
  tService<tiControllerWindows>().RecreateToolbars(true);
}
// 0 stands for "no size chosen". The plan checks the default entry for whatever is neither 16 nor
// 32, so 0 needs no test of its own there.
void MainIconDefault(const tsCommandContext&) { MainIconSize(0); }
void MainIcon16(const tsCommandContext&) { MainIconSize(16); }
void MainIcon32(const tsCommandContext&) { MainIconSize(32); }

void PreviewIconSize(uint32_t v) {
  SetUIInt(L"PreviewToolbarIconSize", v);
  tService<tiControllerWindows>().RecreateToolbars(false);
}
void PreviewIconDefault(const tsCommandContext&) { PreviewIconSize(0); }
void PreviewIcon16(const tsCommandContext&) { PreviewIconSize(16); }
void PreviewIcon32(const tsCommandContext&) { PreviewIconSize(32); }

// The preview command on the section window the command acts on.
void PreviewCommand(const tsCommandContext& c, tePreviewViewCommand command) {
  // Does nothing when the context leads to no section window operations. The table rows of the
  // three commands also set needsWindow, so the registry knows of the requirement before a handler
  // runs.
  if (tcSectionWindowOps* w = tSectionOps(tSectionWindowOf(c))) w->PreviewViewCommand(command);
}
void PreviewCopy(const tsCommandContext& c) { PreviewCommand(c, tPreviewCopy); }
void PreviewViewSource(const tsCommandContext& c) { PreviewCommand(c, tPreviewViewSource); }
void PreviewDevTools(const tsCommandContext& c) { PreviewCommand(c, tPreviewDevTools); }

// Flips the switch of the command's context.
void ToggleAudioTags(const tsCommandContext& context) {
  context.switches->bNewHTMLAudioTags = !context.switches->bNewHTMLAudioTags;
  RefreshAllPreviews();
}

// The window service does the switching and nothing is stored here, unlike the forced mode below,
// which lives in the option store.
void ToggleLowPower(const tsCommandContext&) {
  tService<tiControllerWindows>().ToggleLowPowerMode();
}

void ToggleForceLowPower(const tsCommandContext&) {
  // An absent value reads as false, so the first run stores true. The handler changes the stored
  // option alone and leaves the current low power switch as it is.
  if (tcOptions* store = tOptions())
    store->SetBool(L"/App", L"ForceLowPowerMode", !store->GetBool(L"/App", L"ForceLowPowerMode", false));
}

void OpenChatPage(const tsCommandContext&) {
  tHtmlWindows().OpenBrowser(kChatPageAddress);
}

void StartServerWithDialog(const tsCommandContext& c) { tService<tiControllerWindows>().StartServer(true, c); }
void QuickStartServer(const tsCommandContext& c) { tService<tiControllerWindows>().StartServer(false, c); }
void StopServer(const tsCommandContext&) { tService<tiControllerWindows>().StopServer(); }
// The document server's start is greyed while it runs and its stop while it
// does not, as the Tools menu's are; run anyway (a script), each is refused
// and the user told that it is not available now.
// Nor is it started for a document its user may not serve, as the Tools
// menu's is not: run anyway, it tells why.
bool NoServerRunning(const tsCommandState& s) {
  // The running server is tested first, so the refusal is worked out only while none runs. An
  // empty refusal text means that the start is allowed.
  return !tService<tiControllerWindows>().ServerIsRunning() && tService<tiControllerWindows>().ServerStartRefusal(s).empty();
}
// Gives the reason that belongs to the document. While a server runs the text is empty, since the
// document is not what prevents the start then.
std::wstring ServerStartRefusal(const tsCommandState& s, int) {
  return tService<tiControllerWindows>().ServerIsRunning() ? std::wstring()
                                                           : tService<tiControllerWindows>().ServerStartRefusal(s);
}
// The form with a command state is the one the table stores as a condition. The overload without
// parameters further down serves the plan and also copes with a missing window service.
bool ServerRunning(const tsCommandState&) { return tService<tiControllerWindows>().ServerIsRunning(); }

void ToggleAutoCreate(const tsCommandContext&) {
  // Has to be a reference: the flip must land in the application's own switches, where the plan
  // reads it back, and not in a copy.
  bool& on = tApp()->Switches().bParseAutoCreateElements;
  on = !on;
}
void ToggleAllSections(const tsCommandContext& context) { context.switches->bAllSections = !context.switches->bAllSections; }

// The quick settings' commands: name, the catalogue keys of label and help
// (none: no help) and handler, in menu order.
const struct tsQuickSetting {
  // Serves as registry name and as the key by which Entry finds the row. The plan repeats it as a
  // literal, so renaming a command means changing both places.
  const char* name;
  // A catalogue key, not a text. Entry translates it for each plan, while registration hands the
  // key itself to the registry.
  const char* label;
  // May equal the label's key, as for the 16 and 32 icon sizes; the help then repeats the label.
  const char* help;
  // Handed the context of the command (the switches, the window it acts
  // on).
  void (*run)(const tsCommandContext& context);
  // Whether it acts on a section window, and is refused without one.
  bool needsWindow = false;
  // What must hold beside that for it to act (null: nothing).
  bool (*when)(const tsCommandState& state) = nullptr;
} kQuickSettings[] = {
    {"quick.snapshots.on", "QUICK_SNAPSHOTS_ON", nullptr, SnapshotsOn},
    {"quick.snapshots.hide", "QUICK_SNAPSHOTS_HIDE", nullptr, SnapshotsHide},
    {"quick.snapshots.reduced", "QUICK_SNAPSHOTS_REDUCED", nullptr, SnapshotsReduced},
    {"quick.advanced_search.on", "QUICK_ADVANCED_SEARCH_ON", nullptr, AdvancedSearchOn},
    {"quick.advanced_search.hide", "QUICK_ADVANCED_SEARCH_HIDE", nullptr, AdvancedSearchHide},
    {"quick.main_icons.default", "QUICK_ICONS_DEFAULT", "QUICK_ICONS_DEFAULT2", MainIconDefault},
    {"quick.main_icons.16", "QUICK_ICONS_16", "QUICK_ICONS_16", MainIcon16},
    {"quick.main_icons.32", "QUICK_ICONS_32", "QUICK_ICONS_32", MainIcon32},
    {"quick.preview_icons.default", "QUICK_ICONS_DEFAULT", "QUICK_ICONS_DEFAULT2", PreviewIconDefault},
    {"quick.preview_icons.16", "QUICK_ICONS_16", "QUICK_ICONS_16", PreviewIcon16},
    {"quick.preview_icons.32", "QUICK_ICONS_32", "QUICK_ICONS_32", PreviewIcon32},
    {"quick.preview.refresh_all", "QUICK_PREVIEW_REFRESH_ALL", nullptr, RefreshPreviews},
    {"quick.preview.copy", "QUICK_PREVIEW_COPY", nullptr, PreviewCopy, true},
    {"quick.preview.view_source", "QUICK_PREVIEW_VIEW_SOURCE", nullptr, PreviewViewSource, true},
    {"quick.preview.dev_tools", "QUICK_PREVIEW_DEV_TOOLS", nullptr, PreviewDevTools, true},
    {"quick.html_audio_tags", "QUICK_HTML_AUDIO_TAGS", nullptr, ToggleAudioTags},
    {"quick.low_power", "QUICK_LOW_POWER", "QUICK_LOW_POWER", ToggleLowPower},
    {"quick.force_low_power", "QUICK_FORCE_LOW_POWER", "QUICK_FORCE_LOW_POWER2", ToggleForceLowPower},
    {"quick.ai.chat_page", "QUICK_AI_CHAT_PAGE", nullptr, OpenChatPage},
    {"quick.server.start", "QUICK_SERVER_START", nullptr, StartServerWithDialog, false, NoServerRunning},
    {"quick.server.quick_start", "QUICK_SERVER_QUICK_START", nullptr, QuickStartServer, false, NoServerRunning},
    {"quick.server.stop", "QUICK_SERVER_STOP", nullptr, StopServer, false, ServerRunning},
    {"quick.xml_auto_create", "QUICK_XML_AUTO_CREATE", "GENERIC_ADVANCED", ToggleAutoCreate},
    {"quick.all_sections", "QUICK_ALL_SECTIONS", "QUICK_ALL_SECTIONS2", ToggleAllSections},
};

// The plan's entry of a quick setting: its command, label and help.
tsHamburgerEntry Entry(const char* command) {
  tsHamburgerEntry e;
  e.m_sCommand = command;
  // The loop runs on after a match, which is harmless as long as names are unique in the table;
  // with a duplicate the later row's label would win.
  for (const tsQuickSetting& q : kQuickSettings)
    if (e.m_sCommand == q.name) {
      e.m_sLabel = loc::Tr(q.label);
      if (q.help) e.m_sHelp = loc::Tr(q.help);
    }
  // A name that matches no row leaves the label empty, so a misspelt literal in the plan shows up
  // here. The entry is still returned, without a label.
  tSOFTASSERT(!e.m_sLabel.empty(), L"a quick-settings entry of no command");
  return e;
}
// The plan's entry of a command declared elsewhere, under a label of the
// menu's own.
tsHamburgerEntry EntryOf(const char* command, const std::wstring& label) {
  // Bypasses the table on purpose: a command without a row there would trip the assertion in
  // Entry. The help text stays empty.
  tsHamburgerEntry e;
  e.m_sCommand = command;
  e.m_sLabel = label;
  return e;
}
tsHamburgerEntry Check(const char* command, bool checked) {
  tsHamburgerEntry e = Entry(command);
  e.m_bCheckable = true;
  e.m_bChecked = checked;
  return e;
}
// The children arrive by value and are moved into the entry. A submenu carries no command name,
// since it just opens its children.
tsHamburgerEntry Submenu(const char* labelKey, std::vector<tsHamburgerEntry> children) {
  tsHamburgerEntry e;
  e.m_eKind = tsHamburgerEntry::kSubmenu;
  e.m_sLabel = loc::Tr(labelKey);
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
  // The lookup by name comes first, so the service is asked about its server only once it is
  // there.
  return tNamedService(tiControllerWindows::kServiceName) && tService<tiControllerWindows>().ServerIsRunning();
}

}  // namespace

// The stored values are read once at the start, so entries that depend on the same value agree
// with each other. Without a section the print entry and the two configuration submenus at the end
// are left out; the other entries stay.
std::vector<tsHamburgerEntry> tHamburgerMenuPlan(CZVWindowBase* section) {
  const uint32_t snapshots = GetUIInt(L"Snapshots");
  const uint32_t advanced = GetUIInt(L"AdvancedSearch");
  const uint32_t mainIcons = GetUIInt(L"MainToolbarIconSize");
  const uint32_t previewIcons = GetUIInt(L"PreviewToolbarIconSize");
  tcOptions* store = tOptions();
  const bool forceLowPower = store && store->GetBool(L"/App", L"ForceLowPowerMode", false);
  const bool server = ServerRunning();

  std::vector<tsHamburgerEntry> plan;
  plan.push_back(Submenu("QUICK_MENU_SNAPSHOTS",
                         {Check("quick.snapshots.on", snapshots == 0), Check("quick.snapshots.hide", snapshots == 1),
                          Check("quick.snapshots.reduced", snapshots == 3)}));
  plan.push_back(Submenu("QUICK_MENU_ADVANCED_SEARCH",
                         {Check("quick.advanced_search.on", advanced == 0),
                          Check("quick.advanced_search.hide", advanced == 1)}));
  plan.push_back(Separator());
  // Default is defined as "neither 16 nor 32", so one of the three is checked for whatever number
  // is stored: 32 checks the last, 0 or 24 the first.
  plan.push_back(Submenu("QUICK_MENU_MAIN_ICONS", {Check("quick.main_icons.default", mainIcons != 16 && mainIcons != 32),
                                                      Check("quick.main_icons.16", mainIcons == 16),
                                                      Check("quick.main_icons.32", mainIcons == 32)}));
  plan.push_back(Submenu("QUICK_MENU_PREVIEW_ICONS",
                         {Check("quick.preview_icons.default", previewIcons != 16 && previewIcons != 32),
                          Check("quick.preview_icons.16", previewIcons == 16),
                          Check("quick.preview_icons.32", previewIcons == 32)}));
  plan.push_back(Separator());
  plan.push_back(Entry("quick.preview.refresh_all"));
  // The preview's own print (its configuration menu's, its view's context
  // menu's), declared with the window's commands: there only with one.
  if (section) plan.push_back(EntryOf(kPreviewPrintCommand, loc::Tr("QUICK_PREVIEW_PRINT")));
  // These stay in the plan even without a section window; their needsWindow flag makes the
  // registry refuse them then.
  for (const char* preview : {"quick.preview.copy", "quick.preview.view_source", "quick.preview.dev_tools"})
    plan.push_back(Entry(preview));
  plan.push_back(Separator());
  plan.push_back(Check("quick.html_audio_tags", tApp()->Switches().bNewHTMLAudioTags));
  plan.push_back(Separator());
  plan.push_back(Check("quick.low_power", tApp()->Switches().bLowPowerMode));
  plan.push_back(Check("quick.force_low_power", forceLowPower));
  plan.push_back(Separator());
  plan.push_back(Submenu("QUICK_MENU_AI", {Entry("quick.ai.chat_page")}));
  // While a server runs, both start entries carry the check mark, as they lead to the same state.
  // Stop is a plain entry without a check state.
  plan.push_back(Submenu("QUICK_MENU_SERVER", {Check("quick.server.start", server),
                                                            Check("quick.server.quick_start", server),
                                                            Entry("quick.server.stop")}));
  plan.push_back(Submenu("QUICK_MENU_XML",
                         {Check("quick.xml_auto_create", tApp()->Switches().bParseAutoCreateElements)}));
  plan.push_back(Separator());
  plan.push_back(Check("quick.all_sections", tApp()->Switches().bAllSections));
  plan.push_back(Separator());
  if (tcSectionWindowOps* w = tSectionOps(section)) {
    tsHamburgerEntry tree;
    tree.m_eKind = tsHamburgerEntry::kTreeViewItems;
    tree.m_sLabel = loc::Tr("SECTION_MENU_TREE_MINI_CONFIG");
    // Fills the item list in place, so it has to come before the entry is moved into the plan.
    w->PopulateMenuMiniConfigTreeView(tree.m_aItems);
    plan.push_back(std::move(tree));
    // Just a kind and a label: unlike the tree-view entry it brings no items, and whoever builds
    // the menu has to supply its content.
    tsHamburgerEntry attributes;
    attributes.m_eKind = tsHamburgerEntry::kAttributesMenu;
    attributes.m_sLabel = loc::Tr("SECTION_MENU_ATTRIBUTES_AND_TOOLS");
    plan.push_back(std::move(attributes));
  }
  return plan;
}

namespace {

// The registered commands' owner: the quick settings outlive any window.
const char kQuickSettingsOwner = 0;

}  // namespace

void tRegisterQuickSettingsCommands(tcCommandRegistry& registry) {
  // Dropping the owner's earlier commands first makes a repeated call replace them instead of
  // adding to them. The owner is identified by the address of the constant, not by its value.
  registry.RemoveOwner(&kQuickSettingsOwner);
  tcCommandDeclarations d(registry, &kQuickSettingsOwner);
  for (const tsQuickSetting& q : kQuickSettings) {
    d.Add(q.name).LookedUp(tFromUTF8(q.label), q.help ? tFromUTF8(q.help) : std::wstring());
    if (q.needsWindow) d.Needs(teCommandNeed::SectionWindow);
    if (q.when) d.When(q.when);
    // The condition's address tells the two start commands from the rest, so they alone get the
    // refusal text. Stop has a condition too, but ServerRunning, and gets none. A new start
    // command must use the same condition to be included.
    if (q.when == &NoServerRunning) d.RefusedWith(&ServerStartRefusal);
    // The pointer is copied so that the lambda holds the handler itself and not a reference to the
    // loop variable. The lambda also drops the integer argument, which the handlers don't take.
    void (*run)(const tsCommandContext&) = q.run;
    d.Run([run](const tsCommandContext& context, int) { run(context); });
  }
  // Registered by hand because it has no row in the table; Entry would not find it. The empty
  // handler makes choosing it a valid command without effect.
  d.Add(kQuickSettingsCancel).LookedUp(L"DIALOG_CANCEL").Run([](const tsCommandContext&, int) {});
}
