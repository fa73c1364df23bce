// The document server from the main window: the settings dialog, the status
// bar text, a save requested by a client, the search page in a real
// browser (headless Chromium) showing hostile headwords inert, and requests
// that wait for the window's thread to wait for events.
#include "support/TestSupport.h"
#include "frame/ui/FrameTestFixture.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <wx/mstream.h>
#include <wx/statusbr.h>

#include "app/ControllerCommands.h"
#include "app/main/ServerWiring.h"
#include "app/main/WindowServices.h"
#include "app/main/WindowThreadGate.h"
#include "frame/AppServices.h"
#include "frame/ui/FrameCommands.h"
#include "common/Http.h"
#include "common/Modify.h"
#include "common/PreferenceStore.h"
#include "common/Reporters.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/misc/PluginRegistry.h"
#include "fendcore/log/Assert.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/work/Locks.h"
#include "network/ClientIO.h"
#include "network/DocServer.h"
#include "network/ServedGate.h"
#include "network/ServerManagement.h"
#include "section/ui/Section.h"
#include "network/RpcEnvelope.h"
#include "storage/ODBC.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/TestReporter.h"
#include "support/WxTestEnvironment.h"

namespace {

const auto* const g_envServerWindowsTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

std::string Fetch(int port, const std::string& target) {
  Poco::Net::HTTPClientSession session("127.0.0.1", (Poco::UInt16)port);
  session.setTimeout(Poco::Timespan(30, 0));
  Poco::Net::HTTPRequest req("GET", target, Poco::Net::HTTPMessage::HTTP_1_1);
  session.sendRequest(req);
  Poco::Net::HTTPResponse resp;
  std::string body;
  Poco::StreamCopier::copyToString(session.receiveResponse(resp), body);
  return body;
}

class ServerWindowsTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    tInstallServerServices(tFrameWindowHolding);
    tSetPreferenceStore(tOptions());
    tOptions()->SetProperty(1, L"/Server/Network", L"Port", L"0");
  }
  void TearDown() override {
    tShutDownServers();
    tSetPreferenceStore(nullptr);
    FrameTestFixture::TearDown();
  }
  // A second main window, made after the first, shown.
  static std::unique_ptr<CFrameWindow> SecondMainWindow() {
    std::unique_ptr<CFrameWindow> second(new CFrameWindow(*g_pIORegistry, "Nomyra", wxPoint(40, 40), wxSize(800, 560)));
    second->Show();
    return second;
  }
};

TEST_F(ServerWindowsTest, StartWithSettingsDialogShowsThePortInTheStatusBar) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
  // The real dialog, modal, answered once it has been photographed.
  uitest::ModalAnswers answers({[](wxDialog* d) {
    uitest::Screenshot(d, "server_settings_dialog");
    d->EndModal(wxID_OK);
  }});
  tsServices services = tInstalledServices();
  services.windows = tWindowServices().windows;  // the real settings window
  tcScopedServices windows(services);
  tApp()->SetNoUserInteraction(false);  // a user is there to answer
  tStartPlovServer(true, frame->Documents().Document());
  tApp()->SetNoUserInteraction(true);
  ASSERT_EQ(1u, answers.titles.size());
  EXPECT_EQ("Server settings", answers.titles[0]);
  ASSERT_TRUE(tServerRunning());
  frame->Status().UpdateStatusBar2();
  wxString text = frame->GetStatusBar()->GetStatusText(2);
  EXPECT_TRUE(text.EndsWith("Server Running (Port " + std::to_string(tDocServerPort()) + ")")) << text;
  // All of it shows, not cut short: the field holds the text, its margins
  // and, as the last field, the size grip (a square of the bar's height).
  wxStatusBar* bar = frame->GetStatusBar();
  wxRect field;
  ASSERT_TRUE(bar->GetFieldRect(2, field));
  EXPECT_GE(field.width, bar->GetTextExtent(text).x + 10 + bar->GetClientSize().y) << text;
  // A client's save reaches the main window's save on this (GUI) thread.
  EXPECT_TRUE(tService<tiDocServerServices>().SaveDocument(*tDocServerLogic(), frame->Documents().Document()));
}

TEST_F(ServerWindowsTest, BrowserShowsTheSearchPageWithHostileTextInert) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
  const std::wstring hostile = L"<img src=x onerror=\"document.title='pwned'\">";
  const std::string query = "serverprobe";
  {
    tcReadersWriterWriteLock lock(tApp()->GetCurrentDoc()->GetLock());
    tApp()->GetCurrentDoc()->GetDocumentRoot()->SetStoredValue(1, hostile);  // the document name the page shows
    tcEntry* e = static_cast<tcEntry*>(tApp()->GetCurrentDoc()->AllocateElementByID(4));
    e->SetLemmaSign(tFromUTF8(query));
    tApp()->GetCurrentDoc()->GetSection(0)->InsertEntry(e);
  }
  ASSERT_FALSE(query.empty());
  ASSERT_TRUE(tStartPlovServer(false, frame->Documents().Document()));
  frame->Status().UpdateStatusBar2();
  uitest::Screenshot(frame, "server_status_bar");
  const std::string base = "http://127.0.0.1:" + std::to_string(tDocServerPort());
  EXPECT_NE(std::string::npos, Fetch(tDocServerPort(), "/?q=" + query).find("Results in section: "));

  if (access("/usr/bin/chromium", X_OK) != 0) NOMYRA_SKIP_WITHOUT("chromium");
  testsupport::TempDir profile;
  // The browser runs on its own; this thread only waits for it (bounded).
  testsupport::ProgramOutput r = testsupport::RunProgramOutput(
      {"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
       "--user-data-dir=" + profile.path() + "/p", "--virtual-time-budget=3000", "--dump-dom",
       base + "/?q=" + query},
      120);
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("name=\"q\"")) << r.out;       // the form
  EXPECT_NE(std::string::npos, r.out.find("Results in section: ")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("&lt;img src=x")) << r.out;      // shown as text
  EXPECT_NE(std::string::npos, r.out.find("<title>Plov/Nomyra/Dorvik Web Server</title>")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("pwned</title>")) << r.out;
}

// Two main windows, each with a termbase of its own, the server started for
// the first one: what the second does with its documents leaves the
// server's clients with the first window's document and their sessions;
// once the first window's document closes, the server serves nothing, as
// with one window, and not the second window's document.
TEST_F(ServerWindowsTest, TheServerKeepsTheDocumentOfTheMainWindowItServes) {
  const auto addEntry = [](tcDocument* doc, const wchar_t* headword) {
    tcReadersWriterWriteLock lock(doc->GetLock());
    tcEntry* e = static_cast<tcEntry*>(doc->AllocateElementByID(4));
    e->SetLemmaSign(headword);
    doc->GetSection(0)->InsertEntry(e);
  };
  const auto copy = [&](const wchar_t* name) {
    const std::wstring path = m_dir.wpath() + L"/" + name;
    EXPECT_TRUE(wxCopyFile(wxString(sample), wxString(path)));
    return path;
  };
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* first = frame->Documents().Document();
  ASSERT_NE(nullptr, first);
  addEntry(first, L"onlyinfirst");
  ASSERT_TRUE(tStartPlovServer(false, first));
  tcPlovServer* server = tDocServerLogic();
  const int port = tDocServerPort();
  tcUserManager* users = first->GetUserManager();
  if (!users->FindUserByName(L"ann")) users->AddUser(L"ann", L"pw");
  server->m_CheckPassword = [](const std::wstring& p, const std::string&) { return p == L"pw"; };
  const std::wstring session = server->Auth(L"ann", L"pw", "127.0.0.1").m_sAuthSessionID;
  ASSERT_FALSE(session.empty());

  std::unique_ptr<CFrameWindow> second = SecondMainWindow();
  const auto closeSecond = [&] {
    if (tcDocument* doc = second->Documents().Document()) doc->ClearDirty();
    return second->Documents().TryCloseCurrentDocument();
  };
  const struct {
    const char* step;
    std::function<void()> take;
  } steps[] = {
      {"the second main window made", [] {}},
      {"a document opened in it",
       [&] {
         second->Documents().OpenDocument(copy(L"Second.nomyra"), true, true);
         ASSERT_NE(nullptr, second->Documents().Document());
         addEntry(second->Documents().Document(), L"onlyinsecond");
       }},
      {"its document closed", [&] { ASSERT_TRUE(closeSecond()); }},
      {"another opened in it",
       [&] {
         second->Documents().OpenDocument(copy(L"Third.nomyra"), true, true);
         ASSERT_NE(nullptr, second->Documents().Document());
         addEntry(second->Documents().Document(), L"onlyinsecond");
       }},
      {"the first made the main window again", [&] { frame->TakeOver(); }},
      {"the second made it again", [&] { second->TakeOver(); }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    ASSERT_NO_FATAL_FAILURE(s.take());
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(first, server->ServedDocument());
    // The page repeats the query: what it found is told by its count.
    const std::string found = Fetch(port, "/?q=onlyinfirst");
    EXPECT_NE(std::string::npos, found.find("Results in section: 1<")) << found;
    const std::string other = Fetch(port, "/?q=onlyinsecond");
    EXPECT_NE(std::string::npos, other.find("Results in section: 0<")) << other;
    EXPECT_NE(nullptr, server->CheckAuthSessionID(session)) << "the client's session ended";
  }

  // The first window's document closes while the second holds another.
  first->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_EQ(nullptr, server->ServedDocument());
  EXPECT_EQ(nullptr, server->CheckAuthSessionID(session));
  const struct {
    const char* step;
    std::function<void()> take;
  } after[] = {
      {"the second made the main window again", [&] { second->TakeOver(); }},
      {"the second's document closed", [&] { ASSERT_TRUE(closeSecond()); }},
      {"another opened in the second",
       [&] { second->Documents().OpenDocument(copy(L"Fourth.nomyra"), true, true); }},
  };
  for (const auto& s : after) {
    SCOPED_TRACE(s.step);
    ASSERT_NO_FATAL_FAILURE(s.take());
    EXPECT_EQ(nullptr, server->ServedDocument()) << "the server serves the second window's document unasked";
  }
  // The window it serves for opens another: that one is served, as with
  // one window.
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, frame->Documents().Document());
  EXPECT_EQ(frame->Documents().Document(), server->ServedDocument());
  ASSERT_TRUE(closeSecond());
  second.reset();
  frame->TakeOver();
  EXPECT_EQ(frame->Documents().Document(), server->ServedDocument());
}

// Started from a main window without a document, the server serves that
// window's next document, not that of a main window made after it (the
// one commands run for then).
TEST_F(ServerWindowsTest, TheServerStartedFromAWindowWithoutADocumentServesItsNextOne) {
  ASSERT_EQ(nullptr, frame->Documents().Document());
  tService<tiControllerWindows>().StartServer(false, tFrameCommandContext(*frame));
  ASSERT_TRUE(tServerRunning());
  tcPlovServer* server = tDocServerLogic();
  std::unique_ptr<CFrameWindow> second = SecondMainWindow();
  ASSERT_EQ(second.get(), tFrameWindow());
  const std::wstring copy = m_dir.wpath() + L"/Second.nomyra";
  ASSERT_TRUE(wxCopyFile(wxString(sample), wxString(copy)));
  second->Documents().OpenDocument(copy, true, true);
  ASSERT_NE(nullptr, second->Documents().Document());
  EXPECT_EQ(nullptr, server->ServedDocument()) << "the server serves the second window's document";
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, frame->Documents().Document());
  EXPECT_EQ(frame->Documents().Document(), server->ServedDocument());
  second->Documents().Document()->ClearDirty();
  ASSERT_TRUE(second->Documents().TryCloseCurrentDocument());
  second.reset();
  frame->TakeOver();
  EXPECT_EQ(frame->Documents().Document(), server->ServedDocument());
}

// The server a command starts serves the document of the main window whose
// context the command was handed, whichever main window the registry names
// as its host meanwhile (the other here, with no document).
TEST_F(ServerWindowsTest, TheServerACommandStartsServesTheDocumentOfItsOwnMainWindow) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* own = frame->Documents().Document();
  ASSERT_NE(nullptr, own);
  std::unique_ptr<CFrameWindow> second = SecondMainWindow();
  const tsCommand* start = tCommands().Find("quick.server.quick_start");
  ASSERT_NE(nullptr, start);
  ASSERT_TRUE(start->runIn);
  {
    tcCommandRegistry::tcHostScope elsewhere(tCommands(), second.get());
    start->runIn(tFrameCommandContext(*frame), 0);
  }
  ASSERT_TRUE(tServerRunning());
  EXPECT_EQ(own, tDocServerLogic()->ServedDocument()) << "it serves the other main window's (none)";
  second.reset();
}

// Serving a database hands its entries, through the window's session, to
// every client and guest the server lets in: it takes the right to export
// it, as a copy of it does. For bob, who may not export the sample
// database, Tools > Servers > Start zvServer and the quick settings' two
// starts are greyed; run anyway (by name, as a script runs them) they
// start nothing and tell him why. A server started while his window held
// no document serves nothing once he opens the database there, and he is
// told so. For anna (every right) each is offered and starts the server,
// which serves her database.
TEST_F(ServerWindowsTest, ServingADatabaseTakesTheRightToExportIt) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/served.sqlite|se_";
  ASSERT_NO_FATAL_FAILURE(WriteSampleDatabase(ds));
  ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_EXPORT}, false));
  const auto toolOffered = [this] {
    for (int i = 0; i < g_pPluginRegistry->GetNumPlugins(); ++i)
      if (const tcPlugin* p = g_pPluginRegistry->GetPlugin(i))
        if (p->GetName() == loc::Tr("TOOL_START_ZVSERVER")) return tToolPluginNeedsMet(*p, tFrameCommandState(*frame));
    ADD_FAILURE() << "no Start zvServer tool";
    return false;
  };
  const auto told = [this] {
    std::wstring all;
    for (const auto& m : services->messages->shown) all += m.text + L"\n";
    services->messages->shown.clear();
    return all;
  };
  const auto closeDocument = [this] {
    if (tcDocument* doc = frame->Documents().Document()) doc->ClearDirty();
    EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  };
  for (const bool mayExport : {false, true}) {
    SCOPED_TRACE(mayExport ? "anna, every right" : "bob, no right to export");
    const wchar_t* logon = mayExport ? L"anna:secret" : L"bob:pw";
    ASSERT_TRUE(OpenDatabaseWindow(frame, ds, logon));
    tcDocument* doc = frame->Documents().Document();
    ASSERT_NE(nullptr, doc);
    told();
    EXPECT_EQ(mayExport, toolOffered()) << "Tools > Servers > Start zvServer";
    for (const char* name : {"quick.server.start", "quick.server.quick_start"}) {
      const tsCommand* start = tCommands().Find(name);
      ASSERT_NE(nullptr, start);
      EXPECT_EQ(mayExport, tCommands().Enabled(*start)) << name;
    }
    const teCommandRun run = tCommands().Run("quick.server.quick_start");
    EXPECT_EQ(static_cast<int>(mayExport ? teCommandRun::Ran : teCommandRun::Refused), static_cast<int>(run));
    EXPECT_EQ(mayExport, tServerRunning());
    const std::wstring said = told();
    if (mayExport) {
      EXPECT_EQ(doc, tDocServerLogic() ? tDocServerLogic()->ServedDocument() : nullptr);
      EXPECT_EQ(L"", said);
    } else {
      EXPECT_NE(std::wstring::npos, said.find(loc::Tr("SERVER_NOT_STARTED_NO_EXPORT"))) << tToUTF8(said);
    }
    tStopPlovServer();
    // Started with no document, then handed his.
    closeDocument();
    ASSERT_EQ(nullptr, frame->Documents().Document());
    ASSERT_EQ(static_cast<int>(teCommandRun::Ran), static_cast<int>(tCommands().Run("quick.server.quick_start")));
    ASSERT_TRUE(tServerRunning());
    tcPlovServer* server = tDocServerLogic();
    ASSERT_TRUE(OpenDatabaseWindow(frame, ds, logon));
    doc = frame->Documents().Document();
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(mayExport ? doc : nullptr, server->ServedDocument());
    const std::wstring handed = told();
    EXPECT_EQ(mayExport, handed.find(loc::Tr("SERVER_SERVES_NO_DOCUMENT_NO_EXPORT")) == std::wstring::npos)
        << tToUTF8(handed);
    tStopPlovServer();
    closeDocument();
  }
}

// A server that no window started and that serves nothing is the main
// window's while there is one; among two main windows it serves neither's
// documents, whichever was made last, until one window is left.
TEST_F(ServerWindowsTest, AServerNoWindowStartedServesNoneOfTwoMainWindows) {
  ASSERT_EQ(nullptr, frame->Documents().Document());
  std::unique_ptr<CFrameWindow> second = SecondMainWindow();
  ASSERT_EQ(second.get(), tFrameWindow());
  ASSERT_TRUE(tStartPlovServer(false, nullptr));
  tcPlovServer* server = tDocServerLogic();
  const std::wstring copy = m_dir.wpath() + L"/Second.nomyra";
  ASSERT_TRUE(wxCopyFile(wxString(sample), wxString(copy)));
  second->Documents().OpenDocument(copy, true, true);
  ASSERT_NE(nullptr, second->Documents().Document());
  EXPECT_EQ(nullptr, server->ServedDocument()) << "the main window made last took the server";
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, frame->Documents().Document());
  EXPECT_EQ(nullptr, server->ServedDocument()) << "the first main window took the server";
  second->Documents().Document()->ClearDirty();
  ASSERT_TRUE(second->Documents().TryCloseCurrentDocument());
  EXPECT_EQ(nullptr, server->ServedDocument());
  second.reset();
  // One main window left: its next document is served.
  frame->Documents().Document()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, frame->Documents().Document());
  EXPECT_EQ(frame->Documents().Document(), server->ServedDocument());
}

// What the server's clients changed is told to the main window that holds
// the served document, found as the program hands it in, and to no other:
// a server serving none told the main window made last of the change of
// its own entry of that ID. Services handed no way to find the window say
// so as they are installed, and tell nobody.
TEST_F(ServerWindowsTest, ClientsChangesAreToldOnlyToTheMainWindowHoldingTheServedDocument) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* first = frame->Documents().Document();
  ASSERT_NE(nullptr, first);
  std::unique_ptr<CFrameWindow> second = SecondMainWindow();
  const std::wstring copy = m_dir.wpath() + L"/Second.nomyra";
  ASSERT_TRUE(wxCopyFile(wxString(sample), wxString(copy)));
  second->Documents().OpenDocument(copy, true, true);
  tcDocument* other = second->Documents().Document();
  ASSERT_NE(nullptr, other);
  ASSERT_EQ(second.get(), tFrameWindow());
  ASSERT_TRUE(tStartPlovServer(false, first));
  tcPlovServer* server = tDocServerLogic();
  const uint32_t id = first->GetSection(0)->GetEntry(0)->GetID();
  ASSERT_NE(nullptr, tServerFindEntry(other, id)) << "the copy has no entry of that ID";

  struct tsSeen : tcAssertHandler {
    std::vector<const tcNode*> told;
    int asserts = 0;
    void HandleAssert(const char*, int, const char*, const wchar_t*) override { ++asserts; }
    static void Told(tcEvent*, void* owner, void*, void* entry) {
      static_cast<tsSeen*>(owner)->told.push_back(static_cast<const tcNode*>(entry));
    }
  };
  const struct {
    const char* what;
    bool ownerHandedIn;
    tcDocument* served;
    tcDocument* toldIn;  // null: nobody is told
  } cases[] = {{"serving the first main window's document", true, first, first},
               {"serving none", true, nullptr, nullptr},
               {"no way to find the window handed in", false, first, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tsSeen seen;
    tcAssertHandler* const before = tcErrorHandlers::GetAssertHandler();
    tcErrorHandlers::RegisterAssertHandler(&seen);
    tInstallServerServices(c.ownerHandedIn ? tDocumentOwner(tFrameWindowHolding) : tDocumentOwner());
    tcErrorHandlers::RegisterAssertHandler(before);
    EXPECT_EQ(c.ownerHandedIn ? 0 : 1, seen.asserts) << "an unset window lookup was not reported";
    server->Serve(c.served);
    Evt_EntryChanged.AddHandler(&seen, &tsSeen::Told);
    tService<tiDocServerServices>().EntryChanged(id);
    Evt_EntryChanged.RemoveHandler(&seen);
    for (const tcNode* entry : seen.told)
      EXPECT_EQ(c.toldIn, tGetNodeDoc(entry)) << "told in the wrong main window's document";
    if (c.toldIn)
      EXPECT_EQ(1u, seen.told.size());
    else
      EXPECT_TRUE(seen.told.empty()) << "told in another main window's document";
  }
  tInstallServerServices(tFrameWindowHolding);
  server->Serve(first);
  other->ClearDirty();
  ASSERT_TRUE(second->Documents().TryCloseCurrentDocument());
  second.reset();
}

// The document's events the windows follow, each counted when it is
// triggered on another thread than the window's: a window handler would
// run there and touch its controls.
class tcOffThreadEvents {
 public:
  tcOffThreadEvents() {
    for (tcEvent* evt : Events()) evt->AddHandler(this, &tcOffThreadEvents::Handler);
  }
  ~tcOffThreadEvents() {
    for (tcEvent* evt : Events()) evt->RemoveHandler(this);
  }
  std::string Names() {
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_sNames;
  }

 private:
  static std::vector<tcEvent*> Events() {
    return {&Evt_NodeInserted,    &Evt_NodeRemoved,       &Evt_NodePostRemove,    &Evt_NodeDeleteFromDoc,
            &Evt_NodeModified,    &Evt_AttributeModified, &Evt_EntryChanged,      &Evt_EntryPreDelete,
            &Evt_LemmaInserted,   &Evt_LemmasInserted,    &Evt_LemmasResorted,    &Evt_LemmaHomNumChanged,
            &Evt_EntryBatch,      &Evt_DirtyStateChanged, &Evt_SelectEntry};
  }
  static void Handler(tcEvent* evt, void* owner, void*, void*) {
    if (wxIsMainThread()) return;
    auto* self = static_cast<tcOffThreadEvents*>(owner);
    std::lock_guard<std::mutex> guard(self->m_Mutex);
    if (self->m_sNames.find(evt->GetName()) == std::string::npos) self->m_sNames += std::string(evt->GetName()) + " ";
  }
  std::mutex m_Mutex;
  std::string m_sNames;
};

// The window's thread as the program has it: it holds the server's gate and
// lets requests in while its event loop waits. No event the windows follow
// is triggered on a request thread.
class ServedWindowThreadTest : public ServerWindowsTest {
 protected:
  void SetUp() override {
    ServerWindowsTest::SetUp();
    tInstallWindowThreadGate();
    m_offThread = std::make_unique<tcOffThreadEvents>();
  }
  void TearDown() override {
    EXPECT_EQ("", m_offThread->Names()) << "events triggered on a request thread";
    m_offThread.reset();
    // The server stops while the window still holds the gate.
    tShutDownServers();
    tRemoveWindowThreadGate();
    ServerWindowsTest::TearDown();
  }
  // A session of a user of every right, as a client's logon makes it.
  static std::wstring Logon(tcDocument* doc) {
    tcUserManager* users = doc->GetUserManager();
    if (!users->FindUserByName(L"ann")) users->AddUser(L"ann", L"pw");
    tDocServerLogic()->m_CheckPassword = [](const std::wstring& p, const std::string&) { return p == L"pw"; };
    return tDocServerLogic()->Auth(L"ann", L"pw", "127.0.0.1").m_sAuthSessionID;
  }
  // A request on a thread of its own, as the listener runs it, let in while
  // the window's event loop waits; false when it never ran.
  static bool Request(const std::function<void()>& run) {
    std::atomic<bool> done{false};
    std::thread request([&] {
      tcServedGateRequest gate;
      run();
      done = true;
    });
    const bool ran = RunLoopUntil([&] { return done.load(); });
    if (!ran) tRemoveWindowThreadGate();  // lets it finish
    request.join();
    return ran;
  }
  // The record a client sends for the node (its whole subtree).
  static std::vector<uint8_t> Record(const tcNode* node) {
    wxMemoryOutputStream out;
    EXPECT_TRUE(tWriteNodeWithOrders(out, node, true));
    std::vector<uint8_t> bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
  }
  // The rows of the list that show the entry.
  static std::vector<int> RowsOf(const tcSectionList& list, const tcEntry* entry) {
    std::vector<int> rows;
    for (int i = 0; i < list.NumRows(); ++i)
      if (list.RowEntry(i) == entry) rows.push_back(i);
    return rows;
  }
  // The sample termbase open in the window: its first section's window.
  CSection* OpenSample() {
    frame->Documents().OpenDocument(sample, true, true);
    return tApp()->GetCurrentDoc() ? dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0)) : nullptr;
  }
  // The sample open in the window and served by this process's server,
  // the window's thread holding the gate.
  void ServeSample(tcDocument*& doc) {
    frame->Documents().OpenDocument(sample, true, true);
    doc = frame->Documents().Document();
    ASSERT_NE(nullptr, doc);
    ASSERT_TRUE(tStartPlovServer(false, doc));
    ASSERT_TRUE(tServedGateHeldByThisThread());
  }
  // The sample termbase written into a new SQLite database (ds: the test's
  // folder, its tables named with prefix), open in the window as anna and
  // served by this process's server; skipped without the driver.
  void ServeSampleDatabase(const testsupport::TempDir& dir, const wchar_t* prefix, std::wstring& ds,
                           tcDocument*& doc) {
    if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/served.sqlite|" + prefix;
    ASSERT_TRUE(OpenSampleDatabase(frame, ds, L"anna:secret"));
    doc = frame->Documents().Document();
    ASSERT_NE(nullptr, doc);
    ASSERT_TRUE(tStartPlovServer(false, doc));
  }
  // The entry's record as another session on the database (bob's) reads
  // it: "" where that has no such entry, a text in brackets where it could
  // not be read.
  // The client's (user's) save of ids from a request thread, the wait's
  // limit 200 ms, the save held up once begun until it was answered (its
  // outcome then not known; at most ten seconds): what it answered.
  static void SaveOutlivingItsWait(tcDocument* doc, const std::set<uint32_t>& ids, const wchar_t* user,
                                   int& saved, std::set<uint32_t>& refused, std::wstring& why,
                                   const std::function<void()>& meanwhile = nullptr) {
    const tcUser* client = doc->GetUserManager()->FindUserByName(user);
    ASSERT_NE(nullptr, client);
    std::atomic<int> result{-1};
    ASSERT_NO_FATAL_FAILURE(RequestOutlivingItsSave(
        [&] { result = tDocServerLogic()->SaveStored(ids, L"", client->GetID(), &refused, &why) ? 1 : 0; },
        meanwhile));
    saved = result.load();
  }
  // The request on a thread of its own, the wait's limit 200 ms, its save
  // held up once begun until the request was answered (at most ten
  // seconds); then meanwhile (where given) runs, and the save goes on.
  static void RequestOutlivingItsSave(const std::function<void()>& run, const std::function<void()>& meanwhile) {
    std::atomic<bool> answered{false};
    std::atomic<bool> began{false};
    tSetServedEntriesSaveBegins([&] {
      began = true;
      // Held up as a save waiting for its database is: in a wait that lets
      // the request back in to answer.
      const tcServedGateWait held;
      wxStopWatch sw;
      while (!answered.load() && sw.Time() < 10000) wxMilliSleep(5);
      if (meanwhile) meanwhile();
    });
    tSetServedSaveWaitLimit(std::chrono::milliseconds(200));
    struct tsLimitBack {
      ~tsLimitBack() {
        tSetServedSaveWaitLimit(std::chrono::minutes(10));
        tSetServedEntriesSaveBegins(nullptr);
      }
    } limitBack;
    // In the gate, as the listener runs every request: the window's thread
    // reads the document meanwhile (its status bar counts the entries).
    std::thread request([&] {
      {
        tcServedGateRequest gate;
        run();
      }
      answered = true;
    });
    const bool ended = RunLoopUntil([&] { return answered.load(); });
    if (!ended) tRemoveWindowThreadGate();
    request.join();
    ASSERT_TRUE(ended) << "the request was never answered";
    EXPECT_TRUE(began.load()) << "the save never began";
  }
  static std::wstring StoredRecord(const std::wstring& ds, uint32_t id) {
    tcDocument other;
    tcODBC io;
    struct tsDetach {
      tcODBC& io;
      ~tsDetach() { io.DetachDoc(); }
    } detach{io};
    if (!dbtest::OpenSession(io, other, ds, L"bob", L"pw")) return L"(not opened)";
    tcNode* stored = other.FindNodeInTree(id);
    if (!stored) return L"";
    bool invalidated = false;
    std::wstring hex;
    if (!io.LoadEntry(stored, invalidated) || !tWriteNodeToHex(stored, true, hex)) return L"(not read)";
    return hex;
  }
  // A client's changes as his requests put them into the served document
  // before they save them: the first entry of the first section, loaded,
  // without its last child (sent: its record so), and a new entry of that
  // headword.
  static void PutClientsChanges(tcDocument* doc, const wchar_t* headword, uint32_t& changedID, std::wstring& sent,
                                uint32_t& freshID) {
    tcIO* io = tDocumentIO(doc);
    ASSERT_NE(nullptr, io);
    tcEntry* changed = doc->GetSection(0)->GetEntry(0);
    bool invalidated = false;
    ASSERT_TRUE(io->LoadEntry(changed, invalidated));
    changedID = changed->GetID();
    ASSERT_LT(1, changed->GetNumChildren());
    tcReadersWriterWriteLock lock(doc->GetLock());
    tcNode* gone = changed->GetChild(changed->GetNumChildren() - 1);
    gone->RemoveNode();
    doc->DeleteTreeFromMem(gone);
    changed->SetChanged(true, true);
    ASSERT_TRUE(tWriteNodeToHex(changed, true, sent));
    ASSERT_NO_FATAL_FAILURE(PutClientsNewEntry(doc, headword, freshID));
  }
  // A client's new entry of that headword, as his request puts it in (the
  // caller holds the document's write lock).
  static void PutClientsNewEntry(tcDocument* doc, const wchar_t* headword, uint32_t& freshID) {
    tcEntry* fresh = static_cast<tcEntry*>(doc->AllocateElementByID(4));
    ASSERT_NE(nullptr, fresh);
    fresh->SetLemmaSign(headword);
    fresh->SetNew(true);
    doc->GetSection(0)->InsertEntry(fresh);
    freshID = fresh->GetID();
  }
  std::unique_ptr<tcOffThreadEvents> m_offThread;
  // Runs the event loop as the program's does, waiting in it for the next
  // event (at most ten seconds in all); true when done.
  static bool RunLoopUntil(const std::function<bool()>& done) {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    wxStopWatch sw;
    while (!done()) {
      if (sw.Time() > 10000) return false;
      loop.DispatchTimeout(20);
      wxTheApp->ProcessPendingEvents();
    }
    return true;
  }
  // Waits (at most ten seconds) without the event loop, as a handler of the
  // window's would be busy.
  static bool WaitBusy(const std::function<bool()>& done) {
    wxStopWatch sw;
    while (!done())
      if (sw.Time() > 10000) return false;
    return true;
  }
};

// The users another session changed are read into memory on the window's
// thread, whose windows hear of the read (the window's user logged off and
// on again around it, users renamed or gone): asked on a request's thread
// whose events are not held, the read reads nothing and says so, and the
// window's own read takes them. Before, anna's window renamed bob on that
// thread, beside the windows that show him, and told them there.
TEST_F(ServedWindowThreadTest, TheUsersAnotherSessionChangedAreReadOnTheWindowsThread) {
  testsupport::TempDir dir;
  std::wstring ds;
  tcDocument* doc = nullptr;
  ASSERT_NO_FATAL_FAILURE(ServeSampleDatabase(dir, L"ut_", ds, doc));
  if (IsSkipped()) return;
  {
    tcDocument other;
    tcODBC otherIO;
    ASSERT_TRUE(dbtest::OpenSession(otherIO, other, ds, L"anna", L"secret"));
    tcUser* bob = other.GetUserManager()->FindUserByName(L"bob");
    ASSERT_NE(nullptr, bob);
    bob->SetName(L"robert");
    other.m_cUsersChanged = 1;
    std::vector<tcEntry*> saved;
    EXPECT_EQ(0, otherIO.Save(saved));
    otherIO.DetachDoc();
  }
  tcUserManager* users = doc->GetUserManager();
  ASSERT_NE(nullptr, users->FindUserByName(L"bob"));
  const uint32_t bob = users->FindUserByName(L"bob")->GetID();
  // Who heard of a log-on or log-off, and on which thread.
  struct tsHeard {
    std::mutex mutex;
    std::vector<std::string> heard;
    static void Handler(tcEvent* evt, void* owner, void*, void*) {
      auto* self = static_cast<tsHeard*>(owner);
      const std::lock_guard<std::mutex> guard(self->mutex);
      self->heard.push_back(std::string(evt->GetName()) + (wxIsMainThread() ? "@window" : "@elsewhere"));
    }
  } heard;
  for (tcEvent* evt : {&Evt_UserLogon, &Evt_UserLogoff}) evt->AddHandler(&heard, &tsHeard::Handler);
  struct tsRemove {
    tsHeard& heard;
    ~tsRemove() {
      for (tcEvent* evt : {&Evt_UserLogon, &Evt_UserLogoff}) evt->RemoveHandler(&heard);
    }
  } remove{heard};
  bool readElsewhere = true;
  ASSERT_TRUE(Request([&] { readElsewhere = tTakeUsersChanges(tDocumentIO(doc)); }));
  EXPECT_FALSE(readElsewhere) << "the users were read on a request's thread";
  EXPECT_EQ(L"bob", users->FindUserByID(bob)->GetName()) << "renamed on a request's thread";
  EXPECT_TRUE(heard.heard.empty()) << heard.heard.front();
  EXPECT_TRUE(tTakeUsersChanges(tDocumentIO(doc))) << "the window's read";
  EXPECT_EQ(L"robert", users->FindUserByID(bob)->GetName()) << "the window's read did not take the new name";
  ASSERT_NE(nullptr, users->GetCurrentUser());
  EXPECT_EQ(L"anna", users->GetCurrentUser()->GetName()) << "the window's user is not logged on again";
  EXPECT_NE(heard.heard.end(), std::find(heard.heard.begin(), heard.heard.end(), "Evt_UserLogon@window"));
  for (const std::string& one : heard.heard) EXPECT_EQ(std::string::npos, one.find("@elsewhere")) << one;
}

TEST_F(ServedWindowThreadTest, ASearchWaitsWhileTheWindowEditsAndFindsWhatItAdded) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(nullptr, doc);
  ASSERT_TRUE(tStartPlovServer(false, frame->Documents().Document()));
  const int port = tDocServerPort();
  std::atomic<bool> fetched{false};
  std::string body;
  std::thread client([&] {
    body = Fetch(port, "/?q=gateprobe");
    fetched = true;
  });
  ASSERT_TRUE(WaitBusy([] { return tServedGateWaitingRequests() == 1; })) << "the search did not wait";
  // An edit as the window's thread makes it, without the document's lock.
  tcEntry* e = static_cast<tcEntry*>(doc->AllocateElementByID(4));
  e->SetLemmaSign(L"gateprobe");
  ASSERT_TRUE(doc->GetSection(0)->InsertEntry(e));
  EXPECT_FALSE(fetched.load());
  EXPECT_TRUE(RunLoopUntil([&] { return fetched.load(); })) << "the search never ran";
  client.join();
  EXPECT_NE(std::string::npos, body.find("gateprobe")) << body;
  frame->Status().UpdateStatusBar2();
  uitest::Screenshot(frame, "served_window_after_a_search");
}

// A concept a client stores under a new first term moves in the server's
// window: the store reads the client's record with the document's events
// held back, and the window kept the concept's row under its old term. The
// request tells the window, which lists the section anew on its own thread
// once the request is done.
TEST_F(ServedWindowThreadTest, AConceptAClientStoresUnderANewTermMovesInTheWindow) {
  CSection* window = OpenSample();
  ASSERT_TRUE(window);
  tcDocument* doc = tApp()->GetCurrentDoc();
  const tcSectionList& list = window->Model().List();
  tcEntry* concept = nullptr;
  for (int i = list.NumRows() - 1; i >= 0 && !concept; --i)
    if (tcEntry* e = list.RowEntry(i); e && e->GetNumChildren() > 0 && !tFirstTermOf(e).empty()) concept = e;
  ASSERT_NE(nullptr, concept) << "a concept with a term";
  // Headed by its first term, as the importers store it.
  concept->SetLemmaSign(tFirstTermOf(concept));
  tMoveToSortedPlace(concept);
  const std::wstring renamed = L"aardvark valve";
  const auto rowOf = [&](const std::wstring& value) {
    for (int i = 0; i < list.NumRows(); ++i)
      if (list.RowEntry(i) == concept && list.Rows().GetRowValue(i) == value) return i;
    return -1;
  };
  ASSERT_EQ(-1, rowOf(renamed));
  ASSERT_TRUE(tStartPlovServer(false, frame->Documents().Document()));
  std::atomic<bool> stored{false};
  std::thread request([&] {
    // As a client's save stores the record: under the document's lock,
    // its events held back.
    tcServedGateRequest gate;
    tcReadersWriterWriteLock lock(doc->GetLock());
    tcNode* term = concept->GetChild(0);
    const tsStoredPlace place = tStoredPlaceOf(concept);
    tDocLoadEventsSuppress();
    term->SetAttributeDeprecatedByString(term->GetElement()->FindAttributeByName(L"Term"), renamed);
    tDocLoadEventsAllow();
    tTakeStoredPlace(concept, place);
    tService<tiDocServerServices>().EntryChanged(concept->GetID());
    stored = true;
  });
  ASSERT_TRUE(RunLoopUntil([&] { return stored.load(); })) << "the store never ran";
  request.join();
  EXPECT_EQ(renamed, concept->GetLemmaSignL());
  EXPECT_TRUE(RunLoopUntil([&] { return rowOf(renamed) >= 0; })) << "the window kept the old row";
  EXPECT_EQ(0, rowOf(renamed)) << "first of the terms";
  window->Refreshes().DoIdleWork();
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(renamed, window->Entries().ShownText(0, 0)) << "the row the list shows";
  uitest::Screenshot(frame, "served_window_after_a_renamed_concept");
}

// A client's new concept shows in the server's window, whether it sends
// the concept's record (a save of a concept it made) or asks for a new entry
// by its headword: the record's was read with the document's load events
// held back, which dropped the window's notice of it, and the asked-for
// one told the window on the request's thread.
TEST_F(ServedWindowThreadTest, AClientsNewEntryShowsInTheWindow) {
  CSection* window = OpenSample();
  ASSERT_TRUE(window);
  tcDocument* doc = tApp()->GetCurrentDoc();
  const tcSectionList& list = window->Model().List();
  ASSERT_TRUE(tStartPlovServer(false, frame->Documents().Document()));
  const std::wstring session = Logon(doc);
  ASSERT_FALSE(session.empty());
  // A concept with one term, as a client's window makes it.
  const tcEntry* model = nullptr;
  for (int i = 0; i < list.NumRows() && !model; ++i)
    if (const tcEntry* e = list.RowEntry(i); e && e->GetNumChildren() > 0) model = e;
  ASSERT_NE(nullptr, model);
  tcEntry* made = static_cast<tcEntry*>(doc->AllocateElementByID(4));
  tcNode* term = doc->AllocateElement(model->GetChild(0)->GetElement(), true, false);
  term->SetAttributeDeprecatedByString(term->GetElement()->FindAttributeByName(L"Term"), L"aardvark gasket");
  made->AddChildOrdered(term);
  const uint32_t savedID = made->GetID();
  const std::vector<uint8_t> record = Record(made);
  tDeleteNode(made);  // its ids are the client's from now on

  bool saved = false;
  ASSERT_TRUE(Request([&] { saved = tDocServerLogic()->SaveEntry(session, true, 0, savedID, record.data(), record.size()); }));
  ASSERT_TRUE(saved);
  uint32_t askedID = 0;
  ASSERT_TRUE(Request([&] {
    askedID = tDocServerLogic()->NewEntry(session, L"aardvark washer", {});
  }));
  ASSERT_NE(0u, askedID);
  for (uint32_t id : {savedID, askedID}) {
    tcEntry* entry = tServerFindEntry(doc, id);
    ASSERT_NE(nullptr, entry) << id;
    EXPECT_TRUE(RunLoopUntil([&] { return !RowsOf(list, entry).empty(); })) << "the window never listed " << id;
  }
  window->Refreshes().DoIdleWork();
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(L"aardvark gasket", window->Entries().ShownText(RowsOf(list, tServerFindEntry(doc, savedID)).at(0), 0));
  uitest::Screenshot(frame, "served_window_after_new_entries");
}

// A concept a client deletes leaves the server's window, told on its own
// thread: the deletion told the window on the request's thread. The
// concept's nodes live until the window was told (a row of it drawn
// meanwhile reads no freed memory).
TEST_F(ServedWindowThreadTest, AConceptAClientDeletesLeavesTheWindow) {
  CSection* window = OpenSample();
  ASSERT_TRUE(window);
  tcDocument* doc = tApp()->GetCurrentDoc();
  const tcSectionList& list = window->Model().List();
  ASSERT_GT(list.NumRows(), 1);
  const tcEntry* concept = list.RowEntry(list.NumRows() - 1);
  ASSERT_NE(nullptr, concept);
  const uint32_t id = concept->GetID();
  window->Model().Selection().SelectEntry(id, false);
  ASSERT_TRUE(tStartPlovServer(false, frame->Documents().Document()));
  const std::wstring session = Logon(doc);
  bool deleted = false;
  ASSERT_TRUE(Request([&] { deleted = tDocServerLogic()->SaveDeleted(session, id); }));
  ASSERT_TRUE(deleted);
  EXPECT_EQ(nullptr, tServerFindEntry(doc, id)) << "gone from the document at once";
  EXPECT_TRUE(RunLoopUntil([&] { return RowsOf(list, concept).empty(); })) << "the window kept its rows";
  EXPECT_NE(concept, window->Model().Selection().SelectedEntry());
  window->Refreshes().DoIdleWork();
  wxTheApp->ProcessPendingEvents();
  for (int i = 0; i < list.NumRows(); ++i) window->Entries().ShownText(i, 0);
  uitest::Screenshot(frame, "served_window_after_a_deletion");
}

// A concept a client stores with only its second term changed, in a list
// sorted by term, where the concept keeps its place: the store replaced the
// concept's nodes with its load events held back, and the list's rows kept
// pointing at the freed nodes of the old terms. Every row of the concept
// now stands for one of its current nodes, and the changed term shows.
TEST_F(ServedWindowThreadTest, AStoredConceptsRowsShowItsCurrentTerms) {
  CSection* window = OpenSample();
  ASSERT_TRUE(window);
  tcDocument* doc = tApp()->GetCurrentDoc();
  const tcSectionList& list = window->Model().List();
  ASSERT_TRUE(list.SortBy()) << "a termbase's list is sorted by its terms";
  const auto isTerm = [&](const tcNode* n) { return n->GetElement() == list.SortBy()->GetOwnerElement(); };
  tcEntry* concept = nullptr;
  for (int i = 0; i < list.NumRows() && !concept; ++i)
    if (tcEntry* e = list.RowEntry(i); e && e->GetNumChildren() > 0 && isTerm(e->GetChild(0))) concept = e;
  ASSERT_NE(nullptr, concept) << "a concept with a term";
  if (RowsOf(list, concept).size() < 2) {
    // A synonym, added in the window.
    tcNode* synonym = doc->AllocateElement(concept->GetChild(0)->GetElement(), true, false);
    synonym->SetAttributeDeprecatedByString(list.SortBy(), L"zebra hinge");
    concept->AddChildOrdered(synonym);
    Evt_LemmasResorted.Trigger(concept->GetSection(), nullptr);
  }
  ASSERT_TRUE(RunLoopUntil([&] { return RowsOf(list, concept).size() >= 2; })) << "a row for each term";
  std::vector<tcNode*> terms;
  for (tcNode* c : concept->GetChildren())
    if (isTerm(c)) terms.push_back(c);
  ASSERT_GE(terms.size(), 2u);
  tcAttribute* termField = list.SortBy();
  const std::wstring second = terms[1]->GetAttributeDisplayAsString(termField);
  const std::wstring changed = second + L" (changed)";
  // The client's record: the concept with its second term changed.
  std::vector<uint8_t> record;
  {
    tcEventsHeldOnThisThread quiet;
    terms[1]->SetAttributeDeprecatedByString(termField, changed);
    record = Record(concept);
    terms[1]->SetAttributeDeprecatedByString(termField, second);
  }
  ASSERT_TRUE(tStartPlovServer(false, frame->Documents().Document()));
  const std::wstring session = Logon(doc);
  bool stored = false;
  ASSERT_TRUE(Request([&] {
    int status = 0;
    uint32_t user = 0;
    ASSERT_TRUE(tDocServerLogic()->RequestCheckout(session, concept->GetID(), status, user));
    stored = tDocServerLogic()->SaveEntry(session, false, 0, concept->GetID(), record.data(), record.size());
  }));
  ASSERT_TRUE(stored);
  ASSERT_EQ(concept, tServerFindEntry(doc, concept->GetID())) << "the same concept, stored over";
  const auto current = [&](const tcNode* n) {
    for (const tcNode* c : concept->GetChildren())
      if (c == n) return true;
    return false;
  };
  const auto rowsCurrent = [&] {
    for (int row : RowsOf(list, concept))
      if (!current(list.RowNode(row))) return false;
    return true;
  };
  EXPECT_TRUE(RunLoopUntil(rowsCurrent)) << "a row kept a node the store replaced";
  window->Refreshes().DoIdleWork();
  wxTheApp->ProcessPendingEvents();
  std::vector<std::wstring> shown;
  for (int row : RowsOf(list, concept)) shown.push_back(window->Entries().ShownText(row, 0));
  // A synonym's row reads "synonym => first term".
  const auto startsWith = [](const std::wstring& text, const std::wstring& start) { return text.rfind(start, 0) == 0; };
  EXPECT_EQ(1, std::count_if(shown.begin(), shown.end(), [&](const std::wstring& t) { return startsWith(t, changed); }));
  EXPECT_EQ(0, std::count_if(shown.begin(), shown.end(), [&](const std::wstring& t) {
              return startsWith(t, second) && !startsWith(t, changed);
            })) << "the old term's row";
  uitest::Screenshot(frame, "served_window_after_a_stored_concept");
}

TEST_F(ServedWindowThreadTest, AClientsSaveWaitingForTheWindowGivesUpWhenTheWindowClosesTheDocument) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = frame->Documents().Document();
  ASSERT_NE(nullptr, doc);
  ASSERT_TRUE(tStartPlovServer(false, doc));
  std::atomic<int> saved{-1};
  std::thread request([&] {
    tcServedGateRequest gate;  // as the listener runs a request
    saved = tDocServerLogic()->SaveStored({doc->GetSection(0)->GetEntry(0)->GetID()}, L"", 0) ? 1 : 0;
  });
  ASSERT_TRUE(WaitBusy([] { return tServedGateWaitingRequests() == 1; }));
  {
    // Let in, the request asks the window for the save and steps out of the
    // gate to wait for it.
    tcServedGateWait wait;
    ASSERT_TRUE(WaitBusy([] { return tServedGateWaitingRequests() == 0 && tServedGateRunningRequests() == 0; }));
  }
  EXPECT_EQ(-1, saved.load());
  // The window closes the document before it comes to the save: the server
  // lets go of it once the request gave up, and the save never runs on it.
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_EQ(nullptr, frame->Documents().Document());
  EXPECT_EQ(nullptr, tDocServerLogic()->ServedDocument());
  request.join();
  EXPECT_EQ(0, saved.load());
  // The save it had asked for comes to the window's thread after, and finds
  // the document gone.
  EXPECT_TRUE(RunLoopUntil([] { return !wxTheApp->HasPendingEvents(); }));
}

// The window's thread as a client of this process's own server (a client
// window on it): each of its calls is answered by a request, which runs
// only while the window's thread waits, so the call is that wait. Before,
// the request waited at the gate for the window's thread, and the window's
// thread for its answer until the time ran out, with nothing.
TEST_F(ServedWindowThreadTest, AClientOnTheWindowsThreadIsAnsweredByThisProcesssServer) {
  tcDocument* doc = nullptr;
  ASSERT_NO_FATAL_FAILURE(ServeSample(doc));
  const std::wstring base = L"http://127.0.0.1:" + std::to_wstring(tDocServerPort()) + L"/jsonrpc/";
  ASSERT_TRUE(CURLInit());
  tcClientInterfaceHTTPClientCURL client(base);
  client.Hurry(true);  // a call left unanswered gives up in seconds
  tcPTree params;
  params.put(L"id", 1);
  std::string body;
  {
    // As a load does: holding the background-processing lock.
    tcBackgroundProcessingLocker loading;
    EXPECT_TRUE(client.DoGetText(base + L"ServerStatus/", params, body))
        << "no answer from this process's server";
  }
  EXPECT_EQ(0u, tServedGateRunningRequests());
}

// A client window on this process's own server saves (a new entry, which
// the server stores and has the main window save): the request asks the
// window's thread for the save while that thread, in the middle of its
// work, waits for the request's answer. The save runs on the window's
// thread within that wait, and the call is answered; another client's
// request waiting at the gate meanwhile still waits. Before, the save was
// posted to the event loop the waiting thread was not in, and the call
// hung until its time ran out and failed.
TEST_F(ServedWindowThreadTest, AClientWindowsSaveOnThisProcesssServerIsAnswered) {
  tcDocument* doc = nullptr;
  ASSERT_NO_FATAL_FAILURE(ServeSample(doc));
  const std::wstring sid = Logon(doc);
  ASSERT_FALSE(sid.empty());
  const int port = tDocServerPort();
  const std::wstring base = L"http://127.0.0.1:" + std::to_wstring(port) + L"/jsonrpc/";
  std::string other;
  std::thread another([&] { other = Fetch(port, "/jsonrpc/ServerStatus/%7B%7D"); });
  ASSERT_TRUE(WaitBusy([] { return tServedGateWaitingRequests() == 1; })) << "the other request never came";
  ASSERT_TRUE(CURLInit());
  tcClientInterfaceHTTPClientCURL client(base);
  client.Hurry(true);  // a call left unanswered gives up in seconds
  client.m_sSession = sid;
  tcPTree params;
  params.put(L"authsessionid", sid);
  params.put(L"entry", L"made by the window's client");
  std::string body;
  // Unanswered, the call would leave the request waiting for the window's
  // thread for ten minutes: the test program ends with the reason instead.
  std::promise<void> finished;
  std::thread watchdog([done = finished.get_future()]() mutable {
    if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return;
    std::fprintf(stderr, "the client window's save on this process's server never ended\n");
    std::fflush(stderr);
    std::_Exit(3);
  });
  const bool answered = client.DoGetText(base + L"newentry/", params, body);
  finished.set_value();
  watchdog.join();
  EXPECT_TRUE(answered) << "the call was not answered";
  EXPECT_NE(std::string::npos, body.find("\"succeeded\":\"y\"")) << body;
  EXPECT_FALSE(doc->IsDirty()) << "the new entry was not saved";
  EXPECT_EQ(0u, tServedGateRunningRequests());
  EXPECT_EQ(1u, tServedGateWaitingRequests()) << "the other client's request went past the gate";
  EXPECT_TRUE(other.empty());
  EXPECT_TRUE(RunLoopUntil([&] { return tServedGateWaitingRequests() == 0 && tServedGateRunningRequests() == 0; }));
  another.join();
  EXPECT_NE(std::string::npos, other.find("\"doctype\"")) << other;
}

TEST_F(ServedWindowThreadTest, AClientsSaveRunsOnTheWindowsThreadOnceItWaits) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
  // Served, as a client's save has it: the waiting request asks the
  // server whether its document is still the one to save.
  ASSERT_TRUE(tStartPlovServer(false, frame->Documents().Document()));
  tApp()->GetCurrentDoc()->SetDirty();
  std::atomic<int> saved{-1};
  std::thread request([&] {
    tcServedGateRequest gate;  // as the listener runs a request
    saved = tService<tiDocServerServices>().SaveDocument(*tDocServerLogic(), frame->Documents().Document()) ? 1 : 0;
  });
  ASSERT_TRUE(WaitBusy([] { return tServedGateWaitingRequests() == 1; }));
  EXPECT_TRUE(RunLoopUntil([&] { return saved.load() >= 0; })) << "the save never ran";
  request.join();
  EXPECT_EQ(1, saved.load());
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty());
}

// A client's save of a database document whose request gave up waiting
// for the window's thread, busy past the wait's time limit: the client is
// answered that it failed, and the save, still queued then, never runs once
// the window's thread gets to it. What the client sent is taken back there
// instead: his changed entry is as stored again and not marked changed,
// his new entry leaves the document, so that the window's own next save
// writes neither under the window's user; another session on the database
// finds the entry as it was and no new one.
TEST_F(ServedWindowThreadTest, AClientsSaveWhoseWaitGaveUpNeverRunsAndIsTakenBack) {
  testsupport::TempDir dir;
  std::wstring ds;
  tcDocument* doc = nullptr;
  ASSERT_NO_FATAL_FAILURE(ServeSampleDatabase(dir, L"gu_", ds, doc));
  if (IsSkipped()) return;
  tcIO* io = tDocumentIO(doc);
  ASSERT_NE(nullptr, io);
  // The client's changes as the server's requests put them into the served
  // document before they save them: a term of the first concept gone, and
  // a new concept.
  tcEntry* changed = doc->GetSection(0)->GetEntry(0);
  bool invalidated = false;
  ASSERT_TRUE(io->LoadEntry(changed, invalidated));
  const uint32_t changedID = changed->GetID();
  std::wstring asStored;
  ASSERT_TRUE(tWriteNodeToHex(changed, true, asStored));
  ASSERT_LT(0, changed->GetNumChildren());
  uint32_t freshID = 0;
  {
    tcReadersWriterWriteLock lock(doc->GetLock());
    tcNode* gone = changed->GetChild(changed->GetNumChildren() - 1);
    gone->RemoveNode();
    doc->DeleteTreeFromMem(gone);
    changed->SetChanged(true, true);
    tcEntry* fresh = static_cast<tcEntry*>(doc->AllocateElementByID(4));
    ASSERT_NE(nullptr, fresh);
    fresh->SetLemmaSign(L"sent while the window was busy");
    fresh->SetNew(true);
    doc->GetSection(0)->InsertEntry(fresh);
    freshID = fresh->GetID();
  }
  const tcUser* anna = doc->GetUserManager()->FindUserByName(L"anna");
  ASSERT_NE(nullptr, anna);
  tSetServedSaveWaitLimit(std::chrono::milliseconds(200));
  struct tsLimitBack {
    ~tsLimitBack() { tSetServedSaveWaitLimit(std::chrono::minutes(10)); }
  } limitBack;
  std::atomic<int> saved{-1};
  std::set<uint32_t> refused;
  std::vector<tcUnattendedReporter::tsReport> told;
  bool unknown = false;
  std::thread request([&] {
    saved = tService<tiDocServerServices>().SaveStoredEntries(*tDocServerLogic(), doc, {changedID, freshID}, L"",
                                                              anna->GetID(), refused, told, unknown)
                ? 1
                : 0;
  });
  // The window's thread is busy (no event handled) until the request is
  // answered.
  const bool answered = WaitBusy([&] { return saved.load() >= 0; });
  if (!answered) RunLoopUntil([&] { return saved.load() >= 0; });
  request.join();
  ASSERT_TRUE(answered) << "the request's wait did not give up";
  EXPECT_EQ(0, saved.load()) << "answered as saved";
  EXPECT_TRUE(refused.empty());
  // The window's thread gets to its events: the save's job, and after it
  // this one.
  std::atomic<bool> after{false};
  wxTheApp->CallAfter([&] { after = true; });
  ASSERT_TRUE(RunLoopUntil([&] { return after.load(); }));
  ASSERT_TRUE(RunLoopUntil([] { return true; }));  // the windows told of what left
  tcEntry* back = static_cast<tcEntry*>(doc->FindNodeInTree(changedID));
  ASSERT_NE(nullptr, back);
  EXPECT_FALSE(back->HasChanged()) << "left for the window's save";
  EXPECT_EQ(nullptr, doc->FindNodeInTree(freshID)) << "the new entry stayed in the served document";
  // The window's own save, and another session on the database.
  EXPECT_TRUE(frame->Documents().Save());
  EXPECT_EQ(asStored, StoredRecord(ds, changedID)) << "the client's change was stored";
  EXPECT_EQ(L"", StoredRecord(ds, freshID)) << "the client's new entry was stored";
}

// A client's save of a changed entry and a new one is given up before it
// began, the window's thread busy; a second save of his of the same
// entries (sent before the first was given up, as the server then still
// took it) is handed to the window's thread behind it. Once that thread
// gets to them, the first one's take-back leaves the entries to the
// second, which stores them as he sent them, and is answered so. Before,
// the take-back read them again as stored and took the new one out, and
// the second save, finding nothing to store, was answered as saved.
TEST_F(ServedWindowThreadTest, ASecondSaveQueuedBehindAGivenUpOneStoresWhatItWasSent) {
  testsupport::TempDir dir;
  std::wstring ds;
  tcDocument* doc = nullptr;
  ASSERT_NO_FATAL_FAILURE(ServeSampleDatabase(dir, L"sq_", ds, doc));
  if (IsSkipped()) return;
  uint32_t changedID = 0, freshID = 0;
  std::wstring sent;
  ASSERT_NO_FATAL_FAILURE(PutClientsChanges(doc, L"sent twice", changedID, sent, freshID));
  const tcUser* anna = doc->GetUserManager()->FindUserByName(L"anna");
  ASSERT_NE(nullptr, anna);
  struct tsLimitBack {
    ~tsLimitBack() { tSetServedSaveWaitLimit(std::chrono::minutes(10)); }
  } limitBack;
  struct tsSave {
    std::atomic<int> saved{-1};
    std::set<uint32_t> refused;
    std::vector<tcUnattendedReporter::tsReport> told;
    bool unknown = false;
    std::thread request;
  } first, second;
  auto start = [&](tsSave& save) {
    save.request = std::thread([&save, doc, changedID, freshID, anna] {
      save.saved = tService<tiDocServerServices>().SaveStoredEntries(*tDocServerLogic(), doc, {changedID, freshID},
                                                                     L"", anna->GetID(), save.refused, save.told,
                                                                     save.unknown)
                       ? 1
                       : 0;
    });
  };
  // The first one's wait gives up, the window's thread busy (no event
  // handled).
  tSetServedSaveWaitLimit(std::chrono::milliseconds(200));
  start(first);
  const bool gaveUp = WaitBusy([&] { return first.saved.load() >= 0; });
  if (!gaveUp) RunLoopUntil([&] { return first.saved.load() >= 0; });
  first.request.join();
  ASSERT_TRUE(gaveUp) << "the first save's wait did not give up";
  EXPECT_EQ(0, first.saved.load()) << "the first save answered as saved";
  // The second, waiting as long as it takes, is handed to the window's
  // thread behind it.
  tSetServedSaveWaitLimit(std::chrono::minutes(10));
  start(second);
  const bool queued = WaitBusy([&] { return tServedEntryQueuedForSave(doc, changedID); });
  const bool answered = RunLoopUntil([&] { return second.saved.load() >= 0; });
  if (!answered) tRemoveWindowThreadGate();
  second.request.join();
  ASSERT_TRUE(queued) << "the second save was never handed to the window's thread";
  ASSERT_TRUE(answered) << "the second save was never answered";
  ASSERT_TRUE(RunLoopUntil([] { return !wxTheApp->HasPendingEvents(); }));
  EXPECT_EQ(1, second.saved.load());
  EXPECT_TRUE(second.refused.empty()) << ::testing::PrintToString(second.refused);
  EXPECT_EQ(sent, StoredRecord(ds, changedID)) << "the second save was answered as saved, its change not stored";
  EXPECT_NE(L"", StoredRecord(ds, freshID)) << "the second save was answered as saved, its new entry not stored";
  ASSERT_NE(nullptr, doc->FindNodeInTree(freshID)) << "the new entry the second save stored left the document";
  EXPECT_FALSE(tDocServerLogic()->TakeBackAheadOf(changedID));
}

// A client's save that the window's thread runs inside one of the window's
// own IO calls (its thread waiting there for a call of its own) reports to
// the client alone: bob, who may not add entries, hears that his new entry
// was refused; the window's call, whose reporter the IO holds meanwhile,
// hears nothing of it. So too a client's save of the whole document (the
// window's user, anna, having lost the right to add entries in the store,
// the new entry is refused): what it reports is the save's, the client is
// answered what it left unstored, and the window's call hears nothing.
// Before, the save reported to the window's caller and the client heard
// nothing; then the client's save of the whole document was answered as
// saved, the refused entry not named.
TEST_F(ServedWindowThreadTest, AClientsSaveInsideTheWindowsOwnCallReportsToTheClientAlone) {
  testsupport::TempDir dir;
  std::wstring ds;
  tcDocument* doc = nullptr;
  ASSERT_NO_FATAL_FAILURE(ServeSampleDatabase(dir, L"rc_", ds, doc));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_ADDENTRIES}, false));
  ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"anna", {PRIV_ADDENTRIES}, false));
  tcIO* io = tDocumentIO(doc);
  ASSERT_NE(nullptr, io);
  const tcUser* bob = doc->GetUserManager()->FindUserByName(L"bob");
  ASSERT_NE(nullptr, bob);
  const uint32_t bobID = bob->GetID();
  const std::wstring refusal = loc::Tr("ODBCSAVE_ENTRIES_REFUSED").substr(0, 30);
  const struct {
    const char* name;
    // The save of the entry; false where it was answered as saved.
    std::function<bool(uint32_t)> save;
  } saves[] = {
      {"bob's save of his entries",
       [&](uint32_t freshID) {
         std::set<uint32_t> refused;
         std::vector<tcUnattendedReporter::tsReport> told;
         bool unknown = false;
         tService<tiDocServerServices>().SaveStoredEntries(*tDocServerLogic(), doc, {freshID}, L"", bobID, refused,
                                                           told, unknown);
         EXPECT_EQ(std::set<uint32_t>{freshID}, refused);
         bool clientHeard = false;
         for (const auto& r : told) clientHeard = clientHeard || r.text.find(refusal) != std::wstring::npos;
         EXPECT_TRUE(clientHeard) << "the client was not told of the refusal";
         return !refused.empty();
       }},
      {"a save of the whole document",
       [&](uint32_t freshID) {
         // It stores the rest, the new entry refused and left in the
         // window, unsaved; the client is answered so.
         std::set<uint32_t> refused;
         std::wstring why;
         tDocServerLogic()->SaveDocument(&refused, &why);
         EXPECT_EQ(1u, refused.count(freshID)) << "the client was not answered what was left unstored";
         EXPECT_NE(std::wstring::npos, why.find(refusal)) << "the client was not told of the refusal";
         const tcNode* kept = doc->FindNodeInTree(freshID);
         EXPECT_TRUE(kept && static_cast<const tcEntry*>(kept)->IsNew()) << "the window's user lost the new entry";
         return !refused.empty();
       }}};
  for (const auto& each : saves) {
    SCOPED_TRACE(each.name);
    uint32_t freshID = 0;
    {
      tcReadersWriterWriteLock lock(doc->GetLock());
      ASSERT_NO_FATAL_FAILURE(PutClientsNewEntry(doc, L"sent by one who may not add", freshID));
    }
    tcTestReporter windowsCall;
    bool refused = false;
    {
      const tcScopedReporter call(io, &windowsCall);
      refused = each.save(freshID);
    }
    EXPECT_TRUE(refused) << "answered as saved";
    EXPECT_EQ(L"", StoredRecord(ds, freshID)) << "the refused entry was stored";
    for (const auto& r : windowsCall.Reports()) ADD_FAILURE() << "the window's call heard: " << tToUTF8(r.text);
  }
}

// A client's save of the whole database document held up on the window's
// thread past its request's wait (as the reconnect window may hold it,
// waiting for its user): the request gives it up and answers that it
// failed, and the save, going on once the request was answered, commits
// nothing: the database holds neither the client's change nor his new
// entry, and the window keeps both, unsaved. Before, the client was
// answered that the save failed while it went on to store them.
TEST_F(ServedWindowThreadTest, AWholeSaveItsClientWasToldFailedStoresNothing) {
  testsupport::TempDir dir;
  std::wstring ds;
  tcDocument* doc = nullptr;
  ASSERT_NO_FATAL_FAILURE(ServeSampleDatabase(dir, L"wa_", ds, doc));
  if (IsSkipped()) return;
  uint32_t changedID = 0, freshID = 0;
  std::wstring sent;
  ASSERT_NO_FATAL_FAILURE(PutClientsChanges(doc, L"held past its wait", changedID, sent, freshID));
  const std::wstring before = StoredRecord(ds, changedID);
  ASSERT_NE(sent, before);
  // The window's user, who hears of it himself: the client's request that
  // would have told of it is gone.
  struct tsWindowsUser {
    tcIO* io;
    tiReporter* const was;
    tcTestReporter told;
    explicit tsWindowsUser(tcIO* watched) : io(watched), was(watched->GetOwnerReporter()) {
      io->SetOwnerReporter(&told);
    }
    ~tsWindowsUser() { io->SetOwnerReporter(was); }
  } windowsUser(tDocumentIO(doc));
  std::atomic<int> saved{-1};
  std::wstring why;
  ASSERT_NO_FATAL_FAILURE(
      RequestOutlivingItsSave([&] { saved = tDocServerLogic()->SaveDocument(nullptr, &why) ? 1 : 0; }, nullptr));
  EXPECT_EQ(0, saved.load()) << "answered as saved";
  EXPECT_EQ(loc::Tr("SERVER_SAVE_FAILED"), why);
  std::wstring heard;
  for (const auto& report : windowsUser.told.Reports()) heard += report.text + L"\n";
  EXPECT_NE(std::wstring::npos, heard.find(loc::Tr("ODBCSAVE_CLIENT_GAVE_UP")))
      << "the window's user was not told: " << tToUTF8(heard);
  EXPECT_EQ(before, StoredRecord(ds, changedID)) << "the save its client was told had failed stored his change";
  EXPECT_EQ(L"", StoredRecord(ds, freshID)) << "the save its client was told had failed stored his new entry";
  const auto* changed = static_cast<const tcEntry*>(doc->FindNodeInTree(changedID));
  const auto* fresh = static_cast<const tcEntry*>(doc->FindNodeInTree(freshID));
  EXPECT_TRUE(changed && changed->HasChanged()) << "the window lost the change";
  EXPECT_TRUE(fresh && fresh->IsNew()) << "the window lost the new entry";
}

// The same on a served file document: its save, once begun, writes the
// file whatever becomes of the request, so the client whose wait ran out
// is answered that its outcome is not known, never that it failed (it was
// answered so while the file was written).
TEST_F(ServedWindowThreadTest, AWholeSaveOfAFileOutlivingItsWaitIsNotToldAsFailed) {
  tcDocument* doc = nullptr;
  ASSERT_NO_FATAL_FAILURE(ServeSample(doc));
  {
    tcReadersWriterWriteLock lock(doc->GetLock());
    doc->GetSection(0)->GetEntry(0)->SetChanged(true, true);
  }
  std::atomic<int> saved{-1};
  std::wstring why;
  ASSERT_NO_FATAL_FAILURE(
      RequestOutlivingItsSave([&] { saved = tDocServerLogic()->SaveDocument(nullptr, &why) ? 1 : 0; }, nullptr));
  EXPECT_EQ(0, saved.load()) << "answered as saved";
  EXPECT_EQ(loc::Tr("SERVER_SAVE_OUTCOME_UNKNOWN"), why);
}

// A client of the served database, in his session on the server's port,
// saves a changed entry and a new one while the window's thread is busy in
// a long wait that lets requests in but handles no event: the save's wait
// gives up before the save began, and he is answered that it failed. His
// entries stay in his window as he made them, unsaved, and none is taken
// for stored: the server's document holds them stored nowhere until the
// window's thread has taken them back, and says nothing of them meanwhile.
// Once it has, another session hears of the take-back (the changed entry
// as stored, the new one gone); the sender hears nothing of it, neither a
// deletion of his new entry nor a "both changed" warning of his changed
// one. A second save of his before the take-back has run is refused and
// says why, and one after it stores both. Before, the take-back was told to
// him too: his new entry was deleted in his window and his changed one
// warned as changed by someone else; what he sent was read back to him as
// stored; and a second save before the take-back was cleared by it.
TEST_F(ServedWindowThreadTest, AGivenUpSaveIsTakenBackForTheOthersWhileTheSenderKeepsHisEntries) {
  testsupport::TempDir dir;
  std::wstring ds;
  tcDocument* doc = nullptr;
  ASSERT_NO_FATAL_FAILURE(ServeSampleDatabase(dir, L"gs_", ds, doc));
  if (IsSkipped()) return;
  tDocServerLogic()->m_CheckPassword = [](const std::wstring& p, const std::string&) { return p == L"pw"; };
  const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(tDocServerPort()) + L"/jsonrpc/";
  struct tsClient {
    tcDocument doc;
    tcClientIO io;
    tcTestReporter told;
    tsClient() { io.AttachDoc(&doc); }
    ~tsClient() {
      io.SetReporter(nullptr);
      io.DetachDoc();
    }
    // What his reporter heard, from the report of that number on.
    std::wstring Heard(size_t from = 0) const {
      std::wstring heard;
      const auto reports = told.Reports();
      for (size_t i = from; i < reports.size(); ++i) heard += reports[i].text + L"\n";
      return heard;
    }
  } sender, other;
  const uint32_t changedID = doc->GetSection(0)->GetEntry(0)->GetID();
  bool invalidated = false;
  for (auto [client, user] : {std::make_pair(&sender, L"bob"), std::make_pair(&other, L"anna")}) {
    client->io.SetReporter(&client->told);
    client->io.SetAuthCredentials(user, L"pw");
    ASSERT_EQ(1, client->io.OpenDatasource(url)) << ::testing::PrintToString(client->io.GetLoadErrors());
    int percent = 0;
    ASSERT_EQ(0, client->io.LoadDictionary(percent));
    ASSERT_TRUE(client->io.LoadEntry(client->doc.FindNodeInTree(changedID), invalidated));
  }
  // The sender's changes: a term of the first concept gone, and a new
  // concept.
  auto* changed = static_cast<tcEntry*>(sender.doc.FindNodeInTree(changedID));
  tcCheckout status;
  teChangedStatus was = CHANGED_NONE;
  ASSERT_TRUE(sender.io.RequestCheckout(changed, status, was));
  ASSERT_LT(1, changed->GetNumChildren());
  std::wstring asStored;
  ASSERT_TRUE(tWriteNodeToHex(changed, true, asStored));
  uint32_t freshID = 0;
  {
    tcReadersWriterWriteLock lock(sender.doc.GetLock());
    tcNode* gone = changed->GetChild(changed->GetNumChildren() - 1);
    gone->RemoveNode();
    sender.doc.DeleteTreeFromMem(gone);
    changed->SetChanged(true, true);
  }
  auto* fresh = static_cast<tcEntry*>(sender.doc.AllocateElementByID(4));
  ASSERT_NE(nullptr, fresh);
  fresh->SetLemmaSign(L"sent while the window was busy");
  fresh->SetNew(true);
  sender.doc.GetSection(0)->InsertEntry(fresh);
  freshID = fresh->GetID();
  ASSERT_NE(0u, freshID);
  std::wstring sent;
  ASSERT_TRUE(tWriteNodeToHex(changed, true, sent));

  tSetServedSaveWaitLimit(std::chrono::milliseconds(200));
  struct tsLimitBack {
    ~tsLimitBack() { tSetServedSaveWaitLimit(std::chrono::minutes(10)); }
  } limitBack;
  std::atomic<int> saved{-2};
  std::vector<tcEntry*> savedEntries;
  {
    // The window's thread waits, letting requests in, and handles no event.
    tcServedGateWait busy;
    std::thread save([&] {
      // His window's thread (the events of his document are his).
      const tcEventsHeldOnThisThread his;
      saved = sender.io.Save(savedEntries);
    });
    const bool answered = WaitBusy([&] { return saved.load() != -2; });
    save.join();
    ASSERT_TRUE(answered) << "the sender's save was never answered";
    // He saves again before the take-back has run: refused, and why; else
    // the take-back would clear what this stored, answered as stored.
    const size_t first = sender.told.Reports().size();
    std::atomic<int> again{-2};
    std::thread retry([&] {
      const tcEventsHeldOnThisThread his;
      std::vector<tcEntry*> none;
      again = sender.io.Save(none);
    });
    const bool retried = WaitBusy([&] { return again.load() != -2; });
    retry.join();
    ASSERT_TRUE(retried) << "the sender's second save was never answered";
    EXPECT_EQ(-1, again.load()) << "the second save answered as saved";
    EXPECT_NE(std::wstring::npos, sender.Heard(first).find(loc::Tr("SERVER_ENTRY_SAVE_BEING_TAKEN_BACK")))
        << tToUTF8(sender.Heard(first));
    // Meanwhile another session hears of what was sent (as stored over,
    // and new), and reads neither as stored.
    std::atomic<bool> polled{false};
    std::thread poll([&] {
      const tcEventsHeldOnThisThread its;
      other.io.SetReporter(nullptr);
      polled = other.io.PollForUpdates();
      other.io.SetReporter(&other.told);
    });
    EXPECT_TRUE(WaitBusy([&] { return polled.load(); })) << "the other session's poll";
    poll.join();
    // Nor does a batch load lend him what was sent: it is left out of the
    // answer, the entries stored as before sent.
    std::atomic<int> batch{-1};
    std::map<std::wstring, std::wstring> lent;
    std::thread load([&] {
      batch = tDocServerLogic()->LoadEntries(other.io.GetAuthSessionID(), {changedID, freshID}, lent, false) ? 1 : 0;
    });
    EXPECT_TRUE(WaitBusy([&] { return batch.load() != -1; })) << "the other session's batch load was never answered";
    load.join();
    EXPECT_EQ(1, batch.load());
    EXPECT_EQ(0u, lent.count(std::to_wstring(changedID))) << "a batch load lent what a given-up save left";
    EXPECT_EQ(0u, lent.count(std::to_wstring(freshID))) << "a batch load lent what a given-up save left";
  }
  EXPECT_EQ(-1, saved.load()) << "answered as saved in part or whole";
  EXPECT_TRUE(savedEntries.empty());
  EXPECT_NE(std::wstring::npos, sender.Heard().find(loc::Tr("SERVER_SAVE_FAILED"))) << tToUTF8(sender.Heard());
  EXPECT_TRUE(fresh->IsNew() && changed->HasChanged()) << "taken for stored";
  ASSERT_NE(nullptr, other.doc.FindNodeInTree(freshID)) << "the other session did not hear of the new entry";

  // The window's thread gets to its events: the given-up save's job takes
  // back what the client sent.
  ASSERT_TRUE(RunLoopUntil([&] { return !tDocServerLogic()->TakeBackAheadOf(changedID); }))
      << "the given-up save was never taken back";
  ASSERT_TRUE(RunLoopUntil([] { return !wxTheApp->HasPendingEvents(); }));
  EXPECT_EQ(nullptr, doc->FindNodeInTree(freshID)) << "the new entry stayed in the served document";

  const size_t heardBefore = sender.told.Reports().size();
  EXPECT_TRUE(sender.io.PollForUpdates());
  EXPECT_TRUE(other.io.PollForUpdates());
  // The sender's window: both as he made them, still to be saved, and no
  // warning.
  EXPECT_EQ(fresh, sender.doc.FindNodeInTree(freshID)) << "his new entry was deleted in his window";
  EXPECT_TRUE(fresh->IsNew());
  EXPECT_EQ(changed, sender.doc.FindNodeInTree(changedID));
  EXPECT_TRUE(changed->HasChanged());
  std::wstring his;
  ASSERT_TRUE(tWriteNodeToHex(changed, true, his));
  EXPECT_EQ(sent, his) << "his change was replaced";
  EXPECT_EQ(L"", sender.Heard(heardBefore));
  // The other session: the entry as stored, the new one gone.
  EXPECT_EQ(nullptr, other.doc.FindNodeInTree(freshID)) << "the other session kept the entry taken back";
  tcNode* theirs = other.doc.FindNodeInTree(changedID);
  ASSERT_NE(nullptr, theirs);
  std::wstring read;
  ASSERT_TRUE(tWriteNodeToHex(theirs, true, read));
  EXPECT_EQ(asStored, read) << "the other session kept the change taken back";
  EXPECT_EQ(L"", other.Heard());
  // His next save, the window's thread free, stores both.
  savedEntries.clear();
  EXPECT_EQ(1, sender.io.Save(savedEntries)) << tToUTF8(sender.Heard(heardBefore));
  EXPECT_EQ(2u, savedEntries.size());
  sender.io.LogOff();
  other.io.LogOff();
}

// While a client's save waits for the window's thread, the window's own
// work reports through the document's IO as ever: its warning reaches the
// window's user, and nothing of it goes into the client's answer; so too
// while his save of the whole document waits. Before, the request handed
// its reporter to the IO for the whole wait, so the window's warnings went
// to the client and the log.
TEST_F(ServedWindowThreadTest, TheWindowsWarningDuringAClientsSaveReachesTheWindowsUser) {
  testsupport::TempDir dir;
  std::wstring ds;
  tcDocument* doc = nullptr;
  ASSERT_NO_FATAL_FAILURE(ServeSampleDatabase(dir, L"ww_", ds, doc));
  if (IsSkipped()) return;
  tcIO* io = tDocumentIO(doc);
  ASSERT_NE(nullptr, io);
  tcTestReporter window;
  struct tsOwnerBack {
    tcIO* io;
    tiReporter* was;
    ~tsOwnerBack() { io->SetOwnerReporter(was); }
  } ownerBack{io, io->GetOwnerReporter()};
  io->SetOwnerReporter(&window);
  const uint32_t id = doc->GetSection(0)->GetEntry(0)->GetID();
  const struct {
    const char* name;
    std::function<bool(std::wstring&)> save;
  } saves[] = {{"the entries' save",
                [id](std::wstring& why) {
                  std::set<uint32_t> refused;
                  return tDocServerLogic()->SaveStored({id}, L"", 0, &refused, &why);
                }},
               {"the document's save", [](std::wstring&) { return tDocServerLogic()->SaveDocument(); }}};
  for (const auto& each : saves) {
    SCOPED_TRACE(each.name);
    const size_t from = window.Reports().size();
    std::atomic<int> saved{-1};
    std::wstring why;
    std::thread request([&] {
      tcServedGateRequest gate;  // as the listener runs a request
      saved = each.save(why) ? 1 : 0;
    });
    ASSERT_TRUE(WaitBusy([] { return tServedGateWaitingRequests() == 1; }));
    {
      // Let in, the request asks the window for the save and steps out of
      // the gate to wait for it.
      tcServedGateWait wait;
      ASSERT_TRUE(WaitBusy([] { return tServedGateWaitingRequests() == 0 && tServedGateRunningRequests() == 0; }));
    }
    const std::wstring own = L"the window's own warning";
    tReporterOf(io).Message(teReportSeverity::Warning, own);
    const bool ended = RunLoopUntil([&] { return saved.load() >= 0; });
    if (!ended) tRemoveWindowThreadGate();
    request.join();
    ASSERT_TRUE(ended) << "the save never ran";
    EXPECT_EQ(std::wstring::npos, why.find(own)) << "in the client's answer: " << tToUTF8(why);
    bool heard = false;
    const auto reports = window.Reports();
    for (size_t i = from; i < reports.size(); ++i) heard = heard || reports[i].text == own;
    EXPECT_TRUE(heard) << "the window's user was not told";
  }
}

// A client's save that began on the window's thread and has not ended when
// its wait is over (twice the wait's time limit) runs on: the client is
// answered that what became of it is not known yet (not that nothing was
// stored), every entry named so that he holds it against what the server
// has, and nothing is taken back under him: once the save ends, the entry
// is stored as he sent it. Before, he was told that nothing was stored.
TEST_F(ServedWindowThreadTest, AClientsSaveThatOutlivesItsWaitIsAnsweredAsNotKnownAndTakesNothingBack) {
  testsupport::TempDir dir;
  std::wstring ds;
  tcDocument* doc = nullptr;
  ASSERT_NO_FATAL_FAILURE(ServeSampleDatabase(dir, L"ul_", ds, doc));
  if (IsSkipped()) return;
  tcIO* io = tDocumentIO(doc);
  ASSERT_NE(nullptr, io);
  tcEntry* changed = doc->GetSection(0)->GetEntry(0);
  bool invalidated = false;
  ASSERT_TRUE(io->LoadEntry(changed, invalidated));
  const uint32_t changedID = changed->GetID();
  ASSERT_LT(1, changed->GetNumChildren());
  std::wstring sent;
  {
    // As the client's request stored it over.
    tcReadersWriterWriteLock lock(doc->GetLock());
    tcNode* gone = changed->GetChild(changed->GetNumChildren() - 1);
    gone->RemoveNode();
    doc->DeleteTreeFromMem(gone);
    changed->SetChanged(true, true);
    ASSERT_TRUE(tWriteNodeToHex(changed, true, sent));
  }
  std::set<uint32_t> refused;
  std::wstring why;
  int saved = -1;
  ASSERT_NO_FATAL_FAILURE(SaveOutlivingItsWait(doc, {changedID}, L"anna", saved, refused, why));
  EXPECT_EQ(0, saved);
  EXPECT_EQ(loc::Tr("SERVER_SAVE_OUTCOME_UNKNOWN"), why);
  EXPECT_EQ(std::set<uint32_t>{changedID}, refused);
  ASSERT_TRUE(RunLoopUntil([] { return !wxTheApp->HasPendingEvents(); }));
  // Nothing taken back: the save went on and stored what was sent.
  EXPECT_FALSE(tDocServerLogic()->TakeBackAheadOf(changedID));
  EXPECT_EQ(sent, StoredRecord(ds, changedID)) << "what the client sent was not stored";
}

// The same save of a client who may not add entries (bob, his stored row
// says so), with a new entry besides the changed one: answered as not
// known, it goes on, stores the changed entry and refuses the new one.
// The job takes that one back itself once the save has ended, as a refused
// save's: it leaves the served document, so that the window's next save
// does not write it under the window's user.
TEST_F(ServedWindowThreadTest, AClientsSaveThatOutlivesItsWaitTakesBackWhatItThenRefuses) {
  testsupport::TempDir dir;
  std::wstring ds;
  tcDocument* doc = nullptr;
  ASSERT_NO_FATAL_FAILURE(ServeSampleDatabase(dir, L"ur_", ds, doc));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_ADDENTRIES}, false));
  uint32_t changedID = 0, freshID = 0;
  std::wstring sent;
  ASSERT_NO_FATAL_FAILURE(PutClientsChanges(doc, L"sent by one who may not add", changedID, sent, freshID));
  std::set<uint32_t> refused;
  std::wstring why;
  int saved = -1;
  ASSERT_NO_FATAL_FAILURE(SaveOutlivingItsWait(doc, {changedID, freshID}, L"bob", saved, refused, why));
  EXPECT_EQ(loc::Tr("SERVER_SAVE_OUTCOME_UNKNOWN"), why);
  ASSERT_TRUE(RunLoopUntil([&] { return doc->FindNodeInTree(freshID) == nullptr; }))
      << "the new entry the save refused stayed in the served document";
  ASSERT_TRUE(RunLoopUntil([] { return !wxTheApp->HasPendingEvents(); }));
  EXPECT_EQ(sent, StoredRecord(ds, changedID)) << "the changed entry was not stored";
  EXPECT_EQ(L"", StoredRecord(ds, freshID)) << "the new entry was stored";
}

// Once a client's save that outlived its wait (answered as not known) has
// ended, its job finishes it by what it came to: a save that then failed
// stored nothing, and what it was to store is taken back (the changed
// entry as stored, the new one out of the served document); a deletion it
// stored is told to the server's other sessions, not to the sender's.
TEST_F(ServedWindowThreadTest, AClientsSaveThatOutlivesItsWaitIsEndedByWhatItCameTo) {
  const struct {
    const char* what;
    const wchar_t* prefix;
    bool deletion;
  } cases[] = {{"a save that then fails", L"uf_", false}, {"a deletion that is then stored", L"ud_", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    std::wstring ds;
    tcDocument* doc = nullptr;
    ASSERT_NO_FATAL_FAILURE(ServeSampleDatabase(dir, c.prefix, ds, doc));
    if (IsSkipped()) return;
    tcODBC* database = tDatabaseIO(tDocumentIO(doc));
    ASSERT_NE(nullptr, database);
    if (!c.deletion) {
      uint32_t changedID = 0, freshID = 0;
      std::wstring sent;
      ASSERT_NO_FATAL_FAILURE(PutClientsChanges(doc, L"sent to a save that fails", changedID, sent, freshID));
      const std::wstring asStored = StoredRecord(ds, changedID);
      std::set<uint32_t> refused;
      std::wstring why;
      int saved = -1;
      // A schema the save may not write: it fails once it goes on.
      const float version = database->Tables().Version();
      ASSERT_NO_FATAL_FAILURE(SaveOutlivingItsWait(doc, {changedID, freshID}, L"anna", saved, refused, why,
                                                   [database] { database->Tables().SetVersion(2.0f); }));
      database->Tables().SetVersion(version);
      EXPECT_EQ(loc::Tr("SERVER_SAVE_OUTCOME_UNKNOWN"), why);
      ASSERT_TRUE(RunLoopUntil([] { return !wxTheApp->HasPendingEvents(); }));
      EXPECT_EQ(nullptr, doc->FindNodeInTree(freshID)) << "the new entry stayed in the served document";
      auto* changed = static_cast<tcEntry*>(doc->FindNodeInTree(changedID));
      ASSERT_NE(nullptr, changed);
      EXPECT_FALSE(changed->HasChanged()) << "left for the window's save";
      EXPECT_TRUE(frame->Documents().Save());
      EXPECT_EQ(asStored, StoredRecord(ds, changedID)) << "the client's change was stored";
      EXPECT_EQ(L"", StoredRecord(ds, freshID)) << "the client's new entry was stored";
    } else {
      // Two sessions of anna's, whose stored row gives every right.
      tDocServerLogic()->m_CheckPassword = [](const std::wstring& p, const std::string&) { return p == L"pw"; };
      const std::wstring sender = tDocServerLogic()->Auth(L"anna", L"pw", "127.0.0.1").m_sAuthSessionID;
      const std::wstring other = tDocServerLogic()->Auth(L"anna", L"pw", "127.0.0.1").m_sAuthSessionID;
      ASSERT_FALSE(sender.empty() || other.empty() || sender == other);
      tcLanguage* section = doc->GetSection(0);
      const uint32_t id = section->GetEntry(section->GetNumEntries() - 1)->GetID();
      ASSERT_NE(L"", StoredRecord(ds, id));
      std::atomic<bool> deleted{true};
      ASSERT_NO_FATAL_FAILURE(
          RequestOutlivingItsSave([&] { deleted = tDocServerLogic()->SaveDeleted(sender, id); }, nullptr));
      EXPECT_FALSE(deleted.load()) << "answered as stored before it was";
      ASSERT_TRUE(RunLoopUntil([] { return !wxTheApp->HasPendingEvents(); }));
      EXPECT_EQ(L"", StoredRecord(ds, id)) << "the deletion was not stored";
      auto told = [&](const std::wstring& session) {
        tcPTree reply;
        EXPECT_TRUE(Request([&] { tDocServerLogic()->PollForUpdates(session, reply, false); }));
        std::string all;
        tWriteReplyJSON(reply, all);
        // The update is a JSON text of its own within the reply.
        const size_t at = all.find("DeletedNodeID");
        return at != std::string::npos && all.find(std::to_string(id), at) != std::string::npos;
      };
      EXPECT_TRUE(told(other)) << "the other session was not told of the deletion";
      EXPECT_FALSE(told(sender)) << "the sender was told of his own deletion";
    }
    tShutDownServers();
  }
}

}  // namespace
