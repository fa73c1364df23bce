#include "fendcore/model/DTDEdit.h"

#include "fendcore/base/Prefetch.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_set>

#include "fendcore/base/Threads.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/styles/Styles.h"

namespace {
// The matches are gathered before fn runs, so fn may change the nodes' values without disturbing
// the search. The search goes by type ID; comparing the element pointer then drops a node whose
// type is another object with the same ID.
void ForNodesOf(tcDocument* doc, const tcElement* e, const std::function<void(tcNode*)>& fn) {
  if (!doc || !doc->GetDocumentRoot() || !e) return;
  std::vector<tcNode*> nodes;
  doc->GetDocumentRoot()->FindDescendantsOfElementType(e->GetID(), nodes);
  for (tcNode* n : nodes)
    if (n->GetElement() == e) fn(n);
}
}  // namespace

tcElement* AddElement(tcDocument* doc, const std::wstring& name, int classType, uint32_t id, int flags, bool notify,
                      tcDTD* dtd) {
  // An explicit dtd wins, and doc may then be null. The change marks are not set here: a caller
  // that needs them sets them itself, as tCreateElementType does through MarkChanged.
  if (!dtd) dtd = doc ? doc->GetDTD() : nullptr;
  if (!dtd) return nullptr;
  tcElement* e = dtd->AddElement(name, classType, id, flags);
  if (e && notify) Evt_ElementAdded.Trigger(nullptr, e);
  return e;
}

bool AddElementChild(tcDocument* doc, tcElement* parent, tcElement* child, int constraint, int flags) {
  if (!parent || !child) return false;
  if (!parent->AddChildElement(child, constraint, flags)) return false;
  if (doc) doc->m_cStructureChanged = 1;
  return true;
}

tcAttribute* AddElementAttribute(tcDocument* doc, tcElement* e, const std::wstring& name, int type, int defType,
                                 const wchar_t* def, uint32_t id, int flags, bool updateNodes, bool markChanged) {
  if (!e) return nullptr;
  tcAttribute* a = e->AddAttribute(name, type, defType, id);
  if (!a) return nullptr;
  // Flags and default go in before the nodes are told below, since AttributeAdded has only the
  // attribute to work from.
  a->SetFlags(flags);
  if (def) a->SetDefault(def);
  if (updateNodes) ForNodesOf(doc, e, [a](tcNode* n) { n->AttributeAdded(a); });
  if (markChanged && doc) doc->m_cStructureChanged = 1;
  return a;
}

tcAttribute* tCreateAttribute(tcDocument* doc, tcElement* e, const std::wstring& name, int type) {
  if (!e) return nullptr;
  // An existing attribute is returned as it is, even when its type differs from the one asked for;
  // type counts only on creation.
  if (tcAttribute* a = e->FindAttributeByName(name)) return a;
  return AddElementAttribute(doc, e, name, type, ATTRDEF_IMPLIED, nullptr, 0, 0, false, true);
}

tcElement* tEnsureElementExists(tcDocument* doc, const std::wstring& name, int classType) {
  if (!doc) return nullptr;
  if (tcElement* e = doc->GetDTD()->FindElementByName(name)) return e;
  return AddElement(doc, name, classType, 0, 0, false, nullptr);
}

tcAttrList* tEnsureListExists(tcDocument* doc, const std::wstring& name) {
  if (!doc) return nullptr;
  if (tcAttrList* l = doc->GetDTD()->FindListByName(name)) return l;
  return doc->GetDTD()->AddAttrList(name);
}

uint32_t Helper_AddListItem(tcDocument* doc, tcAttrList* list, const std::wstring& text) {
  if (!list) return 0;
  // ID 0 stands for "not found", so it cannot be an item's ID. A text already listed keeps its ID
  // and leaves the structure unmarked.
  if (uint32_t id = list->FindIDByText(text)) return id;
  uint32_t id = list->AddListItem(text);
  if (id && doc) doc->m_cStructureChanged = 1;
  return id;
}

std::vector<tcNode*> tNodesGoingWithElementType(tcDocument* doc, const tcElement* e) {
  std::vector<tcNode*> nodes;
  ForNodesOf(doc, e, [&](tcNode* n) { nodes.push_back(n); });
  // Outermost first: a node inside another of the same type goes with it.
  std::unordered_set<tcNode*> gone;
  std::vector<tcNode*> outermost;
  for (tcNode* n : nodes) {
    bool inside = false;
    for (tcNode* p = n->GetParent(); p && !inside; p = p->GetParent()) inside = gone.count(p) != 0;
    if (inside) continue;
    gone.insert(n);
    outermost.push_back(n);
  }
  return outermost;
}

bool DeleteElementHelper(tcDocument* doc, tcElement* e) {
  if (!doc || !e || doc->GetDTD()->GetElementIndex(e) < 0) return false;
  if (e->GetClass() == NODE_DICTIONARY || e->GetClass() == NODE_SECTION) return false;
  for (tcNode* n : tNodesGoingWithElementType(doc, e)) {
    // The entry that held it is changed: the save writes it without them.
    if (tcEntry* entry = tGetNodeEntry(n); entry && entry != n) entry->SetChanged(true, false);
    doc->DeleteTreeFromDoc(n);
    doc->DeleteTreeFromMem(n);
  }
  for (int i = 0; i < doc->GetNumStyleSets(); ++i) doc->GetStyleSet(i)->RemoveElementCompletely((int32_t)e->GetID());
  doc->GetDTD()->DeleteElement(e);
  doc->m_cStructureChanged = 1;
  doc->SetDirty();
  return true;
}

bool DeleteAttributeHelper(tcDocument* doc, tcElement* e, tcAttribute* a) {
  if (!e || !a || e->FindAttributeIndex(a) < 0) return false;
  uint32_t id = a->GetID();
  // Works by ID, as the style removal below does; the attribute object itself goes last. Without a
  // document only that last step has an effect.
  ForNodesOf(doc, e, [id](tcNode* n) { n->AttributeDeleted(id); });
  if (doc)
    for (int i = 0; i < doc->GetNumStyleSets(); ++i)
      doc->GetStyleSet(i)->RemoveAttributeCompletely((int32_t)e->GetID(), (int32_t)id);
  e->DeleteAttribute(a);
  if (doc) {
    doc->m_cStructureChanged = 1;
    doc->SetDirty();
  }
  return true;
}

bool tChangeAttributeType(tcDocument* doc, tcElement* e, tcAttribute* a, int newType, tcAttrList* list) {
  if (!e || !a || newType < ATTR_CDATA || newType > ATTR_LUASCRIPT) return false;
  bool toList = newType == ATTR_LIST || newType == ATTR_LISTN || newType == ATTR_LISTNS;
  if (toList && !list) return false;
  // The texts are read while the attribute still has its old type and list, because
  // GetAttributeRaw is given the attribute itself. Nodes without a value are left out and stay
  // without one.
  std::vector<std::pair<tcNode*, std::wstring>> values;
  ForNodesOf(doc, e, [&](tcNode* n) {
    if (n->HasAttribute(a)) values.push_back({n, n->GetAttributeRaw(a)});
  });
  a->SetType(newType);
  a->SetList(toList ? list : nullptr);
  for (auto& v : values) {
    // The value stored under the old type is removed before the text is written back, as a list
    // value for the list types and as plain stored text for the others.
    v.first->RemoveAttribute(a->GetID());
    if (toList)
      v.first->SetAttributeDeprecatedByString(a, v.second, true, LIST_SEPARATOR_RAW);
    else
      v.first->SetStoredValue(a->GetID(), v.second);
  }
  if (doc) {
    doc->m_cStructureChanged = 1;
    doc->SetDirty();
  }
  return true;
}

tcRefType* tCreateCrossRefType(tcDocument* doc, const std::wstring& name) {
  if (!doc) return nullptr;
  tcRefType* r = doc->GetDTD()->AddNewRefType(name);
  if (r) doc->m_cRefTypesChanged = 1;
  return r;
}

void tCreateDefaultDTDDorvik(tcDocument* doc) {
  if (!doc) return;
  int set = doc->AddStyleSet(new tcStyles(L"Default styles"));
  // The element type IDs are fixed. CreateDoc makes the root from type 1 when that is a
  // NODE_DICTIONARY, and the styles below address Entry as 4.
  tcElement* db = AddElement(doc, L"Database", NODE_DICTIONARY, 1, 15, false, nullptr);
  tcElement* sec = AddElement(doc, L"Section", NODE_SECTION, 2, 15, false, nullptr);
  tcElement* entry = AddElement(doc, L"Entry", NODE_ENTRY, 4, 3, false, nullptr);
  if (!db || !sec || !entry) return;  // the structure already had those IDs
  AddElementChild(doc, db, sec, CHILD_ONEORMORE, 1);
  AddElementChild(doc, sec, entry, CHILD_ZEROORMORE, 1);
  tcDTD* dtd = doc->GetDTD();
  // Attribute IDs count within their element type: Database, Section and Entry each have an
  // attribute 1.
  tcAttribute* name = AddElementAttribute(doc, entry, L"Name", ATTR_CDATA, ATTRDEF_IMPLIED, L"", 1, 2, true, true);
  const struct {
    tcElement* e;
    const wchar_t* name;
    int type;
    uint32_t id;
  } fixed[] = {{db, L"Name", ATTR_CDATA, 1},     {db, L"Description", ATTR_CDATA, 2}, {db, L"CreatedBy", ATTR_CDATA, 3},
               {db, L"Copyright", ATTR_CDATA, 4}, {db, L"URL", ATTR_CDATA, 5},          {db, L"SoundPath", ATTR_CDATA, 8},
               {sec, L"Name", ATTR_CDATA, 1},     {sec, L"Options", ATTR_NDATA, 2}};
  for (const auto& f : fixed) AddElementAttribute(doc, f.e, f.name, f.type, ATTRDEF_IMPLIED, nullptr, f.id, 1, true, true);
  // The default types matter more than the names here: tNodeModified finds the attribute to stamp
  // by ATTRDEF_DATECHANGED, and tGetChangedTimestamp reads it back the same way.
  tcAttribute* modified = AddElementAttribute(doc, entry, L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr,
                                              dtd->AssignTypeID(), 0, true, true);
  tcAttribute* created = AddElementAttribute(doc, entry, L"Created", ATTR_CDATA, ATTRDEF_DATECREATED, nullptr,
                                             dtd->AssignTypeID(), 0, true, true);
  if (tcStyles* s = doc->GetStyleSet(set)) {
    tsStyleValues ve;
    ve.sFont = L"Arial";
    ve.fSize = 10;
    ve.sColourF = L"000000";
    ve.sColourB = L"FFFFFF";
    tAddStyleElement(*s, 4, ve);
    if (name) {
      tsStyleValues v;
      v.nB = 1;
      v.sColourF = L"000080";
      tAddStyleAttribute(*s, 4, (int32_t)name->GetID(), v);
    }
    for (tcAttribute* a : {modified, created}) {
      if (!a) continue;
      tsStyleValues v;
      v.fSize = 9;
      if (a == created) v.nI = 1;
      v.sBeforeI = L" [";
      v.sAfterI = L"]";
      v.sColourF = L"808080";
      tAddStyleAttribute(*s, 4, (int32_t)a->GetID(), v);
    }
  }
  // Covers every style set of the document, not just the one added above.
  for (int i = 0; i < doc->GetNumStyleSets(); ++i)
    if (tcStyleElement* st = doc->GetStyleSet(i)->FindElementStyle(4)) st->SetParagraph(true);
}

bool tBulkElemAndAttrRename(tcDocument* doc, const std::wstring& table, std::wstring* error) {
  auto fail = [&](const std::wstring& why) {
    if (error) *error = why;
    return false;
  };
  if (!doc) return fail(L"no document");
  tcDTD* dtd = doc->GetDTD();
  std::vector<std::pair<tcElement*, std::wstring>> elems;
  std::vector<std::pair<tcAttribute*, std::wstring>> attrs;
  size_t start = 0;
  // The last line needs no newline. For "a=b\nc=d", 7 characters long, start goes 0, 4, 8 and the
  // loop ends; a trailing newline merely adds an empty line, which is skipped.
  while (start <= table.size()) {
    size_t nl = table.find(L'\n', start);
    std::wstring line = table.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start);
    start = nl == std::wstring::npos ? table.size() + 1 : nl + 1;
    while (!line.empty() && (line.back() == L'\r' || line.back() == L' ')) line.pop_back();
    if (line.empty()) continue;
    size_t eq = line.find(L'=');
    if (eq == std::wstring::npos) return fail(L"malformed line: " + line);
    std::wstring from = line.substr(0, eq), to = line.substr(eq + 1);
    if (!tIsValidXMLName(to)) return fail(L"invalid name: " + to);
    // "Entry/@Name=Title" has "/@" at 5, which gives the element "Entry", the attribute "Name" and
    // the new name "Title".
    size_t at = from.find(L"/@");
    if (at == std::wstring::npos) {
      // Nothing is renamed until the table is read to its end, so each line uses the old names,
      // even for attributes of an element type that another line renames.
      tcElement* e = dtd->FindElementByName(from);
      if (!e) return fail(L"unknown element: " + from);
      elems.push_back({e, to});
    } else {
      tcElement* e = dtd->FindElementByName(from.substr(0, at));
      tcAttribute* a = e ? e->FindAttributeByName(from.substr(at + 2)) : nullptr;
      if (!a) return fail(L"unknown attribute: " + from);
      attrs.push_back({a, to});
    }
  }
  // Clashes: the resulting names must stay unique.
  std::map<std::wstring, tcElement*> names;
  for (int i = 0; i < dtd->GetNumElements(); ++i) names[dtd->GetElement(i)->GetName()] = dtd->GetElement(i);
  // All old names are taken out before any new one goes in, which lets two types swap names: "A=B"
  // with "B=A" passes. "A=C" with "B=C" is refused at the second C, as is a new name held by a
  // type that is not being renamed.
  for (auto& r : elems) names.erase(r.first->GetName());
  for (auto& r : elems) {
    if (names.count(r.second)) return fail(L"name clash: " + r.second);
    names[r.second] = r.first;
  }
  // Attribute names must be unique only within their element type, so each type concerned gets its
  // own map. All maps are filled before the first old name is erased, for the same swaps as above.
  std::map<tcElement*, std::map<std::wstring, tcAttribute*>> anames;
  for (auto& r : attrs) {
    tcElement* e = r.first->GetElement();
    if (!anames.count(e))
      for (int i = 0; i < e->GetNumAttributes(); ++i) anames[e][e->GetAttribute(i)->GetName()] = e->GetAttribute(i);
  }
  for (auto& r : attrs) anames[r.first->GetElement()].erase(r.first->GetName());
  for (auto& r : attrs) {
    auto& m = anames[r.first->GetElement()];
    if (m.count(r.second)) return fail(L"name clash: " + r.second);
    m[r.second] = r.first;
  }
  // From here on nothing returns early, which is what makes the table take effect as a whole or
  // not at all.
  for (auto& r : elems) r.first->SetName(r.second);
  for (auto& r : attrs) r.first->RenameAttribute(r.second);
  doc->m_cStructureChanged = 1;
  doc->SetDirty();
  return true;
}

namespace {

// The checks of one node: its children name it as their parent, the ID index
// gives it back for its own ID (the index holds one node per ID, so a node
// it does not give back is either unindexed or shares its ID with another),
// its element type is one of the structure's, and it belongs to the
// document. The structure's elements are looked up in a sorted copy.
class tcNodeChecks {
 public:
  tcNodeChecks(tcDocument* doc, const std::vector<const tcElement*>& elements) : m_pDoc(doc), m_Elements(elements) {}
  void Check(tcNode* n) {
    for (tcNode* c : n->GetChildren())
      if (c->GetParent() != n) ++m_nProblems;
    // ID 0 counts as a problem as well, since such a node cannot be looked up.
    if (n->GetID() == 0 || m_pDoc->FindNodeByID(n->GetID()) != n) ++m_nProblems;
    // m_pKnown remembers the last type found, so a run of nodes of one type costs one search. A
    // node without an element type passes.
    if (const tcElement* e = n->GetElement(); e && e != m_pKnown) {
      if (!std::binary_search(m_Elements.begin(), m_Elements.end(), e))
        ++m_nProblems;
      else
        m_pKnown = e;
    }
    if (n->GetDoc() != m_pDoc) ++m_nProblems;
  }
  void CheckTree(tcNode* n) {
    n->ForAllNodes([this](tcNode* node) {
      Check(node);
      return true;
    });
  }
  int Problems() const { return m_nProblems; }

 private:
  tcDocument* m_pDoc;
  // Held by reference and shared by all copies: the vector must be sorted by address and outlive
  // the checks.
  const std::vector<const tcElement*>& m_Elements;
  const tcElement* m_pKnown = nullptr;
  int m_nProblems = 0;
};

}  // namespace

int tDoDocumentConsistencyChecks(tcDocument* doc) {
  if (!doc || !doc->GetDocumentRoot()) return 0;
  const tcDTD* dtd = doc->GetDTD();
  std::vector<const tcElement*> elements;
  elements.reserve(static_cast<size_t>(dtd->GetNumElements()));
  for (int i = 0; i < dtd->GetNumElements(); ++i) elements.push_back(dtd->GetElement(i));
  std::sort(elements.begin(), elements.end());
  // The root and its children are checked here; the trees under them (a
  // section's entries, a TMX body's units), in parts on as many threads as
  // there are processors, up to four, once there are enough of them to be
  // worth a thread. The checks only read the document; reading the
  // children here first also merges the entries a section holds back, so
  // no part changes a list another reads.
  tcNode* root = doc->GetDocumentRoot();
  tcNodeChecks top(doc, elements);
  top.Check(root);
  std::vector<tcNode*> trees;
  for (tcNode* child : root->GetChildren()) {
    top.Check(child);
    for (tcNode* tree : child->GetChildren()) trees.push_back(tree);
  }
  const int parts = tPartsFor(trees.size(), 20000);
  std::vector<int> partProblems(static_cast<size_t>(parts), 0);
  tRunParts(parts, [&](int part) {
    // The part's checker is its own, on its thread's stack: checkers side
    // by side would have the processors take their shared cache line from
    // one another at every node (each notes the element it saw last).
    tcNodeChecks checks(doc, elements);
    const size_t from = trees.size() * static_cast<size_t>(part) / static_cast<size_t>(parts);
    const size_t to = trees.size() * static_cast<size_t>(part + 1) / static_cast<size_t>(parts);
    // A part checks its trees in the order they lie in memory: a section's
    // entries are in their sorted order, but their nodes lie in the node
    // store in the order they were made (a file's order), each kind in
    // slabs of its own, so the walk goes forward through each slab instead
    // of jumping about them. The checks' count does not depend on the order.
    // (Each part sorts its own stretch of the list in place.)
    std::sort(trees.begin() + static_cast<std::ptrdiff_t>(from), trees.begin() + static_cast<std::ptrdiff_t>(to),
              std::less<tcNode*>());
    for (size_t i = from; i < to; ++i) {
      // The tree some steps ahead is asked for from memory now.
      if (i + kPrefetchAhead < to) tPrefetchObject(trees[i + kPrefetchAhead]);
      checks.CheckTree(trees[i]);
    }
    partProblems[static_cast<size_t>(part)] = checks.Problems();
  });
  int problems = top.Problems();
  for (int p : partProblems) problems += p;
  return problems;
}

bool tHasDesc(const std::vector<tcAttributeDesc>& list, const tcAttributeDesc& d) {
  return std::find(list.begin(), list.end(), d) != list.end();
}

bool tRemoveDesc(std::vector<tcAttributeDesc>& list, const tcAttributeDesc& d) {
  auto it = std::find(list.begin(), list.end(), d);
  if (it == list.end()) return false;
  // Only the first equal descriptor goes; a repeated one needs another call.
  list.erase(it);
  return true;
}

bool tIsFreqDesc(const tcLanguage* section, const tcAttributeDesc& d) { return section && section->m_FreqDesc == d; }

bool tConvertDocumentFromOldAttrPCDATAModel(tcDocument* doc) {
  if (!doc) return false;
  tcDTD* dtd = doc->GetDTD();
  bool ok = true;
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    tcElement* e = dtd->GetElement(i);
    switch (e->GetClass()) {
      case NODE_DICTIONARY:
      case NODE_SECTION:
      case NODE_ENTRY:
      case NODE_SUBENTRY:
      case NODE_REFERENCES: continue;
      default: break;
    }
    tcAttribute* a = e->FindAttributePCData();
    if (!a) continue;
    e->SetAllowPCDATA(true);
    std::vector<tcNode*> nodes;
    if (tcNode* root = doc->GetDictionary()) root->FindDescendantsOfElementType(e->GetID(), nodes);
    for (tcNode* n : nodes) {
      // The text is copied out before the attribute is deleted below, which removes the stored
      // values. Empty values make no text node.
      const std::optional<std::wstring> text = n->GetStoredValue(a->GetID());
      if (text && !text->empty()) n->InsertChild(doc->AllocateTextNodeWithValue(*text), 0);
    }
    // The helper stands before ok in the condition, so it still runs for this type after an
    // earlier one failed.
    ok = DeleteAttributeHelper(doc, e, a) && ok;
  }
  return ok;
}
