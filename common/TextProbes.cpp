/*
 * Encoding detection lets a byte-order mark decide and otherwise scores one block of raw bytes
 * with tGetUTF8Likelihood. Script detection decodes the start of the file, tallies characters by
 * row of the Unicode block table and takes the language code of the fullest row. The dialog width
 * is derived from the clamped dialog height, so a raised minimum height widens the dialog too. No
 * state is kept between calls.
 */
#include "common/TextProbes.h"

#include <wx/stopwatch.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/TextUtils.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/unicode/UnicodeDB.h"

std::wstring tAutoDetectEncoding(const std::wstring& path) {
  int encoding = 0;
  FILE* f = tOpenTextFile(path, encoding, kwDEFAULT_ENCODING);
  if (!f) return std::wstring();
  std::wstring name;
  // The reader stands past the byte-order mark, so a position above 0 means
  // the file had one.
  if (ftell(f) > 0) {
    if (encoding == kwENCODING_UTF16LE)
      name = L"unicode";
    else if (encoding == kwENCODING_UTF16BE)
      name = L"unicodeFFFE";
    else if (encoding == kwENCODING_UTF8)
      name = L"utf-8";
  } else {
    std::vector<unsigned char> buf(32768);
    size_t n = fread(buf.data(), 1, buf.size(), f);
    if (n > 0) {
      bool high = false;
      // ASCII has to be ruled out first: tGetUTF8Likelihood gives it 0.95, which would pass the
      // 0.9 test below and be named "utf-8".
      for (size_t i = 0; i < n && !high; ++i) high = buf[i] >= 0x80;
      if (!high)
        name = L"us-ascii";
      else if (tGetUTF8Likelihood(buf.data(), n) > 0.9f)
        name = L"utf-8";
    }
  }
  tCloseTextFile(f);
  return name;
}

std::wstring tAutoDetectScript(const std::wstring& path, const std::wstring& encodingName) {
  const std::vector<tsUnicodeBlock>& table = tcUnicodeDatabase::GetBlockTable();
  int encoding = tGetEncodingByName(encodingName, kwDEFAULT_ENCODING);
  FILE* f = tOpenTextFile(path, encoding, encoding);
  if (!f) return std::wstring();
  std::wstring text;
  tReadChars(f, encoding, text, 4096);
  tCloseTextFile(f);

  // counts[0] is for characters in no row, counts[i + 1] for row i.
  std::vector<size_t> counts(table.size() + 1, 0);
  size_t persian = 0;
  for (wchar_t c : text) {
    if (c == L' ') continue;
    uint32_t cp = static_cast<uint32_t>(c);
    size_t row = 0;
    // The first row containing the character takes it, so table order matters if ranges overlap.
    for (size_t i = 0; i < table.size(); ++i) {
      if (cp >= table[i].first && cp <= table[i].last) {
        row = i + 1;
        break;
      }
    }
    ++counts[row];
    if (cp == 0x067E || cp == 0x0686 || cp == 0x0698 || cp == 0x06AF) ++persian;
  }
  size_t best = 0;  // ties keep the earlier row, "no row" first
  for (size_t i = 1; i < counts.size(); ++i)
    if (counts[i] > counts[best]) best = i;
  // Returning here also keeps best - 1 from wrapping below zero.
  if (best == 0) return std::wstring();
  std::wstring code = table[best - 1].languageCode ? table[best - 1].languageCode : L"";
  if (code == L"ar" && persian > 10) code = L"fa";
  return code;
}

unsigned tCalcDialogHeightFor(unsigned screenHeight, double fraction, unsigned minimum) {
  double h = std::floor(static_cast<double>(screenHeight) * fraction);
  if (!(h > 0)) h = 0;  // a negative or not-a-number fraction
  // Converting a double beyond the range of unsigned is undefined, hence the cap.
  unsigned height = h > 4e9 ? 4000000000u : static_cast<unsigned>(h);
  return height > minimum ? height : minimum;
}

unsigned tCalcDialogWidthFor(unsigned screenWidth, unsigned screenHeight, double fraction, unsigned minimumHeight,
                             double aspect) {
  // For an 800 by 1080 screen, fraction 0.5, minimum 300 and aspect 1.5, the height is 540 and the
  // width 810, which the cap cuts to 760.
  double w = std::floor(static_cast<double>(tCalcDialogHeightFor(screenHeight, fraction, minimumHeight)) * aspect);
  double maxW = std::floor(static_cast<double>(screenWidth) * 0.95);
  if (!(w > 0)) w = 0;
  if (w > maxW) w = maxW;
  return static_cast<unsigned>(w);
}

long GetTimeMS(wxStopWatch& sw) { return sw.Time(); }
long long GetTimeMicro(wxStopWatch& sw) { return static_cast<long long>(sw.TimeInMicro().GetValue()); }
// Start sets the watch back to zero, so it does not resume a paused measurement.
void StartTimer(wxStopWatch& sw) { sw.Start(0); }
void PauseTimer(wxStopWatch& sw) { sw.Pause(); }

bool TextStartsWith(const wchar_t* text, const wchar_t* prefix) {
  if (!text) return false;
  if (!prefix) return true;
  size_t n = wcslen(prefix);
  // The comparison stops at the end of a text shorter than the prefix and reports a mismatch.
  return wcsncmp(text, prefix, n) == 0;
}
