// Growing the structure from element instances and declarations, and
// storing attribute values read from XML by the attribute's type.
#include "fendcore/base/PackedText.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "import/XMLImporter.h"

namespace {

// The list separator as it reaches the importer in multi-item values.
const wchar_t* const kListSeparator = L"&plovdar__list__seperator;";

// The ID and node class a new element asks for. An ID of 0 asks for none in particular.
struct tsNewElementIdentity {
  uint32_t id;
  int classType;
};

// Names are compared exactly, case included. Any other name gets a plain node with no ID of its
// own.
tsNewElementIdentity IdentityForName(const std::wstring& name) {
  // The classes are the node classes of these element types in the
  // default dictionary structure (a sense must be a sense node, so that
  // references to senses resolve).
  if (name == L"Sense" || name == L"Acepci\u00f3n") return {5, NODE_SENSE};
  if (name == L"Example" || name == L"Ejemplo") return {9, NODE_EXAMPLE};
  if (name == L"Subentry" || name == L"Combination" || name == L"Sublema") return {7, NODE_SUBENTRY};
  if (name == L"Definition" || name == L"Definici\u00f3n") return {10, NODE_DEFINITION};
  if (name == L"TE") return {8, NODE_TE};
  return {0, NODE_NODE};
}

}  // namespace

// Makes an element, marks the structure as changed and gives the element a style with the
// "between" text from the options. Returns null if the element can't be added.
tcElement* tcXMLImporter::NewStructureElement(const std::wstring& name, bool fromInstance) {
  tcDTD* dtd = m_pDoc->GetDTD();
  CountNewElement();
  // The first element of an empty structure becomes the dictionary node with ID 1, whatever its
  // name is; the name counts from the second element on.
  tsNewElementIdentity ident =
      dtd->GetNumElements() == 0 ? tsNewElementIdentity{1, NODE_DICTIONARY} : IdentityForName(name);
  if (fromInstance)
    VisibleLog(L"Adding new element to the DTD (from encountering an instance): %ls", name.c_str());
  else
    VisibleLog(L"Adding new element to the DTD: %ls", name.c_str());
  tcElement* e = AddElement(m_pDoc, name, ident.classType, ident.id, 0, false, nullptr);
  // The usual ID of the name may belong to another element already.
  if (!e && ident.id) e = AddElement(m_pDoc, name, ident.classType, 0, 0, false, nullptr);
  if (!e) return nullptr;
  m_pDoc->m_cStructureChanged = 1;
  tsStyleValues v;
  v.sBetween = m_Options.sStyleBetween;
  tAddStyleElement(m_pDoc, e, v);
  return e;
}

// Each style set has its own output order, so a new child relation has to be entered in all of
// them, here as visible.
void tcXMLImporter::AddOrderChildInEverySet(tcElement* parentElement, tcElement* child) {
  for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
    m_pDoc->GetStyleSet(i)->GetOrder().AddElementOrderChild((int32_t)parentElement->GetID(), (int32_t)child->GetID(),
                                                            true);
}

// Returns the index of the relation that a child appended now would use, or a negative number if
// none fits. With relations A, B, C and children A, B the walk stands at index 1: another B gives
// 1, a C gives 2, and an A gives -1 because the walk does not go back.
int tcXMLImporter::FitRelationAtEnd(tcElement* parentElement, tcNode* parentNode, const tcElement* child) {
  // An element that allows text puts no order on its children, so having the relation is enough.
  if (parentElement->AllowsPCDATA()) return parentElement->FindChildByID(child->GetID());
  // Walk the relations along the existing children, resuming where the
  // previous child of this parent left the walk (children are appended in
  // order while importing), so a long run of children costs linear time.
  tsChildWalk* walkOf;
  // Picks the saved walk that belongs to this parent: the one on top of the node stack, the
  // entry's, or a single spare one that starts afresh whenever the parent changes.
  if (!m_NodeStack.empty() && m_NodeStack.back().pNode == parentNode) {
    walkOf = &m_NodeStack.back().walk;
  } else if (parentNode == m_pCurrentEntry) {
    walkOf = &m_EntryWalk;
  } else {
    if (m_pOtherWalkParent != parentNode) m_OtherWalk = tsChildWalk();
    m_pOtherWalkParent = parentNode;
    walkOf = &m_OtherWalk;
  }
  tsChildWalk& walk = *walkOf;
  const int numRelations = parentElement->GetNumChildElements();
  const int numChildren = parentNode->GetNumChildren();
  // A saved position is worthless once children were removed or the number of relations changed,
  // so the walk starts again from the first child.
  if (walk.nChildren > numChildren || walk.nRelations != numRelations) walk = tsChildWalk();
  auto advanceTo = [&](int rel, uint32_t id) {
    while (rel < numRelations) {
      tcChildRelation r = parentElement->GetChildElement(rel);
      // Stops without stepping past the match, so that repeated children of one type stay on the
      // same relation.
      if (r.pElement && r.pElement->GetID() == id) break;
      ++rel;
    }
    return rel;
  };
  int rel = walk.nRelation;
  for (int i = walk.nChildren; i < numChildren; ++i) {
    const tcNode* c = parentNode->GetChild(i);
    // Text and other nodes without an element use up no relation.
    if (!c->IsElementNode() || !c->GetElement()) continue;
    rel = advanceTo(rel, c->GetElementTypeID());
  }
  // Saved before the new child is tried: it is not among the parent's children yet, and a later
  // call will count it once it is.
  walk.nChildren = numChildren;
  walk.nRelation = rel;
  walk.nRelations = numRelations;
  rel = advanceTo(rel, child->GetID());
  return rel < numRelations ? rel : -1;
}

// Finds or creates an element and, given a parent, sees to the relation between them. Without
// parentNode the call comes from a declaration and a missing relation is simply added; with it,
// the call comes from data and the place among the existing children counts too. Returns null for
// an empty name, without a document, or if the element could not be made.
tcElement* tcXMLImporter::EnsureElement(const std::wstring& name, tcElement* parentElement, tcNode* parentNode,
                                       int constraint) {
  if (name.empty() || !m_pDoc) return nullptr;
  tcElement* e = FindElementNamed(name);
  if (!e) e = NewStructureElement(name, parentNode != nullptr);
  if (!e || !parentElement) return e;
  if (!parentNode) {
    if (parentElement->FindChildByID(e->GetID()) < 0 && AddElementChild(m_pDoc, parentElement, e, constraint, 0)) {
      VisibleLog(L"Adding a child relation: %ls->%ls [%ls]", parentElement->GetName().c_str(), name.c_str(), L"-");
      AddOrderChildInEverySet(parentElement, e);
    }
    return e;
  }
  // Which relation does the new child fit at this place?
  int fit = FitRelationAtEnd(parentElement, parentNode, e);
  // With this setting, a known child out of order turns the parent into one that allows text,
  // which lifts the order. With relations A, B and children A, B, a further A does not fit; text
  // is then enabled, and later calls for this parent take the short way in FitRelationAtEnd.
  if (m_Options.bPreferPCDATAToSecondChild && parentElement->FindChildByID(e->GetID()) >= 0) {
    if (fit >= 0) return e;
    if (!parentElement->AllowsPCDATA()) {
      VisibleLog(
          L"[Setting:PreferPCDATAToSecondChild] Enabling PCDATA on element to accommodation possible child "
          L"element order inconsistency: %ls->%ls",
          parentElement->GetName().c_str(), name.c_str());
      parentElement->EnableFlags(ELEMENTFLAG_PCDATA);
      // The text needs a place in each style set's output order as well.
      for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
        m_pDoc->GetStyleSet(i)->GetOrder().AddElementOrderPCDATA((int32_t)parentElement->GetID(), true);
      m_pDoc->m_cStructureChanged = 1;
    }
    fit = parentElement->FindChildByID(e->GetID());
  }
  // The structure keeps one relation per child type: a child met out of the
  // declared order keeps the relation it has.
  if (fit < 0 && parentElement->FindChildByID(e->GetID()) < 0 &&
      AddElementChild(m_pDoc, parentElement, e, constraint, 0)) {
    std::wstring head = L"-";
    // The headword tells the reader of the log where in the data the relation was met; "-" stands
    // in outside an entry.
    if (tcEntry* entry = tGetNodeEntry(parentNode)) head = entry->GetLemmaSignL();
    VisibleLog(
        L"Adding a (possibly additional) child relation from an instance (this might indicate an element "
        L"ordering inconsistency between DTD and data being imported): %ls->%ls [%ls]",
        parentElement->GetName().c_str(), name.c_str(), head.c_str());
    AddOrderChildInEverySet(parentElement, e);
  }
  return e;
}

// An attribute name the element does not have gives a null attribute, which the overload below
// ignores.
void tcXMLImporter::SetAttributeFromText(tcNode* node, const std::wstring& name, const std::wstring& value) {
  if (!node || !node->GetElement()) return;
  SetAttributeFromText(node, node->GetElement()->FindAttributeByName(name), name, value);
}

// Converts the text by the attribute's type. Lists may grow by new items here, but unknown item
// IDs are reported and not added.
void tcXMLImporter::SetAttributeFromText(tcNode* node, tcAttribute* a, const std::wstring& name,
                                        const std::wstring& value) {
  if (!node || !a) return;
  switch (a->GetType()) {
    case ATTR_CDATA:
      if (m_bOwnFormat && value.find(L'%') != std::wstring::npos) {
        // A percent sign the own format wrote once is the model's "%%".
        m_sPackedScratch.clear();
        const std::wstring model = tPercentMarkupFromFile(value);
        tPackTextAppend(m_sPackedScratch, model.data(), model.size());
        node->SetAttributePacked(a, m_sPackedScratch);
        return;
      }
      [[fallthrough]];
    case ATTR_LUASCRIPT:  // kept as text, so that a round trip loses no script
      // Packed in the importer's scratch: no string made for each value.
      m_sPackedScratch.clear();
      tPackTextAppend(m_sPackedScratch, value.data(), value.size());
      node->SetAttributePacked(a, m_sPackedScratch);
      return;
    // Reads as much of a number as there is: commas are dropped, then come one optional sign and
    // digits up to the first other character. "1,234.5" gives 1234, "-12ab" gives -12, and text
    // without leading digits gives 0.
    case ATTR_NDATA: {
      std::wstring digits;
      for (wchar_t c : value)
        if (c != L',') digits += c;
      size_t i = 0;
      bool neg = false;
      if (i < digits.size() && (digits[i] == L'-' || digits[i] == L'+')) neg = digits[i++] == L'-';
      int64_t v = 0;
      for (; i < digits.size() && digits[i] >= L'0' && digits[i] <= L'9'; ++i) {
        v = v * 10 + (digits[i] - L'0');
        // Clamping after each digit keeps v small enough that the next multiplication can't
        // overflow, however long the text is.
        if (v > INT32_MAX) v = INT32_MAX;
      }
      node->SetAttributeI(a, (int)(neg ? -v : v));
      return;
    }
    case ATTR_LIST: {
      tcAttrList* list = a->GetList();
      if (!list || value.empty()) return;
      int64_t id = 0;
      // A number is taken as an item ID unless list values come as text; then "12" is the name of
      // an item.
      if (!m_bListValuesByText && tXMLParseInt(value, id)) {
        if (id < 0 || id > UINT32_MAX || list->GetIndexFromID((uint32_t)id) < 0) {
          if (id != 0)
            AddLoadProblem(teReportSeverity::Error,
                           loc::TrFill("IMPORT_XML_LIST_ITEM_ID_UNKNOWN", {name, std::to_wstring(id)}));
          // From here an unknown ID is handled like 0, which means no item: the attribute is
          // removed. Only the unknown one is reported.
          id = 0;
        }
        if (id)
          node->SetAttributeListID(a, (uint32_t)id);
        else
          node->RemoveAttribute(a->GetID());
        return;
      }
      uint32_t item = list->FindIDByText(value);
      // Text that matches no item extends the list, so the value is kept.
      if (!item) item = Helper_AddListItem(m_pDoc, list, value);
      if (item) node->SetAttributeListID(a, item);
      return;
    }
    case ATTR_LISTN:
    case ATTR_LISTNS: {
      tcAttrList* list = a->GetList();
      if (!list || value.empty()) return;
      std::vector<std::wstring> parts;
      tStrTok(value, parts, kListSeparator);
      // Each part is judged by itself, so IDs and texts may be mixed in one value. Items are added
      // to those the node has, an item already set is skipped, and an ID of 0 is passed over
      // without a report.
      for (const std::wstring& part : parts) {
        if (part.empty()) continue;
        int64_t id = 0;
        if (m_bListValuesByText || !tXMLParseInt(part, id)) {
          uint32_t item = list->FindIDByText(part);
          if (!item) item = Helper_AddListItem(m_pDoc, list, part);
          if (item && !node->HasAttributeListID(a, item)) node->AddAttributeListID(a, item);
        } else if (id > 0 && id <= UINT32_MAX && list->GetIndexFromID((uint32_t)id) >= 0) {
          if (!node->HasAttributeListID(a, (uint32_t)id)) node->AddAttributeListID(a, (uint32_t)id);
        } else if (id != 0) {
          AddLoadProblem(teReportSeverity::Error,
                         loc::TrFill("IMPORT_XML_LIST_ITEM_ID_UNKNOWN", {name, std::to_wstring(id)}));
        }
      }
      return;
    }
    default:
      return;
  }
}

// Sorts the child relations of each named parent by rank. Children without a rank keep their
// places, and the ranked ones are sorted among the places they hold.
void tOrderChildRelations(tcDTD& dtd, const std::vector<tsChildOrder>& orders) {
  for (const tsChildOrder& order : orders) {
    tcElement* parent = dtd.FindElementByName(order.parent);
    if (!parent) continue;
    const auto rankOf = [&](int i) {
      const tcElement* e = parent->GetChildElement(i).pElement;
      if (!e) return -1;
      std::wstring name = e->GetName();
      const bool prefixed = name.find(L':') != std::wstring::npos;
      // With anyPrefix the part up to the last colon is ignored in the comparison, so "x:item"
      // matches a rank for "item".
      if (order.anyPrefix && prefixed) name = name.substr(name.rfind(L':') + 1);
      for (const tsChildRank& r : order.ranks)
        if (name == r.child) return r.rank;
      // A prefixed name that no rank lists takes otherRank, unless prefixes are ignored; -1 leaves
      // the child out of the sorting.
      return prefixed && !order.anyPrefix ? order.otherRank : -1;
    };
    std::vector<int> places;
    for (int i = 0; i < parent->GetNumChildElements(); ++i)
      if (rankOf(i) >= 0) places.push_back(i);
    // A bubble sort over the collected places: ranks 2, none, 1 become 1, none, 2. Ranks are read
    // anew after each swap, and the strict comparison leaves children of equal rank in their
    // order.
    for (size_t pass = 0; pass < places.size(); ++pass)
      for (size_t k = 0; k + 1 < places.size(); ++k)
        if (rankOf(places[k]) > rankOf(places[k + 1])) parent->SwopChildElements(places[k], places[k + 1]);
  }
}
