// A comparison tells the user at work nothing of a field he may not see in
// his document: such a field counts as empty on both sides in the
// verdicts, the report, the list's labels and the pairing keys; where the
// entries would pair by such a field, they pair by what he may see and he
// is told so. Each case is seen by nobody logged on, a user who may see
// the field and one who may not.
#include <gtest/gtest.h>

#include <algorithm>

#include "CompareFixture.h"
#include "compare/CompareMerge.h"
#include "compare/ComparePreview.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Styles.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"

namespace {

using testsupport::teFieldViewer;

size_t Occurrences(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

std::vector<std::wstring> Warnings(const tcServiceDoubles& services) {
  std::vector<std::wstring> out;
  for (const auto& m : services.messages->shown) out.push_back(m.text);
  return out;
}

std::vector<std::wstring> Labels(const tcCompareSession& s) {
  std::vector<std::wstring> out;
  for (int r = 0; r < s.GetNumRows(); ++r)
    out.push_back(s.GetCellText(s.GetRowItem(r), 0) + L"|" + s.GetCellText(s.GetRowItem(r), 1));
  return out;
}

// Two entries that differ only in their definitions, one the same in both:
// the verdicts, the list's counts, the report and the preview. (The
// output-text mode renders by the style sets, which these documents have
// none of: the window test of a database document compares by it.)
TEST(CompareHiddenFields, AFieldTheUserMayNotSeeCountsAsEmptyOnBothSides) {
  for (const teFieldViewer who : testsupport::kFieldViewers) {
    SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)));
    tsCompareSessionFixture f;
    f.left.Add(L"cat", {L"left-secret"});
    f.right.Add(L"cat", {L"right-secret"});
    f.left.Add(L"dog", {L"the same"});
    f.right.Add(L"dog", {L"the same"});
    testsupport::LogOnAsFieldViewer(*f.left.doc, who, f.left.def->GetID(), 1);
    f.session = std::make_unique<tcCompareSession>(f.left.doc.get(), L"/tmp/other.nomyra", false);
    f.session->m_Settings.bDiffCounts = true;
    f.session->AdoptRightDocument(std::move(f.right.doc));
    const bool sees = who != teFieldViewer::MayNotSeeIt;
    tsCompareItem* cat = f.ItemOf(L"cat");
    ASSERT_TRUE(cat && cat->pLeft && cat->pRight);
    EXPECT_EQ(sees, cat->nResult != 0) << "the verdict of the pair that differs in the field";
    EXPECT_EQ(f.session->m_nSame, sees ? 1 : 2);
    EXPECT_EQ(f.session->m_nDifferent, sees ? 1 : 0);
    // The list counts no difference where he cannot look.
    for (const std::wstring& label : Labels(*f.session))
      if (!sees) EXPECT_EQ(label.find(L'*'), std::wstring::npos) << tToUTF8(label);
    std::string report;
    ASSERT_TRUE(tBuildCompareReport(*f.session, true, L"", L"", nullptr, report));
    EXPECT_EQ(Occurrences(report, "DIFF."), sees ? 1u : 0u);
    EXPECT_EQ(Occurrences(report, "EQUAL"), sees ? 1u : 2u);
    EXPECT_EQ(sees, report.find("left-secret") != std::string::npos);
    // The preview judges the pair as the list did.
    std::string page;
    tWriteComparePreviewItem(*f.session, page, cat);
    EXPECT_EQ(sees, cat->nResult != 0);
    EXPECT_EQ(sees, page.find("left-secret") != std::string::npos);
    EXPECT_TRUE(Warnings(f.services).empty()) << "the definitions are no pairing key";
    testsupport::LogOnAsFieldViewer(*f.left.doc, teFieldViewer::NoUsers, 0, 0);
  }
}

// The headword is the key two dictionaries pair by: a user who may not see
// it gets the entries paired by their IDs, is told so once, and reads no
// headword in the list.
TEST(CompareHiddenFields, AHeadwordTheUserMayNotSeeIsNoPairingKey) {
  for (const teFieldViewer who : testsupport::kFieldViewers) {
    SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)));
    tsCompareSessionFixture f;
    tcEntry* apple = f.left.Add(L"apple", {L"a fruit"});
    tcEntry* renamed = f.right.Add(L"zz-renamed", {L"a fruit"});
    testsupport::ForceNodeID(renamed, apple->GetID());
    f.right.Add(L"apple", {L"another entry"});
    testsupport::LogOnAsFieldViewer(*f.left.doc, who, f.left.lemma->GetID(), 1);
    f.Compare();
    const bool sees = who != teFieldViewer::MayNotSeeIt;
    const std::wstring note =
        L"The entries are paired by their IDs, not by the field " + f.left.lemma->GetName() +
        L"/" + f.left.lemma->FindAttributeByID(1)->GetName() + L", which your user account may not see.";
    EXPECT_EQ(Warnings(f.services), sees ? std::vector<std::wstring>{} : std::vector<std::wstring>{note});
    const std::vector<std::wstring> byHeadword = {L"apple|apple", L"-|zz-renamed"};
    const std::vector<std::wstring> byID = {L"apple|zz-renamed", L"-|apple"};
    EXPECT_EQ(f.Items(), sees ? byHeadword : byID);
    const std::vector<std::wstring> labels = Labels(*f.session);
    for (const std::wstring& label : labels)
      if (!sees)
        for (const wchar_t* headword : {L"apple", L"zz-renamed"})
          EXPECT_EQ(label.find(headword), std::wstring::npos) << tToUTF8(label);
    // Compared again (another section, the strict box): not told again.
    f.session->CleanExistingCompare();
    f.session->CompareDatabases();
    EXPECT_EQ(Warnings(f.services).size(), sees ? 0u : 1u);
    testsupport::LogOnAsFieldViewer(*f.left.doc, teFieldViewer::NoUsers, 0, 0);
  }
}

// The note on the pairing is the catalogue's, the field's name filled in.
TEST(CompareHiddenFields, TheNoteOnThePairingIsInTheCataloguesWords) {
  testsupport::tcScopedTranslation localised({{"MERGE_PAIRED_BY_IDS", L"<Nach IDs gepaart, nicht nach %ls>"}});
  tsCompareSessionFixture f;
  f.left.Add(L"apple", {L"a fruit"});
  f.right.Add(L"apple", {L"a fruit"});
  testsupport::LogOnAsFieldViewer(*f.left.doc, teFieldViewer::MayNotSeeIt, f.left.lemma->GetID(), 1);
  f.Compare();
  const std::wstring field = f.left.lemma->GetName() + L"/" + f.left.lemma->FindAttributeByID(1)->GetName();
  EXPECT_EQ(Warnings(f.services), std::vector<std::wstring>{L"<Nach IDs gepaart, nicht nach " + field + L">"});
  testsupport::LogOnAsFieldViewer(*f.left.doc, teFieldViewer::NoUsers, 0, 0);
}

// Two termbases indexed by their English terms: a user who may not see the
// English terms gets the concepts paired by their other terms, and their
// labels without the English term; one who may see no term at all gets
// them paired by their IDs. He is told which.
TEST(CompareHiddenFields, ATermTheUserMayNotSeeIsNoPairingKey) {
  struct tsCase {
    const char* name;
    bool hideEnglish, hideGerman;
    std::vector<std::wstring> pairs;  // "left en|right en" by the entries' own English terms
    const wchar_t* pairedBy;          // what the note says, null for none
  };
  const tsCase cases[] = {
      {"sees every term", false, false, {L"bank|-", L"-|bank2", L"shore|shore"}, nullptr},
      {"may not see the English terms", true, false, {L"bank|bank2", L"shore|-", L"-|shore"}, L"their other terms"},
      {"may see no term", true, true, {L"bank|shore", L"shore|bank2"}, L"their IDs"},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tsTermbaseVersions v;
    // IDs that tell nothing by themselves: the right termbase is no
    // version of the left one (no concept of one ID holds a term of the
    // other), so the terms pair them where they may.
    v.Concept(v.left.get(), 500, L"bank", L"Ufer");
    v.Concept(v.left.get(), 600, L"shore", L"Strand");
    v.Concept(v.right.get(), 500, L"shore", L"Meer");
    v.Concept(v.right.get(), 600, L"bank2", L"Ufer");
    std::vector<testsupport::tsFieldRight> rights;
    for (const auto& [lang, hide] : {std::pair{L"en", c.hideEnglish}, std::pair{L"de", c.hideGerman}}) {
      const tcElement* e = v.left->GetDTD()->FindElementByName(lang);
      if (hide) rights.push_back({e->GetID(), e->FindAttributeByName(L"Term")->GetID(), ATTRRIGHT_EDIT});
    }
    testsupport::LogOnWithFieldRights(*v.left, L"user", rights);
    const std::unique_ptr<tcCompareSession> s = v.Compare();
    std::vector<std::wstring> pairs;
    for (const auto& item : s->m_apItems) {
      auto english = [](const tcEntry* e) {
        const tcNode* n = e ? e->GetChild(0) : nullptr;
        return n ? n->GetAttributeSByName(L"Term") : std::wstring(L"-");
      };
      pairs.push_back(english(item->pLeft) + L"|" + english(item->pRight));
    }
    std::sort(pairs.begin(), pairs.end());
    std::vector<std::wstring> expected = c.pairs;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pairs, expected);
    std::vector<std::wstring> told = Warnings(v.services);
    if (!c.pairedBy) {
      EXPECT_TRUE(told.empty());
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0], L"The entries are paired by " + std::wstring(c.pairedBy) +
                             L", not by the field en/Term, which your user account may not see.");
    }
    for (const std::wstring& label : Labels(*s)) {
      SCOPED_TRACE(tToUTF8(label));
      if (c.hideEnglish)
        for (const wchar_t* term : {L"bank", L"shore"}) EXPECT_EQ(label.find(term), std::wstring::npos);
      if (c.hideGerman)
        for (const wchar_t* term : {L"Ufer", L"Strand", L"Meer"}) EXPECT_EQ(label.find(term), std::wstring::npos);
    }
  }
}

// A merge by content adds the other entry's children not already there: a
// sense that differs only in its definition is there for a user who may
// not see definitions (the left one kept as it was), while one that
// differs in what he sees (a sense nested in it) is added for everybody.
TEST(CompareHiddenFields, AMergeByContentTakesAChildDifferingOnlyInAHiddenFieldAsThere) {
  const auto definitions = [](const tcNode* parent) {
    std::vector<std::wstring> out;
    for (const tcNode* c : parent->GetChildren())
      if (c->GetElement() && c->GetElement()->GetID() == NODE_SENSE) {
        const tcNode* d = c->GetNthChildOfElementType(10, 0);
        out.push_back((d ? d->GetAttributeSByID(1) : L"") + (c->GetNumChildrenOfElementType(NODE_SENSE) ? L"+" : L""));
      }
    return out;
  };
  for (const teFieldViewer who : testsupport::kFieldViewers) {
    SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)));
    tsCompareSessionFixture f;
    tcEntry* l = f.left.Add(L"cat", {L"left-secret"});
    tcEntry* r = f.right.Add(L"cat", {L"right-secret"});
    f.right.AddSense(f.right.AddSense(r, L"left-secret"));
    testsupport::LogOnAsFieldViewer(*f.left.doc, who, f.left.def->GetID(), 1);
    f.Compare();
    f.session->m_Settings.bSameID = false;
    tsCompareItem* cat = f.ItemOf(L"cat");
    ASSERT_TRUE(cat && cat->pLeft == l && cat->pRight);
    ASSERT_NE(cat->nResult, 0) << "the nested sense differs for everybody";
    f.session->DoMerge(cat);
    const bool sees = who != teFieldViewer::MayNotSeeIt;
    const std::vector<std::wstring> seen = {L"left-secret", L"right-secret", L"left-secret+"};
    const std::vector<std::wstring> unseen = {L"left-secret", L"left-secret+"};
    EXPECT_EQ(definitions(l), sees ? seen : unseen);
    EXPECT_EQ(cat->nResult == 0, !sees) << "the pair is the same after the merge only where the definitions are hidden";
    // Merged again: nothing is doubled.
    f.session->DoMerge(cat);
    EXPECT_EQ(definitions(l), sees ? seen : unseen);
    testsupport::LogOnAsFieldViewer(*f.left.doc, teFieldViewer::NoUsers, 0, 0);
  }
}

// The fields hidden in a comparison: each side's own, with its namesake
// on the other side.
TEST(CompareHiddenFields, EachHiddenFieldTakesItsNamesakeAlong) {
  tsCompareDoc left, right;
  tcAttribute* leftDef = left.def->FindAttributeByID(1);
  tcAttribute* rightDef = right.def->FindAttributeByID(1);
  ASSERT_TRUE(leftDef && rightDef);
  EXPECT_TRUE(tFieldsHiddenInComparison(left.doc.get(), right.doc.get()).empty()) << "no users: nothing hidden";
  testsupport::LogOnWithFieldRights(*right.doc, L"user", {{right.def->GetID(), 1, ATTRRIGHT_EDIT}});
  EXPECT_EQ(tFieldsHiddenInComparison(left.doc.get(), right.doc.get()),
            (std::vector<const tcAttribute*>{rightDef, leftDef}));
  EXPECT_EQ(tFieldsHiddenInComparison(left.doc.get(), nullptr), std::vector<const tcAttribute*>{});
  EXPECT_EQ(tFieldsHiddenInComparison(right.doc.get(), nullptr), std::vector<const tcAttribute*>{rightDef});
}

// The output-text rendering of a pair leaves out what a field hidden in
// the comparison may hold: the namesake of the field his document hides,
// and the markup kept under it in the other document (which has no users
// of its own), as his own document's is.
TEST(CompareHiddenFields, TheTextOfAPairLeavesOutWhatANamesakeHolds) {
  tsCompareDoc left, right;
  left.doc->AddStyleSet(new tcStyles(L"Screen"));
  right.doc->AddStyleSet(new tcStyles(L"Screen"));
  tcEntry* mine = left.Add(L"cat", {L"left-definition"});
  tcEntry* theirs = right.Add(L"cat", {L"right-definition"});
  tcNode* definition = theirs->GetFirstChild() ? theirs->GetFirstChild()->GetFirstChild() : nullptr;
  ASSERT_TRUE(definition && definition->GetElement() == right.def);
  definition->AddChildLast(right.doc->AllocateErrorNode(PARSEERROR_BAD_TAG, L"<b>kept-under-the-definition</b>"));
  for (const teFieldViewer who : testsupport::kFieldViewers) {
    SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)));
    testsupport::LogOnAsFieldViewer(*left.doc, who, left.def->GetID(), 1);
    const bool sees = who != teFieldViewer::MayNotSeeIt;
    const std::vector<const tcAttribute*> hidden = tFieldsHiddenInComparison(left.doc.get(), right.doc.get());
    std::wstring leftText, rightText;
    tRenderPairAsText(mine, theirs, leftText, rightText, &hidden);
    EXPECT_NE(std::wstring::npos, rightText.find(L"cat")) << tToUTF8(rightText);
    EXPECT_EQ(sees, leftText.find(L"left-definition") != std::wstring::npos) << tToUTF8(leftText);
    EXPECT_EQ(sees, rightText.find(L"right-definition") != std::wstring::npos) << tToUTF8(rightText);
    EXPECT_EQ(sees, rightText.find(L"kept-under-the-definition") != std::wstring::npos) << tToUTF8(rightText);
  }
  testsupport::LogOnAsFieldViewer(*left.doc, teFieldViewer::NoUsers, 0, 0);
}

}  // namespace
