#include "export/ExportCSV.h"

#include <algorithm>
#include <cwchar>

#include "common/DocumentHelpers.h"
#include "export/ExportCommon.h"
#include "fendcore/app/Progress.h"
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
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"

std::string tCSVField(const std::wstring& text) {
  // Quoted for a comma, a double quote, a line break, and blanks or tabs at
  // an edge: readers (the CSV import among them) trim unquoted fields.
  return tToUTF8(tEscapeCSVString(text));
}

namespace {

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

}  // namespace

void tcCSVGenerator::Text(const std::wstring& s) {
  if (HasStyleCodes(s)) ++m_Losses.styledTexts;
  Field(tPercentMarkupToText(s));
}

void tcCSVGenerator::EmptyField() { Field(std::wstring()); }

void tcCSVGenerator::Field(const std::wstring& plain) {
  if (m_nJoinDepth > 0) {
    m_sJoined += plain;
    m_bJoined = true;
    return;
  }
  FlushJoined();
  WriteField(plain);
}

void tcCSVGenerator::WriteField(const std::wstring& plain) {
  if (++m_nFields >= 2) m_sOut += ',';
  m_sOut += tCSVField(m_bFormulaGuard ? tCSVGuardFormula(plain) : plain);
}

void tcCSVGenerator::FlushJoined() {
  if (!m_bJoined) return;
  m_bJoined = false;
  WriteField(m_sJoined);
  m_sJoined.clear();
}

void tcCSVGenerator::JoinBegin(const void* owner) {
  if (m_nJoinDepth++ > 0) return;
  if (owner != m_pJoinOwner) FlushJoined();
  m_pJoinOwner = owner;
}

void tcCSVGenerator::EndRow() {
  FlushJoined();
  m_pJoinOwner = nullptr;
  if (m_nFields > 0) m_sOut += '\n';
  m_nFields = 0;
}

void tcCSV::WriteAttribute(const tcNode* node, const tcAttribute* a) {
  // The traversal leaves out a value that is there but shows empty (a list
  // item removed since); here it keeps its place in the row as an empty
  // field, unless the field is left out or hidden, or its style gives a text.
  if (!a || !node->HasAttribute(a) || !AttributeText(node, a).empty())
    return tcExportFormatted::WriteAttribute(node, a);
  const auto& excluded = m_Options.apExclude;
  const tcStyle* style =
      m_pStyles ? m_pStyles->FindAttributeStyle((int32_t)node->GetElementTypeID(), (int32_t)a->GetID()) : nullptr;
  const bool shown = !style || ((!style->bHidden || m_Options.bShowAll) && !style->HasContentOverride());
  if (std::find(excluded.begin(), excluded.end(), a) == excluded.end() && shown)
    static_cast<tcCSVGenerator*>(m_pGen)->EmptyField();
  else
    tcExportFormatted::WriteAttribute(node, a);
}

namespace {

// Whether the node holds text of its own beside its elements (a definition
// with an inline highlight), not only layout between them.
bool HoldsText(const tcNode* node) {
  if (!node) return false;
  for (const tcNode* c : node->GetChildren())
    if ((c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA)) &&
        static_cast<const tcText*>(c)->GetTextW().find_first_not_of(L" \t\r\n") != std::wstring::npos)
      return true;
  return false;
}

}  // namespace

void tcCSV::WriteElement(const tcNode* node, const tcStyle* style, int flags, int depth) {
  const tcNode* parent = node ? node->GetParent() : nullptr;
  if (!HoldsText(parent)) return tcExportFormatted::WriteElement(node, style, flags, depth);
  auto* gen = static_cast<tcCSVGenerator*>(m_pGen);
  gen->JoinBegin(parent);
  tcExportFormatted::WriteElement(node, style, flags, depth);
  gen->JoinEnd();
}

bool tcCSV::IncludeArticle(const tcEntry* entry) {
  return tcExportFormatted::IncludeArticle(entry) &&
         tExportEntryPassesDataOptions(m_pDoc, m_nSection, entry, m_Options);
}

namespace {

// The notes of a unit (its "note" children), one text.
std::wstring UnitNotes(const tcNode* unit) {
  std::wstring notes;
  for (const tcNode* c : unit->GetChildren())
    if (c->GetElement() && c->GetElementName() == L"note") {
      if (!notes.empty()) notes += L"%n";
      notes += tSegmentText(c);
    }
  return notes;
}

// A row per translation unit: of a memory, its segment in each language of
// the memory (in the order the languages first come), of an XLIFF file its
// source and target; then the unit's notes, where any unit has some.
void UnitRows(const tcDocument& doc, tcCSVGenerator& gen) {
  const std::vector<const tcNode*> units = tTranslationUnits(&doc);
  const bool tmx = tDocIsTMX(&doc);
  std::vector<std::wstring> languages;
  bool notes = false;
  std::vector<std::vector<std::wstring>> texts(units.size()), langs(units.size());
  for (size_t u = 0; u < units.size(); ++u) {
    tcNode* unit = const_cast<tcNode*>(units[u]);
    if (tmx)
      tcExperimentalTMX(const_cast<tcDocument*>(&doc), unit).GetTextCommandStrings(texts[u], langs[u]);
    for (const std::wstring& l : langs[u])
      if (std::find(languages.begin(), languages.end(), l) == languages.end()) languages.push_back(l);
    notes = notes || !UnitNotes(unit).empty();
  }
  for (size_t u = 0; u < units.size(); ++u) {
    if (tmx) {
      for (const std::wstring& l : languages) {
        const auto at = std::find(langs[u].begin(), langs[u].end(), l);
        if (at == langs[u].end())
          gen.EmptyField();
        else
          gen.Text(texts[u][(size_t)(at - langs[u].begin())]);
      }
    } else {
      for (const wchar_t* part : {L"source", L"target"}) {
        const tcNode* n = nullptr;
        for (const tcNode* c : units[u]->GetChildren())
          if (!n && c->GetElement() && c->GetElementName() == part) n = c;
        if (n)
          gen.Text(tSegmentText(n));
        else
          gen.EmptyField();
      }
    }
    if (notes) {
      const std::wstring n = UnitNotes(units[u]);
      if (n.empty())
        gen.EmptyField();
      else
        gen.Text(n);
    }
    gen.EndRow();
  }
}

}  // namespace

std::string tGenerateCSV(tcDocument& doc, int section, const SExportOptions& options, tsCSVLosses* losses) {
  tsCSVLosses none;
  tcCSVGenerator gen(options, losses ? *losses : none);
  // A memory or an XLIFF file keeps its units in one entry: a row each.
  if (tDocIsTMX(&doc) || tDocIsXLIFF(&doc)) {
    if (section < 0 || section >= doc.GetNumSections()) return std::string();
    UnitRows(doc, gen);
    return gen.GetOutput();
  }
  tcCSV csv;
  if (!csv.Init(&doc, (wxOutputStream*)nullptr, options, &gen)) return std::string();
  // Only the one section: without it (no section of that index) nothing.
  if (section < 0 || section >= doc.GetNumSections()) return std::string();
  csv.Export(section);
  return gen.GetOutput();
}

int tcExporterCSV::ExportDictionary(const std::wstring& path, const SExportOptions& options, tcProgress* progress) {
  tcDebugInfo scope("tcExporterCSV::ExportDictionary");
  m_sFileName = path;
  tcDocument* doc = GetDoc();
  if (!doc) {
    AddSaveProblem(teReportSeverity::Error, loc::Tr("EXPORT_CSV_NO_DOCUMENT"));
    return -1;
  }
  tsCSVLosses losses;
  const std::string csv = tGenerateCSV(*doc, tExportSection(doc, options), options, &losses);
  // The user's Cancel, met while the rows were made, before anything is
  // written.
  if (progress && !progress->Pulse()) {
    AddSaveCancelled();
    return -1;
  }
  std::wstring error, linksNotice;
  if (!tWriteFileAtomically(path, csv, error, -1, &linksNotice)) {
    AddSaveProblem(teReportSeverity::Error, error);
    return -1;
  }
  if (!linksNotice.empty()) AddSaveProblem(teReportSeverity::Warning, linksNotice);
  if (const std::wstring text = tCSVLossesText(losses); !text.empty()) AddSaveProblem(teReportSeverity::Warning, text);
  return 0;
}

std::wstring tCSVLossesText(const tsCSVLosses& losses) {
  if (!losses.styledTexts) return std::wstring();
  return loc::TrFill("EXPORT_CSV_INLINE_STYLES_LOST", {std::to_wstring(losses.styledTexts)});
}

tcIO* tAllocExporterCSV() { return new tcExporterCSV; }

std::wstring tExportCSVDefaultFileName(const tcDocument* doc, int section) {
  std::wstring docName = doc && doc->GetDictionary() ? doc->GetDictionary()->GetName() : std::wstring();
  tcLanguage* sec = doc ? doc->GetSection(section) : nullptr;
  std::wstring secName = sec ? sec->GetName() : std::wstring();
  if (docName.empty()) docName = L"(Unnamed)";
  if (secName.empty()) secName = L"(Unnamed)";
  return tMakeValidFilename(docName + L" - " + secName + L".csv");
}

bool tSelectExportCSVFile(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer) {
  return tSelectExportCSVSectionFile(doc, 0, reporter, buffer);
}

bool tSelectExportCSVSectionFile(const tcDocument* doc, int section, tiReporter&, wchar_t* buffer) {
  if (!buffer) return false;
  std::wstring name = tExportCSVDefaultFileName(doc, tExportChooserSection(doc, section));
  std::wstring wildcard = tExportWildcard({{"FILETYPE_CSV", L"csv"}, {"FILETYPE_TEXT", L"txt"}});
  std::wstring path;
  if (tExportChooseSaveFile(doc, g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE"), name, wildcard, path) !=
      teExportResult::Done)
    return false;
  size_t n = std::min(path.size(), (size_t)kIODatasourceBufferSize - 1);
  std::copy(path.begin(), path.begin() + n, buffer);
  buffer[n] = 0;
  return true;
}
