#pragma once
// Cell texts of the entry list: the row's value with the right-to-left
// wrapping, the homonym number, the status markers (changed, tagged, checked
// out, snapshot), the not-loaded mark, and the term columns of termbases.
// A headword, a homonym number or a term the user at work may not see
// (fendcore/model/FieldRights.h) is none here.
#include <set>
#include <string>

class tcDocument;
class tcEntry;
class tcIO;
class tcAttribute;
class tcNode;
class tcSnapshots;
class tcTagSet;
class tcEntryRows;

// Texts of the three markers (each begins with a space).
struct tsEntryListMarkers {
  std::wstring checkedOut, tagged, snapshot;
};
// The emoji markers, or the older symbols for an OS version code of 15 or less.
tsEntryListMarkers tEntryListMarkersFor(int osVersion);

const size_t kEntryListCellCap = 1500;

struct tsEntryListCellContext {
  tcDocument* doc = nullptr;
  tcNode* windowNode = nullptr;  // the section (or document root)
  const tcEntryRows* rows = nullptr;
  const tcTagSet* tags = nullptr;
  const std::set<tcEntry*>* checkouts = nullptr;
  const tcSnapshots* snapshots = nullptr;
  tcIO* io = nullptr;                      // the current IO (on-demand loading)
  const tcAttribute* indexBy = nullptr;    // the program-wide index-by attribute
  tsEntryListMarkers markers;
  bool termbase = false;
};

// The text of a cell; "(?)" outside the rows.
std::wstring tEntryListCellText(const tsEntryListCellContext& ctx, long item, long column);
// The row of an XLIFF file, which heads the rows of its units: "File:",
// the file's "original" name and its languages ("File: guide.docx  (en →
// de)").
std::wstring tXLIFFFileHeading(const tcNode* file);
// True when the row is such a heading (painted bold on a shaded ground).
bool tEntryListRowIsHeading(const tsEntryListCellContext& ctx, long item);
// True when the row shows a changed entry (painted dark red).
bool tEntryListRowChanged(const tsEntryListCellContext& ctx, long item);
