#pragma once
// Small shared windows: the logon dialog, the folder chooser and the search
// box.
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/panel.h>

#include "common/ui/ControlIds.h"

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;
class CTextCtrl;

// Offsets into the block of control ids of the logon and folder dialogs (see
// SmallDialogControlIds()).
enum {
  ID_LOGON_USERNAME,
  ID_LOGON_PASSWORD,
  ID_SELECTDIR_BROWSE,
  ID_SELECTDIR_FOLDER,
  ID_SMALLDIALOG_COUNT
};
const CControlIds& SmallDialogControlIds();
inline int SmallDialogId(int offset) { return SmallDialogControlIds().Id(offset); }

class CDlgLogon : public wxDialog {
 public:
  CDlgLogon(wxWindow* parent, const wchar_t* userName, const wchar_t* password, const wchar_t* title,
            int buttonStyle);
  ~CDlgLogon() override;
  void OnOK(wxCommandEvent& event);
  // Overwrites the dialog's copy of the password (and the control) with "D"s.
  void WipePassword();

  wxString m_sUserName;
  wxString m_sPassword;
  wxTextCtrl* GetUserNameCtrl() const { return m_pUserName; }
  wxTextCtrl* GetPasswordCtrl() const { return m_pPassword; }
  // The control that got the focus when the dialog was built.
  wxTextCtrl* GetInitialFocus() const { return m_pInitialFocus; }

 private:
  wxTextCtrl* m_pInitialFocus = nullptr;
  wxTextCtrl* m_pUserName = nullptr;
  wxTextCtrl* m_pPassword = nullptr;
};

// Asks for a user name and password (always shown; callers check
// tNoUserInteraction). True on OK with both strings set.
bool GetUserNameAndPassword(wxWindow* parent, wxString& userName, wxString& password, const wchar_t* title);

class CDlgSelectDirectory : public wxDialog {
 public:
  CDlgSelectDirectory(wxWindow* parent, const std::vector<wxString>& options, const wxString& folder);
  ~CDlgSelectDirectory() override;
  wxString GetDirectory() const;
  // The selected option's text; "" when there is none.
  wxString GetChoiceSelection() const;
  bool GetRecursive() const;

  wxTextCtrl* GetFolderCtrl() const { return m_pFolder; }
  wxButton* GetOKButton() const { return m_pOK; }

 private:
  void OnDirectoryChange(wxCommandEvent& event);
  void OnBrowse(wxCommandEvent& event);

  wxButton* m_pOK = nullptr;
  wxTextCtrl* m_pFolder = nullptr;
  wxChoice* m_pChoice = nullptr;
  wxCheckBox* m_pRecursive = nullptr;
};

// The search box's icon: the program's own picture (Images/SearchIcon.png
// of the data folder), else the desktop theme's find icon; not Ok when
// neither is there.
wxBitmap tSearchBoxIcon();

// A text field with a search icon button in front of it. The owner binds
// its handlers to the two ids. Without an icon (not Ok) the box is the
// field alone: there is no button, and Enter in the field searches.
class CSearchBox : public wxPanel {
 public:
  CSearchBox(wxWindow* parent, wxWindowID textId, wxWindowID buttonId, const wxBitmap& icon = tSearchBoxIcon());
  CTextCtrl* GetText() const { return m_pText; }
  // Null when the box has no icon.
  wxBitmapButton* GetButton() const { return m_pButton; }
  void LayoutChildren();

 private:
  void OnSize(wxSizeEvent& event);

  wxBitmap m_Icon;
  wxBitmapButton* m_pButton = nullptr;
  CTextCtrl* m_pText = nullptr;
};
