// Two document windows of the sample: what one window's pages show and
// which window is selected, while the other window (or a script run there)
// changes the document or makes its own pages.
#include <gtest/gtest.h>

#include <wx/notebook.h>
#include <wx/stc/stc.h>

#include <string>

#include "editing/ui/XMLEditor.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "editing/EditQueue.h"
#include "fendcore/model/Users.h"
#include "section/ui/SectionControls.h"
#include "support/ServiceDoubles.h"
#include "support/UserAtWork.h"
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
  // The first window selects the entry of the row (null without one).
  tcEntry* SelectInA(int row) {
    if (row >= a->Model().List().NumRows()) return nullptr;
    tcEntry* entry = a->Model().List().RowEntry(row);
    a->Model().Selection().SelectEntry(entry->GetID(), true);
    return entry;
  }
  // The first window selects the entry of the row and its pages follow.
  tcEntry* ShowInA(int row) {
    tcEntry* entry = SelectInA(row);
    wxTheApp->ProcessPendingEvents();
    return entry;
  }
  // Makes w the selected window, as the user's click into it does.
  bool Select(CSection* w) {
    s.frame->Raise();
    w->SetFocus();
    tApp()->SetSelectedSection(w == a ? 0 : 1);
    uitest::RunPosted();
    return s.SelectedSection() == w;
  }
  // The first window is selected and its XML page gets the keyboard, as
  // the user's click into the page does.
  bool KeyboardToThePage() {
    ZVXMLEditor* editor = XMLPage();
    if (!editor || !Select(a)) return false;
    editor->SetFocus();
    return uitest::PumpUntil([&] { return wxWindow::FindFocus() == editor; }, 10000);
  }
  // Whether the keyboard is in w (the selected window follows it).
  bool HasFocus(CSection* w) const {
    for (wxWindow* f = wxWindow::FindFocus(); f; f = f->GetParent())
      if (f == w) return true;
    return false;
  }
};

// The second window shows another section: an XML editor of its own there
// is given the entry, as the page of a window of this section is; it goes
// with the scope.
struct tsOtherPage {
  ZVXMLEditor* editor;
  explicit tsOtherPage(CSection* window)
      : editor(new ZVXMLEditor(window, wxID_ANY, tApp()->GetCurrentDoc(), false, false, true, tGUID(),
                               wxDefaultPosition, wxSize(300, 200), wxBORDER_NONE)) {}
  ~tsOtherPage() { editor->Destroy(); }
  tsOtherPage(const tsOtherPage&) = delete;
  tsOtherPage& operator=(const tsOtherPage&) = delete;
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


// Whether typed text waits in the edit queue (else on the control's
// timer), for the length of a test: given back as it was however the test
// ends.
struct tsQueueSwitch {
  const bool was = tApp()->Switches().bUseNewEditController;
  void Use(bool queue) { tApp()->Switches().bUseNewEditController = queue; }
  ~tsQueueSwitch() { tApp()->Switches().bUseNewEditController = was; }
};

// Every message told, one a line, for a failure's report.
std::string AllTold(const std::vector<std::wstring>& texts) {
  std::string all;
  for (const std::wstring& text : texts) all += tToUTF8(text) + "\n";
  return all;
}

// The page's text with the caret put at the first term's value (where typed
// text parses), or at its start (where it does not: before the first tag),
// and the text typed there.
std::wstring TypeIntoThePage(ZVXMLEditor* editor, bool parses, const char* typed = "typed ") {
  const std::wstring shownText = editor->GetWholeText(), value = L" Term=\"";
  size_t at = 0;
  if (parses) {
    at = shownText.find(value);
    if (at == std::wstring::npos) return std::wstring();
    at += value.size();
  }
  const int pos = static_cast<int>(tToUTF8(shownText.substr(0, at)).size());
  editor->SetSelection(pos, pos);
  editor->AddText(typed);
  return editor->GetWholeText();
}

// The page's text without the node of the ID and all after it (the node is
// the last one the page shows).
std::wstring WithoutTheLastNode(const std::wstring& text, const tcNode* last) {
  const size_t id = text.find(L" id=\"" + std::to_wstring(last->GetID()) + L"\"");
  const size_t tag = id == std::wstring::npos ? std::wstring::npos : text.rfind(L'<', id);
  return tag == std::wstring::npos ? text : text.substr(0, tag);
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
    tcEntry* entry = t.SelectInA(++row);
    ASSERT_NE(entry, nullptr) << "no row " << row;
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
// the page's timer, in the edit queue, or not parsing yet) when the entry
// it shows changes elsewhere: a node it holds deleted (applied, the text
// made it again), or a node put in that it lacks (applied, the text took it
// out again). The text is not applied, the page shows the entry as it is,
// and the user is told once, with what he typed.
TEST(TwoWindowsPages, TypedTextWaitingOnTheXMLPageIsNotAppliedOverANodeDeletedOrInsertedElsewhere) {
  TwoWindows t;
  ZVXMLEditor* editor = t.XMLPage();
  ASSERT_NE(editor, nullptr) << "no second window, or no XML editor page in the first";
  CSection* a = t.a;
  enum class teWaits { OnTheTimer, InTheQueue, NotParsing };
  enum class teChange { TermDeleted, EntryDeleted, TermInserted };
  const struct {
    const char* name;
    teWaits waits;
    teChange change;
  } cases[] = {{"a term of the shown entry deleted, typing on the timer", teWaits::OnTheTimer, teChange::TermDeleted},
               {"a term of the shown entry deleted, typing in the queue", teWaits::InTheQueue, teChange::TermDeleted},
               {"a term of the shown entry deleted, typing that does not parse yet", teWaits::NotParsing,
                teChange::TermDeleted},
               {"the shown entry deleted, typing on the timer", teWaits::OnTheTimer, teChange::EntryDeleted},
               {"the shown entry deleted, typing in the queue", teWaits::InTheQueue, teChange::EntryDeleted},
               {"a term put into the shown entry, typing on the timer", teWaits::OnTheTimer, teChange::TermInserted},
               {"a term put into the shown entry, typing in the queue", teWaits::InTheQueue, teChange::TermInserted},
               {"a term put into the shown entry, typing that does not parse yet", teWaits::NotParsing,
                teChange::TermInserted}};
  tsQueueSwitch queue;
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    queue.Use(c.waits == teWaits::InTheQueue);
    tcEntry* entry = t.SelectInA(++row);
    ASSERT_NE(entry, nullptr) << "no row " << row;
    ASSERT_TRUE(t.Select(t.b));
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(editor->GetEditNode(), entry);
    ASSERT_GT(entry->GetNumChildren(), 1);
    tcNode* child = entry->GetChild(entry->GetNumChildren() - 1);
    const uint32_t childId = child->GetID(), entryId = entry->GetID();
    const size_t children = entry->GetNumChildren();
    // Typed into the first term's value (before the first tag, it does not
    // parse).
    const std::wstring typed = TypeIntoThePage(editor, c.waits != teWaits::NotParsing);
    ASSERT_FALSE(typed.empty()) << "no term on the page: " << tToUTF8(editor->GetWholeText());
    switch (c.waits) {
      case teWaits::OnTheTimer: ASSERT_TRUE(editor->IsTimerRunning()) << tToUTF8(typed); break;
      case teWaits::InTheQueue: ASSERT_TRUE(tEditQueue().Holds(entry)) << tToUTF8(typed); break;
      case teWaits::NotParsing: ASSERT_TRUE(editor->HoldsUnappliedText()) << tToUTF8(typed); break;
    }
    t.services.messages->shown.clear();

    uint32_t addedId = 0;
    if (c.change == teChange::TermInserted)
      addedId = InsertElsewhere(entry, child)->GetID();
    else
      DeleteElsewhere(c.change == teChange::EntryDeleted ? static_cast<tcNode*>(entry) : child);
    EXPECT_TRUE(t.services.messages->Texts().empty()) << "told in the middle of the change";
    tFlushPendingEdits();
    ASSERT_TRUE(uitest::PumpUntil([&] { return !t.services.messages->Texts().empty(); }, 10000))
        << "the user is not told that his typing was not applied";
    ASSERT_EQ(t.services.messages->Texts().size(), 1u);
    const std::wstring told = t.services.messages->Texts()[0];
    const wchar_t* why = c.change == teChange::TermInserted
                             ? L"The XML text was not applied: something was put into what it changes"
                             : L"The XML text was not applied: what it changes was deleted";
    EXPECT_EQ(told.rfind(why, 0), 0u) << tToUTF8(told);
    EXPECT_NE(told.find(typed.substr(0, 40)), std::wstring::npos) << "without what was typed: " << tToUTF8(told);
    tcDocument* doc = tApp()->GetCurrentDoc();
    switch (c.change) {
      case teChange::EntryDeleted:
        EXPECT_EQ(nullptr, doc->FindNodeByID(entryId));
        EXPECT_EQ(nullptr, doc->FindNodeByID(childId)) << "the deleted node was made again";
        break;
      case teChange::TermDeleted:
        EXPECT_EQ(nullptr, doc->FindNodeByID(childId)) << "the deleted node was made again";
        EXPECT_EQ(entry->GetNumChildren(), children - 1);
        break;
      case teChange::TermInserted:
        ASSERT_NE(nullptr, doc->FindNodeByID(addedId)) << "the node put in was taken out";
        EXPECT_EQ(entry, doc->FindNodeByID(addedId)->GetParent());
        EXPECT_EQ(entry->GetNumChildren(), children + 1);
        EXPECT_NE(editor->GetWholeText().find(L" id=\"" + std::to_wstring(addedId) + L"\""), std::wstring::npos)
            << "the page does not show the node put in: " << tToUTF8(editor->GetWholeText());
        break;
    }
    if (c.change != teChange::EntryDeleted) {
      EXPECT_EQ(editor->GetWholeText().find(L"typed "), std::wstring::npos) << "the page keeps the text not applied";
      EXPECT_EQ(entry->GenerateXML(false).find(L"typed "), std::wstring::npos) << "the text was applied";
    }
    EXPECT_FALSE(editor->HoldsPendingText());
    uitest::RunPosted();
    EXPECT_EQ(t.services.messages->Texts().size(), 1u) << "told more than once";
  }
}

// A value in the entry the F7 page shows changed elsewhere (in another
// window, by a script, by a client of the document server), the keyboard
// in the page or not: the page shows the new value, and text typed there
// and still waiting (on the timer, in the queue, not parsing) is not
// applied over it: the user is told once, with the whole of what he typed.
TEST(TwoWindowsPages, TypedTextOnTheXMLPageNeverWritesTheOldValueBackOverAChangeMadeElsewhere) {
  TwoWindows t;
  ZVXMLEditor* editor = t.XMLPage();
  ASSERT_NE(editor, nullptr) << "no second window, or no XML editor page in the first";
  enum class teWaits { Nothing, OnTheTimer, InTheQueue, NotParsing };
  const struct {
    const char* name;
    bool keyboard;  // in the page, else in the other window
    teWaits waits;
  } cases[] = {{"the page has the keyboard, nothing typed", true, teWaits::Nothing},
               {"the page has the keyboard, typing on the timer", true, teWaits::OnTheTimer},
               {"the page has the keyboard, typing that does not parse", true, teWaits::NotParsing},
               {"the other window has the keyboard, nothing typed", false, teWaits::Nothing},
               {"the other window has the keyboard, typing in the queue", false, teWaits::InTheQueue}};
  tsQueueSwitch queue;
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    queue.Use(c.waits == teWaits::InTheQueue);
    tcEntry* entry = t.SelectInA(++row);
    ASSERT_NE(entry, nullptr) << "no row " << row;
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(editor->GetEditNode(), entry);
    ASSERT_GT(entry->GetNumChildren(), 1);
    tcNode* term = entry->GetChild(entry->GetNumChildren() - 1);
    ASSERT_FALSE(term->GetAttributeSByName(L"Term").empty()) << tToUTF8(entry->GenerateXML(false));
    if (c.keyboard) {
      ASSERT_TRUE(t.KeyboardToThePage()) << "the page never got the keyboard";
    } else {
      ASSERT_TRUE(t.Select(t.b));
    }
    std::wstring typed;
    if (c.waits != teWaits::Nothing) {
      typed = TypeIntoThePage(editor, c.waits != teWaits::NotParsing);
      ASSERT_FALSE(typed.empty()) << "no term on the page: " << tToUTF8(editor->GetWholeText());
      ASSERT_TRUE(editor->HoldsPendingText()) << tToUTF8(typed);
    }
    t.services.messages->shown.clear();

    const std::wstring value = L"changed elsewhere " + std::to_wstring(row);
    ASSERT_TRUE(term->SetAttributeSByName(L"Term", value));
    Evt_NodeModified.Trigger(nullptr, term);
    tFlushPendingEdits();
    ASSERT_TRUE(uitest::PumpUntil([&] { return editor->GetWholeText().find(value) != std::wstring::npos; }, 10000))
        << "the page does not show the value changed: " << tToUTF8(editor->GetWholeText());
    EXPECT_EQ(term->GetAttributeSByName(L"Term"), value) << "the old value was written back";
    EXPECT_EQ(entry->GenerateXML(false).find(L"typed "), std::wstring::npos) << "the text was applied";
    EXPECT_EQ(editor->GetWholeText().find(L"typed "), std::wstring::npos) << "the page keeps the text not applied";
    EXPECT_FALSE(editor->HoldsPendingText());
    if (c.waits == teWaits::Nothing) {
      uitest::RunPosted();
      EXPECT_TRUE(t.services.messages->Texts().empty()) << AllTold(t.services.messages->Texts());
      continue;
    }
    ASSERT_TRUE(uitest::PumpUntil([&] { return !t.services.messages->Texts().empty(); }, 10000))
        << "the user is not told that his typing was not applied";
    uitest::RunPosted();
    ASSERT_EQ(t.services.messages->Texts().size(), 1u) << AllTold(t.services.messages->Texts());
    const std::wstring told = t.services.messages->Texts()[0];
    EXPECT_EQ(told.rfind(L"The XML text was not applied: what it changes was changed", 0), 0u) << tToUTF8(told);
    EXPECT_NE(told.find(typed), std::wstring::npos) << "not the whole of what was typed: " << tToUTF8(told);
  }
}

// A value the F7 page shows changed elsewhere and the page showed it
// again: Ctrl+Z on the page never brings back the text from before the
// change (nor earlier typing of the page's own), so the old value is never
// applied over the new one, whether the page had the keyboard or not.
TEST(TwoWindowsPages, UndoOnTheXMLPageAfterAChangeMadeElsewhereNeverBringsTheOldValueBack) {
  TwoWindows t;
  ZVXMLEditor* editor = t.XMLPage();
  ASSERT_NE(editor, nullptr) << "no second window, or no XML editor page in the first";
  const struct {
    const char* name;
    bool keyboard;     // in the page, else in the other window
    bool typedBefore;  // the page's own typing applied before the change
  } cases[] = {{"the page has the keyboard", true, false},
               {"the page has the keyboard, its own typing applied before", true, true},
               {"the other window has the keyboard", false, false}};
  tcDocument* doc = tApp()->GetCurrentDoc();
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tcEntry* entry = t.ShowInA(++row);
    ASSERT_NE(entry, nullptr) << "no row " << row;
    ASSERT_EQ(editor->GetEditNode(), entry);
    const uint32_t termId = entry->GetChild(entry->GetNumChildren() - 1)->GetID();
    // The term as the document holds it now (applied text may make its
    // nodes anew).
    auto term = [&] { return doc->FindNodeByID(termId); };
    ASSERT_NE(term(), nullptr);
    ASSERT_FALSE(term()->GetAttributeSByName(L"Term").empty()) << tToUTF8(entry->GenerateXML(false));
    if (c.keyboard) {
      ASSERT_TRUE(t.KeyboardToThePage()) << "the page never got the keyboard";
    } else {
      ASSERT_TRUE(t.Select(t.b));
    }
    if (c.typedBefore) {
      ASSERT_FALSE(TypeIntoThePage(editor, true, "own ").empty());
      tFlushPendingEdits();
      ASSERT_NE(entry->GenerateXML(false).find(L"own "), std::wstring::npos) << "the page's own typing was not applied";
    }
    const std::wstring before = editor->GetWholeText();
    t.services.messages->shown.clear();

    const std::wstring value = L"changed elsewhere " + std::to_wstring(row);
    ASSERT_NE(term(), nullptr) << "the page's own typing took the term out";
    ASSERT_TRUE(term()->SetAttributeSByName(L"Term", value));
    Evt_NodeModified.Trigger(nullptr, term());
    ASSERT_TRUE(uitest::PumpUntil([&] { return editor->GetWholeText().find(value) != std::wstring::npos; }, 10000))
        << "the page does not show the value changed: " << tToUTF8(editor->GetWholeText());
    const std::wstring shown = editor->GetWholeText();

    // Ctrl+Z as the page's keys carry it out, as often as the user may
    // press it; then whatever it started is applied.
    for (int i = 0; i < 3; ++i) editor->CmdKeyExecute(wxSTC_CMD_UNDO);
    tFlushPendingEdits();
    uitest::RunPosted();
    EXPECT_NE(editor->GetWholeText(), before) << "undo brought back the text from before the change";
    EXPECT_EQ(editor->GetWholeText(), shown) << "undo reached back past the change";
    ASSERT_NE(term(), nullptr) << "the term was taken out";
    EXPECT_EQ(term()->GetAttributeSByName(L"Term"), value) << "the old value was applied over the change";
    EXPECT_FALSE(editor->HoldsPendingText());
    EXPECT_TRUE(t.services.messages->Texts().empty()) << AllTold(t.services.messages->Texts());
  }
}

// Another window's F7 page, showing the same entry, applies its text,
// which takes a node out of it: the first window's page follows while that
// parse runs as it follows a script's change, whether it has the keyboard
// or holds text that does not
// parse (over the removal it is not applied; the user is told). Only the
// changes a page's own text makes are left to that page.
TEST(TwoWindowsPages, TheXMLPageFollowsWhatTheOtherWindowsPageApplies) {
  TwoWindows t;
  ZVXMLEditor* editor = t.XMLPage();
  ASSERT_NE(editor, nullptr) << "no second window, or no XML editor page in the first";
  const tsOtherPage page(t.b);
  ZVXMLEditor* other = page.editor;
  const struct {
    const char* name;
    bool typing;  // text that does not parse waits on the first page, else it has the keyboard
  } cases[] = {{"the first page has the keyboard", false}, {"text that does not parse waits on the first page", true}};
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tcEntry* entry = t.ShowInA(++row);
    ASSERT_NE(entry, nullptr) << "no row " << row;
    other->SetEditNode(entry, 0);
    ASSERT_EQ(editor->GetEditNode(), entry);
    ASSERT_EQ(other->GetEditNode(), entry);
    ASSERT_GT(entry->GetNumChildren(), 1);
    tcNode* last = entry->GetChild(entry->GetNumChildren() - 1);
    const uint32_t lastId = last->GetID();
    const std::wstring lastIdText = L" id=\"" + std::to_wstring(lastId) + L"\"";
    ASSERT_NE(editor->GetWholeText().find(lastIdText), std::wstring::npos);
    if (c.typing) {
      ASSERT_FALSE(TypeIntoThePage(editor, false).empty());
      ASSERT_TRUE(editor->HoldsUnappliedText());
    } else {
      ASSERT_TRUE(t.KeyboardToThePage()) << "the page never got the keyboard";
    }
    t.services.messages->shown.clear();

    const std::wstring applied = WithoutTheLastNode(other->GetWholeText(), last);
    ASSERT_NE(applied, other->GetWholeText());
    other->SetText(applied);
    ASSERT_TRUE(other->HoldsPendingText()) << tToUTF8(applied);
    tFlushPendingEdits();
    ASSERT_EQ(nullptr, tApp()->GetCurrentDoc()->FindNodeByID(lastId)) << "the second page's text was not applied";
    EXPECT_EQ(editor->GetEditNode(), entry);
    EXPECT_EQ(editor->GetWholeText().find(lastIdText), std::wstring::npos)
        << "the first page still shows the node taken out: " << tToUTF8(editor->GetWholeText());
    if (c.typing) {
      ASSERT_TRUE(uitest::PumpUntil([&] { return !t.services.messages->Texts().empty(); }, 10000))
          << "the user is not told that his typing was not applied";
      EXPECT_EQ(t.services.messages->Texts()[0].rfind(L"The XML text was not applied: what it changes was deleted", 0), 0u)
          << tToUTF8(t.services.messages->Texts()[0]);
      EXPECT_FALSE(editor->HoldsPendingText());
      EXPECT_EQ(editor->GetWholeText().find(L"typed "), std::wstring::npos);
    }
    uitest::RunPosted();
    EXPECT_EQ(t.services.messages->Texts().size(), c.typing ? 1u : 0u) << AllTold(t.services.messages->Texts());
    EXPECT_EQ(nullptr, tApp()->GetCurrentDoc()->FindNodeByID(lastId)) << "the node taken out was made again";
  }
}

// Another editor's text (another window's page), applied from the edit
// queue or on that editor's own timer, takes nodes out of the entry the F7
// page shows and changes a value: its parse tells of each node it takes out
// or puts in, yet the page makes its text anew once, after the parse, and
// shows the entry as the parse left it.
TEST(TwoWindowsPages, TheXMLPageShowsAParseElsewhereOnce) {
  TwoWindows t;
  ZVXMLEditor* editor = t.XMLPage();
  ASSERT_NE(editor, nullptr) << "no second window, or no XML editor page in the first";
  const tsOtherPage page(t.b);
  ZVXMLEditor* other = page.editor;
  tsQueueSwitch queue;
  const struct {
    const char* name;
    bool queue;  // from the edit queue, else on the other editor's timer
  } cases[] = {{"applied from the edit queue", true}, {"applied on the other editor's timer", false}};
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    queue.Use(c.queue);
    tcEntry* entry = t.ShowInA(++row);
    ASSERT_NE(entry, nullptr) << "no row " << row;
    ASSERT_GT(entry->GetNumChildren(), 2u);
    ASSERT_TRUE(t.Select(t.b));
    other->SetEditNode(entry, 0);
    ASSERT_EQ(editor->GetEditNode(), entry);
    // The last two nodes taken out, the first term's value changed.
    const tcNode* last = entry->GetChild(entry->GetNumChildren() - 1);
    const uint32_t lastId = last->GetID();
    const std::wstring lastIdText = L" id=\"" + std::to_wstring(lastId) + L"\"";
    std::wstring applied = WithoutTheLastNode(other->GetWholeText(), entry->GetChild(entry->GetNumChildren() - 2));
    const size_t value = applied.find(L" Term=\"");
    ASSERT_NE(value, std::wstring::npos) << tToUTF8(applied);
    applied.insert(value + 7, L"parsed elsewhere ");
    const uint64_t made = editor->TextsMade();
    other->SetText(applied);
    ASSERT_TRUE(other->HoldsPendingText()) << tToUTF8(applied);
    tFlushPendingEdits();
    ASSERT_EQ(nullptr, tApp()->GetCurrentDoc()->FindNodeByID(lastId)) << "the other editor's text was not applied";
    EXPECT_EQ(editor->TextsMade() - made, 1u) << "the page made its text more than once for one parse";
    EXPECT_EQ(editor->GetEditNode(), entry);
    const std::wstring shown = editor->GetWholeText();
    EXPECT_EQ(shown.find(lastIdText), std::wstring::npos) << "the page still shows a node taken out: " << tToUTF8(shown);
    EXPECT_NE(shown.find(L"parsed elsewhere "), std::wstring::npos) << "the page lacks the value: " << tToUTF8(shown);
    uitest::RunPosted();
    EXPECT_EQ(editor->TextsMade() - made, 1u) << "the page made its text again after the parse";
    EXPECT_TRUE(t.services.messages->Texts().empty()) << AllTold(t.services.messages->Texts());
  }
}

// Text on the F7 page that does not parse, when the program moves the
// selection on without asking (a script, a link, another window): the
// page keeps the text with the entry it was typed for, so that the user can
// fix it, and tells him once; fixed, the text goes to that entry. Should
// that entry be deleted meanwhile, the text is not applied: the user is
// told, with what he typed, and the page shows the selected entry.
TEST(TwoWindowsPages, TextThatDoesNotParseStaysOnThePageWhenTheProgramMovesTheSelection) {
  TwoWindows t;
  ZVXMLEditor* editor = t.XMLPage();
  ASSERT_NE(editor, nullptr) << "no second window, or no XML editor page in the first";
  CSection* a = t.a;
  tsQueueSwitch queue;
  queue.Use(true);
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "the entry then deleted elsewhere" : "the text then fixed");
    const int row = deleted ? 4 : 1;
    ASSERT_GT(a->Model().List().NumRows(), row + 2);
    tcEntry* entry = t.SelectInA(row);
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(editor->GetEditNode(), entry);
    const std::wstring shown = editor->GetWholeText();
    const std::wstring typed = TypeIntoThePage(editor, false);
    ASSERT_TRUE(editor->HoldsUnappliedText()) << tToUTF8(typed);
    t.services.messages->shown.clear();

    for (int moves = 1; moves <= 2; ++moves) {
      tcEntry* next = a->Model().List().RowEntry(row + moves);
      a->Model().Selection().SelectEntry(next->GetID(), true);
      ASSERT_EQ(a->Model().Selection().SelectedEntry(), next);
      uitest::RunPosted();
      EXPECT_EQ(editor->GetEditNode(), entry) << "the page let go of the entry its text was typed for";
      EXPECT_EQ(editor->GetWholeText(), typed) << "the page lost the text";
      EXPECT_TRUE(editor->HoldsUnappliedText());
      ASSERT_EQ(t.services.messages->Texts().size(), 1u) << "told once, after the first move";
      EXPECT_EQ(t.services.messages->Texts()[0].rfind(L"The XML editor still shows the node its text was typed for", 0), 0u)
          << tToUTF8(t.services.messages->Texts()[0]);
    }
    if (!deleted) {
      // Fixed: "typed " taken away again, "fixed " typed into a term.
      editor->SetText(shown);
      ASSERT_FALSE(editor->HoldsUnappliedText());
      ASSERT_FALSE(TypeIntoThePage(editor, true, "fixed ").empty());
      tFlushPendingEdits();
      EXPECT_NE(entry->GenerateXML(false).find(L"fixed "), std::wstring::npos) << "the fixed text went elsewhere";
      EXPECT_EQ(a->Model().Selection().SelectedEntry()->GenerateXML(false).find(L"fixed "), std::wstring::npos);
      uitest::RunPosted();
      EXPECT_EQ(t.services.messages->Texts().size(), 1u) << AllTold(t.services.messages->Texts());
      continue;
    }
    const uint32_t entryId = entry->GetID();
    DeleteElsewhere(entry);
    ASSERT_TRUE(uitest::PumpUntil([&] { return t.services.messages->Texts().size() > 1; }, 10000))
        << "the user is not told that his text was not applied";
    const std::wstring told = t.services.messages->Texts()[1];
    EXPECT_EQ(told.rfind(L"The XML text was not applied: what it changes was deleted", 0), 0u) << tToUTF8(told);
    EXPECT_NE(told.find(typed.substr(0, 40)), std::wstring::npos) << "without what was typed: " << tToUTF8(told);
    EXPECT_EQ(nullptr, tApp()->GetCurrentDoc()->FindNodeByID(entryId));
    EXPECT_EQ(editor->GetEditNode(), a->Model().Selection().SelectedNode());
    EXPECT_FALSE(editor->HoldsUnappliedText());
  }
}

// The F7 page takes typing as the entry edits' commands run: with an entry
// shown and for a user who may edit entries; with no entry shown (typing
// went nowhere) and for a reader it is read only, the reader's with the
// reason in its note; the page follows the selection and the rights, and
// what was typed before the right went is not applied (the user is told).
TEST(TwoWindowsPages, TheXMLPageTakesTypingByItsRule) {
  TwoWindows t;
  ZVXMLEditor* editor = t.XMLPage();
  ASSERT_NE(editor, nullptr) << "no second window, or no XML editor page in the first";
  CSection* a = t.a;
  auto takesTyping = [&] { return !editor->IsReadOnlyText() && !editor->GetReadOnly(); };
  tcEntry* entry = t.SelectInA(1);
  ASSERT_NE(entry, nullptr);
  wxTheApp->ProcessPendingEvents();
  EXPECT_TRUE(a->Attributes().ShouldEnableXML_F7());
  EXPECT_TRUE(takesTyping()) << "an entry shown, a user who may edit it";

  a->Model().Selection().SelectEntry(0, true);
  wxTheApp->ProcessPendingEvents();
  ASSERT_EQ(editor->GetEditNode(), nullptr);
  EXPECT_FALSE(a->Attributes().ShouldEnableXML_F7());
  EXPECT_FALSE(takesTyping()) << "no entry shown";
  const std::wstring before = entry->GenerateXML(false);
  editor->AddText("typed ");
  EXPECT_TRUE(editor->GetWholeText().empty()) << "the page took typing that goes nowhere";

  a->Model().Selection().SelectEntry(entry->GetID(), true);
  wxTheApp->ProcessPendingEvents();
  EXPECT_TRUE(takesTyping()) << "the entry shown again";
  {
    tcUserAtWork reader(tApp()->GetCurrentDoc(), L"reader");
    ASSERT_TRUE(reader.LoggedOn());
    uitest::RunPosted();
    ASSERT_TRUE(takesTyping()) << "the user may edit entries yet";
    // Typed while he may, still waiting in the queue when the right goes
    // (the panes follow the rights at once here, before the queue's tick):
    // the text is not applied, and he is told with what he typed.
    const bool queueWas = tApp()->Switches().bUseNewEditController;
    tApp()->Switches().bUseNewEditController = true;
    const std::wstring typed = TypeIntoThePage(editor, true);
    ASSERT_TRUE(tEditQueue().Holds(entry)) << tToUTF8(typed);
    t.services.messages->shown.clear();
    reader.Take(PRIV_EDITENTRIES);
    a->Attributes().RebuildAttributes(false);
    EXPECT_FALSE(takesTyping()) << "a reader's page takes typing";
    tFlushPendingEdits();
    uitest::RunPosted();
    tApp()->Switches().bUseNewEditController = queueWas;
    ASSERT_EQ(t.services.messages->Texts().size(), 1u) << AllTold(t.services.messages->Texts());
    const std::wstring told = t.services.messages->Texts()[0];
    EXPECT_EQ(told.rfind(L"The XML text was not applied: your user account may no longer edit entries", 0), 0u)
        << tToUTF8(told);
    EXPECT_NE(told.find(typed.substr(0, 40)), std::wstring::npos) << "without what was typed: " << tToUTF8(told);
    EXPECT_EQ(editor->GetWholeText().find(L"typed "), std::wstring::npos) << "the page keeps the text not applied";
    EXPECT_FALSE(editor->HoldsPendingText());
    EXPECT_FALSE(a->Attributes().ShouldEnableXML_F7());
    EXPECT_EQ(editor->GetEditNode(), entry);
    EXPECT_FALSE(editor->GetWholeText().empty()) << "the reader reads the entry";
    const int page = a->GetNotebook()->FindPage(editor);
    ASSERT_NE(page, wxNOT_FOUND);
    a->GetNotebook()->SetSelection(static_cast<size_t>(page));
    uitest::Screenshot(t.s.frame, "xml_editor_f7_reader.png", 300);
    reader.Give(PRIV_EDITENTRIES);
    ASSERT_TRUE(uitest::PumpUntil([&] { return takesTyping(); }, 10000)) << "the right given back";
  }
  EXPECT_EQ(before, entry->GenerateXML(false));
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
