#pragma once
// The HTTP server frame: a server object with its routes (regular
// expressions over the request target, first match wins), the request
// handlers it owns, the per-request response, the HTTP listener
// (tcPocoHTTPServer, over Poco::Net) and the manager that knows every
// running server.
//
// A handler gets the request target as received (path and query, still
// percent-encoded) and, for a POST, the body. It writes its reply into the
// response's body stream; the frame sends the reply once the handler has
// returned, with its length, so connections are kept alive.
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
  std::string target;  // path and query as received
  std::string body;    // POST body (empty for GET)
  bool post = false;
  std::string peer;    // the client's address ("host:port")
};

// One reply. Settings first, then the body.
class tcServerResponse {
 public:
  virtual ~tcServerResponse() = default;
  virtual std::ostream& GetStream() = 0;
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

  std::string GetBody() const { return m_Body.str(); }
  void ClearBody() { m_Body.str(std::string()); }
  const std::string& GetContentType() const { return m_sContentType; }
  int GetStatus() const { return m_nStatus; }
  int64_t GetContentLength() const { return m_nContentLength; }

 private:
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

// The HTTP listener of one server.
class tcPocoHTTPServer {
 public:
  // Port 0 takes a free port (see GetPort after the start). The address is
  // the one to listen on ("" for every interface).
  tcPocoHTTPServer(tcServer* server, int port, const std::string& address = std::string());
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

  // Connections served at once (each kept-alive connection holds a thread).
  static const int kMaxThreads = 256;
  // Longest POST body accepted (bytes).
  static const size_t kMaxBody = 256u << 20;

 private:
  struct tsImpl;
  std::unique_ptr<tsImpl> m_pImpl;
  tcServer* m_pServer;
  int m_nPort;
  std::string m_sAddress;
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
