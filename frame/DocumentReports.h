#pragma once
// What the main window tells the user about a load or a save: the load-error
// message, the load-error report file, the save-error message, and the
// warning about fonts a loaded document needs but the system lacks.
#include <string>
#include <vector>

#include <wx/datetime.h>

class tcIO;
class tiReportMessages;

// Errors shown in a message; the rest are counted in the "more" line.
constexpr int kMaxErrorsShown = 8;

// The load message for the IO's result (>0 read, 0 cancelled, <0 failed):
// "DOC_LOAD_FAILED" (not read, with errors),
// "DOC_LOAD_FAILED_NO_REASONS_GIVEN" (not read, without) or
// "DOC_LOAD_INCOMPLETE" (loaded, but reading stopped before the end of the
// source), "DOC_LOAD_PARTS_NOT_READ" (incomplete, but read to its end:
// readToEnd; parts of it were left out) or "DOC_LOAD_WARNINGS", then "%d.\t%s\n" for the first eight
// errors, the "DOC_LOAD_ERRORS_MORE" line with the total when there are
// more, the note (when given) between line breaks, and "DOC_LOAD_ERROR_REPORT" (where the full list is), or when the
// report could not be written "DOC_LOAD_ERROR_REPORT_NOT_SAVED".
// A merge (kind Merge) has the merge's headlines in their place:
// "DOC_MERGE_FAILED", "DOC_MERGE_FAILED_NO_REASONS_GIVEN" and
// "DOC_MERGE_WARNINGS"; it is never incomplete (a merge that stopped
// part-way failed).
enum class teLoadKind { Opening, Merge };
std::wstring tLoadErrorMessage(int result, const std::vector<std::wstring>& errors, bool incomplete = false,
                               bool reportWritten = true, bool readToEnd = false,
                               const std::wstring& note = std::wstring(), teLoadKind kind = teLoadKind::Opening);
// A failed, cancelled or incomplete load is an error (a cancelled opening
// shows no document, so what it reports is why not); anything else the load
// reports is a warning.
inline bool tLoadMessageIsError(int result, bool incomplete) { return result <= 0 || incomplete; }

// The save message: for a failed save (result < 0) "DOC_SAVE_FAILED_FOR",
// or "DOC_SAVING_ERROR" + " <result>" where no error says why, for one that went through with problems to tell (a part
// left out, entries refused, a file's other names left with the old file)
// "DOC_SAVED_WITH_EXCEPTIONS"; then, with errors, "\n\n" and the numbered
// first eight plus the "more" line. Each listed error is also logged (for
// the log's reader).
std::wstring tSaveErrorMessage(int result, const std::vector<std::wstring>& errors);

// What the main window tells the user when an IO call is over, the one place
// every load, merge and save of the window reports through (to: the
// messages of the call's reporter). At the end of a load or merge: nothing
// when it read the data source and raised no load problem, else the load
// message as an error (tLoadMessageIsError) or as a warning with the
// warning icon, the report file of the problems (SaveLoadErrorReport
// under `shown`, the data source as the log may show it) and the IO's load
// problems cleared. The note, when given, follows the problems: a merge's
// tMergeLeftText, what the open document kept of the file. A merge (kind
// Merge) is told under the merge's headlines, never an opening's, which
// speak of a document loaded from the file: one with warnings alone
// "DOC_MERGE_WARNINGS", one that failed or stopped part-way
// "DOC_MERGE_FAILED", an error.
void tTellLoadOutcome(tiReportMessages& to, int result, tcIO& io, const std::wstring& shown,
                      const std::wstring& note = std::wstring(), teLoadKind kind = teLoadKind::Opening);
// At the end of a save: nothing when it saved without problems, else the
// save message (closing, when given, after a blank line), an error when the
// save failed and a warning when it went through with problems, and
// the IO's save problems cleared; a running stress test stops (logged
// "MONKEY SAVE ERROR").
// A save the user cancelled (the IO's IsSaveCancelled) is told
// as a notice of its problems, without the failure's headline or closing.
void tTellSaveOutcome(tiReportMessages& to, int result, tcIO* io, const std::wstring& closing = std::wstring());
bool tIsCancelledSave(int result, const tcIO* io);
// A cancelled save's problems, one a line.
std::wstring tCancelledSaveMessage(const tcIO& io);

// The folder load-error reports go to: "ErrorReports" under the default
// documents folder, made when missing; "ErrorReports" under the application
// folder when that fails.
std::wstring tErrorReportsFolder();

// Writes the report file for the IO's load errors (all of them) into
// folder (the reports folder when empty), a new file: a report of the same
// data source and minute there already stays, the new one is named
// "... (2).txt" and so on (tClaimNewFile), written whole. Returns the
// file's path, "" when nothing was written (no IO, no folder, a file that
// could not be made or written: none is then left).
std::wstring SaveLoadErrorReport(const std::wstring& datasource, const tcIO* io, const std::wstring& folder = L"",
                                 const wxDateTime& when = wxDateTime::Now());

class tcDocument;
// The missing-fonts warning: the fonts the document's styles name that are
// not installed, then each (style set, style) that uses one. Empty when
// every font is installed.
std::wstring tMissingFontsMessage(const tcDocument* doc);
