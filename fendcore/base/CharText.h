#pragma once
// Character classes, case and diacritics of single characters (code points;
// anything outside 0..0x10FFFF is no character), dates as text, CSV fields
// and number lists: the small text helpers scripts call by name.
#include <cstdint>
#include <string>
#include <vector>

class wxDateTime;

bool tIsBracket(uint32_t c);      // opening and closing punctuation, "<" and ">"
bool tIsPunctuation(uint32_t c);  // any punctuation character
bool tIsWhitespace(uint32_t c);   // Unicode white space
bool tIsSurrogateLo(uint32_t c);  // U+DC00..U+DFFF
// The text begins with a high surrogate followed by a low one. Null: false.
bool tIsSurrogatePair(const wchar_t* s);
// Simple case mappings; other values come back unchanged.
uint32_t tToLower(uint32_t c);
uint32_t tToUpper(uint32_t c);
// The base character of a character with diacritics (its canonical
// decomposition's first character, when the rest are combining marks).
uint32_t tStripDiacritic(uint32_t c);
// The text without combining marks, recomposed.
std::wstring tStripDiacritics(const std::wstring& s);
void tStripDiacriticsInPlace(std::wstring& s);

// "YYYY-MM-DD HH:MM:SS" in local time; "" for an invalid date. The reader
// also takes the date alone and the ISO form with "T"; anything else gives
// an invalid date.
std::wstring tDateTimeToStr(const wxDateTime& t);
wxDateTime tStrToDateTime(const std::wstring& s);

// The value of a CSV field: a quoted field loses its quotes and "" becomes
// "; an unquoted one comes back as it is.
std::wstring tUnEscapeCSVString(const std::wstring& s);

// Runs of consecutive numbers of a sorted list: {1,2,3,7,9,10} gives
// {{1,2,3},{7},{9,10}}. out is replaced.
void tCondenseNumberList(const std::vector<uint32_t>& numbers, std::vector<std::vector<uint32_t>>& out);

// The shortest text that reads back as the same value ("0.1" for 0.1f).
std::wstring tFloatToString(float v);
std::wstring tDoubleToString(double v);

// UTF-8 text escaped as tEscapeHTMLChars escapes wide text.
std::string tEscapeHTMLChars8(const std::string& s);
// A file: URL for a local path (UTF-8, percent-encoded except "/").
std::string tGetURLFromFilename(const std::wstring& path);
