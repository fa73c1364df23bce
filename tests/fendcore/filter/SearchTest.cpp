/*
 * Searches one entry with tSearch and compares the hits, by node, attribute, start and length,
 * with lists worked out from the fixture's texts. Later tests vary one part of the search context
 * at a time: matching options, the resume point, and which values and nodes are searched. The last
 * test takes the ready-made shortcut expressions and runs them over single strings with
 * tFindInString.
 */
#include <gtest/gtest.h>

#include "DocFixture.h"
#include "fendcore/base/Regex.h"
#include "fendcore/search/NodeCondition.h"
#include "fendcore/search/Search.h"

namespace {

struct Hit {
  tcNode* node;
  tcAttribute* attr;
  int start;
  int length;
  // Lets whole lists of hits be compared at once. A null attr stands for a hit in a text node, so
  // it takes part in the comparison like the other fields.
  bool operator==(const Hit& o) const {
    return node == o.node && attr == o.attr && start == o.start && length == o.length;
  }
};
// Prints IDs in place of pointers when a comparison fails, with 0 for a null node or attribute.
std::ostream& operator<<(std::ostream& os, const Hit& h) {
  return os << "{node " << (h.node ? h.node->GetID() : 0) << ", attr " << (h.attr ? h.attr->GetID() : 0) << ", "
            << h.start << ", " << h.length << "}";
}

class SearchTest : public DocFixture {
 protected:
  void SetUp() override {
    DocFixture::SetUp();
    cat = AddEntry(L"cat");
    // The expected offsets come from these strings. In "The cat sat. CAT!" the word is at 4 and
    // 13, in "A small cat" at 8.
    s1 = AddSense(cat, L"The cat sat. CAT!", L"A small cat", L"noun");
    t1 = s1->GetFirstChild();
    // Gives one hit inside a word, at 3, and one after the emoji. The emoji is character 12, so
    // "cat" starts at 13; counting UTF-16 units would make it 14.
    s2 = AddSense(cat, L"concatenate \U0001F600cat");
    t2 = s2->GetFirstChild();
    other = AddEntry(L"dog");
  }
  std::vector<Hit> Find(const std::wstring& text, const tsSearchContext& ctx, bool expectFound = true) {
    std::vector<tsSearchResult> results;
    // Also checks that the return value says whether there were hits, so callers that expect none
    // must pass false.
    EXPECT_EQ(tSearch(text, cat, results, ctx), expectFound);
    std::vector<Hit> hits;
    for (const tsSearchResult& r : results) hits.push_back({r.pNode, r.pAttr, r.nStart, r.nLength});
    return hits;
  }
  tcEntry* cat = nullptr;
  tcEntry* other = nullptr;
  tcNode *s1 = nullptr, *s2 = nullptr, *t1 = nullptr, *t2 = nullptr;
};

TEST_F(SearchTest, HitsInDocumentOrderWithOffsets) {
  tsSearchContext ctx;
  // Attribute values before children, the element's attribute order, and
  // code-point offsets (the emoji counts as one character).
  const std::vector<Hit> all = {{cat, headword, 0, 3}, {s1, gloss, 8, 3}, {t1, nullptr, 4, 3},
                                {t1, nullptr, 13, 3},  {t2, nullptr, 3, 3}, {t2, nullptr, 13, 3}};
  EXPECT_EQ(Find(L"cat", ctx), all);
  EXPECT_EQ(Find(L"CAT", ctx), all);

  ctx.bCaseSensitive = true;
  // all[3] is missing because it is the "CAT" in capitals.
  EXPECT_EQ(Find(L"cat", ctx), (std::vector<Hit>{all[0], all[1], all[2], all[4], all[5]}));
  ctx.bCaseSensitive = false;

  ctx.bWholeWordOnly = true;
  // all[4] is missing because it lies within "concatenate". The hit after the emoji stays, as an
  // emoji is no part of a word.
  EXPECT_EQ(Find(L"cat", ctx), (std::vector<Hit>{all[0], all[1], all[2], all[3], all[5]}));
  ctx.bWholeWordOnly = false;

  ctx.bRegEx = true;
  // The second hit covers the emoji and the "c", so its length is 2 characters.
  EXPECT_EQ(Find(L"s.t|\U0001F600c", ctx), (std::vector<Hit>{{t1, nullptr, 8, 3}, {t2, nullptr, 12, 2}}));
  // A compiled expression in the context takes the place of the text.
  tcRegEx re(L"^c", false);
  ctx.pRegEx = &re;
  // The anchor ties hits to the start of a value: "cat" and "concatenate" begin with c, while the
  // gloss and the first sense's text do not.
  EXPECT_EQ(Find(L"ignored", ctx), (std::vector<Hit>{{cat, headword, 0, 1}, {t2, nullptr, 0, 1}}));
  // Must be cleared before the next search, or the compiled expression would still replace the
  // broken pattern and find hits.
  ctx.pRegEx = nullptr;
  // A pattern that does not compile gives no hits.
  Find(L"(unclosed", ctx, false);
  ctx.bRegEx = false;

  Find(L"", ctx, false);
  Find(L"zebra", ctx, false);
}

TEST_F(SearchTest, ResumePoint) {
  tsSearchContext ctx;
  struct Case {
    tcNode* node;
    tcAttribute* attr;
    int offset;
    size_t firstHit;  // index into the full list of hits
  };
  const std::vector<Hit> all = {{cat, headword, 0, 3}, {s1, gloss, 8, 3}, {t1, nullptr, 4, 3},
                                {t1, nullptr, 13, 3},  {t2, nullptr, 3, 3}, {t2, nullptr, 13, 3}};
  // A hit counts when it starts at or after the resume point. Offset 7 in t1 lies past the start
  // of the hit at 4, so the list goes on with the one at 13, all[3]. Resuming at s2 itself comes
  // before its text, so both hits in t2 remain.
  const std::vector<Case> cases = {
      {cat, headword, 0, 0},  // at a hit's start: that hit again
      {cat, headword, 1, 1},  {s1, gloss, 11, 2},   {t1, nullptr, 7, 3}, {t1, nullptr, 16, 4},
      {s2, nullptr, 0, 4},    {t2, nullptr, 14, 6},
      {other, nullptr, 0, 0},  // a resume point in another entry does not restrict
  };
  for (const Case& c : cases) {
    ctx.pResumeNode = c.node;
    ctx.pResumeAttr = c.attr;
    ctx.nResumeOffset = c.offset;
    // A firstHit of 6 equals the size of the list and gives an empty range, so that row expects
    // the search to fail.
    const std::vector<Hit> expected(all.begin() + static_cast<long>(c.firstHit), all.end());
    EXPECT_EQ(Find(L"cat", ctx, !expected.empty()), expected) << "case " << (&c - &cases[0]);
  }
}

TEST_F(SearchTest, WhatIsSearched) {
  tsSearchContext ctx;
  // The context is shared by the whole test, so each option is put back before the next one is
  // tried.
  ctx.bAllHits = false;  // the first hit only
  EXPECT_EQ(Find(L"cat", ctx), (std::vector<Hit>{{cat, headword, 0, 3}}));
  ctx.bAllHits = true;

  ctx.aExcludedAttributes = {headword, gloss};
  EXPECT_EQ(Find(L"cat", ctx).front(), (Hit{t1, nullptr, 4, 3}));
  ctx.aExcludedAttributes.clear();

  ctx.bSearchAttributes = false;
  EXPECT_EQ(Find(L"cat", ctx).front(), (Hit{t1, nullptr, 4, 3}));
  ctx.bSearchAttributes = true;

  // List values are searched by their item texts when lists are on.
  EXPECT_EQ(Find(L"noun", ctx), (std::vector<Hit>{{s1, posAttr, 0, 4}}));
  ctx.bLists = false;
  Find(L"noun", ctx, false);
  ctx.bLists = true;

  // Text of listed element types only.
  ctx.bSearchAllText = false;
  EXPECT_EQ(Find(L"sat", ctx, false).size(), 0u);
  // With bSearchAllText off, this list decides whose text is searched. "sat" stands directly in a
  // sense, so naming that element brings it back.
  ctx.aTextElements = {sense};
  EXPECT_EQ(Find(L"sat", ctx), (std::vector<Hit>{{t1, nullptr, 8, 3}}));
  ctx.bSearchAllText = true;

  // Masked nodes are skipped with their subtree.
  struct FirstSense : tcNodeCondition {
    tcNode* n;
    explicit FirstSense(tcNode* x) : n(x) {}
    bool NodeMatches(tcNode* node) override { return node == n; }
    std::wstring GetCondName() override { return L"first sense"; }
  } mask(s1);
  // The context holds a pointer to mask, which must live as long as the searches that use it.
  // Masking s1 removes its gloss hit and, through its child t1, two text hits.
  ctx.aMaskConditions = {&mask};
  EXPECT_EQ(Find(L"cat", ctx),
            (std::vector<Hit>{{cat, headword, 0, 3}, {t2, nullptr, 3, 3}, {t2, nullptr, 13, 3}}));
}

TEST(SearchShortcut, QuickSets) {
  struct Case {
    int index;
    std::vector<std::wstring> match;
    std::vector<std::wstring> noMatch;
  };
  // The date rows assume that today is 2026-03-01. The last 7 days include today and so reach back
  // to 02-23, and the last 3 months include the current one and so start on 01-01.
  const std::vector<Case> cases = {
      {tSEARCH_SHORTCUT_TODAY, {L"2026-03-01", L"x 2026-03-01 10:00"}, {L"2026-02-28", L"12026-03-011"}},
      {tSEARCH_SHORTCUT_YESTERDAY, {L"2026-02-28"}, {L"2026-03-01"}},
      {tSEARCH_SHORTCUT_LAST_7_DAYS, {L"2026-03-01", L"2026-02-23"}, {L"2026-02-22"}},
      {tSEARCH_SHORTCUT_THIS_MONTH_SO_FAR, {L"2026-03-01"}, {L"2026-02-28", L"2026-03-02"}},
      {tSEARCH_SHORTCUT_LAST_MONTH, {L"2026-02-14"}, {L"2026-03-01", L"2026-01-31"}},
      {tSEARCH_SHORTCUT_LAST_MONTHS_3, {L"2026-01-02", L"2026-03-01"}, {L"2025-12-31"}},
      {tSEARCH_SHORTCUT_EMPTY_FIELD, {L""}, {L" ", L"a"}},
      {tSEARCH_SHORTCUT_NON_EMPTY_FIELD, {L"a", L"\n"}, {L""}},
      {tSEARCH_SHORTCUT_WORDS_1, {L"word", L" don't. "}, {L"two words", L""}},
      {tSEARCH_SHORTCUT_WORDS_3, {L"one two-three four", L"a, b, c"}, {L"a b", L"a b c d"}},
      {tSEARCH_SHORTCUT_WORDS_2_OR_MORE, {L"a b", L"a b c d e f"}, {L"a"}},
      {tSEARCH_SHORTCUT_STARTS_UPPERCASE, {L"\u00c9t\u00e9", L"Abc"}, {L"abc", L" Abc"}},
      {tSEARCH_SHORTCUT_STARTS_LOWERCASE, {L"\u00e9t\u00e9"}, {L"Abc"}},
      {tSEARCH_SHORTCUT_ENDS_FULLSTOP, {L"End."}, {L"End", L"End.x"}},
      {tSEARCH_SHORTCUT_ENDS_NOT_FULLSTOP, {L"End", L""}, {L"End."}},
  };
  for (const Case& c : cases) {
    std::wstring text = L"keep";
    int regEx = 0, whole = 0, caseSensitive = 0;
    // Passing the date in keeps the results independent of the clock.
    ASSERT_TRUE(tGetSearchShortcutAt(c.index, text, regEx, whole, caseSensitive, 2026, 3, 1));
    EXPECT_GT(regEx, 0);
    tsSearchContext ctx;
    ctx.bRegEx = true;
    ctx.bCaseSensitive = caseSensitive > 0;
    for (const std::wstring& m : c.match) {
      std::vector<std::pair<int, int>> hits;
      tFindInString(text, m, ctx, hits);
      // A match of length zero must be reported as a hit as well, since the empty-field shortcut
      // is expected to match an empty string.
      EXPECT_FALSE(hits.empty()) << c.index << " should match value of length " << m.size();
    }
    for (const std::wstring& m : c.noMatch) {
      std::vector<std::pair<int, int>> hits;
      tFindInString(text, m, ctx, hits);
      EXPECT_TRUE(hits.empty()) << c.index << " should not match value of length " << m.size();
    }
  }
  std::wstring text = L"keep";
  int a = 0, b = 0, c = 0;
  EXPECT_TRUE(tGetSearchShortcut(tSEARCH_SHORTCUT_CLEAR_SETTINGS, text, a, b, c));
  EXPECT_EQ(text, L"keep");
  // Negative values are distinct from the positive one that switches an option on; clearing sets
  // all three and leaves the search text alone.
  EXPECT_TRUE(a < 0 && b < 0 && c < 0);
  EXPECT_FALSE(tGetSearchShortcut(tSEARCH_SHORTCUT_CLEAR_MAX, text, a, b, c));
  EXPECT_FALSE(tGetSearchShortcut(-1, text, a, b, c));
}

}  // namespace
