#pragma once
// What the filter builder does with the nodes its conditions match: collect
// them per entry, delete them (with or without their children), run a node
// action on them, delete their text children, move them to the end of their
// parent, and count their values and types for the statistics pages. Nodes
// are held by ID: a node gone after an earlier step (or a script) is
// skipped.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class tcDocument;
class tcElement;
class tcEntry;
class tcFilter;
class tcNode;
class tcNodeAction;

// The IDs of the distinct nodes the filter highlights in the entry (in the
// order of the highlights); none when the entry does not pass.
std::vector<uint32_t> tCollectFilterMatches(tcFilter* filter, tcNode* entry);

// Asks before an entry changes; the default asks the document
// (tcDocument::RequestModify3, not interactive).
typedef std::function<bool(tcDocument* doc, tcEntry* entry)> tEntryModifyRequest;

// Each action below works through the list in order, skips IDs whose node
// is no longer under the document root, changes only entries whose
// modification was granted, marks each changed entry changed, the document
// dirty and triggers Evt_EntryChanged once per changed node; the list is
// emptied. The entry node itself is never deleted or moved.
// Removes each node with its subtree.
void tActionDeleteList(tcDocument* doc, std::vector<uint32_t>& ids, const tEntryModifyRequest& modify = nullptr);
// Applies the node action where its applies-to test says so.
void tActionGenericTest(tcDocument* doc, std::vector<uint32_t>& ids, tcNodeAction& action,
                        const tEntryModifyRequest& modify = nullptr);
// Removes the text children of each node.
void tActionDeleteTextChildren(tcDocument* doc, std::vector<uint32_t>& ids,
                               const tEntryModifyRequest& modify = nullptr);
// Moves each node to the end of its parent's children (so matching siblings
// end up last, in list order).
void tActionMoveToEnd(tcDocument* doc, std::vector<uint32_t>& ids, const tEntryModifyRequest& modify = nullptr);

// The entries of the nodes (first-seen order) and each entry's nodes.
void tConvertNodeListToEntryList(tcDocument* doc, const std::vector<uint32_t>& ids, std::vector<tcEntry*>& entries,
                                 std::map<tcEntry*, std::vector<tcNode*>>& nodes);

// Orders texts by their UTF-16 code units.
struct tsUTF16Less {
  bool operator()(const std::wstring& a, const std::wstring& b) const;
};

// Counts of the nodes' values: a text node's text, else its children's XML,
// without the fields the user at work may not see.
class tcChildValueCounts {
 public:
  void Add(tcDocument* doc, const std::vector<uint32_t>& ids);
  // "<html><body><p>Results:</p><table>" with one row per value.
  std::wstring GetHTML() const;
  std::map<std::wstring, int, tsUTF16Less> m_Counts;
};

// Counts of the nodes by element type, class name and class number.
class tcNodeTypeCounts {
 public:
  void Add(tcDocument* doc, const std::vector<uint32_t>& ids);
  std::wstring GetHTML() const;
  std::map<const tcElement*, int> m_ByElement;
  std::map<std::wstring, int, tsUTF16Less> m_ByClassName;
  std::map<int, int> m_ByClassType;
};

// The confirmation text of an action on every collected node.
std::wstring tFilterActionConfirmText(const std::wstring& label, int count);
