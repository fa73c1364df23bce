/*
 * Fetches an address over HTTP and, when a save path is given, writes the body to a new file.
 * DoWork runs the request, ReadHeaders takes the details from the header lines, FindMetaRefresh
 * may name another address for a further round, and Save stores the last body. Results are left in
 * the public members for the caller to read after DoWork. Save depends on the content type that
 * ReadHeaders found, so it comes after the rounds.
 */
#include "common/WorkGetURL.h"

#include <wx/filename.h>
#include <wx/time.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/Http.h"
#include "fendcore/base/AtomicFileWrite.h"
#include "fendcore/base/ConnectionString.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/base/Threads.h"

namespace {

bool StartsWith(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

std::wstring AfterColonTrimmed(const std::wstring& line) {
  std::wstring v = line.substr(line.find(L':') + 1);
  return tStrTrim(v);
}

// Expects the bare lower-case type that ReadHeaders stores. Other types give an empty string, and
// the file name then stays as it is.
std::wstring ExtensionForContentType(const std::wstring& type) {
  if (type == L"text/html") return L".html";
  if (type == L"text/plain") return L".txt";
  if (type == L"text/xml") return L".xml";
  if (type == L"application/pdf") return L".pdf";
  return std::wstring();
}

}  // namespace

tcWorkGetURL::tcWorkGetURL(const std::wstring& url, const std::wstring& savePath, int pauseAfter, bool mirror,
                           int connectTimeout)
    : m_sURL(url), m_sSavePath(savePath), m_nPauseAfter(pauseAfter), m_bMirror(mirror),
      m_nConnectTimeout(connectTimeout) {}

tcWorkGetURL::~tcWorkGetURL() = default;

void tcWorkGetURL::TakeAnswerAsData(const tsHttpGetLimits& limits, unsigned totalTimeout) {
  m_bAnswerIsData = true;
  m_Limits = limits;
  m_nTotalTimeout = totalTimeout;
}

std::wstring tcWorkGetURL::GetHTTPHeaderCharSet() const {
  for (const std::string& h : m_aHeaders) {
    const std::wstring line = tMakeLower(tFromUTF8(h));
    if (!StartsWith(line, L"content-type:")) continue;
    const size_t semi = line.find(L';');
    // A content-type line without parameters is passed over, so a later one can still name the
    // charset. "Content-Type: text/html; charset=UTF-8" gives "utf-8", as the line was lowered.
    if (semi == std::wstring::npos) continue;
    std::wstring rest = line.substr(semi + 1);
    tStrTrim(rest);
    if (StartsWith(rest, L"charset=")) return rest.substr(rest.find(L'=') + 1);
  }
  return std::wstring();
}

void tcWorkGetURL::ReadHeaders() {
  const size_t n = m_aHeaders.size();
  for (size_t i = 0; i < n; ++i) {
    kwLog(L">>> HEADER[%d/%d]: %ls", static_cast<int>(i + 1), static_cast<int>(n),
          tFromUTF8(m_aHeaders[i]).c_str());
    const std::wstring line = tMakeLower(tFromUTF8(m_aHeaders[i]));
    if (StartsWith(line, L"content-type:")) {
      std::wstring v = line.substr(line.find(L':') + 1);
      // Cuts off the parameters: "Text/HTML; charset=x" ends up as "text/html". Without a
      // semicolon find gives npos and the whole value is kept.
      v = v.substr(0, v.find(L';'));
      tStrTrim(v);
      if (!v.empty()) m_sContentType = v;
    } else if (StartsWith(line, L"content-length:")) {
      const std::wstring v = AfterColonTrimmed(line);
      if (!v.empty()) {
        // stoll throws on text that is no number or is out of range; such a line, like a negative
        // length, leaves m_nContentLength unchanged.
        try {
          const long long len = std::stoll(v);
          if (len >= 0) m_nContentLength = len;
        } catch (...) {
        }
      }
    } else if (StartsWith(line, L"location:")) {
      m_sLocation = AfterColonTrimmed(line);
    }
  }
}

// The page is taken by value, so cutting it to the searched length doesn't touch the caller's
// copy.
std::wstring tcWorkGetURL::FindMetaRefresh(std::wstring page) {
  tcDebugInfo scope("meta");
  if (page.size() > kMetaSearchChars) page.resize(kMetaSearchChars);
  static const wchar_t* const patterns[2] = {
      L"http-equiv *= *[\"']?refresh[\"']? +content *= *[\"'][^;]+; *url *= *'?(http://[^\"'<>]+)'?[\"']?",
      L"content *= *[\"'][^;]+; *url *= *'?(http://[^\"'<>]+)'?[\"']? +http-equiv *= *[\"']?refresh[\"']?"};
  const std::vector<tcMatch> tags = tRegSearch(page, L"<meta +([^<>]+) */?>", false);
  for (size_t j = 0; j < tags.size(); ++j) {
    const tcMatch& attrs = tags[j].GetSubmatch(1);
    if (!attrs.Matched()) continue;
    kwLog(L"METATAG[%d]:%ls", static_cast<int>(j), attrs.GetStrW().c_str());
    for (const wchar_t* p : patterns) {
      const std::vector<tcMatch> m = tRegSearch(attrs.GetStrW(), p, false);
      if (m.empty()) continue;
      const std::wstring target = m[0].GetSubmatch(1).GetStrW();
      if (!target.empty()) return target;
      break;
    }
  }
  return std::wstring();
}

bool tcWorkGetURL::DoWork() {
  tcDebugInfo scope("GetURL");
  kwLog(L">>> GetURL");
  if (m_sURL.empty()) return false;
  // A data request's address carries its parameters: the log takes its start.
  const std::wstring shown = tMaskCredentials(m_sURL);
  kwLog(L">>> GetURL: %ls", m_bAnswerIsData && shown.size() > 256 ? (shown.substr(0, 256) + L"...").c_str() : shown.c_str());
  int refreshes = 0;
  for (;;) {
    // Both times are set anew in each round, so after a refresh they span the last request only.
    m_nStartTime = wxGetLocalTimeMillis().GetValue();
    // A negative time-out becomes 0; cast directly, it would turn into a huge unsigned number.
    const unsigned connect = static_cast<unsigned>(m_nConnectTimeout < 0 ? 0 : m_nConnectTimeout);
    if (m_bAnswerIsData) {
      m_sBody = tGetURL(m_sURL, &m_aHeaders, connect, m_nTotalTimeout, m_Limits);
      m_nEndTime = wxGetLocalTimeMillis().GetValue();
      kwLog(L">>> GetURL:RESULT(%d)", static_cast<int>(m_sBody.size()));
      ReadHeaders();
      break;
    }
    m_sBody = tGetURL(m_sURL, &m_aHeaders, connect);
    m_nEndTime = wxGetLocalTimeMillis().GetValue();
    const std::wstring page = tFromUTF8(m_sBody);
    kwLog(L">>> GetURL:RESULT(%d)[%ls]", static_cast<int>(m_sBody.size()), page.substr(0, 1024).c_str());
    ReadHeaders();
    kwLog(L"CONTENT-TYPE=%ls CHARSET=%ls LEN=%lld", m_sContentType.c_str(), GetHTTPHeaderCharSet().c_str(),
          static_cast<long long>(m_nContentLength));
    // Tested after the fetch, so with a limit of 3 there are at most four requests, and the fourth
    // page is kept without searching it.
    if (refreshes >= kMaxMetaRefresh) break;
    const std::wstring target = FindMetaRefresh(page);
    if (target.empty()) break;
    m_sURL = target;
    kwLog(L"METAREDIRECT_URL=%ls", tMaskCredentials(m_sURL).c_str());
    m_aHeaders.clear();
    m_sBody.clear();
    // ReadHeaders sets the type only when a line gives one, so the previous page's type would
    // otherwise pass to an answer without it.
    m_sContentType.clear();
    ++refreshes;
  }
  if (!m_sBody.empty() && !m_sSavePath.empty()) Save();
  if (m_nPauseAfter > 0) tcSleep::MilliSleep(static_cast<uint32_t>(m_nPauseAfter));
  // True even when the request or the saving failed: callers must look at m_sBody and
  // m_sSavedFile.
  return true;
}

std::wstring tcWorkGetURL::GetOutputName() const {
  if (!m_bMirror) return m_sSavePath;
  const std::wstring address = m_sLocation.empty() ? m_sURL : m_sLocation;
  const std::wstring root = tURIGetRoot(address);
  std::vector<std::wstring> levels;
  if (!root.empty()) {
    const std::vector<tcMatch> m = tRegSearch(root, L"^(?:(?:http|https):\\/\\/)([^\\/]*)\\/", false);
    if (!m.empty() && !m[0].GetSubmatch(1).GetStrW().empty()) levels.push_back(m[0].GetSubmatch(1).GetStrW());
  }
  const std::wstring rest = root.empty() ? address : address.substr(root.size());
  std::vector<std::wstring> pieces;
  if (!rest.empty()) tStrTok(rest, pieces, L"/");
  for (const std::wstring& p : pieces)
    if (!p.empty()) levels.push_back(p);
  if (rest.empty() || rest.back() == L'/') levels.push_back(L"index");
  std::wstring out = m_sSavePath;
  for (const std::wstring& level : levels) {
    // The server chooses these names: none may lead out of the base folder.
    if (level == L"." || level == L"..") {
      kwLog(L">>> GetURL: ERROR: Refusing path segment \"%ls\" of %ls", level.c_str(), address.c_str());
      return std::wstring();
    }
    if (!out.empty() && out.back() != L'/') out += L'/';
    // Each level is made valid on its own, before joining, so the slashes between the levels stay
    // separators.
    out += tMakeValidFilenameW(level);
  }
  return out;
}

void tcWorkGetURL::Save() {
  tcDebugInfo scope("SaveFile");
  kwLog(L">>> GetURL: Save: %ls", m_sSavePath.c_str());
  std::wstring name = GetOutputName();
  if (name.empty()) return;
  if (m_bMirror) {
    const size_t slash = name.find_last_of(L'/');
    if (slash != std::wstring::npos) tEnsureFolderTreeExists(name.substr(0, slash));
  }
  const wxFileName fn(name);
  const std::wstring ext = fn.GetExt().ToStdWstring();
  // The extension is appended, not exchanged: if "xyz" has no known type, "page.xyz" served as
  // text/html is saved as "page.xyz.html".
  if (ext.empty() || tGetMIMETypeFromExtension(ext) == L"application/unknown")
    name += ExtensionForContentType(m_sContentType);
  kwLog(L"sSaveToFilename:%ls", name.c_str());
  // A new file: a file (or a link) of the name stays, and the body goes to
  // "<name>(002).<ext>", "(003)", ...
  const std::wstring original = name;
  int fd = -1;
  // The first pass tries the plain name; numbering starts only once that is taken. If every number
  // is used up, fd is still -1 and the failure is logged below.
  for (int counter = 2; counter < 10000; ++counter) {
    // O_CREAT with O_EXCL tests for the name and creates the file in one step, so a file made
    // meanwhile by another process isn't overwritten.
    fd = ::open(tToUTF8(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) break;
    wxString path, base, e;
    // Split from the original name, not the last candidate, so "a.html" leads to "a(002).html" and
    // "a(003).html", not to "a(002)(003).html".
    wxFileName::SplitPath(original, &path, &base, &e);
    wchar_t num[16];
    swprintf(num, 16, L"%03d", counter);
    std::wstring candidate = base.ToStdWstring() + L"(" + num + L")." + e.ToStdWstring();
    name = path.empty() ? candidate : path.ToStdWstring() + L"/" + candidate;
  }
  if (fd < 0) {
    kwLog(L">>> GetURL: ERROR: Failed to save output file (%ls)", name.c_str());
    return;
  }
  bool ok = tWriteAllToFd(fd, m_sBody.data(), m_sBody.size());
  // close stands first so that it runs even after a failed write; an error it reports also counts
  // as a failed save.
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    // What was written of it is no copy of the answer.
    kwLog(L">>> GetURL: ERROR: Failed to write output file (%ls)", name.c_str());
    tRmFile(name);
    return;
  }
  // Set only here, after both the write and the close succeeded.
  m_sSavedFile = name;
}
