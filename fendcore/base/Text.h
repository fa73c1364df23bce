#pragma once
// Text conversion between the wide form used throughout the program
// (std::wstring, 32-bit wchar_t, one code point per character) and UTF-8,
// which is used at every file and network boundary.
#include <string>

std::string tToUTF8(const std::wstring& s);
std::string tToUTF8(const wchar_t* s);
std::wstring tFromUTF8(const std::string& s);
std::wstring tFromUTF8(const char* s);
std::wstring kwFromUTF8(const std::string& s);
std::wstring kwFromUTF8(const char* s);
// Appends the decoded text of s to out.
void tFromUTF8Append(std::wstring& out, const char* s, size_t len);
// Appends s[0, n) to out as UTF-8 and gives true where it holds only Unicode
// scalar values (no surrogate, nothing past U+10FFFF): those bytes compare,
// byte by byte, as the code points do. False, out as it was, otherwise.
bool tAppendScalarsAsUTF8(std::string& out, const wchar_t* s, size_t n);
