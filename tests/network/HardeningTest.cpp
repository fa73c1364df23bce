// The document server against hostile requests: parameters nested deep or
// large, bodies too large to take from anyone who has not logged on, a
// thousand slow connections from many addresses and from one at the usual
// descriptor limit, and many heavy requests at once; after each the server
// answers the next request.
#include "ServerFixture.h"

#include <atomic>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "support/ScopedTranslation.h"
#include "network/ServerFrame.h"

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
  // Its text is the user's to read: in the interface language, as JSON
  // whatever characters it holds.
  {
    const testsupport::tcScopedTranslation german("SERVER_FRAME_BODY_TOO_LARGE",
                                                  L"Der \"Inhalt\" der Anfrage ist zu gro\u00DF \\ zu lang");
    r = Post("/jsonrpc/APITest/", "{\"a\":\"" + std::string(10u << 20, 'x') + "\"}");
    EXPECT_EQ(413, r.status);
    ASSERT_TRUE(tReadParamJSONUtf8(r.body, t)) << r.body;
    EXPECT_EQ(L"Der \"Inhalt\" der Anfrage ist zu gro\u00DF \\ zu lang", t.get<std::wstring>(L"error.ErrorInfo", L""));
  }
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

// The descriptor limit the process starts with (1,024 here) is raised to
// the hard one when the server starts, and the connection cap follows it.
// 1,000 slow and 300 idle connections from one loopback address (where
// every local client is 127.0.0.1) leave another local client answered
// within 2 s: newcomers take the places of the oldest slow ones.
TEST_F(HardeningTest, SlowConnectionsAtTheDefaultDescriptorLimitLeaveOthersAnswered) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_max != RLIM_INFINITY && files.rlim_max < 3000)
    GTEST_SKIP() << "this process may open only " << files.rlim_max << " files";
  files.rlim_cur = 1024;
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &files));
  tStopPlovServer();
  ASSERT_TRUE(tStartPlovServer(false, &m_doc));
  m_port = tDocServerPort();
  getrlimit(RLIMIT_NOFILE, &files);
  EXPECT_EQ(files.rlim_max, files.rlim_cur) << "the soft limit was not raised at the start";
  ASSERT_NE(nullptr, tDocServerListener());
  EXPECT_EQ(tConnectionCap(2048, files.rlim_cur == RLIM_INFINITY ? 1LL << 30 : (long long)files.rlim_cur),
            tDocServerListener()->GetConnectionCap());
  std::vector<std::unique_ptr<tcRawClient>> flood;
  for (int i = 0; i < 1300; ++i) {
    flood.emplace_back(new tcRawClient(m_port));
    ASSERT_TRUE(flood.back()->Connected()) << i;
    if (i < 1000) flood.back()->Send("POST /jsonrpc/ServerStatus/ HTTP/1.1\r\nX-Slow: 1\r\n");
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    tcRawClient normal(m_port);
    normal.Send("GET /jsonrpc/ServerStatus/%7B%7D HTTP/1.1\r\n\r\n");
    const std::string r = normal.ReadResponse(std::chrono::seconds(2));
    EXPECT_EQ(200, tcRawClient::Status(r)) << "no answer within 2 s beside 1,300 slow connections";
  }
  // The flood keeps no more places than one address may hold.
  EXPECT_LE(tDocServerConnections(), 128 + 3);
}


// 32 heavy requests at once, without a session: searches of a document
// served without a logon (each finding every one of 20,000 entries) and
// parameters of 3.8 MB each. They run a few at a time within the memory
// budget, replies carry at most 200 entries, another client is answered
// within a second meanwhile, and the memory goes back afterwards.
TEST_F(HardeningTest, ParallelHeavyRequestsStayWithinTheMemoryBudget) {
  m_doc.GetUserManager()->SetEnabled(false);  // served without a logon
  const std::string html(1000, 'h');
  serverServices->renderEntry = [&html](std::string& out, const tcEntry*, std::vector<tsHighlight>*,
                                        const tcNodeConditionSet*, bool, const tcStyles*) {
    out += html;
    return true;
  };
  for (int i = 0; i < 20000; ++i) Entry(m_secB, (L"entry " + std::to_wstring(i)).c_str());
  const std::string search = "{\"SearchQuery\":\"e\",\"ShowUnapproved\":\"true\"}";
  const std::string big = "{\"a\":\"" + std::string(3800000, 'x') + "\"}";
  // One of each first, as the reference for what comes back.
  tcPTree one = PostRpc("Search", search);
  EXPECT_EQ(L"200", one.get<std::wstring>(L"result.num_matches", L""));
  EXPECT_EQ(L"true", one.get<std::wstring>(L"result.truncated", L""));
  EXPECT_EQ(200u, one.get_child(L"result.matches_inexact", tcPTree()).size());
  const long long before = testsupport::ProcessMemory().now;
  ASSERT_TRUE(testsupport::ResetPeakMemory()) << "the peak of the process's memory cannot be set back";

  std::atomic<int> ok{0}, busy{0}, other{0};
  std::vector<std::thread> heavy;
  for (int i = 0; i < 32; ++i)
    heavy.emplace_back([&, i] {
      try {
        tsHttpReply r = i % 2 ? tHttp(m_port, "POST", "/jsonrpc/Search/", search)
                              : tHttp(m_port, "POST", "/jsonrpc/ServerStatus/", big);
        (r.status == 200 ? ok : r.status == 503 ? busy : other)++;
      } catch (...) {
        other++;
      }
    });
  // Meanwhile another client is answered within a second, every time.
  int slowest = 0;
  for (int i = 0; i < 20; ++i) {
    const auto start = std::chrono::steady_clock::now();
    tcRawClient light(m_port);
    light.Send("GET /jsonrpc/CheckAuthSessionID/%7B%7D HTTP/1.1\r\n\r\n");
    EXPECT_EQ(200, tcRawClient::Status(light.ReadResponse(std::chrono::seconds(1))))
        << "no answer within a second beside 32 heavy requests";
    slowest = std::max<int>(slowest, (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (std::thread& t : heavy) t.join();
  const long long peak = testsupport::ProcessMemory().peak;
  EXPECT_EQ(0, other.load());
  EXPECT_GE(ok.load(), 16) << busy.load() << " refused as busy";
  // The ceiling: the budget (512 MiB) and what the clients here hold.
  EXPECT_LT(peak - before, 1024LL * 1024) << "the process grew by " << (peak - before) / 1024 << " MiB";
  // The memory goes back once the last heavy request has ended (but for
  // what the clients' threads here kept of their bodies and replies).
  long long after = 0;
  for (int i = 0; i < 100; ++i) {
    after = testsupport::ProcessMemory().now;
    if (after - before < 512LL * 1024) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_LT(after - before, 512LL * 1024) << "kept " << (after - before) / 1024 << " MiB after the requests";
  std::printf("[ measure ] heavy: %d answered, %d busy; peak +%lld MiB, after +%lld MiB; slowest light answer %d ms\n",
              ok.load(), busy.load(), (peak - before) / 1024, (after - before) / 1024, slowest);
}

}  // namespace
