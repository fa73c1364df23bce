// The element details page: attribute and child patterns of an element
// type, its parents, children, child-type sets and siblings, each with a
// count and a filter link; for the whole document and for each section.
#include <algorithm>

#include "common/HtmlPages.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "common/StyleLookups.h"
#include "common/ValuePatterns.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/work/Locks.h"
#include "statistics/Details.h"
#include "statistics/StatsPages.h"
#include "statistics/StatsValuesPages.h"

namespace {

const char* const kDetailsCell = " style=\"font-size:1em\"";
const char* const kHead = " style=\"font-size:1em;border-bottom:1px dotted grey\"";

using loc::TrHtml;
// A null element stands for a text node in the pattern and sibling maps, and becomes 0 in the
// links.
int Id(const tcElement* e) { return e ? static_cast<int>(e->GetID()) : 0; }

// A member name in its style colour.
std::string Coloured(const tcDocument* doc, int elementID, int attributeID, const std::wstring& name) {
  // An empty colour leaves the name escaped but without a span. Element names are looked up with
  // -1 as the attribute ID.
  const std::string c = GetStyleColour(doc->GetCurrentStyles(), elementID, attributeID, "909090", true);
  if (c.empty()) return tEscapeHTMLUTF8(name);
  return tStrFormat8("<span style=\"color:#%s\">", c.c_str()) + tEscapeHTMLUTF8(name) + "</span>";
}

// Patterns in ID order, so that a page is the same on every run.
template <class T, class Key>
std::vector<std::pair<std::vector<const T*>, int>> ByID(const std::map<std::vector<const T*>, int>& counts, Key key) {
  // The map is keyed by pointers, whose order depends on where the objects lie in memory, so the
  // rows are copied and sorted by ID. The comparison goes member by member and a shorter pattern
  // precedes its extensions: (2), (2,5), (2,7), (3).
  std::vector<std::pair<std::vector<const T*>, int>> rows(counts.begin(), counts.end());
  std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
    return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                        [&](const T* x, const T* y) { return key(x) < key(y); });
  });
  return rows;
}

// The element's label: its name, with its friendly name in parentheses.
std::string Label(tcStatisticsView* view, const tcElement* e) {
  // Both the view and its name callback may be missing, and the label is then the plain element
  // name. The result is escaped and can go straight into a page.
  std::string label = tEscapeHTMLUTF8(e->GetName());
  if (view && view->m_FriendlyName) {
    const std::wstring f = view->m_FriendlyName(e->GetID());
    if (!f.empty()) label += "(" + tEscapeHTMLUTF8(f) + ")";
  }
  return label;
}

// The text must already be HTML. An ID of 0, as a text node has, leads to the page of every
// element type, because tStatsWriteDetailsPage finds no element for it.
std::string Details(int id, const std::string& text) {
  return tStrFormat8("<a href=\"plov://SHOW_DETAILS:%d/\" style=\"text-decoration:none\">", id) + text + "</a>";
}

}  // namespace

void statsOAPC(std::string& out, const tcDocument* doc, const tcElement* element, const tAttrPatternCounts& counts) {
  const std::string filter = TrHtml("STATISTICS_FILTER");
  out += "<table style=\"border:1px solid grey\">";
  tStrAppend(out, "<tr><td%s><b>%s::*</b> (%s)</td>", kHead, tEscapeHTMLUTF8(element->GetName()).c_str(),
             "Occurring Attribute Patterns");
  tStrAppend(out, "<td%s>&nbsp;</td><td%s>&nbsp;</td></tr>", kHead, kHead);
  const int eid = Id(element);
  // One row per distinct pattern: the attribute names, the count and the filter link. The link
  // carries the element ID followed by the attribute IDs, so element 7 with attributes 2 and 5
  // gives "FILTER_ATTRIBUTE_PATTERN:7,2,5". An empty pattern leaves the name cell blank and the
  // link with the element ID alone.
  for (const auto& [pattern, n] : ByID(counts, [](const tcAttribute* a) { return a ? a->GetID() : 0u; })) {
    tStrAppend(out, "<tr><td%s>", kDetailsCell);
    std::string link = tStrFormat8("<a href=\"plov://FILTER_ATTRIBUTE_PATTERN:%d", eid);
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (i) out += ",";
      out += Coloured(doc, eid, static_cast<int>(pattern[i]->GetID()), pattern[i]->GetName());
      link += tStrFormat8(",%d", static_cast<int>(pattern[i]->GetID()));
    }
    link += "/\">" + filter + "</a>";
    tStrAppend(out, "</td><td%s>%d</td><td%s>%s</td></tr>", kDetailsCell, n, kDetailsCell, link.c_str());
  }
  out += "</table>";
}

void statsOCPC(std::string& out, const tcDocument* doc, const tcElement* element, const tChildPatternCounts& counts,
               bool withText) {
  const std::string filter = TrHtml("STATISTICS_FILTER");
  const std::string text = TrHtml("TEXTNODE");
  out += "<table style=\"border:1px solid blue\"><tr>";
  tStrAppend(out, "<td%s colspan=3><b>%s-&gt;*</b> (%s)", kHead, tEscapeHTMLUTF8(element->GetName()).c_str(),
             "Attribute and Element Child Patterns [order important]");
  if (withText) tStrAppend(out, " (Including [%s])", text.c_str());
  out += "</td></tr>";
  // The key maps a null member, a text child, to 0, so text sorts before the elements that have
  // higher IDs.
  for (const auto& [pattern, n] : ByID(counts, [](const tcElement* e) { return e ? e->GetID() : 0u; })) {
    tStrAppend(out, "<tr><td%s align=right>%d</td>", kDetailsCell, n);
    std::string link = tStrFormat8("<a href=\"plov://FILTER_CHILD_PATTERN_MULTI:%d", Id(element));
    std::string members;
    // Link and visible members are built in the same pass to keep them in the same order, since
    // the order and the repeats are part of the pattern. For element 7 with the children 3, text,
    // 3 the link reads "FILTER_CHILD_PATTERN_MULTI:7,3,0,3".
    for (size_t i = 0; i < pattern.size(); ++i) {
      link += tStrFormat8(",%d", Id(pattern[i]));
      if (i) members += ",";
      members += pattern[i] ? Coloured(doc, Id(pattern[i]), -1, pattern[i]->GetName()) : text;
    }
    link += "/\">" + filter + "</a>";
    tStrAppend(out, "<td%s>%s</td><td%s>", kDetailsCell, link.c_str(), kDetailsCell);
    out += members + "</td></tr>";
  }
  out += "</table>";
}

// Writes seven blocks of rows into one three-column table: the relation, its count and a filter
// link. The lambdas below do the shared work, and the names and labels they return are already
// escaped. The maps in d must have been filled beforehand; an empty one leaves just its heading.
void statsED2H(std::string& out, tcStatisticsView* view, const tcElement* element, const tsElementDetails& d,
               bool withLinks) {
  const std::string L = Label(view, element);
  const int id = Id(element);
  const std::string filter = TrHtml("STATISTICS_FILTER");
  const std::string text = TrHtml("TEXTNODE");
  const char* style = "border-top:1px solid #808080; border-bottom:1px solid #A0A0A0;";
  // Without links the cell stays in the row but is empty, so the three columns hold either way.
  auto link = [&](const std::string& command) {
    return withLinks ? "<a href=\"plov://" + command + "/\">" + filter + "</a>" : std::string();
  };
  auto name = [&](const tcElement* e) { return e ? tEscapeHTMLUTF8(e->GetName()) : text; };
  auto descriptor = [&](const tcNodeTypeDescriptor& t) { return tEscapeHTMLUTF8(tNodeTypeDescriptorAsString(t)); };
  // Separates the blocks by a blank row, which the first one does not need.
  auto section = [&](const char* log, bool first) {
    tcLog::LogStr(log);
    if (!first) out += "<tr style=\"font-size:1.2em\"><td colspan=3 style=\"font-size:1.2em\">&nbsp;</td></tr>";
  };
  out += "<p style=\"font-family: Arial; font-size:1.1em\"><table border=0 style=\"font-size:1.1em\">";

  section("Stats: Parents", true);
  tStrAppend(out, "<tr><td colspan=3 style=\"%s\"><b>(X) -&gt; %s</b> (%s: %s)</td></tr>", style, L.c_str(),
             "Parents of", L.c_str());
  // The parent comes first in the link's arguments and this element second; the children block
  // below puts this element first.
  for (const auto& [p, n] : d.mapParents)
    tStrAppend(out, "<tr><td>%s -&gt %s</td><td>%d</td><td>%s</td></tr>", Details(Id(p), name(p)).c_str(), L.c_str(),
               n, n > 0 ? link(tStrFormat8("FILTER_CHILD:%d,%d", Id(p), id)).c_str() : "");

  section("Stats: Children", false);
  tStrAppend(out, "<tr><td colspan=3 style=\"%s\"><b>%s -&gt; (X)</b> (%s)</td></tr>", style, L.c_str(), "Children");
  for (const auto& [c, n] : d.mapChildren) {
    // A text child has no element ID, so it is sent as 0 with the node class as a third argument.
    // Element 7 with child 4 gives "FILTER_CHILD:7,4".
    const std::string f =
        link(c ? tStrFormat8("FILTER_CHILD:%d,%d", id, Id(c)) : tStrFormat8("FILTER_CHILD:%d,0,%d", id, NODE_TEXTNODE));
    tStrAppend(out, "<tr><td>%s -&gt %s</td><td>%d</td><td>%s</td></tr>", L.c_str(), Details(Id(c), name(c)).c_str(), n,
               f.c_str());
  }

  section("Stats: Child patterns of elements", false);
  tStrAppend(out, "<tr><td colspan=3 style=\"%s\"><b>%s-&gt;((X),(Y),...)</b> (%s)</td></tr>", style, L.c_str(),
             "Element Child Patterns [order not important]");
  for (const auto& [set, n] : d.mapChildPatterns) {
    // The numbers start with a comma so that they can follow the element ID directly. Both links
    // use the same list and differ in the command: one for exactly this set, one for the looser
    // comparison shown as "less than or equal".
    std::string members, numbers;
    for (const tcElement* e : set) {
      if (!members.empty()) members += ",";
      members += name(e);
      numbers += tStrFormat8(",%d", Id(e));
    }
    std::string links;
    if (withLinks) {
      links = tStrFormat8("<a href=\"plov://FILTER_CHILD_PATTERN:%d", id) + numbers + "/\">" + filter + "(=)</a>/";
      links += tStrFormat8("<a href=\"plov://FILTER_CHILD_PATTERN_SUB:%d", id) + numbers + "/\">(" + tEscapeHTMLUTF8(L"\u2264") +
               ")</a>";
    }
    tStrAppend(out, "<tr><td>%s</td><td>%d</td><td>%s</td></tr>", members.c_str(), n, links.c_str());
  }

  section("Stats: Siblings", false);
  tStrAppend(out, "<tr><td colspan=3 style=\"%s\"><b>(X),%s,(Y)</b> (%s)</td></tr>", style, L.c_str(),
             "Occurring Siblings [any order, i.e. not necessarily adjacent]");
  for (const auto& [t, n] : d.mapSiblings) {
    // Siblings are keyed by element alone, so null has to be turned into a text node descriptor to
    // get a readable name. The const_cast is there because the descriptor takes a non-const
    // pointer.
    const std::string rel =
        descriptor(t ? tcNodeTypeDescriptor(0, const_cast<tcElement*>(t)) : tcNodeTypeDescriptor(NODE_TEXTNODE, nullptr));
    tStrAppend(out, "<tr><td>%s</td><td>%d</td><td>%s</td></tr>", Details(Id(t), rel).c_str(), n,
               link(tStrFormat8("FILTER_SIBLING_PATTERN:%d,%d", id, Id(t))).c_str());
  }

  section("Stats: LeftSiblings", false);
  tStrAppend(out, "<tr><td colspan=3 style=\"%s\"><b>(X),%s</b> (%s)</td></tr>", style, L.c_str(),
             "Occurring Left-Siblings");
  for (const auto& [t, n] : d.mapLeftSiblings) {
    // The four arguments are two pairs of class and element ID in document order, the left node
    // first. A left sibling of class c and ID 3 beside element 7 gives "c,3,0,7", and the
    // right-sibling block swaps the pairs.
    const std::string f =
        link(tStrFormat8("FILTER_SIBLING_PATTERN_ADJACENT:%d,%d,%d,%d", t.GetClass(), Id(t.GetElement()), 0, id));
    // Just siblings that are elements link to a details page; other node types are shown as plain
    // text.
    const std::string rel = t.GetElement() ? Details(Id(t.GetElement()), descriptor(t)) : descriptor(t);
    tStrAppend(out, "<tr><td>%s,%s</td><td>%d</td><td>%s</td></tr>", rel.c_str(), L.c_str(), n, f.c_str());
  }

  section("Stats: RightSiblings", false);
  tStrAppend(out, "<tr><td colspan=3 style=\"%s\"><b>%s,(X)</b> (%s)</td></tr>", style, L.c_str(),
             "Occurring Right-Siblings");
  for (const auto& [t, n] : d.mapRightSiblings) {
    const std::string f =
        link(tStrFormat8("FILTER_SIBLING_PATTERN_ADJACENT:%d,%d,%d,%d", 0, id, t.GetClass(), Id(t.GetElement())));
    const std::string rel = t.GetElement() ? Details(Id(t.GetElement()), descriptor(t)) : descriptor(t);
    tStrAppend(out, "<tr><td>%s,%s</td><td>%d</td><td>%s</td></tr>", L.c_str(), rel.c_str(), n, f.c_str());
  }

  section("Stats: RightSiblings2", false);
  tStrAppend(out, "<tr><td colspan=3 style=\"%s\"><b>%s,(X)</b> (%s)</td></tr>", style, L.c_str(),
             "Occurring 2-to-the-Right-Siblings");
  for (const auto& [t, n] : d.mapRightSiblings2) {
    const std::string rel = t.GetElement() ? Details(Id(t.GetElement()), descriptor(t)) : descriptor(t);
    // The adjacent filter describes direct neighbours, so rows for the second sibling to the right
    // have no link.
    tStrAppend(out, "<tr><td>%s,%s</td><td>%d</td><td>&nbsp;</td></tr>", L.c_str(), rel.c_str(), n);
  }
  out += "</table>";
}

namespace {

// The pattern tables of an element type over one node.
void PatternTables(std::string& page, tcDocument* doc, const tcElement* e, const tcNode* node) {
  // The table that includes text children is written just for types that allow text. The plain
  // child table and the attribute table follow for every type.
  if (e->AllowsPCDATA()) {
    tChildPatternCounts withText;
    GetChildPatternCounts(doc, node, e, withText, true);
    statsOCPC(page, doc, e, withText, true);
  }
  tChildPatternCounts children;
  GetChildPatternCounts(doc, node, e, children, false);
  statsOCPC(page, doc, e, children, false);
  tAttrPatternCounts attrs;
  GetAttrPatternCounts(doc, node, e, attrs);
  statsOAPC(page, doc, e, attrs);
}

// The node sets the scope: the document root for the whole document, or a section. The caller must
// hold the document's read lock, since the counting walks live nodes.
void AllTables(tcStatisticsView* view, std::string& page, tcElement* e, tcNode* node) {
  tcDocument* doc = view->m_pDoc;
  PatternTables(page, doc, e, node);
  tsElementDetails d;
  statsCED(doc, e, node, d);
  statsED2H(page, view, e, d, true);
}

}  // namespace

bool tStatsWriteDetailsPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page) {
  tcDocument* doc = view->m_pDoc;
  // A missing document still counts as handled and leaves the page body as it was.
  if (!doc) return true;
  // Held until the function returns, because every table is built from nodes and DTD objects of
  // the document.
  tcReadLocker lock(doc->GetLock());
  tcDTD* dtd = doc->GetDTD();
  tcNode* root = doc->GetDocumentRoot();
  // An ID that is 0, negative or unknown gives null, which selects the listing of all element
  // types further down.
  tcElement* e = link.elementID > 0 ? dtd->GetElementByID(static_cast<uint32_t>(link.elementID)) : nullptr;
  if (e) {
    AllTables(view, page, e, root);
    // With one section its tables would repeat those of the whole document.
    if (doc->GetNumSections() >= 2) {
      page += "<div style=\"border-top:5px solid #303090\">";
      for (int i = 0; i < doc->GetNumSections(); ++i) {
        tcLanguage* s = doc->GetSection(i);
        page += "<h1 style=\"margin-top:3em\">";
        tStrAppend(page, "Section %d", i + 1);
        tStrAppend(page, ": %s", tEscapeHTMLUTF8(s->GetName()).c_str());
        page += "</h1>";
        AllTables(view, page, e, s);
      }
      page += "</div>";
    }
    return true;
  }
  // Every element type: the instances of all types come from one walk.
  std::vector<tcElement*> types;
  for (int i = 0; i < dtd->GetNumElements(); ++i)
    if (!tIsSpecialElementID(dtd->GetElement(i)->GetID())) types.push_back(dtd->GetElement(i));
  tsStatsInstances instances;
  tStatsCollectInstances(doc, false, instances);
  // Lets the lambda return a reference even for a type without instances. Such a type still gets
  // its tables, with headings and no pattern rows.
  static const std::vector<tcNode*> kNone;
  auto of = [&](const tcElement* t) -> const std::vector<tcNode*>& {
    const auto it = instances.byType.find(t->GetID());
    return it == instances.byType.end() ? kNone : it->second;
  };
  // Two passes over the types put all pattern tables before the first relation table. Both read
  // the instances collected above, so the document is not walked again for each type.
  for (tcElement* t : types) {
    if (t->AllowsPCDATA()) {
      tChildPatternCounts withText;
      GetChildPatternCountsOf(of(t), withText, true);
      statsOCPC(page, doc, t, withText, true);
    }
    tChildPatternCounts children;
    GetChildPatternCountsOf(of(t), children, false);
    statsOCPC(page, doc, t, children, false);
    tAttrPatternCounts attrs;
    GetAttrPatternCountsOf(of(t), t, attrs);
    statsOAPC(page, doc, t, attrs);
  }
  for (tcElement* t : types) {
    tsElementDetails d;
    statsCEDOf(doc, t, of(t), d);
    tStrAppend(page, "<p><div style=\"font-family: Arial; border:1px solid gray\"><b>%s</b></div>",
               tEscapeHTMLUTF8(t->GetName()).c_str());
    statsED2H(page, view, t, d, true);
  }
  return true;
}

void tcStatisticsView::ShowElemDetails(tcElement* element, const std::vector<tcNode*>& nodes) {
  tcLog::LogStr("tcStatisticsView::ShowElemDetails");
  // Stops without a page when there is no element or when the load request returns 0 or less. The
  // request comes before the read lock is taken.
  if (!element || tRequestLoadAll(m_pDoc, nullptr, true) <= 0) return;
  tcBusyNoticeScope busy(g_LocEngine.FindTranslation("GENERIC_PLEASEWAIT"));
  std::string page;
  // Unlike tStatsWriteDetailsPage, which appends tables to a page begun elsewhere, this method
  // builds the whole page, from header and command bar to the closing tags, and shows it itself.
  tStatsPageHeader(page, m_pDoc);
  StatsViewAppendCommandBar(this, page);
  {
    // The lock covers the counting and table writing and ends with this block. The finished page
    // is plain text, so showing it needs no access to the nodes.
    std::unique_ptr<tcReadLocker> lock(m_pDoc ? new tcReadLocker(m_pDoc->GetLock()) : nullptr);
    if (element->AllowsPCDATA()) {
      tChildPatternCounts withText;
      for (const tcNode* n : nodes) GetChildPatternCounts(m_pDoc, n, element, withText, true);
      statsOCPC(page, m_pDoc, element, withText, true);
    }
    // One set of maps serves all the given nodes, and the tables are written after the loop. The
    // page thus shows combined figures instead of a table per node.
    tChildPatternCounts children;
    tAttrPatternCounts attrs;
    tsElementDetails d;
    for (tcNode* n : nodes) {
      GetChildPatternCounts(m_pDoc, n, element, children, false);
      GetAttrPatternCounts(m_pDoc, n, element, attrs);
      statsCED(m_pDoc, element, n, d);
    }
    statsOCPC(page, m_pDoc, element, children, false);
    statsOAPC(page, m_pDoc, element, attrs);
    statsED2H(page, this, element, d, true);
  }
  page += "</body></html>";
  ShowPage(page);
}
