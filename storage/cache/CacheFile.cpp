#include "storage/cache/CacheFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <hdf5.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"

namespace {

std::atomic<bool> g_bFailWrites{false};

// Members below this size live in their dataset's header (one allocation
// instead of two, and no separate block to free when rewritten).
constexpr size_t kCompactLimit = 30000;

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
bool Fail(const wchar_t* what) {
  kwLog(L"%ls", what);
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
  // Every entry is a dataset of its own, and a walk over many thousand
  // members reads as many object headers, each once. The library's cache
  // of file metadata stays at a fixed 1 MiB: grown to hold the headers,
  // its per-object bookkeeping costs more than reading them again (the
  // group's index nodes, read over and over, still fit).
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

tcCacheFile::teOpen tcCacheFile::Open(const std::wstring& path) {
  Close();
  if (!tHDF5Ready()) return OPEN_FAILED;
  if (IsLockedElsewhere(path)) return OPEN_LOCKED;
  tsHandle fapl(MakeAccessList());
  const hid_t file = H5Fopen(tToUTF8(path).c_str(), H5F_ACC_RDWR, fapl.id);
  if (file < 0) {
    Fail(L"Opening the cache file failed");
    return OPEN_FAILED;
  }
  m_hFile = file;
  m_sPath = path;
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
  const hid_t file = H5Fcreate(tToUTF8(path).c_str(), H5F_ACC_EXCL, fcpl.id, fapl.id);
  if (file < 0) return Fail(L"Creating the cache file failed");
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

struct tsEachRead {
  const std::function<bool(const std::string&, const std::vector<uint8_t>&)>* take;
  std::vector<uint8_t> bytes;  // reused from member to member
  std::string name;
  const wchar_t* error = nullptr;
};

herr_t ReadOne(hid_t group, const char* name, const H5L_info_t* info, void* data) {
  auto* each = static_cast<tsEachRead*>(data);
  each->name = name;
  tsHandle set(info->type == H5L_TYPE_HARD ? H5Oopen_by_addr(group, info->u.address) : H5Dopen2(group, name, H5P_DEFAULT));
  if (set.id < 0) {
    each->error = L"ReadBinaryStream failed, hRead < 0";
    return -1;
  }
  if (H5Iget_type(set.id) != H5I_DATASET) {
    each->error = L"ReadBinaryStream failed, not a dataset";
    return -1;
  }
  if (!ReadBytes(set.id, each->bytes, each->error)) return -1;
  if (!(*each->take)(each->name, each->bytes)) return 1;  // stopped by the caller
  return 0;
}
}  // namespace

bool tcCacheFile::ReadEach(teGroup group,
                           const std::function<bool(const std::string&, const std::vector<uint8_t>&)>& take,
                           bool* memberFailed) {
  if (memberFailed) *memberFailed = false;
  const hid_t parent = Handle(group);
  if (parent <= 0) return Fail(L"ReadBinaryStream failed, hParent <= 0");
  tsEachRead each;
  each.take = &take;
  hsize_t index = 0;
  const herr_t result = H5Literate(parent, H5_INDEX_NAME, H5_ITER_NATIVE, &index, ReadOne, &each);
  if (result > 0) return false;
  if (result < 0) {
    if (each.error) {
      kwLog(L"The cache member [%hs] could not be read", each.name.c_str());
      if (memberFailed) *memberFailed = true;
    }
    return Fail(each.error ? each.error : L"ReadBinaryStream failed");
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
  if (g_bFailWrites) return Fail(L"WriteBinaryStream failed (test)");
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

void tcCacheFile::SetFailWritesForTests(bool fail) { g_bFailWrites = fail; }

bool tcCacheFile::Compact(const std::wstring& path) {
  if (!tHDF5Ready()) return false;
  const std::wstring temp = path + L".compact";
  tRmFile(temp);
  bool ok = false;
  {
    tsHandle fapl(MakeAccessList());
    tsHandle source(H5Fopen(tToUTF8(path).c_str(), H5F_ACC_RDONLY, fapl.id));
    if (source.id < 0) return Fail(L"Compacting: the cache file could not be opened");
    tsHandle fcpl(H5Pcreate(H5P_FILE_CREATE));
    H5Pset_file_space_strategy(fcpl.id, H5F_FSPACE_STRATEGY_FSM_AGGR, 1, 1);
    tsHandle target(H5Fcreate(tToUTF8(temp).c_str(), H5F_ACC_EXCL, fcpl.id, fapl.id));
    if (target.id < 0) return Fail(L"Compacting: the new file could not be created");
    std::vector<std::string> names;
    hsize_t index = 0;
    ok = H5Literate(source.id, H5_INDEX_NAME, H5_ITER_NATIVE, &index, CollectName, &names) >= 0;
    for (size_t i = 0; ok && i < names.size(); ++i)
      ok = H5Ocopy(source.id, names[i].c_str(), target.id, names[i].c_str(), H5P_DEFAULT, H5P_DEFAULT) >= 0;
    if (ok) ok = H5Fflush(target.id, H5F_SCOPE_GLOBAL) >= 0;
  }
  if (ok) ok = std::rename(tToUTF8(temp).c_str(), tToUTF8(path).c_str()) == 0;
  if (!ok) {
    tRmFile(temp);
    return Fail(L"Compacting the cache file failed");
  }
  return true;
}
