#pragma once
// A database document served by the document server, opened at the
// server's window as anna through the database IO and its check-out
// controller, with the program's own client IO beside it and the
// database as another program instance reads it: the fixture of the
// tests of a served database (the product's: SQLite, PostgreSQL, MariaDB).
#include "network/ServerFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>

#include "app/main/ServerWiring.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/NodeStream.h"
#include "network/ClientIO.h"
#include "network/ServerManagement.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/MariaDbSuite.h"
#include "storage/ODBC.h"
#include "storage/PgServer.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"

namespace served_db {

using namespace dbtest;

// Another program instance on the database, bob logged on: the document
// opened and loaded (loaded 0).
struct tsInstance {
  tcDocument doc;
  tcODBC io;
  int loaded = -1;
  explicit tsInstance(const std::wstring& ds) {
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"bob", L"pw");
    if (io.OpenDatasource(ds) != 1) return;
    int step = 0;
    do loaded = io.LoadDictionary(step);
    while (loaded > 0);
  }
  ~tsInstance() { io.DetachDoc(); }
};

// The database IO with a look into its loads: beforeLoad runs as each
// load of an entry begins, on the loading thread, and a false from it
// fails that load (as a database that could not give the rows would);
// where unmarked holds for the entry, its load answers that it succeeded
// and leaves it unloaded (as the load of an entry kept from loading does).
class tcWatchedODBC : public tcODBC {
 public:
  bool LoadEntry(tcNode* entry, bool& invalidated, bool checkUpToDate = true) override {
    if (beforeLoad && !beforeLoad(entry)) {
      invalidated = false;
      return false;
    }
    if (unmarked && unmarked(entry)) {
      invalidated = false;
      return true;
    }
    return tcODBC::LoadEntry(entry, invalidated, checkUpToDate);
  }
  std::function<bool(tcNode*)> unmarked;
  // The check-out's whole status may read the store: counted where asked
  // on another thread than the one that made the IO (a request's).
  void GetCheckoutStatus(tcNode* node, tcCheckout& status) override {
    if (std::this_thread::get_id() != m_Made) ++statusReadsElsewhere;
    tcODBC::GetCheckoutStatus(node, status);
  }
  std::function<bool(tcNode*)> beforeLoad;
  std::atomic<int> statusReadsElsewhere{0};

 private:
  const std::thread::id m_Made = std::this_thread::get_id();
};

// The program's client IO, which logs on as the version before did where
// announcesErrorTexts is off: without saying that it reads the error
// nodes' texts (the one thing its logon sent apart from that version's);
// and which, where asksOrders is off, never asks for the attribute orders
// on a load or a save, as that version did not.
class tcServedClientIO : public tcClientIO {
 public:
  // Shared with the transport, which the client IO's own end still uses
  // (its logoff) once this part of it is gone.
  struct tsLogonForm {
    bool announcesErrorTexts = true;
    // The logons sent without it.
    int logonsOfBefore = 0;
    bool asksOrders = true;
    // The requests sent without asking for the orders.
    int requestsWithoutOrders = 0;
  };
  const std::shared_ptr<tsLogonForm> form = std::make_shared<tsLogonForm>();

 protected:
  class tcTransport : public tcClientInterfaceHTTPClientCURL {
   public:
    tcTransport(const std::wstring& base, std::shared_ptr<tsLogonForm> form)
        : tcClientInterfaceHTTPClientCURL(base), m_pForm(std::move(form)) {}
    // The server's jobs for the window's thread run while it waits (the
    // test's thread plays it, tWindowThreadPump).
    bool SendRequestToServer(const std::wstring& url, std::string& reply) override {
      bool sent = false;
      tWhileWindowWaits([&] {
        sent = tcClientInterfaceHTTPClientCURL::SendRequestToServer(tFromUTF8(AsBefore(tToUTF8(url))), reply);
      });
      return sent;
    }
    bool PostRequestToServer(const std::wstring& url, const std::string& body, std::string& reply) override {
      bool sent = false;
      tWhileWindowWaits([&] { sent = tcClientInterfaceHTTPClientCURL::PostRequestToServer(url, AsBefore(body), reply); });
      return sent;
    }

   private:
    std::string AsBefore(std::string request) {
      static const std::string announced = tURLEscape(std::string(",\"ErrorTexts\":\"true\""));
      static const std::string orders = tURLEscape(std::string(",\"AttributeOrders\":\"true\""));
      if (const size_t at = request.find(orders); !m_pForm->asksOrders && at != std::string::npos) {
        ++m_pForm->requestsWithoutOrders;
        request.erase(at, orders.size());
      }
      const size_t at = request.find(announced);
      if (m_pForm->announcesErrorTexts || at == std::string::npos) return request;
      ++m_pForm->logonsOfBefore;
      return request.erase(at, announced.size());
    }
    const std::shared_ptr<tsLogonForm> m_pForm;
  };
  tcClientInterface* MakeInterface(const std::wstring& datasource) override {
    return new tcTransport(datasource, form);
  }
};

// A client of the server as the program has it (its own client IO and
// document), with what its user was told.
struct tsServedClient {
  tcDocument doc;
  tcServedClientIO io;
  tcTestReporter told;
  tsServedClient() { io.AttachDoc(&doc); }
  ~tsServedClient() {
    io.SetReporter(nullptr);
    io.DetachDoc();
  }
  // Its save, with what its user was told (a line each) in heard: whether
  // it stored all.
  bool SaveHearing(std::wstring& heard) {
    io.SetReporter(&told);
    std::vector<tcEntry*> saved;
    const bool all = io.Save(saved) == 1;
    io.SetReporter(nullptr);
    for (const auto& report : told.Reports()) heard += report.text + L"\n";
    return all;
  }
  // Its copy of the entry, the note of its first sense set and the entry
  // marked changed, saved: whether it was told the entry was saved, and
  // (told) what its reporter heard.
  bool SaveNote(tcEntry* entry, const wchar_t* note, std::wstring& heard) {
    entry->GetChild(0)->SetAttributeSByID(3, note);
    entry->SetChanged(true, true);
    io.SetReporter(&told);
    std::vector<tcEntry*> saved;
    io.Save(saved);
    io.SetReporter(nullptr);
    for (const auto& report : told.Reports()) heard += report.text + L"\n";
    return std::find(saved.begin(), saved.end(), entry) != saved.end();
  }
};

// Serves the fixture's database document (Source(), the product's), opened
// as anna (the user at the server's main window) through the database IO
// with its check-out controller, as the main window has it. The test's
// thread is the window's: what a client stores is saved there, handed over
// as the program hands it (tRunOnWindowThread) and run while the test waits
// for an answer of the server.
class tcServedDatabaseFixture : public tcServerTest {
 protected:
  virtual std::wstring Source() = 0;
  // Skips (or fails) the test when the product is not there.
  virtual void CheckProduct() {}
  void SetUp() override {
    CheckProduct();
    if (IsSkipped() || HasFailure()) return;
    m_bServed = true;
    tcServerTest::SetUp();
    if (HasFatalFailure() || !m_bOpened) return;
    serverServices->checkUserPrivilege = [](const tcUser* u, int p, const tcDocument*) {
      return u && u->HasPrivilege(p);
    };
    serverServices->hasAttrPrivileges = [](uint32_t, uint32_t, int) { return true; };
    // Requests ask whether the users changed by a clock that stands still
    // unless a test moves it (m_usersMarkMs): the server reads them again
    // at a request only where the test says so.
    tDocServerLogic()->m_UsersMarkNow = [this] {
      return std::chrono::steady_clock::time_point(std::chrono::milliseconds(m_usersMarkMs.load()));
    };
    tApp()->AppSetIO(&m_io);
    m_controller = std::make_unique<tcCheckoutControllerIO>(&m_doc, &m_io);
    m_controller->SetAutoCheckout(true);
    // What a client stored is saved as the program saves it: the entries
    // alone, on the window's thread, which the test's thread plays: the
    // server hands the save to it, and it runs it while it waits for an
    // answer of the server.
    tWindowThreadPump() = [] {
      if (wxTheApp) wxTheApp->ProcessPendingEvents();
    };
    serverServices->onWindowThread = [this, window = std::this_thread::get_id()](
                                         const tcPlovServer& server, const tcDocument* doc,
                                         const std::function<bool()>& save) {
      return tRunOnWindowThread(server, doc, [this, window, save] {
        if (std::this_thread::get_id() != window) ++m_savesElsewhere;
        return save();
      });
    };
    serverServices->saveClientsEntries = [](tcPlovServer& server, tcDocument* doc, const std::set<uint32_t>& ids,
                                            const std::wstring& sessionID, uint32_t client,
                                            std::set<uint32_t>& refused) {
      return tSaveServedClientsEntries(server, doc, ids, client, sessionID, refused) == 0;
    };
  }
  void TearDown() override {
    if (!m_bServed) return;
    tcServerTest::TearDown();
    tWindowThreadPump() = nullptr;
    EXPECT_EQ(0, m_savesElsewhere.load())
        << "a client's save, or a read of the users a request asked for, ran on another thread than the window's";
    tApp()->AppSetIO(nullptr);
    m_controller.reset();
    m_io.DetachDoc();
  }
  // What a test stores in the fixture's database before the window opens it.
  virtual void BeforeOpening() {}
  void BuildDocument() override {
    ASSERT_NO_FATAL_FAILURE(WriteFixture(Source()));
    ASSERT_NO_FATAL_FAILURE(BeforeOpening());
    m_io.AttachDoc(&m_doc);
    m_io.SetAuthCredentials(L"anna", L"secret");
    ASSERT_EQ(1, m_io.OpenDatasource(Source()));
    int step = 0, loaded;
    do loaded = m_io.LoadDictionary(step);
    while (loaded > 0);
    ASSERT_EQ(0, loaded);
    m_bOpened = true;
  }
  std::string With(const std::string& sid, const std::string& rest) {
    return "{\"authsessionid\":\"" + sid + "\"" + (rest.empty() ? "" : "," + rest) + "}";
  }
  tcEntry* EntryOf(uint32_t id) { return static_cast<tcEntry*>(m_doc.FindNodeInTree(id)); }

  // The client logs on to the server as user (password "pw") and loads
  // the document, then its copy of the entry id, which it checks out; the
  // copy (null on failure, the test failed).
  tcEntry* OpenClientHolding(tsServedClient& client, const wchar_t* user, uint32_t id) {
    const std::wstring name = user;
    doubles.messages->logonAnswer = [name](const std::wstring&, std::wstring& u, std::wstring& password) {
      u = name;
      password = L"pw";
      return true;
    };
    EXPECT_EQ(1, client.io.OpenDatasource(L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/"));
    int percent = 0;
    EXPECT_EQ(0, client.io.LoadDictionary(percent));
    auto* entry = static_cast<tcEntry*>(client.doc.FindNodeInTree(id));
    bool invalidated = false;
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    const bool held = entry && client.io.LoadEntry(entry, invalidated) && client.io.RequestCheckout(entry, status, changed);
    EXPECT_TRUE(held) << "the client's copy of " << id << " not loaded and checked out";
    return held ? entry : nullptr;
  }

  // The window's user changes the first sense's note of entry id in
  // memory (the window holds no check-out of it); then anna's program
  // session of her own checks it out, changes the note too and saves it:
  // the next poll finds the window's change taken over elsewhere.
  void ChangedHereAndElsewhere(uint32_t id) {
    bool invalidated = false;
    ASSERT_TRUE(m_io.LoadEntry(EntryOf(id), invalidated));
    EntryOf(id)->GetChild(0)->SetAttributeSByID(3, L"the window's typing");
    EntryOf(id)->SetChanged(true, false);
    m_doc.SetDirty();
    tsUserSession anna(Source(), L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    tcEntry* hers = anna.Entry(id);
    ASSERT_TRUE(hers && anna.io.LoadEntry(hers, invalidated));
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(anna.io.RequestCheckout(hers, status, changed));
    hers->GetChild(0)->SetAttributeSByID(3, L"anna's elsewhere");
    hers->SetChanged(true, true);
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, anna.io.Save(saved));
  }

  ScopedSettings settings;
  tcServiceDoubles doubles;
  tcWatchedODBC m_io;
  std::unique_ptr<tcCheckoutControllerIO> m_controller;
  bool m_bOpened = false, m_bServed = false;
  std::atomic<int> m_savesElsewhere{0};
  std::atomic<int64_t> m_usersMarkMs{0};
};

// While it lives, the program's messages (the window's user's) are
// recorded: Heard() joins those shown, a line each, once the ones posted
// to the window's thread are delivered.
class tcWindowsMessages {
 public:
  tcWindowsMessages() : m_Scope(WithRecorder(m_Shown)) {}
  std::wstring Heard() {
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    std::wstring heard;
    for (const auto& shown : m_Shown->shown) heard += shown.text + L"\n";
    return heard;
  }
  // Those shown so far, the ones posted to the window's thread left
  // waiting (what a request's own thread may ask while it runs).
  std::wstring ShownSoFar() const {
    std::wstring shown;
    for (const auto& one : m_Shown->shown) shown += one.text + L"\n";
    return shown;
  }

 private:
  static tsServices WithRecorder(const std::shared_ptr<tcRecordingMessages>& shown) {
    tsServices services = tInstalledServices();
    services.messages = shown;
    return services;
  }
  const std::shared_ptr<tcRecordingMessages> m_Shown = std::make_shared<tcRecordingMessages>();
  tcScopedServices m_Scope;
};

// The database as another program instance reads it: every entry's
// record, and the next node ID its counter hands out.
inline std::wstring StoredState(const std::wstring& source) {
  tsInstance other(source);
  if (other.loaded != 0) return L"(not opened)";
  std::wstring out;
  for (int s = 0; s < other.doc.GetNumSections(); ++s)
    for (int i = 0; i < other.doc.GetSection(s)->GetNumEntries(); ++i) {
      tcEntry* e = other.doc.GetSection(s)->GetEntry(i);
      bool invalidated = false;
      std::wstring hex;
      if (!other.io.LoadEntry(e, invalidated) || !tWriteNodeToHex(e, true, hex)) return L"(an entry not read)";
      out += std::to_wstring(e->GetID()) + L" " + hex + L"\n";
    }
  auto* ids = dynamic_cast<tcODBCwassigner*>(other.doc.GetIDAssigner());
  return out + L"next " + std::to_wstring(ids ? ids->NextIDInDatabase() : 0);
}

// The entries' records as another program instance reads them stored,
// without the node-ID counter (a client who may add entries may claim IDs
// of it with io.AssignIDs).
inline std::wstring StoredEntries(const std::wstring& source) {
  const std::wstring state = StoredState(source);
  return state.substr(0, state.rfind(L"next "));
}

// The fixture (Base, a tcServedDatabaseFixture with a static Prefix(), the
// test's tables) on each product: a SQLite file of the test's own, the
// suite's private PostgreSQL cluster, the suite's private MariaDB server.
template <class Base>
class tcOnSQLite : public Base {
 protected:
  void CheckProduct() override {
    if (!HaveSQLite(m_dbDir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  std::wstring Source() override {
    return L"Driver=SQLite3;Database=" + m_dbDir.wpath() + L"/served.sqlite|" + Base::Prefix();
  }
  testsupport::TempDir m_dbDir;
};

template <class Base>
class tcOnPostgreSQL : public Base {
 protected:
  static void SetUpTestSuite() { s_server = new PgServer; }
  static void TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
  }
  void CheckProduct() override { RequirePgCluster(*s_server); }
  std::wstring Source() override { return L"NomyraTest|" + Base::Prefix(); }
  inline static PgServer* s_server = nullptr;
};

template <class Base>
class tcOnMariaDb : public Base {
 protected:
  static void SetUpTestSuite() { s_server = new tsMariaDbServer; }
  static void TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
  }
  void CheckProduct() override {
    if (s_server->Absent()) NOMYRA_SKIP_WITHOUT("MariaDB (" + s_server->Why() + ")");
    ASSERT_TRUE(s_server->Running()) << s_server->Why();
  }
  std::wstring Source() override { return s_server->ConnectionString() + L"|" + Base::Prefix(); }
  inline static tsMariaDbServer* s_server = nullptr;
};

}  // namespace served_db
