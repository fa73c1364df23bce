/*
 * Answers questions about single characters from three sources: ICU for names, scripts and
 * assignment, the built-in kBlocks rows (tried before ICU) for blocks, and the Unihan files for
 * Han data. The name search keeps two parallel vectors, filled from ICU by the first search or
 * index lookup and guarded by m_mutex; a search result is a position in them, which GetCharByIndex
 * turns into a code point. Han data sits in a file-scope map under its own mutex and is there only
 * after LoadUnihanDB, since a lookup does not load it. tcLineSamples works apart from both and
 * takes no lock.
 */
#include "fendcore/unicode/UnicodeDB.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"

// The read-only table of Unicode characters, loaded once.
tcUnicodeDatabase g_UnicodeDB;

namespace {

// Rows ascend without overlapping, and both ends are inclusive. They need not match ICU's blocks:
// 0x3040 to 0x30FF is one row here, so U+30A2 is reported as "Hiragana+Katakana".
const std::vector<tsUnicodeBlock> kBlocks = {
    {0x0370, 0x03FF, L"Greek and Coptic", L"el"},
    {0x0530, 0x058F, L"Armenian", L"hy"},
    {0x0590, 0x05FF, L"Hebrew", L"he"},
    {0x0600, 0x06FF, L"Arabic", L"ar"},
    {0x0700, 0x074F, L"Syriac", L"syr"},
    {0x0780, 0x07BF, L"Thaana", L""},
    {0x0900, 0x097F, L"Devanagari", L""},
    {0x0980, 0x09FF, L"Bengali", L""},
    {0x0A00, 0x0A7F, L"Gurmukhi", L""},
    {0x0A80, 0x0AFF, L"Gujarati", L""},
    {0x0B00, 0x0B7F, L"Oriya", L""},
    {0x0B80, 0x0BFF, L"Tamil", L"ta"},
    {0x0C00, 0x0C7F, L"Telugu", L""},
    {0x0C80, 0x0CFF, L"Kannada", L""},
    {0x0D00, 0x0D7F, L"Malayalam", L"ml"},
    {0x0D80, 0x0DFF, L"Sinhala", L""},
    {0x0E00, 0x0E7F, L"Thai", L"th"},
    {0x0E80, 0x0EFF, L"Lao", L""},
    {0x0F00, 0x0FFF, L"Tibetan", L""},
    {0x1000, 0x109F, L"Myanmar", L""},
    {0x10A0, 0x10FF, L"Georgian", L""},
    {0x1100, 0x11FF, L"Hangul Jamo", L""},
    {0x1200, 0x137F, L"Ethiopic", L""},
    {0x13A0, 0x13FF, L"Cherokee", L"chr"},
    {0x1400, 0x167F, L"Unified Canadian Aboriginal Syllabics", L""},
    {0x1680, 0x169F, L"Ogham", L""},
    {0x16A0, 0x16FF, L"Runic", L""},
    {0x1700, 0x171F, L"Tagalog", L"tl"},
    {0x1720, 0x173F, L"Hanunoo", L""},
    {0x1740, 0x175F, L"Buhid", L""},
    {0x1760, 0x177F, L"Tagbanwa", L""},
    {0x1780, 0x17FF, L"Khmer", L""},
    {0x1800, 0x18AF, L"Mongolian", L"mn"},
    {0x2800, 0x28FF, L"Braille Patterns", L"Brai"},
    {0x2E80, 0x2EFF, L"CJK Radicals Supplement", L""},
    {0x2F00, 0x2FDF, L"Kangxi Radicals", L""},
    {0x2FF0, 0x2FFF, L"Ideographic Description Characters", L""},
    {0x3000, 0x303F, L"CJK Symbols and Punctuation", L""},
    {0x3040, 0x30FF, L"Hiragana+Katakana", L"ja"},
    {0x3100, 0x312F, L"Bopomofo", L"Bopo"},
};

// ICU calls this for each named character. Both vectors grow together, so one index finds a code
// and its name; returning true asks ICU to go on, and false would end the listing there.
UBool CollectName(void* ctx, UChar32 code, UCharNameChoice, const char* name, int32_t length) {
  auto* db = static_cast<std::pair<std::vector<uint32_t>*, std::vector<std::string>*>*>(ctx);
  db->first->push_back(static_cast<uint32_t>(code));
  db->second->emplace_back(name, length);
  return true;
}

}  // namespace

// Nothing to load here: kBlocks is compiled in, and the names wait for EnsureNamesLocked.
bool tcUnicodeDatabase::LoadUnicodeBlocks(const std::wstring&) { return true; }
bool tcUnicodeDatabase::LoadUnicodeDB(const std::wstring&) { return true; }

void tcUnicodeDatabase::UnloadUnicodeDB() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // clear() alone would keep the capacity. Empty vectors also make the next search or index lookup
  // build the list again.
  m_namedChars.clear();
  m_namedChars.shrink_to_fit();
  m_names.clear();
  m_names.shrink_to_fit();
}

std::wstring tcUnicodeDatabase::GetCharName(uint32_t cp) const {
  if (cp > 0x10FFFF) return std::wstring();
  char buf[256];
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = u_charName(static_cast<UChar32>(cp), U_UNICODE_CHAR_NAME, buf, sizeof buf, &err);
  // n is the length without a terminator, 0 when there is no name. ICU reports a name too long for
  // buf as a failure, so it comes back empty rather than cut.
  if (U_FAILURE(err) || n <= 0) return std::wstring();
  return tFromUTF8(std::string(buf, n));
}

bool tcUnicodeDatabase::IsAssigned(uint32_t cp) const {
  return cp <= 0x10FFFF && u_isdefined(static_cast<UChar32>(cp));
}

// Adding "abéΩ→→" to empty samples leaves "aΩ→": b and é share the Latin slot that a took, and the
// second arrow is already in m_others.
bool tcLineSamples::Add(const std::wstring& text) {
  bool added = false;
  for (wchar_t wc : text) {
    const uint32_t c = static_cast<uint32_t>(wc);
    int script = -1;
    if (c < 0x80) {
      // ASCII digits, punctuation and spaces stand in the font's own line.
      if ((c | 0x20) < 'a' || (c | 0x20) > 'z') continue;
      script = USCRIPT_LATIN;
    } else if (c <= 0x10FFFF) {
      UErrorCode status = U_ZERO_ERROR;
      const UScriptCode code = uscript_getScript(static_cast<UChar32>(c), &status);
      // Inherited marks take the script of the letter they follow, so they are dropped. Common and
      // unknown characters, and failed lookups, leave script at -1 and are recorded one by one.
      if (U_SUCCESS(status) && code == USCRIPT_INHERITED) continue;
      if (U_SUCCESS(status) && code != USCRIPT_COMMON && code != USCRIPT_UNKNOWN) script = code;
    }
    if (script >= 0) {
      // The script code is the index, so the vector grows to the highest code met, with the new
      // slots false.
      if (static_cast<size_t>(script) >= m_scripts.size()) m_scripts.resize(script + 1);
      if (m_scripts[script]) continue;
      m_scripts[script] = true;
    } else if (!m_others.insert(c).second) {
      continue;
    }
    m_samples += wc;
    added = true;
  }
  return added;
}

void tcLineSamples::Clear() {
  m_samples.clear();
  m_scripts.clear();
  m_others.clear();
}

std::wstring tcUnicodeDatabase::GetScriptName(uint32_t cp) const {
  if (cp > 0x10FFFF) return std::wstring();
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode code = uscript_getScript(static_cast<UChar32>(cp), &status);
  if (U_FAILURE(status) || code == USCRIPT_COMMON || code == USCRIPT_INHERITED || code == USCRIPT_UNKNOWN)
    return std::wstring();
  // ICU's long names use underscores: "Canadian_Aboriginal" comes out as "Canadian Aboriginal".
  const char* name = uscript_getName(code);
  std::wstring out;
  for (const char* p = name ? name : ""; *p; ++p) out += *p == '_' ? L' ' : static_cast<wchar_t>(*p);
  return out;
}

// A row of the table wins over ICU's own block. U+0041 has no row, so ICU's "Basic_Latin" is used
// and becomes "Basic Latin". On false, blockName is left empty.
bool tcUnicodeDatabase::GetBlockInfo(uint32_t cp, std::wstring& blockName) const {
  blockName.clear();
  if (const tsUnicodeBlock* row = FindBlockRow(cp)) {
    blockName = row->name;
    return true;
  }
  if (cp > 0x10FFFF) return false;
  UBlockCode code = ublock_getCode(static_cast<UChar32>(cp));
  if (code == UBLOCK_NO_BLOCK || code == UBLOCK_INVALID_CODE) return false;
  const char* name = u_getPropertyValueName(UCHAR_BLOCK, code, U_LONG_PROPERTY_NAME);
  if (!name) return false;
  for (const char* p = name; *p; ++p) blockName += *p == '_' ? L' ' : static_cast<wchar_t>(*p);
  return true;
}

const std::vector<tsUnicodeBlock>& tcUnicodeDatabase::GetBlockTable() { return kBlocks; }

// The result points into the constant kBlocks, so the caller must not free it. U+0750 lies between
// two rows and gives null.
const tsUnicodeBlock* tcUnicodeDatabase::FindBlockRow(uint32_t cp) {
  for (const tsUnicodeBlock& b : kBlocks)
    if (cp >= b.first && cp <= b.last) return &b;
  return nullptr;
}

// The caller must already hold m_mutex, which is not recursive, so it is not taken here. Emptiness
// is the only "not loaded" mark: a listing that failed with nothing collected is tried again next
// time.
void tcUnicodeDatabase::EnsureNamesLocked() {
  if (!m_namedChars.empty()) return;
  std::pair<std::vector<uint32_t>*, std::vector<std::string>*> ctx(&m_namedChars, &m_names);
  UErrorCode err = U_ZERO_ERROR;
  // The limit is exclusive, so 0x10FFFF is still covered.
  u_enumCharNames(0, 0x110000, CollectName, &ctx, U_UNICODE_CHAR_NAME, &err);
  if (U_FAILURE(err)) kwLog(L"Unicode names could not be listed");
}

// Unicode names are in capitals, so raising only the needle makes the match ignore case. An empty
// text returns before the names are loaded.
std::vector<int> tcUnicodeDatabase::CharNameSearch(const std::wstring& text, size_t maxResults) {
  std::vector<int> out;
  std::wstring upper;
  for (wchar_t c : text) upper += static_cast<wchar_t>(std::towupper(c));
  std::string needle = tToUTF8(upper);
  if (needle.empty()) return out;
  std::lock_guard<std::mutex> lock(m_mutex);
  EnsureNamesLocked();
  for (size_t i = 0; i < m_names.size() && out.size() < maxResults; ++i)
    if (m_names[i].find(needle) != std::string::npos) out.push_back(static_cast<int>(i));
  return out;
}

// index is a position from CharNameSearch, not a code point. It stays meaningful after an unload,
// because the list is rebuilt here in the same order.
uint32_t tcUnicodeDatabase::GetCharByIndex(int index) {
  std::lock_guard<std::mutex> lock(m_mutex);
  EnsureNamesLocked();
  if (index < 0 || static_cast<size_t>(index) >= m_namedChars.size()) return 0;
  return m_namedChars[index];
}

// Unihan ------------------------------------------------------------------

namespace {

std::mutex s_unihanMutex;
std::unordered_map<uint32_t, tsUnihanChar> s_unihan;
bool s_unihanLoaded = false;

// Reads "U+XXXX<TAB>field<TAB>value" lines; false when the file is absent.
bool ReadUnihanFile(const std::string& path, std::unordered_map<uint32_t, tsUnihanChar>& out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char line[4096];
  while (fgets(line, sizeof line, f)) {
    if (line[0] != 'U' || line[1] != '+') continue;
    char* end = nullptr;
    unsigned long cp = strtoul(line + 2, &end, 16);
    if (!end || *end != '\t' || cp > 0x10FFFF) continue;
    char* field = end + 1;
    char* tab = strchr(field, '\t');
    if (!tab) continue;
    *tab = 0;
    std::string value = tab + 1;
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    // A value can list several items separated by spaces; the first one is kept.
    std::string first = value.substr(0, value.find(' '));
    // This creates the entry even for a field not used below, so a character can be found with
    // zero numbers and no pinyin.
    tsUnihanChar& c = out[static_cast<uint32_t>(cp)];
    if (strcmp(field, "kMandarin") == 0)
      c.pinyin = tFromUTF8(first);
    else if (strcmp(field, "kRSUnicode") == 0)
      c.radical = atoi(first.c_str());
    else if (strcmp(field, "kTotalStrokes") == 0)
      c.strokes = atoi(first.c_str());
  }
  fclose(f);
  return true;
}

}  // namespace

// The first folder holding either file wins, and later folders are not tried, so data from two
// folders never mixes.
bool LoadUnihanDB(const std::wstring& folder) {
  std::vector<std::string> dirs;
  if (!folder.empty()) dirs.push_back(tToUTF8(folder));
  dirs.push_back("/usr/share/unicode");
  dirs.push_back("/usr/share/unicode/unihan");
  std::unordered_map<uint32_t, tsUnihanChar> data;
  bool found = false;
  for (const std::string& d : dirs) {
    std::string dir = d.empty() || d.back() == '/' ? d : d + "/";
    bool readings = ReadUnihanFile(dir + "Unihan_Readings.txt", data);
    bool sources = ReadUnihanFile(dir + "Unihan_IRGSources.txt", data);
    if (readings || sources) {
      found = true;
      break;
    }
  }
  // Files are read before the lock is taken, so lookups wait only for the swap. When nothing was
  // found, data is empty and the swap discards what an earlier load had stored.
  std::lock_guard<std::mutex> lock(s_unihanMutex);
  s_unihan.swap(data);
  s_unihanLoaded = found;
  if (!found) kwLog(L"Unihan data not installed: Han readings are not available");
  return found;
}

void UnloadUnihanDB() {
  std::lock_guard<std::mutex> lock(s_unihanMutex);
  s_unihan.clear();
  s_unihanLoaded = false;
}

bool IsUnihanLoaded() {
  std::lock_guard<std::mutex> lock(s_unihanMutex);
  return s_unihanLoaded;
}

// Copies the entry while the lock is held, so the caller's copy outlives a later unload or reload.
// out is untouched on false.
bool tFindUnihanChar(uint32_t cp, tsUnihanChar& out) {
  std::lock_guard<std::mutex> lock(s_unihanMutex);
  auto it = s_unihan.find(cp);
  if (it == s_unihan.end()) return false;
  out = it->second;
  return true;
}
