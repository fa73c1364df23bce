#include "section/ErrorCheckReport.h"

#include <map>

#include "common/HtmlPages.h"
#include "common/ElementCreation.h"
#include "common/PageHeader.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "preview/Format.h"

namespace {

using loc::Tr;
std::wstring ElementName(const tcElement* e) { return e ? e->GetName() : Tr("TEXTNODE"); }

// The filter class of a check's filter link, where it has one.
const char* FilterClass(const std::string& anchor) {
  if (anchor == "bm") return "tcFilterMarkupOrBracketError";
  if (anchor == "rw") return "tcFilterRedundantWhitespace";
  return nullptr;
}

tsHighlight ErrorHighlight(tcNode* node, tcAttribute* attr, int borderStyle) {
  tsHighlight h;
  h.pNode = node;
  h.pAttr = attr;
  tcBorder b;
  b.fWidth = 1.0f;
  b.sColour = L"FF2222";
  b.nStyle = borderStyle;
  h.style.BorderT = h.style.BorderB = h.style.BorderL = h.style.BorderR = b;
  return h;
}

class tcReport {
 public:
  tcReport(std::string& page, const tsErrCheckReportOptions& o) : m_page(page), m_o(o) {}
  void Entry(const tcNode* node, tcNode* light = nullptr, tcAttribute* lightAttr = nullptr,
             int borderStyle = BORDER_DASHED) {
    const tcEntry* entry = tGetNodeEntry(node);
    if (!entry) {
      m_page += "(null)";
      return;
    }
    std::vector<tsHighlight> lights;
    if (light) lights.push_back(ErrorHighlight(light, lightAttr, borderStyle));
    Entry2HTML(m_page, entry, m_o.format, light ? &lights : nullptr, m_o.bClickToSelect, false, false, nullptr,
               nullptr);
  }
  std::string Colour() const { return tToUTF8(m_o.sLinkColour); }

 private:
  std::string& m_page;
  const tsErrCheckReportOptions& m_o;
};

template <class T>
size_t Shown(const std::vector<T>& v) {
  return std::min(v.size(), kErrCheckMaxItems);
}

}  // namespace

void tRunErrorChecks(tcDocument* doc, tcLanguage* section, tcProgress* progress, tsErrCheckResults& r) {
  if (!doc || !section) return;
  const std::wstring message = Tr("ERRORCHECK_PROGRESS_MESSAGE");
  auto update = [&](int pos, const char* key) {
    if (!progress) return true;
    return progress->Update(pos, key ? message + L"[ " + Tr(key) + L"]" : message);
  };
  bool cancelled = !update(1, nullptr);
  kwLog(L"ErrCheck:CHILDRELATION");
  cancelled |= !update(10, "ERRORCHECK_CHILDRELATION");
  section->ForAllNodes(ErrCheck_BrokenConstraint, &r.bc);
  kwLog(L"ErrCheck:ORDER");
  cancelled |= !update(15, "ERRORCHECK_ORDER");
  section->ForAllNodes(ErrCheck_BrokenOrder, &r.bo);
  kwLog(L"ErrCheck:MISSINGREQUIRED");
  cancelled |= !update(20, "ERRORCHECK_MISSINGREQUIRED");
  section->ForAllNodes(ErrCheck_MissingRequired, &r.mr);
  cancelled |= !update(25, nullptr);
  if (!cancelled) {
    kwLog(L"ErrCheck:NODE_ERROR");
    for (int i = 0; i < section->GetNumEntries(); ++i) {
      tcEntry* entry = section->GetEntry(i);
      std::vector<tcNode*> errors;
      if (entry) entry->FindDescendantsOfClassType(NODE_ERROR, errors);
      if (!errors.empty()) r.pa.emplace_back(entry, errors.front());
    }
  }
  kwLog(L"ErrCheck:ENTITIES");
  if (!cancelled) tFindUndefinedEntities(section, r.ue);
  kwLog(L"ErrCheck:INLINEREFS");
  if (!cancelled) tFindInvalidInlineRefs(section, r.ir);
  kwLog(L"ErrCheck:EMPTY_DEFINITIONS");
  bool ok = update(40, "ERRORCHECK_EMPTY_DEFINITIONS");
  if (!cancelled && ok) section->ForAllNodesOfElementType(10, ErrCheck_EmptyDefinition, &r.ed);
  cancelled |= !ok;
  kwLog(L"ErrCheck:EMPTY_ENTRIES");
  cancelled |= !update(50, "ERRORCHECK_EMPTY_ENTRIES");
  if (!cancelled) section->ForAllNodesOfClassKind(NODE_ENTRY, ErrCheck_EmptyEntry, &r.el);
  kwLog(L"ErrCheck:NESTING");
  ok = update(60, "ERRORCHECK_NESTING");
  if (!cancelled && ok) section->ForAllNodes(ErrCheck_MarkupNesting, &r.bm);
  cancelled |= !ok;
  cancelled |= !update(70, nullptr);
  if (!cancelled) {
    kwLog(L"ErrCheck:PerEntryChecks");
    for (int i = 0; i < section->GetNumEntries(); ++i) {
      tcEntry* entry = section->GetEntry(i);
      if (!entry) continue;
      if (tCheckRedundantWhitespace(doc, entry, false)) r.rw.push_back(entry);
      if (tHasDuplicateTranslations(doc, section, entry)) r.dt.push_back(entry);
      if (i % 100 == 0 && !update(75, nullptr)) {
        cancelled = true;
        break;
      }
    }
  }
  kwLog(L"ErrCheck:90%%");
  update(90, nullptr);
  r.bCancelled = cancelled;
  kwLog(L"ErrCheck:TotalErrors:%d", static_cast<int>(r.Total()));
}

void tErrCheckSummaryLine(std::string& page, const char* anchor, const std::wstring& title, size_t count) {
  if (count == 0) {
    page += "<br><font color=\"#B0B0B0\">" + tEscapeHTMLUTF8(title) + "</font>: 0";
    return;
  }
  page += std::string("<br><a href=\"#") + anchor + "\"><font color=\"#B0B0B0\"><b>" + tEscapeHTMLUTF8(title) +
          "</b></font></a><b>: " + std::to_string(count) + "</b>";
  if (const char* filter = FilterClass(anchor))
    page += std::string(" (<a href=\"plov://FILTER/") + filter + "\">" + tEscapeHTMLUTF8(Tr("STATISTICS_FILTER")) + "</a>)";
}

void tErrCheckSectionHeader(std::string& page, const char* anchor, const std::wstring& title, size_t count) {
  kwLog(L"ErrCheck:GenerateHTML:%d,%ls [%d]", static_cast<int>(count), title.c_str(), static_cast<int>(page.size()));
  if (count == 0) return;
  page += std::string("<p><a name=\"") + anchor + "\"></a><b>" + tEscapeHTMLUTF8(title) + ": " + std::to_string(count);
  if (count > kErrCheckMaxItems) page += " (Showing only " + std::to_string(kErrCheckMaxItems) + ")";
  page += "</b><p>";
}

namespace {

// The report page of one check's results: the summary lines, then each
// check's details, up to kErrCheckMaxItems entries each.
class tcErrCheckPage {
 public:
  tcErrCheckPage(std::string& page, const tsErrCheckResults& r, const tsErrCheckReportOptions& o)
      : m_page(page), m_r(r), m_o(o), m_report(page, o), m_colour(m_report.Colour()),
        m_dtdPrefix(L"[" + Tr("GENERIC_DTD_VALIDATION_ERROR") + L"] "),
        m_filterText(tEscapeHTMLUTF8(Tr("STATISTICS_FILTER"))), m_tBC(m_dtdPrefix + Tr("ERRORCHECK_CHILDRELATION")),
        m_tBO(m_dtdPrefix + Tr("ERRORCHECK_ORDER")), m_tMR(m_dtdPrefix + Tr("ERRORCHECK_MISSINGREQUIRED")) {}

  void Summary() {
    kwLog(L"ErrCheck:GenerateHTML:DTD_VALIDATION");
    tErrCheckSummaryLine(m_page, "bc", m_tBC, m_r.bc.size());
    if (!m_r.bc.empty()) RelationPairs();
    kwLog(L"ErrCheck:GenerateHTML:ERRORCHECK_ORDER");
    tErrCheckSummaryLine(m_page, "bo", m_tBO, m_r.bo.size());
    tErrCheckSummaryLine(m_page, "mr", m_tMR, m_r.mr.size());
    if (!m_r.mr.empty()) RequiredAttributes();
    kwLog(L"ErrCheck:GenerateHTML:Parse error");
    tErrCheckSummaryLine(m_page, "pa", m_dtdPrefix + Tr("ERRORCHECK_PARSE_ERROR"), m_r.pa.size());
    tErrCheckSummaryLine(m_page, "ue", m_dtdPrefix + Tr("ERRORCHECK_UNDEFINED_ENTITIES"), m_r.ue.size());
    tErrCheckSummaryLine(m_page, "ir", Tr("ERRORCHECK_INVALID_INLINE_REFERENCES"), m_r.ir.size());
    tErrCheckSummaryLine(m_page, "ed", Tr("ERRORCHECK_EMPTY_DEFINITIONS"), m_r.ed.size());
    tErrCheckSummaryLine(m_page, "el", Tr("ERRORCHECK_EMPTY_ENTRIES"), m_r.el.size());
    tErrCheckSummaryLine(m_page, "bm", Tr("ERRORCHECK_NESTING"), m_r.bm.size());
    tErrCheckSummaryLine(m_page, "rw", Tr("ERRORCHECK_WHITESPACE"), m_r.rw.size());
    tErrCheckSummaryLine(m_page, "dt", Tr("ERRORCHECK_DUPLICATE_TRANSLATIONS"), m_r.dt.size());
    m_page += "<p>_____________________________________________<p>";
  }

  void Details() {
    tErrCheckSectionHeader(m_page, "bc", m_tBC, m_r.bc.size());
    for (size_t i = 0; i < Shown(m_r.bc); ++i) BrokenRelation(m_r.bc[i]);
    tErrCheckSectionHeader(m_page, "bo", m_tBO, m_r.bo.size());
    for (size_t i = 0; i < Shown(m_r.bo); ++i) BrokenOrder(m_r.bo[i]);
    tErrCheckSectionHeader(m_page, "mr", m_tMR, m_r.mr.size());
    for (size_t i = 0; i < Shown(m_r.mr); ++i) {
      const SRequiredAttribute& m = m_r.mr[i];
      m_report.Entry(m.pNode);
      m_page += " (" + tEscapeHTMLUTF8(ElementName(m.pElement)) +
                "::" + tEscapeHTMLUTF8(m.pAttribute ? m.pAttribute->GetName() : L"") + ")<br>";
    }
    tErrCheckSectionHeader(m_page, "pa", m_dtdPrefix + Tr("ERRORCHECK_PARSE_ERROR_HEADING"), m_r.pa.size());
    for (size_t i = 0; i < Shown(m_r.pa); ++i) m_report.Entry(m_r.pa[i].first, m_r.pa[i].second);
    tErrCheckSectionHeader(m_page, "ue", m_dtdPrefix + Tr("ERRORCHECK_UNKNOWN_ENTITY"), m_r.ue.size());
    for (size_t i = 0; i < Shown(m_r.ue); ++i) m_report.Entry(m_r.ue[i], m_r.ue[i]);
    tErrCheckSectionHeader(m_page, "ir", Tr("ERRORCHECK_INVALID_INLINE_REFERENCES"), m_r.ir.size());
    for (size_t i = 0; i < Shown(m_r.ir); ++i) m_report.Entry(m_r.ir[i], m_r.ir[i]);
    EntriesLines("ed", Tr("ERRORCHECK_EMPTY_DEFINITIONS"), m_r.ed);
    EntriesLines("el", Tr("ERRORCHECK_EMPTY_ENTRIES"), m_r.el);
    tErrCheckSectionHeader(m_page, "bm", Tr("ERRORCHECK_NESTING"), m_r.bm.size());
    for (size_t i = 0; i < Shown(m_r.bm); ++i) {
      m_report.Entry(m_r.bm[i].pNode, m_r.bm[i].pNode, m_r.bm[i].pAttr, BORDER_DOTTED);
      m_page += "<br>";
    }
    RedundantWhitespace();
    EntriesLines("dt", Tr("ERRORCHECK_DUPLICATE_TRANSLATIONS"), m_r.dt);
  }

 private:
  // A link in the report's colour.
  std::string Link(const std::string& href, const std::string& text) const {
    return "<a href=\"" + href + "\"><font color=\"#" + m_colour + "\">" + text + "</font></a>";
  }

  // One line per (parent, child) pair, the pairs of one parent together.
  void RelationPairs() {
    std::map<std::pair<uint32_t, uint32_t>, std::pair<const SConstraintViolation*, int>> pairs;
    for (const SConstraintViolation& v : m_r.bc) {
      auto key = std::make_pair(v.pParent ? v.pParent->GetID() : 0u, v.pChild ? v.pChild->GetID() : 0u);
      auto& slot = pairs[key];
      if (!slot.first) slot.first = &v;
      ++slot.second;
    }
    m_page += "<div style=\"font-size:1em;margin:4px;padding:3px;border:1px solid #808080\">";
    for (const auto& p : pairs) {
      const SConstraintViolation& v = *p.second.first;
      m_page += std::to_string(p.second.second) + " : " + tEscapeHTMLUTF8(ElementName(v.pParent)) + "-&gt;" +
                tEscapeHTMLUTF8(ElementName(v.pChild));
      if (v.pChild && v.pParent) RelationLinks(v);
      m_page += "<br>";
    }
    m_page += "</div>";
  }

  // The pair's relation in the structure with the filters for the counts
  // it breaks, or (without one) the fix that adds it.
  void RelationLinks(const SConstraintViolation& v) {
    const std::string ids = std::to_string(v.pParent->GetID()) + "," + std::to_string(v.pChild->GetID());
    auto filter = [&](const char* tail, const std::string& text) {
      return Link("plov://FILTER_CHILD_NUM:" + ids + "," + tail + "/", text);
    };
    m_page += " [ ";
    if (v.pParent->FindChildByID(v.pChild->GetID()) >= 0) {
      const tcChildRelation rel = v.pParent->GetChildByID(v.pChild->GetID());
      m_page += "Specified child relation in DTD: \"" + tEscapeHTMLUTF8(tGetDTDChildModeName(rel.nConstraint)) + "\" ";
      switch (rel.nConstraint) {
        case CHILD_ONE:
          m_page += "| " + filter("0,0", m_filterText + "_0") + " | " + filter("2,1", m_filterText + "_&gt;=2");
          break;
        case CHILD_ONEORMORE: m_page += "| " + filter("0,0", m_filterText); break;
        case CHILD_ZEROORONE: m_page += "| " + filter("2,1", m_filterText); break;
        default: break;
      }
    } else {
      if (m_o.bCanFix)
        m_page += Link("plov://FIX_MISSINGCHILDRELATIONINDTD:" + ids + "/", "Fix missing child relation in DTD") + " | ";
      m_page += filter("1,1", m_filterText);
    }
    m_page += " ]";
  }

  // Each required attribute missing, with how often, in the order first met.
  void RequiredAttributes() {
    std::map<const tcAttribute*, int> counts;
    std::vector<const tcAttribute*> order;
    for (const SRequiredAttribute& m : m_r.mr)
      if (counts[m.pAttribute]++ == 0) order.push_back(m.pAttribute);
    m_page += "<div style=\"font-size:1em;margin:4px;padding:3px;border:1px solid #808080\">";
    for (const tcAttribute* a : order) {
      if (!a || !a->GetOwnerElement()) {
        kwLog(L"Assertion failed: iter->first->GetOwnerElement()!=NULL");
        continue;
      }
      m_page += std::to_string(counts[a]) + " : " + tEscapeHTMLUTF8(a->GetOwnerElement()->GetName()) +
                "::" + tEscapeHTMLUTF8(a->GetName()) + "<br>";
    }
    m_page += "</div>";
  }

  void BrokenRelation(const SConstraintViolation& v) {
    m_report.Entry(v.pNode);
    const std::string parent = tEscapeHTMLUTF8(ElementName(v.pParent));
    if (v.nChildClass == NODE_TEXTNODE) {
      m_page += " <b>(Invalid child type in DTD: " + parent + "-&gt;" + tEscapeHTMLUTF8(Tr("TEXTNODE")) + ")</b>";
    } else if (v.nRule != kChildNotAllowed) {
      m_page += " <b>(Rule: " + tEscapeHTMLUTF8(tGetDTDChildModeName(v.nRule)) + ": " + parent + "-&gt;" +
                tEscapeHTMLUTF8(ElementName(v.pChild)) + ")</b>";
    } else {
      m_page += " <b>(Invalid child type in DTD: " + parent + "-&gt;" + tEscapeHTMLUTF8(ElementName(v.pChild)) + ")</b>";
      if (m_o.bCanFix && v.pParent && v.pChild)
        m_page += " " +
                  Link("plov://FIX_MISSINGCHILDRELATIONINDTD:" + std::to_string(v.pParent->GetID()) + "," +
                           std::to_string(v.pChild->GetID()) + "/",
                       "[FIX IN DTD]") +
                  "<br>";
    }
    m_page += "<br>";
  }

  void BrokenOrder(const SOrderViolation& v) {
    m_report.Entry(v.pNode);
    const tcEntry* entry = tGetNodeEntry(v.pNode);
    m_page += " <b>(Invalid order in relation to next sibling: <a href=\"plov://L:" +
              std::to_string(entry ? entry->GetID() : 0u) + "/\">" +
              tEscapeHTMLUTF8(ElementName(v.pParent) + L":" + ElementName(v.pElement) + L"-" + ElementName(v.pNext)) +
              "</a>";
    if (m_o.bCanFix && v.pParent && v.pElement && v.pNext)
      m_page += " " + Link("plov://FIX_ELEMENTORDERINDTD:" + std::to_string(v.pParent->GetID()) + "-" +
                               std::to_string(v.pElement->GetID()) + "," + std::to_string(v.pNext->GetID()) + "/",
                           "[FIX IN DTD]");
    m_page += ")</b><br>";
  }

  // A check whose details are the entries alone, a line each.
  template <class T>
  void EntriesLines(const char* anchor, const std::wstring& title, const std::vector<T>& nodes) {
    tErrCheckSectionHeader(m_page, anchor, title, nodes.size());
    for (size_t i = 0; i < Shown(nodes); ++i) {
      m_report.Entry(nodes[i]);
      m_page += "<br>";
    }
  }

  void RedundantWhitespace() {
    tErrCheckSectionHeader(m_page, "rw", Tr("ERRORCHECK_WHITESPACE"), m_r.rw.size());
    if (!m_r.rw.empty()) m_page += " " + Link("plov://FIX_REDUNDANTWHITESPACE:ALL/", "[FIX ALL]") + "<br>";
    for (size_t i = 0; i < Shown(m_r.rw); ++i) {
      m_report.Entry(m_r.rw[i]);
      m_page += " " + Link("plov://FIX_REDUNDANTWHITESPACE:" + std::to_string(m_r.rw[i]->GetID()) + "/", "[FIX]") +
                "<br>";
    }
  }

  std::string& m_page;
  const tsErrCheckResults& m_r;
  const tsErrCheckReportOptions& m_o;
  tcReport m_report;
  const std::string m_colour;
  const std::wstring m_dtdPrefix;
  const std::string m_filterText;
  const std::wstring m_tBC, m_tBO, m_tMR;  // the titles of the structure checks
};

}  // namespace

std::string tErrCheckReport(tcDocument* doc, tcLanguage* section, const tsErrCheckResults& r,
                            const tsErrCheckReportOptions& o) {
  kwLog(L"ErrCheck:GenerateHTML");
  std::string page;
  page.reserve(r.Total() * 100 + 32768);
  tHTMLPageHeader(page, "-", false, nullptr, nullptr, nullptr, nullptr, nullptr,
                  doc ? doc->GetCurrentStyles() : nullptr);
  page += "<b>" + tEscapeHTMLUTF8(Tr("ERRORCHECK_FOUND")) + " " + std::to_string(r.Total()) + "</b><p>";
  // The entries as the user at work may see them.
  const SFormat shown = tFormatForUser(o.format ? *o.format : SFormat(), doc);
  tsErrCheckReportOptions own = o;
  own.format = &shown;
  tcErrCheckPage report(page, r, own);
  report.Summary();
  report.Details();
  page += "</body></html>";
  kwLog(L"ErrCheck:GenerateHTML:DONE");
  (void)section;
  return page;
}
