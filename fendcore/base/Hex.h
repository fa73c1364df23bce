#pragma once
// Hexadecimal text form of bytes: two upper-case digits per byte, high
// nibble first, no separators ("009FA0FF").
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::wstring tBinToHex(const void* data, size_t n);
void tAppendBinAsHex(std::wstring& out, const void* data, size_t n);
void tAppendBinAsHex(std::string& out, const void* data, size_t n);

// Reads the form back. Digits of either case are accepted; anything else,
// including an odd number of digits, is refused: false, out left unchanged.
// Peer data comes through here, so nothing is guessed.
bool tHexToBinHelper(const std::wstring& hex, std::vector<uint8_t>& out);
// As tHexToBinHelper, and the text must hold exactly expectedBytes bytes.
bool tHexToBin(const std::wstring& hex, size_t expectedBytes, std::vector<uint8_t>& out);
