#pragma once
// The SQLite file a new database is to be written into (an export, Save
// As), read before any connection opens it: the driver's connection turns
// a file to WAL mode, which changes it. A file that is not Nomyra's (other
// tables, or none of a database at all) is never written; a document of
// Nomyra's under the prefix chosen is replaced only once the user agreed;
// a file of Nomyra's documents under other prefixes, or a database without
// tables, takes the new one beside them.
#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

// The SQLite file a data source names: a connection string's "Database"
// through the SQLite driver, else a data source name's in odbc.ini. ""
// where it names none (another product, a database in memory, a URI).
std::wstring tSQLiteFileOf(const std::wstring& datasourceName);

enum class teSQLiteTarget {
  New,          // nothing at the path
  Empty,        // an empty file, or a database without tables
  Ours,         // tables of Nomyra's documents only, none under the prefix
  OursHere,     // a document of Nomyra's under the prefix: replaced only when agreed
  Foreign,      // a database with tables Nomyra does not make
  NotDatabase,  // a file that is no SQLite database
  Unreadable,   // a file or database that could not be read
};

struct tsSQLiteTarget {
  teSQLiteTarget kind = teSQLiteTarget::New;
  // The file as found (Empty, Ours, OursHere): the connection must open
  // this one.
  dev_t device = 0;
  ino_t inode = 0;
  // Foreign: the first tables Nomyra does not make; OursHere: the tables of
  // the document under the prefix.
  std::vector<std::wstring> tables;
  // OursHere: the sessions of the document under the prefix with a sign of
  // life in the last ten minutes (tcSessions' marks), and those an older
  // program counted logged on without a row of its own (the users'
  // loggedin beyond their rows) while another process holds the file open
  // (its descriptors or locks: tSQLiteFileHeldElsewhere); replacing it would
  // take the tables from under them.
  int liveSessions = 0;
  // OursHere: the users of the document under the prefix (those not
  // deleted), as its users table holds them: a replace is theirs to agree
  // to, by their rights (an empty list: a document without users).
  struct tsUser {
    uint32_t id = 0;
    std::wstring name;
    std::string passwordHash;
    std::wstring permissions;  // the rights taken away, as the table keeps them
  };
  std::vector<tsUser> users;
  // Unreadable: why.
  std::wstring why;
};

// What the file at path holds, read without changing it; prefix: the table
// prefix the new database takes.
tsSQLiteTarget tInspectSQLiteTarget(const std::wstring& path, const std::wstring& prefix);

// Whether a process other than this one has the SQLite file at path (or
// its shared-memory, write-ahead log or journal file) open: a process of
// this user by its descriptors in the process list under proc, idle or not
// and in any journal mode; another user's, whose descriptors are hidden,
// by SQLite's locks in the kernel's list (proc + "/locks"): every
// connection to a file in WAL mode holds one on its shared-memory file
// while it is open, one in the older journal mode only while it reads or
// writes. The files are not opened here: closing any descriptor of a file
// drops this process's own locks on it. A list that cannot be read shows
// nobody (false where neither can).
bool tSQLiteFileHeldElsewhere(const std::wstring& path, const std::string& proc = "/proc");

// The write-ahead log, shared-memory and rollback journal files of the
// SQLite file at path that are there beside it, by their full names.
std::vector<std::wstring> tSQLiteSideFiles(const std::wstring& path);

// Why a new database must not be made in the file at path that target
// found new or empty (a file about to be made, an empty one of the user's):
// another program has the file or its journal files open, or journal files
// of a database that was there lie beside it. SQLite would read such files
// as the new database's own (a write-ahead log's changes are replayed into
// the file), and removing them after a failed save would take what may be
// another database's latest committed changes; they are the user's to
// keep or move. In the interface's language; "" where neither. nothing:
// what was not done.
std::wstring tFreshSQLiteFileRefusal(const tsSQLiteTarget& target, const std::wstring& path,
                                     const std::wstring& nothing, const std::string& proc = "/proc");

// How the document under a prefix is kept while the document replacing it
// is written: its tables renamed under a prefix no name of the file begins
// with ("replaced1_", "replaced2_", ...: after a crash the file holds it
// there as a document of its own), their indexes (named after the tables)
// dropped, and made again from their statements when it is put back.
struct tsSQLiteAside {
  std::wstring prefix;
  std::vector<std::wstring> indexNames;
  std::vector<std::wstring> indexStatements;
};
// The plan for tables (their names as the file has them) of the file at
// path, read beside the connection that has it open; false with why where
// the file could not be read or no prefix is free.
bool tPlanSQLiteAside(const std::wstring& path, const std::vector<std::wstring>& tables, tsSQLiteAside& plan,
                      std::wstring& why);

// What the user is told of a file that is not Nomyra's (Foreign,
// NotDatabase, Unreadable): what it is, then nothing (what was not done);
// "" for the others.
std::wstring tNotOursText(const tsSQLiteTarget& target, const std::wstring& file, const std::wstring& nothing);

// Why a database document is not opened from the SQLite file a data source
// names, before anything connects to it (a connection would make a file
// not there and turn any file to WAL mode): not there, empty, another
// program's, no database, unreadable. "" where it may be opened (one of
// Nomyra's, or no SQLite file).
std::wstring tSQLiteOpenRefusal(const std::wstring& datasourceName);
