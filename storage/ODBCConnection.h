#pragma once
// tcODBCConnection: the connections of a database document's IO and their
// settings. The data source text is the data source name (or a connection
// string), a vertical bar and the table prefix; a password in a connection
// string goes to the credential store and the name is kept without it. The
// main connection is opened with the database user and password the
// settings and the credential store keep for the data source, or, where
// they do not connect and someone can be asked, with a logon asked for
// (stored once it connects). Beside it: the worker connections a bulk load
// reads on (their count from the setting "/Settings" "ODBCNumThreads"), the
// readers that fetch a tree table without the driver (a SQLite document's
// file, a server's own client library), the SQLite file a save commits
// into, and the session settings of a new connection.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/SQLiteTreeReader.h"
#include "storage/ServerTreeReader.h"
#include "storage/odbc/Db.h"

class tcIO;

class tcODBCConnection {
 public:
  // io: the IO whose reporter asks for a refused logon and hears that a
  // password could not be kept.
  explicit tcODBCConnection(const tcIO& io);
  tcODBCConnection(const tcODBCConnection&) = delete;
  tcODBCConnection& operator=(const tcODBCConnection&) = delete;

  // Takes "name|prefix" as the data source; a password in a connection
  // string goes to the credential store (for this session only when the
  // store can't keep it) and the name is kept without it.
  // Returns the warning that a password the text held could not be kept in
  // the credential store (kept for the session), empty where none: the
  // caller tells it where its user hears of the call (an opening at once, a
  // save with its outcome).
  std::wstring TakeDatasource(const std::wstring& text);
  // Takes "name|prefix" as it stands.
  void UseDatasource(const std::wstring& text) { SplitDatasource(text, m_sName, m_sPrefix); }
  const std::wstring& Name() const { return m_sName; }
  const std::wstring& Prefix() const { return m_sPrefix; }

  // Opens the main connection and the worker connections; silent: no
  // prompt may be shown. The old ones must be closed. The database user
  // and password are asked for only where the server refused the logon
  // (not for a data source that does not exist or a server that refuses
  // the connection itself), with the data source's own user filled in.
  bool Open(bool silent);
  // The warning that the password of a log-on Open asked for could not be
  // kept in the credential store (kept for the session), empty where none;
  // taking it clears it. The caller tells it where its user hears of the
  // call: an opening at once, a save with its outcome, once the document's
  // lock is given back.
  std::wstring TakePasswordNotStored();
  // Why the last Open failed, in words for the user: "The database ...
  // could not be reached: " and the driver's reason.
  const std::wstring& Failure() const { return m_sFailure; }
  // Whether a failed connection's reason (SQLSTATE and text) is the
  // server refusing the logon: a user name and password may get through.
  static bool IsLogonRefusal(const std::wstring& reason);
  // The database user the data source names: a connection string's UID
  // (or User), else the data source's in odbc.ini.
  std::wstring DatasourceUser() const;
  // Closes every connection and the readers beside the driver.
  void Close();
  // Takes an open connection as the main one.
  void Adopt(std::unique_ptr<tcDb> main) { m_pMain = std::move(main); }

  tcDb* Main() const { return m_pMain.get(); }
  const std::vector<std::unique_ptr<tcDb>>& Workers() const { return m_aWorkers; }
  int ThreadCount() const { return m_nThreads; }
  // Counts the connections made: a step that finds it moved knows that the
  // tables it holds were replaced.
  uint64_t Generation() const { return m_nGeneration; }
  // A SQLite document's file, for whole-table loads without the driver;
  // null on other products.
  tcSQLiteTreeReader* TreeFile() const { return m_pTreeFile.get(); }
  // A PostgreSQL or MariaDB document's tree table through the server's own
  // client library, for loads of most entries; null on other products.
  tcServerTreeReader* ServerTree() const { return m_pServerTree.get(); }
  // A SQLite document's file as the main connection opened it (no path on
  // other products).
  const tsSQLiteFile& DatabaseFile() const { return m_DatabaseFile; }
  // Ends the read transaction of the main connection when no table
  // transaction is open, so that an idle connection holds no snapshot.
  void EndReadTransaction();

  // Splits "name|prefix" at the first "|" from index 1 on that is not
  // inside a value in braces.
  static void SplitDatasource(const std::wstring& text, std::wstring& name, std::wstring& prefix);
  // At most 32 ASCII letters, digits or "_".
  static bool IsValidPrefix(const std::wstring& prefix);
  // The credential name of a data source's database password.
  static std::wstring CredentialName(const std::wstring& datasource, const std::wstring& user);
  // The thread count from the setting "/Settings" "ODBCNumThreads" (missing:
  // the processors the program may run on + 2; below 1: 1).
  static int ReadThreadCount();
  // The worker connections for a database product (teDbms): one for SQLite
  // unless the setting is there, else ReadThreadCount.
  static int ThreadCountFor(int dbms);
  // A text setting at path/key ("" when missing), and one written.
  static std::wstring ReadSetting(const std::wstring& path, const std::wstring& key);
  static void WriteSetting(const std::wstring& path, const std::wstring& key, const std::wstring& value);

 private:
  // Open's parts: the database user and password the settings and the
  // credential store keep for the data source; the logon asked for where
  // they did not connect (stored once they do); the worker connections,
  // the readers beside the driver and the session settings of a new main
  // connection.
  void TakeStoredCredentials(const std::wstring& userPath, tsDbConnectInfo& info);
  bool ConnectAskingForLogon(const std::wstring& userPath, tsDbConnectInfo& info, std::wstring& error);
  void SetUp(const tsDbConnectInfo& info);
  void OpenReaders(const tsDbConnectInfo& info);

  const tcIO& m_IO;
  std::wstring m_sName, m_sPrefix;
  std::unique_ptr<tcDb> m_pMain;
  std::vector<std::unique_ptr<tcDb>> m_aWorkers;
  int m_nThreads = 1;
  std::unique_ptr<tcSQLiteTreeReader> m_pTreeFile;
  std::unique_ptr<tcServerTreeReader> m_pServerTree;
  tsSQLiteFile m_DatabaseFile;
  // The database password for this session when the credential store could
  // not keep it.
  std::wstring m_sSessionUser, m_sSessionPassword;
  std::wstring m_sPasswordNotStored;
  uint64_t m_nGeneration = 0;
  std::wstring m_sFailure;
};

// A localised message about a data source: its "%s" is the data source
// name with passwords masked.
std::wstring tLocAboutDatasource(const char* key, const std::wstring& datasource);
