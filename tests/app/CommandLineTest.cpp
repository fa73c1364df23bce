/*
 * Checks how tParseCommandLine sorts its arguments: flags set booleans, a value switch takes the
 * argument after it and may be repeated, and a bare argument names the document.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

TEST(CommandLine, SwitchesValuesAndDocument) {
  tsCommandLine c = tParseCommandLine({L"--autoexit", L"--runluascript", L"a.lua", L"doc.nomyra",
                                       L"--tool", L"T1", L"--runluascript", L"b.lua", L"other.nomyra",
                                       L"--nouserinteraction", L"--lowpower"});
  EXPECT_TRUE(c.bAutoExit);
  EXPECT_TRUE(c.bNoUserInteraction);
  EXPECT_TRUE(c.bLowPower);
  // The first bare argument wins; "other.nomyra" does not replace it.
  EXPECT_EQ(c.sDocument, L"doc.nomyra");
  ASSERT_EQ(c.asLuaScripts.size(), 2u);
  EXPECT_EQ(c.asLuaScripts[1], L"b.lua");
  ASSERT_EQ(c.asTools.size(), 1u);
}

TEST(CommandLine, ValueSwitchAtEndTakesNothing) {
  tsCommandLine c = tParseCommandLine({L"--runluascript"});
  EXPECT_TRUE(c.asLuaScripts.empty());
  EXPECT_TRUE(c.sDocument.empty());
}
