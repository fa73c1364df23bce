// The merge actions, the batch merge and the compare script.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "CompareFixture.h"
#include "common/DocumentHelpers.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "fendcore/app/AppContext.h"

namespace {

using Items = std::vector<std::wstring>;

// The user cancels at the first update.
struct tsCancelAtOnce : tcProgress {
  bool Update(int, const std::wstring&) override {
    Cancel();
    return false;
  }
};

std::wstring Definition(const tcNode* sense) {
  const tcNode* d = sense ? sense->GetNthChildOfElementType(10, 0) : nullptr;
  return d ? d->GetAttributeSByID(1) : L"";
}

TEST(CompareAdd, OnlyInOtherBecomesASamePair) {
  tsCompareSessionFixture f;
  f.left.Add(L"a");
  f.right.Add(L"a");
  f.right.Add(L"b", {L"letter"});
  f.Compare();
  tcCompareSession& s = *f.session;
  ASSERT_EQ(s.m_nOnlyRight, 1);
  tsCompareItem* b = f.ItemOf(L"b");
  s.DoAdd(b);
  ASSERT_NE(b->pLeft, nullptr);
  EXPECT_EQ(b->pLeft->GetLemmaSignL(), L"b");
  EXPECT_EQ(Definition(b->pLeft->GetChild(0)), L"letter");
  EXPECT_TRUE(b->pLeft->IsNew());
  EXPECT_TRUE(b->pLeft->HasChanged());
  EXPECT_EQ(b->nResult, 0);
  EXPECT_EQ(s.m_nOnlyRight, 0);
  EXPECT_EQ(s.m_nSame, 2);
  EXPECT_EQ(s.m_nAdded, 1);
  EXPECT_EQ(f.left.sec->GetNumEntries(), 2);
  EXPECT_TRUE(f.left.doc->IsDirty());
  EXPECT_EQ(s.GetRight()->GetSection(0)->GetNumEntries(), 2);  // the other document is untouched
}

// An entry added from the other document keeps its source's node ID where
// that ID is free here, also when the comparison pairs by headword; where
// an entry here has it, the added one gets a new ID and the other keeps
// its own.
TEST(CompareAdd, AnAddedEntryKeepsItsSourcesIDWhereItIsFree) {
  struct tsCase {
    const char* name;
    bool taken;
  } const cases[] = {{"free", false}, {"taken", true}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tsCompareSessionFixture f;
    tcEntry* here = f.left.Add(L"a");
    f.right.Add(L"a");
    tcEntry* source = f.right.Add(L"b", {L"letter"});
    const uint32_t id = c.taken ? here->GetID() : 7777;
    if (!c.taken) ASSERT_FALSE(f.left.doc->FindNodeByID(id));
    testsupport::ForceNodeID(source, id);
    f.Compare();
    ASSERT_FALSE(f.session->m_CompareMerge.PairsByNodeID()) << "paired by headword";
    tsCompareItem* b = f.ItemOf(L"b");
    f.session->DoAdd(b);
    ASSERT_NE(b->pLeft, nullptr);
    if (c.taken) {
      EXPECT_NE(id, b->pLeft->GetID());
      EXPECT_EQ(id, here->GetID());
    } else {
      EXPECT_EQ(id, b->pLeft->GetID());
    }
    EXPECT_EQ(b->pLeft, f.left.doc->FindNodeByID(b->pLeft->GetID()));
    // A new entry made afterwards takes an ID nobody has.
    tcEntry* later = f.left.Add(L"c");
    EXPECT_NE(later->GetID(), b->pLeft->GetID());
    EXPECT_NE(later->GetID(), here->GetID());
  }
}

// Both structures give the entry's "Status" and the sense's "Register" a
// default, and the other document's entry holds neither (as a file read
// in has none where it wrote none): what Add and Replace copy holds what
// that entry holds, not the defaults a new entry would take, so the pair
// reads the same afterwards; a value the other entry does hold comes along.
TEST(CompareAdd, WhatIsAddedHoldsWhatTheOtherEntryHoldsNotTheDefaults) {
  enum { kAdd, kReplace };
  for (int action : {kAdd, kReplace}) {
    SCOPED_TRACE(action == kAdd ? "add" : "replace");
    tsCompareSessionFixture f;
    for (tsCompareDoc* d : {&f.left, &f.right}) {
      tcAttribute* status = d->lemma->AddAttribute(L"Status", ATTR_CDATA, ATTRDEF_VALUE, 900);
      tcAttribute* reg = d->sense->AddAttribute(L"Register", ATTR_CDATA, ATTRDEF_VALUE, 901);
      ASSERT_TRUE(status && reg);
      status->SetDefault(L"draft");
      reg->SetDefault(L"neutral");
    }
    if (action == kReplace) f.left.Add(L"b", {L"old"});
    tcEntry* other = f.right.Add(L"b", {L"letter", L"sign"});
    other->RemoveAttribute(900);
    other->GetChild(0)->RemoveAttribute(901);
    other->GetChild(1)->SetAttributeSByID(901, L"formal");
    f.Compare();
    tsCompareItem* b = f.ItemOf(L"b");
    ASSERT_NE(b, nullptr);
    if (action == kAdd) f.session->DoAdd(b);
    if (action == kReplace) f.session->DoReplace(b);
    ASSERT_NE(b->pLeft, nullptr);
    EXPECT_FALSE(b->pLeft->HasAttribute(900)) << "the entry took the default";
    ASSERT_EQ(b->pLeft->GetNumChildren(), 2);
    EXPECT_FALSE(b->pLeft->GetChild(0)->HasAttribute(901)) << "the sense took the default";
    EXPECT_EQ(b->pLeft->GetChild(1)->GetAttributeSByID(901), L"formal");
    EXPECT_EQ(b->nResult, 0) << "the verdict reads different";
    EXPECT_EQ(f.session->m_nDifferent, 0);
    EXPECT_EQ(f.session->m_nSame, 1);
    // A new entry made here still takes the defaults.
    tcEntry* fresh = f.left.Add(L"c", {L"new"});
    EXPECT_EQ(fresh->GetAttributeSByID(900), L"draft");
    EXPECT_EQ(fresh->GetChild(0)->GetAttributeSByID(901), L"neutral");
  }
}

TEST(CompareAdd, OnAPairTheNewRowFollowsTheRowsOfTheSameHeadword) {
  tsCompareSessionFixture f;
  f.left.Add(L"bank", {L"money"});
  f.left.Add(L"bank", {L"river"});
  f.left.Add(L"cat");
  f.right.Add(L"bank", {L"seat"});
  f.right.Add(L"cat");
  f.Compare();
  tcCompareSession& s = *f.session;
  ASSERT_EQ(f.Items(), (Items{L"bank|bank", L"bank|-", L"cat|cat"}));
  tsCompareItem* pair = s.m_apItems[0].get();
  s.DoAdd(pair);
  EXPECT_EQ(f.Items(), (Items{L"bank|bank", L"bank|-", L"bank|-", L"cat|cat"}));
  EXPECT_EQ(s.m_nOnlyLeft, 2);
  // Rows: the pair, the older homonym, then the new one, before "cat".
  ASSERT_EQ(s.GetNumRows(), 4);
  EXPECT_EQ(s.GetRowItem(2), s.m_apItems[1].get());  // items: pair, new, old homonym
  EXPECT_EQ(s.GetRowItem(3)->pLeft->GetLemmaSignL(), L"cat");
  EXPECT_EQ(s.FindRow(s.m_apItems[1].get()), 2);
  EXPECT_EQ(s.FindRow(s.m_apItems[3].get()), 3);

  // Hidden only-in-current items get no row but exist.
  s.m_Settings.bShowOnlyInCurrent = false;
  s.UpdateList();
  s.DoAdd(pair);
  EXPECT_EQ(s.GetNumRows(), 2);
  EXPECT_EQ(s.m_apItems.size(), 5u);
}

TEST(CompareReplace, KeepsIDHomonymAndSenseReferences) {
  struct tsCase {
    const char* name;
    int newSenses;       // top-level senses in the right entry
    bool nestedSecond;   // the right entry's second sense has a sub-sense
    std::wstring expected;  // definition of the sense the reference lands on, "" when dropped
  };
  const tsCase cases[] = {
      {"lands on 2.1", 2, true, L"new 2.1"},
      {"only sense 2: lands on 2", 2, false, L"new 2"},
      {"no senses: dropped", 0, false, L""},
  };
  for (const tsCase& c : cases) {
    tsCompareSessionFixture f;
    tcEntry* target = f.left.Add(L"run", {L"old 1", L"old 2"});
    f.left.AddSense(target->GetChild(1), L"old 2.1");
    target->SetHomNum(2);
    tcEntry* referrer = f.left.Add(L"sprint");
    tcReferences* refs = f.left.Refer(referrer, target, target->GetChild(1)->GetChild(1));
    tcEntry* r = f.right.Add(L"run");
    for (int k = 1; k <= c.newSenses; ++k) f.right.AddSense(r, L"new " + std::to_wstring(k));
    if (c.nestedSecond) f.right.AddSense(r->GetChild(1), L"new 2.1");
    r->SetHomNum(5);
    // Paired by node ID: the homonym numbers differ.
    testsupport::ForceNodeID(r, target->GetID());
    f.Compare(false, true);
    tsCompareItem* item = f.ItemOf(L"run");
    ASSERT_NE(item->nResult, 0) << c.name;
    const uint32_t id = target->GetID();
    f.session->DoReplace(item);
    EXPECT_EQ(item->pLeft, target) << c.name;
    EXPECT_EQ(target->GetID(), id) << c.name;
    EXPECT_EQ(target->GetHomNum(), 2) << c.name;
    EXPECT_EQ(target->GetNumChildrenOfElementType(NODE_SENSE), c.newSenses) << c.name;
    if (c.expected.empty()) {
      EXPECT_EQ(refs->GetNumRefSenses(id), 0) << c.name;
    } else {
      ASSERT_EQ(refs->GetNumRefSenses(id), 1) << c.name;
      EXPECT_EQ(Definition(refs->GetRefSense(id, 0)), c.expected) << c.name;
    }
    EXPECT_EQ(item->nResult, 0) << c.name;
    EXPECT_EQ(f.session->m_nSame, 1) << c.name;
    EXPECT_EQ(f.session->m_nDifferent, 0) << c.name;
  }
}

// Four "address" entries (numbered 1 to 4) paired by ID with a copy in
// which the third reads "address EDITED". A replace or a merge that gives
// the entry the new headword moves it to its place, unnumbered as it is
// now alone, and the other three close up to 1, 2, 3, marked to be saved;
// one that leaves the headword alone keeps the entry's own number.
TEST(CompareReplace, HomonymNumbersFollowTheHeadwordTheActionGave) {
  struct tsCase {
    const char* name;
    bool merge;
    const wchar_t* otherHeadword;
    std::vector<std::wstring> expected;  // left headwords with their numbers, in order
  } const cases[] = {
      {"replace, new headword", false, L"address EDITED",
       {L"address 1", L"address 2", L"address 3", L"address EDITED 0"}},
      {"merge, new headword", true, L"address EDITED",
       {L"address 1", L"address 2", L"address 3", L"address EDITED 0"}},
      {"replace, same headword", false, L"address",
       {L"address 1", L"address 2", L"address 3", L"address 4"}},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tsCompareSessionFixture f;
    std::vector<tcEntry*> left;
    for (int i = 0; i < 4; ++i) {
      left.push_back(f.left.Add(L"address", {L"sense " + std::to_wstring(i)}));
      tcEntry* r = f.right.Add(i == 2 ? c.otherHeadword : L"address",
                               {i == 2 ? std::wstring(L"changed") : L"sense " + std::to_wstring(i)});
      testsupport::ForceNodeID(r, left.back()->GetID());
    }
    f.left.sec->FixHomonymNumbers(false);
    f.right.sec->FixHomonymNumbers(false);
    ASSERT_EQ(left[2]->GetHomNum(), 3);
    for (tcEntry* e : left) e->SetChanged(false, false);
    f.Compare(false, true);
    tsCompareItem* third = nullptr;
    for (const auto& item : f.session->m_apItems)
      if (item->pLeft == left[2]) third = item.get();
    ASSERT_NE(third, nullptr);
    ASSERT_NE(third->nResult, 0);
    if (c.merge)
      f.session->DoMerge(third);
    else
      f.session->DoReplace(third);
    std::vector<std::wstring> numbered;
    for (int i = 0; i < f.left.sec->GetNumEntries(); ++i) {
      const tcEntry* e = f.left.sec->GetEntry(i);
      numbered.push_back(e->GetLemmaSignL() + L" " + std::to_wstring(e->GetHomNum()));
    }
    EXPECT_EQ(numbered, c.expected);
    if (c.expected.back() == L"address EDITED 0")
      EXPECT_TRUE(left[3]->HasChanged()) << "the fourth became the third";
  }
}

TEST(CompareMerge, SameIDOffAddsNewChildrenSkipsDuplicatesAndOverwritesSingleOnes) {
  tsCompareSessionFixture f;
  tcEntry* l = f.left.Add(L"tree", {L"plant"});
  f.left.SetNotes(l, L"old note");
  tcEntry* r = f.right.Add(L"tree", {L"plant", L"graph"});
  f.right.SetNotes(r, L"new note");
  f.Compare();
  f.session->m_Settings.bSameID = false;
  tsCompareItem* item = f.ItemOf(L"tree");
  ASSERT_NE(item->nResult, 0);
  f.session->DoMerge(item);
  // "plant" exists identically, "graph" is new; the one note is overwritten.
  ASSERT_EQ(l->GetNumChildrenOfElementType(NODE_SENSE), 2);
  EXPECT_EQ(Definition(l->GetNthChildOfElementType(NODE_SENSE, 1)), L"graph");
  ASSERT_EQ(l->GetNumChildrenOfElementType(f.left.notes->GetID()), 1);
  EXPECT_EQ(l->GetNthChildOfElementType(f.left.notes->GetID(), 0)->GetText(), L"new note");
  EXPECT_TRUE(l->HasChanged());
  EXPECT_EQ(item->nResult, 0);
  EXPECT_EQ(f.session->m_nDifferent, 1);  // a merge leaves the counters alone
}

// A merged or replaced entry is marked changed but keeps the change date
// the other version gave it, so the pair is the same afterwards.
TEST(CompareMerge, MergedEntriesKeepTheirChangeDate) {
  for (const bool replace : {false, true}) {
    tsCompareSessionFixture f;
    for (tsCompareDoc* d : {&f.left, &f.right}) d->lemma->AddAttribute(L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED);
    const uint32_t modified = f.left.lemma->FindAttributeByName(L"Modified")->GetID();
    tcEntry* l = f.left.Add(L"tree", {L"plant"});
    l->SetStoredValue(modified, L"1500000000");
    tcEntry* r = f.right.Add(L"tree", {L"plant", L"graph"});
    r->SetStoredValue(modified, L"1600000000");
    f.Compare();
    f.session->m_Settings.bSameID = false;
    tsCompareItem* item = f.ItemOf(L"tree");
    ASSERT_NE(item->nResult, 0);
    if (replace)
      f.session->DoReplace(item);
    else
      f.session->DoMerge(item);
    EXPECT_EQ(l->GetAttributeSByName(L"Modified"), L"1600000000") << (replace ? "replace" : "merge");
    EXPECT_TRUE(l->HasChanged());
    EXPECT_EQ(item->nResult, 0) << (replace ? "replace" : "merge");
    EXPECT_FALSE(tApp()->Switches().bAdminNoUpdateTimestamps) << "the switch is put back";
  }
}

TEST(CompareMerge, SameIDOnReplacesPairedChildrenAndHonoursConditions) {
  tsCompareSessionFixture f;
  tcDTD* ld = f.left.doc->GetDTD();
  tcDTD* rd = f.right.doc->GetDTD();
  for (tcDTD* d : {ld, rd}) {
    tcAttrList* list = d->AddAttrList(L"Register");
    list->AddListItem(L"formal");
    list->AddListItem(L"slang");
    tcAttribute* a = d->GetElementByID(NODE_SENSE)->AddAttribute(L"Register", ATTR_LIST);
    a->SetList(list);
  }
  tcEntry* l = f.left.Add(L"cool", {L"cold"});
  tcEntry* r = f.right.Add(L"cool");
  tcNode* paired = f.right.AddSense(r, L"chilly");
  testsupport::ForceNodeID(paired, l->GetChild(0)->GetID());
  tcNode* slang = f.right.AddSense(r, L"great");
  const tcAttribute* rreg = rd->GetElementByID(NODE_SENSE)->FindAttributeByName(L"Register");
  slang->SetAttributeS(rreg, L"slang");
  f.right.AddSense(r, L"plain");  // new, no register
  f.Compare();
  tcCompareSession& s = *f.session;
  ASSERT_TRUE(s.m_Settings.bSameID);
  const uint32_t slangID = rreg->GetList()->FindIDByText(L"slang");
  s.SetCondition(rreg, slangID, true);
  s.SetCondition(rreg, slangID, true);
  EXPECT_EQ(s.m_aConditions.size(), 1u);
  s.DoMerge(f.ItemOf(L"cool"));
  // Only the slang sense passes: the paired one keeps "cold", "plain" is not added.
  ASSERT_EQ(l->GetNumChildrenOfElementType(NODE_SENSE), 2);
  EXPECT_EQ(Definition(l->GetChild(0)), L"cold");
  EXPECT_EQ(Definition(l->GetNthChildOfElementType(NODE_SENSE, 1)), L"great");

  s.SetCondition(rreg, slangID, false);
  EXPECT_TRUE(s.m_aConditions.empty());
  const uint32_t keptID = l->GetChild(0)->GetID();
  s.DoMerge(f.ItemOf(L"cool"));
  EXPECT_EQ(Definition(l->GetChild(0)), L"chilly");  // replaced by ID, keeping its ID
  EXPECT_EQ(l->GetChild(0)->GetID(), keptID);
  int plain = 0;
  for (int k = 0; k < l->GetNumChildrenOfElementType(NODE_SENSE); ++k)
    plain += Definition(l->GetNthChildOfElementType(NODE_SENSE, k)) == L"plain";
  EXPECT_EQ(plain, 1);
}

// Merging with "Same ID" (the default): node IDs name one sub-element on
// both sides only where the two entries share them (the other file is a
// copy of this one). Entries of two files numbered apart pair their senses
// by content, and a sense the merge brings in is never taken for another
// one of the other entry whose ID it happens to get.
TEST(CompareMerge, SameIDPairsSubElementsByIDOnlyWhereTheEntriesShareThem) {
  // The other entry's senses by the ID each has: that of this entry's
  // sense, one this document never gave, or the one it gives the next new
  // node (the ID a sense the merge brings in takes here).
  enum teID { kThisSense, kUnknown, kNextHere };
  struct tsCase {
    const char* name;
    bool copy;  // the other entry is this one's copy, its IDs kept
    std::vector<std::pair<teID, std::wstring>> other;
    std::vector<std::wstring> expected;
  };
  const tsCase cases[] = {
      {"numbered apart: an unrelated sense of this one's ID is added", false,
       {{kThisSense, L"warm"}, {kNextHere, L"new"}}, {L"cold", L"warm", L"new"}},
      {"a copy: the edited sense replaces its own", true, {{kThisSense, L"chilly"}, {kNextHere, L"new"}},
       {L"chilly", L"new"}},
      {"a copy: a sense brought in is not taken for a later one", true,
       {{kThisSense, L"chilly"}, {kUnknown, L"extra"}, {kNextHere, L"new"}}, {L"chilly", L"extra", L"new"}},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tsCompareSessionFixture f;
    tcEntry* l = f.left.Add(L"cool", {L"cold"});
    tcEntry* r = f.right.Add(L"cool");
    testsupport::ForceNodeID(r, c.copy ? l->GetID() : l->GetID() + 1000);
    const uint32_t next = f.left.doc->GetIDAssigner()->GetNextID();
    for (const auto& [id, text] : c.other)
      testsupport::ForceNodeID(f.right.AddSense(r, text),
                               id == kThisSense ? l->GetChild(0)->GetID() : id == kNextHere ? next : 77777);
    f.Compare();
    ASSERT_TRUE(f.session->m_Settings.bSameID);
    f.session->DoMerge(f.ItemOf(L"cool"));
    std::vector<std::wstring> senses;
    for (int k = 0; k < l->GetNumChildrenOfElementType(NODE_SENSE); ++k)
      senses.push_back(Definition(l->GetNthChildOfElementType(NODE_SENSE, k)));
    std::sort(senses.begin() + 1, senses.end(), std::greater<std::wstring>());
    std::vector<std::wstring> expected = c.expected;
    std::sort(expected.begin() + 1, expected.end(), std::greater<std::wstring>());
    EXPECT_EQ(senses, expected);
  }
}

TEST(CompareMerge, UntickedFieldsAreNotCopied) {
  tsCompareSessionFixture f;
  tcEntry* l = f.left.Add(L"x");
  tcEntry* r = f.right.Add(L"x", {L"def"});
  f.right.SetNotes(r, L"note");
  f.Compare();
  f.session->m_Settings.bSameID = false;
  f.session->m_aIgnoreFields.push_back({f.left.notes->GetID(), 0});
  f.session->DoMerge(f.ItemOf(L"x"));
  EXPECT_EQ(l->GetNumChildrenOfElementType(NODE_SENSE), 1);
  EXPECT_EQ(l->GetNumChildrenOfElementType(f.left.notes->GetID()), 0);
}

// Delete acts on every selected row that is only in the current document,
// once the user confirmed for them all; the title counts the entries left
// at once.
TEST(CompareDelete, SeveralSelectedRowsGoTogether) {
  tsCompareSessionFixture f;
  for (const wchar_t* w : {L"g1", L"g2", L"g3", L"g4", L"kept"}) f.left.Add(w);
  f.right.Add(L"kept");
  f.right.Add(L"other");
  f.Compare();
  tcCompareSession& s = *f.session;
  for (const wchar_t* w : {L"g1", L"g2", L"kept", L"g3", L"g4", L"other"}) s.Select(f.ItemOf(w));
  EXPECT_TRUE(s.GetButtonStates().bDelete);
  const std::vector<tsCompareItem*> deletable = s.DeletableSelection();
  ASSERT_EQ(deletable.size(), 4u);
  EXPECT_EQ(s.DeleteLeftEntries(deletable, true), 4);
  EXPECT_EQ(f.left.sec->GetNumEntries(), 1);
  EXPECT_EQ(f.Items(), (Items{L"kept|kept", L"-|other"}));
  EXPECT_NE(s.GetTitle().find(L"Left: 1, Right: 2"), std::wstring::npos) << tToUTF8(s.GetTitle());

  // A deletion made in the document window: the title the view is given
  // while the entry is announced already counts it out.
  struct tsTitleView : tiCompareView {
    tcCompareSession* session = nullptr;
    std::wstring title;
    void StateChanged() override { title = session->GetTitle(); }
  } view;
  view.session = &s;
  s.SetView(&view);
  tcTestReporter reporter;
  ASSERT_TRUE(tDeleteSectionEntry(f.left.sec, f.left.sec->GetEntry(0), true, reporter));
  EXPECT_NE(view.title.find(L"Left: 0, Right: 2"), std::wstring::npos) << tToUTF8(view.title);
  s.SetView(nullptr);
}

TEST(CompareDelete, PreDeleteKeepsTheItemsRight) {
  tsCompareSessionFixture f;
  f.left.Add(L"gone");
  tcEntry* diff = f.left.Add(L"diff", {L"a"});
  f.right.Add(L"diff", {L"b"});
  f.Compare();
  tcCompareSession& s = *f.session;
  s.Select(f.ItemOf(L"gone"));
  s.DoDeleteLeft(f.ItemOf(L"gone"));
  EXPECT_EQ(f.Items(), (Items{L"diff|diff"}));
  EXPECT_EQ(s.m_nOnlyLeft, 0);
  EXPECT_TRUE(s.GetSelection().empty());
  EXPECT_EQ(s.GetNumRows(), 1);
  s.DoDeleteLeft(f.ItemOf(L"diff"));
  (void)diff;
  EXPECT_EQ(f.Items(), (Items{L"-|diff"}));
  EXPECT_EQ(s.m_nDifferent, 0);
  EXPECT_EQ(s.m_nOnlyRight, 1);
  EXPECT_EQ(s.GetItemColour(s.m_apItems[0].get()), 0x008000u);
}

TEST(CompareBatch, DefaultsAddTheOnlyInOtherItemsAndCancelDoesNothing) {
  for (bool cancel : {false, true}) {
    tsCompareSessionFixture f;
    f.left.Add(L"d1", {L"x"});
    f.left.Add(L"d2", {L"x"});
    f.right.Add(L"d1", {L"y"});
    f.right.Add(L"d2", {L"y"});
    for (const wchar_t* w : {L"n1", L"n2", L"n3"}) f.right.Add(w);
    f.Compare();
    tcProgress progress;
    tsCancelAtOnce cancelled;
    const tsBatchMergeResult r =
        f.session->DoBatchMerge(tsBatchMergeOptions(), cancel ? (tcProgress&)cancelled : progress);
    EXPECT_EQ(r.nAdded, cancel ? 0 : 3);
    EXPECT_EQ(r.nReplaced, 0);
    EXPECT_EQ(r.nMerged, 0);
    EXPECT_EQ(r.bCancelled, cancel);
    EXPECT_EQ(f.left.sec->GetNumEntries(), cancel ? 2 : 5);
  }
  tsBatchMergeResult r;
  r.nAdded = 3;
  const std::wstring text = tBatchSummaryText(r);
  const size_t colon = text.find(L':');
  ASSERT_NE(colon, std::wstring::npos);
  EXPECT_EQ(text.substr(colon, 25), L":" + std::wstring(23, L' ') + L"\n");
  EXPECT_NE(text.find(L": 3\n"), std::wstring::npos);
}

// The batch replaces before it adds; the content a replace brings in must
// not take the IDs the entries to be added have in the other document.
TEST(CompareBatch, AddedEntriesKeepTheirSourceIDsAfterReplacesBefore) {
  tsCompareSessionFixture f;
  tcEntry* a = f.left.Add(L"a", {L"1"});
  f.right.Add(L"a", {L"one", L"two", L"three", L"four"});
  // The entries to be added have the IDs the left document would hand out next.
  const uint32_t next = f.left.doc->GetIDAssigner()->GetNextID();
  std::vector<uint32_t> ids;
  for (const wchar_t* w : {L"n1", L"n2", L"n3", L"n4"}) {
    tcEntry* e = f.right.Add(w);
    ids.push_back(next + (uint32_t)ids.size());
    testsupport::ForceNodeID(e, ids.back());
  }
  f.Compare();
  tsBatchMergeOptions o;
  tSetBatchPairRule(o, 0, true);
  tcProgress progress;
  const tsBatchMergeResult r = f.session->DoBatchMerge(o, progress);
  EXPECT_EQ(r.nReplaced, 1);
  EXPECT_EQ(r.nAdded, 4);
  EXPECT_EQ(a->GetNumChildrenOfElementType(NODE_SENSE), 4);
  for (size_t i = 0; i < ids.size(); ++i) {
    const tcNode* added = f.left.doc->FindNodeByID(ids[i]);
    ASSERT_NE(added, nullptr) << i;
    EXPECT_TRUE(added->IsKindOfClass(NODE_ENTRY)) << i;
    EXPECT_EQ(static_cast<const tcEntry*>(added)->GetLemmaSignL(), L"n" + std::to_wstring(i + 1));
  }
  // What is made afterwards takes an ID nobody has.
  EXPECT_GT(f.left.Add(L"later")->GetID(), ids.back());
}

// The other document's senses have a field "Register" this document's
// structure lacks, and the ID it has there is this document's "Secret":
// adding, merging and a batch of both copy no value into "Secret", and each
// action (the batch as one) tells the reporter of this document's IO once
// that the values of Sense/Register were not copied.
TEST(CompareMerge, ValuesWithoutAFieldOfTheirNameHereAreToldAndGoNowhereElse) {
  enum { kAdd, kMerge, kBatch };
  for (int action : {kAdd, kMerge, kBatch}) {
    SCOPED_TRACE(action);
    tsCompareSessionFixture f;
    ASSERT_NE(f.right.sense->AddAttribute(L"Register", ATTR_CDATA, ATTRDEF_IMPLIED, 900), nullptr);
    ASSERT_NE(f.left.sense->AddAttribute(L"Secret", ATTR_CDATA, ATTRDEF_IMPLIED, 900), nullptr);
    f.left.Add(L"p", {L"here"});
    for (const wchar_t* w : {L"p", L"n1", L"n2"})
      f.right.Add(w, {L"there"})->GetChild(0)->SetAttributeSByName(L"Register", L"formal");
    f.right.Add(L"plain", {L"there"});
    tcIO io;
    io.AttachDoc(f.left.doc.get());
    auto controller = std::make_unique<tcCheckoutController>(f.left.doc.get());
    controller->SetIO(&io);
    tcTestReporter told;
    io.SetReporter(&told);
    f.Compare();
    if (action == kAdd) f.session->DoAdd(f.ItemOf(L"n1"));
    if (action == kMerge) f.session->DoMerge(f.ItemOf(L"p"));
    if (action == kBatch) {
      tsBatchMergeOptions o;
      o.bMergeAll = true;
      tcProgress progress;
      const tsBatchMergeResult r = f.session->DoBatchMerge(o, progress);
      EXPECT_EQ(r.nAdded, 3);
      EXPECT_EQ(r.nMerged, 1);
    }
    int senses = 0;
    for (int i = 0; i < f.left.sec->GetNumEntries(); ++i)
      for (const tcNode* sense : f.left.sec->GetEntry(i)->GetChildren()) {
        ++senses;
        EXPECT_FALSE(sense->GetStoredValue(900)) << tToUTF8(f.left.sec->GetEntry(i)->GetLemmaSignL());
      }
    EXPECT_GE(senses, action == kMerge ? 1 : 2);
    const std::vector<std::wstring> warnings = told.Texts(teReportSeverity::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"Sense/Register"), std::wstring::npos) << tToUTF8(warnings[0]);
    EXPECT_NE(warnings[0].find(L"not copied"), std::wstring::npos) << tToUTF8(warnings[0]);
    // A copy that places every value tells nothing.
    if (action == kAdd) {
      f.session->DoAdd(f.ItemOf(L"plain"));
      EXPECT_EQ(told.Texts(teReportSeverity::Warning).size(), 1u);
    }
    f.session.reset();
    io.SetReporter(nullptr);
    controller.reset();
    io.DetachDoc();
  }
}

TEST(CompareBatch, ReplaceAlwaysThenEverythingIsTheSame) {
  tsCompareSessionFixture f;
  f.left.Add(L"a", {L"1"});
  f.left.Add(L"b", {L"2"});
  f.right.Add(L"a", {L"one"});
  f.right.Add(L"b", {L"2"});
  f.right.Add(L"c");
  f.Compare();
  tsBatchMergeOptions o;
  tSetBatchPairRule(o, 0, true);
  tcProgress progress;
  const tsBatchMergeResult r = f.session->DoBatchMerge(o, progress);
  EXPECT_EQ(r.nAdded, 1);
  EXPECT_EQ(r.nReplaced, 1);
  f.session->CleanExistingCompare();
  f.session->CompareDatabases();
  EXPECT_EQ(f.session->m_nSame, 3);
  EXPECT_EQ(f.session->m_nDifferent + f.session->m_nOnlyLeft + f.session->m_nOnlyRight, 0);
}

}  // namespace
