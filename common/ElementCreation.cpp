/*
 * Creates elements, attributes and new entry content, and decides which child may go under which
 * parent. The placement functions judge node kinds and child relations and return a refusal text,
 * where an empty string means no objection; the MayAddChild overloads also ask whether entries may
 * be edited. New elements are completed by a mutual recursion, RequiredChildStep and ChildrenStep,
 * that adds the children the structure demands. Modified marks and events follow once the tree has
 * been altered, so listeners find the finished state.
 */
#include "common/ElementCreation.h"

#include <algorithm>
#include <cwctype>
#include <set>
#include <unordered_set>
#include <vector>

#include "common/DocumentHelpers.h"
#include "common/MarkupStructure.h"
#include "common/Modify.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/NodeXMLCheck.h"
#include "fendcore/styles/Styles.h"

namespace {

tcDocument* DocOf(const tcNode* node) { return node ? tGetNodeDoc(node) : nullptr; }

void ReportAdded(tcNode* parent) {
  tcDocument* doc = DocOf(parent);
  tNodeModified(doc, parent, true, true);
  tcEntry* entry = tGetNodeEntry(parent);
  if (entry) entry->SetChanged(true, true);
  Evt_EntryChanged.Trigger(nullptr, entry);
}

// Declared ahead because this function and RequiredChildStep call each other.
void ChildrenStep(tcNode* node, std::vector<const tcElement*>& added, bool report);

// Whether the node's relation of that mode requires a child of the type
// and the node has none.
bool MissesRequiredChild(const tcNode* node, const tcElement* type, int mode) {
  // Only these two modes demand a child; the others accept none. A relation without a type demands
  // nothing.
  return type && (mode == CHILD_ONE || mode == CHILD_ONEORMORE) && node->GetNumChildrenOfElementType(type->GetID()) == 0;
}

// Adds one required child and, below it, that child's own required children. If A requires B and B
// requires A, a call on an A node makes B, then an A inside it, and stops there because B is
// already in added.
void RequiredChildStep(tcNode* node, tcElement* type, int mode, std::vector<const tcElement*>& added,
                       bool report) {
  if (!MissesRequiredChild(node, type, mode)) return;
  if (std::find(added.begin(), added.end(), type) != added.end()) return;
  tcDocument* doc = DocOf(node);
  if (!doc) return;
  tcNode* child = doc->AllocateElement(type, true, false);
  if (!child) return;
  node->AddChildOrdered(child);
  // An entry made in a section is a new entry, stored as one.
  if (node->IsClass(NODE_SECTION) && child->IsKindOfClass(NODE_ENTRY)) {
    tcEntry* entry = static_cast<tcEntry*>(child);
    entry->SetChanged(true, true);
    entry->SetNew(true);
  }
  // added holds the types made on the way down to here: a type that
  // requires itself (directly or further down) ends the descent, while
  // siblings each get their own required children.
  added.push_back(type);
  // The levels below pass false for report, so the whole new subtree is announced once, by the
  // ReportAdded for the node at the top.
  ChildrenStep(child, added, false);
  added.pop_back();
  if (report) ReportAdded(node);
}

// All relations of the node share one added list. RequiredChildStep pops what it pushed, so the
// list is the same for each sibling.
void ChildrenStep(tcNode* node, std::vector<const tcElement*>& added, bool report) {
  tcElement* e = node ? node->GetElement() : nullptr;
  if (!e) return;
  // Copy: adding children never changes the relations, but keep the walk independent of them.
  const std::vector<tcChildRelation> relations = e->GetChildren();
  for (const tcChildRelation& r : relations) RequiredChildStep(node, r.pElement, r.nConstraint, added, report);
}

}  // namespace

std::wstring tGetDTDChildModeName(int mode) {
  // The mode is the index into this table, so the order of the keys must follow the numeric values
  // of the child modes, 0 to 3.
  static const char* const keys[] = {"DTD_CHILD_ONE", "DTD_CHILD_ZEROORMORE", "DTD_CHILD_ONEORMORE",
                                     "DTD_CHILD_ZEROORONE"};
  if (mode < 0 || mode > 3) return L"?";
  return g_LocEngine.FindTranslation(keys[mode]);
}

// The null tests come first, then the right to edit, then the structure. Use tStructureAllowsChild
// where the right to edit is settled elsewhere.
bool MayAddChild(const tcNode* parent, const tcElement* element) {
  return parent && element && tMayEditEntries(DocOf(parent)) && tStructureAllowsChild(parent, element);
}

namespace {

// Whether the structure has a child relation of parent's type to the type,
// or the superuser setting lets a node go without one.
bool RelationAllows(const tcElement* parent, const tcElement* element) {
  // FindChildByID returns a position, and a negative one means no relation. A null parent or
  // element has no relation either, which leaves the decision to the setting.
  return (parent && element && parent->FindChildByID(element->GetID()) >= 0) ||
         tsSuperuserSettings::bAllowAddChildWithNoChildRelation;
}

}  // namespace

bool tStructureAllowsChild(const tcNode* parent, const tcElement* element) {
  if (!parent || !element) return false;
  const tcElement* pe = parent->GetElement();
  // With no relation present, RelationAllows comes down to the superuser setting alone.
  if (!pe || pe->FindChildByID(element->GetID()) < 0) return RelationAllows(pe, element);
  const int mode = pe->GetChildByID(element->GetID()).nConstraint;
  bool ok = true;
  // Modes with an upper limit of one accept a child while there is none of its type. Under
  // CHILD_ZEROORONE with one child present the count is 1, ok becomes false and only the superuser
  // setting can still allow a second.
  if (mode == CHILD_ONE || mode == CHILD_ZEROORONE) ok = parent->GetNumChildrenOfElementType(element->GetID()) == 0;
  return ok || tsSuperuserSettings::bAllowAddChildWithNoChildRelation;
}

namespace {

// A node's kind as a refusal names it.
std::wstring PlacementName(const tcNode* n) {
  // Kinds without a case of their own, such as a subentry, are named by their element type below.
  switch (n->GetNodeKind()) {
    case NODEKIND_DICTIONARY: return loc::Tr("NODE_PLACE_KIND_ROOT");
    case NODEKIND_SECTION: return loc::Tr("NODE_PLACE_KIND_SECTION");
    case NODEKIND_ENTRY: return loc::Tr("NODE_PLACE_KIND_ENTRY");
    case NODEKIND_TEXT: return loc::Tr("NODE_PLACE_KIND_TEXT");
    case NODEKIND_CDATA: return loc::Tr("NODE_PLACE_KIND_CDATA");
    case NODEKIND_ERROR: return loc::Tr("NODE_PLACE_KIND_ERROR");
    case NODEKIND_REFERENCES: return loc::Tr("NODE_PLACE_KIND_REFERENCES");
    default: break;
  }
  return n->GetElement() ? loc::TrFill("NODE_PLACE_KIND_TYPED", {n->GetElementName()})
                         : loc::Tr("NODE_PLACE_KIND_UNTYPED");
}

}  // namespace

// Tests run from the top of the tree downwards, and each relies on the ones before it having
// returned. How many children the parent already has is not considered here, unlike in
// tStructureAllowsChild. A null node gives an empty text, so callers must test for null themselves
// if it matters.
std::wstring tChildPlacementRefusal(const tcNode* parent, const tcNode* child) {
  if (!parent || !child) return std::wstring();
  const teNodeKind pk = parent->GetNodeKind(), ck = child->GetNodeKind();
  const auto refused = [&] {
    return loc::TrFill("NODE_PLACE_REFUSED", {PlacementName(parent), PlacementName(child)});
  };
  if (ck == NODEKIND_DICTIONARY) return refused();
  // A root takes sections and nothing else, which lets the next test refuse a section under every
  // other parent.
  if (pk == NODEKIND_DICTIONARY) return ck == NODEKIND_SECTION ? std::wstring() : refused();
  if (ck == NODEKIND_SECTION) return refused();
  if (pk == NODEKIND_SECTION) return ck == NODEKIND_ENTRY ? std::wstring() : refused();
  // The parent is neither root nor section by now, so an entry has no place under it. Text, CDATA
  // and error nodes take no children.
  if (ck == NODEKIND_ENTRY || pk == NODEKIND_TEXT || pk == NODEKIND_CDATA || pk == NODEKIND_ERROR) return refused();
  const tcElement* pe = parent->GetElement();
  // A parent without an element type has no relations to test against. References and error nodes
  // are accepted under any parent that got this far.
  if (!pe || ck == NODEKIND_REFERENCES || ck == NODEKIND_ERROR) return std::wstring();
  if (ck == NODEKIND_TEXT || ck == NODEKIND_CDATA) return pe->AllowsPCDATA() ? std::wstring() : refused();
  return RelationAllows(pe, child->GetElement()) ? std::wstring() : refused();
}

// Judges copying a source node's content onto a target. Differing kinds are refused as soon as one
// of them is a root, section or entry: a section onto an entry is refused, a subentry onto an
// entry is not, and two ordinary elements pass. With children set, the first child that may not go
// under the target decides the answer.
std::wstring tCopyPlacementRefusal(const tcNode* source, const tcNode* target, bool children) {
  if (!source || !target || source == target) return std::wstring();
  const auto structural = [](teNodeKind k) {
    return k == NODEKIND_DICTIONARY || k == NODEKIND_SECTION || k == NODEKIND_ENTRY;
  };
  // An entry and a subentry hold the same header fields.
  const auto kindOf = [](const tcNode* n) {
    return n->GetNodeKind() == NODEKIND_SUBENTRY ? NODEKIND_ENTRY : n->GetNodeKind();
  };
  const teNodeKind sk = kindOf(source), tk = kindOf(target);
  if (sk != tk && (structural(sk) || structural(tk)))
    return loc::TrFill("NODE_PLACE_NO_COPY", {PlacementName(target), PlacementName(source)});
  if (!children) return std::wstring();
  for (const tcNode* c : source->GetChildren()) {
    // The branch that holds the target is not judged, so copying onto a node's own descendant is
    // not refused because of that branch.
    if (c == target || target->IsDescendantOf(c)) continue;
    const std::wstring refusal = tChildPlacementRefusal(target, c);
    if (!refusal.empty()) return refusal;
  }
  return std::wstring();
}

namespace {

// Whether markup holds text outside every element of it (not only white
// space): a character or entity reference, or a CDATA section, at its top.
bool HoldsTextAtTop(const std::wstring& markup) {
  // Counts the open elements. In "<b>x</b> y" the x is met at depth 1 and passed over, while the y
  // is met at depth 0 and gives true. A self-closing tag leaves the depth unchanged.
  int depth = 0;
  for (size_t i = 0; i < markup.size(); ++i) {
    const wchar_t c = markup[i];
    if (c != L'<') {
      if (depth == 0 && !iswspace(c)) return true;
      continue;
    }
    // Tested before ordinary tags because a CDATA section may contain "<" and ">" as plain
    // characters. The index is set to the closing ">", and the loop's own increment steps past it.
    if (markup.compare(i, 9, L"<![CDATA[") == 0) {
      if (depth == 0) return true;
      const size_t end = markup.find(L"]]>", i);
      if (end == std::wstring::npos) return false;
      i = end + 2;
      continue;
    }
    const bool comment = markup.compare(i, 4, L"<!--") == 0;
    // A comment may contain ">", so its end is searched for as "-->". Markup that breaks off
    // inside a tag or comment ends the scan with false.
    const size_t end = comment ? markup.find(L"-->", i) : markup.find(L'>', i);
    if (end == std::wstring::npos) return false;
    // The end found lies beyond i, so i + 1 and end - 1 are both within the string. Processing
    // instructions and declarations open no element and leave the depth alone.
    if (!comment && markup[i + 1] != L'?' && markup[i + 1] != L'!') {
      if (markup[i + 1] == L'/')
        --depth;
      else if (markup[end - 1] != L'/')
        ++depth;
    }
    i = comment ? end + 2 : end;
  }
  return false;
}

}  // namespace

std::wstring tMarkupPlacementRefusal(const tcNode* node, tcDocument* doc, const std::wstring& markup,
                                     bool withNewTypes) {
  if (!node) return std::wstring();
  // Markup for a node that is not an element is judged against that node's parent. Without a
  // parent there is nothing to judge and no refusal.
  const tcNode* into = node->IsElementNode() ? node : node->GetParent();
  if (!into) return std::wstring();
  // A root and a section hold no text (the parse shows its element nodes
  // alone).
  const teNodeKind intoKind = into->GetNodeKind();
  if ((intoKind == NODEKIND_DICTIONARY || intoKind == NODEKIND_SECTION) && HoldsTextAtTop(markup))
    return loc::TrFill("NODE_PLACE_NO_TEXT", {PlacementName(into)});
  // Tells parents that came from the markup from nodes outside it: a parent counts as parsed only
  // if it is in this set.
  std::unordered_set<const tcNode*> parsed;
  std::wstring refusal;
  tsStructureLack lack;
  tCheckNodeXML(node, markup, doc, nullptr, [&](const tcNode* n, uint32_t) {
    parsed.insert(n);
    if (!refusal.empty()) return;
    // The nodes come in the order of their start tags: a parsed parent
    // before its children. A node under none of them goes under into.
    const tcNode* parent = n->GetParent() && parsed.count(n->GetParent()) ? n->GetParent() : into;
    // By kind: the element types follow the markup, as the parse makes them.
    const teNodeKind ck = n->GetNodeKind(), pk = parent->GetNodeKind();
    // Only placements that involve a root, section or entry are judged. An entry inside an entry
    // is refused, while an ordinary element inside another passes whatever their relation.
    if (ck == NODEKIND_DICTIONARY || ck == NODEKIND_SECTION || ck == NODEKIND_ENTRY || pk == NODEKIND_DICTIONARY ||
        pk == NODEKIND_SECTION)
      refusal = tChildPlacementRefusal(parent, n);
  }, withNewTypes ? &lack : nullptr);
  return refusal;
}

// Text and CDATA have no child relation to look up, so the parent's PCDATA rule decides for them.
// Other children go by their element type, and one without a type is refused by the overload for
// elements.
bool MayAddChild(const tcNode* parent, const tcNode* child) {
  if (!parent || !child) return false;
  const int pc = parent->GetClassType();
  if (pc == NODE_TEXTNODE || pc == NODE_CDATA || pc == NODE_ERROR) return false;
  const int cc = child->GetClassType();
  if (cc == NODE_TEXTNODE || cc == NODE_CDATA)
    return parent->GetElement() && parent->GetElement()->AllowsPCDATA() && tMayEditEntries(DocOf(parent));
  return MayAddChild(parent, child->GetElement());
}

// The node is returned without a parent, already holding its required children. No change is
// reported, as the caller still has to attach it.
tcNode* AllocateElementHelper(tcElement* element, tcDocument* doc) {
  if (!element || !doc) return nullptr;
  tcNode* node = doc->AllocateElement(element, true, false);
  if (node) AutoAddRequiredChildren(node, false);
  return node;
}

tcNode* AllocateElementByIDHelper(uint32_t elementID, tcDocument* doc) {
  if (!doc) return nullptr;
  return AllocateElementHelper(doc->GetDTD()->GetElementByID(elementID), doc);
}

void AutoAddRequiredChild(tcNode* node, tcElement* element, bool report) {
  if (!node || !element || !node->GetElement()) return;
  // GetChildByID is asked only once the relation is known to exist; otherwise a default
  // tcChildRelation supplies the mode.
  const tcChildRelation r = node->GetElement()->FindChildByID(element->GetID()) >= 0
                                ? node->GetElement()->GetChildByID(element->GetID())
                                : tcChildRelation();
  std::vector<const tcElement*> added;
  RequiredChildStep(node, element, r.nConstraint, added, report);
}

// With report set, each child added directly under the node is announced separately. A second call
// adds nothing for types that are already present.
void AutoAddRequiredChildren(tcNode* node, bool report) {
  if (!node) return;
  std::vector<const tcElement*> added;
  ChildrenStep(node, added, report);
}

// Applies the same test as the automatic adding but changes nothing. It looks at direct children
// only and keeps the order of the relations.
std::vector<const tcElement*> tMissingRequiredChildren(const tcNode* node) {
  std::vector<const tcElement*> missing;
  const tcElement* e = node ? node->GetElement() : nullptr;
  if (!e) return missing;
  for (const tcChildRelation& r : e->GetChildren())
    if (MissesRequiredChild(node, r.pElement, r.nConstraint)) missing.push_back(r.pElement);
  return missing;
}

void tAddNewFieldStyles(tcDocument* doc, const tcElement* element, const tcAttribute* attribute) {
  if (!doc || !element || !attribute) return;
  const int32_t elementID = (int32_t)element->GetID(), attributeID = (int32_t)attribute->GetID();
  for (int i = 0; i < doc->GetNumStyleSets(); ++i) {
    tcStyles* set = doc->GetStyleSet(i);
    // Each style set receives a style object of its own, and the field also joins that set's
    // element order.
    auto* style = new tcStyleAttribute(elementID, attributeID);
    style->SetBeforeO(L" ");
    style->SetBetween(L", ");
    set->AddStyle(style);
    set->GetOrder().AddElementOrderAttribute(elementID, attributeID, true);
  }
}

// Everything that can be refused is settled before the attribute is created. The refusal text is
// filled for a name in use and for an entry that could not be checked out; on other failures the
// result is null with an empty text, so callers must test the pointer.
tcAttribute* tAddAttribute(tcDocument* doc, tcElement* element, const std::wstring& name, int type, int defType,
                           const std::wstring& defValue, std::wstring* refusal) {
  if (refusal) refusal->clear();
  if (!doc || !element) return nullptr;
  // Two fields of one name would be one field to every reader of the
  // document's files: refused, as the structure editor refuses it.
  if (element->FindAttributeByName(name)) {
    if (refusal) *refusal = g_LocEngine.FindTranslation("DTD_MESSAGE_NAME_IN_USE");
    return nullptr;
  }
  std::vector<tcNode*> nodes;
  // Collected once and used twice: to ask for the entries now, and to tell the nodes of the new
  // attribute later.
  if (doc->GetDocumentRoot()) doc->GetDocumentRoot()->FindDescendantsOfElementType(element->GetID(), nodes);
  // Only a default the nodes take changes their entries: then every entry
  // is asked for first, and a refused check-out leaves everything unchanged.
  tcEntry* refused = nullptr;
  if (tDefaultFillsNodes(defType, defValue) && !tRequestModifyEntriesOf(doc, nodes, &refused)) {
    if (refusal && refused) {
      const std::wstring holder = tEntryHeldBy(doc, tDocumentIO(doc), refused);
      *refusal = holder.empty() ? loc::TrFill("ENTRY_NAMED_NOT_CHECKED_OUT", {tEntryNameForUser(refused)})
                                : tHeldByText(refused, holder, 0);
    }
    return nullptr;
  }
  tcAttribute* a = element->AddAttribute(name, type, defType, 0);
  if (!a) return nullptr;
  // The default must be set before the nodes hear of the attribute, since they may take their
  // value from it.
  a->SetDefault(defValue);
  tAddNewFieldStyles(doc, element, a);
  for (tcNode* n : nodes) {
    // Every node of the type is told, but an entry is marked changed only if its node then has the
    // attribute.
    n->AttributeAdded(a);
    // The entries checked out above keep the value their nodes took.
    if (tcEntry* entry = refused ? nullptr : tGetNodeEntry(n); entry && n->HasAttribute(a->GetID()))
      entry->SetChanged(true, false);
  }
  // Sent after the loop, so listeners find the nodes already adjusted to the attribute.
  Evt_ElementAttributesChanged.Trigger(nullptr, element);
  tDTDStructureHasChanged(doc, true, nullptr);
  return a;
}

void Helper_DeleteTreeFromDoc(tcDocument* doc, tcNode* node, tcEntry* entry) {
  if (!doc || !node || !entry) return;
  // The tree leaves the document before its memory is released. After that node must not be used,
  // so the notices below go by entry, which must therefore lie outside the deleted tree.
  doc->DeleteTreeFromDoc(node);
  doc->DeleteTreeFromMem(node);
  tNodeModified(doc, entry, true, true);
  entry->SetChanged(true, false);
  Evt_EntryChanged.Trigger(nullptr, entry);
}

void Helper_OnInsertNewLemma(tcEntry* entry, bool dirty) {
  if (!entry) return;
  tcDocument* doc = DocOf(entry);
  if (dirty && doc) doc->SetDirty();
  // Collects the entries whose homonym number was altered by the insertion. They are announced
  // after the new entry itself, so listeners know the entry before they hear of its effects. An
  // entry outside a section causes no renumbering.
  std::vector<tcEntry*> changed;
  tcLanguage* section = tGetNodeSection(entry);
  if (section) section->FixHomonymNumbers(entry, true, &changed);
  Evt_LemmaInserted.Trigger(nullptr, entry);
  for (tcEntry* e : changed) Evt_LemmaHomNumChanged.Trigger(nullptr, e);
}

// Differs from Helper_OnInsertNewLemma in that the document is always marked dirty and the
// renumbering goes through tRenumberEntryHomonyms, which gets the reporter.
void Helper_OnInsertNewLemmaOfUser(tcEntry* entry, tiReportMessages& reporter) {
  if (!entry) return;
  if (tcDocument* doc = DocOf(entry)) doc->SetDirty();
  tRenumberEntryHomonyms(entry, reporter);
  Evt_LemmaInserted.Trigger(nullptr, entry);
}

int tParseMarkupOfUser(tcNode* node, const std::wstring& markup, tcDocument* doc, int firstChild,
                       std::vector<tcNode*>* newNodes, tiReportMessages& reporter) {
  if (!node) return 0;
  std::vector<tcEntry*> joined;
  int errors = 0;
  {
    // The windows hear of a structure made for the markup once its nodes
    // are there too.
    const tcStructureNoticeCoalescer notices;
    // Runs before the parse, so that structure made for the markup exists when ParseXML reads it.
    tMakeMarkupStructure(node, doc ? doc : tGetNodeDoc(node), firstChild, markup, reporter);
    errors = node->ParseXML(markup, doc, firstChild, newNodes, &joined);
  }
  // Each headword once, however many of its entries the markup brought.
  std::set<const tcEntry*> numbered;
  std::vector<tcEntry*> group;
  for (tcEntry* entry : joined) {
    tcLanguage* section = tGetNodeSection(entry);
    // If two joined entries are homonyms of each other, the group found for the first also covers
    // the second, which is then skipped. An entry without a section is left as it is.
    if (!section || numbered.count(entry)) continue;
    group.clear();
    section->FindAllExactHomonyms(entry, group);
    numbered.insert(group.begin(), group.end());
    tRenumberEntryHomonyms(entry, reporter);
  }
  return errors;
}

// Outside a termbase the line is returned whole and untrimmed. Otherwise "#" separates like a tab:
// "a# b##c" gives a, b, c, or with preserveEmpty a, b, an empty column and c.
std::vector<std::wstring> tNewEntryColumns(const std::wstring& line, bool termbase, bool preserveEmpty) {
  if (!termbase) return {line};
  std::wstring t = line;
  tStrReplace(t, L"#", L"\t");
  std::vector<std::wstring> columns;
  size_t start = 0;
  for (;;) {
    const size_t end = t.find(L'\t', start);
    std::wstring c = t.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    tStrTrim(c);
    // Dropping an empty column moves the later ones forward by one field. preserveEmpty keeps each
    // column at its own position.
    if (preserveEmpty || !c.empty()) columns.push_back(c);
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return columns;
}

// Puts the chosen field in front. An existing occurrence is removed first so that the field is not
// listed twice: A, B, C with B chosen becomes B, A, C. A chosen attribute without an owner element
// leaves the list unchanged.
std::vector<tcAttributeDesc> tNewEntryTermFields(const tcDTD* dtd, const tcAttribute* chosen) {
  std::vector<tcAttributeDesc> fields = tFindSpecialAttributes(dtd, SPECIAL_TERM_TERM);
  if (!chosen || !chosen->GetOwnerElement()) return fields;
  const tcAttributeDesc first(chosen->GetOwnerElement()->GetID(), chosen->GetID());
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i] == first) {
      fields.erase(fields.begin() + static_cast<long>(i));
      break;
    }
  fields.insert(fields.begin(), first);
  return fields;
}

void tFillNewEntryTerms(tcDocument* doc, tcEntry* entry, const std::vector<std::wstring>& columns,
                        const std::vector<tcAttributeDesc>& fields, const tNewTermRight& may) {
  tcDTD* dtd = doc->GetDTD();
  for (size_t i = 0; i < columns.size() && !fields.empty(); ++i) {
    // Columns beyond the last field go back to the first one. With two fields and three columns,
    // the third column is written to field 0.
    const tcAttributeDesc& f = fields[i < fields.size() ? i : 0];
    tcElement* element = dtd->FindElementByID(f.element_id);
    tcAttribute* attr = element ? element->FindAttributeByID(f.attr_id) : nullptr;
    if (!attr || (may && !may(element, attr))) continue;
    // Searched again for every column, so a node created for an earlier column is found and
    // reused.
    std::vector<tcNode*> nodes;
    entry->FindDescendantsOfElementType(f.element_id, nodes);
    // When the caller supplies a right check, it stands in for the general right to edit and only
    // the structure is asked. Without one, MayAddChild tests both.
    if (nodes.empty() && (may ? tStructureAllowsChild(entry, element) : MayAddChild(entry, element))) {
      tcNode* n = doc->AllocateElement(element);
      entry->AddChildOrdered(n);
      nodes.push_back(n);
    }
    // The first node of the type takes the value. If there is none and none may be added, the
    // column is dropped.
    if (!nodes.empty()) nodes[0]->SetAttributeDeprecatedByString(attr, columns[i], true, L",");
  }
}
