#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fendcore/base/Hex.h"
#include "fendcore/base/HexStream.h"
#include "fendcore/base/Text.h"

TEST(Hex, WritesUpperCaseAndReadsBack) {
  const uint8_t bytes[] = {0x00, 0x9F, 0xA0, 0xFF};
  EXPECT_EQ(tBinToHex(bytes, 4), L"009FA0FF");
  EXPECT_EQ(tBinToHex(bytes, 0), L"");
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> back;
  ASSERT_TRUE(tHexToBinHelper(tBinToHex(all.data(), all.size()), back));
  EXPECT_EQ(back, all);
  ASSERT_TRUE(tHexToBinHelper(L"0aFf", back));
  EXPECT_EQ(back, (std::vector<uint8_t>{0x0A, 0xFF}));
  ASSERT_TRUE(tHexToBinHelper(L"", back));
  EXPECT_TRUE(back.empty());
  std::wstring appended = L"x";
  tAppendBinAsHex(appended, bytes + 1, 1);
  EXPECT_EQ(appended, L"x9F");
}

TEST(Hex, AStreamHexesWhatIsWrittenToIt) {
  // Written in pieces of any size (small ones gathered, those of a block
  // or more hexed at once), after text already there: once the stream is
  // gone, the digits of all the bytes in order, as tBinToHex gives them.
  std::vector<uint8_t> all(3000);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i * 7);
  const std::wstring wide = tBinToHex(all.data(), all.size());
  for (size_t piece : {size_t(1), size_t(4), size_t(511), size_t(512), size_t(1000), all.size()}) {
    std::string hex = "head:";
    {
      tcHexOutputStream out(hex);
      for (size_t at = 0; at < all.size(); at += piece) {
        const size_t n = std::min(piece, all.size() - at);
        out.Write(all.data() + at, n);
        ASSERT_EQ(n, out.LastWrite()) << piece;  // what the stream helpers check
      }
    }
    EXPECT_EQ("head:" + std::string(wide.begin(), wide.end()), hex) << piece;
  }
}

TEST(Hex, MalformedTextIsRefused) {
  const wchar_t* bad[] = {L"ABC", L"0", L"0G", L"G0", L"  ", L"0x1F", L"1 2 ", L"\u0661\u0662", L"-1"};
  for (auto h : bad) {
    std::vector<uint8_t> out{7};
    EXPECT_FALSE(tHexToBinHelper(h, out)) << h;
    EXPECT_EQ(out, std::vector<uint8_t>{7}) << h;
  }
  std::vector<uint8_t> out;
  EXPECT_TRUE(tHexToBin(L"0102", 2, out));
  EXPECT_FALSE(tHexToBin(L"0102", 3, out));
  EXPECT_FALSE(tHexToBin(L"010", 1, out));
}

TEST(UTF8, RunsOfASCIIBetweenOtherCharacters) {
  // The same bytes whatever mix of ASCII runs and other characters.
  struct {
    std::wstring in;
    std::string out;
  } const cases[] = {
      {L"", ""},
      {L"abc", "abc"},
      {L"\u00E9", "\xC3\xA9"},
      {L"a\u00E9b", "a\xC3\xA9" "b"},
      {L"\u4E2D\u6587 text \u00DF", "\xE4\xB8\xAD\xE6\x96\x87 text \xC3\x9F"},
      {std::wstring(L"x") + static_cast<wchar_t>(0x1F600) + L"y", "x\xF0\x9F\x98\x80y"},
      // A surrogate pair that slipped in from UTF-16 data is joined.
      {std::wstring(L"x") + static_cast<wchar_t>(0xD83D) + static_cast<wchar_t>(0xDE00), "x\xF0\x9F\x98\x80"},
      {std::wstring(1, L'\0') + L"a" + std::wstring(1, L'\x7F'), std::string("\0a\x7F", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, tToUTF8(c.in));
  std::wstring round;
  for (int i = 0; i < 300; ++i) round += static_cast<wchar_t>(i % 3 ? L'a' + i % 26 : 0x400 + i);
  EXPECT_EQ(round, tFromUTF8(tToUTF8(round)));
}

TEST(UTF8, ReadsRunsOfASCIIAndReplacesWhatIsNotUTF8) {
  // ASCII runs before, between and after other characters and faults; each
  // faulty byte or cut sequence is one U+FFFD and the text goes on.
  struct {
    std::string in;
    std::wstring out;
  } const cases[] = {
      {"", L""},
      {"plain ASCII text, 64 characters long, nothing else in it at all!", L"plain ASCII text, 64 characters long, nothing else in it at all!"},
      {"a\xC3\xA9" "bc\xE4\xB8\xAD" "def", L"a\u00E9bc\u4E2Ddef"},
      {"x\xF0\x9F\x98\x80y", std::wstring(L"x") + static_cast<wchar_t>(0x1F600) + L"y"},
      {"ab\xFF" "cd", L"ab\uFFFDcd"},
      {"ab\xC3", L"ab\uFFFD"},
      {"\xE4\xB8" "abc", L"\uFFFD\uFFFDabc"},
      {"\xC0\xAF" "z", L"\uFFFDz"},
      {"\xED\xA0\x80" "q", L"\uFFFDq"},
      {std::string("\0a\x7F", 3), std::wstring(L"\0a\x7F", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.out, tFromUTF8(c.in)) << c.in;
    std::wstring appended = L"<";
    tFromUTF8Append(appended, c.in.data(), c.in.size());
    EXPECT_EQ(L"<" + c.out, appended) << c.in;
  }
}

// Texts of scalar values only are appended as UTF-8 whose bytes order as the
// code points do (U+FFFF before U+10000, where UTF-16's units would not);
// a surrogate or a value past U+10FFFF leaves the text as it was.
TEST(UTF8, ScalarsAppendedInTheirCodePointsOrderOthersRefused) {
  const std::wstring ordered[] = {L"",
                                  L"a",
                                  L"a\u00AD",
                                  std::wstring(L"a") + static_cast<wchar_t>(0x7FF),
                                  L"a\uFEFF",
                                  L"a\uFFFF",
                                  std::wstring(L"a") + static_cast<wchar_t>(0x10000),
                                  std::wstring(L"a") + static_cast<wchar_t>(0xE0001),
                                  std::wstring(L"a") + static_cast<wchar_t>(0x10FFFF),
                                  L"b"};
  std::vector<std::string> made;
  for (const std::wstring& w : ordered) {
    std::string out = "<";
    ASSERT_TRUE(tAppendScalarsAsUTF8(out, w.data(), w.size())) << made.size();
    EXPECT_EQ("<" + tToUTF8(w), out);
    made.push_back(out.substr(1));
  }
  EXPECT_TRUE(std::is_sorted(made.begin(), made.end()));
  EXPECT_EQ(std::adjacent_find(made.begin(), made.end()), made.end()) << "no two alike";
  const std::wstring refused[] = {std::wstring(L"x") + static_cast<wchar_t>(0xD800),
                                  std::wstring(L"x") + static_cast<wchar_t>(0xDFFF) + L"y",
                                  std::wstring(L"x") + static_cast<wchar_t>(0x110000),
                                  std::wstring(1, static_cast<wchar_t>(-1))};
  for (const std::wstring& w : refused) {
    std::string out = "kept";
    EXPECT_FALSE(tAppendScalarsAsUTF8(out, w.data(), w.size()));
    EXPECT_EQ("kept", out);
  }
}
