/*
 * Checks the start of an HTML page, from the doctype to the opening body tag, and the stylesheet
 * entry that can go into its head. The fixture sets the data folder and the program's name,
 * because both show up in the output. Two tests compare the whole header byte for byte, so a
 * changed line break or order of parts fails them; the rest look for single fragments. A
 * background given by the caller wins over the one in the styles, and black on white is used when
 * neither is there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/PageHeader.h"
#include "fendcore/base/Text.h"
#include "support/TestContext.h"
#include "support/TestSupport.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/styles/Styles.h"

namespace {

class PageHeaderTest : public testing::Test {
 protected:
  // The folder has a space in it on purpose: the script address in kScripts must show it as %20.
  // Changing either value here means changing the expected texts too.
  void SetUp() override {
    context.UseDataFolder(L"/opt/nomyra data/");
    context.UseAppName(L"Nomyra");
  }
  tcTestContext context;
};

// The part of the head that both exact comparisons share. It stays the same for either text
// direction and whatever title, colours or extra rules are passed.
const char kScripts[] =
    "<script src=\"file:///opt/nomyra%20data/base64.js\"></script>\r\n"
    "<script>function tToggleVisibleInlineBlock(ID)\r\n{var x = document.getElementById(ID); if (x == null) return; "
    "\r\nvar ob = x.style;ob.display = (ob.display == 'inline-block') ? 'none' : 'inline-block';}\r\n</script>\r\n"
    "<style>.tClickable{font-weight:bold} .tClickable:hover{text-decoration:underline;cursor:pointer}</style>\r\n";

// The page starts as "X" to show that the header is appended and keeps what was there. Null for
// the title gives the program's name, and the space before the closing ">" of the body tag remains
// when no body attributes are given.
TEST_F(PageHeaderTest, AllDefaultsWithoutDocumentGiveTheExactHeader) {
  std::string page = "X";
  tHTMLPageHeader(page, nullptr, false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  std::string expected = std::string("X<!DOCTYPE html>\r\n<html DIR=\"LTR\">\r\n<head>\r\n") +
                         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n" + kScripts +
                         "<title>Nomyra</title>\r\n" +
                         "<style><!--\r\n.Indent{margin-left:5pt;text-indent:-5pt;}\r\n//-->\r\n</style>\r\n" +
                         "</head>\r\n" +
                         "<body contentEditable=\"false\" scroll=\"auto\" text=\"#000000\" bgcolor=\"#FFFFFF\" >\r\n";
  EXPECT_EQ(page, expected);
}

// Fixes where each argument lands: the head lines come before the scripts, each ended by a line
// break, and the extra rules follow .Indent in the same style block. Right to left also moves the
// indent's margin to the other side. Colours are passed without "#", which the header adds.
TEST_F(PageHeaderTest, AllArgumentsGivenRightToLeft) {
  std::vector<std::string> head = {"<style>p{}</style>", "<link href=\"a.css\">"};
  std::string page;
  // A dark colour that the caller gives adds no link-colour rules.
  tHTMLPageHeader(page, "a<b>c", true, "style=\"font-family:Arial\"", "FFFF00", "101010", "b{}\r\n",
                            &head, nullptr);
  std::string expected = std::string("<!DOCTYPE html>\r\n<html DIR=\"RTL\">\r\n<head>\r\n") +
                         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n" +
                         "<style>p{}</style>\r\n<link href=\"a.css\">\r\n" + kScripts + "<title>a&lt;b&gt;c</title>\r\n" +
                         "<style><!--\r\n.Indent{margin-right:5pt;text-indent:-5pt;}\r\nb{}\r\n//-->\r\n</style>\r\n" +
                         "</head>\r\n" +
                         "<body contentEditable=\"false\" scroll=\"auto\" text=\"#FFFF00\" bgcolor=\"#101010\" "
                         "style=\"font-family:Arial\">\r\n";
  EXPECT_EQ(page, expected);
}

// A title is a name as it reads (an entry's, a document's): its markup
// characters are escaped, its letters kept; the program's name as well.
TEST_F(PageHeaderTest, TitleIsEscapedAsText) {
  // The second row holds "&amp;" as typed text. It has to come out as "&amp;amp;", since a title
  // is never taken as markup that is already escaped.
  const struct {
    const char* title;
    const char* shown;
  } cases[] = {
      {"Fish & Chips <b>\"best\"</b> caf\xC3\xA9", "<title>Fish &amp; Chips &lt;b&gt;&quot;best&quot;&lt;/b&gt; caf\xC3\xA9</title>\r\n"},
      {"O'Brien's \xE2\x80\x93 &amp;", "<title>O&#39;Brien&#39;s \xE2\x80\x93 &amp;amp;</title>\r\n"},
  };
  for (const auto& c : cases) {
    std::string page;
    tHTMLPageHeader(page, c.title, false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(page.find(c.shown), std::string::npos) << page;
    // Searching again from one past the first match finds only a second title, so this demands
    // exactly one.
    EXPECT_EQ(page.find("<title>", page.find("<title>") + 1), std::string::npos) << page;
  }
  // With a null title the name is read when the header is built, so the new name shows at once.
  // Its wide U+00E9 reaches the page as the UTF-8 bytes C3 A9.
  context.UseAppName(L"R&D \"T\u00E9rm\"");
  std::string page;
  tHTMLPageHeader(page, nullptr, false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(page.find("<title>R&amp;D &quot;T\xC3\xA9rm&quot;</title>"), std::string::npos) << page;
}

// The link rules need a dark background that comes from the styles and is really used. In the
// third row the style's 101020 is dark, but the caller's FFFFFF replaces it, so light link colours
// would be wrong and none are written.
TEST_F(PageHeaderTest, ColoursFromStylesAndLinkRulesOnlyForTheirDarkBackground) {
  const char kLinkRules[] = "a{color:#5060FF;text-decoration:none;}\r\na:hover{color:#5060FF;text-decoration:underline}\r\n";
  const struct {
    const wchar_t* styleBackground;
    const char* givenBackground;
    const char* bodyColours;
    bool linkRules;
  } cases[] = {
      {L"101020", nullptr, "text=\"#EEEEEE\" bgcolor=\"#101020\"", true},
      {L"FFFFE0", nullptr, "text=\"#EEEEEE\" bgcolor=\"#FFFFE0\"", false},
      {L"101020", "FFFFFF", "text=\"#EEEEEE\" bgcolor=\"#FFFFFF\"", false},
  };
  for (const auto& c : cases) {
    tcStyles set(L"S");
    tcStyleElement* entry = new tcStyleElement(4);
    // The text colour is the same in all rows, which leaves the background as the one thing that
    // decides about the link rules.
    entry->sColourF = L"EEEEEE";
    entry->sColourB = c.styleBackground;
    set.AddStyle(entry);
    std::string page;
    tHTMLPageHeader(page, "-", false, nullptr, nullptr, c.givenBackground, nullptr, nullptr, &set);
    EXPECT_NE(page.find(c.bodyColours), std::string::npos) << page;
    EXPECT_EQ(page.find(kLinkRules) != std::string::npos, c.linkRules) << page;
  }
}

}  // namespace

namespace {

// A file that can be read is embedded whole, so the page does not depend on it later; otherwise a
// link to its address is written. Either way one entry is added per call.
TEST(InlineStylesheet, FileTextInAStyleBlockElseALink) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("a.css"), "body{color:red}\n");
  std::vector<std::string> lines;
  tHTMLInlineStylesheet(tFromUTF8(dir.file("a.css")), lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "<style>\nbody{color:red}\n</style>\n");

  // Passes the same vector again, so a size of 2 shows that entries are appended and the first is
  // kept.
  tHTMLInlineStylesheet(tFromUTF8(dir.file("missing sheet.css")), lines);
  ASSERT_EQ(lines.size(), 2u);
  // rfind from position 0 tests the start alone. Start and end are checked apart because the
  // temporary folder between them differs from run to run.
  EXPECT_EQ(lines[1].rfind("<link href=\"file://", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("missing%20sheet.css\" rel=\"stylesheet\" type=\"text/css\" >"), std::string::npos)
      << lines[1];
}

}  // namespace
