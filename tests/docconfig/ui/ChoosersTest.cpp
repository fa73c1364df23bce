// The sort-method and list choosers: rows, preselection and answers.
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "docconfig/ui/Choosers.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/collate/Sort.h"
#include "support/WxTestEnvironment.h"

namespace {

class ChoosersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
    doc.CreateEmptyPlovDTD();
  }
  void Select(wxListCtrl* list, int row) {
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxListEvent e(wxEVT_LIST_ITEM_SELECTED, list->GetId());
    e.m_itemIndex = row;
    list->GetEventHandler()->ProcessEvent(e);
  }
  // The list chooser, or the sort-method chooser with the help given; list
  // becomes its list.
  std::unique_ptr<wxDialog> OpenChooser(bool lists, wxListCtrl*& list, const wchar_t* help) {
    if (lists) {
      auto* d = new CDlgSelectList(&doc, nullptr);
      list = d->GetList();
      return std::unique_ptr<wxDialog>(d);
    }
    auto* d = new CDlgSelectSortMethod(&doc, nullptr, CDlgSelectSortMethod::MODE_METHODS, -1, help);
    list = d->GetList();
    return std::unique_ptr<wxDialog>(d);
  }
  tcDocument doc;
};

TEST_F(ChoosersTest, SortMethodRowsAndPreselection) {
  // No methods: an empty list and no choice.
  {
    CDlgSelectSortMethod none(&doc, nullptr, CDlgSelectSortMethod::MODE_METHODS, -1, nullptr);
    EXPECT_EQ(none.GetList()->GetItemCount(), 0);
    EXPECT_EQ(none.GetChosen(), -1);
  }
  for (const wchar_t* name : {L"First", L"Second"}) {
    tcSortMethod* method = new tcSortMethod;
    method->SetName(name);
    doc.AddSortMethod(method);
  }
  // The same -1 that gave no choice on an empty list now preselects row 0.
  CDlgSelectSortMethod two(&doc, nullptr, CDlgSelectSortMethod::MODE_METHODS, -1, L"help");
  ASSERT_EQ(two.GetList()->GetItemCount(), 2);
  EXPECT_EQ(two.GetList()->GetItemText(1), L"(2) Second");
  EXPECT_EQ(two.GetList()->GetItemText(1, 1), L"");  // no plug-in registered for it
  EXPECT_EQ(two.GetChosen(), 0);                     // below 0 counts as 0
  Select(two.GetList(), 1);
  EXPECT_EQ(two.GetChosen(), 1);
  // With two methods the last row is 1, so 5 is out of range and gives no choice instead of being
  // clamped.
  CDlgSelectSortMethod beyond(&doc, nullptr, CDlgSelectSortMethod::MODE_METHODS, 5, nullptr);
  EXPECT_EQ(beyond.GetChosen(), -1);
}

TEST_F(ChoosersTest, ListChooserOffersANewListFirst) {
  {
    CDlgSelectList empty(&doc, nullptr);
    ASSERT_EQ(empty.GetList()->GetItemCount(), 1);
    EXPECT_EQ(empty.GetList()->GetItemText(0), g_LocEngine.FindTranslation("SELECTLIST_CREATE_NEW"));
    // 0 stands for the new-list row, and is the answer before any selection.
    EXPECT_EQ(empty.GetListID(), 0u);
  }
  tcAttrList* first = doc.GetDTD()->AddAttrList(L"Colours", 40);
  doc.GetDTD()->AddAttrList(L"Sizes");
  CDlgSelectList chooser(&doc, nullptr);
  // The new-list row plus two lists: list index 0, "Colours", sits at row 1.
  ASSERT_EQ(chooser.GetList()->GetItemCount(), 3);
  EXPECT_EQ(chooser.GetList()->GetItemText(1), L"Colours");
  Select(chooser.GetList(), 1);
  EXPECT_EQ(chooser.GetListID(), first->GetID());
  // Deselecting keeps the answer.
  chooser.GetList()->SetItemState(1, 0, wxLIST_STATE_SELECTED);
  EXPECT_EQ(chooser.GetListID(), first->GetID());
  // Unlike deselecting, picking row 0 replaces the earlier list's ID.
  Select(chooser.GetList(), 0);
  EXPECT_EQ(chooser.GetListID(), 0u);
}

// The help above the list is a label set off from its box's edges: the
// first focus goes to the list, and nothing of the help can take the focus
// (and with it a caret).
TEST_F(ChoosersTest, TheFirstFocusGoesToTheListAndTheHelpStandsOffItsEdges) {
  for (const bool lists : {false, true}) {
    SCOPED_TRACE(lists ? "list chooser" : "sort-method chooser");
    wxListCtrl* list = nullptr;
    std::unique_ptr<wxDialog> dialog = OpenChooser(lists, list, L"Choose one.");
    dialog->Show();
    EXPECT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == list; }, 5000))
        << "the focus is on " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"nothing");
    wxStaticText* help = nullptr;
    std::function<void(wxWindow*)> look = [&](wxWindow* w) {
      for (wxWindow* c : w->GetChildren()) {
        EXPECT_EQ(nullptr, dynamic_cast<wxTextCtrl*>(c)) << "a text box that takes a caret";
        if (auto* t = dynamic_cast<wxStaticText*>(c); t && !help) help = t;
        look(c);
      }
    };
    look(dialog.get());
    ASSERT_NE(nullptr, help);
    EXPECT_NE(help->GetParent(), dialog.get()) << "the help stands on a box of its own";
    EXPECT_FALSE(help->GetParent()->AcceptsFocusFromKeyboard());
    EXPECT_GE(help->GetPosition().x, dialog->FromDIP(4)) << "flush with the box's left edge";
    EXPECT_GE(help->GetPosition().y, dialog->FromDIP(4)) << "flush with the box's top edge";
    dialog->Hide();
  }
}

// Methods and lists named at length, as a terminologist names them, read
// whole in the chooser where the screen has the room: at its fixed width
// the three methods read the same "(1) Dictionary order of the..." and
// could not be told apart. The chooser stays on the screen.
TEST_F(ChoosersTest, RowsNamedAtLengthShowWhole) {
  const wchar_t* methods[] = {L"Dictionary order of the printed edition, Welsh digraphs",
                              L"Dictionary order of the printed edition, the system's",
                              L"Dictionary order of the printed edition, a script's"};
  for (const wchar_t* name : methods) {
    tcSortMethod* method = new tcSortMethod;
    method->SetName(name);
    doc.AddSortMethod(method);
  }
  doc.GetDTD()->AddAttrList(L"Grammatical gender (noun classes of the Bantu languages)");
  const wxRect screen = wxDisplay(0u).GetClientArea();
  for (const bool lists : {false, true}) {
    SCOPED_TRACE(lists ? "list chooser" : "sort-method chooser");
    wxListCtrl* list = nullptr;
    std::unique_ptr<wxDialog> dialog = OpenChooser(lists, list, nullptr);
    dialog->Show();
    ASSERT_TRUE(uitest::PumpUntil([&] { return dialog->IsShownOnScreen() && list->GetClientSize().x > 100; }, 5000));
    uitest::RunPosted();
    EXPECT_LE(dialog->GetSize().x, screen.width) << "wider than the screen";
    // Each row's name (the first column) in its column, and the columns
    // within the list.
    for (int row = 0; row < list->GetItemCount(); ++row)
      EXPECT_LE(list->GetTextExtent(list->GetItemText(row)).x + 8, list->GetColumnWidth(0))
          << "cut: " << list->GetItemText(row).utf8_string();
    int total = 0;
    for (int c = 0; c < list->GetColumnCount(); ++c) total += list->GetColumnWidth(c);
    EXPECT_LE(total, list->GetClientSize().x) << "the columns run past the list";
    uitest::Screenshot(dialog.get(), lists ? "list-chooser-long-names.png" : "sort-method-chooser-long-names.png", 300);
    dialog->Hide();
  }
}

}  // namespace
