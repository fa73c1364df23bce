#pragma once
// A section window's tagged entries (IDs, ascending, binary search), the
// four entry sets handed to batch actions, and the recent-entries list with
// its stored form.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class tcEntry;
class tcDocument;
class tcLanguage;
class tcNode;

class tcTagSet {
 public:
  // Inserts the entry's ID at its sorted place unless it is present.
  void Tag(const tcEntry* entry);
  void Untag(const tcEntry* entry);
  bool IsTagged(const tcEntry* entry) const;  // false for null
  bool IsTaggedID(uint32_t id) const;
  void ClearAllTags() { m_aIDs.clear(); }
  size_t GetNumTagged() const { return m_aIDs.size(); }
  const std::vector<uint32_t>& GetIDs() const { return m_aIDs; }
  // Inverts the tags over the given entries (tagged ones are untagged,
  // the others tagged); IDs of other entries stay. One pass over the set.
  void Invert(const std::vector<tcEntry*>& entries);
  // Tags every given entry; one pass over the set.
  void TagAll(const std::vector<tcEntry*>& entries);
  // Untags every given entry; one pass over the set.
  void UntagAll(const std::vector<tcEntry*>& entries);

 private:
  // Index of id, or -(insertion point) - 1.
  long Search(uint32_t id) const;
  std::vector<uint32_t> m_aIDs;
};

// Entry sets of a section node (nothing when the node is not a section);
// each appends to out in section order.
void tGetEntriesAll(const tcNode* sectionNode, std::vector<tcEntry*>& out);
// The entries passing the section's current filter, each loaded first.
void tGetEntriesFiltered(tcDocument* doc, const tcNode* sectionNode, std::vector<tcEntry*>& out);
void tGetEntriesSelected(const tcNode* sectionNode, tcEntry* selected, std::vector<tcEntry*>& out);
void tGetEntriesTagged(const tcNode* sectionNode, const tcTagSet& tags, std::vector<tcEntry*>& out);

// The recent-entries list: row 0 the most recent, at most kMaxRecent rows.
class tcRecentEntries {
 public:
  static const int kMaxRecent = 96;
  // Moves or adds the entry to the top; drops the last row past the limit.
  // Returns the index the entry had before (-1 when new).
  int Add(tcEntry* entry);
  // Removes the entry's row; returns its index or -1.
  int Remove(const tcEntry* entry);
  int Find(const tcEntry* entry) const;
  int GetNum() const { return static_cast<int>(m_aEntries.size()); }
  tcEntry* Get(int i) const;
  void Clear() { m_aEntries.clear(); }
  // "MRU": the IDs from top to bottom joined by ",".
  std::wstring ToConfigString() const;
  // Appends, for the first kMaxRecent items of the text, the entries of the
  // section that exist and are not listed yet.
  void LoadFromConfigString(const std::wstring& text, const tcLanguage* section);
  const std::vector<tcEntry*>& GetEntries() const { return m_aEntries; }

 private:
  std::vector<tcEntry*> m_aEntries;
};
