#include "frame/ui/StartPage.h"

#include <wx/sizer.h>

#include "app/RecentDocuments.h"
#include "common/CommandRegistry.h"
#include "common/HtmlPages.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "frame/Help.h"
#include "frame/MenuPlan.h"
#include "frame/StartPage.h"
#include "frame/ui/FrameWindow.h"

wxBEGIN_EVENT_TABLE(CStartPage, wxPanel)
wxEND_EVENT_TABLE()

namespace {

// The view calls a plain function, so the page travels along as owner. The cast is unchecked:
// owner must be null or a CStartPage.
bool StartPageLink(void* owner, const wchar_t* link) {
  return owner && static_cast<CStartPage*>(owner)->OnLinkClicked(link);
}

// Documents open once the link callback has returned (opening runs its own
// dialogs and replaces what the view shows), in the main window the page
// is in (null: none), not in the one made last; nothing opens once that
// window has gone (its pending calls go with it).
void OpenLater(CFrameWindow* frame, const std::wstring& entry, bool addToRecent) {
  if (frame)
    frame->CallAfter([frame, entry, addToRecent] { frame->Documents().OpenDocument(entry, false, addToRecent); });
}

}  // namespace

CStartPage::CStartPage(wxWindow* parent, const tcIORegistry& formats, wxWindowID id, const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, size, wxBORDER_SIMPLE), m_Formats(formats) {
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  m_pView = CreateHTMLWindow(this, this, &StartPageLink, nullptr, -1);
  sizer->Add(m_pView->GetWindow(), 1, wxEXPAND | wxALL, 0);

  tsBackupActions& backups = m_BackupManager.Actions();
  backups.openNoRecent = [this](const std::wstring& entry) { OpenLater(tFrameWindowOf(this), entry, false); };
  backups.openFolder = [](const std::wstring& folder) { tShellExecuteW(folder); };
  backups.runCommand = [](const std::string& name) { tCommands().Post(name, true); };

  UpdateHTML();
  SetSizer(sizer);
  Move(0, 0);
}

CStartPage::~CStartPage() { DeleteHTMLWindow(m_pView); }

void CStartPage::UpdateHTML() {
  tsStartPageData d;
  d.nSelected = m_nSelected;
  d.sDataPath = g_AppFolders.sDataPath;
  d.sAppDataPath = g_AppFolders.sAppDataPath;
  for (unsigned i = 0; i < m_Formats.GetNumIO(); ++i) {
    const tGUID type = m_Formats.GetIOType((int)i);
    // "Open: <type>": a type named for opening does not say it twice.
    if (m_Formats.GetIOFlags(type) & IOFLAG_OPEN) d.openTypes.push_back({tIOMenuName(m_Formats.GetIOName(type)), type});
  }
  // The recent files of the main window the page is in.
  if (CFrameWindow* frame = tFrameWindowOf(this)) d.recent = frame->Documents().Recent().Entries();
  if (m_nSelected == START_SAMPLES) d.samples = tFindSampleDocuments({g_AppFolders.sAppPath, g_AppFolders.sAppDataPath});
  // The links show the texts their commands declare, the page's own among them.
  tcCommandRegistry& registry = tCommands();
  tDeclareStartPageLinks(registry);
  if (m_nSelected == START_BACKUPS) m_BackupManager.GeneratePage(d.sBackupsPage, registry);
  if (m_nSelected == START_HELP)
    d.webItems = {{tHelpPageAddress(kHelpPageChangeLog), "STARTPAGE_HELP_CHANGELOG", ""},
                  {tHelpPageAddress(kHelpPageWebsite), "", "help.website"},
                  {tHelpPageAddress(kHelpPageAIArticle), "STARTPAGE_HELP_AI_ARTICLE", ""},
                  {tHelpPageAddress(kHelpPageLua), "STARTPAGE_HELP_LUA", ""},
                  {tHelpPageAddress(kHelpPageLuaSamples), "STARTPAGE_HELP_LUA_SAMPLES", ""}};
  m_sPage = tStartPageHTML(d, registry);
  SetHtml(m_sPage);
}

void CStartPage::SetHtml(const std::string& page8) {
  if (m_pView) m_pView->SetPage8(page8);
}

void CStartPage::UpdateAndCentre() {
  UpdateHTML();
  Centre(wxBOTH);
}

void CStartPage::ResizeHTMLView() {
  if (!m_pView) return;
  const wxSize size = GetClientSize();
  m_pView->SetSize(0, 0, size.GetWidth(), size.GetHeight());
}

bool CStartPage::OnLinkClicked(const wchar_t* link) {
  if (!link) return false;
  // The commands its links post run for the main window this page is in.
  tcCommandRegistry::tcHostScope host(tCommands(), tFrameWindowOf(this));
  tsStartPageActions a;
  a.commonLink = [](const std::wstring& l) { return tHandleCommonLink(l); };
  // The command runs once the link's callback has returned.
  a.runCommand = [](const std::string& name) { tCommands().Post(name, true); };
  a.runStored = [](int number) { tCommands().PostStored(number, true); };
  // An interface's method, as older pages name a command: the method's
  // command, once the link's callback has returned.
  a.callInterface = [](const std::string& iface, const std::string& method) {
    tcCommandRegistry& registry = tCommands();
    std::wstring rest;
    bool prefixed = false;
    const tsCommand* command = registry.FindMethod(iface, method, &rest, &prefixed);
    if (!command) {
      kwLog(L"Start page: no command of %hs.%hs", iface.c_str(), method.c_str());
      return;
    }
    registry.Post(command->name, tsCommandArguments(prefixed ? std::vector<std::wstring>{rest} : std::vector<std::wstring>()),
                  true, nullptr);
  };
  a.openType = [this](const tGUID& type) {
    if (CFrameWindow* frame = tFrameWindowOf(this)) frame->CallAfter([frame, type] { frame->Documents().DoFileOpen(type); });
  };
  a.openRecent = [this](const std::wstring& entry) { OpenLater(tFrameWindowOf(this), entry, true); };
  a.userGuide = &tOnUserGuide;
  a.faq = &tOnFAQ;
  a.videos = &tOnHelpVideos;
  a.support = &tOnSupport;
  a.openBrowser = [](const std::wstring& url) { tShellExecute(url); };
  bool rebuild = false;
  const bool handled = tStartPageLink(link, m_nSelected, rebuild, a, m_BackupManager);
  if (rebuild) UpdateHTML();
  return handled;
}

// ---------------------------------------------------------------- main window

