#pragma once
// The smart-style report: for every node of a document, the texts its
// element and attribute styles produce once their Lua modifiers have run,
// one row per distinct combination.
#include <array>
#include <set>
#include <string>

class tcDocument;

class tcNode;
class tcStyles;

// Element, Attribute, BeforeI, BeforeO, AfterI, AfterO, Between, CSS.
struct tsTrustSubject;

typedef std::array<std::wstring, 8> tsSmartStyleRow;
typedef std::set<tsSmartStyleRow> tcSmartStyleRows;

// Adds the rows of the node's subtree (children first). With a trust
// subject the styles' Lua modifiers run (as scripts of that subject's
// document) on a copy of each style; the style set never changes.
void SmartStyle(const tcNode* node, tcSmartStyleRows& rows, const tcStyles* set, const tsTrustSubject* runScripts);
// The report page; untrusted adds a note that the modifiers did not run.
std::wstring tSmartStyleReportHTML(const tcSmartStyleRows& rows, bool untrusted);

// Tools menu: "Generate a report of before/after/between styling with Lua
// smart-styling accounted for. [beta]".
void Tool_GenerateSmartStyleReport(tcDocument* doc);
