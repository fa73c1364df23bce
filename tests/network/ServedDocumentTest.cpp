// The document each server serves is the one handed to it: two servers of
// one process answer each from its own, a server with none answers as one
// that never had one, and a document taken back is let go of only once the
// requests that work on it are done.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "BoundedWait.h"
#include "ServerFixture.h"
#include "network/DocServerMethods.h"
#include "network/ServerFrame.h"

namespace {

// Another server of the same process, over a document of its own (or
// none): its logic, its method table, its routes and its listener on a free
// loopback port.
struct tsOtherServer {
  tcPlovServer logic;
  tcPlovServerRPCInterface table{&logic};
  tcServer routes;
  tcPocoHTTPServer listener{&routes, 0, "127.0.0.1"};
  explicit tsOtherServer(tcDocument* doc) {
    logic.Serve(doc);
    logic.InitSettings();
    tAddDocServerRoutes(&routes, &table);
    EXPECT_TRUE(listener.StartServer());
  }
  ~tsOtherServer() {
    listener.StopServer();
    logic.Serve(nullptr);
    routes.DeleteAllRequestHandlers();
  }
  int Port() { return listener.GetPort(); }
};

class ServedDocumentTest : public tcServerTest {
 protected:
  void SetUp() override {
    tcServerTest::SetUp();
    m_doc.GetUserManager()->SetEnabled(false);  // read without a logon
    m_other.CreateEmptyPlovDTD();
    m_other.CreateDoc(L"the other");
    tcEntry* e = static_cast<tcEntry*>(m_other.AllocateElementByID(4));
    e->SetLemmaSign(L"quince");
    m_other.GetDictionary()->AddLanguage(L"Q")->InsertEntry(e);
  }
  // What a peer reads of a server: the bodies of the calls that show the
  // document, one after the other.
  static std::string Replies(int port) {
    std::string all;
    for (const std::string& target :
         {std::string("/jsonrpc/ServerStatus/%7B%7D"), "/jsonrpc/EntryList/" + tEscapeForPath("{\"section\":\"0\"}"),
          "/jsonrpc/io.LoadEntry/" + tEscapeForPath("{\"entryid\":\"7\"}"), std::string("/?q=apple"),
          "/?j=" + tEscapeForPath("{\"q\":\"apple\"}"), std::string("/api/EntryLists/")}) {
      const tsHttpReply r = tHttp(port, "GET", target);
      all += target + " " + std::to_string(r.status) + "\n" + r.body + "\n";
    }
    return all;
  }
  tcDocument m_other;
};

TEST_F(ServedDocumentTest, EachServerAnswersFromTheDocumentHandedToIt) {
  tsOtherServer other(&m_other);
  tsOtherServer none(nullptr);
  const std::string served = Replies(m_port), otherServed = Replies(other.Port()), noneServed = Replies(none.Port());
  EXPECT_NE(std::string::npos, served.find(":\"apple\"")) << served;
  EXPECT_EQ(std::string::npos, served.find(":\"quince\"")) << served;
  EXPECT_NE(std::string::npos, otherServed.find(":\"quince\"")) << otherServed;
  EXPECT_EQ(std::string::npos, otherServed.find(":\"apple\"")) << otherServed;
  EXPECT_NE(std::string::npos, noneServed.find("\"databases\":\"0\"")) << noneServed;

  // Taken back, the document server answers byte for byte as the server
  // that never had one, while the other goes on with its own; handed in
  // again, it answers from it as before.
  tDocServerLogic()->Serve(nullptr);
  EXPECT_EQ(noneServed, Replies(m_port));
  EXPECT_EQ(otherServed, Replies(other.Port()));
  tDocServerLogic()->Serve(&m_doc);
  EXPECT_EQ(served, Replies(m_port));
}

TEST_F(ServedDocumentTest, ADocumentTakenBackIsLetGoOfOnceTheRequestOnItIsDone) {
  tcPlovServer* logic = tDocServerLogic();
  // Another thread holds the document while the request comes in.
  std::promise<void> locked, release;
  std::thread writer([&] {
    tcReadersWriterWriteLock lock(m_doc.GetLock());
    locked.set_value();
    release.get_future().wait();
  });
  locked.get_future().wait();
  std::atomic<bool> requestDone{false};
  std::vector<tsEntryRow> rows;
  std::thread request([&] {
    // As a handler does: its use of the document, and the server's calls
    // within it on the same one.
    const tcServedUse use(*logic);
    rows = logic->EntryList(L"", 0);
    requestDone = true;
  });
  const tcReadWriteLock& lock = m_doc.GetLock();
  EXPECT_TRUE(tWaitFor([&] { return lock.GetNumWaitingReaders() + lock.GetNumWaitingWriters() > 0; }))
      << "the request never came to the document's lock";

  // The window takes the document back, on a thread of its own here.
  std::atomic<int> doneWhenLetGo{-1};
  std::thread closing([&] {
    logic->Serve(nullptr);
    doneWhenLetGo = requestDone ? 1 : 0;
  });
  EXPECT_TRUE(tWaitFor([&] { return logic->LettingGo(); })) << "the server did not wait for the request";
  EXPECT_EQ(-1, doneWhenLetGo.load()) << "let go of while the request still worked on it";
  // A request that comes in now finds no document, and waits for nothing.
  EXPECT_EQ(nullptr, logic->ServedDocument());
  EXPECT_TRUE(logic->EntryList(L"", 0).empty());
  EXPECT_TRUE(logic->ServerStatus().count(L"databases") && logic->ServerStatus()[L"databases"] == L"0");

  release.set_value();
  writer.join();
  request.join();
  closing.join();
  EXPECT_EQ(1, doneWhenLetGo.load()) << "let go of before the request was done";
  // The request worked on the document it found, to its end.
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ(L"apple", rows[0].label);
  EXPECT_FALSE(logic->LettingGo());
}

}  // namespace
