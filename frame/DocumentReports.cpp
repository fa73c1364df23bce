#include "frame/DocumentReports.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <cstdio>

#include "app/AppProperties.h"
#include "fendcore/app/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "frame/FileNames.h"

namespace {
// The numbered list of the first errors and the "more" line.
std::wstring NumberedErrors(const std::vector<std::wstring>& errors, bool logEach) {
  std::wstring out;
  const int n = (int)errors.size();
  for (int i = 0; i < n && i < kMaxErrorsShown; ++i) {
    out += tStrFormat(L"%d.\t%ls\n", i + 1, errors[i].c_str());
    if (logEach) kwLogVisibleWarning(L"%d. %ls\n", i + 1, errors[i].c_str());
  }
  if (n > kMaxErrorsShown) {
    const std::wstring more = g_LocEngine.FindTranslation("DOC_LOAD_ERRORS_MORE");
    out += tStrFormat(more.c_str(), n);
  }
  return out;
}
}  // namespace

std::wstring tLoadErrorMessage(int result, const std::vector<std::wstring>& errors) {
  const char* key = result < 0 ? (errors.empty() ? "DOC_LOAD_FAILED_NO_REASONS_GIVEN" : "DOC_LOAD_FAILED")
                               : "DOC_LOAD_WARNINGS";
  return g_LocEngine.FindTranslation(key) + NumberedErrors(errors, false) +
         g_LocEngine.FindTranslation("DOC_LOAD_ERROR_REPORT");
}

std::wstring tSaveErrorMessage(int result, const std::vector<std::wstring>& errors) {
  std::wstring msg = g_LocEngine.FindTranslation("DOC_SAVING_ERROR") + tStrFormat(L" %d", result);
  if (!errors.empty()) msg += L"\n\n" + NumberedErrors(errors, true);
  return msg;
}

std::wstring tErrorReportsFolder() {
  std::wstring folder = tPathCombine(tGetDefaultAppDocumentsFolder(), L"ErrorReports");
  if (!tFolderExists(folder)) {
    tMkdir(folder);
    if (!tFolderExists(folder)) wxFileName::Mkdir(wxString(folder), 0777, wxPATH_MKDIR_FULL);
  }
  if (!tFolderExists(folder)) folder = tPathCombine(g_sAppPath, L"ErrorReports");
  return folder;
}

std::wstring SaveLoadErrorReport(const std::wstring& datasource, const tcIO* io, const std::wstring& folderIn,
                                 const wxDateTime& when) {
  kwLog(L"SaveLoadErrorReport(%ls)", datasource.c_str());
  if (!io) return std::wstring();
  const std::wstring folder = folderIn.empty() ? tErrorReportsFolder() : folderIn;
  if (!tFolderExists(folder)) return std::wstring();
  const std::wstring path = tPathCombine(folder, tLoadErrorReportFileName(datasource, when));
  FILE* f = nullptr;
  {
    wxLogNull quiet;
    f = tCreateUTF8TextFile(path);
  }
  if (!f) return std::wstring();
  std::string text = tToUTF8(tStrFormat(L"LOAD ERROR REPORT: \"%ls\"\n\n", path.c_str()));
  for (const std::wstring& e : io->GetLoadErrors()) text += tToUTF8(e) + "\n";
  fwrite(text.data(), 1, text.size(), f);
  tCloseTextFile(f);
  return path;
}
