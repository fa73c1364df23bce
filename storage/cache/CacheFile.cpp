#include "storage/cache/CacheFile.h"

#include <fcntl.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <hdf5.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"

namespace {

// Members below this size live in their dataset's header (one allocation
// instead of two, and no separate block to free when rewritten).
constexpr size_t kCompactLimit = 30000;

// Files up to this size are read whole for a walk over a group's members;
// larger ones are walked through the library.
constexpr off_t kImageLimit = off_t(1) << 30;

const char* const kPartial = "Partial";
const char* const kCached = "Cached";

herr_t ReportError(unsigned, const H5E_error2_t* e, void*) {
  char cls[256] = {0}, major[512] = {0}, minor[512] = {0};
  H5Eget_class_name(e->cls_id, cls, sizeof cls);
  H5Eget_msg(e->maj_num, nullptr, major, sizeof major);
  H5Eget_msg(e->min_num, nullptr, minor, sizeof minor);
  kwLog(L"HDF5 Error: [%ls] [%ls] [%ls]", tFromUTF8(cls).c_str(), tFromUTF8(major).c_str(),
        tFromUTF8(minor).c_str());
  return 0;
}

// Logs the failure and the library's error stack, then clears the stack.
bool Fail(const std::wstring& what) {
  kwLog(L"%ls", what.c_str());
  H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, ReportError, nullptr);
  H5Eclear2(H5E_DEFAULT);
  return false;
}

// Closes an HDF5 handle of any kind when the scope ends.
struct tsHandle {
  hid_t id;
  explicit tsHandle(hid_t h) : id(h) {}
  ~tsHandle() {
    if (id >= 0) H5Idec_ref(id);
  }
  tsHandle(const tsHandle&) = delete;
  tsHandle& operator=(const tsHandle&) = delete;
};

// File access: the newer object formats (compact groups of many members,
// persistent free-space tracking).
hid_t MakeAccessList() {
  hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
  if (fapl >= 0) H5Pset_libver_bounds(fapl, H5F_LIBVER_V110, H5F_LIBVER_LATEST);
  // The file's lock is this program's own (LockFile): the library's, which
  // HDF5_USE_FILE_LOCKING can turn off, would take the same lock on a
  // descriptor of its own and meet ours.
  if (fapl >= 0) H5Pset_file_locking(fapl, false, true);
  // Every entry is a dataset of its own, and loading or unloading many
  // thousand entries touches as many object headers, each once. The
  // library's cache of file metadata stays at a fixed 1 MiB: grown to hold
  // the headers, its per-object bookkeeping costs more than reading them
  // again. A walk over a group's links makes room for a while
  // (tsWalkCache).
  if (fapl >= 0) {
    H5AC_cache_config_t config;
    config.version = H5AC__CURR_CACHE_CONFIG_VERSION;
    if (H5Pget_mdc_config(fapl, &config) >= 0) {
      config.set_initial_size = 1;
      config.initial_size = 1 << 20;
      config.max_size = 1 << 20;
      config.min_size = 1 << 20;
      config.incr_mode = H5C_incr__off;
      config.flash_incr_mode = H5C_flash_incr__off;
      config.decr_mode = H5C_decr__off;
      H5Pset_mdc_config(fapl, &config);
    }
  }
  return fapl;
}

// Takes this program's lock on the file at path (how: LOCK_EX or LOCK_SH)
// on a descriptor of its own, kept until it is closed: the descriptor, or
// -1 with busy set when another open copy holds the file (its lock taken
// so, or by an HDF5 library that locks files itself), busy clear when the
// file can't be opened.
int LockFile(const std::wstring& path, int how, bool& busy) {
  busy = false;
  const int fd = ::open(tToUTF8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, how | LOCK_NB) == 0) return fd;
  busy = errno == EWOULDBLOCK;
  ::close(fd);
  return -1;
}

}  // namespace

bool tHDF5Ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    unsigned major = 0, minor = 0, release = 0;
    if (H5get_libversion(&major, &minor, &release) < 0 || major != H5_VERS_MAJOR || minor != H5_VERS_MINOR ||
        release != H5_VERS_RELEASE) {
      kwLog(L"The HDF5 library (%u.%u.%u) does not match the version this program was built with (%d.%d.%d): the "
            L"local cache is off",
            major, minor, release, H5_VERS_MAJOR, H5_VERS_MINOR, H5_VERS_RELEASE);
      return;
    }
    if (H5open() < 0) {
      kwLog(L"The HDF5 library could not be started: the local cache is off");
      return;
    }
    // Errors are logged where they happen, never printed.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    ready = true;
  });
  return ready;
}

tcCacheFile::~tcCacheFile() { Close(); }

long long tcCacheFile::Handle(teGroup group) const {
  switch (group) {
    case PARTIAL: return m_hPartial;
    case CACHED: return m_hCached;
    default: return m_hFile;
  }
}

bool tcCacheFile::IsLockedElsewhere(const std::wstring& path) {
  const int fd = ::open(tToUTF8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool locked = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    locked = errno == EWOULDBLOCK;
  else
    ::flock(fd, LOCK_UN);
  ::close(fd);
  return locked;
}

namespace {

// Removes the regular file name in the folder dir unless another open copy
// holds it: its lock is taken and kept while the name goes, and the name
// must still be the file locked.
tcCacheFile::teRemove RemoveFileAt(int dir, const char* name, const struct stat& seen) {
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? tcCacheFile::REMOVED : tcCacheFile::FAILED;
  tcCacheFile::teRemove result = tcCacheFile::FAILED;
  struct stat opened, now;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    result = errno == EWOULDBLOCK ? tcCacheFile::HELD : tcCacheFile::FAILED;
  else if (::fstat(fd, &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino &&
           ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == opened.st_dev &&
           now.st_ino == opened.st_ino && ::unlinkat(dir, name, 0) == 0)
    result = tcCacheFile::REMOVED;
  ::close(fd);
  return result;
}

// Empties the open folder dir (shown as path) as RemoveFolder does; true
// when nothing is left in it.
bool EmptyFolder(int dir, const std::wstring& path, dev_t device, int depth,
                 std::vector<tcCacheFile::tsKept>& kept) {
  const int listed = ::dup(dir);
  DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
  if (!entries) {
    if (listed >= 0) ::close(listed);
    kept.push_back({tcCacheFile::tsKept::OTHER, path});
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(entries))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  ::closedir(entries);
  bool empty = true;
  for (const std::string& name : names) {
    const std::wstring shown = path + L"/" + tFromUTF8(name);
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      kept.push_back({tcCacheFile::tsKept::OTHER, shown});
      empty = false;
    } else if (S_ISLNK(st.st_mode)) {
      kept.push_back({tcCacheFile::tsKept::LINK, shown});
      empty = false;
    } else if (S_ISREG(st.st_mode)) {
      const tcCacheFile::teRemove r = RemoveFileAt(dir, name.c_str(), st);
      if (r == tcCacheFile::REMOVED) continue;
      kept.push_back({r == tcCacheFile::HELD ? tcCacheFile::tsKept::HELD : tcCacheFile::tsKept::OTHER, shown});
      empty = false;
    } else if (S_ISDIR(st.st_mode) && st.st_dev == device && depth < 32) {
      const int sub = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      struct stat opened;
      const bool same = sub >= 0 && ::fstat(sub, &opened) == 0 && opened.st_dev == st.st_dev &&
                        opened.st_ino == st.st_ino;
      const bool emptied = same && EmptyFolder(sub, shown, device, depth + 1, kept);
      if (sub >= 0) ::close(sub);
      if (!same) kept.push_back({tcCacheFile::tsKept::OTHER, shown});
      if (emptied && ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        kept.push_back({tcCacheFile::tsKept::OTHER, shown});
        empty = false;
      }
      empty = empty && emptied;
    } else {
      // Another file system mounted here, a device, a pipe, a socket: not
      // the cache's.
      kept.push_back({tcCacheFile::tsKept::OTHER, shown});
      empty = false;
    }
  }
  return empty;
}

}  // namespace

tcCacheFile::teRemove tcCacheFile::Remove(const std::wstring& path) {
  const std::string p = tToUTF8(path);
  struct stat st;
  if (p.empty()) return FAILED;
  if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT ? REMOVED : FAILED;
  if (S_ISLNK(st.st_mode)) return ::unlink(p.c_str()) == 0 || errno == ENOENT ? REMOVED : FAILED;
  if (!S_ISREG(st.st_mode)) return FAILED;
  return RemoveFileAt(AT_FDCWD, p.c_str(), st);
}

bool tcCacheFile::RemoveFolder(const std::wstring& folder, std::vector<tsKept>& kept) {
  std::string p = tToUTF8(folder);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::wstring shown = tFromUTF8(p);
  struct stat st;
  if (p.empty()) return false;
  if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISLNK(st.st_mode)) {
    kept.push_back({tsKept::LINK, shown});
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    kept.push_back({tsKept::OTHER, shown});
    return false;
  }
  const int dir = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat opened;
  if (dir < 0 || ::fstat(dir, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
    if (dir >= 0) ::close(dir);
    kept.push_back({tsKept::OTHER, shown});
    return false;
  }
  const bool emptied = EmptyFolder(dir, shown, st.st_dev, 0, kept);
  ::close(dir);
  if (!emptied) return false;
  if (::rmdir(p.c_str()) == 0 || errno == ENOENT) return true;
  kept.push_back({tsKept::OTHER, shown});
  return false;
}

tcCacheFile::teOpen tcCacheFile::Open(const std::wstring& path) {
  Close();
  if (!tHDF5Ready()) return OPEN_FAILED;
  bool busy = false;
  m_nLockFd = LockFile(path, LOCK_EX, busy);
  if (busy) return OPEN_LOCKED;
  if (m_nLockFd < 0) return OPEN_FAILED;
  tsHandle fapl(MakeAccessList());
  const hid_t file = H5Fopen(tToUTF8(path).c_str(), H5F_ACC_RDWR, fapl.id);
  if (file < 0) {
    Fail(L"Opening the cache file failed");
    Close();
    return OPEN_FAILED;
  }
  m_hFile = file;
  m_sPath = path;
  // A cache file an earlier version left readable by others is its owner's
  // alone from now on.
  ::chmod(tToUTF8(path).c_str(), 0600);
  m_hPartial = H5Gopen2(file, kPartial, H5P_DEFAULT);
  m_hCached = m_hPartial < 0 ? -1 : H5Gopen2(file, kCached, H5P_DEFAULT);
  if (m_hPartial < 0 || m_hCached < 0) {
    Fail(L"The cache file lacks its groups");
    Close();
    return OPEN_FAILED;
  }
  return OPEN_OK;
}

bool tcCacheFile::Create(const std::wstring& path) {
  Close();
  if (!tHDF5Ready()) return false;
  tsHandle fcpl(H5Pcreate(H5P_FILE_CREATE));
  if (fcpl.id < 0) return Fail(L"H5Pcreate failed");
  // Rewritten members reuse the space of the ones they replace, across
  // sessions too.
  H5Pset_file_space_strategy(fcpl.id, H5F_FSPACE_STRATEGY_FSM_AGGR, 1, 1);
  tsHandle fapl(MakeAccessList());
  // The file is a copy of the shared document: only its owner reads it. It
  // is made empty with that mode first, then filled by the library (which
  // would create it readable by others).
  if (!tCreatePrivateFile(path)) return Fail(L"Creating the cache file failed");
  bool busy = false;
  m_nLockFd = LockFile(path, LOCK_EX, busy);
  const hid_t file = m_nLockFd < 0 ? -1 : H5Fcreate(tToUTF8(path).c_str(), H5F_ACC_TRUNC, fcpl.id, fapl.id);
  if (file < 0) {
    Close();
    // The empty file made above, unless another copy took that name since
    // and holds its own file there.
    Remove(path);
    return Fail(L"Creating the cache file failed");
  }
  m_hFile = file;
  m_sPath = path;
  m_hPartial = H5Gcreate2(file, kPartial, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  m_hCached = m_hPartial < 0 ? -1 : H5Gcreate2(file, kCached, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  if (m_hPartial < 0 || m_hCached < 0) {
    Fail(L"Creating the cache groups failed");
    Close();
    return false;
  }
  return true;
}

void tcCacheFile::Close() {
  if (m_hCached >= 0) H5Gclose(m_hCached);
  if (m_hPartial >= 0) H5Gclose(m_hPartial);
  if (m_hFile >= 0) H5Fclose(m_hFile);
  m_hFile = m_hPartial = m_hCached = -1;
  if (m_nLockFd >= 0) ::close(m_nLockFd);
  m_nLockFd = -1;
}

bool tcCacheFile::Exists(teGroup group, const std::string& name) {
  const hid_t parent = Handle(group);
  if (parent <= 0) return Fail(L"HDF5CheckIfFileExists failed, hParent failed <= 0");
  const htri_t found = H5Lexists(parent, name.c_str(), H5P_DEFAULT);
  if (found < 0) {
    kwLog(L"HDF5CheckIfFileExists failed (return value %d)", static_cast<int>(found));
    return Fail(L"HDF5CheckIfFileExists");
  }
  return found > 0;
}

namespace {
// Reads a byte dataset into bytes; the error text names the failed step.
bool ReadBytes(hid_t set, std::vector<uint8_t>& bytes, const wchar_t*& error) {
  tsHandle type(H5Dget_type(set));
  if (type.id < 0) return (error = L"ReadBinaryStream failed, hTypeId < 0"), false;
  if (H5Tget_class(type.id) != H5T_OPAQUE || H5Tget_size(type.id) != 1)
    return (error = L"ReadBinaryStream failed, not a byte dataset"), false;
  tsHandle space(H5Dget_space(set));
  if (space.id < 0) return (error = L"ReadBinaryStream failed, hSize < 0"), false;
  const hssize_t n = H5Sget_simple_extent_npoints(space.id);
  if (n < 0) return (error = L"ReadBinaryStream failed, hSize < 0"), false;
  bytes.resize(static_cast<size_t>(n));
  if (n > 0 && H5Dread(set, type.id, H5S_ALL, H5S_ALL, H5P_DEFAULT, bytes.data()) < 0)
    return (error = L"ReadBinaryStream failed, H5Dread failed < 0"), false;
  return true;
}

// Bob Jenkins' lookup3 hash (hashlittle, seed 0): the checksum HDF5 keeps
// at the end of every version-2 object header.
uint32_t Lookup3(const uint8_t* k, size_t length) {
  auto rot = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
  auto word = [](const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  };
  uint32_t a, b, c;
  a = b = c = 0xdeadbeefu + static_cast<uint32_t>(length);
  while (length > 12) {
    a += word(k);
    b += word(k + 4);
    c += word(k + 8);
    a -= c; a ^= rot(c, 4); c += b;
    b -= a; b ^= rot(a, 6); a += c;
    c -= b; c ^= rot(b, 8); b += a;
    a -= c; a ^= rot(c, 16); c += b;
    b -= a; b ^= rot(a, 19); a += c;
    c -= b; c ^= rot(b, 4); b += a;
    length -= 12;
    k += 12;
  }
  if (length == 0) return c;
  uint8_t tail[12] = {0};
  std::memcpy(tail, k, length);
  a += word(tail);
  b += word(tail + 4);
  c += word(tail + 8);
  c ^= b; c -= rot(b, 14);
  a ^= c; a -= rot(c, 11);
  b ^= a; b -= rot(a, 25);
  c ^= b; c -= rot(b, 16);
  a ^= c; a -= rot(c, 4);
  b ^= a; b -= rot(a, 14);
  c ^= b; c -= rot(b, 24);
  return c;
}

uint64_t LittleEndian(const uint8_t* p, unsigned n) {
  uint64_t v = 0;
  for (unsigned i = 0; i < n; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

// The whole cache file in memory, for reading the entry members without
// opening each as an HDF5 dataset (which costs most of a walk).
struct tsFileImage {
  std::vector<uint8_t> bytes;
  unsigned sizeofAddr = 8, sizeofSize = 8;
  bool ok = false;

  // The file as the library sees it: flushed first, then read whole.
  // Files of a layout this reader does not expect are left to the library.
  void Load(hid_t file, const std::wstring& path) {
    if (H5Fflush(file, H5F_SCOPE_GLOBAL) < 0) {
      Fail(L"Flushing the cache file failed");
      return;
    }
    tsHandle fcpl(H5Fget_create_plist(file));
    hsize_t userblock = 1;
    size_t addr = 0, size = 0;
    if (fcpl.id < 0 || H5Pget_userblock(fcpl.id, &userblock) < 0 || userblock != 0 ||
        H5Pget_sizes(fcpl.id, &addr, &size) < 0 || addr < 2 || addr > 8 || size < 2 || size > 8) {
      H5Eclear2(H5E_DEFAULT);
      return;
    }
    sizeofAddr = static_cast<unsigned>(addr);
    sizeofSize = static_cast<unsigned>(size);
    const int fd = ::open(tToUTF8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= kImageLimit) {
      bytes.resize(static_cast<size_t>(st.st_size));
      size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ok = done == bytes.size();
    }
    ::close(fd);
    if (!ok) std::vector<uint8_t>().swap(bytes);
  }

  // The bytes of the byte dataset whose object header starts at address.
  // False for anything but the plain form this program writes (a version-2
  // header in one piece with its checksum right, a one-dimensional space,
  // 1-byte opaque elements, compact or contiguous data): the library then
  // reads the member.
  bool Member(uint64_t address, std::vector<uint8_t>& out) const {
    ptrdiff_t prefix = 0;
    const uint8_t* messagesEnd = nullptr;
    const uint8_t* p = Messages(address, messagesEnd, prefix);
    if (!p) return false;
    tsMemberForm form;
    while (messagesEnd - p >= prefix) {
      const uint8_t kind = p[0];
      const uint64_t length = LittleEndian(p + 1, 2);
      const uint8_t messageFlags = p[3];
      p += prefix;
      if (length > static_cast<uint64_t>(messagesEnd - p)) return false;
      const uint8_t* const m = p;
      p += length;
      if (messageFlags & 0x02) return false;  // kept elsewhere in the file
      if (!TakeMessage(kind, m, length, form)) return false;
    }
    if (!form.space || !form.type || !form.layout) return false;
    if (form.count == 0) {
      out.clear();
      return true;
    }
    if (form.stored != form.count || !form.data) return false;
    out.assign(form.data, form.data + form.count);
    return true;
  }

  // What a member's header messages say.
  struct tsMemberForm {
    bool space = false, type = false, layout = false;
    uint64_t count = 0, stored = 0;
    const uint8_t* data = nullptr;
  };

  // The first message of a version-2 object header in one piece whose
  // checksum is right (messagesEnd: where its messages end; prefix: each
  // message's prefix length); null for anything else.
  const uint8_t* Messages(uint64_t address, const uint8_t*& messagesEnd, ptrdiff_t& prefix) const {
    const uint8_t* const end = bytes.data() + bytes.size();
    if (!ok || address >= bytes.size() || bytes.size() - address < 16) return nullptr;
    const uint8_t* const header = bytes.data() + address;
    if (std::memcmp(header, "OHDR", 4) != 0 || header[4] != 2) return nullptr;
    const uint8_t flags = header[5];
    const size_t start = 6 + ((flags & 0x20) ? 16 : 0) + ((flags & 0x10) ? 4 : 0);
    const unsigned width = 1u << (flags & 3);
    if (bytes.size() - address < start + width) return nullptr;
    const uint8_t* p = header + start;
    const uint64_t chunk = LittleEndian(p, width);
    p += width;
    if (chunk > static_cast<uint64_t>(end - p) || static_cast<uint64_t>(end - p) - chunk < 4) return nullptr;
    messagesEnd = p + chunk;
    if (Lookup3(header, static_cast<size_t>(messagesEnd - header)) != LittleEndian(messagesEnd, 4)) return nullptr;
    prefix = (flags & 0x04) ? 6 : 4;
    return p;
  }

  // One message of the plain form into form; false for any other.
  bool TakeMessage(uint8_t kind, const uint8_t* m, uint64_t length, tsMemberForm& form) const {
    switch (kind) {
      case 0x00:  // padding
      case 0x05:  // fill value
      case 0x12:  // modification time
        return true;
      case 0x01: {  // dataspace: one dimension
        if (form.space || length < 4 || m[1] != 1) return false;
        size_t at;
        if (m[0] == 1)
          at = 8;
        else if (m[0] == 2 && m[3] == 1)
          at = 4;
        else
          return false;
        if (length < at + sizeofSize) return false;
        form.count = LittleEndian(m + at, sizeofSize);
        form.space = true;
        return true;
      }
      case 0x03:  // datatype: opaque, 1 byte
        if (form.type || length < 8 || (m[0] & 0x0F) != 5 || LittleEndian(m + 4, 4) != 1) return false;
        form.type = true;
        return true;
      case 0x08:  // layout, version 3 or 4
        if (form.layout || length < 2 || (m[0] != 3 && m[0] != 4)) return false;
        form.layout = true;
        return TakeLayout(m, length, form);
      default:
        return false;
    }
  }

  bool TakeLayout(const uint8_t* m, uint64_t length, tsMemberForm& form) const {
    if (m[1] == 0) {  // compact: the data follows
      if (length < 4) return false;
      form.stored = LittleEndian(m + 2, 2);
      if (form.stored > length - 4) return false;
      form.data = m + 4;
      return true;
    }
    if (m[1] != 1) return false;
    // contiguous: its address and size
    if (length < 2u + sizeofAddr + sizeofSize) return false;
    const uint64_t at = LittleEndian(m + 2, sizeofAddr);
    form.stored = LittleEndian(m + 2 + sizeofAddr, sizeofSize);
    if (form.stored > 0) {
      if (at >= bytes.size() || form.stored > bytes.size() - at) return false;
      form.data = bytes.data() + at;
    }
    return true;
  }
};

// The metadata cache is held small (see MakeAccessList); a walk over the
// links of a large group reads its index and name blocks over and over
// unless they stay. While one lives, the cache may hold 64 MiB.
struct tsWalkCache {
  hid_t file;
  H5AC_cache_config_t saved;
  bool changed = false;
  explicit tsWalkCache(hid_t f) : file(f) {
    saved.version = H5AC__CURR_CACHE_CONFIG_VERSION;
    if (H5Fget_mdc_config(file, &saved) < 0) return;
    H5AC_cache_config_t roomy = saved;
    roomy.set_initial_size = 1;
    roomy.initial_size = roomy.max_size = 64 << 20;
    roomy.min_size = saved.min_size;
    changed = H5Fset_mdc_config(file, &roomy) >= 0;
  }
  ~tsWalkCache() {
    if (changed) H5Fset_mdc_config(file, &saved);
    H5Eclear2(H5E_DEFAULT);
  }
};

// A member name as a number: decimal names by their value, others after
// every decimal one (in the order they came).
uint64_t DecimalName(const std::string& name) {
  if (name.empty() || name.size() > 19) return UINT64_MAX;
  uint64_t v = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return UINT64_MAX;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

struct tsLink {
  std::string name;
  uint64_t number;  // DecimalName
  haddr_t address;
  bool hard;
};

herr_t CollectLink(hid_t, const char* name, const H5L_info_t* info, void* data) {
  const bool hard = info->type == H5L_TYPE_HARD;
  static_cast<std::vector<tsLink>*>(data)->push_back(
      {name, DecimalName(name), hard ? info->u.address : HADDR_UNDEF, hard});
  return 0;
}

// A member through the library.
bool ReadMember(hid_t group, const tsLink& link, std::vector<uint8_t>& bytes, const wchar_t*& error) {
  tsHandle set(link.hard ? H5Oopen_by_addr(group, link.address) : H5Dopen2(group, link.name.c_str(), H5P_DEFAULT));
  if (set.id < 0) return (error = L"ReadBinaryStream failed, hRead < 0"), false;
  if (H5Iget_type(set.id) != H5I_DATASET) return (error = L"ReadBinaryStream failed, not a dataset"), false;
  return ReadBytes(set.id, bytes, error);
}
}  // namespace

bool tcCacheFile::ReadEach(teGroup group,
                           const std::function<bool(const std::string&, const std::vector<uint8_t>&)>& take,
                           bool* memberFailed) {
  if (memberFailed) *memberFailed = false;
  const hid_t parent = Handle(group);
  if (parent <= 0) return Fail(L"ReadBinaryStream failed, hParent <= 0");
  // The links in one walk, then the members: from the file read whole
  // where their headers are the plain kind, else through the library.
  std::vector<tsLink> links;
  hsize_t index = 0;
  herr_t walked;
  {
    tsWalkCache roomy(m_hFile);
    walked = H5Literate(parent, H5_INDEX_NAME, H5_ITER_NATIVE, &index, CollectLink, &links);
  }
  if (walked < 0) return Fail(L"ReadBinaryStream failed");
  // Entries are named by their node ID: in ID order their nodes join the
  // document's index at its dense end, not in its overflow map.
  std::stable_sort(links.begin(), links.end(), [](const tsLink& a, const tsLink& b) { return a.number < b.number; });
  tsFileImage image;
  if (!links.empty()) image.Load(m_hFile, m_sPath);
  std::vector<uint8_t> bytes;  // reused from member to member
  for (const tsLink& link : links) {
    if (link.hard && image.Member(link.address, bytes)) {
      ++m_nImageReads;
    } else {
      ++m_nLibraryReads;
      const wchar_t* error = nullptr;
      if (!ReadMember(parent, link, bytes, error)) {
        kwLog(L"The cache member [%hs] could not be read", link.name.c_str());
        if (memberFailed) *memberFailed = true;
        return Fail(error);
      }
    }
    if (!take(link.name, bytes)) return false;
  }
  return true;
}

bool tcCacheFile::Read(teGroup group, const std::string& name, std::vector<uint8_t>& bytes) {
  const hid_t parent = Handle(group);
  if (parent <= 0) return Fail(L"ReadBinaryStream failed, hParent <= 0");
  tsHandle set(H5Dopen2(parent, name.c_str(), H5P_DEFAULT));
  if (set.id < 0) return Fail(L"ReadBinaryStream failed, hRead < 0");
  const wchar_t* error = nullptr;
  return ReadBytes(set.id, bytes, error) || Fail(error);
}

bool tcCacheFile::Write(teGroup group, const std::string& name, const void* data, size_t size) {
  const hid_t parent = Handle(group);
  if (parent <= 0) return Fail(L"WriteBinaryStream failed, hParent <= 0");
  if (m_bFailWrites) return Fail(L"WriteBinaryStream failed");
  if (H5Lexists(parent, name.c_str(), H5P_DEFAULT) > 0 && H5Ldelete(parent, name.c_str(), H5P_DEFAULT) < 0)
    return Fail(L"WriteBinaryStream failed, the old member could not be removed");
  tsHandle type(H5Tcreate(H5T_OPAQUE, 1));
  if (type.id < 0) return Fail(L"WriteBinaryStream failed, hTypeId < 0");
  const hsize_t dims[1] = {static_cast<hsize_t>(size)};
  tsHandle space(H5Screate_simple(1, dims, nullptr));
  if (space.id <= 0) return Fail(L"WriteBinaryStream failed, hSize <= 0");
  tsHandle dcpl(H5Pcreate(H5P_DATASET_CREATE));
  if (size > 0 && size < kCompactLimit) H5Pset_layout(dcpl.id, H5D_COMPACT);
  tsHandle set(H5Dcreate2(parent, name.c_str(), type.id, space.id, H5P_DEFAULT, dcpl.id, H5P_DEFAULT));
  if (set.id <= 0) return Fail(L"WriteBinaryStream failed, hWrite <= 0");
  if (size > 0 && H5Dwrite(set.id, type.id, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) < 0)
    return Fail(L"H5Dwrite failed, hWrite < 0");
  return true;
}

bool tcCacheFile::Unlink(teGroup group, const std::string& name) {
  const hid_t parent = Handle(group);
  if (parent <= 0) return Fail(L"Unlink failed, hParent <= 0");
  const htri_t found = H5Lexists(parent, name.c_str(), H5P_DEFAULT);
  if (found < 0) return Fail(L"Unlink failed, the member could not be looked up");
  if (found == 0) return true;
  if (H5Ldelete(parent, name.c_str(), H5P_DEFAULT) < 0) return Fail(L"Unlink failed");
  return true;
}

namespace {
herr_t CollectName(hid_t, const char* name, const H5L_info_t*, void* data) {
  static_cast<std::vector<std::string>*>(data)->push_back(name);
  return 0;
}
}  // namespace

bool tcCacheFile::List(teGroup group, std::vector<std::string>& names) {
  names.clear();
  const hid_t parent = Handle(group);
  if (parent <= 0) return Fail(L"List failed, hParent <= 0");
  hsize_t index = 0;
  if (H5Literate(parent, H5_INDEX_NAME, H5_ITER_NATIVE, &index, CollectName, &names) < 0)
    return Fail(L"List failed");
  return true;
}

bool tcCacheFile::Flush() {
  if (m_hFile <= 0) return false;
  if (H5Fflush(m_hFile, H5F_SCOPE_GLOBAL) < 0) return Fail(L"Flushing the cache file failed");
  return true;
}

int64_t tcCacheFile::FileSize() {
  hsize_t size = 0;
  if (m_hFile <= 0 || H5Fget_filesize(m_hFile, &size) < 0) return -1;
  return static_cast<int64_t>(size);
}

int64_t tcCacheFile::LiveSize() {
  const int64_t size = FileSize();
  if (size < 0) return -1;
  const hssize_t free = H5Fget_freespace(m_hFile);
  if (free < 0) return size;
  return size - static_cast<int64_t>(free);
}


namespace {

// The image of a file the library keeps in memory (the core driver), as it
// is when the file is closed: the library's last writes and the cleared
// "open for writing" flags are in it, which an image taken while the file
// is open lacks. The driver grows its buffer 64 KiB at a time and frees it
// at the close: the image may end in up to that much unused space, which
// the library ignores.
struct tsClosedImage {
  std::vector<uint8_t> bytes;
  size_t size = 0;  // the buffer's last size

  static void* Malloc(size_t size, H5FD_file_image_op_t, void* me) {
    static_cast<tsClosedImage*>(me)->size = size;
    return std::malloc(size);
  }
  static void* Memcpy(void* to, const void* from, size_t size, H5FD_file_image_op_t, void*) {
    return std::memcpy(to, from, size);
  }
  static void* Realloc(void* ptr, size_t size, H5FD_file_image_op_t, void* me) {
    static_cast<tsClosedImage*>(me)->size = size;
    return std::realloc(ptr, size);
  }
  static herr_t Free(void* ptr, H5FD_file_image_op_t op, void* me) {
    tsClosedImage* image = static_cast<tsClosedImage*>(me);
    if (ptr && op == H5FD_FILE_IMAGE_OP_FILE_CLOSE)
      image->bytes.assign(static_cast<uint8_t*>(ptr), static_cast<uint8_t*>(ptr) + image->size);
    std::free(ptr);
    return 0;
  }
  static void* Same(void* me) { return me; }
  static herr_t Keep(void*) { return 0; }

  // A file access list for an in-memory file whose closed image lands here.
  bool Prepare(hid_t fapl) {
    H5FD_file_image_callbacks_t callbacks = {Malloc, Memcpy, Realloc, Free, Same, Keep, this};
    return fapl >= 0 && H5Pset_fapl_core(fapl, 64 << 10, 0) >= 0 && H5Pset_file_image_callbacks(fapl, &callbacks) >= 0;
  }
};

}  // namespace

bool tcCacheFile::Compact(const std::wstring& path) {
  if (!tHDF5Ready()) return false;
  // The live members are copied into a file the library keeps in memory,
  // whose image is then written through the atomic write: synced before it
  // takes the old file's place, so a crash or a full disk leaves the old
  // file, and no file beside the cache is removed or reused. The library
  // itself never meets a failed write (its copy does not survive one).
  // The old file stays open under a shared lock until the new one is in
  // its place, so that no other copy opens it to write members the
  // compacted file would lack; one that holds it already keeps it as it is.
  tsClosedImage image;
  bool busy = false;
  const int lock = LockFile(path, LOCK_SH, busy);
  if (lock < 0)
    return Fail(busy ? L"Compacting: the cache file is in use by another copy of the program"
                     : L"Compacting: the cache file could not be opened");
  struct tsUnlock {
    int fd;
    ~tsUnlock() { ::close(fd); }
  } unlock{lock};
  tsHandle fapl(MakeAccessList());
  tsHandle source(H5Fopen(tToUTF8(path).c_str(), H5F_ACC_RDONLY, fapl.id));
  if (source.id < 0) return Fail(L"Compacting: the cache file could not be opened");
  {
    tsHandle memory(MakeAccessList());
    if (!image.Prepare(memory.id)) return Fail(L"Compacting: the in-memory file could not be set up");
    tsHandle fcpl(H5Pcreate(H5P_FILE_CREATE));
    H5Pset_file_space_strategy(fcpl.id, H5F_FSPACE_STRATEGY_FSM_AGGR, 1, 1);
    const hid_t target = H5Fcreate(tToUTF8(path + L".compacting").c_str(), H5F_ACC_EXCL, fcpl.id, memory.id);
    if (target < 0) return Fail(L"Compacting: the new file could not be created");
    std::vector<std::string> names;
    hsize_t index = 0;
    bool ok = H5Literate(source.id, H5_INDEX_NAME, H5_ITER_NATIVE, &index, CollectName, &names) >= 0;
    for (size_t i = 0; ok && i < names.size(); ++i)
      ok = H5Ocopy(source.id, names[i].c_str(), target, names[i].c_str(), H5P_DEFAULT, H5P_DEFAULT) >= 0;
    ok = H5Fclose(target) >= 0 && ok;
    if (!ok || image.bytes.empty()) return Fail(L"Compacting the cache file failed");
  }
  std::wstring error;
  // A failed write leaves the old file as it was: the cache keeps every
  // member, only its free space, so nothing is lost and the user need not
  // be told; the log says why.
  if (!tWriteFileAtomically(path, image.bytes.data(), image.bytes.size(), error, 0600))
    return Fail(L"Compacting: the compacted file could not be written: " + error);
  return true;
}
