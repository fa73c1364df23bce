#include "storage/CallScopes.h"

#include <vector>

#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "storage/KeptCopies.h"

tcCallScopes::tcCallScopes(tcIO& io, tcLostWorkWarnings& warnings) : m_IO(io), m_Warnings(warnings) {}

tcCallScopes::~tcCallScopes() = default;

tcCallScopes::tcScope::tcScope(tcCallScopes& calls) : m_Hold(calls.m_Warnings), m_Calls(calls) {
  if (m_Calls.m_nDepth++ == 0) m_Calls.m_pKept = std::make_unique<tcKeptCopies>(m_Calls.m_IO, m_Calls.m_Warnings);
}

tcCallScopes::tcScope::~tcScope() {
  // The copies first: their warning goes out with the others when the hold
  // ends after this body.
  if (--m_Calls.m_nDepth > 0) return;
  std::unique_ptr<tcKeptCopies> kept = std::move(m_Calls.m_pKept);
  kept.reset();
  m_Calls.ReadChangedEntriesAgain();
}

void tcCallScopes::KeepCopy(tcEntry* entry, const std::wstring& name) {
  if (m_pKept) m_pKept->Keep(entry, name);
}

void tcCallScopes::ReadChangedEntriesAgain() {
  tcDocument* doc = m_IO.GetDoc();
  if (m_ReadAgainLater.empty() || !doc) return;
  std::set<uint32_t> ids;
  ids.swap(m_ReadAgainLater);
  std::vector<tcNode*> unread;
  std::vector<tcEntry*> entries;
  for (uint32_t id : ids) {
    tcNode* n = doc->FindNodeInTree(id);
    if (!n || !n->IsKindOfClass(NODE_ENTRY) || !n->GetParent()) continue;
    entries.push_back(static_cast<tcEntry*>(n));
    if (!m_IO.IsNodeLoaded(n)) unread.push_back(n);
  }
  if (!unread.empty()) {
    // Many read again take a while: the user sees them come in a progress
    // window, as with any other load; a few are read without one.
    constexpr size_t kReadWithProgressFrom = 100;
    bool invalidated = false, cancelled = false;
    if (!m_IO.LoadEntries(unread, false, nullptr, invalidated, cancelled, unread.size() >= kReadWithProgressFrom))
      kwLog(L"%d entries saved by someone else could not be read again", static_cast<int>(unread.size()));
  }
  // Sent by the IO: what was read is as stored, no change of this
  // document's.
  for (tcEntry* e : entries)
    if (e->GetParent()) Evt_EntryChanged.Trigger(&m_IO.Face(), e);
}
