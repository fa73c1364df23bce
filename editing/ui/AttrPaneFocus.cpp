/*
 * Moves the keyboard focus and the scroll position to the field that belongs to a node, in either
 * attribute pane. Both entry points search the rows and columns as the panes last built them, so
 * they find only what is present there, and return false when nothing fits. A search by attribute
 * needs the same node and attribute id; a search by node tries an exact match first and then a
 * usable field of the node or its descendants. When the focus moves, the page comes forward before
 * the control is focused.
 */
#include "editing/ui/AttrPaneFocus.h"

#include <vector>

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/notebook.h>

#include "common/ui/TextCtrl.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/registry/LiveObjects.h"

namespace {

// One F1 field with the index of the row that holds it, in pane order.
struct tsField {
  // Points into the pane's own row vector and is valid only until the rows change, so the list is
  // made for one call and not kept.
  const tsAttrControl* rec;
  int row;
};

// Flattens the rows: members come before their group and share its index. A plain row followed by
// a group of two gives the indexes 0, 1, 1, 1.
std::vector<tsField> Fields(const CAttributes1* f1) {
  std::vector<tsField> out;
  const std::vector<tsAttrControl>& rows = f1->GetRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    for (const tsAttrControl& m : rows[i].members) out.push_back({&m, static_cast<int>(i)});
    out.push_back({&rows[i], static_cast<int>(i)});
  }
  return out;
}

std::wstring ElementName(const tcNode* node) {
  return node && node->GetElement() ? node->GetElement()->GetName() : std::wstring();
}

}  // namespace

// A null attribute counts as not self-filled, so a caller must test for null before reading false
// as "the user can type here".
bool tcAttrPaneFocus::IsSelfFilled(const tcAttribute* a) {
  if (!a) return false;
  switch (a->GetDefaultType()) {
    case ATTRDEF_FIXED:
    case ATTRDEF_AUTONUMBER:
    case ATTRDEF_USERCREATED:
    case ATTRDEF_USERCHANGED:
    case ATTRDEF_DATECREATED:
    case ATTRDEF_DATECHANGED:
      return true;
    default:
      return false;
  }
}

// Looks in the DTD by ids and not through the node. Attribute id 0 means that the row shows no
// attribute, so null also marks a content field.
const tcAttribute* tcAttrPaneFocus::AttributeOf(unsigned elementID, unsigned attributeID) const {
  if (!m_pDoc || !m_pDoc->GetDTD() || attributeID == 0) return nullptr;
  const tcElement* e = m_pDoc->GetDTD()->GetElementByID(elementID);
  return e ? e->FindAttributeByID(attributeID) : nullptr;
}

// Does nothing when the page is in front already. The notebook's focus is only a step on the way:
// the callers focus the field next.
void tcAttrPaneFocus::BringForward(int page) {
  if (!m_pNotebook || m_pNotebook->GetSelection() == page) return;
  m_pNotebook->SetSelection(static_cast<size_t>(page));
  m_pNotebook->SetFocus();
}

bool tcAttrPaneFocus::FocusAttribute(tcNode* node, const tcAttribute* attribute) {
  tcDebugContext scope("CSection::SetFocusToAttribute");
  if (!node || !attribute || IsSelfFilled(attribute)) return false;
  if (attribute->IsMultiList()) {
    // Its check list is a column of F2.
    if (!m_pF2) return false;
    const std::vector<tsAttrCheckList>& columns = m_pF2->GetColumns();
    for (size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].pNode != node || columns[c].idAttr != attribute->GetID()) continue;
      // The page must be visible first, since a control on a hidden page cannot take the keyboard.
      BringForward(1);
      if (columns[c].pList) columns[c].pList->SetFocus();
      m_pF2->ScrollToColumn(static_cast<int>(c));
      return true;
    }
    return false;
  }
  if (!m_pF1) return false;
  for (const tsField& f : Fields(m_pF1)) {
    const tsAttrControl& r = *f.rec;
    if (r.pNode != node || r.idAttr != attribute->GetID() || !(r.pChoice || r.pText || r.pCombo)) continue;
    BringForward(0);
    if (r.pText) {
      r.pText->SetFocus();
      r.pText->SetInsertionPointEnd();
    } else if (r.pXML) {
      r.pXML->SetFocus();
    } else if (r.pChoice) {
      r.pChoice->SetFocus();
    } else {
      r.pCombo->SetFocus();
      r.pCombo->SetInsertionPointEnd();
    }
    // The index is that of the top row, so a member brings its whole group into view.
    m_pF1->ScrollToControl(f.row);
    return true;
  }
  return false;
}

bool tcAttrPaneFocus::FocusAttributesWindow(tcNode* node, bool scrollOnly) {
  tcDebugContext scope("CSection::SetFocusToAttributesWindow");
  if (!m_pF1 || !node) return false;
  const tcNode* text = nullptr;
  // The text node is remembered while the search goes on with its parent, whose XML field shows it
  // if it has no field of its own.
  if (node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA)) {
    text = node;
    node = node->GetParent();
    if (!node) return false;
    if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"FOCUS:Check parent:%ls", ElementName(node).c_str());
  }
  const uint32_t elementID = node->GetElement() ? node->GetElement()->GetID() : 0;
  const std::vector<tsField> fields = Fields(m_pF1);
  // Puts the caret at the end of a text control, a combo box or an XML field.
  auto take = [&](const tsField& f, wxWindow* control, bool scroll) {
    if (scrollOnly) {
      m_pF1->ScrollToControl(f.row);
      return true;
    }
    BringForward(0);
    control->SetFocus();
    if (auto* t = dynamic_cast<wxTextEntry*>(control)) t->SetInsertionPointEnd();
    if (f.rec->pXML == control) f.rec->pXML->SetInsertionPointEnd();
    if (scroll) m_pF1->ScrollToControl(f.row);
    return true;
  };
  for (size_t i = 0; i < fields.size(); ++i) {
    const tsAttrControl& r = *fields[i].rec;
    if (g_DebugSwitches.bShowDebugInfo)
      kwLogVisibleWarning(L"FOCUS:Control %d[%d] check:%ls is %ls?", static_cast<int>(i), static_cast<int>(fields.size()),
                          tPointerToStringHex(r.pNode).c_str(), tPointerToStringHex(node).c_str());
    // A text node accepts its own field or an XML field of its parent, but not the parent's
    // attribute fields, which hold other text. An element node must also agree in element id.
    const bool match = (text && r.pNode == text) ||
                       (r.pNode == node && r.idElem == elementID && (!text || r.pXML != nullptr));
    if (!match) continue;
    if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"FOCUS:Control %d match", static_cast<int>(i));
    const tcAttribute* a = AttributeOf(r.idElem, r.idAttr);
    if (a && !IsSelfFilled(a)) {
      if (r.pText) return take(fields[i], r.pText, true);
      if (r.pCombo) return take(fields[i], r.pCombo, true);
      // An attribute field with only a choice list is passed over here because nothing can be
      // typed into it; the second search may still take it.
      continue;
    }
    if (r.pXML) {
      if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"FOCUS:Control.pXML");
      return take(fields[i], r.pXML, true);
    }
  }
  if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"NotFound, look for alternatives eg descendants");
  // A field of the node, or of a descendant, that can be typed into.
  for (size_t i = 0; i < fields.size(); ++i) {
    const tsAttrControl& r = *fields[i].rec;
    if (!r.pNode) continue;
    const tcAttribute* a = AttributeOf(r.idElem, r.idAttr);
    const bool hasControl = r.pText || r.pXML || r.pCombo || r.pChoice;
    bool ok = r.pNode == node && !r.bReadOnly && hasControl;
    // The node is looked up by id and then compared by pointer, so an equal id alone is not
    // enough. Id 0 is left out of the lookup.
    if (!ok && r.pNode->GetElement() && r.pNode->GetID() != 0 && node->FindDescendantByID(r.pNode->GetID()) == r.pNode)
      ok = (r.pXML && !a) ||
           (a && !IsSelfFilled(a) && (r.pChoice || (r.pText && !text) || r.pCombo || r.pXML));
    if (!ok) continue;
    if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"Found descendant control at %d", static_cast<int>(i));
    // An accepted row has at least one of the four controls, so the combo box exists when the
    // other three are null.
    wxWindow* control = r.pText    ? static_cast<wxWindow*>(r.pText)
                        : r.pXML   ? static_cast<wxWindow*>(r.pXML)
                        : r.pChoice ? static_cast<wxWindow*>(r.pChoice)
                                    : static_cast<wxWindow*>(r.pCombo);
    // No scroll is asked for here: the pane's OnFocus handler brings the row into view when the
    // control gets the focus.
    return take(fields[i], control, false);
  }
  return false;
}
