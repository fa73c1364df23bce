#pragma once
// Regular expressions: Perl syntax over wide text (Boost.Regex on wchar_t).
// Case-insensitive matching and the character classes (\w, [[:alpha:]]...)
// follow Unicode, whatever the process locale. No helper here throws: a bad
// pattern is reported (tcRegEx::IsCompiled, GetErrorText) or treated as
// matching nothing. Positions and lengths are in characters (code points).
#include <boost/regex.hpp>

#include <atomic>
#include <locale>
#include <string>
#include <utility>
#include <vector>

class wxString;

// The locale of Unicode case folding and character classes: C.UTF-8, or
// plain C where the system lacks it.
const std::locale& tUnicodeLocale();

// A compiled expression. It is a boost::wregex, so it works with
// boost::regex_search and boost::regex_replace directly once IsCompiled().
class tcRegEx : public boost::wregex {
 public:
  tcRegEx(const std::wstring& pattern, bool caseSensitive);
  virtual ~tcRegEx();
  virtual bool IsCompiled() const { return m_bCompiled; }
  // The compiler's message for a pattern that did not compile, else "".
  const std::wstring& GetErrorText() const { return m_sError; }
  const std::wstring& GetPattern() const { return m_sPattern; }
  // True the first time it is asked: callers that log a match given up as
  // too complex for the matcher log it once per expression.
  bool FirstTooComplexReport() const { return !m_bTooComplexReported.exchange(true); }

 private:
  mutable std::atomic<bool> m_bTooComplexReported{false};
  std::wstring m_sPattern;
  std::wstring m_sError;
  bool m_bCompiled = false;
};

// Compiles a pattern. Never null: check IsCompiled(). The caller owns it.
tcRegEx* tAllocRegEx(const std::wstring& pattern, bool caseSensitive);

// One match, or one group of a match. A group that took no part in the match
// has position -1 and Matched() false.
class tcMatch {
 public:
  tcMatch() = default;
  tcMatch(int pos, int len, std::wstring text) : m_nPos(pos), m_nLen(len), m_sText(std::move(text)) {}

  bool Matched() const { return m_nPos >= 0; }
  int GetPos() const { return m_nPos; }
  int GetLen() const { return m_nLen; }
  const std::wstring& GetStrW() const { return m_sText; }
  std::string GetStr() const;  // UTF-8
  // Group 0 is the whole match; group 1 the first parenthesised group.
  int GetNumSubmatches() const { return static_cast<int>(m_Submatches.size()); }
  // An empty, unmatched group for an index out of range.
  const tcMatch& GetSubmatch(int k) const;
  // Sets the match anew (its submatches go); adds one submatch.
  void Init(int pos, int len, const std::wstring& text) {
    m_nPos = pos;
    m_nLen = len;
    m_sText = text;
    m_Submatches.clear();
  }
  void AddSubmatch(int pos, int len, const std::wstring& text) { m_Submatches.emplace_back(pos, len, text); }

  std::vector<tcMatch> m_Submatches;

 private:
  int m_nPos = -1;
  int m_nLen = 0;
  std::wstring m_sText;
};

// Every match of pattern in text, in text order (an empty match is taken once
// at each position). A bad pattern gives no matches.
std::vector<tcMatch> tRegSearch(const std::wstring& text, const std::wstring& pattern, bool caseSensitive = true);
std::vector<tcMatch> tRegSearch(const std::wstring& text, const tcRegEx& re);
// The same; a text too complex for the matcher gives no matches and sets
// *tooComplex (the other forms report the matches found before it gave up).
std::vector<tcMatch> tRegSearch(const std::wstring& text, const tcRegEx& re, bool* tooComplex);
// True when the whole text matches the pattern.
bool tRegMatch(const std::wstring& text, const std::wstring& pattern, bool caseSensitive = true);
// True when the pattern matches somewhere in the text.
bool tRegContains(const std::wstring& text, const std::wstring& pattern, bool caseSensitive = true);
bool tRegContains(const std::wstring& text, const tcRegEx& re);
// Replaces every match. In the replacement, "\1" or "$1" stand for group 1,
// "$&" or "\0" for the whole match (Perl format). A bad pattern leaves the
// text unchanged.
std::wstring tRegReplaceW(const std::wstring& text, const std::wstring& pattern, const std::wstring& replacement,
                          bool caseSensitive = true);
std::wstring tRegReplaceW(const std::wstring& text, const tcRegEx& re, const std::wstring& replacement);
// One match tRegReplaceW replaced: the characters [from, to) of the text
// given, which took length characters in the text made.
struct tsRegReplaced {
  size_t from = 0, to = 0, length = 0;
};
// The text tRegReplaceW makes, each match it replaced given in spans (in
// text order), so that a caller can tell what in the text it made stood
// there before.
std::wstring tRegReplaceW(const std::wstring& text, const tcRegEx& re, const std::wstring& replacement,
                          std::vector<tsRegReplaced>& spans);
// The same for a text of which the ranges [first, second) (in text order,
// none overlapping another) are each replaced whole or not at all: a match
// that lies inside one of them, or begins or ends strictly inside one, is
// passed over, the search going on from the character after its start (so
// that a match that begins there and takes the range whole is still
// found). An empty match is never replaced.
std::wstring tRegReplaceOutsideW(const std::wstring& text, const tcRegEx& re, const std::wstring& replacement,
                                 const std::vector<std::pair<size_t, size_t>>& kept,
                                 std::vector<tsRegReplaced>& spans);
wxString tRegReplace(const wxString& text, const wxString& pattern, const wxString& replacement,
                     bool caseSensitive = true);

// A readable message for a regular-expression error code and the position in
// the pattern where it was found (-1 when unknown).
std::wstring tGetBoostRegExError(int errorCode, long position);

// The text as a pattern that matches it literally: every character that
// has a meaning in the Perl syntax gets a backslash.
std::wstring tRegExEscape(const std::wstring& text);

// Drops every compiled pattern kept for the helpers above (tests).
void tClearRegExCache();
