#pragma once
// Filters scripts make: tcFilter(expression [, document]) reads the filter
// expression language (fendcore/filter/FilterExpr.h: the text
// GetFilterString writes, e.g. AND("[Element: English]", "[Text: net]"))
// with the document's labels, and gives one filter that owns every filter
// the expression made. A section window takes such a filter over when it
// applies it (AddAndApplyUserFilter).
#include <cstdint>
#include <vector>

#include "lua/LuaRuntime.h"

class tcFilter;

// Live-object kind of filters: a value of a filter that went fails its checks.
enum { tlLiveFilter = 170 };

// new, new_local and the call of the class table: (class, expression
// [, document]); a text that does not parse raises "filter expression: ...".
int tlFilterNew(lua_State* L);
int tlFilterNewLocal(lua_State* L);

// The operands of a combination (AND, OR, SAMENODE), the one of a NOT;
// none for other filters.
std::vector<tcFilter*> tlFilterOperands(tcFilter* filter);
// The entry IDs an entry-set filter holds, in rising order; none for other
// filters.
std::vector<uint32_t> tlFilterEntries(tcFilter* filter);
// tcDocument:SetFilter: the document keeps only filters the program holds;
// a filter the script made is refused (a window takes it over instead).
void tlCheckProgramFilter(lua_State* L, int lo);
