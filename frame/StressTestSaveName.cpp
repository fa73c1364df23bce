/*
 * Builds a stress-test save path from date, time and a random number, then claims the file by its
 * bare name.
 */
#include "frame/StressTestSaveName.h"

#include <cwchar>

#include "fendcore/base/Files.h"

std::wstring tMonkeyAutoSaveName(const std::wstring& folder, const std::wstring& isoDate,
                                 const std::wstring& isoTime, unsigned randomValue) {
  std::wstring time = isoTime;
  for (wchar_t& c : time)
    if (c == L':') c = L'-';
  wchar_t digits[8];
  // The remainder keeps five digits at most, so the buffer fits: 1234567 gives "34567", 42 gives
  // "00042".
  swprintf(digits, 8, L"%05u", randomValue % 100000);
  return tPathCombine(folder, L"MonkeyAuto_" + isoDate + L"_" + time + L"_" + digits + L".nomyra");
}

std::wstring tClaimMonkeyAutoSaveFile(const std::wstring& folder, const std::wstring& isoDate,
                                      const std::wstring& isoTime, unsigned randomValue) {
  const std::wstring path = tMonkeyAutoSaveName(folder, isoDate, isoTime, randomValue);
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  return tClaimNewFile(folder, path.substr(path.find_last_of(L'/') + 1));
}
