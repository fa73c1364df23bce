// The gate between the window's thread and the document server's request
// threads: requests run only while the holder waits, the holder waits for
// them to finish before it works again, keeps them out while it holds the
// served document's lock, and neither side waits for the other for ever (a
// request that waits for the holder, a stop while requests wait).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "BoundedWait.h"
#include "RawClient.h"
#include "fendcore/model/Document.h"
#include "fendcore/work/Locks.h"
#include "network/DocServer.h"
#include "network/ServedGate.h"
#include "network/ServerFrame.h"

namespace {

// The test's thread is the window's: it holds the gate for the test.
class ServedGate : public ::testing::Test {
 protected:
  void SetUp() override { tServedGateHoldOnThisThread(); }
  void TearDown() override { tServedGateLetGo(); }
};

TEST(ServedGateWithoutHolder, ARequestGoesInAtOnce) {
  ASSERT_FALSE(tServedGateHeldByThisThread());
  EXPECT_TRUE(tServedGateOpen());
  std::atomic<size_t> running{0};
  std::thread request([&] {
    tcServedGateRequest gate;
    running = tServedGateRunningRequests();
  });
  request.join();
  EXPECT_EQ(1u, running.load());
  EXPECT_EQ(0u, tServedGateRunningRequests());
}

TEST_F(ServedGate, ARequestRunsOnlyWhileTheHolderWaitsAndSeesWhatTheHolderDid) {
  EXPECT_FALSE(tServedGateOpen());
  int value = 0;  // what the holder edits without a lock, as the window does
  std::atomic<int> seen{-1};
  std::thread request([&] {
    tcServedGateRequest gate;
    tcServedGateRequest nested;  // one request still
    seen = value;
  });
  ASSERT_TRUE(tWaitFor([] { return tServedGateWaitingRequests() == 1; })) << "the request never came to the gate";
  EXPECT_EQ(0u, tServedGateRunningRequests());
  value = 42;
  {
    tcServedGateWait wait;
    EXPECT_TRUE(tServedGateOpen());
  }
  // Back from its wait, the holder has waited for the request it let in.
  EXPECT_EQ(42, seen.load());
  EXPECT_EQ(0u, tServedGateRunningRequests());
  EXPECT_FALSE(tServedGateOpen());
  request.join();
}

TEST_F(ServedGate, TheHolderKeepsRequestsOutWhileItHoldsTheServedDocumentsLock) {
  tcDocument doc;
  tcPlovServer server;
  server.Serve(&doc);
  const struct {
    const char* what;
    int lock;  // 0 none, 1 read, 2 write
    bool open;
  } cases[] = {{"no lock", 0, true}, {"the read lock", 1, false}, {"the write lock", 2, false}};
  for (const auto& c : cases) {
    if (c.lock == 1) doc.GetLock().LockRead();
    if (c.lock == 2) doc.GetLock().LockWrite();
    {
      tcServedGateWait wait;
      EXPECT_EQ(c.open, tServedGateOpen()) << c.what;
    }
    if (c.lock == 1) doc.GetLock().UnlockRead();
    if (c.lock == 2) doc.GetLock().UnlockWrite();
    EXPECT_FALSE(tServedGateOpen()) << c.what << ": the holder works again";
  }
  // Another document's lock does not count.
  tcDocument other;
  tcReadersWriterWriteLock lock(other.GetLock());
  tcServedGateWait wait;
  EXPECT_TRUE(tServedGateOpen());
}

TEST_F(ServedGate, ARequestSeesTheHolderWaitHoldingTheBackgroundLock) {
  // A request must not wait for the background-processing lock (an entry's
  // load) while the holder waits holding it: it asks.
  auto ask = [] {
    std::atomic<int> holds{-1};
    std::thread request([&] {
      tcServedGateRequest gate;
      holds = tServedGateHolderWaitsHoldingBackgroundLock() ? 1 : 0;
    });
    EXPECT_TRUE(tWaitFor([] { return tServedGateWaitingRequests() == 1; }));
    { tcServedGateWait wait; }
    request.join();
    return holds.load();
  };
  {
    tcBackgroundProcessingLocker background;
    EXPECT_EQ(1, ask());
    // Waiting for a call's answer, the holder lends the lock to that
    // call's request alone: any other request still loads nothing.
    const tcBackgroundProcessingLocker::tcPeerWait peer("a call's key");
    EXPECT_EQ(1, ask()) << "a request of no call of the holder's would wait for the lock";
  }
  EXPECT_EQ(0, ask());
  EXPECT_FALSE(tServedGateHolderWaitsHoldingBackgroundLock()) << "the holder works";
}

TEST_F(ServedGate, ARequestThatWaitsForTheHolderStepsOutOfTheGate) {
  // The request asks the holder to do something and waits for it, as the
  // server's save asks the window's thread.
  std::promise<void> done;
  std::future<void> doneSeen = done.get_future();
  std::atomic<int> stage{0};
  std::thread request([&] {
    tcServedGateRequest gate;
    stage = 1;
    {
      tcServedGateWait outside;
      stage = 2;
      if (doneSeen.wait_for(std::chrono::seconds(10)) != std::future_status::ready) stage = -1;
    }
    stage = stage == 2 ? 3 : -1;
  });
  ASSERT_TRUE(tWaitFor([] { return tServedGateWaitingRequests() == 1; }));
  {
    tcServedGateWait wait;
    ASSERT_TRUE(tWaitFor([&] { return stage.load() == 2; })) << "the request did not get in";
  }
  // Back at work although the request has not finished: it stepped out.
  EXPECT_EQ(0u, tServedGateRunningRequests());
  done.set_value();
  // Back in, the request waits for the holder's next wait.
  ASSERT_TRUE(tWaitFor([] { return tServedGateWaitingRequests() == 1; })) << "stage " << stage.load();
  EXPECT_EQ(2, stage.load());
  { tcServedGateWait wait; }
  EXPECT_EQ(3, stage.load());
  request.join();
}

TEST_F(ServedGate, AStopOnTheHoldersThreadLetsTheRequestsAtTheGateFinish) {
  struct tcCounted : tcServerRequestHandler {
    bool handleRequest(const tsServerRequest&, tcServerResponse* out) override {
      ++answered;
      out->SetContentType("text/plain");
      out->GetStream() << "answered";
      return true;
    }
    std::atomic<int> answered{0};
  };
  tcServer server;
  auto* handler = new tcCounted;
  server.AddRequestHandler("^/", handler);
  tsListenerLimits limits;
  limits.workers = 2;
  tcPocoHTTPServer http(&server, 0, "127.0.0.1", limits);
  ASSERT_TRUE(http.StartServer());
  std::string reply;
  std::thread client([&] {
    tcRawClient c(http.GetPort());
    c.Send("GET /x HTTP/1.1\r\nHost: localhost\r\n\r\n");
    reply = c.ReadResponse();
  });
  ASSERT_TRUE(tWaitFor([] { return tServedGateWaitingRequests() == 1; })) << "the request never came to the gate";
  EXPECT_EQ(0, handler->answered.load());
  http.StopServer();  // returns: the request went in while the stop waited
  client.join();
  EXPECT_EQ(1, handler->answered.load());
  EXPECT_NE(std::string::npos, reply.find("answered")) << reply;
}

}  // namespace
