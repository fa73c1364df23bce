/*
 * Shows a page about the characters in a text and rebuilds it as the user types. The text field is
 * the single source of the page: the code and search fields only convert their input and write the
 * result into it, and its text event then calls UpdateHTML. Clicks in the page come back through
 * LinkCallback to OnLink. A file-wide pointer holds the current window, which tShowCharacterHelper
 * replaces and the destructor clears.
 */
#include "app/ui/CharacterHelperDialog.h"

#include <wx/button.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "common/CharHelper.h"
#include "common/Clipboard.h"
#include "common/HtmlPages.h"
#include "common/PageHeader.h"
#include "common/ui/HtmlProvider.h"
#include "common/ui/TextCtrl.h"
#include "app/InterfaceFonts.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/unicode/Fonts.h"

namespace {
// The one character helper open in the process, if any.
CDlgCharacterHelper* g_pHelper = nullptr;

using loc::Tr;

// The owner is the dialog that the constructor hands to CreateHTMLWindow along with this function.
// A null link becomes an empty string, which OnLink refuses.
bool LinkCallback(void* owner, const wchar_t* link) {
  return static_cast<CDlgCharacterHelper*>(owner)->OnLink(link ? std::wstring(link) : std::wstring());
}
}  // namespace

CDlgCharacterHelper::CDlgCharacterHelper(wxWindow* parent, int left, int top, int width, int height,
                                         const std::wstring& initialText)
    : wxDialog(parent, wxID_ANY, Tr("CHARACTER_TITLE"), wxDefaultPosition, wxSize(width, height),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX) {
  tcDebugInfo scope("CDlgCharacterHelper::CDlgCharacterHelper");
  kwLog(L"CDlgCharacterHelper::CDlgCharacterHelper");
  const std::wstring icon = tPathCombine(g_AppFolders.sDataPath, L"Images/Menu/Character.png");
  if (tFileExists(icon)) {
    // Keeps wxWidgets from reporting a picture that does not load; the window then goes without
    // its own icon.
    wxLogNull quiet;
    wxIcon ico;
    ico.LoadFile(icon, wxBITMAP_TYPE_PNG);
    if (ico.IsOk()) SetIcon(ico);
  }

  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  // Makes one input line, ties its text event to the given method and adds it to the sizer, so the
  // order of the calls below is the order on screen.
  auto field = [&](void (CDlgCharacterHelper::*onText)(wxCommandEvent&)) {
    wxTextCtrl* t = new CTextCtrl(this, wxID_ANY, false, wxEmptyString, UI_ID_DEFAULT, wxDefaultPosition, wxDefaultSize,
                                  false, false, nullptr, 0);
    t->Bind(wxEVT_TEXT, onText, this);
    sizer->Add(t, 0, wxEXPAND | wxALL, 2);
    return t;
  };
  sizer->Add(new wxStaticText(this, wxID_ANY, Tr("CHARACTER_ENTER")), 0, wxEXPAND | wxALL, 2);
  m_pText = field(&CDlgCharacterHelper::OnTextText);
  sizer->Add(new wxStaticText(this, wxID_ANY, Tr("CHARACTER_ENTERBYCODE")), 0, wxEXPAND | wxALL, 2);
  m_pCodes = field(&CDlgCharacterHelper::OnTextCodes);
  // This label is the same in every language.
  sizer->Add(new wxStaticText(this, wxID_ANY, wxT("Search [Name]")), 0, wxEXPAND | wxALL, 2);
  m_pSearch = field(&CDlgCharacterHelper::OnTextSearch);
  m_pView = CreateHTMLWindow(this, this, LinkCallback, nullptr, -1);
  sizer->Add(m_pView->GetWindow(), 1, wxEXPAND | wxALL, 0);
  sizer->Add(new wxButton(this, wxID_OK, Tr("DIALOG_CLOSE")), 0, wxALIGN_CENTER | wxALL, 2);
  SetSizer(sizer);
  if (left < 0 || top < 0)
    Centre(wxBOTH);
  else
    Move(left, top);

  // Has to come after the view is made: both branches end in UpdateHTML, which uses m_pView
  // without a test.
  if (!initialText.empty())
    m_pText->SetValue(initialText);  // raises the text event, which builds the page
  else
    UpdateHTML(nullptr);
}

CDlgCharacterHelper::~CDlgCharacterHelper() {
  tcDebugInfo scope("CDlgCharacterHelper::~CDlgCharacterHelper");
  // The view is released here, while the dialog it was created in still exists; the base class
  // destructor runs later.
  if (m_pView) DeleteHTMLWindow(m_pView);
  // A replaced window can be destroyed after its successor is stored in g_pHelper, so the pointer
  // is cleared only if it still means this window.
  if (g_pHelper == this) g_pHelper = nullptr;
}

// Puts the page header and the body for the text into one UTF-8 string, keeps a copy in m_sPage
// and hands it to the view. The wide-coverage font leads the font list only where it is installed.
// A null text comes from the constructor; a field the user has emptied arrives as an empty string
// instead.
void CDlgCharacterHelper::UpdateHTML(const std::wstring* text) {
  const char* body = kwFontExists(L"Arial Unicode MS")
                         ? "style=\"font-family: Arial Unicode MS,Arial,Verdana;font-size:1em\""
                         : "style=\"font-family: Arial,Verdana;font-size:1em\"";
  std::string page;
  tHTMLPageHeader(page, nullptr, false, body, "000000", "FFFFFF",
                            "table.chartool{padding:3px;box-shadow:1px 1px 4px #808080;}\r\n", nullptr, nullptr);
  page += tToUTF8(tCharHelperBodyHTML(text));
  tcDebugInfo scope("CDlgCharacterHelper::SetHtml");
  m_sPage = page;
  m_pView->SetPage8(page);
}

bool CDlgCharacterHelper::OnLink(const std::wstring& link) {
  if (link.empty()) return false;
  kwLog(L"CHARHELPER:LINK:%ls", link.c_str());
  // Links common to the program's pages are tried first; what they do not take goes to the
  // character page's own handler, which is given the clipboard function to copy with.
  if (tHandleCommonLink(link)) return true;
  tsCharHelperPage page([](const std::wstring& text) { tCopyTextToClipboard(text); });
  return tCharHelperLink(link, page);
}

void CDlgCharacterHelper::OnTextText(wxCommandEvent& event) {
  const std::wstring text = event.GetString().ToStdWstring();
  UpdateHTML(&text);
}

void CDlgCharacterHelper::OnTextCodes(wxCommandEvent&) {
  // SetValue raises the text event, so OnTextText builds the page from the converted codes.
  // Whatever stood in the text field is overwritten.
  m_pText->SetValue(tCharCodesToText(m_pCodes->GetValue().ToStdWstring()));
}

void CDlgCharacterHelper::OnTextSearch(wxCommandEvent&) {
  wxBusyCursor busy;
  // The name is upper-cased before the search, so the user may type it in either case. The page
  // follows through the text event, as for the codes.
  m_pText->SetValue(tCharNameSearchText(m_pSearch->GetValue().Upper().ToStdWstring(), 1000));
}

CDlgCharacterHelper* tShowCharacterHelper(wxWindow* parent, const std::wstring& text, int width, int height) {
  if (g_pHelper) {
    CDlgCharacterHelper* old = g_pHelper;
    // Cleared before the new window is stored: Destroy on a dialog may delete it only later, from
    // the event loop, and until then nobody should get the old window from tGetCharacterHelper.
    g_pHelper = nullptr;
    old->Destroy();
  }
  g_pHelper = new CDlgCharacterHelper(parent, -1, -1, width, height, text);
  g_pHelper->Show();
  return g_pHelper;
}

CDlgCharacterHelper* tGetCharacterHelper() { return g_pHelper; }
