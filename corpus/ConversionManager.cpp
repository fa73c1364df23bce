#include "corpus/ConversionManager.h"

#include <sys/stat.h>
#include <wx/filename.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "common/Reporters.h"
#include "corpus/TextExtraction.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Guid.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/Converters.h"

namespace {

// The e-book converter, looked for once per process.
tcConverterCalibre* g_pCalibre = nullptr;

std::string Escape(const std::wstring& s) {
  std::string out;
  for (char c : tToUTF8(s)) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '|')
      out += "\\p";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::wstring Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char n = s[++i];
    out += n == 'p' ? '|' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
  }
  return tFromUTF8(out);
}

bool IsEbookType(const std::wstring& mime) {
  return mime == L"application/x-mobipocket-ebook" || mime == L"application/x-chm" ||
         mime == L"application/epub+zip" || mime == L"application/x-fictionbook+xml";
}

}  // namespace

// ---------------------------------------------------------------------------
// The cache
// ---------------------------------------------------------------------------

std::wstring GetTextCacheFolder(tsTextCache& cache) {
  const std::wstring folder = tPathCombine(cache.sBaseFolder, L"__txtcache__");
  if (!cache.sBaseFolder.empty()) {
    wxFileName::Mkdir(cache.sBaseFolder, 0700, wxPATH_MKDIR_FULL);
    if (!tFolderExists(folder)) wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    chmod(tToUTF8(folder).c_str(), 0700);
  }
  return folder;
}

std::string tTextCacheLine(const std::wstring& key, const std::wstring& value) {
  return Escape(key) + "|" + Escape(value) + "\n";
}

bool tParseTextCacheLine(const std::string& line, std::wstring& key, std::wstring& value) {
  size_t bar = std::string::npos;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\') {
      ++i;
      continue;
    }
    if (line[i] == '|') {
      bar = i;
      break;
    }
  }
  if (bar == std::string::npos) return false;
  std::string rest = line.substr(bar + 1);
  // Older lines may carry further parts: only the second counts.
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '\\') {
      ++i;
      continue;
    }
    if (rest[i] == '|') {
      rest.resize(i);
      break;
    }
  }
  key = Unescape(line.substr(0, bar));
  value = Unescape(rest);
  return !key.empty() && !value.empty();
}

void LoadTextCache(tsTextCache& cache, bool keepEntries) {
  if (!keepEntries) cache.entries.clear();
  std::ifstream in(tToUTF8(tPathCombine(GetTextCacheFolder(cache), L"Cache.dat")), std::ios::binary);
  if (!in) return;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::wstring key, value;
    if (tParseTextCacheLine(line, key, value) && tFileExists(value)) cache.entries[key] = value;
  }
}

bool SaveTextCache(tsTextCache& cache, bool mergeFileFirst) {
  if (mergeFileFirst) LoadTextCache(cache, true);
  std::string text;
  for (const auto& kv : cache.entries) text += tTextCacheLine(kv.first, kv.second);
  std::wstring error;
  if (!tWriteFileAtomically(tPathCombine(GetTextCacheFolder(cache), L"Cache.dat"), text, error, 0600)) {
    kwLog(L"CONVERT: could not write the cache index: %ls", error.c_str());
    return false;
  }
  return true;
}

std::wstring tTextCacheFileName(const std::wstring& guidText, const std::wstring& sourcePath) {
  const size_t slash = sourcePath.find_last_of(L'/');
  std::wstring name = slash == std::wstring::npos ? sourcePath : sourcePath.substr(slash + 1);
  const size_t budget = 255 - 4 - tToUTF8(guidText).size() - 1;
  // Cut whole characters until the name fits.
  while (!name.empty() && tToUTF8(name).size() > budget) name.pop_back();
  return guidText + L"_" + name + L".txt";
}

std::wstring tTextCacheKey(const std::wstring& path) {
  wxFileName fn(path);
  fn.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE, g_AppFolders.sAppPath);
  return fn.GetFullPath().ToStdWstring();
}

bool tNeedsExternalConverter(const std::wstring& mime) {
  return mime == L"application/pdf" || IsEbookType(mime) || mime == L"application/vnd.oasis.opendocument.text";
}

// ---------------------------------------------------------------------------
// A conversion
// ---------------------------------------------------------------------------

bool tcWorkConvertFile::DoWork() {
  kwLog(L"tcWorkConvertFile::DoWork");
  const std::wstring& m = m_sMIMEType;
  bool ok = false;
  if (m == L"text/html")
    ok = tHTMLToText(m_sSource, m_sOutput);
  else if (m == L"application/msword" || m == L"application/rtf" ||
           m == L"application/vnd.openxmlformats-officedocument.wordprocessingml.document" ||
           m == L"application/vnd.oasis.opendocument.text")
    ok = tWordToText(m_sSource, m_sOutput, 0);
  else if (m == L"application/pdf")
    ok = tPDFConverterPresent() && tPDFToText(m_sSource, m_sOutput);
  else if (m == L"application/x-subrip")
    ok = tSRTToText(m_sSource, m_sOutput);
  if (!ok && g_pCalibre) {
    if (m == L"application/x-mobipocket-ebook")
      ok = g_pCalibre->MobiToText(m_sSource, m_sOutput);
    else if (m == L"application/x-chm")
      ok = g_pCalibre->CHMToText(m_sSource, m_sOutput);
    else if (m == L"application/epub+zip")
      ok = g_pCalibre->EPUBToText(m_sSource, m_sOutput);
    else if (m == L"application/x-fictionbook+xml")
      ok = g_pCalibre->FB2ToText(m_sSource, m_sOutput);
  }
  m_bSucceeded = ok;
  if (!ok) {
    kwLog(L"tcWorkConvertFile: Failed to convert file (%ls)", m.c_str());
    tRmFile(m_sOutput);  // no half-written copy stays behind
  }
  return true;
}

// ---------------------------------------------------------------------------
// The manager
// ---------------------------------------------------------------------------

tcCorpusManager::~tcCorpusManager() {
  if (m_pCorpus) Done();
  for (tcWorkConvertFile* j : m_finished) delete j;
}

void tcCorpusManager::Init(tcCorpus* corpus, bool startQueue, const std::wstring& cacheBase) {
  kwLog(L"tcCorpusManager::Init");
  if (startQueue) {
    if (tSOFTASSERT(m_pQueue == nullptr, L"m_pConversionQueue==NULL")) return;
    m_pCache = std::make_unique<tsTextCache>();
    m_pCache->sBaseFolder = cacheBase;
    LoadTextCache(*m_pCache, false);
    m_pQueue = std::make_unique<tcWorkQueue>();
    m_pQueue->Start(1, 0);
  }
  m_pCorpus = corpus;
  m_hAdded = corpus->sigTextAdded.Connect([this](tTEXT_HANDLE h) { OnSigTextAdded(h); });
  m_hChanged = corpus->sigTextChanged.Connect([this](uint32_t a, uint32_t b) { OnSigTextChanged(a, b); });
  m_hRemoved = corpus->sigTextRemoved.Connect([this](tTEXT_HANDLE h) { OnSigTextRemove(h); });
}

void tcCorpusManager::Done() {
  kwLog(L"tcCorpusManager::Done");
  if (tSOFTASSERT(m_pCorpus != nullptr, L"m_pCorpus!=NULL")) return;
  m_pCorpus->sigTextAdded.Disconnect(m_hAdded);
  m_pCorpus->sigTextChanged.Disconnect(m_hChanged);
  m_pCorpus->sigTextRemoved.Disconnect(m_hRemoved);
  if (m_pCache) SaveTextCache(*m_pCache, true);
  if (m_pQueue) {
    // Jobs not started are dropped; a running one finishes.
    for (tcWork* w : m_pQueue->TakePending()) delete w;
  }
  m_pQueue.reset();
  m_pCache.reset();
  m_pCorpus = nullptr;
  m_nQueued = 0;
}

bool tcCorpusManager::IsBusy() const { return m_nQueued > 0 || !m_finished.empty(); }

void tcCorpusManager::OnSigTextAdded(tTEXT_HANDLE handle) {
  kwLog(L"tcCorpusManager::OnSigTextAdded");
  tcCorpusText* text = m_pCorpus ? m_pCorpus->GetTextByTextHandle(handle) : nullptr;
  if (!text || !m_pQueue || !m_pCache || !text->NeedsConversion()) return;
  const std::wstring mime = text->GetMIMEType();
  const std::wstring key = tTextCacheKey(text->GetFilePath());
  auto it = m_pCache->entries.find(key);
  if (it == m_pCache->entries.end()) it = m_pCache->entries.emplace(key, std::wstring()).first;
  if (!it->second.empty()) {
    if (tFileExists(it->second)) {
      text->SetConvertedPath(it->second);
      return;
    }
    it->second.clear();
  }
  // A missing converter is told once for the texts added before the next
  // poll (one run of conversions): every document, and every run after the
  // user added texts again, is told anew.
  auto untold = [this](const wchar_t* text) {
    if (std::find(m_aUntold.begin(), m_aUntold.end(), text) == m_aUntold.end()) m_aUntold.push_back(text);
  };
  if (mime == L"application/pdf" && !tPDFConverterPresent()) {
    untold(L"PDF converter not present. For PDF support, please install the poppler-utils package (pdftotext).");
    return;
  }
  if ((IsEbookType(mime) && !g_pCalibre)) {
    untold(L"Converter not present. Please first install : https://calibre-ebook.com/");
    return;
  }
  const std::wstring output =
      tPathCombine(GetTextCacheFolder(*m_pCache), tTextCacheFileName(tGUIDToString(tCreateGUID()), key));
  kwLog(L"ConversionJobAdd:%ls | %ls => %ls", text->GetFilePath().c_str(), key.c_str(), output.c_str());
  auto* job = new tcWorkConvertFile;
  job->m_idText = handle;
  job->m_sSource = key;
  job->m_sOutput = output;
  job->m_sMIMEType = mime;
  // Every conversion, outside programs included, runs on the worker: the
  // signal comes with the corpus lock held.
  ++m_nQueued;
  m_pQueue->EnqueueWork(job);
}

void tcCorpusManager::ProcessConversionResults() {
  if (!m_pCorpus || !m_pQueue) return;
  // A text that is left out of the searches is told to the user, in one
  // message once the corpus lock is let go; the log has each line at once.
  tcLostWorkWarnings told(nullptr);
  const tcLostWorkWarnings::tcHold hold(told);
  {
    tcMutexLocker lock(m_pCorpus->GetLock());
    for (const std::wstring& text : m_aUntold) told.Warn(text);
    m_aUntold.clear();
  }
  while (tcWork* w = m_pQueue->PopResult()) {
    --m_nQueued;
    m_finished.push_back(static_cast<tcWorkConvertFile*>(w));
  }
  std::vector<tcWorkConvertFile*> retry;
  while (!m_finished.empty()) {
    tcWorkConvertFile* job = m_finished.front();
    m_finished.pop_front();
    kwLog(L"Process finished text conversion [%ls,%ls]", job->m_bSucceeded ? L"success" : L"error",
          job->m_sSource.c_str());
    tcMutexLocker lock(m_pCorpus->GetLock());
    tcCorpusText* text = m_pCorpus->GetTextByTextHandle(job->m_idText);
    if (job->m_bSucceeded) {
      ProcessConvertedFile(*job, text);
      delete job;
      continue;
    }
    kwLogError(L"CONVERT: [Retry %d] Failed to convert file: %ls", job->m_nRetries, job->m_sSource.c_str());
    ++job->m_nRetries;
    if (job->m_nRetries <= 3) {
      kwLog(L"CONVERT: Retrying (%ls)", job->m_sSource.c_str());
      retry.push_back(job);
    } else {
      kwLog(L"CONVERT: Giving up (%ls)", job->m_sSource.c_str());
      // The text has no plain copy to search: the user is told, not only
      // the log.
      told.Warn(loc::TrFill("CORPUS_TEXT_NOT_CONVERTED", {job->m_sSource}));
      delete job;
    }
  }
  for (size_t i = 0; i < retry.size(); ++i) {
    kwLog(L"CONVERT: Re-enqueue for retry [%d/%d ; retry %d, file %ls]", static_cast<int>(i + 1),
          static_cast<int>(retry.size()), retry[i]->m_nRetries, retry[i]->m_sSource.c_str());
    retry[i]->m_bSucceeded = false;
    ++m_nQueued;
    m_pQueue->EnqueueWork(retry[i]);
  }
}

void tcCorpusManager::ProcessConvertedFile(tcWorkConvertFile& job, tcCorpusText* text) {
  if (!m_pCache) return;
  if (!text) {
    kwLogError(L"CONVERT: Failed to convert file, text is no longer present, so deleting job: %ls",
               job.m_sSource.c_str());
    return;
  }
  kwLog(L"CONVERT: SUCCESS: Adding cache entry for: %ls (%ls)", job.m_sSource.c_str(), job.m_sOutput.c_str());
  m_pCache->entries[job.m_sSource] = job.m_sOutput;
  text->SetConvertedPath(job.m_sOutput);
  sigTextConverted.Emit(text);
}

// ---------------------------------------------------------------------------
// Process-wide converters
// ---------------------------------------------------------------------------

void tConvertersInit() {
  kwLog(L"tConvertersInit");
  g_pCalibre = new tcConverterCalibre;
  if (!g_pCalibre->InitConverterCalibre()) {
    delete g_pCalibre;
    g_pCalibre = nullptr;
  }
}

void tConvertersDone() {
  kwLog(L"tConvertersDone");
  delete g_pCalibre;
  g_pCalibre = nullptr;
}

tcConverterCalibre* tGetEbookConverter() { return g_pCalibre; }
