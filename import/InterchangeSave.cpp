#include "import/InterchangeSave.h"

#include <wx/filename.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "common/DocumentHelpers.h"
#include "common/Services.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/MarkupBeforeLeaving.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeTools.h"
#include "fendcore/model/References.h"
#include "fendcore/props/Properties.h"
#include "common/LanguageSets.h"
#include "import/ImportUIHooks.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "import/XMLFileForm.h"
#include "import/XMLImporter.h"
#include "fendcore/loc/Localisation.h"

teInterchange tInterchangeOfTag(const std::wstring& tag) {
  if (tag == L"TBXImporter" || tag == L"TBXImpIATE") return teInterchange::TBX;
  if (tag == L"TMXImporter") return teInterchange::TMX;
  if (tag == L"XLIFFImporter") return teInterchange::XLIFF;
  return teInterchange::None;
}

const wchar_t* tInterchangeName(teInterchange format) {
  switch (format) {
    case teInterchange::TBX: return L"TBX";
    case teInterchange::TMX: return L"TMX";
    case teInterchange::XLIFF: return L"XLIFF";
    default: return L"";
  }
}

namespace {

// Generic XML is ruled out explicitly, so a document that passes the term test but is generic XML
// cannot be saved as a termbase.
bool IsTermbase(const tcDocument& doc) { return tIsTermDocument(&doc) && !tDocIsGenericXML(&doc); }

// What the document is, as the refusals name it.
std::wstring Kind(const tcDocument& doc) {
  if (doc.DocumentTypeIs(L"TMX")) return loc::Tr("INTERCHANGE_KIND_TMX");
  if (doc.DocumentTypeIs(L"XLIFF")) return loc::Tr("INTERCHANGE_KIND_XLIFF");
  if (doc.DocumentTypeIs(L"XML")) return loc::Tr("INTERCHANGE_KIND_XML");
  if (IsTermbase(doc)) return loc::Tr("INTERCHANGE_KIND_TERMBASE");
  return loc::Tr("INTERCHANGE_KIND_DICTIONARY");
}

}  // namespace

std::vector<const tcEntry*> tEntriesInTheOrderMade(const tcDocument& doc) {
  std::vector<const tcEntry*> entries;
  for (int s = 0; s < doc.GetNumSections(); ++s)
    for (int i = 0; i < doc.GetSection(s)->GetNumEntries(); ++i) entries.push_back(doc.GetSection(s)->GetEntry(i));
  std::stable_sort(entries.begin(), entries.end(),
                   [](const tcEntry* a, const tcEntry* b) { return a->GetID() < b->GetID(); });
  return entries;
}

namespace {

// The headwords named, the first ten and "…" for more.
std::wstring Listed(const std::vector<std::wstring>& names, size_t most) {
  std::wstring list;
  const size_t shown = std::min(names.size(), most);
  for (size_t i = 0; i < shown; ++i) list += (i ? L", \u201C" : L"\u201C") + names[i] + L"\u201D";
  if (shown < names.size()) list += L", \u2026";
  return list;
}

// A termbase read from a TBX file holds a concept by its terms, each a
// line of its language. An entry that came in without one (a merge of the
// program's own XML of a dictionary: a headword and its senses) would be
// written as a concept with nothing in it: the refusal names such entries.
std::wstring ConceptsWithoutTerms(const tcDocument& doc, teInterchange format) {
  if (!tTermbaseReadFromTBX(doc)) return std::wstring();
  std::vector<std::wstring> names;
  for (const tcEntry* e : tEntriesInTheOrderMade(doc)) {
    const std::wstring headword = e->GetLemmaSignL();
    if (headword.empty() || headword == kTBXHeaderLemma) continue;
    bool terms = false;
    for (int i = 0; !terms && i < e->GetNumChildren(); ++i) terms = tIsTermLine(e->GetChild(i));
    if (!terms) names.push_back(headword);
  }
  if (names.empty()) return std::wstring();
  return loc::TrFill("INTERCHANGE_REFUSED_ENTRIES_WITHOUT_TERMS", {tInterchangeName(format),
                                                                  std::to_wstring(names.size()), Listed(names, 10),
                                                                  tInterchangeName(format)});
}

// The names TBX gives the elements of a concept, a language set and a
// term (its fields, their groups and notes, the term groups of either
// form) and of their text (highlights, codes): the writer writes them as
// TBX, and a TBX reader reads them as such.
bool IsTBXName(const std::wstring& name) {
  static const std::set<std::wstring> kNames = {
      L"admin",   L"adminGrp",    L"adminNote",   L"date",     L"descrip",      L"descripGrp", L"descripNote",
      L"note",    L"ref",         L"xref",        L"transac",  L"transacGrp",   L"transacNote", L"termNote",
      L"termNoteGrp", L"termComp", L"termCompGrp", L"termCompList", L"termSec", L"tig",        L"ntig",
      L"termGrp", L"term",        L"langSec",     L"langSet",  L"hi",           L"foreign",    L"bpt",
      L"ept",     L"ph",          L"it",          L"sc",       L"ec"};
  return kNames.count(name) > 0;
}

// An element type TBX has no place for: no line of terms (a "Term" of its
// own), none of the termbase's own structure or its cross-references, of
// none of TBX's names, under no namespace (a module's data category or
// another tool's element goes back under its prefix).
bool IsOtherVocabularyType(const tcElement& e) {
  const int kind = e.GetClass();
  if (kind == NODE_DICTIONARY || kind == NODE_SECTION || kind == NODE_ENTRY || kind == NODE_REFERENCES) return false;
  const std::wstring& name = e.GetName();
  return !e.FindAttributeByName(L"Term") && name.find(L':') == std::wstring::npos && !IsTBXName(name);
}

bool IsBookkeeping(const tcAttribute* a, bool entry);

// An attribute TBX has no place for: none of TBX's (an id, a field's type,
// a cross-reference's target, a code's numbers), of XML's or under a
// namespace, no line's term, no mark the program keeps to write its file
// again and no bookkeeping of the program's (an entry's headword and
// homonym number, its users and dates). A glossary's "Category" of its
// entries is one: written on a concept, no TBX reader takes it for a field.
bool IsOtherVocabularyAttribute(const tcAttribute& a) {
  static const std::set<std::wstring> kNames = {
      L"id", L"type", L"target", L"datatype", L"i", L"x", L"pos", L"assoc", L"style", L"corresp", L"Term"};
  const tcElement* owner = a.GetOwnerElement();
  if (!owner || owner->GetClass() == NODE_DICTIONARY || owner->GetClass() == NODE_SECTION) return false;
  if (IsBookkeeping(&a, owner->GetClass() == NODE_ENTRY)) return false;
  const std::wstring& name = a.GetName();
  return !tIsXMLMachineryAttribute(&a) && name.find(L':') == std::wstring::npos && !kNames.count(name);
}

// An element of such a type, but for one the file wrote in no namespace
// (xmlns=""), which goes back so.
bool IsOtherVocabulary(const tcNode& n) {
  const tcElement* e = n.GetElement();
  if (!IsOtherVocabularyType(*e)) return false;
  const tcAttribute* none = e->FindAttributeByName(kXMLNoNamespaceAttribute);
  return !(none && n.HasAttribute(none));
}

// The entries named, and what of theirs (nameOf: "" for nothing to
// name), each once in the order found.
template <class Pairs, class NameOf>
void NamedEntries(const Pairs& pairs, const NameOf& nameOf, std::vector<std::wstring>& entries,
                  std::vector<std::wstring>& kinds) {
  const tcEntry* last = nullptr;
  for (const auto& [entry, what] : pairs) {
    const std::wstring name = nameOf(what);
    if (name.empty()) continue;
    if (entry != last) {
      std::wstring headword = entry->GetLemmaSignL();
      entries.push_back(headword.empty() ? L"c" + std::to_wstring(entry->GetID()) : headword);
      last = entry;
    }
    if (std::find(kinds.begin(), kinds.end(), name) == kinds.end()) kinds.push_back(name);
  }
}

// The cross-references of a type TBX writes no ref for: a TBX writer
// writes each as TBX-Basic's one kind, a ref of the type crossReference,
// which says what "see" says (and what one of no type of the structure's
// says); another type ("compare", "antonym", one of the user's) would be
// lost. Each entry holding one, with that type, in the order found;
// types caches the types by ID.
using tTypedReferences = std::vector<std::pair<const tcEntry*, const tcRefType*>>;
void NoteTypedReferences(const tcDTD& dtd, const tcEntry& entry, const tcReferences& refs,
                         std::unordered_map<uint32_t, const tcRefType*>& types, tTypedReferences& out) {
  for (int i = 0; i < refs.GetNumRefEntries(); ++i) {
    if (!refs.GetRefEntry(i)) continue;  // points nowhere: not written
    const uint32_t id = refs.GetRefType(i);
    auto known = types.try_emplace(id, nullptr);
    if (known.second) {
      const tcRefType* type = dtd.GetCrossRefTypeByID(static_cast<int>(id));
      if (type && type->GetName() != L"see" && type->GetName() != L"crossReference") known.first->second = type;
    }
    if (known.first->second) out.emplace_back(&entry, known.first->second);
  }
}

// Whether the structure lets an entry hold a cross-reference of a type.
bool MayHoldTypedReferences(const tcDTD* dtd) {
  if (!dtd || dtd->GetNumCrossRefTypes() == 0) return false;
  for (int i = 0; i < dtd->GetNumElements(); ++i)
    if (dtd->GetElement(i) && dtd->GetElement(i)->GetClass() == NODE_REFERENCES) return true;
  return false;
}

// The sentence of key naming the entries of typed and their types.
std::wstring TypedReferencesText(const char* key, const tTypedReferences& typed) {
  std::vector<std::wstring> entries, types;
  NamedEntries(typed, [](const tcRefType* t) { return t->GetName(); }, entries, types);
  if (entries.empty()) return std::wstring();
  return loc::TrFill(key, {std::to_wstring(entries.size()), Listed(entries, 10),
                           loc::TrFill(types.size() == 1 ? "INTERCHANGE_REFERENCE_TYPE_ONE"
                                                         : "INTERCHANGE_REFERENCE_TYPES_MANY",
                                       {Listed(types, 8)})});
}

// A termbase read from a TBX file holds what a TBX reader reads as a
// concept's fields. An entry that came in with elements or attributes of
// another vocabulary (a merge of the program's own XML of a dictionary:
// its senses, definitions, examples and notes under a concept's terms, a
// category on its entry) would be written with elements no TBX reader
// takes for fields, in the TBX namespace the file declares, or with
// attributes TBX does not have: the text of fieldsKey names such entries
// and those elements and attributes. Those of a type the file itself held
// (read with it, below the IDs the read gave) go back as the file had
// them. A concept is read by its terms, its first term its headword: an
// entry that came in since with a headword of its own, none of its first
// term, would come back with another; that is named too. (A homonym
// number is numbered again from the headwords as the file is read.) A
// cross-reference is written as TBX-Basic's one kind of it, a ref of the
// type crossReference: the entries holding one of a type of its own
// ("compare", "antonym"; "see" is what crossReference says), which would
// come back without it, are named with those types in typedReferences
// (the refusal's text), found in the same walk.
// readBelow 0: not known which nodes the file gave (a termbase an earlier
// version read, which kept no such bound). No headword is then named (an
// entry read from the file is not told from one made since), every field
// of another vocabulary is (none is known the file's), and fieldsKey null
// names none: the cross-references' types need no bound.
std::wstring OtherFieldsAndReferenceTypes(const tcDocument& doc, uint32_t readBelow, const char* fieldsKey,
                                          std::wstring& typedReferences) {
  typedReferences.clear();
  const bool fields = fieldsKey != nullptr;
  // The entries that came in since with a headword of their own (those
  // without a term are named by ConceptsWithoutTerms).
  std::set<const tcEntry*> ownHeadword;
  for (int s = 0; fields && readBelow && s < doc.GetNumSections(); ++s)
    for (int i = 0; i < doc.GetSection(s)->GetNumEntries(); ++i) {
      const tcEntry* e = doc.GetSection(s)->GetEntry(i);
      if (!e || e->GetID() < readBelow) continue;
      const std::wstring headword = e->GetLemmaSignL();
      if (headword.empty() || headword == kTBXHeaderLemma) continue;
      std::wstring term;  // as the writer writes it first, as the read takes it
      for (int k = 0; term.empty() && k < e->GetNumChildren(); ++k)
        if (tIsTermLine(e->GetChild(k))) term = e->GetChild(k)->GetAttributeSByName(L"Term");
      if (!term.empty() && term != headword) ownHeadword.insert(e);
    }
  // Most termbases have no element type or attribute of another
  // vocabulary at all: the walk of every node is for those that do.
  const tcDTD* dtd = doc.GetDTD();
  bool other = false;
  for (int i = 0; fields && dtd && !other && i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    if (!e) continue;
    other = IsOtherVocabularyType(*e);
    for (int k = 0; !other && k < e->GetNumAttributes(); ++k)
      other = e->GetAttribute(k) && IsOtherVocabularyAttribute(*e->GetAttribute(k));
  }
  const bool any = other || MayHoldTypedReferences(dtd);
  if (!any && ownHeadword.empty()) return std::wstring();
  std::unordered_map<const tcElement*, bool> otherType;  // by type: of another vocabulary
  std::unordered_map<const tcAttribute*, bool> otherAttribute;
  std::set<const void*> read;                            // types and attributes of nodes the file gave
  // Each entry with the element types and attributes found on it; the
  // headword as the null one.
  std::vector<std::pair<const tcEntry*, const void*>> found;
  std::map<const void*, std::wstring> names;
  std::vector<const tcAttribute*> stored;
  const auto attributes = [&](const tcEntry& entry, const tcNode& n) {
    if (!other) return;
    tStoredAttributes(n, stored);
    for (const tcAttribute* a : stored) {
      auto known = otherAttribute.try_emplace(a, false);
      if (known.second) known.first->second = IsOtherVocabularyAttribute(*a);
      if (!known.first->second) continue;
      if (n.GetID() < readBelow) read.insert(a);
      found.emplace_back(&entry, a);
      names.try_emplace(a, a->GetName());
    }
  };
  std::unordered_map<uint32_t, const tcRefType*> referenceTypes;
  tTypedReferences typed;
  const std::function<void(const tcEntry&, const tcNode&)> walk = [&](const tcEntry& entry, const tcNode& n) {
    for (const tcNode* c : n.GetChildren()) {
      const tcElement* e = c->GetElement();
      // Cross-references between entries are the entries' links, no fields.
      if (e && c->IsClass(NODE_REFERENCES))
        NoteTypedReferences(*dtd, entry, *static_cast<const tcReferences*>(c), referenceTypes, typed);
      if (!e || c->IsClass(NODE_ERROR) || c->IsClass(NODE_REFERENCES)) continue;
      if (other) {
        if (c->GetID() < readBelow) read.insert(e);
        auto known = otherType.try_emplace(e, false);
        if (known.second) known.first->second = IsOtherVocabulary(*c);
        // The attributes of an element named so are its own.
        if (known.first->second) {
          found.emplace_back(&entry, e);
          names.try_emplace(e, e->GetName());
        } else {
          attributes(entry, *c);
        }
      }
      walk(entry, *c);
    }
  };
  for (const tcEntry* e : tEntriesInTheOrderMade(doc)) {
    if (e->GetLemmaSignL() == kTBXHeaderLemma) continue;
    if (ownHeadword.count(e)) found.emplace_back(e, nullptr);
    if (!any) continue;
    attributes(*e, *e);
    walk(*e, *e);
  }
  names[nullptr] = loc::Tr("INTERCHANGE_OTHER_FIELD_HEADWORD");
  typedReferences = TypedReferencesText("INTERCHANGE_REFUSED_REFERENCE_TYPES", typed);
  std::vector<std::wstring> entries, kinds;
  NamedEntries(found, [&](const void* what) { return read.count(what) ? std::wstring() : names[what]; }, entries, kinds);
  if (!fields || entries.empty()) return std::wstring();
  std::wstring listed;
  for (size_t i = 0; i < kinds.size() && i < 8; ++i) listed += (i ? L", " : L"") + kinds[i];
  if (kinds.size() > 8) listed += L", \u2026";
  return loc::TrFill(fieldsKey, {std::to_wstring(entries.size()), Listed(entries, 10), listed});
}

// The bound below which the termbase's nodes are those its TBX file gave
// (0: not known).
uint32_t TBXIDsReadBelow(const tcDocument& doc) {
  return (uint32_t)std::wcstoul(
      doc.GetProperties()->GetValue(kTBXPropertiesGroup, kTBXIDsReadBelowProperty, L"").c_str(), nullptr, 10);
}

// The refusal's fields of another vocabulary and cross-reference types
// (OtherFieldsAndReferenceTypes) of a termbase read from TBX. Where it is
// not known which nodes the file gave, the fields are written as they
// stand (told by tTBXFieldsWrittenAsTheyStandText) and only the types are
// refused.
std::wstring ConceptsWithOtherFields(const tcDocument& doc, std::wstring& typedReferences) {
  typedReferences.clear();
  if (!tTermbaseReadFromTBX(doc)) return std::wstring();
  const uint32_t readBelow = TBXIDsReadBelow(doc);
  return OtherFieldsAndReferenceTypes(doc, readBelow, readBelow ? "INTERCHANGE_REFUSED_ENTRIES_OTHER_FIELDS" : nullptr,
                                      typedReferences);
}

// What keeps a termbase read from a TBX file from being written as TBX:
// entries without terms, entries with fields of another vocabulary,
// entries with cross-references of a type TBX writes none of; each said in
// a paragraph of its own.
std::wstring ConceptsTBXCannotHold(const tcDocument& doc) {
  std::wstring why = ConceptsWithoutTerms(doc, teInterchange::TBX);
  std::wstring typed;
  const std::wstring other = ConceptsWithOtherFields(doc, typed);
  for (const std::wstring* said : {&other, static_cast<const std::wstring*>(&typed)})
    if (!said->empty()) why += (why.empty() ? L"" : L"\n\n") + *said;
  return why;
}

}  // namespace

bool tTermbaseReadFromTBX(const tcDocument& doc) {
  tcProperties* props = doc.GetProperties();
  return props && (!props->GetValue(kTBXPropertiesGroup, kTBXRootProperty, L"").empty() ||
                   !props->GetValue(kTBXPropertiesGroup, kTBXRootElementProperty, L"").empty());
}

std::wstring tInterchangeFormatRefusal(const tcDocument& doc, teInterchange format) {
  switch (format) {
    case teInterchange::TBX:
      if (IsTermbase(doc)) return std::wstring();
      return loc::TrFill("INTERCHANGE_REFUSED_TBX", {Kind(doc)});
    case teInterchange::TMX:
      if (doc.DocumentTypeIs(L"TMX")) {
        // The memory is its one entry, the file's <tmx> element: a second
        // one (a new or duplicated entry) or none would not be one XML
        // document.
        int entries = 0;
        for (int s = 0; s < doc.GetNumSections(); ++s) entries += doc.GetSection(s)->GetNumEntries();
        if (entries == 1) return std::wstring();
        if (entries == 0) return loc::Tr("INTERCHANGE_REFUSED_TMX_NO_ENTRY");
        return loc::TrFill("INTERCHANGE_REFUSED_TMX_ENTRIES", {std::to_wstring(entries)});
      }
      if (IsTermbase(doc)) return std::wstring();
      return loc::TrFill("INTERCHANGE_REFUSED_TMX", {Kind(doc)});
    case teInterchange::XLIFF:
      if (doc.DocumentTypeIs(L"XLIFF")) return std::wstring();
      return loc::TrFill("INTERCHANGE_REFUSED_XLIFF", {Kind(doc)});
    default: return std::wstring();
  }
}

std::wstring tInterchangeSaveRefusal(const tcDocument& doc, teInterchange format) {
  std::wstring why = tInterchangeFormatRefusal(doc, format);
  if (!why.empty() || doc.DocumentTypeIs(L"TMX") || !IsTermbase(doc)) return why;
  if (format == teInterchange::TBX) return ConceptsTBXCannotHold(doc);
  if (format == teInterchange::TMX) return ConceptsWithoutTerms(doc, format);
  return why;
}

std::wstring tTBXReferenceTypesWrittenPlainText(const tcDocument& doc) {
  if (!IsTermbase(doc) || tTermbaseReadFromTBX(doc) || !MayHoldTypedReferences(doc.GetDTD())) return std::wstring();
  std::unordered_map<uint32_t, const tcRefType*> types;
  tTypedReferences typed;
  const std::function<void(const tcEntry&, const tcNode&)> walk = [&](const tcEntry& entry, const tcNode& n) {
    for (const tcNode* c : n.GetChildren()) {
      if (c->IsClass(NODE_REFERENCES))
        NoteTypedReferences(*doc.GetDTD(), entry, *static_cast<const tcReferences*>(c), types, typed);
      else if (c->GetElement())
        walk(entry, *c);
    }
  };
  for (const tcEntry* e : tEntriesInTheOrderMade(doc)) walk(*e, *e);
  return TypedReferencesText("INTERCHANGE_TBX_REFERENCE_TYPES_WRITTEN_PLAIN", typed);
}

std::wstring tTBXFieldsWrittenAsTheyStandText(const tcDocument& doc) {
  if (!IsTermbase(doc) || !tTermbaseReadFromTBX(doc) || TBXIDsReadBelow(doc) != 0) return std::wstring();
  std::wstring typed;
  return OtherFieldsAndReferenceTypes(doc, 0, "INTERCHANGE_TBX_OTHER_FIELDS_WRITTEN_AS_THEY_STAND", typed);
}

std::wstring tInterchangeMergeRefusal(const tcDocument& doc) {
  if (!doc.DocumentTypeIs(L"TMX") && !doc.DocumentTypeIs(L"XLIFF")) return std::wstring();
  return loc::TrFill("INTERCHANGE_MERGE_REFUSED", {Kind(doc)});
}

// ---------------------------------------------------------------- a termbase as TMX

namespace {

// What the program keeps on an entry or a line, no field of the termbase:
// the headword (attribute 1), the homonym number (6), the incomplete mark
// (8), the users and dates of changes, and what the TBX import keeps to
// write its file again.
bool IsBookkeeping(const tcAttribute* a, bool entry) {
  const int def = a->GetDefType();
  if (def >= ATTRDEF_USERCREATED && def <= ATTRDEF_DATECHANGED) return true;
  const uint32_t id = a->GetID();
  if (entry && (id == 1 || id == 6 || id == 8)) return true;
  const std::wstring& name = a->GetName();
  return name == L"xml:lang" || name == kTBXLangSetIDAttribute || name == kTBXLangSetStartAttribute ||
         name == kTBXTermMarkupAttribute || name == kTBXTermLangAttribute || name == kTBXLangSetAttributesAttribute ||
         name == kTBXLangSetSpellingAttribute ||
         tIsKeptFileAttribute(a);
}

// The text of a node and everything below it (model text).
std::wstring DeepText(const tcNode* n) {
  // Goes depth first, so the pieces join in document order with nothing put between them. Children
  // that are neither text nor elements add nothing.
  std::wstring out;
  for (const tcNode* c : n->GetChildren()) {
    if (c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA))
      out += static_cast<const tcText*>(c)->GetTextW();
    else if (c->GetElement())
      out += DeepText(c);
  }
  return out;
}

class tcTermbaseTMXWriter {
 public:
  explicit tcTermbaseTMXWriter(const tcDocument& doc) : m_Doc(doc) {
    for (const tcAttributeDesc& d : tFindSpecialAttributes(doc.GetDTD(), SPECIAL_TERM_TERM)) {
      const tcElement* e = doc.GetDTD()->GetElementByID(d.element_id);
      const tcAttribute* a = e ? e->FindAttributeByID(d.attr_id) : nullptr;
      if (!a) continue;
      bool known = false;
      // An element with several term attributes counts as one language, and the first attribute
      // found is taken as its term. The order of m_Languages is also the order of the "tuv"
      // elements in each unit.
      for (const tsLanguage& l : m_Languages) known = known || l.element == e;
      if (!known) m_Languages.push_back({e, a, Code(e)});
    }
  }

  std::string Run() {
    Put(m_Form.Declaration());
    Put(L"<tmx version=\"1.4\">\n<header creationtool=\"Nomyra\" creationtoolversion=\"1\" segtype=\"phrase\" "
        L"o-tmf=\"Nomyra termbase\" adminlang=\"en\" srclang=\"" +
        Attr(m_Languages.empty() ? std::wstring(L"en") : m_Languages.front().code) +
        L"\" datatype=\"plaintext\"/>\n<body>\n");
    // The concepts in the order they were made (as the file they came from
    // had them): a section lists them by term.
    for (const tcEntry* e : tEntriesInTheOrderMade(m_Doc)) Unit(*e);
    Put(L"</body>\n</tmx>\n");
    return tToUTF8(m_sOut);
  }

  size_t Dropped() const { return m_Form.count.dropped; }
  size_t FieldsLeftOut() const { return m_nLeftOut; }
  size_t AttributesLeftOut() const { return m_nAttributesLeftOut; }

 private:
  struct tsLanguage {
    const tcElement* element;
    const tcAttribute* term;
    std::wstring code;
  };

  static std::wstring Code(const tcElement* e) {
    const tcAttribute* lang = e->FindAttributeByName(L"xml:lang");
    // The language code is the default value the DTD gives "xml:lang" on the element; without one,
    // the element's name stands in.
    return lang && !lang->GetDefault().empty() ? lang->GetDefault() : e->GetName();
  }

  void Put(const std::wstring& s) { m_sOut += s; }
  std::wstring Attr(const std::wstring& model) {
    std::wstring out;
    // The percent markup is turned into plain text before escaping, so that the escaping works on
    // the characters the file will really hold.
    m_Form.Escape(out, tPercentMarkupToText(model), true);
    return out;
  }
  std::wstring Text(const std::wstring& model) {
    std::wstring out;
    m_Form.Escape(out, tPercentMarkupToText(model), false);
    return out;
  }

  // A field as a note (the notes of a termbase) or a property.
  void Field(const std::wstring& name, const std::wstring& value) {
    if (value.empty()) return;
    ++m_nFields;
    if (name == L"note" || name == L"Notes" || name == L"Note")
      Put(L"<note>" + Text(value) + L"</note>");
    else
      Put(L"<prop type=\"x-" + Attr(tMakeValidXMLName(name)) + L"\">" + Text(value) + L"</prop>");
  }

  // Writes the attributes that are set on the node, leaving out bookkeeping ones. The skip
  // argument is for a line's term, which Unit writes itself as the "seg".
  void Fields(const tcNode& n, bool entry, const tcAttribute* skip = nullptr) {
    for (int i = 0; i < n.GetNumAttributes(); ++i) {
      const tcAttribute* a = n.GetAttributeDescriptor(i);
      if (!a || a == skip || !n.HasAttribute(a) || IsBookkeeping(a, entry)) continue;
      if (entry && a->GetName() == L"id") continue;  // the unit's tuid
      Field(a->GetName(), n.GetAttributeDisplayAsString(a, L", "));
    }
  }

  // Elements below a concept or a term line (notes, descriptions, a TBX
  // file's descrip and termNote): each with text of its own is a field
  // named by its "type" when it has one.
  void Nodes(const tcNode& n) {
    for (const tcNode* c : n.GetChildren()) {
      if (!c->GetElement() || c->IsClass(NODE_ERROR) || IsLine(c)) continue;
      std::wstring own = c->GetText();
      std::wstring trimmed = own;
      tStrTrim(trimmed);
      if (!trimmed.empty()) {
        const std::wstring type = c->GetAttributeSByName(L"type");
        Field(type.empty() ? c->GetElementName() : type, DeepText(c));
        m_nAttributesLeftOut += OwnAttributes(*c);
      } else {
        Fields(*c, false);
      }
      Nodes(*c);
    }
  }

  // The attributes of a field written as its text (a property or a note
  // holds its text alone): all but its type, as a cross-reference's target
  // or a note's language.
  static size_t OwnAttributes(const tcNode& field) {
    size_t n = 0;
    for (int i = 0; i < field.GetNumAttributes(); ++i) {
      const tcAttribute* a = field.GetAttributeDescriptor(i);
      if (!a || !field.HasAttribute(a) || a->GetName() == L"type") continue;
      if (a->GetName() != L"xml:lang" && IsBookkeeping(a, false)) continue;
      if (!field.GetAttributeDisplayAsString(a, L", ").empty()) ++n;
    }
    return n;
  }

  // A further term of a language is its term alone (a "tuv" holds the
  // fields of its one segment): its own fields are counted, not written.
  void LeaveOutFields(const tcNode& line, const tcAttribute* term) {
    const size_t at = m_sOut.size(), fields = m_nFields, attributes = m_nAttributesLeftOut;
    const tsXMLEscapeCount count = m_Form.count;  // nothing of them is written
    Fields(line, false, term);
    Nodes(line);
    m_nLeftOut += m_nFields - fields;
    m_nAttributesLeftOut = attributes;  // counted with the fields left out
    m_sOut.resize(at);
    m_Form.count = count;
  }

  bool IsLine(const tcNode* n) const {
    // Comparing pointers is enough, as the elements in m_Languages come from this document's own
    // DTD.
    for (const tsLanguage& l : m_Languages)
      if (n->GetElement() == l.element) return true;
    return false;
  }

  void Unit(const tcEntry& e) {
    std::wstring id = e.GetAttributeSByName(L"id");
    if (id.empty()) id = L"c" + std::to_wstring(e.GetID());
    Put(L"<tu tuid=\"" + Attr(id) + L"\">");
    Fields(e, true);
    Nodes(e);
    for (const tsLanguage& l : m_Languages) {
      std::vector<const tcNode*> lines;
      for (const tcNode* c : e.GetChildren())
        if (c->GetElement() == l.element && !c->GetAttributeDisplayAsString(l.term).empty()) lines.push_back(c);
      if (lines.empty()) continue;
      Put(L"\n<tuv xml:lang=\"" + Attr(l.code) + L"\">");
      const tcNode& first = *lines.front();
      Fields(first, false, l.term);
      Nodes(first);
      for (size_t k = 1; k < lines.size(); ++k) {
        Field(L"synonym", lines[k]->GetAttributeDisplayAsString(l.term));
        LeaveOutFields(*lines[k], l.term);
      }
      Put(L"<seg>" + Text(first.GetAttributeDisplayAsString(l.term)) + L"</seg></tuv>");
    }
    Put(L"\n</tu>\n");
  }

  const tcDocument& m_Doc;
  std::vector<tsLanguage> m_Languages;
  tsInterchangeXMLForm m_Form;
  std::wstring m_sOut;
  size_t m_nFields = 0;   // fields met so far
  size_t m_nLeftOut = 0;  // fields of further terms not written
  size_t m_nAttributesLeftOut = 0;  // attributes of fields written as their text
};

}  // namespace

std::string tGenerateTermbaseTMX(const tcDocument& doc, size_t* dropped, size_t* fieldsLeftOut,
                                 size_t* attributesLeftOut) {
  tcTermbaseTMXWriter w(doc);
  std::string out = w.Run();
  if (dropped) *dropped = w.Dropped();
  if (fieldsLeftOut) *fieldsLeftOut = w.FieldsLeftOut();
  if (attributesLeftOut) *attributesLeftOut = w.AttributesLeftOut();
  return out;
}

std::wstring tTermbaseTMXLeftOutText(size_t fields) {
  if (fields == 0) return std::wstring();
  return loc::TrFill(fields == 1 ? "INTERCHANGE_TMX_FIELDS_LEFT_OUT_ONE" : "INTERCHANGE_TMX_FIELDS_LEFT_OUT_MANY",
                     {std::to_wstring(fields)});
}

std::wstring tTermbaseTMXAttributesLeftOutText(size_t attributes) {
  if (attributes == 0) return std::wstring();
  return loc::TrFill(attributes == 1 ? "INTERCHANGE_TMX_ATTRIBUTES_LEFT_OUT_ONE"
                                     : "INTERCHANGE_TMX_ATTRIBUTES_LEFT_OUT_MANY",
                     {std::to_wstring(attributes)});
}

std::wstring tInterchangeLossQuestion(const std::wstring& format, const std::wstring& path, size_t fields,
                                      size_t attributes, size_t references) {
  if (!fields && !attributes && !references) return std::wstring();
  // The list of what would be left out, an item a line.
  std::wstring list;
  const auto item = [&](size_t count, const char* one, const char* many) {
    if (!count) return;
    if (!list.empty()) list += loc::Tr("INTERCHANGE_LOSS_LIST_BETWEEN");
    list += loc::TrFill(count == 1 ? one : many, {std::to_wstring(count)});
  };
  item(fields, "INTERCHANGE_LOSS_FIELDS_ONE", "INTERCHANGE_LOSS_FIELDS_MANY");
  item(attributes, "INTERCHANGE_LOSS_ATTRIBUTES_ONE", "INTERCHANGE_LOSS_ATTRIBUTES_MANY");
  item(references, "INTERCHANGE_LOSS_REFERENCES_ONE", "INTERCHANGE_LOSS_REFERENCES_MANY");
  list += loc::Tr("INTERCHANGE_LOSS_LIST_END");
  return loc::TrFill("INTERCHANGE_LOSS_QUESTION", {format, path, list});
}

namespace {

struct tsEntityReferences {
  std::vector<std::pair<std::wstring, size_t>> names;
  size_t total = 0;
};

tsEntityReferences EntityReferencesOf(const tcDocument& doc, const wchar_t* group) {
  tsEntityReferences out;
  tcProperties* props = doc.GetProperties();
  if (!props) return out;
  std::wistringstream in(props->GetValue(group, kInterchangeEntityReferencesProperty, L""));
  std::wstring name;
  size_t n = 0;
  while (in >> name >> n)
    if (n) {
      out.names.emplace_back(name, n);
      out.total += n;
    }
  return out;
}

// "&org; (3 times), &sig; (once)", the first five and how many more.
std::wstring EntityList(const tsEntityReferences& refs) {
  constexpr size_t kNamed = 5;
  std::wstring text;
  for (size_t i = 0; i < refs.names.size() && i < kNamed; ++i) {
    if (i) text += L", ";
    const size_t n = refs.names[i].second;
    text += n == 1 ? loc::TrFill("INTERCHANGE_ENTITY_ONCE", {refs.names[i].first})
                   : loc::TrFill("INTERCHANGE_ENTITY_TIMES", {refs.names[i].first, std::to_wstring(n)});
  }
  if (refs.names.size() > kNamed)
    text = loc::TrFill("INTERCHANGE_ENTITIES_MORE", {text, std::to_wstring(refs.names.size() - kNamed)});
  return text;
}

}  // namespace

std::wstring tEntityReferencesQuestion(const tcDocument& doc, const wchar_t* group, const std::wstring& path) {
  const tsEntityReferences refs = EntityReferencesOf(doc, group);
  if (!refs.total) return std::wstring();
  return loc::TrFill(refs.total == 1 ? "INTERCHANGE_ENTITIES_QUESTION_ONE" : "INTERCHANGE_ENTITIES_QUESTION_MANY",
                     {path, EntityList(refs)});
}

std::wstring tEntityReferencesWrittenText(const tcDocument& doc, const wchar_t* group) {
  const tsEntityReferences refs = EntityReferencesOf(doc, group);
  if (!refs.total) return std::wstring();
  return loc::TrFill(refs.total == 1 ? "INTERCHANGE_ENTITIES_WRITTEN_ONE" : "INTERCHANGE_ENTITIES_WRITTEN_MANY",
                     {std::to_wstring(refs.total), EntityList(refs)});
}

namespace {

std::wstring KeptBytesText(size_t bytes) {
  constexpr size_t kKiB = 1024, kMiB = 1024 * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return loc::TrFill("INTERCHANGE_SIZE_MIB", {std::to_wstring(bytes / kMiB)});
  if (bytes >= kKiB && bytes % kKiB == 0) return loc::TrFill("INTERCHANGE_SIZE_KIB", {std::to_wstring(bytes / kKiB)});
  return loc::TrFill("INTERCHANGE_SIZE_BYTES", {std::to_wstring(bytes)});
}

std::wstring LeftOutText(size_t count) {
  return count == 1 ? loc::Tr("INTERCHANGE_TEXTS_AND_TAGS_ONE")
                    : loc::TrFill("INTERCHANGE_TEXTS_AND_TAGS_MANY", {std::to_wstring(count)});
}

}  // namespace

std::wstring tSpellingsCutText(const std::wstring& path, const tsXMLFileForm& form) {
  return loc::TrFill("INTERCHANGE_SPELLINGS_CUT", {path, KeptBytesText(form.spellingsKeptBytes),
                                                   LeftOutText(form.spellingsLeftOut), form.firstSpellingLeftOut});
}

std::wstring tSpellingsCutDetails(const tsXMLFileForm& form) {
  return std::to_wstring(form.spellingsKeptBytes) + L" " + std::to_wstring(form.spellingsLeftOut) + L" " +
         form.firstSpellingLeftOut;
}

std::wstring tSpellingsCutSaveText(tcDocument& doc, const wchar_t* group) {
  tcProperties* props = doc.GetProperties();
  if (!props) return std::wstring();
  const std::wstring details = props->GetValue(group, kInterchangeSpellingsCutProperty, L"");
  if (details.empty()) return std::wstring();
  const bool changed = doc.m_bPropertiesChanged;
  props->SetString(group, kInterchangeSpellingsCutProperty, L"");
  doc.m_bPropertiesChanged = changed;
  // "<bytes kept> <items left out> <the first as written>"; a document of
  // before holds "1".
  std::wistringstream in(details);
  unsigned long long bytes = 0, count = 0;
  if (in >> bytes >> count && count > 0) {
    std::wstring first;
    std::getline(in, first);
    if (!first.empty() && first[0] == L' ') first.erase(0, 1);
    return loc::TrFill("INTERCHANGE_SPELLINGS_CUT_SAVED", {LeftOutText(static_cast<size_t>(count)),
                                                         KeptBytesText(static_cast<size_t>(bytes)), first});
  }
  return loc::Tr("INTERCHANGE_SPELLINGS_CUT_SAVED_BEFORE");
}

bool tIsTBXOptionalID(const tcDocument& doc, const tcAttribute& a) {
  const std::wstring& name = a.GetName();
  if (name != L"id" && name != kTBXLangSetIDAttribute) return false;
  return tInterchangeFileForm(doc, kTBXPropertiesGroup).Known();
}

bool tIsTBXTermLineType(const tcDocument& doc, const tcElement& e) {
  return e.FindAttributeByName(L"Term") && tInterchangeFileForm(doc, kTBXPropertiesGroup).Known();
}

bool tElementTakesText(const tcDocument* doc, const tcElement* e) {
  return e && e->AllowsPCDATA() && !(doc && tIsTBXTermLineType(*doc, *e));
}

void tForgetEntityReferences(tcDocument& doc, const wchar_t* group) {
  tcProperties* props = doc.GetProperties();
  if (!props || props->GetValue(group, kInterchangeEntityReferencesProperty, L"").empty()) return;
  const bool changed = doc.m_bPropertiesChanged;
  props->SetString(group, kInterchangeEntityReferencesProperty, L"");
  doc.m_bPropertiesChanged = changed;
}

namespace {

// The id of n, else of the unit it stands in.
std::wstring UnitId(const tcNode& n) {
  std::wstring id = n.GetAttributeSByName(L"id");
  for (const tcNode* up = n.GetParent(); id.empty() && up; up = up->GetParent())
    if (up->GetElement() && (up->GetElementName() == L"unit" || up->GetElementName() == L"trans-unit"))
      id = up->GetAttributeSByName(L"id");
  return id;
}

std::wstring Named(const tcNode& n) {
  const std::wstring id = UnitId(n);
  return n.GetElementName() + (id.empty() ? std::wstring() : L" \"" + id + L"\"");
}

// Whether n holds two child elements of one of the names it holds once.
bool HoldsASecond(const tcNode& n, const wchar_t* const* once) {
  for (; *once; ++once) {
    int count = 0;
    for (const tcNode* c : n.GetChildren())
      if (c->GetElement() && c->GetElementName() == *once && ++count > 1) return true;
  }
  return false;
}

void FindSecondTargets(const tcNode& n, tsXLIFFSecondTargets& found) {
  static const wchar_t* const kSourceAndTarget[] = {L"source", L"target", nullptr};
  static const wchar_t* const kBinary[] = {L"bin-source", L"bin-target", nullptr};
  if (n.GetElement()) {
    const std::wstring& name = n.GetElementName();
    const bool unit = name == L"trans-unit" || name == L"alt-trans" || name == L"segment" || name == L"ignorable";
    if ((unit && HoldsASecond(n, kSourceAndTarget)) || (name == L"bin-unit" && HoldsASecond(n, kBinary))) {
      if (found.count++ == 0) found.first = Named(n);
    }
  }
  for (const tcNode* c : n.GetChildren()) FindSecondTargets(*c, found);
}

// The values XLIFF defines for a state of an element: a 1.2 target's or
// bin-target's state and state-qualifier (and values of one's own, "x-"
// and more), a 2.x segment's state; null for any other attribute.
struct tsDefinedStates {
  std::vector<const wchar_t*> values;
  bool own;  // "x-" values too
};
const tsDefinedStates* DefinedStates(const std::wstring& element, const std::wstring& attribute) {
  static const tsDefinedStates target = {{L"new", L"needs-translation", L"needs-adaptation", L"needs-l10n",
                                          L"needs-review-translation", L"needs-review-adaptation",
                                          L"needs-review-l10n", L"translated", L"signed-off", L"final"},
                                         true};
  static const tsDefinedStates qualifier = {
      {L"exact-match", L"fuzzy-match", L"id-match", L"leveraged-glossary", L"leveraged-inherited", L"leveraged-mt",
       L"leveraged-repository", L"leveraged-tm", L"mt-suggestion", L"rejected-grammar", L"rejected-inaccurate",
       L"rejected-length", L"rejected-spelling", L"tm-suggestion"},
      true};
  static const tsDefinedStates segment = {{L"initial", L"translated", L"reviewed", L"final"}, false};
  if (element == L"target" || element == L"bin-target") {
    if (attribute == L"state") return &target;
    if (attribute == L"state-qualifier") return &qualifier;
  } else if (element == L"segment" && attribute == L"state") {
    return &segment;
  }
  return nullptr;
}

bool Defined(const tsDefinedStates& states, const std::wstring& value) {
  for (const wchar_t* v : states.values)
    if (value == v) return true;
  return states.own && value.size() > 2 && value.compare(0, 2, L"x-") == 0;
}

void FindUnknownStates(const tcNode& n, tsXLIFFUnknownStates& found) {
  if (n.GetElement()) {
    for (const wchar_t* attribute : {L"state", L"state-qualifier"}) {
      const tsDefinedStates* states = DefinedStates(n.GetElementName(), attribute);
      if (!states || !n.HasAttribute(n.GetElement()->FindAttributeByName(attribute))) continue;
      const std::wstring value = n.GetAttributeSByName(attribute);
      if (Defined(*states, value)) continue;
      if (found.count++ == 0) found.first = L"\"" + value + L"\" (" + attribute + L" of " + Named(n) + L")";
    }
  }
  for (const tcNode* c : n.GetChildren()) FindUnknownStates(*c, found);
}

}  // namespace

tsXLIFFSecondTargets tFindXLIFFSecondTargets(const tcDocument& doc) {
  tsXLIFFSecondTargets found;
  if (const tcNode* root = doc.GetDocumentRoot()) FindSecondTargets(*root, found);
  return found;
}

tsXLIFFUnknownStates tFindXLIFFUnknownStates(const tcDocument& doc) {
  tsXLIFFUnknownStates found;
  if (const tcNode* root = doc.GetDocumentRoot()) FindUnknownStates(*root, found);
  return found;
}

bool tXLIFFDefinesState(const tcDocument& doc, const tcNode& node, const std::wstring& attribute,
                        const std::wstring& value) {
  if (!doc.DocumentTypeIs(L"XLIFF") || !node.GetElement()) return true;
  const tsDefinedStates* states = DefinedStates(node.GetElementName(), attribute);
  return !states || Defined(*states, value);
}

std::wstring tXLIFFStateRefusal(const tcDocument& doc, const tcNode& node, const std::wstring& attribute,
                                const std::wstring& value) {
  if (tXLIFFDefinesState(doc, node, attribute, value)) return std::wstring();
  const tsDefinedStates* states = DefinedStates(node.GetElementName(), attribute);
  std::wstring list;
  for (const wchar_t* v : states->values) list += (list.empty() ? L"" : L", ") + std::wstring(v);
  return loc::TrFill(states->own ? "INTERCHANGE_XLIFF_STATE_REFUSED_OWN" : "INTERCHANGE_XLIFF_STATE_REFUSED",
                     {value, attribute, node.GetElementName(), list});
}

std::wstring tXLIFFUnknownStatesText(const tsXLIFFUnknownStates& found) {
  if (found.count == 0) return std::wstring();
  return loc::TrFill(found.count == 1 ? "INTERCHANGE_XLIFF_UNKNOWN_STATES_ONE" : "INTERCHANGE_XLIFF_UNKNOWN_STATES_MANY",
                     {std::to_wstring(found.count), found.first});
}

std::wstring tXLIFFSecondTargetsText(const tsXLIFFSecondTargets& found) {
  if (found.count == 0) return std::wstring();
  return loc::TrFill(found.count == 1 ? "INTERCHANGE_XLIFF_SECOND_TARGETS_ONE" : "INTERCHANGE_XLIFF_SECOND_TARGETS_MANY",
                     {std::to_wstring(found.count), found.first});
}

void tKeepMarkupBeforeLeaving(tcDocument& doc, const tcNode& node) {
  if (node.IsKindOfClass(NODE_ENTRY))
    tKeepMarkupBeforeLeavingConcept(doc, static_cast<const tcEntry&>(node));
  else
    tKeepMarkupBeforeLeavingNode(doc, node);
}

namespace {

class tcInterchangeMarkupKeeper : public tiMarkupBeforeLeaving {
 public:
  const char* ImplementationName() const override { return "program"; }
  void KeepBefore(tcDocument& doc, const tcNode& node) override { tKeepMarkupBeforeLeaving(doc, node); }
  bool EndRun(const tcDocument& doc, const tcNode& node, std::wstring& run) override {
    return tInterchangeEndRun(doc, node, run);
  }
};

}  // namespace

std::shared_ptr<tiMarkupBeforeLeaving> tInterchangeMarkupKeeper() {
  return std::make_shared<tcInterchangeMarkupKeeper>();
}

// ---------------------------------------------------------------- choosers

namespace {

// The chooser's filter: the format's files (typeKey), then all files.
std::wstring SaveFilter(const char* typeKey, const std::wstring& patterns) {
  return loc::Tr(typeKey) + L" (" + patterns + L")|" + patterns + L"|" + loc::Tr("FILETYPE_ALL") + L" (*.*)|*.*";
}

bool ChooseSaveFile(const tcDocument* doc, const std::wstring& format, const std::wstring& filter,
                    const std::wstring& extension, wchar_t* buffer) {
  std::wstring folder, name;
  if (const tcIO* io = doc ? tDocumentIO(doc) : nullptr) {
    const wxFileName file{wxString(io->GetDatasource())};
    if (!io->GetDatasource().empty() && file.IsOk() && !file.GetName().empty()) {
      folder = file.GetPath().ToStdWstring();
      name = file.GetName().ToStdWstring() + L"." + extension;
    }
  }
  if (name.empty() && doc) {
    std::wstring title = doc->GetName();
    if (title.empty() && doc->GetDictionary()) title = doc->GetDictionary()->GetName();
    if (!title.empty()) name = tMakeValidFilenameW(title) + L"." + extension;
  }
  return tImportCopyDatasource(tFileChoosers().SaveFile(loc::TrFill("INTERCHANGE_SAVE_AS_TITLE", {format}), folder, name, filter, nullptr), buffer);
}

}  // namespace

bool SelectSaveDataSource_TBX(const tcDocument* doc, tiReporter&, wchar_t* buffer) {
  return ChooseSaveFile(doc, L"TBX", SaveFilter("FILETYPE_TBX", L"*.tbx"), L"tbx", buffer);
}

bool SelectSaveDataSource_TMX(const tcDocument* doc, tiReporter&, wchar_t* buffer) {
  return ChooseSaveFile(doc, L"TMX", SaveFilter("FILETYPE_TMX", L"*.tmx"), L"tmx", buffer);
}

bool SelectSaveDataSource_XLIFF(const tcDocument* doc, tiReporter&, wchar_t* buffer) {
  return ChooseSaveFile(doc, L"XLIFF", SaveFilter("FILETYPE_XLIFF", L"*.xlf;*.xliff"), L"xlf",
                        buffer);
}
