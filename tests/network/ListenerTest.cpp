// The HTTP listener on loopback with small limits: requests as clients send
// them (chunks, "Expect", several on one connection), malformed and
// oversized ones, slow and idle connections, and the caps per address.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "network/ServerFrame.h"

namespace {

// Answers "<method> <target> <body size>:<first 16 bytes of the body>".
class tcEchoServer : public tcServer {
 public:
  tcEchoServer() {
    struct tcEcho : tcServerRequestHandler {
      bool handleRequest(const tsServerRequest& r, tcServerResponse* out) override {
        out->SetContentType("text/plain");
        out->GetStream() << r.method << ' ' << r.target << ' ' << r.body.size() << ':' << r.body.substr(0, 16);
        return true;
      }
    };
    AddRequestHandler("^/", new tcEcho);
  }
  size_t MaxBody(const tsServerRequest&) const override { return maxBody; }
  size_t maxBody = 1024;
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

TEST_F(ListenerTest, ConnectionsPerAddressAndInAllAreCapped) {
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
  // A fifth from the same address is turned away; another address is served.
  tcRawClient fifth(m_port, "127.0.0.2");
  EXPECT_EQ(503, tcRawClient::Status(fifth.ReadResponse()));
  EXPECT_TRUE(fifth.WaitClosed());
  tcRawClient other(m_port, "127.0.0.3");
  other.Send("GET /b HTTP/1.1\r\n\r\n");
  EXPECT_EQ(200, tcRawClient::Status(other.ReadResponse()));
  // Six in all: a seventh from a third address is turned away too.
  tcRawClient sixth(m_port, "127.0.0.4");
  sixth.Send("GET /c HTTP/1.1\r\n\r\n");
  EXPECT_EQ(200, tcRawClient::Status(sixth.ReadResponse()));
  tcRawClient seventh(m_port, "127.0.0.5");
  EXPECT_EQ(503, tcRawClient::Status(seventh.ReadResponse()));
  // A closed connection frees its place (once the server has seen the close).
  held.pop_back();
  std::string r;
  for (int attempt = 0; attempt < 100 && tcRawClient::Status(r) != 200; ++attempt) {
    if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    tcRawClient again(m_port, "127.0.0.2");
    again.Send("GET /d HTTP/1.1\r\n\r\n");
    r = again.ReadResponse();
  }
  EXPECT_EQ(200, tcRawClient::Status(r)) << "the place of a closed connection was not given back within 5 s";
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
