#pragma once
// What the program's parser analyzer (the rule filter loaded by the
// "FilterParserMatches" command) finds in the selected entry: the match
// table, filled when an entry is selected and read by the entry tree and
// the preview, and the preview's box that lists the matches and the
// analyzer's action table. GUI thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/filter/Parser.h"

class tcEntry;
class tcEvent;
class tcNode;

typedef std::map<const tcNode*, std::vector<tsMatch>> tParserMatchTable;

// The program's parser analyzer: the rule filter the "FilterParserMatches"
// command loads, with the file its rules were taken from. The controller
// holds the program's one (tcController::ParserAnalyzer()); any closed
// document (Evt_DeleteDoc) drops the filter.
class tcParserAnalyzer {
 public:
  tcParserAnalyzer();
  ~tcParserAnalyzer();
  tcParserAnalyzer(const tcParserAnalyzer&) = delete;
  tcParserAnalyzer& operator=(const tcParserAnalyzer&) = delete;

  // The filter, or null (none loaded, or its document went).
  tcFilterParser* Get() const { return m_pFilter.get(); }
  // Takes the filter over (null: none) with the file its rules come from
  // (empty: rules typed into the dialog).
  void Set(std::unique_ptr<tcFilterParser> filter, const std::wstring& rulesFile);
  const std::wstring& GetRulesFile() const { return m_sRulesFile; }

 private:
  static void OnDeleteDoc(tcEvent* event, void* owner, void* p1, void* p2);
  std::unique_ptr<tcFilterParser> m_pFilter;
  std::wstring m_sRulesFile;
};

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
