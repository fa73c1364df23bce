#include "search/SectionSearch.h"

#include "common/Privileges.h"

#include <algorithm>
#include <unordered_set>

#include "common/CommandRegistry.h"
#include "common/HtmlPages.h"
#include "common/PageHeader.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/UserText.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Node.h"
#include "fendcore/render/ResultsHTML.h"
#include "fendcore/sort/SortedEntry.h"

// Must come before a new run, because tRunSectionSearch adds to the counters and the list. The
// search text is not set by the run either: the caller fills it in, and while it is empty the page
// leaves out its heading. m_bUnits is not touched here, since each run sets it.
void tcSectionSearchResults::Clear() {
  m_Entries.clear();
  m_nEntriesFound = 0;
  m_nHitsFound = 0;
  m_AttributeHits.clear();
  m_ElementTextHits.clear();
  m_nTextHits = 0;
  m_sSearchText.clear();
}

namespace {

// The dictionary and section element types frame the entries: the field
// breakdown leaves their attributes out.
bool IsFrameElement(const tcElement* e) { return e->GetID() == 1 || e->GetID() == 2; }

// A hit on an attribute counts for that attribute alone. Any other hit raises the text total, and
// a hit in a plain text node also counts for the element around it; CDATA hits stay in the total,
// so the element rows can add up to less than the [text] row.
void CountHit(const tsSearchResult& hit, tcSectionSearchResults& r) {
  if (hit.pAttr) {
    ++r.m_AttributeHits[hit.pAttr];
    return;
  }
  ++r.m_nTextHits;
  if (hit.pNode && hit.pNode->GetClassType() == NODE_TEXTNODE)
    if (tcNode* parent = hit.pNode->GetParent())
      if (tcElement* e = parent->GetElement()) ++r.m_ElementTextHits[e];
}

// A hit of an element's own: on its attributes or a text directly inside.
bool IsOwnHit(const tsSearchResult& hit, const tcNode* unit) {
  // Attribute hits carry the element itself as their node, so this test takes them in.
  if (hit.pNode == unit) return true;
  const int cls = hit.pNode ? hit.pNode->GetClassType() : 0;
  return (cls == NODE_TEXTNODE || cls == NODE_CDATA) && hit.pNode->GetParent() == unit;
}

// A segment of a translation memory or an XLIFF file: its words and codes
// read as one line (tSegmentReadingRuns).
bool IsSegment(const tcNode* n) {
  if (!n->GetElement()) return false;
  const std::wstring name = tLocalElementName(n);
  return name == L"seg" || name == L"source" || name == L"target";
}

// A segment of an XLIFF 1.2 source split into segments: a seg-source's
// mrk mtype="seg". Its line shows its words and codes as a segment's.
bool IsSourceSegment(const tcNode* n) {
  if (!n->GetElement() || tLocalElementName(n) != L"mrk" || n->GetAttributeSByName(L"mtype") != L"seg") return false;
  const tcNode* p = n->GetParent();
  return p && p->GetElement() && tLocalElementName(p) == L"seg-source";
}

// Whether n (a hit's node: a text, or the element of an attribute) is
// something a segment's reader does not read: a code of a segment or what
// it holds (the tool's code, its subflows: its marker stands for them), or
// an XLIFF 2 unit's original data (the tool's codes).
bool IsUnread(const tcNode* n, const tcNode* unit) {
  for (const tcNode* p = n; p; p = p->GetParent()) {
    if (tIsSegmentCode(p) || (p->GetElement() && tLocalElementName(p) == L"originalData")) return true;
    if (p == unit) break;
  }
  return false;
}

// Walks the run's entries (or units), each once, calling found for every
// match.
template <class Found>
bool Walk(const std::wstring& text, const tsSearchContext& given, const tsSectionSearchRun& run, Found found) {
  // Fields the user at work may not see find nothing: an entry found by
  // one would tell him what it holds.
  tsSearchContext ctx = given;
  bool limited = false;
  std::unordered_set<const tcNode*> seen;
  seen.reserve(static_cast<size_t>(std::max(0, run.nEntries)));
  std::vector<tsSearchResult> hits;
  for (int i = 0; i < run.nEntries; ++i) {
    if (run.keepGoing && !run.keepGoing(i)) return false;
    tcNode* node = run.unitAt ? run.unitAt(i) : run.entryAt ? run.entryAt(i) : nullptr;
    if (!node || !seen.insert(node).second) continue;
    if (!limited) {
      limited = true;
      for (const tcAttribute* a : tFieldsHiddenFromUser(tGetNodeDoc(node)))
        ctx.aExcludedAttributes.push_back(const_cast<tcAttribute*>(a));
    }
    hits.clear();
    bool match = run.search ? run.search(text, node, hits, ctx) : tSearch(text, node, hits, ctx);
    if (match && run.unitAt) {
      // An element matches by its own texts; a segment by the words its
      // reader reads, not by its codes' texts.
      const bool own = run.bOwnTextOnly;
      hits.erase(std::remove_if(hits.begin(), hits.end(),
                                [node, own](const tsSearchResult& h) {
                                  return own ? !IsOwnHit(h, node) : IsUnread(h.pNode, node);
                                }),
                 hits.end());
      match = !hits.empty();
    }
    if (match) found(node, hits);
  }
  return true;
}

using loc::TrHtml;

// The breakdown's order: the structure's element and attribute order; what
// the structure no longer holds comes last, in the maps' order.
template <class Key>
std::vector<std::pair<Key*, int32_t>> InStructureOrder(const std::map<Key*, int32_t>& counts,
                                                       const std::function<int(const Key*)>& rank) {
  std::vector<std::pair<Key*, int32_t>> rows(counts.begin(), counts.end());
  // The sort must be stable: keys outside the structure share one rank and would otherwise lose
  // the maps' order.
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
  return rows;
}

void AppendBreakdown(std::string& page, const tsSearchResultsPage& in, const std::string& f) {
  const tcSectionSearchResults& r = *in.pResults;
  if (r.m_nHitsFound <= 0 || (r.m_AttributeHits.empty() && r.m_ElementTextHits.empty())) return;
  std::map<const void*, int> order;
  for (int i = 0, n = 0; in.pDTD && i < in.pDTD->GetNumElements(); ++i) {
    tcElement* e = in.pDTD->GetElement(i);
    order[e] = n++;
    for (int k = 0; k < e->GetNumAttributes(); ++k) order[e->GetAttribute(k)] = n++;
  }
  auto rank = [&](const void* p) {
    auto it = order.find(p);
    return it == order.end() ? static_cast<int>(order.size()) : it->second;
  };
  page += "<br><br>" + std::string(kHTMLScrollsSideways) +
          "<table border=0 cellpadding=1 cellspacing=0 style=\"font-size:1em;border:1px solid #777777\">";
  for (const auto& row : InStructureOrder<tcAttribute>(r.m_AttributeHits, rank)) {
    if (row.second == 0) continue;
    const tcElement* e = row.first->GetOwnerElement();
    page += tStrFormat8("<tr><td>%s::%s</td><td align=\"right\">%d</td><td>", tEscapeHTMLUTF8(e ? e->GetName() : L"").c_str(),
                        tEscapeHTMLUTF8(row.first->GetName()).c_str(), row.second);
    if (!r.m_bUnits)
      page += tStrFormat8("(<a href=\"plov://SEARCH_AS_FILTER:%u,%u/\">%s</a>)", e ? e->GetID() : 0u,
                          row.first->GetID(), f.c_str());
    page += "</td></tr>";
  }
  // Units are not filtered: their rows count without the filter links.
  if (r.m_nTextHits > 0 && r.m_bUnits)
    page += tStrFormat8("<tr><td>%s</td><td align=\"right\">%d</td><td></td></tr>", "[text]", r.m_nTextHits);
  else if (r.m_nTextHits > 0)
    page += tStrFormat8(
        "<tr><td>%s</td><td align=\"right\">%d</td><td>(<a href=\"plov://SEARCH_AS_FILTER:0,0/\">%s</a>)</td></tr>",
        "[text]", r.m_nTextHits, f.c_str());
  for (const auto& row : InStructureOrder<tcElement>(r.m_ElementTextHits, rank))
    page += r.m_bUnits
                ? tStrFormat8("<tr><td>%s->%s</td><td align=\"right\">%d</td><td></td></tr>",
                              tEscapeHTMLUTF8(row.first->GetName()).c_str(), "[text]", row.second)
                : tStrFormat8("<tr><td>%s->%s</td><td align=\"right\">%d</td><td><a "
                              "href=\"plov://SEARCH_AS_FILTER:%u,0/\">%s</a></td></tr>",
                              tEscapeHTMLUTF8(row.first->GetName()).c_str(), "[text]", row.second,
                              row.first->GetID(), f.c_str());
  page += "</table></div>";
}

// Rows of units: the unit's list row as a link that shows it, then the unit.
void AppendUnitRows(std::string& page, const tsSearchResultsPage& in) {
  const tcSectionSearchResults& r = *in.pResults;
  const size_t end = std::min(static_cast<size_t>(in.nFirst) + static_cast<size_t>(in.nPerPage), r.m_Entries.size());
  const std::string unitTitle = loc::TrHtml("SEARCH_SHOW_UNIT_TITLE");
  for (size_t k = in.nFirst; k < end; ++k) {
    const tsSectionSearchEntry& record = r.m_Entries[k];
    int row = -1;
    const tcNode* unit = in.findUnit ? in.findUnit(record.nID, row) : nullptr;
    if (!unit) continue;
    page += tStrFormat8("<tr><td valign=top align=right id=\"sru%u\">", record.nID);
    // The link names the node of the unit's first hit too: the unit shown,
    // the segment that holds it is selected.
    const tcNode* first = record.hits.empty() ? nullptr : record.hits.front().pNode;
    const std::string link = first && first != unit ? tStrFormat8("%u,%u", record.nID, first->GetID())
                                                    : tStrFormat8("%u", record.nID);
    page += "<a href=\"plov://SEARCH_SHOW_UNIT:" + link + "/\" title=\"" + unitTitle +
            tStrFormat8("\">%d</a></td><td>", row + 1);
    tAppendSearchUnitHTML(page, unit, record.hits, in.bOwnTextOnly);
    page += "</td></tr>\r\n";
  }
}

void AppendRows(std::string& page, const tsSearchResultsPage& in) {
  const tcSectionSearchResults& r = *in.pResults;
  if (r.m_bUnits) {
    AppendUnitRows(page, in);
    return;
  }
  if (!in.bIsSection) return;
  const std::string tagImage = in.imageURL ? in.imageURL(L"Images/Menu/Tag.png") : std::string();
  const size_t end = std::min(static_cast<size_t>(in.nFirst) + static_cast<size_t>(in.nPerPage), r.m_Entries.size());
  std::vector<tsHighlight> highlights;
  for (size_t k = in.nFirst; k < end; ++k) {
    const tsSectionSearchEntry& record = r.m_Entries[k];
    const tcEntry* entry = in.findEntry ? in.findEntry(record.nID) : nullptr;
    if (!entry) {
      page += "<tr><td style=\"font-size:3pt\">&nbsp;</td><td style=\"font-size:3pt\">&nbsp;</td></tr>";
      continue;
    }
    const bool tagged = in.isTagged && in.isTagged(entry);
    page += tStrFormat8("<tr><td%s valign=center id=\"srs%u\">", tagged ? " class=\"tagged\"" : "", record.nID);
    page += tStrFormat8("<a href=\"plov://SEARCH_TAG_ENTRY:%u/\">", record.nID);
    page += tagImage.empty() ? std::string("&#9873;</a></td><td>")
                             : "<img src=\"" + tagImage + "\" border=0 width=16 height=16></a></td><td>";
    highlights.clear();
    for (const tsSearchResult& hit : record.hits) highlights.push_back(tSearchHitHighlight(hit));
    if (in.render) in.render(page, entry, highlights.empty() ? nullptr : &highlights);
    page += "</td></tr>\r\n";
  }
}

}  // namespace

// Adds the matches of one run to results, which the caller has cleared. Returns false when
// keepGoing stopped the walk; the results then hold what was found so far.
bool tRunSectionSearch(const std::wstring& text, const tsSearchContext& ctx, const tsSectionSearchRun& run,
                       tcSectionSearchResults& results) {
  if (run.bFieldBreakdown && run.pDTD) {
    for (int i = 0; i < run.pDTD->GetNumElements(); ++i) {
      const tcElement* e = run.pDTD->GetElement(i);
      if (IsFrameElement(e)) continue;
      // Entering each attribute with 0 also keeps the map from being empty, so the breakdown
      // appears even when all hits are in CDATA text.
      for (int k = 0; k < e->GetNumAttributes(); ++k) results.m_AttributeHits[e->GetAttribute(k)] = 0;
    }
  }
  results.m_bUnits = static_cast<bool>(run.unitAt);
  return Walk(text, ctx, run, [&](tcNode* entry, std::vector<tsSearchResult>& hits) {
    // Counting fields and taking the size must come before the swap below, which leaves hits
    // empty.
    if (run.bFieldBreakdown)
      for (const tsSearchResult& hit : hits) CountHit(hit, results);
    ++results.m_nEntriesFound;
    results.m_nHitsFound += static_cast<int32_t>(hits.size());
    // The totals go on past the limit, so the page can report all matches although the list stops
    // growing.
    if (results.m_nEntriesFound > kSearchMaxStoredEntries) return;
    results.m_Entries.emplace_back();
    results.m_Entries.back().nID = entry->GetID();
    // The limit compares the number of entries, not of hits: the first kSearchMaxStoredHits
    // matching entries keep their hits, later ones just their ID. The swap saves a copy, and Walk
    // clears the vector before the next node.
    if (results.m_nEntriesFound <= kSearchMaxStoredHits) results.m_Entries.back().hits.swap(hits);
  });
}

bool tFindSectionSearchMatches(const std::wstring& text, const tsSearchContext& ctx, const tsSectionSearchRun& run,
                               std::vector<tcEntry*>& matches) {
  // Units are not tcEntry objects, and the cast below would be wrong for them, so a run over units
  // counts as complete with no matches.
  if (run.unitAt) return true;
  return Walk(text, ctx, run,
              [&](tcNode* entry, std::vector<tsSearchResult>&) { matches.push_back(static_cast<tcEntry*>(entry)); });
}

// Clamps to 1..50000 while still in 64 bits, so a huge preference can't wrap when it becomes an
// int: 0 gives 1 and 60000 gives 50000.
int tSearchResultsPerPage(int64_t preference) {
  return static_cast<int>(std::min<int64_t>(50000, std::max<int64_t>(1, preference)));
}

// A row outside the results falls back to the first page: with 120 found, 119 is kept while 120
// and -1 give 0. The row need not be a multiple of the page size.
uint32_t tSearchResultsPageFirst(int64_t n, int32_t entriesFound) {
  return n >= 0 && n < entriesFound ? static_cast<uint32_t>(n) : 0u;
}

void tAppendSearchResultsNav(std::string& page, int32_t found, uint32_t first, int perPage,
                             const std::function<std::string(const std::wstring& file)>& imageURL) {
  const int64_t N = found, S = first, P = std::max(1, perPage);
  if (N <= P) return;
  page += " <b>" + tEscapeHTMLUTF8(tFormatCatalogText(loc::Tr("SEARCH_SHOWING_RANGE"),
                                                     {std::to_wstring(S + 1), std::to_wstring(std::min(S + P, N))}));
  page += "</b><table border=0 cellspacing=0 cellpadding=0><tr><td>[</td>";
  // Without the picture the page shows a text arrow in its place.
  auto image = [&](const wchar_t* file, const char* standIn) {
    const std::string url = imageURL ? imageURL(file) : std::string();
    return url.empty() ? std::string(standIn) : "<img align=middle src=\"" + url + "\" border=0 width=16 height=16>";
  };
  auto link = [](int64_t row, const std::string& inner) {
    return tStrFormat8("<a href=\"plov://SEARCH_RESULTS_PAGE:%lld\">", static_cast<long long>(row)) + inner + "</a>";
  };
  const char* cell = "<td valign=center align=center style=\"width:18px\">";
  page += cell;
  page += S != 0 ? link(0, image(L"Images/Menu/First.png", "|&lt;")) : "&nbsp;";
  page += "</td>";
  page += cell;
  page += S != 0 ? link(std::max<int64_t>(0, S - P), image(L"Images/Menu/Previous.png", "&lt;")) : "&nbsp;";
  page += "</td><td valign=center align=center>";
  const int64_t K = (N + P - 1) / P;
  const std::string M = K < 10 ? "&nbsp;" : "";
  for (int64_t i = 0; i < K; ++i) {
    const long long number = static_cast<long long>(i + 1);
    if (i * P <= S && S <= i * P + P - 1) {
      page += " " + M + std::to_string(number) + M;
      continue;
    }
    const bool listed = i == K - 1 || i <= 15 || (i <= 59 && number % 10 == 0) || (i >= 60 && number % 100 == 0);
    if (listed) page += " " + link(i * P, M + std::to_string(number) + M);
  }
  page += "</td>";
  page += cell;
  page += std::min(S + P, N) < N ? link(S + P, image(L"Images/Menu/Next.png", "&gt;")) : "&nbsp;";
  page += "</td>";
  page += cell;
  page += S < P * (K - 1) ? link(P * (K - 1), image(L"Images/Menu/Last.png", "&gt;|")) : "&nbsp;";
  page += "</td><td>]</td></tr></table>";
}

std::string tBuildSearchResultsPage(const tsSearchResultsPage& in) {
  std::string page;
  if (!in.pResults) return page;
  const tcSectionSearchResults& r = *in.pResults;
  page.reserve((static_cast<size_t>(in.nPerPage) + 8) * 128);
  if (in.header)
    in.header(page);
  else
    tHTMLPageHeader(page, "-", false, "style=\"font-size:1em;\"", nullptr, nullptr,
                    "td.tagged{border-right:2px solid red}", nullptr, in.pStyles);
  // The heading wraps in a narrow pane, a searched text without blanks (a
  // path, an address) within the word; the rows and the breakdown, as wide
  // as their widest word, scroll sideways in boxes of their own.
  const char* font = in.bArialUnicode ? "Arial Unicode MS,Arial,Times New Roman" : "Arial,Times New Roman";
  page += std::string("<span style=\"font-family:") + font + ";font-size:1.2em;" + kHTMLBreakLongWords + "\">";
  if (!r.m_sSearchText.empty()) {
    page += "<b>" + TrHtml("SEARCH_SEARCHED_FOR") + ": " + tEscapeHTMLUTF8(r.m_sSearchText) + "<br>";
    if (in.bFilterOn) page += "<i>" + TrHtml("SEARCH_FILTER_ON") + "</i><br>";
    const std::string found = TrHtml("SEARCH_RESULTS_FOUND");
    if (r.m_nHitsFound > 0) {
      // The hits and the entries (or units) they are in, the catalogue's
      // words for one entry and for several.
      const char* counts = r.m_bUnits ? (r.m_nEntriesFound == 1 ? "SEARCH_HITS_IN_UNITS_ONE" : "SEARCH_HITS_IN_UNITS_MULTIPLE")
                                      : (r.m_nEntriesFound == 1 ? "SEARCH_HITS_IN_ENTRIES_ONE"
                                                                : "SEARCH_HITS_IN_ENTRIES_MULTIPLE");
      page += found + ": <a href=\"plov://SEARCH_SHOW_FIELDS/\">" +
              tEscapeHTMLUTF8(tFormatCatalogText(loc::Tr(counts), {std::to_wstring(r.m_nHitsFound), std::to_wstring(r.m_nEntriesFound)})) + "</a>.";
    } else
      page += tStrFormat8("%s: %d [%d].", found.c_str(), r.m_nHitsFound, r.m_nEntriesFound);
    page += "</b>";
  }
  const std::string f = TrHtml("STATISTICS_FILTER");
  // The bar's links show the labels and help of the window's link words
  // that run them; units are neither tagged nor filtered: the breakdown is
  // what applies to them.
  std::string bar;
  for (const wchar_t* word : {L"SEARCH_TAG_ALL", L"SEARCH_UNTAG_ALL", L"SEARCH_AS_FILTER", L"SEARCH_AS_FILTER_HIDE",
                              L"SEARCH_SHOW_FIELDS"}) {
    if (r.m_bUnits && std::wstring(word) != L"SEARCH_SHOW_FIELDS") continue;
    const std::string link =
        in.commands ? tPageWordAnchor(*in.commands, "section", word, "plov://" + tToUTF8(word) + "/") : std::string();
    if (!link.empty()) bar += (bar.empty() ? "" : " | ") + link;
  }
  page += "&nbsp;&nbsp;[ " + bar + " ]</span>";
  AppendBreakdown(page, in, f);
  page += "<br>";
  tAppendSearchResultsNav(page, r.m_nEntriesFound, in.nFirst, in.nPerPage, in.imageURL);
  page += "<br>";
  // The rows' table only with rows in it: an empty bordered table shows as
  // a lone dot under the link line.
  std::string rows;
  AppendRows(rows, in);
  if (!rows.empty())
    page += std::string(kHTMLScrollsSideways) + "<table border=1 cellpadding=2 cellspacing=0>\r\n" + rows +
            "</table>\r\n</div>";
  page += "<br>";
  tAppendSearchResultsNav(page, r.m_nEntriesFound, in.nFirst, in.nPerPage, in.imageURL);
  page += "</body></html>";
  return page;
}

namespace {

bool IsTextNode(const tcNode* n) {
  const int cls = n->GetClassType();
  return cls == NODE_TEXTNODE || cls == NODE_CDATA;
}

std::wstring NodeLanguage(const tcNode* n) {
  // xml:lang wins over lang when an element has both.
  std::wstring l = n->GetAttributeSByName(L"xml:lang");
  return l.empty() ? n->GetAttributeSByName(L"lang") : l;
}

// The language a line of the unit is in: the element's or an enclosing
// one's up to the unit, for XLIFF's source and target that of their file.
std::wstring UnitLineLanguage(const tcNode* holder, const tcNode* unit) {
  for (const tcNode* n = holder; n; n = n->GetParent()) {
    if (!n->GetElement()) continue;
    const std::wstring l = NodeLanguage(n);
    if (!l.empty()) return l;
    if (n == unit) break;
  }
  // XLIFF 1.2's file or XLIFF 2's root gives it.
  const std::wstring& name = holder->GetElementName();
  if (name != L"source" && name != L"target") return std::wstring();
  return tXLIFFLanguage(holder, name == L"target");
}

// Model text as the page shows it, with the ranges marked: a range that
// starts or ends inside a two-character code ("%%", "%n") takes the code in.
std::string MarkedUserTextHTML(const std::wstring& markup, std::vector<std::pair<int, int>> ranges) {
  const int n = static_cast<int>(markup.size());
  // boundary[i] is false where position i is the second character of a code. One place more than
  // the text has characters is needed because a range may end at n.
  std::vector<bool> boundary(static_cast<size_t>(n) + 1, true);
  // The increment steps over the character after the percent sign, so %%n reads as the code %% and
  // a plain n.
  for (int i = 0; i + 1 < n; ++i)
    if (markup[static_cast<size_t>(i)] == L'%') boundary[static_cast<size_t>(++i)] = false;
  // In sorted order the text can be written in one pass, with at as the end of what is already
  // out.
  std::sort(ranges.begin(), ranges.end());
  std::string out;
  auto piece = [&](int from, int to, bool marked) {
    if (to <= from) return;
    // Each piece is converted on its own, so a cut inside a code would leave two halves that no
    // longer convert. Line breaks are put in after the escaping, or their tags would be escaped
    // too.
    std::string html = tEscapeHTMLUTF8(tMarkupToUserText(markup.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)),
                                                         teUserText::Show));
    tStrReplace8(html, "\n", "<br>");
    out += marked ? "<span style=\"background-color:#FFE066\">" + html + "</span>" : html;
  };
  int at = 0;
  for (const auto& r : ranges) {
    // Starting no earlier than at keeps overlapping ranges from repeating text: 0..4 and 2..6 are
    // marked as 0..4 and 4..6. For a%nb a range of length 1 at index 2 moves its start back to 1
    // and marks the whole %n.
    int from = std::max(at, std::min(n, r.first));
    int to = std::min(n, r.first + r.second);
    while (from > at && !boundary[static_cast<size_t>(from)]) --from;
    while (to < n && !boundary[static_cast<size_t>(to)]) ++to;
    if (to <= from) continue;
    piece(at, from, false);
    piece(from, to, true);
    at = to;
  }
  piece(at, n, false);
  return out;
}

}  // namespace

void tAppendSearchUnitHTML(std::string& page, const tcNode* unit, const std::vector<tsSearchResult>& hits,
                           bool ownTextOnly) {
  if (!unit) return;
  auto rangesOf = [&hits](const tcNode* n, const tcAttribute* a) {
    std::vector<std::pair<int, int>> ranges;
    for (const tsSearchResult& h : hits)
      if (h.pNode == n && h.pAttr == a) ranges.emplace_back(h.nStart, h.nLength);
    return ranges;
  };
  // The elements that hold text directly, in document order; a segment
  // holds what stands inside it (its codes and their texts among them).
  std::vector<tcNode*> all;
  if (!ownTextOnly) unit->GetAllDescendants(all);
  std::vector<const tcNode*> holders{unit};
  for (const tcNode* n : all) {
    if (!n->GetElement() || IsUnread(n, unit)) continue;
    bool inSegment = false;
    for (const tcNode* p = n->GetParent(); p && p != unit && !inSegment; p = p->GetParent())
      inSegment = IsSegment(p) || IsSourceSegment(p);
    if (!inSegment) holders.push_back(n);
  }
  bool first = true;
  for (const tcNode* holder : holders) {
    std::string line;
    bool hasText = false;
    // A segment's words with their hits, each code by its marker in its
    // place, as on the unit's own page (tCodeMarkerHTML).
    const std::function<void(const tcNode*)> appendTexts = [&](const tcNode* n) {
      for (const tcNode* c : n->GetChildren()) {
        tsSegmentRun code, end;
        if (IsTextNode(c)) {
          const std::wstring text = static_cast<const tcText*>(c)->GetTextW();
          if (text.find_first_not_of(L" \t\r\n") != std::wstring::npos) hasText = true;
          line += MarkedUserTextHTML(text, rangesOf(c, nullptr));
        } else if (ownTextOnly || !(IsSegment(holder) || IsSourceSegment(holder))) {
          continue;
        } else if (tSegmentCodeMarker(c, code)) {
          line += tToUTF8(tCodeMarkerHTML(code.marker));
          hasText = true;
        } else {
          const bool paired = tSegmentPairedCodeEnds(c, code, end);
          if (paired) line += tToUTF8(tCodeMarkerHTML(code.marker));
          appendTexts(c);
          if (paired) line += tToUTF8(tCodeMarkerHTML(end.marker));
          hasText = hasText || paired;
        }
      }
    };
    appendTexts(holder);
    if (!hasText) continue;
    std::wstring label = UnitLineLanguage(holder, unit);
    if (IsSourceSegment(holder)) {
      const std::wstring mid = holder->GetAttributeSByName(L"mid");
      label = mid.empty() ? loc::Tr("SEARCH_UNIT_SOURCE_SEGMENT") : loc::TrFill("SEARCH_UNIT_SOURCE_SEGMENT_NUMBERED", {mid});
    } else if (label.empty()) {
      // An element of another vocabulary than the file's format (a
      // tool's extension) by its name and its prefix.
      const std::wstring& name = holder->GetElementName();
      const size_t colon = name.find(L':');
      label = colon == std::wstring::npos || colon == 0
                  ? name
                  : loc::TrFill("SEARCH_UNIT_EXTENSION_ELEMENT", {name.substr(colon + 1), name.substr(0, colon)});
    }
    page += first ? "" : "<br>";
    page += "<b>" + tEscapeHTMLUTF8(label) + "</b>: " + line;
    first = false;
  }
  // Matched attributes, each once.
  std::vector<std::pair<const tcNode*, const tcAttribute*>> shown;
  for (const tsSearchResult& h : hits) {
    if (!h.pAttr || !h.pNode) continue;
    const std::pair<const tcNode*, const tcAttribute*> key(h.pNode, h.pAttr);
    if (std::find(shown.begin(), shown.end(), key) != shown.end()) continue;
    shown.push_back(key);
    page += first ? "" : "<br>";
    page += "<i>" + tEscapeHTMLUTF8(h.pNode->GetElementName() + L" " + h.pAttr->GetName()) + "</i>: " +
            MarkedUserTextHTML(h.pNode->GetAttributeS(h.pAttr), rangesOf(h.pNode, h.pAttr));
    first = false;
  }
}

// Narrows a search filter to one field given as element ID, comma, attribute ID. 0,0 means all
// text, 5,0 the text of element 5, and 5,3 its attribute 3. Returns false for other input or an
// unknown attribute; the list of excluded attributes has been emptied even then.
bool tApplySearchFieldRestriction(const tcDTD* dtd, const std::wstring& args, tcFilterSearchSection& filter) {
  tsSearchContext& ctx = filter.m_Context;
  ctx.aExcludedAttributes.clear();
  const size_t comma = args.find(L',');
  if (comma == std::wstring::npos || args.find(L',', comma + 1) != std::wstring::npos) return false;
  auto number = [](const std::wstring& s, uint32_t& out) {
    // Nine digits at most keep the value below the 32-bit limit, and the digit test keeps stoul
    // from throwing.
    if (s.empty() || s.size() > 9 || s.find_first_not_of(L"0123456789") != std::wstring::npos) return false;
    out = static_cast<uint32_t>(std::stoul(s));
    return true;
  };
  uint32_t e = 0, a = 0;
  if (!number(args.substr(0, comma), e) || !number(args.substr(comma + 1), a)) return false;
  // The context has a list of what to skip, so searching one attribute means listing all the
  // others; null lists every one.
  auto excludeAllBut = [&](const tcAttribute* keep) {
    for (int i = 0; dtd && i < dtd->GetNumElements(); ++i) {
      const tcElement* el = dtd->GetElement(i);
      for (int k = 0; k < el->GetNumAttributes(); ++k)
        if (el->GetAttribute(k) != keep) ctx.aExcludedAttributes.push_back(el->GetAttribute(k));
    }
  };
  tcElement* element = e != 0 && dtd ? dtd->FindElementByID(e) : nullptr;
  // An element ID the structure doesn't have is handled like 0: all text is searched and no
  // attribute.
  if (!element) {
    excludeAllBut(nullptr);
    ctx.bSearchAllText = true;
    return true;
  }
  if (a == 0) {
    ctx.aTextElements.assign(1, element);
    excludeAllBut(nullptr);
    ctx.bSearchAllText = false;
    return true;
  }
  const tcAttribute* attribute = element->FindAttributeByID(a);
  if (!attribute) return false;
  excludeAllBut(attribute);
  ctx.bSearchAllText = false;
  return true;
}

// The number, not the position, names a quickset: Empty field stands at position 13 but has number
// 12, because a row with -1 and no label comes before it. New rows must not shift the numbers.
const std::vector<tsQuicksetRow>& tSearchQuicksetRows() {
  static const std::vector<tsQuicksetRow> rows = {
      {0, L"Today"},
      {1, L"Yesterday"},
      {2, L"Last 2 days"},
      {3, L"Last 3 days"},
      {4, L"Last 7 days"},
      {5, L"Last 10 days"},
      {6, L"Last 14 days"},
      {7, L"Last 30 days"},
      {8, L"This month (so far)"},
      {9, L"Last two months"},
      {10, L"Last three months"},
      {11, L"Last month"},
      {-1, L""},
      {12, L"Empty field"},
      {13, L"Non-empty field"},
      {-1, L""},
      {14, L"Multi-word field"},
      {15, L"Single-word field"},
      {16, L"Two-word field"},
      {17, L"Three-word field"},
      {18, L"Four-word field"},
      {19, L"Five-word field"},
      {20, L"Two or more words"},
      {21, L"Three or more words"},
      {-1, L""},
      {22, L"Starts with 'A'"},
      {23, L"Starts with uppercase"},
      {24, L"Starts with lowercase"},
      {25, L"Ends with fullstop"},
      {26, L"Ends not with fullstop"}};
  return rows;
}

// Handed to the lookup as the text. If it comes back unchanged, the quickset sets no text, which
// an empty string could not tell apart from a quickset that sets an empty text.
const wchar_t* const kSearchLeaveUnchangedMarker = L"_leave_unchanged_magic_number_F3EBCE21_";

tsQuicksetOutcome tSearchQuickset(int index, tSearchShortcutFunction lookup) {
  tsQuicksetOutcome out;
  std::wstring text = kSearchLeaveUnchangedMarker;
  (lookup ? lookup : &tGetSearchShortcut)(index, text, out.nRegEx, out.nWholeWord, out.nCaseSensitive);
  if (text != kSearchLeaveUnchangedMarker) {
    out.bSetText = true;
    out.sText = text;
  }
  return out;
}

// Returns a new filter that the caller owns, or null when the index is out of range or the lookup
// fails. The filter shows the matches and searches both attributes and text.
tcFilterSearchSection* tNewQuicksetFilter(int index, tSearchShortcutFunction lookup) {
  if (index < 0 || index >= kSearchQuicksetReset) return nullptr;
  std::wstring text;
  int regEx = 0, wholeWord = 0, caseSensitive = 0;
  if (!(lookup ? lookup : &tGetSearchShortcut)(index, text, regEx, wholeWord, caseSensitive)) return nullptr;
  tcFilterSearchSection* f = new tcFilterSearchSection();
  f->m_bHideMatches = false;
  f->m_sText = text;
  f->m_Context.bAllHits = true;
  f->m_Context.bSearchAttributes = true;
  f->m_Context.bCaseSensitive = caseSensitive != 0;
  f->m_Context.bWholeWordOnly = wholeWord != 0;
  f->m_Context.bLists = true;
  f->m_Context.bRegEx = regEx != 0;
  f->m_Context.bSearchAllText = true;
  return f;
}

tcFilterSearchSection* tNewSearchFilter(const std::wstring& text, const tsSearchContext& ctx, bool show) {
  tcFilterSearchSection* f = new tcFilterSearchSection();
  f->m_bHideMatches = !show;
  f->m_sText = text;
  f->m_Context.bCaseSensitive = ctx.bCaseSensitive;
  f->m_Context.bWholeWordOnly = ctx.bWholeWordOnly;
  f->m_Context.bLists = ctx.bLists;
  f->m_Context.bRegEx = ctx.bRegEx;
  f->m_Context.aExcludedAttributes = ctx.aExcludedAttributes;
  f->m_Context.bSearchAllText = ctx.bSearchAllText;
  f->m_Context.aTextElements = ctx.aTextElements;
  f->m_Context.aSkippedTextElements = ctx.aSkippedTextElements;
  f->m_Context.fSkipsTextOf = ctx.fSkipsTextOf;
  f->ApplySearchSettings();
  return f;
}

std::wstring tSearchRegexHelpText() {
  static const wchar_t* const lines[] = {L"Regular Expression Quick-help:",
                                         L"",
                                         L"^   Beginning of field",
                                         L"$   End of field",
                                         L".   Single-character wildcard, e.g. 'gr.y'",
                                         L"?   Zero or one of preceding character(s) ('optional'), e.g. 'loo?se'",
                                         L"+   One or more of preceding character(s), e.g. 'lo+se'",
                                         L"*   Zero or more of preceding character(s), e.g. 'loo*se'",
                                         L"(string){n}   Match string n times, e.g. 'lo{2}se'",
                                         L"[...]   Character group, or character range, e.g. '[a-z0-9]'",
                                         L"[^...]   Inverse ('not') character group",
                                         L"\\   'Escape' following regular expression special character, e.g. '\\.'",
                                         L"",
                                         L"\\w+   Word (/ word count)",
                                         L"",
                                         L"^$   Empty field"};
  std::wstring out;
  for (const wchar_t* line : lines) {
    // Each line but the first gets its break in front, so empty lines stay as blank lines and the
    // text ends without a break.
    if (!out.empty() || line != lines[0]) out += L"\n";
    out += line;
  }
  return out;
}

namespace {

// The query's controls in a pane s.width wide, from its top down to
// queryExtent.
tsSearchPaneLayout LayoutQuery(const tsSearchPaneSizes& s) {
  tsSearchPaneLayout l;
  const int W = s.width;
  const int R = std::max(s.textH, s.searchButtonH);
  // The box keeps room for a few words: in a narrow pane the buttons go
  // below it, the field restriction first, then the Search button.
  const int leastBox = std::min(W, kSearchBoxLeastWidth);
  int top = R;
  if (W - s.searchButtonW - s.fieldsButtonW >= leastBox) {
    int right = W;
    if (s.fieldsButtonW > 0) {
      l.fieldsButton = {W - s.fieldsButtonW, 0, s.fieldsButtonW, R};
      right = l.fieldsButton.x;
    }
    l.searchButton = {right - s.searchButtonW, 0, s.searchButtonW, R};
    l.searchBox = {0, 0, std::max(0, l.searchButton.x), R};
  } else if (W - s.searchButtonW >= leastBox) {
    l.searchButton = {W - s.searchButtonW, 0, s.searchButtonW, R};
    l.searchBox = {0, 0, l.searchButton.x, R};
    if (s.fieldsButtonW > 0) {
      l.fieldsButton = {0, R + 1, std::min(W, s.fieldsButtonW), R};
      top = 2 * R + 1;
    }
  } else {
    l.searchBox = {0, 0, W, R};
    l.searchButton = {0, R + 1, std::min(W, s.searchButtonW), R};
    top = 2 * R + 1;
    if (s.fieldsButtonW > 0 && s.searchButtonW + s.fieldsButtonW <= W) {
      l.fieldsButton = {s.searchButtonW, R + 1, s.fieldsButtonW, R};
    } else if (s.fieldsButtonW > 0) {
      l.fieldsButton = {0, 2 * R + 2, std::min(W, s.fieldsButtonW), R};
      top = 3 * R + 2;
    }
  }
  const int C = s.checkH, Q = s.quicksetsW;
  const int helpW = 2 * C + 7;
  const int G = W - Q - helpW;
  const int half = G / 2;
  // The second column as far left as the first lets it, so that its labels
  // end before the buttons.
  const int first = std::max(s.caseW, s.wholeWordW), second = std::max(s.regExW, s.useFiltersW);
  const int column = std::max(first, std::min(half, G - second));
  int Y = top + 2 * C + 4;
  if (std::max(first, second) > G) {
    // Not even one column beside the buttons: the boxes take the pane's
    // width and the buttons a row below them.
    l.caseSensitive = {0, top + 1, W, C};
    l.wholeWord = {0, top + C + 3, W, C};
    l.regEx = {0, top + 2 * C + 5, W, C};
    l.useFilters = {0, top + 3 * C + 7, W, C};
    const int buttons = top + 4 * C + 8;
    l.quicksets = {0, buttons, std::min(Q, W), 2 * C + 2};
    if (Q + helpW <= W) {
      l.help = {Q, buttons, helpW, 2 * C + 2};
      Y = buttons + 2 * C + 3;
    } else {
      // Not both side by side: the help below the quick-sets (beside them
      // in a pane narrower than about 137 px it lay past the pane's edge).
      l.help = {0, buttons + 2 * C + 3, std::min(helpW, W), 2 * C + 2};
      Y = buttons + 2 * (2 * C + 3);
    }
  } else {
    if (first + second > G) {
      // No room for two columns: one below the other, none on another's label.
      l.caseSensitive = {0, top + 1, G, C};
      l.wholeWord = {0, top + C + 3, G, C};
      l.regEx = {0, top + 2 * C + 5, G, C};
      l.useFilters = {0, top + 3 * C + 7, G, C};
      Y = top + 4 * C + 8;
    } else {
      l.caseSensitive = {0, top + 1, column, C};
      l.wholeWord = {0, top + C + 3, column, C};
      l.regEx = {column, top + 1, G - column, C};
      l.useFilters = {column, top + C + 3, G - column, C};
    }
    l.quicksets = {G, top + 1, Q, 2 * C + 2};
    l.help = {W - helpW, top + 1, helpW, 2 * C + 2};
  }
  l.queryExtent = Y;
  return l;
}

}  // namespace

int tSearchResultsLeastHeight(const tsSearchPaneSizes& s) {
  return std::min(s.height / 2, 6 * std::max(s.checkH, s.textH));
}

tsSearchPaneLayout tLayoutSearchPane(const tsSearchPaneSizes& s) {
  const int W = s.width, H = s.height;
  tsSearchPaneLayout l = LayoutQuery(s);
  // A query that leaves the results less than their least height (a small
  // main window gives the page little more than the query's height) keeps
  // the room above that height and scrolls in it, narrower by its scroll
  // bar.
  const int room = H - tSearchResultsLeastHeight(s);
  if (l.queryExtent > room && s.scrollBarW > 0 && W - s.scrollBarW >= 40) {
    tsSearchPaneSizes narrower = s;
    narrower.width = W - s.scrollBarW;
    l = LayoutQuery(narrower);
    l.queryScrolls = l.queryExtent > room;
  }
  const int Y = l.queryScrolls ? std::max(room, 0) : l.queryExtent;
  l.query = {0, 0, W, Y};
  if (s.hasFieldList && s.showFields) {
    const int S = W * 9 / 16;
    l.results = {0, Y, S, H - Y};
    l.fields = {S, Y, W - S, H - Y};
  } else {
    l.results = {0, Y, W, H - Y};
  }
  return l;
}
