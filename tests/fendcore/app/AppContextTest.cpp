/*
 * Tests the application context and the global state around it: document and section slots,
 * protected entries, the background counter, the application name, the script globals and the edit
 * switches. Slots and protected entries belong to the context object a test creates, so they start
 * empty each time. The background counter, the script globals and the switches behind tApp() are
 * shared by the process, so a change to them has to be undone before the test ends, by a paired
 * call or by a scope object.
 */
#include "fendcore/app/AppContext.h"

#include <gtest/gtest.h>

#include <thread>

#include "fendcore/base/AppFolders.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/work/Locks.h"
#include "support/TestContext.h"

namespace {
// Stand-ins: the context only stores and compares these pointers.
tcDocument* FakeDoc(int i) { return reinterpret_cast<tcDocument*>(0x1000 + 0x10 * i); }
// The helpers start from 0x1000, 0x2000 and 0x3000 and step by 0x10, so for the small indices used
// here a document, a node and a section never share an address. None of these pointers may be
// dereferenced.
tcNode* FakeNode(int i) { return reinterpret_cast<tcNode*>(0x2000 + 0x10 * i); }
tcLanguage* FakeSection(int i) { return reinterpret_cast<tcLanguage*>(0x3000 + 0x10 * i); }
}  // namespace

TEST(AppContext, OneContextForEveryone) {
  tcAppContext* base = tApp();
  EXPECT_EQ(static_cast<void*>(base), static_cast<void*>(tApp()));  // no pointer adjustment

  tcPlovAppContext ctx;
  EXPECT_FALSE(ctx.GetNoUserInteraction());
  ctx.SetNoUserInteraction(true);
  EXPECT_TRUE(ctx.GetNoUserInteraction());
  ctx.SetNoUserInteraction(false);
  EXPECT_FALSE(ctx.GetNoUserInteraction());

  // This is a copy on purpose. The getter returns a reference to the context's own object, so a
  // reference kept here could follow the update below and the comparison would prove nothing.
  const wxDateTime before = ctx.GetLastActivity();
  EXPECT_TRUE(before.IsValid());
  ctx.SetLastActivity();
  EXPECT_TRUE(ctx.GetLastActivity() >= before);
  EXPECT_EQ(&ctx.GetLastActivity(), &ctx.GetLastActivity());  // its own object

  EXPECT_FALSE(ctx.GetAssertionReportMark());
  ctx.SetAssertionReportMark(true);
  EXPECT_TRUE(ctx.GetAssertionReportMark());
  ctx.SetAssertionReportMark(false);
  ctx.SetFatalExceptionMark();
  EXPECT_TRUE(ctx.GetFatalExceptionMark());
}

TEST(AppContext, DocumentAndSectionSlots) {
  tcPlovAppContext ctx;
  EXPECT_EQ(ctx.GetCurrentDoc(), nullptr);
  ctx.AppSetDoc(FakeDoc(1));
  ctx.AppSetIO(reinterpret_cast<tcIO*>(0x99));
  EXPECT_EQ(ctx.GetCurrentDoc(), FakeDoc(1));
  EXPECT_EQ(ctx.GetCurrentIO(), reinterpret_cast<tcIO*>(0x99));

  ctx.aSections.resize(2);
  ctx.aSections[0].pLanguage = FakeSection(0);
  ctx.aSections[1].pLanguage = FakeSection(1);
  struct Case {
    int selected;
    tcLanguage* slotSection;  // null: no slot
  };
  // With two slots, -1 means nothing is selected and 2 is one past the end. Both must give a null
  // slot instead of indexing outside the vector.
  for (const Case& c : {Case{-1, nullptr}, Case{0, FakeSection(0)}, Case{1, FakeSection(1)},
                        Case{2, nullptr}}) {
    ctx.SetSelectedSection(c.selected);
    tcSection* slot = ctx.GetSelectedSectionSlot();
    EXPECT_EQ(slot ? slot->pLanguage : nullptr, c.slotSection) << c.selected;
  }

  // A real selection is made first, so that the later check for -1 shows a reset and not just the
  // starting value.
  ctx.SetSelectedSection(1);
  ctx.AppSetDoc(FakeDoc(1));  // the same document keeps its slots
  EXPECT_EQ(ctx.aSections.size(), 2u);
  ctx.AppSetDoc(FakeDoc(2));  // another one drops them
  EXPECT_TRUE(ctx.aSections.empty());
  EXPECT_EQ(ctx.nSelectedSection, -1);
  ctx.aSections.resize(1);
  // The current document is a made-up address, so this works only because AppDeleteDoc forgets the
  // pointer and drops the slots without touching the object.
  ctx.AppDeleteDoc();
  EXPECT_EQ(ctx.GetCurrentDoc(), nullptr);
  EXPECT_TRUE(ctx.aSections.empty());
  EXPECT_EQ(ctx.GetCurrentIO(), reinterpret_cast<tcIO*>(0x99));  // the IO is told apart
}

TEST(AppContext, ProtectedEntries) {
  tcPlovAppContext ctx;
  tcAppContext& base = ctx;
  ctx.PopProtected();  // nothing to pop: ignored
  EXPECT_EQ(ctx.GetNumProtected(), 0);
  // The stack becomes 1, 2, 1. Popping once removes the later 1 but leaves the earlier one, so
  // node 1 stays protected until its last copy is popped.
  ctx.PushProtected(FakeNode(1));
  ctx.PushProtected(FakeNode(2));
  ctx.PushProtected(FakeNode(1));
  EXPECT_EQ(ctx.GetNumProtected(), 3);
  ctx.aSections.resize(1);
  // The entry selected in a section slot is protected without having been pushed, so node 7 passes
  // the check below although it never enters the protected count.
  ctx.aSections[0].pSelectedEntry = FakeNode(7);

  struct Case {
    tcNode* entry;
    bool expected;
  };
  for (const Case& c : {Case{FakeNode(1), true}, Case{FakeNode(2), true},
                        Case{FakeNode(7), true}, Case{FakeNode(3), false}, Case{nullptr, false}})
    EXPECT_EQ(base.IsProtected(c.entry), c.expected);  // the derived rule, through the base

  ctx.PopProtected();
  EXPECT_TRUE(ctx.IsProtected(FakeNode(1)));  // still pushed once
  ctx.PopProtected();
  ctx.PopProtected();
  EXPECT_FALSE(ctx.IsProtected(FakeNode(1)));
  EXPECT_EQ(ctx.GetNumProtected(), 0);
}

TEST(AppContext, BackgroundProcessingIsProcessWide) {
  tcPlovAppContext ctx;
  ASSERT_TRUE(ctx.CanBackgroundProcess());
  // Prevent calls nest. Two are outstanding when this saved count is restored, and restoring it
  // undoes both at once, however many were left open.
  const int before = ctx.GetBackgroundPreventCount();
  ctx.PreventBackgroundProcess();
  // Asked through tApp() and not through ctx, because the count belongs to the process and not to
  // one context object.
  EXPECT_FALSE(tApp()->CanBackgroundProcess());
  ctx.PreventBackgroundProcess();
  ctx.RestoreBackgroundPreventCount(before);  // what a failed script left
  EXPECT_TRUE(ctx.CanBackgroundProcess());
  {
    tcBackgroundProcessingLocker lock;
    EXPECT_FALSE(ctx.CanBackgroundProcess());
  }
  EXPECT_TRUE(ctx.CanBackgroundProcess());
}

TEST(AppContext, AppNameFallsBackToTheFolderGlobal) {
  tcTestContext context;
  // An empty name of its own makes the application fall back to the folder global. Once a name is
  // set it wins, so "Changed" stays hidden until the name is cleared again at the end.
  tcApplication::SetAppName(L"");
  context.UseAppName(L"FromFolders");
  EXPECT_EQ(tcApplication::GetAppName(), L"FromFolders");
  tcApplication::SetAppName(L"Nomyra");
  context.UseAppName(L"Changed");
  EXPECT_EQ(tcApp::GetAppName(), L"Nomyra");
  EXPECT_EQ(tApp()->GetAppName(), L"Nomyra");
  tcApplication::SetAppName(L"");
  EXPECT_EQ(tcApp::GetAppName(), L"Changed");
}

TEST(ScriptContext, ScopeRestoresNestedValues) {
  // The globals have to start unset, because the last checks expect the outer scope to bring back
  // exactly that state.
  ASSERT_EQ(gCurrentNode, nullptr);
  {
    tcScriptContextScope outer(FakeNode(1), reinterpret_cast<tcEntry*>(FakeNode(2)));
    // The scope's constructor is given only the node and the entry. The other globals are changed
    // by hand and must still come back, so the scope has to save them as well.
    gCurrentGroupItemIndex = 3;
    gCurrentGroupItemCount = 9;
    gCurrentStyle = reinterpret_cast<tcStyle*>(0x40);
    {
      tcScriptContextScope inner(FakeNode(5), nullptr);
      gCurrentGroupItemIndex = 0;
      gCurrentStyle = nullptr;
      gCurrentSortCmp1 = reinterpret_cast<tcEntry*>(0x50);
      EXPECT_EQ(gCurrentNode, FakeNode(5));
      EXPECT_EQ(gCurrentEntry, nullptr);
    }
    EXPECT_EQ(gCurrentNode, FakeNode(1));
    EXPECT_EQ(gCurrentEntry, reinterpret_cast<tcEntry*>(FakeNode(2)));
    EXPECT_EQ(gCurrentGroupItemIndex, 3u);
    EXPECT_EQ(gCurrentGroupItemCount, 9u);
    EXPECT_EQ(gCurrentStyle, reinterpret_cast<tcStyle*>(0x40));
    EXPECT_EQ(gCurrentSortCmp1, nullptr);
  }
  EXPECT_EQ(gCurrentNode, nullptr);
  EXPECT_EQ(gCurrentEntry, nullptr);
  EXPECT_EQ(gCurrentStyle, nullptr);
  EXPECT_EQ(gCurrentGroupItemCount, 0u);
}

TEST(CoreSwitches, EditEventSuspensionIsCounted) {
  EXPECT_FALSE(tsSuperuserSettings::EditEventsSuspended());
  // If this pop took the counter to -1, the two pushes and one pop below would end at 0 and events
  // would wrongly count as running.
  tsSuperuserSettings::PopSuspendEditEvents();  // unmatched: ignored
  tsSuperuserSettings::PushSuspendEditEvents();
  tsSuperuserSettings::PushSuspendEditEvents();
  tsSuperuserSettings::PopSuspendEditEvents();
  EXPECT_TRUE(tsSuperuserSettings::EditEventsSuspended());
  tsSuperuserSettings::PopSuspendEditEvents();
  EXPECT_FALSE(tsSuperuserSettings::EditEventsSuspended());
  EXPECT_LE(tApp()->Switches().nZoomMin, tApp()->Switches().nZoomDefault);
  EXPECT_LE(tApp()->Switches().nZoomDefault, tApp()->Switches().nZoomMax);
  EXPECT_EQ(tApp()->Switches().nZoom, tApp()->Switches().nZoomDefault);
}

// A scope keeps timestamps on the switches it is handed (the context's by
// default) and puts back what was there, nested or not.
TEST(CoreSwitches, KeepTimestampsScopeRestoresTheSwitchItWasHanded) {
  tsCoreSwitches own;
  {
    tcKeepTimestamps keep(own);
    EXPECT_TRUE(own.bAdminNoUpdateTimestamps);
    EXPECT_FALSE(tApp()->Switches().bAdminNoUpdateTimestamps) << "another set of switches is left alone";
    {
      tcKeepTimestamps inner;
      EXPECT_TRUE(tApp()->Switches().bAdminNoUpdateTimestamps);
      // This scope finds the flag of own already on, so it puts back "on" when it ends. Only the
      // outermost scope, keep, which found it off, turns it off.
      tcKeepTimestamps again(own);
    }
    EXPECT_FALSE(tApp()->Switches().bAdminNoUpdateTimestamps);
    EXPECT_TRUE(own.bAdminNoUpdateTimestamps) << "the inner scope found it on and left it on";
  }
  EXPECT_FALSE(own.bAdminNoUpdateTimestamps);
}
