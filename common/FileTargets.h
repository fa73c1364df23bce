#pragma once
// Whether a save or an export may write the file the user named. It never
// replaces a document file open in this program (another window, the
// multi-document search's documents) or in another program (a live
// document lock, fendcore/io/DocumentLock.h; a lock whose program is gone
// is no reason). An export (a copy too) never replaces the exported
// document's own file either, also reached through a link; Save As onto the
// document's own file is a Save and passes, unless another program has the
// file open. Every save, copy and export route that writes a named file
// asks here before it writes: the main window's Save, Save As and Save a
// copy, the exporters' file choices, a script's Save As. So does every
// writer of a file of no document the user or a script names (statistics,
// reports, list, entity, sort-method, style and shortcut files, the entry
// actions' files, the localisation editor's catalogues, a script's files),
// through tChosenFileRefusal or tWriteChosenFile.
#include <string>
#include <vector>

class tcDocument;
struct tGUID;
class tiReporter;
class tiReportMessages;

// Write: a file of no document (a report, a list, a settings file) the
// user named, which replaces no document file open anywhere, its own
// document's neither. ScriptWrite: the same written by a script, which
// nobody watches choose a name. RunWrite: one of the many files a run
// writes under names of its own (a folder export, the bulk export), which
// leaves that file out and writes the rest. RunSetWrite: one of a run's
// files that are of use only together (an online publishing run's SQL
// command files), whose run then puts none of them in place. Each tells its
// refusal in its own words.
enum class teFileTargetUse { Export, SaveAs, Write, ScriptWrite, RunWrite, RunSetWrite };

// Why the use must not write path, "" when it may. ownDatasource: the data
// source of the document saved or exported ("" for none, or one that is no
// file).
std::wstring tFileTargetRefusal(teFileTargetUse use, const std::wstring& ownDatasource, const std::wstring& path);
// True when the use may write path; else the refusal goes to the reporter
// as an error message.
bool tFileTargetAllowed(teFileTargetUse use, const std::wstring& ownDatasource, const std::wstring& path,
                        tiReporter& reporter);
// Why a file of no document that the user or a script named must not be
// written at path, "" when it may (tFileTargetRefusal of use: a Write, a
// ScriptWrite, a RunWrite or a RunSetWrite).
std::wstring tChosenFileRefusal(const std::wstring& path, teFileTargetUse use = teFileTargetUse::Write);
// Writes such a file through tWriteFileTelling (fendcore/io/Reporter.h):
// refused, with the reason in error and nothing written, where
// tChosenFileRefusal says so.
bool tWriteChosenFile(const std::wstring& path, const std::string& bytes, std::wstring& error,
                      tiReportMessages& messages);
// As tWriteChosenFile, for a file of a name of the program's the user agreed
// to replace (one a run writes beside a file he named or into a folder he
// chose): a symbolic link at path is replaced itself, never written
// through, so nothing is made or changed where it leads.
bool tWriteAgreedFile(const std::wstring& path, const std::string& bytes, std::wstring& error,
                      tiReportMessages& messages);
// Why a write that no one is asked about (a script's, which runs
// unattended) must not go to path: a file is there and the caller did not
// ask to replace it. "" when it may: nothing there, replace asked for, or
// path is ownDatasource (the document's own file, which a Save As writes
// as its Save).
std::wstring tUnaskedReplaceRefusal(const std::wstring& path, bool replace, const std::wstring& ownDatasource = L"");
// The paths among paths that are there already (a file, a link, anything
// but a folder: a folder in the way is the writer's own failure), in order,
// each once.
std::vector<std::wstring> tFilesThere(const std::vector<std::wstring>& paths);
// Whether anything has the name path: a file, a folder, a pipe or a link,
// one that leads nowhere too (the name itself, not what it leads to), so
// that a writer asks about it as about any file there.
bool tNameIsTaken(const std::wstring& path);
// Whether a writer may replace files that are there already of names the
// user did not type (a run's fixed names in a folder he chose, the files
// written beside one he named): true when there are none, or replace was
// asked for, or the user agrees to the reporter's question (No by default,
// and No when nobody can be asked). what names the writer in the question
// and the refusal ("This publishing run"); where, the folder or file it
// writes into or beside. Not agreed: a warning through the reporter says
// that nothing was written and names the files (the first few).
bool tMayReplaceFiles(const std::vector<std::wstring>& there, const std::wstring& what, const std::wstring& where,
                      bool replace, tiReporter& reporter);
// The first few of paths for a message, "a, b, c, ...": each by its name
// in folder where it lies in it, else as it is.
std::wstring tFewFileNames(const std::vector<std::wstring>& paths, const std::wstring& folder);
// What the user is told of a save to path that failed: "The file could not
// be saved." (FILE_COULD_NOT_SAVE), the path (unless why names it) and why
// (the writer's reason, such as a file made at a chosen name before the
// write), so a refusal is never told as a bare failure.
std::wstring tCouldNotSaveText(const std::wstring& path, const std::wstring& why);
// Whether both paths name one file that is there (also through a link).
bool tSameFile(const std::wstring& a, const std::wstring& b);
// The data source of the document's IO ("" without one).
std::wstring tOwnDatasource(const tcDocument* doc);
// The data source of the document's IO when that IO writes the format
// type, "" otherwise: a Save As in another format onto the document's own
// file replaces that file with another kind of file, and is no Save of it
// (tUnaskedReplaceRefusal asks a script for replace then, as for any file).
std::wstring tOwnDatasourceInFormat(const tcDocument* doc, const tGUID* type);
