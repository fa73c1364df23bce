#pragma once
// A private PostgreSQL cluster for one test suite: initdb into a fresh
// folder under /tmp, a server listening on a unix socket (and, where asked
// for, on a free loopback port), stopped and removed at the end. PostgreSQL refuses to run as root, so under root the
// server runs as the "postgres" user.
//
// The server is this process's child and is told to quit when the process
// ends in any way (a crash or abort included): no cluster outlives its test
// program. Every cluster of one process uses the same socket folder and
// odbc.ini: the ODBC driver manager caches what it read from odbc.ini, so a
// second cluster at a new place would be looked for at the first one's.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

class PgServer {
 public:
  // With overLoopback, the server also listens on 127.0.0.1 at a port that
  // was free (Port()); such a cluster writes no odbc.ini (the driver
  // manager keeps the first one it read) and is reached by connection
  // strings only.
  explicit PgServer(bool overLoopback = false) : m_bLoopback(overLoopback) {
    if (m_bLoopback && (m_port = FreeLoopbackPort()) <= 0) {
      m_why = "no free loopback port";
      return;
    }
    m_bin = FindBin();
    if (m_bin.empty()) {
      m_why = "PostgreSQL server binaries (initdb, pg_ctl) are not installed";
      return;
    }
    if (geteuid() == 0) {
      struct passwd* pw = getpwnam("postgres");
      if (!pw) {
        m_why = "running as root and there is no postgres user to run the server";
        return;
      }
      m_asUser = {"/usr/sbin/runuser", "-u", "postgres", "--"};
      chmod(m_dir.path().c_str(), 0755);
      m_uid = pw->pw_uid;
      m_gid = pw->pw_gid;
      chown(m_dir.path().c_str(), m_uid, m_gid);
    }
    m_data = m_dir.file("data");
    m_socket = ProcessFolder() + "/sock";
    std::filesystem::create_directories(m_socket);
    if (m_uid >= 0) {
      chown(ProcessFolder().c_str(), m_uid, m_gid);
      chown(m_socket.c_str(), m_uid, m_gid);
    }
    if (Run({m_bin + "/initdb", "-D", m_data, "-U", "nomyra", "-A", "trust", "-E", "UTF8", "--locale=C", "--no-sync"},
            120) != 0) {
      m_why = "initdb failed";
      return;
    }
    // A loopback port free when it was picked may be another program's by
    // the time the server binds it (the system hands its picks out again,
    // and the test programs run side by side): the server then stops at
    // once, and another pick is tried.
    for (int attempt = 0; !StartServer(); ++attempt) {
      if (!m_bLoopback || attempt == 4 || m_why.find("already in use") == std::string::npos) return;
      std::filesystem::remove(m_dir.file("server.log"));
      if ((m_port = FreeLoopbackPort()) <= 0) {
        m_why = "no free loopback port";
        return;
      }
    }
    m_running = true;
    if (m_bLoopback) return;
    // A private odbc.ini with the data source "NomyraTest".
    const std::string ini = ProcessFolder() + "/odbc.ini";
    testsupport::WriteFile(ini, "[NomyraTest]\nDriver=PostgreSQL Unicode\nServername=" + m_socket +
                                    "\nPort=5432\nDatabase=postgres\nUsername=nomyra\n");
    setenv("ODBCINI", ini.c_str(), 1);
  }
  ~PgServer() { StopServer(); }

  bool Running() const { return m_running; }
  const std::string& Why() const { return m_why; }
  // A connection string to the cluster's "postgres" database.
  std::wstring ConnectionString() const {
    std::string s = "Driver=PostgreSQL Unicode;Servername=" + m_socket + ";Port=" + std::to_string(m_port) +
                    ";Database=postgres;UID=nomyra";
    return std::wstring(s.begin(), s.end());
  }
  // The same over the loopback port (a cluster made overLoopback).
  std::wstring LoopbackConnectionString() const {
    std::string s = "Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=" + std::to_string(m_port) +
                    ";Database=postgres;UID=nomyra";
    return std::wstring(s.begin(), s.end());
  }
  int Port() const { return m_port; }
  // psql with one statement on a database of the cluster; its exit code.
  int Psql(const std::string& sql, const std::string& database = "postgres") {
    return Run({m_bin + "/psql", "-h", m_socket, "-p", std::to_string(m_port), "-U", "nomyra", "-d", database, "-q", "-v",
                "ON_ERROR_STOP=1", "-c", sql},
               60);
  }
  // The folder of the server's socket.
  const std::string& Socket() const { return m_socket; }
  // Stops the server (a fast shutdown: every session ends, nothing takes
  // new ones) and starts it again on the same data; Start is true once it
  // accepts connections (at most 60 s), else Why() says what went wrong.
  void Stop() { StopServer(); }
  bool Start() {
    if (m_pid > 0) return true;
    if (!StartServer()) return false;
    m_running = true;
    return true;
  }

 private:
  // The folder every cluster of this process shares (socket, odbc.ini).
  static const std::string& ProcessFolder() {
    static const std::string folder = "/tmp/nomyra-pg-" + std::to_string(getpid());
    // Removed when the program ends normally.
    static const struct Remover {
      ~Remover() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
      }
    } remover;
    return folder;
  }
  // Starts the server as this process's child; true once it accepts
  // connections (at most 60 s).
  bool StartServer() {
    const std::string log = m_dir.file("server.log");
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
      m_why = "fork failed";
      return false;
    }
    if (pid == 0) {
      if (m_uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(m_gid) != 0 || setuid(m_uid) != 0)) _exit(126);
      // Set after the change of user, which would clear it.
      prctl(PR_SET_PDEATHSIG, SIGQUIT);
      if (getppid() != parent) _exit(0);
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      const std::string postgres = m_bin + "/postgres";
      const std::string listen = m_bLoopback ? "listen_addresses=127.0.0.1" : "listen_addresses=";
      const std::string port = std::to_string(m_port);
      execl(postgres.c_str(), "postgres", "-D", m_data.c_str(), "-k", m_socket.c_str(), "-c", listen.c_str(), "-p",
            port.c_str(), "-c", "fsync=off", "-c", "max_connections=60", static_cast<char*>(nullptr));
      _exit(127);
    }
    m_pid = pid;
    // postmaster.pid's eighth line says "ready" once connections are taken.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        m_why = "the server stopped at once: " + testsupport::ReadFile(log);
        return false;
      }
      std::ifstream pidFile(m_data + "/postmaster.pid");
      std::string line;
      for (int i = 0; i < 8 && std::getline(pidFile, line); ++i) {
      }
      if (line.rfind("ready", 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_why = "the server did not accept connections within 60 s: " + testsupport::ReadFile(log);
    StopServer();
    return false;
  }
  // A fast shutdown; an immediate one after 30 s, a kill after 10 more.
  void StopServer() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGINT);
    const auto start = std::chrono::steady_clock::now();
    int signalled = SIGINT;
    for (;;) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) break;
      const auto waited = std::chrono::steady_clock::now() - start;
      if (signalled == SIGINT && waited > std::chrono::seconds(30)) {
        kill(m_pid, SIGQUIT);
        signalled = SIGQUIT;
      } else if (signalled == SIGQUIT && waited > std::chrono::seconds(40)) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_pid = -1;
    m_running = false;
  }
  // A loopback port nothing listens on now (the system's pick); 0 when
  // none could be had.
  static int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    close(fd);
    return port;
  }
  static std::string FindBin() {
    std::string best;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      std::string bin = e.path().string() + "/bin";
      if (std::filesystem::exists(bin + "/initdb") && std::filesystem::exists(bin + "/pg_ctl") && bin > best)
        best = bin;
    }
    return best;
  }
  // initdb's and psql's own output goes to standard error: a benchmark's
  // JSON on standard output stays whole.
  int Run(std::vector<std::string> argv, int timeout) {
    std::vector<std::string> all = m_asUser;
    all.insert(all.end(), argv.begin(), argv.end());
    return testsupport::RunProgramOutToStderr(all, timeout);
  }

  testsupport::TempDir m_dir;
  std::string m_bin, m_data, m_socket, m_why;
  std::vector<std::string> m_asUser;
  int m_uid = -1, m_gid = -1;
  pid_t m_pid = -1;
  bool m_running = false;
  bool m_bLoopback = false;
  int m_port = 5432;
};

// In a fixture's SetUp: the test is skipped (with the install hint) when the
// cluster cannot run, and fails instead under CI, where scripts/install-deps
// installed PostgreSQL.
inline void RequirePgCluster(const PgServer& server) {
  if (server.Running()) return;
  if (::testsupport::UnderCI()) FAIL() << "no PostgreSQL cluster: " << server.Why();
  GTEST_SKIP() << server.Why() << " (scripts/install-deps installs PostgreSQL)";
}

// A test suite whose tests share one cluster (started before its first
// test, stopped after its last); its tests are skipped when no cluster can
// run here.
class PgTestSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new PgServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override { RequirePgCluster(*server); }
  inline static PgServer* server = nullptr;
};
