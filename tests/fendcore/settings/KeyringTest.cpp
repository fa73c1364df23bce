// The credential functions with a Secret Service on a session bus of the
// tests' own: a D-Bus daemon and a keyring daemon, both started here with a
// temporary home and stopped when the program ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "fendcore/base/Text.h"
#include "fendcore/settings/Config.h"
#include "fendcore/settings/Keyring.h"
#include "support/TestSupport.h"

namespace {

// The program's full path, empty when it is not on the PATH.
std::string OnPath(const std::string& program) {
  testsupport::ProgramOutput found = testsupport::RunProgramOutput({"/bin/sh", "-c", "command -v " + program}, 10);
  while (!found.out.empty() && (found.out.back() == '\n' || found.out.back() == '\r')) found.out.pop_back();
  return found.code == 0 ? found.out : std::string();
}

// A private session bus with a keyring daemon whose login keyring is
// unlocked, started at the first test that asks for it and stopped when the
// program ends (the daemon leaves with the bus): a process keeps the
// connection to the first session bus it talked to (GIO holds it for the
// process), so a bus started anew for a later run of a test would never be
// reached.
class PrivateSession {
 public:
  static PrivateSession& Get() {
    static PrivateSession session;
    return session;
  }
  ~PrivateSession() {
    if (m_busPid > 0) ::kill(m_busPid, SIGTERM);
  }
  const std::string& Error() const { return m_error; }
  const std::string& Home() const { return m_home.path(); }
  const std::string& Address() const { return m_address; }

 private:
  PrivateSession() {
    for (const char* d : {"/data", "/run"}) ::mkdir((m_home.path() + d).c_str(), 0700);
    // The daemons take their folders from the environment they start in.
    testsupport::ScopedEnv data("XDG_DATA_HOME", m_home.path() + "/data"),
        runtime("XDG_RUNTIME_DIR", m_home.path() + "/run"), home("HOME", m_home.path()),
        bus("DBUS_SESSION_BUS_ADDRESS", "");
    const testsupport::ProgramOutput started = testsupport::RunProgramOutput(
        {OnPath("dbus-daemon"), "--session", "--fork", "--print-address=1", "--print-pid=1"}, 20);
    std::istringstream lines(started.out);
    std::getline(lines, m_address);
    lines >> m_busPid;
    if (started.code != 0 || m_address.empty() || m_busPid <= 0) {
      m_error = "the session bus did not start: " + started.err;
      return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    const std::string password = m_home.file("password");
    testsupport::WriteFile(password, "test-only");
    const testsupport::ProgramOutput keyring = testsupport::RunProgramOutput(
        {OnPath("gnome-keyring-daemon"), "--daemonize", "--unlock", "--components=secrets"}, 20, password);
    if (keyring.code != 0) m_error = "the keyring daemon did not start: " + keyring.err;
  }

  testsupport::TempDir m_home;
  std::string m_address;
  int m_busPid = 0;
  std::string m_error;
};

// The private session for the length of a test, with a configuration folder
// (and so a credential file) of the test's own.
class PrivateKeyring {
 public:
  PrivateKeyring()
      : m_session(PrivateSession::Get()),
        m_config("XDG_CONFIG_HOME", m_configHome.path()),
        m_data("XDG_DATA_HOME", m_session.Home() + "/data"),
        m_runtime("XDG_RUNTIME_DIR", m_session.Home() + "/run"),
        m_homeEnv("HOME", m_session.Home()),
        m_bus("DBUS_SESSION_BUS_ADDRESS", m_session.Address()) {}
  ~PrivateKeyring() { tSetKeyringAllowed(true); }
  const std::string& Error() const { return m_session.Error(); }

 private:
  PrivateSession& m_session;
  testsupport::TempDir m_configHome;
  testsupport::ScopedEnv m_config, m_data, m_runtime, m_homeEnv, m_bus;
};

TEST(Keyring, CredentialsGoToTheSessionKeyringAndLeaveTheFile) {
  if (OnPath("dbus-daemon").empty() || OnPath("gnome-keyring-daemon").empty())
    NOMYRA_SKIP_WITHOUT("dbus-daemon or gnome-keyring-daemon");
  PrivateKeyring keyring;
  ASSERT_EQ(keyring.Error(), "");

  // A secret kept in the file by an earlier run, before the keyring answers.
  tSetKeyringAllowed(false);
  const std::wstring name = L"/OpenAI:APIKey ü", secret = L"sk-123:\tgeheim ü";
  ASSERT_TRUE(tSetCredential(name, L"old-secret"));
  const std::string file = tToUTF8(tGetCredentialFile());

  // The service answers once the daemon owns its name on the bus.
  bool available = false;
  for (int i = 0; i < 100 && !available; ++i) {
    tSetKeyringAllowed(true);
    available = tKeyringAvailable();
    if (!available) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(available) << "no Secret Service answered on the private bus within 10 s";
  EXPECT_EQ(tGetCredentialStore(), L"the desktop keyring");
  tKeyringClear(name);  // left by an earlier run that failed
  std::wstring left;
  bool leftFound = true;
  ASSERT_TRUE(tKeyringLookup(name, left, leftFound));
  ASSERT_FALSE(leftFound);

  std::wstring got;
  ASSERT_TRUE(tGetCredential(name, got));
  EXPECT_EQ(got, L"old-secret") << "the file still answers for a secret not moved yet";
  ASSERT_TRUE(tSetCredential(name, secret));
  ASSERT_TRUE(tGetCredential(name, got));
  EXPECT_EQ(got, secret);
  const std::string kept = testsupport::ReadFile(file);
  EXPECT_EQ(kept.find("old-secret"), std::string::npos) << "stored in the keyring, the secret leaves the file";
  EXPECT_EQ(kept.find("geheim"), std::string::npos);
  std::wstring direct;
  bool found = false;
  ASSERT_TRUE(tKeyringLookup(name, direct, found));
  EXPECT_TRUE(found);
  EXPECT_EQ(direct, secret);

  EXPECT_TRUE(tDeleteCredential(name));
  EXPECT_FALSE(tGetCredential(name, got));
}

}  // namespace
