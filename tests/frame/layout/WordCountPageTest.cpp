// The word-count pages.
#include <gtest/gtest.h>

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "frame/WordCountPage.h"
#include "support/ScopedTranslation.h"

namespace {
// The search goes on one character after the start of each match, so overlapping matches count as
// well: "aa" occurs twice in "aaa".
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}
}  // namespace

TEST(WordCountPage, TotalsAndPerSectionBlocksWithEscapedNames) {
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  // The angle brackets in the name make the field rows below prove that names are escaped. The
  // element and its attribute also serve as the map keys, by pointer, so the document has to
  // outlive the page's making.
  tcElement* term = doc.GetDTD()->AddElement(L"Term<x>");
  tcAttribute* note = term->AddAttribute(L"note");

  // The first record is the whole document's and the other three are the sections', which is why
  // there are four entry counts but only three names.
  std::vector<tsWordCounts> records(4);
  records[0].nDataWords = 1234567;
  records[0].nTextWords = 7;
  records[0].mapElementTextWords[term] = 7;
  records[0].mapAttrWords[note] = 3;
  const std::string page =
      tWordCountPage(records, {10, 1, 2, 3}, {L"English", L"French & co", L""}, nullptr);
  EXPECT_NE(std::string::npos, page.find("<b>1,234,567</b>"));
  // The second name belongs to the third record, shown as section 2 of 3. An empty name, as in the
  // next check, leaves just the space after the numbers.
  EXPECT_NE(std::string::npos, page.find("<b>Section 2/3 French &amp; co</b>"));
  EXPECT_NE(std::string::npos, page.find("<b>Section 3/3 </b>"));
  EXPECT_EQ(1u, Count(page, "<b>Section 2/3</b>"));  // per-field half: no names
  EXPECT_EQ(2u, Count(page, "<b>Total</b>"));
  // An element's own text is marked "->[text]", while an attribute is joined to its element's name
  // by "::".
  EXPECT_NE(std::string::npos, page.find("<tr><td>Term&lt;x&gt;-&gt;[text]</td><td align=\"right\">7</td></tr>"));
  EXPECT_NE(std::string::npos, page.find("<tr><td>Term&lt;x&gt;::note</td><td align=\"right\">3</td></tr>"));
  // The closing tags are 14 characters long, so finding them last at size - 14 means that nothing
  // follows them.
  EXPECT_EQ(page.size() - 14, page.rfind("</body></html>"));

  // One section: only the two totals.
  const std::string single = tWordCountPage({tsWordCounts{}}, {0}, {}, nullptr);
  EXPECT_EQ(0u, Count(single, "Section "));
  EXPECT_EQ(2u, Count(single, "<b>Total</b>"));
}

TEST(WordCountPage, TaggedEntriesPerSectionWithTheirSum) {
  // The outer list holds sections and the inner one their tagged entries: 3 + 0 + 4 gives the sum
  // row's 7. An entry of 0 words is still listed, but the second section, which has none, gets no
  // heading.
  const std::string page = tTaggedWordCountPage({{{3, L"apple"}, {0, L"<b>"}, {4, L"pear"}}, {}}, nullptr);
  EXPECT_NE(std::string::npos, page.find("<tr><td align=right>3</td><td>apple</td></tr>"));
  EXPECT_NE(std::string::npos, page.find("<td>&lt;b&gt;</td>"));
  EXPECT_NE(std::string::npos, page.find("<tr><td align=right>7</td><td><b>"));
  EXPECT_EQ(1u, Count(page, "<div><b>Section:</b></div>"));
  EXPECT_EQ(std::string::npos, tTaggedWordCountPage({}, nullptr).find("Section:"));
}

// The pages' own words are the catalogue's, escaped, the section's numbers
// where its markers stand.
TEST(WordCountPage, ThePagesWordsAreTheCataloguesTexts) {
  // The total's text holds markup characters on purpose, to show that catalogue texts are escaped
  // just as names are.
  const testsupport::tcScopedTranslation german({{"STATISTICS_TOTAL", L"Summe <&>"},
                                                 {"WORDCOUNT_SECTION", L"Teil %ls von %ls"},
                                                 {"WORDCOUNT_TOTALS", L"W\u00F6rter insgesamt:"},
                                                 {"WORDCOUNT_DATA", L"Daten"},
                                                 {"WORDCOUNT_STYLED", L"Gestaltet"},
                                                 {"WORDCOUNT_PER_FIELD", L"Je Feld:"},
                                                 {"WORDCOUNT_TAGGED", L"Markierte Eintr\u00E4ge:"},
                                                 {"WORDCOUNT_TAGGED_SECTION", L"Teil:"}});
  // Two records mean a total and one section, so its heading reads "Teil 1 von 1", with the name
  // in the first half and without it in the per-field half.
  const std::string page = tWordCountPage(std::vector<tsWordCounts>(2), {4, 4}, {L"English"}, nullptr);
  for (const char* shown : {"<b>Summe &lt;&amp;&gt;</b>", "<b>Teil 1 von 1 English</b>", "<b>Teil 1 von 1</b>",
                            "<b>W\xC3\xB6rter insgesamt:</b>", "<td>Daten</td>", "<td>Gestaltet</td>",
                            "<b>Je Feld:</b>"})
    EXPECT_NE(std::string::npos, page.find(shown)) << shown << "\n" << page;
  const std::string tagged = tTaggedWordCountPage({{{3, L"apple"}}}, nullptr);
  for (const char* shown : {"<b>Markierte Eintr\xC3\xA4ge:</b>", "<b>Teil:</b>", "<b>Summe &lt;&amp;&gt;</b>"})
    EXPECT_NE(std::string::npos, tagged.find(shown)) << shown << "\n" << tagged;
  // Neither the section's name nor the entry's contains any of these words, so a hit can only be a
  // text of the page that didn't come from the catalogue.
  for (const char* english : {"Total", "Section", "word counts", "Data/Structured", "Styled/Formatted", "Tagged Entry"}) {
    EXPECT_EQ(std::string::npos, page.find(english)) << english;
    EXPECT_EQ(std::string::npos, tagged.find(english)) << english;
  }
}
