/*
 * Finds the nodes below one entry that share a non-zero ID and renumbers the later ones of each
 * group. One scan, tDuplicateIDsInOrder, feeds both the set-returning query and the repair. The
 * repair loads the entry, obtains leave to modify it, scans, asks the user, renumbers, reindexes
 * and then sends the change event. A failed load, a refused request or a "no" ends it before any
 * ID is changed.
 */
#include "common/DuplicateIDs.h"
#include "common/Services.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "common/DocumentHelpers.h"
#include "common/Modify.h"
#include "common/RequestLoad.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"

namespace {

std::wstring KindName(const tcNode* n) {
  switch (n->GetClassType()) {
    case NODE_TEXTNODE:
      return g_LocEngine.FindTranslation("TEXTNODE");
    case NODE_ERROR:
      return L"[error]";
    case NODE_CDATA:
      return L"[CDATA]";
    default:
      return n->GetElement() ? n->GetElement()->GetName() : loc::Tr("DUPLICATE_IDS_UNKNOWN_NODE_TYPE");
  }
}

// The text must fit in 127 characters plus the terminator. A format with a single placeholder
// ignores b.
std::wstring Fmt(const wchar_t* fmt, unsigned long a, unsigned long b = 0) {
  wchar_t buf[128];
  swprintf(buf, 128, fmt, a, b);
  return buf;
}

}  // namespace

std::vector<tcNode*> tDuplicateIDsInOrder(const tcNode* node) {
  std::vector<tcNode*> all, dup;
  if (!node) return dup;
  node->GetAllDescendants(all);
  // Two passes are needed because the first member of a group is not known to be a duplicate until
  // the rest are counted. IDs 5, 7, 5 give counts of 2 and 1, so the first and third nodes are
  // returned.
  std::unordered_map<uint32_t, int> count;
  count.reserve(all.size());
  for (tcNode* n : all)
    if (n->GetID()) ++count[n->GetID()];
  for (tcNode* n : all)
    if (n->GetID() && count[n->GetID()] > 1) dup.push_back(n);
  return dup;
}

void tFindDuplicateIDsWithinEntry(const tcNode* node, std::set<tcNode*>& out) {
  tcDebugInfo scope("tFindDuplicateIDsWithinEntry");
  out.clear();
  if (!node) return;
  for (tcNode* n : tDuplicateIDsInOrder(node)) out.insert(n);
}

void tFixDuplicateIDsWithinEntry(tcEntry* entry) {
  kwLog(L"tFixDuplicateIDsWithinEntry");
  if (!entry) return;
  tcDocument* doc = tGetNodeDoc(entry);
  if (!doc) {
    tMessageBox(loc::Tr("DUPLICATE_IDS_NO_DOCUMENT"));
    return;
  }
  if (!tRequestLoadSafe(entry)) {
    tMessageBox(loc::Tr("ENTRY_NOT_LOADED_NO_CHANGES"));
    return;
  }
  {
    teChangedStatus changed = CHANGED_NONE;
    const bool ok = tRequestModifyHelper(doc, entry, changed, 0, nullptr, nullptr);
    // A refused request is no permission either, whatever the status says.
    if (changed != CHANGED_NONE || !ok) {
      tMessageBox(loc::Tr("ENTRY_NOT_CHECKED_OUT_NO_CHANGES"));
      return;
    }
  }
  // Scanned after the load and the modify request, so the pointers come from the tree as those
  // calls left it.
  const std::vector<tcNode*> dup = tDuplicateIDsInOrder(entry);
  // Without user interaction the question is skipped and the renumbering goes ahead.
  if (!tApp()->GetNoUserInteraction()) {
    std::wstring msg = g_LocEngine.FindTranslation("GENERIC_CONFIRM_DANGEROUS");
    msg += L"\r\n\r\n" + loc::TrFill("DUPLICATE_IDS_COUNT", {std::to_wstring(dup.size())}) + L"\r\n\r\n" +
           loc::Tr("DUPLICATE_IDS_DETAILS");
    for (const tcNode* n : dup) {
      msg += L"\r\n" + KindName(n) + L" " + Fmt(L"(ID:%lu)", n->GetID());
      const tcNode* p = n->GetParent();
      if (p && p->GetElement())
        msg += L" " + loc::TrFill("DUPLICATE_IDS_PARENT", {p->GetElement()->GetName(), std::to_wstring(p->GetID())});
    }
    if (!tAskYesNo(msg, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"))) return;
  }
  std::wstring report = loc::Tr("DUPLICATE_IDS_NEW_IDS");
  std::unordered_map<uint32_t, tcNode*> kept;
  for (tcNode* n : dup) {
    const uint32_t old = n->GetID();
    // emplace fails when the ID is already a key. With IDs 5, 7, 5, 7 the first two nodes are kept
    // and the last two go on to be renumbered.
    if (kept.emplace(old, n).second) continue;  // first of its group keeps the ID
    const uint32_t id = doc->GetIDAssigner()->AssignID();
    // With no ID to assign, or a refused SetID, the node stays out of the report and the loop goes
    // on with the next one.
    if (!id || !n->SetID(id)) continue;
    report += Fmt(L" %lu=>%lu", old, id);
  }
  // The ID index may have pointed at a renumbered member: point it back at the keeper.
  for (const auto& k : kept) doc->IndexNode(k.second);
  entry->SetChanged(true, false);
  Evt_EntryChanged.Trigger(nullptr, entry);
  tMessageBox(report);
}
