#pragma once
// The element details page and its tables.
#include <string>

#include "common/ValuePatterns.h"
#include "statistics/Details.h"
#include "statistics/StatisticsView.h"

// The attribute-pattern table and the child-pattern table (with or
// without text children) of an element type; rows in ID order.
void statsOAPC(std::string& out, const tcDocument* doc, const tcElement* element, const tAttrPatternCounts& counts);
void statsOCPC(std::string& out, const tcDocument* doc, const tcElement* element, const tChildPatternCounts& counts,
               bool withText);
// The parents, children, child-type sets and siblings of an element type.
void statsED2H(std::string& out, tcStatisticsView* view, const tcElement* element, const tsElementDetails& details,
               bool withLinks);
// The body of "SHOW_DETAILS": one element type over the document and each
// section, or every element type when the ID names none.
bool tStatsWriteDetailsPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page);
