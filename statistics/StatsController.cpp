#include "statistics/StatsController.h"

#include <cstring>
#include <set>

#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/MoreFilters.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"

namespace {
tcElement* ElementOf(tcDocument* doc, const tcVariant& id) {
  const int n = id.GetInt();
  return doc && n > 0 ? doc->GetDTD()->GetElementByID(static_cast<uint32_t>(n)) : nullptr;
}
}  // namespace

tcVariant tcInterfaceStatsController::ICallMethodNew(const char* method, const std::vector<tcVariant>& args) {
  tcDebugContext scope("tcInterfaceStatsController::ICallMethodNew");
  const bool adjacent = std::strcmp(method, "FilterSiblingPatternAdjacent") == 0;
  if (!adjacent && std::strcmp(method, "FilterSiblingPattern") != 0) return tcVariant(false);
  if (args.size() < 2) return tcVariant(tInterfaceCallRefused("StatsController", method, 2, args.size()));
  tcDocument* doc = static_cast<tcDocument*>(args[0].GetPointerSafe());
  tiStatsFilterTarget* target = static_cast<tiStatsFilterTarget*>(args[1].GetPointerSafe());
  if (!target) return tcVariant(tInterfaceCallRefused("StatsController", method, L"no filter target"));
  if (adjacent) {
    if (args.size() < 6) return tcVariant(tInterfaceCallRefused("StatsController", method, 6, args.size()));
    tcFilterSiblingPatternAdjacent* f = new tcFilterSiblingPatternAdjacent;
    f->m_Descriptors.emplace_back(args[2].GetInt(), ElementOf(doc, args[3]));
    f->m_Descriptors.emplace_back(args[4].GetInt(), ElementOf(doc, args[5]));
    target->TakeStatsFilter(f);
    return tcVariant(true);
  }
  const int n = args.size() > 2 ? args[2].GetInt() : 0;
  std::set<tcElement*> elements;
  for (int i = 0; i < n && static_cast<size_t>(i) + 3 < args.size(); ++i)
    if (tcElement* e = ElementOf(doc, args[static_cast<size_t>(i) + 3])) elements.insert(e);
  target->TakeStatsFilter(new tcFilterSiblingPattern(elements));
  return tcVariant(true);
}
