#include "fendcore/base/Files.h"
#include "fendcore/base/Threads.h"
#include "fendcore/base/System.h"

#include <wx/datetime.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#include "fendcore/base/AtomicFileWrite.h"
#include "fendcore/base/Crc32.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/CatalogueText.h"

namespace fs = std::filesystem;

namespace {

fs::path P(const std::wstring& s) { return fs::path(tToUTF8(s)); }
std::wstring W(const fs::path& p) { return tFromUTF8(p.string()); }

size_t UTF8Len(wchar_t c) {
  uint32_t u = static_cast<uint32_t>(c);
  return u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names and paths
// ---------------------------------------------------------------------------

std::wstring tMakeValidFilenameW(const std::wstring& name) {
  std::wstring out;
  size_t bytes = 0;
  for (wchar_t c : name) {
    if (c < 0x20 || c == 0x7F || std::wcschr(L"<>:\"/\\|?*", c)) c = L'_';
    // Surrogates and values past U+10FFFF can't be stored as UTF-8.
    if ((c >= 0xD800 && c <= 0xDFFF) || static_cast<uint32_t>(c) > 0x10FFFF) c = L'_';
    size_t n = UTF8Len(c);
    if (bytes + n > 255) break;
    bytes += n;
    out.push_back(c);
  }
  if (!out.empty() && out.find_first_not_of(L'.') == std::wstring::npos) out.assign(out.size(), L'_');
  return out;
}

std::wstring tMakeValidFilename(const std::wstring& name) { return tMakeValidFilenameW(name); }

std::wstring tFilenameGetExt(const std::wstring& path) {
  size_t slash = path.find_last_of(L'/');
  size_t start = slash == std::wstring::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of(L'.');
  if (dot == std::wstring::npos || dot <= start) return std::wstring();
  return path.substr(dot + 1);
}

std::wstring& tStrPathAddBackslash(std::wstring& path) {
  if (!path.empty() && path.back() != L'/') path.push_back(L'/');
  return path;
}

std::wstring& tStrPathAddBackslashW(std::wstring& path) { return tStrPathAddBackslash(path); }

std::wstring tPathCombine(const std::wstring& a, const std::wstring& b) {
  if (a.empty()) return b;
  size_t skip = b.find_first_not_of(L'/');
  std::wstring tail = skip == std::wstring::npos ? std::wstring() : b.substr(skip);
  std::wstring out = a;
  tStrPathAddBackslash(out);
  return out + tail;
}

std::wstring tPathCombineW(const std::wstring& a, const std::wstring& b) { return tPathCombine(a, b); }

std::wstring& tStrPathAppendW(std::wstring& path, const std::wstring& more) {
  path = tPathCombine(path, more);
  return path;
}

std::wstring& tStrPathAppend(std::wstring& path, const std::wstring& more) { return tStrPathAppendW(path, more); }

// ---------------------------------------------------------------------------
// Files and folders
// ---------------------------------------------------------------------------

bool tEnsureFolderTreeExists(const std::wstring& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::path p = P(path);
  fs::create_directories(p, ec);
  return fs::is_directory(p, ec);
}

bool tMkdir(const std::wstring& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directory(P(path), ec);
  return fs::is_directory(P(path), ec);
}

bool tFileExists(const std::wstring& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(P(path), ec);
}

bool tFolderExists(const std::wstring& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return fs::is_directory(P(path), ec);
}

bool tFileOpensForReading(const std::wstring& path, std::wstring& why) {
  why.clear();
  if (path.empty()) {
    why = tFromUTF8(strerror(ENOENT));
    return false;
  }
  // Without waiting: a pipe of that name would keep the open waiting for a writer.
  const int fd = open(tToUTF8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = tFromUTF8(strerror(errno));
    return false;
  }
  struct stat st;
  const bool stated = fstat(fd, &st) == 0;
  const int statError = errno;
  close(fd);
  if (!stated) {
    why = tFromUTF8(strerror(statError));
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    why = tFromUTF8(strerror(EISDIR));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = tFromUTF8(strerror(EINVAL));
    return false;
  }
  return true;
}

int64_t tGetFileSizeW(const std::wstring& path) {
  if (path.empty()) return -1;
  std::error_code ec;
  auto n = fs::file_size(P(path), ec);
  return ec ? -1 : static_cast<int64_t>(n);
}

int64_t tGetFileSize(const std::wstring& path) { return tGetFileSizeW(path); }

bool tRmFile(const std::wstring& path) {
  if (path.empty()) return false;
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(P(path), ec))) return false;
  return fs::remove(P(path), ec) && !ec;
}

bool tCopyFile(const std::wstring& src, const std::wstring& dst) {
  if (src.empty() || dst.empty()) return false;
  // A file replaced stays whole until the copy is: an installed plug-in or
  // dictionary is not cut by a full disk.
  std::wstring error;
  return tCopyFileAtomically(src, dst, error);
}

bool tPathIsInsideFolder(const std::wstring& path, const std::wstring& folder) {
  if (path.empty() || folder.empty()) return false;
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(fs::absolute(P(path), ec), ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(fs::absolute(P(folder), ec), ec);
  if (ec) return false;
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (fi->empty() && std::next(fi) == f.end()) break;  // a trailing separator
    if (pi == p.end() || *pi != *fi) return false;
  }
  return true;
}

std::wstring tLinkedFolderInName(const std::wstring& folder, const std::wstring& name) {
  std::wstring at = folder;
  size_t start = 0;
  for (size_t end = name.find(L'/'); end != std::wstring::npos; start = end + 1, end = name.find(L'/', start)) {
    const std::wstring part = name.substr(start, end - start);
    if (part.empty()) continue;
    at += L"/" + part;
    if (part == L"." || part == L"..") return at;
    struct stat st;
    // A part not there yet is made as a folder, and so is all below it.
    if (lstat(tToUTF8(at).c_str(), &st) != 0) return std::wstring();
    if (S_ISLNK(st.st_mode)) return at;
  }
  return std::wstring();
}

bool tRmDir(const std::wstring& path, bool recursive) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::path target = fs::weakly_canonical(fs::absolute(P(path), ec), ec);
  if (ec || target.empty() || target == target.root_path()) return false;
  if (const char* home = std::getenv("HOME")) {
    fs::path h = fs::weakly_canonical(fs::path(home), ec);
    if (!ec && !h.empty()) {
      // Refuse the home folder and anything above it.
      auto t = target.begin();
      auto hi = h.begin();
      for (; t != target.end() && hi != h.end() && *t == *hi; ++t, ++hi) {
      }
      if (t == target.end()) return false;
    }
  }
  if (!fs::is_directory(fs::symlink_status(P(path), ec))) return false;
  if (recursive) {
    fs::remove_all(P(path), ec);
    return !ec && !fs::exists(P(path), ec);
  }
  return fs::remove(P(path), ec) && !ec;
}

// ---------------------------------------------------------------------------
// Finding files
// ---------------------------------------------------------------------------

bool tMatchesFileMask(const std::wstring& name, const std::wstring& mask) {
  if (mask.empty()) return true;
  // Iterative wildcard match with one back-tracking point per "*".
  size_t n = 0, m = 0, starM = std::wstring::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == L'?' || tToLowerChar(mask[m]) == tToLowerChar(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == L'*') {
      starM = m++;
      starN = n;
    } else if (starM != std::wstring::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == L'*') ++m;
  return m == mask.size();
}

size_t tFindAllFilesW(std::vector<std::wstring>& out, const std::wstring& folder, const std::wstring& mask,
                      bool recursive) {
  if (folder.empty()) return 0;
  std::vector<std::wstring> found;
  std::error_code ec;
  auto consider = [&](const fs::directory_entry& e) {
    std::error_code ec2;
    if (!e.is_regular_file(ec2)) return;
    if (tMatchesFileMask(tFromUTF8(e.path().filename().string()), mask)) found.push_back(W(e.path()));
  };
  if (recursive) {
    fs::recursive_directory_iterator it(P(folder), fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) consider(*it);
  } else {
    fs::directory_iterator it(P(folder), fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) consider(*it);
  }
  std::sort(found.begin(), found.end());
  out.insert(out.end(), found.begin(), found.end());
  return found.size();
}

size_t tFindAllFiles(std::vector<std::wstring>& out, const std::wstring& folder, const std::wstring& mask,
                     bool recursive) {
  return tFindAllFilesW(out, folder, mask, recursive);
}

// ---------------------------------------------------------------------------
// Private temporary folder
// ---------------------------------------------------------------------------

namespace {

// The process's own temporary folder, made once.
std::mutex g_tempMutex;
std::wstring g_tempFolder;

// The folder goes with the process, however it ends normally.
void RemoveTempFolderAtExit() { tRemovePrivateTempFolder(); }

std::string RandomPart() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  std::string s;
  for (int i = 0; i < 12; ++i) s.push_back(kChars[rd() % 36]);
  return s;
}

}  // namespace

std::wstring tGetPrivateTempFolder() {
  std::lock_guard<std::mutex> lock(g_tempMutex);
  if (!g_tempFolder.empty()) {
    // Someone may have removed it since; make it again in that case.
    struct stat st;
    if (lstat(tToUTF8(g_tempFolder).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) {
      return g_tempFolder;
    }
    g_tempFolder.clear();
  }
  const char* base = std::getenv("TMPDIR");
  std::string dir = (base && *base) ? base : "/tmp";
  if (dir.back() != '/') dir.push_back('/');
  std::string templ = dir + "nomyra-" + std::to_string(geteuid()) + "-" + std::to_string(getpid()) + "-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  // mkdtemp creates the folder exclusively with mode 0700.
  if (!mkdtemp(buf.data())) return std::wstring();
  g_tempFolder = tFromUTF8(buf.data()) + L"/";
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(RemoveTempFolderAtExit);
  }
  return g_tempFolder;
}

void tRemovePrivateTempFolder() {
  std::lock_guard<std::mutex> lock(g_tempMutex);
  if (g_tempFolder.empty()) return;
  std::error_code ec;
  fs::remove_all(P(g_tempFolder), ec);
  g_tempFolder.clear();
}

bool tCreateTempFile(const std::wstring& prefix, const std::wstring& ext, std::wstring& path) {
  std::wstring folder = tGetPrivateTempFolder();
  if (folder.empty()) return false;
  std::wstring safePrefix = tMakeValidFilenameW(prefix.substr(0, 64));
  std::wstring safeExt = tMakeValidFilenameW(ext.substr(0, 32));
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::wstring candidate = folder + safePrefix + tFromUTF8(RandomPart()) + safeExt;
    int fd = open(tToUTF8(candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      close(fd);
      path = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool tCreatePrivateFile(const std::wstring& path) {
  if (path.empty()) return false;
  const int fd = open(tToUTF8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The mode stands whatever the process's umask left of it.
  const bool ok = fchmod(fd, 0600) == 0;
  close(fd);
  return ok;
}

tcTempFileDeleter::~tcTempFileDeleter() {
  if (m_sPath.empty()) return;
  std::wstring folder;
  {
    std::lock_guard<std::mutex> lock(g_tempMutex);
    folder = g_tempFolder;
  }
  if (folder.empty() || !tStrStartsWithW(m_sPath, folder)) return;
  if (m_sPath.find(L"/../") != std::wstring::npos) return;
  tRmFile(m_sPath);
}

std::wstring tGetDropboxPath() { return std::wstring(); }

// ---------------------------------------------------------------------------
// MIME types
// ---------------------------------------------------------------------------

std::wstring tGetMIMETypeFromExtension(const std::wstring& ext) {
  static const std::map<std::wstring, std::wstring> kTypes = {
      {L"txt", L"text/plain"},
      {L"text", L"text/plain"},
      {L"htm", L"text/html"},
      {L"html", L"text/html"},
      {L"xml", L"text/xml"},
      {L"xhtml", L"application/xhtml+xml"},
      {L"css", L"text/css"},
      {L"csv", L"text/csv"},
      {L"doc", L"application/msword"},
      {L"rtf", L"application/rtf"},
      {L"docx", L"application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {L"xls", L"application/vnd.ms-excel"},
      {L"xlsx", L"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {L"ppt", L"application/vnd.ms-powerpoint"},
      {L"pptx", L"application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {L"ps", L"application/postscript"},
      {L"eps", L"application/postscript"},
      {L"json", L"application/json"},
      {L"pdf", L"application/pdf"},
      {L"rss", L"application/rss+xml"},
      {L"mobi", L"application/x-mobipocket-ebook"},
      {L"chm", L"application/x-chm"},
      {L"epub", L"application/epub+zip"},
      {L"fb2", L"application/x-fictionbook+xml"},
      {L"odt", L"application/vnd.oasis.opendocument.text"},
      {L"srt", L"application/x-subrip"},
      {L"tecrypt", L"application/x-sarvio-encrypted"},
      {L"zip", L"application/zip"},
      {L"js", L"application/javascript"},
      {L"png", L"image/png"},
      {L"jpg", L"image/jpeg"},
      {L"jpeg", L"image/jpeg"},
      {L"gif", L"image/gif"},
      {L"bmp", L"image/bmp"},
      {L"svg", L"image/svg+xml"},
      {L"webp", L"image/webp"},
      {L"mp3", L"audio/mpeg"},
      {L"wav", L"audio/wav"},
      {L"ogg", L"audio/ogg"},
      {L"mp4", L"video/mp4"},
      {L"m4v", L"video/mp4"},
      {L"webm", L"video/webm"},
      {L"ogv", L"video/ogg"},
  };
  auto it = kTypes.find(tMakeLower(ext));
  return it == kTypes.end() ? std::wstring(L"application/unknown") : it->second;
}

std::wstring tGetMIMEType(const std::wstring& path) { return tGetMIMETypeFromExtension(tFilenameGetExt(path)); }

namespace {

// When this process started: a leftover named with this process's number
// that is older than that was left by an earlier process of that number.
const time_t g_ProcessStart = time(nullptr);

}  // namespace

std::wstring tResolveFileLinks(const std::wstring& path) {
  std::string at = tToUTF8(path);
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    ssize_t n;
    // The link may have changed since lstat: read until it fits.
    while ((n = readlink(at.c_str(), buf.data(), buf.size())) >= static_cast<ssize_t>(buf.size()))
      buf.resize(buf.size() * 2);
    if (n <= 0) break;
    const std::string target(buf.data(), static_cast<size_t>(n));
    const size_t slash = at.rfind('/');
    at = target[0] == '/' || slash == std::string::npos ? target : at.substr(0, slash + 1) + target;
  }
  return tFromUTF8(at);
}

bool tCopyFileAtomically(const std::wstring& src, const std::wstring& dst, std::wstring& error) {
  return tCopyFileAtomically(src, dst, error, nullptr);
}

bool tCopyFileAtomically(const std::wstring& src, const std::wstring& dst, std::wstring& error, std::wstring* notice) {
  if (notice) notice->clear();
  // A failure to read names the file read, so that it is not taken for
  // one of the file written.
  const auto unread = [&](int err) {
    error = tCatalogueText("FILE_NOT_READ", {src, tFromUTF8(strerror(err))});
    return false;
  };
  const int in = open(tToUTF8(src).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return unread(errno);
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    error = tCatalogueText("FILE_NOT_ORDINARY", {src});
    return false;
  }
  int readErr = 0;
  const bool ok = tWriteFileAtomicallyWith(
      dst,
      [&](int fd) {
        std::vector<char> buf(1 << 16);
        for (;;) {
          const ssize_t n = read(in, buf.data(), buf.size());
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return readErr = errno, false;
          if (n == 0) return true;
          if (!tWriteAllToFd(fd, buf.data(), static_cast<size_t>(n))) return false;
        }
      },
      error, -1, nullptr, notice);
  close(in);
  if (!ok && readErr) return unread(readErr);
  return ok;
}

bool tFilesHaveSameContent(const std::wstring& a, const std::wstring& b) {
  const int64_t size = tGetFileSizeW(a);
  if (size < 0 || size != tGetFileSizeW(b)) return false;
  FILE* fa = std::fopen(tToUTF8(a).c_str(), "rb");
  FILE* fb = fa ? std::fopen(tToUTF8(b).c_str(), "rb") : nullptr;
  bool same = fa && fb;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  while (same) {
    const size_t na = std::fread(ba.data(), 1, ba.size(), fa);
    const size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) same = false;
    if (na == 0) break;
  }
  if (same && (std::ferror(fa) || std::ferror(fb))) same = false;
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

bool tWriteFileAtomically(const std::wstring& path, const void* data, size_t size, std::wstring& error, int mode,
                          bool* needsAnotherName, std::wstring* notice) {
  return tWriteFileAtomicallyWith(
      path, [&](int fd) { return tWriteAllToFd(fd, data, size); }, error, mode, needsAnotherName, notice);
}

namespace {

// The bytes of the file open as fd, appended to bytes; false with the
// reason in error where it is no ordinary file or can't be read. Closes fd.
bool ReadOldBytes(int fd, std::string& bytes, size_t more, std::wstring& error) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = tCatalogueText("FILE_IS_NO_FILE");
    ::close(fd);
    return false;
  }
  bytes.reserve((size_t)st.st_size + more);
  char buf[1 << 16];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = tFromUTF8(std::strerror(errno));
      ::close(fd);
      return false;
    }
    bytes.append(buf, (size_t)n);
  }
  ::close(fd);
  return true;
}

}  // namespace

bool tAppendFileAtomically(const std::wstring& path, const void* data, size_t size, std::wstring& error,
                           std::wstring* notice) {
  if (notice) notice->clear();
  std::string bytes;
  // Without waiting: a pipe at the name is no file to append to.
  const int fd = ::open(tToUTF8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0 && errno != ENOENT) {
    error = tFromUTF8(std::strerror(errno));
    return false;
  }
  if (fd >= 0 && !ReadOldBytes(fd, bytes, size, error)) return false;
  bytes.append(static_cast<const char*>(data), size);
  return tWriteFileAtomically(path, bytes.data(), bytes.size(), error, -1, nullptr, notice);
}

bool tWriteAllToFd(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t done = write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = EIO;
      return false;
    }
    p += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

bool tcSyncBehind::Failed(int& err) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  err = m_nErrno;
  return m_nErrno != 0;
}

bool tcSyncBehind::Finish(int& err) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bStop = true;
  }
  m_Wake.notify_one();
  if (m_Thread.joinable()) m_Thread.join();
  err = m_nErrno;
  return m_nErrno == 0;
}

void tcSyncBehind::Written(uint64_t written) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_bStop || written <= m_nWritten) return;
    m_nWritten = written;
    wake = m_nWritten - m_nSynced >= m_nStep;
    if (wake && !m_Thread.joinable()) {
      try {
        m_Thread = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        m_bStop = true;  // no thread: the final sync does it all
        return;
      }
    }
  }
  if (wake) m_Wake.notify_one();
}

void tcSyncBehind::Run() {
  const tcShortWakeSlice slice;  // its next sync begun as soon as the last ends
  std::unique_lock<std::mutex> lock(m_Mutex);
  for (;;) {
    m_Wake.wait(lock, [&] { return m_bStop || m_nWritten - m_nSynced >= m_nStep; });
    if (m_bStop) return;
    m_nSynced = m_nWritten;
    lock.unlock();
    const int rc = fdatasync(m_nFd);
    const int e = errno;
    lock.lock();
    if (rc != 0 && e != EINTR && m_nErrno == 0) m_nErrno = e ? e : EIO;
  }
}

namespace {

constexpr off_t kReleaseReplacedAside = 8 << 20;

// Makes the folder's entries durable (and commits what the file system
// has not yet committed with them).
void SyncFolder(const std::string& dir) {
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
}

// Closes the replaced file's last descriptor on a thread of its own, then
// commits the freeing of its blocks with a sync of its folder.
void ReleaseAside(int fd, const std::string& dir) {
  try {
    std::thread([fd, dir] {
      close(fd);
      SyncFolder(dir);
    }).detach();
  } catch (const std::system_error&) {
    close(fd);
  }
}

// "<dir>/.<base><marker>", the name cut (never inside a character) so that
// the hidden name stays within the 255 bytes a file name may have.
std::string HiddenNameBeside(const std::string& dir, const std::string& base, const std::string& marker) {
  size_t keep = std::min(base.size(), size_t(255) - 1 - marker.size());
  while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
  return (dir == "/" ? std::string() : dir) + "/." + base.substr(0, keep) + marker;
}

// The hidden names a write puts beside the file it writes carry the machine
// and the process that made them, ".<name>.saving-<machine>-<pid>-XXXXXX"
// (the temporary) and ".<name>.replaced-<machine>-<pid>-XXXXXX" (the old
// file while a set goes in), so that a later save or open of the file can
// tell the leftovers of a process that was killed from the files of one
// that is writing them now. <machine> is the CRC-32 of the host name, in
// hex: a process of another machine that shares the folder is never judged.
const char kSavingMarker[] = ".saving-";
const char kReplacedMarker[] = ".replaced-";

const std::string& MachineTag() {
  static const std::string tag = [] {
    char host[256] = {0};
    if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    char hex[9];
    snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(tCrc32(host, strlen(host))));
    return std::string(hex);
  }();
  return tag;
}

// "<marker><machine>-<pid>-XXXXXX" for this process (a child made by fork
// has a number of its own).
std::string OwnMarker(const char* marker) {
  return marker + MachineTag() + "-" + std::to_string(static_cast<long>(getpid())) + "-XXXXXX";
}

// When the process pid started, from /proc; false when that can't be read.
// A process that has ended but was not yet waited for (a zombie) counts as
// gone.
bool ProcessStart(long pid, time_t& started, bool& gone) {
  gone = false;
  char path[64];
  snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  FILE* f = fopen(path, "re");
  if (!f) return gone = errno == ENOENT, false;
  char buf[1024];
  const size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  const char* close = strrchr(buf, ')');
  if (!close) return false;
  // After the name: the state (field 3) ... the start (field 22), in clock
  // ticks after the boot.
  const char* p = close + 1;
  unsigned long long ticks = 0;
  for (int field = 3; field <= 22; ++field) {
    while (*p == ' ') ++p;
    if (!*p) return false;
    if (field == 3 && (*p == 'Z' || *p == 'X')) return gone = true, false;
    if (field == 22) ticks = strtoull(p, nullptr, 10);
    while (*p && *p != ' ') ++p;
  }
  static const time_t boot = [] {
    time_t at = 0;
    if (FILE* s = fopen("/proc/stat", "re")) {
      char line[256];
      while (fgets(line, sizeof line, s))
        if (strncmp(line, "btime ", 6) == 0) at = static_cast<time_t>(strtoll(line + 6, nullptr, 10));
      fclose(s);
    }
    return at;
  }();
  const long hz = sysconf(_SC_CLK_TCK);
  if (boot == 0 || hz <= 0) return false;
  started = boot + static_cast<time_t>(ticks / static_cast<unsigned long long>(hz));
  return true;
}

// Moves from to to, both names in the folder dfd (AT_FDCWD: paths), only
// where nothing is at to, checked by the move itself; on a file system that
// can't refuse in the rename, a second name is made only where none is.
// False with errno set when something is there or the move fails.
bool MoveWithoutReplacingIn(int dfd, const std::string& from, const std::string& to) {
  if (::renameat2(dfd, from.c_str(), dfd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::linkat(dfd, from.c_str(), dfd, to.c_str(), 0) != 0) return false;
  if (::unlinkat(dfd, from.c_str(), 0) == 0) return true;
  const int e = errno;
  ::unlinkat(dfd, to.c_str(), 0);
  errno = e;
  return false;
}

// Whether the hidden file named with tail (what follows its marker), whose
// inode changed last at changed, may belong to a write under way: its
// process runs on this machine and started before the file was made. A
// tail without machine and process (an older program's) counts as under way
// while it was written (modified) after this process started.
bool MayBeUnderWay(const std::string& tail, time_t changed, time_t modified) {
  const size_t dash = tail.find('-');
  if (tail.size() == 6 && dash == std::string::npos) return modified >= g_ProcessStart;
  const size_t dash2 = dash == std::string::npos ? dash : tail.find('-', dash + 1);
  if (dash != 8 || dash2 == std::string::npos || tail.size() != dash2 + 7) return true;  // not a name of ours
  if (tail.compare(0, 8, MachineTag()) != 0) return true;  // another machine's
  const std::string number = tail.substr(dash + 1, dash2 - dash - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9) return true;
  const long pid = std::stol(number);
  if (pid <= 0) return true;
  if (pid == static_cast<long>(getpid())) return changed >= g_ProcessStart;
  if (!tProcessRuns(pid)) return false;
  time_t started = 0;
  bool gone = false;
  if (!ProcessStart(pid, started, gone)) return !gone;  // can't tell: kept
  // A process of that number started after the file was made: the number
  // was given again, the writer is gone. A second for the clocks' rounding.
  return started <= changed + 1;
}

// Removes the hidden files that saves of the files named bases in dir left
// when their process was killed: temporaries cut short, and the old files a
// set kept aside. Only this user's regular files named for one of bases, and
// only where no write under way may own them (MayBeUnderWay). An old file
// kept aside where its file is missing (it went aside itself, on a file
// system without second names, and the new one never came) is put back at
// its name: the file is then the old one, whole.
//
// A look goes through the whole folder, which for a folder an export fills
// with thousands of files would cost each write as much as all the writes
// before it: a write (oneWrite) looks again only once writes into the folder
// since the last look reach a 64th of the entries that look found (at once
// in a folder of fewer than 128 entries), so a write costs a bounded part
// of a look whatever the folder holds. An open, and a set's commit, always
// look.
void ClearLeftovers(const std::string& dir, const std::set<std::string>& bases, bool oneWrite = false,
                    int in = AT_FDCWD) {
  if (bases.empty()) return;
  struct tsLook {
    size_t entries = 0, writes = 0;
  };
  static std::mutex looksMutex;
  static std::map<std::string, tsLook> looks;
  if (oneWrite) {
    std::lock_guard<std::mutex> lock(looksMutex);
    tsLook& look = looks[dir];
    if (look.entries > 0 && ++look.writes < std::max<size_t>(1, look.entries / 64)) return;
  }
  // The folder itself, opened once: every name below is looked at and
  // removed in it, never through a link put at its path meanwhile. A folder
  // held open (in) is looked at through a descriptor of its own, so that
  // its reading starts at its first entry.
  const int dfd = in == AT_FDCWD ? open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                 : openat(in, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  DIR* d = fdopendir(dfd);
  if (!d) {
    close(dfd);
    return;
  }
  std::vector<std::pair<std::string, std::string>> stale;  // hidden name, its file's name
  size_t entries = 0;
  while (dirent* e = readdir(d)) {
    ++entries;
    const std::string n = e->d_name;
    if (n.size() < 2 || n[0] != '.') continue;
    for (const char* marker : {kSavingMarker, kReplacedMarker}) {
      const size_t at = n.rfind(marker);
      if (at == std::string::npos || at < 2) continue;
      const std::string stem = n.substr(1, at - 1);
      // The file's name, or its start where the hidden name was cut to fit.
      auto base = bases.lower_bound(stem);
      if (base == bases.end() || base->compare(0, stem.size(), stem) != 0) continue;
      if (*base != stem && n.size() < 252) continue;
      struct stat st;
      if (fstatat(dfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
        break;
      if (MayBeUnderWay(n.substr(at + strlen(marker)), st.st_ctime, st.st_mtime)) break;
      stale.emplace_back(n, marker == kReplacedMarker && *base == stem ? *base : std::string());
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(looksMutex);
    looks[dir] = tsLook{entries, 0};
  }
  bool changed = false;
  for (const auto& s : stale) {
    struct stat there;
    if (!s.second.empty() && fstatat(dfd, s.second.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
        MoveWithoutReplacingIn(dfd, s.first, s.second)) {
      changed = true;
      continue;
    }
    changed |= unlinkat(dfd, s.first.c_str(), 0) == 0;
  }
  if (changed) fsync(dfd);
  closedir(d);
}

// The folder and name of the file a write to path reaches (through links).
void FolderAndName(const std::string& target, std::string& dir, std::string& base) {
  const size_t slash = target.rfind('/');
  dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  base = slash == std::string::npos ? target : target.substr(slash + 1);
}

}  // namespace

// A folder held open for the writes into it: the files a write puts
// there go into this very folder, whatever is made at its path meanwhile.
struct tsHeldFolder {
  int fd = -1;
  std::string path;  // as the user is told of it
  ~tsHeldFolder() {
    if (fd >= 0) close(fd);
  }
};

// A write under way of the atomic write: the file replaced (through links),
// its folder, the temporary file's name and what the target was. at is the
// folder the names name and tmpName are in: the held folder of a write kept
// inside one, else AT_FDCWD, with name and tmpName the full paths.
struct tsAtomicWrite {
  std::wstring path;  // as the caller named it
  std::string target, dir;
  std::vector<char> tmp;  // NUL-terminated
  struct stat st;
  bool replaces = false;
  std::shared_ptr<tsHeldFolder> held;
  int at = AT_FDCWD;
  std::string name, tmpName;
};

namespace {

// The tests' hook before a walk (tSetBeforeFolderWalk): one for the process.
std::mutex g_BeforeWalkMutex;
std::function<void()> g_BeforeWalk;

void BeforeFolderWalk() {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(g_BeforeWalkMutex);
    hook = g_BeforeWalk;
  }
  if (hook) hook();
}

// The folders of rel below root, walked one by one from root, none of them
// through a symbolic link and none a "." or ".." (root itself is reached
// as the system reaches it). With base, rel's last part is a file's name:
// base gets it and the walk ends in the folder that holds it; without,
// every part of rel is a folder and the walk ends in the last. makeMissing:
// a folder that is not there is made, and each made is added to made (its
// path), when given. The last folder reached, or null with the reason in
// error and the errno that tells it in err (ELOOP for a link, EXDEV for a
// "." or "..", else the system's), when given.
std::shared_ptr<tsHeldFolder> OpenFolderInside(const std::string& root, const std::string& rel, std::string* base,
                                               std::wstring& error, int* err = nullptr, bool makeMissing = false,
                                               std::vector<std::wstring>* made = nullptr) {
  int unused = 0;
  int& why = err ? *err : unused;
  why = 0;
  std::vector<std::string> parts;
  for (size_t start = 0; start <= rel.size();) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    if (end > start) parts.push_back(rel.substr(start, end - start));
    start = end + 1;
  }
  const std::string top = root.empty() ? std::string(".") : root;
  const std::string whole = (root.empty() ? std::string() : root + "/") + rel;
  const auto fail = [&](int e, std::wstring reason) {
    why = e;
    error = std::move(reason);
    return std::shared_ptr<tsHeldFolder>();
  };
  const auto leadsOut = [&] {
    return fail(EXDEV, tCatalogueText("FILE_NAME_LEADS_OUT", {tFromUTF8(whole), tFromUTF8(top)}));
  };
  if (base && parts.empty()) return fail(ENOENT, tCatalogueText("FILE_NO_NAME_GIVEN"));
  if (base && (parts.back() == "." || parts.back() == "..")) return leadsOut();
  // A folder that can't be opened is told as one not made where folders
  // are made, else as one that can't take the temporary file, as a write
  // beside a path tells it.
  const auto unopened = [&](const std::string& folder, int e) {
    if (makeMissing) return fail(e, tCatalogueText("FILE_FOLDER_NOT_MADE", {tFromUTF8(folder), tFromUTF8(strerror(e))}));
    return fail(e, e == EACCES || e == EPERM || e == EROFS
                       ? tCatalogueText("FILE_FOLDER_NOT_WRITABLE", {tFromUTF8(folder), tFromUTF8(strerror(e))})
                       : tCatalogueText("FILE_NOT_CREATED_IN_FOLDER", {tFromUTF8(strerror(e))}));
  };
  auto held = std::make_shared<tsHeldFolder>();
  held->fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (held->fd < 0) return unopened(top, errno);
  held->path = root == "/" ? std::string() : root;
  const size_t folders = base ? parts.size() - 1 : parts.size();
  for (size_t i = 0; i < folders; ++i) {
    const std::string& part = parts[i];
    held->path += "/" + part;
    if (part == "." || part == "..") return leadsOut();
    bool madeHere = false;
    int next = openat(held->fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && makeMissing) {
      if (mkdirat(held->fd, part.c_str(), 0777) == 0)
        madeHere = true;
      else if (errno != EEXIST)
        return unopened(held->path, errno);
      next = openat(held->fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) {
      const int e = errno;
      struct stat st;
      if (fstatat(held->fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return fail(ELOOP, tCatalogueText("FILE_FOLDER_IS_LINK", {tFromUTF8(held->path), tFromUTF8(top)}));
      return unopened(held->path, e);
    }
    if (madeHere && made) made->push_back(tFromUTF8(held->path));
    close(held->fd);
    held->fd = next;
  }
  if (held->path.empty()) held->path = "/";
  if (base) *base = parts.back();
  return held;
}

}  // namespace

// Where a write kept inside a folder goes: rel below root, no link
// followed on the way (OpenFolderInside). folders, when given, keeps the
// folders opened (by root and the folder part of rel) for the next writes
// into them, so that a set of many files holds each folder open once.
struct tsInside {
  std::string root, rel;
  std::map<std::string, std::shared_ptr<tsHeldFolder>>* folders = nullptr;
};

namespace {

// What inside's folder is kept under in its folders: root and the folder
// part of rel.
std::string HeldFolderKey(const tsInside& inside) {
  const size_t cut = inside.rel.rfind('/');
  return inside.root + '\0' + (cut == std::string::npos ? std::string() : inside.rel.substr(0, cut));
}

}  // namespace

namespace {

// The atomic write's checks and its temporary file, created beside the
// target with the target's mode and owner: its descriptor, or -1 with the
// reason in error (and needsAnotherName set where another name is the way).
// clearLeftovers: the hidden files a killed save of this file left go first
// (a set clears those of all its files at once, at its commit). inside: the
// file is written below a folder and no link is followed there, the one at
// the name itself replaced as a name like any other (throughLinks is then
// not looked at).
int BeginAtomicWrite(const std::wstring& path, int mode, std::wstring& error, bool* needsAnotherName,
                     tsAtomicWrite& w, bool clearLeftovers = true, bool throughLinks = true,
                     const tsInside* inside = nullptr) {
  if (needsAnotherName) *needsAnotherName = false;
  w.path = path;
  std::string target, dir, base;
  if (inside) {
    const size_t cut = inside->rel.rfind('/');
    const std::string key = HeldFolderKey(*inside);
    std::shared_ptr<tsHeldFolder> held;
    if (inside->folders) {
      auto found = inside->folders->find(key);
      if (found != inside->folders->end()) held = found->second;
    }
    if (held) {
      base = cut == std::string::npos ? inside->rel : inside->rel.substr(cut + 1);
    } else {
      BeforeFolderWalk();
      held = OpenFolderInside(inside->root, inside->rel, &base, error);
      if (!held) return -1;
      if (inside->folders) (*inside->folders)[key] = held;
    }
    if (base.empty() || base == "." || base == "..") return error = tCatalogueText("FILE_NO_NAME_GIVEN"), -1;
    w.held = held;
    w.at = held->fd;
    dir = held->path;
    target = (dir == "/" ? std::string() : dir) + "/" + base;
  } else {
    // Through symbolic links: the file they lead to is replaced, in its own
    // folder, and the links keep leading to it. Otherwise a link at path is
    // what the new file replaces, whatever it leads to: the new file is this
    // user's, with a new file's mode.
    target = throughLinks ? tToUTF8(tResolveFileLinks(path)) : tToUTF8(path);
    if (target.empty()) return error = tCatalogueText("FILE_NO_NAME_GIVEN"), -1;
    const size_t slash = target.rfind('/');
    dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    base = slash == std::string::npos ? target : target.substr(slash + 1);
  }
  // The names the steps below use: in the held folder, else the paths.
  const int at = w.at;
  const std::string name = inside ? base : target;
  // The given permissions; else those of the file being replaced, and for a
  // new file the user's normal mode (0666 less the umask), as any editor's
  // file gets. A read-only file is not replaced (the rename would ignore its
  // mode).
  const mode_t mask = umask(0);
  umask(mask);
  mode_t newMode = mode < 0 ? (0666 & ~mask) : static_cast<mode_t>(mode);
  struct stat& st = w.st;
  const bool replaces = throughLinks && !inside
                            ? stat(target.c_str(), &st) == 0
                            : fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode);
  if (replaces) {
    // A folder, device or pipe is not a document to replace: the rename
    // would fail after the whole write, or put a file where a device was.
    if (!S_ISREG(st.st_mode)) {
      if (needsAnotherName) *needsAnotherName = true;
      return error = tCatalogueText(S_ISDIR(st.st_mode) ? "FILE_NAME_IS_FOLDER" : "FILE_NAME_NOT_ORDINARY", {path}),
             -1;
    }
    if (mode < 0) newMode = st.st_mode & 07777;
    if ((st.st_mode & 0222) == 0 || (faccessat(at, name.c_str(), W_OK, 0) != 0 && errno == EACCES)) {
      error = tCatalogueText("FILE_READ_ONLY", {path});
      if (needsAnotherName) *needsAnotherName = true;
      return -1;
    }
  }
  if (clearLeftovers) ClearLeftovers(dir, {base}, true, at);
  // An unpredictable name in the target's folder, created exclusively
  // (O_CREAT | O_EXCL, mode 0600, as mkstemp makes it), never through a link.
  const std::string tmp = HiddenNameBeside(inside ? std::string(".") : dir, base, OwnMarker(kSavingMarker));
  std::vector<char> tmpName(tmp.begin(), tmp.end());
  tmpName.push_back(0);
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    for (size_t i = tmp.size() - 6; i < tmp.size(); ++i) tmpName[i] = kChars[random() % 62];
    fd = openat(at, tmpName.data(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int e = errno;
    if (e == EACCES || e == EPERM || e == EROFS) {
      if (needsAnotherName) *needsAnotherName = true;
      return error = tCatalogueText("FILE_FOLDER_NOT_WRITABLE", {tFromUTF8(dir), tFromUTF8(strerror(e))}), -1;
    }
    return error = tCatalogueText("FILE_NOT_CREATED_IN_FOLDER", {tFromUTF8(strerror(e))}), -1;
  }
  // The owner and group of the file replaced, as far as this process may
  // give them: root saving another user's file leaves it theirs, not
  // root's. Before the mode, which a change of owner may clear bits of.
  if (replaces && (st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd, st.st_uid, st.st_gid) != 0 &&
      st.st_gid != getegid())
    (void)!fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  errno = 0;
  if (fchmod(fd, newMode) != 0) {
    const int e = errno;
    close(fd);
    unlinkat(at, tmpName.data(), 0);
    return error = tCatalogueText("FILE_NOT_WRITTEN", {tFromUTF8(strerror(e))}), -1;
  }
  w.target = target;
  w.dir = dir;
  w.name = name;
  w.tmpName = tmpName.data();
  const std::string shownTmp =
      inside ? (dir == "/" ? std::string() : dir) + w.tmpName.substr(1) : w.tmpName;  // "./.x" less its "."
  w.tmp.assign(shownTmp.begin(), shownTmp.end());
  w.tmp.push_back(0);
  w.replaces = replaces;
  return fd;
}

}  // namespace

namespace {

// The scopes of tcNewFileOnly of this thread, the innermost last.
thread_local std::vector<tcNewFileOnly*> t_NewFileOnly;

// A path as one key however it was spelt: the folder it names as the file
// system reaches it (absolute, through links, without "." and ".."), then
// the file's name, so that a scope for "a/link/../x" marks the file a writer
// reaches as "b/x" and the other way round.
std::string NewFileKey(const std::wstring& path) {
  if (path.empty()) return std::string();
  std::error_code ec;
  fs::path full = fs::absolute(P(path), ec);
  if (ec) full = P(path);
  const fs::path name = full.filename();
  if (name.empty() || name == "." || name == "..") return full.lexically_normal().string();
  const fs::path folder = fs::weakly_canonical(full.parent_path(), ec);
  return ((ec ? full.parent_path().lexically_normal() : folder) / name).string();
}

}  // namespace

tcNewFileOnly::tcNewFileOnly(const std::wstring& path) : m_sKey(NewFileKey(path)) {
  if (!m_sKey.empty()) t_NewFileOnly.push_back(this);
}

tcNewFileOnly::~tcNewFileOnly() {
  auto at = std::find(t_NewFileOnly.begin(), t_NewFileOnly.end(), this);
  if (at != t_NewFileOnly.end()) t_NewFileOnly.erase(at);
}

tcNewFileOnly* tcNewFileOnly::For(const std::wstring& path) {
  if (t_NewFileOnly.empty()) return nullptr;
  const std::string key = NewFileKey(path);
  for (auto it = t_NewFileOnly.rbegin(); it != t_NewFileOnly.rend(); ++it)
    if ((*it)->m_sKey == key) return *it;
  return nullptr;
}

namespace {

// The names save choosers answered that the user was not asked to replace.
std::mutex g_ChosenMutex;
std::set<std::string> g_ChosenNew;

bool ChosenAsNew(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(g_ChosenMutex);
  return !g_ChosenNew.empty() && g_ChosenNew.count(NewFileKey(path));
}

// Why a write to a chosen name that was free refused the file found there:
// a symbolic link that leads nowhere (a chooser takes its name for a free
// one) is told as what it is, not as a file made since.
std::wstring ChosenTakenError(const std::wstring& path) {
  struct stat st;
  const std::string at = tToUTF8(path);
  if (lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && stat(at.c_str(), &st) != 0)
    return tCatalogueText("FILE_CHOSEN_LINK_LEADS_NOWHERE", {path, tResolveFileLinks(path)});
  return tCatalogueText("FILE_MADE_AFTER_CHOSEN", {path});
}

void ForgetChosen(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(g_ChosenMutex);
  g_ChosenNew.erase(NewFileKey(path));
}

}  // namespace

void tRecordSaveChoice(const std::wstring& path, bool replaceConfirmed) {
  const std::string key = NewFileKey(path);
  if (key.empty()) return;
  std::lock_guard<std::mutex> lock(g_ChosenMutex);
  if (replaceConfirmed)
    g_ChosenNew.erase(key);
  else
    g_ChosenNew.insert(key);
}

bool tIsChosenAsNewFile(const std::wstring& path) { return ChosenAsNew(path); }

void tClearSaveLeftovers(const std::wstring& path) {
  const std::string target = tToUTF8(tResolveFileLinks(path));
  if (target.empty()) return;
  std::string dir, base;
  FolderAndName(target, dir, base);
  ClearLeftovers(dir, {base});
}

namespace {

// The atomic write; with noReplace (or a tcNewFileOnly scope for path), the
// whole file goes to path only where nothing is there, as a new file
// (existed set when something was). inside: as BeginAtomicWrite's, every
// step in the folder it opened.
bool WriteAtomically(const std::wstring& path, const std::function<bool(int fd)>& writeContents, std::wstring& error,
                     int mode, bool* needsAnotherName, std::wstring* notice, bool noReplace, bool* existed,
                     const tsInside* inside = nullptr) {
  if (notice) notice->clear();
  if (existed) *existed = false;
  tcNewFileOnly* fresh = noReplace ? nullptr : tcNewFileOnly::For(path);
  const bool chosen = !noReplace && !fresh && ChosenAsNew(path);
  if (fresh || chosen) noReplace = true;
  const auto taken = [&] {
    if (existed) *existed = true;
    if (fresh) fresh->SetRefused();
    return error = chosen ? ChosenTakenError(path) : tCatalogueText("FILE_THERE_ALREADY", {path}), false;
  };
  struct stat there;
  if (noReplace && !inside && lstat(tToUTF8(path).c_str(), &there) == 0) return taken();
  tsAtomicWrite w;
  const int fd = BeginAtomicWrite(path, mode, error, needsAnotherName, w, true, true, inside);
  if (fd < 0) return false;
  const int at = w.at;
  const std::string& target = w.name;
  const std::string& dir = w.dir;
  const std::string& name = w.tmpName;
  const struct stat& st = w.st;
  const bool replaces = w.replaces;
  const auto isThere = [&] { return fstatat(at, target.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0; };
  if (noReplace && inside && isThere()) {
    close(fd);
    unlinkat(at, name.c_str(), 0);
    return taken();
  }
  errno = 0;
  bool ok = writeContents(fd);
  // The syncs and the rename wait for the disk three times in a row; on a
  // busy machine a thread of the default slice woken from each runs only
  // when the task holding its processor has used up its own (a scheduler
  // tick, 4 ms here), longer than the disk took.
  const tcShortWakeSlice slice;
  if (ok && fsync(fd) != 0) ok = false;
  const int err = errno;
  if (close(fd) != 0) ok = false;
  if (!ok) {
    unlinkat(at, name.c_str(), 0);
    return error = tCatalogueText("FILE_NOT_WRITTEN", {tFromUTF8(strerror(err ? err : EIO))}), false;
  }
  if (noReplace) {
    // The rename itself refuses a file made there meanwhile.
    if (inside ? !MoveWithoutReplacingIn(at, name, target) : !tMoveFileWithoutReplacing(tFromUTF8(name), path)) {
      const int e = errno;
      unlinkat(at, name.c_str(), 0);
      if (inside ? isThere() : lstat(tToUTF8(path).c_str(), &there) == 0) return taken();
      return error = tCatalogueText("FILE_NOT_CREATED", {tFromUTF8(strerror(e))}), false;
    }
    if (inside)
      fsync(at);
    else
      SyncFolder(dir);
    // The file is this program's now: its next writes replace it.
    if (chosen) ForgetChosen(path);
    return true;
  }
  // The kernel frees a replaced file's cached pages and disk blocks when its
  // last name and descriptor go, which for a large file takes milliseconds:
  // the replaced file is held open through the rename and the folder's sync
  // and let go of on a thread of its own, so the save does not wait for it
  // (the folder's sync, its journal commit, waited for the freeing under
  // way). That thread then syncs the folder itself, so that the freed blocks
  // are committed there and not left to the next save's syncs.
  // Without waiting: a pipe put in the file's place meanwhile is not waited on.
  const int replacedFd =
      replaces && st.st_size >= kReleaseReplacedAside
          ? openat(at, target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (inside ? O_NOFOLLOW : 0))
          : -1;
  if (renameat(at, name.c_str(), at, target.c_str()) != 0) {
    const int e = errno;
    unlinkat(at, name.c_str(), 0);
    if (replacedFd >= 0) close(replacedFd);
    return error = tCatalogueText("FILE_NOT_REPLACED", {tFromUTF8(strerror(e))}), false;
  }
  if (inside)
    fsync(at);
  else
    SyncFolder(dir);
  if (replacedFd >= 0) ReleaseAside(replacedFd, dir);
  // The rename gave this name a new file: the file's other names (hard
  // links) still lead to the old one. Its contents stay whole there, and
  // the user is told rather than left to find two files where he had one.
  if (replaces && st.st_nlink > 1 && notice) *notice = tHardLinksLeftNotice(path, st.st_nlink - 1);
  return true;
}

// The folder and name below it a caller named, as tsInside.
tsInside InsideOf(const std::wstring& folder, const std::wstring& name) {
  tsInside inside;
  inside.root = tToUTF8(folder);
  while (inside.root.size() > 1 && inside.root.back() == '/') inside.root.pop_back();
  inside.rel = tToUTF8(name);
  return inside;
}

// A path as its folder and its last part (the folder "." for a bare name).
tsInside InsideOf(const std::wstring& path) {
  const std::string p = tToUTF8(path);
  const size_t slash = p.rfind('/');
  tsInside inside;
  inside.root = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  inside.rel = slash == std::string::npos ? p : p.substr(slash + 1);
  return inside;
}

}  // namespace

bool tWriteFileAtomicallyWith(const std::wstring& path, const std::function<bool(int fd)>& writeContents,
                              std::wstring& error, int mode, bool* needsAnotherName, std::wstring* notice) {
  return WriteAtomically(path, writeContents, error, mode, needsAnotherName, notice, false, nullptr);
}

bool tWriteNewFileAtomically(const std::wstring& path, const std::string& bytes, std::wstring& error, bool* existed) {
  return WriteAtomically(
      path, [&](int fd) { return tWriteAllToFd(fd, bytes.data(), bytes.size()); }, error, -1, nullptr, nullptr, true,
      existed);
}

bool tWriteFileInFolder(const std::wstring& folder, const std::wstring& name, const std::string& bytes,
                        std::wstring& error, bool newOnly, bool* existed, std::wstring* notice) {
  const tsInside inside = InsideOf(folder, name);
  return WriteAtomically(
      tPathCombine(folder, name), [&](int fd) { return tWriteAllToFd(fd, bytes.data(), bytes.size()); }, error, -1,
      nullptr, notice, newOnly, existed, &inside);
}

int tOpenFileInFolder(const std::wstring& folder, const std::wstring& name, int flags) {
  const tsInside inside = InsideOf(folder, name);
  std::string base;
  std::wstring error;
  int err = 0;
  BeforeFolderWalk();
  const std::shared_ptr<tsHeldFolder> held = OpenFolderInside(inside.root, inside.rel, &base, error, &err);
  if (!held) {
    errno = err;
    return -1;
  }
  return openat(held->fd, base.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | flags);
}

bool tAppendFileInFolder(const std::wstring& folder, const std::wstring& name, const void* data, size_t size,
                         std::wstring& error, std::wstring* notice) {
  if (notice) notice->clear();
  // One walk: the old bytes are read from the folder it reached and the
  // file is written whole into that same folder.
  tsInside inside = InsideOf(folder, name);
  std::map<std::string, std::shared_ptr<tsHeldFolder>> folders;
  inside.folders = &folders;
  std::string base;
  BeforeFolderWalk();
  const std::shared_ptr<tsHeldFolder> held = OpenFolderInside(inside.root, inside.rel, &base, error);
  if (!held) return false;
  folders[HeldFolderKey(inside)] = held;
  const std::wstring path = tPathCombine(folder, name);
  std::string bytes;
  const int fd = openat(held->fd, base.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int e = errno;
    struct stat st;
    // A link at the name leads elsewhere: what it leads to is neither read
    // nor written.
    if (fstatat(held->fd, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      return error = tCatalogueText("FILE_FOLDER_IS_LINK", {path, folder}), false;
    if (e != ENOENT) return error = tFromUTF8(std::strerror(e)), false;
  } else if (!ReadOldBytes(fd, bytes, size, error)) {
    return false;
  }
  bytes.append(static_cast<const char*>(data), size);
  return WriteAtomically(
      path, [&](int out) { return tWriteAllToFd(out, bytes.data(), bytes.size()); }, error, -1, nullptr, notice, false,
      nullptr, &inside);
}

bool tMakeFoldersInFolder(const std::wstring& folder, const std::wstring& rel, std::wstring& error,
                          std::vector<std::wstring>* made) {
  error.clear();
  const tsInside inside = InsideOf(folder, rel);
  BeforeFolderWalk();
  return OpenFolderInside(inside.root, inside.rel, nullptr, error, nullptr, true, made) != nullptr;
}

void tSetBeforeFolderWalk(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(g_BeforeWalkMutex);
  g_BeforeWalk = std::move(hook);
}

std::wstring tHardLinksLeftNotice(const std::wstring& path, uint64_t otherNames) {
  const bool one = otherNames == 1;
  return one ? tCatalogueText("FILE_HARD_LINK_LEFT", {path, path})
             : tCatalogueText("FILE_HARD_LINKS_LEFT", {path, std::to_wstring(otherNames), path});
}

struct tcAtomicFileSet::tsPending {
  tsAtomicWrite w;
  bool newOnly = false;  // a tcNewFileOnly scope marked it at Add
};

// The folders the set's files kept inside one were written in, each held
// open once for all of them.
struct tcAtomicFileSet::tsFolders {
  std::map<std::string, std::shared_ptr<tsHeldFolder>> held;
};

tcAtomicFileSet::tcAtomicFileSet() = default;

tcAtomicFileSet::~tcAtomicFileSet() { Discard(); }

void tcAtomicFileSet::Discard() {
  for (const auto& p : m_Pending) unlinkat(p->w.at, p->w.tmpName.c_str(), 0);
  m_Pending.clear();
  m_pFolders.reset();
}

namespace {

// Whether anything is at path, or at the name inside's folder walk reaches
// (a name through a link there is taken for free: its write is refused).
bool NameTaken(const std::wstring& path, const tsInside* inside) {
  struct stat there;
  if (!inside) return lstat(tToUTF8(path).c_str(), &there) == 0;
  std::string base;
  std::wstring ignored;
  const std::shared_ptr<tsHeldFolder> held = OpenFolderInside(inside->root, inside->rel, &base, ignored);
  return held && fstatat(held->fd, base.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

bool tcAtomicFileSet::Add(const std::wstring& path, const void* data, size_t size, std::wstring& error,
                          teLinks links) {
  if (links == teLinks::Through) return AddAt(path, nullptr, data, size, error);
  // The link at the name replaced itself: the file is written in the very
  // folder the path names, never through a link made there meanwhile.
  tsInside inside = InsideOf(path);
  return AddAt(path, &inside, data, size, error);
}

bool tcAtomicFileSet::AddInFolder(const std::wstring& folder, const std::wstring& name, const void* data, size_t size,
                                  std::wstring& error) {
  tsInside inside = InsideOf(folder, name);
  return AddAt(tPathCombine(folder, name), &inside, data, size, error);
}

bool tcAtomicFileSet::AddAt(const std::wstring& path, tsInside* inside, const void* data, size_t size,
                            std::wstring& error) {
  if (inside) {
    if (!m_pFolders) m_pFolders = std::make_unique<tsFolders>();
    inside->folders = &m_pFolders->held;
  }
  auto pending = std::make_unique<tsPending>();
  tcNewFileOnly* fresh = tcNewFileOnly::For(path);
  if (fresh || ChosenAsNew(path)) {
    pending->newOnly = true;
    if (NameTaken(path, inside)) {
      if (fresh) fresh->SetRefused();
      return error = fresh ? tCatalogueText("FILE_THERE_ALREADY", {path}) : ChosenTakenError(path), false;
    }
  }
  const int fd = BeginAtomicWrite(path, -1, error, nullptr, pending->w, false, true, inside);
  if (fd < 0) return false;
  errno = 0;
  bool ok = tWriteAllToFd(fd, data, size);
  const int err = errno;
  if (close(fd) != 0) ok = false;
  if (!ok) {
    unlinkat(pending->w.at, pending->w.tmpName.c_str(), 0);
    return error = tCatalogueText("FILE_NOT_WRITTEN", {tFromUTF8(strerror(err ? err : EIO))}), false;
  }
  m_Pending.push_back(std::move(pending));
  return true;
}

std::wstring tSavingNameBeside(const std::wstring& path) {
  std::string dir, base;
  FolderAndName(tToUTF8(path), dir, base);
  return tFromUTF8(HiddenNameBeside(dir, base, OwnMarker(kSavingMarker)));
}

namespace {

// The old file at target (a name in the folder at), kept under a hidden
// name beside it, ".<name>.replaced-XXXXXX", while a set goes in: a second
// name (a hard link), so that target names the file throughout; where the
// file system gives none, the file itself goes there (moved set). "" with
// nothing at target (errno ENOENT), and with errno set where it could not
// be kept or target is no file any more (a folder put there meanwhile).
// dir: the folder as the hidden name is to begin.
std::string KeepAside(int at, const std::string& target, const std::string& dir, bool& moved) {
  moved = false;
  struct stat st;
  if (fstatat(at, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::string();
  // A symbolic link a set replaces itself is kept aside as the link (a
  // second name of the link, which linkat does not follow).
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    return errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL, std::string();
  const size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = HiddenNameBeside(dir, base, OwnMarker(kReplacedMarker));
    for (size_t i = name.size() - 6; i < name.size(); ++i) name[i] = kChars[random() % 62];
    if (linkat(at, target.c_str(), at, name.c_str(), 0) == 0) return name;
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP && errno != ENOSYS) return std::string();
    // No second names on this file system: the file itself, to a free name.
    struct stat there;
    if (fstatat(at, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (renameat(at, target.c_str(), at, name.c_str()) != 0) return std::string();
    moved = true;
    return name;
  }
  errno = EEXIST;
  return std::string();
}

// The names an old file kept aside may be given where it could not be put
// back: "<name>.old", "<name>.old 2" and on, to kMaxOldCopyNames. A name
// that would pass the 255 bytes a file name may have is cut at the end of
// the file's name (never inside a character) before ".old", so that a file
// named near that length still gets a name of its own beside it.
constexpr int kMaxOldCopyNames = 999;

std::string OldCopyName(const std::string& target, int n) {
  std::string dir, base;
  FolderAndName(target, dir, base);
  const std::string suffix = ".old" + (n > 1 ? " " + std::to_string(n) : std::string());
  size_t keep = std::min(base.size(), size_t(255) - suffix.size());
  while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
  return (dir == "/" ? std::string() : dir) + "/" + base.substr(0, keep) + suffix;
}

// Whether one of those names is free beside target (in the folder at).
bool OldCopyNameFree(int at, const std::string& target) {
  for (int n = 1; n <= kMaxOldCopyNames; ++n) {
    struct stat there;
    if (fstatat(at, OldCopyName(target, n).c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return true;
  }
  return false;
}

// The old file kept aside at aside when it could not be put back, given the
// first free of those names, which the user is told of and no leftover
// sweep takes. The hidden name where none could be had (the folder refused
// every name): the caller then tells the user that name.
std::string KeepVisible(int at, const std::string& aside, const std::string& target) {
  for (int n = 1; n <= kMaxOldCopyNames; ++n) {
    const std::string name = OldCopyName(target, n);
    if (MoveWithoutReplacingIn(at, aside, name)) return name;
    if (errno != EEXIST) break;
  }
  return aside;
}

// What the user is told of an old file that stays at kept (a name in the
// folder dir of a write kept inside it, "./<name>", else a path): a visible
// name is his to keep; a hidden one, which a later save's sweep may take
// once this program has ended, he is asked to move.
std::wstring KeptAs(const std::string& kept, const std::string& aside, const std::string& dir, bool inside) {
  std::wstring text = tFromUTF8(inside ? (dir == "/" ? std::string() : dir) + kept.substr(1) : kept);
  if (kept == aside) text += L" " + tCatalogueText("FILE_KEPT_UNDER_HIDDEN_NAME");
  return text;
}

}  // namespace

bool tcAtomicFileSet::Commit(std::wstring& error, std::vector<std::wstring>* notices) {
  if (m_Pending.empty()) return true;
  // What killed saves of these files left, one look at each folder.
  std::map<std::string, std::pair<int, std::set<std::string>>> bases;
  for (const auto& p : m_Pending) {
    std::string dir, base;
    FolderAndName(p->w.target, dir, base);
    auto& b = bases[dir];
    b.first = p->w.at;
    b.second.insert(base);
  }
  for (const auto& b : bases) ClearLeftovers(b.first, b.second.second, false, b.second.first);
  // A file replaced whose old contents could find no name of their own
  // beside it, should a rename fail part way and that file not go back,
  // would keep them only under the hidden name a later sweep takes: such a
  // set is refused before anything is put in place.
  for (const auto& p : m_Pending) {
    struct stat there;
    const tsAtomicWrite& w = p->w;
    if (p->newOnly || fstatat(w.at, w.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        OldCopyNameFree(w.at, w.name))
      continue;
    error = tCatalogueText("FILE_OLD_COPY_NAMES_TAKEN", {w.path, tFromUTF8(OldCopyName(w.target, 1)),
                                                       tFromUTF8(OldCopyName(w.target, kMaxOldCopyNames))});
    Discard();
    return false;
  }
  // One sync of the file system makes every temporary durable (where that
  // is not to be had, each file's own).
  bool synced = false;
  {
    const tsAtomicWrite& first = m_Pending.front()->w;
    const int dfd = first.at != AT_FDCWD ? first.at : open(first.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      synced = syncfs(dfd) == 0;
      if (dfd != first.at) close(dfd);
    }
  }
  for (const auto& p : m_Pending) {
    if (synced) break;
    const int fd = openat(p->w.at, p->w.tmpName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || fsync(fd) != 0) {
      const int e = errno;
      if (fd >= 0) close(fd);
      Discard();
      return error = tCatalogueText("FILE_NOT_WRITTEN", {tFromUTF8(strerror(e ? e : EIO))}), false;
    }
    close(fd);
  }
  // The folders renamed in, each synced once at the end: by its path, or
  // the folder held open.
  std::map<std::string, int> folders;
  const auto syncFolders = [&] {
    for (const auto& f : folders)
      if (f.second == AT_FDCWD)
        SyncFolder(f.first);
      else
        fsync(f.second);
  };
  // The new files first, each only where nothing is: one that finds its
  // name taken takes those placed before it away again, so the set still
  // goes in together or not at all.
  std::vector<std::pair<int, std::string>> placed;
  const auto takePlacedAway = [&] {
    for (const auto& file : placed) unlinkat(file.first, file.second.c_str(), 0);
    syncFolders();
    Discard();
  };
  for (size_t i = 0; i < m_Pending.size(); ++i) {
    const tsAtomicWrite& w = m_Pending[i]->w;
    if (!m_Pending[i]->newOnly) continue;
    const bool inside = w.at != AT_FDCWD;
    if (inside ? MoveWithoutReplacingIn(w.at, w.tmpName, w.name)
               : tMoveFileWithoutReplacing(tFromUTF8(w.tmpName), w.path)) {
      ForgetChosen(w.path);
      placed.emplace_back(w.at, inside ? w.name : tToUTF8(w.path));
      folders.emplace(w.dir, w.at);
      continue;
    }
    const int e = errno;
    struct stat there;
    const bool taken = inside ? fstatat(w.at, w.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0
                              : lstat(tToUTF8(w.path).c_str(), &there) == 0;
    if (taken)
      if (tcNewFileOnly* fresh = tcNewFileOnly::For(w.path)) fresh->SetRefused();
    error = taken ? tCatalogueText("FILE_THERE_ALREADY", {w.path})
                  : tCatalogueText("FILE_NAMED_NOT_CREATED", {w.path, tFromUTF8(strerror(e))});
    takePlacedAway();
    return false;
  }
  const auto newOnly = [](const std::unique_ptr<tsPending>& p) { return p->newOnly; };
  std::vector<std::unique_ptr<tsPending>> rest;
  for (auto& p : m_Pending)
    if (!newOnly(p)) rest.push_back(std::move(p));
  m_Pending = std::move(rest);
  // Then those that replace a file: each old file is kept beside it under a
  // name of its own before its new one is renamed over it, so that a rename
  // that fails part way (an I/O error, a full disk, a folder put there
  // meanwhile) puts back every file replaced before it and takes the new
  // ones away: the set is all old or all new. The old files' names go once
  // every file is in place.
  struct tsInPlace {
    int at = AT_FDCWD;
    std::string target, aside;  // aside: "" where nothing was there
    std::string dir;            // the folder as the user is told of it
    bool moved = false;         // the old file went aside itself, no second name
    ino_t inode = 0;            // the new file's
  };
  std::vector<tsInPlace> done;
  for (size_t i = 0; i < m_Pending.size(); ++i) {
    const tsAtomicWrite& w = m_Pending[i]->w;
    const bool inside = w.at != AT_FDCWD;
    // Counted again at the rename: the file may have got names since. What
    // the rename replaces is what is at the name (a link itself too).
    struct stat now;
    const bool replaces = fstatat(w.at, w.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode);
    tsInPlace in;
    in.at = w.at;
    in.target = w.name;
    in.dir = w.dir;
    errno = 0;
    in.aside = KeepAside(w.at, w.name, inside ? std::string(".") : w.dir, in.moved);
    bool ok = !in.aside.empty() || errno == ENOENT;
    struct stat made;
    if (ok && fstatat(w.at, w.tmpName.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0) in.inode = made.st_ino;
    if (ok && renameat(w.at, w.tmpName.c_str(), w.at, w.name.c_str()) != 0) {
      ok = false;
      const int e = errno;
      // This file's old one back where it went aside, its second name gone.
      if (in.moved ? renameat(w.at, in.aside.c_str(), w.at, in.target.c_str()) == 0
                   : in.aside.empty() || unlinkat(w.at, in.aside.c_str(), 0) == 0)
        in.aside.clear();
      errno = e;
    }
    if (!ok) {
      const int e = errno ? errno : EIO;
      std::wstring notBack;
      if (!in.aside.empty())
        notBack += L" " + tCatalogueText("FILE_SET_KEPT_AS", {w.path, KeptAs(KeepVisible(w.at, in.aside, in.target),
                                                                             in.aside, in.dir, inside)});
      // Back in the order they went in, the last first.
      for (auto it = done.rbegin(); it != done.rend(); ++it) {
        struct stat there;
        const bool itInside = it->at != AT_FDCWD;
        if (!it->aside.empty()) {
          if (renameat(it->at, it->aside.c_str(), it->at, it->target.c_str()) != 0) {
            const std::wstring why = tFromUTF8(strerror(errno));
            const std::string shown =
                itInside ? (it->dir == "/" ? std::string() : it->dir) + "/" + it->target : it->target;
            notBack += L" " + tCatalogueText("FILE_SET_NOT_PUT_BACK",
                                             {tFromUTF8(shown), why,
                                              KeptAs(KeepVisible(it->at, it->aside, it->target), it->aside, it->dir,
                                                     itInside)});
          }
        } else if (fstatat(it->at, it->target.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                   there.st_ino == it->inode) {
          unlinkat(it->at, it->target.c_str(), 0);
        }
      }
      error = notBack.empty() ? tCatalogueText("FILE_SET_NOT_REPLACED", {w.path, tFromUTF8(strerror(e))})
                              : tCatalogueText("FILE_SET_NOT_REPLACED_BUT", {w.path, tFromUTF8(strerror(e)), notBack});
      folders.emplace(w.dir, w.at);
      m_Pending.erase(m_Pending.begin(), m_Pending.begin() + static_cast<std::ptrdiff_t>(i));
      takePlacedAway();
      return false;
    }
    folders.emplace(w.dir, w.at);
    done.push_back(std::move(in));
    if (replaces && now.st_nlink > 1 && notices) notices->push_back(tHardLinksLeftNotice(w.path, now.st_nlink - 1));
  }
  for (const tsInPlace& in : done)
    if (!in.aside.empty()) unlinkat(in.at, in.aside.c_str(), 0);
  syncFolders();
  m_Pending.clear();
  m_pFolders.reset();
  return true;
}

bool tWriteFileAtomically(const std::wstring& path, const std::vector<uint8_t>& bytes, std::wstring& error,
                          bool* needsAnotherName) {
  return tWriteFileAtomically(path, bytes.data(), bytes.size(), error, -1, needsAnotherName);
}

bool tWriteFileAtomically(const std::wstring& path, const std::string& bytes, std::wstring& error, int mode,
                          std::wstring* notice) {
  return tWriteFileAtomically(path, bytes.data(), bytes.size(), error, mode, nullptr, notice);
}

bool tZipOneFile(const std::wstring& source, const std::wstring& zipPath, const std::wstring& entryName,
                 std::wstring* notice) {
  if (notice) notice->clear();
  if (tGetFileSizeW(source) <= 0) return false;
  // Packed in memory and written whole: a file at zipPath is the old one
  // until the archive is complete, and stays when it can't be.
  wxMemoryOutputStream packed;
  bool ok = false;
  {
    wxFFileInputStream in(source, L"rb");
    if (in.IsOk()) {
      wxZipOutputStream zip(packed, 9, wxConvUTF8);
      ok = zip.PutNextEntry(new wxZipEntry(entryName, wxDateTime::Now()));
      if (ok) {
        zip.Write(in);
        ok = in.GetLastError() == wxSTREAM_EOF || in.GetLastError() == wxSTREAM_NO_ERROR;
        ok = zip.CloseEntry() && ok;
      }
      ok = zip.Close() && ok;
    }
  }
  if (!ok) return false;
  const wxStreamBuffer* buffer = packed.GetOutputStreamBuffer();
  std::wstring error;
  return tWriteFileAtomically(zipPath, buffer->GetBufferStart(), packed.GetSize(), error, -1, nullptr, notice);
}

// ---------------------------------------------------------------------------
// Network file systems

namespace {

long RealFileSystemType(const std::string& path) {
  struct statfs info;
  if (statfs(path.c_str(), &info) != 0) return -1;
  return static_cast<long>(info.f_type);
}

// The FUSE type of the mount that holds path ("fuse.sshfs"), from the
// mount table: the longest mount point that is a prefix of the path.
std::string FuseMountType(const std::string& path) {
  FILE* f = std::fopen("/proc/self/mounts", "r");
  if (!f) return std::string();
  std::string best, bestType;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    char device[1024], point[2048], type[256];
    if (std::sscanf(line, "%1023s %2047s %255s", device, point, type) != 3) continue;
    const std::string mp = point;
    const bool inside =
        path == mp || (path.compare(0, mp.size(), mp) == 0 && (mp == "/" || path[mp.size()] == '/'));
    if (inside && mp.size() >= best.size()) {
      best = mp;
      bestType = type;
    }
  }
  std::fclose(f);
  return bestType;
}

}  // namespace

bool tIsNetworkPath(const std::wstring& path, tFileSystemTypeProbe fileSystemType) {
  if (path.empty()) return false;
  std::filesystem::path p(tToUTF8(path));
  std::error_code ec;
  p = std::filesystem::absolute(p, ec);
  if (ec) return false;
  // The nearest part of the path that exists.
  while (!std::filesystem::exists(p, ec) && p.has_parent_path() && p.parent_path() != p) p = p.parent_path();
  const std::string existing = p.string();
  const long type = (fileSystemType ? fileSystemType : RealFileSystemType)(existing);
  switch (type) {
    case 0x6969:       // NFS
    case 0x517B:       // SMB
    case 0xFF534D42:   // CIFS
    case 0xFE534D42:   // SMB2
    case 0x5346414F:   // AFS
    case 0x00C36400:   // Ceph
    case 0x01021997:   // 9P
    case 0x73757245:   // Coda
    case 0x564C:       // NCP
      return true;
    case 0x65735546: {  // FUSE: only those that reach over the network
      const std::string fuse = FuseMountType(std::filesystem::canonical(p, ec).string());
      for (const char* t : {"fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.gcsfuse", "fuse.davfs", "fuse.curlftpfs",
                            "fuse.glusterfs", "fuse.ceph", "fuse.smbnetfs", "fuse.gvfsd-fuse"})
        if (fuse == t) return true;
      return false;
    }
    default: return false;
  }
}

namespace {
size_t Utf8Bytes(wchar_t c) {
  const uint32_t v = static_cast<uint32_t>(c);
  return v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
}
}  // namespace

std::wstring tFitFileName(const std::wstring& stem, const std::wstring& ext) {
  const std::wstring validExt = tMakeValidFilename(ext);
  size_t budget = 255;
  for (wchar_t c : validExt) budget -= Utf8Bytes(c);
  std::wstring cut;
  size_t used = 0;
  for (wchar_t c : tMakeValidFilename(stem)) {
    const size_t n = Utf8Bytes(c);
    if (used + n > budget) break;
    used += n;
    cut.push_back(c);
  }
  return tMakeValidFilename(cut + validExt);
}

bool tFilesOpenElsewhere(const std::vector<std::pair<uint64_t, uint64_t>>& files, bool writing,
                         const std::string& proc) {
  if (files.empty()) return false;
  const std::string self = std::to_string(::getpid());
  DIR* processes = ::opendir(proc.c_str());
  if (!processes) return false;
  bool open = false;
  while (!open) {
    const dirent* p = ::readdir(processes);
    if (!p) break;
    const std::string pid = p->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    const std::string fdFolder = proc + "/" + pid + "/fd";
    DIR* fds = ::opendir(fdFolder.c_str());
    if (!fds) continue;
    while (!open) {
      const dirent* f = ::readdir(fds);
      if (!f) break;
      if (f->d_name[0] == '.') continue;
      struct stat st;
      if (::stat((fdFolder + "/" + f->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      const std::pair<uint64_t, uint64_t> id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
      if (std::find(files.begin(), files.end(), id) == files.end()) continue;
      if (!writing) {
        open = true;
        break;
      }
      // "flags:\t0100001" (octal): the access mode in its two low bits.
      FILE* info = std::fopen((proc + "/" + pid + "/fdinfo/" + f->d_name).c_str(), "r");
      if (!info) continue;
      char line[256];
      while (std::fgets(line, sizeof line, info)) {
        unsigned long flags = 0;
        if (std::sscanf(line, "flags: %lo", &flags) == 1) {
          open = (flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR;
          break;
        }
      }
      std::fclose(info);
    }
    ::closedir(fds);
  }
  ::closedir(processes);
  return open;
}

bool tFileBeingWrittenElsewhere(const std::wstring& path, const std::string& proc) {
  struct stat st;
  if (::stat(tToUTF8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return tFilesOpenElsewhere({{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}}, true, proc);
}

bool tMoveFileWithoutReplacing(const std::wstring& from, const std::wstring& to) {
  const std::string a = tToUTF8(from), b = tToUTF8(to);
  if (a.empty() || b.empty()) return false;
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system that can't refuse in the rename: a link is made only
    // where nothing is.
    if (::link(a.c_str(), b.c_str()) != 0) return false;
    if (::unlink(a.c_str()) == 0) return true;
    ::unlink(b.c_str());
    return false;
  }
  if (errno != EXDEV) return false;
  // Another file system: a new file there, filled whole, then the original
  // goes.
  const int fd = ::open(b.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  std::wstring error;
  if (!tCopyFileAtomically(from, to, error) || ::unlink(a.c_str()) != 0) {
    ::unlink(b.c_str());
    return false;
  }
  return true;
}

namespace {
// stem + tail as it stands where it fits a file name's 255 bytes (a name the
// caller chose stays his), else with the stem cut so that the tail stays whole.
std::wstring NameWithin(const std::wstring& stem, const std::wstring& tail) {
  const std::wstring whole = stem + tail;
  return tToUTF8(whole).size() <= 255 ? whole : tFitFileName(stem, tail);
}
}  // namespace

std::wstring tPlaceUnderFreeName(const std::wstring& folder, const std::wstring& name,
                                 const std::function<bool(const std::wstring& path, bool& taken)>& take) {
  const size_t dot = name.rfind(L'.');
  const std::wstring stem = dot == std::wstring::npos ? name : name.substr(0, dot);
  const std::wstring ext = dot == std::wstring::npos ? std::wstring() : name.substr(dot);
  // The stem gives way to the number: cutting the name with the number on
  // would cut the number off a long one, and every try would be the same.
  std::wstring candidate = NameWithin(stem, ext);
  for (int n = 2; n < 10000; ++n) {
    const std::wstring path = tPathCombine(folder, candidate);
    bool taken = false;
    if (take(path, taken)) return path;
    if (!taken) return std::wstring();
    candidate = NameWithin(stem, tStrFormat(L" (%d)", n) + ext);
  }
  return std::wstring();
}

std::wstring tClaimNewFile(const std::wstring& folder, const std::wstring& name) {
  return tPlaceUnderFreeName(folder, name, [](const std::wstring& path, bool& taken) {
    const int fd = ::open(tToUTF8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    taken = errno == EEXIST;
    return false;
  });
}

std::wstring tClaimNewFolder(const std::wstring& parent, const std::wstring& name) {
  // A folder's name has no extension: the number goes at its end, and the
  // name gives way to it (as tPlaceUnderFreeName's stem).
  std::wstring candidate = NameWithin(name, L"");
  for (int n = 2; n < 10000; ++n) {
    if (::mkdir(tToUTF8(tPathCombine(parent, candidate)).c_str(), 0777) == 0) return candidate;
    if (errno != EEXIST) break;
    candidate = NameWithin(name, L" (" + std::to_wstring(n) + L")");
  }
  return std::wstring();
}

std::wstring tMoveToNewFile(const std::wstring& from, const std::wstring& folder, const std::wstring& name) {
  return tPlaceUnderFreeName(folder, name, [&from](const std::wstring& path, bool& taken) {
    if (tMoveFileWithoutReplacing(from, path)) return true;
    struct stat st;
    taken = ::lstat(tToUTF8(path).c_str(), &st) == 0;
    return false;
  });
}

tcFileTurn::tcFileTurn(const std::string& path, bool create, int waitMs) {
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0);
  m_nFd = open(path.c_str(), flags, 0600);
  if (m_nFd < 0) return;
  struct stat st;
  if (fstat(m_nFd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(m_nFd);
    m_nFd = -1;
    errno = EINVAL;
    return;
  }
  for (int waited = 0;; waited += 10) {
    if (flock(m_nFd, LOCK_EX | LOCK_NB) == 0) {
      m_bHeld = true;
      return;
    }
    if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs) return;
    usleep(10000);
  }
}

tcFileTurn::~tcFileTurn() {
  if (m_nFd >= 0) close(m_nFd);  // ends the turn
}

bool tcFileTurn::Removed(struct stat& st) const { return fstat(m_nFd, &st) != 0 || st.st_nlink == 0; }
