#pragma once
// What the program-wide parser analyzer (the rule filter loaded by the
// "FilterParserMatches" command) finds in the selected entry: the match
// table, filled when an entry is selected and read by the entry tree and
// the preview, and the preview's box that lists the matches and the
// analyzer's action table. GUI thread only.
#include <map>
#include <string>
#include <vector>

#include "fendcore/filter/Parser.h"

class tcEntry;
class tcNode;

typedef std::map<const tcNode*, std::vector<tsMatch>> tParserMatchTable;

// The analyzer (owned by the parser search that loads it), null at start
// and after its document went.
extern tcFilterParser* g_pParserAnalyzer;
// The file the analyzer's rules were last taken from; empty after rules
// from the dialog.
extern std::wstring g_sParserAnalyzerRulesFile;
// The analyzer's result caches, filled by its consumers.
extern std::map<const tcNode*, bool> g_ParserAnalyzerMatchCache;
extern std::map<const tcNode*, bool> g_ParserAnalyzerFailCache;

// The match table: node -> the matches of the parses that started there.
tParserMatchTable& tParserAnalyzerMatches();
// The parse memo handed to every parse of the analyzer.
tsParseMatchInfo& tParserAnalyzerMemo();
// Empties both.
void tClearParserAnalyzerTables();

// Empties the tables, parses every node of the entry from "root", lets the
// analyzer pass the entry and records, for every node it reports, the
// matches of a parse from that node. Nothing without analyzer or entry.
void tComputeParserAnalyzerMatches(tcFilterParser* analyzer, tcEntry* entry);

// The preview's parser-match box for the entry (UTF-8 HTML, every text
// escaped): each match of each reported node, marked when its rule name
// matches a key of the action table, then the action table. The match
// table is filled again for the entry. Empty without analyzer or entry.
std::string tParserMatchBoxHTML(tcFilterParser* analyzer, tcEntry* entry);
