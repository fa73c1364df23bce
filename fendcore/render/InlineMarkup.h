#pragma once
// The inline markup of document texts (the model's text rule, see
// tTextToPercentMarkup in StrUtil.h): "%b", "%i" and the other toggles open
// and close a format with the same pair, "%n" is a line break and "%%" a
// percent sign. A "%" before anything else is literal text.
#include <string>
#include <vector>

// Every toggle code the model knows: italic, always-italic, bold,
// always-bold, underline, superscript, subscript, strikeout.
extern const wchar_t* const kInlineMarkupCodes;

struct tsMarkupPiece {
  enum eKind { TEXT, LINEBREAK, OPEN, CLOSE };
  eKind kind = TEXT;
  wchar_t code = 0;   // the toggle letter (OPEN, CLOSE)
  std::wstring text;  // TEXT only
};

// The text cut into pieces. Only the letters in codes are toggles; tags stay
// nested (closing one that has formats opened inside it closes and reopens
// those), and whatever is still open at the end is closed, innermost first,
// so every text closes its own formats.
std::vector<tsMarkupPiece> tParseInlineMarkup(const std::wstring& s, const wchar_t* codes = kInlineMarkupCodes);
