/*
 * Turns the element IDs of a link into a newly allocated sibling filter and passes it to the
 * window's target, testing the target first so that nothing is allocated without one.
 */
#include "statistics/StatsController.h"

#include <set>

#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/MoreFilters.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"

namespace {
// IDs of 0 or below give null before the cast to unsigned could wrap them.
tcElement* ElementOf(tcDocument* doc, int id) {
  return doc && id > 0 ? doc->GetDTD()->GetElementByID(static_cast<uint32_t>(id)) : nullptr;
}
}  // namespace

bool tStatsFilterSiblingPattern(tcDocument* doc, tiStatsFilterTarget* target, const std::vector<int>& elementIds) {
  tcDebugContext scope("tStatsFilterSiblingPattern");
  if (!target) return false;
  // The set drops repeated IDs. If no ID resolves, a filter with an empty set is still handed
  // over.
  std::set<tcElement*> elements;
  for (int id : elementIds)
    if (tcElement* e = ElementOf(doc, id)) elements.insert(e);
  target->TakeStatsFilter(new tcFilterSiblingPattern(elements));
  return true;
}

bool tStatsFilterSiblingPatternAdjacent(tcDocument* doc, tiStatsFilterTarget* target, int firstClass, int firstId,
                                        int secondClass, int secondId) {
  tcDebugContext scope("tStatsFilterSiblingPatternAdjacent");
  if (!target) return false;
  tcFilterSiblingPatternAdjacent* f = new tcFilterSiblingPatternAdjacent;
  f->m_Descriptors.emplace_back(firstClass, ElementOf(doc, firstId));
  f->m_Descriptors.emplace_back(secondClass, ElementOf(doc, secondId));
  target->TakeStatsFilter(f);
  return true;
}
