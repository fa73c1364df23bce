/*
 * Builds random words from letter sets and stacks them into sentences, lines and files; a second
 * group feeds random strings to comparisons. Every random choice goes through R(), so the number
 * and order of draws fix the output. Adding, dropping or moving one draw changes everything
 * generated after it from the same seed.
 */
#include "common/TestData.h"

#include <cstdio>
#include <cstdlib>

#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/collate/Sort.h"

namespace {
// Set per thread: a new thread starts with null and draws from std::rand until it sets its own
// source.
thread_local int (*t_randomSource)() = nullptr;

// One draw of the 15-bit random value the generators are made for.
unsigned R() { return unsigned(t_randomSource ? t_randomSource() : std::rand()) & 0x7FFF; }

// An empty string means the set has no such letters.
struct tsLetterSet {
  const wchar_t* consonants;
  const wchar_t* vowels;
  const wchar_t* initialVowels;
};

const tsLetterSet& LetterSet(const std::wstring& language) {
  static const tsLetterSet kHebrew = {
      L"\u05d0\u05d1\u05d2\u05d3\u05d4\u05d5\u05d6\u05d7\u05d8\u05d9\u05da\u05db\u05dc\u05dd\u05de\u05df\u05e0"
      L"\u05e1\u05e2\u05e3\u05e4\u05e5\u05e6\u05e7\u05e8\u05e9\u05ea",
      L"", L""};
  static const tsLetterSet kGreek = {
      L"\u03b2\u03b3\u03b4\u03b6\u03b8\u03ba\u03bb\u03bc\u03bd\u03be\u03c0\u03c1\u03c3\u03c2\u03c4\u03c6\u03c7\u03c8",
      L"\u03b1\u03b5\u03b7\u03b9\u03bf\u03c5\u03c9", L""};
  // Repeated letters weight the draw: "b" stands four times among the consonants and "q" once, so
  // "b" comes up about four times as often. Initial vowels leave out "y".
  static const tsLetterSet kLatin = {L"bcdfghjklmnpqrstvwxyzbcdfghjklmnprstvwybcdfjklmnprstvwybcdfjlmnrstv",
                                     L"aaaaeeeeeiiioooouuuyy", L"aaaaeeeeeiiioooouuu"};
  // A language matches a code it begins with ("el-GR" is Greek).
  if (language.compare(0, 2, L"he") == 0)
    return kHebrew;
  if (language.compare(0, 2, L"el") == 0)
    return kGreek;
  return kLatin;
}

void AppendLetter(std::wstring& out, const wchar_t* set) {
  // An empty set adds nothing and uses no draw, which is how Hebrew words come out as consonants
  // alone.
  const size_t n = std::wcslen(set);
  if (n)
    out += set[R() % n];
}

void AppendFakeWord(std::wstring& out, const std::wstring& language) {
  const tsLetterSet& set = LetterSet(language);
  unsigned syllables;
  // Sets without initial vowels skip the first draw altogether. With them, draws of 1 and then 3
  // give a vowel plus three syllables, seven letters in Latin. This branch may add no syllable,
  // the other adds at least one, so a word is never empty.
  if (*set.initialVowels && R() % 10 < 2) {
    syllables = R() % 5;
    AppendLetter(out, set.initialVowels);
  } else {
    syllables = R() % 5 + 1;
  }
  for (unsigned i = 0; i < syllables; ++i) {
    AppendLetter(out, set.consonants);
    AppendLetter(out, set.vowels);
  }
}

// count words joined by single spaces.
void AppendWords(std::wstring& out, unsigned count, const std::wstring& language) {
  for (unsigned i = 0; i < count; ++i) {
    if (i)
      out += L' ';
    AppendFakeWord(out, language);
  }
}

void CapitaliseFirst(std::wstring& s) {
  if (!s.empty())
    s[0] = tToUpperChar(s[0]);
}

// The bounds are cumulative: 20 and 30 mean 0 to 19 Hebrew, 20 to 29 Greek, and the rest an empty
// code, which selects Latin.
std::wstring LanguageFor(unsigned r, unsigned hebrewBelow, unsigned greekBelow) {
  const unsigned v = r % 100;
  if (v < hebrewBelow)
    return L"he";
  if (v < greekBelow)
    return L"el";
  return std::wstring();
}
}  // namespace

void tSetTestDataRandomSource(int (*source)()) { t_randomSource = source; }

std::wstring tGenFakeWord(const std::wstring& language) {
  std::wstring word;
  AppendFakeWord(word, language);
  return word;
}

std::wstring tGenFakeSentence(int minimumWords, int maximumWords, bool capitalise, const std::wstring& language) {
  if (maximumWords < minimumWords)
    maximumWords = minimumWords;
  // For 3 to 7 words, a draw of 12 gives 12 % 5 = 2 and so 5 words. Equal limits still use up a
  // draw. A count below zero is taken as no words.
  const int count = minimumWords + int(R() % unsigned(maximumWords - minimumWords + 1));
  std::wstring sentence;
  AppendWords(sentence, count > 0 ? unsigned(count) : 0u, language);
  if (capitalise)
    CapitaliseFirst(sentence);
  return sentence;
}

std::wstring tGenFakeSentenceRandomLanguage(int minimumWords, int maximumWords, bool capitalise) {
  const std::wstring language = LanguageFor(R(), 20, 30);
  return tGenFakeSentence(minimumWords, maximumWords, capitalise, language);
}

std::wstring tGenSurrogatePairTestString() {
  // Built through tUTF32ToStr because a character outside the basic plane needs two units where
  // wchar_t has 16 bits.
  std::wstring s = tUTF32ToStr(0x1F334);
  s += L" surrogate pairs (";
  for (int i = 0; i < 3; ++i)
    s += tUTF32ToStr(0x1F34C);
  s += L")";
  s += tUTF32ToStr(0x1F4A9);
  if (R() % 100 < 40) {
    s += L' ';
    // Zero is possible, and then only the space is added.
    const unsigned n = R() % 6;
    for (unsigned i = 0; i < n; ++i)
      s += tUTF32ToStr(0x1F300 + R() % 768);
  }
  return s;
}

bool tCreateFakeRandomFile(const std::wstring& path, bool withSurrogates, unsigned maximumLines) {
  tcDebugInfo scope("tCreateFakeRandomFile");
  kwLog(L"tCreateFakeRandomFile");
  // Made in memory and written whole: false when the disk can't take it.
  std::string text;
  std::wstring error;
  // The text is still empty here, so this writes the empty file.
  if (R() % 50 == 0) return tWriteFileAtomically(path, text, error);
  // Drawn once per file, so line ends are never mixed within it.
  const char* lineEnd = R() % 100 < 50 ? "\n" : "\r\n";
  const std::wstring language = LanguageFor(R(), 10, 20);
  // The limit itself is never reached: 1000 gives 0 to 999 lines. Testing for zero first avoids a
  // division by zero.
  const unsigned lines = maximumLines ? R() % maximumLines : 0;
  for (unsigned l = 0; l < lines; ++l) {
    std::wstring line;
    const unsigned sentences = R() % 12 + 1;
    for (unsigned s = 0; s < sentences; ++s) {
      if (s)
        line += L' ';
      std::wstring sentence;
      AppendWords(sentence, R() % 20 + 1, language);
      CapitaliseFirst(sentence);
      sentence += L'.';
      // Without surrogates the draw is skipped too, so the flag also alters the random sequence
      // that follows.
      if (withSurrogates && R() % 100 < 7) {
        sentence += L' ';
        sentence += tGenSurrogatePairTestString();
        sentence += L'.';
      }
      line += sentence;
    }
    text += tToUTF8(line) + lineEnd;
    // These lines come on top of the drawn number, so a file can hold more than maximumLines.
    if (withSurrogates && R() % 100 < 15)
      text += tToUTF8(tGenSurrogatePairTestString()) + lineEnd;
  }
  return tWriteFileAtomically(path, text, error);
}

void tGenRandomUTF16String(int minimumLength, int extraLength, std::wstring& out) {
  out.clear();
  // A negative extraLength counts as zero, which leaves exactly minimumLength characters.
  const int count = minimumLength + int(R() % unsigned(extraLength > 0 ? extraLength + 1 : 1));
  // Values run from 32 to 65531 and thus include surrogate units without a partner, so the result
  // need not be valid UTF-16.
  for (int i = 0; i < count; ++i)
    out += wchar_t(R() % 65500 + 32);
}

namespace {
// Takes any callable, so both public tests share one loop. Results are logged at most, never
// judged. Strings have 0 to 20 characters, so empty ones are compared too.
template <class Compare>
void FuzzCompare(Compare cmp, int count, bool log) {
  std::wstring a, b;
  for (int i = 0; i < count; ++i) {
    tGenRandomUTF16String(0, 20, a);
    tGenRandomUTF16String(0, 20, b);
    const int result = cmp(a, b);
    if (log)
      kwLog(L"%d,%d,%ls,%ls", i, result, a.c_str(), b.c_str());
  }
}
}  // namespace

void tSortFuzzTest(const tcSortMethod* method, int count, bool log) {
  tcDebugInfo scope("tSortFuzzTest");
  kwLog(L"tSortFuzzTest");
  if (!method)
    return;
  // The lambda holds only the pointer, so the method must live until the loop ends.
  FuzzCompare([method](const std::wstring& a, const std::wstring& b) { return method->Cmp(a, b); }, count, log);
}

void tSortFuzzTestCmp(tcStrCmp* compare, int count, bool log) {
  tcDebugInfo scope("tSortFuzzTest");
  kwLog(L"tSortFuzzTest");
  if (!compare)
    return;
  FuzzCompare([compare](const std::wstring& a, const std::wstring& b) { return compare->Cmp(a, b); }, count, log);
}
