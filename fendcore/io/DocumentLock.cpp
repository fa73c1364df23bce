#include "fendcore/io/DocumentLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "fendcore/base/Files.h"
#include "fendcore/base/System.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"

namespace {

std::string UserName() {
  if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
  return std::to_string((long)geteuid());
}

// A lock file older by this much than the process of its number was not
// written by that process: the number was given to another since (after a
// crash and a restart, say). The margin leaves room for a step of the
// clock the file's time is taken by.
constexpr long long kNumberTakenSinceMs = 600 * 1000LL;

// True when the owner's process may still run: another host, or a process
// of that ID exists here that is not younger than the lock file (whose
// status is lockFile, null: not known).
bool MayBeAlive(const tsDocumentLockOwner& owner, const struct stat* lockFile) {
  if (tToUTF8(owner.sHost) != tHostName()) return true;
  if (!tProcessRuns(owner.nPid)) return false;
  if (!lockFile) return true;
  const long long processMs = tProcessAgeMs(owner.nPid);
  if (processMs < 0) return true;
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return true;
  const long long lockMs = (static_cast<long long>(now.tv_sec) - lockFile->st_mtim.tv_sec) * 1000 +
                           (now.tv_nsec - lockFile->st_mtim.tv_nsec) / 1000000;
  return lockMs - processMs <= kNumberTakenSinceMs;
}

// The lock files this process holds, by the file's identity, and how many
// lock objects hold each: two windows or a Save As onto a file already open
// here share one file, which goes only with the last of them.
struct tsHeldLocks {
  std::mutex mutex;
  std::map<std::pair<dev_t, ino_t>, int> count;
};
tsHeldLocks& HeldLocks() {
  static tsHeldLocks held;
  return held;
}

}  // namespace

std::wstring tsDocumentLockOwner::Describe() const {
  return sUser + L" on " + sHost + L" (process " + std::to_wstring(nPid) + L")";
}

std::wstring tcDocumentLock::LockPathFor(const std::wstring& path) {
  // Beside the file itself: a document opened through a symbolic link and by
  // its own name has one lock.
  const std::wstring documentPath = tResolveFileLinks(path);
  const size_t slash = documentPath.rfind(L'/');
  const std::wstring dir = slash == std::wstring::npos ? std::wstring() : documentPath.substr(0, slash + 1);
  const std::wstring name = slash == std::wstring::npos ? documentPath : documentPath.substr(slash + 1);
  return dir + L"." + name + L".nomyra-lock";
}

tsDocumentLockOwner tcDocumentLock::Self() {
  tsDocumentLockOwner o;
  o.sHost = tFromUTF8(tHostName());
  o.sUser = tFromUTF8(UserName());
  o.nPid = (long)getpid();
  return o;
}

namespace {

// The owner a lock file's text names; false when it does not read.
bool ParseOwner(const std::string& text, tsDocumentLockOwner& owner) {
  std::istringstream in(text);
  std::string host, pid, user;
  if (!std::getline(in, host) || !std::getline(in, pid) || !std::getline(in, user)) return false;
  owner.sHost = tFromUTF8(host);
  owner.sUser = tFromUTF8(user);
  owner.nPid = strtol(pid.c_str(), nullptr, 10);
  return true;
}

bool ReadOwnerFromFd(int fd, tsDocumentLockOwner& owner) {
  char buf[4096];
  const ssize_t n = pread(fd, buf, sizeof buf, 0);
  return n > 0 && ParseOwner(std::string(buf, (size_t)n), owner);
}

// A lock file is judged and changed in its turn (tcFileTurn, never made
// here): two programs that take over or give up one lock file take turns.
// The other holds it only for a few calls.
class tcLockFileTurn : public tcFileTurn {
 public:
  explicit tcLockFileTurn(const std::string& file) : tcFileTurn(file, false) {}
};

enum class teMade { Made, Exists, Failed };

// Makes the lock file with its whole text: written under a name of its own
// and linked into place, so nobody reads a lock file half written. Where
// the file system has no hard links, created exclusively and then written.
// The name of its own is hidden and carries this process, as an atomic
// write's temporary does: one a killed process left goes at the next try.
teMade MakeLockFile(const std::string& file, const std::string& text, struct stat& st) {
  tClearSaveLeftovers(tFromUTF8(file));
  const std::string tmp = tToUTF8(tSavingNameBeside(tFromUTF8(file)));
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back(0);
  const int fd = mkstemp(name.data());
  if (fd < 0) return teMade::Failed;
  const bool written = fchmod(fd, 0644) == 0 && write(fd, text.data(), text.size()) == (ssize_t)text.size() &&
                       fstat(fd, &st) == 0;
  close(fd);
  if (!written) {
    unlink(name.data());
    return teMade::Failed;
  }
  const int linked = link(name.data(), file.c_str());
  const int e = errno;
  unlink(name.data());
  if (linked == 0) return teMade::Made;
  if (e == EEXIST) return teMade::Exists;
  if (e != EPERM && e != ENOTSUP && e != EOPNOTSUPP && e != EXDEV) return errno = e, teMade::Failed;
  const int direct = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (direct < 0) return errno == EEXIST ? teMade::Exists : teMade::Failed;
  const bool ok = write(direct, text.data(), text.size()) == (ssize_t)text.size() && fstat(direct, &st) == 0;
  close(direct);
  if (!ok) {
    unlink(file.c_str());
    return teMade::Failed;
  }
  return teMade::Made;
}

bool IsSelf(const tsDocumentLockOwner& owner, const tsDocumentLockOwner& self) {
  return owner.sHost == self.sHost && owner.nPid == self.nPid;
}

}  // namespace

bool tcDocumentLock::ReadOwner(const std::wstring& lockPath, tsDocumentLockOwner& owner) {
  const int fd = open(tToUTF8(lockPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadOwnerFromFd(fd, owner);
  close(fd);
  return ok;
}

bool tcDocumentLock::Acquire(const std::wstring& path, tsDocumentLockOwner* holder, bool force) {
  const std::wstring lockPath = LockPathFor(path);
  if (m_sLockPath == lockPath) return true;
  Release();
  const tsDocumentLockOwner self = Self();
  const std::string text = tToUTF8(self.sHost) + "\n" + std::to_string(self.nPid) + "\n" + tToUTF8(self.sUser) + "\n";
  const std::string file = tToUTF8(lockPath);
  for (int attempt = 0; attempt < 4; ++attempt) {
    struct stat st;
    const teMade made = MakeLockFile(file, text, st);
    if (made == teMade::Made) {
      Hold(lockPath, st);
      return true;
    }
    if (made == teMade::Failed) {
      kwLog(L"No lock file beside %ls: %ls", path.c_str(), tFromUTF8(strerror(errno)).c_str());
      return false;
    }
    // One is there: judged (and replaced) in its turn.
    tcLockFileTurn turn(file);
    if (turn.Fd() < 0) {
      if (errno == ENOENT) continue;  // given up meanwhile
      // Not ours to change (another user's), or no ordinary file (a link, a
      // pipe): read, and replaced when stale or unreadable.
      tsDocumentLockOwner owner;
      struct stat lockFile;
      const bool readable = ReadOwner(lockPath, owner);
      const bool known = ::lstat(file.c_str(), &lockFile) == 0;
      if (readable && MayBeAlive(owner, known ? &lockFile : nullptr) && !force) {
        if (holder) *holder = owner;
        return false;
      }
      kwLog(L"Replacing the lock file %ls", lockPath.c_str());
      unlink(file.c_str());
      continue;
    }
    if (turn.Removed(st)) continue;
    tsDocumentLockOwner owner;
    const bool readable = ReadOwnerFromFd(turn.Fd(), owner);
    if (readable && IsSelf(owner, self)) {
      Hold(lockPath, st);  // ours already (another window of this program)
      return true;
    }
    if (readable && MayBeAlive(owner, &st) && !force) {
      if (holder) *holder = owner;
      return false;
    }
    // Stale, unreadable, or taken over: this program's from now, written in
    // place (a program that meets it after this turn finds it live).
    kwLog(L"Replacing the lock file %ls", lockPath.c_str());
    if (ftruncate(turn.Fd(), 0) != 0 || pwrite(turn.Fd(), text.data(), text.size(), 0) != (ssize_t)text.size()) {
      kwLog(L"No lock file beside %ls: %ls", path.c_str(), tFromUTF8(strerror(errno)).c_str());
      return false;
    }
    Hold(lockPath, st);
    return true;
  }
  return false;
}

void tcDocumentLock::Hold(const std::wstring& lockPath, const struct stat& st) {
  m_sLockPath = lockPath;
  m_Identity = {st.st_dev, st.st_ino};
  tsHeldLocks& held = HeldLocks();
  std::lock_guard<std::mutex> guard(held.mutex);
  ++held.count[m_Identity];
}

void tcDocumentLock::Release() {
  if (m_sLockPath.empty()) return;
  {
    // Another lock object of this process still holds the file.
    tsHeldLocks& held = HeldLocks();
    std::lock_guard<std::mutex> guard(held.mutex);
    auto it = held.count.find(m_Identity);
    if (it != held.count.end() && --it->second > 0) {
      m_sLockPath.clear();
      return;
    }
    if (it != held.count.end()) held.count.erase(it);
  }
  // Only a lock that still names this program is removed, in its turn (not
  // while another program takes it over).
  const std::string file = tToUTF8(m_sLockPath);
  tcLockFileTurn turn(file);
  tsDocumentLockOwner owner;
  struct stat st;
  const bool read = turn.Fd() >= 0 ? !turn.Removed(st) && ReadOwnerFromFd(turn.Fd(), owner)
                                   : ReadOwner(m_sLockPath, owner);
  if (read && IsSelf(owner, Self())) unlink(file.c_str());
  m_sLockPath.clear();
}
