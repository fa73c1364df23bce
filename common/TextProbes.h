#pragma once
// Guessing a text file's encoding and script, dialog sizes from the screen,
// thin stop-watch wrappers and a prefix test. The hexadecimal text form of
// bytes is in fendcore/base/Hex.h.
#include <string>

class wxStopWatch;

// "unicode" (UTF-16 with a little-endian byte-order mark), "unicodeFFFE"
// (big-endian mark), "utf-8" (UTF-8 mark, or unmarked bytes that score as
// UTF-8), "us-ascii" (unmarked, all bytes below 0x80), or "" when unknown,
// empty or unreadable. Reads at most the first 32768 bytes.
std::wstring tAutoDetectEncoding(const std::wstring& path);

// The language code of the dominant script among the first 4096 characters
// (spaces not counted), from the script-block table; "" when characters in
// no row of the table win, or the file can't be read. Arabic with more than
// ten of the letters peh, tcheh, jeh and gaf counts as Persian ("fa").
std::wstring tAutoDetectScript(const std::wstring& path, const std::wstring& encodingName);

// Dialog sizes for a given screen. The height is the larger of minimum and
// screenHeight * fraction (truncated); the width is that height times aspect
// (truncated), at most 95 % of the screen width (truncated).
unsigned tCalcDialogHeightFor(unsigned screenHeight, double fraction, unsigned minimum);
unsigned tCalcDialogWidthFor(unsigned screenWidth, unsigned screenHeight, double fraction, unsigned minimumHeight,
                             double aspect);

// Stop-watch wrappers.
long GetTimeMS(wxStopWatch& sw);
long long GetTimeMicro(wxStopWatch& sw);
void StartTimer(wxStopWatch& sw);
void PauseTimer(wxStopWatch& sw);

// False for no text; true for no prefix (even with an empty text); else
// whether text begins with prefix, letter case significant.
bool TextStartsWith(const wchar_t* text, const wchar_t* prefix);
