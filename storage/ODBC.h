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
// check-out of an entry (tcCheckoutRequest), the check-outs held
// (tcCheckoutKeeper), the users (tcODBCUsers), the document lock
// (tcDocLockRequest), the log-on (tcLogOn) with the read ahead of it
// (tcReadAhead) and the document's properties (tcStoredProperties).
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
#include "storage/CheckoutKeeper.h"
#include "storage/EntryLoad.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCUsers.h"
#include "storage/ReadAhead.h"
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
  int GetNumCheckouts() override { return (int)m_Checkouts.Count(); }
  bool HoldsCheckout(uint32_t entryID) const override { return m_Checkouts.Holds(entryID); }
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
  // the open fails with a load error (unless an administrator forces the
  // stale logon off).
  bool CheckLockAtOpen(int32_t lockUser);
  virtual bool ODBCLoadDocument();
  bool LoadST();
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
  size_t GetNumLoaded() const { return m_Loaded.size(); }
  // An entry load that asks for an up-to-date check runs it only when the
  // last check is older than this (milliseconds).
  int64_t GetStatusRefreshLimit() const { return m_nStatusRefreshLimitMs; }

  // The save steps of the definition tables (tcTableWriters). Each writes
  // inside the save's transaction; its change mark is cleared by Save after
  // the commit. SaveDTD: 0 structure unchanged, 1 written, 2 failed.
  virtual int SaveDTD() { return m_Writers.SaveDTD(); }
  virtual bool SaveSortOrders() { return m_Writers.SaveSortOrders(); }
  virtual bool SaveDocumentAndSections() { return m_Writers.SaveDocumentAndSections(); }
  virtual bool SaveBlocks() { return m_Writers.SaveBlocks(); }
  virtual bool SaveStyles() { return m_Writers.SaveStyles(); }
  // Writes every user of the document's user manager.
  virtual bool SaveUsers() { return m_Users.Save(); }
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
  virtual void SetDocumentModifiedTime(const wxDateTime& t) { m_Stamps.document = t; }
  virtual void SetUsersModifiedTime(const wxDateTime& t) { m_Stamps.users = t; }
  virtual void SetStylesModifiedTime(const wxDateTime& t) { m_Stamps.styles = t; }
  virtual void SetPluginsModifiedTime(const wxDateTime& t) { m_Stamps.plugins = t; }
  virtual void SetDTDModifiedTime(const wxDateTime& t) { m_Stamps.dtd = t; }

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

  // The parts that keep the check-outs, the users with their log-on
  // bookkeeping, and the read ahead of the log-on.
  tcCheckoutKeeper& Checkouts() { return m_Checkouts; }
  const tcCheckoutKeeper& Checkouts() const { return m_Checkouts; }
  tcODBCUsers& Users() { return m_Users; }
  tcReadAhead& ReadAhead() { return m_ReadAhead; }
  // The info row's stamps as this IO last took them in.
  struct tsStamps {
    wxDateTime document, users, styles, plugins, dtd;
  };
  const tsStamps& Stamps() const { return m_Stamps; }
  // Warnings that the user's work was not saved or was taken over: logged,
  // and shown through the reporter once the call that raised them ends.
  tcLostWorkWarnings& LostWork() { return m_LostWork; }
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
  // Ends the read transaction of the main connection when no table
  // transaction is open, so that an idle connection holds no snapshot.
  void EndMainReadTransaction();
  // The broken-cache ending: message, automatic backup, error log, exit.
  void TerminateOnCacheError(const char* what, int line);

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

  // Whether the opening reads ahead of the log-on (tcReadAhead): a SQLite
  // document whose log-on asks nothing about its text handling.
  virtual bool ReadsAheadOfLogOn() const;
  // The copies kept of entries whose changes could not be written (their
  // check-out went to another session, or someone else deleted them).
  tcKeptCopies* m_pKeptCopies = nullptr;  // while a call scope is open
  int m_nCallDepth = 0;
  // Keeps a copy of the entry as it is now; it is put into the document as
  // a new entry when the outermost call scope ends, and the user is told.
  void KeepCopy(tcEntry* entry, const std::wstring& name);

  std::wstring m_sDSN, m_sPrefix;
  tsStamps m_Stamps;
  std::map<uint32_t, tcNode*> m_Loaded;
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
  tcLostWorkWarnings m_LostWork{this};
  bool m_bReloadOnCheckout = false;
  int64_t m_nStatusRefreshLimitMs = 10000;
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
  wxDateTime m_tPendingDTD, m_tPendingBlocks, m_tPendingStyles;
  int64_t Now() const;
  // The schema version rows are written for (3.1 in an export).
  float WriteVersion() const { return m_fSchemaVersion; }
  // Export state.
  bool m_bExportUseFilter = false, m_bExportIncludeIncomplete = true;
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
  friend class tcReadAhead;
  friend class tcSavePlanner;
  friend class tcStoredProperties;
  friend class tcStructureLoader;
  friend class tcStylesLoader;
  friend class tcTableWriters;
  tcODBCRunner m_Runner{*this};
  tcTableWriters m_Writers{*this};

 protected:
  tcStoredProperties m_Properties{*this};
  tcCheckoutKeeper m_Checkouts{*this};
  tcODBCUsers m_Users{*this};
  tcReadAhead m_ReadAhead{*this};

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
bool tSelectDatasource_ODBC(const tcDocument* doc, wchar_t* buffer);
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
