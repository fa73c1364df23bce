#pragma once
// The main window's commands in the command registry (common/
// CommandRegistry.h) and dropped files.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/CommandRegistry.h"

class CFrameWindow;
class CSection;
class tcInterface;
class wxMenuBar;
class wxCommandEvent;
class wxWindow;

// The main windows' commands are declared once, with the first main window
// of the process, by their one owner, and run for the main window their
// context names (tCommandFrame); each main window is a host of its own.
// The owner they are declared by, and whether they are declared.
const void* tMainWindowCommandsOwner();
bool tMainWindowCommandsDeclared();
// Takes the main window away as a host of the commands; with the last one
// (last) the main windows' commands go too.
void tUnregisterFrameCommands(CFrameWindow* frame, bool last);
// The main window a command runs for: the host its context or state names
// (null: none, or one gone since); without either, the registry's host now
// (a check mark asked while a main window's menus show their states).
CFrameWindow* tCommandFrame(const tsCommandContext& context);
CFrameWindow* tCommandFrame(const tsCommandState& state);
CFrameWindow* tCommandFrame();
// Runs Entry > New entry ("entry.new") with the headword on the section
// window (null: the selected one of the main window host, null: of the
// commands' host), by its needs, rights and rule: as the user's choice
// (asUser: a button of the word window, the stress tester) or as the
// program's on a request (a text command, the linked program). A refusal
// is told to the user with why; the run's answer says whether it ran.
teCommandRun tRunNewEntry(CFrameWindow* host, CSection* window, const std::wstring& headword, bool asUser);
// The usage-log line of a main-window command the user chose; the names
// after the class are the ones the collected usage logs have always carried.
// A name with its own prefix ("cmd,WordCountTagged") is the line itself.
std::string tFrameUsage(const char* name);
// The first id of the named command (wxID_NONE, with a soft assertion, when
// none is registered).
int tCommandId(const char* name);
// The place of id in the named block command (0 for its first id), or -1
// when the id is not the block's.
int tBlockIndex(const char* name, int id);
// The state the main window's commands are checked against: the open
// document, the selected section window and its entry, the user's rights
// and privileges, the counts of sections, style sets and document windows.
// The commands' context the main window names (the registry's context
// source): the open document, the IO that keeps it (tDocumentIO), the
// windows' reporter, the program's switches and the user's settings.
tsCommandContext tFrameCommandContext(CFrameWindow& frame);
// The state of the window with the context's document (whether its IO can
// restore an entry, or brings news from the network), and of the document
// open now; the section window's part is that of the window the command
// acts on (the registry's chosen target, else the selected one).
tsCommandState tFrameCommandState(CFrameWindow& frame, const tsCommandContext& context);
tsCommandState tFrameCommandState(CFrameWindow& frame);
