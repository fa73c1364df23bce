#pragma once
// The duplicate finder's search: entries of a termbase whose terms of one
// language are equal after a configurable normalisation. The result of the
// last search is program-wide (the filters of every window and the result
// list read it) and names entries by their live handles, so an entry
// deleted since the search reads as deleted. GUI thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>
#include <string>
#include <vector>

#include "fendcore/filter/Filter.h"

class tcAttribute;
class tcDocument;
class tcNode;
class tcProperties;

struct tsDupFinderSettings {
  bool bCaseSensitive = false;
  bool bIgnorePunctuationFront = true;
  bool bIgnorePunctuationEnd = true;
  bool bIncludeDefinitions = false;
  bool bIncludePartOfSpeech = false;
  // The "/DuplicateFinder" preferences (defaults as above).
  static tsDupFinderSettings Read(tcProperties* store);
};

// The match string of one term line: the trimmed term, leading and trailing
// ":", ",", "." removed in six passes each, then "|" and the definition and
// "(" part of speech ")" when asked for and the language has those fields
// (null: it has not), lower-cased unless case-sensitive. Empty: no match.
std::wstring tDupMatchString(const std::wstring& term, const std::wstring* definition, const std::wstring* partOfSpeech,
                             const tsDupFinderSettings& settings);

class tcDupResults {
 public:
  static tcDupResults& Get();
  void Clear();
  // During a search: one match string of an entry (repeats are fine).
  void Add(const std::wstring& match, tcNode* entry);
  // Ends a search: groups the strings added since Clear.
  void Finish();
  // The document of the last search (null when none).
  const tcDocument* GetDocument() const { return m_pDoc; }
  void SetDocument(const tcDocument* doc) { m_pDoc = doc; }
  // The entry still exists and had a match.
  bool Contains(const tcNode* entry) const;
  // The entry has a match string shared with another entry.
  bool Pass(const tcNode* entry) const;
  // The entry of a handle; null when it has gone.
  static tcNode* Resolve(uint64_t handle);

  // Match string -> its entries (handles, ascending, each once).
  std::map<std::wstring, std::vector<uint64_t>> m_MatchEntries;

 private:
  const tcDocument* m_pDoc = nullptr;
  std::vector<std::pair<std::wstring, uint64_t>> m_Pending;
  std::unordered_set<uint64_t> m_Seen;     // every entry with a match
  std::unordered_set<uint64_t> m_Passing;  // entries of groups
  const tcNode* m_pLastEntry = nullptr;
  uint64_t m_nLastHandle = 0;
};

// Passes entries that share a match string with another entry in the last
// search. Holds no result of its own.
class tcFilterDuplicates : public tcFilter {
 public:
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override { return L"Duplicates"; }
};

enum teDupFindResult { tDupNotTermbase, tDupNoTermType, tDupLoadRefused, tDupDone };

// Runs the search over every section of the termbase on the term attribute
// indexBy (when it is a term attribute, else the first one), of the terms,
// definitions and parts of speech the user at work may see: one hidden
// from him is neither compared nor shown in the rows and columns below
// (none he may see: he is told so, tDupNoTermType). loadAll loads
// on-demand entries first; the search goes on only when it returns more
// than 0. The results are emptied first. Holds the document's read lock
// while it walks.
teDupFindResult tDupFind(tcDocument* doc, const tcAttribute* indexBy, const tsDupFinderSettings& settings,
                         const std::function<int()>& loadAll);

// The result list: one row per entry of every group (a match string with
// more than one entry), groups in match-string order.
struct tsDupRow {
  std::wstring sGroup;     // "%d" on a group's first row
  std::wstring sPosition;  // "%d/%d"
  std::wstring sMatch;     // on a group's first row
  std::wstring sEntryID;   // "<deleted>" for an entry that has gone
  std::wstring sCreated;
  std::vector<std::wstring> aLanguages;  // per term attribute
  uint64_t nEntry = 0;
  bool bShaded = false;  // rows of odd-numbered groups
};
std::vector<tsDupRow> tDupResultRows(const tcDocument* doc);
// The language columns: the language element's name per term attribute.
std::vector<std::wstring> tDupLanguageColumns(const tcDocument* doc);
