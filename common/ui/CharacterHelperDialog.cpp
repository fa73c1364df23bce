/*
 * Shows a character page that follows what is typed in three fields. Only the text field builds
 * the page: the code and name fields write their result into it, and the text event this raises
 * calls UpdateHTML. Clicks in the page go to OnLink, which opens an address, or copies text when
 * tCharHelperLink supplies some. One global pointer tracks the current window;
 * tShowCharacterHelper replaces it and the destructor clears it.
 */
#include "common/ui/CharacterHelperDialog.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "common/CharHelper.h"
#include "common/PageHeader.h"
#include "fendcore/app/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Shell.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/unicode/Fonts.h"

namespace {
// Does not own the window: wxWidgets deletes it after Destroy, and the destructor resets this
// pointer if it still refers to that window.
CDlgCharacterHelper* g_pHelper = nullptr;

wxString Loc(const char* key) { return wxString(g_LocEngine.FindTranslation(key)); }

// The page view; links go to the window first.
class tcCharHelperView : public wxHtmlWindow {
 public:
  tcCharHelperView(CDlgCharacterHelper* owner) : wxHtmlWindow(owner, wxID_ANY), m_pOwner(owner) {}
  // OnLink's true means the click is dealt with. Only a refused link reaches the base class, which
  // would load it as a page into this view.
  void OnLinkClicked(const wxHtmlLinkInfo& link) override {
    if (!m_pOwner->OnLink(link.GetHref().ToStdWstring())) wxHtmlWindow::OnLinkClicked(link);
  }

 private:
  CDlgCharacterHelper* m_pOwner;
};
}  // namespace

wxBEGIN_EVENT_TABLE(CDlgCharacterHelper, wxDialog)
  EVT_TEXT(CDlgCharacterHelper::ID_TEXT, CDlgCharacterHelper::OnTextText)
  EVT_TEXT(CDlgCharacterHelper::ID_CODES, CDlgCharacterHelper::OnTextCodes)
  EVT_TEXT(CDlgCharacterHelper::ID_SEARCH, CDlgCharacterHelper::OnTextSearch)
wxEND_EVENT_TABLE()

CDlgCharacterHelper::CDlgCharacterHelper(wxWindow* parent, int left, int top, int width, int height,
                                         const std::wstring& initialText)
    : wxDialog(parent, wxID_ANY, Loc("CHARACTER_TITLE"), wxDefaultPosition, wxSize(width, height),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX) {
  tcDebugInfo scope("CDlgCharacterHelper::CDlgCharacterHelper");
  kwLog(L"CDlgCharacterHelper::CDlgCharacterHelper");
  const std::wstring icon = tPathCombine(g_sDataPath, L"Images/Menu/Character.png");
  if (tFileExists(icon)) {
    // Silences wxWidgets' own error messages until the end of this block, so an unreadable icon
    // file does not bring up a message; the dialog simply keeps its default icon.
    wxLogNull quiet;
    wxIcon ico;
    ico.LoadFile(icon, wxBITMAP_TYPE_PNG);
    if (ico.IsOk()) SetIcon(ico);
  }

  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  // Adds each field to the sizer as it is made, so the order of these calls is the order on screen
  // and each label must be added just before its field.
  auto field = [&](wxWindowID id) {
    wxTextCtrl* t = new wxTextCtrl(this, id);
    sizer->Add(t, 0, wxEXPAND | wxALL, 2);
    return t;
  };
  sizer->Add(new wxStaticText(this, wxID_ANY, Loc("CHARACTER_ENTER")), 0, wxEXPAND | wxALL, 2);
  m_pText = field(ID_TEXT);
  sizer->Add(new wxStaticText(this, wxID_ANY, Loc("CHARACTER_ENTERBYCODE")), 0, wxEXPAND | wxALL, 2);
  m_pCodes = field(ID_CODES);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Search [Name]"), 0, wxEXPAND | wxALL, 2);
  m_pSearch = field(ID_SEARCH);
  m_pView = new tcCharHelperView(this);
  sizer->Add(m_pView, 1, wxEXPAND | wxALL, 0);
  sizer->Add(new wxButton(this, wxID_OK, Loc("DIALOG_CLOSE")), 0, wxALIGN_CENTER | wxALL, 2);
  SetSizer(sizer);
  // One negative coordinate is enough to centre the dialog; tShowCharacterHelper passes -1 for
  // both.
  if (left < 0 || top < 0)
    Centre(wxBOTH);
  else
    Move(left, top);

  // Must come after m_pView is created: SetValue runs OnTextText at once, and that fills the view.
  // Without a text no event comes, so the page is built directly.
  if (!initialText.empty())
    m_pText->SetValue(initialText);  // raises the text event, which builds the page
  else
    UpdateHTML(nullptr);
}

CDlgCharacterHelper::~CDlgCharacterHelper() {
  tcDebugInfo scope("CDlgCharacterHelper::~CDlgCharacterHelper");
  // wxWidgets may delete a destroyed window later, when its replacement is already registered. The
  // comparison keeps the old window from clearing the new one's pointer.
  if (g_pHelper == this) g_pHelper = nullptr;
}

// Null means that no text was given at the start. A field the user empties arrives as an empty
// string instead, and both are passed on as they are.
void CDlgCharacterHelper::UpdateHTML(const std::wstring* text) {
  const char* body = kwFontExists(L"Arial Unicode MS")
                         ? "style=\"font-family: Arial Unicode MS,Arial,Verdana;font-size:1em\""
                         : "style=\"font-family: Arial,Verdana;font-size:1em\"";
  std::string page;
  tHTMLPageHeaderWithStyles(page, nullptr, false, body, "000000", "FFFFFF",
                            "table.chartool{padding:3px;box-shadow:1px 1px 4px #808080;}\r\n", nullptr, nullptr);
  page += tToUTF8(tCharHelperBodyHTML(text));
  tcDebugInfo scope("CDlgCharacterHelper::SetHtml");
  m_sPage = page;
  m_pView->SetPage(wxString::FromUTF8(page));
}

bool CDlgCharacterHelper::OnLink(const std::wstring& link) {
  if (link.empty()) return false;
  kwLog(L"CHARHELPER:LINK:%ls", link.c_str());
  static const std::wstring kOpen = L"plov://openlink:";
  if (link.compare(0, kOpen.size(), kOpen) == 0) {
    const std::wstring rest = link.substr(kOpen.size());
    tShellExecute(rest.compare(0, 8, L"https://") == 0 ? rest : L"http://" + rest);
    return true;
  }
  std::wstring copy;
  if (!tCharHelperLink(link, copy)) return false;
  // The clipboard takes ownership of the data object, so it is not deleted here. If the clipboard
  // can't be opened nothing is copied, but the link still counts as handled.
  if (!copy.empty() && wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(copy));
    wxTheClipboard->Close();
  }
  return true;
}

void CDlgCharacterHelper::OnTextText(wxCommandEvent& event) {
  const std::wstring text = event.GetString().ToStdWstring();
  UpdateHTML(&text);
}

void CDlgCharacterHelper::OnTextCodes(wxCommandEvent&) {
  // SetValue, unlike ChangeValue, raises the text event, and the page is rebuilt through that.
  m_pText->SetValue(tCharCodesToText(m_pCodes->GetValue().ToStdWstring()));
}

void CDlgCharacterHelper::OnTextSearch(wxCommandEvent&) {
  wxBusyCursor busy;
  // Unicode character names are written in capitals, so the typed text is upper-cased before the
  // search.
  m_pText->SetValue(tCharNameSearchText(m_pSearch->GetValue().Upper().ToStdWstring(), 1000));
}

// An open helper is not reused: it is destroyed and a new one is made with the given text and
// size. The dialog is modeless, so this returns while it is still showing.
CDlgCharacterHelper* tShowCharacterHelper(wxWindow* parent, const std::wstring& text, int width, int height) {
  if (g_pHelper) {
    CDlgCharacterHelper* old = g_pHelper;
    g_pHelper = nullptr;
    old->Destroy();
  }
  g_pHelper = new CDlgCharacterHelper(parent, -1, -1, width, height, text);
  g_pHelper->Show();
  return g_pHelper;
}

// Null before the first show and after the window is deleted. The Close button merely hides a
// modeless wxDialog, so the result can be a hidden window.
CDlgCharacterHelper* tGetCharacterHelper() { return g_pHelper; }
