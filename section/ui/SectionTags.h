#pragma once
// The tags part of a section window: the tagged entries of the section,
// tagging commands, tag-set files, and the walks over tagged rows and
// filter matches (SectionTags.cpp).
#include <cstdint>
#include <set>
#include <vector>

#include "common/EntrySets.h"
#include "section/ui/SectionPart.h"

class tcElement;
class tcEntry;
class tcFilter;

class CTagsPart : public CSectionPart {
 public:
  explicit CTagsPart(CSection& host) : CSectionPart(host) {}

  tcTagSet& Set() { return m_Tags; }
  const tcTagSet& Set() const { return m_Tags; }
  void Tag(tcEntry* entry) { m_Tags.Tag(entry); }
  void Untag(tcEntry* entry) { m_Tags.Untag(entry); }
  bool IsTagged(const tcEntry* entry) const { return m_Tags.IsTagged(entry); }
  void ClearAllTags() { m_Tags.ClearAllTags(); }
  size_t GetNumTagged() const { return m_Tags.GetNumTagged(); }
  // The section's tagged entries in the section's order.
  void GetEntriesTagged(std::vector<tcEntry*>& out) const;
  // Tags every row from the selected one to the last tagged one before it.
  void TagRangeToSelectedEntry();
  void InvertTagged();
  // Tags the entries whose IDs a tag-set file lists (first field of a line).
  void LoadTagset();
  // The tagged entries the section still has, in ID order; their IDs.
  void GetTaggedEntries(std::vector<tcEntry*>& out) const;
  void GetTaggedEntryIDSet(std::set<uint32_t>& out) const;
  // Selects the next row with a tagged entry; false at the end of the list.
  bool SelectNextTagged();
  // Shows every tagged entry of the section on one page.
  void ViewTagged();
  // Selects the next node the filter highlights, from the selected node on
  // and through the following rows (wrapping); without a filter the filter
  // pane's next-match step.
  void SelectNextFilterMatch(tcFilter* filter, bool focus);
  // Whether one of the rows shows the entry.
  bool IsEntryVisible(const tcEntry* entry) const;
  // Statistics: the element's details over the tagged entries.
  void StatsElemDetailsTagged(tcElement* element);

 private:
  tcTagSet m_Tags;
};
