#pragma once
// The parts of the main window's menus that follow from data, as data: the
// IO item groups of the File menu, the recent-files items, the Tools-menu
// plug-in items, and the enabled states that follow from the open
// document. The window layer turns them into menu items.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class tcDocument;
class tcIORegistry;
class tcPluginRegistry;
class tcPlugin;

struct tsMenuItemPlan {
  int id = 0;
  std::wstring label;
  std::wstring help;
  std::wstring icon;  // bitmap name, "" for none
};

// One item per registered IO type whose flags carry the group's bit, id =
// block base + registry index, in registry order.
struct tsIOMenuPlan {
  std::vector<tsMenuItemPlan> open, saveAs, saveACopy, import, exportItems, exportEntry;
  // Import group: IO tag -> whether the type is merge-only.
  std::map<std::wstring, bool> importMergeOnly;
};
tsIOMenuPlan tPlanIOMenus(const tcIORegistry& registry);

// The recent-files item of entry i ("tag|data source"): "&<i+1>. <text>"
// for the first nine, the text alone after, its "&" doubled. The text is
// the data source with the path cut in the middle when it is longer than
// kRecentPathMax characters ("/home/ana/…/terms/plant.tbx": the start and
// the file name stay), then " – " and the format in words (the IO type's
// name in the registry; none when the registry knows no such tag). The
// tag itself never shows. The help names the whole data source.
constexpr size_t kRecentPathMax = 60;
std::wstring tShortenPathInMiddle(const std::wstring& path, size_t max);
std::wstring tRecentFileDisplay(const std::wstring& entry, const tcIORegistry* registry);
std::wstring tRecentFileLabel(int index, const std::wstring& entry, const tcIORegistry* registry);
std::wstring tRecentFileHelp(const std::wstring& entry, const tcIORegistry* registry);
// The recent-files items for the list (at most `maximum`), or the one
// disabled placeholder (id 0 in the plan's help means none) when empty.
std::vector<tsMenuItemPlan> tPlanRecentFiles(const std::vector<std::wstring>& entries, int maximum,
                                             const tcIORegistry* registry);

// Tools plug-ins: kind 0 only, at most 80, ids 26114 + n; prefixes "&1. "
// to "&9. ", "&0. " for the tenth, none after.
struct tsToolPluginItem {
  tsMenuItemPlan item;
  const tcPlugin* plugin = nullptr;
};
std::vector<tsToolPluginItem> tPlanToolPlugins(const tcPluginRegistry& registry);
// The plug-in a plug-in item id stands for, or null.
const tcPlugin* tToolPluginForId(const tcPluginRegistry& registry, int id);

// What the document-dependent menu states are computed from.
struct tsMenuStateInput {
  bool bDocumentOpen = false;
  int nSections = 0;
  int nStyleSets = 0;
  bool bPrivStructure = false;       // privilege 100
  bool bPrivUserManagement = false;  // privilege 200
  bool bCanExport = false;
  bool bNetworkIO = false;  // the current IO's flags carry IOFLAG_NETWORK
  bool bDocLocked = false;  // the current IO reports the document lock
  int nWindows = 0;         // open document windows
};
// (id, enabled) for the fixed items a document change updates, in update
// order. The lock item's check state is tsMenuStates::bLockChecked.
struct tsMenuStates {
  std::vector<std::pair<int, bool>> enabled;
  bool bLockChecked = false;
};
tsMenuStates tComputeMenuStates(const tsMenuStateInput& in);

// The four privileges the Entry items and the main toolbar follow, read
// once for the document (all false without one).
struct tsDocumentRights {
  bool addEntries = false;
  bool editEntries = false;
  bool deleteEntries = false;
  bool editStructure = false;
};
tsDocumentRights tDocumentRights(const tcDocument* doc);

// Entry menu and Restore states. (What the other commands need, the
// command registry answers: frame/ui/FrameCommands.h tApplyCommandStates.)
struct tsEntryStateInput {
  bool bSectionWindow = false;
  bool bEntry = false;
  tsDocumentRights rights;   // the record the main toolbar reads too
  bool bCanRestore = false;  // an IO exists and it can restore
};
std::vector<std::pair<int, bool>> tComputeEntryMenuStates(const tsEntryStateInput& in);

// The check state of popup item i in a packed list (32 per word; bit i % 32
// of word i / 32); false past the end of the list.
bool tPopupItemChecked(const std::vector<uint32_t>& checks, size_t i);
