#include <gtest/gtest.h>

#include "common/AboutPage.h"

namespace {

TEST(AboutPage, WebLinksGoThroughOpenLinks) {
  EXPECT_EQ(tRewriteWebLinksToOpenLink("<a href=\"http://a.example/x\">a</a><a href=\"plov://X\">b</a>"),
            "<a href=\"plov://openlink:a.example/x\">a</a><a href=\"plov://X\">b</a>");
  EXPECT_EQ(tRewriteWebLinksToOpenLink("<a href=\"https://a.example/\">s</a>"),
            "<a href=\"plov://openlink:https://a.example/\">s</a>");
}

TEST(AboutPage, NameVersionAndBuildFacts) {
  tsAboutFacts f;
  f.sAppName = L"Nomyra <test>";
  f.sVersion = L"15.0.0.0";
  f.sBuildDate = "Nov  5 2024";
  f.sBuildTime = "21:41:40";
  f.wxMajor = 3;
  f.wxMinor = 2;
  f.wxRelease = 2;
  f.sToolset = "gcc";
  std::string page = tBuildAboutPage(f);
  EXPECT_NE(page.find("<b>Nomyra &lt;test&gt;</b> 15.0.0.0 (64-bit) [x86_64]<br>"), std::string::npos);
  EXPECT_NE(page.find("[Build date/time: Nov  5 2024 21:41:40] [App Core: v15] [DOM: v2] [wx:3.2.2] Lua 5.4 [gcc]"),
            std::string::npos);
  // Without a banner image in the data folder the name stands as a heading:
  // never a broken image.
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("\">Nomyra &lt;test&gt;</span>"), std::string::npos);
  EXPECT_EQ(page.find("href=\"http"), std::string::npos) << "no web link bypasses the common link handling";
  EXPECT_EQ(page.compare(page.size() - 14, 14, "</body></html>"), 0);
}

}  // namespace
