#pragma once
// The spreadsheet importer: the CSV importer over a workbook. Opening the
// data source writes every worksheet's used cells into a UTF-8 CSV
// temporary file (see WorkbookToCSV.h); the CSV run then reads that file
// with the CSV import dialog in its workbook form. The temporary file goes with the importer.
#include <string>

#include "import/ImportCSV.h"

class tcImporterExcel : public tcImporterCSV {
 public:
  tcImporterExcel();
  ~tcImporterExcel() override;

  // 1 after a conversion attempt (a workbook that could not be read leaves
  // an empty file, which the run reports as empty), 0 when no temporary
  // file could be made. The copy is written whole: one the disk can't take
  // stays empty, with a load problem that says so.
  int OpenDatasource(const std::wstring& path) override;
  std::wstring GetImportFilePath() override;
  teCSVImportSource ImportSource() const override { return teCSVImportSource::Workbook; }

 private:
  std::wstring m_sTempPath;
};

extern const wchar_t* const kGuidExcelImporter;  // {EEFA55B1-D68D-453F-9AAC-EB9BEF88B266}
tcIO* AllocateExcelImporter();
bool SelectDatasource_Excel(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);
