// The structure editor's controls that change the document as they are
// used (the output order's Visible box, the masks' ticks, the entities'
// name and value fields, the special types' ticks, a list item's
// double-click, the element types' buttons) follow the right to change the
// structure and styles: the sample termbase in a SQLite database, bob in
// the main window, his rights taken by anna, an administrator in a session
// of her own, before he opens it (a read-only user). Each control is
// greyed for him, and a change that reaches its handler anyway (around the
// greyed control) leaves what the document stores as it was and tells him
// the rights sentence. Given the right back, as the users page tells it,
// every control is enabled at once and its change is made.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

#include "common/Privileges.h"
#include "docconfig/ui/DlgDTD.h"
#include "docconfig/StoredSettingsText.h"
#include "docconfig/FieldRoles.h"
#include "docconfig/ui/Entities.h"
#include "docconfig/ui/Lists.h"
#include "docconfig/ui/RolesPage.h"
#include "docconfig/ui/Masks.h"
#include "docconfig/ui/OutputOrder.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Styles.h"
#include "frame/ui/FrameTestFixture.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/WxTestEnvironment.h"

// wxWidgets is started by the environment StructureEditorTest.cpp adds.
namespace {

const int kEveryRight[] = {PRIV_STRUCTURE, PRIV_USERMANAGEMENT, PRIV_ADDENTRIES,
                           PRIV_EDITENTRIES, PRIV_DELETEENTRIES, PRIV_EXPORT};

class SettingsPagesRights : public FrameTestFixture {
 protected:
  // What the document stores beside its entries: of its style sets the
  // current one's (the pages show that set first), the entry's output order.
  static std::wstring Stored(tcDocument* doc) {
    return tStoredSettingsText(doc, doc->GetStyleSet(doc->GetCurrentStyleSet()), doc->GetDTD()->GetElementByID(4));
  }
};

TEST_F(SettingsPagesRights, EditingControlsFollowTheStructureRight) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/pages.sqlite";
  WriteSampleDatabase(ds);
  ASSERT_FALSE(HasFatalFailure());
  // The masks' list and an entity to edit, saved by anna with bob's rights
  // taken.
  {
    tcDocument doc;
    tcODBC io;
    ASSERT_TRUE(dbtest::OpenSession(io, doc, ds, L"anna", L"secret"));
    tcAttrList* list = doc.GetDTD()->AddAttrList(L"Register");
    list->AddListItem(L"formal");
    list->AddListItem(L"slang");
    for (int i = 0; i < doc.GetNumStyleSets(); ++i)
      doc.GetStyleSet(i)->GetMasks().push_back(new tcMask(static_cast<int32_t>(list->GetID()), false));
    doc.GetDTD()->AddEntity(L"co", L"company");
    doc.m_cStructureChanged = 1;
    doc.m_cStylesChanged = 1;
    tcUser* bob = doc.GetUserManager()->FindUserByName(L"bob");
    ASSERT_NE(bob, nullptr);
    for (int p : kEveryRight) bob->RemovePrivilege(p);
    doc.m_cUsersChanged = 1;
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, io.Save(saved));
    io.DetachDoc();
  }
  ASSERT_TRUE(OpenDatabaseWindow(frame, ds, L"bob:pw"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  ASSERT_FALSE(tCanEditDTD(doc));
  ASSERT_FALSE(tCanEditEntries(doc)) << "bob is a read-only user";
  const int row = doc->GetDTD()->GetNumEntities() - 1;
  ASSERT_EQ(doc->GetDTD()->GetEntity(row)->GetName(), L"co");
  ASSERT_EQ(doc->GetStyleSet(doc->GetCurrentStyleSet())->GetMasks().size(), 1u);

  {
    // The structure editor, made as its menu command makes it, on the
    // output order page.
    CDlgDTD dialog(frame, doc, wxSize(900, 600), CDlgDTD::MODE_STRUCTURE, nullptr, nullptr);
    COutputOrder* order = dialog.GetOutputOrder();
    CMasks* masks = dialog.GetMasks();
    CEntities* entities = dialog.GetEntities();
    ASSERT_TRUE(order && masks && entities);
    dialog.Show();
    for (size_t i = 0; i < dialog.GetNotebook()->GetPageCount(); ++i)
      if (dialog.GetNotebook()->GetPage(i) == order) dialog.GetNotebook()->SetSelection(i);
    dialog.SelectElementRow(doc->GetDTD()->GetElementIndex(doc->GetDTD()->GetElementByID(4)));
    ASSERT_TRUE(uitest::PumpUntil([&] { return order->GetCurrentItem() == 0; }, 5000)) << "the entry's first item";
    ASSERT_TRUE(uitest::PumpUntil([&] { return masks->GetCurrentMask() == 0; }, 5000)) << "the mask";
    ASSERT_GE(masks->GetItems()->GetCount(), 2u);
    entities->GetList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ASSERT_TRUE(uitest::PumpUntil([&] { return entities->GetSelectedRow() == row; }, 5000)) << "the entity";
    // Photographed with the main window hidden, which stood above it.
    frame->Hide();
    uitest::Screenshot(&dialog, "output_order_read_only_user.png");
    frame->Show();

    CSpecial* special = dialog.GetSpecial();
    CLists* lists = dialog.GetLists();
    ASSERT_TRUE(special && lists);
    ASSERT_GT(special->GetFields()->GetCount(), 0u);
    const int listRow = doc->GetDTD()->GetNumLists() - 1;
    ASSERT_EQ(doc->GetDTD()->GetAttrList(listRow)->GetName(), L"Register");
    lists->GetLists()->SetItemState(listRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ASSERT_TRUE(uitest::PumpUntil([&] { return lists->GetListRow() == listRow; }, 5000)) << "the list";
    wxWindow* add = dialog.FindWindow(CDlgDTD::Id(CDlgDTD::ID_ELEMENT_ADD));
    wxWindow* sort = dialog.FindWindow(CDlgDTD::Id(CDlgDTD::ID_ELEMENTS_SORT));
    ASSERT_TRUE(add && sort);
    wxTextCtrl* name = dynamic_cast<wxTextCtrl*>(entities->FindWindow(CEntities::Id(CEntities::ID_NAME)));
    wxTextCtrl* value = dynamic_cast<wxTextCtrl*>(entities->FindWindow(CEntities::Id(CEntities::ID_VALUE)));
    ASSERT_TRUE(name && value);
    // Each control, and its change as the user makes it (or as it reaches
    // the handler around a greyed control).
    const struct {
      const char* what;
      wxWindow* control;
      std::function<void()> change;
    } controls[] = {
        {"the output order's Visible box", order->GetVisible(),
         [order] {
           wxCheckBox* box = order->GetVisible();
           box->SetValue(!box->GetValue());
           wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
           e.SetEventObject(box);
           e.SetInt(box->GetValue());
           box->GetEventHandler()->ProcessEvent(e);
         }},
        {"a mask's tick", masks->GetItems(),
         [masks] {
           wxCheckListBox* ticks = masks->GetItems();
           ticks->Check(1, !ticks->IsChecked(1));
           wxCommandEvent e(wxEVT_CHECKLISTBOX, ticks->GetId());
           e.SetEventObject(ticks);
           e.SetInt(1);
           ticks->GetEventHandler()->ProcessEvent(e);
         }},
        {"the entity's name", name, [name] { name->SetValue(name->GetValue() + "x"); }},
        {"the entity's value", value, [value] { value->SetValue(value->GetValue() + "y"); }},
        {"a special type's tick", special->GetFields(),
         [special] {
           wxCheckListBox* ticks = special->GetFields();
           ticks->Check(0, !ticks->IsChecked(0));
           wxCommandEvent e(wxEVT_CHECKLISTBOX, ticks->GetId());
           e.SetEventObject(ticks);
           e.SetInt(0);
           ticks->GetEventHandler()->ProcessEvent(e);
         }},
        {"a list item's double-click", nullptr,
         [this, lists] {
           services->messages->textAnswer.reset(new std::wstring(L"casual"));
           wxListEvent e(wxEVT_LIST_ITEM_ACTIVATED, lists->GetItems()->GetId());
           e.SetEventObject(lists->GetItems());
           e.m_itemIndex = 1;
           lists->GetItems()->GetEventHandler()->ProcessEvent(e);
         }},
        {"the element types' Add", add,
         [this, add] {
           services->messages->textAnswer.reset(new std::wstring(L"Gloss"));
           wxCommandEvent e(wxEVT_BUTTON, add->GetId());
           e.SetEventObject(add);
           add->GetEventHandler()->ProcessEvent(e);
         }},
        {"the element types' Sort", sort, nullptr},
    };
    const std::wstring refusal = tPrivilegeRefusalText(PRIV_STRUCTURE);
    for (bool may : {false, true}) {
      if (may) {
        // Given back and stored (a grant counts once the users table holds
        // it, as a read of the users brings it), told as the users page
        // tells it.
        tcUser* bob = doc->GetUserManager()->GetCurrentUser();
        ASSERT_NE(bob, nullptr);
        bob->SetPrivilege(PRIV_STRUCTURE);
        bob->SetStoredRights(*bob);
        Evt_PrivilegesChanged.Trigger(bob, doc);
        ASSERT_TRUE(tCanEditDTD(doc));
      }
      for (const auto& c : controls) {
        SCOPED_TRACE(std::string(c.what) + (may ? ", with the right" : ", without the right"));
        if (c.control) EXPECT_EQ(c.control->IsEnabled(), may);
        if (!c.change) continue;
        services->messages->shown.clear();
        const std::wstring before = Stored(doc);
        c.change();
        if (may) {
          EXPECT_NE(Stored(doc), before) << "the change was not made";
          EXPECT_TRUE(services->messages->shown.empty());
        } else {
          EXPECT_EQ(Stored(doc), before) << "changed without the right";
          ASSERT_EQ(services->messages->shown.size(), 1u);
          EXPECT_EQ(services->messages->shown[0].text, refusal);
        }
      }
  }
  // Refused, the controls show what is stored.
  EXPECT_EQ(name->GetValue(), "cox");
  EXPECT_EQ(value->GetValue(), "companyy");
  dialog.Hide();
  entities->FlushNotice();
  }
  doc->ClearDirty();
  services->messages->answer = wxNO;
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

}  // namespace
