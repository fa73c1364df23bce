// The windows a terminologist meets every day, laid out as the user sees
// them at their first size and at the smallest size they allow: the find
// and replace dialog, the TBX import options and the lists page (F2) of a
// concept with several lists. No control is cut off, none lies on another
// and every label shows its whole text.
#include <wx/checklst.h>
#include <wx/notebook.h>

#include "DialogLayout.h"
#include "fendcore/app/AppContext.h"
#include "daily/DailyFixture.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "import/TBXImporter.h"
#include "import/ui/DlgImportProperties.h"
#include "common/PreferenceStore.h"
#include "editing/ui/AttrPanes.h"
#include "fendcore/dtd/DTD.h"

namespace daily {
namespace {

class DialogLayoutStoryTest : public DailyFixture {
 protected:
  // The dialog's faults and picture at its first size, then at its
  // smallest (its minimum size, or its best size when it has none).
  void CheckBothSizes(wxWindow* dialog, const std::string& name) {
    // The main window hidden: no window manager stacks the dialog above it.
    frame->Hide();
    dialog->Show();
    dialog->Layout();
    Settle();
    EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(dialog)), "") << name << " at its first size";
    uitest::Screenshot(dialog, (name + ".png").c_str(), 500);
    const wxSize smallest = dialog->GetMinSize().IsFullySpecified() ? dialog->GetMinSize() : dialog->GetBestSize();
    dialog->SetSize(smallest);
    dialog->Layout();
    Settle();
    EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(dialog)), "") << name << " at its smallest size";
    uitest::Screenshot(dialog, (name + "-smallest.png").c_str(), 500);
    dialog->Hide();
    frame->Show();
    Settle();
  }
};

TEST_F(DialogLayoutStoryTest, FindAndReplace) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  frame->ToolWindows().OpenFindDialog(1);
  CDlgSearchAndReplace* dialog = dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->IsReplaceMode());
  CheckBothSizes(dialog, "find-replace");
  // The find-mode dialog has fewer rows.
  dialog->Close();
  Settle();
  frame->ToolWindows().OpenFindDialog(0);
  dialog = dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
  ASSERT_NE(dialog, nullptr);
  CheckBothSizes(dialog, "find");
  dialog->Close();
  Settle();
  EXPECT_EQ(Told(), "");
}

TEST_F(DialogLayoutStoryTest, TBXImportOptions) {
  // The options and note the TBX import asks with.
  CDlgImportProperties dialog(frame, tPreferenceStore(), L"TBX Import Options", L"/Importers/TBX",
                              tTBXOptionsNote(false));
  ASSERT_GE(dialog.GetRows().size(), 4u) << "the TBX options are not registered";
  CheckBothSizes(&dialog, "tbx-import-options");
}

// The lists page (F2) of a concept with list fields in each language: a
// column per field, each headed by its caption (cut short with "..." when
// the column is narrower, whole in its tip), the columns side by side and
// none on another, also scrolled to the last.
TEST_F(DialogLayoutStoryTest, ListsPageHeaders) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  tcDTD* dtd = tApp()->GetCurrentDoc()->GetDTD();
  tcAttrList* subjects = dtd->AddAttrList(L"Subject fields");
  for (const wchar_t* item : {L"mechanical engineering", L"hydraulics", L"electrical engineering"})
    subjects->AddListItem(item);
  tcAttrList* status = dtd->AddAttrList(L"Administrative status");
  for (const wchar_t* item : {L"preferred term", L"admitted term", L"deprecated term"}) status->AddListItem(item);
  for (const wchar_t* language : {L"en", L"de", L"zh"}) {
    tcElement* e = dtd->FindElementByName(language);
    ASSERT_NE(e, nullptr) << tToUTF8(language);
    e->AddAttribute(L"subjectField", ATTR_LISTN)->SetList(subjects);
    e->AddAttribute(L"administrativeStatus", ATTR_LISTN)->SetList(status);
  }
  Window()->Model().Selection().SelectEntry(Window()->Model().List().RowEntry(0)->GetID(), true);
  Settle();
  wxCommandEvent f2(wxEVT_MENU, tCommands().Find("section.page.2")->id);
  f2.SetEventObject(Window());
  Window()->ProcessWindowEvent(f2);
  Settle();
  CAttributes2* lists = tShownListPane(Window());
  ASSERT_NE(lists, nullptr);
  const std::vector<tsAttrCheckList>& columns = lists->GetColumns();
  ASSERT_EQ(columns.size(), 6u);
  wxWindow* strip = columns[0].pCaption->GetParent();
  for (size_t i = 0; i < columns.size(); ++i) {
    const wxString caption = columns[i].pCaption->GetLabel();
    SCOPED_TRACE(caption.utf8_string());
    EXPECT_EQ(columns[i].pCaption->GetToolTipText(), caption);
    EXPECT_EQ(columns[i].pCaption->GetSize().x, lists->GetColumnWidth());
    EXPECT_EQ(columns[i].pList->GetCount(), 3u);
    if (i > 0) EXPECT_EQ(columns[i].pCaption->GetPosition().x, columns[i - 1].pCaption->GetRect().GetRight() + 1);
  }
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(strip)), "");
  uitest::Screenshot(frame, "f2-lists.png", 500);
  // Scrolled to the last column: it is in view, whole.
  lists->ScrollToColumn(5);
  Settle();
  const wxRect last = columns[5].pCaption->GetScreenRect();
  const wxRect pane = lists->GetScreenRect();
  EXPECT_GE(last.x, pane.x);
  EXPECT_LE(last.GetRight(), pane.GetRight());
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(strip)), "");
  uitest::Screenshot(frame, "f2-lists-scrolled.png", 500);
}

}  // namespace
}  // namespace daily
