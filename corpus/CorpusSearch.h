#pragma once
// Concordance search: every match of a query in the texts of a corpus, each
// kept as a line of context around the keyword, in the corpus's sort order.
// Each search runs on a worker thread of its own; the worker shares with the
// GUI thread only values that have a lock of their own.
#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corpus/Corpus.h"
#include "corpus/CorpusOptions.h"

class tcNode;
class tcCorpusTextReader;

// One concordance line.
struct tsCorpusResult {
  std::wstring sLeft;
  std::wstring sKeyword;
  std::wstring sRight;
  int32_t nOffset = -1;   // where the keyword began in the context cut from the text
  int32_t nLength = -1;
  tTEXT_HANDLE idText = 0;
  int32_t nArrival = 0;   // results held when this one arrived
  bool bRightToLeft = false;
  std::wstring sFilePath;
  // The values of the sort keys 1..8 (words around the keyword), taken from
  // the contexts once; empty until tFillCorpusSortWords.
  std::vector<std::wstring> asWords;
};

// Fills a result's sort words from its contexts.
void tFillCorpusSortWords(tsCorpusResult& r);


class tcCorpusSearchThread {
 public:
  tcCorpusSearchThread(tcCorpus* corpus, const std::wstring& query, tcNode* entry,
                      const tsCorpusSearchOptions& options);
  ~tcCorpusSearchThread();  // waits for the thread
  tcCorpusSearchThread(const tcCorpusSearchThread&) = delete;
  tcCorpusSearchThread& operator=(const tcCorpusSearchThread&) = delete;

  void Run();
  void Wait();
  bool IsAlive() const { return m_bStarted && !m_bFinished; }
  bool IsRunning() const { return IsAlive(); }
  bool IsFinished() const { return m_bFinished; }

  // The check run before each text and while a text is scanned: true when
  // the worker must end. Waits while paused.
  bool TestDestroy();
  // Keeps a match; false when the maximum number of results is reached.
  bool AddResult(const std::wstring& context, int offset, int length, tTEXT_HANDLE handle,
                 const std::wstring& filePath, bool rightToLeft);
  void InsertResult(tsCorpusResult* result);
  // Replaces the sort keys and re-inserts every result.
  void ResortResults(const std::vector<int>& keys);

  void SetCancel() { m_bCancel = true; }
  bool IsCancelled() const { return m_bCancel; }
  void SetPaused(bool paused) { m_bPaused = paused; }
  bool IsPaused() const { return m_bPaused; }

  const std::wstring& GetQuery() const { return m_sQuery; }  // fixed for the thread's life
  const tcNode* GetEntry() const { return m_pEntry; }
  bool IsCaseSensitive() const { return m_bCaseSensitive; }
  bool IsWholeWord() const { return m_bWholeWord; }

  int GetNumResults();
  bool GetResult(int n, tsCorpusResult& out);
  std::vector<std::wstring> TakeErrors();
  std::vector<std::wstring> GetErrors();
  bool TakeResultsChanged();
  void SetResultsChanged();
  int GetTotal() const { return m_nTotal; }
  int GetProgress() const { return m_nProgress; }
  int GetMatchCount() const { return m_nMatchCount; }

  std::mutex& ResultsLock() { return m_resultsLock; }
  const std::deque<tsCorpusResult*>& ResultsUnlocked() const { return m_results; }

 private:
  void Entry();
  // Scans one opened text; false when the worker must end.
  bool ScanText(tcCorpusTextReader& reader, const class tcCorpusMatcher& matcher, int textIndex);
  bool RecordMatch(const std::wstring& buf, size_t end, size_t m, size_t len, const tcCorpusTextReader& reader);
  void AddError(const std::wstring& e);

  tcCorpus* m_pCorpus;
  std::wstring m_sQuery;
  tcNode* m_pEntry;
  bool m_bCaseSensitive;
  bool m_bWholeWord;
  int m_nSampleStep;
  int m_nMaxResults;

  std::mutex m_resultsLock;
  std::deque<tsCorpusResult*> m_results;
  std::vector<int> m_aSortKeys;  // this search's own copy, under the results lock

  std::mutex m_errorsLock;
  std::list<std::wstring> m_errors;

  std::atomic<bool> m_bChanged{false};
  std::atomic<int> m_nTotal{0};
  std::atomic<int> m_nProgress{0};
  std::atomic<int> m_nMatchCount{0};
  std::atomic<bool> m_bCancel{false};
  std::atomic<bool> m_bPaused{false};
  std::atomic<bool> m_bStarted{false};
  std::atomic<bool> m_bFinished{false};
  std::thread m_thread;
};

// The process-wide notice that a search is about to be deleted.
tcSignal<tcCorpusSearch*>& tCorpusSearchPreDelete();

class tcCorpusSearch {
 public:
  // entry: a copy the search owns (handed to its worker), or null.
  tcCorpusSearch(tcCorpus* corpus, const std::wstring& query, tcNode* entry, const tsCorpusSearchOptions& options);
  ~tcCorpusSearch();
  tcCorpusSearch(const tcCorpusSearch&) = delete;
  tcCorpusSearch& operator=(const tcCorpusSearch&) = delete;

  void Start();  // starts, or resumes when paused
  void Stop();   // pauses
  void Cancel();
  void Resort();

  tcCorpusSearchThread* GetWorker() const { return m_pWorker; }
  const std::wstring& GetQuery() const { return m_sQuery; }
  const tsCorpusSearchOptions& GetOptions() const { return m_options; }
  // True when this search answers the query, entry and flags.
  bool Matches(const std::wstring& query, const tcNode* entry, const tsCorpusSearchOptions& options) const;

  // The results table: 4 columns (left context, keyword, right context,
  // file path); a right-to-left result has its contexts swapped and each cell in a
  // right-to-left isolate (tRightToLeftIsolated).
  int GetNumberRows();
  static int GetNumberCols() { return 4; }
  std::wstring GetValue(int row, int col);

 private:
  tcCorpusSearchThread* m_pWorker = nullptr;
  tcNode* m_pEntry;
  std::wstring m_sQuery;
  tsCorpusSearchOptions m_options;
  tcCorpus* m_pCorpus;
};

// Finds the next match of a search's pattern in buf[from, end): a whole
// match at M of length O, a possible match at M cut by the end (only when
// partial matches are asked for: more text may follow), or none.
class tcCorpusMatcher {
 public:
  enum teFound { kNone, kFull, kPartial };
  virtual ~tcCorpusMatcher();
  virtual teFound Find(const std::wstring& buf, size_t from, size_t end, bool partial, size_t& M,
                       size_t& O) const = 0;
  // Called when the text searched changes other than by growing at its end.
  virtual void Reset() const {}
};
// The matcher of a query: a plain word or phrase is scanned for directly,
// anything else is compiled as a regular expression (null, with error, when
// it does not compile).
tcCorpusMatcher* tMakeCorpusMatcher(const std::wstring& query, const std::wstring& posAlternatives, bool wholeWord,
                                    bool caseSensitive, std::wstring& error);

// The pattern a search compiles for a query: the part-of-speech
// alternatives follow the query, word boundaries go around it when whole
// words are asked for, and each unescaped "." outside a bracket expression
// stands for one character that is neither white space nor punctuation.
std::wstring tBuildCorpusPattern(const std::wstring& query, const std::wstring& posAlternatives, bool wholeWord);
