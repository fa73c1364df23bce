#pragma once
// Primitive values on wx streams. Every block the program stores or sends
// (node streams, sort configuration blocks, the corpus block, the cache) is
// built from these, so their byte forms never change:
//   Int32    4 bytes, little-endian, two's complement
//   Int64    8 bytes, little-endian
//   Byte     1 byte
//   Float    IEEE-754 binary32, little-endian
//   String   Int32 count of UTF-16 code units, then the units, 2 bytes each,
//            little-endian; code points above U+FFFF as surrogate pairs
//   DateTime Int64 milliseconds since 1970-01-01 UTC, -1 for an invalid time
// Writers return false when the stream refuses the bytes. Readers return false
// on short or corrupt input (a negative count, a count larger than the bytes
// left) and then leave the output value unchanged.
#include <cstdint>
#include <string>
#include <string_view>

class wxInputStream;
class wxOutputStream;
class wxMemoryOutputStream;
class wxDateTime;

bool Str_WriteInt32(wxOutputStream& out, int32_t v);
bool Str_ReadInt32(wxInputStream& in, int32_t& v);

bool Str_WriteInt64(wxOutputStream& out, int64_t v);
bool Str_ReadInt64(wxInputStream& in, int64_t& v);

bool Str_WriteByte(wxOutputStream& out, uint8_t v);
bool Str_ReadByte(wxInputStream& in, uint8_t& v);

bool Str_WriteFloat(wxOutputStream& out, float v);
bool Str_ReadFloat(wxInputStream& in, float& v);

// Surrogates and values above U+10FFFF in s are written as U+FFFD. On reading,
// surrogate pairs are joined and an unpaired surrogate becomes U+FFFD.
bool Str_WriteString(wxOutputStream& out, const std::wstring& s);
// The same bytes for a text held packed (fendcore/base/PackedText.h), with
// no wide copy made.
bool Str_WritePackedString(wxOutputStream& out, std::string_view packed);
bool Str_ReadString(wxInputStream& in, std::wstring& s);

// Reads a count of items for which at least minBytesEach bytes follow each:
// false when it is negative, above maxCount, or more than the bytes left in
// the stream can hold (when the stream knows its length). Readers check a
// count this way before they allocate or loop by it.
bool Str_ReadCount(wxInputStream& in, int32_t& n, size_t minBytesEach, int32_t maxCount);
// Bytes left to read, or -1 when the stream does not know its length.
int64_t Str_BytesLeft(wxInputStream& in);

// Milliseconds since 1970-01-01 UTC; -1 stands for an invalid time.
bool Str_WriteDateTime(wxOutputStream& out, const wxDateTime& t);
bool Str_ReadDateTime(wxInputStream& in, wxDateTime& t);

// Writes what a memory stream holds to path through the atomic write
// (fendcore/base/Files.h): the file replaced stays as it was when the write
// fails. False with the reason in error.
// notice, when given: as tWriteFileAtomically's (other names of the file
// replaced, hard links, which keep its old contents).
bool Str_WriteFileAtomically(const std::wstring& path, const wxMemoryOutputStream& mem, std::wstring& error,
                             std::wstring* notice = nullptr);
