#include "corpus/TextAccess.h"

#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include "corpus/TextCrypt.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/MemoryCache.h"

namespace {
const wchar_t* const kEncryptedMIME = L"application/x-sarvio-encrypted";

// The encoding of a plain text without an encoding name: what the text-file
// reader detects (byte-order mark, else UTF-8 when valid, else Latin-1).
int DetectEncoding(const std::wstring& path, int fallback) {
  int enc = fallback;
  FILE* f = tOpenTextFile(path, enc, fallback);
  if (!f) return fallback;
  tCloseTextFile(f);
  return enc;
}
}  // namespace

// ---------------------------------------------------------------------------
// tcTextAccess
// ---------------------------------------------------------------------------

tcTextAccess::~tcTextAccess() { AccessFinished(); }

void tcTextAccess::RequestAccess(tcCorpus* corpus, tcCorpusText* text) {
  if (tSOFTASSERT(m_pCorpus == nullptr, L"m_pCorpus==NULL")) return;
  if (!corpus || !text || text->GetHandle() == 0) return;
  tcMutexLocker lock(corpus->m_lock);
  for (tcCorpusText* t : corpus->m_texts) {
    if (t->GetHandle() != text->GetHandle()) continue;
    ++corpus->m_access[t->GetHandle()];
    m_pCorpus = corpus;
    m_idHandle = t->GetHandle();
    m_bGranted = true;
    return;
  }
}

void tcTextAccess::AccessFinished() {
  if (m_pCorpus && m_idHandle && m_bGranted) {
    tcMutexLocker lock(m_pCorpus->m_lock);
    auto it = m_pCorpus->m_access.find(m_idHandle);
    if (it != m_pCorpus->m_access.end()) {
      if (it->second < 2)
        m_pCorpus->m_access.erase(it);
      else
        --it->second;
    }
  }
  m_pCorpus = nullptr;
  m_idHandle = 0;
  m_bGranted = false;
}

// ---------------------------------------------------------------------------
// tcCorpusTextReader
// ---------------------------------------------------------------------------

tcCorpusTextReader::tcCorpusTextReader() = default;

tcCorpusTextReader::~tcCorpusTextReader() { Cleanup(); }

void tcCorpusTextReader::Cleanup() {
  delete m_pTextStream;
  m_pTextStream = nullptr;
  delete m_pDecryptStream;
  m_pDecryptStream = nullptr;
  delete m_pFileStream;
  m_pFileStream = nullptr;
  delete m_pMemStream;
  m_pMemStream = nullptr;
  m_pCached.reset();
  m_access.AccessFinished();
  m_pCorpus = nullptr;
  m_bOpened = false;
  m_bRightToLeft = false;
  m_bFromCache = false;
  m_nEncoding = 30;
  m_idHandle = 0;
  m_sName.clear();
  m_sSpare.clear();
  m_sMIMEType.clear();
  m_sFilePath.clear();
  m_sPathRead.clear();
  m_sConvertedPath.clear();
  m_asErrors.clear();
}

bool tcCorpusTextReader::ReadLine(std::wstring& line) {
  line.clear();
  if (!m_pTextStream) return false;
  return m_pTextStream->GetLineW(line) || m_pTextStream->LastRead() != 0;
}

// ---------------------------------------------------------------------------
// GetTextAccess
// ---------------------------------------------------------------------------

namespace {

// What the reader needs of the text besides its record: whether its
// encoding is to be detected (a plain text without an encoding name),
// whether it is encrypted and with which password.
struct tsTextToOpen {
  bool detect = false;
  bool encrypted = false;
  std::wstring password;
};

// Under the corpus's lock: access to the text granted and its record
// taken into the reader, the path read (the converted copy of a text that
// needs one). False (access given back) when the text or its file is
// missing.
bool TakeTextRecord(tcCorpusTextReader& reader, tcCorpus* corpus, tTEXT_HANDLE handle, tsTextToOpen& open) {
  tcMutexLocker lock(corpus->GetLock());
  tcCorpusText* text = corpus->GetTextByTextHandle(handle);
  if (!text) return false;
  reader.m_access.RequestAccess(corpus, text);
  if (!reader.m_access.IsGranted()) return false;
  reader.m_pCorpus = corpus;
  reader.m_idHandle = handle;
  reader.m_bRightToLeft = text->IsRightToLeft();
  reader.m_nEncoding = tGetEncodingByName(text->GetEncodingName(), kwDEFAULT_ENCODING);
  reader.m_sMIMEType = text->GetMIMEType();
  reader.m_sFilePath = text->GetFilePath();
  reader.m_sName = text->GetName();
  reader.m_sSpare = text->GetSpare();
  if (text->NeedsConversion()) {
    const std::wstring conv = text->GetConvertedPath();
    if (conv.empty() || !tFileExists(conv)) {
      reader.m_access.AccessFinished();
      return false;
    }
    reader.m_nEncoding = kwENCODING_UTF8;
    reader.m_sConvertedPath = conv;
    reader.m_sPathRead = conv;
  } else {
    wxFileName fn(text->GetFilePath());
    fn.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE, g_AppFolders.sAppPath);
    reader.m_sPathRead = fn.GetFullPath().ToStdWstring();
  }
  open.detect = !text->NeedsConversion() && text->GetEncodingName().empty() && reader.m_sMIMEType != kEncryptedMIME;
  if (reader.m_sPathRead.empty() || !tFileExists(reader.m_sPathRead)) {
    reader.m_asErrors.push_back(tStrFormat(L"File does not exist: %ls", reader.m_sPathRead.c_str()));
    reader.m_access.AccessFinished();
    return false;
  }
  open.encrypted = reader.m_sMIMEType == kEncryptedMIME;
  if (open.encrypted) open.password = text->GetPassword();
  return true;
}

// Whether a file of the path would fit the cache: wide characters take up
// to 4 bytes in memory, so a file that grows that much must still fit.
bool FitsTheCache(const tcMemoryCache* cache, const std::wstring& path) {
  const int64_t size = tGetFileSize(path);
  const uint64_t usage = cache->GetMemoryUsage(), max = cache->GetMaxMemoryUsage();
  return usage < max && size >= 0 && size < kCorpusMaxCachedFileBytes && usage + static_cast<uint64_t>(size) * 4 < max;
}

// The reader's streams on the file: decrypted when it is encrypted, read
// as text in its encoding. False (access given back) when the file cannot
// be opened or the password is no key.
bool OpenTextStreams(tcCorpusTextReader& reader, const tsTextToOpen& open) {
  if (open.detect) reader.m_nEncoding = DetectEncoding(reader.m_sPathRead, kwDEFAULT_ENCODING);
  reader.m_pFileStream = new wxFFileInputStream(reader.m_sPathRead, wxT("rb"));
  if (!reader.m_pFileStream->IsOk()) {
    reader.m_asErrors.push_back(tStrFormat(L"Error opening file: %ls", reader.m_sPathRead.c_str()));
    delete reader.m_pFileStream;
    reader.m_pFileStream = nullptr;
    reader.m_access.AccessFinished();
    return false;
  }
  wxInputStream* source = reader.m_pFileStream;
  if (open.encrypted) {
    try {
      reader.m_pDecryptStream = new tcXTEAInputStream(*reader.m_pFileStream, open.password);
    } catch (const teInvalidKeyError&) {
      kwLog(L"teInvalidKeyError");
      kwLog(L"*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*!*! ERROR");
      delete reader.m_pFileStream;
      reader.m_pFileStream = nullptr;
      reader.m_access.AccessFinished();
      return false;
    }
    source = reader.m_pDecryptStream;
  }
  reader.m_pTextStream = new tcTextFileInputStream(*source, reader.m_nEncoding, -1);
  return true;
}

// The whole text read into the cache, kept as the search reads it: a
// blank, then the lines joined by blanks; the reader then reads the cached
// copy and its streams go.
void CacheWholeText(tcCorpusTextReader& reader, tcMemoryCache* cache, tTEXT_HANDLE handle) {
  try {
    auto data = std::make_shared<std::wstring>(L" ");
    std::wstring line;
    for (bool first = true; data->size() < kCorpusMaxCachedChars; first = false) {
      const bool got = reader.m_pTextStream->GetLineW(line);
      if (!got && reader.m_pTextStream->LastRead() == 0) break;
      if (!first) data->push_back(L' ');
      data->append(line);
    }
    cache->AddCachedItem(handle, *data, data->size() * sizeof(wchar_t), true);
    delete reader.m_pTextStream;
    reader.m_pTextStream = nullptr;
    delete reader.m_pDecryptStream;
    reader.m_pDecryptStream = nullptr;
    delete reader.m_pFileStream;
    reader.m_pFileStream = nullptr;
    reader.m_pCached = data;
    reader.m_bOpened = true;
  } catch (...) {
    kwLogError(L"GetTextAccess() exception error generating memcached version");
    reader.Cleanup();
  }
}

}  // namespace

void GetTextAccess(tcCorpusTextReader& reader, tcCorpus* corpus, tTEXT_HANDLE handle) {
  reader.Cleanup();
  if (!corpus || handle == 0) return;
  tsTextToOpen open;
  if (!TakeTextRecord(reader, corpus, handle, open)) return;
  tcMemoryCache* cache = corpus->GetMemoryCache();
  std::shared_ptr<const std::wstring> item = cache ? cache->GetCachedItem(handle) : nullptr;
  if (item) {
    reader.m_pCached = item;
    reader.m_bFromCache = true;
    reader.m_bOpened = true;
    return;
  }
  const bool buildCopy = cache && FitsTheCache(cache, reader.m_sPathRead);
  if (!OpenTextStreams(reader, open)) return;
  if (buildCopy) {
    CacheWholeText(reader, cache, handle);
    return;
  }
  reader.m_bOpened = true;
}
