// Section windows on a real display: construction, the entry list, quick
// search, selection with its recent entries and the preview, layout modes
// and teardown.
#include <gtest/gtest.h>

#include "common/CommandRegistry.h"

#include <memory>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sashwin.h>
#include <wx/textctrl.h>

#include "app/Controller.h"
#include "frame/ui/DialogLayout.h"
#include "app/main/IORegistration.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/settings/Config.h"
#include "frame/SampleTermbase.h"
#include "frame/ui/FrameWindow.h"
#include "corpus/ui/DlgCorpSearch.h"
#include "preview/ui/FormatPane.h"
#include "support/HtmlViewText.h"
#include "section/SectionDocs.h"
#include "section/ui/Section.h"
#include "section/ui/FilterPane.h"
#include "section/ui/SearchPane.h"
#include "section/ui/SectionControls.h"
#include "section/ui/ZVListCtrl.h"
#include "support/TestSupport.h"
#include "SampleInMainWindow.h"
#include "section/SectionWindowNodes.h"
#include "support/WxTestEnvironment.h"

namespace {

const auto* const g_envSectionWindowTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironmentWithSettings);

// The document windows the main window makes for the document.
std::vector<CSection*> tCreateSectionWindows(wxWindow* parent, tcDocument* doc) {
  std::vector<CSection*> out;
  for (tcNode* n : tSectionWindowNodes(doc)) {
    out.push_back(new CSection(parent, tSectionWindowID(n), doc, n));
    tAddZVWindow(out.back());
  }
  return out;
}

void tCloseSectionWindow(CSection* w) {
  w->OnWindowClosing();
  tRemoveZVWindow(w);
  w->Destroy();
}

struct Frame {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("Sections"), wxDefaultPosition, wxSize(1100, 760));
  std::vector<CSection*> windows;
  explicit Frame(tcDocument* doc) {
    tApp()->AppSetDoc(doc);
    frame->Show();
    windows = tCreateSectionWindows(frame, doc);
    // Tile the windows side by side, as the main window does without tabs.
    const int w = 1100 / static_cast<int>(windows.size());
    for (size_t i = 0; i < windows.size(); ++i) windows[i]->SetSize(static_cast<int>(i) * w, 0, w, 700);
    for (CSection* s : windows) s->UpdateLayout();
    wxYield();
  }
  ~Frame() {
    for (CSection* s : windows) tCloseSectionWindow(s);
    frame->Destroy();
    wxYield();
    Evt_DeleteDoc.Trigger(nullptr, tApp()->GetCurrentDoc());
    tApp()->AppDeleteDoc();
  }
};

TEST(SectionWindow, TermbaseListQuickSearchSelectionAndPreview) {
  sectiontest::Termbase t;
  t.Add({L"apple"}, {L"Apfel"});
  t.Add({L"banana"}, {L"Banane"});
  t.Add({L"cherry", L"sour cherry"}, {L"Kirsche"});
  t.Add({L"date"}, {L"Dattel"});
  Frame f(t.doc.get());
  ASSERT_EQ(f.windows.size(), 1u);
  CSection* w = f.windows[0];
  EXPECT_EQ(w->GetWindowType(), 0);
  EXPECT_EQ(tGetNumZVWindowsOfType(0), 1);
  EXPECT_EQ(w->GetId(), SectionId(ID_SECTION_FIRST));
  EXPECT_FALSE(w->Bilingual().IsShown());

  // A termbase lists the terms of its first language until another index
  // is chosen; a later term names the concept's first one.
  const CEntryListPart& list = w->Entries();
  ASSERT_EQ(list.ShownRowCount(), 5);
  EXPECT_EQ(w->Model().List().SortBy(), t.enTerm);
  EXPECT_EQ(list.ColumnCount(), 2);
  EXPECT_EQ(list.ShownText(2, 0), wxT("cherry"));
  EXPECT_EQ(list.ShownText(2, 1), wxT("[Kirsche]"));
  EXPECT_EQ(list.ShownText(4, 0), wxT("sour cherry => cherry"));
  EXPECT_EQ(list.ShownText(5, 0), wxT("(?)"));

  // Typing selects the first row the text names, and the preview follows.
  w->Entries().TypeQuickSearch(wxT("che"));
  ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_EQ(w->Model().Selection().SelectedEntry()->GetLemmaSignL(), L"cherry");
  EXPECT_EQ(list.ShownSelectedRow(), 2);
  EXPECT_EQ(tApp()->aSections.at(0).pSelectedEntry, w->Model().Selection().SelectedEntry());
  EXPECT_TRUE(w->Preview().RebuildPending());
  w->Refreshes().DoIdleWork();
  EXPECT_FALSE(w->Preview().RebuildPending());
  const wxString shown = uitest::HtmlViewText(tShownPreview(w));
  EXPECT_NE(shown.Find(wxT("Kirsche")), wxNOT_FOUND) << shown;
  EXPECT_NE(shown.Find(wxT("sour cherry")), wxNOT_FOUND) << shown;
  // Following entries: the next row is written too.
  EXPECT_NE(shown.Find(wxT("Dattel")), wxNOT_FOUND) << shown;

  // Recent entries: newest first, a pick from the list keeps the order.
  w->Entries().TypeQuickSearch(wxT("a"));
  EXPECT_EQ(w->Model().Selection().SelectedEntry()->GetLemmaSignL(), L"apple");
  EXPECT_EQ(w->Entries().RecentTexts(), (std::vector<std::wstring>{L"apple", L"cherry"}));
  w->Entries().ChooseRecent(1);
  EXPECT_EQ(w->Model().Selection().SelectedEntry()->GetLemmaSignL(), L"cherry");
  EXPECT_EQ(w->Entries().RecentTexts().at(0), L"apple");

  // A text after every row selects the last one.
  w->Entries().TypeQuickSearch(wxT("zzz"));
  EXPECT_EQ(list.ShownSelectedRow(), 4);
  EXPECT_EQ(w->Model().Selection().SelectedEntry()->GetLemmaSignL(), L"cherry");

  // Sorted by the German terms through the format pane: the quick search
  // follows the list's own order.
  w->Settings().DoSortBy(L"de::Term");
  ASSERT_EQ(w->Model().List().SortBy(), t.deTerm);
  EXPECT_EQ(list.ShownText(0, 0), wxT("Apfel"));
  w->Entries().TypeQuickSearch(wxT("Kir"));
  ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_EQ(w->Model().Selection().SelectedEntry()->GetLemmaSignL(), L"cherry");
  // Back to headword order: the idle pass selects the entry again.
  w->Settings().DoSortBy(L"- [clear sort-by]");
  EXPECT_EQ(w->Model().List().SortBy(), nullptr);
  EXPECT_EQ(w->Model().Selection().SelectedEntry(), nullptr);
  w->Refreshes().DoIdleWork();
  ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_EQ(w->Model().Selection().SelectedEntry()->GetLemmaSignL(), L"cherry");
  EXPECT_EQ(list.ShownSelectedRow(), 2);
}

TEST(SectionWindow, TwoSectionsTileAboveAndPublishTheirSelection) {
  sectiontest::Dict d({L"alpha", L"beta", L"gamma"});
  tcLanguage* second = d.doc->GetDictionary()->AddLanguage(L"de");
  for (const wchar_t* w : {L"eins", L"zwei"}) {
    tcEntry* e = static_cast<tcEntry*>(d.doc->AllocateElement(d.lemma));
    e->SetLemmaSign(w);
    second->InsertEntry(e);
  }
  Frame f(d.doc.get());
  ASSERT_EQ(f.windows.size(), 2u);
  CSection* a = f.windows[0];
  CSection* b = f.windows[1];
  EXPECT_EQ(b->GetId(), SectionId(ID_SECTION_FIRST) + 1);
  ASSERT_TRUE(a->Bilingual().IsShown());
  EXPECT_EQ(a->Entries().ColumnCount(), 1);
  EXPECT_EQ(b->Entries().ShownRowCount(), 2);

  // Two windows tiled without tabs: the preview stands above the tools.
  EXPECT_FALSE(a->Sashes().IsPreviewBeside());
  const wxRect preview = a->Sashes().PreviewSash()->GetRect();
  const wxRect notebook = a->Sashes().EditPanelsSash()->GetRect();
  EXPECT_EQ(preview.y, 0);
  EXPECT_GT(notebook.y, preview.GetBottom());
  EXPECT_EQ(preview.x, a->Sashes().SidePanelWidth());

  b->Model().Selection().SelectEntry(second->GetEntry(1)->GetID(), false);
  EXPECT_EQ(tApp()->aSections.at(1).pSelectedEntry, second->GetEntry(1));
  EXPECT_EQ(tApp()->aSections.at(1).pSelectedNode, second->GetEntry(1));
  EXPECT_EQ(tApp()->aSections.at(0).pSelectedEntry, nullptr);

  // The format pane lists the sort-by choices and the attribute lists.
  CFormat* fmt = tShownFormatPane(a);
  ASSERT_NE(fmt, nullptr);
  EXPECT_GT(fmt->GetSortByChoice()->GetCount(), 1u);
  EXPECT_EQ(a->GetNotebook()->GetPageCount(), 7u);
  EXPECT_EQ(a->GetNotebook()->GetPage(3), fmt);

  // Teardown clears the published record of the section.
  tCloseSectionWindow(b);
  f.windows.pop_back();
  EXPECT_EQ(tApp()->aSections.at(1).pSelectedEntry, nullptr);
  EXPECT_EQ(tApp()->aSections.at(1).pSelectedNode, nullptr);
  EXPECT_EQ(tGetNumZVWindowsOfType(0), 1);
}

TEST(SectionWindow, SashDragWritesTheSharedProportion) {
  sectiontest::Dict d({L"one", L"two"});
  Frame f(d.doc.get());
  CSection* w = f.windows[0];
  EXPECT_TRUE(w->Sashes().IsPreviewBeside());
  int cw = 0, ch = 0;
  w->GetClientSize(&cw, &ch);
  wxSashEvent drag(SectionId(ID_EDITPANELS_SASH), wxSASH_TOP);
  drag.SetEventObject(w->Sashes().EditPanelsSash());
  drag.SetDragRect(wxRect(0, 0, 100, ch / 4));
  drag.SetDragStatus(wxSASH_STATUS_OK);
  w->GetEventHandler()->ProcessEvent(drag);
  EXPECT_NEAR(w->Sashes().EditPanelsHeight(), 0.25, 0.01);
  const wxRect nb = w->Sashes().EditPanelsSash()->GetRect();
  EXPECT_NEAR(nb.height, std::max(ch, 280) / 4, 3);

  drag.SetDragStatus(wxSASH_STATUS_OUT_OF_RANGE);
  drag.SetDragRect(wxRect(0, 0, 100, ch / 2));
  w->GetEventHandler()->ProcessEvent(drag);
  EXPECT_NEAR(w->Sashes().EditPanelsHeight(), 0.25, 0.01);
}

TEST(SectionWindow, PageKeysEscapeAndTheFormatPane) {
  sectiontest::Dict d({L"one", L"two"}, true);
  d.doc->CreateDefaultLabelSets();
  Frame f(d.doc.get());
  CSection* w = f.windows[0];
  // F4 selects the format page, F7 the XML editor page.
  wxCommandEvent f4(wxEVT_MENU, tCommands().Find("section.page.4")->id);
  w->GetEventHandler()->ProcessEvent(f4);
  EXPECT_EQ(w->GetNotebook()->GetSelection(), 3);
  wxCommandEvent f7(wxEVT_MENU, tCommands().Find("section.page.7")->id);
  w->GetEventHandler()->ProcessEvent(f7);
  EXPECT_EQ(w->GetNotebook()->GetPageText(6), wxT("XML editor (F7)"));
  EXPECT_EQ(w->GetNotebook()->GetSelection(), 6);

  // Esc: quick search; anything else is not handled.
  wxKeyEvent esc(wxEVT_KEY_DOWN);
  esc.m_keyCode = WXK_ESCAPE;
  EXPECT_TRUE(w->Entries().HandleEscapeKey(esc));
  wxKeyEvent other(wxEVT_KEY_DOWN);
  other.m_keyCode = 'A';
  EXPECT_FALSE(w->Entries().HandleEscapeKey(other));

  // The label sets of the POS list: row 0 stores "no alternatives" (-1).
  CFormat* fmt = tShownFormatPane(w);
  fmt->Rebuild_FormatLabelSets();
  ASSERT_GT(fmt->GetListsCtrl()->GetItemCount(), 0);
  wxListEvent list(wxEVT_LIST_ITEM_SELECTED, CFormat::Id(CFormat::ID_LISTS));
  list.m_itemIndex = 0;
  fmt->OnFormatLists(list);
  tcAttrList* pos = fmt->GetSelectedList();
  ASSERT_NE(pos, nullptr);
  ASSERT_EQ(fmt->GetLabelSetsCtrl()->GetItemCount(), 1 + pos->GetNumLabelSets());
  wxListEvent pick(wxEVT_LIST_ITEM_SELECTED, CFormat::Id(CFormat::ID_LABELSETS));
  const int32_t id = static_cast<int32_t>(pos->GetID());
  pick.m_itemIndex = 1;  // the first label set
  fmt->OnFormatLabelSets(pick);
  EXPECT_EQ(w->Model().Settings().Format().LabelSetMap.Get(id), 0);
  EXPECT_TRUE(w->Preview().RebuildPending());
  w->Refreshes().DoIdleWork();
  pick.m_itemIndex = 0;
  fmt->OnFormatLabelSets(pick);
  EXPECT_EQ(w->Model().Settings().Format().LabelSetMap.Get(id), -1);
  EXPECT_TRUE(w->Model().Settings().Format().LabelSetMap.IsSet(id));
  EXPECT_TRUE(w->Preview().RebuildPending());
  w->Refreshes().DoIdleWork();
  fmt->OnFormatLabelSets(pick);  // the stored row again: nothing to save
  EXPECT_FALSE(w->Preview().RebuildPending());
  // The section toolbar's notes tool shows its command's texts.
  const tsCommand* notes = tCommands().Find(std::string("preview_area.ToggleNotes"));
  ASSERT_NE(nullptr, notes);
  EXPECT_FALSE(tCommandHelp(*notes).empty());
}

// The format pane's Show timestamps and Show user names boxes are the
// window's commands, as the section toolbar's tools and the configuration
// menu's rows are: a tick runs the command on the window and the box shows
// the format after it; the command run by name on the window (a script's,
// the toolbar's route) flips the format and the box follows.
TEST(SectionWindow, TheFormatPanesSwitchesAreTheWindowsCommands) {
  sectiontest::Dict d({L"one", L"two"}, true);
  Frame f(d.doc.get());
  CSection* w = f.windows[0];
  CFormat* fmt = tShownFormatPane(w);
  ASSERT_NE(fmt, nullptr);
  const struct {
    const char* command;
    int box;
    bool SFormat::*flag;
  } switches[] = {{"preview_area.toggle_show_timestamps", CFormat::ID_TIMESTAMPS, &SFormat::bTimestamps},
                  {"preview_area.toggle_show_usernames", CFormat::ID_USERNAMES, &SFormat::bUsernames}};
  tcCommandRegistry& registry = tCommands();
  for (const auto& sw : switches) {
    SCOPED_TRACE(sw.command);
    ASSERT_NE(nullptr, registry.Find(sw.command));
    wxCheckBox* box = dynamic_cast<wxCheckBox*>(fmt->FindWindow(CFormat::Id(sw.box)));
    ASSERT_NE(nullptr, box);
    auto on = [&] { return w->Model().Settings().Format().*sw.flag; };
    const bool was = on();
    ASSERT_EQ(was, box->GetValue());
    // The tick, as the toolkit delivers it: the box shows the new value,
    // then its event says so.
    box->SetValue(!was);
    wxCommandEvent tick(wxEVT_CHECKBOX, box->GetId());
    tick.SetEventObject(box);
    tick.SetInt(!was ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(tick);
    EXPECT_EQ(!was, on()) << "the box did not run its command";
    EXPECT_EQ(!was, box->GetValue());
    {
      tcCommandRegistry::tcTargetScope scope(registry, w);
      EXPECT_EQ(teCommandRun::Ran, registry.Run(sw.command));
    }
    EXPECT_EQ(was, on()) << "the command did not flip the format";
    EXPECT_EQ(was, box->GetValue()) << "the box did not follow the command";
  }
}

// The user opens the sample termbase in the main window, types into the
// quick search and sees the entry selected and rendered in the preview.
TEST(SectionWindow, SampleTermbaseInTheMainWindow) {
  tsSampleInMainWindow sample;
  ASSERT_EQ(tGetNumZVWindowsOfType(0), 1);
  CSection* w = sample.window;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetId(), SectionId(ID_SECTION_FIRST));
  EXPECT_EQ(w->Entries().ShownRowCount(), 12);
  w->Entries().TypeQuickSearch(wxT("spell"));
  ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_EQ(w->Model().Selection().SelectedEntryTerm(), wxT("spell checker"));
  EXPECT_EQ(w->Entries().ShownText(w->Model().Selection().CurrentRow(), 1),
            wxString(L"[Rechtschreibpr\u00fcfung, correcteur orthographique]"));
  w->Refreshes().DoIdleWork();
  const wxString shown = uitest::HtmlViewText(tShownPreview(w));
  EXPECT_NE(shown.Find(wxString(L"Rechtschreibpr\u00fcfung")), wxNOT_FOUND) << shown;
  EXPECT_NE(shown.Find(wxT("correcteur orthographique")), wxNOT_FOUND) << shown;
}

// A section command's enabled rule answers for the window of the state it
// is handed, not for the window the registry names at the moment: asked
// with a state that names no window, each says no while the registry names
// the main window's section window; asked with that window's state, yes.
TEST(SectionWindow, ASectionCommandsRuleAnswersForTheWindowOfItsState) {
  tsSampleInMainWindow sample;
  CSection* w = sample.window;
  ASSERT_NE(w, nullptr);
  tcCommandRegistry& registry = tCommands();
  tcSectionChoosingScope chosen(w);
  ASSERT_EQ(tSectionCommandTarget(), w) << "the registry names the window";
  const tsCommandState named = registry.State();
  tsCommandState none = named;
  none.target = nullptr;
  none.hostTarget = nullptr;
  for (const char* name : {"section.apply_action", "section.snapshots.next", "section.load_snapshots",
                           "section.filter.unapply", "section.search"}) {
    SCOPED_TRACE(name);
    const tsCommand* command = registry.Find(name);
    if (!command) {
      ADD_FAILURE() << "no command " << name;
      continue;
    }
    ASSERT_TRUE(command->enabled) << "the command has a rule of its own";
    EXPECT_FALSE(command->enabled(none)) << "a state naming no window is answered for the registry's window";
  }
  EXPECT_TRUE(registry.Find("section.apply_action")->enabled(named));
  EXPECT_TRUE(registry.Find("section.snapshots.next")->enabled(named));
}

// The side panel's two lists, the entries and the recent entries, stand
// among its labels and its search field: each carries GTK's list frame, as
// the toolkit frames a list set among other controls.
TEST(SectionWindow, TheSidePanelsListsCarryTheToolkitsListFrame) {
  tsSampleInMainWindow sample;
  CSection* w = sample.window;
  ASSERT_NE(w, nullptr);
  for (const int id : {SectionId(ID_ENTRYLIST), SectionId(ID_MRULIST)}) {
    wxWindow* list = wxWindow::FindWindowById(id, w);
    ASSERT_NE(list, nullptr) << id;
    EXPECT_TRUE(uitest::ListFramed(list)) << "list " << list->GetName() << " has no frame";
  }
  uitest::Screenshot(wxGetTopLevelParent(w), "side-panel-lists.png", 300);
}

// The format pane of a main window on a 1024 px screen: its attribute lists
// and its label sets share the box between them, each wide enough for its
// heading, instead of the first taking its column's 300 px and leaving the
// second a sliver. The edit panels are lower there than the pane with its
// tab row once asked of the toolkit, which must not warn of them.
TEST(SectionWindow, TheFormatPanesListsShareItsWidthOnASmallScreen) {
  testsupport::ToolkitWatch watch;
  tsSampleInMainWindow sample;
  ASSERT_NE(sample.window, nullptr);
  sample.frame->SetSize(wxSize(1024, 740));
  sample.window->GetNotebook()->SetSelection(3);
  CFormat* fmt = tShownFormatPane(sample.window);
  ASSERT_NE(fmt, nullptr);
  ASSERT_TRUE(uitest::PumpUntil(
      [&] { return fmt->IsShownOnScreen() && fmt->GetSize().x > 200 && fmt->GetSize().x < 400; }, 5000))
      << "the format pane shows, narrower than its lists' columns";
  fmt->Layout();
  const int lists = fmt->GetListsCtrl()->GetSize().x, sets = fmt->GetLabelSetsCtrl()->GetSize().x;
  EXPECT_LE(std::abs(lists - sets), 4) << lists << " and " << sets << " px";
  for (wxListCtrl* list : {fmt->GetListsCtrl(), fmt->GetLabelSetsCtrl()}) {
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(0, heading);
    EXPECT_GE(list->GetClientSize().x, list->GetTextExtent(heading.GetText()).x + 12) << heading.GetText();
  }
}

// A data source with a name, so that windows keep their state per data source.
class tcNamedIO : public tcIO {
 public:
  std::wstring GetDatasource() const override { return L"/tmp/section test.nomyra"; }
};

TEST(SectionWindow, SelectionAndRecentEntriesComeBackForTheDataSource) {
  sectiontest::Dict d({L"ant", L"bee", L"cat", L"dog"});
  tcNamedIO io;
  tcCheckoutController keeper(d.doc.get());  // the IO keeps the document
  keeper.SetIO(&io);
  {
    Frame f(d.doc.get());
    CSection* w = f.windows[0];
    w->Model().Selection().SelectEntry(d.Find(L"bee")->GetID(), false);
    w->Model().Selection().SelectEntry(d.Find(L"dog")->GetID(), false);
    w->Model().Selection().SelectEntry(d.Find(L"cat")->GetID(), false);
  }  // closing saves
  {
    Frame f(d.doc.get());
    CSection* w = f.windows[0];
    ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
    EXPECT_EQ(w->Model().Selection().SelectedEntry()->GetLemmaSignL(), L"cat");
    EXPECT_EQ(w->Entries().RecentTexts(), (std::vector<std::wstring>{L"cat", L"dog", L"bee"}));
  }
}

TEST(SectionWindow, SelectingAnEntryHiddenByTheFilterAddsItsRow) {
  sectiontest::Dict d({L"cat", L"dog", L"cow"});
  Frame f(d.doc.get());
  CSection* w = f.windows[0];
  tcFilterText filter(L"c");
  d.doc->SetFilter(0, &filter);
  w->Model().List().Relist();
  ASSERT_EQ(w->Model().List().NumRows(), 2);
  w->Model().Selection().SelectEntry(d.Find(L"dog")->GetID(), false);
  EXPECT_EQ(w->Model().List().NumRows(), 3);
  ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_EQ(w->Model().Selection().SelectedEntry()->GetLemmaSignL(), L"dog");
  d.doc->SetFilter(0, nullptr);
  // Without a filter an entry missing from the list is not selected.
  w->Model().List().Relist();
  w->Model().List().UnlistEntry(d.Find(L"cow"));
  EXPECT_EQ(w->Model().List().NumRows(), 2);
  w->Model().Selection().SelectEntry(d.Find(L"cow")->GetID(), false);
  EXPECT_EQ(w->Model().Selection().SelectedEntry(), nullptr);
}

}  // namespace

// The search, format, filter and corpus pages are made when one of them is
// first needed: a click on its tab (the notebook's own selection), a part's
// action on its page; idle times leave them to wait. They take their
// places with their labels and images, and show what was set before them.
TEST(SectionWindow, PagesMadeLaterTakeTheirPlacesAndShowWhatWasSetBefore) {
  sectiontest::Dict d({L"one", L"two"}, true);
  tApp()->AppSetDoc(d.doc.get());
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("Pages"), wxDefaultPosition, wxSize(1100, 760));
  frame->Show();
  auto open = [&] {
    std::vector<CSection*> made = tCreateSectionWindows(frame, d.doc.get());
    EXPECT_EQ(made.size(), 1u);
    made[0]->SetSize(0, 0, 1100, 700);
    return made[0];
  };

  CSection* w = open();
  ASSERT_TRUE(w->PagesDeferred());
  wxNotebook* book = w->GetNotebookAsMade();
  const size_t count = book->GetPageCount();
  std::vector<wxString> labels;
  std::vector<int> images;
  for (size_t i = 0; i < count; ++i) {
    labels.push_back(book->GetPageText(i));
    images.push_back(book->GetPageImage(i));
  }
  // A condition ticked and the real-time check turned on before the filter
  // page exists.
  CFilterPart& filters = w->Filters();
  tcFilter* condition = nullptr;
  for (size_t row = 0; row < filters.ConditionCount() && !condition; ++row) condition = filters.ConditionFilter(row);
  ASSERT_NE(condition, nullptr);
  filters.TickCondition(condition, true, true);
  filters.SetRealTimeFilter(true);
  EXPECT_TRUE(w->PagesDeferred());

  book->SetSelection(4);
  EXPECT_FALSE(w->PagesDeferred());
  ASSERT_EQ(book->GetPageCount(), count);
  EXPECT_EQ(book->GetSelection(), 4);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(book->GetPageText(i), labels[i]) << i;
    EXPECT_EQ(book->GetPageImage(i), images[i]) << i;
  }
  EXPECT_EQ(book->GetPage(2), tShownSearchPane(w));
  EXPECT_EQ(book->GetPage(3), tShownFormatPane(w));
  EXPECT_EQ(book->GetPage(5), tShownCorpusPage(w));
  CFilter* pane = tShownFilterPane(w);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(book->GetPage(4), pane);
  auto* box = dynamic_cast<wxCheckBox*>(pane->GetControl(FilterPaneId(ID_FILTER_AUTOCHECK)));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->GetValue());
  EXPECT_TRUE(pane->ModeLabel(true).StartsWith(wxT("[1] "))) << pane->ModeLabel(true);
  EXPECT_EQ(pane->GetStatusText(), tSelectedConditionsText(1, 0));
  EXPECT_GT(tShownFormatPane(w)->GetSortByChoice()->GetCount(), 0u);
  tCloseSectionWindow(w);

  // The main window's search before the pages exist: the search page comes
  // to the front with the results.
  w = open();
  ASSERT_TRUE(w->PagesDeferred());
  w->Search().SearchF3(L"two");
  EXPECT_FALSE(w->PagesDeferred());
  EXPECT_EQ(w->GetNotebookAsMade()->GetSelection(), 2);
  EXPECT_EQ(w->Search().LastSearchText(), L"two");
  EXPECT_EQ(w->GetNotebookAsMade()->GetPage(2), tShownSearchPane(w));
  tCloseSectionWindow(w);

  // Idle times leave them to wait: a window the user only reads in never
  // holds them. A filter applied meanwhile (as the statistics view applies
  // one) is in the filter page once it is made.
  w = open();
  ASSERT_TRUE(w->PagesDeferred());
  for (int i = 0; i < 3; ++i) {
    wxIdleEvent idle;
    w->GetEventHandler()->ProcessEvent(idle);
  }
  wxYield();
  EXPECT_TRUE(w->PagesDeferred());
  EXPECT_EQ(w->GetNotebookAsMade()->GetSelection(), 0);
  EXPECT_EQ(w->GetNotebookAsMade()->GetPageCount(), count);
  const size_t users = w->Filters().GetUserFilters().size();
  tcFilter* user = new tcFilterText(L"two");
  w->Filters().ApplyNewUserFilter(user);
  EXPECT_TRUE(w->PagesDeferred());
  EXPECT_TRUE(w->Filters().IsFiltered());
  ASSERT_EQ(w->Filters().GetUserFilters().size(), users + 1);
  w->ShowPage(4);
  EXPECT_FALSE(w->PagesDeferred());
  ASSERT_NE(tShownFilterPane(w), nullptr);
  EXPECT_TRUE(w->Filters().HasCondition(user));
  EXPECT_TRUE(w->Filters().IsFiltered());
  tCloseSectionWindow(w);

  frame->Destroy();
  wxYield();
  Evt_DeleteDoc.Trigger(nullptr, tApp()->GetCurrentDoc());
  tApp()->AppDeleteDoc();
}
