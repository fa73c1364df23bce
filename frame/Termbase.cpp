#include "frame/Termbase.h"

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/styles/StylesDoc.h"
#include "frame/LoadedDocumentSetup.h"

void CreateDefaultTermDTD(tcDocument* doc, const tsTermbaseProperties& props) {
  if (!doc) return;
  doc->CreateEmptyTermDTD();
  tcDTD* dtd = doc->GetDTD();
  tcElement* entry = dtd->GetElementByID(4);
  if (!entry) return;
  entry->SetName(L"Concept");
  tcSpecialType* languages = doc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
  tcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, true);
  for (const auto& lang : props.aLanguages) {
    const std::wstring name = tMakeValidXMLName(lang.second.empty() ? lang.first : lang.second);
    if (dtd->FindElementByName(name)) continue;
    tcElement* e = dtd->AddElement(name, NODE_NODE);
    if (!e) continue;
    tcAttribute* term = e->AddAttribute(L"Term", ATTR_CDATA, ATTRDEF_REQUIRED);
    if (!lang.first.empty()) {
      tcAttribute* code = e->AddAttribute(L"xml:lang", ATTR_CDATA, ATTRDEF_FIXED);
      if (code) code->SetDefault(lang.first);
    }
    for (const std::wstring& field : props.aFields) {
      const std::wstring fieldName = tMakeValidXMLName(field);
      if (!e->FindAttributeByName(fieldName)) e->AddAttribute(fieldName);
    }
    entry->AddChildElement(e, CHILD_ZEROORMORE);
    languages->Select(tcAttributeDesc(e->GetID(), 0));
    if (term) terms->Select(tcAttributeDesc(e->GetID(), term->GetID()));
  }
}

void tBuildNewTermbase(tcDocument* doc, const tsTermbaseProperties& props, const std::wstring& creator) {
  if (!doc) return;
  doc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
  doc->FindSpecial(SPECIAL_TERM_TERM, true);
  CreateDefaultTermDTD(doc, props);
  doc->CreateDefaultEntities();
  doc->SetDocumentType(L"Terminology");
  tcElement* rootType = doc->GetDTD()->GetElementByID(1);
  if (!rootType) return;
  tcDictionary* root = static_cast<tcDictionary*>(doc->AllocateElement(rootType));
  doc->SetDictionary(root);
  root->CreateMonolingual(props.sName, L"");
  root->SetDescription(props.sDescription);
  root->SetCreator(creator);
  root->SetCopyright(props.sCopyright);
  root->SetURL(props.sURL);
  root->SetSoundPath(props.sSoundPath);
  doc->SetupDefaultSorting();
  tAddSectionScriptAttributes(doc);
  // One style set showing every element and field, so that entries preview.
  tcStyles* styles = new tcStyles(L"Default");
  styles->SetDTD(doc->GetDTD());
  doc->AddStyleSet(styles);
  doc->SetCurrentStyleSet(0);
  tCreateDefaultStyles(doc, styles);
  doc->UpdateSpecialsBlock();
}
