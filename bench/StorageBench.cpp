// 100,000 tree rows into a private PostgreSQL cluster: the table layer's
// bulk insert beside a bare prepared ODBC statement with the same parameter
// arrays.
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/storage/PgServer.h"
#include "storage/odbc/DbTable.h"

namespace {

const int kRows = 100000;
const int kBatch = 200;

PgServer& Server() {
  static PgServer server;
  return server;
}

std::unique_ptr<tcDb> Connect() {
  tsDbConnectInfo info;
  info.datasource = Server().ConnectionString();
  std::wstring error;
  return tOpenOdbcConnection(info, error);
}

std::unique_ptr<tcDbTable> TreeTable(tcDb* db, const wchar_t* name) {
  auto t = std::make_unique<tcDbTable>(name, 5, db);
  t->AddColumn("node_id", DBCOL_INTEGER, DBKEY_INDEX);
  t->AddColumn("entry_id", DBCOL_TEXT, DBKEY_INDEX);
  t->AddColumn("type_id", DBCOL_INTEGER, DBKEY_INDEX);
  t->AddColumn("data", DBCOL_LONGTEXT, DBKEY_INDEX);
  t->AddColumn("sortorder", DBCOL_INTEGER, DBKEY_INDEX);
  t->SetWriteBatchRows(kBatch);
  return t;
}

void BM_TableLayerBulkInsert(benchmark::State& state) {
  if (!Server().Running()) return state.SkipWithError(Server().Why().c_str());
  auto db = Connect();
  auto table = TreeTable(db.get(), L"bench_layer");
  if (!table->CreateTable()) return state.SkipWithError("table not created");
  for (auto _ : state) {
    table->StartAtomicTransaction();
    table->StartBulkInsert();
    for (int i = 0; i < kRows; ++i) {
      const std::wstring entry = std::to_wstring(i / 10);
      table->InsertRow("?????", int32_t(i), entry.c_str(), int32_t(i % 7), L"some attribute text", int32_t(i % 10 - 10));
    }
    bool ok = table->EndBulkInsert();
    ok = table->EndAtomicTransaction(true) && ok;
    if (!ok) return state.SkipWithError("insert failed");
    state.PauseTiming();
    table->StartAtomicTransaction();
    table->Delete("");
    table->EndAtomicTransaction(true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The same rows through plain ODBC calls: one prepared INSERT, column-wise
// parameter arrays of the same size, one commit.
void BM_BarePreparedInsert(benchmark::State& state) {
  if (!Server().Running()) return state.SkipWithError(Server().Why().c_str());
  auto db = Connect();
  auto table = TreeTable(db.get(), L"bench_bare");
  if (!table->CreateTable()) return state.SkipWithError("table not created");
  db.reset();
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT st;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::wstring cs = Server().ConnectionString();
  std::string narrow(cs.begin(), cs.end());
  SQLDriverConnectA(dbc, nullptr, (SQLCHAR*)narrow.c_str(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
  SQLPrepareA(st, (SQLCHAR*)"INSERT INTO bench_bare (node_id,entry_id,type_id,data,sortorder) VALUES (?,?,?,?,?)",
              SQL_NTS);
  const int width = 32;
  std::vector<SQLINTEGER> node(kBatch), type(kBatch), order(kBatch);
  std::vector<SQLWCHAR> entry(kBatch * width), data(kBatch * width);
  std::vector<SQLLEN> ind0(kBatch, 0), ind1(kBatch), ind2(kBatch, 0), ind3(kBatch), ind4(kBatch, 0);
  SQLSetStmtAttr(st, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0);
  SQLSetStmtAttr(st, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kBatch)), 0);
  SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, node.data(), 0, ind0.data());
  SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, width - 1, 0, entry.data(),
                   width * sizeof(SQLWCHAR), ind1.data());
  SQLBindParameter(st, 3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, type.data(), 0, ind2.data());
  SQLBindParameter(st, 4, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR, width - 1, 0, data.data(),
                   width * sizeof(SQLWCHAR), ind3.data());
  SQLBindParameter(st, 5, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, order.data(), 0, ind4.data());
  auto put = [&](std::vector<SQLWCHAR>& buf, std::vector<SQLLEN>& ind, int row, const std::string& s) {
    for (size_t k = 0; k < s.size(); ++k) buf[row * width + k] = static_cast<SQLWCHAR>(s[k]);
    buf[row * width + s.size()] = 0;
    ind[row] = static_cast<SQLLEN>(s.size() * sizeof(SQLWCHAR));
  };
  for (auto _ : state) {
    for (int i = 0; i < kRows; i += kBatch) {
      for (int r = 0; r < kBatch; ++r) {
        const int n = i + r;
        node[r] = n;
        type[r] = n % 7;
        order[r] = n % 10 - 10;
        put(entry, ind1, r, std::to_string(n / 10));
        put(data, ind3, r, "some attribute text");
      }
      if (!SQL_SUCCEEDED(SQLExecute(st))) return state.SkipWithError("insert failed");
    }
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    state.PauseTiming();
    SQLHSTMT del;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &del);
    SQLExecDirectA(del, (SQLCHAR*)"DELETE FROM bench_bare", SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, del);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

}  // namespace

BENCHMARK(BM_BarePreparedInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TableLayerBulkInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
