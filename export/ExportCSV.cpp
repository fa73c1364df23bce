#include "export/ExportCSV.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <memory>

#include "export/ExportCommon.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/sort/SortedEntry.h"
#include "fendcore/docstyles/StylesDoc.h"

std::string tCSVField(const std::wstring& text) { return tToUTF8(tEscapeCSVString(text)); }

namespace {

// One field of a row: the path of its column (every node on the way with
// its occurrence among equal siblings, "en#2", then the attribute or
// "#text"), the header name and the value.
struct tsCell {
  std::vector<std::wstring> aPath;
  std::wstring sName;
  std::wstring sValue;
  int nAttributeIndex = -1;  // of the last step, when it is an attribute
};

// Attributes that are bookkeeping, not data: time stamps, users, the
// homonym number, the incomplete flag.
bool IsBookkeeping(const tcAttribute* a) {
  return a->HasFlag(ATTRFLAG_NOCOMPARE) || a->GetDefType() == ATTRDEF_FIXED;
}

// The text of a node and everything below it (inline elements give their
// text).
bool HasChildElements(const tcNode* n) {
  for (const tcNode* c : n->GetChildren())
    if (c->GetElement() && !c->IsClass(NODE_TEXTNODE) && !c->IsClass(NODE_CDATA)) return true;
  return false;
}

// True when the model text holds an inline style code ("%b", "%i", ...),
// which plain text cannot carry.
bool HasStyleCodes(const std::wstring& s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != L'%') continue;
    if (s[i + 1] && std::wcschr(L"bBiIurlk", s[i + 1])) return true;
    ++i;  // "%%", "%n" and the like
  }
  return false;
}

bool HasOwnText(const tcNode* n) {
  for (const tcNode* c : n->GetChildren())
    if (c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA)) return true;
  return false;
}

// A segment of a translation unit (TMX "seg", XLIFF "source" and "target"):
// its text is one column, also when it holds inline codes only.
bool IsSegment(const tcNode* n) {
  if (!n->GetElement()) return false;
  const std::wstring& name = n->GetElementName();
  return name == L"seg" || name == L"source" || name == L"target";
}

// The columns as a tree of the nodes they belong to: a node's columns stay
// together, after those of the equal siblings before it, so a reader that
// fills the last node of a path (the CSV importer) puts every value where
// it was.
struct tsColumnNode {
  std::wstring sKey;   // "en#2", an attribute name, or "#text"
  std::wstring sName;  // header name (leaves)
  std::wstring sID;    // the whole path (leaves)
  int nRank = 0;       // place among the siblings (see Child)
  std::vector<std::unique_ptr<tsColumnNode>> aChildren;
  std::map<std::wstring, int> mapNameRanks;  // element name -> rank of its nodes

  // The child column of that key, made when missing. Attributes come first
  // in the structure's order (rank: the attribute's index), then the text,
  // then the child nodes, names in the order met and equal names ("en#1",
  // "en#2") together in their order.
  tsColumnNode* Child(const std::wstring& key, int attributeIndex) {
    for (auto& c : aChildren)
      if (c->sKey == key) return c.get();
    int rank;
    if (attributeIndex >= 0) {
      rank = attributeIndex;
    } else if (key == L"#text") {
      rank = 100000;
    } else {
      const std::wstring name = key.substr(0, key.rfind(L'#'));
      auto it = mapNameRanks.find(name);
      if (it == mapNameRanks.end()) it = mapNameRanks.emplace(name, 200000 + (int)mapNameRanks.size()).first;
      rank = it->second;
    }
    size_t at = 0;
    while (at < aChildren.size() && aChildren[at]->nRank <= rank) ++at;
    auto node = std::make_unique<tsColumnNode>();
    node->sKey = key;
    node->nRank = rank;
    tsColumnNode* raw = node.get();
    aChildren.insert(aChildren.begin() + (std::ptrdiff_t)at, std::move(node));
    return raw;
  }
  void Leaves(std::vector<const tsColumnNode*>& out) const {
    if (aChildren.empty() && !sID.empty()) out.push_back(this);
    for (const auto& c : aChildren) c->Leaves(out);
  }
};

class tcCSVRows {
 public:
  tcCSVRows(bool languageInNames, const SExportOptions& options, tsCSVLosses& losses)
      : m_bLanguageInNames(languageInNames), m_Options(options), m_Losses(losses) {}

  // The cells of one row, from a unit node (an entry, a translation unit).
  void AddRow(const tcNode* unit) {
    std::vector<tsCell> row;
    Walk(unit, {}, unit->GetElementName(), row, true);
    std::map<std::wstring, std::wstring> values;
    for (const tsCell& c : row) {
      tsColumnNode* node = &m_Root;
      std::wstring id;
      for (size_t k = 0; k < c.aPath.size(); ++k) {
        node = node->Child(c.aPath[k], k + 1 == c.aPath.size() ? c.nAttributeIndex : -1);
        id += L"/" + c.aPath[k];
      }
      node->sName = c.sName;
      node->sID = id;
      values[id] = c.sValue;
    }
    m_aRows.push_back(std::move(values));
  }

  std::string Text() {
    std::vector<const tsColumnNode*> columns;
    m_Root.Leaves(columns);
    std::string out;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i) out += ',';
      out += tCSVField(columns[i]->sName);
    }
    out += '\n';
    for (const auto& values : m_aRows) {
      for (size_t i = 0; i < columns.size(); ++i) {
        if (i) out += ',';
        auto it = values.find(columns[i]->sID);
        if (it == values.end()) continue;
        if (HasStyleCodes(it->second)) ++m_Losses.styledTexts;
        std::wstring cell = tPercentMarkupToText(it->second);
        if (m_Options.bCSVFormulaGuard) cell = tCSVGuardFormula(cell);
        out += tCSVField(cell);
      }
      out += '\n';
    }
    return out;
  }

 private:
  static std::wstring Language(const tcNode* n) {
    const tcElement* e = n->GetElement();
    if (!e) return std::wstring();
    for (const wchar_t* name : {L"xml:lang", L"lang"})
      if (const tcAttribute* a = e->FindAttributeByName(name))
        if (n->HasAttribute(a)) return n->GetAttributeDisplayAsString(a);
    return std::wstring();
  }

  void Walk(const tcNode* n, std::vector<std::wstring> path, const std::wstring& name, std::vector<tsCell>& row,
            bool unit) {
    const tcElement* e = n->GetElement();
    if (!e) return;
    for (const tcElement* x : m_Options.apExcludeElem)
      if (x == e) return;
    for (int i = 0; i < e->GetNumAttributes(); ++i) {
      const tcAttribute* a = e->GetAttribute(i);
      if (!n->HasAttribute(a) || IsBookkeeping(a)) continue;
      if (std::find(m_Options.apExclude.begin(), m_Options.apExclude.end(), a) != m_Options.apExclude.end()) continue;
      if (m_bLanguageInNames && !unit && (a->GetName() == L"xml:lang" || a->GetName() == L"lang")) continue;
      const std::wstring value = n->GetAttributeDisplayAsString(a, L",");
      if (value.empty()) continue;
      std::vector<std::wstring> p = path;
      p.push_back(a->GetName());
      row.push_back({p, name + L"::" + a->GetName(), value, i});
    }
    const bool segment = m_bLanguageInNames && IsSegment(n);
    if ((HasOwnText(n) || segment) && !unit) {
      // Mixed content is one text (inline elements give their text); a
      // segment has its column even when it is inline codes only.
      const std::wstring text = tSegmentText(n);
      if (HasChildElements(n)) ++m_Losses.inlineTexts;
      std::vector<std::wstring> p = path;
      p.push_back(L"#text");
      if (!text.empty() || segment) row.push_back({p, name, text});
      return;
    }
    std::map<std::wstring, int> seen;
    for (const tcNode* c : n->GetChildren()) {
      if (!c->GetElement()) continue;
      std::wstring childName = c->GetElementName();
      if (m_bLanguageInNames) {
        const std::wstring lang = Language(c);
        if (!lang.empty()) childName += L"[" + lang + L"]";
      }
      std::vector<std::wstring> p = path;
      p.push_back(childName + L"#" + std::to_wstring(++seen[childName]));
      Walk(c, p, name + L"::" + childName, row, false);
    }
  }

  bool m_bLanguageInNames;
  const SExportOptions& m_Options;
  tsCSVLosses& m_Losses;
  tsColumnNode m_Root;
  std::vector<std::map<std::wstring, std::wstring>> m_aRows;
};

bool IsNamed(const tcNode* n, const wchar_t* name) { return n->GetElement() && n->GetElementName() == name; }

// The translation units of a TMX or XLIFF document, in document order: "tu"
// elements, or "trans-unit" (XLIFF 1) and "unit" (XLIFF 2) elements outside
// file headers and alternative translations.
void CollectUnits(const tcNode* n, bool xliff, std::vector<const tcNode*>& out) {
  for (const tcNode* c : n->GetChildren()) {
    if (!c->GetElement()) continue;
    if (xliff ? IsNamed(c, L"trans-unit") || IsNamed(c, L"unit") : IsNamed(c, L"tu")) {
      out.push_back(c);
      continue;
    }
    if (xliff && (IsNamed(c, L"header") || IsNamed(c, L"alt-trans"))) continue;
    CollectUnits(c, xliff, out);
  }
}

}  // namespace

std::string tGenerateCSV(tcDocument& doc, int section, const SExportOptions& options, tsCSVLosses* losses) {
  const bool tmx = doc.DocumentTypeIs(L"TMX"), xliff = doc.DocumentTypeIs(L"XLIFF");
  tsCSVLosses none;
  tcCSVRows rows(tmx || xliff, options, losses ? *losses : none);
  if (tmx || xliff) {
    std::vector<const tcNode*> units;
    if (const tcNode* root = doc.GetDocumentRoot()) CollectUnits(root, xliff, units);
    for (const tcNode* u : units) rows.AddRow(u);
  } else if (tcLanguage* sec = doc.GetSection(section)) {
    for (int i = 0; i < sec->GetNumEntries(); ++i) {
      const tcEntry* e = sec->GetEntry(i);
      if (!e || (!options.bIncludeIncomplete && e->IsIncomplete())) continue;
      if (!SExportOptions::bShowMaskedEntries &&
          tIsMasked(e, doc.GetNumStyleSets() > 0 ? doc.GetStyleSet(std::max(0, doc.GetCurrentStyleSet())) : nullptr))
        continue;
      if (!tExportEntryPassesDataOptions(&doc, section, e, options)) continue;
      rows.AddRow(e);
    }
  }
  return rows.Text();
}

int tcExporterCSV::ExportDictionary(const std::wstring& path, const SExportOptions& options, tcProgress*) {
  tcDebugInfo scope("tcExporterCSV::ExportDictionary");
  m_sFileName = path;
  tcDocument* doc = GetDoc();
  if (!doc) doc = tApp()->GetCurrentDoc();
  if (!doc) return -1;
  tsCSVLosses losses;
  const std::string csv = tGenerateCSV(*doc, tExportCurrentSection(doc), options, &losses);
  std::wstring error;
  if (!tWriteFileAtomically(path, csv, error)) {
    AddSaveProblem(teReportSeverity::Error, error);
    return -1;
  }
  if (const std::wstring text = tCSVLossesText(losses); !text.empty()) AddSaveProblem(teReportSeverity::Warning, text);
  return 0;
}

std::wstring tCSVLossesText(const tsCSVLosses& losses) {
  std::wstring out;
  if (losses.inlineTexts)
    out += tStrFormat(L"%d texts hold inline elements (codes, markup); the CSV file holds their text only.",
                      losses.inlineTexts);
  if (losses.styledTexts)
    out += std::wstring(out.empty() ? L"" : L" ") +
           tStrFormat(L"%d texts hold inline styles (bold, italics, ...); the CSV file holds their text only.",
                      losses.styledTexts);
  return out;
}

tcIO* tAllocExporterCSV() { return new tcExporterCSV; }

std::wstring tExportCSVDefaultFileName(tcDocument* doc, int section) {
  std::wstring docName = doc && doc->GetDictionary() ? doc->GetDictionary()->GetName() : std::wstring();
  tcLanguage* sec = doc ? doc->GetSection(section) : nullptr;
  std::wstring secName = sec ? sec->GetName() : std::wstring();
  if (docName.empty()) docName = L"(Unnamed)";
  if (secName.empty()) secName = L"(Unnamed)";
  return tMakeValidFilename(docName + L" - " + secName + L".csv");
}

bool tSelectExportCSVFile(wchar_t* buffer) {
  if (!buffer) return false;
  tcDocument* doc = tApp()->GetCurrentDoc();
  std::wstring name = tExportCSVDefaultFileName(doc, tExportCurrentSection(doc));
  std::wstring wildcard = tExportWildcard({{"FILETYPE_CSV", L"csv"}, {"FILETYPE_TEXT", L"txt"}});
  std::wstring path;
  if (!tExportChooseSaveFile(g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE"), name, wildcard, path))
    return false;
  size_t n = std::min(path.size(), (size_t)kIODatasourceBufferSize - 1);
  std::copy(path.begin(), path.begin() + n, buffer);
  buffer[n] = 0;
  return true;
}
