#pragma once
// The concordance search's preferences ("/Corpus/Search"), the names of the
// result sort keys, and the corpus word list.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class tcCorpus;
class tcProperties;
class tcWordCounter;
class tiReportMessages;

struct tsCorpusSearchOptions {
  bool bCaseSensitive = false;
  bool bWholeWord = true;
  int32_t nMaxResults = 10000;
  int32_t nSampleStep = 1;
};

constexpr int32_t kCorpusMaxResultsLimit = 100000000;

// Declares the four preferences in the store (null: the program's store).
void tCorpusSearchOptions_SetupOptions(tcProperties* store = nullptr);
// Reads them with their defaults: a maximum above 100,000,000 (or below 0)
// becomes 100,000,000, a sample step below 1 becomes 1.
void tCorpusSearchOptions_ReadOptions(tsCorpusSearchOptions& options, tcProperties* store = nullptr);
// Stores the sample step (0 as 1).
void tCorpusSearchOptions_WriteSampleStep(int step, tcProperties* store = nullptr);

// The display name of a sort key; "?" outside 0..9.
std::wstring tGetCorpusSortKeyName(unsigned key);

typedef std::map<std::wstring, int32_t> tCorpusWordList;

// Every word of the corpus texts with its count (words counted at least
// minCount times). False when the corpus has no texts, the user cancelled
// or no word was found.
bool tGenerateWordlist(tcCorpus* corpus, tCorpusWordList& out, int minCount);
bool ConvertToSortedWordlist(tcWordCounter& counter, tCorpusWordList& out, bool showProgress, int minCount);
// Writes "word,count" lines (UTF-8) through the atomic write; false when the
// file can't be made. A file replaced that had other names (hard links) is
// told of through messages. error, when given, gets why the file could not
// be written.
bool tSaveWordlist(const tCorpusWordList& words, const std::wstring& path, tiReportMessages& messages,
                   std::wstring* error = nullptr);

// The text types offered when a folder is added: "<description>
// (<patterns>)", plain texts first and all files last (descriptions from the
// current catalog where it has them).
std::vector<std::wstring> tCorpusFolderTextTypes();
// The pattern list of one of them: what its parentheses hold.
std::wstring tCorpusTextTypePatternList(const std::wstring& choice);
// A pattern list split at ";" ("*.txt;*.pdf" gives two; empty parts go).
std::vector<std::wstring> tCorpusSplitPatterns(const std::wstring& list);
