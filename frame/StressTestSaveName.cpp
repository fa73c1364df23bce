/*
 * Composes an auto-save path from its parts, with no colons left in the time.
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
  // The modulo caps the number at five digits, so it fits the buffer: 1234567 gives "34567".
  swprintf(digits, 8, L"%05u", randomValue % 100000);
  return tPathCombine(folder, L"MonkeyAuto_" + isoDate + L"_" + time + L"_" + digits + L".nomyra");
}
