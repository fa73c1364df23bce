#pragma once
// The About page: header image, name and version, credits, the build facts
// of the running program and acknowledgements, as UTF-8 HTML. Web links on
// it go through "plov://openlink:" so that they open in the browser.
#include <string>

struct tsAboutFacts {
  std::wstring sAppName;
  std::wstring sVersion;    // four numbers separated by "."
  std::string sBuildDate;   // as the compiler writes it ("Nov  5 2024")
  std::string sBuildTime;   // "21:41:40"
  int nCoreVersion = 15;
  std::string sDOMVersion = "v2";
  int wxMajor = 0, wxMinor = 0, wxRelease = 0;
  std::string sToolset;
};

std::string tBuildAboutPage(const tsAboutFacts& facts);
// Every href whose address starts with "http://" or "https://" becomes
// "plov://openlink:" + the address without "http://" (secure addresses keep
// their "https://", so they open as secure addresses).
std::string tRewriteWebLinksToOpenLink(const std::string& page);
