#pragma once
// Connects the controller's window-level commands to this program's
// windows: the browser window, low-power mode, the Yes/No question and the
// progress window (the last two only where no other window layer has
// installed its own). Called once at start-up, after the controller exists.
#include <wx/event.h>

void tInstallControllerCommandUI();

// The input-event kind the user-activity record and the shortcut filter
// look at (app/IdleWork.h), from a wxWidgets event type.
int tUiEventKindOf(wxEventType type);

// The application event filter's work: records user activity and runs
// script shortcuts on key presses. wxEventFilter's answer: 1 when a script
// shortcut consumed the event, -1 otherwise.
int tFilterAppEvent(wxEvent& event);

// One idle pass of the application: runs at most one buffered server call
// and asks for another idle event only while calls are waiting.
void tAppIdlePass(wxIdleEvent& event);
