#include "fendcore/model/FieldRights.h"

#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"

#include <algorithm>

bool tUserManagementApplies(const tcDocument* doc) {
  const tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  return users && users->ManagementApplies();
}

bool tHasAttrPrivileges(const tcDocument* doc, uint32_t elementID, uint32_t attributeID, int right) {
  if (!doc) return false;
  const tcUserManager* users = doc->GetUserManager();
  return tCheckUserAttrPrivilege(users ? users->GetActingUser() : nullptr, elementID, attributeID, right, doc);
}

bool tCheckUserAttrPrivilege(const tcUser* user, uint32_t elementID, uint32_t attributeID, int right,
                             const tcDocument* doc) {
  if (!doc) return false;
  if (!tUserManagementApplies(doc)) return true;
  if (!user || user->IsDeleted()) return false;
  const tcDTD* dtd = doc->GetDTD();
  const tcElement* element = dtd ? dtd->GetElementByID(elementID) : nullptr;
  const tcAttribute* attribute = element ? element->FindAttributeByID(attributeID) : nullptr;
  if (attribute) return tUserHasFieldRight(*user, element, attribute, right);
  return user->HasAttrPrivileges(elementID, attributeID, right);
}

namespace {
// A field a user's rights name on its own (no kept-file attribute).
bool OwnField(const tcElement* e, const tcAttribute* a) { return !tIsKeptFileAttribute(a) && tFieldTakesRights(e, a); }

// The element and every element type that may stand inside it, at any
// depth.
std::vector<const tcElement*> ContentTypes(const tcElement* element) {
  std::vector<const tcElement*> types{element};
  for (size_t i = 0; i < types.size(); ++i)
    for (const tcChildRelation& c : types[i]->GetChildren())
      if (c.GetElement() && std::find(types.begin(), types.end(), c.GetElement()) == types.end())
        types.push_back(c.GetElement());
  return types;
}

// The element's term fields: its "Term", and those the structure names.
std::vector<const tcAttribute*> TermFields(const tcElement* element) {
  std::vector<const tcAttribute*> out;
  if (const tcAttribute* term = element->FindAttributeByName(L"Term")) out.push_back(term);
  for (const tcAttributeDesc& d : tFindSpecialAttributes(element->GetDTD(), SPECIAL_TERM_TERM))
    if (const tcAttribute* a = d.element_id == element->GetID() ? element->FindAttributeByID(d.attr_id) : nullptr)
      if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
  return out;
}
}  // namespace

bool tUserHasFieldRight(const tcUser& user, const tcElement* element, const tcAttribute* attribute, int right) {
  if (!element || !attribute) return false;
  if (!user.HasAttrPrivileges(element->GetID(), attribute->GetID(), right)) return false;
  const teKeptSpelling kind = tKeptFileSpelling(attribute);
  if (kind == teKeptSpelling::None || !tIsKeptFileAttribute(attribute)) return true;
  // Asked per node: only the few fields he lacks the right on are looked
  // at, each against what the attribute spells.
  const tcDTD* dtd = element->GetDTD();
  std::vector<const tcAttribute*> terms;
  std::vector<const tcElement*> types;
  bool made = false;
  return !user.AnyFieldLacking(right, [&](uint32_t e, uint32_t a) {
    const tcElement* type = e == element->GetID() ? element : dtd ? dtd->GetElementByID(e) : nullptr;
    const tcAttribute* field = type ? type->FindAttributeByID(a) : nullptr;
    if (!field || !OwnField(type, field)) return false;
    if (!made) {
      made = true;
      if (kind == teKeptSpelling::Term)
        terms = TermFields(element);
      else
        types = ContentTypes(element);
    }
    if (kind == teKeptSpelling::Term)
      return type == element && (terms.empty() || std::find(terms.begin(), terms.end(), field) != terms.end());
    return std::find(types.begin(), types.end(), type) != types.end();
  });
}

bool tFieldTakesRights(const tcElement* element, const tcAttribute* attribute) {
  if (!element || !attribute || element->GetClass() == NODE_DICTIONARY || element->GetClass() == NODE_SECTION)
    return false;
  switch (attribute->GetDefaultType()) {
    case ATTRDEF_AUTONUMBER:
    case ATTRDEF_USERCREATED:
    case ATTRDEF_USERCHANGED:
    case ATTRDEF_DATECREATED:
    case ATTRDEF_DATECHANGED:
      return false;
    default:
      return true;
  }
}

bool tFieldLockedForUser(const tcDocument* doc, const tcElement* element, const tcAttribute* attribute) {
  if (!doc || !tUserManagementApplies(doc) || !tFieldTakesRights(element, attribute)) return false;
  return !tHasAttrPrivileges(doc, element->GetID(), attribute->GetID(), ATTRRIGHT_SHOW) ||
         !tHasAttrPrivileges(doc, element->GetID(), attribute->GetID(), ATTRRIGHT_EDIT);
}

namespace {
thread_local tiFieldReading* t_fieldReading = nullptr;

// The reader the thread's field reading gives for doc (null: none), and
// whether the rights are asked then.
const tcUser* ReaderOf(const tcDocument* doc, bool& managed) {
  managed = false;
  return t_fieldReading && doc ? t_fieldReading->Reader(doc, managed) : nullptr;
}
}  // namespace

void tSetFieldReading(tiFieldReading* reading) { t_fieldReading = reading; }

namespace {
// Whether reader (the field reading's user for the document, managed: the
// rights asked at all) may not see the field.
bool HiddenFromReader(const tcUser* reader, bool managed, const tcElement* element, const tcAttribute* attribute) {
  return managed && tFieldTakesRights(element, attribute) &&
         (reader->IsDeleted() || !tUserHasFieldRight(*reader, element, attribute, ATTRRIGHT_SHOW));
}
}  // namespace

bool tFieldHiddenFromUser(const tcDocument* doc, const tcElement* element, const tcAttribute* attribute) {
  if (!doc || !tFieldTakesRights(element, attribute)) return false;
  bool managed = false;
  if (const tcUser* reader = ReaderOf(doc, managed)) return HiddenFromReader(reader, managed, element, attribute);
  if (!tUserManagementApplies(doc)) return false;
  return !tHasAttrPrivileges(doc, element->GetID(), attribute->GetID(), ATTRRIGHT_SHOW);
}

tQueryFieldHidden tQueryHiddenFromUser(const tcDocument* doc) {
  return [doc](const tcNode* node, const tcAttribute* attribute) {
    return node && tFieldHiddenFromUser(doc, node->GetElement(), attribute);
  };
}

std::vector<const tcAttribute*> tFieldsHiddenFromUser(const tcDocument* doc) {
  std::vector<const tcAttribute*> hidden;
  bool managed = false;
  const tcUser* reader = ReaderOf(doc, managed);
  const tcDTD* dtd = doc && (reader ? managed : tUserManagementApplies(doc)) ? doc->GetDTD() : nullptr;
  for (int i = 0; dtd && i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    for (int j = 0; e && j < e->GetNumAttributes(); ++j) {
      const tcAttribute* a = e->GetAttribute(j);
      if (reader ? HiddenFromReader(reader, managed, e, a) : tFieldHiddenFromUser(doc, e, a)) hidden.push_back(a);
    }
  }
  return hidden;
}

namespace {
// The field of other's structure that stands for attribute (of element) in
// a comparison: by element and attribute name, and by their IDs.
void AddNamesakes(const tcDocument* other, const tcAttribute* attribute, std::vector<const tcAttribute*>& out) {
  const tcDTD* dtd = other ? other->GetDTD() : nullptr;
  const tcElement* element = attribute ? attribute->GetOwnerElement() : nullptr;
  if (!dtd || !element) return;
  const auto add = [&out](const tcAttribute* a) {
    if (a && std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
  };
  if (const tcElement* byName = dtd->FindElementByName(element->GetName()))
    add(byName->FindAttributeByName(attribute->GetName()));
  if (const tcElement* byID = dtd->GetElementByID(element->GetID())) add(byID->FindAttributeByID(attribute->GetID()));
}
}  // namespace

std::vector<const tcAttribute*> tFieldsHiddenInComparison(const tcDocument* a, const tcDocument* b) {
  std::vector<const tcAttribute*> out = tFieldsHiddenFromUser(a);
  if (!b || b == a) return out;
  const std::vector<const tcAttribute*> hiddenInA = out;
  const std::vector<const tcAttribute*> hiddenInB = tFieldsHiddenFromUser(b);
  for (const tcAttribute* h : hiddenInB)
    if (std::find(out.begin(), out.end(), h) == out.end()) out.push_back(h);
  for (const tcAttribute* h : hiddenInA) AddNamesakes(b, h, out);
  for (const tcAttribute* h : hiddenInB) AddNamesakes(a, h, out);
  return out;
}

void tIgnoreHiddenFields(tsCompareContext& ctx, const tcDocument* a, const tcDocument* b) {
  for (const tcAttribute* h : tFieldsHiddenInComparison(a, b))
    if (std::find(ctx.aIgnoredAttributes.begin(), ctx.aIgnoredAttributes.end(), h) == ctx.aIgnoredAttributes.end())
      ctx.aIgnoredAttributes.push_back(h);
}

namespace {

const tcAttribute* EntryField(const tcEntry* entry, uint32_t attributeID, const tcDocument*& doc) {
  const tcElement* element = entry ? entry->GetElement() : nullptr;
  doc = element ? tGetNodeDoc(entry) : nullptr;
  return doc ? element->FindAttributeByID(attributeID) : nullptr;
}

}  // namespace

bool tEntryFieldHiddenFromUser(const tcEntry* entry, uint32_t attributeID) {
  const tcDocument* doc = nullptr;
  const tcAttribute* a = EntryField(entry, attributeID, doc);
  return a && tFieldHiddenFromUser(doc, entry->GetElement(), a);
}

bool tEntryFieldLockedForUser(const tcEntry* entry, uint32_t attributeID) {
  const tcDocument* doc = nullptr;
  const tcAttribute* a = EntryField(entry, attributeID, doc);
  return a && tFieldLockedForUser(doc, entry->GetElement(), a);
}

bool tTermFieldHiddenBy(const tcDocument* doc, const tFieldHiddenTest& hidden) {
  const tcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  for (const tcAttributeDesc& d : tFindSpecialAttributes(dtd, SPECIAL_TERM_TERM)) {
    const tcElement* e = dtd->GetElementByID(d.element_id);
    const tcAttribute* a = e ? e->FindAttributeByID(d.attr_id) : nullptr;
    if (a && hidden(e, a)) return true;
  }
  return false;
}

namespace {

// Whether the document holds the entry read, not its header alone, as
// its gate (the check-out controller, over the IO) tells.
bool EntryRead(const tcDocument* doc, const tcEntry* entry) {
  const tiModifyGate* gate = doc->GetModifyGate();
  return !gate || gate->EntryRead(entry);
}

}  // namespace

bool tHeadwordHiddenBy(const tcEntry* entry, const tFieldHiddenTest& hidden) {
  if (!entry) return true;
  const tcElement* element = entry->GetElement();
  const tcAttribute* field = element ? element->FindAttributeByID(kHeadwordAttributeID) : nullptr;
  if (field && hidden(element, field)) return true;
  const std::wstring headword = entry->GetLemmaSignL();
  if (headword.empty()) return false;
  // A concept read as its header alone (a database's before its load, a
  // client's before it is read) holds no term to tell: its headword is
  // hidden from him while a term field is.
  const tcDocument* doc = tGetNodeDoc(entry);
  if (entry->GetNumChildren() == 0 && doc && doc->GetDTD() && tIsTermDocument(doc) && !EntryRead(doc, entry) &&
      tTermFieldHiddenBy(doc, hidden))
    return true;
  // A termbase concept's headword is a term's spelling (the importers keep
  // it as the first term, and it stays that term's wherever its line
  // moves): hidden with the term, unless a term he may see spells it too.
  return tATermHiddenSpells(entry, headword, hidden);
}

std::wstring tHeadwordForReader(const tcEntry* entry, const tFieldHiddenTest& hidden, bool* stands) {
  const bool withheld = tHeadwordHiddenBy(entry, hidden);
  if (stands) *stands = !withheld;
  if (!entry) return std::wstring();
  return withheld ? tFirstTermNotHidden(entry, hidden) : entry->GetLemmaSignL();
}

std::wstring tHeadwordShownToUser(const tcEntry* entry) {
  if (!entry) return std::wstring();
  const tcDocument* doc = tGetNodeDoc(entry);
  if (tUserManagementApplies(doc) &&
      tHeadwordHiddenBy(entry, [doc](const tcElement* e, const tcAttribute* a) { return tFieldHiddenFromUser(doc, e, a); }))
    return std::wstring();
  return entry->GetLemmaSignL();
}

bool tFoundByHeadwordShownToUser(const tcEntry* entry) {
  return entry && (entry->GetLemmaSignL().empty() || !tHeadwordShownToUser(entry).empty());
}

bool tNodeValueHiddenFromUser(const tcNode* node, const tcAttribute* attribute) {
  if (!node || !attribute) return false;
  if (tFieldHiddenFromUser(tGetNodeDoc(node), node->GetElement(), attribute)) return true;
  return attribute->GetID() == kHeadwordAttributeID && node->IsKindOfClass(NODE_ENTRY) &&
         !tFoundByHeadwordShownToUser(static_cast<const tcEntry*>(node));
}

int tHomNumShownToUser(const tcEntry* entry) {
  if (!entry || tEntryFieldHiddenFromUser(entry, kHomNumAttributeID)) return 0;
  return entry->GetHomNum();
}

std::wstring tHeadwordLabelForUser(const tcEntry* entry) {
  if (!entry) return std::wstring();
  std::wstring shown = tHeadwordShownToUser(entry);
  if (shown.empty() && (!entry->GetLemmaSignL().empty() || tEntryFieldHiddenFromUser(entry, kHeadwordAttributeID)))
    return L"(" + std::to_wstring(entry->GetID()) + L")";
  return shown;
}

namespace {

// The first field of the element type that hidden names (null: none).
const tcAttribute* HiddenFieldOf(const tcElement* e, const std::function<bool(uint32_t, uint32_t)>& hidden) {
  for (int i = 0; e && i < e->GetNumAttributes(); ++i)
    if (hidden(e->GetID(), e->GetAttribute(i)->GetID())) return e->GetAttribute(i);
  return nullptr;
}

// The first hidden field of an element type whose start tag the markup
// holds; a start tag of a type the structure does not know hides nothing.
const tcAttribute* HiddenFieldInMarkup(const std::wstring& text, const tcDTD* dtd,
                                       const std::function<bool(uint32_t, uint32_t)>& hidden) {
  for (const std::wstring& name : tStartTagNames(text))
    if (const tcAttribute* a = HiddenFieldOf(dtd->FindElementByName(name), hidden)) return a;
  return nullptr;
}

}  // namespace

bool tErrorTextHiddenAmong(const tcNode* error, const std::vector<const tcAttribute*>& fields) {
  if (fields.empty()) return false;
  return tErrorTextHiddenBy(error, [&fields](uint32_t elementID, uint32_t attributeID) {
    for (const tcAttribute* a : fields)
      if (a && a->GetID() == attributeID && a->GetOwnerElement() && a->GetOwnerElement()->GetID() == elementID)
        return true;
    return false;
  });
}

bool tErrorTextHiddenBy(const tcNode* error, const std::function<bool(uint32_t, uint32_t)>& hidden,
                        const tcAttribute** field) {
  if (field) *field = nullptr;
  if (!error || !hidden) return false;
  const tcDTD* dtd = nullptr;
  for (const tcNode* n = error->GetParent(); n; n = n->GetParent()) {
    const tcElement* e = n->GetElement();
    if (const tcAttribute* a = HiddenFieldOf(e, hidden)) {
      if (field) *field = a;
      return true;
    }
    if (e && !dtd) dtd = e->GetDTD();
  }
  if (!error->IsClass(NODE_ERROR)) return false;
  const std::wstring text = static_cast<const tcErrorNode*>(error)->GetTextW();
  if (text.find(L'<') == std::wstring::npos) return false;
  if (!dtd)
    if (const tcDocument* doc = tGetNodeDoc(error)) dtd = doc->GetDTD();
  // Without a structure to tell the tags' types by, any tag may hide one.
  if (!dtd) return !tStartTagNames(text).empty();
  const tcAttribute* a = HiddenFieldInMarkup(text, dtd, hidden);
  if (field) *field = a;
  return a != nullptr;
}
