// Fuzz targets of the document server, as anyone on the network may reach
// it, over a small served document.
//
// ServerRequest: the requests the listener has read whole. Every route
// (JSON-RPC in the path or the body, the URI form, the searches, the search
// page) and every method, with no session, a user's session or a made-up
// one. The input: its first byte picks the session header and GET or POST,
// the rest up to the first newline is the request target, what follows is
// the body (of a POST; a GET ignores it). The request goes straight to the
// server's routes, as the listener hands it over.
//
// ServerReply: the program's own client over the replies (below).
//
// HttpListener: the listener's reading of the bytes themselves (request
// lines, headers, lengths, chunks, several requests on one connection).
// The input is sent as it stands on a new connection to the listener on a
// loopback port, the connection's sending side then closed; the reply is
// read until the listener closes the connection, which it must do within
// its own limits.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/mstream.h>

#include "FuzzTarget.h"
#include "common/PreferenceStore.h"
#include "common/Privileges.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Service.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "network/ClientIO.h"
#include "network/DocServer.h"
#include "network/DocServerMethods.h"
#include "network/ServerFrame.h"
#include "network/ServerSettings.h"

namespace {

// Everyone may do everything the document's users may: the methods get as
// far as they can with what the request says.
class tcFuzzServerServices : public tiDocServerServices {
 public:
  const char* ImplementationName() const override { return "fuzz"; }
  bool CheckUserPrivilege(const tcUser*, int, const tcDocument*) override { return true; }
  bool HasAttrPrivileges(const tcDocument*, uint32_t, uint32_t, int) override { return true; }
  bool CheckUserAttrPrivilege(const tcUser* user, uint32_t element, uint32_t attribute, int right,
                              const tcDocument* doc) override {
    return tCheckUserAttrPrivilege(user, element, attribute, right, doc);
  }
  bool SaveDocument(const tcPlovServer&, tcDocument*, std::set<uint32_t>&,
                    std::vector<tcUnattendedReporter::tsReport>&, bool&) override {
    return true;
  }
  bool RenderEntry(std::string& html, const tcEntry* entry, std::vector<tsHighlight>*, const tcNodeConditionSet*,
                   bool, const tcStyles*, const std::vector<const tcAttribute*>&) override {
    html += "<p>" + entry->GetLemmaSign() + "</p>";
    return true;
  }
};

// The served document (sections "A" and "B", users "ann" and "bob" with
// user management on) and the server over it, made once: edits a request
// makes stay for the next ones, as on a real server.
struct tsServed {
  tcProperties store;
  tcDocument doc;
  std::unique_ptr<tcPlovServer> logic;
  std::unique_ptr<tcPlovServerRPCInterface> table;
  tcServer routes;
  std::wstring session;

  tsServed() {
    const char* tmp = getenv("TMPDIR");
    static const std::string home = std::string(tmp && *tmp ? tmp : "/tmp") + "/nomyra-fuzz-server/";
    setenv("NOMYRA_USER_DATA_DIR", home.c_str(), 1);
    tSetPreferenceStore(&store);
    tInstallService<tiDocServerServices>(std::make_shared<tcFuzzServerServices>());
    doc.CreateEmptyPlovDTD();
    doc.CreateDoc(L"served");
    tcElement* entry = doc.GetDTD()->GetElementByID(4);
    entry->AddAttribute(L"Status", ATTR_CDATA);
    tcLanguage* a = doc.GetDictionary()->AddLanguage(L"A");
    tcLanguage* b = doc.GetDictionary()->AddLanguage(L"B");
    const std::pair<tcLanguage*, const wchar_t*> words[] = {{a, L"apple"}, {a, L"pear"}, {a, L"plum"}, {b, L"berry"}};
    for (const auto& w : words) {
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4));
      e->SetLemmaSign(w.second);
      w.first->InsertEntry(e);
    }
    doc.GetUserManager()->AddUser(L"ann", L"pw");
    doc.GetUserManager()->AddUser(L"bob", L"pw");
    doc.GetUserManager()->SetEnabled(true);
    tApp()->AppSetDoc(&doc);
    tDeclareServerSettings();
    logic.reset(new tcPlovServer);
    // The document the server serves, handed in as the window hands in its
    // own (without it every method answers that there is none).
    logic->Serve(&doc);
    logic->InitSettings();
    table.reset(new tcPlovServerRPCInterface(logic.get()));
    tAddDocServerRoutes(&routes, table.get());
    LogOn();
  }

  // ann's session; made again when a request ended it (a logon the
  // requests' failed logons hold back leaves none).
  void LogOn() {
    if (!session.empty() && logic->HasSession(session)) return;
    session = logic->Auth(L"ann", L"pw", "127.0.0.1").m_sAuthSessionID;
  }
};

tsServed& Served() {
  static tsServed* served = new tsServed;
  return *served;
}

}  // namespace

NOMYRA_FUZZ_TARGET(ServerRequest) {
  if (size == 0) return;
  tsServed& served = Served();
  const uint8_t mode = data[0];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  tsServerRequest request;
  const size_t newline = rest.find('\n');
  request.target = rest.substr(0, newline);
  request.post = (mode & 1) != 0;
  request.method = request.post ? "POST" : "GET";
  if (request.post && newline != std::string::npos) request.body = rest.substr(newline + 1);
  request.peer = "127.0.0.1:40000";
  request.peerHost = "127.0.0.1";
  switch ((mode >> 1) & 3) {
    case 1:
      served.LogOn();
      request.headers.emplace_back(kSessionHeader, tToUTF8(served.session));
      break;
    case 2:
      request.headers.emplace_back(kSessionHeader, request.body.substr(0, 40));
      break;
    default:
      break;
  }
  tcBufferedServerResponse response;
  served.routes.handleRequest(request, &response);
}
NOMYRA_FUZZ_SEEDS(ServerRequest) {
  // Mode bytes: 0 GET without a session, 1 POST without one, 2 GET with
  // ann's session, 3 POST with it, 5 POST with a made-up one.
  auto seed = [](char mode, const std::string& target, const std::string& body = std::string()) {
    return std::string(1, mode) + target + (body.empty() ? "" : "\n" + body);
  };
  // The first entry's id, and its bytes as a client sends them back.
  tsServed& served = Served();
  const tcEntry* first = served.doc.GetSection(0)->GetEntry(0);
  const std::string id = std::to_string(first->GetID());
  wxMemoryOutputStream out;
  tWriteNodeToStream(out, first, true);
  std::vector<char> bytes(out.GetSize());
  out.CopyTo(bytes.data(), bytes.size());
  std::string hex;
  tAppendBinAsHex(hex, bytes.data(), bytes.size());
  return {
      seed(0, "/jsonrpc/ServerStatus/%7B%7D"),
      seed(1, "/jsonrpc/Auth/", "{\"username\":\"ann\",\"password\":\"pw\"}"),
      seed(2, "/jsonrpc/EntryList/%7B%22section%22%3A%220%22%7D"),
      seed(2, "/jsonrpc/io.LoadEntry/%7B%22entryid%22%3A%22" + id + "%22%7D"),
      seed(3, "/jsonrpc/io.LoadEntries/", "{\"entries\":[\"" + id + "\",\"2\",\"99\"]}"),
      seed(3, "/jsonrpc/newentry/", "{\"entry\":\"quince\",\"fieldlist\":{\"Entry/Status\":\"new\"}}"),
      seed(3, "/jsonrpc/io.RequestCheckout/", "{\"ID\":\"" + id + "\"}"),
      seed(3, "/jsonrpc/io.SaveEntries/",
           "{\"New\":[],\"Changed\":[{\"NodeID\":\"" + id + "\",\"NodeData\":\"" + hex + "\",\"NodeSection\":\"0\"}]}"),
      seed(3, "/jsonrpc/EditEntry/",
           "{\"entryid\":\"" + id + "\",\"fieldlist\":[{\"idNode\":\"" + id +
               "\",\"AttrName\":\"Status\",\"AttrValue\":\"x\"}]}"),
      seed(2, "/api/GetEntryStructuredJSON/?entryid=" + id + "&a.b.c=2"),
      seed(0, "/api/EntryLists/?x=%zz"),
      seed(2, "/search/?q=apple&exact=1"),
      seed(0, "/?j=%7B%22q%22%3A%22pe%22%7D"),
      seed(0, "/anything?q=berry"),
      seed(3, "/jsonrpc/io.FindEntriesHoldingElementType/", "{\"ElementTypeID\":\"4\"}"),
      seed(3, "/jsonrpc/AddTerms/", "{\"entryid\":\"" + id + "\",\"fields\":{\"Entry/Status\":\"x\"}}"),
      seed(3, "/jsonrpc/io.SaveDeleted/", "{\"DeletedNodeID\":\"" + id + "\"}"),
      seed(3, "/jsonrpc/io.AssignIDs/", "{\"Num\":\"99999999999\"}"),
      seed(5, "/jsonrpc/LogOff/", "{}"),
      seed(1, "/jsonrpc/Auth/", std::string(80, '[')),
  };
}

namespace {

// The listener over the served document's routes, on a free loopback port,
// started once.
int ListenerPort() {
  static tcPocoHTTPServer* listener = [] {
    tsListenerLimits limits;
    limits.headTime = std::chrono::milliseconds(2000);
    limits.idleTime = std::chrono::milliseconds(2000);
    limits.bodyTime = std::chrono::milliseconds(2000);
    limits.sendTime = std::chrono::milliseconds(2000);
    auto* started = new tcPocoHTTPServer(&Served().routes, 0, "127.0.0.1", limits);
    if (!started->StartServer()) abort();
    return started;
  }();
  return listener->GetPort();
}

}  // namespace

NOMYRA_FUZZ_TARGET(HttpListener) {
  const int port = ListenerPort();
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons((uint16_t)port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A machine out of ports for a while (connections just closed) skips
  // the input; the listener is not what failed.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return;
  }
  // The listener may answer and close before it has everything (a refused
  // head): what it did not take is not sent.
  for (size_t sent = 0; sent < size;) {
    const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += (size_t)n;
  }
  shutdown(fd, SHUT_WR);
  // Everything the listener sends, until it closes: bounded by its own
  // limits (two seconds a step here) and a margin.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char buffer[16384];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      fprintf(stderr, "HttpListener: the listener neither answered nor closed the connection within 20 s\n");
      abort();
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, (int)left) <= 0) continue;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
  }
  close(fd);
}
NOMYRA_FUZZ_SEEDS(HttpListener) {
  return {
      "GET /jsonrpc/ServerStatus/%7B%7D HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
      "POST /jsonrpc/Auth/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 37\r\n\r\n"
      "{\"username\":\"ann\",\"password\":\"pw\"}",
      "POST /jsonrpc/Auth/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{\"a\":\r\n4\r\n\"b\"}\r\n0\r\n\r\n",
      "GET /api/EntryLists/?x=1 HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /search/?q=a HTTP/1.1\r\n\r\n",
      "HEAD / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n{}",
      "GET / HTTP/2.0\r\n\r\n",
  };
}

// ServerReply: the program's own client of a document server, over
// whatever a server (or something posing as one) answers. The input is the
// bodies of the replies, one per call in the order the client makes them,
// each ended by a byte 0x1E; a call past the last reply fails, as one to a
// server gone does. The client opens the document, builds it, loads every
// section and the first entry, checks it out, changes it and saves it,
// polls for others' changes, fetches the entry lists, gives back its
// check-outs and logs off.
namespace {

const char kReplyEnd = '\x1e';

// The transport: the replies of the input in turn, or, while the seeds
// are made, the served document's routes themselves (each reply then kept).
class tcScriptedTransport : public tcClientInterface {
 public:
  std::vector<std::string> replies;
  size_t next = 0;
  std::vector<std::string>* recorded = nullptr;

  bool SendRequestToServer(const std::wstring& url, std::string& reply) override { return Call(url, "", false, reply); }
  bool PostRequestToServer(const std::wstring& url, const std::string& body, std::string& reply) override {
    return Call(url, body, true, reply);
  }

 private:
  bool Call(const std::wstring& url, const std::string& body, bool post, std::string& reply) {
    reply.clear();
    if (recorded) {
      tsServerRequest request;
      const std::string whole = tToUTF8(url);
      const size_t path = whole.find('/', whole.find("//") + 2);
      request.target = path == std::string::npos ? "/" : whole.substr(path);
      request.post = post;
      request.method = post ? "POST" : "GET";
      request.body = body;
      request.peer = "127.0.0.1:40001";
      request.peerHost = "127.0.0.1";
      if (!m_sSession.empty()) request.headers.emplace_back(kSessionHeader, tToUTF8(m_sSession));
      tcBufferedServerResponse response;
      Served().routes.handleRequest(request, &response);
      reply = response.TakeBody();
      recorded->push_back(reply);
      return !reply.empty();
    }
    if (next >= replies.size()) return false;
    reply = replies[next++];
    return !reply.empty();
  }
};

class tcScriptedClientIO : public tcClientIO {
 public:
  explicit tcScriptedClientIO(tcScriptedTransport* transport) : m_pTransport(transport) {}
  ~tcScriptedClientIO() override { LogOff(); }

 protected:
  // The client owns the transport it is handed.
  tcClientInterface* MakeInterface(const std::wstring&) override { return m_pTransport; }

 private:
  tcScriptedTransport* m_pTransport;
};

// One session of the client over the transport.
void RunClient(tcScriptedTransport* transport) {
  tsServed& served = Served();
  (void)served;
  tApp()->SetNoUserInteraction(true);
  tcDocument doc;
  {
    tcScriptedClientIO io(transport);
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"bob", L"pw");
    if (io.OpenDatasource(L"http://127.0.0.1:1/jsonrpc/") == 1) {
      int percent = 0;
      if (io.LoadDictionary(percent) == 0 && doc.GetDictionary()) {
        bool invalidated = false, cancelled = false;
        for (int i = 0; i < doc.GetNumSections(); ++i)
          io.LoadAll(doc.GetSection(i), false, nullptr, invalidated, cancelled);
        tcEntry* first = nullptr;
        for (int i = 0; i < doc.GetNumSections() && !first; ++i)
          if (doc.GetSection(i)->GetNumEntries() > 0) first = doc.GetSection(i)->GetEntry(0);
        if (first) {
          io.LoadEntry(first, invalidated);
          tcCheckout status;
          teChangedStatus changed;
          if (io.RequestCheckout(first, status, changed)) {
            first->SetLemmaSign(L"changed");
            first->SetChanged(true, false);
            std::vector<tcEntry*> saved;
            io.Save(saved);
          }
        }
        io.PollForUpdates();
        std::vector<uint32_t> holders;
        io.FindEntriesHoldingElementType(4, holders, true);
        tcClientIO::tEntryLists lists;
        tcClientIO::tEntryHeadwords headwords;
        io.FetchEntryLists(lists, headwords);
        io.ReleaseAllCheckouts();
      }
    }
    io.DetachDoc();
  }
  tApp()->SetNoUserInteraction(false);
}

}  // namespace

NOMYRA_FUZZ_TARGET(ServerReply) {
  auto* transport = new tcScriptedTransport;
  const char* at = reinterpret_cast<const char*>(data);
  const char* end = at + size;
  while (at < end) {
    const char* stop = std::find(at, end, kReplyEnd);
    transport->replies.emplace_back(at, stop);
    at = stop == end ? end : stop + 1;
  }
  RunClient(transport);
}
NOMYRA_FUZZ_SEEDS(ServerReply) {
  // What the served document's server answers such a session.
  std::vector<std::string> replies;
  auto* transport = new tcScriptedTransport;
  transport->recorded = &replies;
  RunClient(transport);
  std::string whole;
  for (const std::string& r : replies) whole += r + kReplyEnd;
  // The same with the entries' replies alone broken off: a server gone
  // in the middle.
  return {whole, whole.substr(0, whole.size() / 2)};
}
