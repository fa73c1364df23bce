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
