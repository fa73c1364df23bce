/*
 * Tests the splitting of wide text into words, the word counts built on it, the lookup of the n-th
 * word from either end and the search for sentence breaks. The parser tests go through a subclass
 * that records each callback, so one comparison covers text, offset and length together. Its input
 * is handed over whole or in pieces, and both ways must give the same list. The free functions are
 * checked with tables of text and expected result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/words/WordParser.h"

namespace {

// One reported word with its place in the whole text. Equality covers all three members, so a
// right word at a wrong offset still fails a test.
struct Word {
  std::wstring text;
  int start;
  int length;
  bool operator==(const Word& o) const {
    return text == o.text && start == o.start && length == o.length;
  }
};

// GoogleTest calls this when a comparison fails. It writes the size of the text instead of the
// text, because a narrow stream has no output operator for std::wstring.
std::ostream& operator<<(std::ostream& os, const Word& w) {
  return os << "(" << w.start << "," << w.length << ",len " << w.text.size() << ")";
}

class Collector : public tcWordParser {
 public:
  // The text is copied up to its terminating null, while the length is stored as reported, so a
  // wrong length is not hidden by a right text.
  void GotWord(const wchar_t* word, int start, int length) override {
    words.push_back({word, start, length});
  }
  // Only the index is of interest here: it numbers the words from 0 after each Start.
  void GotWord2(const std::wstring& word, int, int, int index) override { indexes.push_back(index); }
  std::vector<Word> words;
  std::vector<int> indexes;
};

// Parses text handed over in pieces cut at the given offsets.
std::vector<Word> Parse(const std::wstring& text, const std::vector<size_t>& cuts = {}) {
  Collector c;
  c.Start();
  size_t from = 0;
  // The cuts must ascend and lie within the text, as each piece length is the difference of two
  // neighbours. A cut at 4 in "the big dog" hands over "the " and then "big dog".
  for (size_t cut : cuts) {
    c.ParseWordsNext(text.data() + from, static_cast<int>(cut - from));
    from = cut;
  }
  c.ParseWordsNext(text.data() + from, static_cast<int>(text.size() - from));
  // A word that runs up to the end of the text is reported only now, since until this call another
  // piece could still lengthen it.
  c.ParseWordsEnd();
  return c.words;
}

TEST(WordParser, WordsAndOffsets) {
  struct Case {
    std::wstring text;
    std::vector<Word> words;
  };
  // Starts count every character from 0, separators included. In the row with quotes the opening
  // quote is 0, "quoted" takes 1 to 6, the closing quote and the blank are 7 and 8, so "dogs"
  // starts at 9.
  const std::vector<Case> cases = {
      {L"", {}},
      {L"  \t\n", {}},
      {L"the big dog", {{L"the", 0, 3}, {L"big", 4, 3}, {L"dog", 8, 3}}},
      {L"  a  ", {{L"a", 2, 1}}},
      // Apostrophes and hyphens join only between word characters.
      {L"don't well-known", {{L"don't", 0, 5}, {L"well-known", 6, 10}}},
      {L"it\u2019s", {{L"it\u2019s", 0, 4}}},
      {L"'quoted' dogs' -x- a--b", {{L"quoted", 1, 6}, {L"dogs", 9, 4}, {L"x", 16, 1}, {L"a", 19, 1}, {L"b", 22, 1}}},
      // Digits are word characters; other punctuation separates.
      {L"R2-D2, 3.14!", {{L"R2-D2", 0, 5}, {L"3", 7, 1}, {L"14", 9, 2}}},
      // A combining mark stays in its word.
      {L"e\u0301te\u0301 caf\u00e9", {{L"e\u0301te\u0301", 0, 5}, {L"caf\u00e9", 6, 4}}},
      // Characters above U+FFFF count as one each: a CJK letter of plane 2
      // and mathematical letters are letters; an emoji separates.
      {L"\U00020000\U0001D400b \U0001F600 x", {{L"\U00020000\U0001D400b", 0, 3}, {L"x", 6, 1}}},
      // Words of other scripts.
      {L"\u043f\u0440\u0438\u0432\u0435\u0442 \u05e9\u05dc\u05d5\u05dd",
       {{L"\u043f\u0440\u0438\u0432\u0435\u0442", 0, 6}, {L"\u05e9\u05dc\u05d5\u05dd", 7, 4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.words) << "text length " << c.text.size();
}

TEST(WordParser, PiecesGiveTheSameWordsAsOneText) {
  // Every cut position, including inside words and right after a joiner.
  const std::wstring text = L"don't  well-known \U00020000x. a-";
  const std::vector<Word> whole = Parse(text);
  // Makes sure the reference list is not empty by mistake. The four words are "don't",
  // "well-known", the plane 2 letter with its x, and "a" without the hyphen, which no word
  // character follows.
  ASSERT_EQ(whole.size(), 4u);
  // Cuts at 0 and at the full size give an empty first or last piece, which must change nothing. A
  // cut at 4 leaves "don'" pending until the "t" shows that the apostrophe joins.
  for (size_t cut = 0; cut <= text.size(); ++cut) EXPECT_EQ(Parse(text, {cut}), whole) << cut;
  // Thirteen pieces of one character each, then the rest from "nown" on.
  EXPECT_EQ(Parse(text, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}), whole);
}

TEST(WordParser, StartResetsAndOptionsApply) {
  Collector c;
  std::vector<std::wstring> list;
  // The flag folds case, both in the list and in what the callbacks receive.
  c.Start(&list, true);
  c.ParseWordsNext(std::wstring(L"Hello \u00c9T\u00c9 unfinished"));
  // A new Start discards the unfinished word and the offsets.
  c.Start(&list, true);
  c.ParseWordsNext(std::wstring(L"Big DOG"));
  c.ParseWordsEnd();
  // Start does not empty the caller's list: the words of the first run stay in front, and
  // "unfinished" is absent because no end call completed it.
  EXPECT_EQ(list, (std::vector<std::wstring>{L"hello", L"\u00e9t\u00e9", L"big", L"dog"}));
  ASSERT_EQ(c.words.size(), 4u);
  EXPECT_EQ(c.words[2], (Word{L"big", 0, 3}));
  EXPECT_EQ(c.words[3], (Word{L"dog", 4, 3}));
  EXPECT_EQ(c.indexes, (std::vector<int>{0, 1, 0, 1}));
}

TEST(WordParser, CountWords) {
  const std::vector<std::pair<std::wstring, unsigned>> cases = {
      {L"", 0},      {L"a", 1},      {L"a ", 1},        {L" a", 1},       {L" a ", 1},
      {L"a b", 2},   {L"a b ", 2},   {L" a b", 2},      {L" a b ", 2},    {L"- , .", 0},
      {L"well-known dog's", 2},     {L"x\ny\tz", 3},
  };
  // Blanks at either end add nothing, and punctuation without a word character, as in "- , .",
  // counts as 0.
  for (const auto& c : cases) EXPECT_EQ(tCountWords(c.first), c.second) << c.first.size();
  EXPECT_EQ(tCountWords(static_cast<const wchar_t*>(nullptr)), 0u);
}

TEST(WordCounter, CountsDistinctWords) {
  tcWordCounter counter;
  counter.CountWords(L"The cat and the hat. The end.", true);
  EXPECT_EQ(counter.GetTotalNumWords(), 7u);
  // With case kept, "The" and "the" are two entries: The, cat, and, the, hat, end make 6 out of 7
  // words.
  EXPECT_EQ(counter.GetNumUniqueWords(), 6u);
  EXPECT_EQ(counter.GetMapWordCount().at(L"The"), 2u);
  EXPECT_EQ(counter.GetMapWordCount().at(L"the"), 1u);
  EXPECT_EQ(counter.GetMapWordCount().begin()->first, L"The");  // code-point order

  // Streaming in pieces adds to the totals; folding merges cases.
  counter.CountWordsStart(false);
  // The second argument is the number of characters. The piece ends inside "cat", which must be
  // counted once when "at" follows.
  counter.CountWordsNext(L"THE c", 5);
  counter.CountWordsNext(L"at", 2);
  counter.CountWordsEnd();
  EXPECT_EQ(counter.GetTotalNumWords(), 9u);
  // Only newly counted words are folded: the earlier 1 plus "THE" makes 2. The two "The" counted
  // before are not moved over, or this would be 4.
  EXPECT_EQ(counter.GetMapWordCount().at(L"the"), 2u);
  EXPECT_EQ(counter.GetMapWordCount().at(L"cat"), 2u);

  counter.Reset();
  EXPECT_EQ(counter.GetTotalNumWords(), 0u);
  EXPECT_EQ(counter.GetNumUniqueWords(), 0u);
}

TEST(WordParser, NthWord) {
  const std::wstring text = L" one, two-three  four. ";
  // Words are numbered from 1, and a joined word counts as one. Zero, negative numbers and numbers
  // past the last word give an empty string.
  const std::vector<std::pair<int, std::wstring>> fromStart = {
      {0, L""}, {1, L"one"}, {2, L"two-three"}, {3, L"four"}, {4, L""}, {-1, L""}};
  for (const auto& c : fromStart) EXPECT_EQ(tGetNthWord(text, c.first), c.second) << c.first;
  const std::vector<std::pair<int, std::wstring>> fromEnd = {
      {0, L""}, {1, L"four"}, {2, L"two-three"}, {3, L"one"}, {4, L""}};
  for (const auto& c : fromEnd) EXPECT_EQ(tGetNthWordFromEnd(text, c.first), c.second) << c.first;
  EXPECT_EQ(tGetNthWord(L"", 1), L"");
}

TEST(WordParser, SentenceBreaks) {
  struct Case {
    std::wstring text;
    int first;
    int last;
  };
  // Positions count from 0, and -1 means no break. A mark counts when a blank, a line break or the
  // end of the text follows, so in "Really?! Yes." the question mark at 6 is passed over and the
  // first break is 7.
  const std::vector<Case> cases = {
      {L"", -1, -1},
      {L"No break here", -1, -1},
      {L"One. Two! Three? Four", 3, 15},
      {L"Ends here.", 9, 9},
      // A full stop inside a number or a name is no break.
      {L"Pi is 3.14 exactly", -1, -1},
      {L"Really?! Yes.\nNext", 7, 12},
      {L"e.g.x and so on", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tFindSentenceBreakCharacter(c.text), c.first) << c.text.size();
    EXPECT_EQ(tFindSentenceBreakCharacterFromEnd(c.text), c.last) << c.text.size();
  }
  // The search begins after the first full stop, yet the result is still counted from the start of
  // the text.
  EXPECT_EQ(tFindSentenceBreakCharacter(L"One. Two! Three", 4), 8);
}

}  // namespace
