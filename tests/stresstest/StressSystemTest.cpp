// The stress tester's system: its configuration lines, action table,
// weighted picks, programmed actions, status text and random text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "support/TestSupport.h"
#include "LogCapture.h"
#include "app/Preferences.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/settings/Config.h"
#include "stresstest/ActionTable.h"
#include "stresstest/StressTests.h"

namespace {

using testsupport::TempDir;

int RowIndex(const std::wstring& name) {
  for (size_t i = 0; i < tStressRun().aActions.size(); ++i)
    if (tStressRun().aActions[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

TEST(StressConfig, LinesSetTheirValuesAndMalformedOnesChangeNothing) {
  LogCapture log;
  tInitActionTable();
  const int save = RowIndex(L"SAVE");
  const int f1 = RowIndex(L"F1ATTR");
  struct Case {
    const wchar_t* line;
    std::wstring user;
    int speed;
  };
  // Each line after the defaults, in order; the state after it. The run's
  // state lasts the process (a configuration file read by another test sets
  // its speed): the test starts from the defaults itself.
  tStressRun().sMonkeyUsername = L"Bob";
  tStressRun().nMonkeySpeedPercent = 100;
  const Case cases[] = {
      {L"USER = bob", L"bob", 100},
      {L" #user=x", L"bob", 100},     // "#" after a blank: the key is "#user", no effect
      {L"#user=y", L"bob", 100},      // a comment
      {L"username=carol", L"carol", 100},
      {L"speedpercent=0", L"carol", 0},
      {L"speedpercent=100", L"carol", 100},
      {L"speedpercent=101", L"carol", 100},
      {L"speedpercent=-1", L"carol", 100},
      {L"speedpercent=50%", L"carol", 100},
      {L"no equals sign", L"carol", 100},
  };
  for (const Case& c : cases) {
    tStressTestConfigLine(c.line);
    EXPECT_EQ(tStressRun().sMonkeyUsername, c.user) << tToUTF8(c.line);
    EXPECT_EQ(tStressRun().nMonkeySpeedPercent, c.speed) << tToUTF8(c.line);
  }

  tStressTestConfigLine(L"actionweight=SAVE,5");
  tStressTestConfigLine(L"actionweight=F1ATTR,5");  // a digit in the name: read as a number, fails
  tStressTestConfigLine(L"actionweight=3,-7");
  tStressTestConfigLine(L"actionweight=SAVE");      // no comma
  EXPECT_EQ(tStressRun().aActions[save].weight, 5);
  EXPECT_EQ(tStressRun().aActions[f1].weight, 35);
  EXPECT_EQ(tStressRun().aActions[3].weight, 0);

  // A rebuild of the table (applying the options) keeps the configured weights.
  tStressTestOptions_Apply();
  EXPECT_EQ(tStressRun().aActions[RowIndex(L"SAVE")].weight, 5);
  EXPECT_EQ(tStressRun().aActions[3].weight, 0);

  tStressTestConfigLine(L"Password = s3cret-value");
  tStressTestConfigLine(L"pass=other-secret");
  EXPECT_EQ(tStressRun().sMonkeyPassword, L"other-secret");
  const std::string text = log.Text();
  EXPECT_EQ(text.find("s3cret-value"), std::string::npos);
  EXPECT_EQ(text.find("other-secret"), std::string::npos);
  EXPECT_NE(text.find("MONKEY CONFIG: Password=***"), std::string::npos);
  EXPECT_NE(text.find("MONKEY CONFIG: USER=bob"), std::string::npos);

  // A data source is a document name: whatever password it carries is
  // used to open it, and logged masked.
  const std::pair<const wchar_t*, const char*> sources[] = {
      {L"anna:Zq7!secret-pw?/t/x.nomyra", "MONKEY CONFIG: datasource=***?/t/x.nomyra"},
      {L"odbc|Driver=SQLite3;Database=/t/x.db;PWD={Zq7!secret-pw;}}x}|zv_",
       "MONKEY CONFIG: datasource=odbc|Driver=SQLite3;Database=/t/x.db;PWD=***|zv_"},
      {L"zvclient|http://anna:Zq7!secret-pw@host:8080/jsonrpc/",
       "MONKEY CONFIG: datasource=zvclient|http://***:***@host:8080/jsonrpc/"},
  };
  for (const auto& source : sources) {
    tStressTestConfigLine(std::wstring(L"datasource=") + source.first);
    EXPECT_EQ(tStressRun().sMonkeyDatasource, source.first);
    EXPECT_NE(log.Text().find(source.second), std::string::npos) << source.second;
  }
  EXPECT_EQ(log.Text().find("Zq7!"), std::string::npos);
}

TEST(StressConfig, OnlyAnExistingFileOrTheForceEnables) {
  TempDir dir;
  InitStressTestSystem(L"", false);
  EXPECT_FALSE(tStressTestsIsEnabled());
  InitStressTestSystem(tFromUTF8(dir.file("missing.txt")), false);
  EXPECT_FALSE(tStressTestsIsEnabled());

  testsupport::WriteFile(dir.file("monkey.txt"), "srand=77\nuser=eve\ndatasource=x.nomyra\nspeedpercent=40");
  InitStressTestSystem(tFromUTF8(dir.file("monkey.txt")), false);
  EXPECT_TRUE(tStressTestsIsEnabled());
  EXPECT_EQ(tStressRun().sMonkeyUsername, L"eve");
  EXPECT_EQ(tStressRun().sMonkeyDatasource, L"x.nomyra");
  EXPECT_EQ(tStressRun().nMonkeySpeedPercent, 40);  // the last line, without a line end, counts too
  EXPECT_EQ(tStressTestSeed(), 77u);
}

TEST(StressActionTable, RowsWeightsAndSwitches) {
  tInitActionTable();
  ASSERT_EQ(tStressRun().aActions.size(), 79u);
  EXPECT_EQ(tActionTotalWeight(tStressRun().aActions), 1056);
  EXPECT_EQ(tActionGetIDByName(L"SAVE"), 27);
  EXPECT_EQ(tActionGetIDByName(L"MONKEY_SAVE"), 27);
  EXPECT_EQ(tActionGetIDByName(L"MONKEY_USERS"), 75);
  EXPECT_EQ(tActionGetIDByName(L"save"), -1);
  EXPECT_EQ(tStressRun().aActions[76].id, 29);
  EXPECT_EQ(RowIndex(L"FRAME_MINIMIZE"), 58);

  // Every draw walks to one row: over all draws each row is picked as often
  // as its weight says, rows of weight 0 never.
  std::map<int, long> picked;
  for (unsigned d = 0; d < 1056; ++d) ++picked[tActionPickIndex(tStressRun().aActions, d)];
  for (size_t i = 0; i < tStressRun().aActions.size(); ++i)
    EXPECT_EQ(picked[static_cast<int>(i)], tStressRun().aActions[i].weight) << tToUTF8(tStressRun().aActions[i].name);
  EXPECT_EQ(picked.count(-1), 0u);

  // The menu commands: 105 rows, each naming a declared command; a command
  // listed ten times is ten times as likely.
  ASSERT_EQ(tStressRun().aMonkeyMenuCommands.size(), 105u);
  int clearAll = 0, hamburger = 0;
  for (const SMonkeyAction& c : tStressRun().aMonkeyMenuCommands) {
    EXPECT_FALSE(c.command.empty()) << tToUTF8(c.name);
    clearAll += c.name == L"TAG_ALLSECTIONS_CLEARALLTAGS";
    hamburger += c.name == L"tCMD_HAMBURGERMENU";
  }
  EXPECT_EQ(clearAll, 10);
  EXPECT_EQ(hamburger, 1);

  tOptions()->SetBool(L"/StressTest/Tests/Frame", L"Maximize", false);
  tOptions()->SetBool(L"/StressTest/Tests", L"Fullscreen", false);
  tInitActionTable();
  EXPECT_EQ(tStressRun().aActions.size(), 77u);
  EXPECT_EQ(RowIndex(L"FRAME_MINIMIZE"), 56);
  EXPECT_EQ(tStressRun().aMonkeyMenuCommands.size(), 104u);

  // Applying the options switches groups of rows off; a rebuild restores them.
  tOptions()->SetBool(L"/StressTest/Tests/Filters", L"Enable", false);
  tStressTestOptions_Apply();
  EXPECT_TRUE(tActionFindByID(31)->disabled);
  EXPECT_TRUE(tActionFindByID(40)->disabled);
  EXPECT_FALSE(tActionFindByID(41)->disabled);
  tInitActionTable();
  EXPECT_FALSE(tActionFindByID(31)->disabled);
  tOptions()->SetBool(L"/StressTest/Tests/Frame", L"Maximize", true);
  tOptions()->SetBool(L"/StressTest/Tests", L"Fullscreen", true);
  tOptions()->SetBool(L"/StressTest/Tests/Filters", L"Enable", true);
}

TEST(StressActionTable, SeededPicksFollowTheWeights) {
  const std::vector<SMonkeyAction> rows = {
      {1, L"A", 1, false}, {2, L"B", 0, false}, {3, L"C", 3, false}, {4, L"D", 5, true}};
  tStressSeed(12345);
  int counts[4] = {0, 0, 0, 0};
  const int n = 40000;
  for (int i = 0; i < n; ++i) {
    const int k = tActionPickIndex(rows, static_cast<unsigned>(tStressRand()));
    ASSERT_GE(k, 0);
    ++counts[k];
  }
  EXPECT_NEAR(counts[0] / double(n), 0.25, 0.02);
  EXPECT_EQ(counts[1], 0);
  EXPECT_NEAR(counts[2] / double(n), 0.75, 0.02);
  EXPECT_EQ(counts[3], 0);

  const std::vector<SMonkeyAction> none = {{1, L"A", 0, false}, {2, L"B", 4, true}};
  EXPECT_EQ(tActionPickIndex(none, 7), -1);
}

TEST(StressProgrammedActions, SortedByDueTimeInOrderOfAdding) {
  LogCapture log;
  tInitActionTable();
  tStressRun().aProgrammedActions.clear();
  tStressTests_AddProgrammedAction(5000, L"SAVE", L"");
  tStressTests_AddProgrammedAction(0, L"TOGGLEINCOMPLETE", L"");
  tStressTests_AddProgrammedAction(0, L"MONKEY_LOADALL", L"p");
  tStressTests_AddProgrammedAction(10, L"x", L"");
  ASSERT_EQ(tStressRun().aProgrammedActions.size(), 3u);
  EXPECT_EQ(tTakeDueProgrammedAction(0), 14);
  EXPECT_EQ(tTakeDueProgrammedAction(0), 0);
  EXPECT_EQ(tTakeDueProgrammedAction(4999), -1);
  EXPECT_EQ(tTakeDueProgrammedAction(5000), 27);
  EXPECT_EQ(tTakeDueProgrammedAction(999999), -1);
  EXPECT_NE(log.Text().find("Unknown action specified (x)"), std::string::npos);
}

TEST(StressStatus, TextAndRunTime) {
  tsStressStatusFacts f;
  f.ticks = 12;
  f.runTimeMs = ((1LL * 24 + 2) * 3600 + 3 * 60 + 4) * 1000 + 999;
  f.hasDocument = true;
  f.entries = 250;
  f.threads = 8;
  f.hhmm = L"14:05";
  f.lastAction = L"SAVE";
  EXPECT_EQ(tStressTestStatusText(f), L"|12 runtime 1 02:03:04|entries=250|threads=8|lastaction[14:05]SAVE");

  f.hasDocument = false;
  f.memOk = true;
  f.mem1 = 3 * 1048576ull + 5;
  f.mem2 = 7 * 1048576ull;
  f.corpora.push_back({2, 9, true, 4, 10 * 1048576ull, 64 * 1048576ull});
  EXPECT_EQ(tStressTestStatusText(f),
            L"|12 runtime 1 02:03:04|mem_MB=3,7|threads=8|corp[2] texts=9 memcache:4 10/64|lastaction[14:05]SAVE");
  EXPECT_EQ(tStressRunTimeText(59000, true), L" RUNTIME 0d 00:00:59");
}

TEST(StressRandomText, StaysWithinTheMaximum) {
  tStressSeed(99);
  for (int i = 0; i < 200; ++i) {
    std::wstring s;
    tMonkeyRandomText(s, 0);
    ASSERT_EQ(s, L"");
  }
  for (unsigned max : {1u, 7u, 100u, 5000u}) {
    for (int i = 0; i < 200; ++i) {
      std::wstring s = L"start";
      tMonkeyRandomText(s, max);
      ASSERT_LE(s.size(), max);
      ASSERT_TRUE(s.empty() || s.back() < 0xD800 || s.back() > 0xDBFF);
    }
  }
}

// A thread with its own generator makes the same texts from the same seed,
// whatever the C library's generator (the GUI thread's) does meanwhile, and
// leaves that one alone.
TEST(StressRandomText, AThreadsOwnGeneratorMakesTheSameTexts) {
  auto texts = [](unsigned otherSeed) {
    std::srand(otherSeed);
    tStressThreadGenerator(true, 4242);
    std::vector<std::wstring> out;
    for (int i = 0; i < 60; ++i) {
      std::wstring s;
      tMonkeyRandomText(s, 400);
      out.push_back(s);
      std::rand();  // another thread's draw in between
    }
    tStressThreadGenerator(false, 0);
    out.push_back(std::to_wstring(std::rand()));  // the C library's next value
    return out;
  };
  const std::vector<std::wstring> a = texts(1), b = texts(1), c = texts(2);
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::vector<std::wstring>(a.begin(), a.end() - 1), std::vector<std::wstring>(c.begin(), c.end() - 1));
  std::srand(1);
  for (int i = 0; i < 60; ++i) std::rand();
  EXPECT_EQ(a.back(), std::to_wstring(std::rand())) << "the thread's texts drew from the C library's generator";
}

// No built-in password: an empty password setting gets a random value once,
// kept in the credential store (0600 file, never the settings file or the
// log) and reused; a value the user set is taken as it stands. The test
// users log on with them.
TEST(StressPasswords, GeneratedOnceStoredAndUsedByTheTestUsers) {
  LogCapture log;
  struct {
    const wchar_t* key;
    std::function<std::wstring()> read;
  } const settings[] = {
      {L"TestUserPassword", [] { return tStressTestUserPassword(); }},
      {L"MonkeyPassword",
       [] {
         tStressTestLoadPasswordSetting();
         return tStressRun().sMonkeyPassword;
       }},
  };
  std::vector<std::wstring> made;
  for (const auto& s : settings) {
    SCOPED_TRACE(tToUTF8(s.key));
    s.read();
    tOptions()->SetString(L"/App/StressTest", s.key, L"");  // emptied by the user
    const std::wstring first = s.read();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(s.read(), first);
    std::wstring stored;
    ASSERT_TRUE(tGetCredential(std::wstring(L"Preference:/App/StressTest/") + s.key, stored));
    EXPECT_EQ(stored, first);
    EXPECT_EQ(log.Text().find(tToUTF8(first)), std::string::npos);
    made.push_back(first);
  }
  EXPECT_NE(made[0], made[1]);

  tcDocument doc;
  doc.CreateEmptyPlovDTD();
  doc.CreateDoc(L"Users");
  tCreateSomeMonkeyUsers(&doc);
  tcUserManager* users = doc.GetUserManager();
  ASSERT_NE(users, nullptr);
  EXPECT_TRUE(users->FindUserByName(L"a")->CheckPassword(made[0]));
  EXPECT_TRUE(users->FindUserByName(L"h")->CheckPassword(made[0]));
  EXPECT_FALSE(users->FindUserByName(L"h")->CheckPassword(L""));
  EXPECT_TRUE(users->FindUserByName(L"Admin")->CheckPassword(made[1]));
  EXPECT_TRUE(users->FindUserByName(L"Bob")->CheckPassword(L""));

  tOptions()->SetString(L"/App/StressTest", L"TestUserPassword", L"chosen by me");
  EXPECT_EQ(tStressTestUserPassword(), L"chosen by me");
}
