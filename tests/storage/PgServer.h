#pragma once
// A private PostgreSQL cluster for one test program: initdb into a fresh
// folder under /tmp, a server listening only on a unix socket in that
// folder, stopped and removed at the end. PostgreSQL refuses to run as
// root, so under root the server runs as the "postgres" user.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

class PgServer {
 public:
  PgServer() {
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
    m_socket = m_dir.file("sock");
    std::filesystem::create_directory(m_socket);
    if (m_uid >= 0) chown(m_socket.c_str(), m_uid, m_gid);
    if (Run({m_bin + "/initdb", "-D", m_data, "-U", "nomyra", "-A", "trust", "-E", "UTF8", "--locale=C", "--no-sync"},
            120) != 0) {
      m_why = "initdb failed";
      return;
    }
    if (Run({m_bin + "/pg_ctl", "-D", m_data, "-w", "-t", "60", "-l", m_dir.file("server.log"), "-o",
             "-k " + m_socket + " -c listen_addresses= -p 5432 -c fsync=off -c max_connections=60", "start"},
            90) != 0) {
      m_why = "the server did not start: " + testsupport::ReadFile(m_dir.file("server.log"));
      return;
    }
    m_running = true;
    // A private odbc.ini with the data source "NomyraTest".
    testsupport::WriteFile(m_dir.file("odbc.ini"), "[NomyraTest]\nDriver=PostgreSQL Unicode\nServername=" + m_socket +
                                                       "\nPort=5432\nDatabase=postgres\nUsername=nomyra\n");
    setenv("ODBCINI", m_dir.file("odbc.ini").c_str(), 1);
  }
  ~PgServer() {
    if (m_running) Run({m_bin + "/pg_ctl", "-D", m_data, "-m", "immediate", "-w", "stop"}, 60);
  }

  bool Running() const { return m_running; }
  const std::string& Why() const { return m_why; }
  // A connection string to the cluster's "postgres" database.
  std::wstring ConnectionString() const {
    std::string s = "Driver=PostgreSQL Unicode;Servername=" + m_socket + ";Port=5432;Database=postgres;UID=nomyra";
    return std::wstring(s.begin(), s.end());
  }
  // psql with one statement; its exit code.
  int Psql(const std::string& sql) {
    return Run({m_bin + "/psql", "-h", m_socket, "-p", "5432", "-U", "nomyra", "-d", "postgres", "-q", "-c", sql},
               60);
  }

 private:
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
  int Run(std::vector<std::string> argv, int timeout) {
    std::vector<std::string> all = m_asUser;
    all.insert(all.end(), argv.begin(), argv.end());
    return testsupport::RunProgram(all, timeout);
  }

  testsupport::TempDir m_dir;
  std::string m_bin, m_data, m_socket, m_why;
  std::vector<std::string> m_asUser;
  int m_uid = -1, m_gid = -1;
  bool m_running = false;
};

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
  void SetUp() override {
    if (!server->Running()) GTEST_SKIP() << server->Why();
  }
  inline static PgServer* server = nullptr;
};
