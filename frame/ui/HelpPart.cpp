// The help part of the main window: the Help menu's commands, the help and
// About windows, and the replace-as-you-type commands.
#include "frame/ui/HelpPart.h"

#include <wx/menu.h>

#include "app/AppProperties.h"
#include "app/AppStartup.h"
#include "app/Options.h"
#include "app/ReplaceAsYouType.h"
#include "common/HtmlPages.h"
#include "common/UsageLog.h"
#include "app/ui/AboutHelp.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/props/Properties.h"
#include "fendcore/unicode/Fonts.h"
#include "common/CommandIds.h"
#include "frame/Help.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "fendcore/app/AppContext.h"

using namespace frameid;

namespace {

// A new help window, placed by the main window's size, replacing the old.
CDlgHelp* NewHelpWindow(wxWindow* frame, wxWindow*& slot, const std::wstring& title) {
  int w = 0, h = 0;
  frame->GetSize(&w, &h);
  const tsRect r = tHelpWindowRect(w, h);
  // Both help commands share one slot, so opening either replaces the other's window. Destroy()
  // may delete the old window later, but the slot takes the new pointer straight away and does not
  // keep the old one.
  if (slot) slot->Destroy();
  CDlgHelp* dlg = new CDlgHelp(frame, title.c_str(), r.x, r.y, r.w, r.h);
  slot = dlg;
  // Shown while still empty; the caller fills in the page through the returned pointer.
  dlg->Show();
  return dlg;
}

// The program's update check: the updates page for this product and
// version in the browser, which offers the download. Nothing downloaded is
// run by the program itself.
void OpenUpdateCheckPage() {
  const std::wstring base = tHelpPageAddress(kHelpPageUpdates);
  // Without an address the user is told so.
  if (base.empty()) {
    tOpenHelpPage(kHelpPageUpdates);
    return;
  }
  // UNKNOWN is used both when there are no application properties and when they lack this entry,
  // so the address built below always has a name to work with.
  const std::wstring property =
      tAppProperties() ? tAppProperties()->GetValue(L"", L"BrowserCheckForUpdatesName", L"UNKNOWN") : L"UNKNOWN";
  tShellExecute(tCheckForUpdatesURL(base, tCheckForUpdatesName(property, kAppMajorVersion), kAppVersion));
}

// The help part of the main window a command runs for (null: none).
CHelpPart* HelpOf(CFrameWindow* frame) { return frame ? &frame->Help() : nullptr; }

}  // namespace

// Declared once, by the first main window's part, for every main window.
void CHelpPart::Init() {
  if (!Host().DeclaresCommands()) return;
  // The Help menu's commands and the Tools menu's replace-as-you-type items.
  typedef void (CHelpPart::*tHandler)();
  const struct {
    int id;
    const char* name;
    const char* key;
    const wchar_t* icon;
    tHandler handler;
    const char* usage;
  } commands[] = {
      {kHelpUserGuide, "help.user_guide", "MENU_HELP_USERGUIDE", L"Help.png", &CHelpPart::OnHelpUserGuide, "OnHelpUserGuide"},
      {kHelpFAQ, "help.faq", "MENU_HELP_FAQ", L"", &CHelpPart::OnHelpFAQ, "OnHelpFAQ"},
      {kHelpVideos, "help.videos", "MENU_HELP_VIDEOS", L"Videos.png", &CHelpPart::OnHelpVideos, "OnHelpVideos"},
      {kHelpWebsite, "help.website", "MENU_HELP_WEBSITE", L"Website.png", &CHelpPart::OnHelpWeb, "OnHelpWeb"},
      {kHelpSupport, "help.support", "MENU_HELP_SUPPORT", L"", &CHelpPart::OnHelpSupport, "OnHelpSupport"},
      {kHelpUpdates, "help.check_for_updates", "MENU_HELP_UPDATES", L"", &CHelpPart::OnHelpCheckForUpdates,
       "OnHelpCheckForUpdates"},
      {kToolsRAYTHelp, "tools.replace_as_you_type_help", "MENU_TOOLS_RAYTHELP", L"", &CHelpPart::OnToolsShowRAYTHelp,
       "OnToolsShowRAYTHelp"},
  };
  tcCommandDeclarations d(tCommands(), tMainWindowCommandsOwner());
  for (const auto& c : commands) {
    const tHandler handler = c.handler;
    d.Add(c.name, c.id)
        .Label(c.key)
        .Icon(c.icon)
        .Usage(tFrameUsage(c.usage))
        .Run([handler](const tsCommandContext& context, int) {
          if (CHelpPart* p = HelpOf(tCommandFrame(context))) (p->*handler)();
        });
    if (c.id == kHelpUserGuide) d.Tool(c.icon, L"TOOLBAR_USER_GUIDE");
  }
  d.Add("help.about", kAbout).Label("MENU_HELP_ABOUT").Usage(tFrameUsage("OnHelpAbout"));
  d.MakeLabel([] { return loc::TrFill("MENU_HELP_ABOUT", {g_AppFolders.sAppName}); });
  d.Run([](const tsCommandContext& c, int) {
    if (CHelpPart* p = HelpOf(tCommandFrame(c))) p->OnHelpAbout();
  });
  d.Add("tools.replace_as_you_type", kToolsRAYT).Label("MENU_TOOLS_RAYT").Usage(tFrameUsage("OnToolsToggleRAYT"));
  d.Check([] { return tInterfaceOptions().EnableRAYT; }).Run([](const tsCommandContext& c, int) {
    if (CHelpPart* p = HelpOf(tCommandFrame(c))) p->OnToolsToggleRAYT();
  });
  // Help > Auto-update (in the menu only with "/Settings" "AutoUpdate" on):
  // the same update check, under its own usage line.
  d.Add("help.auto_update", kHelpAutoUpdate).Label("MENU_HELP_AUTOUPDATE").Usage(tFrameUsage("OnHelpAutoUpdate"));
  d.Run([](const tsCommandContext&, int) { OpenUpdateCheckPage(); });
}

void CHelpPart::CloseHelpWindows() {
  // The loop goes over the addresses of the two members, so that the members themselves are set to
  // null and a second call finds nothing to destroy.
  for (wxWindow** w : {&m_pHelpWindow, &m_pAboutBox}) {
    if (*w) (*w)->Destroy();
    *w = nullptr;
  }
}

void CHelpPart::OnHelpAbout() {
  tcDebugInfo scope("OnHelpAbout");
  // At most one About box is kept: an earlier one is destroyed and a fresh one built, not brought
  // to the front.
  if (m_pAboutBox) m_pAboutBox->Destroy();
  m_pAboutBox = new CDlgAbout(&Host(), 720, 500);
  m_pAboutBox->Show();
}

void CHelpPart::OnHelpUserGuide() {
  tOnUserGuide();
}

void CHelpPart::OnHelpFAQ() {
  tOnFAQ();
}

void CHelpPart::OnHelpVideos() {
  tOnHelpVideos();
}

void CHelpPart::OnHelpWeb() {
  tOpenHelpPage(kHelpPageWebsite);
}

void CHelpPart::OnHelpSupport() {
  tOnSupport();
}

void CHelpPart::OnHelpCheckForUpdates() { OpenUpdateCheckPage(); }

// Opens the window first and then looks for the topic. A topic that resolves to no target still
// gets a window, with a page saying that there is no help for it.
void CHelpPart::ShowHelp(const std::wstring& page) {
  tcDebugInfo scope("CFrameWindow::ShowHelp");
  // The title reuses the Help menu's translated label, with the codes that only make sense in a
  // menu taken out.
  CDlgHelp* dlg = NewHelpWindow(&Host(), m_pHelpWindow, tStripMenuCodes(g_LocEngine.FindTranslation("MENU_HELP")));
  const std::wstring target = tHelpTopicTarget(page, g_AppFolders.sDataPath);
  if (target.empty())
    dlg->SetHtml(tNoHelpPage(page));
  else
    dlg->LoadPage(target.c_str());
}

void CHelpPart::OnToolsToggleRAYT() {
  tInterfaceOptions().EnableRAYT = !tInterfaceOptions().EnableRAYT;
  // Saved at once, so the choice does not depend on the program closing normally.
  SaveOptions();
}

void CHelpPart::OnToolsShowRAYTHelp() {
  CDlgHelp* dlg = NewHelpWindow(&Host(), m_pHelpWindow, g_LocEngine.FindTranslation("RAYT_HELP_TITLE"));
  const std::wstring faces =
      kwFontExists(L"Arial Unicode MS") ? L"Arial Unicode MS,Arial,Times New Roman" : L"Arial,Times New Roman";
  dlg->SetHtml(tRAYTHelpPage(tInterfaceOptions().m_aRAYT, g_LocEngine.FindTranslation("APPLICATION_NAME"), faces,
                             tApp()->Switches().nWebLayoutEngine != 0,
                             tOwnRAYTFolder(tGetDefaultAppDocumentsFolder())));
}
