#pragma once
// Entity, font, Lua, memory, characters and values pages.
#include <cstdint>
#include <map>
#include <string>

#include "statistics/StatisticsView.h"

class tcProgressDialog;

// Memory taken by a document's nodes, by kind of node: bytes and instances.
struct tsMemStats {
  std::map<std::wstring, uint64_t> bytes;
  std::map<std::wstring, int32_t> instances;
};
void tStatsMemoryStatistics(const tcNode* root, tsMemStats& stats);

// Every entity reference used with its count and definition (green when
// the structure defines it, red when not), then the defined ones never used.
void StatsViewAppendEntity(tcStatisticsView* view, std::string& html);
// The style, attribute and document-property scripts of the document.
void StatsViewAppendLua(tcStatisticsView* view, std::string& html);
// One field's characters (all text without element type) with their
// counts, code points and names; sets cancelled when the user cancelled.
void StatsViewAppendCharacterTable(tcDocument* doc, int pass, unsigned passes, unsigned expected,
                                   const tcElement* element, const tcAttribute* attr, bool& cancelled,
                                   tcProgressDialog* progress, const std::wstring& heading, std::string& html);

bool tStatsWriteMemoryPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page);
bool tStatsWriteCharactersPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page);
bool tStatsWriteValuesPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page);
bool tStatsWriteEntitiesPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page);
bool tStatsWriteFontsPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page);
bool tStatsWriteLuaPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page);
