/*
 * Drives open dialogs with random input while a stress test runs. A tester fills its action list
 * once, tying weighted actions to control ids; after that each Tick either performs one random
 * action or, on a small chance, lets go of its dialog. Modal dialogs get and give up their testers
 * through tAttachStressDialogTester and tDetachStressDialogTester, while the monkey's find actions
 * open or take up the find dialog themselves. The testers go on the stack in tStressRun(), which
 * owns them and holds at most one, and the cross-reference tester is also noted in pRefEditTester,
 * which its destructor clears.
 */
#include "stresstest/ui/DialogTesters.h"

#include <cstdlib>

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "docconfig/ui/DlgDTD.h"
#include "docconfig/ui/Masks.h"
#include "docconfig/ui/OutputOrder.h"
#include "docconfig/ui/Styles.h"
#include "docconfig/ui/StylesGeneral.h"
#include "docconfig/ui/StylesBorders.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "frame/ui/FrameWindow.h"
#include "stresstest/ui/StressTesterWindows.h"
#include "search/ui/OperandCompareConfig.h"
#include "section/ui/RefEditDialog.h"
#include "stresstest/Monkey.h"
#include "stresstest/StressTests.h"
#include "stresstest/TickActions.h"
#include "stresstest/ui/ControlActions.h"

// The escapes keep the literal independent of the source file's encoding. Each of these characters
// lies below U+10000 and so fills a single wchar_t even where that has 16 bits; a draw of single
// elements cannot split a surrogate pair.
const wchar_t kStressSharedStyleChars[] = L"'\"= &;,.`\u25C6\u2022\u2043\u25E6\u2765";
// Besides letters this holds the characters with a meaning in XML (angle brackets, quotes,
// ampersand), so random texts also exercise the escaping of whatever takes them up.
const wchar_t kStressLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz<>'\"= &;,.`";

namespace {

void Add(tcActionList& list, unsigned id, unsigned weight, const wchar_t* name, const wchar_t* description,
         tcActionFunc* action) {
  list.AddAction(id, weight, name, description, action);
}

}  // namespace

// ---- structure dialog ----------------------------------------------------------

tcStressTest_DlgDTD::tcStressTest_DlgDTD(wxDialog* dialog) : m_pDlg(dialog) {
  // InitTester must come first: it adds nothing once the list holds an action, so after
  // InitTester_Styles it would leave out the element list and the notebook.
  InitTester();
  InitTester_Styles();
}

void tcStressTest_DlgDTD::InitTester() {
  tcDebugInfo scope("tcStressTest_DlgDTD::InitTester");
  tcLog::Log(L"tcStressTest_DlgDTD::InitTester");
  // A second call adds nothing, so no action is listed twice.
  if (m_Actions.GetNumActions() > 0) return;
  // The element list has weight 5 and every other action of this tester weight 1. The notebook
  // action, with page -1, turns to a random page.
  Add(m_Actions, 7148, 5, L"List_Elements", L"tcAction_wxListCtrlRandomSelect",
      new tcAction_wxListCtrlRandomSelect(m_pDlg, CDlgDTD::Id(CDlgDTD::ID_ELEMENT_LIST)));
  Add(m_Actions, 7149, 1, L"Notebook_DlgDTD", L"tcAction_wxNotebookSelect",
      new tcAction_wxNotebookSelect(m_pDlg, CDlgDTD::Id(CDlgDTD::ID_NOTEBOOK), -1));
}

void tcStressTest_DlgDTD::InitTester_Styles() {
  tcDebugInfo scope("tcStressTest_DlgDTD::InitTester_Styles");
  tcLog::Log(L"tcStressTest_DlgDTD::InitTester_Styles");
  const std::wstring shared = kStressSharedStyleChars;
  // Texts placed before something draw from the opening brackets and texts placed after it from
  // the closing ones, both together with the shared characters. The two sets are drawn
  // independently, so brackets need not pair up.
  const std::wstring setA = L"([{<" + shared, setB = L")]}>" + shared;
  // Each action's first number is the tester's own key for it; the control it
  // works on is named by its page's control id. The style-sets dialog's list
  // is not here: that dialog is a window of its own, never open while this
  // tester drives the structure dialog.
  struct {
    unsigned id;
    int control;
    const wchar_t* name;
  } const lists[] = {{9901, COutputOrder::Id(COutputOrder::ID_ITEMS), L"List_Order"},
                     {9899, COutputOrder::Id(COutputOrder::ID_STYLESETS), L"ListOrder_StyleSets"},
                     {9905, CStyles::Id(CStyles::ID_LIST_STYLESETS), L"List_StyleSets"},
                     {9907, CStyles::Id(CStyles::ID_LIST_STYLES), L"List_Styles"},
                     {9963, CMasks::Id(CMasks::ID_MASKS), L"List_Masks"},
                     {9962, CMasks::Id(CMasks::ID_STYLESETS), L"ListMasks_StyleSets"}};
  for (const auto& l : lists)
    Add(m_Actions, l.id, 1, l.name, L"tcAction_wxListCtrlRandomSelect",
        new tcAction_wxListCtrlRandomSelect(m_pDlg, l.control));
  struct {
    unsigned id;
    int control;
    const wchar_t* name;
    // Points at one of the local strings above. That is enough because tcActionRandomText keeps
    // its own copy of the characters, so nothing refers to these locals after the function
    // returns.
    const std::wstring* chars;
  } const texts[] = {{9918, CStylesGeneral::ID_TEXT_BEFOREI, L"Text_BeforeI", &setA},
                     {9920, CStylesGeneral::ID_TEXT_BEFOREO, L"Text_BeforeO", &setA},
                     {9928, CStylesGeneral::ID_TEXT_BEFOREG, L"Text_BeforeG", &setA},
                     {9919, CStylesGeneral::ID_TEXT_AFTERI, L"Text_AfterI", &setB},
                     {9921, CStylesGeneral::ID_TEXT_AFTERO, L"Text_AfterO", &setB},
                     {9929, CStylesGeneral::ID_TEXT_AFTERG, L"Text_AfterG", &setB},
                     {9930, CStylesGeneral::ID_TEXT_BETWEEN, L"Text_Between", &shared}};
  // This table holds the page's plain ids, which are converted here, unlike the list and choice
  // tables, whose ids are converted already because they mix several pages. The length of 0 to 2
  // characters lets a field be emptied again.
  for (const auto& t : texts)
    Add(m_Actions, t.id, 1, t.name, L"tcActionRandomText",
        new tcActionRandomText(m_pDlg, CStylesGeneral::Id(t.control), 0, 2, *t.chars));
  // Least and greatest are both 6, so the field gets exactly six hexadecimal digits, for example
  // 034215. The next action draws only from A to F, for example FACADE; the two alphabets share no
  // character, so these two actions never set the same colour.
  Add(m_Actions, 9922, 1, L"Text_ColourF", L"tcActionRandomText",
      new tcActionRandomText(m_pDlg, CStylesGeneral::Id(CStylesGeneral::ID_TEXT_COLOURF), 6, 6, L"012345"));
  Add(m_Actions, 9923, 1, L"Text_ColourB", L"tcActionRandomText",
      new tcActionRandomText(m_pDlg, CStylesGeneral::Id(CStylesGeneral::ID_TEXT_COLOURB), 6, 6, L"ABCDEF"));
  struct {
    unsigned id;
    int control;
    const wchar_t* name;
  } const choices[] = {
      {9908, CStylesGeneral::Id(CStylesGeneral::ID_CHOICE_FONT), L"Choice_FontFace"},
      {9909, CStylesGeneral::Id(CStylesGeneral::ID_CHOICE_FONTSIZE), L"Choice_FontSize"},
      {9910, CStylesGeneral::Id(CStylesGeneral::ID_CHOICE_BOLD), L"Choice_Bold"},
      {9911, CStylesGeneral::Id(CStylesGeneral::ID_CHOICE_ITALIC), L"Choice_Italics"},
      {9912, CStylesGeneral::Id(CStylesGeneral::ID_CHOICE_UNDERLINE), L"Choice_Underline"},
      {9913, CStylesGeneral::Id(CStylesGeneral::ID_CHOICE_SUPERSCRIPT), L"Choice_Superscript"},
      {9914, CStylesGeneral::Id(CStylesGeneral::ID_CHOICE_SUBSCRIPT), L"Choice_Subscript"},
      {9915, CStylesGeneral::Id(CStylesGeneral::ID_CHOICE_SMALLCAPS), L"Choice_SmallCaps"},
      {9916, CStylesGeneral::Id(CStylesGeneral::ID_CHOICE_CAPS), L"Choice_AllCaps"},
      {9947, CStylesBorders::ControlId(BORDERSIDE_TOP, CStylesBorders::FIELD_STYLE), L"Choice_Top_Style"},
      {9939, CStylesBorders::ControlId(BORDERSIDE_LEFT, CStylesBorders::FIELD_STYLE), L"Choice_Left_Style"},
      {9943, CStylesBorders::ControlId(BORDERSIDE_RIGHT, CStylesBorders::FIELD_STYLE), L"Choice_Right_Style"},
      {9951, CStylesBorders::ControlId(BORDERSIDE_BOTTOM, CStylesBorders::FIELD_STYLE), L"Choice_Bottom_Style"}};
  for (const auto& c : choices)
    Add(m_Actions, c.id, 1, c.name, L"tcActionRandomChoiceSelect", new tcActionRandomChoiceSelect(m_pDlg, c.control));
}

int tcStressTest_DlgDTD::Tick() {
  tcLog::Log(L"tcStressTest_DlgDTD::Tick");
  if (!m_pDlg) return 0;
  // A remainder of 0 to 9 out of 1000 ends the session, about one tick in a hundred.
  if (std::rand() % 1000 < 10) {
    // The opener removes the tester once the modal loop has returned.
    wxDialog* dialog = m_pDlg;
    // Cleared before the dialog is ended, so a further tick returns at the check above. The
    // actions keep their own window pointer, which this does not clear; that check is what keeps
    // them from running on a dialog that has been let go.
    m_pDlg = nullptr;
    // EndModal is valid only while a modal loop runs. A dialog shown otherwise is let go without
    // being closed.
    if (dialog->IsModal()) dialog->EndModal(wxID_OK);
    return 0;
  }
  return DoRandomAction();
}

// ---- find and replace ------------------------------------------------------------

tcStressTestDlgReplace::tcStressTestDlgReplace() {
  // The time limit in Tick reads the time through this function. It captures this, so a tester
  // must not be copied or moved.
  m_Clock = [this] { return static_cast<int64_t>(m_StopWatch.Time()); };
}

tcStressTestDlgReplace::~tcStressTestDlgReplace() {
  // Takes back the dialog's pointer to this tester, but only if it still points here: another
  // tester may have been attached since. After Tick has let go, m_pDlg is null and the dialog is
  // not touched.
  if (m_pDlg && m_pDlg->GetStressTest() == this) m_pDlg->SetStressTest(nullptr);
}

void tcStressTestDlgReplace::InitTester(CDlgSearchAndReplace* dialog) {
  tcLog::Log(L"tcStressTestDlgReplace::InitTester");
  // A repeated call returns before m_pDlg is set, so a tester stays with the dialog of its first
  // filled call.
  if (m_Actions.GetNumActions() > 0) return;
  m_pDlg = dialog;
  if (!m_pDlg) {
    // With no dialog the actions are still added, but Tick returns at its null check before any of
    // them can run.
    tAssert("DlgSearchAndReplace", 2898, "m_pDlg!=NULL");
  } else {
    m_pDlg->SetStressTest(this);
  }
  wxDialog* d = m_pDlg;
  // The first number of each action is the tester's own key for it (its logs
  // and GetActionByID use it); the control it works on is named by the
  // dialog's control id.
  struct {
    unsigned id;
    int control;
    const wchar_t* name;
  } const boxes[] = {{9303, ID_FIND_WHOLEWORD, L"WholeWordOnly"},
                     {9304, ID_FIND_CASE, L"CaseSensitive"},
                     {9305, ID_FIND_USEFILTERS, L"UseFilters"},
                     {9306, ID_FIND_FILTERMODE, L"Check_UseFilterModeElement"},
                     {9307, ID_FIND_USEMASKS, L"Check_UseMasks"},
                     {9302, ID_FIND_REGEX, L"REGEX"},
                     {9309, ID_FIND_TIMESTAMPS, L"UpdateTimestamps"},
                     {9310, ID_FIND_MODIFIEDBY, L"UpdateModifiedBy"}};
  for (const auto& b : boxes)
    Add(m_Actions, b.id, 1, b.name, L"tcActionToggleCheckbox",
        new tcActionToggleCheckbox(d, FindDialogId(b.control)));
  Add(m_Actions, 9311, 5, L"Button_Find", L"tcActionPressButton", new tcActionPressButton(d, FindDialogId(ID_FIND_NEXT)));
  // These two actions call back into the tester, so they check m_pDlg and look up their field each
  // time they run.
  Add(m_Actions, 1000000, 3, L"1000000", L"tcStressTestDlgReplace::TextFind",
      new tcActionFuncC0([this] { TextFind(); }));
  Add(m_Actions, 1000001, 3, L"1000001", L"tcStressTestDlgReplace::TextReplace",
      new tcActionFuncC0([this] { TextReplace(); }));
  // The replace button has the largest weight, 8, and is listed only in replace mode. The weights
  // then add up to 40, against 32 in find mode.
  if (m_pDlg && m_pDlg->IsReplaceMode())
    Add(m_Actions, 9313, 8, L"Button_Replace", L"tcActionPressButton", new tcActionPressButton(d, FindDialogId(ID_FIND_REPLACE)));
  const std::wstring letters = kStressLetters;
  // Query fields also get the slash, parentheses, at sign and underscore, so that some random
  // texts come closer to a query's syntax.
  const std::wstring query = L"/()@_" + letters;
  Add(m_Actions, 9312, 2, L"Choice_SearchMode", L"Choice_SearchMode", new tcActionRandomChoiceSelect(d, FindDialogId(ID_FIND_MODE)));
  Add(m_Actions, 9380, 1, L"tCHOICE_ATTR1", L"tCHOICE_ATTR1", new tcActionRandomChoiceSelect(d, OperandCompareId(ID_COMPARE_ATTR1)));
  Add(m_Actions, 9379, 1, L"tCHOICE_OPERATION", L"tCHOICE_OPERATION", new tcActionRandomChoiceSelect(d, OperandCompareId(ID_COMPARE_OPERATOR)));
  Add(m_Actions, 9381, 1, L"tCHOICE_ATTR2", L"tCHOICE_ATTR2", new tcActionRandomChoiceSelect(d, OperandCompareId(ID_COMPARE_ATTR2)));
  Add(m_Actions, 9382, 1, L"tTEXT_TEXT", L"tTEXT_TEXT", new tcActionRandomText(d, OperandCompareId(ID_COMPARE_VALUE), 0, 5, letters));
  Add(m_Actions, 9383, 1, L"tTEXT_QUERY1", L"tTEXT_QUERY1", new tcActionRandomText(d, OperandCompareId(ID_COMPARE_EXPR1), 0, 9, query));
  Add(m_Actions, 9384, 1, L"tTEXT_QUERY2", L"tTEXT_QUERY2", new tcActionRandomText(d, OperandCompareId(ID_COMPARE_EXPR2), 0, 9, query));
  struct {
    unsigned id;
    int control;
    const wchar_t* name;
    const wchar_t* description;
  } const buttons[] = {{9315, ID_FIND_TAG, L"Button_Tag", L"tcActionPressButton"},
                       {9316, ID_FIND_UNTAG, L"Button_Untag", L"tcActionPressButton"},
                       {9317, ID_FIND_FILTER_REVEAL, L"Button_FilterReveal", L"tcActionPressButton"},
                       {9318, ID_FIND_FILTER_HIDE, L"Button_FilterHide", L"tcActionPressButton"},
                       {9319, ID_FIND_MATCHES, L"tuiCMD_MATCHES", L"tuiCMD_MATCHES"}};
  for (const auto& b : buttons)
    Add(m_Actions, b.id, 1, b.name, b.description, new tcActionPressButton(d, FindDialogId(b.control)));
  // The time limit counts from here, not from the tester's construction.
  m_StopWatch.Start(0);
}

void tcStressTestDlgReplace::TextFind() {
  if (!m_pDlg) return;
  const std::wstring text = tGenRandomJumble(0, 3, kStressLetters);
  // A missing field, or a control of another kind, gives null and the step is skipped. SetValue
  // raises the text-changed event, so the dialog reacts as it does to typing.
  if (wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(m_pDlg->FindWindow(FindDialogId(ID_FIND_TEXT)))) field->SetValue(text);
}

void tcStressTestDlgReplace::TextReplace() {
  if (!m_pDlg) return;
  const std::wstring text = tGenRandomJumble(0, 100, kStressLetters);
  if (wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(m_pDlg->FindWindow(FindDialogId(ID_FIND_REPLACE_TEXT)))) field->SetValue(text);
}

int tcStressTestDlgReplace::Tick() {
  tcLog::Log(L"tcStressTestDlgReplace::Tick");
  if (!m_pDlg) return -1;
  // Once the limit is reached the tester stops acting but does not close the dialog.
  if (m_Clock() >= m_nMaxTimeMS) return -1;
  const int r = std::rand() % 1000;
  // One draw decides among three outcomes: 15 to 999 performs an action (98.5%), 4 to 14 lets go
  // and leaves the dialog open (1.1%), and 0 to 3 also cancels it (0.4%). For example, 9 detaches
  // only, and DlgReplaceAttachOnly can later take up the same dialog.
  if (r >= 15) return DoRandomAction();
  CDlgSearchAndReplace* dialog = m_pDlg;
  // Both directions of the link are cut before the cancel is queued, so the dialog does not reach
  // this tester when it handles the event. The local pointer is kept for queuing it.
  dialog->SetStressTest(nullptr);
  m_pDlg = nullptr;
  if (r < 4) {
    // Closes the dialog once this tick has returned, as its Cancel button.
    m_nResult = -1;
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(dialog);
    dialog->GetEventHandler()->AddPendingEvent(cancel);
  }
  return -1;
}

// ---- cross-reference editor --------------------------------------------------------

tcStressTest_RefEdit::tcStressTest_RefEdit(wxDialog* dialog) : m_pDlg(dialog) {
  tcLog::Log(L"tcStressTest_RefEdit::tcStressTest_RefEdit");
  InitTester();
}

tcStressTest_RefEdit::~tcStressTest_RefEdit() {
  // Popping or clearing the stack deletes the tester, and this keeps the shared pointer from
  // outliving it. The comparison spares the entry of a newer tester.
  if (tStressRun().pRefEditTester == this) tStressRun().pRefEditTester = nullptr;
}

void tcStressTest_RefEdit::InitTester() {
  tcLog::Log(L"tcStressTest_RefEdit::InitTester");
  if (m_Actions.GetNumActions() > 0) return;
  Add(m_Actions, 6100, 1, L"ListCtrl_Lemmas", L"tcAction_wxListCtrlRandomSelect",
      new tcAction_wxListCtrlRandomSelect(m_pDlg, RefEditId(ID_REFEDIT_ENTRIES)));
  Add(m_Actions, 6101, 1, L"ListCtrl_Senses", L"tcAction_wxListCtrlRandomSelect",
      new tcAction_wxListCtrlRandomSelect(m_pDlg, RefEditId(ID_REFEDIT_SENSES)));
  Add(m_Actions, 6099, 1, L"TextCtrl_Search", L"tcActionRandomText",
      new tcActionRandomText(m_pDlg, RefEditId(ID_REFEDIT_SEARCH), 0, 20, kStressLetters));
  // Works on the same list as the first action, but activates a row instead of only selecting it.
  Add(m_Actions, 6100, 1, L"ListCtrl_Lemmas_Activate", L"tcAction_wxListCtrlDoubleClick",
      new tcAction_wxListCtrlDoubleClick(m_pDlg, RefEditId(ID_REFEDIT_ENTRIES)));
}

int tcStressTest_RefEdit::Tick() {
  tcLog::Log(L"tcStressTest_RefEdit::Tick");
  if (!m_pDlg) return 0;
  // 25 out of 2000, so about one tick in eighty ends the editor.
  if (std::rand() % 2000 < 25) {
    wxDialog* dialog = m_pDlg;
    m_pDlg = nullptr;
    if (dialog->IsModal()) dialog->EndModal(wxID_OK);
    return 0;
  }
  return DoRandomAction();
}

// ---- the modal dialogs' testers and the monkey's find actions --------------------------

void* tAttachStressDialogTester(const std::string& kind, wxDialog* dialog) {
  // Null means that no tester was attached: no run is on, there is no dialog, or the kind is
  // unknown. Otherwise the stack owns the tester, and the result serves the caller as a handle for
  // tDetachStressDialogTester, not as something to delete.
  if (!tStressTestsIsRunning() || !dialog) return nullptr;
  if (kind == "dtd") {
    tcStressTest_DlgDTD* tester = new tcStressTest_DlgDTD(dialog);
    tStressTestPush(tester);
    return tester;
  }
  if (kind == "refedit") {
    if (tStressRun().pRefEditTester) {
      tAssert("RefEdit", 407, "no other cross-reference editor tester");
      // The pointer is read again after the assertion, because a stop that empties the stack
      // deletes the tester and its destructor sets the pointer to null.
      tStressTestPop(tStressRun().pRefEditTester);
      // Needed when the old tester was not the top entry: the pop then does nothing, and no
      // destructor clears the pointer.
      tStressRun().pRefEditTester = nullptr;
      if (!tStressTestsIsRunning()) return nullptr;  // the assertion stopped the stress test
    }
    tStressRun().pRefEditTester = new tcStressTest_RefEdit(dialog);
    tStressTestPush(tStressRun().pRefEditTester);
    return tStressRun().pRefEditTester;
  }
  return nullptr;
}

// Only the stack's current tester is removed: a stop that emptied the stack
// has deleted the dialog's tester already.
void tDetachStressDialogTester(void* tester) {
  // The handle is only compared, not dereferenced, since it may belong to a deleted tester. It
  // comes back as void*, so the comparison and the cast rely on the tcStressTest base lying at the
  // start of each tester.
  if (tester && !tStressRun().StackModalSubStressTests.empty() &&
      tStressRun().StackModalSubStressTests.back() == tester)
    tStressTestPop(static_cast<tcStressTest*>(tester));
  // After a pop the destructor has done this already; it matters when the tester was not on top.
  if (tester && tStressRun().pRefEditTester == tester) tStressRun().pRefEditTester = nullptr;
}

static void OpenFindUnderTest(int mode, const char* openLog, const char* doneLog) {
  CFrameWindow* frame = tStressTestFrame();
  // The stack takes one tester at a time, so nothing is opened while another is at work.
  if (!frame || !tStressRun().StackModalSubStressTests.empty()) return;
  tcLog::LogStr(openLog);
  // Opened as the user opens it: Edit > Find or Search and replace, with
  // their needs and what they tell a user who may not edit entries.
  if (!tTickRunCommand(mode == 0 ? "edit.find" : "edit.replace")) return;
  // Fetched after the command has returned, since the command reports only whether it ran. The
  // cast also covers no dialog being there.
  CDlgSearchAndReplace* dialog = dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
  if (!dialog) return;
  tcLog::LogStr("Create tester");
  tcStressTestDlgReplace* tester = new tcStressTestDlgReplace;
  // The action list is filled before the push, so the stack receives a tester that is ready to
  // tick. From the push on, the stack owns it.
  tester->InitTester(dialog);
  tcLog::LogStr("Add tester to stack");
  tStressTestPush(tester);
  tcLog::LogStr(doneLog);
}

void tcMonkey::DlgFind() {
  tcDebugInfo scope("tcMonkey::DlgFind");
  tcLog::Log(L"tcMonkey::DlgFind");
  OpenFindUnderTest(0, "OpenFindDialog(find)", "DlgFind:Done");
}

void tcMonkey::DlgReplace() {
  tcDebugInfo scope("tcMonkey::DlgReplace");
  tcLog::Log(L"tcMonkey::DlgReplace");
  OpenFindUnderTest(1, "OpenFindDialog(replace)", "DlgReplace:Done");
}

void tcMonkey::DlgReplaceAttachOnly() {
  tcDebugInfo scope("tcMonkey::DlgReplaceAttachOnly");
  tcLog::Log(L"tcMonkey::DlgReplaceAttachOnly");
  CFrameWindow* frame = tStressTestFrame();
  if (!frame) return;
  CDlgSearchAndReplace* dialog = dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
  // Opens nothing: it takes up a find dialog that is already there, in whichever mode it was
  // opened. The closing log line is written even when no tester was attached.
  if (tStressRun().StackModalSubStressTests.empty() && dialog) {
    tcLog::LogStr("Create tester");
    tcStressTestDlgReplace* tester = new tcStressTestDlgReplace;
    tester->InitTester(dialog);
    tcLog::LogStr("Add tester to stack");
    tStressTestPush(tester);
  }
  tcLog::LogStr("DlgReplaceAttachOnly:Done");
}
