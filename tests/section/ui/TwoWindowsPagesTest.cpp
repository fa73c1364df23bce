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
#include "editing/EditQueue.h"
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
  // The first window's XML editor page, null without both windows.
  ZVXMLEditor* XMLPage() const { return a && b ? tShownXMLEditor(a) : nullptr; }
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

// A node put into an entry as a script or a client of the document server
// puts it there, not through the window that shows the entry.
tcNode* InsertElsewhere(tcEntry* entry, const tcNode* like) {
  tcDocument* doc = tGetNodeDoc(entry);
  tcNode* added = doc->AllocateElement(like->GetElement());
  added->AddChildLast(doc->AllocateTextNodeWithValue(L"put in elsewhere"));
  entry->AddChildLast(added);
  Evt_NodeInserted.Trigger(nullptr, added);
  return added;
}

// The F7 page of the window that is not selected shows the document as it
// is after a node was deleted or inserted elsewhere: a node inside the one
// it shows is gone from its text or in it, the node it shows itself is let
// go of for what the window selects then, and it never writes a deleted
// node back nor takes an inserted one out.
TEST(TwoWindowsPages, TheXMLPageFollowsANodeDeletedOrInsertedElsewhere) {
  TwoWindows t;
  ZVXMLEditor* editor = t.XMLPage();
  ASSERT_NE(editor, nullptr) << "no second window, or no XML editor page in the first";
  CSection* a = t.a;
  enum class teWhat { AChildOfTheShownEntry, TheShownNode, TheShownEntry, InsertedIntoTheShownEntry };
  const struct {
    const char* name;
    teWhat what;
  } cases[] = {{"a term of the shown entry", teWhat::AChildOfTheShownEntry},
               {"the shown term itself", teWhat::TheShownNode},
               {"the shown entry", teWhat::TheShownEntry},
               {"a term inserted into the shown entry", teWhat::InsertedIntoTheShownEntry}};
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

    if (c.what == teWhat::InsertedIntoTheShownEntry) {
      const std::wstring addedId = idText(InsertElsewhere(entry, child));
      ASSERT_TRUE(uitest::PumpUntil([&] { return editor->GetWholeText().find(addedId) != std::wstring::npos; }, 10000))
          << "the page does not show the node put in: " << tToUTF8(editor->GetWholeText());
      EXPECT_EQ(editor->GetEditNode(), entry);
      EXPECT_NE(editor->GetWholeText().find(goneId), std::wstring::npos) << "the page lost a node";
      EXPECT_EQ(t.b, t.s.SelectedSection()) << "the other window stays selected";
      continue;
    }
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

// Text typed on the F7 page of the window that is not selected waits (on
// the page's timer or in the edit queue) when a node it holds is deleted
// elsewhere: the text is not applied, so the deleted node is not made
// again, and the user is told once, with what he typed.
TEST(TwoWindowsPages, TypedTextWaitingOnTheXMLPageIsNotAppliedToANodeDeletedElsewhere) {
  TwoWindows t;
  ZVXMLEditor* editor = t.XMLPage();
  ASSERT_NE(editor, nullptr) << "no second window, or no XML editor page in the first";
  CSection* a = t.a;
  enum class teWaits { OnTheTimer, InTheQueue, NotParsing };
  const struct {
    const char* name;
    teWaits waits;
    bool shownGoes;  // the shown entry itself is deleted, else a term of it
  } cases[] = {{"a term of the shown entry, typing on the timer", teWaits::OnTheTimer, false},
               {"a term of the shown entry, typing in the queue", teWaits::InTheQueue, false},
               {"a term of the shown entry, typing that does not parse yet", teWaits::NotParsing, false},
               {"the shown entry, typing on the timer", teWaits::OnTheTimer, true},
               {"the shown entry, typing in the queue", teWaits::InTheQueue, true}};
  const bool queueWas = tApp()->Switches().bUseNewEditController;
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tApp()->Switches().bUseNewEditController = c.waits == teWaits::InTheQueue;
    ASSERT_GT(a->Model().List().NumRows(), ++row);
    tcEntry* entry = a->Model().List().RowEntry(row);
    a->Model().Selection().SelectEntry(entry->GetID(), true);
    ASSERT_TRUE(t.Select(t.b));
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(editor->GetEditNode(), entry);
    ASSERT_GT(entry->GetNumChildren(), 1);
    tcNode* child = entry->GetChild(entry->GetNumChildren() - 1);
    const uint32_t childId = child->GetID(), entryId = entry->GetID();
    const size_t children = entry->GetNumChildren();
    // Typed into the first term's value (before the first tag, it does not
    // parse).
    const std::wstring shownText = editor->GetWholeText(), value = L" Term=\"";
    size_t at = 0;
    if (c.waits != teWaits::NotParsing) {
      at = shownText.find(value);
      ASSERT_NE(at, std::wstring::npos) << "no term on the page: " << tToUTF8(shownText);
      at += value.size();
    }
    const int pos = static_cast<int>(tToUTF8(shownText.substr(0, at)).size());
    editor->SetSelection(pos, pos);
    editor->AddText("typed ");
    const std::wstring typed = editor->GetWholeText();
    switch (c.waits) {
      case teWaits::OnTheTimer: ASSERT_TRUE(editor->IsTimerRunning()) << tToUTF8(typed); break;
      case teWaits::InTheQueue: ASSERT_TRUE(tEditQueue().Holds(entry)) << tToUTF8(typed); break;
      case teWaits::NotParsing: ASSERT_TRUE(editor->HoldsUnappliedText()) << tToUTF8(typed); break;
    }
    t.services.messages->shown.clear();

    DeleteElsewhere(c.shownGoes ? static_cast<tcNode*>(entry) : child);
    EXPECT_TRUE(t.services.messages->Texts().empty()) << "told in the middle of the deletion";
    tFlushPendingEdits();
    ASSERT_TRUE(uitest::PumpUntil([&] { return !t.services.messages->Texts().empty(); }, 10000))
        << "the user is not told that his typing was not applied";
    ASSERT_EQ(t.services.messages->Texts().size(), 1u);
    const std::wstring told = t.services.messages->Texts()[0];
    EXPECT_EQ(told.rfind(L"The XML text was not applied: what it changes was deleted", 0), 0u) << tToUTF8(told);
    EXPECT_NE(told.find(typed.substr(0, 40)), std::wstring::npos) << "without what was typed: " << tToUTF8(told);
    tcDocument* doc = tApp()->GetCurrentDoc();
    EXPECT_EQ(nullptr, doc->FindNodeByID(childId)) << "the deleted node was made again";
    if (c.shownGoes) {
      EXPECT_EQ(nullptr, doc->FindNodeByID(entryId));
    } else {
      EXPECT_EQ(entry->GetNumChildren(), children - 1);
      EXPECT_EQ(editor->GetWholeText().find(L"typed "), std::wstring::npos) << "the page keeps the text not applied";
      EXPECT_EQ(entry->GenerateXML(false).find(L"typed "), std::wstring::npos) << "the text was applied";
    }
    EXPECT_FALSE(editor->HoldsPendingText());
    uitest::RunPosted();
    EXPECT_EQ(t.services.messages->Texts().size(), 1u) << "told more than once";
  }
  tApp()->Switches().bUseNewEditController = queueWas;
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
