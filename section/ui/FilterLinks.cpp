// The quick filters that links build, in every target window of the link.
#include "fendcore/filter/Filter.h"
#include "fendcore/log/Log.h"
#include "fendcore/base/StrUtil.h"
#include "search/MarkupChecks.h"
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
    for (CFilterPart* t : tTargetSectionParts<CFilterPart>(&f.Host())) t->UnapplyFilterIfAny();
  });
  for (teLinkWord word :
       {LINK_FILTER_CHILD, LINK_FILTER_PARSEERRORTYPE, LINK_FILTER_CHILD_NUM, LINK_FILTER_ELEMENT,
        LINK_FILTER_NUM_LIST_ITEMS_COUNT, LINK_FILTER_LIST_ITEM, LINK_FILTER_NUMREFSCOUNT, LINK_FILTER_REFTYPE,
        LINK_FILTER_LIST, LINK_FILTER_SIBLING_PATTERN_ADJACENT, LINK_FILTER_SIBLING_PATTERN,
        LINK_FILTER_CHILD_PATTERN_MULTI, LINK_FILTER_CHILD_PATTERN, LINK_FILTER_ATTRIBUTE_PATTERN,
        LINK_FILTER_ATTRIBUTE, LINK_FILTER_CLASS})
    tDeclarePartLink<CFilterPart>(d, word, [](CFilterPart& f, const tsLink& l, C) { f.QuickFilter(l); });
}

void CFilterPart::QuickFilter(const tsLink& l) {
  const std::vector<CFilterPart*> targets = tTargetSectionParts<CFilterPart>(&Host());
  if (tIsBuildingFilterWord(l.word)) {
    for (CFilterPart* w : targets) {
      tcFilter* f = tNewLinkFilter(Model().Document(), l);
      if (!f) return;  // the arguments do not resolve: no window gets one
      w->ApplyNewUserFilter(f);
    }
    return;
  }
  if (tIsReadyFilterWord(l.word)) {
    for (CFilterPart* w : targets) w->ApplyReadyFilter(l);
    return;
  }
  const std::vector<std::wstring> items = tSplitLinkArgs(l.args);
  if (l.word == LINK_FILTER_SIBLING_PATTERN_ADJACENT) {
    if (items.size() != 4) return;
    for (CFilterPart* w : targets)
      tStatsFilterSiblingPatternAdjacent(Model().Document(), tSectionPart<CStatisticsPart>(&w->Host()), tStringToInt(items[0]),
                                         tStringToID(items[1]), tStringToInt(items[2]), tStringToID(items[3]));
    return;
  }
  if (l.word == LINK_FILTER_SIBLING_PATTERN) {
    if (items.empty()) return;
    std::vector<int> ids;
    for (const std::wstring& id : items) ids.push_back(tStringToID(id));
    for (CFilterPart* w : targets) tStatsFilterSiblingPattern(Model().Document(), tSectionPart<CStatisticsPart>(&w->Host()), ids);
    return;
  }
  if (l.word == LINK_FILTER_CLASS) {
    // The error check's two filters, by class name; any other name builds none.
    for (CFilterPart* w : targets) {
      tcFilter* f = nullptr;
      if (l.args == L"tcFilterMarkupOrBracketError")
        f = new tcFilterMarkupOrBracketError();
      else if (l.args == L"tcFilterRedundantWhitespace")
        f = new tcFilterRedundantWhitespace();
      if (!f) return;
      w->ApplyNewUserFilter(f);
    }
    return;
  }
  kwLog(L"Link %ls: not a filter link", tLinkWordName(l.word));
}

