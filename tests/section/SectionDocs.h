#pragma once
// Small documents for the section tests: a dictionary section with
// headwords (homonyms numbered) and a termbase with two term languages.
#include <memory>
#include <string>
#include <vector>

#include "common/DocumentHelpers.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"

namespace sectiontest {

struct Dict {
  std::unique_ptr<tcDocument> doc{new tcDocument};
  tcLanguage* section = nullptr;
  tcElement* lemma = nullptr;
  // fullStructure: the default dictionary structure instead of the skeleton
  // (made before any entry: entries point into the structure).
  explicit Dict(const std::vector<std::wstring>& words, bool fullStructure = false) {
    if (fullStructure)
      doc->CreateDefaultPlovDTD();
    else
      doc->CreateEmptyPlovDTD();
    lemma = doc->GetDTD()->FindElementByID(4);
    doc->CreateDoc(L"Dict");
    section = doc->GetDictionary()->AddLanguage(L"en");
    for (const auto& w : words) Add(w);
    section->FixHomonymNumbers(false);
  }
  tcEntry* Add(const std::wstring& w) {
    tcEntry* e = static_cast<tcEntry*>(doc->AllocateElement(lemma));
    e->SetLemmaSign(w);
    section->InsertEntry(e);
    return e;
  }
  tcEntry* Find(const std::wstring& w) const {
    auto v = section->FindEntries(w);
    return v.empty() ? nullptr : v[0];
  }
};

// The section's headwords in its order.
inline std::vector<std::wstring> Words(const Dict& d) {
  std::vector<std::wstring> words;
  for (int i = 0; i < d.section->GetNumEntries(); ++i) words.push_back(d.section->GetEntry(i)->GetLemmaSignL());
  return words;
}

// Concepts with one "en" and one "de" term element each (attribute "Term"),
// listed as term fields; "Count" is an integer attribute of the "en" term.
struct Termbase {
  std::unique_ptr<tcDocument> doc{new tcDocument};
  tcLanguage* section = nullptr;
  tcElement *entry = nullptr, *en = nullptr, *de = nullptr;
  tcAttribute *enTerm = nullptr, *deTerm = nullptr, *count = nullptr;
  Termbase() {
    doc->CreateEmptyTermDTD();
    tcDTD* dtd = doc->GetDTD();
    entry = dtd->FindElementByID(4);
    en = dtd->AddElement(L"en");
    de = dtd->AddElement(L"de");
    enTerm = en->AddAttribute(L"Term");
    count = en->AddAttribute(L"Count", ATTR_NDATA);
    deTerm = de->AddAttribute(L"Term");
    entry->AddChildElement(en, CHILD_ZEROORMORE);
    entry->AddChildElement(de, CHILD_ZEROORMORE);
    tcSpecialType* terms = dtd->FindSpecial(SPECIAL_TERM_TERM, true);
    terms->Select(tcAttributeDesc(en->GetID(), enTerm->GetID()));
    terms->Select(tcAttributeDesc(de->GetID(), deTerm->GetID()));
    doc->CreateDoc(L"Terms");
    section = doc->GetDictionary()->AddLanguage(L"concepts");
  }
  // A concept with English terms (counts i, i+1, ...) and German terms.
  tcEntry* Add(const std::vector<std::wstring>& ens, const std::vector<std::wstring>& des, int firstCount = 0) {
    tcEntry* e = static_cast<tcEntry*>(doc->AllocateElement(entry));
    e->SetLemmaSign(ens.empty() ? std::wstring() : ens[0]);
    int c = firstCount;
    for (const auto& t : ens) {
      tcNode* n = doc->AllocateElement(en);
      n->SetAttributeS(enTerm, t);
      n->SetAttributeI(count, c++);
      e->AddChildLast(n);
    }
    for (const auto& t : des) {
      tcNode* n = doc->AllocateElement(de);
      n->SetAttributeS(deTerm, t);
      e->AddChildLast(n);
    }
    section->InsertEntry(e);
    return e;
  }
};

// The windows' side of a headword change (tLemmaSignHasChanged): the
// entries told, in order.
struct HeadwordWindows : tiDocumentWindows {
  void LemmaSignHasChanged(tcEntry* entry, const std::vector<tcEntry*>&, bool) override { told.push_back(entry); }
  std::vector<tcEntry*> told;
};

// The document's check-out controller while it lives: requests are
// recorded and refused for one node (or all) with the status given.
class Checkouts : public tcCheckoutController {
 public:
  explicit Checkouts(tcDocument* doc) : tcCheckoutController(doc) {}
  using tcCheckoutController::RequestModify;
  bool RequestModify(tcNode* node, teChangedStatus& changed, int, void*, void*) override {
    requested.push_back(node);
    const bool refused = refuseAll || node == refuse;
    changed = refused ? status : CHANGED_NONE;
    return !refused;
  }
  std::vector<tcNode*> requested;
  tcNode* refuse = nullptr;
  bool refuseAll = false;
  teChangedStatus status = CHANGED_NONE;
};

}  // namespace sectiontest
