// What a save chooser answers once a name typed over its offered one doubled
// the extension: the doubled one goes, every other name stays as chosen.
#include <gtest/gtest.h>

#include <string>

#include "common/Services.h"

namespace {

TEST(SaveChoice, ADoubledExtensionOfTheWildcardGoesAndOtherNamesStay) {
  const std::wstring html = L"HTML files (*.html;*.htm)|*.html;*.htm|All files (*.*)|*.*";
  struct tsCase {
    const wchar_t* chosen;
    const wchar_t* wildcard;
    const wchar_t* expected;
  } const cases[] = {
      {L"/home/u/report_full.html.html", html.c_str(), L"/home/u/report_full.html"},
      {L"/home/u/report.HTML.html", html.c_str(), L"/home/u/report.HTML"},
      {L"/home/u/report.htm.html", html.c_str(), L"/home/u/report.htm"},
      {L"/home/u/report.html", html.c_str(), L"/home/u/report.html"},
      {L"/home/u/notes.txt.html", html.c_str(), L"/home/u/notes.txt.html"},  // another kind of name
      {L"/home/u/.html.html", html.c_str(), L"/home/u/.html.html"},          // nothing before them
      {L"/home/u.html.d/report", html.c_str(), L"/home/u.html.d/report"},    // a folder's dots
      {L"/tmp/t.tmx.tmx", L"TMX (*.tmx)|*.tmx", L"/tmp/t.tmx"},
      {L"/tmp/t.tmx.tmx", L"All files (*.*)|*.*", L"/tmp/t.tmx.tmx"},  // no extension of its own
      {L"/tmp/t.tmx.tmx", L"", L"/tmp/t.tmx.tmx"},
  };
  for (const tsCase& c : cases)
    EXPECT_EQ(tSaveChoiceWithoutDoubledExtension(c.chosen, c.wildcard), std::wstring(c.expected)) << c.chosen;
}

}  // namespace
