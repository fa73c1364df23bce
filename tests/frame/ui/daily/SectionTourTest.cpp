// A user's tour of a section window, by the mouse and the keyboard: a row
// clicked shows its entry in the tree, the panes and the preview; typing
// into the quick search selects the row it names; a filter from the F5
// pane lists its entries and goes again; a search typed on the F3 page
// finds its entries. The same on a termbase of twenty thousand concepts,
// where the arrow keys walk the list. Screenshots of each step go to the
// build folder's "screenshots".
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "DailyFixture.h"
#include "common/CommandRegistry.h"
#include "section/ui/FilterPane.h"
#include "section/ui/SearchPane.h"

namespace daily {
namespace {

class SectionTourTest : public TourFixture {
 protected:
  // The entry the list's selected row shows.
  tcEntry* ShownEntry() { return Window()->Model().List().RowEntry(static_cast<int>(SelectedRow())); }
  std::string Page() { return Window()->Preview().GetPreviewPage(); }
  int NotebookPage() { return Window()->GetNotebook()->GetSelection(); }
  // Clicks the window's control and types text into it.
  void TypeInto(wxWindow* control, const char* text) {
    ASSERT_NE(control, nullptr);
    ClickAt(control, wxPoint(10, control->GetClientSize().y / 2));
    Type(text);
  }
};

TEST_F(SectionTourTest, TheSampleTermbaseFollowsClicksTypingAFilterAndASearch) {
  OpenFile(sample);
  ASSERT_NE(Window(), nullptr);
  ASSERT_GT(List()->GetItemCount(), 5);

  // A click on a row: the entry is selected, and the tree, the preview and
  // the recent entries show it.
  const long row = 3;
  ClickRow(row);
  tcEntry* clicked = Window()->Model().List().RowEntry(static_cast<int>(row));
  ASSERT_NE(clicked, nullptr);
  EXPECT_EQ(Window()->Model().Selection().SelectedEntry(), clicked);
  const std::wstring term = Window()->Model().Selection().SelectedEntryTerm();
  ASSERT_FALSE(term.empty());
  EXPECT_NE(Joined(TreeLabels()).find(tToUTF8(term)), std::string::npos) << Joined(TreeLabels());
  EXPECT_NE(Page().find(tToUTF8(term)), std::string::npos) << "the preview shows the clicked entry";
  ASSERT_FALSE(Window()->Entries().RecentTexts().empty());
  EXPECT_EQ(Window()->Entries().RecentTexts().front(), term);
  uitest::Screenshot(frame, "tour-sample-row.png");

  // Typing into the quick search selects the row the text names.
  const std::wstring other = List()->CellText(1, 0).ToStdWstring();
  TypeInto(tShownQuickSearch(Window()), tToUTF8(other).c_str());
  ASSERT_TRUE(uitest::PumpUntil([&] { return SelectedRow() == 1; }, 5000)) << "typed: " << tToUTF8(other);
  Settle();
  EXPECT_EQ(Window()->Model().Selection().SelectedEntry(), Window()->Model().List().RowEntry(1));
  EXPECT_EQ(ShownEntry(), Window()->Model().Selection().SelectedEntry());

  // F5, then the pane's quick filter of the selected entry: the list shows
  // that entry alone; unapplied, every row comes back with the entry
  // still selected.
  const int rows = List()->GetItemCount();
  tcEntry* filtered = Window()->Model().Selection().SelectedEntry();
  List()->SetFocus();
  Settle();
  Press(WXK_F5);
  EXPECT_EQ(NotebookPage(), 4) << "F5 brings the filter page to the front";
  CFilter* pane = tShownFilterPane(Window());
  ASSERT_NE(pane, nullptr);
  const tsCommand* currentEntry = tCommands().Find("section.quick_filter.current_entry");
  ASSERT_NE(currentEntry, nullptr);
  pane->DoCommand(currentEntry->id);
  Settle();
  EXPECT_TRUE(Window()->Model().Filtering().IsFiltered());
  ASSERT_EQ(List()->GetItemCount(), 1);
  EXPECT_EQ(Window()->Model().List().RowEntry(0), filtered);
  uitest::Screenshot(frame, "tour-sample-filter.png");
  // The pane's Unapply button clicked.
  wxWindow* unapply = pane->GetControl(FilterPaneId(ID_FILTER_UNAPPLY));
  ASSERT_NE(unapply, nullptr);
  ASSERT_TRUE(unapply->IsEnabled());
  ClickAt(unapply, wxPoint(unapply->GetClientSize().x / 2, unapply->GetClientSize().y / 2));
  EXPECT_FALSE(Window()->Model().Filtering().IsFiltered());
  EXPECT_EQ(List()->GetItemCount(), rows);
  EXPECT_EQ(Window()->Model().Selection().SelectedEntry(), filtered);
  EXPECT_EQ(ShownEntry(), filtered);

  // F3, the search text typed and Enter: the results page lists the entry.
  List()->SetFocus();
  Settle();
  Press(WXK_F3);
  EXPECT_EQ(NotebookPage(), 2) << "F3 brings the search page to the front";
  wxWindow* text = wxWindow::FindWindowById(SearchPaneId(ID_SEARCH_TEXT), Window());
  const std::string word = tToUTF8(term.substr(0, term.find(L' ')));
  TypeInto(text, word.c_str());
  ASSERT_EQ(static_cast<wxTextCtrl*>(text)->GetValue(), wxString::FromUTF8(word));
  Press(WXK_RETURN);
  ASSERT_TRUE(uitest::PumpUntil([&] { return Window()->Search().LastResults().m_nEntriesFound > 0; }, 10000))
      << "searched for " << word;
  uitest::Screenshot(frame, "tour-sample-search.png");
  EXPECT_EQ(Told(), "");
}

TEST_F(SectionTourTest, ALargeTermbaseListsEveryConceptAndTheArrowKeysWalkIt) {
  const int count = 20000;
  OpenFile(Write("large.tbx", LargeTermbaseTBX(count)));
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(List()->GetItemCount(), count);
  ClickRow(0);
  tcEntry* first = Window()->Model().Selection().SelectedEntry();
  ASSERT_NE(first, nullptr);
  // Down twice: the list's row and the model's selection move together,
  // and the tree shows the entry.
  Press(WXK_DOWN);
  Press(WXK_DOWN);
  ASSERT_TRUE(uitest::PumpUntil([&] { return SelectedRow() == 2; }, 5000));
  Settle();
  EXPECT_EQ(Window()->Model().Selection().SelectedEntry(), Window()->Model().List().RowEntry(2));
  EXPECT_EQ(Window()->Model().Selection().CurrentRow(), 2);
  const std::wstring term = Window()->Model().Selection().SelectedEntryTerm();
  EXPECT_NE(Joined(TreeLabels()).find(tToUTF8(term)), std::string::npos) << Joined(TreeLabels());
  // End: the last row.
  Press(WXK_END);
  ASSERT_TRUE(uitest::PumpUntil([&] { return SelectedRow() == count - 1; }, 5000));
  Settle();
  EXPECT_EQ(Window()->Model().Selection().SelectedEntry(), Window()->Model().List().RowEntry(count - 1));
  uitest::Screenshot(frame, "tour-large.png");
  EXPECT_EQ(Told(), "");
}

}  // namespace
}  // namespace daily
