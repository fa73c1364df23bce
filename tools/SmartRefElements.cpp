/*
 * Adds a reference group element and a reference element to a document's DTD, hangs them under the
 * elements of class NODE_REFERENCES and styles them after the entry's own homonym number.
 * tCreateSmartRefElements asks the user and checks the lock, then tCreateSmartRefElementsIn does
 * the work: elements and attributes first, then parent-child links, then the order in each style
 * set, and CopyStyles last, since it looks up what the earlier steps made. Elements are found by
 * fixed IDs, so a repeated run reuses those already there.
 */
#include "tools/SmartRefElements.h"

#include <map>

#include "common/Services.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "tools/ToolCommon.h"
#include "fendcore/io/SharedStorage.h"

namespace {
// These IDs identify the generated elements and attributes in the DTD, the order and the styles
// alike; changing one would cut off documents that already hold them.
enum : int32_t { kSmartGroup = 7500, kSmartRef = 7501, kSmartRefType = 7510, kSmartRefAttr = 7520, kSmartHomNum = 7521, kSmartSenseNum = 7522 };
const int32_t kSmartEntry = 4, kSmartHeadword = 1, kSmartEntryHomNum = 6;

struct tsAttrPlan {
  int32_t element, attribute;
  const wchar_t* name;
};
// Each row gives an attribute with the element that owns it; the creation loop picks the rows of
// the element it has just made.
const tsAttrPlan kAttrs[] = {{kSmartGroup, kSmartRefType, L"reftype"},
                             {kSmartRef, kSmartRefAttr, L"ref"},
                             {kSmartRef, kSmartHomNum, L"homnum"},
                             {kSmartRef, kSmartSenseNum, L"sensenum"}};

// Accepts null, so the result of a style lookup can be passed straight in.
void ClearBefore(tcStyle* s) {
  if (!s) return;
  s->sBeforeO.clear();
  s->sBeforeG.clear();
  s->sBeforeI.clear();
}

// Moves "homnum" to just before "ref" in the reference element's order.
void HomNumBeforeRef(tcElementOrderItems* items) {
  // A negative index means the attribute is not in the order, and nothing is moved.
  int r = items->FindIndexAttribute(kSmartRefAttr), n = items->FindIndexAttribute(kSmartHomNum);
  if (r < 0 || n < 0) return;
  // Moves homnum up one place at a time. With ref at 1 and homnum at 3, it swaps 3 with 2, then 2
  // with 1, leaving homnum at 1 and ref at 2. Both are looked up again because the last swap moves
  // ref as well.
  while (n >= r) {
    items->SwopItems(n, n - 1);
    r = items->FindIndexAttribute(kSmartRefAttr);
    n = items->FindIndexAttribute(kSmartHomNum);
  }
}

// Makes a reference show its homonym number as the entry does: same visibility if hidden, same
// side of the headword, same surrounding text and font settings. Styles that the set lacks are
// skipped.
void CopyStyles(tcDocument* doc, tcStyles* set) {
  tcOrder& order = set->GetOrder();
  tcElementOrderItems* entryItems = order.GetOrderElement(kSmartEntry);
  tcElementOrderItems* refItems = order.GetOrderElement(kSmartRef);
  const int h = entryItems ? entryItems->FindIndexAttribute(kSmartEntryHomNum) : -1;
  if (h >= 0) {
    if (!entryItems->GetOrderItem(h)->IsVisible() && refItems) {
      if (tcOrderItem* item = refItems->GetOrderItem(refItems->FindIndexAttribute(kSmartHomNum))) item->SetVisible(false);
    }
    // Moved only when the entry shows the number before the headword, say at 0 and 2. If the
    // headword is not in the order its index is negative and the test fails.
    if (h < entryItems->FindIndexAttribute(kSmartHeadword) && refItems) HomNumBeforeRef(refItems);
  }
  if (tcStyle* s = set->FindElementStyle(kSmartGroup)) s->SetBetween(L", ");
  if (tcStyle* s = set->FindAttributeStyle(kSmartGroup, kSmartRefType)) {
    s->SetAfterO(L" ");
    ClearBefore(s);
  }
  if (tcStyle* s = set->FindElementStyle(kSmartRef)) s->SetBetween(L", ");
  ClearBefore(set->FindAttributeStyle(kSmartRef, kSmartRefAttr));
  if (tcStyle* s = set->FindAttributeStyle(kSmartRef, kSmartHomNum)) {
    ClearBefore(s);
    // The surrounding text is copied even when empty, so it matches the entry's. Font, size,
    // superscript and subscript are copied only where the entry's style sets them (not empty,
    // above 0, not -1); otherwise the reference keeps its own. sBeforeG is not copied and stays
    // cleared.
    if (const tcStyle* from = set->FindAttributeStyle(kSmartEntry, kSmartEntryHomNum)) {
      s->sBeforeO = from->sBeforeO;
      s->sBeforeI = from->sBeforeI;
      s->sAfterO = from->sAfterO;
      s->sAfterI = from->sAfterI;
      if (!from->sFont.empty()) s->sFont = from->sFont;
      if (from->fSize > 0) s->fSize = from->fSize;
      if (from->nSup != -1) s->nSup = from->nSup;
      if (from->nSub != -1) s->nSub = from->nSub;
    }
  }
  ClearBefore(set->FindAttributeStyle(kSmartRef, kSmartSenseNum));
  (void)doc;
}

}  // namespace

// Does the work without asking the user or testing the document lock; the caller must have done
// both. False means there is no DTD or one of the two elements could not be made.
bool tCreateSmartRefElementsIn(tcDocument* doc) {
  tcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  if (!dtd) return false;
  tDTDStructureHasChanged(doc, true, nullptr);
  std::map<int32_t, tcElement*> elements = {{kSmartGroup, dtd->GetElementByID(kSmartGroup)}, {kSmartRef, dtd->GetElementByID(kSmartRef)}};
  const std::map<int32_t, const wchar_t*> names = {{kSmartGroup, L"_autogen_refgroup"}, {kSmartRef, L"_autogen_ref"}};
  for (auto& el : elements) {
    if (el.second) continue;  // an existing element keeps its name and attributes
    kwLog(L"c%ds", el.first);
    el.second = AddElement(doc, names.at(el.first), NODE_NODE, el.first, 0, false, dtd);
    // A failed creation leaves null in the map, which the test after the loop turns into a false
    // result before any links are made.
    if (!el.second) continue;
    tAddStyleElement(doc, el.second, tsStyleValues());
    for (const tsAttrPlan& a : kAttrs) {
      if (a.element != el.first || el.second->FindAttributeByID(a.attribute)) continue;
      kwLog(L"c%ds attr create", el.first);
      AddElementAttribute(doc, el.second, a.name, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, a.attribute, 0, false, true);
    }
  }
  tcElement* group = elements[kSmartGroup];
  tcElement* ref = elements[kSmartRef];
  if (!group || !ref) return false;
  std::vector<tcElement*> refElements;
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    tcElement* e = dtd->GetElement(i);
    // Elements are chosen by class, not by name, so a DTD with several reference containers gets
    // the group in each. They are remembered for the order step below.
    if (e && e->GetClass() == NODE_REFERENCES) {
      e->AddChildElement(group, CHILD_ZEROORMORE, 0);
      refElements.push_back(e);
    }
  }
  group->AddChildElement(ref, CHILD_ZEROORONE, 0);
  for (int i = 0; i < doc->GetNumStyleSets(); ++i) {
    tcOrder& order = doc->GetStyleSet(i)->GetOrder();
    // Adds the child to the parent's order only if it is not listed yet, so a second run does not
    // list it twice.
    auto addOnce = [&order](int32_t parent, int32_t child) {
      const tcElementOrderItems* items = order.GetOrderElement(parent);
      if (!items || items->FindIndexElement(child) < 0) order.AddElementOrderChild(parent, child, true);
    };
    for (tcElement* e : refElements) addOnce(static_cast<int32_t>(e->GetID()), kSmartGroup);
    addOnce(kSmartGroup, kSmartRef);
  }
  tcLog::LogStr("COPY STYLES");
  for (int i = 0; i < doc->GetNumStyleSets(); ++i) CopyStyles(doc, doc->GetStyleSet(i));
  tcLog::LogStr("DONE");
  doc->SetDirty();
  // Announced again now that elements, attributes and links are in place; the style sets follow,
  // as their order and styles changed too.
  tDTDStructureHasChanged(doc, true, nullptr);
  tStyleSetsChanged(doc, true, true);
  return true;
}

void tCreateSmartRefElements(tcDocument* doc) {
  tcLog::Log(L"tCreateSmartRefElements");
  if (!doc || !doc->GetDTD()) return;
  // The user is asked before the lock is tested, so someone who declines hears nothing about
  // locking.
  if (!tToolConfirm(tToolTr("GENERIC_CONFIRM_DANGEROUS") + L"\r\n\r\n" + loc::Tr("TOOL_SMARTREF_CONFIRM"),
                    "MESSAGETITLE_WARNING"))
    return;
  if (!tHoldsDocumentLock(tDocumentIO(doc))) {
    tToolInfo(loc::Tr("DTD_EDIT_LOCK_FIRST"));
    return;
  }
  tCreateSmartRefElementsIn(doc);
}
