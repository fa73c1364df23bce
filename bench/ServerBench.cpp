// The document server under load, side by side with a bare Poco::Net server
// that answers "hello" (a thread per connection, 256 at most): both on
// loopback, each driven by wrk with 64 connections. Reported: requests per
// second and mean latency of the bare server, of "ServerStatus" (with its
// share of the bare rate, which must be at least 0.5), of "io.LoadEntry"
// (a tiny entry and one shaped like an imported concept, in five rounds
// each beside the bare server: the medians of the rate and of the share,
// the share's range; the realistic entry's share must be at least 0.5) and
// of "Search" on a generated 10,000-entry termbase; the concept-sized entry
// again with a thread standing in for the window's, which holds the
// server's gate and waits in its loop, waking every 16 ms as the idle
// window does (the rate must still reach half the bare one); and the time of a
// logon with a wrong password beside one with an unknown name, which must
// be alike (within a fifth).
//
// Every reply is checked before it counts: the served document is the one
// the window would serve (handed to tStartPlovServer), each URL is asked once
// before the timed run and its reply checked for the work it stands for
// (the entry's node stream as the server's logic writes it, the search's
// hits, the document's status); wrk then compares every reply of the run
// with that one (status and body, by a script of its own), and a run with
// a reply that differs, an error reply or a socket error fails. wrk waits
// for a reply as long as the program's client does in a hurry (10 s).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/StreamCopier.h>
#include <Poco/String.h>
#include <Poco/ThreadPool.h>
#include <Poco/URI.h>
#include <benchmark/benchmark.h>
#include <wx/mstream.h>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

#include "BenchSupport.h"
#include "DocumentFiles.h"
#include "ShapedFiles.h"
#include "app/main/ServerWiring.h"
#include "frame/ui/FrameWindow.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/Stream.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"
#include "network/DocServer.h"
#include "network/DocServerMethods.h"
#include "network/ServedGate.h"
#include "network/ServerFrame.h"
#include "network/ServerManagement.h"

extern char** environ;

namespace {

struct tsWrkResult {
  bool ok = false;
  double rps = 0;
  double latencyMs = 0;
  long long requests = 0;  // replies wrk counted
  long long checked = 0;   // replies the script found equal to the expected one
  std::string error;
};

// What a request sends beside its URL: a header ("Name: value"), and a
// body it is POSTed with.
struct tsRequestExtras {
  std::string header;
  std::string body;
};

// One request on a connection of its own (a GET, or a POST of the body
// given): the status and the body of the reply.
bool Fetch(const std::string& url, int& status, std::string& body, std::string& error,
           const tsRequestExtras& extras = {}) {
  try {
    Poco::URI uri(url);
    Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
    session.setTimeout(Poco::Timespan(60, 0));
    Poco::Net::HTTPRequest request(extras.body.empty() ? Poco::Net::HTTPRequest::HTTP_GET
                                                       : Poco::Net::HTTPRequest::HTTP_POST,
                                   uri.getPathEtc(), Poco::Net::HTTPMessage::HTTP_1_1);
    const size_t colon = extras.header.find(':');
    if (colon != std::string::npos)
      request.set(extras.header.substr(0, colon), Poco::trim(extras.header.substr(colon + 1)));
    if (!extras.body.empty()) {
      request.setContentType("application/json");
      request.setContentLength64((Poco::Int64)extras.body.size());
      session.sendRequest(request) << extras.body;
    } else {
      session.sendRequest(request);
    }
    Poco::Net::HTTPResponse response;
    std::istream& in = session.receiveResponse(response);
    body.clear();
    Poco::StreamCopier::copyToString(in, body);
    status = (int)response.getStatus();
    return true;
  } catch (const std::exception& e) {
    error = std::string("request failed: ") + e.what();
    return false;
  }
}

// What a URL must answer: the status and the whole body, taken from a
// checked request before the timed run.
struct tsExpected {
  int status = 200;
  std::string body;
};

// The script wrk runs with: every reply is compared with the expected
// status and body (read from the file its first argument names), each
// request POSTed with the body in the file its second names, where one is;
// the counts of equal and other replies over every thread are printed at
// the end.
const char* const kCheckScript = R"(
local threads = {}
function setup(thread) table.insert(threads, thread) end
function init(args)
  local f = assert(io.open(args[1], "rb"))
  expected_status = tonumber(f:read("*l"))
  expected_body = f:read("*a")
  f:close()
  if args[2] then
    local b = assert(io.open(args[2], "rb"))
    wrk.method = "POST"
    wrk.headers["Content-Type"] = "application/json"
    wrk.body = b:read("*a")
    b:close()
  end
  good, bad, first_bad = 0, 0, ""
end
function response(status, headers, body)
  if status == expected_status and body == expected_body then
    good = good + 1
  else
    bad = bad + 1
    if bad == 1 then first_bad = status .. " " .. string.sub(body or "", 1, 120) end
  end
end
function done(summary, latency, requests)
  local g, b, f = 0, 0, ""
  for _, t in ipairs(threads) do
    g = g + t:get("good")
    b = b + t:get("bad")
    if f == "" then f = t:get("first_bad") end
  end
  io.write(string.format("checked: %d equal, %d other\n", g, b))
  if b > 0 then io.write("first other: " .. f .. "\n") end
end
)";

// A file of the process's own, removed at exit.
struct tsScratch {
  std::string path;
  explicit tsScratch(const std::string& name) : path("/tmp/nomyra-serverbench-" + std::to_string(getpid()) + "-" + name) {}
  ~tsScratch() { std::remove(path.c_str()); }
};

// wrk with 64 connections for two seconds (each request with the extras
// given), every reply compared with the expected one; its report parsed.
// Fails unless every reply wrk counted was equal to the expected one, none
// was an error and no socket failed.
tsWrkResult RunWrk(const std::string& url, const tsExpected& expected, const tsRequestExtras& extras = {}) {
  tsWrkResult r;
  static tsScratch script("check.lua");
  static bool written = false;
  if (!written) {
    std::ofstream(script.path, std::ios::binary) << kCheckScript;
    written = true;
  }
  static int runs = 0;
  tsScratch expectedFile("expected-" + std::to_string(++runs));
  std::ofstream(expectedFile.path, std::ios::binary) << expected.status << "\n" << expected.body;
  tsScratch bodyFile("body-" + std::to_string(runs));
  if (!extras.body.empty()) std::ofstream(bodyFile.path, std::ios::binary) << extras.body;
  int pipefd[2];
  if (pipe(pipefd) != 0) return r.error = "pipe", r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  // A reply is waited for as long as the program's client waits when it
  // is in a hurry (tcClientIO's shortest, 10 s), not wrk's 2 s: under load
  // a large request may wait its turn longer than that, and is answered.
  std::vector<std::string> args = {"wrk", "-t4", "-c64", "-d2s", "--timeout", "10s", "-s", script.path};
  if (!extras.header.empty()) args.insert(args.end(), {"-H", extras.header});
  args.insert(args.end(), {url, "--", expectedFile.path});
  if (!extras.body.empty()) args.push_back(bodyFile.path);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, "wrk", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipefd[1]);
  if (rc != 0) {
    close(pipefd[0]);
    return r.error = "wrk is not installed (scripts/install-deps)", r;
  }
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("Requests/sec:\\s+([0-9.]+)"))) return r.error = "no rate: " + out, r;
  r.rps = std::stod(m[1]);
  if (std::regex_search(out, m, std::regex("Latency\\s+([0-9.]+)(us|ms|s)"))) {
    double v = std::stod(m[1]);
    r.latencyMs = m[2] == "us" ? v / 1000 : m[2] == "s" ? v * 1000 : v;
  }
  if (std::regex_search(out, m, std::regex("([0-9]+) requests in"))) r.requests = std::stoll(m[1]);
  long long other = -1;
  if (std::regex_search(out, m, std::regex("checked: ([0-9]+) equal, ([0-9]+) other"))) {
    r.checked = std::stoll(m[1]);
    other = std::stoll(m[2]);
  }
  if (out.find("Non-2xx") != std::string::npos) return r.error = "error replies: " + out, r;
  if (out.find("Socket errors") != std::string::npos) return r.error = "socket errors: " + out, r;
  if (other != 0 || r.checked == 0 || r.checked < r.requests)
    return r.error = "replies not the expected one (" + std::to_string(r.checked) + " of " +
                     std::to_string(r.requests) + " equal): " + out,
           r;
  r.ok = true;
  return r;
}

// Asks the URL once and checks the reply with check (which says why not,
// or ""): the reply every reply of the timed run is compared with.
bool ExpectReply(const std::string& url, const std::function<std::string(const std::string&)>& check,
                 tsExpected& expected, std::string& error, const tsRequestExtras& extras = {}) {
  int status = 0;
  if (!Fetch(url, status, expected.body, error, extras)) return false;
  expected.status = status;
  if (status != 200) return error = "status " + std::to_string(status) + " from " + url, false;
  error = check(expected.body);
  if (!error.empty()) error += " (" + url + " answered " + expected.body.substr(0, 200) + ")";
  return error.empty();
}

// The same request after the timed run: the server still answers it alike.
bool StillAnswers(const std::string& url, const tsExpected& expected, std::string& error,
                  const tsRequestExtras& extras = {}) {
  int status = 0;
  std::string body;
  if (!Fetch(url, status, body, error, extras)) return false;
  if (status == expected.status && body == expected.body) return true;
  error = "after the run " + url + " answered otherwise: " + std::to_string(status) + " " + body.substr(0, 200);
  return false;
}

// The bare servers' reply.
std::string IsHello(const std::string& body) { return body == "hello" ? "" : "not hello"; }

// The yardstick: Poco::Net answering "hello", a thread per connection.
class tcHelloHandler : public Poco::Net::HTTPRequestHandler {
 public:
  void handleRequest(Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& resp) override {
    static const std::string body = "hello";
    resp.setContentType("text/plain");
    resp.setContentLength64((Poco::Int64)body.size());
    resp.sendBuffer(body.data(), body.size());
  }
};
class tcHelloFactory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
    return new tcHelloHandler;
  }
};

const int kBareThreads = 256;

// Poco::Net's own server with a thread per connection, on a free port.
struct tsThreadPerConnection {
  Poco::ThreadPool pool{2, kBareThreads, 60};
  std::unique_ptr<Poco::Net::HTTPServer> server;
  int port = 0;
  explicit tsThreadPerConnection(Poco::Net::HTTPRequestHandlerFactory* factory) {
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    port = socket.address().port();
    auto* params = new Poco::Net::HTTPServerParams;
    params->setMaxThreads(kBareThreads);
    params->setMaxQueued(1024);
    params->setKeepAlive(true);
    params->setMaxKeepAliveRequests(0);
    server.reset(new Poco::Net::HTTPServer(factory, pool, socket, params));
    server->start();
  }
  ~tsThreadPerConnection() { server->stopAll(true); }
};

struct tsBare : tsThreadPerConnection {
  tsBare() : tsThreadPerConnection(new tcHelloFactory) {}
};

// The document server's listener answering "hello" like the bare server:
// what the listener itself costs.
struct tsListenerHello {
  struct tcHello : tcServerRequestHandler {
    bool handleRequest(const tsServerRequest&, tcServerResponse* out) override {
      out->SetContentType("text/plain");
      out->GetStream() << "hello";
      return true;
    }
  };
  tcServer server;
  tcPocoHTTPServer http{&server, 0, "127.0.0.1"};
  tsListenerHello() {
    server.AddRequestHandler("", new tcHello);
    http.StartServer();
  }
};

// The document server's routes behind Poco::Net's own server, a thread per
// connection (as it was served before its listener): the same requests, to
// tell the listener's share of the cost from the methods'.
class tcRoutesHandler : public Poco::Net::HTTPRequestHandler {
 public:
  explicit tcRoutesHandler(tcServer* server) : m_pServer(server) {}
  void handleRequest(Poco::Net::HTTPServerRequest& req, Poco::Net::HTTPServerResponse& resp) override {
    tsServerRequest request;
    request.method = req.getMethod();
    request.target = req.getURI();
    request.post = request.method == "POST";
    request.peer = req.clientAddress().toString();
    request.peerHost = req.clientAddress().host().toString();
    tcBufferedServerResponse reply;
    if (!m_pServer->handleRequest(request, &reply)) reply.SetStatus(404);
    std::string body = reply.GetBody();
    resp.setStatus((Poco::Net::HTTPResponse::HTTPStatus)reply.GetStatus());
    if (!reply.GetContentType().empty()) resp.setContentType(reply.GetContentType());
    resp.setContentLength64((Poco::Int64)body.size());
    resp.sendBuffer(body.data(), body.size());
  }

 private:
  tcServer* m_pServer;
};

struct tcRoutesFactory : Poco::Net::HTTPRequestHandlerFactory {
  explicit tcRoutesFactory(tcServer* server) : m_pServer(server) {}
  Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
    return new tcRoutesHandler(m_pServer);
  }
  tcServer* m_pServer;
};

struct tsRoutes {
  tcServer routes;
  std::unique_ptr<tcPlovServerRPCInterface> table;
  tsRoutes() {
    table.reset(new tcPlovServerRPCInterface(tDocServerLogic()));
    tAddDocServerRoutes(&routes, table.get());
  }
};

struct tsRoutesOnPoco : tsRoutes, tsThreadPerConnection {
  tsRoutesOnPoco() : tsThreadPerConnection(new tcRoutesFactory(&routes)) {}
};

// The server's services, installed once for the process.
void InstallServerServicesOnce() {
  static bool installed = false;
  if (!installed) tInstallServerServices(tFrameWindowHolding);
  installed = true;
}

struct tsServed;
tsServed* g_pServed = nullptr;  // the termbase below, once made

// A termbase of 10,000 entries with English and German term lines.
struct tsServed {
  tcProperties store;
  tcDocument doc;
  uint32_t someID = 0;
  uint32_t realisticID = 0;  // the entry shaped like an imported concept
  tsServed() {
    tSetPreferenceStore(&store);
    store.SetProperty(1, L"/Server/Network", L"Port", L"0");
    doc.CreateEmptyTermDTD();
    doc.CreateDoc(L"bench");
    doc.SetDocumentType(L"Terminology");
    tcDTD* dtd = doc.GetDTD();
    tcElement* entryElement = dtd->GetElementByID(4);
    std::vector<tcElement*> terms;
    std::vector<tcAttribute*> texts;
    tcStyles* styles = new tcStyles(L"Default");
    styles->SetDTD(dtd);
    for (const wchar_t* name : {L"EN", L"DE"}) {
      tcElement* t = dtd->AddElement(name);
      texts.push_back(t->AddAttribute(L"Text", ATTR_CDATA));
      t->AddAttribute(L"Status", ATTR_CDATA);
      entryElement->AddChildElement(t, CHILD_ZEROORMORE);
      dtd->FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(t->GetID(), texts.back()->GetID()));
      styles->GetOrder().AddElementOrderChild(4, t->GetID());
      terms.push_back(t);
    }
    doc.AddStyleSet(styles);
    tcLanguage* section = doc.GetDictionary()->AddLanguage(L"Terms");
    section->BeginBulkInsert();
    const wchar_t* words[] = {L"valve", L"housing", L"sensor", L"seal", L"cover"};
    for (int i = 0; i < 10000; ++i) {
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4));
      std::wstring w = std::wstring(words[i % 5]) + L" " + std::to_wstring(i);
      e->SetLemmaSign(w);
      for (size_t l = 0; l < terms.size(); ++l) {
        tcNode* n = doc.AllocateElement(terms[l]);
        n->SetAttributeDeprecatedByString(texts[l], l ? L"Teil " + std::to_wstring(i) : w);
        e->AddChildLast(n);
      }
      section->InsertEntry(e);
      if (i == 5000) someID = e->GetID();
    }
    // One entry shaped like an imported concept: a subject, terms with
    // their status in two languages, and definitions and context sentences
    // with non-ASCII text (about 1 KiB in the native file).
    tcElement* definition = dtd->AddElement(L"Definition");
    tcAttribute* definitionText = definition->AddAttribute(L"Text", ATTR_CDATA);
    tcAttribute* definitionSource = definition->AddAttribute(L"Source", ATTR_CDATA);
    entryElement->AddChildElement(definition, CHILD_ZEROORMORE);
    styles->GetOrder().AddElementOrderChild(4, definition->GetID());
    {
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4));
      e->SetLemmaSign(L"pressure relief valve");
      const wchar_t* termTexts[2][2] = {{L"pressure relief valve", L"relief valve"},
                                        {L"Druckbegrenzungsventil", L"\u00DCberdruckventil"}};
      for (size_t l = 0; l < terms.size(); ++l)
        for (int k = 0; k < 2; ++k) {
          tcNode* n = doc.AllocateElement(terms[l]);
          n->SetAttributeDeprecatedByString(texts[l], termTexts[l][k]);
          n->SetAttributeDeprecatedByString(terms[l]->FindAttributeByName(L"Status"),
                                            k ? L"admittedTerm-admn-sts" : L"preferredTerm-admn-sts");
          e->AddChildLast(n);
        }
      const wchar_t* definitions[] = {
          L"A valve that opens when the pressure in the line rises above the set pressure and closes again once it "
          L"has fallen below it, so that the line and the parts after it are not damaged.",
          L"Ventil, das \u00F6ffnet, sobald der Druck in der Leitung den eingestellten Wert \u00FCbersteigt, und "
          L"wieder schlie\u00DFt, wenn er darunter gefallen ist; es sch\u00FCtzt die Leitung und die Teile danach.",
          L"\u00ABThe relief valve on the return line was set to 180 bar before the first run.\u00BB (service "
          L"report, pump station 4, page 12)"};
      for (const wchar_t* d : definitions) {
        tcNode* n = doc.AllocateElement(definition);
        n->SetAttributeDeprecatedByString(definitionText, d);
        n->SetAttributeDeprecatedByString(definitionSource, L"Hydraulics handbook, 3rd edition, section 7.4");
        e->AddChildLast(n);
      }
      section->InsertEntry(e);
      realisticID = e->GetID();
    }
    section->EndBulkInsert();
    // One user, logon optional: reads stay open to all.
    doc.GetUserManager()->AddUser(L"clerk", L"the right password");
    tApp()->AppSetDoc(&doc);
    InstallServerServicesOnce();
    // The document the server answers from, handed to the server it starts
    // as the window that owns it does.
    tStartPlovServer(false, &doc);
    g_pServed = this;
  }
  // Serves this termbase again (after another one was served).
  void ServeAgain() {
    tSetPreferenceStore(&store);
    tApp()->AppSetDoc(&doc);
    tStartPlovServer(false, &doc);
  }
  ~tsServed() {
    g_pServed = nullptr;
    tStopPlovServer();
    tApp()->AppSetDoc(nullptr);
    tSetPreferenceStore(nullptr);
  }
  std::string Url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(tDocServerPort()) + target; }
};

// The target of "io.LoadEntry" of an entry, asked for with the values'
// orders ("AttributeOrders"), as the program's client always asks.
std::string LoadEntryTarget(uint32_t id) {
  return "/jsonrpc/io.LoadEntry/%7B%22entryid%22%3A%22" + std::to_string(id) +
         "%22%2C%22AttributeOrders%22%3A%22true%22%7D";
}

tsServed& Served() {
  static tsServed s;
  return s;
}

// The checks of the served replies: each names the work its reply stands
// for, so a reply without it (no document served, an empty result) fails.
std::string IsServerStatus(const std::string& body) {
  if (body.find("\"databases\":\"1\"") == std::string::npos) return "no document served";
  if (body.find("\"termlanguages\":\"EN/DE\"") == std::string::npos) return "not the termbase's languages";
  return "";
}

// The entry's node stream as the server's logic writes it, in the reply's
// "entry"; at least minHexDigits of it.
std::function<std::string(const std::string&)> IsEntry(uint32_t id, size_t minHexDigits) {
  return [id, minHexDigits](const std::string& body) -> std::string {
    std::string hex;
    if (!tDocServerLogic()->LoadEntryHex(L"", id, hex)) return "the server's logic has no entry " + std::to_string(id);
    if (hex.size() < minHexDigits) return "the entry's stream is " + std::to_string(hex.size()) + " hex digits";
    if (body.find("\"entry\":\"" + hex + "\"") == std::string::npos) return "not the entry's node stream";
    return "";
  };
}

std::string IsSearchForSensor12(const std::string& body) {
  // The hits of "sensor 12": the entry "sensor 12" exactly and those that
  // begin so (sensor 120 to sensor 129 and on) inexactly, each rendered.
  if (body.find("\"num_matches_exact\":\"1\"") == std::string::npos) return "not one exact hit for sensor 12";
  if (body.find("\"num_matches\":\"0\"") != std::string::npos) return "no hits";
  if (body.find("sensor") == std::string::npos) return "hits without their entries";
  return "";
}

// A URL's reply checked before the timed run, or why not.
struct tsChecked {
  std::string url;
  tsRequestExtras extras;
  tsExpected expected;
  std::string error;
};

tsChecked Checked(const std::string& url, const std::function<std::string(const std::string&)>& check,
                  const tsRequestExtras& extras = {}) {
  tsChecked c;
  c.url = url;
  c.extras = extras;
  ExpectReply(url, check, c.expected, c.error, extras);
  return c;
}

// A run of wrk on a checked URL, and the same request checked after it.
tsWrkResult RunChecked(const tsChecked& c) {
  tsWrkResult r;
  if (!c.error.empty()) return r.error = c.error, r;
  r = RunWrk(c.url, c.expected, c.extras);
  std::string after;
  if (r.ok && !StillAnswers(c.url, c.expected, after, c.extras)) r.ok = false, r.error = after;
  return r;
}

tsChecked BareHello(int port) { return Checked("http://127.0.0.1:" + std::to_string(port) + "/", IsHello); }

double g_bareRps = 0;

void Report(benchmark::State& state, const tsWrkResult& r, const tsChecked& c) {
  if (!r.ok) {
    static std::string why;
    why = r.error;
    state.SkipWithError(why.c_str());
    return;
  }
  state.counters["requests_per_s"] = r.rps;
  state.counters["latency_ms"] = r.latencyMs;
  state.counters["reply_bytes"] = (double)c.expected.body.size();
  state.counters["replies_checked"] = (double)r.checked;
}

void BM_BarePocoHello(benchmark::State& state) {
  tsBare bare;
  const tsChecked hello = BareHello(bare.port);
  tsWrkResult r;
  for (auto _ : state)
    if (!(r = RunChecked(hello)).ok) break;  // a failed round ends the run
  g_bareRps = r.rps;
  Report(state, r, hello);
}

void BM_ListenerHello(benchmark::State& state) {
  tsWrkResult bare;
  {
    tsBare b;
    bare = RunChecked(BareHello(b.port));
  }
  tsListenerHello hello;
  const tsChecked listener = BareHello(hello.http.GetPort());
  tsWrkResult r;
  for (auto _ : state)
    if (!(r = RunChecked(listener)).ok) break;  // a failed round ends the run
  Report(state, r, listener);
  if (r.ok && !bare.ok) return state.SkipWithError(bare.error.c_str());
  if (r.ok && bare.ok) state.counters["share_of_bare"] = r.rps / bare.rps;
}

void BM_ServerStatus(benchmark::State& state) {
  // The yardstick in the same run, just before.
  tsWrkResult bare;
  {
    tsBare b;
    bare = RunChecked(BareHello(b.port));
  }
  const tsChecked status = Checked(Served().Url("/jsonrpc/ServerStatus/"), IsServerStatus);
  tsWrkResult r;
  for (auto _ : state)
    if (!(r = RunChecked(status)).ok) break;  // a failed round ends the run
  Report(state, r, status);
  if (r.ok && !bare.ok) return state.SkipWithError(bare.error.c_str());
  if (r.ok && bare.ok) {
    state.counters["share_of_bare"] = r.rps / bare.rps;
    if (r.rps < 0.5 * bare.rps) {
      static std::string why;
      why = "ServerStatus below half the bare server's rate: " + std::to_string((long)r.rps) + " of " +
            std::to_string((long)bare.rps) + " requests/s";
      state.SkipWithError(why.c_str());
    }
  }
}

void BM_ServerStatusThreadPerConnection(benchmark::State& state) {
  Served();
  tsRoutesOnPoco poco;
  tsWrkResult reference =
      RunChecked(Checked("http://127.0.0.1:" + std::to_string(poco.port) + "/jsonrpc/ServerStatus/", IsServerStatus));
  const tsChecked status = Checked(Served().Url("/jsonrpc/ServerStatus/"), IsServerStatus);
  tsWrkResult r;
  for (auto _ : state)
    if (!(r = RunChecked(status)).ok) break;  // a failed round ends the run
  Report(state, r, status);
  if (r.ok && !reference.ok) return state.SkipWithError(reference.error.c_str());
  if (r.ok && reference.ok) {
    state.counters["thread_per_connection_per_s"] = reference.rps;
    state.counters["share_of_thread_per_connection"] = r.rps / reference.rps;
  }
}

// Rounds of the bare server and then the server under test, each driven
// alike; per round the share of the bare rate. The medians with their
// ranges go into the counters.
struct tsRounds {
  std::vector<double> bare, served, share;
  long long checked = 0;
  std::string error;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

tsRounds RunRoundsAgainstBare(const tsChecked& served, int rounds) {
  tsRounds out;
  tsBare b;
  const tsChecked hello = BareHello(b.port);
  for (int i = 0; i < rounds; ++i) {
    tsWrkResult bare = RunChecked(hello);
    tsWrkResult r = RunChecked(served);
    if (!bare.ok || !r.ok) {
      out.error = bare.ok ? r.error : bare.error;
      return out;
    }
    out.bare.push_back(bare.rps);
    out.served.push_back(r.rps);
    out.share.push_back(r.rps / bare.rps);
    out.checked += r.checked;
  }
  return out;
}

void ReportRounds(benchmark::State& state, const tsRounds& r, const tsChecked& c) {
  if (!r.error.empty()) {
    static std::string why;
    why = r.error;
    state.SkipWithError(why.c_str());
    return;
  }
  state.counters["rounds"] = (double)r.share.size();
  state.counters["requests_per_s"] = Median(r.served);
  state.counters["bare_requests_per_s"] = Median(r.bare);
  state.counters["share_of_bare"] = Median(r.share);
  state.counters["share_min"] = *std::min_element(r.share.begin(), r.share.end());
  state.counters["share_max"] = *std::max_element(r.share.begin(), r.share.end());
  state.counters["reply_bytes"] = (double)c.expected.body.size();
  state.counters["replies_checked"] = (double)r.checked;
}

const int kRounds = 5;

// "io.LoadEntry" of a tiny entry (argument 0) and of the entry shaped like
// an imported concept (1), in rounds beside the bare server. The entry
// shaped like a real one must reach half the bare rate by the median.
void BM_LoadEntry(benchmark::State& state) {
  // No logon required: the termbase has no active users.
  const bool realistic = state.range(0) != 0;
  const uint32_t id = realistic ? Served().realisticID : Served().someID;
  // The realistic entry's stream is about a kilobyte and a half (hexed:
  // twice that); the tiny one's a tenth of it.
  const tsChecked entry =
      Checked(Served().Url(LoadEntryTarget(id)),
              IsEntry(id, realistic ? 2000 : 100));
  tsRounds r;
  for (auto _ : state) r = RunRoundsAgainstBare(entry, kRounds);
  ReportRounds(state, r, entry);
  if (realistic && r.error.empty() && Median(r.share) < 0.5) {
    static std::string why;
    why = "io.LoadEntry of an entry shaped like an imported concept below half the bare server's rate: " +
          std::to_string(Median(r.share)) + " by the median of " + std::to_string(r.share.size()) + " rounds";
    state.SkipWithError(why.c_str());
  }
}

// What a concept of a termbase file holds, as a bare parse reads it: each
// language section's code and terms, and the texts of its descriptions
// (definitions, subject fields) that have no markup inside.
struct tsFileConcept {
  std::vector<std::pair<std::string, std::string>> terms;  // language, term
  std::vector<std::string> descriptions;
  std::set<std::string> Languages() const {
    std::set<std::string> l;
    for (const auto& t : terms) l.insert(t.first);
    return l;
  }
};

// Every concept of a TBX file of either form (termEntry/langSet or
// conceptEntry/langSec), in the file's order.
std::vector<tsFileConcept> ReadFileConcepts(const std::string& path) {
  struct tcReader : xercesc::DefaultHandler {
    std::vector<tsFileConcept> concepts;
    std::string lang, text;
    int inTerm = 0, inDescrip = 0, markupInDescrip = 0;
    static std::string Utf8(const XMLCh* s, XMLSize_t n) {
      xercesc::TranscodeToStr t(s, n, "UTF-8");
      return std::string(reinterpret_cast<const char*>(t.str()), t.length());
    }
    static std::string Name(const XMLCh* n) { return Utf8(n, xercesc::XMLString::stringLen(n)); }
    void startElement(const XMLCh* const, const XMLCh* const local, const XMLCh* const,
                      const xercesc::Attributes& attrs) override {
      const std::string name = Name(local);
      if (name == "termEntry" || name == "conceptEntry") {
        concepts.emplace_back();
      } else if (name == "langSet" || name == "langSec") {
        static const XMLCh* const xmlLang = xercesc::XMLString::transcode("xml:lang");
        const XMLCh* l = attrs.getValue(xmlLang);
        lang = l ? Name(l) : std::string();
      } else if (name == "term") {
        inTerm = 1, text.clear();
      } else if (name == "descrip") {
        inDescrip = 1, markupInDescrip = 0, text.clear();
      } else if (inDescrip) {
        markupInDescrip = 1;
      }
    }
    void endElement(const XMLCh* const, const XMLCh* const local, const XMLCh* const) override {
      const std::string name = Name(local);
      if (name == "term" && inTerm && !concepts.empty()) concepts.back().terms.emplace_back(lang, text);
      if (name == "descrip" && inDescrip && !markupInDescrip && !concepts.empty())
        concepts.back().descriptions.push_back(text);
      if (name == "term") inTerm = 0;
      if (name == "descrip") inDescrip = 0;
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
      if (inTerm || inDescrip) text += Utf8(chars, length);
    }
  } reader;
  bench::ParseWith(path, reader);
  return reader.concepts;
}

// The terms of an entry's term lines, as its document holds them.
std::vector<std::string> EntryTerms(tcDocument& doc, const tcEntry* e) {
  std::vector<std::string> terms;
  const tcSpecialType* special = doc.FindSpecial(SPECIAL_TERM_TERM, false);
  if (!special) return terms;
  for (int k = 0; k < e->GetNumChildren(); ++k) {
    const tcNode* line = e->GetChild(k);
    const tcElement* el = line->GetElement();
    if (!el) continue;
    for (const tcAttributeDesc& d : special->aDesc)
      if (d.element_id == el->GetID())
        if (const tcAttribute* a = el->FindAttributeByID(d.attr_id)) terms.push_back(tToUTF8(line->GetAttributeS(a)));
  }
  return terms;
}

// A termbase file of one of the shapes users bring (bench/ShapedFiles.h),
// imported and served as the window serves the document it owns, in place
// of the generated termbase above while it lives; the entry of the
// concept in the middle of the file is the one asked for.
struct tsShapedServed {
  tcProperties store;
  std::unique_ptr<tcDocument> doc;
  tsFileConcept concept;  // as the file holds it
  uint32_t id = 0;        // its entry's
  int termLines = 0;      // the entry's term lines in the document
  std::string error;

  tsShapedServed(int shape, int concepts) {
    const bench::tsTempFile& file = bench::ShapedTermbase(shape, concepts);
    const std::vector<tsFileConcept> inFile = ReadFileConcepts(file.path);
    if ((int)inFile.size() != concepts) {
      error = "the file holds " + std::to_string(inFile.size()) + " concepts, not " + std::to_string(concepts);
      return;
    }
    concept = inFile[inFile.size() / 2];
    doc = bench::ImportTbx(file.path);
    if (!doc || doc->GetNumSections() == 0) {
      error = "the import failed";
      return;
    }
    // The concept's entry: the one whose term lines hold its terms.
    std::vector<std::string> wanted;
    for (const auto& t : concept.terms) wanted.push_back(t.second);
    std::sort(wanted.begin(), wanted.end());
    tcLanguage* section = doc->GetSection(0);
    for (int i = 0; i < section->GetNumEntries() && !id; ++i) {
      tcEntry* e = section->GetEntry(i);
      std::vector<std::string> terms = EntryTerms(*doc, e);
      std::sort(terms.begin(), terms.end());
      if (terms == wanted) id = e->GetID(), termLines = (int)terms.size();
    }
    if (!id) {
      error = "no entry holds the terms of the file's middle concept";
      return;
    }
    tStopPlovServer();  // the generated termbase's, where it is served
    tSetPreferenceStore(&store);
    store.SetProperty(1, L"/Server/Network", L"Port", L"0");
    tApp()->AppSetDoc(doc.get());
    InstallServerServicesOnce();
    tStartPlovServer(false, doc.get());
  }
  ~tsShapedServed() {
    tStopPlovServer();
    tApp()->AppSetDoc(nullptr);
    tSetPreferenceStore(nullptr);
    if (g_pServed) g_pServed->ServeAgain();
  }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(tDocServerPort()) + LoadEntryTarget(id);
  }
};

// The reply of the shaped entry: its node stream as the server's logic
// writes it (IsEntry), and in it every term and every plain description of
// the concept as the file holds them, each in the stream's own form of a
// text.
std::function<std::string(const std::string&)> IsShapedEntry(const tsShapedServed& served) {
  return [&served](const std::string& body) -> std::string {
    std::string why = IsEntry(served.id, 100)(body);
    if (!why.empty()) return why;
    std::string hex;
    tDocServerLogic()->LoadEntryHex(L"", served.id, hex);
    std::vector<uint8_t> bytes;
    if (!tHexToBinHelper(tFromUTF8(hex), bytes)) return "the entry's stream is not hex";
    const std::string stream(bytes.begin(), bytes.end());
    auto holds = [&stream](const std::string& text) {
      wxMemoryOutputStream out;
      Str_WriteString(out, tFromUTF8(text));
      std::string written(out.GetLength(), '\0');
      out.CopyTo(&written[0], written.size());
      return stream.find(written) != std::string::npos;
    };
    for (const auto& t : served.concept.terms)
      if (!holds(t.second)) return "the reply lacks the term \"" + t.second + "\" (" + t.first + ")";
    for (const std::string& d : served.concept.descriptions)
      if (!holds(d)) return "the reply lacks the description \"" + d.substr(0, 60) + "\"";
    if (served.termLines != (int)served.concept.terms.size()) return "the entry has other term lines than the file";
    return "";
  };
}

// "io.LoadEntry" of a real entry of each shape of file users bring (the
// generated TBX, the collection, the vendor's export at 5,783 concepts, the
// many-language termbase at its own size: {concepts, shape}), imported and
// served, in rounds beside the bare server; the reply must hold the
// concept as its file does, and reach half the bare rate by the median.
void BM_LoadEntryShaped(benchmark::State& state) {
  const int shape = (int)state.range(1);
  state.SetLabel(bench::ShapeName(shape));
  static std::string why;
  tsShapedServed served(shape, (int)state.range(0));
  if (!served.error.empty()) {
    why = served.error;
    return state.SkipWithError(why.c_str());
  }
  const tsChecked entry = Checked(served.Url(), IsShapedEntry(served));
  tsRounds r;
  for (auto _ : state) r = RunRoundsAgainstBare(entry, kRounds);
  ReportRounds(state, r, entry);
  state.counters["languages"] = (double)served.concept.Languages().size();
  state.counters["terms"] = (double)served.concept.terms.size();
  if (r.error.empty() && Median(r.share) < 0.5) {
    why = std::string("io.LoadEntry of the ") + bench::ShapeName(shape) + " entry below half the bare server's rate: " +
          std::to_string(Median(r.share)) + " by the median of " + std::to_string(r.share.size()) + " rounds";
    state.SkipWithError(why.c_str());
  }
}

// A thread that holds the server's gate as the window's thread does, and
// waits as that thread's event loop waits when it has nothing to do,
// waking every 16 ms.
class tcIdleWindowThread {
 public:
  tcIdleWindowThread() {
    std::promise<void> holding;
    std::future<void> held = holding.get_future();
    m_Thread = std::thread([this, &holding] {
      tServedGateHoldOnThisThread();
      holding.set_value();
      std::unique_lock<std::mutex> lock(m_Mutex);
      while (!m_bStop) {
        tcServedGateWait wait;
        m_Wake.wait_for(lock, std::chrono::milliseconds(16));
        ++m_nWakes;
      }
      lock.unlock();
      tServedGateLetGo();
    });
    held.wait();
  }
  ~tcIdleWindowThread() {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_bStop = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
  }
  long Wakes() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nWakes;
  }

 private:
  std::thread m_Thread;
  std::mutex m_Mutex;
  std::condition_variable m_Wake;
  bool m_bStop = false;
  long m_nWakes = 0;
};

// "io.LoadEntry" of the concept-sized entry while a thread holds the gate
// as the idle window does, in rounds beside the bare server; the rate must
// reach half the bare one by the median.
void BM_LoadEntryBesideIdleWindow(benchmark::State& state) {
  const uint32_t id = Served().realisticID;
  const tsChecked entry =
      Checked(Served().Url(LoadEntryTarget(id)),
              IsEntry(id, 2000));
  tsRounds r;
  long wakes = 0;
  {
    tcIdleWindowThread window;
    for (auto _ : state) r = RunRoundsAgainstBare(entry, kRounds);
    wakes = window.Wakes();
  }
  ReportRounds(state, r, entry);
  state.counters["window_wakes"] = (double)wakes;
  if (r.error.empty() && Median(r.share) < 0.5) {
    static std::string why;
    why = "io.LoadEntry beside the idle window below half the bare server's rate: " + std::to_string(Median(r.share)) +
          " by the median of " + std::to_string(r.share.size()) + " rounds";
    state.SkipWithError(why.c_str());
  } else if (r.error.empty() && wakes == 0) {
    state.SkipWithError("the window's thread never woke");
  }
}

void BM_Search(benchmark::State& state) {
  const tsChecked search =
      Checked(Served().Url("/jsonrpc/Search/"
                           "%7B%22SearchQuery%22%3A%22sensor%2012%22%2C%22ShowUnapproved%22%3A%22true%22%7D"),
              IsSearchForSensor12);
  tsWrkResult r;
  for (auto _ : state)
    if (!(r = RunChecked(search)).ok) break;  // a failed round ends the run
  Report(state, r, search);
}

// The server's resting memory after rounds of heavy requests, as a logged
// on client makes them (searches of every entry, the entry lists, the
// document's construction data, 2,000 entries loaded, parameters of
// 3.8 MB; wrk with 64 connections for two seconds each, another
// process), read once no heavy request runs: after the first round (the
// reference) and after the last of six, with the growth between them,
// which must stay under 64 MiB. Before the listener bounded the heap
// arenas (tBoundHeapArenas) the workers' arenas kept what their requests
// freed: 341 MiB after the first round, 542 after the sixth. The answers
// are checked before the rounds (the search gives its 200 matches, the
// lists and the construction data their rows, the entries all 2,000, the
// status the termbase), and every reply of every round is compared with
// them. Each reading waits until the server is at rest: no heavy request
// running or waiting, the run's connections closed.
void BM_RestingMemoryAfterHeavyRounds(benchmark::State& state) {
  Served();
  const std::vector<std::string> routes = {
      "/jsonrpc/Search/%7B%22SearchQuery%22%3A%22sensor%22%2C%22ShowUnapproved%22%3A%22true%22%7D",
      "/jsonrpc/io.EntryLists/%7B%7D", "/jsonrpc/io.GetDocumentConstructionData/%7B%7D", "/jsonrpc/io.LoadEntries/",
      "/jsonrpc/ServerStatus/"};
  // The bodies of the last two: 2,000 entries loaded, parameters of 3.8 MB.
  std::string ids;
  for (int i = 0; i < 2000; ++i)
    ids += std::string(i ? "," : "") + "\"" + std::to_string(Served().doc.GetSection(0)->GetEntry(i)->GetID()) + "\"";
  const std::vector<std::string> bodies = {"", "", "", "{\"entries\":[" + ids + "]}",
                                           "{\"a\":\"" + std::string(3800000, 'x') + "\"}"};
  // Read once the server is at rest: no heavy request running or waiting
  // and the connections of the run closed (the last one may still hold a
  // reply of megabytes for a moment after wrk has gone); -1 when it does
  // not come to rest within 30 s.
  auto rest = []() -> double {
    tcPocoHTTPServer* listener = tDocServerListener();
    for (int i = 0; i < 600; ++i) {
      if (!listener || (listener->GetHeavyRunning() == 0 && listener->GetHeavyWaiting() == 0 &&
                        listener->GetNumConnections() == 0))
        return bench::StatusKiB("VmRSS:") / 1024.0;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  };
  // The searches and lists need a session: the termbase has a user.
  const std::string session =
      tToUTF8(tDocServerLogic()->Auth(L"clerk", L"the right password", "127.0.0.1").m_sAuthSessionID);
  if (session.empty()) return state.SkipWithError("no session");
  const auto longReply = [](const std::string& body) {
    return body.size() < 1000 ? "a short reply (" + std::to_string(body.size()) + " bytes)" : std::string();
  };
  const std::vector<std::function<std::string(const std::string&)>> checks = {
      [](const std::string& body) {
        return body.find("\"num_matches\":\"200\"") == std::string::npos ? "not the search's 200 matches"
                                                                         : std::string();
      },
      longReply, longReply,
      [](const std::string& body) {
        return body.size() < 2000 * 100 ? "not 2,000 entries (" + std::to_string(body.size()) + " bytes)"
                                        : std::string();
      },
      IsServerStatus};
  std::vector<tsChecked> checked;
  static std::string why;
  for (size_t k = 0; k < routes.size(); ++k) {
    checked.push_back(Checked(Served().Url(routes[k]), checks[k], {"X-Nomyra-Session: " + session, bodies[k]}));
    if (!checked.back().error.empty()) {
      why = checked.back().error.substr(0, 400);
      return state.SkipWithError(why.c_str());
    }
  }
  double first = 0, last = 0, rate = 0;
  int rounds = 0;
  for (auto _ : state) {
    for (int round = 0; round < 6; ++round) {
      for (size_t k = 0; k < routes.size(); ++k) {
        const tsWrkResult r = RunWrk(checked[k].url, checked[k].expected, checked[k].extras);
        if (!r.ok) {
          why = r.error.substr(0, 400);
          return state.SkipWithError(why.c_str());
        }
        rate += r.rps;
      }
      (round == 0 ? first : last) = rest();
      if ((round == 0 ? first : last) < 0)
        return state.SkipWithError("the server did not come to rest within 30 s of a round");
      ++rounds;
    }
  }
  state.counters["rest_after_first_MiB"] = first;
  state.counters["rest_after_last_MiB"] = last;
  state.counters["growth_MiB"] = last - first;
  state.counters["heavy_requests_per_s"] = rate / (rounds * routes.size());
  if (last - first > 64) {
    static std::string why;
    why = "the resting memory grew by " + std::to_string(last - first) + " MiB over five rounds";
    state.SkipWithError(why.c_str());
  }
}

// One logon per iteration, in process; the back-off's clock runs ahead by
// hours per call, so no attempt is held back.
double LogonSeconds(const wchar_t* user, int rounds) {
  tcPlovServer* logic = tDocServerLogic();
  auto clock = std::chrono::steady_clock::now();
  logic->m_Now = [&clock] { return clock += std::chrono::hours(2); };
  logic->m_Sleep = [](unsigned) {};
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) logic->Auth(user, L"a wrong password", "192.0.2.1");
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
  logic->m_Now = [] { return std::chrono::steady_clock::now(); };
  return s;
}

void BM_LogonWrongPasswordAndUnknownUser(benchmark::State& state) {
  Served();
  double wrong = 0, unknown = 0;
  for (auto _ : state) {
    // Interleaved, so that the machine's load falls on both alike.
    for (int r = 0; r < 5; ++r) {
      wrong += LogonSeconds(L"clerk", 4);
      unknown += LogonSeconds(L"nobody", 4);
    }
  }
  state.counters["wrong_password_ms"] = wrong / 5 * 1000;
  state.counters["unknown_user_ms"] = unknown / 5 * 1000;
  state.counters["unknown_share_of_wrong"] = unknown / wrong;
  if (unknown < 0.8 * wrong || unknown > 1.25 * wrong) {
    static std::string why;
    why = "an unknown name is told apart by time: " + std::to_string(unknown / wrong) + " of a wrong password's";
    state.SkipWithError(why.c_str());
  }
}

}  // namespace

BENCHMARK(BM_LogonWrongPasswordAndUnknownUser)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_BarePocoHello)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ListenerHello)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ServerStatus)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ServerStatusThreadPerConnection)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LoadEntry)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LoadEntryShaped)
    ->Args({5783, bench::kShapeGenerated})
    ->Args({5783, bench::kShapeCollection})
    ->Args({5783, bench::kShapeVendor})
    ->Args({13649, bench::kShapeManyLanguages})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_LoadEntryBesideIdleWindow)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Search)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RestingMemoryAfterHeavyRounds)->Iterations(1)->Unit(benchmark::kSecond);
