// A new user's way through find and replace on the sample termbase: open
// the find-and-replace dialog, find a word across entries, replace it once,
// then everywhere, save and open the file again; and the error check's
// report in the search pane.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>


#include "FrameTestFixture.h"
#include "fendcore/app/AppContext.h"
#include "common/ui/HtmlProvider.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "section/ui/SearchPane.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "support/WxTestEnvironment.h"

namespace {

class FindReplaceStoryTest : public FrameTestFixture {
 protected:
  CSection* Window() { return dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()); }
  void Press(wxWindow* dialog, int id) {
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(e);
  }
  // The field values of the section's entries (terms, notes), one per line.
  std::wstring AllText() {
    std::wstring all;
    tcLanguage* s = tApp()->GetCurrentDoc()->GetSection(0);
    for (int i = 0; i < s->GetNumEntries(); ++i) {
      std::vector<tcNode*> nodes;
      s->GetEntry(i)->GetAllDescendants(nodes);
      for (tcNode* n : nodes)
        for (int a = 0; a < n->GetNumAttributes(); ++a) all += n->GetAttributeDisplayAsStringByIndex(a) + L"\n";
    }
    return all;
  }
  static size_t Count(const std::wstring& text, const std::wstring& part) {
    size_t n = 0;
    for (size_t p = text.find(part); p != std::wstring::npos; p = text.find(part, p + 1)) ++n;
    return n;
  }
};

TEST_F(FindReplaceStoryTest, FindReplaceOnceThenEverywhereSaveAndReopen) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(Window(), nullptr);
  tcLanguage* section = tApp()->GetCurrentDoc()->GetSection(0);
  ASSERT_GT(section->GetNumEntries(), 2);
  // "term" is in the terms and notes of several concepts of the sample.
  const std::wstring word = L"term", replacement = L"word";
  const size_t before = Count(AllText(), word);
  const size_t replacementBefore = Count(AllText(), replacement);
  ASSERT_GE(before, 3u);

  // The settings as a new user finds them (the store lives for the run).
  const tcNewUsersFindOptions findOptions;
  frame->ToolWindows().OpenFindDialog(1);
  CDlgSearchAndReplace* dialog = dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsReplaceMode());
  EXPECT_TRUE(dialog->HoldsBackgroundLock());
  dialog->GetFindCtrl()->SetValue(word);
  dialog->GetReplaceCtrl()->SetValue(replacement);

  // Find next: the first match is highlighted and its entry selected.
  Press(dialog, FindDialogId(ID_FIND_NEXT));
  ASSERT_FALSE(tFindHighlights().empty());
  EXPECT_EQ(L"FF9473", tFindHighlights()[0].style.sColourB);
  tcEntry* first = dialog->GetEngine().pMatchEntry;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Window()->Model().Selection().SelectedEntry(), first);
  // Pressing on walks on through the matches (into later entries).
  tcEntry* last = first;
  for (int i = 0; i < 60 && last == first; ++i) {
    Press(dialog, FindDialogId(ID_FIND_NEXT));
    last = dialog->GetEngine().pMatchEntry;
  }
  EXPECT_NE(last, first);
  EXPECT_EQ(Window()->Model().Selection().SelectedEntry(), last);

  // Replace once: exactly one occurrence changes, the highlight turns green.
  Press(dialog, FindDialogId(ID_FIND_REPLACE));
  EXPECT_EQ(Count(AllText(), word), before - 1);
  EXPECT_EQ(L"73D69B", tFindHighlights()[0].style.sColourB);
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());

  // The dialog as the user sees it (the main window hidden: no window
  // manager under the test display).
  frame->Hide();
  dialog->Show();
  uitest::Screenshot(dialog, "find_replace_dialog.png");
  frame->Show();

  // Replace all, declined first: nothing changes.
  services->messages->answer = wxNO;
  Press(dialog, FindDialogId(ID_FIND_REPLACEALL));
  EXPECT_EQ(Count(AllText(), word), before - 1);
  services->messages->answer = wxYES;
  Press(dialog, FindDialogId(ID_FIND_REPLACEALL));
  EXPECT_EQ(Count(AllText(), word), 0u);

  // Closing gives the background lock back and empties the highlights.
  Press(dialog, wxID_CANCEL);
  EXPECT_FALSE(dialog->HoldsBackgroundLock());
  EXPECT_TRUE(tFindHighlights().empty());

  // Saved and opened again: the replacement is there.
  ASSERT_TRUE(frame->Documents().Save());
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_EQ(Count(AllText(), word), 0u);
  EXPECT_EQ(Count(AllText(), replacement), replacementBefore + before);
}

TEST_F(FindReplaceStoryTest, ErrorCheckReportInTheSearchPane) {
  frame->Documents().OpenDocument(sample, true, true);
  CSection* w = Window();
  ASSERT_NE(w, nullptr);
  tcEntry* e = tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(0);
  tcNode* english = tPutRedundantSpaceInFirstNote(tApp()->GetCurrentDoc());
  ASSERT_NE(english, nullptr);
  tcAttribute* note = english->GetElement()->FindAttributeByName(L"Note");

  w->ErrorCheck().DoErrorCheck();
  ASSERT_NE(tShownSearchPane(w), nullptr);
  EXPECT_EQ(w->GetNotebook()->GetSelection(), 2);
  frame->Raise();
  frame->Refresh();
  uitest::Screenshot(frame, "error_check_report.png");

  // The fix link removes the space.
  w->DispatchLink(L"plov://FIX_REDUNDANTWHITESPACE:" + std::to_wstring(e->GetID()) + L"/", false);
  EXPECT_EQ(english->GetAttributeS(note), L"two spaces");
}

}  // namespace
