#include "fendcore/model/Document.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ctime>
#include <map>
#include <set>

#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Prefetch.h"
#include "fendcore/base/Threads.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/MarkupBeforeLeaving.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/NodeStore.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/work/Locks.h"
#include "fendcore/props/Properties.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/collate/SortMethod.h"
#include "fendcore/app/AppContext.h"

// Gate and document point at each other, and either may go first: this clears the document's side,
// and ~tcDocument clears the gate's.
tiModifyGate::~tiModifyGate() {
  if (m_pGateDoc) m_pGateDoc->SetModifyGate(nullptr);
}

bool tiModifyGate::EntryRead(const tcNode*) const { return true; }

tiDocumentPart::~tiDocumentPart() = default;
tiPendingRead::~tiPendingRead() = default;

namespace {
// The dense part of the ID index may reach this far beyond twice the number
// of indexed nodes; IDs further out (a file or a peer may carry any ID) go
// to the map, so the table's size follows the real node count.
const size_t kDenseIndexSlack = 4096;

// The page every directory entry of the ID table names until an ID of its
// own comes: all slots empty, never written.
uint32_t g_aNoIndexPage[size_t(1) << 12] = {};

tcNode* NodeOfHandle(uint32_t h) { return static_cast<tcNode*>(tNodeStoreBlockAt(h)); }

// A text, CDATA or error node: never given an ID by a save's walk. By its
// kind, which never changes, so a node counted as it comes is the one
// counted as it goes; an element node whose type's class is a text's still
// counts (a walk more, never one too few).
bool IsTextKind(const tcNode* n) {
  const teNodeKind k = n->GetNodeKind();
  return k == NODEKIND_TEXT || k == NODEKIND_CDATA || k == NODEKIND_ERROR;
}

// The document whose whole tree this thread is freeing (Destroy): its index
// goes whole afterwards, so a node of it that goes leaves only what tells
// the nodes left floating from those freed.
thread_local const tcDocument* t_pTreeFreedOf = nullptr;
}  // namespace

// ---------------------------------------------------------------- node sets

tcNode* tcNodeHandleSet::NodeAt(uint32_t handle) { return NodeOfHandle(handle); }

bool tcNodeHandleSet::Insert(tcNode* n) {
  const uint32_t h = tNodeStoreHandle(n);
  if (!h) return m_Others.insert(n).second;
  const size_t p = h >> kPageBits;
  if (p >= m_aPages.size()) m_aPages.resize(p + 1, nullptr);
  uint64_t*& page = m_aPages[p];
  if (!page) {
    page = static_cast<uint64_t*>(std::calloc(kPageWords + 1, sizeof(uint64_t)));
    if (!page) throw std::bad_alloc();
    ++m_nPages;
  }
  const uint32_t bit = h & ((uint32_t(1) << kPageBits) - 1);
  uint64_t& word = page[bit >> 6];
  const uint64_t mask = uint64_t(1) << (bit & 63);
  const bool added = !(word & mask);
  word |= mask;
  if (added) ++page[kPageWords];
  return added;
}

bool tcNodeHandleSet::Erase(tcNode* n) {
  const uint32_t h = tNodeStoreHandle(n);
  if (!h) {
    if (m_Others.empty() || m_Others.erase(n) == 0) return false;
    if (m_Others.empty()) m_Others.rehash(0);  // lets its table go
    return true;
  }
  const size_t p = h >> kPageBits;
  if (p >= m_aPages.size() || !m_aPages[p]) return false;
  uint64_t*& page = m_aPages[p];
  const uint32_t bit = h & ((uint32_t(1) << kPageBits) - 1);
  uint64_t& word = page[bit >> 6];
  const uint64_t mask = uint64_t(1) << (bit & 63);
  if (!(word & mask)) return false;
  word &= ~mask;
  if (--page[kPageWords] == 0) {
    std::free(page);
    page = nullptr;
    if (--m_nPages == 0) {
      m_aPages.clear();
      m_aPages.shrink_to_fit();
    }
  }
  return true;
}

bool tcNodeHandleSet::Contains(const tcNode* n) const {
  const uint32_t h = tNodeStoreHandle(n);
  if (!h) return m_Others.count(const_cast<tcNode*>(n)) != 0;
  const size_t p = h >> kPageBits;
  if (p >= m_aPages.size() || !m_aPages[p]) return false;
  const uint32_t bit = h & ((uint32_t(1) << kPageBits) - 1);
  return (m_aPages[p][bit >> 6] >> (bit & 63)) & 1;
}

void tcNodeHandleSet::Clear() {
  for (uint64_t* page : m_aPages) std::free(page);
  m_aPages.clear();
  m_aPages.shrink_to_fit();
  m_nPages = 0;
  m_Others.clear();
  m_Others.rehash(0);
}

uint32_t tcIDAssigner::AssignID() {
  // Exhausted: never wrap round to reuse IDs, nor go on into the local range.
  if (m_nNext == 0 || m_nNext > kLastOutsideID) return 0;
  uint32_t id = m_nNext;
  m_nNext = id + 1;
  return id;
}

std::wstring tcIDAssigner::LocalIDsUsedUpText() { return loc::Tr("NODE_LOCAL_IDS_USED_UP"); }

uint32_t tcIDAssigner::LocalID(const tcDocument* doc) {
  while (m_nNextLocal >= m_nLowestLocal && m_nNextLocal > kLastOutsideID) {
    const uint32_t id = m_nNextLocal--;
    if (!m_bLocalIDsHeld || !doc || !doc->FindNodeByID(id)) return id;
  }
  if (!m_bToldLocalUsedUp) {
    m_bToldLocalUsedUp = true;
    TellLocalIDsUsedUp();
  }
  return 0;
}

void tcIDAssigner::TellLocalIDsUsedUp() { kwLogWarning(L"%ls", LocalIDsUsedUpText().c_str()); }

void tcIDAssigner::ContinueFrom(const tcIDAssigner& before) {
  if (m_nNext != 0 && m_nNext < before.m_nNext) m_nNext = before.m_nNext;
  m_nNextLocal = std::min(m_nNextLocal, before.m_nNextLocal);
  m_bLocalIDsHeld = m_bLocalIDsHeld || before.m_bLocalIDsHeld;
}

void tcIDAssigner::LimitLocalIDs(uint32_t count) {
  const uint64_t lowest = static_cast<uint64_t>(m_nNextLocal) + 1 - count;
  if (count <= m_nNextLocal - kLastOutsideID) m_nLowestLocal = static_cast<uint32_t>(lowest);
}

bool tcIDAssigner::TakeOutsideID(uint32_t id) {
  if (id == 0 || id > kLastOutsideID) return false;
  NoteUsed(id);
  return true;
}

size_t tcBlock::CopyData(void* out, size_t max) const {
  // Returns the number of bytes that fit, also when out is null, so a caller can ask for the size
  // without copying.
  size_t n = std::min(max, data.size());
  if (n && out) std::memcpy(out, data.data(), n);
  return n;
}

// ---------------------------------------------------------------- life cycle

// The numbers of the live documents that nodes hold instead of addresses.
tcObjectNumbers g_DocumentNumbers;

namespace {
// The last serial given to a document, the process's one count: a serial is
// never given twice, where a freed document's address may be a new one's.
std::atomic<uint64_t> g_nDocumentSerials{0};
}  // namespace

tcDocument::tcDocument()
    : m_Number(g_DocumentNumbers, this),
      m_nSerial(++g_nDocumentSerials),
      m_pIDAssigner(new tcIDAssigner()),
      m_pUsers(new tcUserManager()),
      m_pLock(new tcReadWriteLock()) {
  m_pProperties = new tcProperties();
}

std::vector<tcDocument*> tLiveDocuments() {
  std::vector<tcDocument*> docs;
  const uint32_t highest = g_DocumentNumbers.GetHighest();
  for (uint32_t n = 1; n <= highest; ++n)
    if (void* doc = g_DocumentNumbers.Get(n)) docs.push_back(static_cast<tcDocument*>(doc));
  return docs;
}

namespace {
// The first live document holds answers true for.
template <class tHolds>
tcDocument* FirstLiveDocument(tHolds holds) {
  for (tcDocument* doc : tLiveDocuments())
    if (holds(*doc)) return doc;
  return nullptr;
}
}  // namespace

tcDocument* tDocumentOfStructure(const tcDTD* dtd) {
  return dtd ? FirstLiveDocument([dtd](const tcDocument& doc) { return doc.GetDTD() == dtd; }) : nullptr;
}

tcDocument* tDocumentOfStyleSet(const tcStyles* set) {
  if (!set) return nullptr;
  // A set in a document's list works with that document's structure
  // (AddStyleSet): that document first.
  tcDocument* doc = tDocumentOfStructure(set->GetDTD());
  if (doc && doc->GetStyleSetIndex(set) >= 0) return doc;
  return FirstLiveDocument([set](const tcDocument& other) { return other.GetStyleSetIndex(set) >= 0; });
}

tcDocument* tDocumentOfProperties(const tcProperties* props) {
  return props ? FirstLiveDocument([props](const tcDocument& doc) { return doc.GetProperties() == props; })
               : nullptr;
}

tcDocument::~tcDocument() {
  // A handle to the document names nothing from now on.
  tcLiveObjects::Unregister(this);
  Destroy();
  SetModifyGate(nullptr);
  m_Parts.clear();
  delete m_pProperties;
}

void tcDocument::Destroy() {
  // What the open left to read belongs to the content that goes.
  m_pPendingRead.reset();
  SetReadPending(false);
  ClearClipboard();
  {
    // Every node and text of the tree at once: no block of it is kept for
    // the next allocations, no count of the index kept up.
    tcNodeStoreBulkFree bulk;
    const tcDocument* outer = t_pTreeFreedOf;
    t_pTreeFreedOf = this;
    tDeleteNode(m_pRoot);
    t_pTreeFreedOf = outer;
  }
  m_pRoot = nullptr;
  // The references went with the tree (their nodes were not each counted).
  ++m_nRefStamp;
  // Nodes still floating name neither this document nor its element types,
  // whose numbers go back below and are given to the next ones made.
  const auto forget = [](tcNode* n) {
    n->SetDocNumber(0);
    n->m_nElement = 0;
  };
  for (uint32_t* page : m_aIndexPages) {
    if (page == g_aNoIndexPage) continue;
    for (size_t i = 0; i < kIndexPageSlots; ++i)
      if (page[i] > kIndexInMap) forget(NodeOfHandle(page[i]));
    std::free(page);
  }
  for (auto& kv : m_mIndex) forget(kv.second);
  for (tcNode* r : m_RefNodes) forget(r);
  m_Unnumbered.ForEach(forget);
  m_Unnumbered.Clear();
  m_nElementsWithoutID = 0;
  m_nElementsWithLocalID = 0;
  m_aIndexPages.clear();
  m_aIndexPages.shrink_to_fit();
  m_nIndexSlots = 0;
  m_mIndex.clear();
  m_RefNodes.clear();
  m_ReverseRefs.clear();
  m_nIndexed = 0;
  for (tcStyles* s : m_aStyleSets) delete s;
  m_aStyleSets.clear();
  for (tcSortMethod* m : m_aSortMethods) delete m;
  m_aSortMethods.clear();
  m_aFilters.clear();
  m_aBlocks.clear();
  m_aDeleted.clear();
  m_DTD.Clear();
  m_pUsers->Clear();
  m_pProperties->Clear();
  m_bDirty = false;
}

bool tcDocument::CreateDoc(const std::wstring& name) {
  tDeleteNode(m_pRoot);
  m_pRoot = nullptr;
  m_sName = name;
  tcElement* e = m_DTD.GetElementByID(1);
  if (e && e->GetClass() == NODE_DICTIONARY) SetDictionary(static_cast<tcDictionary*>(AllocateElement(e)));
  return true;
}

void tcDocument::OnLoaded() {
  m_pIDAssigner->NoteUsed(0);
  // Cleared before the event, so listeners meet the document as unmodified.
  ClearDirty();
  Evt_DocumentLoaded.Trigger(this, nullptr);
}

void tcDocument::SetDictionary(tcDictionary* root) {
  if (root == m_pRoot) return;
  tDeleteNode(m_pRoot);
  m_pRoot = root;
  if (root) {
    root->RemoveNode();
    root->SetDocRecursive(this);
  }
  m_bRootNodeChanged = true;
}

void tcDocument::SetLoadedDictionary(tcDictionary* root) {
  if (root == m_pRoot) return;
  tDeleteNode(m_pRoot);
  m_pRoot = root;
  m_bRootNodeChanged = true;
}

int tcDocument::GetSectionIndex(const tcLanguage* s) const {
  for (int i = 0; i < GetNumSections(); ++i)
    if (GetSection(i) == s) return i;
  return -1;
}

// ---------------------------------------------------------------- dirty

void tcDocument::SetDirty(bool dirty) {
  bool was = m_bDirty;
  m_bDirty = dirty;
  // The stamp grows with every change, while the event below is sent only when the state flips:
  // two calls in a row on an unmodified document raise the stamp by 2 and send one event.
  if (dirty) {
    m_cDocumentChanged = 1;
    ++m_nChangeStamp;
  }
  if (was != dirty) Evt_DirtyStateChanged.Trigger(this, nullptr);
}

void tcDocument::ClearDirty() {
  bool was = m_bDirty;
  m_bDirty = false;
  // Resets the marks of the separate parts too, which SetDirty(false) leaves standing.
  m_cUsersChanged = m_cStylesChanged = m_cStructureChanged = m_cBlocksChanged = 0;
  m_cSortOrdersChanged = m_cDocumentChanged = m_cRefTypesChanged = 0;
  m_bSortMethodsChanged = m_bPropertiesChanged = m_bRootNodeChanged = false;
  if (was) Evt_DirtyStateChanged.Trigger(this, nullptr);
}

std::wstring tcDocument::GetDocumentType() const {
  // The property wins; m_sDocType is the fallback when it is not set.
  return m_pProperties->GetString(L"Document", L"Type", m_sDocType);
}

void tcDocument::SetDocumentType(const std::wstring& t) {
  m_sDocType = t;
  m_pProperties->SetString(L"Document", L"Type", t);
  m_bPropertiesChanged = true;
}

void tcDocument::SetPendingRead(std::unique_ptr<tiPendingRead> read) {
  // One left before keeps what it read first.
  FinishPendingRead();
  m_pPendingRead = std::move(read);
  SetReadPending(m_pPendingRead != nullptr);
}

void tcDocument::SetReadPending(bool pending) {
  {
    std::lock_guard<std::mutex> lock(m_PendingReadMutex);
    m_bReadPending = pending;
  }
  if (!pending) m_PendingReadDone.notify_all();
}

bool tcDocument::WaitForPendingRead(std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(m_PendingReadMutex);
  return m_PendingReadDone.wait_for(lock, limit, [this] { return !m_bReadPending; });
}

void tcDocument::BeginPendingRead() {
  if (m_pPendingRead) m_pPendingRead->Begin();
}

void tcDocument::FinishPendingRead() {
  if (!m_pPendingRead) return;
  // Taken first: what Finish keeps may ask for the document's properties,
  // and a second call finds nothing left.
  const std::unique_ptr<tiPendingRead> read = std::move(m_pPendingRead);
  const bool changed = m_bPropertiesChanged;
  read->Finish(*this);
  m_bPropertiesChanged = changed;
  SetReadPending(false);
}

void tcDocument::UpdatePropertiesBlock() {
  m_bPropertiesChanged = true;
  SetDirty();
}

tcFilter* tcDocument::GetCurrentFilter(int section) const {
  return section >= 0 && section < (int)m_aFilters.size() ? m_aFilters[section] : nullptr;
}

void tcDocument::SetFilter(int section, tcFilter* f) {
  if (section < 0) return;
  // Sections in between get null: setting a filter for section 3 in an empty list makes four
  // slots. The filters are not owned, as Destroy drops them without deleting.
  if (section >= (int)m_aFilters.size()) m_aFilters.resize(section + 1, nullptr);
  m_aFilters[section] = f;
}

// ---------------------------------------------------------------- style sets

int tcDocument::GetStyleSetIndex(const tcStyles* s) const {
  for (size_t i = 0; i < m_aStyleSets.size(); ++i)
    if (m_aStyleSets[i] == s) return (int)i;
  return -1;
}

tcStyles* tcDocument::FindStyleSet(const std::wstring& name) const {
  for (tcStyles* s : m_aStyleSets)
    if (s->GetName() == name) return s;
  return nullptr;
}

int tcDocument::AddStyleSet(tcStyles* s) {
  if (!s) return -1;
  // The document owns its style sets, so one added again must not be listed twice, or Destroy
  // would delete it twice.
  int i = GetStyleSetIndex(s);
  if (i >= 0) return i;
  s->SetDTD(&m_DTD);
  m_aStyleSets.push_back(s);
  m_cStylesChanged = 1;
  return (int)m_aStyleSets.size() - 1;
}

bool tcDocument::DeleteStyleSet(int i) {
  if (i < 0 || i >= (int)m_aStyleSets.size()) return false;
  tcStyles* s = m_aStyleSets[i];
  m_aStyleSets.erase(m_aStyleSets.begin() + i);
  // Keeps the current index on the same set. With set 2 current, deleting set 1 makes it 1;
  // deleting set 2 itself falls back to 0.
  if (m_nCurrentStyleSet == i)
    m_nCurrentStyleSet = 0;
  else if (m_nCurrentStyleSet > i)
    --m_nCurrentStyleSet;
  m_cStylesChanged = 1;
  // Sent when the set has left the list but still exists, so listeners can read it.
  Evt_StyleSetDeleted.Trigger(this, s);
  delete s;
  return true;
}

bool tcDocument::SwopStyleSets(int i, int j) {
  int n = (int)m_aStyleSets.size();
  if (i < 0 || j < 0 || i >= n || j >= n) return false;
  std::swap(m_aStyleSets[i], m_aStyleSets[j]);
  // The current set stays current at its new place.
  if (m_nCurrentStyleSet == i)
    m_nCurrentStyleSet = j;
  else if (m_nCurrentStyleSet == j)
    m_nCurrentStyleSet = i;
  m_cStylesChanged = 1;
  return true;
}

tcOrder* tcDocument::GetOrderByIndex(int i) const {
  tcStyles* s = GetStyleSet(i);
  return s ? &s->GetOrder() : nullptr;
}

// ---------------------------------------------------------------- sort methods

int tcDocument::AddSortMethod(tcSortMethod* m) {
  if (!m) return -1;
  int i = GetSortMethodIndex(m);
  if (i >= 0) return i;
  m_aSortMethods.push_back(m);
  m->SetDocument(this);
  m_bSortMethodsChanged = true;
  return (int)m_aSortMethods.size() - 1;
}

bool tcDocument::DeleteSortMethod(int i) {
  if (i < 0 || i >= (int)m_aSortMethods.size()) return false;
  tcSortMethod* m = m_aSortMethods[i];
  // Sections hold plain pointers to the sort method, so they let go of it before it is freed.
  for (int s = 0; s < GetNumSections(); ++s)
    if (GetSection(s)->GetSectionSortMethod() == m) GetSection(s)->SetSortMethod(nullptr);
  m_aSortMethods.erase(m_aSortMethods.begin() + i);
  delete m;
  m_bSortMethodsChanged = true;
  return true;
}

int tcDocument::GetSortMethodIndex(const tcSortMethod* m) const {
  for (size_t i = 0; i < m_aSortMethods.size(); ++i)
    if (m_aSortMethods[i] == m) return (int)i;
  return -1;
}

// ---------------------------------------------------------------- allocation

tcNode* tcDocument::NewNodeOfClass(int classType, tcElement* e) {
  // The class decides the C++ type, and casts elsewhere rely on it, such as the one to
  // tcReferences in RebuildReverseRefIndex. e is null when NewLoadedNode calls.
  switch (classType) {
    case NODE_TEXTNODE: return new tcText();
    case NODE_CDATA: return new tcCDATA();
    case NODE_ERROR: return new tcErrorNode();
    case NODE_ENTRY: return new tcEntry(e);
    case NODE_SUBENTRY: return new tcSubentry(e);
    case NODE_SECTION: return new tcLanguage(e);
    case NODE_DICTIONARY: return new tcDictionary(e);
    case NODE_REFERENCES: return new tcReferences(e);
    default: return new tcElementNode(e);
  }
}

tcNode* tcDocument::AllocateElement(tcElement* e, bool assignID, bool loading) {
  if (!e) return nullptr;
  tcNode* n = NewNodeOfClass(e->GetClass(), e);
  n->SetDocNumberOfNewNode(m_Number.Get());
  if (assignID) n->m_nID = AssignID();
  IndexNode(n);
  if (!loading)
    for (int i = 0; i < e->GetNumAttributes(); ++i) {
      // Most attributes have no default: passed over without the lookups.
      // (An attribute that shares its ID with an earlier one of the type
      // sets nothing of its own: that one comes first and sets the value.)
      const tcAttribute* a = e->GetAttribute(i);
      if (a && !a->GetDefault().empty()) n->CreateDefaultAttrValue(a);
    }
  return n;
}

tcNode* tcDocument::AllocateElementByID(uint32_t elementTypeID, bool assignID, bool loading) {
  return AllocateElement(m_DTD.GetElementByID(elementTypeID), assignID, loading);
}

tcText* tcDocument::AllocateTextNode() { return AllocateTextNodeWithValue(std::wstring()); }

tcText* tcDocument::AllocateTextNodeWithValue(const std::wstring& text) {
  tcText* t = new tcText(text);
  t->SetDocNumberOfNewNode(m_Number.Get());
  t->m_nID = AssignID();
  IndexNode(t);
  return t;
}

tcText* tcDocument::AllocateTextNodeAndTakeOwnership(std::wstring&& text) {
  return AllocateTextNodeWithID(NODE_TEXTNODE, AssignID(), std::move(text));
}

tcCDATA* tcDocument::AllocateCDataNode(const std::wstring& text) {
  tcCDATA* t = new tcCDATA(text);
  t->SetDocNumberOfNewNode(m_Number.Get());
  t->m_nID = AssignID();
  IndexNode(t);
  return t;
}

tcErrorNode* tcDocument::AllocateErrorNode(int code, const std::wstring& text) {
  tcErrorNode* t = new tcErrorNode(code, text);
  t->SetDocNumberOfNewNode(m_Number.Get());
  t->m_nID = AssignID();
  IndexNode(t);
  return t;
}

tcNode* tcDocument::AllocateElementWithID(tcElement* e, uint32_t id) {
  if (!e || (id && FindNodeByID(id))) return nullptr;
  tcNode* n = NewNodeOfClass(e->GetClass(), e);
  n->SetDocNumberOfNewNode(m_Number.Get());
  n->m_nID = id;
  IndexNode(n);
  return n;
}

tcText* tcDocument::AllocateTextNodeWithID(int classType, uint32_t id, std::wstring&& text, int errorCode) {
  if (id && FindNodeByID(id)) return nullptr;
  tcText* t = classType == NODE_CDATA ? new tcCDATA()
              : classType == NODE_ERROR ? new tcErrorNode(errorCode, std::wstring())
                                        : new tcText();
  t->SetText(std::move(text));
  t->SetDocNumberOfNewNode(m_Number.Get());
  t->m_nID = id;
  IndexNode(t);
  return t;
}

// Sets the type number and the ID directly and leaves the node without document or index entry;
// JoinLoadedTree supplies both.
tcNode* tcDocument::NewLoadedNode(int classType, uint32_t element, uint32_t id) {
  tcNode* n = NewNodeOfClass(classType, nullptr);
  n->m_nElement = element;
  n->m_nID = id;
  return n;
}

void tcDocument::JoinLoadedTree(tcNode* root, std::vector<tcNode*>& taken) {
  if (!root) return;
  const uint32_t number = m_Number.Get();
  // Depth-first without recursion: entries can nest deeply.
  std::vector<tcNode*> todo{root};
  while (!todo.empty()) {
    tcNode* n = todo.back();
    todo.pop_back();
    if (n->m_nID && FindNodeByID(n->m_nID)) {
      taken.push_back(n);
    } else {
      n->SetDocNumberOfNewNode(number);
      IndexNode(n);
    }
    for (tcNode* c : n->GetChildren()) todo.push_back(c);
  }
}

bool tcDocument::JoinLoadedNodes(tcNode* const* begin, tcNode* const* end) {
  for (tcNode* const* n = begin; n != end; ++n)
    if ((*n)->m_nID && FindNodeByID((*n)->m_nID)) return false;
  const uint32_t number = m_Number.Get();
  for (tcNode* const* n = begin; n != end; ++n) {
    (*n)->SetDocNumberOfNewNode(number);
    IndexNode(*n);
  }
  return true;
}

namespace {
void NoteDeleted(tcNode* n, std::vector<tsDeletedNode>& out) {
  Evt_NodeDeleteFromDoc.Trigger(nullptr, n);
  tcNodeSet::NodeGone(n);
  if (n->IsClass(NODE_ENTRY)) {
    tcLanguage* s = tGetNodeSection(n);
    out.push_back({n->GetID(), n->GetElementTypeID(), s ? s->GetID() : 0u});
  }
  for (tcNode* c : n->GetChildren()) NoteDeleted(c, out);
}
}  // namespace

void tcDocument::DeleteTreeFromDoc(tcNode* node) {
  if (!node) return;
  NoteDeleted(node, m_aDeleted);
  tcNode* parent = node->GetParent();
  if (parent) {
    parent->RemoveChildByIndex(node->FindOurIndex());
    Evt_NodeRemoved.Trigger(parent, node);
    Evt_NodePostRemove.Trigger(parent, node);
  }
  if (node == m_pRoot) m_pRoot = nullptr;
  if (m_pClipboard == node) m_pClipboard = nullptr;
  NodeAttachedOrDetached(node);
}

void tcDocument::NodeAttachedOrDetached(const tcNode* subtree) {
  // Only references nodes under the root count in the reverse index, so a move matters only if the
  // subtree contains one. A single step of the stamp is enough to make the index stale, hence the
  // early return at the first one found.
  if (m_RefNodes.empty() || !subtree) return;
  // A leaf (most joins while a tree is built) is answered without a walk.
  if (subtree->GetNumChildren() == 0) {
    if (subtree->IsClass(NODE_REFERENCES)) ++m_nRefStamp;
    return;
  }
  // Depth-first, stopping at the first references node.
  std::vector<const tcNode*> todo{subtree};
  while (!todo.empty()) {
    const tcNode* n = todo.back();
    todo.pop_back();
    if (!n) continue;
    if (n->IsClass(NODE_REFERENCES)) {
      ++m_nRefStamp;
      return;
    }
    for (int i = 0; i < n->GetNumChildren(); ++i) todo.push_back(n->GetChild(i));
  }
}

void tcDocument::DeleteTreeFromMem(tcNode* node) {
  if (!node) return;
  node->RemoveNode();
  if (node == m_pRoot) m_pRoot = nullptr;
  if (node == m_pClipboard) m_pClipboard = nullptr;
  tDeleteNode(node);
}

// ---------------------------------------------------------------- ID index

void tcDocument::ReassignIDAssigner(tcIDAssigner* a) {
  if (!a) return;
  a->ContinueFrom(*m_pIDAssigner);
  m_pIDAssigner.reset(a);
}

void tcDocument::IndexNode(tcNode* n) {
  if (n->IsClass(NODE_REFERENCES)) {
    m_RefNodes.insert(n);
    ++m_nRefStamp;
  }
  uint32_t id = n->m_nID;
  if (id == 0) {
    if (m_Unnumbered.Insert(n) && !IsTextKind(n)) ++m_nElementsWithoutID;
    return;
  }
  m_pIDAssigner->NoteUsed(id);
  if (id >= m_nIndexSlots) {
    const size_t cap = 2 * (std::max(m_nIndexed, m_nExpectedNodes) + 1) + kDenseIndexSlack;
    if (id < cap) {
      // The table covers the bound at once, in whole pages: that costs a
      // directory entry per page, and a page is made only when an ID falls
      // in it, so growth never copies slots nor holds two tables. The map's
      // IDs the table now covers move into it (every ID below its size
      // lives in it, but for nodes without a handle): looked up one by one
      // when the new slots are fewer than the map's IDs, else by a walk of
      // the map, so the moves cost no more than the growth.
      const size_t old = m_nIndexSlots;
      const size_t pages = (cap + kIndexPageSlots - 1) >> kIndexPageBits;
      m_aIndexPages.resize(pages, g_aNoIndexPage);
      m_nIndexSlots = pages << kIndexPageBits;
      if (!m_mIndex.empty() && m_nIndexSlots - old < m_mIndex.size()) {
        for (size_t slot = old; slot < m_nIndexSlots; ++slot) {
          auto it = m_mIndex.find(static_cast<uint32_t>(slot));
          if (it == m_mIndex.end()) continue;
          const uint32_t h = tNodeStoreHandle(it->second);
          IndexSlot(it->first) = h ? h : kIndexInMap;
          if (h) m_mIndex.erase(it);
        }
      } else {
        for (auto it = m_mIndex.begin(); it != m_mIndex.end();) {
          if (it->first >= m_nIndexSlots) {
            ++it;
            continue;
          }
          const uint32_t h = tNodeStoreHandle(it->second);
          IndexSlot(it->first) = h ? h : kIndexInMap;
          it = h ? m_mIndex.erase(it) : std::next(it);
        }
      }
    }
  }
  const uint32_t h = id < m_nIndexSlots ? tNodeStoreHandle(n) : 0;
  if (h) {
    // Replaces the node of this ID, in the table or in the map.
    uint32_t& slot = IndexSlot(id);
    if (slot == kIndexInMap)
      m_mIndex.erase(id);  // replaces the node of the map
    else if (!slot)
      ++m_nIndexed;
    slot = h;
    return;
  }
  if (id < m_nIndexSlots) {
    uint32_t& slot = IndexSlot(id);
    if (slot > kIndexInMap) --m_nIndexed;  // replaces the node of the table
    slot = kIndexInMap;
  }
  auto r = m_mIndex.emplace(id, n);
  // A local ID is past every slot the table has: its nodes live here.
  const bool local = id > tcIDAssigner::kLastOutsideID;
  if (r.second) {
    ++m_nIndexed;
    if (local && !IsTextKind(n)) ++m_nElementsWithLocalID;
  } else {
    if (local && IsTextKind(r.first->second) != IsTextKind(n)) {
      if (!IsTextKind(n))
        ++m_nElementsWithLocalID;
      else if (m_nElementsWithLocalID)
        --m_nElementsWithLocalID;
    }
    r.first->second = n;
  }
}

uint32_t& tcDocument::IndexSlot(uint32_t id) {
  static_assert(sizeof(g_aNoIndexPage) == kIndexPageSlots * sizeof(uint32_t), "the empty page is a page");
  // A reference into the directory, so the assignment below installs the new page there. Only
  // writers come through here; lookups read the shared empty page and allocate nothing.
  uint32_t*& page = m_aIndexPages[id >> kIndexPageBits];
  if (page == g_aNoIndexPage) {
    page = static_cast<uint32_t*>(std::calloc(kIndexPageSlots, sizeof(uint32_t)));
    if (!page) {
      // The directory gets its shared page back before the throw, so it holds no null page for
      // later lookups to read through.
      page = g_aNoIndexPage;
      throw std::bad_alloc();
    }
  }
  return page[id & (kIndexPageSlots - 1)];
}

bool tcDocument::PermuteNodeIDs(tcNode* const* nodes, const uint32_t* ids, size_t n) {
  if (n == 0) return true;
  if (ids[0] == 0) return false;
  for (size_t i = 1; i < n; ++i)
    if (ids[i - 1] >= ids[i]) return false;
  // Each node holds one of the IDs, and no two the same one (a node named
  // twice would).
  std::vector<bool> taken(n);
  for (size_t i = 0; i < n; ++i) {
    if (!nodes[i] || nodes[i]->GetDoc() != this) return false;
    const uint32_t* at = std::lower_bound(ids, ids + n, nodes[i]->m_nID);
    if (at == ids + n || *at != nodes[i]->m_nID || taken[(size_t)(at - ids)]) return false;
    taken[(size_t)(at - ids)] = true;
  }
  for (size_t i = 0; i < n; ++i) UnindexNode(nodes[i]);
  for (size_t i = 0; i < n; ++i) {
    nodes[i]->m_nID = ids[i];
    IndexNode(nodes[i]);
  }
  return true;
}

void tcDocument::UnindexNode(tcNode* n) {
  if (t_pTreeFreedOf == this) {
    // The whole tree goes (Destroy): only what Destroy reads after it is
    // kept up (the references nodes, the nodes without an ID, the index's
    // slots and map); the counts are reset there.
    if (!m_RefNodes.empty() && n->IsClass(NODE_REFERENCES)) m_RefNodes.erase(n);
    const uint32_t id = n->m_nID;
    if (id == 0) {
      m_Unnumbered.Erase(n);
      return;
    }
    const uint32_t h = id < m_nIndexSlots ? tNodeStoreHandle(n) : 0;
    if (h) {
      uint32_t& slot = m_aIndexPages[id >> kIndexPageBits][id & (kIndexPageSlots - 1)];
      if (slot == h) slot = 0;
      return;
    }
    if (m_mIndex.empty()) return;
    auto it = m_mIndex.find(id);
    if (it != m_mIndex.end() && it->second == n) {
      m_mIndex.erase(it);
      if (id < m_nIndexSlots) m_aIndexPages[id >> kIndexPageBits][id & (kIndexPageSlots - 1)] = 0;
    }
    return;
  }
  if (n->IsClass(NODE_REFERENCES)) {
    m_RefNodes.erase(n);  // also from ~tcNode, when n is no tcReferences any more
    ++m_nRefStamp;
  }
  uint32_t id = n->m_nID;
  if (id == 0) {
    if (m_Unnumbered.Erase(n) && !IsTextKind(n) && m_nElementsWithoutID) --m_nElementsWithoutID;
    return;
  }
  const uint32_t h = id < m_nIndexSlots ? tNodeStoreHandle(n) : 0;
  if (h) {
    // A page not made yet holds no node: nothing is written to it.
    uint32_t& slot = m_aIndexPages[id >> kIndexPageBits][id & (kIndexPageSlots - 1)];
    if (slot == h) {
      slot = 0;
      --m_nIndexed;
    }
    return;
  }
  if (m_mIndex.empty()) return;
  auto it = m_mIndex.find(id);
  if (it != m_mIndex.end() && it->second == n) {
    m_mIndex.erase(it);
    --m_nIndexed;
    if (id > tcIDAssigner::kLastOutsideID && !IsTextKind(n) && m_nElementsWithLocalID) --m_nElementsWithLocalID;
    // Its slot was marked (its page was made for the mark).
    if (id < m_nIndexSlots) m_aIndexPages[id >> kIndexPageBits][id & (kIndexPageSlots - 1)] = 0;
  }
}

tcNode* tcDocument::FindNodeByID(uint32_t id) const {
  if (id == 0) return nullptr;
  if (id < m_nIndexSlots) {
    const uint32_t h = m_aIndexPages[id >> kIndexPageBits][id & (kIndexPageSlots - 1)];
    // An empty slot is a final answer; only kIndexInMap, or an ID beyond the table, leads on to
    // the map.
    if (h != kIndexInMap) return h ? NodeOfHandle(h) : nullptr;
  }
  if (m_mIndex.empty()) return nullptr;
  auto it = m_mIndex.find(id);
  return it == m_mIndex.end() ? nullptr : it->second;
}

tcNode* tcDocument::FindNodeInTree(uint32_t id) const {
  tcNode* n = FindNodeByID(id);
  if (!n || !m_pRoot) return nullptr;
  // The index also knows detached nodes, such as a cut tree on the clipboard; those are left out
  // here.
  return n == m_pRoot || n->IsDescendantOf(m_pRoot) ? n : nullptr;
}

// ---------------------------------------------------------------- permission

bool tcDocument::RequestModify3(tcNode* entry, bool interactive, void* ctx) {
  if (!m_pModifyGate) return true;
  // Entries change only for a user at work who may edit them, whichever
  // tool asks (nothing is checked out otherwise).
  const tcUserManager* users = GetUserManager();
  if (users && !users->UserAtWorkMay(PRIV_EDITENTRIES)) return false;
  return m_pModifyGate->RequestModifyEntry(entry, interactive, ctx);
}

void tcDocument::SetModifyGate(tiModifyGate* gate) {
  if (gate == m_pModifyGate) return;
  // Keeps the link one to one: the old gate forgets this document, and a gate that served another
  // document is taken away from it. The gate is not owned.
  if (m_pModifyGate) m_pModifyGate->m_pGateDoc = nullptr;
  m_pModifyGate = gate;
  if (!gate) return;
  if (gate->m_pGateDoc) gate->m_pGateDoc->m_pModifyGate = nullptr;
  gate->m_pGateDoc = this;
}

// ---------------------------------------------------------------- parts

tiDocumentPart* tcDocument::GetPart(const void* key, std::unique_ptr<tiDocumentPart> (*make)()) const {
  // The lock is held while make runs, so two threads asking for the same key get one part. make
  // must therefore not ask this document for a part: std::mutex cannot be locked again by the same
  // thread.
  std::lock_guard<std::mutex> lock(m_PartsMutex);
  auto it = m_Parts.find(key);
  if (it != m_Parts.end()) return it->second.get();
  if (!make) return nullptr;
  return (m_Parts[key] = make()).get();
}

void tcDocument::DropPart(const void* key) const {
  // Declared outside the locked block, so the part is destroyed after the lock is released and its
  // destructor may itself use the document's parts.
  std::unique_ptr<tiDocumentPart> gone;
  {
    std::lock_guard<std::mutex> lock(m_PartsMutex);
    auto it = m_Parts.find(key);
    if (it == m_Parts.end()) return;
    gone = std::move(it->second);
    m_Parts.erase(it);
  }
}

// ---------------------------------------------------------------- clipboard

void tcDocument::ClearClipboard() {
  if (m_pClipboard) {
    tcNode* c = m_pClipboard;
    m_pClipboard = nullptr;
    tDeleteNode(c);
  }
}

void tcDocument::Cut(tcNode* node) {
  if (!node || node == m_pRoot) return;
  ClearClipboard();
  DeleteTreeFromDoc(node);
  // The clipboard now owns the detached tree, whose nodes keep their IDs; ClearClipboard frees it
  // when it is replaced.
  m_pClipboard = node;
  m_nClipMode = CLIP_CUT;
}

void tcDocument::CopyNode(const tcNode* node) {
  if (!node) return;
  // Copied before the old clipboard is freed, so node may itself lie on the clipboard, and a
  // failed copy leaves the old content in place.
  tcNode* copy = node->CloneTree();
  if (!copy) return;
  ClearClipboard();
  m_pClipboard = copy;
  m_nClipMode = CLIP_COPY;
}

// ---------------------------------------------------------------- blocks

const tcBlock* tcDocument::GetBlockByID(const tGUID& guid, int number) const {
  for (const tcBlock& b : m_aBlocks)
    if (b.guid == guid && b.number == number) return &b;
  return nullptr;
}

void tcDocument::SetBlockLoad(const tGUID& guid, int number, const std::wstring& name, const void* data,
                              size_t size) {
  // Replaces the block of this GUID and number or adds one, without any change mark; SetBlock
  // wraps this and sets the marks. Null data or size 0 leaves the block present but empty.
  tcBlock* b = const_cast<tcBlock*>(GetBlockByID(guid, number));
  if (!b) {
    m_aBlocks.emplace_back();
    b = &m_aBlocks.back();
    b->guid = guid;
    b->number = number;
  }
  b->name = name;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (p && size)
    b->data.assign(p, p + size);
  else
    b->data.clear();
}

void tcDocument::SetBlock(const tGUID& guid, int number, const std::wstring& name, const void* data, size_t size) {
  SetBlockLoad(guid, number, name, data, size);
  m_cBlocksChanged = 1;
  SetDirty();
}

bool tcDocument::DeleteBlock(const tGUID& guid, int number) {
  for (size_t i = 0; i < m_aBlocks.size(); ++i)
    if (m_aBlocks[i].guid == guid && m_aBlocks[i].number == number) {
      m_aBlocks.erase(m_aBlocks.begin() + i);
      m_cBlocksChanged = 1;
      return true;
    }
  return false;
}

void tcDocument::UpdateSpecialsBlock() {
  m_cStructureChanged = 1;
  SetDirty();
}

bool tcDocument::LockedForWriting() const { return m_pLock->LockedForWriting(); }

// ---------------------------------------------------------------- builders

void tcDocument::CreateEmptyPlovDTD() { ::CreateEmptyPlovDTD(&m_DTD); }
// The leading :: is needed in these one-line members, since the plain name would find the member
// itself instead of the free function.
void tcDocument::CreateEmptyTermDTD() { ::CreateEmptyTermDTD(&m_DTD); }
void tcDocument::CreateDefaultPlovDTD() { ::CreateDefaultPlovDTD(&m_DTD); }
void tcDocument::CreateDefaultEntities() { ::CreateDefaultEntities(&m_DTD); }
void tcDocument::CreateDefaultRefLabels() { ::CreateDefaultRefLabels(&m_DTD); }
void tcDocument::CreateDefaultLabelSets() { ::CreateDefaultLabelSets(&m_DTD); }
void tcDocument::CreateXMLPredefinedEntities() { ::CreateXMLPredefinedEntities(&m_DTD); }
void tcDocument::SetupDefaultAutonumbering() { ::SetupDefaultAutonumbering(&m_DTD); }
void tcDocument::CreateDefaultPOSs() { ::CreateDefaultPOSs(&m_DTD); }
void tcDocument::CreateNounClassList() { ::CreateNounClassList(&m_DTD); }
void tcDocument::SetupDefaultSorting() {
  // Sections without a sort method use the installed headword comparison.
  for (int i = 0; i < GetNumSections(); ++i)
    if (!GetSection(i)->GetSectionSortMethod() && !m_aSortMethods.empty())
      GetSection(i)->SetSortMethod(m_aSortMethods.front());
}

// ---------------------------------------------------------------- references

void tcDocument::RebuildReverseRefIndex() {
  m_ReverseRefs.clear();
  for (tcNode* node : m_RefNodes) {
    tcReferences* r = static_cast<tcReferences*>(node);  // a live references node
    if (!m_pRoot || !r->IsDescendantOf(m_pRoot)) continue;
    for (const tcRef& ref : r->GetRefs()) {
      // Maps each target to the nodes that refer to it. A reference to entry 10 with senses 11 and
      // 12 files r under all three IDs.
      m_ReverseRefs[ref.idEntry].push_back(r);
      for (uint32_t s : ref.aidSenses) m_ReverseRefs[s].push_back(r);
    }
  }
  // A node that names a target more than once was filed repeatedly. Sorting by ID puts its repeats
  // side by side for unique to drop, and returns referrers in order of their IDs.
  for (auto& kv : m_ReverseRefs) {
    auto& v = kv.second;
    std::sort(v.begin(), v.end(), [](tcReferences* a, tcReferences* b) { return a->GetID() < b->GetID(); });
    v.erase(std::unique(v.begin(), v.end()), v.end());
  }
  m_nReverseStamp = m_nRefStamp;
}

void tcDocument::FindReferrers(uint32_t targetID, std::vector<tcReferences*>& out) {
  // The index is rebuilt only when a references node has changed since the last build. Results are
  // appended to out, and what it already holds is not added again.
  if (m_nReverseStamp != m_nRefStamp) RebuildReverseRefIndex();
  auto it = m_ReverseRefs.find(targetID);
  if (it == m_ReverseRefs.end()) return;
  for (tcReferences* r : it->second)
    if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
}

// ---------------------------------------------------------------- notices

namespace {
// The structure notices held back while a batch of changes runs (GUI thread).
int g_nCoalesceDepth = 0;
std::vector<std::pair<tcDocument*, tcDTD*>> g_PendingNotices;
}  // namespace

void tNodeModified(tcDocument* doc, tcNode* node, bool updateTimestamps, bool updateModifiedBy) {
  if (!doc || !node) return;
  // A change anywhere inside an entry counts for the entry: the date, the user and the changed
  // flag are set on it, not on node.
  tcEntry* e = tGetNodeEntry(node);
  // The switch suppresses only the date and user values; the changed flag and the dirty state are
  // still set below.
  if (e && !tApp()->Switches().bAdminNoUpdateTimestamps && e->GetElement()) {
    if (updateTimestamps)
      if (tcAttribute* a = e->GetElement()->FindAttributeByDefType(ATTRDEF_DATECHANGED))
        e->SetStoredValue(a->GetID(), std::to_wstring((long long)std::time(nullptr)));
    if (updateModifiedBy)
      if (tcAttribute* a = e->GetElement()->FindAttributeByDefType(ATTRDEF_USERCHANGED)) {
        tcUser* u = doc->GetUserManager() ? doc->GetUserManager()->GetActingUser() : nullptr;
        if (u) e->SetStoredValue(a->GetID(), u->GetName());
      }
  }
  if (e) e->SetEditFlags(e->GetEditFlags() | ENTRYFLAG_CHANGED);
  doc->SetDirty();
}

void tEntryHasChanged(tcEntry* entry) {
  if (!entry) return;
  entry->SetChanged(true, true);
  if (tcDocument* doc = tGetNodeDoc(entry)) doc->SetDirty();
  Evt_EntryChanged.Trigger(nullptr, entry);
}

void tClearEntriesEditedMarks(tcDocument* doc) {
  if (!doc) return;
  // Each entry's marks are one word of the entry, and most entries of a
  // file just read have none: the walk waits on memory, not on work. A
  // long section is walked in parts, each on a thread of its own; an entry
  // is written only where it has a mark to clear.
  constexpr size_t kEntriesPerPart = 50000;
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    tcLanguage* section = doc->GetSection(s);
    const int n = section->GetNumChildren();
    const int parts = tPartsFor(static_cast<size_t>(n), kEntriesPerPart);
    tRunParts(parts, [&](int part) {
      const int from = static_cast<int>(static_cast<int64_t>(n) * part / parts);
      const int to = static_cast<int>(static_cast<int64_t>(n) * (part + 1) / parts);
      for (int i = from; i < to; ++i) {
        // The entries lie apart in memory, in their sorted order: the walk
        // asks for the entry some steps ahead, so it does not wait on each.
        if (i + kPrefetchAhead < to) tPrefetchObject(section->GetChild(i + kPrefetchAhead));
        tcEntry* e = section->GetEntry(i);
        if (e && e->GetEditFlags() != 0) e->ClearEditedFlags();
      }
    });
  }
}

void tEntriesHaveChanged(tcDocument* doc, const std::vector<tcEntry*>& changed, const std::vector<tcEntry*>& added) {
  if (!doc || (changed.empty() && added.empty())) return;
  doc->SetDirty();
  const std::set<const tcEntry*> isAdded(added.begin(), added.end());
  std::vector<tcEntry*> told;
  std::set<const tcEntry*> seen;
  for (const std::vector<tcEntry*>* list : {&added, &changed})
    for (tcEntry* e : *list)
      if (e && tGetNodeSection(e) && seen.insert(e).second) told.push_back(e);
  if (told.empty()) return;
  if (told.size() <= kEntryNoticesOneByOne) {
    Evt_EntryBatch.Trigger(doc, &told);
    for (tcEntry* e : told) {
      if (isAdded.count(e))
        Evt_LemmaInserted.Trigger(nullptr, e);
      else
        Evt_EntryChanged.Trigger(nullptr, e);
    }
    return;
  }
  // Too many to place one by one: each section is listed anew.
  std::map<tcLanguage*, bool> sections;  // the section -> entries were added there
  for (tcEntry* e : told) {
    bool& grew = sections[tGetNodeSection(e)];
    grew = grew || isAdded.count(e) != 0;
  }
  for (const auto& s : sections) {
    if (s.second)
      Evt_LemmasInserted.Trigger(nullptr, s.first);
    else
      Evt_LemmasResorted.Trigger(s.first, nullptr);
  }
}

void tDTDStructureHasChanged(tcDocument* doc, bool notify, tcDTD* dtd) {
  if (doc) {
    doc->m_cStructureChanged = 1;
    doc->SetDirty();
  }
  if (!notify) return;
  // Only the event waits; the marks above are set at once. The same document and dtd are queued
  // once, so 50 edits inside one batch end in a single notice.
  if (g_nCoalesceDepth > 0) {
    for (auto& p : g_PendingNotices)
      if (p.first == doc && p.second == dtd) return;
    g_PendingNotices.push_back({doc, dtd});
    return;
  }
  Evt_DTDStructureHasChanged.Trigger(doc, dtd);
}

tcStructureNoticeCoalescer::tcStructureNoticeCoalescer() { ++g_nCoalesceDepth; }
tcStructureNoticeCoalescer::~tcStructureNoticeCoalescer() {
  // Batches may nest; only the end of the outermost one sends the notices. The queued documents
  // and structures must live until then.
  if (--g_nCoalesceDepth > 0) return;
  std::vector<std::pair<tcDocument*, tcDTD*>> pending;
  // Taken out of the global list first, because a listener may start a batch of its own and queue
  // new notices during the loop below.
  pending.swap(g_PendingNotices);
  for (auto& p : pending) Evt_DTDStructureHasChanged.Trigger(p.first, p.second);
}

void tDeleteEntry(tcDocument* doc, tcEntry* entry) {
  if (!entry) return;
  if (doc) {
    // The comments an interchange file had before the entry stay in the file.
    tKeepMarkupBeforeDelete(doc, entry);
    doc->DeleteTreeFromDoc(entry);
    doc->DeleteTreeFromMem(entry);
  } else {
    entry->RemoveNode();
    tDeleteNode(entry);
  }
}

int64_t tGetChangedTimestamp(const tcEntry* e) {
  if (!e || !e->GetElement()) return 0;
  tcAttribute* a = e->GetElement()->FindAttributeByDefType(ATTRDEF_DATECHANGED);
  const std::optional<std::wstring> v = a ? e->GetStoredValue(a->GetID()) : std::nullopt;
  if (!v) return 0;
  try {
    // Reads the leading number, so "12abc" gives 12. Text that does not start with a number, or
    // one out of range, throws and ends as 0.
    return std::stoll(*v);
  } catch (...) {
    return 0;
  }
}

std::wstring tDocumentTypeOfStructure(const tcDocument* doc) {
  if (!doc) return L"Plov";
  const tcDTD* dtd = doc->GetDTD();
  // Judges by the structure alone and ignores a type set in the document's properties, which
  // tIsTermDocument does consult.
  bool termbase = dtd->FindSpecial(SPECIAL_TERM_LANGUAGE) != nullptr;
  if (const tcElement* first = dtd->GetNumElements() > 0 ? dtd->GetElement(0) : nullptr)
    termbase = termbase || first->GetName() == L"Termbase" || first->GetName() == L"TermBase";
  return termbase ? L"Terminology" : L"Plov";
}

namespace {

// Each term field of the entry's lines in child order, with its line and
// element, until visit answers true. False outside termbases.
template <typename Visit>
bool EachTerm(const tcEntry* entry, Visit visit) {
  const tcDocument* doc = entry ? tGetNodeDoc(entry) : nullptr;
  if (!doc || !tIsTermDocument(doc)) return false;
  const std::vector<tcAttributeDesc> terms = tFindSpecialAttributes(doc->GetDTD(), SPECIAL_TERM_TERM);
  for (const tcNode* child : entry->GetChildren()) {
    const tcElement* e = child->GetElement();
    if (!e) continue;
    for (const tcAttributeDesc& d : terms) {
      if (d.element_id != e->GetID()) continue;
      const tcAttribute* a = e->FindAttributeByID(d.attr_id);
      if (a && visit(child, e, a)) return true;
    }
  }
  return true;
}

// The entry's first non-empty term in child order whose field hidden (where
// given) does not name, and the child it stands in.
std::wstring FirstTerm(const tcEntry* entry, const tFieldHiddenTest* hidden, const tcNode** from = nullptr) {
  std::wstring first;
  EachTerm(entry, [&](const tcNode* child, const tcElement* e, const tcAttribute* a) {
    if (hidden && (*hidden)(e, a)) return false;
    first = child->GetAttributeDeprecatedAsString(a);
    if (first.empty()) return false;
    if (from) *from = child;
    return true;
  });
  return first;
}

}  // namespace

std::wstring tFirstTermOf(const tcEntry* entry) { return FirstTerm(entry, nullptr); }

std::wstring tFirstTermShownToUser(const tcEntry* entry, const tcNode** from) {
  const tcDocument* doc = entry ? tGetNodeDoc(entry) : nullptr;
  const tFieldHiddenTest hidden = [doc](const tcElement* e, const tcAttribute* a) {
    return tFieldHiddenFromUser(doc, e, a);
  };
  return FirstTerm(entry, &hidden, from);
}

std::wstring tFirstTermNotHidden(const tcEntry* entry, const tFieldHiddenTest& hidden) {
  return FirstTerm(entry, &hidden);
}

bool tATermHiddenSpells(const tcEntry* entry, const std::wstring& text, const tFieldHiddenTest& hidden) {
  if (text.empty()) return false;
  bool hiddenSpells = false, shownSpells = false;
  EachTerm(entry, [&](const tcNode* child, const tcElement* e, const tcAttribute* a) {
    if (child->GetAttributeDeprecatedAsString(a) != text) return false;
    if (hidden(e, a)) {
      hiddenSpells = true;
      return false;
    }
    shownSpells = true;
    return true;
  });
  return hiddenSpells && !shownSpells;
}

bool tSectionIsRightToLeft(const tcDocument* doc, const tcLanguage* section) {
  if (!section) return false;
  if (section->HasOption(LANG_RTL)) return true;
  const std::wstring own = section->GetAttributeSByName(L"xml:lang");
  // The section's own language settles the question, also when the answer is left to right; the
  // structure's term attributes are consulted only without one.
  if (!own.empty()) return tIsRightToLeftLanguage(own);
  if (!doc || !tIsTermDocument(doc)) return false;
  for (const tcAttributeDesc& d : tFindSpecialAttributes(doc->GetDTD(), SPECIAL_TERM_TERM)) {
    const tcElement* e = doc->GetDTD()->GetElementByID(d.element_id);
    const tcAttribute* term = e ? e->FindAttributeByID(d.attr_id) : nullptr;
    if (!term) continue;
    const tcAttribute* code = e->FindAttributeByName(L"xml:lang");
    // The first term attribute that exists in the structure decides; later ones are not looked at.
    return term->HasFlag(ATTRFLAG_RTL) || (code && tIsRightToLeftLanguage(code->GetDefault()));
  }
  return false;
}

bool tIsTermDocument(const tcDocument* doc) {
  if (!doc) return false;
  if (doc->DocumentTypeIs(L"Terminology")) return true;
  return doc->GetDTD()->FindSpecial(SPECIAL_TERM_LANGUAGE) != nullptr;
}

std::wstring tcDocDTDInfo::GetFriendlyName(uint32_t elementID) const {
  auto it = m_Names.find(elementID);
  return it == m_Names.end() ? std::wstring() : it->second;
}

void tcDocDTDInfo::SetFriendlyName(uint32_t elementID, const std::wstring& name) { m_Names[elementID] = name; }

void tcDocInfo::InitDocInfo(tcDocument* doc) {
  // Everything is reset first, so the object can be reused, and a null document leaves it empty.
  m_DTDInfo.Clear();
  m_bTermbase = false;
  m_nSections = 0;
  m_nEntryElement = 0;
  if (!doc) return;
  m_bTermbase = tIsTermDocument(doc);
  m_nSections = doc->GetNumSections();
  const tcDTD* dtd = doc->GetDTD();
  // The entry type stays 0 when the structure has none.
  if (tcElement* e = dtd->FindElementByClass(NODE_ENTRY)) m_nEntryElement = e->GetID();
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    tcElement* e = dtd->GetElement(i);
    if (!e->GetDescription().empty()) m_DTDInfo.SetFriendlyName(e->GetID(), e->GetDescription());
  }
}
