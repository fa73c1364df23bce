// The section window's tag, filter and delete commands and its named
// command interface on a real display: the sample termbase in the main
// window, tagged by range, inverted, filtered and its tagged entries
// deleted; single deletions and deletions by other code.
#include <gtest/gtest.h>

#include "fendcore/app/CoreSwitches.h"

#include <memory>
#include <set>

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/notebook.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/main/IORegistration.h"
#include "app/Privileges.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Text.h"
#include "app/ParserSearch.h"
#include "fendcore/events/Events.h"
#include "fendcore/filter/Parser.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/settings/Config.h"
#include "frame/SampleTermbase.h"
#include "frame/ui/FrameWindow.h"
#include "common/ParserMatches.h"
#include "section/SectionDocs.h"
#include "section/ui/Section.h"
#include "section/ui/SectionInterface.h"
#include "section/ui/ZVListCtrl.h"
#include "support/TestContext.h"
#include "support/TestSupport.h"
#include "DictWindow.h"
#include "SampleInMainWindow.h"
#include "support/WxTestEnvironment.h"

namespace {

TEST(SectionCommands, InterfaceAnswersItsMethodsOnly) {
  DictWindow t({L"ant", L"bee"});
  tcInterface* iface = t.w->GetSectionInterface();
  ASSERT_NE(iface, nullptr);
  // Every listed method answers true, with or without parameters; user
  // interaction is off, so the dialogs and menus stay closed. An entry is
  // selected: a tagged range ends at it.
  t.w->Model().Selection().SelectRow(0, true);
  ASSERT_NE(t.w->Model().Selection().SelectedEntry(), nullptr);
  for (const std::string& m : tcInterfaceSection::GetMethodNames()) {
    SCOPED_TRACE(m);
    EXPECT_TRUE(iface->ICallMethod0(m.c_str()));
    EXPECT_TRUE(iface->ICallMethod(m.c_str(), {L"extra", L"parameters"}));
  }
  for (const char* m : {"", "refreshpreview", "RefreshPreview ", "Unknown", "applyActionToEntries"})
    EXPECT_FALSE(iface->ICallMethod0(m)) << m;
  EXPECT_FALSE(iface->ICallMethod0(nullptr));

  t.w->Refreshes().DoIdleWork();
  EXPECT_FALSE(t.w->Preview().RebuildPending());
  EXPECT_TRUE(iface->ICallMethod0("RefreshPreview"));
  EXPECT_TRUE(t.w->Preview().RebuildPending());
  const bool snapshots = tOptions()->GetBool(L"/Preview", L"ShowOriginalSnapshot", true);
  iface->ICallMethod0("ToggleShowSnapshots");
  EXPECT_NE(tOptions()->GetBool(L"/Preview", L"ShowOriginalSnapshot", true), snapshots);
  iface->ICallMethod0("ToggleShowSnapshots");
  // Quick filters list the new, the changed or the new and changed entries.
  t.d.Find(L"bee")->SetNew(true);
  t.d.Find(L"ant")->SetChanged(true, false);
  EXPECT_TRUE(iface->ICallMethod0("QuickFilterNew"));
  EXPECT_EQ(t.Rows(), std::vector<std::wstring>{L"bee"});
  EXPECT_TRUE(iface->ICallMethod0("QuickFilterModified"));
  EXPECT_EQ(t.Rows(), std::vector<std::wstring>{L"ant"});
  EXPECT_TRUE(iface->ICallMethod0("QuickFilterNewOrModified"));
  EXPECT_EQ(t.Rows(), (std::vector<std::wstring>{L"ant", L"bee"}));
  EXPECT_TRUE(iface->ICallMethod0("QuickFilterCheckedOutToSelf"));
  EXPECT_TRUE(t.Rows().empty());
  t.w->Filters().UnapplyFilterIfAny();
  EXPECT_EQ(t.Rows(), (std::vector<std::wstring>{L"ant", L"bee"}));
  // The XSLT folder setting is declared even when no dialog is shown.
  EXPECT_TRUE(tOptions()->PropertyExists(L"/Custom/XSLT", L"ScriptFolder"));
}

TEST(SectionCommands, DeletingEntriesUpdatesTheListAndSelection) {
  DictWindow t({L"ant", L"bee", L"cat", L"dog", L"eel"});
  CSection* w = t.w;
  // The selected entry: the row that takes its place is selected.
  w->Model().Selection().SelectEntry(t.d.Find(L"cat")->GetID(), false);
  w->Tags().Tag(t.d.Find(L"cat"));
  EXPECT_TRUE(w->EntryEdit().EntryDelete(w->Model().Selection().SelectedEntry(), false));  // no user interaction: no question
  EXPECT_EQ(t.Rows(), (std::vector<std::wstring>{L"ant", L"bee", L"dog", L"eel"}));
  EXPECT_EQ(w->Entries().ShownRowCount(), 4);
  ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_EQ(w->Model().Selection().SelectedEntry()->GetLemmaSignL(), L"dog");
  EXPECT_EQ(t.ListSelection(), 2);
  EXPECT_EQ(w->Tags().GetNumTagged(), 0u);
  EXPECT_EQ(tApp()->aSections.at(0).pSelectedEntry, w->Model().Selection().SelectedEntry());
  // The last row: the new last row is selected; the recent list forgets it.
  w->Model().Selection().SelectEntry(t.d.Find(L"eel")->GetID(), false);
  ASSERT_EQ(w->Entries().RecentTexts()[0], wxT("eel"));
  w->EntryEdit().EntryDeleteSelected();
  EXPECT_EQ(t.Rows(), (std::vector<std::wstring>{L"ant", L"bee", L"dog"}));
  EXPECT_EQ(w->Model().Selection().SelectedEntry()->GetLemmaSignL(), L"dog");
  EXPECT_EQ(w->Entries().RecentTexts()[0], wxT("dog"));
  for (int i = 0; i < static_cast<int>(w->Entries().RecentTexts().size()); ++i)
    EXPECT_NE(w->Entries().RecentTexts()[i], wxT("eel"));

  // Deleted by other code: the window drops its row and the selection.
  tcEntry* dog = t.d.Find(L"dog");
  Evt_EntryPreDelete.Trigger(nullptr, dog);
  tDeleteEntry(t.d.doc.get(), dog);
  EXPECT_EQ(t.Rows(), (std::vector<std::wstring>{L"ant", L"bee"}));
  EXPECT_EQ(w->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_EQ(w->Entries().ShownText(1, 0), wxT("bee"));

  // Documents that are not edited entry by entry refuse.
  t.d.doc->SetDocumentType(L"XML");
  w->Model().Selection().SelectEntry(t.d.Find(L"ant")->GetID(), true);
  EXPECT_FALSE(w->EntryEdit().EntryDelete(t.d.Find(L"ant"), true));
  t.d.doc->SetDocumentType(L"");
  EXPECT_EQ(t.d.section->GetNumEntries(), 2);
}

// The side panel's New entry and Delete buttons are Entry > New entry and
// Entry > Delete on their window: on while their commands' rules say so,
// and a click runs the command there. In a document not edited entry by
// entry (an XML document) both are off, and a click deletes nothing.
TEST(SectionCommands, TheSidePanelsButtonsRunTheEntryCommandsOnTheirWindow) {
  tsSampleInMainWindow sample;
  CSection* w = sample.window;
  ASSERT_NE(w, nullptr);
  wxWindow* add = w->FindWindow(SectionId(ID_NEWENTRY));
  wxWindow* del = w->FindWindow(SectionId(ID_DELETEENTRY));
  ASSERT_TRUE(add && del);
  auto click = [w](int id) {
    wxCommandEvent button(wxEVT_BUTTON, SectionId(id));
    w->GetEventHandler()->ProcessEvent(button);
  };
  auto rows = [w] { return w->Model().List().NumRows(); };
  w->Model().Selection().SelectRow(2, true);
  tcEntry* chosen = w->Model().Selection().SelectedEntry();
  ASSERT_NE(chosen, nullptr);
  const uint32_t id = chosen->GetID();
  const int before = rows();
  EXPECT_TRUE(add->IsEnabled());
  EXPECT_TRUE(del->IsEnabled());
  uitest::Screenshot(sample.frame, "section-entry-buttons.png");
  click(ID_DELETEENTRY);
  EXPECT_EQ(before - 1, rows());
  EXPECT_EQ(nullptr, w->GetDocument()->FindNodeInTree(id)) << "the selected entry is deleted";

  w->GetDocument()->SetDocumentType(L"XML");
  w->EntryEdit().ApplyPrivileges();
  w->Model().Selection().SelectRow(1, true);
  ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_FALSE(add->IsEnabled());
  EXPECT_FALSE(del->IsEnabled());
  uitest::Screenshot(sample.frame, "section-entry-buttons-greyed.png");
  click(ID_DELETEENTRY);
  EXPECT_EQ(before - 1, rows()) << "a greyed Delete deleted an entry";
  w->GetDocument()->SetDocumentType(L"");
  w->GetDocument()->SetDirty(false);
}

TEST(SectionCommands, RealTimeFilterCheckInThePreview) {
  DictWindow t({L"ant", L"bee"});
  tcFilterText bee(L"bee");
  t.w->Filters().TickCondition(&bee, true, true);
  t.w->Model().Selection().SelectEntry(t.d.Find(L"bee")->GetID(), false);
  t.w->Refreshes().DoIdleWork();
  EXPECT_EQ(t.w->Preview().GetPreviewPage().find("Filter auto-check condition match"), std::string::npos);
  t.w->Filters().SetRealTimeFilter(true);
  EXPECT_TRUE(t.w->Preview().RebuildPending());
  t.w->Refreshes().DoIdleWork();
  EXPECT_NE(t.w->Preview().GetPreviewPage().find("Filter auto-check condition match"), std::string::npos);
  t.w->Model().Selection().SelectEntry(t.d.Find(L"ant")->GetID(), false);
  t.w->Refreshes().DoIdleWork();
  EXPECT_EQ(t.w->Preview().GetPreviewPage().find("Filter auto-check condition match"), std::string::npos);
}

TEST(SectionCommands, AdministrationBannerWhileTheSwitchIsOn) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  DictWindow t({L"ant"});
  const char* banner = "[Administration features enabled]";
  t.w->Model().Selection().SelectEntry(t.d.Find(L"ant")->GetID(), false);
  t.w->Refreshes().DoIdleWork();
  EXPECT_EQ(t.w->Preview().GetPreviewPage().find(banner), std::string::npos);
  tApp()->Switches().bAdminFeaturesEnabled = true;
  t.w->Filters().SetRealTimeFilter(true);  // any change that rebuilds the page
  t.w->Refreshes().DoIdleWork();
  tApp()->Switches().bAdminFeaturesEnabled = false;
  EXPECT_NE(t.w->Preview().GetPreviewPage().find(banner), std::string::npos);
}

TEST(SectionCommands, SelectionRunsTheParserAnalyzer) {
  // The program's analyzer is the controller's.
  struct tsControllerScope {
    tcController* previous = tController();
    tcController controller;
    tsControllerScope() { tSetController(&controller); }
    ~tsControllerScope() { tSetController(previous); }
  } scope;
  tcController& controller = scope.controller;
  {
    auto loaded = std::make_unique<tcFilterParser>();
    tcFilterParser& analyzer = *loaded;
    DictWindow t({L"ant", L"bee"});
    std::vector<std::wstring> errors, log;
    ASSERT_TRUE(tcParserRulesLoader().LoadRulesFromMultiLineString(L"root=textnode", &analyzer, t.d.doc.get(),
                                                                   errors, log));
    ASSERT_TRUE(analyzer.GetParser()->PrepParseGraph(errors));
    tcEntry* bee = t.d.Find(L"bee");
    tcNode* text = t.d.doc->AllocateTextNodeWithValue(L"buzz");
    bee->AddChildLast(text);
    controller.ParserAnalyzer().Set(std::move(loaded), std::wstring());
    t.w->Model().Selection().SelectEntry(bee->GetID(), false);
    EXPECT_EQ(tParserAnalyzerMatches().count(text), 1u);
    // The preview lists the matches below the selected entry.
    t.w->Refreshes().DoIdleWork();
    EXPECT_NE(t.w->Preview().GetPreviewPage().find("match:(rule=<b><span style=\"color:navy\">textnode</span></b>)"),
              std::string::npos);
    t.w->Model().Selection().SelectEntry(t.d.Find(L"ant")->GetID(), false);
    EXPECT_TRUE(tParserAnalyzerMatches().empty());
    t.w->Model().Selection().SelectEntry(bee->GetID(), false);
    controller.ParserAnalyzer().Set(nullptr, std::wstring());
  }
  // Closing the window empties the table.
  EXPECT_TRUE(tParserAnalyzerMatches().empty());
}

TEST(SectionCommands, BilingualListOnlyWithTwoSections) {
  DictWindow t({L"ant"});
  t.d.doc->GetDictionary()->AddLanguage(L"de");
  t.d.doc->GetDictionary()->AddLanguage(L"fr");
  CSection* w = new CSection(t.frame, 16001, t.d.doc.get(), t.d.doc->GetSection(2));
  EXPECT_FALSE(w->Bilingual().IsShown());
  w->Destroy();
}

TEST(SectionCommands, TabAndButtonImagesFromTheDataFolder) {
  tcTestContext context;
  context.UseDataFolder(tSourceDataFolder());
  {
    DictWindow t({L"ant"});
    wxNotebook* nb = t.w->GetNotebook();
    ASSERT_EQ(nb->GetPageCount(), 7u);
    for (size_t i = 0; i < nb->GetPageCount(); ++i) EXPECT_EQ(nb->GetPageImage(i), static_cast<int>(i));
    for (int id : {SectionId(ID_NEWENTRY), SectionId(ID_DELETEENTRY)}) {
      wxButton* b = dynamic_cast<wxButton*>(t.w->FindWindow(id));
      ASSERT_NE(b, nullptr);
      EXPECT_TRUE(b->GetBitmap().IsOk()) << id;
    }
  }
  // Without the files the tabs and buttons have no images.
  context.UseDataFolder(L"/nonexistent/");
  {
    DictWindow t({L"ant"});
    EXPECT_EQ(t.w->GetNotebook()->GetPageImage(0), -1);
  }
}

// The user opens the sample termbase, tags a range of entries, inverts the
// tags, looks at the tagged entries only and deletes them.
TEST(SectionCommands, SampleTermbaseTagRangeInvertFilterAndDelete) {
  tsSampleInMainWindow sample;
  tcController* controller = sample.controller;
  CSection* w = sample.window;
  ASSERT_NE(w, nullptr);
  tcDocument* doc = w->GetDocument();
  tcLanguage* section = static_cast<tcLanguage*>(w->GetSectionNode());
  const int entries = section->GetNumEntries();
  const int rows = w->Model().List().NumRows();
  ASSERT_GE(rows, 6);

  // Rows 1 to 4: row 1 is tagged, row 4 selected.
  w->Tags().Tag(w->Model().List().RowEntry(1));
  w->Model().Selection().SelectEntry(w->Model().List().RowEntry(4)->GetID(), false);
  ASSERT_EQ(w->Model().Selection().CurrentRow(), 4);
  controller->DoSectionCommand(w, SECTIONCMD_TAG_RANGE);
  std::set<uint32_t> ranged;
  for (int r = 1; r <= 4; ++r) {
    EXPECT_TRUE(w->Tags().IsTagged(w->Model().List().RowEntry(r))) << r;
    ranged.insert(w->Model().List().RowEntry(r)->GetID());
  }
  EXPECT_FALSE(w->Tags().IsTagged(w->Model().List().RowEntry(0)));
  EXPECT_EQ(w->Tags().GetNumTagged(), ranged.size());
  EXPECT_NE(w->Entries().ShownText(2, 0).find(w->Entries().Markers().tagged), std::wstring::npos);

  controller->DoSectionCommand(w, SECTIONCMD_INVERT_TAGS);
  EXPECT_EQ(static_cast<int>(w->Tags().GetNumTagged()), entries - static_cast<int>(ranged.size()));
  for (int r = 0; r < rows; ++r)
    EXPECT_EQ(w->Tags().IsTagged(w->Model().List().RowEntry(r)), ranged.count(w->Model().List().RowEntry(r)->GetID()) == 0) << r;

  // Only the tagged entries are listed; then everything again.
  controller->DoSectionCommand(w, SECTIONCMD_FILTER_TAGGED);
  EXPECT_TRUE(w->Filters().IsFiltered());
  ASSERT_GT(w->Model().List().NumRows(), 0);
  for (int r = 0; r < w->Model().List().NumRows(); ++r) EXPECT_TRUE(w->Tags().IsTagged(w->Model().List().RowEntry(r))) << r;
  EXPECT_EQ(w->Entries().ShownRowCount(), w->Model().List().NumRows());
  w->Filters().UnapplyFilterIfAny();
  EXPECT_FALSE(w->Filters().IsFiltered());
  EXPECT_EQ(w->Model().List().NumRows(), rows);

  // Delete the tagged entries: the ranged ones stay.
  ASSERT_TRUE(tCanDeleteEntries(doc)) << doc->GetDocumentType();
  doc->SetDirty(false);
  // The selected entry goes too: the first remaining row takes its place.
  w->Model().Selection().SelectEntry(w->Model().List().RowEntry(0)->GetID(), false);
  controller->DeleteTaggedEntries(doc, true);
  ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_EQ(w->Model().Selection().SelectedEntry(), w->Model().List().RowEntry(0));
  EXPECT_EQ(w->Model().Selection().CurrentRow(), 0);
  EXPECT_EQ(section->GetNumEntries(), static_cast<int>(ranged.size()));
  EXPECT_EQ(w->Tags().GetNumTagged(), 0u);
  EXPECT_TRUE(doc->IsDirty());
  EXPECT_EQ(w->Entries().ShownRowCount(), w->Model().List().NumRows());
  for (int r = 0; r < w->Model().List().NumRows(); ++r)
    EXPECT_EQ(ranged.count(w->Model().List().RowEntry(r)->GetID()), 1u) << r;
  w->Refreshes().DoIdleWork();
}

}  // namespace
