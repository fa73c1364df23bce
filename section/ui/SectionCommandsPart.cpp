// The commands part of a section window: its named command interfaces, its
// coded commands, the preview commands, the section toolbar, the batch
// actions over its entries and the preview's header toolbars; the section
// windows' commands in the command registry; the pictures of the window's
// controls.
#include <cstring>
#include <thread>

#include <wx/busyinfo.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/treectrl.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "section/ui/EntryActionWindows.h"

#include "app/Controller.h"
#include "common/CommandRegistry.h"
#include "app/ControllerCommands.h"
#include "app/DocController.h"
#include "app/PreferenceDeclarations.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "common/Clipboard.h"
#include "common/Services.h"
#include "common/UsageLog.h"
#include "common/ui/HtmlProvider.h"
#include "preview/ui/PreviewAreaController.h"
#include "common/ui/PropertiesDialogs.h"
#include "common/ui/TextInputDialogs.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "preview/ui/FormatPane.h"
#include "section/SnapshotCommands.h"
#include "preview/PreviewToolbars.h"
#include "app/Options.h"
#include "common/DocumentHelpers.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/filter/Filter.h"
#include <wx/toplevel.h>
#include <wx/artprov.h>
#include <wx/toolbar.h>
#include "app/ui/CommandMenus.h"
#include "section/SectionToolbar.h"
#include "section/UsageExamples.h"
#include "common/ElementCreation.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "section/SectionModel.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"
#include "section/ui/SectionCommandsPart.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/SectionInterface.h"
#include "section/ui/ZVListCtrl.h"

namespace {

using loc::Tr;

// For settings that apply to the whole program: every section window redraws its preview, not just
// the one where the command was chosen.
void RefreshAllPreviews() {
  tForEachSectionWindow([](tcSectionWindowOps* s) { s->RefreshPreview(); });
}

void ShowSettingsPage(wxWindow* parent, const wxString& title, const wchar_t* group) {
  CDlgProperties dlg(parent, tOptions(), title, group);
  dlg.ShowModal();
}

// The windows of the batch actions.
class tcEntryActionWindows : public tiEntryActionWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  void ExportSettings() override { ShowSettingsPage(nullptr, wxT("Settings"), L"/Exporters/Options"); }
  // The caller owns the view it gets. The title is set before the view is handed over.
  std::unique_ptr<tcView> MakeTextInputView(const std::wstring& title) override {
    std::unique_ptr<tcViewTextInput> view(new tcViewTextInput);
    view->m_sTitle = title;
    return view;
  }
};

}  // namespace

std::shared_ptr<tiEntryActionWindows> tSectionEntryActionWindows() { return std::make_shared<tcEntryActionWindows>(); }

// ---------------------------------------------------------------- pictures

wxBitmap tSectionImage(const std::wstring& relative) {
  // The path is taken relative to the data folder. A missing or unreadable file gives an invalid
  // bitmap, not an error, so callers must test IsOk before they use the result.
  const std::wstring path = tPathCombine(g_AppFolders.sDataPath, relative);
  if (!wxFileName::FileExists(wxString(path))) return wxBitmap();
  // wxImage can read PNG files only with this handler registered. The lookup comes first so that
  // it is added once, and wxImage owns it from then on.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxLogNull quiet;  // a broken file only goes without its image
  wxImage img;
  return img.LoadFile(wxString(path), wxBITMAP_TYPE_PNG) ? wxBitmap(img) : wxBitmap();
}

void tApplySectionTabImages(wxNotebook* notebook) {
  if (!notebook) return;
  wxImageList* images = new wxImageList(16, 16, true, 7);
  // Maps a page to its place in the image list, with -1 for a page without a picture. The two
  // numbers differ once a file is missing: without F3.png, the picture of F4 (page 3) is added as
  // image 2.
  std::vector<int> index(7, -1);
  for (int i = 0; i < 7; ++i) {
    const wxBitmap bmp = tSectionImage(L"Images/F" + std::to_wstring(i + 1) + L".png");
    // Pictures of any other size than 16 by 16 are left out, since the image list was made for
    // that size.
    if (bmp.IsOk() && bmp.GetWidth() == 16 && bmp.GetHeight() == 16) index[i] = images->Add(bmp);
  }
  // AssignImageList makes the notebook the owner of the list, so it must not be deleted here. It
  // has to come before SetPageImage, whose numbers refer to the assigned list.
  notebook->AssignImageList(images);
  for (size_t i = 0; i < notebook->GetPageCount() && i < 7; ++i)
    if (index[i] >= 0) notebook->SetPageImage(i, index[i]);
}

// ---------------------------------------------------------------- the section windows' commands

namespace {

// The parts that registered each kind of command; the set's address is the
// kind's owner in the registry.
std::map<std::string, std::set<const void*>>& SectionCommandUsers() {
  // The container must keep its elements in place, because the address of each set serves as an
  // owner in the registry. A std::map does so when other kinds are added; a vector would move them
  // and break the removal and the ownership test.
  static std::map<std::string, std::set<const void*>> users;
  return users;
}

}  // namespace

void tAddSectionCommands(const void* part, const std::string& kind,
                         const std::function<void(tcCommandDeclarations&)>& declare) {
  std::set<const void*>& users = SectionCommandUsers()[kind];
  // This must be read before the insertion below, after which the set is never empty. Only the
  // first part of a kind declares its commands. With three windows open, the commands are declared
  // once and the set holds three parts.
  const bool first = users.empty();
  users.insert(part);
  if (!first) return;
  tcCommandDeclarations d(tCommands(), &users);
  declare(d);
}

void tRemoveSectionCommands(const void* part, const std::string& kind) {
  auto it = SectionCommandUsers().find(kind);
  // Nothing is removed for an unknown kind, for a part that was not registered (erase returns 0)
  // or while other parts still use the kind. The commands go with the last part. The emptied set
  // stays in the map, so a later window can declare them again under the same owner.
  if (it == SectionCommandUsers().end() || !it->second.erase(part) || !it->second.empty()) return;
  tCommands().RemoveOwner(&it->second);
}

// A command belongs to the section windows when its owner is the address of one of the sets above.
// BindEvents relies on this to decide which menu ids it handles itself.
bool tIsSectionCommand(const tsCommand& command) {
  for (const auto& k : SectionCommandUsers())
    if (command.owner == &k.second) return true;
  return false;
}

CSection* tSectionCommandTarget() {
  // The window whose menu, toolbar, key, page or interface (or whose tree's)
  // chose the running command.
  tiCommandTarget* chosen = tCommands().ChosenTarget();
  if (CSection* called = dynamic_cast<CSection*>(chosen)) return called;
  if (CLemmaTree* tree = dynamic_cast<CLemmaTree*>(chosen)) return tree->Window();
  // With no chosen window or tree, the target is the section window whose place among the section
  // windows equals the selected section's number. Windows of the same type that are not a CSection
  // are passed over without being counted, so for section 1 the second real section window is
  // taken.
  const int selected = tApp()->nSelectedSection;
  int n = 0;
  for (int i = 0; CZVWindowBase* w = tGetZVWindowOfType(i, 0); ++i)
    if (CSection* s = dynamic_cast<CSection*>(w)) {
      if (n == selected) return s;
      ++n;
    }
  return nullptr;
}

// While the scope lives, the registry names this window as the chosen target, and
// tSectionCommandTarget finds it before it falls back on the selected section. Keep the scope
// alive until the command has run.
tcSectionChoosingScope::tcSectionChoosingScope(CSection* window) : m_Scope(tCommands(), window) {}

tcSectionChoosingScope::~tcSectionChoosingScope() = default;

// The commands are shared by all section windows, so neither function captures a window: both look
// up the target when they are called. The need for a selected entry is checked in When only. The
// Run function tests just for a window, so a command body that reads the entry should test it
// itself.
tcCommandDeclarations& tDeclareSectionCommand(tcCommandDeclarations& d, const std::string& name, bool needsEntry,
                                              std::function<void(CSection&, int)> fn) {
  return d.Add(name)
      .When([needsEntry](const tsCommandState&) {
        CSection* s = tSectionCommandTarget();
        return s && (!needsEntry || s->Model().SelectedEntry());
      })
      .Run([fn](int id) {
        if (CSection* s = tSectionCommandTarget()) fn(*s, id);
      });
}

// ---------------------------------------------------------------- set-up

CSectionCommandsPart::CSectionCommandsPart(CSection& host)
    : CSectionPart(host),
      m_pSectionInterface(new tcInterfaceSection(&host)),
      m_pPreviewInterface(new tcInterfaceSectionPreview(&host)) {
  // The toolbar and the pop-up menus the window makes read these.
  RegisterCommands();
  // The check tools follow the format.
  Follow(Model().Settings().SettingsChanged, [this](bool format) {
    // The tools show flags of the window's format, so a settings change that leaves the format
    // alone needs no update.
    if (format) UpdateToolbar2Status();
  });
}

CSectionCommandsPart::~CSectionCommandsPart() {
  // The toolbar goes first, because its tools carry the ids of commands that the next line may
  // remove from the registry.
  DelToolbar2();
  tRemoveSectionCommands(this, "section");
  delete m_pSectionInterface;
  m_pSectionInterface = nullptr;
  delete m_pPreviewInterface;
  m_pPreviewInterface = nullptr;
}

void CSectionCommandsPart::BindEvents() {
  CSection& w = Host();
  // The entry list's context menu reaches the window by the list's id.
  w.Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { OnEntryListRightClick(); }, SectionId(ID_ENTRYLIST));
  // The window's one binding of registry commands: a section command chosen
  // in this window (its pop-up menus, its toolbar, its keys) runs on it;
  // any other id travels on to the main window.
  w.Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    tcCommandRegistry& registry = tCommands();
    const tsCommand* command = registry.Find(e.GetId());
    if (!command || !tIsSectionCommand(*command)) {
      // Skip lets the event travel on to the parent windows. Without it, ids that are not section
      // commands would end here and their handlers would not run.
      e.Skip();
      return;
    }
    // The event came through this window, so it becomes the target even when another section is
    // the selected one. The scope must surround the Run call, as the command looks up its window
    // while it runs.
    tcSectionChoosingScope choosing(&Host());
    registry.Run(e.GetId(), true);
  });
}

// ---------------------------------------------------------------- coded commands

void CSectionCommandsPart::CopyEntryList() { Host().Entries().CopyShownRows(); }

void CSectionCommandsPart::CopyEntryXML() {
  tcEntry* entry = Model().SelectedEntry();
  if (!entry) return;
  tcDebugContext copy("tCMD_COPY_ENTRY_XML");
  const std::wstring xml = entry->GenerateXML(true, false, true);
  // The XML is passed as an argument, not as the format string, since a percent sign in the
  // entry's text would otherwise be read as a format code.
  kwLog(L"tCMD_COPY_ENTRY_XML %ls", xml.c_str());
  tCopyTextToClipboard(xml);
}

void CSectionCommandsPart::SetReferenceArrow(int which) {
  static const wchar_t* const arrows[] = {L" \u2192 ", L" \u21D2 ", L" \u21E8 "};
  // The number comes from the offset of a command id in its block of three, so only 0, 1 and 2
  // name an arrow. Any other value changes nothing and does not refresh the preview.
  if (which < 0 || which > 2) return;
  if (tcOptions* opt = tOptions()) opt->SetString(L"/TermDisplay", L"ReferenceArrowString", arrows[which]);
  Model().Refresh(kViewPreview);
}

void CSectionCommandsPart::ToggleSenseNumbers() {
  // The switch is flipped first, and the options then store its new value. Without options the
  // switch still changes, but the choice is not stored.
  tApp()->Switches().bShowSenseNumbersIfAllSensesReferenced = !tApp()->Switches().bShowSenseNumbersIfAllSensesReferenced;
  if (tcOptions* opt = tOptions())
    opt->SetBool(L"/Output", L"ShowSenseNumbersIfAllSensesReferenced", tApp()->Switches().bShowSenseNumbersIfAllSensesReferenced);
  Model().Refresh(kViewPreview);
}

void CSectionCommandsPart::ShowTreeView() {
  Host().Tree().ShowAndFocus();
}

void CSectionCommandsPart::FocusPreview() {
  Host().Preview().FocusView();
}

namespace {

// What a section command needs: its window, or also the window's selected
// entry. The window is the one the command runs on (tSectionCommandTarget),
// so the needs are checked against it, with or without a main window.
enum class teSectionNeed { Window, Entry };

// Turns the named need into the flag that tDeclareSectionCommand takes, so that the declarations
// below read as words and not as bare true and false.
tcCommandDeclarations& SectionCommand(tcCommandDeclarations& d, const std::string& name, teSectionNeed need,
                                      std::function<void(CSection&, int)> fn) {
  return tDeclareSectionCommand(d, name, need == teSectionNeed::Entry, std::move(fn));
}

}  // namespace

namespace {
// What each preview-area command does: the section toolbar's tools and the
// page's preview-area links (one table for the commands, the page's links
// and the window's preview interface).
struct tsPreviewAreaCommand {
  // The name is used in three places: after "preview_area." as a registry command, as a method of
  // the preview interface, and in tSectionTools, whose tools look up their command by it. A
  // renamed method must be changed in the tool list too, or its tool finds no command.
  const char* method;
  void (*run)(CSection& s);
};
// Shows or hides the timestamps or the user names of the window's format.
void FlipFormatRecordFlag(CSection& s, bool SFormat::*flag) {
  // The flag is a pointer to a member, so one function serves both tools: &SFormat::bTimestamps
  // flips the timestamps and &SFormat::bUsernames the user names. The change goes through
  // ChangeFormat, not straight into the format.
  s.Model().Settings().ChangeFormat([flag](SFormat& f) { f.*flag = !(f.*flag); });
}
// DeclareCommands makes one registry command for each row and ICallMethod_Preview accepts just
// these names, so a new row is enough to make a method known to both. UpdateToolbar2Status needs
// its own row if the tool has a check mark.
const tsPreviewAreaCommand kPreviewAreaCommands[] = {
    {"config_menu", [](CSection& s) { s.Commands().Preview_ConfigMenu(); }},
    {"ShowDocumentInfo", [](CSection& s) { s.Commands().ShowDocumentInfo(); }},
    {"toggle_multiple_style_sets_columns_view",
     [](CSection& s) {
       // The option is its own state: the stored value is read, with false as the default, and its
       // opposite written back. The check mark must be updated by hand here, because no format
       // change takes place.
       if (tcOptions* opt = tOptions())
         opt->SetBool(L"/Preview", L"MultipleStyleSetsColumnView",
                      !opt->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false));
       s.Model().Refresh(kViewPreview);
       s.Commands().UpdateToolbar2Status();
     }},
    {"ToggleDuplicateFinder",
     [](CSection& s) {
       // The duplicate finder belongs to the document's controller, not to the window. The command
       // does nothing in a window that shows no section, or when the document has no controller.
       if (s.Model().IsSection() && tController())
         if (tcDocController* dc = tController()->GetDocController(s.Model().Document())) dc->ToggleDuplicateFinder();
     }},
    // The main window's spell checking, for every window.
    {"toggle_spellchecking", [](CSection&) { tCommands().Post("tools.spell_check", true); }},
    {"print", [](CSection& s) { s.Commands().Preview_Print(); }},
    {"toggle_show_timestamps", [](CSection& s) { FlipFormatRecordFlag(s, &SFormat::bTimestamps); }},
    {"toggle_show_usernames", [](CSection& s) { FlipFormatRecordFlag(s, &SFormat::bUsernames); }},
    {"ToggleNotes", [](CSection& s) { s.Commands().ToggleNotes(); }},
    {"ToggleSelectedEntryOnly", [](CSection& s) { s.Commands().ToggleSelectedEntryOnly(); }},
};
}  // namespace

// Each window registers itself, but the declarations run for the first one only. That is why
// DeclareCommands is static and must not depend on a particular window.
void CSectionCommandsPart::RegisterCommands() { tAddSectionCommands(this, "section", &DeclareCommands); }

void CSectionCommandsPart::DeclareCommands(tcCommandDeclarations& d) {
  constexpr teSectionNeed Win = teSectionNeed::Window, Ent = teSectionNeed::Entry;
  // The quick filters of the entry list.
  const struct {
    const char* name;
    int index;
    teSectionNeed need;
  } quick[] = {{"section.quick_filter.incomplete", 0, Win},
               {"section.quick_filter.complete", 1, Win},
               {"section.quick_filter.nothing", 2, Win},
               {"section.quick_filter.current_entry", 3, Ent},
               {"section.filter_graph", 4, Win}};
  for (const auto& q : quick) {
    // The number is copied for the lambda to capture. The array is local to this function, so a
    // captured reference to q would dangle by the time the command runs.
    const int index = q.index;
    SectionCommand(d, q.name, q.need, [index](CSection& s, int) {
      tcDebugContext scope("ENTRYLIST_RIGHTCLICK_QUICKFILTERS");
      s.Filters().DoQuickFilter(index);
    });
  }
  // The preview configuration menu.
  SectionCommand(d, "preview.synonyms_as_references", Win,
                 [](CSection& s, int) { s.Commands().Preview_TerminologySynonymsAsXRefs(); });
  SectionCommand(d, "preview.reference_arrow", Win, [](CSection& s, int id) {
    // The three arrows share one declaration with a block of three ids, and the difference from
    // the first id gives the arrow. If the block starts at 500, id 502 gives 2, the white arrow.
    const tsCommand* self = tCommands().Find(id);
    s.Commands().SetReferenceArrow(self ? id - self->id : 0);
  }).Block(3);  // the single, double and white arrows
  SectionCommand(d, "preview.reference_arrow_custom", Win, [](CSection& s, int) {
    // The dialog would wait for an answer, so it is left out when nobody is there to give one. The
    // preview is refreshed in both cases.
    if (!tAppUnattended()) ShowSettingsPage(&s, wxT("Terminology Display Settings"), L"/TermDisplay");
    s.Model().Refresh(kViewPreview);
  });
  SectionCommand(d, "preview.columns_mode", Win,
                 [](CSection& s, int) { s.Commands().Preview_TerminologyToggleColumnsMode(); });
  SectionCommand(d, "preview.sense_numbers", Win, [](CSection& s, int) { s.Commands().ToggleSenseNumbers(); });
  // These settings dialogs belong to the main controller, so the section window is not used.
  // Without a controller the command does nothing.
  SectionCommand(d, "preview.settings", Win, [](CSection&, int) {
    if (tController()) tController()->Preview_SettingsDialog();
  });
  SectionCommand(d, "section.tree_view_settings", Win, [](CSection&, int) {
    if (tController()) tController()->TreeViewSettingsDialog();
  });
  SectionCommand(d, "section.attributes_settings", Win, [](CSection&, int) {
    if (tController()) tController()->AttributesWindowSettingsDialog();
  });
  // The section toolbar: one command per tool, named after the tool's
  // preview command.
  for (const tsPreviewAreaCommand& p : kPreviewAreaCommands) {
    const std::string method = p.method;
    // The function pointer is copied out of the row and captured by value, so the command calls
    // the table's function directly without a search by name.
    void (*run)(CSection&) = p.run;
    SectionCommand(d, "preview_area." + method, Win, [run](CSection& s, int) { run(s); });
    d.ObjectMethod(kPreviewInterface, method);
    // The usage lines the collected logs have carried.
    if (method == "print") d.Usage("cmd,PREVIEW_PRINT");
    if (method == "ToggleNotes") d.Usage("ui,CSection::ToggleNotes");
    if (method == "ToggleSelectedEntryOnly") d.Usage("ui,CSection::ToggleSelectedEntryOnly");
    // The configuration menu and the print dialog wait for the user.
    if (method == "config_menu" || method == "print") d.Popup();
  }
  // The window's keys: its pages (F1 to F7) and the entry list's width.
  for (int page = 0; page < 7; ++page)
    SectionCommand(d, "section.page." + std::to_string(page + 1), Win, [page](CSection& s, int) { s.ShowPage(page); })
        .Text(L"Page " + std::to_wstring(page + 1))
        .Shortcut(L"F" + std::to_wstring(page + 1), teShortcutScope::DocumentWindow);
  // Both commands share one body and differ in the sign of the step: -1 makes the list narrower, 1
  // makes it wider.
  const struct {
    const char* name;
    const wchar_t* label;
    const wchar_t* keys;
    int step;
    const char* usage;
  } widths[] = {{"section.entry_list.narrower", L"Narrower entry list", L"Ctrl+Alt+Shift+Left", -1,
                 "ui,CSection::OnEntryListWidthDec"},
                {"section.entry_list.wider", L"Wider entry list", L"Ctrl+Alt+Shift+Right", 1,
                 "ui,CSection::OnEntryListWidthInc"}};
  for (const auto& w : widths) {
    const int step = w.step;
    SectionCommand(d, w.name, Win, [step](CSection& s, int) { s.StepSidePanelWidth(step); })
        .Text(w.label)
        .Shortcut(w.keys, teShortcutScope::DocumentWindow)
        .Usage(w.usage);
  }
  // The commands of the pop-up and settings menus.
  tDeclareSectionMenuCommands(d);
}

// ---------------------------------------------------------------- preview commands


bool CSectionCommandsPart::ICallMethod_Preview(const char* method, const std::vector<std::wstring>&) {
  // Runs the command through the registry and not straight from the table, so that its conditions
  // apply here as they do for the toolbar. The result is true only when the command really ran; an
  // unknown name, a null name or a refused command gives false.
  tcDebugContext scope("CSection::ICallMethod_Preview");
  if (!method) return false;
  // Each method is the preview-area command of its name.
  for (const tsPreviewAreaCommand& c : kPreviewAreaCommands)
    if (std::strcmp(c.method, method) == 0) {
      tcSectionChoosingScope chosenIn(&Host());
      return tCommands().Run(std::string("preview_area.") + method) == teCommandRun::Ran;
    }
  return false;
}

bool CSectionCommandsPart::GenericCommandExperimentDo_Layout(const std::wstring& command) {
  // This is the only layout command known here. For any other text false tells the caller that it
  // was not handled.
  if (command != L"toggle_columns_mode") return false;
  Preview_TerminologyToggleColumnsMode();
  return true;
}

void CSectionCommandsPart::Preview_TerminologySynonymsAsXRefs() {
  kwLog(L"CSection::Preview_TerminologySynonymsAsXRefs");
  tApp()->Switches().bTermSynonymsAsXRefs = !tApp()->Switches().bTermSynonymsAsXRefs;
  if (tOptions()) tOptions()->SetBool(L"/TermDisplay", L"SynonymsAsXRefs", tApp()->Switches().bTermSynonymsAsXRefs);
  RefreshAllPreviews();
}

void CSectionCommandsPart::Preview_TerminologyToggleColumnsMode() {
  kwLog(L"CSection::Preview_TerminologyToggleColumnsMode");
  // The mode switches between exporter 1 and a base that depends on the document: 2 for a term
  // document, 0 for others. In a term document 2 becomes 1, and 1 or 0 becomes 2. In other
  // documents 0 becomes 1, and 1 or 2 becomes 0.
  const int base = tIsTermDocument(Host().GetDocument()) ? 2 : 0;
  int next = tApp()->Switches().nFormattedExporter == base ? 1 : base;
  // An exporter that is not registered falls back to 0, so the switch never keeps an id that this
  // test has refused.
  if (!tcFormattedExporterRegistry::IsValidExporterID(next)) next = 0;
  tApp()->Switches().nFormattedExporter = next;
  // The exporter is a switch of the whole program, so every section window has to redraw, although
  // the base was chosen by this window's document.
  RefreshAllPreviews();
}

void CSectionCommandsPart::Preview_Print() {
  kwLog(L"CSection::Preview_Print");
  // The web view's print dialog waits for a user: without one (a script, a
  // test) it would stop the program.
  if (tAppUnattended()) {
    kwLog(L"Preview print: no user to answer the print dialog");
    return;
  }
  // PrintPage returns false when the view cannot print, and only then is the user told which
  // preview engine to choose.
  if (Host().Preview().PrintPage()) return;
  kwLogVisibleWarning(L"The Preview Area print command requires the web view: please select 'wxWebView' in the "
                      L"'View/Preview engine' menu");
}

void CSectionCommandsPart::ToggleNotes() {
  // The toolbar is not updated here. Its check mark follows through the SettingsChanged
  // subscription made in the constructor.
  Model().Settings().ChangeFormat([](SFormat& f) { f.ExportOptions.bNotes = !f.ExportOptions.bNotes; });
}

void CSectionCommandsPart::ToggleSelectedEntryOnly() { tCommands().Post("format.preview_selected_only", true); }

void CSectionCommandsPart::UpdateToolbar2Status() {
  // The check tools of the section toolbar follow the switches.
  if (!m_pToolbar2) return;
  tcOptions* opt = tOptions();
  const SFormat& format = Model().Settings().Format();
  // Each name must match the key that CreateToolbar2 stores, "preview_area/" and the tool's
  // command. The states come from the window's format, the interface options, the stored options
  // and the program's switches; without options, the columns view counts as off.
  const std::pair<const wchar_t*, bool> states[] = {
      {L"preview_area/toggle_show_usernames", format.bUsernames},
      {L"preview_area/toggle_show_timestamps", format.bTimestamps},
      {L"preview_area/ToggleNotes", format.ExportOptions.bNotes},
      {L"preview_area/ToggleSelectedEntryOnly", tInterfaceOptions().PreviewSelectedOnly},
      {L"preview_area/toggle_multiple_style_sets_columns_view",
       opt && opt->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false)},
      {L"preview_area/toggle_spellchecking", tApp()->Switches().bSpellCheckEnabled}};
  for (const auto& s : states) {
    auto it = m_Toolbar2Controls.find(s.first);
    // ToggleTool sets the tool to the given state and sends no command event, so the update cannot
    // set off the commands it reflects. A name without a tool in the toolbar is skipped.
    if (it != m_Toolbar2Controls.end()) m_pToolbar2->ToggleTool(it->second, s.second);
  }
}

void CSectionCommandsPart::ShowDocumentInfo() {
  kwLog(L"CSection::ShowDocumentInfo");
  if (!Host().Preview().HasView()) return;
  // The page of the document as with no entry selected.
  tsPreviewContext context = Host().Preview().MakePreviewContext();
  // The context is a local copy. Clearing its selection gives the page of the document while the
  // window keeps its selected entry and node.
  context.selectedEntry = nullptr;
  context.selectedNode = nullptr;
  std::string page;
  // The view is changed only when the page could be made; otherwise the old page stays.
  if (tCreatePreviewHtml(context, false, false, page)) Host().Preview().DisplayHTML(page);
}

// ---------------------------------------------------------------- batch actions

bool CSectionCommandsPart::ApplyActionToEntries(const std::vector<std::wstring>& params) {
  // The two lists are filled side by side: the action works on the window interfaces, while the
  // windows themselves are needed afterwards to rebuild their lists. Only section windows of type
  // 0 take part.
  std::vector<CSection*> sections;
  std::vector<tiActionWindow*> windows;
  for (int i = 0; i < tGetNumZVWindows(); ++i)
    if (CSection* s = dynamic_cast<CSection*>(tGetZVWindow(static_cast<uint32_t>(i))))
      if (s->GetWindowType() == 0) {
        sections.push_back(s);
        windows.push_back(&s->Ops());
      }
  const bool ok = tApplyActionToEntries(params, &Host().Ops(), windows);
  // Moved entries belong to another window's list now.
  if (!params.empty() && params.front() == L"MoveToSection")
    for (CSection* s : sections) s->Model().Relist();
  return ok;
}

// ---------------------------------------------------------------- usage examples

// ---------------------------------------------------------------- quick filters

// ---------------------------------------------------------------- preview header

void CSectionCommandsPart::AppendPreviewHeaderToolbar(std::string& page) {
  tsPreviewHeaderInput in;
  tcOptions* opt = tOptions();
  const tcSectionModel& model = Model();
  in.document = tPointerToStringDec(model.Document());
  in.snapshots = opt ? static_cast<int>(opt->GetInt(L"/UserInterface", L"Snapshots", 0)) : 0;
  in.canRestore = Host().Snapshots().CanRestoreEntries();
  in.advancedSearch = opt ? static_cast<int>(opt->GetInt(L"/UserInterface", L"AdvancedSearch", 1)) : 1;
  in.adminFeatures = tApp()->Switches().bAdminFeaturesEnabled;
  in.plovDocument = model.Document() && model.Document()->DocumentTypeIs(L"Plov");
  in.termbase = model.IsTermbase();
  if (tcAttribute* sortBy = model.SortBy()) {
    const tcElement* owner = sortBy->GetElement();
    // The label may end with its own colon.
    std::wstring label = Tr("GENERIC_SORTBY");
    while (!label.empty() && (label.back() == L':' || label.back() == L' ')) label.pop_back();
    in.sortByText = label + L": " + (owner ? owner->GetName() : std::wstring(L"(err)")) + L"::" +
                    sortBy->GetName();
  }
  in.sideBySide = tController() && tController()->IsSideBySideView();
  Host().Preview().AppendQuickLinks(in.quickLinks, in.sideBySide);
  in.sectionName = model.WindowNode() ? model.WindowNode()->GetAttributeSByID(1) : std::wstring();
  tcDocument* doc = model.Document();
  // Set only when the rows are nodes and not entries. TMX is tested first, then XLIFF, and any
  // other document counts as plain XML.
  if (model.NodeRows()) in.xmlMode = tDocIsTMX(doc) ? L"TMX Mode" : tDocIsXLIFF(doc) ? L"XLIFF Mode" : L"XML mode";
  if (doc) {
    // A missing style set still adds an empty name. Leaving it out would shift the names after it,
    // and currentStyleSet, an index into the same order, would point at the wrong one.
    for (int i = 0; i < doc->GetNumStyleSets(); ++i)
      in.styleSets.push_back(doc->GetStyleSet(i) ? doc->GetStyleSet(i)->GetName() : std::wstring());
    in.currentStyleSet = doc->GetCurrentStyleSet();
  }
  in.columnsView = opt && opt->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false);
  // Gives an empty text for a command without a description. The keys use a slash, as in
  // "layout/toggle_columns_mode", while the registry names use a dot.
  auto describe = [this](const wchar_t* name) {
    auto it = Host().GetCommandDescriptions().find(name);
    return it == Host().GetCommandDescriptions().end() ? std::wstring() : it->second;
  };
  in.columnsViewDescription = describe(L"preview_area/toggle_multiple_style_sets_columns_view");
  in.columnsModeDescription = describe(L"layout/toggle_columns_mode");
  in.currentExporter = tApp()->Switches().nFormattedExporter;
  // The document's own toolbar row: its script runs only for a trusted document.
  if (tcProperties* props = doc ? doc->GetProperties() : nullptr) {
    const std::wstring script = props->GetString(L"Preview", L"CustomPreviewToolbar", L"");
    // The script's row is added only when the call returns 0 and gives some text. In any other
    // case the header is made without a custom row.
    std::wstring result;
    if (!script.empty() && tLuaExecuteDocumentScript(tDocumentTrustSubject(doc), script, result, "main", 0) == 0 &&
        !result.empty())
      in.customRow = tToUTF8(result);
  }
  const tcEntryRows& rows = model.Rows();
  if (model.Filtering().IsFiltered()) {
    in.filtered = true;
    // The number of matches is passed on only if the rows were counted with matches; otherwise 0
    // stands in for it. The total below counts all entries of the window's node, not just the rows
    // that passed the filter.
    in.matches = rows.m_bCountMatches ? rows.m_nFilterMatches : 0;
    in.passed = rows.m_nRowsCounted;
    in.overrides = rows.m_nAddedUnderFilter;
    std::vector<tcEntry*> all;
    tGetEntriesAll(model.WindowNode(), all);
    in.entries = static_cast<int>(all.size());
  }
  in.tagged = static_cast<int>(model.Marks().NumTagged());
  if (in.tagged > 0) {
    std::vector<tcEntry*> all;
    tGetEntriesAll(model.WindowNode(), all);
    // The total has to count the same kind of thing as the tags: rows in a window that lists
    // nodes, entries in one that lists entries.
    in.tagTotal = model.NodeRows() ? rows.GetNum() : static_cast<int>(all.size());
  }
  in.showAll = tInterfaceOptions().ShowAll;
  wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(&Host()));
  in.fullScreen = top && top->IsFullScreen();
  in.filteredLabel = Tr("PREVIEW_FILTERED");
  in.overridesLabel = Tr("PREVIEW_FILTERED_OVERRIDES");
  in.unapplyLabel = Tr("FILTER_UNAPPLY");
  in.showAllLabel = Tr("MENU_FORMAT_SHOWALL");
  in.fullScreenLabel = Tr("MENU_VIEW_FULLSCREEN");
  in.dataFolder = g_AppFolders.sDataPath;
  tAppendPreviewHeaderToolbar(page, in);
}

// ---------------------------------------------------------------- section toolbar

void CSectionCommandsPart::CreateToolbar2(wxWindow* parent) {
  tcDebugContext scope("CSection::CreateToolbar2");
  kwLog(L"CSection::CreateToolbar2");
  // A second call changes nothing. After DelToolbar2 the pointer is null again, so the toolbar can
  // be made anew.
  if (m_pToolbar2 || !parent) return;
  m_pToolbar2 = new wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL, kSectionToolbarName);
  tcOptions* opt = tOptions();
  const int preference = opt ? static_cast<int>(opt->GetInt(L"/UserInterface", L"PreviewToolbarIconSize", 0)) : 0;
  const double scale = Host().GetContentScaleFactor();
  // Turns the screen scale into one of three levels: below 1.5 gives 0, from 1.5 up to 2 gives 1,
  // and 2 or more gives 2. A scale of 1.75 therefore uses level 1.
  const int level = scale >= 2.0 ? 2 : scale >= 1.5 ? 1 : 0;
  const std::wstring folder = tSectionToolbarSizeFolder(preference, level);
  const std::wstring icons = tPathCombine(tPathCombine(g_AppFolders.sDataPath, L"Common/Icons"), folder);
  // The folder of the icons is named after their size in pixels, so its name is also read as the
  // number for the bitmaps. A folder whose name is not a number would break this.
  const int size = tStringToInt(folder);
  m_pToolbar2->SetToolBitmapSize(wxSize(size, size));
  for (const tsSectionTool& t : tSectionTools()) {
    const std::wstring name = std::wstring(L"preview_area/") + t.command;
    wxBitmap bitmap;
    const std::wstring file = tPathCombine(icons, t.icon);
    // A file that is missing or fails to load leaves the bitmap invalid, and both cases end in the
    // icon of the theme below.
    if (tFileExists(file)) bitmap.LoadFile(wxString(file), wxBITMAP_TYPE_PNG);
    // No file: the desktop icon theme's icon.
    if (!bitmap.IsOk()) bitmap = wxArtProvider::GetBitmap(wxString(t.theme), wxART_TOOLBAR, wxSize(size, size));
    // Menu texts are reused as tool labels, so their menu codes, the ampersands and the shortcut
    // after the tab, are stripped. A tool without a key brings its own label.
    const std::wstring label =
        t.labelKey ? wxStripMenuCodes(wxString(Tr(t.labelKey)), wxStrip_All).ToStdWstring() : std::wstring(t.label);
    auto it = Host().GetCommandDescriptions().find(name);
    const std::wstring help = it == Host().GetCommandDescriptions().end() ? std::wstring() : it->second;
    // The tool runs its registry command (the window's menu binding).
    const tsCommand* command = tCommands().Find("preview_area." + tToUTF8(t.command));
    wxToolBarToolBase* tool =
        m_pToolbar2->AddTool(command ? command->id : wxID_ANY, wxString(label), bitmap, wxNullBitmap, t.check ? wxITEM_CHECK : wxITEM_NORMAL,
                             wxString(help), wxString());
    // The id is read back from the tool because wxID_ANY is replaced by a real id when the tool is
    // made. UpdateToolbar2Status finds the tools through this map.
    m_Toolbar2Controls[name] = tool->GetId();
    if (t.separatorAfter) m_pToolbar2->AddSeparator();
  }
  kwLog(L"Toolbar2:Realize");
  // Tools added to a wxToolBar take effect with Realize, so it comes after the last tool and
  // before the check marks are set.
  m_pToolbar2->Realize();
  kwLog(L"Toolbar2:Realized done. UpdateToolbar2Status");
  UpdateToolbar2Status();
  kwLog(L"Toolbar2:Addtosizer");
  if (parent->GetSizer()) parent->GetSizer()->Add(m_pToolbar2, 0, wxEXPAND | wxALL, 0);
  kwLog(L"Toolbar2:Create:Done");
}

void CSectionCommandsPart::DelToolbar2() {
  tcDebugContext scope("CSection::DelToolbar2");
  // This makes the call harmless when no toolbar was made or when it has been deleted before; the
  // destructor calls it in every case.
  if (!m_pToolbar2) return;
  kwLog(L"~Section:Delete toolbar2");
  delete m_pToolbar2;
  m_pToolbar2 = nullptr;
  // The stored ids belong to tools that are gone. A new toolbar may get other ids, so the map is
  // emptied together with the pointer.
  m_Toolbar2Controls.clear();
  kwLog(L"~Section:Delete toolbar2 done");
}
