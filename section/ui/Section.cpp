#include "section/ui/Section.h"
#include "section/ui/SectionLinks.h"
#include "section/ui/SectionMenus.h"

#include "app/ui/CommandMenus.h"
#include "fendcore/base/UserText.h"

#include <wx/stdpaths.h>

#include "common/CommandRegistry.h"
#include "common/ui/ControlHelpers.h"
#include "common/ParserMatches.h"
#include "corpus/ConversionManager.h"
#include "section/ui/FilterPane.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/SearchPane.h"
#include "network/ServerManagement.h"
#include "common/CommandIds.h"
#include "common/DatasourceSettings.h"
#include "common/Services.h"

#include <algorithm>
#include <functional>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/sashwin.h>
#include <wx/sizer.h>
#include <wx/weakref.h>
#include <wx/settings.h>
#include <wx/stopwatch.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/wupdlock.h>

#include "app/Controller.h"
#include "app/DocController.h"
#include "common/HtmlPages.h"
#include "app/LinkCommands.h"
#include "app/Options.h"
#include "app/ParserSearch.h"
#include "app/Privileges.h"
#include "app/Preferences.h"
#include "preview/ui/PreviewAreaController.h"
#include "app/RecentDocuments.h"
#include "common/DocumentHelpers.h"
#include "common/RequestLoad.h"
#include "common/StyleLookups.h"
#include "common/UsageLog.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/System.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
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
#include "fendcore/model/NodeSet.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/ui/ColourUI.h"
#include "fendcore/render/Render.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "fendcore/settings/Config.h"
#include "fendcore/sort/SortedEntry.h"
#include "fendcore/words/WordParser.h"
#include "common/ui/HtmlProvider.h"
#include "editing/ui/AttrPaneFocus.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "app/InterfaceFonts.h"
#include "section/AutoSortElement.h"
#include "common/ParserMatches.h"
#include "section/SectionLayout.h"
#include "section/ui/SectionInterface.h"
#include "section/ui/ZVListCtrl.h"

namespace {

const wchar_t* kSectionGroup = L"/UserInterface/Section";
// The notebook's pages made when first needed: F3 to F6.
const size_t kFirstDeferredPage = 2;
// The order counts: label i stands at notebook position 2 + i, and the makers in MakeDeferredPages
// follow the same order. F5_FILTER, with i = 2, is therefore at position 4 and is built by the
// third maker.
const char* const kDeferredPageLabels[] = {"F3_SEARCH", "F4_FORMAT", "F5_FILTER", "F6_CORPUS"};

using loc::TrPlatform;

// The tab images F1 to F7 of the window's notebook; a missing file leaves
// its tab without one.
void ApplyTabImages(wxNotebook* notebook) {
  if (!notebook) return;
  wxImageList* images = new wxImageList(16, 16, true, 7);
  // Maps a tab to its number in the image list, or -1 for none. The two can differ, because a
  // missing file or one that is not 16 by 16 adds nothing to the list: without F2.png the third
  // tab uses image 1.
  std::vector<int> index(7, -1);
  for (int i = 0; i < 7; ++i) {
    const wxBitmap bmp = tSectionImage(L"Images/F" + std::to_wstring(i + 1) + L".png");
    if (bmp.IsOk() && bmp.GetWidth() == 16 && bmp.GetHeight() == 16) index[i] = images->Add(bmp);
  }
  // AssignImageList hands the list over to the notebook, which deletes it.
  notebook->AssignImageList(images);
  for (size_t i = 0; i < notebook->GetPageCount() && i < 7; ++i)
    if (index[i] >= 0) notebook->SetPageImage(i, index[i]);
}

}  // namespace

// ---------------------------------------------------------------- construction

CSection::CSection(wxWindow* parent, wxWindowID id, tcDocument* doc, tcNode* sectionNode)
    : CSection(parent, id, doc, sectionNode,
               std::shared_ptr<std::vector<tcSection>>(std::shared_ptr<void>(), &tApp()->aSections)) {}

// A window of a main window: its selection is the one the program reads in
// that main window's section slots.
CSection::CSection(wxWindow* parent, wxWindowID id, tcDocument* doc, tcNode* sectionNode,
                   std::shared_ptr<std::vector<tcSection>> slots)
    : CZVWindow(parent, id, wxDefaultPosition, wxDefaultSize, 0),
      m_pSlots(std::move(slots)),
      m_Model(doc, sectionNode, m_pSlots.get()) {
  tcDebugContext scope("CSection::CSection");
  m_pSectionInterface.reset(new tcInterfaceSection(this));
  // The search, format, filter and corpus pages wait until one is needed:
  // a window the user only reads in never holds them.
  Bind(wxEVT_IDLE, [this](wxIdleEvent& event) { m_Refresh.OnIdle(event); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    UpdateLayout();
    event.Skip();
  });
  Bind(wxEVT_SASH_DRAGGED, [this](wxSashEvent& event) { m_Sashes.OnSashEvent(event); }, SectionId(ID_PREVIEW_SASH),
       SectionId(ID_EDITPANELS_SASH));
  // Script values of the window fail once it is gone.
  tcLiveObjects::Register(this, tLiveDocWindow);
  wxStopWatch loadWatch;

  if (!doc) tAssert("Section", 418, "pDoc");
  // What the window's own editors and the window itself send in the
  // document's events is the window's own.
  m_Model.SetWindow(this);
  m_Model.SetOwnEditorTest([this](const void* sender) { return IsOwnEditor(sender); });
  tApp()->Switches().nFormattedExporter = m_Model.IsTermbase() ? 2 : 0;

  tcOptions* opt = tOptions();
  tApp()->Switches().bTermSynonymsAsXRefs = opt->GetBool(L"/TermDisplay", L"SynonymsAsXRefs", tApp()->Switches().bTermSynonymsAsXRefs);
  m_Sashes.LoadStoredSizes();

  m_Model.Selection().Clear();
  m_Model.List().SetSortBy(nullptr);

  wxSashWindow* previewSash = m_Sashes.MakeSash(ID_PREVIEW_SASH, wxSASH_LEFT, 0);

  // The window's own commands (its keys among them) and the link words
  // that are its own routes.
  tAddSectionCommands(this, "window", &DeclareCommands);
  tAddSectionCommands(this, "window links", &tDeclareWindowLinkCommands);
  m_Settings.LoadPerDatasourceSettings();
  // A termbase's lists show its first language's terms until the user
  // picks another index.
  if (m_Model.IsTermbase() && !tIndexByOf(doc) && (!IsSectionNode() || sectionNode->FindOurIndex() == 0)) {
    tSetIndexByOfDocument(doc, tDefaultIndexBy(doc));
  }

  m_Sashes.LoadStoredSidePanelWidth();
  CreateSidePanel();
  m_Tree.Create();
  CreateNotebook();

  tcLog::LogStr("<CreatePreviewWindow>");
  m_Preview.CreatePanel(previewSash);
  m_Statistics.CreateView();

  tcLog::LogStr("<SetupAccelerators>");
  // The window's keys are the shortcuts of the commands that work in a
  // document window: its pages, the entry list's width, the entry script
  // and the main window's moves through the list.
  const std::vector<wxAcceleratorEntry> keys = tCommandKeys(teShortcutScope::DocumentWindow);
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
  tcLog::LogStr("<AdjustWindowStyles>");
  SetWindowStyle(GetWindowStyle() | wxWANTS_CHARS);

  if (tIndexByOf(m_Model.Document()) && IsSectionNode()) {
    tcLog::LogStr("<SortByRequestLoadAll>");
    m_Model.List().SetSortBy(tIndexByOf(m_Model.Document()));
    tRequestLoadAll(m_Model.Document(), m_Model.Section(), false);
  }
  tcLog::LogStr("Section::Section:<RefreshEverything>");
  m_Model.List().Relist();
  tcLog::LogStr("Section::Section:</RefreshEverything>");

  m_hOptionListener =
      opt->AddChangeListener([this](const tcVar& var, const std::wstring& value) { m_Sashes.OnOptionChanged(var, value); });
  m_pNotebook->Bind(wxEVT_RIGHT_UP, &CSection::OnNotebookRightClick, this);
  m_EntryEdit.BindEvents();
  BindCommands();
  ApplyTabImages(m_pNotebook);
  m_Filters.CreateTaggedFilter();
  m_Filters.RebuildAllFilters();
  m_Filters.UpdateControls();
  m_Search.RefreshResultsHTML();
  m_EntryEdit.ApplyPrivileges();
  m_Entries.ApplyFonts();
  m_Bilingual.ApplyFonts();
  if (!tInterfaceOptions().m_aUIConfig.empty()) m_Tree.ApplySettings();
  // From now on the parts, then the model, follow the document (the parts
  // first: they read the structure again before the model's notices
  // rebuild them), and the window its layout and interface language.
  tcLog::Log(L"CSection::RegisterEventHandlers");
  for (CSectionPart* part : Parts()) part->StartFollowing();
  m_Snapshots.StartCheckoutNotices();
  m_Model.FollowDocument();
  Evt_OptionsLayoutChanged.AddHandler(this, &CSection::WindowEventHandler);
  Evt_InterfaceLanguageChanged.AddHandler(this, &CSection::WindowEventHandler);

  tcLog::LogStr("<LoadSelection>");
  m_Entries.LoadSelection();
  tcLog::LogStr("</LoadSelection>");
  tcLog::Log(L"[Load time] General: %d ms", static_cast<int>(loadWatch.Time()));
}

void CSection::CreateSidePanel() {
  wxSashWindow* sideSash = m_Sashes.MakeSash(ID_SIDEPANEL_SASH, wxSASH_RIGHT, 0);
  m_pSidePanel = new wxPanel(sideSash, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);

  wxButton* newEntry = new wxButton(m_pSidePanel, SectionId(ID_NEWENTRY), TrPlatform("SECTION_ENTRY_NEW"), wxPoint(0, 0));
  wxButton* deleteEntry = nullptr;
  // Read once, when the panel is made. With the option off, deleteEntry stays null and is left out
  // of the sizer.
  if (tOptions()->GetBool(kSectionGroup, L"ShowDeleteEntryButton", true))
    deleteEntry = new wxButton(m_pSidePanel, SectionId(ID_DELETEENTRY), TrPlatform("SECTION_ENTRY_DELETE"));

  wxBoxSizer* s = new wxBoxSizer(wxVERTICAL);
  const int lr = wxEXPAND | wxLEFT | wxRIGHT;
  s->Add(newEntry, 0, lr, 1);
  if (deleteEntry) s->Add(deleteEntry, 0, lr, 1);
  // The keyboard goes from the quick search to the list, then to the
  // references and the recent entries: the references are made after the
  // list, but shown above the quick search.
  const size_t references = s->GetItemCount();
  // The position in references was taken before this call: 2 with the delete button, 1 without it.
  // CreateList gets that position to stand above what is added here, although its window is made
  // later and so comes later in Tab order.
  m_Entries.CreateControls(m_pSidePanel, s);
  m_Bilingual.CreateList(m_pSidePanel, s, references);
  m_Entries.CreateRecentList(m_pSidePanel, s);
  m_pSidePanel->SetSizer(s);
}

void CSection::CreateNotebook() {
  wxSashWindow* editSash = m_Sashes.MakeSash(ID_EDITPANELS_SASH, wxSASH_TOP, wxTAB_TRAVERSAL);
  wxPanel* panel = new wxPanel(editSash, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  m_pNotebook = new wxNotebook(panel, SectionId(ID_NOTEBOOK), wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  m_Sashes.SetEditPanels(m_pNotebook);
  tKeepTabPicturesBesideLabels(m_pNotebook);
  wxBoxSizer* s = new wxBoxSizer(wxVERTICAL);
  s->Add(m_pNotebook, 1, wxEXPAND | wxALL, 0);
  panel->SetSizer(s);

  m_Attributes.CreatePanes(m_pNotebook);
  // The search, format, filter and corpus pages hold their places (and
  // labels) with empty pages until they are made (MakeDeferredPages).
  for (const char* label : kDeferredPageLabels)
    m_pNotebook->AddPage(new wxPanel(m_pNotebook, wxID_ANY), TrPlatform(label), false);
  m_bPagesDeferred = true;
  m_Search.LoadOptions();
  m_Corpus.Create(m_pNotebook);
  m_Attributes.SetupXMLEditControl();
  m_pNotebook->SetSelection(0);
  m_pNotebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    event.Skip();
    MakeDeferredPages();
  });
}

bool CSection::ShowSearchPage() {
  wxNotebook* notebook = GetNotebook();
  // Position 2 holds the search page or the empty page in its place. If the selection changes, the
  // page-changed handler builds the real page; false means that the notebook has no such position.
  if (!notebook || notebook->GetPageCount() <= 2) return false;
  notebook->SetSelection(2);
  return true;
}

void CSection::MakeDeferredPages() {
  if (!m_bPagesDeferred || m_bMakingPages || !m_pNotebook) return;
  tcDebugContext scope("CSection::MakeDeferredPages");
  m_bMakingPages = true;
  const int selected = m_pNotebook->GetSelection();
  // The keyboard stays where it was: GTK's notebook hands it to a page put
  // in, and the main window's selected document window follows the
  // keyboard, so making the pages of a window the user is not in made that
  // window the selected one.
  wxWeakRef<wxWindow> focus(wxWindow::FindFocus());
  wxWindowUpdateLocker noUpdates(m_pNotebook);
  // Each page takes its empty page's place, image and label.
  const std::function<void(size_t)> makers[] = {
      [this](size_t at) { m_Search.AddPage(m_pNotebook, at); },
      [this](size_t at) { m_Settings.AddPage(m_pNotebook, at); },
      [this](size_t at) { m_Filters.AddPage(m_pNotebook, at); },
      [this](size_t at) { m_Corpus.AddPage(at); }};
  for (size_t i = 0; i < std::size(makers); ++i) {
    const size_t at = kFirstDeferredPage + i;
    const int image = m_pNotebook->GetPageImage(at);
    const size_t before = m_pNotebook->GetPageCount();
    makers[i](at);
    if (m_pNotebook->GetPageCount() == before + 1) {
      m_pNotebook->DeletePage(at + 1);
      if (image >= 0) m_pNotebook->SetPageImage(at, image);
    }
  }
  if (selected >= 0 && static_cast<size_t>(selected) < m_pNotebook->GetPageCount())
    m_pNotebook->ChangeSelection(static_cast<size_t>(selected));
  if (focus && wxWindow::FindFocus() != focus.get()) focus->SetFocus();
  m_bPagesDeferred = false;
  m_bMakingPages = false;
  // The pages made may need a wider notebook than their stand-ins did.
  m_Sashes.Update();
  tcLog::LogStr("CSection::MakeDeferredPages: done");
}

void tToggleXMLEditControl(tsCoreSwitches& switches) {
  tcLog::Log(L"tToggleXMLEditControl");
  // The switch is flipped first, then the open windows are told to set up their XML editor again.
  // The loop ends at the first null window, and the cast passes over windows that are not
  // sections.
  switches.bXMLEditControl = !switches.bXMLEditControl;
  for (int i = 0; CZVWindowBase* w = tGetZVWindowOfType(i, 0); ++i)
    if (CSection* s = dynamic_cast<CSection*>(w)) s->Attributes().SetupXMLEditControl();
}

CSection::~CSection() {
  tcDebugContext scope("CSection::~CSection");
  tcLiveObjects::Unregister(this, tLiveDocWindow);
  tRemoveSectionCommands(this, "window links");
  tRemoveSectionCommands(this, "window");
  tSoftAssert(!m_Refresh.InIdle(), "Section", 1110, "m_nDebugInOnIdle==0");
  tcLog::Log(L"CSection::UnregisterEventHandlers");
  Evt_InterfaceLanguageChanged.RemoveHandler(this);
  Evt_OptionsLayoutChanged.RemoveHandler(this);
  m_Model.StopFollowing();
  m_Snapshots.StopCheckoutNotices();
  const std::vector<CSectionPart*> parts = Parts();
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) (*it)->StopFollowing();
  // The analyzer's matches may name nodes of this window's entries.
  tClearParserAnalyzerTables();
  m_Filters.ReleaseSectionFilter();
  if (m_hOptionListener) tOptions()->RemoveChangeListener(m_hOptionListener);
  m_Attributes.Release();
  m_PreviewTools.DelToolbar2();
  m_Preview.Destroy();
  m_Statistics.DestroyView();
  tcDocument* doc = m_Model.Document();
  if (doc && IsSectionNode() && doc->GetCurrentFilter(SectionIndex())) doc->SetFilter(SectionIndex(), nullptr);
  m_Model.Selection().Clear();
  m_Model.List().ClearRows();
  tcLog::LogStr("~Section:Delete corpus");
  m_Corpus.Destroy();
  tcLog::LogStr("~Section:Delete snapshots manager");
  tcLog::LogStr("~Section:Cleanup interfaces");
  // The slots go with their last window (its main window gone before it):
  // the program no longer takes the selected section from them.
  if (m_pSlots.use_count() == 1) tApp()->RemoveSectionSlots(m_pSlots.get());
  tcLog::LogStr("~Section:Done");
}

// ---------------------------------------------------------------- window list

void CSection::RefreshControls() { m_Model.Refresh(kViewTree | kViewReferences | kViewPreview | kViewList); }

void CSection::OnWindowClosing() {
  CZVWindowBase::OnWindowClosing();
  // Saved here and not in the destructor, which clears the selection.
  m_Entries.SaveSelection();
}

void CSection::DeclareCommands(tcCommandDeclarations& d) {
  // The window's keys: its pages (F1 to F7) and the entry list's width.
  for (int page = 0; page < 7; ++page)
    tDeclareSectionCommand(d, "section.page." + std::to_string(page + 1), false,
                           [page](CSection& s, const tsCommandContext&, int) { s.ShowPage(page); })
        .MakeLabel([page] { return loc::TrFill("COMMAND_SECTION_PAGE", {std::to_wstring(page + 1)}); })
        .Shortcut(L"F" + std::to_wstring(page + 1), teShortcutScope::DocumentWindow);
  const struct {
    const char* name;
    const char* label;  // the catalogue key of its label (and of its help, with "2")
    const wchar_t* keys;
    int step;
    const char* usage;
  } widths[] = {{"section.entry_list.narrower", "SECTION_ENTRY_LIST_NARROWER", L"Ctrl+Alt+Shift+Left", -1,
                 "ui,CSection::OnEntryListWidthDec"},
                {"section.entry_list.wider", "SECTION_ENTRY_LIST_WIDER", L"Ctrl+Alt+Shift+Right", 1,
                 "ui,CSection::OnEntryListWidthInc"}};
  for (const auto& w : widths) {
    const int step = w.step;
    tDeclareSectionCommand(d, w.name, false, [step](CSection& s, const tsCommandContext&, int) { s.Sashes().StepSidePanelWidth(step); })
        .Label(w.label)
        .Shortcut(w.keys, teShortcutScope::DocumentWindow)
        .Usage(w.usage);
  }
  // The commands of the window's pop-up and settings menus and of its
  // named interface.
  tDeclareSectionMenuCommands(d);
}

void CSection::BindCommands() {
  CSection& w = *this;
  // The entry list's context menu reaches the window by the list's id.
  w.Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { m_Entries.OnEntryListRightClick(); }, SectionId(ID_ENTRYLIST));
  // The window's one binding of registry commands: a command chosen in
  // this window (its pop-up menus, its toolbar, its keys) runs on it. A
  // section command runs here; the main window's goes on to the main
  // window's binding while this window stands as the one that chose it, so
  // that it acts on this window and asks its rule of this window's state.
  // Ids of no command travel on.
  w.Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    tcCommandRegistry& registry = tCommands();
    const tsCommand* command = registry.Find(e.GetId());
    if (!command) {
      e.Skip();
      return;
    }
    tcSectionChoosingScope choosing(this);
    if (tIsSectionCommand(*command)) {
      registry.Run(e.GetId(), true);
      return;
    }
    wxWindow* up = GetParent();
    if (!up || !up->GetEventHandler()->ProcessEvent(e)) e.Skip();
  });
}


bool CSection::ApplyActionToEntries(const std::vector<std::wstring>& params) {
  const std::vector<CSection*> sections = tEntryActionWindows();
  std::vector<tiActionWindow*> windows;
  for (CSection* s : sections) windows.push_back(&s->Ops());
  const bool ok = tApplyActionToEntries(params, &m_Ops, windows);
  // Moved entries belong to another window's list now.
  if (!params.empty() && params.front() == L"MoveToSection")
    for (CSection* s : sections) s->Model().List().Relist();
  return ok;
}

std::vector<CSectionPart*> CSection::Parts() {
  return {&m_Entries,    &m_Tags,  &m_Search,   &m_Filters, &m_QuickFilters, &m_Bilingual,  &m_ErrorCheck, &m_IndexBy,
          &m_Snapshots,  &m_Preview,  &m_PreviewTools, &m_Attributes, &m_Tree,   &m_EntryEdit,
          &m_Corpus,     &m_Refresh, &m_Statistics, &m_Settings, &m_Ops};
}

bool CSection::IsOwnEditor(const void* sender) const {
  // Until the notebook exists, no sender counts as the window's own.
  if (!sender || !m_pNotebook) return false;
  // The XML fields of the attribute pane report their own edits.
  if (m_Attributes.IsOwnField(sender)) return true;
  // Addresses are compared without looking into the sender, so it may be of an unrelated type. A
  // control inside a page does not match here, only the page itself.
  for (size_t i = 0; i < m_pNotebook->GetPageCount(); ++i)
    if (static_cast<const void*>(m_pNotebook->GetPage(i)) == sender) return true;
  return false;
}

void CSection::WindowEventHandler(tcEvent* evt, void* owner, void*, void*) {
  CSection* window = static_cast<CSection*>(owner);
  if (!window) return;
  if (evt == &Evt_OptionsLayoutChanged) {
    window->UpdateLayout();
  } else if (evt == &Evt_InterfaceLanguageChanged && window->m_pNotebook) {
    // A key's place in this array is its tab's position. The loop also stops at the page count, in
    // case the notebook has fewer pages.
    static const char* const pages[] = {"F1_ATTRIBUTES", "F2_ATTRIBUTES", "F3_SEARCH", "F4_FORMAT", "F5_FILTER"};
    for (size_t i = 0; i < 5 && i < window->m_pNotebook->GetPageCount(); ++i)
      window->m_pNotebook->SetPageText(i, TrPlatform(pages[i]));
  }
}

bool CSection::IsSelectedInItsMainWindow() const {
  return tApp()->SelectedSectionIn(m_pSlots.get()) == SectionIndex();
}

void CSection::OnZVSetFocus() {
  tApp()->SetSelectedSection(SectionIndex(), m_pSlots.get());
  tcLog::Log(L"Lang::OnZVSetFocus: %d", tApp()->nSelectedSection);
}

// ---------------------------------------------------------------- recent entries

// ---------------------------------------------------------------- quick search

// ---------------------------------------------------------------- focus

void CSection::SetSelectedTab(wxWindow* page, bool focus) {
  // Comes before the search because it replaces the empty pages with new windows, and a real page
  // can be found by its address only after that. If no page matches, the selection stays, but the
  // focus still moves when asked for.
  MakeDeferredPages();
  for (size_t i = 0; i < m_pNotebook->GetPageCount(); ++i)
    if (m_pNotebook->GetPage(i) == page) m_pNotebook->SetSelection(i);
  if (focus) m_pNotebook->SetFocus();
}

void CSection::ShowPage(int page) {
  MakeDeferredPages();
  // A key for a page that the notebook lacks is ignored: with 6 pages, F7 asks for position 6
  // while the last one is 5.
  if (page < 0 || page >= static_cast<int>(m_pNotebook->GetPageCount())) return;
  m_pNotebook->SetSelection(static_cast<size_t>(page));
  if (page == 0) m_pNotebook->SetFocus();
  if (page == 2) m_Search.OnPageSelected();
  // Called for whichever page was chosen, with that page's window.
  m_Corpus.OnPageSelected(m_pNotebook->GetPage(static_cast<size_t>(page)));
}

void CSection::OnNotebookRightClick(wxMouseEvent& event) {
  long flags = 0;
  const int page = m_pNotebook->HitTest(event.GetPosition(), &flags);
  if (!(flags & wxBK_HITTEST_ONITEM) && !(flags & wxBK_HITTEST_NOWHERE)) return;
  wxMenu menu;
  const tsCommand* show = page >= 0 && page < 7 ? tCommands().Find("section.page." + std::to_string(page + 1)) : nullptr;
  if (show) {
    menu.Append(show->id, loc::Tr("SECTION_SELECT_TAB"), loc::Tr("SECTION_SELECT_TAB2"));
    menu.AppendSeparator();
  }
  menu.Append(wxID_CANCEL, loc::Tr("DIALOG_CANCEL"));
  PopupMenu(&menu);
}

// ---------------------------------------------------------------- format

// ---------------------------------------------------------------- preview

int tSectionWindowID(const tcNode* node) {
  // A null node or one that is not a section counts as index 0 and so shares its id with the first
  // section.
  const int index = (node && node->IsKindOfClass(NODE_SECTION)) ? node->FindOurIndex() : 0;
  // An index from kSectionWindowIds upwards has no id of its own and gets wxID_ANY, so such a
  // window cannot be found by a fixed id. A negative index is treated as 0.
  if (index >= kSectionWindowIds) return wxID_ANY;
  return SectionId(ID_SECTION_FIRST) + (index < 0 ? 0 : index);
}

const CControlIds& SectionControlIds() {
  // Made at the first call and shared by the section windows, so an offset stands for the same id
  // in each of them.
  static const CControlIds ids(ID_SECTION_COUNT);
  return ids;
}

