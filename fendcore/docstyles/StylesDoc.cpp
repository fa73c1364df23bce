// Style operations on a document and its node tree.
#include "fendcore/docstyles/StylesDoc.h"

#include <algorithm>
#include <unordered_set>

#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/Numbering.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/styles/Styles.h"

// ---- masks ----

bool tIsMasked(const tcNode* node, const tcStyles* styles) {
  // Nothing can be masked without masks, so the usual case ends before any attribute is looked at.
  if (!node || !styles || styles->GetMasks().empty() || !node->GetElement()) return false;
  const tcElement* e = node->GetElement();
  for (int i = 0; i < e->GetNumAttributes(); ++i) {
    const tcAttribute* a = e->GetAttribute(i);
    // Masks work on list values only, and an attribute the node does not carry never masks it, not
    // even under a mask that names the permitted values.
    if (!a->IsList() || !a->GetList() || !node->HasAttribute(a)) continue;
    int32_t list = (int32_t)a->GetList()->GetID();
    std::vector<uint32_t> ids = node->GetAttributeListIDs(a);
    for (const tcMask* m : styles->GetMasks()) {
      if (m->nListID != list) continue;
      // With bIncluded set, the items are the values that stay and any other value masks; without
      // it, the items themselves mask. For items {5, 7}, a value of 9 masks in the first case and
      // 5 in the second. One such value is enough, so a node with 5 and 9 is masked in both.
      for (uint32_t id : ids)
        if (m->HasItem(id) != m->bIncluded) return true;
    }
  }
  return false;
}

bool tIsMaskedOrInMasked(const tcNode* node, const tcStyles* styles) {
  // The walk begins with the node itself and goes up to the root.
  for (const tcNode* n = node; n; n = n->GetParent())
    if (tIsMasked(n, styles)) return true;
  return false;
}

// ---- numbering ----

namespace {

void AutoAttributes(const tcElement* e, std::vector<const tcAttribute*>& out) {
  out.clear();
  if (!e) return;
  for (int i = 0; i < e->GetNumAttributes(); ++i)
    if (e->GetAttribute(i)->GetDefType() == ATTRDEF_AUTONUMBER) out.push_back(e->GetAttribute(i));
}

int CountOfType(const tcNode* parent, uint32_t elementID) {
  // A node without a parent counts as the only one of its type.
  return parent ? parent->GetNumChildrenOfElementType(elementID) : 1;
}

}  // namespace

bool CalculateAutoNumberingForElement(tcNode* parent, uint32_t elementID) {
  if (!parent || !parent->GetDoc()) return false;
  const tcElement* e = parent->GetDoc()->GetDTD()->GetElementByID(elementID);
  std::vector<const tcAttribute*> attrs;
  AutoAttributes(e, attrs);
  // Also the way out for an ID the structure does not know, since AutoAttributes leaves the list
  // empty for a null element.
  if (attrs.empty()) return false;
  bool changed = false;
  int n = 0;
  for (tcNode* c : parent->GetChildren()) {
    if (!c->IsElementNode() || c->GetElementTypeID() != elementID) continue;
    // Only siblings of this type are counted, so others in between leave no gap: among children A,
    // B, A the two A nodes get 1 and 2.
    ++n;
    for (const tcAttribute* a : attrs) {
      // Values are written only where they are wrong or not set at all, so the result is true only
      // when a node was really altered.
      if (c->GetAttributeI(a) != n || !c->HasAttribute(a)) {
        c->SetAttributeI(a, n);
        changed = true;
      }
    }
  }
  return changed;
}

void CalculateAutoNumbering(tcNode* node) {
  if (!node) return;
  std::vector<uint32_t> types;
  // The types are gathered before any numbering, each once, because one call already numbers all
  // children of a type.
  for (const tcNode* c : node->GetChildren())
    if (c->IsElementNode() && std::find(types.begin(), types.end(), c->GetElementTypeID()) == types.end())
      types.push_back(c->GetElementTypeID());
  for (uint32_t t : types) CalculateAutoNumberingForElement(node, t);
  // The node's own type is renumbered under its parent too, so a call on a node just put in or
  // moved also corrects its siblings.
  if (node->GetParent() && node->IsElementNode())
    CalculateAutoNumberingForElement(node->GetParent(), node->GetElementTypeID());
}

namespace {

// The numbering text of the node's value of a under the style's levels.
std::wstring AutoNumberText(const tcNode* node, const tcElement* e, const tcAttribute* a,
                            const tcStyleAttribute* st, bool withOuter) {
  // The chain of nodes of this type from the outermost to this one.
  std::vector<const tcNode*> chain;
  // Inserting at the front puts the outermost node first. Ancestors of other types are passed
  // over, so the levels count nesting within this type only.
  for (const tcNode* n = node; n; n = n->GetParent())
    if (n->IsElementNode() && n->GetElementTypeID() == e->GetID()) chain.insert(chain.begin(), n);
  bool anyMultiple = false;
  std::vector<std::wstring> parts;
  for (size_t level = 0; level < chain.size(); ++level) {
    const tcNode* n = chain[level];
    // Levels deeper than the style describes use its last entry: with two entries, a chain of four
    // uses 0, 1, 1, 1. The list must not be empty, or size() - 1 would wrap round; the callers
    // check this.
    const tcAutoNumber& an = st->aAutoNumber[std::min(level, st->aAutoNumber.size() - 1)];
    bool multiple = CountOfType(n->GetParent(), e->GetID()) >= 2;
    // This carries over from outer levels, so bDepth shows a number when this level or one above
    // it has siblings of the type, while bBreadth asks about this level alone.
    anyMultiple = anyMultiple || multiple;
    bool show = an.eStyle != AUTONUMBER_HIDE && (an.bAlways || (an.bBreadth && multiple) || (an.bDepth && anyMultiple));
    std::wstring text = show ? AutoNumberHelper_GetString(n->GetAttributeI(a), an.eStyle) : std::wstring();
    // A value of 0 stands for a node that has no number yet, so it gives no text even where the
    // style would show one.
    if (n->GetAttributeI(a) == 0) text.clear();
    parts.push_back(text);
  }
  // The last part belongs to the node itself. It may be empty when the style hides that level.
  if (!withOuter) return parts.empty() ? std::wstring() : parts.back();
  std::wstring out;
  for (const std::wstring& p : parts) {
    // A hidden level takes its dot with it: the parts "1", "" and "a" give "1.a".
    if (p.empty()) continue;
    if (!out.empty()) out += L'.';
    out += p;
  }
  return out;
}

}  // namespace

std::wstring tGetAutoNumbersString(const tcNode* node, const tcStyles* styles, bool withOuter) {
  if (!node || !styles || !node->IsElementNode() || !node->GetElement()) return std::wstring();
  const tcElement* e = node->GetElement();
  std::vector<const tcAttribute*> attrs;
  AutoAttributes(e, attrs);
  for (const tcAttribute* a : attrs) {
    const tcStyleAttribute* st = styles->FindAttributeStyle((int32_t)e->GetID(), (int32_t)a->GetID());
    // An attribute without numbering levels in this set is passed over, so the first automatic
    // number that is styled supplies the text.
    if (!st || st->aAutoNumber.empty()) continue;
    return AutoNumberText(node, e, a, st, withOuter);
  }
  return std::wstring();
}

std::wstring tGetAutoNumberString(const tcNode* node, const tcAttribute* attribute, const tcStyleAttribute* style,
                                  bool withOuter, const tcStyles* styles) {
  const tcElement* e = node && node->IsElementNode() ? node->GetElement() : nullptr;
  if (!e || !attribute || e->FindAttributeByID(attribute->GetID()) != attribute) return std::wstring();
  // A style handed in takes precedence; the set is searched only when none was given.
  if (!style && styles) style = styles->FindAttributeStyle((int32_t)e->GetID(), (int32_t)attribute->GetID());
  if (!style || style->aAutoNumber.empty()) return std::wstring();
  return AutoNumberText(node, e, attribute, style, withOuter);
}

std::wstring tGetAutoNumberStringOverrideNumber(const tcNode* node, const tcAttribute* attribute,
                                                const tcStyleAttribute* style, int number, int level) {
  if (!node || !attribute || !style || style->aAutoNumber.empty() || number < 1) return std::wstring();
  // The level is clamped at both ends: -1 uses the first entry, and one past the end uses the
  // last.
  const size_t at = std::min(static_cast<size_t>(std::max(level, 0)), style->aAutoNumber.size() - 1);
  const tcAutoNumber& an = style->aAutoNumber[at];
  // Only AUTONUMBER_HIDE suppresses the text. The conditions on siblings are not applied, as the
  // number given need not be the node's.
  return an.eStyle == AUTONUMBER_HIDE ? std::wstring() : AutoNumberHelper_GetString(number, an.eStyle);
}

// ---- change notices ----

void tStyleChanged(tcDocument* doc, tcStyle* style, bool notify) {
  if (doc) {
    doc->m_cStylesChanged = 1;
    doc->SetDirty(true);
  }
  if (notify) Evt_StylesChanged.Trigger(doc, nullptr);
}

void tStyleSetsChanged(tcDocument* doc, bool markChanged, bool notify) {
  if (doc && markChanged) {
    doc->m_cStylesChanged = 1;
    doc->SetDirty(true);
  }
  // The sets are tied to the structure even when nothing is marked as changed, and before the
  // event, so that listeners find them attached.
  if (doc) tAttachStyleSets(doc);
  if (notify) Evt_StylesChanged.Trigger(doc, nullptr);
}

void tMasksChanged(tcDocument* doc, tcStyles* set, bool notify) {
  if (doc) {
    doc->m_cStylesChanged = 1;
    doc->SetDirty(true);
  }
  if (notify) Evt_MasksChanged.Trigger(doc, set);
}

// ---- set-up ----

tcStyles* tCloneStyleSet(const tcStyles* set, const std::wstring& name) {
  if (!set) return nullptr;
  tcStyles* c = set->Clone(name);
  // The clone works on the same structure as its source. It belongs to no document's list until
  // the caller adds it.
  c->SetDTD(set->GetDTD());
  return c;
}

void tAttachStyleSets(tcDocument* doc) {
  if (!doc) return;
  for (int i = 0; i < doc->GetNumStyleSets(); ++i) doc->GetStyleSet(i)->SetDTD(doc->GetDTD());
}

namespace {

// An item of a structure: an element type (kind 0), one of its attributes
// (1), child types (2), or its text (3).
uint64_t StructureItem(uint32_t element, uint32_t kind, uint32_t id) {
  // The element fills the upper 32 bits, the kind bits 30 and 31, and the ID the low 30. Element
  // 5, kind 2, ID 7 gives 0x580000007. Sorted values are thus grouped by element, then by kind.
  return ((uint64_t)element << 32) | ((uint64_t)kind << 30) | (id & 0x3FFFFFFFu);
}

}  // namespace

bool tcInlineHolders::Holds(const tcElement* e) {
  if (!e || !e->AllowsPCDATA()) return false;
  // The document is examined at the first question that needs it, so an object that is never asked
  // costs no walk through the tree.
  if (!m_bKnown) Learn();
  // Sections, their direct child types and the types carrying the term are never holders, even
  // when they allow text.
  if (std::binary_search(m_Structure.begin(), m_Structure.end(), e->GetID())) return false;
  const uint32_t n = e->GetNumber();
  // An entry is 0 for a type with no node seen, 1 when none of its nodes holds text of its own,
  // and 2 when one does. Only 1 rules a type out, so a type without nodes is judged by its
  // definition.
  return n >= m_Nodes.size() || m_Nodes[n] != 1;
}

bool tcInlineHolders::OnlyInline(const tcElement* child) {
  bool any = false;
  const tcDTD* dtd = m_pDoc->GetDTD();
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    const tcElement* p = dtd->GetElement(i);
    if (p->FindChildByID(child->GetID()) < 0) continue;
    // One parent type that is no holder settles it, as the child then needs a place of its own
    // there.
    if (!Holds(p)) return false;
    any = true;
  }
  // A type that is nobody's child, such as the top one, is not inline.
  return any;
}

void tcInlineHolders::Note(const tcNode* node) {
  const tcElement* e = node->GetElement();
  if (!e) return;
  const uint32_t n = e->GetNumber();
  // The table is indexed by element number and grows on demand. This has to come before the
  // reference below is taken, since a resize can move the storage.
  if (n >= m_Nodes.size()) m_Nodes.resize(n + 1, 0);
  // Once a type is known to hold text, its other nodes need no look.
  uint8_t& seen = m_Nodes[n];
  if (seen != 2) seen = tHoldsOwnText(node) ? 2 : 1;
}

void tcInlineHolders::Learn() {
  // Set first, so that the early return for a document without a usable root also counts as
  // learned.
  m_bKnown = true;
  for (int s = 0; s < m_pDoc->GetNumSections(); ++s) {
    const tcElement* section = m_pDoc->GetSection(s)->GetElement();
    if (!section) continue;
    m_Structure.push_back(section->GetID());
    for (const tcChildRelation& r : section->GetChildren())
      if (r.pElement) m_Structure.push_back(r.pElement->GetID());
  }
  // Types that carry the term are kept out of the holders wherever they stand in the structure.
  for (const tcAttributeDesc& d : tFindSpecialAttributes(m_pDoc->GetDTD(), SPECIAL_TERM_TERM))
    m_Structure.push_back(d.element_id);
  // Holds searches this list by bisection, so it must be sorted before the first lookup.
  std::sort(m_Structure.begin(), m_Structure.end());
  m_Structure.erase(std::unique(m_Structure.begin(), m_Structure.end()), m_Structure.end());
  // The tree in document order, the order its nodes were made in, with the
  // path down to the node in hand: as much memory as the tree is deep, not
  // a place for every entry of a section.
  const tcNode* root = m_pDoc->GetDocumentRoot();
  if (!root || !root->IsElementNode()) return;
  Note(root);
  struct tsPlace {
    const tcNode* node;
    size_t next;
  };
  std::vector<tsPlace> path{{root, 0}};
  while (!path.empty()) {
    tsPlace& at = path.back();
    const tcChildList& children = at.node->GetChildren();
    // All children of this node are done, so the walk goes back up to its parent, whose next index
    // already points past this node.
    if (at.next == children.size()) {
      path.pop_back();
      continue;
    }
    // The index moves on before any descent, because the push below can reallocate path and leave
    // the reference at dangling.
    const tcNode* c = children[at.next++];
    if (!c->IsElementNode()) continue;
    Note(c);
    // Childless nodes have been noted already and need no place on the path.
    if (!c->GetChildren().empty()) path.push_back({c, 0});
  }
}

namespace {

// The order places the element's text and does not show it (a native
// code's): what the element holds needs items of its own to show.
bool TextHidden(const tcElementOrderItems* o) {
  const int i = o ? o->FindIndexPCDATA() : -1;
  // An element whose order has no text item is not hidden in this sense; there must be an item,
  // and it must be switched off.
  return i >= 0 && !o->GetOrderItem(i)->IsVisible();
}

// The places a merge gave the element's new child types (an existing
// field type placed under a term group for the first time among them) are
// put in the order of its child relations, which the format ranks (a
// term's notes right after the term): each before the first place of a
// child type the relations put after it, else after the last of one they
// put before it, else at the end. The element's other places stay where
// the user had them.
void PlaceNewChildrenInRelationOrder(tcElementOrderItems* o, const tcElement* e, const tsStructureItems& before) {
  if (!o) return;
  const uint32_t eid = e->GetID();
  // Gives -1 for attribute and text items, which lets the loops below pass over them.
  const auto childOf = [](const tcOrderItem* it) {
    return it && it->GetType() == ORDER_ELEMENT ? static_cast<const tcOrderElement*>(it)->GetElementID() : -1;
  };
  std::vector<tcOrderItem*> added;
  for (int i = 0; i < o->GetNumOrderItems();) {
    const int32_t child = childOf(o->GetOrderItem(i));
    // A child relation missing from the earlier structure marks the item as new, even if the child
    // type itself existed before under another parent.
    if (child >= 0 && !before.Has(StructureItem(eid, 2, (uint32_t)child))) {
      // The copy is made before the removal, and the copy is what goes back in. The index then
      // stays put, because the next item has moved into this position.
      added.push_back(o->GetOrderItem(i)->Clone());
      o->RemoveOrderItem(i);
    } else {
      ++i;
    }
  }
  if (added.empty()) return;
  const auto rank = [&](int32_t child) { return e->FindChildByID((uint32_t)child); };
  // Sorted by relation rank, so that each item finds its lower-ranked new neighbours already
  // placed. Equal ranks keep their order.
  std::stable_sort(added.begin(), added.end(),
                   [&](const tcOrderItem* a, const tcOrderItem* b) { return rank(childOf(a)) < rank(childOf(b)); });
  for (tcOrderItem* item : added) {
    const int r = rank(childOf(item));
    // Say the relations are A, B, C, D, the order holds A, D, and C is new with rank 2. A sets
    // afterLast to 1, D has rank 3 and sets at to 1, and the result is A, C, D.
    int at = -1, afterLast = -1;
    for (int i = 0; i < o->GetNumOrderItems() && at < 0; ++i) {
      const int32_t child = childOf(o->GetOrderItem(i));
      if (child < 0) continue;
      if (rank(child) > r)
        at = i;
      else
        afterLast = i + 1;
    }
    // Reached when no placed child ranks higher: behind the last lower or equal one, or at the
    // very end if the order places no child at all.
    if (at < 0) at = afterLast >= 0 ? afterLast : o->GetNumOrderItems();
    o->AddOrderItem(item);
    // The item was appended, so neighbour swaps carry it down to its position while the others
    // keep their relative order.
    for (int i = o->GetNumOrderItems() - 1; i > at; --i) o->SwopItems(i, i - 1);
  }
}

// tCreateDefaultStyles for the items of the structure that are not in
// before (all when before is null).
void CreateDefaultStyles(tcDocument* doc, tcStyles* set, const tsStructureItems* before, tcInlineHolders& inlines) {
  if (!doc || !set) return;
  set->SetDTD(doc->GetDTD());
  const tcDTD* dtd = doc->GetDTD();
  tcOrder& order = set->GetOrder();
  const auto isNew = [&](uint32_t element, uint32_t kind, uint32_t id) {
    return !before || !before->Has(StructureItem(element, kind, id));
  };
  // What the set styles, found once: a structure of thousands of kinds of
  // attribute (one element of a file can name as many) would otherwise be
  // searched through once for each of them.
  std::unordered_set<int32_t> elementStyled;
  std::unordered_set<uint64_t> attributeStyled;
  const auto attributeKey = [](int32_t element, int32_t attribute) {
    // Both halves go through uint32_t so that a negative ID is not sign-extended into the other
    // half.
    return (uint64_t)(uint32_t)element << 32 | (uint32_t)attribute;
  };
  for (int i = 0; i < set->GetNumStyles(); ++i) {
    const tcStyle* st = set->GetStyle(i);
    if (st->GetType() == STYLE_ELEMENT)
      elementStyled.insert(static_cast<const tcStyleElement*>(st)->GetElementID());
    else if (st->GetType() == STYLE_ATTRIBUTE)
      attributeStyled.insert(attributeKey(static_cast<const tcStyleAttribute*>(st)->GetElementID(),
                                          static_cast<const tcStyleAttribute*>(st)->GetAttributeID()));
  }
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    int32_t eid = (int32_t)e->GetID();
    // An existing style is kept as it is, even for a type that counts as new, so user settings
    // survive a repeated call.
    if (isNew(eid, 0, 0) && !elementStyled.count(eid)) {
      tcStyleElement* s = new tcStyleElement(eid);
      s->sBetween = L", ";
      // The key is recorded only when the set accepted the style, which keeps the lookup tables
      // true to the set.
      if (set->AddStyleOfNewTarget(s)) elementStyled.insert(eid);
    }
    // The attributes the element's order places, likewise.
    tcElementOrderItems* o = order.GetOrderElement(eid);
    // Collected once per element, so each attribute is checked without going through the order
    // list again.
    std::unordered_set<int32_t> placed;
    for (int k = 0; o && k < o->GetNumOrderItems(); ++k)
      if (o->GetOrderItem(k)->GetType() == ORDER_ATTRIBUTE)
        placed.insert(static_cast<const tcOrderAttribute*>(o->GetOrderItem(k))->GetAttributeID());
    for (int k = 0; k < e->GetNumAttributes(); ++k) {
      const tcAttribute* a = e->GetAttribute(k);
      int32_t aid = (int32_t)a->GetID();
      if (!isNew(eid, 1, aid)) continue;
      // Bookkeeping values (homonym number, stamps) show only where a style
      // was set up for them.
      const bool styled = attributeStyled.count(attributeKey(eid, aid)) != 0;
      // The flag keeps its earlier value when a style is added here, so a bookkeeping attribute
      // that only now gets its default style is still placed hidden.
      if (!styled) {
        tcStyleAttribute* s = new tcStyleAttribute(eid, aid);
        s->sBeforeO = L" ";
        s->sBetween = L", ";
        if (set->AddStyleOfNewTarget(s)) attributeStyled.insert(attributeKey(eid, aid));
      }
      if (placed.count(aid)) continue;
      // An inline element's attributes (a bold mark's type, a quotation's
      // language, a code's id) are its formatting, not the field's text:
      // placed, not shown.
      const bool show = (!tIsBookkeepingAttribute(a) || styled) && !inlines.OnlyInline(e);
      // The list is created only when there is an attribute to place. Until then the element may
      // have none, which the visibility tests read as showing everything.
      if (!o) o = order.EnsureOrderElement(eid);
      o->AddOrderItem(new tcOrderAttribute(aid, show));
      placed.insert(aid);
    }
    if (e->AllowsPCDATA() && isNew(eid, 3, 0)) {
      // Looked up afresh, since the attribute loop may have just created the list. An existing
      // text item keeps its visibility.
      tcElementOrderItems* o = order.GetOrderElement(eid);
      if (!o || o->FindIndexPCDATA() < 0) order.AddElementOrderPCDATA(eid, true);
    }
    for (const tcChildRelation& r : e->GetChildren()) {
      if (!r.pElement) continue;
      int32_t cid = (int32_t)r.pElement->GetID();
      if (!isNew(eid, 2, cid)) continue;
      tcElementOrderItems* o = order.GetOrderElement(eid);
      // A child the order already places is left where it is, whether shown or hidden.
      if (o && o->FindIndexElement(cid) >= 0) continue;
      // Inline elements are written in place, with the text around them,
      // by the text item.
      if (!inlines.Holds(e) || TextHidden(o)) order.AddElementOrderChild(eid, cid, true);
    }
    // Only for a merge: when everything is new, the loop above has already added the children in
    // relation order.
    if (before) PlaceNewChildrenInRelationOrder(order.GetOrderElement(eid), e, *before);
  }
}

}  // namespace

void tCreateDefaultStyles(tcDocument* doc, tcStyles* set, tcInlineHolders* holders) {
  tcInlineHolders own(doc);
  // Callers with several sets can pass one holders object and have the tree walked once. The local
  // one does no work unless it is asked.
  CreateDefaultStyles(doc, set, nullptr, holders ? *holders : own);
}

tsStructureItems tsStructureItems::Of(const tcDTD& dtd) {
  tsStructureItems s;
  for (int i = 0; i < dtd.GetNumElements(); ++i) {
    const tcElement* e = dtd.GetElement(i);
    const uint32_t eid = e->GetID();
    s.items.push_back(StructureItem(eid, 0, 0));
    for (int k = 0; k < e->GetNumAttributes(); ++k) s.items.push_back(StructureItem(eid, 1, e->GetAttribute(k)->GetID()));
    for (const tcChildRelation& r : e->GetChildren())
      if (r.pElement) s.items.push_back(StructureItem(eid, 2, r.pElement->GetID()));
    if (e->AllowsPCDATA()) s.items.push_back(StructureItem(eid, 3, 0));
  }
  // Has searches by bisection and depends on this order.
  std::sort(s.items.begin(), s.items.end());
  return s;
}

bool tsStructureItems::Has(uint64_t item) const { return std::binary_search(items.begin(), items.end(), item); }

void tCreateDefaultStylesSince(tcDocument* doc, const tsStructureItems& before) {
  if (!doc || !doc->GetDTD()) return;
  // Shared by all the sets, because what it learns depends on the document and not on a set.
  tcInlineHolders inlines(doc);
  for (int i = 0; i < doc->GetNumStyleSets(); ++i) CreateDefaultStyles(doc, doc->GetStyleSet(i), &before, inlines);
}

void tPlaceAsNativeCode(tcStyles& set, const tcElement* element) {
  if (!element || !element->AllowsPCDATA()) return;
  tcOrder& order = set.GetOrder();
  const int32_t eid = (int32_t)element->GetID();
  for (const tcChildRelation& r : element->GetChildren()) {
    // Fetched anew in each round, because the first child added may be what creates the list.
    const tcElementOrderItems* o = order.GetOrderElement(eid);
    if (r.pElement && (!o || o->FindIndexElement((int32_t)r.pElement->GetID()) < 0))
      order.AddElementOrderChild(eid, (int32_t)r.pElement->GetID(), true);
  }
  tcElementOrderItems* o = order.GetOrderElement(eid);
  // The text item must end up present and hidden, not absent: TextHidden recognises a native code
  // by just that, and the other functions then leave its child items in place.
  const int text = o ? o->FindIndexPCDATA() : -1;
  if (text < 0)
    order.AddElementOrderPCDATA(eid, false);
  else
    o->GetOrderItem(text)->SetVisible(false);
}

void tPlaceOutOfSight(tcStyles& set, const tcElement* element) {
  if (!element) return;
  tcOrder& order = set.GetOrder();
  for (int i = 0; i < order.GetNumElements(); ++i) {
    const tcElementOrderItems* o = order.GetOrderElementByIndex(i);
    for (int k = 0; k < o->GetNumOrderItems(); ++k) {
      tcOrderItem* item = o->GetOrderItem(k);
      // The items are hidden and not removed. A missing item could be added again as visible by
      // the default styles, while an existing one is left alone.
      if (item->GetType() == ORDER_ELEMENT &&
          static_cast<const tcOrderElement*>(item)->GetElementID() == (int32_t)element->GetID())
        item->SetVisible(false);
    }
  }
}

void tPlaceInlineElementsInText(tcDocument* doc, tcStyles& set, tcInlineHolders* holders) {
  if (!doc || !doc->GetDTD()) return;
  const tcDTD* dtd = doc->GetDTD();
  tcInlineHolders own(doc);
  tcInlineHolders& inlines = holders ? *holders : own;
  tcOrder& order = set.GetOrder();
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    tcElementOrderItems* o = order.GetOrderElement((int32_t)e->GetID());
    if (!o) continue;
    // Text that is shown writes the inline children itself, so their own items go. Elements set up
    // by tPlaceAsNativeCode are exempt through TextHidden. Going backwards keeps the remaining
    // indices right after each removal.
    if (inlines.Holds(e) && !TextHidden(o))
      for (int k = o->GetNumOrderItems(); k-- > 0;)
        if (o->GetOrderItem(k)->GetType() == ORDER_ELEMENT) o->RemoveOrderItem(k);
    // The attribute items stay, switched off, so that a later pass of the default styles finds
    // them placed and does not add them again.
    if (inlines.OnlyInline(e))
      for (int k = 0; k < o->GetNumOrderItems(); ++k)
        if (o->GetOrderItem(k)->GetType() == ORDER_ATTRIBUTE) o->GetOrderItem(k)->SetVisible(false);
  }
}

void tAddStyleElement(tcDocument* doc, const tcElement* element, const tsStyleValues& v) {
  if (!doc || !element) return;
  // Applied to each style set of the document, not just the current one.
  for (int i = 0; i < doc->GetNumStyleSets(); ++i)
    tAddStyleElement(*doc->GetStyleSet(i), (int32_t)element->GetID(), v);
}

void tAddStyleAttribute(tcDocument* doc, const tcElement* element, const tcAttribute* attribute,
                        const tsStyleValues& v) {
  if (!doc || !element || !attribute) return;
  for (int i = 0; i < doc->GetNumStyleSets(); ++i)
    tAddStyleAttribute(*doc->GetStyleSet(i), (int32_t)element->GetID(), (int32_t)attribute->GetID(), v);
}

// ---- checks ----

namespace {

void Note(std::vector<std::wstring>* messages, const std::wstring& m) {
  if (messages) messages->push_back(m);
}

}  // namespace

int tCheckStyles(tcDocument* doc, std::vector<std::wstring>* messages) {
  if (!doc) return 0;
  const tcDTD* dtd = doc->GetDTD();
  int repairs = 0;
  for (int si = 0; si < doc->GetNumStyleSets(); ++si) {
    tcStyles* set = doc->GetStyleSet(si);
    // Tied to the current structure first, since the checks below compare the set with exactly
    // that structure.
    set->SetDTD(dtd);
    // Styles of element types or attributes that no longer exist.
    for (int i = set->GetNumStyles(); i-- > 0;) {
      tcStyle* s = set->GetStyle(i);
      if (s->GetType() == STYLE_ELEMENT) {
        int32_t id = static_cast<tcStyleElement*>(s)->GetElementID();
        if (!dtd->GetElementByID((uint32_t)id)) {
          set->RemoveElementCompletely(id);
          Note(messages, loc::TrFill("STYLES_MISSING_ELEMENT_STYLE_REMOVED", {std::to_wstring(id), set->GetName()}));
          ++repairs;
        }
      } else {
        tcStyleAttribute* a = static_cast<tcStyleAttribute*>(s);
        // The attribute is looked up under its element, so the style also goes when the attribute
        // exists only on another type.
        if (!dtd->FindAttribute((uint32_t)a->GetElementID(), (uint32_t)a->GetAttributeID())) {
          int32_t e = a->GetElementID(), at = a->GetAttributeID();
          set->RemoveAttributeCompletely(e, at);
          Note(messages, loc::TrFill("STYLES_MISSING_ATTRIBUTE_STYLE_REMOVED",
                                     {std::to_wstring(e), std::to_wstring(at), set->GetName()}));
          ++repairs;
        }
      }
    }
    // Order lists and items that name missing types.
    tcOrder& order = set->GetOrder();
    for (int i = order.GetNumElements(); i-- > 0;) {
      tcElementOrderItems* o = order.GetOrderElementByIndex(i);
      const tcElement* e = dtd->GetElementByID((uint32_t)o->GetElementID());
      // The whole list goes with its element type and counts as one repair, however many items it
      // held.
      if (!e) {
        order.RemoveOrderElement(i);
        ++repairs;
        continue;
      }
      for (int k = o->GetNumOrderItems(); k-- > 0;) {
        const tcOrderItem* it = o->GetOrderItem(k);
        // A child type need only exist somewhere in the structure, while an attribute must belong
        // to the very element whose order this is.
        bool bad = (it->GetType() == ORDER_ELEMENT &&
                    !dtd->GetElementByID((uint32_t) static_cast<const tcOrderElement*>(it)->GetElementID())) ||
                   (it->GetType() == ORDER_ATTRIBUTE &&
                    !e->FindAttributeByID((uint32_t) static_cast<const tcOrderAttribute*>(it)->GetAttributeID()));
        if (bad) {
          o->RemoveOrderItem(k);
          ++repairs;
        }
      }
    }
    // Masks of missing lists.
    for (size_t i = set->GetMasks().size(); i-- > 0;) {
      if (!dtd->GetListByID((uint32_t)set->GetMasks()[i]->nListID)) {
        set->GetMasks().erase(i);
        Note(messages, loc::TrFill("STYLES_MISSING_LIST_MASK_REMOVED", {set->GetName()}));
        ++repairs;
      }
    }
    int before = set->GetNumStyles();
    // Runs after the removals, so the count taken just before shows only what was added: 12 styles
    // before and 15 after are 3 repairs.
    tCreateDefaultStyles(doc, set);
    if (set->GetNumStyles() != before) {
      Note(messages,
           loc::TrFill("STYLES_MISSING_STYLES_ADDED", {std::to_wstring(set->GetNumStyles() - before), set->GetName()}));
      repairs += set->GetNumStyles() - before;
    }
  }
  // Listeners are not notified; the caller learns of the repairs from the count returned.
  if (repairs) tStyleSetsChanged(doc, true, false);
  return repairs;
}

int tCheckLabelSets(tcDocument* doc, std::vector<std::wstring>* messages) {
  if (!doc) return 0;
  const tcDTD* dtd = doc->GetDTD();
  int repairs = 0;
  for (int si = 0; si < doc->GetNumStyleSets(); ++si) {
    tcStyles* set = doc->GetStyleSet(si);
    for (tcMask* m : set->GetMasks()) {
      const tcAttrList* l = dtd->GetListByID((uint32_t)m->nListID);
      // A mask whose list is gone is left alone here; tCheckStyles removes those.
      if (!l) continue;
      // Goes backwards, so erasing an item does not shift the ones still to be checked.
      for (size_t k = m->aItems.size(); k-- > 0;) {
        bool found = false;
        for (const tcListItem& it : l->GetItems()) found = found || it.nID == m->aItems[k];
        if (!found) {
          m->aItems.erase(m->aItems.begin() + k);
          ++repairs;
        }
      }
    }
  }
  if (repairs) {
    // One message gives the total over all sets and masks, unlike the separate messages of
    // tCheckStyles.
    Note(messages, loc::TrFill("STYLES_MASKED_VALUES_REMOVED", {std::to_wstring(repairs)}));
    tStyleSetsChanged(doc, true, false);
  }
  return repairs;
}

// ---- colour schemes ----

bool tLoadColours(tcDocument* doc, const std::wstring& path) {
  tColourList colours;
  // The file is read completely before any style is touched, so an unreadable one changes nothing.
  if (!doc || !tReadColourFile(path, colours)) return false;
  tcStyles* set = doc->GetCurrentStyles();
  // The file could be read, so this counts as success although there is no set to colour.
  if (!set) return true;
  const std::wstring bg = L".background";
  for (const auto& c : colours) {
    std::wstring name = c.first;
    // The name must be longer than the suffix, so ".background" alone is not taken for one.
    // "Sense::Number.background" becomes "Sense::Number" with the flag set, then splits into
    // "Sense" and "Number", and its colour goes to sColourB.
    bool background = name.size() > bg.size() && name.compare(name.size() - bg.size(), bg.size(), bg) == 0;
    if (background) name.resize(name.size() - bg.size());
    size_t sep = name.find(L"::");
    tcStyle* s = sep == std::wstring::npos
                     ? static_cast<tcStyle*>(set->FindElementStyleByName(name))
                     : static_cast<tcStyle*>(set->FindAttributeStyleByName(name.substr(0, sep), name.substr(sep + 2)));
    // A colour file may name types this set has no style for; those lines are passed over without
    // an error.
    if (!s) continue;
    (background ? s->sColourB : s->sColourF) = c.second;
  }
  tStyleSetsChanged(doc, true, false);
  return true;
}

bool tSaveColours(const tcDocument* doc, const std::wstring& path, std::wstring* notice, std::wstring* error) {
  if (!doc) return false;
  tColourList colours;
  const tcStyles* set = doc->GetCurrentStyles();
  const tcDTD* dtd = doc->GetDTD();
  for (int i = 0; set && i < set->GetNumStyles(); ++i) {
    const tcStyle* s = set->GetStyle(i);
    std::wstring name;
    if (s->GetType() == STYLE_ELEMENT) {
      const tcElement* e = dtd->GetElementByID((uint32_t) static_cast<const tcStyleElement*>(s)->GetElementID());
      if (e) name = e->GetName();
    } else {
      const tcStyleAttribute* a = static_cast<const tcStyleAttribute*>(s);
      const tcAttribute* at = dtd->FindAttribute((uint32_t)a->GetElementID(), (uint32_t)a->GetAttributeID());
      if (at && at->GetElement()) name = at->GetElement()->GetName() + L"::" + at->GetName();
    }
    // Styles whose element or attribute the structure does not have get no name and are left out
    // of the file.
    if (name.empty()) continue;
    // A style gives up to two entries, in the form tLoadColours takes apart again. A colour that
    // is not a valid string is left out, so loading the file leaves that setting alone.
    if (IsValidColourString(s->sColourF)) colours.emplace_back(name, s->sColourF);
    if (IsValidColourString(s->sColourB)) colours.emplace_back(name + L".background", s->sColourB);
  }
  return tWriteColourFile(path, colours, notice, error);
}

// The document's number is kept beside the pointer because the destructor may run after the
// document has gone.
tcStyleSetsInUse::tcStyleSetsInUse(tcDocument* doc) : m_pDoc(doc), m_nDocument(doc ? doc->GetNumber() : 0) {
  if (m_pDoc) ++m_pDoc->m_nStyleSetsInUse;
}

tcStyleSetsInUse::~tcStyleSetsInUse() {
  if (!m_pDoc) return;
  // The document may have gone before the window: only a live one, the
  // same by its number too, is let go of.
  for (tcDocument* live : tLiveDocuments())
    if (live == m_pDoc && live->GetNumber() == m_nDocument && live->m_nStyleSetsInUse > 0) {
      --live->m_nStyleSetsInUse;
      return;
    }
}
