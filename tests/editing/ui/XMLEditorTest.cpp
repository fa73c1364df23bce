// The XML editor control on a small dictionary: what it shows, the keys it
// edits itself with their queue delays and timer intervals, the attempt-edit
// check, the text-without-node hook and formatting sent to the focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "common/EditLogic.h"
#include "common/TextUtils.h"
#include "common/ui/DlgOverlay.h"
#include "editing/EditQueue.h"
#include "editing/EditingDocs.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/UserText.h"
#include "fendcore/model/Node.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Users.h"
#include "fendcore/settings/Config.h"
#include "support/ServiceDoubles.h"
#include "support/WxTestEnvironment.h"
#include "fendcore/app/AppContext.h"

namespace {

// Drives a real editor control with hand-made key events and checks its text, its caret and how
// the change is passed on. With bUseNewEditController set, a change is expected as one event in
// the shared edit queue; with it cleared, the control's own timer is expected to run instead. The
// fixture builds a fresh frame, editor and document for each test, while the queue, the text field
// options, the switch and g_bAllow are globals that have to be reset around it. A test normally
// loads a state with Show, which also empties the queue, then sends a key and reads the result.
const auto* const g_envXMLEditorTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironmentWithSettings);

using editingtest::Dict;

// Shortcut keys of the options for these tests: F2 a tag, F3 a script, F4 text.
bool Shortcut(int code, bool ctrl, bool alt, bool shift, std::wstring& text) {
  // Refusing modified keys leaves Ctrl+X and Ctrl+B to the editor's own handling.
  if (ctrl || alt || shift) return false;
  if (code == WXK_F2) text = L"$TAG$:T";
  else if (code == WXK_F3) text = L"$LUA$:print(1)";
  else if (code == WXK_F4) text = L"inserted";
  else return false;
  return true;
}
bool Rules(std::vector<tsRAYTRule>& rules) {
  rules = {{L"teh", L"the", true}};
  return true;
}

// The answer Gate gives to the attempt-edit check. One test leaves it false, so SetUp sets it back
// to true.
bool g_bAllow = true;
bool Gate(wxWindow*, void*) { return g_bAllow; }

struct HookCall {
  int calls = 0;
  std::wstring text;
};
// The first argument is the HookCall given at registration. The call count lets a test tell one
// report from several.
void OnTextWithoutNode(void* data, void*, int, ZVXMLEditor*, const std::wstring& text) {
  HookCall* h = static_cast<HookCall*>(data);
  ++h->calls;
  h->text = text;
}

class XMLEditorTest : public ::testing::Test {
 protected:
  // A pane field of the dictionary's notes, the caret at its start.
  ZVXMLEditor* NewNotesField(Dict& dict) const {
    ZVXMLEditor* field = new ZVXMLEditor(frame, wxID_ANY, dict.doc.get(), true, false, true, tGUID(), wxPoint(0, 210),
                                         wxSize(300, 25), wxBORDER_SIMPLE);
    field->SetOverlayHandler(&Gate, nullptr);
    field->SetEditNode(dict.notes, 0);
    field->SetSelection(0, 0);
    return field;
  }
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "XML", wxDefaultPosition, wxSize(500, 300));
    editor = new ZVXMLEditor(frame, wxID_ANY, d.doc.get(), true, false, true, tGUID(), wxDefaultPosition,
                             wxSize(400, 200), wxBORDER_SIMPLE);
    frame->Show();
    editor->SetOverlayHandler(&Gate, nullptr);
    g_bAllow = true;
    tsTextFieldOptions o;
    o.shortcut = &Shortcut;
    o.raytRules = &Rules;
    tSetTextFieldOptions(o);
    tFillDefaultMarkupKeys();
    tApp()->Switches().bUseNewEditController = true;
    tEditQueue().Clear();
  }
  void TearDown() override {
    tEditQueue().Clear();
    tSetTextFieldOptions(tsTextFieldOptions());
    tApp()->Switches().bUseNewEditController = false;
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  void Key(int code, bool ctrl = false) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    e.m_controlDown = ctrl;
    editor->OnKeyDown(e);
  }
  void Char(wchar_t c) {
    wxKeyEvent e(wxEVT_CHAR);
    e.m_keyCode = c;
    e.m_uniChar = c;
    editor->OnChar(e);
  }
  // The editor shows plain text t with the caret (or selection) given in
  // code points.
  void Show(const std::wstring& t, int from, int to) {
    editor->SetEditNode(d.notes, 0);
    editor->SetText(wxString(t));
    tEditQueue().Clear();
    editor->SetSelection(tIndexToUTF8Byte(t, from), tIndexToUTF8Byte(t, to));
  }
  int QueuedDelay() const {
    return tEditQueue().GetNumEvents() == 1 ? tEditQueue().GetEvents()[0].m_nDelay : -1;
  }
  Dict d;
  tcServiceDoubles services;
  wxFrame* frame = nullptr;
  ZVXMLEditor* editor = nullptr;
};

TEST_F(XMLEditorTest, ShowsTheNodeWithHiddenIDs) {
  g_DebugSwitches.bShowIDs = false;
  editor->SetEditNode(d.entry, 1);
  const std::wstring id = std::to_wstring(d.notes->GetID());
  EXPECT_EQ(editor->GetWholeText(), L"<Notes id=\"" + id + L"\">old</Notes>");
  // "<Notes" fills positions 0 to 5, so the hidden style begins with the space before id, at 6.
  // The ID stays in the text and is only styled.
  EXPECT_EQ(editor->GetStyleAt(6), kXMLStyleID);
  // For an ID of n digits, 5 + n + 7 is the closing '>': the space and id=" take 6 to 10, the
  // digits start at 11, and the quote is at 11 + n.
  EXPECT_NE(editor->GetStyleAt(5 + static_cast<int>(id.size()) + 7), kXMLStyleID);
  EXPECT_EQ(editor->GetCurrentPos(), 0) << "a pane field starts at the beginning";
  // Reloading the same node keeps the caret's distance from the end.
  editor->SetSelection(3, 3);
  editor->SetEditNode(d.entry, 1);
  EXPECT_EQ(editor->GetCurrentPos(), 3);
  // Loading a node must not be undoable, or undo could bring back the text of an earlier load.
  EXPECT_FALSE(editor->CanUndo());
  editor->SetEditNode(nullptr, 0);
  EXPECT_EQ(editor->GetWholeText(), L"");
}

TEST_F(XMLEditorTest, KeysEditAndReportWithTheirOwnDelays) {
  // Positions and caret are in code points, and a delay of -1 means nothing was queued. Keys that
  // change nothing, such as backspace at the start, still queue an event with their delay.
  struct Case {
    const char* name;
    std::wstring text;
    int from, to;
    int key;
    bool ctrl;
    std::wstring expected;
    int caret, delay;
  } cases[] = {
      {"backspace at the start", L"abc", 0, 0, WXK_BACK, false, L"abc", 0, kEditDelayDelete},
      {"backspace", L"abc", 2, 2, WXK_BACK, false, L"ac", 1, kEditDelayDelete},
      {"backspace over a selection", L"abcd", 1, 3, WXK_BACK, false, L"ad", 1, kEditDelayDelete},
      {"delete at the end", L"abc", 3, 3, WXK_DELETE, false, L"abc", 3, kEditDelayDelete},
      {"delete", L"\u00e9t\u00e9", 0, 0, WXK_DELETE, false, L"t\u00e9", 0, kEditDelayDelete},
      {"cut without a selection", L"abc", 1, 1, 'X', true, L"abc", 1, kEditDelayCut},
      {"cut", L"a<b id=\"7\">c</b>", 1, 16, 'X', true, L"a", 1, kEditDelayCut},
      {"markup without selection", L"ab", 1, 1, 'B', true, L"a%bb", 3, kEditDelayText},
      {"markup wraps", L"a word", 2, 6, 'B', true, L"a %bword%b", 10, kEditDelayText},
      {"markup unwraps", L"a %bword%b", 2, 10, 'B', true, L"a word", 6, kEditDelayText},
      // The structure has no element T: text with its tags does not parse,
      // so nothing goes to the node.
      {"tag opens", L"x", 1, 1, WXK_F2, false, L"x<T>", 4, -1},
      {"tag closes", L"<T>x", 4, 4, WXK_F2, false, L"<T>x</T>", 8, -1},
      {"tag opens after its end", L"<T>x</T>", 8, 8, WXK_F2, false, L"<T>x</T><T>", 11, -1},
      {"a longer tag name counts", L"<Tx>y", 5, 5, WXK_F2, false, L"<Tx>y</T>", 9, -1},
      {"script shortcut", L"x", 1, 1, WXK_F3, false, L"x", 1, -1},
      {"text shortcut", L"x", 1, 1, WXK_F4, false, L"xinserted", 9, kEditDelayText},
  };
  for (const Case& c : cases) {
    Show(c.text, c.from, c.to);
    Key(c.key, c.ctrl);
    EXPECT_EQ(editor->GetWholeText(), c.expected) << c.name;
    // The caret comes back in bytes and is converted before comparing. For "markup wraps", the
    // four letters at 2 to 6 gain two marks of two characters each, so the caret ends at 2 + 8 =
    // 10.
    EXPECT_EQ(tUTF8ByteToIndex(editor->GetWholeText(), editor->GetCurrentPos()), c.caret) << c.name;
    EXPECT_EQ(QueuedDelay(), c.delay) << c.name;
    EXPECT_FALSE(editor->IsTimerRunning()) << c.name;
  }
  // The cut text went to the clipboard without its ID; cutting nothing left
  // the clipboard alone.
  services.clipboard->text.clear();
  services.clipboard->sets = 0;
  Show(L"a<b id=\"7\">c</b>", 1, 16);
  Key('X', true);
  EXPECT_EQ(services.clipboard->text, L"<b>c</b>");
  Show(L"abc", 1, 1);
  Key('X', true);
  // Still 1 from the first cut: the second, without a selection, did not set the clipboard.
  EXPECT_EQ(services.clipboard->sets, 1);
}

TEST_F(XMLEditorTest, WithoutTheQueueTheTimerRunsWithTheKeysInterval) {
  // SetUp turned the queue on, so it has to be turned off here before the first key.
  tApp()->Switches().bUseNewEditController = false;
  struct Case {
    int key;
    bool ctrl;
    int interval;
  } cases[] = {{WXK_BACK, false, kEditIntervalDelete}, {WXK_DELETE, false, kEditIntervalDelete},
               {'X', true, kEditIntervalCut}};
  for (const Case& c : cases) {
    // There is no selection, so the cut removes nothing, yet its timer is still expected to start.
    Show(L"abc", 1, 1);
    Key(c.key, c.ctrl);
    EXPECT_TRUE(editor->IsTimerRunning());
    EXPECT_EQ(editor->GetTimerInterval(), c.interval) << c.key;
    EXPECT_EQ(tEditQueue().GetNumEvents(), 0u);
  }
  Show(L"teh", 3, 3);
  Char(L' ');
  EXPECT_EQ(editor->GetWholeText(), L"the ");
  EXPECT_EQ(editor->GetTimerInterval(), kEditIntervalReplace);
  // The timer's re-parse writes the node.
  ZVXMLEditor::FlushPendingTimers();
  EXPECT_EQ(d.notes->GetText(), L"the ");
  EXPECT_FALSE(editor->IsTimerRunning());
}

// A handler of the edit's change deletes the node (as a change another
// user saved, read meanwhile, does): the control lets the node go and the
// user is told once, after the edit's handler, not only in the log.
TEST_F(XMLEditorTest, ANodeDeletedWhileItsEditRunsIsToldOnce) {
  tApp()->Switches().bUseNewEditController = false;
  const std::wstring gone = L"Warning: Edit control node deleted from inside edit handler, please reselect the node";
  Show(L"abc", 3, 3);
  Key(WXK_BACK);
  ASSERT_TRUE(editor->IsTimerRunning());
  struct tsDeleter {
    Dict* d;
    size_t shownDuringTheEdit = 0;
    tcServiceDoubles* services;
  } deleter{&d, 0, &services};
  Evt_NodeModified.AddHandler(&deleter, [](tcEvent*, void* owner, void* sender, void*) {
    auto* self = static_cast<tsDeleter*>(owner);
    if (!self->d->notes || sender != self->d->notes) return;
    self->shownDuringTheEdit = self->services->messages->shown.size();
    tcNode* n = self->d->notes;
    self->d->notes = nullptr;
    n->GetParent()->RemoveChild(n);
    self->d->doc->DeleteTreeFromDoc(n);
    self->d->doc->DeleteTreeFromMem(n);
  });
  const size_t before = kwVisibleWarningCount();
  ZVXMLEditor::FlushPendingTimers();
  Evt_NodeModified.RemoveHandler(&deleter);
  ASSERT_EQ(d.notes, nullptr) << "the handler ran";
  EXPECT_EQ(deleter.shownDuringTheEdit, 0u);
  EXPECT_EQ(services.messages->Texts(), std::vector<std::wstring>{gone});
  const std::vector<std::wstring> logged = kwVisibleWarnings(before);
  EXPECT_EQ(std::count(logged.begin(), logged.end(), gone), 1);
  // The control holds no node: typing there edits nothing.
  Char(L'x');
  ZVXMLEditor::FlushPendingTimers();
  EXPECT_EQ(services.messages->Texts().size(), 1u);
}

// The node the control shows goes while it is open: deleted in another
// window (or by a script) and another node made where it lay, or taken out
// of the tree and kept. What was typed before, carried out once the user
// leaves the field, and what is typed after go to neither: the control
// holds its node by its ID, not by its address. The user is told once that
// his typing went nowhere; given a node again (he reselects it), the
// control edits it.
TEST_F(XMLEditorTest, ANodeGoneWhileShownIsNotEditedThroughItsPlace) {
  const std::wstring gone = L"Warning: Edit control node deleted from inside edit handler, please reselect the node";
  struct Case {
    const char* what;
    bool freed;
    bool queue;  // the typing waits in the edit queue, else on the control's timer
  } cases[] = {{"deleted, another node made where it lay", true, false},
               {"taken out of the tree and kept", false, false},
               {"deleted, another node made where it lay (queued)", true, true},
               {"taken out of the tree and kept (queued)", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tApp()->Switches().bUseNewEditController = c.queue;
    Dict dict;
    ZVXMLEditor* const page = editor;
    editor = NewNotesField(dict);
    editor->AddText("x");
    ASSERT_TRUE(c.queue ? tEditQueue().Holds(dict.notes) : editor->IsTimerRunning());
    // The user leaves the field: the edit is carried out after the event.
    wxFocusEvent leave(wxEVT_KILL_FOCUS, editor->GetId());
    leave.SetEventObject(editor);
    editor->GetEventHandler()->ProcessEvent(leave);
    tcNode* notes = dict.notes;
    tcNode* there = notes;  // what lies where the node was
    if (c.freed) {
      const void* place = notes;
      dict.doc->DeleteTree(notes);
      there = nullptr;
      std::vector<tcNode*> made;
      for (int i = 0; i < 10000 && !there; ++i) {
        tcNode* n = dict.doc->AllocateElementByID(14);
        made.push_back(n);
        if (n == place) there = n;
      }
      // An allocator that keeps freed memory back for a while (the address
      // sanitizer's) makes none there: the last one made stands in, and the
      // editor must still not read the freed node.
      if (!there) there = made.back();
      for (tcNode* n : made)
        if (n != there) tDeleteNode(n);
      there->AddChildLast(dict.doc->AllocateTextNodeWithValue(L"another"));
      dict.entry->AddChildLast(there);
    } else {
      dict.entry->RemoveChild(notes);
    }
    const std::wstring before = there->GenerateXML(false);
    services.messages->shown.clear();
    wxTheApp->ProcessPendingEvents();
    tFlushPendingEdits();
    EXPECT_EQ(editor->GetEditNode(), nullptr);
    EXPECT_EQ(services.messages->Texts(), std::vector<std::wstring>{gone}) << "told as he leaves the field";
    editor->AddText("y");
    tFlushPendingEdits();
    EXPECT_EQ(there->GenerateXML(false), before);
    EXPECT_EQ(services.messages->Texts(), std::vector<std::wstring>{gone});
    tcNode* next = c.freed ? there : notes;
    if (!c.freed) dict.entry->AddChildLast(notes);
    editor->SetEditNode(next, 0);
    editor->SetSelection(0, 0);
    editor->AddText("z");
    tFlushPendingEdits();
    EXPECT_EQ(next->GetText(), c.freed ? L"zanother" : L"zold") << "the reselected node takes the typing";
    editor->Destroy();
    editor = page;
  }
}

// The node goes while its typed text waits in the queue and the user stays
// in the field: the queue's tick tells him once, with what he typed; typing
// on into the control that showed it tells him nothing more.
TEST_F(XMLEditorTest, AQueuedEditOfANodeGoneIsToldOnceWithItsText) {
  tApp()->Switches().bUseNewEditController = true;
  Dict dict;
  ZVXMLEditor* const page = editor;
  editor = NewNotesField(dict);
  editor->AddText("typed ");
  ASSERT_TRUE(tEditQueue().Holds(dict.notes));
  tcNode* notes = dict.notes;
  dict.entry->RemoveChild(notes);
  dict.doc->DeleteTreeFromDoc(notes);
  dict.doc->DeleteTreeFromMem(notes);
  dict.notes = nullptr;
  services.messages->shown.clear();
  for (int tick = 0; tick < 3; ++tick) tProcessEditEvents(100);
  EXPECT_EQ(tEditQueue().GetNumEvents(), 0u);
  ASSERT_EQ(services.messages->Texts().size(), 1u);
  const std::wstring told = services.messages->Texts()[0];
  EXPECT_EQ(told.rfind(L"The XML text was not applied: what it changes was deleted", 0), 0u) << tToUTF8(told);
  EXPECT_NE(told.find(L"typed old"), std::wstring::npos) << tToUTF8(told);
  editor->AddText("more");
  tFlushPendingEdits();
  EXPECT_EQ(editor->GetEditNode(), nullptr);
  EXPECT_EQ(services.messages->Texts().size(), 1u) << "told again";
  editor->Destroy();
  editor = page;
  tApp()->Switches().bUseNewEditController = false;
}

// Typed text that does not parse, when the program gives the control
// another node (or none) without asking: a page keeps the text with the
// node it was typed for, so that the user can fix it, and tells him once;
// a pane field, whose row now stands for the other node, shows that node
// and tells him what he typed. Neither drops the text without a word.
TEST_F(XMLEditorTest, TextThatDoesNotParseIsKeptOrToldWhenTheControlIsGivenAnotherNode) {
  Dict dict;
  for (const bool paneField : {false, true}) {
    SCOPED_TRACE(paneField ? "a pane field" : "a page");
    ZVXMLEditor* control = new ZVXMLEditor(frame, wxID_ANY, dict.doc.get(), paneField, false, true, tGUID(),
                                           wxPoint(0, 210), wxSize(300, paneField ? 25 : 80), wxBORDER_SIMPLE);
    control->SetOverlayHandler(&Gate, nullptr);
    control->SetEditNode(dict.notes, 0);
    control->SetSelection(0, 0);
    control->AddText("<");
    const std::wstring typed = control->GetWholeText();
    ASSERT_TRUE(control->HoldsUnappliedText()) << tToUTF8(typed);
    services.messages->shown.clear();
    for (tcNode* other : {static_cast<tcNode*>(dict.definition), static_cast<tcNode*>(nullptr)}) {
      control->SetEditNode(other, 0);
      uitest::RunPosted();
      if (paneField) break;
      EXPECT_EQ(control->GetEditNode(), dict.notes) << "the page let go of the node its text was typed for";
      EXPECT_EQ(control->GetWholeText(), typed);
      EXPECT_TRUE(control->HoldsUnappliedText());
    }
    ASSERT_EQ(services.messages->Texts().size(), 1u) << "told once";
    const std::wstring told = services.messages->Texts()[0];
    if (paneField) {
      EXPECT_EQ(control->GetEditNode(), dict.definition);
      EXPECT_FALSE(control->HoldsUnappliedText());
      EXPECT_EQ(told.rfind(L"The XML text of a field was not applied", 0), 0u) << tToUTF8(told);
      EXPECT_NE(told.find(typed), std::wstring::npos) << "without what was typed: " << tToUTF8(told);
    } else {
      EXPECT_EQ(told.rfind(L"The XML editor still shows the node its text was typed for", 0), 0u) << tToUTF8(told);
    }
    EXPECT_EQ(dict.notes->GenerateXML(false).find(L"<<"), std::wstring::npos);
    control->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
}

TEST_F(XMLEditorTest, ReplaceAsYouTypeKeepsTheSpace) {
  Show(L"a teh", 5, 5);
  Char(L' ');
  EXPECT_EQ(editor->GetWholeText(), L"a the ");
  EXPECT_EQ(QueuedDelay(), kEditDelayReplace);
  Show(L"a cat", 5, 5);
  Char(L' ');
  // Char calls only OnChar, and the control's default insertion does not follow. A space left to
  // the control therefore never appears in the text here.
  EXPECT_EQ(editor->GetWholeText(), L"a cat") << "no rule: the character goes on to the control";
  EXPECT_EQ(tEditQueue().GetNumEvents(), 0u);
}

TEST_F(XMLEditorTest, ARefusedEditChangesNothing) {
  Show(L"abc", 3, 3);
  // Closed only after Show, so the starting text is in place before edits are refused.
  g_bAllow = false;
  Key(WXK_BACK);
  Key('B', true);
  EXPECT_EQ(editor->GetWholeText(), L"abc");
  EXPECT_EQ(tEditQueue().GetNumEvents(), 0u);
  // A change the control made itself (a paste) is taken back.
  editor->SetEditNode(d.notes, 0);
  editor->AddText("pasted");
  // Pending events run first because the control may take the text back only after the insertion
  // has returned.
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(editor->GetWholeText(), L"old");
  EXPECT_EQ(tEditQueue().GetNumEvents(), 0u);
}

TEST_F(XMLEditorTest, TextWithoutANodeGoesToTheHookOnly) {
  HookCall hook;
  // Without a node there is nothing to write to, so even with the queue switched on the text is
  // expected in the hook alone.
  editor->SetEditNode(nullptr, -1);
  editor->SetTextWithoutNodeHook(&OnTextWithoutNode, &hook, nullptr, 0);
  editor->AddText("n");
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(hook.calls, 1);
  EXPECT_EQ(hook.text, L"n");
  EXPECT_EQ(tEditQueue().GetNumEvents(), 0u);
  EXPECT_FALSE(editor->IsTimerRunning());
  // Typing into a node queues the whole text; the timer stays off.
  editor->SetEditNode(d.notes, 0);
  // The caret is at the start after loading, so "x" lands before "old".
  editor->AddText("x");
  EXPECT_EQ(QueuedDelay(), kEditDelayText);
  EXPECT_EQ(tEditQueue().GetEvents()[0].m_sText, L"xold");
  EXPECT_FALSE(editor->IsTimerRunning());
  // Flushing writes the queued text to the node without waiting for the delay.
  tEditQueue().Flush();
  EXPECT_EQ(d.notes->GetText(), L"xold");
}

TEST_F(XMLEditorTest, TextWithoutANodeIsNotToldOnceItsEditorOrHookIsGone) {
  // The hook is told after the modification notice; by then the field may
  // be destroyed (the pane rebuilt, the window closed) or bound to another
  // box's hook.
  HookCall first, second;
  ZVXMLEditor* field = new ZVXMLEditor(frame, wxID_ANY, d.doc.get(), true, false, true, tGUID(), wxPoint(0, 210),
                                       wxSize(300, 25), wxBORDER_SIMPLE);
  field->SetEditNode(nullptr, -1);
  field->SetTextWithoutNodeHook(&OnTextWithoutNode, &first, nullptr, 0);
  field->AddText("n");
  field->Destroy();
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(first.calls, 0);

  editor->SetEditNode(nullptr, -1);
  editor->SetTextWithoutNodeHook(&OnTextWithoutNode, &first, nullptr, 0);
  editor->AddText("a");
  editor->SetTextWithoutNodeHook(&OnTextWithoutNode, &second, nullptr, 0);
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(first.calls, 0);
  EXPECT_EQ(second.calls, 0);
  // The same hook set again still gets what was typed for it.
  editor->AddText("b");
  editor->SetTextWithoutNodeHook(&OnTextWithoutNode, &second, nullptr, 0);
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(second.text, L"ab");
}

TEST_F(XMLEditorTest, TheNoteUnderTypedTextComesIntoViewOnAShortPage) {
  // A page with room for the note and its line, and one without.
  for (const int height : {160, 60}) {
    SCOPED_TRACE(height);
    ZVXMLEditor* page = new ZVXMLEditor(frame, wxID_ANY, d.doc.get(), false, false, true, tGUID(), wxPoint(0, 0),
                                        wxSize(300, height), wxBORDER_SIMPLE);
    page->SetPlainText(false);
    page->SetEditNode(d.notes, 0);
    const int shown = page->LinesOnScreen();
    ASSERT_GE(shown, 1);
    // The note under the last line, below the page's end.
    page->SetText("one\ntwo\nthree\nfour\nfive\nsix\nR&D <b>dept");
    ASSERT_TRUE(page->HoldsUnappliedText());
    const int line = page->GetLineCount() - 1;
    ASSERT_GT(page->AnnotationGetLines(line), 0);
    const int top = page->VisibleFromDocLine(line);
    const int end = top + std::max(1, page->WrapCount(line)) + page->AnnotationGetLines(line);
    const int first = page->GetFirstVisibleLine();
    if (end - top <= shown) {
      EXPECT_LE(first, top);
      EXPECT_EQ(end, first + shown);
    } else {
      // A note taller than the page shows from its line on.
      EXPECT_EQ(first, top);
    }
    page->Destroy();
  }
}

// A page of a termbase of many languages: a line of Han, Hangul, Arabic,
// Hebrew, Thai and Devanagari terms, drawn in the taller fonts that have
// their glyphs, stands within its own line and reaches into no other.
TEST_F(XMLEditorTest, ALineOfOtherScriptsStaysWithinItsLine) {
  ZVXMLEditor* page = new ZVXMLEditor(frame, wxID_ANY, d.doc.get(), false, false, true, tGUID(), wxPoint(0, 0),
                                      wxSize(300, 160), wxBORDER_SIMPLE);
  const wxString terms = L"Ag \u5F01 \uBC38 \u0635 \u05E9 \u0E01 \u0915";
  page->SetText(terms + "\n" + terms);
  const wxFont font = page->StyleGetFont(wxSTC_STYLE_DEFAULT);
  int width = 0, plain = 0, tallest = 0;
  page->GetTextExtent(wxString("Ag"), &width, &plain, nullptr, nullptr, &font);
  page->GetTextExtent(terms, &width, &tallest, nullptr, nullptr, &font);
  EXPECT_GE(page->TextHeight(0), tallest) << "a line of the page is " << page->TextHeight(0)
                                           << " px high, its terms " << tallest << " px";
  EXPECT_EQ(page->TextHeight(0), page->PointFromPosition(page->PositionFromLine(1)).y -
                                     page->PointFromPosition(page->PositionFromLine(0)).y);
  page->Destroy();
}

// A term in a script the page's font lacks stands on the baseline of its
// line as the rest of the line does. The page draws each run of text its
// style's ascent above the line's baseline, the ascent the styled text
// control takes from the ASCII characters drawn in the style's font; the
// run's own text then stands its own ascent in that font down: the two
// differ by how far the run stands off the baseline. Every run of the
// entry's text, each script's terms between tags and values, stands on it.
TEST_F(XMLEditorTest, EveryRunOfALineStandsOnItsBaseline) {
  ZVXMLEditor* page = new ZVXMLEditor(frame, wxID_ANY, d.doc.get(), false, false, true, tGUID(), wxPoint(0, 0),
                                      wxSize(480, 280), wxBORDER_SIMPLE);
  const struct {
    const char* script;
    const wchar_t* term;
  } terms[] = {{"Han", L"\u5F01 0"},         {"Hangul", L"\uBC38\uBE0C 0"},       {"Arabic", L"\u0635\u0645\u0627\u0645 0"},
               {"Hebrew", L"\u05E9\u05E1\u05EA\u05D5\u05DD 0"}, {"Thai", L"\u0E27\u0E32\u0E25\u0E4C\u0E27 0"},
               {"Devanagari", L"\u0935\u093E\u0932\u094D\u0935 0"}, {"Latin", L"Ventil 0"}};
  std::wstring all;
  for (const auto& t : terms) all += std::wstring(all.empty() ? L"" : L", ") + t.term;
  d.definition->SetAttributeSByName(L"Definition", all);
  tcNode* notes = d.doc->AllocateElementByID(14);
  notes->AddChildLast(d.doc->AllocateTextNodeWithValue(L"notes " + all));
  d.entry->AddChildLast(notes);
  page->SetEditNode(d.entry, 0);
  const std::wstring text = page->GetWholeText();
  for (const auto& t : terms)
    ASSERT_NE(text.find(t.term), std::wstring::npos) << t.script << " not on the page: " << tToUTF8(text);
  auto ascent = [&](const wxString& s, const wxFont& font) {
    int width = 0, height = 0, descent = 0;
    page->GetTextExtent(s, &width, &height, &descent, nullptr, &font);
    return height - descent;
  };
  const wxString ascii =
      L" `~!@#$%^&*()-_=+\\|[]{};:\"'<,>.?/1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int runs = 0;
  for (int from = 0; from < page->GetLength();) {
    const int style = page->GetStyleAt(from);
    const int line = page->LineFromPosition(from);
    int to = from;
    while (to < page->GetLength() && page->GetStyleAt(to) == style && page->LineFromPosition(to) == line) ++to;
    const wxString run = page->GetTextRange(from, to);
    from = to;
    if (run.find_first_not_of(" \n") == wxString::npos) continue;
    ++runs;
    const wxFont font = page->StyleGetFont(style);
    EXPECT_EQ(ascent(run, font) - ascent(ascii, font), 0)
        << "the run \"" << run.utf8_str() << "\" (style " << style << ", " << font.GetFaceName().utf8_str()
        << ") stands off the baseline of line " << line;
  }
  EXPECT_GT(runs, static_cast<int>(std::size(terms))) << tToUTF8(text);
  uitest::Screenshot(frame, "xml_editor_other_scripts.png", 200);
  page->Destroy();
}

// The XML page wraps a long line at a word and marks each line it wrapped
// at its end: the last glyph of such a line stands off the mark by at
// least the room every line's text keeps from the page's right edge (the
// page's inset), never touching it, whatever the line's text (tags and
// words, a long word broken where the page ends) and wherever the page's
// width breaks it; the mark keeps the inset from the edge.
TEST_F(XMLEditorTest, AWrappedLineKeepsItsGapBeforeTheWrapMark) {
  d.definition->SetAttributeSByName(
      L"Definition",
      L"a valve that lets the fluid pass in one direction only and closes when the flow reverses, as in "
      L"pumps, compressors and heating circuits; see also non-return valve, swing check valve, lift check valve");
  tcNode* source = d.doc->AllocateElementByID(14);
  source->AddChildLast(d.doc->AllocateTextNodeWithValue(
      L"Rückschlagventil/Rückflussverhinderer/Rückschlagklappe/Absperrventil/Kugelrückschlagventil/"
      L"Membranrückschlagventil/Doppelrückschlagventil/Flüssigkeitsrückführungsventil"));
  d.entry->AddChildLast(source);
  const int inset = frame->FromDIP(6);
  std::string faults;
  int wrapped = 0;
  // Twelve widths a pixel apart: one of them ends a broken word's line
  // right where the text's room ends.
  for (int pageWidth = 480; pageWidth < 492; ++pageWidth) {
    ZVXMLEditor* page = new ZVXMLEditor(frame, wxID_ANY, d.doc.get(), false, false, true, tGUID(), wxPoint(0, 0),
                                        wxSize(pageWidth, 280), wxBORDER_SIMPLE);
    page->SetEditNode(d.entry, 0);
    // The caret past the text, on no line looked at.
    page->SetSelection(page->GetLength(), page->GetLength());
    frame->Raise();
    uitest::PumpUntil([] { return false; }, 150);
    page->Update();
    const wxPoint origin = page->ClientToScreen(wxPoint(0, 0));
    const wxSize client = page->GetClientSize();
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(testsupport::CaptureScreen(origin.x, origin.y, client.x, client.y, rgb));
    const wxColour back = page->StyleGetBackground(wxSTC_STYLE_DEFAULT);
    const auto ink = [&](int x, int top, int bottom) {
      for (int y = std::max(0, top); y < std::min(bottom, client.y); ++y) {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * client.x + x) * 3];
        if (std::abs(p[0] - back.Red()) + std::abs(p[1] - back.Green()) + std::abs(p[2] - back.Blue()) > 24)
          return true;
      }
      return false;
    };
    const int lineHeight = page->TextHeight(0);
    const int first = page->GetFirstVisibleLine();
    const int lastLine = page->GetLineCount() - 1;
    const int shownLines = page->VisibleFromDocLine(lastLine) + page->WrapCount(lastLine) - 1;
    for (int shown = first; shown < shownLines && (shown - first + 1) * lineHeight <= client.y; ++shown) {
      const int line = page->DocLineFromVisible(shown);
      const int sub = shown - page->VisibleFromDocLine(line);
      const int top = (shown - first) * lineHeight, bottom = top + lineHeight;
      const std::string where = "width " + std::to_string(pageWidth) + ", line " + std::to_string(shown) + ": ";
      int x = client.x - 1;
      while (x >= 0 && !ink(x, top, bottom)) --x;
      if (sub + 1 >= page->WrapCount(line)) {
        // The last part of a line: its text ends the inset off the edge.
        if (x >= 0 && client.x - 1 - x < inset)
          faults += where + "ends " + std::to_string(client.x - 1 - x) + " px off the edge\n";
        continue;
      }
      ++wrapped;
      // From the right: the mark, the gap, the line's last glyph.
      const int markRight = x;
      while (x >= 0 && ink(x, top, bottom)) --x;
      const int markLeft = x + 1;
      while (x >= 0 && !ink(x, top, bottom)) --x;
      const int gap = markLeft - x - 1;
      if (markRight < 0 || x < 0 || gap < inset)
        faults += where + std::to_string(gap) + " px between its last glyph and the mark\n";
      if (markRight >= 0 && client.x - 1 - markRight < inset)
        faults += where + "the mark " + std::to_string(client.x - 1 - markRight) + " px off the edge\n";
    }
    if (pageWidth == 485) uitest::Screenshot(frame, "xml_page_wrap_marks.png", 200);
    page->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  EXPECT_GE(wrapped, 12 * 3) << "too few wrapped lines to look at";
  EXPECT_EQ(faults, "");
}

// The XML page lays out each character where it draws it, also where the
// text's runs of style change (the hidden ID after an element's name, an
// element's colour) and a run holds letters the font joins into one glyph
// ("fi" of "Definition"): no character of the page's text stands on
// another, and the ">" after a hidden ID stands past the whole name before
// it, at each of the font sizes the page zooms to.
TEST_F(XMLEditorTest, NoCharacterIsLaidOutOverAnotherWhereTheStyleChanges) {
  d.definition->SetAttributeSByName(L"Definition", L"a fifty flat fluffy fins");
  ZVXMLEditor* page = new ZVXMLEditor(frame, wxID_ANY, d.doc.get(), false, false, true, tGUID(), wxPoint(0, 0),
                                      wxSize(2000, 280), wxBORDER_SIMPLE);
  page->SetEditNode(d.entry, 0);
  const wxString text = page->GetText();
  ASSERT_NE(text.find("Definition"), wxString::npos) << text.utf8_str();
  std::string faults;
  int names = 0;
  for (int zoom : {-2, 0, 3, 8}) {
    page->SetZoom(zoom);
    wxTheApp->ProcessPendingEvents();
    const auto visible = [&](int p) { return page->StyleGetVisible(page->GetStyleAt(p)); };
    const std::string at = "zoom " + std::to_string(zoom) + ": ";
    for (int p = 0; p + 1 < page->GetLength(); ++p) {
      if (!visible(p) || page->LineFromPosition(p) != page->LineFromPosition(p + 1)) continue;
      if (page->PointFromPosition(p + 1).x <= page->PointFromPosition(p).x)
        faults += at + "\"" + std::string(1, static_cast<char>(page->GetCharAt(p))) + "\" at " + std::to_string(p) +
                  " has no width\n";
    }
    // Each name before a hidden ID: the first character shown after the ID
    // stands at least the name's width past the name's "<".
    for (int p = 1; p < page->GetLength(); ++p) {
      if (visible(p) || !visible(p - 1)) continue;
      int name = p - 1;
      while (name > 0 && page->GetCharAt(name) != '<') --name;
      int after = p;
      while (after < page->GetLength() && !visible(after)) ++after;
      const wxString shown = page->GetTextRange(name, p);
      const int width = page->TextWidth(page->GetStyleAt(name), shown);
      const int room = page->PointFromPosition(after).x - page->PointFromPosition(name).x;
      ++names;
      if (room < width - 1)
        faults += at + "\"" + shown.utf8_str().data() + "\" is " + std::to_string(width) + " px wide, the next " +
                  "character stands " + std::to_string(room) + " px past its start\n";
    }
  }
  EXPECT_GE(names, 4 * 3) << "too few hidden IDs looked at";
  EXPECT_EQ(faults, "");
  page->Destroy();
}

// The page drawn in an interface font of its own (a face the machine
// substitutes, as "Arial" is on Linux, and sizes of its own): every run of
// Latin text, in the element's colour style or in the twin a letter after
// an "f" changes to, has the page's face and size. The twin took its font
// through the toolkit's font object and came out in another face, and the
// text after each "f" ("partOf|Speech", "Begrif|f") stood taller than the
// text before it. A letter of another script is drawn in the face that has
// it at the page's size.
TEST_F(XMLEditorTest, TheTextAfterAnFHasTheFaceAndSizeOfTheTextBeforeIt) {
  const tsTextFieldOptions kept = tTextFieldOptions();
  static float s_size = 0;
  for (const float size : {10.f, 13.f}) {
    s_size = size;
    tsTextFieldOptions options = kept;
    options.font = [](const tGUID&, std::wstring& face, float& points) {
      face = L"Arial";
      points = s_size;
      return true;
    };
    tSetTextFieldOptions(options);
    d.definition->SetAttributeSByName(L"Definition", L"partOfSpeech Begriff fifty \u0635\u0645\u0627\u0645 \u6392\u6c34");
    ZVXMLEditor* page = new ZVXMLEditor(frame, wxID_ANY, d.doc.get(), false, false, true, tGUID(), wxPoint(0, 0),
                                        wxSize(2000, 280), wxBORDER_SIMPLE);
    page->SetEditNode(d.entry, 0);
    const wxString face = page->StyleGetFaceName(wxSTC_STYLE_DEFAULT);
    const int points = page->StyleGetSizeFractional(wxSTC_STYLE_DEFAULT);
    EXPECT_EQ(points, static_cast<int>(size * 100));
    std::string faults;
    std::set<int> styles;
    for (int p = 0; p < page->GetLength(); ++p) {
      const int c = page->GetCharAt(p);
      const int style = page->GetStyleAt(p);
      if (!page->StyleGetVisible(style)) continue;
      // A letter of another script is drawn in the face that has it, at
      // the page's size.
      if (c >= 128 && page->StyleGetSizeFractional(style) != points)
        faults += "a letter of another script at " + std::to_string(p) + " (style " + std::to_string(style) +
                  ", " + page->StyleGetFaceName(style).utf8_str().data() + ") is drawn at " +
                  std::to_string(page->StyleGetSizeFractional(style)) + ", the page at " + std::to_string(points) + "\n";
      if (c >= 128 || !isalpha(c)) continue;
      styles.insert(style);
      if (page->StyleGetFaceName(style) != face || page->StyleGetSizeFractional(style) != points ||
          page->StyleGetWeight(style) != page->StyleGetWeight(wxSTC_STYLE_DEFAULT) ||
          page->StyleGetItalic(style) != page->StyleGetItalic(wxSTC_STYLE_DEFAULT))
        faults += "\"" + std::string(1, static_cast<char>(c)) + "\" at " + std::to_string(p) + " (style " +
                  std::to_string(style) + ") is drawn in " + page->StyleGetFaceName(style).utf8_str().data() + " " +
                  std::to_string(page->StyleGetSizeFractional(style)) + ", the page in " + face.utf8_str().data() +
                  " " + std::to_string(points) + "\n";
    }
    EXPECT_GE(styles.size(), 2u) << "no twin looked at";
    EXPECT_EQ(faults, "") << "at " << size << " points";
    page->Destroy();
  }
  tSetTextFieldOptions(kept);
}

TEST_F(XMLEditorTest, F12OpensAndClosesTheOverlayOfAPaneField) {
  Show(L"abc", 0, 0);
  wxCommandEvent f12(wxEVT_MENU, XMLEditorId(ID_XMLEDITOR_OVERLAY));
  editor->OnOverlayKey(f12);
  // An assertion that ends the test, because the next lines dereference the overlay.
  ASSERT_NE(tFindOverlay(), nullptr);
  EXPECT_EQ(tFindOverlay()->GetAttached(), static_cast<COverlayableControl*>(editor));
  EXPECT_TRUE(tFindOverlay()->IsShown());
  // The overlay's text comes back into the field.
  editor->SetOverlayValue("from overlay");
  EXPECT_EQ(editor->GetWholeText(), L"from overlay");
  // The same command closes the overlay when it is already open.
  editor->OnOverlayKey(f12);
  EXPECT_EQ(tFindOverlay(), nullptr);
}

TEST_F(XMLEditorTest, TabMovesOnInAPaneFieldOnly) {
  // A field of a pane: Tab goes to the pane's next field.
  wxPanel* pane = new wxPanel(frame, wxID_ANY, wxPoint(0, 210), wxSize(400, 80));
  ZVXMLEditor* field = new ZVXMLEditor(pane, wxID_ANY, d.doc.get(), true, false, true, tGUID(), wxPoint(0, 0),
                                       wxSize(300, 25), wxBORDER_SIMPLE);
  // Created after the field in the same parent, which makes it the next stop in the tab order.
  wxTextCtrl* next = new wxTextCtrl(pane, wxID_ANY, "next", wxPoint(0, 40));
  field->SetEditNode(d.notes, 0);
  field->SetFocus();
  wxTheApp->ProcessPendingEvents();
  if (wxWindow::FindFocus() != field) GTEST_SKIP() << "the display gives no keyboard focus";
  wxKeyEvent tab(wxEVT_KEY_DOWN);
  tab.m_keyCode = WXK_TAB;
  field->OnKeyDown(tab);
  EXPECT_EQ(field->GetWholeText(), L"old") << "the key does not reach the text";
  // Focus changes can arrive later through the event loop, so events are pumped until it has
  // moved.
  EXPECT_TRUE(uitest::PumpUntil([next] { return wxWindow::FindFocus() == next; }, 30000))
      << "the focus went to the next field";
}

TEST_F(XMLEditorTest, FormattingGoesToTheFocusedField) {
  Show(L"a word", 2, 6);
  editor->SetFocus();
  wxTheApp->ProcessPendingEvents();
  if (wxWindow::FindFocus() != editor) GTEST_SKIP() << "the display gives no keyboard focus";
  // The call names no target, so the editor must really hold the focus; that is why the test is
  // skipped when the display gives none.
  tSendFormattingKey(9);
  EXPECT_EQ(editor->GetWholeText(), L"a %iword%i");
}

// The F7 page and the users' field rights: content holding a field the user
// may not see shows none of it, says why and takes no keys; once he may see
// it but not edit it, a value typed over is not applied (the note names the
// field, the entry keeps its value), and leaving the node lets him discard
// the text.
TEST_F(XMLEditorTest, FieldsTheUserMayNotSeeOrEditStayOutOfThePage) {
  editor->Hide();
  ZVXMLEditor* page = new ZVXMLEditor(frame, wxID_ANY, d.doc.get(), false, false, true, tGUID(), wxPoint(0, 0),
                                      wxSize(480, 260), wxBORDER_SIMPLE);
  page->SetOverlayHandler(&Gate, nullptr);
  tcUserManager* users = d.doc->GetUserManager();
  users->SetEnabled(true);
  tcUser* user = users->AddUser(L"limited", L"pw");
  ASSERT_NE(user, nullptr);
  user->SetAllPrivileges(true);
  user->SetAttrPrivileges(10, 1, 0);
  ASSERT_TRUE(users->Logon(L"limited", L"pw"));
  const std::wstring stored = d.entry->GenerateXML(true, true, false);
  page->SetEditNode(d.entry, 0);
  EXPECT_TRUE(page->HidesContent());
  EXPECT_EQ(page->GetWholeText(), L"");
  EXPECT_NE(page->AnnotationGetText(0).ToStdWstring().find(L"Not shown"), std::wstring::npos);
  // The note keeps its colours when the page's are set again (the entry
  // checked out by someone else, and back).
  page->ShowHeldBy(L"bob");
  page->ShowHeldBy(L"");
  const int noteStyle = page->AnnotationGetStyleOffset() + page->AnnotationGetStyle(0);
  EXPECT_EQ(page->StyleGetForeground(noteStyle), wxColour(160, 0, 0));
  EXPECT_EQ(page->StyleGetBackground(noteStyle), wxColour(255, 244, 232));
  uitest::Screenshot(frame, "xml_editor_hidden_fields.png", 200);
  wxKeyEvent key(wxEVT_CHAR);
  key.m_keyCode = key.m_uniChar = L'x';
  page->OnChar(key);
  wxKeyEvent del(wxEVT_KEY_DOWN);
  del.m_keyCode = WXK_BACK;
  page->OnKeyDown(del);
  tFlushPendingEdits();
  EXPECT_EQ(page->GetWholeText(), L"");
  EXPECT_EQ(d.entry->GenerateXML(true, true, false), stored);
  // The notes alone hold no such field: shown as ever.
  page->SetEditNode(d.entry, 1);
  EXPECT_FALSE(page->HidesContent());
  EXPECT_NE(page->GetWholeText().find(L"old"), std::wstring::npos);

  user->SetAttrPrivileges(10, 1, ATTRRIGHT_SHOW);
  page->SetEditNode(d.entry, 0);
  EXPECT_FALSE(page->HidesContent());
  const std::wstring shown = page->GetWholeText();
  const size_t at = shown.find(L"an animal");
  ASSERT_NE(at, std::wstring::npos) << tToUTF8(shown);
  page->SetSelection(tIndexToUTF8Byte(shown, static_cast<int>(at)), tIndexToUTF8Byte(shown, static_cast<int>(at) + 9));
  key.m_keyCode = key.m_uniChar = L'x';
  page->OnChar(key);
  tFlushPendingEdits();
  EXPECT_TRUE(page->HoldsUnappliedText());
  EXPECT_NE(page->GetUnappliedProblem().message.find(L"Definition/Definition"), std::wstring::npos)
      << tToUTF8(page->GetUnappliedProblem().message);
  EXPECT_EQ(d.entry->GenerateXML(true, true, false), stored);
  uitest::Screenshot(frame, "xml_editor_locked_field.png", 200);
  services.messages->answer = wxNO;
  EXPECT_TRUE(page->MayLeave());
  ASSERT_EQ(services.messages->asked.size(), 1u);
  EXPECT_NE(services.messages->asked[0].text.find(L"Definition/Definition"), std::wstring::npos);
  EXPECT_EQ(page->GetWholeText(), shown);
  EXPECT_EQ(d.entry->GenerateXML(true, true, false), stored);
  users->Logoff();
  users->SetEnabled(false);
}

}  // namespace

namespace {

// The notes' text as stored.
std::wstring StoredText(const tcNode* notes) {
  return notes->GetNumChildren() == 1 && notes->GetChild(0)->IsClass(NODE_TEXTNODE)
             ? static_cast<const tcText*>(notes->GetChild(0))->GetTextW()
             : L"<not one text>";
}

}  // namespace

// A pane field that holds only text takes "&", "<" and ">" as text: typed,
// each reaches the node as that text and shows back as typed (a line break
// as the line's mark), through the queue and through the field's timer.
// Shown again, the field's text is the node's: it queues nothing, starts
// no timer and leaves the entry unchanged. The same text in a field of
// markup does not parse there and stays unapplied.
TEST_F(XMLEditorTest, APlainFieldTakesMarkupCharactersAsText) {
  struct Case {
    const char* what;
    std::wstring typed, stored, shown;
  } cases[] = {
      {"a bare ampersand", L"R&D dept", L"R&D dept", L"R&D dept"},
      {"a tag", L"<b>bold</b>", L"<b>bold</b>", L"<b>bold</b>"},
      {"signs of comparison", L"a < b > c", L"a < b > c", L"a < b > c"},
      {"an entity spelled out", L"&amp; &nbsp;", L"&amp; &nbsp;", L"&amp; &nbsp;"},
      {"a tab", L"col\tcol", L"col\tcol", L"col\tcol"},
      {"a line break", L"one\ntwo & three", L"one%ntwo & three", std::wstring(L"one") + kUserLineBreakMark + L"two & three"},
      {"a percent sign", L"100% R&D", L"100%% R&D", L"100% R&D"},
  };
  editor->SetPlainText(true);
  for (const bool queue : {true, false}) {
    tApp()->Switches().bUseNewEditController = queue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (queue ? ", queue" : ", timer"));
      editor->SetEditNode(d.notes, 0);
      editor->SetText(wxString(c.typed));
      EXPECT_FALSE(editor->HoldsUnappliedText()) << tToUTF8(editor->GetUnappliedProblem().message);
      EXPECT_TRUE(editor->HoldsPendingText());
      tFlushPendingEdits();
      EXPECT_FALSE(editor->HoldsPendingText());
      EXPECT_EQ(c.stored, StoredText(d.notes));
      editor->SetEditNode(d.notes, 0);
      EXPECT_EQ(c.shown, editor->GetWholeText());
      // Nothing changed: nothing waits, the entry stays as it is.
      d.entry->SetEditFlags(d.entry->GetEditFlags() & ~static_cast<uint32_t>(ENTRYFLAG_CHANGED));
      d.doc->SetDirty(false);
      editor->SetText(wxString(c.shown));
      EXPECT_FALSE(editor->HoldsPendingText());
      EXPECT_EQ(0u, tEditQueue().GetNumEvents());
      EXPECT_FALSE(editor->IsTimerRunning());
      tFlushPendingEdits();
      EXPECT_EQ(c.stored, StoredText(d.notes));
      EXPECT_FALSE(d.entry->HasChanged());
      EXPECT_FALSE(d.doc->IsDirty());
    }
  }
  // Markup: the bare ampersand does not parse, and the node keeps its text.
  tApp()->Switches().bUseNewEditController = true;
  editor->SetPlainText(false);
  editor->SetEditNode(d.notes, 0);
  EXPECT_EQ(L"100% R&amp;D", editor->GetWholeText());
  editor->SetText("R&D dept");
  EXPECT_TRUE(editor->HoldsUnappliedText());
  tFlushPendingEdits();
  EXPECT_EQ(L"100%% R&D", StoredText(d.notes));
}

// A field of text only whose text holds the line mark (U+21B5) or a
// carriage return as a character ("Press \u21B5", a file's "&#xD;") shows
// its markup, each as its reference: shown as text, either would read back
// as a line break. A word changed there leaves them the characters they
// were; the field shows text only again once the text holds none.
TEST_F(XMLEditorTest, AFieldOfTextHoldingTheLineMarkKeepsIt) {
  tApp()->Switches().bUseNewEditController = true;
  static_cast<tcText*>(d.notes->GetChild(0))->SetText(L"Press \u21B5 now & then");
  editor->SetPlainText(true);
  editor->SetEditNode(d.notes, 0);
  EXPECT_EQ(L"Press &#x21B5; now &amp; then", editor->GetWholeText());
  editor->SetText("Press &#x21B5; later &amp; then");
  EXPECT_FALSE(editor->HoldsUnappliedText()) << tToUTF8(editor->GetUnappliedProblem().message);
  tFlushPendingEdits();
  EXPECT_EQ(L"Press \u21B5 later & then", StoredText(d.notes));
  EXPECT_EQ(L"Press &#x21B5; later &amp; then", editor->GetWholeText());
  editor->SetText("Press later &amp; then");
  tFlushPendingEdits();
  EXPECT_EQ(L"Press later & then", StoredText(d.notes));
  editor->SetEditNode(d.notes, 0);
  EXPECT_EQ(L"Press later & then", editor->GetWholeText()) << "text only again";
  // A carriage return a file wrote as a reference before its line end.
  static_cast<tcText*>(d.notes->GetChild(0))->SetText(L"one\r%ntwo");
  editor->SetEditNode(d.notes, 0);
  EXPECT_EQ(L"one&#xD;\u21B5two", editor->GetWholeText());
  editor->SetText(wxString(L"one&#xD;\u21B5three"));
  tFlushPendingEdits();
  EXPECT_EQ(L"one\r%nthree", StoredText(d.notes));
}

// Typed markup that does not parse is never dropped unasked by a save or a
// close: the document's editor holding it asks; "Yes" (fix it) keeps the
// text and stops the save, "No" discards it and lets the save go on. An
// editor of another document is not asked.
TEST_F(XMLEditorTest, ASaveAsksBeforeTypedMarkupThatDoesNotParseIsDropped) {
  editor->SetPlainText(false);
  editor->SetEditNode(d.notes, 0);
  editor->SetText("R&D <b>dept");
  ASSERT_TRUE(editor->HoldsUnappliedText());
  Dict other;
  EXPECT_TRUE(tMayLeaveUnappliedText(other.doc.get()));
  EXPECT_TRUE(services.messages->asked.empty());
  services.messages->answers = {wxYES};
  EXPECT_FALSE(tMayLeaveUnappliedText(d.doc.get()));
  ASSERT_EQ(1u, services.messages->asked.size());
  EXPECT_NE(std::wstring::npos, services.messages->asked[0].text.find(L"The XML text was not applied"));
  EXPECT_TRUE(editor->HoldsUnappliedText());
  EXPECT_EQ(L"R&D <b>dept", editor->GetWholeText());
  services.messages->answers = {wxNO};
  EXPECT_TRUE(tMayLeaveUnappliedText(d.doc.get()));
  EXPECT_EQ(2u, services.messages->asked.size());
  EXPECT_FALSE(editor->HoldsUnappliedText());
  EXPECT_EQ(L"old", editor->GetWholeText());
  EXPECT_TRUE(tMayLeaveUnappliedText(d.doc.get()));
  EXPECT_EQ(2u, services.messages->asked.size());
}

// The F7 page with the quick settings' "auto-create" switch on: a user
// without the right to edit the structure who types an element of a type
// the structure lacks reads why it is not made in the note under the line
// (the text not applied); one with the right has the type made and the
// text applied.
TEST_F(XMLEditorTest, ATypeTheStructureLacksIsMadeOrItsRefusalNoted) {
  editor->Hide();
  ZVXMLEditor* page = new ZVXMLEditor(frame, wxID_ANY, d.doc.get(), false, false, true, tGUID(), wxPoint(0, 0),
                                      wxSize(480, 260), wxBORDER_SIMPLE);
  page->SetOverlayHandler(&Gate, nullptr);
  page->SetPlainText(false);
  tcUserManager* users = d.doc->GetUserManager();
  users->SetEnabled(true);
  for (const wchar_t* name : {L"anna", L"bob"}) users->AddUser(name, L"pw")->SetAllPrivileges(true);
  users->FindUserByName(L"bob")->RemovePrivilege(PRIV_STRUCTURE);
  const bool was = tApp()->Switches().bParseAutoCreateElements;
  tApp()->Switches().bParseAutoCreateElements = true;
  for (const wchar_t* user : {L"bob", L"anna"}) {
    SCOPED_TRACE(tToUTF8(user));
    ASSERT_TRUE(users->Logon(user, L"pw"));
    page->SetEditNode(d.notes, 0);
    page->SetText("old <Usage>at home</Usage>");
    tFlushPendingEdits();
    const bool made = std::wstring(user) == L"anna";
    EXPECT_EQ(!made, page->HoldsUnappliedText());
    EXPECT_EQ(made, d.doc->GetDTD()->FindElementByName(L"Usage") != nullptr);
    if (!made) {
      // The note laid on lines of the page's width.
      std::wstring note = page->AnnotationGetText(0).ToStdWstring();
      std::replace(note.begin(), note.end(), L'\n', L' ');
      EXPECT_NE(std::wstring::npos, note.find(L"were not added to the structure (Usage)")) << tToUTF8(note);
      uitest::Screenshot(frame, "xml_editor_type_not_made.png", 200);
      EXPECT_EQ(L"old", d.notes->GetText());
      page->SetEditNode(d.notes, 0);  // the typed text discarded
    } else {
      EXPECT_EQ(L"old <Usage>at home</Usage>", d.notes->GenerateXMLChildren(false));
    }
    users->Logoff();
  }
  tApp()->Switches().bParseAutoCreateElements = was;
  users->SetEnabled(false);
  page->Destroy();
}
