/*
 * Checks the order of dictionary entries at three places: inside a section, in a list of entries
 * sorted on request, and in index rows that pair an entry with a value. A section sorts by its
 * sort method or, without one, by the collation of its language; homonym numbers settle equal
 * headwords. The same order has to come out of single inserts, explicit re-sorts and bulk loads.
 * Rows add a further choice, since the attribute decides whether their values compare as numbers
 * or as text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "../filter/DocFixture.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Headwords.h"
#include "fendcore/model/Query.h"
#include "fendcore/collate/SortLocale.h"
#include "fendcore/sort/SortedEntry.h"

namespace {

// Builds on the document fixture, whose set-up must run first, and keeps the locale sort plug-in
// registered while a test runs, because UseSwedish creates its sort by GUID.
class SortedEntryTest : public DocFixture {
 protected:
  void SetUp() override {
    DocFixture::SetUp();
    tRegisterSortPluginWindows();
  }
  void TearDown() override { tUnregisterSortPluginWindows(); }

  // A Swedish locale sort as the section's method.
  void UseSwedish() {
    // The steps depend on each other: Init with this GUID determines the type the cast relies on,
    // SetLocale changes that instance, and UpdateCfgData carries the locale into the method's
    // stored block. The method is then handed to the document and not deleted here.
    tcSortMethod* m = new tcSortMethod();
    m->Init(tGUIDFromString(kwSORT_WINDOWS_GUID));
    m->InitUsingCfgData(nullptr, 0);
    static_cast<tcSortWindows*>(m->GetSort())->SetLocale(L"sv");
    m->UpdateCfgData();
    doc.AddSortMethod(m);
    section->SetSortMethod(m);
  }
  // Reads the entries in the order the section holds them, without sorting, so the result shows
  // what the section itself did.
  std::vector<std::wstring> Headwords() {
    std::vector<std::wstring> r;
    for (int i = 0; i < section->GetNumEntries(); ++i) r.push_back(section->GetEntry(i)->GetLemmaSignL());
    return r;
  }
};

TEST_F(SortedEntryTest, SectionsSortByTheirMethod) {
  UseSwedish();
  for (const wchar_t* hw : {L"\u00f6l", L"zebra", L"\u00e5l", L"apa", L"\u00c4pple"}) AddEntry(hw);
  EXPECT_EQ(Headwords(), (std::vector<std::wstring>{L"apa", L"zebra", L"\u00e5l", L"\u00c4pple", L"\u00f6l"}));
  // Without a method: the collation of the section's language; without a
  // language, the root collation (accented letters beside their base
  // letters, never after z).
  section->SetSortMethod(nullptr);
  // The test asks for a re-sort after each change of method or language, before it looks at the
  // order again.
  section->ResortEntries(false);
  EXPECT_EQ(Headwords(), (std::vector<std::wstring>{L"\u00e5l", L"apa", L"\u00c4pple", L"\u00f6l", L"zebra"}));
  const tcAttribute* lang = tGetXMLLangAttr(section->GetElement());
  ASSERT_NE(lang, nullptr);
  section->SetAttributeDisplayByString(lang, L"sv", false, L"");
  section->ResortEntries(false);
  EXPECT_EQ(Headwords(), (std::vector<std::wstring>{L"apa", L"zebra", L"\u00e5l", L"\u00c4pple", L"\u00f6l"}));

  // Inexact lookups fold case and accents.
  std::vector<tcEntry*> found;
  EXPECT_EQ(section->FindEntriesInexact(L"APPLE", found), 1);
  EXPECT_EQ(tFoldCaseAndAccents(L"\u00c9T\u00c9 e\u0301"), L"ete e");
}

// A bulk load sorts by collation keys made once per entry; the order must be
// the one the headword comparison gives, ties and homonym numbers included.
TEST_F(SortedEntryTest, BulkSortByKeysEqualsTheComparison) {
  const std::vector<std::wstring> pieces = {L"a", L"A", L"\u00e1", L"a\u0301", L"b", L"-", L" ", L"\u00df", L"ss",
                                            L"\u00e6", L"ae", L"1", L"\u00f6", L"o", L"z", L"\u0416", L"\u4e2d", L""};
  const tcAttribute* lang = tGetXMLLangAttr(section->GetElement());
  ASSERT_NE(lang, nullptr);
  for (const wchar_t* language : {L"", L"de", L"sv"}) {
    SCOPED_TRACE(tToUTF8(language));
    // Takes the first child until none is left, since each removal shortens the list. A node is
    // taken out of the document before its memory is freed.
    while (section->GetNumChildren() > 0) {
      tcNode* n = section->GetChild(0);
      doc.DeleteTreeFromDoc(n);
      doc.DeleteTreeFromMem(n);
    }
    section->SetAttributeDisplayByString(lang, language, false, L"");
    // Seeded anew for each language, so all three sort the same 600 headwords and numbers.
    unsigned seed = 7;
    // A small linear congruential generator on unsigned arithmetic, where overflow wraps by
    // definition. The shift drops the low bits, which repeat after short periods.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    std::vector<tcEntry*> added;
    section->BeginBulkInsert();
    for (int i = 0; i < 600; ++i) {
      std::wstring hw;
      for (int k = 0, n = 1 + (int)(next() % 4); k < n; ++k) hw += pieces[next() % pieces.size()];
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(lemma));
      e->SetLemmaSign(hw);
      e->SetHomNum((int)(next() % 3));
      ASSERT_TRUE(section->InsertEntry(e));
      added.push_back(e);
    }
    section->EndBulkInsert();
    std::vector<tcEntry*> expected = added;
    // Sorts the entries in insertion order and keeps ties in that order, so the bulk load must be
    // stable too. The check below compares pointers, which tells apart entries with the same
    // headword.
    std::stable_sort(expected.begin(), expected.end(),
                     [this](const tcEntry* a, const tcEntry* b) { return section->CmpLemmaSigns(a, b) < 0; });
    ASSERT_EQ(section->GetNumEntries(), (int)expected.size());
    for (int i = 0; i < section->GetNumEntries(); ++i)
      ASSERT_EQ(section->GetEntry(i), expected[i]) << i << ": " << tToUTF8(expected[i]->GetLemmaSignL());
  }
}

TEST_F(SortedEntryTest, LemmaOrderAndSortedEntryList) {
  UseSwedish();
  tcEntry* b1 = AddEntry(L"b");
  tcEntry* zz = AddEntry(L"\u00e5");
  tcEntry* b2 = AddEntry(L"b");
  b1->SetHomNum(2);
  b2->SetHomNum(1);
  const tcLemmaCmp cmp(section);
  EXPECT_LT(cmp.Cmp(b2, b1), 0);  // equal headwords: homonym number
  EXPECT_GT(cmp.Cmp(zz, b1), 0);  // the section's method: å after z

  // With a comparison the list places each entry as it is added; without one it keeps the order of
  // the calls, as the second list shows.
  tcSortedEntryList list;
  for (tcEntry* e : {zz, b1, b2}) list.AddEntry(e, &cmp);
  EXPECT_EQ(list.GetEntries(), (std::vector<tcEntry*>{b2, b1, zz}));
  tcSortedEntryList plain;
  for (tcEntry* e : {zz, b1, b2}) plain.AddEntry(e);
  EXPECT_EQ(plain.GetEntries(), (std::vector<tcEntry*>{zz, b1, b2}));
}

TEST_F(SortedEntryTest, RowsAndInsertPositions) {
  tcEntry* apple = AddEntry(L"apple");
  tcEntry* pear = AddEntry(L"pear");
  tcNode* s1 = AddSense(apple, L"", L"fruit");
  tcNode* s2 = AddSense(pear, L"", L"Fruit");
  s1->SetAttributeS(level, L"10");
  s2->SetAttributeS(level, L"9");

  // Plain rows: the headword; equal headwords by homonym number.
  std::vector<std::unique_ptr<tcSortedEntry>> own;
  std::vector<tcSortedEntry*> rows;
  // Builds a row, keeps it alive in own, and asks for its position. The call also inserts the row:
  // after three calls rows[2] can be read. The vector rows holds plain pointers and owns nothing.
  auto plainRow = [&](tcEntry* e) {
    own.emplace_back(new tcSortedEntry(e));
    own.back()->SetValAttr(e, headword);
    return FindEntryInsertPosition(section, rows, own.back().get(), headword);
  };
  EXPECT_EQ(plainRow(pear), 0);
  EXPECT_EQ(plainRow(apple), 0);
  tcEntry* apple2 = AddEntry(L"apple");
  apple->SetHomNum(1);
  apple2->SetHomNum(2);
  // The new row lands between the two others: after "apple" with homonym number 1 and before
  // "pear".
  EXPECT_EQ(plainRow(apple2), 1);
  std::wstring v;
  ASSERT_TRUE(rows[2]->GetVal(v));
  EXPECT_EQ(v, L"pear");

  // Index-by rows on an integer attribute compare as numbers.
  std::vector<tcSortedEntry*> byLevel;
  std::unique_ptr<tcSortedEntry> r1(new tcSortedEntry(apple, L"10")), r2(new tcSortedEntry(pear, L"9"));
  r1->SetValAttr(s1, level);
  r2->SetValAttr(s2, level);
  EXPECT_EQ(FindEntryInsertPosition(section, byLevel, r1.get(), level), 0);
  EXPECT_EQ(FindEntryInsertPosition(section, byLevel, r2.get(), level), 0);  // 9 < 10
  // The same texts under a text attribute compare as text.
  std::vector<tcSortedEntry*> byText;
  tcSortedEntry t1(apple, L"10"), t2(pear, L"9");
  EXPECT_EQ(FindEntryInsertPosition(section, byText, &t1, gloss), 0);
  // As text "9" follows "10", because the character 9 is greater than 1; as numbers the order
  // above was the reverse.
  EXPECT_EQ(FindEntryInsertPosition(section, byText, &t2, gloss), 1);

  // The value follows the node when it changes; a placeholder keeps its text.
  s1->SetAttributeS(level, L"11");
  // The row was made with the text "10", yet returns "11": once a node and attribute are set, the
  // value is read from the node.
  ASSERT_TRUE(r1->GetVal(v));
  EXPECT_EQ(v, L"11");
  EXPECT_EQ(r1->GetNode(), s1);
  tcSortedEntry dash(apple, L"-");
  ASSERT_TRUE(dash.GetVal(v));
  EXPECT_EQ(v, L"-");
  // Without a value attribute the row falls back on its entry as node and on the text given at
  // construction. A row with neither, as below, has no value.
  EXPECT_EQ(dash.GetNode(), apple);
  tcSortedEntry empty;
  EXPECT_FALSE(empty.GetVal(v));
}

}  // namespace
