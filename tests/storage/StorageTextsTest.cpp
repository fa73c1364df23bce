// What the database storage tells the user comes from the interface's
// catalogue, its names and numbers in their places; a failed connection's
// reasons too, where the driver gives none: the driver's own are passed on
// as the driver words them.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sql.h>

#include <functional>
#include <memory>
#include <string>

#include "fendcore/base/Text.h"
#include "storage/EntryLoad.h"
#include "storage/Sessions.h"
#include "storage/odbc/Db.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"

namespace {
// The handle kind whose allocation fails on this thread (SQL_HANDLE_ENV or
// SQL_HANDLE_DBC), as when the system has no memory left for it; 0: none.
thread_local SQLSMALLINT g_FailedHandleType = 0;
}  // namespace

// Every other allocation in this program is the driver manager's own.
extern "C" SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
  using tAlloc = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*);
  static const tAlloc real = reinterpret_cast<tAlloc>(dlsym(RTLD_NEXT, "SQLAllocHandle"));
  if (type == g_FailedHandleType) {
    if (output) *output = SQL_NULL_HANDLE;
    return SQL_ERROR;
  }
  return real ? real(type, input, output) : SQL_ERROR;
}

namespace {

class tcFailedAllocation {
 public:
  explicit tcFailedAllocation(SQLSMALLINT type) { g_FailedHandleType = type; }
  ~tcFailedAllocation() { g_FailedHandleType = 0; }
  tcFailedAllocation(const tcFailedAllocation&) = delete;
  tcFailedAllocation& operator=(const tcFailedAllocation&) = delete;
};

TEST(OdbcTexts, TheProgramsReasonsAreTranslatedAndTheDriversPassedOn) {
  const testsupport::TempDir dir;
  tsDbConnectInfo sqlite;
  sqlite.datasource = L"Driver=SQLite3;Database=" + dir.wpath() + L"/probe.sqlite";
  {
    std::wstring error;
    if (!tOpenOdbcConnection(sqlite, error)) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  // The environment is made for the first connection of the process only.
  ASSERT_EQ(tOdbcOpenConnectionCount(), 0);
  testsupport::tcScopedTranslation german({
      {"ODBC_ENVIRONMENT_NOT_SET_UP", L"Die ODBC-Umgebung konnte nicht eingerichtet werden"},
      {"ODBC_NO_CONNECTION_HANDLE", L"Kein ODBC-Verbindungshandle"},
  });
  const struct {
    const char* what;
    SQLSMALLINT failed;
    std::wstring error;
  } cases[] = {
      {"no environment", SQL_HANDLE_ENV, L"Die ODBC-Umgebung konnte nicht eingerichtet werden"},
      {"no connection handle", SQL_HANDLE_DBC, L"Kein ODBC-Verbindungshandle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring error;
    {
      const tcFailedAllocation failed(c.failed);
      EXPECT_EQ(tOpenOdbcConnection(sqlite, error), nullptr);
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(tOdbcOpenConnectionCount(), 0);
  }
  // The driver manager's own refusal, in its words with its state: no
  // catalogue text stands in for it (the caller frames it).
  tsDbConnectInfo missing;
  missing.datasource = L"nomyra-no-such-data-source";
  std::wstring error;
  EXPECT_EQ(tOpenOdbcConnection(missing, error), nullptr);
  EXPECT_EQ(error.rfind(L"IM002: ", 0), 0u) << tToUTF8(error);
  // Allocations go through again: the next connection is made.
  std::wstring none;
  EXPECT_NE(tOpenOdbcConnection(sqlite, none), nullptr) << tToUTF8(none);
}

TEST(StorageTexts, ComeOutInTheInterfaceLanguage) {
  const testsupport::TempDir dir;
  tsDbConnectInfo sqlite;
  sqlite.datasource = L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite";
  std::wstring error;
  const std::unique_ptr<tcDb> db = tOpenOdbcConnection(sqlite, error);
  if (!db) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  testsupport::tcScopedTranslation german({
      {"SESSION_HOST_NOT_NAMED", L"ein Rechner ohne Namen"},
      {"SESSION_LAST_AT_WORK_AT", L"%ls, zuletzt am Werk um %ls"},
      {"LOAD_PROGRESS", L"%ls%% \u2013 %ls von %ls, %ls Eintr\u00E4ge je Sekunde."},
      {"LOAD_PROGRESS_ELAPSED", L"Vergangen: %ls"},
      {"LOAD_PROGRESS_REMAINING", L"Bleibt: ~%ls"},
      {"LOAD_PROGRESS_TOTAL", L"Gesamt: ~%ls"},
      {"DATABASE_STATEMENT_STOPPED", L"vom Benutzer angehalten"},
  });
  const struct {
    const char* what;
    std::function<std::wstring()> made;
    std::wstring expected;
  } cases[] = {
      {"another session of the account",
       [] {
         const tcSessions::tsOther other{7, wxDateTime(2, wxDateTime::Jan, 2027, 10, 30), L"", false};
         return tcSessions::Describe(other);
       },
       L"ein Rechner ohne Namen, zuletzt am Werk um 2027-01-02 10:30"},
      {"the load's progress",
       [] {
         tsLoadRate rate;
         return tLoadProgressText(500, 1000, 5000, rate);
       },
       L"49% \u2013 500 von 1000, 100 Eintr\u00E4ge je Sekunde. Vergangen: 5s Bleibt: ~5s Gesamt: ~10s"},
      {"a long statement the user stopped",
       [&] {
         std::wstring why;
         EXPECT_EQ(db->ExecWatchedSql(L"CREATE TABLE never(x)", [] { return false; }, why), 0);
         return why;
       },
       L"vom Benutzer angehalten"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.made(), c.expected);
  }
}

}  // namespace
