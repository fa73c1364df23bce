#include "fendcore/model/NodeSet.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {
// Every live node set; the model reports departing nodes to each. The
// registry and its lock are never destroyed: node sets held by objects
// that go when the process ends (services) take themselves off after this
// file's objects would have gone.
std::vector<tcNodeSet*>& Registry() {
  static auto* sets = new std::vector<tcNodeSet*>;
  return *sets;
}
std::mutex& RegistryMutex() {
  static auto* m = new std::mutex;
  return *m;
}
// How many node sets exist: a node that goes asks them only while any do.
std::atomic<int> g_nSets{0};
// The nodes all sets hold together: while none holds any, a departing node
// (each of the million nodes of a large document that closes) is reported
// without the registry's lock.
std::atomic<long> g_nHeldNodes{0};
}  // namespace

tcNodeSet::tcNodeSet() {
  std::lock_guard<std::mutex> g(RegistryMutex());
  Registry().push_back(this);
  ++g_nSets;
}

tcNodeSet::~tcNodeSet() {
  std::lock_guard<std::mutex> g(RegistryMutex());
  --g_nSets;
  g_nHeldNodes -= (long)m_Set.size();
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

tcNodeSet::tcNodeSet(const tcNodeSet& o) : m_Nodes(o.m_Nodes), m_Set(o.m_Set) {
  std::lock_guard<std::mutex> g(RegistryMutex());
  Registry().push_back(this);
  ++g_nSets;
  g_nHeldNodes += (long)m_Set.size();
}

tcNodeSet& tcNodeSet::operator=(const tcNodeSet& o) {
  const long before = (long)m_Set.size();
  m_Nodes = o.m_Nodes;
  m_Set = o.m_Set;
  g_nHeldNodes += (long)m_Set.size() - before;
  return *this;
}

void tcNodeSet::AddNode(tcNode* n) {
  if (n && m_Set.insert(n).second) {
    ++g_nHeldNodes;
    m_Nodes.push_back(n);
  }
}

void tcNodeSet::RemoveNode(tcNode* n) {
  if (m_Set.erase(n)) {
    --g_nHeldNodes;
    m_Nodes.erase(std::remove(m_Nodes.begin(), m_Nodes.end(), n), m_Nodes.end());
  }
}

void tcNodeSet::Clear() {
  g_nHeldNodes -= (long)m_Set.size();
  m_Nodes.clear();
  m_Set.clear();
}

void tcNodeSet::NodeGone(const tcNode* n) {
  if (g_nSets.load(std::memory_order_relaxed) == 0 || g_nHeldNodes.load(std::memory_order_relaxed) == 0) return;
  std::lock_guard<std::mutex> g(RegistryMutex());
  for (tcNodeSet* s : Registry())
    if (s->m_Set.erase(n)) {
      --g_nHeldNodes;
      s->m_Nodes.erase(std::remove(s->m_Nodes.begin(), s->m_Nodes.end(), n), s->m_Nodes.end());
    }
}
