#pragma once
// Display names of keyboard shortcuts: "Ctrl+", "Alt+", "Shift+" and the
// key's name, such as Ctrl+Shift+O or F9.
#include <string>

// The name of a key code: digits and letters as themselves, -1 as "-",
// wxWidgets' special keys by their WXK_ name without the prefix ("F9",
// "NUMPAD_ENTER"), anything else as "<code>".
std::wstring tKeyName(int keyCode);
std::wstring tShortcutDisplayName(int keyCode, bool ctrl, bool alt, bool shift);
