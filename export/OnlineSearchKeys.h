#pragma once
// The keys of the published search index: each key is a word or phrase of
// an entry with a relevance score from 50 to 100, plus the text helpers of
// the published tables (SQL string escaping, full-text normalisation).
#include <cstdint>
#include <set>
#include <string>

struct SOnlineExportOptions;
class tcAttribute;
class tcDocument;
class tcEntry;
class tcNode;

struct SearchKey {
  std::wstring sWord;
  uint32_t nEntryID = 0;  // the entry's node ID (mapped to the published ID when written)
  int nScore = 0;
  int nTitleID = 0;
  uint32_t nNodeID = 0;   // the source node, or 0; the field index puts its field number here
  // Entry ascending, score descending, title, node, then word.
  bool operator<(const SearchKey& o) const;
};

typedef std::set<SearchKey> tcSearchKeySet;
typedef std::set<std::wstring> tcStopWordSet;

// Adds the keys of one text: in headword mode whole phrases (score 100) and
// their words (90 to 95); otherwise the words scored by frequency (50 to 90).
// source and attribute may be null.
void AddSearchKeys(tcDocument* doc, const tcEntry* entry, int titleID, const tcNode* source,
                   const tcAttribute* attribute, const std::wstring& text, tcSearchKeySet& keys,
                   const SOnlineExportOptions& settings, const tcStopWordSet& stopWords, bool headword);

// Text between single quotes of a statement: "'" and "\" doubled.
std::wstring EscapeSQLText(const std::wstring& text);
// The full-text form of a text: lower case, punctuation and digits as
// spaces, words padded to four characters with "_", single spaces, one
// space before and after.
std::wstring tNormaliseFullText(const std::wstring& text);
// Deletes the inline codes "%i" "%b" "%u" "%s" "%l" "%I" "%B"; "%n" becomes a space.
std::wstring tStripOnlineMarkupCodes(const std::wstring& text);
