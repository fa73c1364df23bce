#pragma once
// A small termbase for the exporter tests: one concept per entry with its
// headword, part of speech, definition and note; the headword line is a
// paragraph, so each concept is one row of formatted output.
#include <string>

#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "support/ServiceDoubles.h"

struct tsTermbaseFixture {
  tcDocument doc;
  tcLanguage *en = nullptr, *de = nullptr;
  tcElement* lemma = nullptr;
  tcAttribute *hw = nullptr, *pos = nullptr, *def = nullptr, *note = nullptr;
  tcStyles* set = nullptr;

  explicit tsTermbaseFixture(const std::wstring& name = L"Finance terms") {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"termbase");
    doc.GetDictionary()->SetName(name);
    en = doc.GetDictionary()->AddLanguage(L"English");
    de = doc.GetDictionary()->AddLanguage(L"German");
    tcDTD* d = doc.GetDTD();
    lemma = d->GetElementByID(4);
    hw = lemma->FindAttributeByID(1);
    pos = lemma->FindAttributeByName(L"POS");
    def = lemma->AddAttribute(L"Definition");
    note = lemma->AddAttribute(L"Note");

    while (doc.GetNumStyleSets() > 0) doc.DeleteStyleSet(0);
    set = new tcStyles(L"Default");
    doc.AddStyleSet(set);
    doc.SetCurrentStyleSet(0);
    int32_t L = (int32_t)lemma->GetID();
    tcStyleElement* ls = new tcStyleElement(L);
    ls->bParagraph = true;
    set->AddStyle(ls);
    // Style texts around values never become fields.
    tcStyleAttribute* ds = new tcStyleAttribute(L, (int32_t)def->GetID());
    ds->sBeforeO = L" (";
    ds->sAfterO = L")";
    set->AddStyle(ds);
    tcOrder& o = set->GetOrder();
    for (tcAttribute* a : {hw, pos, def, note}) o.AddElementOrderAttribute(L, (int32_t)a->GetID());
  }

  tcEntry* Add(tcLanguage* sec, const std::wstring& sign, const wchar_t* posItem = nullptr,
               const wchar_t* definition = nullptr, const wchar_t* noteText = nullptr) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(lemma));
    e->SetLemmaSign(sign);
    if (posItem) e->SetAttributeS(pos, posItem);
    if (definition) e->SetAttributeS(def, definition);
    if (noteText) e->SetAttributeS(note, noteText);
    sec->InsertEntry(e);
    return e;
  }
};

// Passes entries whose headword begins with the prefix.
class tcPrefixFilter : public tcFilter {
 public:
  explicit tcPrefixFilter(const std::wstring& prefix) : m_sPrefix(prefix) {}
  bool Pass(tcNode* node, std::vector<tsHighlight>*) override {
    return node->IsClass(NODE_ENTRY) && static_cast<tcEntry*>(node)->GetLemmaSignL().rfind(m_sPrefix, 0) == 0;
  }

 private:
  std::wstring m_sPrefix;
};
