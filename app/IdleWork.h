#pragma once
// The application's event filter and idle work, without the windowing
// layer: which input events count as user activity, which keyboard
// shortcuts run a script, and the idle pass that runs the calls the
// linked-mode server's threads queue for the GUI thread.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "network/LinkedModeQueues.h"

class CZVWindowBase;
struct KeyboardShortcut;

// Input events as the event filter tells them apart.
enum teUiEventKind {
  tUiEventOther = 0,
  tUiEventSetFocus,
  tUiEventKillFocus,
  tUiEventKeyDown,
  tUiEventKeyUp,
  tUiEventMotion,
  tUiEventLeftDown,
  tUiEventRightDown,
  tUiEventMiddleDown,
  tUiEventButtonUp,
  tUiEventWheel,
};

// Focus changes, key presses, mouse movement and button presses count;
// releases, the wheel and everything else do not.
bool tIsUserActivityEvent(teUiEventKind kind);
// Records "now" as the last activity in the application context when the
// event counts. True when it did.
bool tNoteUserActivity(teUiEventKind kind);

// The prefix of a shortcut text that holds a script (compared exactly).
extern const wchar_t* const kScriptShortcutPrefix;

// Looks up a key press in the shortcut list: the first entry with the same
// key code and Ctrl, Alt and Shift states whose text is a script. True when
// one matched (the key press is consumed); script is then the text after the
// first ":" and may be empty (nothing to run). Entries that match but hold no
// script are passed over.
bool tMatchScriptShortcut(const std::vector<KeyboardShortcut>& shortcuts, int keyCode, bool ctrl, bool alt,
                          bool shift, std::wstring& script);

// The event filter's part for a key press: when the key matches a script
// shortcut of the options, runs the script (when not empty) on section,
// the selected section window of the main window the key was pressed in
// (null for none): its entry and node are the current ones, cleared again
// afterwards, and its document the script's. True when the key press is
// consumed.
bool tRunScriptShortcut(int keyCode, bool ctrl, bool alt, bool shift, CZVWindowBase* section);

// One idle pass: runs at most one buffered call. True while calls are still
// waiting, so the caller asks for another idle event only then (an idle
// loop with nothing to do sleeps instead of spinning).
bool tIdlePass(tcServerCallBuffer& buffer);
