/*
 * Supplies the CSV import with source field names, column row texts and the file that keeps the
 * chosen columns. The names come from a depth-first walk of the document's structure from its
 * entry element. Loading matches saved lines against such a list, so the names must be built
 * first.
 */
#include "import/CSVColumns.h"

#include <algorithm>

#include <wx/filefn.h>

#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"

namespace {
const wchar_t* const kDefaultsFile = L"ImportCSVDefaults.txt";
}

// path works as a stack: element is pushed here and popped at the end, so the caller gets it back
// unchanged. For A with attribute x and a child B with attribute y, the names are "A::x", then
// "A::B::y".
void CSVBuildFieldsList(std::vector<tcElement*>& path, tcElement* element, std::vector<std::wstring>& names) {
  if (!element) return;
  path.push_back(element);
  std::wstring prefix;
  for (tcElement* e : path) {
    if (e->GetClass() == NODE_REFERENCES) {
      std::wstring spec = prefix + e->GetName();
      // The whole path is scanned on each call, so a references element is met again below itself;
      // this check lists it once.
      if (std::find(names.begin(), names.end(), spec) == names.end()) names.push_back(spec);
    }
    prefix += e->GetName() + L"::";
  }
  for (int i = 0; i < element->GetNumAttributes(); ++i) names.push_back(prefix + element->GetAttribute(i)->GetName());
  for (int i = 0; i < element->GetNumChildElements(); ++i) {
    tcElement* child = element->GetChildElement(i).GetElement();
    // Skipping elements already on the path ends the recursion in cyclic structures. An element
    // reached through two branches is still listed under both.
    if (child && std::find(path.begin(), path.end(), child) == path.end()) CSVBuildFieldsList(path, child, names);
  }
  path.pop_back();
}

std::vector<std::wstring> tCSVSourceFieldNames(tcDocument* doc) {
  // The nothing entry must stay first: tLoadCSVDefaults falls back to index 0. Without a document
  // these two names are the whole list.
  std::vector<std::wstring> names{g_LocEngine.FindTranslation("IMPORTCSV_NOTHING"), kCSVEntryIDField};
  tcElement* entry = doc ? doc->GetDTD()->GetElementByID(4) : nullptr;
  std::vector<tcElement*> path;
  if (entry) CSVBuildFieldsList(path, entry, names);
  return names;
}

std::wstring tCSVColumnRowText(const tsCSVColumn& column) {
  return column.nFlag > 0 ? column.sField + L" [Always create children: On]" : column.sField;
}

std::wstring tCSVDefaultsWritePath() {
  std::wstring docs = tGetUserDocumentsFolder();
  if (docs.empty()) return std::wstring();
  return tPathCombine(tPathCombine(docs, tcApplication::GetAppName()), kDefaultsFile);
}

std::wstring tCSVDefaultsReadPath() {
  std::wstring app = tPathCombine(g_AppFolders.sAppPath, kDefaultsFile);
  if (!g_AppFolders.sAppPath.empty() && wxFileExists(app)) return app;
  std::wstring user = tCSVDefaultsWritePath();
  if (!user.empty() && wxFileExists(user)) return user;
  return std::wstring();
}

std::vector<tsCSVColumn> tLoadCSVDefaults(const std::wstring& path, const std::vector<std::wstring>& sources) {
  std::vector<tsCSVColumn> columns;
  if (path.empty() || sources.empty()) return columns;
  int encoding = 0;
  FILE* f = tOpenTextFile(path, encoding, kwDEFAULT_ENCODING);
  if (!f) return columns;
  tcTextFileLineReader reader(f, encoding, kwDEFAULT_ENCODING);
  std::wstring line;
  while (reader.ReadLineIntoStr(line)) {
    if (line.empty()) continue;
    auto it = std::find(sources.begin(), sources.end(), line);
    // Each non-empty line yields a column, so an unknown name keeps its place and later columns do
    // not shift.
    columns.push_back({it != sources.end() ? *it : sources[0], 0});
  }
  tCloseTextFile(f);
  return columns;
}

bool tSaveCSVDefaults(const std::wstring& path, const std::vector<tsCSVColumn>& columns, tiReportMessages& messages) {
  // An empty path, as tCSVDefaultsWritePath gives without a documents folder, fails with no
  // message.
  if (path.empty()) return false;
  size_t slash = path.find_last_of(L'/');
  if (slash != std::wstring::npos) tEnsureFolderTreeExists(path.substr(0, slash));
  std::string text;
  for (const tsCSVColumn& c : columns) text += tToUTF8(c.sField) + "\n";
  // Written whole: the defaults saved before stay when the write fails, and
  // the user is told that the columns chosen are not kept.
  std::wstring error;
  if (tWriteFileTelling(path, text, error, messages)) return true;
  messages.Message(teReportSeverity::Warning, loc::TrFill("IMPORTCSV_DEFAULTS_NOT_SAVED", {path, error}),
                   loc::Tr("MESSAGETITLE_WARNING"));
  return false;
}
