/*
 * Checks that GUID text survives conversion in plain, braced and lower-case form, and that new
 * GUIDs carry the version 4 bits and do not repeat.
 */
#include <gtest/gtest.h>

#include <set>

#include "fendcore/base/Guid.h"

TEST(Guid, TextFormsRoundTripAndRejectJunk) {
  tGUID g = tGUIDFromString(L"{D5587C24-AFFF-44B1-8F36-A8E6F3A959B1}");
  EXPECT_EQ(tGUIDToString(g), L"D5587C24AFFF44B18F36A8E6F3A959B1");
  EXPECT_EQ(tGUIDToString2(g), L"{D5587C24-AFFF-44B1-8F36-A8E6F3A959B1}");
  tGUID back;
  EXPECT_TRUE(tStringToGUID(L"d5587c24afff44b18f36a8e6f3a959b1", back));
  EXPECT_EQ(back, g);
  EXPECT_TRUE(tStringToGUID(tGUIDToHex(g), back));
  EXPECT_EQ(back, g);
  // The third string is braced but lacks its first hyphen, so half-punctuated text is refused too.
  // A failed parse must also clear the output, which still holds a valid GUID here.
  for (const wchar_t* bad : {L"", L"D5587C24", L"{D5587C24AFFF-44B1-8F36-A8E6F3A959B1}",
                             L"X5587C24AFFF44B18F36A8E6F3A959B1"}) {
    EXPECT_FALSE(tStringToGUID(bad, back)) << bad;
    EXPECT_TRUE(back.IsNull());
  }
}

TEST(Guid, CreatedGuidsAreVersion4AndDistinct) {
  std::set<std::wstring> seen;
  for (int i = 0; i < 200; ++i) {
    tGUID g = tCreateGUID();
    EXPECT_EQ(g.b[6] >> 4, 4);
    EXPECT_EQ(g.b[8] & 0xC0, 0x80);
    seen.insert(tGUIDToString(g));
  }
  EXPECT_EQ(seen.size(), 200u);
}
