// The main window's handlers of the Edit, Entry, Format, View, Tools and
// Window commands (the rows of frame/FrameCommandTable.h), dropped files,
// and the services the window gives the launch and controller commands.
#include "tools/ui/SectionEditor.h"
#include "frame/ui/FrameCommands.h"

#include <cstring>
#include "frame/ui/DlgMultiDocumentManager.h"

#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "common/CommandRegistry.h"
#include "common/Privileges.h"
#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/DocController.h"
#include "app/HamburgerMenu.h"
#include "app/LaunchInterfaces.h"
#include "common/MenuStrings.h"
#include "common/Services.h"
#include "common/Clipboard.h"
#include "common/WebSearch.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "common/Extensions.h"
#include "common/HtmlPages.h"
#include "common/RequestLoad.h"
#include "common/UsageLog.h"
#include "app/ui/ExtensionsCommands.h"
#include "common/ui/MessageBoxDontShowAgain.h"
#include "app/ui/OptionsDialog.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/Progress.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Lua.h"
#include "fendcore/settings/Config.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "frame/FrameCommandTable.h"
#include "common/CommandIds.h"
#include "frame/ui/FrameDialogs.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/TermbaseDialogs.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "terminology/AIController.h"
#include "app/ui/OptionsDialog.h"
#include "app/ui/TextCommandMenus.h"
#include "app/ControllerInterface.h"
#include "frame/ui/FrameServices.h"
#include "frame/ui/Tabs.h"
#include "frame/ui/Toolbar.h"
#include "frame/ui/SectionCalls.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"
#include "section/ui/ZVListCtrl.h"

using namespace frameid;
using namespace framecalls;

namespace {

using loc::Tr;

std::wstring ColourFilter() {
  return Tr("FILETYPE_TEXT") + L" (*.txt)|*.txt|" + Tr("FILETYPE_ALL") + L" (*.*)|*.*";
}

}  // namespace

// ---------------------------------------------------------------- registration

namespace {
typedef std::function<void(CFrameWindow& frame, CSection* section, int id)> tFrameHandler;
constexpr teCommandNeed Any = teCommandNeed::Nothing, Doc = teCommandNeed::Document,
                        Win = teCommandNeed::SectionWindow, Ent = teCommandNeed::Entry;

// The main window's registrations: every command gets the window as owner
// and runs with the selected section window (null without one).
class tcFrameCommandAdder {
 public:
  explicit tcFrameCommandAdder(CFrameWindow& frame) : m_frame(frame) {}
  // Starts a command (the one before is registered first); what the caller
  // sets on the answer goes in with it.
  tsCommand& Add(int id, const char* name, teCommandNeed need, const char* usage, const char* scope, tFrameHandler fn) {
    Done();
    m_command = tsCommand();
    m_command.id = id;
    m_command.name = name;
    m_command.need = need;
    if (usage) m_command.usage = tFrameUsage(usage);
    m_command.scope = scope;
    CFrameWindow* frame = &m_frame;
    m_command.run = [frame, fn](int chosen) {
      fn(*frame, AsSection(frame->SectionWindows().GetSelectedSectionWindow()), chosen);
    };
    m_pending = true;
    return m_command;
  }
  // Registers the command Add started.
  void Done() {
    if (m_pending) tRegisterFrameCommand(&m_frame, m_command);
    m_pending = false;
  }
  ~tcFrameCommandAdder() { Done(); }

 private:
  CFrameWindow& m_frame;
  tsCommand m_command;
  bool m_pending = false;
};

}  // namespace

std::string tFrameUsage(const char* name) {
  // A line with its own prefix ("cmd,WordCountTagged") stands as it is.
  if (std::strchr(name, ',')) return name;
  return std::string("ui,CFrameWindow::") + name;
}

int tRegisterFrameCommand(CFrameWindow* frame, tsCommand command) {
  command.owner = frame;
  return tCommands().Register(std::move(command));
}

void tUnregisterFrameCommands(CFrameWindow* frame) { tCommands().RemoveOwner(frame); }

int tCommandId(const char* name) {
  const tsCommand* command = tCommands().Find(std::string(name));
  tSOFTASSERT(command != nullptr, L"a menu item of a command that is not registered");
  return command ? command->id : wxID_NONE;
}

void tApplyCommandStates(wxMenuBar* bar, const std::set<int>& ownRule) {
  if (!bar) return;
  tcCommandRegistry& commands = tCommands();
  const tsCommandState state = commands.State();
  for (const tsCommand* c : commands.Commands()) {
    if (c->need == teCommandNeed::Nothing && c->privilege == 0 && !c->enabled) continue;
    const bool on = tcCommandRegistry::EnabledIn(*c, c->id, state);
    for (int id = c->id; id < c->id + c->count; ++id) {
      if (!bar->FindItem(id)) continue;
      // Where the window has a rule of its own (its item groups, the items
      // its owner binds), the registry only greys.
      if (ownRule.count(id) || c->count > 1 || c->ownerBinds) {
        if (!on) bar->Enable(id, false);
      } else {
        bar->Enable(id, on);
      }
    }
  }
}

namespace {

// The display options: each flips its option and shows its state.
void AddDisplayOptionCommands(tcFrameCommandAdder& add) {
  const struct {
    int id;
    const char* name;
    const char* usage;
    const char* scope;
  } options[] = {
      {kEditShowTagged, "edit.show_tagged", "OnShowTagged", nullptr},
      {kFormatHighlightUndefinedTEs, "format.highlight_undefined_elements", "OnFormatHighlightUndefinedTEs", nullptr},
      {kFormatHighlightUndefinedEx, "format.highlight_undefined_examples", "OnFormatHighlightUndefinedEx", nullptr},
      {kFormatHighlightDuplicates, "format.highlight_duplicates", "OnFormatHighlightDuplicates", nullptr},
      {kFormatHighlightSelected, "format.highlight_selected", "OnFormatHighlightSelected", nullptr},
      {kFormatClickToSelect, "format.click_to_select", "OnFormatClickToSelect", nullptr},
      {kFormatPreviewSelectedOnly, "format.preview_selected_only", "OnFormatPreviewSelectedOnly", nullptr},
      {kFormatPreviewSelectedSubtree, "format.preview_selected_subtree", "OnFormatPreviewSelectedSubtree", nullptr},
      {kFormatUnderlineLinks, "format.underline_links", "OnFormatUnderlineHyperlinks", nullptr},
      {kFormatShowAll, "format.show_all", "OnFormatShowAll", nullptr},
      {kFormatPreviewAllStyleSets, "format.preview_all_style_sets", "OnFormatPreviewAllStyleSets", nullptr},
      {kViewFanouts, "view.fanouts", "OnViewFanouts", "Fanouts"},
      {kViewAttributeColours, "view.attribute_colours", "OnViewUseColoursInAttributesWindow", nullptr},
      {kViewWideToolsWindow, "view.wide_tools_window", "OnViewWideToolsWindow", nullptr},
      {kViewTreeDragAndDrop, "view.tree_drag_and_drop", "OnViewTreeViewDragAndDrop", nullptr},
  };
  for (const auto& o : options) {
    tSOFTASSERT(tFindFrameOption(o.id) != nullptr, L"a display option command without its option");
    add.Add(o.id, o.name, Any, o.usage, o.scope, [](CFrameWindow& f, CSection*, int id) {
      const tsFrameOption* option = tFindFrameOption(id);
      if (!option) return;
      const bool on = tFlipFrameOption(*option);
      f.Menus().SetMenuCheck(id, on);
      if (option->event) option->event->Trigger(&f, nullptr);
    });
  }
}

// The tag commands, named after their usage names.
void AddTagCommands(tcFrameCommandAdder& add) {
  for (int code = 0; code < TAGCMD_COUNT; ++code) {
    std::string name = std::string("edit.tag.") + tTagCommandName(code);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    add.Add(kEditTagAllSections + code, name.c_str(), Any, nullptr, nullptr, [](CFrameWindow&, CSection*, int id) {
      if (tController()) tController()->DoTagCommand(id - kEditTagAllSections);
    });
  }
}

// The preview's HTML engines (one is chosen for the next start).
void AddHtmlEngineCommands(tcFrameCommandAdder& add) {
  const struct {
    int id;
    const char* name;
  } engines[] = {{kViewHtmlWX, "view.html.plain"}, {kViewHtmlWebView, "view.html.web_view"},
                 {kViewHtmlIE, "view.html.fallback"}};
  const char* engineUsage[] = {"OnViewHtmlWX", "OnViewHtmlWXWebkit", "OnViewHtmlIE"};
  for (size_t i = 0; i < 3; ++i) {
    add.Add(engines[i].id, engines[i].name, Any, engineUsage[i], nullptr,
            [](CFrameWindow& f, CSection*, int id) { f.SelectHtmlEngine(id); });
  }
}

// The Edit menu's commands.
void AddEditCommands(tcFrameCommandAdder& add) {
  add.Add(kEditRestore, "edit.restore", Ent, "OnEditRestore", "Restore", [](CFrameWindow&, CSection* s, int) {
    tcIO* io = tApp()->GetCurrentIO();
    if (!io || !io->CanRestore()) return;
    kwLog(L"Frm: Restore");
    s->Snapshots().LemmaRestore();
  });
  add.Add(kEditNextFilterMatch, "edit.next_filter_match", Win, nullptr, nullptr, [](CFrameWindow&, CSection* s, int) {
    s->Filters().SelectNextFilterMatch(s->Filters().GetCurrentFilter(), true);
  });
  add.Add(kEditTag, "edit.tag", Win, "OnTagEntry", "Tag", [](CFrameWindow& f, CSection*, int) { f.ToggleTagOfCurrentNode(); });
  add.Add(kEditNextTagged, "edit.next_tagged", Win, "OnNextTagged", nullptr,
          [](CFrameWindow&, CSection* s, int) { s->Tags().SelectNextTagged(); });
  add.Add(kEditViewTagged, "edit.view_tagged", Win, nullptr, nullptr, [](CFrameWindow&, CSection* s, int) { s->Tags().ViewTagged(); });
  add.Add(kEditBold, "edit.bold", Win, "OnBold", nullptr, [](CFrameWindow&, CSection* s, int) { s->Attributes().DoBold(); });
  add.Add(kEditItalics, "edit.italics", Win, "OnItalics", nullptr, [](CFrameWindow&, CSection* s, int) { s->Attributes().DoItalics(); });
  add.Add(kEditUnderline, "edit.underline", Win, "OnUnderline", nullptr,
          [](CFrameWindow&, CSection* s, int) { s->Attributes().DoUnderline(); });
  add.Add(kEditPasteExamples, "edit.paste_examples", Win, nullptr, nullptr, [](CFrameWindow&, CSection* s, int) { s->Corpus().PasteExamples(); });
  add.Add(kEditCopyEntryList, "edit.copy_entry_list", Win, nullptr, nullptr, [](CFrameWindow&, CSection* s, int) { s->Commands().CopyEntryList(); });
  add.Add(kEditCopyEntryXML, "edit.copy_entry_xml", Win, nullptr, nullptr, [](CFrameWindow&, CSection* s, int) { s->Commands().CopyEntryXML(); });
  add.Add(kEditCopyLemmaSign, "edit.copy_headword", Ent, "OnEditCopyLemmaSign", "CopyLS", [](CFrameWindow&, CSection* s, int) {
    tCopyTextToClipboard(s->Model().SelectedEntryTerm());
  });
  add.Add(kEditCopyArticle, "edit.copy_entry", Ent, "OnEditCopyArticle", "CopyEntry",
          [](CFrameWindow&, CSection* s, int) { s->EntryEdit().CopySelectedArticleToClipboard(); });
  add.Add(kEditCopyArticleHTML, "edit.copy_entry_html", Ent, "OnEditCopyArticleHTML", "CopyHTML",
          [](CFrameWindow& f, CSection*, int) { f.CopyEntryHTML(); });
}

// The Entry menu's commands.
void AddEntryCommands(tcFrameCommandAdder& add) {
  add.Add(kEntryNew, "entry.new", Win, "OnEntryNew", "ENew", [](CFrameWindow&, CSection* s, int) { s->EntryEdit().EntryNew(L""); });
  add.Add(kEntryDuplicate, "entry.duplicate", Win, "OnEntryDuplicate", "EDup", [](CFrameWindow&, CSection* s, int) { s->EntryEdit().EntryDuplicate(); });
  add.Add(kEntryDelete, "entry.delete", Win, "OnEntryDelete", "EDel", [](CFrameWindow&, CSection* s, int) { s->EntryEdit().EntryDeleteSelected(); });
  add.Add(kEntryDeleteTagged, "entry.delete_tagged", Doc, "OnCmdDeleteTagged", "DelT", [](CFrameWindow&, CSection*, int) {
    if (tController()) tController()->DeleteTaggedEntries(tApp()->GetCurrentDoc());
  });
  add.Add(kEntryToggleIncomplete, "entry.toggle_incomplete", Win, "OnEntryToggleIncomplete", nullptr,
          [](CFrameWindow&, CSection* s, int) { s->EntryEdit().LemmaToggleIncomplete(); });
  add.Add(kEntryFirst, "entry.first", Win, "OnEntryFirst", "EFir", [](CFrameWindow&, CSection* s, int) { s->EntryEdit().EntryFirst(); });
  add.Add(kEntryPrevious, "entry.previous", Win, nullptr, "EPre", [](CFrameWindow&, CSection* s, int) { s->EntryEdit().EntryPrevious(); });
  add.Add(kEntryNext, "entry.next", Win, nullptr, "ENex", [](CFrameWindow&, CSection* s, int) { s->EntryEdit().EntryNext(); });
  add.Add(kEntryLast, "entry.last", Win, "OnEntryLast", "ELas", [](CFrameWindow&, CSection* s, int) { s->EntryEdit().EntryLast(); });
  add.Add(kEntryWebSearch, "entry.web_search", Win, "OnEntryWebSearch", nullptr,
          [](CFrameWindow&, CSection* s, int) { s->EntryEdit().EntryWebSearch(); });
  add.Add(kEntryImageSearch, "entry.image_search", Win, "OnEntryImageSearch", nullptr,
          [](CFrameWindow&, CSection* s, int) { s->EntryEdit().EntryWebImageSearch(); });
}

// The Format menu's commands.
void AddFormatCommands(tcFrameCommandAdder& add) {
  add.Add(kFormatStyles, "format.styles", Doc, "OnFormatStyles", nullptr, [](CFrameWindow&, CSection*, int) {
    if (tController()) tController()->DocSignal(tApp()->GetCurrentDoc(), kFormatStyles, nullptr);
  }).privilege = 100;
  add.Add(kFormatShowWhitespace, "format.show_whitespace", Any, "OnFormatShowWhitespace", nullptr, [](CFrameWindow& f, CSection*, int) {
    tcProperties* store = tOptions();
    if (!store) return;
    store->SetBool(L"/Preview", L"ShowWhitespace", !store->GetBool(L"/Preview", L"ShowWhitespace", false));
    f.Toolbar().UpdateState(kFormatShowWhitespace);
    Evt_PreviewOptionChanged.Trigger(&f, nullptr);
  });
  add.Add(kFormatLoadColourScheme, "format.load_colour_scheme", Doc, "OnFormatLoadColourScheme", nullptr,
          [](CFrameWindow& f, CSection*, int) { f.LoadColourScheme(); }).privilege = 100;
  add.Add(kFormatSaveColourScheme, "format.save_colour_scheme", Doc, "OnFormatSaveColourScheme", nullptr,
          [](CFrameWindow& f, CSection*, int) { f.SaveColourScheme(); });
  add.Add(kFormatToggleStyleSet, "format.next_style_set", Doc, "OnFormatToggleStyleSet", nullptr, [](CFrameWindow&, CSection*, int) {
    if (tToggleStyleSet(tApp()->GetCurrentDoc())) Evt_StylesChanged.Trigger(tApp()->GetCurrentDoc(), tApp()->GetCurrentDoc()->GetCurrentStyles());
  });
}

// The View menu's commands.
void AddViewCommands(tcFrameCommandAdder& add) {
  add.Add(kViewToggleLinkedView, "view.linked_view", Any, "OnViewToggleLinkedView", "Linked", [](CFrameWindow& f, CSection*, int id) {
    tApp()->Switches().bLinkedViewMode = !tApp()->Switches().bLinkedViewMode;
    f.Menus().SetMenuCheck(id, tApp()->Switches().bLinkedViewMode);
    Evt_LinkedViewModeChanged.Trigger(nullptr, nullptr);
  });
  add.Add(kViewLinkedViewTE, "view.linked_view_terms", Any, nullptr, nullptr, [](CFrameWindow& f, CSection*, int id) {
    if (tController()) tController()->DoCommand(tCMD_TOGGLE_LINKED_VIEW_TE);
    f.Menus().SetMenuCheck(id, tApp()->Switches().bLinkedViewModeTE);
  });
  add.Add(kViewToggleXML, "view.xml", Any, nullptr, nullptr, [](CFrameWindow& f, CSection*, int id) {
    if (tController()) tController()->DoCommand(tCMD_TOGGLE_PREVIEW_XML);
    f.Menus().SetMenuCheck(id, tApp()->Switches().bPreviewShowXML);
  });
  add.Add(kViewFullscreen, "view.full_screen", Any, "OnViewToggleFullscreen", nullptr,
          [](CFrameWindow& f, CSection*, int) { f.ToggleFullScreen(); });
  add.Add(kViewToggleTree, "view.tree", Any, "OnViewToggleTree", nullptr, [](CFrameWindow&, CSection*, int) {
    ForEachSection([](CSection* w) { w->Tree().ToggleTreeView(); });
  });
  add.Add(kViewTreeView, "view.tree_settings", Win, "OnViewTreeView", nullptr, [](CFrameWindow&, CSection* s, int) {
    if (tController()) tController()->DocSignal(tApp()->GetCurrentDoc(), kViewTreeView, s->GetSectionNode());
  });
  add.Add(kViewFocusPreview, "view.focus_preview", Win, nullptr, nullptr,
          [](CFrameWindow&, CSection* s, int) { s->Commands().FocusPreview(); });
  const struct {
    int id;
    const char* name;
    const char* usage;
  } zooms[] = {{kViewZoomDefault, "view.zoom.default", "OnViewZoomDefault"},
               {kViewZoomIn, "view.zoom.in", "OnViewZoomIn"},
               {kViewZoomOut, "view.zoom.out", "OnViewZoomOut"}};
  for (const auto& z : zooms) {
    add.Add(z.id, z.name, Any, z.usage, nullptr, [](CFrameWindow& f, CSection*, int id) {
      if (!tFrameZoom(id)) return;
      Evt_PreviewOptionChanged.Trigger(&f, nullptr);
      f.Status().SetStatusTextSafe(wxString::Format("%d%%", tGetZoomLevelPercentage()).ToStdWstring(), 0);
    });
  }
}

// The quick-settings menu and its entries.
void AddQuickSettingsCommands(tcFrameCommandAdder& add) {
  add.Add(kHamburgerMenu, "view.quick_settings", Any, nullptr, nullptr, [](CFrameWindow&, CSection*, int) {
    if (tController()) tController()->PopupHamburgerMenu();
  }).popup = true;
  // The quick-settings menu's entries, for scripts before the menu shows.
  tRegisterQuickSettingsCommands(tCommands());
}

// The Tools menu's commands.
void AddToolsCommands(tcFrameCommandAdder& add) {
  add.Add(kPreferences, "tools.options", Any, "OnToolsOptions", nullptr,
          [](CFrameWindow& f, CSection*, int) { tService<tiFrameDialogs>().Options(&f); });
  add.Add(kToolsCharacter, "tools.character_information", Any, "OnToolsCharacterInformation", nullptr,
          [](CFrameWindow&, CSection*, int) {
            if (tController()) tController()->OpenCharacterTool(std::wstring());
          });
  add.Add(kToolsCharacterWebsite, "tools.character_website", Any, nullptr, nullptr,
          [](CFrameWindow&, CSection*, int) { tShellExecute(kCharacterWebPage, std::wstring()); })
      .usage = std::string("cmd,") + kCharacterWebPageName;
  add.Add(kToolsSpellCheck, "tools.spell_check", Any, nullptr, nullptr, [](CFrameWindow& f, CSection*, int) { f.ToggleSpellCheck(); });
  add.Add(kToolsInstallExtensions, "tools.extensions.install", Any, nullptr, nullptr,
          [](CFrameWindow&, CSection*, int) { Tools_InstallExtensions(); });
  add.Add(kToolsGetExtensions, "tools.extensions.get", Any, nullptr, nullptr,
          [](CFrameWindow&, CSection*, int) { Tools_GetExtensions(); });
  add.Add(kToolsShowExtensions, "tools.extensions.show", Any, nullptr, nullptr,
          [](CFrameWindow&, CSection*, int) { Tools_ShowExtensions(); });
}

typedef void (CFrameWindow::*tEventHandler)(wxCommandEvent&);

// The window's own event handlers: quitting and the posted document-status
// refresh.
void AddOwnHandlerCommands(tcFrameCommandAdder& add, tEventHandler quit, tEventHandler refresh) {
  const struct {
    int id, count;
    const char* name;
    teCommandNeed need;
    tEventHandler handler;
  } handlers[] = {
      {kExit, 1, "file.exit", Any, quit},
      {kUICommand, 1, "window.refresh_document_status", Any, refresh},
  };
  for (const auto& h : handlers) {
    const tEventHandler handler = h.handler;
    tsCommand& command = add.Add(h.id, h.name, h.need, nullptr, nullptr, [handler](CFrameWindow& f, CSection*, int id) {
      wxCommandEvent e(wxEVT_MENU, id);
      (f.*handler)(e);
    });
    command.count = h.count;
    command.endsTheProgram = h.id == kExit;
  }
}

// Commands without a fixed number: ids from the registry.
void AddAllocatedCommands(tcFrameCommandAdder& add) {
  add.Add(0, "edit.copy_section_names", Doc, nullptr, nullptr, [](CFrameWindow&, CSection*, int) { tCopySectionNames(); });
  add.Add(0, "database.edit_sections", Doc, nullptr, nullptr, [](CFrameWindow&, CSection*, int) { tSectionEditor(); });
}

// The items the window's parts bind to their own handlers: new, close,
// save, save as and backup (the document part), View > Status bar (the
// status part), export, import and compare (the export/import part) and
// the Database menu (its part). Running them by name sends the window
// their menu event. Their usage lines are written by the window's binding
// (BindMenuEvent) when the user chooses one.
void AddOwnerBoundCommands(tcFrameCommandAdder& add) {
  const struct {
    int id, count;
    const char* name;
    teCommandNeed need;
    const char* usage;
  } io[] = {
      {kFileNew, 1, "file.new", Any, "OnFileNew"},
      {kFileClose, 1, "file.close", Doc, "OnFileClose"},
      {kFileSave, 1, "file.save", Doc, nullptr},
      {kIOSaveAs, kIOBlockSize, "file.save_as", Doc, nullptr},
      {kFileBackup, 1, "file.backup", Doc, nullptr},
      {kViewStatusBar, 1, "view.status_bar", Any, nullptr},
      {kIOImport, kIOBlockSize, "file.import", Doc, nullptr},
      {kIOExport, kIOBlockSize, "file.export", Doc, nullptr},
      {kIOExportEntry, kIOBlockSize, "file.export_entry", Ent, nullptr},
      {kFileCompare, 1, "file.compare", Doc, nullptr},
      {kFileCompareOutputText, 1, "file.compare_output_text", Doc, nullptr},
      {kDatabaseProperties, 1, "database.properties", Doc, "OnDictionaryProperties"},
      {kDatabaseCustomiseDTD, 1, "database.customise_structure", Doc, "OnDictionaryCustomiseDTD"},
      {kDatabaseSaveDTD, 1, "database.save_structure", Doc, "OnDictionarySaveDTD"},
      {kDatabaseLock, 1, "database.lock", Doc, "OnDictionaryLock"},
      {kDatabaseUserManagement, 1, "database.user_management", Doc, "OnDictionaryUserManagement"},
      {kDatabaseSorting, 1, "database.sorting", Doc, "OnDictionaryConfigureSorting"},
      {kDatabaseFullStatistics, 1, "database.full_statistics", Doc, "ui,CToolWindowsPart::ShowStatistics"},
      {kDatabaseElementStatistics, 1, "database.element_statistics", Doc,
       "ui,CToolWindowsPart::ShowStatistics"},
      {kDatabaseUserStatistics, 1, "database.user_statistics", Doc, "OnDictionaryUserStats"},
      {kDatabaseErrorCheck, 1, "database.error_check", Doc, "cmd,CToolWindowsPart::ErrorCheck"},
  };
  for (const auto& c : io) {
    tsCommand& command = add.Add(c.id, c.name, c.need, c.usage, nullptr, [](CFrameWindow& f, CSection*, int id) {
      wxCommandEvent e(wxEVT_MENU, id);
      e.SetEventObject(&f);
      f.GetEventHandler()->ProcessEvent(e);
    });
    command.count = c.count;
    command.ownerBinds = true;
  }
}

// The one binding of the window's menu, toolbar and posted commands: the
// chosen id's command. Ids of no command travel on, and so do those their
// owner binds, after the registry wrote their usage line.
void BindMenuEvent(CFrameWindow& frame) {
  frame.Bind(wxEVT_MENU, [](wxCommandEvent& e) {
    tcCommandRegistry& registry = tCommands();
    const tsCommand* command = registry.Find(e.GetId());
    if (command && command->ownerBinds) registry.LogChosen(*command);
    if (!command || command->ownerBinds) {
      e.Skip();
      return;
    }
    registry.Run(e.GetId(), true);
  });
}

}  // namespace

void CFrameWindow::BindCommandHandlers() {
  tCommands().SetStateSource(this, [this] {
    tsCommandState state;
    CSection* s = AsSection(m_SectionWindows.GetSelectedSectionWindow());
    state.document = tApp()->GetCurrentDoc() != nullptr;
    state.sectionWindow = s != nullptr;
    state.entry = s && s->Model().SelectedEntry();
    state.hasPrivilege = [](int privilege) { return tApp()->GetCurrentDoc() && tUserHasPrivilege(privilege, tApp()->GetCurrentDoc()); };
    return state;
  });
  {
    tcFrameCommandAdder add(*this);
    AddDisplayOptionCommands(add);
    AddTagCommands(add);
    AddHtmlEngineCommands(add);
    AddEditCommands(add);
    AddEntryCommands(add);
    AddFormatCommands(add);
    AddViewCommands(add);
    AddQuickSettingsCommands(add);
    AddToolsCommands(add);
    AddOwnHandlerCommands(add, &CFrameWindow::OnQuit, &CFrameWindow::OnCommand);
    AddAllocatedCommands(add);
    AddOwnerBoundCommands(add);
  }
  BindMenuEvent(*this);
}

void CFrameWindow::SectionCommand(CZVWindowBase* window, int id) {
  CSection* s = AsSection(window);
  if (!s) return;
  if (id == kViewTreeView) s->Commands().ShowTreeView();
  if (id == kViewFocusPreview) s->Commands().FocusPreview();
}

// ---------------------------------------------------------------- handlers with steps

void CFrameWindow::ToggleTagOfCurrentNode() {
  CSection* s = AsSection(m_SectionWindows.GetSelectedSectionWindow());
  tcNode* node = s ? s->Model().NodeForCommands() : nullptr;
  if (!tApp()->GetCurrentDoc() || !node) return;
  tcEntry* key = static_cast<tcEntry*>(node);
  if (s->Tags().IsTagged(key))
    s->Tags().Untag(key);
  else
    s->Tags().Tag(key);
  // The rows show the tag mark at once.
  s->Entries().RedrawAllRows();
}

void CFrameWindow::CopyEntryHTML() {
  CSection* s = AsSection(m_SectionWindows.GetSelectedSectionWindow());
  if (!s || !s->Model().SelectedEntry()) return;
  std::string page;
  s->Preview().GetEntryHTML(page, s->Model().SelectedEntry(), true);
  tCopyTextToClipboard(wxString::FromUTF8(page.c_str(), page.size()).ToStdWstring());
}

void CFrameWindow::LoadColourScheme() {
  if (!tApp()->GetCurrentDoc()) return;
  if (tMessages().Ask(Tr("LOAD_COLOUR_SCHEME_WARNING"), Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT, this) != wxYES)
    return;
  const std::wstring file = tDlgFileOpen(ColourFilter(), g_AppFolders.sDataPath + L"/Colours");
  if (file.empty()) return;
  tLoadColours(tApp()->GetCurrentDoc(), file);
  Evt_StylesChanged.Trigger(tApp()->GetCurrentDoc(), tApp()->GetCurrentDoc()->GetCurrentStyles());
}

void CFrameWindow::SaveColourScheme() {
  if (!tApp()->GetCurrentDoc()) return;
  const wxString cwd = wxGetCwd();
  const std::wstring file = tDlgFileSave(ColourFilter(), std::wstring(), L"Colours.txt");
  wxSetWorkingDirectory(cwd);
  if (file.empty()) return;
  if (!tSaveColours(tApp()->GetCurrentDoc(), file))
    tMessageBox(Tr("FILE_COULD_NOT_SAVE"), Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, this);
}

void CFrameWindow::ToggleFullScreen() {
  m_bFullScreen = !m_bFullScreen;
  ShowFullScreen(m_bFullScreen, wxFULLSCREEN_ALL);
  if (CTabs* tabs = m_SectionWindows.GetTabs()) tabs->Move(0, 0);
  if (m_bFullScreen && !tNoUserInteraction()) {
    tcProperties* store = tOptions();
    if (store)
      store->AddProperty(0, L"/UserInterface", L"DontShowFullscreenWarning", L"0", L"Don't show warning every time");
    tMessageBoxDontShowAgain(store, L"/UserInterface", L"DontShowFullscreenWarning",
                             ProcessButtonString(Tr("FULLSCREEN_MESSAGE")), Tr("MESSAGETITLE_INFO"),
                             wxOK | wxICON_INFORMATION, this);
  }
  Evt_PreviewOptionChanged.Trigger(this, nullptr);
}

void CFrameWindow::SelectHtmlEngine(int id) {
  const int engine = tHtmlEngineForMenuId(id);
  tStoreHtmlEngineChoice(tApp()->Settings(), engine);
  for (int item : {kViewHtmlWX, kViewHtmlWebView, kViewHtmlIE}) m_Menus.SetMenuCheck(item, item == id);
  // The open views keep their engine until the next start.
  tMessageBox(Tr("OPTIONS_CHANGE_MUST_RESTART"), std::wstring(), wxOK, this);
}

void CFrameWindow::ToggleSpellCheck() {
  const bool wasOn = tApp()->Switches().bSpellCheckEnabled;
  tApp()->Switches().bSpellCheckEnabled = !tApp()->Switches().bSpellCheckEnabled;
  if (!wasOn && tApp()->GetCurrentDoc()) tSetupCheckersForDocHelper(tApp()->GetCurrentDoc());
  ForEachSection([](CSection* w) {
    if (!w->GetDocument()) return;
    w->Preview().Refresh();
    w->Commands().UpdateToolbar2Status();
  });
}

// ---------------------------------------------------------------- dropped files

void CFrameWindow::HandleDroppedFiles(const std::vector<std::wstring>& files) {
  tcDebugInfo scope("CFrameWindow::OnDropFiles");
  kwLog(L"CFrameWindow::OnDropFiles");
  std::wstring file;
  const teDropAction action = tDroppedFileAction(files, file);
  if (action == tDropNothing) return;
  if (action == tDropOpenDocument) {
    m_Documents.OpenDocument(file, false, true);
    return;
  }
  // A script runs only when the user, asked, says so.
  if (tNoUserInteraction()) {
    kwLog(L"[DropFile]Not running the script without user interaction: %ls", file.c_str());
    return;
  }
  if (tMessages().Ask(tDroppedScriptQuestion(Tr("GENERIC_CONFIRM_DANGEROUS"), file), Tr("MESSAGETITLE_WARNING"),
                wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
    return;
  kwLog(L"[DropFile]LuaExec:%ls{", file.c_str());
  std::wstring result;
  const int rc = tLuaExecuteScriptFromFile(file, result, "main", 0);
  kwLog(L"}");
  if (rc == 0 && !result.empty()) kwLogVisibleWarning(L"Script returned: %ls", result.c_str());
}
