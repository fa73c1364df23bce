#pragma once
// Which fonts a document's styles use, and which of them this machine lacks.
#include <set>
#include <string>
#include <vector>

class tcDocument;
class tcStyle;

struct tsFontUse {
  int nStyleSet = -1;          // index of the style set
  tcStyle* pStyle = nullptr;   // the style naming the font
  std::wstring sFont;
};

struct tsFontInfo {
  std::set<std::wstring> fonts;    // every font face named by a style
  std::vector<tsFontUse> uses;     // (style set, style) pairs with their font
  std::set<std::wstring> missing;  // faces that are not installed
};

// Fills info from every style of every style set of the document (styles
// that inherit their font name none). False without a document.
bool tGetFontInfo(const tcDocument* doc, tsFontInfo& info);
