#include "tools/JSONTools.h"

#include <algorithm>

#include "common/Clipboard.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "common/UsageLog.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/JSON.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "tools/ToolCommon.h"

namespace {

const char* const kNoDocument = "TOOL_JSON_NO_DOCUMENT";

std::wstring LoadText(const std::wstring& path) {
  std::string utf8;
  tLoadFileIntoString(path, utf8);
  return tFromUTF8(utf8);
}

// Parses text into the section under the document's locks; -1 on success,
// else the error offset.
long ParseInto(tcDocument* doc, tcNode* section, const std::wstring& text) {
  tcToolEditLock lock(doc);
  tcParseToDocTreeJSON parser;
  const long rc = parser.Parse(text, section, doc, doc->GetDTD());
  if (rc < 0) doc->SetDirty();
  return rc;
}

}  // namespace

// The file name up to its last dot: "in/words.v2.json" gives "words.v2". A name without a dot, or
// with its sole dot in front as in ".json", gives an empty string, and the import then leaves the
// section's name alone.
std::wstring tJSONSectionName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"/\\");
  const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos || dot == 0) return std::wstring();
  return name.substr(0, dot);
}

int tImportJSONFiles(tcDocument* doc, const std::vector<std::wstring>& paths, int n) {
  int parsed = 0;
  // The files that could not be read, told when all are done.
  tcToolWarnings warnings;
  for (const std::wstring& path : paths) {
    kwLog(L"File:%ls", path.c_str());
    const std::wstring text = LoadText(path);
    // A file past the last section fills a new one, made apart from the
    // document and joined only once the file parsed: a file that fails
    // leaves the sections as they were, names and count.
    tcNode* made = nullptr;
    tcLanguage* section = doc->GetSection(n);
    if (!section && n >= doc->GetNumSections()) {
      made = doc->AllocateElementByID(2, true, false);
      section = tNodeCast<tcLanguage>(made);
      if (!section) {
        doc->DeleteTreeFromMem(made);
        break;
      }
    }
    if (!section) break;
    const long rc = ParseInto(doc, section, text);
    if (rc >= 0) {
      if (made) doc->DeleteTreeFromMem(made);
      warnings.Add(loc::TrFill("TOOL_JSON_PARSE_ERROR", {std::to_wstring(rc)}) + L" (" + path + L")");
      continue;
    }
    if (made) {
      tcToolEditLock lock(doc);
      doc->GetDictionary()->AddChildLast(made);
    }
    const std::wstring name = tJSONSectionName(path);
    if (!name.empty()) section->SetName(name);
    ++n;
    ++parsed;
  }
  return parsed;
}

void Tool_CopyEntryAsJSON(tcDocument* doc) {
  GetImprovementProgram().LogUsageEvent("func,Tool_CopyEntryAsJSON");
  if (!doc) return;
  const tsToolWindow w = tToolHost().SelectedWindow(doc);
  if (!w.window || !w.currentEntry) return;
  // A copy on the clipboard leaves the document as an export does, and
  // holds only the fields the user may see.
  if (!tCheckExportPrivilege(doc, true, tToolReporter())) return;
  const tNodeFieldFilter hidden = tHiddenFieldsFilter(doc);
  tCopyTextToClipboard(tGenerateJSON(w.currentEntry, hidden ? &hidden : nullptr));
}

bool tImportJSON(tcDocument* doc) {
  if (!doc) {
    tToolInfo(loc::Tr(kNoDocument));
    return false;
  }
  const std::wstring path = tFileChoosers().OpenFile(
      L"", L"", L"",
      loc::Tr("FILETYPE_JSON") + L" (*.json)|*.json|" + loc::Tr("FILETYPE_TEXT") + L" (*.txt)|*.txt|" +
          loc::Tr("FILETYPE_ALL") + L" (*.*)|*.*",
      nullptr);
  if (path.empty()) return false;
  tcLanguage* first = doc->GetSection(0);
  if (!first) return false;
  const long rc = ParseInto(doc, first, LoadText(path));
  if (rc >= 0) {
    tToolMessage(teReportSeverity::Warning, loc::TrFill("TOOL_JSON_PARSE_ERROR", {std::to_wstring(rc)}), "MESSAGETITLE_WARNING");
    return false;
  }
  tToolHost().DocumentChanged(doc);
  return true;
}

bool tImportJSON_Batch(tcDocument* doc) {
  tcLog::LogStr("tImportJSON_Batch");
  if (!doc) {
    tToolInfo(loc::Tr(kNoDocument));
    return false;
  }
  const std::vector<std::wstring> paths = tToolHost().AskFiles(L"*.json", loc::Tr("TOOL_JSON_SELECT_FILES"));
  if (paths.empty()) return false;
  int start = 0;
  const tsToolWindow w = tToolHost().SelectedWindow(doc);
  if (w.window && w.isSection && w.node && w.node->GetParent()) start = std::max(0, w.node->FindOurIndex());
  const int parsed = tImportJSONFiles(doc, paths, start);
  if (parsed == 0) return false;
  tToolHost().DocumentChanged(doc);
  return true;
}
