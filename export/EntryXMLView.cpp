#include "export/EntryXMLView.h"

#include "common/Reporters.h"
#include "fendcore/io/CheckoutController.h"
#include "export/ExportCommon.h"
#include "export/ExportRawXML.h"
#include "export/ExportTarget.h"
#include "export/XSLTTransforms.h"
#include "fendcore/base/Files.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/model/Node.h"

namespace {

// Text shown literally in the HTML view: markup escaped, blanks kept, line
// feeds as breaks. A layout for the eye, not an XML escaper: "&" is left to
// the caller (the raw XML shows its references decoded, a transform's output
// as written).
void Literal(std::string& s) {
  tStrReplace8(s, "<", "&lt;");
  tStrReplace8(s, ">", "&gt;");
  tStrReplace8(s, " ", "&nbsp;");
  tStrReplace8(s, "\t", "&nbsp;&nbsp;&nbsp;&nbsp;");
  tStrReplace8(s, "\n", "<br/>");
}

}  // namespace

void tGenerateEntryXMLViewTree(tcDocument* doc, tcNode* entry, std::string& html) {
  std::vector<tcEntry*> entries;
  if (entry && entry->IsClass(NODE_ENTRY)) entries.push_back(static_cast<tcEntry*>(entry));
  tcExportTargetDiskTemp target;
  if (!target.ChooseTarget()) {
    tGetExportInfo()->SetProperty(L"type", L"");
    tGetExportInfo()->SetProperty(L"AllowXMLTransforms", L"");
    tExportMessage(loc::Tr("EXPORT_TARGET_OPTIONS_ERROR"));
    return;
  }
  if (!target.IsReady()) {
    tGetExportInfo()->SetProperty(L"type", L"");
    tGetExportInfo()->SetProperty(L"AllowXMLTransforms", L"");
    tExportMessage(loc::Tr("EXPORT_TARGET_INIT_ERROR"));
    return;
  }
  tExport_RawXMLEntries(doc, entries, &target, true);
  std::wstring path = target.m_sLastFile;
  // The view is shown again with every entry: a document not trusted is not
  // told of each time (its exports tell it).
  bool refusalTold = true;
  if (!path.empty()) tOptionallyDoXSLTTransforms(doc, path, tReporterOf(tDocumentIO(doc)), &refusalTold);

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
      tStrReplace(line, L"<?xml version=\"1.0\"?>", L"");
      for (size_t p = line.find(L"  "); p != std::wstring::npos; p = line.find(L"  ", p + 1)) line.replace(p, 2, L" ");
      tStrReplace(line, L"\t", L"");
      tStrReplace(line, L"\u00A9", L"&copy;");
      if (line.empty()) continue;
      std::string u = tToUTF8(line);
      tStrReplace8(u, "&", "&amp;");
      Literal(u);
      block += u + "<br/>";
    }
    tCloseTextFile(file);
    tRmFile(f);
    html = block + "<br/>" + html;
  }
}
