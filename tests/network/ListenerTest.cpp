// The HTTP listener on loopback with small limits: requests as clients send
// them (chunks, "Expect", several on one connection), malformed and
// oversized ones, slow and idle connections, and the caps per address.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "network/ServerFrame.h"

namespace {

// Answers "<method> <target> <body size>:<first 16 bytes of the body>".
// Targets under "/heavy" cost heavyCost (see tcServer::RequestCost) and
// are answered once the gate opens; the requests under way are counted.
class tcEchoServer : public tcServer {
 public:
  tcEchoServer() {
    struct tcEcho : tcServerRequestHandler {
      explicit tcEcho(tcEchoServer* server) : m_pServer(server) {}
      bool handleRequest(const tsServerRequest& r, tcServerResponse* out) override {
        if (r.target.compare(0, 6, "/heavy") == 0) m_pServer->Pass();
        out->SetContentType("text/plain");
        out->GetStream() << r.method << ' ' << r.target << ' ' << r.body.size() << ':' << r.body.substr(0, 16);
        return true;
      }
      tcEchoServer* m_pServer;
    };
    AddRequestHandler("^/", new tcEcho(this));
  }
  size_t MaxBody(const tsServerRequest&) const override { return maxBody; }
  size_t RequestCost(const tsServerRequest& r) const override {
    return r.target.compare(0, 6, "/heavy") == 0 ? heavyCost : 0;
  }
  // Waits (at most 20 s) until the gate is open.
  void Pass() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    ++m_nInside;
    ++m_nPassed;
    m_Changed.notify_all();
    m_Changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_bOpen; });
    --m_nInside;
  }
  void SetOpen(bool open) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bOpen = open;
    m_Changed.notify_all();
  }
  // Waits (at most 5 s) until n requests are at the gate; the number there.
  int WaitInside(int n) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_nInside >= n; });
    return m_nInside;
  }
  // The heavy requests run so far.
  int Passed() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nPassed;
  }
  size_t maxBody = 1024;
  size_t heavyCost = 1;

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  bool m_bOpen = true;
  int m_nInside = 0;
  int m_nPassed = 0;
};

class ListenerTest : public ::testing::Test {
 protected:
  void Start(const tsListenerLimits& limits, const std::string& address = "127.0.0.1") {
    m_http.reset(new tcPocoHTTPServer(&m_server, 0, address, limits));
    ASSERT_TRUE(m_http->StartServer());
    m_port = m_http->GetPort();
  }
  void TearDown() override {
    if (m_http) m_http->StopServer();
  }
  // One request on a new connection from the address; the response.
  std::string Ask(const std::string& request, const char* from = "127.0.0.1") {
    tcRawClient c(m_port, from);
    EXPECT_TRUE(c.Connected());
    c.Send(request);
    return c.ReadResponse();
  }
  static tsListenerLimits Small() {
    tsListenerLimits l;
    l.maxHeadBytes = 1024;
    l.maxTargetBytes = 256;
    l.maxHeaders = 8;
    l.workers = 2;
    return l;
  }

  tcEchoServer m_server;
  std::unique_ptr<tcPocoHTTPServer> m_http;
  int m_port = 0;
};

TEST_F(ListenerTest, RequestsAsClientsSendThem) {
  Start(Small());
  const struct {
    const char* what;
    std::string request;
    int status;
    std::string body;  // expected start of the reply body
  } cases[] = {
      {"GET", "GET /a?b=c HTTP/1.1\r\nHost: localhost\r\n\r\n", 200, "GET /a?b=c 0:"},
      {"POST with a length", "POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 200, "POST /p 5:hello"},
      {"chunks", "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4;x=y\r\ndefg\r\n0\r\nT: 1\r\n\r\n",
       200, "POST /c 7:abcdefg"},
      {"HTTP/1.0", "GET /old HTTP/1.0\r\n\r\n", 200, "GET /old 0:"},
      {"no request line", "\r\n\r\n", 400, "{\"error\""},
      {"two spaces", "GET  / HTTP/1.1\r\n\r\n", 400, "{\"error\""},
      {"HTTP/2", "GET / HTTP/2.0\r\n\r\n", 505, "{\"error\""},
      {"folded header", "GET / HTTP/1.1\r\nA: 1\r\n 2\r\n\r\n", 400, "{\"error\""},
      {"length and chunks", "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400,
       "{\"error\""},
      {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400, "{\"error\""},
      {"gzip", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501, "{\"error\""},
      {"long target", "GET /" + std::string(300, 'a') + " HTTP/1.1\r\n\r\n", 414, "{\"error\""},
      {"header without colon", "GET / HTTP/1.1\r\nNoColon\r\n\r\n", 400, "{\"error\""},
      {"large head", "GET / HTTP/1.1\r\nA: " + std::string(2000, 'a') + "\r\n\r\n", 431, "{\"error\""},
      {"body over the limit", "POST / HTTP/1.1\r\nContent-Length: 1025\r\n\r\n", 413, "{\"error\""},
      {"chunks over the limit",
       "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n400\r\n" + std::string(1024, 'a') + "\r\n1\r\nb\r\n0\r\n\r\n",
       413, "{\"error\""},
      {"bad chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400, "{\"error\""},
  };
  for (const auto& c : cases) {
    std::string r = Ask(c.request);
    EXPECT_EQ(c.status, tcRawClient::Status(r)) << c.what << "\n" << r;
    EXPECT_EQ(0u, tcRawClient::Body(r).find(c.body)) << c.what << "\n" << r;
  }
  // Nine headers where eight are allowed.
  std::string nine = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 9; ++i) nine += "H" + std::to_string(i) + ": v\r\n";
  EXPECT_EQ(431, tcRawClient::Status(Ask(nine + "\r\n")));
  // The server goes on.
  EXPECT_EQ(200, tcRawClient::Status(Ask("GET /still HTTP/1.1\r\n\r\n")));
}

// A server that listens on loopback only answers requests that name this
// machine: a web page of another site whose name was made to resolve to
// 127.0.0.1 sends its own name in Host. One listening everywhere answers
// whatever name a client used to reach it.
TEST_F(ListenerTest, OnLoopbackOnlyRequestsNamingThisMachineAreAnswered) {
  struct tsCase {
    const char* host;  // nullptr: no Host header (HTTP/1.0)
    int onLoopback;
  } cases[] = {
      {nullptr, 200},
      {"localhost", 200},
      {"LocalHost:8080", 200},
      {"localhost.", 200},
      {"app.localhost", 200},
      {"localhost.localdomain", 200},
      {"127.0.0.1", 200},
      {"127.0.0.1:31231", 200},
      {"127.1.2.3", 200},
      {"[::1]", 200},
      {"[::1]:31231", 200},
      {"", 421},
      {"attacker.example", 421},
      {"attacker.example:31231", 421},
      {"localhost.attacker.example", 421},
      {"attackerlocalhost", 421},
      {"127.0.0.1.attacker.example", 421},
      {"128.0.0.1", 421},
      {"10.0.0.5:31231", 421},
      {"127.0.0.1:80x", 421},
      {"[::1]x", 421},
      {"[::2]", 421},
      {"::1", 421},
  };
  for (const char* address : {"127.0.0.1", ""}) {
    SCOPED_TRACE(*address ? "listening on loopback" : "listening everywhere");
    Start(Small(), address);
    for (const auto& c : cases) {
      const std::string request = c.host ? "GET /h HTTP/1.1\r\nHost: " + std::string(c.host) + "\r\n\r\n"
                                         : std::string("GET /h HTTP/1.0\r\n\r\n");
      const std::string r = Ask(request);
      EXPECT_EQ(*address ? c.onLoopback : 200, tcRawClient::Status(r)) << (c.host ? c.host : "(none)") << "\n" << r;
    }
    // Two names at once are not a request of any one host.
    EXPECT_EQ(400, tcRawClient::Status(Ask("GET /h HTTP/1.1\r\nHost: localhost\r\nHost: localhost\r\n\r\n")));
    m_http->StopServer();
  }
}

TEST_F(ListenerTest, KeepAliveExpectAndRequestsSentTogether) {
  Start(Small());
  tcRawClient c(m_port);
  // Two requests in one send: two answers in order on one connection.
  c.Send("GET /1 HTTP/1.1\r\n\r\nPOST /2 HTTP/1.1\r\nContent-Length: 2\r\n\r\nok");
  std::string a = c.ReadResponse(), b = c.ReadResponse();
  EXPECT_EQ("GET /1 0:", tcRawClient::Body(a));
  EXPECT_EQ("POST /2 2:ok", tcRawClient::Body(b));
  EXPECT_NE(std::string::npos, b.find("Connection: Keep-Alive"));
  // "Expect: 100-continue" is answered before the body is sent.
  c.Send("POST /3 HTTP/1.1\r\nContent-Length: 3\r\nExpect: 100-continue\r\n\r\n");
  std::string go = c.ReadResponse();
  EXPECT_EQ(100, tcRawClient::Status(go)) << go;
  c.Send("abc");
  EXPECT_EQ("POST /3 3:abc", tcRawClient::Body(c.ReadResponse()));
  // "Connection: close" is honoured.
  c.Send("GET /4 HTTP/1.1\r\nConnection: close\r\n\r\n");
  std::string last = c.ReadResponse();
  EXPECT_NE(std::string::npos, last.find("Connection: close"));
  EXPECT_TRUE(c.WaitClosed()) << "the connection stays open after Connection: close";
}

TEST_F(ListenerTest, OversizedBodyIsRefusedBeforeItIsSent) {
  tsListenerLimits limits = Small();
  Start(limits);
  m_server.maxBody = tcServer::kMaxBodyDefault;
  tcRawClient c(m_port);
  // 64 MiB announced: the refusal comes without a byte of the body.
  c.Send("POST /big HTTP/1.1\r\nContent-Length: 67108864\r\n\r\n");
  std::string r = c.ReadResponse();
  EXPECT_EQ(413, tcRawClient::Status(r)) << r;
  EXPECT_NE(std::string::npos, r.find("Connection: close"));
  EXPECT_TRUE(c.WaitClosed());
  // More than the largest body any server takes is refused even where the
  // server would take anything.
  m_server.maxBody = SIZE_MAX;
  EXPECT_EQ(413, tcRawClient::Status(Ask("POST / HTTP/1.1\r\nContent-Length: 67108865\r\n\r\n")));
}

TEST_F(ListenerTest, SlowAndIdleConnectionsAreClosedInTime) {
  tsListenerLimits limits = Small();
  limits.headTime = std::chrono::milliseconds(300);
  limits.idleTime = std::chrono::milliseconds(300);
  limits.bodyTime = std::chrono::milliseconds(300);
  Start(limits);
  tcRawClient silent(m_port), partialHead(m_port), partialBody(m_port), kept(m_port);
  partialHead.Send("GET / HTTP/1.1\r\nX-Slow: 1\r\n");
  partialBody.Send("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
  kept.Send("GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(200, tcRawClient::Status(kept.ReadResponse()));
  // Each is answered 408 where a request had begun, and closed.
  EXPECT_TRUE(silent.WaitClosed()) << "a connection that sends nothing stays open";
  EXPECT_TRUE(kept.WaitClosed()) << "an idle kept-alive connection stays open";
  EXPECT_TRUE(partialHead.WaitClosed()) << "a head that never ends keeps its connection";
  EXPECT_EQ(408, tcRawClient::Status(partialHead.ReadResponse()));
  EXPECT_TRUE(partialBody.WaitClosed()) << "a body that never ends keeps its connection";
  EXPECT_EQ(408, tcRawClient::Status(partialBody.ReadResponse()));
  EXPECT_EQ("", silent.Pending());
}

TEST_F(ListenerTest, IdleConnectionsHoldNoWorker) {
  tsListenerLimits limits = Small();
  limits.workers = 1;
  Start(limits);
  // Fifty kept-alive connections after a request each, and fifty that sent
  // half a head: one worker still answers a new client.
  std::vector<std::unique_ptr<tcRawClient>> held;
  for (int i = 0; i < 50; ++i) {
    held.emplace_back(new tcRawClient(m_port, "127.0.0.2"));
    held.back()->Send("GET /warm HTTP/1.1\r\n\r\n");
    ASSERT_EQ(200, tcRawClient::Status(held.back()->ReadResponse())) << i;
    held.emplace_back(new tcRawClient(m_port, "127.0.0.3"));
    held.back()->Send("GET /never HTTP/1.1\r\n");
  }
  EXPECT_EQ(200, tcRawClient::Status(Ask("GET /new HTTP/1.1\r\n\r\n")));
  // And the kept-alive ones are served again.
  held.front()->Send("GET /again HTTP/1.1\r\n\r\n");
  EXPECT_EQ("GET /again 0:", tcRawClient::Body(held.front()->ReadResponse()));
}

TEST_F(ListenerTest, BodiesOfAnyoneTogetherAreCapped) {
  tsListenerLimits limits = Small();
  limits.maxGuestBodyBytes = 3000;
  Start(limits);
  m_server.maxBody = 1000;
  auto waitHeld = [this](size_t bytes) {
    for (int i = 0; i < 200 && m_http->GetGuestBodyBytes() != bytes; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return m_http->GetGuestBodyBytes();
  };
  const std::string head = "POST /slow HTTP/1.1\r\nContent-Length: 1000\r\n\r\n";
  // Three slow senders hold 900 bytes each, from three addresses.
  std::vector<std::unique_ptr<tcRawClient>> slow;
  for (int i = 0; i < 3; ++i) {
    slow.emplace_back(new tcRawClient(m_port, ("127.0.2." + std::to_string(i + 1)).c_str()));
    slow.back()->Send(head + std::string(900, 'a'));
  }
  ASSERT_EQ(2700u, waitHeld(2700)) << "the bodies did not arrive within 5 s";
  // A fourth body would pass 3,000 bytes together: turned away as it comes.
  tcRawClient fourth(m_port, "127.0.2.4");
  fourth.Send(head + std::string(900, 'b'));
  std::string r = fourth.ReadResponse();
  EXPECT_EQ(503, tcRawClient::Status(r)) << r;
  EXPECT_TRUE(fourth.WaitClosed());
  EXPECT_EQ(2700u, waitHeld(2700)) << "the refused body is still counted";
  // The others finish and are answered; their bytes count no longer.
  for (auto& c : slow) {
    c->Send(std::string(100, 'c'));
    EXPECT_EQ(200, tcRawClient::Status(c->ReadResponse()));
  }
  EXPECT_EQ(0u, waitHeld(0)) << "answered bodies are still counted";
  // Bodies closed half-sent count no longer either.
  {
    tcRawClient gone(m_port);
    gone.Send(head + std::string(500, 'd'));
    ASSERT_EQ(500u, waitHeld(500));
  }
  EXPECT_EQ(0u, waitHeld(0)) << "the body of a closed connection is still counted";
  tcRawClient next(m_port);
  next.Send(head + std::string(1000, 'e'));
  EXPECT_EQ(200, tcRawClient::Status(next.ReadResponse()));
}

// Past a cap a newcomer takes the place of the oldest connection no worker
// runs: of its own address past the cap per address, else of the address
// holding most. So one address flooding with idle or slow connections
// turns no other client away.
TEST_F(ListenerTest, ANewcomerTakesThePlaceOfTheOldestIdleConnection) {
  tsListenerLimits limits = Small();
  limits.maxPerAddress = 4;
  limits.maxConnections = 6;
  Start(limits);
  std::vector<std::unique_ptr<tcRawClient>> held;
  for (int i = 0; i < 4; ++i) {
    held.emplace_back(new tcRawClient(m_port, "127.0.0.2"));
    held.back()->Send("GET /a HTTP/1.1\r\n\r\n");
    ASSERT_EQ(200, tcRawClient::Status(held.back()->ReadResponse())) << i;
  }
  // A reply can reach the client before its worker lets the connection go;
  // until then it is at work, and no newcomer takes its place.
  auto waitWaiting = [this](int n) {
    for (int i = 0; i < 250 && m_http->GetWaitingConnections() != n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return m_http->GetWaitingConnections();
  };
  ASSERT_EQ(4, waitWaiting(4)) << "the answered connections were not let go within 5 s";
  // A fifth from the same address is served; the first of the four goes.
  tcRawClient fifth(m_port, "127.0.0.2");
  fifth.Send("GET /5 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(200, tcRawClient::Status(fifth.ReadResponse()));
  EXPECT_TRUE(held[0]->WaitClosed()) << "the oldest connection of the address stayed";
  held[1]->Send("GET /again HTTP/1.1\r\n\r\n");
  EXPECT_EQ(200, tcRawClient::Status(held[1]->ReadResponse())) << "a younger one was closed";
  // Two from another address fill the six places; a half-sent head from a
  // third takes the place of the oldest of 127.0.0.2, the address holding
  // most.
  tcRawClient other1(m_port, "127.0.0.3"), other2(m_port, "127.0.0.3");
  for (tcRawClient* c : {&other1, &other2}) {
    c->Send("GET /b HTTP/1.1\r\n\r\n");
    EXPECT_EQ(200, tcRawClient::Status(c->ReadResponse()));
  }
  ASSERT_EQ(6, waitWaiting(6)) << "the answered connections were not let go within 5 s";
  tcRawClient third(m_port, "127.0.0.4");
  third.Send("GET /c HTTP/1.1\r\n\r\n");
  EXPECT_EQ(200, tcRawClient::Status(third.ReadResponse()));
  EXPECT_TRUE(held[1]->WaitClosed()) << "the oldest connection of the fullest address stayed";
  for (tcRawClient* c : {&other1, &other2}) {
    c->Send("GET /b2 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(200, tcRawClient::Status(c->ReadResponse())) << "a connection of another address went";
  }
}

// A request a worker runs, or one waiting its turn, is never put out for a
// newcomer: only when every connection is such is the newcomer answered 503.
TEST_F(ListenerTest, ConnectionsAtWorkAreNotPutOut) {
  tsListenerLimits limits = Small();
  limits.maxConnections = 3;
  limits.maxHeavy = 1;
  Start(limits);
  m_server.SetOpen(false);
  std::vector<std::unique_ptr<tcRawClient>> heavy;
  for (int i = 0; i < 3; ++i) {
    heavy.emplace_back(new tcRawClient(m_port, "127.0.0.2"));
    heavy.back()->Send("GET /heavy/" + std::to_string(i) + " HTTP/1.1\r\n\r\n");
  }
  ASSERT_EQ(1, m_server.WaitInside(1));
  for (int i = 0; i < 250 && m_http->GetHeavyWaiting() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(2u, m_http->GetHeavyWaiting());
  tcRawClient newcomer(m_port, "127.0.0.3");
  const std::string refused = newcomer.ReadResponse();
  EXPECT_EQ(503, tcRawClient::Status(refused)) << refused;
  EXPECT_TRUE(newcomer.WaitClosed());
  // The gate opens: all three are answered, in the order they came.
  m_server.SetOpen(true);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ("GET /heavy/" + std::to_string(i) + " 0:", tcRawClient::Body(heavy[i]->ReadResponse())) << i;
}

// Heavy requests run a few at a time and within the memory budget; those
// waiting hold no worker, so light ones are answered meanwhile; past the
// wait or the queue they are answered 503.
TEST_F(ListenerTest, HeavyRequestsRunAFewAtATimeAndWaitHoldingNoWorker) {
  tsListenerLimits limits = Small();
  limits.workers = 3;
  limits.maxHeavy = 2;
  limits.memoryBudget = 1000;
  limits.maxHeavyWaiting = 4;
  limits.heavyWaitTime = std::chrono::milliseconds(1500);
  Start(limits);
  const struct {
    const char* what;
    size_t cost;
    int running;  // at once
  } cases[] = {
      {"within the budget: two at once", 400, 2},
      {"two would pass the budget: one at a time", 600, 1},
      {"one alone passes the budget: it runs alone", 5000, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    m_server.heavyCost = k.cost;
    m_server.SetOpen(false);
    std::vector<std::unique_ptr<tcRawClient>> heavy;
    for (int i = 0; i < 4; ++i) {
      heavy.emplace_back(new tcRawClient(m_port));
      heavy.back()->Send("GET /heavy/" + std::to_string(i) + " HTTP/1.1\r\n\r\n");
    }
    EXPECT_EQ(k.running, m_server.WaitInside(k.running));
    for (int i = 0; i < 250 && m_http->GetHeavyWaiting() < size_t(4 - k.running); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(size_t(4 - k.running), m_http->GetHeavyWaiting());
    EXPECT_EQ(k.running, m_http->GetHeavyRunning());
    // A light request finds a worker at once.
    tcRawClient light(m_port);
    light.Send("GET /light HTTP/1.1\r\n\r\n");
    EXPECT_EQ(200, tcRawClient::Status(light.ReadResponse(std::chrono::seconds(1))))
        << "waiting heavy requests held the workers";
    m_server.SetOpen(true);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ("GET /heavy/" + std::to_string(i) + " 0:", tcRawClient::Body(heavy[i]->ReadResponse())) << i;
    for (int i = 0; i < 250 && (m_http->GetHeavyRunning() || m_http->GetBudgetBytes()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(0, m_http->GetHeavyRunning());
    EXPECT_EQ(0u, m_http->GetBudgetBytes()) << "the budget was not given back";
  }
  // One runs, four wait; a sixth is refused at once, and the waiting ones
  // once they have waited their time.
  m_server.heavyCost = 400;
  limits.maxHeavy = 1;
  m_http->StopServer();
  Start(limits);
  m_server.SetOpen(false);
  std::vector<std::unique_ptr<tcRawClient>> heavy;
  for (int i = 0; i < 5; ++i) {
    heavy.emplace_back(new tcRawClient(m_port));
    heavy.back()->Send("GET /heavy/" + std::to_string(i) + " HTTP/1.1\r\n\r\n");
    if (i == 0) ASSERT_EQ(1, m_server.WaitInside(1));
  }
  for (int i = 0; i < 250 && m_http->GetHeavyWaiting() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(4u, m_http->GetHeavyWaiting());
  tcRawClient sixth(m_port);
  sixth.Send("GET /heavy/6 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(503, tcRawClient::Status(sixth.ReadResponse(std::chrono::seconds(1))));
  for (int i = 1; i < 5; ++i) {
    const std::string r = heavy[i]->ReadResponse(std::chrono::seconds(5));
    EXPECT_EQ(503, tcRawClient::Status(r)) << i << ": " << r;
  }
  m_server.SetOpen(true);
  EXPECT_EQ(200, tcRawClient::Status(heavy[0]->ReadResponse()));
}

// A heavy request whose client hangs up while it waits its turn leaves
// the queue at once: the clients after it do not wait behind it, and it
// never runs.
TEST_F(ListenerTest, AWaitingHeavyRequestWhoseClientHangsUpLeavesTheQueue) {
  tsListenerLimits limits = Small();
  limits.maxHeavy = 1;
  Start(limits);
  m_server.SetOpen(false);
  std::vector<std::unique_ptr<tcRawClient>> heavy;
  for (int i = 0; i < 3; ++i) {
    heavy.emplace_back(new tcRawClient(m_port));
    heavy.back()->Send("GET /heavy/" + std::to_string(i) + " HTTP/1.1\r\n\r\n");
    if (i == 0) ASSERT_EQ(1, m_server.WaitInside(1));
  }
  for (int i = 0; i < 250 && m_http->GetHeavyWaiting() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(2u, m_http->GetHeavyWaiting());
  heavy[1].reset();  // the second client gives up
  for (int i = 0; i < 250 && m_http->GetHeavyWaiting() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(1u, m_http->GetHeavyWaiting()) << "the request of a client that hung up still waits its turn";
  m_server.SetOpen(true);
  EXPECT_EQ("GET /heavy/0 0:", tcRawClient::Body(heavy[0]->ReadResponse()));
  EXPECT_EQ("GET /heavy/2 0:", tcRawClient::Body(heavy[2]->ReadResponse()));
  EXPECT_EQ(2, m_server.Passed()) << "the request of the client that hung up ran";
}

// A client that ends its sending (shutdown(SHUT_WR)) once it has sent its
// heavy request, with the request or while the request waits its turn,
// still reads: the request keeps its place in the queue, the client is told
// it waits ("100 Continue"), and it is answered when its turn comes. The
// queue goes on in its order.
TEST_F(ListenerTest, AWaitingHeavyRequestWhoseClientEndsItsSendingIsAnswered) {
  tsListenerLimits limits = Small();
  limits.maxHeavy = 1;
  Start(limits);
  m_server.SetOpen(false);
  tcRawClient first(m_port);
  first.Send("GET /heavy/0 HTTP/1.1\r\n\r\n");
  ASSERT_EQ(1, m_server.WaitInside(1));
  const struct {
    const char* what;
    bool withTheRequest;  // else once it waits
  } cases[] = {{"ends its sending with the request", true}, {"ends its sending while it waits", false}};
  std::vector<std::unique_ptr<tcRawClient>> ending;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const size_t waiting = ending.size() + 1;
    ending.emplace_back(new tcRawClient(m_port));
    tcRawClient& c = *ending.back();
    c.Send("GET /heavy/" + std::to_string(waiting) + " HTTP/1.1\r\nConnection: close\r\n\r\n");
    if (k.withTheRequest) c.EndSending();
    for (int i = 0; i < 250 && m_http->GetHeavyWaiting() < waiting; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(waiting, m_http->GetHeavyWaiting());
    if (!k.withTheRequest) c.EndSending();
    // Told once the server has seen its side end.
    EXPECT_EQ(100, tcRawClient::Status(c.ReadResponse(std::chrono::seconds(5)))) << "not told that it waits";
    EXPECT_EQ(waiting, m_http->GetHeavyWaiting()) << "the request of a client that still reads left the queue";
  }
  m_server.SetOpen(true);
  EXPECT_EQ("GET /heavy/0 0:", tcRawClient::Body(first.ReadResponse()));
  for (size_t i = 0; i < ending.size(); ++i) {
    const std::string r = ending[i]->ReadResponse();
    EXPECT_EQ(200, tcRawClient::Status(r)) << i;
    EXPECT_EQ("GET /heavy/" + std::to_string(i + 1) + " 0:", tcRawClient::Body(r)) << i;
    EXPECT_TRUE(ending[i]->WaitClosed()) << i;
  }
  EXPECT_EQ(3, m_server.Passed());
}

// The address is reused: a server started again on its port binds at once
// although the connections it closed still wait out their close; a port
// another server listens on is still refused.
TEST_F(ListenerTest, AServerStartedAgainOnItsPortBindsAtOnce) {
  Start(Small());
  const int port = m_port;
  for (int i = 0; i < 3; ++i) {
    tcRawClient c(m_port);
    c.Send("GET /bye HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(200, tcRawClient::Status(c.ReadResponse()));
    EXPECT_TRUE(c.WaitClosed());  // the server closed first: its side waits
  }
  tcEchoServer other;
  tcPocoHTTPServer second(&other, port, "127.0.0.1", Small());
  EXPECT_FALSE(second.StartServer()) << "two servers listen on one port";
  m_http->StopServer();
  m_http.reset(new tcPocoHTTPServer(&m_server, port, "127.0.0.1", Small()));
  ASSERT_TRUE(m_http->StartServer()) << "the port is still taken by the connections of the last run";
  EXPECT_EQ(port, m_http->GetPort());
  EXPECT_EQ(200, tcRawClient::Status(Ask("GET /back HTTP/1.1\r\n\r\n")));
}

TEST(ListenerCaps, TheConnectionCapKeepsDescriptorsForTheRest) {
  const struct {
    int wanted;
    long long descriptors;
    int cap;
  } cases[] = {
      {2048, 1024, 1024 - kReservedDescriptors},
      {2048, 20000, 2048},
      {2048, 2048 + kReservedDescriptors, 2048},
      {64, 1024, 64},
      {2048, 100, 16},
      {6, 100, 6},
  };
  for (const auto& c : cases) EXPECT_EQ(c.cap, tConnectionCap(c.wanted, c.descriptors)) << c.descriptors;
}

}  // namespace

namespace {

class tcNamedAnswer : public tcServerRequestHandler {
 public:
  explicit tcNamedAnswer(const char* name) : m_name(name) {}
  bool handleRequest(const tsServerRequest&, tcServerResponse* out) override {
    out->GetStream() << m_name;
    return true;
  }

 private:
  std::string m_name;
};

TEST(Routes, PlainPatternsMatchAsTextOthersAsExpressions) {
  tcServer server;
  server.AddRequestHandler("^/favicon\\.ico$", new tcNamedAnswer("icon"));
  server.AddRequestHandler("^/\\?j=", new tcNamedAnswer("query"));
  server.AddRequestHandler("^/x.y$", new tcNamedAnswer("any"));
  server.AddRequestHandler("", new tcNamedAnswer("rest"));
  const struct {
    const char* target;
    const char* answer;
  } cases[] = {
      {"/favicon.ico", "icon"}, {"/faviconXico", "rest"}, {"/favicon.ico/more", "rest"}, {"/?j=1", "query"},
      {"/j=1", "rest"},         {"/x.y", "any"},          {"/xzy", "any"},               {"/xy", "rest"},
  };
  for (const auto& c : cases) {
    tsServerRequest request;
    request.method = "GET";
    request.target = c.target;
    tcBufferedServerResponse response;
    ASSERT_TRUE(server.handleRequest(request, &response)) << c.target;
    EXPECT_EQ(c.answer, response.GetBody()) << c.target;
  }
}

TEST(BufferedResponse, BodiesWrittenWholeAndStreamedKeepTheirOrder) {
  const struct {
    std::vector<std::pair<bool, std::string>> writes;  // true: whole, false: through the stream
    std::string body;
  } cases[] = {
      {{{true, "whole"}}, "whole"},
      {{{true, "ab"}, {false, "cd"}, {true, "ef"}}, "abcdef"},
      {{{false, "ab"}, {true, "cd"}}, "abcd"},
      {{{true, "ab"}, {true, "cd"}, {false, "e"}}, "abcde"},
      {{{false, ""}, {true, "x"}}, "x"},
  };
  for (const auto& c : cases) {
    tcBufferedServerResponse r;
    for (const auto& w : c.writes) {
      if (w.first)
        r.WriteBody(w.second);
      else
        r.GetStream() << w.second;
    }
    EXPECT_EQ(c.body, r.GetBody());
    EXPECT_EQ(c.body, r.TakeBody());
    EXPECT_EQ("", r.GetBody());
    r.WriteBody("again");
    EXPECT_EQ("again", r.GetBody());
  }
}

}  // namespace
