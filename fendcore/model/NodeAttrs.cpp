// Attribute values of nodes, cloning and tree comparison.
#include <algorithm>
#include <cwctype>
#include <memory>
#include <utility>

#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeTools.h"
#include "fendcore/model/References.h"
#include "fendcore/props/Properties.h"

namespace {
// Shrinks the half-open range [a, b) from both ends. Text of whitespace alone ends with a equal to
// b and gives an empty string; L"  ab " ends with a = 2 and b = 4 and gives L"ab".
std::wstring Trim(const std::wstring& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::iswspace(s[a])) ++a;
  while (b > a && std::iswspace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Gives at least one part, and keeps empty ones: L"a,,b" split at L"," gives L"a", L"" and L"b".
// TextToIDs relies on dropping the empty parts itself.
std::vector<std::wstring> Split(const std::wstring& s, const std::wstring& sep) {
  std::vector<std::wstring> out;
  // An empty separator would be found at start each time without moving start on, so the loop
  // below would never end.
  if (sep.empty()) {
    out.push_back(s);
    return out;
  }
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::wstring::npos ? std::wstring::npos : p - start));
    if (p == std::wstring::npos) break;
    start = p + sep.size();
  }
  return out;
}

// The stored form of a list value is one character per item, the character being the item's ID. An
// ID of 0 stands for no item and is left out.
std::wstring IDsToValue(const std::vector<uint32_t>& ids) {
  std::wstring v;
  for (uint32_t id : ids)
    if (id) v += (wchar_t)id;
  return v;
}

// Reads back what IDsToValue wrote, in the stored order.
std::vector<uint32_t> ValueToIDs(const std::wstring& v) {
  std::vector<uint32_t> ids;
  for (wchar_t c : v) ids.push_back((uint32_t)c);
  return ids;
}

// Orders IDs by their place in the list.
void SortByList(const tcAttrList* l, std::vector<uint32_t>& ids) {
  if (!l) return;
  // Stable, so IDs for which the list gives the same index keep the order they came in.
  std::stable_sort(ids.begin(), ids.end(),
                   [l](uint32_t a, uint32_t b) { return l->GetIndexFromID(a) < l->GetIndexFromID(b); });
}
}  // namespace

// Both IDs must match. CloneTreeFrom asks with attribute 0 to learn whether a whole child element
// type is to be left out.
bool tcCloneContext::IsIgnored(uint32_t element, uint32_t attr) const {
  for (const tcField& f : aIgnoreFields)
    if (f.idElement == element && f.idAttribute == attr) return true;
  return false;
}

// Notes a name once, in the order of first appearance, so a field that fails on many nodes of a
// tree shows up once in the warning.
void tcCloneContext::NoteNotCopied(const std::wstring& field) {
  if (std::find(aNotCopied.begin(), aNotCopied.end(), field) == aNotCopied.end()) aNotCopied.push_back(field);
}

// An empty string means that nothing was noted; otherwise the names are joined with a comma and a
// space and put into the localised message.
std::wstring tcCloneContext::NotCopiedWarning() const {
  if (aNotCopied.empty()) return std::wstring();
  std::wstring names;
  for (const std::wstring& f : aNotCopied) names += (names.empty() ? L"" : L", ") + f;
  return loc::TrFill("VALUES_NOT_COPIED_NO_FIELD", {names});
}

// The cast to const picks the other overload; without it this method would call itself. Dropping
// const again is allowed because the node itself is not const here.
tsAttrValue* tcNode::FindValue(uint32_t id) { return const_cast<tsAttrValue*>(std::as_const(*this).FindValue(id)); }
const tsAttrValue* tcNode::FindValue(uint32_t id) const { return Attrs().Find(id); }
// Definitions hang on the node's element type, so a node without an element has none, whatever
// values it is asked for.
const tcAttribute* tcNode::AttrByID(uint32_t id) const { return GetElement() ? GetElement()->FindAttributeByID(id) : nullptr; }

// Keeps "no value stored" apart from any stored text. For a list attribute the text is the raw
// string of item IDs, not the item names.
std::optional<std::wstring> tcNode::GetStoredValue(uint32_t id) const {
  const tsAttrValue* v = FindValue(id);
  if (!v) return std::nullopt;
  return v->Value();
}

// Points into the node's own value list, so it must not be kept across a call that adds or removes
// values.
const tcPackedValue* tcNode::GetStoredPacked(uint32_t id) const {
  const tsAttrValue* v = FindValue(id);
  return v ? &v->packed : nullptr;
}

void tcNode::SetStoredValue(uint32_t id, const std::wstring& value) { SetStoredPacked(id, tPackText(value)); }

// The setters that store a value end here. An empty value is never kept but removes the attribute,
// a present one is replaced in place, and a new one is appended, so that an ID occurs once in the
// list.
void tcNode::SetStoredPacked(uint32_t id, std::string_view packed) {
  if (packed.empty()) {
    RemoveAttribute(id);
    return;
  }
  if (tsAttrValue* v = FindValue(id)) {
    v->packed = packed;
  } else if (m_bLists) {
    AttrListAt()->push_back(tsAttrValue{id, tcPackedValue(packed)});
  } else {
    tASSERT(!"an attribute value set on a text node");
    return;
  }
  // A change of attribute 1 is announced after the new value is in place. RemoveAttribute and
  // RemoveAttributeListID give the same notice on their own paths.
  if (id == 1) HeadwordMayHaveChanged();
}

// Returns false when there was nothing to remove. The loop is left right after the erase, since
// the positions behind it have shifted.
bool tcNode::RemoveAttribute(uint32_t id) {
  if (!m_bLists) return false;
  tcAttrValueList& attrs = *AttrListAt();
  for (size_t i = 0; i < attrs.size(); ++i)
    if (attrs[i].id == id) {
      attrs.erase(attrs.begin() + i);
      if (id == 1) HeadwordMayHaveChanged();
      return true;
    }
  return false;
}

// A null attribute asks for the node's text. Otherwise the value is looked up by ID, and the
// definition in the node's own element type takes precedence over the one passed in, which serves
// only where the element type has none of that ID.
std::wstring tcNode::GetAttributeDisplayAsString(const tcAttribute* a, const std::wstring& sep) const {
  if (!a) return GetText();
  const tsAttrValue* v = FindValue(a->GetID());
  if (!v) return std::wstring();
  const tcAttribute* own = AttrByID(a->GetID());
  if (own) a = own;
  if (!a->IsList()) return v->Value();
  std::wstring out;
  // A flag rather than a test for empty output, because an item's text may itself be empty. The
  // number of separators thus follows the number of stored items: three items with an empty second
  // one give "a,,b".
  bool first = true;
  for (wchar_t c : v->Value()) {
    std::wstring t = a->GetList() ? a->GetList()->GetTextFromID((uint32_t)c) : std::wstring();
    if (!first) out += sep;
    out += t;
    first = false;
  }
  return out;
}

std::wstring tcNode::GetAttributeS(const tcAttribute* a) const { return GetAttributeDisplayAsString(a, L","); }

// Where the element type does not define the ID, the stored text is returned as it is, with no
// translation of list items.
std::wstring tcNode::GetAttributeSByID(uint32_t id) const {
  const tcAttribute* a = AttrByID(id);
  if (a) return GetAttributeS(a);
  const tsAttrValue* v = FindValue(id);
  return v ? v->Value() : std::wstring();
}

std::wstring tcNode::GetAttributeSByName(const std::wstring& name) const {
  const tcAttribute* a = GetElement() ? GetElement()->FindAttributeByName(name) : nullptr;
  return a ? GetAttributeS(a) : std::wstring();
}

std::wstring tcNode::GetAttributeSByIndex(int i) const {
  const tcAttribute* a = GetElement() ? GetElement()->GetAttribute(i) : nullptr;
  return a ? GetAttributeS(a) : std::wstring();
}

namespace {
// Skips leading whitespace, takes one optional sign and reads digits up to the first other
// character: L" -12abc" gives -12, and text without digits gives 0.
int ToInt(const std::wstring& s) {
  size_t i = 0;
  while (i < s.size() && std::iswspace(s[i])) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) neg = s[i++] == L'-';
  long long v = 0;
  for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
    v = v * 10 + (s[i] - L'0');
    // Tested after each digit, so v stays small enough for the next multiplication by ten.
    // L"-2147483648" also ends here, as its digits exceed the largest int by one, and the value
    // returned is still exact.
    if (v > 0x7FFFFFFFll) return neg ? (int)0x80000000u : 0x7FFFFFFF;  // saturate
  }
  return (int)(neg ? -v : v);
}
}  // namespace

// For a list attribute the number is the ID of the first stored item, not a number read from its
// text. A missing value gives 0, so 0 alone does not tell a stored "0" from none.
int tcNode::GetAttributeI(const tcAttribute* a) const {
  if (!a) return 0;
  const tsAttrValue* v = FindValue(a->GetID());
  if (!v || v->packed.empty()) return 0;
  const tcAttribute* own = AttrByID(a->GetID());
  if (own && own->IsList()) return (int)(uint32_t)tPackedTextFirst(v->packed);
  return ToInt(v->Value());
}

int tcNode::GetAttributeIByID(uint32_t id) const {
  const tcAttribute* a = AttrByID(id);
  if (a) return GetAttributeI(a);
  const tsAttrValue* v = FindValue(id);
  return v ? ToInt(v->Value()) : 0;
}

int tcNode::GetAttributeIByName(const std::wstring& name) const {
  const tcAttribute* a = GetElement() ? GetElement()->FindAttributeByName(name) : nullptr;
  return a ? GetAttributeI(a) : 0;
}

namespace {
// Item IDs named by text; unknown texts are added when create is set.
bool TextToIDs(const tcAttribute* a, const std::wstring& text, const std::wstring& sep, bool create, bool trim,
               std::vector<uint32_t>& ids) {
  tcAttrList* l = a->GetList();
  bool ok = true;
  // Only a multiple-choice list is split. For a single-choice list L"red, blue" is the name of one
  // item; for a multiple one with L"," it gives L"red" and L" blue", the latter matched as L"blue"
  // if trimming is on.
  std::vector<std::wstring> parts = a->IsMultiList() ? Split(text, sep) : std::vector<std::wstring>{text};
  for (std::wstring p : parts) {
    if (trim) p = Trim(p);
    if (p.empty()) continue;
    // 0 serves as "no such item" throughout, also for an attribute that has no list attached.
    uint32_t id = l ? l->FindIDByText(p) : 0;
    if (!id && create && l) id = l->AddListItem(p);
    if (!id) {
      // An unknown name makes the result false but does not end the loop, so the known names are
      // still gathered. The setters store those and pass the false on to their caller.
      ok = false;
      continue;
    }
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    if (!a->IsMultiList()) break;
  }
  // This list type keeps its items in list order instead of the order of the text: with a list of
  // a, b, c the text "c,a" is stored as a, c.
  if (a->GetType() == ATTR_LISTNS) SortByList(l, ids);
  return ok;
}
}  // namespace

// A trial run of the lookup with creation off, so neither the list nor a node changes. Blank parts
// name nothing and are passed over, so empty text gives true, as does an attribute that is no
// list.
bool tListTextNamesOnlyItems(const tcAttribute* a, const std::wstring& text, const std::wstring& sep) {
  if (!a || !a->IsList()) return true;
  std::vector<uint32_t> ids;
  return TextToIDs(a, text, sep, false, true, ids);
}

// Counterpart of GetAttributeDisplayAsString. For a list a result of false does not mean that
// nothing changed: the names that were found have replaced the old value.
bool tcNode::SetAttributeDisplayByString(const tcAttribute* a, const std::wstring& text, bool createItems,
                                         const std::wstring& sep) {
  // Here a null attribute means the node's own text, which only element nodes accept through this
  // call.
  if (!a) {
    if (!IsElementNode()) return false;
    SetOwnText(text);
    return true;
  }
  const tcAttribute* own = AttrByID(a->GetID());
  // Unlike reading, writing needs the node's own element type to define the ID; otherwise nothing
  // is stored.
  if (!own) return false;
  if (!own->IsList()) {
    SetStoredValue(own->GetID(), text);
    return true;
  }
  std::vector<uint32_t> ids;
  bool ok = TextToIDs(own, text, sep, createItems, true, ids);
  SetStoredValue(own->GetID(), IDsToValue(ids));
  return ok;
}

// Differs from SetAttributeDisplayByString in that unknown names are always added to the list, and
// that the caller decides on trimming, which then applies to plain values as well.
bool tcNode::SetAttributeDeprecatedByString(const tcAttribute* a, const std::wstring& text, bool trim,
                                            const std::wstring& sep) {
  if (!a) return SetAttributeDisplayByString(a, text, true, sep);
  const tcAttribute* own = AttrByID(a->GetID());
  if (!own) return false;
  if (!own->IsList()) {
    SetStoredValue(own->GetID(), trim ? Trim(text) : text);
    return true;
  }
  std::vector<uint32_t> ids;
  bool ok = TextToIDs(own, text, sep, true, trim, ids);
  SetStoredValue(own->GetID(), IDsToValue(ids));
  return ok;
}

bool tcNode::SetAttributeS(const tcAttribute* a, const std::wstring& text) {
  // Stops null here, because SetAttributeDisplayByString would take it as an order to replace the
  // node's text. The lookups by ID and by name hand over null when they find no attribute.
  if (!a) return false;
  return SetAttributeDisplayByString(a, text, false, L",");
}

bool tcNode::SetAttributePacked(const tcAttribute* a, std::string_view packed) {
  if (!a) return false;
  const tcAttribute* own = AttrByID(a->GetID());
  if (!own) return false;
  // Packed text for a list holds item names, while the stored value holds IDs, so it has to be
  // unpacked and looked up. Other values are stored packed as they come.
  if (own->IsList()) return SetAttributeDisplayByString(own, tUnpackText(packed), false, L",");
  SetStoredPacked(own->GetID(), packed);
  return true;
}

bool tcNode::SetAttributeSByID(uint32_t id, const std::wstring& text) { return SetAttributeS(AttrByID(id), text); }

bool tcNode::SetAttributeSByName(const std::wstring& name, const std::wstring& text) {
  return SetAttributeS(GetElement() ? GetElement()->FindAttributeByName(name) : nullptr, text);
}

// For a list attribute the number is an item ID: 0 or less clears the value and counts as success,
// and a positive ID must belong to the list or the old value stays. Other attributes store the
// number as decimal text.
bool tcNode::SetAttributeI(const tcAttribute* a, int value) {
  if (!a) return false;
  const tcAttribute* own = AttrByID(a->GetID());
  if (!own) return false;
  if (own->IsList()) {
    if (value <= 0) {
      RemoveAttribute(own->GetID());
      return true;
    }
    return SetAttributeListID(own, (uint32_t)value);
  }
  SetStoredValue(own->GetID(), std::to_wstring(value));
  return true;
}

bool tcNode::SetAttributeIByID(uint32_t id, int value) { return SetAttributeI(AttrByID(id), value); }

std::wstring tcNode::GetAttributeRaw(const tcAttribute* a) const {
  return GetAttributeDisplayAsString(a, LIST_SEPARATOR_RAW);
}

// Reads the form GetAttributeRaw writes. Names are matched without trimming, so an item whose text
// begins or ends with a space is still found, and unknown names are not added to the list.
bool tcNode::SetAttributeRaw(const tcAttribute* a, const std::wstring& raw) {
  if (!a) return false;
  const tcAttribute* own = AttrByID(a->GetID());
  if (!own) return false;
  if (!own->IsList()) {
    SetStoredValue(own->GetID(), raw);
    return true;
  }
  std::vector<uint32_t> ids;
  bool ok = TextToIDs(own, raw, LIST_SEPARATOR_RAW, false, false, ids);
  SetStoredValue(own->GetID(), IDsToValue(ids));
  return ok;
}

// Each stored character is taken as an item ID without a look at the attribute's type, so the
// result has a meaning for list attributes only.
std::vector<uint32_t> tcNode::GetAttributeListIDs(const tcAttribute* a) const {
  if (!a) return {};
  const tsAttrValue* v = FindValue(a->GetID());
  return v ? ValueToIDs(v->Value()) : std::vector<uint32_t>();
}

// The value is stored only after every ID has been found in the list, so one unknown ID leaves the
// old value untouched. Repeats are dropped and a single-choice list keeps the first: 3, 3, 5
// becomes 3, 5 on a multiple list and 3 on a single one.
bool tcNode::SetAttributeListIDs(const tcAttribute* a, const std::vector<uint32_t>& in) {
  if (!a) return false;
  const tcAttribute* own = AttrByID(a->GetID());
  if (!own || !own->IsList()) return false;
  std::vector<uint32_t> ids;
  for (uint32_t id : in) {
    if (!own->GetList() || own->GetList()->GetIndexFromID(id) < 0) return false;
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  if (!own->IsMultiList() && ids.size() > 1) ids.resize(1);
  if (own->GetType() == ATTR_LISTNS) SortByList(own->GetList(), ids);
  SetStoredValue(own->GetID(), IDsToValue(ids));
  return true;
}

bool tcNode::SetAttributeListID(const tcAttribute* a, uint32_t itemID) {
  return SetAttributeListIDs(a, std::vector<uint32_t>{itemID});
}

// On a single-choice list the new item replaces the old one. On a multiple list an item already
// present counts as success and changes nothing; a new one goes last, unless the list type sorts,
// and is checked by SetAttributeListIDs.
bool tcNode::AddAttributeListID(const tcAttribute* a, uint32_t itemID) {
  if (!a) return false;
  const tcAttribute* own = AttrByID(a->GetID());
  if (!own || !own->IsList()) return false;
  if (!own->IsMultiList()) return SetAttributeListID(own, itemID);
  std::vector<uint32_t> ids = GetAttributeListIDs(own);
  if (std::find(ids.begin(), ids.end(), itemID) != ids.end()) return true;
  ids.push_back(itemID);
  return SetAttributeListIDs(own, ids);
}

bool tcNode::HasAttributeListID(const tcAttribute* a, uint32_t itemID) const {
  std::vector<uint32_t> ids = GetAttributeListIDs(a);
  return std::find(ids.begin(), ids.end(), itemID) != ids.end();
}

// Works on the stored characters alone, so an item can be taken out of a value even when its list,
// or the element type, no longer knows it. One occurrence is erased, which is enough as the
// setters store an ID once.
bool tcNode::RemoveAttributeListID(const tcAttribute* a, uint32_t itemID) {
  if (!a) return false;
  tsAttrValue* v = FindValue(a->GetID());
  if (!v) return false;
  std::wstring ids = v->Value();
  size_t p = ids.find((wchar_t)itemID);
  if (p == std::wstring::npos) return false;
  ids.erase(p, 1);
  // This writes past SetStoredPacked, so its two duties are repeated below: an empty value is
  // removed, and a change of attribute 1 is announced. After RemoveAttribute v no longer points at
  // this value.
  v->packed = tPackText(ids);
  if (v->packed.empty())
    RemoveAttribute(a->GetID());
  else if (a->GetID() == 1)
    HeadwordMayHaveChanged();
  return true;
}

// Sorts for any list type, whereas the setters sort for ATTR_LISTNS only.
void tcNode::ReorderAttributeListItems(const tcAttribute* a) {
  const tcAttribute* own = a ? AttrByID(a->GetID()) : nullptr;
  if (!own || !own->IsList()) return;
  std::vector<uint32_t> ids = GetAttributeListIDs(own);
  SortByList(own->GetList(), ids);
  SetStoredValue(own->GetID(), IDsToValue(ids));
}

void tcNode::ResetAttributeValue(const tcAttribute* a) {
  if (!a) return;
  // The old value has to go first, because CreateDefaultAttrValue leaves a field that has a value
  // alone.
  RemoveAttribute(a->GetID());
  CreateDefaultAttrValue(a);
}

// Never replaces a value. A default that names list items is looked up with creation off, so a
// name the list lacks is not added to it.
void tcNode::CreateDefaultAttrValue(const tcAttribute* a) {
  const tcAttribute* own = a ? AttrByID(a->GetID()) : nullptr;
  if (!own || HasAttribute(own->GetID()) || !tDefaultFillsNodes(own->GetDefType(), own->GetDefault())) return;
  SetAttributeDisplayByString(own, own->GetDefault(), false, L",");
}

// ---------------------------------------------------------------- cloning

namespace {
// The namespace name a declaration of the node holds, escaped as in an
// attribute value.
std::wstring DeclaredNamespace(const tcNode& n, const tcAttribute* declaration) {
  std::wstring uri;
  // Escaping puts the name in the same form as those tDocumentNamespaces takes from the
  // properties, which matters because namespace names are compared as plain strings.
  tAppendXMLEscaped(uri, tPercentMarkupToText(n.GetAttributeDisplayAsString(declaration)), teXMLPlace::Attribute,
                    teXMLUnfit::Reference);
  return uri;
}
}  // namespace

const wchar_t* const kXMLNoNamespaceAttribute = L"nomyra-no-namespace";
const wchar_t* const kXMLElementPrefixAttribute = L"nomyra-prefix";

// Walks from the node up to the root, so the nearest declaration wins, and turns to the declared
// map only when no node has one. On false uri is left as it was.
bool tNamespaceAt(const tcNode* node, const std::wstring& prefix, const std::map<std::wstring, std::wstring>& declared,
                  std::wstring& uri) {
  const std::wstring name = prefix.empty() ? L"xmlns" : L"xmlns:" + prefix;
  for (const tcNode* n = node; n; n = n->GetParent()) {
    const tcElement* e = n->GetElement();
    if (!e) continue;
    // An element carrying this marker has no default namespace. It is looked at before xmlns and
    // ends the walk with an empty name, so that a default declared further up does not reach the
    // node.
    if (prefix.empty())
      if (const tcAttribute* none = e->FindAttributeByName(kXMLNoNamespaceAttribute); none && n->HasAttribute(none)) {
        uri.clear();
        return true;
      }
    const tcAttribute* a = e->FindAttributeByName(name);
    if (!a || !n->HasAttribute(a)) continue;
    uri = DeclaredNamespace(*n, a);
    return true;
  }
  // The map serves prefixes only; an unprefixed name with no declaration on the way up gives
  // false.
  const auto bound = prefix.empty() ? declared.end() : declared.find(prefix);
  if (bound == declared.end()) return false;
  uri = bound->second;
  return true;
}

// The first declaration of a prefix stays, since emplace does not replace. The dictionary node
// therefore goes before the sections, and these before the attributes kept in the properties.
// Default namespaces are not gathered.
std::map<std::wstring, std::wstring> tDocumentNamespaces(const tcDocument& doc) {
  std::map<std::wstring, std::wstring> known;
  auto fromNode = [&](const tcNode* n) {
    const tcElement* e = n ? n->GetElement() : nullptr;
    for (int k = 0; e && k < e->GetNumAttributes(); ++k) {
      const tcAttribute* a = e->GetAttribute(k);
      if (a->GetName().compare(0, 6, L"xmlns:") == 0 && n->HasAttribute(a)) {
        known.emplace(a->GetName().substr(6), DeclaredNamespace(*n, a));
      }
    }
  };
  fromNode(doc.GetDictionary());
  for (int i = 0; i < doc.GetNumSections(); ++i) fromNode(doc.GetSection(i));
  if (tcProperties* props = doc.GetProperties())
    for (const wchar_t* kept : {L"RootAttributes", L"TextAttributes", L"BodyAttributes"}) {
      const std::wstring root = props->GetValue(L"/TBX", kept, L"");
      // The blank in the search text makes the match begin at an attribute name, and 7 is the
      // length of the text. In ' xmlns:ab="u"' at is 0 and eq is 9, so the prefix is the two
      // characters from 7 and the name the one from 11. A value without a closing quote ends the
      // scan.
      for (size_t at = root.find(L" xmlns:"); at != std::wstring::npos; at = root.find(L" xmlns:", at + 1)) {
        const size_t eq = root.find(L"=\"", at);
        const size_t end = eq == std::wstring::npos ? eq : root.find(L'"', eq + 2);
        if (end == std::wstring::npos) break;
        known.emplace(root.substr(at + 7, eq - at - 7), root.substr(eq + 2, end - eq - 2));  // escaped already
      }
    }
  return known;
}

// Translates a prefixed name into the target's prefix for the same namespace. With a bound to U in
// the source and b bound to U in the target, "a:term" becomes "b:term". An empty result means that
// the target has no prefix for U, so callers must test for it. namespaced is set once the source's
// prefix is known to be bound.
std::wstring tCloneTargetName(const std::wstring& name, const tcCloneContext& ctx, bool* namespaced) {
  if (namespaced) *namespaced = false;
  const size_t colon = name.find(L':');
  if (colon == std::wstring::npos || colon == 0 || !ctx.pSourceDoc || !ctx.pTargetDoc ||
      ctx.pSourceDoc->GetDTD() == ctx.pTargetDoc->GetDTD())
    return name;
  const std::wstring prefix = name.substr(0, colon);
  // These two prefixes are reserved by XML itself and mean the same in each document.
  if (prefix == L"xml" || prefix == L"xmlns") return name;
  // Both maps are read at the first need and kept in the context, so a copy of a large tree does
  // not scan the documents for each name. Declarations added later are not seen through the same
  // context.
  if (!ctx.bNamespacesRead) {
    ctx.sourceNamespaces = tDocumentNamespaces(*ctx.pSourceDoc);
    ctx.targetNamespaces = tDocumentNamespaces(*ctx.pTargetDoc);
    ctx.bNamespacesRead = true;
  }
  const auto uri = ctx.sourceNamespaces.find(prefix);
  if (uri == ctx.sourceNamespaces.end()) return name;
  if (namespaced) *namespaced = true;
  // The target's own prefix for it first, else the first that names it.
  const auto same = ctx.targetNamespaces.find(prefix);
  if (same != ctx.targetNamespaces.end() && same->second == uri->second) return name;
  for (const auto& [own, ns] : ctx.targetNamespaces)
    if (ns == uri->second) return own + name.substr(colon);
  return std::wstring();
}

// Within one structure, or without a target document, the element type is its own counterpart.
// Otherwise a type that agrees in both ID and name is preferred, then one of the same name, and
// last one of the same ID alone.
tcElement* tCloneTargetElement(tcElement* src, const tcCloneContext& ctx) {
  if (!src) return nullptr;
  tcDocument* tgt = ctx.pTargetDoc;
  if (!tgt || (src->GetDTD() == tgt->GetDTD())) return src;
  tcDTD* dtd = tgt->GetDTD();
  bool namespaced = false;
  const std::wstring name = tCloneTargetName(src->GetName(), ctx, &namespaced);
  if (name.empty()) return nullptr;
  tcElement* e = dtd->GetElementByID(src->GetID());
  if (e && e->GetName() == name) return e;
  if (tcElement* byName = dtd->FindElementByName(name)) return byName;
  // Two files' structures give their IDs apart: the type of the ID there
  // is no element of that namespace.
  return namespaced ? nullptr : e;
}

namespace {
// Adds the missing element type to the target's structure, but only if the context asks for
// merging; otherwise null goes back to the caller.
tcElement* MapElement(tcElement* src, tcCloneContext& ctx) {
  tcElement* e = tCloneTargetElement(src, ctx);
  if (e || !src || !ctx.bMergeDTDs) return e;
  // Added under the target's prefix of its namespace; not where it has none.
  const std::wstring name = tCloneTargetName(src->GetName(), ctx);
  if (name.empty()) return nullptr;
  tcDTD* dtd = ctx.pTargetDoc->GetDTD();
  // The source's ID is kept if it is free in the target. If it is taken, 0 is passed instead, so
  // that two element types do not claim one ID.
  e = dtd->AddElement(name, src->GetClass(), dtd->GetElementByID(src->GetID()) ? 0 : src->GetID(),
                      src->GetFlags());
  if (!e) return nullptr;
  for (int i = 0; i < src->GetNumAttributes(); ++i) {
    tcAttribute* sa = src->GetAttribute(i);
    tcAttribute* na = e->AddAttribute(sa->GetName(), sa->GetType(), sa->GetDefType(), sa->GetID());
    if (!na) continue;
    na->SetFlags(sa->GetFlags());
    na->SetDefault(sa->GetDefault());
    if (sa->GetList()) {
      // A list of the same name is used as it stands and gets no items here; only a new list is
      // filled. Item IDs may then differ from the source's, which is why CopyValuesTo matches
      // items by text.
      tcAttrList* l = dtd->FindListByName(sa->GetList()->GetName());
      if (!l) {
        l = dtd->AddAttrList(sa->GetList()->GetName());
        if (l)
          for (const tcListItem& it : sa->GetList()->GetItems()) l->AddListItem(it.sText);
      }
      na->SetList(l);
    }
  }
  return e;
}

// Whether the copy of src, of element type e, takes src's values as they
// are and no default besides: of src's own element type, or wherever the
// context asks it to hold what the source holds. Otherwise it is a node new
// to that structure, made with the defaults of its fields.
bool CopyHoldsWhatTheSourceHolds(const tcNode* src, const tcElement* e, const tcCloneContext& ctx) {
  return e && (e == src->GetElement() || ctx.bAsTheSourceHolds);
}

// The node a copy of src goes into: without defaults where it holds what
// src holds, else with them.
tcNode* NewNodeLike(const tcNode* src, tcElement* e, tcDocument* doc, const tcCloneContext& ctx) {
  // Text, CDATA and error nodes are chosen by class before the element type is looked at. Without
  // a target document the node is created detached.
  switch (src->GetClassType()) {
    case NODE_TEXTNODE: return doc ? doc->AllocateTextNode() : new tcText();
    case NODE_CDATA: return doc ? (tcText*)doc->AllocateCDataNode() : new tcCDATA();
    case NODE_ERROR: return doc ? (tcText*)doc->AllocateErrorNode(0, L"") : new tcErrorNode();
    default: break;
  }
  if (doc && e) return doc->AllocateElement(e, true, /*without defaults*/ CopyHoldsWhatTheSourceHolds(src, e, ctx));
  return tcDocument::NewNodeOfClass(src->GetClassType(), e);
}

}  // namespace

// A copy that holds what its source holds holds nothing else but for the
// fields the copy leaves out: those take their default as on a new node.
void tcNode::CreateDefaultsOfFieldsLeftOut(const tcCloneContext& ctx) {
  // Tests for the same two reasons, the flag and the ignore list, for which CopyValuesTo skips a
  // value. A field that did get a value is left alone by CreateDefaultAttrValue.
  const tcElement* e = GetElement();
  if (!e) return;
  for (int i = 0; i < e->GetNumAttributes(); ++i) {
    const tcAttribute* a = e->GetAttribute(i);
    if (a && !a->GetDefault().empty() &&
        (a->HasFlag(ATTRFLAG_NOCLONE) || ctx.IsIgnored(GetElementTypeID(), a->GetID())))
      CreateDefaultAttrValue(a);
  }
}

// Copies this node without its children. The result may be null, either because the target has no
// matching element type, which is noted in the context, or because no node could be made.
tcNode* tcNode::Clone(tcCloneContext& ctx) const {
  tcElement* e = MapElement(GetElement(), ctx);
  if (GetElement() && !e) {
    // No such element type in the target: the copy leaves the node out,
    // and says so.
    ctx.NoteNotCopied(GetElement()->GetName());
    return nullptr;
  }
  tcDocument* doc = ctx.pTargetDoc;
  tcNode* n = NewNodeLike(this, e, doc, ctx);
  if (!n) return nullptr;
  // Without a target document the text classes are made with no element type, so it is set here,
  // before the content copy looks at it.
  if (!doc) n->SetElement(e);
  CopyContentTo(n, ctx);
  // Runs after the content copy, so that copied values stand and only the gaps are filled. A node
  // of another type was already made with its defaults.
  if (doc && CopyHoldsWhatTheSourceHolds(this, e, ctx)) n->CreateDefaultsOfFieldsLeftOut(ctx);
  return n;
}

void tcNode::CopyContentTo(tcNode* to, tcCloneContext& ctx) const {
  // The casts rest on the node kind agreeing with the class of this node. Kinds without content of
  // their own copy their attribute values only.
  switch (GetNodeKind()) {
    case NODEKIND_ENTRY:
    case NODEKIND_SUBENTRY: static_cast<const tcEntry*>(this)->CopyOwnContentTo(to, ctx); return;
    case NODEKIND_TEXT:
    case NODEKIND_CDATA: static_cast<const tcText*>(this)->CopyOwnContentTo(to, ctx); return;
    case NODEKIND_ERROR: static_cast<const tcErrorNode*>(this)->CopyOwnContentTo(to, ctx); return;
    case NODEKIND_REFERENCES: static_cast<const tcReferences*>(this)->CopyOwnContentTo(to, ctx); return;
    default: CopyValuesTo(to, ctx); return;
  }
}

void tcNode::CopyValuesTo(tcNode* to, tcCloneContext& ctx) const {
  const tcElement* te = to->GetElement();
  // A target that cannot hold attribute values, such as a text node, is left as it is.
  if (!to->m_bLists || Attrs().empty()) return;
  tcAttrValueList& toAttrs = *to->AttrListAt();
  toAttrs.reserve(toAttrs.size() + Attrs().size());
  for (const tsAttrValue& v : Attrs()) {
    const tcAttribute* sa = AttrByID(v.id);
    if (sa && sa->HasFlag(ATTRFLAG_NOCLONE)) continue;
    if (ctx.IsIgnored(GetElementTypeID(), v.id)) continue;
    if (!sa && te && te != GetElement() && te->FindAttributeByID(v.id)) {
      // A value whose field the source's structure no longer has: in
      // another structure its ID names an unrelated field, which it must
      // not fill.
      ctx.NoteNotCopied(loc::TrFill("VALUES_NOT_COPIED_FIELD_NUMBER", {GetElement()->GetName(), std::to_wstring(v.id)}));
      continue;
    }
    // The ID means the same on both sides, or there is no definition to translate it by, so the
    // value is copied under its own ID.
    if (te == GetElement() || !sa || !te) {
      // A value already there (a default the node was made with) is
      // replaced: a field holds one value.
      if (to->FindValue(v.id))
        to->SetStoredPacked(v.id, v.packed.view());
      else
        toAttrs.push_back(v);
      continue;
    }
    // Another element type: an ID there names an unrelated field, so the
    // value goes only to the field of its name, of the same kind, list
    // items by their text.
    const tcAttribute* ta = te->FindAttributeByName(tCloneTargetName(sa->GetName(), ctx));
    const std::wstring field = GetElement()->GetName() + L"/" + sa->GetName();
    // Plain values need the same type on both sides. For two lists the types may differ, as their
    // items are matched one by one below.
    if (!ta || sa->IsList() != ta->IsList() || (!sa->IsList() && sa->GetType() != ta->GetType())) {
      ctx.NoteNotCopied(field);
      continue;
    }
    if (!sa->IsList()) {
      to->SetStoredPacked(ta->GetID(), v.packed.view());
      continue;
    }
    const std::vector<uint32_t> ids = GetAttributeListIDs(sa);
    std::vector<uint32_t> items;
    // Several items do not fit a single-choice list, and a field without a list can take none.
    // Such a value is dropped whole and noted, not cut down to its first item.
    bool placed = ta->GetList() != nullptr && (ta->IsMultiList() || ids.size() <= 1);
    for (size_t i = 0; placed && i < ids.size(); ++i) {
      const std::wstring text = sa->GetList() ? sa->GetList()->GetTextFromID(ids[i]) : std::wstring();
      // If both fields share one list object the ID holds as it is. Otherwise the item is found by
      // its text, and an item without text counts as not found.
      uint32_t item = sa->GetList() == ta->GetList() ? ids[i] : text.empty() ? 0 : ta->GetList()->FindIDByText(text);
      if (!item && !text.empty() && ctx.bMergeDTDs) item = ta->GetList()->AddListItem(text);
      // One item that cannot be placed ends the loop and gives up the whole value. With a, b in
      // the source and only a in the target's list, nothing is stored and the field is noted,
      // unless merging adds b.
      placed = item != 0;
      items.push_back(item);
    }
    if (!placed || !to->SetAttributeListIDs(ta, items)) ctx.NoteNotCopied(field);
  }
}

namespace {
// Whether the copies of source's children go into to in to's structure's
// order of its child types: a copy into another structure (another file's
// termbase) that holds elements alone, no text (whose inline elements stand
// where its text has them).
bool InTargetOrder(const tcNode* source, const tcNode* to) {
  if (!source->GetElement() || !to->GetElement() || source->GetElement()->GetDTD() == to->GetElement()->GetDTD())
    return false;
  for (const tcNode* c : source->GetChildren())
    if (!c->GetElement()) return false;
  return true;
}
}  // namespace

// If this node cannot be copied its whole subtree is left out, as the children would have no
// parent. A child that cannot be copied is skipped, and its siblings still follow.
tcNode* tcNode::CloneTree(tcCloneContext& ctx) const {
  tcNode* n = Clone(ctx);
  if (!n) return nullptr;
  const bool ordered = InTargetOrder(this, n);
  for (tcNode* c : Kids()) {
    tcNode* cc = c->CloneTree(ctx);
    if (cc && ordered)
      n->AddChildOrdered(cc);
    else if (cc)
      n->AddChildLast(cc);
  }
  return n;
}

// Fills an existing node and keeps its element type and children. The content goes into a scratch
// node first, because the copy rules would replace values that must stay when bOverwriteAttributes
// is off.
void tcNode::CloneFrom(const tcNode* source, tcCloneContext& ctx) {
  if (!source || source == this) return;
  // The source's own copy rules fill a detached node of this node's class.
  tNodePtr<tcNode> scratch(tcDocument::NewNodeOfClass(GetClassType(), GetElement()));
  if (!scratch || scratch->GetClassType() != source->GetClassType()) {
    // Another class: only the attribute values carry over.
    scratch.reset(new tcNode(GetElement()));
    source->CopyValuesTo(scratch.get(), ctx);
  } else {
    // Switched off for the copy into the scratch node, which is gone when this method returns and
    // so must not end up among the references to be settled later. The caller's setting is put
    // back right after.
    const bool refsAtEnd = ctx.bRefsAtEnd;
    ctx.bRefsAtEnd = false;
    source->CopyContentTo(scratch.get(), ctx);
    ctx.bRefsAtEnd = refsAtEnd;
    if (tcText* to = tNodeCast<tcText>(this)) to->SetText(static_cast<tcText*>(scratch.get())->GetTextW());
    if (IsClass(NODE_REFERENCES)) {
      if (ctx.bRefsAtEnd) {
        // The two lists run in parallel: the source at one position belongs to the target at the
        // same position, so both must grow together.
        ctx.apRefL.push_back(const_cast<tcNode*>(source));
        ctx.apRefR.push_back(this);
      } else {
        static_cast<tcReferences*>(this)->SetRefs(static_cast<tcReferences*>(scratch.get())->GetRefs());
      }
    }
  }
  if (!m_bLists || !scratch->m_bLists) return;  // a text node takes no attribute values
  tcAttrValueList& from = *scratch->AttrListAt();
  for (tsAttrValue& v : from)
    if (ctx.bOverwriteAttributes || !FindValue(v.id)) SetStoredPacked(v.id, std::move(v.packed));
  from.clear();
}

void tcNode::CloneTreeFrom(const tcNode* source, tcCloneContext& ctx) {
  // A source above this node is refused too: its copy would be added inside the very tree that is
  // being walked.
  if (!source || source == this || IsDescendantOf(source)) return;
  CloneFrom(source, ctx);
  if (!m_bLists) return;  // a text node has no children
  // The children present before the copy are the ones a duplicate is
  // looked for among.
  const std::vector<tcNode*> before =
      ctx.bSkipDuplicates ? std::vector<tcNode*>(Kids().begin(), Kids().end()) : std::vector<tcNode*>();
  const bool ordered = InTargetOrder(source, this);
  for (const tcNode* c : source->GetChildren()) {
    // Skips the child with everything below it when its element type as a whole is on the ignore
    // list.
    if (c->GetElement() && ctx.IsIgnored(c->GetElementTypeID(), 0)) continue;
    if (ctx.bSkipDuplicates) {
      bool duplicate = false;
      for (size_t i = 0; i < before.size() && !duplicate; ++i) {
        // A fresh context for each pair, so no counts carry over. Types and attributes pair by
        // name, as IDs may differ between structures. Copies added in this run are not in before,
        // so two equal children of the source are both copied if none was there already.
        tsCompareContext cmp;
        cmp.bAttrsByName = true;
        cmp.bElementTypesByName = true;
        cmp.bElementTypeIDs = false;
        duplicate = before[i]->CompareTree(c, cmp);
      }
      if (duplicate) continue;
    }
    if (tcNode* copy = c->CloneTree(ctx)) {
      if (ordered)
        AddChildOrdered(copy);
      else
        AddChildLast(copy);
    }
  }
}

// With the same document on both sides each element type maps to itself.
tcNode* tcNode::CloneTree() const {
  tcCloneContext ctx;
  ctx.pSourceDoc = GetDoc();
  ctx.pTargetDoc = GetDoc();
  return CloneTree(ctx);
}

// ---------------------------------------------------------------- comparison

namespace {
bool SameElement(const tcNode* a, const tcNode* b, const tsCompareContext& ctx) {
  if (a->GetClassType() != b->GetClassType()) return false;
  tcElement* ea = a->GetElement();
  tcElement* eb = b->GetElement();
  // Two nodes of one class without element types pair, such as two text nodes; a node with one
  // never pairs with a node without.
  if (!ea || !eb) return ea == eb;
  // By name, by ID, or both; with neither, elements of a class pair.
  if (ctx.bElementTypesByName && ea->GetName() != eb->GetName()) return false;
  if (ctx.bElementTypeIDs && ea->GetID() != eb->GetID()) return false;
  return true;
}

// Each list tells the difference from its own side, with its own node first. A one-sided
// difference goes into one list, while a differing pair is counted once but entered in both.
void AddDiff(tsCompareContext& ctx, int type, const tcNode* l, tcAttribute* la, const tcNode* r, tcAttribute* ra) {
  if (type == DIFF_ONLYLEFT) {
    ++ctx.nOnlyLeft;
    ctx.aLeft.push_back({type, const_cast<tcNode*>(l), la, const_cast<tcNode*>(r), ra});
  } else if (type == DIFF_ONLYRIGHT) {
    ++ctx.nOnlyRight;
    ctx.aRight.push_back({type, const_cast<tcNode*>(r), ra, const_cast<tcNode*>(l), la});
  } else {
    ++ctx.nDiffering;
    ctx.aLeft.push_back({type, const_cast<tcNode*>(l), la, const_cast<tcNode*>(r), ra});
    ctx.aRight.push_back({type, const_cast<tcNode*>(r), ra, const_cast<tcNode*>(l), la});
  }
}

// A missing subtree counts as one difference whatever its size: a lone child with ten descendants
// adds 1, not 11.
void CountSubtree(tsCompareContext& ctx, const tcNode* n, bool left) {
  if (left)
    AddDiff(ctx, DIFF_ONLYLEFT, n, nullptr, nullptr, nullptr);
  else
    AddDiff(ctx, DIFF_ONLYRIGHT, nullptr, nullptr, n, nullptr);
}

void CompareAttrs(const tcNode* l, const tcNode* r, tsCompareContext& ctx) {
  // Text nodes differ by their text alone. The cast of r relies on callers having found both nodes
  // to be of the same class with SameElement.
  if (l->IsKindOfClass(NODE_TEXTNODE)) {
    if (static_cast<const tcText*>(l)->GetTextW() != static_cast<const tcText*>(r)->GetTextW())
      AddDiff(ctx, DIFF_ATTRIBUTE, l, nullptr, r, nullptr);
    return;
  }
  tcElement* el = l->GetElement();
  tcElement* er = r->GetElement();
  if (!el || !er) return;
  const auto ignored = [&](const tcAttribute* a) {
    return std::find(ctx.aIgnoredAttributes.begin(), ctx.aIgnoredAttributes.end(), a) != ctx.aIgnoredAttributes.end();
  };
  // Right-hand attributes dealt with in the first pass. The second pass reports those that are not
  // in here and have a value.
  std::vector<tcAttribute*> seenRight;
  for (int i = 0; i < el->GetNumAttributes(); ++i) {
    tcAttribute* a = el->GetAttribute(i);
    if (a->HasFlag(ATTRFLAG_NOCOMPARE)) continue;
    // Attribute IDs are one structure's numbering: within a structure an
    // attribute pairs by its ID, across two structures (made apart, each
    // numbering its own) by its place among the element's attributes.
    tcAttribute* b = ctx.bAttrsByName        ? er->FindAttributeByName(a->GetName())
                     : el->GetDTD() == er->GetDTD() ? er->FindAttributeByID(a->GetID())
                     : i < er->GetNumAttributes()   ? er->GetAttribute(i)
                                                    : nullptr;
    // Ignoring either side of a pair ignores both, so the partner is marked as seen to keep the
    // second pass from reporting it.
    if (ignored(a) || (b && ignored(b))) {
      if (b) seenRight.push_back(b);
      continue;
    }
    bool lh = l->HasAttribute(a->GetID());
    // On a type mismatch under strict types b is not marked as seen, so values on both sides give
    // two one-sided differences instead of one differing pair.
    if (!b || (ctx.bStrictAttrTypes && b->GetType() != a->GetType())) {
      if (lh) AddDiff(ctx, DIFF_ONLYLEFT, l, a, r, nullptr);
      continue;
    }
    seenRight.push_back(b);
    bool rh = r->HasAttribute(b->GetID());
    // Values are compared as displayed, so list fields are equal when their item texts are, even
    // if the item IDs differ. A field empty on both sides is no difference.
    if (lh && !rh)
      AddDiff(ctx, DIFF_ONLYLEFT, l, a, r, b);
    else if (!lh && rh)
      AddDiff(ctx, DIFF_ONLYRIGHT, l, a, r, b);
    else if (lh && rh && l->GetAttributeDisplayAsString(a) != r->GetAttributeDisplayAsString(b))
      AddDiff(ctx, DIFF_ATTRIBUTE, l, a, r, b);
  }
  for (int i = 0; i < er->GetNumAttributes(); ++i) {
    tcAttribute* b = er->GetAttribute(i);
    if (b->HasFlag(ATTRFLAG_NOCOMPARE) || ignored(b)) continue;
    if (std::find(seenRight.begin(), seenRight.end(), b) != seenRight.end()) continue;
    if (r->HasAttribute(b->GetID())) AddDiff(ctx, DIFF_ONLYRIGHT, l, nullptr, r, b);
  }
  // References are compared position by position, so a different order counts as a difference.
  // However many of them differ, the node gets one entry.
  if (l->IsClass(NODE_REFERENCES) && r->IsClass(NODE_REFERENCES)) {
    const auto& ra = static_cast<const tcReferences*>(l)->GetRefs();
    const auto& rb = static_cast<const tcReferences*>(r)->GetRefs();
    bool same = ra.size() == rb.size();
    for (size_t i = 0; same && i < ra.size(); ++i)
      same = ra[i].idEntry == rb[i].idEntry && ra[i].idRefType == rb[i].idRefType && ra[i].aidSenses == rb[i].aidSenses;
    if (!same) AddDiff(ctx, DIFF_ATTRIBUTE, l, nullptr, r, nullptr);
  }
}

void ComparePair(const tcNode* l, const tcNode* r, tsCompareContext& ctx);

void CompareChildren(const tcNode* l, const tcNode* r, tsCompareContext& ctx) {
  const auto& lc = l->GetChildren();
  const auto& rc = r->GetChildren();
  // Marks the right-hand children that found a partner, so that what is left over can be reported
  // after the loop.
  std::vector<bool> used(rc.size(), false);
  for (size_t i = 0; i < lc.size(); ++i) {
    const tcNode* a = lc[i];
    int match = -1;
    if (ctx.bNodeIDs) {
      for (size_t j = 0; j < rc.size() && match < 0; ++j)
        if (!used[j] && rc[j]->GetID() == a->GetID() && SameElement(a, rc[j], ctx)) match = (int)j;
    } else {
      // The k-th child of a type pairs with the k-th child of that type.
      int k = 0;
      // k counts the earlier left children of the same type, and the scan below passes over that
      // many on the right. With A, B, A on the left and A, A, B on the right, the third left child
      // has k = 1, skips the first A and takes the second. Distinct left children thus get
      // distinct partners.
      for (size_t p = 0; p < i; ++p)
        if (SameElement(lc[p], a, ctx)) ++k;
      for (size_t j = 0; j < rc.size() && match < 0; ++j)
        if (SameElement(rc[j], a, ctx) && k-- == 0) match = (int)j;
    }
    if (match < 0) {
      CountSubtree(ctx, a, true);
      continue;
    }
    used[match] = true;
    ComparePair(a, rc[match], ctx);
  }
  for (size_t j = 0; j < rc.size(); ++j)
    if (!used[j]) CountSubtree(ctx, rc[j], false);
}

// Calls itself through CompareChildren, so a matched pair is followed down to its leaves.
void ComparePair(const tcNode* l, const tcNode* r, tsCompareContext& ctx) {
  CompareAttrs(l, r, ctx);
  CompareChildren(l, r, ctx);
}
}  // namespace

bool tcNode::CompareTree(const tcNode* other, tsCompareContext& ctx) const {
  // The context's counters run on over several calls, so the result is judged by whether this call
  // added to them.
  int before = ctx.nDiffering + ctx.nOnlyLeft + ctx.nOnlyRight;
  if (!other) {
    CountSubtree(ctx, this, true);
  } else if (!SameElement(this, other, ctx)) {
    // Roots of different types are not looked into: each side is entered once as a whole, which
    // makes two differences.
    CountSubtree(ctx, this, true);
    CountSubtree(ctx, other, false);
  } else {
    ComparePair(this, other, ctx);
  }
  return ctx.nDiffering + ctx.nOnlyLeft + ctx.nOnlyRight == before;
}
