#pragma once
// tcEntryBuilder: the entries whose tree rows a batch holds (rows grouped by
// entry, ordered by node id and sort order) built into the document, in
// two parts.
//
// Made (tcEntryBuilder::Make, on any thread, apart from the document): for
// each entry of the batch,
//  1. its node rows (sort order below 0) made into nodes of no document:
//     text, CDATA and error nodes without ids, elements with their stored
//     ids;
//  2. each node put under its parent (under its entry where the parent is
//     missing); the nodes under the entry itself are the entry's trees;
//  3. the attribute values (sort order 0) set by attribute id; the values
//     of the entry itself and those of list attributes (whose names become
//     item ids) wait for the join, a list's value holding its place as
//     stored, and so does a node's order row (storage/AttributeOrder.h);
//  4. the cross-references (sort order above 0) added to their holders, a
//     sense (type -1) to the entry reference before it.
// Make reads no part of the document: the element types and attributes come
// from a copy of the structure (tcBuildStructure) taken on the loading
// thread, and nothing it makes is indexed or linked into the document.
//
// Joined (Join, on the loading thread, the document written): for each
// entry made,
//  5. passed over when it is loaded already or checked out here (unless
//     forced); otherwise emptied (an entry not in the document is looked
//     for again after the change poll, and its trees are dropped when it
//     still isn't there or was deleted here);
//  6. its trees join the document's ID index (a node whose ID is taken is
//     left out, its children going under the entry) and go under the
//     entry; the values that waited are set, then the orders of the
//     nodes that have an order row;
//  7. every entry built marked loaded.
// Where the structure changed after the copy was taken, the batch is made
// again from its rows (Make leaves them as they are) on the current one.
//
// A row naming an element type, node, attribute or holder that is not there
// is left out with a load error, and so is one whose data was longer than a
// field may be (tsTreeRow::tooLong).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "storage/EntryLoad.h"

class tcAttribute;
class tcChangePoll;
class tcCheckoutKeeper;
class tcDTD;
class tcElement;
class tcEntry;
class tcIO;
class tcLoadedEntries;
class tcLostWorkWarnings;
class tcNode;

// What Make reads of a structure: for each element type its class and
// number, for each of its attributes whether it is a list. Taken on the
// thread that may read the structure; read on any thread afterwards.
class tcBuildStructure {
 public:
  explicit tcBuildStructure(const tcDTD& dtd);
  struct tsAttr {
    uint32_t id;
    const tcAttribute* attribute;  // compared only, never read through
    bool list;
  };
  struct tsType {
    int32_t id;
    const tcElement* element;  // compared only, never read through
    uint32_t number;           // g_ElementNumbers
    int classType;
    std::vector<tsAttr> attrs;
    const tsAttr* Attr(uint32_t id) const;
  };
  const tsType* Type(int32_t id) const;
  // Whether the structure is still what this copy was taken of (the same
  // element types, attributes and list kinds).
  bool Matches(const tcDTD& dtd) const;

 private:
  std::vector<tsType> m_aTypes;
};

// The entries of one batch as Make made them; the nodes no entry took are
// freed with it (on the thread that frees it: the loading thread).
struct tsBuiltBatch {
  tsBuiltBatch() = default;
  tsBuiltBatch(const tsBuiltBatch&) = delete;
  tsBuiltBatch& operator=(const tsBuiltBatch&) = delete;
  ~tsBuiltBatch();
  // What made a row be left out, told when its entry joins.
  enum teProblem {
    kNodeNotMade,
    kOrphan,
    kMissingNode,
    kMissingAttribute,
    kMissingHolder,
    kSenseWithoutEntry,
    kTooLong
  };
  struct tsProblem {
    teProblem kind;
    int32_t a, b;
    // kTooLong: the bytes of the row's data (at least).
    uint64_t bytes = 0;
  };
  struct tsEntry {
    int32_t id;
    // Ranges of trees, values waiting for the join and problems.
    size_t treeBegin, treeEnd;
    size_t valueBegin, valueEnd;
    size_t problemBegin, problemEnd;
    // The range of the entry's nodes (every node of its trees).
    size_t nodeBegin, nodeEnd;
  };
  // The rows (held here when the batch came from the readers).
  std::vector<tsTreeRow> rows;
  std::vector<tsEntry> entries;
  std::vector<tcNode*> trees;  // null once an entry took it
  // Every node made, entry by entry, so that joining an entry reads a list
  // instead of walking its trees.
  std::vector<tcNode*> nodes;
  // A value waiting for the join: the row and the node it is set on (null:
  // the entry itself).
  struct tsValue {
    const tsTreeRow* row;
    tcNode* node;
  };
  std::vector<tsValue> values;
  std::vector<tsProblem> problems;
  // Made on the structure the copy was taken of.
  const tcBuildStructure* structure = nullptr;
};

class tcEntryBuilder {
 public:
  // io: the IO whose document the entries join, told the rows left out;
  // checkouts: the entries checked out here, passed over; loaded: the
  // entries in memory, passed over, emptied before they are read again and
  // marked once built; poll: the change poll step 5 may run; lostWork: the
  // warning of an entry that is not there after it. invalidated: set when
  // that poll changed or deleted node; force: entries checked out here are
  // read again too.
  tcEntryBuilder(tcIO& io, tcCheckoutKeeper& checkouts, tcLoadedEntries& loaded, tcChangePoll& poll,
                 tcLostWorkWarnings& lostWork, bool& invalidated, bool force, tcNode* node);
  tcEntryBuilder(const tcEntryBuilder&) = delete;
  tcEntryBuilder& operator=(const tcEntryBuilder&) = delete;
  // Steps 1 to 4 for the rows from begin to end (which stay as they are)
  // into `out` (emptied first).
  static void Make(const tcBuildStructure& structure, const tsTreeRow* begin, const tsTreeRow* end,
                   tsBuiltBatch& out);
  // Make and Join on this thread. False only when the change poll failed or
  // marking an entry loaded failed.
  bool Build(tsTreeRow* begin, tsTreeRow* end);
  // Steps 5 to 7 for a batch Make made of rows from begin to end; the same
  // answer as Build.
  bool Join(tsBuiltBatch& batch, const tsTreeRow* begin, const tsTreeRow* end);

 private:
  // Step 5 for an entry; false when the poll failed (m_bFailed). Null
  // entry afterwards: its trees are dropped.
  bool EnterEntry(int32_t id, tcEntry*& entry);
  tcEntry* FindEntry(int32_t id) const;
  bool Skipped(uint32_t entryID);
  void JoinTrees(tsBuiltBatch& batch, const tsBuiltBatch::tsEntry& e, tcEntry* entry);
  void SetValue(tcEntry* entry, tcNode* node, const tsTreeRow& row);
  void Tell(const tsBuiltBatch::tsProblem& p, tcEntry* entry);
  bool MarkLoaded();

  tcIO& m_IO;
  tcCheckoutKeeper& m_Checkouts;
  tcLoadedEntries& m_Loaded;
  tcChangePoll& m_Poll;
  tcLostWorkWarnings& m_LostWork;
  bool& m_bInvalidated;
  const bool m_bForce;
  tcNode* m_pNode;
  std::vector<tcEntry*> m_aLoaded;
  std::vector<tcNode*> m_aTaken;
  // The order rows of the entry being joined, put once its values are set.
  std::vector<std::pair<tcNode*, const tsTreeRow*>> m_aOrders;
  // Whether the rows of the entry met last are passed over (loaded already
  // or checked out): asked once per entry, not per row.
  bool m_bHaveSkip = false, m_bSkip = false;
  uint32_t m_nSkipID = 0;
};
