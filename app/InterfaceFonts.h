#pragma once
// Interface font items (the fonts of the program's own windows) and the
// optional "Fonts.txt" list of faces for particular fields.
#include <string>
#include <vector>

#include "fendcore/base/Guid.h"

struct UIConfigItem {
  tGUID ID;
  std::wstring sGroup;  // localised group name; "" at the top level
  std::wstring sName;   // localised display name
  std::wstring sFace;   // "" = the default item's face
  float fSize = 0;      // below 1 = the default item's size
};

// The built-in items.
extern const tGUID UI_ID_DEFAULT;    // {38176E56-80D8-4C0B-B26C-15DDD51FFE7A}
extern const tGUID UI_ID_TREE;       // {825E9258-FFF0-43A2-87C0-1A01B61D1181}
extern const tGUID UI_ID_ENTRYLIST;  // {AD417CC4-3DC0-4939-9B0A-2F59508A4F72}

// One "Fonts.txt" row: section value, "Element|Attribute", face.
struct UseFontsEntry {
  std::wstring sSection;
  std::wstring sField;
  std::wstring sFace;
};

// Reads "Fonts.txt" from the application folder into out (lines of exactly
// three comma-separated fields, double quotes allowed); the options hold the
// program's rows (tcInterfaceOptions::m_aUseFonts).
void LoadUseFonts(std::vector<UseFontsEntry>& out);
// The same from a given file; false when it doesn't exist or can't be opened.
bool tLoadUseFontsFile(const std::wstring& path, std::vector<UseFontsEntry>& out);
// The face for attribute attr of element elem in a section whose section
// value is sectionValue: that of the last matching row, else def.
std::wstring tFindUseFontFace(const std::vector<UseFontsEntry>& rows, const std::wstring& sectionValue,
                              const std::wstring& elem, const std::wstring& attr, const std::wstring& def);
