#pragma once
// A section's format record (SFormat): which extra information the preview
// and every single-entry rendering show, the label set per attribute list,
// the reference label set, and the show-notes flag of its export options.
// Stored per data source and section together with the section's search
// flags and preview limits.
#include <string>
#include <vector>

#include "fendcore/render/Render.h"
#include "fendcore/styles/LSMap.h"

class tcAttribute;
class tcConfig;
class tcDocument;
class tcIO;
class tcDTD;
class tcEntry;
class tcNode;
class tcNodeConditionSet;
struct tsSearchContext;

struct SFormat {
  bool bFrequency = false;
  bool bTimestamps = false;
  bool bUsernames = false;
  bool bIncompleteMarker = true;
  bool bHyperlink = false;
  bool bExpandTildes = true;
  bool bEntities = true;
  bool bNoTransforms = false;
  tcLSMap LabelSetMap;
  int nReferenceLabelSet = 0;
  // Only bNotes is used.
  SExportOptions ExportOptions;
};

// The values a section window starts with (before its stored settings).
void tInitSectionFormat(SFormat& f);

// Copies only the show-notes flag.
void FillInSettingsFromFormatSettings(SExportOptions& options, const SFormat& format);
// The record's eight flags, its notes flag and its label sets copied into
// the options.
void tApplyFormatToOptions(SExportOptions& options, const SFormat& format);

// Everything stored per data source and section.
struct tsSectionSettings {
  bool bSearchCaseSensitive = false;
  bool bSearchWholeWordOnly = false;
  bool bSearchRegEx = false;
  SFormat format;
  bool bShowHeadwordPreview = false;
  int nMaxPreviewEntries = 100;
};

// Reads the stored keys from the settings store handed in (the user's,
// which the window that shows the document names; null: none, false) under
// the group of the section node of the IO's data source (nothing without
// an IO or data-source name; returns false then). In a
// termbase ShowHeadwordPreview is off and, for the first section, a stored
// "IndexBy" element name makes its term attribute the program-wide index-by
// attribute. The label-set map is repaired against the structure.
bool tLoadSectionSettings(tcConfig* settings, tcDocument* doc, const tcIO* io, const tcNode* sectionNode,
                          tsSectionSettings& s);
// Writes the keys (nothing without a group); "IndexBy" only for the first
// section while an index-by attribute is current.
bool tSaveSectionSettings(tcConfig* settings, const tcIO* io, const tcNode* sectionNode, const tsSectionSettings& s);
// The same under an explicit group (tests, other stores).
bool tLoadSectionSettingsFrom(tcConfig* settings, const std::wstring& group, tcDocument* doc,
                              const tcNode* sectionNode, tsSectionSettings& s);
bool tSaveSectionSettingsTo(tcConfig* settings, const std::wstring& group, const tcNode* sectionNode,
                            const tsSectionSettings& s);
// The first term field of a termbase (the first listed term attribute that
// exists), which its entry lists are indexed by until the user picks
// another; null for other documents.
tcAttribute* tDefaultIndexBy(const tcDocument* doc);
// Makes the attribute the index-by attribute of doc (tIndexByOf); it is
// dropped again when that document is deleted.
void tSetIndexByOfDocument(const tcDocument* doc, tcAttribute* attribute);

// Copies the search flags into a search context and back.
void tSearchFlagsToContext(const tsSectionSettings& s, tsSearchContext& ctx);
void tSearchFlagsFromContext(const tsSearchContext& ctx, tsSectionSettings& s);

// For every attribute list: a missing value, one below -1 or one past the
// list's label sets becomes 0 (or -1 when the list has none).
void tCheckSelectedLabelSetValidity(const tcDTD* dtd, tcLSMap& map);
// The reference label set: requested below -1 keeps current; anything
// outside the structure's reference label sets becomes 0.
int tRepairReferenceLabelSet(const tcDTD* dtd, int requested, int current);

// The sort-by choice: "- [clear sort-by]", then "element::attribute" for
// every attribute of every element except IDs 1 and 2.
extern const wchar_t* const kClearSortByText;
std::vector<std::wstring> tSortByChoices(const tcDTD* dtd);
// The attribute a choice text names; null for the clear item and for
// unknown names.
tcAttribute* tSortByAttributeFromChoice(const tcDTD* dtd, const std::wstring& text);
// The choice text of an attribute ("element::attribute"); empty for none.
std::wstring tSortByChoiceOf(const tcAttribute* attribute);

// The entry as plain text with a section's format record: its notes flag
// and label sets, the plain-text switches of tEntryToFormattedText, written
// for the section (its index in the document, 0 when none).
std::wstring tEntryAsText(tcDocument* doc, const tcEntry* entry, const SFormat& format, int sectionIndex);

// The format with the fields the user at work may not see left out
// (tLeaveOutHiddenFields): what a page drawn for him (the search hits, the
// cross-reference editor, the bilingual references, the error check, the
// documents' search) renders entries with. A page drawn for a client of
// the document server leaves out that client's fields instead.
SFormat tFormatForUser(const SFormat& format, const tcDocument* doc);

// Pages longer than this get a short notice in place of further entries.
const size_t kEntry2HTMLPageLimit = 30000000;

// Appends the HTML of one entry to page (UTF-8) with a format record (null:
// a default SFormat). highlights, conditions and exporter may be null
// (without an exporter one is allocated for the call). One rendering at a
// time, from any thread. False for a null entry.
bool Entry2HTML(std::string& page, const tcEntry* entry, const SFormat* format, std::vector<tsHighlight>* highlights,
                bool clickToSelect, bool showAll, bool markChanged, const tcNodeConditionSet* conditions,
                tcExportFormatted* exporter);
