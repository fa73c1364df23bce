// Quick search in a translation memory: the list holds the units in their
// file order, and typing in the quick-search box selects the first unit that
// starts with the text, else the first that holds it, in either language.
#include "daily/DailyFixture.h"

namespace daily {
namespace {

class TMXSearchStoryTest : public DailyFixture {};

TEST_F(TMXSearchStoryTest, QuickSearchFindsUnitsOfATranslationMemory) {
  OpenFile(Write("memory.tmx", MemoryTMX()));
  CSection* w = Window();
  ASSERT_NE(w, nullptr);
  ASSERT_GE(List()->GetItemCount(), 4) << Joined(Column(0));
  struct Case {
    const char* typed;
    const wchar_t* rowHolds;  // in any cell of the selected row
  };
  const Case cases[] = {
      {"check the", L"pressure gauge"},         // start of a source segment
      {"PRESSURE", L"pressure gauge"},          // inside, case ignored
      {"Dichtung", L"seal of the pump"},        // the target language
      {"100%", L"Fill the tank"},               // a "%" as typed
      {"Close the lid", L"Fill the tank"},      // the second line of a segment
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    w->GetQuickSearch()->SetValue("");
    w->GetQuickSearch()->SetValue(wxString::FromUTF8(c.typed));
    Settle();
    const long row = SelectedRow();
    ASSERT_GE(row, 0) << "nothing selected";
    std::wstring cells;
    for (int k = 0; k < List()->GetColumnCount(); ++k) cells += List()->CellText(row, k).ToStdWstring() + L" | ";
    EXPECT_NE(cells.find(c.rowHolds), std::wstring::npos) << tToUTF8(cells);
  }
  // Nothing that matches: the selection stays.
  const long before = SelectedRow();
  w->GetQuickSearch()->SetValue("no such words");
  Settle();
  EXPECT_EQ(SelectedRow(), before);
  uitest::Screenshot(frame, "tmx-quick-search.png", 300);
  EXPECT_EQ(Told(), "");
}

}  // namespace
}  // namespace daily
