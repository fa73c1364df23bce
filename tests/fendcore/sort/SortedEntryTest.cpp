#include <gtest/gtest.h>

#include <memory>

#include "../filter/DocFixture.h"
#include "fendcore/model/Query.h"
#include "fendcore/sort/SortLocale.h"
#include "fendcore/sort/SortedEntry.h"

namespace {

class SortedEntryTest : public DocFixture {
 protected:
  void SetUp() override {
    DocFixture::SetUp();
    tRegisterSortPluginWindows();
  }
  void TearDown() override { tUnregisterSortPluginWindows(); }

  // A Swedish locale sort as the section's method.
  void UseSwedish() {
    tcSortMethod* m = new tcSortMethod();
    m->Init(tGUIDFromString(kwSORT_WINDOWS_GUID));
    m->InitUsingCfgData(nullptr, 0);
    static_cast<tcSortWindows*>(m->GetSort())->SetLocale(L"sv");
    m->UpdateCfgData();
    doc.AddSortMethod(m);
    section->SetSortMethod(m);
  }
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
  EXPECT_EQ(FindEntryInsertPosition(section, byText, &t2, gloss), 1);

  // The value follows the node when it changes; a placeholder keeps its text.
  s1->SetAttributeS(level, L"11");
  ASSERT_TRUE(r1->GetVal(v));
  EXPECT_EQ(v, L"11");
  EXPECT_EQ(r1->GetNode(), s1);
  tcSortedEntry dash(apple, L"-");
  ASSERT_TRUE(dash.GetVal(v));
  EXPECT_EQ(v, L"-");
  EXPECT_EQ(dash.GetNode(), apple);
  tcSortedEntry empty;
  EXPECT_FALSE(empty.GetVal(v));
}

}  // namespace
