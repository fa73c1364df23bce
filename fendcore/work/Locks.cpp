#include "fendcore/work/Locks.h"

#include <string>
#include <vector>

#include <atomic>

#include "fendcore/log/Log.h"

// ---------------------------------------------------------------------------
// tcReadWriteLock

void tcReadWriteLock::LockRead() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(m_mutex);
  auto it = m_readers.find(self);
  if (m_writer == self || (it != m_readers.end() && it->second > 0)) {
    // Re-entry, or the writer reading its own data: never wait here.
    ++m_readers[self];
    ++m_nReaders;
    return;
  }
  ++m_nReadersWaiting;
  m_cv.wait(guard, [this] {
    return m_writer == std::thread::id() && m_nWritersWaiting == 0;
  });
  --m_nReadersWaiting;
  ++m_readers[self];
  ++m_nReaders;
}

void tcReadWriteLock::UnlockRead() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(m_mutex);
  auto it = m_readers.find(self);
  if (it == m_readers.end() || it->second <= 0) {
    guard.unlock();
    kwLog(L"tcReadWriteLock::UnlockRead without a read lock on this thread");
    return;
  }
  // An entry goes as soon as its depth reaches 0, so the map holds just the threads reading now,
  // and a later thread that gets the same id starts from nothing.
  if (--it->second == 0)
    m_readers.erase(it);
  --m_nReaders;
  guard.unlock();
  // Readers and writers wait on the same condition variable, so waking a single thread could pick
  // one that still has to wait.
  m_cv.notify_all();
}

void tcReadWriteLock::LockWrite() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(m_mutex);
  if (m_writer == self) {
    ++m_nWriteDepth;
    return;
  }
  ++m_nWritersWaiting;
  // The caller's own read depth is taken off the total. With a total of 3, of which 2 are its own,
  // 3 - 2 = 1 keeps it waiting; when the other reader leaves, 2 - 2 = 0 lets it in.
  m_cv.wait(guard, [this, self] {
    if (m_writer != std::thread::id())
      return false;
    auto it = m_readers.find(self);
    const int own = it == m_readers.end() ? 0 : it->second;
    return m_nReaders - own == 0;
  });
  // The waiting count drops and the owner is set in one hold of the mutex, so no new reader can
  // slip in between.
  --m_nWritersWaiting;
  m_writer = self;
  m_nWriteDepth = 1;
}

void tcReadWriteLock::UnlockWrite() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(m_mutex);
  if (m_writer != self) {
    guard.unlock();
    kwLog(L"tcReadWriteLock::UnlockWrite without the write lock on this thread");
    return;
  }
  if (--m_nWriteDepth > 0)
    return;
  // Read locks taken by this thread while writing stay counted, so it can go on reading afterwards
  // and other writers still wait for it.
  m_writer = std::thread::id();
  guard.unlock();
  m_cv.notify_all();
}

bool tcReadWriteLock::LockedForWriting() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_writer != std::thread::id();
}

bool tcReadWriteLock::IsWritingThread() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_writer == std::this_thread::get_id();
}

int tcReadWriteLock::GetReadDepth() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto it = m_readers.find(std::this_thread::get_id());
  return it == m_readers.end() ? 0 : it->second;
}

int tcReadWriteLock::GetNumWaitingWriters() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_nWritersWaiting;
}

int tcReadWriteLock::GetNumWaitingReaders() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_nReadersWaiting;
}

// ---------------------------------------------------------------------------
// The background-processing lock

namespace {

struct tsBackgroundState {
  std::mutex mutex;
  std::condition_variable cv;
  std::thread::id owner;  // default id: free
  int depth = 0;
  int waiting = 0;  // threads waiting for the owner to let go
  int prevent = 0;
  int peerWaits = 0;         // the owner's waits for a peer, nested
  // The key of each of those waits, innermost last: the lock is lent only
  // to a request naming the innermost one ("" lends to nobody), or to any
  // request asking for a peer where that wait lends to any.
  struct tsPeerKey {
    std::string call;
    bool any = false;
  };
  std::vector<tsPeerKey> peerKeys;
  std::thread::id borrower;  // default id: nobody borrows the lock
  int borrowDepth = 0;
};

// Whether the calling thread is inside an entry request's call into an IO.
// What the mark guards is re-entry on one thread (a handler run from the
// load's own waits); a server thread's load meanwhile is a load of its
// own, which the lock above keeps apart from this one.
thread_local bool t_bLoadAllRunning = false;

tsBackgroundState& BackgroundState() {
  // The object is never deleted, so scope objects used during static destruction still find it.
  static tsBackgroundState* state = new tsBackgroundState;  // lives to process end
  return *state;
}

}  // namespace

tcBackgroundProcessingLocker::tcBackgroundProcessingLocker() {
  tsBackgroundState& s = BackgroundState();
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(s.mutex);
  if (s.borrower == self) {
    ++s.borrowDepth;
    return;
  }
  if (s.owner != self) {
    ++s.waiting;
    s.cv.wait(guard, [&s] { return s.owner == std::thread::id(); });
    --s.waiting;
  }
  s.owner = self;
  ++s.depth;
}

tcBackgroundProcessingLocker::tcBackgroundProcessingLocker(teForAPeer, const std::string& call) {
  tsBackgroundState& s = BackgroundState();
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(s.mutex);
  if (s.borrower == self) {
    ++s.borrowDepth;
    return;
  }
  if (s.owner != self) {
    ++s.waiting;
    // Lent only to the request of the call the owner waits for: another
    // client's request waits for the owner to let go, as any other.
    s.cv.wait(guard, [&s, &call] {
      if (s.owner == std::thread::id()) return true;
      if (s.peerWaits == 0 || s.borrower != std::thread::id() || s.peerKeys.empty()) return false;
      return s.peerKeys.back().any || (!call.empty() && s.peerKeys.back().call == call);
    });
    --s.waiting;
    if (s.owner != std::thread::id()) {
      s.borrower = self;
      s.borrowDepth = 1;
      return;
    }
  }
  s.owner = self;
  ++s.depth;
}

tcBackgroundProcessingLocker::~tcBackgroundProcessingLocker() {
  tsBackgroundState& s = BackgroundState();
  std::unique_lock<std::mutex> guard(s.mutex);
  // A scope object is destroyed on the thread that made it, so the lock is
  // this thread's, borrowed or its own.
  if (s.borrower == std::this_thread::get_id()) {
    if (--s.borrowDepth > 0) return;
    s.borrower = std::thread::id();
  } else {
    if (--s.depth > 0) return;
    s.owner = std::thread::id();
    s.peerWaits = 0;
    s.peerKeys.clear();
  }
  guard.unlock();
  s.cv.notify_all();
}

bool tcBackgroundProcessingLocker::tcPeerWait::Begin(const std::string& call, bool lendToAny) {
  tsBackgroundState& s = BackgroundState();
  std::unique_lock<std::mutex> guard(s.mutex);
  if (s.owner != std::this_thread::get_id()) return false;
  ++s.peerWaits;
  s.peerKeys.push_back({call, lendToAny});
  guard.unlock();
  s.cv.notify_all();
  return true;
}

void tcBackgroundProcessingLocker::tcPeerWait::End() {
  tsBackgroundState& s = BackgroundState();
  std::unique_lock<std::mutex> guard(s.mutex);
  // Back to the work the lock is held for: not while a request still has it.
  s.cv.wait(guard, [&s] { return s.borrower == std::thread::id(); });
  if (s.peerWaits > 0) --s.peerWaits;
  if (!s.peerKeys.empty()) s.peerKeys.pop_back();
}

bool tcBackgroundProcessingLocker::IsLocked() {
  tsBackgroundState& s = BackgroundState();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.depth > 0;
}

int tcBackgroundProcessingLocker::GetLockDepth() {
  tsBackgroundState& s = BackgroundState();
  std::lock_guard<std::mutex> guard(s.mutex);
  const std::thread::id self = std::this_thread::get_id();
  return s.owner == self ? s.depth : s.borrower == self ? s.borrowDepth : 0;
}

int tcBackgroundProcessingLocker::GetNumWaiting() {
  tsBackgroundState& s = BackgroundState();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.waiting;
}

void tcBackgroundProcessingLocker::PreventBackgroundProcess() {
  tsBackgroundState& s = BackgroundState();
  std::lock_guard<std::mutex> guard(s.mutex);
  ++s.prevent;
}

void tcBackgroundProcessingLocker::AllowBackgroundProcess() {
  tsBackgroundState& s = BackgroundState();
  std::unique_lock<std::mutex> guard(s.mutex);
  if (s.prevent == 0) {
    guard.unlock();
    kwLog(L"AllowBackgroundProcess without a matching PreventBackgroundProcess");
    return;
  }
  --s.prevent;
}

int tcBackgroundProcessingLocker::GetPreventCount() {
  tsBackgroundState& s = BackgroundState();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.prevent;
}

void tcBackgroundProcessingLocker::RestorePreventCount(int count) {
  tsBackgroundState& s = BackgroundState();
  std::lock_guard<std::mutex> guard(s.mutex);
  // From a count of 5, restoring 2 gives 2, while 7 or -1 changes nothing.
  if (count >= 0 && count < s.prevent)
    s.prevent = count;
}

bool tcBackgroundProcessingLocker::CanBackgroundProcess() {
  tsBackgroundState& s = BackgroundState();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.prevent == 0 && s.depth == 0;
}

void tcBackgroundProcessingLocker::SetLoadAllRunning(bool running) { t_bLoadAllRunning = running; }

bool tcBackgroundProcessingLocker::IsLoadAllRunning() { return t_bLoadAllRunning; }

std::wstring tcBackgroundProcessingLocker::LoadAllRefusalText(const std::wstring& operation) {
  return L"Abandoning " + operation +
         L" as we are in the middle of a LoadAll and can't abandon it safely";
}

bool tcBackgroundProcessingLocker::RefuseWhileLoadAll(const std::wstring& operation) {
  if (!IsLoadAllRunning())
    return false;
  // The text goes in as an argument, so a percent sign in the operation is not read as a format.
  kwLog(L"%ls", LoadAllRefusalText(operation).c_str());
  return true;
}
