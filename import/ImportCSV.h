#pragma once
// The CSV and word-list importer: an IO type that merges a delimited text
// file (or a plain list of headwords) into one section of the document
// (GetMergeSection: the one its caller names, the window's selected one). One run: the import dialog, a counting pass, the user's
// confirmation, the line pass, the cross-references resolved at the end and
// a summary.
#include <string>

#include "fendcore/io/IO.h"
#include "import/CSVLines.h"

class tcImporterCSV : public tcIO {
 public:
  tcImporterCSV();
  ~tcImporterCSV() override;

  int OpenDatasource(const std::wstring& path) override;
  std::wstring GetDatasource() const override;
  int LoadMerge(int& counter) override;
  int LoadDictionary(int& counter) override;

  // The file the run reads (the spreadsheet importer hands its converted file).
  virtual std::wstring GetImportFilePath();
  // What that file is, for the form of the import dialog.
  virtual teCSVImportSource ImportSource() const { return teCSVImportSource::TextFile; }

  // Runs the import with given settings, without the dialog (the dialog's
  // answers as they would come back from it). Used by LoadMerge and tests.
  // A run that cannot start (no column assigned, a file that does not read
  // or holds no line) is -1 with the reason among its load problems; a
  // declined confirmation and a run that went through are 0.
  int RunImport(const tsCSVImportSettings& settings, const std::wstring& separator, const std::wstring& qualifier);

 protected:
  std::wstring m_sPath;
};

// The CSV importer's IO type.
extern const wchar_t* const kGuidCSVImporter;  // {E829BFD6-E40C-4EEA-8010-E6B6181CB3A4}
tcIO* AllocateCSVImporter();
bool SelectDatasource_CSV(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);
