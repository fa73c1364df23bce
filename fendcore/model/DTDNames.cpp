/*
 * Resolves names to element types and attributes, checks new names, and passes the work on to the
 * DTDEdit helpers or to tcElement. Lookups and checks come before any change, so a refused call
 * leaves the structure as it was.
 */
#include "fendcore/model/DTDNames.h"

#include "fendcore/base/StrUtil.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"

namespace {

tcElement* Element(tcDocument* doc, const std::wstring& name) {
  return doc ? doc->GetDTD()->FindElementByName(name) : nullptr;
}

// CHILD_ value of a constraint text, -1 when it is none.
int Constraint(const std::wstring& text) {
  std::wstring t = text;
  tStrTrim(t);
  if (t.empty() || t == L"1") return CHILD_ONE;
  if (t == L"?") return CHILD_ZEROORONE;
  if (t == L"*") return CHILD_ZEROORMORE;
  if (t == L"+") return CHILD_ONEORMORE;
  // A single digit below CHILD_MAXIMUM is the CHILD_ value itself. "1" was already taken as
  // CHILD_ONE above, and "12" has two characters and gives -1.
  if (t.size() == 1 && t[0] >= L'0' && t[0] < L'0' + CHILD_MAXIMUM) return t[0] - L'0';
  return -1;
}

void MarkChanged(tcDocument* doc) {
  // Needs a document; callers get here only after Element has found a type in it.
  doc->m_cStructureChanged = 1;
  doc->SetDirty();
}

}  // namespace

uint32_t tCreateElementType(tcDocument* doc, const std::wstring& name, bool allowText) {
  if (!doc || !tIsValidXMLName(name)) return 0;
  // An existing type is returned unchanged: allowText is not applied to it.
  if (tcElement* e = Element(doc, name)) return e->GetID();
  tcElement* e = AddElement(doc, name, NODE_NODE, 0, allowText ? ELEMENTFLAG_PCDATA : 0, false, nullptr);
  if (!e) return 0;
  MarkChanged(doc);
  return e->GetID();
}

uint32_t tCreateAttribute2(tcDocument* doc, const std::wstring& element, const std::wstring& attribute) {
  tcElement* e = Element(doc, element);
  if (!e || !tIsValidXMLName(attribute)) return 0;
  tcAttribute* a = tCreateAttribute(doc, e, attribute);
  if (a) doc->SetDirty();
  return a ? a->GetID() : 0;
}

int tRenameElementType(tcDocument* doc, const std::wstring& from, const std::wstring& to) {
  tcElement* e = Element(doc, from);
  if (!e || !tIsValidXMLName(to)) return -1;
  // Comes before the clash check, in which the type would otherwise clash with itself.
  if (from == to) return 0;
  if (Element(doc, to)) return -1;
  e->SetName(to);
  MarkChanged(doc);
  return 0;
}

int tDeleteAttribute(tcDocument* doc, const std::wstring& element, const std::wstring& attribute) {
  tcElement* e = Element(doc, element);
  tcAttribute* a = e ? e->FindAttributeByName(attribute) : nullptr;
  return a && DeleteAttributeHelper(doc, e, a) ? 0 : -1;
}

int tSetChildRelation(tcDocument* doc, const std::wstring& parent, const std::wstring& child,
                      const std::wstring& constraint) {
  tcElement* p = Element(doc, parent);
  tcElement* c = Element(doc, child);
  const int mode = Constraint(constraint);
  if (!p || !c || mode < 0) return -1;
  // An existing relation has its constraint replaced, a missing one is added; a failure of either
  // gives -1 without a change mark.
  if (p->HasChild(c) ? !p->SetChildConstraint(c, mode) : !p->AddChildElement(c, mode)) return -1;
  MarkChanged(doc);
  return 0;
}

int tRemoveChildRelation(tcDocument* doc, const std::wstring& parent, const std::wstring& child) {
  tcElement* p = Element(doc, parent);
  tcElement* c = Element(doc, child);
  if (!p || !c || !p->RemoveChildElement(c)) return -1;
  MarkChanged(doc);
  return 0;
}
