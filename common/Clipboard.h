#pragma once
// Text to the clipboard: every command that copies text goes through here
// and so through the clipboard service (common/Services.h). GUI thread only.
#include <string>

// False when the clipboard could not be opened.
bool tCopyTextToClipboard(const std::wstring& text);
