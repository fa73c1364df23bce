#pragma once
// Date stamps as the program stores them (seconds since 1970) and as people
// read them.
#include <string>

// A stamp value as a local date and time "YYYY-MM-DD HH:MM"; any other
// text as it is.
std::wstring tFormatStampTime(const std::wstring& stored);
