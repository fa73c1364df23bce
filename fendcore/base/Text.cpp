/*
 * Converts text between wide strings, one code point per element, and UTF-8. Encoding goes through
 * AppendUTF8 and decoding through tFromUTF8Append, with the other functions wrapping these two.
 * Input that cannot be represented becomes U+FFFD instead of stopping the conversion; only
 * tAppendScalarsAsUTF8 refuses it. Both directions handle runs of ASCII separately, without the
 * multi-byte work.
 */
#include "fendcore/base/Text.h"

#include <cstdint>
#include <cstring>

namespace {

// Surrogates and values past U+10FFFF are replaced first, so the branches below see only encodable
// values. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUTF8(std::string& out, char32_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
  if (c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string tToUTF8(const std::wstring& s) {
  std::string out;
  out.reserve(s.size());
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    // A run of ASCII is copied in one go.
    if (static_cast<uint32_t>(s[i]) < 0x80) {
      size_t j = i + 1;
      while (j < n && static_cast<uint32_t>(s[j]) < 0x80) ++j;
      const size_t at = out.size();
      out.resize(at + (j - i));
      char* d = &out[at];
      for (size_t k = i; k < j; ++k) *d++ = static_cast<char>(s[k]);
      // The loop's ++i then lands on j, the first character after the run.
      i = j - 1;
      continue;
    }
    char32_t c = static_cast<char32_t>(s[i]);
    // Join a surrogate pair should one have slipped in from UTF-16 data.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size()) {
      char32_t lo = static_cast<char32_t>(s[i + 1]);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half without its partner is
        // not joined and ends as U+FFFD in AppendUTF8.
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    AppendUTF8(out, c);
  }
  return out;
}

bool tAppendScalarsAsUTF8(std::string& out, const wchar_t* s, size_t n) {
  // Everything is checked before anything is written, so a false return leaves out as it was. The
  // unsigned cast makes a negative wchar_t fail the upper limit.
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = static_cast<uint32_t>(s[i]);
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
  }
  out.reserve(out.size() + n);
  for (size_t i = 0; i < n; ++i) {
    const char32_t c = static_cast<char32_t>(s[i]);
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
    else
      AppendUTF8(out, c);
  }
  return true;
}

std::string tToUTF8(const wchar_t* s) { return s ? tToUTF8(std::wstring(s)) : std::string(); }

// Appends to what out already holds. The length is explicit, so zero bytes inside the text are
// converted too.
void tFromUTF8Append(std::wstring& out, const char* s, size_t len) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  size_t i = 0;
  while (i < len) {
    // A run of ASCII is widened in one go.
    if (p[i] < 0x80) {
      size_t j = i + 1;
      while (j < len && p[j] < 0x80) ++j;
      const size_t at = out.size();
      out.resize(at + (j - i));
      wchar_t* d = &out[at];
      for (size_t k = i; k < j; ++k) *d++ = static_cast<wchar_t>(p[k]);
      i = j;
      continue;
    }
    unsigned char b = p[i];
    char32_t c;
    int extra;
    if (b < 0x80) { c = b; extra = 0; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
    else { out.push_back(L'\xFFFD'); ++i; continue; }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= len || (p[i + k] & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    // Only the lead byte is skipped, so the byte that broke the sequence is read afresh: E2 41
    // gives U+FFFD and then "A".
    if (!ok) { out.push_back(L'\xFFFD'); ++i; continue; }
    // Reject overlong forms, surrogates and values past the Unicode range.
    static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the two-byte minimum 0x80, and the whole sequence becomes a single
    // U+FFFD.
    if (c < kMin[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    out.push_back(static_cast<wchar_t>(c));
    i += extra + 1;
  }
}

std::wstring tFromUTF8(const std::string& s) {
  std::wstring out;
  out.reserve(s.size());
  tFromUTF8Append(out, s.data(), s.size());
  return out;
}

std::wstring tFromUTF8(const char* s) {
  std::wstring out;
  // A null pointer gives an empty string.
  if (s) tFromUTF8Append(out, s, std::strlen(s));
  return out;
}

std::wstring kwFromUTF8(const std::string& s) { return tFromUTF8(s); }
std::wstring kwFromUTF8(const char* s) { return tFromUTF8(s); }
