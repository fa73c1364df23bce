/*
 * Lets the inherited CSV import run over a workbook by converting it first. OpenDatasource writes
 * the workbook out as a temporary CSV file, and GetImportFilePath then names that file to the run.
 * The path is empty until an opening succeeds, so the opening has to come first. The importer owns
 * the file and deletes it on the next opening or in its destructor.
 */
#include "import/ImportExcel.h"

#include <wx/filefn.h>

#include "fendcore/base/Files.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "import/ImportUIHooks.h"
#include "import/WorkbookToCSV.h"

const wchar_t* const kGuidExcelImporter = L"{EEFA55B1-D68D-453F-9AAC-EB9BEF88B266}";

tcImporterExcel::tcImporterExcel() = default;

tcImporterExcel::~tcImporterExcel() {
  if (!m_sTempPath.empty() && wxFileExists(m_sTempPath)) wxRemoveFile(m_sTempPath);
  m_sTempPath.clear();
}

int tcImporterExcel::OpenDatasource(const std::wstring& path) {
  tcImporterCSV::OpenDatasource(path);
  kwLog(L"Create temp file");
  // The destructor knows only the latest path, so a file left by an earlier opening has to go
  // before the path is replaced.
  if (!m_sTempPath.empty() && wxFileExists(m_sTempPath)) wxRemoveFile(m_sTempPath);
  m_sTempPath.clear();
  if (!tCreateTempFile(L"zvExcl", L".csv", m_sTempPath) || m_sTempPath.empty() || !wxFileExists(m_sTempPath)) {
    kwLog(L"Failed to create temp file");
    m_sTempPath.clear();
    return 0;
  }
  kwLog(L"Create utf8 temp file %ls", m_sTempPath.c_str());
  FILE* out = tCreateUTF8TextFile(m_sTempPath, false);
  if (!out) return 1;
  kwLog(L"ConvertToCSV");
  std::wstring error;
  // A failure is recorded as a load problem but does not end the opening: the file is still closed
  // and stays in place for the run.
  if (!tConvertWorkbookToCSV(path, out, &error)) {
    kwLog(L"Excel: %ls: %ls", path.c_str(), error.c_str());
    AddLoadProblem(teReportSeverity::Error, L"The workbook " + path + L" could not be read completely: " + error);
  }
  tCloseTextFile(out);
  return 1;
}

std::wstring tcImporterExcel::GetImportFilePath() { return m_sTempPath; }

tcIO* AllocateExcelImporter() { return new tcImporterExcel; }

bool SelectDatasource_Excel(const tcDocument*, wchar_t* buffer) {
  std::wstring filter = L"Excel files (*.xls;*.xlsx)|*.xls;*.xlsx|" + g_LocEngine.FindTranslation("FILETYPE_ALL") +
                        L" (*.*)|*.*";
  return tImportCopyDatasource(tImportFileOpen(filter), buffer);
}
