#pragma once
// The termbase properties dialog (languages, per-term fields and optional
// properties of a new termbase) and the users dialog (user management of
// the open document).
#include <wx/dialog.h>
#include <wx/panel.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/CommandRegistry.h"
#include "common/ui/ControlIds.h"
#include "fendcore/misc/UIControlMap.h"
#include "frame/TermbaseProperties.h"
#include "frame/UsersPage.h"

class tcDocument;
class tcTextInputField;
class tcUserManager;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxTextCtrl;

// Offsets into the block of control ids of the optional properties (see
// TermPropsControlIds()); CPanelBasic::GetField takes the offset.
enum {
  ID_TERMPROPS_NAME,
  ID_TERMPROPS_DESCRIPTION,
  ID_TERMPROPS_COPYRIGHT,
  ID_TERMPROPS_URL,
  ID_TERMPROPS_SOUNDPATH,
  ID_TERMPROPS_COUNT
};
const CControlIds& TermPropsControlIds();
inline int TermPropsId(int offset) { return TermPropsControlIds().Id(offset); }

// The optional properties: five single-line fields that write straight
// into the record's texts.
class CPanelBasic : public wxPanel {
 public:
  CPanelBasic(tsTermbaseProperties& props, wxWindow* parent);
  ~CPanelBasic() override;
  // The field of an ID_TERMPROPS_* offset.
  wxTextCtrl* GetField(int offset) const;

 private:
  void OnText(wxCommandEvent& e);
  std::wstring* Target(int offset);

  tsTermbaseProperties& m_Props;
  std::map<int, wxTextCtrl*> m_Fields;
};

// The languages of the record and the per-term fields every language gets.
class CPanelLanguages : public wxPanel {
 public:
  CPanelLanguages(tsTermbaseProperties& props, wxWindow* parent);
  ~CPanelLanguages() override;

  // Every selected row, ascending.
  void GetSelectedLanguages(std::vector<int>& rows) const;
  // After the language chooser: appends the language and selects its row
  // (nothing for an empty name or a language listed already).
  bool AddLanguage(const std::wstring& name, const std::wstring& code);
  void RemoveSelectedLanguages();
  // Moves the one selected language up (-1) or down (1).
  void MoveSelectedLanguage(int step);
  // Enables Remove, Move up and Move down for the selection.
  void UpdateButtons();

  wxListCtrl* GetLanguageList() const { return m_pList; }
  wxCheckListBox* GetFieldList() const { return m_pFields; }
  const tcUIControlMap& GetControls() const { return m_Controls; }

 private:
  void FillRow(long row);
  void FitColumns();
  void SelectRow(long row, bool on);
  void OnAdd(wxCommandEvent&);
  void OnRemove(wxCommandEvent&);
  void OnUp(wxCommandEvent&);
  void OnDown(wxCommandEvent&);
  void OnSelected(wxListEvent&);
  void OnDeselected(wxListEvent&);
  void OnFields(wxCommandEvent& e);

  tsTermbaseProperties& m_Props;
  wxListCtrl* m_pList = nullptr;
  wxCheckListBox* m_pFields = nullptr;
  wxButton* m_pRemove = nullptr;
  wxButton* m_pUp = nullptr;
  wxButton* m_pDown = nullptr;
  tcUIControlMap m_Controls;
  std::map<std::wstring, std::wstring> m_Tooltips;
};

// The termbase properties dialog around a copy of the record; after OK the
// copy (GetProperties) is the result.
class CDlgTermProperties : public wxDialog {
 public:
  CDlgTermProperties(const wxString& title, wxWindow* parent, const tsTermbaseProperties& props);
  ~CDlgTermProperties() override;
  // While a stress test runs: adds its nine languages and answers OK
  // without showing.
  int ShowModal() override;
  const tsTermbaseProperties& GetProperties() const { return m_Props; }
  CPanelLanguages* GetLanguagesPage() const { return m_pLanguages; }
  CPanelBasic* GetBasicPage() const { return m_pBasic; }

 private:
  tsTermbaseProperties m_Props;
  tcUIControlMap m_Controls;
  CPanelLanguages* m_pLanguages = nullptr;
  CPanelBasic* m_pBasic = nullptr;
};

// Asks for a new termbase's description with the dialog. False when
// cancelled (the record is then unchanged).
bool tRunTermbasePropertiesDialog(wxWindow* parent, tsTermbaseProperties& props);

// Offsets into the block of control ids of the users dialog and its page (see
// UsersControlIds()); CUsers::GetButton takes the offset.
enum {
  ID_USERS_LIST,
  ID_USERS_ADD,
  ID_USERS_EDIT,
  ID_USERS_DELETE,
  ID_USERS_PURGE,
  ID_USERS_PASSWORD,
  ID_USERS_PRIVILEGES,
  ID_USERS_ALL,
  ID_USERS_NONE,
  ID_USERS_ENABLE,
  ID_USERS_ALLOW,
  ID_USERS_NOTEBOOK,
  ID_USERS_COUNT
};
const CControlIds& UsersControlIds();
inline int UsersId(int offset) { return UsersControlIds().Id(offset); }

// The users page: the user list, the user buttons and the privilege list.
// The page is what its buttons' commands act on ("users.add", "users.edit",
// "users.delete", "users.purge", "users.password", and the rights list's
// "users.privileges_all" and "users.privileges_none": its buttons run them
// through the registry, scripts and the stress tester name them); it is
// part of no document window.
class CUsers : public wxPanel, public tiCommandTarget {
 public:
  CUsers(wxWindow* parent);
  ~CUsers() override;
  void Init(tcDocument* doc);

  void RefreshUserList();
  void RefreshUserRow(long row);
  void OnSelectedChange();
  void UpdatePrivileges();
  void UpdatePrivilegeControls();
  // Selects a row as the list's selection event does.
  void SelectUser(long row);

  // What a button's command does (by its ID_USERS_* offset); whether it may
  // run now (its command's rule: the right to manage users, and a user
  // selected but for Add; Delete and Purge not on the user at work's own
  // row) and why not, for the user; the buttons enabled as the rules say.
  void RunButton(int offset);
  bool ButtonEnabled(int offset) const;
  std::wstring ButtonRefusal(int offset) const;
  void UpdateButtonStates();
  tiCommandTarget* OwningWindow() override { return nullptr; }

  void OnPriv(wxCommandEvent& e);
  // All and None of the rights list (the commands "users.privileges_all",
  // "users.privileges_none"): every right of the selected user given or
  // taken; the logic holds the right to manage users itself, and a user
  // without it is told why. Whether they, and the list's ticks, may change
  // the selected user's rights now: one selected, not deleted, with that
  // right.
  void GiveAllRights();
  void TakeAllRights();
  bool MayChangeSelectedRights() const;

  long GetSelectedRow() const { return m_nSelected; }
  wxListCtrl* GetUserList() const { return m_pList; }
  wxCheckListBox* GetPrivilegeList() const { return m_pPrivileges; }
  // The button of an ID_USERS_* offset.
  wxButton* GetButton(int offset) const;
  const std::vector<tsPrivilegeLine>& GetLines() const { return m_aLines; }

 private:
  void OnUserSelected(wxListEvent& e);
  static void OnRightsEvent(class tcEvent* evt, void* owner, void* p1, void* p2);
  // The right to manage the document's users: the user at work's, or
  // (where no user's rights applied as the page opened: management off, or
  // no users yet) the one setting them up.
  bool MayManage() const;
  // A change the logic refused (the right gone meanwhile): the user told why.
  void TellRefusal();
  void TellRemovingRefusal(const tcUser* user);
  static bool RemovesUser(int offset);
  void AddUser();
  void EditUser();
  void ToggleUserDeleted();
  void PurgeUser();
  void SetUserPassword();
  bool Ask(std::vector<tcTextInputField>& fields, const std::wstring& message, const std::wstring& image);
  tcUser* SelectedUser() const;
  void ShowRow(long row);

  tcDocument* m_pDoc = nullptr;
  tcUserManager* m_pUsers = nullptr;
  wxListCtrl* m_pList = nullptr;
  std::map<int, wxButton*> m_Buttons;
  wxCheckListBox* m_pPrivileges = nullptr;
  long m_nSelected = -1;
  tcUsersChange m_Change;
  std::vector<tsPrivilegeLine> m_aLines;
};

// The dialog is what its switches' commands act on ("users.enable",
// "users.allow_without_logon": its boxes run them through the registry,
// scripts and the stress tester name them); it is part of no document
// window.
class CDlgUsers : public wxDialog, public tiCommandTarget {
 public:
  // shared: the document is shared over the network (a database, the
  // document server), whose users are managed there: the two switches stay
  // as they are.
  CDlgUsers(tcDocument* doc, bool shared, wxWindow* parent, int width, int height);
  ~CDlgUsers() override;
  tiCommandTarget* OwningWindow() override { return nullptr; }
  void ForceEnableUserManagement();
  void OnEnableChange();
  // What the switches' commands run (by the box's ID_USERS_* offset): the
  // document's switch flipped, asked again (a user without the right told
  // why, nothing changed); whether they may run (their rule: a document of
  // its own whose users the user at work may manage) and why not.
  void FlipSwitch(int offset, const tsCommandContext& c);
  bool MaySwitch(int offset) const;
  std::wstring SwitchRefusal(int offset) const;
  CUsers* GetPage() const { return m_pPage; }
  wxCheckBox* GetEnableBox() const { return m_pEnable; }
  wxCheckBox* GetAllowBox() const { return m_pAllow; }
  // The two switches enabled as who changes the users may (a document of
  // its own, not a shared one), followed as the rights change; showing the
  // document's values.
  void UpdateSwitches();

 private:
  static void OnRightsEvent(class tcEvent* evt, void* owner, void* p1, void* p2);
  // False, the switches showing the document's values again and the user
  // told why, where the change may not be made.
  bool MayChange();

  tcDocument* m_pDoc;
  tcUserManager* m_pUsers;
  const bool m_bShared;
  tcUsersChange m_Change;
  wxCheckBox* m_pEnable = nullptr;
  wxCheckBox* m_pAllow = nullptr;
  wxNotebook* m_pNotebook = nullptr;
  CUsers* m_pPage = nullptr;
};

// Shows the users dialog for the document modally (width by height).
void tRunUsersDialog(tcDocument* doc, bool shared, wxWindow* parent, int width, int height);
// The users dialog with user management switched on, where the users of a
// document that has none are set up (its first save into a database).
void tRunFirstUsersDialog(tcDocument* doc, bool shared, wxWindow* parent);

// "termbase:add_languages": asks for languages and per-term fields in the
// languages page over the window of parent and adds them to the termbase
// (Cancel changes nothing).
void TermbaseAddAdditionalLanguages(tcDocument* doc, wxWindow* parent);
