#pragma once
// The application's event filter and idle pass.
#include <wx/event.h>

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
