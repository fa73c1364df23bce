// Allowed-children edits of the structure editor: relations, constraints,
// text permission, direction, child order and the output-order commands.
#include <algorithm>
#include <cwchar>
#include <map>
#include <set>

#include "common/ElementCreation.h"
#include "common/Services.h"
#include "docconfig/StructureEditSupport.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/work/Locks.h"

using docconfig::Announce;
using docconfig::LogCommand;
using docconfig::Tr;

namespace {

// Opens the handler's scope and logs it with its usage event.
#define STRUCT_COMMAND(name) \
  tcDebugInfo scope(name);   \
  LogCommand(name, true)

// True for the constraints with a minimum of one. tStructSetChildConstraint compares old and new
// with it to see whether a child has just become mandatory.
bool Requires(int constraint) { return constraint == CHILD_ONE || constraint == CHILD_ONEORMORE; }

}  // namespace

// Allows t as a child of e and returns the index of the new relation, or -1 when refused. The two
// flags sit on different sides: NOCHILD belongs to the child type, LOCKCHILDREN to the parent.
int tStructAddChild(const tsStructureEdit& edit, tcElement* e, tcElement* t) {
  STRUCT_COMMAND("CStructure::OnAddChild");
  if (!edit.doc || !e || !t || t->HasFlag(ELEMENTFLAG_NOCHILD) || e->HasFlag(ELEMENTFLAG_LOCKCHILDREN)) return -1;
  // A type whose text lives in its text attribute takes each child type once.
  if (e->FindAttributePCData() && e->GetChildIndexByID(t->GetID()) >= 0) return -1;
  {
    tcWriteLocker lock(edit.doc->GetLock());
    // Zero or more is the one starting constraint that asks nothing of existing data: entries
    // without such a child, or with several, still fit. The orders are extended only after the
    // relation was accepted.
    if (!e->AddRepeatedChildElement(t, CHILD_ZEROORMORE, 0)) return -1;
    for (int i = 0; i < edit.doc->GetNumOrders(); ++i)
      if (tcOrder* order = edit.doc->GetOrderByIndex(i))
        order->AddElementOrderChild((int32_t)e->GetID(), (int32_t)t->GetID(), true);
  }
  Evt_ElementChildRelationsChanged.Trigger(edit.sender, e);
  Announce(edit.doc);
  return e->GetNumChildElements() - 1;
}

bool tStructRemoveChild(const tsStructureEdit& edit, tcElement* e, int index) {
  STRUCT_COMMAND("CStructure::OnRemChild");
  if (!edit.doc || !e || index < 0 || index >= e->GetNumChildElements()) return false;
  if (e->GetChildFlags(index) & CHILDFLAG_READONLY) return false;
  // May be null, as the tests below allow for. It is read now because the relation is gone by the
  // time the events are sent.
  tcElement* child = e->GetChildElement(index).pElement;
  // The selected relation is the k-th with its child type; so is its order item.
  int k = 0;
  // In A, B, A, removing index 2 counts two relations with A, so k is 2 and the second A item
  // leaves each output order. Removing index 0 gives k = 1 and takes the first. Without the count,
  // the order could lose the wrong one of two equal children.
  for (int i = 0; i <= index; ++i)
    if (e->GetChildElement(i).pElement == child) ++k;
  {
    tcWriteLocker lock(edit.doc->GetLock());
    // A relation without an element has no ID to look up in the orders, so only the relation
    // itself is removed.
    if (child)
      for (int i = 0; i < edit.doc->GetNumOrders(); ++i)
        if (tcOrder* order = edit.doc->GetOrderByIndex(i))
          order->RemoveElementOrderChild((int32_t)e->GetID(), (int32_t)child->GetID(), k);
    e->RemoveChildElementAt(index);
  }
  Evt_ElementChildRemoved.Trigger(edit.sender, nullptr);
  Evt_ElementChildRelationsChanged.Trigger(edit.sender, e);
  Announce(edit.doc);
  return true;
}

bool tStructSetChildConstraint(const tsStructureEdit& edit, tcElement* e, int index, int constraint) {
  STRUCT_COMMAND("CStructure::OnConstraint");
  if (!edit.doc || !e || index < 0 || index >= e->GetNumChildElements()) return false;
  // A copy, not a reference, because the old constraint is still needed for the comparison after
  // SetChildRelationship has replaced it.
  const tcChildRelation relation = e->GetChildElement(index);
  if (relation.nConstraint == constraint) return false;
  {
    tcWriteLocker lock(edit.doc->GetLock());
    if (!e->SetChildRelationship(index, constraint)) return false;
  }
  // Asks only when the child goes from optional to required. CHILD_ZEROORMORE to CHILD_ONE asks;
  // CHILD_ONE to CHILD_ONEORMORE does not, since the child was already required.
  if (Requires(constraint) && !Requires(relation.nConstraint) && relation.pElement) {
    wchar_t text[1024];
    swprintf(text, 1024,
             L"The constraint change you have made requires a [%ls] to always be present under a [%ls].\nWould you "
             L"like to automatically add this child in all existing cases where it is not currently present?",
             relation.pElement->GetName().c_str(), e->GetName().c_str());
    // The question is put with no lock held, and the lock is taken again only to fill in the
    // children. Answering no keeps the new constraint and leaves the entries as they are.
    if (docconfig::AskYes(text, Tr("MESSAGETITLE_CONFIRM"), tMB_ICON_WARNING, edit.parent)) {
      tcWriteLocker lock(edit.doc->GetLock());
      for (tcNode* node : docconfig::NodesOfType(edit.doc, e)) AutoAddRequiredChild(node, relation.pElement, true);
    }
  }
  Announce(edit.doc);
  return true;
}

bool tStructSetAllowText(const tsStructureEdit& edit, tcElement* e, bool allow) {
  STRUCT_COMMAND("CStructure::OnCheckPCDATA");
  if (!edit.doc || !e) return false;
  {
    tcWriteLocker lock(edit.doc->GetLock());
    e->SetAllowPCDATA(allow);
    for (int i = 0; i < edit.doc->GetNumOrders(); ++i) {
      tcOrder* order = edit.doc->GetOrderByIndex(i);
      if (!order) continue;
      // The text item of each output order follows the permission: it is added when text is
      // allowed and removed when it is not. Nodes are not visited, so text already in them is left
      // alone.
      if (allow)
        order->AddElementOrderPCDATA((int32_t)e->GetID(), true);
      else
        order->RemoveElementOrderPCDATA((int32_t)e->GetID());
    }
    edit.doc->GetDTD()->Touch();
  }
  Evt_ElementChildRelationsChanged.Trigger(edit.sender, e);
  Announce(edit.doc);
  return true;
}

bool tStructSetElementDirection(const tsStructureEdit& edit, tcElement* e, int choice) {
  STRUCT_COMMAND("CStructure::OnElemDirection");
  if (!edit.doc || !e) return false;
  // Clearing both bits before setting one keeps them exclusive. Choices other than 1 and 2 leave
  // the element with no direction of its own.
  int flags = e->GetFlags() & ~(ELEMENTFLAG_DIRECTION_RTL | ELEMENTFLAG_DIRECTION_LTR);
  if (choice == 1) flags |= ELEMENTFLAG_DIRECTION_LTR;
  if (choice == 2) flags |= ELEMENTFLAG_DIRECTION_RTL;
  if (flags == e->GetFlags()) return false;
  {
    tcWriteLocker lock(edit.doc->GetLock());
    e->SetFlags(flags);
  }
  Announce(edit.doc);
  return true;
}

// The second half of a move: the relations must already be in their new order, and edit.doc must
// be set, as it is not checked here. tStructMoveChild releases its own lock before calling this.
void tStructElementOrderChanged(const tsStructureEdit& edit, tcElement* e, bool inData) {
  tcDebugInfo scope("CStructure::ElementOrderChanged");
  LogCommand("CStructure::ElementOrderChanged", false);
  // Without inData only the definition has the new order; existing entries keep the order of their
  // children and are not marked as changed.
  if (inData) {
    tcWriteLocker lock(edit.doc->GetLock());
    for (tcNode* node : docconfig::NodesOfType(edit.doc, e)) {
      node->ReorderChildren();
      docconfig::MarkEntryChanged(node);
    }
  }
  Evt_ElementChildOrderChanged.Trigger(edit.sender, e);
  Announce(edit.doc);
}

int tStructMoveChild(const tsStructureEdit& edit, tcElement* e, int index, bool up, bool inData) {
  tcDebugInfo scope(up ? "CStructure::OnElementMoveUp" : "CStructure::OnElementMoveDn");
  LogCommand(up ? "CStructure::OnElementMoveUp" : "CStructure::OnElementMoveDn", true);
  if (!edit.doc || !e) return -1;
  const int n = e->GetNumChildElements();
  // With four children, index 3 moving up gives 2, while index 3 moving down gives 3 + 1 >= 4 and
  // returns -1.
  if (up ? (index <= 0 || index >= n) : (index < 0 || index + 1 >= n)) return -1;
  const int to = up ? index - 1 : index + 1;
  {
    tcWriteLocker lock(edit.doc->GetLock());
    // Only the relations are swapped. The output orders keep their own sequence until
    // tStructSyncOutputOrder is run.
    e->SwopChildElements(index, to);
  }
  tStructElementOrderChanged(edit, e, inData);
  return to;
}

// Works in two passes, first over the allowed children of e and then over its items in the order
// of every style set. It takes no lock, so the caller must hold the write lock as
// tStructRemoveDuplicateChildren does. Returns true if either pass removed something.
bool tRemoveDuplicateChildElements(tcDocument* doc, tcElement* e) {
  tcDebugInfo scope("tRemoveDuplicateChildElements");
  if (!doc || !e) return false;
  tcLog::LogStr("tRemoveDuplicateChildElements:Remove duplicate allowed child elements, if any");
  bool changed = false;
  std::set<tcElement*> seen;
  for (int i = 0; i < e->GetNumChildElements();) {
    tcElement* child = e->GetChildElement(i).pElement;
    // The first relation with a type stays and later ones go. After a removal i is not advanced,
    // because the next relation has moved into its place: in A, B, A, C the second A goes at index
    // 2 and C is then examined at index 2. Relations with a null element are kept and not
    // compared.
    if (child && seen.count(child)) {
      kwLog(L"tRemoveDuplicateChildElements:Removing duplicate allowed child %d", i);
      e->RemoveChildElementAt(i);
      changed = true;
      continue;
    }
    if (child) seen.insert(child);
    ++i;
  }
  tcLog::LogStr("tRemoveDuplicateChildElements:Remove duplicates from output orders, if any");
  for (int s = 0; s < doc->GetNumStyleSets(); ++s) {
    tcElementOrderItems* items = doc->GetStyleSet(s)->GetOrder().GetOrderElement((int32_t)e->GetID());
    if (!items) continue;
    std::set<int32_t> kept;
    // Walking from the end means a removal shifts only items already visited. It also means the
    // last item of each child type is the one that stays: A, B, A becomes B, A.
    for (int n = items->GetNumOrderItems() - 1; n >= 0; --n) {
      const tcOrderItem* item = items->GetOrderItem(n);
      // Attribute and text items are passed over, so only child items can be removed.
      if (item->GetType() != ORDER_ELEMENT) continue;
      const int32_t child = static_cast<const tcOrderElement*>(item)->GetElementID();
      if (kept.count(child)) {
        kwLog(L"tRemoveDuplicateChildElements:Removing duplicate allowed child %d from output order items", n);
        items->RemoveOrderItem(n);
        changed = true;
      } else {
        kept.insert(child);
      }
    }
  }
  if (changed) doc->m_cStylesChanged = 1;
  tcLog::LogStr("tRemoveDuplicateChildElements:Done");
  return changed;
}

// Rearranges the child items of one output order to match the relations of e, which are only read.
// Returns true if an item moved, and false as well when e or the order is null or the order has no
// entry for e. The caller holds the write lock.
bool tSyncStyleOrderWithElementChildOrder(tcDocument* doc, tcElement* e, tcOrder* order) {
  tcElementOrderItems* items = e && order ? order->GetOrderElement((int32_t)e->GetID()) : nullptr;
  if (!items) return false;
  // The child items keep their slots among the attribute and text items;
  // they are put in the order of the relations. The k-th item of a child
  // type goes where the k-th relation with that type stands (extra items
  // go with its last relation, unknown types after every relation).
  std::vector<int> slots;
  std::vector<std::pair<int, tcOrderItem*>> ranked;
  std::map<int32_t, int> seen;
  // One past the last relation index, so items with no matching relation sort behind all the
  // others.
  const int unknown = e->GetNumChildElements();
  for (int i = 0; i < items->GetNumOrderItems(); ++i) {
    tcOrderItem* item = items->GetOrderItem(i);
    if (item->GetType() != ORDER_ELEMENT) continue;
    const int32_t child = static_cast<tcOrderElement*>(item)->GetElementID();
    // Zero-based: the number of items with this child type that came before this one.
    const int occurrence = seen[child]++;
    int rank = unknown, found = 0;
    for (int r = 0; r < e->GetNumChildElements(); ++r) {
      const tcElement* c = e->GetChildElement(r).pElement;
      if (!c || (int32_t)c->GetID() != child) continue;
      // Set before the occurrence test, so an extra item ends with the last match. With relations
      // A, B, A and items A, A, B, the ranks are 0, 2 and 1, which sorts to A, B, A. A third A
      // item would also get rank 2.
      rank = r;
      if (found++ == occurrence) break;
    }
    slots.push_back(i);
    ranked.push_back({rank, item});
  }
  // The sort has to be stable: extra and unknown items share a rank, and they must keep their
  // present order among themselves or the result could change without cause.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const std::pair<int, tcOrderItem*>& a, const std::pair<int, tcOrderItem*>& b) {
                     return a.first < b.first;
                   });
  bool changed = false;
  // Fills the slots from the front, swapping in the item that belongs there. With A, attribute, A,
  // B and relations A, B, A, the slots are 0, 2 and 3: slot 0 already fits, slot 2 swaps with slot
  // 3, and slot 3 then fits too. The attribute at position 1 is never moved.
  for (size_t j = 0; j < slots.size(); ++j) {
    if (items->GetOrderItem(slots[j]) == ranked[j].second) continue;
    // Slots before j are settled, so the wanted item can only be in a later one.
    for (size_t p = j + 1; p < slots.size(); ++p)
      if (items->GetOrderItem(slots[p]) == ranked[j].second) {
        items->SwopItems(slots[j], slots[p]);
        break;
      }
    changed = true;
  }
  // The document is optional here. Without one the items are still rearranged, but nothing is
  // marked as changed.
  if (changed && doc) {
    doc->m_cStylesChanged = 1;
    doc->SetDirty();
  }
  return changed;
}

// Brings the current output order in line with the relations, for e alone or, when e is null, for
// every element type with no special ID. Orders other than the current one are not touched.
bool tStructSyncOutputOrder(const tsStructureEdit& edit, tcElement* e) {
  tcDebugInfo scope("CStructure::OnAttrCommand");
  LogCommand("CStructure::OnAttrCommand", false);
  if (!edit.doc) return false;
  const std::wstring blocks =
      L"\r\n\r\nThis will try set the 'output order' of child elements to be the same as their ordering in this "
      L"list.\r\n\r\nNote this won't necessarily work properly for cases where there are 'out of ordering' children, "
      L"i.e. multiple instances of the same child element (eg. \"A,B,A\").\r\n\r\nIt's also important to remain aware "
      L"here that in the 'output orders', unlike in the actual DTD, the elements may be intermingled with attributes "
      L"(due to the output order system that allows transforming the order on generating the output), e.g. "
      L"\"Attr1,ChildElem1,Attr2,ChildElem2\" - if so, this function may leave some undesired orderings of child "
      L"elements relative to attributes; these can only be resolved manually as this function cannot automatically "
      L"know the correct desired ordering. The function tries to leave attribute ordering intact, but this isn't "
      L"always possible.\r\n\r\nIf unsure, save a backup of your file before proceeding, and then verify that changes "
      L"made were useful.";
  if (!tConfirmDangerous(nullptr, std::wstring(), blocks)) return false;
  tcOrder* order = edit.doc->GetCurrentOrder();
  // Taken after the confirmation and held over the whole run, because
  // tSyncStyleOrderWithElementChildOrder does no locking of its own.
  tcWriteLocker lock(edit.doc->GetLock());
  if (e) return tSyncStyleOrderWithElementChildOrder(edit.doc, e, order);
  bool changed = false;
  tcDTD* dtd = edit.doc->GetDTD();
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    tcElement* type = dtd->GetElement(i);
    if (tIsSpecialElementID(type->GetID())) continue;
    if (tSyncStyleOrderWithElementChildOrder(edit.doc, type, order)) {
      kwLogVisibleWarning(L"Changes made for: %ls", type->GetName().c_str());
      changed = true;
    }
  }
  return changed;
}

bool tStructRemoveDuplicateChildren(const tsStructureEdit& edit, tcElement* e) {
  tcDebugInfo scope("CStructure::OnAttrCommand");
  LogCommand("CStructure::OnAttrCommand", false);
  if (!edit.doc || !e) return false;
  if (!tConfirmDangerous(nullptr,
                         L"This functionality is beta, and for advanced users - it is suggested you make sure you have "
                         L"a backup of your work before trying this out. This will remove duplicate allowed child "
                         L"elements from the list.\r\n\r\n"))
    return false;
  bool changed;
  {
    tcWriteLocker lock(edit.doc->GetLock());
    changed = tRemoveDuplicateChildElements(edit.doc, e);
  }
  // Sent after the lock is released, and only when a duplicate was really removed.
  if (changed) Announce(edit.doc);
  return changed;
}
