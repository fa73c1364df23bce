#include "network/ServerFrame.h"

#include <algorithm>
#include <thread>

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/StreamCopier.h>
#include <Poco/ThreadPool.h>

#include "fendcore/log/Log.h"

// ---------------------------------------------------------------- server

tcServer::~tcServer() { DeleteAllRequestHandlers(); }

bool tcServer::handleRequest(const tsServerRequest& request, tcServerResponse* response) {
  return TryHandleRequest(request, response);
}

void tcServer::AddRequestHandler(const std::string& pattern, tcServerRequestHandler* handler) {
  tsRoute route;
  route.pattern = std::regex(pattern, std::regex::ECMAScript);
  route.handler.reset(handler);
  // "^" and text without special characters, "\?" standing for "?", and
  // perhaps a final "$".
  if (pattern.empty()) {
    route.literal = true;  // every target
  } else if (pattern.size() > 1 && pattern[0] == '^') {
    std::string text;
    bool plain = true;
    size_t end = pattern.size();
    if (pattern.back() == '$') {
      route.anchoredEnd = true;
      --end;
    }
    for (size_t i = 1; i < end && plain; ++i) {
      char c = pattern[i];
      if (c == '\\' && i + 1 < end && pattern[i + 1] == '?') {
        text += '?';
        ++i;
      } else if (std::string(".[]{}()*+?|^$\\").find(c) != std::string::npos) {
        plain = false;
      } else {
        text += c;
      }
    }
    route.literal = plain;
    route.text = text;
  }
  m_Routes.push_back(std::move(route));
}

void tcServer::DeleteAllRequestHandlers() { m_Routes.clear(); }

bool tcServer::TryHandleRequest(const tsServerRequest& request, tcServerResponse* response) {
  const std::string& t = request.target;
  for (auto& route : m_Routes) {
    bool match = route.literal ? (route.anchoredEnd ? t == route.text : t.compare(0, route.text.size(), route.text) == 0)
                               : std::regex_search(t, route.pattern);
    if (match) return route.handler->handleRequest(request, response);
  }
  return false;
}

// ---------------------------------------------------------------- listener

namespace {

// Reads the request, lets the server answer into a buffer, then sends the
// buffer with its length. Nothing a handler throws leaves this object.
class tcFrameRequestHandler : public Poco::Net::HTTPRequestHandler {
 public:
  explicit tcFrameRequestHandler(tcServer* server) : m_pServer(server) {}

  void handleRequest(Poco::Net::HTTPServerRequest& req, Poco::Net::HTTPServerResponse& resp) override {
    tsServerRequest request;
    request.target = req.getURI();
    request.post = req.getMethod() == Poco::Net::HTTPRequest::HTTP_POST;
    request.peer = req.clientAddress().toString();
    tcBufferedServerResponse reply;
    bool handled = false;
    if (request.post) {
      if (req.hasContentLength() && req.getContentLength64() > (Poco::Int64)tcPocoHTTPServer::kMaxBody) {
        Answer(resp, 413, "text/plain", "Request body too large");
        return;
      }
      try {
        std::istream& in = req.stream();
        char buf[65536];
        while (in.read(buf, sizeof buf) || in.gcount() > 0) {
          request.body.append(buf, (size_t)in.gcount());
          if (request.body.size() > tcPocoHTTPServer::kMaxBody) {
            Answer(resp, 413, "text/plain", "Request body too large");
            return;
          }
        }
      } catch (...) {
        return;  // the connection broke while reading
      }
    }
    try {
      handled = m_pServer->handleRequest(request, &reply);
    } catch (const std::exception& e) {
      kwLogError(L"Server request failed: %hs", e.what());
      Answer(resp, 500, "text/plain", "Internal server error");
      return;
    } catch (...) {
      kwLogError(L"Server request failed");
      Answer(resp, 500, "text/plain", "Internal server error");
      return;
    }
    if (!handled) {
      Answer(resp, 404, "text/plain", "Not found");
      return;
    }
    std::string body = reply.GetBody();
    resp.setStatus((Poco::Net::HTTPResponse::HTTPStatus)reply.GetStatus());
    if (!reply.GetContentType().empty()) resp.setContentType(reply.GetContentType());
    resp.setContentLength64((Poco::Int64)body.size());
    try {
      resp.sendBuffer(body.data(), body.size());
    } catch (...) {
      // The client went away.
    }
  }

 private:
  static void Answer(Poco::Net::HTTPServerResponse& resp, int status, const char* type, const std::string& body) {
    try {
      resp.setStatus((Poco::Net::HTTPResponse::HTTPStatus)status);
      resp.setContentType(type);
      resp.setContentLength64((Poco::Int64)body.size());
      resp.sendBuffer(body.data(), body.size());
    } catch (...) {
    }
  }
  tcServer* m_pServer;
};

class tcFrameHandlerFactory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  explicit tcFrameHandlerFactory(tcServer* server) : m_pServer(server) {}
  Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
    return new tcFrameRequestHandler(m_pServer);
  }

 private:
  tcServer* m_pServer;
};

}  // namespace

struct tcPocoHTTPServer::tsImpl {
  // A pool of the server's own: every kept-alive connection holds a thread.
  std::unique_ptr<Poco::ThreadPool> pool;
  std::unique_ptr<Poco::Net::HTTPServer> server;
  int port = 0;
};

tcPocoHTTPServer::tcPocoHTTPServer(tcServer* server, int port, const std::string& address)
    : m_pImpl(new tsImpl), m_pServer(server), m_nPort(port), m_sAddress(address) {}

tcPocoHTTPServer::~tcPocoHTTPServer() { StopServer(); }

bool tcPocoHTTPServer::StartServer() {
  if (m_pImpl->server) return true;
  if (m_nPort < 0 || m_nPort > 65535) return false;
  try {
    Poco::Net::SocketAddress at = m_sAddress.empty()
                                      ? Poco::Net::SocketAddress((Poco::UInt16)m_nPort)
                                      : Poco::Net::SocketAddress(m_sAddress, (Poco::UInt16)m_nPort);
    Poco::Net::ServerSocket socket;
    socket.bind(at, false);  // no address reuse: a port in use is refused
    socket.listen(256);
    auto* params = new Poco::Net::HTTPServerParams;
    params->setMaxThreads(kMaxThreads);
    params->setMaxQueued(1024);
    params->setKeepAlive(true);
    params->setMaxKeepAliveRequests(0);  // unlimited
    params->setKeepAliveTimeout(Poco::Timespan(15, 0));
    params->setTimeout(Poco::Timespan(30, 0));
    m_pImpl->port = socket.address().port();
    if (!m_pImpl->pool) m_pImpl->pool.reset(new Poco::ThreadPool(2, kMaxThreads, 60));
    m_pImpl->server.reset(
        new Poco::Net::HTTPServer(new tcFrameHandlerFactory(m_pServer), *m_pImpl->pool, socket, params));
    m_pImpl->server->start();
    m_pServer->StartServer();
    return true;
  } catch (const Poco::Exception& e) {
    kwLogError(L"HTTP server on port %d: %hs", m_nPort, e.displayText().c_str());
  } catch (const std::exception& e) {
    kwLogError(L"HTTP server on port %d: %hs", m_nPort, e.what());
  }
  m_pImpl->server.reset();
  return false;
}

void tcPocoHTTPServer::StopServer() {
  if (!m_pImpl->server) return;
  m_pServer->StopServer();
  try {
    m_pImpl->server->stopAll(true);
  } catch (...) {
  }
  m_pImpl->server.reset();
}

bool tcPocoHTTPServer::IsRunning() const { return m_pImpl->server != nullptr; }

int tcPocoHTTPServer::GetPort() const { return m_pImpl->server ? m_pImpl->port : m_nPort; }

// ---------------------------------------------------------------- manager

void tcServerManager::AddServer(tcServer* server) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (server && std::find(m_Servers.begin(), m_Servers.end(), server) == m_Servers.end()) m_Servers.push_back(server);
}

void tcServerManager::RemoveServer(tcServer* server) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Servers.erase(std::remove(m_Servers.begin(), m_Servers.end(), server), m_Servers.end());
}

void tcServerManager::StopAll() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (tcServer* s : m_Servers) s->StopServer();
}

int tcServerManager::GetNumServers() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return (int)m_Servers.size();
}
