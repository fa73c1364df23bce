// The quick filters that links build, in every target window of the link.
#include "fendcore/filter/Filter.h"
#include "fendcore/log/Log.h"
#include "fendcore/base/StrUtil.h"
#include "section/LinkFilters.h"
#include "section/LinkWords.h"
#include "section/SectionModel.h"
#include "section/ui/SectionFilter.h"
#include "section/ui/SectionQuickFilters.h"
#include "section/ui/SectionLinks.h"
#include "section/ui/SectionStatistics.h"
#include "statistics/StatsController.h"

// Handlers run on the part of the window the link was used in, and reach the other windows through
// tTargetSectionParts with that part's host.
void CQuickFilterPart::DeclareLinks(tcCommandDeclarations& d) {
  typedef const tsCommandContext& C;
  tDeclarePartLink<CQuickFilterPart>(d, LINK_FILTER_UNAPPLY, [](CQuickFilterPart& f, const tsLink&, C) {
    for (CFilterPart* t : tTargetSectionParts<CFilterPart>(&f.Host())) t->UnapplyFilterIfAny();
  });
  // Each quick-filter word builds or picks its filter as its row says, in
  // every target window.
  for (const tsLinkFilterWord& row : tLinkFilterWords()) {
    // The handler keeps a pointer to the table's row, not a copy, so the table behind
    // tLinkFilterWords() has to live as long as the declared links.
    const tsLinkFilterWord* filter = &row;
    tDeclarePartLink<CQuickFilterPart>(d, row.word,
                                  [filter](CQuickFilterPart& f, const tsLink& l, C) { f.ApplyLinkFilter(*filter, l); });
  }
  // The statistics' sibling patterns filter through the statistics part.
  tDeclarePartLink<CQuickFilterPart>(d, LINK_FILTER_SIBLING_PATTERN_ADJACENT,
                                [](CQuickFilterPart& f, const tsLink& l, C) { f.LinkSiblingPatternAdjacent(l.args); });
  tDeclarePartLink<CQuickFilterPart>(d, LINK_FILTER_SIBLING_PATTERN,
                                [](CQuickFilterPart& f, const tsLink& l, C) { f.LinkSiblingPattern(l.args); });
}

// A word with a build function makes a new filter from the link's arguments; one without leaves it
// to each window to pick a ready filter. The targets are collected once, before any filter is
// applied.
void CQuickFilterPart::ApplyLinkFilter(const tsLinkFilterWord& word, const tsLink& l) {
  const std::vector<CQuickFilterPart*> targets = tTargetSectionParts<CQuickFilterPart>(&Host());
  if (word.build) {
    for (CQuickFilterPart* w : targets) {
      // Built inside the loop so that each window gets a filter object of its own. The document is
      // that of the part the link ran on, also for the other windows.
      tcFilter* f = word.build(Model().Document(), l);
      if (!f) return;  // the arguments do not resolve: no window gets one
      w->m_Filters.ApplyNewUserFilter(f);
    }
    return;
  }
  for (CQuickFilterPart* w : targets) w->ApplyReadyFilter(l);
}

// Takes a link directly, without the command declarations. A word that is not in the filter table
// is only logged and changes no filter.
void CQuickFilterPart::QuickFilter(const tsLink& link) {
  if (const tsLinkFilterWord* word = tLinkFilterWordOf(link.word))
    ApplyLinkFilter(*word, link);
  else
    kwLog(L"Link %ls: not a filter link", tLinkWordName(link.word));
}

void CQuickFilterPart::LinkSiblingPatternAdjacent(const std::wstring& args) {
  const std::vector<std::wstring> items = tSplitLinkArgs(args);
  // Exactly four items are needed, as two pairs of a number and an ID. Any other count is ignored
  // without a message, and the fixed indexes below depend on that.
  if (items.size() != 4) return;
  for (CQuickFilterPart* w : tTargetSectionParts<CQuickFilterPart>(&Host()))
    tStatsFilterSiblingPatternAdjacent(Model().Document(), tSectionPart<CStatisticsPart>(&w->Host()),
                                       tStringToInt(items[0]), tStringToID(items[1]), tStringToInt(items[2]),
                                       tStringToID(items[3]));
}

// Takes one or more IDs and passes them on in the order of the link. Each target window filters
// through the statistics part of its own host.
void CQuickFilterPart::LinkSiblingPattern(const std::wstring& args) {
  const std::vector<std::wstring> items = tSplitLinkArgs(args);
  if (items.empty()) return;
  std::vector<int> ids;
  for (const std::wstring& id : items) ids.push_back(tStringToID(id));
  for (CQuickFilterPart* w : tTargetSectionParts<CQuickFilterPart>(&Host()))
    tStatsFilterSiblingPattern(Model().Document(), tSectionPart<CStatisticsPart>(&w->Host()), ids);
}
