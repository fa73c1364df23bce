// The main statistics page: one table of the element types with their
// counts and links; extended, attribute, list-item and cross-reference rows
// and the tables of lists and parents and children.
#include <algorithm>

#include "common/CommandRegistry.h"
#include "common/HtmlPages.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "common/StyleLookups.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/Styles.h"
#include "statistics/StatisticsView.h"

namespace {

// These constants are attribute text that tcRows puts right after "<td" or "<font", hence the
// leading blank.
const char* const kHeaderCell =
    " style=\"border-top:1px solid gray; border-bottom:1px solid gray;font-weight:bold;font-size:1.1em\"";
const char* const kRowCell = " style=\"border-bottom:1px dotted #808080\"";
// The constants with "#%s" must be filled by tStrFormat8 before they reach tcRows::Row. Row passes
// them on as arguments and not as formats, so an unfilled placeholder would end up in the page.
const char* const kRowCellBackground = " style=\"border-bottom:1px dotted #808080;background-color:#%s\"";
const char* const kPlainFont = " size=\"-1\" style=\"font-size:1em\"";
const char* const kErrorFont = " size=\"-1\" color=\"#FF0000\" style=\"font-size:1em;color:red\"";
const char* const kErrorTypeFont = " size=\"-1\" style=\"font-size:0.9em;color:red\"";
const char* const kElementFont = " size=\"-1\" color=\"#%s\" style=\"font-size:1em\"";
const char* const kDetailFont = " size=\"-1\" color=\"#%s\" style=\"font-size:0.9em\"";
const char* const kListFont = " style=\"font-size:0.8em\" color=\"#%s\"";
const char* const kTotalFont = " style=\"font-size:1.2em;font-weight:bold\"";
const char* const kIndent5 = "<font size=\"1\" style=\"font-size:1em\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</font>";
// Between two links of a cell: the line may break after it, so that a row's
// links wrap inside a preview of a small screen instead of widening the
// table past it.
const char* const kLinkBar = "|<wbr>";
const char* const kIndent10 =
    "<font size=\"1\" style=\"font-size:1em\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</font>";

using loc::TrHtml;

// One table row: five cells, the fourth (the whole-document column) only
// with totals.
class tcRows {
 public:
  // Keeps a reference to the page text, so the string must outlive this object. Rows and text
  // added directly to the same string end up in the order of the calls. The totals flag is fixed
  // here so that the rows of a table agree on their number of columns.
  tcRows(std::string& html, bool totals) : m_Html(html), m_bTotals(totals) {}
  // Callers pass c4 in any case; it is dropped without totals. The cells are HTML, so names must
  // be escaped before they get here.
  void Row(const std::string& cell, const std::string& font, const std::string& c1, const std::string& c2,
           const std::string& c3, const std::string& c4, const std::string& c5) {
    tStrAppend(m_Html, "<tr><td%s><font%s>", cell.c_str(), font.c_str());
    m_Html += c1;
    Next(cell, font, c2);
    Next(cell, font, c3);
    if (m_bTotals) Next(cell, font, c4);
    Next(cell, font, c5);
    m_Html += "</font></td></tr>";
  }

 private:
  // Closes the cell that is open and opens the next one. Row itself opens the first cell and
  // closes the last, so Next makes sense only between the two.
  void Next(const std::string& cell, const std::string& font, const std::string& c) {
    tStrAppend(m_Html, "</font></td><td%s><font%s>", cell.c_str(), font.c_str());
    m_Html += c;
  }
  std::string& m_Html;
  bool m_bTotals;
};

std::string Num(long long n) { return std::to_string(n); }

// Both colours very dark or both very light: the element colour turns grey.
std::string ReadableColour(const std::string& c, const std::wstring& b) {
  // A colour that is empty or cannot be read leaves the element colour as it is. The test needs
  // all six channels on the same side: "101010" on "000000" becomes "808080", but "202020" stays,
  // as 0x20 is 32 and not below it.
  uint8_t r1, g1, b1, r2, g2, b2;
  if (c.empty() || b.empty() || !HexToColour(c, r1, g1, b1) || !HexToColour(tToUTF8(b), r2, g2, b2)) return c;
  const bool dark = r1 < 32 && g1 < 32 && b1 < 32 && r2 < 32 && g2 < 32 && b2 < 32;
  const bool light = r1 > 222 && g1 > 222 && b1 > 222 && r2 > 222 && g2 > 222 && b2 > 222;
  return dark || light ? "808080" : c;
}

// Text can come from the content model or from an attribute that holds PCDATA; either one earns
// the row its # mark.
bool HasText(const tcElement* e) { return e->AllowsPCDATA() || e->FindAttributePCData(); }

// Writes three groups from the figures in the view: references by type, by their number and by
// their number of senses. ComputeMainStats must have run before.
void ReferenceRows(tcStatisticsView* view, tcRows& rows, const std::string& font) {
  const tsDocStats& ds = view->m_DocStats;
  const tcDTD* dtd = view->m_pDoc->GetDTD();
  const std::string filter = TrHtml("STATISTICS_FILTER");
  for (const auto& [t, count] : ds.refs.mapTypes) {
    // Type 0 and an ID the structure does not know both show "-" as the name, with the number kept
    // beside it. The filter link needs a hit in the scope, while the total is read from the
    // separate whole-document map.
    const tcRefType* type = t != 0 ? dtd->GetCrossRefTypeByID(t) : nullptr;
    const std::string name = type ? tEscapeHTMLUTF8(type->GetName()) : std::string("-");
    const std::string link =
        count != 0 ? tStrFormat8("<a href=\"plov://FILTER_REFTYPE/%d\">%s</a>", t, filter.c_str()) : "&nbsp;";
    rows.Row(kRowCell, font, kIndent5 + tStrFormat8("reftype=%s (id=%d)", name.c_str(), t), link, Num(count),
             Num(std::max(0, tStatsGet(ds.refsTotal.mapTypes, t))), "&nbsp;");
  }
  // The first number of the link is the comparison: -2 less, -1 less or equal, 0 equal, 1 greater
  // or equal, 2 greater. For three references "less" is thus "-2,3". At 0 the first two are left
  // out, since no count lies below 0 and "at most 0" is the same as "equal".
  for (const auto& [r, count] : ds.refs.mapNumRefs) {
    std::string links;
    if (r != 0) {
      links += tStrFormat8("<a href=\"plov://FILTER_NUMREFSCOUNT/%d,%d\">(&lt;)</a>", -2, r);
      links += tStrFormat8("<a href=\"plov://FILTER_NUMREFSCOUNT/%d,%d\">(&lt;=)</a>", -1, r);
    }
    links += tStrFormat8("<a href=\"plov://FILTER_NUMREFSCOUNT/%d,%d\">%s(=)</a>", 0, r, filter.c_str());
    links += tStrFormat8("<a href=\"plov://FILTER_NUMREFSCOUNT/%d,%d\">(&gt;=)</a>", 1, r);
    links += tStrFormat8("<a href=\"plov://FILTER_NUMREFSCOUNT/%d,%d\">(&gt;)</a>", 2, r);
    rows.Row(kRowCell, font, kIndent5 + tStrFormat8("numrefs=%d", r), links, Num(count), "&nbsp;", "&nbsp;");
  }
  for (const auto& [s, count] : ds.refs.mapNumSenses)
    rows.Row(kRowCell, font, kIndent5 + tStrFormat8("numrefsenses=%lld", static_cast<long long>(s)), "",
             Num(count), "&nbsp;", "&nbsp;");
}

// Adds a row for each attribute and, for list attributes with values in the scope, rows for the
// items. The font colour comes from the attribute's style, the optional cell background too.
void AttributeRows(tcStatisticsView* view, tcRows& rows, const tsElementStats& rec, const tcStyles* styles) {
  const tcElement* e = rec.pElement;
  const int id = static_cast<int>(e->GetID());
  const std::string filter = TrHtml("STATISTICS_FILTER");
  // The record's attribute figures are matched to the element's attributes by index. The second
  // bound keeps the loop inside the record when it holds fewer entries than the element has
  // attributes.
  for (int j = 0; j < e->GetNumAttributes() && j < static_cast<int>(rec.aAttr.size()); ++j) {
    const tcAttribute* a = e->GetAttribute(j);
    if (tIsKeptFileAttribute(a)) continue;
    const tsAttrStats& as = rec.aAttr[static_cast<size_t>(j)];
    const int aid = static_cast<int>(a->GetID());
    const std::string d = GetStyleColour(styles, id, aid, "909090", true);
    std::string cell = kRowCell;
    const tcStyleAttribute* st = styles ? styles->FindAttributeStyle(id, aid) : nullptr;
    // The background goes after a "#", so it is used only when it has six characters; otherwise
    // the row keeps the plain cell.
    if (st && st->GetColourB().size() == 6) cell = tStrFormat8(kRowCellBackground, tEscapeHTMLUTF8(st->GetColourB()).c_str());
    const std::string font = tStrFormat8(kDetailFont, d.c_str());
    // An attribute without values in the scope stays in the table in italics, so the structure
    // remains visible in full.
    const bool it = as.nCount == 0;
    const char* i0 = it ? "<i>" : "";
    const char* i1 = it ? "</i>" : "";
    const std::string en = tEscapeHTMLUTF8(e->GetName()), an = tEscapeHTMLUTF8(a->GetName());
    // Formatted first and escaped as a whole, because the names end up inside a quoted title
    // attribute, where a quotation mark would end it.
    const std::string title =
        tEscapeHTMLUTF8(tStrFormat(L"Show instances of the element '%ls' where the attribute '%ls' contains a value",
                       e->GetName().c_str(), a->GetName().c_str()));
    const std::string link = tStrFormat8("<a href=\"plov://FILTER_ATTRIBUTE:%d,%d/\" title=\"%s\">%s</a>", id, aid,
                                         title.c_str(), filter.c_str());
    const std::string valuesTitle =
        tEscapeHTMLUTF8(tStrFormat(L"Show all occurring values of attribute '%ls::%ls'", e->GetName().c_str(), a->GetName().c_str()));
    std::string more = "<span style=\"font-size:0.8em\">(";
    more += tStrFormat8("<a href=\"plov://SHOW_VALUES:%d,%d/\" title=\"%s\">%s</a>", id, aid, valuesTitle.c_str(),
                        "Values");
    more += kLinkBar + tStrFormat8("<a href=\"plov://SHOW_CHARACTERS:%d,%d/\">%s</a>", id, aid, "Chars");
    more += ")</span>";
    rows.Row(cell, font, kIndent5 + tStrFormat8("%s%s: %s", i0, an.c_str(), i1), link,
             tStrFormat8("%s%u%s", i0, as.nCount, i1),
             as.nCountTotal == 0 ? "<i>0</i>" : Num(as.nCountTotal), more);

    // List rows.
    const tcAttrList* list = a->GetList();
    const int type = a->GetType();
    // The item rows depend on the scope's count: an attribute filled only elsewhere in the
    // document gets its own row but none for its items.
    if (as.nCount == 0 || !list || (type != ATTR_LIST && type != ATTR_LISTN && type != ATTR_LISTNS)) continue;
    const std::string lfont = tStrFormat8(kListFont, d.c_str());
    // Key 0 of the item maps has a row of its own, marked "-", which is left out when both maps
    // have nothing for it. One map counts inside the scope and the other outside, so 3 and 5 show
    // as 3 with a total of 8.
    const int u0 = std::max(0, tStatsGet(as.mapListItems, 0));
    const int v0 = std::max(0, tStatsGet(as.mapListItemsOther, 0));
    if (u0 > 0 || v0 > 0) {
      const char* j0 = u0 < 1 ? "<i>" : "";
      const char* j1 = u0 < 1 ? "</i>" : "";
      rows.Row(cell, lfont, kIndent10 + tStrFormat8("%s%s %s", j0, "-", j1), "&nbsp;",
               tStrFormat8("%s%d%s", j0, u0, j1), Num(u0 + v0), "&nbsp;");
    }
    // Goes by the list and not by the counts, so an unused item shows too, with 0 in italics. Its
    // link appears as soon as the item occurs anywhere in the document, even when the scope has
    // none.
    for (int k = 0; k < list->GetNumItems(); ++k) {
      const int item = static_cast<int>(list->GetItemID(k));
      const int u = std::max(0, tStatsGet(as.mapListItems, item));
      const int v = std::max(0, tStatsGet(as.mapListItemsOther, item));
      const char* j0 = u < 1 ? "<i>" : "";
      const char* j1 = u < 1 ? "</i>" : "";
      const std::string itemLink =
          u > 0 || v > 0 ? tStrFormat8("<a href=\"plov://FILTER_LIST_ITEM:%d,%d,%d/\">%s</a>", id, aid, item,
                                       filter.c_str())
                         : "&nbsp;";
      rows.Row(cell, lfont, kIndent10 + tStrFormat8("%s&bull; %s %s", j0, tEscapeHTMLUTF8(list->GetItemText(k)).c_str(), j1),
               itemLink, tStrFormat8("%s%d%s", j0, u, j1), Num(u + v), "&nbsp;");
    }
    // These rows are keyed by how many list items a value holds: the label carries that number and
    // the count column how often it occurs. No whole-document figure is shown for them.
    for (const auto& [m, count] : as.mapNumListItems)
      rows.Row(cell, lfont, kIndent10 + tStrFormat8("%s[%d]", TrHtml("STATISTICS_COUNT").c_str(), m),
               tStrFormat8("<a href=\"plov://FILTER_NUM_LIST_ITEMS_COUNT:%d,%d,%d/\">%s</a>", id, aid, m,
                           filter.c_str()),
               Num(count), "&nbsp;", "&nbsp;");
  }
}

// The page's head: the command bar, the section links of the extended
// page, the save link and the table's header row with the structure's
// counts.
void MainPageHead(tcStatisticsView* view, std::string& html, tcRows& rows, bool extended) {
  // Must run before the other row writers, as it opens the table that they fill;
  // StatsViewAppendMain closes it. The "elem" anchor set here is the target of the first section
  // link.
  const tcDTD* dtd = view->m_pDoc->GetDTD();
  StatsViewAppendCommandBar(view, html);
  if (extended)
    html += "<br>[ <a class=\"tCmdSub\" href=\"#elem\">" + TrHtml("STATISTICS_PART_ELEMENTS") +
            "</a> | <a class=\"tCmdSub\" href=\"#list\">" + TrHtml("STATISTICS_PART_LISTS") +
            "</a> | <a class=\"tCmdSub\" href=\"#pare\">" + TrHtml("STATISTICS_PART_PARENT_CHILD") +
            "</a> (<a class=\"tCmdSub\" href=\"#pach\">" + TrHtml("STATISTICS_PART_OVERVIEW") + "</a>) ]";
  // The save link shows the label and help of the window's word for it.
  html += "<div>" + tPageWordAnchor(view->m_Commands, "section", L"STATS_SAVE", "plov://STATS_SAVE/") +
          "</div><a name=\"elem\"></a>";
  html += "<table border=0 cellspacing=0 cellpadding=1 style=\"padding-right:1px;border:1px solid navy;\">\r\n";
  // Attributes are summed twice, without and with the special element types, for the "[n/m]" pair
  // in the header. The element counts next to it are split the same way.
  int attrsNonSpecial = 0, attrsAll = 0;
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    attrsAll += e->GetNumAttributes();
    if (!tIsSpecialElementID(e->GetID())) attrsNonSpecial += e->GetNumAttributes();
  }
  // The link in the count column asks for the order that is not in use now: 1 when the page is not
  // sorted by count, 0 to go back. It names the extended or the plain page, so a change of order
  // keeps the kind of page.
  const int sortLink = view->m_nSortByCount != 1 ? 1 : 0;
  const std::string countCell =
      tStrFormat8(extended ? "<a href=\"plov://STATS_EXTENDED:%d/\"><b>%s</b></a>" : "<a href=\"plov://STATS:%d/\"><b>%s</b></a>",
                  sortLink, TrHtml("STATISTICS_COUNT").c_str());
  // The header's links cover the whole table: -1 asks for the details of all element types, and
  // the other two pass 0,0 where an attribute row passes its element and attribute IDs.
  std::string detailsCell = tStrFormat8("<b>(<a href=\"plov://SHOW_DETAILS:-1/\">%s</a>", "Details");
  detailsCell += kLinkBar;
  detailsCell += tStrFormat8("<a href=\"plov://SHOW_VALUES:0,0/\">%s</a>", "Values");
  detailsCell += kLinkBar;
  detailsCell += tStrFormat8("<a href=\"plov://SHOW_CHARACTERS:0,0/\">%s</a>", "Chars");
  detailsCell += ")</b>";
  rows.Row(kHeaderCell, "",
           tStrFormat8("<b>%s [%d/%d] %s [%d/%d]&nbsp;&nbsp;</b>", TrHtml("STATISTICS_ELEMENT").c_str(),
                       tStatsCountNonSpecialElements(dtd, false), tStatsCountNonSpecialElements(dtd, true),
                       TrHtml("STYLE_ATTRIBUTE").c_str(), attrsNonSpecial, attrsAll),
           "&nbsp;", countCell, tStrFormat8("<b>%s:</b>", TrHtml("STATISTICS_TOTAL").c_str()), detailsCell);
}

// The counts of the scope (the node, the section or the document), the
// element types by count when asked.
void ComputeMainStats(tcStatisticsView* view, tcNode* scopeNode, tcLanguage* section, bool extended) {
  // The view keeps the figures of its last computation, so they are cleared first to keep an
  // earlier page's numbers out of this one. The new ones stay in the view for the row writers and
  // for the tables that follow.
  view->m_nNodes = 0;
  view->m_nNodesTotal = 0;
  view->m_aElementStats.clear();
  tStatsResetDocStats(view->m_DocStats);
  statsCalc(view->m_pDoc->GetDictionary(), scopeNode, section, view->m_DocStats, view->m_aElementStats, extended,
            view->m_nNodes, view->m_nNodesTotal);
  // The sort is stable, so types with equal counts keep the order statsCalc gave them. It goes by
  // the whole document, so on a page for one section the scope's own counts need not fall from row
  // to row.
  if (view->m_nSortByCount == 1)
    std::stable_sort(view->m_aElementStats.begin(), view->m_aElementStats.end(), tStatsElementStatsCountGreater);
}

// The rows of the text, CDATA and error nodes, the errors by type.
void TextAndErrorRows(const tsDocStats& ds, tcRows& rows) {
  // The text and CDATA rows are written even at 0, while the error row needs at least one error in
  // the document.
  rows.Row(kRowCell, kPlainFont, tStrFormat8("[%s]", TrHtml("TEXTNODE").c_str()), "&nbsp;", Num(ds.nText),
           Num(ds.nTextTotal), "&nbsp;");
  const std::wstring cdata = g_LocEngine.FindTranslation("CDATA");
  rows.Row(kRowCell, kPlainFont, tStrFormat8("[%s]", tEscapeHTMLUTF8(cdata).c_str()), "&nbsp;",
           Num(ds.nCDATA), Num(ds.nCDATATotal), "&nbsp;");
  const std::string filter = TrHtml("STATISTICS_FILTER");
  tcLog::LogStr("PREVIEW: STATS: tcErrorNode count");
  // When the errors all lie outside the scope the row still appears, with the total but without a
  // filter link. The link passes 0 in the place where the rows below pass an error type.
  if (ds.nErrorTotal != 0)
    rows.Row(kRowCell, kErrorFont, tStrFormat8("[%s]", "parse_error"),
             ds.nError != 0 ? tStrFormat8("<a href=\"plov://FILTER_PARSEERRORTYPE:0/\">%s</a>", filter.c_str()) : "&nbsp;",
             Num(ds.nError), Num(ds.nErrorTotal), "&nbsp;");
  tcLog::LogStr("PREVIEW: STATS: tcErrorNode error type count breakdown");
  for (const auto& [type, count] : ds.mapErrorTypes)
    rows.Row(kRowCell, kErrorTypeFont, tStrFormat8("[%s]", tEscapeHTMLUTF8(tGetErrorText(static_cast<int>(type))).c_str()),
             tStrFormat8("<a href=\"plov://FILTER_PARSEERRORTYPE:%d/\">%s</a>", static_cast<int>(type), filter.c_str()),
             Num(count), "&nbsp;", "&nbsp;");
}

// The links of an element type's row to its details, sibling patterns and
// child values ("&nbsp;" when the scope has none).
std::string ElementMoreLinks(const tsElementStats& rec, int id, bool extended) {
  // Both counts must be 0 for an empty cell: a type that is missing in the scope but used
  // elsewhere in the document keeps its links.
  if (rec.nCount == 0 && rec.nCountTotal == 0) return "&nbsp;";
  std::string more = "<span style=\"font-size:0.8em\">[";
  more += tStrFormat8("<a href=\"plov://SHOW_DETAILS:%d/\">%s</a>", id, "Details");
  // Element type 4 gets the details link but none for sibling patterns or child values;
  // ElementRows leaves out its filter link as well.
  if (id != 4) {
    more += kLinkBar + tStrFormat8("<a href=\"plov://SHOW_SIBLING_PATTERNS:%d/\">%s</a>", id, "Sibling Patterns");
    more += kLinkBar + tStrFormat8("<a href=\"plov://SHOW_CHILD_VALUES:%d/\">%s</a>", id, "Child Values");
    more += kLinkBar + tStrFormat8("<a href=\"plov://FILTERED_SHOW_CHILD_VALUES:%d/\">%s (Filtered)</a>", id,
                              "Child Values");
  }
  // Points to a place on the same page, in a table that only the extended page has; on the plain
  // page the link would lead nowhere.
  if (extended) more += " | " + tStrFormat8("<a href=\"#par_%d\">Parent-&gt;Child</a>", id);
  more += "]</span>";
  return more;
}

// An element type's row in its style's colour (readable on the set's
// background), with its reference and attribute rows on the extended
// page. True when the type holds text.
bool ElementRows(tcStatisticsView* view, tcRows& rows, const tsElementStats& rec, const tcStyles* styles,
                 const std::wstring& background, bool extended) {
  const tcElement* e = rec.pElement;
  const int id = static_cast<int>(e->GetID());
  // The attribute ID -1 asks for the colour of the element type itself; AttributeRows passes a
  // real one. The same colour later serves the reference rows, in a smaller font.
  const std::string c = ReadableColour(GetStyleColour(styles, id, -1, "909090", true), background);
  const std::string font = tStrFormat8(kElementFont, c.c_str());
  const bool it = rec.nCount == 0;
  const char* i0 = it ? "<i>" : "";
  const char* i1 = it ? "</i>" : "";
  std::string friendly;
  // The window may not have set this function, and calling an empty std::function throws. An empty
  // name leaves out the brackets.
  if (view->m_FriendlyName) {
    const std::wstring f = view->m_FriendlyName(e->GetID());
    if (!f.empty()) friendly = " (" + tEscapeHTMLUTF8(f) + ")";
  }
  const bool text = HasText(e);
  const std::string label =
      tStrFormat8("%s<b>%s</b>%s%s%s", i0, tEscapeHTMLUTF8(e->GetName()).c_str(), friendly.c_str(), text ? "<sup>#</sup>" : "", i1);
  std::string link = "&nbsp;";
  // The filter link needs an instance in the scope, unlike the links in the last column, for which
  // one in the document is enough.
  if (rec.nCount != 0 && id != 4)
    link = tStrFormat8("<a href=\"plov://FILTER_ELEMENT:%d/\" title=\"%s\">%s</a>", id,
                       tEscapeHTMLUTF8(tStrFormat(L"Show instances of the element '%ls'", e->GetName().c_str())).c_str(),
                       TrHtml("STATISTICS_FILTER").c_str());
  // Italics mark a zero in each column separately, so a type missing in this section can show an
  // italic 0 beside a plain total.
  rows.Row(kRowCell, font, label, link, tStrFormat8("%s<b>%u</b>%s", i0, rec.nCount, i1),
           tStrFormat8(rec.nCountTotal == 0 ? "<i><b>%u</b></i>" : "<b>%u</b>", rec.nCountTotal),
           ElementMoreLinks(rec, id, extended));
  if (!extended) return text;
  // The reference rows come between the type's own row and its attribute rows, and only for types
  // of the references class.
  if (e->GetClass() == NODE_REFERENCES) ReferenceRows(view, rows, tStrFormat8(kDetailFont, c.c_str()));
  AttributeRows(view, rows, rec, styles);
  return text;
}

}  // namespace

// Writes the head, computes the figures and then adds the rows; the head needs only the structure
// and the sort flag, the rest needs the figures. Without a view or document the page text is left
// untouched.
void StatsViewAppendMain(tcStatisticsView* view, std::string& html, bool extended, bool totals, tcNode* scopeNode,
                         tcLanguage* section) {
  tcDebugContext debug("StatsViewAppendMain");
  if (!view || !view->m_pDoc) return;
  tcRows rows(html, totals);
  MainPageHead(view, html, rows, extended);
  ComputeMainStats(view, scopeNode, section, extended);
  TextAndErrorRows(view->m_DocStats, rows);
  const tcStyles* styles = view->m_pDoc->GetCurrentStyles();
  // Without a style set the background stays empty, and ReadableColour then returns the element
  // colours unchanged.
  const std::wstring background = styles ? tGetColourB(styles) : std::wstring();
  bool anyText = false;
  // ElementRows stands to the left of the "||" on purpose: the other way round, the first type
  // with text would stop the call for the types after it, and their rows would be missing.
  for (const tsElementStats& rec : view->m_aElementStats)
    if (!tIsSpecialElementID(rec.pElement->GetID()))
      anyText = ElementRows(view, rows, rec, styles, background, extended) || anyText;
  // These sums come from statsCalc and are not added up from the rows above, which leave out the
  // special element types.
  rows.Row(kRowCell, kTotalFont,
           tStrFormat8("%s (%s)", TrHtml("STATISTICS_NUM_ELEMENTS").c_str(), TrHtml("STATISTICS_TOTAL").c_str()), "&nbsp;",
           tToUTF8(tCommafyInt(view->m_nNodes)), tToUTF8(tCommafyInt(view->m_nNodesTotal)), "&nbsp;");
  // The explanation of the # mark is written only when at least one row above carries it.
  if (anyText) rows.Row(kRowCell, kPlainFont, "<sup>#</sup> = PCDATA", "&nbsp;", "&nbsp;", "&nbsp;", "&nbsp;");
  html += "</table>";
  // The three tables come after the closing tag, so they stand on their own below the main table.
  // They take their figures from the view, so they must follow ComputeMainStats.
  if (extended) {
    StatsViewAppendList(view, html, totals);
    StatsViewAppendParentChild(view, html, totals);
    view->AppendParentAndChildStatistics(html);
  }
}
