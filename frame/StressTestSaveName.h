#pragma once
// The name an untitled document is saved under while stress testing runs.
#include <string>

// folder + "MonkeyAuto_" + ISO date + "_" + ISO time with "-" for ":" + "_"
// + five random digits + ".nomyra".
std::wstring tMonkeyAutoSaveName(const std::wstring& folder, const std::wstring& isoDate,
                                 const std::wstring& isoTime, unsigned randomValue);
// The file the stress tester saves an untitled document in: that name
// claimed in folder as a new empty file, or the first free "... (2).nomyra"
// when it is taken (a run of the same seed saved there in the same second):
// no file is replaced. "" when none could be made.
std::wstring tClaimMonkeyAutoSaveFile(const std::wstring& folder, const std::wstring& isoDate,
                                      const std::wstring& isoTime, unsigned randomValue);
