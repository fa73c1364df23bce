#pragma once
// The application's event filter and idle pass.
#include <wx/event.h>

// The input-event kind the user-activity record and the shortcut filter
// look at (app/IdleWork.h), from a wxWidgets event type.
int tUiEventKindOf(wxEventType type);

class CZVWindowBase;
class wxWindow;

// The selected section window of the main window the window is in (a
// dialog: of the main window that opened it); null for none.
CZVWindowBase* tSelectedSectionWindowAround(wxWindow* window);

// The application event filter's work: records user activity and runs
// script shortcuts on key presses, on the section window of the main
// window the key was pressed in. wxEventFilter's answer: 1 when a script
// shortcut consumed the event, -1 otherwise.
int tFilterAppEvent(wxEvent& event);

// One idle pass of the application: runs at most one buffered server call
// and asks for another idle event only while calls are waiting.
void tAppIdlePass(wxIdleEvent& event);
