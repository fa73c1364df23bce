#include "export/ExportCSV.h"

#include <algorithm>

#include "export/ExportCommon.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Styles.h"

std::string tCSVField(const std::wstring& text) {
  bool quote = text.find_first_of(L",\"\r\n") != std::wstring::npos;
  if (!quote) return tToUTF8(text);
  std::wstring q = L"\"";
  for (wchar_t c : text) {
    if (c == L'"') q += L'"';
    q += c;
  }
  q += L'"';
  return tToUTF8(q);
}

void CCSVGenerator::Text(const std::wstring& s) {
  if (++m_nFields >= 2) m_sOut += ',';
  m_sOut += tCSVField(s);
}

void CCSVGenerator::EndRow() {
  if (m_nFields > 0) m_sOut += '\n';
  m_nFields = 0;
}

void CCSV::WriteAttribute(const tcNode* node, const tcAttribute* a) {
  if (!a || !node->HasAttribute(a)) return;
  for (const tcAttribute* x : m_Options.apExclude)
    if (x == a) return;
  const tcStyle* style =
      m_pStyles ? m_pStyles->FindAttributeStyle((int32_t)node->GetElementTypeID(), (int32_t)a->GetID()) : nullptr;
  if (style && style->bHidden && !m_Options.bShowAll) return;
  // A value that is there but empty still takes its place in the row.
  if (!(style && style->HasContentOverride()) && AttributeText(node, a).empty()) {
    m_pGen->Text(std::wstring());
    return;
  }
  tcExportFormatted::WriteAttribute(node, a);
}

bool CCSV::IncludeArticle(const tcEntry* entry) {
  return tcExportFormatted::IncludeArticle(entry) &&
         tExportEntryPassesDataOptions(m_pDoc, m_nSection, entry, m_Options);
}

int CExporterCSV::ExportDictionary(const std::wstring& path, const SExportOptions& options, tcProgress*) {
  tcDebugInfo scope("CExporterCSV::ExportDictionary");
  m_sFileName = path;
  tcDocument* doc = GetDoc();
  if (!doc) doc = tApp()->GetDoc();
  CCSV csv;
  CCSVGenerator gen;
  tcDebugContext ctx("CSVGen");
  if (!doc || !csv.Init(doc, path, options, &gen)) return -1;
  csv.Export(tExportCurrentSection(doc));
  return csv.Done() ? 0 : -1;
}

tcIO* tAllocExporterCSV() { return new CExporterCSV; }

std::wstring tExportCSVDefaultFileName(tcDocument* doc, int section) {
  std::wstring docName = doc && doc->GetDictionary() ? doc->GetDictionary()->GetName() : std::wstring();
  tcLanguage* sec = doc ? doc->GetSection(section) : nullptr;
  std::wstring secName = sec ? sec->GetName() : std::wstring();
  if (docName.empty()) docName = L"(Unnamed)";
  if (secName.empty()) secName = L"(Unnamed)";
  return tMakeValidFilename(docName + L" - " + secName + L".csv");
}

bool tSelectExportCSVFile(wchar_t* buffer) {
  auto& save = tExportUIHooks().saveFile;
  if (!buffer || !save) return false;
  tcDocument* doc = tApp()->GetDoc();
  std::wstring name = tExportCSVDefaultFileName(doc, tExportCurrentSection(doc));
  std::wstring wildcard = tExportWildcard({{"FILETYPE_CSV", L"csv"}, {"FILETYPE_TEXT", L"txt"}});
  std::wstring path;
  if (!save(g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE"), name, wildcard, path) || path.empty())
    return false;
  size_t n = std::min(path.size(), (size_t)kIODatasourceBufferSize - 1);
  std::copy(path.begin(), path.begin() + n, buffer);
  buffer[n] = 0;
  return true;
}
