#pragma once
// Date stamps as the program stores them (seconds since 1970) and as people
// read them.
#include <cstdint>
#include <string>

// A stamp value as a local date and time "YYYY-MM-DD HH:MM"; any other
// text as it is.
std::wstring tFormatStampTime(const std::wstring& stored);

// A time (seconds since 1970) in UTC as peers exchange it,
// "YYYY-MM-DDTHH:MM:SSZ"; "" for 0 or less.
std::wstring tUTCTimeText(int64_t seconds);
// That text read back; 0 for anything else.
int64_t tUTCTimeFromText(const std::wstring& text);
