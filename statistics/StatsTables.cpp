// The last tables of the extended main page: list items, parents and their
// children, and the overview of both.
#include <algorithm>
#include <functional>
#include <initializer_list>

#include "common/HtmlPages.h"
#include "common/StyleLookups.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "statistics/StatisticsView.h"

namespace {

const char* const kTableOpen =
    "<table border=0 cellspacing=0 cellpadding=1 style=\"padding-right:1px;border:1px solid #808080\">\r\n";
const char* const kIndent = "<font size=\"1\" style=\"font-size:1em\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</font>";
const char* const kDeepIndent =
    "<font size=\"1\" style=\"font-size:1em\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</font>";
const char* const kRedMark = "<span style=\"color:red\">(!)</span>";

using loc::TrHtml;
std::string TableNum(long long n) { return std::to_string(n); }
// "n/of", kept on one line: a narrow preview broke it inside its digits
// ("106/1", "06").
std::string TableRatio(unsigned n, unsigned of) {
  // Nothing is divided, so a total of 0 needs no special case: 0 of 0 prints as "0/0".
  return tStrFormat8("<span class=\"tFigure\">%u/%u</span>", n, of);
}

// cell and font are attribute text put directly behind the tag name, so they are either empty or
// start with a space. The cells are finished HTML and are not escaped here. Each cell closes the
// one before it, and the line after the loop closes the last one with its row, so a call needs at
// least one cell.
void TableRow(std::string& html, const char* cell, const char* font, std::initializer_list<std::string> cells) {
  bool first = true;
  for (const std::string& c : cells) {
    tStrAppend(html, first ? "<tr><td%s><font%s>" : "</font></td><td%s><font%s>", cell, font);
    // Added directly and not through the format string, so a percent sign in a name is kept as it
    // is.
    html += c;
    first = false;
  }
  html += "</font></td></tr>";
}

// A row with the whole-document cell only when totals are on.
void Row4(std::string& html, const char* cell, const char* font, bool totals, const std::string& a,
          const std::string& b, const std::string& c, const std::string& d) {
  if (totals)
    TableRow(html, cell, font, {a, b, c, d});
  else
    TableRow(html, cell, font, {a, b, c});
}

// The result is bare hex digits; the '#' is added where the colour is written, as in ColourFont.
std::string Colour(const tcDocument* doc, const tcElement* e) {
  return GetStyleColour(doc->GetCurrentStyles(), static_cast<int>(e->GetID()), -1, "909090", true);
}

// Starts with a space because callers put it straight after "<font".
std::string ColourFont(const std::string& c) { return tStrFormat8(" size=\"-1\" color=\"#%s\"", c.c_str()); }

// The range of children of one type that the structure allows under a
// parent; max < 0: no limit.
void AllowedRange(const tcElement* parent, const tcElement* child, int& min, int& max) {
  // The range starts as 0 to 0 and stays so for a child without a relation, so ChildTypeRows marks
  // any count above 0 red. With CHILD_ONEORMORE it becomes 1 to -1: a count of 0 is red, a count
  // of 7 is not.
  min = max = 0;
  const tcChildRelation r = parent->GetChildByID(child->GetID());
  if (!r.pElement) return;
  switch (r.nConstraint) {
    case CHILD_ONE: min = 1, max = 1; break;
    case CHILD_ZEROORMORE: min = 0, max = -1; break;
    case CHILD_ONEORMORE: min = 1, max = -1; break;
    case CHILD_ZEROORONE: min = 0, max = 1; break;
    // A constraint not named above keeps 0 to 0, like a child that has no relation.
    default: break;
  }
}

// The child-count links of one key: "=" always, "<" and "<=" above 0, and
// ">=" and ">" unless it is the last key. title(t) is the title of link t.
std::string CountLinks(int parentID, int childID, int k, bool last, const std::function<std::wstring(int)>& title,
                       const std::string& filter, const char* lt, const char* gt) {
  auto one = [&](int mode, int t, const std::string& text) {
    return tStrFormat8("<a href=\"plov://FILTER_CHILD_NUM:%d,%d,%d,%d/\" title=\"%s\">%s</a>", parentID, childID, k,
                       mode, tEscapeHTMLUTF8(title(t)).c_str(), text.c_str());
  };
  std::string out = one(0, 0, filter + "(=)");
  // No element has fewer than 0 children, so "less than 0" would find nothing and "at most 0"
  // would repeat the "=" link.
  if (k > 0) {
    out += "&nbsp;" + one(-2, 1, lt);
    out += "&nbsp;" + one(-1, 2, tEscapeHTMLUTF8(L"\u2264"));
  }
  // With keys in ascending order nothing lies above the last one: ">" would find nothing and ">="
  // would repeat "=".
  if (!last) {
    out += "&nbsp;" + one(1, 3, tEscapeHTMLUTF8(L"\u2265"));
    out += "&nbsp;" + one(2, 4, gt);
  }
  return out;
}

// Indexed by the link number t of CountLinks, not by its mode, so the order here must stay that of
// the calls there: =, <, <=, >=, >.
const wchar_t* const kCompare[5] = {L"exactly", L"less than", L"less than or equal to", L"greater than or equal to",
                                    L"greater than"};

}  // namespace

// Each list takes three steps: add up its item counts over the attributes that use it, collect the
// names of those attributes, then write a head row and one row per item. Without a view or
// document nothing is appended.
void StatsViewAppendList(tcStatisticsView* view, std::string& html, bool totals) {
  if (!view || !view->m_pDoc) return;
  const tcDTD* dtd = view->m_pDoc->GetDTD();
  const std::string filter = TrHtml("STATISTICS_FILTER");
  html += "<br><a name=\"list\"></a>";
  html += kTableOpen;
  for (int l = 0; l < dtd->GetNumLists(); ++l) {
    const tcAttrList* list = dtd->GetAttrList(l);
    // Fresh for each list, so the items of one list can't add to the sums of the next.
    tcStatsCountMap scope, other;
    long long scopeTotal = 0, otherTotal = 0;
    for (const tsElementStats& rec : view->m_aElementStats) {
      // The statistics record may hold fewer attributes than the element type, so the loop ends at
      // the shorter of the two.
      for (int j = 0; j < rec.pElement->GetNumAttributes() && j < static_cast<int>(rec.aAttr.size()); ++j) {
        // Compared by address: attributes that share one list object have their counts added
        // together under that list.
        if (rec.pElement->GetAttribute(j)->GetList() != list) continue;
        const tsAttrStats& as = rec.aAttr[static_cast<size_t>(j)];
        for (int k = 0; k < list->GetNumItems(); ++k) {
          const int id = static_cast<int>(list->GetItemID(k));
          // A negative result counts as 0, so it can't lower the sums.
          const int s = std::max(0, tStatsGet(as.mapListItems, id));
          const int o = std::max(0, tStatsGet(as.mapListItemsOther, id));
          scope[id] += s;
          other[id] += o;
          scopeTotal += s;
          otherTotal += o;
        }
      }
    }
    // Read from the document type and not from the statistics, so attributes without counts are
    // named too, for example "person::role | note::role".
    std::wstring users;
    for (int i = 0; i < dtd->GetNumElements(); ++i) {
      const tcElement* e = dtd->GetElement(i);
      for (int j = 0; j < e->GetNumAttributes(); ++j) {
        if (e->GetAttribute(j)->GetList() != list) continue;
        if (!users.empty()) users += L" | ";
        users += e->GetName() + L"::" + e->GetAttribute(j)->GetName();
      }
    }
    const int listID = static_cast<int>(list->GetID());
    // The 0 in place of an item id makes the link stand for the whole list. It is left out when
    // the first sum is 0, even if the other sum is not. With sums of 12 and 30 the number cells
    // show 12 and 42.
    Row4(html, " style=\"font-size:1em;border-bottom:1px solid #808080;font-weight:bold\"", " style=\"font-size:1em;\"",
         totals, tStrFormat8("<b>%s</b> [%s]", tEscapeHTMLUTF8(list->GetName()).c_str(), tEscapeHTMLUTF8(users).c_str()),
         scopeTotal != 0 ? tStrFormat8("<a href=\"plov://FILTER_LIST:%d,0/\">%s</a>", listID, filter.c_str()) : "&nbsp;",
         TableNum(scopeTotal), TableNum(scopeTotal + otherTotal));
    for (int k = 0; k < list->GetNumItems(); ++k) {
      const int id = static_cast<int>(list->GetItemID(k));
      // A list that no counted attribute uses has empty maps here. Its items still get rows, with
      // a count of 0 and no link.
      const int s = std::max(0, tStatsGet(scope, id));
      const int o = std::max(0, tStatsGet(other, id));
      Row4(html, " style=\"font-size:0.9em;border-bottom:1px solid #808080;\"", " style=\"font-size:0.9em;\"", totals,
           kIndent + tEscapeHTMLUTF8(list->GetItemText(k)),
           s >= 1 ? tStrFormat8("<a href=\"plov://FILTER_LIST:%d,%d/\">%s</a>", listID, id, filter.c_str()) : "&nbsp;",
           TableNum(s), TableNum(s + o));
    }
  }
  html += "</table>";
}

namespace {

// Shared by the rows of ParentRows and by the first row of each child type; the rows for single
// child counts use the slightly smaller kCountCell and kCountFont.
const char* const kParentRowCell = " style=\"font-size:1em;border-bottom:1px dotted #808080\"";
const char* const kParentRowFont = " size=\"-1\" style=\"font-size:1em\"";
const char* const kCountCell = " style=\"font-size:0.9em;border-bottom:1px dotted #808080\"";
const char* const kCountFont = " size=\"-1\" style=\"font-size:0.9em\"";

// The filters of a number of children of any type under any parent: =n,
// <n, <=n, >=n and >n for 0 to 10.
std::string AnyChildCountLinks(const std::string& filter) {
  // Parent and child ids of 0 stand for any type, and the modes are those of CountLinks. The line
  // for 3 has all five links, while 0 has no "<" and "<=". The line for 10 keeps ">=" and ">",
  // because 10 is just where this list stops and not the largest count in the document.
  std::string any;
  for (int n = 0; n <= 10; ++n) {
    any += tStrFormat8("%s <a href=\"plov://FILTER_CHILD_NUM:0,0,%d,0/\"> =%d</a>", filter.c_str(), n, n);
    if (n > 0) {
      any += tStrFormat8("&nbsp;&nbsp; <a href=\"plov://FILTER_CHILD_NUM:0,0,%d,-2/\">&lt;%d</a>", n, n);
      any += tStrFormat8("&nbsp;&nbsp; <a href=\"plov://FILTER_CHILD_NUM:0,0,%d,-1/\">&lt;=%d</a>", n, n);
    }
    any += tStrFormat8("&nbsp;&nbsp; <a href=\"plov://FILTER_CHILD_NUM:0,0,%d,1/\">&gt;=%d</a>", n, n);
    any += tStrFormat8("&nbsp;&nbsp; <a href=\"plov://FILTER_CHILD_NUM:0,0,%d,2/\">&gt;%d</a>", n, n);
    any += "<br>";
  }
  return any;
}

// The rows of one parent type: its name and count, its text, CDATA and
// error children, and its numbers of children of any type.
void ParentRows(const tcDocument* doc, std::string& html, bool totals, const tsElementStats& E,
                const std::string& filter) {
  const tcElement* P = E.pElement;
  const int pid = static_cast<int>(P->GetID());
  const std::string pName = tEscapeHTMLUTF8(P->GetName());
  const std::string cP = Colour(doc, P);
  // Either of the two tests is enough for the "#" mark behind the name.
  const bool text = P->AllowsPCDATA() || P->FindAttributePCData();
  // The anchor is built from the type's id, not its name, so links to "#par_<id>" need no
  // escaping.
  Row4(html, " style=\"font-size:1.1em;border-top:1px solid #505050;border-bottom:1px dotted #505050;padding-top:10px\"",
       " size=\"-1\" style=\"font-size:1.1em\"", totals,
       tStrFormat8("<a name=\"par_%d\"></a><font%s><b>%s</b></font>", pid, ColourFont(cP).c_str(), pName.c_str()) +
           (text ? "<sup>#</sup>" : ""),
       "&nbsp;", TableNum(E.nCountTotal), "&nbsp;");
  // A kind with a count of 0 gets no row at all.
  const std::pair<uint32_t, const char*> kinds[3] = {{E.nNumText, "text"}, {E.nNumCDATA, "CDATA"}, {E.nNumError, "error"}};
  for (const auto& [count, name] : kinds)
    if (count != 0)
      Row4(html, kParentRowCell, kParentRowFont, totals,
           kIndent + tStrFormat8("<font%s><b>%s</b></font>-&gt;<font%s>%s</font>", ColourFont(cP).c_str(), pName.c_str(),
                                 " size=\"-1\"", name),
           "", TableNum(count), "&nbsp;");
  const std::string childCount = TrHtml("STATISTICS_CHILD_COUNT");
  // The child id passed on is 0, for children of any type. With keys 0, 2 and 5, key 0 gets "=",
  // ">=" and ">", key 2 gets all five links, and key 5 gets "=", "<" and "<=".
  for (auto it = E.mapNumChildren.begin(); it != E.mapNumChildren.end(); ++it) {
    const int k = it->first;
    const bool last = std::next(it) == E.mapNumChildren.end();
    // Refers to k of this turn of the loop, which works because CountLinks calls it before the
    // turn ends and doesn't keep it.
    auto title = [&](int t) {
      return tStrFormat(L"Show cases where the element '%ls' has %ls %d child element(s)", P->GetName().c_str(),
                        kCompare[t], k);
    };
    Row4(html, kParentRowCell, kParentRowFont, totals,
         kIndent + tStrFormat8("%s [%s]: %d", childCount.c_str(), TrHtml("STATISTICS_TOTAL").c_str(), k),
         CountLinks(pid, 0, k, last, title, filter, "&lt;", "&gt;"), TableNum(it->second), "&nbsp;");
  }
}

// The rows of one child type C under the parent type P: the relation (red
// when the structure does not allow it), how many parents have such
// children, and the numbers of them (red outside the relation's range).
void ChildTypeRows(const tcDocument* doc, std::string& html, bool totals, const tsElementStats& E,
                   const tcElement* C, const tsChildStats& S, const std::string& filter) {
  const tcElement* P = E.pElement;
  const bool allowed = P->FindChildByID(C->GetID()) >= 0;
  // A pair that is neither allowed nor found has nothing to show. An allowed pair is listed even
  // when it never occurs, and a found one even when it is not allowed.
  if (S.nParents == 0 && S.nParentsTotal == 0 && !allowed) return;
  const int pid = static_cast<int>(P->GetID());
  const int cid = static_cast<int>(C->GetID());
  const std::string pName = tEscapeHTMLUTF8(P->GetName());
  const std::string cName = tEscapeHTMLUTF8(C->GetName());
  std::string label = kIndent + tStrFormat8("%s<font%s><b>%s</b></font>-&gt;<font%s><b>%s</b></font>",
                                            allowed ? "" : kRedMark, ColourFont(Colour(doc, P)).c_str(), pName.c_str(),
                                            ColourFont(Colour(doc, C)).c_str(), cName.c_str());
  const tcChildRelation rel = P->GetChildByID(C->GetID());
  if (allowed && rel.pElement) label += "&nbsp;&nbsp; " + tEscapeHTMLUTF8(tChildRelationSymbol(rel.nConstraint));
  // The link to parents with such children needs at least one of them; the "(=0)" link added next
  // is written in either case.
  std::string links =
      S.nParents != 0
          ? tStrFormat8("<a href=\"plov://FILTER_CHILD:%d,%d/\" title=\"%s\">%s</a>", pid, cid,
                        tEscapeHTMLUTF8(tStrFormat(L"Show cases where the element '%ls' has child elements of type '%ls'",
                                                   P->GetName().c_str(), C->GetName().c_str()))
                            .c_str(),
                        filter.c_str())
          : std::string("&nbsp;");
  links += tStrFormat8("&nbsp;&nbsp; <a href=\"plov://FILTER_CHILD_NUM:%d,%d,0,0/\" title=\"%s\">(=0)</a>", pid, cid,
                       tEscapeHTMLUTF8(tStrFormat(L"Show cases where the element '%ls' has no child elements of type '%ls'",
                                                  P->GetName().c_str(), C->GetName().c_str()))
                           .c_str());
  // Parents with such children out of all parents of the type, first by the current counts and
  // then by the total ones. With 3 of 8 and 5 of 20 the cells show 3/8 and 5/20; the second is
  // dropped when totals are off.
  Row4(html, kParentRowCell, kParentRowFont, totals, label, links, TableRatio(S.nParents, E.nCount),
       "<font size=\"-1\">" + TableRatio(S.nParentsTotal, E.nCountTotal));
  int min = 0, max = 0;
  AllowedRange(P, C, min, max);
  // The loop below walks the keys of Map and looks each one up in MapAll, so a key found in MapAll
  // alone would get no row.
  if (S.Map.size() != S.MapAll.size())
    tAssert("StatisticsView", __LINE__, "ChildStats.Map.GetNumMapEntries() == ChildStats.MapAll.GetNumMapEntries()");
  const std::string childCount = TrHtml("STATISTICS_CHILD_COUNT");
  for (auto it = S.Map.begin(); it != S.Map.end(); ++it) {
    const int k = it->first, v = it->second;
    // A negative max means no upper limit, so it must be tested before the comparison. For zero or
    // one (0 to 1) a count of 2 is red and 0 is not; for exactly one, 0 is red too.
    const bool red = k < min || (max >= 0 && k > max);
    const bool last = std::next(it) == S.Map.end();
    auto title = [&](int t) {
      return tStrFormat(L"Show cases where the element '%ls' has %ls %d child element(s) of type '%ls'",
                        P->GetName().c_str(), kCompare[t], k, C->GetName().c_str());
    };
    // A count that no parent has at present keeps its row, because the total cell may still be
    // above 0, but gets no links.
    Row4(html, kCountCell, kCountFont, totals,
         kDeepIndent + std::string(red ? kRedMark : "") + tStrFormat8("%s: %d", childCount.c_str(), k),
         v < 1 ? "&nbsp;" : CountLinks(pid, cid, k, last, title, filter, "<", ">"), TableNum(v),
         TableNum(std::max(0, tStatsGet(S.MapAll, k))));
  }
}

}  // namespace

void StatsViewAppendParentChild(tcStatisticsView* view, std::string& html, bool totals) {
  if (!view || !view->m_pDoc) return;
  const tcDocument* doc = view->m_pDoc;
  const std::string filter = TrHtml("STATISTICS_FILTER");
  const char* headCell = " style=\"font-size:1.1em;border-bottom:1px solid #808080;font-weight:bold\"";
  html += "<br><a name=\"pare\"></a>";
  html += kTableOpen;
  Row4(html, headCell, "", totals, tStrFormat8("<b>%s</b>", TrHtml("STATISTICS_ELEMENT_CHILD_COUNTS").c_str()), "&nbsp;",
       "&nbsp;", "&nbsp;");
  // These links belong to no single parent type, so they come once, ahead of the parent rows.
  Row4(html, headCell, "", totals, AnyChildCountLinks(filter), "&nbsp;", "&nbsp;", "&nbsp;");
  const std::vector<tsElementStats>& order = view->m_DocStats.aElementOrder;
  for (const tsElementStats& E : view->m_aElementStats) {
    ParentRows(doc, html, totals, E, filter);
    // aChild[j] belongs to order[j], so a difference in size would pair counts with the wrong type
    // or read past the end. The parent's own rows are already written by then; just its child rows
    // are skipped.
    if (E.aChild.size() != view->m_aElementStats.size() || order.size() != E.aChild.size()) {
      tAssert("StatisticsView", __LINE__, "m_aElementStats[i].aChild.size()==m_aElementStats.size()");
      continue;
    }
    for (size_t j = 0; j < order.size(); ++j) ChildTypeRows(doc, html, totals, E, order[j].pElement, E.aChild[j], filter);
  }
  html += "</table>";
}

// Writes one row per element type with four cells: its parents, its name, its text kinds and its
// children. The parents come from entry p of every type's aChild, the children from the type's own
// aChild. If 4 "list" elements contain an "item", the item row shows "list(4)" on the left and the
// list row shows "item(4)" on the right.
void tcStatisticsView::AppendParentAndChildStatistics(std::string& html) {
  if (!m_pDoc) return;
  tcLog::Log(L"%ls", m_pDoc->GetName().c_str());
  const std::vector<tsElementStats>& order = m_DocStats.aElementOrder;
  // Position of each element type in the computation order.
  auto position = [&](const tcElement* e) -> int {
    for (size_t j = 0; j < order.size(); ++j)
      if (order[j].pElement == e) return static_cast<int>(j);
    return -1;
  };
  html += "<br><a name=\"pach\"></a>";
  html += kTableOpen;
  const std::string textName = TrHtml("TEXTNODE");
  for (const tsElementStats& E : m_aElementStats) {
    const tcElement* P = E.pElement;
    const int p = position(P);
    std::string parents;
    for (const tsElementStats& R : m_aElementStats) {
      if (R.aChild.size() != m_aElementStats.size()) {
        tAssert("StatisticsView", __LINE__, "m_aElementStats[iP].aChild.size() == m_aElementStats.size()");
        continue;
      }
      // The number is how many parents have such a child, not how many children there are: two
      // lists of ten items each give 2.
      if (p >= 0 && R.aChild[static_cast<size_t>(p)].nParentsTotal > 0)
        parents += tStrFormat8("%s(%u) ", tEscapeHTMLUTF8(R.pElement->GetName()).c_str(), R.aChild[static_cast<size_t>(p)].nParentsTotal);
    }
    std::string texts;
    if (E.nNumText) texts += tStrFormat8("%s(%u) ", textName.c_str(), E.nNumText);
    if (E.nNumCDATA) texts += tStrFormat8("%s(%u) ", "CDATA", E.nNumCDATA);
    if (E.nNumError) texts += tStrFormat8("%s(%u) ", "error", E.nNumError);
    std::string children;
    if (E.aChild.size() == order.size()) {
      for (size_t j = 0; j < order.size(); ++j)
        if (E.aChild[j].nParentsTotal > 0)
          children += tStrFormat8("%s(%u) ", tEscapeHTMLUTF8(order[j].pElement->GetName()).c_str(), E.aChild[j].nParentsTotal);
    } else {
      tAssert("StatisticsView", __LINE__, "m_aElementStats[i].aChild.size()==m_aElementStats.size()");
    }
    const std::string font =
        tStrFormat8(" size=\"-1\" style=\"font-size:1.1em\" color=\"#%s\"", Colour(m_pDoc, P).c_str());
    // Puts a space that HTML keeps into a cell that would otherwise be empty.
    auto cell = [](const std::string& s) { return s.empty() ? std::string("&nbsp;") : s; };
    TableRow(html, " style=\"font-size:1em;border-bottom:1px dotted #808080\"", font.c_str(),
        {cell(parents), cell(tEscapeHTMLUTF8(P->GetName())), cell(texts), cell(children)});
  }
  html += "</table>";
}
