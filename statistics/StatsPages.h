#pragma once
// The pages that statistics links open: which page a command writes, its
// header, whether it first loads every entry, and where it goes.
#include <functional>
#include <string>

#include "statistics/StatisticsView.h"

class tcCommandDeclarations;
struct tsCommandContext;
struct tsCommandState;

// Declares the commands of the links that open the view's pages (named
// "link.<word>" in lower case: "link.show_details"), each a word of the
// named page that shows the links, run with the link's argument text: on
// the view the context names (viewOf), once its arguments are of its
// page's shape, else refused. when: their further rule (none: always).
void tDeclareStatsPageLinks(tcCommandDeclarations& d, const std::string& page,
                            std::function<tcStatisticsView*(const tsCommandContext& c)> viewOf,
                            std::function<bool(const tsCommandState& state)> when);

// Opens the page of a page command (not FILTER_CHILD_SECTION). Always true:
// the link is the view's even when nothing is shown.
bool tStatsOpenPage(tcStatisticsView* view, const tsStatsLink& link);

// Page writers (they return false when the user cancelled).
bool tStatsWriteChildParentPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page);
