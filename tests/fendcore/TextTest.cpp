/*
 * Checks UTF-8 conversion at each sequence length, and that malformed bytes decode to U+FFFD
 * instead of failing.
 */
#include <gtest/gtest.h>

#include "fendcore/base/Text.h"

TEST(Utf8, RoundTripsEveryPlane) {
  std::wstring w = L"a\u00e9\u4e2d";
  w.push_back(static_cast<wchar_t>(0x1F600));
  EXPECT_EQ(tFromUTF8(tToUTF8(w)), w);
  EXPECT_EQ(tToUTF8(w).size(), 1u + 2u + 3u + 4u);
}

TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
  struct Case { std::string in; std::wstring out; };
  // The overlong pair and the three surrogate bytes each collapse into one replacement character,
  // not one for each byte.
  const Case cases[] = {
      {"\xC3", L"\xFFFD"},                 // truncated sequence
      {"\xC0\xAF", L"\xFFFD"},             // overlong "/"
      {"\xED\xA0\x80", L"\xFFFD"},         // encoded surrogate
      {"a\xFF" "b", L"a\xFFFD" L"b"},      // invalid byte in the middle
  };
  for (const auto& c : cases) EXPECT_EQ(tFromUTF8(c.in), c.out) << c.in;
}
