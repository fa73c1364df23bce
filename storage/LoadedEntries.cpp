#include "storage/LoadedEntries.h"

#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "storage/CheckoutKeeper.h"
#include "storage/ODBCFollower.h"
#include "storage/ODBCState.h"

void tcLoadedEntries::Gone(tcNode* node) {
  Evt_NodeDeleteFromDoc.Trigger(nullptr, node);
  tcNodeSet::NodeGone(node);
  for (tcNode* c : node->GetChildren()) Gone(c);
}

bool tcLoadedEntries::HeldInMemory(uint32_t id) const {
  if (!m_Checkouts.Holds(id)) return false;
  const std::lock_guard<std::mutex> guard(m_UnreadMutex);
  return !m_HeldUnread.count(id);
}

bool tcLoadedEntries::MarkLoaded(tcNode* node) {
  if (node) {
    const std::lock_guard<std::mutex> guard(m_UnreadMutex);
    m_HeldUnread.erase(node->GetID());
  }
  if (node && !m_Checkouts.Holds(node->GetID())) m_Loaded[node->GetID()] = node;
  return !m_State.pFollower || m_State.pFollower->Marked(node, true, true);
}

bool tcLoadedEntries::MarkNotLoaded(tcNode* node) {
  if (node) m_Loaded.erase(node->GetID());
  return !m_State.pFollower || m_State.pFollower->Marked(node, false, true);
}

void tcLoadedEntries::Detach(tcNode* node) {
  if (!node || !m_IO.GetDoc()) return;
  m_Loaded.erase(node->GetID());
  m_Checkouts.LetGo(node->GetID());
  if (!node->GetParent()) return;
  // Deleted in the database already: the windows and selections let go of
  // the nodes, but the document does not note a deletion for its next save.
  Gone(node);
  node->RemoveNode();
}

void tcLoadedEntries::Delete(tcNode* node) {
  if (m_State.pFollower) m_State.pFollower->Deleting(node);
  tcDocument* doc = m_IO.GetDoc();
  if (!node || !doc) return;
  kwLog(L"DeleteNode");
  Detach(node);
  doc->DeleteTreeFromMem(node);
}

void tcLoadedEntries::FreeGraveyard() {
  if (tcDocument* doc = m_IO.GetDoc())
    for (tcNode* n : m_aGraveyard) doc->DeleteTreeFromMem(n);
  m_aGraveyard.clear();
}

void tcLoadedEntries::DebugConsistencyCheck() const {
  kwLog(L"Deleteds: %d node(s) awaiting release", static_cast<int>(m_aGraveyard.size()));
  for (tcNode* n : m_aGraveyard)
    if (n && n->GetParent())
      kwLog(L"DELETED NODE STILL ATTACHED: ID=%u", n->GetID());
}

void tcLoadedEntries::Clear(tcNode* node) {
  if (!node) return;
  // Nothing is logged here: a load clears every entry it reads, and the
  // log flushes each line it is given.
  // The windows let go of the nodes that go (a list indexed by terms has
  // rows that point at them).
  tcDocument* doc = m_IO.GetDoc();
  while (tcNode* child = node->GetFirstChild()) {
    if (doc) Gone(child);
    child->RemoveNode();
    if (doc)
      doc->DeleteTreeFromMem(child);
    else
      tDeleteNode(child);
  }
  std::vector<uint32_t> ids;
  for (const tsAttrValue& a : node->GetAttributeValues())
    if (a.id != 1 && a.id != 6) ids.push_back(a.id);
  for (uint32_t id : ids) node->RemoveAttribute(id);
  if (auto* entry = tNodeCast<tcEntry>(node))
    if (tcLanguage* section = entry->GetSection()) section->m_bRebuildRefCache = true;
}
