/*
 * Checks headword lookups through the indexes that a manager keeps for the languages of a
 * document. The manager is initialised first, then builds the indexes for a filled document; later
 * edits mark entries dirty, and lookups reflect them after UpdateDirties. Destroying the indexes
 * at the end makes the manager answer null again.
 */
#include <gtest/gtest.h>

#include "DocFixture.h"
#include "fendcore/events/Events.h"
#include "fendcore/search/SearchIndex.h"

namespace {

class SearchIndexTest : public DocFixture {
 protected:
  void SetUp() override {
    DocFixture::SetUp();
    manager.InitSearchIndexManager();
  }
  void TearDown() override { manager.DoneSearchIndexManager(); }
  std::vector<std::wstring> Headwords(const std::vector<tcEntry*>& entries) {
    std::vector<std::wstring> r;
    for (tcEntry* e : entries) r.push_back(e->GetLemmaSignL());
    return r;
  }
  tcSearchIndexManager manager;
};

TEST_F(SearchIndexTest, LookupsFollowEdits) {
  for (const wchar_t* hw : {L"Caf\u00e9", L"cafe", L"black coffee", L"coffee", L"coffee black", L"tea"}) AddEntry(hw);
  tcLanguage* second = doc.GetDictionary()->AddLanguage(L"French");
  manager.InitSearchIndexes(&doc);
  // One index per language: the fixture's section and the empty French one, which is added before
  // the indexes are built.
  EXPECT_EQ(manager.GetNumSearchIndexesForDocument(&doc), 2);
  tcSearchIndex* index = manager.GetSearchIndex(&doc, section);
  ASSERT_NE(index, nullptr);
  ASSERT_NE(manager.GetSearchIndex(&doc, second), nullptr);

  struct Case {
    std::wstring text;
    std::vector<std::wstring> headword;  // whole headword, folded
    std::vector<std::wstring> words;     // all words among the headword's
  };
  // Case, accents, punctuation and word order do not matter for the word lookup, but all words
  // must be in one headword: "black tea" finds nothing although both words occur.
  const std::vector<Case> cases = {
      {L"CAFE", {L"cafe", L"Caf\u00e9"}, {L"cafe", L"Caf\u00e9"}},  // in section (collation) order
      {L"coffee", {L"coffee"}, {L"black coffee", L"coffee", L"coffee black"}},
      {L"Black, COFFEE", {}, {L"black coffee", L"coffee black"}},
      {L"black tea", {}, {}},
      {L"", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Headwords(index->FindHeadword(c.text)), c.headword) << c.text.size();
    EXPECT_EQ(Headwords(index->FindHeadwordWords(c.text)), c.words) << c.text.size();
  }

  // A changed headword is found under its new words after the update.
  tcEntry* tea = section->GetEntry(section->GetNumEntries() - 1);
  ASSERT_EQ(tea->GetLemmaSignL(), L"tea");
  tea->SetLemmaSign(L"green tea");
  // The event queues the entry as dirty; the index goes on answering from the old words until the
  // update.
  Evt_EntryChanged.Trigger(nullptr, tea);
  EXPECT_EQ(index->GetNumDirty(), 1u);
  EXPECT_TRUE(index->FindHeadwordWords(L"green").empty());  // not yet
  index->UpdateDirties();
  EXPECT_EQ(Headwords(index->FindHeadwordWords(L"green")), std::vector<std::wstring>{L"green tea"});
  EXPECT_TRUE(index->FindHeadword(L"tea").empty());

  // A deleted entry goes.
  tcEntry* coffee = index->FindHeadword(L"coffee").front();
  // Takes the entry out of the document but leaves its memory. It is freed only after
  // UpdateDirties, so the index does not meet a dangling pointer while dropping it.
  doc.DeleteTreeFromDoc(coffee);
  index->UpdateDirties();
  EXPECT_TRUE(index->FindHeadword(L"coffee").empty());
  doc.DeleteTreeFromMem(coffee);

  manager.DestroySearchIndexes(&doc);
  EXPECT_EQ(manager.GetNumSearchIndexesForDocument(&doc), 0);
  EXPECT_EQ(manager.GetSearchIndex(&doc, section), nullptr);
}

}  // namespace
