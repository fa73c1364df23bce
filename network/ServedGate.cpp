#include "network/ServedGate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "fendcore/base/Guid.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/work/Locks.h"
#include "network/DocServer.h"

namespace {

struct tsGate {
  std::mutex mutex;
  // The holder's wait to work again; the requests' wait to go in.
  std::condition_variable changed;
  std::atomic<std::thread::id> holder{std::thread::id()};  // the window's thread; default: none
  bool working = false;             // the holder works: requests wait
  bool returning = false;           // the holder is on its way back in
  bool holderBackground = false;    // the holder waits holding the background-processing lock
  size_t granted = 0;               // waiting requests let in before the holder goes back
  size_t waiting = 0;
  size_t running = 0;
  std::string callKey;              // the holder's own call waiting now ("" for none)
  size_t callRunning = 0;           // requests of that call inside
  // The holder waits for a server's answer (its own or another's), since
  // then: the others waiting at the gate meanwhile are answered busy once
  // they have waited busyAfter of it.
  bool calling = false;
  std::chrono::steady_clock::time_point callingSince;
  std::chrono::milliseconds busyAfter = kServedGateBusyAfter;
  // What the request of the holder's own call hands to the holder's
  // thread, which runs it while it waits for the call's answer.
  std::deque<std::function<void()>> tasks;
};

// Never destroyed: request threads may still step out of it while the
// process's statics go.
tsGate& Gate() {
  static tsGate* gate = new tsGate;
  return *gate;
}

// How deep the calling request thread is inside the gate, and whether it
// went in as the holder's own call.
thread_local int t_nDepth = 0;
thread_local bool t_bOwnCall = false;
thread_local std::string t_sOwnCallKey;

bool IsHolder(const tsGate& gate) { return gate.holder.load() == std::this_thread::get_id(); }

// A request comes in: waits while the holder works, unless it was let in
// before the holder goes back. While the holder waits for a server's
// answer, a request that may gives up (false) once it has waited
// busyAfter of that wait: the holder may wait for as long as the answer's
// time-out.
bool Enter(bool mayGiveUp = true) {
  tsGate& gate = Gate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  ++gate.waiting;
  const auto arrived = std::chrono::steady_clock::now();
  auto in = [&] { return !gate.working && (!gate.returning || gate.granted > 0); };
  while (!in()) {
    if (!gate.calling || !mayGiveUp) {
      gate.changed.wait(lock);
      continue;
    }
    const auto until = std::max(arrived, gate.callingSince) + gate.busyAfter;
    if (std::chrono::steady_clock::now() >= until) {
      --gate.waiting;
      return false;
    }
    gate.changed.wait_until(lock, until);
  }
  if (gate.granted > 0) --gate.granted;
  --gate.waiting;
  ++gate.running;
  // Only a holder on its way back waits for what changed here.
  if (gate.returning) gate.changed.notify_all();
  return true;
}

void Leave() {
  tsGate& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  --gate.running;
  if (gate.returning) gate.changed.notify_all();
}

// The request of the holder's own call: in at once while that call waits,
// else as any other.
bool EnterAsOwnCall(const std::string& key) {
  if (key.empty()) return false;
  tsGate& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  if (gate.callKey.empty() || gate.callKey != key) return false;
  ++gate.callRunning;
  return true;
}

void LeaveAsOwnCall() {
  tsGate& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  --gate.callRunning;
  gate.changed.notify_all();
}

// On the holder's thread, the gate's mutex held: runs what the request of
// its own call hands over (without the mutex) until over() holds and no
// task is left.
void ServeTasksUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& over) {
  tsGate& gate = Gate();
  for (;;) {
    gate.changed.wait(lock, [&] { return over() || !gate.tasks.empty(); });
    if (gate.tasks.empty()) return;
    std::function<void()> task = std::move(gate.tasks.front());
    gate.tasks.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

// Whether the calling thread holds the lock of a document a server serves,
// either side.
bool HoldsServedDocument() { return tHoldsAServedDocumentsLock(); }

}  // namespace

void tServedGateHoldOnThisThread() {
  tsGate& gate = Gate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  if (gate.holder.load() != std::thread::id()) {
    if (!IsHolder(gate)) kwLogError(L"The document server's gate is held by another thread already");
    return;
  }
  gate.holder = std::this_thread::get_id();
  gate.returning = true;
  gate.granted = 0;
  gate.changed.wait(lock, [&] { return gate.running == 0; });
  gate.returning = false;
  gate.working = true;
}

void tServedGateLetGo() {
  tsGate& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  if (!IsHolder(gate)) return;
  gate.holder = std::thread::id();
  gate.working = gate.returning = gate.holderBackground = false;
  gate.granted = 0;
  gate.changed.notify_all();
}

bool tServedGateHeldByThisThread() { return IsHolder(Gate()); }

tcServedGateRequest::tcServedGateRequest(const std::string& callKey) {
  if (t_nDepth++ > 0) return;
  // The holder's own calls need no gate; counted so that the destructor
  // matches.
  if (tServedGateHeldByThisThread()) return;
  t_bOwnCall = EnterAsOwnCall(callKey);
  if (t_bOwnCall) {
    t_sOwnCallKey = callKey;
  } else if (!Enter()) {
    m_bIn = false;
    --t_nDepth;
  }
}

tcServedGateRequest::~tcServedGateRequest() {
  if (!m_bIn) return;
  if (--t_nDepth > 0) return;
  if (tServedGateHeldByThisThread()) return;
  if (t_bOwnCall) {
    t_bOwnCall = false;
    t_sOwnCallKey.clear();
    LeaveAsOwnCall();
    return;
  }
  Leave();
}

const std::string& tServedGateCallOfThisRequest() { return t_sOwnCallKey; }

bool tServedGateRunForOwnCall(std::function<void()> task) {
  if (!t_bOwnCall) return false;
  tsGate& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  // The holder serves the tasks until this request is out, its call
  // answered or given up (~tcServedGateOwnCall), and makes no other call
  // before.
  gate.tasks.push_back(std::move(task));
  gate.changed.notify_all();
  return true;
}

tcServedGateOwnCall::tcServedGateOwnCall(bool ownServer) {
  tsGate& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  if (!IsHolder(gate)) return;
  if (!gate.calling) {
    gate.calling = true;
    gate.callingSince = std::chrono::steady_clock::now();
    m_bCalling = true;
    gate.changed.notify_all();  // those waiting now count from here
  }
  // Not within another call of its own (the key stays that call's).
  if (!ownServer || !gate.callKey.empty()) return;
  m_sKey = tToUTF8(tGUIDToString(tCreateGUID()));
  gate.callKey = m_sKey;
}

tcServedGateOwnCall::~tcServedGateOwnCall() {
  tsGate& gate = Gate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  if (m_bCalling) gate.calling = false;
  if (m_sKey.empty()) return;
  gate.callKey.clear();
  // A request of the call still inside (the call gave up before its
  // answer came) finishes before the holder works on; what it hands over
  // meanwhile runs here.
  ServeTasksUntil(lock, [&] { return gate.callRunning == 0; });
}

bool tcServedGateOwnCall::Send(const std::function<bool()>& send) {
  if (m_sKey.empty()) return send();
  // The transfer on a thread of its own; this thread, the holder's, runs
  // what the call's request hands to it meanwhile.
  tsGate& gate = Gate();
  bool done = false, sent = false;
  std::exception_ptr failure;
  std::thread transfer([&] {
    bool ok = false;
    try {
      ok = send();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(gate.mutex);
    sent = ok;
    done = true;
    gate.changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    ServeTasksUntil(lock, [&] { return done; });
  }
  transfer.join();
  if (failure) std::rethrow_exception(failure);
  return sent;
}

void tServedGateSetBusyAfter(std::chrono::milliseconds wait) {
  tsGate& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  gate.busyAfter = wait;
}

tcServedGateWait::tcServedGateWait() {
  tsGate& gate = Gate();
  if (t_nDepth > 0) {
    // A request that holds the document's lock or the background lock
    // stays in: stepping back in would wait for the window's thread, which
    // may wait for that lock.
    // So does the request of the holder's own call, which the holder
    // waits for.
    if (tServedGateHeldByThisThread() || t_bOwnCall || HoldsServedDocument() ||
        tcBackgroundProcessingLocker::GetLockDepth() > 0)
      return;
    m_nDepth = t_nDepth;
    t_nDepth = 0;
    Leave();
    return;
  }
  // The locks are read before the gate's mutex is taken: they are never
  // held together.
  const bool holdsDocument = HoldsServedDocument();
  // Lent, it is lent only to the request of the holder's own call, which
  // does not ask (tServedGateHolderWaitsHoldingBackgroundLock).
  const bool holdsBackground = tcBackgroundProcessingLocker::GetLockDepth() > 0;
  std::lock_guard<std::mutex> lock(gate.mutex);
  if (!IsHolder(gate) || !gate.working || holdsDocument) return;
  gate.working = false;
  gate.returning = false;
  gate.holderBackground = holdsBackground;
  // Those waiting now go in before the holder works again.
  gate.granted = gate.waiting;
  m_bReleased = true;
  gate.changed.notify_all();
}

tcServedGateWait::~tcServedGateWait() {
  if (m_nDepth > 0) {
    // Back in whatever the holder does: the request is under way already.
    Enter(false);
    t_nDepth = m_nDepth;
    return;
  }
  if (!m_bReleased) return;
  tsGate& gate = Gate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  if (!IsHolder(gate)) return;  // let go of meanwhile
  gate.returning = true;
  gate.granted = std::min(gate.granted, gate.waiting);
  gate.changed.notify_all();
  gate.changed.wait(lock, [&] { return gate.running == 0 && gate.granted == 0; });
  gate.returning = false;
  gate.holderBackground = false;
  gate.working = true;
}

bool tServedGateHolderWaitsHoldingBackgroundLock() {
  // The request of the holder's own call borrows the lock the holder lends
  // it (tcBackgroundProcessingLocker::tcPeerWait).
  if (t_bOwnCall) return false;
  tsGate& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  return !gate.working && gate.holderBackground;
}

bool tServedGateOpen() {
  tsGate& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  return !gate.working && (!gate.returning || gate.granted > 0);
}

size_t tServedGateWaitingRequests() {
  tsGate& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  return gate.waiting;
}

size_t tServedGateRunningRequests() {
  tsGate& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  return gate.running;
}
