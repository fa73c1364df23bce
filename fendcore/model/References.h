#pragma once
// Cross-reference nodes: an ordered list of targets. Each target is an
// entry, as a whole or narrowed to some of its senses, with one
// cross-reference type. Targets are stored by node ID and resolved through
// the document's ID index, so a deleted target reads back as null.
#include <cstdint>
#include <vector>

#include "fendcore/model/Node.h"

struct tcRef {
  uint32_t idEntry = 0;
  uint32_t idRefType = 0;
  std::vector<uint32_t> aidSenses;  // empty: the whole entry
};

class tcReferences : public tcElementNode {
 public:
  explicit tcReferences(tcElement* element = nullptr) : tcElementNode(element, NODEKIND_REFERENCES) {}

  int GetNumRefEntries() const { return (int)m_Refs.size(); }
  const tcRef* GetRef(int i) const { return i >= 0 && i < (int)m_Refs.size() ? &m_Refs[i] : nullptr; }
  const std::vector<tcRef>& GetRefs() const { return m_Refs; }
  // Target entry of record i; null when the ID no longer resolves.
  tcEntry* GetRefEntry(int i) const;
  uint32_t GetRefEntryID(int i) const;
  uint32_t GetRefType(int i) const;
  int FindRefEntryIndex(uint32_t entryID) const;
  int GetNumRefSenses(uint32_t entryID) const;
  tcNode* GetRefSense(uint32_t entryID, int j) const;
  uint32_t GetRefSenseID(uint32_t entryID, int j) const;
  uint32_t GetRefTypeByEntry(uint32_t entryID) const;
  uint32_t GetRefTypeBySense(uint32_t senseID) const;
  bool SetRefType(uint32_t entryID, uint32_t typeID);
  uint32_t GetRefEntryIDFromSenseID(uint32_t senseID) const;
  bool HasRefEntry(uint32_t entryID) const { return FindRefEntryIndex(entryID) >= 0; }
  bool HasRefSense(uint32_t entryID, uint32_t senseID) const;
  // Appends a record for the whole entry (it becomes the last record).
  // False when a record for that entry exists already.
  bool AddRefEntry(const tcEntry* entry, uint32_t typeID);
  bool AddRefEntry(uint32_t entryID, uint32_t typeID);
  // Adds a sense to the record of the entry, creating the record (with the
  // type) when there is none.
  bool AddRefSense(uint32_t entryID, uint32_t senseID, uint32_t typeID);
  bool RemoveRefEntry(uint32_t entryID);
  bool RemoveRefSense(uint32_t senseID);
  bool RemoveRefSenseByIndex(uint32_t entryID, int j);
  // Moves the record one place up / down; the new index, -1 when it cannot.
  int MoveU(uint32_t entryID);
  int MoveD(uint32_t entryID);
  void Clear();
  void SetRefs(const std::vector<tcRef>& refs);

 protected:
  friend class tcNode;
  friend void tDeleteNode(tcNode* node) noexcept;
  ~tcReferences();
  void CopyOwnContentTo(tcNode* to, tcCloneContext& ctx) const;
  void Changed();
  std::vector<tcRef> m_Refs;
};

// Reference nodes that point at the entry (as a whole or at one of its
// senses) / at the sense. Appended to list; uses the document's reverse
// index. Returns the number found.
int LemmaFindReferrers(const tcEntry* entry, std::vector<tcReferences*>& list);
int SenseFindReferrers(const tcNode* sense, std::vector<tcReferences*>& list);
// The entries a node's reference descendants point at.
void tEntryFindReferred(const tcNode* node, std::vector<tcEntry*>& list);
