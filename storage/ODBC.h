#pragma once
// tcODBC: a document kept in a shared ODBC database (the IO type "odbc").
// The data source text is the data source name (or a connection string), a
// vertical bar and the table prefix; the document's tables are named by
// that prefix. This part opens the database, sets up and opens its tables
// in the layouts of the stored schema version, creates a new database, logs
// the person on, saves the users and hands out node ids in claimed ranges.
// It is composed of parts of its own: the transaction runner that every
// step's failure goes to (tcODBCRunner: retry, reconnect, the reconnect
// window's choices), the table writers (tcTableWriters), the save's steps
// (tcODBCSave, with its planner tcSavePlanner), the opening's load sequence
// (tcLoadSequence) with its loaders (tcStructureLoader, tcStylesLoader,
// tcHeaderLoader), the entries' loads
// (tcBulkLoader, tcEntryBuilder), the poll's entries (tcEntryChanges), the
// check-out of an entry (tcCheckoutRequest), the document lock
// (tcDocLockRequest), the log-on (tcLogOn) and the document's properties
// (tcStoredProperties).
#include <wx/datetime.h>

#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "common/Reporters.h"
#include "fendcore/base/System.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "storage/EntryLoad.h"
#include "storage/ODBCRunner.h"
#include "storage/SQLiteTreeReader.h"
#include "storage/StoredProperties.h"
#include "storage/ServerTreeReader.h"
#include "storage/TableWriters.h"
#include "storage/odbc/DbTable.h"

class tcKeptCopies;
class tcUser;
class tcODBC;
class tcStyles;
struct SExportOptions;

// Hands out node ids from ranges claimed from the nextid table.
class tcODBCwassigner : public tcIDAssigner {
 public:
  explicit tcODBCwassigner(tcODBC* owner) : m_pOwner(owner) {}
  // A fresh id; 0 when no range could be claimed.
  uint32_t AssignID() override;
  // Moves the next id past every id any user has claimed (the nextid
  // counter plus one); the next AssignID claims a new range. The current
  // next id when the counter cannot be read.
  uint32_t RetrieveNextIDFromDatabase();
  uint32_t GetRangeEnd() const { return m_nRangeEnd; }

 private:
  // Tells the owner's user once of the ids running out (first: the warning
  // that they soon will, else the error that none could be claimed).
  void WarnOnce(bool& told, teReportSeverity severity, const wchar_t* text);

  tcODBC* m_pOwner;
  uint32_t m_nRangeNext = 0;
  uint32_t m_nRangeEnd = 0xFFFFFFFF;  // none claimed yet
  bool m_bToldOverflow = false, m_bToldNoID = false;
};

class tcODBC : public tcIO {
 public:
  tcODBC();
  ~tcODBC() override;

  // tcIO
  int OpenDatasource(const std::wstring& datasource) override;
  std::wstring GetDatasource() const override;
  bool CanRestore() override;
  // Throws the local changes of an entry away and reads it again; it stays
  // checked out. Null when nothing was restored.
  tcEntry* Restore(tcEntry* entry) override;
  bool CanOptimiseIndexes() override { return true; }
  // The product's statistics statement on every table.
  bool OptimiseIndexes() override;
  bool CanModifyDTDWithoutLocking() override { return false; }
  int LoadDictionary(int& percent) override;
  int LoadDictionaryPartial(int& percent) override;
  void AttachDoc(tcDocument* doc) override;
  void DetachDoc() override;
  bool IsNodeLoaded(const tcNode* node) override;
  bool SupportsIOUpdate() override { return true; }
  int GetNumCheckouts() override { return (int)m_CheckedOut.size(); }
  bool HoldsCheckout(uint32_t entryID) const override { return m_CheckedOut.count(entryID) != 0; }
  bool CheckDocLock() override { return m_bDocLocked; }
  void GetCheckoutStatus(tcNode* node, tcCheckout& status) override;
  bool RequestCheckout(tcNode* node, tcCheckout& status, teChangedStatus& changed) override;
  bool ReleaseAllCheckouts() override;
  // The document lock, with the wait for the other users (tcDocLockRequest).
  bool RequestDocLock() override;
  bool RequestDocUnlock() override;
  bool IOUpdate() override;
  bool ProcessUserIdle(const wxDateTime& lastActivity, tcNode* selectedEntry) override;
  int Save(std::vector<tcEntry*>& saved) override;
  int SaveAs(const std::wstring& name, tcProgress* progress = nullptr) override;
  int ExportDictionary(const std::wstring& path, const SExportOptions& options,
                       tcProgress* progress = nullptr) override;
  void GetIOStatusInfo(std::map<std::wstring, std::wstring>& info) override;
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
  // force: reload even when in memory, and overwrite own check-outs.
  bool LoadEntryAndRelated(tcNode* node, bool& invalidated, bool force, bool checkUpToDate);
  // Its steps (1 done, 0 again after a reconnect, -1 failed): the tree
  // rows of the entry and its related entries not in memory read, then
  // built (invalidated: the rows' entries changed meanwhile).
  int ReadRelatedRows(tcNode* node, bool force, std::vector<tsTreeRow>& rows);
  int BuildRelatedRows(tcNode* node, bool force, std::vector<tsTreeRow>& rows, bool& invalidated);
  // Builds the entries whose tree rows the range holds (rows grouped by
  // entry, ordered by node id and sort order). False only when the
  // up-to-date check failed or marking an entry loaded failed. Texts are
  // moved out of the rows into the nodes.
  bool ProcessLoad(bool& invalidated, bool force, tcNode* node, tsTreeRow* begin, tsTreeRow* end);

  // The load steps, in the order the load runs them.
  virtual bool LoadSO();
  virtual bool LoadDTD();
  virtual bool LoadCrossRefs();
  virtual bool LoadPlugins();
  // allowReconnect false: a lost connection fails the step at once.
  virtual bool LoadStyles(bool allowReconnect);
  // lockUser given: the info row's lock holder goes there, unchecked (the
  // read ahead of the log-on checks it once the user is known).
  bool LoadInfo(int32_t* lockUser = nullptr);
  // The document lock found at open (the info row's lock holder): held by
  // this user, it is taken again; held by another user who is logged on,
  // the open fails with a load error (unless ForceStaleLockHolderOff).
  bool CheckLockAtOpen(int32_t lockUser);
  // A document locked at the open by a user marked as logged on: an
  // administrator who confirms that the logon is stale (a session that
  // ended without logging off) forces it off; the lock and the holder's
  // check-outs go back. False where the lock stands.
  bool ForceStaleLockHolderOff(int32_t holder, const std::wstring& name);
  virtual bool ODBCLoadDocument();
  bool LoadST();
  bool LoadCheckouts();
  // Its parts: whether the user takes over the check-outs another session
  // of the account holds (its count then goes); the user's check-outs held
  // here (one whose entry went is told).
  bool TakeOverOtherSession(size_t count);
  bool HoldOwnCheckouts(const std::vector<uint32_t>& ids);
  // The end of a load: the document gets the type its structure gives it
  // (the database keeps none) and is unchanged.
  void TakeTypeAndOpenUnchanged();
  // The change poll: reads the info row, checks the document lock and
  // takes in what other users saved since this IO last looked (entries,
  // blocks, styles, users). invalidated: the given node was changed or
  // deleted in the database. False when a step failed.
  virtual bool CheckDocUpToDate(tcNode* node, bool& invalidated);
  // The lock check on the info row in the read buffers; false only when
  // the check itself failed.
  bool CheckForDocLock();
  bool CheckIfDocModified(const wxDateTime& stamp, tcNode* node, bool& invalidated);
  bool CheckIfUsersModified(const wxDateTime& stamp);
  // The headword and homonym number from the current row of a table laid
  // out as entries (column 2 the headword, 3 the number).
  void UpdateLemmaFromRow(tcEntry* entry, const tcDbTable& row);
  // Gives an entry its stored headword and homonym number and moves it to
  // its place in its section (other entries keep their numbers).
  void SetStoredHeader(tcEntry* entry, const std::wstring& text, int number);
  // Refreshes the check-out status cache (when answering from it is on).
  bool UpdateDocCheckoutStatuses();
  void SetStatusCacheEnabled(bool on) { m_bStatusCacheEnabled = on; }
  bool IsStatusCacheEnabled() const { return m_bStatusCacheEnabled; }
  size_t GetStatusCacheSize() const { return m_StatusCache.size(); }
  // Marks the listed users as logged off and gives back their check-outs,
  // after confirmation (the lock window's "Force logoff"); needs the
  // user-management privilege.
  // What an administrator is told before forcing logons off.
  static constexpr const wchar_t* kStaleLogonWarning =
      L"NB: You should only do this if you are sure these are genuinely stale logons and not active logons. Are "
      L"you sure you wish to proceed?";
  void ForceLogoffUsers(const std::vector<std::wstring>& names);
  // Deletes every check-out row of the user; false when that failed.
  bool ReleaseCheckoutsOfUser(uint32_t userID);
  // The user's logged-on mark and check-outs given back (a logon the user
  // left stale); inside a caller's transaction both go together.
  bool ForceUserOff(uint32_t userID);
  // The clock of the lock warning and the idle jobs (milliseconds); tests
  // set their own.
  void SetClock(std::function<int64_t()> clock) { m_fnClock = std::move(clock); }
  // The related-entries statement of LoadEntryAndRelated (its "?" values
  // in params): the rows of the entry, of the entries it refers to and of
  // those that refer to it, leaving out the ids in excluded; withOwn false
  // leaves the entry's own rows out.
  static wxString RelatedEntriesSQL(const tcDbTable& tree, uint32_t id, bool withOwn,
                                    const std::vector<uint32_t>& excluded, std::vector<tsDbValue>& params);
  bool IsInLoadedSet(uint32_t id) const { return m_Loaded.count(id) != 0; }
  bool IsOwnCheckout(uint32_t id) const { return m_CheckedOut.count(id) != 0; }
  size_t GetNumLoaded() const { return m_Loaded.size(); }
  // An entry load that asks for an up-to-date check runs it only when the
  // last check is older than this (milliseconds).
  int64_t GetStatusRefreshLimit() const { return m_nStatusRefreshLimitMs; }

  // Sets the loggedin column of one user; false where it could not be
  // written.
  virtual bool SetUserLoggedInState(int userID, unsigned state);
  // The loggedin column counts the sessions of an account that are open:
  // each IO that logs on adds one and takes it off again when it goes
  // (never below 0; a column that older versions set to 1 counts as one
  // session). The count afterwards; -1 when it could not be changed.
  int ChangeLoggedOnCount(uint32_t userID, int by);
  // The count of the account's open sessions as stored; -1 when unread.
  int ReadLoggedOnCount(uint32_t userID);
  // Whether the account was logged on in another session as well when this
  // IO logged on.
  bool IsAccountLoggedOnElsewhere() const { return m_bAccountLoggedOnElsewhere; }
  // The save steps of the definition tables (tcTableWriters). Each writes
  // inside the save's transaction; its change mark is cleared by Save after
  // the commit. SaveDTD: 0 structure unchanged, 1 written, 2 failed.
  virtual int SaveDTD() { return m_Writers.SaveDTD(); }
  virtual bool SaveSortOrders() { return m_Writers.SaveSortOrders(); }
  virtual bool SaveDocumentAndSections() { return m_Writers.SaveDocumentAndSections(); }
  virtual bool SaveBlocks() { return m_Writers.SaveBlocks(); }
  virtual bool SaveStyles() { return m_Writers.SaveStyles(); }
  // Writes every user of the document's user manager.
  virtual bool SaveUsers();
  virtual bool SaveReferenceTypes() { return m_Writers.SaveReferenceTypes(); }
  // The document's properties as the database keeps them.
  tcStoredProperties& Properties() { return m_Properties; }
  tcDbTable* GetPropertiesTable() const { return m_pProperties.get(); }
  // The writers the cached IO extends.
  virtual bool WriteSortOrders() { return m_Writers.WriteSortOrders(); }
  virtual bool WriteStyles() { return m_Writers.WriteStyles(); }
  // The whole document into new tables: every writer, the info row, the
  // data, the statistics.
  bool WriteAll(tcProgress* progress);
  // Its parts: every row in one transaction (the definition tables, the
  // info row, the data), then the indexes built over them and the
  // statistics gathered (a failed index fails the export, the statistics
  // only warn).
  bool WriteRows(tcProgress* progress);
  bool IndexNewDatabase(tcProgress* progress);
  bool WriteDictionary(tcProgress* progress);
  // A save problem in words for a failed write into table: what failed, and
  // the database's own message (the statement goes to the log only).
  void AddWriteProblem(const tcDbTable& table, const std::wstring& what);
  // Every table of a document: the 23 and next ids, users, info, check-outs,
  // properties.
  std::vector<tcDbTable*> ExportTables() const;
  // Drops the tables, each in a transaction of its own; false when one
  // could not be dropped.
  bool DropTables(const std::vector<std::wstring>& names);
  // After a failed export: drops the tables it created (opening a lost
  // connection again, quietly, for it) and says so in a save problem.
  void DropFailedExport();
  // Before an export: the tables an earlier export left that failed and
  // could not drop them (a document table without a row) go. False with a
  // save problem when they stay.
  bool ClearFailedExport();
  virtual bool MarkNodeAsLoaded(tcNode* node);
  virtual bool MarkNodeAsNotLoaded(tcNode* node);
  virtual void DeleteNode(tcNode* node);
  // Takes a node deleted elsewhere out of the document (events fired, no
  // deletion noted for the next save) without freeing it.
  void DetachDeletedNode(tcNode* node);
  // Empties an entry before it is read again: its children go, every
  // attribute value but the headword (1) and the number (6) is reset, and
  // its section's reference cache is rebuilt.
  void ClearNode(tcNode* node);
  virtual void SetDocumentModifiedTime(const wxDateTime& t) { m_tDocumentModified = t; }
  virtual void SetUsersModifiedTime(const wxDateTime& t) { m_tUsersModified = t; }
  virtual void SetStylesModifiedTime(const wxDateTime& t) { m_tStylesModified = t; }
  virtual void SetPluginsModifiedTime(const wxDateTime& t) { m_tPluginsModified = t; }
  virtual void SetDTDModifiedTime(const wxDateTime& t) { m_tDTDModified = t; }

  // Opens the main connection and the worker connections. silent: no
  // prompt may be shown.
  bool Connect(bool silent);
  // Connect's parts: the database user and password the settings and the
  // credential store keep for the data source; the logon asked for where
  // they did not connect (stored once they do); the worker connections,
  // the readers beside the driver and the session settings of a new main
  // connection.
  void TakeStoredCredentials(const std::wstring& userPath, tsDbConnectInfo& info);
  bool ConnectAskingForLogon(const std::wstring& userPath, tsDbConnectInfo& info, std::wstring& error);
  void SetUpConnections(const tsDbConnectInfo& info);
  // Closes every table object and connection.
  void Destroy();
  void Disconnect() { Destroy(); }
  // Run after a failed database call (source location of the call): the
  // transaction runner's reconnect.
  teReconnect HandleReconnect(const char* file, int line) { return m_Runner.HandleReconnect(file, line); }
  tcODBCRunner& Runner() { return m_Runner; }
  tcTableWriters& Writers() { return m_Writers; }
  // Counts the connections made: a step that finds it moved knows that the
  // tables it holds were replaced.
  uint64_t GetConnectionGeneration() const { return m_nConnectionGeneration; }

  // The table objects of every table (opened or created afterwards);
  // false on a product the program does not support.
  bool SetupTables();
  bool OpenTables(bool checkExistence);
  // Every table object opened (the properties table where it exists).
  bool OpenEveryTable();
  // Creates the tables of a new database; without their indexes when
  // asked (CreateIndexes makes them after the rows are in). The names of
  // those it made go to m_aCreatedTables.
  bool CreateTables(bool withIndexes = true);
  // The table objects whose layout depends on the schema version (info,
  // styles, users, labels) in the layouts of that version.
  void UseLayoutsOf(float version);
  bool CreateIndexes();
  // Reads and checks the stored schema version.
  bool LoadSchema();
  // 1 open and logged on, 0 not logged on or declined, -1 failure.
  int OpenDatabase(bool openExisting, bool indexesLater = false);

  // Splits "name|prefix" at the first "|" from index 1 on that is not
  // inside a value in braces.
  static void SplitDatasource(const std::wstring& text, std::wstring& name, std::wstring& prefix);
  // At most 32 ASCII letters, digits or "_".
  static bool IsValidPrefix(const std::wstring& prefix);
  // The thread count from the setting "/Settings" "ODBCNumThreads" (missing:
  // hardware threads + 2; below 1: 1).
  static int ReadThreadCount();
  // The worker connections for a database product (teDbms): one for SQLite
  // unless the setting is there, else ReadThreadCount.
  static int ThreadCountFor(int dbms);

  tcDb* GetMainConnection() const { return m_pDb.get(); }
  size_t GetNumWorkerConnections() const { return m_aWorkerDbs.size(); }
  int GetThreadCount() const { return m_nThreads; }
  float GetSchemaVersion() const { return m_fSchemaVersion; }
  void SetSchemaVersion(float v) { m_fSchemaVersion = v; }
  const std::wstring& GetPrefix() const { return m_sPrefix; }
  const std::wstring& GetDatasourceName() const { return m_sDSN; }
  int GetLoadPhase() const { return m_nLoadPhase; }

  // Table objects by fixed name ("users", "nextid", ...); null when absent.
  tcDbTable* GetTable(const std::wstring& name) const;
  tcDbTable* GetNextIDTable() const { return m_pNextID.get(); }
  tcDbTable* GetUsersTable() const { return m_pUsers.get(); }
  tcDbTable* GetInfoTable() const { return m_pInfo.get(); }
  tcDbTable* GetCheckoutsTable() const { return m_pCheckouts.get(); }
  const std::vector<std::unique_ptr<tcDbTable>>& GetWorkerTreeTables() const { return m_aThreadTrees; }
  // Loads whose rows came without the driver: a whole table straight from
  // the SQLite file, the ranges of a server through its client library.
  int GetDirectTreeReads() const { return m_nDirectTreeReads; }
  // Reads of the sections and entry headers straight from the file.
  int GetDirectHeaderReads() const { return m_nDirectHeaderReads; }
  // The log-ons whose reading beside the password check was kept.
  int GetReadsAheadKept() const { return m_nReadsAheadKept; }

  // The credential name of a data source's database password.
  static std::wstring CredentialName(const std::wstring& datasource, const std::wstring& user);
  // Takes "name|prefix" as this IO's data source; a password in a
  // connection string goes to the credential store (for this session only
  // when the store can't keep it) and the name is kept without it.
  void TakeDatasource(const std::wstring& text);

 protected:
  // One table object per table; the index into m_aTables.
  enum teTable {
    T_BLOCKS, T_SORTORDERS, T_ELEMENTS, T_ATTRIBUTES, T_RELATIONS, T_ENTITIES, T_LISTS, T_LISTITEMS,
    T_REFTYPES, T_REFLABELSETS, T_REFLABELS, T_SPECIALTYPES, T_STYLESETS, T_STYLES, T_STYLESORDER,
    T_STYLESMASKS, T_STYLESAUTONUMBER, T_DOCUMENT, T_SECTIONS, T_ENTRIES, T_TREE, T_LABELSETS, T_LABELS,
    T_COUNT
  };
  std::unique_ptr<tcDbTable> NewTable(const wchar_t* name, uint16_t columns, tcDb* db);
  std::unique_ptr<tcDbTable> MakeStyles(bool current);
  std::unique_ptr<tcDbTable> MakeUsers(bool current);
  std::unique_ptr<tcDbTable> MakeLabels(bool current);
  std::unique_ptr<tcDbTable> MakeInfo(bool withDTD);
  std::unique_ptr<tcDbTable> MakeTree(tcDb* db, bool worker);
  std::unique_ptr<tcDbTable> MakeProperties();
  // SetupTables' parts: the product and driver checked (false, told, where
  // the program can't work with them), the structure's and style sets'
  // tables, the document's own.
  bool IsSupportedProduct();
  void MakeStructureTables();
  void MakeDocumentTables();
  // The users of the users table into the document's user manager.
  bool ReadUsers();
  // Full name, description, privileges, field privileges and the deleted
  // mark of a users row.
  void ApplyUserRow(tcUser* user, const tcDbTable& row);
  // The log-on (tcLogOn): 1 logged on, 0 not, -1 failure; not logged on
  // after all, what was read ahead of it goes.
  int LogOn();

  // Reading ahead of the log-on. With given credentials, the password's
  // check (a slow hash, on a thread of its own) runs beside the steps of
  // the load sequence that do not depend on who logs on: sort orders,
  // structure, cross-reference types, plug-in blocks, styles, the info row,
  // the document root with its sections and entry headers, the special
  // types. Until the log-on is done they stay inside this IO: the reporter
  // gets nothing (its messages and problems are held), the style sets added
  // are not announced, no event of the structure or the nodes goes out, no
  // lost connection is handled (the read is dropped instead). A failed
  // check drops everything read, and the log-on goes on as without the
  // read. LoadDictionary then starts with the lock check of the info row and
  // the user's check-outs.
  virtual bool ReadsAheadOfLogOn() const;
  class tcHeldReporter;
  // The copies kept of entries whose changes could not be written (their
  // check-out went to another session, or someone else deleted them).
  tcKeptCopies* m_pKeptCopies = nullptr;  // while a call scope is open
  int m_nCallDepth = 0;
  // Keeps a copy of the entry as it is now; it is put into the document as
  // a new entry when the outermost call scope ends, and the user is told.
  void KeepCopy(tcEntry* entry, const std::wstring& name);
  // Held by the calls that may raise lost-work warnings or keep copies
  // (a save, the change poll, a check-out, the opening's check-outs): when
  // the outermost one ends (no transaction or lock of the call held any
  // more) the copies go into the document and the warnings to the user.
  class tcCallScope {
   public:
    // Not copied: its hold is not.
    explicit tcCallScope(tcODBC& io);
    ~tcCallScope();

   private:
    tcLostWorkWarnings::tcHold m_Hold;
    tcODBC& m_IO;
  };
  struct tsHeldReport {
    bool problem = false;
    teReportSeverity severity = teReportSeverity::Plain;
    std::wstring text, caption;
  };
  struct tsReadAhead {
    bool reading = false;   // the steps are running
    bool spoiled = false;   // a lost connection or a question came up: dropped
    bool done = false;      // all read, waiting for LoadDictionary
    int32_t lockUser = 0;   // the info row's lock holder
    // The held reports after each step, in order; the load errors once the
    // info row was read and at the end (the lock check failing keeps only
    // what came before).
    size_t reportsAfter[7] = {};
    size_t errorsAtInfo = 0, errorsAtEnd = 0;
    // The document and this IO as the read found them.
    size_t errorsAtStart = 0;
    int64_t timestamp = 0;
    uint8_t changed[7] = {};
    bool rootChanged = false;
    wxDateTime times[5];
    std::vector<tsHeldReport> reports;
    size_t reportsPassed = 0;
    std::vector<tcStyles*> styleSets;  // added, not yet announced
  };
  tsReadAhead m_ReadAhead;
  // The steps above, run while the check runs; false when one failed, asked
  // a question or lost the connection.
  bool ReadAheadOfLogOn();
  // The given credentials' log-on with the read beside the check: 1 logged
  // on, 0 not (the read is dropped), -1 the users could not be read again.
  int LogOnReadingAhead(const std::wstring& name, const std::wstring& password);
  // Empties the document of what the read put in (the users are read again)
  // and forgets the held reports; false when the users could not be read.
  bool DropReadAhead();
  // Passes on the held reports not yet passed, up to count of them.
  void PassOnHeldReports(size_t count);

  std::wstring m_sDSN, m_sPrefix;
  wxDateTime m_tDocumentModified, m_tUsersModified, m_tStylesModified, m_tPluginsModified, m_tDTDModified;
  std::map<uint32_t, tcNode*> m_Loaded;
  std::map<uint32_t, tcNode*> m_CheckedOut;
  // Termbase entries held here whose headword was their first term when
  // they were checked out (the importers store it so), by id, with that
  // headword: a save gives each whose first term has changed since, and
  // whose headword its user left alone, that term as its headword, so the
  // stored name follows the term as a script's edit makes it.
  std::map<uint32_t, std::wstring> m_HeadwordsAsFirstTerm;
  // Notes the entry there when its headword is its first term now.
  void NoteHeadwordAsFirstTerm(tcEntry* entry);
  // Before a save: the headwords of those entries follow their first terms.
  void FollowFirstTerms();
  // Entries deleted here whose check-out went to someone else meanwhile:
  // no save writes their deletion (until a save clears the deleted list).
  std::set<uint32_t> m_NotDeleted;
  float m_fSchemaVersion = 3.1f;
  // The tables the last CreateTables made (dropped again when the export
  // that made them fails).
  std::vector<std::wstring> m_aCreatedTables;
  // The table the last CreateTables could not create ("" none).
  std::wstring m_sFailedTable;
  std::unique_ptr<tcDb> m_pDb;
  std::vector<std::unique_ptr<tcDb>> m_aWorkerDbs;
  int m_nThreads = 1;
  int m_nLoadPhase = -1;
  bool m_bDocLocked = false;
  std::unique_ptr<tcDbTable> m_aTables[T_COUNT];
  std::vector<std::unique_ptr<tcDbTable>> m_aThreadTrees;
  // A SQLite document's file, for whole-table loads without the driver;
  // null on other products.
  std::unique_ptr<tcSQLiteTreeReader> m_pTreeFile;
  // A PostgreSQL or MariaDB document's tree table through the server's own
  // client library, for loads of most entries; null on other products.
  std::unique_ptr<tcServerTreeReader> m_pServerTree;
  // A SQLite document's file as the main connection opened it (no path on
  // other products).
  tsSQLiteFile m_DatabaseFile;
  int m_nDirectTreeReads = 0;
  int m_nDirectHeaderReads = 0;
  int m_nReadsAheadKept = 0;
  std::unique_ptr<tcDbTable> m_pNextID, m_pUsers, m_pInfo, m_pCheckouts;
  // The document's properties; not open where the database has no such
  // table (made before it kept them).
  std::unique_ptr<tcDbTable> m_pProperties;
  // Tables replaced or closed since the IO opened: inert, kept for callers
  // that still hold them (a step that reconnected under a save), freed with
  // the IO.
  std::vector<std::unique_ptr<tcDbTable>> m_aRetiredTables;
  // Puts a table in its slot; the one there before is retired.
  void Replace(std::unique_ptr<tcDbTable>& slot, std::unique_ptr<tcDbTable> table);
  // The database password for this session when the credential store could
  // not keep it.
  std::wstring m_sSessionUser, m_sSessionPassword;
  // Counts the connections made (Connect).
  uint64_t m_nConnectionGeneration = 0;
  // Ends the read transaction of the main connection when no table
  // transaction is open, so that an idle connection holds no snapshot.
  void EndMainReadTransaction();
  // The user whose check-outs are this IO's: the logged-on user, else the
  // user manager's default user (0 when none).
  uint32_t CurrentUserID() const;
  // The broken-cache ending: message, automatic backup, error log, exit.
  void TerminateOnCacheError(const char* what, int line);
  // The user this IO logged on (loggedin set to 1); 0 when none. Logged
  // off again when the IO goes.
  uint32_t m_nLoggedOnUserID = 0;
  // The account was already logged on when this IO logged on (another
  // session, or one that ended without logging off): its check-outs are
  // taken over at opening only when the user says so.
  bool m_bAccountLoggedOnElsewhere = false;
  // Warnings that the user's work was not saved or was taken over: logged,
  // and shown through the reporter once the call that raised them ends.
  tcLostWorkWarnings m_LostWork{this};
  bool m_bReloadOnCheckout = false;
  int64_t m_nStatusRefreshLimitMs = 10000;
  // Check-out statuses of the whole database (answers GetCheckoutStatus
  // when enabled); off for good above 101 rows.
  std::map<uint32_t, tcCheckout> m_StatusCache;
  bool m_bStatusCacheEnabled = false;
  bool m_bStatusesDirty = true;
  // Stopwatches of the idle jobs and the lock warning (clock times; -1
  // none yet).
  int64_t m_nLastUpToDate = -1, m_nLastStatusRefresh = -1, m_nLastLockWarning = -1;
  std::function<int64_t()> m_fnClock;
  // Entries deleted by someone else while a caller still held them (the
  // node of a poll): freed at the next poll or when the document goes.
  std::vector<tcNode*> m_aGraveyard;
  void FreeGraveyard();

 public:
  // Logs the deleted-node bookkeeping (the graveyard) and every node in it
  // that is still attached to a parent.
  void DebugConsistencyCheck_Deleteds();

 protected:
  // Stamps a save wrote, handed to the setters after its commit.
  wxDateTime m_tPendingDTD, m_tPendingBlocks, m_tPendingStyles, m_tPendingUsers;
  int64_t Now() const;
  // The schema version rows are written for (3.1 in an export).
  float WriteVersion() const { return m_fSchemaVersion; }
  // Export state.
  bool m_bExportUseFilter = false, m_bExportIncludeIncomplete = true;
  // A checkouts row of the node into a status (holder's id into userID);
  // false when no row.
  bool ReadCheckoutRow(uint32_t id, int status, tcCheckout& out, int32_t& userID, bool& readFailed);
  // Fills a status: the holder's name (or "#id") and the check-out time.
  void FillCheckout(tcCheckout& out, int status, int32_t userID, const wxDateTime& when);
  // Ends every listed table's transaction without committing.
  static void RollBack(std::initializer_list<tcDbTable*> tables);

 private:
  friend class tcBulkLoader;
  friend class tcCheckoutRequest;
  friend class tcDocLockRequest;
  friend class tcEntryBuilder;
  friend class tcEntryChanges;
  friend class tcHeaderLoader;
  friend class tcLoadSequence;
  friend class tcLogOn;
  friend class tcODBCRunner;
  friend class tcODBCSave;
  friend class tcSavePlanner;
  friend class tcStoredProperties;
  friend class tcStructureLoader;
  friend class tcStylesLoader;
  friend class tcTableWriters;
  tcODBCRunner m_Runner{*this};
  tcTableWriters m_Writers{*this};

 protected:
  tcStoredProperties m_Properties{*this};

 protected:
  // Entry ids per batch query of a bulk load.
  int m_nBatchSize = 200;
  // Starts a read of table index; after a reconnect starts it again on the
  // new table object. Null when the read failed with the connection intact
  // or the reconnect was given up.
  tcDbTable* ReadTable(int index, const wxString& orderBy, const wxString& where,
                       const std::vector<tsDbValue>& params = {});
  // A column name as the database wants it in SQL.
  wxString Q(const char* column) const;
};

// A localised message about a data source: its "%s" is the data source
// name with passwords masked.
std::wstring tLocAboutDatasource(const char* key, const std::wstring& datasource);

// The data-source chooser of the "odbc" IO type.
bool tSelectDatasource_ODBC(wchar_t* buffer);
// The form both database types ask with: data source and table prefix,
// remembered for next time; recommendCache adds the note that recommends
// the type with local cache. Fills buffer with "name|prefix".
bool tAskForDatasource(wchar_t* buffer, bool recommendCache);
// The data source the chooser offers when none was used before: a SQLite
// file in the user data folder.
std::wstring tDefaultODBCDatasource();
// Whether the current document lives in a database (false for null).
bool tIsODBCDocument(const tcDocument* doc);
// The IO type GUIDs of "odbc" and "cached".
const tGUID& tGetODBCIOType();
const tGUID& tGetCachedIOType();
tcIO* tAllocateODBC();

// Privileges as stored in the users table: the decimal numbers of the
// privilege types the user lacks, in the manager's order, joined by ",".
std::wstring tPrivilegesToText(const tcDocument* doc, const tcUser* user);
// Grants every privilege, then withdraws each number listed.
void tSetUserPrivilegesFromText(const tcDocument* doc, tcUser* user, const std::wstring& text);
// The blocks the database does not keep (the masks live in the style sets;
// two others belong to the database itself).
bool tIsUnstoredBlock(const tGUID& guid);
// The numbers of a ","-separated text; pieces that are not numbers skipped.
std::vector<int> tParseIntList(const std::wstring& text);
