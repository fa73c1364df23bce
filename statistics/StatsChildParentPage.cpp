// The child-parent page: every node type under every parent type, per
// section and for the whole document, with the structure's verdict.
#include "common/HtmlPages.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "statistics/Details.h"
#include "statistics/StatsPages.h"

namespace {

const char* const kChildParentCell = " style=\"font-size:1.1em;\"";
const char* const kRight = " style=\"font-size:1.1em;\" align=\"right\"";
const char* const kPlain = " style=\"font-size:1.1em;\"";
const char* const kGreen = " color=\"#00B000\" style=\"font-size:1.1em;color:green\"";

// Opens a cell after closing the one before it, unless it is the row's first. The last cell of a
// row therefore stays open, and the caller has to add "</font></td></tr>". The text goes in as it
// is, so it must already be HTML.
void Cell(std::string& out, bool first, const char* cell, const char* font, const std::string& text) {
  tStrAppend(out, first ? "<tr><td%s><font%s>" : "</font></td><td%s><font%s>", cell, font);
  out += text;
}

// Looks up without inserting, so a section that has no entry in the map counts as 0.
int CountAt(const std::map<int, int>& m, int i) {
  const auto it = m.find(i);
  return it == m.end() ? 0 : it->second;
}

}  // namespace

void tcStatisticsView::DoStatsChildParent(std::string& html) {
  tcLog::Log(L"tcStatisticsView::DoStatsChildParent");
  if (!m_pDoc) return;
  ChildParentCountMap map;
  tDoStatsCountChildParent(m_pDoc, map);
  tcDebugContext scope("DoStatsChildParent_Display");
  const int N = m_pDoc->GetNumSections();
  const std::string filter = tEscapeHTMLUTF8(g_LocEngine.FindTranslation("STATISTICS_FILTER"));
  html += "<table border=1 cellspacing=0 cellpadding=2>";
  for (const auto& [child, parents] : map) {
    const std::string childName = tEscapeHTMLUTF8(tNodeTypeDescriptorAsString(child));
    Cell(html, true, " style=\"font-size:1.1em;\"", " style=\"font-size:1.2em;\"", "<b>" + childName + "</b>");
    // The heading row needs as many cells as the parent rows below it: one for the relation, two
    // per section when there are several, and two for the total. With 3 sections that makes 1 + 6
    // + 2 = 9, with one section 3.
    const int blanks = 1 + (N > 1 ? 2 * N : 0) + 2;
    for (int k = 0; k < blanks; ++k) Cell(html, false, " style=\"font-size:1.1em;\"", " style=\"font-size:1.2em;\"", "&nbsp;");
    html += "</font></td></tr>";
    const tcElement* C = child.GetElement();
    for (const auto& [parent, counts] : parents) {
      const tcElement* P = parent.GetElement();
      // Index N, one past the last section, holds the count for the whole document.
      const int T = CountAt(counts, N);
      const char* font = T != 0 ? kGreen : kPlain;
      Cell(html, true, kChildParentCell, font,
           "&nbsp;&nbsp;&nbsp;&nbsp;" + tEscapeHTMLUTF8(tNodeTypeDescriptorAsString(parent)) + "&nbsp;-&gt;&nbsp;" +
               childName);
      std::string relation = "&nbsp;";
      if (P) {
        if (P->AllowsPCDATA()) relation += "#";
        relation += "&nbsp;";
        if (C) {
          // A pair that occurs in the document without a relation in the DTD comes back with a
          // null pElement and is marked in red instead of getting an occurrence sign.
          const tcChildRelation r = P->GetChildByID(C->GetID());
          relation += r.pElement ? tEscapeHTMLUTF8(tChildRelationSymbol(r.nConstraint))
                                 : std::string("<span style=\"color:red\">(err_dtd)</span>");
        } else if (child.GetClass() == NODE_TEXTNODE && !P->AllowsPCDATA()) {
          relation += "<span style=\"color:red\">(err_text#)</span>";
        }
      }
      Cell(html, false, kChildParentCell, font, relation);
      // Gives an empty string where there is nothing to filter: a zero count, a side that is no
      // element, or a special element type. The first number is the section index, and N asks for
      // all sections.
      auto link = [&](int i, int c) {
        if (c == 0 || !P || !C || tIsSpecialElementID(P->GetID()) || tIsSpecialElementID(C->GetID())) return std::string();
        return tStrFormat8("<a href=\"plov://FILTER_CHILD_SECTION:%d,%u,%u/\">", i, P->GetID(), C->GetID()) + filter +
               "</a>";
      };
      // With a single section these columns would only repeat the total.
      if (N > 1) {
        for (int i = 0; i < N; ++i) {
          const int c = CountAt(counts, i);
          const std::string l = link(i, c);
          Cell(html, false, kRight, c != 0 ? kGreen : kPlain, std::to_string(c));
          Cell(html, false, kChildParentCell, c != 0 ? kGreen : kPlain, (l.empty() ? "&nbsp;" : l) + "&nbsp;&nbsp;&nbsp;&nbsp;");
        }
      }
      const std::string l = link(N, T);
      Cell(html, false, kChildParentCell, font, std::to_string(T));
      Cell(html, false, kChildParentCell, font, l.empty() ? "&nbsp;" : l + "&nbsp;&nbsp;&nbsp;");
      html += "</font></td></tr>";
    }
  }
  html += "</table>";
}

bool tStatsWriteChildParentPage(tcStatisticsView* view, const tsStatsLink&, std::string& page) {
  view->DoStatsChildParent(page);
  return true;
}
