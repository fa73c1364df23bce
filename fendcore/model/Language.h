#pragma once
// The dictionary root and its sections. A section's entries are its
// children, kept in sort order (lemma signs compared by the section's
// comparison, then homonym number, then the order the entries were made:
// their ids, so that entries of one key list alike whatever order a file,
// a database server or the document server gave them in).
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fendcore/model/Node.h"

class tcSortMethod;
class tcReferences;

// Sort keys made ahead of a section's sort for entries whose headwords were
// final then (the TBX importer makes them as each concept closes, while it
// waits for the parse). key(index, child, out, empty) gives the whole key
// (tcLanguage::AppendEntrySortKey) of the child at index in the list being
// sorted and whether its headword is empty; false when there is none, and
// the sort makes that child's key itself. The keys stand for the collation
// of `language` (tGetXMLLang of the section when they were made): the sort
// leaves them aside when the section's language is another by then.
// headword(index, out), where set, gives the same child's headword as UTF-8
// (tAppendScalarsAsUTF8) when the caller kept it: two whole keys that tie
// are then told apart without reading their entries again; false where it
// was not kept, and the sort reads the entry's headword. homonym(index,
// child, out), where set, gives the homonym number of the child at index
// (an entry) as the caller read it when it made the key; false where it did
// not, and the sort reads the child. idsAscend says that of the children
// key knows, one at a lower index has the lower ID (they were made in the
// order they lie): entries that tie on all else then keep their order
// without their IDs read. A sort of many entries calls each of them from
// several threads at once: they only read.
struct tsKnownSortKeys {
  std::wstring language;
  std::function<bool(size_t index, const tcNode* child, std::string_view& key, bool& empty)> key;
  std::function<bool(size_t index, std::string_view& headword)> headword;
  std::function<bool(size_t index, const tcNode* child, int& hom)> homonym;
  bool idsAscend = false;
};

// Section option bits.
enum { LANG_GASASE_DEPRECATED = 1, LANG_NOUNCLASSES = 2, LANG_RTL = 4 };

class tcLanguage : public tcElementNode {
 public:
  explicit tcLanguage(tcElement* element = nullptr) : tcElementNode(element, NODEKIND_SECTION) {}

  std::wstring GetName() const { return GetAttributeSByID(1); }
  void SetName(const std::wstring& n) { SetStoredValue(1, n); }
  int GetIndex() const;  // index among the document's sections

  // Entries.
  int GetNumEntries() const { return GetNumChildren(); }
  tcEntry* GetEntry(int i) const;
  tcEntry* FindEntryByID(uint32_t id) const;
  // Index of the entry in this section, -1 when it is not here.
  int FindLemmaIndex(const tcEntry* e) const;
  // Entries whose lemma sign compares equal to text, in order.
  std::vector<tcEntry*> FindEntries(const std::wstring& text) const;
  int FindEntries(const std::wstring& text, std::vector<tcEntry*>& out) const;
  int FindEntriesInexact(const std::wstring& text, std::vector<tcEntry*>& out) const;
  bool EntryExists(const std::wstring& text) const;
  // The entries with the same lemma sign as e, e included, in order.
  int FindAllExactHomonyms(const tcEntry* e, std::vector<tcEntry*>& out) const;
  int GetNumExactHomonyms(const tcEntry* e) const {
    std::vector<tcEntry*> v;
    return FindAllExactHomonyms(e, v);
  }
  // The first index whose entry is not before (text, homNum).
  int LowerBound(const std::wstring& text, int homNum) const;
  // Inserts in sort order (binary search; appending when the entry sorts
  // last costs O(1)). Entries already in a tree are refused. Inside a bulk
  // insertion the entry is appended and the section is sorted once at the
  // end. Outside one, the entry is linked at once (parent, document, ID)
  // but may be held back from the child list until the children are next
  // looked at, so that many insertions in a row move the list only now and
  // then; the order and positions are those of inserting one at a time.
  // An entry goes after those of its headword and homonym number, where a
  // new one (the highest id) belongs.
  bool InsertEntry(tcEntry* e);
  // Bulk insertion for loaders and importers (nestable): between Begin and
  // the matching End, InsertEntry appends; End sorts the section once
  // (equal entries by their ids, not in the order appended). Searches made meanwhile still find every entry, but scan the
  // entries appended since Begin.
  void BeginBulkInsert();
  void EndBulkInsert();
  bool InBulkInsert() const { return m_nBulk > 0; }
  // Unlinks the entry (no deletion notices: used to move entries).
  bool RemoveLemma(tcEntry* e);
  // After a headword change: moves the entry to its ordered place and
  // renumbers the homonyms of its old and new headword. Entries whose
  // number or place changed go to affected.
  void OnLemmaSignChanged(tcEntry* e, std::vector<tcEntry*>& affected, bool notify);
  // Numbers every group of equal lemma signs 1..n (0 for a lone entry).
  // Returns the number of entries changed.
  int FixHomonymNumbers(bool notify = true);
  // The groups of equal lemma signs that FixHomonymNumbers(bool) would
  // renumber, each in the section's order (entries separated by another
  // child, and entries without a headword, are groups of their own).
  std::vector<std::vector<tcEntry*>> MisnumberedHomonymGroups() const;
  int FixHomonymNumbers(const tcEntry* e, bool notify, std::vector<tcEntry*>* affected = nullptr);
  // Re-sort by the current comparison, entries of equal headwords and
  // homonym numbers by their ids; known: keys made before (used without a
  // sort method, for the section's language).
  void ResortEntries(bool notify = true, bool fixHomonyms = false, bool markChanged = false,
                     const tsKnownSortKeys* known = nullptr);
  // The whole sort key of e's headword, as the sort makes it by the
  // collation of the section's language, appended to key; *empty tells
  // whether the headword is empty. False (nothing appended) for a section
  // with a sort method.
  bool AppendEntrySortKey(const tcEntry* e, std::string& key, bool* empty) const;
  // The same with the section's language (tGetXMLLang) as the caller read
  // it, for a caller that reads it anyway (an import keying each entry).
  // headword, where given, gets the headword appended as UTF-8 and
  // *headwordKept true where tAppendScalarsAsUTF8 can keep it.
  bool AppendEntrySortKey(const tcEntry* e, const std::wstring& language, std::string& key, bool* empty,
                          std::string* headword = nullptr, bool* headwordKept = nullptr) const;
  // The headword of e as AppendEntrySortKey reads it, appended to text, for
  // a caller that has its key made elsewhere (tcHeadwordKeyThread, by the
  // collation of the section's language). False (nothing appended) for a
  // section with a sort method.
  bool AppendEntrySortText(const tcEntry* e, std::wstring& text) const;
  int CmpLemmaSigns(const tcEntry* a, const tcEntry* b) const;
  int CmpLemmaSignsSS(const std::wstring& a, const std::wstring& b) const;

  // Reference cache: the reference nodes of the section's entries.
  // Rebuilt only when references changed since the last build, or forced.
  void RebuildRefCache(bool force);
  std::vector<tcReferences*> m_apRefCache;
  // Set by editors to force the next RebuildRefCache(false) to rebuild.
  bool m_bRebuildRefCache = false;

  // Sort method (owned by the document).
  tcSortMethod* GetSectionSortMethod() const { return m_pSortMethod; }
  tcSortMethod* GetSectionSort() const { return m_pSortMethod; }
  void SetSortMethod(tcSortMethod* m) { m_pSortMethod = m; }

  // Options (attribute 2) and quick links (attribute 4).
  int GetOptions() const { return GetAttributeIByID(2); }
  void SetOptions(int o);
  bool HasOption(int bit) const { return (GetOptions() & bit) != 0; }
  std::wstring GetQuickLinks() const { return GetAttributeSByID(4); }
  void SetQuickLinks(const std::wstring& t) { SetStoredValue(4, t); }
  void SetAlphabetQuicklinks(const std::wstring& t) { SetQuickLinks(t); }
  std::wstring GetAlphabetQuicklinks() const { return GetQuickLinks(); }

  // Scripts run on click and on search in this section.
  const std::wstring& GetClickScript() const { return m_sClickScript; }
  void SetClickScript(const std::wstring& s) { m_sClickScript = s; }
  const std::wstring& GetSearchScript() const { return m_sSearchScript; }
  void SetSearchScript(const std::wstring& s) { m_sSearchScript = s; }

  // Field descriptors of the section.
  std::vector<tcAttributeDesc> m_aTEFields;  // translation-equivalent fields
  std::vector<tcAttributeDesc>& m_aTEDesc = m_aTEFields;  // the name editors use
  tcAttributeDesc m_FreqDesc;
  std::vector<tcAttributeDesc> m_aSenseDesc;
  std::vector<tcAttributeDesc> m_aDisplayTermDesc;
  std::vector<tcAttributeDesc> m_aNotesDesc;
  std::vector<std::wstring> m_aRefMarkers;

 protected:
  friend void tDeleteNode(tcNode* node) noexcept;
  ~tcLanguage();

 private:
  friend class tcNode;
  // Hands each group of homonyms (as FixHomonymNumbers(bool) numbers them)
  // to visit, in the section's order.
  void ForEachHomonymGroup(const std::function<void(std::vector<tcEntry*>&)>& visit) const;
  // The place being looked for: headword, homonym number and, with sort
  // keys in use, the headword's key prefix.
  struct tsPlace {
    const std::wstring& text;
    int hom;
    uint64_t key;
    bool keyed;
  };
  // An entry inserted but held back: it goes before m_Children[before].
  // While entries are held the list grows only at its end; held entries
  // stay in the order they came until the merge puts them in order.
  struct tsHeld {
    uint32_t before;
    uint64_t key;
    tcEntry* entry;
  };
  // Below zero when the child (with its key) comes before the place.
  int PlaceCmp(const tcNode* child, uint64_t key, const tsPlace& place) const;
  // The first index below end of m_Children not before the place.
  int LowerBoundInList(const tsPlace& place, int end) const;
  // Sort keys beside the children: made (when build) or kept for the
  // comparison in force; false when probes must read the headwords.
  bool UseSortKeys(bool build);
  uint64_t SortKeyOf(const tcNode* child) const;
  void DropSortKeys();
  // The two sorts of ResortEntries: by the collation keys of the section's
  // language (false when it makes no keys), and by the comparison (the
  // sort method's, when the section has one).
  // n: the number of children, held entries merged in.
  bool ResortByKeys(size_t n, bool notify, bool fixHomonyms, const tsKnownSortKeys* known);
  void ResortByComparison(size_t n, bool notify, bool fixHomonyms);
  void MergeHeldEntries();
  // tcNode keeps the keys in step with its changes to the child list.
  void KeyChildLinked(int index, const tcNode* child);
  void KeyChildUnlinked(int index);
  // The same for a run of children unlinked at once.
  void KeyChildrenUnlinked(int index, int count);
  // The list rebuilt as `children`: from[i] is the index child i had
  // before, -1 for one that was not a child.
  void KeyChildrenRebuilt(const std::vector<tcNode*>& children, const std::vector<int>& from);
  void KeyChildHeadwordChanged(const tcNode* child);

  std::vector<tsHeld> m_Held;
  // Whether m_Held has entries; the merge runs under m_HeldMutex.
  std::atomic<bool> m_bHasHeld{false};
  std::mutex m_HeldMutex;
  // Headword sort-key prefixes of m_Children (0 for other children), valid
  // while m_bKeyedChildren is set, for the collation of m_sKeysLanguage.
  std::vector<uint64_t> m_SortKeys;
  std::wstring m_sKeysLanguage;
  tcSortMethod* m_pSortMethod = nullptr;
  std::wstring m_sClickScript;
  std::wstring m_sSearchScript;
  uint64_t m_nRefCacheStamp = ~0ull;
  int m_nBulk = 0;
  int m_nSortedPrefix = 0;  // entries before this index are in order during bulk insertion
};

// Scope form of tcLanguage::BeginBulkInsert / EndBulkInsert.
class tcSectionBulkInsert {
 public:
  explicit tcSectionBulkInsert(tcLanguage* s) : m_p(s) {
    if (m_p) m_p->BeginBulkInsert();
  }
  ~tcSectionBulkInsert() {
    if (m_p) m_p->EndBulkInsert();
  }
  tcSectionBulkInsert(const tcSectionBulkInsert&) = delete;
  tcSectionBulkInsert& operator=(const tcSectionBulkInsert&) = delete;

 private:
  tcLanguage* m_p;
};

// Fixes the homonym numbers of a section.
int tFixLangHomonymNumbers(tcLanguage* section);

class tcDictionary : public tcElementNode {
 public:
  explicit tcDictionary(tcElement* element = nullptr) : tcElementNode(element, NODEKIND_DICTIONARY) {}
  // Sets name, description and creator and adds the named sections (an
  // empty section name adds none).
  void Create(const std::wstring& name, const std::wstring& section1, int options1, const std::wstring& section2,
              int options2, const std::wstring& description, const std::wstring& creator);
  // One section named after the dictionary.
  void CreateMonolingual(const std::wstring& name, const std::wstring& section);
  tcLanguage* AddLanguage(const std::wstring& name, int options = 0);

  std::wstring GetName() const { return GetAttributeSByID(1); }
  void SetName(const std::wstring& s) { SetStoredValue(1, s); }
  std::wstring GetDescription() const { return GetAttributeSByID(2); }
  void SetDescription(const std::wstring& s) { SetStoredValue(2, s); }
  std::wstring GetCreator() const { return GetAttributeSByID(3); }
  void SetCreator(const std::wstring& s) { SetStoredValue(3, s); }
  std::wstring GetCopyright() const { return GetAttributeSByID(4); }
  void SetCopyright(const std::wstring& s) { SetStoredValue(4, s); }
  std::wstring GetURL() const { return GetAttributeSByID(5); }
  void SetURL(const std::wstring& s) { SetStoredValue(5, s); }
  std::wstring GetDatabaseName() const { return GetName(); }
  void SetDatabaseName(const std::wstring& s) { SetName(s); }
  const std::wstring& GetSoundPath() const { return m_sSoundPath; }
  void SetSoundPath(const std::wstring& p) { m_sSoundPath = p; }
  const std::wstring& GetDocumentSoundPath() const { return m_sSoundPath; }
  void SetDocumentSoundPath(const std::wstring& p) { m_sSoundPath = p; }

  int GetNumSections() const;
  tcLanguage* GetSection(int i) const;
  int GetNumLanguages() const { return GetNumSections(); }
  tcLanguage* GetLanguage(int i) const { return GetSection(i); }

 protected:
  friend void tDeleteNode(tcNode* node) noexcept;
  ~tcDictionary() = default;

 private:
  std::wstring m_sSoundPath;
};
