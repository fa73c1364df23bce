#include "export/EntryXMLView.h"

#include "export/ExportCommon.h"
#include "export/ExportRawXML.h"
#include "export/ExportTarget.h"
#include "export/XSLTTransforms.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/model/Node.h"

namespace {

void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size())) s.replace(p, what.size(), with);
}
void ReplaceAllW(std::wstring& s, const std::wstring& what, const std::wstring& with) {
  for (size_t p = s.find(what); p != std::wstring::npos; p = s.find(what, p + with.size()))
    s.replace(p, what.size(), with);
}

// Text shown literally: markup escaped, blanks kept, line feeds as breaks.
void Literal(std::string& s) {
  ReplaceAll(s, "<", "&lt;");
  ReplaceAll(s, ">", "&gt;");
  ReplaceAll(s, " ", "&nbsp;");
  ReplaceAll(s, "\t", "&nbsp;&nbsp;&nbsp;&nbsp;");
  ReplaceAll(s, "\n", "<br/>");
}

}  // namespace

void tGenerateEntryXMLViewTree(tcDocument* doc, tcNode* entry, std::string& html) {
  std::vector<tcEntry*> entries;
  if (entry && entry->IsClass(NODE_ENTRY)) entries.push_back(static_cast<tcEntry*>(entry));
  CExportTargetDiskTemp target;
  if (!target.ChooseTarget()) {
    tGetExportInfo()->SetProperty(L"type", L"");
    tGetExportInfo()->SetProperty(L"AllowXMLTransforms", L"");
    tExportMessage(L"Error setting options for export target.");
    return;
  }
  if (!target.IsReady()) {
    tGetExportInfo()->SetProperty(L"type", L"");
    tGetExportInfo()->SetProperty(L"AllowXMLTransforms", L"");
    tExportMessage(L"Error initializing export target.");
    return;
  }
  tExport_RawXMLEntries(doc, entries, &target, true);
  std::wstring path = target.m_sLastFile;
  if (!path.empty()) tOptionallyDoXSLTTransforms(doc, path, std::wstring());

  std::string raw = target.m_sLastText;
  // The document's text goes into the view escaped (the XML holds its own "&amp;").
  Literal(raw);
  html += raw;

  int n = 0;
  for (std::wstring f = path + L"_transformed.xml"; !path.empty() && tFileExists(f); f += L"_transformed.xml") {
    ++n;
    std::string block = "<b>XSLT(" + std::to_string(n) + "):</b><br/>";
    int encoding = 0;
    FILE* file = tOpenTextFile(f, encoding, 29);
    if (!file) continue;
    tcTextFileLineReader reader(file, encoding, 29);
    std::wstring line;
    while (reader.ReadLineIntoStr(line)) {
      ReplaceAllW(line, L"<?xml version=\"1.0\"?>", L"");
      for (size_t p = line.find(L"  "); p != std::wstring::npos; p = line.find(L"  ", p + 1)) line.replace(p, 2, L" ");
      ReplaceAllW(line, L"\t", L"");
      ReplaceAllW(line, L"\u00A9", L"&copy;");
      if (line.empty()) continue;
      std::string u = tToUTF8(line);
      ReplaceAll(u, "&", "&amp;");
      Literal(u);
      block += u + "<br/>";
    }
    tCloseTextFile(file);
    tRmFile(f);
    html = block + "<br/>" + html;
  }
}
