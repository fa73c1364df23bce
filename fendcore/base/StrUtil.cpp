/*
 * Turns wide and UTF-8 text into numbers, truth values and pieces, and rewrites it for case, URLs,
 * HTML, XML, CSV, menus and the percent markup. Most public functions are thin fronts over a few
 * file-local workers: one reader per number kind, one tokeniser, one replacer, one reference
 * reader. Functions that need character classes or a decimal point pass a single shared locale
 * object to the "_l" calls, so the process locale is left alone. Apart from that object and
 * constant tables no state is kept between calls. Several functions come in pairs that undo each
 * other (CSV guard, URL escape, percent markup), so a change to one side needs the same change to
 * the other.
 */
#include "fendcore/base/StrUtil.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <locale.h>
#include <wctype.h>

#include "fendcore/base/Text.h"
#include "fendcore/base/XMLEscape.h"

namespace {

// A locale fixed to C.UTF-8 for character classes, case mapping and number
// reading, so none of them depends on the process locale. Falls back to the
// plain C locale (ASCII classes only) where C.UTF-8 is missing.
locale_t FixedLocale() {
  // Built once, on the first call, and shared by every later one. It is never freed, so callers
  // must not pass it to freelocale.
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK | LC_NUMERIC_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_CTYPE_MASK | LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

// Clamps to T's range while the value is still a long long, because narrowing first would wrap and
// hide the overflow. With int32_t, 3000000000 gives 2147483647. T must be a type whose limits fit
// in a long long.
template <typename T>
T Saturate(long long v) {
  if (v < static_cast<long long>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v > static_cast<long long>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

// Base 10 is fixed, so a leading 0 does not mean octal: "010" reads as 10. Reading stops at the
// first character that does not belong to the number, and "12px" gives 12.
long long ReadLL(const wchar_t* s) {
  if (!s) return 0;
  errno = 0;
  long long v = wcstoll_l(s, nullptr, 10, FixedLocale());
  return v;  // wcstoll saturates on overflow and gives 0 without digits
}

// The fixed locale makes "." the decimal point: "1.5" gives 1.5, while "1,5" stops at the comma
// and gives 1.
double ReadDouble(const wchar_t* s) {
  if (!s) return 0.0;
  return wcstod_l(s, nullptr, FixedLocale());
}

}  // namespace

// ---------------------------------------------------------------------------
// Numbers and truth
// ---------------------------------------------------------------------------

int tStringToInt(const wchar_t* s) { return Saturate<int32_t>(ReadLL(s)); }
// Reads through c_str(), so an embedded NUL ends the number. The other std::wstring number
// overloads do the same, except tStringToID, which rejects such a text.
int tStringToInt(const std::wstring& s) { return tStringToInt(s.c_str()); }
// Clamped to 32 bits even where long has 64, so a stored number reads the same on every platform.
long tStringToLong(const wchar_t* s) { return Saturate<int32_t>(ReadLL(s)); }
long tStringToLong(const std::wstring& s) { return tStringToLong(s.c_str()); }
int64_t tStringToInt64(const wchar_t* s) { return ReadLL(s); }
int64_t tStringToInt64(const std::wstring& s) { return tStringToInt64(s.c_str()); }
// Strict, unlike the readers above: one character that is not a digit makes the whole text 0.
// Leading zeros are accepted, so "007" gives 7.
uint32_t tStringToID(const wchar_t* s) {
  if (!s || !*s) return 0;
  uint64_t v = 0;
  for (; *s; ++s) {
    if (*s < L'0' || *s > L'9') return 0;
    v = v * 10 + static_cast<uint64_t>(*s - L'0');
    // Testing after each digit keeps v at or below 4294967295 before the next multiplication, so
    // the 64-bit value cannot overflow however long the text is. "4294967296" passes the limit at
    // its last digit and gives 0.
    if (v > std::numeric_limits<uint32_t>::max()) return 0;
  }
  return static_cast<uint32_t>(v);
}
uint32_t tStringToID(const std::wstring& s) {
  // An embedded NUL is not part of a number.
  if (s.find(L'\0') != std::wstring::npos) return 0;
  return tStringToID(s.c_str());
}
float tStringToFloat(const wchar_t* s) { return static_cast<float>(ReadDouble(s)); }
float tStringToFloat(const std::wstring& s) { return tStringToFloat(s.c_str()); }
double tStringToDouble(const wchar_t* s) { return ReadDouble(s); }
double tStringToDouble(const std::wstring& s) { return tStringToDouble(s.c_str()); }

namespace {
// Only s is folded to lower case, so word must be given in lower case. A shorter s fails at its
// terminating zero, before anything past it is read.
bool EqualsNoCaseAscii(const wchar_t* s, const char* word) {
  for (; *word; ++s, ++word) {
    wchar_t c = *s;
    if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
    if (c != static_cast<wchar_t>(*word)) return false;
  }
  // The word has matched by now; s must end here too, or "yess" would pass as "yes".
  return *s == 0;
}
}  // namespace

bool tStrIsTrueHelper(const wchar_t* s) {
  if (!s) return false;
  // One-character texts are decided here alone. s[1] is read only when s[0] is not the terminator,
  // so an empty text goes on to the word tests and fails them.
  if (s[0] && !s[1]) return s[0] == L'1' || s[0] == L'y' || s[0] == L't' || s[0] == L'T';
  return EqualsNoCaseAscii(s, "on") || EqualsNoCaseAscii(s, "yes") || EqualsNoCaseAscii(s, "true");
}

bool tStrIsTrueHelper(const std::wstring& s) {
  // An embedded NUL makes the text something other than a truth word.
  if (s.find(L'\0') != std::wstring::npos) return false;
  return tStrIsTrueHelper(s.c_str());
}

bool tStrIsTrueHelper(const char* s) {
  // Null is answered here so that it never reaches the conversion.
  if (!s) return false;
  return tStrIsTrueHelper(tFromUTF8(s));
}

// ---------------------------------------------------------------------------
// Tokenising
// ---------------------------------------------------------------------------

namespace {

// Cuts text in one pass from left to right, one field per turn of the outer loop. With "," and the
// quote '"', the text "a,""b"c,d gives the two fields a,"bc and d. When quoted is given it stays
// parallel to out: one flag per field, here true and false.
template <typename S>
size_t Tokenise(const S& text, std::vector<S>& out, const std::vector<S>& seps,
                typename S::value_type quote, std::vector<bool>* quoted = nullptr) {
  // out is emptied before text is read, so text must not be an element of out.
  out.clear();
  if (quoted) quoted->clear();
  if (text.empty()) return 0;
  const size_t n = text.size();
  // Length of the separator that starts at i, or 0.
  auto sepAt = [&](size_t i) -> size_t {
    size_t best = 0;
    for (const S& sep : seps) {
      // The longest match wins whatever the order of seps, so CR LF is one cut and not a CR cut
      // followed by an LF cut. Empty separators are passed over, so a match always moves i
      // forward.
      if (!sep.empty() && sep.size() > best && text.compare(i, sep.size(), sep) == 0) best = sep.size();
    }
    return best;
  };
  size_t i = 0;
  while (true) {
    S field;
    // Tested only at the start of a field, which is why a quote further in is an ordinary
    // character. A quote of 0 turns quoting off, even for a text that contains NULs.
    const bool inQuotes = quote && i < n && text[i] == quote;
    if (quoted) quoted->push_back(inQuotes);
    if (inQuotes) {
      ++i;
      while (i < n) {
        if (text[i] == quote) {
          // A doubled quote has to be recognised before the closing one, since both begin with the
          // same character.
          if (i + 1 < n && text[i + 1] == quote) {
            field.push_back(quote);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        // Separators are not looked for here. If the closing quote is missing, the field runs to
        // the end of the text.
        field.push_back(text[i++]);
      }
    }
    // Runs for quoted fields as well, so text between the closing quote and the next separator is
    // added to the same field.
    size_t sl = 0;
    while (i < n && (sl = sepAt(i)) == 0) field.push_back(text[i++]);
    out.push_back(std::move(field));
    if (i >= n) break;
    i += sl;
    // Without this step "a," would give one field instead of "a" and "", because the loop has no
    // text left to start another field on.
    if (i >= n) {  // text ends with a separator: one last, empty field
      out.push_back(S());
      if (quoted) quoted->push_back(false);
      break;
    }
  }
  return out.size();
}

}  // namespace

size_t tStrTok(const std::wstring& text, std::vector<std::wstring>& out, const std::wstring& sep, wchar_t quote) {
  return Tokenise(text, out, std::vector<std::wstring>{sep}, quote);
}

size_t tStrTok(const std::string& text, std::vector<std::string>& out, const std::string& sep, char quote) {
  return Tokenise(text, out, std::vector<std::string>{sep}, quote);
}

size_t tStrTok(const std::wstring& text, std::vector<std::wstring>& out, const std::wstring& sep, wchar_t quote,
               std::vector<bool>& quoted) {
  return Tokenise(text, out, std::vector<std::wstring>{sep}, quote, &quoted);
}

size_t tStrTokW(const std::wstring& text, std::vector<std::wstring>& out, const std::wstring& sep, wchar_t quote) {
  // CR LF is listed beside CR and LF so that the longest match takes it as a single break:
  // "a\r\nb%nc" gives a, b and c with no empty field between.
  if (sep == L"%n") return Tokenise(text, out, std::vector<std::wstring>{L"%n", L"\r\n", L"\n", L"\r"}, quote);
  return Tokenise(text, out, std::vector<std::wstring>{sep}, quote);
}

std::vector<std::wstring> tcStrTok::StrTokFast(const std::wstring& text, const std::wstring& sep) {
  std::vector<std::wstring> out;
  // An empty separator has to be handled apart: it would be found at start itself and the loop
  // below would never advance.
  if (sep.empty()) {
    if (!text.empty()) out.push_back(text);
    return out;
  }
  size_t start = 0;
  // When no separator is left, pos becomes the text's size and start moves past it, which ends the
  // loop after the last piece. "a,,b" gives a and b, because the empty piece has pos equal to
  // start.
  while (start <= text.size()) {
    size_t pos = text.find(sep, start);
    if (pos == std::wstring::npos) pos = text.size();
    if (pos > start) out.push_back(text.substr(start, pos - start));
    start = pos + sep.size();
  }
  return out;
}

std::vector<std::wstring> tcStrTok::StrTokFast(const std::wstring& text, wchar_t sep) {
  return StrTokFast(text, std::wstring(1, sep));
}

wxArrayString tcStrTok::StrTokFastWX(const wxString& text, const wxString& sep) {
  wxArrayString out;
  for (const auto& piece : StrTokFast(text.ToStdWstring(), sep.ToStdWstring())) out.Add(wxString(piece));
  return out;
}

std::vector<std::wstring> tSmartSplit(const std::wstring& text, const std::vector<std::wstring>& separators,
                                      bool trim, bool dropEmpty) {
  std::vector<std::wstring> pieces;
  // Quoting is off, so quote characters are plain data here. An empty text gives no pieces even
  // when dropEmpty is false.
  Tokenise(text, pieces, separators, L'\0');
  std::vector<std::wstring> out;
  for (auto& p : pieces) {
    // Trimming comes before the empty test, so with both flags set a piece made only of blanks is
    // dropped too.
    if (trim) tStrTrim(p);
    if (dropEmpty && p.empty()) continue;
    out.push_back(std::move(p));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Small edits and tests
// ---------------------------------------------------------------------------

std::wstring tStrLeft(const std::wstring& s, size_t n) { return s.substr(0, std::min(n, s.size())); }

std::wstring tSubstr(const std::wstring& s, size_t start, size_t len) {
  // The test is needed because substr throws when start lies beyond the end. A len reaching past
  // the end is simply cut short.
  return start >= s.size() ? std::wstring() : s.substr(start, len);
}

size_t tStrlen(const wchar_t* s) { return s ? std::wcslen(s) : 0; }

namespace {
// One pass into a new text: replacing in place moved the rest of the text
// at every occurrence (a mebibyte of them took minutes).
template <typename S>
size_t ReplaceAll(S& text, const S& find, const S& repl, bool all) {
  if (find.empty()) return 0;
  size_t pos = text.find(find);
  if (pos == S::npos) return 0;
  S out;
  size_t count = 0, from = 0;
  while (pos != S::npos) {
    out.append(text, from, pos - from);
    out += repl;
    from = pos + find.size();
    ++count;
    if (!all) break;
    pos = text.find(find, from);
  }
  out.append(text, from, S::npos);
  // text changes only here, after the last read of find and repl, so either of them may be the
  // same object as text. When nothing matches, the early returns leave text untouched.
  text.swap(out);
  return count;
}
}  // namespace

size_t tStrReplace(std::wstring& text, const std::wstring& find, const std::wstring& repl, bool all) {
  return ReplaceAll(text, find, repl, all);
}
size_t tStrReplaceW(std::wstring& text, const std::wstring& find, const std::wstring& repl, bool all) {
  return ReplaceAll(text, find, repl, all);
}
size_t tStrReplace8(std::string& text, const std::string& find, const std::string& repl, bool all) {
  return ReplaceAll(text, find, repl, all);
}

namespace {
template <typename C>
bool StartsWithC(const C* text, const C* prefix) {
  if (!text || !prefix) return false;
  if (!*prefix) return !*text;
  // A text shorter than the prefix fails at its terminating zero, so neither pointer runs past its
  // end.
  for (; *prefix; ++text, ++prefix) {
    if (*text != *prefix) return false;
  }
  return true;
}
}  // namespace

bool tStrStartsWithC(const wchar_t* text, const wchar_t* prefix) { return StartsWithC(text, prefix); }
bool tStrStartsWithC(const char* text, const char* prefix) { return StartsWithC(text, prefix); }

bool tStrStartsWithW(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool tStrEndsWith(const std::wstring& text, const std::wstring& suffix) {
  // The size test must come first: with a longer suffix the unsigned subtraction would wrap and
  // compare would throw.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::wstring tStrBeforeFirst(const std::wstring& text, wchar_t sep) {
  size_t pos = text.find(sep);
  return pos == std::wstring::npos ? text : text.substr(0, pos);
}

std::wstring tStrAfterFirst(const std::wstring& text, wchar_t sep) {
  size_t pos = text.find(sep);
  return pos == std::wstring::npos ? std::wstring() : text.substr(pos + 1);
}

bool tIsWhiteSpace(wchar_t c) {
  // This is a fixed list and does not follow the locale's idea of a space; U+0085 and U+202F, for
  // instance, count as ordinary characters.
  return c == L' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x3000;
}

std::wstring& tStrTrimL(std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && tIsWhiteSpace(text[i])) ++i;
  text.erase(0, i);
  return text;
}

std::wstring& tStrTrimR(std::wstring& text) {
  size_t n = text.size();
  while (n > 0 && tIsWhiteSpace(text[n - 1])) --n;
  text.resize(n);
  return text;
}

// The right end goes first, so the erase at the front has fewer characters to move. The result is
// the same in either order.
std::wstring& tStrTrim(std::wstring& text) { return tStrTrimL(tStrTrimR(text)); }

std::wstring& tStrTrimCharsR(std::wstring& text, const wchar_t* chars) {
  if (!chars || !*chars) return text;
  // wcschr also finds the terminator of chars when asked for 0, so the loop tests the character
  // for zero first; otherwise trailing NULs in text would be removed as well.
  size_t n = text.size();
  while (n > 0 && text[n - 1] && std::wcschr(chars, text[n - 1])) --n;
  text.resize(n);
  return text;
}

// ---------------------------------------------------------------------------
// Case and character classes
// ---------------------------------------------------------------------------

wchar_t tToLowerChar(wchar_t c) {
  // ASCII is mapped by the fixed distance of 32 between the cases, without a locale call. The
  // shared locale decides only from U+0080 up.
  if (c < 0x80) return (c >= L'A' && c <= L'Z') ? c + 32 : c;
  return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), FixedLocale()));
}

wchar_t tToUpperChar(wchar_t c) {
  if (c < 0x80) return (c >= L'a' && c <= L'z') ? c - 32 : c;
  return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), FixedLocale()));
}

// Maps one character to one character, so the length and all indexes stay valid for the result.
std::wstring tMakeLower(const std::wstring& s) {
  std::wstring out(s);
  for (auto& c : out) c = tToLowerChar(c);
  return out;
}

std::wstring tMakeUpper(const std::wstring& s) {
  std::wstring out(s);
  for (auto& c : out) c = tToUpperChar(c);
  return out;
}

wxString tMakeLower(const wxString& s) { return wxString(tMakeLower(s.ToStdWstring())); }
wxString tMakeUpper(const wxString& s) { return wxString(tMakeUpper(s.ToStdWstring())); }
std::wstring tMakeLower(const wchar_t* s) { return s ? tMakeLower(std::wstring(s)) : std::wstring(); }
std::wstring tMakeUpper(const wchar_t* s) { return s ? tMakeUpper(std::wstring(s)) : std::wstring(); }
std::wstring tStrToLower(const std::wstring& s) { return tMakeLower(s); }
std::wstring tStrToUpper(const std::wstring& s) { return tMakeUpper(s); }

bool tIsNonLetter(wchar_t c) {
  if (c < 0x80) return !((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'));
  return !iswalpha_l(static_cast<wint_t>(c), FixedLocale());
}

bool tIsSurrogateHi(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

namespace {
// The common test for the UTF-32 functions and for numeric references. Refusing 0 keeps references
// such as "&#0;" from putting a NUL into the text.
bool ValidCodePoint(uint32_t c) { return c != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }
}  // namespace

std::wstring tUTF32ToStr(uint32_t c) {
  return ValidCodePoint(c) ? std::wstring(1, static_cast<wchar_t>(c)) : std::wstring();
}

std::wstring tUTF32ToStr(const uint32_t* p) {
  std::wstring out;
  if (!p) return out;
  for (; *p; ++p) {
    if (ValidCodePoint(*p)) out.push_back(static_cast<wchar_t>(*p));
  }
  return out;
}

std::wstring tUTF32CharToString(uint32_t c) { return tUTF32ToStr(c); }

uint32_t tSurrogatePairToChar(wchar_t hi, wchar_t lo) {
  if (!tIsSurrogateHi(hi) || lo < 0xDC00 || lo > 0xDFFF) return 0xFFFD;
  // Each half carries ten bits, counted from U+10000. For D83D and DE00: 0x3D shifted by ten is
  // 0xF400, plus 0x10000 is 0x1F400, plus 0x200 is U+1F600.
  return 0x10000 + ((static_cast<uint32_t>(hi) - 0xD800) << 10) + (static_cast<uint32_t>(lo) - 0xDC00);
}

// Does not report how many characters it used, so a caller walking the text must step over the low
// half of a joined pair itself. A lone surrogate is returned as it stands.
uint32_t tUTF16StringCharToUTF32(const std::wstring& s, size_t i) {
  if (i >= s.size()) return 0;
  if (tIsSurrogateHi(s[i]) && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
    return tSurrogatePairToChar(s[i], s[i + 1]);
  }
  return static_cast<uint32_t>(s[i]);
}

// ---------------------------------------------------------------------------
// Escaping
// ---------------------------------------------------------------------------

std::string tURLEscape(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size() * 3);
  // The bytes must be unsigned: a signed char from 0x80 up would be negative and index outside
  // kHex. The two bytes of "é" become "%C3%A9". Text that is already encoded is encoded again,
  // "%20" giving "%2520".
  for (unsigned char c : utf8) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::wstring tURLEscape(const std::wstring& text) { return tFromUTF8(tURLEscape(tToUTF8(text))); }

namespace {
// Gives -1 for anything that is not a hex digit; callers test for a negative result before using
// the value.
int HexVal(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool tURLDecode(const std::string& in, std::string& out) {
  // Decoding goes into a separate text that is swapped in only on success. This keeps out
  // unchanged on failure and also lets in and out be the same object.
  std::string r;
  r.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      // A missing digit at the end of the text counts like a wrong one, so "a%2" fails.
      int hi = i + 1 < in.size() ? HexVal(static_cast<unsigned char>(in[i + 1])) : -1;
      int lo = i + 2 < in.size() ? HexVal(static_cast<unsigned char>(in[i + 2])) : -1;
      if (hi < 0 || lo < 0) return false;
      r.push_back(static_cast<char>(hi * 16 + lo));
      // Skips the two digits; the loop's own step passes the "%".
      i += 2;
    } else if (c == '+') {
      r.push_back(' ');
    } else {
      r.push_back(c);
    }
  }
  out.swap(r);
  return true;
}

// HTML: the markup characters and both quotes ("'" as "&#39;", which HTML 4
// has no entity for); an HTML page is not an XML file, so nothing is left out.
std::wstring tEscapeHTMLChars(const std::wstring& s) {
  std::wstring out;
  out.reserve(s.size());
  // Works character by character in one pass, so the "&" of an inserted entity is not escaped
  // again. An entity already in the input is treated as plain text: "&lt;" becomes "&amp;lt;".
  for (wchar_t c : s) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      case L'\'': out += L"&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::wstring tEscapeXMLCharacters(const std::wstring& s) {
  return tXMLEscaped(s, teXMLPlace::Anywhere, teXMLUnfit::Drop);
}

std::wstring tEscapeXMLText(const std::wstring& s, bool attribute) {
  return tXMLEscaped(s, attribute ? teXMLPlace::Attribute : teXMLPlace::Text, teXMLUnfit::Drop);
}

namespace {
// True when the cell, after any leading "'", starts like a formula.
bool StartsLikeFormula(const std::wstring& cell, size_t from) {
  // A cell with nothing but "'" after from, or nothing at all, gives npos and is no formula.
  size_t i = cell.find_first_not_of(L'\'', from);
  return i != std::wstring::npos && (cell[i] == L'=' || cell[i] == L'+' || cell[i] == L'-' || cell[i] == L'@');
}
}  // namespace

// Cells that already begin with "'" before a formula sign must be guarded as well: "'=1" becomes
// "''=1" and comes back as "'=1". If it were written unchanged, tCSVUnguardFormula would take away
// a "'" that belongs to the data.
std::wstring tCSVGuardFormula(const std::wstring& cell) {
  return StartsLikeFormula(cell, 0) ? L"'" + cell : cell;
}

std::wstring tCSVUnguardFormula(const std::wstring& cell) {
  // Takes off one "'" only, and only when a formula sign follows the leading ones, so "'abc" keeps
  // its own.
  return !cell.empty() && cell[0] == L'\'' && StartsLikeFormula(cell, 1) ? cell.substr(1) : cell;
}

std::wstring tEscapeCharsWith(const std::wstring& s, const wchar_t* chars, wchar_t prefix) {
  const std::wstring set = chars ? chars : L"";
  std::wstring out;
  out.reserve(s.size() + 8);
  for (wchar_t c : s) {
    // prefix itself is escaped only if it is listed in chars. Where the result must be readable
    // back without doubt, chars has to include it.
    if (set.find(c) != std::wstring::npos) out.push_back(prefix ? prefix : c);
    out.push_back(c);
  }
  return out;
}

std::wstring tEscapeCSVString(const std::wstring& s, wchar_t sep) {
  // Blanks at either end are quoted too: readers trim unquoted fields.
  const bool edgeBlank = !s.empty() && (s.front() == L' ' || s.front() == L'\t' || s.back() == L' ' || s.back() == L'\t');
  // A field that needs no quotes is returned as it is, the empty one included. Otherwise a"b
  // becomes "a""b", the form the tokeniser reads with '"' as its quote. A formula guard has to be
  // applied before this call, since after it the cell may begin with '"' and not look like a
  // formula.
  if (!edgeBlank && s.find_first_of(std::wstring{sep, L'"', L'\r', L'\n'}) == std::wstring::npos) return s;
  std::wstring out = L"\"";
  for (wchar_t c : s) {
    if (c == L'"') out.push_back(L'"');
    out.push_back(c);
  }
  out.push_back(L'"');
  return out;
}

// ---------------------------------------------------------------------------
// Entities and markup
// ---------------------------------------------------------------------------

namespace {

// Reads the reference that starts with "&" at text[i]. On success sets value
// and the reference's length.
bool ReadReference(const std::wstring& text, size_t i, const tcEntityMap& entities, std::wstring& value,
                   size_t& len) {
  size_t semi = text.find(L';', i + 1);
  // Names and numbers are short; don't scan far for a ";".
  if (semi == std::wstring::npos || semi - i > 64 || semi == i + 1) return false;
  std::wstring body = text.substr(i + 1, semi - i - 1);
  // Set before the reference is known to be good, so len and value mean something only when the
  // result is true.
  len = semi - i + 1;
  if (body[0] == L'#') {
    bool hex = body.size() > 1 && (body[1] == L'x' || body[1] == L'X');
    size_t start = hex ? 2 : 1;
    // Refuses "&#;" and "&#x;", which have no digits and would otherwise read as number 0.
    if (start >= body.size()) return false;
    uint64_t v = 0;
    for (size_t k = start; k < body.size(); ++k) {
      int d = body[k] < 0x80 ? HexVal(static_cast<int>(body[k])) : -1;
      if (d < 0 || (!hex && d > 9)) return false;
      v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
      // Checked at each digit, so v stays small and cannot wrap round to a valid code point,
      // however many digits follow.
      if (v > 0x10FFFF) return false;
    }
    if (!ValidCodePoint(static_cast<uint32_t>(v))) return false;
    value.assign(1, static_cast<wchar_t>(v));
    return true;
  }
  static const tcEntityMap kPredefined = {
      {L"amp", L"&"}, {L"lt", L"<"}, {L"gt", L">"}, {L"quot", L"\""}, {L"apos", L"'"}};
  // The caller's map is asked before the predefined names, so an entry for "amp" there takes
  // precedence. An entry with an empty text is a valid match and removes the reference.
  auto it = entities.find(body);
  if (it != entities.end()) {
    value = it->second;
    return true;
  }
  it = kPredefined.find(body);
  if (it != kPredefined.end()) {
    value = it->second;
    return true;
  }
  return false;
}

}  // namespace

std::wstring tExpandEntities(const std::wstring& text, const tcEntityMap& entities, size_t maxChars,
                             bool* truncated) {
  if (truncated) *truncated = false;
  std::wstring out;
  out.reserve(std::min(text.size(), maxChars));
  size_t i = 0;
  while (i < text.size()) {
    size_t amp = text.find(L'&', i);
    if (amp == std::wstring::npos) amp = text.size();
    out.append(text, i, amp - i);
    i = amp;
    if (i >= text.size()) break;
    std::wstring value;
    size_t len = 0;
    if (!ReadReference(text, i, entities, value, len)) {
      // Only the "&" is passed over, so a good reference soon after it is still found: "&x &amp;"
      // with x unknown gives "&x &".
      out.push_back(L'&');
      ++i;
      continue;
    }
    // Counts the rest of the text as if copied unexpanded, so there is always room to finish that
    // way. With a limit of 5, "&a;xx" and a four-character replacement would need 0 + 4 + 2 = 6
    // and stays as it is. The result is thus never longer than the larger of maxChars and the
    // input.
    if (out.size() + value.size() + (text.size() - i - len) > maxChars) {
      // Over budget: copy the rest as it stands.
      if (truncated) *truncated = true;
      out.append(text, i, std::wstring::npos);
      break;
    }
    // The value goes straight to out and is not searched again: "&amp;lt;" gives "&lt;", and
    // entities that name each other cannot grow without end.
    out += value;
    i += len;
  }
  return out;
}

std::wstring tStripMarkup(const std::wstring& s) {
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    wchar_t c = s[i];
    if (c == L'<') {
      // A tag runs to the next ">" whatever stands between, quotes included. A "<" with no ">"
      // after it is kept as text.
      size_t end = s.find(L'>', i + 1);
      if (end != std::wstring::npos) {
        i = end;
        continue;
      }
    } else if (c == L'%' && i + 1 < s.size()) {
      wchar_t n = s[i + 1];
      // Both signs are consumed together, so "%%b" gives "%b" and its b is not taken for a style
      // code.
      if (n == L'%') { out.push_back(L'%'); ++i; continue; }
      if (n == L'n') { out.push_back(L' '); ++i; continue; }
      // The test of n is needed because wcschr would match a NUL with the end of the list. The
      // same letters appear in tPercentMarkupToText and IsMarkupCode, and a new style code has to
      // be added in all three.
      if (n && std::wcschr(L"bBiIurlk", n)) { ++i; continue; }
    }
    out.push_back(c);
  }
  return out;
}

std::wstring tTextToPercentMarkup(const std::wstring& plain) {
  std::wstring out;
  out.reserve(plain.size() + 8);
  for (size_t i = 0; i < plain.size(); ++i) {
    const wchar_t c = plain[i];
    if (c == L'%') {
      out += L"%%";
    } else if (c == L'\r' || c == L'\n') {
      // Skips the LF of a CR LF pair, which would otherwise give a second "%n".
      if (c == L'\r' && i + 1 < plain.size() && plain[i + 1] == L'\n') ++i;
      out += L"%n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Differs from tStripMarkup in keeping "<...>" and in giving a line feed for "%n". After
// tTextToPercentMarkup it returns the original text, with each kind of line break turned into a
// line feed.
std::wstring tPercentMarkupToText(const std::wstring& markup) {
  std::wstring out;
  out.reserve(markup.size());
  for (size_t i = 0; i < markup.size(); ++i) {
    const wchar_t c = markup[i];
    if (c == L'%' && i + 1 < markup.size()) {
      const wchar_t n = markup[i + 1];
      if (n == L'%') {
        out.push_back(L'%');
        ++i;
        continue;
      }
      if (n == L'n') {
        out.push_back(L'\n');
        ++i;
        continue;
      }
      if (n && std::wcschr(L"bBiIurlk", n)) {
        ++i;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

namespace {
// The characters a "%" makes a code of ("%%" among them).
bool IsMarkupCode(wchar_t c) { return c && std::wcschr(L"%nbBiIurlk", c) != nullptr; }
}  // namespace

std::wstring tPercentMarkupForFile(const std::wstring& markup) {
  if (markup.find(L'%') == std::wstring::npos) return markup;
  std::wstring out;
  out.reserve(markup.size());
  for (size_t i = 0; i < markup.size(); ++i) {
    const wchar_t c = markup[i];
    if (c == L'%' && i + 1 < markup.size() && markup[i + 1] == L'%') {
      // One sign where the next character cannot join it to a code.
      const bool code = i + 2 < markup.size() && IsMarkupCode(markup[i + 2]);
      // The next character decides: "50%%" shrinks to "50%", but "%%n" stays, since "%n" would be
      // read as a line break. In "%%%%" the first pair is followed by "%" and stays while the last
      // one shrinks; the resulting "%%%" is read back as "%%%%".
      out += code ? L"%%" : L"%";
      ++i;
      continue;
    }
    if (c == L'%' && i + 1 < markup.size() && IsMarkupCode(markup[i + 1])) {
      out.push_back(c);
      out.push_back(markup[++i]);
      continue;
    }
    out.push_back(c);
  }
  return out;
}

// A single "%" that begins no code is doubled, so model text holding "%s" comes back from a file
// as "%%s"; tPercentMarkupToText turns both into "%s".
std::wstring tPercentMarkupFromFile(const std::wstring& text) {
  if (text.find(L'%') == std::wstring::npos) return text;
  std::wstring out;
  out.reserve(text.size() + 4);
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c != L'%') {
      out.push_back(c);
    } else if (i + 1 < text.size() && IsMarkupCode(text[i + 1])) {
      out.push_back(c);
      // Takes the second character along with the first. If the second "%" of a pair were looked
      // at again, it could be joined to the character after it and read as a different code.
      out.push_back(text[++i]);
    } else {
      out += L"%%";
    }
  }
  return out;
}

std::wstring tStripMenuCodes(const std::wstring& s) {
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    wchar_t c = s[i];
    // Everything from the first tab on is the shortcut: "&Save\tCtrl+S" gives "Save".
    if (c == L'\t') break;
    if (c == L'&') {
      // A doubled mark gives one "&" and is consumed as a pair; a single one, even at the end of
      // the label, is dropped.
      if (i + 1 < s.size() && s[i + 1] == L'&') {
        out.push_back(L'&');
        ++i;
      }
      continue;
    }
    out.push_back(c);
  }
  return out;
}
