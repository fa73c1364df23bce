#pragma once
// The pages that statistics links open: which page a command writes, its
// header, whether it first loads every entry, and where it goes.
#include <string>

#include "statistics/StatisticsView.h"

// Opens the page of a page command (not FILTER_CHILD_SECTION). Always true:
// the link is the view's even when nothing is shown.
bool tStatsOpenPage(tcStatisticsView* view, const tsStatsLink& link);

// Page writers (they return false when the user cancelled).
bool tStatsWriteChildParentPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page);
