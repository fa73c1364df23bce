#include "fendcore/base/CharText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstdlib>

#include <wx/datetime.h>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"

namespace {

bool Valid(uint32_t c) { return c <= 0x10FFFF; }

icu::UnicodeString ToICU(const std::wstring& s) {
  icu::UnicodeString u;
  for (wchar_t c : s)
    if (Valid(static_cast<uint32_t>(c))) u.append(static_cast<UChar32>(c));
  return u;
}

std::wstring FromICU(const icu::UnicodeString& u) {
  std::wstring out;
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) out += static_cast<wchar_t>(u.char32At(i));
  return out;
}

}  // namespace

bool tIsBracket(uint32_t c) {
  if (!Valid(c)) return false;
  if (c == '<' || c == '>') return true;
  const int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_START_PUNCTUATION || t == U_END_PUNCTUATION;
}

bool tIsPunctuation(uint32_t c) { return Valid(c) && u_ispunct(static_cast<UChar32>(c)); }
bool tIsWhitespace(uint32_t c) { return Valid(c) && u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool tIsSurrogateLo(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool tIsSurrogatePair(const wchar_t* s) {
  return s && tIsSurrogateHi(s[0]) && tIsSurrogateLo(static_cast<uint32_t>(s[1]));
}

uint32_t tToLower(uint32_t c) { return Valid(c) ? static_cast<uint32_t>(u_tolower(static_cast<UChar32>(c))) : c; }
uint32_t tToUpper(uint32_t c) { return Valid(c) ? static_cast<uint32_t>(u_toupper(static_cast<UChar32>(c))) : c; }

uint32_t tStripDiacritic(uint32_t c) {
  if (!Valid(c)) return c;
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(err);
  icu::UnicodeString d;
  if (U_FAILURE(err) || !nfd->getDecomposition(static_cast<UChar32>(c), d) || d.isEmpty()) return c;
  for (int32_t i = d.moveIndex32(0, 1); i < d.length(); i = d.moveIndex32(i, 1))
    if (u_charType(d.char32At(i)) != U_NON_SPACING_MARK) return c;
  return static_cast<uint32_t>(d.char32At(0));
}

std::wstring tStripDiacritics(const std::wstring& s) {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(err);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
  if (U_FAILURE(err)) return s;
  icu::UnicodeString d = nfd->normalize(ToICU(s), err);
  if (U_FAILURE(err)) return s;
  icu::UnicodeString kept;
  for (int32_t i = 0; i < d.length(); i = d.moveIndex32(i, 1))
    if (u_charType(d.char32At(i)) != U_NON_SPACING_MARK) kept.append(d.char32At(i));
  icu::UnicodeString out = nfc->normalize(kept, err);
  return U_FAILURE(err) ? s : FromICU(out);
}

void tStripDiacriticsInPlace(std::wstring& s) { s = tStripDiacritics(s); }

std::wstring tDateTimeToStr(const wxDateTime& t) {
  if (!t.IsValid()) return std::wstring();
  return t.Format(L"%Y-%m-%d %H:%M:%S").ToStdWstring();
}

wxDateTime tStrToDateTime(const std::wstring& s) {
  wxDateTime t;
  wxString::const_iterator end;
  const wxString text(s);
  for (const wchar_t* fmt : {L"%Y-%m-%d %H:%M:%S", L"%Y-%m-%dT%H:%M:%S", L"%Y-%m-%d"}) {
    t = wxDateTime();
    if (t.ParseFormat(text, fmt, &end) && end == text.end()) return t;
  }
  return wxDateTime();
}

std::wstring tUnEscapeCSVString(const std::wstring& s) {
  if (s.size() < 2 || s.front() != L'"' || s.back() != L'"') return s;
  std::wstring out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    out += s[i];
    if (s[i] == L'"' && i + 2 < s.size() && s[i + 1] == L'"') ++i;
  }
  return out;
}

void tCondenseNumberList(const std::vector<uint32_t>& numbers, std::vector<std::vector<uint32_t>>& out) {
  out.clear();
  for (uint32_t n : numbers) {
    if (out.empty() || out.back().back() == UINT32_MAX || out.back().back() + 1 != n) out.emplace_back();
    out.back().push_back(n);
  }
}

namespace {
template <class T>
std::wstring ShortestText(T v, int maxDigits) {
  char buf[64];
  for (int digits = 1; digits <= maxDigits; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    if (static_cast<T>(std::strtod(buf, nullptr)) == v) break;
  }
  return tFromUTF8(buf);
}
}  // namespace

std::wstring tFloatToString(float v) { return ShortestText(v, 9); }
std::wstring tDoubleToString(double v) { return ShortestText(v, 17); }

std::string tEscapeHTMLChars8(const std::string& s) { return tToUTF8(tEscapeHTMLChars(tFromUTF8(s))); }

std::string tGetURLFromFilename(const std::wstring& path) {
  std::string out = "file://";
  const std::string bytes = tToUTF8(path);
  size_t start = 0;
  for (;;) {
    const size_t slash = bytes.find('/', start);
    out += tURLEscape(bytes.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}
