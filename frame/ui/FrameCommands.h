#pragma once
// The main window's commands in the command registry (common/
// CommandRegistry.h) and dropped files.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/CommandRegistry.h"

class CFrameWindow;
class tcInterface;
class wxMenuBar;
class wxCommandEvent;
class wxWindow;

// Registers a command of the main window: the window owns it and removes
// it when it goes (tUnregisterFrameCommands). The command's first id.
int tRegisterFrameCommand(CFrameWindow* frame, tsCommand command);
void tUnregisterFrameCommands(CFrameWindow* frame);
// The usage-log line of a main-window command the user chose; the names
// after the class are the ones the collected usage logs have always carried.
// A name with its own prefix ("cmd,WordCountTagged") is the line itself.
std::string tFrameUsage(const char* name);
// The first id of the named command (wxID_NONE, with a soft assertion, when
// none is registered).
int tCommandId(const char* name);
// Gives every item of the bar that belongs to a command with a need, a
// privilege or an enabled check the registry's answer. Items of ownRule
// (ids the window computes a finer state for) are only greyed.
void tApplyCommandStates(wxMenuBar* bar, const std::set<int>& ownRule);
