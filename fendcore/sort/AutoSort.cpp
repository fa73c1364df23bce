/*
 * Sorts sibling nodes of the same element type in place, with comparers registered per section. A
 * caller fills a tcNodeAutoSortConfig, hands it to the document's manager and runs tAutoResortAll
 * with a context. That walks the nodes of the entries and has ResortChildren order one parent's
 * children at a time, asking the comparers in the order they were added. Configurations own their
 * comparers and the manager owns the configurations, while the collators and attributes inside
 * comparers are borrowed and must outlive their use.
 */
#include "fendcore/sort/AutoSort.h"

#include <cwchar>
#include <memory>
#include <mutex>

#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/words/StrSearch.h"
#include "fendcore/collate/MergeSort.h"
#include "fendcore/collate/Sort.h"

tcNodeCmp::~tcNodeCmp() = default;

void tcNodeCmp::Destroy() {
  m_pStrCmp = nullptr;
  m_pMethod = nullptr;
}

// Each Init overload sets one collator and clears the other, so initialising a comparer again
// leaves no stale choice behind.
int tcNodeCmp::CmpText(const std::wstring& a, const std::wstring& b) const {
  if (m_pStrCmp) return m_pStrCmp->Cmp(a, b);
  if (m_pMethod) return m_pMethod->Cmp(a, b);
  return teStrcmp(a, b);
}

void tcNodeCmpAttr::Init(tcAttribute* attr, tcStrCmp* cmp) {
  m_pAttr = attr;
  m_pStrCmp = cmp;
  m_pMethod = nullptr;
}

void tcNodeCmpAttr::Init(tcAttribute* attr, tcSortMethod* method) {
  m_pAttr = attr;
  m_pStrCmp = nullptr;
  m_pMethod = method;
}

int tcNodeCmpAttr::CmpNode(tcNode* a, tcNode* b) {
  if (!m_pAttr || !a || !b) return 0;
  const std::wstring va = a->GetAttributeDisplayAsString(m_pAttr), vb = b->GetAttributeDisplayAsString(m_pAttr);
  if (m_pAttr->GetType() == ATTR_NDATA) {
    // Comparing by value puts "9" before "10", which text order would reverse. wcstol gives 0 for
    // an empty or non-numeric value, so such a node ties with a real 0.
    const long x = std::wcstol(va.c_str(), nullptr, 10), y = std::wcstol(vb.c_str(), nullptr, 10);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return CmpText(va, vb);
}

void tcNodeCmpAttr::Destroy() {
  tcNodeCmp::Destroy();
  m_pAttr = nullptr;
}

void tcNodeCmpQuery::Init(const std::wstring& query, tcStrCmp* cmp) {
  m_sQuery = query;
  m_pStrCmp = cmp;
  m_pMethod = nullptr;
}

void tcNodeCmpQuery::Init(const std::wstring& query, tcSortMethod* method) {
  m_sQuery = query;
  m_pStrCmp = nullptr;
  m_pMethod = method;
}

int tcNodeCmpQuery::CmpNode(tcNode* a, tcNode* b) {
  if (m_sQuery.empty() || !a || !b) return 0;
  return CmpText(tQueryS(a, m_sQuery), tQueryS(b, m_sQuery));
}

void tcNodeCmpQuery::Destroy() {
  tcNodeCmp::Destroy();
  m_sQuery.clear();
}

// ---------------------------------------------------------------------------

tcNodeAutoSortConfig::tcNodeAutoSortConfig() = default;

tcNodeAutoSortConfig::~tcNodeAutoSortConfig() {
  for (auto& kv : m_Cmps)
    for (tcNodeCmp* c : kv.second) delete c;
}

void tcNodeAutoSortConfig::AddElementCmp(tcElement* element, tcNodeCmp* cmp) {
  // Ownership passes even when the call is refused, so the caller must not delete cmp. Add a given
  // pointer once only, as the destructor deletes every stored one.
  if (!element || !cmp) {
    delete cmp;
    return;
  }
  m_Cmps[element].push_back(cmp);
}

const std::vector<tcNodeCmp*>* tcNodeAutoSortConfig::GetElemNodeCmps(const tcElement* element) const {
  auto it = m_Cmps.find(element);
  return it == m_Cmps.end() || it->second.empty() ? nullptr : &it->second;
}

tcAutoSortManager::tcAutoSortManager() = default;
tcAutoSortManager::~tcAutoSortManager() { Clear(); }

void tcAutoSortManager::SetAutoSortConfig(const tcLanguage* section, tcNodeAutoSortConfig* config) {
  auto it = m_Configs.find(section);
  if (it != m_Configs.end()) {
    // Without this return, setting the same pointer again would free the configuration and then
    // store it dangling. A null config just removes the old one.
    if (it->second == config) return;
    delete it->second;
    m_Configs.erase(it);
  }
  if (config) m_Configs[section] = config;
}

tcNodeAutoSortConfig* tcAutoSortManager::GetAutoSortConfig(const tcLanguage* section) const {
  auto it = m_Configs.find(section);
  return it == m_Configs.end() ? nullptr : it->second;
}

void tcAutoSortManager::Clear() {
  for (auto& kv : m_Configs) delete kv.second;
  m_Configs.clear();
}

namespace {
// The key of a document's auto-sort manager among its parts.
const char kAutoSortPart = 0;

std::unique_ptr<tiDocumentPart> MakeManager() { return std::make_unique<tcAutoSortManager>(); }
}  // namespace

tcAutoSortManager* tGetDocAutoSortManager(const tcDocument* doc) {
  if (!doc) return nullptr;
  // The key is the address of kAutoSortPart, not its value. The cast holds because parts under
  // this file-local key are made by MakeManager.
  return static_cast<tcAutoSortManager*>(doc->GetPart(&kAutoSortPart, MakeManager));
}

void tDeleteDocAutoSortManager(const tcDocument* doc) {
  // Manager pointers fetched earlier must not be used after this.
  if (doc) doc->DropPart(&kAutoSortPart);
}

void tcAutoSortContext::InitSortContext(std::set<tcEntry*>* changed, bool dryRun) {
  m_pChanged = changed;
  m_bDryRun = dryRun;
}

// ---------------------------------------------------------------------------

int tNodeCmpHelper(tcNode* a, tcNode* b, const std::vector<tcNodeCmp*>& cmps) {
  // A null comparer counts as a tie, so the next one is asked.
  for (tcNodeCmp* c : cmps) {
    const int r = c ? c->CmpNode(a, b) : 0;
    if (r) return r;
  }
  return 0;
}

namespace {

// Sorts the children of one parent; true when their order changed (or
// would change).
bool ResortChildren(tcNode* parent, const tcNodeAutoSortConfig& config, bool dryRun) {
  bool changed = false;
  for (const auto& kv : config.GetAll()) {
    if (kv.second.empty()) continue;
    std::vector<int> slots;
    std::vector<tcNode*> nodes;
    for (int i = 0; i < parent->GetNumChildren(); ++i)
      if (parent->GetChild(i)->GetElement() == kv.first) {
        slots.push_back(i);
        nodes.push_back(parent->GetChild(i));
      }
    if (nodes.size() < 2) continue;
    std::vector<tcNode*> sorted(nodes);
    const std::vector<tcNodeCmp*>& cmps = kv.second;
    tStableMergeSort(sorted, [&cmps](tcNode* x, tcNode* y) { return tNodeCmpHelper(x, y, cmps) < 0; });
    // Ties keep their order, so siblings already sorted give an identical list and aren't reported
    // as changed.
    if (sorted == nodes) continue;
    changed = true;
    if (dryRun) continue;
    // Swap into the same slots, so siblings of other types stay where they are.
    for (size_t k = 0; k < slots.size(); ++k) {
      // Looked up afresh each round, since earlier swaps move nodes. With children c, x, a, b,
      // where x is of another type, the slots are 0, 2, 3 and the sorted order is a, b, c.
      // Swapping 0 and 2 gives a, x, c, b, then swapping 2 and 3 gives a, x, b, c.
      const int at = parent->FindIndex(sorted[k]);
      if (at != slots[k]) parent->SwopChildren(slots[k], at);
    }
  }
  return changed;
}

bool HasConfiguredNode(tcNode* entry, const tcNodeAutoSortConfig& config) {
  // A lone node can't be reordered. The count spans the entry, so two nodes under different
  // parents pass here and ResortChildren then leaves them alone.
  for (const auto& kv : config.GetAll())
    if (entry->GetNumDescendantsOfElementType(kv.first->GetID()) > 1) return true;
  return false;
}

}  // namespace

void tAutoResortAll(tcDocument* doc, tcAutoSortManager* manager, tcAutoSortContext* context) {
  if (!doc || !manager || !context) return;
  bool any = false;
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    tcLanguage* section = doc->GetSection(s);
    const tcNodeAutoSortConfig* config = manager->GetAutoSortConfig(section);
    if (!config || config->IsEmpty()) continue;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
      tcEntry* entry = section->GetEntry(i);
      if (!entry) continue;
      if (!context->m_bIncludeEntriesWithoutElement && !HasConfiguredNode(entry, *config)) continue;
      bool changed = false;
      std::vector<tcNode*> stack{entry};
      while (!stack.empty()) {
        tcNode* n = stack.back();
        stack.pop_back();
        if (n->GetNumChildren() > 1 && ResortChildren(n, *config, context->m_bDryRun)) changed = true;
        for (tcNode* c : n->GetChildren()) stack.push_back(c);
      }
      if (!changed) continue;
      // Filled in dry runs too, and not cleared first, so one set can gather several runs.
      if (context->m_pChanged) context->m_pChanged->insert(entry);
      if (!context->m_bDryRun) {
        entry->SetChanged(true, context->m_bTagChangedEntries);
        any = true;
      }
    }
  }
  if (any) doc->SetDirty();
}
