// The document-server client against a real server on loopback: opening
// and logging on, building the document, loading on demand and in batches,
// saving in groups, check-outs and polling, and two clients on one served
// document. A few replies no real server sends come from a fake one.
#include "ClientFixture.h"

#include "BoundedWait.h"

#include "common/DocumentHelpers.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "fendcore/app/AppContext.h"
#include "common/RequestLoad.h"
#include "fendcore/io/CheckoutController.h"

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <wx/datetime.h>
#include <wx/mstream.h>

#include "fendcore/base/Guid.h"
#include "fendcore/events/Events.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/StampTime.h"
#include "fendcore/docstyles/DTDAndStyles.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/io/UserBlocks.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "network/ClientIO.h"
#include "network/ServedGate.h"
#include "network/ServerLog.h"
#include "common/Http.h"
#include "support/LoopbackServer.h"
#include "support/ProgressWindowsDouble.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"

namespace {

// A warning the user was told, or one logged as the user's (a message is
// logged too, as the unattended one would be).
bool Warned(const std::wstring& part) { return tsCollectedWarnings::WarnedAbout(part); }
// The messages the user was told since the collected warnings were cleared.
std::vector<std::wstring> Told() {
  std::vector<std::wstring> told;
  for (const std::wstring& w : tsCollectedWarnings::Warnings())
    if (w.compare(0, 4, L"MSG:") == 0) told.push_back(w);
  return told;
}

// How many of the messages the user was told hold the part.
int TimesTold(const std::wstring& part) {
  int times = 0;
  for (const std::wstring& w : Told()) times += w.find(part) != std::wstring::npos;
  return times;
}

bool Holds(const std::vector<std::wstring>& texts, const std::wstring& part) {
  for (const std::wstring& t : texts)
    if (t.find(part) != std::wstring::npos) return true;
  return false;
}

// Whether the last load or save of the IO reported the part among its
// problems (which the main window shows when the call is over).
bool Reported(const tcIO& io, const std::wstring& part) {
  return Holds(io.GetLoadErrors(), part) || Holds(io.GetSaveErrors(), part);
}

// One exchange as the client sent it.
struct tsCall {
  std::wstring method;
  std::wstring url;
  bool post = false;
  tcPTree params;
  std::wstring session;  // named in the call's header
  unsigned connectTimeout = 0, totalTimeout = 0;  // the seconds it was sent with
};

// The real transport, recording every call; failOn makes chosen calls fail
// before they are sent.
class tcRecordingInterface : public tcClientInterfaceHTTPClientCURL {
 public:
  tcRecordingInterface(const std::wstring& base, std::vector<tsCall>* calls,
                       std::function<bool(const tsCall&)> failOn,
                       std::function<void(const tsCall&, std::string&)> rewrite)
      : tcClientInterfaceHTTPClientCURL(base), m_pCalls(calls), m_failOn(failOn), m_rewrite(rewrite) {}
  bool SendRequestToServer(const std::wstring& url, std::string& reply) override {
    const size_t slash = url.rfind(L'/');
    std::string decoded;
    tURLDecode(tToUTF8(url.substr(slash + 1)), decoded);
    return Do(url.substr(0, slash + 1), url, false, decoded, reply);
  }
  bool PostRequestToServer(const std::wstring& url, const std::string& body, std::string& reply) override {
    std::string decoded;
    tURLDecode(body, decoded);
    return Do(url, url, true, decoded, reply);
  }

 private:
  bool Do(const std::wstring& prefix, const std::wstring& url, bool post, const std::string& json,
          std::string& reply) {
    tsCall call;
    std::wstring p = prefix.substr(0, prefix.size() - 1);
    call.method = p.substr(p.rfind(L'/') + 1);
    call.url = url;
    call.post = post;
    call.session = m_sSession;
    call.connectTimeout = m_nConnectTimeout;
    call.totalTimeout = m_nTotalTimeout;
    tReadParamJSON(tFromUTF8(json), call.params);
    m_pCalls->push_back(call);
    if (m_failOn && m_failOn(call)) return false;
    bool ok = post ? tcClientInterfaceHTTPClientCURL::PostRequestToServer(url, tURLEscape(json), reply)
                   : tcClientInterfaceHTTPClientCURL::SendRequestToServer(url, reply);
    if (ok && m_rewrite) m_rewrite(call, reply);
    return ok;
  }
  std::vector<tsCall>* m_pCalls;
  std::function<bool(const tsCall&)> m_failOn;
  std::function<void(const tsCall&, std::string&)> m_rewrite;
};

class tcTestClientIO : public tcClientIO {
 public:
  // The log-off goes while the calls are still recorded.
  ~tcTestClientIO() override { LogOff(); }
  std::vector<tsCall> calls;
  std::function<bool(const tsCall&)> failOn;
  std::function<void(const tsCall&, std::string&)> rewrite;
  int Count(const std::wstring& method) const {
    int n = 0;
    for (const tsCall& c : calls) n += c.method == method;
    return n;
  }
  std::vector<const tsCall*> Of(const std::wstring& method) const {
    std::vector<const tsCall*> out;
    for (const tsCall& c : calls)
      if (c.method == method) out.push_back(&c);
    return out;
  }

 protected:
  tcClientInterface* MakeInterface(const std::wstring& datasource) override {
    return new tcRecordingInterface(
        datasource, &calls, [this](const tsCall& c) { return failOn && failOn(c); },
        [this](const tsCall& c, std::string& r) {
          if (rewrite) rewrite(c, r);
        });
  }
};

// A client with its own document.
struct tsClient {
  tcDocument doc;
  tcTestClientIO io;
  tsClient() { io.AttachDoc(&doc); }
  ~tsClient() { io.DetachDoc(); }
  tcEntry* Find(uint32_t id) { return tNodeCast<tcEntry>(doc.FindNodeInTree(id)); }
};

class ClientTest : public tcServedClientsTest {
 protected:
  void SetUp() override {
    tcServedClientsTest::SetUp();
    tsCollectedWarnings::StartCollecting();
  }
  void TearDown() override {
    tsCollectedWarnings::StopCollecting();
    tcServerTest::TearDown();
  }
  std::wstring Source() const { return L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/"; }
  // The window's thread (this one, holding the gate) calls this process's
  // own server at base while another client's request waits at the gate:
  // the call is answered, not kept at the gate until it gives up, and only
  // its request goes past the gate; the other still waits for the window's
  // thread to wait, and then goes in.
  void CallOwnServerWhileAnotherWaits(const std::wstring& base) {
    tServedGateHoldOnThisThread();
    struct tsLetGo {
      ~tsLetGo() { tServedGateLetGo(); }
    } letGo;
    ASSERT_FALSE(tServedGateOpen()) << "the window's thread works: requests wait";
    std::string other;
    std::thread another([&] { other = tHttp(m_port, "GET", "/jsonrpc/ServerStatus/%7B%7D").body; });
    struct tsJoin {
      std::thread& t;
      ~tsJoin() {
        if (t.joinable()) t.join();
      }
    } join{another};
    ASSERT_TRUE(tWaitFor([] { return tServedGateWaitingRequests() == 1; })) << "the other request never came";
    ASSERT_TRUE(CURLInit());  // as the client's open does
    tcClientInterfaceHTTPClientCURL client(base);
    client.Hurry(true);  // a call that is not answered fails within seconds
    tcPTree params;
    params.put(L"authsessionid", L"");
    std::string body;
    EXPECT_TRUE(client.DoGetText(base + L"ServerStatus/", params, body)) << "not answered at " << tToUTF8(base);
    EXPECT_NE(std::string::npos, body.find("\"doctype\"")) << body;
    EXPECT_FALSE(tServedGateOpen()) << "back from the call, the window's thread works again";
    EXPECT_EQ(0u, tServedGateRunningRequests());
    EXPECT_EQ(1u, tServedGateWaitingRequests()) << "the other client's request went past the gate";
    EXPECT_TRUE(other.empty());
    {
      tcServedGateWait wait;  // the window's thread waits for its next event
      ASSERT_TRUE(tWaitFor([&] { return tServedGateWaitingRequests() == 0 && tServedGateRunningRequests() == 0; }));
    }
    another.join();
    EXPECT_NE(std::string::npos, other.find("\"doctype\"")) << other;
  }

  // Opens and builds the client's document, logging on as user.
  void Connect(tsClient& c, const std::wstring& user) {
    m_logons.push_back({user, L"pw"});
    ASSERT_EQ(1, c.io.OpenDatasource(Source()));
    ASSERT_FALSE(c.io.GetAuthSessionID().empty());
    int percent = 0;
    ASSERT_EQ(0, c.io.LoadDictionary(percent));
  }
  // Ann's client, opened through a server in front of the document server
  // (one that answers some requests itself).
  void ConnectThrough(tsClient& c, const tcLoopbackServer& front) {
    m_logons.push_back({L"ann", L"pw"});
    ASSERT_EQ(1, c.io.OpenDatasource(tFromUTF8(front.Base()) + L"/jsonrpc/"));
    int percent = 0;
    ASSERT_EQ(0, c.io.LoadDictionary(percent));
  }
  // Two clients, ann's and bob's, each with entry id loaded.
  void ConnectBothAndLoad(tsClient& a, tsClient& b, uint32_t id) {
    Connect(a, L"ann");
    Connect(b, L"bob");
    bool invalidated = false;
    ASSERT_TRUE(a.io.LoadEntry(a.Find(id), invalidated));
    ASSERT_TRUE(b.io.LoadEntry(b.Find(id), invalidated));
  }
  // Adds entries "w0".."w<n-1>" to section A of the served document.
  void AddServedEntries(int n) {
    for (int i = 0; i < n; ++i) Entry(m_secA, (L"w" + std::to_wstring(i)).c_str());
  }
  // Loads entry id of the client's copy, checks it out and gives it a new
  // headword.
  static void TakeAndChange(tsClient& c, uint32_t id, const std::wstring& headword) {
    ASSERT_NO_FATAL_FAILURE(Take(c, id));
    Change(c.Find(id), headword);
  }
  // Loads entry id of the client's copy and checks it out.
  static void Take(tsClient& c, uint32_t id) {
    bool invalidated = false;
    tcCheckout status;
    teChangedStatus what;
    ASSERT_TRUE(c.io.LoadEntry(c.Find(id), invalidated));
    ASSERT_TRUE(c.io.RequestCheckout(c.Find(id), status, what));
  }
  // The node of that id is stored in the served entry 12 and ann's client,
  // reading the entry again, finds its text field so.
  void ExpectStoredInEntry12(tsClient& a, uint32_t id, uint32_t text, const wchar_t* value) {
    const tcNode* stored = m_doc.FindNodeInTree(id);
    ASSERT_NE(nullptr, stored) << "not stored";
    EXPECT_EQ(tServerFindEntry(&m_doc, 12), tGetNodeEntry(stored));
    bool invalidated = false;
    ASSERT_TRUE(a.io.LoadEntry(a.Find(12), invalidated, true));
    const tcNode* read = a.doc.FindNodeInTree(id);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(value, read->GetAttributeSByID(text));
  }
  // What a client of ann's reads of the served document: every entry as
  // stored, and whether the entry 12 is held by someone.
  void ReadAsAnn(std::wstring& out) {
    tsClient a;
    ASSERT_NO_FATAL_FAILURE(Connect(a, L"ann"));
    for (int i = 0; i < a.doc.GetNumSections(); ++i) {
      tcLanguage* section = a.doc.GetSection(i);
      for (int j = 0; j < section->GetNumEntries(); ++j) {
        tcEntry* e = section->GetEntry(j);
        bool invalidated = false;
        ASSERT_TRUE(a.io.LoadEntry(e, invalidated));
        std::wstring hex;
        ASSERT_TRUE(tWriteNodeToHex(e, true, hex));
        out += std::to_wstring(e->GetID()) + L" " + e->GetLemmaSignL() + L" " + hex + L"\n";
      }
    }
    tcCheckout status;
    if (tcEntry* e = a.Find(12)) a.io.GetCheckoutStatus(e, status);
    out += L"12 held: " + std::to_wstring(status.nStatus == CHECKOUT_OTHER) + L"\n";
  }
  // A type of node "Term" that entries may hold, with a text field: its ID.
  uint32_t AddTermType() {
    tcElement* term = m_doc.GetDTD()->AddElement(L"Term");
    m_entryElement->AddChildElement(term, CHILD_ZEROORMORE);
    return term->AddAttribute(L"Text", ATTR_CDATA)->GetID();
  }
  // An entry of the client's document with a new headword, marked changed.
  static void Change(tcEntry* e, const std::wstring& headword) {
    e->SetLemmaSign(headword);
    e->SetChanged(true, false);
  }
};

TEST_F(ClientTest, OpeningAsksTheStatusThenLogsOnThroughAPostAndBuildsTheDocument) {
  m_doc.FindNodeInTree(12)->AddChildLast(m_doc.AllocateTextNodeWithValue(L"a fruit"));
  tsClient c;
  m_logons = {{L"ann", L"wrong"}, {L"ann", L"pw"}};
  ASSERT_EQ(1, c.io.OpenDatasource(Source()));
  ASSERT_GE(c.io.calls.size(), 3u);
  EXPECT_EQ(c.io.calls[0].url, Source() + L"ServerStatus/%7B%7D");
  // A refused password shows the prompt again; the password never travels
  // in a URL.
  ASSERT_EQ(2, c.io.Count(L"Auth"));
  for (const tsCall* a : c.io.Of(L"Auth")) {
    EXPECT_TRUE(a->post);
    EXPECT_EQ(a->url, Source() + L"Auth/");
  }
  EXPECT_EQ(m_ann->GetID(), c.io.GetAuthUserID());

  int percent = 0;
  ASSERT_EQ(0, c.io.LoadDictionary(percent));
  ASSERT_EQ(2, c.doc.GetNumSections());
  EXPECT_EQ(L"A", c.doc.GetSection(0)->GetName());
  ASSERT_EQ(3, c.doc.GetSection(0)->GetNumEntries());
  ASSERT_EQ(1, c.doc.GetSection(1)->GetNumEntries());
  tcEntry* apple = c.Find(12);
  ASSERT_NE(nullptr, apple);
  EXPECT_EQ(L"apple", apple->GetLemmaSignL());
  EXPECT_TRUE(c.io.IsStub(12));
  EXPECT_FALSE(c.io.IsNodeLoaded(apple));
  // The user the server logged on is the document's current user.
  ASSERT_NE(nullptr, c.doc.GetUserManager()->GetCurrentUser());
  EXPECT_EQ(L"ann", c.doc.GetUserManager()->GetCurrentUser()->GetName());
  // Every call after the logon names the session in its header, none in
  // its address (where proxies and servers log it).
  for (const tsCall* call : c.io.Of(L"io.EntryLists")) {
    EXPECT_EQ(c.io.GetAuthSessionID(), call->session);
    EXPECT_EQ(call->params.not_found(), call->params.find(L"authsessionid"));
    EXPECT_EQ(std::wstring::npos, call->url.find(c.io.GetAuthSessionID()));
  }

  // Loading on demand: one request for a stub, none once loaded.
  bool invalidated = true;
  EXPECT_TRUE(c.io.LoadEntry(apple, invalidated));
  EXPECT_FALSE(invalidated);
  EXPECT_TRUE(c.io.LoadEntry(apple, invalidated));
  EXPECT_EQ(1, c.io.Count(L"io.LoadEntry"));
  EXPECT_TRUE(c.io.IsFullyLoaded(12));
  EXPECT_EQ(L"apple", c.Find(12)->GetLemmaSignL());
  // Text read from the server gets local IDs: no ID is asked of the server.
  ASSERT_EQ(1, c.Find(12)->GetNumChildren());
  EXPECT_NE(0u, c.Find(12)->GetChild(0)->GetID());
  EXPECT_EQ(0, c.io.Count(L"io.AssignIDs"));
}

// The window's thread of a program that serves its document asks its own
// server (a document of this server opened in the same program): its call
// is answered, not kept at the gate until it gives up. Only that call's
// request goes past the gate: another client's, waiting there before the
// call, still waits for the window's thread to wait, and then goes in.
TEST_F(ClientTest, TheWindowsThreadIsAnsweredByItsOwnServerAndNobodyElse) {
  ASSERT_NO_FATAL_FAILURE(CallOwnServerWhileAnotherWaits(Source()));
}

TEST_F(ClientTest, ThisProcesssServerIsKnownByItsLANAddressToo) {
  std::string lan;
  {
    ifaddrs* all = nullptr;
    ASSERT_EQ(0, getifaddrs(&all));
    for (ifaddrs* i = all; i && lan.empty(); i = i->ifa_next)
      if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        if (std::string(text).rfind("127.", 0) != 0) lan = text;
      }
    freeifaddrs(all);
  }
  if (lan.empty()) GTEST_SKIP() << "this machine has no address but loopback";
  const std::wstring lanW = tFromUTF8(lan);
  auto at = [](const std::wstring& host, int port) {
    return L"http://" + host + L":" + std::to_wstring(port) + L"/jsonrpc/";
  };
  struct tsCase {
    std::wstring url;
    bool onLoopback, everywhere;
  };
  auto cases = [&](int port) {
    return std::vector<tsCase>{{at(L"127.0.0.1", port), true, true},
                               {at(L"localhost", port), true, true},
                               {at(L"LocalHost", port), true, true},
                               {at(L"[::1]", port), true, true},
                               {at(lanW, port), false, true},
                               {at(L"127.0.0.1", port + 1), false, false},
                               {at(lanW, port + 1), false, false},
                               {L"https://127.0.0.1:" + std::to_wstring(port) + L"/jsonrpc/", false, false},
                               {L"http://127.0.0.1/jsonrpc/", port == 80, port == 80},
                               {L"http://192.0.2.254:" + std::to_wstring(port) + L"/", false, false}};
  };
  for (const tsCase& c : cases(m_port)) EXPECT_EQ(c.onLoopback, tIsThisProcesssDocServer(c.url)) << tToUTF8(c.url);
  // Listening on every interface.
  tStopPlovServer();
  m_store.SetProperty(1, L"/Server/Network", L"ListenOnAllInterfaces", L"ON");
  ASSERT_TRUE(tStartPlovServer(false, &m_doc));
  m_port = tDocServerPort();
  ASSERT_EQ("", tDocServerAddress());
  for (const tsCase& c : cases(m_port))
    if (c.url.find(L"192.0.2.254") == std::wstring::npos || lan == "192.0.2.254")
      EXPECT_EQ(c.everywhere, tIsThisProcesssDocServer(c.url)) << tToUTF8(c.url);
  tStopPlovServer();
  EXPECT_FALSE(tIsThisProcesssDocServer(at(L"127.0.0.1", m_port))) << "no server runs";
  ASSERT_TRUE(tStartPlovServer(false, &m_doc));
  m_port = tDocServerPort();

  ASSERT_NO_FATAL_FAILURE(CallOwnServerWhileAnotherWaits(at(lanW, m_port)));
}

// The window's thread asks whether an address is this server's at every
// call: a name is looked up once and kept while the server listens where it
// did (a slow name service would delay each call), a numeric address never
// goes to the resolver, and a server listening elsewhere asks again. Many
// threads asking at once get the same answers.
TEST_F(ClientTest, ThisProcesssServerLooksUpANameOnceAndANumericAddressNever) {
  auto at = [](const std::wstring& host, int port) {
    return L"http://" + host + L":" + std::to_wstring(port) + L"/jsonrpc/";
  };
  const size_t before = tDocServerHostLookups();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(tIsThisProcesssDocServer(at(L"127.0.0.1", m_port)));
    EXPECT_TRUE(tIsThisProcesssDocServer(at(L"[::1]", m_port)));
    EXPECT_FALSE(tIsThisProcesssDocServer(at(L"192.0.2.254", m_port)));
  }
  EXPECT_EQ(before, tDocServerHostLookups()) << "a numeric address went to the resolver";
  EXPECT_TRUE(tIsThisProcesssDocServer(at(L"localhost", m_port)));
  EXPECT_FALSE(tIsThisProcesssDocServer(at(L"no-such-host.invalid", m_port)));
  EXPECT_EQ(before + 2, tDocServerHostLookups());
  {
    std::vector<std::thread> askers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
      askers.emplace_back([&] {
        for (int i = 0; i < 50; ++i)
          if (!tIsThisProcesssDocServer(at(L"LocalHost", m_port)) ||
              tIsThisProcesssDocServer(at(L"no-such-host.invalid", m_port)))
            ++wrong;
      });
    for (std::thread& t : askers) t.join();
    EXPECT_EQ(0, wrong.load());
  }
  EXPECT_EQ(before + 2, tDocServerHostLookups()) << "a kept name was looked up again";
  // Listening on every interface now: the names are asked again.
  tStopPlovServer();
  m_store.SetProperty(1, L"/Server/Network", L"ListenOnAllInterfaces", L"ON");
  ASSERT_TRUE(tStartPlovServer(false, &m_doc));
  m_port = tDocServerPort();
  EXPECT_TRUE(tIsThisProcesssDocServer(at(L"localhost", m_port)));
  EXPECT_EQ(before + 3, tDocServerHostLookups());
  tStopPlovServer();
  m_store.SetProperty(1, L"/Server/Network", L"ListenOnAllInterfaces", L"OFF");
  ASSERT_TRUE(tStartPlovServer(false, &m_doc));
  m_port = tDocServerPort();
}

// While the window's thread waits for another server's answer (a client
// window on a colleague's server), it is in the middle of its work: the
// requests of this server's clients do not run against its document, and
// are not kept waiting for as long as that answer may take (five minutes)
// either. Past a short wait they are answered 503 with the reason, which
// the program's own client tells its user once; back from its call, the
// window's thread lets the requests in again as before.
TEST_F(ClientTest, ClientsWaitingWhileTheWindowsThreadAsksAnotherServerAreToldItIsBusy) {
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  tsClient c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
  tsCollectedWarnings::Warnings().clear();
  tServedGateSetBusyAfter(std::chrono::milliseconds(200));
  struct tsRestore {
    ~tsRestore() { tServedGateSetBusyAfter(kServedGateBusyAfter); }
  } restore;
  std::promise<void> bothAnswered;
  std::shared_future<void> answered = bothAnswered.get_future().share();
  tcLoopbackServer colleague([answered](const tsHttpRequest&) {
    // Answers once this server's clients have had theirs (at most 20 s).
    answered.wait_for(std::chrono::seconds(20));
    return tcLoopbackServer::Answer(200, "{\"result\":{\"doctype\":\"plov\"},\"id\":\"1\"}", "application/json");
  });
  tServedGateHoldOnThisThread();
  struct tsLetGo {
    ~tsLetGo() { tServedGateLetGo(); }
  } letGo;
  tsHttpReply raw;
  tcCheckout status;
  std::thread clients([&] {
    // Both wait at the gate, then are answered busy.
    std::thread rawClient([&] { raw = tHttp(m_port, "GET", "/jsonrpc/ServerStatus/%7B%7D"); });
    c.io.GetCheckoutStatus(c.Find(7), status);
    rawClient.join();
    bothAnswered.set_value();
  });
  struct tsJoin {
    std::thread& t;
    ~tsJoin() {
      if (t.joinable()) t.join();
    }
  } join{clients};
  ASSERT_TRUE(CURLInit());
  tcClientInterfaceHTTPClientCURL window(tFromUTF8(colleague.Base()) + L"/jsonrpc/");
  tcPTree params;
  std::string body;
  EXPECT_TRUE(window.DoGetText(tFromUTF8(colleague.Base()) + L"/jsonrpc/ServerStatus/", params, body));
  clients.join();
  EXPECT_EQ(503, raw.status);
  EXPECT_NE(std::string::npos, raw.body.find(kServedGateBusyText)) << raw.body;
  EXPECT_EQ(CHECKOUT_FAILED, status.nStatus);
  const std::vector<std::wstring> told = Told();
  ASSERT_EQ(1u, told.size()) << "told nothing, or that the server is gone too";
  EXPECT_NE(std::wstring::npos, told[0].find(L"The server did not answer: " + tFromUTF8(kServedGateBusyText)))
      << tToUTF8(told[0]);
  EXPECT_EQ(0u, tServedGateWaitingRequests());
  // Working again, the window's thread keeps requests waiting until it
  // waits in its loop, and then lets them in.
  std::thread later([&] { raw = tHttp(m_port, "GET", "/jsonrpc/ServerStatus/%7B%7D"); });
  struct tsJoinLater {
    std::thread& t;
    ~tsJoinLater() {
      if (t.joinable()) t.join();
    }
  } joinLater{later};
  ASSERT_TRUE(tWaitFor([] { return tServedGateWaitingRequests() == 1; }));
  {
    tcServedGateWait wait;
    ASSERT_TRUE(tWaitFor([&] { return tServedGateWaitingRequests() == 0 && tServedGateRunningRequests() == 0; }));
  }
  later.join();
  EXPECT_EQ(200, raw.status) << raw.body;
}

// A document opened while its server is busy: the entry lists answered
// busy leave the window's sections without entries, and the user is told
// why, not that the server is offline. The gate's reason, which this
// client knows, is told in the client's own catalogue words; a reason it
// does not know (another server's) in the server's words, after the
// client's sentence.
TEST_F(ClientTest, ABusyAnswerWhileOpeningTellsTheReasonInTheClientsWords) {
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  testsupport::tcScopedTranslation localised;
  std::string reason;
  // This server, but io.EntryLists answered 503 with the reason, as the
  // frame answers a request it does not run.
  tcLoopbackServer busy([&](const tsHttpRequest& r) {
    if (r.target.find("/io.EntryLists/") != std::string::npos)
      return tcLoopbackServer::Answer(503, "{\"error\":{\"ErrorInfo\":\"" + reason + "\"},\"id\":\"unused\"}",
                                      "application/json");
    const tsHttpReply real = tForwardRequest(m_port, r.method, r.target, r.headers, r.body);
    return tcLoopbackServer::Answer(real.status, real.body, "application/json");
  });
  const std::wstring gate = tFromUTF8(kServedGateBusyText);
  struct tsCase {
    std::string reason;
    bool translated;
    std::wstring told;
  } cases[] = {
      {kServedGateBusyText, false, L"The server did not answer: " + gate},
      {"Server busy: the nightly backup runs.", false, L"The server did not answer: Server busy: the nightly backup runs."},
      {kServedGateBusyText, true, L"Keine Antwort vom Server: Der Server ist besch\u00e4ftigt."},
      {"Server busy: the nightly backup runs.", true, L"Keine Antwort vom Server: Server busy: the nightly backup runs."},
  };
  for (const tsCase& t : cases) {
    SCOPED_TRACE(t.reason + (t.translated ? " (translated)" : ""));
    if (t.translated) {
      localised.Set("CLIENT_SERVER_DID_NOT_ANSWER", L"Keine Antwort vom Server: %ls");
      localised.Set("CLIENT_SERVER_BUSY_WAITING", L"Der Server ist besch\u00e4ftigt.");
    }
    reason = t.reason;
    tsClient c;
    m_logons.push_back({L"ann", L"pw"});
    ASSERT_EQ(1, c.io.OpenDatasource(tFromUTF8(busy.Base()) + L"/jsonrpc/"));
    tsCollectedWarnings::Warnings().clear();
    int percent = 0;
    EXPECT_EQ(0, c.io.LoadDictionary(percent)) << "the sections come, without entries";
    EXPECT_EQ(nullptr, c.Find(7));
    const std::vector<std::wstring> told = Told();
    ASSERT_EQ(1u, told.size()) << "told nothing, or that the server is gone too";
    EXPECT_NE(std::wstring::npos, told[0].find(t.told)) << tToUTF8(told[0]);
    EXPECT_FALSE(Holds(told, L"check if server is online"));
  }
}

// Entry lists that do not come for another reason than a busy server (an
// error page, a reply that is no JSON, one without a result) leave the
// window's sections without entries: the user is told so with the load,
// not only the log. Lists refused (the session ended since the document
// came) are told in the server's words, and no list is taken from them.
TEST_F(ClientTest, EntryListsThatDoNotComeAreToldWithTheLoad) {
  const std::wstring noLists = L"The server sent no list of the document's entries";
  const std::wstring ended = L"Not logged on: the document server knows no such session";
  struct tsCase {
    const char* what;
    int status;
    std::string body;
    const std::wstring& told;
  } cases[] = {
      {"an error page", 500, "<html><body>Internal error</body></html>", noLists},
      {"no JSON", 200, "<html><body>proxy login</body></html>", noLists},
      {"no result", 200, "{\"id\":\"unused\"}", noLists},
      {"refused", 200, "{\"result\":{\"refused\":\"" + tToUTF8(ended) + ".\"},\"id\":\"1\"}", ended},
  };
  const tsCase* now = nullptr;
  tcLoopbackServer broken([&](const tsHttpRequest& r) {
    if (r.target.find("/io.EntryLists/") != std::string::npos)
      return tcLoopbackServer::Answer(now->status, now->body, "application/json");
    const tsHttpReply real = tForwardRequest(m_port, r.method, r.target, r.headers, r.body);
    return tcLoopbackServer::Answer(real.status, real.body, "application/json");
  });
  for (const tsCase& t : cases) {
    SCOPED_TRACE(t.what);
    now = &t;
    tsClient c;
    m_logons.push_back({L"ann", L"pw"});
    ASSERT_EQ(1, c.io.OpenDatasource(tFromUTF8(broken.Base()) + L"/jsonrpc/"));
    int percent = 0;
    EXPECT_EQ(0, c.io.LoadDictionary(percent)) << "the sections come, without entries";
    EXPECT_EQ(nullptr, c.Find(7));
    EXPECT_TRUE(Reported(c.io, t.told)) << ::testing::PrintToString(c.io.GetLoadErrors());
  }
}

// What a save through the server stored is told as every save tells it:
// bob's save whose one change ann's check-out keeps back stored nothing and
// says so (no save in part); with a second change stored beside it, it is
// one in part; a server gone after his deletion was stored stopped part
// way, and says so, not that nothing was saved.
TEST_F(ClientTest, ASaveThatStoredNothingOrPartSaysSo) {
  tsClient ann, bob;
  ASSERT_NO_FATAL_FAILURE(ConnectBothAndLoad(ann, bob, 7));
  ASSERT_NO_FATAL_FAILURE(Take(ann, 7));
  bool invalidated = false;
  ASSERT_TRUE(bob.io.LoadEntry(bob.Find(12), invalidated));
  const std::wstring nothing = L"Nothing was saved: the server stored none of your changes.";
  std::vector<tcEntry*> saved;

  Change(bob.Find(7), L"pear held");  // a stale copy's change
  EXPECT_EQ(-1, bob.io.Save(saved)) << "nothing stored, answered as saved";
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(Reported(bob.io, L"The server did not store the entry \"pear held\""));
  EXPECT_TRUE(Reported(bob.io, nothing)) << ::testing::PrintToString(bob.io.GetSaveErrors());
  EXPECT_TRUE(bob.Find(7)->HasChanged());
  bob.io.ClearSaveErrors();

  ASSERT_NO_FATAL_FAILURE(TakeAndChange(bob, 12, L"apples"));
  EXPECT_EQ(0, bob.io.Save(saved)) << "saved in part";
  EXPECT_EQ(L"apples", tServerFindEntry(&m_doc, 12)->GetLemmaSignL());
  EXPECT_FALSE(Reported(bob.io, nothing));
  EXPECT_TRUE(bob.Find(7)->HasChanged());
  bob.io.ClearSaveErrors();

  // His deletion is stored; the server is gone for the entries after it.
  const uint32_t plum = m_secA->GetEntry(2)->GetID();
  ASSERT_NE(nullptr, bob.Find(plum));
  tDeleteEntry(&bob.doc, bob.Find(plum));
  bob.io.failOn = [](const tsCall& c) { return c.method == L"io.SaveEntries"; };
  EXPECT_EQ(-1, bob.io.Save(saved));
  bob.io.failOn = nullptr;
  EXPECT_EQ(nullptr, tServerFindEntry(&m_doc, plum)) << "the deletion was not stored";
  ASSERT_GT(bob.io.GetNumSaveErrors(), 0);
  const std::wstring told = bob.io.GetSaveErrors().back();
  EXPECT_EQ(0u, told.find(L"The document server could not be reached. The save stopped part way")) << tToUTF8(told);
  EXPECT_EQ(std::wstring::npos, told.find(L"io.SaveEntries")) << "the request's name told to the user";
  EXPECT_TRUE(bob.Find(7)->HasChanged());
}

// What the open of a TBX file leaves to read once the window shows the
// document (the file's spelling), kept when the window's thread finishes
// it; one that keeps nothing stands for a read that never ends.
class tcSpellingReadDouble : public tiPendingRead {
 public:
  explicit tcSpellingReadDouble(bool keeps) : m_bKeeps(keeps) {}
  void Begin() override {}
  void Finish(tcDocument& doc) override {
    if (m_bKeeps) doc.GetProperties()->SetString(L"/TBX", L"CharacterReferences", L"x00A0");
  }

 private:
  bool m_bKeeps;
};

// ann connects while the server's document is still being opened (its
// spelling not yet read): the server hands her the document only once the
// open has read it, with the spelling her save writes the file back in;
// bob, connecting after, has the same. An open that does not finish in
// time is refused and said so, not handed out without its spelling.
TEST_F(ClientTest, TheDocumentIsHandedOutOnceItsOpenHasReadItAll) {
  struct tsLog {
    tsLog() { tServerLogSetVisible(true); }
    ~tsLog() { tServerLogSetVisible(false); }
  } log;
  tServerLogTakeVisible();
  m_doc.SetPendingRead(std::make_unique<tcSpellingReadDouble>(true));
  tsClient ann;
  ann.io.SetAuthCredentials(L"ann", L"pw");
  ASSERT_EQ(1, ann.io.OpenDatasource(Source()));
  std::future<int> opened = std::async(std::launch::async, [&] {
    int percent = 0;
    return ann.io.LoadDictionary(percent);
  });
  bool waits = false;
  EXPECT_TRUE(tWaitFor([&] {
    for (const std::wstring& line : tServerLogTakeVisible())
      waits = waits || line.find(L"still being opened") != std::wstring::npos;
    return waits;
  })) << "the server did not wait for the open";
  m_doc.FinishPendingRead();  // on the window's thread
  ASSERT_EQ(std::future_status::ready, opened.wait_for(std::chrono::seconds(30))) << "her open never ended";
  EXPECT_EQ(0, opened.get()) << ::testing::PrintToString(ann.io.GetLoadErrors());
  EXPECT_EQ(L"x00A0", ann.doc.GetProperties()->GetString(L"/TBX", L"CharacterReferences", L""))
      << "handed out before the open read the file's spelling";

  tsClient bob;
  bob.io.SetAuthCredentials(L"bob", L"pw");
  ASSERT_EQ(1, bob.io.OpenDatasource(Source()));
  int percent = 0;
  EXPECT_EQ(0, bob.io.LoadDictionary(percent));
  EXPECT_EQ(L"x00A0", bob.doc.GetProperties()->GetString(L"/TBX", L"CharacterReferences", L""));

  tcPlovServer* logic = tDocServerLogic();
  const auto wait = logic->m_DocumentReadWait;
  logic->m_DocumentReadWait = std::chrono::milliseconds(300);
  m_doc.SetPendingRead(std::make_unique<tcSpellingReadDouble>(false));
  tsClient late;
  late.io.SetAuthCredentials(L"bob", L"pw");
  ASSERT_EQ(1, late.io.OpenDatasource(Source()));
  EXPECT_EQ(-1, late.io.LoadDictionary(percent)) << "a document half read was handed out";
  EXPECT_TRUE(Reported(late.io, L"The server's document is still being opened"))
      << ::testing::PrintToString(late.io.GetLoadErrors());
  m_doc.FinishPendingRead();
  logic->m_DocumentReadWait = wait;
}

TEST_F(ClientTest, OpeningFailsWithoutADocumentOrWhenARequiredLogonIsCancelled) {
  {
    tDocServerLogic()->Serve(nullptr);
    tsClient c;
    EXPECT_LT(c.io.OpenDatasource(Source()), 0);
    EXPECT_TRUE(Reported(c.io, L"Server returned no documents open being served, please check the server is "
                               L"correctly configured and has a document open"));
    tDocServerLogic()->Serve(&m_doc);
  }
  {
    tsClient c;  // no logon answers: the prompt is cancelled
    EXPECT_EQ(0, c.io.OpenDatasource(Source()));
    EXPECT_EQ(0, c.io.Count(L"Auth"));
  }
  {
    // Credentials handed in with the data source are tried first.
    tsClient c;
    c.io.SetAuthCredentials(L"bob", L"pw");
    EXPECT_EQ(1, c.io.OpenDatasource(Source()));
    EXPECT_EQ(m_bob->GetID(), c.io.GetAuthUserID());
    EXPECT_EQ(1, c.io.Count(L"Auth"));
  }
  {
    // User management off: the logon is offered; cancelled, the document
    // opens without a session and later calls carry none.
    m_doc.GetUserManager()->SetEnabled(false);
    tsClient c;
    EXPECT_EQ(1, c.io.OpenDatasource(Source()));
    EXPECT_TRUE(c.io.GetAuthSessionID().empty());
    int percent = 0;
    EXPECT_EQ(0, c.io.LoadDictionary(percent));
    EXPECT_EQ(3, c.doc.GetSection(0)->GetNumEntries());
    for (const tsCall& call : c.io.calls) EXPECT_EQ(call.params.find(L"authsessionid"), call.params.not_found());
  }
}

// The logon goes to the reporter handed to the IO, not to the message
// service: a script's or the server's unattended reporter cancels it (no
// logon, never a made-up password); a reporter that answers logs on, asked
// again after a refused password.
TEST_F(ClientTest, TheLogonIsAskedOfTheIOsReporter) {
  const struct {
    std::vector<std::pair<std::wstring, std::wstring>> answers;
    int opened;
    int auths;
    size_t logons;  // log-on questions that reached the reporter
  } cases[] = {
      {{}, 0, 0, 1},
      {{{L"ann", L"pw"}}, 1, 1, 1},
      {{{L"ann", L"wrong"}, {L"ann", L"pw"}}, 1, 2, 2},
  };
  for (const auto& t : cases) {
    m_logons = {{L"ann", L"pw"}};  // the message service would log on
    tcTestReporter reporter;
    reporter.logons.assign(t.answers.begin(), t.answers.end());
    tsClient c;
    c.io.SetReporter(&reporter);
    EXPECT_EQ(t.opened, c.io.OpenDatasource(Source())) << t.answers.size();
    EXPECT_EQ(t.auths, c.io.Count(L"Auth"));
    EXPECT_TRUE(services.messages->asked.empty()) << "the message service was asked";
    EXPECT_EQ(t.logons, reporter.answered.size() + reporter.Unanswered(teReportQuestion::Logon).size());
    if (t.opened == 1) {
      EXPECT_EQ(m_ann->GetID(), c.io.GetAuthUserID());
      EXPECT_TRUE(reporter.Unanswered(teReportQuestion::Logon).empty());
    } else {
      EXPECT_EQ(c.io.GetNumLoadErrors() > 0 ? std::wstring(c.io.GetLoadError(0)) : std::wstring(),
                L"Logging on to the server was cancelled.");
    }
    c.io.SetReporter(nullptr);
  }
}

// Replies no real server sends, from a fake one.
TEST_F(ClientTest, StatusRepliesTheServerDoesNotSend) {
  struct tsCase {
    std::string reply;
    int open;
  } cases[] = {
      // Another letter case is no logon mode.
      {R"({"result":{"databases":"1","authrequired":"Required"},"id":"unused"})", 1},
      {R"({"result":{"databases":"1"},"id":"unused"})", 1},
      {R"({"result":{"databases":"","authrequired":"none"},"id":"unused"})", -1},
      // No "result", not JSON, an empty body.
      {R"({"id":"unused"})", -1},
      {"<html>busy</html>", -1},
      {"", -1},
  };
  for (const tsCase& k : cases) {
    tcLoopbackServer fake([&](const tsHttpRequest&) { return tcLoopbackServer::Answer(200, k.reply, "application/json"); });
    tcClientIO io;
    m_logons = {{L"ann", L"pw"}};
    EXPECT_EQ(k.open, io.OpenDatasource(fake.BaseW() + L"/jsonrpc/")) << k.reply;
    EXPECT_EQ(1u, fake.Requests().size()) << k.reply;  // no logon was tried
  }
}

// A hostile server's replies: no more values, bytes, nesting or string
// length than a real document server sends for the method. Past them the
// call fails, while the real server's reply to the same call goes through.
TEST_F(ClientTest, RepliesPastWhatARealServerSendsFailTheCall) {
  tsClient c;
  Connect(c, L"ann");
  auto values = [](size_t n) {
    std::string s = "[";
    for (size_t i = 0; i < n; ++i) s += i ? ",\"1\"" : "\"1\"";
    return s + "]";
  };
  std::string entries = "{";
  for (int i = 1; i <= 1000; ++i) entries += (i > 1 ? ",\"" : "\"") + std::to_string(i) + "\":\"00\"";
  entries += "}";
  std::string deep = "\"x\"";
  for (int i = 0; i < 10; ++i) deep = "[" + deep + "]";
  const struct {
    const wchar_t* method;
    std::string params;
    std::string result;  // the hostile one
  } cases[] = {
      {L"CheckAuthSessionID", "{}", "{\"SessionIDValid\":\"true\",\"x\":" + values(20000) + "}"},
      {L"io.AssignIDs", "{\"Num\":\"100\"}", "{\"IDs\":" + values(20000) + "}"},
      {L"io.LoadEntries", "{\"entries\":[\"12\"]}", "{\"entries\":" + entries + "}"},
      {L"io.LoadEntry", "{\"entryid\":\"12\"}", "{\"entry\":" + deep + "}"},
      {L"io.RetrieveNextID", "{}", "{\"NextID\":\"" + std::string(100 << 10, '9') + "\"}"},
  };
  for (const auto& k : cases) {
    c.io.rewrite = [&](const tsCall& call, std::string& reply) {
      if (call.method == k.method) reply = "{\"result\":" + k.result + ",\"id\":\"unused\"}";
    };
    tcPTree params, result;
    ASSERT_TRUE(tReadParamJSON(tFromUTF8(k.params), params));
    EXPECT_FALSE(c.io.DoGetHelper(k.method, params, result)) << "a hostile reply to " << tToUTF8(k.method);
    c.io.rewrite = nullptr;
    EXPECT_TRUE(c.io.DoGetHelper(k.method, params, result)) << "the real reply to " << tToUTF8(k.method);
  }
  // An update carries one entry: one with many values is skipped.
  c.io.rewrite = [&](const tsCall& call, std::string& reply) {
    if (call.method != L"io.PollForUpdates") return;
    std::string update = "{\"\":{\"Command\":\"NodeDeleted\",\"DeletedNodeID\":\"7\",\"x\":" + values(100) + "}}";
    std::string escaped;
    for (char ch : update) escaped += ch == '"' ? std::string("\\\"") : std::string(1, ch);
    reply = "{\"result\":{\"Updates\":{\"a\":\"" + escaped + "\"}},\"id\":\"unused\"}";
  };
  EXPECT_FALSE(c.io.PollForUpdates());
  EXPECT_TRUE(Warned(L"An update from the server cannot be read and was skipped."));
  EXPECT_NE(nullptr, c.Find(7)) << "a deletion in an update past the limits was applied";
  c.io.rewrite = nullptr;
}

// A structure from the server whose section or entry type makes another
// kind of node (a server that is not one, or a broken one): the client
// makes no node of the wrong kind (each was left behind, never freed, its
// ID taken), opens what it can and says what it could not show.
TEST_F(ClientTest, AStructureWhoseEntryOrSectionTypeMakesAnotherNodeIsRefusedCleanly) {
  const struct {
    uint32_t element;
    std::wstring told;
    int sections;
    int entries;
  } cases[] = {
      {4, L"4 entries the server lists cannot be made: they are not shown.", 2, 0},
      {2, L"The section 0 from the server cannot be made.", 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.element);
    tsClient c;
    c.io.rewrite = [&](const tsCall& call, std::string& reply) {
      if (call.method != L"io.GetDocumentConstructionData") return;
      tcPTree t;
      ASSERT_TRUE(tReadParamJSONUtf8(reply, t));
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(tHexToBinHelper(t.get<std::wstring>(L"result.DTD"), bytes));
      tcDocument structure;
      wxMemoryInputStream in(bytes.data(), bytes.size());
      ASSERT_TRUE(Load_DTDAndStylesHeader(&structure, in) && Load_DTDAndStyles(in, &structure));
      structure.GetDTD()->GetElementByID(k.element)->SetClass(NODE_SENSE);
      wxMemoryOutputStream out;
      ASSERT_TRUE(Save_DTDAndStylesHeader(&structure, out) && Save_DTDAndStyles(out, &structure));
      std::vector<char> written(out.GetSize());
      out.CopyTo(written.data(), written.size());
      std::wstring hex;
      tAppendBinAsHex(hex, written.data(), written.size());
      t.put(L"result.DTD", hex);
      tWriteReplyJSON(t, reply);
    };
    m_logons.push_back({L"ann", L"pw"});
    ASSERT_EQ(1, c.io.OpenDatasource(Source()));
    int percent = 0;
    c.io.LoadDictionary(percent);
    EXPECT_TRUE(Reported(c.io, k.told)) << tToUTF8(k.told);
    ASSERT_TRUE(c.doc.GetDictionary());
    EXPECT_EQ(k.sections, c.doc.GetNumSections());
    for (int i = 0; i < c.doc.GetNumSections(); ++i) EXPECT_EQ(k.entries, c.doc.GetSection(i)->GetNumEntries());
    // No node of the wrong kind was made and left aside with the ID.
    const std::vector<uint32_t> ids =
        k.element == 4 ? std::vector<uint32_t>{7, 12} : std::vector<uint32_t>{m_secA->GetID(), m_secB->GetID()};
    for (uint32_t id : ids) EXPECT_EQ(nullptr, c.doc.FindNodeByID(id)) << id;
  }
}

// A rewrite of the server's construction data that puts the values given
// in (a server that is not one).
std::function<void(const tsCall&, std::string&)> ConstructionDataWith(
    std::vector<std::pair<std::wstring, std::wstring>> values) {
  return [values](const tsCall& call, std::string& reply) {
    if (call.method != L"io.GetDocumentConstructionData") return;
    tcPTree t;
    ASSERT_TRUE(tReadParamJSONUtf8(reply, t));
    for (const auto& [key, value] : values) t.put(L"result." + key, value);
    tWriteReplyJSON(t, reply);
  };
}

// The kind of document a client shows is the one served: the type the
// document's form carries, else (a server of the version before sends no
// form) the one the server's status names. A TMX or XLIFF so served is read
// only there as in the server's window, which a server of an older version
// would not have refused. Told neither (a server that does not say what it
// serves), the client cannot tell a TMX from a termbase: it offers no
// change of an entry and asks no check-out, saying why once with the
// opening's problems, whatever the user may do. A document of this
// program's own without a type, as the server says it so, is edited as
// before.
TEST_F(ClientTest, AClientShowsTheKindServedAndOffersNoEditsWhenItCannotTell) {
  const std::wstring unknown = L"The document server did not say what kind of document it serves";
  const struct {
    const char* what;
    const wchar_t* served;  // the server's document type
    bool statusNamesIt, formSent;
    const wchar_t* shown;  // the client's type
    bool editable;
  } cases[] = {
      {"a TMX", L"TMX", true, true, L"TMX", false},
      {"a TMX from a server of the version before", L"TMX", true, false, L"TMX", false},
      {"an XLIFF from a server of the version before", L"XLIFF", true, false, L"XLIFF", false},
      {"a TMX from a server that tells neither", L"TMX", false, false, L"", false},
      {"a termbase from a server that tells neither", L"Terminology", false, false, L"", false},
      {"a termbase from a server of the version before", L"Terminology", true, false, L"Terminology", true},
      {"a document without a type", L"", true, true, L"", true},
      {"a document without a type, from a server of the version before", L"", true, false, L"", true},
      {"a document without a type, its form alone telling", L"", false, true, L"", true},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    m_doc.SetDocumentType(t.served);
    tsClient c;
    c.io.rewrite = [&](const tsCall& call, std::string& reply) {
      const wchar_t* dropped = call.method == L"ServerStatus" && !t.statusNamesIt ? L"doctype"
                               : call.method == L"io.GetDocumentConstructionData" && !t.formSent
                                   ? L"InterchangeForm"
                                   : nullptr;
      if (!dropped) return;
      tcPTree tree;
      ASSERT_TRUE(tReadParamJSONUtf8(reply, tree));
      tree.get_child(L"result").erase(dropped);
      tWriteReplyJSON(tree, reply);
    };
    ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
    tcCheckoutController keeper(&c.doc);  // the IO keeps the client's document, as in its window
    keeper.SetIO(&c.io);
    EXPECT_EQ(t.shown, c.doc.GetDocumentType());
    EXPECT_EQ(t.editable, tCanAddEntries(&c.doc));
    EXPECT_EQ(t.editable, tCanEditEntries(&c.doc));
    EXPECT_EQ(t.editable, tCanDeleteEntries(&c.doc));
    EXPECT_EQ(t.editable, tMayEditEntries(&c.doc));
    const bool cannotTell = !t.statusNamesIt && !t.formSent;
    EXPECT_EQ(cannotTell, Reported(c.io, unknown)) << ::testing::PrintToString(c.io.GetLoadErrors());
    if (cannotTell) {
      EXPECT_NE(std::wstring::npos, tEntryEditsRefusedText(&c.doc).find(unknown));
      EXPECT_NE(std::wstring::npos, tEntryEditRefusal(&c.doc, L"x").find(unknown));
      // Nor does a request that goes round the window's rules ask the server.
      tsCollectedWarnings::Warnings().clear();
      tcCheckout status;
      teChangedStatus changed;
      bool invalidated = false;
      ASSERT_TRUE(c.io.LoadEntry(c.Find(7), invalidated));
      EXPECT_FALSE(c.io.RequestCheckout(c.Find(7), status, changed));
      EXPECT_EQ(CHECKOUT_FAILED, status.nStatus);
      EXPECT_EQ(0, c.io.Count(L"io.RequestCheckout"));
      EXPECT_EQ(1, TimesTold(unknown)) << ::testing::PrintToString(Told());
      // A change made around them (a script's) stays here, unsent.
      Change(c.Find(7), L"pearl");
      std::vector<tcEntry*> saved;
      EXPECT_EQ(-1, c.io.Save(saved));
      EXPECT_TRUE(saved.empty());
      EXPECT_TRUE(c.Find(7)->HasChanged());
      EXPECT_TRUE(Reported(c.io, unknown)) << ::testing::PrintToString(c.io.GetSaveErrors());
      EXPECT_EQ(0, c.io.Count(L"io.SaveEntries"));
      EXPECT_NE(L"pearl", tNodeCast<tcEntry>(m_doc.FindNodeInTree(7))->GetLemmaSignL());
    } else {
      EXPECT_EQ(std::wstring::npos, tEntryEditsRefusedText(&c.doc).find(unknown));
    }
    if (t.editable) {
      // Checked out and saved as before.
      ASSERT_NO_FATAL_FAILURE(TakeAndChange(c, 7, L"pearl"));
      std::vector<tcEntry*> saved;
      EXPECT_EQ(1, c.io.Save(saved)) << ::testing::PrintToString(c.io.GetSaveErrors());
      EXPECT_EQ(L"pearl", tNodeCast<tcEntry>(m_doc.FindNodeInTree(7))->GetLemmaSignL()) << "not stored";
    }
  }
}

// A served document without users (the server's status says "none"): nobody
// can log on to it, and the server takes no change without a session. Its
// clients open it without a logon and show its entries read only, told
// why; a change made around the window's rules (a script's) is refused at
// the save with that sentence, never sent; and a second client reads the
// served document as it was.
TEST_F(ClientTest, ADocumentServedWithoutUsersIsReadOnlyForItsClients) {
  m_ann->SetDeleted(true);
  m_bob->SetDeleted(true);
  ASSERT_EQ(L"none", Result("ServerStatus").get<std::wstring>(L"authrequired"));
  const std::wstring why = loc::Tr("SERVED_NOBODY_LOGS_ON");
  ASSERT_NE(L"SERVED_NOBODY_LOGS_ON", why) << "the sentence is not in the catalogue";
  std::wstring before;
  for (int i = 0; i < m_doc.GetNumSections(); ++i)
    for (int j = 0; j < m_doc.GetSection(i)->GetNumEntries(); ++j)
      before += m_doc.GetSection(i)->GetEntry(j)->GenerateXML() + L"\n";
  const auto open = [&](tsClient& c) {
    ASSERT_EQ(1, c.io.OpenDatasource(Source()));
    EXPECT_EQ(0, c.io.Count(L"Auth"));
    EXPECT_TRUE(services.messages->asked.empty()) << "a logon was asked";
    int percent = 0;
    ASSERT_EQ(0, c.io.LoadDictionary(percent));
  };
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(open(a));
  tcCheckoutController keeper(&a.doc);  // as in its window
  keeper.SetIO(&a.io);
  EXPECT_FALSE(tCanAddEntries(&a.doc));
  EXPECT_FALSE(tCanEditEntries(&a.doc));
  EXPECT_FALSE(tCanDeleteEntries(&a.doc));
  EXPECT_EQ(why, tEntryEditsRefusedText(&a.doc));
  EXPECT_NE(std::wstring::npos, tEntryEditRefusal(&a.doc, L"x").find(why));
  // No check-out is asked for an entry; the user is told why, once.
  tsCollectedWarnings::Warnings().clear();
  bool invalidated = false;
  ASSERT_TRUE(a.io.LoadEntry(a.Find(7), invalidated));
  tcCheckout status;
  teChangedStatus changed;
  EXPECT_FALSE(a.io.RequestCheckout(a.Find(7), status, changed));
  EXPECT_EQ(CHECKOUT_FAILED, status.nStatus);
  EXPECT_EQ(0, a.io.Count(L"io.RequestCheckout"));
  EXPECT_EQ(1, TimesTold(why)) << ::testing::PrintToString(Told());
  // A change, an addition and a deletion made around the rules: refused at
  // the save, nothing sent, the entries still marked changed here.
  Change(a.Find(7), L"pearl");
  tcEntry* fresh = static_cast<tcEntry*>(a.doc.AllocateElementByID(4));
  fresh->SetLemmaSign(L"quince");
  fresh->SetNew(true);
  fresh->SetChanged(true, false);
  a.doc.GetSection(0)->InsertEntry(fresh);
  std::vector<tcEntry*> saved;
  EXPECT_EQ(-1, a.io.Save(saved)) << "answered as saved";
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(a.Find(7)->HasChanged());
  EXPECT_TRUE(Reported(a.io, why)) << ::testing::PrintToString(a.io.GetSaveErrors());
  EXPECT_EQ(0, a.io.Count(L"io.SaveEntries") + a.io.Count(L"io.SaveDeleted"));
  EXPECT_EQ(0, m_saves);
  // A client that sends them all the same (not this program's) is refused
  // by the server with the same sentence, not sent to log on again.
  for (const auto& [method, params] : std::vector<std::pair<std::string, std::string>>{
           {"newentry", "{\"entry\":\"made\"}"},
           {"io.RequestCheckout", "{\"ID\":\"7\"}"},
           {"io.SaveDeleted", "{\"DeletedNodeID\":\"7\"}"},
           {"io.SaveEntries", "{\"New\":[],\"Changed\":[{\"NodeID\":\"7\",\"NodeData\":\"00\"}]}"}}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(why, Result(method, params).get<std::wstring>(L"refused", L""));
  }
  EXPECT_EQ(0, m_saves);
  // The second client reads the served document as it was.
  ASSERT_NO_FATAL_FAILURE(open(b));
  EXPECT_EQ(why, b.io.EntryEditsRefusal());
  std::wstring read;
  for (int i = 0; i < b.doc.GetNumSections(); ++i)
    for (int j = 0; j < b.doc.GetSection(i)->GetNumEntries(); ++j) {
      tcEntry* e = b.doc.GetSection(i)->GetEntry(j);
      ASSERT_TRUE(b.io.LoadEntry(e, invalidated));
      read += e->GenerateXML() + L"\n";
    }
  EXPECT_EQ(before, read);
}

// The server stores entries, never the structure: ann, who may change it,
// adds a type of node, or a field of the entry's type, in her window and
// puts a value of it into the entry 12. Her save tells her that the
// structure's change stays in her window, the entry is refused at the
// server (its bytes name what the served structure has not) and she is
// told so; the served structure and the entry are as they were, and bob's
// client reads the entry so.
TEST_F(ClientTest, AnEntryCarryingWhatTheServedStructureLacksIsRefused) {
  const struct {
    const char* what;
    std::function<void(tcDocument&, tcEntry*)> change;
  } cases[] = {
      {"a node of a type made here",
       [](tcDocument& doc, tcEntry* e) {
         tcElement* made = doc.GetDTD()->AddElement(L"MadeHere");
         made->AddAttribute(L"Value", ATTR_CDATA);
         e->GetElement()->AddChildElement(made, CHILD_ZEROORMORE);
         e->AddChildLast(doc.AllocateElement(made, true, false));
       }},
      {"a field of the entry made here",
       [](tcDocument& doc, tcEntry* e) {
         (void)doc;
         e->SetAttributeS(e->GetElement()->AddAttribute(L"MadeHereToo", ATTR_CDATA), L"value");
       }},
  };
  tcNode* served = m_doc.FindNodeInTree(12);
  std::wstring before;
  ASSERT_TRUE(tWriteNodeToHex(served, true, before));
  const int elements = m_doc.GetDTD()->GetNumElements(), fields = m_entryElement->GetNumAttributes();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    tsCollectedWarnings::StartCollecting();
    tsClient a, b;
    ASSERT_NO_FATAL_FAILURE(Connect(a, L"ann"));
    ASSERT_NO_FATAL_FAILURE(TakeAndChange(a, 12, L"apples"));
    k.change(a.doc, a.Find(12));
    a.doc.m_cStructureChanged = 1;
    std::vector<tcEntry*> saved;
    EXPECT_NE(1, a.io.Save(saved)) << "answered as saved";
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(a.Find(12)->HasChanged()) << "her change is not kept in her window";
    EXPECT_EQ(1, TimesTold(loc::Tr("SERVER_THE_CHANGES_TO_THE_STRUCTURE_THE_STYLES_OR_THE_U")))
        << ::testing::PrintToString(Told());
    // Told why, not a guess at another cause (held elsewhere, its ID taken).
    EXPECT_EQ(1, TimesTold(loc::TrFill("SERVER_ENTRY_NOT_STORED_BECAUSE",
                                       {L"12", loc::Tr("SERVER_ENTRY_DATA_NOT_OF_SERVED_STRUCTURE")})))
        << ::testing::PrintToString(Told());
    EXPECT_FALSE(Reported(a.io, L"checked out elsewhere")) << ::testing::PrintToString(a.io.GetSaveErrors());
    EXPECT_EQ(elements, m_doc.GetDTD()->GetNumElements());
    EXPECT_EQ(fields, m_entryElement->GetNumAttributes());
    std::wstring now;
    ASSERT_TRUE(tWriteNodeToHex(m_doc.FindNodeInTree(12), true, now));
    EXPECT_EQ(before, now) << "the served entry changed";
    ASSERT_NO_FATAL_FAILURE(Connect(b, L"bob"));
    bool invalidated = false;
    ASSERT_TRUE(b.io.LoadEntry(b.Find(12), invalidated));
    EXPECT_EQ(L"apple", b.Find(12)->GetLemmaSignL());
    a.io.ReleaseAllCheckouts();
  }
}

// The document's root and sections under IDs that are no IDs (a server
// that is not one): the root is made under its default ID as from a server
// that names none, and a section naming none is left out and told, not
// made without an ID.
TEST_F(ClientTest, ARootOrSectionIDThatIsNoIDIsNeverMadeAsNoID) {
  tsClient c;
  c.io.rewrite = ConstructionDataWith({{L"RootNodeID", L"1x"}, {L"Section1ID", L"-20"}});
  m_logons.push_back({L"ann", L"pw"});
  ASSERT_EQ(1, c.io.OpenDatasource(Source()));
  int percent = 0;
  c.io.LoadDictionary(percent);
  ASSERT_TRUE(c.doc.GetDictionary());
  EXPECT_EQ(1u, c.doc.GetDictionary()->GetID());
  EXPECT_TRUE(Reported(c.io, L"The section 1 from the server has no ID: it is not shown."));
  ASSERT_EQ(1, c.doc.GetNumSections());
  EXPECT_EQ(m_secA->GetID(), c.doc.GetSection(0)->GetID());
}

// Parts of the document beside its entries that the server sent and that
// cannot be read (a server that is not one) are told with the opening's
// problems: the sections would be sorted otherwise here than there, or
// the root or a section shown without its values, without a word.
TEST_F(ClientTest, PartsOfTheDocumentThatCannotBeReadAreTold) {
  const struct {
    const char* what;
    const wchar_t* part;  // in the construction data, spoilt
    const wchar_t* told;
  } cases[] = {
      {"the sort methods", L"SortMethods", L"The document's sort methods from the server cannot be read"},
      {"the root's values", L"RootNodeData", L"The values of the document root from the server cannot be read"},
      {"a section's values", L"Section1Data", L"The values of the section 1 from the server cannot be read"},
  };
  for (const auto& t : cases)
    for (const bool spoilt : {false, true}) {
      SCOPED_TRACE(std::string(t.what) + (spoilt ? ", spoilt" : ", as the server sent them"));
      tsClient c;
      if (spoilt) c.io.rewrite = ConstructionDataWith({{t.part, L"FFFFFF7F"}});
      ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
      EXPECT_EQ(spoilt, Reported(c.io, t.told)) << ::testing::PrintToString(c.io.GetLoadErrors());
      EXPECT_EQ(2, c.doc.GetNumSections()) << "the document was not opened";
    }
}

// Users or masks the server sent that cannot be read (a count past what
// follows, or no hex at all) are told with the opening's problems. Without
// the users nobody's rights are known: ann, who may do everything, is
// granted nothing in the client's copy, as a document without users would
// grant it all, and she is not told she logged on as an unknown user.
// Masks that cannot be read take no right.
TEST_F(ClientTest, UsersOrMasksThatCannotBeReadAreToldAndGrantNothing) {
  const std::wstring usersTold = L"The users of the document could not be read from what the document server sent";
  const std::wstring masksTold = L"The masks of the style sets could not be read from what the document server sent";
  const struct {
    const char* what;
    const wchar_t* part;   // in the construction data, spoilt (none: as sent)
    const wchar_t* value;
    bool usersRead;
  } cases[] = {
      {"as the server sent them", nullptr, nullptr, true},
      {"users counted past what follows", L"Users", L"01FFFFFF7F", false},
      {"users not in hex", L"Users", L"zz", false},
      {"masks counted past what follows", L"Masks", L"FFFFFF7F", true},
      {"masks not in hex", L"Masks", L"zz", true},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    tsClient c;
    if (t.part) c.io.rewrite = ConstructionDataWith({{t.part, t.value}});
    ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
    const auto told = ::testing::PrintToString(c.io.GetLoadErrors());
    EXPECT_EQ(!t.usersRead, Reported(c.io, usersTold)) << told;
    EXPECT_EQ(t.part && std::wstring(t.part) == L"Masks", Reported(c.io, masksTold)) << told;
    EXPECT_FALSE(Reported(c.io, L"unknown user")) << told;
    EXPECT_EQ(2, c.doc.GetNumSections()) << "the document was not opened";
    for (const int privilege : {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES, PRIV_STRUCTURE,
                                PRIV_USERMANAGEMENT})
      EXPECT_EQ(t.usersRead, tUserHasPrivilege(privilege, &c.doc)) << "privilege " << privilege;
    EXPECT_EQ(t.usersRead, tMayEditEntries(&c.doc));
    EXPECT_EQ(t.usersRead, tCanEditDTD(&c.doc));
  }
}

// The hex of a users block holding the user carl alone, under an ID no
// user of the served document has: a server whose users do not know the
// user it logged on.
std::wstring UsersOfCarlAlone() {
  tcDocument other;
  other.CreateEmptyPlovDTD();
  other.CreateDoc(L"other");
  tcUserManager* users = other.GetUserManager();
  users->AddUserLoad(77, L"carl", tHashPassword(L"pw", 1000));
  users->SetEnabled(true);
  wxMemoryOutputStream out;
  EXPECT_TRUE(SaveBlock_Users(&other, out, false));
  std::vector<uint8_t> bytes(out.GetSize());
  out.CopyTo(bytes.data(), bytes.size());
  return tBinToHex(bytes.data(), bytes.size());
}

// Where the users' rights are not known (users the server sent that cannot
// be read, or users that do not know the user logged on), the client shows
// nothing the field rights cover: not the headword of an entry, in the list
// or loaded, nor another field, whoever logged on, even ann, who may see
// everything. The opening tells the user so, once, saying why and what it
// means. With the users read, each user sees what his own rights show:
// bob, who may not see "Status", sees the headword and not the status.
TEST_F(ClientTest, RightsNotKnownHideTheFieldsTheyCoverAndTheOpeningSaysSoOnce) {
  m_bob->SetAttrPrivileges(m_entryElement->GetID(), m_status->GetID(), 0);
  m_doc.FindNodeInTree(7)->SetAttributeS(m_status, L"draft");
  const std::wstring why = loc::Tr("SERVER_RIGHTS_UNKNOWN_HIDE");
  const struct {
    const char* what;
    const wchar_t* user;
    const wchar_t* users;  // the users block as the client gets it (none: as sent)
    bool rightsKnown, statusShown;
    const wchar_t* told;   // the reason told beside why
  } cases[] = {
      {"ann, users as sent", L"ann", nullptr, true, true, nullptr},
      {"bob, users as sent", L"bob", nullptr, true, false, nullptr},
      {"ann, users unreadable", L"ann", L"01FFFFFF7F", false, false, L"The users of the document could not be read"},
      {"bob, users unreadable", L"bob", L"zz", false, false, L"The users of the document could not be read"},
      {"ann, unknown to the users sent", L"ann", nullptr, false, false, L"whom the document's users do not know"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    tsClient c;
    const bool unknownUser = t.told && std::wstring(t.told).find(L"do not know") != std::wstring::npos;
    if (t.users || unknownUser) c.io.rewrite = ConstructionDataWith({{L"Users", t.users ? t.users : UsersOfCarlAlone()}});
    ASSERT_NO_FATAL_FAILURE(Connect(c, t.user));
    const auto told = ::testing::PrintToString(c.io.GetLoadErrors());
    tcEntry* pear = c.Find(7);
    ASSERT_TRUE(pear);
    // In the list, as a stub, and loaded.
    for (const bool loaded : {false, true}) {
      SCOPED_TRACE(loaded ? "loaded" : "listed");
      bool invalidated = false;
      if (loaded) ASSERT_TRUE(c.io.LoadEntry(pear = c.Find(7), invalidated));
      EXPECT_EQ(t.rightsKnown ? L"pear" : L"", tHeadwordShownToUser(pear));
      EXPECT_EQ(t.rightsKnown ? L"pear" : L"(7)", tHeadwordLabelForUser(pear));
      EXPECT_EQ(t.statusShown, !tFieldHiddenFromUser(&c.doc, c.doc.GetDTD()->GetElementByID(4),
                                                    c.doc.GetDTD()->GetElementByID(4)->FindAttributeByName(L"Status")));
    }
    // Told once, with the reason, in the opening's problems alone.
    int times = 0;
    for (const std::wstring& e : c.io.GetLoadErrors()) times += e.find(why) != std::wstring::npos;
    EXPECT_EQ(t.rightsKnown ? 0 : 1, times) << told;
    if (t.told) EXPECT_TRUE(Holds(c.io.GetLoadErrors(), std::wstring(t.told) + L"")) << told;
    if (t.told)
      for (const std::wstring& e : c.io.GetLoadErrors())
        if (e.find(why) != std::wstring::npos) EXPECT_NE(std::wstring::npos, e.find(t.told)) << told;
    EXPECT_EQ(0, TimesTold(why)) << "told beside the opening's problems too";
    EXPECT_EQ(t.rightsKnown, tMayEditEntries(&c.doc));
  }
}

// A client opening a document beside the window's (here the served one,
// its second section selected): the window keeps the section it had
// selected; the client's document is not the window's to select in.
TEST_F(ClientTest, OpeningADocumentLeavesTheWindowsSelectedSectionAsItWas) {
  tApp()->AppSetDoc(&m_doc);
  for (tcLanguage* section : {m_secA, m_secB}) {
    tcSection slot;
    slot.pLanguage = section;
    tApp()->aSections.push_back(slot);
  }
  tApp()->SetSelectedSection(1);
  tsClient c;
  Connect(c, L"ann");
  EXPECT_EQ(2, c.doc.GetNumSections());
  EXPECT_EQ(1, tApp()->nSelectedSection);
  ASSERT_NE(nullptr, tApp()->GetSelectedSectionSlot());
  EXPECT_EQ(m_secB, tApp()->GetSelectedSectionSlot()->pLanguage);
  tApp()->AppSetDoc(nullptr);
}

// A section count past the sections sent (a server that is not one): the
// client makes the sections sent and says so (it made as many empty
// sections as the count said: for two billion, for ever).
TEST_F(ClientTest, ASectionCountPastTheSectionsSentMakesOnlyThoseSent) {
  tsClient c;
  c.io.rewrite = ConstructionDataWith({{L"NumSections", L"5000"}});
  m_logons.push_back({L"ann", L"pw"});
  ASSERT_EQ(1, c.io.OpenDatasource(Source()));
  int percent = 0;
  EXPECT_EQ(0, c.io.LoadDictionary(percent));
  EXPECT_TRUE(Reported(c.io, L"The server names 5000 sections and sends 2."));
  EXPECT_EQ(2, c.doc.GetNumSections());
  EXPECT_EQ(3, c.doc.GetSection(0)->GetNumEntries());
}

// A server answering the status with two million values: the call fails
// as the reply passes what a status holds, and the client's memory hardly
// grows (reading it whole took 1.3 GB).
TEST_F(ClientTest, AHostileStatusOfMillionsOfValuesCostsTheClientLittle) {
  std::string hostile = R"({"result":{"databases":"1","authrequired":"none","x":[)";
  hostile.reserve(8u << 20);
  for (int i = 0; i < 2000000; ++i) hostile += i ? ",\"1\"" : "\"1\"";
  hostile += "]},\"id\":\"unused\"}";
  tcLoopbackServer fake([&](const tsHttpRequest&) { return tcLoopbackServer::Answer(200, hostile, "application/json"); });
  const long long before = testsupport::ProcessMemory().now;
  ASSERT_TRUE(testsupport::ResetPeakMemory()) << "the peak of the process's memory cannot be set back";
  tcClientIO io;
  EXPECT_EQ(-1, io.OpenDatasource(fake.BaseW() + L"/jsonrpc/"));
  const long long grown = testsupport::ProcessMemory().peak - before;
  EXPECT_LT(grown, 64LL * 1024) << "the client grew by " << grown / 1024 << " MiB";
}

TEST_F(ClientTest, LoadAllAsksFourHundredAtATimeAndKeepsWhatArrivedBeforeAFailure) {
  AddServedEntries(398);  // 401 in section A, 1 in B: 402 entries
  {
    tsClient c;
    Connect(c, L"ann");
    bool invalidated = false;
    ASSERT_TRUE(c.io.LoadEntry(c.Find(12), invalidated));  // loaded already: not asked again
    bool cancelled = false;
    EXPECT_TRUE(c.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
    auto batches = c.io.Of(L"io.LoadEntries");
    ASSERT_EQ(2u, batches.size());
    EXPECT_EQ(400u, batches[0]->params.get_child(L"entries").size());
    EXPECT_EQ(1u, batches[1]->params.get_child(L"entries").size());
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < c.doc.GetSection(s)->GetNumEntries(); ++i)
        EXPECT_TRUE(c.io.IsNodeLoaded(c.doc.GetSection(s)->GetEntry(i)));
    // Everything loaded: nothing more is asked.
    EXPECT_TRUE(c.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
    EXPECT_EQ(2, c.io.Count(L"io.LoadEntries"));
  }
  {
    tsClient c;
    Connect(c, L"bob");
    c.io.failOn = [&](const tsCall& call) { return call.method == L"io.LoadEntries" && c.io.Count(L"io.LoadEntries") == 2; };
    bool invalidated = false, cancelled = false;
    EXPECT_FALSE(c.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
    EXPECT_TRUE(Warned(L"Failed to load entry, please check if server is online"));
    const tcPTree& first = c.io.Of(L"io.LoadEntries")[0]->params.get_child(L"entries");
    int loaded = 0, stubs = 0;
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < c.doc.GetSection(s)->GetNumEntries(); ++i)
        (c.io.IsNodeLoaded(c.doc.GetSection(s)->GetEntry(i)) ? loaded : stubs)++;
    EXPECT_EQ(400, loaded);
    EXPECT_EQ(2, stubs);
    EXPECT_TRUE(c.io.IsFullyLoaded((uint32_t)tStringToID(first.front().second.data())));
  }
}

// Before an element type goes (the structure editor, a script), the client
// loads only the entries holding its nodes, which the server names without
// loading the others ("io.FindEntriesHoldingElementType"): the notes in
// the served entries 7 and 12, none loaded by the client before, and a
// note the client added to an entry it had loaded, which the server does
// not know of yet, are all counted, and no other entry is read. A server
// of the version before, which does not know the method, has every entry
// read, as before; one that refuses or does not answer loads nothing and
// the type stays.
TEST_F(ClientTest, AnElementTypeThatGoesLoadsOnlyTheEntriesHoldingItsNodes) {
  tcElement* note = m_doc.GetDTD()->AddElement(L"Note");
  m_entryElement->AddChildElement(note, CHILD_ZEROORMORE);
  AddServedEntries(6);
  for (uint32_t id : {7u, 12u}) m_doc.FindNodeInTree(id)->AddChildLast(m_doc.AllocateElement(note, true, false));
  const std::string unknown = R"({"result":"","error":{"ErrorInfo":"Unknown method"},"id":"unused"})";
  const std::string refused = R"({"result":{"Succeeded":"false"},"id":"unused"})";
  const struct {
    const char* what;
    const std::string* reply;  // in place of the server's; null: its own
    bool down;                 // the call fails
    int result;
    bool everyEntryRead;
    int notes;  // in the client's document afterwards
  } cases[] = {
      {"the server names them", nullptr, false, 1, false, 3},
      {"a server of the version before", &unknown, false, 1, true, 3},
      {"the server refuses", &refused, false, -1, false, 1},
      {"the server does not answer", nullptr, true, -1, false, 1},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    tsClient c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
    tcCheckoutController keeper(&c.doc);  // the IO keeps the client's document
    keeper.SetIO(&c.io);
    bool invalidated = false;
    tcEntry* plum = nullptr;
    for (int i = 0; i < c.doc.GetSection(0)->GetNumEntries() && !plum; ++i)
      if (c.doc.GetSection(0)->GetEntry(i)->GetLemmaSignL() == L"plum") plum = c.doc.GetSection(0)->GetEntry(i);
    ASSERT_TRUE(plum && c.io.LoadEntry(plum, invalidated));
    tcElement* here = c.doc.GetDTD()->FindElementByName(L"Note");
    ASSERT_TRUE(here);
    plum->AddChildLast(c.doc.AllocateElement(here, true, false));
    c.io.rewrite = [&](const tsCall& call, std::string& reply) {
      if (t.reply && call.method == L"io.FindEntriesHoldingElementType") reply = *t.reply;
    };
    c.io.failOn = [&](const tsCall& call) { return t.down && call.method == L"io.FindEntriesHoldingElementType"; };
    const size_t callsBefore = c.io.calls.size();
    EXPECT_EQ(t.result, tRequestLoadHoldersOf(&c.doc, here));
    ASSERT_EQ(1, c.io.Count(L"io.FindEntriesHoldingElementType"));
    EXPECT_EQ(std::to_wstring(here->GetID()),
              c.io.Of(L"io.FindEntriesHoldingElementType")[0]->params.get<std::wstring>(L"ElementTypeID", L""));
    std::set<uint32_t> read;
    for (size_t i = callsBefore; i < c.io.calls.size(); ++i)
      if (c.io.calls[i].method == L"io.LoadEntries")
        for (const auto& kv : c.io.calls[i].params.get_child(L"entries")) read.insert(tStringToID(kv.second.data()));
    int stubs = 0;
    for (int s = 0; s < c.doc.GetNumSections(); ++s)
      for (int i = 0; i < c.doc.GetSection(s)->GetNumEntries(); ++i)
        stubs += !c.io.IsNodeLoaded(c.doc.GetSection(s)->GetEntry(i));
    if (t.everyEntryRead) {
      EXPECT_EQ(0, stubs);
    } else if (t.result == 1) {
      EXPECT_EQ((std::set<uint32_t>{7, 12}), read) << "only the holders are read";
      EXPECT_EQ(c.doc.GetSection(0)->GetNumEntries() + c.doc.GetSection(1)->GetNumEntries() - 3, stubs);
    } else {
      EXPECT_TRUE(read.empty());
    }
    EXPECT_EQ(t.notes, c.doc.GetDocumentRoot()->GetNumDescendantsOfElementType(here->GetID()));
    if (t.down) EXPECT_TRUE(Warned(L"Failed to load entry, please check if server is online"));
    c.io.rewrite = nullptr;
    c.io.failOn = nullptr;
  }
}

// The nodes of a type going from entries no client had read: ann's client
// loads the holders the server names, takes their nodes out as the type's
// removal does (each entry checked out and marked changed) and saves; the
// served document no longer holds any, and bob's client, which had read
// the entry 12 before, hears of it at its next poll and shows it without.
TEST_F(ClientTest, AnElementTypesNodesGoneFromEntriesNobodyReadReachTheServerAndTheOthers) {
  tcElement* note = m_doc.GetDTD()->AddElement(L"Note");
  m_entryElement->AddChildElement(note, CHILD_ZEROORMORE);
  for (uint32_t id : {7u, 12u}) m_doc.FindNodeInTree(id)->AddChildLast(m_doc.AllocateElement(note, true, false));
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(Connect(a, L"ann"));
  ASSERT_NO_FATAL_FAILURE(Connect(b, L"bob"));
  bool invalidated = false;
  ASSERT_TRUE(b.io.LoadEntry(b.Find(12), invalidated));
  const uint32_t type = note->GetID();
  ASSERT_EQ(1, b.Find(12)->GetNumDescendantsOfElementType(type));
  {
    tcCheckoutController keeper(&a.doc);
    keeper.SetIO(&a.io);
    ASSERT_EQ(1, tRequestLoadHoldersOf(&a.doc, a.doc.GetDTD()->FindElementByID(type)));
    keeper.SetIO(nullptr);
  }
  std::vector<tcNode*> nodes;
  a.doc.GetDocumentRoot()->FindDescendantsOfElementType(type, nodes);
  ASSERT_EQ(2u, nodes.size());
  for (tcNode* n : nodes) {
    tcEntry* entry = tGetNodeEntry(n);
    tcCheckout status;
    teChangedStatus what;
    ASSERT_TRUE(a.io.RequestCheckout(entry, status, what));
    a.doc.DeleteTreeFromDoc(n);
    tDeleteNode(n);
    entry->SetChanged(true, false);
  }
  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, a.io.Save(saved));
  EXPECT_EQ(2u, saved.size());
  EXPECT_EQ(0, m_doc.GetDocumentRoot()->GetNumDescendantsOfElementType(type)) << "the served document keeps a node";
  EXPECT_TRUE(b.io.PollForUpdates());
  ASSERT_NE(nullptr, b.Find(12));
  EXPECT_EQ(0, b.Find(12)->GetNumDescendantsOfElementType(type)) << "bob's copy was not told";
}

// An entry bob's client read before another client changed it is taken
// in as the server has it before the holders of a type are counted: ann
// adds a note to the entry 12 bob had read without one and saves; bob's
// count of the notes' holders polls first, so his copy of 12 holds ann's
// note (and goes with the type), while the entries he never read stay
// unread.
TEST_F(ClientTest, TheHoldersOfATypeAreCountedOnTheEntriesAsOthersSavedThem) {
  tcElement* note = m_doc.GetDTD()->AddElement(L"Note");
  m_entryElement->AddChildElement(note, CHILD_ZEROORMORE);
  const uint32_t type = note->GetID();
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(Connect(a, L"ann"));
  ASSERT_NO_FATAL_FAILURE(Connect(b, L"bob"));
  bool invalidated = false;
  ASSERT_TRUE(b.io.LoadEntry(b.Find(12), invalidated));
  ASSERT_EQ(0, b.Find(12)->GetNumDescendantsOfElementType(type));
  {
    tcEntry* entry = a.Find(12);
    ASSERT_TRUE(a.io.LoadEntry(entry, invalidated));
    tcCheckout status;
    teChangedStatus what;
    ASSERT_TRUE(a.io.RequestCheckout(entry, status, what));
    entry->AddChildLast(a.doc.AllocateElement(a.doc.GetDTD()->FindElementByID(type), true, false));
    entry->SetChanged(true, false);
    std::vector<tcEntry*> saved;
    ASSERT_EQ(1, a.io.Save(saved));
    ASSERT_EQ(1, m_doc.FindNodeInTree(12)->GetNumDescendantsOfElementType(type));
  }
  tcCheckoutController keeper(&b.doc);
  keeper.SetIO(&b.io);
  const size_t callsBefore = b.io.calls.size();
  EXPECT_EQ(1, tRequestLoadHoldersOf(&b.doc, b.doc.GetDTD()->FindElementByID(type)));
  keeper.SetIO(nullptr);
  ASSERT_NE(nullptr, b.Find(12));
  EXPECT_EQ(1, b.Find(12)->GetNumDescendantsOfElementType(type)) << "bob's copy of 12 stands as he read it";
  ASSERT_LT(callsBefore, b.io.calls.size());
  EXPECT_EQ(L"io.PollForUpdates", b.io.calls[callsBefore].method) << "the count did not poll first";
  EXPECT_FALSE(b.io.IsNodeLoaded(b.Find(7))) << "an entry holding no note was read";
}

// A client call reports through the IO's reporter: a load of every entry
// its progress batch by batch, and a server that stops answering a warning
// the user gets once, until the server answers again. An IO handed no
// reporter shows the same in a progress window and a message box.
TEST_F(ClientTest, ALoadsProgressAndAServerGoneReachTheReporterOnceAnOutage) {
  AddServedEntries(398);  // 402 entries: two batches
  const std::wstring gone = L"Failed to load entry, please check if server is online";
  for (bool handedIn : {true, false}) {
    SCOPED_TRACE(handedIn ? "a reporter handed in" : "the windows' reporter");
    const bool before = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(false);
    tcRecordingProgressWindows windows;
    services.messages->shown.clear();
    // Before the client, which asks it once more as it goes (its log-off).
    bool down = true;
    tsClient c;
    Connect(c, L"ann");
    tcTestReporter reporter;
    if (handedIn) c.io.SetReporter(&reporter);
    // Entries asked for one by one while the server does not answer, and
    // again after it answered once more.
    c.io.failOn = [&](const tsCall& call) { return down && call.method == L"io.LoadEntry"; };
    bool invalidated = false, cancelled = false;
    EXPECT_FALSE(c.io.LoadEntry(c.Find(7), invalidated));
    EXPECT_FALSE(c.io.LoadEntry(c.Find(12), invalidated));
    down = false;
    EXPECT_TRUE(c.io.LoadEntry(c.Find(12), invalidated));
    down = true;
    EXPECT_FALSE(c.io.LoadEntry(c.Find(7), invalidated));
    // The rest in batches.
    const size_t reportsBefore = reporter.statusTexts.size();
    EXPECT_TRUE(c.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
    c.io.SetReporter(nullptr);
    tApp()->SetNoUserInteraction(before);
    std::vector<std::wstring> told;
    if (handedIn) {
      ASSERT_GE(reporter.statusTexts.size(), reportsBefore + 2);
      EXPECT_EQ(L"Load batch", reporter.statusTexts[reportsBefore]) << "the start";
      EXPECT_EQ(L"Load batch 1/2", reporter.statusTexts[reportsBefore + 1]);
      EXPECT_TRUE(windows.Calls().shown.empty());
      EXPECT_TRUE(services.messages->shown.empty()) << "nothing went past the reporter";
      told = reporter.Texts(teReportSeverity::Warning);
    } else {
      EXPECT_EQ(windows.Calls().shown, (std::vector<std::wstring>{L"Loading entries|Load batch" + std::wstring(19, L' ') +
                                                                  L"|2|15"}));
      EXPECT_EQ(L"0|Load batch 1/2", windows.Calls().updates.at(0));
      EXPECT_EQ(0, windows.Calls().open);
      for (const auto& shown : services.messages->shown) {
        EXPECT_EQ(tMB_ICON_WARNING, tMessageBoxIconValue(shown.style));
        told.push_back(shown.text);
      }
    }
    EXPECT_EQ(told, (std::vector<std::wstring>{gone, gone})) << "once for each time the server went";
  }
}

// A save's deletions show their progress through the reporter handed in,
// in the catalogue's words, and are stored.
TEST_F(ClientTest, ASavesDeletionsShowTheirProgressThroughTheReporter) {
  tsClient c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
  for (const uint32_t id : {7u, 12u}) {
    ASSERT_NO_FATAL_FAILURE(Take(c, id));
    tDeleteEntry(&c.doc, c.Find(id));
  }
  tcTestReporter reporter;
  c.io.SetReporter(&reporter);
  std::vector<tcEntry*> saved;
  EXPECT_EQ(1, c.io.Save(saved)) << ::testing::PrintToString(c.io.GetSaveErrors());
  c.io.SetReporter(nullptr);
  EXPECT_NE(reporter.statusTexts.end(),
            std::find(reporter.statusTexts.begin(), reporter.statusTexts.end(), L"Saving node deletion: 1/2"))
      << ::testing::PrintToString(reporter.statusTexts);
  EXPECT_EQ(nullptr, m_doc.FindNodeInTree(7));
  EXPECT_EQ(nullptr, m_doc.FindNodeInTree(12));
}

TEST_F(ClientTest, SavingSendsTwentyPlusTwentyPerRequestAndCheckoutsHoldUntilSaved) {
  tsClient c;
  Connect(c, L"ann");
  // Three changed entries, checked out first; a check-out granted is
  // answered here until the entry is saved.
  std::vector<tcEntry*> changed;
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < c.doc.GetSection(s)->GetNumEntries() && changed.size() < 3; ++i)
      changed.push_back(c.doc.GetSection(s)->GetEntry(i));
  ASSERT_EQ(3u, changed.size());
  for (tcEntry* e : changed) {
    bool invalidated = false;
    ASSERT_TRUE(c.io.LoadEntry(e, invalidated));
    tcCheckout status;
    teChangedStatus what;
    ASSERT_TRUE(c.io.RequestCheckout(e, status, what));
    EXPECT_EQ(CHECKOUT_MINE, status.nStatus);
    EXPECT_EQ(L"ann", status.sUser);
  }
  const int asked = c.io.Count(L"io.RequestCheckout") + c.io.Count(L"io.GetCheckoutStatus");
  tcCheckout status;
  teChangedStatus what;
  c.io.GetCheckoutStatus(changed[0], status);
  EXPECT_EQ(CHECKOUT_MINE, status.nStatus);
  EXPECT_TRUE(c.io.RequestCheckout(changed[0], status, what));
  EXPECT_EQ(asked, c.io.Count(L"io.RequestCheckout") + c.io.Count(L"io.GetCheckoutStatus"));
  EXPECT_EQ(3, c.io.GetNumCheckouts());
  for (tcEntry* e : changed) Change(e, e->GetLemmaSignL() + L"-x");

  // 25 new entries; their IDs come from the server in one block.
  for (int i = 0; i < 25; ++i) {
    tcEntry* e = static_cast<tcEntry*>(c.doc.AllocateElementByID(4));
    ASSERT_NE(nullptr, e);
    ASSERT_NE(0u, e->GetID());
    e->SetLemmaSign(L"new" + std::to_wstring(i));
    e->SetNew(true);
    c.doc.GetSection(1)->InsertEntry(e);
  }
  EXPECT_EQ(1, c.io.Count(L"io.AssignIDs"));

  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, c.io.Save(saved));
  EXPECT_EQ(28u, saved.size());
  auto requests = c.io.Of(L"io.SaveEntries");
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(20u, requests[0]->params.get_child(L"New").size());
  EXPECT_EQ(3u, requests[0]->params.get_child(L"Changed").size());
  EXPECT_EQ(5u, requests[1]->params.get_child(L"New").size());
  EXPECT_TRUE(requests[1]->params.get_child(L"Changed").empty());
  // The server has them; the marks here are cleared and the check-outs over.
  EXPECT_EQ(4 + 25, m_secA->GetNumEntries() + m_secB->GetNumEntries());
  tcEntry* served = tServerFindEntry(&m_doc, changed[0]->GetID());
  ASSERT_NE(nullptr, served);
  EXPECT_EQ(changed[0]->GetLemmaSignL(), served->GetLemmaSignL());
  for (tcEntry* e : changed) EXPECT_FALSE(e->HasChanged());
  EXPECT_EQ(0, c.io.GetNumCheckouts());
  // Nothing left to save: no request.
  ASSERT_EQ(1, c.io.Save(saved));
  EXPECT_EQ(2, c.io.Count(L"io.SaveEntries"));
}

TEST_F(ClientTest, PollingSkipsAnUnreadableUpdateAndPassesOverAMissingNode) {
  tsClient c;
  Connect(c, L"ann");
  c.io.rewrite = [](const tsCall& call, std::string& reply) {
    if (call.method != L"io.PollForUpdates") return;
    reply = R"({"result":{"Updates":{"a":"not json","b":"{\"\":{\"Command\":\"NodeDeleted\",\"DeletedNodeID\":\"4242\"}}",)"
            R"("c":"{\"\":{\"Command\":\"NodeDeleted\",\"DeletedNodeID\":\"7\"}}"}},"id":"unused"})";
  };
  EXPECT_FALSE(c.io.PollForUpdates());  // one update could not be read
  EXPECT_TRUE(Warned(L"An update from the server cannot be read and was skipped."));
  // The deletion of an entry this copy does not have is no news to the user.
  EXPECT_FALSE(Warned(L"NodeID=4242"));
  EXPECT_EQ(nullptr, c.Find(7));  // the update after the bad one was applied
  EXPECT_EQ(2, c.doc.GetSection(0)->GetNumEntries());
}

TEST_F(ClientTest, TwoClientsSeeEachOthersSavesAndDeletions) {
  tsClient a, b;
  Connect(a, L"ann");
  Connect(b, L"bob");
  bool invalidated = false;
  tcEntry* pearA = a.Find(7);
  ASSERT_TRUE(a.io.LoadEntry(pearA, invalidated));
  tcCheckout status;
  teChangedStatus what;
  ASSERT_TRUE(a.io.RequestCheckout(pearA, status, what));

  // B is refused; the status says who holds it.
  EXPECT_FALSE(b.io.RequestCheckout(b.Find(7), status, what));
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  b.io.GetCheckoutStatus(b.Find(7), status);
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  EXPECT_EQ(L"ann", status.sUser);

  Change(pearA, L"pearl");
  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, a.io.Save(saved));
  EXPECT_TRUE(b.io.PollForUpdates());
  ASSERT_NE(nullptr, b.Find(7));
  EXPECT_EQ(L"pearl", b.Find(7)->GetLemmaSignL());
  EXPECT_TRUE(b.io.IsFullyLoaded(7));
  EXPECT_FALSE(b.Find(7)->HasChanged());

  // A deletes it; B's next poll removes it, and B's own save does not send
  // that deletion back.
  tDeleteEntry(&a.doc, pearA);
  ASSERT_EQ(1, a.io.Save(saved));
  a.doc.ClearDeleted();
  EXPECT_EQ(nullptr, tServerFindEntry(&m_doc, 7));
  // B had it selected: the idle poll asks for the selection to go.
  EXPECT_FALSE(b.io.ProcessUserIdle(wxDateTime::Now(), b.Find(7)));
  EXPECT_EQ(nullptr, b.Find(7));
  EXPECT_EQ(2, b.doc.GetSection(0)->GetNumEntries());
  ASSERT_EQ(1, b.io.Save(saved));
  EXPECT_EQ(0, b.io.Count(L"io.SaveDeleted"));
  // Nothing further queued for B.
  EXPECT_TRUE(b.io.PollForUpdates());
}

// The text of the last error node of the entry ("(none)" without one).
std::wstring ErrorTextOf(tcNode* entry) {
  std::wstring text = L"(none)";
  if (entry)
    entry->ForAllNodes([&](tcNode* n) {
      if (n->IsClass(NODE_ERROR)) text = static_cast<tcErrorNode*>(n)->GetTextW();
      return true;
    });
  return text;
}

// An error node keeps the markup of what could not be read as its text: the
// server hands it to its clients with the entry, stores it from a client's
// save and tells it to the others, and the client's check of a save whose
// answer was lost finds the entry stored. A client of the version before,
// which does not say that it reads the texts, is handed the entry in the
// form of before, the bytes its own copy writes.
TEST_F(ClientTest, AnErrorNodesTextGoesBothWaysAndAnOlderClientIsHandedTheFormOfBefore) {
  tcEntry* pear = tServerFindEntry(&m_doc, 7);
  pear->AddChildLast(m_doc.AllocateErrorNode(PARSEERROR_BAD_TAG, L"<b x=\"1>"));
  tsClient a, b;
  Connect(a, L"ann");
  Connect(b, L"bob");
  bool invalidated = false;
  ASSERT_TRUE(b.io.LoadEntry(b.Find(7), invalidated));
  EXPECT_EQ(L"<b x=\"1>", ErrorTextOf(b.Find(7)));

  ASSERT_NO_FATAL_FAILURE(TakeAndChange(a, 7, L"pearl"));
  ASSERT_EQ(L"<b x=\"1>", ErrorTextOf(a.Find(7)));
  ASSERT_TRUE(a.Find(7)->GetLastChild()->IsClass(NODE_ERROR));
  static_cast<tcErrorNode*>(a.Find(7)->GetLastChild())->SetText(L"</i> & \u00e9");
  tcEntry* added = static_cast<tcEntry*>(a.doc.AllocateElementByID(4));
  ASSERT_NE(nullptr, added);
  added->SetLemmaSign(L"quince");
  added->SetNew(true);
  added->AddChildLast(a.doc.AllocateErrorNode(PARSEERROR_BAD_TAG, L"<u"));
  a.doc.GetSection(0)->InsertEntry(added);
  const uint32_t addedID = added->GetID();
  a.io.rewrite = [](const tsCall& call, std::string& reply) {
    if (call.method == L"io.SaveEntries") reply.clear();
  };
  std::vector<tcEntry*> saved;
  EXPECT_EQ(-1, a.io.Save(saved)) << "the answer was lost";
  EXPECT_EQ(L"</i> & \u00e9", ErrorTextOf(tServerFindEntry(&m_doc, 7)));
  EXPECT_EQ(L"<u", ErrorTextOf(tServerFindEntry(&m_doc, addedID)));
  a.io.rewrite = nullptr;
  a.io.ClearSaveErrors();
  EXPECT_EQ(1, a.io.Save(saved));
  EXPECT_FALSE(Reported(a.io, L"The server did not store the entry")) << "the stored form was taken for another";
  EXPECT_FALSE(a.Find(7)->HasChanged());
  EXPECT_FALSE(a.Find(addedID)->IsNew());

  EXPECT_TRUE(b.io.PollForUpdates());
  EXPECT_EQ(L"</i> & \u00e9", ErrorTextOf(b.Find(7)));
  EXPECT_EQ(L"<u", ErrorTextOf(b.Find(addedID)));

  // A client of the version before logs on without saying it reads them.
  const std::string older = Logon("bob");
  ASSERT_FALSE(older.empty());
  std::wstring before;
  ASSERT_TRUE(tWriteNodeToHex(tServerFindEntry(&m_doc, 7), true, before, nullptr, false));
  EXPECT_EQ(before, Result("io.LoadEntry", "{\"entryid\":\"7\",\"AttributeOrders\":\"true\",\"authsessionid\":\"" +
                                               older + "\"}")
                        .get<std::wstring>(L"entry", L""));
  std::wstring now;
  ASSERT_TRUE(tWriteNodeToHex(tServerFindEntry(&m_doc, 7), true, now));
  EXPECT_NE(before, now) << "the texts were not written at all";
}

// Where an entry stands in its section: its index, -1 when it is not there.
int PlaceIn(const tcLanguage* section, uint32_t id) {
  for (int i = 0; i < section->GetNumEntries(); ++i)
    if (section->GetEntry(i)->GetID() == id) return i;
  return -1;
}

// A dictionary entry a client renames moves to its place in the server's
// section: it stayed where its old headword stood, so the section's order
// and every search by headword went wrong. The server's window is told;
// another session lists it in its new place. An entry stored under its
// headword as before stays where it is (the window hears of both).
TEST_F(ClientTest, AnEntryAClientRenamesMovesToItsPlaceInTheSection) {
  tsClient ann, bob;
  Connect(ann, L"ann");
  const uint32_t plum = m_secA->GetEntry(2)->GetID();
  ASSERT_EQ(L"plum", m_secA->GetEntry(2)->GetLemmaSignL());
  ASSERT_NO_FATAL_FAILURE(TakeAndChange(ann, plum, L"apricot"));
  ASSERT_NO_FATAL_FAILURE(Take(ann, 7));
  ann.Find(7)->SetChanged(true, false);  // the same headword
  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, ann.io.Save(saved));
  EXPECT_EQ(1, PlaceIn(m_secA, plum)) << "apple, apricot, pear";
  EXPECT_EQ(2, PlaceIn(m_secA, 7));
  EXPECT_EQ(1u, m_secA->FindEntries(L"apricot").size());
  EXPECT_EQ((std::set<uint32_t>{plum, 7}), serverServices->Changed());
  Connect(bob, L"bob");
  EXPECT_EQ(1, PlaceIn(bob.doc.GetSection(0), plum));
  EXPECT_EQ(L"apricot", bob.Find(plum)->GetLemmaSignL());
}

// A change of the styles, the structure or the users made in a client's
// window (Format > Styles, a script) is not what the server stores: the
// save stores the entries, tells the user that the rest stays unsaved, and
// answers that it saved in part; the marks stay.
TEST_F(ClientTest, AChangeOfTheStructureOrStylesIsToldUnsaved) {
  // Just opened, the document holds no change of its own (the served sort
  // method it read among them); a save of an entry stores everything.
  {
    tcSortMethod* served = new tcSortMethod;
    served->Init(tGUIDFromString(L"{6B0C2E55-3D1A-4F7E-9C2B-5A8E1D4F7C30}"));
    served->SetName(L"served");
    m_doc.AddSortMethod(served);
    tsClient a;
    Connect(a, L"ann");
    EXPECT_FALSE(tHoldsUnsavedChanges(&a.doc));
    TakeAndChange(a, 7, L"pear");
    std::vector<tcEntry*> saved;
    EXPECT_EQ(1, a.io.Save(saved));
    EXPECT_FALSE(tHoldsUnsavedChanges(&a.doc)) << "the window's mark goes with the save";
  }
  const struct {
    const char* what;
    uint8_t tcDocument::*mark;
  } cases[] = {{"styles", &tcDocument::m_cStylesChanged},
               {"structure", &tcDocument::m_cStructureChanged},
               {"users", &tcDocument::m_cUsersChanged}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tsClient a;
    Connect(a, L"ann");
    a.doc.*c.mark = 1;
    TakeAndChange(a, 7, std::wstring(L"pear ") + tFromUTF8(c.what));
    tcTestReporter reporter;
    a.io.SetReporter(&reporter);
    std::vector<tcEntry*> saved;
    EXPECT_EQ(0, a.io.Save(saved)) << "saved, but not everything";
    a.io.SetReporter(nullptr);
    EXPECT_EQ(std::wstring(L"pear ") + tFromUTF8(c.what), tServerFindEntry(&m_doc, 7)->GetLemmaSignL())
        << "the entry is stored";
    EXPECT_FALSE(a.Find(7)->HasChanged());
    std::wstring warned;
    for (const auto& r : reporter.Reports())
      if (!r.problem && r.severity == teReportSeverity::Warning) warned += r.text;
    EXPECT_NE(std::wstring::npos, warned.find(L"The changes to the structure, the styles or the users were not "
                                              L"saved: the document server stores only entries."))
        << tToUTF8(warned);
    EXPECT_EQ(1, a.doc.*c.mark) << "still marked";
  }
}

// Of the parts beside the entries the server does not store, each changed
// one is told in a whole sentence of its own, one a line, in the running
// catalogue's words.
TEST_F(ClientTest, EachUnstoredPartIsToldInASentenceOfItsOwn) {
  testsupport::tcScopedTranslation localised;
  localised.Set("SERVER_SORT_METHODS_NOT_SAVED",
                L"Die Sortiermethoden wurden nicht gespeichert: der Server speichert nur Eintr\u00e4ge.");
  tsClient a;
  Connect(a, L"ann");
  a.doc.m_bSortMethodsChanged = true;
  a.doc.m_cRefTypesChanged = 1;
  TakeAndChange(a, 7, L"pear sorted");
  tcTestReporter reporter;
  a.io.SetReporter(&reporter);
  std::vector<tcEntry*> saved;
  EXPECT_EQ(0, a.io.Save(saved)) << "saved, but not everything";
  a.io.SetReporter(nullptr);
  std::vector<std::wstring> warned;
  for (const auto& r : reporter.Reports())
    if (!r.problem && r.severity == teReportSeverity::Warning) warned.push_back(r.text);
  EXPECT_EQ((std::vector<std::wstring>{L"Die Sortiermethoden wurden nicht gespeichert: der Server speichert nur "
                                       L"Eintr\u00e4ge.\nYour changes to the cross-reference types were not saved: "
                                       L"the document server stores only entries. They are kept in this window."}),
            warned);
  EXPECT_EQ(L"pear sorted", tServerFindEntry(&m_doc, 7)->GetLemmaSignL()) << "the entry is stored";
}

TEST_F(ClientTest, ASessionReleasesItsCheckouts) {
  tsClient a, b;
  Connect(a, L"ann");
  Connect(b, L"bob");
  tcCheckout status;
  teChangedStatus what;
  ASSERT_TRUE(a.io.RequestCheckout(a.Find(12), status, what));
  EXPECT_TRUE(a.io.ReleaseAllCheckouts());
  EXPECT_EQ(0, a.io.GetNumCheckouts());
  EXPECT_TRUE(b.io.RequestCheckout(b.Find(12), status, what));
}

TEST(ClientDatasource, ServerAndPortMakeTheAddress) {
  EXPECT_EQ(L"http://localhost:8080/jsonrpc/", tClientDatasource(L"", L""));
  EXPECT_EQ(L"http://host:81/jsonrpc/", tClientDatasource(L"host", L"81"));
  EXPECT_EQ(L"https://example.org:443/jsonrpc/", tClientDatasource(L"https://example.org/", L"443"));
  // A user and password typed with the server are not kept.
  EXPECT_EQ(L"http://host:81/jsonrpc/", tClientDatasource(L"anna:Zq7!secret-pw@host", L"81"));
  EXPECT_EQ(L"https://example.org:443/jsonrpc/", tClientDatasource(L"https://anna:p@ss:w@example.org/", L"443"));
}

}  // namespace

namespace {

TEST_F(ClientTest, TwoClientsNeverCreateNodesWithOneID) {
  tsClient a, b;
  Connect(a, L"ann");
  Connect(b, L"bob");
  auto* idsA = dynamic_cast<tcClientIOIDAssigner*>(a.doc.GetIDAssigner());
  auto* idsB = dynamic_cast<tcClientIOIDAssigner*>(b.doc.GetIDAssigner());
  ASSERT_TRUE(idsA && idsB);
  // Both create nodes (blocks of IDs) and ask for the next ID in turn.
  std::set<uint32_t> seen;
  for (int round = 0; round < 3; ++round)
    for (tsClient* c : {&a, &b}) {
      auto* ids = c == &a ? idsA : idsB;
      const uint32_t next = ids->RetrieveNextIDFromServer();
      ASSERT_NE(0u, next);
      EXPECT_EQ(0u, seen.count(next)) << "next id " << next << " was handed out before";
      for (int i = 0; i < 60; ++i) {
        tcNode* n = c->doc.AllocateElementByID(4);
        ASSERT_NE(nullptr, n);
        EXPECT_TRUE(seen.insert(n->GetID()).second) << "node id " << n->GetID() << " made twice";
        EXPECT_EQ(nullptr, m_doc.FindNodeInTree(n->GetID())) << n->GetID();
        c->doc.DeleteTreeFromMem(n);
      }
    }
}

// The preview draws each shown entry's check-out on every refresh: bob's
// client asks the server once per entry and keeps the answer until its next
// poll, when it hears what ann did; his own check-out and his refused
// request are news at once. Asked through the status call, the server is
// asked each time, as before.
TEST_F(ClientTest, TheHoldAPreviewShowsIsAskedOncePerEntryUntilThePoll) {
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(ConnectBothAndLoad(a, b, 7));
  tcEntry* pear = b.Find(7);
  const int base = b.io.Count(L"io.GetCheckoutStatus");
  auto shown = [&](int refreshes) {
    tcCheckout status;
    for (int i = 0; i < refreshes; ++i) b.io.ShownCheckoutStatus(pear, status);
    return status;
  };
  EXPECT_EQ(CHECKOUT_NONE, shown(5).nStatus);
  EXPECT_EQ(base + 1, b.io.Count(L"io.GetCheckoutStatus")) << "a refresh asked the server again";

  tcCheckout status;
  teChangedStatus what;
  ASSERT_TRUE(a.io.RequestCheckout(a.Find(7), status, what));
  EXPECT_EQ(CHECKOUT_NONE, shown(3).nStatus) << "heard of before bob's poll";
  EXPECT_EQ(base + 1, b.io.Count(L"io.GetCheckoutStatus"));
  EXPECT_TRUE(b.io.PollForUpdates());
  const tcCheckout held = shown(5);
  EXPECT_EQ(CHECKOUT_OTHER, held.nStatus) << "the poll brought no news of ann's hold";
  EXPECT_EQ(L"ann", held.sUser);
  EXPECT_EQ(base + 2, b.io.Count(L"io.GetCheckoutStatus"));

  // Given back: told at bob's next poll (he asked for holds at the one
  // before), which costs no status call; his own refused request is news
  // at once, and costs none either.
  ASSERT_TRUE(a.io.ReleaseAllCheckouts());
  EXPECT_TRUE(b.io.PollForUpdates());
  EXPECT_EQ(CHECKOUT_NONE, shown(3).nStatus);
  EXPECT_EQ(base + 2, b.io.Count(L"io.GetCheckoutStatus"));
  ASSERT_TRUE(a.io.RequestCheckout(a.Find(7), status, what));
  EXPECT_FALSE(b.io.RequestCheckout(pear, status, what));
  EXPECT_EQ(CHECKOUT_OTHER, shown(3).nStatus);
  EXPECT_EQ(base + 2, b.io.Count(L"io.GetCheckoutStatus"));
  // The status call itself asks the server, as scripts have it.
  b.io.GetCheckoutStatus(pear, status);
  EXPECT_EQ(base + 3, b.io.Count(L"io.GetCheckoutStatus"));

  // Bob's own check-out once ann has given it back: shown as his, asking
  // nothing.
  ASSERT_TRUE(a.io.ReleaseAllCheckouts());
  ASSERT_TRUE(b.io.RequestCheckout(pear, status, what));
  EXPECT_EQ(CHECKOUT_MINE, shown(3).nStatus);
  EXPECT_EQ(base + 3, b.io.Count(L"io.GetCheckoutStatus"));
}

// Another session's new entries go into the sections the server names, by
// their identity, whatever bob's copy holds before them or in what order:
// a section made in his window first (as a script makes one), or the
// served sections the other way round. Ann's new entry in B and her new
// one in A land in his B and A, and his own section gets none, from a
// server that names the section by its ID and from one that names it by
// its index among the sections it sent. A notice naming a section his
// copy does not have files the entry nowhere, and he is told.
TEST_F(ClientTest, AnotherSessionsNewEntryGoesIntoTheSectionTheServerNames) {
  const struct {
    const char* what;
    bool ownSectionFirst;
    bool byIndexOnly;
  } cases[] = {{"a section of his own first", true, false},
               {"the served sections the other way round", false, false},
               {"a section of his own first, the notice naming the index", true, true},
               {"the other way round, the notice naming the index", false, true}};
  int round = 0;
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    tsClient ann, bob;
    ASSERT_NO_FATAL_FAILURE(Connect(ann, L"ann"));
    ASSERT_NO_FATAL_FAILURE(Connect(bob, L"bob"));
    tcDictionary* root = bob.doc.GetDictionary();
    tcLanguage* own = nullptr;
    if (t.ownSectionFirst) {
      own = root->AddLanguage(L"Mine");
      ASSERT_NE(nullptr, own);
      own->RemoveNode();
      root->InsertChild(own, 0);
    } else {
      tcLanguage* b = bob.doc.GetSection(1);
      b->RemoveNode();
      root->InsertChild(b, 0);
    }
    if (t.byIndexOnly)
      bob.io.rewrite = [](const tsCall& call, std::string& reply) {
        if (call.method != L"io.PollForUpdates") return;
        for (size_t at = reply.find("NodeSectionID"); at != std::string::npos; at = reply.find("NodeSectionID", at))
          reply.replace(at, 13, "NodeSectionXX");
      };
    ASSERT_NE(bob.doc.GetSection(1)->GetID(), m_secB->GetID()) << "the places here differ from the server's";
    const std::wstring inA = L"apricot" + std::to_wstring(round), inB = L"cherry" + std::to_wstring(round);
    ++round;
    for (const auto& [section, headword] : {std::pair{0, inA}, std::pair{1, inB}}) {
      tcEntry* e = static_cast<tcEntry*>(ann.doc.AllocateElementByID(4));
      ASSERT_NE(nullptr, e);
      e->SetLemmaSign(headword);
      e->SetNew(true);
      ann.doc.GetSection(section)->InsertEntry(e);
    }
    std::vector<tcEntry*> saved;
    ASSERT_EQ(1, ann.io.Save(saved));
    ASSERT_EQ(1u, m_secA->FindEntries(inA).size());
    ASSERT_EQ(1u, m_secB->FindEntries(inB).size());
    EXPECT_TRUE(bob.io.PollForUpdates());
    auto sectionOf = [&](const std::wstring& headword) -> std::wstring {
      for (int i = 0; i < bob.doc.GetNumSections(); ++i)
        if (!bob.doc.GetSection(i)->FindEntries(headword).empty()) return bob.doc.GetSection(i)->GetName();
      return L"(none)";
    };
    EXPECT_EQ(L"A", sectionOf(inA));
    EXPECT_EQ(L"B", sectionOf(inB));
    if (own) EXPECT_EQ(0, own->GetNumEntries());
  }

  // A section the copy does not have: not shown in another, and told.
  tsClient c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
  c.io.rewrite = [](const tsCall& call, std::string& reply) {
    if (call.method == L"io.PollForUpdates")
      reply = R"({"result":{"Updates":{"0":"{\"\":{\"New\":\"true\",\"NodeID\":\"5000\",\"NodeSectionID\":)"
              R"(\"4000\",\"NodeSection\":\"0\",\"NodeData\":\"00\"}}"}},"id":"unused"})";
  };
  tsCollectedWarnings::Warnings().clear();
  c.io.PollForUpdates();
  EXPECT_EQ(nullptr, c.doc.FindNodeInTree(5000));
  EXPECT_TRUE(Warned(L"Another user stored a new entry (ID 5000) in a section this window does not have"));
}

// The served document gains a section before the others after both
// clients opened it (its own window, a script there): the indexes the
// clients read are stale, and the sections' identities hold. Ann's new
// entry in A goes into the server's A, not into the section now at A's old
// place, and bob's poll files it in his A.
TEST_F(ClientTest, ASectionTheServerGainsBeforeTheOthersMovesNoEntry) {
  tsClient ann, bob;
  ASSERT_NO_FATAL_FAILURE(Connect(ann, L"ann"));
  ASSERT_NO_FATAL_FAILURE(Connect(bob, L"bob"));
  tcLanguage* added = m_doc.GetDictionary()->AddLanguage(L"Added");
  ASSERT_NE(nullptr, added);
  added->RemoveNode();
  m_doc.GetDictionary()->InsertChild(added, 0);
  tcEntry* e = static_cast<tcEntry*>(ann.doc.AllocateElementByID(4));
  ASSERT_NE(nullptr, e);
  e->SetLemmaSign(L"apricot");
  e->SetNew(true);
  ann.doc.GetSection(0)->InsertEntry(e);
  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, ann.io.Save(saved));
  EXPECT_EQ(1u, m_secA->FindEntries(L"apricot").size()) << "not stored in the server's A";
  EXPECT_EQ(0, added->GetNumEntries());
  EXPECT_TRUE(bob.io.PollForUpdates());
  ASSERT_EQ(L"A", bob.doc.GetSection(0)->GetName());
  EXPECT_EQ(1u, bob.doc.GetSection(0)->FindEntries(L"apricot").size()) << "not filed in bob's A";
  EXPECT_TRUE(bob.doc.GetSection(1)->FindEntries(L"apricot").empty());

  // A record naming its section by an ID no section has (the entry 7's, a
  // number past every node): the call is refused and nothing is stored.
  std::wstring hex;
  ASSERT_TRUE(tWriteNodeToHex(m_secA->GetEntry(0), true, hex));
  for (const char* id : {"7", "999999"}) {
    SCOPED_TRACE(id);
    const tsHttpReply reply =
        tHttp(m_port, "POST", "/jsonrpc/io.SaveEntries/",
              std::string("{\"New\":[{\"NodeID\":\"9000\",\"NodeSection\":\"0\",\"NodeSectionID\":\"") + id +
                  "\",\"NodeData\":\"" + tToUTF8(hex) + "\"}],\"Changed\":[]}",
              {{"X-Nomyra-Session", tToUTF8(ann.io.GetAuthSessionID())}});
    EXPECT_EQ(400, reply.status) << reply.body.substr(0, 200);
    EXPECT_NE(std::string::npos, reply.body.find("names no section of the document")) << reply.body.substr(0, 200);
    EXPECT_EQ(nullptr, m_doc.FindNodeInTree(9000));
  }
  // The refusal, which ann's user reads, is in the server's interface
  // language; what ann's window makes of it is its own.
  {
    const testsupport::tcScopedTranslation german("SERVER_RECORD_NAMES_NO_SECTION",
                                                  L"Kein Abschnitt des Dokuments: %ls. Nichts wurde gespeichert.");
    const tsHttpReply reply =
        tHttp(m_port, "POST", "/jsonrpc/io.SaveEntries/",
              "{\"New\":[{\"NodeID\":\"9000\",\"NodeSection\":\"0\",\"NodeSectionID\":\"7\",\"NodeData\":\"" +
                  tToUTF8(hex) + "\"}],\"Changed\":[]}",
              {{"X-Nomyra-Session", tToUTF8(ann.io.GetAuthSessionID())}});
    EXPECT_EQ(400, reply.status) << reply.body.substr(0, 200);
    EXPECT_NE(std::string::npos, reply.body.find("Kein Abschnitt des Dokuments: 7. Nichts wurde gespeichert."))
        << reply.body.substr(0, 200);
    EXPECT_EQ(nullptr, m_doc.FindNodeInTree(9000));
  }
}

// Bob deletes the entry 12 of A, and then his sections change before he
// saves, while the server has made him a reader: the deletion is refused
// and the entry comes back into A, the section it was deleted from,
// wherever that stands now, not into the section at A's old place. Where A
// itself is gone from his window, the entry is shown in no other and he is
// told. Ann's session reads it stored in A all along.
TEST_F(ClientTest, AnEntryWhoseDeletionIsRefusedComesBackIntoItsOwnSection) {
  const int kReader[] = {PRIV_DELETEENTRIES, PRIV_EDITENTRIES, PRIV_ADDENTRIES};
  const struct {
    const char* what;
    std::function<void(tsClient&)> change;
    const wchar_t* shownIn;  // null: not shown
  } cases[] = {
      {"the sections swapped",
       [](tsClient& c) {
         tcLanguage* b = c.doc.GetSection(1);
         b->RemoveNode();
         c.doc.GetDictionary()->InsertChild(b, 0);
       },
       L"A"},
      {"a section of his own put before them",
       [](tsClient& c) {
         tcLanguage* own = c.doc.GetDictionary()->AddLanguage(L"Mine");
         ASSERT_NE(nullptr, own);
         own->RemoveNode();
         c.doc.GetDictionary()->InsertChild(own, 0);
       },
       L"A"},
      {"A deleted",
       [](tsClient& c) {
         tcLanguage* a = c.doc.GetSection(0);
         c.doc.DeleteTreeFromDoc(a);
         c.doc.DeleteTreeFromMem(a);
       },
       nullptr},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    tsClient ann, bob;
    ASSERT_NO_FATAL_FAILURE(Connect(ann, L"ann"));
    ASSERT_NO_FATAL_FAILURE(Connect(bob, L"bob"));
    bool invalidated = false;
    ASSERT_TRUE(bob.io.LoadEntry(bob.Find(12), invalidated));
    ASSERT_EQ(L"A", bob.doc.GetSection(0)->GetName());
    tDeleteEntry(&bob.doc, bob.Find(12));
    ASSERT_EQ(nullptr, bob.Find(12));
    ASSERT_NO_FATAL_FAILURE(t.change(bob));
    for (int right : kReader) m_bob->RemovePrivilege(right);
    tsCollectedWarnings::Warnings().clear();
    std::vector<tcEntry*> saved;
    bob.io.Save(saved);
    for (int right : kReader) m_bob->SetPrivilege(right);
    EXPECT_TRUE(Reported(bob.io, L"The server did not delete the entry with the ID 12"));
    EXPECT_EQ(t.shownIn != nullptr, Reported(bob.io, L"It is shown again as the server has it."));
    EXPECT_EQ(t.shownIn == nullptr,
              Reported(bob.io, L"The section the entry with the ID 12 was in is no longer in this window"));
    bob.io.ClearSaveErrors();
    EXPECT_EQ(tServerFindEntry(&m_doc, 12), m_secA->FindEntryByID(12)) << "the server lost it";
    ASSERT_NE(nullptr, m_secA->FindEntryByID(12));
    const tcEntry* back = bob.Find(12);
    if (!t.shownIn) {
      EXPECT_EQ(nullptr, back) << "shown in " << tToUTF8(back->GetSection()->GetName());
      EXPECT_FALSE(Warned(L"Another user stored a new entry"));
    } else {
      ASSERT_NE(nullptr, back) << "not shown again";
      ASSERT_NE(nullptr, back->GetSection());
      EXPECT_EQ(t.shownIn, back->GetSection()->GetName());
      EXPECT_EQ(L"apple", back->GetLemmaSignL());
      EXPECT_FALSE(back->IsNew() || back->HasChanged()) << "the stored form is no change of his";
    }
    ASSERT_TRUE(ann.io.PollForUpdates());
    ASSERT_NE(nullptr, ann.Find(12));
    EXPECT_EQ(L"A", ann.Find(12)->GetSection()->GetName());
  }
}

// The server tells the other sessions of an entry stored, not of the
// check-out that storing it gives back: a client's shown hold follows at
// the poll that brings the stored entry, and shows the entry free.
TEST_F(ClientTest, TheHoldShownEndsAtThePollThatBringsTheStoredEntry) {
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(ConnectBothAndLoad(a, b, 7));
  tcEntry* pear = b.Find(7);
  tcCheckout status;
  ASSERT_NO_FATAL_FAILURE(TakeAndChange(a, 7, L"pears"));
  EXPECT_TRUE(b.io.PollForUpdates());
  b.io.ShownCheckoutStatus(pear, status);
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, a.io.Save(saved));
  b.io.ShownCheckoutStatus(pear, status);
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus) << "heard of before bob's poll";
  EXPECT_TRUE(b.io.PollForUpdates());
  pear = b.Find(7);
  ASSERT_TRUE(pear);
  EXPECT_EQ(L"pears", pear->GetLemmaSignL()) << "the poll did not bring the stored entry";
  b.io.ShownCheckoutStatus(pear, status);
  EXPECT_EQ(CHECKOUT_NONE, status.nStatus) << "still shown held after the poll that brought it";
}

// The entries the windows are told a check-out was heard of
// (Evt_CheckoutHeard), in the order told.
struct tsHeardHolds {
  std::vector<uint32_t> ids;
  static void On(tcEvent*, void* owner, void*, void* entry) {
    static_cast<tsHeardHolds*>(owner)->ids.push_back(static_cast<tcEntry*>(entry)->GetID());
  }
  tsHeardHolds() { Evt_CheckoutHeard.AddHandler(this, &On); }
  ~tsHeardHolds() { Evt_CheckoutHeard.RemoveHandler(this); }
};

// A session the server has told no holds yet (no poll since its logon)
// was shown an entry free, and another session took it before that first
// poll: the poll tells nothing of it, so the windows hear of each entry
// whose status was shown (Evt_CheckoutHeard), and the status is asked
// again: held. From then on the server tells them, and the others are
// asked as before.
TEST_F(ClientTest, TheFirstPollRedrawsTheStatusShownBeforeTheServerToldHolds) {
  tsHeardHolds heard;
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(ConnectBothAndLoad(a, b, 7));
  tcCheckout status;
  for (uint32_t id : {7u, 12u}) {
    b.io.ShownCheckoutStatus(b.Find(id), status);
    EXPECT_EQ(CHECKOUT_NONE, status.nStatus);
  }
  ASSERT_NO_FATAL_FAILURE(Take(a, 7));
  ASSERT_TRUE(b.io.PollForUpdates());
  EXPECT_EQ((std::vector<uint32_t>{7, 12}), heard.ids);
  const int before = b.io.Count(L"io.GetCheckoutStatus");
  b.io.ShownCheckoutStatus(b.Find(7), status);
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  EXPECT_EQ(L"ann", status.sUser);
  EXPECT_EQ(1, b.io.Count(L"io.GetCheckoutStatus") - before) << "asked again once";

  // Told from now on: her giving it back comes with the next poll.
  heard.ids.clear();
  ASSERT_TRUE(a.io.ReleaseAllCheckouts());
  ASSERT_TRUE(b.io.PollForUpdates());
  EXPECT_EQ(std::vector<uint32_t>{7}, heard.ids);
  b.io.ShownCheckoutStatus(b.Find(7), status);
  EXPECT_EQ(CHECKOUT_NONE, status.nStatus);
  EXPECT_EQ(1, b.io.Count(L"io.GetCheckoutStatus") - before) << "asked though told";
}

// A client hears at its poll of the check-outs the other sessions took and
// gave back since the poll before, from a server that tells them: the
// status shown is the server's at that poll without asking it again, and
// the windows hear of each entry (Evt_CheckoutHeard), so that a preview
// shows another session's hold after the poll, not only once a poll
// brings the entry stored. Its own check-outs are not told to it. A server
// of the version before tells none: the status is asked again after each
// poll, as before.
TEST_F(ClientTest, AnotherSessionsHoldsAreToldAtThePoll) {
  tsHeardHolds heard;
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(ConnectBothAndLoad(a, b, 7));
  ASSERT_TRUE(b.io.PollForUpdates());  // asked once: told from now on
  ASSERT_TRUE(a.io.PollForUpdates());
  tcCheckout status;
  auto shown = [&](uint32_t id, int& asked) {
    const int before = b.io.Count(L"io.GetCheckoutStatus");
    b.io.ShownCheckoutStatus(b.Find(id), status);
    asked = b.io.Count(L"io.GetCheckoutStatus") - before;
  };
  int asked = 0;
  // Bob's poll tells the windows of entry 7, whose status is then shown as
  // told, without asking the server.
  auto toldAtBobsPoll = [&](int expected) {
    heard.ids.clear();
    ASSERT_TRUE(b.io.PollForUpdates());
    EXPECT_EQ(std::vector<uint32_t>{7}, heard.ids);
    shown(7, asked);
    EXPECT_EQ(expected, status.nStatus);
    EXPECT_EQ(0, asked) << "asked though told";
  };

  ASSERT_NO_FATAL_FAILURE(Take(a, 7));
  ASSERT_NO_FATAL_FAILURE(toldAtBobsPoll(CHECKOUT_OTHER));
  EXPECT_EQ(L"ann", status.sUser);
  EXPECT_GT(status.nTime, 0) << "since when is told too";

  heard.ids.clear();
  ASSERT_TRUE(a.io.PollForUpdates());
  EXPECT_TRUE(heard.ids.empty()) << "ann told of her own check-out";

  ASSERT_TRUE(a.io.ReleaseAllCheckouts());
  ASSERT_NO_FATAL_FAILURE(toldAtBobsPoll(CHECKOUT_NONE));

  // Her session's end gives back what it held.
  ASSERT_NO_FATAL_FAILURE(Take(a, 7));
  ASSERT_TRUE(b.io.PollForUpdates());
  a.io.LogOff();
  ASSERT_NO_FATAL_FAILURE(toldAtBobsPoll(CHECKOUT_NONE));

  // A server of the version before: nothing told, the status asked again.
  b.io.rewrite = [](const tsCall& call, std::string& reply) {
    if (call.method != L"io.PollForUpdates") return;
    tcPTree tree;
    ASSERT_TRUE(tReadParamJSON(tFromUTF8(reply), tree));
    tcPTree& result = tree.get_child(L"result");
    if (!result.empty()) {
      result.erase(L"HoldsTold");
      result.erase(L"Holds");
    }
    std::wstring written;
    ASSERT_TRUE(tWriteReplyJSON(tree, written));
    reply = tToUTF8(written);
  };
  tsClient c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
  ASSERT_NO_FATAL_FAILURE(Take(c, 7));
  heard.ids.clear();
  ASSERT_TRUE(b.io.PollForUpdates());
  EXPECT_TRUE(heard.ids.empty());
  shown(7, asked);
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  EXPECT_EQ(1, asked);

  // A hold a server could not tell (the entry "held here", which only this
  // client knows) is not taken: the status is asked.
  b.io.rewrite = [](const tsCall& call, std::string& reply) {
    if (call.method == L"io.PollForUpdates")
      reply = "{\"result\":{\"HoldsTold\":\"true\",\"Holds\":{\"12\":{\"Status\":\"2\"}}},\"id\":\"unused\"}";
  };
  heard.ids.clear();
  ASSERT_TRUE(b.io.PollForUpdates());
  EXPECT_TRUE(heard.ids.empty());
  shown(12, asked);
  EXPECT_EQ(CHECKOUT_NONE, status.nStatus);
  EXPECT_EQ(1, asked);
  b.io.rewrite = nullptr;
}

// Of an entry another session holds, a client is told since when, as a
// local user of a shared database is: the refused check-out and the status
// carry the time the holder's check-out began, and the words the window
// shows name it. A server of the version before sends no time: the client
// names none, and the rest of its answer (the holder) stands.
TEST_F(ClientTest, AnEntryHeldElsewhereIsToldSinceWhenItWasCheckedOut) {
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(ConnectBothAndLoad(a, b, 7));
  tcCheckout status;
  teChangedStatus what;
  const int64_t before = wxDateTime::Now().GetTicks();
  ASSERT_TRUE(a.io.RequestCheckout(a.Find(7), status, what));
  const int64_t after = wxDateTime::Now().GetTicks();

  EXPECT_FALSE(b.io.RequestCheckout(b.Find(7), status, what));
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  EXPECT_EQ(L"ann", status.sUser);
  const int64_t since = status.nTime;
  EXPECT_TRUE(since >= before && since <= after) << since << " not in " << before << ".." << after;
  b.io.GetCheckoutStatus(b.Find(7), status);
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  EXPECT_EQ(since, status.nTime) << "the status tells the same time";
  const tcCheckoutControllerIO windowOfB(&b.doc, &b.io);  // the IO the window's words ask
  const std::wstring told = tEntryHeldByText(&b.doc, b.Find(7));
  EXPECT_EQ(0u, told.find(L"\u201Cpear\u201D is checked out by ann since ")) << tToUTF8(told);
  EXPECT_EQ(tHeldByText(b.Find(7), L"ann", since), told);

  // A server of the version before: its answers have no time.
  b.io.rewrite = [](const tsCall&, std::string& reply) {
    const size_t at = reply.find("\"Since\"");
    if (at == std::string::npos) return;
    const size_t end = reply.find('"', reply.find('"', reply.find(':', at) + 1) + 1);
    reply.erase(at, end + 1 - at);
    if (at > 0 && reply[at - 1] == ',') reply.erase(at - 1, 1);
  };
  EXPECT_FALSE(b.io.RequestCheckout(b.Find(7), status, what));
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  EXPECT_EQ(L"ann", status.sUser);
  EXPECT_EQ(0, status.nTime);
  EXPECT_EQ(tHeldByText(b.Find(7), L"ann", 0), tEntryHeldByText(&b.doc, b.Find(7)));
  b.io.rewrite = nullptr;

  // Given back, the entry is free, and no time is told.
  ASSERT_TRUE(a.io.ReleaseAllCheckouts());
  b.io.GetCheckoutStatus(b.Find(7), status);
  EXPECT_EQ(CHECKOUT_NONE, status.nStatus);
  EXPECT_EQ(0, status.nTime);
}

// The time a peer is told, in UTC, and read back; anything but that form
// reads as no time.
TEST(UTCTimeText, WrittenAndReadBack) {
  EXPECT_EQ(L"2027-01-02T03:04:05Z", tUTCTimeText(1798859045));
  EXPECT_EQ(1798859045, tUTCTimeFromText(L"2027-01-02T03:04:05Z"));
  EXPECT_EQ(L"", tUTCTimeText(0));
  for (const wchar_t* text : {L"", L"2027-01-02T03:04:05", L"2027-01-02 03:04:05Z", L"2027-13-02T03:04:05Z",
                              L"2027-01-02T03:04:05+01", L"x027-01-02T03:04:05Z", L"1970-01-01T00:00:00Z"})
    EXPECT_EQ(0, tUTCTimeFromText(text)) << tToUTF8(text);
}

TEST_F(ClientTest, OneUserInTwoSessionsNeverBothStoreOneEntry) {
  tsClient first, second;
  Connect(first, L"ann");
  Connect(second, L"ann");
  bool invalidated = false;
  tcEntry* pear1 = first.Find(7);
  tcEntry* pear2 = second.Find(7);
  ASSERT_TRUE(first.io.LoadEntry(pear1, invalidated));
  ASSERT_TRUE(second.io.LoadEntry(pear2, invalidated));
  tcCheckout status;
  teChangedStatus what;
  ASSERT_TRUE(first.io.RequestCheckout(pear1, status, what));
  // The second session is refused, and told it is the same user elsewhere.
  EXPECT_FALSE(second.io.RequestCheckout(pear2, status, what));
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  second.io.GetCheckoutStatus(pear2, status);
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  EXPECT_EQ(L"ann (in another session)", status.sUser);
  {
    // In the catalogue's words.
    const testsupport::tcScopedTranslation localised("CHECKOUT_HOLDER_IN_ANOTHER_SESSION", L"%ls (andere Sitzung)");
    second.io.GetCheckoutStatus(pear2, status);
    EXPECT_EQ(L"ann (andere Sitzung)", status.sUser);
  }

  // Changed anyway (as a stale copy would be): the server does not store it,
  // and the save says so and keeps the change.
  Change(pear1, L"pear one");
  Change(pear2, L"pear two");
  std::vector<tcEntry*> saved;
  tsCollectedWarnings::Warnings().clear();
  EXPECT_EQ(-1, second.io.Save(saved)) << "nothing stored, answered as a save in part";
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(pear2->HasChanged());
  EXPECT_TRUE(Reported(second.io, L"The server did not store the entry \"pear two\""));
  EXPECT_EQ(L"pear", tServerFindEntry(&m_doc, 7)->GetLemmaSignL());
  // The holder's save is stored, and reaches the other session.
  ASSERT_EQ(1, first.io.Save(saved));
  EXPECT_EQ(L"pear one", tServerFindEntry(&m_doc, 7)->GetLemmaSignL());
}

}  // namespace

namespace {

// B's copy of an entry that A stored meanwhile is read again when B checks
// it out, before B changes it: B's save no longer puts the old copy back
// over A's. The check-out takes only that entry's change; the others wait
// for the next poll.
TEST_F(ClientTest, ACheckoutReadsAnEntryAnotherClientStoredBeforeItIsChanged) {
  tsClient a, b;
  ConnectBothAndLoad(a, b, 7);
  tcCheckout status;
  teChangedStatus what;
  ASSERT_TRUE(a.io.RequestCheckout(a.Find(7), status, what));
  Change(a.Find(7), L"pearl");
  a.Find(7)->AddChildLast(a.doc.AllocateTextNodeWithValue(L"a fruit"));
  const uint32_t plum = a.doc.GetSection(0)->GetEntry(a.doc.GetSection(0)->GetNumEntries() - 1)->GetID();
  ASSERT_EQ(L"plum", a.Find(plum)->GetLemmaSignL());
  tDeleteEntry(&a.doc, a.Find(plum));
  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, a.io.Save(saved));

  // B has not polled: its copy says "pear". The check-out is granted, the
  // copy read again, and the change asked for refused once.
  ASSERT_EQ(L"pear", b.Find(7)->GetLemmaSignL());
  EXPECT_FALSE(b.io.RequestCheckout(b.Find(7), status, what));
  EXPECT_EQ(CHANGED_CONTENT, what);
  EXPECT_EQ(CHECKOUT_MINE, status.nStatus);
  EXPECT_EQ(L"pearl", b.Find(7)->GetLemmaSignL());
  EXPECT_FALSE(b.Find(7)->HasChanged());
  ASSERT_NE(nullptr, b.Find(plum)) << "a deletion was applied inside the check-out";
  EXPECT_TRUE(b.io.RequestCheckout(b.Find(7), status, what));
  EXPECT_EQ(CHANGED_NONE, what);

  Change(b.Find(7), L"pearls");
  ASSERT_EQ(1, b.io.Save(saved));
  tcEntry* served = tServerFindEntry(&m_doc, 7);
  EXPECT_EQ(L"pearls", served->GetLemmaSignL());
  ASSERT_EQ(1, served->GetNumChildren()) << "A's text was lost";
  EXPECT_EQ(L"a fruit", served->GetText());
  // The deletion arrives with the next poll; A's save is not read again.
  EXPECT_TRUE(b.io.PollForUpdates());
  EXPECT_EQ(nullptr, b.Find(plum));
  EXPECT_EQ(L"pearls", b.Find(7)->GetLemmaSignL());
  // An entry nobody else stored is checked out at the first asking.
  EXPECT_TRUE(b.io.RequestCheckout(b.Find(12), status, what));
  EXPECT_EQ(CHANGED_NONE, what);
}

// Changes not yet saved are kept when another client's stored form of the
// entry arrives, with the warning that says so.
TEST_F(ClientTest, APollKeepsChangesNotYetSaved) {
  tsClient a, b;
  Connect(a, L"ann");
  Connect(b, L"bob");
  bool invalidated = false;
  ASSERT_TRUE(b.io.LoadEntry(b.Find(12), invalidated));
  Change(b.Find(12), L"apricot");  // changed here (a check-out since lost)
  tcCheckout status;
  teChangedStatus what;
  ASSERT_TRUE(a.io.LoadEntry(a.Find(12), invalidated));
  ASSERT_TRUE(a.io.RequestCheckout(a.Find(12), status, what));
  Change(a.Find(12), L"apples");
  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, a.io.Save(saved));
  tsCollectedWarnings::Warnings().clear();
  tcTestReporter reporter;
  b.io.SetReporter(&reporter);
  EXPECT_TRUE(b.io.PollForUpdates());
  b.io.SetReporter(nullptr);
  EXPECT_EQ(L"apricot", b.Find(12)->GetLemmaSignL());
  EXPECT_TRUE(b.Find(12)->HasChanged());
  EXPECT_TRUE(Warned(L"the changes you have made will be preserved"));
  // Told to the user through the IO's reporter, once the poll is over.
  const auto reports = reporter.Reports();
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(teReportSeverity::Warning, reports[0].severity);
  EXPECT_NE(std::wstring::npos, reports[0].text.find(L"the changes you have made will be preserved"));
  EXPECT_NE(std::wstring::npos, reports[0].text.find(L"[apricot] [12]"));
}

}  // namespace

namespace {

// A deletion the server refuses is not taken for done: the save says so and
// the entry is shown again as the server has it. Where the server's form of
// it does not come (the connection lost after the refusal), the entry is
// not shown, and the warning says that, not that it is shown again.
TEST_F(ClientTest, ADeletionTheServerRefusesIsReportedAndTheEntryShownAgain) {
  const struct {
    const char* why;
    uint32_t id;
    std::wstring headword;
    bool othersHold;  // ann holds it checked out
    bool mayDelete;   // bob's right to delete entries
    bool readBack;    // the stored form reaches bob
  } cases[] = {
      {"held by another session", 7, L"pear", true, true, true},
      {"no right to delete", 12, L"apple", false, false, true},
      {"not read back", 12, L"apple", false, false, false},
  };
  for (const auto& t : cases) {
    serverServices->checkUserPrivilege = [&](const tcUser* u, int p, const tcDocument*) {
      return u && u->HasPrivilege(p) && (p != 302 || t.mayDelete);
    };
    tsClient a, b;
    Connect(a, L"ann");
    Connect(b, L"bob");
    tcCheckout status;
    teChangedStatus what;
    if (t.othersHold) ASSERT_TRUE(a.io.RequestCheckout(a.Find(t.id), status, what)) << t.why;
    const int before = b.doc.GetSection(0)->GetNumEntries();
    tDeleteEntry(&b.doc, b.Find(t.id));  // as a copy whose check-out was lost
    std::vector<tcEntry*> saved;
    tsCollectedWarnings::Warnings().clear();
    if (!t.readBack) b.io.failOn = [](const tsCall& c) { return c.method == L"io.LoadEntry"; };
    EXPECT_EQ(-1, b.io.Save(saved)) << t.why;
    b.io.failOn = nullptr;
    EXPECT_TRUE(Reported(b.io, L"The server did not delete the entry with the ID " + std::to_wstring(t.id))) << t.why;
    ASSERT_GT(b.io.GetNumSaveErrors(), 0) << t.why;
    ASSERT_NE(nullptr, tServerFindEntry(&m_doc, t.id)) << t.why;
    EXPECT_EQ(t.readBack, Reported(b.io, L"It is shown again as the server has it.")) << t.why;
    EXPECT_EQ(!t.readBack, Reported(b.io, L"It could not be read back from the server, so it is not shown again here."))
        << t.why;
    if (!t.readBack) {
      EXPECT_EQ(nullptr, b.Find(t.id)) << t.why;
      b.io.ClearSaveErrors();
      continue;
    }
    ASSERT_NE(nullptr, b.Find(t.id)) << t.why;
    EXPECT_EQ(t.headword, b.Find(t.id)->GetLemmaSignL()) << t.why;
    EXPECT_EQ(before, b.doc.GetSection(0)->GetNumEntries()) << t.why;
    EXPECT_TRUE(b.io.IsFullyLoaded(t.id)) << t.why;
    EXPECT_FALSE(b.Find(t.id)->HasChanged()) << t.why;
    b.io.ClearSaveErrors();
  }
}

// A reply without a result (the server's error in the form its other
// interface answers, a page of something else answering at the address,
// here put in place of the server's answer on its way back) fails the
// request, and the user is told which request failed, with what the
// server said where it said something, not that the server is away: a
// save keeps its changes marked for the next one, a check-out status is
// not taken for free. Calls failing so one after another are told once
// until the server answers again.
TEST_F(ClientTest, AReplyWithoutAResultIsToldAsTheRequestThatFailed) {
  const struct {
    const char* what;
    std::string body;
    const wchar_t* told;  // of "%ls", the request
  } cases[] = {
      {"an error without a result", "{\"ok\":\"false\",\"error\":{\"ErrorInfo\":\"Method failed\"}}",
       L"The document server did not carry out the request to %ls: Method failed"},
      {"a page of something else", "<html><body>502 Bad Gateway</body></html>",
       L"The document server's answer to the request to %ls holds no result, so the request failed here"},
  };
  // The user is told what was asked in his words, never by the method.
  auto told = [](const wchar_t* text, const wchar_t* method) {
    const std::map<std::wstring, std::wstring> actions = {{L"io.SaveEntries", L"save entries"},
                                                          {L"io.GetCheckoutStatus", L"tell who holds an entry"},
                                                          {L"io.SaveDeleted", L"delete an entry"}};
    std::wstring t = text;
    return t.replace(t.find(L"%ls"), 3, actions.at(method));
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    // Before the sessions: bob's log-off, as his session ends, still passes
    // through the rewrite that reads it.
    const wchar_t* spoilt = L"io.SaveEntries";
    tsClient ann, bob;
    ASSERT_NO_FATAL_FAILURE(ConnectBothAndLoad(ann, bob, 7));
    ASSERT_NO_FATAL_FAILURE(TakeAndChange(bob, 7, L"pears"));
    bob.io.rewrite = [&](const tsCall& call, std::string& reply) {
      if (call.method == spoilt) reply = t.body;
    };
    std::vector<tcEntry*> saved;
    // The save's report says what the server answered, once: not in a
    // warning of its own besides, nor as a server away.
    auto toldBySave = [&](const wchar_t* method) {
      SCOPED_TRACE(tToUTF8(method));
      EXPECT_TRUE(Reported(bob.io, told(t.told, method))) << ::testing::PrintToString(bob.io.GetSaveErrors());
      EXPECT_FALSE(Reported(bob.io, L"check if server is online")) << ::testing::PrintToString(bob.io.GetSaveErrors());
      EXPECT_EQ(Told(), std::vector<std::wstring>{});
      bob.io.ClearSaveErrors();
    };
    tsCollectedWarnings::Warnings().clear();
    EXPECT_EQ(-1, bob.io.Save(saved));
    toldBySave(L"io.SaveEntries");
    EXPECT_TRUE(bob.Find(7)->HasChanged()) << "his change taken for saved";
    ASSERT_TRUE(bob.io.PollForUpdates()) << "the poll is answered";


    // The status of an entry ann holds, asked twice, as the preview does.
    ASSERT_NO_FATAL_FAILURE(Take(ann, 12));
    spoilt = L"io.GetCheckoutStatus";
    tsCollectedWarnings::Warnings().clear();
    for (int i = 0; i < 2; ++i) {
      tcCheckout status;
      bob.io.GetCheckoutStatus(bob.Find(12), status);
      EXPECT_EQ(CHECKOUT_FAILED, status.nStatus) << "a status nobody sent";
    }
    int times = 0;
    for (const std::wstring& w : Told()) times += w.find(told(t.told, L"io.GetCheckoutStatus")) != std::wstring::npos;
    EXPECT_EQ(1, times);
    EXPECT_FALSE(Holds(Told(), L"check if server is online"));

    // Answered again: the save goes through, and ann reads it.
    bob.io.rewrite = nullptr;
    EXPECT_EQ(1, bob.io.Save(saved));
    ASSERT_TRUE(ann.io.PollForUpdates());
    EXPECT_EQ(L"pears", ann.Find(7)->GetLemmaSignL());

    // A deletion so answered: kept here for the next save. The server did
    // delete it (the answer was spoilt on its way back): each case takes
    // an entry the cases after it do not use.
    uint32_t gone = 0;
    for (int s = 0; s < bob.doc.GetNumSections() && !gone; ++s)
      for (int i = 0; i < bob.doc.GetSection(s)->GetNumEntries() && !gone; ++i)
        if (const uint32_t id = bob.doc.GetSection(s)->GetEntry(i)->GetID(); id != 7 && id != 12) gone = id;
    ASSERT_NE(0u, gone);
    ASSERT_NO_FATAL_FAILURE(Take(bob, gone));
    tDeleteEntry(&bob.doc, bob.Find(gone));
    spoilt = L"io.SaveDeleted";
    bob.io.rewrite = [&](const tsCall& call, std::string& reply) {
      if (call.method == spoilt) reply = t.body;
    };
    tsCollectedWarnings::Warnings().clear();
    EXPECT_EQ(-1, bob.io.Save(saved));
    toldBySave(L"io.SaveDeleted");
    EXPECT_EQ(1u, bob.doc.GetDeleted().size());
  }
}

// An opening whose request the server answers without a result lists what
// it answered among the opening's problems, once, not that the server is
// away; a server that does not answer still is.
TEST_F(ClientTest, AnOpeningAnsweredWithoutAResultSaysWhatTheServerAnswered) {
  const std::string error = "{\"ok\":\"false\",\"error\":{\"ErrorInfo\":\"Method failed\"}}";
  const struct {
    const wchar_t* spoilt;
    int opened;  // OpenDatasource's answer
    const wchar_t* told;
  } cases[] = {
      {L"ServerStatus", -1, L"The document server did not carry out the request to tell its status: Method failed"},
      {L"Auth", -1, L"The document server did not carry out the request to log you on: Method failed"},
      {L"io.GetDocumentConstructionData", 1,
       L"The document server did not carry out the request to send the document: Method failed"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(tToUTF8(t.spoilt));
    tsClient ann;
    ann.io.rewrite = [&](const tsCall& call, std::string& reply) {
      if (call.method == t.spoilt) reply = error;
    };
    tsCollectedWarnings::Warnings().clear();
    m_logons = {{L"ann", L"pw"}};
    ASSERT_EQ(t.opened, ann.io.OpenDatasource(Source()));
    if (t.opened == 1) {
      int percent = 0;
      EXPECT_EQ(-1, ann.io.LoadDictionary(percent));
    }
    EXPECT_EQ(ann.io.GetLoadErrors(), std::vector<std::wstring>{t.told});
    EXPECT_EQ(Told(), std::vector<std::wstring>{});
  }
  // The server away: the catalogue's text, as before.
  tsClient ann;
  tsCollectedWarnings::Warnings().clear();
  EXPECT_EQ(-1, ann.io.OpenDatasource(L"http://127.0.0.1:" + std::to_wstring(tcLoopbackServer::DeadPort()) +
                                          L"/jsonrpc/"));
  EXPECT_EQ(ann.io.GetLoadErrors(),
            std::vector<std::wstring>{L"Failed to query server status, please check if server is online"});
}

// Each writing request the client sends, as bob: the rights the server
// refuses it without, a step taken with them first, and the request
// itself (true where it went through).
struct tsWritingRequest {
  const char* method;
  std::vector<int> lacks;
  std::function<void(tsClient&)> prepare;
  std::function<bool(tsClient&)> send;
  const wchar_t* refusal;
  // The save report's guess at the cause where the server does not say
  // (null: no save report).
  const wchar_t* guess = nullptr;
};

// The server's sentence for a writing request it refused for want of a
// right reaches the user through the reporter handed to the client, once
// a call, and the call fails as before, and a client of ann's then reads
// every entry and the check-out as they were; with the right the request
// goes through and nothing is told. The save report beside it names the
// entries not stored or not deleted and guesses at no cause. An older
// server's answer, without the sentence, fails the call without it, the
// report guessing as it did.
TEST_F(ClientTest, TheServersRefusalForWantOfARightReachesTheUser) {
  const wchar_t* const kNotStoredGuess = L"checked out elsewhere";
  auto save = [](tsClient& c) {
    std::vector<tcEntry*> saved;
    return c.io.Save(saved) == 1;
  };
  auto assigner = [](tsClient& c) { return dynamic_cast<tcClientIOIDAssigner*>(c.doc.GetIDAssigner()); };
  const std::vector<tsWritingRequest> requests = {
      {"io.RequestCheckout", {PRIV_EDITENTRIES}, nullptr,
       [](tsClient& c) {
         tcCheckout status;
         teChangedStatus what;
         return c.io.RequestCheckout(c.Find(12), status, what);
       },
       L"Your user account may not edit entries of this document."},
      {"io.AssignIDs", {PRIV_ADDENTRIES, PRIV_EDITENTRIES}, nullptr,
       [&assigner](tsClient& c) { return assigner(c)->AssignIDToStore() != 0; },
       L"Your user account may not edit entries of this document."},
      {"io.SaveEntries (changed entries)", {PRIV_EDITENTRIES},
       [](tsClient& c) {
         for (uint32_t id : {7u, 12u}) TakeAndChange(c, id, L"changed");
       },
       save, L"Your user account may not edit entries of this document.", kNotStoredGuess},
      {"io.SaveEntries (new entries)", {PRIV_ADDENTRIES},
       [](tsClient& c) {
         for (const wchar_t* headword : {L"fresh", L"newer"}) {
           tcEntry* e = static_cast<tcEntry*>(c.doc.AllocateElementByID(4));
           ASSERT_NE(nullptr, e);
           e->SetLemmaSign(headword);
           e->SetNew(true);
           c.doc.GetSection(0)->InsertEntry(e);
         }
       },
       save, L"Your user account may not add entries to this document.", kNotStoredGuess},
      {"io.SaveDeleted", {PRIV_DELETEENTRIES},
       [](tsClient& c) {
         for (uint32_t id : {7u, 12u}) tDeleteEntry(&c.doc, c.Find(id));
       },
       save, L"Your user account may not delete entries of this document.",
       L"it is checked out elsewhere, or your session or your right to delete entries has ended"},
  };
  enum teServer { kWithTheRight, kWithoutTheRight, kOlderWithoutTheRight };
  for (const tsWritingRequest& r : requests) {
    SCOPED_TRACE(r.method);
    const std::wstring method = tFromUTF8(std::string(r.method).substr(0, std::string(r.method).find(' ')));
    // With the right last: a deletion that goes through leaves nothing to delete.
    for (const teServer server : {kWithoutTheRight, kOlderWithoutTheRight, kWithTheRight}) {
      SCOPED_TRACE(server == kWithTheRight ? "with the right" : server == kWithoutTheRight ? "without the right"
                                                                                            : "an older server");
      tsClient b;
      ASSERT_NO_FATAL_FAILURE(Connect(b, L"bob"));
      if (server == kOlderWithoutTheRight)
        b.io.rewrite = [](const tsCall&, std::string& reply) {
          tcPTree t;
          if (!tReadParamJSONUtf8(reply, t)) return;
          auto result = t.find(L"result");
          if (result != t.not_found()) result->second.erase(L"refused");
          tWriteReplyJSON(t, reply);
        };
      if (r.prepare) ASSERT_NO_FATAL_FAILURE(r.prepare(b));
      std::wstring before;
      if (server != kWithTheRight) ASSERT_NO_FATAL_FAILURE(ReadAsAnn(before));
      if (server != kWithTheRight)
        for (int right : r.lacks) m_bob->RemovePrivilege(right);
      tcTestReporter reporter;
      b.io.SetReporter(&reporter);
      const int sent = b.io.Count(method);
      const bool went = r.send(b);
      b.io.SetReporter(nullptr);
      for (int right : r.lacks) m_bob->SetPrivilege(right);
      EXPECT_LT(sent, b.io.Count(method)) << "not sent";
      EXPECT_EQ(server == kWithTheRight, went);
      if (server != kWithTheRight) {
        std::wstring after;
        ASSERT_NO_FATAL_FAILURE(ReadAsAnn(after));
        EXPECT_EQ(before, after) << "the refused request changed what ann's client reads";
      }
      std::wstring told, report;
      for (const auto& each : reporter.Reports())
        if (!each.question) (each.problem ? report : told) += each.text + L"\n";
      size_t times = 0;
      for (size_t at = told.find(r.refusal); at != std::wstring::npos; at = told.find(r.refusal, at + 1)) ++times;
      EXPECT_EQ(server == kWithoutTheRight ? 1u : 0u, times) << told;
      if (server != kWithoutTheRight) EXPECT_EQ(std::wstring::npos, told.find(L"Your user account may not")) << told;
      // The save report names what was not stored or deleted; where the
      // server told why, it guesses at no other cause, nor says the reason
      // again. An older server's answer leaves the guess as it was.
      if (r.guess) {
        EXPECT_EQ(server == kOlderWithoutTheRight, report.find(r.guess) != std::wstring::npos) << report;
        EXPECT_EQ(std::wstring::npos, report.find(L"user account")) << report;
        if (server == kWithoutTheRight) EXPECT_NE(L"", report) << "the entries not saved are named";
      }
      b.io.ClearSaveErrors();
      b.io.rewrite = nullptr;
    }
  }
}

// A TMX, an XLIFF or a generic XML document is read only in the server's
// window whoever works in it, and so it is for every client of it: the
// client's window shows it read only with the window's sentence, and each
// writing request of an editor who holds every right (his client's
// check-out, node IDs, a save of a changed, a new and a deleted entry, and
// the simple callers' "newentry", "EditEntry" and "AddTerms") is refused
// with that sentence, told once through the reporter handed in, and
// changes nothing another session reads or the server saves. The same
// document served as a dictionary lets him edit.
TEST_F(ClientTest, AServedInterchangeDocumentIsReadOnlyForEveryClient) {
  auto save = [](tsClient& c) {
    std::vector<tcEntry*> saved;
    return c.io.Save(saved) == 1;
  };
  const std::vector<tsWritingRequest> requests = {
      {"io.RequestCheckout", {}, nullptr,
       [](tsClient& c) {
         tcCheckout status;
         teChangedStatus what;
         bool invalidated = false;
         return c.io.LoadEntry(c.Find(12), invalidated) && c.io.RequestCheckout(c.Find(12), status, what);
       },
       nullptr},
      {"io.AssignIDs", {}, nullptr,
       [](tsClient& c) { return dynamic_cast<tcClientIOIDAssigner*>(c.doc.GetIDAssigner())->AssignIDToStore() != 0; },
       nullptr},
      {"io.SaveEntries (a changed entry)", {},
       [](tsClient& c) {
         bool invalidated = false;
         ASSERT_TRUE(c.io.LoadEntry(c.Find(7), invalidated));
         Change(c.Find(7), L"changed");
       },
       save, nullptr},
      // The new entry's nodes took IDs of their own (the server gives
      // none): the save asks for the server's first, and is refused them.
      {"io.AssignIDs (at the save of a new entry)", {},
       [](tsClient& c) {
         tcEntry* e = static_cast<tcEntry*>(c.doc.AllocateElementByID(4));
         ASSERT_NE(nullptr, e);
         e->SetLemmaSign(L"fresh");
         e->SetNew(true);
         c.doc.GetSection(0)->InsertEntry(e);
       },
       save, nullptr},
      {"io.SaveDeleted", {}, [](tsClient& c) { tDeleteEntry(&c.doc, c.Find(7)); }, save, nullptr},
  };
  const std::wstring type = m_doc.GetDocumentType();
  for (const wchar_t* kind : {L"TMX", L"XLIFF", L"XML"}) {
    SCOPED_TRACE(tToUTF8(kind));
    m_doc.SetDocumentType(kind);
    const std::wstring readOnly = L"Read only: " + std::wstring(kind) + L" texts are shown as they are.";
    for (const tsWritingRequest& r : requests) {
      SCOPED_TRACE(r.method);
      const std::wstring method = tFromUTF8(std::string(r.method).substr(0, std::string(r.method).find(' ')));
      tsClient c;
      ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
      EXPECT_EQ(m_doc.GetDocumentType(), c.doc.GetDocumentType());
      EXPECT_FALSE(tCanEditEntries(&c.doc) || tCanAddEntries(&c.doc) || tCanDeleteEntries(&c.doc));
      EXPECT_EQ(readOnly, tEntryEditsRefusedText(&c.doc)) << "the client's window says why";
      if (r.prepare) ASSERT_NO_FATAL_FAILURE(r.prepare(c));
      std::wstring before;
      ASSERT_NO_FATAL_FAILURE(ReadAsAnn(before));
      const int saves = m_saves.load();
      tcTestReporter reporter;
      c.io.SetReporter(&reporter);
      const int sent = c.io.Count(method);
      EXPECT_FALSE(r.send(c)) << "taken for done";
      c.io.SetReporter(nullptr);
      EXPECT_LT(sent, c.io.Count(method)) << "not sent";
      std::wstring after;
      ASSERT_NO_FATAL_FAILURE(ReadAsAnn(after));
      EXPECT_EQ(before, after) << "a refused request changed what another session reads";
      EXPECT_EQ(saves, m_saves.load()) << "a refused request was saved";
      std::wstring told;
      for (const auto& each : reporter.Reports())
        if (!each.question && !each.problem) told += each.text + L"\n";
      size_t times = 0;
      for (size_t at = told.find(readOnly); at != std::wstring::npos; at = told.find(readOnly, at + 1)) ++times;
      EXPECT_EQ(1u, times) << tToUTF8(told);
      EXPECT_EQ(std::wstring::npos, told.find(L"Your user account may not")) << tToUTF8(told);
      c.io.ClearSaveErrors();
    }
    // The simple callers, with an editor's session.
    const std::string session = "{\"authsessionid\":\"" + Logon("ann") + "\"";
    const struct {
      const char* method;
      std::string params;
    } simple[] = {
        {"newentry", ",\"entry\":\"made\"}"},
        {"EditEntry", ",\"entryid\":\"12\",\"fieldlist\":[{\"idNode\":\"12\",\"AttrName\":\"Status\",\"AttrValue\":\"x\"}]}"},
        {"AddTerms", ",\"entryid\":\"12\",\"fields\":{\"Entry/Status\":\"t\"}}"},
    };
    for (const auto& call : simple) {
      SCOPED_TRACE(call.method);
      std::wstring before;
      ASSERT_NO_FATAL_FAILURE(ReadAsAnn(before));
      const int saves = m_saves.load();
      const tcPTree answer = Result(call.method, session + call.params);
      EXPECT_EQ(L"n", answer.get<std::wstring>(L"succeeded", L""));
      EXPECT_EQ(readOnly, answer.get<std::wstring>(L"refused", L""));
      std::wstring after;
      ASSERT_NO_FATAL_FAILURE(ReadAsAnn(after));
      EXPECT_EQ(before, after);
      EXPECT_EQ(saves, m_saves.load());
    }
  }
  // Served as the dictionary it is, the same requests go through.
  m_doc.SetDocumentType(type);
  tsClient c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
  EXPECT_TRUE(tCanEditEntries(&c.doc));
  EXPECT_TRUE(requests[0].send(c));
  Change(c.Find(12), L"apples");
  EXPECT_TRUE(save(c));
  EXPECT_EQ(L"apples", tServerFindEntry(&m_doc, 12)->GetLemmaSignL());
}

// A read of entries that the server refuses, answers with a body broken
// off, or answers without the entries asked for reaches the user through
// the client's warnings, and is never taken for a read: the entry stays
// unread (the window asks again), and the search of a type's holders fails
// rather than finding none. A refusal for want of a session that ended
// logs on again and asks once more (ClientRestartTest).
TEST_F(ClientTest, AReadTheServerRefusesOrBreaksOffIsToldAndNotTakenForRead) {
  const struct {
    const char* what;
    std::function<void(std::string&)> answer;  // the reply the server's becomes
    const wchar_t* told;
    bool typeSearchFails;  // an answer without "Succeeded" is an older server's
  } answers[] = {
      {"a refusal", [](std::string& r) { r = "{\"result\":{\"refused\":\"Reading is paused.\"},\"id\":\"x\"}"; },
       L"Reading is paused.", true},
      {"a body broken off", [](std::string& r) { r.resize(r.size() / 2); },
       L"holds no result, so the request failed here", true},
      {"no entries", [](std::string& r) { r = "{\"result\":{},\"id\":\"x\"}"; }, nullptr, false},
  };
  const struct {
    const wchar_t* method;
    const wchar_t* toldWithout;  // told for an answer without entries
    std::function<bool(tsClient&)> read;  // true where it was taken for read
  } reads[] = {
      {L"io.LoadEntry", L"The server answered without 1 of the entries asked for (pear)",
       [](tsClient& c) {
         bool invalidated = false;
         return c.io.LoadEntry(c.Find(7), invalidated);
       }},
      {L"io.LoadEntries", L"The server answered without 4 of the entries asked for",
       [](tsClient& c) {
         bool invalidated = false, cancelled = false;
         return c.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled);
       }},
      {L"io.FindEntriesHoldingElementType", nullptr,
       [](tsClient& c) {
         std::vector<uint32_t> ids;
         return c.io.FindEntriesHoldingElementType(4, ids, false) != tcIO::kFailed;
       }},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(a.what);
    for (const auto& r : reads) {
      SCOPED_TRACE(tToUTF8(r.method));
      tsClient c;
      ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
      c.io.rewrite = [&](const tsCall& call, std::string& reply) {
        if (call.method == r.method) a.answer(reply);
      };
      tsCollectedWarnings::Warnings().clear();
      const bool typeSearch = std::wstring(r.method) == L"io.FindEntriesHoldingElementType";
      const bool fails = !typeSearch || a.typeSearchFails;
      EXPECT_EQ(!fails, r.read(c));
      c.io.rewrite = nullptr;
      const wchar_t* told = a.told ? a.told : r.toldWithout;
      if (told) {
        size_t times = 0;
        for (const std::wstring& w : Told()) times += w.find(told) != std::wstring::npos;
        EXPECT_EQ(1u, times) << ::testing::PrintToString(Told());
      } else {
        EXPECT_EQ(Told(), std::vector<std::wstring>{}) << "an older server's answer";
      }
      if (!typeSearch) EXPECT_FALSE(c.io.IsNodeLoaded(c.Find(7))) << "taken for read";
    }
  }
  // An entry another took away from the server meanwhile: its client is
  // told, not shown it empty.
  tsClient c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
  tDeleteEntry(&m_doc, tServerFindEntry(&m_doc, 7));
  tsCollectedWarnings::Warnings().clear();
  bool invalidated = false;
  EXPECT_FALSE(c.io.LoadEntry(c.Find(7), invalidated));
  EXPECT_TRUE(Holds(Told(), L"The server answered without 1 of the entries asked for (pear)"))
      << ::testing::PrintToString(Told());
}

// A user who may edit entries but not add them adds a field's node to an
// entry he edits: the node takes a new ID of the server's like anyone's
// (where the client was refused one, told that he may not add entries, and
// the node had none), the entry is stored with it, ann's copy reads it, and
// he is told of no right he lacks. One who may do neither gets an ID of
// his own, never sent (the server refuses him IDs), told with the sentence
// of the editing right.
TEST_F(ClientTest, AUserWhoMayEditButNotAddEntriesAddsANodeToAnEntry) {
  const uint32_t text = AddTermType();
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(Connect(a, L"ann"));
  ASSERT_NO_FATAL_FAILURE(Connect(b, L"bob"));
  m_bob->RemovePrivilege(PRIV_ADDENTRIES);
  tcTestReporter reporter;
  b.io.SetReporter(&reporter);
  ASSERT_NO_FATAL_FAILURE(Take(b, 12));
  tcNode* node = b.doc.AllocateElement(b.doc.GetDTD()->FindElementByName(L"Term"), true, false);
  ASSERT_NE(nullptr, node);
  const uint32_t id = node->GetID();
  EXPECT_NE(0u, id) << "no ID for the new node";
  node->SetAttributeSByID(text, L"added by bob");
  b.Find(12)->AddChildOrdered(node);
  b.Find(12)->SetChanged(true, false);
  std::vector<tcEntry*> saved;
  EXPECT_EQ(1, b.io.Save(saved));
  b.io.SetReporter(nullptr);
  for (const auto& each : reporter.Reports()) EXPECT_EQ(std::wstring::npos, each.text.find(L"user account")) << each.text;
  ASSERT_NO_FATAL_FAILURE(ExpectStoredInEntry12(a, id, text, L"added by bob"));

  m_bob->RemovePrivilege(PRIV_EDITENTRIES);
  tcTestReporter refused;
  b.io.SetReporter(&refused);
  auto* ids = dynamic_cast<tcClientIOIDAssigner*>(b.doc.GetIDAssigner());
  ASSERT_NE(nullptr, ids);
  ids->m_dequeIDs.clear();
  EXPECT_GT(b.doc.GetIDAssigner()->AssignID(), tcIDAssigner::kLastOutsideID);
  b.io.SetReporter(nullptr);
  std::wstring told;
  for (const auto& each : refused.Reports()) told += each.text + L"\n";
  EXPECT_NE(std::wstring::npos, told.find(L"Your user account may not edit entries of this document.")) << told;
  m_bob->SetPrivilege(PRIV_EDITENTRIES);
  m_bob->SetPrivilege(PRIV_ADDENTRIES);
}

// Whether a client's nodes take the server's IDs or local ones is what the
// server holds of the user now, not his session's copy of the users: bob,
// a reader when he logged on, takes local IDs without a word (one request
// for a run of them) until the administrator at the server gives him the
// right to add entries, and then the server's; ann, an editor when she
// logged on, takes local IDs once hers are taken, told so once.
TEST_F(ClientTest, NodeIDsFollowTheRightsTheServerHoldsNow) {
  m_bob->RemovePrivilege(PRIV_ADDENTRIES);
  m_bob->RemovePrivilege(PRIV_EDITENTRIES);
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(Connect(a, L"ann"));
  ASSERT_NO_FATAL_FAILURE(Connect(b, L"bob"));
  ASSERT_FALSE(tUserHasPrivilege(PRIV_ADDENTRIES, &b.doc));
  const uint32_t block = tcClientIOIDAssigner::BlockSize();
  struct tsCase {
    const char* what;
    tsClient& client;
    std::function<void()> change;
    bool serverIDs;
    const wchar_t* told;  // or null
  } cases[] = {
      {"bob, a reader", b, [] {}, false, nullptr},
      {"bob given the right to add entries", b, [this] { m_bob->SetPrivilege(PRIV_ADDENTRIES); }, true, nullptr},
      {"ann, an editor", a, [] {}, true, nullptr},
      {"ann without the rights to add and edit entries", a,
       [this] {
         m_ann->RemovePrivilege(PRIV_ADDENTRIES);
         m_ann->RemovePrivilege(PRIV_EDITENTRIES);
       },
       false, L"Your user account may not edit entries of this document."},
  };
  for (tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    auto* ids = dynamic_cast<tcClientIOIDAssigner*>(c.client.doc.GetIDAssigner());
    ASSERT_NE(nullptr, ids);
    // What the session held before is used up: the next node asks.
    ids->m_dequeIDs.clear();
    ids->m_nLocalRun = 0;
    tcTestReporter reporter;
    c.client.io.SetReporter(&reporter);
    const int sent = c.client.io.Count(L"io.AssignIDs");
    for (uint32_t i = 0; i < block; ++i) {
      const uint32_t id = c.client.doc.GetIDAssigner()->AssignID();
      ASSERT_NE(0u, id) << "node " << i;
      ASSERT_EQ(c.serverIDs, id <= tcIDAssigner::kLastOutsideID) << "node " << i << ": " << id;
    }
    c.client.io.SetReporter(nullptr);
    EXPECT_EQ(sent + 1, c.client.io.Count(L"io.AssignIDs"));
    std::wstring told;
    for (const auto& each : reporter.Reports()) told += each.text + L"\n";
    if (c.told) {
      EXPECT_EQ(1u, reporter.Reports().size()) << tToUTF8(told);
      EXPECT_NE(std::wstring::npos, told.find(c.told)) << tToUTF8(told);
    } else {
      EXPECT_TRUE(reporter.Reports().empty()) << tToUTF8(told);
    }
  }
  // Their sessions' copies were never read again.
  EXPECT_FALSE(tUserHasPrivilege(PRIV_ADDENTRIES, &b.doc));
  EXPECT_TRUE(tUserHasPrivilege(PRIV_EDITENTRIES, &a.doc));
  m_ann->SetPrivilege(PRIV_ADDENTRIES);
  m_ann->SetPrivilege(PRIV_EDITENTRIES);
  m_bob->SetPrivilege(PRIV_EDITENTRIES);
}

// Nodes made while the server gives no IDs (ann's right to add and edit
// entries taken at the server, which her client learns only from its
// refusal; the server unreachable) get none, never one that another node
// has, and she is told once each time through her reporter. Her save asks
// again: while the server still refuses, the entry holding them is not
// sent and stays changed, and the served document holds no node without
// an ID; once it gives IDs, each node is stored under one of its own,
// which bob's client reads.
TEST_F(ClientTest, NodesMadeWhileTheServerGivesNoIDAreStoredOnlyUnderIDsOfTheirOwn) {
  const uint32_t text = AddTermType();
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(Connect(a, L"ann"));
  ASSERT_NO_FATAL_FAILURE(Connect(b, L"bob"));
  auto* ids = dynamic_cast<tcClientIOIDAssigner*>(a.doc.GetIDAssigner());
  ASSERT_NE(nullptr, ids);
  auto texts = [](const tcTestReporter& r) {
    std::vector<std::wstring> out;
    for (const auto& each : r.Reports()) out.push_back(each.text);
    return out;
  };
  // The element nodes of the served entry 12 without an ID.
  auto servedWithoutID = [this] {
    int n = 0;
    std::vector<const tcNode*> todo{m_doc.FindNodeInTree(12)};
    while (!todo.empty()) {
      const tcNode* node = todo.back();
      todo.pop_back();
      for (const tcNode* c : node->GetChildren()) todo.push_back(c);
      n += node->IsElementNode() && node->GetID() == 0;
    }
    return n;
  };
  const struct {
    const char* how;
    std::function<void()> refuse, give;
    std::wstring told;
    bool localIDs;
  } ways[] = {
      {"refused for want of the rights",
       [this] {
         m_ann->RemovePrivilege(PRIV_ADDENTRIES);
         m_ann->RemovePrivilege(PRIV_EDITENTRIES);
       },
       [this] {
         m_ann->SetPrivilege(PRIV_ADDENTRIES);
         m_ann->SetPrivilege(PRIV_EDITENTRIES);
       },
       L"Your user account may not edit entries of this document.", true},
      {"the server unreachable",
       [&a] { a.io.failOn = [](const tsCall& c) { return c.method == L"io.AssignIDs"; }; },
       [&a] { a.io.failOn = nullptr; }, tcClientIOIDAssigner::NoIDFromServer(), false},
  };
  std::set<uint32_t> storedIDs;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    ASSERT_NO_FATAL_FAILURE(Take(a, 12));
    ids->m_dequeIDs.clear();
    way.refuse();
    tcTestReporter told;
    a.io.SetReporter(&told);
    std::vector<tcNode*> made;
    for (const wchar_t* value : {L"one", L"two"}) {
      tcNode* node = a.doc.AllocateElement(a.doc.GetDTD()->FindElementByName(L"Term"), true, false);
      ASSERT_NE(nullptr, node);
      // Refused for want of the rights, the node takes a local ID (never
      // sent); unreachable, none.
      if (way.localIDs)
        EXPECT_GT(node->GetID(), tcIDAssigner::kLastOutsideID) << "an ID the server did not give";
      else
        EXPECT_EQ(0u, node->GetID()) << "an ID the server did not give";
      node->SetAttributeSByID(text, value);
      a.Find(12)->AddChildOrdered(node);
      made.push_back(node);
    }
    a.Find(12)->SetChanged(true, false);
    a.io.SetReporter(nullptr);
    const std::vector<std::wstring> once = texts(told);
    ASSERT_EQ(1u, once.size()) << "told once for both nodes";
    EXPECT_EQ(0u, once[0].find(way.told)) << tToUTF8(once[0]);
    EXPECT_NE(std::wstring::npos, once[0].find(tcClientIOIDAssigner::NodesWithoutID())) << tToUTF8(once[0]);

    std::vector<tcEntry*> saved;
    EXPECT_EQ(-1, a.io.Save(saved)) << "a save that kept its one entry back answered as saved";
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(a.Find(12)->HasChanged()) << "the entry kept back lost its mark";
    EXPECT_TRUE(Reported(a.io, L"was not saved: it holds nodes the server gave no ID"));
    EXPECT_EQ(0, servedWithoutID());
    a.io.ClearSaveErrors();

    way.give();
    saved.clear();
    EXPECT_EQ(1, a.io.Save(saved));
    EXPECT_EQ(1u, saved.size());
    EXPECT_EQ(0, servedWithoutID()) << "a node stored without an ID";
    for (tcNode* node : made) {
      const uint32_t id = node->GetID();
      ASSERT_NE(0u, id);
      EXPECT_LE(id, tcIDAssigner::kLastOutsideID);
      EXPECT_TRUE(storedIDs.insert(id).second) << "two nodes stored under " << id;
      const tcNode* stored = m_doc.FindNodeInTree(id);
      ASSERT_NE(nullptr, stored) << id;
      EXPECT_EQ(tServerFindEntry(&m_doc, 12), tGetNodeEntry(stored));
      EXPECT_EQ(node->GetAttributeSByID(text), stored->GetAttributeSByID(text));
    }
  }
  bool invalidated = false;
  ASSERT_TRUE(b.io.LoadEntry(b.Find(12), invalidated, true));
  for (uint32_t id : storedIDs) EXPECT_NE(nullptr, b.doc.FindNodeInTree(id)) << "bob does not read " << id;
}

// A reader, who may neither add nor edit entries, makes nodes (a
// preview's, a filter's, a script's thousand text nodes): they take IDs
// of the client's own, each once and none a stored node may hold, the
// server is asked once a block of them (what it holds of him now: it
// refuses), and nothing is told him. ann, who may,
// takes hers from the server as before, none of them the reader's.
TEST_F(ClientTest, AReadersNodesTakeOwnIDsAskingTheServerOnceABlock) {
  m_bob->RemovePrivilege(PRIV_ADDENTRIES);
  m_bob->RemovePrivilege(PRIV_EDITENTRIES);
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(Connect(a, L"ann"));
  ASSERT_NO_FATAL_FAILURE(Connect(b, L"bob"));
  tcTestReporter told;
  b.io.SetReporter(&told);
  std::set<uint32_t> bobs;
  std::vector<tcText*> kept;
  for (int i = 0; i < 1000; ++i) {
    tcText* t = b.doc.AllocateTextNode();
    ASSERT_NE(nullptr, t);
    ASSERT_GT(t->GetID(), tcIDAssigner::kLastOutsideID) << "an ID a stored node may hold";
    EXPECT_TRUE(bobs.insert(t->GetID()).second) << "id " << t->GetID() << " handed out twice";
    EXPECT_EQ(t, b.doc.FindNodeByID(t->GetID()));
    if (i % 2)
      b.doc.DeleteTreeFromMem(t);
    else
      kept.push_back(t);
  }
  for (tcText* t : kept) b.doc.DeleteTreeFromMem(t);
  // The server's next ID is a read he may do: told, and handed out no sooner.
  const uint32_t counted = m_doc.GetIDAssigner()->GetNextID();
  EXPECT_EQ(counted, dynamic_cast<tcClientIOIDAssigner*>(b.doc.GetIDAssigner())->RetrieveNextIDFromServer());
  EXPECT_EQ(counted, m_doc.GetIDAssigner()->GetNextID()) << "telling the reader the next ID handed it out";
  b.io.SetReporter(nullptr);
  const int blocks = static_cast<int>((1000 + tcClientIOIDAssigner::BlockSize() - 1) / tcClientIOIDAssigner::BlockSize());
  EXPECT_EQ(blocks, b.io.Count(L"io.AssignIDs")) << "the reader's client asked the server for IDs other than once a block";
  for (const auto& each : told.Reports()) ADD_FAILURE() << tToUTF8(each.text);
  for (int i = 0; i < 150; ++i) {
    tcText* t = a.doc.AllocateTextNode();
    const uint32_t id = t->GetID();
    a.doc.DeleteTreeFromMem(t);
    ASSERT_NE(0u, id);
    ASSERT_LE(id, tcIDAssigner::kLastOutsideID);
    EXPECT_EQ(0u, bobs.count(id)) << "id " << id << " is the reader's too";
  }
  EXPECT_LT(0, a.io.Count(L"io.AssignIDs")) << "ann's IDs are the server's";
  m_bob->SetPrivilege(PRIV_EDITENTRIES);
  m_bob->SetPrivilege(PRIV_ADDENTRIES);
}

// A reader's node holds a local ID; once he is given the rights to add and
// edit entries (while logged on) and puts it into an entry, his save gives
// it an ID of the server's, and the entry is stored with it, where the
// server refused the local one before; ann reads it.
TEST_F(ClientTest, AReadersNodeIsStoredOnceHeMayEdit) {
  const uint32_t text = AddTermType();
  m_bob->RemovePrivilege(PRIV_ADDENTRIES);
  m_bob->RemovePrivilege(PRIV_EDITENTRIES);
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(Connect(a, L"ann"));
  ASSERT_NO_FATAL_FAILURE(Connect(b, L"bob"));
  tcNode* node = b.doc.AllocateElement(b.doc.GetDTD()->FindElementByName(L"Term"), true, false);
  ASSERT_NE(nullptr, node);
  const uint32_t local = node->GetID();
  ASSERT_GT(local, tcIDAssigner::kLastOutsideID) << "a reader's node took an ID a stored node may hold";
  m_bob->SetPrivilege(PRIV_EDITENTRIES);
  m_bob->SetPrivilege(PRIV_ADDENTRIES);
  tcUser* me = b.doc.GetUserManager()->GetCurrentUser();
  ASSERT_NE(nullptr, me);
  me->SetPrivilege(PRIV_EDITENTRIES);
  me->SetPrivilege(PRIV_ADDENTRIES);
  tcTestReporter reporter;
  b.io.SetReporter(&reporter);
  ASSERT_NO_FATAL_FAILURE(Take(b, 12));
  node->SetAttributeSByID(text, L"made as a reader");
  b.Find(12)->AddChildOrdered(node);
  b.Find(12)->SetChanged(true, false);
  std::vector<tcEntry*> saved;
  EXPECT_EQ(1, b.io.Save(saved));
  b.io.SetReporter(nullptr);
  for (const auto& each : reporter.Reports()) ADD_FAILURE() << tToUTF8(each.text);
  for (const auto& e : b.io.GetSaveErrors()) ADD_FAILURE() << tToUTF8(e);
  const uint32_t id = node->GetID();
  EXPECT_NE(0u, id);
  EXPECT_LE(id, tcIDAssigner::kLastOutsideID) << "saved under its local ID";
  EXPECT_EQ(node, b.doc.FindNodeByID(id));
  EXPECT_EQ(nullptr, b.doc.FindNodeByID(local));
  ASSERT_NO_FATAL_FAILURE(ExpectStoredInEntry12(a, id, text, L"made as a reader"));
}

// The local range is bounded: once it is used up, a reader's nodes, and
// the text nodes of an entry a writer reads, get no ID (never one of the
// server's, which ann's IDs are), the server is asked once (for the block
// it refuses him), and each is told once, through the IO's reporter, that
// the session has used them up.
TEST_F(ClientTest, AUsedUpLocalRangeGivesNoIDAndSaysSoOnce) {
  m_doc.FindNodeInTree(12)->AddChildLast(m_doc.AllocateTextNodeWithValue(L"a fruit"));
  m_bob->RemovePrivilege(PRIV_ADDENTRIES);
  m_bob->RemovePrivilege(PRIV_EDITENTRIES);
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(Connect(a, L"ann"));
  ASSERT_NO_FATAL_FAILURE(Connect(b, L"bob"));
  auto toldOf = [](const tcTestReporter& r) {
    std::vector<std::wstring> texts;
    for (const auto& each : r.Reports()) texts.push_back(each.text);
    return texts;
  };
  const std::vector<std::wstring> usedUp{tcIDAssigner::LocalIDsUsedUpText()};

  tcTestReporter bobs;
  b.io.SetReporter(&bobs);
  b.doc.GetIDAssigner()->LimitLocalIDs(3);
  std::set<uint32_t> ids;
  for (int i = 0; i < 3; ++i) {
    const uint32_t id = b.doc.AssignID();
    ASSERT_GT(id, tcIDAssigner::kLastOutsideID);
    EXPECT_TRUE(ids.insert(id).second) << "id " << id << " handed out twice";
  }
  for (int i = 0; i < 5; ++i) {
    tcText* t = b.doc.AllocateTextNode();
    EXPECT_EQ(0u, t->GetID()) << "an ID past the local range";
    b.doc.DeleteTreeFromMem(t);
  }
  b.io.SetReporter(nullptr);
  EXPECT_EQ(usedUp, toldOf(bobs));
  EXPECT_EQ(1, b.io.Count(L"io.AssignIDs")) << "the reader's client asked the server for IDs other than once a block";

  tcTestReporter anns;
  a.io.SetReporter(&anns);
  a.doc.GetIDAssigner()->LimitLocalIDs(0);
  bool invalidated = false;
  ASSERT_TRUE(a.io.LoadEntry(a.Find(12), invalidated));
  ASSERT_EQ(1, a.Find(12)->GetNumChildren());
  EXPECT_EQ(L"a fruit", static_cast<const tcText*>(a.Find(12)->GetChild(0))->GetTextW());
  EXPECT_EQ(0u, a.Find(12)->GetChild(0)->GetID()) << "a text node read took an ID past the local range";
  tcText* mine = a.doc.AllocateTextNode();
  const uint32_t stored = mine->GetID();
  a.doc.DeleteTreeFromMem(mine);
  EXPECT_NE(0u, stored) << "a writer's own nodes still take the server's IDs";
  EXPECT_LE(stored, tcIDAssigner::kLastOutsideID);
  a.io.SetReporter(nullptr);
  EXPECT_EQ(usedUp, toldOf(anns));
  m_bob->SetPrivilege(PRIV_EDITENTRIES);
  m_bob->SetPrivilege(PRIV_ADDENTRIES);
}

}  // namespace

namespace {

class ClientRestartTest : public ClientTest {
 protected:
  // Stops the server and starts it again on the same port: a new logic
  // object, every session of the first run gone.
  void Restart() {
    tStopPlovServer();
    m_store.SetProperty(1, L"/Server/Network", L"Port", std::to_wstring(m_port));
    ASSERT_TRUE(tStartPlovServer(false, &m_doc));
    ASSERT_EQ(m_port, tDocServerPort());
  }
};

// The server goes away with changes not yet saved: the save fails saying
// so and keeps them; once the server is back, without the old session, the
// next save logs on again, takes the check-out again and stores them.
TEST_F(ClientRestartTest, ChangesMadeWhileTheServerWasAwaySurviveAndAreSavedAfterLoggingOnAgain) {
  tsClient c;
  Connect(c, L"ann");
  TakeAndChange(c, 7, L"pearl");
  tcCheckout status;
  teChangedStatus what;

  tStopPlovServer();
  std::vector<tcEntry*> saved;
  EXPECT_EQ(-1, c.io.Save(saved));
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(c.Find(7)->HasChanged());
  ASSERT_GT(c.io.GetNumSaveErrors(), 0);
  EXPECT_EQ(L"The document server could not be reached. Nothing was saved. Your changes are still in the document.",
            std::wstring(c.io.GetSaveError(0)));
  c.io.ClearSaveErrors();
  EXPECT_FALSE(c.io.RequestCheckout(c.Find(12), status, what));
  EXPECT_EQ(CHECKOUT_FAILED, status.nStatus);

  Restart();
  // Logging on again is cancelled: nothing is sent, the changes stay.
  m_logons.clear();
  const int sent = c.io.Count(L"io.SaveEntries");
  EXPECT_EQ(-1, c.io.Save(saved));
  EXPECT_EQ(sent, c.io.Count(L"io.SaveEntries"));
  EXPECT_TRUE(c.Find(7)->HasChanged());
  ASSERT_GT(c.io.GetNumSaveErrors(), 0);
  EXPECT_NE(std::wstring::npos, std::wstring(c.io.GetSaveError(0)).find(L"The server no longer knows your session"));
  EXPECT_EQ(L"pear", tServerFindEntry(&m_doc, 7)->GetLemmaSignL());
  for (int i = 0; i < c.io.GetNumSaveErrors(); ++i)
    EXPECT_EQ(std::wstring::npos, std::wstring(c.io.GetSaveError(i)).find(L"Not logged on"));
  c.io.ClearSaveErrors();

  // Logged on again: the check-out is taken again and the change stored.
  const int checkouts = c.io.Count(L"io.RequestCheckout");
  m_logons = {{L"ann", L"pw"}};
  ASSERT_EQ(1, c.io.Save(saved));
  EXPECT_EQ(checkouts + 1, c.io.Count(L"io.RequestCheckout"));
  EXPECT_EQ(L"pearl", tServerFindEntry(&m_doc, 7)->GetLemmaSignL());
  EXPECT_FALSE(c.Find(7)->HasChanged());
}

// Changed entries whose check-out someone else took while the session was
// gone (the server started again): logging on again tells the user, through
// the IO's reporter, which ones keep changes that can't be saved now; the
// save leaves them out, keeps them and says so.
TEST_F(ClientRestartTest, ACheckoutTakenWhileTheSessionWasGoneIsToldToTheUser) {
  tsClient a;
  Connect(a, L"ann");
  TakeAndChange(a, 7, L"pearl");
  Restart();
  tsClient b;
  Connect(b, L"bob");
  ASSERT_NO_FATAL_FAILURE(Take(b, 7));
  tcTestReporter reporter;
  reporter.logons = {{L"ann", L"pw"}};  // logging on again asks the IO's reporter
  a.io.SetReporter(&reporter);
  std::vector<tcEntry*> saved;
  EXPECT_EQ(-1, a.io.Save(saved)) << "nothing stored, answered as saved";
  a.io.SetReporter(nullptr);
  EXPECT_TRUE(a.Find(7)->HasChanged()) << "the change is kept";
  EXPECT_EQ(L"pear", tServerFindEntry(&m_doc, 7)->GetLemmaSignL());
  std::wstring warned, problems;
  for (const auto& r : reporter.Reports()) {
    if (r.problem) problems += r.text;
    else if (r.severity == teReportSeverity::Warning) warned += r.text;
  }
  EXPECT_NE(std::wstring::npos, warned.find(L"these entries you changed were checked out by someone else"))
      << tToUTF8(warned);
  EXPECT_NE(std::wstring::npos, warned.find(L"[pearl (bob)]")) << tToUTF8(warned);
  EXPECT_NE(std::wstring::npos, problems.find(L"The server did not store the entry \"pearl\""))
      << tToUTF8(problems);
}

// Node IDs the server refuses for want of a session (it was started
// again) are no silent failure: the user is told why through the IO's
// reporter, once however many nodes ask for them, and once for the next ID.
TEST_F(ClientRestartTest, NodeIDsRefusedForWantOfASessionAreToldOnce) {
  tsClient c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
  auto* ids = dynamic_cast<tcClientIOIDAssigner*>(c.doc.GetIDAssigner());
  ASSERT_NE(nullptr, ids);
  Restart();
  ids->m_dequeIDs.clear();
  tcTestReporter reporter;
  c.io.SetReporter(&reporter);
  const int sent = c.io.Count(L"io.AssignIDs");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0u, c.doc.GetIDAssigner()->AssignID());
  EXPECT_EQ(0u, ids->RetrieveNextIDFromServer());
  c.io.SetReporter(nullptr);
  EXPECT_EQ(sent + 3, c.io.Count(L"io.AssignIDs"));
  std::wstring told;
  for (const auto& each : reporter.Reports()) told += each.text + L"\n";
  size_t times = 0;
  for (size_t at = told.find(L"Not logged on"); at != std::wstring::npos; at = told.find(L"Not logged on", at + 1))
    ++times;
  EXPECT_EQ(2u, times) << tToUTF8(told);
}

// Node IDs asked for after the server started again (the session gone)
// log on again and are asked once more, as a read is: the node made gets
// one of the server's, and the user is told nothing. A user who may
// neither add nor edit entries (bob here) takes local IDs without a word
// either way, and a refusal of his rights alone asks for no logon.
TEST_F(ClientRestartTest, NodeIDsAskedAfterTheServerStartedAgainLogOnAgain) {
  const struct {
    const char* what;
    const wchar_t* user;
    bool restart, mayStore;
  } cases[] = {{"ann, who may add and edit, after a restart", L"ann", true, true},
               {"bob, who may neither, after a restart", L"bob", true, false},
               {"bob, who may neither, in his session", L"bob", false, false}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    for (int right : {PRIV_ADDENTRIES, PRIV_EDITENTRIES}) m_bob->RemovePrivilege(right);
    tsClient c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, t.user));
    auto* ids = dynamic_cast<tcClientIOIDAssigner*>(c.doc.GetIDAssigner());
    ASSERT_NE(nullptr, ids);
    ids->m_dequeIDs.clear();
    if (t.restart) ASSERT_NO_FATAL_FAILURE(Restart());
    m_logons = {{t.user, L"pw"}};
    tsCollectedWarnings::Warnings().clear();
    const int logons = c.io.Count(L"Auth"), asked = c.io.Count(L"io.AssignIDs");
    const uint32_t next = m_doc.GetIDAssigner()->GetNextID();
    const uint32_t id = t.mayStore ? ids->AssignIDToStore() : ids->AssignID();
    if (t.mayStore) {
      EXPECT_GE(id, next) << "no ID of the server's";
      EXPECT_EQ(asked + 2, c.io.Count(L"io.AssignIDs"));
    } else {
      EXPECT_GT(id, tcIDAssigner::kLastOutsideID) << "not a local ID";
    }
    EXPECT_EQ(logons + (t.restart ? 1 : 0), c.io.Count(L"Auth"));
    EXPECT_EQ(t.restart ? 1 : 0, c.io.Count(L"CheckAuthSessionID")) << "asked whether the session ended";
    EXPECT_EQ(!t.restart, !m_logons.empty());
    EXPECT_TRUE(Told().empty()) << ::testing::PrintToString(Told());
    for (int right : {PRIV_ADDENTRIES, PRIV_EDITENTRIES}) m_bob->SetPrivilege(right);
  }
}

// A poll that finds the session gone (the server started again) and whose
// logon again the server does not answer tells the user so, once, rather
// than leaving him to wonder why others' changes no longer arrive; the
// next check-out asks again and logs on.
TEST_F(ClientRestartTest, ALogonAgainTheServerDoesNotAnswerIsTold) {
  tsClient c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
  ASSERT_NO_FATAL_FAILURE(Restart());
  m_logons = {{L"ann", L"pw"}};
  c.io.failOn = [](const tsCall& call) { return call.method == L"Auth"; };
  tsCollectedWarnings::Warnings().clear();
  for (int i = 0; i < 2; ++i) c.io.PollForUpdates();
  EXPECT_EQ(1, TimesTold(L"Failed to query server status, please check if server is online"))
      << ::testing::PrintToString(Told());
  EXPECT_EQ(1u, Told().size()) << ::testing::PrintToString(Told());
  c.io.failOn = nullptr;
  m_logons = {{L"ann", L"pw"}};
  ASSERT_NO_FATAL_FAILURE(Take(c, 7));
  EXPECT_TRUE(m_logons.empty()) << "the check-out did not log on again";
}

// A server away is told once while it stays away, however often the
// window polls and the preview asks for a status, and once again when it
// went away again after it came back.
TEST_F(ClientRestartTest, AServerAwayIsToldOncePerOutage) {
  tsClient c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, L"ann"));
  tsCollectedWarnings::Warnings().clear();
  for (int outage = 1; outage <= 2; ++outage) {
    SCOPED_TRACE("outage " + std::to_string(outage));
    tStopPlovServer();
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(c.io.PollForUpdates());
      tcCheckout status;
      c.io.ShownCheckoutStatus(c.Find(7), status);
      EXPECT_EQ(CHECKOUT_FAILED, status.nStatus);
    }
    EXPECT_EQ((size_t)outage, Told().size()) << ::testing::PrintToString(Told());
    EXPECT_EQ(outage, TimesTold(L"Failed to poll for updates, please check if server is online"));
    // Back, without the session: the poll logs on again.
    m_logons = {{L"ann", L"pw"}};
    m_store.SetProperty(1, L"/Server/Network", L"Port", std::to_wstring(m_port));
    ASSERT_TRUE(tStartPlovServer(false, &m_doc));
    ASSERT_EQ(m_port, tDocServerPort());
    EXPECT_TRUE(c.io.PollForUpdates());
    EXPECT_TRUE(m_logons.empty()) << "the poll did not log on again";
    EXPECT_EQ((size_t)outage, Told().size()) << ::testing::PrintToString(Told());
  }
}

// An entry read after the server started again (its session gone) logs
// on again and is asked once more, one by one and in a batch; where the
// logon again is declined the read fails, telling the server's reason
// rather than that the server cannot be reached.
TEST_F(ClientRestartTest, AnEntryReadAfterTheServerStartedAgainLogsOnAgain) {
  tsClient c;
  Connect(c, L"ann");
  uint32_t plum = 0;
  for (int i = 0; i < m_secA->GetNumEntries(); ++i)
    if (m_secA->GetEntry(i)->GetLemmaSignL() == L"plum") plum = m_secA->GetEntry(i)->GetID();
  ASSERT_NE(0u, plum);
  for (const uint32_t id : {12u, 7u, plum}) ASSERT_FALSE(c.io.IsFullyLoaded(id)) << id;
  bool invalidated = false, cancelled = false;

  Restart();
  m_logons = {{L"ann", L"pw"}};
  EXPECT_TRUE(c.io.LoadEntry(c.Find(12), invalidated));
  EXPECT_TRUE(m_logons.empty()) << "no logon was asked";
  EXPECT_TRUE(c.io.IsFullyLoaded(12));

  Restart();
  m_logons = {{L"ann", L"pw"}};
  EXPECT_TRUE(c.io.LoadEntries({c.Find(7)}, false, nullptr, invalidated, cancelled, false));
  EXPECT_TRUE(m_logons.empty()) << "no logon was asked";
  EXPECT_TRUE(c.io.IsFullyLoaded(7));

  Restart();
  m_logons.clear();
  tsCollectedWarnings::Warnings().clear();
  EXPECT_FALSE(c.io.LoadEntry(c.Find(plum), invalidated));
  EXPECT_FALSE(c.io.IsFullyLoaded(plum));
  EXPECT_TRUE(Warned(L"Not logged on: the document server knows no such session"));
  EXPECT_FALSE(Warned(L"please check if server is online"));
}

// A check-out refused for want of a session logs on again and is asked
// again; logging on as another user is not taken for this document's. The
// user to log on as is named by the name the server logged him on with
// where the window's copy of the users no longer holds him, never by the
// number of his account.
TEST_F(ClientRestartTest, ACheckoutAfterTheServerStartedAgainLogsOnAgain) {
  const struct {
    std::wstring user;
    bool granted;
    bool forgotten;  // ann gone from the window's copy of the users
  } cases[] = {{L"ann", true, false}, {L"bob", false, false}, {L"bob", false, true}};
  for (const auto& t : cases) {
    tsClient c;
    Connect(c, L"ann");
    if (t.forgotten) ASSERT_TRUE(c.doc.GetUserManager()->RemoveUser(m_ann->GetID()));
    Restart();
    m_logons = {{t.user, L"pw"}};
    tcCheckout status;
    teChangedStatus what;
    tsCollectedWarnings::Warnings().clear();
    EXPECT_EQ(t.granted, c.io.RequestCheckout(c.Find(12), status, what)) << t.user;
    EXPECT_TRUE(m_logons.empty()) << t.user << ": no logon was asked";
    EXPECT_EQ(t.granted ? CHECKOUT_MINE : CHECKOUT_FAILED, status.nStatus) << t.user;
    EXPECT_EQ(m_ann->GetID(), c.io.GetAuthUserID()) << t.user;
    if (!t.granted) EXPECT_TRUE(Warned(L"log on as ann to go on")) << t.user;
    EXPECT_FALSE(Warned(L"log on as " + std::to_wstring(m_ann->GetID()) + L" ")) << t.user;
    // The server's refusal names the ended session; the client, which
    // logs on again first, does not pass it on.
    EXPECT_FALSE(Warned(L"Not logged on")) << t.user;
  }
}

// The status of an entry asked for after the server started again (every
// session gone) logs on again and is asked once more, as a read or a
// check-out is: bob sees that ann, logged on again in her own session,
// holds the entry, and is told nothing of the ended session. Where he
// declines to log on again, the refusal is told once, and the preview's
// next refreshes ask him for no logon again until a status is answered.
TEST_F(ClientRestartTest, AStatusAskedAfterTheServerStartedAgainLogsOnAgain) {
  tsClient a, b;
  ASSERT_NO_FATAL_FAILURE(Connect(a, L"ann"));
  ASSERT_NO_FATAL_FAILURE(Connect(b, L"bob"));
  int prompts = 0;
  const auto answer = services.messages->logonAnswer;
  services.messages->logonAnswer = [&](const std::wstring& why, std::wstring& user, std::wstring& password) {
    ++prompts;
    return answer(why, user, password);
  };
  tcCheckout status;
  ASSERT_NO_FATAL_FAILURE(Restart());
  m_logons = {{L"ann", L"pw"}};
  ASSERT_NO_FATAL_FAILURE(Take(a, 7));
  ASSERT_TRUE(m_logons.empty()) << "ann's check-out did not log on again";
  prompts = 0;
  m_logons = {{L"bob", L"pw"}};
  tsCollectedWarnings::Warnings().clear();
  b.io.GetCheckoutStatus(b.Find(7), status);
  EXPECT_EQ(1, prompts) << "bob was not asked to log on again";
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  EXPECT_EQ(L"ann", status.sUser);
  EXPECT_EQ(m_bob->GetID(), b.io.GetAuthUserID());
  EXPECT_EQ(Told(), std::vector<std::wstring>{});
  b.io.GetCheckoutStatus(b.Find(12), status);
  EXPECT_EQ(CHECKOUT_NONE, status.nStatus) << "his new session was not kept";
  EXPECT_EQ(1, prompts);

  // Started again, and bob declines to log on again.
  ASSERT_NO_FATAL_FAILURE(Restart());
  prompts = 0;
  m_logons.clear();
  tsCollectedWarnings::Warnings().clear();
  for (int i = 0; i < 3; ++i) {
    b.io.GetCheckoutStatus(b.Find(7), status);
    EXPECT_EQ(CHECKOUT_FAILED, status.nStatus) << "a status nobody sent";
  }
  EXPECT_EQ(1, prompts) << "asked to log on again at every refresh";
  EXPECT_EQ(1, TimesTold(L"Not logged on")) << ::testing::PrintToString(Told());
  // Then a read logs him on again, and the status is answered again.
  m_logons = {{L"bob", L"pw"}};
  bool invalidated = false;
  EXPECT_TRUE(b.io.LoadEntry(b.Find(12), invalidated));
  EXPECT_TRUE(m_logons.empty());
  b.io.GetCheckoutStatus(b.Find(7), status);
  EXPECT_EQ(CHECKOUT_NONE, status.nStatus) << "ann's session ended with the server";
}

}  // namespace

namespace {

// Entry bytes from a server that put an entry, a section or the root inside
// an entry are not read into the client's document, whichever way they
// come: loaded on demand, in a batch, or as another client's save.
TEST_F(ClientTest, EntryBytesHoldingAnEntryASectionOrTheRootAreNotRead) {
  const struct {
    const char* what;
    uint32_t element;
  } inside[] = {{"an entry", 4}, {"a section", 2}, {"the root", 1}};
  for (const auto& t : inside) {
    // The bytes: entry 12 (or a new 5000) with the node below a text.
    std::wstring hex12, hexNew;
    for (uint32_t id : {12u, 5000u}) {
      tcNode* top = id == 12 ? m_doc.FindNodeInTree(12) : m_doc.AllocateElementWithID(m_entryElement, id);
      tcNode* bad = m_doc.AllocateElementByID(t.element);
      ASSERT_NE(nullptr, bad) << t.what;
      top->AddChildLast(bad);
      ASSERT_TRUE(tWriteNodeToHex(top, true, id == 12 ? hex12 : hexNew));
      bad->RemoveNode();
      m_doc.DeleteTreeFromMem(bad);
      if (id != 12) m_doc.DeleteTreeFromMem(top);
    }
    tsClient c;
    Connect(c, L"ann");
    const std::string entryReply = "{\"result\":{\"entry\":\"" + tToUTF8(hex12) + "\"},\"id\":\"unused\"}";
    c.io.rewrite = [&](const tsCall& call, std::string& reply) {
      if (call.method == L"io.LoadEntry") reply = entryReply;
      if (call.method == L"io.LoadEntries")
        reply = "{\"result\":{\"entries\":{\"12\":\"" + tToUTF8(hex12) + "\"}},\"id\":\"unused\"}";
      if (call.method == L"io.PollForUpdates")
        reply = "{\"result\":{\"Updates\":{\"0\":\"{\\\"\\\":{\\\"New\\\":\\\"true\\\",\\\"NodeID\\\":\\\"5000\\\","
                "\\\"NodeSection\\\":\\\"0\\\",\\\"NodeData\\\":\\\"" +
                tToUTF8(hexNew) + "\\\"}}\"}},\"id\":\"unused\"}";
    };
    tsCollectedWarnings::Warnings().clear();
    bool invalidated = false, cancelled = false;
    EXPECT_FALSE(c.io.LoadEntry(c.Find(12), invalidated)) << t.what;
    EXPECT_TRUE(Warned(L"The entry 12 from the server holds an entry, a section or the document's root")) << t.what;
    EXPECT_EQ(0, c.Find(12)->GetNumChildren()) << t.what;
    EXPECT_FALSE(c.io.IsNodeLoaded(c.Find(12))) << t.what;
    // The answer holds entry 12 alone: the others asked for are told as
    // not sent, and the load has failed.
    EXPECT_FALSE(c.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)) << t.what;
    EXPECT_TRUE(Warned(L"The server answered without 3 of the entries asked for (pear, plum, berry)")) << t.what;
    EXPECT_EQ(0, c.Find(12)->GetNumChildren()) << t.what;
    EXPECT_FALSE(c.io.IsNodeLoaded(c.Find(12))) << t.what;
    const int entries = c.doc.GetSection(0)->GetNumEntries();
    c.io.PollForUpdates();
    EXPECT_EQ(nullptr, c.doc.FindNodeInTree(5000)) << t.what;
    EXPECT_EQ(entries, c.doc.GetSection(0)->GetNumEntries()) << t.what;
    EXPECT_EQ(2, c.doc.GetNumSections()) << t.what;
  }
}

}  // namespace

namespace {

// A client whose replies may be at most 64 KiB.
class tcSmallReplyClientIO : public tcClientIO {
 protected:
  tcClientInterface* MakeInterface(const std::wstring& datasource) override {
    auto* t = new tcClientInterfaceHTTPClientCURL(datasource);
    t->m_nMaxReply = 64 << 10;
    return t;
  }
};

// What a server that is not the document server (or pretends to be) answers
// is not taken: a redirect to another host, a reply longer than the client
// reads, a reply that breaks off. The client fails the call at once.
TEST_F(ClientTest, RepliesThatRedirectOrPassTheLimitOrBreakOffFailTheCall) {
  const std::string status = R"({"result":{"databases":"1","authrequired":"none"},"id":"unused"})";
  tcLoopbackServer other([&](const tsHttpRequest&) { return tcLoopbackServer::Answer(200, status, "application/json"); });
  const std::string padded = R"({"result":{"databases":"1","authrequired":"none","pad":")" + std::string(100 << 10, 'x') +
                             R"("},"id":"unused"})";
  const struct {
    const char* what;
    tsHttpAnswer answer;
    bool post;  // asked by POST (a large request)
  } cases[] = {
      {"redirect to another host",
       tcLoopbackServer::Answer(302, "", "text/html", "Location: " + other.Base() + "/jsonrpc/ServerStatus/%7B%7D\r\n"),
       false},
      {"redirect of a POST",
       tcLoopbackServer::Answer(307, "", "text/html", "Location: " + other.Base() + "/jsonrpc/ServerStatus/\r\n"),
       true},
      {"longer than the client reads", tcLoopbackServer::Answer(200, padded, "application/json"), false},
      {"longer than the client reads, by POST", tcLoopbackServer::Answer(200, padded, "application/json"), true},
      {"broken off", {"HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: 500\r\n\r\n" + status}, false},
  };
  {
    tcSmallReplyClientIO probe;
    ASSERT_EQ(1, probe.OpenDatasource(other.BaseW() + L"/jsonrpc/")) << "the other host answers";
  }
  for (const auto& t : cases) {
    tcLoopbackServer fake([&](const tsHttpRequest&) { return t.answer; });
    tcSmallReplyClientIO io;
    // Parameters that make the call a POST.
    tcPTree params, result;
    if (t.post) params.put(L"big", std::wstring(tcClientInterface::kMaxGetURL, L'a'));
    const size_t before = other.Requests().size();
    EXPECT_LT(io.OpenDatasource(fake.BaseW() + L"/jsonrpc/"), 1) << t.what;
    if (t.post) EXPECT_FALSE(io.DoGetHelper(L"ServerStatus", params, result)) << t.what;
    EXPECT_EQ(before, other.Requests().size()) << t.what << ": the call was carried to another host";
  }
}

}  // namespace

namespace {

// The client's part in keeping credentials: a logon, a save, a save while
// the server is away and a logon again leave no password in the log, the
// warnings, the problems reported or the data source, and no session id
// whole in the log.
TEST_F(ClientRestartTest, NoPasswordOrWholeSessionIdInWhatTheClientLogsOrReports) {
  testsupport::TempDir logs;
  const std::wstring appLog = tFromUTF8(logs.path() + "/Log64.txt");
  ASSERT_TRUE(kwLogInit(appLog));
  const std::wstring password = L"Qx9/distinctive%pass word";
  ASSERT_NE(nullptr, m_doc.GetUserManager()->AddUser(L"carl", password));
  tsClient c;
  m_logons = {{L"carl", password}};
  ASSERT_EQ(1, c.io.OpenDatasource(Source()));
  int percent = 0;
  ASSERT_EQ(0, c.io.LoadDictionary(percent));
  const std::string first = tToUTF8(c.io.GetAuthSessionID());
  tcCheckout status;
  teChangedStatus what;
  ASSERT_TRUE(c.io.RequestCheckout(c.Find(7), status, what));
  Change(c.Find(7), L"pearl");
  tStopPlovServer();
  std::vector<tcEntry*> saved;
  EXPECT_EQ(-1, c.io.Save(saved));
  Restart();
  m_logons = {{L"carl", password}};
  ASSERT_EQ(1, c.io.Save(saved));
  const std::string second = tToUTF8(c.io.GetAuthSessionID());
  ASSERT_NE(first, second);
  tStopPlovServer();
  kwLogDone();

  const std::string log = testsupport::ReadFile(tToUTF8(appLog));
  EXPECT_FALSE(log.empty());
  for (const std::string& secret : {tToUTF8(password), std::string("Qx9"), tURLEscape(tToUTF8(password))})
    EXPECT_EQ(std::string::npos, log.find(secret)) << "a password in the log: " << secret;
  for (const std::string& sid : {first, second}) {
    ASSERT_EQ(32u, sid.size());
    EXPECT_EQ(std::string::npos, log.find(sid.substr(4))) << "a session id in the log";
  }
  std::vector<std::wstring> texts = tsCollectedWarnings::Warnings();
  for (int i = 0; i < c.io.GetNumSaveErrors(); ++i) texts.push_back(c.io.GetSaveError(i));
  for (int i = 0; i < c.io.GetNumLoadErrors(); ++i) texts.push_back(c.io.GetLoadError(i));
  texts.push_back(c.io.GetDatasource());
  for (const std::wstring& text : texts) {
    EXPECT_EQ(std::wstring::npos, text.find(L"Qx9")) << tToUTF8(text);
    EXPECT_EQ(std::wstring::npos, text.find(tFromUTF8(first))) << tToUTF8(text);
  }
}

// An address carrying a user and password opens as the address without
// them: the server's logon is asked for as always, and nothing the client
// keeps (its data source, for the recent list, the title and the
// settings) or sends in a URL holds the password.
TEST_F(ClientTest, AUserAndPasswordInTheAddressAreNotKept) {
  const std::wstring plain = Source();
  ASSERT_EQ(plain.compare(0, 7, L"http://"), 0);
  const std::wstring cases[] = {
      L"http://anna:Zq7!secret-pw@" + plain.substr(7),
      L"http://anna:Zq7!secret-pw:x;y}@" + plain.substr(7),
  };
  for (const std::wstring& address : cases) {
    SCOPED_TRACE(tToUTF8(address));
    tsClient c;
    m_logons = {{L"ann", L"pw"}};
    ASSERT_EQ(1, c.io.OpenDatasource(address));
    EXPECT_TRUE(m_logons.empty());
    EXPECT_EQ(plain, c.io.GetDatasource());
    ASSERT_FALSE(c.io.calls.empty());
    for (const tsCall& call : c.io.calls) EXPECT_EQ(std::wstring::npos, call.url.find(L"Zq7!")) << tToUTF8(call.url);
  }
}

}  // namespace

namespace {

// While A's session was gone (the server started again), B took A's entry,
// changed and stored it. A, logged on again, is not left with the old copy
// unawares: unchanged, it is read again; changed, A is warned that B's
// changes meet A's.
TEST_F(ClientRestartTest, AnEntryStoredByAnotherWhileTheSessionWasGoneIsNotOverwrittenUnawares) {
  for (const bool changedHere : {false, true}) {
    SCOPED_TRACE(changedHere ? "changed here" : "unchanged here");
    tsClient a;
    Connect(a, L"ann");
    bool invalidated = false;
    tcCheckout status;
    teChangedStatus what;
    ASSERT_TRUE(a.io.LoadEntry(a.Find(7), invalidated));
    ASSERT_TRUE(a.io.RequestCheckout(a.Find(7), status, what));
    if (changedHere) Change(a.Find(7), L"pear-a");
    Restart();
    {
      tsClient b;
      Connect(b, L"bob");
      ASSERT_TRUE(b.io.LoadEntry(b.Find(7), invalidated));
      ASSERT_TRUE(b.io.RequestCheckout(b.Find(7), status, what));
      b.Find(7)->AddChildLast(b.doc.AllocateTextNodeWithValue(L"b's note"));
      b.Find(7)->SetChanged(true, false);
      std::vector<tcEntry*> saved;
      ASSERT_EQ(1, b.io.Save(saved));
    }
    m_logons = {{L"ann", L"pw"}};
    tsCollectedWarnings::Warnings().clear();
    std::vector<tcEntry*> saved;
    if (changedHere) {
      EXPECT_EQ(1, a.io.Save(saved));
      EXPECT_TRUE(Warned(L"An entry you have modified has been modified by someone else"));
    } else {
      // Any call that finds the session gone logs on again.
      EXPECT_TRUE(a.io.RequestCheckout(a.Find(12), status, what));
      EXPECT_FALSE(Warned(L"An entry you have modified has been modified by someone else"));
      EXPECT_EQ(L"b's note", a.Find(7)->GetText());
      EXPECT_FALSE(a.Find(7)->HasChanged());
    }
    EXPECT_TRUE(m_logons.empty());
    Restart();  // ends the sessions of this round
  }
}

}  // namespace

namespace {

// The server stores a save but its answer never arrives (the connection
// cut): the save fails and keeps its marks; the next save finds the entries
// stored as they stand here and takes them for saved, instead of calling
// them refused at every save from then on.
TEST_F(ClientTest, ASaveWhoseAnswerWasLostIsTakenForStoredAtTheNextSave) {
  tsClient c;
  Connect(c, L"ann");
  TakeAndChange(c, 7, L"pearl");
  tcCheckout status;
  teChangedStatus what;
  tcEntry* added = static_cast<tcEntry*>(c.doc.AllocateElementByID(4));
  ASSERT_NE(nullptr, added);
  added->SetLemmaSign(L"quince");
  added->SetNew(true);
  c.doc.GetSection(0)->InsertEntry(added);
  const uint32_t addedID = added->GetID();

  c.io.rewrite = [](const tsCall& call, std::string& reply) {
    if (call.method == L"io.SaveEntries") reply.clear();
  };
  std::vector<tcEntry*> saved;
  EXPECT_EQ(-1, c.io.Save(saved));
  EXPECT_TRUE(c.Find(7)->HasChanged());
  EXPECT_TRUE(c.Find(addedID)->IsNew());
  // The server has both already.
  ASSERT_NE(nullptr, tServerFindEntry(&m_doc, addedID));
  EXPECT_EQ(L"pearl", tServerFindEntry(&m_doc, 7)->GetLemmaSignL());

  c.io.rewrite = nullptr;
  c.io.ClearSaveErrors();
  tsCollectedWarnings::Warnings().clear();
  EXPECT_EQ(1, c.io.Save(saved));
  EXPECT_FALSE(Reported(c.io, L"The server did not store the entry"));
  EXPECT_FALSE(c.Find(7)->HasChanged());
  EXPECT_FALSE(c.Find(addedID)->IsNew());
  EXPECT_EQ(4, m_secA->GetNumEntries());  // the new entry once
  // A stored form that differs is still a refusal.
  ASSERT_TRUE(c.io.RequestCheckout(c.Find(12), status, what));
  Change(c.Find(12), L"apples");
  tsClient other;
  Connect(other, L"bob");
  c.io.ReleaseAllCheckouts();
  ASSERT_TRUE(other.io.RequestCheckout(other.Find(12), status, what));
  EXPECT_EQ(-1, c.io.Save(saved));
  EXPECT_TRUE(Reported(c.io, L"The server did not store the entry \"apples\""));
  EXPECT_TRUE(c.Find(12)->HasChanged());
}

}  // namespace

namespace {

// A termbase's entry list labels a concept with its term fields ("|"
// between fields, ", " between the terms of one); the concept not read yet
// takes its first term as its headword.
TEST(ClientTermLabels, AConceptNotReadYetTakesItsFirstTerm) {
  const struct {
    const wchar_t *label, *headword;
  } cases[] = {{L"distant signal|", L"distant signal"},
               {L"repeater signal|\u4E2D\u7EE7\u4FE1\u53F7", L"repeater signal"},
               {L"brake pad, brake lining|Bremsbelag", L"brake pad"},
               {L"||Bremsscheibe", L"Bremsscheibe"},  // the first fields hold no term
               {L"-", L""},                            // no term at all
               {L"plain", L"plain"},
               {L"", L""}};
  for (const auto& c : cases) EXPECT_EQ(c.headword, tHeadwordOfTermLabel(c.label)) << tToUTF8(c.label);
}

// A served termbase: "Term" elements with a "Text" field and a "Note"
// beside them, both term fields of the entry labels; concepts m_pad and
// m_switch whose first terms hold ", " and "|", each its first term as its
// headword, as the importers store it; user "cy", who may not see the
// terms.
class ClientTermbaseTest : public ClientTest {
 protected:
  ClientTermbaseTest() { m_termStructure = true; }
  void BuildDocument() override {
    ClientTest::BuildDocument();
    tcDTD* dtd = m_doc.GetDTD();
    m_term = dtd->AddElement(L"Term");
    m_termText = m_term->AddAttribute(L"Text", ATTR_CDATA);
    m_note = dtd->AddElement(L"Note");
    m_noteText = m_note->AddAttribute(L"Text", ATTR_CDATA);
    m_entryElement->AddChildElement(m_term, CHILD_ZEROORMORE);
    m_entryElement->AddChildElement(m_note, CHILD_ZEROORMORE);
    tcSpecialType* terms = dtd->FindSpecial(SPECIAL_TERM_TERM, true);
    terms->Select(tcAttributeDesc(m_term->GetID(), m_termText->GetID()));
    terms->Select(tcAttributeDesc(m_note->GetID(), m_noteText->GetID()));
    m_pad = Concept({L"brake pad, brake lining", L"Bremsbelag"}, L"pad");
    m_switch = Concept({L"on|off switch"}, L"Schalter");
    m_cy = m_doc.GetUserManager()->AddUser(L"cy", L"pw");
    m_cy->SetAttrPrivileges(m_term->GetID(), m_termText->GetID(), 0);
  }
  uint32_t Concept(const std::vector<const wchar_t*>& terms, const wchar_t* note) {
    tcEntry* e = Entry(m_secA, terms[0]);
    for (const wchar_t* t : terms) Child(e, m_term, m_termText, t);
    Child(e, m_note, m_noteText, note);
    return e->GetID();
  }
  void Child(tcNode* parent, tcElement* element, tcAttribute* field, const wchar_t* text) {
    tcNode* n = m_doc.AllocateElement(element);
    n->SetAttributeDeprecatedByString(field, text);
    parent->AddChildLast(n);
  }
  static std::wstring Headword(tsClient& c, uint32_t id) {
    return c.Find(id) ? c.Find(id)->GetLemmaSignL() : std::wstring(L"<none>");
  }
  tcElement *m_term = nullptr, *m_note = nullptr;
  tcAttribute *m_termText = nullptr, *m_noteText = nullptr;
  tcUser* m_cy = nullptr;
  uint32_t m_pad = 0, m_switch = 0;
};

// A concept not read yet takes its first term whole as its headword, also
// where the term holds ", " or "|", which the label cannot tell: as served,
// and as another session changed and saved it. A user who may not see the
// terms gets the first of the labels' texts he may see, and nothing of the
// terms.
TEST_F(ClientTermbaseTest, AConceptNotReadYetTakesItsHeadwordExactly) {
  tsClient ann, bob, cy;
  Connect(ann, L"ann");
  ASSERT_EQ(1u, ann.io.Of(L"io.EntryLists").size());
  EXPECT_EQ(L"true", ann.io.Of(L"io.EntryLists")[0]->params.get<std::wstring>(L"Headwords", L""));
  EXPECT_EQ(L"brake pad, brake lining", Headword(ann, m_pad));
  EXPECT_EQ(L"on|off switch", Headword(ann, m_switch));
  EXPECT_TRUE(ann.io.IsStub(m_pad));

  // ann's new first term of m_switch, saved; bob opens after it.
  ASSERT_NO_FATAL_FAILURE(Take(ann, m_switch));
  const std::wstring changed = L"on|off, two-way switch";
  tcEntry* e = ann.Find(m_switch);
  ASSERT_GE(e->GetNumChildren(), 1);
  e->GetChild(0)->SetAttributeDeprecatedByString(ann.doc.GetDTD()->GetElementByID(m_term->GetID())
                                                     ->FindAttributeByID(m_termText->GetID()),
                                                 changed);
  Change(e, changed);
  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, ann.io.Save(saved));
  Connect(bob, L"bob");
  EXPECT_EQ(changed, Headword(bob, m_switch));
  EXPECT_EQ(L"brake pad, brake lining", Headword(bob, m_pad));

  // cy's labels hold no term he may not see: the notes come first.
  Connect(cy, L"cy");
  EXPECT_EQ(L"pad", Headword(cy, m_pad));
  EXPECT_EQ(L"Schalter", Headword(cy, m_switch));
  const tcPTree forCy = Result(
      "io.EntryLists", "{\"authsessionid\":\"" + tToUTF8(cy.io.GetAuthSessionID()) + "\",\"Headwords\":\"true\"}");
  EXPECT_EQ(forCy.not_found(), forCy.find(L"headwords")) << "his labels tell his headwords";
}

// A concept's headword kept as its first term is that term: the JSON
// search finds no concept by it for a user who may not see the term (cy,
// in a session beside ann's, who finds it), as a search in the window does
// not.
TEST_F(ClientTermbaseTest, TheSearchFindsNoConceptByAHeadwordKeptAsAHiddenTerm) {
  serverServices->renderEntry = [](std::string& html, const tcEntry* e, std::vector<tsHighlight>*,
                                   const tcNodeConditionSet*, bool, const tcStyles*) {
    html += std::to_string(e->GetID());
    return true;
  };
  const std::string ann = Logon("ann"), cy = Logon("cy");
  const auto found = [this](const std::string& session, const std::string& query) {
    return Get("/search/?q=" + tEscapeForPath("{\"query\":\"" + query + "\",\"authsessionid\":\"" + session + "\"}"))
        .body;
  };
  const std::string pad = "<div class=\"result\">" + std::to_string(m_pad) + "</div>";
  for (const std::string& query : {std::string("brake pad, brake lining"), std::string("Bremsbelag")}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(pad, found(ann, query));
    EXPECT_EQ("", found(cy, query));
  }
  EXPECT_EQ(pad, found(cy, "pad")) << "by the note he may see";
  // A headword that is no term stays his to find.
  EXPECT_EQ("<div class=\"result\">12</div>", found(cy, "apple"));
}

// A concept a client adds to a served termbase takes its first term as its
// headword on the server, as the importers store it: the entry's record
// carries no headword (a termbase's entry element has no such field), and
// the concept was stored with none, so the server's window listed it
// without one, first in its section, and saved it so. Another session
// lists it by that term.
TEST_F(ClientTermbaseTest, AConceptAClientAddsTakesItsFirstTermAsItsHeadword) {
  tsClient ann, bob;
  Connect(ann, L"ann");
  tcElement* term = ann.doc.GetDTD()->GetElementByID(m_term->GetID());
  tcEntry* e = static_cast<tcEntry*>(ann.doc.AllocateElementByID(4));
  tcNode* t = ann.doc.AllocateElement(term);
  const std::wstring text = L"on|off, rocker switch";
  t->SetAttributeDeprecatedByString(term->FindAttributeByID(m_termText->GetID()), text);
  e->AddChildLast(t);
  e->SetLemmaSign(text);
  ann.doc.GetSection(0)->InsertEntry(e);
  e->SetChanged(true, true);
  e->SetNew(true);
  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, ann.io.Save(saved));
  const tcEntry* served = tServerFindEntry(&m_doc, e->GetID());
  ASSERT_NE(nullptr, served);
  EXPECT_EQ(text, served->GetLemmaSignL());
  const std::vector<tcEntry*> byHeadword = m_secA->FindEntries(text);
  EXPECT_EQ(1u, byHeadword.size()) << "in its place in the section";
  Connect(bob, L"bob");
  EXPECT_EQ(text, Headword(bob, e->GetID()));
}

// A concept's headword kept as its first term follows that term when a
// client changes it and saves: the entry's record carries no headword, and
// the server kept the old one, so its section's order, the server's window
// and the search went by the old term (found by it even by a user who may
// not see the terms). Now the concept moves to its place under the new
// term, the server's window is told, another session hears of it (the
// notice carries the headword, where its user may see it) and lists it
// there, the search finds it by the new term alone, and cy, who may not
// see the terms, by neither.
TEST_F(ClientTermbaseTest, AConceptsHeadwordFollowsItsChangedFirstTermToItsPlace) {
  serverServices->renderEntry = [](std::string& html, const tcEntry* e, std::vector<tsHighlight>*,
                                   const tcNodeConditionSet*, bool, const tcStyles*) {
    html += std::to_string(e->GetID());
    return true;
  };
  tsClient ann, bob, cy;
  Connect(ann, L"ann");
  Connect(bob, L"bob");
  Connect(cy, L"cy");
  const std::wstring before = L"on|off switch", after = L"axle switch";
  ASSERT_EQ(2, PlaceIn(m_secA, m_switch)) << "apple, brake pad, on|off switch, pear, plum";
  ASSERT_NO_FATAL_FAILURE(Take(ann, m_switch));
  tcEntry* e = ann.Find(m_switch);
  ASSERT_GE(e->GetNumChildren(), 1);
  e->GetChild(0)->SetAttributeDeprecatedByString(
      ann.doc.GetDTD()->GetElementByID(m_term->GetID())->FindAttributeByID(m_termText->GetID()), after);
  e->SetChanged(true, false);  // the term alone, as the client's window changes it
  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, ann.io.Save(saved));

  const tcEntry* served = tServerFindEntry(&m_doc, m_switch);
  ASSERT_NE(nullptr, served);
  EXPECT_EQ(after, served->GetLemmaSignL());
  EXPECT_EQ(1, PlaceIn(m_secA, m_switch)) << "after apple";
  EXPECT_EQ(1u, m_secA->FindEntries(after).size());
  EXPECT_TRUE(m_secA->FindEntries(before).empty());
  EXPECT_EQ(std::set<uint32_t>{m_switch}, serverServices->Changed());

  // bob hears of it, and a list made anew shows it in its place too (the
  // concepts without terms, labelled by none, first).
  EXPECT_TRUE(bob.io.PollForUpdates());
  tsClient bob2;
  Connect(bob2, L"bob");
  for (tsClient* c : {&bob, &bob2}) {
    EXPECT_EQ(after, Headword(*c, m_switch));
    EXPECT_EQ(PlaceIn(c->doc.GetSection(0), m_pad) - 1, PlaceIn(c->doc.GetSection(0), m_switch));
    EXPECT_EQ(1u, c->doc.GetSection(0)->FindEntries(after).size());
  }
  // cy's notice carries no headword kept as a term he may not see.
  EXPECT_TRUE(cy.io.PollForUpdates());
  EXPECT_EQ(L"Schalter", Headword(cy, m_switch));

  const std::string annSession = Logon("ann"), cySession = Logon("cy");
  const auto found = [this](const std::string& session, const std::wstring& query) {
    return Get("/search/?q=" + tEscapeForPath("{\"query\":\"" + tToUTF8(query) + "\",\"authsessionid\":\"" +
                                              session + "\"}"))
        .body;
  };
  const std::string result = "<div class=\"result\">" + std::to_string(m_switch) + "</div>";
  EXPECT_EQ(result, found(annSession, after));
  EXPECT_EQ("", found(annSession, before));
  EXPECT_EQ("", found(cySession, after));
  EXPECT_EQ("", found(cySession, before));
  EXPECT_EQ(result, found(cySession, L"Schalter")) << "by the note he may see";
}

// Peers of the version before: a caller that does not ask for the
// headwords gets the lists as before, without them; a server that sends
// none leaves the client on the label's first term.
TEST_F(ClientTermbaseTest, PeersOfTheVersionBeforeListAsBefore) {
  const std::string sid = "\"authsessionid\":\"" + Logon("ann") + "\"";
  const tcPTree before = Result("io.EntryLists", "{" + sid + "}");
  const tcPTree asked = Result("io.EntryLists", "{" + sid + ",\"Headwords\":\"true\"}");
  const auto members = [](const tcPTree& t) {
    std::vector<std::wstring> names;
    for (const auto& kv : t) names.push_back(kv.first);
    return names;
  };
  EXPECT_EQ((std::vector<std::wstring>{L"entries", L"entries1"}), members(before));
  EXPECT_EQ((std::vector<std::wstring>{L"entries", L"entries1", L"headwords"}), members(asked));
  for (const wchar_t* list : {L"entries", L"entries1"})
    EXPECT_TRUE(before.get_child(list) == asked.get_child(list)) << tToUTF8(list);
  EXPECT_EQ(L"brake pad, brake lining, Bremsbelag|pad", before.get<std::wstring>(L"entries." + std::to_wstring(m_pad)));
  // Only the headwords the labels cannot tell.
  EXPECT_EQ(2u, asked.get_child(L"headwords.entries").size());
  EXPECT_EQ(L"brake pad, brake lining", asked.get<std::wstring>(L"headwords.entries." + std::to_wstring(m_pad)));

  tsClient c;
  c.io.rewrite = [this](const tsCall& call, std::string& reply) {
    if (call.method == L"io.EntryLists")  // the server's reply to a request without the ask
      reply = tHttp(m_port, "GET", "/jsonrpc/io.EntryLists/%7B%7D", "", {{"X-Nomyra-Session", tToUTF8(call.session)}})
                  .body;
  };
  Connect(c, L"ann");
  EXPECT_EQ(L"brake pad", Headword(c, m_pad));
  EXPECT_EQ(L"on", Headword(c, m_switch));
  EXPECT_EQ(L"", Headword(c, 12));
}

// Entry lists and updates that name no entry id (0, or not a number) make
// no entry: a node of ID 0 is not one the document can find or tell apart.
TEST_F(ClientTest, ListsAndUpdatesWithoutAnEntryIdMakeNoEntry) {
  tsClient c;
  c.io.rewrite = [](const tsCall& call, std::string& reply) {
    if (call.method == L"io.EntryLists")
      reply = R"({"result":{"entries":{"12":"apple","0":"zero","x":"not a number","7":"pear"},"entries1":""},)"
              R"("id":"unused"})";
    if (call.method == L"io.PollForUpdates")
      reply = R"({"result":{"Updates":{"0":"{\"\":{\"New\":\"true\",\"NodeID\":\"0\",\"NodeSection\":\"0\",)"
              R"(\"NodeData\":\"00\"}}"}},"id":"unused"})";
  };
  Connect(c, L"ann");
  ASSERT_EQ(2, c.doc.GetSection(0)->GetNumEntries());
  for (int i = 0; i < 2; ++i) EXPECT_NE(0u, c.doc.GetSection(0)->GetEntry(i)->GetID());
  c.io.PollForUpdates();
  EXPECT_EQ(2, c.doc.GetSection(0)->GetNumEntries());
  EXPECT_EQ(0, c.io.Count(L"io.AssignIDs"));
}

}  // namespace

namespace {

// An idle client's polls after the server started again: the server says
// the session is gone, and the client logs on again at once (asked once;
// declined, later polls ask no more and the next save does).
TEST_F(ClientRestartTest, AnIdleClientsPollFindsTheSessionGoneAndLogsOnAgain) {
  tsClient a;
  Connect(a, L"ann");
  const std::wstring first = a.io.GetAuthSessionID();
  Restart();
  m_logons = {{L"ann", L"pw"}};
  EXPECT_TRUE(a.io.PollForUpdates());
  EXPECT_TRUE(m_logons.empty());
  EXPECT_NE(first, a.io.GetAuthSessionID());
  EXPECT_EQ(L"true", Result("CheckAuthSessionID", "{\"authsessionid\":\"" + tToUTF8(a.io.GetAuthSessionID()) + "\"}")
                         .get<std::wstring>(L"SessionIDValid", L""));
  // Another client's save reaches it again.
  {
    tsClient b;
    Connect(b, L"bob");
    TakeAndChange(b, 7, L"pearl");
    std::vector<tcEntry*> saved;
    ASSERT_EQ(1, b.io.Save(saved));
  }
  EXPECT_TRUE(a.io.PollForUpdates());
  EXPECT_EQ(L"pearl", a.Find(7)->GetLemmaSignL());

  // Ended again (here by a log-off of its id), the logon declined: one
  // question, however many polls.
  tHttp(m_port, "GET", "/jsonrpc/LogOff/%7B%7D", "", {{"X-Nomyra-Session", tToUTF8(a.io.GetAuthSessionID())}});
  auto asked = std::make_shared<int>(0);
  services.messages->logonAnswer = [asked](const std::wstring&, std::wstring&, std::wstring&) {
    ++*asked;
    return false;
  };
  EXPECT_TRUE(a.io.PollForUpdates());
  EXPECT_TRUE(a.io.PollForUpdates());
  EXPECT_EQ(1, *asked);
}

// Saves made while a client's session was gone reach no queue of its new
// session: an entry loaded before, stored by another meanwhile, is read
// again at its first check-out after the logon again, before it is changed.
TEST_F(ClientRestartTest, ACheckoutAfterLoggingOnAgainReadsWhatWasStoredMeanwhile) {
  tsClient a;
  Connect(a, L"ann");
  bool invalidated = false;
  ASSERT_TRUE(a.io.LoadEntry(a.Find(12), invalidated));
  ASSERT_TRUE(a.io.LoadEntry(a.Find(7), invalidated));
  Restart();
  {
    tsClient b;
    Connect(b, L"bob");
    TakeAndChange(b, 12, L"apples");
    std::vector<tcEntry*> saved;
    ASSERT_EQ(1, b.io.Save(saved));
  }
  m_logons = {{L"ann", L"pw"}};
  tcCheckout status;
  teChangedStatus what;
  // The first check-out logs on again and finds the copy stale.
  EXPECT_FALSE(a.io.RequestCheckout(a.Find(12), status, what));
  EXPECT_EQ(CHANGED_CONTENT, what);
  EXPECT_EQ(L"apples", a.Find(12)->GetLemmaSignL());
  EXPECT_TRUE(a.io.RequestCheckout(a.Find(12), status, what));
  // An entry nobody stored meanwhile is checked out at the first asking.
  EXPECT_TRUE(a.io.RequestCheckout(a.Find(7), status, what));
  EXPECT_EQ(CHANGED_NONE, what);
  EXPECT_TRUE(m_logons.empty());
}

TEST_F(ClientTest, ClosingLogsOffAndAServerWithoutRoomSaysSo) {
  tcPlovServer* logic = tDocServerLogic();
  logic->m_MaxSessionsPerUser = 1;
  {
    tsClient a;
    Connect(a, L"ann");
    TakeAndChange(a, 12, L"apples");  // held by this session
    EXPECT_EQ(1, logic->GetNumSessions());
    // A second session of ann finds no room: told once, not asked again
    // for a password that would not help.
    tsClient b;
    m_logons = {{L"ann", L"pw"}, {L"ann", L"pw"}};
    EXPECT_EQ(-1, b.io.OpenDatasource(Source()));
    EXPECT_TRUE(Reported(b.io, L"as many sessions of the user ann as it takes (1)"));
    // The opening fails saying why.
    ASSERT_EQ(1, b.io.GetNumLoadErrors());
    EXPECT_NE(std::wstring::npos, std::wstring(b.io.GetLoadError(0)).find(L"close the document where it is open"));
    EXPECT_EQ(1u, m_logons.size());
    m_logons.clear();
    b.io.LogOff();
    EXPECT_EQ(0, b.io.Count(L"LogOff")) << "no session, nothing to end";
  }
  // Closed: the session was logged off and its check-out went with it.
  EXPECT_EQ(0, logic->GetNumSessions());
  tsClient c;
  Connect(c, L"bob");
  TakeAndChange(c, 12, L"apricot");
  EXPECT_EQ(1, c.io.GetNumCheckouts());
}

// A check-out the server granted whose waiting updates could not be
// fetched is not used here: it is given back at once, not held until the
// session ends.
TEST_F(ClientTest, ACheckoutNotUsedForWantOfItsUpdatesIsGivenBack) {
  tsClient a, b;
  ConnectBothAndLoad(a, b, 7);
  a.io.failOn = [](const tsCall& call) { return call.method == L"io.PollForUpdates"; };
  tcCheckout status;
  teChangedStatus what;
  EXPECT_FALSE(a.io.RequestCheckout(a.Find(7), status, what));
  EXPECT_EQ(CHECKOUT_FAILED, status.nStatus);
  EXPECT_EQ(0, a.io.GetNumCheckouts());
  ASSERT_EQ(1, a.io.Count(L"io.ReleaseCheckout"));
  EXPECT_EQ(L"7", tPTreeGetString(a.io.Of(L"io.ReleaseCheckout")[0]->params, L"ID", L""));
  a.io.failOn = nullptr;
  EXPECT_TRUE(b.io.RequestCheckout(b.Find(7), status, what));
  EXPECT_EQ(CHECKOUT_MINE, status.nStatus);
  // Only the session's own check-out is given back, by a valid session.
  const struct {
    const char* what;
    std::string session;
    const wchar_t* released;
  } cases[] = {{"another session's", tToUTF8(a.io.GetAuthSessionID()), L"0"},
               {"no session", "", L"0"},
               {"its own", tToUTF8(b.io.GetAuthSessionID()), L"1"},
               {"once", tToUTF8(b.io.GetAuthSessionID()), L"0"}};
  for (const auto& k : cases) {
    std::vector<std::pair<std::string, std::string>> headers;
    if (!k.session.empty()) headers.emplace_back("X-Nomyra-Session", k.session);
    tsHttpReply r = tHttp(m_port, "GET", "/jsonrpc/io.ReleaseCheckout/" + tEscapeForPath("{\"ID\":\"7\"}"), "", headers);
    tcPTree t;
    ASSERT_TRUE(tReadParamJSON(tFromUTF8(r.body), t)) << k.what;
    EXPECT_EQ(k.released, t.get<std::wstring>(L"result.Released", L"")) << k.what;
  }
}

// A server gone while an entry is checked out is told once, and nothing
// that follows waits long for it: giving back a check-out granted just
// before goes with short time-outs and without a word, and the calls after
// it have their usual time-outs again.
TEST_F(ClientRestartTest, AServerGoneDuringACheckoutIsToldOnceAndNotWaitedFor) {
  const struct {
    const char* what;
    const wchar_t* goneAt;  // the call the server is stopped before
    const wchar_t* warning;
    int releases;
  } cases[] = {{"before the check-out", L"io.RequestCheckout", L"Failed to check out entry", 0},
               {"after it was granted", L"io.PollForUpdates", L"Failed to poll for updates", 1}};
  for (const auto& k : cases) {
    Restart();
    tsClient a;
    Connect(a, L"ann");
    bool invalidated = false;
    ASSERT_TRUE(a.io.LoadEntry(a.Find(7), invalidated)) << k.what;
    a.io.calls.clear();
    // Stopped, not refused by the double: the calls really go to a port
    // nobody listens on.
    a.io.failOn = [&](const tsCall& call) {
      if (call.method == k.goneAt) tStopPlovServer();
      return false;
    };
    tsCollectedWarnings::Warnings().clear();
    tcCheckout status;
    teChangedStatus what;
    std::future<bool> granted =
        std::async(std::launch::async, [&] { return a.io.RequestCheckout(a.Find(7), status, what); });
    ASSERT_EQ(std::future_status::ready, granted.wait_for(std::chrono::seconds(60)))
        << k.what << ": the check-out did not return within 60 s of the server going";
    EXPECT_FALSE(granted.get()) << k.what;
    EXPECT_EQ(CHECKOUT_FAILED, status.nStatus) << k.what;
    EXPECT_EQ(0, a.io.GetNumCheckouts()) << k.what;
    const std::vector<std::wstring> warnings = Told();
    std::wstring told;
    for (const std::wstring& w : warnings) told += L"\n  " + w;
    ASSERT_EQ(1u, warnings.size()) << k.what << ", warned:" << tToUTF8(told);
    EXPECT_NE(std::wstring::npos, warnings[0].find(k.warning)) << k.what;
    const std::vector<const tsCall*> releases = a.io.Of(L"io.ReleaseCheckout");
    ASSERT_EQ((size_t)k.releases, releases.size()) << k.what;
    for (const tsCall* r : releases) {
      EXPECT_EQ(L"7", tPTreeGetString(r->params, L"ID", L"")) << k.what;
      EXPECT_EQ(tcClientInterfaceHTTPClientCURL::kHurriedConnectTimeout, r->connectTimeout) << k.what;
      EXPECT_EQ(tcClientInterfaceHTTPClientCURL::kHurriedTotalTimeout, r->totalTimeout) << k.what;
    }
    // The next call waits as long as any other.
    a.io.failOn = nullptr;
    EXPECT_FALSE(a.io.RequestCheckout(a.Find(7), status, what)) << k.what;
    ASSERT_FALSE(a.io.calls.empty());
    EXPECT_EQ(L"io.RequestCheckout", a.io.calls.back().method) << k.what;
    EXPECT_EQ(tcClientInterfaceHTTPClientCURL::kConnectTimeout, a.io.calls.back().connectTimeout) << k.what;
    EXPECT_EQ(tcClientInterfaceHTTPClientCURL::kTotalTimeout, a.io.calls.back().totalTimeout) << k.what;
  }
}

// ---------------------------------------------------------------- field rights

// Fields of the entry element: "Status" bob may not see, "Note" he sees but
// may not edit, "Extra" anyone edits; ann may do everything. apple (12)
// holds a value of each.
class ClientRightsTest : public ClientTest {
 protected:
  void BuildDocument() override {
    ClientTest::BuildDocument();
    m_note = m_entryElement->AddAttribute(L"Note", ATTR_CDATA);
    m_extra = m_entryElement->AddAttribute(L"Extra", ATTR_CDATA);
    tcNode* apple = m_doc.FindNodeInTree(12);
    apple->SetAttributeS(m_status, L"approved");
    apple->SetAttributeS(m_note, L"checked");
    apple->SetAttributeS(m_extra, L"e1");
    m_bob->SetAttrPrivileges(m_entryElement->GetID(), m_status->GetID(), 0);
    m_bob->SetAttrPrivileges(m_entryElement->GetID(), m_note->GetID(), ATTRRIGHT_SHOW);
  }
  static const tcAttribute* Attr(tcDocument& doc, const wchar_t* name) {
    return doc.GetDTD()->GetElementByID(4)->FindAttributeByName(name);
  }
  static std::wstring Field(tsClient& c, uint32_t id, const wchar_t* name) {
    return c.Find(id) ? c.Find(id)->GetAttributeS(Attr(c.doc, name)) : L"<none>";
  }
  std::wstring Served(uint32_t id, const tcAttribute* a) {
    tcEntry* e = tServerFindEntry(&m_doc, id);
    return e ? e->GetAttributeS(a) : L"<none>";
  }
  tcAttribute* m_note = nullptr;
  tcAttribute* m_extra = nullptr;
};

TEST_F(ClientRightsTest, FieldsTheUserMayNotSeeAreNotSent) {
  const struct {
    const wchar_t* user;
    const wchar_t* status;
  } cases[] = {{L"ann", L"approved"}, {L"bob", L""}};
  for (const auto& k : cases) {
    SCOPED_TRACE(tToUTF8(k.user));
    // One entry on demand, and a whole load in batches.
    tsClient one, all;
    Connect(one, k.user);
    Connect(all, k.user);
    bool invalidated = false, cancelled = false;
    ASSERT_TRUE(one.io.LoadEntry(one.Find(12), invalidated));
    ASSERT_TRUE(all.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
    ASSERT_EQ(1, all.io.Count(L"io.LoadEntries"));
    for (tsClient* c : {&one, &all}) {
      EXPECT_EQ(k.status, Field(*c, 12, L"Status"));
      EXPECT_EQ(L"checked", Field(*c, 12, L"Note")) << "seen, though not to be edited";
      EXPECT_EQ(L"e1", Field(*c, 12, L"Extra"));
    }
    // The structured form leaves it out too.
    tsHttpReply r = tHttp(m_port, "GET", "/jsonrpc/GetEntryStructuredJSON/" + tEscapeForPath("{\"id\":\"12\"}"), "",
                          {{"X-Nomyra-Session", tToUTF8(one.io.GetAuthSessionID())}});
    EXPECT_NE(std::string::npos, r.body.find("checked")) << r.body;
    EXPECT_EQ(*k.status != 0, r.body.find("approved") != std::string::npos) << r.body;
  }
}

// A search finds an entry only by what the user may see, and its HTML
// (the search's results, an entry by id) leaves out the hidden fields.
TEST_F(ClientRightsTest, ASearchNeitherFindsByNorShowsFieldsTheUserMayNotSee) {
  serverServices->renderEntry = [this](std::string& html, const tcEntry* e, std::vector<tsHighlight>*,
                                       const tcNodeConditionSet*, bool, const tcStyles*) {
    const tcElement* element = e->GetElement();
    for (int i = 0; i < element->GetNumAttributes(); ++i) {
      const tcAttribute* a = element->GetAttribute(i);
      const auto& out = tcDocServerServicesDouble::LeaveOut();
      if (std::find(out.begin(), out.end(), a) != out.end()) continue;
      html += tToUTF8(a->GetName() + L"=" + e->GetAttributeS(a)) + ";";
    }
    return true;
  };
  const struct {
    const wchar_t* user;
    bool seesStatus;
  } cases[] = {{L"ann", true}, {L"bob", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(tToUTF8(k.user));
    tsClient c;
    Connect(c, k.user);
    const std::vector<std::pair<std::string, std::string>> session = {
        {"X-Nomyra-Session", tToUTF8(c.io.GetAuthSessionID())}};
    auto search = [&](const std::string& query) {
      tsHttpReply r = tHttp(m_port, "GET",
                            "/jsonrpc/Search/" + tEscapeForPath("{\"SearchQuery\":\"" + query +
                                                                "\",\"ShowUnapproved\":\"true\"}"),
                            "", session);
      return r.body;
    };
    // Only the hidden field holds "approved".
    const std::string byStatus = search("approved");
    EXPECT_EQ(k.seesStatus, byStatus.find("\"idEntry\": \"12\"") != std::string::npos ||
                                byStatus.find("\"idEntry\":\"12\"") != std::string::npos)
        << byStatus;
    // Found by a field both see: shown without the hidden one.
    const std::string byNote = search("checked");
    EXPECT_NE(std::string::npos, byNote.find("Note=checked")) << byNote;
    EXPECT_EQ(k.seesStatus, byNote.find("approved") != std::string::npos) << byNote;
    tsHttpReply r = tHttp(m_port, "GET", "/jsonrpc/searchbyid/" + tEscapeForPath("{\"id\":\"12\"}"), "", session);
    EXPECT_NE(std::string::npos, r.body.find("Extra=e1")) << r.status << " " << r.body;
    EXPECT_EQ(k.seesStatus, r.body.find("approved") != std::string::npos) << r.body;
  }
}

TEST_F(ClientRightsTest, AnotherClientsSaveReachesEachUserAsTheUserMaySeeIt) {
  tsClient ann, bob;
  Connect(ann, L"ann");
  Connect(bob, L"bob");
  TakeAndChange(ann, 12, L"apples");
  ann.Find(12)->SetAttributeS(Attr(ann.doc, L"Status"), L"final");
  ann.Find(12)->SetAttributeS(Attr(ann.doc, L"Note"), L"rechecked");
  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, ann.io.Save(saved));
  EXPECT_EQ(L"final", Served(12, m_status));
  ASSERT_TRUE(bob.io.PollForUpdates());
  EXPECT_EQ(L"apples", bob.Find(12)->GetLemmaSignL());
  EXPECT_EQ(L"rechecked", Field(bob, 12, L"Note"));
  EXPECT_EQ(L"", Field(bob, 12, L"Status"));
}

TEST_F(ClientRightsTest, ASaveKeepsWhatTheUserMayNotSeeAndIsRefusedForAFieldTheUserMayNotEdit) {
  const struct {
    const wchar_t* user;
    const wchar_t* field;
    const wchar_t* value;
    bool stored;
    const wchar_t *status, *note, *extra;  // on the server afterwards
  } cases[] = {
      // A field the user edits: the save as ever; the unseen field kept.
      {L"bob", L"Extra", L"e2", true, L"approved", L"checked", L"e2"},
      // An unseen field: whatever is sent, the stored value stays.
      {L"bob", L"Status", L"forged", true, L"approved", L"checked", L"e2"},
      // A field seen, not to be edited: the entry is not stored.
      {L"bob", L"Note", L"forged", false, L"approved", L"checked", L"e2"},
      {L"ann", L"Note", L"by ann", true, L"approved", L"by ann", L"e2"},
  };
  std::wstring headword = L"apple";
  for (const auto& k : cases) {
    SCOPED_TRACE(tToUTF8(std::wstring(k.user) + L" " + k.field));
    tsCollectedWarnings::StartCollecting();
    tsClient c;  // closing it logs off: the next one takes the check-out
    Connect(c, k.user);
    const std::wstring changed = headword + L"+";
    TakeAndChange(c, 12, changed);
    c.Find(12)->SetAttributeS(Attr(c.doc, k.field), k.value);
    std::vector<tcEntry*> saved;
    EXPECT_EQ(k.stored ? 1 : -1, c.io.Save(saved));
    EXPECT_EQ(!k.stored, Reported(c.io, L"The server did not store the entry"));
    // Refused for the field, which the user is told by name.
    EXPECT_EQ(!k.stored, TimesTold(L"may not edit the field " + m_entryElement->GetName() + L"/" + k.field) == 1)
        << ::testing::PrintToString(Told());
    if (k.stored) headword = changed;
    EXPECT_EQ(headword, tServerFindEntry(&m_doc, 12)->GetLemmaSignL());
    EXPECT_EQ(k.status, Served(12, m_status));
    EXPECT_EQ(k.note, Served(12, m_note));
    EXPECT_EQ(k.extra, Served(12, m_extra));
    // The changes not stored stay here.
    EXPECT_EQ(!k.stored, c.Find(12)->HasChanged());
  }
}

// An entry whose values stand in another order than their type's (as an
// interchange file's attributes do) keeps it through a save by a user who
// may not see one of them: bob is sent the others in their order, and the
// hidden value goes back where it stood, for the server and for ann.
TEST_F(ClientRightsTest, ASaveKeepsAHiddenFieldWhereItStoodAmongTheValues) {
  const auto order = [](const tcNode* n) {
    std::vector<uint32_t> ids;
    for (const tsAttrValue& v : n->GetAttributeValues()) ids.push_back(v.id);
    return ids;
  };
  tcNode* apple = m_doc.FindNodeInTree(12);
  // Extra, the hidden Status, Note: not the type's order.
  apple->RemoveAttribute(m_status->GetID());
  apple->RemoveAttribute(m_note->GetID());
  apple->SetAttributeS(m_status, L"approved");
  apple->SetAttributeS(m_note, L"checked");
  const std::vector<uint32_t> before = order(apple);
  {
    tsClient bob;
    Connect(bob, L"bob");
    ASSERT_NO_FATAL_FAILURE(Take(bob, 12));
    std::vector<uint32_t> seen = before;
    seen.erase(std::find(seen.begin(), seen.end(), m_status->GetID()));
    EXPECT_EQ(seen, order(bob.Find(12))) << "the others in their order, nothing of the hidden one";
    bob.Find(12)->SetAttributeS(Attr(bob.doc, L"Extra"), L"e2");
    bob.Find(12)->SetChanged(true, false);
    std::vector<tcEntry*> saved;
    ASSERT_EQ(1, bob.io.Save(saved));
  }
  EXPECT_EQ(L"e2", Served(12, m_extra));
  EXPECT_EQ(L"approved", Served(12, m_status));
  EXPECT_EQ(before, order(tServerFindEntry(&m_doc, 12)));
  tsClient ann;
  Connect(ann, L"ann");
  bool invalidated = false;
  ASSERT_TRUE(ann.io.LoadEntry(ann.Find(12), invalidated));
  EXPECT_EQ(before, order(ann.Find(12)));
}

TEST_F(ClientRightsTest, ANewEntryOfAUserKeepsToTheUsersFieldsToo) {
  const struct {
    const wchar_t* field;
    const wchar_t* value;
    bool stored;
  } cases[] = {
      {L"Extra", L"e9", true},
      {L"Status", L"forged", true},  // stored without it
      {L"Note", L"forged", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(tToUTF8(k.field));
    tsCollectedWarnings::StartCollecting();
    tsClient c;
    Connect(c, L"bob");
    tcEntry* e = static_cast<tcEntry*>(c.doc.AllocateElementByID(4));
    ASSERT_NE(nullptr, e);
    e->SetLemmaSign(L"fig");
    e->SetNew(true);
    e->SetAttributeS(Attr(c.doc, k.field), k.value);
    c.doc.GetSection(0)->InsertEntry(e);
    std::vector<tcEntry*> saved;
    EXPECT_EQ(k.stored ? 1 : -1, c.io.Save(saved));
    tcEntry* served = tServerFindEntry(&m_doc, e->GetID());
    ASSERT_EQ(k.stored, served != nullptr);
    if (!served) continue;
    EXPECT_EQ(L"", served->GetAttributeS(m_status));
    EXPECT_EQ(std::wstring(k.field) == L"Extra" ? L"e9" : L"", served->GetAttributeS(m_extra));
  }
}

}  // namespace

namespace {

// A save the server answers with its reason for a refusal has stored what
// the answer names as refused, and where it names no entry, none it can
// be trusted with: each entry sent stays changed here (the server's stored
// form is not the one here), with the server's reason and the save's line
// naming it, never taken for saved.
TEST_F(ClientTest, ASaveRefusedWithoutNamingTheEntriesKeepsThemAll) {
  const struct {
    const char* what;
    std::string answer;  // the server's answer to the save of the entries
  } cases[] = {
      {"a refusal that names no entry", R"({"result":{"refused":"The document is read only for now."},"id":"1"})"},
      {"a refusal that names the entry",
       R"({"result":{"Refused":["7"],"refused":"The document is read only for now."},"id":"1"})"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    tcLoopbackServer front([&](const tsHttpRequest& r) {
      if (r.target.find("/io.SaveEntries/") != std::string::npos)
        return tcLoopbackServer::Answer(200, t.answer, "application/json");
      const tsHttpReply real = tForwardRequest(m_port, r.method, r.target, r.headers, r.body);
      return tcLoopbackServer::Answer(real.status, real.body, "application/json");
    });
    tsClient c;
    ASSERT_NO_FATAL_FAILURE(ConnectThrough(c, front));
    ASSERT_NO_FATAL_FAILURE(TakeAndChange(c, 7, L"pearl"));
    tsCollectedWarnings::Warnings().clear();
    std::vector<tcEntry*> saved;
    EXPECT_NE(1, c.io.Save(saved));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(c.Find(7)->HasChanged()) << "the change was taken for saved";
    EXPECT_EQ(L"pear", tNodeCast<tcEntry>(m_doc.FindNodeInTree(7))->GetLemmaSignL());
    EXPECT_TRUE(Holds(Told(), L"The document is read only for now.")) << ::testing::PrintToString(Told());
    EXPECT_TRUE(Reported(c.io, L"The server did not store the entry \"pearl\""))
        << ::testing::PrintToString(c.io.GetSaveErrors());
  }
}

// A request the server refuses with an HTTP error status and its reason (a
// parameter missing: 400; a body too large: 413) is told once, until that
// request is answered, as refused, in the server's words, sent as a GET or
// as a POST; only a busy server's 503 is one that did not answer, and an
// error page without a reason one that may not be online. The server itself refuses a read without the
// entry it names so.
TEST_F(ClientTest, ARequestRefusedWithAnHttpStatusIsToldWithTheServersReason) {
  const std::wstring refused = L"The document server did not carry out the request to tell who holds an entry: ";
  const struct tsCase {
    const char* what;
    int status;
    std::string body;
    std::wstring told;
  } cases[] = {
      {"a parameter missing", 400, "{\"result\":\"\",\"error\":{\"ErrorInfo\":\"Missing parameter\"},\"id\":\"unused\"}",
       refused + L"Missing parameter"},
      {"a body too large", 413, "{\"error\":{\"ErrorInfo\":\"Request body too large\"},\"id\":\"unused\"}",
       refused + L"Request body too large"},
      {"busy", 503, "{\"error\":{\"ErrorInfo\":\"Server busy: the nightly backup runs.\"},\"id\":\"unused\"}",
       L"The server did not answer: Server busy: the nightly backup runs."},
      {"an error page", 500, "<html><body>Internal error</body></html>", L"please check if server is online"},
  };
  const tsCase* now = nullptr;
  tcLoopbackServer refusing([&](const tsHttpRequest& r) {
    if (now && r.target.find("/io.GetCheckoutStatus/") != std::string::npos)
      return tcLoopbackServer::Answer(now->status, now->body, "application/json");
    const tsHttpReply real = tForwardRequest(m_port, r.method, r.target, r.headers, r.body);
    return tcLoopbackServer::Answer(real.status, real.body, "application/json");
  });
  for (const tsCase& t : cases)
    for (const bool post : {false, true}) {
      SCOPED_TRACE(std::string(t.what) + (post ? " (POST)" : " (GET)"));
      now = nullptr;
      tsClient c;
      ASSERT_NO_FATAL_FAILURE(ConnectThrough(c, refusing));
      now = &t;
      tsCollectedWarnings::Warnings().clear();
      if (!post) {
        // As the preview asks, twice; a refusal of the one request is told
        // once though the server answers others between (a poll).
        for (int i = 0; i < 2; ++i) {
          tcCheckout status;
          c.io.GetCheckoutStatus(c.Find(7), status);
          EXPECT_EQ(CHECKOUT_FAILED, status.nStatus);
          if (t.status == 400 || t.status == 413) EXPECT_TRUE(c.io.PollForUpdates());
        }
      } else {
        // Past the length of an address: sent as a POST body.
        tcPTree params, result;
        params.put(L"ID", L"7");
        params.put(L"Note", std::wstring(tcClientInterface::kMaxGetURL, L'n'));
        EXPECT_FALSE(c.io.ReadCall(L"io.GetCheckoutStatus", params, result, L"The server is away."));
        ASSERT_TRUE(c.io.Of(L"io.GetCheckoutStatus").back()->post);
      }
      const std::wstring told = t.status == 500 && post ? L"The server is away." : t.told;
      EXPECT_EQ(1, TimesTold(told)) << ::testing::PrintToString(Told());
      EXPECT_EQ(1u, Told().size()) << ::testing::PrintToString(Told());
    }

  tsClient c;
  Connect(c, L"ann");
  tsCollectedWarnings::Warnings().clear();
  tcPTree params, result;
  EXPECT_FALSE(c.io.ReadCall(L"io.LoadEntries", params, result));
  EXPECT_EQ(1, TimesTold(L"The document server did not carry out the request to load entries: Missing parameter"))
      << ::testing::PrintToString(Told());
  EXPECT_FALSE(Holds(Told(), L"check if server is online"));
}

// A deletion is done only where the server says so ("Succeeded" "true"):
// an answer that says anything else without it (a refusal, a member no
// server of this program sends) leaves the entry, shown again, and the save
// tells it. The empty answer that servers before "Succeeded" gave every
// deletion is taken as done, as it always was.
TEST_F(ClientTest, ADeletionIsDoneOnlyWhereTheServerSaysSo) {
  const struct tsCase {
    const char* what;
    uint32_t entry;
    std::string answer;
    bool forwarded;  // the server deleted it, its answer so replaced
    std::wstring told;
  } cases[] = {
      {"a refusal without Succeeded", 7, "{\"result\":{\"refused\":\"The nightly check holds it.\"},\"id\":\"1\"}", false,
       L"The nightly check holds it."},
      {"another member", 7, "{\"result\":{\"Deleted\":\"7\"},\"id\":\"1\"}", false,
       L"The server did not delete the entry with the ID 7: it is checked out elsewhere"},
      {"Succeeded not true", 7, "{\"result\":{\"Succeeded\":\"\"},\"id\":\"1\"}", false,
       L"The server did not delete the entry with the ID 7: it is checked out elsewhere"},
      {"an older server's empty answer", 12, "{\"result\":\"\",\"id\":\"unused\"}", true, L""},
  };
  const tsCase* now = nullptr;
  tcLoopbackServer answering([&](const tsHttpRequest& r) {
    const bool deletion = now && r.target.find("/io.SaveDeleted/") != std::string::npos;
    if (deletion && !now->forwarded) return tcLoopbackServer::Answer(200, now->answer, "application/json");
    const tsHttpReply real = tForwardRequest(m_port, r.method, r.target, r.headers, r.body);
    return tcLoopbackServer::Answer(real.status, deletion ? now->answer : real.body, "application/json");
  });
  for (const tsCase& t : cases) {
    SCOPED_TRACE(t.what);
    now = &t;
    tsClient c;
    ASSERT_NO_FATAL_FAILURE(ConnectThrough(c, answering));
    ASSERT_NO_FATAL_FAILURE(Take(c, t.entry));
    const std::wstring headword = c.Find(t.entry)->GetLemmaSignL();
    tDeleteEntry(&c.doc, c.Find(t.entry));
    ASSERT_EQ(nullptr, c.Find(t.entry));
    tsCollectedWarnings::Warnings().clear();
    std::vector<tcEntry*> saved;
    const int answered = c.io.Save(saved);
    EXPECT_EQ(1, c.io.Count(L"io.SaveDeleted"));
    if (t.forwarded) {
      EXPECT_EQ(1, answered);
      EXPECT_EQ(nullptr, c.Find(t.entry));
      EXPECT_EQ(nullptr, tServerFindEntry(&m_doc, t.entry));
      EXPECT_TRUE(Told().empty()) << ::testing::PrintToString(Told());
      continue;
    }
    EXPECT_EQ(-1, answered) << "a deletion not done, answered as saved";
    ASSERT_NE(nullptr, tServerFindEntry(&m_doc, t.entry));
    ASSERT_NE(nullptr, c.Find(t.entry)) << "not shown again";
    EXPECT_EQ(headword, c.Find(t.entry)->GetLemmaSignL());
    EXPECT_TRUE(Holds(Told(), t.told) || Reported(c.io, t.told))
        << ::testing::PrintToString(Told()) << ::testing::PrintToString(c.io.GetSaveErrors());
  }
}

// The next ID read after the server started again (the session gone) logs
// on again and is asked once more, as a read of entries is; declined, the
// server's sentence is told (NodeIDsRefusedForWantOfASessionAreToldOnce).
TEST_F(ClientRestartTest, TheNextIDReadAfterTheServerStartedAgainLogsOnAgain) {
  tsClient c;
  Connect(c, L"ann");
  auto* ids = dynamic_cast<tcClientIOIDAssigner*>(c.doc.GetIDAssigner());
  ASSERT_NE(nullptr, ids);
  Restart();
  m_logons = {{L"ann", L"pw"}};
  tsCollectedWarnings::Warnings().clear();
  const int asked = c.io.Count(L"io.RetrieveNextID");
  const uint32_t counted = m_doc.GetIDAssigner()->GetNextID();
  EXPECT_EQ(counted, ids->RetrieveNextIDFromServer());
  EXPECT_TRUE(m_logons.empty()) << "no logon was asked";
  EXPECT_EQ(asked + 2, c.io.Count(L"io.RetrieveNextID"));
  EXPECT_EQ(counted, m_doc.GetIDAssigner()->GetNextID()) << "telling the next ID handed it out";
  EXPECT_TRUE(Told().empty()) << ::testing::PrintToString(Told());
}

// A check-out status the server refuses (the session gone with its
// restart) shows the entry's status failed and tells the server's sentence
// once, however often the preview asks, for one entry or another; once a
// status is answered again, a new refusal is told again.
TEST_F(ClientRestartTest, ARefusedCheckoutStatusIsToldOnce) {
  const std::wstring ended = L"Not logged on: the document server knows no such session";
  tsClient c;
  Connect(c, L"ann");
  Restart();
  m_logons.clear();
  tsCollectedWarnings::Warnings().clear();
  for (int round = 0; round < 3; ++round)
    for (const uint32_t id : {7u, 12u}) {
      tcCheckout status;
      c.io.GetCheckoutStatus(c.Find(id), status);
      EXPECT_EQ(CHECKOUT_FAILED, status.nStatus) << id;
    }
  EXPECT_EQ(1, TimesTold(ended)) << ::testing::PrintToString(Told());
  EXPECT_FALSE(Holds(Told(), L"check if server is online"));

  // Logged on again (the read of the entry to check out does), the status
  // of another entry is answered.
  m_logons = {{L"ann", L"pw"}};
  ASSERT_NO_FATAL_FAILURE(Take(c, 12));
  tcCheckout status;
  c.io.GetCheckoutStatus(c.Find(7), status);
  EXPECT_EQ(CHECKOUT_NONE, status.nStatus);

  Restart();
  m_logons.clear();
  tsCollectedWarnings::Warnings().clear();
  for (int i = 0; i < 2; ++i) {
    c.io.GetCheckoutStatus(c.Find(7), status);
    EXPECT_EQ(CHECKOUT_FAILED, status.nStatus);
  }
  EXPECT_EQ(1, TimesTold(ended)) << ::testing::PrintToString(Told());
}

}  // namespace
