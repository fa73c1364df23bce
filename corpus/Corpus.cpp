/*
 * Keeps a corpus's list of texts: adding and removing them, saving them in a document block,
 * ordering search results and releasing what removed texts leave behind. Texts enter through
 * AddText, which normalises the path, refuses duplicates, registers a handle and signals the
 * listeners; both the folder import and the block reader go through it. Removal ends in
 * RemoveTextAt, which may park a handle as pending until CollectGarbage finds its text no longer
 * in use. The text list, handles, access counts and pending set share m_lock. Methods that hold it
 * call others that take it again, so it has to be recursive.
 */
#include "corpus/Corpus.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cwctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/Services.h"
#include "corpus/CorpusSearch.h"
#include "corpus/TextAccess.h"
#include "corpus/TextCrypt.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Stream.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/MemoryCache.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/settings/Config.h"
#include "fendcore/words/WordParser.h"

// Together with the section's index this identifies the block, both when writing and when reading.
// With another value, corpora already saved in documents would not be found.
const wchar_t* const kCorpusBlockGUID = L"{2c50cbf2-909e-4c5a-a8d8-1577dcfebda1}";
const wchar_t* const kCorpusBlockName = L"Corpus tool";

namespace {

// These strings are part of the saved format. Records have no length field, so the reader
// recognises the end of one only by meeting the end-of-section string.
const wchar_t* const kBegin = L"---BEGINBLOCKS---";
const wchar_t* const kEnd = L"---ENDBLOCKS---";
const wchar_t* const kEndSection = L"--ENDSECTION--";
const wchar_t* const kFiles = L"Files";
const wchar_t* const kSortOrders = L"Sort Orders";
// Our own section: the key under which the texts' passwords are kept.
const wchar_t* const kCorpusIDSection = L"Corpus ID";

// Keys as CompareResults reads them: 0 is the keyword, 1 to 4 count words leftwards from it, 5 to
// 8 rightwards, 9 is the file path. The default therefore compares keyword, first word to the
// right, first word to the left, then path.
const int kDefaultKeyOrder[] = {0, 5, 1, 9, 2, 3, 4, 6, 7, 8};

// Where the machine's memory figures are read (tests point it at a file).
std::string g_memInfoPath = "/proc/meminfo";

// Letter case ignored, character by character.
int CompareNoCase(const std::wstring& a, const std::wstring& b) {
  // When one string is the start of the other, the shorter sorts first: "Cat" against "cats" gives
  // -1.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const wint_t x = std::towlower(a[i]), y = std::towlower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// MaxCorpusCachedResults from "/Settings" of the settings store; 20 when
// absent, a negative value as 0.
int ReadMaxCachedSearches() {
  // The upper limit of a million is applied while the value is still a long, so the narrowing to
  // int cannot overflow.
  tcConfig* cfg = tApp()->Settings();
  if (!cfg) return 20;
  long v = 20;
  if (!cfg->Read(wxT("/Settings/MaxCorpusCachedResults"), &v)) return 20;
  return v < 0 ? 0 : static_cast<int>(std::min<long>(v, 1000000));
}

// Reads strings up to the end-of-section marker; false when the data ends.
bool ReadToEndSection(wxInputStream& in, std::vector<std::wstring>& out) {
  // Appends to out without clearing it, and leaves the marker itself out. When the data ends
  // early, the strings read so far stay in out.
  std::wstring s;
  while (Str_ReadString(in, s)) {
    if (s == kEndSection) return true;
    out.push_back(s);
  }
  return false;
}

// A relative path is resolved against the application folder, not the process's current directory,
// so the result doesn't depend on where the program was started.
std::wstring AbsoluteAgainstApp(const std::wstring& path) {
  wxFileName fn(path);
  fn.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE, g_AppFolders.sAppPath);
  return fn.GetFullPath().ToStdWstring();
}

// The path as the corpus keeps it: relative to the application folder when
// the file lies below it, else absolute; the given path when the file can't
// be found.
std::wstring NormaliseTextPath(const std::wstring& given) {
  // AddText finds duplicates by comparing these results, so different spellings of one existing
  // file must come out alike. With the application folder /opt/app, both "texts/a.txt" and
  // "/opt/app/texts/../texts/a.txt" become "texts/a.txt", while "/data/b.txt" stays absolute.
  wxFileName fn(given);
  std::wstring abs;
  if (fn.IsAbsolute()) {
    abs = given;
  } else {
    std::wstring inApp = g_AppFolders.sAppPath;
    tStrPathAppend(inApp, given);
    abs = tFileExists(inApp) ? inApp : given;
  }
  const std::wstring absolute = AbsoluteAgainstApp(abs);
  // A missing file keeps its given spelling, so a text whose file is temporarily away still has
  // its entry in the corpus.
  if (!tFileExists(absolute)) return given;
  wxFileName rel(absolute);
  if (!g_AppFolders.sAppPath.empty() && tPathIsInsideFolder(absolute, g_AppFolders.sAppPath)) {
    rel.MakeRelativeTo(g_AppFolders.sAppPath);
    return rel.GetFullPath().ToStdWstring();
  }
  return absolute;
}

}  // namespace

// ---------------------------------------------------------------------------
// tcCorpusText
// ---------------------------------------------------------------------------

std::wstring tcCorpusText::GetMIMEType() const { return tGetMIMEType(m_sFilePath); }

// The session copy is set first and works even when the credential store refuses. An empty
// password clears only that copy: a stored one remains, and GetPassword falls back to it.
void tcCorpusText::SetPassword(const std::wstring& plain) {
  m_sSessionPassword = plain;
  if (m_pCorpus && !plain.empty()) {
    if (!tSetCredential(m_pCorpus->GetCredentialKey(m_sFilePath), plain))
      kwLog(L"Corpus: the text password is kept for this session only");
  }
}

// The session password wins over the stored one. Looking in the store goes through
// GetCredentialKey, which creates the corpus ID if there is none yet.
std::wstring tcCorpusText::GetPassword() const {
  if (!m_sSessionPassword.empty() || !m_pCorpus) return m_sSessionPassword;
  std::wstring secret;
  if (tGetCredential(m_pCorpus->GetCredentialKey(m_sFilePath), secret)) return secret;
  return std::wstring();
}

// The comparison is exact, so a type missing from the list counts as directly readable, and
// GetReadableFile then hands out the source file itself.
bool tcCorpusText::NeedsConversion() const {
  static const wchar_t* const kTypes[] = {
      L"text/html",
      L"application/msword",
      L"application/rtf",
      L"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
      L"application/vnd.ms-excel",
      L"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
      L"application/vnd.ms-powerpoint",
      L"application/vnd.openxmlformats-officedocument.presentationml.presentation",
      L"text/xml",
      L"application/postscript",
      L"application/json",
      L"application/pdf",
      L"application/rss+xml",
      L"application/xhtml+xml",
      L"application/x-mobipocket-ebook",
      L"application/x-chm",
      L"application/epub+zip",
      L"application/x-fictionbook+xml",
      L"application/vnd.oasis.opendocument.text",
      L"application/x-subrip",
  };
  const std::wstring mime = GetMIMEType();
  for (const wchar_t* t : kTypes)
    if (mime == t) return true;
  return false;
}

// An empty path tells the caller that the text needs a converted copy and has none at present.
// Copies are always reported as UTF-8, whatever encoding was set for the source.
void tcCorpusText::GetReadableFile(std::wstring& path, std::wstring& encodingName) const {
  if (NeedsConversion()) {
    // Existence is checked on each call because the copy is an ordinary file that can disappear
    // after its path was recorded.
    if (!m_sConvertedPath.empty() && tFileExists(m_sConvertedPath)) {
      path = m_sConvertedPath;
      encodingName = L"utf-8";
    } else {
      path.clear();
      encodingName.clear();
    }
    return;
  }
  path = AbsoluteAgainstApp(m_sFilePath);
  encodingName = m_sEncoding;
}

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------

uint64_t tCorpusCacheSizeForMemory(uint64_t total, uint64_t available) {
  // Small machines are decided by total memory alone; above 800 MiB in total, the memory available
  // now decides. The rows must stay in descending order, since the first match wins: with 8 GB in
  // total and 3,500,000,000 bytes available, the 3,000,000,000 row gives 320 MiB. Below
  // 700,000,000 available the result is 150 MiB.
  const uint64_t MiB = 1048576;
  if (total <= 268435456ull) return 30 * MiB;
  if (total <= 536870912ull) return 64 * MiB;
  if (total <= 838860800ull) return 80 * MiB;
  static const struct {
    uint64_t avail;
    uint64_t mib;
  } kRows[] = {
      {32000000000ull, 4096}, {16000000000ull, 3072}, {12000000000ull, 2048}, {8000000000ull, 1024},
      {5000000000ull, 512},   {4000000000ull, 340},   {3000000000ull, 320},   {2000000000ull, 300},
      {1200000000ull, 240},   {1000000000ull, 220},   {800000000ull, 200},    {700000000ull, 180},
  };
  for (const auto& r : kRows)
    if (available >= r.avail) return r.mib * MiB;
  return 150 * MiB;
}

// Succeeds only when both figures were found. On failure one of the outputs may already have been
// written, so callers must not use either.
bool tReadMemInfo(const char* path, uint64_t& total, uint64_t& available) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  bool haveTotal = false, haveAvail = false;
  uint64_t memFree = 0;
  bool haveFree = false;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string key;
    uint64_t kb = 0;
    // Lines that don't have the form of a key followed by a number are skipped. The figures are in
    // kB, hence the factor 1024 below.
    if (!(ls >> key >> kb)) continue;
    if (key == "MemTotal:") {
      total = kb * 1024;
      haveTotal = true;
    } else if (key == "MemAvailable:") {
      available = kb * 1024;
      haveAvail = true;
    } else if (key == "MemFree:") {
      memFree = kb * 1024;
      haveFree = true;
    }
  }
  // Without a MemAvailable line, MemFree stands in. It leaves out memory the system could reclaim,
  // so the estimate errs on the low side.
  if (!haveAvail && haveFree) {
    available = memFree;
    haveAvail = true;
  }
  return haveTotal && haveAvail;
}

void tSetCorpusMemInfoPath(const std::string& path) { g_memInfoPath = path; }

// ---------------------------------------------------------------------------
// tcCorpus
// ---------------------------------------------------------------------------

tcCorpus::tcCorpus(tcDocument* doc, tcLanguage* section, const std::wstring& sectionName)
    : m_pDoc(doc), m_pSection(section) {
  // Unreadable memory figures become 0 and 0, which the size table answers with its smallest
  // cache, 30 MiB.
  uint64_t total = 0, available = 0;
  if (!tReadMemInfo(g_memInfoPath.c_str(), total, available)) total = available = 0;
  const uint64_t size = tCorpusCacheSizeForMemory(total, available);
  kwLog(L"CACHE:Create(MaxMemUsage=%d)", static_cast<int>(size & 0xFFFFFFFFu));
  // All corpora share one budget of this size.
  tcMemoryCache::SetProcessBudget(size);
  m_pMemCache = std::make_unique<tcMemoryCache>(size);
  m_nMaxSearches = ReadMaxCachedSearches();
  tcMutexLocker lock(m_lock);
  m_sSectionName = sectionName;
  AppendMissingSortKeys();
}

tcCorpus::~tcCorpus() {
  Destroy();
  // Script values of the corpus fail from now on.
  tcLiveObjects::ObjectGone(this);
}

// Runs when RemoveTextAt deletes the text, so script values that refer to it are cut off at that
// moment.
tcCorpusText::~tcCorpusText() { tcLiveObjects::ObjectGone(this); }

// Keeps the existing order and adds the absent keys behind it: {5, 0} becomes {5, 0, 1, 9, 2, 3,
// 4, 6, 7, 8}. Called after construction and after reading, so that every default key is present.
void tcCorpus::AppendMissingSortKeys() {
  for (int k : kDefaultKeyOrder)
    if (std::find(m_aSortOrders.begin(), m_aSortOrders.end(), k) == m_aSortOrders.end()) m_aSortOrders.push_back(k);
}

// The ID is created on first need and saved with the block. Stored passwords are found again only
// under the same ID and the same path as the corpus keeps it, so a changed path means a different
// key.
std::wstring tcCorpus::GetCredentialKey(const std::wstring& path) {
  tcMutexLocker lock(m_lock);
  if (m_sCorpusID.empty()) m_sCorpusID = tGUIDToString2(tCreateGUID());
  return L"Corpus/" + m_sCorpusID + L"/" + path;
}

tcCorpusText* tcCorpus::AddText(const std::wstring& path, const std::wstring& name, const std::wstring& legacyPassword,
                        bool rightToLeft, const std::wstring& spare1, const std::wstring& encoding) {
  // Silences wxWidgets' own log messages until the method returns, so path and file checks on a
  // missing text don't bother the user.
  wxLogNull quiet;
  const std::wstring normalised = NormaliseTextPath(path);
  tcMutexLocker lock(m_lock);
  // Returns null for a text already present, which callers must expect. The search and the
  // insertion below happen under one lock, so two threads can't both add the same path.
  for (tcCorpusText* t : m_texts)
    if (t->m_sFilePath == normalised) return nullptr;
  tcCorpusText* text = new tcCorpusText;
  text->m_sName = name;
  text->m_pCorpus = this;
  text->m_idHandle = m_handles.Add(text);
  text->m_sFilePath = normalised;
  text->m_sLegacyPassword = legacyPassword;
  text->m_bRightToLeft = rightToLeft;
  text->m_sEncoding = encoding;
  text->m_sSpare1 = spare1;
  m_texts.push_back(text);
  kwLog(L"ADD1[%d]%ls", static_cast<int>(m_texts.size()), normalised.c_str());
  // Emitted only once the text is in the list and its handle registered, so a listener can look it
  // up by handle. Anything a caller sets on the returned text, such as a password or kept strings,
  // is not there yet at this point.
  sigTextAdded.Emit(text->m_idHandle);
  kwLog(L"ADD2[%d]%ls", static_cast<int>(m_texts.size()), normalised.c_str());
  return text;
}

void tcCorpus::AddTexts(const std::wstring& folder, std::vector<tcCorpusText*>* added, const std::wstring& mask,
                       bool subfolders, std::wstring& password, bool& showMessages) {
  std::vector<std::wstring> files;
  tFindAllFilesW(files, folder, mask, false);
  for (const std::wstring& path : files) {
    const size_t slash = path.find_last_of(L"/\\");
    const std::wstring name = slash == std::wstring::npos ? std::wstring() : path.substr(slash + 1);
    // The marker is looked for in the whole path, so files below a folder with ".tecrypt" in its
    // name count as encrypted too.
    const bool encrypted = path.find(L".tecrypt") != std::wstring::npos;
    // The password is passed by reference through the recursion, so one answer serves all later
    // encrypted files, in subfolders as well. An empty or cancelled answer ends the work on this
    // folder and what lies below it; texts added before stay.
    if (encrypted && password.empty()) {
      std::wstring answer;
      if (!tMessages().AskPassword(g_LocEngine.FindTranslation("CORPUS_ENCRYPT_PASSWORD"),
                                   g_LocEngine.FindTranslation("CORPUS_ENCRYPT_PASSWORD_CAPTION"), answer, nullptr))
        answer.clear();
      password = answer;
      if (password.empty()) return;
    }
    tcCorpusText* text = AddText(path, name);
    if (!text) continue;
    if (encrypted && !password.empty()) {
      text->SetPassword(password);
      bool ok = false;
      try {
        wxFFileInputStream file(path, wxT("rb"));
        if (file.IsOk()) {
          // Nothing is read from the stream: constructing it is the test, as a wrong key is
          // reported by teInvalidKeyError. A file that can't be opened leaves ok false and is
          // treated the same way.
          tcXTEAInputStream probe(file, text->GetPassword());
          ok = true;
        }
      } catch (const teInvalidKeyError&) {
        ok = false;
      }
      if (!ok) {
        if (showMessages) {
          tMessageBox(loc::Tr("CORPUS_PASSWORD_WRONG"),
                      g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"), wxOK);
          // Also passed by reference, so the message appears once for the whole import, however
          // many files fail.
          showMessages = false;
        }
        // The text had to be added first because SetPassword needs its corpus and path. This call
        // deletes it, so text must not be used afterwards.
        RemoveTextByText(text);
        continue;
      }
    }
    if (added) added->push_back(text);
  }
  if (!subfolders) return;
  wxDir dir(folder);
  if (!dir.IsOpened()) return;
  wxString sub;
  std::vector<std::wstring> subs;
  for (bool more = dir.GetFirst(&sub, wxEmptyString, wxDIR_DIRS); more; more = dir.GetNext(&sub))
    subs.push_back(sub.ToStdWstring());
  // Directory listings come in no defined order; sorting makes repeated imports add the texts in
  // the same sequence.
  std::sort(subs.begin(), subs.end());
  for (const std::wstring& s : subs) AddTexts(tPathCombine(folder, s), added, mask, subfolders, password, showMessages);
}

// The caller holds the lock and has checked the index. On return the text object is deleted, so
// pointers to it are dead.
void tcCorpus::RemoveTextAt(size_t index) {
  tcCorpusText* text = m_texts[index];
  const tTEXT_HANDLE h = text->m_idHandle;
  // Signalled before anything is taken apart, so listeners can still reach the text through its
  // handle.
  sigTextRemoved.Emit(h);
  m_texts.erase(m_texts.begin() + static_cast<std::ptrdiff_t>(index));
  // A cached text that is still being accessed keeps its cache item and handle; CollectGarbage
  // frees both later. Otherwise they go at once.
  if (m_pMemCache && m_pMemCache->HaveCachedItem(h) && IsTextInUse(h)) {
    m_pending.insert(h);
  } else {
    if (m_pMemCache) m_pMemCache->RemoveCachedItem(h);
    m_handles.Remove(h);
  }
  delete text;
}

bool tcCorpus::RemoveTextByIndex(int index) {
  tcMutexLocker lock(m_lock);
  if (index < 0 || static_cast<size_t>(index) >= m_texts.size()) return false;
  RemoveTextAt(static_cast<size_t>(index));
  return true;
}

bool tcCorpus::RemoveTextByText(tcCorpusText* text) {
  tcMutexLocker lock(m_lock);
  auto it = std::find(m_texts.begin(), m_texts.end(), text);
  if (it == m_texts.end()) return false;
  RemoveTextAt(static_cast<size_t>(it - m_texts.begin()));
  return true;
}

int tcCorpus::GetNumTexts() {
  tcMutexLocker lock(m_lock);
  return static_cast<int>(m_texts.size());
}

tcCorpusText* tcCorpus::GetText(int index) {
  tcMutexLocker lock(m_lock);
  if (index < 0 || static_cast<size_t>(index) >= m_texts.size()) return nullptr;
  return m_texts[static_cast<size_t>(index)];
}

// Compares addresses only and never looks into the text, so a pointer to a text already removed is
// acceptable and gives -1.
int tcCorpus::GetTextIndex(const tcCorpusText* text) {
  tcMutexLocker lock(m_lock);
  auto it = std::find(m_texts.begin(), m_texts.end(), text);
  return it == m_texts.end() ? -1 : static_cast<int>(it - m_texts.begin());
}

tcCorpusText* tcCorpus::GetTextByTextHandle(tTEXT_HANDLE handle) {
  tcMutexLocker lock(m_lock);
  // A pending handle is still registered although its text has been deleted. Without this test the
  // lookup would return a dangling pointer.
  if (handle == 0 || m_pending.count(handle)) return nullptr;
  return m_handles.Find(handle);
}

bool tcCorpus::IsHandlePending(tTEXT_HANDLE handle) {
  tcMutexLocker lock(m_lock);
  return m_pending.count(handle) != 0;
}

bool tcCorpus::IsTextInUse(tTEXT_HANDLE handle) {
  tcMutexLocker lock(m_lock);
  auto it = m_access.find(handle);
  return it != m_access.end() && it->second > 0;
}

int tcCorpus::GetAccessCount(tTEXT_HANDLE handle) {
  tcMutexLocker lock(m_lock);
  auto it = m_access.find(handle);
  return it == m_access.end() ? 0 : static_cast<int>(it->second);
}

// ---------------------------------------------------------------------------
// The block
// ---------------------------------------------------------------------------

int tcCorpus::GetBlockNumber() const {
  // A corpus without a section, or with one that has no index, uses block number 0.
  if (!m_pSection) return 0;
  const int i = m_pSection->FindOurIndex();
  return i < 0 ? 0 : i;
}

// Sections may come in any order, each as a name, a record count and the records. If the data
// breaks off, what was read until then is kept and the sort order is still completed at the end.
void tcCorpus::ReadBlocks(wxInputStream& in) {
  tcMutexLocker lock(m_lock);
  std::wstring s;
  if (!Str_ReadString(in, s) || s != kBegin) return;
  while (Str_ReadString(in, s) && s != kEnd) {
    int32_t n = 0;
    if (!Str_ReadCount(in, n, 4, 10000000)) break;
    bool truncated = false;
    if (s == kFiles) {
      for (int32_t i = 0; i < n && !truncated; ++i) {
        std::wstring f[4];
        for (auto& x : f)
          if (!Str_ReadString(in, x)) truncated = true;
        if (truncated) break;
        // A record may consist of three strings only, with the marker in fourth place. It is
        // already complete then; reading on to a marker would swallow the next record.
        if (f[3] == kEndSection) {
          AddText(f[0], f[1], f[2]);
          continue;
        }
        // Strings behind the known four are not interpreted, only kept and written back in the
        // same place, so saving doesn't lose them.
        std::vector<std::wstring> kept;
        truncated = !ReadToEndSection(in, kept);
        tcCorpusText* t = AddText(f[0], f[1], f[2], f[3] == L"1");
        if (t) t->m_asKept = kept;
      }
    } else if (s == kSortOrders) {
      // The saved order replaces the defaults set by the constructor instead of being added behind
      // them. Repeated keys are dropped.
      m_aSortOrders.clear();
      m_asSortKept.clear();
      for (int32_t i = 0; i < n && !truncated; ++i) {
        int32_t key = 0;
        if (!Str_ReadInt32(in, key)) {
          truncated = true;
          break;
        }
        if (std::find(m_aSortOrders.begin(), m_aSortOrders.end(), key) == m_aSortOrders.end())
          m_aSortOrders.push_back(key);
        truncated = !ReadToEndSection(in, m_asSortKept);
      }
    } else {
      for (int32_t i = 0; i < n && !truncated; ++i) {
        std::vector<std::wstring> strings;
        truncated = !ReadToEndSection(in, strings);
        if (truncated) break;
        if (s == kCorpusIDSection) {
          if (!strings.empty()) m_sCorpusID = strings[0];
        } else {
          // A section with an unknown name is stored record by record under that name, so
          // WriteBlockData can put it back.
          m_kept.emplace_back(s, strings);
        }
      }
    }
    if (truncated) break;
  }
  AppendMissingSortKeys();
}

// Must mirror ReadBlocks: each count has to equal the number of records that follow, and each
// record has to end with the marker, or the reader loses its place.
std::vector<uint8_t> tcCorpus::WriteBlockData() {
  tcMutexLocker lock(m_lock);
  wxMemoryOutputStream out;
  Str_WriteString(out, kBegin);
  Str_WriteString(out, kFiles);
  Str_WriteInt32(out, static_cast<int32_t>(m_texts.size()));
  for (tcCorpusText* t : m_texts) {
    Str_WriteString(out, t->m_sFilePath);
    Str_WriteString(out, t->m_sName);
    Str_WriteString(out, t->m_sLegacyPassword);  // passwords themselves are never written
    Str_WriteString(out, t->m_bRightToLeft ? L"1" : L"0");
    for (const std::wstring& k : t->m_asKept) Str_WriteString(out, k);
    Str_WriteString(out, kEndSection);
  }
  Str_WriteString(out, kSortOrders);
  Str_WriteInt32(out, static_cast<int32_t>(m_aSortOrders.size()));
  for (size_t i = 0; i < m_aSortOrders.size(); ++i) {
    Str_WriteInt32(out, m_aSortOrders[i]);
    // The kept strings were read after the keys; they all go after the first.
    if (i == 0)
      for (const std::wstring& k : m_asSortKept) Str_WriteString(out, k);
    Str_WriteString(out, kEndSection);
  }
  // Neighbouring records of the same name are joined into one section again. Entries named A, A, B
  // give section A with count 2 and section B with count 1.
  for (size_t i = 0; i < m_kept.size();) {
    size_t j = i;
    while (j < m_kept.size() && m_kept[j].first == m_kept[i].first) ++j;
    Str_WriteString(out, m_kept[i].first);
    Str_WriteInt32(out, static_cast<int32_t>(j - i));
    for (size_t k = i; k < j; ++k) {
      for (const std::wstring& x : m_kept[k].second) Str_WriteString(out, x);
      Str_WriteString(out, kEndSection);
    }
    i = j;
  }
  // A corpus that never needed a credential key has no ID and writes no such section.
  if (!m_sCorpusID.empty()) {
    Str_WriteString(out, kCorpusIDSection);
    Str_WriteInt32(out, 1);
    Str_WriteString(out, m_sCorpusID);
    Str_WriteString(out, kEndSection);
  }
  Str_WriteString(out, kEnd);
  std::vector<uint8_t> bytes(out.GetSize());
  if (!bytes.empty()) out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

void tcCorpus::WriteBlocks() {
  if (!m_pDoc) return;
  const std::vector<uint8_t> bytes = WriteBlockData();
  m_pDoc->SetBlock(tGUIDFromString(kCorpusBlockGUID), GetBlockNumber(), kCorpusBlockName, bytes.data(),
                   bytes.size());
}

void tcCorpus::ReadFromDocument() {
  if (!m_pDoc) return;
  const tcBlock* block = m_pDoc->GetBlockByID(tGUIDFromString(kCorpusBlockGUID), GetBlockNumber());
  if (!block || !block->GetSize()) return;
  // The stream reads the block's bytes in place without copying them, so the block must not be
  // replaced until ReadBlocks returns.
  wxMemoryInputStream in(block->GetData(), block->GetSize());
  ReadBlocks(in);
}

// ---------------------------------------------------------------------------
// Result order
// ---------------------------------------------------------------------------

bool tcCorpus::CompareResults(const tsCorpusResult& a, const tsCorpusResult& b, const std::vector<int>& keys) const {
  // Declared outside the loop because va and vb may point into them after the lambda has returned.
  // Each side needs its own, or the second word would overwrite the first.
  std::wstring ta, tb;  // words taken from contexts that carry none
  // The first key whose values differ decides: true when a's value is the greater, false when it
  // is the smaller.
  for (int key : keys) {
    const std::wstring* va = nullptr;
    const std::wstring* vb = nullptr;
    if (key == 0) {
      va = &a.sKeyword;
      vb = &b.sKeyword;
    } else if (key >= 1 && key <= 8) {
      const size_t k = static_cast<size_t>(key - 1);
      auto word = [&](const tsCorpusResult& r, std::wstring& scratch) -> const std::wstring* {
        // Eight ready-made words are used directly; otherwise the word is cut from the context.
        // Key 2 means asWords[1], or the second word from the end of sLeft; key 6 means
        // asWords[5], or the second word of sRight.
        if (r.asWords.size() == 8) return &r.asWords[k];
        scratch = key <= 4 ? tGetNthWordFromEnd(r.sLeft, key) : tGetNthWord(r.sRight, key - 4);
        return &scratch;
      };
      va = word(a, ta);
      vb = word(b, tb);
    } else if (key == 9) {
      va = &a.sFilePath;
      vb = &b.sFilePath;
    } else {
      // ReadBlocks accepts any integer as a key, so unknown ones can arrive from a document. They
      // are reported and passed over, and the next key decides.
      tSOFTASSERT(false, L"sort key outside 0..9");
      continue;
    }
    // The section's own comparison applies its language's rules; the plain one serves corpora
    // without a section.
    const int c = m_pSection ? m_pSection->CmpLemmaSignsSS(*va, *vb) : CompareNoCase(*va, *vb);
    if (c > 0) return true;
    if (c < 0) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Upkeep
// ---------------------------------------------------------------------------

void tcCorpus::OnIdle() { CollectGarbage(); }

void tcCorpus::CollectGarbage() {
  CollectCancelled();
  tcMutexLocker lock(m_lock);
  if (!m_pMemCache || m_pending.empty()) return;
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    const tTEXT_HANDLE h = *it;
    if (tSOFTASSERT(h != 0, L"idHandle!=0")) break;
    // The same test as in RemoveTextAt: a handle stays pending only while its item is cached and
    // in use. It is looked at again on the next idle call.
    if (m_pMemCache->HaveCachedItem(h) && IsTextInUse(h)) {
      ++it;
      continue;
    }
    m_pMemCache->RemoveCachedItem(h);
    m_handles.Remove(h);
    kwLog(L"Corpus: released pending handle %llu", static_cast<unsigned long long>(h));
    it = m_pending.erase(it);
  }
  kwLog(L"Corpus: pending handles checked");
}

void tcCorpus::Destroy() {
  // The destructor calls this as well, so an earlier explicit call must turn the second one into a
  // no-op.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  kwLog(L"tcCorpus::Destroy");
  kwLogIndentInc();
  // Searches are stopped and cleared first and the texts deleted last, so that the searches are
  // gone before the texts are.
  if (m_pCurrentSearch) {
    kwLog(L"Destroy:StopCurrentSearch (%p)", static_cast<void*>(m_pCurrentSearch));
    m_pCurrentSearch->Stop();
  }
  kwLog(L"Destroy:ClearSearches");
  ClearSearches();
  kwLog(L"Destroy:GC");
  CollectGarbage();
  if (!m_cancelled.empty()) {
    kwLog(L"Destroy:ClearCancelled(%d)", static_cast<int>(m_cancelled.size()));
    // Gives cancelled searches up to 50 times 20 ms, one second in all, to finish. CollectGarbage
    // is what takes them off the list, so it has to run in each round.
    for (int i = 0; i < 50 && !m_cancelled.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      CollectGarbage();
    }
    if (!m_cancelled.empty()) {
      kwLogError(L"Destroy:WARNING: One or more corpus search threads failed to close on their own. This is "
                 L"probably not usually harmful.");
      for (tcCorpusSearch* s : m_cancelled) {
        kwLog(L"Destroy:ForceDeleteCancelled(%p)", static_cast<void*>(s));
        delete s;
      }
      m_cancelled.clear();
    }
  }
  m_searchByID.clear();
  {
    tcMutexLocker lock(m_lock);
    // Each text leaves through RemoveTextAt, so listeners still connected get a removal signal for
    // every one. The access counts are cleared only afterwards, since RemoveTextAt consults them.
    kwLog(L"Destroy:RemoveTexts(%d)", static_cast<int>(m_texts.size()));
    while (!m_texts.empty()) RemoveTextAt(0);
    m_access.clear();
  }
  kwLogIndentDec();
}
