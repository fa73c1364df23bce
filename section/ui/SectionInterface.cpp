/*
 * Carries out the section window's actions that take more than one step and declares the commands
 * that pages reach through the window's interface. The free functions work on the window they are
 * given, except the highlight toggle, which goes through the open section windows. The two
 * interface classes hand their name and window to the base class and ask the command registry
 * which methods that name answers. A declared command and its method names are tied together by
 * the interface name, so both sides must use the same constant. The preference toggles write the
 * new value first and refresh the preview afterwards.
 */
#include "section/ui/SectionInterface.h"

#include "common/CommandRegistry.h"
#include "section/ui/SectionPart.h"

#include <functional>
#include <utility>

#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "common/DocumentHelpers.h"
#include "common/Privileges.h"
#include "common/RequestLoad.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "section/SectionModel.h"
#include "section/ui/Section.h"

namespace {

// Writes the negation of an on/off preference back.
void FlipPreference(const wchar_t* group, const wchar_t* key, bool def) {
  // def stands in for a key that has no stored value: with def true and nothing stored, the first
  // flip writes false and the second true. It has to match the default used where the preference
  // is read, or the first flip seems to do nothing.
  tcOptions* opt = tOptions();
  opt->SetBool(group, key, !opt->GetBool(group, key, def));
}

}  // namespace

// The order matters: the filter command runs second so that it finds the entries the first command
// has just tagged. Without a controller neither step runs.
void tSectionTagRangeAndFilterTagged(CSection& window) {
  if (tcController* c = tController()) {
    c->DoSectionCommand(&window, SECTIONCMD_TAG_RANGE);
    c->DoSectionCommand(&window, SECTIONCMD_FILTER_TAGGED);
  }
}

// The status bar reports success only when the load request answers exactly 1; any other answer
// leaves it unchanged.
void tSectionLoadAllOfSection(CSection& window) {
  if (tcLanguage* section = window.Model().Section())
    if (tRequestLoadAll(window.Model().Document(), section, true) == 1) tSetMainStatusText(window.Model().Document(), loc::Tr("SECTION_ALL_ENTRIES_OF_SECTION_LOADED"));
}

void tToggleNoPreviewHighlights() {
  // Flipped once, ahead of the loop, because all windows share the preference; a flip per window
  // would undo itself at every second one.
  FlipPreference(L"/Preview", L"NoPreviewHighlights", true);
  tForEachSectionWindow([](tcSectionWindowOps* s) {
    // The list hands out the general window type, so the preview is reached only where the cast to
    // CSection succeeds; the refresh below is run for each window either way.
    if (CSection* w = dynamic_cast<CSection*>(s)) {
      w->Preview().SoftHighlightNode(nullptr, true);
      w->Preview().ApplyPreviewEditPreferences();
    }
    s->RefreshPreview();
  });
}

std::wstring tSectionCheckoutRefusal(CSection& window) {
  return tEntryEditRefusal(window.GetDocument(), g_LocEngine.FindTranslation("REFUSED_ENTRY_NOT_CHECKED_OUT"));
}

void tSectionCheckoutSelectedEntry(CSection& window, tiReporter& reporter) {
  tcDocument* doc = window.GetDocument();
  if (!doc) return;
  // Told before the selection is asked for: a TMX or XLIFF window selects
  // units, not entries.
  if (!tCanEditEntries(doc)) {
    // The refusal text may be empty; then nothing is reported, but the check-out is still given
    // up.
    const std::wstring why = tSectionCheckoutRefusal(window);
    if (!why.empty()) reporter.Message(teReportSeverity::Warning, why, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
    return;
  }
  tcEntry* selected = window.Model().Selection().SelectedEntry();
  if (!selected) return;
  doc->RequestModify3(selected, true, nullptr);
}

void tSectionCreateSnapshotNow(CSection& window) {
  // With no entry selected the function ends here, so the status bar never announces a snapshot
  // that was not made.
  tcEntry* entry = window.Model().Selection().SelectedEntry();
  if (!entry) return;
  window.Snapshots().CreateSnapshotOfEntry(entry);
  // The snapshot is the window's own: the status bar says it was made.
  tSetMainStatusText(
      window.Model().Document(), tFormatCatalogText(loc::Tr("SECTION_SNAPSHOT_MADE"), {tSelectedEntryLabel(window.Model().Selection(), window.Model().IsTermbase())}));
}

void tSectionShowSettings(CSection& window, const wchar_t* group) {
  // A modal dialog with no one to answer it would stop the program.
  if (tAppUnattended()) return;
  CDlgProperties dlg(&window, tOptions(), loc::Tr("SECTION_SETTINGS_TITLE"), group);
  dlg.ShowModal();
}

tcInterfaceSection::tcInterfaceSection(CSection* window) : tcCommandInterface(kSectionInterface, window) {}

// The list is refilled from the registry at each call, so commands declared since the last call
// are included. The returned reference stays valid, but the next call replaces its contents: copy
// the names to keep them, and don't call again while iterating.
const std::vector<std::string>& tcInterfaceSection::GetMethodNames() {
  static std::vector<std::string> names;
  names = tCommands().MethodNames(kSectionInterface);
  return names;
}

tcInterfaceSectionPreview::tcInterfaceSectionPreview(CSection* window) : tcCommandInterface(kPreviewInterface, window) {}

const std::vector<std::string>& tcInterfaceSectionPreview::GetMethodNames() {
  static std::vector<std::string> names;
  names = tCommands().MethodNames(kPreviewInterface);
  return names;
}

// Both names are initialised with constants, so they are set before any code runs and may be used
// above this point or from other files' static initialisers.
const char* const kSectionInterface = "section";
const char* const kPreviewInterface = "preview";

void tDeclareSectionInterfaceCommands(tcCommandDeclarations& d) {
  // The window's commands that pages' command lists call by the window's
  // interface: each runs on the part of that window that does it.
  auto method = [&d](const char* name) { d.ObjectMethod(kSectionInterface, name); };
  tDeclarePartCommand<CPreviewPart>(d, "section.refresh_preview", false, [](CPreviewPart& p, const tsCommandContext&, int) { p.Refresh(); })
      .Label("COMMAND_SECTION_REFRESH_PREVIEW");
  // Binds the method name to the command declared just before it, so each such call has to stay
  // directly behind its declaration.
  method("RefreshPreview");
  tDeclarePartCommand<CSnapshotPart>(d, "section.snapshots.toggle_pause", false,
                                     [](CSnapshotPart& p, const tsCommandContext&, int) { p.TogglePauseSnapshots(); })
      .Label("PREVIEW_SNAPSHOTS_PAUSE");
  method("TogglePauseSnapshots");
  tDeclarePartCommand<CSnapshotPart>(d, "section.snapshots.settings", false, [](CSnapshotPart& p, const tsCommandContext&, int) { p.SnapshotSettings(); })
      .Label("PREVIEW_SNAPSHOTS_SETTINGS");
  method("SnapshotSettings");
  tDeclarePartCommand<CPreviewPart>(d, "section.snapshots.toggle_shown", false, [](CPreviewPart& p, const tsCommandContext&, int) {
    // Written before the refresh, so that the preview is redrawn with the new value.
    FlipPreference(L"/Preview", L"ShowOriginalSnapshot", true);
    p.Refresh();
  }).Label("PREVIEW_SNAPSHOTS_TOGGLE_SHOWN");
  method("ToggleShowSnapshots");
  tDeclarePartCommand<CSnapshotPart>(d, "section.snapshots.diff_original", false, [](CSnapshotPart& p, const tsCommandContext&, int) { p.DiffOriginal(); })
      .Label("PREVIEW_SNAPSHOTS_DIFF_ORIGINAL");
  method("DiffOriginal");
  // The quick-search and entry-list menus of older pages are the tree's.
  tDeclarePartCommand<CTreePart>(d, "section.tree_menu", false, [](CTreePart& t, const tsCommandContext&, int) { t.MiniConfig_TreeView(); })
      .Label("SECTION_TREE_MENU")
      .Popup();  // the menu waits for the user
  method("MiniConfig_TreeView");
  method("MiniConfig_QuickSearch");
  method("MiniConfig_EntryList");
  tDeclareSectionCommand(d, "section.xslt_settings", false, [](CSection& w, const tsCommandContext&, int) {
    // The property is added to the options before the dialog opens on the same group, so that the
    // page has the script folder to offer.
    tOptions()->AddProperty(tTYPE_STRING, L"/Custom/XSLT", L"ScriptFolder", L"",
                            L"Folder from which to run conversion scripts (XSLT, Lua, RegEx search and "
                            L"replace); to enable multi-pass, create subfolders in this folder named Pass001, "
                            L"Pass002 etc.");
    tSectionShowSettings(w, L"/Custom/XSLT");
  }).Label("COMMAND_SECTION_XSLT_SETTINGS");
  method("XSLTConfigure");
  // The first or next entry with a snapshot; with a true flag its
  // differences to the snapshot are shown too.
  const struct {
    const char* name;
    const char* method;
    const char* label;
    // True selects the first entry with a snapshot, false moves on to the next one.
    bool first;
  } steps[] = {{"section.snapshots.first", "FirstSnapshot", "PREVIEW_SNAPSHOTS_FIRST", true},
               {"section.snapshots.next", "NextSnapshot", "PREVIEW_SNAPSHOTS_NEXT", false}};
  for (const auto& st : steps) {
    // Copied into a local so that the lambda below holds its own value; the table and the loop
    // variable are gone by the time the command runs.
    const bool first = st.first;
    d.Add(st.name).Label(st.label).When([](const tsCommandState& state) { return tSectionCommandTarget(state) != nullptr; });
    d.ObjectMethod(kSectionInterface, st.method);
    d.RunWith(
        [first](const tsCommandContext& c, const tsCommandArguments& a) {
          // The target window is looked up anew at each run, not remembered from the declaration;
          // without a snapshot part to work on, the command does nothing.
          CSnapshotPart* p = tSectionPart<CSnapshotPart>(tSectionCommandTarget(c));
          if (!p) return;
          if (first)
            p->SelectFirstWithSnapshot();
          else
            p->SelectNextWithSnapshot();
          // Comes after the selection step, so that the differences shown are those of the newly
          // selected entry.
          if (a.Flag(0)) p->DiffOriginal();
        },
        {teArgumentKind::Text}, 0);
  }
}
