/*
 * Keeps a document structure in memory: element types with attributes and child relations, choice
 * lists with label sets, entities, reference types and the selections called specials. The
 * structure owns what its vectors hold, while elements and attributes are also registered with the
 * object they were made for, so that either side can be destroyed first. Look-ups by ID or name
 * scan short vectors and use hash tables for longer ones; the tables store positions, so a change
 * of order, ID or name has to rebuild them. Type numbers come from one counter, list and item
 * numbers from another, with 0 meaning none or used up. Many structural changes end in Touch, and
 * several changes to lists and label sets also trigger events.
 */
#include "fendcore/dtd/DTD.h"
#include "fendcore/dtd/Bookkeeping.h"

#include <algorithm>

#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/registry/LiveObjects.h"

namespace {
// The pointers dangle until the clear, so no destructor run from here may walk the vector it is
// held in.
template <class T>
void DeleteAll(std::vector<T*>& v) {
  for (T* p : v) delete p;
  v.clear();
}
// Both positions are checked before anything moves, so false means the vector is untouched and the
// callers skip their re-indexing. Equal valid positions count as a success.
template <class T>
bool SwopIn(std::vector<T>& v, int i, int j) {
  if (i < 0 || j < 0 || i >= (int)v.size() || j >= (int)v.size()) return false;
  std::swap(v[i], v[j]);
  return true;
}
}  // namespace

// ---------------------------------------------------------------- label sets

tcLabelSet::~tcLabelSet() { tcLiveObjects::ObjectGone(this); }

// Looks up with find, since operator[] would add an empty label for every ID asked about. A
// missing label and an empty one read the same.
std::wstring tcLabelSet::GetLabel(uint32_t itemID) const {
  auto it = m_Labels.find(itemID);
  return it == m_Labels.end() ? std::wstring() : it->second;
}

void tcLabelSet::SetLabel(uint32_t itemID, const std::wstring& text) { m_Labels[itemID] = text; }

// With a list attached the count is that of its items, labelled or not: five items with two labels
// give 5. GetLabelIDFromIndex walks the same range, so a loop over both also meets the items that
// still lack a label.
int tcLabelSet::GetNumLabels() const { return m_pList ? m_pList->GetNumItems() : (int)m_Labels.size(); }

uint32_t tcLabelSet::GetLabelIDFromIndex(int i) const {
  // An index outside the list comes back as 0, the same answer the branch without a list gives.
  if (m_pList) return m_pList->GetItemID(i);
  if (i < 0 || i >= (int)m_Labels.size()) return 0;
  auto it = m_Labels.begin();
  std::advance(it, i);
  return it->first;
}

// ---------------------------------------------------------------- lists

tcAttrList::~tcAttrList() {
  // Inside a structure the label sets stand in the structure's own vector too and are deleted from
  // there; deleting them here as well would free them twice. tcDTD::Clear frees them before the
  // lists, so by now these pointers may be dangling and must not be followed.
  if (!m_pDTD) DeleteAll(m_LabelSets);
  tcLiveObjects::ObjectGone(this);
}

// On true the list, or the structure it stands in, owns the set; on false the caller still does. A
// set that already has a list is refused, as two lists would then hold it.
bool tcAttrList::AdoptLabelSet(tcLabelSet* s) {
  if (!s || s->m_pList) return false;
  if (m_pDTD && m_pDTD->GetListIndex(this) >= 0) return m_pDTD->AdoptLabelSet(this, s);
  if (m_pDTD) return false;  // made for a structure but not in it yet
  s->m_pList = this;
  m_LabelSets.push_back(s);
  return true;
}

bool tcAttrList::DeleteLabelSet(int i) {
  tcLabelSet* s = GetLabelSet(i);
  if (!s) return false;
  // The structure takes the set out of both its own vector and this list's before deleting it, and
  // triggers the event. Erasing only here would leave the structure with a dangling pointer.
  if (m_pDTD && m_pDTD->GetListIndex(this) >= 0) return m_pDTD->DeleteLabelSet(s);
  m_LabelSets.erase(m_LabelSets.begin() + i);
  delete s;
  return true;
}

const tcListItem* tcAttrList::GetItem(int i) const {
  return i >= 0 && i < (int)m_Items.size() ? &m_Items[i] : nullptr;
}
uint32_t tcAttrList::GetItemID(int i) const {
  const tcListItem* it = GetItem(i);
  return it ? it->nID : 0;
}
std::wstring tcAttrList::GetItemText(int i) const {
  const tcListItem* it = GetItem(i);
  return it ? it->sText : std::wstring();
}
std::wstring tcAttrList::GetTextFromID(uint32_t id) const { return GetItemText(GetIndexFromID(id)); }

int tcAttrList::GetIndexFromID(uint32_t id) const {
  // 0 is the answer for "no item" elsewhere, so it must not match anything here.
  if (id == 0) return -1;
  for (size_t i = 0; i < m_Items.size(); ++i)
    if (m_Items[i].nID == id) return (int)i;
  return -1;
}

// Exact, case-sensitive comparison; of several items with the same text the first is found.
int tcAttrList::FindByText(const std::wstring& text) const {
  for (size_t i = 0; i < m_Items.size(); ++i)
    if (m_Items[i].sText == text) return (int)i;
  return -1;
}

// A text that is not found gives index -1, which GetItemID turns into 0.
uint32_t tcAttrList::FindIDByText(const std::wstring& text) const { return GetItemID(FindByText(text)); }

// Appends an item and triggers no event, unlike InsertListItem. An ID of 0 asks for a new one; a
// given ID is refused with 0 when a list or an item of the structure has it, because lists and
// items share one number range.
uint32_t tcAttrList::AddListItem(const std::wstring& text, uint32_t id) {
  if (id != 0) {
    if (m_pDTD && m_pDTD->FindListOfItem(id)) return 0;
    if (m_pDTD && m_pDTD->GetListByID(id)) return 0;
    // A given ID at or past the counter moves it on, so that AssignListID does not hand the same
    // number out later: 40 with the counter at 12 makes it 41, while 5 leaves it at 12.
    if (m_pDTD && id >= m_pDTD->GetNextListID()) m_pDTD->SetNextListID(id + 1 == 0 ? id : id + 1);
  } else {
    id = m_pDTD ? m_pDTD->AssignListID() : (uint32_t)m_Items.size() + 1;
    if (id == 0) return 0;
  }
  m_Items.push_back({id, text});
  return id;
}

uint32_t tcAttrList::InsertListItem(int index, const std::wstring& text) {
  uint32_t id = m_pDTD ? m_pDTD->AssignListID() : (uint32_t)m_Items.size() + 1;
  if (id == 0) return 0;
  // Positions outside the list are pulled to its ends: with three items, -5 inserts at 0 and 99 at
  // 3. The ID was drawn first, so running out of numbers leaves the list as it was.
  index = std::max(0, std::min(index, (int)m_Items.size()));
  m_Items.insert(m_Items.begin() + index, tcListItem{id, text});
  Evt_ListChanged.Trigger(this, nullptr);
  return id;
}

bool tcAttrList::RenameListItem(uint32_t id, const std::wstring& text) {
  int i = GetIndexFromID(id);
  if (i < 0) return false;
  m_Items[i].sText = text;
  // The item's ID, not its index, travels in the pointer argument; handlers have to cast it back
  // to a number and never dereference it. The ID is unchanged by the renaming, so labels keyed by
  // it stay with the item.
  Evt_ListItemRenamed.Trigger(this, reinterpret_cast<void*>((uintptr_t)id));
  return true;
}

bool tcAttrList::RemoveListItem(uint32_t id) {
  int i = GetIndexFromID(id);
  if (i < 0) return false;
  // The item goes before the event, so handlers no longer find the ID in the list. The labels go
  // after it, one set at a time, each followed by its own event; handlers of the first event can
  // therefore still read them.
  m_Items.erase(m_Items.begin() + i);
  Evt_ListItemRemoved.Trigger(this, reinterpret_cast<void*>((uintptr_t)id));
  for (tcLabelSet* s : m_LabelSets) {
    s->RemoveLabel(id);
    Evt_LabelRemoved.Trigger(s, reinterpret_cast<void*>((uintptr_t)id));
  }
  return true;
}

bool tcAttrList::SwopListItems(int i, int j, bool quiet) {
  // Labels are keyed by item ID, so they follow their items.
  if (!SwopIn(m_Items, i, j)) return false;
  if (!quiet) Evt_ListChanged.Trigger(this, nullptr);
  return true;
}

// Compares character codes, not by a language's rules, so "Zebra" comes before "apple". Items with
// equal text keep their order, labels follow by ID, and no event is triggered.
void tcAttrList::SortAlphabetically() {
  std::stable_sort(m_Items.begin(), m_Items.end(),
                   [](const tcListItem& a, const tcListItem& b) { return a.sText < b.sText; });
}

tcLabelSet* tcAttrList::FindLabelSet(const std::wstring& name) const {
  for (tcLabelSet* s : m_LabelSets)
    if (s->GetName() == name) return s;
  return nullptr;
}

// ---------------------------------------------------------------- attributes

std::string tcAttribute::GetName8() const { return tToUTF8(m_sName); }

// Also -1 for an attribute that names an element as its owner but was never added to that
// element's vector.
int tcAttribute::GetAttributeIndex() const { return m_pElement ? m_pElement->FindAttributeIndex(this) : -1; }

bool tIsBookkeepingAttribute(const tcAttribute* a) {
  if (!a) return false;
  const int def = a->GetDefType();
  // Relies on the ATTRDEF_ values from USERCREATED to DATECHANGED being consecutive; a value added
  // between them would count as bookkeeping.
  if (def >= ATTRDEF_USERCREATED && def <= ATTRDEF_DATECHANGED) return true;
  const tcElement* e = a->GetElement();
  const bool entry = e && (e->GetClass() == NODE_ENTRY || e->GetClass() == NODE_SUBENTRY);
  // The IDs 6 and 8 have this meaning only on entries and subentries. An attribute 6 of any other
  // element type is an ordinary one, unless its default type is in the range above.
  return entry && (a->GetID() == 6 || a->GetID() == 8);
}

bool tIsKeptFileAttribute(const tcAttribute* a) {
  static const std::wstring kPrefix = L"nomyra-";
  // A TBX term's inline markup as written; native files keep it under this
  // name, so it keeps it.
  static const std::wstring kTermMarkup = L"termMarkup";
  // A TBX language set's start mark and its other attributes as XML text,
  // kept on its first term line under these names: no field to type in.
  static const std::wstring kSetStart = L"langSetStart", kSetAttributes = L"langSetAttributes";
  if (!a) return false;
  const std::wstring& name = a->GetName();
  // The first test matches a beginning, the others whole names: "nomyra-term-as-written" passes,
  // while "nomyra" alone is too short to equal the prefix.
  return name.compare(0, kPrefix.size(), kPrefix) == 0 || name == kTermMarkup || name == kSetStart ||
         name == kSetAttributes;
}

// Compares whole names, so kept attributes that spell nothing of the user's, such as
// "langSetStart", end as None, and so does a null attribute.
teKeptSpelling tKeptFileSpelling(const tcAttribute* a) {
  // The names the TBX, TMX and XLIFF imports give them.
  static const std::wstring kTermMarkup = L"termMarkup", kTermAsWritten = L"nomyra-term-as-written",
                            kTextAsWritten = L"nomyra-text-as-written";
  if (!a) return teKeptSpelling::None;
  const std::wstring& name = a->GetName();
  if (name == kTermMarkup || name == kTermAsWritten) return teKeptSpelling::Term;
  return name == kTextAsWritten ? teKeptSpelling::Content : teKeptSpelling::None;
}

bool tIsXMLMachineryAttribute(const tcAttribute* a) {
  if (!a) return false;
  const std::wstring& name = a->GetName();
  // The colon belongs to the compared beginning, so "xmlns:a" matches and "xmlnsa" does not.
  // "xml:lang" is left out on purpose of the test: it carries content, and tTermLanguageElements
  // reads it.
  return name == L"xml:space" || name == L"xmlns" || name.compare(0, 6, L"xmlns:") == 0;
}

// ---------------------------------------------------------------- elements

tcAttribute::tcAttribute(tcElement* owner, uint32_t id, const std::wstring& name, int type, int defType)
    : m_nID(id), m_sName(name), m_nType(type), m_nDefType(defType) {
  // Registers the attribute with the element without adding it to the element's attributes;
  // AddAttribute and AdoptAttribute do that.
  SetOwner(owner);
}

// Written out because of the owner: m_pElement is not in the list, so that SetOwner sees a change
// and registers the copy. Were the pointer simply copied, the element would not know the copy and
// could not clear its pointer when destroyed. The copy is not among the element's attributes.
tcAttribute::tcAttribute(const tcAttribute& o)
    : m_nID(o.m_nID),
      m_sName(o.m_sName),
      m_nType(o.m_nType),
      m_nDefType(o.m_nDefType),
      m_sDefault(o.m_sDefault),
      m_pList(o.m_pList),
      m_nFlags(o.m_nFlags),
      m_nDirection(o.m_nDirection),
      m_nIndex(o.m_nIndex),
      m_nRole(o.m_nRole) {
  SetOwner(o.m_pElement);
}

tcAttribute::~tcAttribute() {
  SetOwner(nullptr);
  tcLiveObjects::ObjectGone(this);
}

// The one place that moves an attribute between elements, keeping m_pElement and the elements'
// m_AttributesMadeFor in step. Changing the pointer alone would leave the old element with an
// address it writes to in its destructor.
void tcAttribute::SetOwner(tcElement* element) {
  if (m_pElement == element) return;
  if (m_pElement) m_pElement->m_AttributesMadeFor.erase(this);
  m_pElement = element;
  if (m_pElement) m_pElement->m_AttributesMadeFor.insert(this);
}

// The owner's table is keyed by ID, so it is rebuilt at once. Nothing checks for a clash: if two
// attributes share an ID, look-ups find the earlier one.
void tcAttribute::SetID(uint32_t id) {
  m_nID = id;
  if (m_pElement) m_pElement->IndexAttributes();
}

void tcAttribute::RenameAttribute(const std::wstring& n) {
  m_sName = n;
  if (m_pElement) m_pElement->IndexAttributes();
}

// The numbers of the live element types that nodes hold instead of addresses.
tcObjectNumbers g_ElementNumbers;

// Registers the type with the structure but does not put it among its elements; AddElement and
// AdoptElement do. It also takes a number in g_ElementNumbers.
tcElement::tcElement(tcDTD* dtd, uint32_t id, const std::wstring& name, int classType)
    : m_pDTD(dtd), m_nID(id), m_sName(name), m_nClass(classType), m_Number(g_ElementNumbers, this) {
  if (m_pDTD) m_pDTD->m_MadeFor.insert(this);
}

tcElement::~tcElement() {
  if (m_pDTD) m_pDTD->m_MadeFor.erase(this);
  // Each deleted attribute takes itself out of m_AttributesMadeFor through SetOwner, so what the
  // next loop meets are only attributes held elsewhere. That loop writes m_pElement directly, as
  // SetOwner would erase from the set while it is being walked.
  DeleteAll(m_Attributes);
  // Attributes made for it that it does not hold (a script's, or
  // detached) outlive it with no element type.
  for (tcAttribute* a : m_AttributesMadeFor) a->m_pElement = nullptr;
  tcLiveObjects::ObjectGone(this);
}

// Finds an ID no attribute of this element has, or 0 when the numbers run out. Within a structure
// it comes from the counter that element types use too.
uint32_t tcElement::NewAttributeID() {
  uint32_t id = m_pDTD ? m_pDTD->AssignTypeID() : 0;
  // Also reached when the structure's counter is used up, which then falls back to the highest ID
  // plus one: attributes 1, 2 and 7 give 8.
  if (id == 0) {
    // A detached element numbers its own attributes.
    uint32_t hi = 0;
    for (tcAttribute* a : m_Attributes) hi = std::max(hi, a->GetID());
    id = hi + 1;
    if (id == 0) return 0;
  }
  // The counter can offer a number already in use here, because an attribute added with an ID of
  // its own does not move it.
  while (FindAttributeByID(id)) {
    if (++id == 0) return 0;
  }
  return id;
}

// Takes over the attribute on success; on false it remains the caller's. Its ID is kept if it is
// free here and replaced if it is 0 or taken. A negative index, or one at or past the end,
// appends.
bool tcElement::AdoptAttribute(tcAttribute* a, int index) {
  if (!a || FindAttributeIndex(a) >= 0) return false;
  uint32_t id = a->GetID();
  if (id == 0 || FindAttributeByID(id)) id = NewAttributeID();
  if (id == 0) return false;
  // Set directly, since SetID would re-index the element the attribute still points at; this
  // element's table is brought up to date below.
  a->m_nID = id;
  a->SetOwner(this);
  if (index < 0 || index >= (int)m_Attributes.size()) {
    m_Attributes.push_back(a);
    m_AttrIndex.Added(m_Attributes);
  } else {
    m_Attributes.insert(m_Attributes.begin() + index, a);
    // Added only looks at the last item. An insertion shifts the positions of those behind it, so
    // the whole table is made again.
    IndexAttributes();
  }
  if (m_pDTD) m_pDTD->Touch();
  return true;
}

void tcElement::SetName(const std::wstring& n) {
  m_sName = n;
  if (m_pDTD) {
    // The structure finds types by the hash of their name; without this the type would stay filed
    // under its old one.
    m_pDTD->IndexElements();
    m_pDTD->Touch();
  }
}

void tcElement::SetID(uint32_t id) {
  m_nID = id;
  if (m_pDTD) m_pDTD->IndexElements();
}

std::string tcElement::GetName8() const { return tToUTF8(m_sName); }

// 1 is right to left, 2 left to right and 0 neither. Right to left wins if both flags are set.
int tcElement::GetDirection() const {
  if (HasFlag(ELEMENTFLAG_DIRECTION_RTL)) return 1;
  if (HasFlag(ELEMENTFLAG_DIRECTION_LTR)) return 2;
  return 0;
}

void tcElement::SetDirection(int d) {
  // Clearing both bits first keeps them from being set together, and makes any value other than 1
  // and 2 mean "no direction".
  ClearFlags(ELEMENTFLAG_DIRECTION_BITS);
  if (d == 1) EnableFlags(ELEMENTFLAG_DIRECTION_RTL);
  if (d == 2) EnableFlags(ELEMENTFLAG_DIRECTION_LTR);
}

// The scan and the table give the same answer, the first attribute with the ID, so callers need
// not know which one ran.
tcAttribute* tcElement::FindAttributeByID(uint32_t id) const {
  if (m_AttrIndex.Indexed()) return m_AttrIndex.FindID(m_Attributes, id);
  for (tcAttribute* a : m_Attributes)
    if (a->GetID() == id) return a;
  return nullptr;
}

namespace {
// Equal names: the length and first character are compared inline first, so
// the many names of the same length that differ (importers look up a name
// per tag and per attribute) cost no comparison call.
inline bool SameName(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
}
}  // namespace

tcAttribute* tcElement::FindAttributeByName(const std::wstring& name) const {
  if (m_AttrIndex.Indexed()) return m_AttrIndex.FindName(m_Attributes, name);
  for (tcAttribute* a : m_Attributes)
    if (SameName(a->GetName(), name)) return a;
  return nullptr;
}

namespace {
// Fewer items than this are looked through rather than indexed.
const size_t kIndexedItems = 12;
// The mask replaces a division and works only while slots is a power of two, which Make sees to.
// The multiplication spreads consecutive IDs over the table.
size_t IDSlot(uint32_t id, size_t slots) { return (size_t)(((uint64_t)id * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1); }
size_t NameSlot(const std::wstring& name, size_t slots) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a over the characters, then mixed
  for (const wchar_t c : name) h = (h ^ (uint32_t)c) * 1099511628211ull;
  return (size_t)(((h ^ (h >> 29)) * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
}
}  // namespace

// Enters the item at position i into both tables, stepping to the next slot while one is taken by
// another key. The loops have no other end than a free slot or an equal key, so the tables must
// never be full. Items have to be entered in rising order for the first of several equal ones to
// be the one found.
template <class T>
void tcFirstByIDAndName<T>::Put(const std::vector<T*>& items, int i) {
  const T* item = items[(size_t)i];
  const size_t slots = m_ByID.size();
  for (size_t at = IDSlot(item->GetID(), slots);; at = (at + 1) & (slots - 1)) {
    int& slot = m_ByID[at];
    if (slot < 0) {
      slot = i;
      break;
    }
    if (items[(size_t)slot]->GetID() == item->GetID()) break;  // an earlier one stays found
  }
  for (size_t at = NameSlot(item->GetName(), slots);; at = (at + 1) & (slots - 1)) {
    int& slot = m_ByName[at];
    if (slot < 0) {
      slot = i;
      break;
    }
    if (SameName(items[(size_t)slot]->GetName(), item->GetName())) break;
  }
}

// Rebuilds both tables from nothing. Below twelve items they are left empty, which sends the
// look-ups to their plain scan.
template <class T>
void tcFirstByIDAndName<T>::Make(const std::vector<T*>& items) {
  m_ByID.clear();
  m_ByName.clear();
  if (items.size() < kIndexedItems) {
    m_ByID.shrink_to_fit();
    m_ByName.shrink_to_fit();
    return;
  }
  // Room for as many again, so that appending them costs no rebuild.
  size_t slots = 32;
  while (slots < 4 * items.size()) slots *= 2;
  // -1 marks a free slot. Twelve items ask for 48 and get 64 slots, which serve until the 33rd
  // item is appended.
  m_ByID.assign(slots, -1);
  m_ByName.assign(slots, -1);
  for (size_t i = 0; i < items.size(); ++i) Put(items, (int)i);
}

// To be called after the new item stands at the end of the vector, with all others where they
// were; only that last one is entered.
template <class T>
void tcFirstByIDAndName<T>::Added(const std::vector<T*>& items) {
  // Past half full (or reaching the size that is indexed) the tables are
  // made anew, twice as large: appending n items costs O(n).
  if (m_ByID.empty() || 2 * items.size() > m_ByID.size()) {
    Make(items);
    return;
  }
  Put(items, (int)items.size() - 1);
}

// Must be called only when the table exists: with no slots the mask would wrap round and the probe
// read outside it. The search stops at the first free slot, so single entries cannot be cleared
// from a table; a removal rebuilds it, as a gap would hide the items filed behind it.
template <class T>
T* tcFirstByIDAndName<T>::FindID(const std::vector<T*>& items, uint32_t id) const {
  const size_t slots = m_ByID.size();
  for (size_t at = IDSlot(id, slots);; at = (at + 1) & (slots - 1)) {
    const int i = m_ByID[at];
    if (i < 0) return nullptr;
    if (items[(size_t)i]->GetID() == id) return items[(size_t)i];
  }
}

template <class T>
T* tcFirstByIDAndName<T>::FindName(const std::vector<T*>& items, const std::wstring& name) const {
  const size_t slots = m_ByName.size();
  for (size_t at = NameSlot(name, slots);; at = (at + 1) & (slots - 1)) {
    const int i = m_ByName[at];
    if (i < 0) return nullptr;
    if (SameName(items[(size_t)i]->GetName(), name)) return items[(size_t)i];
  }
}

// The member bodies are in this source file, so the two types in use are instantiated here for the
// other sources to link with.
template class tcFirstByIDAndName<tcAttribute>;
template class tcFirstByIDAndName<tcElement>;

int tcElement::FindAttributeIndex(const tcAttribute* a) const {
  for (size_t i = 0; i < m_Attributes.size(); ++i)
    if (m_Attributes[i] == a) return (int)i;
  return -1;
}

tcAttribute* tcElement::FindAttributeByDefType(int defType) const {
  for (tcAttribute* a : m_Attributes)
    if (a->GetDefType() == defType) return a;
  return nullptr;
}

// Gives the attribute with ID 1, and only for an element type that takes no text itself. An
// attribute 1 that is not ATTR_CDATA gives null.
tcAttribute* tcElement::FindAttributePCData() const {
  if (AllowsPCDATA()) return nullptr;
  tcAttribute* a = FindAttributeByID(1);
  return a && a->GetType() == ATTR_CDATA ? a : nullptr;
}

// An ID of 0 asks for a new one; a given ID that the element already has returns null. Names are
// not compared, and look-ups by name find the first of several equal ones.
tcAttribute* tcElement::AddAttribute(const std::wstring& name, int type, int defType, uint32_t id) {
  if (id == 0) {
    id = NewAttributeID();
    if (id == 0) return nullptr;
  } else if (FindAttributeByID(id)) {
    return nullptr;
  }
  tcAttribute* a = new tcAttribute(this, id, name, type, defType);
  m_Attributes.push_back(a);
  m_AttrIndex.Added(m_Attributes);
  if (m_pDTD) m_pDTD->Touch();
  return a;
}

bool tcElement::DeleteAttribute(tcAttribute* a) {
  int i = FindAttributeIndex(a);
  if (i < 0) return false;
  m_Attributes.erase(m_Attributes.begin() + i);
  // Done before the attribute is deleted and after it has left the vector, because rebuilding
  // reads the ID and name of every item held.
  IndexAttributes();
  if (m_pDTD) {
    // Specials refer to attributes by a pair of IDs, not by address. A pair left behind would
    // select whatever attribute got the same IDs later.
    for (int k = 0; k < m_pDTD->GetNumSpecials(); ++k) m_pDTD->GetSpecial(k)->Unselect(tcAttributeDesc(m_nID, a->GetID()));
    m_pDTD->Touch();
  }
  delete a;
  return true;
}

bool tcElement::SwopAttributes(int i, int j) {
  if (!SwopIn(m_Attributes, i, j)) return false;
  IndexAttributes();
  return true;
}

// An index out of range gives a default relation instead of failing; GetChildByID relies on this
// when FindChildByID returns -1.
tcChildRelation tcElement::GetChildElement(int i) const {
  return i >= 0 && i < (int)m_Children.size() ? m_Children[i] : tcChildRelation();
}

bool tcElement::AddChildElement(tcElement* child, int constraint, int flags) {
  return AddChildElementAt((int)m_Children.size(), child, constraint, flags);
}

// Refuses a type that is already a child; AddRepeatedChildElement is the way to have it twice. The
// index is pulled into the range from 0 to the number of relations.
bool tcElement::AddChildElementAt(int index, tcElement* child, int constraint, int flags) {
  if (!child || HasChild(child) || constraint < 0 || constraint >= CHILD_MAXIMUM) return false;
  index = std::max(0, std::min(index, (int)m_Children.size()));
  // Worked out before the insertion, while the size is still the old one. An appended relation
  // moves no other and can be entered alone; any other place shifts the positions behind it.
  const bool appended = index == (int)m_Children.size();
  m_Children.insert(m_Children.begin() + index, tcChildRelation(child, constraint, flags));
  if (appended)
    IndexAppendedChild();
  else
    IndexChildren();
  if (m_pDTD) m_pDTD->Touch();
  return true;
}

// Removes only the first relation to the type, so a repeated child needs as many calls as it has
// relations.
bool tcElement::RemoveChildElement(tcElement* child) {
  int i = FindChild(child);
  if (i < 0) return false;
  m_Children.erase(m_Children.begin() + i);
  IndexChildren();
  if (m_pDTD) m_pDTD->Touch();
  return true;
}

// Look-ups by type go on finding the first relation; a later one can only be reached by its
// position, as RemoveChildElementAt does.
bool tcElement::AddRepeatedChildElement(tcElement* child, int constraint, int flags) {
  if (!child || constraint < 0 || constraint >= CHILD_MAXIMUM) return false;
  m_Children.push_back(tcChildRelation(child, constraint, flags));
  IndexAppendedChild();
  if (m_pDTD) m_pDTD->Touch();
  return true;
}

bool tcElement::RemoveChildElementAt(int i) {
  if (i < 0 || i >= (int)m_Children.size()) return false;
  m_Children.erase(m_Children.begin() + i);
  IndexChildren();
  if (m_pDTD) m_pDTD->Touch();
  return true;
}

bool tcElement::SwopChildElements(int i, int j) {
  if (!SwopIn(m_Children, i, j)) return false;
  IndexChildren();
  if (m_pDTD) m_pDTD->Touch();
  return true;
}

bool tcElement::SetChildConstraint(tcElement* child, int constraint) {
  int i = FindChild(child);
  if (i < 0 || constraint < 0 || constraint >= CHILD_MAXIMUM) return false;
  // With a repeated child this changes its first relation. No position moves, so the index stays
  // valid.
  m_Children[i].nConstraint = constraint;
  return true;
}

int tcElement::FindChildByID(uint32_t id) const {
  for (size_t i = 0; i < m_Children.size(); ++i)
    if (m_Children[i].pElement && m_Children[i].pElement->GetID() == id) return (int)i;
  return -1;
}

namespace {
// Fewer relations than this are looked through rather than indexed.
const size_t kIndexedChildren = 12;
}  // namespace

void tcElement::IndexAppendedChild() {
  // Past half full (or reaching the size that is indexed) the index is made
  // anew at twice the room: appending n relations costs O(n), not O(n²)
  // (every type of a structure a child of every other, as a table's
  // rescued columns make them).
  const size_t n = m_Children.size();
  // Expects the new relation at the end of m_Children already. With 32 slots the 16th relation
  // still fits, and the 17th, 34 against 32, rebuilds the index with 64.
  if (m_ChildIndex.empty() || 2 * n > m_ChildIndex.size()) {
    IndexChildren();
    return;
  }
  const size_t slots = m_ChildIndex.size();
  const tcElement* e = m_Children[n - 1].pElement;
  // A null element marks a free slot, so a relation without one cannot be entered; the position of
  // the first such relation is kept aside.
  if (!e) {
    if (m_nNullChild < 0) m_nNullChild = (int)(n - 1);
    return;
  }
  for (size_t at = ChildSlot(e, slots);; at = (at + 1) & (slots - 1)) {
    if (m_ChildIndex[at].first == e) break;  // a repeated one: the first holds
    if (!m_ChildIndex[at].first) {
      m_ChildIndex[at] = {e, (int)(n - 1)};
      break;
    }
  }
}

void tcElement::IndexChildren() {
  m_ChildIndex.clear();
  m_nNullChild = -1;
  // An empty index tells FindChild to scan, which also finds a null relation without m_nNullChild.
  if (m_Children.size() < kIndexedChildren) {
    m_ChildIndex.shrink_to_fit();
    return;
  }
  // Open addressing at most half full: a look-up takes one probe or two
  // (a binary search over a termbase's hundred languages took seven
  // branches the processor could not foresee, for every language set an
  // import added).
  size_t slots = 32;
  while (slots < 2 * m_Children.size()) slots *= 2;
  m_ChildIndex.assign(slots, std::pair<const tcElement*, int>(nullptr, -1));
  for (size_t i = 0; i < m_Children.size(); ++i) {
    const tcElement* e = m_Children[i].pElement;
    if (!e) {
      if (m_nNullChild < 0) m_nNullChild = (int)i;
      continue;
    }
    // The first relation of a type holds; its later (repeated) ones are
    // not indexed.
    for (size_t at = ChildSlot(e, slots);; at = (at + 1) & (slots - 1)) {
      if (m_ChildIndex[at].first == e) break;
      if (!m_ChildIndex[at].first) {
        m_ChildIndex[at] = {e, (int)i};
        break;
      }
    }
  }
}

int tcElement::FindChild(const tcElement* e) const {
  if (m_ChildIndex.empty()) {
    for (size_t i = 0; i < m_Children.size(); ++i)
      if (m_Children[i].pElement == e) return (int)i;
    return -1;
  }
  // Probing for null would stop at a free slot and answer -1 even if such a relation exists.
  if (!e) return m_nNullChild;
  const size_t slots = m_ChildIndex.size();
  for (size_t at = ChildSlot(e, slots);; at = (at + 1) & (slots - 1)) {
    const std::pair<const tcElement*, int>& s = m_ChildIndex[at];
    if (s.first == e) return s.second;
    if (!s.first) return -1;
  }
}

tcChildRelation tcElement::GetChildByID(uint32_t id) const { return GetChildElement(FindChildByID(id)); }

int tcElement::FindChildElementInChildNodes(int numRelations, const std::vector<tcElement*>& seq) const {
  // Greedy match: each relation in turn takes as many consecutive items of
  // its element type as its constraint allows. Relations name distinct
  // element types, so greedy matching is exact. Missing required children
  // do not stop the fit (a node under construction lacks them).
  numRelations = std::max(0, std::min(numRelations, (int)m_Children.size()));
  // Ends as the number of leading items that fit. With a single A followed by a multiple B, the
  // sequence A, B, B, C gives 3, and only 1 when numRelations is 1. The whole sequence fits when
  // the result equals its size.
  size_t pos = 0;
  for (int r = 0; r < numRelations && pos < seq.size(); ++r) {
    const tcChildRelation& rel = m_Children[r];
    while (pos < seq.size() && seq[pos] == rel.pElement) {
      ++pos;
      if (!rel.IsMultiple()) break;
    }
  }
  return (int)pos;
}

// ---------------------------------------------------------------- ref labels

std::wstring tcRefLabelSet::GetLabel(int refTypeID) const {
  auto it = m_Labels.find(refTypeID);
  return it == m_Labels.end() ? std::wstring() : it->second;
}

std::wstring tcRefLabelSet::GetPlural(int refTypeID) const {
  auto it = m_Plurals.find(refTypeID);
  return it == m_Plurals.end() ? std::wstring() : it->second;
}

// An empty text removes the entry, which GetPlural answers with an empty string in either case.
void tcRefLabelSet::SetPlural(int refTypeID, const std::wstring& text) {
  if (text.empty())
    m_Plurals.erase(refTypeID);
  else
    m_Plurals[refTypeID] = text;
}

// ---------------------------------------------------------------- specials

bool tcSpecialType::IsSelected(const tcAttributeDesc& d) const {
  return std::find(aDesc.begin(), aDesc.end(), d) != aDesc.end();
}
void tcSpecialType::Select(const tcAttributeDesc& d) {
  // Keeps each pair of IDs in the list once.
  if (!IsSelected(d)) aDesc.push_back(d);
}
void tcSpecialType::Unselect(const tcAttributeDesc& d) { aDesc.erase(std::remove(aDesc.begin(), aDesc.end(), d), aDesc.end()); }
// Gives the first pair that names the element, whatever its attribute; out is left alone when
// there is none.
bool tcSpecialType::FindElement(const tcElement* e, tcAttributeDesc& out) const {
  if (!e) return false;
  for (const tcAttributeDesc& d : aDesc)
    if (d.element_id == e->GetID()) {
      out = d;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- DTD

tcDTD::tcDTD() = default;
tcDTD::~tcDTD() {
  // The types deleted here take themselves out of m_MadeFor, so the loop below meets only those
  // the structure does not hold. Without it their destructors would later reach into a structure
  // that is gone.
  Clear();
  // Types made for it that it does not hold (a script's, or detached)
  // outlive it with no structure.
  for (tcElement* e : m_MadeFor) e->m_pDTD = nullptr;
  tcLiveObjects::ObjectGone(this);
}

tcEntity::~tcEntity() { tcLiveObjects::ObjectGone(this); }

void tcDTD::Clear() {
  DeleteAll(m_Elements);
  IndexElements();
  // Label sets go before the lists. A list in a structure does not touch its sets when destroyed,
  // so the pointers it still has do no harm.
  DeleteAll(m_LabelSets);
  DeleteAll(m_Lists);
  DeleteAll(m_Entities);
  DeleteAll(m_RefTypes);
  DeleteAll(m_RefLabelSets);
  DeleteAll(m_Specials);
  m_nNextTypeID = 1;
  m_nNextListID = 1;
  Touch();
}

void tcDTD::CopyFrom(const tcDTD& o) {
  // Clear would empty the source before it was read.
  if (&o == this) return;
  Clear();
  // Maps each old list to its copy. Lists are copied first because label sets and attributes point
  // at them. IDs stay the same throughout, so that the specials, which name types and attributes
  // by ID, fit the copy as they are.
  std::map<const tcAttrList*, tcAttrList*> lists;
  for (tcAttrList* l : o.m_Lists) {
    tcAttrList* n = new tcAttrList(this, l->GetID(), l->GetName());
    n->m_Items = l->m_Items;
    m_Lists.push_back(n);
    lists[l] = n;
  }
  for (tcLabelSet* s : o.m_LabelSets) {
    // A set without a list looks up null and gets null back, which the test below allows for.
    tcAttrList* nl = lists[s->GetList()];
    tcLabelSet* n = new tcLabelSet(s->GetID(), s->GetName(), nl);
    n->m_Labels = s->m_Labels;
    m_LabelSets.push_back(n);
    if (nl) nl->m_LabelSets.push_back(n);
  }
  std::map<const tcElement*, tcElement*> elems;
  for (tcElement* e : o.m_Elements) {
    tcElement* n = new tcElement(this, e->GetID(), e->GetName(), e->GetClass());
    n->m_nFlags = e->m_nFlags;
    n->m_sDescription = e->m_sDescription;
    for (tcAttribute* a : e->m_Attributes) {
      tcAttribute* na = new tcAttribute(*a);
      // The copy constructor has registered the copy with the source's element; this moves it to
      // the new one.
      na->SetOwner(n);
      na->m_pList = a->m_pList ? lists[a->m_pList] : nullptr;
      n->m_Attributes.push_back(na);
    }
    n->IndexAttributes();
    m_Elements.push_back(n);
    elems[e] = n;
  }
  IndexElements();
  // A second pass, since a child may be a type that stands later in the vector and has no copy
  // during the first. Both vectors have the same order, so i names the same type in each.
  for (size_t i = 0; i < o.m_Elements.size(); ++i) {
    for (const tcChildRelation& r : o.m_Elements[i]->m_Children)
      m_Elements[i]->m_Children.push_back(tcChildRelation(elems[r.pElement], r.nConstraint, r.nFlags));
    m_Elements[i]->IndexChildren();
  }
  for (tcEntity* e : o.m_Entities) m_Entities.push_back(new tcEntity(this, e->GetName(), e->GetValue()));
  for (tcRefType* r : o.m_RefTypes) m_RefTypes.push_back(new tcRefType(*r));
  for (tcRefLabelSet* r : o.m_RefLabelSets) m_RefLabelSets.push_back(new tcRefLabelSet(*r));
  for (tcSpecialType* s : o.m_Specials) m_Specials.push_back(new tcSpecialType(*s));
  // Set at the end because Clear put both counters back to 1; types and lists added later then
  // continue after the source's numbers.
  m_nNextTypeID = o.m_nNextTypeID;
  m_nNextListID = o.m_nNextListID;
}

tcElement* tcDTD::GetElementByID(uint32_t id) const {
  if (m_ElementIndex.Indexed()) return m_ElementIndex.FindID(m_Elements, id);
  for (tcElement* e : m_Elements)
    if (e->GetID() == id) return e;
  return nullptr;
}

tcElement* tcDTD::FindElementByName(const std::wstring& name) const {
  if (m_ElementIndex.Indexed()) return m_ElementIndex.FindName(m_Elements, name);
  for (tcElement* e : m_Elements)
    if (SameName(e->GetName(), name)) return e;
  return nullptr;
}

tcElement* tcDTD::FindElementByClass(int classType) const {
  for (tcElement* e : m_Elements)
    if (e->GetClass() == classType) return e;
  return nullptr;
}

int tcDTD::GetElementIndex(const tcElement* e) const {
  for (size_t i = 0; i < m_Elements.size(); ++i)
    if (m_Elements[i] == e) return (int)i;
  return -1;
}

// Shared by element types and by the attributes that NewAttributeID numbers.
uint32_t tcDTD::AssignTypeID() {
  if (m_nNextTypeID == 0) return 0;  // exhausted
  uint32_t id = m_nNextTypeID;
  m_nNextTypeID = id + 1;  // wraps to 0, which marks exhaustion
  return id;
}

// With an ID of 0 it draws numbers until one is free; a given ID that is taken returns null. Names
// are not compared.
tcElement* tcDTD::AddElement(const std::wstring& name, int classType, uint32_t id, int flags) {
  if (id == 0) {
    do {
      id = AssignTypeID();
      if (id == 0) return nullptr;
    } while (GetElementByID(id));
  } else {
    if (GetElementByID(id)) return nullptr;
    // The last possible ID, 0xFFFFFFFF, turns the counter to 0, which means used up; a counter
    // already at 0 must stay there.
    if (id >= m_nNextTypeID && m_nNextTypeID != 0) m_nNextTypeID = id + 1;
  }
  tcElement* e = new tcElement(this, id, name, classType);
  e->SetFlags(flags);
  m_Elements.push_back(e);
  m_ElementIndex.Added(m_Elements);
  Touch();
  return e;
}

bool tcDTD::DeleteElement(tcElement* e) {
  tcElement* gone = DetachElement(e);
  delete gone;
  return gone != nullptr;
}

// Takes the type out without deleting it and hands it to the caller. It keeps its attributes, its
// own children and its registration in m_MadeFor, so it learns of the structure's end if that
// comes first.
tcElement* tcDTD::DetachElement(tcElement* e) {
  int i = GetElementIndex(e);
  if (i < 0) return nullptr;
  // The inner loop runs until no relation is left, since a type can be a repeated child; one left
  // over would point at a type the caller may delete. The type's relation to itself goes too.
  for (tcElement* o : m_Elements)
    while (o->RemoveChildElement(e)) {
    }
  for (tcSpecialType* s : m_Specials)
    s->aDesc.erase(std::remove_if(s->aDesc.begin(), s->aDesc.end(),
                                  [e](const tcAttributeDesc& d) { return d.element_id == e->GetID(); }),
                   s->aDesc.end());
  m_Elements.erase(m_Elements.begin() + i);
  IndexElements();
  Touch();
  return e;
}

bool tcDTD::SwopElements(int i, int j) {
  if (!SwopIn(m_Elements, i, j)) return false;
  IndexElements();
  Touch();
  return true;
}

int tcDTD::GetNumAttributes() const {
  int n = 0;
  for (tcElement* e : m_Elements) n += e->GetNumAttributes();
  return n;
}

tcAttribute* tcDTD::FindAttribute(uint32_t elementID, uint32_t attrID) const {
  tcElement* e = GetElementByID(elementID);
  return e ? e->FindAttributeByID(attrID) : nullptr;
}

tcAttrList* tcDTD::GetListByID(uint32_t id) const {
  for (tcAttrList* l : m_Lists)
    if (l->GetID() == id) return l;
  return nullptr;
}

tcAttrList* tcDTD::FindListByName(const std::wstring& name) const {
  for (tcAttrList* l : m_Lists)
    if (l->GetName() == name) return l;
  return nullptr;
}

int tcDTD::GetListIndex(const tcAttrList* l) const {
  for (size_t i = 0; i < m_Lists.size(); ++i)
    if (m_Lists[i] == l) return (int)i;
  return -1;
}

// Searches the items of all lists, so its cost grows with their total number. An ID of 0 finds
// nothing.
tcAttrList* tcDTD::FindListOfItem(uint32_t itemID) const {
  for (tcAttrList* l : m_Lists)
    if (l->GetIndexFromID(itemID) >= 0) return l;
  return nullptr;
}

uint32_t tcDTD::AssignListID() {
  if (m_nNextListID == 0) return 0;
  uint32_t id = m_nNextListID;
  m_nNextListID = id + 1;
  return id;
}

// Sets the counter one past the highest ID that a list or an item has: lists 1 and 9 with items up
// to 14 give 15. It can also lower the counter when the highest numbers are no longer used.
uint32_t tcDTD::CalculateNextListID() {
  uint64_t hi = 0;
  for (tcAttrList* l : m_Lists) {
    hi = std::max<uint64_t>(hi, l->GetID());
    for (const tcListItem& it : l->m_Items) hi = std::max<uint64_t>(hi, it.nID);
  }
  // Reckoned in 64 bits, so that a highest ID of 0xFFFFFFFF is seen as used up and gives 0.
  m_nNextListID = hi + 1 > 0xFFFFFFFFull ? 0 : (uint32_t)(hi + 1);
  return m_nNextListID;
}

tcAttrList* tcDTD::AddAttrList(const std::wstring& name, uint32_t id) {
  if (id == 0) {
    id = AssignListID();
    if (id == 0) return nullptr;
  } else {
    // Checked against items as well as lists, because both draw from the same numbers.
    if (GetListByID(id) || FindListOfItem(id)) return nullptr;
    if (id >= m_nNextListID && m_nNextListID != 0) m_nNextListID = id + 1;
  }
  tcAttrList* l = new tcAttrList(this, id, name);
  m_Lists.push_back(l);
  Touch();
  Evt_ListAdded.Trigger(nullptr, l);
  return l;
}

bool tcDTD::DeleteAttrList(tcAttrList* l) {
  int i = GetListIndex(l);
  if (i < 0) return false;
  // Comes while the list is still whole, for handlers that need its items or label sets. The event
  // at the end has no list to pass on, as it is deleted by then.
  Evt_ListToBeRemoved.Trigger(nullptr, l);
  while (!l->m_LabelSets.empty()) DeleteLabelSet(l->m_LabelSets.back());
  // Attributes point straight at their list, so every one that uses it is cut loose before the
  // list is deleted.
  for (tcElement* e : m_Elements)
    for (tcAttribute* a : e->m_Attributes)
      if (a->GetList() == l) a->SetList(nullptr);
  m_Lists.erase(m_Lists.begin() + i);
  delete l;
  Touch();
  Evt_ListRemoved.Trigger(nullptr, nullptr);
  return true;
}

bool tcDTD::SwopLists(int i, int j) { return SwopIn(m_Lists, i, j); }

// Takes over the type on success; on false it remains the caller's. It keeps its ID if that is
// free here. The type has to be detached from a structure that held it, as only the registration
// is moved here.
bool tcDTD::AdoptElement(tcElement* e) {
  if (!e || GetElementIndex(e) >= 0) return false;
  uint32_t id = e->GetID();
  if (id == 0 || GetElementByID(id)) {
    do {
      id = AssignTypeID();
      if (id == 0) return false;
    } while (GetElementByID(id));
  } else if (id >= m_nNextTypeID && m_nNextTypeID != 0) {
    m_nNextTypeID = id + 1;
  }
  e->m_nID = id;
  // Left registered there, the type would lose its link to this structure when the old one is
  // destroyed.
  if (e->m_pDTD && e->m_pDTD != this) e->m_pDTD->m_MadeFor.erase(e);
  e->m_pDTD = this;
  m_MadeFor.insert(e);
  m_Elements.push_back(e);
  m_ElementIndex.Added(m_Elements);
  Touch();
  return true;
}

bool tcDTD::AdoptAttrList(tcAttrList* l) {
  if (!l || GetListIndex(l) >= 0) return false;
  uint32_t id = l->GetID();
  if (id == 0 || GetListByID(id) || FindListOfItem(id)) {
    do {
      id = AssignListID();
      if (id == 0) return false;
    } while (GetListByID(id) || FindListOfItem(id));
  }
  l->m_nID = id;
  // From here on the list no longer deletes its label sets itself, so those it brings have to
  // enter the structure's vector below or nobody would free them.
  l->m_pDTD = this;
  m_Lists.push_back(l);
  // Label sets the list held on its own now belong to the structure.
  for (tcLabelSet* s : l->m_LabelSets)
    if (std::find(m_LabelSets.begin(), m_LabelSets.end(), s) == m_LabelSets.end()) m_LabelSets.push_back(s);
  Touch();
  Evt_ListAdded.Trigger(nullptr, l);
  return true;
}

bool tcDTD::AdoptLabelSet(tcAttrList* list, tcLabelSet* s) {
  if (!list || !s || s->m_pList || GetListIndex(list) < 0) return false;
  if (std::find(m_LabelSets.begin(), m_LabelSets.end(), s) != m_LabelSets.end()) return false;
  // A set without an ID gets the highest one in use plus one; any other ID is kept.
  if (s->GetID() == 0) {
    uint32_t id = 0;
    for (tcLabelSet* o : m_LabelSets) id = std::max(id, o->GetID());
    if (++id == 0) return false;
    s->SetID(id);
  }
  s->m_pList = list;
  m_LabelSets.push_back(s);
  list->m_LabelSets.push_back(s);
  Touch();
  Evt_LabelSetAdded.Trigger(nullptr, s);
  return true;
}

bool tcDTD::SwopCrossRefTypes(int i, int j) { return SwopIn(m_RefTypes, i, j); }

tcLabelSet* tcDTD::AddLabelSet(tcAttrList* list, const std::wstring& name, uint32_t id) {
  if (!list || GetListIndex(list) < 0) return nullptr;
  if (id == 0) {
    // Label sets are numbered apart from lists and items, without a counter: with 1 and 4 in use
    // the next is 5. The number of a deleted last set is thus given out again.
    for (tcLabelSet* s : m_LabelSets) id = std::max(id, s->GetID());
    if (++id == 0) return nullptr;
  }
  tcLabelSet* s = new tcLabelSet(id, name, list);
  m_LabelSets.push_back(s);
  list->m_LabelSets.push_back(s);
  Touch();
  Evt_LabelSetAdded.Trigger(nullptr, s);
  return s;
}

bool tcDTD::DeleteLabelSet(tcLabelSet* s) {
  // Searches by address, so a pointer the structure does not know is refused without being
  // followed.
  auto it = std::find(m_LabelSets.begin(), m_LabelSets.end(), s);
  if (it == m_LabelSets.end()) return false;
  m_LabelSets.erase(it);
  if (tcAttrList* l = s->GetList()) {
    auto& v = l->m_LabelSets;
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
  }
  // The set has left both vectors but still exists, so handlers can read it and no longer meet it
  // in its list.
  Evt_LabelSetRemoved.Trigger(nullptr, s);
  delete s;
  Touch();
  return true;
}

tcEntity* tcDTD::FindEntity(const std::wstring& name) const {
  for (tcEntity* e : m_Entities)
    if (e->GetName() == name) return e;
  return nullptr;
}

tcEntity* tcDTD::AddEntity(const std::wstring& name, const std::wstring& value) {
  // A second declaration of a name replaces the value of the first, and the same object is
  // returned.
  if (tcEntity* e = FindEntity(name)) {
    e->SetValue(value);
    return e;
  }
  tcEntity* e = new tcEntity(this, name, value);
  m_Entities.push_back(e);
  return e;
}

bool tcDTD::DeleteEntity(tcEntity* e) {
  auto it = std::find(m_Entities.begin(), m_Entities.end(), e);
  if (it == m_Entities.end()) return false;
  m_Entities.erase(it);
  delete e;
  return true;
}

namespace {
// An entity whose value refers to itself would otherwise never end: with "&a;" as the value of a,
// sixteen steps are taken, then the reference is copied as it stands and the result is false.
const int kMaxEntityDepth = 16;
const size_t kMaxEntityOutput = 1u << 20;  // characters of expanded text, at most

// Appends the expansion of text to out. Stops expanding (copying
// references as they are) once the depth or output cap is reached.
bool ExpandInto(const tcDTD& dtd, const std::wstring& text, std::wstring& out, int depth, size_t limit) {
  bool ok = true;
  size_t i = 0;
  while (i < text.size()) {
    wchar_t c = text[i];
    if (c == L'&') {
      size_t semi = text.find(L';', i + 1);
      // The semicolon has to follow within 64 characters, which allows names of up to 63.
      // Otherwise the "&" is taken as plain text.
      if (semi != std::wstring::npos && semi - i <= 64) {
        std::wstring name = text.substr(i + 1, semi - i - 1);
        // Character references ("&#...") and names not declared here are left as written. Only
        // their "&" is copied at this step, so a reference starting inside the supposed name is
        // still found: in "&a&b;" the b is expanded.
        const tcEntity* e = name.empty() || name[0] == L'#' ? nullptr : dtd.FindEntity(name);
        if (e) {
          // After the first failure at this level, the later references are copied without a try.
          // This keeps entities that refer to each other several times from multiplying the work.
          if (!ok || depth >= kMaxEntityDepth || out.size() + e->GetValue().size() > limit) {
            out.append(text, i, semi - i + 1);
            ok = false;
          } else if (!ExpandInto(dtd, e->GetValue(), out, depth + 1, limit)) {
            ok = false;
          }
          i = semi + 1;
          continue;
        }
      }
    }
    out += c;
    ++i;
  }
  return ok;
}
}  // namespace

bool tcDTD::ExpandEntities(std::wstring& text) const {
  if (text.find(L'&') == std::wstring::npos) return true;
  std::wstring out;
  // The limit grows with the text itself, so a long text without much to expand is not cut short.
  // The text is replaced on false too, then holding the references that were not expanded.
  bool ok = ExpandInto(*this, text, out, 0, text.size() + kMaxEntityOutput);
  text.swap(out);
  return ok;
}

tcRefType* tcDTD::GetCrossRefTypeByIndex(int i) const {
  return i >= 0 && i < (int)m_RefTypes.size() ? m_RefTypes[i] : nullptr;
}
tcRefType* tcDTD::GetCrossRefTypeByID(int id) const {
  for (tcRefType* r : m_RefTypes)
    if (r->GetID() == id) return r;
  return nullptr;
}
tcRefType* tcDTD::FindCrossRefTypeByName(const std::wstring& name) const {
  for (tcRefType* r : m_RefTypes)
    if (r->GetName() == name) return r;
  return nullptr;
}
tcRefType* tcDTD::AddNewRefType(const std::wstring& name) {
  int hi = 0;
  for (tcRefType* r : m_RefTypes) hi = std::max(hi, r->GetID());
  // The next number would not fit an int. Types 1 and 5 give the new one the ID 6.
  if (hi == 0x7FFFFFFF) return nullptr;
  return AddRefType(hi + 1, name);
}
tcRefType* tcDTD::AddRefType(int id, const std::wstring& name) {
  // Reference types need an ID above 0, so 0 or a negative one is refused like one in use.
  if (id <= 0 || GetCrossRefTypeByID(id)) return nullptr;
  tcRefType* r = new tcRefType(id, name);
  m_RefTypes.push_back(r);
  return r;
}
// Owns the object from the call on, even when it refuses it: a type with a bad or taken ID is
// deleted, and the caller must not use it after false.
bool tcDTD::AddCrossRefType(tcRefType* r) {
  if (!r) return false;
  if (r->GetID() <= 0 || GetCrossRefTypeByID(r->GetID())) {
    delete r;
    return false;
  }
  m_RefTypes.push_back(r);
  return true;
}

bool tcDTD::DeleteRefType(int id) {
  for (size_t i = 0; i < m_RefTypes.size(); ++i)
    if (m_RefTypes[i]->GetID() == id) {
      delete m_RefTypes[i];
      m_RefTypes.erase(m_RefTypes.begin() + i);
      return true;
    }
  return false;
}
tcRefType::~tcRefType() { tcLiveObjects::ObjectGone(this); }

tcRefLabelSet* tcDTD::GetRefLabelSet(int i) const {
  return i >= 0 && i < (int)m_RefLabelSets.size() ? m_RefLabelSets[i] : nullptr;
}
tcRefLabelSet* tcDTD::AddRefLabelSet(const std::wstring& name) {
  tcRefLabelSet* s = new tcRefLabelSet(name);
  m_RefLabelSets.push_back(s);
  return s;
}
bool tcDTD::DeleteRefLabelSet(int i) {
  if (i < 0 || i >= (int)m_RefLabelSets.size()) return false;
  delete m_RefLabelSets[i];
  m_RefLabelSets.erase(m_RefLabelSets.begin() + i);
  return true;
}

// Returns the one entry for the kind and, with create, adds an empty one if there is none, so a
// kind is not entered twice this way.
tcSpecialType* tcDTD::FindSpecial(int kind, bool create) {
  for (tcSpecialType* s : m_Specials)
    if (s->eID == kind) return s;
  if (!create) return nullptr;
  tcSpecialType* s = new tcSpecialType(kind);
  m_Specials.push_back(s);
  return s;
}
const tcSpecialType* tcDTD::FindSpecial(int kind) const {
  for (tcSpecialType* s : m_Specials)
    if (s->eID == kind) return s;
  return nullptr;
}
bool tcDTD::DeleteSpecial(int kind) {
  for (size_t i = 0; i < m_Specials.size(); ++i)
    if (m_Specials[i]->eID == kind) {
      delete m_Specials[i];
      m_Specials.erase(m_Specials.begin() + i);
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- helpers

bool tIsSpecialElement(const tcDTD* dtd, const tcElement* e, int kind) {
  if (!dtd || !e) return false;
  const tcSpecialType* s = dtd->FindSpecial(kind);
  if (!s) return false;
  // One selected pair with the element's ID is enough, whichever attribute it names.
  for (const tcAttributeDesc& d : s->aDesc)
    if (d.element_id == e->GetID()) return true;
  return false;
}

// Returns a copy, so the caller can change the selection while going through the result. An
// unknown kind and a null structure both give an empty one.
std::vector<tcAttributeDesc> tFindSpecialAttributes(const tcDTD* dtd, int kind) {
  if (!dtd) return {};
  const tcSpecialType* s = dtd->FindSpecial(kind);
  return s ? s->aDesc : std::vector<tcAttributeDesc>();
}

std::vector<tcElement*> tTermLanguageElements(const tcDTD* dtd) {
  std::vector<tcElement*> out;
  if (!dtd) return out;
  for (const tcAttributeDesc& d : tFindSpecialAttributes(dtd, SPECIAL_TERM_LANGUAGE)) {
    tcElement* e = dtd->GetElementByID(d.element_id);
    // Several pairs can name the same element through different attributes, and an ID may have no
    // element type; each type is added once and missing ones are passed over.
    if (e && std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
  }
  // Taken before the second loop, which adds to the same vector.
  const bool noneSelected = out.empty();
  for (const tcAttributeDesc& d : tFindSpecialAttributes(dtd, SPECIAL_TERM_TERM)) {
    tcElement* e = dtd->GetElementByID(d.element_id);
    if (!e || std::find(out.begin(), out.end(), e) != out.end()) continue;
    const tcAttribute* code = e->FindAttributeByName(L"xml:lang");
    // If no type is selected as a language, every selected term type counts. Otherwise a term type
    // joins only when its "xml:lang" is fixed to a value that is not empty, as it then stands for
    // one language by itself.
    if (noneSelected || (code && code->GetDefaultType() == ATTRDEF_FIXED && !code->GetDefault().empty()))
      out.push_back(e);
  }
  // Both kinds: in the order the languages were made, the file's first.
  if (!noneSelected && out.size() > tFindSpecialAttributes(dtd, SPECIAL_TERM_LANGUAGE).size())
    std::stable_sort(out.begin(), out.end(), [](const tcElement* a, const tcElement* b) { return a->GetID() < b->GetID(); });
  return out;
}
