// The document server from the main window: the settings dialog, the status
// bar text, a save requested by a client, the search page in a real
// browser (headless Chromium) showing hostile headwords inert, and requests
// that wait for the window's thread to wait for events.
#include "support/TestSupport.h"
#include "frame/ui/FrameTestFixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <wx/statusbr.h>

#include "app/main/ServerWiring.h"
#include "app/main/WindowServices.h"
#include "app/main/WindowThreadGate.h"
#include "common/Modify.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/events/Events.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "network/DocServer.h"
#include "network/ServedGate.h"
#include "network/ServerManagement.h"
#include "section/ui/Section.h"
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
    tInstallServerServices();
    tSetPreferenceStore(tOptions());
    tOptions()->SetProperty(1, L"/Server/Network", L"Port", L"0");
  }
  void TearDown() override {
    tShutDownServers();
    tSetPreferenceStore(nullptr);
    FrameTestFixture::TearDown();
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
  tStartPlovServer(true);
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
  EXPECT_TRUE(tService<tiDocServerServices>().SaveDocument());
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
  ASSERT_TRUE(tStartPlovServer(false));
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

// The window's thread as the program has it: it holds the server's gate and
// lets requests in while its event loop waits.
class ServedWindowThreadTest : public ServerWindowsTest {
 protected:
  void SetUp() override {
    ServerWindowsTest::SetUp();
    tInstallWindowThreadGate();
  }
  void TearDown() override {
    // The server stops while the window still holds the gate.
    tShutDownServers();
    tRemoveWindowThreadGate();
    ServerWindowsTest::TearDown();
  }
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

TEST_F(ServedWindowThreadTest, ASearchWaitsWhileTheWindowEditsAndFindsWhatItAdded) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(nullptr, doc);
  ASSERT_TRUE(tStartPlovServer(false));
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
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(nullptr, doc);
  CSection* window = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
  ASSERT_TRUE(window);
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
  ASSERT_TRUE(tStartPlovServer(false));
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
    if (tTakeStoredPlace(concept, place)) tService<tiDocServerServices>().EntryMoved(concept->GetID());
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

TEST_F(ServedWindowThreadTest, AClientsSaveRunsOnTheWindowsThreadOnceItWaits) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
  tApp()->GetCurrentDoc()->SetDirty();
  std::atomic<int> saved{-1};
  std::thread request([&] {
    tcServedGateRequest gate;  // as the listener runs a request
    saved = tService<tiDocServerServices>().SaveDocument() ? 1 : 0;
  });
  ASSERT_TRUE(WaitBusy([] { return tServedGateWaitingRequests() == 1; }));
  EXPECT_TRUE(RunLoopUntil([&] { return saved.load() >= 0; })) << "the save never ran";
  request.join();
  EXPECT_EQ(1, saved.load());
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty());
}

}  // namespace
