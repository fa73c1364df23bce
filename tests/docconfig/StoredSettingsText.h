#pragma once
// What a document stores beside its entries, as text a test compares before
// and after an edit: a style set's masks, one element's output order in it,
// and the structure's entities, lists, element types and special types (the
// first section's).
#include <string>

#include "docconfig/FieldRoles.h"
#include "docconfig/MaskEdit.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/Styles.h"

inline std::wstring tStoredSettingsText(tcDocument* doc, tcStyles* set, const tcElement* orderOf) {
  std::wstring out;
  for (const tcMask* m : set->GetMasks()) {
    out += L"mask " + std::to_wstring(m->GetListID()) + L":";
    for (uint32_t id : m->aItems) out += L" " + std::to_wstring(id);
    out += L"\n";
  }
  const tcElementOrderItems* items = set->GetOrder().GetOrderElement(static_cast<int32_t>(orderOf->GetID()));
  for (int i = 0; items && i < items->GetNumOrderItems(); ++i) {
    const tsOrderRow row = tOrderRow(orderOf, items->GetOrderItem(i));
    out += L"order " + row.sName + L" " + row.sVisible + L"\n";
  }
  const tcDTD* dtd = doc->GetDTD();
  for (int i = 0; i < dtd->GetNumEntities(); ++i)
    out += L"entity " + dtd->GetEntity(i)->GetName() + L"=" + dtd->GetEntity(i)->GetValue() + L"\n";
  for (int i = 0; i < dtd->GetNumLists(); ++i) {
    out += L"list " + dtd->GetAttrList(i)->GetName() + L":";
    for (int k = 0; k < dtd->GetAttrList(i)->GetNumItems(); ++k) out += L" " + dtd->GetAttrList(i)->GetItemText(k);
    out += L"\n";
  }
  for (int i = 0; i < dtd->GetNumElements(); ++i) out += L"element " + dtd->GetElement(i)->GetName() + L"\n";
  for (const tsSpecialRole& r : tSpecialRoles(doc))
    for (const tsSpecialField& f : tSpecialFields(doc, r.role))
      out += tIsSpecialFieldAssigned(doc, 0, r.role, f) ? L"special y\n" : L"special n\n";
  return out;
}
