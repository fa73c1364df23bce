#pragma once
// The node-sort tool: re-sorts every instance of one element type among
// its siblings by an attribute, a query result, or both (primary and
// secondary key), in the current section or all sections. A dry run always
// comes first: it finds the entries that would change, which can be tagged
// and listed before anything changes. Settings in "/Tool/NodeSort".
#include <set>
#include <string>
#include <vector>

#include "tools/ToolCommon.h"

class tcDocument;
class tcEntry;

const std::vector<tsToolSetting>& tNodeSortSettings();
// The entries of the set in document order.
std::vector<tcEntry*> tEntriesInDocumentOrder(const tcDocument* doc, const std::set<tcEntry*>& entries);
// The list of entries of the reports: their short texts, ten to a line,
// separated by ", ", lines ended by "\r\n".
std::wstring tNodeSortEntryList(const std::vector<tcEntry*>& entries);

// The Tools-menu entry. True when it sorted, or made the dry run asked
// for; false when it did neither: the document not locked, the form
// cancelled or naming nothing it can sort, a question declined, the
// entries' load cancelled, or nothing to sort.
bool Tools_NodeSort(tcDocument* doc);
