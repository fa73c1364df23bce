#pragma once
// What the exporters share: the preference store they read and write, the
// file and folder choices they ask for, the export data options that decide
// which entries go out, and the section the user works in. A cancelled
// choice (also every choice without user interaction) makes an export that
// needs one do nothing.
#include <functional>
#include <string>
#include <vector>

class tcProperties;
class tcDocument;
class tcEntry;
struct SExportOptions;
class tiReporter;

// What an export returns to its caller, in the registered export
// functions' convention (that of tRequestLoadAll too): Done (1) when it
// wrote what it was asked to, or had nothing to write and said so;
// Cancelled (0) when the user cancelled a choice or its progress, which is
// said no further; Failed (-1) when it could not write what it was asked
// to, the reason told through its reporter.
enum class teExportResult : int { Failed = -1, Cancelled = 0, Done = 1 };
inline int tExportResultCode(teExportResult result) { return static_cast<int>(result); }
// A load-all result (1 loaded, 0 cancelled, -1 failed) as an export's.
inline teExportResult tExportResultOfLoad(int loaded) {
  return loaded > 0 ? teExportResult::Done : loaded == 0 ? teExportResult::Cancelled : teExportResult::Failed;
}

// The choices the exporters ask for, through the services
// (common/Services.h). The save-file choice: title, default file name,
// wildcard in the wx form; asks before overwriting. A file an export must
// not replace (tFileTargetRefusal, common/FileTargets.h) is refused with an
// error message, through reporter (none: the one doc's IO calls tell, the
// window's that holds it). Done with the chosen path; Cancelled when the
// user chose none; Failed when the one chosen was refused (told).
teExportResult tExportChooseSaveFile(const tcDocument* doc, const std::wstring& title, const std::wstring& defaultName,
                           const std::wstring& wildcard, std::wstring& path, tiReporter* reporter = nullptr);
// The file name an export of the whole document proposes: the document's
// name (its dictionary's, else the name of its own file where that is a
// file there, else its title) made a valid file name, with extension ("html");
// "" for a document without any.
std::wstring tExportDocumentFileName(const tcDocument* doc, const std::wstring& extension);
// True when an export of doc may write path (tFileTargetRefusal, with doc's
// own data source); else the refusal is told in an error message through
// reporter (none: the one doc's IO calls tell, the window's that holds it)
// and path cleared.
bool tExportTargetAllowed(const tcDocument* doc, std::wstring& path, tiReporter* reporter = nullptr);
// A folder; true with the chosen folder.
bool tExportChooseFolder(const std::wstring& title, std::wstring& folder);
// One of the choices, asked through to; its index, or -1 for Cancel.
int tExportSingleChoice(const std::wstring& message, const std::wstring& caption,
                        const std::vector<std::wstring>& choices, tiReporter& to);

// The wildcard "<FILETYPE_key> (*.ext)|*.ext|..." for the given pairs of
// localisation key and extension, with "All files (*.*)" last.
std::wstring tExportWildcard(const std::vector<std::pair<const char*, const wchar_t*>>& types);

// Whether the data options let the entry go out: an incomplete entry only
// with bIncludeIncomplete; with bUseFilter, only entries the section's
// current filter passes (entries are loaded first when the filter reads
// their content).
bool tExportEntryPassesDataOptions(tcDocument* doc, int section, const tcEntry* entry, const SExportOptions& options);

// The index of the section an export of one section writes: the one the
// options name (the window's the export runs from) when the document has
// it, else 0.
int tExportSection(const tcDocument* doc, const SExportOptions& options);
// The section a save chooser names its file after: the one handed in (the
// asking window's) when the document has it, else 0.
int tExportChooserSection(const tcDocument* doc, int section);

// The question whether files an export writes, which are there already,
// may be replaced: oneKey's text (where, the file) for one, else manyKey's
// (how many, where, the first few of them, tFewFileNames), so that the
// user sees what he agrees to replace.
std::wstring tFilesThereQuestion(const char* oneKey, const char* manyKey, const std::wstring& where,
                                 const std::vector<std::wstring>& there);

// The information message box of the exporters ("MESSAGETITLE_INFO").
// The message goes to the reporter given, or to the windows' one.
void tExportMessage(const std::wstring& text, tiReporter* reporter = nullptr);
