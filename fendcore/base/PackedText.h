#pragma once
// The packed form in which the document model keeps node texts and attribute
// values: each character (a 32-bit wchar_t) as a UTF-8 style byte sequence in
// a std::string. Text is mostly ASCII, so this takes about a quarter of the
// memory of the wide form. The model holds packed texts in tcPackedValue
// (fendcore/model/NodeCompact.h), short ones inside the holder.
//
// Unlike tToUTF8 the packing is lossless for every wchar_t value: code
// points past the Unicode range, lone surrogates and 0 are packed as they are
// (sequences of up to seven bytes), because the model stores exactly what it
// is given (list values keep item IDs as characters). For valid Unicode text
// without surrogates the packed bytes are its UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

std::string tPackText(const wchar_t* s, size_t n);
inline std::string tPackText(const std::wstring& s) { return tPackText(s.data(), s.size()); }
// Appends the packed form of s to out (packing is per character, so the
// packed form of a concatenation is the concatenation of the packed forms).
void tPackTextAppend(std::string& out, const wchar_t* s, size_t n);
std::wstring tUnpackText(std::string_view packed);
void tUnpackTextAppend(std::wstring& out, const char* p, size_t n);
// The number of characters of a packed text.
size_t tPackedTextLength(std::string_view packed);
// Reads the character at p (n > 0 bytes left): its value in c, and the bytes
// it takes as the result.
size_t tUnpackOne(const char* p, size_t n, uint32_t& c);
// The first character of a packed text (0 when empty).
wchar_t tPackedTextFirst(std::string_view packed);
