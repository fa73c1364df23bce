#pragma once
// The parts of the main window's menus that follow from data, as data: the
// IO item groups of the File menu, the recent-files items, the Tools-menu
// plug-in items, and the enabled states that follow from the open
// document. The window layer turns them into menu items.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fendcore/misc/PluginRegistry.h"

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

// The first ids of the IO blocks (each of kIOBlockSize ids): their
// commands' ids.
struct tsIOMenuBlocks {
  int open = 0, saveAs = 0, import = 0, exportBlock = 0, exportEntry = 0;
};
constexpr int kIOBlockSize = 128;
// One item per registered IO type whose flags carry the group's bit, id =
// block base + registry index, in registry order. Save a copy and Export
// share a block: a type of both has one id in both groups.
struct tsIOMenuPlan {
  std::vector<tsMenuItemPlan> open, saveAs, saveACopy, import, exportItems, exportEntry;
  // Import group: IO tag -> whether the type is merge-only.
  std::map<std::wstring, bool> importMergeOnly;
};
tsIOMenuPlan tPlanIOMenus(const tcIORegistry& registry, const tsIOMenuBlocks& blocks);
// The name an IO type's items show in a group other than Open: a type named
// for opening ("Open document by connecting to ...") drops that verb, so
// that "Save as" and "Open" items do not repeat it.
std::wstring tIOMenuName(const std::wstring& ioName);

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
// The recent-files items for the list (at most `maximum`), ids from
// firstId on; none for an empty list.
constexpr int kRecentMaximum = 12;
constexpr int kRecentIds = 16;
std::vector<tsMenuItemPlan> tPlanRecentFiles(const std::vector<std::wstring>& entries, int maximum, int firstId,
                                             const tcIORegistry* registry);

// Tools plug-ins: kind 0 only, at most 80, ids firstId + n. A plug-in that
// groups (handler -> submenu title) names stands in that submenu, which
// stands where its first plug-in would; the others stand in the Tools menu
// itself, the first ten of them with the mnemonics "&1. " to "&9. " and
// "&0. ", none after (nor in a submenu).
constexpr int kToolPluginMaximum = 80;
struct tsToolPluginItem {
  tsMenuItemPlan item;
  const tcPlugin* plugin = nullptr;
  std::wstring group;  // the submenu's title; "" for the Tools menu itself
};
std::vector<tsToolPluginItem> tPlanToolPlugins(const tcPluginRegistry& registry, int firstId,
                                               const std::map<tPLUGIN_HANDLER, std::wstring>* groups = nullptr);
// The plug-in of the n-th plug-in item (from 0), or null.
const tcPlugin* tToolPluginAt(const tcPluginRegistry& registry, int n);
// The n-th tool plug-in (from 0) of all, the menu's rows first and then
// those past its last row, or null. A plug-in past the menu is run by name
// through a command of its own block, as the rows are, up to
// kToolPluginBeyondMenu of them.
constexpr int kToolPluginBeyondMenu = 920;
const tcPlugin* tToolPluginOfAll(const tcPluginRegistry& registry, int n);

// The four privileges the main toolbar's texts follow, read once for the
// document (all false without one).
struct tsDocumentRights {
  bool addEntries = false;
  bool editEntries = false;
  bool deleteEntries = false;
  bool editStructure = false;
};
tsDocumentRights tDocumentRights(const tcDocument* doc);
// The rights a command may need (teCommandRight bits, common/
// CommandRegistry.h) the user holds on the document: adding, editing and
// deleting entries, editing the structure, exporting; none without one.
unsigned tDocumentCommandRights(const tcDocument* doc);
// Whether the user (his privileges as the command state asks them) may
// change anything of the document a save stores: its entries, its
// structure and styles, its users. A reader holds nothing to save, nor
// anything a merge could bring in.
bool tMayStoreChanges(const std::function<bool(int privilege)>& hasPrivilege);
// Why a command that stores changes is not run for him: the label the user
// knows it by in quotes ("Save").
std::wstring tNothingToStoreText(const std::wstring& label);

// Whether a data source of the type (its IO tag) is imported where it is
// opened, not opened as the document: a merge-only type (mergeOnlyTags,
// tsIOMenuPlan::importMergeOnly) always, one that imports but does not
// open while a document is open (it goes into that document).
bool tOpensByImport(const tcIORegistry& formats, const std::map<std::wstring, bool>& mergeOnlyTags,
                    const std::wstring& tag, bool documentOpen);
// Why opening the recent-files entry ("tag|data source", or a plain file
// name) does nothing with doc open, in a sentence for the user: it would go
// into doc (tOpensByImport), which the user may not merge into
// (tMergeRefusal). Empty: it opens or imports.
std::wstring tRecentEntryRefusal(const tcIORegistry& formats, const std::map<std::wstring, bool>& mergeOnlyTags,
                                 const std::wstring& entry, const tcDocument* doc);

// The check state of popup item i in a packed list (32 per word; bit i % 32
// of word i / 32); false past the end of the list.
bool tPopupItemChecked(const std::vector<uint32_t>& checks, size_t i);
