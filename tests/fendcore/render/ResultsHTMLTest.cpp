#include <gtest/gtest.h>

#include "fendcore/render/ResultsHTML.h"

TEST(ResultsHTML, LinesLinkToTheirResultAndAreEscaped) {
  std::wstring out;
  tcResultsHTMLGenerator::GenerateLines(out, 3, {{L"a<b>&\"", L"en"}, {L"\u05e9\u05dc\u05d5\u05dd", L"he"}, {L"x", L"en\"><x"}});
  EXPECT_NE(out.find(L"plov://TEXT_COMMAND_MENU/3/0"), std::wstring::npos);
  EXPECT_NE(out.find(L"plov://TEXT_COMMAND_MENU/3/1"), std::wstring::npos);
  EXPECT_NE(out.find(L"plov://MULTIDOC_CREATE_ENTRY_ALL_LINES/3"), std::wstring::npos);
  EXPECT_NE(out.find(L"a&lt;b&gt;&amp;"), std::wstring::npos);
  EXPECT_EQ(out.find(L"<b>"), std::wstring::npos);
  EXPECT_EQ(out.find(L"<x"), std::wstring::npos);  // the language code cannot open a tag
  EXPECT_NE(out.find(L"lang=\"he\" dir=\"rtl\""), std::wstring::npos) << out;
  EXPECT_NE(out.find(L"lang=\"en&quot;&gt;&lt;x\""), std::wstring::npos) << out;
}

// A line's label is shown as it stands, escaped, whatever a language tag
// may hold: an XLIFF file's attribute "fs:fs" reads as the attribute pane
// names it. Its language attribute holds the value as the file has it,
// escaped, where it was cut to a language tag's characters ("en_US" read
// "enUS").
TEST(ResultsHTML, ALinesLabelAndLanguageAreTheFilesValue) {
  const struct {
    const wchar_t* label;
    const wchar_t* shown;
    const wchar_t* attribute;
  } cases[] = {{L"fs:fs", L">fs:fs</span>", L" lang=\"fs:fs\">"},
               {L"tool-id", L">tool-id</span>", L" lang=\"tool-id\">"},
               {L"en-US", L">en-US</span>", L" lang=\"en-US\">"},
               {L"en_US", L">en_US</span>", L" lang=\"en_US\">"},
               {L"x-pig latin", L">x-pig latin</span>", L" lang=\"x-pig latin\">"},
               {L"ar_EG", L">ar_EG</span>", L" lang=\"ar_EG\" dir=\"rtl\">"},
               {L"a<b>&'", L">a&lt;b&gt;&amp;&#39;</span>", L" lang=\"a&lt;b&gt;&amp;&#39;\">"}};
  for (const auto& c : cases) {
    std::wstring out;
    tcResultsHTMLGenerator::GenerateLines(out, -1, {{L"text", c.label}});
    EXPECT_NE(out.find(c.shown), std::wstring::npos) << out;
    EXPECT_NE(out.find(c.attribute), std::wstring::npos) << out;
    EXPECT_EQ(out.find(L"<b>"), std::wstring::npos) << out;
  }
}

TEST(ResultsHTML, WithoutAResultIndexLinesArePlain) {
  std::wstring out;
  tcResultsHTMLGenerator::GenerateLines(out, -1, {{L"source text", L""}, {L"target text", L""}});
  EXPECT_EQ(out.find(L"plov://"), std::wstring::npos);
  EXPECT_NE(out.find(L"source text"), std::wstring::npos);
  EXPECT_NE(out.find(L"target text"), std::wstring::npos);
}

// A segment's line shows its runs, not its text: the words escaped, their
// line breaks and percent signs as the reader reads them, each code by
// one marker whose label is escaped too (a disp may hold "<i>").
TEST(ResultsHTML, ASegmentsLineShowsItsCodesByTheirMarkers) {
  tsLineInfo line;
  line.sText = L"Tap {\\b here}";  // the codes' own texts: not shown
  line.runs = {{L"Tap <", L""}, {L"[bpt 1]", L"bpt 1"}, {L"here%n100%%", L""}, {L"<i>", L"<i>"}};
  std::wstring out;
  tcResultsHTMLGenerator::GenerateLines(out, 0, {line});
  EXPECT_NE(out.find(L"Tap &lt;" + tCodeMarkerHTML(L"bpt 1") + L"here<br>100%" + tCodeMarkerHTML(L"<i>")),
            std::wstring::npos)
      << out;
  EXPECT_EQ(out.find(L"{\\b"), std::wstring::npos) << out;
  EXPECT_EQ(out.find(L"[bpt"), std::wstring::npos) << out;
  EXPECT_EQ(out.find(L"<i>"), std::wstring::npos) << out;
  EXPECT_NE(tCodeMarkerHTML(L"<i>").find(L"&lt;i&gt;"), std::wstring::npos);
}
