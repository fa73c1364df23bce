#include "network/ServerManagement.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <Poco/Exception.h>
#include <Poco/URI.h>

#include "common/Reporters.h"
#include "common/Services.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "network/DocServerMethods.h"
#include "network/LinkedMode.h"
#include "network/ServerLog.h"
#include "network/ServerSettings.h"

namespace {

std::unique_ptr<tcServerManager> s_Manager;
// Set early in a start and cleared near the end of a stop; tServerRunning and a repeated start go
// by it alone.
tcServer* s_DocServer = nullptr;                 // the document server's frame object
std::unique_ptr<tcPocoHTTPServer> s_DocHTTP;     // its listener
std::mutex s_ListMutex;
// Logic objects and method tables live until the program ends, and are
// never destroyed: a request still running on a stopped server, or at the
// program's end, may reach them.
std::vector<tcPlovServer*>& s_ServerList = *new std::vector<tcPlovServer*>;
std::vector<tcServerMethodMap*>& s_Tables = *new std::vector<tcServerMethodMap*>;
// Set only once the listener runs, so tDocServerLogic gives null while a start is under way or
// after it failed.
tcPlovServer* s_DocLogic = nullptr;
std::atomic<bool> s_Stopping{false};

class tcZVServer : public tcServer {
 public:
  explicit tcZVServer(tcPlovServer* logic) : m_pLogic(logic) {}
  ~tcZVServer() override { kwLog(L"tcZVServer::~tcZVServer"); }
  // Large bodies (a client's save of many entries) only with a session.
  size_t MaxBody(const tsServerRequest& head) const override {
    const std::string* session = head.Header(kSessionHeader);
    if (session && m_pLogic->HasSession(tFromUTF8(*session))) return tcPocoHTTPServer::kMaxBody;
    return tcServer::kMaxBodyDefault;
  }
  // The searches, the entry lists and loads of many entries build replies
  // as large as the document, and the look for the entries holding an
  // element type goes through all of them: heavy, whatever their
  // parameters.
  size_t RequestCost(const tsServerRequest& request) const override {
    size_t cost = ParseCost(request);
    const std::string& t = request.target;
    bool heavy = t.compare(0, 4, "/?j=") == 0 || t.compare(0, 8, "/search/") == 0 || t.compare(0, 4, "/?q=") == 0;
    if (!heavy && (t.compare(0, 9, "/jsonrpc/") == 0 || t.compare(0, 5, "/api/") == 0)) {
      // Not the polls: a check-out waits for one, and it holds one update
      // per entry changed at most.
      static const std::set<std::wstring> kHeavy = {L"Search",     L"io.EntryLists", L"EntryLists",
                                                    L"EntryList",  L"entrylist",     L"io.LoadEntries",
                                                    L"io.GetDocumentConstructionData",
                                                    L"io.FindEntriesHoldingElementType"};
      heavy = kHeavy.count(tRPCMethodName(t)) > 0;
    }
    return heavy ? cost + kHeavyRouteCost : cost;
  }
  static constexpr size_t kHeavyRouteCost = 32u << 20;

 private:
  tcPlovServer* m_pLogic;
};

}  // namespace

void tServerManagerInit() {
  kwLog(L"tServerManagerInit");
  if (!s_Manager) s_Manager.reset(new tcServerManager);
}

void tServerManagerDone() {
  kwLog(L"tServerManagerDone");
  s_Manager.reset();
}

tcServerManager* tGetServerManager() { return s_Manager.get(); }

void tZVServersInit() { kwLog(L"tZVServersInit"); }

void tZVServersDone() {
  kwLog(L"tZVServersDone");
  tStopPlovServer();
  tServerStop_SarvioInterface();
}

void tServerListAdd(tcPlovServer* server) {
  std::lock_guard<std::mutex> lock(s_ListMutex);
  s_ServerList.push_back(server);
}

void tServerTableKeep(tcServerMethodMap* table) {
  std::lock_guard<std::mutex> lock(s_ListMutex);
  s_Tables.push_back(table);
}

std::vector<tcPlovServer*> tServerList() {
  std::lock_guard<std::mutex> lock(s_ListMutex);
  // Returns a copy, so callers walk it without the lock while other threads may add to the list.
  return s_ServerList;
}

bool tStartPlovServer(bool showSettingsDialog, tcDocument* served) {
  kwLog(L"tStartPlovServer");
  if (s_DocServer) return true;
  tDeclareServerSettings();
  if (showSettingsDialog) {
    tWindowRequests().Open(tWindow::ServerSettings, {});
  }
  tServerLogSetVisible(tServerSettingBool(L"/Server/Log", L"VisibleLogging", false));
  tServerLogStart(tServerSettingString(L"/Server/Log", L"ServerLogBaseFilename", L"ServerLog"));
  s_Stopping = false;
  tcLog::LogStr("Create tcPlovServer");
  tcPlovServer* logic = new tcPlovServer;
  s_DocServer = new tcZVServer(logic);
  tServerListAdd(logic);
  logic->Serve(served);
  logic->InitSettings();
  tcLog::LogStr("Construct methodmap");
  auto* table = new tcPlovServerRPCInterface(logic);
  {
    std::lock_guard<std::mutex> lock(s_ListMutex);
    s_Tables.push_back(table);
  }
  tAddDocServerRoutes(s_DocServer, table);
  int port = tServerSettingInt(L"/Server/Network", L"Port", kDefaultServerPort);
  // Other machines reach the server only when the settings say so.
  const bool everywhere = tServerSettingBool(L"/Server/Network", L"ListenOnAllInterfaces", false);
  s_DocHTTP.reset(new tcPocoHTTPServer(s_DocServer, port, everywhere ? std::string() : std::string("127.0.0.1")));
  if (!s_DocHTTP->StartServer()) {
    kwLogWarning(L"Failed to start server");
    tMessagesReporter().Message(teReportSeverity::Error,
                                tFormatCatalogText(g_LocEngine.FindTranslation("SERVER_FAILED_TO_START_PORT_TAKEN"),
                                                   {std::to_wstring(port)}),
                                g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"));
    kwLog(L"tServerStop");
    logic->Serve(nullptr);
    tStopPlovServer();
    return false;
  }
  s_DocLogic = logic;
  if (s_Manager) s_Manager->AddServer(s_DocServer);
  tServerLog(L"Started server");
  kwLog(L"Document server listening on %ls port %d", everywhere ? L"every interface" : L"127.0.0.1",
        s_DocHTTP->GetPort());
  return true;
}

void tStopPlovServer() {
  kwLog(L"tStopPlovServer");
  s_Stopping = true;
  if (s_Manager && s_DocServer) s_Manager->RemoveServer(s_DocServer);
  if (s_DocHTTP) {
    s_DocHTTP->StopServer();
    s_DocHTTP.reset();
  }
  // The stopped server's logic lives on, serving nothing.
  if (s_DocLogic) s_DocLogic->Serve(nullptr);
  s_DocLogic = nullptr;
  if (s_DocServer) {
    s_DocServer->DeleteAllRequestHandlers();
    delete s_DocServer;
    s_DocServer = nullptr;
    tServerLog(L"Stopped server");
    tServerLogStop();
  }
}

bool tServerRunning() { return s_DocServer != nullptr; }

bool tDocServerStopping() { return s_Stopping; }

int tDocServerPort() { return s_DocHTTP ? s_DocHTTP->GetPort() : 0; }

std::string tDocServerAddress() { return s_DocHTTP ? s_DocHTTP->GetAddress() : std::string(); }

namespace {

// The host and port of an http:// address (port 80 when it names none);
// false for any other address.
bool HostAndPort(const std::wstring& url, std::string& host, int& port) {
  try {
    const Poco::URI uri(tToUTF8(url));
    if (uri.getScheme() != "http" || uri.getHost().empty()) return false;
    host = uri.getHost();
    for (char& c : host)
      if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    port = uri.getPort();
    return true;
  } catch (const Poco::Exception&) {
    return false;
  }
}

bool IsLoopback(const sockaddr* a) {
  if (a->sa_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
  if (a->sa_family == AF_INET6) return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr);
  return false;
}

bool SameAddress(const sockaddr* a, const sockaddr* b) {
  if (a->sa_family != b->sa_family) return false;
  if (a->sa_family == AF_INET)
    return reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in*>(b)->sin_addr.s_addr;
  if (a->sa_family == AF_INET6)
    return IN6_ARE_ADDR_EQUAL(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr,
                              &reinterpret_cast<const sockaddr_in6*>(b)->sin6_addr);
  return false;
}

// Whether the address is one of this machine's interfaces'.
bool IsThisMachines(const sockaddr* a) {
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return false;
  bool found = false;
  for (ifaddrs* i = all; i && !found; i = i->ifa_next)
    found = i->ifa_addr && SameAddress(i->ifa_addr, a);
  freeifaddrs(all);
  return found;
}

// The addresses a host stands for: a numeric address itself, a name as the
// resolver answers it (none when it does not). What a name resolves to is
// kept for the server's listening addresses (port and interface): the
// window's thread asks at each call, and a slow name service would delay
// every one of them. At most kMaxKeptHosts names are kept; past that the
// kept ones go and are asked again.
using tAddresses = std::vector<sockaddr_storage>;
constexpr size_t kMaxKeptHosts = 64;
std::mutex s_HostsLock;
std::string s_HostsListening;  // the listening addresses the names were kept for
std::map<std::string, tAddresses> s_Hosts;
std::atomic<size_t> s_HostLookups{0};

bool NumericAddress(const std::string& host, tAddresses& out) {
  sockaddr_storage a{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
  } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
  } else {
    return false;
  }
  out.assign(1, a);
  return true;
}

tAddresses Resolve(const std::string& host) {
  ++s_HostLookups;
  tAddresses out;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return out;
  for (addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    sockaddr_storage s{};
    memcpy(&s, a->ai_addr, a->ai_addrlen);
    out.push_back(s);
  }
  freeaddrinfo(found);
  return out;
}

tAddresses AddressesOf(const std::string& host, const std::string& listening) {
  tAddresses out;
  if (NumericAddress(host, out)) return out;
  {
    std::lock_guard<std::mutex> lock(s_HostsLock);
    if (s_HostsListening != listening) {
      s_Hosts.clear();
      s_HostsListening = listening;
    }
    const auto kept = s_Hosts.find(host);
    if (kept != s_Hosts.end()) return kept->second;
  }
  // Asked without the lock: another thread's name waits for no slow one.
  out = Resolve(host);
  std::lock_guard<std::mutex> lock(s_HostsLock);
  if (s_HostsListening == listening) {
    if (s_Hosts.size() >= kMaxKeptHosts) s_Hosts.clear();
    s_Hosts[host] = out;
  }
  return out;
}

}  // namespace

bool tIsThisProcesssDocServer(const std::wstring& url) {
  const int served = tDocServerPort();
  if (!tServerRunning() || served <= 0) return false;
  std::string host;
  int port = 0;
  if (!HostAndPort(url, host, port) || port != served) return false;
  // Listening on loopback, the server is reached at 127.0.0.1 (and, as
  // "localhost" may resolve, at [::1], where a client tries it first).
  const std::string address = tDocServerAddress();
  const bool everywhere = address.empty();
  bool own = false;
  for (const sockaddr_storage& s : AddressesOf(host, address + ":" + std::to_string(served))) {
    const sockaddr* a = reinterpret_cast<const sockaddr*>(&s);
    own = own || IsLoopback(a) || (everywhere && a->sa_family == AF_INET && IsThisMachines(a));
  }
  return own;
}

size_t tDocServerHostLookups() { return s_HostLookups; }

int tDocServerConnections() { return s_DocHTTP ? s_DocHTTP->GetNumConnections() : 0; }

tcPocoHTTPServer* tDocServerListener() { return s_DocHTTP.get(); }

tcPlovServer* tDocServerLogic() { return s_DocLogic; }

std::wstring GetZVServerStatus() {
  if (!s_Manager || s_Manager->GetNumServers() < 1) return std::wstring();
  if (!s_DocHTTP) return loc::Tr("SERVER_STATUS_RUNNING");
  return loc::TrFill("SERVER_STATUS_RUNNING_ON_PORT", {std::to_wstring(s_DocHTTP->GetPort())});
}

void tGetServerStatusInfo(std::map<std::wstring, std::wstring>& status) {
  int n = 0;
  // Numbers follow the order of creation and include stopped servers: after one stop and start,
  // with no other server, the running one reports under "Server[2]/".
  for (tcPlovServer* s : tServerList()) s->GetServerStatusInfo(L"Server[" + std::to_wstring(++n) + L"]/", status);
}
