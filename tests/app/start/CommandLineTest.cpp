#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "app/CommandLine.h"
#include "fendcore/log/Log.h"
#include "support/ServiceDoubles.h"
#include "fendcore/base/ConnectionString.h"
#include "fendcore/base/Text.h"

namespace {
struct tsCase {
  const char* name;
  std::vector<std::wstring> args;
  std::wstring document;
  std::vector<std::wstring> tools;
  bool stressStart, stressEnable, autoExit, lowPower;
};
}  // namespace

TEST(CommandLineTable, SwitchesValuesAndPlainArguments) {
  const tsCase cases[] = {
      {"two plain arguments: the first is the document", {L"a.nomyra", L"b.nomyra"}, L"a.nomyra", {}, false, false, false, false},
      {"unknown switch is taken as the document", {L"--bogus", L"real.nomyra"}, L"--bogus", {}, false, false, false, false},
      {"stress start with a wrong code does nothing", {L"--stressteststart", L"12345"}, L"", {}, false, false, false, false},
      {"stress start with the code enables and starts", {L"--stressteststart", L"70962"}, L"", {}, true, true, false, false},
      {"stress enable only enables", {L"--stresstestenable", L"70962"}, L"", {}, false, true, false, false},
      {"tool takes --autoexit as its name", {L"--tool", L"--autoexit"}, L"", {L"--autoexit"}, false, false, false, false},
      {"tools keep their order", {L"--tool", L"B", L"x.nomyra", L"--tool", L"A", L"--autoexit"}, L"x.nomyra", {L"B", L"A"}, false, false, true, false},
      {"trailing value switch has no effect", {L"doc", L"--tool"}, L"doc", {}, false, false, false, false},
      {"low power and ignored --nopython", {L"--nopython", L"--lowpower"}, L"", {}, false, false, false, true},
      {"switches compare case-sensitively", {L"--AUTOEXIT"}, L"--AUTOEXIT", {}, false, false, false, false},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tsCommandLine cmd = tParseCommandLine(c.args);
    EXPECT_EQ(cmd.sDocument, c.document);
    EXPECT_EQ(cmd.asTools, c.tools);
    EXPECT_EQ(cmd.bStressTestStart, c.stressStart);
    EXPECT_EQ(cmd.bStressTestEnable, c.stressEnable);
    EXPECT_EQ(cmd.bAutoExit, c.autoExit);
    EXPECT_EQ(cmd.bLowPower, c.lowPower);
  }
}

TEST(CommandLineTable, AccessCodeComesFromTheCaller) {
  EXPECT_FALSE(tParseCommandLine({L"--stressteststart", L"70962"}, L"11111").bStressTestStart);
  EXPECT_TRUE(tParseCommandLine({L"--stressteststart", L"11111"}, L"11111").bStressTestStart);
}

TEST(CommandLineTable, ValuesOfServerSettingsScriptsAndConfig) {
  tsCommandLine cmd = tParseCommandLine({L"--serversetting", L"port=8080", L"--runluascript", L"a.lua",
                                         L"--stresstestconfig", L"my.txt", L"--serverstart", L"--nouserinteraction"});
  EXPECT_EQ(cmd.asServerSettings, std::vector<std::wstring>{L"port=8080"});
  EXPECT_EQ(cmd.asLuaScripts, std::vector<std::wstring>{L"a.lua"});
  EXPECT_EQ(cmd.sStressTestConfig, L"my.txt");
  EXPECT_TRUE(cmd.bServerStart);
  EXPECT_TRUE(cmd.bNoUserInteraction);
  EXPECT_EQ(tParseCommandLine({}).sStressTestConfig, L"Monkey.txt");
  std::wstring k, v;
  EXPECT_TRUE(tSplitServerSetting(L"port=80=81", k, v));
  EXPECT_EQ(k, L"port");
  EXPECT_EQ(v, L"80=81");
  EXPECT_FALSE(tSplitServerSetting(L"=80", k, v));
}

TEST(CommandLineTable, PluginInstallNames) {
  EXPECT_TRUE(tIsPluginInstallName(L"/tmp/Tool.nmplugin"));
  EXPECT_TRUE(tIsPluginInstallName(L"TOOL.NMPLUGIN"));
  EXPECT_FALSE(tIsPluginInstallName(L"tool.nmplugin.nomyra"));
  EXPECT_FALSE(tIsPluginInstallName(L"plugin"));
  EXPECT_EQ(tPluginInstallFileName(L"/tmp/x/Tool.nmplugin"), L"Tool.zvplugin");
  EXPECT_EQ(tPluginInstallFileName(L"C:\\x\\TOOL.NMPLUGIN"), L"TOOL.zvplugin");
}

TEST(CommandLineTable, CredentialsAreMaskedForTheLog) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"http://anna:secret@host:8080/doc", L"http://***:***@host:8080/doc"},
      {L"zvclient://anna@host/doc", L"zvclient://***@host/doc"},
      {L"anna:secret@server/termbase", L"***:***@server/termbase"},
      {L"/home/anna/work@home.nomyra", L"/home/anna/work@home.nomyra"},
      {L"me@work.nomyra", L"me@work.nomyra"},
      {L"http://host/a@b", L"http://host/a@b"},
      {L"plain.nomyra", L"plain.nomyra"},
  };
  for (const auto& c : cases) EXPECT_EQ(tMaskCredentials(c.first), c.second);
}

// A document name as the log shows it: the document user's password, an
// address's and a connection string's, whatever characters they hold.
TEST(CommandLineTable, EverySecretOfADocumentNameIsMasked) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"anna:s3cret?odbc|Driver=X;User=tb;PWD={p w/:@%;x}}y}|zv_", L"***?odbc|Driver=X;User=tb;PWD=***|zv_"},
      {L"odbc|Driver=X;Password=p/w@h:1|zv_", L"odbc|Driver=X;Password=***"},
      {L"http://anna:secret@host:8080/doc", L"http://***:***@host:8080/doc"},
      {L"/home/anna/Terms.nomyra", L"/home/anna/Terms.nomyra"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, tMaskSecrets(c.first));
}

// A password in a document name on the command line stands in the process
// list: main() takes it out of the arguments' own memory before anything
// copies them, and the parser drops one it still finds. The user name
// stays, so the password is asked for (or read from --password-file).
TEST(CommandLineTable, APasswordInTheCommandLineIsTakenOutAndNotUsed) {
  const struct {
    std::vector<std::string> args;  // after the program's name
    std::vector<std::string> scrubbed;
    int dropped;
  } cases[] = {
      {{"anna:s3cret?/home/anna/T.nomyra"}, {"anna?/home/anna/T.nomyra"}, 1},
      {{"anna:a:b?c?zvclient|http://h:8080/jsonrpc/"}, {"anna?c?zvclient|http://h:8080/jsonrpc/"}, 1},
      {{"anna?/home/anna/T.nomyra"}, {"anna?/home/anna/T.nomyra"}, 0},
      {{"/home/anna/T.nomyra"}, {"/home/anna/T.nomyra"}, 0},
      {{"?odd:name"}, {"?odd:name"}, 0},
      {{"--serversetting", "a:b?c", "--password-file", "x:y?z", "bob:pw?d"},
       {"--serversetting", "a:b?c", "--password-file", "x:y?z", "bob?d"},
       1},
  };
  for (const auto& c : cases) {
    // The arguments lie one after another, as the system hands them over.
    std::string block = std::string("nomyra") + '\0';
    std::vector<size_t> at;
    for (const std::string& a : c.args) {
      at.push_back(block.size());
      block += a + '\0';
    }
    std::vector<char*> argv{&block[0]};
    for (size_t p : at) argv.push_back(&block[p]);
    EXPECT_EQ(c.dropped, tScrubCommandLinePasswords((int)argv.size(), argv.data())) << c.args.back();
    for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(c.scrubbed[i], std::string(argv[i + 1]));
    if (c.dropped) {
      EXPECT_EQ(std::string::npos, block.find("s3cret")) << "the password is still in the arguments' memory";
      EXPECT_EQ(std::string::npos, block.find("bob:pw"));
      EXPECT_EQ(std::string::npos, block.find("a:b?c?zv"));
    }
  }
  // What the parser is handed with a password still in it.
  tsCommandLine cmd = tParseCommandLine({L"--password-file", L"/home/anna/.pw", L"anna:s3cret?T.nomyra"});
  EXPECT_EQ(L"anna?T.nomyra", cmd.sDocument);
  EXPECT_TRUE(cmd.bPasswordDropped);
  EXPECT_EQ(L"/home/anna/.pw", cmd.sPasswordFile);
  EXPECT_FALSE(tParseCommandLine({L"anna?T.nomyra"}).bPasswordDropped);
  // The file's password goes back into the name, in memory only.
  EXPECT_EQ(L"anna:p w:x?T.nomyra", tDocumentNameWithPassword(L"anna?T.nomyra", L"p w:x"));
  EXPECT_EQ(L"T.nomyra", tDocumentNameWithPassword(L"T.nomyra", L"pw"));
}

TEST(CommandLineTable, APasswordFileGivesItsFirstLine) {
  const std::string path = testing::TempDir() + "nomyra-password-file";
  for (const char* text : {"p w:x\nsecond line\n", "p w:x\r\n", "p w:x"}) {
    {
      std::ofstream out(path, std::ios::binary);
      out << text;
    }
    std::wstring password;
    EXPECT_TRUE(tReadPasswordFile(tFromUTF8(path), password));
    EXPECT_EQ(L"p w:x", password);
  }
  std::remove(path.c_str());
  std::wstring password = L"left";
  EXPECT_FALSE(tReadPasswordFile(tFromUTF8(path), password));
  EXPECT_EQ(L"", password);
}

// The passwords of the command line that start-up cannot use are told
// before the document opens, in a warning message each, the log keeping the
// line: a password the command line gave (taken out of the arguments, or
// dropped by the parser) and a password file that cannot be read, the
// document then opening without one.
TEST(CommandLineTable, PasswordsThatCannotBeUsedAreTold) {
  const std::string path = testing::TempDir() + "nomyra-told-password-file";
  {
    std::ofstream out(path, std::ios::binary);
    out << "pw\n";
  }
  const std::wstring file = tFromUTF8(path), missing = file + L".missing";
  const std::wstring notUsed =
      L"The password in the command line was not used: every user of this computer can read the command line. Give "
      L"only the user name there (\"user?document\") and the password with --password-file <file>, or type it when "
      L"asked.";
  const std::wstring unreadable = L"The password file " + missing + L" cannot be read.";
  const struct {
    std::vector<std::wstring> args;
    bool scrubbed;
    bool withPassword;
    std::vector<std::wstring> told;
  } cases[] = {
      {{L"anna?T.nomyra"}, false, false, {}},
      {{L"--password-file", file, L"anna?T.nomyra"}, false, true, {}},
      {{L"anna?T.nomyra"}, true, false, {notUsed}},
      {{L"--password-file", file, L"anna:s3cret?T.nomyra"}, false, true, {notUsed}},
      {{L"--password-file", missing, L"anna?T.nomyra"}, false, false, {unreadable}},
      {{L"--password-file", missing, L"anna?T.nomyra"}, true, false, {notUsed, unreadable}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.args.back()) + (c.scrubbed ? " (scrubbed)" : ""));
    tcServiceDoubles doubles;
    const size_t before = kwVisibleWarningCount();
    std::wstring password = L"left";
    EXPECT_EQ(c.withPassword, tCommandLinePassword(tParseCommandLine(c.args), c.scrubbed, password));
    EXPECT_EQ(c.withPassword ? L"pw" : L"", password);
    EXPECT_EQ(c.told, doubles.messages->Texts());
    const std::vector<std::wstring> warned = kwVisibleWarnings(before);
    for (size_t i = 0; i < doubles.messages->shown.size(); ++i) {
      EXPECT_EQ(tMB_ICON_WARNING, doubles.messages->shown[i].style & tMB_ICON_MASK);
      EXPECT_NE(warned.end(), std::find(warned.begin(), warned.end(), c.told[i])) << "the log keeps the line";
    }
  }
  std::remove(path.c_str());
}
