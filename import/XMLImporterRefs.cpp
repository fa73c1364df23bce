// The own XML format: cross-reference groups, collected while reading and
// resolved at the end of the document through the map of file node IDs.
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/References.h"
#include "import/XMLImporter.h"

// Gathers cross-references as records of groups and targets, and turns them into real references
// in a second step, since a target may stand further on in the document than the reference to it.
// StartReferenceGroupElement appends to the last record of m_aReflist, so a record must exist
// before a group and a group before a target. ResolveReferences then sends each group to the
// lookup by ID or by text and empties the list. Both lookups need m_NodeIDMap and the entries to
// be complete, because what they do not find is reported and left out.
XERCES_CPP_NAMESPACE_USE

namespace {

// The ID that IdentityForName asks for when it names a new sense element; numbered senses are
// counted by it.
const uint32_t kSenseElementID = 5;

// The range is tested before the cast, so no value is cut: "3000000000" with fallback 0 gives 0.
int32_t IntOr(const std::wstring& s, int32_t fallback) {
  int64_t v = 0;
  if (!tXMLParseInt(s, v) || v < INT32_MIN || v > INT32_MAX) return fallback;
  return (int32_t)v;
}

}  // namespace

// A group or target that lacks a required attribute is reported and not stored, while the rest of
// the import goes on.
void tcXMLImporter::StartReferenceGroupElement(const std::wstring& name, const Attributes& attrs) {
  std::vector<std::pair<std::wstring, std::wstring>> all;
  ReadAttributes(attrs, all);
  // Searches from the back, so the last of several equal names wins. Null means that the attribute
  // is missing, which differs from an empty value.
  auto find = [&](const wchar_t* n) -> const std::wstring* {
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->first == n) return &it->second;
    return nullptr;
  };
  auto report = [](const char* expr) { tSoftAssert(false, __FILE__, __LINE__, expr, L"ImportXML"); };
  if (name == L"reftypegroup" || name == L"reflemma") {
    if (m_aReflist.empty()) {
      report("m_aReflist.size() > 0");
      return;
    }
    tsRefGroup g;
    if (name == L"reftypegroup") {
      const std::wstring* type = find(L"reftype");
      if (!type) {
        report("psRefType!=NULL");
        return;
      }
      g.sType = *type;
    } else {
      const std::wstring* lemma = find(L"lemmaid");
      const std::wstring* type = find(L"type");
      if (!lemma) {
        report("psReflemmaid !=NULL");
        return;
      }
      if (!type) {
        report("psReflemmatype !=NULL");
        return;
      }
      // A group by ID holds its type as a number in text form, where a "reftypegroup" holds a
      // label. ResolveReferences chooses the lookup by this flag.
      g.bByText = false;
      g.nLemmaID = tStringToID(*lemma);
      g.sType = *type;
    }
    m_aReflist.back()->lemmalist.push_back(std::move(g));
    return;
  }
  // "reference" and "refsense" join the last group.
  if (m_aReflist.empty()) {
    report("m_aReflist.size() > 0");
    return;
  }
  if (m_aReflist.back()->lemmalist.empty()) {
    report("m_aReflist[m_aReflist.size()-1]->lemmalist.size() > 0");
    return;
  }
  tsRefTarget t;
  if (name == L"reference") {
    const std::wstring* target = find(L"target");
    if (!target) {
      report("psTarget!=NULL");
      return;
    }
    t.sTarget = *target;
    // A homonym that is no number becomes 0, not -1, so it still restricts the match: -1 stands
    // for any homonym in ResolveRefByText.
    if (const std::wstring* hom = find(L"homonym")) t.nHomonym = IntOr(*hom, 0);
    if (const std::wstring* senses = find(L"senses")) t.sSenses = *senses;
    // Kept with the target, because the lookup by text runs later and must search the section that
    // was current here.
    t.pSection = m_pCurrentlanguage;
  } else {
    const std::wstring* sense = find(L"senseid");
    if (!sense) {
      report("psRefsenseid !=NULL");
      return;
    }
    t.nID = tStringToID(*sense);
  }
  m_aReflist.back()->lemmalist.back().aTargets.push_back(std::move(t));
}

void tcXMLImporter::ResolveReferences() {
  tcDebugInfo scope("xCR");
  for (auto& rec : m_aReflist) {
    for (tsRefGroup& g : rec->lemmalist) {
      if (g.bByText)
        ResolveRefByText(rec->pReferences, g);
      else
        ResolveRefByID(rec->pReferences, g);
    }
  }
  // Swapping with an empty vector frees the records and the vector's own memory, which clear()
  // need not do. The document is told once, after the last group.
  std::vector<std::unique_ptr<tsRefRecord>>().swap(m_aReflist);
  if (m_pDoc) m_pDoc->ReferencesChanged();
}

void tcXMLImporter::ResolveRefByID(tcReferences* refs, tsRefGroup& g) {
  tcDebugInfo scope("xCRID");
  if (!refs || !m_pDictionary) return;
  const uint32_t type = (uint32_t)IntOr(g.sType, 0);
  // Translates a file's node ID into the document's. 0 is the answer both for file ID 0 and for an
  // ID that is not in the map.
  auto mapped = [&](uint32_t fileID) -> uint32_t {
    auto it = fileID ? m_NodeIDMap.find(fileID) : m_NodeIDMap.end();
    return it == m_NodeIDMap.end() ? 0 : it->second;
  };
  const uint32_t entryID = mapped(g.nLemmaID);
  tcNode* entry = entryID ? m_pDictionary->FindDescendantByID(entryID) : nullptr;
  if (!entry || !entry->IsKindOfClass(NODE_ENTRY)) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_XREF_NO_LEMMA", {std::to_wstring(entryID)}));
    return;
  }
  // No type (0) or one the structure defines: a reference of another is
  // left out.
  if (type != 0 && (!m_pDoc || !m_pDoc->GetDTD()->GetCrossRefTypeByID(static_cast<int>(type)))) {
    AddLoadProblem(teReportSeverity::Error,
                   loc::TrFill("IMPORT_OWN_XREF_TYPE_NOT_DEFINED", {std::to_wstring(entryID), g.sType}));
    return;
  }
  // The entry reference is made before the senses are looked up, so a sense that fails costs its
  // own reference and not the one to the entry.
  refs->AddRefEntry(entryID, type);
  for (const tsRefTarget& t : g.aTargets) {
    const uint32_t senseID = mapped(t.nID);
    // The search starts at the entry, so a sense that belongs to another entry counts as not
    // found.
    tcNode* sense = senseID ? entry->FindDescendantByID(senseID) : nullptr;
    if (sense && IsSenseNode(sense))
      refs->AddRefSense(entryID, senseID, type);
    else if (sense)
      AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_XREF_NOT_A_SENSE",
                                                          {std::to_wstring(senseID), std::to_wstring(entryID)}));
    else
      AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_XREF_NO_SENSE_ID",
                                                          {std::to_wstring(senseID), std::to_wstring(entryID)}));
  }
}

// Finds the type by its label, then each target by its headword. An unknown label drops the whole
// group, an unknown headword just that target.
void tcXMLImporter::ResolveRefByText(tcReferences* refs, tsRefGroup& g) {
  tcDebugInfo scope("xCRFT");
  if (!refs || !m_pDoc) return;
  const tcDTD* dtd = m_pDoc->GetDTD();
  bool found = false;
  uint32_t type = 0;
  for (int i = 0; i < dtd->GetNumRefLabelSets() && !found; ++i)
    for (const auto& kv : dtd->GetRefLabelSet(i)->GetLabels()) {
      if (kv.second != g.sType) continue;
      // Ends the search of this label set; the next set is still tried.
      if (kv.first == -1) break;
      if (!dtd->GetCrossRefTypeByID(kv.first)) continue;  // a label of a type no longer defined
      type = (uint32_t)kv.first;
      found = true;
      break;
    }
  if (!found) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_OWN_XREF_INVALID_TYPE", {g.sType}));
    return;
  }
  for (const tsRefTarget& t : g.aTargets) {
    tcEntry* entry = nullptr;
    if (t.pSection)
      for (tcEntry* e : t.pSection->FindEntries(t.sTarget))
        if (t.nHomonym == -1 || e->GetAttributeIByID(6) == t.nHomonym) {
          entry = e;
          break;
        }
    if (entry)
      refs->AddRefEntry(entry->GetID(), type);
    else if (t.nHomonym != -1)
      AddLoadProblem(teReportSeverity::Error,
                     loc::TrFill("IMPORT_OWN_XREF_NO_HOMONYM", {t.sTarget, std::to_wstring(t.nHomonym)}));
    else
      AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_OWN_XREF_NO_ENTRY", {t.sTarget}));

    // Each comma-separated part is a sense number or a range. "1:2-3" loses everything up to the
    // colon, splits at the dash into 2 and 3, and refers to the second and third sense. Text with
    // other characters is logged but still goes through the same steps.
    for (std::wstring part : tcStrTok::StrTokFast(t.sSenses, L',')) {
      if (part.find_first_not_of(L" :0123456789-") != std::wstring::npos)
        kwLogWarning(L"Possibly unhandled sensereference string (%ls). You should ideally try use node IDs to "
                     L"resolve sensereferences more reliably on import.",
                     part.c_str());
      const size_t colon = part.find(L':', 1);
      if (colon != std::wstring::npos) part = part.substr(colon + 1);
      std::wstring lowText = part, highText = part;
      const size_t dash = part.find(L'-');
      if (dash != std::wstring::npos) {
        lowText = part.substr(0, dash);
        highText = part.substr(dash + 1);
      }
      tStrTrim(lowText);
      tStrTrim(highText);
      // Numbers count from 1 and the upper end is at least the lower: "0" gives 1 to 1, and "4-2"
      // gives 4 to 4.
      int32_t low = std::max(IntOr(lowText, 0), 1);
      int32_t high = std::max(IntOr(highText, 0), low);
      // The first sense at any depth shows which node holds the numbered senses; only the children
      // of that node are counted below.
      tcNode* first = entry ? entry->GetNthDescendantOfElementType(kSenseElementID, 0) : nullptr;
      if (!first || !first->GetParent()) {
        AddLoadProblem(teReportSeverity::Error,
                       loc::TrFill("IMPORT_XREF_NO_SENSE_RANGE", {std::to_wstring(low), std::to_wstring(high),
                                                                  std::to_wstring(entry ? entry->GetID() : 0)}));
        continue;
      }
      tcNode* parent = first->GetParent();
      for (int32_t n = low; n <= high; ++n) {
        tcNode* sense = parent->GetNthChildOfElementType(kSenseElementID, n - 1);
        if (!sense) {
          // Numbers past the last sense are reported once, not one by one.
          AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_XREF_NO_SENSE_NUMBER",
                                                              {std::to_wstring(n), std::to_wstring(entry->GetID())}));
          break;
        }
        refs->AddRefSense(entry->GetID(), sense->GetID(), type);
      }
    }
  }
}
