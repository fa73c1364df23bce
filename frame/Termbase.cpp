#include "frame/Termbase.h"

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/styles/StylesDoc.h"
#include "frame/LoadedDocumentSetup.h"

namespace {
// Language colours, taken in turn; a termbase with n languages continues at
// position n mod 10.
const wchar_t* const kLanguageColours[] = {L"963c3c", L"AD4A18", L"AD9410", L"6B6B21", L"425A10",
                                           L"184A18", L"004A4A", L"005263", L"08215A", L"21004A"};

// The list of a list field: one per field name, shared by every language.
tcAttrList* FieldList(tcDTD* dtd, const tsTermbaseField& field, const std::wstring& name) {
  tcAttrList* list = dtd->FindListByName(name);
  if (!list) list = dtd->AddAttrList(name);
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

void CreateDefaultTermDTD(tcDocument* doc, const tsTermbaseProperties& props) {
  if (!doc) return;
  doc->CreateEmptyTermDTD();
  tcDTD* dtd = doc->GetDTD();
  tcElement* entry = dtd->GetElementByID(4);
  if (!entry) return;
  entry->SetName(L"Concept");
  tcSpecialType* languages = doc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
  tcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, true);
  const bool hadLanguages = languages->GetNum() > 0;
  int colour = languages->GetNum() % 10;
  for (size_t i = 0; i < props.m_aLanguages.size(); ++i) {
    const tsTermbaseLanguage& lang = props.m_aLanguages[i];
    const std::wstring name = tMakeValidXMLName(lang.m_sName.empty() ? lang.m_sCode : lang.m_sName);
    if (name.empty() || dtd->FindElementByName(name)) continue;
    tcElement* e = dtd->AddElement(name, NODE_NODE);
    if (!e) continue;
    entry->AddChildElement(e, CHILD_ONEORMORE);
    languages->Select(tcAttributeDesc(e->GetID(), 0));
    tsStyleValues look;
    look.sColourF = kLanguageColours[colour];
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
  }
  if (!entry->FindAttributeByName(L"Notes"))
    if (tcAttribute* notes = entry->AddAttribute(L"Notes", ATTR_CDATA, ATTRDEF_IMPLIED, 7))
      tAddStyleAttribute(doc, entry, notes, Style(-1, -1, L"%n{", L"}", L"AD4A18"));
  AddDate(doc, entry, L"Created", ATTRDEF_DATECREATED, Style(9, 1, L"%n[", L"]", L"AAAAAA"));
  AddDate(doc, entry, L"Modified", ATTRDEF_DATECHANGED, Style(9, -1, L" [", L"]", L"AAAAAA"));
  HideLanguageCodes(doc);
  doc->UpdateSpecialsBlock();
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
  HideLanguageCodes(doc);
  doc->UpdateSpecialsBlock();
}
