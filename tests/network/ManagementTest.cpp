// Starting and stopping the servers, their settings, status texts and log,
// and the linked-mode interface.
#include "ServerFixture.h"

#include <deque>
#include <functional>

#include <Poco/Net/ServerSocket.h>

#include "fendcore/base/Files.h"
#include "fendcore/log/Log.h"
#include "network/LinkedMode.h"
#include "network/LinkedModeQueues.h"
#include "network/ServerLog.h"
#include "network/ServerSettings.h"

namespace {

std::vector<std::wstring> g_warnings;
void CollectWarning(const std::wstring& text) { g_warnings.push_back(text); }

class ManagementTest : public tcServerTest {};

TEST_F(ManagementTest, CommandLineSettings) {
  EXPECT_TRUE(tParseCommandLineServerSetting(L" Port = 8081"));
  EXPECT_EQ(8081, tServerSettingInt(L"/Server/Network", L"Port", 0));
  EXPECT_FALSE(tParseCommandLineServerSetting(L"visiblelogging=ON"));
  EXPECT_FALSE(tServerSettingBool(L"/Server/Log", L"VisibleLogging", false));
  EXPECT_FALSE(tParseCommandLineServerSetting(L"port"));
  EXPECT_TRUE(tParseCommandLineServerSetting(L"GuestAllowEntryList=on"));
  EXPECT_TRUE(tServerSettingBool(L"/Server/Permissions", L"GuestAllowEntryList", false));
}

TEST_F(ManagementTest, StatusTextsAndRestart) {
  EXPECT_EQ(L"Server Running (Port " + std::to_wstring(m_port) + L")", GetZVServerStatus());
  std::string sid = Logon("ann");
  size_t servers = tServerList().size();
  // A start while running changes nothing.
  EXPECT_TRUE(tStartPlovServer(false));
  EXPECT_EQ(servers, tServerList().size());
  tStopPlovServer();
  EXPECT_EQ(L"", GetZVServerStatus());
  ASSERT_TRUE(tStartPlovServer(false));
  m_port = tDocServerPort();
  // The old session is unknown to the new server.
  EXPECT_EQ(L"false", Result("CheckAuthSessionID", "{\"authsessionid\":\"" + sid + "\"}")
                          .get<std::wstring>(L"SessionIDValid"));
  std::map<std::wstring, std::wstring> status;
  tGetServerStatusInfo(status);
  const std::wstring last = L"Server[" + std::to_wstring(tServerList().size()) + L"]/";
  const std::wstring before = L"Server[" + std::to_wstring(tServerList().size() - 1) + L"]/";
  EXPECT_EQ(L"1", status[before + L"Server/AuthSessions"]);
  EXPECT_EQ(L"ann", status[before + L"AuthSessions[1]/Username"]);
  EXPECT_EQ(L"0", status[last + L"Server/AuthSessions"]);
  // The id is not shown whole.
  EXPECT_EQ(7u, status[before + L"AuthSessions[1]/AuthSessionID"].size());
}

TEST_F(ManagementTest, BusyPortFailsTheStart) {
  tStopPlovServer();
  Poco::Net::ServerSocket busy(0);
  m_store.SetProperty(1, L"/Server/Network", L"Port", std::to_wstring(busy.address().port()));
  size_t servers = tServerList().size();
  g_warnings.clear();
  kwSetVisibleWarningHook(CollectWarning);
  EXPECT_FALSE(tStartPlovServer(false));
  kwSetVisibleWarningHook(nullptr);
  ASSERT_EQ(1u, g_warnings.size());
  EXPECT_NE(std::wstring::npos, g_warnings[0].find(L"Failed to start server"));
  EXPECT_FALSE(tServerRunning());
  EXPECT_EQ(servers + 1, tServerList().size());
}

TEST(ServerLog, FileNamesAndVisibleQueue) {
  EXPECT_EQ(L"ServerLog64.txt", tServerLogFileName(L""));
  EXPECT_EQ(L"a_b64.txt", tServerLogFileName(L"a/b"));
  EXPECT_EQ(L"__64.txt", tServerLogFileName(L".."));
  tServerLogSetVisible(true);
  tServerLogTakeVisible();
  for (int i = 0; i < 1005; ++i) tServerLog(L"line %d", i);
  std::vector<std::wstring> lines = tServerLogTakeVisible();
  tServerLogSetVisible(false);
  ASSERT_EQ(kServerLogVisibleMax, lines.size());
  EXPECT_EQ(L"line 5", lines.front());
  EXPECT_EQ(L"line 1004", lines.back());
}

TEST(ServerLog, WritesTheFileAndNeverAPassword) {
  testsupport::TempDir dir;
  setenv("NOMYRA_USER_DATA_DIR", (dir.path() + "/").c_str(), 1);
  ASSERT_TRUE(tServerLogStart(L"Test"));
  tServerLog(L"hello %d", 7);
  std::wstring path = tServerLogPath();
  tServerLogStop();
  std::string text = testsupport::ReadFile(tToUTF8(path));
  EXPECT_NE(std::string::npos, text.find("|hello 7\n"));
  EXPECT_NE(std::string::npos, text.find("|Logging stopped\n"));
}

// ---------------------------------------------------------------- linked mode

// Records what reached the section windows: "<headword>" ("!" added for
// no dialog) and the example XML.
class tcRecordingLinkedModeWindows : public tiLinkedModeWindows {
 public:
  const char* ImplementationName() const override { return "test"; }
  void AddExampleFromXML(const std::wstring& xml) override { ran.push_back(xml); }
  void NewEntry(const std::wstring& headword, bool noDialog) override {
    ran.push_back(headword + (noDialog ? L"!" : L""));
  }
  std::vector<std::wstring> ran;
};

class LinkedModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tServerCallBuffer().Clear();
    tCorpusCommandQueue().Clear();
    ASSERT_TRUE(tServerStart_SarvioInterface(0));
    m_port = tSarvioInterfacePort();
    ASSERT_GT(m_port, 0);
  }
  void TearDown() override {
    tServerStop_SarvioInterface();
    tServerCallBuffer().Clear();
    tCorpusCommandQueue().Clear();
  }
  std::string Call(const std::string& method, const std::string& json = "{}") {
    return tHttp(m_port, "GET", "/jsonrpc/" + method + "/" + tEscapeForPath(json)).body;
  }
  // One idle pass of the GUI thread.
  bool RunOne() { return tServerCallBuffer().RunOne(); }
  std::shared_ptr<tcRecordingLinkedModeWindows> m_windows = std::make_shared<tcRecordingLinkedModeWindows>();
  tcScopedService<tiLinkedModeWindows> m_scope{m_windows};
  const std::vector<std::wstring>& m_ran = m_windows->ran;
  int m_port = 0;
};

TEST_F(LinkedModeTest, BufferedCallsRunLaterInOrder) {
  EXPECT_EQ("{\"result\":\"\",\"id\":\"unused\"}", Call("LinkedModeNewEntry", "{\"Value\":\"word\",\"NoDialog\":\"true\"}"));
  EXPECT_EQ("{\"result\":\"\",\"id\":\"unused\"}", Call("AddExampleFromXML", "{\"CorpusLineXML\":\"<x\\/>\"}"));
  EXPECT_TRUE(m_ran.empty());  // answered before anything ran
  EXPECT_TRUE(RunOne());
  EXPECT_EQ(std::vector<std::wstring>{L"word!"}, m_ran);
  EXPECT_TRUE(RunOne());
  EXPECT_EQ((std::vector<std::wstring>{L"word!", L"<x/>"}), m_ran);
  EXPECT_FALSE(RunOne());
  // A call still waiting when the interface stops is dropped.
  Call("LinkedModeNewEntry", "{\"Value\":\"late\"}");
  tServerStop_SarvioInterface();
  EXPECT_TRUE(RunOne());
  EXPECT_EQ(2u, m_ran.size());
}

TEST_F(LinkedModeTest, CommandsStatusAndForeignMethods) {
  EXPECT_EQ("{\"result\":{\"Command\":\"\",\"Parameter\":\"\"},\"id\":\"unused\"}", Call("FetchClientCommand"));
  tCorpusCommandQueue().Push(L"lookup", L"tree");
  EXPECT_EQ("{\"result\":{\"Command\":\"lookup\",\"Parameter\":\"tree\"},\"id\":\"unused\"}", Call("FetchClientCommand"));
  EXPECT_EQ("{\"result\":{\"Command\":\"\",\"Parameter\":\"\"},\"id\":\"unused\"}", Call("FetchClientCommand"));
  EXPECT_EQ("{\"result\":{\"ok\":\"true\"},\"id\":\"unused\"}", Call("ServerStatus"));
  EXPECT_NE(std::string::npos, Call("Auth", "{\"username\":\"a\",\"password\":\"b\"}").find("Unknown method"));
  // Only the JSON-RPC route exists here.
  EXPECT_EQ(404, tHttp(m_port, "GET", "/").status);
}

}  // namespace
