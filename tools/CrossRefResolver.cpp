#include "tools/CrossRefResolver.h"

#include <wx/stopwatch.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "common/Privileges.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "common/UsageLog.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/References.h"
#include "storage/ODBC.h"
#include "tools/ToolCommon.h"

namespace {
const wchar_t* const kCrossRefResolverGroup = L"/ReferenceResolver";
const char* const kTag = "XREFRESOLVER";

// Positions in the values vector, which must follow the rows of tResolverSettings one for one:
// kElement is row 0 and kSplit row 13. A row added or moved in one place without the other makes
// Run read the wrong setting.
enum {
  kElement, kAttribute, kType, kRef, kHomonym, kCreateElement, kCreateType, kCreateRef, kCreateHomonym, kSkip,
  kFieldsLink, kFieldsDest, kFieldsType, kSplit, kNumSettings
};

// The value a pattern picks out of a piece: its first group when it has one,
// else the whole first match; "" without a match.
std::wstring Extract(const std::wstring& piece, const tcRegEx* re) {
  if (!re) return std::wstring();
  const std::vector<tcMatch> matches = tRegSearch(piece, *re);
  if (matches.empty()) return std::wstring();
  const tcMatch& m = matches.front();
  // The submatch count includes the whole match, so 2 or more means there is a group. On "see 12",
  // the pattern "see (\d+)" gives "12", while "see \d+" gives "see 12".
  return m.GetNumSubmatches() >= 2 ? m.GetSubmatch(1).GetStrW() : m.GetStrW();
}

std::unique_ptr<tcRegEx> Compile(const std::wstring& pattern) {
  if (pattern.empty()) return nullptr;
  std::unique_ptr<tcRegEx> re(tAllocRegEx(pattern, true));
  if (!re->IsCompiled()) {
    tToolMessage(teReportSeverity::Warning,
                 loc::TrFill("TOOL_CROSSREF_INVALID_REGEX", {pattern, re->GetErrorText()}), "MESSAGETITLE_WARNING");
    return nullptr;
  }
  return re;
}

// Identifier text -> the first node (destination fields in order, document
// order within each) that carries it; made once per run.
class tcDestinationIndex {
 public:
  tcDestinationIndex(const tcDocument* doc, const std::vector<tsToolFieldRef>& dest) {
    for (const tsToolFieldRef& f : dest) {
      if (!f.element) continue;
      std::vector<tcNode*> nodes;
      doc->GetDictionary()->FindDescendantsOfElementType(f.element->GetID(), nodes);
      // emplace leaves an existing key alone, so with "e/xrid;f/xrid" and the same identifier on
      // both, the e node is kept.
      for (tcNode* n : nodes) m_Index.emplace(tToolFieldText(n, f.attribute), n);
    }
  }
  const tcNode* Find(const std::wstring& id) const {
    auto it = m_Index.find(id);
    return it == m_Index.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::wstring, tcNode*> m_Index;
};

// What to build for a resolved piece. A null element means reference nodes; otherwise that element
// is created, and a part whose attribute is null is not written.
struct tsTarget {
  tcElement* element = nullptr;
  tcAttribute *type = nullptr, *ref = nullptr, *homonym = nullptr;
};

class tcResolver {
 public:
  tcResolver(tcDocument* doc, const std::vector<std::wstring>& v, tcToolReport* report)
      : m_pDoc(doc), m_v(v), m_pReport(report) {}

  bool Run(tsResolverCounts& counts) {
    tcDTD* dtd = m_pDoc->GetDTD();
    std::vector<tsToolFieldRef> sources, dest;
    tGetFieldListFromStr(m_pDoc, sources, m_v[kFieldsLink]);
    tGetFieldListFromStr(m_pDoc, dest, m_v[kFieldsDest]);
    m_bIDMode = !sources.empty() && !dest.empty();
    if (!m_bIDMode) {
      sources.clear();
      dest.clear();
      if (tcElement* e = dtd->FindElementByName(m_v[kElement])) {
        tsToolFieldRef f;
        f.element = e;
        f.attribute = e->FindAttributeByName(m_v[kAttribute]);
        sources.push_back(f);
      }
    }
    if (sources.empty()) {
      tToolMessage(teReportSeverity::Warning, loc::Tr("TOOL_CROSSREF_NO_SOURCE"),
                   "MESSAGETITLE_WARNING");
      return false;
    }
    if (!m_v[kCreateElement].empty()) {
      if (tcElement* e = dtd->FindElementByName(m_v[kCreateElement])) {
        m_Target.type = e->FindAttributeByName(m_v[kCreateType]);
        m_Target.ref = e->FindAttributeByName(m_v[kCreateRef]);
        m_Target.homonym = e->FindAttributeByName(m_v[kCreateHomonym]);
        if (m_Target.type || m_Target.ref || m_Target.homonym) m_Target.element = e;
      }
    }
    if (m_Target.element) {
      // Every made element gets the same fields: one the user may not edit
      // refuses the run, before anything is changed. A part without a
      // pattern never fills its field.
      const tcAttribute* filled[] = {m_v[kType].empty() ? nullptr : m_Target.type, m_Target.ref,
                                     m_v[kHomonym].empty() ? nullptr : m_Target.homonym};
      for (const tcAttribute* a : filled) {
        const std::wstring locked = tToolFieldRunRefusal(m_pDoc, m_Target.element, a);
        if (locked.empty()) continue;
        tToolMessage(teReportSeverity::Warning, locked, "MESSAGETITLE_WARNING");
        return false;
      }
    }
    m_reType = Compile(m_v[kType]);
    m_reRef = Compile(m_v[kRef]);
    m_reHom = Compile(m_v[kHomonym]);
    m_reSkip = Compile(m_v[kSkip]);
    if (m_bIDMode) m_pDest.reset(new tcDestinationIndex(m_pDoc, dest));

    for (const tsToolFieldRef& f : sources) {
      if (!f.element) continue;
      std::vector<tcNode*> nodes;
      m_pDoc->GetDictionary()->FindDescendantsOfElementType(f.element->GetID(), nodes);
      for (tcNode* node : nodes) ResolveNode(node, f.attribute);
    }
    for (int i = 0; i < m_pDoc->GetNumSections(); ++i) m_pDoc->GetSection(i)->RebuildRefCache(true);
    counts = m_Counts;
    return true;
  }

 private:
  void Write(const std::wstring& text) { tToolReportWrite(m_pReport, text); }

  void ResolveNode(tcNode* node, const tcAttribute* attribute) {
    tcEntry* entry = tGetNodeEntry(node);
    const std::wstring source = tToolFieldText(node, node->GetElement() ? attribute : nullptr);
    if (source.empty()) {
      ++m_Counts.empty;
      Write(L"EMPTY\n");
      return;
    }
    std::vector<std::wstring> pieces;
    if (!m_v[kSplit].empty())
      pieces = tSmartSplit(source, {m_v[kSplit]}, true, true);
    else
      pieces.push_back(source);
    const std::wstring headword = entry ? tHeadwordShownToUser(entry) : std::wstring();
    bool cleared = false, refused = false;
    tsConceptHeadword before;  // the entry's, once it may change
    for (const std::wstring& piece : pieces) {
      const std::wstring type = Extract(piece, m_reType.get());
      const std::wstring ref = m_v[kRef].empty() ? piece : Extract(piece, m_reRef.get());
      const std::wstring hom = Extract(piece, m_reHom.get());
      kwLog(L"[%ls :: %ls => split=%ls, type=%ls, ref=%ls, hom=%ls]", headword.c_str(), source.c_str(),
            piece.c_str(), type.c_str(), ref.c_str(), hom.c_str());
      Write(L"lemmasign=" + headword + L",src=" + source + L",split=" + piece + L",type=" + type + L",ref=" + ref +
            L",hom=" + hom + L" => ");
      if (!ref.empty() && m_reSkip && tRegContains(piece, *m_reSkip)) {
        ++m_Counts.skipped;
        Write(L"SKIPPED (due to 'skip regex')\n");
        continue;
      }
      if (ref.empty()) {
        ++m_Counts.empty;
        Write(L"EMPTY\n");
        continue;
      }
      std::vector<tcEntry*> targets;
      if (!m_Target.element) {
        FindTargets(node, ref, targets);
        if (targets.empty()) {
          ++m_Counts.unmatched;
          Write(L"NO_MATCHES\n");
          continue;
        }
      }
      // The entry is asked for once, before its first change.
      if (!cleared && !refused && entry && !tToolRequestModify(entry, &m_Left)) refused = true;
      if (!cleared && !refused) before = tConceptHeadwordOf(entry);
      if (refused) {
        Write(L"REFUSED (entry not available for editing)\n");
        continue;
      }
      tcNode* made = m_Target.element ? MakeElement(type, ref, hom) : MakeReferences(type, hom, targets);
      {
        tcToolEditLock lock(m_pDoc);
        if (!cleared) {
          // The source's own content goes once; every piece's node is kept.
          while (node->GetNumChildren() > 0) m_pDoc->DeleteTree(node->GetChild(0));
          cleared = true;
        }
        if (m_Target.element) {
          node->AddChildOrdered(made);
        } else {
          tcLog::LogStr("addchildlast");
          node->AddChildLast(made);
        }
      }
      ++m_Counts.added;
      Write(L"ADDED\n");
    }
    if (cleared) tToolEntryChanged(m_pDoc, node, before);
  }

  void FindTargets(const tcNode* node, const std::wstring& ref, std::vector<tcEntry*>& targets) {
    if (m_bIDMode) {
      if (const tcNode* match = m_pDest->Find(ref)) {
        kwLog(L"MATCH(SRC:DEST %ls=%ls)", ref.c_str(), ref.c_str());
        if (tcEntry* e = tGetNodeEntry(match)) targets.push_back(e);
      }
      return;
    }
    if (tcLanguage* section = tGetNodeSection(node)) section->FindEntries(ref, targets);
    // An entry found by a headword the user may not see is no match for him.
    targets.erase(std::remove_if(targets.begin(), targets.end(),
                                 [](const tcEntry* e) { return !tFoundByHeadwordShownToUser(e); }),
                  targets.end());
  }

  // Builds the target element with the parts as attribute text. A part that is empty or has no
  // attribute to go to is passed over, so no attribute is set to an empty string.
  tcNode* MakeElement(const std::wstring& type, const std::wstring& ref, const std::wstring& hom) {
    tcNode* n = m_pDoc->AllocateElement(m_Target.element, true, false);
    const std::pair<const std::wstring*, tcAttribute*> parts[] = {
        {&type, m_Target.type}, {&ref, m_Target.ref}, {&hom, m_Target.homonym}};
    for (const auto& p : parts)
      if (!p.first->empty() && p.second) n->SetAttributeDisplayByString(p.second, *p.first, true, L",");
    return n;
  }

  tcNode* MakeReferences(const std::wstring& type, const std::wstring& hom, const std::vector<tcEntry*>& targets) {
    tcNode* n = m_pDoc->AllocateElementByID(6, true, false);
    tcReferences* refs = tNodeCast<tcReferences>(n);
    uint32_t typeID = 0;
    if (!type.empty()) {
      tcDTD* dtd = m_pDoc->GetDTD();
      tcRefType* t = dtd->FindCrossRefTypeByName(type);
      if (!t || t->GetID() == 0) t = dtd->AddNewRefType(type);
      if (t) typeID = static_cast<uint32_t>(t->GetID());
    }
    const int homNum = hom.empty() ? 0 : tStringToInt(hom);
    for (tcEntry* e : targets)
      if (refs && (hom.empty() || e->GetHomNum() == homNum)) refs->AddRefEntry(e, typeID);
    return n;
  }

  tcDocument* m_pDoc;
  const std::vector<std::wstring>& m_v;
  tcToolReport* m_pReport;
  bool m_bIDMode = false;
  tsTarget m_Target;
  std::unique_ptr<tcRegEx> m_reType, m_reRef, m_reHom, m_reSkip;
  std::unique_ptr<tcDestinationIndex> m_pDest;
  tsResolverCounts m_Counts;
  // Entries left because their modification was refused; told when the
  // run ends.
  tcToolWarnings m_Left;
};

}  // namespace

void tGetFieldListFromStr(const tcDocument* doc, std::vector<tsToolFieldRef>& fields, const std::wstring& text) {
  if (!doc || !doc->GetDTD()) return;
  const tcDTD* dtd = doc->GetDTD();
  for (const std::wstring& piece : tcStrTok::StrTokFast(text, L';')) {
    const std::vector<std::wstring> parts = tcStrTok::StrTokFast(piece, L'/');
    // Empty parts are dropped by the split, so "se1/" gives the one part "se1" and the trailing
    // slash tells it apart from a bare "se1", which is ignored.
    if (parts.size() == 1 && tStrEndsWith(piece, L"/")) {
      if (tcElement* e = dtd->FindElementByName(parts[0])) fields.push_back({e, nullptr});
    } else if (parts.size() == 2) {
      tcElement* e = dtd->FindElementByName(parts[0]);
      tcAttribute* a = e ? e->FindAttributeByName(parts[1]) : nullptr;
      if (!a) continue;
      const tsToolFieldRef f{e, a};
      if (std::find(fields.begin(), fields.end(), f) == fields.end()) fields.push_back(f);
    }
  }
}

std::wstring tToolFieldText(const tcNode* node, const tcAttribute* attribute) {
  const tcDocument* doc = tGetNodeDoc(node);
  if (attribute && node->GetElement())
    return tFieldHiddenFromUser(doc, node->GetElement(), attribute) ? std::wstring()
                                                                    : node->GetAttributeDisplayAsString(attribute, L",");
  return tNodeHoldsHiddenField(doc, node, true) ? std::wstring() : node->GenerateXMLChildren(false, false);
}

const std::vector<tsToolSetting>& tResolverSettings() {
  static const std::vector<tsToolSetting> table = {
      {L"Element", 2, L"ref", L"", kToolFieldText},
      {L"Attribute", 2, L"", L"", kToolFieldText},
      {L"Type", 2, L"", L"", kToolFieldText},
      {L"Ref", 2, L"", L"", kToolFieldText},
      {L"Homonym", 2, L"", L"", kToolFieldText},
      {L"CreateElement", 2, L"", L"", kToolFieldText},
      {L"CreateAttributeType", 2, L"", L"", kToolFieldText},
      {L"CreateAttributeRef", 2, L"", L"", kToolFieldText},
      {L"CreateAttributeHomonym", 2, L"", L"", kToolFieldText},
      {L"Skip", 2, L"", L"", kToolFieldText},
      {L"FieldsLink", 2, L"", L"[Fields/ID] 'Link' (source) e.g. xr/targetid", kToolFieldText},
      {L"FieldsDest", 2, L"",
       L"[Fields/ID] 'Destination' (target) [semi-colon separated, then \"/ for attr\" e.g. "
       L"e/xrid;f/xrid;l/xrid;se1/xrid;se2/xrid",
       kToolFieldText},
      {L"FieldsType", 2, L"", L"[Fields/ID] Reference type field", kToolFieldText},
      {L"Split", 2, L"",
       L"[Optional] Split list of references by splitter string (e.g. if comma-separated list, enter a comma here)",
       kToolFieldText},
  };
  return table;
}

std::wstring tResolverSummary(const tsResolverCounts& c) {
  return loc::TrFill("TOOL_CROSSREF_SUMMARY", {std::to_wstring(c.added), std::to_wstring(c.unmatched),
                                               std::to_wstring(c.empty), std::to_wstring(c.skipped),
                                               std::to_wstring(c.refSenses)});
}

bool tResolveReferences(tcDocument* doc, const std::vector<std::wstring>& values, tcToolReport* report,
                        tsResolverCounts& counts) {
  if (!doc || !doc->GetDTD() || values.size() < kNumSettings) return false;
  tcResolver resolver(doc, values, report);
  return resolver.Run(counts);
}

void Tools_CrossReferenceResolver(tcDocument* doc) {
  tcLog::LogStr("Tools_CrossReferenceResolver");
  GetImprovementProgram().LogUsageEvent("func,Tools_CrossReferenceResolver");
  if (!doc || !tToolHost().CanEditEntries(doc)) return;
  if (tIsODBCDocument(doc)) {
    tToolInfo(loc::Tr("TOOL_CROSSREF_NOT_ON_ODBC"));
    return;
  }
  const std::vector<tsToolSetting>& table = tResolverSettings();
  std::vector<std::wstring> values = tReadToolSettings(kCrossRefResolverGroup, table);
  tsToolForm form = tMakeToolForm(loc::Tr("TOOL_CROSSREF_TITLE"), loc::Tr("TOOL_CROSSREF_PROMPT"),
                                  kCrossRefResolverGroup, table, values);
  form.helpPage = g_AppFolders.sDataPath + L"help.html#resolvexrefs";
  if (!tAskToolForm(form, values)) return;
  tWriteToolSettings(kCrossRefResolverGroup, table, values);

  // Nothing is loaded or written without a usable source field.
  {
    std::vector<tsToolFieldRef> link, dest;
    tGetFieldListFromStr(doc, link, values[kFieldsLink]);
    tGetFieldListFromStr(doc, dest, values[kFieldsDest]);
    if ((link.empty() || dest.empty()) && !doc->GetDTD()->FindElementByName(values[kElement])) {
      tToolMessage(teReportSeverity::Warning, loc::Tr("TOOL_CROSSREF_NO_SOURCE"),
                   "MESSAGETITLE_WARNING");
      return;
    }
  }
  if (tRequestLoadAll(doc, nullptr, true) <= 0) return;

  tcToolReport report(L"ResolveReferences " + tToolReportStamp() + L".txt");
  tsResolverCounts counts;
  {
    const std::unique_ptr<tcProgress> busy = tToolBusy();
    wxStopWatch watch;
    kwLogN(L"<%s>", kTag);
    report.Write(L"SETTINGS USED\n");
    for (size_t i = 0; i < values.size(); ++i) report.Write(L"[" + std::to_wstring(i) + L"]" + values[i] + L"\n");
    report.Write(std::wstring(62, L'-') + L"\n");
    tResolveReferences(doc, values, &report, counts);
    kwLog(L"<~%s:%d,%d>", kTag, static_cast<int>(watch.Time()), static_cast<int>(watch.TimeInMicro().GetValue()));
  }
  const std::wstring summary = tResolverSummary(counts);
  tToolInfo(summary);
  report.Write(L"\n" + summary + L"\n");
  report.Close();
}
