#include "common/Services.h"
#include "common/ui/SmallDialogs.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "common/ui/DialogHelpers.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/TextWrap.h"
#include "fendcore/log/Log.h"
#include "fendcore/loc/Localisation.h"

namespace {
wxBitmap LoadPNG(const std::wstring& path) {
  wxImage image;
  if (tFileExists(path)) {
    wxLogNull quiet;
    image.LoadFile(wxString(path), wxBITMAP_TYPE_PNG);
  }
  return image.IsOk() ? wxBitmap(image) : wxBitmap();
}
}  // namespace

// ---------------------------------------------------------------------------
// Logon
// ---------------------------------------------------------------------------
CDlgLogon::CDlgLogon(wxWindow* parent, const wchar_t* userName, const wchar_t* password, const wchar_t* title,
                     int buttonStyle)
    : wxDialog(parent, wxID_ANY, wxString(tLoc("LOGON_TITLE")), wxDefaultPosition, wxSize(420, 230)) {
  wxBoxSizer* main = new wxBoxSizer(wxVERTICAL);
  // What the logon is for, where the caller says more than "Log on" (the
  // document in a database file it replaces, say): in the dialog, on as
  // many lines as its width needs, a long path broken where it must be,
  // under the short title, which a window manager's title bar never cuts.
  const std::wstring asked = title ? title : L"";
  if (!asked.empty() && asked != tLoc("LOGON_TITLE")) {
    // As wide as the fields' column beside the picture, about.
    const int room = 400;
    wxStaticText* prompt = new wxStaticText(this, wxID_ANY, wxString());
    wxClientDC dc(prompt);
    dc.SetFont(prompt->GetFont());
    std::wstring shown;
    for (const std::wstring& line :
         tWrapToRoom(asked, room, [&dc](const std::wstring& s) { return dc.GetTextExtent(wxString(s)).x; }))
      shown += (shown.empty() ? L"" : L"\n") + line;
    prompt->SetLabelText(wxString(shown));
    main->Add(prompt, 0, wxALL, 10);
  }
  wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
  // The picture where the installation has it; without it no empty room
  // beside the fields.
  const wxBitmap picture = LoadPNG(g_AppFolders.sDataPath + L"/Images/CrystalProject/48x48/apps/password.png");
  if (picture.IsOk()) row->Add(new wxStaticBitmap(this, wxID_ANY, picture), 0, wxALL, 2);
  wxBoxSizer* col = new wxBoxSizer(wxVERTICAL);
  col->Add(new wxStaticText(this, wxID_ANY, wxString(tLoc("LOGON_USERNAME"))), 0, wxALL, 2);
  m_pUserName = new wxTextCtrl(this, SmallDialogId(ID_LOGON_USERNAME), wxString(userName ? userName : L""));
  col->Add(m_pUserName, 0, wxEXPAND | wxALL, 2);
  col->Add(new wxStaticText(this, wxID_ANY, wxString(tLoc("LOGON_PASSWORD"))), 0, wxALL, 2);
  m_pPassword = new wxTextCtrl(this, SmallDialogId(ID_LOGON_PASSWORD), wxString(password ? password : L""), wxDefaultPosition,
                               wxDefaultSize, wxTE_PASSWORD);
  col->Add(m_pPassword, 0, wxEXPAND | wxALL, 2);
  // The fields line up with the buttons below them
  // (they ran to the dialog's right edge).
  row->Add(col, 1, wxEXPAND | wxLEFT | wxRIGHT, 18);
  main->Add(row, 1, wxEXPAND);
  main->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 10);
  if (wxSizer* buttons = CreateButtonSizer(buttonStyle & (wxOK | wxCANCEL))) main->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizer(main);
  tFitToMinSize(this, 420, 230);
  Centre();
  Raise();
  if (userName && *userName) {
    m_pInitialFocus = m_pPassword;
    m_pPassword->SetFocus();
    if (password && *password) m_pPassword->SelectAll();
  } else {
    m_pInitialFocus = m_pUserName;
    m_pUserName->SetFocus();
  }
  Bind(wxEVT_BUTTON, &CDlgLogon::OnOK, this, wxID_OK);
}

CDlgLogon::~CDlgLogon() { WipePassword(); }

void CDlgLogon::OnOK(wxCommandEvent&) {
  m_sUserName = m_pUserName->GetValue();
  m_sPassword = m_pPassword->GetValue();
  tEndDialog(this, wxID_OK);
}

void CDlgLogon::WipePassword() {
  for (size_t i = 0; i < m_sPassword.length(); ++i) m_sPassword[i] = 'D';
  m_pPassword->ChangeValue(m_sPassword);
}

bool GetUserNameAndPassword(wxWindow* parent, wxString& userName, wxString& password, const wchar_t* title) {
  kwLog(L"GetUserNameAndPassword");
  CDlgLogon dlg(parent, userName.wc_str(), password.wc_str(), title, wxOK | wxCANCEL);
  if (dlg.ShowModal() != wxID_OK) return false;
  userName = dlg.m_sUserName;
  password = dlg.m_sPassword;
  dlg.WipePassword();
  wxMilliSleep(20);
  return true;
}

// ---------------------------------------------------------------------------
// Folder chooser
// ---------------------------------------------------------------------------
CDlgSelectDirectory::CDlgSelectDirectory(wxWindow* parent, const std::vector<wxString>& options,
                                         const wxString& folder)
    : wxDialog(parent, wxID_ANY, wxString(tLoc("DLG_CHOOSE_A_FOLDER")), wxDefaultPosition, wxSize(500, 200),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  kwLog(L"CDlgSelectDirectory::CDlgSelectDirectory");
  wxBoxSizer* main = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer* row1 = new wxBoxSizer(wxHORIZONTAL);
  m_pFolder = new wxTextCtrl(this, SmallDialogId(ID_SELECTDIR_FOLDER), wxString(), wxDefaultPosition, wxSize(300, -1));
  row1->Add(m_pFolder, 1, wxEXPAND | wxALL, 2);
  row1->Add(new wxButton(this, SmallDialogId(ID_SELECTDIR_BROWSE), wxString(tLoc("FILE_BROWSE"))), 0, wxALL, 2);
  main->Add(row1, 0, wxEXPAND);
  wxBoxSizer* row2 = new wxBoxSizer(wxHORIZONTAL);
  m_pChoice = new wxChoice(this, wxID_ANY);
  for (const wxString& o : options) m_pChoice->Append(o);
  if (!options.empty()) m_pChoice->SetSelection(0);
  row2->Add(m_pChoice, 1, wxEXPAND | wxALL, 2);
  m_pRecursive = new wxCheckBox(this, wxID_ANY, wxString(tLoc("FOLDER_RECURSIVE")));
  m_pRecursive->SetValue(true);
  row2->Add(m_pRecursive, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  main->Add(row2, 0, wxEXPAND);
  // The buttons right below the choices, a line between: at a fixed
  // height the form showed a blank band above them.
  main->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 2);
  m_pOK = new wxButton(this, wxID_OK, wxString(tLoc("DIALOG_OK")));
  m_pOK->Enable(false);
  main->Add(tDialogButtonRow({m_pOK, new wxButton(this, wxID_CANCEL, wxString(tLoc("DIALOG_CANCEL")))}), 0,
            wxEXPAND | wxALL, 2);
  SetSizer(main);
  tFitToMinSize(this, GetSize().x, 0);
  Centre();
  m_pFolder->Bind(wxEVT_TEXT, &CDlgSelectDirectory::OnDirectoryChange, this);
  Bind(wxEVT_BUTTON, &CDlgSelectDirectory::OnBrowse, this, SmallDialogId(ID_SELECTDIR_BROWSE));
  m_pFolder->SetValue(folder);  // runs the folder check
  m_pOK->Enable(wxDirExists(folder));
}

CDlgSelectDirectory::~CDlgSelectDirectory() { kwLog(L"CDlgSelectDirectory::~CDlgSelectDirectory"); }

wxString CDlgSelectDirectory::GetDirectory() const { return m_pFolder->GetValue(); }
wxString CDlgSelectDirectory::GetChoiceSelection() const {
  return m_pChoice->GetSelection() == wxNOT_FOUND ? wxString() : m_pChoice->GetStringSelection();
}
bool CDlgSelectDirectory::GetRecursive() const { return m_pRecursive->GetValue(); }

void CDlgSelectDirectory::OnDirectoryChange(wxCommandEvent&) {
  kwLog(L"CDlgSelectDirectory::OnDirectoryChange");
  wxString dir = m_pFolder->GetValue();
  m_pOK->Enable(!dir.empty() && wxDirExists(dir));
}

void CDlgSelectDirectory::OnBrowse(wxCommandEvent&) {
  kwLog(L"CDlgSelectDirectory::OnBrowse");
  const std::wstring folder = tFileChoosers().Folder(loc::Tr("DLG_CHOOSE_A_FOLDER"), m_pFolder->GetValue().ToStdWstring(), this);
  if (!folder.empty()) m_pFolder->SetValue(folder);
}

// ---------------------------------------------------------------------------
// Search box
// ---------------------------------------------------------------------------
wxBitmap tSearchBoxIcon() {
  wxBitmap icon = LoadPNG(tPathCombine(g_AppFolders.sDataPath, L"Images/SearchIcon.png"));
  // Without the installation's picture the desktop's find icon stands in.
  if (!icon.IsOk()) icon = wxArtProvider::GetBitmap(wxART_FIND, wxART_BUTTON, wxSize(16, 16));
  return icon;
}

CSearchBox::CSearchBox(wxWindow* parent, wxWindowID textId, wxWindowID buttonId, const wxBitmap& icon)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE | wxTAB_TRAVERSAL) {
  // Without any picture the box is the field alone (Enter searches), never
  // an empty square in front of it.
  if (icon.IsOk()) {
    m_Icon = icon;
    m_pButton = new wxBitmapButton(this, buttonId, m_Icon, wxPoint(0, 0),
                                   wxSize(m_Icon.GetWidth(), m_Icon.GetHeight()), wxBORDER_NONE);
  }
  m_pText = new CTextCtrl(this, textId, true, wxString(), tGUID(), wxDefaultPosition, wxDefaultSize, false, false,
                          nullptr, wxTE_PROCESS_ENTER);
  Bind(wxEVT_SIZE, &CSearchBox::OnSize, this);
}

void CSearchBox::LayoutChildren() {
  Layout();
  wxSize client = GetClientSize();
  if (client.x <= 0) return;
  // The field starts after the icon button and its margins, or at the
  // box's edge without one.
  int left = 0;
  if (m_pButton) {
    const int iw = m_Icon.GetWidth(), ih = m_Icon.GetHeight();
    m_pButton->SetSize(2, (client.y - ih) / 2, iw, ih);
    left = iw + 4;
  }
  // Until the box has room for a usable field, the field keeps its size.
  if (client.x < left + 40 || client.y < 10) return;
  m_pText->SetSize(left, 0, client.x - left, client.y);
}

void CSearchBox::OnSize(wxSizeEvent& event) {
  LayoutChildren();
  event.Skip();
}

const CControlIds& SmallDialogControlIds() {
  static const CControlIds ids(ID_SMALLDIALOG_COUNT);
  return ids;
}
