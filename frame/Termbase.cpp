#include "frame/Termbase.h"

#include <algorithm>
#include <set>

#include "app/Privileges.h"
#include "common/ElementCreation.h"
#include "common/Reporters.h"
#include "common/Services.h"
#include "common/TermLanguages.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/render/ResultsHTML.h"
#include "fendcore/work/Locks.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "frame/LoadedDocumentSetup.h"
#include "import/InterchangeSave.h"
#include "fendcore/io/SharedStorage.h"

namespace {
// The list of a list field: one per field name, shared by every language.
tcAttrList* FieldList(tcDTD* dtd, const tsTermbaseField& field, const std::wstring& name) {
  tcAttrList* list = dtd->FindListByName(name);
  if (!list) list = dtd->AddAttrList(name);
  // Values go in just while the list is empty, so when a second language asks for the same field
  // name it gets the filled list back without duplicate items.
  if (list && list->GetNumItems() == 0)
    for (const std::wstring& v : field.m_asListValues) list->AddListItem(v);
  return list;
}

tsStyleValues Style(float size, int italic, const wchar_t* before, const wchar_t* after, const wchar_t* colour) {
  tsStyleValues v;
  v.fSize = size;
  v.nI = italic;
  v.sBeforeI = before;
  v.sAfterI = after;
  v.sColourF = colour;
  return v;
}

// Adds a date attribute with its style; nothing when the element has one
// of that name.
void AddDate(tcDocument* doc, tcElement* e, const wchar_t* name, int defType, const tsStyleValues& style) {
  if (e->FindAttributeByName(name)) return;
  if (tcAttribute* a = e->AddAttribute(name, ATTR_CDATA, defType)) tAddStyleAttribute(doc, e, a, style);
}

// The language codes ("xml:lang") show in no output order.
void HideLanguageCodes(tcDocument* doc) {
  // Languages are found through the special type, so one is covered here only after
  // AddLanguageElements has selected it. Calling this earlier would leave its code visible.
  for (const tcAttributeDesc& d : tFindSpecialAttributes(doc->GetDTD(), SPECIAL_TERM_LANGUAGE)) {
    const tcElement* e = doc->GetDTD()->GetElementByID(d.element_id);
    const tcAttribute* code = e ? e->FindAttributeByName(L"xml:lang") : nullptr;
    if (!code) continue;
    for (int i = 0; i < doc->GetNumOrders(); ++i) {
      tcOrder* order = doc->GetOrderByIndex(i);
      tcElementOrderItems* items = order ? order->GetOrderElement(e->GetID()) : nullptr;
      tcOrderItem* item = items ? items->GetOrderItem(items->FindIndexAttribute(code->GetID())) : nullptr;
      if (item) item->SetVisible(false);
    }
  }
}
}  // namespace

namespace {

// The element name of a language: a valid XML name, ".." made "." in one
// pass and one trailing "." dropped.
std::wstring LanguageElementName(const tsTermbaseLanguage& lang) {
  std::wstring name = tMakeValidXMLName(lang.m_sName.empty() ? lang.m_sCode : lang.m_sName);
  std::wstring out;
  // A pair is consumed whole and the dot kept is not compared again, so "a....b" becomes "a..b",
  // and "a..." becomes "a.." here and "a." after the trailing dot is dropped.
  for (size_t i = 0; i < name.size(); ++i) {
    out += name[i];
    if (name[i] == L'.' && i + 1 < name.size() && name[i + 1] == L'.') ++i;
  }
  if (!out.empty() && out.back() == L'.') out.pop_back();
  return out;
}

// The term field of a language element: the one the term selection names
// for it, else its "Term".
const tcAttribute* TermFieldOf(const tcSpecialType& terms, const tcElement* language) {
  for (const tcAttributeDesc& d : terms.aDesc)
    if (d.element_id == language->GetID() && d.attr_id != 0)
      if (const tcAttribute* a = language->FindAttributeByID(d.attr_id)) return a;
  return language->FindAttributeByName(L"Term");
}

// The text colours the languages have in any style set, in capitals.
std::set<std::wstring> LanguageColours(const tcDocument* doc, const std::vector<tcElement*>& languages) {
  std::set<std::wstring> used;
  for (int i = 0; i < doc->GetNumStyleSets(); ++i)
    for (const tcElement* e : languages)
      if (const tcStyleElement* s = doc->GetStyleSet(i)->FindElementStyle((int32_t)e->GetID()))
        if (!s->GetColourF().empty()) used.insert(tStrToUpper(s->GetColourF()));
  return used;
}

// The language colour to take next, from index on: the first no language
// has, or the one at index once every colour is taken.
size_t FreeLanguageColour(size_t index, const std::set<std::wstring>& used) {
  for (size_t k = 0; k < 10; ++k)
    if (!used.count(tStrToUpper(tLanguageTextColour((index + k) % 10)))) return (index + k) % 10;
  return index % 10;
}

// A language added to a termbase that has languages looks as its first
// language does in every style set: the language's paragraph and letters,
// and its term's, all but the colour. A language that starts no line of its
// own (the first of a new termbase) hands on no empty start: the added one
// keeps its line.
void TakeLanguageLook(tcDocument* doc, const tcSpecialType& terms, const tcElement* model, const tcElement* added) {
  const tcAttribute* modelTerm = TermFieldOf(terms, model);
  const tcAttribute* addedTerm = TermFieldOf(terms, added);
  for (int i = 0; i < doc->GetNumStyleSets(); ++i) {
    tcStyles* set = doc->GetStyleSet(i);
    const tcStyleElement* from = set->FindElementStyle((int32_t)model->GetID());
    tcStyleElement* to = set->FindElementStyle((int32_t)added->GetID());
    if (from && to) {
      const std::wstring colour = to->GetColourF(), beforeGroup = to->sBeforeG;
      static_cast<tcStyle&>(*to) = static_cast<const tcStyle&>(*from);
      to->SetColourF(colour);
      if (!from->bParagraph && from->sBeforeG.empty()) to->sBeforeG = beforeGroup;
    }
    if (!modelTerm || !addedTerm) continue;
    const tcStyleAttribute* fromTerm = set->FindAttributeStyle((int32_t)model->GetID(), (int32_t)modelTerm->GetID());
    tcStyleAttribute* toTerm = set->FindAttributeStyle((int32_t)added->GetID(), (int32_t)addedTerm->GetID());
    if (fromTerm && toTerm) toTerm->SetFormattingOf(*fromTerm);
  }
}

// Creates the language elements the structure lacks; the new elements.
std::vector<tcElement*> AddLanguageElements(tcDocument* doc, tcElement* entry, const tsTermbaseProperties& props) {
  std::vector<tcElement*> added;
  tcDTD* dtd = doc->GetDTD();
  tcSpecialType* languages = doc->FindSpecial(SPECIAL_TERM_LANGUAGE, false);
  tcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
  if (tSOFTASSERT(languages != nullptr, nullptr) || tSOFTASSERT(terms != nullptr, nullptr)) return added;
  const bool hadLanguages = languages->GetNum() > 0;
  // The termbase's languages so far: an added one looks as they do, in a
  // colour none of them has.
  const std::vector<tcElement*> existing = tTermLanguageElements(dtd);
  std::set<std::wstring> coloursTaken = LanguageColours(doc, existing);
  size_t colour = static_cast<size_t>(languages->GetNum() % 10);
  for (size_t i = 0; i < props.m_aLanguages.size(); ++i) {
    const tsTermbaseLanguage& lang = props.m_aLanguages[i];
    const std::wstring name = LanguageElementName(lang);
    if (name.empty() || dtd->FindElementByName(name)) continue;
    tcElement* e = dtd->AddElement(name, NODE_NODE);
    if (!e) continue;
    added.push_back(e);
    languages->Select(tcAttributeDesc(e->GetID(), 0));
    entry->AddChildElement(e, CHILD_ONEORMORE);
    tsStyleValues look;
    colour = FreeLanguageColour(colour, coloursTaken);
    look.sColourF = tLanguageTextColour(colour);
    coloursTaken.insert(tStrToUpper(look.sColourF));
    colour = (colour + 1) % 10;
    look.sBeforeG = i == 0 && !hadLanguages ? L"" : L"%n";
    look.sBetween = L"%n";
    tAddStyleElement(doc, e, look);
    if (tcAttribute* code = e->AddAttribute(L"xml:lang", ATTR_CDATA, ATTRDEF_FIXED)) {
      code->SetDefault(lang.m_sCode);
      tAddStyleAttribute(doc, e, code, Style(7, -1, L"[", L"]", L""));
    }
    for (const tsTermbaseField& field : props.m_aFields) {
      if (!field.m_bSelected) continue;
      const std::wstring fieldName = tMakeValidXMLName(field.m_sName);
      if (fieldName.empty() || e->FindAttributeByName(fieldName)) continue;
      tcAttribute* a = e->AddAttribute(fieldName, field.m_eType, field.m_eDefaultType);
      if (!a) continue;
      if (a->IsList()) a->SetList(FieldList(dtd, field, fieldName));
      // A field of its own making with no separator would run into the
      // term before it: it gets a space.
      tsStyleValues look = field.m_Style;
      if (!field.m_bIsTerm && look.sBeforeO.empty() && look.sBeforeI.empty() && look.sBeforeG.empty())
        look.sBeforeO = L" ";
      tAddStyleAttribute(doc, e, a, look);
      if (field.m_bIsTerm) {
        terms->Select(tcAttributeDesc(e->GetID(), a->GetID()));
        if (tIsRightToLeftLanguage(lang.m_sCode)) a->SetFlags(a->GetFlags() | ATTRFLAG_RTL);
      }
    }
    AddDate(doc, e, L"Created", ATTRDEF_DATECREATED, Style(8, 1, L" [", L"]", L"444444"));
    AddDate(doc, e, L"Modified", ATTRDEF_DATECHANGED, Style(8, -1, L" [", L"]", L"444444"));
    if (!existing.empty()) TakeLanguageLook(doc, *terms, existing.front(), e);
  }
  doc->UpdateSpecialsBlock();
  return added;
}

// The entry's notes, then its date-changed, date-created, user-changed and
// user-created fields go last in every output order, in this order. The
// core's own (hidden) stamp fields share those kinds with the visible
// "Created" and "Modified": all fields of a kind move, so that the visible
// output ends with the notes, the modified and the created date.
void ReorderEntryFields(tcDocument* doc, const tcElement* entry) {
  tcLog::Log(L"ReorderStyles");
  if (!entry) return;
  std::vector<const tcAttribute*> last;
  if (const tcAttribute* notes = entry->FindAttributeByName(L"Notes")) last.push_back(notes);
  for (int kind : {ATTRDEF_DATECHANGED, ATTRDEF_DATECREATED, ATTRDEF_USERCHANGED, ATTRDEF_USERCREATED})
    for (int i = 0; i < entry->GetNumAttributes(); ++i)
      if (entry->GetAttribute(i)->GetDefaultType() == kind) last.push_back(entry->GetAttribute(i));
  for (int i = 0; i < doc->GetNumOrders(); ++i) {
    tcOrder* order = doc->GetOrderByIndex(i);
    tcElementOrderItems* items = order ? order->GetOrderElement(entry->GetID()) : nullptr;
    if (!items) continue;
    // Each move puts one item behind the rest, so the sequence in last becomes the sequence at the
    // end. Starting from Created, Notes, Modified, X, moving Notes, Modified and Created in turn
    // gives X, Notes, Modified, Created.
    for (const tcAttribute* a : last) Helper_MoveAttrStyleToEnd(items, a);
  }
}

}  // namespace

void Helper_MoveAttrStyleToEnd(tcElementOrderItems* items, const tcAttribute* attribute) {
  tcLog::Log(L"Helper_MoveAttrStyleToEnd");
  if (!items || !attribute) return;
  int k = items->FindIndexAttribute(attribute->GetID());
  const int n = items->GetNumOrderItems();
  if (k < 0 || k >= n - 1) return;
  // Neighbouring swaps shift the rest forward by one without reordering them: moving B in A B C D
  // goes through A C B D to A C D B.
  for (; k < n - 1; ++k) items->SwopItems(k, k + 1);
}

void CreateDefaultTermDTD(tcDocument* doc, const tsTermbaseProperties& props) {
  if (!doc) return;
  doc->CreateEmptyTermDTD();
  tcDTD* dtd = doc->GetDTD();
  // ID 4 is the entry element expected from CreateEmptyTermDTD. SetupTermbaseLanguages and
  // tBuildNewTermbase find it by the same ID, so the rename to "Concept" does not affect them.
  tcElement* entry = dtd->GetElementByID(4);
  if (tSOFTASSERT(entry != nullptr, L"pElement_Entry!=NULL")) return;
  entry->SetName(L"Concept");
  doc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
  doc->FindSpecial(SPECIAL_TERM_TERM, true);
  AddLanguageElements(doc, entry, props);
  if (!entry->FindAttributeByName(L"Notes"))
    if (tcAttribute* notes = entry->AddAttribute(L"Notes", ATTR_CDATA, ATTRDEF_IMPLIED, 7))
      tAddStyleAttribute(doc, entry, notes, Style(-1, -1, L"%n{", L"}", L"AD4A18"));
  AddDate(doc, entry, L"Created", ATTRDEF_DATECREATED, Style(9, 1, L"%n[", L"]", L"AAAAAA"));
  AddDate(doc, entry, L"Modified", ATTRDEF_DATECHANGED, Style(9, -1, L" [", L"]", L"AAAAAA"));
  HideLanguageCodes(doc);
  ReorderEntryFields(doc, entry);
  doc->UpdateSpecialsBlock();
}

void tFitAddedLanguageFields(const tcDocument* doc, tsTermbaseProperties& props) {
  if (!doc || !tTermbaseReadFromTBX(*doc)) return;
  props.m_aFields.erase(std::remove_if(props.m_aFields.begin(), props.m_aFields.end(),
                                       [](const tsTermbaseField& f) { return !f.m_bIsTerm; }),
                        props.m_aFields.end());
}

void SetupTermbaseLanguages(tcDocument* doc, const tsTermbaseProperties& chosen) {
  tcLog::Log(L"SetupTermbaseLanguages");
  if (!doc || !tUserHasPrivilege(100, doc) || !tCanEditEntries(doc)) return;
  tsTermbaseProperties props = chosen;
  tFitAddedLanguageFields(doc, props);
  if (!tHoldsDocumentLock(tDocumentIO(doc))) {
    tReporterOf(tDocumentIO(doc)).Message(teReportSeverity::Info,
                                g_LocEngine.FindTranslation("DATABASE_LOCK_FIRST"),
                                g_LocEngine.FindTranslation("MESSAGETITLE_INFO"));
    return;
  }
  tcElement* entry = doc->GetDTD()->GetElementByID(4);
  if (!entry) return;
  std::vector<tcElement*> added;
  {
    tcWriteLocker lock(doc->GetLock());
    doc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
    doc->FindSpecial(SPECIAL_TERM_TERM, true);
    const tsStructureItems before = tsStructureItems::Of(*doc->GetDTD());
    added = AddLanguageElements(doc, entry, props);
    // The new languages and their fields get their places in every output
    // order, as the languages there are have theirs: without one, a
    // language's fields are written in structure order, its code first.
    tCreateDefaultStylesSince(doc, before);
    HideLanguageCodes(doc);
    // Every existing entry gets one empty term line of each new language.
    tcLog::Log(L"Auto-adding new termbase language nodes to existing entries, if any");
    for (int s = 0; s < doc->GetNumSections(); ++s) {
      tcLanguage* section = doc->GetSection(s);
      for (int i = 0; section && i < section->GetNumChildren(); ++i) {
        tcNode* e = section->GetChild(i);
        if (!e || e->GetElementTypeID() != entry->GetID()) continue;
        for (tcElement* language : added) AutoAddRequiredChild(e, language, false);
        if (tcEntry* changed = tNodeCast<tcEntry>(e); changed && !added.empty()) changed->SetChanged(true, false);
      }
    }
    tcLog::Log(L"Done auto-adding new termbase language nodes to existing entries, if any");
    ReorderEntryFields(doc, entry);
    doc->UpdateSpecialsBlock();
    if (!added.empty()) doc->SetDirty(true);
  }
  tDTDStructureHasChanged(doc, true, nullptr);
  Evt_SpecialTypesChanged.Trigger(nullptr, nullptr);
}

tcElement* FindClosestMatchingTermLang(tcDocument* doc, const std::wstring& code) {
  return tFindTermLanguage(doc, code, true);
}

void tAddAllLines_Nomyra(tcDocument* doc, tcNode* entry, const std::vector<tsLineInfo>& lines) {
  tcLog::Log(L"tAddAllLines_Nomyra");
  if (!doc || !entry) return;
  for (const tsLineInfo& line : lines) {
    tcElement* language = line.sLang.empty() ? nullptr : FindClosestMatchingTermLang(doc, line.sLang);
    if (!language && !line.sLang.empty()) {
      if (!tUserHasPrivilege(100, doc)) continue;
      tsTermbaseProperties props;
      const std::wstring code = tStrToLower(line.sLang);
      props.m_aLanguages.push_back({code, code});
      SetupTermbaseLanguages(doc, props);
      // Looked up again because SetupTermbaseLanguages can return without adding anything, for
      // instance when the document lock is not held. The line is then skipped and the loop goes
      // on.
      language = FindClosestMatchingTermLang(doc, line.sLang);
    }
    if (!language) continue;
    // Several lines of one language land in the same first term node, as index 0 is used each
    // time.
    tcNode* term = entry->GetNthChildOfElementType(language->GetID(), 0);
    if (!term) {
      term = doc->AllocateElement(language, true, false);
      if (!term) continue;
      entry->AddChildOrdered(term);
    }
    const tcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
    // Without the term type no line can be written, so the whole call ends; a language without a
    // term field costs just its own line.
    if (tSOFTASSERT(terms != nullptr, L"pSpecialTerm!=NULL")) return;
    tcAttributeDesc d;
    const tcAttribute* a = terms->FindElement(language, d) ? language->FindAttributeByID(d.attr_id) : nullptr;
    if (tSOFTASSERT(a != nullptr, L"pAttr!=NULL")) continue;
    term->SetAttributeDisplayByString(a, line.sText, false, L",");
  }
}

void tBuildNewTermbase(tcDocument* doc, const tsTermbaseProperties& props, const std::wstring& creator) {
  if (!doc) return;
  doc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
  doc->FindSpecial(SPECIAL_TERM_TERM, true);
  // The style set comes first so that the fields' own styles go into it.
  tcStyles* styles = new tcStyles(L"Default");
  styles->SetDTD(doc->GetDTD());
  doc->AddStyleSet(styles);
  doc->SetCurrentStyleSet(0);
  CreateDefaultTermDTD(doc, props);
  doc->CreateDefaultEntities();
  doc->SetDocumentType(L"Terminology");
  tcElement* rootType = doc->GetDTD()->GetElementByID(1);
  // Without a root element type the build stops here, with structure and styles in place but no
  // root or section.
  if (!rootType) return;
  tcDictionary* root = static_cast<tcDictionary*>(doc->AllocateElement(rootType));
  doc->SetDictionary(root);
  root->CreateMonolingual(props.m_sName, L"");
  root->SetDescription(props.m_sDescription);
  root->SetCreator(creator);
  root->SetCopyright(props.m_sCopyright);
  root->SetURL(props.m_sURL);
  root->SetSoundPath(props.m_sSoundPath);
  doc->SetupDefaultSorting();
  tAddSectionScriptAttributes(doc);
  // Every element and field shows, so that entries preview.
  tCreateDefaultStyles(doc, styles);
  // tCreateDefaultStyles has just made everything visible, the language codes included, so the
  // hiding and field order from CreateDefaultTermDTD are applied again. These calls have to stay
  // after it.
  HideLanguageCodes(doc);
  ReorderEntryFields(doc, doc->GetDTD()->GetElementByID(4));
  doc->UpdateSpecialsBlock();
}
