#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "fendcore/base/ConnectionString.h"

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
