#pragma once
// A served document on a loopback server with a free port, and a real HTTP
// client (Poco) to talk to it.
//
// The document: sections "A" (entries "apple" 12, "pear" 7, "plum") and "B"
// (entry "berry"); an entry element with a "Status" attribute; users "ann"
// and "bob" (password "pw"), user management on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>

#include "support/LoopbackServer.h"
#include "support/TestSupport.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "common/PreferenceStore.h"
#include "common/Privileges.h"
#include "network/DocServer.h"
#include "network/RpcEnvelope.h"
#include "network/ServerManagement.h"
#include "network/ServerSettings.h"

// The server's services as the test sets them: an unset one answers "no".
class tcDocServerServicesDouble : public tiDocServerServices {
 public:
  const char* ImplementationName() const override { return "test"; }
  bool CheckUserPrivilege(const tcUser* user, int privilege, const tcDocument* doc) override {
    return checkUserPrivilege && checkUserPrivilege(user, privilege, doc);
  }
  bool HasAttrPrivileges(const tcDocument*, uint32_t element, uint32_t attribute, int right) override {
    return hasAttrPrivileges && hasAttrPrivileges(element, attribute, right);
  }
  bool CheckUserAttrPrivilege(const tcUser* user, uint32_t element, uint32_t attribute, int right,
                              const tcDocument* doc) override {
    return checkUserAttrPrivilege && checkUserAttrPrivilege(user, element, attribute, right, doc);
  }
  using tiDocServerServices::SaveDocument;
  bool SaveDocument(const tcPlovServer& server, tcDocument* doc, std::set<uint32_t>& refused,
                    std::vector<tcUnattendedReporter::tsReport>& told, bool&) override {
    if (saveWholeDocument)
      return SaveReporting(server, doc, refused, told,
                           [this, doc](std::set<uint32_t>& left) { return saveWholeDocument(doc, left); });
    return saveDocument && saveDocument();
  }
  bool SaveStoredEntries(tcPlovServer& server, tcDocument* doc, const std::set<uint32_t>& ids,
                         const std::wstring& sessionID, uint32_t client, std::set<uint32_t>& refused,
                         std::vector<tcUnattendedReporter::tsReport>& told, bool&) override {
    // The job holds copies of the request's values: it may run on after
    // the request's wait for it gave up.
    return SaveReporting(server, doc, refused, told,
                         [this, server = &server, doc, ids, sessionID, client](std::set<uint32_t>& left) {
                           if (saveClientsEntries) return saveClientsEntries(*server, doc, ids, sessionID, client, left);
                           if (saveStoredEntriesOf) return saveStoredEntriesOf(ids, client, left);
                           return saveStoredEntries ? saveStoredEntries(ids) : SaveDocument(*server, doc);
                         });
  }
  // The save of what a client stored, with what it left unstored in
  // refused and what it reported in told: where onWindowThread is set, run
  // by it as the program runs it (on the window's thread, its reporter
  // handed to the IO there for the save alone, both held by the job, which
  // may outlive the wait for it; read only where it ended within the
  // wait); else on the request's thread.
  bool SaveReporting(const tcPlovServer& server, tcDocument* doc, std::set<uint32_t>& refused,
                     std::vector<tcUnattendedReporter::tsReport>& told,
                     std::function<bool(std::set<uint32_t>&)> save) {
    if (!onWindowThread) return tSaveReportingTo(tDocumentIO(doc), told, [&] { return save(refused); });
    auto reporter = std::make_shared<tcUnattendedReporter>();
    auto left = std::make_shared<std::set<uint32_t>>();
    const std::optional<bool> saved = onWindowThread(server, doc, [doc, reporter, left, save = std::move(save)] {
      const tcScopedReporter scope(tDocumentIO(doc), reporter.get());
      return save(*left);
    });
    if (saved) {
      refused = *left;
      told = reporter->Reports();
    }
    return saved.value_or(false);
  }
  // A read request's read of the users again: where onWindowThread is set,
  // run by it (on the window's thread, as the program runs it); else on
  // the request's thread, its events held, as without windows.
  bool TakeUsersChanges(const tcPlovServer& server, tcDocument* doc) override {
    ++usersReads;
    if (!onWindowThread) return tiDocServerServices::TakeUsersChanges(server, doc);
    return onWindowThread(server, doc, [doc] { return tTakeUsersChanges(tDocumentIO(doc)); }).value_or(false);
  }
  // How often a request had the users read again.
  std::atomic<int> usersReads{0};
  void EntryChanged(uint32_t id) override {
    std::lock_guard<std::mutex> guard(changedMutex);
    changed.insert(id);
  }
  // The entries the windows were told of as changed.
  std::set<uint32_t> Changed() {
    std::lock_guard<std::mutex> guard(changedMutex);
    return changed;
  }
  bool RenderEntry(std::string& html, const tcEntry* entry, std::vector<tsHighlight>* highlights,
                   const tcNodeConditionSet* masks, bool expandTildes, const tcStyles* styles,
                   const std::vector<const tcAttribute*>& leaveOut) override {
    LeaveOut() = leaveOut;
    return renderEntry && renderEntry(html, entry, highlights, masks, expandTildes, styles);
  }
  std::function<bool(const tcUser*, int, const tcDocument*)> checkUserPrivilege;
  std::function<bool(uint32_t, uint32_t, int)> hasAttrPrivileges;
  std::function<bool(const tcUser*, uint32_t, uint32_t, int, const tcDocument*)> checkUserAttrPrivilege;
  std::function<bool()> saveDocument;
  // Where set, in place of saveDocument: the save of the whole document,
  // with what it left unstored.
  std::function<bool(tcDocument*, std::set<uint32_t>&)> saveWholeDocument;
  // Where set, a client's stored entries are saved so (else as the main
  // window's save).
  std::function<bool(const std::set<uint32_t>&)> saveStoredEntries;
  // Where set, so, with the client's user ID and what the store refused
  // him (as the program's database save of them).
  std::function<bool(const std::set<uint32_t>&, uint32_t, std::set<uint32_t>&)> saveStoredEntriesOf;
  // Where set, before saveStoredEntriesOf: the same with the server, the
  // document and the session of the request.
  std::function<bool(tcPlovServer&, tcDocument*, const std::set<uint32_t>&, const std::wstring&, uint32_t,
                     std::set<uint32_t>&)>
      saveClientsEntries;
  std::function<bool(std::string&, const tcEntry*, std::vector<tsHighlight>*, const tcNodeConditionSet*, bool,
                     const tcStyles*)>
      renderEntry;
  // Where set, runs each save of a client's store, and each read of the
  // users again a request asks for (nullopt: given up).
  std::function<std::optional<bool>(const tcPlovServer&, const tcDocument*, const std::function<bool()>&)>
      onWindowThread;
  // The entries the server told its window it moved in their sections.
  std::mutex changedMutex;
  std::set<uint32_t> changed;
  // The fields the rendering under way on this thread is to leave out (the
  // server renders on several threads at once).
  static std::vector<const tcAttribute*>& LeaveOut() {
    static thread_local std::vector<const tcAttribute*> fields;
    return fields;
  }
};

// What the calling thread does while it waits for a server's answer where
// it plays the window's thread (set for it alone): the jobs the server
// hands to that thread run there meanwhile, as the window's thread runs
// them while it waits for its own server's answer. Unset: it just waits.
inline std::function<void()>& tWindowThreadPump() {
  static thread_local std::function<void()> pump;
  return pump;
}
// Runs call, bounded by its own time-out: on this thread, or, where this
// thread plays the window's (tWindowThreadPump), on a thread of its own
// while this one runs the jobs handed to it.
inline void tWhileWindowWaits(const std::function<void()>& call) {
  const std::function<void()> pump = tWindowThreadPump();
  if (!pump) return call();
  std::atomic<bool> done{false};
  std::exception_ptr failed;
  std::thread waiting([&] {
    try {
      call();
    } catch (...) {
      failed = std::current_exception();
    }
    done = true;
  });
  while (!done) {
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  waiting.join();
  if (failed) std::rethrow_exception(failed);
}

struct tsHttpReply {
  int status = 0;
  std::string body;
  std::string contentType;
};

// One request on a fresh connection, with the header fields given; waits
// at most 30 s.
inline tsHttpReply tHttp(int port, const std::string& method, const std::string& target,
                         const std::string& body = std::string(),
                         const std::vector<std::pair<std::string, std::string>>& headers = {}) {
  tsHttpReply r;
  tWhileWindowWaits([&] {
    Poco::Net::HTTPClientSession session("127.0.0.1", (Poco::UInt16)port);
    session.setTimeout(Poco::Timespan(30, 0));
    Poco::Net::HTTPRequest req(method, target, Poco::Net::HTTPMessage::HTTP_1_1);
    for (const auto& h : headers) req.set(h.first, h.second);
    if (method == Poco::Net::HTTPRequest::HTTP_POST) {
      req.setContentLength((std::streamsize)body.size());
      req.setContentType("application/json");
      session.sendRequest(req) << body;
    } else {
      session.sendRequest(req);
    }
    Poco::Net::HTTPResponse resp;
    std::istream& in = session.receiveResponse(resp);
    Poco::StreamCopier::copyToString(in, r.body);
    r.status = (int)resp.getStatus();
    r.contentType = resp.getContentType();
  });
  return r;
}

// The request a stand-in server (tcLoopbackServer) got, as this server on
// port answers it, the session's header passed on: a server that answers
// like this one but for the calls a test answers itself.
inline tsHttpReply tForwardRequest(int port, const std::string& method, const std::string& target,
                                   const std::string& headers, const std::string& body) {
  std::vector<std::pair<std::string, std::string>> passed;
  const std::string session = "X-Nomyra-Session: ";
  const size_t at = headers.find(session);
  if (at != std::string::npos) {
    const size_t from = at + session.size();
    passed.emplace_back("X-Nomyra-Session", headers.substr(from, headers.find("\r\n", from) - from));
  }
  return tHttp(port, method, target, body, passed);
}

// A stand-in for the server on port that answers as it does but says
// neither in its status ("doctype") nor with the document
// ("InterchangeForm") what kind of document it serves, as a server of an
// older version or another maker's may.
inline std::unique_ptr<tcLoopbackServer> tServerSilentOnItsKind(int port) {
  return std::make_unique<tcLoopbackServer>([port](const tsHttpRequest& r) {
    tsHttpReply real = tForwardRequest(port, r.method, r.target, r.headers, r.body);
    tcPTree tree;
    if (tReadParamJSONUtf8(real.body, tree) && tree.find(L"result") != tree.not_found()) {
      tcPTree& result = tree.get_child(L"result");
      if (r.target.find("/ServerStatus/") != std::string::npos) result.erase(L"doctype");
      if (r.target.find("/io.GetDocumentConstructionData/") != std::string::npos) result.erase(L"InterchangeForm");
      tWriteReplyJSON(tree, real.body);
    }
    return tcLoopbackServer::Answer(real.status, real.body, "application/json");
  });
}

// A stand-in for the server on port that answers as it does but for the
// methods given, which it answers as unknown, as a server of the version
// before them does.
inline std::unique_ptr<tcLoopbackServer> tServerWithout(int port, std::vector<std::string> methods) {
  return std::make_unique<tcLoopbackServer>([port, methods](const tsHttpRequest& r) {
    for (const std::string& m : methods)
      if (r.target.find("/" + m + "/") != std::string::npos)
        return tcLoopbackServer::Answer(
            200, "{\"result\":\"\",\"error\":{\"ErrorInfo\":\"Unknown method\"},\"id\":\"unused\"}",
            "application/json");
    const tsHttpReply real = tForwardRequest(port, r.method, r.target, r.headers, r.body);
    return tcLoopbackServer::Answer(real.status, real.body, "application/json");
  });
}

// "%XX" for everything but unreserved characters.
inline std::string tEscapeForPath(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += (char)c;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

class tcServerTest : public ::testing::Test {
 protected:
  // The server's services (the main window's save counts in m_saves).
  std::shared_ptr<tcDocServerServicesDouble> serverServices;
  void SetUp() override {
    setenv("NOMYRA_USER_DATA_DIR", (m_dir.path() + "/").c_str(), 1);
    tSetPreferenceStore(&m_store);
    m_store.SetProperty(1, L"/Server/Network", L"Port", L"0");
    BuildDocument();
    tServerManagerInit();
    m_saves = 0;
    serverServices = std::make_shared<tcDocServerServicesDouble>();
    serverServices->saveDocument = [this] {
      ++m_saves;
      return true;
    };
    // Field rights as the program decides them (the users' own).
    serverServices->checkUserAttrPrivilege = tCheckUserAttrPrivilege;
    tInstallService<tiDocServerServices>(serverServices);
    ASSERT_TRUE(tStartPlovServer(false, &m_doc));
    m_port = tDocServerPort();
    ASSERT_GT(m_port, 0);
  }
  void TearDown() override {
    tStopPlovServer();
    tClearCommandLineServerSettings();
    tInstallNamedService(tiDocServerServices::kServiceName, nullptr);
    tSetPreferenceStore(nullptr);
  }

  virtual void BuildDocument() {
    if (m_termStructure)
      m_doc.CreateEmptyTermDTD();  // its entry element is "Entry"
    else
      m_doc.CreateEmptyPlovDTD();
    m_doc.CreateDoc(L"served");
    tcDTD* dtd = m_doc.GetDTD();
    m_entryElement = dtd->GetElementByID(4);
    m_status = m_entryElement->AddAttribute(L"Status", ATTR_CDATA);
    m_secA = m_doc.GetDictionary()->AddLanguage(L"A");
    m_secB = m_doc.GetDictionary()->AddLanguage(L"B");
    Entry(m_secA, L"apple", 12);
    Entry(m_secA, L"pear", 7);
    Entry(m_secA, L"plum");
    Entry(m_secB, L"berry");
    tcUserManager* users = m_doc.GetUserManager();
    m_ann = users->AddUser(L"ann", L"pw");
    m_bob = users->AddUser(L"bob", L"pw");
    users->SetEnabled(true);
  }

  tcEntry* Entry(tcLanguage* s, const wchar_t* headword, uint32_t id = 0) {
    tcEntry* e = static_cast<tcEntry*>(id ? m_doc.AllocateElementWithID(m_entryElement, id)
                                          : m_doc.AllocateElementByID(4));
    e->SetLemmaSign(headword);
    s->InsertEntry(e);
    return e;
  }

  // A termbase's "Term" element with its "Text" field, a term field of the
  // entry labels, and for each entry of ids a term of its headword (as the
  // importers store a concept: its first term is its headword).
  tcAttribute* AddTermsOfHeadwords(std::initializer_list<uint32_t> ids) {
    tcDTD* dtd = m_doc.GetDTD();
    tcElement* term = dtd->AddElement(L"Term");
    tcAttribute* text = term->AddAttribute(L"Text", ATTR_CDATA);
    m_entryElement->AddChildElement(term, CHILD_ZEROORMORE);
    dtd->FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(term->GetID(), text->GetID()));
    for (uint32_t id : ids) {
      tcEntry* e = static_cast<tcEntry*>(m_doc.FindNodeInTree(id));
      tcNode* t = m_doc.AllocateElement(term);
      t->SetAttributeDeprecatedByString(text, e->GetLemmaSignL());
      e->AddChildLast(t);
    }
    return text;
  }

  tsHttpReply Get(const std::string& target) { return tHttp(m_port, "GET", target); }
  tsHttpReply Post(const std::string& target, const std::string& body) { return tHttp(m_port, "POST", target, body); }

  // A JSON-RPC call (GET, parameters escaped into the path); the reply tree.
  tcPTree Rpc(const std::string& method, const std::string& json = "{}", int* status = nullptr) {
    tsHttpReply r = Get("/jsonrpc/" + method + "/" + tEscapeForPath(json));
    if (status) *status = r.status;
    tcPTree t;
    EXPECT_TRUE(tReadParamJSON(tFromUTF8(r.body), t)) << r.body;
    return t;
  }
  // The "result" of a call.
  tcPTree Result(const std::string& method, const std::string& json = "{}") {
    tcPTree t = Rpc(method, json);
    auto it = t.find(L"result");
    return it == t.not_found() ? tcPTree() : it->second;
  }
  // A JSON-RPC call with the parameters as the POST body.
  tcPTree PostRpc(const std::string& method, const std::string& json, int* status = nullptr) {
    tsHttpReply r = Post("/jsonrpc/" + method + "/", json);
    if (status) *status = r.status;
    tcPTree t;
    EXPECT_TRUE(tReadParamJSON(tFromUTF8(r.body), t)) << r.body;
    return t;
  }
  // Logons go by POST only.
  tcPTree AuthResult(const std::string& user, const std::string& password) {
    tcPTree t = PostRpc("Auth", "{\"username\":\"" + user + "\",\"password\":\"" + password + "\"}");
    auto it = t.find(L"result");
    return it == t.not_found() ? tcPTree() : it->second;
  }
  std::string Logon(const std::string& user) {
    return tToUTF8(AuthResult(user, "pw").get<std::wstring>(L"authsessionid", L""));
  }

  bool m_termStructure = false;
  testsupport::TempDir m_dir;
  tcProperties m_store;
  tcDocument m_doc;
  tcElement* m_entryElement = nullptr;
  tcAttribute* m_status = nullptr;
  tcLanguage *m_secA = nullptr, *m_secB = nullptr;
  tcUser *m_ann = nullptr, *m_bob = nullptr;
  int m_port = 0;
  std::atomic<int> m_saves{0};
};
