#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fendcore/base/Regex.h"
#include "fendcore/search/Search.h"
#include "fendcore/words/StrSearch.h"

namespace {

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(StrSearch, CompareByCodePoint) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
  };
  const std::vector<Case> cases = {
      {L"", L"", 0},          {nullptr, L"", 0},      {nullptr, L"a", -1},
      {L"abc", L"abc", 0},    {L"ab", L"abc", -1},    {L"abd", L"abc", 1},
      {L"B", L"a", -1},       // no case folding
      {L"\uFFFF", L"\U00010000", -1},  // above the BMP sorts after it
      {L"\u00e9", L"f", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(teStrcmp(c.a, c.b)), c.sign);
    EXPECT_EQ(Sign(teStrcmp(c.b, c.a)), -c.sign);
    if (c.a && c.b) EXPECT_EQ(Sign(teStrcmp(std::wstring(c.a), std::wstring(c.b))), c.sign);
  }
}

TEST(StrSearch, FindWithAndWithoutCase) {
  struct Case {
    std::wstring hay;
    std::wstring needle;
    size_t from;
    size_t sensitive;    // teStrstr
    size_t insensitive;  // kwStrIStrU
  };
  const size_t npos = std::wstring::npos;
  const std::vector<Case> cases = {
      {L"Hello World", L"world", 0, npos, 6},
      {L"Hello World", L"World", 0, 6, 6},
      {L"Hello World", L"o", 5, 7, 7},
      {L"abc", L"", 0, 0, 0},
      {L"abc", L"", 3, 3, 3},
      {L"abc", L"c", 4, npos, npos},
      {L"ab", L"abc", 0, npos, npos},
      // Greek final sigma folds like sigma; accented capitals fold too.
      {L"\u039f\u0394\u039f\u03a3", L"\u03bf\u03b4\u03bf\u03c2", 0, npos, 0},
      {L"CAF\u00c9 caf\u00e9", L"caf\u00c9", 0, npos, 0},
      // Characters above U+FFFF: one offset each, and their case pairs fold.
      {L"\U0001F600x\U00010400y", L"\U00010428Y", 0, npos, 2},
      {L"\U0001F600x\U00010400y", L"\U00010400y", 0, 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(teStrstr(c.hay, c.needle, c.from), c.sensitive) << c.hay.size();
    EXPECT_EQ(kwStrIStrU(c.hay, c.needle, c.from), c.insensitive) << c.hay.size();
    if (c.from == 0) {
      const wchar_t* p = teStrstr(c.hay.c_str(), c.needle.c_str());
      EXPECT_EQ(p ? static_cast<size_t>(p - c.hay.c_str()) : npos, c.sensitive);
      p = kwStrIStrU(c.hay.c_str(), c.needle.c_str());
      EXPECT_EQ(p ? static_cast<size_t>(p - c.hay.c_str()) : npos, c.insensitive);
    }
  }
  EXPECT_EQ(teStrstr(nullptr, L"a"), nullptr);
  EXPECT_EQ(kwStrIStrU(L"a", nullptr), nullptr);
  EXPECT_TRUE(tStrContainsW(L"a  b", L"  "));
  EXPECT_TRUE(tStrContainsW(L"", L""));
  EXPECT_FALSE(tStrContainsW(L"Abc", L"a"));
}

TEST(StrSearch, WholeWordOnly) {
  struct Case {
    std::wstring text;
    size_t pos;
    size_t length;
    bool whole;
  };
  const std::vector<Case> cases = {
      {L"cat", 0, 3, true},
      {L"a cat.", 2, 3, true},
      {L"concat", 3, 3, false},
      {L"cats", 0, 3, false},
      {L"cat's", 0, 3, true},   // apostrophe and hyphen are boundaries here
      {L"tom-cat", 4, 3, true},
      {L"cat2", 0, 3, false},   // digits belong to words
      {L"caf\u00e9", 0, 3, false},
      {L"e\u0301", 0, 1, false},  // a following combining mark is part of the word
      {L"\U00020000cat", 1, 3, false},
      {L"\U0001F600cat\U0001F600", 1, 3, true},
      {L"cat", 2, 5, false},    // occurrence running past the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckWholeWordOnlyU(c.text, c.pos, c.length), c.whole) << c.text.size() << " " << c.pos;
    if (c.pos + c.length <= c.text.size()) {
      const std::wstring find = c.text.substr(c.pos, c.length);
      EXPECT_EQ(CheckWholeWordOnlyU(c.text.c_str(), find.c_str(), c.text.c_str() + c.pos), c.whole);
    }
  }
}

}  // namespace

// An expression the matcher gives up on in a text is no match there, and
// the give-up is logged once for the expression, not once per text.
TEST(StrSearch, ExpressionTooComplexIsNoMatch) {
  tsSearchContext ctx;
  ctx.bRegEx = true;
  std::unique_ptr<tcRegEx> re(tAllocRegEx(L"(a+)+b", true));
  ASSERT_TRUE(re->IsCompiled());
  ctx.pRegEx = re.get();
  const std::wstring hard = L"ab " + std::wstring(5000, L'a') + L"c";
  std::vector<std::pair<int, int>> out;
  tFindInString(L"(a+)+b", hard, ctx, out);
  EXPECT_TRUE(out.empty()) << "the hit before the hard part is not reported either";
  EXPECT_TRUE(re->FirstTooComplexReport() == false) << "the search reported it already";
  out.clear();
  tFindInString(L"(a+)+b", L"aab", ctx, out);
  EXPECT_EQ(1u, out.size()) << "a plain text still matches";
}
