#include "storage/SQLiteTarget.h"

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "fendcore/base/ConnectionString.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCTables.h"
#include "storage/Sessions.h"
#include "storage/odbc/Db.h"

namespace {
bool NamesSQLite(const std::wstring& driver) { return tMakeLower(driver).find(L"sqlite") != std::wstring::npos; }

// ASCII lower case: SQLite compares table names so.
std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return s;
}

bool EndsWith(const std::wstring& s, const std::wstring& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The statement's rows, each its first `columns` columns as texts one
// after another (the value bound to its one parameter, where given); false
// when it could not run to its end.
bool Rows(sqlite3* db, const std::string& sql, std::vector<std::wstring>& out, std::wstring& why,
          const std::wstring* value = nullptr, int columns = 1) {
  sqlite3_stmt* st = nullptr;
  const std::string bound = value ? tToUTF8(*value) : std::string();
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  if (rc == SQLITE_OK && value) rc = sqlite3_bind_text(st, 1, bound.c_str(), -1, SQLITE_STATIC);
  if (rc == SQLITE_OK)
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      for (int c = 0; c < columns; ++c) {
        const unsigned char* text = sqlite3_column_text(st, c);
        out.push_back(tFromUTF8(text ? reinterpret_cast<const char*>(text) : ""));
      }
  if (rc != SQLITE_DONE) why = tFromUTF8(sqlite3_errmsg(db));
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

}  // namespace

std::wstring tSQLiteFileOf(const std::wstring& name) {
  std::wstring driver, file;
  if (tIsConnectionString(name)) {
    const std::wstring dsn = tConnectionStringValue(name, L"DSN");
    driver = tConnectionStringValue(name, L"Driver");
    if (driver.empty() && !dsn.empty()) driver = tOdbcDataSourceSetting(dsn, L"Driver");
    file = tConnectionStringValue(name, L"Database");
    if (file.empty() && !dsn.empty()) file = tOdbcDataSourceSetting(dsn, L"Database");
  } else {
    driver = tOdbcDataSourceSetting(name, L"Driver");
    file = tOdbcDataSourceSetting(name, L"Database");
  }
  if (!NamesSQLite(driver) || file.empty() || file == L":memory:" || file.rfind(L"file:", 0) == 0) return L"";
  return file;
}

tsSQLiteTarget tInspectSQLiteTarget(const std::wstring& path, const std::wstring& prefix) {
  tsSQLiteTarget target;
  const std::string file = tToUTF8(path);
  struct stat st;
  if (::lstat(file.c_str(), &st) != 0) return target;  // New
  // A folder, a pipe or a device is the driver's own failure to open;
  // a link is read as the file it leads to.
  if (S_ISLNK(st.st_mode) && ::stat(file.c_str(), &st) != 0) {
    target.kind = teSQLiteTarget::Unreadable;
    target.why = loc::Tr("SQLITE_WHY_LINK_LEADS_NOWHERE");
    return target;
  }
  target.device = st.st_dev;
  target.inode = st.st_ino;
  if (!S_ISREG(st.st_mode)) {
    target.kind = teSQLiteTarget::Unreadable;
    target.why = loc::Tr("SQLITE_WHY_NOT_A_FILE");
    return target;
  }
  if (st.st_size == 0) {
    target.kind = teSQLiteTarget::Empty;
    return target;
  }
  char header[16] = {0};
  std::ifstream in(file, std::ios::binary);
  if (!in.read(header, sizeof header)) {
    target.kind = in.is_open() ? teSQLiteTarget::NotDatabase : teSQLiteTarget::Unreadable;
    if (!in.is_open()) target.why = loc::Tr("SQLITE_WHY_CANNOT_OPEN");
    return target;
  }
  if (std::memcmp(header, "SQLite format 3", 16) != 0) {
    target.kind = teSQLiteTarget::NotDatabase;
    return target;
  }
  sqlite3* db = nullptr;
  std::vector<std::wstring> names;
  std::wstring why;
  // Without a write-ahead log beside it (no connection has it open) the
  // file holds every committed change and is read as it stands, leaving
  // no file and no lock behind; with one, read-only through it.
  struct stat wal;
  const bool logged = ::stat((file + "-wal").c_str(), &wal) == 0;
  // Every byte but the unreserved ones escaped: SQLite decodes the path.
  const std::string uri = "file:" + tURLEscape(file) + "?immutable=1";
  const int opened = logged ? sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr)
                            : sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  bool read = opened == SQLITE_OK;
  if (read) sqlite3_busy_timeout(db, 5000);
  read = read && Rows(db,
                      "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' "
                      "ESCAPE '\\' ORDER BY name",
                      names, why);
  if (!read && why.empty()) why = tFromUTF8(db ? sqlite3_errmsg(db) : "out of memory");
  // The prefixes of Nomyra's documents: a document table of its columns.
  std::set<std::wstring> prefixes;
  std::map<std::wstring, std::wstring> byLower;
  for (const std::wstring& n : names) byLower[Lower(n)] = n;
  for (const auto& [lower, name] : byLower) {
    if (!read || !EndsWith(lower, L"document")) continue;
    const std::wstring p = lower.substr(0, lower.size() - 8);
    if (!tcODBCConnection::IsValidPrefix(p)) continue;
    std::vector<std::wstring> columns;
    read = Rows(db, "SELECT name FROM pragma_table_info(?)", columns, why, &name);
    for (const std::wstring& c : columns)
      if (Lower(c) == L"schema_version") prefixes.insert(p);
  }
  const std::wstring own = Lower(prefix);
  bool documentHere = false;
  if (read && prefixes.count(own)) {
    // A document table without a row is what a failed save left (the
    // export clears it): no document to replace. Its name is a prefix's
    // letters, digits and "_".
    std::vector<std::wstring> rows;
    read = Rows(db, "SELECT 1 FROM \"" + tToUTF8(byLower[own + L"document"]) + "\" LIMIT 1", rows, why);
    documentHere = !rows.empty();
    // Its sessions' marks are SQLite's local time, as the program stamps
    // them there.
    const auto sessions = byLower.find(own + L"sessions");
    std::vector<std::wstring> live;
    if (read && documentHere && sessions != byLower.end())
      read = Rows(db,
                  "SELECT count(*) FROM \"" + tToUTF8(sessions->second) +
                      "\" WHERE julianday(seen) > julianday('now', 'localtime') - " +
                      std::to_string(tcSessions::kStaleAfterSeconds) + ".0 / 86400.0",
                  live, why);
    if (!live.empty()) target.liveSessions = static_cast<int>(std::wcstol(live[0].c_str(), nullptr, 10));
    // An older program marks its user logged on (loggedin 1) and writes
    // no row: what a user's count holds beyond the user's rows. Nothing in
    // the tables shows whether such a session still runs (one that ended
    // without logging off leaves its mark); SQLite's locks show whether
    // anyone has the file open.
    const auto users = byLower.find(own + L"users");
    std::vector<std::wstring> uncounted;
    if (read && documentHere && users != byLower.end()) {
      const std::string u = "\"" + tToUTF8(users->second) + "\"";
      const std::string rows =
          sessions == byLower.end()
              ? std::string("0")
              : "(SELECT count(*) FROM \"" + tToUTF8(sessions->second) + "\" s WHERE s.user_id = " + u + ".user_id)";
      read = Rows(db, "SELECT COALESCE(SUM(MAX(0, loggedin - " + rows + ")), 0) FROM " + u + " WHERE loggedin > 0",
                  uncounted, why);
    }
    const int olderSessions = uncounted.empty() ? 0 : static_cast<int>(std::wcstol(uncounted[0].c_str(), nullptr, 10));
    if (olderSessions > 0 && tSQLiteFileHeldElsewhere(path)) target.liveSessions += olderSessions;
    // Its users, who may replace it by their rights.
    std::vector<std::wstring> fields;
    if (read && documentHere && users != byLower.end())
      read = Rows(db,
                  "SELECT user_id, name, pass, permissions FROM \"" + tToUTF8(users->second) +
                      "\" WHERE COALESCE(deleted, 0) = 0 ORDER BY user_id",
                  fields, why, nullptr, 4);
    for (size_t i = 0; i + 3 < fields.size(); i += 4)
      target.users.push_back({static_cast<uint32_t>(std::wcstoul(fields[i].c_str(), nullptr, 10)), fields[i + 1],
                              tToUTF8(fields[i + 2]), fields[i + 3]});
  }
  sqlite3_close(db);
  if (!read) {
    target.kind = teSQLiteTarget::Unreadable;
    target.why = why;
    return target;
  }
  if (names.empty()) {
    target.kind = teSQLiteTarget::Empty;
    return target;
  }
  std::vector<std::wstring> foreign, here;
  for (const auto& [lower, name] : byLower) {
    bool ours = false;
    for (const std::wstring& table : tcODBCTables::Names()) {
      if (!EndsWith(lower, table)) continue;
      const std::wstring p = lower.substr(0, lower.size() - table.size());
      if (!prefixes.count(p)) continue;
      ours = true;
      if (p == own) here.push_back(name);
    }
    if (!ours) foreign.push_back(name);
  }
  if (!foreign.empty()) {
    target.kind = teSQLiteTarget::Foreign;
    target.tables = foreign;
  } else if (documentHere) {
    target.kind = teSQLiteTarget::OursHere;
    target.tables = here;
  } else {
    target.kind = teSQLiteTarget::Ours;
  }
  return target;
}

namespace {
// The device's major and minor numbers in hexadecimal and the inode, as
// the kernel's list of locks names a file.
std::string LockID(const struct stat& st) {
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return id;
}

// Whether a line of the kernel's list of locks at locksPath is a lock of
// another process on one of ids; false where the list cannot be read.
bool LockedElsewhere(const std::string& locksPath, const std::set<std::string>& ids, const std::string& self) {
  std::ifstream locks(locksPath);
  // "1: POSIX  ADVISORY  READ 17221 fe:00:10952984 128 128", a waiter's
  // with "->" after its number.
  for (std::string line; locks && std::getline(locks, line);) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string f; in >> f;)
      if (f != "->") fields.push_back(f);
    if (fields.size() >= 6 && ids.count(fields[5]) && fields[4] != self) return true;
  }
  return false;
}

}  // namespace

bool tSQLiteFileHeldElsewhere(const std::wstring& path, const std::string& proc) {
  const std::string file = tToUTF8(path);
  std::set<std::string> ids;
  std::vector<std::pair<uint64_t, uint64_t>> files;
  for (const std::string& name : {file, file + "-shm", file + "-wal", file + "-journal"}) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) continue;
    ids.insert(LockID(st));
    files.push_back({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
  }
  if (ids.empty()) return false;
  const std::string self = std::to_string(::getpid());
  // A connection of this user's processes shows as a descriptor, idle or
  // not, in WAL mode or not; another user's, whose descriptors are not
  // shown, by SQLite's locks while it holds one (in WAL mode as long as it
  // is open). Neither to be read (no process list): nothing shows anyone
  // on it, and the replacement is asked about as any other.
  return tFilesOpenElsewhere(files, false, proc) || LockedElsewhere(proc + "/locks", ids, self);
}

std::vector<std::wstring> tSQLiteSideFiles(const std::wstring& path) {
  std::vector<std::wstring> there;
  for (const wchar_t* end : {L"-wal", L"-shm", L"-journal"}) {
    struct stat st;
    if (::lstat(tToUTF8(path + end).c_str(), &st) == 0) there.push_back(path + end);
  }
  return there;
}

std::wstring tFreshSQLiteFileRefusal(const tsSQLiteTarget& target, const std::wstring& path,
                                     const std::wstring& nothing, const std::string& proc) {
  if (target.kind != teSQLiteTarget::New && target.kind != teSQLiteTarget::Empty) return L"";
  const std::vector<std::wstring> sides = tSQLiteSideFiles(path);
  const bool held = tSQLiteFileHeldElsewhere(path, proc);
  if (sides.empty() && !held) return L"";
  std::wstring names;
  for (size_t i = 0; i < sides.size(); ++i) names += (i ? L", " : L"") + sides[i];
  if (held && target.kind == teSQLiteTarget::Empty && sides.empty())
    return loc::TrFill("NEWDATABASE_FILE_IN_USE", {path}) + nothing;
  if (held) return loc::TrFill("NEWDATABASE_JOURNALS_IN_USE", {path, names}) + nothing;
  return loc::TrFill("NEWDATABASE_JOURNALS_LEFT", {path, names}) + nothing;
}

bool tPlanSQLiteAside(const std::wstring& path, const std::vector<std::wstring>& tables, tsSQLiteAside& plan,
                      std::wstring& why) {
  plan = tsSQLiteAside();
  sqlite3* db = nullptr;
  std::vector<std::wstring> names;
  bool read = sqlite3_open_v2(tToUTF8(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  if (read) sqlite3_busy_timeout(db, 5000);
  read = read && Rows(db, "SELECT name FROM sqlite_master", names, why);
  for (const std::wstring& table : tables) {
    if (!read) break;
    const char* kIndexes = " FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name = ? ORDER BY name";
    read = Rows(db, std::string("SELECT name") + kIndexes, plan.indexNames, why, &table) &&
           Rows(db, std::string("SELECT sql") + kIndexes, plan.indexStatements, why, &table);
  }
  if (!read && why.empty()) why = tFromUTF8(db ? sqlite3_errmsg(db) : "out of memory");
  sqlite3_close(db);
  if (!read) return false;
  if (plan.indexNames.size() != plan.indexStatements.size()) {
    why = loc::Tr("SQLITE_WHY_INDEXES_CHANGED");
    return false;
  }
  for (int n = 1; n < 1000 && plan.prefix.empty(); ++n) {
    const std::wstring candidate = L"replaced" + std::to_wstring(n) + L"_";
    bool taken = false;
    for (const std::wstring& name : names) taken = taken || Lower(name).rfind(candidate, 0) == 0;
    if (!taken) plan.prefix = candidate;
  }
  if (plan.prefix.empty()) why = loc::Tr("SQLITE_WHY_NO_PREFIX_FREE");
  return !plan.prefix.empty();
}

std::wstring tNotOursText(const tsSQLiteTarget& target, const std::wstring& file, const std::wstring& nothing) {
  std::wstring names;
  for (size_t i = 0; i < target.tables.size() && i < 3; ++i) names += (i ? L", " : L"") + target.tables[i];
  if (target.tables.size() > 3) names += L", ...";
  switch (target.kind) {
    case teSQLiteTarget::Foreign:
      return loc::TrFill("SQLITE_FILE_OF_ANOTHER_PROGRAM", {file, names}) + nothing;
    case teSQLiteTarget::NotDatabase: return loc::TrFill("SQLITE_FILE_NOT_A_DATABASE", {file}) + nothing;
    case teSQLiteTarget::Unreadable: return loc::TrFill("SQLITE_FILE_UNREADABLE", {file, target.why}) + nothing;
    default: return L"";
  }
}

std::wstring tSQLiteOpenRefusal(const std::wstring& name) {
  const std::wstring file = tSQLiteFileOf(name);
  if (file.empty()) return L"";
  const tsSQLiteTarget target = tInspectSQLiteTarget(file, L"");
  const std::wstring nothing = L" " + loc::Tr("SQLITE_NOTHING_OPENED");
  if (target.kind == teSQLiteTarget::New) return loc::TrFill("SQLITE_FILE_NOT_THERE", {file}) + nothing;
  if (target.kind == teSQLiteTarget::Empty) return loc::TrFill("SQLITE_FILE_HOLDS_NO_DOCUMENT", {file}) + nothing;
  return tNotOursText(target, file, nothing);
}
