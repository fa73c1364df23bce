// The document server against hostile requests: parameters nested deep or
// large, bodies too large to take from anyone who has not logged on, and a
// thousand slow connections; after each the server answers the next
// request.
#include "ServerFixture.h"

#include <atomic>

#include <sys/resource.h>

#include <memory>
#include <thread>
#include <vector>

#include "RawClient.h"

namespace {

class HardeningTest : public tcServerTest {
 protected:
  // The server still answers.
  void ExpectServing() {
    EXPECT_EQ(L"1", Result("ServerStatus").get<std::wstring>(L"databases", L"")) << "the server stopped answering";
  }
};

TEST_F(HardeningTest, DeepOrLargeParametersGetAnErrorAndTheServerGoesOn) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  int status = 0;
  tcPTree t = PostRpc("APITest", deep, &status);
  EXPECT_EQ(400, status);
  EXPECT_EQ(L"JSON nested too deeply", t.get<std::wstring>(L"error.ErrorInfo", L""));
  ExpectServing();
  // In the request target too (as deep as its length allows).
  t = Rpc("APITest", std::string(2500, '[') + std::string(2500, ']'), &status);
  EXPECT_EQ(400, status);
  EXPECT_EQ(L"JSON nested too deeply", t.get<std::wstring>(L"error.ErrorInfo", L""));
  // Objects as well as arrays, in a method that needs a session.
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  t = PostRpc("io.SaveEntries", objects, &status);
  EXPECT_EQ(400, status);
  ExpectServing();

  // 10 MB without a logon: refused before it is read, as JSON.
  tsHttpReply r = Post("/jsonrpc/APITest/", "{\"a\":\"" + std::string(10u << 20, 'x') + "\"}");
  EXPECT_EQ(413, r.status);
  ASSERT_TRUE(tReadParamJSON(tFromUTF8(r.body), t)) << r.body;
  EXPECT_EQ(L"Request body too large", t.get<std::wstring>(L"error.ErrorInfo", L""));
  EXPECT_EQ(t.not_found(), t.find(L"result")) << "a client would take the refusal for a result";
  ExpectServing();
  // Too many values in a body small enough.
  std::string many = "[";
  for (int i = 0; i < 300000; ++i) many += i ? ",0" : "0";
  t = PostRpc("APITest", many + "]", &status);
  EXPECT_EQ(400, status);
  EXPECT_EQ(L"JSON with too many values", t.get<std::wstring>(L"error.ErrorInfo", L""));
  ExpectServing();
}

TEST_F(HardeningTest, DottedParameterNamesNestNoDeeperThanJson) {
  auto dots = [](int n) {
    std::string name;
    for (int i = 0; i < n; ++i) name += "a.";
    return name + "a";
  };
  // Echoed by "APITest" as one name each, in a body anyone may send.
  for (int n : {1, 1000, 1000000}) {
    const std::string name = dots(n);
    int status = 0;
    tcPTree t = PostRpc("APITest", "{\"" + name + "\":\"x\"}", &status);
    ASSERT_EQ(200, status) << n << " dots: the server did not answer";
    const tcPTree none;
    const tcPTree& args = t.get_child(tcPTree::path_type(L"result.args", L'.'), none);
    ASSERT_EQ(1u, args.size()) << n << " dots";
    EXPECT_EQ(tFromUTF8(name), args.begin()->first) << n << " dots";
    EXPECT_EQ(L"x", args.begin()->second.data()) << n << " dots";
    ExpectServing();
  }
  // The URI form reads names as paths: at most as deep as JSON.
  const struct {
    int dots;
    int status;
  } uri[] = {{1, 200}, {31, 200}, {32, 400}, {8000, 400}};
  for (const auto& c : uri) {
    tsHttpReply r = Get("/api/APITest/?b=1&" + dots(c.dots) + "=1");
    EXPECT_EQ(c.status, r.status) << c.dots << " dots: " << r.body.substr(0, 200);
    tcPTree t;
    ASSERT_TRUE(tReadParamJSON(tFromUTF8(r.body), t)) << r.body.substr(0, 200);
    if (c.status == 400)
      EXPECT_EQ(L"Parameter name nested too deeply", t.get<std::wstring>(L"error.ErrorInfo", L"")) << c.dots;
    else
      EXPECT_EQ(L"1", t.get<std::wstring>(L"args.b", L"")) << c.dots;
    ExpectServing();
  }
}

TEST_F(HardeningTest, ADottedNameWithAnEmptyPartIsRefused) {
  // Anyone's request: each name is refused with its reason, the server
  // goes on, and the same method answers a well-formed name.
  for (const char* name : {"a.", ".a", "a..b", ".", "..", "a.b."}) {
    tsHttpReply r = Get(std::string("/api/APITest/?b=1&") + name + "=1");
    EXPECT_EQ(400, r.status) << name << ": " << r.body.substr(0, 200);
    tcPTree t;
    ASSERT_TRUE(tReadParamJSON(tFromUTF8(r.body), t)) << name << ": " << r.body.substr(0, 200);
    EXPECT_EQ(L"Parameter name with an empty part", t.get<std::wstring>(L"error.ErrorInfo", L"")) << name;
    ExpectServing();
  }
  tsHttpReply r = Get("/api/APITest/?b=1&a.c=2");
  ASSERT_EQ(200, r.status) << r.body.substr(0, 200);
  tcPTree t;
  ASSERT_TRUE(tReadParamJSON(tFromUTF8(r.body), t));
  EXPECT_EQ(L"1", t.get<std::wstring>(L"args.b", L""));
}

TEST_F(HardeningTest, LargeBodiesOnlyWithASession) {
  // 64 MiB announced to "Auth": refused at once, nothing of it read.
  tcRawClient raw(m_port);
  raw.Send("POST /jsonrpc/Auth/ HTTP/1.1\r\nContent-Length: 67108864\r\n\r\n");
  std::string refused = raw.ReadResponse();
  EXPECT_EQ(413, tcRawClient::Status(refused)) << refused;
  ExpectServing();
  // The server's clock: a session idle past its time is no session, even
  // before anything has ended it.
  tcPlovServer* logic = tDocServerLogic();
  const auto start = std::chrono::steady_clock::now();
  auto hours = std::make_shared<std::atomic<int>>(0);
  logic->m_Now = [start, hours] { return start + std::chrono::hours(hours->load()); };
  const std::string idle = Logon("ann");
  *hours = 2;
  const std::string sid = Logon("ann");
  ASSERT_FALSE(idle.empty());
  ASSERT_FALSE(sid.empty());
  logic->m_SessionIdleLimit = std::chrono::hours(1);
  // With a session named in its header, a body of 6 MiB is taken.
  const std::string body = "{\"a\":\"" + std::string(6u << 20, 'x') + "\"}";
  const std::string head = "POST /jsonrpc/APITest/ HTTP/1.1\r\nContent-Length: " + std::to_string(body.size());
  const struct {
    const char* what;
    std::string session;
    int status;
  } cases[] = {
      {"unknown", "unknown", 413},
      {"idle past its time", idle, 413},
      {"valid", sid, 200},
  };
  for (const auto& k : cases) {
    tcRawClient c(m_port);
    c.Send(head + "\r\nX-Nomyra-Session: " + k.session + "\r\n\r\n");
    if (k.status == 200) c.Send(body);
    std::string r = c.ReadResponse(std::chrono::seconds(30));
    EXPECT_EQ(k.status, tcRawClient::Status(r)) << k.what;
  }
}

TEST_F(HardeningTest, AThousandSlowConnectionsLeaveOthersAnswered) {
  // Both ends of 1,300 connections live in this process.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 4096) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur < 3000) GTEST_SKIP() << "this process may open only " << files.rlim_cur << " files";
  // Slow clients from ten other addresses (a hundred each, under the cap
  // per address): each sent part of a head; three hundred more sent nothing.
  std::vector<std::unique_ptr<tcRawClient>> slow;
  for (int a = 0; a < 13; ++a) {
    const std::string from = "127.0.1." + std::to_string(a + 1);
    for (int i = 0; i < 100; ++i) {
      slow.emplace_back(new tcRawClient(m_port, from.c_str()));
      ASSERT_TRUE(slow.back()->Connected()) << from << " " << i;
      if (a < 10) slow.back()->Send("POST /jsonrpc/ServerStatus/ HTTP/1.1\r\nX-Slow: 1\r\n");
    }
  }
  // The server holds them all.
  for (int i = 0; i < 200 && tDocServerConnections() < 1300; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_GE(tDocServerConnections(), 1300) << "the slow connections were not all taken within 10 s";
  // A normal client is answered within a second.
  tcRawClient normal(m_port);
  normal.Send("GET /jsonrpc/ServerStatus/%7B%7D HTTP/1.1\r\n\r\n");
  std::string r = normal.ReadResponse(std::chrono::seconds(1));
  EXPECT_EQ(200, tcRawClient::Status(r)) << "no answer within a second beside 1,300 slow connections";
  // Another header line from each slow client changes nothing.
  for (int i = 0; i < 1000; ++i) slow[i]->Send("X-More: 1\r\n");
  tcRawClient again(m_port);
  again.Send("GET /jsonrpc/ServerStatus/%7B%7D HTTP/1.1\r\n\r\n");
  EXPECT_EQ(200, tcRawClient::Status(again.ReadResponse(std::chrono::seconds(1))));
}

}  // namespace
