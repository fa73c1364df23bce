// File > Compare as a terminologist works it: rows chosen with the mouse,
// a range with Shift, and the buttons acting on the rows shown selected.
// The other file is the sample termbase with most of its concepts gone, so
// that most rows are only in the open document.
#include "DailyFixture.h"

#include "compare/ui/DlgCompare.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/HalvorFile.h"

namespace daily {
namespace {

class CompareSelectionTest : public DailyFixture {
 protected:
  static constexpr int kFileCompare = 26010;

  // The sample with all but its last two concepts deleted, saved beside it.
  std::wstring WriteShortCopy() {
    const std::wstring copy = m_dir.wpath() + L"/Short.nomyra";
    tcDocument doc;
    doc.CreateDoc(L"");
    tcHalvorFile io;
    io.AttachDoc(&doc);
    EXPECT_GT(io.OpenDatasource(sample), 0);
    int counter = 0;
    while (io.LoadDictionary(counter) > 0) {
    }
    tcLanguage* sec = doc.GetSection(0);
    while (sec->GetNumEntries() > 2) tDeleteEntry(&doc, sec->GetEntry(0));
    EXPECT_EQ(io.SaveAs(copy), 0);
    io.DetachDoc();
    return copy;
  }
  CDlgCompare* OpenCompare() {
    OpenFile(sample);
    const std::wstring other = WriteShortCopy();
    services->files->answers.push_back(other);
    Menu(kFileCompare);
    auto* dlg = dynamic_cast<CDlgCompare*>(frame->ExportImport().GetCompareDialog());
    if (dlg) uitest::PumpUntil([&] { return dlg->IsShownOnScreen(); }, 5000);
    Settle();
    return dlg;
  }
  // The mouse on a row of the compare list, clicked, with Shift held when asked.
  void ClickCompareRow(CDlgCompare* dlg, long row, bool shift) {
    wxListCtrl* list = dlg->GetList();
    list->EnsureVisible(row);
    Settle();
    wxRect r;
    ASSERT_TRUE(list->GetItemRect(row, r)) << row;
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2)));
    Settle();
    if (shift) sim.KeyDown(WXK_SHIFT);
    sim.MouseClick();
    if (shift) sim.KeyUp(WXK_SHIFT);
    Settle();
  }
  long SelectedRows(CDlgCompare* dlg) { return dlg->GetList()->GetSelectedItemCount(); }
};

// Four rows highlighted with a click and a Shift+click: the title counts
// four, and Delete asks once for the four and deletes exactly those.
TEST_F(CompareSelectionTest, AShiftRangeIsWhatDeleteDeletes) {
  CDlgCompare* dlg = OpenCompare();
  ASSERT_NE(dlg, nullptr);
  tcCompareSession& s = dlg->GetSession();
  ASSERT_NE(s.GetRight(), nullptr);
  ASSERT_GE(s.m_nOnlyLeft, 5);
  long first = -1;
  for (int r = 0; r + 3 < s.GetNumRows() && first < 0; ++r) {
    bool allLeft = true;
    for (int k = 0; k < 4; ++k) allLeft = allLeft && !s.GetRowItem(r + k)->pRight;
    if (allLeft) first = r;
  }
  ASSERT_GE(first, 0) << "no four rows in a row only in the open document";
  std::vector<uint32_t> chosen;
  for (int k = 0; k < 4; ++k) chosen.push_back(s.GetRowItem(first + k)->pLeft->GetID());
  const int before = tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries();

  ClickCompareRow(dlg, first, false);
  ClickCompareRow(dlg, first + 3, true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return SelectedRows(dlg) == 4; }, 5000))
      << "rows shown selected: " << SelectedRows(dlg);
  ASSERT_TRUE(uitest::PumpUntil([&] { return dlg->GetTitle().Contains("Selected: 4"); }, 5000))
      << dlg->GetTitle();
  wxWindow* deleteButton = dlg->FindWindow(CompareId(ID_COMPARE_DELETE));
  ASSERT_NE(deleteButton, nullptr);
  EXPECT_TRUE(deleteButton->IsEnabled());
  uitest::Screenshot(dlg, "daily-compare-shift-range.png");

  services->messages->asked.clear();
  services->messages->answers = {wxYES};
  tApp()->SetNoUserInteraction(false);
  Press(dlg, deleteButton->GetId());
  tApp()->SetNoUserInteraction(true);
  ASSERT_EQ(services->messages->asked.size(), 1u) << Told();
  EXPECT_NE(services->messages->asked[0].text.find(L"Delete 4 entries"), std::wstring::npos) << Told();
  tcDocument* doc = tApp()->GetCurrentDoc();
  EXPECT_EQ(doc->GetSection(0)->GetNumEntries(), before - 4);
  for (uint32_t id : chosen) EXPECT_EQ(doc->FindNodeByID(id), nullptr) << id;
  EXPECT_TRUE(dlg->GetTitle().Contains("Left: " + std::to_string(before - 4) + ",")) << dlg->GetTitle();
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// Add on a row whose entry is already in the open document asks before it
// makes a second copy; No adds nothing.
TEST_F(CompareSelectionTest, AddAsksBeforeDoublingAnEntryAlreadyHere) {
  CDlgCompare* dlg = OpenCompare();
  ASSERT_NE(dlg, nullptr);
  tcCompareSession& s = dlg->GetSession();
  long paired = -1;
  for (int r = 0; r < s.GetNumRows() && paired < 0; ++r)
    if (s.GetRowItem(r)->pLeft && s.GetRowItem(r)->pRight) paired = r;
  ASSERT_GE(paired, 0);
  ClickCompareRow(dlg, paired, false);
  ASSERT_TRUE(uitest::PumpUntil([&] { return s.GetSelection().size() == 1; }, 5000));
  const int before = tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries();
  wxWindow* addButton = dlg->FindWindow(CompareId(ID_COMPARE_ADD));
  ASSERT_NE(addButton, nullptr);
  ASSERT_TRUE(addButton->IsEnabled());

  services->messages->asked.clear();
  services->messages->answers = {wxNO};
  tApp()->SetNoUserInteraction(false);
  Press(dlg, addButton->GetId());
  tApp()->SetNoUserInteraction(true);
  ASSERT_EQ(services->messages->asked.size(), 1u) << Told();
  EXPECT_NE(services->messages->asked[0].text.find(L"already in the open document"), std::wstring::npos) << Told();
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(), before);
  EXPECT_FALSE(dlg->GetTitle().Contains("Added")) << dlg->GetTitle();

  services->messages->answers = {wxYES};
  tApp()->SetNoUserInteraction(false);
  Press(dlg, addButton->GetId());
  tApp()->SetNoUserInteraction(true);
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(), before + 1);
  EXPECT_TRUE(dlg->GetTitle().Contains("Added: 1")) << dlg->GetTitle();
}

}  // namespace
}  // namespace daily
