#pragma once
// The atomic file write of Files.h (tWriteFileAtomically) for a file that is
// written piece by piece instead of from bytes already in memory.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Writes all n bytes to fd, again where a write was interrupted or short.
// False with errno set when a write fails (EIO for one that wrote nothing).
bool tWriteAllToFd(int fd, const void* data, size_t n);

// Makes a file durable a step behind its writer, for a large file written
// piece by piece into the atomic write's temporary file: whenever step bytes
// or more have been written since the last sync began, a thread of its own
// syncs the file (fdatasync) while the writer goes on, so the disk's work (the
// data's write-back and the device's flush of its cache, which costs as much
// as the bytes the flush finds) is done while the rest is still being made
// and the atomic write's own fsync at the end finds only the last part left.
// That fsync is still made, before the rename: these syncs only do its work
// earlier. The thread starts at the first step, so a small file has none.
//
// The kernel reports a failed write-back to one sync of an open file only,
// which may be one of these: Finish then says so, and the write must fail.
class tcSyncBehind {
 public:
  static constexpr uint64_t kStep = 1 << 20;
  explicit tcSyncBehind(int fd, uint64_t step = kStep) : m_nFd(fd), m_nStep(step) {}
  tcSyncBehind(const tcSyncBehind&) = delete;
  tcSyncBehind& operator=(const tcSyncBehind&) = delete;
  ~tcSyncBehind() { Finish(); }
  // written: the bytes written so far from the file's start (an offset the
  // file has reached; writes at other offsets before it need no call).
  void Written(uint64_t written);
  // Waits for the sync under way (the file must stay open until then) and
  // starts no other: what is left is the final sync's. False when one of the
  // syncs failed, with its errno in err.
  bool Finish(int& err);
  bool Finish() {
    int err;
    return Finish(err);
  }
  // True when a sync so far failed, with its errno in err; does not wait.
  bool Failed(int& err);

 private:
  void Run();
  const int m_nFd;
  const uint64_t m_nStep;
  std::mutex m_Mutex;
  std::condition_variable m_Wake;
  std::thread m_Thread;
  uint64_t m_nWritten = 0;  // what the writer has written
  uint64_t m_nSynced = 0;   // up to where the last sync began
  bool m_bStop = false;
  int m_nErrno = 0;
};

// As tWriteFileAtomically, with the contents written by write to the
// temporary file open as fd (which it may also write at other offsets, as
// pwrite does). write returns false with errno set when a write fails; the
// save then fails and the old file stays as it was.
bool tWriteFileAtomicallyWith(const std::wstring& path, const std::function<bool(int fd)>& write,
                              std::wstring& error, int mode = -1, bool* needsAnotherName = nullptr,
                              std::wstring* notice = nullptr);

// Appends the bytes to the file at path through the atomic write: the file
// is afterwards the old one or its old bytes followed by the new ones,
// whole, never a file cut short (a new file when there is none). A link at
// path leads to the file written; the rest as tWriteFileAtomically, notice
// included. False with the reason in error when the old file can't be read
// or the new one written: the file is then as it was.
bool tAppendFileAtomically(const std::wstring& path, const void* data, size_t size, std::wstring& error,
                           std::wstring* notice = nullptr);
// The same for folder/name kept inside folder, as tWriteFileInFolder
// (Files.h) writes it: the folders of name walked once from folder, none
// through a symbolic link, the old bytes read from the folder reached and
// the whole file written into that same folder. A link at name is neither
// read nor written through: the append is refused, naming it.
bool tAppendFileInFolder(const std::wstring& folder, const std::wstring& name, const void* data, size_t size,
                         std::wstring& error, std::wstring* notice = nullptr);

// tCopyFileAtomically (Files.h) that gives notice, as tWriteFileAtomically
// does, of a dst replaced that had other names (hard links).
bool tCopyFileAtomically(const std::wstring& src, const std::wstring& dst, std::wstring& error, std::wstring* notice);

// Files written together, such as a run's numbered files in one folder, put
// in place at once: each is written as it comes to a temporary file of its
// own beside its target, with the atomic write's checks and the target's
// mode and owner, and Commit makes them all durable (one sync of the file
// system) and renames each over its target, then syncs their folders once.
// Until Commit, after a failed Add or Commit and when the set is dropped
// without one, every target is as it was (the temporaries go). A file replaced that has
// other names (hard links) is replaced at this name only, as by
// tWriteFileAtomically.
class tcAtomicFileSet {
 public:
  tcAtomicFileSet();
  ~tcAtomicFileSet();
  tcAtomicFileSet(const tcAtomicFileSet&) = delete;
  tcAtomicFileSet& operator=(const tcAtomicFileSet&) = delete;
  // What a symbolic link at the name a file is added under is: a way to the
  // file it leads to, which is written (Through, as tWriteFileAtomically),
  // or a name like any other, which the new file replaces, the link itself
  // and never what it leads to (Replace: files written into a folder under
  // names of the program's, where a link is no file the user named).
  enum class teLinks { Through, Replace };
  // The new contents of path. False with the reason in error: that file is
  // not in the set (the others stay in it).
  // Replace writes the file in the folder path names, opened once: a link
  // made at the name, or in place of that folder, after a caller looked is
  // not gone through either.
  bool Add(const std::wstring& path, const void* data, size_t size, std::wstring& error,
           teLinks links = teLinks::Through);
  // The new contents of folder/name, name holding folders ("a/b.xml") that
  // are there: written below folder only, its folders walked from folder one
  // by one and none gone through where it is a symbolic link (or a "." or
  // ".."), and a link at the name replaced itself, as Replace. The walk is
  // the write's own, so a link made after a caller's look is refused as well:
  // false, the reason naming the link. Each folder is held open once for
  // all the set's files in it, until the set is put in place or dropped.
  bool AddInFolder(const std::wstring& folder, const std::wstring& name, const void* data, size_t size,
                   std::wstring& error);
  // Puts every file of the set in place. notices, when given, gets the
  // sentence of each file replaced that had other names
  // (tHardLinksLeftNotice). False with the reason in error when a sync or a
  // rename failed: every target is then as it was. Each file replaced is
  // kept under a hidden name beside it (".<name>.replaced-XXXXXX", a
  // second name of the file) until the set is in place, and a rename that
  // fails part way puts those renamed before it back from there and takes
  // the new files away; one that can't be put back is named in error with
  // the name its old contents are kept under: the first free of
  // "<name>.old", "<name>.old 2" ... "<name>.old 999" beside it, the name
  // cut before ".old" where it would pass a file name's 255 bytes, which no
  // leftover sweep takes. A set in which a file replaced finds all those
  // names taken is refused before anything is put in place. A file added inside a
  // tcNewFileOnly scope for its path (Files.h) is put in place, first of
  // all, only where nothing is: when one finds its name taken, the new
  // files put in place before it are taken away and nothing is replaced.
  bool Commit(std::wstring& error, std::vector<std::wstring>* notices = nullptr);
  // Drops the files not committed.
  void Discard();
  size_t Size() const { return m_Pending.size(); }

 private:
  struct tsPending;
  struct tsFolders;
  bool AddAt(const std::wstring& path, struct tsInside* inside, const void* data, size_t size, std::wstring& error);
  std::vector<std::unique_ptr<tsPending>> m_Pending;
  std::unique_ptr<tsFolders> m_pFolders;
};
