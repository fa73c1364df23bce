#pragma once
// The figures of the statistics pages: one walk of a document that counts,
// per element type of the structure, its instances in a scope (a section,
// a subtree or the whole document) and in the whole document, the
// attributes with values, the list items used, the children by child type,
// the text, CDATA and error nodes and the cross-references. The records
// are plain data that the page writers read; nothing here writes HTML.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class tiReportMessages;
class tcAttribute;
class tcDTD;
class tcDictionary;
class tcElement;
class tcLanguage;
class tcNode;

// Key -> count; keys ascend. A missing key reads as no count.
typedef std::map<int, int> tcStatsCountMap;

// The count at key, or -1 when the map lacks the key.
int tStatsGet(const tcStatsCountMap& map, int key);
// Adds 1 at key (a missing key counts as 0).
inline void tStatsInc(tcStatsCountMap& map, int key) { ++map[key]; }

// One attribute of one element type (extended mode only).
struct tsAttrStats {
  uint32_t nCount = 0;       // instances in the scope on which it has a value
  uint32_t nCountTotal = 0;  // the same over the whole document
  tcStatsCountMap mapListItems;       // list item ID -> uses in the scope
  tcStatsCountMap mapListItemsOther;  // list item ID -> uses outside the scope only
  tcStatsCountMap mapNumListItems;    // multiple lists: items on an instance -> instances
};

// Children of one type C under instances of one parent type P (entry j of
// P's aChild names the type at position j of the computation order).
struct tsChildStats {
  tcStatsCountMap Map;     // k -> instances of P in the scope with exactly k children of C (k >= 1)
  tcStatsCountMap MapAll;  // the same over the whole document
  uint32_t nParents = 0;       // instances of P in the scope with a child of C
  uint32_t nParentsTotal = 0;  // the same over the whole document
};

struct tsElementStats {
  tcElement* pElement = nullptr;
  uint32_t nCount = 0;       // instances in the scope
  uint32_t nCountTotal = 0;  // instances in the whole document
  std::vector<tsAttrStats> aAttr;    // one per attribute, in attribute order
  std::vector<tsChildStats> aChild;  // one per element record
  tcStatsCountMap mapNumChildren;    // children of any kind -> instances (extended)
  uint32_t nNumText = 0;             // text children over all instances (extended)
  uint32_t nNumCDATA = 0;
  uint32_t nNumError = 0;
};

// Cross-references (counted in every mode).
struct tsRefStats {
  tcStatsCountMap mapTypes;    // type ID -> references; 0 and every structure type present
  tcStatsCountMap mapNumRefs;  // references on one holder -> holders
  std::map<int64_t, int64_t> mapNumSenses;  // senses named for a reference's entry -> references
  void Clear();
};

struct tsDocStats {
  uint32_t nText = 0, nTextTotal = 0;
  uint32_t nCDATA = 0, nCDATATotal = 0;
  uint32_t nError = 0, nErrorTotal = 0;
  std::map<unsigned, int> mapErrorTypes;  // error type -> error nodes in the scope
  // The element records in the order of computation: they name the child
  // type of every aChild position after the element vector was re-sorted.
  // Only pElement and mapNumChildren are filled.
  std::vector<tsElementStats> aElementOrder;
  tsRefStats refs;       // in the scope
  tsRefStats refsTotal;  // in the whole document
};

// Computes the statistics of a document. With a section (and sections
// under the root) the scope is that section and the other sections are
// counted towards the totals; otherwise the scope is the subtree below
// scope (below root when null) and there is nothing else. Expects an empty
// element vector and a reset document record; appends one element record
// per element type of the structure (IDs 1 and 2 excepted), adds the
// scope's nodes to nodesInScope and sets nodesTotal. Holds the document's
// read lock while it walks.
void statsCalc(tcDictionary* root, tcNode* scope, tcLanguage* section, tsDocStats& docStats,
               std::vector<tsElementStats>& elements, bool extended, int& nodesInScope, int& nodesTotal);

// Empties the record for the next computation.
void tStatsResetDocStats(tsDocStats& docStats);

// floor(part / whole * 100) in single precision; 0 for a whole of 0.
int tStatsPercent(unsigned part, unsigned whole);

// Counts the list items of a node's attribute into map: every item of a
// multiple list (ID 0 included); for a single list, a text or an integer
// attribute the one item it names, unless that is none.
void tStatsCountListItems(tcStatsCountMap& map, const tcNode* node, const tcAttribute* attr);

// The statistics text file: for each section of the document (the window's
// own node in place of each when it shows no real section), one line
// "element<TAB>instances" per element type, then one line
// "element::attribute<TAB>instances with a value<TAB>element instances"
// per attribute of the element types that frame nothing, through the atomic
// write: a file replaced that had other names (hard links) is told of
// through messages. False when the file cannot be written, with the
// writer's reason in error when given.
bool tStatsSaveText(tcDictionary* root, tcNode* windowNode, bool windowShowsSection, const std::wstring& path,
                    tiReportMessages& messages, std::wstring* error = nullptr);
