/*
 * Compares and searches wide text one code point at a time. The find functions all run through the
 * Find template and differ only in the equality they pass, exact or case-folded; the pointer forms
 * measure their texts first and turn an offset back into a pointer. The whole-word tests are
 * separate: they look only at the neighbours of an occurrence already found, using the word
 * parser's idea of a word character.
 */
#include "fendcore/words/StrSearch.h"

#include <unicode/uchar.h>

#include <cwchar>

#include "fendcore/words/WordParser.h"

namespace {

// Used by teStrcmp alone; the pointer finds return null when either argument is null.
const wchar_t* Safe(const wchar_t* s) { return s ? s : L""; }

int Compare(const wchar_t* a, size_t na, const wchar_t* b, size_t nb) {
  const size_t n = na < nb ? na : nb;
  for (size_t i = 0; i < n; ++i) {
    // wchar_t is signed on this platform; compare as code points.
    const uint32_t x = static_cast<uint32_t>(a[i]), y = static_cast<uint32_t>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text sorts first: "ab" before "abc".
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

// Finds needle in hay[from, hayLen) with an equality predicate over code points.
template <class Eq>
size_t Find(const wchar_t* hay, size_t hayLen, const wchar_t* needle, size_t needleLen, size_t from,
            Eq eq) {
  // This test must come first: hayLen - from below is unsigned and would wrap. An empty needle is
  // found at from, even when from is the end of hay.
  if (from > hayLen) return std::wstring::npos;
  if (needleLen == 0) return from;
  if (needleLen > hayLen - from) return std::wstring::npos;
  const size_t last = hayLen - needleLen;
  for (size_t i = from; i <= last; ++i) {
    size_t k = 0;
    while (k < needleLen && eq(hay[i + k], needle[k])) ++k;
    if (k == needleLen) return i;
  }
  return std::wstring::npos;
}

bool Same(wchar_t a, wchar_t b) { return a == b; }
// Folding maps one code point to one, so "ß" does not match "ss".
bool SameFolded(wchar_t a, wchar_t b) { return a == b || tFoldCase(a) == tFoldCase(b); }

}  // namespace

wchar_t tFoldCase(wchar_t c) {
  // Values outside Unicode, negative ones included, come back unchanged and never reach ICU.
  if (c < 0 || c > 0x10FFFF) return c;
  return static_cast<wchar_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
}

std::wstring tFoldCaseStr(const std::wstring& s) {
  std::wstring r(s);
  for (wchar_t& c : r) c = tFoldCase(c);
  return r;
}

int teStrcmp(const wchar_t* a, const wchar_t* b) {
  a = Safe(a);
  b = Safe(b);
  return Compare(a, std::wcslen(a), b, std::wcslen(b));
}

int teStrcmp(const std::wstring& a, const std::wstring& b) {
  return Compare(a.data(), a.size(), b.data(), b.size());
}

const wchar_t* teStrstr(const wchar_t* hay, const wchar_t* needle) {
  if (!hay || !needle) return nullptr;
  const size_t pos = Find(hay, std::wcslen(hay), needle, std::wcslen(needle), 0, Same);
  return pos == std::wstring::npos ? nullptr : hay + pos;
}

size_t teStrstr(const std::wstring& hay, const std::wstring& needle, size_t from) {
  return Find(hay.data(), hay.size(), needle.data(), needle.size(), from, Same);
}

const wchar_t* kwStrIStrU(const wchar_t* hay, const wchar_t* needle) {
  if (!hay || !needle) return nullptr;
  const size_t pos = Find(hay, std::wcslen(hay), needle, std::wcslen(needle), 0, SameFolded);
  return pos == std::wstring::npos ? nullptr : hay + pos;
}

size_t kwStrIStrU(const std::wstring& hay, const std::wstring& needle, size_t from) {
  return Find(hay.data(), hay.size(), needle.data(), needle.size(), from, SameFolded);
}

bool tStrContainsW(const std::wstring& text, const std::wstring& part) {
  return teStrstr(text, part) != std::wstring::npos;
}

// Only the length of find is used; its text is not compared again. For "cat" in "concat" the
// character before is "n", so the result is false.
bool CheckWholeWordOnlyU(const wchar_t* start, const wchar_t* find, const wchar_t* occurrence) {
  if (!start || !find || !occurrence || occurrence < start) return false;
  const size_t len = std::wcslen(find);
  const size_t pos = static_cast<size_t>(occurrence - start);
  if (pos > 0 && tIsWordChar(start[pos - 1])) return false;
  // Stops at a terminator inside the occurrence, so occurrence[len] is read only when it lies
  // within the text or on its terminator.
  for (size_t i = 0; i < len; ++i)
    if (!occurrence[i]) return false;
  return !tIsWordChar(occurrence[len]);
}

bool CheckWholeWordOnlyU(const std::wstring& text, size_t pos, size_t length) {
  // Written as a subtraction so that a huge length cannot overflow pos + length; npos as pos fails
  // the first test.
  if (pos > text.size() || length > text.size() - pos) return false;
  if (pos > 0 && tIsWordChar(text[pos - 1])) return false;
  const size_t end = pos + length;
  return end == text.size() || !tIsWordChar(text[end]);
}
