// The document's configuration as a new user meets it on the sample
// termbase: a three-item list made on the Lists page and bound to an
// attribute, an entity added, a second sort method configured and given to
// a section, the document renamed; saved, opened again and all of it found.
// Then the properties dialog's own cases.
#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <memory>

#include "app/CommandRouting.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/AppContext.h"
#include "common/CommandIds.h"
#include "docconfig/ui/Choosers.h"
#include "docconfig/ui/DlgDTD.h"
#include "docconfig/ui/Entities.h"
#include "docconfig/ui/Lists.h"
#include "docconfig/ui/Masks.h"
#include "docconfig/SortingConfig.h"
#include "docconfig/ui/SortingConfig.h"
#include "common/ui/DialogHelpers.h"
#include "docconfig/ui/RolesPage.h"
#include "docconfig/ui/Structure.h"
#include "docconfig/ui/StructureChildren.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "fendcore/collate/Sort.h"
#include "export/OnlineSettings.h"
#include "frame/ExportImport.h"
#include "frame/ui/DocumentProperties.h"
#include "frame/ui/TermbaseDialogs.h"
#include "frame/ui/DialogLayout.h"
#include "frame/ui/FrameTestFixture.h"
#include "support/UserAtWork.h"
#include "support/WxTestEnvironment.h"

// wxWidgets is started by the environment StructureEditorTest.cpp adds.
namespace {

class DocumentConfigStoryTest : public FrameTestFixture {
 protected:
  void Click(wxWindow* window, int id) {
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(window->FindWindow(id));
    window->GetEventHandler()->ProcessEvent(e);
  }
  void Menu(int id) {
    wxCommandEvent open(wxEVT_MENU, id);
    open.SetEventObject(frame);
    frame->ProcessWindowEvent(open);
  }
  void Answer(const std::wstring& text) { services->messages->textAnswer.reset(new std::wstring(text)); }
  // Picks a row of a sort method chooser and confirms.
  static std::function<void(wxDialog*)> ChooseRow(std::function<int()> row) {
    return [row](wxDialog* d) {
      CDlgSelectSortMethod* chooser = dynamic_cast<CDlgSelectSortMethod*>(d);
      ASSERT_NE(chooser, nullptr);
      const int r = row();
      chooser->GetList()->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
      wxListEvent e(wxEVT_LIST_ITEM_SELECTED, CDlgSelectSortMethod::Id(CDlgSelectSortMethod::ID_LIST));
      e.m_itemIndex = r;
      chooser->OnList(e);
      chooser->EndModal(wxID_OK);
    };
  }
  void ShowPage(CDlgDTD* dlg, wxWindow* page) {
    wxNotebook* book = dlg->GetNotebook();
    for (size_t i = 0; i < book->GetPageCount(); ++i)
      if (book->GetPage(i) == page) book->SetSelection(i);
  }
};

TEST_F(DocumentConfigStoryTest, ListEntitySortMethodAndNameSurviveSaveAndReopen) {
  frame->SetSize(1200, 900);
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tcDTD* dtd = tApp()->GetCurrentDoc()->GetDTD();
  tcElement* entryType = dtd->GetElementByID(4);
  ASSERT_NE(entryType, nullptr);
  const int methodsBefore = tApp()->GetCurrentDoc()->GetNumSortMethods();
  ASSERT_GT(g_pSortRegistry->GetNumSortPlugins(), 0);

  // ---- The structure editor: a list, an attribute bound to it, an entity.
  bool played = false;
  {
  uitest::ModalAnswers editor({
      [&](wxDialog* d) {
        CDlgDTD* dlg = dynamic_cast<CDlgDTD*>(d);
        ASSERT_NE(dlg, nullptr);
        CLists* lists = dlg->GetLists();
        ASSERT_NE(lists, nullptr);

        ASSERT_NE(dlg->GetSpecial(), nullptr);
        ASSERT_NE(dlg->GetEntities(), nullptr);
        EXPECT_EQ(dlg->GetNotebook()->GetSelection(), 0);
        ShowPage(dlg, lists);
        Answer(L"Domains");
        Click(lists, CLists::Id(CLists::ID_LIST_ADD));
        tcAttrList* domains = dtd->FindListByName(L"Domains");
        ASSERT_NE(domains, nullptr);
        EXPECT_EQ(lists->GetSelectedList(), domains);
        Answer(L"botany%nlaw%nmedicine");
        Click(lists, CLists::Id(CLists::ID_ITEM_ADD));
        ASSERT_EQ(domains->GetNumItems(), 3);
        EXPECT_EQ(lists->GetItems()->GetItemCount(), 3);
        EXPECT_EQ(lists->GetItems()->GetItemText(2), L"medicine");
        EXPECT_EQ(lists->GetItemRow(), 0);
        // A label set shows a label per item.
        Answer(L"French");
        Click(lists, CLists::Id(CLists::ID_LABELSET_ADD));
        EXPECT_EQ(lists->GetLabels()->GetItemCount(), 3);
        EXPECT_EQ(lists->GetLabels()->GetItemText(1, 1), L"law");
        // "Copy with IDs".
        Click(lists, CLists::Id(CLists::ID_ITEM_COPY_IDS));
        EXPECT_EQ(services->clipboard->text.substr(0, 7), L"botany\t");
        // An item moves down and back up, the selection with it.
        lists->SelectRow(lists->GetItems(), 0);
        Click(lists, CLists::Id(CLists::ID_ITEM_DOWN));
        EXPECT_EQ(lists->GetItems()->GetItemText(1), L"botany");
        EXPECT_EQ(lists->GetItemRow(), 1);
        Click(lists, CLists::Id(CLists::ID_ITEM_UP));
        EXPECT_EQ(lists->GetItems()->GetItemText(0), L"botany");
        EXPECT_EQ(lists->GetItemRow(), 0);

        // The attribute "Domain" of the entry type, a list attribute of it.
        CStructure* structure = dlg->GetStructure();
        dlg->GetNotebook()->SetSelection(0);
        dlg->SelectElementRow(dtd->GetElementIndex(entryType));
        Answer(L"Domain");
        Click(structure, CStructure::Id(CStructure::ID_ATTR_ADD));
        services->messages->answer = wxYES;
        wxChoice* type = static_cast<wxChoice*>(structure->FindWindow(CStructure::Id(CStructure::ID_ATTR_DATATYPE)));
        type->SetSelection(ATTR_LIST);
        wxCommandEvent pick(wxEVT_CHOICE, CStructure::Id(CStructure::ID_ATTR_DATATYPE));
        pick.SetInt(ATTR_LIST);
        pick.SetEventObject(type);
        structure->GetEventHandler()->ProcessEvent(pick);

        // An entity, named and given its value as typed.
        CEntities* entities = dlg->GetEntities();
        ShowPage(dlg, entities);
        Click(entities, CEntities::Id(CEntities::ID_ADD));
        ASSERT_EQ(entities->GetSelectedRow(), dtd->GetNumEntities() - 1);
        static_cast<wxTextCtrl*>(entities->FindWindow(CEntities::Id(CEntities::ID_NAME)))->SetValue(L"brand");
        static_cast<wxTextCtrl*>(entities->FindWindow(CEntities::Id(CEntities::ID_VALUE)))->SetValue(L"Nomyra & co");
        ASSERT_NE(dtd->GetEntityByName(L"brand"), nullptr);
        EXPECT_EQ(entities->GetList()->GetItemText(entities->GetSelectedRow(), 1), L"Nomyra & co");
        played = true;
        dlg->CallAfter([dlg] { dlg->EndModal(wxID_OK); });
      },
      [&](wxDialog* d) {
        // The list chooser of the data-type change: "Domains".
        CDlgSelectList* chooser = dynamic_cast<CDlgSelectList*>(d);
        ASSERT_NE(chooser, nullptr);
        const tcAttrList* domains = dtd->FindListByName(L"Domains");
        const int row = dtd->GetListIndex(domains) + 1;
        chooser->GetList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxListEvent e(wxEVT_LIST_ITEM_SELECTED, CDlgSelectList::Id(CDlgSelectList::ID_LIST));
        e.m_itemIndex = row;
        chooser->OnListSelected(e);
        chooser->EndModal(wxID_OK);
      },
  });
  Menu(frameid::kDatabaseCustomiseDTD);
  }
  ASSERT_TRUE(played);

  // ---- Sorting: a second method, given to the first section.
  played = false;
  {
  uitest::ModalAnswers sorting({
      [&](wxDialog* d) {
        CDlgConfigureSorting* dlg = dynamic_cast<CDlgConfigureSorting*>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_GE(dlg->GetSize().GetWidth(), 620);
        CSortingConfig* page = dlg->GetPage();
        EXPECT_EQ(page->GetMethods()->GetItemCount(), methodsBefore);
        Answer(L"Second order");
        Click(page, CSortingConfig::Id(CSortingConfig::ID_ADD));
        ASSERT_EQ(tApp()->GetCurrentDoc()->GetNumSortMethods(), methodsBefore + 1);
        EXPECT_EQ(page->GetMethods()->GetItemText(methodsBefore),
                  wxString::Format("(%d) Second order", methodsBefore + 1));
        ASSERT_EQ(page->GetSectionRow(), 0);
        EXPECT_TRUE(page->FindWindow(CSortingConfig::Id(CSortingConfig::ID_SELECT))->IsEnabled());
        Click(page, CSortingConfig::Id(CSortingConfig::ID_SELECT));
        EXPECT_EQ(page->GetSections()->GetItemText(0, 1), wxString::Format("(%d) Second order", methodsBefore + 1));
        played = true;
        dlg->CallAfter([dlg, this] {
          frame->Hide();  // without a window manager it may stay above the dialog
          uitest::Screenshot(dlg, "DocConfigSorting.png", 4000);
          frame->Show();
          dlg->EndModal(wxID_OK);
        });
      },
      // A plug-in that sorts (the first that makes an instance).
      ChooseRow([] {
        for (int i = 0; i < g_pSortRegistry->GetNumSortPlugins(); ++i) {
          std::unique_ptr<tcSort> sort(g_pSortRegistry->CreateSort(g_pSortRegistry->GetSortPlugin(i).guid));
          if (sort) return i;
        }
        return 0;
      }),
      ChooseRow([&] { return methodsBefore; }),
  });
  Menu(frameid::kDatabaseSorting);
  }
  ASSERT_TRUE(played);
  EXPECT_TRUE(tApp()->GetCurrentDoc()->m_bSortMethodsChanged);

  // ---- Properties: a new name.
  played = false;
  {
  uitest::ModalAnswers properties({
      [&](wxDialog* d) {
        CDlgDocumentProperties* dlg = dynamic_cast<CDlgDocumentProperties*>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->GetNotebook()->GetPageCount(), 2u);
        static_cast<wxTextCtrl*>(dlg->FindWindow(CDlgDocumentProperties::Id(CDlgDocumentProperties::ID_NAME)))->SetValue(L"Renamed sample");
        played = true;
        dlg->CallAfter([dlg] { dlg->EndModal(wxID_OK); });
      },
  });
  Menu(frameid::kDatabaseProperties);
  }
  ASSERT_TRUE(played);
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetDictionary()->GetName(), L"Renamed sample");

  // ---- Saved, opened again: all of it is there.
  ASSERT_TRUE(frame->Documents().Save());
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  dtd = tApp()->GetCurrentDoc()->GetDTD();
  tcAttrList* domains = dtd->FindListByName(L"Domains");
  ASSERT_NE(domains, nullptr);
  EXPECT_EQ(domains->GetNumItems(), 3);
  EXPECT_EQ(domains->GetItemText(1), L"law");
  tcAttribute* domain = dtd->GetElementByID(4)->FindAttributeByName(L"Domain");
  ASSERT_NE(domain, nullptr);
  EXPECT_EQ(domain->GetList(), domains);
  ASSERT_NE(dtd->GetEntityByName(L"brand"), nullptr);
  EXPECT_EQ(dtd->GetEntityByName(L"brand")->GetValue(), L"Nomyra & co");
  ASSERT_EQ(tApp()->GetCurrentDoc()->GetNumSortMethods(), methodsBefore + 1);
  ASSERT_NE(tApp()->GetCurrentDoc()->GetSection(0)->GetSectionSortMethod(), nullptr);
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetSectionSortMethod()->GetName(), L"Second order");
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetDictionary()->GetName(), L"Renamed sample");
  tApp()->GetCurrentDoc()->ClearDirty();
}

// The three pages as the user sees them (pictures in build/screenshots; one
// picture a test, since a later picture in the same program may show what
// the screen held before).
class DocumentConfigPagesTest : public DocumentConfigStoryTest {
 protected:
  void SetUp() override {
    DocumentConfigStoryTest::SetUp();
    frame->SetSize(1200, 900);
    frame->Documents().OpenDocument(sample, true, true);
    ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
    dtd = tApp()->GetCurrentDoc()->GetDTD();
    list = dtd->AddAttrList(L"Domains");
    for (const wchar_t* t : {L"botany", L"law", L"medicine"}) list->AddListItem(t);
    tcLabelSet* french = dtd->AddLabelSet(list, L"French");
    for (int i = 0; i < list->GetNumItems(); ++i) french->SetLabel(list->GetItemID(i), L"fr: " + list->GetItemText(i));
    dlg = new CDlgDTD(frame, tApp()->GetCurrentDoc(), wxSize(1066, 800), CDlgDTD::MODE_STRUCTURE, nullptr, nullptr);
    dlg->Show();
    // Without a window manager the main window may stay above the dialog.
    frame->Hide();
  }
  void TearDown() override {
    if (dlg) dlg->Destroy();
    frame->Show();
    if (tApp()->GetCurrentDoc()) tApp()->GetCurrentDoc()->ClearDirty();
    DocumentConfigStoryTest::TearDown();
  }
  tcDTD* dtd = nullptr;
  tcAttrList* list = nullptr;
  CDlgDTD* dlg = nullptr;
};

TEST_F(DocumentConfigPagesTest, Lists) {
  EXPECT_EQ(dlg->GetLists()->GetSelectedList(), dtd->GetList(0));
  EXPECT_EQ(dlg->GetLists()->GetLabelSetRow(), 0);
  ShowPage(dlg, dlg->GetLists());
  dlg->GetLists()->SelectRow(dlg->GetLists()->GetLists(), dtd->GetListIndex(list));
  EXPECT_EQ(dlg->GetLists()->GetLabels()->GetItemText(1), L"fr: law");
  uitest::Screenshot(dlg, "DocConfigLists.png");
}

TEST_F(DocumentConfigPagesTest, SpecialTypes) {
  CSpecial* special = dlg->GetSpecial();
  ShowPage(dlg, special);
  EXPECT_EQ(special->GetRoles()->GetItemCount(), 7);  // a termbase without the lemma-sign role
  EXPECT_GT(special->GetFields()->GetCount(), 0u);
  uitest::Screenshot(dlg, "DocConfigSpecialTypes.png");
}

TEST_F(DocumentConfigPagesTest, Entities) {
  ShowPage(dlg, dlg->GetEntities());
  // One row per entity of the structure: its name, then its text.
  wxListCtrl* rows = dlg->GetEntities()->GetList();
  ASSERT_GT(dtd->GetNumEntities(), 0);
  ASSERT_EQ(rows->GetItemCount(), dtd->GetNumEntities());
  for (int i = 0; i < dtd->GetNumEntities(); ++i) {
    EXPECT_EQ(rows->GetItemText(i, 0), wxString(dtd->GetEntity(i)->GetName())) << i;
    EXPECT_EQ(rows->GetItemText(i, 1), wxString(dtd->GetEntity(i)->GetValue())) << i;
  }
  uitest::Screenshot(dlg, "DocConfigEntities.png");
}

// The sorting dialog's two lists fill their width with their columns and
// run no further: with texts that fit they show no sideways scroll bar
// (their columns of 730 and 900 px did, in a dialog of 620), and a
// description wider than the list still scrolls into sight.
TEST_F(DocumentConfigStoryTest, TheSortingListsFitTheirWidth) {
  frame->SetSize(1024, 768);
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  // A method of the first plug-in that sorts, given to the first language.
  tcDocument* doc = tApp()->GetCurrentDoc();
  for (int i = 0; i < g_pSortRegistry->GetNumSortPlugins() && doc->GetNumSortMethods() == 0; ++i) {
    std::unique_ptr<tcSort> sort(g_pSortRegistry->CreateSort(g_pSortRegistry->GetSortPlugin(i).guid));
    Answer(L"Plant names");
    if (sort) tSortAddMethod(doc, i, frame);
  }
  ASSERT_GT(doc->GetNumSortMethods(), 0);
  ASSERT_TRUE(tSortAssignMethod(doc, 0, 0));
  std::string faults;
  bool played = false;
  {
    uitest::ModalAnswers sorting({[&](wxDialog* d) {
      CDlgConfigureSorting* dlg = dynamic_cast<CDlgConfigureSorting*>(d);
      ASSERT_NE(dlg, nullptr);
      played = true;
      dlg->CallAfter([&, dlg] {
        CSortingConfig* page = dlg->GetPage();
        const std::pair<const char*, wxListCtrl*> lists[] = {{"languages", page->GetSections()},
                                                             {"methods", page->GetMethods()}};
        if (!uitest::PumpUntil([&] { return page->GetMethods()->IsShownOnScreen(); }, 5000))
          faults += "the sorting dialog never showed\n";
        for (const wxSize more : {wxSize(0, 0), wxSize(240, 0)}) {
          dlg->SetSize(dlg->GetSize() + more);
          dlg->Layout();
          uitest::PumpUntil([&] { return uitest::ListPastItsWidth(page->GetMethods()) == 0; }, 2000);
          wxTheApp->ProcessIdle();
          for (const auto& l : lists)
            if (const int past = uitest::ListPastItsWidth(l.second); past != 0)
              faults += std::string("the ") + l.first + " list's columns end " + std::to_string(past) +
                        " px off its " + std::to_string(l.second->GetClientSize().x) + " px, " +
                        std::to_string(more.x) + " px wider\n";
        }
        // A description wider than the list: the list scrolls to it.
        wxListCtrl* methods = page->GetMethods();
        methods->SetItem(0, 2, wxString('w', 400));
        tFitColumnsToClientWidth(methods, {150, 150, 150});
        if (uitest::ListPastItsWidth(methods) <= 0) faults += "a description wider than the list left no scroll\n";
        frame->Hide();  // without a window manager it may stay above the dialog
        uitest::Screenshot(dlg, "DocConfigSortingLists.png");
        frame->Show();
        dlg->EndModal(wxID_CANCEL);
      });
    }});
    Menu(frameid::kDatabaseSorting);
  }
  ASSERT_TRUE(played);
  EXPECT_EQ(faults, "");
  doc->ClearDirty();
}

// On a 1024 x 768 screen the structure editor's lists of allowed
// children, of lists, items, label sets and labels, and of entities fill
// their width with their columns: empty, or with rows that fit, none shows
// a sideways scroll bar (the children's, the labels' and the entities'
// did, their columns wider than the half page they stand in).
TEST_F(DocumentConfigPagesTest, ItsListsFitTheirWidthOnASmallScreen) {
  dlg->SetSize(1000, 740);
  dlg->Layout();
  const std::pair<wxWindow*, std::vector<std::pair<const char*, wxListCtrl*>>> pages[] = {
      {dlg->GetStructure(), {{"allowed children", dlg->GetStructure()->Children().GetChildList()}}},
      {dlg->GetLists(),
       {{"lists", dlg->GetLists()->GetLists()},
        {"items", dlg->GetLists()->GetItems()},
        {"label sets", dlg->GetLists()->GetLabelSets()},
        {"labels", dlg->GetLists()->GetLabels()}}},
      {dlg->GetEntities(), {{"entities", dlg->GetEntities()->GetList()}}},
      {dlg->GetMasks(), {{"style sets", dlg->GetMasks()->GetStyleSets()}, {"masks", dlg->GetMasks()->GetMasks()}}},
  };
  std::string faults;
  for (const auto& page : pages) {
    ShowPage(dlg, page.first);
    uitest::PumpUntil(
        [&] {
          wxTheApp->ProcessIdle();
          for (const auto& l : page.second)
            if (!l.second->IsShownOnScreen() || uitest::ListPastItsWidth(l.second) != 0) return false;
          return true;
        },
        3000);
    for (const auto& l : page.second)
      if (const int past = uitest::ListPastItsWidth(l.second); past != 0)
        faults += std::string("the ") + l.first + " list (" + std::to_string(l.second->GetItemCount()) +
                  " rows): its columns end " + std::to_string(past) + " px off its " +
                  std::to_string(l.second->GetClientSize().x) + " px\n";
  }
  // The masks of a style set without any: an empty list under its heading.
  wxListCtrl* masks = dlg->GetMasks()->GetMasks();
  EXPECT_EQ(masks->GetItemCount(), 0);
  wxListItem heading;
  heading.SetMask(wxLIST_MASK_TEXT);
  masks->GetColumn(0, heading);
  EXPECT_EQ(heading.GetText(), "Masks");
  EXPECT_FALSE(masks->HasFlag(wxLC_NO_HEADER));
  EXPECT_EQ(faults, "");
  uitest::Screenshot(dlg, "DocConfigSmallLists.png");
}

TEST_F(DocumentConfigStoryTest, PropertiesDialogPicture) {
  m_context.UseDataFolder(tSourceDataFolder());  // the buttons' pictures
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  std::unique_ptr<CDlgDocumentProperties> dlg(
      new CDlgDocumentProperties(tApp()->GetCurrentDoc()->GetDictionary(), L"Document properties", frame));
  EXPECT_EQ(dlg->GetNotebook()->GetPageCount(), 2u);
  EXPECT_EQ(static_cast<wxTextCtrl*>(dlg->FindWindow(CDlgDocumentProperties::Id(CDlgDocumentProperties::ID_NAME)))->GetValue(),
            tApp()->GetCurrentDoc()->GetDictionary()->GetName());
  dlg->Show();
  frame->Hide();  // without a window manager it may stay above the dialog
  uitest::Screenshot(dlg.get(), "DocConfigProperties.png");
  frame->Show();
}

TEST_F(DocumentConfigStoryTest, PropertiesDialogCases) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tcDictionary* root = tApp()->GetCurrentDoc()->GetDictionary();
  // The add-languages button asks for its window, in each opening.
  for (int round = 0; round < 2; ++round) {
    CDlgDocumentProperties* dlg = new CDlgDocumentProperties(root, L"Properties", frame);
    wxWindow* add = dlg->GetControlMap().GetControl(L"termbase/add_languages");
    ASSERT_NE(add, nullptr);
    services->windows->requests.clear();
    wxCommandEvent click(wxEVT_BUTTON, add->GetId());
    click.SetEventObject(add);
    add->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(services->windows->requests, std::vector<std::string>{tWindow::TermbaseAddLanguages});
    // A field edited, then Cancel: the document keeps its name.
    static_cast<wxTextCtrl*>(dlg->FindWindow(CDlgDocumentProperties::Id(CDlgDocumentProperties::ID_URL)))->SetValue(L"https://example.org");
    EXPECT_EQ(dlg->GetValues().url, L"https://example.org");
    delete dlg;
  }
  EXPECT_NE(root->GetURL(), L"https://example.org");
  // The button is the command "termbase.add_languages": a run by name, as a
  // script's, asks for the same window; for a user who may not change the
  // structure, or the entries, the button is greyed, the run is refused and
  // the logic under it adds nothing if asked all the same.
  const tsCommand* add = tCommands().Find(std::string("termbase.add_languages"));
  ASSERT_NE(add, nullptr);
  EXPECT_FALSE(tCommandLabel(*add).empty());
  EXPECT_FALSE(tCommandHelp(*add).empty());
  services->windows->requests.clear();
  EXPECT_EQ(tCommands().Run("termbase.add_languages"), teCommandRun::Ran);
  EXPECT_EQ(services->windows->requests, std::vector<std::string>{tWindow::TermbaseAddLanguages});
  for (const int right : {PRIV_STRUCTURE, PRIV_EDITENTRIES}) {
    SCOPED_TRACE(right);
    tcUserAtWork user(tApp()->GetCurrentDoc(), right == PRIV_STRUCTURE ? L"reader" : L"viewer");
    ASSERT_TRUE(user.LoggedOn());
    user.Take(right);
    std::unique_ptr<CDlgDocumentProperties> dlg(new CDlgDocumentProperties(root, L"Properties", frame));
    wxWindow* button = dlg->GetControlMap().GetControl(L"termbase/add_languages");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->IsEnabled());
    services->windows->requests.clear();
    EXPECT_NE(tCommands().Run("termbase.add_languages"), teCommandRun::Ran);
    EXPECT_TRUE(services->windows->requests.empty());
    const int elements = tApp()->GetCurrentDoc()->GetDTD()->GetNumElements();
    services->messages->shown.clear();
    TermbaseAddAdditionalLanguages(tApp()->GetCurrentDoc(), frame);
    EXPECT_EQ(tApp()->GetCurrentDoc()->GetDTD()->GetNumElements(), elements);
    ASSERT_EQ(services->messages->shown.size(), 1u) << "the user was not told why";
  }

  // A change on the advanced page marks the document dirty at once.
  tApp()->GetCurrentDoc()->GetProperties()->AddProperty(tTYPE_STRING, L"/Story", L"Motto", L"", L"A text of the story");
  tApp()->GetCurrentDoc()->ClearDirty();
  CDlgDocumentProperties* dlg = new CDlgDocumentProperties(root, L"Properties", frame);
  ASSERT_NE(dlg->GetAdvanced(), nullptr);
  const int index = tApp()->GetCurrentDoc()->GetProperties()->FindPropertyIndex(L"/Story", L"Motto");
  int row = 0;
  while (row < dlg->GetAdvanced()->GetRowCount() && dlg->GetAdvanced()->GetEntryIndex(row) != index) ++row;
  ASSERT_LT(row, dlg->GetAdvanced()->GetRowCount());
  dlg->GetAdvanced()->ApplyRowValue(row, L"changed");
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  dlg->Destroy();

  // A publishing password typed on the advanced page is kept in the
  // credential store, not in the document: the saved document does not
  // carry it, and publishing still finds it after the document is opened
  // again.
  {
    testsupport::TempDir config;
    testsupport::ScopedEnv home("XDG_CONFIG_HOME", config.path());
    const std::wstring password = L"Zq7!secret-pw;}={\"'";
    tcProperties* props = tApp()->GetCurrentDoc()->GetProperties();
    props->SetInt(L"OnlinePublishing", L"NumProfiles", 1);
    tcOnlineExportController::InitDocumentProperties(props, tApp()->GetCurrentDoc());
    dlg = new CDlgDocumentProperties(root, L"Properties", frame);
    const int at = props->FindPropertyIndex(L"OnlinePublishing/1", L"PublishURLPassword");
    ASSERT_GE(at, 0);
    row = 0;
    while (row < dlg->GetAdvanced()->GetRowCount() && dlg->GetAdvanced()->GetEntryIndex(row) != at) ++row;
    ASSERT_LT(row, dlg->GetAdvanced()->GetRowCount());
    dlg->GetAdvanced()->ApplyRowValue(row, password);
    dlg->Destroy();
    EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
    for (uint32_t i = 0; i < props->GetNumProperties(); ++i)
      EXPECT_EQ(props->GetPropertyValue(i).find(L"Zq7!"), std::wstring::npos) << props->GetPropertyVar(i).GetName();
    ASSERT_TRUE(frame->Documents().Save());
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    frame->Documents().OpenDocument(sample, true, true);
    ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
    root = tApp()->GetCurrentDoc()->GetDictionary();
    props = tApp()->GetCurrentDoc()->GetProperties();
    EXPECT_EQ(props->GetValue(L"OnlinePublishing/1", L"PublishURLPassword", L""), L"");
    EXPECT_EQ(testsupport::ReadFile(tToUTF8(sample)).find("Zq7!secret-pw"), std::string::npos);
    EXPECT_EQ(tGetOnlineProfilePassword(props, sample, 1), password);
  }

  // A generic XML document: the advanced page only.
  tApp()->GetCurrentDoc()->SetDocumentType(L"XML");
  dlg = new CDlgDocumentProperties(root, L"Properties", frame);
  EXPECT_EQ(dlg->GetNotebook()->GetPageCount(), 1u);
  EXPECT_EQ(dlg->FindWindow(CDlgDocumentProperties::Id(CDlgDocumentProperties::ID_NAME)), nullptr);
  dlg->Destroy();
  tApp()->GetCurrentDoc()->ClearDirty();
}

}  // namespace
