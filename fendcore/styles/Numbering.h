#pragma once
// Automatic numbering: number texts in the numbering schemes.
#include <string>

#include "fendcore/styles/Styles.h"

// The number n written in the scheme. AUTONUMBER_HIDE gives "". Numbers a
// scheme cannot show (0 or below, above 3999 in Roman numerals, beyond the
// glyphs of an enclosed-digit scheme) are written in decimal digits (with
// the scheme's parentheses or full stop where it has them); letter schemes
// go on after the last letter with two letters ("z", "aa", "ab", ...).
// An unknown scheme writes decimal digits.
std::wstring AutoNumberHelper_GetString(int n, int scheme);

// The short display name of a scheme ("-", "1,2,3 ...", ...); "?" for any other value.
std::wstring tGetAutoNumberStyleName(int scheme);
// The longer description of a scheme; "" for any other value.
std::wstring tGetAutoNumberStyleDescription(int scheme);
