/*
 * Makes random 16-byte GUIDs and converts them to and from hex text. The bytes are written in
 * array order, with no swapping of fields, so the parser gets back the same array from either text
 * form. Parsing goes through one path: the braced form is first reduced to its 32 digits.
 */
#include "fendcore/base/Guid.h"

#include <sys/random.h>

#include <cstdio>
#include <random>

namespace {

const wchar_t kHex[] = L"0123456789ABCDEF";

int HexVal(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

tGUID tCreateGUID() {
  tGUID g;
  size_t got = 0;
  // getrandom may return fewer bytes than asked for, so the loop continues behind those already
  // filled.
  while (got < sizeof g.b) {
    ssize_t n = getrandom(g.b + got, sizeof g.b - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < sizeof g.b) {
    std::random_device rd;
    for (auto& x : g.b) x = static_cast<uint8_t>(rd());
  }
  // Sets the version in the high half of byte 6 and the variant in the top two bits of byte 8:
  // 0xAB becomes 0x4B, 0xFF becomes 0xBF.
  g.b[6] = static_cast<uint8_t>((g.b[6] & 0x0F) | 0x40);
  g.b[8] = static_cast<uint8_t>((g.b[8] & 0x3F) | 0x80);
  return g;
}

std::wstring tGUIDToString(const tGUID& g) {
  std::wstring s;
  s.reserve(32);
  for (uint8_t x : g.b) {
    s.push_back(kHex[x >> 4]);
    s.push_back(kHex[x & 15]);
  }
  return s;
}

std::wstring tGUIDToString2(const tGUID& g) {
  std::wstring h = tGUIDToString(g);
  return L"{" + h.substr(0, 8) + L"-" + h.substr(8, 4) + L"-" + h.substr(12, 4) + L"-" +
         h.substr(16, 4) + L"-" + h.substr(20) + L"}";
}

bool tStringToGUID(const std::wstring& text, tGUID& g) {
  std::wstring digits;
  std::wstring t = text;
  // 38 is 32 digits, 4 hyphens and 2 braces; text of another shape must be exactly 32 bare digits.
  if (t.size() == 38 && t.front() == L'{' && t.back() == L'}') {
    t = t.substr(1, 36);
    if (t[8] != L'-' || t[13] != L'-' || t[18] != L'-' || t[23] != L'-') {
      g = tGUID();
      return false;
    }
    for (size_t i = 0; i < t.size(); ++i)
      if (i != 8 && i != 13 && i != 18 && i != 23) digits.push_back(t[i]);
  } else {
    digits = t;
  }
  // Decoded into a local, so a bad digit halfway leaves g null, not partly filled.
  tGUID r;
  if (digits.size() != 32) {
    g = tGUID();
    return false;
  }
  for (int i = 0; i < 16; ++i) {
    int hi = HexVal(digits[2 * i]), lo = HexVal(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      g = tGUID();
      return false;
    }
    r.b[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  g = r;
  return true;
}

tGUID tGUIDFromString(const wchar_t* text) {
  tGUID g;
  // Null or malformed text gives the null GUID, as the result of the parse is ignored.
  tStringToGUID(text ? std::wstring(text) : std::wstring(), g);
  return g;
}

std::wstring tGUIDToHex(const tGUID& g) { return tGUIDToString(g); }
