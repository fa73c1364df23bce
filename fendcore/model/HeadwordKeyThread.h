#pragma once
// Whole sort keys of many headwords made on a thread of their own while the
// caller goes on: an importer that keys each entry as it closes hands the
// entry's headword text over and keeps building the tree; the keys, made in
// the order the headwords came, are taken once the import ends. The keys
// are those tcLanguage::AppendEntrySortKey makes (the collation of the
// language given), byte for byte, and so are the headwords kept as UTF-8.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The keys of the headwords handed over, by the number each was handed with
// (numbers rising; numbers skipped have an empty key and headword).
struct tsHeadwordKeys {
  // What is known of a number's headword.
  enum : uint8_t { kNone = 0, kKeyed = 1, kEmpty = 2, kKept = 4 };
  std::string keys;                   // key of number k: [keyEnds[k-1], keyEnds[k]) (from 0 for k = 0)
  std::vector<uint32_t> keyEnds;      // up to the last number handed over
  std::string headwords;              // the kKept headwords as UTF-8, likewise
  std::vector<uint32_t> headwordEnds;
  std::vector<uint8_t> flags;         // per number: kKeyed, with kEmpty (no headword) or kKept
};

class tcHeadwordKeyThread {
 public:
  // Headwords handed over in one batch, so the thread wakes for many: the
  // first batch kFirstBatch, each after it an eighth of those handed over
  // before, at least kFirstBatch and at most kPerBatch. The thread starts
  // early in an import of a few thousand entries and keeps up with it, so
  // what is left for Finish to wait for is a small batch, not up to
  // kPerBatch headwords made after the parse.
  static constexpr size_t kFirstBatch = 256;
  static constexpr size_t kPerBatch = 4096;
  // The keys stop being made (Finish says false) once the keys or the
  // headwords pass this size: their ends are 32-bit.
  static constexpr size_t kMostBytes = UINT32_MAX / 2;

  // Keys by the collation of language (the section's xml:lang as
  // tGetXMLLang gives it). The thread starts with the first batch.
  explicit tcHeadwordKeyThread(std::wstring language);
  // Stops the thread, making no more keys.
  ~tcHeadwordKeyThread();
  tcHeadwordKeyThread(const tcHeadwordKeyThread&) = delete;
  tcHeadwordKeyThread& operator=(const tcHeadwordKeyThread&) = delete;

  // The headword numbered number (above every number before): the caller
  // appends its text to the buffer Text returns, then calls Add.
  std::wstring& Text(uint32_t number);
  void Add();
  // Waits for the keys of every headword handed over and moves them into
  // out (fewer than a batch are made on the calling thread, no thread
  // started). False (out empty) when they passed kMostBytes or could not
  // be made.
  bool Finish(tsHeadwordKeys& out);

 private:
  struct tsBatch {
    std::vector<uint32_t> numbers;
    std::vector<uint32_t> ends;  // of each text in text
    std::wstring text;
  };
  void Hand();
  void Run();
  void Make(tsBatch& batch);

  const std::wstring m_sLanguage;
  std::unique_ptr<tsBatch> m_pFilling;
  uint32_t m_nNumber = 0;
  size_t m_nHanded = 0;  // headwords handed over in batches so far
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<std::unique_ptr<tsBatch>> m_Queue;  // under m_mutex
  std::vector<std::unique_ptr<tsBatch>> m_Free;  // under m_mutex
  bool m_bStop = false;                          // under m_mutex
  std::thread m_Thread;
  bool m_bInline = false;  // no thread could be made: batches are made by the caller
  // The thread's own, until Finish.
  tsHeadwordKeys m_Keys;
  bool m_bFailed = false;
  std::wstring m_sOne;  // one headword's text
};
