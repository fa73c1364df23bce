#pragma once
// Plain-text copies of the corpus texts that are not plain text (HTML,
// word-processor documents, PDF, subtitles). Each document window has one
// manager; it listens to its corpus's text-added signal, takes a copy made
// earlier from the cache when there is one, and otherwise converts the file
// on its worker thread. The window's idle poll records finished copies and
// retries failed ones up to three times.
//
// The cache is the folder "__txtcache__" (mode 0700) under a base folder,
// with the index "Cache.dat" that all windows share: one line per source
// file, "source|copy", with "\" written "\\", "|" written "\p" and line
// breaks written "\n" and "\r" inside either part.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corpus/Corpus.h"
#include "fendcore/misc/Signal.h"
#include "fendcore/work/WorkQueue.h"

class tcConverterCalibre;

struct tsTextCache {
  std::wstring sBaseFolder;
  std::map<std::wstring, std::wstring> entries;  // source path -> copy ("" while none)
};

std::wstring GetTextCacheFolder(tsTextCache& cache);
void LoadTextCache(tsTextCache& cache, bool keepEntries);
bool SaveTextCache(tsTextCache& cache, bool mergeFileFirst);
// One index line and back.
std::string tTextCacheLine(const std::wstring& key, const std::wstring& value);
bool tParseTextCacheLine(const std::string& line, std::wstring& key, std::wstring& value);
// The copy's file name for a source: the GUID text, "_", the source's file
// name, cut so that the whole name with ".txt" fits 255 bytes.
std::wstring tTextCacheFileName(const std::wstring& guidText, const std::wstring& sourcePath);
// A source path as the cache keys it: absolute against the application
// folder, dots resolved.
std::wstring tTextCacheKey(const std::wstring& path);

// True for the types an outside program converts.
bool tNeedsExternalConverter(const std::wstring& mime);

// One conversion. DoWork always returns true; the outcome is in
// m_bSucceeded. A failed conversion leaves no output file.
class tcWorkConvertFile : public tcWork {
 public:
  bool DoWork() override;
  tTEXT_HANDLE m_idText = 0;
  bool m_bSucceeded = false;
  int32_t m_nRetries = 0;
  std::wstring m_sSource;
  std::wstring m_sOutput;
  std::wstring m_sMIMEType;
};

class tcCorpusManager {
 public:
  tcCorpusManager() = default;
  virtual ~tcCorpusManager();
  tcCorpusManager(const tcCorpusManager&) = delete;
  tcCorpusManager& operator=(const tcCorpusManager&) = delete;

  void Init(tcCorpus* corpus, bool startQueue, const std::wstring& cacheBase);
  void Done();
  // The idle poll: records finished jobs, retries failed ones.
  void ProcessConversionResults();
  void Poll() { ProcessConversionResults(); }
  void ProcessConvertedFile(tcWorkConvertFile& job, tcCorpusText* text);

  virtual void OnSigTextAdded(tTEXT_HANDLE handle);
  virtual void OnSigTextChanged(uint32_t, uint32_t) {}
  virtual void OnSigTextRemove(tTEXT_HANDLE) {}

  // True while jobs are queued, running or waiting for the poll.
  bool IsBusy() const;
  tsTextCache* GetCache() const { return m_pCache.get(); }

  tcSignal<tcCorpusText*> sigTextConverted;

 private:
  tcCorpus* m_pCorpus = nullptr;
  tSignalHandle m_hAdded = nullptr, m_hChanged = nullptr, m_hRemoved = nullptr;
  std::deque<tcWorkConvertFile*> m_finished;
  std::unique_ptr<tsTextCache> m_pCache;
  std::unique_ptr<tcWorkQueue> m_pQueue;
  int m_nQueued = 0;
  // Texts left unconverted for want of a converter, told at the next poll
  // (the text-added signal comes with the corpus lock held), each warning
  // once for the texts added until then.
  std::vector<std::wstring> m_aUntold;
};

// The process-wide e-book converter (absent on this system): start-up and
// exit of the application.
void tConvertersInit();
void tConvertersDone();
tcConverterCalibre* tGetEbookConverter();
