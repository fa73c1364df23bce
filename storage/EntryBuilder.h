#pragma once
// tcEntryBuilder: the entries whose tree rows a batch holds (rows grouped by
// entry, ordered by node id and sort order) built into the document, in
// these steps:
//
//  1. each entry met: passed over when it is loaded already or checked out
//     here (unless forced); otherwise emptied (an entry not in the
//     document is looked for again after the change poll, and its rows are
//     left out when it still isn't there or was deleted here);
//  2. its node rows (sort order below 0) made into nodes: text, CDATA and
//     error nodes without ids, elements with their stored ids;
//  3. each node put under its parent (under its entry where the parent is
//     missing);
//  4. the attribute values (sort order 0) set, a list's names as item ids;
//  5. the cross-references (sort order above 0) added to their holders, a
//     sense (type -1) to the entry reference before it;
//  6. every entry built marked loaded.
//
// Texts are moved out of the rows into the nodes. A row naming an element
// type, node, attribute or holder that is not there is left out with a
// load error.
#include <cstdint>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

class tcEntry;
class tcNode;
class tcODBC;
struct tsTreeRow;

class tcEntryBuilder {
 public:
  // invalidated: set when the change poll that step 1 may run changed or
  // deleted node; force: entries checked out here are read again too.
  tcEntryBuilder(tcODBC& io, bool& invalidated, bool force, tcNode* node);
  tcEntryBuilder(const tcEntryBuilder&) = delete;
  tcEntryBuilder& operator=(const tcEntryBuilder&) = delete;
  // False only when the change poll failed or marking an entry loaded
  // failed.
  bool Build(tsTreeRow* begin, tsTreeRow* end);

 private:
  struct tsPending {
    tcEntry* entry;
    tcNode* node;
    int32_t parent;
  };
  struct tsAttr {
    tcEntry* entry;
    const tsTreeRow* row;
  };
  struct tsRef {
    tcEntry* entry;
    int32_t holder;
    int32_t type;
    int32_t target;
  };
  // Step 1 for the row's entry; false when the poll failed (m_bFailed).
  // m_pEntry null afterwards: its rows are left out.
  bool EnterEntry(const tsTreeRow& row);
  // An entry not in the document: the poll, then looked for again.
  tcEntry* FindMissingEntry(const tsTreeRow& row);
  tcEntry* FindEntry(int32_t id) const;
  bool Skipped(uint32_t entryID);
  // Step 2 for one node row.
  void MakeNode(tsTreeRow& row);
  // A node of the batch, or found below its entry.
  tcNode* Find(tcEntry* entry, int32_t id);
  void LinkNodes();
  void SetValues();
  void AddReferences();
  bool MarkLoaded();

  tcODBC& m_IO;
  bool& m_bInvalidated;
  const bool m_bForce;
  tcNode* m_pNode;
  // Open addressing: one probe of a flat table per row, no node per id.
  boost::unordered_flat_map<int32_t, tcNode*> m_Local;
  std::vector<tsPending> m_aNodes;
  std::vector<tsAttr> m_aAttrs;
  std::vector<tsRef> m_aRefs;
  std::vector<tcEntry*> m_aLoaded;
  tcEntry* m_pEntry = nullptr;
  int32_t m_nPrevious = -1;
  // Whether the rows of the entry met last are passed over (loaded already
  // or checked out): asked once per entry, not per row.
  bool m_bHaveSkip = false, m_bSkip = false;
  uint32_t m_nSkipID = 0;
};
