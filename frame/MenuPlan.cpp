#include "frame/MenuPlan.h"

#include "common/DocumentHelpers.h"
#include "common/Privileges.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/PluginRegistry.h"
#include "common/CommandIds.h"

using namespace frameid;

namespace {
using loc::Tr;
// Catalog formats use "%s" for text; this platform's wide formatting reads
// that as a narrow string, so the text is passed as "%ls".
std::wstring Fmt(std::wstring fmt, const std::wstring& arg) {
  tStrReplace(fmt, L"%ls", L"%s");
  tStrReplace(fmt, L"%s", L"%ls");
  return tStrFormat(fmt.c_str(), arg.c_str());
}
}  // namespace

tsIOMenuPlan tPlanIOMenus(const tcIORegistry& registry) {
  tsIOMenuPlan plan;
  for (int i = 0; i < (int)registry.GetNumIO(); ++i) {
    const tGUID type = registry.GetIOType(i);
    const int flags = registry.GetIOFlags(type);
    const std::wstring name = EscapeMenuString(registry.GetIOName(type));
    if (flags & IOFLAG_OPEN) {
      const bool first = plan.open.empty();
      plan.open.push_back({kIOOpen + i, Fmt(Tr(first ? "MENU_FILE_OPEN_FIRST" : "MENU_FILE_OPEN"), name),
                           Tr("MENU_FILE_OPEN2"), first ? L"OpenDocument.png" : L""});
    }
    if (flags & IOFLAG_SAVEAS) {
      const bool first = plan.saveAs.empty();
      plan.saveAs.push_back(
          {kIOSaveAs + i, Fmt(Tr(first ? "MENU_FILE_SAVEAS_FIRST" : "MENU_FILE_SAVEAS"), name), Tr("MENU_FILE_SAVEAS2")});
    }
    if (flags & IOFLAG_SAVEACOPY) plan.saveACopy.push_back({kIOExport + i, name, Tr("MENU_FILE_SAVEACOPY2")});
  }
  for (int i = 0; i < (int)registry.GetNumIO(); ++i) {
    const tGUID type = registry.GetIOType(i);
    const int flags = registry.GetIOFlags(type);
    const std::wstring raw = registry.GetIOName(type);
    kwLog(L"Importer: %ls", raw.c_str());
    if (!(flags & IOFLAG_IMPORT)) continue;
    kwLog(L"Adding to import menu");
    const std::wstring name = EscapeMenuString(raw);
    plan.import.push_back({kIOImport + i, name, name});
    plan.importMergeOnly[registry.GetIOTag(type)] = (flags & IOFLAG_MERGEONLY) != 0;
  }
  for (int i = 0; i < (int)registry.GetNumIO(); ++i) {
    const tGUID type = registry.GetIOType(i);
    const int flags = registry.GetIOFlags(type);
    const std::wstring name = EscapeMenuString(registry.GetIOName(type));
    if (flags & IOFLAG_EXPORT) plan.exportItems.push_back({kIOExport + i, name, Tr("MENU_FILE_EXPORTACOPY_FORMATTED")});
    if (flags & IOFLAG_EXPORTENTRY) plan.exportEntry.push_back({kIOExportEntry + i, name, L"Export entry"});
  }
  return plan;
}

std::wstring tRecentFileDisplay(const std::wstring& entry) {
  if (entry.size() <= 68) return entry;
  return tStrBeforeFirst(entry, L'|') + L"|..." + entry.substr(entry.size() - 65);
}

std::wstring tRecentFileLabel(int index, const std::wstring& entry) {
  const std::wstring text = EscapeMenuString(tRecentFileDisplay(entry));
  return index < 9 ? tStrFormat(L"&%d. %ls", index + 1, text.c_str()) : text;
}

std::wstring tRecentFileHelp(const std::wstring& entry) {
  return tStrFormat(L"%ls: %ls", Tr("MENU_RECENT_OPEN").c_str(), entry.c_str());
}

std::vector<tsMenuItemPlan> tPlanRecentFiles(const std::vector<std::wstring>& entries, int maximum) {
  std::vector<tsMenuItemPlan> items;
  for (int i = 0; i < (int)entries.size() && i < maximum; ++i)
    items.push_back({kRecentFirst + i, tRecentFileLabel(i, entries[i]), tRecentFileHelp(entries[i])});
  return items;
}

std::vector<tsToolPluginItem> tPlanToolPlugins(const tcPluginRegistry& registry) {
  std::vector<tsToolPluginItem> items;
  for (int i = 0; i < registry.GetNumPlugins(); ++i) {
    const tcPlugin* p = registry.GetPlugin(i);
    if (!p || p->GetKind() != PLUGINKIND_TOOL || (int)items.size() >= kToolsPluginMaximum) continue;
    const int n = (int)items.size();
    const std::wstring name = EscapeMenuString(p->GetName());
    const std::wstring prefix = n < 9 ? tStrFormat(L"&%d. ", n + 1) : n == 9 ? std::wstring(L"&0. ") : std::wstring();
    items.push_back({{kToolsPluginFirst + n, prefix + name, name}, p});
  }
  return items;
}

const tcPlugin* tToolPluginForId(const tcPluginRegistry& registry, int id) {
  for (const tsToolPluginItem& t : tPlanToolPlugins(registry))
    if (t.item.id == id) return t.plugin;
  return nullptr;
}

tsMenuStates tComputeMenuStates(const tsMenuStateInput& in) {
  const bool o = in.bDocumentOpen;
  tsMenuStates s;
  auto set = [&](int id, bool on) { s.enabled.emplace_back(id, on); };
  set(kFileClose, o);
  set(kFileSave, o);
  set(kFileSaveACopyMenu, o);
  set(kFileBackup, o);
  set(kFileCompare, o);
  set(kFileCompareOutputText, o);
  for (int id = kEditReplace; id <= kEditTagAllSections + 4; ++id) set(id, o);
  for (int id = kEditTagCurrentSection; id <= kEditTagCurrentSection + 4; ++id) set(id, o && in.nSections > 1);
  set(kEditNextTagged, o);
  set(kEditViewTagged, o);
  set(kViewToggleXML, o);
  set(kViewToggleTree, o);
  set(kViewTreeView, o);
  set(kDatabaseProperties, o);
  set(kDatabaseCustomiseDTD, o && in.bPrivStructure);
  s.bLockChecked = in.bDocLocked;
  set(kDatabaseLock, o && in.bPrivUserManagement && in.bPrivStructure && in.bNetworkIO);
  set(kDatabaseUserManagement, o && in.bPrivUserManagement);
  for (int id : {kDatabaseSorting, kDatabaseSaveDTD, kDatabaseElementStatistics, kDatabaseFullStatistics,
                 kToolsWordCount, kDatabaseUserStatistics, kDatabaseErrorCheck})
    set(id, o);
  set(kFormatStyles, o && in.bPrivStructure);
  set(kFormatLoadColourScheme, o && in.bPrivStructure);
  set(kFormatSaveColourScheme, o);
  for (int id : {kFormatHighlightUndefinedTEs, kFormatHighlightUndefinedEx, kFormatHighlightDuplicates,
                 kFormatHighlightSelected, kFormatPreviewAllStyleSets})
    set(id, o);
  set(kFormatToggleStyleSet, o && in.nStyleSets > 1);
  set(kToolsAdministration, o);
  set(kToolsWordCountTagged, o);
  set(kWindowNext, in.nWindows > 1);
  set(kWindowSwop, in.nWindows > 1);
  set(kWindowExpanded, in.nWindows >= 1);
  return s;
}

tsDocumentRights tDocumentRights(const tcDocument* doc) {
  tsDocumentRights rights;
  if (!doc) return rights;
  rights.addEntries = tCanAddEntries(doc);
  rights.editEntries = tCanEditEntries(doc);
  rights.deleteEntries = tCanDeleteEntries(doc);
  rights.editStructure = tCanEditDTD(doc);
  return rights;
}

std::vector<std::pair<int, bool>> tComputeEntryMenuStates(const tsEntryStateInput& in) {
  std::vector<std::pair<int, bool>> states = {
      {kEntryNew, in.bSectionWindow && in.rights.addEntries},
      {kEntryDuplicate, in.bEntry && in.rights.editEntries && in.rights.addEntries},
      {kEntryDelete, in.bEntry && in.rights.deleteEntries},
      {kEntryDeleteTagged, in.rights.deleteEntries},
      {kEditRestore, in.bEntry && in.rights.editEntries && in.bCanRestore},
      {kEntryToggleIncomplete, in.bEntry && in.rights.editEntries},
      {kEntryWebSearch, in.bEntry},
      {kEntryImageSearch, in.bEntry},
  };
  return states;
}

bool tPopupItemChecked(const std::vector<uint32_t>& checks, size_t i) {
  const size_t word = i / 32;
  return word < checks.size() && ((checks[word] >> (i % 32)) & 1u) != 0;
}
