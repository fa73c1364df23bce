/*
 * Maps GUIDs to sort plug-in factories and runs sort methods on the instances these make. A
 * plug-in is registered first; tcSortMethod::Init then looks up its GUID and creates an instance,
 * InitUsingCfgData configures it from the stored block, and Cmp passes comparisons to it. Without
 * an instance, comparison falls back to teStrcmp. The registry's list is guarded by its mutex,
 * whereas a sort method has no lock of its own.
 */
#include "fendcore/collate/Sort.h"

#include "fendcore/registry/LiveObjects.h"

#include <wx/mstream.h>

#include <algorithm>
#include <cstring>

#include "fendcore/words/StrSearch.h"

// Scripts may hold comparers (a section's sort): theirs fail once it goes.
tcStrCmp::~tcStrCmp() { tcLiveObjects::ObjectGone(this); }

int tcStrCmp::Cmp(const std::wstring& a, const std::wstring& b) { return teStrcmp(a, b); }

tcSort::~tcSort() = default;

int tcSort::Cmp(const std::wstring& a, const std::wstring& b) { return teStrcmp(a, b); }

// These defaults suit a plug-in without settings: any block counts as known, and nothing is saved,
// so UpdateCfgData() leaves the method with an empty block.
int tcSort::InitializeSort(void*, unsigned) { return 0; }

bool tcSort::CanConfigure() { return false; }

bool tcSort::ConfigureSortMethod() { return false; }

void tcSort::SaveCfgBlock(wxOutputStream&) {}

bool tcSort::ReadCfgBlock(wxInputStream&) { return true; }

void tcSort::SortFor(const tcDocument*) {}

// ---------------------------------------------------------------------------

namespace {
tcSortRegistry s_sortRegistry;
}
// The sort plug-ins the program knows.
tcSortRegistry* g_pSortRegistry = &s_sortRegistry;

bool tcSortRegistry::RegisterSortPlugin(const tGUID& guid, const std::wstring& name,
                                        const std::wstring& description,
                                        tSortPluginFactory factory) {
  if (guid.IsNull() || !factory) return false;
  // Held over both the search and the insertion, so that two threads can't register the same GUID.
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const SSortPlugin& p : m_aPlugins)
    if (p.guid == guid) return false;
  SSortPlugin rec;
  rec.guid = guid;
  rec.sName = name;
  rec.sDescription = description;
  rec.pFactory = factory;
  m_aPlugins.push_back(rec);
  return true;
}

bool tcSortRegistry::UnregisterSortPlugin(const tGUID& guid) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = std::find_if(m_aPlugins.begin(), m_aPlugins.end(),
                         [&](const SSortPlugin& p) { return p.guid == guid; });
  if (it == m_aPlugins.end()) return false;
  // Later plug-ins move down one index, so an index obtained earlier may now name another record
  // or none.
  m_aPlugins.erase(it);
  return true;
}

int tcSortRegistry::GetNumSortPlugins() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_aPlugins.size());
}

// Returns a copy, because a reference into the list could go stale once the lock is released.
SSortPlugin tcSortRegistry::GetSortPlugin(int index) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (index < 0 || static_cast<size_t>(index) >= m_aPlugins.size()) return SSortPlugin();
  return m_aPlugins[index];
}

bool tcSortRegistry::FindSortPlugin(const tGUID& guid, SSortPlugin& out) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const SSortPlugin& p : m_aPlugins)
    if (p.guid == guid) {
      out = p;
      return true;
    }
  return false;
}

tcSort* tcSortRegistry::CreateSort(const tGUID& guid) const {
  SSortPlugin rec;
  if (!FindSortPlugin(guid, rec)) return nullptr;
  // Runs on a copied record with the mutex free, so a factory may call the registry without
  // deadlock. The caller owns the new object.
  return rec.pFactory();
}

// ---------------------------------------------------------------------------

tcSortMethod::tcSortMethod() = default;

tcSortMethod::~tcSortMethod() {
  // An object given through SetSort() is not deleted here; it stays its owner's.
  delete m_pOwnSort;
  tcLiveObjects::ObjectGone(this);
}

// The configuration block isn't applied here; InitUsingCfgData() has to follow for the new
// instance to get it.
void tcSortMethod::Init(const tGUID& guid) {
  m_guid = guid;
  // Keeps m_pSort from pointing at the deleted instance while the factory runs.
  if (m_pSort == m_pOwnSort) m_pSort = nullptr;
  delete m_pOwnSort;
  m_pOwnSort = g_pSortRegistry->CreateSort(guid);
  // The instance learns its document before it is given a configuration block.
  if (m_pOwnSort) m_pOwnSort->SortFor(m_pDoc);
  m_pSort = m_pOwnSort;
  m_bNeedsResort = false;
}

void tcSortMethod::SetDocument(const tcDocument* doc) {
  m_pDoc = doc;
  // Goes to the method's own instance, not to an object set with SetSort().
  if (m_pOwnSort) m_pOwnSort->SortFor(doc);
}

bool tcSortMethod::InitUsingCfgData(const void* pData, unsigned nSize) {
  // Stored even when there is no instance, so the block of an unknown plug-in is kept although the
  // result is false.
  SetCfgData(pData, nSize);
  if (!m_pSort) return false;
  // The instance gets its own view of the block; the method's copy stays intact.
  std::vector<unsigned char> copy(m_aCfg);
  m_bNeedsResort = m_pSort->InitializeSort(copy.empty() ? nullptr : copy.data(),
                                           static_cast<unsigned>(copy.size())) == 1;
  return true;
}

void tcSortMethod::UpdateCfgData() {
  // Without a sort object the stored block stays as it was.
  if (!m_pSort) return;
  wxMemoryOutputStream out;
  m_pSort->SaveCfgBlock(out);
  const size_t n = out.GetLength();
  m_aCfg.resize(n);
  if (n) out.CopyTo(m_aCfg.data(), n);
}

void tcSortMethod::SetCfgData(const void* pData, unsigned nSize) {
  if (!pData || !nSize) {
    m_aCfg.clear();
    return;
  }
  const unsigned char* p = static_cast<const unsigned char*>(pData);
  // A caller may pass back GetCfgData() and GetCfgSize(); assigning a vector from its own elements
  // isn't allowed, and nothing would change anyway.
  if (!m_aCfg.empty() && p == m_aCfg.data() && nSize == m_aCfg.size()) return;
  m_aCfg.assign(p, p + nSize);
}

int tcSortMethod::Cmp(const std::wstring& a, const std::wstring& b) const {
  return m_pSort ? m_pSort->Cmp(a, b) : teStrcmp(a, b);
}
