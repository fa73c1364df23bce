#pragma once
// Plain text comparison and finding in wide text. Offsets and lengths are
// code points. A null pointer counts as an empty text.
#include <string>

// Code-point order: negative, 0 or positive.
int teStrcmp(const wchar_t* a, const wchar_t* b);
int teStrcmp(const std::wstring& a, const std::wstring& b);

// Case-sensitive find. The pointer form returns the first occurrence inside
// hay, or null; an empty needle is found at the start. The offset form starts
// at `from` and returns std::wstring::npos when there is none.
const wchar_t* teStrstr(const wchar_t* hay, const wchar_t* needle);
size_t teStrstr(const std::wstring& hay, const std::wstring& needle, size_t from = 0);

// Case-insensitive find: both texts are compared under simple Unicode case
// folding, one code point to one, so positions and lengths are those of the
// original text.
const wchar_t* kwStrIStrU(const wchar_t* hay, const wchar_t* needle);
size_t kwStrIStrU(const std::wstring& hay, const std::wstring& needle, size_t from = 0);

// True when part occurs in text (case-sensitive); an empty part always does.
bool tStrContainsW(const std::wstring& text, const std::wstring& part);

// Whole-word test for an occurrence of `find` at `occurrence` inside the text
// that begins at `start`: true when neither the character before the
// occurrence nor the one after it is a word character (letter, digit or
// combining mark). The start and end of the text count as boundaries.
bool CheckWholeWordOnlyU(const wchar_t* start, const wchar_t* find, const wchar_t* occurrence);
bool CheckWholeWordOnlyU(const std::wstring& text, size_t pos, size_t length);

// Simple case folding of one code point and of a whole text (same length).
wchar_t tFoldCase(wchar_t c);
std::wstring tFoldCaseStr(const std::wstring& s);
