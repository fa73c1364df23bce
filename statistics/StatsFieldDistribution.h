#pragma once
// The field-distribution page and its plots.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "statistics/StatisticsView.h"

// The pixel columns of a section's strips: n - 1 (at least 2) for 1 to
// 1400 entries, else 1400.
unsigned tStatsFieldDistributionWidth(int entries);
// Entries by the first letter A to Z of their upper-cased headword; all
// 26 letters present.
void tStatsLetterCounts(const tcLanguage* section, std::map<int, int>& counts);
// The alphabet bar: each letter as wide as its share of the entries.
void tPlotAlphabet(std::string& html, const std::map<int, int>& counts, unsigned width);
// One strip: a column per pixel, tinted by its hits (positions 0 to 1).
void tPlotDistribution(std::string& html, const std::vector<double>& positions, unsigned width, uint32_t colour);

bool tStatsWriteFieldDistributionPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page);
