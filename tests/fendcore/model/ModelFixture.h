/*
 * Builds a one-language dictionary on the default DTD and keeps its section and element pointers,
 * from which tests grow trees: NewEntry makes an entry, Add hangs nodes below it.
 */
#pragma once
// A small dictionary document for model tests.
#include "fendcore/model/Document.h"
#include "fendcore/model/References.h"

struct tsModelFixture {
  tcDocument doc;
  tcLanguage* sec = nullptr;
  tcElement *lemma = nullptr, *sense = nullptr, *te = nullptr, *ex = nullptr, *def = nullptr, *notes = nullptr,
            *refs = nullptr;

  tsModelFixture() {
    doc.CreateDefaultPlovDTD();
    doc.CreateDefaultEntities();
    doc.CreateDoc(L"test");
    sec = doc.GetDictionary()->AddLanguage(L"English");
    tcDTD* d = doc.GetDTD();
    lemma = d->GetElementByID(4);
    sense = d->FindElementByName(L"Sense");
    te = d->FindElementByName(L"TE");
    ex = d->FindElementByName(L"Example");
    def = d->FindElementByName(L"Definition");
    notes = d->FindElementByName(L"Notes");
    refs = d->GetElementByID(6);
  }

  tcEntry* NewEntry(const std::wstring& sign, bool insert = true) {
    // The unchecked cast relies on element 4 allocating an entry node.
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(lemma));
    e->SetLemmaSign(sign);
    if (insert) sec->InsertEntry(e);
    return e;
  }
  tcNode* Add(tcNode* parent, tcElement* el) {
    tcNode* n = doc.AllocateElement(el);
    // The structure decides the position, not the call order: Example, TE, Definition added to a
    // Sense end up as Definition, TE, Example.
    parent->AddChildOrdered(n);
    return n;
  }
};
