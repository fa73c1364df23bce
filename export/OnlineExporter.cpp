/*
 * Publishes a document as numbered SQL files plus a style sheet, and can then send the SQL files
 * to a web address. The registry calls tExport_Online, which refuses unsuitable ID queries, lets
 * Init settle the options and claim the folder, asks the user, and only then opens Output.
 * ExportFirst, ExportSections and ExportLast write to Output in that order: table setup and
 * deletion, the content, then index upkeep. The steps share Options, TablePrefixUTF8 and
 * EntryIDMap, so Init must come first. Files of an earlier run are removed, and the upload starts,
 * only after Output has closed without a failure.
 */
#include "export/OnlineExporter.h"

#include <algorithm>
#include <cstdio>

#include "common/FileTargets.h"
#include "common/Services.h"
#include "export/OnlineHTML.h"
#include "export/OnlineSettings.h"
#include "export/OnlineUpload.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/ConnectionString.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Guid.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"
#include "common/Reporters.h"

namespace {

const wchar_t* const kGuidOnline = L"{4DFE2F97-20DA-42DF-AC92-0D8FD8A9F779}";
const wchar_t* const kCRLF = L"\r\n";
const wchar_t* const kBang = L"!!!!!!!!!!!!!!!!!!";
std::wstring DangerWarning() { return loc::Tr("ONLINE_DROP_TABLES_WARNING"); }

std::string U8(const std::wstring& s) { return tToUTF8(s); }
const char* YN(bool b) { return b ? "Y" : "N"; }

std::wstring WarningBlock() {
  return std::wstring(kBang) + kCRLF + DangerWarning() + kCRLF + kBang + kCRLF;
}

// True in a run with nobody to answer: the publish questions and the password prompt are skipped,
// and a refused replacement counts as an error, not as the user's choice.
bool NoUser() { return tApp()->GetNoUserInteraction(); }

}  // namespace

// Other characters are dropped, not replaced: "my-dict 1" becomes "mydict1". Two prefixes that
// differ only in dropped characters therefore name the same tables. An empty result is allowed and
// leaves the bare suffixes as table names.
std::wstring tCleanOnlineTablePrefix(const std::wstring& prefix) {
  std::wstring out;
  for (wchar_t c : prefix)
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_') out += c;
  return out;
}

tcOnlineExporter::tcOnlineExporter() = default;

namespace {
// Whether a file's name is one a run writes: "db", a number of at least four
// digits, "_utf8.sql", and ".zip" for its archive. A file of the user's
// that only looks like one ("db_backup_utf8.sql") is not the run's to ask
// about, replace or remove.
bool RunFileName(const std::wstring& name) {
  // Counts the digits right after the first two characters. "db0012_utf8.sql" has four and leaves
  // "_utf8.sql", so it passes; "db12_utf8.sql" has two and fails.
  size_t digits = 0;
  while (2 + digits < name.size() && name[2 + digits] >= L'0' && name[2 + digits] <= L'9') ++digits;
  // The min keeps substr from throwing std::out_of_range when the name is shorter than two
  // characters.
  const std::wstring rest = name.substr(std::min(name.size(), 2 + digits));
  return name.compare(0, 2, L"db") == 0 && digits >= 4 && (rest == L"_utf8.sql" || rest == L"_utf8.sql.zip");
}
}  // namespace

std::vector<std::wstring> tcOnlineExporter::FilesOfTheRun(const std::wstring& folder) {
  // The masks also catch names such as "db_backup_utf8.sql", so RunFileName sifts what they find.
  // For a path without a slash, rfind gives npos, and npos + 1 is 0, which leaves the whole path
  // as the name.
  std::vector<std::wstring> found, paths;
  for (const wchar_t* mask : {L"db*_utf8.sql", L"db*_utf8.sql.zip"}) tFindAllFilesW(found, folder, mask);
  for (const std::wstring& path : found)
    if (RunFileName(path.substr(path.rfind(L'/') + 1))) paths.push_back(path);
  paths.push_back(tPathCombine(folder, L"styles.css"));
  return tFilesThere(paths);
}

// Clears away what a longer earlier run left over. If that run made db0001 to db0012 and this one
// stops at db0007, the last five would otherwise stay and mix old statements with new. The list
// was taken in Init, before this run wrote anything, and is used up here.
void tcOnlineExporter::RemoveEarlierRunFiles() {
  const std::vector<std::wstring>& written = Output.GetFilePaths();
  const std::wstring css = tPathCombine(Options.sOutputFolder, L"styles.css");
  for (const std::wstring& file : EarlierRunFiles) {
    // Paths are compared as plain text, so the list from Init and Output's paths must spell the
    // folder the same way; otherwise a file just written would pass for a leftover. The style
    // sheet is left alone here.
    if (file == css || std::find(written.begin(), written.end(), file) != written.end()) continue;
    // Agreeing to replace the earlier run's files is no leave to remove a
    // document open here or in another program that bears one's name.
    const std::wstring refusal = tChosenFileRefusal(file, teFileTargetUse::RunWrite);
    // A file that may not be removed stays in the folder and costs only a warning; the loop goes
    // on with the rest.
    if (refusal.empty())
      tRmFile(file);
    else
      Reports().Message(teReportSeverity::Warning, refusal, loc::Tr("MESSAGETITLE_WARNING"));
  }
  EarlierRunFiles.clear();
}

// Reporter is borrowed, not owned, and must outlive the exporter. Without one, messages go to the
// shared message reporter.
tiReporter& tcOnlineExporter::Reports() const { return Reporter ? *Reporter : tMessagesReporter(); }

std::string tcOnlineExporter::GetQuotedTableName(const std::string& suffix) const {
  return "`" + TablePrefixUTF8 + suffix + "`";
}

// The ending that tells the entry tables apart. With one configuration it is empty and prefix "t"
// gives "te"; with three the tables are "te0", "te1" and "te2". DropTables, CreateTables and
// DeleteEntryRanges build the names through it so that they agree.
std::string tcOnlineExporter::EntryTableLabel(uint32_t c) const {
  return NumLanguageConfigs == 1 ? std::string() : std::to_string(c);
}

// Valid only once ExportSections has filled the map. For a node ID that is not in it, operator[]
// adds the ID with the value 0 and returns 0.
uint32_t tcOnlineExporter::PublishedID(uint32_t nodeID) { return EntryIDMap[nodeID]; }

// Settles the options and claims the folder before anything is written. Null settings keep the
// defaults of the options record. The steps that can fail come before the style set is switched,
// so a false return leaves the document as it was and needs no RestoreStyleSet.
bool tcOnlineExporter::Init(tcDocument* doc, const SOnlineExportOptions* settings,
                           const SExportOptions& exportOptions, bool openOutput) {
  Document = doc;
  if (settings) Options = *settings;
  // Replaces the export options that came inside the settings, so the ones passed separately win.
  Options.ExportOptions = exportOptions;
  if (Options.sOutputFolder.empty()) {
    Options.sOutputFolder = tGetUserDocumentsFolder();
    tStrPathAddBackslash(Options.sOutputFolder);
    Options.sOutputFolder += L"_zvOnlinePublishExport_";
  }
  tStrPathAddBackslash(Options.sOutputFolder);
  // The folder is made only once the run goes ahead (Output.Open): a run
  // the user declines leaves none behind. A file of its name is no folder.
  std::wstring folder = Options.sOutputFolder;
  while (folder.size() > 1 && folder.back() == L'/') folder.pop_back();
  if (!tFolderExists(Options.sOutputFolder) && tNameIsTaken(folder)) {
    Reports().Message(teReportSeverity::Error, loc::Tr("ONLINE_OUTPUT_FOLDER_MISSING"));
    return false;
  }
  // The folder is one the user chose and may hold his own files: any of the
  // run's names there is replaced only when he agrees (or the caller asked).
  EarlierRunFiles = FilesOfTheRun(Options.sOutputFolder);
  if (!tMayReplaceFiles(EarlierRunFiles, loc::Tr("ONLINE_THIS_RUN"), Options.sOutputFolder, Options.bReplaceFiles,
                        Reports())) {
    EarlierRunFiles.clear();
    // Lets tExport_Online tell a refused replacement, which it can return as 0, from a real
    // failure, which is -1.
    ReplaceRefused = true;
    return false;
  }
  NumLanguageConfigs = Options.LanguageConfigs.empty() ? 1u : (uint32_t)Options.LanguageConfigs.size();
  kwLog(L"******>> Langs[%u]", NumLanguageConfigs);
  // Output gets the address of the reporter in use now, so Reporter has to be set before Init is
  // called.
  Output.TellTo(&Reports());
  if (openOutput && !Output.Open(Options.sOutputFolder)) {
    Reports().Message(teReportSeverity::Error, loc::Tr("ONLINE_OUTPUT_FOLDER_MISSING"));
    return false;
  }
  // Only plain name characters: a prefix can't leave the quoted table names.
  Options.sTablePrefix = tCleanOnlineTablePrefix(Options.sTablePrefix);
  TablePrefixUTF8 = U8(Options.sTablePrefix);
  CurrentTitleID = Options.nTitleID;
  // Worked out from the document itself, whatever the settings said. A term document gets the
  // entry list table even with bGenerateTableList off.
  Options.bIsTermDocument = doc && tIsTermDocument(doc);
  // -1 means that no style set was switched. A name that matches no style set of the document
  // leaves it at -1, and the run goes on in the current set.
  SavedStyleSetIndex = -1;
  if (doc && !Options.sStyleSet.empty())
    for (int i = 0; i < doc->GetNumStyleSets(); ++i)
      if (doc->GetStyleSet(i) && doc->GetStyleSet(i)->GetName() == Options.sStyleSet) {
        SavedStyleSetIndex = doc->GetCurrentStyleSet();
        doc->SetCurrentStyleSet(i);
        break;
      }
  return true;
}

// The text of the first question before publishing. It reads Options after Init has cleaned them,
// so the prefix shown is the one the statements use. The warning block appears only when tables
// are to be dropped or created.
std::wstring tcOnlineExporter::ConfirmationText() const {
  const SOnlineExportOptions& o = Options;
  std::wstring t = loc::Tr("ONLINE_CONFIRM_ABOUT_TO_PUBLISH");
  t += kCRLF;
  t += kCRLF;
  // An address may carry the web server's user and password.
  t += loc::TrFill("ONLINE_CONFIRM_URL", {tMaskCredentials(o.sPublishURL)}) + kCRLF;
  t += loc::TrFill("ONLINE_CONFIRM_TABLE_PREFIX", {o.sTablePrefix}) + kCRLF;
  t += loc::TrFill("ONLINE_CONFIRM_TITLE_ID", {std::to_wstring(o.nTitleID)}) + kCRLF;
  t += loc::TrFill("ONLINE_CONFIRM_ENTRY_ID", {std::to_wstring((uint32_t)o.nEntryIDBase)}) + kCRLF;
  if (tApp()->Switches().bEnableExperimentalXRefs) t += L"EXPERIMENTAL_XREFS: ON";
  t += kCRLF;
  if (o.bDropTables) t += loc::Tr("ONLINE_CONFIRM_DROP_TABLES");
  t += kCRLF;
  if (o.bCreateTables) t += loc::Tr("ONLINE_CONFIRM_RECREATE_TABLES");
  t += kCRLF;
  if (o.bDropTables || o.bCreateTables) t += WarningBlock();
  t += kCRLF;
  t += g_LocEngine.FindTranslation("GENERIC_CONFIRM_DANGEROUS");
  return t;
}

// Writes the settings that shape the SQL to the log. The address goes through tMaskCredentials,
// and the password has no line here; a new setting that can hold either needs the same care.
void tcOnlineExporter::LogSettings() const {
  const SOnlineExportOptions& o = Options;
  kwLog(L"SETTINGS");
  kwLog(L"Table name prefix: %ls", o.sTablePrefix.c_str());
  kwLog(L"Publish URL: %ls", tMaskCredentials(o.sPublishURL).c_str());
  kwLog(L"Title ID [Base]: %d", o.nTitleID);
  kwLog(L"Entry ID [Base]: %u", (uint32_t)o.nEntryIDBase);
  kwLog(L"Drop tables: %s", YN(o.bDropTables));
  kwLog(L"Create tables: %s", YN(o.bCreateTables));
  kwLog(L"Delete entries: %s", YN(o.bDeleteEntries));
  kwLog(L"Update indexes: %s", YN(o.bUpdateIndexes));
  kwLog(L"Charset: %ls", o.sCharset.c_str());
  kwLog(L"TableCharset: %ls", o.sTableCharset.c_str());
  kwLog(L"TableCollation: %ls", o.sTableCollation.c_str());
  kwLog(L"Index Prefixes: %d", (int)o.Prefixes.size());
  for (const std::wstring& p : o.Prefixes) kwLog(L"Prefix:%ls", p.c_str());
  kwLog(L"Index Suffixes: %d", (int)o.Suffixes.size());
  for (const std::wstring& s : o.Suffixes) kwLog(L"Suffix:%ls", s.c_str());
  for (const auto& kv : o.Replacements)
    kwLog(L"Replacement:[%ls]->[%ls]", kv.first.c_str(), kv.second.c_str());
  kwLog(L"Index Headword Regex Splitters: %d", (int)o.HeadwordRegexSplitters.size());
  for (const std::wstring& s : o.HeadwordRegexSplitters) kwLog(L"Headword Regex Splitter:%ls", s.c_str());
}

// IF EXISTS lets this run against a database that has none of the tables yet. The f, g, ii and r
// tables are dropped whatever the options say, so ones left from a run with other options go too;
// j and l are dropped only when this run uses them.
void tcOnlineExporter::DropTables() {
  const SOnlineExportOptions& o = Options;
  const char* p = TablePrefixUTF8.c_str();
  const bool list = o.bIsTermDocument || o.bGenerateTableList;
  Output.Printf("DROP TABLE IF EXISTS `%si`;", p);
  Output.Printf("DROP TABLE IF EXISTS `%sf`;", p);
  if (o.bGenerateTableFields) Output.Printf("DROP TABLE IF EXISTS `%sj`;", p);
  Output.Printf("DROP TABLE IF EXISTS `%sg`;", p);
  Output.Printf("DROP TABLE IF EXISTS `%sii`;", p);
  Output.Printf("DROP TABLE IF EXISTS `%sr`;", p);
  if (list) Output.Printf("DROP TABLE IF EXISTS `%sl`;", p);
  for (uint32_t c = 0; c < NumLanguageConfigs; ++c)
    Output.Printf("DROP TABLE IF EXISTS `%se%s`;", p, EntryTableLabel(c).c_str());
}

// "if not exists" keeps a table that is already there, along with its old columns and rows. A
// changed column list therefore reaches an existing database only when DropTables runs first.
void tcOnlineExporter::CreateTables() {
  const SOnlineExportOptions& o = Options;
  const char* p = TablePrefixUTF8.c_str();
  const bool list = o.bIsTermDocument || o.bGenerateTableList;
  std::string opts;
  // An empty charset or collation leaves its clause out, and the database's own default then
  // applies.
  if (!o.sTableCharset.empty()) opts += " DEFAULT CHARSET=" + U8(o.sTableCharset);
  if (!o.sTableCollation.empty()) opts += " COLLATE=" + U8(o.sTableCollation);
  const char* O = opts.c_str();
  // MySQL names an index without a name after its first column. ExportLast drops these indexes by
  // those names, so renaming a column or index here means changing the statements there as well.
  Output.Printf("CREATE TABLE if not exists `%si` (s VARCHAR(255) NOT NULL, entry_id INT UNSIGNED, score INT "
                "UNSIGNED, title INT UNSIGNED, subelem_id INT UNSIGNED, INDEX(s), INDEX(title), INDEX(entry_id), "
                "INDEX(score))%s COMMENT='Main search index';",
                p, O);
  if (o.bGenerateTableFields)
    Output.Printf("CREATE TABLE if not exists `%sj` (s VARCHAR(511) NOT NULL, entry_id INT UNSIGNED, score INT "
                  "UNSIGNED, title INT UNSIGNED, f INT UNSIGNED, INDEX(s), INDEX(title), INDEX(entry_id), "
                  "INDEX(score), INDEX(`f`))%s COMMENT='Search index for field-specific search';",
                  p, O);
  if (o.bGenerateTableFullText) {
    // The index on `i` exists from the start, as the index rebuild drops
    // it before adding it again.
    Output.Printf("CREATE TABLE if not exists `%sf` (i INT UNSIGNED NOT NULL, s MEDIUMTEXT NOT NULL, t INT "
                  "UNSIGNED, KEY `t` (`t`), FULLTEXT KEY `s` (`s`), INDEX(`i`))%s COMMENT='Full text search "
                  "index';",
                  p, O);
    Output.Printf("CREATE TABLE if not exists `%sg` (i INT UNSIGNED NOT NULL, s MEDIUMTEXT NOT NULL, t INT "
                  "UNSIGNED, f INT UNSIGNED, KEY `t` (`t`), FULLTEXT KEY `s` (`s`), INDEX(`f`), INDEX(`i`))%s;",
                  p, O);
  }
  if (o.bGenerateTableReverseIndex)
    Output.Printf("CREATE TABLE if not exists `%sii` (s VARCHAR(255) NOT NULL, entry_id INT UNSIGNED, score INT "
                  "UNSIGNED, INDEX(s))%s COMMENT='Reverse search direction search index usually for bilingual "
                  "data';",
                  p, O);
  if (o.bGenerateTableRefs)
    Output.Printf("CREATE TABLE if not exists `%sr` (entry_id INT UNSIGNED NOT NULL, refentry_id INT UNSIGNED NOT "
                  "NULL, INDEX(`entry_id`), INDEX(`refentry_id`))%s COMMENT='Cross-references source entry ID to "
                  "target entry ID';",
                  p, O);
  if (list)
    Output.Printf("CREATE TABLE if not exists `%sl` (listnum INT UNSIGNED, entry_id INT UNSIGNED, lang INT "
                  "UNSIGNED, s VARCHAR(255) NOT NULL,title INT UNSIGNED, INDEX(`title`), INDEX(`s`), "
                  "INDEX(`listnum`), INDEX(`entry_id`), INDEX(`lang`))%s COMMENT='Entry list';",
                  p, O);
  // The primary key allows one row per entry ID in each of these tables, so an ID's old row must
  // be gone before a plain insert of the same ID can work.
  for (uint32_t c = 0; c < NumLanguageConfigs; ++c)
    Output.Printf("CREATE TABLE if not exists `%se%s` (entry_id INT UNSIGNED NOT NULL, html MEDIUMTEXT NOT NULL, "
                  "headword TEXT NOT NULL, PRIMARY KEY(entry_id))%s;",
                  p, EntryTableLabel(c).c_str(), O);
}

// Clears the title's old rows so that it can be published again. The ranges are worked out once
// and used for each table, and each DELETE is followed by a new file, which keeps single
// statements and files small.
void tcOnlineExporter::DeleteEntryRanges() {
  const SOnlineExportOptions& o = Options;
  const char* p = TablePrefixUTF8.c_str();
  const bool list = o.bIsTermDocument || o.bGenerateTableList;
  // The title's ID range in batches; 64-bit arithmetic, so a range near
  // the top of the unsigned IDs neither wraps nor runs on.
  const uint64_t B = (uint32_t)o.nEntryIDBase;
  const uint64_t E = B + 9999999;
  // The IDs are unsigned 32-bit columns. A base above 4284967296 would take the end of the range
  // past their limit, and no DELETE is written then.
  if (E > 0xFFFFFFFFull) return;
  // The batch size is held between 10000 and 10000000: a setting of 500 becomes 10000 and gives
  // 1000 ranges, while the default of 50000 gives 200.
  const uint64_t S = (uint64_t)std::min(10000000, std::max(10000, o.nBatchSize));
  std::vector<std::pair<unsigned, unsigned>> ranges;  // (K, H)
  // H is the first ID after the batch. Base 0 and batches of 50000 give (0, 50000), (50000,
  // 100000) and so on. BETWEEN includes both ends, hence the H - 1 in those statements; the others
  // compare with "< H" and cover the same IDs.
  for (uint64_t K = B; K <= E; K += S) ranges.push_back({(unsigned)K, (unsigned)std::min(K + S, E)});
  for (const auto& r : ranges) {
    Output.Printf("DELETE FROM `%si` WHERE `entry_id` BETWEEN %u AND %u;", p, r.first, r.second - 1);
    if (o.bGenerateTableFields) {
      Output.StartNextFile();
      Output.Printf("DELETE FROM `%sj` WHERE `entry_id` BETWEEN %u AND %u;", p, r.first, r.second - 1);
    }
    Output.StartNextFile();
  }
  if (o.bGenerateTableFullText)
    for (const auto& r : ranges) {
      Output.Printf("DELETE FROM `%sf` WHERE `i` BETWEEN %u AND %u;", p, r.first, r.second - 1);
      Output.StartNextFile();
      Output.Printf("DELETE FROM `%sg` WHERE `i` BETWEEN %u AND %u;", p, r.first, r.second - 1);
      Output.StartNextFile();
    }
  if (o.bGenerateTableReverseIndex)
    for (const auto& r : ranges) {
      Output.Printf("DELETE FROM `%sii` WHERE (entry_id>=%u) AND (entry_id<%u);", p, r.first, r.second);
      Output.StartNextFile();
    }
  for (const auto& r : ranges) {
    if (o.bGenerateTableRefs) {
      Output.Printf("DELETE FROM `%sr` WHERE (entry_id>=%u) AND (entry_id<%u);", p, r.first, r.second);
      Output.StartNextFile();
    }
    if (list) {
      Output.Printf("DELETE FROM `%sl` WHERE (entry_id>=%u) AND (entry_id<%u);", p, r.first, r.second);
      Output.StartNextFile();
    }
  }
  for (const auto& r : ranges)
    for (uint32_t c = 0; c < NumLanguageConfigs; ++c) {
      Output.Printf("DELETE FROM `%se%s` WHERE (entry_id>=%u) AND (entry_id<%u);", p, EntryTableLabel(c).c_str(),
                    r.first, r.second);
      Output.StartNextFile();
    }
}

// The order matters: drop, create, then delete, since each step works on the tables the one before
// it left. SET NAMES tells the server which encoding the statements are in and lasts only as long
// as the connection, so it has to head each file; an empty charset falls back to utf8.
void tcOnlineExporter::ExportFirst() {
  const SOnlineExportOptions& o = Options;
  // Every file reaches the server on a connection of its own.
  Output.SetFileHeader("SET NAMES '" + (o.sCharset.empty() ? std::string("utf8") : U8(o.sCharset)) + "';");
  if (o.bDropTables) DropTables();
  if (o.bCreateTables) CreateTables();
  if (o.bDeleteEntries) DeleteEntryRanges();
}

// Works in two passes. The first gives an ID to each entry of the document, so that while a
// section is written PublishedID can already answer for entries of later ones. The second writes
// the sections. Returns 1 when done and 0 when a section was cancelled.
int tcOnlineExporter::ExportSections(tcDocument* doc) {
  EntryIDMap.clear();
  NextEntryID = (uint32_t)Options.nEntryIDBase;
  // List rows start at 1 when the base is 0, whereas entry IDs then start at 0.
  NextListRow = Options.nEntryIDBase ? (uint32_t)Options.nEntryIDBase : 1u;
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    tcLanguage* sec = doc->GetSection(s);
    for (int i = 0; i < sec->GetNumEntries(); ++i) {
      tcEntry* e = sec->GetEntry(i);
      if (!e) continue;
      uint32_t id = NextEntryID;
      // The query's number takes the place of the running one, which still moves on. Two entries
      // that yield the same number would share an ID, so the query should give distinct ones.
      // DeleteEntryRanges goes by the base alone and clears only old rows within the base's range.
      if (!Options.sEntryIDQuery.empty()) id = (uint32_t)tStringToInt(tQueryS(e, Options.sEntryIDQuery));
      EntryIDMap[e->GetID()] = id;
      ++NextEntryID;
    }
  }
  tcLog::LogStr("CSS");
  tcOnlineGenerator gen(Options);
  gen.SetCSSClassMode(Options.bUseCSS);
  // Built from the styles of the current style set, which is the one Init switched to, so this
  // must come before RestoreStyleSet.
  const std::string css = gen.StyleSheet(doc, doc->GetCurrentStyles());
  std::wstring cssError;
  // Put in place with the SQL files when the run closes, so that a run
  // cancelled or failed leaves the earlier run's style sheet too.
  if (!Output.AddBesideFiles(L"styles.css", css, cssError)) {
    // A style sheet that can't be added is only a warning; the SQL files are still written.
    Reports().Message(teReportSeverity::Warning,
                      loc::TrFill("ONLINE_STYLE_SHEET_NOT_WRITTEN", {Options.sOutputFolder, cssError}),
                      g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
  }
  bool autoIncrement = false;
  if (tcProperties* props = doc->GetProperties())
    autoIncrement = tStrIsTrueHelper(props->GetValue(L"OnlinePublishing", L"AutoIncrementTitleIDForEachSection", L""));
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    const bool ok = ExportSection(doc, doc->GetSection(s));
    // The first section keeps nTitleID and each later one gets the next number: a title ID of 3
    // and two sections give 3 and 4.
    if (autoIncrement) ++CurrentTitleID;
    if (!ok) {
      kwLog(L"USER CANCEL AT SECTION: %d", s + 1);
      return 0;
    }
  }
  return 1;
}

// Written after the content, so the indexes are rebuilt once over the finished rows. Most
// statements are set apart by a new file, so that a long rebuild has a file, and with it a
// connection, to itself.
void tcOnlineExporter::ExportLast() {
  tcLog::Log(L"tcOnlineExporter::ExportLast");
  const SOnlineExportOptions& o = Options;
  const char* p = TablePrefixUTF8.c_str();
  const bool list = o.bIsTermDocument || o.bGenerateTableList;
  auto next = [this] { Output.StartNextFile(); };
  if (o.bUpdateIndexes) {
    next();
    Output.Printf("ALTER TABLE `%si` DROP INDEX `s`;", p);
    next();
    Output.Printf("ALTER TABLE `%si` ADD INDEX (`s`);", p);
    if (o.bGenerateTableFields) {
      next();
      Output.Printf("ALTER TABLE `%sj` DROP INDEX `s`;", p);
      next();
      Output.Printf("ALTER TABLE `%sj` ADD INDEX (`s`);", p);
      next();
      Output.Printf("ALTER TABLE `%sj` DROP INDEX `f`;", p);
      next();
      Output.Printf("ALTER TABLE `%sj` ADD INDEX (`f`);", p);
    }
    next();
    if (o.bGenerateTableFullText) {
      // The index on column i is dropped here without a check that it exists, which is why
      // CreateTables makes it from the start. Each DROP must stay ahead of its ADD: adding first
      // would make a second index under another name, and the DROP would then remove the old one.
      static const char* const kFullText[] = {
          "ALTER TABLE `%sf` DROP INDEX `s`;", "ALTER TABLE `%sf` ADD FULLTEXT (`s`);",
          "ALTER TABLE `%sg` DROP INDEX `s`;", "ALTER TABLE `%sg` ADD FULLTEXT (`s`);",
          "ALTER TABLE `%sf` DROP INDEX `i`;", "ALTER TABLE `%sf` ADD INDEX (`i`);",
          "ALTER TABLE `%sg` DROP INDEX `i`;", "ALTER TABLE `%sg` ADD INDEX (`i`);",
          "ALTER TABLE `%sg` DROP INDEX `f`;", "ALTER TABLE `%sg` ADD INDEX (`f`);"};
      for (const char* statement : kFullText) {
        next();
        Output.Printf(statement, p);
      }
      next();
    }
    if (o.bGenerateTableRefs) {
      // Dropped before they are added, like the other indexes, so that
      // every publish leaves the same two.
      for (const char* statement : {"ALTER TABLE `%sr` DROP INDEX `entry_id`;", "ALTER TABLE `%sr` ADD INDEX (`entry_id`);",
                                    "ALTER TABLE `%sr` DROP INDEX `refentry_id`;",
                                    "ALTER TABLE `%sr` ADD INDEX (`refentry_id`);"}) {
        Output.Printf(statement, p);
        next();
      }
    }
    if (list) {
      Output.Printf("ALTER TABLE `%sl` DROP INDEX `entry_id`;", p);
      next();
      Output.Printf("ALTER TABLE `%sl` DROP INDEX `listnum`;", p);
      next();
      Output.Printf("ALTER TABLE `%sl` ADD INDEX (`entry_id`);", p);
      next();
      // CreateTables makes this index a plain one; from here on it is unique, so no two rows of
      // the list table may share a listnum. It keeps the name "listnum", so the DROP above finds
      // it on the next publish too.
      Output.Printf("ALTER TABLE `%sl` ADD UNIQUE (`listnum`);", p);
      next();
    }
  }
  if (o.bOptimizeTables) {
    std::vector<std::string> suffixes{"i"};
    if (list) suffixes.push_back("l");
    if (o.bGenerateTableFullText) suffixes.push_back("f");
    if (o.bGenerateTableRefs) suffixes.push_back("r");
    if (o.bGenerateTableReverseIndex) suffixes.push_back("ii");
    if (o.bGenerateTableFields) suffixes.push_back("j");
    for (const std::string& s : suffixes) {
      next();
      Output.WriteRaw("OPTIMIZE TABLE " + GetQuotedTableName(s) + ";\n");
    }
  }
}

// ---------------------------------------------------------------- the export function

namespace {

// Puts the document's style set back when the run switched it.
void RestoreStyleSet(tcOnlineExporter& x) {
  // Resetting the index to -1 makes a second call do nothing. Each way out of tExport_Online after
  // a successful Init has to pass through here, or the user's document stays in the style set of
  // the export.
  if (x.SavedStyleSetIndex >= 0 && x.Document) {
    x.Document->SetCurrentStyleSet(x.SavedStyleSetIndex);
    x.SavedStyleSetIndex = -1;
  }
}

bool OutputFailed(tcOnlineExporter& x) {
  // An empty failed path means that nothing has gone wrong so far. Otherwise the failure is
  // reported here, so callers only need to return.
  if (x.Output.GetFailedPath().empty()) return false;
  x.Reports().Message(teReportSeverity::Error,
                      loc::TrFill("ONLINE_OUTPUT_FILE_NOT_WRITTEN", {x.Output.GetFailedPath(), x.Output.GetFailure()}),
                      g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"));
  return true;
}

// The field ("Element/field") an ID query reads in some entry of the
// document that the user at work may not see, empty where it reads none:
// every such entry would get the ID 0 (the query reads no value there), as
// would the rest of the title's entries that hold no number.
std::wstring FieldHiddenFromQuery(tcDocument* doc, const std::wstring& query) {
  // Without a query or without hidden fields there is nothing to find, which spares the walk
  // through the entries.
  if (query.empty() || tFieldsHiddenFromUser(doc).empty()) return std::wstring();
  const tQueryFieldHidden judge = tQueryHiddenFromUser(doc);
  std::wstring field;
  // Wraps the real judge and notes the first hidden field it is asked about, while passing its
  // answer on unchanged.
  const tQueryFieldHidden noting = [&](const tcNode* node, const tcAttribute* attribute) {
    const bool hidden = judge(node, attribute);
    if (hidden && field.empty() && node->GetElement())
      field = node->GetElement()->GetName() + L"/" + attribute->GetName();
    return hidden;
  };
  for (int s = 0; s < doc->GetNumSections() && field.empty(); ++s) {
    const tcLanguage* section = doc->GetSection(s);
    // The query is run only for the fields it touches; its result is dropped. Both loops stop at
    // the first field found.
    for (int i = 0; section && i < section->GetNumEntries() && field.empty(); ++i)
      if (const tcEntry* e = section->GetEntry(i)) tQuery(e, query, noting);
  }
  return field;
}

// Why the run may not go: an ID query that reads a field the user at work
// may not see (empty: none). Told before anything is asked or written.
std::wstring IDQueryRefusal(tcDocument* doc, const SOnlineExportOptions* o) {
  // No settings means no ID queries, as the defaults leave both empty.
  if (!o) return std::wstring();
  const struct {
    const std::wstring& query;
    const char* which;
  } queries[] = {{o->sEntryIDQuery, "ONLINE_ENTRY_ID_QUERY"}, {o->sTitleIDQuery, "ONLINE_TITLE_ID_QUERY"}};
  for (const auto& q : queries) {
    const std::wstring field = FieldHiddenFromQuery(doc, q.query);
    if (!field.empty()) return loc::TrFill("ONLINE_ID_QUERY_FIELD_HIDDEN", {loc::Tr(q.which), q.query, field});
  }
  return std::wstring();
}

}  // namespace

// Returns 1 when the run is complete, 0 when the user declined or cancelled, and -1 on a failure
// or refusal. The context must be null or point to an SOnlineExportOptions, since it is cast
// without a check.
int tExport_Online(tcDocument* doc, const SExportOptions& options, void* context, tiReporter& reporter) {
  if (!doc) return -1;
  tcOnlineExporter x;
  x.Reporter = &reporter;
  if (const std::wstring refusal = IDQueryRefusal(doc, static_cast<const SOnlineExportOptions*>(context));
      !refusal.empty()) {
    kwLog(L"Online publishing refused: %ls", refusal.c_str());
    x.Reports().Message(teReportSeverity::Error, refusal, g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"));
    return -1;
  }
  // The first file is made only once the user has agreed: declining
  // leaves the folder as it was.
  if (!x.Init(doc, static_cast<const SOnlineExportOptions*>(context), options, false))
    return x.ReplaceRefused && !NoUser() ? 0 : -1;
  // Read from the exporter and not from the context, because Init has changed its copy: the folder
  // is filled in and the prefix cleaned. Being a reference, it also sees the password set further
  // down.
  const SOnlineExportOptions& o = x.Options;
  if (!o.sPublishURL.empty() && !NoUser()) {
    const std::wstring title = g_LocEngine.FindTranslation("MESSAGETITLE_WARNING");
    tiReporter& reporter = x.Reports();
    bool yes = reporter.Ask(x.ConfirmationText(), title, false);
    // Dropping or creating tables needs a second yes, and a no to either question ends the run
    // with the style set restored.
    if (yes && (o.bDropTables || o.bCreateTables))
      yes =
          reporter.Ask(WarningBlock() + kCRLF + g_LocEngine.FindTranslation("GENERIC_CONFIRM_DANGEROUS"), title, false);
    if (!yes) {
      RestoreStyleSet(x);
      return 0;
    }
  }
  if (!o.sPublishURL.empty() && !NoUser() && o.sPassword.empty()) {
    // Asked only once the user has agreed to publish, naming the address.
    std::wstring password;
    // When the user gives no password the run goes on with an empty one.
    if (x.Reports().AskPassword(loc::TrFill("ONLINE_ENTER_PUBLISH_PASSWORD", {tMaskCredentials(o.sPublishURL)}),
                                loc::Tr("ONLINE_PUBLISH_TO_WEB"), password))
      x.Options.sPassword = password;
    // Overwrites the local copy before its memory is released; the one in Options is still needed
    // for the upload.
    std::fill(password.begin(), password.end(), L'D');
  }
  // Init was called with openOutput false, so the folder is first touched here, after the last
  // question.
  x.Output.Open(o.sOutputFolder);
  if (OutputFailed(x)) {
    RestoreStyleSet(x);
    return -1;
  }
  x.LogSettings();
  x.ExportFirst();
  int result = x.ExportSections(doc);
  if (result > 0) {
    x.ExportLast();
    // Close comes before the check and the removal: it puts the files in place and can itself
    // fail, and the earlier run's files may go only once the new ones are there.
    x.Output.Close();
    if (x.Output.GetFailedPath().empty()) x.RemoveEarlierRunFiles();
  } else {
    // Cancelled part way: none of the run's files goes in place, so the
    // folder holds the earlier run's whole, never the first part of this
    // one's statements.
    x.Output.Discard();
  }
  RestoreStyleSet(x);
  // Asked again because writing and closing may have failed since the check after Open. Nothing is
  // sent in that case.
  if (OutputFailed(x)) return -1;
  // A run that sends its files ends in the upload's own report; one that
  // only writes them says where they are, and one whose sending failed
  // says, in one message, what failed, that nothing was sent and where
  // the files are.
  if (result <= 0) return result;
  std::wstring failure;
  // Three outcomes: above 0, the files were sent and the upload has reported; 0 with a reason in
  // failure, sending failed; 0 without a reason, the files were only written.
  if (x.UploadSQLFiles(failure) > 0) return result;
  const size_t files = x.Output.GetFilePaths().size();
  const std::wstring count = files == 1 ? loc::Tr("ONLINE_ONE_SQL_FILE") : loc::TrFill("ONLINE_SQL_FILES", {std::to_wstring(files)});
  if (!failure.empty()) {
    std::wstring folder = o.sOutputFolder;
    // Drops the closing slash for the message, but leaves a folder that is just "/" alone.
    if (folder.size() > 1 && folder.back() == L'/') folder.pop_back();
    x.Reports().Message(teReportSeverity::Error,
                        loc::TrFill("ONLINE_PUBLISHING_STOPPED", {failure, count, folder}),
                        g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"));
    return -1;
  }
  x.Reports().Message(teReportSeverity::Info, loc::TrFill("ONLINE_PUBLISHING_COMPLETED", {count, o.sOutputFolder}),
                      g_LocEngine.FindTranslation("MESSAGETITLE_INFO"));
  return result;
}

void Init_OnlineExporter() {
  // Done_OnlineExporter unregisters by the same GUID, so the two must stay in step. The registry
  // has to exist before this is called.
  g_pIORegistry->RegisterExporter(tGUIDFromString(kGuidOnline), IOFLAG_EXPORT | IOFLAG_FORMATTED, L"online",
                                  L"Plov Online Publishing [Advanced]", tExport_Online);
}

void Done_OnlineExporter() { g_pIORegistry->Unregister(tGUIDFromString(kGuidOnline)); }

// Call it only after Output.Close, when the listed files are in place. The upload is given a copy
// of the options, so Options stay as they are.
unsigned tcOnlineExporter::UploadSQLFiles(std::wstring& failure) {
  SOnlineExportOptions o = Options;
  return tUploadSQLFiles(Output.GetFilePaths(), o, 30, 600, &Reports(), &failure);
}
