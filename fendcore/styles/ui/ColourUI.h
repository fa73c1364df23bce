#pragma once
// Colour texts as wx colours, for window code.
#include <string>
#include <wx/colour.h>
#include <wx/string.h>

#include "fendcore/styles/Colours.h"

// The colour of a six-digit colour text; an invalid (unset) colour for any
// other text, which gives controls their ordinary look.
inline wxColour HexToColour(const wxString& s) {
  uint8_t r, g, b;
  if (!HexToColour(s.ToStdWstring(), r, g, b)) return wxColour();
  return wxColour(r, g, b);
}
inline wxColour HexToColour(const char* s) { return HexToColour(wxString::FromUTF8(s ? s : "")); }

// Six upper-case hex digits of a colour ("" for an invalid colour).
inline std::wstring tColourToHexString(const wxColour& c) {
  return c.IsOk() ? tColourToHex(c.Red(), c.Green(), c.Blue()) : std::wstring();
}
