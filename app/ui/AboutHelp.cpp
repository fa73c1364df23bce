/*
 * Builds two dialogs of the same shape: an HTML view that takes the spare height, with one button
 * below it. The About box composes its page from build facts in its constructor and keeps the
 * text, while the help window stays empty until LoadPage or SetHtml is called. Both set up their
 * closing keys through HideOnButton and give their view back in the destructor.
 */
#include "app/ui/AboutHelp.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/version.h>

#include "app/AppStartup.h"
#include "common/AboutPage.h"
#include "common/HtmlPages.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/log/Log.h"

namespace {
// The null test comes first, so a missing link counts as not handled and never reaches
// tHandleCommonLink.
bool OnAboutLink(void*, const wchar_t* link) { return link && tHandleCommonLink(link); }

// The button closes the dialog; so do Enter and Esc wherever the focus is
// (the page view takes the keys otherwise).
void HideOnButton(wxDialog* dlg, int id) {
  dlg->Bind(wxEVT_BUTTON, [dlg](wxCommandEvent&) { tEndDialog(dlg, wxID_OK); }, id);
  // FindWindow sees only existing children, so the button has to be created before HideOnButton is
  // called.
  if (wxButton* b = dynamic_cast<wxButton*>(dlg->FindWindow(id))) b->SetDefault();
  // The char hook reaches the dialog before the focused child handles the key. Skip passes all
  // other keys on; without it the page view could not be scrolled by keyboard.
  dlg->Bind(wxEVT_CHAR_HOOK, [dlg](wxKeyEvent& e) {
    const int k = e.GetKeyCode();
    if (k == WXK_RETURN || k == WXK_NUMPAD_ENTER || k == WXK_ESCAPE)
      tEndDialog(dlg, wxID_OK);
    else
      e.Skip();
  });
}
}  // namespace

CDlgAbout::CDlgAbout(wxWindow* parent, int width, int height)
    : wxDialog(parent, wxID_ANY, wxString(tLoc("ABOUT_TITLE")), wxDefaultPosition, wxSize(width, height),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  kwLog(L"CDlgAbout::CDlgAbout");
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  m_pView = CreateHTMLWindow(this, this, &OnAboutLink, nullptr, -1);
  sizer->Add(m_pView->GetWindow(), 1, wxEXPAND);
  sizer->Add(new wxButton(this, wxID_OK, wxString(tLoc("DIALOG_OK"))), 0, wxALIGN_CENTER | wxALL, 2);
  SetSizer(sizer);
  HideOnButton(this, wxID_OK);

  tsAboutFacts facts;
  facts.sAppName = tcApp::GetAppName();
  facts.sVersion = kAppVersion;
  facts.sBuildDate = __DATE__;
  facts.sBuildTime = __TIME__;
  facts.wxMajor = wxMAJOR_VERSION;
  facts.wxMinor = wxMINOR_VERSION;
  facts.wxRelease = wxRELEASE_NUMBER;
#if defined(__clang__)
  // clang defines __GNUC__ too, so it must be tested first or it would be reported as gcc.
  facts.sToolset = "clang " __clang_version__;
#elif defined(__GNUC__)
  facts.sToolset = "gcc " __VERSION__;
#endif
  m_sPage = tBuildAboutPage(facts);
  m_pView->SetPage8(m_sPage);
  CentreOnParent();
}

// The view goes while the dialog is still a live window; the wxDialog destructor, which destroys
// the children, runs after this body.
CDlgAbout::~CDlgAbout() { DeleteHTMLWindow(m_pView); }

CDlgHelp::CDlgHelp(wxWindow* parent, const wchar_t* title, int x, int y, int width, int height)
    : wxDialog(parent, wxID_ANY, wxString(title ? std::wstring(title) : tLoc("HELP_TITLE")), wxDefaultPosition,
               wxSize(width, height),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX) {
  kwLog(L"CDlgHelp::CDlgHelp");
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  m_pView = CreateHTMLWindow(this, nullptr, nullptr, nullptr, -1);
  sizer->Add(m_pView->GetWindow(), 1, wxEXPAND);
  sizer->Add(new wxButton(this, wxID_OK, wxString(tLoc("DIALOG_CLOSE"))), 0, wxALIGN_CENTER | wxALL, 2);
  SetSizer(sizer);
  HideOnButton(this, wxID_OK);
  // One negative coordinate is enough to centre: (-1, 40) ignores the 40, while (0, 0) is a real
  // position.
  if (x < 0 || y < 0) CentreOnParent();
  else Move(x, y);
}

CDlgHelp::~CDlgHelp() { DeleteHTMLWindow(m_pView); }

void CDlgHelp::LoadPage(const wchar_t* page) {
  if (page) m_pView->LoadPage(page);
}

void CDlgHelp::SetHtml(const std::string& page8) { m_pView->SetPage8(page8); }
