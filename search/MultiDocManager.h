#pragma once
// The documents kept loaded beside the open document for multi-document
// search, the options of that search, and the search over all of them.
//
// Records are only appended: a loaded document stays until the program
// ends (or Clear, at shut-down and in tests). A record's path is its key,
// compared exactly. The manager owns the documents; the open document is
// never one of them. GUI thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fendcore/app/Service.h"
#include "search/MultiDocSearch.h"

class tcDocument;

struct SMultiDocument {
  std::wstring sPath;
  std::unique_ptr<tcDocument> pDoc;
};

// Search times by key, in milliseconds, listed under each results page.
// Keys are kept in key order; only the newest kNumKept keys (by their last
// write) are kept, so a long run of distinct queries does not grow it.
class tcTimingStats {
 public:
  static constexpr size_t kNumKept = 100;
  void Set(const std::wstring& key, int64_t ms);
  // (key, milliseconds) in key order.
  std::vector<std::pair<std::wstring, int64_t>> GetAll() const;
  size_t Size() const { return m_Values.size(); }
  void Clear();

 private:
  struct tsValue {
    int64_t ms = 0;
    uint64_t stamp = 0;
  };
  std::map<std::wstring, tsValue> m_Values;
  std::map<uint64_t, std::wstring> m_ByStamp;
  uint64_t m_nStamp = 0;
};

// The documents of the multi-document search: one object a run, made and
// installed by the composition root (app/main, tInstallProgramState); tests
// install their own with tcScopedService.
class tcMultiDocumentManager : public tiService {
 public:
  static constexpr const char* kServiceName = "multi_document_search";
  const char* ImplementationName() const override { return "program"; }

 public:
  typedef std::function<void(int index, const std::wstring& path)> tDocumentAdded;

  tcMultiDocumentManager();
  ~tcMultiDocumentManager();
  tcMultiDocumentManager(const tcMultiDocumentManager&) = delete;
  tcMultiDocumentManager& operator=(const tcMultiDocumentManager&) = delete;

  // The document of the first record with exactly this path, or null.
  tcDocument* FindDocumentByPath(const std::wstring& path) const;
  // The path of the first record holding the document, or "".
  std::wstring GetDocumentPath(const tcDocument* doc) const;
  // Appends a record (taking the document) and tells every listener, in
  // the order they were added, the new index and the path.
  void AddDocument(const std::wstring& path, tcDocument* doc);

  int GetNumDocuments() const { return static_cast<int>(m_Docs.size()); }
  const std::wstring& GetPath(int i) const { return m_Docs[i].sPath; }
  tcDocument* GetDocument(int i) const { return m_Docs[i].pDoc.get(); }
  std::vector<std::wstring> GetPaths() const;

  tsSearchOptions& GetSearchOptions() { return m_Options; }

  // Listeners of added documents; the handle removes one.
  uint64_t AddListener(tDocumentAdded fn);
  void RemoveListener(uint64_t handle);

  // Destroys every document (shut-down, tests); listeners stay.
  void Clear();

  // The times of the searches over the documents, and of the word lookups
  // beside them, listed under each results page.
  tcTimingStats& TimingStats() { return m_TimingStats; }

 private:
  std::vector<SMultiDocument> m_Docs;
  tsSearchOptions m_Options;
  tcTimingStats m_TimingStats;
  std::vector<std::pair<uint64_t, std::shared_ptr<tDocumentAdded>>> m_Listeners;
  uint64_t m_nNextListener = 1;
};

inline tcMultiDocumentManager& tMultiDocuments() { return tService<tcMultiDocumentManager>(); }


// Searches every document of the manager by its kind ("TMX", "Terminology",
// "XLIFF", "Plov"; others are skipped) and times each one under
// "MDM_Doc[<i>]_Search:<query>".
void DoSearchHelperMDMTest(tcMultiDocumentManager& manager, const std::wstring& query, tsResultsTest& results,
                           const tsSearchOptions& options);

// A whole multi-document search: results cleared, then (for a query that
// is not empty) every section of the open document (when there is one),
// timed under "MDM_MainDoc_Search[<i>]<query>", then the manager's
// documents.
void tMultiDocSearch(tcDocument* openDoc, const std::wstring& query, tsResultsTest& results);
// Every unit of the loaded TMX and XLIFF documents (counters restarted).
void tMultiDocShowAll(tsResultsTest& results);
