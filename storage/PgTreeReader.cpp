// The tree table of a PostgreSQL document read through libpq: each range
// one COPY of its rows in the text format (a line a row, its fields apart
// by tabs, the texts as their UTF-8 with a backslash before a tab, a line
// end or a backslash), in the load's exported snapshot.
#include <libpq-fe.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

#include "fendcore/base/Text.h"
#include "storage/ServerTreeReader.h"
#include "storage/odbc/DbTable.h"

namespace {

// A field of the copy's text form: \N is NULL.
bool IsNullField(const char* p, size_t n) { return n == 2 && p[0] == '\\' && p[1] == 'N'; }

// A field holding an integer the statement cast to integer; false where it
// is none.
bool IntegerField(const char* p, size_t n, int32_t& value) {
  const bool negative = n > 0 && *p == '-';
  size_t i = negative ? 1 : 0;
  if (i == n || n - i > 10) return false;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + (p[i] - '0');
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// A text field's bytes with the copy's escapes undone (a backslash and a
// letter for a control character, octal or hexadecimal digits for a byte,
// else the character itself) into out; false where it ends in a lone
// backslash.
bool Unescape(const char* p, size_t n, std::string& out) {
  out.clear();
  const char* end = p + n;
  while (p < end) {
    const char* slash = static_cast<const char*>(std::memchr(p, '\\', static_cast<size_t>(end - p)));
    if (!slash) {
      out.append(p, end);
      break;
    }
    out.append(p, slash);
    p = slash + 1;
    if (p == end) return false;
    const char c = *p++;
    auto digit = [](char d, int base) {
      const int v = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : d >= 'A' && d <= 'F' ? d - 'A' + 10 : 99;
      return v < base ? v : -1;
    };
    switch (c) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case 'x': {
        int v = 0, k = 0;
        for (; k < 2 && p < end && digit(*p, 16) >= 0; ++k) v = v * 16 + digit(*p++, 16);
        if (k == 0) out += 'x';
        else out += static_cast<char>(v);
        break;
      }
      default:
        if (digit(c, 8) >= 0) {
          int v = digit(c, 8);
          for (int k = 1; k < 3 && p < end && digit(*p, 8) >= 0; ++k) v = v * 8 + digit(*p++, 8);
          out += static_cast<char>(v & 0xFF);
        } else {
          out += c;
        }
    }
  }
  return true;
}

void NoNotices(void*, const char*) {}

class tcPgConnection : public tcServerTreeReader::tcConnection {
 public:
  explicit tcPgConnection(PGconn* conn) : m_pConn(conn), m_pCancel(PQgetCancel(conn)) {
    PQsetNoticeProcessor(conn, NoNotices, nullptr);
  }
  ~tcPgConnection() override {
    if (m_pCancel) PQfreeCancel(m_pCancel);
    PQfinish(m_pConn);
  }

  // A statement of no rows (or rows left unread); false with why.
  bool Run(const char* sql, std::string& why, int params = 0, const char* const* values = nullptr) {
    PGresult* r = params ? PQexecParams(m_pConn, sql, params, nullptr, values, nullptr, nullptr, 0)
                         : PQexec(m_pConn, sql);
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) why = PQerrorMessage(m_pConn);
    PQclear(r);
    return ok;
  }

  bool Join(const tsBulkLoadJob& job, std::string& why) override {
    const std::string snapshot = tToUTF8(job.snapshot);
    if (!tIsSnapshotName(job.snapshot)) {
      why = "the load has no snapshot to take up";
      return false;
    }
    // The snapshot of the first ODBC worker, whose transaction holds it:
    // taken up only in the same database of the same server.
    return Run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", why) &&
           Run(("SET TRANSACTION SNAPSHOT '" + snapshot + "'").c_str(), why);
  }

  bool Read(const tcServerTreeReader::tsRangeSql& range, const tsBulkLoadJob& job, std::vector<tsTreeRow>& rows,
            std::string& why) override {
    PGresult* r = PQexec(m_pConn, range.rows.c_str());
    const bool started = PQresultStatus(r) == PGRES_COPY_OUT;
    if (!started) why = PQerrorMessage(m_pConn);
    PQclear(r);
    if (!started) return false;
    tsWantedCache cache;
    uint64_t lines = 0;
    const size_t first = rows.size();
    m_NullData.clear();
    bool ok = true;
    for (;;) {
      char* buffer = nullptr;
      const int n = PQgetCopyData(m_pConn, &buffer, 0);
      if (n == -1) break;
      if (n < 0) {
        why = PQerrorMessage(m_pConn);
        ok = false;
        break;
      }
      const bool parsed = Parse(buffer, static_cast<size_t>(n), job, cache, rows);
      PQfreemem(buffer);
      ++lines;
      if (!parsed) {
        why = "a row of the copy could not be read";
        // The connection is not used again.
        return false;
      }
    }
    // The copy's own result, which counts the rows it sent, then none.
    bool counted = false;
    while (PGresult* end = PQgetResult(m_pConn)) {
      if (PQresultStatus(end) != PGRES_COMMAND_OK && ok) {
        why = PQerrorMessage(m_pConn);
        ok = false;
      } else if (ok && !counted) {
        counted = true;
        const char* sent = PQcmdTuples(end);
        if (!*sent || std::strtoull(sent, nullptr, 10) != lines) {
          why = "the copy ended early";
          ok = false;
        }
      }
      PQclear(end);
    }
    return ok && (m_NullData.empty() || TooLong(range.longTexts, first, rows, why));
  }

  // How long a statement of ReadInOneState may take (the source's answer
  // time).
  void SetAnswerSeconds(int seconds) { m_nAnswerSeconds = std::max(1, seconds); }

  void Cancel() override {
    char error[256];
    if (m_pCancel) PQcancel(m_pCancel, error, sizeof error);
  }

  bool ReadInOneState(const std::vector<std::string>& statements, const tcServerTreeReader::tRowHandler& row,
                      std::string& why) override {
    // A table another session holds locked (a save) is waited for through
    // the driver, which the user can cancel: here only briefly.
    const std::string waits = "SET LOCAL lock_timeout = '2s'; SET LOCAL statement_timeout = " +
                              std::to_string(m_nAnswerSeconds * 1000);
    if (!Run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", why) || !Run(waits.c_str(), why)) {
      std::string ignored;
      Run("ROLLBACK", ignored);
      return false;
    }
    bool ok = true;
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (size_t i = 0; ok && i < statements.size(); ++i) {
      PGresult* r = PQexec(m_pConn, statements[i].c_str());
      if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        why = PQerrorMessage(m_pConn);
        ok = false;
      } else {
        const int rows = PQntuples(r), columns = PQnfields(r);
        values.assign(static_cast<size_t>(columns), nullptr);
        lengths.assign(static_cast<size_t>(columns), 0);
        for (int k = 0; k < rows; ++k) {
          for (int c = 0; c < columns; ++c) {
            values[c] = PQgetisnull(r, k, c) ? nullptr : PQgetvalue(r, k, c);
            lengths[c] = PQgetlength(r, k, c);
          }
          row(i, tcServerTreeReader::tsTextRow{values.data(), lengths.data(), columns});
        }
      }
      PQclear(r);
      if (ok && i + 1 < statements.size() && tcServerTreeReader::BetweenStatements())
        tcServerTreeReader::BetweenStatements()();
    }
    std::string ended;
    if (!Run(ok ? "COMMIT" : "ROLLBACK", ended) && ok) {
      why = ended;
      ok = false;
    }
    return ok;
  }

 private:
  // One message of the copy: a row of the tree table's five fields and
  // its line end.
  bool Parse(const char* p, size_t n, const tsBulkLoadJob& job, tsWantedCache& cache, std::vector<tsTreeRow>& rows) {
    if (n == 0 || p[n - 1] != '\n') return false;
    const char* end = p + n - 1;
    const char* field[5];
    size_t length[5];
    for (int i = 0; i < 5; ++i) {
      const char* tab = i < 4 ? static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(end - p))) : end;
      if (!tab || (i == 4 && std::memchr(p, '\t', static_cast<size_t>(end - p)))) return false;
      field[i] = p;
      length[i] = static_cast<size_t>(tab - p);
      p = tab + 1;
    }
    // The integer columns, cast to integer by the statement.
    int32_t number[5] = {0, 0, 0, 0, 0};
    for (int i : {0, 2, 4})
      if (!IsNullField(field[i], length[i]) && !IntegerField(field[i], length[i], number[i])) return false;
    // The entry id is digits; the data's escapes undone where it has any.
    const char* data = nullptr;
    size_t dataBytes = 0;
    const bool nullData = IsNullField(field[3], length[3]);
    if (!nullData) {
      data = field[3];
      dataBytes = length[3];
      if (std::memchr(data, '\\', dataBytes)) {
        if (!Unescape(data, dataBytes, m_sText)) return false;
        data = m_sText.data();
        dataBytes = m_sText.size();
      }
    }
    const bool entryNull = IsNullField(field[1], length[1]);
    const size_t before = rows.size();
    tAddServerRow(job, cache, rows, number[0], entryNull ? nullptr : field[1], entryNull ? 0 : length[1], number[2],
                  data, dataBytes, number[4], 0);
    // NULL data: an empty text, or one longer than a field may be (told
    // after the copy).
    if (nullData && rows.size() > before) m_NullData.push_back(before);
    return true;
  }

  // The rows of the range whose data came as NULL (from `first` on in
  // rows) and is longer than a field may be, refused with its length
  // (tsTreeRow::tooLong); the others stay empty texts. False with why.
  bool TooLong(const std::string& sql, size_t first, std::vector<tsTreeRow>& rows, std::string& why) {
    if (sql.empty()) return true;
    PGresult* r = PQexec(m_pConn, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQnfields(r) == 5;
    if (!ok) why = PQerrorMessage(m_pConn);
    for (int k = 0; ok && k < PQntuples(r); ++k) {
      int32_t v[5] = {0, 0, 0, 0, 0};
      for (int c : {0, 1, 2, 4})
        if (!PQgetisnull(r, k, c)) IntegerField(PQgetvalue(r, k, c), static_cast<size_t>(PQgetlength(r, k, c)), v[c]);
      const char* entry = PQgetvalue(r, k, 3);
      uint32_t id = 0;
      for (size_t i = 0; entry[i] >= '0' && entry[i] <= '9'; ++i) id = id * 10 + static_cast<uint32_t>(entry[i] - '0');
      for (size_t at : m_NullData) {
        tsTreeRow& row = rows[at];
        if (at >= first && row.nodeID == v[0] && row.typeID == v[1] && row.sortOrder == v[2] &&
            row.entryID == static_cast<int32_t>(id) && v[4] > 0)
          row.tooLong = static_cast<size_t>(static_cast<uint32_t>(v[4]));
      }
    }
    PQclear(r);
    return ok;
  }

  PGconn* m_pConn;
  PGcancel* m_pCancel;
  std::string m_sText;  // a text field with its escapes undone
  std::vector<size_t> m_NullData;  // the range's rows whose data came as NULL
  int m_nAnswerSeconds = 60;
};

typedef std::vector<std::pair<std::string, std::string>> tPgOptions;

// libpq's options of the source's pqopt first; the source's own attributes
// and the program's settings after them. False when pqopt can't be read.
bool AddSourcePqOptions(const tsServerSource& s, tPgOptions& options, bool& ownUserTimeout, std::string& why) {
  for (const auto& [key, value] : s.tls) {
    if (key != "pqopt") continue;
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(value.c_str(), &error);
    if (!parsed) {
      why = "the data source's libpq options (pqopt) can't be read";
      if (error) PQfreemem(error);
      return false;
    }
    for (PQconninfoOption* o = parsed; o->keyword; ++o)
      if (o->val) {
        options.emplace_back(o->keyword, o->val);
        ownUserTimeout = ownUserTimeout || std::strcmp(o->keyword, "tcp_user_timeout") == 0;
      }
    PQconninfoFree(parsed);
  }
  return true;
}

// The source's server, database, credentials and TLS mode, and the waits
// the ODBC connection has (docs/storage.md).
void AddProgramOptions(const tsServerSource& s, bool ownUserTimeout, tPgOptions& options) {
  auto put = [&](const char* key, const std::string& value) {
    if (!value.empty()) options.emplace_back(key, value);
  };
  put("host", s.host);
  put("port", s.port);
  put("dbname", s.database);
  put("user", s.user);
  put("password", s.password);
  bool sslmode = false;
  for (const auto& [key, value] : s.tls)
    if (key == "sslmode") {
      put("sslmode", value);
      sslmode = true;
    }
  // An encrypted ODBC connection: this one is too.
  if (!sslmode && s.odbcTls) put("sslmode", "require");
  const int idle = std::max(1, s.answerSeconds / 4);
  put("keepalives", "1");
  put("keepalives_idle", std::to_string(idle));
  put("keepalives_interval", std::to_string(std::max(1, (s.answerSeconds - idle) / 9)));
  put("keepalives_count", "9");
  if (!ownUserTimeout) put("tcp_user_timeout", std::to_string(s.answerSeconds * 1000));
  put("connect_timeout", "15");
  put("client_encoding", "UTF8");
}

// The connection made with the options (the last of a repeated one
// counting); every copy of their values, the password among them, wiped.
PGconn* ConnectWith(tPgOptions& options) {
  std::map<std::string, std::string> last;
  for (const auto& [key, value] : options) last[key] = value;
  std::vector<const char*> keys, values;
  for (const auto& [key, value] : last) {
    keys.push_back(key.c_str());
    values.push_back(value.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
  for (auto& [key, value] : last) std::fill(value.begin(), value.end(), '\0');
  for (auto& [key, value] : options) std::fill(value.begin(), value.end(), '\0');
  return conn;
}

class tcPgTreeReader : public tcServerTreeReader {
 public:
  explicit tcPgTreeReader(tsServerSource source) : tcServerTreeReader(std::move(source)) {}

 protected:
  std::unique_ptr<tcConnection> Connect(std::string& why) override {
    const tsServerSource& s = Source();
    // Named, so that the server's list of sessions tells them apart.
    tPgOptions options = {{"application_name", "Nomyra tree reader"}};
    bool ownUserTimeout = false;
    if (!AddSourcePqOptions(s, options, ownUserTimeout, why)) return nullptr;
    AddProgramOptions(s, ownUserTimeout, options);
    PGconn* conn = ConnectWith(options);
    if (!conn) {
      why = "no libpq connection";
      return nullptr;
    }
    if (PQstatus(conn) != CONNECTION_OK) {
      why = std::string("the server can't be reached through libpq: ") + PQerrorMessage(conn);
      PQfinish(conn);
      return nullptr;
    }
    if (s.odbcTls && !PQsslInUse(conn)) {
      why = "the libpq connection is not encrypted as the ODBC connection is";
      PQfinish(conn);
      return nullptr;
    }
    auto c = std::make_unique<tcPgConnection>(conn);
    c->SetAnswerSeconds(s.answerSeconds);
    // The ODBC connection's schema, whatever search path the session
    // starts with; no statement compiled (as on the ODBC connections).
    char* schema = PQescapeIdentifier(conn, s.schema.c_str(), s.schema.size());
    if (!schema) {
      why = PQerrorMessage(conn);
      return nullptr;
    }
    const std::string path = schema;
    PQfreemem(schema);
    const char* value[] = {path.c_str()};
    if (!c->Run("SELECT pg_catalog.set_config('search_path', $1, false)", why, 1, value)) return nullptr;
    if (PQserverVersion(conn) >= 110000 && !c->Run("SET jit = off", why)) return nullptr;
    return c;
  }

  std::vector<std::string> HeaderSql(const tcDbTable& sections, const tcDbTable& entries) const override {
    const std::string limit = std::to_string(tGetFieldByteLimit());
    auto col = [](const tcDbTable& t, const char* name) { return tToUTF8(t.Col(name).ToStdWstring()); };
    auto number = [&](const tcDbTable& t, const char* name) { return "CAST(" + col(t, name) + " AS integer)"; };
    auto text = [&](const tcDbTable& t, const char* name) {
      const std::string c = col(t, name);
      return "CASE WHEN octet_length(" + c + ") > " + limit + " THEN NULL ELSE " + c + " END";
    };
    return {"SELECT " + number(sections, "node_id") + ", " + text(sections, "name") + ", " +
                number(sections, "options") + ", " + text(sections, "alphabetql") + ", " +
                number(sections, "sortmethod_index") + " FROM " + tToUTF8(sections.GetName().ToStdWstring()),
            "SELECT " + number(entries, "node_id") + ", " + number(entries, "section_id") + ", " +
                text(entries, "name") + ", " + number(entries, "number") + ", CAST(octet_length(" +
                col(entries, "name") + ") AS integer) FROM " + tToUTF8(entries.GetName().ToStdWstring()) +
                " WHERE " + col(entries, "deleted") + " = 0"};
  }

  tsRangeSql RangeSql(const tcDbTable& tree, const std::string& where) const override {
    auto col = [&](const char* name) { return tToUTF8(tree.Col(name).ToStdWstring()); };
    const std::string limit = std::to_string(tGetFieldByteLimit());
    const std::string data = col("data"), table = tToUTF8(tree.GetName().ToStdWstring());
    const std::string condition = where.empty() ? std::string() : " WHERE " + where;
    // The length of a text left out only where one came as NULL: asked
    // for beside every row, it cost the server a tenth of the copy.
    return {"COPY (SELECT CAST(" + col("node_id") + " AS integer), " + col("entry_id") + ", CAST(" + col("type_id") +
                " AS integer), CASE WHEN octet_length(" + data + ") > " + limit + " THEN NULL ELSE " + data +
                " END, CAST(" + col("sortorder") + " AS integer) FROM " + table + condition + ") TO STDOUT",
            "SELECT CAST(" + col("node_id") + " AS integer), CAST(" + col("type_id") + " AS integer), CAST(" +
                col("sortorder") + " AS integer), " + col("entry_id") + ", CAST(octet_length(" + data +
                ") AS integer) FROM " + table + (where.empty() ? " WHERE " : condition + " AND ") + "octet_length(" +
                data + ") > " + limit};
  }
};

}  // namespace

std::unique_ptr<tcServerTreeReader> tMakePgTreeReader(tsServerSource source) {
  return std::make_unique<tcPgTreeReader>(std::move(source));
}
