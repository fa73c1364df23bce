#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "StressUiTestSupport.h"
#include "docconfig/ui/DlgDTD.h"
#include "support/WxTestEnvironment.h"
#include "fendcore/model/References.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "section/ui/RefEditDialog.h"
#include "section/ui/SampleInMainWindow.h"
#include "stresstest/Monkey.h"
#include "stresstest/StressTests.h"
#include "stresstest/TickActions.h"
#include "stresstest/ui/ControlActions.h"
#include "stresstest/ui/DialogTesters.h"

namespace {

using stresstest::LogCapture;
using stresstest::RunningScope;

unsigned TotalWeight(tcStressTestGenericActionList& t) {
  unsigned sum = 0;
  for (size_t i = 0; i < t.GetActionList().GetNumActions(); ++i) sum += t.GetActionList().GetAction(i)->weight;
  return sum;
}

// Expects every control action of the tester to find its control in the
// dialog: an action whose control id names no control silently does nothing.
void ExpectActionsReachTheirControls(tcStressTestGenericActionList& t) {
  int controlActions = 0;
  for (size_t i = 0; i < t.GetActionList().GetNumActions(); ++i) {
    const tsActionRecord* r = t.GetActionList().GetAction(i);
    auto* control = dynamic_cast<tcAction_wxWidgetsControl*>(r->action.get());
    if (!control) continue;
    ++controlActions;
    EXPECT_NE(control->FindControl(), nullptr) << "action " << r->id;
  }
  EXPECT_GT(controlActions, 0);
}

std::set<unsigned> Ids(tcStressTestGenericActionList& t) {
  std::set<unsigned> out;
  for (size_t i = 0; i < t.GetActionList().GetNumActions(); ++i) out.insert(t.GetActionList().GetAction(i)->id);
  return out;
}

// Ticks the stack's current tester from a timer, as the main timer does
// while a modal dialog runs: pops it on -1. After maxTicks it ends the
// modal loop with Cancel (the dialog did not close itself).
struct ModalTicker {
  wxTimer timer;
  int ticks = 0;
  int maxTicks;
  std::function<wxDialog*()> dialog;
  bool gaveUp = false;
  ModalTicker(int max, std::function<wxDialog*()> d) : maxTicks(max), dialog(std::move(d)) {
    timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Step(); });
    timer.Start(2);
  }
  ~ModalTicker() { timer.Stop(); }
  void Step() {
    if (++ticks > maxTicks) {
      timer.Stop();
      gaveUp = true;
      if (wxDialog* d = dialog ? dialog() : nullptr)
        if (d->IsModal()) d->EndModal(wxID_CANCEL);
      return;
    }
    if (tStressRun().StackModalSubStressTests.empty()) return;
    tcStressTest* t = tStressRun().StackModalSubStressTests.back();
    if (t->Tick() == -1) tStressTestPop(t);
  }
};

// The structure dialog's tester has its 30 actions (weights 34) in both
// variants; opened while a stress test runs, the dialog closes itself with
// OK and its opener removes the tester.
TEST(DialogTesters, StructureDialogClosesItselfWithOK) {
  wxDialog plain(nullptr, wxID_ANY, "plain");
  tcStressTest_DlgDTD counted(&plain);
  EXPECT_EQ(counted.GetActionList().GetNumActions(), 30u);
  EXPECT_EQ(TotalWeight(counted), 34u);

  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  RunningScope running(21);
  wxDialog* open = nullptr;
  ModalTicker ticker(3000, [&] { return open; });
  // Notes the dialog the tester drives (nothing but the tester closes it).
  wxTimer watcher;
  watcher.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    auto* t = tStressRun().StackModalSubStressTests.empty()
                  ? nullptr
                  : dynamic_cast<tcStressTest_DlgDTD*>(tStressRun().StackModalSubStressTests.back());
    if (t && t->GetDialog()) open = t->GetDialog();
  });
  watcher.Start(1);
  s.frame->ShowStylesDialog(s.window->GetDocument(), nullptr, 800, 600);
  watcher.Stop();
  EXPECT_FALSE(ticker.gaveUp) << "the dialog did not close itself in " << ticker.maxTicks << " ticks";
  EXPECT_NE(open, nullptr) << "no tester was attached";
  EXPECT_TRUE(tStressRun().StackModalSubStressTests.empty());
}

// Every action of the structure dialog's tester works on a control of that
// dialog, in the structure and in the styles variant.
TEST(DialogTesters, StructureTesterActionsReachTheDialogsControls) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  for (const unsigned char mode : {CDlgDTD::MODE_STRUCTURE, CDlgDTD::MODE_STYLES}) {
    SCOPED_TRACE(static_cast<int>(mode));
    CDlgDTD* dialog = new CDlgDTD(s.frame, s.window->GetDocument(), wxSize(1000, 700), mode, nullptr, nullptr);
    tcStressTest_DlgDTD tester(dialog);
    ExpectActionsReachTheirControls(tester);
    EXPECT_EQ(Ids(tester).count(10599), 0u) << "the style-sets dialog's list is no control of this dialog";
    dialog->Destroy();
  }
}

// The find tester in find mode: no Replace action, no replace field; it
// ends by the time its clock reaches 30 s, leaving the dialog open.
TEST(DialogTesters, FindTesterEndsWithinItsTimeLimit) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  RunningScope running(4);
  tStressRun().monkey.DlgFind();
  ASSERT_EQ(tStressRun().StackModalSubStressTests.size(), 1u);
  auto* tester = dynamic_cast<tcStressTestDlgReplace*>(tStressRun().StackModalSubStressTests.back());
  ASSERT_NE(tester, nullptr);
  CDlgSearchAndReplace* dialog = tester->GetDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->IsReplaceMode());
  EXPECT_EQ(dialog->GetStressTest(), tester);
  EXPECT_EQ(TotalWeight(*tester), 32u);
  EXPECT_EQ(Ids(*tester).count(9313), 0u);
  EXPECT_EQ(dialog->FindWindow(FindDialogId(ID_FIND_REPLACE_TEXT)), nullptr);
  tester->TextReplace();  // nothing to type into

  int64_t now = 0;
  tester->SetClock([&] { return now; });
  int ticks = 0;
  while (!tStressRun().StackModalSubStressTests.empty()) {
    ASSERT_LE(now, 30000) << "still attached at " << now << " ms";
    tcStressTest* t = tStressRun().StackModalSubStressTests.back();
    if (t->Tick() == -1) tStressTestPop(t);
    now += 100;
    if (++ticks == 5 && dialog->IsShown()) uitest::Screenshot(dialog, "stresstest_find_dialog.png", 300);
  }
  EXPECT_GT(ticks, 0);
  // Opening again while a tester is attached does nothing.
  tStressRun().monkey.DlgReplace();
  ASSERT_EQ(tStressRun().StackModalSubStressTests.size(), 1u);
  tStressRun().monkey.DlgFind();
  EXPECT_EQ(tStressRun().StackModalSubStressTests.size(), 1u);
  auto* replace = dynamic_cast<tcStressTestDlgReplace*>(tStressRun().StackModalSubStressTests.back());
  ASSERT_NE(replace, nullptr);
  EXPECT_TRUE(replace->GetDialog()->IsReplaceMode());
  EXPECT_EQ(TotalWeight(*replace), 40u);
  EXPECT_EQ(Ids(*replace).count(9313), 1u);
}

// The tester opens the find dialog as the user does, by Edit > Find and
// Search and replace: with the document closed neither runs, and no tester
// is pushed for a dialog that is not there.
TEST(DialogTesters, FindTesterOpensTheDialogByItsCommands) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  ASSERT_TRUE(s.frame->Documents().TryCloseCurrentDocument());
  RunningScope running(5);
  LogCapture log;
  tStressRun().monkey.DlgFind();
  tStressRun().monkey.DlgReplace();
  EXPECT_TRUE(tStressRun().StackModalSubStressTests.empty()) << "a tester was pushed without a find dialog";
  EXPECT_EQ(nullptr, s.frame->ToolWindows().GetFindDialog());
  EXPECT_FALSE(log.Has(L"Create tester"));
  EXPECT_TRUE(log.Has(L"edit.find did not run"));
  EXPECT_TRUE(log.Has(L"edit.replace did not run"));
}

// Every control action of the find tester works on a control the dialog has
// (in replace mode all of them exist).
TEST(DialogTesters, FindTesterActionsReachTheirControls) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  RunningScope running(4);
  tStressRun().monkey.DlgReplace();
  ASSERT_EQ(tStressRun().StackModalSubStressTests.size(), 1u);
  auto* tester = dynamic_cast<tcStressTestDlgReplace*>(tStressRun().StackModalSubStressTests.back());
  ASSERT_NE(tester, nullptr);
  ASSERT_TRUE(tester->GetDialog()->IsReplaceMode());
  ExpectActionsReachTheirControls(*tester);
  tStressTestClearStack();
  s.frame->ToolWindows().CloseOpenDialogs();
  wxYield();
}

// Attach-only without a find dialog only logs; closing the dialog by the
// user removes its tester; stopping while attached deletes the tester once
// and the dialog forgets it.
TEST(DialogTesters, FindTesterAttachCloseAndStop) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  {
    RunningScope running(8);
    LogCapture log;
    tStressRun().monkey.DlgReplaceAttachOnly();
    EXPECT_TRUE(log.Has(L"DlgReplaceAttachOnly:Done"));
    EXPECT_FALSE(log.Has(L"Create tester"));
    EXPECT_TRUE(tStressRun().StackModalSubStressTests.empty());
  }
  {
    RunningScope running(9);
    tStressRun().monkey.DlgReplace();
    ASSERT_EQ(tStressRun().StackModalSubStressTests.size(), 1u);
    auto* dialog = dynamic_cast<CDlgSearchAndReplace*>(s.frame->ToolWindows().GetFindDialog());
    ASSERT_NE(dialog, nullptr);
    wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
    dialog->OnCloseButton(close);
    EXPECT_TRUE(tStressRun().StackModalSubStressTests.empty());
    EXPECT_EQ(dialog->GetStressTest(), nullptr);
    // Attach to the open (hidden) dialog again, then stop.
    tStressRun().monkey.DlgReplaceAttachOnly();
    ASSERT_EQ(tStressRun().StackModalSubStressTests.size(), 1u);
    EXPECT_NE(dialog->GetStressTest(), nullptr);
    tStressTestClearStack();
    EXPECT_EQ(dialog->GetStressTest(), nullptr);
    s.frame->ToolWindows().CloseOpenDialogs();
    wxYield();
    EXPECT_TRUE(tStressRun().StackModalSubStressTests.empty());
  }
}

// The cross-reference editor gets its tester while a stress test runs and
// closes itself with OK; stopping while it is open deletes the tester once;
// without a stress test it gets none.
TEST(DialogTesters, CrossReferenceEditor) {
  sectiontest::Dict d({L"cat", L"dog", L"emu"}, true);
  tcReferences* refs = static_cast<tcReferences*>(d.doc->AllocateElementByID(6));
  d.Find(L"dog")->AddChildLast(refs);
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "refs", wxDefaultPosition, wxSize(900, 700));
  frame->Show();
  tApp()->SetNoUserInteraction(true);
  {
    CDlgRefEdit dialog(frame, wxSize(700, 500), d.section, refs, SFormat());
    EXPECT_EQ(tStressRun().pRefEditTester, nullptr);
    EXPECT_TRUE(tStressRun().StackModalSubStressTests.empty());
  }
  {
    RunningScope running(12);
    int result = 0;
    {
      CDlgRefEdit dialog(frame, wxSize(700, 500), d.section, refs, SFormat());
      ASSERT_NE(tStressRun().pRefEditTester, nullptr);
      ASSERT_EQ(tStressRun().StackModalSubStressTests.size(), 1u);
      EXPECT_EQ(tStressRun().pRefEditTester->GetActionList().GetNumActions(), 4u);
      ExpectActionsReachTheirControls(*tStressRun().pRefEditTester);
      ModalTicker ticker(4000, [&] { return &dialog; });
      result = dialog.ShowModal();
      EXPECT_FALSE(ticker.gaveUp);
      EXPECT_EQ(tStressRun().StackModalSubStressTests.size(), 1u) << "the editor removes its tester when it goes";
    }
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(tStressRun().pRefEditTester, nullptr);
    EXPECT_TRUE(tStressRun().StackModalSubStressTests.empty());
  }
  {
    RunningScope running(13);
    {
      CDlgRefEdit dialog(frame, wxSize(700, 500), d.section, refs, SFormat());
      ASSERT_NE(tStressRun().pRefEditTester, nullptr);
      tStressTestClearStack();  // what stopping does to the stack
      EXPECT_EQ(tStressRun().pRefEditTester, nullptr);
    }
    EXPECT_TRUE(tStressRun().StackModalSubStressTests.empty());
  }
  frame->Destroy();
  wxYield();
  tApp()->SetNoUserInteraction(false);
}

}  // namespace
