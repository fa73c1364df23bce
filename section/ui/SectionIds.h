#pragma once
// The window and control ids of a section window: a block of ids of its
// own for each window's controls (SectionControlIds, Section.cpp).
#include "common/ui/ControlIds.h"

// Offsets into the block of window and control ids of a section window (see
// SectionControlIds()).
enum {
  ID_SECTION_FIRST,  // + the section's index, below kSectionWindowIds
  ID_SECTION_LAST = ID_SECTION_FIRST + 999,
  ID_ENTRYLIST,
  ID_MRULIST,
  ID_QUICKSEARCH,
  ID_NOTEBOOK,
  ID_BILINGUALREFS,
  ID_NEWENTRY,
  ID_DELETEENTRY,
  ID_PREVIEW_SASH,
  ID_SIDEPANEL_SASH,
  ID_EDITPANELS_SASH,
  ID_SECTION_COUNT
};
constexpr int kSectionWindowIds = ID_SECTION_LAST - ID_SECTION_FIRST + 1;
const CControlIds& SectionControlIds();
inline int SectionId(int offset) { return SectionControlIds().Id(offset); }
