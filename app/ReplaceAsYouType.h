#pragma once
// Replace-as-you-type rules, read from plain-text list files.
#include <string>
#include <vector>

struct RAYTEntry {
  std::wstring sKey;          // the text before the last comma of the line
  std::wstring sReplacement;  // the text after it
  std::wstring sDescription;  // the line's comment, or the replacement character's name
  bool bWordEnd = false;      // the key holds only ASCII letters, spaces, ' and ; (applies at a word end)
  std::wstring sSection;      // the heading the line stood under
};

// True when every character of key is an ASCII letter, a space, an
// apostrophe or a semicolon (an empty key too).
bool tRAYTIsWordEndKey(const std::wstring& key);

// Parses one line under the current section; a "[...]" line changes the
// section and gives no entry. False when the line gives no entry.
bool tParseRAYTLine(const std::wstring& line, std::wstring& section, RAYTEntry& out);

// The list files in the order they are read: "*.rayt" in the data folder;
// "*.rayt" then "*.txt" in "chardata/replace" under it; "*.rayt" then "*.txt"
// in "custom-replace" under the default documents folder; "*.rayt" in the
// application folder.
std::vector<std::wstring> tFindRAYTFiles(const std::wstring& dataPath, const std::wstring& documentsPath,
                                         const std::wstring& appPath);
// The folder of the user's own list files under the documents folder
// ("custom-replace"); empty without a documents folder.
std::wstring tOwnRAYTFolder(const std::wstring& documentsPath);
