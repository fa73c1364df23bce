#pragma once
// tcODBC: a document kept in a shared ODBC database (the IO type "odbc").
// The data source text is the data source name (or a connection string), a
// vertical bar and the table prefix; the document's tables are named by
// that prefix. This class is the IO's face: the tcIO calls, each handed to
// the parts it is composed of, and the node ids handed out in claimed
// ranges. The parts, each in files of its own: the connections with their
// settings (tcODBCConnection), the table objects (tcODBCTables), the
// transaction runner every step's failure goes to (tcODBCRunner: retry,
// reconnect, the reconnect window's choices), the table writers
// (tcTableWriters), the save's steps (tcODBCSave, with its planner
// tcSavePlanner), the opening's load sequence (tcLoadSequence) with the
// steps that read the parts (tcLoadSteps) and their loaders
// (tcStructureLoader, tcStylesLoader, tcHeaderLoader), the read ahead of
// the log-on (tcReadAhead), the log-on (tcLogOn), the users (tcODBCUsers),
// the entries in memory (tcLoadedEntries), the entries' loads (tcBulkLoader,
// tcRelatedLoad, tcEntryBuilder), the change poll and idle work
// (tcChangePoll) with the poll's entries (tcEntryChanges), the check-outs
// (tcCheckoutKeeper, tcCheckoutRequest), the calls that may lose the
// user's work with the copies they keep (tcCallScopes, tcKeptCopies), the
// document lock (tcDocLockRequest), the export into a new database
// (tcNewDatabase) and the document's properties (tcStoredProperties). A
// copy kept beside the database (the cached IO, which owns a database IO
// that works for it) follows it through tiODBCFollower.
#include <wx/datetime.h>

#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/Reporters.h"
#include "fendcore/base/System.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "storage/CacheFailure.h"
#include "storage/CallScopes.h"
#include "storage/ChangePoll.h"
#include "storage/CheckoutKeeper.h"
#include "storage/EntryLoad.h"
#include "storage/LoadSteps.h"
#include "storage/LoadedEntries.h"
#include "storage/ODBCFollower.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCState.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"
#include "storage/ReadAhead.h"
#include "storage/SQLiteTreeReader.h"
#include "storage/StoredProperties.h"
#include "storage/ServerTreeReader.h"
#include "storage/TableWriters.h"
#include "storage/odbc/DbTable.h"

class tcUser;
class tcODBC;
class tcStyles;
struct SExportOptions;

// Hands out node ids from ranges claimed from the nextid table.
class tcODBCwassigner : public tcIDAssigner {
 public:
  explicit tcODBCwassigner(tcODBC* owner) : m_pOwner(owner) {}
  // A fresh id; 0 when no range could be claimed. A session whose user may
  // neither add nor edit entries claims none: its nodes, never stored,
  // take IDs of the local range (tcIDAssigner::LocalID), and the counter
  // stays as it is. Which he may is asked of his stored row (another
  // session may have changed it) once a range, or a run of as many local
  // IDs, is used up.
  uint32_t AssignID() override;
  // The next id of the range, claiming a range whoever the user is; no
  // range passes kLastOutsideID. One thread's claim at a time: the
  // window's save numbers its nodes without the document's lock, while a
  // request of the document server (io.AssignIDs) claims under it, and
  // such a request gets in wherever the window's thread waits for its
  // user (a message box). What the claim tells the user is told after it.
  uint32_t AssignIDToStore() override;
  bool KeepsParsedEntryIDs() const override { return false; }
  // The claims past this many ids below kLastOutsideID warn that the ids
  // are about to run out.
  static constexpr uint32_t kOverflowWarningIDs = 0x01000000u;
  // RetrieveNextIDFromDatabase.
  uint32_t RefreshNextID() override { return RetrieveNextIDFromDatabase(); }
  // Moves the next id past every id any user has claimed (the nextid
  // counter plus one); the next AssignID claims a new range. The current
  // next id when the counter cannot be read.
  uint32_t RetrieveNextIDFromDatabase();
  // The id the database hands out next (the nextid counter plus one), only
  // looked at: the session's claimed range and next id stay as they are.
  // 0 when the counter cannot be read (the session's own next id is no
  // answer for what the database hands out).
  uint32_t NextIDInDatabase();
  uint32_t LookUpNextID() override { return NextIDInDatabase(); }
  uint32_t GetRangeEnd() const { return m_nRangeEnd; }
  // An ID of the range not yet handed out is passed over from then on; one
  // past every range claimed moves the nextid counter up to it first, so
  // that no program on the database claims it.
  bool TakeOutsideID(uint32_t id) override;
  // Whether a tree row of an entry whose content is not in memory here
  // (or that the document no longer has) holds the node ID, looked up
  // through the tree's node index; the first lookup makes that index on a
  // database that has none (tcODBCTables::EnsureNodeIndex).
  bool HeldInStore(uint32_t id, bool& failed) override;

 private:
  // Reads the nextid counter (reconnecting as need be); false when it
  // cannot be read.
  bool ReadCounter(uint32_t& counter);
  // Moves the nextid counter up to id where it stands below; false when
  // the counter could not be read or moved.
  bool RaiseCounterTo(uint32_t id);
  // Through the owner's reporter, as an error.
  void TellLocalIDsUsedUp() override;
  // What a claim tells the owner's user, once it is over.
  using tToTell = std::vector<std::pair<teReportSeverity, std::wstring>>;
  // AssignIDToStore under m_ClaimMutex, which it lets go of only while it
  // waits for a reconnect. The ids running out go to tell once each (first
  // the warning that they soon will, then the error that none could be
  // claimed).
  uint32_t ClaimIDToStore(tToTell& tell);
  bool HoldsRange() const { return m_nRangeEnd != 0xFFFFFFFF && m_nRangeNext != 0 && m_nRangeNext <= m_nRangeEnd; }
  // The IDs a claim takes from the counter (fewer while the stress tester
  // runs), and a run of local IDs before the rights are asked again.
  static uint32_t RangeSize();
  // Whether the user at work may add or edit entries, by his row as stored
  // (tcStoredRightsAtWork; the rights in memory where it can't be read).
  bool StoredUserMayStoreNodes(tcDocument* doc);

  tcODBC* m_pOwner;
  uint32_t m_nRangeNext = 0;
  uint32_t m_nRangeEnd = 0xFFFFFFFF;  // none claimed yet
  uint32_t m_nCounterAtLeast = 0;     // as the counter last stood here
  uint32_t m_nLocalRun = 0;           // local IDs left before the rights are asked again
  bool m_bToldOverflow = false, m_bToldNoID = false;
  bool m_bNodeIndexAsked = false;
  // The claimed range, the counter's last value and the told flags of a
  // claim (AssignIDToStore).
  std::mutex m_ClaimMutex;
};

class tcODBC : public tcIO, public tiSharedStorage {
 public:
  // The info row's stamps as this IO last took them in.
  using tsStamps = tsODBCState::tsStamps;
  tcODBC();
  ~tcODBC() override;

  // tcIO
  int OpenDatasource(const std::wstring& datasource) override;
  // The connection's: its data source name, "|" and the table prefix.
  std::wstring GetDatasource() const override;
  bool CanRestore() override;
  // Throws the local changes of an entry away and reads it again; it stays
  // checked out. Null when nothing was restored.
  tcEntry* Restore(tcEntry* entry) override;
  // The product's statistics statement on every table.
  bool OptimiseIndexes();
  int LoadDictionary(int& percent) override;
  int LoadDictionaryPartial(int& percent) override;
  void AttachDoc(tcDocument* doc) override;
  void DetachDoc() override;
  bool IsNodeLoaded(const tcNode* node) override;
  void GetCheckoutStatus(tcNode* node, tcCheckout& status) override;
  void ReadCheckoutStatus(tcNode* node, tcCheckout& status) override;
  bool RequestCheckout(tcNode* node, tcCheckout& status, teChangedStatus& changed) override;
  tiSharedStorage* SharedStorage() override { return this; }
  int Save(std::vector<tcEntry*>& saved) override;
  // A save of these entries alone (tcODBCSave): only their rows are
  // written and only their check-outs end; every other change and
  // check-out of the document stays here, the document still changed.
  // client: the document server's client who stored them, by the user ID
  // the server logged him on with (0: a session without a user, the
  // server's check of it standing): his row as stored judges them, never
  // this window's user. leftOut (where given) gets those of ids that had
  // something to store and were refused, or all of them where the save
  // failed:
  // a changed one is read again from the store, so that this document
  // holds what the database does (the client keeps his in his window); a
  // deletion not written is back as stored; a new one stays, for the caller
  // to take out.
  int SaveEntries(const std::set<uint32_t>& ids, std::vector<tcEntry*>& saved, uint32_t client = 0,
                  std::set<uint32_t>* leftOut = nullptr);
  // What a save of those entries that is not to run (the server's wait for
  // it gave up) leaves: each of them that had something to store goes into
  // leftOut and is as stored again, as after a failed save.
  void TakeBackEntries(const std::set<uint32_t>& ids, std::set<uint32_t>& leftOut);
  int SaveAs(const std::wstring& name, tcProgress* progress = nullptr) override;
  int ExportDictionary(const std::wstring& path, const SExportOptions& options,
                       tcProgress* progress = nullptr) override;
  // One entry with the entries it refers to and that refer to it.
  bool LoadEntry(tcNode* entry, bool& invalidated, bool checkUpToDate = true) override;
  // The entries of a section (every section when null) not yet in memory,
  // through LoadEntries with the progress shown; longStyle picks the
  // progress window's longer style.
  bool LoadAll(tcLanguage* section, bool longStyle, tcNode* node, bool& invalidated, bool& cancelled) override;
  // The content of those entries that are not in memory yet, fetched in
  // batches on the worker connections while this thread builds them.
  // cancelled: the user cancelled the progress (the entries built so far
  // stay). False when a batch could not be read.
  bool LoadEntries(const std::vector<tcNode*>& entries, bool longStyle, tcNode* node, bool& invalidated,
                   bool& cancelled, bool showProgress) override;
  // The entries whose tree rows hold a child of the element type (its
  // nodes' rows), after the change poll took in what others saved.
  teStoreAnswer FindEntriesHoldingElementType(uint32_t elementTypeID, std::vector<uint32_t>& entryIDs,
                                              bool checkUpToDate) override;
  // Builds the entries whose tree rows the range holds (rows grouped by
  // entry, ordered by node id and sort order). False only when the
  // up-to-date check failed or marking an entry loaded failed. Texts are
  // moved out of the rows into the nodes.
  bool ProcessLoad(bool& invalidated, bool force, tcNode* node, tsTreeRow* begin, tsTreeRow* end);

  // tiSharedStorage
  int GetNumCheckouts() override { return (int)m_Checkouts.Count(); }
  bool HoldsCheckout(uint32_t entryID) const override { return m_Checkouts.Holds(entryID); }
  int64_t CheckoutSince(uint32_t entryID) const override { return m_Checkouts.HeldSince(entryID); }
  // Each entry's status read once between two change polls (tcCheckoutKeeper::ShownStatus).
  void ShownCheckoutStatus(tcNode* node, tcCheckout& status) override { m_Checkouts.ShownStatus(node, status); }
  bool ReleaseAllCheckouts() override;
  bool ReleaseCheckout(uint32_t entryID) override { return m_Checkouts.Release(entryID); }
  // The document lock, with the wait for the other users (tcDocLockRequest).
  bool RequestDocLock() override;
  // The lock without asking about the user's rights (RequestDocLock asks).
  bool TakeDocLock();
  // The same for the opening's own upgrade of an older schema, which any
  // user's opening may need. Taken so, it is held for the upgrade alone:
  // the opening's end gives it back (GiveBackUpgradesLock); a lock the
  // session held already, or asks for later, stays.
  bool TakeDocLockForUpgrade();
  // The lock an upgrade took at this opening given back: the upgrade is
  // in memory only (the document opens unchanged), so nothing waits for a
  // save under it, and a user without the right to lock keeps no lock. A
  // failed opening (openingFailed) gives it back as well, whatever the
  // load marked of the structure.
  void GiveBackUpgradesLock(bool openingFailed = false);
  // A failed opening presents nothing and leaves the database as it found
  // it: the lock its upgrade took goes back, and the check-outs it took
  // over (the account's, which another session of it may still hold) stay
  // stored, for this IO's end not to give them back.
  void EndFailedOpening();
  bool RequestDocUnlock() override;
  bool CheckDocLock() override { return m_State.bDocLocked; }
  // As the IO goes: the document lock this session took given back, where
  // it still names the user this IO logged on (unsaved changes of the
  // structure go with the session). False where it stays.
  bool ReleaseDocLockAtClose();
  // The structure changes under the document lock only.
  bool CanModifyDTDWithoutLocking() override { return false; }
  bool IOUpdate() override;
  bool TakeUsersChanges() override;
  std::optional<bool> UsersChangedElsewhere() override;
  // His row read as stored (tcClientAtWork), under the document's write
  // lock; a client the document no longer holds, or whose row is gone or
  // marked deleted, may do none of the three.
  tsEntryRights ClientEntryRights(uint32_t client) override;
  // His row read so, under the same lock.
  bool ClientAsStored(uint32_t client, tcUser& out, bool& unread) override;
  bool KeepsUsers() const override { return true; }
  // The user at work judged by his row as stored (tcStoredRightsAtWork);
  // where it cannot be read, one that says so (Unread) and asks nothing.
  std::unique_ptr<tiRightsAsStored> RightsAsStored() override;
  bool ProcessUserIdle(const wxDateTime& lastActivity, tcNode* selectedEntry) override;
  void GetIOStatusInfo(std::map<std::wstring, std::wstring>& info) override;

  // The steps that read the document's parts (tcLoadSteps).
  tcLoadSteps& LoadSteps() { return m_LoadSteps; }
  // The change poll (tcChangePoll): reads the info row, checks the
  // document lock and takes in what other users saved since this IO last
  // looked (entries, blocks, styles, users). invalidated: the given node
  // was changed or deleted in the database. False when a step failed.
  bool CheckDocUpToDate(tcNode* node, bool& invalidated) { return m_Poll.Run(node, invalidated); }
  tcChangePoll& Poll() { return m_Poll; }
  // The entries whose content is in memory (this IO's check-outs apart).
  tcLoadedEntries& Loaded() { return m_Loaded; }
  bool IsInLoadedSet(uint32_t id) const { return m_Loaded.Has(id); }
  size_t GetNumLoaded() const { return m_Loaded.Count(); }

  // Writes every user of the document's user manager (tcODBCUsers), for a
  // user who may manage the users as his row is stored, whoever asks; else
  // nothing is written, the user is told and false comes back.
  bool SaveUsers();
  // The document's properties as the database keeps them.
  tcStoredProperties& Properties() { return m_Properties; }
  // Marks of the entries whose content is in memory, and an entry deleted
  // from memory; the copy beside the database follows each.
  bool MarkNodeAsLoaded(tcNode* node);
  bool MarkNodeAsNotLoaded(tcNode* node);
  void DeleteNode(tcNode* node);
  // Takes one of the info row's stamps (&tsStamps::users, ...); the copy
  // beside the database follows.
  void SetStamp(wxDateTime tsStamps::*which, const wxDateTime& t);
  // The copy kept beside the database (the local cache); null when none.
  tiODBCFollower* Follower() const { return m_State.pFollower; }

  // Closes the table objects and connections and opens the main
  // connection and the worker connections (tcODBCConnection). silent: no
  // prompt may be shown.
  bool Connect(bool silent);
  // Closes every table object and connection.
  void Destroy();
  // The transaction runner: what a failed database call comes to
  // (HandleReconnect: the reconnect after it).
  tcODBCRunner& Runner() { return m_Runner; }
  tcTableWriters& Writers() { return m_Writers; }

  // The table objects and the stored schema version (tcODBCTables).
  tcODBCTables& Tables() { return m_Tables; }
  // 1 open and logged on, 0 not logged on or declined, -1 failure;
  // openExisting false: the tables of a new database created instead
  // (tcODBCTables::CreateNew), 1 or -1.
  int OpenDatabase(bool openExisting, bool indexesLater = false);

  // The connections and the data source (name, table prefix).
  tcODBCConnection& Connection() { return m_Connection; }
  tcDb* GetMainConnection() const { return m_Connection.Main(); }
  const std::wstring& GetDatasourceName() const { return m_Connection.Name(); }
  int GetLoadPhase() const { return m_State.nLoadPhase; }

  // Loads whose rows came without the driver: a whole table straight from
  // the SQLite file, the ranges of a server through its client library.
  int GetDirectTreeReads() const { return m_State.nDirectTreeReads; }
  // Reads of the sections and entry headers straight from the file.
  int GetDirectHeaderReads() const { return m_State.nDirectHeaderReads; }

  // The parts that keep the check-outs, the users with their log-on
  // bookkeeping, and the read ahead of the log-on.
  tcCheckoutKeeper& Checkouts() { return m_Checkouts; }
  tcODBCUsers& Users() { return m_Users; }
  tcReadAhead& ReadAhead() { return m_ReadAhead; }
  const tsStamps& Stamps() const { return m_State.stamps; }
  // What several parts share (the stamps, the pending stamps of a save, the
  // opening's phase, the document lock held, the loads' counts).
  tsODBCState& State() { return m_State; }
  // Warnings that the user's work was not saved or was taken over: logged,
  // and shown through the reporter once the call that raised them ends.
  tcLostWorkWarnings& LostWork() { return m_LostWork; }

 private:
  // A save (tcODBCSave) of the document, or of only those entries, in a
  // call scope.
  int RunSave(const std::set<uint32_t>* only, std::vector<tcEntry*>& saved, uint32_t client = 0, bool run = true);
  // SaveEntries with leftOut, or (run false) TakeBackEntries.
  int SaveOrTakeBack(const std::set<uint32_t>& ids, std::vector<tcEntry*>& saved, uint32_t client,
                     std::set<uint32_t>& leftOut, bool run);
  // The entry as stored, read again (Restore without its checks); false
  // where the database could not be read.
  bool ReadAgainAsStored(tcEntry* entry);
  // The entry's stored header (headword, number) read into it: false where
  // the database could not be reached. One not read is marked to be read
  // with the entry's next load. Its windows are told on the window's
  // thread; read for a request of the document server, the entry is only
  // placed by it, and the server tells them on their own thread.
  bool ReadStoredHeader(tcEntry* entry);

  // No class inherits the database IO: an IO that adds to it owns one (the
  // cached IO), and its parts are its own.
  tsODBCState m_State;
  tcLostWorkWarnings m_LostWork{this};
  // The calls that may raise lost-work warnings or keep copies (a save,
  // the change poll, a check-out, the opening's check-outs).
  tcCallScopes m_Calls{*this, m_LostWork};
  tcODBCRunner m_Runner{*this, m_Connection, m_Tables, m_Users, m_Checkouts, m_ReadAhead};
  tcTableWriters m_Writers{*this, m_Tables, m_Connection, m_State};
  tcStoredProperties m_Properties{*this, m_Tables, m_Connection, m_Runner, m_Writers};
  tcODBCConnection m_Connection{*this};
  tcODBCTables m_Tables{*this, m_Connection, m_Runner};
  tcChangePoll m_Poll{*this, m_Tables, m_Connection, m_Runner, m_Users, m_Checkouts, m_Loaded, m_LoadSteps, m_LostWork, m_Calls, m_State};
  tcLoadedEntries m_Loaded{*this, m_Checkouts, m_State};
  tcLoadSteps m_LoadSteps{*this, m_Connection, m_Tables, m_Runner, m_Users, m_Properties, m_ReadAhead, m_Loaded, m_State};
  tcCheckoutKeeper m_Checkouts{*this, m_Tables, m_Connection, m_Runner, m_Users, m_Loaded, m_Poll, m_LostWork, m_Calls};
  tcODBCUsers m_Users{*this, m_Tables, m_Connection, m_Checkouts, m_State, m_LostWork};
  tcReadAhead m_ReadAhead{*this, m_Connection, m_Tables, m_Runner, m_Users, m_Checkouts, m_Loaded, m_LoadSteps, m_State};
};

// The data-source chooser of the "odbc" IO type (a SQLite file, a
// PostgreSQL or MariaDB server, any ODBC data source): asks through the
// reporter the asking window hands in.
bool tSelectDatasource_ODBC(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);
// The form both database types ask with, through the reporter: data source
// and table prefix, remembered for next time; recommendCache adds the note
// that recommends the type with local cache. Fills buffer with
// "name|prefix".
bool tAskForDatasource(wchar_t* buffer, bool recommendCache, tiReporter& reporter);
// The data source the chooser offers when none was used before: a SQLite
// file in the user data folder.
std::wstring tDefaultODBCDatasource();
// The database IO of an IO that keeps its document in a database (the
// "odbc" IO itself, the database IO the "cached" one owns and follows); null
// for any other and for null. Defined beside the cached IO.
tcODBC* tDatabaseIO(tcIO* io);
// What a document server's client stored, saved alone where the IO is a
// database document's (tcODBC::SaveEntries): 0 saved, -1 failed, -2 not a
// database document (a file is saved whole).
// client and leftOut as for tcODBC::SaveEntries.
int tSaveEntriesAlone(tcIO* io, const std::set<uint32_t>& ids, uint32_t client = 0,
                      std::set<uint32_t>* leftOut = nullptr);
// Where the IO is a database document's, what a save of those entries that
// is not to run leaves (tcODBC::TakeBackEntries); false for any other IO.
bool tTakeBackEntriesAlone(tcIO* io, const std::set<uint32_t>& ids, std::set<uint32_t>& leftOut);
// What a save of a document is to store (of every entry, or of those
// among only), taken before it: the entries new or changed and the
// deletions. Unstored, after the save, names those the save left in the
// document as they were (refused by the user's rights as stored, held
// elsewhere, ...), which stay there unsaved, and the deletions it put back.
class tcEntriesToStore {
 public:
  explicit tcEntriesToStore(const tcDocument* doc, const std::set<uint32_t>* only = nullptr);
  // Every one, deletions with them.
  const std::set<uint32_t>& Pending() const { return m_Pending; }
  const std::set<uint32_t>& Deleted() const { return m_Deleted; }
  std::set<uint32_t> Unstored(const tcDocument* doc) const;

 private:
  std::set<uint32_t> m_Pending, m_Deleted;
};
// Whether the current document lives in a database (false for null).
bool tIsODBCDocument(const tcDocument* doc);
// The IO type GUIDs of "odbc" and "cached".
const tGUID& tGetODBCIOType();
const tGUID& tGetCachedIOType();
tcIO* tAllocateODBC();

