#include "frame/MenuPlan.h"

#include <cwctype>

#include "common/DocumentHelpers.h"
#include "common/Privileges.h"
#include "frame/DocumentName.h"
#include "fendcore/model/Users.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/PluginRegistry.h"
#include "common/CommandRegistry.h"

namespace {
using loc::Tr;
// The name filled into a catalogue text, never used as a format: a
// translation with another marker or one too many can't read past it.
std::wstring Fmt(const std::wstring& fmt, const std::wstring& arg) { return tFormatCatalogText(fmt, {arg}); }
}  // namespace

std::wstring tIOMenuName(const std::wstring& ioName) {
  static const std::wstring kOpen = L"Open ";
  if (ioName.size() > kOpen.size() && ioName.compare(0, kOpen.size(), kOpen) == 0) return ioName.substr(kOpen.size());
  return ioName;
}

namespace {
// A catalogue format for an IO item without the shortcut an older
// catalogue wrote into it: the Open block's command has it.
std::wstring ItemFormat(const char* key) {
  std::wstring text = Tr(key);
  const size_t tab = text.find(L'\t');
  if (tab != std::wstring::npos) text.erase(tab);
  return text;
}

// An IO item's name where it stands alone (a submenu's item).
std::wstring Alone(const std::wstring& ioName) {
  std::wstring name = tIOMenuName(ioName);
  if (!name.empty()) name[0] = static_cast<wchar_t>(std::towupper(name[0]));
  return EscapeMenuString(name);
}

// "Open %s..." with a name that already says it opens: the name alone,
// with the format's ellipsis.
std::wstring OpenLabel(const std::wstring& format, const std::wstring& ioName) {
  const std::wstring name = EscapeMenuString(ioName);
  if (tIOMenuName(ioName) == ioName) return Fmt(format, name);
  const size_t mark = format.find(L"%s");
  std::wstring label = format.substr(0, mark == std::wstring::npos ? 0 : mark);
  // Keep a mnemonic of the format's verb on the name's first letter.
  const bool mnemonic = label.find(L'&') != std::wstring::npos;
  label = (mnemonic ? L"&" : L"") + name;
  if (mark != std::wstring::npos) label += format.substr(mark + 2);
  return label;
}
}  // namespace

tsIOMenuPlan tPlanIOMenus(const tcIORegistry& registry, const tsIOMenuBlocks& blocks) {
  tsIOMenuPlan plan;
  for (int i = 0; i < (int)registry.GetNumIO(); ++i) {
    const tGUID type = registry.GetIOType(i);
    const int flags = registry.GetIOFlags(type);
    const std::wstring ioName = registry.GetIOName(type);
    const std::wstring name = EscapeMenuString(tIOMenuName(ioName));
    const std::wstring alone = Alone(ioName);
    if (flags & IOFLAG_OPEN) {
      const bool first = plan.open.empty();
      plan.open.push_back({blocks.open + i, OpenLabel(ItemFormat(first ? "MENU_FILE_OPEN_FIRST" : "MENU_FILE_OPEN"), ioName),
                           Tr("MENU_FILE_OPEN2"), first ? L"OpenDocument.png" : L""});
    }
    if (flags & IOFLAG_SAVEAS) {
      const bool first = plan.saveAs.empty();
      plan.saveAs.push_back({blocks.saveAs + i, Fmt(ItemFormat(first ? "MENU_FILE_SAVEAS_FIRST" : "MENU_FILE_SAVEAS"), name),
                             Tr("MENU_FILE_SAVEAS2")});
    }
    if (flags & IOFLAG_SAVEACOPY) plan.saveACopy.push_back({blocks.exportBlock + i, alone, Tr("MENU_FILE_SAVEACOPY2")});
  }
  for (int i = 0; i < (int)registry.GetNumIO(); ++i) {
    const tGUID type = registry.GetIOType(i);
    const int flags = registry.GetIOFlags(type);
    const std::wstring raw = registry.GetIOName(type);
    kwLog(L"Importer: %ls", raw.c_str());
    if (!(flags & IOFLAG_IMPORT)) continue;
    kwLog(L"Adding to import menu");
    const std::wstring name = Alone(raw);
    plan.import.push_back({blocks.import + i, name, name});
    plan.importMergeOnly[registry.GetIOTag(type)] = (flags & IOFLAG_MERGEONLY) != 0;
  }
  for (int i = 0; i < (int)registry.GetNumIO(); ++i) {
    const tGUID type = registry.GetIOType(i);
    const int flags = registry.GetIOFlags(type);
    const std::wstring name = Alone(registry.GetIOName(type));
    if (flags & IOFLAG_EXPORT)
      plan.exportItems.push_back({blocks.exportBlock + i, name, Tr("MENU_FILE_EXPORTACOPY_FORMATTED")});
    if (flags & IOFLAG_EXPORTENTRY) plan.exportEntry.push_back({blocks.exportEntry + i, name, Tr("MENU_FILE_EXPORT_ENTRY")});
  }
  return plan;
}

std::wstring tShortenPathInMiddle(const std::wstring& path, size_t max) {
  static const std::wstring kCut = L"\u2026";
  static const wchar_t* const kSeparators = L"/\\";
  if (path.size() <= max || max < 8) return path;
  // The file name stays whole when it leaves room for a start; whole
  // folders are then taken from both ends in turn while they fit.
  const size_t last = path.find_last_of(kSeparators);
  if (last == std::wstring::npos || path.size() - last + kCut.size() + 4 > max) {
    const size_t keep = max - kCut.size();
    return path.substr(0, keep - keep / 2) + kCut + path.substr(path.size() - keep / 2);
  }
  size_t headEnd = 0;       // path[0, headEnd) is kept, ending in a separator
  size_t tailStart = last;  // path[tailStart, end) is kept, starting with one
  auto fits = [&](size_t head, size_t from) { return head + kCut.size() + (path.size() - from) <= max; };
  for (bool grown = true; grown;) {
    grown = false;
    const size_t next = path.find_first_of(kSeparators, headEnd + (headEnd == 0 && path[0] != L'/' ? 0 : 1));
    if (next != std::wstring::npos && next < tailStart && fits(next + 1, tailStart)) {
      headEnd = next + 1;
      grown = true;
    }
    const size_t prev = tailStart > 0 ? path.find_last_of(kSeparators, tailStart - 1) : std::wstring::npos;
    if (prev != std::wstring::npos && prev + 1 > headEnd && fits(headEnd, prev)) {
      tailStart = prev;
      grown = true;
    }
  }
  // Room left at the start (no whole folder fits there): its letters.
  if (headEnd <= 1) headEnd = std::min(max - kCut.size() - (path.size() - tailStart), tailStart);
  if (headEnd >= tailStart) return path;
  return path.substr(0, headEnd) + kCut + path.substr(tailStart);
}

namespace {
// The entry's data source and the name of its format ("" when unknown).
void SplitRecentEntry(const std::wstring& entry, const tcIORegistry* registry, std::wstring& source,
                      std::wstring& format) {
  const size_t bar = entry.find(L'|');
  const std::wstring tag = bar == std::wstring::npos ? std::wstring() : entry.substr(0, bar);
  source = bar == std::wstring::npos ? entry : entry.substr(bar + 1);
  format.clear();
  tGUID type;
  if (registry && !tag.empty() && registry->GetIOTypeFromTag(tag, type)) format = registry->GetIOName(type);
}
}  // namespace

std::wstring tRecentFileDisplay(const std::wstring& entry, const tcIORegistry* registry) {
  std::wstring source, format;
  SplitRecentEntry(entry, registry, source, format);
  const std::wstring shown = tShortenPathInMiddle(source, kRecentPathMax);
  return format.empty() ? shown : shown + L" \u2013 " + format;
}

std::wstring tRecentFileLabel(int index, const std::wstring& entry, const tcIORegistry* registry) {
  const std::wstring text = EscapeMenuString(tRecentFileDisplay(entry, registry));
  return index < 9 ? tStrFormat(L"&%d. %ls", index + 1, text.c_str()) : text;
}

std::wstring tRecentFileHelp(const std::wstring& entry, const tcIORegistry* registry) {
  std::wstring source, format;
  SplitRecentEntry(entry, registry, source, format);
  if (!format.empty()) source += L" (" + format + L")";
  return tStrFormat(L"%ls: %ls", Tr("MENU_RECENT_OPEN").c_str(), source.c_str());
}

std::vector<tsMenuItemPlan> tPlanRecentFiles(const std::vector<std::wstring>& entries, int maximum, int firstId,
                                             const tcIORegistry* registry) {
  std::vector<tsMenuItemPlan> items;
  for (int i = 0; i < (int)entries.size() && i < maximum; ++i)
    items.push_back({firstId + i, tRecentFileLabel(i, entries[i], registry), tRecentFileHelp(entries[i], registry)});
  return items;
}

std::vector<tsToolPluginItem> tPlanToolPlugins(const tcPluginRegistry& registry, int firstId,
                                               const std::map<tPLUGIN_HANDLER, std::wstring>* groups) {
  std::vector<tsToolPluginItem> items;
  int numbered = 0;  // the plug-ins of the Tools menu itself so far
  for (int i = 0; i < registry.GetNumPlugins(); ++i) {
    const tcPlugin* p = registry.GetPlugin(i);
    if (!p || p->GetKind() != PLUGINKIND_TOOL || (int)items.size() >= kToolPluginMaximum) continue;
    const int n = (int)items.size();
    std::wstring group;
    if (groups) {
      const auto it = groups->find(p->GetHandler());
      if (it != groups->end()) group = it->second;
    }
    const std::wstring name = EscapeMenuString(p->GetName());
    std::wstring prefix;
    if (group.empty()) {
      if (numbered < 9) prefix = tStrFormat(L"&%d. ", numbered + 1);
      else if (numbered == 9) prefix = L"&0. ";
      ++numbered;
    }
    items.push_back({{firstId + n, prefix + name, name}, p, group});
  }
  return items;
}

const tcPlugin* tToolPluginAt(const tcPluginRegistry& registry, int n) {
  const std::vector<tsToolPluginItem> items = tPlanToolPlugins(registry, 0);
  return n >= 0 && n < (int)items.size() ? items[n].plugin : nullptr;
}

const tcPlugin* tToolPluginOfAll(const tcPluginRegistry& registry, int n) {
  if (n < 0) return nullptr;
  for (int i = 0; i < registry.GetNumPlugins(); ++i) {
    const tcPlugin* p = registry.GetPlugin(i);
    if (p && p->GetKind() == PLUGINKIND_TOOL && n-- == 0) return p;
  }
  return nullptr;
}

tsDocumentRights tDocumentRights(const tcDocument* doc) {
  tsDocumentRights rights;
  if (!doc) return rights;
  rights.addEntries = tCanAddEntries(doc);
  rights.editEntries = tCanEditEntries(doc);
  rights.deleteEntries = tCanDeleteEntries(doc);
  // A TMX, XLIFF or XML document is read-only here: its structure is not
  // changed either (no section deleted or added, no attribute converted).
  rights.editStructure = tCanEditDTD(doc) && !tDocIsGenericXML(doc);
  return rights;
}

unsigned tDocumentCommandRights(const tcDocument* doc) {
  if (!doc) return 0;
  const tsDocumentRights rights = tDocumentRights(doc);
  unsigned bits = 0;
  if (rights.addEntries) bits |= kRightAddEntries;
  if (rights.editEntries) bits |= kRightEditEntries;
  if (rights.deleteEntries) bits |= kRightDeleteEntries;
  if (rights.editStructure) bits |= kRightEditStructure;
  if (tCanExport(doc)) bits |= kRightExport;
  return bits;
}

bool tMayStoreChanges(const std::function<bool(int privilege)>& hasPrivilege) {
  if (!hasPrivilege) return false;
  for (int privilege : {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES, PRIV_STRUCTURE, PRIV_USERMANAGEMENT})
    if (hasPrivilege(privilege)) return true;
  return false;
}

std::wstring tNothingToStoreText(const std::wstring& label) {
  return loc::TrFill("COMMAND_NOT_RUN_NOTHING_TO_STORE", {label});
}

bool tOpensByImport(const tcIORegistry& formats, const std::map<std::wstring, bool>& mergeOnlyTags,
                    const std::wstring& tag, bool documentOpen) {
  const auto found = mergeOnlyTags.find(tag);
  if (found != mergeOnlyTags.end() && found->second) return true;
  tGUID type;
  if (!documentOpen || !formats.GetIOTypeFromTag(tag, type)) return false;
  const int flags = formats.GetIOFlags(type);
  return (flags & IOFLAG_IMPORT) && !(flags & IOFLAG_OPEN);
}

std::wstring tRecentEntryRefusal(const tcIORegistry& formats, const std::map<std::wstring, bool>& mergeOnlyTags,
                                 const std::wstring& entry, const tcDocument* doc) {
  if (!doc) return std::wstring();
  const tsDocumentName name = tParseDocumentName(entry);
  const std::wstring tag = name.bHasTag ? name.sTag : tIOTagForPlainName(name.sDatasource);
  if (!tOpensByImport(formats, mergeOnlyTags, tag, true)) return std::wstring();
  return tMergeRefusal(doc);
}

bool tPopupItemChecked(const std::vector<uint32_t>& checks, size_t i) {
  const size_t word = i / 32;
  return word < checks.size() && ((checks[word] >> (i % 32)) & 1u) != 0;
}
