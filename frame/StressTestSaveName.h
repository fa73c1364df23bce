#pragma once
// The name an untitled document is saved under while stress testing runs.
#include <string>

// folder + "MonkeyAuto_" + ISO date + "_" + ISO time with "-" for ":" + "_"
// + five random digits + ".nomyra".
std::wstring tMonkeyAutoSaveName(const std::wstring& folder, const std::wstring& isoDate,
                                 const std::wstring& isoTime, unsigned randomValue);
