// The tree table of a MariaDB (or MySQL) document read through MariaDB
// Connector/C: each range one statement whose rows are streamed as the
// server sends them (mysql_use_result), in a consistent snapshot that
// holds the change stamp the load's first worker read.
#include <mysql.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "fendcore/base/Text.h"
#include "storage/ServerTreeReader.h"
#include "storage/odbc/DbTable.h"

namespace {

// A stamp as the ODBC connection read it: a date and time, or nothing.
bool IsStampText(const std::string& stamp) {
  for (char c : stamp)
    if (!((c >= '0' && c <= '9') || c == '-' || c == ':' || c == '.' || c == ' ' || c == 'T')) return false;
  return stamp.size() < 64;
}

int32_t TextNumber(const char* text, unsigned long bytes) {
  if (!text) return 0;
  unsigned long i = 0;
  bool negative = false;
  if (i < bytes && text[i] == '-') {
    negative = true;
    ++i;
  }
  uint32_t v = 0;
  for (; i < bytes && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + static_cast<uint32_t>(text[i] - '0');
  return static_cast<int32_t>(negative ? 0u - v : v);
}

// The driver's TLSVERSION: a text ("TLSv1.2,TLSv1.3") or, in a data
// source, the bits 1 (1.1), 2 (1.2), 4 (1.3).
std::string TlsVersions(const std::string& v) {
  if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) return v;
  const unsigned long bits = std::strtoul(v.c_str(), nullptr, 10);
  std::string out;
  const char* names[] = {"TLSv1.1", "TLSv1.2", "TLSv1.3"};
  for (int i = 0; i < 3; ++i)
    if (bits & (1u << i)) out += (out.empty() ? "" : ",") + std::string(names[i]);
  return out;
}

class tcMariaDbConnection : public tcServerTreeReader::tcConnection {
 public:
  explicit tcMariaDbConnection(MYSQL* m) : m_pConn(m) {}
  ~tcMariaDbConnection() override { mysql_close(m_pConn); }

  bool Run(const std::string& sql, std::string& why) {
    if (mysql_real_query(m_pConn, sql.data(), sql.size()) != 0) {
      why = mysql_error(m_pConn);
      return false;
    }
    // A result is read to its end.
    if (MYSQL_RES* res = mysql_store_result(m_pConn)) mysql_free_result(res);
    return true;
  }

  bool Join(const tsBulkLoadJob& job, std::string& why) override {
    const std::string stamp = tToUTF8(job.stamp);
    if (job.stampSql.empty() || !IsStampText(stamp)) {
      why = "the load has no change stamp to compare";
      return false;
    }
    if (!Run("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ", why) ||
        !Run("START TRANSACTION WITH CONSISTENT SNAPSHOT", why))
      return false;
    // The snapshot holds the state the first worker read when it holds its
    // stamp (every save moves the stamp forward).
    const std::string same = "SELECT (" + tToUTF8(job.stampSql) + ")" +
                             (stamp.empty() ? std::string(" IS NULL") : " = '" + stamp + "'");
    if (mysql_real_query(m_pConn, same.data(), same.size()) != 0) {
      why = mysql_error(m_pConn);
      return false;
    }
    MYSQL_RES* res = mysql_store_result(m_pConn);
    MYSQL_ROW row = res ? mysql_fetch_row(res) : nullptr;
    const bool equal = row && row[0] && std::strcmp(row[0], "1") == 0;
    if (res) mysql_free_result(res);
    if (!equal) why = "a save came in while the load's snapshots were taken";
    return equal;
  }

  bool Read(const tcServerTreeReader::tsRangeSql& range, const tsBulkLoadJob& job, std::vector<tsTreeRow>& rows,
            std::string& why) override {
    const std::string& sql = range.rows;
    if (mysql_real_query(m_pConn, sql.data(), sql.size()) != 0) {
      why = mysql_error(m_pConn);
      return false;
    }
    // Streamed: rows are handed out as the server sends them.
    MYSQL_RES* res = mysql_use_result(m_pConn);
    if (!res) {
      why = mysql_error(m_pConn);
      return false;
    }
    bool ok = mysql_num_fields(res) == 6;
    tsWantedCache cache;
    while (MYSQL_ROW row = ok ? mysql_fetch_row(res) : nullptr) {
      const unsigned long* length = mysql_fetch_lengths(res);
      tAddServerRow(job, cache, rows, TextNumber(row[0], length[0]), row[1], row[1] ? length[1] : 0,
                    TextNumber(row[2], length[2]), row[3], row[3] ? length[3] : 0, TextNumber(row[4], length[4]),
                    row[5] ? std::strtoull(row[5], nullptr, 10) : 0);
    }
    if (!ok) why = "the statement gave other columns";
    if (mysql_errno(m_pConn) != 0) {
      why = mysql_error(m_pConn);
      ok = false;
    }
    mysql_free_result(res);
    return ok;
  }

  void Cancel() override { mariadb_cancel(m_pConn); }

 private:
  MYSQL* m_pConn;
};

class tcMariaDbTreeReader : public tcServerTreeReader {
 public:
  explicit tcMariaDbTreeReader(tsServerSource source) : tcServerTreeReader(std::move(source)) {}

 protected:
  std::unique_ptr<tcConnection> Connect(std::string& why) override {
    MYSQL* m = Open(true, why);
    return m ? std::make_unique<tcMariaDbConnection>(m) : nullptr;
  }

  int RunLong(const std::string& sql, const std::function<bool()>& goOn, std::string& why) override {
    // The statement waits for its answer without a time-out; a second
    // connection asks whether the server still answers, and stops it.
    MYSQL* work = Open(false, why);
    if (!work) return -1;
    const unsigned long id = mysql_thread_id(work);
    // The runner says when the statement is done, so a quick one is not
    // held to the next look at the server and at Cancel.
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool finished = false;
    std::string error;
    std::thread runner([&] {
      if (mysql_real_query(work, sql.data(), sql.size()) != 0) {
        error = mysql_error(work);
      } else {
        // Any result is read to its end.
        do {
          if (MYSQL_RES* res = mysql_store_result(work)) mysql_free_result(res);
        } while (mysql_next_result(work) == 0);
        if (mysql_errno(work) != 0) error = mysql_error(work);
      }
      std::lock_guard<std::mutex> lock(doneMutex);
      finished = true;
      doneSignal.notify_all();
    });
    MYSQL* asker = nullptr;
    std::string stopped;
    auto last = std::chrono::steady_clock::now();
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(doneMutex);
        if (doneSignal.wait_for(lock, std::chrono::milliseconds(200), [&] { return finished; })) break;
      }
      if (!goOn()) {
        stopped = "stopped";
      } else if (std::chrono::steady_clock::now() - last >= std::chrono::seconds(Source().answerSeconds)) {
        last = std::chrono::steady_clock::now();
        std::string down;
        if (!asker) asker = Open(true, down);
        if (!asker || mysql_ping(asker) != 0) stopped = "the server stopped answering";
      }
      if (stopped.empty()) continue;
      // Ended on the server where it still answers, and here in any case.
      if (asker) {
        const std::string kill = "KILL QUERY " + std::to_string(id);
        mysql_real_query(asker, kill.data(), kill.size());
      }
      mariadb_cancel(work);
      break;
    }
    runner.join();
    if (asker) mysql_close(asker);
    mysql_close(work);
    ++m_nLongStatements;
    if (!stopped.empty()) {
      why = stopped;
      return 0;
    }
    why = error;
    return error.empty() ? 1 : 0;
  }

 private:
  // A connection with the source's settings; waitForAnswer: reads give up
  // after the answer time as the ODBC connection's do, else they wait.
  MYSQL* Open(bool waitForAnswer, std::string& why) {
    static std::once_flag started;
    std::call_once(started, [] { mysql_library_init(0, nullptr, nullptr); });
    const tsServerSource& s = Source();
    MYSQL* m = mysql_init(nullptr);
    if (!m) {
      why = "no MariaDB connection";
      return nullptr;
    }
    // The waits of the ODBC connection (docs/storage.md).
    const unsigned int connect = static_cast<unsigned int>(std::min(s.answerSeconds, 15));
    const unsigned int answer = waitForAnswer ? static_cast<unsigned int>(s.answerSeconds) : 0u;
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &connect);
    mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &answer);
    mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &answer);
    // No file of the client's goes to the server, whatever it asks.
    const unsigned int noLocalFiles = 0;
    mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    bool enforce = s.odbcTls;
    for (const auto& [key, value] : s.tls) {
      const char* v = value.c_str();
      if (key == "SSLKEY") mysql_optionsv(m, MYSQL_OPT_SSL_KEY, v);
      else if (key == "SSLCERT") mysql_optionsv(m, MYSQL_OPT_SSL_CERT, v);
      else if (key == "SSLCA") mysql_optionsv(m, MYSQL_OPT_SSL_CA, v);
      else if (key == "SSLCAPATH") mysql_optionsv(m, MYSQL_OPT_SSL_CAPATH, v);
      else if (key == "SSLCIPHER") mysql_optionsv(m, MYSQL_OPT_SSL_CIPHER, v);
      else if (key == "SSLCRL") mysql_optionsv(m, MYSQL_OPT_SSL_CRL, v);
      else if (key == "SSLCRLPATH") mysql_optionsv(m, MYSQL_OPT_SSL_CRLPATH, v);
      else if (key == "TLSPEERFP") mysql_optionsv(m, MARIADB_OPT_TLS_PEER_FP, v);
      else if (key == "TLSPEERFPLIST") mysql_optionsv(m, MARIADB_OPT_TLS_PEER_FP_LIST, v);
      else if (key == "SERVERKEY") mysql_optionsv(m, MYSQL_SERVER_PUBLIC_KEY, v);
      else if (key == "TLSVERSION") {
        const std::string versions = TlsVersions(value);
        mysql_optionsv(m, MARIADB_OPT_TLS_VERSION, versions.c_str());
      } else if (key == "SSLVERIFY" && value == "1") {
        const my_bool on = 1;
        mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
      } else if (key == "FORCETLS" && value == "1") {
        enforce = true;
      }
    }
    if (enforce) {
      const my_bool on = 1;
      mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
    }
    const unsigned int port = s.port.empty() ? 0u : static_cast<unsigned int>(std::atoi(s.port.c_str()));
    const bool made = mysql_real_connect(m, s.host.empty() ? nullptr : s.host.c_str(), s.user.c_str(),
                                         s.password.empty() ? nullptr : s.password.c_str(), s.database.c_str(), port,
                                         s.socket.empty() ? nullptr : s.socket.c_str(), 0) != nullptr;
    if (!made) {
      why = std::string("the server can't be reached through MariaDB Connector/C: ") + mysql_error(m);
      mysql_close(m);
      return nullptr;
    }
    if (s.odbcTls && !mysql_get_ssl_cipher(m)) {
      why = "the MariaDB connection is not encrypted as the ODBC connection is";
      mysql_close(m);
      return nullptr;
    }
    return m;
  }

 protected:
  tsRangeSql RangeSql(const tcDbTable& tree, const std::string& where) const override {
    auto col = [&](const char* name) { return tToUTF8(tree.Col(name).ToStdWstring()); };
    const std::string limit = std::to_string(tGetFieldByteLimit());
    const std::string data = col("data");
    std::string sql = "SELECT " + col("node_id") + ", " + col("entry_id") + ", " + col("type_id") + ", IF(LENGTH(" +
                      data + ") > " + limit + ", NULL, " + data + "), " + col("sortorder") + ", LENGTH(" + data +
                      ") FROM " + tToUTF8(tree.GetName().ToStdWstring());
    if (!where.empty()) sql += " WHERE " + where;
    return {sql, std::string()};
  }
};

}  // namespace

std::unique_ptr<tcServerTreeReader> tMakeMariaDbTreeReader(tsServerSource source) {
  return std::make_unique<tcMariaDbTreeReader>(std::move(source));
}
