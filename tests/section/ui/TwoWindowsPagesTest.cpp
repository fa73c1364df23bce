// Two document windows of the sample: what one window's pages show and
// which window is selected, while the other window (or a script run there)
// changes the document or makes its own pages.
#include <gtest/gtest.h>

#include <wx/notebook.h>

#include <string>

#include "editing/ui/XMLEditor.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "support/ServiceDoubles.h"
#include "support/WxTestEnvironment.h"
#include "SampleInMainWindow.h"

namespace {

struct TwoWindows {
  tsSampleInMainWindow s;
  tcServiceDoubles services;
  CSection* a = nullptr;  // the sample's own section
  CSection* b = nullptr;  // a second section's window
  TwoWindows() {
    if (!s.window) return;
    tApp()->GetCurrentDoc()->GetDictionary()->AddLanguage(L"French");
    s.frame->SectionWindows().OnSectionsChanged();
    if (tGetNumZVWindows() != 2) return;
    a = dynamic_cast<CSection*>(tGetZVWindow(0));
    b = dynamic_cast<CSection*>(tGetZVWindow(1));
  }
  ~TwoWindows() {
    if (tApp()->GetCurrentDoc()) tApp()->GetCurrentDoc()->ClearDirty();
  }
  int Selected() const { return tApp()->nSelectedSection; }
  // Makes w the selected window, as the user's click into it does.
  bool Select(CSection* w) {
    s.frame->Raise();
    w->SetFocus();
    tApp()->SetSelectedSection(w == a ? 0 : 1);
    uitest::RunPosted();
    return s.SelectedSection() == w;
  }
  // Whether the keyboard is in w (the selected window follows it).
  bool HasFocus(CSection* w) const {
    for (wxWindow* f = wxWindow::FindFocus(); f; f = f->GetParent())
      if (f == w) return true;
    return false;
  }
};

// A node leaves the document as a script or a client of the document
// server removes it, not through the window that shows it.
void DeleteElsewhere(tcNode* node) {
  tcDocument* doc = tGetNodeDoc(node);
  if (node->IsKindOfClass(NODE_ENTRY)) Evt_EntryPreDelete.Trigger(nullptr, node);
  doc->DeleteTreeFromDoc(node);
  doc->DeleteTreeFromMem(node);
}

// The F7 page of the window that is not selected shows the document as it
// is after a node was deleted elsewhere: a node inside the one it shows
// is gone from its text, the node it shows itself is let go of for what the
// window selects then, and it never writes a deleted node back.
TEST(TwoWindowsPages, TheXMLPageFollowsANodeDeletedElsewhere) {
  TwoWindows t;
  ASSERT_NE(t.a, nullptr);
  ASSERT_NE(t.b, nullptr);
  CSection* a = t.a;
  ZVXMLEditor* editor = tShownXMLEditor(a);
  ASSERT_NE(editor, nullptr) << "the window has no XML editor page";
  enum class teWhat { AChildOfTheShownEntry, TheShownNode, TheShownEntry };
  const struct {
    const char* name;
    teWhat what;
  } cases[] = {{"a term of the shown entry", teWhat::AChildOfTheShownEntry},
               {"the shown term itself", teWhat::TheShownNode},
               {"the shown entry", teWhat::TheShownEntry}};
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An entry of its own for each case.
    ASSERT_GT(a->Model().List().NumRows(), ++row);
    tcEntry* entry = a->Model().List().RowEntry(row);
    a->Model().Selection().SelectEntry(entry->GetID(), true);
    ASSERT_TRUE(t.Select(t.b));
    ASSERT_GT(entry->GetNumChildren(), 1);
    tcNode* child = entry->GetChild(entry->GetNumChildren() - 1);
    if (c.what == teWhat::TheShownNode) a->Model().Selection().SelectNode(child, true);
    wxTheApp->ProcessPendingEvents();
    tcNode* shown = c.what == teWhat::TheShownNode ? child : entry;
    ASSERT_EQ(editor->GetEditNode(), shown);
    // The page shows the shown node's children, each with its ID.
    auto idText = [](const tcNode* n) { return L" id=\"" + std::to_wstring(n->GetID()) + L"\""; };
    const std::wstring goneId = idText(child), keptId = idText(entry->GetChild(0));
    if (c.what != teWhat::TheShownNode)
      ASSERT_NE(editor->GetWholeText().find(goneId), std::wstring::npos) << tToUTF8(editor->GetWholeText());
    const uint32_t entryId = entry->GetID();
    const bool entryStays = c.what != teWhat::TheShownEntry;

    DeleteElsewhere(entryStays ? child : static_cast<tcNode*>(entry));
    auto followed = [&] {
      const std::wstring text = editor->GetWholeText();
      return text.find(goneId) == std::wstring::npos &&
             (entryStays ? editor->GetEditNode() == entry && text.find(keptId) != std::wstring::npos
                         : editor->GetEditNode() == a->Model().Selection().SelectedNode());
    };
    ASSERT_TRUE(uitest::PumpUntil(followed, 10000))
        << "the page does not show what is left: " << tToUTF8(editor->GetWholeText());
    EXPECT_EQ(t.b, t.s.SelectedSection()) << "the other window stays selected";
    if (!entryStays) EXPECT_EQ(nullptr, tApp()->GetCurrentDoc()->FindNodeByID(entryId));
    tcNode* now = editor->GetEditNode();
    if (now) EXPECT_EQ(tGetNodeDoc(now), tApp()->GetCurrentDoc()) << "the page holds a node out of the document";
  }
}

// Making the pages a window still owes (its search page looked for by a
// finder, a search run there) leaves the selected window as it was: it
// made the window whose pages were made the selected one.
TEST(TwoWindowsPages, MakingAWindowsPagesLeavesTheSelectedWindow) {
  TwoWindows t;
  ASSERT_NE(t.a, nullptr);
  ASSERT_NE(t.b, nullptr);
  for (CSection* maker : {t.b, t.a}) {
    CSection* other = maker == t.a ? t.b : t.a;
    SCOPED_TRACE(maker == t.a ? "the first window's pages" : "the second window's pages");
    ASSERT_TRUE(t.Select(other));
    ASSERT_TRUE(uitest::PumpUntil([&] { return t.HasFocus(other); }, 10000)) << "the window never got the focus";
    ASSERT_TRUE(maker->PagesDeferred());
    const int page = maker->GetNotebook()->GetSelection();
    maker->MakeDeferredPages();
    EXPECT_FALSE(maker->PagesDeferred());
    uitest::RunPosted();
    EXPECT_TRUE(t.HasFocus(other)) << "making the pages took the focus";
    EXPECT_EQ(other, t.s.SelectedSection()) << "making the pages selected their window";
    EXPECT_EQ(page, maker->GetNotebook()->GetSelection()) << "the window shows another page";
  }
}

}  // namespace
