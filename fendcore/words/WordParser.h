#pragma once
// Cutting text into words and sentences.
//
// A word is a maximal run of letters, digits and combining marks; an
// apostrophe (' or U+2019) or a hyphen (-, U+2010 or U+2011) belongs to the
// word when it stands between two such characters ("don't", "well-known").
// A sentence ends after ".", "!" or "?" when the next character is white
// space or the text ends. Offsets and lengths are code points.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Letters, digits (any number category) and combining marks.
bool tIsWordChar(wchar_t c);
// Apostrophes and hyphens that join two word parts.
bool tIsWordJoiner(wchar_t c);

// Streaming word parser: Start, any number of ParseWordsNext calls with
// consecutive pieces of one text, then ParseWordsEnd. Words that span two
// pieces are reported whole; offsets count from the start of the first piece.
class tcWordParser {
 public:
  tcWordParser();
  virtual ~tcWordParser();

  // Called once per word, in text order. word is null-terminated.
  virtual void GotWord(const wchar_t* word, int start, int length);
  // Called right after GotWord with the same word and its index among the
  // words of this parse (0 for the first).
  virtual void GotWord2(const std::wstring& word, int start, int length, int index);

  // Begins a parse. pWords, when given, receives every word as well;
  // bLowerCase hands words over in lower case (offsets are unchanged).
  void Start(std::vector<std::wstring>* pWords = nullptr, bool bLowerCase = false);
  void ParseWordsNext(const wchar_t* text, int length);
  void ParseWordsNext(const std::wstring& text) {
    ParseWordsNext(text.data(), static_cast<int>(text.size()));
  }
  void ParseWordsEnd();

  int GetNumWords() const { return m_nWords; }

 private:
  void Emit();

  std::vector<std::wstring>* m_pWords = nullptr;
  bool m_bLowerCase = false;
  std::wstring m_sWord;
  int m_nWordStart = -1;
  int m_nPos = 0;           // offset of the next character to be parsed
  wchar_t m_cPending = 0;   // joiner seen after a word part, not yet decided
  int m_nWords = 0;
};

// Counts words and the occurrences of each distinct word.
class tcWordCounter : public tcWordParser {
 public:
  void GotWord(const wchar_t* word, int start, int length) override;

  void Reset();
  // bCaseSensitive keeps words as written; false counts them in lower case.
  void CountWordsStart(bool bCaseSensitive);
  void CountWordsNext(const wchar_t* text, int count);
  void CountWordsEnd();
  // Start, one piece and End; the totals add to those counted before.
  void CountWords(const std::wstring& text, bool bCaseSensitive);
  void CountWords(const wchar_t* text, bool bCaseSensitive);

  uint64_t GetTotalNumWords() const { return m_nTotalWords; }
  size_t GetNumUniqueWords() const { return m_mapWords.size(); }
  // Each distinct word with its count, in ascending code-point order.
  const std::map<std::wstring, uint64_t>& GetMapWordCount() const { return m_mapWords; }

 private:
  uint64_t m_nTotalWords = 0;
  std::map<std::wstring, uint64_t> m_mapWords;
};

unsigned tCountWords(const std::wstring& text);
unsigned tCountWords(const wchar_t* text);

// The n-th word (1 for the first) of the text, or empty when it has fewer.
std::wstring tGetNthWord(const std::wstring& text, int n);
// The n-th word counted back from the end (1 for the last), or empty.
std::wstring tGetNthWordFromEnd(const std::wstring& text, int n);

// Offset of the first sentence-break character at or after `from`, or -1.
int tFindSentenceBreakCharacter(const std::wstring& text, int from = 0);
// Offset of the last sentence-break character, or -1.
int tFindSentenceBreakCharacterFromEnd(const std::wstring& text);
