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

std::string tErrCheckReport(tcDocument* doc, tcLanguage* section, const tsErrCheckResults& r,
                            const tsErrCheckReportOptions& o) {
  kwLog(L"ErrCheck:GenerateHTML");
  std::string page;
  page.reserve(r.Total() * 100 + 32768);
  tHTMLPageHeader(page, "-", false, nullptr, nullptr, nullptr, nullptr, nullptr);
  page += "<b>" + tEscapeHTMLUTF8(Tr("ERRORCHECK_FOUND")) + " " + std::to_string(r.Total()) + "</b><p>";
  tcReport report(page, o);
  const std::string colour = report.Colour();
  const std::wstring dtdPrefix = L"[" + Tr("GENERIC_DTD_VALIDATION_ERROR") + L"] ";
  const std::string filterText = tEscapeHTMLUTF8(Tr("STATISTICS_FILTER"));
  const std::wstring tBC = dtdPrefix + Tr("ERRORCHECK_CHILDRELATION");
  const std::wstring tBO = dtdPrefix + Tr("ERRORCHECK_ORDER");
  const std::wstring tMR = dtdPrefix + Tr("ERRORCHECK_MISSINGREQUIRED");

  // The summary.
  kwLog(L"ErrCheck:GenerateHTML:DTD_VALIDATION");
  tErrCheckSummaryLine(page, "bc", tBC, r.bc.size());
  if (!r.bc.empty()) {
    // One line per (parent, child) pair, the pairs of one parent together.
    std::map<std::pair<uint32_t, uint32_t>, std::pair<const SConstraintViolation*, int>> pairs;
    for (const SConstraintViolation& v : r.bc) {
      auto key = std::make_pair(v.pParent ? v.pParent->GetID() : 0u, v.pChild ? v.pChild->GetID() : 0u);
      auto& slot = pairs[key];
      if (!slot.first) slot.first = &v;
      ++slot.second;
    }
    page += "<div style=\"font-size:1em;margin:4px;padding:3px;border:1px solid #808080\">";
    for (const auto& p : pairs) {
      const SConstraintViolation& v = *p.second.first;
      page += std::to_string(p.second.second) + " : " + tEscapeHTMLUTF8(ElementName(v.pParent)) + "-&gt;" +
              tEscapeHTMLUTF8(ElementName(v.pChild));
      if (v.pChild && v.pParent) {
        const std::string ids = std::to_string(v.pParent->GetID()) + "," + std::to_string(v.pChild->GetID());
        auto link = [&](const char* tail, const std::string& text) {
          return "<a href=\"plov://FILTER_CHILD_NUM:" + ids + "," + tail + "/\"><font color=\"#" + colour + "\">" +
                 text + "</font></a>";
        };
        page += " [ ";
        const int index = v.pParent->FindChildByID(v.pChild->GetID());
        if (index >= 0) {
          const tcChildRelation rel = v.pParent->GetChildByID(v.pChild->GetID());
          page += "Specified child relation in DTD: \"" + tEscapeHTMLUTF8(tGetDTDChildModeName(rel.nConstraint)) + "\" ";
          switch (rel.nConstraint) {
            case CHILD_ONE:
              page += "| " + link("0,0", filterText + "_0") + " | " + link("2,1", filterText + "_&gt;=2");
              break;
            case CHILD_ONEORMORE: page += "| " + link("0,0", filterText); break;
            case CHILD_ZEROORONE: page += "| " + link("2,1", filterText); break;
            default: break;
          }
        } else {
          if (o.bCanFix)
            page += "<a href=\"plov://FIX_MISSINGCHILDRELATIONINDTD:" + ids + "/\"><font color=\"#" + colour +
                    "\">Fix missing child relation in DTD</font></a> | ";
          page += link("1,1", filterText);
        }
        page += " ]";
      }
      page += "<br>";
    }
    page += "</div>";
  }
  kwLog(L"ErrCheck:GenerateHTML:ERRORCHECK_ORDER");
  tErrCheckSummaryLine(page, "bo", tBO, r.bo.size());
  tErrCheckSummaryLine(page, "mr", tMR, r.mr.size());
  if (!r.mr.empty()) {
    std::map<const tcAttribute*, int> counts;
    std::vector<const tcAttribute*> order;
    for (const SRequiredAttribute& m : r.mr)
      if (counts[m.pAttribute]++ == 0) order.push_back(m.pAttribute);
    page += "<div style=\"font-size:1em;margin:4px;padding:3px;border:1px solid #808080\">";
    for (const tcAttribute* a : order) {
      if (!a || !a->GetOwnerElement()) {
        kwLog(L"Assertion failed: iter->first->GetOwnerElement()!=NULL");
        continue;
      }
      page += std::to_string(counts[a]) + " : " + tEscapeHTMLUTF8(a->GetOwnerElement()->GetName()) + "::" + tEscapeHTMLUTF8(a->GetName()) +
              "<br>";
    }
    page += "</div>";
  }
  kwLog(L"ErrCheck:GenerateHTML:Parse error");
  tErrCheckSummaryLine(page, "pa", dtdPrefix + L"Parse error", r.pa.size());
  tErrCheckSummaryLine(page, "ue", dtdPrefix + L"Undefined entities", r.ue.size());
  tErrCheckSummaryLine(page, "ir", L"Invalid inline references", r.ir.size());
  tErrCheckSummaryLine(page, "ed", Tr("ERRORCHECK_EMPTY_DEFINITIONS"), r.ed.size());
  tErrCheckSummaryLine(page, "el", Tr("ERRORCHECK_EMPTY_ENTRIES"), r.el.size());
  tErrCheckSummaryLine(page, "bm", Tr("ERRORCHECK_NESTING"), r.bm.size());
  tErrCheckSummaryLine(page, "rw", Tr("ERRORCHECK_WHITESPACE"), r.rw.size());
  tErrCheckSummaryLine(page, "dt", Tr("ERRORCHECK_DUPLICATE_TRANSLATIONS"), r.dt.size());
  page += "<p>_____________________________________________<p>";

  // The details.
  tErrCheckSectionHeader(page, "bc", tBC, r.bc.size());
  for (size_t i = 0; i < Shown(r.bc); ++i) {
    const SConstraintViolation& v = r.bc[i];
    report.Entry(v.pNode);
    const std::string parent = tEscapeHTMLUTF8(ElementName(v.pParent));
    if (v.nChildClass == NODE_TEXTNODE) {
      page += " <b>(Invalid child type in DTD: " + parent + "-&gt;" + tEscapeHTMLUTF8(Tr("TEXTNODE")) + ")</b>";
    } else if (v.nRule != kChildNotAllowed) {
      page += " <b>(Rule: " + tEscapeHTMLUTF8(tGetDTDChildModeName(v.nRule)) + ": " + parent + "-&gt;" +
              tEscapeHTMLUTF8(ElementName(v.pChild)) + ")</b>";
    } else {
      page += " <b>(Invalid child type in DTD: " + parent + "-&gt;" + tEscapeHTMLUTF8(ElementName(v.pChild)) + ")</b>";
      if (o.bCanFix && v.pParent && v.pChild)
        page += " <a href=\"plov://FIX_MISSINGCHILDRELATIONINDTD:" + std::to_string(v.pParent->GetID()) + "," +
                std::to_string(v.pChild->GetID()) + "/\"><font color=\"#" + colour + "\">[FIX IN DTD]</font></a><br>";
    }
    page += "<br>";
  }
  tErrCheckSectionHeader(page, "bo", tBO, r.bo.size());
  for (size_t i = 0; i < Shown(r.bo); ++i) {
    const SOrderViolation& v = r.bo[i];
    report.Entry(v.pNode);
    const tcEntry* entry = tGetNodeEntry(v.pNode);
    page += " <b>(Invalid order in relation to next sibling: <a href=\"plov://L:" +
            std::to_string(entry ? entry->GetID() : 0u) + "/\">" +
            tEscapeHTMLUTF8(ElementName(v.pParent) + L":" + ElementName(v.pElement) + L"-" + ElementName(v.pNext)) + "</a>";
    if (o.bCanFix && v.pParent && v.pElement && v.pNext)
      page += " <a href=\"plov://FIX_ELEMENTORDERINDTD:" + std::to_string(v.pParent->GetID()) + "-" +
              std::to_string(v.pElement->GetID()) + "," + std::to_string(v.pNext->GetID()) +
              "/\"><font color=\"#" + colour + "\">[FIX IN DTD]</font></a>";
    page += ")</b><br>";
  }
  tErrCheckSectionHeader(page, "mr", tMR, r.mr.size());
  for (size_t i = 0; i < Shown(r.mr); ++i) {
    const SRequiredAttribute& m = r.mr[i];
    report.Entry(m.pNode);
    page += " (" + tEscapeHTMLUTF8(ElementName(m.pElement)) + "::" + tEscapeHTMLUTF8(m.pAttribute ? m.pAttribute->GetName() : L"") + ")<br>";
  }
  tErrCheckSectionHeader(page, "pa", dtdPrefix + L"Parse Error", r.pa.size());
  for (size_t i = 0; i < Shown(r.pa); ++i) report.Entry(r.pa[i].first, r.pa[i].second);
  tErrCheckSectionHeader(page, "ue", dtdPrefix + L"Unknown entity", r.ue.size());
  for (size_t i = 0; i < Shown(r.ue); ++i) report.Entry(r.ue[i], r.ue[i]);
  tErrCheckSectionHeader(page, "ir", L"Invalid inline references", r.ir.size());
  for (size_t i = 0; i < Shown(r.ir); ++i) report.Entry(r.ir[i], r.ir[i]);
  tErrCheckSectionHeader(page, "ed", Tr("ERRORCHECK_EMPTY_DEFINITIONS"), r.ed.size());
  for (size_t i = 0; i < Shown(r.ed); ++i) {
    report.Entry(r.ed[i]);
    page += "<br>";
  }
  tErrCheckSectionHeader(page, "el", Tr("ERRORCHECK_EMPTY_ENTRIES"), r.el.size());
  for (size_t i = 0; i < Shown(r.el); ++i) {
    report.Entry(r.el[i]);
    page += "<br>";
  }
  tErrCheckSectionHeader(page, "bm", Tr("ERRORCHECK_NESTING"), r.bm.size());
  for (size_t i = 0; i < Shown(r.bm); ++i) {
    report.Entry(r.bm[i].pNode, r.bm[i].pNode, r.bm[i].pAttr, BORDER_DOTTED);
    page += "<br>";
  }
  tErrCheckSectionHeader(page, "rw", Tr("ERRORCHECK_WHITESPACE"), r.rw.size());
  if (!r.rw.empty())
    page += " <a href=\"plov://FIX_REDUNDANTWHITESPACE:ALL/\"><font color=\"#" + colour + "\">[FIX ALL]</font></a><br>";
  for (size_t i = 0; i < Shown(r.rw); ++i) {
    report.Entry(r.rw[i]);
    page += " <a href=\"plov://FIX_REDUNDANTWHITESPACE:" + std::to_string(r.rw[i]->GetID()) + "/\"><font color=\"#" +
            colour + "\">[FIX]</font></a><br>";
  }
  tErrCheckSectionHeader(page, "dt", Tr("ERRORCHECK_DUPLICATE_TRANSLATIONS"), r.dt.size());
  for (size_t i = 0; i < Shown(r.dt); ++i) {
    report.Entry(r.dt[i]);
    page += "<br>";
  }
  page += "</body></html>";
  kwLog(L"ErrCheck:GenerateHTML:DONE");
  (void)section;
  return page;
}
