#pragma once
// The corpus of a document window: the text files attached to one section
// of the document, searched as a concordance (CorpusSearch.h). The list of
// texts and the order of the result sort keys travel in the document as one
// "Corpus tool" block per section.
//
// One recursive lock guards the corpus. Every public text operation takes it
// itself; Lock/Unlock only group several calls. The signals are raised with
// the lock held, on the thread that made the change (the GUI thread in
// practice); their slots may call back into the corpus.
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fendcore/base/Guid.h"
#include "fendcore/misc/Signal.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/work/Locks.h"

class tcDocument;
class tcLanguage;
class tcMemoryCache;
class tcNode;
class wxInputStream;
class tcCorpus;
class tcCorpusSearch;
struct tsCorpusResult;

typedef uint64_t tTEXT_HANDLE;

// Sort keys of search results: 0 the keyword, 1..4 the n-th word before it,
// 5..8 the n-th word after it, 9 the text's file path.
enum { kCorpusSortKeyCount = 10 };

// The block's GUID and name.
extern const wchar_t* const kCorpusBlockGUID;
extern const wchar_t* const kCorpusBlockName;

// One corpus text.
class tcCorpusText {
 public:
  tcCorpusText() = default;
  // Script values of the text fail once it is deleted.
  virtual ~tcCorpusText();
  tcCorpusText(const tcCorpusText&) = delete;
  tcCorpusText& operator=(const tcCorpusText&) = delete;

  bool IsRightToLeft() const { return m_bRightToLeft; }
  void SetRightToLeft(bool rtl) { m_bRightToLeft = rtl; }
  const std::wstring& GetName() const { return m_sName; }
  void SetName(const std::wstring& name) { m_sName = name; }
  const std::wstring& GetFilePath() const { return m_sFilePath; }
  // The core's MIME type of the file path.
  std::wstring GetMIMEType() const;
  const std::wstring& GetEncodingName() const { return m_sEncoding; }
  const std::wstring& GetSpare() const { return m_sSpare1; }
  tTEXT_HANDLE GetHandle() const { return m_idHandle; }
  const std::vector<std::wstring>& GetKeptStrings() const { return m_asKept; }
  void SetKeptStrings(const std::vector<std::wstring>& kept) { m_asKept = kept; }

  // The text's password. Passwords are never kept in the document: they
  // live in the credential store under the corpus's key and the path, and
  // for the session in the text. A password field read from an older
  // block is carried unchanged (LegacyPassword) and written back as read.
  void SetPassword(const std::wstring& plain);
  std::wstring GetPassword() const;
  const std::wstring& GetLegacyPassword() const { return m_sLegacyPassword; }

  // True for the file types the conversion manager makes a plain copy of.
  bool NeedsConversion() const;
  const std::wstring& GetConvertedPath() const { return m_sConvertedPath; }
  void SetConvertedPath(const std::wstring& path) { m_sConvertedPath = path; }
  // The file to read for the text and its encoding name: the converted copy
  // and "utf-8" for a converted type (two empty strings while there is no
  // copy), else the text's own file and encoding.
  void GetReadableFile(std::wstring& path, std::wstring& encodingName) const;

 private:
  friend class tcCorpus;
  bool m_bRightToLeft = false;
  std::wstring m_sLegacyPassword;
  std::wstring m_sSessionPassword;
  std::wstring m_sName;
  std::wstring m_sFilePath;
  std::wstring m_sSpare1;
  std::wstring m_sEncoding;
  std::wstring m_sConvertedPath;
  std::vector<std::wstring> m_asKept;
  tTEXT_HANDLE m_idHandle = 0;
  tcCorpus* m_pCorpus = nullptr;
};

// The memory cache size for a machine's total and available physical
// memory, in bytes.
uint64_t tCorpusCacheSizeForMemory(uint64_t totalBytes, uint64_t availableBytes);
// Total and available memory from a meminfo file (MemTotal, MemAvailable);
// false when it can't be read.
bool tReadMemInfo(const char* path, uint64_t& total, uint64_t& available);
// The meminfo file read by new corpora ("/proc/meminfo"; tests set another).
void tSetCorpusMemInfoPath(const std::string& path);

class tcCorpus {
 public:
  // doc and section may be null.
  tcCorpus(tcDocument* doc, tcLanguage* section, const std::wstring& sectionName);
  ~tcCorpus();
  tcCorpus(const tcCorpus&) = delete;
  tcCorpus& operator=(const tcCorpus&) = delete;

  void Lock() { m_lock.Lock(); }
  void Unlock() { m_lock.Unlock(); }
  tcMutex& GetLock() { return m_lock; }

  tcDocument* GetDocument() const { return m_pDoc; }
  tcLanguage* GetSection() const { return m_pSection; }

  // Adds a text. The path is normalised against the application folder; a
  // path already in the corpus gives null and adds nothing. legacyPassword
  // is a password field as a block carries it.
  tcCorpusText* AddText(const std::wstring& path, const std::wstring& name, const std::wstring& legacyPassword = L"",
                 bool rightToLeft = false, const std::wstring& spare1 = L"", const std::wstring& encoding = L"");
  // Adds the matching files of a folder (and of its subfolders). A
  // ".tecrypt" file asks for the password once per call (password holds it
  // then); an empty answer ends the call. A wrong password removes the text
  // and says so once, when showMessages is set. Added texts are appended to
  // added when given.
  void AddTexts(const std::wstring& folder, std::vector<tcCorpusText*>* added, const std::wstring& mask, bool subfolders,
                std::wstring& password, bool& showMessages);
  bool RemoveTextByIndex(int index);
  bool RemoveTextByText(tcCorpusText* text);
  int GetNumTexts();
  tcCorpusText* GetText(int index);
  int GetTextIndex(const tcCorpusText* text);
  // The text with the handle, null when gone or pending.
  tcCorpusText* GetTextByTextHandle(tTEXT_HANDLE handle);
  bool IsHandlePending(tTEXT_HANDLE handle);
  bool IsTextInUse(tTEXT_HANDLE handle);
  int GetAccessCount(tTEXT_HANDLE handle);

  // The block.
  void ReadBlocks(wxInputStream& in);
  std::vector<uint8_t> WriteBlockData();
  // Stores the block in the document (nothing without one).
  void WriteBlocks();
  // Reads the document's block for the section, when there is one.
  void ReadFromDocument();
  int GetBlockNumber() const;

  // The sort keys; the configuration dialog reorders them in place and then
  // calls ResortSearches.
  std::vector<int>& GetSortOrders() { return m_aSortOrders; }
  // True when a does not sort before b.
  bool CompareResults(const tsCorpusResult& a, const tsCorpusResult& b, const std::vector<int>& keys) const;

  // Searches (CorpusSearch.cpp).
  int Search(const std::wstring& query, tcNode* entryCopy);
  void ClearSearches();
  void StartCurrentSearch();
  void StopCurrentSearch();
  tcCorpusSearch* GetCurrentSearch() const { return m_pCurrentSearch; }
  int GetSearchProgress();
  int GetSearchTotal();
  bool FlushSearchErrors();
  tsCorpusResult GetResult(int n);
  std::wstring GetResultSentence(int n);
  unsigned GetNumSearches() const { return static_cast<unsigned>(m_searches.size()); }
  unsigned GetNumCancelledSearches() const { return static_cast<unsigned>(m_cancelled.size()); }
  int GetMaxCachedSearches() const { return m_nMaxSearches; }
  void SetMaxCachedSearches(int n) { m_nMaxSearches = n < 0 ? 0 : n; }
  void ResortSearches();
  int FindSearchID(const tcCorpusSearch* search) const;

  // Idle upkeep: deletes finished cancelled searches and releases pending
  // handles whose contents no reader uses any more.
  void OnIdle();
  void CollectGarbage();
  // Stops every search and removes every text (the destructor runs it).
  void Destroy();

  tcMemoryCache* GetMemoryCache() const { return m_pMemCache.get(); }
  // The key under which the texts' passwords are kept (made on first use).
  std::wstring GetCredentialKey(const std::wstring& path);

  // Signals.
  tcSignal<tTEXT_HANDLE> sigTextAdded;
  tcSignal<tTEXT_HANDLE> sigTextRemoved;
  tcSignal<uint32_t, uint32_t> sigTextChanged;
  tcSignal<int> sigSearchRemoved;

 private:
  friend class tcTextAccess;
  friend class tcCorpusText;
  void RemoveTextAt(size_t index);
  void AppendMissingSortKeys();
  int AssignSearchID(tcCorpusSearch* search);
  void DropSearch(tcCorpusSearch* search);
  void CollectCancelled();

  tcMutex m_lock;
  tcDocument* m_pDoc;
  tcLanguage* m_pSection;
  std::wstring m_sSectionName;
  std::vector<tcCorpusText*> m_texts;
  tcHandleMap<tcCorpusText> m_handles;
  std::set<tTEXT_HANDLE> m_pending;
  std::map<tTEXT_HANDLE, uint32_t> m_access;
  std::vector<int> m_aSortOrders;
  std::vector<std::wstring> m_asSortKept;
  // Kept sections of the block: name and strings per entry, in order read.
  std::vector<std::pair<std::wstring, std::vector<std::wstring>>> m_kept;
  std::wstring m_sCorpusID;
  std::unique_ptr<tcMemoryCache> m_pMemCache;

  int m_nNextSearchID = 100;
  int m_nMaxSearches = 20;
  std::map<int, tcCorpusSearch*> m_searchByID;
  std::list<tcCorpusSearch*> m_searches;   // oldest first
  std::list<tcCorpusSearch*> m_cancelled;
  tcCorpusSearch* m_pCurrentSearch = nullptr;
  bool m_bDestroyed = false;
};
