// Tallies of characters and values, element details, child-parent pairs
// and entity references.
#include <gtest/gtest.h>

#include "fendcore/app/Progress.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "statistics/Details.h"
#include "statistics/Statistics.h"
#include "statistics/WordCounts.h"
#include "statistics/StatsFixture.h"

namespace {

// A progress that remembers its texts and cancels after a number of updates.
class tcRecordingProgressDetails : public tcProgressDialog {
 public:
  explicit tcRecordingProgressDetails(int cancelAfter = -1) : m_nCancelAfter(cancelAfter) { SetUpdateInterval(0); }
  bool Update(int position, const std::wstring& message) override {
    texts.push_back(message);
    positions.push_back(position);
    return m_nCancelAfter < 0 || static_cast<int>(texts.size()) < m_nCancelAfter;
  }
  std::vector<std::wstring> texts;
  std::vector<int> positions;

 private:
  int m_nCancelAfter;
};

std::vector<std::pair<std::wstring, uint32_t>> Sorted(const tcValueTally& t) {
  std::vector<std::pair<std::wstring, uint32_t>> out;
  for (const tsValueCount& v : tStatsSortedTally(t)) out.emplace_back(v.sValue, v.nCount);
  return out;
}

}  // namespace

TEST(StatsTally, DisplayOrder) {
  tcValueTally t;
  for (const wchar_t* s : {L"a", L"B", L"ab", L"z", L"z", L"\U0001F600", L"\uFFFD"}) tStatsTallyAdd(t, s);
  // Count first; then UTF-16 units: "B" before "a", a prefix first, and a
  // character above FFFF (a surrogate pair) before U+FFFD.
  const std::vector<std::pair<std::wstring, uint32_t>> expected = {
      {L"z", 2}, {L"B", 1}, {L"a", 1}, {L"ab", 1}, {L"\U0001F600", 1}, {L"\uFFFD", 1}};
  EXPECT_EQ(expected, Sorted(t));
}

TEST(StatsTally, CharactersAndValues) {
  tsStatsFixture f;
  tcNode* t = f.doc.AllocateElement(f.note);
  f.a2->AddChildLast(t);
  tcAttribute* text = f.note->AddAttribute(L"text");
  // A surrogate pair is one character; a high surrogate at the end counts alone.
  t->SetAttributeS(text, std::wstring(L"x") + wchar_t(0xD83D) + wchar_t(0xDE00) + L"x" + wchar_t(0xD83D));
  tcValueTally chars;
  EXPECT_TRUE(statsGAC(&f.doc, 0, 1, 10, f.note, text, chars, nullptr));
  EXPECT_EQ(2u, chars[L"x"]);
  EXPECT_EQ(1u, chars[std::wstring(1, wchar_t(0x1F600))]);
  EXPECT_EQ(1u, chars[std::wstring(1, wchar_t(0xD83D))]);
  EXPECT_EQ(3u, chars.size());
  // Values: the Note of b1 has no value and is tallied as an empty text.
  tcValueTally values;
  EXPECT_TRUE(statsGAV(&f.doc, 0, 1, 2, f.note, text, values, nullptr));
  EXPECT_EQ(1u, values[L""]);
  EXPECT_EQ(2u, values.size());
  // All text characters: alpha, beta, gamma.
  tcValueTally all;
  EXPECT_TRUE(statsGAC(&f.doc, 0, 1, 10, nullptr, nullptr, all, nullptr));
  EXPECT_EQ(5u, all[L"a"]);
  EXPECT_EQ(1u, all[L"l"]);
  EXPECT_EQ(0u, all.count(L"<"));  // error and CDATA nodes are not text
}

TEST(StatsTally, ProgressTextsAndCancel) {
  tsStatsFixture f;
  {
    tcRecordingProgressDetails p;
    tcValueTally v;
    EXPECT_TRUE(statsGAV(&f.doc, 0, 1, 4, f.term, f.pos, v, &p));
    ASSERT_FALSE(p.texts.empty());
    EXPECT_EQ(L"Term::pos [0 / 4]", p.texts.front());
    EXPECT_EQ(L"Term::pos [4 / 4]", p.texts.back());
    EXPECT_EQ(100, p.positions.back());
  }
  {
    tcRecordingProgressDetails p;
    tcValueTally v;
    EXPECT_TRUE(statsGAV(&f.doc, 1, 2, 4, f.term, f.pos, v, &p));
    EXPECT_EQ(L"2/2 Term::pos [0 / 4]", p.texts.front());
    EXPECT_EQ(50, p.positions.back());  // moves only from pass to pass
  }
  {
    tcRecordingProgressDetails p;
    tcValueTally v;
    EXPECT_TRUE(statsGAC(&f.doc, 1, 2, 10, f.term, f.pos, v, &p));
    EXPECT_EQ(L"2/2 Term::pos [1 / 10]", p.texts.front());
    EXPECT_EQ(55, p.positions.front());  // (10 + 1) of 20
  }
  // A cancel stops the walk and keeps what was counted.
  tcRecordingProgressDetails cancel(12);
  tcValueTally partial;
  EXPECT_FALSE(statsGAC(&f.doc, 0, 1, 100, nullptr, nullptr, partial, &cancel));
  tcValueTally whole;
  statsGAC(&f.doc, 0, 1, 100, nullptr, nullptr, whole, nullptr);
  size_t a = 0, b = 0;
  for (const auto& kv : partial) a += kv.second;
  for (const auto& kv : whole) b += kv.second;
  EXPECT_GT(a, 0u);
  EXPECT_LT(a, b);
}

TEST(StatsDetails, ParentsChildrenPatternsAndSiblings) {
  tsStatsFixture f;
  tsElementDetails d;
  statsCED(&f.doc, f.term, f.doc.GetDocumentRoot(), d);
  tcElement* lemma = f.doc.GetDTD()->GetElementByID(4);
  EXPECT_EQ(4, d.mapParents.at(lemma));
  // Children: three texts and a CDATA node (no element type), and Extra.
  EXPECT_EQ(4, d.mapChildren.at(nullptr));
  EXPECT_EQ(1, d.mapChildren.at(f.extra));
  // Child sets: {none, Extra}, {none} twice, {} once.
  EXPECT_EQ(3u, d.mapChildPatterns.size());
  EXPECT_EQ(1, (d.mapChildPatterns.at(tcElementSet{nullptr, f.extra})));
  EXPECT_EQ(2, d.mapChildPatterns.at(tcElementSet{nullptr}));
  EXPECT_EQ(1, d.mapChildPatterns.at(tcElementSet{}));
  // The first Term of each entry has no left sibling.
  EXPECT_EQ(3, d.mapLeftSiblings.at(tcNodeTypeDescriptor()));
  EXPECT_EQ(1, d.mapLeftSiblings.at(tcNodeTypeDescriptor(f.term->GetClass(), f.term)));
  // Siblings of Terms: References twice, the error node, the Note.
  EXPECT_EQ(1, d.mapSiblings.at(f.note));
  EXPECT_EQ(2, d.mapSiblings.at(f.doc.GetDTD()->GetElementByID(6)));
  EXPECT_EQ(1, d.mapSiblings.at(nullptr));
  EXPECT_EQ(1, d.mapRightSiblings.at(tcNodeTypeDescriptor(NODE_ERROR, nullptr)));
  // Every parent type the structure admits is listed, 0 when unused.
  tsElementDetails n;
  statsCED(&f.doc, f.note, f.secA, n);
  EXPECT_EQ(0, n.mapParents.at(lemma));
}

TEST(StatsDetails, ChildParentPairs) {
  tsStatsFixture f;
  ChildParentCountMap m;
  tDoStatsCountChildParent(&f.doc, m);
  tcElement* lemma = f.doc.GetDTD()->GetElementByID(4);
  const tcNodeTypeDescriptor term(f.term->GetClass(), f.term), entry(lemma->GetClass(), lemma);
  const std::map<int, int>& counts = m.at(term).at(entry);
  EXPECT_EQ(3, counts.at(0));
  EXPECT_EQ(1, counts.at(1));
  EXPECT_EQ(4, counts.at(2));  // the whole document
  // Admitted but unused: zero in every column.
  const std::map<int, int>& notes = m.at(tcNodeTypeDescriptor(f.note->GetClass(), f.note)).at(entry);
  EXPECT_EQ(0, notes.at(0));
  EXPECT_EQ(1, notes.at(2));
  // Not admitted but present: counted all the same.
  EXPECT_EQ(1, m.at(tcNodeTypeDescriptor(f.extra->GetClass(), f.extra)).at(term).at(2));
}

TEST(StatsDetails, EntityReferences) {
  struct Case {
    const wchar_t* text;
    std::map<std::wstring, int> names;
  } cases[] = {
      {L"a &amp; b", {{L"amp", 1}}},
      {L"& x; &;", {}},
      {L"&a&b; &c;&c;", {{L"b", 1}, {L"c", 2}}},
      {L"no entities", {}},
  };
  for (const Case& c : cases) {
    tsStatsFixture f;
    tcNode* t = f.doc.AllocateTextNodeWithValue(c.text);
    std::map<std::wstring, int> names;
    tFindEntities(t, names);
    EXPECT_EQ(c.names, names) << tToUTF8(c.text);
    tDeleteNode(t);
  }
  // Attribute values are searched too.
  tsStatsFixture f;
  tcNode* n = f.doc.AllocateElement(f.note);
  tcAttribute* a = f.note->AddAttribute(L"text");
  n->SetAttributeS(a, L"x &eacute;");
  std::map<std::wstring, int> names;
  tFindEntities(n, names);
  EXPECT_EQ(1, names[L"eacute"]);
  tDeleteNode(n);
}

TEST(StatsDetails, FromCollectedInstancesAsFromTheWalk) {
  tsStatsFixture f;
  for (tcElement* e : {f.term, f.note, f.extra, f.doc.GetDTD()->GetElementByID(4)}) {
    tsElementDetails walked, collected;
    statsCED(&f.doc, e, f.doc.GetDocumentRoot(), walked);
    std::vector<tcNode*> instances;
    f.doc.GetDocumentRoot()->FindDescendantsOfElementType(e->GetID(), instances);
    statsCEDOf(&f.doc, e, instances, collected);
    EXPECT_EQ(walked.mapParents, collected.mapParents) << e->GetName8();
    EXPECT_EQ(walked.mapChildren, collected.mapChildren);
    EXPECT_EQ(walked.mapChildPatterns, collected.mapChildPatterns);
    EXPECT_EQ(walked.mapSiblings, collected.mapSiblings);
    EXPECT_EQ(walked.mapLeftSiblings, collected.mapLeftSiblings);
    EXPECT_EQ(walked.mapRightSiblings, collected.mapRightSiblings);
    EXPECT_EQ(walked.mapRightSiblings2, collected.mapRightSiblings2);
  }
}

// What the statistics tell of a field follows the rights of the user at
// work: of a field he may not see (the terms' part of speech, for "limited"
// here) they count no values, characters, list items or words, while
// "reader", who may see every field, gets them all; the other fields count
// the same for both.
TEST(StatsTally, AFieldTheUserMayNotSeeCountsNothing) {
  tsStatsFixture f;
  ASSERT_NO_FATAL_FAILURE(tAddReaderAndLimited(f, {f.pos}));
  tcUserManager* users = f.doc.GetUserManager();
  for (const wchar_t* name : {L"reader", L"limited"}) {
    SCOPED_TRACE(tToUTF8(name));
    users->Logoff();
    ASSERT_TRUE(users->Logon(name, L"pw"));
    const bool sees = std::wstring(name) == L"reader";
    tcValueTally values, chars, tags;
    EXPECT_TRUE(statsGAV(&f.doc, 0, 1, 5, f.term, f.pos, values, nullptr));
    EXPECT_TRUE(statsGAC(&f.doc, 0, 1, 5, f.term, f.pos, chars, nullptr));
    EXPECT_EQ(sees ? 2u : 0u, values[L"noun"]);
    EXPECT_EQ(sees ? 1u : 0u, values[L"verb"]);
    EXPECT_EQ(sees, chars.count(L"n") != 0);
    EXPECT_TRUE(statsGAV(&f.doc, 0, 1, 5, f.term, f.tags, tags, nullptr));
    EXPECT_EQ(1u, tags[L"noun,verb"]) << "a field he may see";
    tcStatsCountMap items;
    tStatsCountListItems(items, f.a1->GetChild(0), f.pos);
    EXPECT_EQ(sees ? 1u : 0u, items.size());
    tsWordCounts words;
    tStatsCountWords(words, f.doc.GetDocumentRoot());
    EXPECT_EQ(sees, words.mapAttrWords[f.pos] > 0);
    EXPECT_GT(words.mapAttrWords[f.tags], 0u);
  }
  users->Logoff();
  users->SetEnabled(false);
}
