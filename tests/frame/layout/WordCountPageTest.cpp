// The word-count pages.
#include <gtest/gtest.h>

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "frame/WordCountPage.h"

namespace {
// Counts occurrences of what in s. The search resumes one character after each hit, so overlapping
// matches count too: "aa" is found twice in "aaa".
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}
}  // namespace

TEST(WordCountPage, TotalsAndPerSectionBlocksWithEscapedNames) {
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  // The angle brackets in the name make the page prove that it escapes element names.
  tcElement* term = doc.GetDTD()->AddElement(L"Term<x>");
  tcAttribute* note = term->AddAttribute(L"note");

  // Record 0 carries the totals and records 1 to 3 belong to the three sections, so there is one
  // record more than there are names. The maps are keyed by the document's element and attribute
  // pointers, so doc must outlive their use.
  std::vector<tsWordCounts> records(4);
  records[0].nDataWords = 1234567;
  records[0].nTextWords = 7;
  records[0].mapElementTextWords[term] = 7;
  records[0].mapAttrWords[note] = 3;
  const std::string page =
      tWordCountPage(records, {10, 1, 2, 3}, {L"English", L"French & co", L""}, nullptr);
  EXPECT_NE(std::string::npos, page.find("<b>1,234,567</b>"));
  EXPECT_NE(std::string::npos, page.find("<b>Section 2/3 French &amp; co</b>"));
  EXPECT_NE(std::string::npos, page.find("<b>Section 3/3 </b>"));
  EXPECT_EQ(1u, Count(page, "<b>Section 2/3</b>"));  // per-field half: no names
  // One total for each half of the page.
  EXPECT_EQ(2u, Count(page, "<b>Total</b>"));
  EXPECT_NE(std::string::npos, page.find("<tr><td>Term&lt;x&gt;-&gt;[text]</td><td align=\"right\">7</td></tr>"));
  EXPECT_NE(std::string::npos, page.find("<tr><td>Term&lt;x&gt;::note</td><td align=\"right\">3</td></tr>"));
  // The closing tags are 14 characters long, so nothing may follow them.
  EXPECT_EQ(page.size() - 14, page.rfind("</body></html>"));

  // One section: only the two totals.
  const std::string single = tWordCountPage({tsWordCounts{}}, {0}, {}, nullptr);
  EXPECT_EQ(0u, Count(single, "Section "));
  EXPECT_EQ(2u, Count(single, "<b>Total</b>"));
}

TEST(WordCountPage, TaggedEntriesPerSectionWithTheirSum) {
  // Two sections, the second without entries. The sum row of the first is 3 + 0 + 4 = 7, and the
  // entry with count 0 is still listed.
  const std::string page = tTaggedWordCountPage({{{3, L"apple"}, {0, L"<b>"}, {4, L"pear"}}, {}}, nullptr);
  EXPECT_NE(std::string::npos, page.find("<tr><td align=right>3</td><td>apple</td></tr>"));
  EXPECT_NE(std::string::npos, page.find("<td>&lt;b&gt;</td>"));
  EXPECT_NE(std::string::npos, page.find("<tr><td align=right>7</td><td><b>"));
  // The empty section gets no heading.
  EXPECT_EQ(1u, Count(page, "<div><b>Section:</b></div>"));
  EXPECT_EQ(std::string::npos, tTaggedWordCountPage({}, nullptr).find("Section:"));
}
