#pragma once
// The copy-field tool: fills one attribute of one element type throughout
// the document with a value taken from elsewhere in the same entry (up to
// three queries tried in turn, optionally cut down to the groups of a
// regular expression, optionally only where a condition matches).
// Settings in "/CopyField".
#include <string>
#include <vector>

#include "tools/ToolCommon.h"

class tcAttribute;
class tcDocument;
class tcElement;
class tcEntry;
class tcNode;
class tcToolWarnings;

const std::vector<tsToolSetting>& tCopyFieldSettings();

// Processes node and everything below it (children first) for one entry.
// False when the entry's modification was refused or it changed meanwhile
// (left, when given, is told why): the caller then stops working on that
// entry.
bool tCopyField(tcDocument* doc, tcEntry* entry, tcNode* node, const tcElement* element, const tcAttribute* attr,
                const std::vector<std::wstring>& queries, const std::wstring& extract,
                const std::wstring& conditionQuery, const std::wstring& conditionMatch, bool addListItems,
                bool append, tcToolWarnings* left = nullptr);
// The copy-from value for a node: the first query that yields text on the
// node or, failing that, on the entry; then the extraction (the groups of
// every match, concatenated).
std::wstring tCopyFieldValue(const tcNode* node, const tcEntry* entry, const std::vector<std::wstring>& queries,
                             const std::wstring& extract);
// Whether a progress dot follows the k-th of n entries (at most ten dots).
bool tToolProgressDot(int k, int n);

// The Tools-menu entry. False when it changed nothing: the form cancelled,
// the field it names not in the structure, the entries' load cancelled, or
// no entry took a value.
bool Tools_CopyField(tcDocument* doc);
