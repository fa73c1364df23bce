// The document server under load, side by side with a bare Poco::Net server
// that answers "hello": both on loopback, each driven by wrk with 64
// connections. Reported: requests per second and mean latency of the bare
// server, of "ServerStatus" (with its share of the bare rate, which must be
// at least 0.5), of "io.LoadEntry" and of "Search" on a generated
// 10,000-entry termbase.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/ThreadPool.h>
#include <benchmark/benchmark.h>

#include "app/main/ServerWiring.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"
#include "network/DocServer.h"
#include "network/ServerFrame.h"
#include "network/ServerManagement.h"

extern char** environ;

namespace {

struct tsWrkResult {
  bool ok = false;
  double rps = 0;
  double latencyMs = 0;
  std::string error;
};

// wrk with 64 connections for two seconds; its report parsed.
tsWrkResult RunWrk(const std::string& url) {
  tsWrkResult r;
  int pipefd[2];
  if (pipe(pipefd) != 0) return r.error = "pipe", r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  std::vector<std::string> args = {"wrk", "-t4", "-c64", "-d2s", url};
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
  if (out.find("Non-2xx") != std::string::npos) return r.error = "error replies: " + out, r;
  r.ok = true;
  return r;
}

// The yardstick: Poco::Net answering "hello", set up as the document server is.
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

struct tsBare {
  Poco::ThreadPool pool{2, tcPocoHTTPServer::kMaxThreads, 60};
  std::unique_ptr<Poco::Net::HTTPServer> server;
  int port = 0;
  tsBare() {
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    port = socket.address().port();
    auto* params = new Poco::Net::HTTPServerParams;
    params->setMaxThreads(tcPocoHTTPServer::kMaxThreads);
    params->setMaxQueued(1024);
    params->setKeepAlive(true);
    params->setMaxKeepAliveRequests(0);
    server.reset(new Poco::Net::HTTPServer(new tcHelloFactory, pool, socket, params));
    server->start();
  }
  ~tsBare() { server->stopAll(true); }
};

// A termbase of 10,000 entries with English and German term lines.
struct tsServed {
  tcProperties store;
  tcDocument doc;
  uint32_t someID = 0;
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
    section->EndBulkInsert();
    tApp()->AppSetDoc(&doc);
    tInstallServerServices();
    tStartPlovServer(false);
  }
  ~tsServed() {
    tStopPlovServer();
    tApp()->AppSetDoc(nullptr);
    tSetPreferenceStore(nullptr);
  }
  std::string Url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(tDocServerPort()) + target; }
};

tsServed& Served() {
  static tsServed s;
  return s;
}

double g_bareRps = 0;

void Report(benchmark::State& state, const tsWrkResult& r) {
  if (!r.ok) {
    state.SkipWithError(r.error.c_str());
    return;
  }
  state.counters["requests_per_s"] = r.rps;
  state.counters["latency_ms"] = r.latencyMs;
}

void BM_BarePocoHello(benchmark::State& state) {
  tsBare bare;
  tsWrkResult r;
  for (auto _ : state) r = RunWrk("http://127.0.0.1:" + std::to_string(bare.port) + "/");
  g_bareRps = r.rps;
  Report(state, r);
}

void BM_ServerStatus(benchmark::State& state) {
  // The yardstick in the same run, just before.
  tsWrkResult bare;
  {
    tsBare b;
    bare = RunWrk("http://127.0.0.1:" + std::to_string(b.port) + "/");
  }
  tsWrkResult r;
  for (auto _ : state) r = RunWrk(Served().Url("/jsonrpc/ServerStatus/"));
  Report(state, r);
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

void BM_LoadEntry(benchmark::State& state) {
  // No logon required: the termbase has no active users.
  std::string url = Served().Url("/jsonrpc/io.LoadEntry/%7B%22entryid%22%3A%22" + std::to_string(Served().someID) +
                                 "%22%7D");
  tsWrkResult r;
  for (auto _ : state) r = RunWrk(url);
  Report(state, r);
}

void BM_Search(benchmark::State& state) {
  tsWrkResult r;
  for (auto _ : state)
    r = RunWrk(Served().Url("/jsonrpc/Search/%7B%22SearchQuery%22%3A%22sensor%2012%22%7D"));
  Report(state, r);
}

}  // namespace

BENCHMARK(BM_BarePocoHello)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ServerStatus)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LoadEntry)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Search)->Iterations(1)->Unit(benchmark::kSecond);
