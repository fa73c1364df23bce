#pragma once
// Users of a document and their privileges. Passwords are stored only as
// salted PBKDF2-HMAC-SHA256 hashes ("pbkdf2-sha256$iter$salt$hash").
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

// Privileges.
enum {
  PRIV_STRUCTURE = 100,   // structure and styles
  PRIV_USERMANAGEMENT = 200,
  PRIV_ADDENTRIES = 300,
  PRIV_EDITENTRIES = 301,
  PRIV_DELETEENTRIES = 302,
  PRIV_EXPORT = 400,
};
// Field rights.
enum { ATTRRIGHT_EDIT = 1, ATTRRIGHT_SHOW = 2 };

class tcUser {
 public:
  tcUser() = default;
  uint32_t GetID() const { return m_nID; }
  void SetID(uint32_t id) { m_nID = id; }
  const std::wstring& GetName() const { return m_sName; }
  void SetName(const std::wstring& n) { m_sName = n; }
  const std::wstring& GetFullName() const { return m_sFullName; }
  void SetFullName(const std::wstring& n) { m_sFullName = n; }
  const std::wstring& GetEmail() const { return m_sEmail; }
  void SetEmail(const std::wstring& e) { m_sEmail = e; }
  const std::wstring& GetNotes() const { return m_sNotes; }
  void SetNotes(const std::wstring& n) { m_sNotes = n; }

  // Hashes and stores a password (an empty password is allowed and hashed).
  void SetPassword(const std::wstring& password);
  // Stores an already hashed form (from a file); false when malformed.
  bool SetPasswordHashed(const std::string& hashed);
  // Leaves the user without a password: no password logs him on.
  void ClearPassword() { m_sPasswordHash.clear(); }
  const std::string& GetPasswordHashed() const { return m_sPasswordHash; }
  // The stored form is the hash; no clear text is ever kept.
  const std::string& GetPassword() const { return m_sPasswordHash; }
  bool CheckPassword(const std::wstring& password) const;

  bool IsDeleted() const { return m_bDeleted; }
  void SetDeleted(bool b) { m_bDeleted = b; }

  // Privileges: by default a user has all of them; lacking ones are kept.
  // Asked for what he may do: as set, within his stored rights where a
  // store keeps them (SetStoredRights).
  bool HasPrivilege(int priv) const {
    if (m_Lacking.count(priv) != 0) return false;
    const std::shared_ptr<const tsRights> stored = m_Stored.Load();
    return !stored || stored->lacking.count(priv) == 0;
  }
  // As set here (what the users page shows and a save writes).
  bool HasPrivilegeAsSet(int priv) const { return m_Lacking.count(priv) == 0; }
  void SetPrivilege(int priv) { m_Lacking.erase(priv); }
  void RemovePrivilege(int priv) { m_Lacking.insert(priv); }
  // Grants (true) or withdraws (false) every privilege type.
  void SetAllPrivileges(bool on);
  // The decimal numbers of the lacking privileges joined by "," ("300,302").
  std::wstring GetPermissionsText() const;
  bool SetPermissionsText(const std::wstring& text);

  // Field rights: without an entry a field may be shown and edited.
  // Asked as HasPrivilege is: within his stored rights.
  bool HasAttrPrivileges(uint32_t element, uint32_t attribute, int right) const;
  bool HasAttrPrivilegesAsSet(uint32_t element, uint32_t attribute, int right) const;
  // Whether test answers true for a field whose right he lacks, as
  // HasAttrPrivileges asks it (as set or as stored); each such field is
  // handed to test once or more, none other.
  bool AnyFieldLacking(int right, const std::function<bool(uint32_t element, uint32_t attribute)>& test) const;
  void SetAttrPrivileges(uint32_t element, uint32_t attribute, int rights);
  void ClearAttrPrivileges() { m_FieldRights.clear(); }
  // "elementID:attributeID:rights" entries joined by ";".
  std::wstring GetFieldRightsText() const;
  bool SetFieldRightsText(const std::wstring& text);
  std::wstring GetFieldPrivileges() const { return GetFieldRightsText(); }
  bool SetFieldPrivileges(const std::wstring& text) { return SetFieldRightsText(text); }
  bool UnpackFieldPrivilegesString(const std::wstring& text) { return SetFieldRightsText(text); }
  // Each field right as (element ID, attribute ID, rights), in ID order.
  std::vector<std::tuple<uint32_t, uint32_t, int>> GetFieldRights() const;

  // Copies everything but ID, name and password (and the stored rights).
  void CopyRightsFrom(const tcUser& o);

  // The rights and the password a store that keeps the users (a database
  // document's users table) last held for him, as read or written: a
  // right granted here beyond them (the users page's change, not saved
  // yet) lets him do and see nothing more until it is stored, for every
  // judge of his rights (his own reads and writes, a document server's
  // client, a store's claim). What is withdrawn here counts at once. A
  // password set here counts once it is stored: a document server logs
  // him on by the stored one (GetStoredPasswordHashed). None (the
  // default): the rights as set are his. They may be set again while
  // other threads (the server's requests) ask them.
  void SetStoredRights(const tcUser& stored);
  void ForgetStoredRights() { m_Stored.Store(nullptr); }
  // Whether a store holds rights for him (SetStoredRights): in a store
  // that keeps the users, a user without them has no row yet (added here,
  // not saved).
  bool HasStoredRights() const { return m_Stored.Load() != nullptr; }
  // The password hash the store holds for him (SetStoredRights); empty
  // where it holds none or none usable, or holds no rights for him.
  std::string GetStoredPasswordHashed() const;

 private:
  uint32_t m_nID = 0;
  std::wstring m_sName, m_sFullName, m_sEmail, m_sNotes;
  std::string m_sPasswordHash;
  bool m_bDeleted = false;
  std::set<int> m_Lacking;
  std::map<uint64_t, int> m_FieldRights;
  struct tsRights {
    std::set<int> lacking;
    std::map<uint64_t, int> fields;
    std::string passwordHash;
  };
  // The stored rights, set on the window's thread while the server's
  // request threads read them, and copied with the user: each read and
  // each change of the pointer atomic, the rights it points to never
  // changed once set.
  class tcStoredSlot {
   public:
    tcStoredSlot() = default;
    tcStoredSlot(const tcStoredSlot& o) : m_p(o.Load()) {}
    tcStoredSlot& operator=(const tcStoredSlot& o) {
      Store(o.Load());
      return *this;
    }
    std::shared_ptr<const tsRights> Load() const { return std::atomic_load(&m_p); }
    void Store(std::shared_ptr<const tsRights> p) { std::atomic_store(&m_p, std::move(p)); }

   private:
    std::shared_ptr<const tsRights> m_p;
  };
  tcStoredSlot m_Stored;
};

class tcUserManager {
 public:
  tcUserManager();
  ~tcUserManager();
  tcUserManager(const tcUserManager&) = delete;
  tcUserManager& operator=(const tcUserManager&) = delete;

  bool IsEnabled() const { return m_bEnabled; }
  void SetEnabled(bool b);
  int GetState() const { return m_nState; }
  void SetState(int s) { m_nState = s; }
  // Users may go on without logging on.
  bool GetAllowWithoutLogon() const { return m_bAllowWithoutLogon; }
  void SetAllowWithoutLogon(bool b) { m_bAllowWithoutLogon = b; }

  // Adds a user (rights copied from the template when given). Null when
  // the name is empty or taken.
  tcUser* AddUser(const std::wstring& name, const std::wstring& password, const tcUser* templ = nullptr);
  // Loader form: keeps the stored ID (null when ID or name is taken).
  tcUser* AddUserLoad(uint32_t id, const std::wstring& name, const std::string& passwordHash);
  uint32_t GetNextID() const { return m_nNextID; }
  void SetNextID(uint32_t id) { m_nNextID = id; }

  int GetNumUsers() const { return (int)m_Users.size(); }
  tcUser* GetUser(int i) const { return i >= 0 && i < (int)m_Users.size() ? m_Users[i] : nullptr; }
  tcUser* FindUserByID(uint32_t id) const;
  tcUser* FindUserByName(const std::wstring& name) const;  // deleted users excluded
  bool UserExists(const std::wstring& name) const { return FindUserByName(name) != nullptr; }
  // Marks the user deleted (kept for the history of who changed what).
  bool PurgeUser(uint32_t id);
  // Removes the user for good (logged off first when current); the user's
  // ID is not given out again. False when there is no such user.
  bool RemoveUser(uint32_t id);

  // Checks name and password; the user or null.
  tcUser* Authenticate(const std::wstring& name, const std::wstring& password) const;
  // Authenticates and makes the user current; false on failure.
  // A log-on or log-off ends the calling thread's acting user, unless
  // keepActing: the store logging the window's user off and on again
  // around reading the users another session changed, on whatever thread
  // read them (a request the document server carries out for its client
  // goes on judged by the client's rights, not by the window's user's).
  bool Logon(const std::wstring& name, const std::wstring& password, bool keepActing = false);
  // The client sent the stored hash form (after a challenge); it must
  // equal the stored hash exactly, and that must be well-formed.
  bool LogonHashed(const std::wstring& name, const std::string& hashed, bool keepActing = false);
  // Makes the user current without a password (administration).
  bool ForceLogon(uint32_t id);
  void Logoff(bool keepActing = false);

  tcUser* GetCurrentUser() const { return m_pCurrent; }
  // The user whose rights the calling thread's work is judged by: the one
  // set acting on this thread, else the logged-on user. A request the
  // server carries out for a client on a thread of its own, or a save
  // judging the user by his stored row, sets the acting user for its own
  // thread only: the window's scripts and commands on another thread keep
  // the rights of the user at the window meanwhile.
  tcUser* GetActingUser() const;
  // Sets u acting on the calling thread (null: nobody, the logged-on user
  // again).
  void SetActingUser(tcUser* u);
  tcUser* GetPreviousUser() const { return m_pPrevious; }
  tcUser* GetDefaultUser() const { return m_pDefault; }
  void SetDefaultUser(tcUser* u) { m_pDefault = u; }
  int GetActiveUserCount() const;
  int GetNumActiveUsers() const { return GetActiveUserCount(); }
  // Whether the users' rights are asked: management on and a user active,
  // or held on (HoldManagementOn) while a store judges the user at work by
  // his stored row, whatever this copy of the users says.
  bool ManagementApplies() const;
  // Held on for every thread (a served document whose users the client
  // could not read).
  void HoldManagementOn(bool on) { m_bManagementHeld = on; }
  // Held on for the calling thread only (a save or a client's request
  // judging its user by his stored row), or that hold ended: another
  // thread's work neither takes it nor ends it.
  void HoldManagementOnHere(bool on);
  bool ManagementHeldOnHere() const;
  // Held on for every thread or for the calling one.
  bool ManagementHeldOn() const { return m_bManagementHeld || ManagementHeldOnHere(); }
  // Whether the user at work (acting, else logged on) may do what the
  // privilege covers: everyone may while the management does not apply
  // (ManagementApplies: off, or no user active, and not held on), the rule
  // of common/Privileges.h, for the core's and the stores' own callers.
  // Nobody may while it applies with nobody logged on.
  bool UserAtWorkMay(int priv) const;
  static const std::vector<int>& GetPrivilegeTypes();

  void Clear();

 private:
  std::vector<tcUser*> m_Users;
  uint32_t m_nNextID = 1;
  bool m_bEnabled = false;
  bool m_bManagementHeld = false;
  int m_nState = 0;
  bool m_bAllowWithoutLogon = false;
  tcUser* m_pCurrent = nullptr;
  // The acting user of each thread that has one.
  mutable std::mutex m_ActingMutex;
  std::vector<std::pair<std::thread::id, tcUser*>> m_Acting;
  std::vector<std::thread::id> m_HeldHere;  // the threads holding the management on
  // Every thread u acted on (null: every thread) acts as nobody from now
  // on, until it sets its acting user again.
  void ForgetActing(const tcUser* u);
  tcUser* m_pPrevious = nullptr;
  tcUser* m_pDefault = nullptr;
};

// For its life user acts on the calling thread (SetActingUser) for users,
// and with hold the management is held on for that thread alone
// (HoldManagementOnHere): how a store's copy of the user at work as it
// holds his row, or the document server's client, is judged. Then the hold
// is as it was, and the user acting before acts again (none set before:
// the logged-on user). Where the users were read again meanwhile (the
// thread's acting user forgotten: nobody) the logged-on user acts again as
// well; a log-on meanwhile, which set the user at work itself, is left as
// it is. Null users: nothing changes.
class tcActingUserScope {
 public:
  tcActingUserScope(tcUserManager* users, tcUser* user, bool hold);
  ~tcActingUserScope();
  tcActingUserScope(const tcActingUserScope&) = delete;
  tcActingUserScope& operator=(const tcActingUserScope&) = delete;

 private:
  tcUserManager* m_pUsers;
  tcUser* m_pUser;
  tcUser* m_pBefore = nullptr;
  bool m_bHeldBefore = false;
};

// Password hashing. tHashPassword gives an empty text, which no password
// matches, when the hash can't be computed.
std::string tHashPassword(const std::wstring& password, int iterations = 120000);
bool tCheckPasswordHash(const std::wstring& password, const std::string& hashed);
bool tIsValidPasswordHash(const std::string& hashed);
