#pragma once
// Parser-based search: rule sets that match sequences of sibling nodes
// filter the section window, and the application-wide parser analyzer
// that the entry tree and the preview consult.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/ParserMatches.h"  // the analyzer and its tables

class tcDocument;
class tcNode;
class tcFilter;
class tcFilterParser;
struct tsCommandContext;


// The dialog's help text.
std::wstring tParserSearchHelpText();
// Appends one block with the loader's log lines to "zvFilterScriptLog.txt"
// in the folder. False when the file cannot be opened or written: the first
// such failure since the last write that succeeded is a visible warning
// naming the file.
bool tWriteParserRuleLog(const std::wstring& folder, const std::vector<std::wstring>& lines);


// "FilterParserMatches" (mode, document, node, source). With the source
// "UseDialog" the user types the rules into a form; the filter goes to the
// section window that shows the node, else (no node) the one the asking
// command's context names (tiSectionWindows); the rule log goes to the
// default documents folder.
// The analyzer that also comes of the rules goes to analyzer.
void tFilterParserMatches(tcParserAnalyzer& analyzer, const std::wstring& mode, tcDocument* doc, tcNode* node,
                          const std::wstring& source, const tsCommandContext& asking);
// "ReloadParserAnalyzerRules": the analyzer's rules file read again (nothing
// for rules from the dialog).
void tReloadParserAnalyzerRules(tcParserAnalyzer& analyzer, tcDocument* doc);
