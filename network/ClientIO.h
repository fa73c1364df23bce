#pragma once
// The client of a document server ("zvclient"): opens the document that
// another running copy of the program serves and works on it as a
// multi-user document. The structure, the sections and one stub per entry
// (ID and headword) arrive when it opens; entry contents come on demand and
// 400 per request for a whole load; check-outs and node IDs are asked of
// the server; a save sends each deletion alone and the new and changed
// entries 20 + 20 per request; other clients' saves and deletions arrive
// when the core calls the idle or update slot.
//
// Every exchange is one synchronous HTTP request on the calling (GUI)
// thread through the shared HTTP set-up: GET with the escaped JSON in the
// path, or POST with it as the body for "Auth" (no password in a URL or a
// log) and for a URL that would pass 8 KiB.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Reporters.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/model/Checkout.h"
#include "fendcore/model/Document.h"
#include "network/EntryLabels.h"
#include "network/RpcEnvelope.h"

// The transport: one request, the reply's body.
class tcClientInterface {
 public:
  tcClientInterface();
  virtual ~tcClientInterface();
  tcClientInterface(const tcClientInterface&) = delete;
  tcClientInterface& operator=(const tcClientInterface&) = delete;
  // GET of the whole URL. False (reply empty) on a failed connection or
  // an HTTP error status.
  virtual bool SendRequestToServer(const std::wstring& url, std::string& reply) = 0;
  // POST of body to the URL.
  virtual bool PostRequestToServer(const std::wstring& url, const std::string& body, std::string& reply) = 0;

  // One call: the request written as compact JSON, URL-escaped and put
  // after urlPrefix (or sent as the body when post is set or the URL would
  // pass kMaxGetURL); the reply parsed into reply. False for a failed
  // exchange or an empty body; a body that is not JSON gives an empty tree.
  bool DoGet(const std::wstring& urlPrefix, const tcPTree& request, tcPTree& reply, bool post = false);
  // The same call, its reply's body as it came (false, as above, for a
  // failed exchange or an empty body).
  bool DoGetText(const std::wstring& urlPrefix, const tcPTree& request, std::string& body, bool post = false);

  // What the next replies may hold (tClientReplyLimits): a longer reply
  // fails the call as it passes maxBytes, one with more values, deeper
  // nesting or a longer string fails it as it is read.
  tsJSONLimits m_ReplyLimits = tReplyJSONLimits();

  static const size_t kMaxGetURL = 8192;
  // The session the calls belong to ("" for none): every call names it in
  // a header (never in the address), and the server takes a large body
  // from it.
  std::wstring m_sSession;
  // The key of the window thread's call to this program's own server
  // (tcServedGateOwnCall), sent in a header of that call only; "" for none.
  std::string m_sGateCall;
  // The reason the server gave for not carrying out the last call (the
  // "ErrorInfo" of an answer with an HTTP error status: "Server busy: ...",
  // "Missing parameter"); "" for none. m_nRefusalStatus: that status.
  std::wstring m_sBusy;
  long m_nRefusalStatus = 0;
  // Whether the server said why and the call was refused rather than left
  // unanswered by a busy server (503): the request itself is what it would
  // not run (a parameter missing, a body too large).
  bool Refused() const { return !m_sBusy.empty() && m_nRefusalStatus != 503; }
  // Makes the next calls give up sooner (a call whose failure changes
  // nothing, as the log-off when the document closes), until called again
  // with false; nothing for a transport without time-outs.
  virtual void Hurry(bool soon) { (void)soon; }
};

// The HTTP transport over the shared libcurl set-up (time-outs, proxies,
// certificate checks). Redirects are not followed: a reply that sends the
// call elsewhere is a failed call, as a POST's is.
class tcClientInterfaceHTTPClientCURL : public tcClientInterface {
 public:
  explicit tcClientInterfaceHTTPClientCURL(const std::wstring& baseURL);
  ~tcClientInterfaceHTTPClientCURL() override;
  bool SendRequestToServer(const std::wstring& url, std::string& reply) override;
  bool PostRequestToServer(const std::wstring& url, const std::string& body, std::string& reply) override;
  void Hurry(bool soon) override;

  std::wstring m_sBaseURL;
  // Seconds a call may take to connect and in all.
  unsigned m_nConnectTimeout = kConnectTimeout;
  unsigned m_nTotalTimeout = kTotalTimeout;
  // The longest reply taken (the JSON reader's limit for replies): a longer
  // one fails the call as it passes it, instead of filling the memory.
  size_t m_nMaxReply;
  static constexpr unsigned kConnectTimeout = 30;
  static constexpr unsigned kTotalTimeout = 300;
  // The time-outs of a hurried call.
  static constexpr unsigned kHurriedConnectTimeout = 5;
  static constexpr unsigned kHurriedTotalTimeout = 10;

 private:
  // The time-outs Hurry() replaced, put back by Hurry(false).
  unsigned m_nSavedConnectTimeout = kConnectTimeout;
  unsigned m_nSavedTotalTimeout = kTotalTimeout;
  bool m_bHurried = false;
};

// What a document server sends at most in reply to the method: the
// client takes no more from a server that is not one (or is hostile).
// Entry lists and updates hold one value per entry, of documents of at
// most kMaxServedEntries entries; an entry's bytes travel as hex of at
// most kMaxEntryHex characters (a save takes no larger); the rest are a
// few values.
tsJSONLimits tClientReplyLimits(const std::wstring& method);
constexpr size_t kMaxServedEntries = 2000000;
constexpr size_t kMaxEntryHex = 64u << 20;

class tcClientIO;

// New node IDs, taken from the server in blocks.
class tcClientIOIDAssigner : public tcIDAssigner {
 public:
  explicit tcClientIOIDAssigner(tcClientIO* io) : m_pIO(io) {}
  // A local ID (tcIDAssigner::LocalID), the server not asked, while
  // reading entries the server sent; else the server's next ID, or, where
  // the server refuses them for want of the rights to add and to edit
  // entries (as it holds the user now, "noright"), a run of BlockSize local
  // IDs before it is asked again. The refusal is told once where this
  // session's copy of the users still held that he may.
  uint32_t AssignID() override;
  // The next ID of the queue, asking the server for a block of 100 (20
  // while stress testing) when it is empty; 0 when none could be had: the
  // node is then made without an ID (as every node of the document without
  // one is, never indexed under it), and the save asks again for it before
  // it sends the entry. The server's refusal (no session, or no right), or
  // its absence, reaches the user once, until a block comes again.
  uint32_t AssignIDToStore() override;
  bool KeepsParsedEntryIDs() const override { return false; }
  // IDs once handed out are not given back.
  void UnassignID(uint32_t id) override;
  // The server's next ID ("io.RetrieveNextID"), only looked at: the
  // server hands it out no sooner; 0 on failure or a refusal (told).
  uint32_t RetrieveNextIDFromServer();
  uint32_t LookUpNextID() override { return RetrieveNextIDFromServer(); }
  // Told once when the server could not be reached for IDs, and after a
  // refusal of them: the nodes made get none until the save asks again.
  static std::wstring NoIDFromServer();
  static std::wstring NodesWithoutID();
  // The IDs asked for at a time (fewer while stress testing), and the run
  // of local IDs taken before the server is asked again.
  static uint32_t BlockSize();

  tcClientIO* m_pIO;
  std::deque<uint32_t> m_dequeIDs;
  bool m_bToldRefusal = false;
  // While above 0 (reading entries the server sent), IDs come from the
  // local range: the text nodes made then are never sent with an ID, so
  // they need not cost the server anything. A user who may neither add nor
  // edit entries takes his nodes' IDs from it too.
  int m_nLocalDepth = 0;
  // Local IDs left before the server is asked for IDs again (it refused the
  // user them for want of the rights).
  uint32_t m_nLocalRun = 0;

 private:
  // The next ID of the queue, asking for a block when it is empty. forStore
  // (a save numbering a node it sends): every refusal is told and gives 0;
  // else one for want of the rights sets noRight and tells it only where
  // the copy of the users said he may.
  uint32_t FromServer(bool forStore, bool& noRight);
  // As a warning through the IO's reporter.
  void TellLocalIDsUsedUp() override;
};

class tcClientIO : public tcIO, public tiSharedStorage {
 public:
  tcClientIO();
  // Logs the session off, so the server ends it (and its check-outs) now.
  ~tcClientIO() override;
  // Tells the server the session ends, and forgets it; quiet about a
  // server gone. (A class derived from this one calls it in its own
  // destructor when its transport uses what it owns.)
  void LogOff();

  // 1 opened; 0 a required logon was cancelled; -1 failed (no answer, no
  // document served, the logon call failed, no room for another session).
  int OpenDatasource(const std::wstring& datasource) override;
  std::wstring GetDatasource() const override { return m_sURL; }
  // 0 when the document was built, -1 when not.
  int LoadDictionary(int& percent) override;
  // 1 saved, -1 failed or cancelled, 0 an entry could not be written or
  // the server refused to store one (it keeps its marks, with a warning)
  // or to delete one (it is shown again, with a warning).
  int Save(std::vector<tcEntry*>& saved) override;
  void AttachDoc(tcDocument* doc) override;
  void DetachDoc() override;
  // False for an entry that is only a stub here.
  bool IsNodeLoaded(const tcNode* node) override;
  void GetCheckoutStatus(tcNode* node, tcCheckout& status) override;
  // GetCheckoutStatus once per entry, the answer kept until the next fetch
  // of updates (or until this session's own request or release changes
  // it): a preview of shared entries asks the server nothing on a refresh.
  void ShownCheckoutStatus(tcNode* node, tcCheckout& status) override;
  bool RequestCheckout(tcNode* node, tcCheckout& status, teChangedStatus& changed) override;
  bool LoadEntry(tcNode* entry, bool& invalidated, bool checkUpToDate = true) override;
  // False only when a batch request failed.
  bool LoadAll(tcLanguage* section, bool force, tcNode* root, bool& invalidated, bool& cancelled) override;
  // The entries given, those not read yet, 400 per request as LoadAll.
  bool LoadEntries(const std::vector<tcNode*>& entries, bool force, tcNode* root, bool& invalidated,
                   bool& cancelled, bool checkUpToDate) override;
  // The server's answer ("io.FindEntriesHoldingElementType"): the entries
  // it holds that hold a node of the type, none of them loaded for it;
  // with checkUpToDate, after a poll (PollForUpdates), so that the entries
  // read here before are as the server has them; kFailed when it fails.
  // kUnknown from a server of the version before, which does not know the
  // method; kFailed when the call failed or the server refused it.
  teStoreAnswer FindEntriesHoldingElementType(uint32_t elementTypeID, std::vector<uint32_t>& entryIDs,
                                              bool checkUpToDate) override;
  tiSharedStorage* SharedStorage() override { return this; }

  // tiSharedStorage
  int GetNumCheckouts() override { return (int)m_mapCheckouts.size(); }
  bool HoldsCheckout(uint32_t entryID) const override { return m_mapCheckouts.count(entryID) != 0; }
  // Releases this session's check-outs on the server and forgets them.
  bool ReleaseAllCheckouts() override;
  bool ReleaseCheckout(uint32_t entryID) override;
  // The served document's lock is the serving program's: a session here
  // never holds it, and asking for it or giving it back changes nothing
  // (its changes go through its check-outs).
  bool RequestDocLock() override { return true; }
  bool RequestDocUnlock() override { return true; }
  bool CheckDocLock() override { return false; }
  bool CanModifyDTDWithoutLocking() override { return true; }
  bool IOUpdate() override { return PollForUpdates(); }
  // Polls; false only when the poll removed the selected entry (the
  // caller then clears its selection).
  bool ProcessUserIdle(const wxDateTime& lastActivity, tcNode* selectedEntry) override;
  void GetIOStatusInfo(std::map<std::wstring, std::wstring>& info) override;
  // Why the entries take no changes here, empty where they do: the server
  // told neither in its status nor with the document what kind of document
  // it serves (its entries are kept as they are), the client is a guest,
  // or nobody can log on to the served document.
  std::wstring EntryEditsRefusal() const override;
  // The user at work judged by his rights as the server holds them now
  // ("io.GetRights": his row as the served database holds it), one call
  // each time: a right taken from him there since this session opened
  // holds at once here too. Refused by the server (his session is not
  // valid), he has none. Where the server could not read his row, or did
  // not answer, the rights it told (else his copy of the users) are asked
  // and the holder is Unread: a copy of the document is refused. Null
  // (his copy of the users stands, the server's own checks of what he
  // stores hold) from a server of the version before, which does not know
  // the call.
  std::unique_ptr<tiRightsAsStored> RightsAsStored() override;

  // Applies the changes other clients made: true when applied or none,
  // false when the call failed or the server's answer could not be used.
  // An entry with changes here that are not saved keeps them (with a
  // warning). A session the server no longer knows is logged on again
  // (asked once: declined, the next save or check-out asks).
  bool PollForUpdates();

  // One server call: adds the session, sends, and hands back the reply's
  // "result". False (with a warning) for a failed exchange or a reply
  // without "result"; false without a word when there is no transport.
  bool DoGetHelper(const std::wstring& method, tcPTree& params, tcPTree& result);
  bool DoGetHelper(const std::wstring& method, tcPTree& result);
  // A call whose failure changes nothing for the user (a log-off, giving
  // back a check-out after a failure that has been told): sent with short
  // time-outs and without a warning. False when it failed or the reply has
  // no "result".
  bool QuietCall(const std::wstring& method, tcPTree& params, tcPTree& result);
  // Where the server refused a writing request for want of a right, its
  // answer says why ("refused"): the sentence reaches the user as a
  // warning through the reporter. An answer without it (an older server's,
  // or a refusal for another reason) tells nothing. True where it told
  // one: the lines of the save report then guess at no other cause. more
  // (may be null): said after the sentence.
  bool TellRefusal(const std::wstring& method, const tcPTree& result, const wchar_t* more = nullptr);
  // A read (entries, the next ID): true with the server's answer in
  // result. A refusal ("refused") where the session ended (the server
  // started again, or it sat idle past its time) logs on again and asks
  // once more; a refusal that stands is told with the server's sentence, a
  // server that did not answer with away ("" tells nothing: the caller
  // shows what it lacks), and either gives false. Without away, the text
  // for an entry not loaded.
  bool ReadCall(const std::wstring& method, tcPTree& params, tcPTree& result);
  // Whether a call the server refused ("refused") is worth sending once
  // more: the server no longer knows the session (it started again, or the
  // session sat idle past its time) and a logon again as the same user
  // went through. False while logging on again.
  bool LoggedOnAgainAfterRefusal(const tcPTree& result);
  bool ReadCall(const std::wstring& method, tcPTree& params, tcPTree& result, const std::wstring& away);
  // Tells that the server answered without the entries asked for (or with
  // bytes that are none), naming them.
  void TellEntriesNotSent(const std::vector<const tcEntry*>& entries);
  // A warning that work could not be done or was lost, through the
  // reporter (held while a call holds the document's lock).
  void WarnLostWork(const std::wstring& text) { m_LostWork.Warn(text); }

  void MarkAsFullyLoadedIntoMemory(const tcNode* node);
  void MarkAsStubOnly(const tcNode* node);
  bool IsStub(uint32_t id) const { return m_setStubOnly.count(id) != 0; }
  bool IsFullyLoaded(uint32_t id) const { return m_setFullyLoaded.count(id) != 0; }
  const std::wstring& GetAuthSessionID() const { return m_sAuthSessionID; }
  uint32_t GetAuthUserID() const { return m_nAuthUserID; }

  // The entry lists ("io.EntryLists"), read straight into (ID, headword)
  // pairs per list name ("entries", "entries1", ...) without a tree: an
  // entry costs the pair, not a node of a tree. False (with a warning) when
  // the call failed or its reply is not one a server sends.
  // An entry the list names without an ID the document could find it by
  // again (0, or not a number) is left out.
  typedef std::map<std::wstring, std::vector<std::pair<uint32_t, std::wstring>>> tEntryLists;
  // A termbase's entries' headwords by ID that their labels cannot tell, as
  // the server sends them where asked ("Headwords"); a server of the
  // version before sends none.
  typedef std::unordered_map<uint32_t, std::wstring> tEntryHeadwords;
  bool FetchEntryLists(tEntryLists& lists, tEntryHeadwords& headwords);

  static const int kLoadBatch = 400;
  static const int kSaveBatch = 20;
  // An entry of a save and its section's index.
  struct tsSaveItem;

 protected:
  // The transport for a data source (tests wrap it).
  virtual tcClientInterface* MakeInterface(const std::wstring& datasource);

 private:
  // 1 logged on (or an "optional" logon cancelled or refused), 0
  // cancelled, -1 the call failed or the server took no further session.
  int Logon(const std::wstring& mode);
  // One exchange, as DoGetHelper but without a warning of its own for a
  // server that did not answer (the caller tells what failed). A reply
  // without a result (the server's error, a page from something else at
  // the address) fails the call, and the user is told so, naming the
  // request, once until the server answers again; not for a quiet call.
  // Told: how a reply without a result reaches the user. Warn: at once, as
  // a warning; Quiet: not at all; Report: by the caller, in the problems of
  // its load or save (FailedCall), which is all the user is shown of it.
  enum class teNoResult { Warn, Quiet, Report };
  bool Exchange(const std::wstring& method, tcPTree& params, tcPTree& result, teNoResult told = teNoResult::Warn);
  // The user was told of a reply without a result; again only once the
  // server has answered since, and for a request told of, only once that
  // request has been answered (the server may answer the others while it
  // keeps refusing one the preview asks at each refresh).
  bool m_bToldNoResult = false;
  std::set<std::wstring> m_ToldNoResultOf;
  // What the user is told of the last exchange, where the server answered
  // it without a result (its ErrorInfo where it sent one); empty where the
  // exchange went through or the server did not answer.
  std::wstring m_sAnsweredWithout;
  // The problem a load or save reports for a call that failed: what the
  // server answered, where it answered; else away, the text for a server
  // that did not answer.
  std::wstring FailedCall(const std::wstring& away) const;
  // A call of a save or an opening: as DoGetHelper, but a reply without a
  // result is told in the caller's problems (FailedCall), not in a warning
  // of its own.
  bool ReportedCall(const std::wstring& method, tcPTree& params, tcPTree& result);
  // True when the server says this session's id is no longer valid (it was
  // started again, or the session ended); false too when it cannot say.
  bool SessionEnded();
  // Logs on again as the same user and takes this copy's check-outs again;
  // an entry someone stored meanwhile is read again when unchanged here,
  // else kept with a warning. False when the logon was cancelled, failed
  // or named another user.
  bool LogOnAgain();
  // For the length of a scope, node IDs of the document are local.
  class tcLocalIDs {
   public:
    explicit tcLocalIDs(tcDocument* doc);
    ~tcLocalIDs();

   private:
    tcClientIOIDAssigner* m_pAssigner;
  };
  // LoadDictionary's steps: the document's structure and sort methods, the
  // root, the sections (false when one holds sections or entries), the
  // users and masks with the logon as the server's user, and a stub of
  // every entry the lists name.
  bool ReadStructure(const tcPTree& data);
  tcDictionary* MakeRoot(const tcPTree& data);
  bool MakeSections(const tcPTree& data, tcDictionary* root);
  void ReadUsersAndLogOn(const tcPTree& data);
  // The interchange file's form (fendcore/io/InterchangeForm.h), when
  // sent: true where it was read.
  bool ReadInterchangeForm(const tcPTree& data);
  // The document's type: the form's, else the one the server's status
  // named ("doctype"); where neither was sent (formRead: the form was), the
  // entries take no changes here (m_bServedTypeUnknown), told with the
  // load's problems.
  void TakeServedType(bool formRead);
  std::wstring m_sServedType;
  bool m_bStatusNamesType = false;
  bool m_bServedTypeUnknown = false;
  // Opened as a guest: the server wants a logon only to change entries
  // ("optional") and none was given. The server takes no change from a
  // client without a session, so the entries are shown read only here.
  bool m_bGuest = false;
  // Opened where nobody can log on: the served document has no users
  // ("authrequired" "none", or a mode this client does not know). The
  // server takes no change without a session, so nothing sent from here
  // would be stored: the entries are shown read only, told why.
  bool m_bNoLogon = false;
  void MakeEntryStubs(tEntryLists& lists, const tEntryHeadwords& headwords);
  // Save's steps: the deletions (false: the save stops, -1), the new and
  // changed entries, and their batches (as Save answers; 1 when all were
  // sent), an entry the server refused warned of (without a guess at the
  // cause where the server told why: serverSaidWhy).
  bool SaveDeletions(int& refusedCount);
  // What a save that could not reach the server says: why, and whether
  // anything was saved before (m_nStoredThisSave).
  std::wstring SaveStoppedText() const;
  // The deletions and entries the running save has stored.
  int m_nStoredThisSave = 0;
  // Each item names its section as the server does (its index among the
  // sections the server sent); an entry of a section made here, which the
  // server does not have, goes to unplaced.
  void CollectSaveItems(std::vector<tsSaveItem>& added, std::vector<tsSaveItem>& changed,
                        std::vector<tcEntry*>& unplaced) const;
  bool StoredOrWarn(tcEntry* entry, const std::set<uint32_t>& refused, int& refusedCount, bool serverSaidWhy);
  // Gives the element nodes of the entry (itself too) that have no ID one
  // of the server's: those made while it gave none. False where one still
  // gets none: the entry is not to be sent.
  bool NumberNodesWithoutID(tcEntry* entry);
  int SaveEntryBatches(const std::vector<tsSaveItem>& added, const std::vector<tsSaveItem>& changed,
                       std::vector<tcEntry*>& saved, int& refusedCount);
  bool ReadEntryInto(tcNode* node, const std::wstring& hex);
  // The entries not read yet among those given, kLoadBatch per request
  // ("io.LoadEntries"), with the reporter's progress; false when a request
  // failed (what arrived before stays read).
  bool LoadBatches(const std::vector<tcEntry*>& entries, bool& cancelled);
  // An entry's node record read into node, in place of its children; null
  // (node left without children) when it cannot be read or puts an entry,
  // a section or the root inside it.
  tcNode* ReadRecordInto(tcNode* node, const std::vector<uint8_t>& bytes);
  // The name of a check-out's holder ("<name> (in another session)" when
  // that is this user).
  std::wstring HolderName(uint32_t userID) const;
  // Asks the server for the changes other clients made and queues them in
  // m_aPendingUpdates; false when the call failed.
  bool FetchUpdates();
  // Applies the queued changes, all of them (only == 0) or those of entry
  // only, which leaves the others queued; applied tells whether one was.
  // False when one could not be read or used.
  bool ApplyPendingUpdates(uint32_t only, bool& applied);
  // One change; replaced tells whether an entry here took the server's
  // stored form.
  bool ApplyUpdate(const tcPTree& m, bool& replaced);
  // Its kinds: another's deletion of an entry, and another's store of one
  // (new here, or taking the place of the stub or the unchanged entry
  // here; changes not yet saved here are kept, with a warning), the stored
  // form read into the entry's node. headword: the one a termbase's
  // concept is stored under, which its record does not carry (null where
  // the server sent none: a server of the version before, or one the user
  // may not see); the entry moves to its place in its section.
  bool ApplyDeletionUpdate(const tcPTree& m);
  bool ApplyEntryUpdate(const tcPTree& m, bool& replaced);
  // The section of this copy an update names: by the ID the server gives
  // ("NodeSectionID"), else by the index among the sections the server
  // sent ("NodeSection"), never by a section's place here, where one made
  // in this window may stand before them. Null where this copy has none.
  tcLanguage* ServedSection(const tcPTree& m) const;
  void TakeStoredEntry(tcNode* node, bool inserted, tcLanguage* section, const std::vector<uint8_t>& bytes,
                       const std::wstring* headword, bool& replaced);
  // The server's stored form of an entry (hex); false without one.
  bool FetchStoredForm(uint32_t id, std::wstring& hex);
  // Whether the server's stored form of the entry is the one here (a store
  // whose answer was lost).
  bool StoredAsHere(const tcEntry* entry);
  // The warning that changes here and someone else's meet in one entry
  // (those here are kept).
  void WarnBothChanged(const tcEntry* entry);
  // A save problem the user is warned of at once too.
  void SaveRefused(const std::wstring& text);
  // Brings back, as the server has it, an entry whose deletion it refused:
  // the sentence that tells the user what became of it.
  std::wstring ShowAgain(const tsDeletedNode& gone);

  std::unique_ptr<tcClientInterface> m_pInterface;
  std::wstring m_sURL;
  std::wstring m_sAuthSessionID;
  uint32_t m_nAuthUserID = 0;
  // The name the server logged the session on as ("username" of its
  // answer), which names him where the document's users do not.
  std::wstring m_sAuthUserName;
  std::set<uint32_t> m_setFullyLoaded;
  std::set<uint32_t> m_setStubOnly;
  std::map<uint32_t, tcNode*> m_mapCheckouts;
  // The server tells this session the holds others take and give back
  // (it has polled since the logon, and the server tells them).
  bool m_bHearsHolds = false;
  // The server sends and reads the error nodes' texts after an entry's
  // orders (it says so at the logon): the entries written here for it, to
  // store or to compare with what it sent, carry them; for a server of the
  // version before they do not, as what it sends has none.
  bool m_bErrorTexts = false;
  // The check-outs of others' entries as last heard (ShownCheckoutStatus).
  tcShownCheckouts m_HeardCheckouts;
  // The entries whose check-out the server told (its poll's "Holds") that
  // the windows have not heard of yet: told at the end of the next poll.
  std::set<uint32_t> m_setHoldsToTell;
  // Takes the holds a poll's result tells (from a server that does) as the
  // answers kept, and notes their entries for the windows.
  void TakeHeardHolds(const tcPTree& result);
  // The entry as stored when its check-out was taken (as hex), where it was
  // loaded and unchanged then: after a logon again it tells whether someone
  // stored the entry while this session was gone.
  std::map<uint32_t, std::wstring> m_mapCheckoutBase;
  // What the opening read of the document beside its entries (its record
  // and its properties): a save tells what of it was changed here, which
  // the server does not store.
  std::vector<std::wstring> m_aReadRecord;
  // The sections' IDs as the server sent them, in its order.
  std::vector<uint32_t> m_aReadSections;
  std::map<std::wstring, std::wstring> m_aReadProperties;
  // Entries that other clients deleted: the document notes them as
  // deletions, but they are not this copy's to send.
  std::set<uint32_t> m_setDeletedElsewhere;
  // Entries the last poll removed.
  std::set<uint32_t> m_setPollDeleted;
  // Set while logging on again: what that does asks for no further logon.
  bool m_bLoggingOnAgain = false;
  // The last fetch of updates found the session gone; a poll's logon again
  // was declined (the next save or check-out asks, polls no longer do).
  bool m_bSessionGone = false;
  bool m_bPollLogonDeclined = false;
  // Why the server refused the last logon although the password was right
  // (no room for another session); "" otherwise.
  std::wstring m_sLogonRefusal;
  // Set by a logon again: saves made while the old session was gone reach
  // no queue, so a loaded entry is compared with its stored form at its
  // first check-out since (the IDs in m_setReadSinceLogon are done).
  bool m_bMissedUpdates = false;
  std::set<uint32_t> m_setReadSinceLogon;
  // Updates fetched from the server and not yet applied, in their order: a
  // check-out applies those of its entry at once, the others wait for the
  // next poll (the caller may hold the entries they would remove).
  std::vector<std::wstring> m_aPendingUpdates;
  // A call of the opening: its failure is logged, and the opening says it
  // in its load problems (FailedCall), a reply without a result too.
  bool OpeningCall(const std::wstring& method, tcPTree& result);
  // A call that failed for want of the server: logged, and the user is
  // warned once until the server answers again.
  void ServerUnreachable(const std::wstring& text);
  bool m_bToldUnreachable = false;
  // A call the server did not answer and said why (busy): logged, and the
  // user is told the reason once until it answers again; false for a call
  // that failed otherwise.
  bool TellBusy(const std::wstring& method);
  // The user was told a refusal of a check-out status (the preview asks
  // for one at each refresh): again only once a status was answered since.
  bool m_bToldStatusRefusal = false;
  // The user was told the server's refusal of a call (busy); again only
  // once it has answered since.
  bool m_bToldRefusal = false;
  // Warnings that the user's work was not saved or was taken over, and the
  // others the user must see: logged, and shown through the reporter once
  // the call that raised them ends.
  tcLostWorkWarnings m_LostWork{this};
};

// The data-source chooser: asks, through the asking window's reporter, for
// server and port ("/zvClient" Server,
// default "localhost", and Port, default "8080") and builds
// "http://server:port/jsonrpc/" ("https://" when typed so). False on cancel.
// A user and password typed before the server ("user:password@host") are
// neither kept nor used: the logon prompt asks for them.
bool tSelectDatasource_ZVClient(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);
// The data source for a server and port as the chooser builds it.
std::wstring tClientDatasource(std::wstring server, std::wstring port);
tcIO* tAllocateClientIO();
