#pragma once
// A private MariaDB server for one test: system tables installed into a
// fresh temporary folder, the server listening only on a unix socket in
// that folder (no network), the database "nomyra" created. Under root the
// server runs as the "mysql" user, as the package sets it up.
//
// The tests' server is small and lax: a 32 MiB buffer pool, an 8 MiB redo
// log, the log flushed about once a second rather than at each commit, no
// doublewrite buffer and no flushes to the disk. A server a user installs
// keeps MariaDB's own defaults for all of these (Debian's configuration
// sets only the character set): teMariaDbConfig::ServerDefaults starts it
// so, for measurements of what a user would see.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

enum class teMariaDbConfig { Tests, ServerDefaults };

class tsMariaDbServer {
 public:
  // Not started: Absent() tells whether the programs are missing (a
  // reason to skip) or Why() what went wrong (a failure).
  explicit tsMariaDbServer(teMariaDbConfig config = teMariaDbConfig::Tests) {
    const bool tests = config == teMariaDbConfig::Tests;
    m_server = First({"/usr/sbin/mariadbd", "/usr/sbin/mysqld"});
    m_install = First({"/usr/bin/mariadb-install-db", "/usr/bin/mysql_install_db"});
    m_client = First({"/usr/bin/mariadb", "/usr/bin/mysql"});
    if (m_server.empty() || m_install.empty() || m_client.empty()) {
      m_absent = true;
      m_why = "MariaDB is not installed (mariadbd, mariadb-install-db and mariadb are needed; "
              "scripts/install-deps installs them)";
      return;
    }
    // Temporary tables go into a folder of this server's own: servers of
    // test programs running side by side would meet in the shared /tmp.
    const std::string run = m_dir.file("run"), data = m_dir.file("data"), tmp = m_dir.file("tmp");
    std::filesystem::create_directory(run);
    std::filesystem::create_directory(data);
    std::filesystem::create_directory(tmp);
    std::vector<std::string> user;
    // The server's own account for this system user (socket login, no
    // password): root under root, otherwise one of the user's name.
    struct passwd* me = getpwuid(geteuid());
    if (!me) {
      m_why = "the current user has no name";
      return;
    }
    m_login = me->pw_name;
    if (geteuid() == 0) {
      // The server refuses to run as root; its folders belong to "mysql".
      struct passwd* pw = getpwnam("mysql");
      if (!pw) {
        m_why = "running as root and there is no mysql user to run the server";
        return;
      }
      chmod(m_dir.path().c_str(), 0755);
      for (const std::string& d : {run, data, tmp})
        if (chown(d.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
          m_why = "could not hand " + d + " to the mysql user";
          return;
        }
      user = {"--user=mysql"};
    }
    std::vector<std::string> account;
    if (m_login != "root") account = {"--auth-root-socket-user=" + m_login};
    m_socket = run + "/mysqld.sock";
    m_log = run + "/server.log";
    std::vector<std::string> install = {m_install, "--no-defaults", "--datadir=" + data, "--tmpdir=" + tmp,
                                        "--auth-root-authentication-method=socket", "--skip-test-db",
                                        "--skip-name-resolve"};
    if (tests) install.push_back("--innodb-log-file-size=8M");
    install.insert(install.end(), user.begin(), user.end());
    install.insert(install.end(), account.begin(), account.end());
    const testsupport::ProgramOutput installed = testsupport::RunProgramOutput(install, 120);
    if (installed.code != 0) {
      m_why = "mariadb-install-db failed:\n" + installed.out + installed.err;
      return;
    }
    std::vector<std::string> argv = {m_server,
                                     "--no-defaults",
                                     "--datadir=" + data,
                                     "--tmpdir=" + tmp,
                                     "--socket=" + m_socket,
                                     "--pid-file=" + run + "/mysqld.pid",
                                     "--log-error=" + m_log,
                                     "--skip-networking",
                                     "--skip-name-resolve",
                                     "--character-set-server=utf8mb4",
                                     "--collation-server=utf8mb4_general_ci"};
    if (tests)
      argv.insert(argv.end(), {"--innodb-buffer-pool-size=32M", "--innodb-log-file-size=8M",
                               "--innodb-flush-log-at-trx-commit=0", "--innodb-doublewrite=0",
                               "--innodb-flush-method=nosync"});
    argv.insert(argv.end(), user.begin(), user.end());
    m_argv = argv;
    m_run = run;
    Start();
  }

  ~tsMariaDbServer() { Stop(60); }

  // Starts the server on its data (again, after Stop); true once it
  // answers (at most 60 s), else Why() says what went wrong.
  bool Start() {
    if (m_pid > 0) return true;
    const std::vector<std::string>& argv = m_argv;
    const std::string& run = m_run;
    if (argv.empty()) return false;
    m_pid = fork();
    if (m_pid < 0) {
      m_why = "fork failed";
      return false;
    }
    if (m_pid == 0) {
      // What the server prints before its log is open goes to a file too.
      const int out = open((run + "/stderr.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    // Ready once a client gets an answer; bounded, and given up as soon as
    // the server has ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        m_why = "the server ended while starting:\n" + Log();
        return false;
      }
      if (Run("", "CREATE DATABASE IF NOT EXISTS nomyra", "", 10).code == 0) break;
      if (std::chrono::steady_clock::now() > deadline) {
        m_why = "the server did not answer within 60 s:\n" + Log();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    m_running = true;
    return true;
  }

  bool Running() const { return m_running; }
  bool Absent() const { return m_absent; }
  const std::string& Socket() const { return m_socket; }
  // An ODBC connection string to the database "nomyra" through the
  // MariaDB Connector/ODBC driver, as the server's own account for this
  // system user (socket login).
  std::wstring ConnectionString() const {
    const std::string s = "Driver=MariaDB Unicode;Socket=" + m_socket + ";Database=nomyra;User=" + m_login;
    return std::wstring(s.begin(), s.end());
  }
  const std::string& Why() const { return m_why; }
  std::string Log() const { return testsupport::ReadFile(m_dir.file("run/stderr.log")) + testsupport::ReadFile(m_log); }

  // The client on the database "nomyra" with a UTF-8 connection: a
  // statement. Tab-separated rows without headers.
  testsupport::ProgramOutput Client(const std::string& sql) const { return Run("nomyra", sql, "", 60, "utf8mb4"); }
  // A query's rows read by the client as they come (--quick) and thrown
  // away: the server's own client reading a table, the reference of a
  // load; its exit code.
  int ClientQuick(const std::string& sql, int timeout = 600) const {
    return testsupport::RunProgramToNull({m_client, "--no-defaults", "--socket=" + m_socket, "--user=" + m_login,
                                          "--batch", "--quick", "--skip-column-names",
                                          "--default-character-set=utf8mb4", "--execute=" + sql, "nomyra"},
                                         timeout);
  }
  // The commands of a file on a connection in the server's oldest default
  // character set, as a receiving script may open it: a file that needs
  // another one says so itself.
  testsupport::ProgramOutput Source(const std::string& file) const { return Run("nomyra", "", file, 60, "latin1"); }

  // The rows of a query, one string per row (fields joined by tabs); a
  // failing query gives its error text as the only row.
  std::vector<std::string> Rows(const std::string& sql) const {
    const testsupport::ProgramOutput r = Client(sql);
    if (r.code != 0) return {"ERROR: " + r.err};
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t at; (at = r.out.find('\n', start)) != std::string::npos; start = at + 1)
      rows.push_back(r.out.substr(start, at - start));
    return rows;
  }

  // Stops the server's process where it stands (SIGSTOP), and lets it go
  // on (SIGCONT): its connections stay open and the system still takes new
  // ones, but nothing answers, as with a server whose machine hangs.
  // Pause is true once every thread of the server has stopped (at most
  // 10 s): a thread still running could answer one more statement.
  bool Pause() {
    if (m_pid <= 0 || kill(m_pid, SIGSTOP) != 0) return false;
    const std::string tasks = "/proc/" + std::to_string(m_pid) + "/task";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      bool all = true;
      std::error_code ec;
      for (const auto& t : std::filesystem::directory_iterator(tasks, ec)) {
        // The state follows the command name in parentheses.
        const std::string stat = testsupport::ReadFile(t.path().string() + "/stat");
        const size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'T') all = false;
      }
      if (all && !ec) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  bool Resume() { return m_pid > 0 && kill(m_pid, SIGCONT) == 0; }

  // Shuts the server down (SIGTERM) and waits for it at most the given
  // time, killing it then; true when it ended cleanly in time.
  bool Stop(int timeoutSeconds) {
    if (m_pid <= 0) return false;
    kill(m_pid, SIGCONT);
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    bool clean = false;
    for (;;) {
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_pid = -1;
    m_running = false;
    return clean;
  }

 private:
  testsupport::ProgramOutput Run(const std::string& database, const std::string& sql, const std::string& file,
                                 int timeout, const std::string& charset = "utf8mb4") const {
    std::vector<std::string> argv = {m_client, "--no-defaults", "--socket=" + m_socket, "--user=" + m_login,
                                     "--batch", "--skip-column-names", "--default-character-set=" + charset};
    if (!sql.empty()) argv.push_back("--execute=" + sql);
    if (!database.empty()) argv.push_back(database);
    return testsupport::RunProgramOutput(argv, timeout, file);
  }

  static std::string First(std::initializer_list<const char*> paths) {
    for (const char* p : paths)
      if (access(p, X_OK) == 0) return p;
    return std::string();
  }

  // Memory-backed when the machine has /dev/shm: table rebuilds cost a
  // third of the time there.
  static std::string Below() { return access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : std::string(); }

  testsupport::TempDir m_dir{Below()};
  std::string m_server, m_install, m_client, m_socket, m_log, m_why, m_login, m_run;
  std::vector<std::string> m_argv;  // the server's command line
  pid_t m_pid = -1;
  bool m_running = false, m_absent = false;
};
