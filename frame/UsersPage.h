#pragma once
// What the users dialog does to a document's users, without the dialog:
// the rows of the user list, the privilege lines (privilege types, then one
// edit right per editable field), toggling them, All and None, adding,
// editing, deleting and purging a user and setting a password, each only
// by who may (tcUsersChange). Every change marks the document dirty and
// its users changed; a change of a user's rights (a line, All, None, the
// deleted mark) is told as Evt_PrivilegesChanged, so that the open windows
// follow it at once.
#include <cstdint>
#include <string>
#include <vector>

class tcDocument;
class tcUser;
class tcUserManager;

// One line of the privilege list: a privilege type (nElement 0), or the
// edit right (nKind 1) on one field.
struct tsPrivilegeLine {
  std::wstring sLabel;
  int nPrivilege = 0;
  uint32_t nElement = 0;
  uint32_t nAttribute = 0;
  int nKind = 0;
};

// Display name of a privilege number.
std::wstring tPrivilegeName(int privilege);
// The privilege types in the user manager's order, then the edit right of
// every field whose value the user types: the root's and the sections'
// attributes, and autonumber, user and date fields, are left out.
std::vector<tsPrivilegeLine> tUserPrivilegeLines(const tcDocument* doc);
// Whether the user holds what the line stands for.
bool tUserHasLine(const tcUser* user, const tsPrivilegeLine& line);

// Who changes a document's users, handed to every change below by the
// window that makes it (the users page, made as it opens). Where no user's
// rights applied as it was made (user management off, or no active user
// yet: the first setup) the one setting the users up may change them for as
// long as it lives; otherwise the user at work needs the right to manage
// users (PRIV_USERMANAGEMENT), asked at each change, since an administrator
// may take it meanwhile. A change refused changes nothing: false (null),
// and the caller tells the user Refusal().
class tcUsersChange {
 public:
  explicit tcUsersChange(tcDocument* doc = nullptr);
  tcDocument* Document() const { return m_pDoc; }
  bool May() const;
  // The rights sentence, empty where the change may be made.
  std::wstring Refusal() const;
  // No user's rights applied as it was made.
  bool SettingUp() const { return m_bSettingUp; }

 private:
  tcDocument* m_pDoc;
  bool m_bSettingUp;
};

// Grants (on) or withdraws the line's privilege or right. The acting user
// cannot withdraw user management (200) from themselves: false, nothing
// changes. True when applied.
bool tSetUserLine(const tcUsersChange& change, tcUser* user, const tsPrivilegeLine& line, bool on);
// Every privilege and every field right.
bool tUserPrivilegesAll(const tcUsersChange& change, tcUser* user);
// No privilege and none of the listed field rights; acting users keep user
// management when they held it.
bool tUserPrivilegesNone(const tcUsersChange& change, tcUser* user, const std::vector<tsPrivilegeLine>& lines);

// The five columns of a user's row: name, full name, description, status
// ("deleted" text or empty), ID.
std::vector<std::wstring> tUserRowTexts(const tcUser* user);

// The checks of the new-user form.
struct tsNewUserCheck {
  bool bEmptyName = false;
  bool bNameTaken = false;
  bool bPasswordMismatch = false;
  bool Ok() const { return !bEmptyName && !bNameTaken && !bPasswordMismatch; }
};
tsNewUserCheck tCheckNewUser(const tcUserManager* users, const std::wstring& name, const std::wstring& password,
                             const std::wstring& confirm);
// Adds the user (rights copied from the acting user while the manager has
// active users), announces it (Evt_UserAdded with the source given) and
// marks the document. Null when the manager refuses the name.
tcUser* tAddDocumentUser(const tcUsersChange& change, const std::wstring& name, const std::wstring& password,
                         const std::wstring& fullName, const std::wstring& description, void* source);
// The user's name, full name and description as edited. A name that is
// empty or another user's is refused: two users of one name could not be
// told apart at logon.
enum class teUserEdit { Edited, Refused, NameEmpty, NameTaken };
teUserEdit tEditDocumentUser(const tcUsersChange& change, tcUser* user, const std::wstring& name,
                             const std::wstring& fullName, const std::wstring& description);
// The user's new password (stored hashed).
bool tSetDocumentUserPassword(const tcUsersChange& change, tcUser* user, const std::wstring& password);
// Why the user may not be marked deleted nor removed: the rights sentence,
// or, while the users' rights apply, that he is the user at work (he would
// lock himself out of the page and the entries; another manager must do
// it). Empty where he may.
std::wstring tRemovingUserRefusal(const tcUsersChange& change, const tcUser* user);
// Marks or unmarks the user deleted; refused as above.
bool tToggleUserDeleted(const tcUsersChange& change, tcUser* user);
// Removes the user for good, refused as above; the acting user of the
// first setup is logged off first. False when refused.
bool tPurgeDocumentUser(const tcUsersChange& change, tcUser* user);
// The document changed because its users did.
// The dialog's switches: user management on or off, users let in without
// a log-on. Under the document's write lock, as every change above (the
// document server reads them on its threads). False when refused.
bool tSetUserManagementOn(const tcUsersChange& change, bool on);
bool tSetUsersAllowedWithoutLogon(const tcUsersChange& change, bool on);
void tMarkUsersChanged(tcDocument* doc);
// The user the privilege checks apply to: the acting user, else the
// logged-on one.
tcUser* tActingUser(const tcUserManager* users);
// The person who turned user management on in a file of his own (it did
// not apply when he opened the users dialog: applied, and it does now with
// nobody logged on) goes on working, with what he has not saved, as the
// administrator he made: the first user not marked deleted who may manage
// users is logged on. That user; null where nothing was done (a shared
// document's users are its store's; no such user).
tcUser* tLogOnTheSetterOfUsers(tcDocument* doc, bool applied);
// Where user management was turned on in a file of its own (it did not
// apply before: applied false) and nobody is logged on because none of the
// users may manage users, nobody could work with the document, nor turn
// the management off again: it is turned off, the users kept as they are.
// True where it turned it off.
bool tTurnOffUnmanagedUsers(tcDocument* doc, bool applied);
