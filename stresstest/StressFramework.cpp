/*
 * Holds the weighted action list behind the testers, and the random text helper. Actions are
 * registered with a weight, picked by a random draw and run one per call.
 */
#include "stresstest/StressFramework.h"

#include "fendcore/log/Log.h"
#include "stresstest/StressTests.h"

void tcActionList::AddAction(unsigned id, unsigned weight, const std::wstring& name, const std::wstring& description,
                             tcActionFunc* action) {
  auto r = std::make_unique<tsActionRecord>();
  r->id = id;
  r->weight = weight;
  r->name = name;
  r->description = description;
  r->action.reset(action);
  m_aActions.push_back(std::move(r));
}

tsActionRecord* tcActionList::GetActionByID(unsigned id) {
  for (auto& r : m_aActions)
    if (r->id == id) return r.get();
  return nullptr;
}

tsActionRecord* tcActionList::PickWeighted(unsigned draw) {
  unsigned long long total = 0;
  for (auto& r : m_aActions) total += r->weight;
  if (total == 0) return nullptr;
  // Weights 2, 0, 3 give total 5. A draw of 7 gives v = 2, which passes the first row (v becomes
  // 0) and the zero-weight row, then picks the third as 0 < 3.
  unsigned long long v = draw % total;
  for (auto& r : m_aActions) {
    if (v < r->weight) return r.get();
    v -= r->weight;
  }
  return nullptr;
}

int tcStressTestGenericActionList::DoRandomAction() {
  tsActionRecord* r = m_Actions.PickWeighted(static_cast<unsigned>(tStressRand()));
  if (!r) return 0;
  tcLog::Log(L"TesterAction:%ls", r->name.c_str());
  if (r->action) r->action->DoAction();
  return 0;
}

std::wstring tGenRandomJumble(int least, int greatest, const std::wstring& chars) {
  std::wstring s;
  if (chars.empty() || greatest < least || greatest <= 0) return s;
  // Both bounds are included: -3 and 4 give a length from 0 to 4.
  if (least < 0) least = 0;
  const int n = least + tStressRand() % (greatest - least + 1);
  s.reserve(n);
  for (int i = 0; i < n; ++i) s += chars[tStressRand() % chars.size()];
  return s;
}
