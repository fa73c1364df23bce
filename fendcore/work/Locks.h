#pragma once
// Mutexes, the readers-writer lock of a document and the process-wide
// background-processing lock. Every lock here has a scope object that
// releases it when the scope ends.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

// A mutex, re-entrant on the thread that holds it (code that locks it and
// then calls a helper that locks it again does not deadlock). Also usable
// with std::lock_guard.
class tcMutex {
 public:
  tcMutex() = default;
  tcMutex(const tcMutex&) = delete;
  tcMutex& operator=(const tcMutex&) = delete;

  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }
  bool TryLock() { return m_mutex.try_lock(); }

  // BasicLockable / Lockable spelling.
  void lock() { m_mutex.lock(); }
  void unlock() { m_mutex.unlock(); }
  bool try_lock() { return m_mutex.try_lock(); }

 private:
  std::recursive_mutex m_mutex;
};

class tcMutexLocker {
 public:
  explicit tcMutexLocker(tcMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
  ~tcMutexLocker() { m_mutex.Unlock(); }
  tcMutexLocker(const tcMutexLocker&) = delete;
  tcMutexLocker& operator=(const tcMutexLocker&) = delete;

 private:
  tcMutex& m_mutex;
};

// Readers-writer lock. Many readers or one writer.
// - The read side is re-entrant on one thread, and a thread that already
//   reads is never held back by a waiting writer (it would deadlock).
// - The write side is re-entrant on its thread, and the writing thread may
//   also take read locks.
// - A waiting writer keeps new readers out, so writers are not starved.
// - A thread that reads and then asks to write waits until every other
//   reader has left (its own read locks don't count). Two threads doing this
//   at once would wait for each other: take the write lock first instead.
// Unlocking a side the calling thread does not hold is ignored and logged.
class tcReadWriteLock {
 public:
  tcReadWriteLock() = default;
  tcReadWriteLock(const tcReadWriteLock&) = delete;
  tcReadWriteLock& operator=(const tcReadWriteLock&) = delete;

  void LockRead();
  void UnlockRead();
  void LockWrite();
  void UnlockWrite();

  // True while some thread holds the write lock.
  bool LockedForWriting() const;
  // True while the calling thread holds the write lock.
  bool IsWritingThread() const;
  // Read locks the calling thread holds.
  int GetReadDepth() const;
  // Threads waiting for the write lock.
  int GetNumWaitingWriters() const;
  // Threads waiting in LockRead for a writer to leave.
  int GetNumWaitingReaders() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  std::unordered_map<std::thread::id, int> m_readers;  // read depth per thread
  int m_nReaders = 0;                                   // total read depth
  std::thread::id m_writer;                             // default id: none
  int m_nWriteDepth = 0;
  int m_nWritersWaiting = 0;
  int m_nReadersWaiting = 0;
};

class tcReadLocker {
 public:
  explicit tcReadLocker(tcReadWriteLock& lock) : m_lock(lock) { m_lock.LockRead(); }
  ~tcReadLocker() { m_lock.UnlockRead(); }
  tcReadLocker(const tcReadLocker&) = delete;
  tcReadLocker& operator=(const tcReadLocker&) = delete;

 private:
  tcReadWriteLock& m_lock;
};

class tcWriteLocker {
 public:
  explicit tcWriteLocker(tcReadWriteLock& lock) : m_lock(lock) { m_lock.LockWrite(); }
  ~tcWriteLocker() { m_lock.UnlockWrite(); }
  tcWriteLocker(const tcWriteLocker&) = delete;
  tcWriteLocker& operator=(const tcWriteLocker&) = delete;

 private:
  tcReadWriteLock& m_lock;
};

// The names the document code uses for the two scopes.
typedef tcReadLocker tcReadersWriterReadLock;
typedef tcWriteLocker tcReadersWriterWriteLock;

// The process-wide background-processing lock. Opening, loading, merging,
// saving, exporting and some dialogs hold it (on the GUI thread) so that
// background work does not run meanwhile; background work either takes it
// too (and waits) or asks CanBackgroundProcess() first and skips a turn.
// The lock is re-entrant on the thread that holds it. Worker threads that
// serve an operation of the holder (an IO's loading pool while the GUI
// thread waits under the lock) must not take it: they would wait forever.
//
// Separately, PreventBackgroundProcess/AllowBackgroundProcess keep a count
// of plain prevent requests (the idle handler's, or a script's).
//
// A thread that holds the lock and waits for a peer's answer (a client's
// call to a document server, which may be this process's own) says so
// with a tcPeerWait naming the call's key. A request thread of a server,
// which may be what that thread waits for, takes the lock with kForAPeer
// and the key its request carries: where the holder waits for the call of
// that key, it borrows the lock for its scope instead of waiting for it
// for ever, and the holder, back from its wait, waits until the lock is
// given back. One thread borrows at a time; a request naming another key,
// or none, waits for the holder to let go; a wait with no key lends to
// nobody. A wait told to lend to any lends to any request asking for a
// peer (a holder with no gate of its own that tells its call's request
// apart: docs/network.md).
class tcBackgroundProcessingLocker {
 public:
  enum teForAPeer { kForAPeer };
  tcBackgroundProcessingLocker();
  // Takes the lock, or borrows it from a holder waiting for the call of
  // that key ("" borrows nothing).
  tcBackgroundProcessingLocker(teForAPeer, const std::string& call);
  ~tcBackgroundProcessingLocker();
  tcBackgroundProcessingLocker(const tcBackgroundProcessingLocker&) = delete;
  tcBackgroundProcessingLocker& operator=(const tcBackgroundProcessingLocker&) = delete;

  // The holder of the lock waits for the answer to the call of that key
  // for the scope of one, lending the lock to the request naming it, or
  // with lendToAny to any request asking for a peer (on a thread that does
  // not hold the lock, nothing).
  class tcPeerWait {
   public:
    explicit tcPeerWait(const std::string& call, bool lendToAny = false) : m_bCounted(Begin(call, lendToAny)) {}
    ~tcPeerWait() {
      if (m_bCounted) End();
    }
    tcPeerWait(const tcPeerWait&) = delete;
    tcPeerWait& operator=(const tcPeerWait&) = delete;

   private:
    // Counts the wait as the holder's; false on a thread without the lock.
    static bool Begin(const std::string& call, bool lendToAny);
    // Back from the wait: once the lock lent out is given back.
    static void End();
    const bool m_bCounted;
  };

  // True while some thread holds the lock.
  static bool IsLocked();
  // How deep the calling thread holds the lock, borrowed or its own (0:
  // not at all).
  static int GetLockDepth();
  // Threads waiting for another thread to let go of the lock.
  static int GetNumWaiting();

  // The prevent counter. Allow without a matching Prevent is ignored.
  static void PreventBackgroundProcess();
  static void AllowBackgroundProcess();
  static int GetPreventCount();
  // Drops the counter back to an earlier value (it never raises it): used
  // when a script that prevented background processing fails half-way.
  static void RestorePreventCount(int count);
  // No prevent request is pending and no thread holds the lock.
  static bool CanBackgroundProcess();

  // Whether a load of entries through the IO is running on the calling
  // thread (set around each request, tcAppContext::SetInRequestLoad; off
  // at start, and on every new thread). Another thread's load does not
  // count: two threads' loads are kept apart by this lock, which each
  // holds for its call into the IO.
  static void SetLoadAllRunning(bool running);
  static bool IsLoadAllRunning();
  // "Abandoning <operation> as we are in the middle of a LoadAll and can't
  // abandon it safely".
  static std::wstring LoadAllRefusalText(const std::wstring& operation = L"OpenDocument");
  // When a load is running on the calling thread: logs the refusal text
  // for the operation and returns true (the caller then stops). Otherwise
  // false.
  static bool RefuseWhileLoadAll(const std::wstring& operation);
};
