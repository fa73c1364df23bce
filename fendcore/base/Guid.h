#pragma once
// 16-byte GUIDs. Text forms: 32 upper-case hex digits without braces or
// hyphens (tGUIDToString), and the braced "{8-4-4-4-12}" form
// (tGUIDToString2). tStringToGUID reads both, in either case.
#include <cstdint>
#include <cstring>
#include <string>

struct tGUID {
  uint8_t b[16] = {0};

  bool IsNull() const {
    for (uint8_t x : b)
      if (x) return false;
    return true;
  }
  bool operator==(const tGUID& o) const { return std::memcmp(b, o.b, 16) == 0; }
  bool operator!=(const tGUID& o) const { return !(*this == o); }
  bool operator<(const tGUID& o) const { return std::memcmp(b, o.b, 16) < 0; }
};

// A random (version 4) GUID from the system's cryptographic random source.
tGUID tCreateGUID();
std::wstring tGUIDToString(const tGUID& g);
std::wstring tGUIDToString2(const tGUID& g);
// False (and g left null) when the text is neither form.
bool tStringToGUID(const std::wstring& text, tGUID& g);
// Convenience for constants: the GUID of a text known to be valid.
tGUID tGUIDFromString(const wchar_t* text);
// The in-memory layout as upper-case hex (round-trips through tStringToGUID).
std::wstring tGUIDToHex(const tGUID& g);

struct tGUIDHash {
  size_t operator()(const tGUID& g) const {
    uint64_t a, c;
    std::memcpy(&a, g.b, 8);
    std::memcpy(&c, g.b + 8, 8);
    return static_cast<size_t>(a ^ (c * 0x9E3779B97F4A7C15ull));
  }
};
