#pragma once
// The preview page of a section window: page header with the style sheets,
// notices, and one of the bodies (XLIFF segments, TMX units, the node XML of
// generic XML documents, the statistics or document-information page, or the
// entry body: the selected entry with its extras and the following entries
// of the list). Everything here is headless; the window gathers what the
// builder reads into a tsPreviewContext and shows the page it returns.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fendcore/misc/MemoryInfo.h"

class tcAttribute;
class tcCommandRegistry;
class tcDocument;
class tcEntry;
class tcExportFormatted;
class tcFilterParser;
class tcIO;
class tcNode;
class tcOutputGenerator;
class tcSnapshots;
class tcSortedEntry;
struct tcError;
class tcEntryRows;
class tcTagSet;
class tcPreviewWidgetSink;
struct SFormat;


// Program-wide display switches the page reads (the stored ones come from
// the options of "/UserInterface", the others start off every run).
struct tsPreviewSwitches {
  bool previewSelectedOnly = false;
  bool previewSelectedSubtree = false;
  bool underlineLinks = true;
  bool previewAllStyleSets = true;
  bool clickToSelect = true;
  bool wideToolsWindow = false;
  bool showAll = false;
  bool fanouts = false;
  bool showTagged = false;
  bool highlightUndefinedTEs = false;
  bool highlightUndefinedEx = false;
  bool highlightDuplicates = false;
  bool spellCheck = false;           // spell checking (program-wide, off at start)
  bool highlightSelected = true;     // /UserInterface HighlightSelected
  bool noPreviewHighlights = false;  // /Preview NoPreviewHighlights
  // The find dialog's option to show every field while its matches are
  // shown.
  bool findShowAllFields = false;
  bool editInPreview = false;
  bool xmlView = false;      // the XML view box below the selected entry
  bool xmlTreeView = false;  // the XML tree view box
};

struct tsPreviewContext {
  tcDocument* doc = nullptr;
  tcNode* windowNode = nullptr;  // the section, or the document root
  bool sectionNode = true;       // the window shows a section
  tcEntry* selectedEntry = nullptr;
  tcNode* selectedNode = nullptr;
  // The program's parser analyzer: its matches are listed below the
  // selected entry (null: none).
  tcFilterParser* parserAnalyzer = nullptr;
  const tcEntryRows* rows = nullptr;
  int currentRow = -1;  // the row of the selected entry (GetCurrentEntryListIndex)
  const SFormat* format = nullptr;
  bool showHeadwordPreview = false;
  int maxPreviewEntries = 100;
  bool termbase = false;
  bool besideTools = true;
  int screenHeight = 768;
  const tcTagSet* tags = nullptr;
  const tcSnapshots* snapshots = nullptr;
  tcIO* io = nullptr;
  bool multiUser = false;        // the IO has IOFLAG_NETWORK
  std::wstring backupsFolder;    // the configured backups folder
  std::wstring dataFolder;       // style sheets and images ("Preview/...", "Images/...")
  int htmlEngine = 2;            // 0 wxHtmlWindow, 2 the web view
  tsPreviewSwitches sw;
  // The smart preview's widgets: set only while the window has a preview
  // area whose view can run scripts; null writes no widget wrappers.
  tcPreviewWidgetSink* widgets = nullptr;
  const tcAttribute* indexBy = nullptr;
  // /Preview preferences.
  int maxRefreshTime = 1000;
  bool realTimeErrorChecks = true;
  bool showWhitespace = false;
  bool editInPreviewShowEditTags = true;
  bool multipleStyleSetsColumnView = false;
  bool showOriginalSnapshot = true;
  // /UserInterface Snapshots: the waypoint toolbar above a snapshot.
  int snapshotsMode = 0;
  // The document can restore an entry: the toolbar offers "Restore".
  bool canRestore = false;
  // The window's commands, whose labels and help the toolbar's links show
  // (null: none, and no links).
  const tcCommandRegistry* commands = nullptr;
  // The servers' status lines (key order), shown above everything; and
  // the diagnostics line shown while the stress tester runs, with the
  // process memory figures (false: not available).
  std::map<std::wstring, std::wstring> serverStatus;
  bool stressTesting = false;
  std::function<bool(tsProcessMemory&)> memoryInfo = &tcProcessMemoryInfo::GetMemUsageInfo;
  // Neighbours: the preview header toolbar, the statistics body (after
  // the document information: the statistics page, or its command bar),
  // the entry's own problems (GetEntryErrors when empty). Each may be empty.
  std::function<void(std::string& page)> headerToolbar;
  std::function<void(std::string& page, bool statistics, bool extended)> statisticsBody;
  std::function<void(const tcEntry* entry, std::vector<tcError>& errors)> entryErrors;
  // The selected entry was replaced while all entries were loaded for the
  // fan-outs: the window deselects it.
  std::function<void()> selectedEntryInvalidated;
};

// Writes the whole page (UTF-8) into page. Returns true.
bool tCreatePreviewHtml(const tsPreviewContext& ctx, bool statistics, bool extended, std::string& page);

// The next preview element id: "ri1" .. "ri10000", then "ri1" again.
std::string tNewPreviewElementID();

// For every node from node up to (not including) the entry: the other
// children of its parent. Nothing without an entry.
void tCollectCollapsedSiblings(const tcEntry* entry, const tcNode* node, std::vector<tcNode*>& out);

// One table row of the preview for an entry (nothing for none), written
// through the generator that the exporter writes into.
void tOutputEntry(const tsPreviewContext& ctx, tcOutputGenerator& out, tcEntry* entry, bool main,
                  tcExportFormatted* exporter, bool nested, const tcSortedEntry* row, int rowIndex);
// The row of a generic XML document (XLIFF, TMX, XML): the row's node in
// the current style set's style for its element; nothing without a node.
void tOutputEntry2(const tsPreviewContext& ctx, tcOutputGenerator& out, tcExportFormatted* exporter,
                   const tcSortedEntry* row);
// The status markers of an entry ("&nbsp;" when there are none).
void tGetEntryStatusHTML(const tsPreviewContext& ctx, std::string& out, const tcEntry* entry, bool main);
// The HTML of one entry outside the page: bare is the exporter's output
// with its leading and trailing line breaks removed; otherwise a whole
// table row.
void tGetEntryHTML(const tsPreviewContext& ctx, std::string& out, tcEntry* entry, bool bare);

// One entry's HTML for a smart-preview widget: the page's export options;
// the masked notice in place of an entry hidden by the style set's mask.
void tPreviewGenerateEntry(const tsPreviewContext& ctx, std::string& out, tcEntry* entry);

// Repairs node IDs shared within the entry (fresh IDs, one visible warning
// each naming context) for documents whose dictionary name is in the
// repair list, which starts empty. Returns the number of nodes renumbered.
std::vector<std::wstring>& tDuplicateIDRepairTitles();
int tDoEntryRealTimeDuplicateIDCheck(tcDocument* doc, tcEntry* entry, const char* context);

// The time budget of the entry body: /Preview MaxRefreshTime with 0,
// negative and values above 120000 as 120000.
int tPreviewTimeBudget(int maxRefreshTime);
// How many following entries the body writes (before the stop watch).
int tPreviewFollowingEntries(const tsPreviewContext& ctx, int styleSetsWritten);

// A local file as a URL for the engine: "file:///" before it (unless the
// engine is wxHtmlWindow), spaces as "%20", backslashes as "/".
std::string tMakeHTMLFileURL(const std::wstring& path, int engine);
