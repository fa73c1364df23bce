/*
 * Cuts text into words with a small state machine and finds sentence ends by looking one character
 * ahead. Start resets the state, ParseWordsNext carries an open word and an undecided joiner from
 * piece to piece, and ParseWordsEnd reports the last word. Every finished word passes through
 * Emit, which feeds the optional list and the virtual hooks; tcWordCounter counts by overriding
 * one of them, while the free functions use the plain parser.
 */
#include "fendcore/words/WordParser.h"

#include <unicode/uchar.h>

#include "fendcore/words/StrSearch.h"

namespace {

bool IsValidCodePoint(wchar_t c) {
  return c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

bool IsSentenceBreakChar(wchar_t c) { return c == L'.' || c == L'!' || c == L'?'; }

// i must be below text.size(). The "." in "3.14" is no break, and in "Wait... what" only the third
// dot is.
bool IsBreakAt(const std::wstring& text, size_t i) {
  if (!IsSentenceBreakChar(text[i])) return false;
  if (i + 1 == text.size()) return true;
  const wchar_t n = text[i + 1];
  return IsValidCodePoint(n) && u_isUWhiteSpace(n);
}

}  // namespace

bool tIsWordChar(wchar_t c) {
  if (!IsValidCodePoint(c)) return false;
  const uint32_t mask = U_MASK(u_charType(c));
  return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool tIsWordJoiner(wchar_t c) {
  return c == L'\'' || c == 0x2019 || c == L'-' || c == 0x2010 || c == 0x2011;
}

tcWordParser::tcWordParser() = default;
tcWordParser::~tcWordParser() = default;

// The hooks do nothing by default, so the plain parser serves for lists and counts.
void tcWordParser::GotWord(const wchar_t*, int, int) {}
void tcWordParser::GotWord2(const std::wstring&, int, int, int) {}

// Words are appended to pWords without clearing it, and the vector must live until ParseWordsEnd.
void tcWordParser::Start(std::vector<std::wstring>* pWords, bool bLowerCase) {
  m_pWords = pWords;
  m_bLowerCase = bLowerCase;
  m_sWord.clear();
  m_nWordStart = -1;
  m_nPos = 0;
  m_cPending = 0;
  m_nWords = 0;
}

// Drops a joiner still pending, so "dogs'" is reported as "dogs". With no word open it only resets
// the state.
void tcWordParser::Emit() {
  if (m_nWordStart >= 0 && !m_sWord.empty()) {
    if (m_bLowerCase)
      for (wchar_t& c : m_sWord) c = static_cast<wchar_t>(u_tolower(c));
    const int length = static_cast<int>(m_sWord.size());
    if (m_pWords) m_pWords->push_back(m_sWord);
    GotWord(m_sWord.c_str(), m_nWordStart, length);
    GotWord2(m_sWord, m_nWordStart, length, m_nWords);
    // Raised after the hooks, so GotWord2 receives an index from 0.
    ++m_nWords;
  }
  m_sWord.clear();
  m_nWordStart = -1;
  m_cPending = 0;
}

void tcWordParser::ParseWordsNext(const wchar_t* text, int length) {
  if (!text || length <= 0) return;
  for (int i = 0; i < length; ++i, ++m_nPos) {
    const wchar_t c = text[i];
    if (tIsWordChar(c)) {
      if (m_nWordStart < 0) {
        m_nWordStart = m_nPos;
      } else if (m_cPending) {
        // A word character follows, so the joiner was inside the word after all.
        m_sWord += m_cPending;
        m_cPending = 0;
      }
      m_sWord += c;
    } else if (m_nWordStart >= 0 && !m_cPending && tIsWordJoiner(c)) {
      m_cPending = c;  // decided by the next character
    } else if (m_nWordStart >= 0) {
      // A second joiner in a row also lands here: "a--b" gives "a" at 0 and "b" at 3.
      Emit();
    }
  }
}

void tcWordParser::ParseWordsEnd() { Emit(); }

void tcWordCounter::GotWord(const wchar_t* word, int, int) {
  ++m_nTotalWords;
  // A word not met before enters the map at 0 and is then raised to 1.
  ++m_mapWords[word];
}

void tcWordCounter::Reset() {
  m_nTotalWords = 0;
  m_mapWords.clear();
}

// Starts a new parse but keeps the totals; only Reset clears them.
void tcWordCounter::CountWordsStart(bool bCaseSensitive) { Start(nullptr, !bCaseSensitive); }

void tcWordCounter::CountWordsNext(const wchar_t* text, int count) { ParseWordsNext(text, count); }

void tcWordCounter::CountWordsEnd() { ParseWordsEnd(); }

void tcWordCounter::CountWords(const std::wstring& text, bool bCaseSensitive) {
  CountWordsStart(bCaseSensitive);
  ParseWordsNext(text);
  CountWordsEnd();
}

void tcWordCounter::CountWords(const wchar_t* text, bool bCaseSensitive) {
  CountWords(std::wstring(text ? text : L""), bCaseSensitive);
}

unsigned tCountWords(const std::wstring& text) {
  tcWordParser p;
  p.Start();
  p.ParseWordsNext(text);
  p.ParseWordsEnd();
  return static_cast<unsigned>(p.GetNumWords());
}

unsigned tCountWords(const wchar_t* text) { return text ? tCountWords(std::wstring(text)) : 0; }

namespace {
std::vector<std::wstring> SplitWords(const std::wstring& text) {
  std::vector<std::wstring> words;
  tcWordParser p;
  p.Start(&words);
  p.ParseWordsNext(text);
  p.ParseWordsEnd();
  return words;
}
}  // namespace

std::wstring tGetNthWord(const std::wstring& text, int n) {
  if (n < 1) return std::wstring();
  std::vector<std::wstring> words = SplitWords(text);
  return static_cast<size_t>(n) <= words.size() ? words[n - 1] : std::wstring();
}

std::wstring tGetNthWordFromEnd(const std::wstring& text, int n) {
  if (n < 1) return std::wstring();
  std::vector<std::wstring> words = SplitWords(text);
  // Of three words, n = 1 takes index 2 and n = 3 takes index 0.
  return static_cast<size_t>(n) <= words.size() ? words[words.size() - n] : std::wstring();
}

// A negative from starts at 0. To go on to the next break, pass the last result plus 1.
int tFindSentenceBreakCharacter(const std::wstring& text, int from) {
  for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < text.size(); ++i)
    if (IsBreakAt(text, i)) return static_cast<int>(i);
  return -1;
}

int tFindSentenceBreakCharacterFromEnd(const std::wstring& text) {
  // The test comes before the decrement, so offset 0 is checked and the unsigned i ends the loop
  // without wrapping into the body.
  for (size_t i = text.size(); i-- > 0;)
    if (IsBreakAt(text, i)) return static_cast<int>(i);
  return -1;
}
