// A database whose account has a password, opened with the password in the
// connection string: the password reaches the server but no log, setting,
// recent list, report or window title; it is kept in the credential store,
// and the data source opens again from the recent list without it. Against
// a private MariaDB server, in the main window and in the program itself.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <wx/dir.h>

#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "frame/ui/FrameTestFixture.h"
#include "storage/LoadFixture.h"
#include "storage/MariaDbSuite.h"
#include "storage/ui/MariaDbWindowSuite.h"
#include "support/TestSupport.h"

using namespace dbtest;
using namespace testsupport;

namespace {

// A password with every character that a connection string, an address or
// a document name treats specially.
const std::string kPassword = "p w/:@%;x}y";

// Creates the server's account "tb" with the password and the fixture's
// document under prefix; the connection string without and with the
// password.
struct Account {
  std::wstring without, with;
  explicit Account(tsMariaDbServer& server, const std::wstring& prefix) {
    EXPECT_EQ(0, server.Client("CREATE USER IF NOT EXISTS 'tb'@'localhost' IDENTIFIED BY '" + kPassword +
                               "'; GRANT ALL ON nomyra.* TO 'tb'@'localhost'")
                     .code);
    const std::wstring open = server.ConnectionString();
    without = open.substr(0, open.find(L";User=")) + L";User=tb";
    with = without + L";PWD=" + tQuoteConnectionValue(tFromUTF8(kPassword));
    ScopedSettings settings;
    WriteFixture(with + L"|" + prefix);
  }
};

// Every file below the folder, read whole, with its name.
std::vector<std::pair<std::string, std::string>> FilesBelow(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> out;
  wxArrayString files;
  wxDir::GetAllFiles(wxString(folder), &files);
  for (const wxString& f : files) out.push_back({f.ToStdString(), ReadFile(f.ToStdString())});
  return out;
}

// The password, and the parts of it a careless escaper would leave.
bool HoldsPassword(const std::string& text) {
  return text.find(kPassword) != std::string::npos || text.find("x}y") != std::string::npos ||
         text.find("x}}y") != std::string::npos;
}

class DatabasePassword : public MariaDbTestSuite {};

// The program run from the command line with the password in the data
// source, then again with the data source its recent list holds.
TEST_F(DatabasePassword, ProgramKeepsThePasswordOutOfLogAndSettings) {
  Account account(*server, L"pw_");
  TempDir home;
  ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
  ScopedEnv config("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv h("HOME", home.path());
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "");
  const std::string exe = std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra";
  // The document user's password comes from a file only its owner reads, as
  // a user gives it: a password on the command line is not used.
  const std::string pwFile = home.file("anna.pw");
  WriteFile(pwFile, "secret\n");
  ::chmod(pwFile.c_str(), 0600);
  const std::string name = "anna?odbc|" + tToUTF8(account.with) + "|pw_";
  ASSERT_EQ(0, RunProgram({exe, "--autoexit", "--nouserinteraction", "--password-file", pwFile, name}, 180));
  std::string log = ReadFile(home.file("data/Log64.txt"));
  EXPECT_NE(std::string::npos, log.find("OpenDatasource:Ret=1")) << log;
  EXPECT_NE(std::string::npos, log.find("Load time CREATE SECTION WINDOWS"));
  for (const auto& [file, text] : FilesBelow(home.path()))
    if (file.find("Nomyra.credentials") == std::string::npos) EXPECT_FALSE(HoldsPassword(text)) << file;
  const std::string settings = ReadFile(home.file("config/Quennell/Nomyra.conf"));
  const std::string recent = "odbc|" + tToUTF8(account.without) + "|pw_";
  EXPECT_NE(std::string::npos, settings.find(recent)) << settings;
  EXPECT_FALSE(ReadFile(home.file("config/Quennell/Nomyra.credentials")).empty()) << "kept in the credential file";

  // Opened again as the recent list names it: the credential file supplies
  // the password.
  ASSERT_EQ(0,
            RunProgram({exe, "--autoexit", "--nouserinteraction", "--password-file", pwFile, "anna?" + recent}, 180));
  log = ReadFile(home.file("data/Log64.txt"));
  EXPECT_NE(std::string::npos, log.find("OpenDatasource:Ret=1")) << log;
  for (const auto& [file, text] : FilesBelow(home.path()))
    if (file.find("Nomyra.credentials") == std::string::npos) EXPECT_FALSE(HoldsPassword(text)) << file;
}

// In the main window: the title, the recent list and the settings, and
// the document opened again from its recent-list entry.
class DatabasePasswordInWindow : public MariaDbWindowSuite {};

TEST_F(DatabasePasswordInWindow, TitleRecentListAndSettingsHoldNoPassword) {
  Account account(*server, L"pt_");
  TempDir home;
  ScopedEnv config("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "");
  frame->Documents().OpenDocument(L"anna:secret?odbc|" + account.with + L"|pt_", true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc()) << (Warnings().empty() ? std::wstring() : Warnings().back());
  const std::string title = tToUTF8(frame->GetTitle().ToStdWstring());
  EXPECT_FALSE(HoldsPassword(title)) << title;
  EXPECT_NE(std::string::npos, title.find("User=tb")) << "the data source is named: " << title;
  wxString entry;
  ASSERT_TRUE(tApp()->Settings()->Read("/RecentDocuments/Document0", &entry));
  EXPECT_EQ(L"odbc|" + account.without + L"|pt_", entry.ToStdWstring());
  // Closed, and opened again from the recent list: the password comes from
  // the credential store.
  EXPECT_EQ((std::vector<std::string>{"1"}), server->Rows("SELECT loggedin FROM pt_users WHERE name = 'anna'"));
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  ASSERT_FALSE(tApp()->GetCurrentDoc());
  EXPECT_EQ((std::vector<std::string>{"0"}), server->Rows("SELECT loggedin FROM pt_users WHERE name = 'anna'"))
      << "logged off by closing the document";
  frame->Documents().OpenDocument(L"anna:secret?" + entry.ToStdWstring(), true, true);
  EXPECT_TRUE(tApp()->GetCurrentDoc()) << (Warnings().empty() ? std::wstring() : Warnings().back());
}

}  // namespace
