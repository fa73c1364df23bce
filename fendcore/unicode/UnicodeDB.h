#pragma once
// Character data: names and blocks from ICU, the table of script blocks used
// to guess a text's language, a name search, and Han readings (Unihan) where
// the Unihan data files are installed. Loads lazily; thread-safe.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// One row of the script block table.
struct tsUnicodeBlock {
  uint32_t first;
  uint32_t last;
  const wchar_t* name;
  const wchar_t* languageCode;  // "" when the block implies no language
};

// Han character data.
struct tsUnihanChar {
  int radical = 0;
  int strokes = 0;
  std::wstring pinyin;
};

class tcUnicodeDatabase {
 public:
  // Start-up and shut-down calls; the data is loaded on first use anyway.
  // folder is ignored for names and blocks (ICU has them).
  bool LoadUnicodeBlocks(const std::wstring& folder);
  bool LoadUnicodeDB(const std::wstring& folder);
  void UnloadUnicodeDB();

  // The character's Unicode name ("LATIN SMALL LETTER A"); "" when it has
  // none (controls, unassigned, surrogates, private use).
  std::wstring GetCharName(uint32_t cp) const;
  // Whether Unicode assigns cp (a character, a control, a private use or
  // surrogate code point): not a hole in a block.
  bool IsAssigned(uint32_t cp) const;
  // The name of the Unicode block holding cp ("Basic Latin"); "" when none.
  bool GetBlockInfo(uint32_t cp, std::wstring& blockName) const;

  // The name of the script the character is written in ("Ethiopic",
  // "Devanagari", "Han"); "" for characters of no one script (punctuation,
  // digits, combining marks shared by scripts, unassigned).
  std::wstring GetScriptName(uint32_t cp) const;

  // The 40 rows of script blocks (Greek and Coptic ... Bopomofo) in order;
  // Latin, Cyrillic and the CJK ideographs have no row.
  static const std::vector<tsUnicodeBlock>& GetBlockTable();
  // The row holding cp, or null.
  static const tsUnicodeBlock* FindBlockRow(uint32_t cp);

  // Indexes of the characters whose names contain text (compared without
  // case), in code point order, at most maxResults (default 1000).
  std::vector<int> CharNameSearch(const std::wstring& text, size_t maxResults = 1000);
  // The code point of a search index; 0 for an index out of range.
  uint32_t GetCharByIndex(int index);

 private:
  void EnsureNamesLocked();

  std::mutex m_mutex;
  std::vector<uint32_t> m_namedChars;  // code points with a name, ascending
  std::vector<std::string> m_names;    // their names
};

extern tcUnicodeDatabase g_UnicodeDB;

// A line of samples of the characters texts held, for a line's height
// that fits them all: a letter of each script (a font draws a script
// whole), and each other character above ASCII (a symbol, an emoji, a
// private use one) itself; combining marks shared by scripts add nothing.
// One line of them all holds what stands highest and what reaches lowest
// of any two texts side by side.
class tcLineSamples {
 public:
  // Adds what text holds that the samples lack; true when it held any.
  bool Add(const std::wstring& text);
  // One character of each script and every other character added, in the
  // order met.
  const std::wstring& Samples() const { return m_samples; }
  // None (the texts are to be measured again, in another font).
  void Clear();

 private:
  std::wstring m_samples;
  std::vector<bool> m_scripts;            // by ICU's script code
  std::unordered_set<uint32_t> m_others;  // the rest, each by itself
};

// Unihan: loaded from "Unihan_Readings.txt" and "Unihan_IRGSources.txt" in
// folder, else in /usr/share/unicode (and its "unihan" subfolder). False when
// the files are absent: tFindUnihanChar then finds nothing.
bool LoadUnihanDB(const std::wstring& folder);
void UnloadUnihanDB();
bool IsUnihanLoaded();
bool tFindUnihanChar(uint32_t cp, tsUnihanChar& out);
