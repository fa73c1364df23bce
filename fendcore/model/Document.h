#pragma once
// A loaded document: its structure, the dictionary root with the
// sections, style sets, sort methods, properties, blocks, users, the node
// ID index and the dirty state.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/unordered/unordered_flat_set.hpp>

#include "fendcore/base/Guid.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Checkout.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"

class tcDocument;
class tcProperties;
class tcStyles;
class tcOrder;
class tcSortMethod;
class tcFilter;
class tcReadWriteLock;
class tcUserManager;
class tcReferences;

// A set of nodes kept as a bit per node-store handle (tNodeStoreHandle),
// in pages of 32,768 handles made as the first handle in them comes and
// let go of as their last one goes; a node without a handle (a section, a
// heap block) goes to a hash set, whose table goes as it empties. Nodes
// made one after the other lie side by side in the store, so adding them
// touches a few words in turn.
class tcNodeHandleSet {
 public:
  tcNodeHandleSet() = default;
  tcNodeHandleSet(const tcNodeHandleSet&) = delete;
  tcNodeHandleSet& operator=(const tcNodeHandleSet&) = delete;
  ~tcNodeHandleSet() { Clear(); }
  // Whether the node was not in the set / was in it.
  bool Insert(tcNode* n);
  bool Erase(tcNode* n);
  bool Contains(const tcNode* n) const;
  // Every node of the set, the handles' in the order of their handles.
  template <class F>
  void ForEach(F&& f) const {
    for (size_t p = 0; p < m_aPages.size(); ++p) {
      const uint64_t* page = m_aPages[p];
      if (!page) continue;
      for (size_t w = 0; w < kPageWords; ++w)
        for (uint64_t bits = page[w]; bits; bits &= bits - 1) {
          const size_t h = (p << kPageBits) | (w << 6) | static_cast<size_t>(__builtin_ctzll(bits));
          f(NodeAt(static_cast<uint32_t>(h)));
        }
    }
    for (tcNode* n : m_Others) f(n);
  }
  void Clear();

 private:
  static constexpr unsigned kPageBits = 15;
  static constexpr size_t kPageWords = (size_t(1) << kPageBits) / 64;
  static tcNode* NodeAt(uint32_t handle);
  // By handle >> kPageBits; null while none of its handles is in the set.
  // A page's word after its bits counts them.
  std::vector<uint64_t*> m_aPages;
  size_t m_nPages = 0;  // not null
  boost::unordered_flat_set<tcNode*> m_Others;
};

// Node IDs: assigned from a counter that never goes back, so an ID is
// never reused inside a document. 0 (idNULL) is never assigned; when the
// counter passes kLastOutsideID, the last ID a store or a server hands
// out, AssignID returns 0. The IDs above it, up to kLastLocalID, are the
// local range: IDs of nodes that are never stored (LocalID).
class tcIDAssigner {
 public:
  virtual ~tcIDAssigner() = default;
  virtual uint32_t AssignID();
  // An ID for a node to be stored whoever this program's user is (the
  // server's, for a node of a client's session whose right it checked): a
  // shared store's assigner claims it from the store even where AssignID,
  // for a user who may store no node, would not.
  virtual uint32_t AssignIDToStore() { return AssignID(); }
  // IDs are not reused; this only notes that the ID is free.
  virtual void UnassignID(uint32_t id) { (void)id; }
  // Whether an entry parsed from markup into a section may keep the IDs
  // its markup names (tcNode::ParseXML). A shared store's assigner says
  // no: the store still holds the ID of the entry the markup replaced (its
  // deletion is a mark on its row), and may hold one no node in memory has
  // (an entry not loaded); such an entry and its nodes take new IDs.
  virtual bool KeepsParsedEntryIDs() const { return true; }
  uint32_t GetNextID() const { return m_nNext; }
  // Moves the next ID past every ID the document's store has handed out
  // to anyone, claiming none there, and returns it (a copy of the whole
  // document is written with it). An assigner whose document keeps every
  // node in memory has it already: past every node the document indexed.
  virtual uint32_t RefreshNextID() { return m_nNext; }
  // The ID the document's store hands out next, only looked at: nothing
  // is claimed or moved, here nor in the store (an information page's,
  // a server's answer to a caller who may only read). 0 when none is left
  // or the store could not be asked.
  virtual uint32_t LookUpNextID() { return m_nNext <= kLastOutsideID ? m_nNext : 0; }
  // Raises (or, for a fresh document, sets) the next ID.
  void SetNextID(uint32_t id) { m_nNext = id; }
  // Makes sure id is never assigned again. An ID of the local range moves
  // no next ID: it is not the counter's (a node that holds one, read from
  // a file written after a reader's copy, keeps it); one the countdown has
  // not passed yet makes LocalID pass over the IDs nodes hold.
  void NoteUsed(uint32_t id) {
    if (id > kLastOutsideID) {
      if (id <= m_nNextLocal) m_bLocalIDsHeld = true;
      return;
    }
    if (id >= m_nNext && m_nNext != 0) m_nNext = id + 1;  // past the last: exhausted
  }
  // Goes on where before stopped: the next ID past its own (unless this
  // one is used up), the local countdown below its own.
  void ContinueFrom(const tcIDAssigner& before);
  // The last ID a store or a server hands out, and the last a node made
  // outside the document (a client's record at the server) may bring: the
  // IDs past it are the local range, so that such a node cannot take one.
  static constexpr uint32_t kLastOutsideID = 0xEFFFFFFFu;
  // The local range: kLastOutsideID + 1 .. kLastLocalID, counted down
  // from the top (the IDs above are left free).
  static constexpr uint32_t kLastLocalID = 0xFFFFFFF0u;
  // Said once when the local range is used up (the catalogue's text).
  static std::wstring LocalIDsUsedUpText();
  // Takes an ID a node made outside brings, which this assigner need not
  // have handed out, before the node is made: it is never assigned again,
  // here nor (a shared store's assigner) in another program. False, and
  // nothing taken, for 0 and an ID past kLastOutsideID, or when the store
  // could not be told.
  virtual bool TakeOutsideID(uint32_t id);
  // Whether a node that the document's store keeps and memory does not
  // (the content of a shared database's entry not loaded here) holds the
  // ID; the nodes in memory are the document's index to ask. An assigner
  // whose document keeps every node in memory answers false. failed: the
  // store could not be asked (the answer is then false).
  virtual bool HeldInStore(uint32_t id, bool& failed) {
    (void)id;
    failed = false;
    return false;
  }
  // Leaves count local IDs still to hand out (fewer than there are: a test
  // that uses the range up).
  void LimitLocalIDs(uint32_t count);

 protected:
  // An ID of the local range for a node that is never stored (made in a
  // session whose user may not store any, or a text node of an entry a
  // served document's client reads): neither a store's counter nor a node
  // from outside reaches them, and none moves the next ID. An ID a node of
  // doc holds (one read from a file, NoteUsed) is passed over. 0 once they
  // are used up, and then TellLocalIDsUsedUp once.
  uint32_t LocalID(const tcDocument* doc);
  // Tells the user that no local ID is left (LocalIDsUsedUpText): the
  // assigner's store's reporter. This one only logs it.
  virtual void TellLocalIDsUsedUp();

  uint32_t m_nNext = 1;

 private:
  uint32_t m_nNextLocal = kLastLocalID;
  uint32_t m_nLowestLocal = kLastOutsideID + 1;  // the last the countdown hands out
  bool m_bLocalIDsHeld = false;  // a node was indexed under a local ID the countdown has still to pass
  bool m_bToldLocalUsedUp = false;
};

// A named binary block of a document, found by GUID and number.
class tcBlock {
 public:
  tGUID guid;
  int32_t number = 0;
  std::wstring name;
  std::vector<uint8_t> data;
  const uint8_t* GetData() const { return data.empty() ? nullptr : data.data(); }
  size_t GetSize() const { return data.size(); }
  // Copies at most max bytes; returns the number copied.
  size_t CopyData(void* out, size_t max) const;
};

enum { CLIP_CUT = 0, CLIP_COPY = 1 };

// What a document asks before an entry changes: in a multi-user document
// its check-out controller (io/CheckoutController.h), which checks the entry
// out through the document's IO. A document without one allows every
// change. A gate serves one document at a time; whichever of the two goes
// first, the other forgets it.
class tiModifyGate {
 public:
  virtual ~tiModifyGate();
  // True when the entry may change. interactive: the user may be asked.
  virtual bool RequestModifyEntry(tcNode* entry, bool interactive, void* ctx) = 0;
  // Whether the document holds the entry read, not its header alone (a
  // database's entry before its load): a gate without an IO holds every
  // entry whole.
  virtual bool EntryRead(const tcNode* entry) const;
  // The document whose gate this is, or null.
  tcDocument* GetGateDocument() const { return m_pGateDoc; }

 private:
  friend class tcDocument;
  tcDocument* m_pGateDoc = nullptr;
};

// Data that a part above the model keeps for each document (the
// auto-sort configuration of its sections): owned by the document, freed
// with it, and found under the key its keeper chooses (the address of a
// variable of its own).
class tiDocumentPart {
 public:
  virtual ~tiDocumentPart();
};

// What an open leaves to read once its window shows the document (the
// file's spelling, which takes a read of all of the file): begun beside the
// window, finished before anything reads or writes the document whole.
// Freeing it stops the read and waits for it.
class tiPendingRead {
 public:
  virtual ~tiPendingRead();
  // Starts the read on a thread of its own.
  virtual void Begin() = 0;
  // Waits for the read (reads it on the calling thread when it was never
  // begun) and keeps what it found in doc.
  virtual void Finish(tcDocument& doc) = 0;
};

// Entry deletions not yet saved.
struct tsDeletedNode {
  uint32_t id;
  uint32_t elementID;
  // The section it was deleted from, by its ID (0: none): the sections may
  // be moved before the deletion is saved.
  uint32_t sectionID;
};

class tcDocument {
 public:
  tcDocument();
  virtual ~tcDocument();
  tcDocument(const tcDocument&) = delete;
  tcDocument& operator=(const tcDocument&) = delete;
  // The document's number among all that live (g_DocumentNumbers): what
  // its nodes hold of it.
  uint32_t GetNumber() const { return m_Number.Get(); }
  // A number no other document of this run is given, before or after this
  // one (its number and its address may be given again once it is gone):
  // what work that outlives a document knows it by.
  uint64_t GetSerial() const { return m_nSerial; }

  // Life cycle.
  // Empties the document and gives it a dictionary root of element type 1
  // when the structure has one.
  virtual bool CreateDoc(const std::wstring& name);
  // Frees the content (tree, structure, style sets, sort methods, blocks).
  virtual void Destroy();
  virtual void DeleteDoc() { Destroy(); }
  // Called by loaders when loading has finished.
  virtual void OnLoaded();

  tcDictionary* GetDictionary() const { return m_pRoot; }
  tcNode* GetDocumentRoot() const { return m_pRoot; }
  // Installs the root (owned; the old root is freed).
  void SetDictionary(tcDictionary* root);
  // The same for a tree a loader made of this document's nodes only (made
  // by AllocateElementWithID and the like, linked among themselves): no
  // walk over the tree to give its nodes the document.
  void SetLoadedDictionary(tcDictionary* root);
  int GetNumSections() const { return m_pRoot ? m_pRoot->GetNumSections() : 0; }
  tcLanguage* GetSection(int i) const { return m_pRoot ? m_pRoot->GetSection(i) : nullptr; }
  tcLanguage* GetLanguage(int i) const { return GetSection(i); }
  int GetSectionIndex(const tcLanguage* s) const;
  tcDTD* GetDTD() { return &m_DTD; }
  const tcDTD* GetDTD() const { return &m_DTD; }
  const std::wstring& GetBasePath() const { return m_sBasePath; }
  void SetBasePath(const std::wstring& p) { m_sBasePath = p; }
  const std::wstring& GetName() const { return m_sName; }
  void SetName(const std::wstring& n) { m_sName = n; }

  // Dirty state.
  void SetDirty(bool dirty = true);
  void ClearDirty();
  bool IsDirty() const { return m_bDirty; }
  uint8_t m_cUsersChanged = 0;
  uint8_t m_cStylesChanged = 0;
  uint8_t m_cStructureChanged = 0;
  uint8_t m_cBlocksChanged = 0;
  uint8_t m_cSortOrdersChanged = 0;
  uint8_t m_cDocumentChanged = 0;
  uint8_t m_cRefTypesChanged = 0;
  // Windows that hold the style sets' styles while they are open (the
  // Styles and structure dialogs, tcStyleSetsInUse): the style sets
  // another session saved are not taken in meanwhile.
  int m_nStyleSetsInUse = 0;
  bool m_bSortMethodsChanged = false;
  bool m_bPropertiesChanged = false;
  bool m_bRootNodeChanged = false;
  int GetNumDeleted() const { return (int)m_aDeleted.size(); }
  const std::vector<tsDeletedNode>& GetDeleted() const { return m_aDeleted; }
  void ClearDeleted() { m_aDeleted.clear(); }
  // Forgets the deletions of these node ids only (a save of some entries).
  void ClearDeleted(const std::set<uint32_t>& ids) {
    m_aDeleted.erase(std::remove_if(m_aDeleted.begin(), m_aDeleted.end(),
                                    [&ids](const tsDeletedNode& d) { return ids.count(d.id) != 0; }),
                     m_aDeleted.end());
  }
  // A change stamp the document keeps for its IO (not touching dirtiness).
  int64_t& GetTimestamp() { return m_nTimestamp; }
  void SetTimestamp(int64_t t) { m_nTimestamp = t; }
  uintptr_t GetChangeStamp() const { return m_nChangeStamp; }
  void BumpChangeStamp() { ++m_nChangeStamp; }

  // Type: "TMX", "XLIFF", "Terminology", "Plov" or "XML".
  std::wstring GetDocumentType() const;
  void SetDocumentType(const std::wstring& t);
  bool DocumentTypeIs(const std::wstring& t) const { return GetDocumentType() == t; }

  // Properties.
  tcProperties* GetProperties() const { return m_pProperties; }
  void UpdatePropertiesBlock();

  // Current filter of each section (not owned).
  tcFilter* GetCurrentFilter(int section) const;
  void SetFilter(int section, tcFilter* f);

  // Style sets (owned).
  tcStyles* GetCurrentStyles() const { return GetStyleSet(m_nCurrentStyleSet); }
  int GetCurrentStyleSet() const { return m_nCurrentStyleSet; }
  void SetCurrentStyleSet(int i) { m_nCurrentStyleSet = i; }
  tcStyles* GetStyleSet(int i) const {
    return i >= 0 && i < (int)m_aStyleSets.size() ? m_aStyleSets[i] : nullptr;
  }
  int GetNumStyleSets() const { return (int)m_aStyleSets.size(); }
  int GetStyleSetIndex(const tcStyles* s) const;
  tcStyles* FindStyleSet(const std::wstring& name) const;
  int AddStyleSet(tcStyles* s);
  bool DeleteStyleSet(int i);
  bool SwopStyleSets(int i, int j);
  int GetNumOrders() const { return GetNumStyleSets(); }
  tcOrder* GetOrderByIndex(int i) const;
  tcOrder* GetCurrentOrder() const { return GetOrderByIndex(m_nCurrentStyleSet); }

  // Sort methods (owned).
  int GetNumSortMethods() const { return (int)m_aSortMethods.size(); }
  tcSortMethod* GetSortMethod(int i) const {
    return i >= 0 && i < (int)m_aSortMethods.size() ? m_aSortMethods[i] : nullptr;
  }
  int AddSortMethod(tcSortMethod* m);
  bool DeleteSortMethod(int i);
  int GetSortMethodIndex(const tcSortMethod* m) const;

  // Allocation. Nodes made here belong to the document (IDs indexed).
  tcNode* AllocateElement(tcElement* e, bool assignID = true, bool loading = false);
  tcNode* AllocateElementByID(uint32_t elementTypeID, bool assignID = true, bool loading = false);
  tcText* AllocateTextNode();
  tcText* AllocateTextNodeWithValue(const std::wstring& text);
  // The node takes the text (moved in).
  tcText* AllocateTextNodeAndTakeOwnership(std::wstring&& text);
  tcCDATA* AllocateCDataNode(const std::wstring& text = std::wstring());
  tcErrorNode* AllocateErrorNode(int code, const std::wstring& text);
  // For loaders: a node with the ID it was stored with, indexed once
  // (element nodes without default values; classType NODE_TEXTNODE,
  // NODE_CDATA or NODE_ERROR makes a text node taking the text). Null when
  // another node has that ID (or the element is missing); ID 0 leaves the
  // node unnumbered.
  tcNode* AllocateElementWithID(tcElement* e, uint32_t id);
  // The same when the element makes a node of class T (a tcEntry, a
  // tcLanguage...); null, with nothing made and the ID left free, when it
  // makes another kind (a stored structure that gives its entry or section
  // type another class) or as above.
  template <class T>
  T* AllocateOfClassWithID(tcElement* e, uint32_t id) {
    tcNode* node = AllocateElementWithID(e, id);
    T* made = tNodeCast<T>(node);
    if (node && !made) DeleteTreeFromMem(node);
    return made;
  }
  tcText* AllocateTextNodeWithID(int classType, uint32_t id, std::wstring&& text, int errorCode = 0);
  // For loaders that make nodes on other threads: a node of no document
  // (neither indexed nor counted anywhere), of the class given and of the
  // element type numbered `element` (g_ElementNumbers; 0 for text, CDATA
  // and error nodes), with the ID it was stored with (0: none). It touches
  // no element type nor document, so any thread may make it; the tree it
  // is built into joins a document with JoinLoadedTree.
  static tcNode* NewLoadedNode(int classType, uint32_t element, uint32_t id);
  // A tree of such nodes joins this document (not yet linked into it):
  // every node is given the document and indexed as AllocateElementWithID
  // and AllocateTextNodeWithID index theirs, but for a node whose ID
  // another node of the document holds, which stays out of the document and
  // is added to `taken` (its descendants join).
  void JoinLoadedTree(tcNode* root, std::vector<tcNode*>& taken);
  // The same for every node of some loaded trees, listed in any order,
  // when no node of the document holds the id of one of them: true once
  // all joined; false, and none joined, otherwise (JoinLoadedTree then
  // says which are taken).
  bool JoinLoadedNodes(tcNode* const* begin, tcNode* const* end);
  // Unlinks the tree from its parent and reports every node of it deleted
  // (Evt_NodeDeleteFromDoc, node sets). Entries are noted as deletions for
  // the next save. The tree is not freed.
  void DeleteTreeFromDoc(tcNode* node);
  // Frees a tree that is not linked into the document.
  void DeleteTreeFromMem(tcNode* node);
  // Both: the tree leaves the document, reported, and is freed.
  void DeleteTree(tcNode* node) {
    DeleteTreeFromDoc(node);
    DeleteTreeFromMem(node);
  }

  // IDs.
  tcIDAssigner* GetIDAssigner() const { return m_pIDAssigner.get(); }
  // Installs a replacement assigner (owned); it continues at least where
  // the old one stopped.
  void ReassignIDAssigner(tcIDAssigner* a);
  uint32_t AssignID() { return m_pIDAssigner->AssignID(); }
  // The live node with that ID (linked into the tree or not), else null.
  tcNode* FindNodeByID(uint32_t id) const;
  // Gives nodes[i] the ID ids[i], ids ascending, the IDs being those the
  // nodes hold in another order: every node leaves the index before any
  // takes its new ID, so no ID is held twice meanwhile and none is used up
  // for the move. False, and nothing changed, when the IDs are not the
  // nodes' own (one none of them holds, two alike, a 0, out of order) or a
  // node is of another document.
  bool PermuteNodeIDs(tcNode* const* nodes, const uint32_t* ids, size_t n);
  // The node with that ID when it is linked under the document root.
  tcNode* FindNodeInTree(uint32_t id) const;
  size_t GetNumIndexedNodes() const { return m_nIndexed; }
  // The live element nodes of this document (linked into the tree or not)
  // that have no ID a store keeps: none (made while the counter could give
  // none, or given 0) or a local one (made while the user could store
  // none, tcIDAssigner::LocalID). With none, no entry holds one and a save
  // need not walk its entries' nodes to look for them.
  size_t GetNumElementsWithoutID() const { return m_nElementsWithoutID + m_nElementsWithLocalID; }

  // Permission to change an entry (check-out in multi-user documents): the
  // answer of the document's modify gate, true without one; refused to a
  // user at work without the right to edit entries.
  bool RequestModify3(tcNode* entry, bool interactive, void* ctx = nullptr);
  // The gate asked before entries change (not owned), or null. Setting one
  // takes it from a document it served before.
  tiModifyGate* GetModifyGate() const { return m_pModifyGate; }
  void SetModifyGate(tiModifyGate* gate);

  // What the open left to read (owned; one left before is finished first). Begun by
  // BeginPendingRead; finished by FinishPendingRead, on the document's own
  // thread, before a command, a script or a save works on the document:
  // what it keeps is the file as it was opened, no change of the user's
  // (the document's change marks stay as they were).
  void SetPendingRead(std::unique_ptr<tiPendingRead> read);
  bool HasPendingRead() const { return m_pPendingRead != nullptr; }
  void BeginPendingRead();
  void FinishPendingRead();
  // From any thread: true once nothing the open left is still to be read
  // (finished, or none was left), waiting at most limit for it.
  bool WaitForPendingRead(std::chrono::milliseconds limit) const;

  // The part kept under key, made by make when there is none yet (null
  // make: none is made). Thread-safe; the part lives as long as the
  // document.
  tiDocumentPart* GetPart(const void* key, std::unique_ptr<tiDocumentPart> (*make)() = nullptr) const;
  // Frees the part kept under key, if any.
  void DropPart(const void* key) const;

  // Clipboard of nodes (owned, outside the tree).
  tcNode* GetClipboard() const { return m_pClipboard; }
  int GetClipboardMode() const { return m_nClipMode; }
  // Removes the node from the document into the clipboard.
  void Cut(tcNode* node);
  // Copies the tree into the clipboard.
  void CopyNode(const tcNode* node);
  void ClearClipboard();

  // Blocks.
  const tcBlock* GetBlockByID(const tGUID& guid, int number) const;
  int GetNumBlocks() const { return (int)m_aBlocks.size(); }
  const tcBlock* GetBlock(int i) const { return i >= 0 && i < (int)m_aBlocks.size() ? &m_aBlocks[i] : nullptr; }
  // Adds or replaces; SetBlock marks the blocks changed, SetBlockLoad not.
  void SetBlock(const tGUID& guid, int number, const std::wstring& name, const void* data, size_t size);
  void SetBlockLoad(const tGUID& guid, int number, const std::wstring& name, const void* data, size_t size);
  bool DeleteBlock(const tGUID& guid, int number);

  // Special types (kept in the structure).
  tcSpecialType* FindSpecial(int kind, bool create) { return m_DTD.FindSpecial(kind, create); }
  void UpdateSpecialsBlock();

  // Users.
  tcUserManager* GetUserManager() const { return m_pUsers.get(); }

  // Readers-writer lock of the document.
  tcReadWriteLock& GetLock() const { return *m_pLock; }
  bool LockedForWriting() const;

  // Default builders on this document's structure.
  void CreateEmptyPlovDTD();
  void CreateEmptyTermDTD();
  void CreateDefaultPlovDTD();
  void CreateDefaultEntities();
  void CreateDefaultRefLabels();
  void CreateDefaultLabelSets();
  void CreateXMLPredefinedEntities();
  void SetupDefaultAutonumbering();
  void SetupDefaultSorting();
  void CreateDefaultPOSs();
  void CreateNounClassList();

  // Reference bookkeeping (reverse index of cross-references).
  void ReferencesChanged() { ++m_nRefStamp; }
  uint64_t GetReferencesStamp() const { return m_nRefStamp; }
  // The reference nodes in the tree whose records name the target ID
  // (entry or sense).
  void FindReferrers(uint32_t targetID, std::vector<tcReferences*>& out);

  // A new, unattached node object of the class given (element nodes get e).
  static tcNode* NewNodeOfClass(int classType, tcElement* e);

  // A loader about to make up to n nodes (a bound it takes from the bytes
  // it holds, 0 when done): the ID table may then grow to cover IDs up to
  // about twice that many, so nodes arriving in any ID order go straight
  // into it rather than through the map.
  void ExpectNodes(size_t n) { m_nExpectedNodes = n; }
  // For nodes: index upkeep (not for general use).
  void IndexNode(tcNode* n);
  void UnindexNode(tcNode* n);
  // A subtree joined or left the tree: the reference caches are stale only
  // when it holds a references node (checked only while the document has any).
  void NodeAttachedOrDetached(const tcNode* subtree);

 private:
  void RebuildReverseRefIndex();

  // Before the members that make or hold element types and nodes, so that
  // it is given before them and taken back after them.
  tcObjectNumber m_Number;
  const uint64_t m_nSerial;
  tcDTD m_DTD;
  tcDictionary* m_pRoot = nullptr;
  std::wstring m_sBasePath, m_sName, m_sDocType;
  bool m_bDirty = false;
  std::vector<tsDeletedNode> m_aDeleted;
  int64_t m_nTimestamp = 0;
  uintptr_t m_nChangeStamp = 0;
  tcProperties* m_pProperties = nullptr;  // owned
  std::vector<tcFilter*> m_aFilters;
  std::vector<tcStyles*> m_aStyleSets;
  int m_nCurrentStyleSet = 0;
  std::vector<tcSortMethod*> m_aSortMethods;
  std::unique_ptr<tcIDAssigner> m_pIDAssigner;
  tiModifyGate* m_pModifyGate = nullptr;
  std::unique_ptr<tiPendingRead> m_pPendingRead;
  // Whether m_pPendingRead is left to finish, for the other threads'
  // WaitForPendingRead.
  mutable std::mutex m_PendingReadMutex;
  mutable std::condition_variable m_PendingReadDone;
  bool m_bReadPending = false;
  void SetReadPending(bool pending);
  mutable std::mutex m_PartsMutex;
  mutable std::map<const void*, std::unique_ptr<tiDocumentPart>> m_Parts;
  // Node index: a paged table for the IDs below m_nIndexSlots, a map above
  // it. The table is a directory of pages of kIndexPageSlots slots; a page
  // is made when the first ID in it comes, and until then its directory
  // entry names one shared empty page, so a lookup reads two words and
  // tests nothing but the bound. A slot holds the node's handle in the
  // node store (tNodeStoreHandle, 4 bytes); a node without one (a section,
  // larger than the store's blocks) is in the map whatever its ID, and its
  // slot, where its ID has one, holds kIndexInMap (a handle no block has:
  // the first bytes of a slab are its header), so that a lookup of an
  // empty slot never searches the map.
  static constexpr uint32_t kIndexInMap = 1;
  static constexpr unsigned kIndexPageBits = 12;
  static constexpr size_t kIndexPageSlots = size_t(1) << kIndexPageBits;
  uint32_t& IndexSlot(uint32_t id);  // id < m_nIndexSlots; makes its page
  std::vector<uint32_t*> m_aIndexPages;
  size_t m_nIndexSlots = 0;
  std::unordered_map<uint32_t, tcNode*> m_mIndex;
  size_t m_nIndexed = 0;
  size_t m_nExpectedNodes = 0;
  // Nodes of this document without an ID yet (every text node a database
  // load makes): a bit per node-store handle, so that nodes made one after
  // the other mark neighbouring bits (a hash set scattered them over a
  // table larger than the caches, a miss per node).
  tcNodeHandleSet m_Unnumbered;
  size_t m_nElementsWithoutID = 0;  // of m_Unnumbered, the nodes not of a text kind
  size_t m_nElementsWithLocalID = 0;  // of m_mIndex, those under a local ID not of a text kind
  std::unordered_set<tcNode*> m_RefNodes;  // references nodes (tcReferences)
  std::unordered_map<uint32_t, std::vector<tcReferences*>> m_ReverseRefs;
  uint64_t m_nRefStamp = 1;
  uint64_t m_nReverseStamp = 0;
  tcNode* m_pClipboard = nullptr;
  int m_nClipMode = CLIP_COPY;
  std::vector<tcBlock> m_aBlocks;
  std::unique_ptr<tcUserManager> m_pUsers;
  std::unique_ptr<tcReadWriteLock> m_pLock;
  friend class tcReferences;
};

// Notes a change of a node for its entry: stamps the entry's date-changed
// and user-changed attributes (unless the core switch bAdminNoUpdateTimestamps) and marks
// the document dirty. Triggers no event.
void tNodeModified(tcDocument* doc, tcNode* node, bool updateTimestamps, bool updateModifiedBy);
// After a change of an entry's content: the entry is marked changed, the
// document dirty, and Evt_EntryChanged goes out (no sender). Nothing for null.
void tEntryHasChanged(tcEntry* entry);
// Clears the edited marks (new, changed) of every entry of every section,
// the entries of a long section in parts on several threads: a document
// read from an interchange file opens unchanged, and one written whole to
// it is as the file holds it. An entry without marks is only read. Nothing
// else may use the document meanwhile.
void tClearEntriesEditedMarks(tcDocument* doc);
// After a batch of edits (a batch action, a conversion): the document is
// dirty, and the windows are told of the batch's entries at once
// (Evt_EntryBatch), then of the entries changed (Evt_EntryChanged, no
// sender) and added (Evt_LemmaInserted) one by one; more than
// kEntryNoticesOneByOne of them in all are told as one notice per section
// instead (Evt_LemmasInserted when entries were added there, else
// Evt_LemmasResorted), on which the windows list the section anew. An entry
// in both lists is told as added; null entries and entries outside a
// section are left out.
constexpr size_t kEntryNoticesOneByOne = 200;
void tEntriesHaveChanged(tcDocument* doc, const std::vector<tcEntry*>& changed, const std::vector<tcEntry*>& added);
// Marks the structure changed and triggers Evt_DTDStructureHasChanged (p1
// the document, p2 the structure). Notices sent while a coalescing scope
// is open are delivered once when the outermost scope closes.
void tDTDStructureHasChanged(tcDocument* doc, bool notify, tcDTD* dtd);
class tcStructureNoticeCoalescer {
 public:
  tcStructureNoticeCoalescer();
  ~tcStructureNoticeCoalescer();
};
// The documents alive now, in the order of their numbers
// (tcDocument::GetNumber): those a part that names no document of its own
// (a structure, a style set, a property store) may belong to. GUI thread.
std::vector<tcDocument*> tLiveDocuments();
// The live document whose structure dtd is, whose style sets hold set, or
// whose properties props are; null where none is (a part made apart).
tcDocument* tDocumentOfStructure(const tcDTD* dtd);
tcDocument* tDocumentOfStyleSet(const tcStyles* set);
tcDocument* tDocumentOfProperties(const tcProperties* props);
// Frees an entry's tree after removing it from the document.
void tDeleteEntry(tcDocument* doc, tcEntry* entry);
// The entry's date-changed value (seconds since 1970), 0 when none.
int64_t tGetChangedTimestamp(const tcEntry* e);
bool tIsTermDocument(const tcDocument* doc);
// Whether a section reads right to left: marked so (LANG_RTL), else by its
// own language (its xml:lang), else, in a termbase, by its first language
// (the first term field of the term-language order: flagged right to left
// or of a right-to-left language's code).
bool tSectionIsRightToLeft(const tcDocument* doc, const tcLanguage* section);
// The document type its structure makes it: "Terminology" for a termbase's
// (the term-language special type, or a first element named "Termbase" or
// "TermBase"), else "Plov". For documents whose type is not stored with
// them, and those of older files without one.
std::wstring tDocumentTypeOfStructure(const tcDocument* doc);
// A termbase entry's first non-empty term, in child order (the term fields
// of the document's structure); the importers store it as the entry's
// headword. "" outside termbases.
std::wstring tFirstTermOf(const tcEntry* entry);
// The same of the term fields the user at work may see (FieldRights.h);
// from, where given, is set to the child it stands in (left where there is
// none).
std::wstring tFirstTermShownToUser(const tcEntry* entry, const tcNode** from = nullptr);

// Derived facts about a document, refreshed on structure changes.
class tcDocDTDInfo {
 public:
  // Friendly name of an element type, empty when none is known.
  std::wstring GetFriendlyName(uint32_t elementID) const;
  void SetFriendlyName(uint32_t elementID, const std::wstring& name);
  void Clear() { m_Names.clear(); }

 private:
  std::unordered_map<uint32_t, std::wstring> m_Names;
};
class tcDocInfo {
 public:
  void InitDocInfo(tcDocument* doc);
  tcDocDTDInfo* GetDocDTDInfo() { return &m_DTDInfo; }
  bool IsTermbase() const { return m_bTermbase; }
  int GetNumSections() const { return m_nSections; }
  uint32_t GetEntryElementID() const { return m_nEntryElement; }

 private:
  tcDocDTDInfo m_DTDInfo;
  bool m_bTermbase = false;
  int m_nSections = 0;
  uint32_t m_nEntryElement = 0;
};
