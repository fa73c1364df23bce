// What a failed connection tells the user: the program's own reasons come
// from the interface's catalogue, the driver's are passed on as the driver
// words them.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sql.h>

#include <string>

#include "fendcore/base/Text.h"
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

}  // namespace
