#pragma once
// The HTML of the compare preview and of the compare report: each side of
// a pair rendered by the formatted exporter with the differences
// highlighted, followed by a structured view of the entry's node tree in
// which differing nodes and attributes are coloured and differing text is
// framed.
#include <string>
#include <vector>

#include "fendcore/search/Highlight.h"
#include "fendcore/model/Node.h"

class tcCompareSession;
class tcEntry;
class tcProgress;
class tiReportMessages;
struct SExportOptions;
struct tsCompareItem;

// The export options of the preview.
SExportOptions tComparePreviewOptions();
// The compare context of a previewed pair.
tsCompareContext tMakePreviewContext(const tcCompareSession& session);
// One highlight per difference record of each side: a frame in the left
// document's text colour, dotted for an attribute, solid for a node.
void tBuildCompareHighlights(const tsCompareContext& ctx, const tcDocument* left, std::vector<tsHighlight>& leftOut,
                             std::vector<tsHighlight>& rightOut);

// Appends the formatted rendering of the entry and its structured view.
void tOutputComparePreview(const tcCompareSession& session, int sectionIndex, std::string& text, const tcEntry* entry,
                           std::vector<tsHighlight>* highlights);
// Appends the structured view of a node and its descendants.
void WriteNode_Structured(int sectionIndex, std::string& text, const tcNode* node, int& depth,
                          const std::vector<tsHighlight>* highlights);

// Judges the item afresh and appends its table.
void tWriteComparePreviewItem(tcCompareSession& session, std::string& page, tsCompareItem* item);
// The whole preview page of the selection (at most five items, the last
// selected first); clears the session's stale mark.
std::string tBuildComparePreviewPage(tcCompareSession& session);

// The report page: heading, then one row per item (all, or those the view
// flags show). False when the progress was cancelled.
bool tBuildCompareReport(const tcCompareSession& session, bool all, const std::wstring& leftDatasource,
                         const std::wstring& when, tcProgress* progress, std::string& page);
// Builds the report and writes it through the atomic write (a file replaced
// that had other names, hard links, is told of through messages); error
// says why it failed. False when cancelled or not written.
bool tSaveCompareReport(const tcCompareSession& session, const std::wstring& path, bool all,
                        const std::wstring& leftDatasource, tcProgress* progress, std::wstring& error,
                        tiReportMessages& messages);
