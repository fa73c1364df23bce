#pragma once
// The advisory lock of a document file: a small file beside the document,
// ".<name>.nomyra-lock", holding the host, the process ID and the user of
// the program that has the document open. It keeps two programs from
// editing one file unawares; it is advisory (nothing stops a program that
// ignores it).
//
// A lock whose process is gone (same host, no such process, or a process
// of that number started well after the lock was written) is stale and is
// taken over. A lock of another host is taken as live (its process
// can't be checked from here). The lock of a document reached through a
// symbolic link is the one beside the file the link leads to.
#include <sys/types.h>

#include <string>
#include <utility>

struct tsDocumentLockOwner {
  std::wstring sHost;
  std::wstring sUser;
  long nPid = 0;
  // "user on host (process pid)".
  std::wstring Describe() const;
};

class tcDocumentLock {
 public:
  tcDocumentLock() = default;
  ~tcDocumentLock() { Release(); }
  tcDocumentLock(const tcDocumentLock&) = delete;
  tcDocumentLock& operator=(const tcDocumentLock&) = delete;

  // Takes the lock of the document at path (a held lock of another path is
  // released first). False when a live lock of someone else is there (its
  // owner in holder) or the lock file can't be made (holder left empty);
  // force takes the lock over whoever holds it.
  bool Acquire(const std::wstring& path, tsDocumentLockOwner* holder = nullptr, bool force = false);
  // Gives the lock up; the lock file goes when no other lock object of this
  // program holds it (two windows on one file share it).
  void Release();
  bool IsHeld() const { return !m_sLockPath.empty(); }

  // The lock file of a document path (beside the file a link leads to).
  static std::wstring LockPathFor(const std::wstring& path);
  // Reads a lock file; false when there is none, it does not read, or it is
  // no ordinary file (a link or a pipe is not followed or waited on).
  static bool ReadOwner(const std::wstring& lockPath, tsDocumentLockOwner& owner);
  // This program as a lock owner.
  static tsDocumentLockOwner Self();

 private:
  // The lock file at lockPath (whose status st is) is held by this object.
  void Hold(const std::wstring& lockPath, const struct stat& st);

  std::wstring m_sLockPath;
  std::pair<dev_t, ino_t> m_Identity{};  // the lock file's device and inode
};
