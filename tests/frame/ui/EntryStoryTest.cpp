// A new user's way through the sample termbase in the main window: three
// concepts pasted into New entry, one duplicated, edited and deleted,
// stepping through the list with the navigation keys, saving and opening
// the file again.
#include <gtest/gtest.h>

#include <algorithm>

#include "FrameTestFixture.h"
#include "fendcore/app/AppContext.h"
#include "app/LaunchInterfaces.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "common/CommandIds.h"
#include "section/ui/Section.h"

namespace {

class EntryStoryTest : public FrameTestFixture {
 protected:
  void Menu(wxEvtHandler* target, int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    target->ProcessEvent(e);
  }
  CSection* Window() { return dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()); }
  bool HasConcept(const std::wstring& terms) {
    const std::vector<std::wstring> all = tTermbaseConceptTerms(tApp()->GetCurrentDoc());
    return std::find(all.begin(), all.end(), terms) != all.end();
  }
};

TEST_F(EntryStoryTest, PasteDuplicateEditDeleteAndStepThroughTheSample) {
  frame->Documents().OpenDocument(sample, true, true);
  CSection* w = Window();
  ASSERT_NE(w, nullptr);
  tcLanguage* section = tApp()->GetCurrentDoc()->GetSection(0);
  const int concepts = section->GetNumEntries();

  // Three lines pasted into New entry, English and German columns.
  tService<tiLaunchWindows>().SectionNewEntry(nullptr, L"glossary#Glossar\r\nlexicon\tLexikon\r\nthesaurus#Thesaurus");
  EXPECT_EQ(section->GetNumEntries(), concepts + 3);
  // Every language the termbase requires gets its term element.
  EXPECT_TRUE(HasConcept(L"English=glossary; German=Glossar; French="));
  EXPECT_TRUE(HasConcept(L"English=lexicon; German=Lexikon; French="));
  ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
  tcEntry* thesaurus = w->Model().Selection().SelectedEntry();
  EXPECT_TRUE(thesaurus->IsNew());

  // Duplicated, then edited: the copy is selected and incomplete.
  Menu(frame, frameid::kEntryDuplicate);
  EXPECT_EQ(section->GetNumEntries(), concepts + 4);
  tcEntry* copy = w->Model().Selection().SelectedEntry();
  ASSERT_NE(copy, thesaurus);
  EXPECT_TRUE(copy->IsIncomplete());
  Menu(frame, frameid::kEntryToggleIncomplete);
  EXPECT_FALSE(copy->IsIncomplete());
  // Deleted again (nobody to ask): the row that takes its place is selected.
  Menu(frame, frameid::kEntryDelete);
  EXPECT_EQ(section->GetNumEntries(), concepts + 3);
  EXPECT_NE(w->Model().Selection().SelectedEntry(), nullptr);

  // The navigation keys of the window.
  Menu(w, frameid::kEntryFirst);
  EXPECT_EQ(w->Model().Selection().SelectedEntry(), w->Model().List().RowEntry(0));
  Menu(w, frameid::kEntryNext);
  EXPECT_EQ(w->Model().Selection().SelectedEntry(), w->Model().List().RowEntry(1));
  Menu(w, frameid::kEntryPrevious);
  Menu(w, frameid::kEntryPrevious);  // at the start: stays
  EXPECT_EQ(w->Model().Selection().SelectedEntry(), w->Model().List().RowEntry(0));
  Menu(w, frameid::kEntryLast);
  EXPECT_EQ(w->Model().Selection().SelectedEntry(), w->Model().List().RowEntry(w->Model().List().NumRows() - 1));
  w->Refreshes().DoIdleWork();
  EXPECT_GE(w->Preview().GetWordCount(), 1);

  // Saved and opened again: the three concepts are there.
  ASSERT_TRUE(frame->Documents().Save());
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(), concepts + 3);
  EXPECT_TRUE(HasConcept(L"English=thesaurus; German=Thesaurus; French="));
  EXPECT_TRUE(services->messages->shown.empty());
}

}  // namespace
