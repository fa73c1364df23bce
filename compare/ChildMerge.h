#pragma once
// How Merge brings the other entry's sub-elements into the open document's
// entry (the entry's own values are copied by the caller):
// - ByID ("Same ID" ticked): a sub-element replaces the one here of the
//   same element and node ID, where the two entries share their IDs (the
//   one came from the other: the entries have one ID and every sub-element
//   of an ID on both sides is of one element; every document numbers its
//   nodes itself, so in two files numbered apart an ID names unrelated
//   sub-elements). A sub-element here pairs once, never with one the merge
//   brought in. Only sub-elements that meet the merge conditions (list
//   values one of them must carry) are added or replaced; the rest, and
//   all of two entries that do not share their IDs, go by content.
// - ByContent: a sub-element equal to one here is not doubled (the fields
//   the user may not see counting as empty), one of a one-only relation
//   overwrites the one here, others are added where the structure's order
//   puts them.
// Values that find no field here are noted in the main context.
#include <cstdint>
#include <utility>
#include <vector>

class tcAttribute;
class tcCloneContext;
class tcCompareMerge;
class tcDocument;
class tcElement;
class tcEntry;
class tcNode;
struct tsCompareSettings;

class tcChildMerge {
 public:
  tcChildMerge(tcDocument* left, const tsCompareSettings& settings, const tcCompareMerge& cm,
               const std::vector<std::pair<const tcAttribute*, uint32_t>>& conditions);
  void ByID(tcEntry* left, const tcEntry* right, tcCloneContext& main);
  void ByContent(tcEntry* left, const std::vector<const tcNode*>& children, tcCloneContext& main);

 private:
  bool PassesConditions(const tcNode* child) const;
  bool SharesChildIDs(const tcEntry* left, const tcEntry* right, const tcCloneContext& main) const;
  bool HasEqualChild(const tcEntry* left, const tcNode* child, const tcElement* type, bool plain) const;

  tcDocument* m_pDoc;
  const tsCompareSettings& m_Settings;
  const tcCompareMerge& m_CompareMerge;
  const std::vector<std::pair<const tcAttribute*, uint32_t>>& m_Conditions;
};
