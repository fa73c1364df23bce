#pragma once
// Parser-based search: rule sets that match sequences of sibling nodes
// filter the section window, and the application-wide parser analyzer
// that the entry tree and the preview consult.
#include <functional>
#include <map>
#include <string>
#include <vector>

class tcDocument;
class tcNode;
class tcFilter;
class tcFilterParser;

// The analyzer (owned here), null at start and after its document went.
extern tcFilterParser* g_pParserAnalyzer;
// The file the analyzer's rules were last taken from; empty after rules from the dialog.
extern std::wstring g_sParserAnalyzerRulesFile;
// The analyzer's result caches, filled by its consumers.
extern std::map<const tcNode*, bool> g_ParserAnalyzerMatchCache;
extern std::map<const tcNode*, bool> g_ParserAnalyzerFailCache;

// The dialog's help text.
std::wstring tParserSearchHelpText();
// Appends one block with the loader's log lines to "zvFilterScriptLog.txt"
// in the folder; nothing when the file cannot be opened.
void tWriteParserRuleLog(const std::wstring& folder, const std::vector<std::wstring>& lines);

struct tsParserSearchHooks {
  // The rules dialog: default text, help text, title; false when cancelled.
  std::function<bool(std::wstring& rules, const std::wstring& help, const std::wstring& title)> askRules;
  // Hands a filter to the selected section window; false (not taken) without one.
  std::function<bool(tcFilter*)> applyToSelectedWindow;
  // The default application documents folder (where the rule log goes).
  std::function<std::wstring()> documentsFolder;
};
extern tsParserSearchHooks g_ParserSearchHooks;

// "FilterParserMatches" (mode, document, node, source).
void tFilterParserMatches(const std::wstring& mode, tcDocument* doc, tcNode* node, const std::wstring& source);
// "ReloadParserAnalyzerRules".
void tReloadParserAnalyzerRules(tcDocument* doc);

// Drops the analyzer and its caches when a document goes (Evt_DeleteDoc).
void tInstallParserSearchHandlers();
void tRemoveParserSearchHandlers();
