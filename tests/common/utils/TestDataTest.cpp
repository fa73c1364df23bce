/*
 * Exercises the generators of fake words, sentences, random strings and files, and the fuzz test
 * of the sort comparison. Each test seeds std::rand before it draws, so a failing run can be
 * repeated with the same C library. The loops check lengths, letter sets and ranges instead of
 * fixed text, since the numbers behind a seed differ between C libraries. The last test leans on
 * the seed most: it draws the same pairs a second time and looks for them in the log.
 */
#include <gtest/gtest.h>
#include <wx/filename.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/TestData.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "fendcore/collate/Sort.h"
#include "support/TestSupport.h"

namespace {
bool IsIn(wchar_t c, const std::wstring& set) { return set.find(c) != std::wstring::npos; }
const std::wstring kGreekConsonants = L"\u03b2\u03b3\u03b4\u03b6\u03b8\u03ba\u03bb\u03bc\u03bd\u03be\u03c0\u03c1\u03c3\u03c2\u03c4\u03c6\u03c7\u03c8";
const std::wstring kGreekVowels = L"\u03b1\u03b5\u03b7\u03b9\u03bf\u03c5\u03c9";
const std::wstring kLatinVowels = L"aeiouy";

std::string ReadTestDataFile(const std::wstring& path) {
  std::ifstream in(tToUTF8(path), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

TEST(TestData, SameSeedSameOutput) {
  // Seeding inside the lambda gives both calls the same starting point; with one seed outside, the
  // second call would carry on in the sequence and differ.
  auto run = [] {
    std::srand(1234);
    std::wstring s = tGenFakeWord(L"") + L"|" + tGenFakeSentence(2, 9, true, L"el") + L"|" +
                     tGenFakeSentenceRandomLanguage(1, 5, false) + L"|" + tGenSurrogatePairTestString();
    std::wstring u;
    tGenRandomUTF16String(3, 10, u);
    return s + L"|" + u;
  };
  const std::wstring first = run();
  EXPECT_EQ(run(), first);
}

TEST(TestData, WordShapesPerLetterSet) {
  std::srand(7);
  // A Latin word of one letter has to be a vowel. The flag proves that the 2000 rounds met such a
  // word, so that check really ran.
  bool sawBareInitialVowel = false;
  for (int i = 0; i < 2000; ++i) {
    const std::wstring he = tGenFakeWord(L"he");
    ASSERT_GE(he.size(), 1u);
    ASSERT_LE(he.size(), 5u);
    for (wchar_t c : he)
      ASSERT_TRUE(c >= 0x05D0 && c <= 0x05EA) << int(c);

    const std::wstring el = tGenFakeWord(L"el");
    // Greek words are one to five consonant-vowel pairs, hence the even length from 2 to 10: even
    // positions hold consonants, odd ones vowels.
    ASSERT_TRUE(el.size() >= 2 && el.size() <= 10 && el.size() % 2 == 0);
    for (size_t k = 0; k < el.size(); ++k)
      ASSERT_TRUE(IsIn(el[k], k % 2 ? kGreekVowels : kGreekConsonants)) << k;

    const std::wstring la = tGenFakeWord(L"EL");  // codes compare case-sensitively: Latin
    ASSERT_FALSE(la.empty());
    for (wchar_t c : la)
      ASSERT_TRUE(c >= L'a' && c <= L'z');
    if (la.size() == 1) {
      EXPECT_TRUE(IsIn(la[0], kLatinVowels));
      sawBareInitialVowel = true;
    }
  }
  EXPECT_TRUE(sawBareInitialVowel);
}

TEST(TestData, SentencesAndRandomStrings) {
  std::srand(99);
  for (int i = 0; i < 200; ++i) {
    // Minimum and maximum are both 3, so the word count is fixed and two spaces must separate the
    // words.
    const std::wstring s = tGenFakeSentence(3, 3, true);
    ASSERT_EQ(std::count(s.begin(), s.end(), L' '), 2) << s;
    ASSERT_TRUE(s[0] >= L'A' && s[0] <= L'Z') << s;
    ASSERT_NE(s.back(), L'.');

    // Old content must be replaced: two or more characters appended to these five would give at
    // least 7 and break the upper limit of 5.
    std::wstring u = L"stale";
    tGenRandomUTF16String(2, 3, u);
    ASSERT_GE(u.size(), 2u);
    ASSERT_LE(u.size(), 5u);
    for (wchar_t c : u)
      ASSERT_TRUE(c >= 32 && c <= 32799) << int(c);

    const std::wstring t = tGenSurrogatePairTestString();
    // Needs a 32-bit wchar_t; with 16 bits no element could exceed 0xFFFF.
    ASSERT_GE(std::count_if(t.begin(), t.end(), [](wchar_t c) { return unsigned(c) > 0xFFFF; }), 5);
    ASSERT_EQ(t.find(L" surrogate pairs ("), 1u);
  }
}

TEST(TestData, RandomFiles) {
  std::wstring path;
  ASSERT_TRUE(tCreateTempFile(L"fake", L".txt", path));
  int empty = 0;
  std::srand(5);
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(tCreateFakeRandomFile(path, true, 3));
    const std::string text = ReadTestDataFile(path);
    if (text.empty())
      ++empty;
    else
      ASSERT_EQ(tToUTF8(tFromUTF8(text)), text);  // valid UTF-8 throughout
  }
  EXPECT_GT(empty, 0);   // about one in fifty, plus the runs that draw no lines
  EXPECT_LT(empty, 150);
  wxRemoveFile(wxString(path));
  // The parent folder does not exist, so the file cannot be opened and the call has to report it.
  EXPECT_FALSE(tCreateFakeRandomFile(tGetPrivateTempFolder() + L"missing/dir/file.txt", true, 3));
  // A disk that takes nothing: only an empty file may be reported written.
  int refused = 0;
  {
    testsupport::FileSizeLimit limit(1);
    ASSERT_TRUE(limit.ok());
    for (int i = 0; i < 30; ++i) {
      if (!tCreateFakeRandomFile(path, true, 3))
        ++refused;
      else
        EXPECT_EQ(tGetFileSizeW(path), 0) << "run " << i;
    }
  }
  // Without a single refusal the limited runs would have shown nothing about failed writes.
  EXPECT_GT(refused, 0);
  wxRemoveFile(wxString(path));
}

TEST(TestData, SortFuzzTestLogsEachComparison) {
  const std::wstring log = tGetPrivateTempFolder() + L"SortFuzzLog.txt";
  kwLogInit(log);
  tSortFuzzTest(nullptr, 10, true);  // nothing to do
  tcSortMethod method;               // no sort plug-in: compares by code point
  // Seeded after the null call and right before the real one, so the replay below starts from the
  // same state.
  std::srand(3);
  tSortFuzzTest(&method, 50, true);
  kwLogDone();
  std::ifstream in(tToUTF8(log));
  std::stringstream text;
  text << in.rdbuf();
  const std::string logged = text.str();
  // The same pairs again: each one's number and comparison result is logged, in order.
  std::srand(3);
  // Each search starts at the previous match, which is what checks the order of the log.
  size_t at = 0;
  for (int i = 0; i < 50; ++i) {
    std::wstring a, b;
    // Limits and order, a before b, must match the fuzz test's own draws, or the later pairs
    // shift. If the first pair compares as -1, the text sought is "0,-1,".
    tGenRandomUTF16String(0, 20, a);
    tGenRandomUTF16String(0, 20, b);
    const std::string line = std::to_string(i) + "," + std::to_string(method.Cmp(a, b)) + ",";
    at = logged.find(line, at);
    ASSERT_NE(at, std::string::npos) << "pair " << i << " not logged as " << line;
  }
  wxRemoveFile(wxString(log));
}
