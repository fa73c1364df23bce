#pragma once
// The HTTP server frame: a server object with its routes (regular
// expressions over the request target, first match wins), the request
// handlers it owns, the per-request response, the HTTP listener
// (tcPocoHTTPServer) and the manager that knows every running server.
//
// A handler gets the request target as received (path and query, still
// percent-encoded), the headers and, for a POST, the body. It writes its
// reply into the response's body stream; the frame sends the reply once the
// handler has returned, with its length, so connections are kept alive.
//
// The listener reads requests on one event thread (epoll) and hands only
// complete requests to its worker threads, so slow or idle connections hold
// no worker. It bounds the time a request's head and body may take, the
// size of both, the bodies of anyone's requests together, and the
// connections per address and in all.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct tsServerRequest {
  std::string method;    // "GET", "POST", ...
  std::string target;    // path and query as received
  std::string body;      // POST body (empty for GET)
  bool post = false;
  std::string peer;      // the client's address ("host:port")
  std::string peerHost;  // the client's address alone
  // Header names in lower case, values trimmed, in the order received.
  std::vector<std::pair<std::string, std::string>> headers;
  // The first header of that name (lower case), or null.
  const std::string* Header(const std::string& name) const;
};

// One reply. Settings first, then the body.
class tcServerResponse {
 public:
  virtual ~tcServerResponse() = default;
  virtual std::ostream& GetStream() = 0;
  // Writes these bytes after what the stream holds, as the stream would; a
  // response that can keeps them without a copy.
  virtual void WriteBody(std::string body) { GetStream().write(body.data(), (std::streamsize)body.size()); }
  virtual void SetChunked(bool chunked) = 0;
  virtual void SetContentLength(int64_t length) = 0;
  virtual void SetContentType(const std::string& type) = 0;
  // HTTP status (200 unless set).
  virtual void SetStatus(int status) = 0;
};

// A response that keeps everything in memory (the frame's own, and tests').
class tcBufferedServerResponse : public tcServerResponse {
 public:
  std::ostream& GetStream() override { return m_Body; }
  void SetChunked(bool chunked) override { m_bChunked = chunked; }
  void SetContentLength(int64_t length) override { m_nContentLength = length; }
  void SetContentType(const std::string& type) override { m_sContentType = type; }
  void SetStatus(int status) override { m_nStatus = status; }

  void WriteBody(std::string body) override {
    if (m_Body.tellp() > 0)
      m_Body.write(body.data(), (std::streamsize)body.size());
    else if (m_sBody.empty())
      m_sBody = std::move(body);
    else
      m_sBody += body;
  }

  std::string GetBody() const { return m_sBody + m_Body.str(); }
  // The body, moved out; the response is left without one.
  std::string TakeBody() {
    std::string body = std::move(m_sBody);
    body += m_Body.str();
    ClearBody();
    return body;
  }
  void ClearBody() {
    m_sBody.clear();
    m_Body.str(std::string());
  }
  const std::string& GetContentType() const { return m_sContentType; }
  int GetStatus() const { return m_nStatus; }
  int64_t GetContentLength() const { return m_nContentLength; }

 private:
  std::string m_sBody;  // written whole (WriteBody), before the stream's
  std::ostringstream m_Body;
  std::string m_sContentType;
  int m_nStatus = 200;
  int64_t m_nContentLength = -1;
  bool m_bChunked = false;
};

class tcServerRequestHandler {
 public:
  virtual ~tcServerRequestHandler() = default;
  // True when the request was answered.
  virtual bool handleRequest(const tsServerRequest& request, tcServerResponse* response) = 0;
};

class tcServer {
 public:
  tcServer() = default;
  virtual ~tcServer();
  tcServer(const tcServer&) = delete;
  tcServer& operator=(const tcServer&) = delete;

  virtual void StopServer() { m_bStopping = true; }
  virtual void StartServer() { m_bStopping = false; }
  virtual bool IsStopping() const { return m_bStopping; }
  // Called by the listener for every request.
  virtual bool handleRequest(const tsServerRequest& request, tcServerResponse* response);
  // Takes ownership. Pattern: an ECMAScript regular expression searched in
  // the target ("" takes everything). Add routes before the listener starts.
  virtual void AddRequestHandler(const std::string& pattern, tcServerRequestHandler* handler);
  virtual void DeleteAllRequestHandlers();

  // Offers the request to the first route whose pattern matches; false when
  // none does.
  bool TryHandleRequest(const tsServerRequest& request, tcServerResponse* response);

  // The longest body taken for a request with this head (method, target,
  // headers; no body yet), asked on the listener's event thread before the
  // body is read: larger ones are refused at once. Keep it quick.
  virtual size_t MaxBody(const tsServerRequest& head) const {
    (void)head;
    return kMaxBodyDefault;
  }
  // A few MiB: any request of anyone.
  static constexpr size_t kMaxBodyDefault = 4u << 20;

  // The memory a complete request (head and body, nothing run yet) will
  // take while it runs, as a rough upper estimate in bytes; 0 for a light
  // one. Heavy requests run a few at a time within the listener's memory
  // budget (tsListenerLimits). The frame's estimate covers reading the
  // parameters; a server adds what its expensive routes build.
  virtual size_t RequestCost(const tsServerRequest& request) const { return ParseCost(request); }
  // The frame's part: bodies and targets above kLightRequestBytes, counted
  // as the text and the tree read from it may grow.
  static size_t ParseCost(const tsServerRequest& request);
  static constexpr size_t kLightRequestBytes = 16u << 10;

 private:
  struct tsRoute {
    std::regex pattern;
    // Patterns that are a plain "^text" or "^text$" are compared as text.
    bool literal = false;
    bool anchoredEnd = false;
    std::string text;
    std::unique_ptr<tcServerRequestHandler> handler;
  };
  std::vector<tsRoute> m_Routes;
  bool m_bStopping = false;
};

// What the listener allows. The defaults are the document server's.
struct tsListenerLimits {
  size_t maxHeadBytes = 64u << 10;  // request line and headers
  size_t maxTargetBytes = 16u << 10;
  size_t maxHeaders = 100;
  // From a request's first byte to the end of its head.
  std::chrono::milliseconds headTime{10000};
  // A connection with no request under way (new, or between requests).
  std::chrono::milliseconds idleTime{15000};
  // A body may take bodyTime, and one more second per bodyBytesPerSecond.
  std::chrono::milliseconds bodyTime{30000};
  size_t bodyBytesPerSecond = 64u << 10;
  // Sending a reply the client does not take.
  std::chrono::milliseconds sendTime{30000};
  // Connections at once: at most this, and at most what the descriptors
  // allow (tConnectionCap). A new connection past either cap, or past
  // maxPerAddress for its address, takes the place of the oldest one of
  // the address holding most (its own, past maxPerAddress) that no worker
  // is running: idle, slow or not reading its reply. Only when every one
  // of them is running is the newcomer answered 503 and closed.
  int maxConnections = 2048;
  int maxPerAddress = 128;
  // The bodies of requests taken at the limit for anyone (a body limit of
  // at most tcServer::kMaxBodyDefault) together, as they arrive: a request
  // whose body would pass it is answered 503 and closed, so slow senders
  // of large bodies do not hold the memory of many.
  size_t maxGuestBodyBytes = 64u << 20;
  // Heavy requests (tcServer::RequestCost above 0) run at most maxHeavy at
  // once, and only while their costs and the replies being sent (those
  // above kLightRequestBytes) stay within memoryBudget together; one that
  // alone passes the budget runs alone. The others wait, holding no worker,
  // in the order they came, at most maxHeavyWaiting of them and each at
  // most heavyWaitTime; past either they are answered 503; one whose
  // client hangs up leaves the queue and never runs. Memory is given
  // back to the system when the last heavy request ends.
  int maxHeavy = 4;
  size_t memoryBudget = 512u << 20;
  size_t maxHeavyWaiting = 256;
  std::chrono::milliseconds heavyWaitTime{30000};
  int workers = 32;
  size_t maxQueued = 1024;  // complete requests waiting for a worker
  int maxRequestsPerConnection = 10000;
};

// Descriptors kept for the rest of the process (files a save writes,
// database connections, logs) when the connection cap is derived from the
// descriptor limit.
constexpr int kReservedDescriptors = 256;
// The connection cap for a descriptor limit: the wanted cap, but no more
// than the limit less the reserve (that at least 16).
int tConnectionCap(int wanted, long long descriptorLimit);
// Raises the process's soft limit of open descriptors to its hard limit;
// the soft limit afterwards.
long long tRaiseDescriptorLimit();

// The HTTP listener of one server.
class tcPocoHTTPServer {
 public:
  // Port 0 takes a free port (see GetPort after the start). The address is
  // the one to listen on ("" for every interface).
  tcPocoHTTPServer(tcServer* server, int port, const std::string& address = std::string(),
                   const tsListenerLimits& limits = tsListenerLimits());
  ~tcPocoHTTPServer();
  tcPocoHTTPServer(const tcPocoHTTPServer&) = delete;
  tcPocoHTTPServer& operator=(const tcPocoHTTPServer&) = delete;

  // False when the port cannot be bound.
  bool StartServer();
  void StopServer();
  bool IsRunning() const;
  // The port listened on (the configured one before the start).
  int GetPort() const;
  // The port the server was created with.
  int GetConfiguredPort() const { return m_nPort; }

  // The address listened on ("" for every interface).
  const std::string& GetAddress() const { return m_sAddress; }
  // Connections open now (for tests and status).
  int GetNumConnections() const;
  // Of them, those no worker holds that wait for a request to begin: the
  // ones a newcomer past a cap may take the place of (for tests).
  int GetWaitingConnections() const;
  // The bytes of bodies counted against maxGuestBodyBytes now (for tests).
  size_t GetGuestBodyBytes() const;
  // The connection cap in force (see tsListenerLimits; 0 when stopped).
  int GetConnectionCap() const;
  // Heavy requests running and waiting now, and the bytes counted against
  // the memory budget (for tests and status).
  int GetHeavyRunning() const;
  size_t GetHeavyWaiting() const;
  size_t GetBudgetBytes() const;

  // Longest body any server takes (after authentication, see MaxBody).
  static constexpr size_t kMaxBody = 64u << 20;
  // From the first start on, the process's heap arenas keep at most this
  // much free at their tops, and blocks of it and more come from the
  // system (tBoundHeapArenas): the workers' memory goes back after heavy
  // requests.
  static constexpr size_t kHeapArenaBytes = 4u << 20;

  struct tsImpl;

 private:
  std::unique_ptr<tsImpl> m_pImpl;
  tcServer* m_pServer;
  int m_nPort;
  std::string m_sAddress;
  tsListenerLimits m_Limits;
};

// Every running server, of either kind.
class tcServerManager {
 public:
  void AddServer(tcServer* server);
  void RemoveServer(tcServer* server);
  // Tells every server to stop (each stays registered).
  void StopAll();
  int GetNumServers() const;

 private:
  mutable std::mutex m_Mutex;
  std::vector<tcServer*> m_Servers;
};
