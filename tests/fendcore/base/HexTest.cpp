#include <gtest/gtest.h>

#include "fendcore/base/Hex.h"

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
