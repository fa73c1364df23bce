#pragma once
// Search indexes: per section of a document, an in-memory inverted index
// from folded words (case folded, accents removed) of entry headwords to the
// entries, so that a headword lookup does not visit every entry.
//
// Entries changed, inserted or deleted (the core's entry events) are marked
// dirty; UpdateDirties brings the index up to date before a lookup.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fendcore/app/Service.h"

class tcDocument;
class tcLanguage;
class tcEntry;

class tcSearchIndex {
 public:
  tcSearchIndex(tcDocument* doc, tcLanguage* section);
  ~tcSearchIndex();

  tcDocument* GetDocument() const { return m_pDoc; }
  tcLanguage* GetSection() const { return m_pSection; }
  // Reads every entry of the section again.
  void Rebuild();
  // Re-reads the entries marked dirty since the last update.
  void UpdateDirties();
  void MarkDirty(uint32_t entryID);
  size_t GetNumDirty() const;

  // Entries whose headword equals text with case and accents folded, in
  // section order.
  std::vector<tcEntry*> FindHeadword(const std::wstring& text);
  // Entries with every word of text among the words of their headword, in
  // section order.
  std::vector<tcEntry*> FindHeadwordWords(const std::wstring& text);
  size_t GetNumWords() const;

 private:
  void AddEntry(uint32_t id, const std::wstring& headword);
  void RemoveEntry(uint32_t id);
  std::vector<tcEntry*> Resolve(const std::vector<uint32_t>& ids) const;

  tcDocument* m_pDoc;
  tcLanguage* m_pSection;
  mutable std::mutex m_mutex;
  std::unordered_map<std::wstring, std::vector<uint32_t>> m_Words;
  std::unordered_map<std::wstring, std::vector<uint32_t>> m_Headwords;
  std::unordered_map<uint32_t, std::wstring> m_EntryHeadword;
  std::unordered_set<uint32_t> m_Dirty;
};

// The documents' search indexes: one object a run, made and installed by the
// composition root (app/main, tInstallProgramState); tests install their own
// with tcScopedService.
class tcSearchIndexManager : public tiService {
 public:
  static constexpr const char* kServiceName = "search_indexes";
  const char* ImplementationName() const override { return "program"; }

 public:
  tcSearchIndexManager();
  ~tcSearchIndexManager();
  // Starts listening to entry events; DoneSearchIndexManager stops and drops
  // every index.
  void InitSearchIndexManager();
  void DoneSearchIndexManager();
  // Builds one index per section of the document (replacing older ones).
  void InitSearchIndexes(tcDocument* doc);
  void DestroySearchIndexes(tcDocument* doc);
  int GetNumSearchIndexesForDocument(const tcDocument* doc) const;
  // The index of a section, or null.
  tcSearchIndex* GetSearchIndex(const tcDocument* doc, const tcLanguage* section) const;

  // Entry event handling (public for the event callbacks).
  void EntryTouched(tcEntry* entry);
  void NodeLeftDocument(void* node);

 private:
  mutable std::mutex m_mutex;
  std::multimap<const tcDocument*, std::unique_ptr<tcSearchIndex>> m_Indexes;
  bool m_bListening = false;
};

inline tcSearchIndexManager& tSearchIndexes() { return tService<tcSearchIndexManager>(); }
// Whether callers use the indexes is the core switch bUseSearchIndex (app/CoreSwitches.h).
