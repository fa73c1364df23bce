/*
 * Holds the side documents of a multi-document search, runs that search and records how long its
 * parts take. tMultiDocSearch clears the results, searches the open document section by section,
 * then hands the manager to DoSearchHelperMDMTest, which picks a search function by document type.
 * Both append to the same results, so matches of the open document come first. Times go to the
 * manager's tcTimingStats, whose two maps must change together. Section lookups take the
 * document's read lock briefly and release it before searching, as the search functions lock for
 * themselves.
 */
#include "search/MultiDocManager.h"

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/System.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/search/SearchIndex.h"
#include "fendcore/work/Locks.h"


tcMultiDocumentManager::tcMultiDocumentManager() {
  m_Options.bIncludeIncompleteEntries = true;
  m_Options.bPartialTermMatches = true;
}

// The program clears the records while the core still runs (at exit); at
// static destruction the core's own globals may be gone already, so any
// document left is not taken down here.
tcMultiDocumentManager::~tcMultiDocumentManager() {
  for (SMultiDocument& d : m_Docs) (void)d.pDoc.release();
}

tcDocument* tcMultiDocumentManager::FindDocumentByPath(const std::wstring& path) const {
  for (const SMultiDocument& d : m_Docs)
    if (d.sPath == path) return d.pDoc.get();
  return nullptr;
}

std::wstring tcMultiDocumentManager::GetDocumentPath(const tcDocument* doc) const {
  if (!doc) return std::wstring();
  for (const SMultiDocument& d : m_Docs)
    if (d.pDoc.get() == doc) return d.sPath;
  return std::wstring();
}

// Ownership passes to the new record. The searches use the stored pointer without a null test, so
// doc must not be null. A path already present is not refused: the record is appended, but
// FindDocumentByPath keeps returning the earlier one.
void tcMultiDocumentManager::AddDocument(const std::wstring& path, tcDocument* doc) {
  SMultiDocument record;
  record.sPath = path;
  record.pDoc.reset(doc);
  m_Docs.push_back(std::move(record));
  const int index = GetNumDocuments() - 1;
  // A listener may remove itself (or add one): call a copy of the list.
  const auto listeners = m_Listeners;
  // The copy shares the function objects, so one that removes itself stays alive until its call
  // returns. A listener removed during the round may still be called in it; one added waits for
  // the next document.
  for (const auto& l : listeners)
    if (l.second && *l.second) (*l.second)(index, path);
}

std::vector<std::wstring> tcMultiDocumentManager::GetPaths() const {
  std::vector<std::wstring> out;
  for (const SMultiDocument& d : m_Docs) out.push_back(d.sPath);
  return out;
}

uint64_t tcMultiDocumentManager::AddListener(tDocumentAdded fn) {
  const uint64_t h = m_nNextListener++;
  m_Listeners.emplace_back(h, std::make_shared<tDocumentAdded>(std::move(fn)));
  return h;
}

void tcMultiDocumentManager::RemoveListener(uint64_t handle) {
  for (auto it = m_Listeners.begin(); it != m_Listeners.end(); ++it)
    if (it->first == handle) {
      m_Listeners.erase(it);
      return;
    }
}

void tcMultiDocumentManager::Clear() {
  // DestroySearchIndexes is given the document's pointer, so this runs before m_Docs.clear()
  // destroys the documents.
  for (const SMultiDocument& d : m_Docs) tSearchIndexes().DestroySearchIndexes(d.pDoc.get());
  m_Docs.clear();
}

// ---------------------------------------------------------------- timing table

void tcTimingStats::Set(const std::wstring& key, int64_t ms) {
  auto it = m_Values.find(key);
  // A rewritten key gets a new stamp, so its old one must go first. If stamp 1 still named a key
  // rewritten as stamp 101, trimming would drop that fresh key as the oldest.
  if (it != m_Values.end()) m_ByStamp.erase(it->second.stamp);
  tsValue& v = m_Values[key];
  v.ms = ms;
  v.stamp = ++m_nStamp;
  m_ByStamp[v.stamp] = key;
  // Stamps only rise, so the first one in the map is the oldest write: the 101st distinct key
  // pushes out the one written longest ago.
  while (m_Values.size() > kNumKept) {
    auto oldest = m_ByStamp.begin();
    m_Values.erase(oldest->second);
    m_ByStamp.erase(oldest);
  }
}

std::vector<std::pair<std::wstring, int64_t>> tcTimingStats::GetAll() const {
  std::vector<std::pair<std::wstring, int64_t>> out;
  for (const auto& kv : m_Values) out.emplace_back(kv.first, kv.second.ms);
  return out;
}

void tcTimingStats::Clear() {
  m_Values.clear();
  m_ByStamp.clear();
}

// ---------------------------------------------------------------- searching

void DoSearchHelperMDMTest(tcMultiDocumentManager& manager, const std::wstring& query, tsResultsTest& results,
                           const tsSearchOptions& options) {
  const tcSearchContextTest ctx(query);
  for (int i = 0; i < manager.GetNumDocuments(); ++i) {
    tcDocument* doc = manager.GetDocument(i);
    tcStopWatch watch;
    if (doc->DocumentTypeIs(L"TMX")) {
      DoSearchTMX(doc, query, results.aMatches, ctx);
    } else if (doc->DocumentTypeIs(L"Terminology")) {
      tcStopWatch own;
      DoSearchNomyra(doc, query, results, options, ctx);
      if (g_DebugSwitches.bShowBenchmarkInfo) kwLogVisibleWarning(L"MDMHelper:DoSearchNomyra: timetook: %dms", (int)own.Time());
    } else if (doc->DocumentTypeIs(L"XLIFF")) {
      DoSearchXLIFF(doc, query, results.aMatches, options);
    } else if (doc->GetDocumentType() == L"Plov") {
      for (int j = 0;; ++j) {
        tcLanguage* section = nullptr;
        {
          tcReadersWriterReadLock lock(doc->GetLock());
          if (j >= doc->GetNumSections()) break;
          section = doc->GetSection(j);
        }
        DoSearchPlov(doc, section, query, results.aMatches, options.bIncludeIncompleteEntries,
                     options.bSubentrySearch, &results);
      }
    }
    // The time is stored for skipped kinds too. The index is part of the key, so repeating a query
    // replaces the former time of the same document.
    manager.TimingStats().Set(L"MDM_Doc[" + std::to_wstring(i) + L"]_Search:" + query, watch.Time());
  }
}

void tMultiDocSearch(tcDocument* openDoc, const std::wstring& query, tsResultsTest& results) {
  results.Clear();
  if (query.empty()) return;
  tsSearchOptions& options = tMultiDocuments().GetSearchOptions();
  if (openDoc) {
    const bool term = tIsTermDocument(openDoc);
    for (int i = 0;; ++i) {
      tcLanguage* section = nullptr;
      {
        tcReadersWriterReadLock lock(openDoc->GetLock());
        if (i >= openDoc->GetNumSections()) break;
        section = openDoc->GetSection(i);
      }
      tcStopWatch watch;
      DoSearchHelper(openDoc, term, section, query, results, options);
      const long ms = watch.Time();
      tMultiDocuments().TimingStats().Set(L"MDM_MainDoc_Search[" + std::to_wstring(i) + L"]" + query, ms);
      if (g_DebugSwitches.bShowBenchmarkInfo) kwLogVisibleWarning(L"Timetook: %dms", (int)ms);
    }
  }
  DoSearchHelperMDMTest(tMultiDocuments(), query, results, options);
}

void tMultiDocShowAll(tsResultsTest& results) {
  results.Clear();
  // Documents of type Terminology and Plov add nothing here.
  for (int i = 0; i < tMultiDocuments().GetNumDocuments(); ++i) {
    tcDocument* doc = tMultiDocuments().GetDocument(i);
    if (doc->DocumentTypeIs(L"TMX"))
      DoShowAllTMX(doc, results.aMatches);
    else if (doc->DocumentTypeIs(L"XLIFF"))
      DoShowAllXLIFF(doc, results.aMatches);
  }
}
