#include "section/ui/SectionInterface.h"

#include "fendcore/registry/Interface.h"

#include <functional>
#include <utility>

#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "common/DocumentHelpers.h"
#include "common/RequestLoad.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "section/SectionModel.h"
#include "section/ui/Section.h"

namespace {

typedef std::function<void(CSection*, const std::vector<std::wstring>&)> tMethod;


// Writes the negation of an on/off preference back.
void FlipPreference(const wchar_t* group, const wchar_t* key, bool def) {
  tcOptions* opt = tOptions();
  opt->SetBool(group, key, !opt->GetBool(group, key, def));
}

// The methods in the order they are tested.
const std::vector<std::pair<std::string, tMethod>>& Methods() {
  static const std::vector<std::pair<std::string, tMethod>> methods = {
      {"RefreshPreview", [](CSection* w, const std::vector<std::wstring>&) { w->Preview().Refresh(); }},
      {"LoadAll", [](CSection* w, const std::vector<std::wstring>&) { tRequestLoadAll(w->Model().Document(), nullptr, true); }},
      {"LoadAllForSection", [](CSection* w, const std::vector<std::wstring>&) { tSectionLoadAllOfSection(*w); }},
      {"TagRangeAndFilterTagged", [](CSection* w, const std::vector<std::wstring>&) { tSectionTagRangeAndFilterTagged(*w); }},
      {"TogglePreviewXML", [](CSection* w, const std::vector<std::wstring>&) { w->Preview().TogglePreviewXML(); }},
      {"TogglePreviewXMLTree", [](CSection* w, const std::vector<std::wstring>&) { w->Preview().TogglePreviewXMLTree(); }},
      {"QuickFilterCheckedOutToSelf",
       [](CSection* w, const std::vector<std::wstring>&) { w->Filters().QuickFilterCheckedOutToSelf(); }},
      {"QuickFilterNew", [](CSection* w, const std::vector<std::wstring>&) { w->Filters().QuickFilterNew(); }},
      {"QuickFilterModified", [](CSection* w, const std::vector<std::wstring>&) { w->Filters().QuickFilterModified(); }},
      {"QuickFilterNewOrModified",
       [](CSection* w, const std::vector<std::wstring>&) { w->Filters().QuickFilterNewOrModified(); }},
      {"QuickFilterSnapshots", [](CSection* w, const std::vector<std::wstring>&) { w->Filters().QuickFilterSnapshots(); }},
      {"QuickFilterTextDiffs", [](CSection* w, const std::vector<std::wstring>&) { w->Snapshots().QuickFilterTextDiffs(); }},
      {"FirstSnapshot", [](CSection* w, const std::vector<std::wstring>&) { w->Snapshots().SelectFirstWithSnapshot(); }},
      {"NextSnapshot", [](CSection* w, const std::vector<std::wstring>&) { w->Snapshots().SelectNextWithSnapshot(); }},
      {"TogglePauseSnapshots", [](CSection* w, const std::vector<std::wstring>&) { w->Snapshots().TogglePauseSnapshots(); }},
      {"SnapshotSettings", [](CSection* w, const std::vector<std::wstring>&) { w->Snapshots().SnapshotSettings(); }},
      {"ToggleNoPreviewHighlights", [](CSection*, const std::vector<std::wstring>&) { tToggleNoPreviewHighlights(); }},
      {"ToggleShowSnapshots",
       [](CSection* w, const std::vector<std::wstring>&) {
         FlipPreference(L"/Preview", L"ShowOriginalSnapshot", true);
         w->Preview().Refresh();
       }},
      {"DiffOriginal", [](CSection* w, const std::vector<std::wstring>&) { w->Snapshots().DiffOriginal(); }},
      {"CheckoutSelectedEntry", [](CSection* w, const std::vector<std::wstring>&) { tSectionCheckoutSelectedEntry(*w); }},
      {"CreateSnapshotNow", [](CSection* w, const std::vector<std::wstring>&) { tSectionCreateSnapshotNow(*w); }},
      {"RebuildTree", [](CSection* w, const std::vector<std::wstring>&) { w->Tree().RecreateLemmaTree(); }},
      {"MiniConfig_TreeView", [](CSection* w, const std::vector<std::wstring>&) { w->Tree().MiniConfig_TreeView(); }},
      {"MiniConfig_QuickSearch", [](CSection* w, const std::vector<std::wstring>&) { w->Tree().MiniConfig_TreeView(); }},
      {"MiniConfig_EntryList", [](CSection* w, const std::vector<std::wstring>&) { w->Tree().MiniConfig_TreeView(); }},
      {"XSLTConfigure",
       [](CSection* w, const std::vector<std::wstring>&) {
         tOptions()->AddProperty(tTYPE_STRING, L"/Custom/XSLT", L"ScriptFolder", L"",
                                 L"Folder from which to run conversion scripts (XSLT, Lua, RegEx search and "
                                 L"replace); to enable multi-pass, create subfolders in this folder named Pass001, "
                                 L"Pass002 etc.");
         tSectionShowSettings(*w, L"/Custom/XSLT");
       }},
      {"LoadSnapshots", [](CSection* w, const std::vector<std::wstring>&) { w->Snapshots().LoadSnapshots(); }},
      {"LoadTagset", [](CSection* w, const std::vector<std::wstring>&) { w->Tags().LoadTagset(); }},
      {"ExportSettings", [](CSection* w, const std::vector<std::wstring>&) { tSectionShowSettings(*w, L"/Exporters/Options"); }},
      {"ShowHiddenAttributes", [](CSection* s, const std::vector<std::wstring>&) { s->Attributes().ShowHiddenAttributes(); }},
  };
  return methods;
}

}  // namespace

void tSectionTagRangeAndFilterTagged(CSection& window) {
  if (tcController* c = tController()) {
    c->DoSectionCommand(&window, SECTIONCMD_TAG_RANGE);
    c->DoSectionCommand(&window, SECTIONCMD_FILTER_TAGGED);
  }
}

void tSectionLoadAllOfSection(CSection& window) {
  if (tcLanguage* section = window.Model().Section())
    if (tRequestLoadAll(window.Model().Document(), section, true) == 1) tSetMainStatusText(L"All entries of this section are loaded.");
}

void tToggleNoPreviewHighlights() {
  FlipPreference(L"/Preview", L"NoPreviewHighlights", true);
  tForEachSectionWindow([](tcSectionWindowOps* s) {
    if (CSection* w = dynamic_cast<CSection*>(s)) {
      w->Preview().SoftHighlightNode(nullptr, true);
      w->Preview().ApplyPreviewEditPreferences();
    }
    s->RefreshPreview();
  });
}

void tSectionCheckoutSelectedEntry(CSection& window) {
  tcEntry* selected = window.Model().SelectedEntry();
  if (selected && window.GetDocument()) window.GetDocument()->RequestModify3(selected, true, nullptr);
}

void tSectionCreateSnapshotNow(CSection& window) {
  tcEntry* entry = window.Model().SelectedEntry();
  if (!entry) return;
  window.Snapshots().CreateSnapshotOfEntry(entry);
  // The snapshot is the window's own: the status bar says it was made.
  tSetMainStatusText(L"Snapshot made of " + window.Model().SelectedEntryTerm());
}

void tSectionShowSettings(CSection& window, const wchar_t* group) {
  // A modal dialog with no one to answer it would stop the program.
  if (tAppUnattended()) return;
  CDlgProperties dlg(&window, tOptions(), wxT("Settings"), group);
  dlg.ShowModal();
}

bool tcInterfaceSection::ICallMethod(const char* method, const std::vector<std::wstring>& params) {
  tcDebugContext scope("tcInterfaceSection::ICallMethod");
  if (!method || !m_pWindow) return false;
  // The one method whose answer depends on what it did.
  if (std::string(method) == "ApplyActionToEntries") return m_pWindow->Commands().ApplyActionToEntries(params);
  for (const auto& m : Methods())
    if (m.first == method) {
      m.second(m_pWindow, params);
      return true;
    }
  return false;
}

const std::vector<std::string>& tcInterfaceSection::GetMethodNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& m : Methods()) out.push_back(m.first);
    out.push_back("ApplyActionToEntries");
    return out;
  }();
  return names;
}

bool tcInterfaceSectionPreview::ICallMethod(const char* method, const std::vector<std::wstring>& params) {
  return m_pWindow && m_pWindow->Commands().ICallMethod_Preview(method, params);
}

const std::vector<std::string>& tcInterfaceSectionPreview::GetMethodNames() {
  static const std::vector<std::string> names = {"config_menu",
                                                 "ShowDocumentInfo",
                                                 "toggle_multiple_style_sets_columns_view",
                                                 "ToggleDuplicateFinder",
                                                 "toggle_spellchecking",
                                                 "print",
                                                 "toggle_show_timestamps",
                                                 "toggle_show_usernames",
                                                 "ToggleNotes",
                                                 "ToggleSelectedEntryOnly"};
  return names;
}
