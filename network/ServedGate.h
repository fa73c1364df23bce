#pragma once
// The gate between the window's thread and the document server's request
// threads.
//
// The window's thread reads and edits the open document (the lists, the
// preview, the panes, every edit) without taking the document's lock, and
// the document it serves is that same document. So once the window's thread
// holds the gate (tServedGateHoldOnThisThread, at start-up), a request runs
// only while the window's thread waits: in its event loop's wait for the
// next event, or in a wait told with tcServedGateWait. Requests run
// together with each other as before, under the document's lock.
//
// - The window's thread lets requests in at every such wait, unless it holds
//   the served document's lock then (a save that shows its progress): those
//   requests wait until it has let go of the lock and waits again.
// - It may wait holding the background-processing lock (fendcore/work/
//   Locks.h: the find-and-replace dialog holds it while it is open), which
//   a request takes to load an entry the document has not loaded: such a
//   request would wait for it inside the gate, and the window's thread,
//   back from its wait, for the request. So a request asks first
//   (tServedGateHolderWaitsHoldingBackgroundLock) and loads nothing then.
//   Where the holder waits for a peer's answer (tcPeerWait: a client's
//   call to a server), the lock is lent to a request that loads, and such
//   a request loads.
// - A client's call from the window's thread to this process's own server
//   lets in the request it makes, and no other (tcServedGateOwnCall); what
//   that request needs of the window's thread (a save) runs there while it
//   waits for the answer (tServedGateRunForOwnCall).
// - While the window's thread waits for a server's answer (its own or
//   another's), which may take as long as the answer's time-out, a request
//   waiting at the gate is answered busy once it has waited
//   kServedGateBusyAfter of it.
// - Back from its wait, the window's thread lets the requests that were
//   already waiting run first, and waits until every request inside is done;
//   new requests then wait for its next wait.
// - While no thread holds the gate (the tests of the server alone, a process
//   without a window), requests run at once.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

// The calling thread (the window's) holds the gate from now on. Once only;
// a second call from another thread is refused and logged.
void tServedGateHoldOnThisThread();
// The holding thread lets go of the gate for good (at the end of the
// program); requests waiting then go in.
void tServedGateLetGo();
// Whether the calling thread holds the gate.
bool tServedGateHeldByThisThread();

// A request's time in the gate, on a request thread: waits while the
// window's thread is working, and counts the request in. Nested scopes on
// one thread count once. A no-op on the holding thread itself.
// A request that names the key of the holder's own call now waiting
// (tcServedGateOwnCall) goes in at once: the holder waits for it.
// While the holder waits for a server's answer, a request that has waited
// kServedGateBusyAfter of it gives up: In() is false, and the caller
// answers busy (kServedGateBusyText) without running it.
class tcServedGateRequest {
 public:
  explicit tcServedGateRequest(const std::string& callKey = std::string());
  ~tcServedGateRequest();
  tcServedGateRequest(const tcServedGateRequest&) = delete;
  tcServedGateRequest& operator=(const tcServedGateRequest&) = delete;
  bool In() const { return m_bIn; }

 private:
  bool m_bIn = true;
};

// How long a request waits at the gate for a holder waiting for a
// server's answer, and what it is answered then.
constexpr std::chrono::milliseconds kServedGateBusyAfter{10000};
constexpr const char* kServedGateBusyText =
    "Server busy: the server's window is waiting for another server. Please try again in a moment.";
// Another wait than kServedGateBusyAfter (tests).
void tServedGateSetBusyAfter(std::chrono::milliseconds wait);

// On the request thread of the holder's own call (tcServedGateOwnCall):
// the key the request carries; "" on any other thread.
const std::string& tServedGateCallOfThisRequest();
// On that request's thread: hands task to the holder's thread, which runs
// it while it waits for the call's answer (the holder is in the middle of
// its work, not in its event loop, so work posted there would wait for the
// call, which waits for it). False elsewhere: the caller posts it as usual.
bool tServedGateRunForOwnCall(std::function<void()> task);

// A wait of the calling thread for something that may need requests to run
// or that takes long without the document (the network, another thread, a
// password's check):
// - on the holding thread, requests may run meanwhile, unless it holds the
//   served document's lock;
// - on a request thread, the request steps out of the gate for the wait, so
//   that the window's thread is not held up by it (and may run what the
//   request waits for), and steps back in after it; unless it holds the
//   served document's lock or the background-processing lock, as the
//   window's thread may be waiting for them.
// Elsewhere a no-op.
class tcServedGateWait {
 public:
  tcServedGateWait();
  ~tcServedGateWait();
  tcServedGateWait(const tcServedGateWait&) = delete;
  tcServedGateWait& operator=(const tcServedGateWait&) = delete;

 private:
  int m_nDepth = 0;         // a request thread's depth stepped out of
  bool m_bReleased = false; // the holding thread let requests in
};

// The holding thread's call to a server that may be this program's own
// (a client call waiting for the answer): the request that names the
// call's key goes in while the call waits, although the holder is in the
// middle of its work; every other request still waits for the holder's
// next wait. The key is random and fresh for each call, and is given to
// this program's own server only (kServedGateCallHeader). Back from the
// call, the holder waits for the request it let in to finish. Elsewhere a
// no-op, its key empty. A call to another server (ownServer false) has no
// key; for either, the requests kept waiting are answered busy after a
// while.
class tcServedGateOwnCall {
 public:
  explicit tcServedGateOwnCall(bool ownServer = true);
  ~tcServedGateOwnCall();
  tcServedGateOwnCall(const tcServedGateOwnCall&) = delete;
  tcServedGateOwnCall& operator=(const tcServedGateOwnCall&) = delete;
  const std::string& Key() const { return m_sKey; }
  // Runs the call's transfer; with a key, on a thread of its own, while
  // this thread runs what the call's request hands over.
  bool Send(const std::function<bool()>& send);

 private:
  std::string m_sKey;
  bool m_bCalling = false;  // this call marked the holder as calling
};
// The request header that carries the key (its name in lower case, as the
// server's requests have them).
constexpr const char* kServedGateCallHeader = "x-nomyra-gate-call";

// Whether a request coming now would go in at once.
bool tServedGateOpen();
// Whether the holding thread waits, letting requests in, while it holds
// the background-processing lock: a request must not wait for that lock.
bool tServedGateHolderWaitsHoldingBackgroundLock();
// Requests waiting at the gate now (for tests and the server's status).
size_t tServedGateWaitingRequests();
// Requests inside the gate now.
size_t tServedGateRunningRequests();
