#pragma once
// The tags part of a section window: the tagging commands, tag-set files,
// and the walk over tagged rows (SectionTags.cpp). The
// tags themselves are the model's (the list, the preview and the filters
// show them).
#include <cstdint>
#include <set>
#include <vector>

#include "common/EntrySets.h"
#include "section/ui/SectionPart.h"

class tcElement;
class tcEntry;
class tcFilter;
class CPreviewPart;
class CStatisticsPart;

class CTagsPart : public CSectionPart {
 public:
  // preview: where the tagged entries are shown; statistics: where their
  // element details go.
  CTagsPart(CSection& host, CPreviewPart& preview, CStatisticsPart& statistics)
      : CSectionPart(host), m_Preview(preview), m_Statistics(statistics) {}

  // Tags (untags) the entry; the views show it.
  void Tag(tcEntry* entry);
  void Untag(tcEntry* entry);
  bool IsTagged(const tcEntry* entry) const;
  void ClearAllTags();
  size_t GetNumTagged() const;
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
  // Whether one of the rows shows the entry.
  bool IsEntryVisible(const tcEntry* entry) const;
  // Statistics: the element's details over the tagged entries.
  void StatsElemDetailsTagged(tcElement* element);

 private:
  CPreviewPart& m_Preview;
  CStatisticsPart& m_Statistics;
};
