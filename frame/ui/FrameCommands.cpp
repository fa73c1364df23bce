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
#include <optional>
#include <set>
#include <utility>

#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "common/FileTargets.h"
#include "common/Privileges.h"
#include "section/EntryCommands.h"
#include "section/SectionSelection.h"
#include "section/SectionWindowNodes.h"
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
#include "common/Reporters.h"
#include "common/UsageLog.h"
#include "app/ui/ExtensionsCommands.h"
#include "common/ui/MessageBoxDontShowAgain.h"
#include "app/ui/OptionsDialog.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/Progress.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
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
#include "frame/MenuPlan.h"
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
#include "fendcore/io/SharedStorage.h"

using namespace frameid;
using namespace framecalls;

namespace {

using loc::Tr;

// Both colour scheme dialogs share this filter. It is a wxWidgets wildcard string: description and
// pattern alternate, separated by bars, and the first pair is the one preselected, so the dialogs
// open showing *.txt files. A translated file type name must therefore not contain a bar, or the
// pairs would shift.
std::wstring ColourFilter() {
  return Tr("FILETYPE_TEXT") + L" (*.txt)|*.txt|" + Tr("FILETYPE_ALL") + L" (*.*)|*.*";
}

}  // namespace

// Builds the name a command is logged under. "OnEditRestore" becomes
// "ui,CFrameWindow::OnEditRestore", while a name that already has a comma comes back unchanged.
// The name must not be null, because strchr reads it at once; tables with optional usage names
// test for null before they call this.
std::string tFrameUsage(const char* name) {
  // A line with its own prefix ("cmd,WordCountTagged") stands as it is.
  if (std::strchr(name, ',')) return name;
  return std::string("ui,CFrameWindow::") + name;
}

void tUnregisterFrameCommands(CFrameWindow* frame, bool last) {
  tCommands().RemoveOwner(frame);
  if (last) tCommands().RemoveOwner(tMainWindowCommandsOwner());
}

// Looks an id up by the command's name. An unknown name raises the soft assertion and yields
// wxID_NONE, so callers get an id that stands for no command instead of a crash.
int tCommandId(const char* name) {
  const tsCommand* command = tCommands().Find(std::string(name));
  tSOFTASSERT(command != nullptr, L"a command that is not registered");
  return command ? command->id : wxID_NONE;
}

// Gives the place of an id inside the block of ids one command covers. For a command whose block
// starts at 500, id 503 gives 3. An unknown name or an id outside the block gives -1, without an
// assertion, so it can be used to test whether an id belongs to the command.
int tBlockIndex(const char* name, int id) {
  const tsCommand* command = tCommands().Find(std::string(name));
  return command && command->Covers(id) ? id - command->id : -1;
}

// ---------------------------------------------------------------- registration

namespace {
// The section may be null. Handlers that use it without a test belong to commands declared with
// Needs(Win) or Needs(Ent); keep that pairing when adding one.
typedef std::function<void(CFrameWindow& frame, CSection* section, const tsCommandContext& context, int id)>
    tFrameHandler;
// Short names that keep the declaration tables below readable. They state what must be there
// before a command can run: nothing, an open document, a section window or a selected entry.
constexpr teCommandNeed Any = teCommandNeed::Nothing, Doc = teCommandNeed::Document,
                        Win = teCommandNeed::SectionWindow, Ent = teCommandNeed::Entry;

// The section window a main-window command acts on: the one that chose it
// (the window, or its tree), else the selected one; null without one.
CSection* TargetSection(CFrameWindow& frame, const tsCommandContext& context) {
  if (CSection* chosen = dynamic_cast<CSection*>(context.target)) return chosen;
  if (CLemmaTree* tree = dynamic_cast<CLemmaTree*>(context.target)) return tree->GetSectionWindow();
  return AsSection(frame.SectionWindows().GetSelectedSectionWindow());
}

// The same of the state a rule is handed.
CSection* TargetSection(const tsCommandState& state) {
  CFrameWindow* f = tCommandFrame(state);
  if (!f) return nullptr;
  tsCommandContext context;
  context.target = state.target;
  return TargetSection(*f, context);
}

// The handler of a main-window command: it is handed the main window the
// command runs for (its context's host), the commands' context (the open
// document, its IO, the reporter, the switches, the settings) and the
// section window it acts on. Without a main window it does nothing.
std::function<void(const tsCommandContext&, int)> On(tFrameHandler fn) {
  return [fn](const tsCommandContext& c, int id) {
    if (CFrameWindow* f = tCommandFrame(c)) fn(*f, TargetSection(*f, c), c, id);
  };
}

// Switching to the next style set needs somewhere to go: with 0 or 1 sets the command is
// unavailable, from 2 on it is available.
bool TwoStyleSets(const tsCommandState& s) { return s.styleSets > 1; }

// The display options: each flips its option and shows its state.
void DeclareDisplayOptions(tcCommandDeclarations& d) {
  const struct {
    int id;
    const char* name;
    const char* key;  // the label's catalogue key
    teCommandNeed need;
    const char* usage;
    const char* scope;
  } options[] = {
      {kEditShowTagged, "edit.show_tagged", "MENU_EDIT_SHOW_TAGGED", Any, "OnShowTagged", nullptr},
      {kFormatHighlightUndefinedTEs, "format.highlight_undefined_elements", "COMMAND_FORMAT_HIGHLIGHT_UNDEFINED_ELEMENTS", Doc, "OnFormatHighlightUndefinedTEs", nullptr},
      {kFormatHighlightUndefinedEx, "format.highlight_undefined_examples", "COMMAND_FORMAT_HIGHLIGHT_UNDEFINED_EXAMPLES", Doc, "OnFormatHighlightUndefinedEx", nullptr},
      {kFormatHighlightDuplicates, "format.highlight_duplicates", "COMMAND_FORMAT_HIGHLIGHT_DUPLICATES", Doc, "OnFormatHighlightDuplicates", nullptr},
      {kFormatHighlightSelected, "format.highlight_selected", "MENU_FORMAT_HIGHLIGHTSELECTED", Doc, "OnFormatHighlightSelected", nullptr},
      {kFormatClickToSelect, "format.click_to_select", "MENU_FORMAT_CLICKTOSELECT", Any, "OnFormatClickToSelect", nullptr},
      {kFormatPreviewSelectedOnly, "format.preview_selected_only", "MENU_FORMAT_PREVIEWSELECTEDONLY", Any, "OnFormatPreviewSelectedOnly", nullptr},
      {kFormatPreviewSelectedSubtree, "format.preview_selected_subtree", "MENU_FORMAT_PREVIEWSELECTEDSUBTREE", Any, "OnFormatPreviewSelectedSubtree", nullptr},
      {kFormatUnderlineLinks, "format.underline_links", "MENU_FORMAT_UNDERLINEHYPERLINKS", Any, "OnFormatUnderlineHyperlinks", nullptr},
      {kFormatShowAll, "format.show_all", "MENU_FORMAT_SHOWALL", Any, "OnFormatShowAll", nullptr},
      {kFormatPreviewAllStyleSets, "format.preview_all_style_sets", "MENU_FORMAT_PREVIEWALLSTYLESETS", Doc, "OnFormatPreviewAllStyleSets", nullptr},
      {kViewFanouts, "view.fanouts", "MENU_VIEW_FANOUTS", Any, "OnViewFanouts", "Fanouts"},
      {kViewAttributeColours, "view.attribute_colours", "MENU_VIEW_ATTRIBUTECOLOURS", Any, "OnViewUseColoursInAttributesWindow", nullptr},
      {kViewWideToolsWindow, "view.wide_tools_window", "MENU_VIEW_WIDETOOLSWINDOW", Any, "OnViewWideToolsWindow", nullptr},
      {kViewTreeDragAndDrop, "view.tree_drag_and_drop", "MENU_VIEW_TREEVIEWDRAGANDDROP", Any, "OnViewTreeViewDragAndDrop", nullptr},
  };
  for (const auto& o : options) {
    const tsFrameOption* option = tFindFrameOption(o.id);
    tSOFTASSERT(option != nullptr, L"a display option command without its option");
    d.Add(o.name, o.id).Needs(o.need).Usage(tFrameUsage(o.usage)).Scope(o.scope);
    d.Label(o.key);
    d.Check([option] { return option && tInterfaceOptions().*(option->flag); });
    d.Run(On([option](CFrameWindow& f, CSection*, const tsCommandContext&, int) {
      if (!option) return;
      tFlipFrameOption(*option);
      if (option->event) option->event->Trigger(&f, nullptr);
    }));
  }
}

// The tag commands: all sections, then the current one (in a document of one
// section the same, and reached by the entry list's menu and the tag-range
// key there too); named after their usage names.
void DeclareTagCommands(tcCommandDeclarations& d) {
  const char* keys[] = {"MENU_EDIT_TAG_ALL", "MENU_EDIT_TAG_RANGE", "MENU_EDIT_TAGS_CLEAR", "MENU_EDIT_TAGS_INVERT",
                        "MENU_EDIT_TAGS_FILTER"};
  const wchar_t* icons[] = {L"", L"", L"ClearTags.png", L"", L"Filter.png"};
  for (int code = 0; code < TAGCMD_COUNT; ++code) {
    std::string name = std::string("edit.tag.") + tTagCommandName(code);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    const bool current = code >= 5;
    const char* key = keys[code % 5];
    // Tagging a range ends at the selected entry.
    d.Add(name, kEditTagAllSections + code).Needs(code % 5 == 1 ? Ent : Doc).Icon(icons[code % 5]).Label(key);
    d.MakeLabel([current, key] {
      return L"[" + Tr(current ? "GENERIC_CURRENT_SECTION" : "GENERIC_ALL_SECTIONS") + L"] " + Tr(key);
    });
    if (code == 6) d.Shortcut(L"Ctrl+Shift+Enter");
    if (code == 2) d.Tool(L"ClearTags.png", L"TOOLBAR_CLEAR_TAGS");
    // Tags are on entries; clearing needs a tag to clear.
    d.When([code](const tsCommandState& s) {
      if (code == 2) return s.entryRows && s.taggedInDocument > 0;
      if (code == 7) return s.entryRows && s.tagged > 0;
      return s.entryRows;
    });
    d.Run([code](const tsCommandContext& c, int) {
      if (tController()) tController()->DoTagCommand(c.document, code, tSectionWindowOf(c));
    });
  }
}

// The preview's HTML engines (one is chosen for the next start).
void DeclareHtmlEngineCommands(tcCommandDeclarations& d) {
  const wxString webView = wxString("wxWebView [Edge / Internet Explorer]") + " [recommended default]";
  const struct {
    int id;
    const char* name;
    const char* usage;
    int engine;
    std::function<std::wstring()> label;
    const char* helpKey;  // null: the label
  } engines[] = {
      {kViewHtmlWX, "view.html.plain", "OnViewHtmlWX", 0,
       [] { return Tr("MENU_VIEW_HTMLPROVIDER_WX_NOTE"); },
       "MENU_VIEW_HTMLPROVIDER_WX"},
      {kViewHtmlIE, "view.html.fallback", "OnViewHtmlIE", 1,
       [] { return Tr("MENU_VIEW_HTMLPROVIDER_IE") + L" " + Tr("MENU_VIEW_HTMLPROVIDER_IE_NOTE"); },
       "MENU_VIEW_HTMLPROVIDER_IE"},
      {kViewHtmlWebView, "view.html.web_view", "OnViewHtmlWXWebkit", 2,
       [webView] { return webView.ToStdWstring(); }, nullptr},
  };
  for (const auto& e : engines) {
    const int engine = e.engine;
    d.Add(e.name, e.id).MakeLabel(e.label).Help(e.helpKey ? Tr(e.helpKey) : e.label()).Usage(tFrameUsage(e.usage));
    d.Radio([engine] { return tChosenHtmlEngine(tApp()->Settings()) == engine; });
    d.Run(On([](CFrameWindow& f, CSection*, const tsCommandContext& c, int id) { f.SelectHtmlEngine(c.settings, id); }));
  }
}

// Whether the window has no tagged entry, which the user is then told.
bool SayNothingTagged(CFrameWindow& frame, CSection* s) {
  if (s->Tags().GetNumTagged() > 0) return false;
  tMessageBox(Tr("SECTION_NO_TAGGED_ENTRIES"),
              Tr("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION, &frame);
  return true;
}

// The Edit menu's commands.
void DeclareEditCommands(tcCommandDeclarations& d) {
  d.Add("edit.restore", kEditRestore).Label("MENU_EDIT_RESTORE").Icon(L"Restore.png").Needs(Ent).Rights(kRightEditEntries);
  d.Tool(L"Restore.png", L"SHORT_RESTORE");
  // The stored version of an entry changed here.
  d.When([](const tsCommandState& s) { return s.entryChanged && s.restorable; });
  d.Usage(tFrameUsage("OnEditRestore")).Scope("Restore").Run(On([](CFrameWindow&, CSection* s, const tsCommandContext& c, int) {
    kwLog(L"Frm: Restore");
    // Declined, or failed and told: nothing restored.
    if (!s->Snapshots().LemmaRestore()) c.NotDone(L"the entry was not restored");
  }));
  d.Add("edit.next_filter_match", kEditNextFilterMatch).Label("CMD_EDIT_NEXT_FILTER_MATCH");
  d.Shortcut(L"Ctrl+G").Needs(Win).Run(On([](CFrameWindow&, CSection* s, const tsCommandContext&, int) {
    s->Filters().SelectNextFilterMatch(s->Filters().GetCurrentFilter(), true);
  }));
  d.Add("edit.tag", kEditTag).Label("MENU_EDIT_TAG").Icon(L"Tag.png").Shortcut(L"Ctrl+T").Needs(Ent).Tool(L"Tag.png", L"TOOLBAR_TAG_ENTRY");
  d.Usage(tFrameUsage("OnTagEntry")).Scope("Tag").Run(On([](CFrameWindow& w, CSection* s, const tsCommandContext&, int) { w.ToggleTagOfCurrentNode(s); }));
  // Stepping to and viewing the tagged entries: greyed with none tagged in
  // the window; run anyway (a script), they say so.
  const auto someTagged = [](const tsCommandState& s) { return s.entryRows && s.tagged > 0; };
  const auto noneTagged = [](const tsCommandState& s, int) {
    return s.entryRows ? Tr("SECTION_NO_TAGGED_ENTRIES") : std::wstring();
  };
  d.Add("edit.next_tagged", kEditNextTagged).Label("MENU_EDIT_NEXT_TAGGED").Needs(Win).When(someTagged).RefusedWith(noneTagged);
  d.Usage(tFrameUsage("OnNextTagged"));
  d.Run(On([](CFrameWindow& w, CSection* s, const tsCommandContext&, int) {
    if (SayNothingTagged(w, s)) return;
    s->Tags().SelectNextTagged();
  }));
  d.Add("edit.view_tagged", kEditViewTagged)
      .Label("CMD_EDIT_VIEW_TAGGED");
  // With nothing tagged it says so.
  d.Needs(Win).When(someTagged).RefusedWith(noneTagged).Run(On([](CFrameWindow&, CSection* s, const tsCommandContext&, int) { s->Tags().ViewTagged(); }));
  // The text styling of the main toolbar's tools: an edit of the focused
  // field, which a reader and a memory's document don't take.
  d.Add("edit.bold", kEditBold).Label("STYLE_BOLD").Needs(Win).Rights(kRightEditEntries).Usage(tFrameUsage("OnBold")).Tool(L"Bold.png", L"SHORT_BOLD");
  d.Run(On([](CFrameWindow&, CSection* s, const tsCommandContext&, int) { s->Attributes().DoBold(); }));
  d.Add("edit.italics", kEditItalics).Label("STYLE_ITALICS").Needs(Win).Rights(kRightEditEntries).Usage(tFrameUsage("OnItalics")).Tool(L"Italics.png", L"SHORT_ITALICS");
  d.Run(On([](CFrameWindow&, CSection* s, const tsCommandContext&, int) { s->Attributes().DoItalics(); }));
  d.Add("edit.underline", kEditUnderline).Label("STYLE_UNDERLINE").Needs(Win).Rights(kRightEditEntries).Usage(tFrameUsage("OnUnderline")).Tool(L"Underline.png", L"SHORT_UNDERLINE");
  d.Run(On([](CFrameWindow&, CSection* s, const tsCommandContext&, int) { s->Attributes().DoUnderline(); }));
  d.Add("edit.paste_examples", kEditPasteExamples).Label("CMD_EDIT_PASTE_EXAMPLES");
  d.Icon(L"Sarvio.png").Shortcut(L"Ctrl+Shift+F7").Needs(Ent).Rights(kRightEditEntries);
  d.Tool(L"Sarvio.png", L"TOOLBAR_SARVIO_EXAMPLES");
  d.Run(On([](CFrameWindow&, CSection* s, const tsCommandContext&, int) { s->Corpus().PasteExamples(); }));
  const auto mayCopyEntry = [](const tsCommandContext& c) {
    return tCheckExportPrivilege(c.document, true, c.reporter ? *c.reporter : tMessagesReporter());
  };
  // The list's rows on the clipboard leave the document as an export does.
  d.Add("edit.copy_entry_list", kEditCopyEntryList).Label("CMD_EDIT_COPY_ENTRY_LIST");
  d.Needs(Win).Rights(kRightExport).Run(On([mayCopyEntry](CFrameWindow&, CSection* s, const tsCommandContext& c, int) {
    if (mayCopyEntry(c)) s->Entries().CopyShownRows();
  }));
  // The headword on the clipboard leaves the document as the entry's copy
  // does, by the same right.
  d.Add("edit.copy_headword", kEditCopyLemmaSign).Label("MENU_EDIT_COPYMAINKEY").Icon(L"Clipboard.png").Needs(Ent);
  d.Rights(kRightExport).Usage(tFrameUsage("OnEditCopyLemmaSign")).Scope("CopyLS");
  d.Run(On([mayCopyEntry](CFrameWindow& w, CSection* s, const tsCommandContext& c, int) {
    if (!mayCopyEntry(c)) return;
    // Nothing to copy is said, never an empty clipboard left unexplained.
    const std::wstring why = tWhyNoSelectedEntryTerm(s->Model().Selection(), s->Model().IsTermbase());
    if (!why.empty()) {
      tMessageBox(why, Tr("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION, &w);
      return;
    }
    tCopyTextToClipboard(s->Model().Selection().SelectedEntryTerm());
  }));
  // A copy of the entry (its text, HTML or XML) leaves the document as an
  // export does: it takes the right to export, greyed without it, and its
  // run asks the right as the store holds it now, told in the export's
  // sentence.
  d.Add("edit.copy_entry", kEditCopyArticle).Label("MENU_EDIT_COPYENTRYTEXT").Needs(Ent).Rights(kRightExport);
  d.Usage(tFrameUsage("OnEditCopyArticle")).Scope("CopyEntry");
  d.Run(On([mayCopyEntry](CFrameWindow&, CSection* s, const tsCommandContext& c, int) {
    if (mayCopyEntry(c)) s->EntryEdit().CopySelectedArticleToClipboard();
  }));
  d.Add("edit.copy_entry_html", kEditCopyArticleHTML).Label("MENU_EDIT_COPYENTRYHTML").Needs(Ent).Rights(kRightExport);
  d.Usage(tFrameUsage("OnEditCopyArticleHTML")).Scope("CopyHTML");
  d.Run(On([mayCopyEntry](CFrameWindow& w, CSection* s, const tsCommandContext& c, int) {
    if (mayCopyEntry(c)) w.CopyEntryHTML(s);
  }));
  d.Add("edit.copy_entry_xml", kEditCopyEntryXML).Label("CMD_EDIT_COPY_ENTRY_XML").Needs(Ent).Rights(kRightExport);
  d.Run(On([mayCopyEntry](CFrameWindow&, CSection* s, const tsCommandContext& c, int) {
    if (mayCopyEntry(c)) s->EntryEdit().CopyEntryXML();
  }));
}

// The Entry menu's commands.
void DeclareEntryCommands(tcCommandDeclarations& d) {
  d.Add("entry.new", kEntryNew).Label("MENU_ENTRY_NEWENTRY").Icon(L"NewEntry.png").Shortcut(L"Ctrl+E");
  d.Tool(L"NewEntry.png", L"SHORT_ENTRY_NEW");
  d.Needs(Win).Rights(kRightAddEntries).Usage(tFrameUsage("OnEntryNew")).Scope("ENew");
  // An entry goes into a section: a window on the document's root takes none.
  d.When([](const tsCommandState& s) {
    const CSection* w = TargetSection(s);
    return w && w->IsSectionNode();
  });
  // The menu's run asks the user for the headword; a link, the linked
  // program, the word window, a script or the stress tester hands one in,
  // which the question offers (or, unattended, takes).
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        CFrameWindow* f = tCommandFrame(c);
        if (CSection* s = f ? TargetSection(*f, c) : nullptr) s->EntryEdit().EntryNew(a.Text(0));
      },
      {teArgumentKind::Text}, 0);
  d.Add("entry.duplicate", kEntryDuplicate).Label("MENU_ENTRY_DUPLICATE").Needs(Ent);
  d.Rights(kRightAddEntries | kRightEditEntries).Usage(tFrameUsage("OnEntryDuplicate")).Scope("EDup");
  d.Run(On([](CFrameWindow&, CSection* s, const tsCommandContext&, int) { s->EntryEdit().EntryDuplicate(); }));
  d.Add("entry.delete", kEntryDelete).Label("MENU_ENTRY_DELETE").Icon(L"Dustbin.png").Needs(Ent);
  d.Tool(L"Dustbin.png", L"SHORT_ENTRY_DELETE");
  d.Rights(kRightDeleteEntries).Usage(tFrameUsage("OnEntryDelete")).Scope("EDel");
  // The menu's run deletes the selected entry after its questions; a
  // script or the stress tester names the entry (its ID) and whether to ask
  // nothing (silent). A delete that did not go (a No, a refused check-out,
  // an entry gone meanwhile) did nothing.
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        CFrameWindow* f = tCommandFrame(c);
        CSection* s = f ? TargetSection(*f, c) : nullptr;
        if (!s) return;
        const bool deleted = a.empty() ? s->EntryEdit().EntryDeleteSelected()
                                       : s->EntryEdit().EntryDeleteByID(a.Entry(0), a.Flag(1));
        if (!deleted) c.NotDone(L"the entry was not deleted");
      },
      {teArgumentKind::Entry, teArgumentKind::Flag}, 0);
  d.Add("entry.delete_tagged", kEntryDeleteTagged).Label("CMD_DELETE_TAGGED").Needs(Doc).Rights(kRightDeleteEntries);
  d.Usage(tFrameUsage("OnCmdDeleteTagged")).Scope("DelT").Run([](const tsCommandContext& c, int) {
    if (tController()) tController()->DeleteTaggedEntries(c.document);
  });
  d.Add("entry.toggle_incomplete", kEntryToggleIncomplete).Label("MENU_ENTRY_TOGGLEINCOMPLETE").Needs(Ent);
  d.Rights(kRightEditEntries).Usage(tFrameUsage("OnEntryToggleIncomplete"));
  d.Run(On([](CFrameWindow&, CSection* s, const tsCommandContext&, int) { s->EntryEdit().LemmaToggleIncomplete(); }));
  // Moving through the list: keys of the document window.
  const struct {
    int id;
    const char* name;
    const char* key;
    const wchar_t* icon;
    const wchar_t* shortcut;
    const char* usage;
    const char* scope;
    void (CEntryEditPart::*step)();
    const wchar_t* tool;  // the catalogue key of the tool's label
  } steps[] = {
      {kEntryFirst, "entry.first", "MENU_ENTRY_FIRST", L"First.png", L"Alt+Home", "OnEntryFirst", "EFir", &CEntryEditPart::EntryFirst, L"SHORT_FIRST"},
      {kEntryPrevious, "entry.previous", "MENU_ENTRY_PREVIOUS", L"Previous.png", L"Alt+Left", nullptr, "EPre", &CEntryEditPart::EntryPrevious, L"SHORT_PREVIOUS"},
      {kEntryNext, "entry.next", "MENU_ENTRY_NEXT", L"Next.png", L"Alt+Right", nullptr, "ENex", &CEntryEditPart::EntryNext, L"SHORT_NEXT"},
      {kEntryLast, "entry.last", "MENU_ENTRY_LAST", L"Last.png", L"Alt+End", "OnEntryLast", "ELas", &CEntryEditPart::EntryLast, L"SHORT_LAST"},
  };
  for (const auto& st : steps) {
    void (CEntryEditPart::*step)() = st.step;
    // A step that would stay on the current row (the first row's Previous,
    // the last row's Next and Last) is greyed; a script's step past the end
    // answers false, which is how a script walks the list.
    const auto where = static_cast<teEntryNavigation>(&st - steps);
    const auto moves = [where](const tsCommandState& s) {
      const int target = tEntryNavigationTarget(where, s.rows, s.shownRow, s.currentRow);
      return target >= 0 && target != s.currentRow;
    };
    d.Add(st.name, st.id).Label(st.key).Help(L" ").Icon(st.icon).Shortcut(st.shortcut, teShortcutScope::DocumentWindow);
    d.Tool(st.icon, st.tool);
    d.Needs(Win).When(moves).RuleNoIsAnAnswer().Scope(st.scope);
    if (st.usage) d.Usage(tFrameUsage(st.usage));
    d.Run(On([step](CFrameWindow&, CSection* s, const tsCommandContext&, int) { (s->EntryEdit().*step)(); }));
  }
  d.Add("entry.web_search", kEntryWebSearch).Label("MENU_ENTRY_WEBSEARCH").Icon(L"Google.png").Needs(Ent);
  d.Tool(L"Google.png", L"TOOLBAR_WEB_SEARCH");
  d.Usage(tFrameUsage("OnEntryWebSearch")).Run(On([](CFrameWindow&, CSection* s, const tsCommandContext&, int) { s->EntryEdit().EntryWebSearch(); }));
  d.Add("entry.image_search", kEntryImageSearch).Label("MENU_ENTRY_IMAGESEARCH").Needs(Ent);
  d.Usage(tFrameUsage("OnEntryImageSearch"));
  d.Run(On([](CFrameWindow&, CSection* s, const tsCommandContext&, int) { s->EntryEdit().EntryWebImageSearch(); }));
}

// The Format menu's commands.
void DeclareFormatCommands(tcCommandDeclarations& d) {
  d.Add("format.styles", kFormatStyles).Label("MENU_FORMAT_STYLES").Icon(L"Styles.png").Needs(Doc).Privilege(100);
  d.Tool(L"Styles.png", L"TOOLBAR_STYLES");
  d.Usage(tFrameUsage("OnFormatStyles")).Run([](const tsCommandContext& c, int) {
    if (tController()) tController()->OpenStylesDialog(c.document, nullptr);
  });
  d.Add("format.show_whitespace", kFormatShowWhitespace).Label("CMD_FORMAT_SHOW_WHITESPACE").Usage(tFrameUsage("OnFormatShowWhitespace"));
  d.Tool(L"Whitespace.png", L"TOOLBAR_SHOW_WHITESPACE");
  d.Check([] { return tOptions() && tOptions()->GetBool(L"/Preview", L"ShowWhitespace", false); });
  d.Run(On([](CFrameWindow& w, CSection*, const tsCommandContext&, int) {
    tcProperties* store = tOptions();
    if (!store) return;
    store->SetBool(L"/Preview", L"ShowWhitespace", !store->GetBool(L"/Preview", L"ShowWhitespace", false));
    Evt_PreviewOptionChanged.Trigger(&w, nullptr);
  }));
  d.Add("format.load_colour_scheme", kFormatLoadColourScheme).Label("MENU_FORMAT_COLOURSCHEME").Needs(Doc).Privilege(100);
  d.Usage(tFrameUsage("OnFormatLoadColourScheme"));
  d.Run(On([](CFrameWindow& w, CSection*, const tsCommandContext& c, int) {
    if (!w.LoadColourScheme(c.document)) c.NotDone(L"no colour scheme loaded");
  }));
  d.Add("format.save_colour_scheme", kFormatSaveColourScheme).Label("MENU_FORMAT_SAVECOLOURSCHEME").Needs(Doc);
  d.Usage(tFrameUsage("OnFormatSaveColourScheme"));
  d.Run(On([](CFrameWindow& w, CSection*, const tsCommandContext& c, int) {
    if (!w.SaveColourScheme(c.document, *c.reporter)) c.NotDone(L"no colour scheme saved");
  }));
  d.Add("format.next_style_set", kFormatToggleStyleSet).Label("MENU_FORMAT_STYLESET").Needs(Doc).When(&TwoStyleSets);
  d.Usage(tFrameUsage("OnFormatToggleStyleSet")).Run([](const tsCommandContext& c, int) {
    if (c.document && tToggleStyleSet(c.document)) Evt_StylesChanged.Trigger(c.document, nullptr);
  });
  // The style set of that place (0 up), as the preview header's links
  // choose it; a place without a style set changes nothing.
  d.Add("format.style_set").Label("CMD_FORMAT_STYLE_SET").Needs(Doc).When(&TwoStyleSets);
  d.Usage(tFrameUsage("OnFormatSetStyleSet"));
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        tcDocument* doc = c.document;
        const long long index = a.Number(0);
        tcDocController* dc = doc && tController() ? tController()->GetDocController(doc) : nullptr;
        if (!dc || index < 0 || index >= doc->GetNumStyleSets())
          return a.Refuse("format.style_set", L"no style set there");
        dc->DoDocCommand(DOCCMD_SET_STYLESET, {tcVariant(static_cast<int>(index))});
      },
      {teArgumentKind::Number}, 1);
}

// The View menu's commands.
void DeclareViewCommands(tcCommandDeclarations& d) {
  d.Add("view.linked_view", kViewToggleLinkedView).Label("CMD_VIEW_LINKED_VIEW").Usage(tFrameUsage("OnViewToggleLinkedView")).Scope("Linked");
  d.Check([] { return tApp()->Switches().bLinkedViewMode; }).Run([](const tsCommandContext& c, int) {
    c.switches->bLinkedViewMode = !c.switches->bLinkedViewMode;
    Evt_LinkedViewModeChanged.Trigger(nullptr, nullptr);
  });
  d.Add("view.linked_view_terms", kViewLinkedViewTE).Label("CMD_VIEW_LINKED_VIEW_TERMS");
  d.Check([] { return tApp()->Switches().bLinkedViewModeTE; }).Run([](const tsCommandContext& c, int) {
    if (tController()) tController()->DoCommand(tCMD_TOGGLE_LINKED_VIEW_TE, *c.switches);
  });
  d.Add("view.xml", kViewToggleXML).Label("CMD_VIEW_TOGGLE_XML").Needs(Doc);
  d.Check([] { return tApp()->Switches().bPreviewShowXML; }).Run([](const tsCommandContext& c, int) {
    if (tController()) tController()->DoCommand(tCMD_TOGGLE_PREVIEW_XML, *c.switches);
  });
  d.Add("view.full_screen", kViewFullscreen).Label("MENU_VIEW_FULLSCREEN").Icon(L"Fullscreen.png").Shortcut(L"F11");
  d.Usage(tFrameUsage("OnViewToggleFullscreen")).Run(On([](CFrameWindow& w, CSection*, const tsCommandContext&, int) { w.ToggleFullScreen(); }));
  d.Add("view.tree", kViewToggleTree).Label("MENU_VIEW_TOGGLETREEVIEW").Needs(Doc).Usage(tFrameUsage("OnViewToggleTree"));
  d.Run([](const tsCommandContext& c, int) {
    // Every window of the main window the command was run in.
    if (CFrameWindow* w = tCommandFrame(c))
      ForEachSection(w->SectionWindows(), [](CSection* s) { s->Tree().ToggleTreeView(); });
  });
  d.Add("view.tree_settings", kViewTreeView).Label("MENU_VIEW_TREEVIEW").Icon(L"Tree.png").Needs(Win);
  d.Usage(tFrameUsage("OnViewTreeView")).Run(On([](CFrameWindow&, CSection* s, const tsCommandContext&, int) { s->Tree().ShowAndFocus(); }));
  d.Add("view.focus_preview", kViewFocusPreview).Label("CMD_VIEW_FOCUS_PREVIEW");
  d.Shortcut(L"Ctrl+Shift+P").Needs(Win).Usage("cmd,View_FocusPreview");
  d.Run(On([](CFrameWindow&, CSection* s, const tsCommandContext&, int) { s->Preview().FocusView(); }));
  const struct {
    int id;
    const char* name;
    const char* key;
    const wchar_t* icon;
    const wchar_t* shortcut;
    const char* usage;
    const wchar_t* tool;  // the catalogue key of the tool's label
  } zooms[] = {{kViewZoomDefault, "view.zoom.default", "MENU_VIEW_ZOOMDEFAULT", L"Zoom.png", L"", "OnViewZoomDefault", L"TOOLBAR_ZOOM_100"},
               {kViewZoomIn, "view.zoom.in", "MENU_VIEW_ZOOMIN", L"ZoomIn.png", L"Ctrl++", "OnViewZoomIn", L"TOOLBAR_ZOOM_IN"},
               {kViewZoomOut, "view.zoom.out", "MENU_VIEW_ZOOMOUT", L"ZoomOut.png", L"Ctrl+-", "OnViewZoomOut", L"TOOLBAR_ZOOM_OUT"}};
  for (const auto& z : zooms) {
    d.Add(z.name, z.id).Label(z.key).Icon(z.icon).Shortcut(z.shortcut).Usage(tFrameUsage(z.usage)).Tool(z.icon, z.tool);
    d.Run(On([](CFrameWindow& w, CSection*, const tsCommandContext& c, int id) {
      if (tFrameZoom(id, *c.switches)) Evt_PreviewOptionChanged.Trigger(&w, nullptr);
      // The level now, also when it was there already (or at a limit).
      w.Status().SetStatusTextSafe(wxString::Format("%d%%", tGetZoomLevelPercentage(*c.switches)).ToStdWstring(), 0);
    }));
  }
}

// The quick-settings menu and its entries.
void DeclareQuickSettingsCommands(tcCommandDeclarations& d) {
  d.Add("view.quick_settings", kHamburgerMenu).Label("CMD_VIEW_QUICK_SETTINGS").Popup().Tool(L"Hamburger.png", L"TOOLBAR_MENU");
  // Shown on this window, its entries on this window's section window.
  d.Run(On([](CFrameWindow& w, CSection* section, const tsCommandContext&, int) {
    if (tController()) tController()->PopupHamburgerMenu(&w, section);
  }));
  d.Done();
  // The quick-settings menu's entries, for scripts before the menu shows.
  tRegisterQuickSettingsCommands(tCommands());
}

// The Tools menu's commands.
void DeclareToolsCommands(tcCommandDeclarations& d) {
  d.Add("tools.options", kPreferences).Label("MENU_TOOLS_OPTIONS");
  d.MakeLabel([] { return ProcessMenuString(Tr("MENU_TOOLS_OPTIONS")); }).Icon(L"Options.png").Usage(tFrameUsage("OnToolsOptions"));
  d.Tool(L"Options.png", L"MENU_TOOLS_OPTIONS");
  d.Run(On([](CFrameWindow& w, CSection*, const tsCommandContext& c, int) {
    tService<tiFrameDialogs>().Options(&w, c.document);
  }));
  d.Add("tools.character_information", kToolsCharacter).Label("MENU_TOOLS_CHARACTER").Icon(L"Character.png");
  d.Tool(L"Character.png", L"TOOLBAR_CHARACTER_INFO");
  d.Usage(tFrameUsage("OnToolsCharacterInformation")).Run(On([](CFrameWindow& w, CSection*, const tsCommandContext&, int) {
    if (tController()) tController()->OpenCharacterTool(&w, std::wstring());
  }));
  d.Add("tools.character_website", kToolsCharacterWebsite)
      .Label("CMD_TOOLS_CHARACTER_WEBSITE");
  d.Usage(std::string("cmd,") + kCharacterWebPageName).Run([](const tsCommandContext&, int) { tShellExecute(kCharacterWebPage, std::wstring()); });
  d.Add("tools.spell_check", kToolsSpellCheck).Label("CMD_TOOLS_SPELL_CHECK").Check([] { return tApp()->Switches().bSpellCheckEnabled; });
  d.Run(On([](CFrameWindow& w, CSection*, const tsCommandContext& c, int) { w.ToggleSpellCheck(c); }));
  d.Add("tools.extensions.install", kToolsInstallExtensions).Label("MENU_TOOLS_EXTENSIONS_INSTALL");
  d.Run(On([](CFrameWindow& w, CSection* s, const tsCommandContext&, int) {
    Tools_InstallExtensions(s ? static_cast<wxWindow*>(s) : &w);
  }));
  d.Add("tools.extensions.get", kToolsGetExtensions).Label("MENU_TOOLS_EXTENSIONS_GET").Run([](const tsCommandContext&, int) { Tools_GetExtensions(); });
  d.Add("tools.extensions.show", kToolsShowExtensions).Label("MENU_TOOLS_EXTENSIONS_SHOW");
  d.Run([](const tsCommandContext&, int) { Tools_ShowExtensions(); });
}

// The window's own commands: quitting, the refresh of the document's status
// (from the IO: the network's news) and the sections editor.
void DeclareOwnCommands(tcCommandDeclarations& d) {
  d.Add("file.exit", kExit).Label("MENU_FILE_EXIT").Icon(L"Exit.png").EndsTheProgram().Usage(tFrameUsage("OnQuit"));
  // An end that did not go (a question declined, a load under way): a
  // script's CloseApplication answers false.
  d.Scope("OnQuit").Run(On([](CFrameWindow& w, CSection*, const tsCommandContext& c, int) {
    if (!w.Documents().CloseApplication()) c.NotDone(L"the program was not closed");
  }));
  d.Add("window.refresh_document_status", kUICommand).Label("CMD_WINDOW_REFRESH_DOCUMENT_STATUS").Needs(Doc);
  d.Tool(L"NetworkUpdate.png", L"TOOLBAR_UPDATE");
  d.When([](const tsCommandState& s) { return s.statusUpdates; });
  d.Run([](const tsCommandContext& c, int) {
    // Re-reads the document status and reselects the current entries.
    if (tController()) tController()->DoUICommand(kUICommand, c.io, c.document);
  });
  d.Add("database.edit_sections").Label("CMD_DATABASE_EDIT_SECTIONS").Needs(Doc).Privilege(100);
  // Over the window that chose it.
  d.Run(On([](CFrameWindow& w, CSection* s, const tsCommandContext& c, int) {
    tSectionEditor(c.document, s ? static_cast<wxWindow*>(s) : &w);
  }));
}

// The one binding of the window's menu, toolbar and keys: the chosen id's
// command runs through the registry; ids of no command travel on. The menu
// bar shows the states after it.
void BindMenuEvent(CFrameWindow& frame) {
  frame.Bind(wxEVT_MENU, [&frame](wxCommandEvent& e) {
    tcCommandRegistry& registry = tCommands();
    if (!registry.Find(e.GetId())) {
      e.Skip();
      return;
    }
    {
      // The menu bar, toolbar or key of this window chose it: it runs for
      // this window, whichever main window was made last.
      tcCommandRegistry::tcHostScope host(registry, &frame);
      registry.Run(e.GetId(), true);
    }
    // The command may have ended the program or closed the window.
    if (registry.IsHost(&frame) && !frame.IsBeingDeleted()) frame.Menus().UpdateMenuStates();
  });
}

// The main window a target (a section window, its tree, a dialog over a
// main window) is part of: the first main window up its parents.
const void* HostOfTarget(tiCommandTarget* target) {
  // (the main window as its host: the CFrameWindow pointer it set its
  // sources with)
  tiCommandTarget* owning = target ? target->OwningWindow() : nullptr;
  const wxWindow* window = dynamic_cast<const wxWindow*>(owning ? owning : target);
  for (const wxWindow* w = window; w; w = w->GetParent())
    if (const CFrameWindow* frame = dynamic_cast<const CFrameWindow*>(w)) return tFrameWindowOfHost(frame);
  return nullptr;
}

// The one owner of the main windows' commands: they are declared with the
// first main window and stay while one is open.
const int kMainWindowCommandsOwner = 0;

}  // namespace

tsCommandContext tFrameCommandContext(CFrameWindow& frame) {
  // The document part's context of the open document, on the selected
  // section window.
  tsCommandContext context = frame.Documents().Context();
  context.target = AsSection(frame.SectionWindows().GetSelectedSectionWindow());
  context.host = &frame;
  return context;
}

tsCommandState tFrameCommandState(CFrameWindow& frame, const tsCommandContext& context) {
  tsCommandState state;
  tcDocument* doc = context.document;
  // The window the command acts on: the one that chose it (its menu, key,
  // page or tree), else the selected one.
  tsCommandContext chosen = context;
  if (tiCommandTarget* target = tCommands().ChosenTarget()) chosen.target = target;
  CSection* s = TargetSection(frame, chosen);
  state.document = doc != nullptr;
  state.sectionWindow = s != nullptr;
  state.entry = s && s->Model().Selection().SelectedEntry();
  state.rights = tDocumentCommandRights(doc);
  state.sections = doc ? doc->GetNumSections() : 0;
  state.styleSets = doc ? doc->GetNumStyleSets() : 0;
  state.windows = frame.SectionWindows().NumWindows();
  state.tagged = s ? static_cast<int>(s->Tags().GetNumTagged()) : 0;
  state.entryRows = s && doc && !tDocIsGenericXML(doc);
  tcEntry* entry = s ? s->Model().Selection().SelectedEntry() : nullptr;
  state.entryChanged = entry && entry->HasChanged() && !entry->IsNew();
  if (s) {
    state.rows = s->Model().List().NumRows();
    state.shownRow = s->Model().Selection().ShownRow();
    state.currentRow = s->Model().Selection().CurrentRow();
  }
  ForEachSection(frame.SectionWindows(), [&state](CSection* w) { state.taggedInDocument += static_cast<int>(w->Tags().GetNumTagged()); });
  // Asked later (a menu's rule): of the document open then.
  CFrameWindow* f = &frame;
  state.hasPrivilege = [f](int privilege) {
    tcDocument* open = f->Documents().Document();
    return open && tUserHasPrivilege(privilege, open);
  };
  state.target = s;
  state.host = &frame;
  state.restorable = context.io && context.io->CanRestore();
  state.wholeDocumentView = doc && tIsWholeDocumentView(doc);
  state.statusUpdates = tSharedStorage(context.io) != nullptr;
  return state;
}

// The form for callers without a context of their own: it builds the one for the selected section
// window first.
tsCommandState tFrameCommandState(CFrameWindow& frame) { return tFrameCommandState(frame, tFrameCommandContext(frame)); }

const void* tMainWindowCommandsOwner() { return &kMainWindowCommandsOwner; }

bool tMainWindowCommandsDeclared() { return tCommands().HasOwner(tMainWindowCommandsOwner()); }

CFrameWindow* tCommandFrame(const tsCommandContext& context) { return tFrameWindowOfHost(context.host); }

CFrameWindow* tCommandFrame(const tsCommandState& state) { return tFrameWindowOfHost(state.host); }

CFrameWindow* tCommandFrame() { return tFrameWindowOfHost(tCommands().Host()); }

teCommandRun tRunNewEntry(CFrameWindow* host, CSection* window, const std::wstring& headword, bool asUser) {
  tcCommandRegistry& registry = tCommands();
  std::optional<tcCommandRegistry::tcHostScope> hostScope;
  if (host) hostScope.emplace(registry, host);
  // The window named, else the host's selected one (no other a scope
  // around the call names).
  tcCommandRegistry::tcTargetScope target(registry, window);
  const tsCommandArguments arguments{headword};
  return asUser ? registry.RunAsUser("entry.new", arguments) : registry.RunAsProgram("entry.new", arguments);
}

void CFrameWindow::BecomeCommandHost() {
  tCommands().SetStateSource(this, [this] { return tFrameCommandState(*this); });
  tCommands().SetContextSource(this, [this] { return tFrameCommandContext(*this); });
  tCommands().SetTargetHost(&HostOfTarget);
}

void CFrameWindow::BindCommandHandlers() {
  BecomeCommandHost();
  BindMenuEvent(*this);
  // Declared once, for every main window: a second main window finds them.
  if (!m_bDeclaresCommands) return;
  {
    tcCommandDeclarations d(tCommands(), tMainWindowCommandsOwner());
    DeclareDisplayOptions(d);
    DeclareTagCommands(d);
    DeclareHtmlEngineCommands(d);
    DeclareEditCommands(d);
    DeclareEntryCommands(d);
    DeclareFormatCommands(d);
    DeclareViewCommands(d);
    DeclareQuickSettingsCommands(d);
    DeclareToolsCommands(d);
    DeclareOwnCommands(d);
  }
}

// ---------------------------------------------------------------- handlers with steps

void CFrameWindow::ToggleTagOfCurrentNode(CSection* s) {
  tcNode* node = s ? s->Model().Selection().NodeForCommands() : nullptr;
  // Nothing is toggled without a section, a node to act on or a document. This check must stay
  // ahead of the tag calls, which use the section without testing it.
  if (!node || !s->GetDocument()) return;
  tcEntry* key = static_cast<tcEntry*>(node);
  if (s->Tags().IsTagged(key))
    s->Tags().Untag(key);
  else
    s->Tags().Tag(key);
  // The rows show the tag mark at once.
  s->Entries().RedrawAllRows();
}

void CFrameWindow::CopyEntryHTML(CSection* s) {
  if (!s || !s->Model().Selection().SelectedEntry()) return;
  std::string page;
  // The page is filled as UTF-8 bytes. It is converted with its explicit size, so the whole text
  // is taken and not only the part up to a first null byte, and then goes to the clipboard as wide
  // text.
  s->Preview().GetEntryHTML(page, s->Model().Selection().SelectedEntry(), true);
  tCopyTextToClipboard(wxString::FromUTF8(page.c_str(), page.size()).ToStdWstring());
}

bool CFrameWindow::LoadColourScheme(tcDocument* doc) {
  if (!doc) return false;
  if (tMessages().Ask(Tr("LOAD_COLOUR_SCHEME_WARNING"), Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT, this) != wxYES)
    return false;
  const std::wstring file = tDlgFileOpen(ColourFilter(), g_AppFolders.sDataPath + L"/Colours");
  if (file.empty()) return false;
  tLoadColours(doc, file);
  Evt_StylesChanged.Trigger(doc, nullptr);
  return true;
}

bool CFrameWindow::SaveColourScheme(tcDocument* doc, tiReporter& to) {
  if (!doc) return false;
  const wxString cwd = wxGetCwd();
  const std::wstring file = tDlgFileSave(ColourFilter(), std::wstring(), L"Colours.txt");
  wxSetWorkingDirectory(cwd);
  if (file.empty()) return false;
  std::wstring linksLeft, error = tChosenFileRefusal(file);
  const bool saved = error.empty() && tSaveColours(doc, file, &linksLeft, &error);
  if (!saved) tMessageBox(tCouldNotSaveText(file, error), Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, this);
  tTellHardLinksLeft(to, linksLeft);
  return saved;
}

void CFrameWindow::ToggleFullScreen() {
  m_bFullScreen = !m_bFullScreen;
  ShowFullScreen(m_bFullScreen, wxFULLSCREEN_ALL);
  if (CTabs* tabs = m_SectionWindows.GetTabs()) tabs->Move(0, 0);
  if (m_bFullScreen && !tNoUserInteraction()) {
    tcProperties* store = tOptions();
    if (store)
      store->AddProperty(0, L"/UserInterface", L"DontShowFullscreenWarning", L"0",
                         g_LocEngine.FindEnglish("PREF_USERINTERFACE_DONTSHOWFULLSCREENWARNING"));
    tMessageBoxDontShowAgain(store, L"/UserInterface", L"DontShowFullscreenWarning",
                             ProcessButtonString(Tr("FULLSCREEN_MESSAGE")), Tr("MESSAGETITLE_INFO"),
                             wxOK | wxICON_INFORMATION, this);
  }
  Evt_PreviewOptionChanged.Trigger(this, nullptr);
}

void CFrameWindow::SelectHtmlEngine(tcConfig* settings, int id) {
  // Turns the menu id into the engine number that is stored. The radio mark reads the stored
  // choice, so it moves at once even though the previews go on using the old engine.
  const int engine = tHtmlEngineForMenuId(id);
  tStoreHtmlEngineChoice(settings, engine);
  // The open views keep their engine until the next start.
  tMessageBox(Tr("OPTIONS_CHANGE_MUST_RESTART"), std::wstring(), wxOK, this);
}

void CFrameWindow::ToggleSpellCheck(const tsCommandContext& context) {
  // The old value is kept because it decides the next step: the checkers are set up only when
  // checking is being turned on and a document is open. This comes before the previews are
  // refreshed, so they redraw with the checkers in place.
  const bool wasOn = context.switches->bSpellCheckEnabled;
  context.switches->bSpellCheckEnabled = !wasOn;
  if (!wasOn && context.document) tSetupCheckersForDocHelper(context.document);
  ForEachSection([](CSection* w) {
    // A section window without a document has nothing to redraw. The others refresh their preview
    // and the state of its toolbar, so text and button agree with the switch.
    if (!w->GetDocument()) return;
    w->Preview().Refresh();
    w->PreviewTools().UpdateToolbar2Status();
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
  // It works on the document of the main window it was dropped on.
  const tcScriptDocumentScope document(m_Documents.Document());
  const int rc = tLuaExecuteScriptFromFile(file, result, "main", 0);
  kwLog(L"}");
  if (rc == 0 && !result.empty()) kwLogVisibleWarning(L"Script returned: %ls", result.c_str());
}
