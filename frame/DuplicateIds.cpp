/*
 * Finds nodes that share an ID and gives the later ones fresh IDs. tRepairDuplicateIDs takes a
 * node list, such as tFindDuplicateIDs returns, and its order decides which node keeps the ID.
 */
#include "frame/DuplicateIds.h"

#include <set>

#include "common/DuplicateIDs.h"
#include "common/RequestLoad.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"

std::vector<tcNode*> tFindDuplicateIDs(const tcDocument* doc) {
  // The sections, their entries and everything in them.
  return tDuplicateIDsInOrder(doc ? doc->GetDictionary() : nullptr);
}

std::wstring tDuplicateIDsWarning(int nodes) {
  return loc::TrFill("DUPLICATE_IDS_FOUND_BEFORE_SAVE", {std::to_wstring(nodes)});
}

int tRepairDuplicateIDs(tcDocument* doc, const std::vector<tcNode*>& nodes,
                        const std::function<bool(tcEntry*)>& mayChange, std::vector<tsRenumbered>* done) {
  if (!doc) return 0;
  std::set<uint32_t> seen;
  int repaired = 0;
  for (tcNode* n : nodes) {
    const uint32_t id = n->GetID();
    // For IDs 7, 9, 7 the first two inserts succeed and are skipped; only the third node is
    // renumbered. Zero never counts as a duplicate.
    if (!id || seen.insert(id).second) continue;
    tcEntry* entry = tGetNodeEntry(n);
    // Loading comes before the permission question, so an entry that can't be loaded is never
    // asked about.
    if (entry && !tRequestLoadSafe(entry)) continue;
    if (entry && mayChange && !mayChange(entry)) continue;
    const uint32_t fresh = doc->AssignID();
    if (!fresh || !n->SetID(fresh)) {
      kwLog(L"tRepairDuplicateIDs: no fresh ID for node %u", id);
      continue;
    }
    if (done) done->push_back({n, id, fresh});
    if (entry) entry->SetChanged(true, false);
    ++repaired;
  }
  if (repaired) doc->SetDirty(true);
  return repaired;
}
