#include "import/ImportExcel.h"

#include <wx/filefn.h>

#include <cstdio>
#include <string>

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
  if (!m_sTempPath.empty() && wxFileExists(m_sTempPath)) wxRemoveFile(m_sTempPath);
  m_sTempPath.clear();
  if (!tCreateTempFile(L"zvExcl", L".csv", m_sTempPath) || m_sTempPath.empty() || !wxFileExists(m_sTempPath)) {
    // Not the user's cancel: the workbook is not imported, and the user is
    // told why.
    kwLog(L"Failed to create temp file");
    m_sTempPath.clear();
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_WORKBOOK_NO_TEMPORARY_FILE", {path}));
    return -1;
  }
  kwLog(L"Create utf8 temp file %ls", m_sTempPath.c_str());
  // The sheets are converted in memory and the copy written whole: a copy
  // the disk or the memory cut short would import its rows cut, as if they
  // were all.
  kwLog(L"ConvertToCSV");
  std::string csv;
  std::wstring why;
  const bool converted = tMakeTextInMemory(
      [&](FILE* out) {
        std::wstring error;
        if (!tConvertWorkbookToCSV(path, out, &error)) {
          kwLog(L"Excel: %ls: %ls", path.c_str(), error.c_str());
          AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_WORKBOOK_NOT_READ_COMPLETELY", {path, error}));
        }
      },
      csv, why);
  if (!converted || !tWriteFileAtomically(m_sTempPath, csv, why, 0600)) {
    kwLog(L"Excel: the copy %ls was not written: %ls", m_sTempPath.c_str(), why.c_str());
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_WORKBOOK_COPY_NOT_WRITTEN", {path, why}));
    // Its rows are not at hand: the import fails here, before the CSV
    // dialog asks for the columns of an empty file.
    return -1;
  }
  return 1;
}

std::wstring tcImporterExcel::GetImportFilePath() { return m_sTempPath; }

tcIO* AllocateExcelImporter() { return new tcImporterExcel; }

bool SelectDatasource_Excel(const tcDocument*, tiReporter&, wchar_t* buffer) {
  std::wstring filter =
      loc::Tr("FILETYPE_EXCEL") + L" (*.xls;*.xlsx)|*.xls;*.xlsx|" + loc::Tr("FILETYPE_ALL") + L" (*.*)|*.*";
  return tImportCopyDatasource(tImportFileOpen(filter), buffer);
}
