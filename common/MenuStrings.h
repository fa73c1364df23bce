#pragma once
// Platform-variant texts ("<this platform>/mac/<other platform>") and menu
// label helpers.
#include <string>

// The menu label for this platform; the label keeps this platform's
// accelerator.
std::wstring ProcessMenuString(const std::wstring& text);
// Button and message texts: everything before the last "/mac/".
std::wstring ProcessButtonString(const std::wstring& text);
std::wstring ProcessMessageBoxString(const std::wstring& text);
std::wstring ProcessMultiPlatformStringGeneric(const std::wstring& text);
// Every "&&" becomes "&".
std::wstring UnEscapeMenuString(const std::wstring& text);
// A long text as a menu's row shows it (a menu does not wrap, and a row
// past the screen's edge is cut): a text of more than maxChars characters
// that ends in a bracketed note ("... on all matching nodes [ODBC-ready;
// script must RequestCheckout; ...]") without that note, else the text
// whole. The row's help then holds the whole text, shown in the status bar
// while the row is highlighted.
constexpr size_t kMenuRowMaxChars = 120;
std::wstring tMenuRowText(const std::wstring& text, size_t maxChars = kMenuRowMaxChars);
