#include "import/ImportCSV.h"

#include "fendcore/base/Files.h"

#include <algorithm>
#include <memory>

#include "common/Services.h"
#include "common/DocumentHelpers.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Query.h"
#include "import/ImportUIHooks.h"
#include "common/Reporters.h"

const wchar_t* const kGuidCSVImporter = L"{E829BFD6-E40C-4EEA-8010-E6B6181CB3A4}";

namespace {

// The progress windows' style words: counting the lines shows activity,
// modal and going by itself; the import has Cancel as well.
const int kCountingStyle = 0x02 | 0x04;
const int kImportStyle = 0x01 | 0x02 | 0x04;

// The section as the user knows it: its name; without one, its language;
// in a termbase (one unnamed section), the termbase's languages.
std::wstring SectionLabel(tcDocument* doc, tcLanguage* section) {
  std::wstring label = section->GetName();
  if (label.empty()) label = tGetXMLLang(section);
  if (doc && label.empty())
    for (const tcElement* e : tTermLanguageElements(doc->GetDTD())) label += (label.empty() ? L"" : L", ") + e->GetName();
  return label.empty() ? doc->GetName() : label;
}

using loc::Tr;

// Closes the file when the run leaves.
struct tsFileCloser {
  // Setting this to null after an early close keeps the destructor from closing the file a second
  // time, as RunImport does once reading is done.
  FILE* f;
  ~tsFileCloser() {
    if (f) tCloseTextFile(f);
  }
};

}  // namespace

tcImporterCSV::tcImporterCSV() = default;

tcImporterCSV::~tcImporterCSV() = default;

int tcImporterCSV::OpenDatasource(const std::wstring& path) {
  m_sPath = path;
  m_sDatasource = path;
  return 1;
}

std::wstring tcImporterCSV::GetDatasource() const { return m_sPath; }

std::wstring tcImporterCSV::GetImportFilePath() { return m_sPath; }

int tcImporterCSV::LoadDictionary(int& counter) {
  tcDocument* doc = GetDoc();
  if (!doc) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_NO_DOCUMENT_POINTER"));
    return -1;
  }
  if (doc->GetDTD()->GetNumElements() == 0) {
    doc->CreateDefaultPlovDTD();
    doc->CreateDefaultEntities();
    doc->SetupDefaultAutonumbering();
    doc->CreateDefaultRefLabels();
  }
  tcDictionary* root = tImportNewDictionaryRoot(doc);
  if (!root) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_NO_DICTIONARY_ELEMENT"));
    return -1;
  }
  root->Create(L"", L"", 0, L"", 0, L"-", L"Wordlist/CSV Importer");
  if (root->GetNumSections() == 0) root->AddLanguage(L"", 0);
  SetMergeSection(0);
  return LoadMerge(counter);
}

int tcImporterCSV::LoadMerge(int&) {
  tcDebugInfo scope("tcImporterCSV::LoadMerge");
  tcDocument* doc = GetDoc();
  if (!doc) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_NO_DOCUMENT_POINTER"));
    return -1;
  }
  tsCSVImportSettings settings;
  std::wstring separator = L",", qualifier = L"\"";
  tiImportWindows& windows = tService<tiImportWindows>();
  // The columns, the separator and the qualifier are the user's choice in
  // the import dialog; a run where nobody sees it (a script, the command
  // line, a watch folder) has none to import with, and fails saying so.
  if (!windows.ShowsDialogs() || tApp()->GetNoUserInteraction()) {
    kwLog(L"tcImporterCSV::LoadMerge: no import dialog, nothing imported");
    // A workbook's copy has its separator and qualifier already: only its
    // columns are the user's to choose.
    const char* key =
        ImportSource() == teCSVImportSource::Workbook ? "IMPORTEXCEL_NEEDS_SETTINGS" : "IMPORTCSV_NEEDS_SETTINGS";
    AddLoadProblem(teReportSeverity::Error, tFormatCatalogText(Tr(key), {GetDatasource()}));
    return -1;
  }
  if (!windows.CSVImportDialog(doc, GetImportFilePath(), ImportSource(), settings, separator, qualifier, tReporterOf(this)))
    return 0;
  return RunImport(settings, separator, qualifier);
}

namespace {

// The file's non-empty lines (a first line that names the columns not
// among them), counted with a progress without a position and without
// Cancel.
int CountRecordLines(tcTextFileLineReader& reader, bool firstRowIsHeader, tiReporter& reporter) {
  // Counts physical lines, so a quoted field with line breaks counts more than once. With a
  // header, ten records and two blank lines, eleven lines are non-empty and the result is 10.
  int nonEmpty = 0;
  bool firstLineHeader = false;  // the first line names the columns: not imported, not counted
  const std::unique_ptr<tcProgress> counting =
      reporter.StartProgress(Tr("IMPORTCSV_IMPORTING"), Tr("IMPORTCSV_PLEASEWAIT"), 0, kCountingStyle);
  bool first = true;
  std::wstring counted;
  while (reader.ReadLineIntoStr(counted)) {
    // Null characters are dropped first, so a line made of nothing else counts as empty.
    counted.erase(std::remove(counted.begin(), counted.end(), L'\0'), counted.end());
    // An empty first line is no header; it was not counted, so nothing may be subtracted for it.
    if (first && firstRowIsHeader && !counted.empty()) firstLineHeader = true;
    first = false;
    if (!counted.empty()) ++nonEmpty;
    if (counting->ShouldUpdate()) counting->Pulse();
  }
  return firstLineHeader ? nonEmpty - 1 : nonEmpty;
}

// How the records of a run are read into its section.
struct tsCSVRecordRead {
  // Held by reference: the settings must outlive this struct, as RunImport's local copy does.
  const tsCSVImportSettings& settings;
  bool rowNumberColumn;  // the record's number put first, offset by rowNumberOffset
  int rowNumberOffset;
  std::wstring separator;
  wchar_t qualifier;
  tcLanguage* section;
  int headwordColumn;
  int nonEmpty;  // the records expected, for the progress
};

// Every record of the file into the section, each told as an unclosed
// quoted field where one is (a quoted field may hold line breaks: a record
// can span lines); the entries made. Cancel keeps the records read.
int ReadRecords(tcIO& io, const tsCSVRecordRead& read, tcTextFileLineReader& lines, tcProgress& progress,
                tcCSVPendingRefs& pending) {
  const tsCSVImportSettings& s = read.settings;
  const std::wstring importing = Tr("IMPORTCSV_IMPORTING");
  tsCSVRunState state;
  state.pIO = &io;
  int entries = 0;
  std::wstring line;
  int n = 0;
  bool unclosed = false;
  while (csvReadRecord(lines, s.bSplitIntoFields, read.qualifier, line, n, &unclosed)) {
    if (unclosed)
      io.AddLoadProblem(teReportSeverity::Warning,
                        loc::TrFill("IMPORTCSV_QUOTE_NOT_CLOSED",
                                    {std::to_wstring(n - (int)std::count(line.begin(), line.end(), L'\n')),
                                     std::to_wstring(n)}));
    if (s.bSplitIntoFields && read.rowNumberColumn)
      line = std::to_wstring(n + read.rowNumberOffset) + read.separator + line;
    csvSplitLine(state, n, line, read.section, s, read.separator, read.qualifier, read.headwordColumn, entries,
                 pending);
    if (progress.ShouldUpdate() && !progress.Update((int)((double)(n - 1) / read.nonEmpty * 90.0), importing)) {
      // A cancel, told apart from a failure by its state, in words that
      // say what the document keeps.
      io.MarkLoadCancelled();
      io.AddLoadProblem(teReportSeverity::Error, Tr("IMPORTCSV_CANCELLED"));
      break;
    }
  }
  csvTellRefused(state);
  return entries;
}

}  // namespace

int tcImporterCSV::RunImport(const tsCSVImportSettings& dialogSettings, const std::wstring& typedSeparator,
                            const std::wstring& qualifierText) {
  tcDocument* doc = GetDoc();
  if (!doc) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_NO_DOCUMENT_POINTER"));
    return -1;
  }
  tcLanguage* section = doc->GetSection(GetMergeSection());
  if (!section) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_NO_SECTION_TO_IMPORT_INTO"));
    return -1;
  }
  tiReporter& reporter = tReporterOf(this);
  tsCSVImportSettings s = dialogSettings;
  bool rowNumberColumn = false;
  int rowNumberOffset = 0;
  s.ReadAdvancedOptions(rowNumberColumn, rowNumberOffset);

  if (s.bSplitIntoFields && s.aColumns.empty() && !s.bRescueDiscarded && !s.bRescueIntoAttributes) {
    AddLoadProblem(teReportSeverity::Error, Tr("IMPORTCSV_NOFIELDS"));
    return -1;
  }

  // A folder opens as a file that holds nothing: "The file is empty." would
  // not say what is wrong.
  std::wstring why;
  if (!tFileOpensForReading(GetImportFilePath(), why)) {
    AddLoadProblem(teReportSeverity::Error, tFormatCatalogText(Tr("IMPORT_FILE_NOT_READ"), {GetImportFilePath(), why}));
    return -1;
  }
  int encoding = 0;
  tsFileCloser file{csvOpenFile(GetImportFilePath(), s.nEncoding, encoding)};
  if (!file.f) {
    AddLoadProblem(teReportSeverity::Error, Tr("FILE_COULD_NOT_OPEN"));
    return -1;
  }
  tcTextFileLineReader reader(file.f, encoding, kwDEFAULT_ENCODING);
  const int nonEmpty = CountRecordLines(reader, s.bFirstRowIsHeader, reporter);
  if (nonEmpty == 0) {
    AddLoadProblem(teReportSeverity::Error, Tr("IMPORTCSV_FILE_EMPTY"));
    return -1;
  }
  // Whoever runs the import without a user asked for it: it goes ahead.
  if (!reporter.Ask(tFormatCatalogText(Tr("IMPORTCSV_WARN"), {std::to_wstring(nonEmpty), SectionLabel(doc, section)}),
                    Tr("MESSAGETITLE_CONFIRM"), true))
    return 0;

  int headwordColumn = csvFindHeadwordColumn(doc->GetDTD(), s);
  Evt_DTDStructureHasChanged.Trigger(doc, doc->GetDTD());

  std::wstring importing = Tr("IMPORTCSV_IMPORTING");
  const std::unique_ptr<tcProgress> progress =
      reporter.StartProgress(importing, importing + std::wstring(43, L' '), 100, kImportStyle);
  kwLog(L"tcImporterCSV::LoadMerge: Importing from %ls", GetDatasource().c_str());

  tResetTextFilePointer(file.f, encoding);
  tcTextFileLineReader lines(file.f, encoding, kwDEFAULT_ENCODING);
  const tsCSVRecordRead read{s,       rowNumberColumn, rowNumberOffset, csvTranslateSeparator(typedSeparator),
                             qualifierText.empty() ? L'\0' : qualifierText[0], section, headwordColumn, nonEmpty};
  tcCSVPendingRefs pending;
  const int entries = ReadRecords(*this, read, lines, *progress, pending);
  tCloseTextFile(file.f);
  file.f = nullptr;

  int unresolved = csvResolveCrossReferences(section, pending);
  if (unresolved > 0)
    AddLoadProblem(teReportSeverity::Error,
                   loc::TrFill("IMPORTCSV_REFERENCES_UNRESOLVED", {std::to_wstring(unresolved)}));
  progress->Update(100, std::wstring(18, L' '));
  if (entries > 0) {
    doc->SetDirty();
    tFixLangHomonymNumbers(section);
    Evt_LemmasInserted.Trigger(nullptr, section);
  }
  reporter.Message(teReportSeverity::Plain,
                   tFormatCatalogText(Tr("IMPORTCSV_SUMMARY"), {std::to_wstring(entries), std::to_wstring(nonEmpty)}));
  return 0;
}

tcIO* AllocateCSVImporter() { return new tcImporterCSV; }

bool SelectDatasource_CSV(const tcDocument*, tiReporter&, wchar_t* buffer) {
  // Tables first: CSV and tab-separated files, then word lists.
  std::wstring filter = Tr("FILETYPE_CSV") + L" (*.csv;*.tsv;*.txt)|*.csv;*.CSV;*.tsv;*.TSV;*.txt;*.TXT|" +
                        Tr("FILETYPE_TEXT") + L" (*.txt)|*.txt|" + Tr("FILETYPE_ALL") + L" (*.*)|*.*";
  return tImportCopyDatasource(tImportFileOpen(filter), buffer);
}
