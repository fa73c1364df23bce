// Attribute-definition edits of the structure editor.
#include <cwctype>

#include "common/ElementCreation.h"
#include "common/Services.h"
#include "docconfig/StructureEditSupport.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/work/Locks.h"

using docconfig::Announce;
using docconfig::LogCommand;
using docconfig::NodesOfType;
using docconfig::Tr;

namespace {

// Expands to two statements, the first declaring a local named scope. It must stand at block
// level, once per block, and can't be the body of an if without braces.
#define STRUCT_COMMAND(name) \
  tcDebugInfo scope(name);   \
  LogCommand(name, true)

// A change to one of these types needs a list, see tDTDChangeAttributeType. An attribute of
// another type may still have a list attached.
bool IsListType(int type) { return type == ATTR_LIST || type == ATTR_LISTN || type == ATTR_LISTNS; }

// Used for log lines. Accepts a missing document or element and gives -1, so it can be called
// before the null checks.
int RowOf(const tsStructureEdit& edit, const tcElement* e) {
  return edit.doc && e ? edit.doc->GetDTD()->GetElementIndex(e) : -1;
}

// The name checks shared by add and rename; false when the edit ends.
bool CheckAttributeName(tcElement* e, std::wstring& name, const std::wstring* current) {
  // Runs first because it may rewrite name, and the checks below must see the form that will be
  // stored.
  tWarnAndMakeValidXMLName(name);
  // Has to come before the in-use check: on a rename with the name unchanged, that check would
  // find the attribute itself and report a clash.
  if (current && name == *current) return false;
  if (tCheckReservedXMLName(name)) return false;
  if (e->FindAttributeByName(name)) {
    tMessages().Message(Tr("DTD_MESSAGE_NAME_IN_USE"), Tr("MESSAGETITLE_ERROR"), tMB_ICON_WARNING, nullptr);
    return false;
  }
  return true;
}

// A type ID from the counter that no attribute of e holds (0 when the
// counter is exhausted).
uint32_t FreshAttributeID(tcDTD* dtd, const tcElement* e) {
  uint32_t id;
  // If the counter hands out 7 and e already has an attribute 7, another ID is drawn. Only the
  // attributes of e are compared, so an ID is unique within its element and not necessarily across
  // the DTD.
  do id = dtd->AssignTypeID();
  while (id != 0 && e->FindAttributeByID(id));
  return id;
}

// Gives the attribute another ID. Node values, special-type pairs, styles
// and order items name it by ID and follow it.
void RekeyAttribute(tcDocument* doc, tcElement* e, tcAttribute* a, uint32_t id) {
  // Callers hold the write lock and make sure that no other attribute of e has the new ID.
  const uint32_t old = a->GetID();
  // Values are gathered while the attribute still has its old ID and written back once it has the
  // new one. Nodes without a stored value are left out and so aren't marked as changed.
  std::vector<std::pair<tcNode*, std::wstring>> values;
  for (tcNode* node : NodesOfType(doc, e))
    if (const std::optional<std::wstring> v = node->GetStoredValue(old)) values.push_back({node, *v});
  a->SetID(id);
  for (auto& v : values) {
    // Takes the old entry away before storing under the new ID, so that the node doesn't hold the
    // value twice.
    v.first->RemoveAttribute(old);
    v.first->SetStoredValue(id, v.second);
    docconfig::MarkEntryChanged(v.first);
  }
  tcDTD* dtd = doc->GetDTD();
  // Both IDs must match, because another element may use the same attribute number.
  for (int s = 0; s < dtd->GetNumSpecials(); ++s)
    for (tcAttributeDesc& d : dtd->GetSpecial(s)->aDesc)
      if (d.element_id == e->GetID() && d.attr_id == old) d.attr_id = id;
  for (int i = 0; i < doc->GetNumStyleSets(); ++i) {
    tcStyles* set = doc->GetStyleSet(i);
    if (tcStyleAttribute* style = set->FindAttributeStyle((int32_t)e->GetID(), (int32_t)old))
      style->SetAttributeID((int32_t)id);
    if (tcElementOrderItems* items = set->GetOrder().GetOrderElement((int32_t)e->GetID()))
      for (int k = 0; k < items->GetNumOrderItems(); ++k) {
        // The order holds other kinds of item too, so the type is tested before the cast to
        // tcOrderAttribute.
        tcOrderItem* item = items->GetOrderItem(k);
        if (item->GetType() == ORDER_ATTRIBUTE && static_cast<tcOrderAttribute*>(item)->GetAttributeID() == (int32_t)old)
          static_cast<tcOrderAttribute*>(item)->SetAttributeID((int32_t)id);
      }
  }
  // Set once after all style sets, whether or not one of them named the attribute.
  doc->m_cStylesChanged = 1;
  dtd->Touch();
}

// The second event argument is the old ID packed into a pointer; a handler must cast it back and
// not dereference it. By then the attribute already answers with its new ID.
void AttributeIDChanged(tcDocument* doc, tcAttribute* a, uint32_t old) {
  Evt_ElementAttributeIDChanged.Trigger(a, reinterpret_cast<void*>((uintptr_t)old));
  Announce(doc);
}

// Callers have released the write lock by the time they get here, so the handlers run without it.
void AttributesChanged(const tsStructureEdit& edit, tcElement* e) {
  Evt_ElementAttributesChanged.Trigger(edit.sender, e);
  Announce(edit.doc);
}

// A list chosen in the list chooser: the list of that ID, or a new list
// named after the attribute for 0. Null when cancelled or unknown.
tcAttrList* ChooseList(tcDocument* doc, const tcAttribute* a, const tListChooser& chooser) {
  uint32_t id = 0;
  // A chooser that isn't set counts as cancelled. Otherwise it reports its choice through id.
  if (!chooser || !chooser(id)) return nullptr;
  tcDTD* dtd = doc->GetDTD();
  if (id != 0) {
    tcAttrList* list = dtd->FindListByID(id);
    tSOFTASSERT(list, L"pList");
    return list;
  }
  // Locks just for the addition. Both callers take their own write lock after this function has
  // returned, not before.
  tcWriteLocker lock(doc->GetLock());
  return dtd->AddAttrList(a->GetName());
}

// Callers hold the write lock. With renumber, each node is numbered afresh right after its reset,
// so the new number isn't wiped by it.
void ResetValues(tcDocument* doc, tcElement* e, tcAttribute* a, bool renumber) {
  for (tcNode* node : NodesOfType(doc, e)) {
    node->ResetAttributeValue(a);
    if (renumber) CalculateAutoNumbering(node);
    docconfig::MarkEntryChanged(node);
  }
}

}  // namespace

// The new attribute starts as ATTR_CDATA with an implied default; type and default are changed by
// the functions further down. Returns null when the element is locked, the prompt is cancelled,
// the name is refused or no ID is left.
tcAttribute* tStructAddAttribute(const tsStructureEdit& edit, tcElement* e) {
  STRUCT_COMMAND("CStructure::OnAttrAdd");
  kwLog(L"OnAttrAdd(%d)", RowOf(edit, e));
  if (!edit.doc || !e || e->HasFlag(ELEMENTFLAG_LOCKATTRIBUTES)) return nullptr;
  std::wstring name;
  if (!tMessages().AskText(Tr("DTD_ATTRIBUTE_ENTER_NAME"), Tr("DTD_ATTRIBUTE_ENTER_NAME_TITLE"), name, edit.parent))
    return nullptr;
  if (!CheckAttributeName(e, name, nullptr)) return nullptr;
  // A lower-case copy for the comparison alone, so "ID" and "Id" warn as well. The name itself
  // keeps its case, and the warning doesn't stop the add.
  std::wstring lower = name;
  for (wchar_t& c : lower) c = (wchar_t)towlower(c);
  if (lower == L"id")
    kwLogVisibleWarning(L"WARNING: The attribute name 'id' is special, and creating an attribute of name 'id' may "
                        L"cause problems.");
  tcAttribute* a = nullptr;
  {
    // The lock covers the change and nothing else: it is taken after the prompts and released
    // before the event goes out.
    tcWriteLocker lock(edit.doc->GetLock());
    const uint32_t id = FreshAttributeID(edit.doc->GetDTD(), e);
    if (id == 0) return nullptr;
    a = e->AddAttribute(name, ATTR_CDATA, ATTRDEF_IMPLIED, id);
    if (!a) return nullptr;
    // The styles and the nodes are given the attribute itself, so both steps wait until
    // AddAttribute has succeeded.
    tAddNewFieldStyles(edit.doc, e, a);
    for (tcNode* node : NodesOfType(edit.doc, e)) {
      node->AttributeAdded(a);
      docconfig::MarkEntryChanged(node);
    }
  }
  AttributesChanged(edit, e);
  return a;
}

bool tStructDeleteAttribute(const tsStructureEdit& edit, tcElement* e, tcAttribute* a) {
  STRUCT_COMMAND("CStructure::OnAttrDel");
  // Read before the deletion, because the event sent afterwards reports the position the attribute
  // had.
  const int index = a ? a->GetAttributeIndex() : -1;
  kwLog(L"CDlgDTD::OnAttrDel(%d,%d)", RowOf(edit, e), index);
  // A null attribute gave index -1, and that is tested before a->GetElement(), so the order of
  // these conditions matters.
  if (!edit.doc || !e || index < 0 || a->GetElement() != e) return false;
  if (!docconfig::AskYes(Tr("DTD_ATTRIBUTE_DELETE_ARE_YOU_SURE"), Tr("MESSAGETITLE_CONFIRM"), tMB_ICON_WARNING,
                         edit.parent))
    return false;
  {
    tcWriteLocker lock(edit.doc->GetLock());
    // Nodes, orders and styles find the attribute by its ID, so they are cleared while a can still
    // supply it. DeleteAttribute comes last, and a isn't touched after it.
    for (tcNode* node : NodesOfType(edit.doc, e)) {
      node->AttributeDeleted(a->GetID());
      docconfig::MarkEntryChanged(node);
    }
    for (int i = 0; i < edit.doc->GetNumStyleSets(); ++i) {
      if (tcOrder* order = edit.doc->GetOrderByIndex(i))
        order->RemoveAttributeCompletely((int32_t)e->GetID(), (int32_t)a->GetID());
      edit.doc->GetStyleSet(i)->RemoveAttributeCompletely((int32_t)e->GetID(), (int32_t)a->GetID());
    }
    e->DeleteAttribute(a);
  }
  // The second argument is the former index in the form of a pointer, not an address.
  Evt_ElementAttributeDeleted.Trigger(e, reinterpret_cast<void*>((intptr_t)index));
  Announce(edit.doc);
  return true;
}

bool tStructRenameAttribute(const tsStructureEdit& edit, tcElement* e, tcAttribute* a) {
  STRUCT_COMMAND("CStructure::OnAttrRename");
  if (!edit.doc || !e || !a || a->GetElement() != e) return false;
  kwLog(L"CDlgDTD::OnAttrRename(%d,%d)", RowOf(edit, e), a->GetAttributeIndex());
  // Serves as the prompt's starting text and as its result, which is why the current name is read
  // again below for the comparison.
  std::wstring name = a->GetName();
  if (!tMessages().AskText(Tr("DTD_ATTRIBUTE_RENAME_MSG"), Tr("DTD_ATTRIBUTE_RENAME_TITLE"), name, edit.parent))
    return false;
  const std::wstring current = a->GetName();
  if (!CheckAttributeName(e, name, &current)) return false;
  {
    tcWriteLocker lock(edit.doc->GetLock());
    // Entries and styles refer to the attribute by ID, so a rename touches the DTD alone.
    a->RenameAttribute(name);
    edit.doc->GetDTD()->Touch();
  }
  Evt_ElementAttributeRenamed.Trigger(e, a);
  Announce(edit.doc);
  return true;
}

// Swaps the attribute with its neighbour and returns its new index, or -1 when it can't move that
// way.
int tStructMoveAttribute(const tsStructureEdit& edit, tcElement* e, int index, bool up) {
  tcDebugInfo scope(up ? "CStructure::OnAttrMoveUp" : "CStructure::OnAttrMoveDn");
  LogCommand(up ? "CStructure::OnAttrMoveUp" : "CStructure::OnAttrMoveDn", true);
  if (!edit.doc || !e) return -1;
  const int n = e->GetNumAttributes();
  // With three attributes, index 2 can move up to 1 but not down, since 2 + 1 >= 3; index 0 can
  // move down but not up.
  if (up ? (index <= 0 || index >= n) : (index < 0 || index + 1 >= n)) return -1;
  const int to = up ? index - 1 : index + 1;
  {
    tcWriteLocker lock(edit.doc->GetLock());
    e->SwopAttributes(index, to);
    edit.doc->GetDTD()->Touch();
    // Values are kept by attribute ID, so they stay with their attribute;
    // the entries still count as changed (their stored order changes).
    for (tcNode* node : NodesOfType(edit.doc, e)) {
      node->AttributesSwopped();
      docconfig::MarkEntryChanged(node);
    }
  }
  AttributesChanged(edit, e);
  return to;
}

// Changes the type without asking for confirmation; tStructChangeAttributeType puts the question
// and the range check in front of it. Returns false when no list was chosen for a list type.
bool tDTDChangeAttributeType(tcDocument* doc, tcElement* e, tcAttribute* a, int type, const tListChooser& chooser) {
  if (!doc || !e || !a) return false;
  tcAttrList* list = IsListType(type) ? a->GetList() : nullptr;
  // Going from one list type to another keeps the list. An attribute of another type goes through
  // the chooser even if it has a list attached.
  if (IsListType(type) && (!a->IsList() || !list)) {
    // Comes before the busy notice and the lock, since the chooser may wait for the user and
    // ChooseList may take the lock itself.
    list = ChooseList(doc, a, chooser);
    if (!list) return false;
  }
  bool changed;
  {
    tcBusyNoticeScope busy(Tr("GENERIC_PLEASEWAIT"));
    tcWriteLocker lock(doc->GetLock());
    changed = tChangeAttributeType(doc, e, a, type, list);
    if (changed)
      for (tcNode* node : NodesOfType(doc, e)) docconfig::MarkEntryChanged(node);
  }
  if (changed) {
    // There is no tsStructureEdit here to name a sender, so the event goes out with null.
    Evt_ElementAttributesChanged.Trigger(nullptr, e);
    Announce(doc);
  }
  return changed;
}

bool tStructChangeAttributeType(const tsStructureEdit& edit, tcElement* e, tcAttribute* a, int type,
                                const tListChooser& chooser) {
  STRUCT_COMMAND("CStructure::ChangeAttributeTypeD");
  // Treats the type constants from ATTR_CDATA to ATTR_LUASCRIPT as one unbroken range.
  if (!a || type < ATTR_CDATA || type > ATTR_LUASCRIPT) return false;
  // Counts as success without a question, so tStructSetDefaultType can ask for the type it needs
  // without checking the present one.
  if (a->GetType() == type) return true;
  if (!docconfig::AskYes(Tr("DTD_ATTRIBUTE_CHANGETYPE_WARN"), Tr("MESSAGETITLE_CONFIRM"), tMB_ICON_WARNING,
                         edit.parent))
    return false;
  return tDTDChangeAttributeType(edit.doc, e, a, type, chooser);
}

bool tStructSetDefaultType(const tsStructureEdit& edit, tcElement* e, tcAttribute* a, int def,
                           const tListChooser& chooser) {
  STRUCT_COMMAND("CStructure::OnAttrDefaultType");
  // Choosing the default type already in force returns false, as does a value that
  // tFindDefaultTypeIndex doesn't know.
  if (!edit.doc || !e || !a || def == a->GetDefaultType() || tFindDefaultTypeIndex(def) < 0) return false;
  switch (def) {
    case ATTRDEF_USERCREATED:
    case ATTRDEF_USERCHANGED: {
      // Runs before the lock below, because it shows a question and takes the write lock itself.
      // If the user declines, the default type stays as it was.
      if (!tStructChangeAttributeType(edit, e, a, ATTR_NDATA, chooser)) return false;
      tcWriteLocker lock(edit.doc->GetLock());
      a->SetDefaultType(def);
      a->SetDefault(std::wstring());
      a->SetType(ATTR_NDATA);
      // The stored values are reset without numbering.
      ResetValues(edit.doc, e, a, false);
      break;
    }
    case ATTRDEF_SOUNDFILE:
    case ATTRDEF_IMAGEFILE:
    case ATTRDEF_VIDEOFILE:
    case ATTRDEF_DATECREATED:
    case ATTRDEF_DATECHANGED:
    case ATTRDEF_HYPERLINK: {
      // These kinds need ATTR_CDATA. Unlike the user, auto-number and fixed cases, they don't call
      // ResetValues.
      if (!tStructChangeAttributeType(edit, e, a, ATTR_CDATA, chooser)) return false;
      tcWriteLocker lock(edit.doc->GetLock());
      a->SetDefaultType(def);
      a->SetDefault(std::wstring());
      break;
    }
    case ATTRDEF_AUTONUMBER: {
      // Asks its own question and sets the type directly below, so the general type-change warning
      // doesn't appear as well.
      if (!docconfig::AskYes(Tr("DTD_ATTRIBUTE_AUTONUMBER_WARN"), Tr("MESSAGETITLE_CONFIRM"), tMB_ICON_WARNING,
                             edit.parent))
        return false;
      tcWriteLocker lock(edit.doc->GetLock());
      a->SetDefaultType(def);
      a->SetDefault(std::wstring());
      a->SetType(ATTR_NDATA);
      // Resets every entry of this element type and then numbers it, hence the warning above.
      ResetValues(edit.doc, e, a, true);
      break;
    }
    case ATTRDEF_FIXED: {
      if (!docconfig::AskYes(Tr("DTD_ATTRIBUTE_FIXED_WARN"), Tr("MESSAGETITLE_CONFIRM"), tMB_ICON_WARNING,
                             edit.parent))
        return false;
      tcWriteLocker lock(edit.doc->GetLock());
      a->SetDefaultType(def);
      // The default text isn't emptied as in the cases above, because a fixed attribute takes its
      // value from it.
      ResetValues(edit.doc, e, a, false);
      break;
    }
    // The remaining kinds put no demand on the type and leave default text and stored values
    // alone.
    default: {
      tcWriteLocker lock(edit.doc->GetLock());
      a->SetDefaultType(def);
    }
  }
  edit.doc->GetDTD()->Touch();
  AttributesChanged(edit, e);
  return true;
}

// Replaces the default text in the DTD. No node is visited, so no entry is marked as changed.
void tStructSetDefaultValue(const tsStructureEdit& edit, tcElement* e, tcAttribute* a, const std::wstring& value) {
  STRUCT_COMMAND("CStructure::OnAttrDefault");
  kwLog(L"CDlgDTD::OnAttrDefault: %ls", value.c_str());
  if (!edit.doc || !e || !a) return;
  {
    tcWriteLocker lock(edit.doc->GetLock());
    a->SetDefault(value);
    edit.doc->GetDTD()->Touch();
  }
  Evt_ElementAttributesChanged.Trigger(edit.sender, e);
}

bool tStructAttachList(const tsStructureEdit& edit, tcElement* e, tcAttribute* a, const tListChooser& chooser) {
  STRUCT_COMMAND("CStructure::OnAttrAttachList");
  if (!edit.doc || !e || !a) return false;
  // Called before the lock is taken, since it may wait for the user and locks by itself to add a
  // new list.
  tcAttrList* list = ChooseList(edit.doc, a, chooser);
  if (!list) return false;
  {
    tcWriteLocker lock(edit.doc->GetLock());
    // Replaces a list attached earlier; the attribute's type isn't changed here.
    a->SetList(list);
    edit.doc->GetDTD()->Touch();
  }
  AttributesChanged(edit, e);
  return true;
}

bool tStructDetachList(const tsStructureEdit& edit, tcElement* e, tcAttribute* a) {
  STRUCT_COMMAND("CStructure::OnAttrDetachList");
  // An attribute whose type is a list type is refused, since that type depends on its list. One
  // without a list has nothing to detach.
  if (!edit.doc || !e || !a || !a->GetList() || a->IsList()) return false;
  {
    tcWriteLocker lock(edit.doc->GetLock());
    a->SetList(nullptr);
    edit.doc->GetDTD()->Touch();
  }
  AttributesChanged(edit, e);
  return true;
}

bool tStructSetAttributeDirection(const tsStructureEdit& edit, tcAttribute* a, int choice) {
  STRUCT_COMMAND("CStructure::OnAttrDirection");
  if (!edit.doc || !a) return false;
  // Both direction bits are cleared first so that they can't end up set together; the other flags
  // are kept. Choice 1 then sets left to right, 2 right to left, and other values leave the
  // direction inherited.
  int flags = a->GetFlags() & ~(ATTRFLAG_RTL | ATTRFLAG_LTR);
  if (choice == 1) flags |= ATTRFLAG_LTR;
  if (choice == 2) flags |= ATTRFLAG_RTL;
  tcLog::LogStr(choice == 1 ? "LTR" : choice == 2 ? "RTL" : "INHERIT");
  // An unchanged direction returns false without taking the lock or announcing anything, though
  // the choice has been logged.
  if (flags == a->GetFlags()) return false;
  {
    tcWriteLocker lock(edit.doc->GetLock());
    a->SetFlags(flags);
  }
  Announce(edit.doc);
  return true;
}

bool tStructToggleAttributeReadOnly(const tsStructureEdit& edit, tcAttribute* a) {
  // The confirmation stands last in the condition, so the user isn't asked when there is no
  // document or attribute.
  if (!edit.doc || !a || !tConfirmDangerous(nullptr)) return false;
  tcLog::LogStr("DO:Attr_ToggleReadOnly");
  tcDebugInfo scope("Attr_ToggleReadOnly");
  {
    tcWriteLocker lock(edit.doc->GetLock());
    // The exclusive or flips this one bit and leaves the others as they are.
    a->SetFlags(a->GetFlags() ^ ATTRFLAG_READONLY);
  }
  Announce(edit.doc);
  return true;
}

bool tStructClearAttributeFlags(const tsStructureEdit& edit, tcAttribute* a) {
  if (!edit.doc || !a || a->GetFlags() == 0) return false;
  tcLog::LogStr("DO:Attr_ClearFlags");
  {
    tcWriteLocker lock(edit.doc->GetLock());
    // Drops all flags together, including direction, read-only and ATTRFLAG_NOF1.
    a->SetFlags(0);
  }
  Announce(edit.doc);
  return true;
}

// Asks for no confirmation, unlike the read-only toggle.
bool tStructToggleAttributeHiddenInForms(const tsStructureEdit& edit, tcAttribute* a) {
  if (!edit.doc || !a) return false;
  tcLog::LogStr("DO:Attr_ToggleNOF1");
  {
    tcWriteLocker lock(edit.doc->GetLock());
    a->SetFlags(a->GetFlags() ^ ATTRFLAG_NOF1);
  }
  Announce(edit.doc);
  return true;
}

bool tStructSetAttributeID(const tsStructureEdit& edit, tcElement* e, tcAttribute* a, uint32_t id) {
  if (!edit.doc || !e || !a || a->GetID() == id || !tConfirmDangerous(nullptr)) return false;
  tcDTD* dtd = edit.doc->GetDTD();
  // The attribute holding the ID makes room first.
  for (int i = 0; i < e->GetNumAttributes(); ++i) {
    tcAttribute* b = e->GetAttribute(i);
    // Say a has ID 3, b has 5, and a is to get 5: b moves to a fresh ID first and a then takes 5.
    // The other way round, a's values would be stored under the ID that b's values still use.
    if (b == a || b->GetID() != id) continue;
    const uint32_t old = b->GetID();
    {
      // Each change has its own short lock scope, so the event for b goes out unlocked and before
      // a is touched.
      tcWriteLocker lock(edit.doc->GetLock());
      const uint32_t fresh = FreshAttributeID(dtd, e);
      if (fresh == 0) return false;
      RekeyAttribute(edit.doc, e, b, fresh);
    }
    AttributeIDChanged(edit.doc, b, old);
  }
  // Kept for the event, because GetID() returns the new ID after RekeyAttribute.
  const uint32_t old = a->GetID();
  {
    tcWriteLocker lock(edit.doc->GetLock());
    RekeyAttribute(edit.doc, e, a, id);
  }
  AttributeIDChanged(edit.doc, a, old);
  return true;
}

// Needs no step to make room for the ID, as FreshAttributeID skips those the element already uses.
// When the counter is exhausted it returns false with the attribute unchanged.
bool tStructGenerateAttributeID(const tsStructureEdit& edit, tcElement* e, tcAttribute* a) {
  if (!edit.doc || !e || !a || !tConfirmDangerous(nullptr)) return false;
  const uint32_t old = a->GetID();
  {
    tcWriteLocker lock(edit.doc->GetLock());
    const uint32_t fresh = FreshAttributeID(edit.doc->GetDTD(), e);
    if (fresh == 0) return false;
    RekeyAttribute(edit.doc, e, a, fresh);
  }
  AttributeIDChanged(edit.doc, a, old);
  return true;
}
