// The listener of tcPocoHTTPServer (see ServerFrame.h). Its worker threads
// all wait on one epoll set; the one woken for a connection reads what is
// there without blocking and, once a request is complete, runs it and sends
// the reply itself, then hands the connection back to the set. A
// connection waiting for bytes is only an entry of the set, so slow and
// idle clients hold no thread. Every event disarms its connection until
// it is handed back (EPOLLONESHOT), so one thread at a time works on it; a
// housekeeping thread ends connections past their time.
//
// Heavy requests (tcServer::RequestCost) run a few at a time within a
// memory budget; the others wait in a queue, holding no worker, and a
// worker that finishes one (or is woken for the queue) runs the next.
// A new connection past a cap takes the place of the oldest connection no
// worker runs (fair admission), so a flood of slow or idle connections
// from one place does not lock the others out.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <malloc.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "fendcore/base/JsonWrite.h"
#include "fendcore/base/System.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "network/ServedGate.h"
#include "network/ServerFrame.h"

// Named rather than anonymous: a class declared in a header holds these
// types as fields.
namespace http_listener_detail {

typedef std::chrono::steady_clock tClock;

enum class teState {
  Head,   // reading a request's head (or waiting for one)
  Body,   // reading its body
  Busy,   // with a worker
  Write,  // sending the rest of a reply
  Drain,  // reply sent, the connection closes: input is read and dropped
  Queued, // a complete heavy request waiting for its turn
};

enum class teChunk { Size, Data, DataEnd, Trailer };

struct tsConn {
  std::mutex mutex;      // held by the thread working on the connection
  bool closed = false;
  uint64_t id = 0;
  int fd = -1;
  std::string peer, peerHost;
  teState state = teState::Head;
  std::string in;  // received, not yet taken
  tClock::time_point deadline;
  bool started = false;  // a byte of the current request has arrived
  int served = 0;

  tsServerRequest request;
  size_t bodyLimit = 0;
  size_t contentLength = 0;
  bool chunked = false;
  teChunk chunk = teChunk::Size;
  size_t chunkLeft = 0;
  size_t trailerBytes = 0;
  bool guest = false;   // the body counts against maxGuestBodyBytes
  size_t counted = 0;   // of it, counted so far
  bool keepAlive = true;
  bool headOnly = false;
  bool peerEnded = false;  // the client has closed its side (it may still read)
  bool http10 = false;     // the request is HTTP/1.0 (no interim answer)
  bool probed = false;     // the waiting request's interim answer went out

  std::string out;  // reply being sent
  size_t outPos = 0;
  bool closeAfterOut = false;
  size_t replyCounted = 0;  // of out, counted against the memory budget

  bool admitted = false;  // the complete request may run (heavy: its turn came)
  size_t heavyCost = 0;   // what its run holds of the memory budget
};

const char* Reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
  }
  return status < 300 ? "OK" : status < 500 ? "Bad Request" : "Internal Server Error";
}

std::string Compose(int status, const std::string& type, const std::string& body, bool keepAlive, bool headOnly) {
  std::string out;
  out.reserve(body.size() + 160);
  out += "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  if (!type.empty()) out += "Content-Type: " + type + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += keepAlive ? "Connection: Keep-Alive\r\n\r\n" : "Connection: close\r\n\r\n";
  if (!headOnly) out += body;
  return out;
}

// An answer of the frame itself, as JSON the servers' clients read as a
// failed call. Its text is the user's to read, in the interface language.
std::string FrameAnswerText(int status, const std::wstring& info) {
  std::wstring body = L"{\"error\":{\"ErrorInfo\":";
  tAppendJSONString(info, body);
  body += L"},\"id\":\"unused\"}";
  return Compose(status, "application/json", tToUTF8(body), false, false);
}

// key: the catalogue's key of the answer's text.
std::string FrameAnswer(int status, const char* key) { return FrameAnswerText(status, loc::Tr(key)); }

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

bool HasToken(const std::string& list, const char* token) {
  std::string l = Lower(list);
  size_t start = 0;
  while (start <= l.size()) {
    size_t comma = l.find(',', start);
    if (Trim(l.substr(start, comma == std::string::npos ? std::string::npos : comma - start)) == token) return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

// Sends what the socket takes now; false when the connection broke.
bool SendSome(int fd, const std::string& out, size_t& pos) {
  while (pos < out.size()) {
    ssize_t n = send(fd, out.data() + pos, out.size() - pos, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      pos += (size_t)n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return true;
    } else {
      return false;
    }
  }
  return true;
}

void Address(const sockaddr* sa, socklen_t len, std::string& host, std::string& full) {
  char h[NI_MAXHOST] = "", p[NI_MAXSERV] = "";
  if (getnameinfo(sa, len, h, sizeof h, p, sizeof p, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    host = full = "?";
    return;
  }
  host = h;
  // An IPv4 client of a dual-stack socket counts as its IPv4 address.
  if (host.compare(0, 7, "::ffff:") == 0 && host.find('.') != std::string::npos) host = host.substr(7);
  full = host.find(':') != std::string::npos ? "[" + host + "]:" + p : host + ":" + p;
}

// Whether a listening address is this machine's loopback (127.0.0.0/8,
// ::1, "localhost").
bool IsLoopbackAddress(const std::string& address) {
  const std::string a = Lower(address);
  if (a == "localhost" || a == "::1" || a == "[::1]") return true;
  in_addr v4{};
  return inet_pton(AF_INET, a.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

// Whether a request's Host header names this machine's loopback, with or
// without a port: "localhost" and names under it, 127.0.0.0/8, [::1]. A
// page of another site whose name was made to resolve to 127.0.0.1 (DNS
// rebinding) names that site here, which is how a server that listens on
// loopback only tells it from the user's own clients.
bool HostNamesLoopback(const std::string& value) {
  std::string host = Lower(value);
  if (!host.empty() && host[0] == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos) return false;
    const std::string rest = host.substr(close + 1);
    if (!rest.empty() && (rest[0] != ':' || rest.find_first_not_of("0123456789", 1) != std::string::npos))
      return false;
    return host.substr(1, close - 1) == "::1";
  }
  const size_t colon = host.find(':');
  if (colon != std::string::npos) {
    if (host.find_first_not_of("0123456789", colon + 1) != std::string::npos) return false;
    host.resize(colon);
  }
  if (!host.empty() && host.back() == '.') host.pop_back();  // the fully qualified form
  const std::string local = "localhost";
  if (host == local || host == "localhost.localdomain") return true;
  if (host.size() > local.size() + 1 && host.compare(host.size() - local.size() - 1, std::string::npos, "." + local) == 0)
    return true;
  return IsLoopbackAddress(host);
}

}  // namespace http_listener_detail
using namespace http_listener_detail;


struct tcPocoHTTPServer::tsImpl {
  typedef std::shared_ptr<tsConn> tConn;

  tcServer* server = nullptr;
  tsListenerLimits limits;
  bool loopbackOnly = false;  // requests must name this machine's loopback
  int listenFd = -1, epollFd = -1, wakeFd = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::vector<std::thread> workers;
  std::thread housekeeper;

  // The connections; a thread keeps its own reference while it works on one.
  std::mutex mapMutex;
  std::unordered_map<uint64_t, tConn> conns;
  std::unordered_map<std::string, int> perAddress;
  uint64_t nextID = 1;
  std::atomic<int> numConns{0};
  std::atomic<size_t> guestBodyBytes{0};
  int connCap = 0;  // connections at once (tConnectionCap)
  // Held so that a connection can still be refused politely when no
  // descriptor is left.
  int spareFd = -1;
  // Heavy requests: running, waiting (id and cost, in order) and the bytes
  // they and the large replies being sent hold of the memory budget.
  std::mutex admitMutex;
  int heavyRunning = 0;
  size_t reserved = 0;
  size_t replyBytes = 0;
  std::deque<std::pair<uint64_t, size_t>> waiting;
  std::atomic<size_t> numWaiting{0};
  std::atomic<bool> dispatchWanted{false};
  int dispatchFd = -1;  // wakes a worker for the queue
  // Accepting pauses for a moment when no descriptor is left.
  std::atomic<bool> accepting{true};
  std::atomic<int64_t> resumeAcceptAt{0};
  std::mutex refusalMutex;
  tClock::time_point lastRefusalLog, lastEvictionLog;
  long refused = 0, evicted = 0;

  static constexpr uint64_t kListenKey = 0;
  static constexpr uint64_t kWakeKey = UINT64_MAX;
  static constexpr uint64_t kDispatchKey = UINT64_MAX - 1;

  // ------------------------------------------------------------ the set

  void Arm(tsConn& c, uint32_t events) {
    epoll_event ev{};
    ev.events = events | EPOLLONESHOT;
    ev.data.u64 = c.id;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &ev);
  }

  void ArmListener() {
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.u64 = kListenKey;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &ev);
  }

  // Under the connection's mutex.
  void Close(tsConn& c) {
    if (c.closed) return;
    c.closed = true;
    Uncount(c);
    UncountReply(c);
    if (c.state == teState::Queued) RemoveWaiting(c.id);
    epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
    close(c.fd);
    std::lock_guard<std::mutex> lock(mapMutex);
    auto a = perAddress.find(c.peerHost);
    if (a != perAddress.end() && --a->second <= 0) perAddress.erase(a);
    conns.erase(c.id);
    numConns = (int)conns.size();
  }

  void NoteRefusal(const char* why) {
    std::lock_guard<std::mutex> lock(refusalMutex);
    ++refused;
    auto now = tClock::now();
    if (now - lastRefusalLog < std::chrono::seconds(10)) return;
    lastRefusalLog = now;
    kwLog(L"HTTP server on port %d: %ld connections refused (%hs)", port, refused, why);
    refused = 0;
  }

  void NoteEviction() {
    std::lock_guard<std::mutex> lock(refusalMutex);
    ++evicted;
    auto now = tClock::now();
    if (now - lastEvictionLog < std::chrono::seconds(10)) return;
    lastEvictionLog = now;
    kwLog(L"HTTP server on port %d: %ld idle or slow connections closed for new ones", port, evicted);
    evicted = 0;
  }

  // Under mapMutex: the oldest connection that no worker holds and that is
  // idle, slow, sending or closing, of the address (null: of the address
  // holding most, then of any), its mutex held in lock; null when none.
  tConn PickVictimLocked(const std::string* address, std::unique_lock<std::mutex>& lock) {
    std::string top;
    if (!address) {
      int most = 0;
      for (const auto& kv : perAddress)
        if (kv.second > most) {
          most = kv.second;
          top = kv.first;
        }
    }
    const std::string& wanted = address ? *address : top;
    std::vector<tConn> first, rest;
    for (const auto& kv : conns) (kv.second->peerHost == wanted ? first : rest).push_back(kv.second);
    auto older = [](const tConn& a, const tConn& b) { return a->id < b->id; };
    std::sort(first.begin(), first.end(), older);
    if (!address) std::sort(rest.begin(), rest.end(), older);
    for (const std::vector<tConn>* list : {&first, &rest}) {
      if (address && list == &rest) break;
      for (const tConn& c : *list) {
        std::unique_lock<std::mutex> own(c->mutex, std::try_to_lock);
        if (!own.owns_lock() || c->closed || c->state == teState::Busy || c->state == teState::Queued) continue;
        lock = std::move(own);
        return c;
      }
    }
    return tConn();
  }

  // Answers one waiting client 503 with the spare descriptor's place;
  // false when there is no spare, or no client took it.
  bool RefuseWithSpare() {
    if (spareFd < 0) return false;
    close(spareFd);
    spareFd = -1;
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      const std::string busy = FrameAnswer(503, "SERVER_FRAME_TOO_MANY_CONNECTIONS");
      size_t pos = 0;
      SendSome(fd, busy, pos);
      close(fd);
    }
    spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    return fd >= 0 && spareFd >= 0;
  }

  // ------------------------------------------------------------ heavy requests

  // Under admitMutex: whether a heavy request of that cost may start now.
  // One always may when none runs.
  bool CanRunLocked(size_t cost) const {
    if (heavyRunning >= std::max(1, limits.maxHeavy)) return false;
    return heavyRunning == 0 || reserved + replyBytes + cost <= limits.memoryBudget;
  }

  // 1: the request runs now; 0: it waits its turn; -1: too many wait.
  int Admit(tsConn& c, size_t cost) {
    std::lock_guard<std::mutex> lock(admitMutex);
    if (waiting.empty() && CanRunLocked(cost)) {
      ++heavyRunning;
      reserved += cost;
      c.heavyCost = cost;
      c.admitted = true;
      return 1;
    }
    if (waiting.size() >= limits.maxHeavyWaiting) return -1;
    waiting.emplace_back(c.id, cost);
    numWaiting = waiting.size();
    c.state = teState::Queued;
    c.deadline = tClock::now() + limits.heavyWaitTime;
    return 0;
  }

  void RemoveWaiting(uint64_t id) {
    std::lock_guard<std::mutex> lock(admitMutex);
    for (auto it = waiting.begin(); it != waiting.end(); ++it)
      if (it->first == id) {
        waiting.erase(it);
        break;
      }
    numWaiting = waiting.size();
    dispatchWanted = true;
  }

  // A heavy request's run ended: its cost is free again, and the memory
  // of the last one goes back to the system.
  void ReleaseHeavy(size_t cost) {
    bool last;
    {
      std::lock_guard<std::mutex> lock(admitMutex);
      --heavyRunning;
      reserved -= std::min(reserved, cost);
      last = heavyRunning == 0 && waiting.empty();
    }
    dispatchWanted = true;
    if (last) malloc_trim(0);
  }

  void CountReply(tsConn& c) {
    if (c.out.size() <= tcServer::kLightRequestBytes) return;
    c.replyCounted = c.out.size();
    std::lock_guard<std::mutex> lock(admitMutex);
    replyBytes += c.replyCounted;
  }

  void UncountReply(tsConn& c) {
    if (!c.replyCounted) return;
    {
      std::lock_guard<std::mutex> lock(admitMutex);
      replyBytes -= std::min(replyBytes, c.replyCounted);
    }
    c.replyCounted = 0;
    dispatchWanted = true;
  }

  // Runs the waiting heavy requests whose turn has come, on this thread.
  // Called holding no connection.
  void RunQueued() {
    while (!stopping) {
      uint64_t id;
      size_t cost;
      {
        std::lock_guard<std::mutex> lock(admitMutex);
        if (waiting.empty() || !CanRunLocked(waiting.front().second)) return;
        id = waiting.front().first;
        cost = waiting.front().second;
        waiting.pop_front();
        numWaiting = waiting.size();
        ++heavyRunning;
        reserved += cost;
      }
      bool ran = false;
      if (tConn c = Find(id)) {
        std::lock_guard<std::mutex> own(c->mutex);
        if (!c->closed && c->state == teState::Queued) {
          c->heavyCost = cost;
          c->admitted = true;
          c->state = teState::Body;  // complete: on to its run
          Advance(*c);
          ran = true;
        }
      }
      if (!ran) ReleaseHeavy(cost);
    }
  }

  // ------------------------------------------------------------ accepting

  void Accept() {
    for (;;) {
      sockaddr_storage sa;
      socklen_t len = sizeof sa;
      int fd = accept4(listenFd, (sockaddr*)&sa, &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // No descriptor left: the spare one makes room to tell one client
          // so, then the next; without it the housekeeper takes connections
          // again soon.
          if ((errno == EMFILE || errno == ENFILE) && RefuseWithSpare()) {
            NoteRefusal("no descriptors left");
            continue;
          }
          resumeAcceptAt = (tClock::now() + std::chrono::milliseconds(100)).time_since_epoch().count();
          accepting = false;
          NoteRefusal("no descriptors left");
          return;
        }
        ArmListener();
        return;
      }
      std::string host, full;
      Address((sockaddr*)&sa, len, host, full);
      auto c = std::make_shared<tsConn>();
      c->fd = fd;
      c->peer = full;
      c->peerHost = host;
      c->deadline = tClock::now() + limits.idleTime;
      const char* refusal = nullptr;
      {
        // Past a cap the oldest connection no worker runs gives way: of the
        // same address past its own cap, else of the address holding most.
        tConn victim;
        std::unique_lock<std::mutex> victimLock;
        {
          std::lock_guard<std::mutex> lock(mapMutex);
          auto a = perAddress.find(host);
          const bool over = a != perAddress.end() && a->second >= limits.maxPerAddress;
          const bool full = (int)conns.size() >= connCap;
          if (over || full) {
            victim = PickVictimLocked(over ? &host : nullptr, victimLock);
            if (!victim) refusal = over ? "too many connections from one address" : "too many connections";
          }
        }
        if (victim) {
          Close(*victim);
          victimLock.unlock();
          NoteEviction();
        }
      }
      if (!refusal) {
        std::lock_guard<std::mutex> lock(mapMutex);
        ++perAddress[host];
        c->id = nextID++;
        conns.emplace(c->id, c);
        numConns = (int)conns.size();
      }
      if (refusal) {
        std::string busy = FrameAnswer(503, "SERVER_FRAME_TOO_MANY_CONNECTIONS");
        size_t pos = 0;
        SendSome(fd, busy, pos);
        close(fd);
        NoteRefusal(refusal);
        continue;
      }
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard<std::mutex> own(c->mutex);
      epoll_event ev{};
      ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
      ev.data.u64 = c->id;
      if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) {
        c->closed = true;
        close(fd);
        std::lock_guard<std::mutex> lock(mapMutex);
        auto a = perAddress.find(host);
        if (a != perAddress.end() && --a->second <= 0) perAddress.erase(a);
        conns.erase(c->id);
        numConns = (int)conns.size();
      }
    }
  }

  // ------------------------------------------------------------ one connection
  // Everything below runs under the connection's mutex.

  // Counts what the body of a guest's request has grown by since the last
  // count; false when the guests' bodies together pass their limit.
  bool CountBody(tsConn& c) {
    if (!c.guest || c.request.body.size() <= c.counted) return true;
    const size_t grown = c.request.body.size() - c.counted;
    c.counted = c.request.body.size();
    return guestBodyBytes.fetch_add(grown) + grown <= limits.maxGuestBodyBytes;
  }

  // The body is gone (run, refused or closed): no longer counted.
  void Uncount(tsConn& c) {
    if (c.counted) guestBodyBytes.fetch_sub(c.counted);
    c.counted = 0;
  }

  // Answers with the frame's own error and closes once it is sent.
  void Refuse(tsConn& c, int status, const char* key) {
    Uncount(c);
    UncountReply(c);
    c.out = FrameAnswer(status, key);
    c.outPos = 0;
    c.closeAfterOut = true;
    c.in.clear();
    c.request = tsServerRequest();
    StartWrite(c);
  }

  void StartWrite(tsConn& c) {
    if (!SendSome(c.fd, c.out, c.outPos)) return Close(c);
    if (c.outPos < c.out.size()) {
      c.state = teState::Write;
      c.deadline = tClock::now() + limits.sendTime;
      return Arm(c, EPOLLOUT);
    }
    AfterReply(c);
  }

  void AfterReply(tsConn& c) {
    UncountReply(c);
    c.out.clear();
    c.outPos = 0;
    if (c.closeAfterOut) {
      // Stop sending, and read what the client still sends for a moment,
      // so that the reply is not lost to a reset.
      shutdown(c.fd, SHUT_WR);
      c.state = teState::Drain;
      c.deadline = tClock::now() + std::chrono::seconds(2);
      return Arm(c, EPOLLIN | EPOLLRDHUP);
    }
    c.state = teState::Head;
    c.started = !c.in.empty();
    c.request = tsServerRequest();
    c.deadline = tClock::now() + (c.started ? limits.headTime : limits.idleTime);
    if (c.started) return Advance(c);  // a request sent before this reply was read
    Arm(c, EPOLLIN | EPOLLRDHUP);
  }

  // Reads what is there, at most a few reads' worth so that one busy
  // client does not hold the thread (the rest wakes the connection again);
  // false when the connection broke.
  bool Receive(tsConn& c, bool& ended) {
    ended = false;
    char buf[65536];
    for (int reads = 0; reads < 4; ++reads) {
      ssize_t n = recv(c.fd, buf, sizeof buf, 0);
      if (n > 0) {
        if (c.state != teState::Drain) c.in.append(buf, (size_t)n);
        // Enough to go on with: the rest waits in the kernel.
        if (c.state == teState::Head && c.in.size() > limits.maxHeadBytes) return true;
        // A short read took all there was; more wakes the connection again
        // once it is handed back.
        if ((size_t)n < sizeof buf) return true;
        continue;
      }
      if (n == 0) {
        ended = true;
        return true;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      return false;
    }
    return true;
  }

  void OnEvent(tsConn& c, uint32_t events) {
    if (c.closed) return;
    if (c.state == teState::Queued) {
      // A reset, or a connection closed both ways: the client reads no
      // answer, and its request leaves the queue.
      if (events & (EPOLLHUP | EPOLLERR)) return Close(c);
      if (events & EPOLLRDHUP) {
        c.peerEnded = true;
        return WaitEnded(c);
      }
      return Arm(c, EPOLLRDHUP);
    }
    if (c.state == teState::Write) {
      if (events & (EPOLLERR | EPOLLHUP)) return Close(c);
      if (!SendSome(c.fd, c.out, c.outPos)) return Close(c);
      if (c.outPos < c.out.size()) return Arm(c, EPOLLOUT);
      return AfterReply(c);
    }
    bool ended = false;
    if (!Receive(c, ended)) return Close(c);
    if (c.state == teState::Drain) {
      if (ended || (events & (EPOLLERR | EPOLLHUP))) return Close(c);
      return Arm(c, EPOLLIN | EPOLLRDHUP);
    }
    if (!c.in.empty() && !c.started) {
      c.started = true;
      c.deadline = tClock::now() + limits.headTime;
    }
    c.peerEnded = ended;
    Advance(c);
  }

  // Moves the connection on with the bytes it has: reads heads and bodies,
  // runs each complete request, and hands the connection back to the set
  // when it needs more.
  void Advance(tsConn& c) {
    for (;;) {
      if (c.closed) return;
      if (c.state == teState::Head) {
        size_t end = c.in.find("\r\n\r\n");
        if (end == std::string::npos) {
          if (c.in.size() > limits.maxHeadBytes) return Refuse(c, 431, "SERVER_FRAME_HEAD_TOO_LARGE");
          // The client closed, and what it sent is not a whole request.
          if (c.peerEnded) return Close(c);
          return Arm(c, EPOLLIN | EPOLLRDHUP);
        }
        if (end + 4 > limits.maxHeadBytes) return Refuse(c, 431, "SERVER_FRAME_HEAD_TOO_LARGE");
        std::string head = c.in.substr(0, end);
        c.in.erase(0, end + 4);
        if (!ParseHead(c, head)) return;
        c.state = teState::Body;
        size_t expected = c.chunked ? c.bodyLimit : c.contentLength;
        c.deadline = tClock::now() + limits.bodyTime +
                     std::chrono::seconds(expected / std::max<size_t>(limits.bodyBytesPerSecond, 1));
      }
      if (c.state != teState::Body) return;
      int fault = c.chunked ? TakeChunks(c) : TakeBody(c);
      if (fault == 413) return Refuse(c, 413, "SERVER_FRAME_BODY_TOO_LARGE");
      if (fault) return Refuse(c, 400, "SERVER_FRAME_MALFORMED_BODY");
      if (!CountBody(c)) {
        NoteRefusal("request bodies of anyone past their limit together");
        return Refuse(c, 503, "SERVER_FRAME_TOO_MANY_BODIES");
      }
      if (c.chunked || c.request.body.size() < c.contentLength) {
        if (c.peerEnded) return Close(c);
        return Arm(c, EPOLLIN | EPOLLRDHUP);
      }
      if (!c.admitted) {
        const size_t cost = server->RequestCost(c.request);
        const int turn = cost ? Admit(c, cost) : 1;
        // Run by a worker once its turn comes; meanwhile a client that
        // hangs up takes its request out of the queue, so that no later
        // client waits behind work nobody will read, while one that only
        // ended its sending, before or after the request, keeps its turn
        // (WaitEnded).
        if (turn == 0) {
          c.probed = false;
          if (c.peerEnded) return WaitEnded(c);
          return Arm(c, EPOLLRDHUP);
        }
        if (turn < 0) {
          NoteRefusal("too many large requests waiting");
          return Refuse(c, 503, "SERVER_FRAME_TOO_MANY_LARGE_REQUESTS");
        }
      }
      Run(c);
      if (c.closed) return;
      if (!SendSome(c.fd, c.out, c.outPos)) return Close(c);
      if (c.outPos < c.out.size()) {
        c.state = teState::Write;
        c.deadline = tClock::now() + limits.sendTime;
        return Arm(c, EPOLLOUT);
      }
      UncountReply(c);
      c.out.clear();
      c.outPos = 0;
      if (c.closeAfterOut) return AfterReply(c);
      c.state = teState::Head;
      c.request = tsServerRequest();
      c.started = !c.in.empty();
      c.deadline = tClock::now() + (c.started ? limits.headTime : limits.idleTime);
      if (!c.started) {
        if (c.peerEnded) return Close(c);
        return Arm(c, EPOLLIN | EPOLLRDHUP);
      }
      // Another request was sent with this one: on to it.
    }
  }

  // A waiting request whose client has ended its side. That alone does not
  // say the client stopped reading: one that only shut down its sending
  // (shutdown(SHUT_WR)) waits for the answer, and keeps its turn. One that
  // closed the socket answers bytes sent to it with a reset, so an HTTP/1.1
  // client is sent the interim "100 Continue" (which every HTTP/1.1 client
  // reads past): a reset, or a failed send, then takes the request out of
  // the queue. Meanwhile only an error or a hang-up both ways is waited
  // for (epoll reports those whatever the events asked). An HTTP/1.0
  // client, which may be sent no interim answer, keeps its turn until its
  // answer cannot be sent.
  void WaitEnded(tsConn& c) {
    if (!c.http10 && !c.probed) {
      c.probed = true;
      const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
      size_t sent = 0;
      if (!SendSome(c.fd, interim, sent) || sent < interim.size()) return Close(c);
    }
    Arm(c, 0);
  }

  // Reads the request line and headers into the request; false when the
  // connection was answered with an error.
  bool ParseHead(tsConn& c, const std::string& head) {
    tsServerRequest& r = c.request;
    r = tsServerRequest();
    size_t lineEnd = head.find("\r\n");
    std::string line = head.substr(0, lineEnd);
    size_t sp1 = line.find(' ');
    size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos || line.find(' ', sp2 + 1) != std::string::npos)
      return Refuse(c, 400, "SERVER_FRAME_MALFORMED_REQUEST_LINE"), false;
    r.method = line.substr(0, sp1);
    r.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string version = line.substr(sp2 + 1);
    if (r.method.empty() || r.target.empty()) return Refuse(c, 400, "SERVER_FRAME_MALFORMED_REQUEST_LINE"), false;
    if (version.compare(0, 7, "HTTP/1.") != 0 || version.size() != 8)
      return Refuse(c, 505, "SERVER_FRAME_VERSION_NOT_SUPPORTED"), false;
    if (r.target.size() > limits.maxTargetBytes) return Refuse(c, 414, "SERVER_FRAME_TARGET_TOO_LONG"), false;
    r.post = r.method == "POST";
    r.peer = c.peer;
    r.peerHost = c.peerHost;
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
      size_t e = head.find("\r\n", pos);
      if (e == std::string::npos) e = head.size();
      std::string h = head.substr(pos, e - pos);
      pos = e + 2;
      size_t colon = h.find(':');
      if (h.empty() || h[0] == ' ' || h[0] == '\t' || colon == std::string::npos || colon == 0 ||
          h.find_first_of(" \t") < colon)
        return Refuse(c, 400, "SERVER_FRAME_MALFORMED_HEADER"), false;
      if (r.headers.size() >= limits.maxHeaders) return Refuse(c, 431, "SERVER_FRAME_TOO_MANY_HEADERS"), false;
      r.headers.emplace_back(Lower(h.substr(0, colon)), Trim(h.substr(colon + 1)));
    }
    // Length: one Content-Length, or chunks; never both.
    bool haveLength = false;
    c.contentLength = 0;
    c.chunked = false;
    for (const auto& h : r.headers) {
      if (h.first == "content-length") {
        if (h.second.empty() || h.second.size() > 18 || h.second.find_first_not_of("0123456789") != std::string::npos)
          return Refuse(c, 400, "SERVER_FRAME_MALFORMED_CONTENT_LENGTH"), false;
        size_t n = std::stoull(h.second);
        if (haveLength && n != c.contentLength) return Refuse(c, 400, "SERVER_FRAME_CONFLICTING_CONTENT_LENGTH"), false;
        haveLength = true;
        c.contentLength = n;
      } else if (h.first == "transfer-encoding") {
        if (Lower(h.second) != "chunked") return Refuse(c, 501, "SERVER_FRAME_ENCODING_NOT_SUPPORTED"), false;
        c.chunked = true;
      }
    }
    if (haveLength && c.chunked) return Refuse(c, 400, "SERVER_FRAME_LENGTH_AND_CHUNKS"), false;
    // One Host at most; an HTTP/1.0 client may send none.
    const std::string* host = nullptr;
    for (const auto& h : r.headers)
      if (h.first == "host") {
        if (host) return Refuse(c, 400, "SERVER_FRAME_HOST_TWICE"), false;
        host = &h.second;
      }
    if (loopbackOnly && host && !HostNamesLoopback(*host))
      return Refuse(c, 421, "SERVER_FRAME_HOST_NOT_SERVED"), false;
    const bool http10 = version == "HTTP/1.0";
    c.http10 = http10;
    const std::string* connection = r.Header("connection");
    if (connection)
      c.keepAlive = !HasToken(*connection, "close") && (!http10 || HasToken(*connection, "keep-alive"));
    else
      c.keepAlive = !http10;
    if (++c.served >= limits.maxRequestsPerConnection) c.keepAlive = false;
    c.headOnly = r.method == "HEAD";
    c.bodyLimit = std::min(server->MaxBody(r), tcPocoHTTPServer::kMaxBody);
    c.guest = c.bodyLimit <= tcServer::kMaxBodyDefault;
    if (!c.chunked && c.contentLength > c.bodyLimit) return Refuse(c, 413, "SERVER_FRAME_BODY_TOO_LARGE"), false;
    c.chunk = teChunk::Size;
    c.chunkLeft = 0;
    c.trailerBytes = 0;
    const std::string* expect = r.Header("expect");
    if (expect && Lower(*expect) == "100-continue" && (c.chunked || c.contentLength > 0) && c.in.empty()) {
      std::string go = "HTTP/1.1 100 Continue\r\n\r\n";
      size_t sent = 0;
      if (!SendSome(c.fd, go, sent) || sent < go.size()) return Close(c), false;
    }
    return true;
  }

  int TakeBody(tsConn& c) {
    size_t want = c.contentLength - c.request.body.size();
    size_t take = std::min(want, c.in.size());
    c.request.body.append(c.in, 0, take);
    c.in.erase(0, take);
    return 0;
  }

  // 0, 400 for malformed chunks, 413 past the limit. The body is complete
  // when chunked is cleared.
  int TakeChunks(tsConn& c) {
    size_t pos = 0;
    int fault = 0;
    for (;;) {
      if (c.chunk == teChunk::Size) {
        size_t e = c.in.find("\r\n", pos);
        if (e == std::string::npos) {
          if (c.in.size() - pos > 1024) fault = 400;
          break;
        }
        std::string size = Trim(c.in.substr(pos, std::min(c.in.find(';', pos), e) - pos));
        if (size.empty() || size.size() > 15 || size.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
          fault = 400;
          break;
        }
        size_t n = std::stoull(size, nullptr, 16);
        pos = e + 2;
        if (n == 0) {
          c.chunk = teChunk::Trailer;
          continue;
        }
        if (c.request.body.size() + n > c.bodyLimit) {
          fault = 413;
          break;
        }
        c.chunkLeft = n;
        c.chunk = teChunk::Data;
      } else if (c.chunk == teChunk::Data) {
        size_t take = std::min(c.chunkLeft, c.in.size() - pos);
        c.request.body.append(c.in, pos, take);
        pos += take;
        c.chunkLeft -= take;
        if (c.chunkLeft) break;
        c.chunk = teChunk::DataEnd;
      } else if (c.chunk == teChunk::DataEnd) {
        if (c.in.size() - pos < 2) break;
        if (c.in.compare(pos, 2, "\r\n") != 0) {
          fault = 400;
          break;
        }
        pos += 2;
        c.chunk = teChunk::Size;
      } else {  // trailer lines, up to the empty one
        size_t e = c.in.find("\r\n", pos);
        if (e == std::string::npos) {
          if (c.trailerBytes + c.in.size() - pos > limits.maxHeadBytes) fault = 400;
          break;
        }
        c.trailerBytes += e + 2 - pos;
        bool last = e == pos;
        pos = e + 2;
        if (c.trailerBytes > limits.maxHeadBytes) {
          fault = 400;
          break;
        }
        if (last) {
          c.chunked = false;
          c.contentLength = c.request.body.size();
          break;
        }
      }
    }
    c.in.erase(0, pos);
    return fault;
  }

  // Runs the request into c.out. The connection is marked busy meanwhile,
  // so the housekeeper leaves it alone.
  void Run(tsConn& c) {
    c.state = teState::Busy;
    tcBufferedServerResponse reply;
    bool handled = false;
    int status = 0;
    try {
      // The document it may read waits for the window's thread to wait,
      // unless that thread waits for this very request.
      const std::string* call = c.request.Header(kServedGateCallHeader);
      tcServedGateRequest gate(call ? *call : std::string());
      if (gate.In()) {
        handled = server->handleRequest(c.request, &reply);
      } else {
        // The window's thread waits for a server's answer and may for long:
        // the client is told so rather than kept waiting.
        status = 503;
      }
    } catch (const std::exception& e) {
      kwLogError(L"Server request failed: %hs", e.what());
      status = 500;
    } catch (...) {
      kwLogError(L"Server request failed");
      status = 500;
    }
    c.admitted = false;
    if (c.heavyCost) {
      // What the run built is gone but for the reply.
      c.request = tsServerRequest();
      ReleaseHeavy(c.heavyCost);
      c.heavyCost = 0;
    }
    if (status == 500)
      c.out = Compose(500, "text/plain", "Internal server error", c.keepAlive, c.headOnly);
    else if (status == 503)
      // The busy text stays as it stands: clients know it and tell it in
      // their own words.
      c.out = FrameAnswerText(503, tFromUTF8(kServedGateBusyText));  // closes, as the frame's refusals do
    else if (!handled)
      c.out = Compose(404, "text/plain", "Not found", c.keepAlive, c.headOnly);
    else
      c.out = Compose(reply.GetStatus(), reply.GetContentType(), reply.TakeBody(), c.keepAlive, c.headOnly);
    c.outPos = 0;
    c.closeAfterOut = !c.keepAlive || status == 503;
    CountReply(c);
    Uncount(c);
    c.request = tsServerRequest();
  }

  // ------------------------------------------------------------ threads

  tConn Find(uint64_t id) {
    std::lock_guard<std::mutex> lock(mapMutex);
    auto it = conns.find(id);
    return it == conns.end() ? tConn() : it->second;
  }

  void RunWorker() {
    epoll_event ev;
    while (!stopping) {
      int n = epoll_wait(epollFd, &ev, 1, -1);
      if (n <= 0 || stopping) continue;
      if (ev.data.u64 == kWakeKey) continue;  // the stop
      if (ev.data.u64 == kListenKey) {
        Accept();
      } else if (ev.data.u64 == kDispatchKey) {
        uint64_t count;
        ssize_t r = read(dispatchFd, &count, sizeof count);
        (void)r;
        epoll_event again{};
        again.events = EPOLLIN | EPOLLONESHOT;
        again.data.u64 = kDispatchKey;
        epoll_ctl(epollFd, EPOLL_CTL_MOD, dispatchFd, &again);
        dispatchWanted = true;
      } else if (tConn c = Find(ev.data.u64)) {
        std::lock_guard<std::mutex> own(c->mutex);
        OnEvent(*c, ev.events);
      }
      // A heavy request ended, or a large reply went: the next one's turn.
      if (numWaiting && dispatchWanted.exchange(false)) RunQueued();
    }
  }

  // Ends connections past their time and takes connections again after a
  // pause for want of descriptors.
  void RunHousekeeper() {
    while (!stopping) {
      {
        std::unique_lock<std::mutex> lock(stopMutex);
        stopSignal.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping.load(); });
      }
      if (stopping) break;
      auto now = tClock::now();
      if (!accepting && now.time_since_epoch().count() >= resumeAcceptAt) {
        accepting = true;
        ArmListener();
      }
      // A turn freed where no worker saw it (a connection this thread
      // ended): a worker looks at the queue.
      if (numWaiting && dispatchWanted) {
        uint64_t one = 1;
        ssize_t w = write(dispatchFd, &one, sizeof one);
        (void)w;
      }
      std::vector<tConn> all;
      {
        std::lock_guard<std::mutex> lock(mapMutex);
        all.reserve(conns.size());
        for (auto& kv : conns) all.push_back(kv.second);
      }
      for (tConn& c : all) {
        // A connection a worker holds is that worker's.
        std::unique_lock<std::mutex> own(c->mutex, std::try_to_lock);
        if (!own.owns_lock() || c->closed || c->state == teState::Busy || c->deadline > now) continue;
        if (c->state == teState::Head && c->started)
          Refuse(*c, 408, "Request head not received in time");
        else if (c->state == teState::Body)
          Refuse(*c, 408, "Request body not received in time");
        else if (c->state == teState::Queued) {
          RemoveWaiting(c->id);
          NoteRefusal("a large request waited too long for its turn");
          Refuse(*c, 503, "SERVER_FRAME_TOO_MANY_LARGE_REQUESTS");
        } else
          Close(*c);  // idle, or a reply or a closing that did not end
      }
    }
  }

  std::mutex stopMutex;
  std::condition_variable stopSignal;
};

// ---------------------------------------------------------------- the server object

tcPocoHTTPServer::tcPocoHTTPServer(tcServer* server, int port, const std::string& address,
                                   const tsListenerLimits& limits)
    : m_pServer(server), m_nPort(port), m_sAddress(address), m_Limits(limits) {}

tcPocoHTTPServer::~tcPocoHTTPServer() { StopServer(); }

namespace {

// A listening socket on the address ("" for every IPv4 interface); -1 with
// the reason in error.
int Listen(const std::string& address, int port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = address.empty() ? AF_INET : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  int rc = getaddrinfo(address.empty() ? nullptr : address.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    error = gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = strerror(errno);
      continue;
    }
    // The address is reused: a server started again on its port binds at
    // once, though connections of the last run still wait out their close.
    // A port another socket listens on is still refused.
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 1024) != 0) {
      error = strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

}  // namespace

int tConnectionCap(int wanted, long long descriptorLimit) {
  const long long room = std::max<long long>(16, descriptorLimit - kReservedDescriptors);
  return (int)std::min<long long>(wanted, room);
}

long long tRaiseDescriptorLimit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return 1024;
  if (files.rlim_cur < files.rlim_max) {
    rlimit raised = files;
    raised.rlim_cur = files.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
  }
  return files.rlim_cur == RLIM_INFINITY ? (long long)1 << 30 : (long long)files.rlim_cur;
}

bool tcPocoHTTPServer::StartServer() {
  if (m_pImpl) return true;
  if (m_nPort < 0 || m_nPort > 65535) return false;
  std::string error;
  int fd = Listen(m_sAddress, m_nPort, error);
  if (fd < 0) {
    kwLogError(L"HTTP server on port %d: %hs", m_nPort, error.c_str());
    return false;
  }
  // The workers' heap arenas keep no more than a few MiB each once their
  // requests are over (they kept up to 64 MiB each).
  tBoundHeapArenas(kHeapArenaBytes);
  std::unique_ptr<tsImpl> impl(new tsImpl);
  impl->server = m_pServer;
  impl->limits = m_Limits;
  // Every connection is a descriptor: as many as the system lets the
  // process have, less a reserve for the rest of the program.
  const long long descriptors = tRaiseDescriptorLimit();
  impl->connCap = tConnectionCap(m_Limits.maxConnections, descriptors);
  if (impl->connCap < m_Limits.maxConnections)
    kwLog(L"HTTP server on port %d: %d connections at most (%lld descriptors)", m_nPort, impl->connCap, descriptors);
  impl->spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  impl->dispatchFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  impl->loopbackOnly = IsLoopbackAddress(m_sAddress);
  impl->listenFd = fd;
  sockaddr_storage sa;
  socklen_t len = sizeof sa;
  getsockname(fd, (sockaddr*)&sa, &len);
  impl->port = sa.ss_family == AF_INET6 ? ntohs(((sockaddr_in6*)&sa)->sin6_port) : ntohs(((sockaddr_in*)&sa)->sin_port);
  impl->epollFd = epoll_create1(EPOLL_CLOEXEC);
  impl->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLONESHOT;
  ev.data.u64 = tsImpl::kListenKey;
  bool ok = impl->epollFd >= 0 && impl->wakeFd >= 0 && epoll_ctl(impl->epollFd, EPOLL_CTL_ADD, fd, &ev) == 0;
  // The stop wakes every worker: this one stays readable.
  ev.events = EPOLLIN;
  ev.data.u64 = tsImpl::kWakeKey;
  ok = ok && epoll_ctl(impl->epollFd, EPOLL_CTL_ADD, impl->wakeFd, &ev) == 0;
  ev.events = EPOLLIN | EPOLLONESHOT;
  ev.data.u64 = tsImpl::kDispatchKey;
  ok = ok && impl->dispatchFd >= 0 && epoll_ctl(impl->epollFd, EPOLL_CTL_ADD, impl->dispatchFd, &ev) == 0;
  if (!ok) {
    kwLogError(L"HTTP server on port %d: %hs", m_nPort, strerror(errno));
    for (int extra : {impl->epollFd, impl->wakeFd, impl->dispatchFd, impl->spareFd})
      if (extra >= 0) close(extra);
    close(fd);
    return false;
  }
  tsImpl* p = impl.get();
  for (int i = 0; i < std::max(1, m_Limits.workers); ++i) p->workers.emplace_back([p] { p->RunWorker(); });
  p->housekeeper = std::thread([p] { p->RunHousekeeper(); });
  m_pImpl = std::move(impl);
  m_pServer->StartServer();
  return true;
}

void tcPocoHTTPServer::StopServer() {
  if (!m_pImpl) return;
  m_pServer->StopServer();
  tsImpl* p = m_pImpl.get();
  {
    std::lock_guard<std::mutex> lock(p->stopMutex);
    p->stopping = true;
  }
  p->stopSignal.notify_all();
  uint64_t one = 1;
  ssize_t n = write(p->wakeFd, &one, sizeof one);
  (void)n;
  {
    // A worker finishes the request it runs, which may wait for the
    // window's thread: the one stopping the server, maybe.
    tcServedGateWait wait;
    for (std::thread& t : p->workers) t.join();
    p->housekeeper.join();
  }
  for (auto& kv : p->conns) close(kv.second->fd);
  p->conns.clear();
  close(p->listenFd);
  close(p->epollFd);
  close(p->wakeFd);
  close(p->dispatchFd);
  if (p->spareFd >= 0) close(p->spareFd);
  m_pImpl.reset();
}

bool tcPocoHTTPServer::IsRunning() const { return m_pImpl != nullptr; }

int tcPocoHTTPServer::GetPort() const { return m_pImpl ? m_pImpl->port : m_nPort; }

int tcPocoHTTPServer::GetNumConnections() const { return m_pImpl ? m_pImpl->numConns.load() : 0; }

int tcPocoHTTPServer::GetWaitingConnections() const {
  if (!m_pImpl) return 0;
  std::lock_guard<std::mutex> lock(m_pImpl->mapMutex);
  int n = 0;
  for (const auto& kv : m_pImpl->conns) {
    std::unique_lock<std::mutex> own(kv.second->mutex, std::try_to_lock);
    if (own.owns_lock() && !kv.second->closed && kv.second->state == teState::Head && !kv.second->started) ++n;
  }
  return n;
}

size_t tcPocoHTTPServer::GetGuestBodyBytes() const { return m_pImpl ? m_pImpl->guestBodyBytes.load() : 0; }

int tcPocoHTTPServer::GetConnectionCap() const { return m_pImpl ? m_pImpl->connCap : 0; }

int tcPocoHTTPServer::GetHeavyRunning() const {
  if (!m_pImpl) return 0;
  std::lock_guard<std::mutex> lock(m_pImpl->admitMutex);
  return m_pImpl->heavyRunning;
}

size_t tcPocoHTTPServer::GetHeavyWaiting() const { return m_pImpl ? m_pImpl->numWaiting.load() : 0; }

size_t tcPocoHTTPServer::GetBudgetBytes() const {
  if (!m_pImpl) return 0;
  std::lock_guard<std::mutex> lock(m_pImpl->admitMutex);
  return m_pImpl->reserved + m_pImpl->replyBytes;
}
