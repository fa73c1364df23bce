#pragma once
// The HTML strip above every preview page: the waypoint toolbar of the
// entry snapshots, the advanced-search toolbar, the header table (section
// name or sort order, document mode, alphabet quick links, style sets,
// terminology columns, a row the document's script makes) and the dashboard
// of tagged entries, the active filter and the display modes that are on.
// Every control is a link: a command's link (tCommandLink, with its
// arguments), run on the window whose page it is, or a page link word. A
// command's link shows the command's label and help (as its title) as the
// registry declares them; a variant of a command (run with an argument:
// "First+Diffs", "Apply Actions (tagged)") a catalogue text of its own. A
// command the registry does not declare gets no link.
#include <string>
#include <vector>

class tcCommandRegistry;

struct tsPreviewHeaderInput {
  // The commands of the window, whose texts the links show (null: none,
  // and no command links).
  const tcCommandRegistry* commands = nullptr;
  // The document's handle (decimal), the parser search's argument.
  std::wstring document;
  int snapshots = 0;       // /UserInterface Snapshots: 1 none, 3 reduced
  bool canRestore = false;  // the document can restore an entry (Edit > Restore)
  int advancedSearch = 1;  // /UserInterface AdvancedSearch: 1 hides it
  bool adminFeatures = false;
  bool plovDocument = true;  // document type "Plov"
  bool termbase = false;
  // "GENERIC_SORTBY: element::attribute" when there is a sort-by attribute.
  std::wstring sortByText;
  bool sideBySide = false;
  std::wstring sectionName;
  // Generic XML documents: the catalogue's name of the mode (XML, TMX or
  // XLIFF); empty for others.
  std::wstring xmlMode;
  std::string quickLinks;  // the alphabet quick-link bar, empty for none
  std::vector<std::wstring> styleSets;
  int currentStyleSet = 0;
  bool columnsView = false;  // /Preview MultipleStyleSetsColumnView
  int currentExporter = 0;
  std::string customRow;  // the script's result (UTF-8), empty for none
  // The filter (none when not filtered): matches, passed, entries, overrides.
  bool filtered = false;
  int matches = 0, passed = 0, entries = 0, overrides = 0;
  int tagged = 0, tagTotal = 0;
  bool showAll = false, fullScreen = false;
  // Texts of the catalogue, as the caller found them.
  std::wstring filteredLabel, overridesLabel, unapplyLabel;
  std::wstring dataFolder;  // image files
};

// The waypoint toolbar: nothing with Snapshots 1; only "All with diffs" and
// "Show Differences" with 3. caption (e.g. "Original") heads it when given.
// "Restore" only where the document can restore an entry (a database
// document; a file document has nothing to restore from).
void tAppendWaypointToolbar(std::string& page, const tcCommandRegistry* commands, const std::wstring& caption,
                            int snapshotsMode, bool canRestore);
// The whole strip, the waypoint toolbar first.
void tAppendPreviewHeaderToolbar(std::string& page, const tsPreviewHeaderInput& in);
// The dashboard line alone (empty when nothing is to report).
std::string tPreviewDashboard(const tsPreviewHeaderInput& in);
