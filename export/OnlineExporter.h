#pragma once
// Online publishing: the open dictionary as numbered files of SQL commands
// for a MySQL web database (entry HTML, cross-references, search index,
// full text, entry list), optionally uploaded to a receiving script. See
// docs/online-publishing.md.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "export/OnlineExportOptions.h"
#include "export/SQLOutputFiles.h"
#include "fendcore/render/Render.h"

class tcDocument;
class tcEntry;
class tcLanguage;
class tiReporter;

class tcOnlineExporter {
 public:
  tcOnlineExporter();

  // Set-up, and the first SQL file made unless openOutput is false (the
  // caller opens Output itself); false when the output folder can't be
  // made, or when it holds files of the run's names that the user did not
  // agree to replace (ReplaceRefused; told through the reporter, nothing
  // written).
  bool Init(tcDocument* doc, const SOnlineExportOptions* settings, const SExportOptions& exportOptions,
            bool openOutput = true);
  // The connection, drop, create and delete statements.
  void ExportFirst();
  // Its parts: the tables dropped, the tables made (with the table options
  // chosen), and the title's entries deleted from every table, range by
  // range.
  void DropTables();
  void CreateTables();
  void DeleteEntryRanges();
  // The ID map, the style sheet and every section: 1 when all sections
  // were exported, 0 when the user cancelled.
  int ExportSections(tcDocument* doc);
  // One section's rows; false when the user cancelled.
  bool ExportSection(tcDocument* doc, tcLanguage* section);
  // The index rebuild and optimisation statements.
  void ExportLast();
  // Posts the files to the receiving script at PublishURL (nothing without
  // one); the number of files sent. failure: why they were to be sent and
  // could not be (untold: the caller tells it), else empty.
  unsigned UploadSQLFiles(std::wstring& failure);

  const std::string& GetTablePrefix() const { return TablePrefixUTF8; }
  // "`" + prefix + suffix + "`".
  std::string GetQuotedTableName(const std::string& suffix) const;
  // The published ID of an entry node ID; 0 (and added) when missing.
  uint32_t PublishedID(uint32_t nodeID);
  // The settings in the export's confirmation and log.
  std::wstring ConfirmationText() const;
  void LogSettings() const;
  // The entry table of configuration c: "e", or "e0", "e1", … with several.
  std::string EntryTableLabel(uint32_t c) const;
  static bool IsEntryIncluded(tcDocument* doc, int section, const tcEntry* entry, const SExportOptions& options);

  // Where the run's progress, messages and questions go: the reporter given
  // (none: the windows' one, common/Reporters.h).
  tiReporter& Reports() const;

  // The files in folder that a run would replace: SQL files and their
  // archives of any number, and styles.css.
  static std::vector<std::wstring> FilesOfTheRun(const std::wstring& folder);
  // Once the run's files are in place: removes the files of the run's names
  // that were there before it (an earlier run's, which the user agreed to
  // replace) and that it did not write, an SQL file of a later number or an
  // archive, so that the folder holds this run's set alone.
  void RemoveEarlierRunFiles();

  tcDocument* Document = nullptr;
  tiReporter* Reporter = nullptr;
  bool ReplaceRefused = false;
  // FilesOfTheRun when Init looked, agreed to be replaced.
  std::vector<std::wstring> EarlierRunFiles;
  SOnlineExportOptions Options;
  tcSQLOutputFiles Output;
  uint32_t NumLanguageConfigs = 0;
  std::string TablePrefixUTF8;
  uint32_t NextEntryID = 1;
  std::map<uint32_t, uint32_t> EntryIDMap;
  int32_t CurrentTitleID = 0;
  int32_t SavedStyleSetIndex = -1;
  // The next row number of the entry list; it runs on across the sections,
  // as the list's row numbers are unique.
  uint32_t NextListRow = 1;

 private:
  bool ExportSectionHTML(tcDocument* doc, tcLanguage* section, class tcOnlineSectionRun& run);
  bool ExportReferences(tcDocument* doc, tcLanguage* section, class tcOnlineSectionRun& run);
  bool ExportSearchIndex(tcDocument* doc, tcLanguage* section, class tcOnlineSectionRun& run);
  bool ExportFullText(tcDocument* doc, tcLanguage* section, class tcOnlineSectionRun& run);
  bool ExportEntryList(tcDocument* doc, tcLanguage* section, class tcOnlineSectionRun& run);
  void ExportReverseIndex();
  int32_t EntryTitleID(const tcEntry* entry) const;
};

// The table prefix with every character but ASCII letters, digits and "_"
// removed.
std::wstring tCleanOnlineTablePrefix(const std::wstring& prefix);

// The export function of the "online" exporter: -1 when the output folder
// can't be made, an output file can't be written or the files to be sent
// could not be (each told in one message), or when the folder holds files
// of the run's names and nobody could be asked about replacing them; 0 when
// the user declines or cancels (also by not agreeing to replace those
// files); 1 when every section was exported.
int tExport_Online(tcDocument* doc, const SExportOptions& options, void* context, tiReporter& reporter);
void Init_OnlineExporter();
void Done_OnlineExporter();
