/*
 * Routes requests to handlers and keeps a list of servers. Adding a route compiles its pattern
 * and, where the pattern is simple enough, also stores it as plain text; a request then walks the
 * routes in the order added, and the first match decides. The route list has no lock, so fill it
 * before requests arrive and don't clear it while they run. The server list is guarded by a mutex
 * and doesn't own its servers.
 */
#include "network/ServerFrame.h"

#include <algorithm>

// ---------------------------------------------------------------- request

const std::string* tsServerRequest::Header(const std::string& name) const {
  for (const auto& h : headers)
    if (h.first == name) return &h.second;
  return nullptr;
}

// ---------------------------------------------------------------- server

size_t tcServer::ParseCost(const tsServerRequest& request) {
  const size_t bytes = request.body.size() + request.target.size();
  if (bytes <= kLightRequestBytes) return 0;
  // Read into wide text, copied a few times on the way (parameters,
  // results, the reply); every value a node of the tree of some hundred
  // bytes, however short its text. Parameters hold 200,000 values at most.
  const size_t values = std::min<size_t>(bytes / 2, 200000);
  // A 100,000-byte body with an empty target counts as 50,000 values: 3,200,000 + 35,000,000 =
  // 38,200,000. From 400,000 bytes on, only the first term grows.
  return bytes * 32 + values * 700;
}

tcServer::~tcServer() { DeleteAllRequestHandlers(); }

bool tcServer::handleRequest(const tsServerRequest& request, tcServerResponse* response) {
  return TryHandleRequest(request, response);
}

void tcServer::AddRequestHandler(const std::string& pattern, tcServerRequestHandler* handler) {
  tsRoute route;
  route.pattern = std::regex(pattern, std::regex::ECMAScript);
  route.handler.reset(handler);
  // "^" and text without special characters, "\?" and "\." standing for
  // "?" and ".", and perhaps a final "$": compared as text.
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
    // "^/a\.b$" becomes the text "/a.b", compared whole. An unescaped special character or any
    // other escape ends the loop and leaves the route to the regex.
    for (size_t i = 1; i < end && plain; ++i) {
      char c = pattern[i];
      if (c == '\\' && i + 1 < end && (pattern[i + 1] == '?' || pattern[i + 1] == '.')) {
        text += pattern[i + 1];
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
    // A target shorter than the text compares unequal; an empty text without the end anchor
    // matches every target.
    bool match = route.literal ? (route.anchoredEnd ? t == route.text : t.compare(0, route.text.size(), route.text) == 0)
                               : std::regex_search(t, route.pattern);
    // A false from the handler is final: later routes are not tried.
    if (match) return route.handler->handleRequest(request, response);
  }
  return false;
}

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
  // The mutex is held here, so a StopServer that called back into this manager would deadlock.
  for (tcServer* s : m_Servers) s->StopServer();
}

int tcServerManager::GetNumServers() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return (int)m_Servers.size();
}
