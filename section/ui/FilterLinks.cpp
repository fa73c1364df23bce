// The quick filters that links build, in every target window of the link.
#include "fendcore/filter/Filter.h"
#include "fendcore/log/Log.h"
#include "fendcore/base/StrUtil.h"
#include "section/LinkFilters.h"
#include "section/LinkWords.h"
#include "section/SectionModel.h"
#include "section/ui/SectionFilter.h"
#include "section/ui/SectionLinks.h"
#include "section/ui/SectionStatistics.h"
#include "statistics/StatsController.h"

void CFilterPart::DeclareLinks(tcCommandDeclarations& d) {
  typedef const tsCommandContext& C;
  tDeclarePartLink<CFilterPart>(d, LINK_FILTER_UNAPPLY, [](CFilterPart& f, const tsLink&, C) {
    // Windows without a filter are no special case here, as the call made on each target unapplies
    // a filter if there is one.
    for (CFilterPart* t : tTargetSectionParts<CFilterPart>(&f.Host())) t->UnapplyFilterIfAny();
  });
  // Each quick-filter word builds or picks its filter as its row says, in
  // every target window.
  for (const tsLinkFilterWord& row : tLinkFilterWords()) {
    // The lambda keeps a pointer to the table row and not a copy, so the table must outlive the
    // declared commands.
    const tsLinkFilterWord* filter = &row;
    tDeclarePartLink<CFilterPart>(d, row.word,
                                  [filter](CFilterPart& f, const tsLink& l, C) { f.ApplyLinkFilter(*filter, l); });
  }
  // The statistics' sibling patterns filter through the statistics part.
  tDeclarePartLink<CFilterPart>(d, LINK_FILTER_SIBLING_PATTERN_ADJACENT,
                                [](CFilterPart& f, const tsLink& l, C) { f.LinkSiblingPatternAdjacent(l.args); });
  tDeclarePartLink<CFilterPart>(d, LINK_FILTER_SIBLING_PATTERN,
                                [](CFilterPart& f, const tsLink& l, C) { f.LinkSiblingPattern(l.args); });
}

// Runs one row of the word table for a link. A row with a build function makes a new filter for
// each target window; a row without one leaves each window to find its ready filter from the link.
void CFilterPart::ApplyLinkFilter(const tsLinkFilterWord& word, const tsLink& l) {
  const std::vector<CFilterPart*> targets = tTargetSectionParts<CFilterPart>(&Host());
  if (word.build) {
    for (CFilterPart* w : targets) {
      // Built inside the loop, so each window receives the result of its own build call and not a
      // filter shared with another window.
      tcFilter* f = word.build(Model().Document(), l);
      if (!f) return;  // the arguments do not resolve: no window gets one
      w->ApplyNewUserFilter(f);
    }
    return;
  }
  for (CFilterPart* w : targets) w->ApplyReadyFilter(l);
}

void CFilterPart::QuickFilter(const tsLink& link) {
  // Takes the same route as a clicked link, for callers that hold a link already. A word that is
  // not in the table changes nothing and is just logged.
  if (const tsLinkFilterWord* word = tLinkFilterWordOf(link.word))
    ApplyLinkFilter(*word, link);
  else
    kwLog(L"Link %ls: not a filter link", tLinkWordName(link.word));
}

void CFilterPart::LinkSiblingPatternAdjacent(const std::wstring& args) {
  const std::vector<std::wstring> items = tSplitLinkArgs(args);
  // The four items are read as number, ID, number, ID. With any other count the link is ignored,
  // which also keeps the indexes below in range.
  if (items.size() != 4) return;
  for (CFilterPart* w : tTargetSectionParts<CFilterPart>(&Host()))
    tStatsFilterSiblingPatternAdjacent(Model().Document(), tSectionPart<CStatisticsPart>(&w->Host()),
                                       tStringToInt(items[0]), tStringToID(items[1]), tStringToInt(items[2]),
                                       tStringToID(items[3]));
}

void CFilterPart::LinkSiblingPattern(const std::wstring& args) {
  const std::vector<std::wstring> items = tSplitLinkArgs(args);
  // Without items there is no pattern to filter by, so the windows keep the filter they have.
  if (items.empty()) return;
  std::vector<int> ids;
  for (const std::wstring& id : items) ids.push_back(tStringToID(id));
  // The list of IDs is built once and handed to each target together with the statistics part of
  // that same window, not of the window that was clicked.
  for (CFilterPart* w : tTargetSectionParts<CFilterPart>(&Host()))
    tStatsFilterSiblingPattern(Model().Document(), tSectionPart<CStatisticsPart>(&w->Host()), ids);
}
