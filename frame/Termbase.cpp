#include "frame/Termbase.h"

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/styles/StylesDoc.h"
#include "frame/LoadedDocumentSetup.h"

namespace {
// The list of a list field: one per field name, shared by every language.
tcAttrList* FieldList(tcDTD* dtd, const tsTermbaseField& field, const std::wstring& name) {
  tcAttrList* list = dtd->FindListByName(name);
  if (!list) list = dtd->AddAttrList(name);
  if (list && list->GetNumItems() == 0)
    for (const std::wstring& v : field.m_asListValues) list->AddListItem(v);
  return list;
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
  for (const tsTermbaseLanguage& lang : props.m_aLanguages) {
    const std::wstring name = tMakeValidXMLName(lang.m_sName.empty() ? lang.m_sCode : lang.m_sName);
    if (name.empty() || dtd->FindElementByName(name)) continue;
    tcElement* e = dtd->AddElement(name, NODE_NODE);
    if (!e) continue;
    entry->AddChildElement(e, CHILD_ONEORMORE);
    languages->Select(tcAttributeDesc(e->GetID(), 0));
    if (!lang.m_sCode.empty()) {
      tcAttribute* code = e->AddAttribute(L"xml:lang", ATTR_CDATA, ATTRDEF_FIXED);
      if (code) code->SetDefault(lang.m_sCode);
    }
    for (const tsTermbaseField& field : props.m_aFields) {
      if (!field.m_bSelected) continue;
      const std::wstring fieldName = tMakeValidXMLName(field.m_sName);
      if (fieldName.empty() || e->FindAttributeByName(fieldName)) continue;
      tcAttribute* a = e->AddAttribute(fieldName, field.m_eType, field.m_eDefaultType);
      if (!a) continue;
      if (a->IsList()) a->SetList(FieldList(dtd, field, fieldName));
      tAddStyleAttribute(doc, e, a, field.m_Style);
      if (field.m_bIsTerm) {
        terms->Select(tcAttributeDesc(e->GetID(), a->GetID()));
        if (tIsRightToLeftLanguage(lang.m_sCode)) a->SetFlags(a->GetFlags() | ATTRFLAG_RTL);
      }
    }
  }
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
  doc->UpdateSpecialsBlock();
}
