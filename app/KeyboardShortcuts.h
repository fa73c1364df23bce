#pragma once
// One keyboard shortcut: a key combination bound to a text. Special texts:
// "$TAG$:" + element name inserts tags, "$LUA$:" + script runs a script.
#include <cstdint>
#include <string>

struct KeyboardShortcut {
  int32_t nKeyCode = -1;  // wx key code as a key-down reports it; -1 = no key yet
  std::wstring sText;
  bool bCtrl = false;
  bool bAlt = false;
  bool bShift = false;
};

// Modifier flags as one integer (settings and file form).
enum { KEYFLAG_CTRL = 1, KEYFLAG_ALT = 2, KEYFLAG_SHIFT = 4 };

// The magic number at the start of a ".zvkeys" file, and its version.
constexpr uint32_t kKeyboardFileMagic = 0xFAFBFCFD;
constexpr int32_t kKeyboardFileVersion = 1;
// The most entries read from a file or from the settings.
constexpr uint32_t kMaxKeyboardShortcuts = 256;
