// The markup text control, the F12 overlay, the search box and the shortcut
// chooser, driven by synthetic key events.
#include <wx/bmpbuttn.h>
#include <wx/frame.h>

#include "support/WxTestEnvironment.h"
#include "app/Options.h"
#include "common/EditLogic.h"
#include "common/ui/DlgOverlay.h"
#include "app/ui/KeyboardShortcutChooser.h"
#include "common/ui/SmallDialogs.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Text.h"

namespace {

using uitest::Key;

// Gives every test a new frame and control, the default markup keys, and empty shortcut and
// replacement lists. Those tables belong to the whole program, so the user lists are copied first
// and put back afterwards; otherwise one test's entries would answer another test's keys.
class TextCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "edit");
    ctrl = new CTextCtrl(frame, wxID_ANY, true, "", tGUID(), wxDefaultPosition, wxDefaultSize, false, false, nullptr, 0);
    // Emptied before filling, so that the table holds the defaults alone whatever ran before.
    tMarkupKeyTables().clear();
    tFillDefaultMarkupKeys();
    savedShortcuts = tInterfaceOptions().m_aShortcuts;
    savedRAYT = tInterfaceOptions().m_aRAYT;
    tInterfaceOptions().m_aShortcuts.clear();
    tInterfaceOptions().m_aRAYT.clear();
  }
  void TearDown() override {
    // Goes before the frame, while the field an overlay may be attached to still exists. Most
    // tests open no overlay and reach this call too.
    tCloseOverlay();
    frame->Destroy();
    // Destroy() on a frame only queues it for deletion; this call carries the deletion out, and
    // the control goes with its parent.
    wxTheApp->ProcessPendingEvents();
    tInterfaceOptions().m_aShortcuts = savedShortcuts;
    tInterfaceOptions().m_aRAYT = savedRAYT;
    tMarkupKeyTables().clear();
  }
  // Sends a character event; true when the control let it through.
  bool Char(int code, bool ctrl = false, wxChar uni = WXK_NONE) {
    // The handler is called directly, so the native control never sees the key: a character that
    // is let through is reported as true but does not appear in the text.
    wxKeyEvent e = Key(wxEVT_CHAR, code, ctrl, false, false, uni);
    // The parameter ctrl hides the member of the same name, hence this->.
    e.SetEventObject(this->ctrl);
    // Starts with the flag cleared, so that a set flag afterwards can only come from OnChar.
    e.Skip(false);
    this->ctrl->OnChar(e);
    return e.GetSkipped();
  }
  wxFrame* frame = nullptr;
  CTextCtrl* ctrl = nullptr;
  std::vector<KeyboardShortcut> savedShortcuts;
  std::vector<RAYTEntry> savedRAYT;
};

TEST_F(TextCtrlTest, MarkupKeysWrapAndUnwrap) {
  ctrl->SetValue("a word");
  ctrl->SetSelection(2, 6);
  EXPECT_FALSE(Char(2, true));  // Ctrl+B as the character event reports it
  EXPECT_EQ(ctrl->GetValue(), "a %bword%b");
  // The wrapped word is now eight characters, "%bword%b", from 2 to 10. With the markers inside
  // the selection, the same key removes them.
  ctrl->SetSelection(2, 10);
  // The letter code with Ctrl has to work like control code 2 above.
  EXPECT_FALSE(Char('B', true));
  EXPECT_EQ(ctrl->GetValue(), "a word");
  ctrl->SetInsertionPointEnd();
  // Code 9 is Ctrl+I, the ninth letter. With nothing selected a single marker is inserted, not a
  // pair.
  EXPECT_FALSE(Char(9, true));
  EXPECT_EQ(ctrl->GetValue(), "a word%i");
  EXPECT_TRUE(Char('x', false, 'x')) << "ordinary characters go on to the control";
}

TEST_F(TextCtrlTest, EditGateRefusesEditsButNotCopy) {
  // Static, so that the handler can count without capturing anything; the reset below is needed
  // because the value outlives a run of the test.
  static int asked = 0;
  asked = 0;
  ctrl->SetOverlayHandler([](wxWindow*, void*) { ++asked; return false; }, nullptr);
  ctrl->SetValue("abc");
  EXPECT_FALSE(Char('x', false, 'x'));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(Char(2, true));  // markup is an edit too
  EXPECT_EQ(ctrl->GetValue(), "abc");
  EXPECT_TRUE(Char(3, true)) << "Ctrl+C copies without asking";
  EXPECT_TRUE(Char(WXK_LEFT));
  // Still two: 'x' and Ctrl+B each asked once, Ctrl+C and the arrow key not at all.
  EXPECT_EQ(asked, 2);
}

// A field the user may read but not change (a reader's, a field whose
// right he lacks) takes no markup key: Bold, Italics and Underline, from the
// keyboard or the toolbar, leave its text as it was.
TEST_F(TextCtrlTest, AReadOnlyFieldTakesNoMarkup) {
  ctrl->SetValue("a word");
  ctrl->SetReadOnlyField(true);
  // Control codes count letters: 2 is Ctrl+B, 9 is Ctrl+I, 21 is Ctrl+U.
  for (const int code : {2, 9, 21}) {
    SCOPED_TRACE(code);
    ctrl->SetSelection(2, 6);
    // False means the key is swallowed, not passed on, although it changes nothing.
    EXPECT_FALSE(Char(code, true));
    EXPECT_EQ(ctrl->GetValue(), "a word");
  }
  EXPECT_TRUE(Char(3, true)) << "Ctrl+C still copies";
  // Nor do the replace-as-you-type rules or a shortcut's text change it.
  RAYTEntry rule;
  rule.sKey = L"(c)";
  rule.sReplacement = L"\u00a9";
  tInterfaceOptions().m_aRAYT.push_back(rule);
  // The fixture keeps the rule list but not this switch, so the test restores it itself.
  const bool rulesOn = tInterfaceOptions().EnableRAYT;
  tInterfaceOptions().EnableRAYT = true;
  ctrl->SetValue("(c");
  ctrl->SetInsertionPointEnd();
  // Would complete the rule's key "(c)" in an editable field.
  Char(')', false, ')');
  tInterfaceOptions().EnableRAYT = rulesOn;
  EXPECT_EQ(ctrl->GetValue(), "(c");
  // The flags after the text are Ctrl, Alt and Shift in that order, so this is Alt+E.
  tInterfaceOptions().AddShortcut('E', L"\u00e9", false, true, false);
  wxKeyEvent e = Key(wxEVT_KEY_DOWN, 'E', false, true, false);
  ctrl->OnKeyDown(e);
  EXPECT_EQ(ctrl->GetValue(), "(c");
}

TEST_F(TextCtrlTest, DownCyclesThroughTheValues) {
  std::vector<std::wstring> values = {L"A", L"B", L"C"};
  ctrl->SetDropdownValues(&values);
  ctrl->SetValue("A");
  EXPECT_FALSE(Char(WXK_DOWN));
  EXPECT_EQ(ctrl->GetValue(), "B");
  // The last value stays put: Down does not wrap round to "A".
  ctrl->SetValue("C");
  Char(WXK_DOWN);
  EXPECT_EQ(ctrl->GetValue(), "C");
  // A text that is not in the list moves to the first value.
  ctrl->SetValue("X");
  Char(WXK_DOWN);
  EXPECT_EQ(ctrl->GetValue(), "A");
  // On the first value Up changes nothing, yet the key is still consumed.
  EXPECT_FALSE(Char(WXK_UP));
  EXPECT_EQ(ctrl->GetValue(), "A");
}

TEST_F(TextCtrlTest, ShortcutTextsTagsAndScripts) {
  tInterfaceOptions().AddShortcut('I', L"$TAG$:i", true, false, true);
  tInterfaceOptions().AddShortcut('L', L"$LUA$:print(1)", true, false, false);
  tInterfaceOptions().AddShortcut('E', L"\u00e9", false, true, false);
  auto down = [&](int code, bool ctrlKey, bool alt, bool shift) {
    wxKeyEvent e = Key(wxEVT_KEY_DOWN, code, ctrlKey, alt, shift);
    ctrl->OnKeyDown(e);
    return e.GetSkipped();
  };
  ctrl->SetValue("x");
  ctrl->SetInsertionPointEnd();
  EXPECT_FALSE(down('I', true, false, true));
  EXPECT_EQ(ctrl->GetValue(), "x<i>");
  // The first press left "<i>" open, so the second one closes it.
  down('I', true, false, true);
  EXPECT_EQ(ctrl->GetValue(), "x<i></i>");
  ctrl->SetValue("a x");
  ctrl->SetSelection(2, 3);
  // With a selection one press puts both tags around it.
  down('I', true, false, true);
  EXPECT_EQ(ctrl->GetValue(), "a <i>x</i>");
  ctrl->SetValue("");
  // A script shortcut consumes its key, and its source text must not land in the field.
  EXPECT_FALSE(down('L', true, false, false));
  EXPECT_EQ(ctrl->GetValue(), "");
  down('E', false, true, false);
  EXPECT_EQ(ctrl->GetValue(), wxString(L"\u00e9"));
  EXPECT_TRUE(down('I', true, false, false)) << "modifiers must match exactly";
}

TEST_F(TextCtrlTest, ReplaceAsYouType) {
  RAYTEntry rule;
  rule.sKey = L"(c)";
  rule.sReplacement = L"\u00a9";
  tInterfaceOptions().m_aRAYT.push_back(rule);
  tInterfaceOptions().EnableRAYT = true;
  ctrl->SetValue("a (c");
  ctrl->SetInsertionPointEnd();
  // The typed key completes "(c)" and is consumed: the two characters before it give way to the
  // single sign, and "a " stays.
  EXPECT_FALSE(Char(')', false, ')'));
  EXPECT_EQ(ctrl->GetValue(), wxString(L"a \u00a9"));
}

TEST_F(TextCtrlTest, OverlayFollowsTheFieldBothWays) {
  ctrl->SetValue("a%nb");
  wxCommandEvent f12(wxEVT_MENU, TextCtrlId(ID_TEXTCTRL_OVERLAY));
  ctrl->OnToggleOverlay(f12);
  ASSERT_NE(tFindOverlay(), nullptr);
  EXPECT_EQ(tFindOverlay()->GetAttached(), static_cast<COverlayableControl*>(ctrl));
  // The field's "%n" is a real line break in the overlay, and is turned back when the text returns
  // to the field.
  EXPECT_EQ(tFindOverlay()->GetEdit()->GetValue(), "a\nb");
  EXPECT_EQ(tFindOverlay()->GetEdit()->GetId(), OverlayId(ID_OVERLAY_EDIT));

  tFindOverlay()->GetEdit()->SetValue("a\nb\nc");
  EXPECT_EQ(ctrl->GetValue(), "a%nb%nc");
  ctrl->SetValue("z");
  EXPECT_EQ(tFindOverlay()->GetEdit()->GetValue(), "z");

  // The overlay's own edit cannot become the field it mirrors.
  tFindOverlay()->SetF1(tFindOverlay()->GetEdit(), tFindOverlay()->GetEdit());  // refused
  EXPECT_EQ(tFindOverlay()->GetAttached(), static_cast<COverlayableControl*>(ctrl));

  ctrl->OnToggleOverlay(f12);  // shown and attached here: F12 closes it
  EXPECT_EQ(tFindOverlay(), nullptr);
}

TEST_F(TextCtrlTest, OverlayIsCleanedUpWithItsField) {
  wxCommandEvent f12(wxEVT_MENU, TextCtrlId(ID_TEXTCTRL_OVERLAY));
  ctrl->OnToggleOverlay(f12);
  ASSERT_NE(tFindOverlay(), nullptr);
  ctrl->Destroy();
  // Checked before pending events run: a child control is deleted at once by Destroy(), and the
  // overlay must be gone by then. TearDown touches only the frame, so the stale ctrl pointer is
  // not used again.
  EXPECT_EQ(tFindOverlay(), nullptr);
  wxTheApp->ProcessPendingEvents();
}

TEST_F(TextCtrlTest, MultiLineControlsHaveNoOverlayKey) {
  // Lives on the stack and so leaves its parent at the end of the test, before TearDown destroys
  // the frame.
  CTextCtrl multi(frame, wxID_ANY, false, "", tGUID(), wxDefaultPosition, wxDefaultSize, true, true, nullptr, 0);
  EXPECT_TRUE(multi.IsMultiLine());
  EXPECT_FALSE(multi.IsEditable());
  EXPECT_EQ(multi.GetAcceleratorTable()->IsOk(), false);
  EXPECT_TRUE(ctrl->GetAcceleratorTable()->IsOk());
  EXPECT_EQ(multi.GetFontItem(), UI_ID_DEFAULT);
}

TEST(ShortcutChooser, RecordsCombinations) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "keys");
  auto* chooser = new CKeyboardShortcutChooser('A', true, false, false, frame, wxID_ANY, "Ctrl+A");
  EXPECT_TRUE(chooser->m_bComplete);
  auto down = [&](int code) {
    wxKeyEvent e = Key(wxEVT_KEY_DOWN, code);
    chooser->OnKeyDown(e);
  };
  auto up = [&](int code) {
    wxKeyEvent e = Key(wxEVT_KEY_UP, code);
    chooser->OnKeyUp(e);
  };
  // A plain key without a new modifier leaves a complete combination alone.
  down('B');
  EXPECT_EQ(chooser->GetValue(), "Ctrl+A");
  down(WXK_ALT);  // a modifier after a complete combination starts over
  EXPECT_EQ(chooser->GetValue(), "Alt+");
  EXPECT_FALSE(chooser->m_bComplete);
  // Backspace clears the pending "Alt+", which would otherwise show up in the next combination.
  down(WXK_BACK);
  down(WXK_CONTROL);
  down(WXK_SHIFT);
  down(WXK_F5);
  EXPECT_EQ(chooser->GetValue(), "Ctrl+Shift+F5");
  EXPECT_EQ(chooser->m_nKeyCode, WXK_F5);
  down(WXK_DELETE);
  down(WXK_CONTROL);
  // Releasing a modifier before any main key takes it out again, leaving the box empty.
  up(WXK_CONTROL);
  EXPECT_EQ(chooser->GetValue(), "");
  // A key without a name of its own is shown as its numeric code in angle brackets.
  chooser->SetShortcut(WXK_NUMPAD_DIVIDE, false, false, false);
  EXPECT_EQ(chooser->GetValue(), "<392>");
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

TEST(SearchBox, IconButtonThenTheField) {
  // The program's own picture, as installed.
  const std::wstring dataPath = g_AppFolders.sDataPath;
  g_AppFolders.sDataPath = tFromUTF8(NOMYRA_SOURCE_DIR "/Data/");
  const wxBitmap own = tSearchBoxIcon();
  // Put back before the assertion, which would leave the test early and keep the changed path for
  // later tests.
  g_AppFolders.sDataPath = dataPath;
  ASSERT_TRUE(own.IsOk());
  EXPECT_EQ(own.GetSize(), wxSize(16, 16));
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "search", wxDefaultPosition, wxSize(300, 100));
  CSearchBox* box = new CSearchBox(frame, 4001, 4002, own);
  box->SetSize(0, 0, 200, 30);
  box->LayoutChildren();
  EXPECT_EQ(box->GetText()->GetId(), 4001);
  EXPECT_EQ(box->GetButton()->GetId(), 4002);
  EXPECT_TRUE(box->GetText()->HasFlag(wxTE_PROCESS_ENTER));
  int iconWidth = box->GetButton()->GetSize().x;
  EXPECT_EQ(box->GetButton()->GetPosition().x, 2);
  // Two pixels stand on either side of the icon, and the field takes the rest: with a client width
  // of 200 and a button of 24 it starts at 28 and is 172 wide.
  EXPECT_EQ(box->GetText()->GetPosition().x, iconWidth + 4);
  EXPECT_EQ(box->GetText()->GetSize().x, box->GetClientSize().x - iconWidth - 4);

  // Without any picture the box is the field alone, across its whole width:
  // no empty square in front of it.
  CSearchBox* bare = new CSearchBox(frame, 4003, 4004, wxNullBitmap);
  bare->SetSize(0, 40, 200, 30);
  bare->LayoutChildren();
  EXPECT_EQ(bare->GetButton(), nullptr);
  // The button is not created at all, rather than hidden, so its id finds nothing.
  EXPECT_EQ(bare->FindWindow(4004), nullptr);
  EXPECT_EQ(bare->GetText()->GetPosition().x, 0);
  EXPECT_EQ(bare->GetText()->GetSize().x, bare->GetClientSize().x);
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

}  // namespace
