// printf-style formatting and encoding conversion.
#include <wx/stream.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"

wxFontEncoding kwGetEncoding(int encoding) {
  switch (encoding) {
    case kwENCODING_LATIN1: return wxFONTENCODING_ISO8859_1;
    case kwENCODING_UTF16LE: return wxFONTENCODING_UTF16LE;
    case kwENCODING_UTF16BE: return wxFONTENCODING_UTF16BE;
    default: return wxFONTENCODING_UTF8;
  }
}

namespace {

// Two bytes of a UTF-16 unit at d, in the order asked for.
inline char* PutUnit16(char* d, uint32_t u, bool bigEndian) {
  const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>((u >> 8) & 0xFF);
  d[0] = bigEndian ? hi : lo;
  d[1] = bigEndian ? lo : hi;
  return d + 2;
}

std::string ToUTF16(const std::wstring& s, bool bigEndian) {
  // Sized for the longest result (every character a pair) and cut to what
  // was written: one allocation, no growth per byte.
  std::string out(s.size() * 4, '\0');
  char* d = &out[0];
  for (wchar_t wc : s) {
    uint32_t c = static_cast<uint32_t>(wc);
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      d = PutUnit16(d, 0xD800 + (c >> 10), bigEndian);
      d = PutUnit16(d, 0xDC00 + (c & 0x3FF), bigEndian);
    } else {
      d = PutUnit16(d, c, bigEndian);
    }
  }
  out.resize(static_cast<size_t>(d - out.data()));
  return out;
}

std::wstring FromUTF16(const unsigned char* p, size_t n, bool bigEndian) {
  std::wstring out;
  size_t units = n / 2;
  out.reserve(units);
  auto unit = [&](size_t i) -> uint32_t {
    uint32_t a = p[2 * i], b = p[2 * i + 1];
    return bigEndian ? (a << 8) | b : (b << 8) | a;
  };
  for (size_t i = 0; i < units; ++i) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      uint32_t lo = unit(i + 1);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00)));
        ++i;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    out.push_back(static_cast<wchar_t>(u));
  }
  return out;
}

}  // namespace

std::string kwWCToMB(const std::wstring& s, int encoding) {
  switch (encoding) {
    case kwENCODING_LATIN1: {
      std::string out;
      out.reserve(s.size());
      for (wchar_t c : s) out.push_back(static_cast<uint32_t>(c) <= 0xFF ? static_cast<char>(c) : '?');
      return out;
    }
    case kwENCODING_UTF16LE: return ToUTF16(s, false);
    case kwENCODING_UTF16BE: return ToUTF16(s, true);
    default: return tToUTF8(s);
  }
}

std::wstring kwMBToWC(const char* p, size_t n, int encoding) {
  if (!p || n == 0) return std::wstring();
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  switch (encoding) {
    case kwENCODING_LATIN1: return std::wstring(u, u + n);
    case kwENCODING_UTF16LE: return FromUTF16(u, n, false);
    case kwENCODING_UTF16BE: return FromUTF16(u, n, true);
    default: {
      std::wstring out;
      tFromUTF8Append(out, p, n);
      return out;
    }
  }
}

std::wstring kwMBToWC(const std::string& s, int encoding) { return kwMBToWC(s.data(), s.size(), encoding); }

std::wstring kwMBToWC(const char* p, int encoding) {
  if (!p) return std::wstring();
  size_t n = 0;
  if (encoding == kwENCODING_UTF16LE || encoding == kwENCODING_UTF16BE) {
    while (p[n] || p[n + 1]) n += 2;
  } else {
    n = std::strlen(p);
  }
  return kwMBToWC(p, n, encoding);
}

std::wstring kwMBToWC_C(const char* p, int encoding) { return kwMBToWC(p, encoding); }

int tGetEncodingByName(const std::wstring& name, int defaultEncoding) {
  std::wstring n;
  for (wchar_t c : name) {
    if (c == L' ' || c == L'-' || c == L'_') continue;
    n.push_back(c >= L'A' && c <= L'Z' ? c + 32 : c);
  }
  if (n == L"utf8") return kwENCODING_UTF8;
  if (n == L"utf16" || n == L"utf16le" || n == L"unicode" || n == L"ucs2") return kwENCODING_UTF16LE;
  if (n == L"utf16be" || n == L"unicodebigendian") return kwENCODING_UTF16BE;
  if (n == L"iso88591" || n == L"latin1" || n == L"l1" || n == L"windows1252" || n == L"cp1252" || n == L"ascii" ||
      n == L"usascii" || n == L"ansi") {
    return kwENCODING_LATIN1;
  }
  return defaultEncoding;
}

// ---------------------------------------------------------------------------
// Formatting
// ---------------------------------------------------------------------------

namespace {

enum class Len { None, hh, h, l, ll, L, z, j, t };

// Formats one numeric conversion with the C library, given the narrow spec.
template <typename T>
void AppendNarrow(std::wstring& out, const std::string& spec, T value) {
  char buf[128];
  int n = std::snprintf(buf, sizeof(buf), spec.c_str(), value);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof(buf)) {
    out.append(buf, buf + n);
    return;
  }
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::snprintf(big.data(), big.size(), spec.c_str(), value);
  out.append(big.data(), big.data() + n);
}

void AppendPadded(std::wstring& out, const std::wstring& text, int width, bool left) {
  size_t pad = width > 0 && static_cast<size_t>(width) > text.size() ? width - text.size() : 0;
  if (!left) out.append(pad, L' ');
  out += text;
  if (left) out.append(pad, L' ');
}

}  // namespace

std::wstring tStrFormatV(const wchar_t* fmt, va_list args) {
  std::wstring out;
  if (!fmt) return out;
  va_list ap;
  va_copy(ap, args);
  const wchar_t* p = fmt;
  while (*p) {
    if (*p != L'%') {
      const wchar_t* q = p;
      while (*q && *q != L'%') ++q;
      out.append(p, q);
      p = q;
      continue;
    }
    const wchar_t* start = p++;
    if (*p == L'%') { out.push_back(L'%'); ++p; continue; }
    std::string spec = "%";
    bool left = false;
    while (*p && std::wcschr(L"-+ #0'", *p)) {
      if (*p == L'-') left = true;
      spec.push_back(static_cast<char>(*p++));
    }
    int width = -1, precision = -1;
    if (*p == L'*') {
      width = va_arg(ap, int);
      if (width < 0) { left = true; width = -width; spec.push_back('-'); }
      spec += std::to_string(width);
      ++p;
    } else {
      if (*p >= L'0' && *p <= L'9') width = 0;
      while (*p >= L'0' && *p <= L'9') {
        width = width * 10 + (*p - L'0');
        spec.push_back(static_cast<char>(*p++));
        if (width > 100000) width = 100000;
      }
    }
    if (*p == L'.') {
      ++p;
      precision = 0;
      if (*p == L'*') {
        precision = va_arg(ap, int);
        ++p;
      } else {
        while (*p >= L'0' && *p <= L'9') {
          precision = precision * 10 + (*p++ - L'0');
          if (precision > 100000) precision = 100000;
        }
      }
      if (precision >= 0) spec += "." + std::to_string(precision);
    }
    Len len = Len::None;
    bool narrowArg = false;
    for (bool more = true; more && *p;) {
      switch (*p) {
        case L'h': len = (len == Len::h) ? Len::hh : Len::h; ++p; break;
        case L'l': len = (len == Len::l) ? Len::ll : Len::l; ++p; break;
        case L'q': len = Len::ll; ++p; break;
        case L'L': len = Len::L; ++p; break;
        case L'z': len = Len::z; ++p; break;
        case L'j': len = Len::j; ++p; break;
        case L't': len = Len::t; ++p; break;
        case L'I':
          if (p[1] == L'6' && p[2] == L'4') { len = Len::ll; p += 3; }
          else if (p[1] == L'3' && p[2] == L'2') { len = Len::None; p += 3; }
          else { len = Len::z; ++p; }
          break;
        default: more = false;
      }
    }
    wchar_t conv = *p;
    if (!conv) { out.append(start); break; }
    ++p;
    switch (conv) {
      case L'd': case L'i': {
        spec.push_back('l'); spec.push_back('l'); spec.push_back('d');
        long long v;
        switch (len) {
          case Len::l: v = va_arg(ap, long); break;
          case Len::ll: v = va_arg(ap, long long); break;
          case Len::z: v = static_cast<long long>(va_arg(ap, size_t)); break;
          case Len::j: v = va_arg(ap, intmax_t); break;
          case Len::t: v = va_arg(ap, ptrdiff_t); break;
          case Len::h: v = static_cast<short>(va_arg(ap, int)); break;
          case Len::hh: v = static_cast<signed char>(va_arg(ap, int)); break;
          default: v = va_arg(ap, int);
        }
        AppendNarrow(out, spec, v);
        break;
      }
      case L'u': case L'o': case L'x': case L'X': {
        spec += "ll";
        spec.push_back(static_cast<char>(conv));
        unsigned long long v;
        switch (len) {
          case Len::l: v = va_arg(ap, unsigned long); break;
          case Len::ll: v = va_arg(ap, unsigned long long); break;
          case Len::z: v = va_arg(ap, size_t); break;
          case Len::j: v = va_arg(ap, uintmax_t); break;
          case Len::t: v = static_cast<unsigned long long>(va_arg(ap, ptrdiff_t)); break;
          case Len::h: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
          case Len::hh: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
          default: v = va_arg(ap, unsigned);
        }
        AppendNarrow(out, spec, v);
        break;
      }
      case L'f': case L'F': case L'e': case L'E': case L'g': case L'G': case L'a': case L'A': {
        if (len == Len::L) {
          spec.push_back('L');
          spec.push_back(static_cast<char>(conv));
          AppendNarrow(out, spec, va_arg(ap, long double));
        } else {
          spec.push_back(static_cast<char>(conv));
          AppendNarrow(out, spec, va_arg(ap, double));
        }
        break;
      }
      case L'p': {
        AppendNarrow(out, "%p", va_arg(ap, void*));
        break;
      }
      case L'c': case L'C': {
        wchar_t c;
        if (conv == L'C' || len == Len::l) c = static_cast<wchar_t>(va_arg(ap, wint_t));
        else c = static_cast<wchar_t>(static_cast<unsigned char>(va_arg(ap, int)));
        AppendPadded(out, std::wstring(1, c), width, left);
        break;
      }
      case L's': case L'S': {
        narrowArg = !(conv == L'S' || len == Len::l);
        std::wstring text;
        if (narrowArg) {
          const char* s = va_arg(ap, const char*);
          text = s ? tFromUTF8(s) : std::wstring(L"(null)");
        } else {
          const wchar_t* s = va_arg(ap, const wchar_t*);
          text = s ? std::wstring(s) : std::wstring(L"(null)");
        }
        if (precision >= 0 && static_cast<size_t>(precision) < text.size()) text.resize(precision);
        AppendPadded(out, text, width, left);
        break;
      }
      case L'n': {
        (void)va_arg(ap, void*);  // never write through the argument
        break;
      }
      default:
        // Unknown conversion: keep the text as written.
        out.append(start, p);
    }
  }
  va_end(ap);
  return out;
}

std::wstring tStrFormat(const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::wstring s = tStrFormatV(fmt, ap);
  va_end(ap);
  return s;
}

std::string tStrFormat8V(const char* fmt, va_list args) {
  if (!fmt) return std::string();
  char buf[512];
  va_list ap;
  va_copy(ap, args);
  int n = std::vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof(buf)) return std::string(buf, n);
  std::string out(static_cast<size_t>(n) + 1, '\0');
  va_copy(ap, args);
  std::vsnprintf(&out[0], out.size(), fmt, ap);
  va_end(ap);
  out.resize(n);
  return out;
}

std::string tStrFormat8(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = tStrFormat8V(fmt, ap);
  va_end(ap);
  return s;
}

void tStrPrintf(std::wstring& out, const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  out = tStrFormatV(fmt, ap);
  va_end(ap);
}

void tStrAppend(std::string& out, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  out += tStrFormat8V(fmt, ap);
  va_end(ap);
}

void tStrAppendW(std::wstring& out, const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  out += tStrFormatV(fmt, ap);
  va_end(ap);
}

bool tStreamAppend(wxOutputStream& out, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = tStrFormat8V(fmt, ap);
  va_end(ap);
  if (s.empty()) return true;
  out.Write(s.data(), s.size());
  return out.LastWrite() == s.size();
}

namespace {
std::wstring Group(const std::string& digits) {
  std::wstring out;
  size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out.push_back(L',');
    out.push_back(static_cast<wchar_t>(digits[i]));
  }
  return out;
}
}  // namespace

std::wstring tCommafyIntC(uint64_t v) { return Group(std::to_string(v)); }

std::wstring tCommafyInt(int64_t v) {
  if (v >= 0) return tCommafyIntC(static_cast<uint64_t>(v));
  uint64_t mag = static_cast<uint64_t>(-(v + 1)) + 1;
  return L"-" + tCommafyIntC(mag);
}

std::wstring tIntToString(int v) { return std::to_wstring(v); }
