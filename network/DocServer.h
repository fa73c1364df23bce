#pragma once
// The document server's logic: sessions, per-session update queues,
// check-outs, and the reading, editing, search and status operations on
// the application's current document. The HTTP side (routes, envelope,
// method table) calls these from its request threads.
//
// Locks: every operation takes the current document's readers-writer lock
// itself; the server mutex (sessions, queues, check-outs) is only ever
// taken inside a document lock or without one, never the other way round.
// A request thread never touches a window: the main window's save and the
// entry rendering come through the tiDocServerServices service.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fendcore/app/Service.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/work/Locks.h"
#include "network/LogonBackoff.h"
#include "network/RpcEnvelope.h"

struct tcCheckout;

class tcDocument;
class tcEntry;
class tcAttribute;
class tcNode;
class tcUser;
class tcStyles;
class tcNodeConditionSet;
class tcFieldLimits;
class tcPlovServer;
struct tsHighlight;

// What the server needs from the layers above it: a service the
// composition root installs at start-up, before a server thread starts.
// Its methods are called from the server's request threads. The bodies here
// are the answers without it: "no" (no privilege, no save, no rendering).
class tiDocServerServices : public tiService {
 public:
  static constexpr const char* kServiceName = "document_server";
  const char* ImplementationName() const override { return "unattended"; }
  // Whether the user holds the privilege in the document (user management
  // off or no active users: everyone does).
  virtual bool CheckUserPrivilege(const tcUser* /*user*/, int /*privilege*/, const tcDocument* /*doc*/) {
    return false;
  }
  // The acting user's right on a field of the document.
  virtual bool HasAttrPrivileges(const tcDocument* /*doc*/, uint32_t /*elementID*/, uint32_t /*attributeID*/,
                                 int /*right*/) {
    return false;
  }
  // A user's right (ATTRRIGHT_SHOW, ATTRRIGHT_EDIT) on a field of the
  // document (user management off or no active users: every field).
  virtual bool CheckUserAttrPrivilege(const tcUser* /*user*/, uint32_t /*elementID*/, uint32_t /*attributeID*/,
                                      int /*right*/, const tcDocument* /*doc*/) {
    return false;
  }
  // The main window's save of doc, the document the request works on, run
  // on the GUI thread; returns when the save has finished, or false at once
  // once the server no longer serves doc (it is being taken back, and waits
  // for this request). Called without any document lock. The thread that
  // runs the save hands the document's IO an unattended reporter for the
  // save alone. Where it ended, refused gets the entries of a database
  // document it was to store and left unstored (the window's user's rights
  // as stored refused them, another held them, ...), which stay in the
  // document, unsaved, as the window's own save leaves them; told gets what
  // it reported, as for SaveStoredEntries. A save still running when the
  // wait is over is given up: it then commits nothing and is answered as
  // failed; one that commits already then sets outcomeUnknown.
  virtual bool SaveDocument(const tcPlovServer& /*server*/, tcDocument* /*doc*/, std::set<uint32_t>& /*refused*/,
                            std::vector<tcUnattendedReporter::tsReport>& /*told*/, bool& /*outcomeUnknown*/) {
    return false;
  }
  // The users of doc, which a store others share keeps (a database), read
  // again as the window's poll reads them (tTakeUsersChanges), for a read
  // request that found them changed by another session: on the window's
  // thread, since the read logs the window's user off and on again, which
  // the windows hear of. Returns once the read has run, false where it
  // failed or did not run (the server no longer serves doc, the window's
  // thread did not come to it). Called without any document lock. Without
  // windows, the body here reads them on the calling thread, its events
  // held (nobody there may hear of them).
  virtual bool TakeUsersChanges(const tcPlovServer& /*server*/, tcDocument* doc);
  // The same, where what it left unstored and said is not asked for.
  bool SaveDocument(const tcPlovServer& server, tcDocument* doc) {
    std::set<uint32_t> refused;
    std::vector<tcUnattendedReporter::tsReport> told;
    bool unknown = false;
    return SaveDocument(server, doc, refused, told, unknown);
  }
  // What a client's request stored, saved: a database document saves these
  // entries alone (the main window's other changes and check-outs stay),
  // judged by the client's row as stored (client: the ID of the user the
  // server logged him on as; 0 for a session without a user), never by
  // the window's user; a file, as the main window saves it. False when the
  // save failed. refused gets those the store judged the client may not
  // store (his rights lowered or taken since the server read them), or,
  // where a database document's save failed, all it was to store: the
  // served document holds them as stored again, but for a new one, which
  // stays for the server to take out. sessionID: the session of the
  // request that stored them. told gets what the save reported (the
  // client's to hear: he is the one whose entries it judged), where it
  // ended: the reporter is handed to the document's IO by the thread that
  // runs the save, for the save alone (tSaveReportingTo), so that nothing
  // else the IO reports meanwhile (the window's own work) goes to him.
  // outcomeUnknown is set where the save began but had not ended when the
  // wait was over (twice its time limit): it may still store them, and
  // nothing of them is taken back then; once it ends, what it did not
  // store is (tcPlovServer::TakeBackUnanswered). A save whose wait gave up before it began
  // never runs and is answered as failed, refused left empty: its entries
  // are marked on server as to be taken back (tcPlovServer::TakeBackAhead)
  // before the window's thread can come to the job, and that thread takes
  // them back later in its place (tcPlovServer::TakeBackUnsaved). Called
  // as SaveDocument.
  virtual bool SaveStoredEntries(tcPlovServer& server, tcDocument* doc, const std::set<uint32_t>& ids,
                                 const std::wstring& sessionID, uint32_t client, std::set<uint32_t>& refused,
                                 std::vector<tcUnattendedReporter::tsReport>& told, bool& outcomeUnknown);
  // The server's changes to the served document that its windows must
  // learn of. A request makes them with every event of its thread held
  // back (tcEventsHeldOnThisThread: no window handler runs on a request
  // thread), under the document's write lock, and tells them here; both
  // calls return at once, the windows being told on their own thread once
  // the request is done.
  // - An entry a client added or stored over, which may have moved in its
  //   section: the windows list its section anew and show it as it is now.
  virtual void EntryChanged(uint32_t /*entryID*/) {}
  // - A subtree taken out of the document and out of its index (a deleted
  //   entry, the children a stored entry replaced), parent its parent until
  //   then: handed over, freed once the windows were told it left, so that
  //   no row or pane of theirs points at freed nodes meanwhile. Without
  //   windows it is freed at once.
  virtual void NodeLeft(tcDocument* doc, tcNode* /*parent*/, tcNode* node);
  // Appends the HTML of one entry (UTF-8). styles, when given, replaces the
  // document's current style set for this rendering; highlights and masks
  // may be null; the fields in leaveOut (the reader may not see them) are
  // not written.
  virtual bool RenderEntry(std::string& /*html*/, const tcEntry* /*entry*/, std::vector<tsHighlight>* /*highlights*/,
                           const tcNodeConditionSet* /*masks*/, bool /*expandTildes*/, const tcStyles* /*styles*/,
                           const std::vector<const tcAttribute*>& /*leaveOut*/) {
    return false;
  }
};

// The header a client names its session in (lower case, as the frame
// keeps header names): every call of the client carries it, so the id
// stands in no address (where proxies and servers log it), and the
// listener may take a larger body from it.
constexpr const char* kSessionHeader = "x-nomyra-session";

// The session a request names: the header above, else the "authsessionid"
// parameter (older clients send it there); "" for none. Without a request,
// that of the running method.
std::wstring tRequestSessionID(const tsServerRequest* request, const tcPTree& params);
std::wstring tRequestSessionID(const tcPTree& params);

// What a request refused for want of a valid session was for.
enum class teSessionFor {
  Reading,   // "... Log on again to read this document."
  Changing,  // "... Log on again to change entries."
  Ending,    // a log-off: there is nothing to log on again for
};
// Why a request was refused for want of a valid session (none was sent, it
// ended, or the server knows no such session), in the catalogue's sentence
// for its user.
std::wstring tNoSessionText(teSessionFor what);

struct tsAuthSession {
  tcDocument* m_pDocument = nullptr;
  uint64_t m_nServing = 0;  // the server's handing-in of the document (tcServedUse::Serving)
  // The session's user: the users page may remove him, or change him, once
  // the document's lock is let go, so he is used only by a caller that took
  // the document's lock before the session check and holds it for the use.
  tcUser* m_pUser = nullptr;
  // His ID and name as the logon or the session check found them, copied
  // under the document's lock: what a caller holding no lock uses.
  uint32_t m_nUserID = 0;
  std::wstring m_sUserName;
  std::wstring m_sAuthSessionID;
};

struct tsServerUpdate {
  int64_t m_nKey = 0;
  std::wstring m_sUpdate;  // empty: taken back (see tsUpdateQueue)
  uint32_t m_nEntryID = 0;  // the entry it carries or deletes
  bool m_bNewEntry = false;
  bool m_bDeletion = false;
};

// A session's updates not yet polled, at most one per entry: each carries
// the whole entry, so a later one takes the earlier one's place (a new
// entry stays new to the session; a new entry deleted before the session
// heard of it is taken back). A session that stops polling holds at most
// one update per entry changed meanwhile, however often it changed.
struct tsUpdateQueue {
  std::deque<tsServerUpdate> updates;
  std::unordered_map<uint32_t, size_t> byEntry;  // index in updates
  size_t nTakenBack = 0;
  size_t Size() const { return updates.size() - nTakenBack; }  // the updates not taken back
};

struct tsEntryRow {
  uint32_t id = 0;
  std::wstring label;
  // A termbase's entry: the first of the terms the label joins, whole
  // (the headword as the importers store it), which the label cannot tell
  // where it holds ", " or "|". None outside termbases, whose label is the
  // headword.
  std::optional<std::wstring> headword;
};

// Check-out status as the protocol carries it.
enum {
  kCheckoutNoAnswer = 0,
  kCheckoutNotCheckedOut = 1,
  kCheckoutCheckedOutSelf = 2,
  kCheckoutCheckedOut = 3,
};

// Field pair ("Element/Attribute" -> value) and field edit.
typedef std::vector<std::pair<std::wstring, std::wstring>> tsFieldPairs;
struct tsFieldEdit {
  uint32_t idNode = 0;
  std::wstring attrName;
  std::wstring attrValue;
};

// Why an editing request was refused because someone holds its entry: the
// holder as the window names them, since when (seconds since 1970, 0
// unknown), and what the window would tell its user.
struct tsEditRefusal {
  std::wstring holder;
  int64_t since = 0;
  std::wstring text;
};

// "Search" request and hit.
struct tsServerSearchRequest {
  std::wstring query;
  bool caseSensitive = false;
  bool wholeWordOnly = false;
  bool showUnapproved = false;
  std::map<std::wstring, bool> switches;  // "Include0".."Include10", "Show0".."Show10"
  std::wstring filter;
};
struct tsServerSearchHit {
  uint32_t idEntry = 0;
  std::wstring html;
  int score = 50;
  bool exact = false;
};

// What one request works on: the document its server served when it came
// in (null: none), which the server does not let go of until the request
// is done with it (tcPlovServer::Serve waits).
class tcServedUse {
 public:
  explicit tcServedUse(tcPlovServer& server);
  ~tcServedUse();
  tcServedUse(const tcServedUse&) = delete;
  tcServedUse& operator=(const tcServedUse&) = delete;
  tcDocument* Document() const { return m_pDoc; }
  // Which handing-in of the server that document came from (see
  // tcPlovServer::Serve).
  uint64_t Serving() const { return m_nServing; }

 private:
  tcPlovServer& m_Server;
  tcDocument* m_pDoc = nullptr;
  uint64_t m_nServing = 0;
  const tcServedUse* m_pOuter = nullptr;
  const tcPlovServer* m_pOuterServer = nullptr;
};

class tcPlovServer {
 public:
  tcPlovServer();
  virtual ~tcPlovServer();
  tcPlovServer(const tcPlovServer&) = delete;
  tcPlovServer& operator=(const tcPlovServer&) = delete;

  // The document this server serves (null: none; its IO is the one that
  // keeps it, tDocumentIO). The window that owns it hands it in, and takes
  // it back (null) before it closes it. Requests that come in from then on
  // find the new one (or none); the call returns once no request works on
  // the one before (tcServedUse), letting the requests waiting at the
  // gate in meanwhile (tcServedGateWait). Handing in the document already
  // served changes nothing: its sessions go on. Not while holding that
  // document's lock.
  void Serve(tcDocument* doc);
  tcDocument* ServedDocument() const { return m_pServed.load(); }
  // Whether a call of Serve waits now for requests on the one before.
  bool LettingGo() const { return m_nLettingGo.load() > 0; }

  // Guest permissions and the session idle time from the preference store.
  void InitSettings();
  virtual void GetServerStatusInfo(const std::wstring& prefix, std::map<std::wstring, std::wstring>& status);
  std::map<std::wstring, std::wstring> ServerStatus();
  // "required", "optional" or "none" for the document (may be null).
  static std::wstring AuthRequired(const tcDocument* doc);

  // Sessions. A logon takes as long for an unknown user as for a wrong
  // password (a stand-in hash of the same strength is checked). Failed
  // logons close the user name from that address, and after more of them
  // (for any names) the address, for a while (see LogonBackoff.h); a logon
  // while either is closed fails at once, with the seconds to wait in
  // *retryAfter.
  // A right password is refused too while the user has m_MaxSessionsPerUser
  // sessions or the server m_MaxSessions (idle ones ended first): *refusal
  // then says so.
  tsAuthSession Auth(const std::wstring& userName, const std::wstring& password,
                     const std::string& address = std::string(), int* retryAfter = nullptr,
                     std::wstring* refusal = nullptr);
  // The session's client reads the error nodes' texts ("ErrorTexts" at its
  // logon): its entries and updates carry them from then on.
  void SetReadsErrorTexts(const std::wstring& sessionID);
  bool ReadsErrorTexts(const std::wstring& sessionID);
  // The session's client asks for the attribute orders ("AttributeOrders"
  // on a load or a save): it reads them, and its records carry its own.
  // The records of one that never asks (the version before, a script's
  // client) set every node's values in its type's order, and its save
  // keeps the orders stored.
  void SetReadsOrders(const std::wstring& sessionID);
  bool ReadsOrders(const std::wstring& sessionID);
  // Ends the session at once, with its update queue and check-outs (the
  // client's log-off when it closes the document); false for an unknown id.
  bool LogOff(const std::wstring& id);
  tsAuthSession GetAuthSessionIDUser(const std::wstring& id);
  // Whether the session may act on doc now. One whose user would not be
  // let in now (removed or deleted, or his password changed since he
  // logged on: the one his row holds where the store keeps the users, or
  // the one the users page set him, saved or not) ends here, with its
  // update queue and check-outs, and the log says so; from then on it is
  // refused as every session that is gone. The record's m_pUser is for a
  // caller that holds the document's lock across the check and the use;
  // its m_nUserID and m_sUserName for any other.
  bool CheckAuthSessionValid(tsAuthSession& record, tcDocument* doc, const std::wstring& id);
  // Whether the id names a session now, not idle past its time (the session
  // table alone, no lock of the document: for the listener's quick checks).
  bool HasSession(const std::wstring& id);
  // The session's user where it is valid on the served document (null:
  // not), for a caller that holds the document's lock; name, where given,
  // gets his name, for one that holds none.
  tcUser* CheckAuthSessionID(const std::wstring& id, std::wstring* name = nullptr);
  void APITest(std::map<std::wstring, std::wstring>& result, const std::map<std::wstring, std::wstring>& params);
  // Whether a caller may read the document: a caller without a session
  // when it needs no logon ("authrequired" not "required") or the guest flag
  // opens the read; one with a session only while it is valid.
  // A caller that names a session reads as its user or not at all: one
  // whose session ended, or who names one the server never had, is refused
  // (not read to as a guest), so that its client logs on again rather than
  // take a guest's view of the document for its user's.
  // Before it judges, the users of a shared document are read again where
  // another session changed them (TakeUsersChangesWhenDue).
  // A read is refused too where the users could not be asked or read
  // again (usersUnread set, where given): the rights the server holds may
  // be ones another session took.
  bool ReadAllowed(tcDocument* doc, const std::wstring& sessionID, bool guestAllowed, bool* usersUnread = nullptr);
  // Why a read of the caller was refused, for its answer ("refused"): the
  // session's sentence (tNoSessionText) where ReadAllowed does not hold,
  // or that the users could not be read; empty where it does or nothing is
  // served (refused for another reason).
  std::wstring ReadRefusal(const std::wstring& sessionID, bool guestAllowed);
  // "searchbyid": the guest setting opens it to a caller without a session
  // only; otherwise a valid session, whatever the document requires.
  bool SearchByIDAllowed(tcDocument* doc, const std::wstring& sessionID, bool* usersUnread = nullptr);
  std::wstring SearchByIDRefusal(const std::wstring& sessionID);
  // Before a read request of doc is judged (ReadAllowed, SearchByIDAllowed
  // call it; a request that judges under a lock of doc calls it first): at
  // most once in m_UsersMarkInterval, by m_UsersMarkNow, the store of a
  // shared document is asked whether another session changed the users
  // since the server read them (tiSharedStorage::UsersChangedElsewhere, the
  // database's users-changed mark), and where it did, they are read again
  // on the window's thread (tiDocServerServices::TakeUsersChanges), so that
  // a field hidden from the caller, or his account removed, counts at once,
  // whether or not the window's user works (the window's poll waits for
  // him to pause). Nothing is asked by a thread that holds a lock of doc or
  // the background-processing lock: the window's thread, which the read
  // needs, could wait for it. False where the mark could not be read or
  // the users could not be read again (logged; the next request asks
  // again): the request is refused, not judged by rights that may be gone.
  // So too where the mark says they changed while the window's thread
  // waits holding the background-processing lock (it does not read them
  // then). forAnEdit: an edit's, which goes on (its check-out judges the
  // client by his row as stored), as the log says.
  bool TakeUsersChangesWhenDue(tcDocument* doc, bool forAnEdit = false);
  // The fields the session's user may not see or edit (under the document's
  // lock); a caller without a valid session, whom the document or a guest
  // setting lets read, is limited as a guest (tcFieldLimits::ForGuest): he
  // sees no field that a user who could log on may not see.
  tcFieldLimits FieldLimits(tcDocument* doc, const std::wstring& sessionID);
  int GetNumSessions();

  // Reading.
  // A termbase's entry the server could not load is left out of its list,
  // counted in *notLoaded (its headword alone would label it wrong).
  std::vector<tsEntryRow> EntryList(const std::wstring& sessionID, int section, size_t* notLoaded = nullptr);
  void EntryLists(const std::wstring& sessionID, std::vector<std::vector<tsEntryRow>>& out,
                  size_t* notLoaded = nullptr);
  // False, with *refusal saying why when given, while no document is
  // served, the caller may not read it, or the document's open has not
  // read all it reads within m_DocumentReadWait.
  bool GetDocumentConstructionData(const std::wstring& sessionID, std::map<std::wstring, std::wstring>& out,
                                   std::wstring* refusal = nullptr);
  std::wstring GetEntryStructuredJSON(const std::wstring& sessionID, uint32_t id);
  // The entries in the transfer form (withOrders), or as the node record
  // alone for a peer that does not ask for the orders ("AttributeOrders"):
  // one of the version before.
  bool LoadEntries(const std::wstring& sessionID, const std::vector<uint32_t>& ids,
                   std::map<std::wstring, std::wstring>& out, bool withOrders = true);
  bool LoadEntry(const std::wstring& sessionID, uint32_t id, std::map<std::wstring, std::wstring>& out,
                 bool withOrders = true);
  // As LoadEntry: the entry's bytes as hex digits appended to hex.
  bool LoadEntryHex(const std::wstring& sessionID, uint32_t id, std::string& hex, bool withOrders = true);
  // The session's updates; with holds (the client asks for them), also
  // the other sessions' check-outs taken and given back since its last
  // poll ("Holds", and "HoldsTold" saying the server tells them).
  void PollForUpdates(const std::wstring& sessionID, tcPTree& reply, bool holds = false);
  // The entries of the document holding a node of the element type, by
  // their IDs in ascending order, without loading the entries not in
  // memory: those in memory are looked through, the others are asked of
  // the document's store (tcIO::FindEntriesHoldingElementType), and loaded
  // and looked through only where the store cannot tell. A type the
  // document does not define is held by none. False when the caller may
  // not read the document or the store could not be read.
  bool FindEntriesHoldingElementType(const std::wstring& sessionID, uint32_t elementTypeID,
                                     std::vector<uint32_t>& ids);
  // The session's user with his rights as they stand now: as the
  // document's store holds his row (tiSharedStorage::ClientAsStored: a
  // database's), else as this server holds him. Where the store keeps his
  // rights but could not read his row now, out holds this server's copy of
  // him and unread says so: they are not his rights as stored. Judged by
  // the session alone, whatever the caller says of himself. managed:
  // whether his rights are asked at all (a database's always are, a
  // file's while its users' management applies here). False for a session
  // that is not valid or has no user.
  bool ClientRightsAsStored(const std::wstring& sessionID, tcUser& out, bool& managed, bool& unread);

  // Editing. Each call works on the document under its lock and then saves
  // what it stored (SaveStored), which lets the window's thread run: what
  // it answers is taken before, never read from the entry after (an edit in
  // the window may have deleted it meanwhile).
  // The new entry's ID, 0 for none made; refusal (when given) says why
  // where the document's store could give its nodes no IDs. A headword the
  // document holds already renumbers its entries with the session user's
  // right on the number (each one renumbered is stored with the new entry);
  // where they keep their numbers, notRenumbered (when given) says which
  // and why.
  uint32_t NewEntry(const std::wstring& sessionID, const std::wstring& headword, const tsFieldPairs& fields,
                    std::wstring* refusal = nullptr, std::wstring* notRenumbered = nullptr);
  // An edit of an entry the session does not hold checks it out for the
  // session (which then holds it as after "io.RequestCheckout"); an entry
  // someone else holds is refused, refusal (when given) saying who and
  // since when. What was stored is saved alone (SaveStored). Whether the
  // edit was made.
  bool EditEntry(const std::wstring& sessionID, uint32_t entryID, const std::vector<tsFieldEdit>& edits,
                 tsEditRefusal* refusal = nullptr);
  bool AddTerms(const std::wstring& sessionID, uint32_t entryID, const tsFieldPairs& fields,
                tsEditRefusal* refusal = nullptr);
  // Check-outs belong to a session: another session, of the same user too,
  // finds the entry held (status 3), and so does every session for an
  // entry checked out in the main window of this instance (the served
  // document's IO holds it).
  // since (where given) gets when the holder's check-out began, for an
  // entry held by someone else (status 3): seconds since 1970, 0 where
  // not known. The right to edit entries is the user's as the document's
  // store holds it now too (a database's row): refused by it, refusal
  // (where given) says so.
  bool RequestCheckout(const std::wstring& sessionID, uint32_t nodeID, int& status, uint32_t& userID,
                       int64_t* since = nullptr, std::wstring* refusal = nullptr);
  // Refused (false, status 0) without a valid session on a document that
  // requires a logon, and for an ID that is no entry of the document. since
  // as for RequestCheckout, for whoever holds the entry.
  bool GetCheckoutStatus(const std::wstring& sessionID, uint32_t nodeID, int& status, uint32_t& userID,
                         int64_t* since = nullptr);
  // Empty without a document or a user allowed to add or to edit entries
  // (the nodes a client makes in an entry it edits take IDs too); fewer
  // than num (never a 0) where the document's store runs out of them. The
  // rights are also those of the client's row as stored (a database's):
  // refused by it, refusal (where given) says so.
  bool AssignIDs(const std::wstring& sessionID, int num, std::vector<uint32_t>& ids, std::wstring* refusal = nullptr);
  // The next node ID the document's store hands out, only looked at (it
  // is handed out no sooner); refused without a valid session on a
  // document that requires a logon, as a read is. False, id 0, where none
  // is left or the store could not be asked.
  bool RetrieveNextID(const std::wstring& sessionID, uint32_t& id);
  // A changed entry is stored only for the session holding its check-out.
  // A node the record makes takes its ID only where no node of the document
  // holds it; the ID is then never handed out again. why (may be null):
  // the reason for the client, where the record itself is refused.
  bool SaveEntry(const std::wstring& sessionID, bool isNew, int section, uint32_t nodeID, const uint8_t* data,
                 size_t size, std::wstring* why = nullptr);
  // Refused before the entry leaves the document where the user's row as
  // the document's store holds it now takes the right to delete entries
  // (why then says so); why (where given): what the store said when it
  // refused the deletion.
  bool SaveDeleted(const std::wstring& sessionID, uint32_t nodeID, std::wstring* why = nullptr);
  // Releases every check-out the session holds; the number released.
  int ReleaseCheckouts(const std::wstring& sessionID);
  // Releases the session's check-out of one entry; false when it held none.
  bool ReleaseCheckout(const std::wstring& sessionID, uint32_t nodeID);
  // The main window's save (through the services), reporting to an
  // unattended reporter for the save alone. refused and why (where given)
  // as for SaveStored: the entries it left unstored and what it said of
  // them; those stay in the document, the window's user's to keep.
  bool SaveDocument(std::set<uint32_t>* refused = nullptr, std::wstring* why = nullptr);
  // What a client's request stored saved alone where the document can
  // (tiDocServerServices::SaveStoredEntries), reporting as SaveDocument;
  // client: the user ID the request's session logged on with. What the
  // store refused the client (refused) is taken back here as stored: the
  // other sessions hear of it as it is stored, and a new entry leaves the
  // document. why (where given) gets what the save said, for the client.
  // False when the save failed: on a database document every one of ids
  // is then refused (as stored again where the save got to say so).
  bool SaveStored(const std::set<uint32_t>& ids, const std::wstring& sessionID, uint32_t client,
                  std::set<uint32_t>* refused = nullptr, std::wstring* why = nullptr);
  // The entries of a client's save that was given up (the wait for the
  // window's thread) before it began, from the request's thread: until the
  // window's thread has taken them back (TakeBackUnsaved), the served
  // document holds what the client sent, stored nowhere. Meanwhile no
  // session reads such an entry (its sender would take what he sent for
  // stored) and none stores it again (the take-back would clear what that
  // stored). Counted: each given-up save takes back its own.
  void TakeBackAhead(const std::set<uint32_t>& ids);
  // On the window's thread, in place of that save: what it would have
  // stored (left), once the served document holds it as stored again, as a
  // refused save's (TakeBackRefused) told to every session but the sender's
  // (sessionID), who was answered that it failed and keeps his changes;
  // then every one of ids (left or not) is no longer to be taken back.
  void TakeBackUnsaved(const std::wstring& sessionID, const std::set<uint32_t>& left, const std::set<uint32_t>& ids);
  // On the window's thread, once a client's save that was answered as of
  // an outcome not known has ended: what it did not store (left) is taken
  // back as a refused save's is (TakeBackRefused), and each of stored that
  // is gone from the served document, a deletion the save stored, is told
  // to every session but the sender's (sessionID).
  void TakeBackUnanswered(const std::wstring& sessionID, const std::set<uint32_t>& left,
                          const std::set<uint32_t>& stored);
  // Whether a given-up save's take-back of the entry is still to run.
  bool TakeBackAheadOf(uint32_t entryID);
  // After SaveStored of the changed entries the session stored (SaveEntry):
  // the session's check-out of each ends, but for those the save did not
  // store (notStored), which stay his unless his account was removed.
  void EndStoredCheckouts(const std::wstring& sessionID, const std::set<uint32_t>& changed,
                          const std::set<uint32_t>& notStored);

  // Search.
  // At most kMaxSearchResults hits (ServerSearch.h) are rendered into the
  // lists: the exact ones, then the best others; *truncated says whether
  // more were found; *notLoaded counts the entries the server could not
  // load, which were not searched.
  bool Search(const std::wstring& sessionID, const tsServerSearchRequest& request, std::wstring& query,
              std::vector<tsServerSearchHit>& exact, std::vector<tsServerSearchHit>& inexact,
              bool* truncated = nullptr, size_t* notLoaded = nullptr);
  std::wstring SearchByID(const std::wstring& sessionID, uint32_t id);

  bool m_bGuestAllowEntryList = false;
  std::map<std::wstring, std::wstring> m_GuestPermissions;

  // The pause after a failed logon, the clock of session idle times and
  // logon back-off, and the password check (replaceable by tests).
  std::function<void(unsigned ms)> m_Sleep;
  std::function<std::chrono::steady_clock::time_point()> m_Now;
  std::function<bool(const std::wstring& password, const std::string& hash)> m_CheckPassword;
  std::chrono::seconds m_SessionIdleLimit{12 * 3600};
  // The most sessions at once, of one user and in all.
  int m_MaxSessionsPerUser = 32;
  int m_MaxSessions = 1024;
  // How long a request for the packed document waits for the rest of the
  // document's open (DocumentReadComplete).
  std::chrono::milliseconds m_DocumentReadWait{60000};
  // How often a request asks whether the users changed
  // (TakeUsersChangesWhenDue), by this clock (replaceable by tests).
  std::chrono::milliseconds m_UsersMarkInterval{1000};
  std::function<std::chrono::steady_clock::time_point()> m_UsersMarkNow;

 private:
  // Whether the document's open has read all it reads (what it leaves to
  // read once the window shows the document, the file's spelling, is read
  // on the window's thread): waits for it outside the gate, at most
  // m_DocumentReadWait, and no longer once the server lets go of the
  // document (serving: the handing-in the request works on).
  bool DocumentReadComplete(tcDocument* doc, uint64_t serving);
  // The password hash a logon as user is checked against now: where the
  // store keeps the users, the one his row holds (none for a user it holds
  // no row for: added here, not saved), else the one in memory; none for
  // nobody or a deleted user. Under doc's lock.
  static std::string LogonHash(tcDocument* doc, const tcUser* user);
  // A check-out another session took (held) or gave back, as a session
  // hears of it at its next poll.
  struct tsHeardHold {
    bool held = false;
    uint32_t userID = 0;
    int64_t since = 0;  // seconds since 1970
  };
  struct tsSession {
    tsAuthSession auth;
    // The user's ID and name at logon: the user object may be removed
    // while the session lives, so it is only used once found again.
    uint32_t userID = 0;
    std::wstring userName;
    std::chrono::steady_clock::time_point lastUsed;
    // The password hashes his password was checked against at logon: the
    // one LogonHash gave (his row's, where the store keeps the users) and
    // the one the users page held for him. He is let in on while both are
    // among them.
    std::string logonHash;
    std::string asSetHash;
    // A client that asks for them at its poll ("Holds") hears of the other
    // sessions' check-outs taken and given back since its last poll, the
    // last of each entry's; one of the version before never asks, and
    // nothing is kept for it.
    bool hearsHolds = false;
    std::map<uint32_t, tsHeardHold> heardHolds;
    // A client that says at its logon that it reads them is handed the
    // error nodes' texts after an entry's orders (tWriteNodeWithOrders);
    // one of the version before compares what it is handed with its own
    // writing, which has none.
    bool readsErrorTexts = false;
    // Whether its client asked for the attribute orders (SetReadsOrders).
    bool readsOrders = false;
  };
  friend class tcServedUse;
  // When a request last asked whether the users changed.
  std::mutex m_UsersMarkMutex;
  std::optional<std::chrono::steady_clock::time_point> m_UsersMarkAsked;
  std::atomic<tcDocument*> m_pServed{nullptr};
  // Counts the documents handed in: a session keeps the count of its
  // logon, and is valid only while the server serves that same handing-in
  // (another document, or the same one handed in again, ends it).
  std::atomic<uint64_t> m_nServing{1};
  std::mutex m_ServedMutex;
  std::condition_variable m_ServedLeft;
  std::map<const tcDocument*, int> m_ServedUses;  // requests at work, by the document they found
  std::atomic<int> m_nLettingGo{0};

  // Under m_Mutex: the session (touched) or null.
  bool FindSession(const std::wstring& id, tsSession& out);
  struct tsCheckout {
    uint32_t userID = 0;
    std::wstring sessionID;
    int64_t since = 0;  // seconds since 1970
  };
  // Under m_Mutex: drops sessions idle for longer than the limit, and
  // those of a document handed in before (another one, or the same one
  // handed in again), with their queues and check-outs.
  void ExpireSessionsLocked();
  // Under m_Mutex: drops the session with its queue and check-outs; tell:
  // the sessions that hear of holds are told its check-outs were given
  // back (not for a session of a document handed in before, whose entries
  // are not the ones served now).
  void EndSessionLocked(const std::wstring& id, bool tell = true);
  // Whether the session is one of the document served now and not idle
  // past the limit (under m_Mutex).
  bool SessionCurrentLocked(const tsSession& session) const;
  // Under m_Mutex and the document's lock: the session's check-out of
  // the entry, or m_Checkouts.end() when none holds it. The check-out of
  // a session whose user is gone or deleted (refused from then on) holds
  // nothing: it is given back first, and told so.
  std::map<uint32_t, tsCheckout>::iterator HoldLocked(const tcDocument* doc, uint32_t nodeID);
  // Under m_Mutex: tells the sessions that hear of holds, bySession's own
  // but, that the entry was checked out (hold) or given back (null); only
  // the sessions current now (SessionCurrentLocked): one whose logon has
  // ended hears nothing more.
  void TellHoldLocked(uint32_t entryID, const std::wstring& bySession, const tsCheckout* hold);
  // Under m_Mutex: tells every other session that the entry was deleted.
  void QueueDeletionLocked(const std::wstring& sessionID, uint32_t entryID);
  // Under m_Mutex: puts the update into the session's queue (see
  // tsUpdateQueue).
  void QueueUpdateLocked(const std::wstring& sessionID, tsServerUpdate update);
  // Under the document's write lock: tells every other session that the
  // entry was stored (as a client's save does).
  void QueueStoredEntry(const std::wstring& sessionID, tcDocument* doc, tcEntry* entry, bool isNew);
  // The entries of refused that the store did not take from the session's
  // client, as the document holds them after the save: a changed one (read
  // again as stored) is told to the other sessions so; a new one leaves
  // the document, and they hear it is gone. An entry whose deletion was
  // refused is back as stored (its deletion is told to nobody).
  void TakeBackRefused(const std::wstring& sessionID, const std::set<uint32_t>& refused);
  // The save of an entry an edit of the session stored (SaveStored):
  // false, refusal's text saying why, where the store refused it.
  bool StoredEdit(const std::wstring& sessionID, uint32_t entryID, uint32_t client, tsEditRefusal* refusal);
  // Under the document's write lock: an existing entry a request changed is
  // marked changed, the document dirty, and every other session told.
  void EntryEdited(const std::wstring& sessionID, tcDocument* doc, tcEntry* entry);
  // Whether the session may store the entry: a new one's ID is free, an
  // existing one is checked out to the session (logged as SaveEntry's
  // refusal).
  bool MaySaveEntry(const std::wstring& sessionID, bool isNew, uint32_t nodeID, const tcNode* existing);
  // Whether a session other than the caller's holds the entry's check-out
  // (logged as the method's refusal).
  bool HeldByAnotherSession(uint32_t nodeID, const std::wstring& sessionID, const wchar_t* method,
                            tsEditRefusal* refusal = nullptr);
  // Under m_Mutex: the holder of a check-out as the refusals name him.
  std::wstring HolderNameLocked(const tcDocument* doc, const tsCheckout& hold) const;
  // Under m_Mutex: whether the main window of this instance holds the
  // entry's check-out (the served document's IO holds it and no session
  // does), with the ID of the user logged on there and (where since is
  // given) when the window took it, as its IO tells (0 where not known).
  bool HeldByTheWindowLocked(uint32_t nodeID, uint32_t& userID, int64_t* since = nullptr);
  // Under the document's lock: the entry's check-out status as the
  // sessions and the window hold it (GetCheckoutStatus without the store);
  // false where the caller may not ask or the entry is not the document's.
  bool SessionStatus(tcDocument* doc, const std::wstring& sessionID, uint32_t nodeID, int& status,
                     uint32_t& userID, int64_t* since = nullptr);
  // Under the document's write lock: whether another program instance on
  // the served document's shared store (a database) holds the entry's
  // check-out, as the store's row tells it now (status: the row's holder
  // and since when; CHECKOUT_FAILED where it could not be read).
  bool HeldInTheStore(tcDocument* doc, uint32_t nodeID, tcCheckout& status);

 public:
  // Whether a session other than the one whose editing request runs on
  // this thread holds the entry of the served document (holder: its user's
  // name): the main window's check-out controller asks.
  bool HeldForAClient(const tcDocument* doc, uint32_t nodeID, std::wstring& holder);

 private:
  // The start of every editing request, under the document's write lock: a
  // valid session (into session) whose user has the privilege.
  bool SessionMayEdit(tsAuthSession& session, tcDocument* doc, const std::wstring& sessionID, int privilege);
  // The entry an editing request of one entry works on: found, and held by
  // no other session (a refusal logged as the method's); null otherwise.
  tcEntry* EntryToEdit(tcDocument* doc, uint32_t entryID, const std::wstring& sessionID, const wchar_t* method,
                       tsEditRefusal* refusal = nullptr);
  // What every editing request holds for its run: the write lock, the
  // checked session, the entry it edits and the acting user.
  class tcEditRequest;
  // An entry's row in the entry list: its term fields the caller may see,
  // and into firstTerm the first of their terms, whole.
  std::wstring EntryLabel(tcDocument* doc, tcEntry* entry, const tcFieldLimits& limits, std::wstring& firstTerm);
  // A hash of the strength of the document's users' ones, for logons of
  // unknown users (under the document's read lock).
  std::string StandInHash(tcDocument* doc);

  std::unordered_map<std::wstring, tsSession> m_AuthSessions;
  std::map<std::wstring, tsUpdateQueue> m_UpdateQueues;
  std::map<uint32_t, tsCheckout> m_Checkouts;
  std::map<int, std::string> m_StandInHashes;  // by iteration count
  tcLogonBackoff m_AddressBackoff{10, std::chrono::seconds(1), std::chrono::minutes(15)};
  // Keyed on the user name (in lower case) and the address together.
  tcLogonBackoff m_UserBackoff{5, std::chrono::seconds(1), std::chrono::minutes(5)};
  // The entries of given-up saves still to be taken back, each with the
  // number of such saves (TakeBackAhead).
  std::map<uint32_t, int> m_TakeBacksAhead;
  tcMutex m_Mutex;
};

// Entries that must be loaded before a read are loaded under the
// document's write lock (never under a read lock): true when every one is
// loaded afterwards. Nothing to do without an IO that loads on demand.
// Entries go by id and are found again under each lock: while a request
// holds no lock, another writer may delete one (an entry gone is skipped).
// *failed, where given, gets the ids of those that could not be loaded.
bool tServerEnsureLoaded(tcDocument* doc, const std::vector<uint32_t>& ids,
                         std::unordered_set<uint32_t>* failed = nullptr);

// Runs save on the calling thread with a reporter of its own handed to io
// for it alone (unless a call of the IO's on this thread has handed one
// already): told gets what it reported. For a save of a client's entries
// (tiDocServerServices::SaveStoredEntries).
bool tSaveReportingTo(tcIO* io, std::vector<tcUnattendedReporter::tsReport>& told, const std::function<bool()>& save);

// Whether the calling thread holds the lock (either side) of a document
// that a server of this process serves.
bool tHoldsAServedDocumentsLock();

// The entry with that id in any section (through the id index), or null.
tcEntry* tServerFindEntry(tcDocument* doc, uint32_t id);

