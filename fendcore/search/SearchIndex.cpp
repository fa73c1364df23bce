/*
 * Keeps, for a document section, lookup tables from folded headwords and their words to entry IDs.
 * Entry events reach the manager, which notes the entry's ID as dirty in the index concerned; the
 * tables change later, when UpdateDirties or Rebuild runs. Lookups collect IDs under the index's
 * mutex, then turn them into live entries through the document tree. They don't update the index
 * themselves, so UpdateDirties has to run first if recent changes should be found. The manager
 * owns the indexes and has a mutex of its own for the table of documents.
 */
#include "fendcore/search/SearchIndex.h"

#include <algorithm>

#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Headwords.h"
#include "fendcore/words/WordParser.h"


namespace {

// Used both for headwords and for search text, so the two sides are folded and split alike.
// Sorting and removing duplicates means a word repeated in one headword puts the entry's ID into
// that word's list once.
std::vector<std::wstring> FoldedWords(const std::wstring& text) {
  std::vector<std::wstring> words;
  tcWordParser p;
  p.Start(&words);
  p.ParseWordsNext(tFoldCaseAndAccents(text));
  p.ParseWordsEnd();
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

// Drops the key together with its last ID, so a list found in a map is never empty and GetNumWords
// counts just the words still in use. An unknown key is ignored.
void EraseID(std::unordered_map<std::wstring, std::vector<uint32_t>>& map, const std::wstring& key, uint32_t id) {
  auto it = map.find(key);
  if (it == map.end()) return;
  auto& v = it->second;
  v.erase(std::remove(v.begin(), v.end(), id), v.end());
  if (v.empty()) map.erase(it);
}

}  // namespace

tcSearchIndex::tcSearchIndex(tcDocument* doc, tcLanguage* section) : m_pDoc(doc), m_pSection(section) {}
tcSearchIndex::~tcSearchIndex() = default;

// The caller holds m_mutex and makes sure the ID isn't indexed yet: Rebuild clears the tables
// first, UpdateDirties calls RemoveEntry first. A second add would append the ID to the lists
// again.
void tcSearchIndex::AddEntry(uint32_t id, const std::wstring& headword) {
  m_EntryHeadword[id] = headword;
  m_Headwords[tFoldCaseAndAccents(headword)].push_back(id);
  for (const std::wstring& w : FoldedWords(headword)) m_Words[w].push_back(id);
}

// Works from the headword stored by AddEntry, not from the entry, which may have been edited or
// deleted since. The stored text leads back to the very keys the ID was filed under. An ID that
// isn't indexed is ignored.
void tcSearchIndex::RemoveEntry(uint32_t id) {
  auto it = m_EntryHeadword.find(id);
  if (it == m_EntryHeadword.end()) return;
  EraseID(m_Headwords, tFoldCaseAndAccents(it->second), id);
  for (const std::wstring& w : FoldedWords(it->second)) EraseID(m_Words, w, id);
  // Comes last, since the steps above read the old headword through this iterator.
  m_EntryHeadword.erase(it);
}

void tcSearchIndex::Rebuild() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_Words.clear();
  m_Headwords.clear();
  m_EntryHeadword.clear();
  // Pending marks are dropped too, as the loop below reads the current headwords anyway.
  m_Dirty.clear();
  for (int i = 0; i < m_pSection->GetNumEntries(); ++i) {
    const tcEntry* e = m_pSection->GetEntry(i);
    if (e) AddEntry(e->GetID(), e->GetLemmaSignL());
  }
}

// Stores just the ID, so several changes to one entry between updates cost one re-read.
void tcSearchIndex::MarkDirty(uint32_t entryID) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_Dirty.insert(entryID);
}

size_t tcSearchIndex::GetNumDirty() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_Dirty.size();
}

void tcSearchIndex::UpdateDirties() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (uint32_t id : m_Dirty) {
    // Removal comes first whatever happened to the entry. It is added again only if it is still an
    // entry directly under this section, so a deleted or moved one simply drops out.
    RemoveEntry(id);
    tcNode* n = m_pDoc->FindNodeInTree(id);
    if (n && n->IsKindOfClass(NODE_ENTRY) && n->GetParent() == m_pSection)
      AddEntry(id, static_cast<tcEntry*>(n)->GetLemmaSignL());
  }
  m_Dirty.clear();
}

// Takes no lock; both callers release m_mutex before calling it. IDs whose node is gone or no
// longer belongs to the section are left out, so a stale index can't yield an entry from
// elsewhere.
std::vector<tcEntry*> tcSearchIndex::Resolve(const std::vector<uint32_t>& ids) const {
  std::vector<tcEntry*> out;
  for (uint32_t id : ids) {
    tcNode* n = m_pDoc->FindNodeInTree(id);
    if (n && n->IsKindOfClass(NODE_ENTRY) && n->GetParent() == m_pSection) out.push_back(static_cast<tcEntry*>(n));
  }
  std::sort(out.begin(), out.end(), [](tcEntry* a, tcEntry* b) { return a->FindOurIndex() < b->FindOurIndex(); });
  return out;
}

std::vector<tcEntry*> tcSearchIndex::FindHeadword(const std::wstring& text) {
  // The IDs are copied so that the tree search and sorting in Resolve run without the mutex.
  std::vector<uint32_t> ids;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_Headwords.find(tFoldCaseAndAccents(text));
    if (it != m_Headwords.end()) ids = it->second;
  }
  return Resolve(ids);
}

std::vector<tcEntry*> tcSearchIndex::FindHeadwordWords(const std::wstring& text) {
  const std::vector<std::wstring> words = FoldedWords(text);
  // Text without a word finds nothing, rather than matching every entry.
  if (words.empty()) return {};
  std::vector<uint32_t> ids;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Start from the rarest word and keep the IDs every other word has.
    std::vector<const std::vector<uint32_t>*> lists;
    for (const std::wstring& w : words) {
      auto it = m_Words.find(w);
      // One word that no headword has settles the result.
      if (it == m_Words.end()) return {};
      // These point into m_Words, so they may be used only while the lock is held.
      lists.push_back(&it->second);
    }
    std::sort(lists.begin(), lists.end(), [](auto* a, auto* b) { return a->size() < b->size(); });
    // For example, lists {4,9}, {4,7,9} and {1,4,7,8} start with {4,9}, stay {4,9} after the
    // second and end as {4}. The result can't grow beyond the shortest list, and the loop stops
    // once it is empty.
    ids = *lists[0];
    for (size_t i = 1; i < lists.size() && !ids.empty(); ++i) {
      std::unordered_set<uint32_t> has(lists[i]->begin(), lists[i]->end());
      ids.erase(std::remove_if(ids.begin(), ids.end(), [&](uint32_t id) { return !has.count(id); }), ids.end());
    }
  }
  return Resolve(ids);
}

size_t tcSearchIndex::GetNumWords() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_Words.size();
}

// ---------------------------------------------------------------------------

namespace {

// The owner is the manager passed to AddHandler; an event without an entry in p2 is ignored.
void OnEntryEvent(tcEvent*, void* owner, void*, void* p2) {
  if (p2) static_cast<tcSearchIndexManager*>(owner)->EntryTouched(static_cast<tcEntry*>(p2));
}

void OnNodeLeaves(tcEvent*, void* owner, void*, void* p2) {
  if (p2) static_cast<tcSearchIndexManager*>(owner)->NodeLeftDocument(p2);
}

}  // namespace

tcSearchIndexManager::tcSearchIndexManager() = default;

tcSearchIndexManager::~tcSearchIndexManager() {
  // The global manager outlives the events' handlers only when it was shut
  // down; leave the events alone at exit.
}

// The flag makes a repeated call harmless: the handlers are added once until
// DoneSearchIndexManager removes them.
void tcSearchIndexManager::InitSearchIndexManager() {
  if (m_bListening) return;
  Evt_EntryChanged.AddHandler(this, OnEntryEvent);
  Evt_LemmaInserted.AddHandler(this, OnEntryEvent);
  Evt_NodeDeleteFromDoc.AddHandler(this, OnNodeLeaves);
  m_bListening = true;
}

// Handlers go first, then the indexes they would mark. Pointers obtained from GetSearchIndex are
// invalid afterwards.
void tcSearchIndexManager::DoneSearchIndexManager() {
  if (m_bListening) {
    Evt_EntryChanged.RemoveHandler(this);
    Evt_LemmaInserted.RemoveHandler(this);
    Evt_NodeDeleteFromDoc.RemoveHandler(this);
    m_bListening = false;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_Indexes.clear();
}

void tcSearchIndexManager::InitSearchIndexes(tcDocument* doc) {
  if (!doc) return;
  DestroySearchIndexes(doc);
  // The new indexes are filled before the mutex is taken, so reading all the headwords doesn't
  // hold up other users of the manager. Until they are inserted, GetSearchIndex returns null for
  // this document.
  std::vector<std::unique_ptr<tcSearchIndex>> made;
  for (int i = 0; i < doc->GetNumSections(); ++i) {
    made.emplace_back(new tcSearchIndex(doc, doc->GetSection(i)));
    made.back()->Rebuild();
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto& m : made) m_Indexes.emplace(doc, std::move(m));
}

void tcSearchIndexManager::DestroySearchIndexes(tcDocument* doc) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_Indexes.erase(doc);
}

int tcSearchIndexManager::GetNumSearchIndexesForDocument(const tcDocument* doc) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_Indexes.count(doc));
}

// The manager keeps ownership. The pointer is good until the document's indexes are destroyed or
// rebuilt by InitSearchIndexes, or the manager is shut down.
tcSearchIndex* tcSearchIndexManager::GetSearchIndex(const tcDocument* doc, const tcLanguage* section) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto range = m_Indexes.equal_range(doc);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second->GetSection() == section) return it->second.get();
  return nullptr;
}

// Marks the index of the entry's current section; a section without an index is ignored.
void tcSearchIndexManager::EntryTouched(tcEntry* entry) {
  if (!entry->IsKindOfClass(NODE_ENTRY)) return;
  tcSearchIndex* index = GetSearchIndex(entry->GetDoc(), tGetNodeSection(entry));
  if (index) index->MarkDirty(entry->GetID());
}

void tcSearchIndexManager::NodeLeftDocument(void* p) {
  tcNode* node = static_cast<tcNode*>(p);
  if (!node->IsKindOfClass(NODE_ENTRY)) return;
  // The node may already be unlinked: mark it in every index of its document.
  std::lock_guard<std::mutex> lock(m_mutex);
  auto range = m_Indexes.equal_range(node->GetDoc());
  // Marking an index that doesn't hold the ID does no harm, as RemoveEntry ignores it. The
  // manager's mutex is taken before the index's here; index methods never call the manager, which
  // keeps that order one-way.
  for (auto it = range.first; it != range.second; ++it) it->second->MarkDirty(node->GetID());
}
