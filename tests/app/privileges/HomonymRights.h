#pragma once
// What the tests of the right on the homonym numbers share: what their
// sessions need around them, and a headword's numbers as a session reads
// them.
#include <algorithm>
#include <string>
#include <vector>

#include "fendcore/app/AppContext.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "storage/DatabaseSupport.h"
#include "support/ServiceDoubles.h"
#include "support/StorageDoubles.h"
#include "support/TestSupport.h"

namespace homonymrights {

// Nobody to answer a question, the services' doubles, a local cache of
// their own.
struct tsAround {
  dbtest::ScopedSettings settings;
  tcServiceDoubles doubles;
  tsScopedStorageWindows storageWindows;
  testsupport::TempDir cacheDir;
  testsupport::ScopedEnv cacheEnv{"NOMYRA_USER_CACHE_DIR", cacheDir.path()};
  tsAround() { tApp()->SetNoUserInteraction(true); }
  ~tsAround() { tApp()->SetNoUserInteraction(false); }
};

// The numbers of the headword's entries in the section, by their IDs'
// order (the order they were made and stored in).
inline std::vector<int> HomonymNumbers(const tcLanguage* section, const std::wstring& headword) {
  std::vector<tcEntry*> found = section->FindEntries(headword);
  std::sort(found.begin(), found.end(), [](const tcEntry* a, const tcEntry* b) { return a->GetID() < b->GetID(); });
  std::vector<int> numbers;
  for (const tcEntry* e : found) numbers.push_back(e->GetHomNum());
  return numbers;
}

}  // namespace homonymrights
