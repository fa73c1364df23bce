/*
 * Builds both word-count pages as complete HTML strings and gathers the numbers for the first.
 * tCountDocumentWords fills three vectors that tWordCountPage then walks by index, with names
 * shifted by one because the whole document has none. Both page functions let tHTMLPageHeader open
 * the page and close body and html themselves. Catalogue texts and names or texts from the
 * document are escaped before they join the markup.
 */
#include "frame/WordCountPage.h"

#include "common/HtmlPages.h"
#include "common/PageHeader.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"

namespace {

std::string Num(uint64_t n) { return tToUTF8(tCommafyIntC(n)); }

// A catalogue text, escaped for the page.
std::string Text(const char* key) { return tEscapeHTMLUTF8(loc::Tr(key)); }

// Leaves the table open: whoever appends it adds the rows and the closing tag.
const char* kTableStart = "<table border=0 style=\"border:1px solid gray;margin-bottom:4px;\">";

// Record 0 counts among numRecords, hence the subtraction: with three records, k = 2 fills the
// text with 2 and 2. k must be below numRecords, which both loops ensure.
std::string Heading(size_t k, size_t numRecords, const std::wstring* name) {
  if (k == 0) return "<b>" + Text("STATISTICS_TOTAL") + "</b>";
  std::string h = "<b>" + tEscapeHTMLUTF8(loc::TrFill("WORDCOUNT_SECTION", {std::to_wstring(k), std::to_wstring(numRecords - 1)}));
  if (name) h += " " + tEscapeHTMLUTF8(*name);
  return h + "</b>";
}

}  // namespace

std::string tWordCountPage(const std::vector<tsWordCounts>& records,
                           const std::vector<uint64_t>& styledTotals,
                           const std::vector<std::wstring>& sectionNames, const tcStyles* styles) {
  std::string page;
  tHTMLPageHeader(page, "-", false, nullptr, nullptr, nullptr, nullptr, nullptr, styles);
  page += "<p style=\"font-family: arial;font-size:1em;\">";
  page += "<div><b>" + Text("WORDCOUNT_TOTALS") + "</b></div>";
  for (size_t k = 0; k < records.size(); ++k) {
    static const std::wstring kNoName;
    // A section beyond the end of sectionNames gets an empty name instead of an out-of-range read.
    const std::wstring* name =
        k == 0 ? nullptr : (k - 1 < sectionNames.size() ? &sectionNames[k - 1] : &kNoName);
    page += Heading(k, records.size(), name);
    page += kTableStart;
    page += "<tr><td>" + Text("WORDCOUNT_DATA") + "</td><td align=\"right\"><b>" +
            Num(records[k].nDataWords) + "</b></td></tr>";
    page += "<tr><td>" + Text("WORDCOUNT_STYLED") + "</td><td align=\"right\"><b>" +
            Num(k < styledTotals.size() ? styledTotals[k] : 0) + "</b></td></tr>";
    page += "</table>";
  }
  page += "<div>&nbsp;</div><div><b>" + Text("WORDCOUNT_PER_FIELD") + "</b></div>";
  for (size_t k = 0; k < records.size(); ++k) {
    const tsWordCounts& r = records[k];
    page += Heading(k, records.size(), nullptr);
    page += kTableStart;
    page += "<tr><td>[text]</td><td align=\"right\">" + Num(r.nTextWords) + "</td></tr>";
    for (const auto& [element, words] : r.mapElementTextWords)
      page += "<tr><td>" + tEscapeHTMLUTF8(element->GetName()) + "-&gt;[text]</td><td align=\"right\">" +
              Num(words) + "</td></tr>";
    // An attribute without an owner element still gets its row, with nothing before the "::".
    for (const auto& [attr, words] : r.mapAttrWords) {
      const tcElement* owner = attr->GetOwnerElement();
      page += "<tr><td>" + tEscapeHTMLUTF8(owner ? owner->GetName() : std::wstring()) + "::" +
              tEscapeHTMLUTF8(attr->GetName()) + "</td><td align=\"right\">" + Num(words) + "</td></tr>";
    }
    page += "</table>";
  }
  page += "</body></html>";
  return page;
}

std::string tTaggedWordCountPage(const std::vector<std::vector<tsTaggedWordCount>>& sections,
                                 const tcStyles* styles) {
  std::string page;
  tHTMLPageHeader(page, "-", false, nullptr, nullptr, nullptr, nullptr, nullptr, styles);
  page += "<div><b>" + Text("WORDCOUNT_TAGGED") + "</b></div>";
  for (const auto& rows : sections) {
    // A section without rows leaves no trace, neither heading nor a zero total. The others each
    // get their own table and sum; no sum runs across sections.
    if (rows.empty()) continue;
    page += "<div>&nbsp;</div><div><b>" + Text("WORDCOUNT_TAGGED_SECTION") + "</b></div><div>&nbsp;</div>";
    page += "<table border=0 cellspacing=1 cellpadding=1>";
    long sum = 0;
    for (const auto& row : rows) {
      page += "<tr><td align=right>" + std::to_string(row.words) + "</td><td>" +
              tEscapeHTMLUTF8(row.entryText) + "</td></tr>";
      if (row.words > 0) sum += row.words;
    }
    page += "<tr><td align=right>" + std::to_string(sum) + "</td><td><b>" +
            Text("STATISTICS_TOTAL") + "</b></td></tr>";
    page += "</table><div>&nbsp;</div>";
  }
  page += "</body></html>";
  return page;
}

bool tCountDocumentWords(tcDocument* doc, const std::function<bool(tcLanguage*, uint64_t&)>& styled,
                         std::vector<tsWordCounts>& records, std::vector<uint64_t>& styledTotals,
                         std::vector<std::wstring>& sectionNames) {
  // Record 0 exists from here on, so a missing document or dictionary yields success with one
  // record of zeros.
  records.assign(1, tsWordCounts());
  styledTotals.assign(1, 0);
  sectionNames.clear();
  if (!doc || !doc->GetDictionary()) return true;
  tStatsCountWords(records[0], doc->GetDictionary());
  const int n = doc->GetNumSections();
  for (int k = 0; k < n; ++k) {
    tcLanguage* section = doc->GetSection(k);
    if (!section) continue;
    // With a single section, styled adds straight into the document's total.
    uint64_t* total = &styledTotals[0];
    if (n > 1) {
      records.emplace_back();
      styledTotals.push_back(0);
      sectionNames.push_back(section->GetAttributeSByID(1));
      tStatsCountWords(records.back(), section);
      // Taken only after push_back, which may move the vector's storage and invalidate earlier
      // pointers into it.
      total = &styledTotals.back();
    }
    // An empty styled is allowed and leaves the styled totals at 0. On cancelling, even record 0
    // goes, so the caller gets empty vectors.
    if (styled && !styled(section, *total)) {
      records.clear();
      styledTotals.clear();
      sectionNames.clear();
      return false;
    }
    // Sections with 120 and 80 styled words give 200 here. For a single section total already
    // points at styledTotals[0], and adding it again would turn 120 into 240.
    if (n > 1) styledTotals[0] += *total;
  }
  return true;
}
