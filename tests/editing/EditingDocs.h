#pragma once
// A small dictionary for the editing tests: the default structure, one
// section and an entry "dog" with a sense, a definition and a notes field
// holding text.
#include <memory>
#include <string>

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"

namespace editingtest {

struct Dict {
  std::unique_ptr<tcDocument> doc{new tcDocument};
  tcLanguage* section = nullptr;
  tcEntry* entry = nullptr;
  tcNode* sense = nullptr;
  tcNode* definition = nullptr;
  tcNode* notes = nullptr;
  Dict() {
    doc->CreateDefaultPlovDTD();
    // Definitions take text too, so that edits can write into them.
    tcElement* def = doc->GetDTD()->FindElementByID(10);
    def->SetFlags(def->GetFlags() | ELEMENTFLAG_PCDATA);
    doc->CreateDoc(L"Dict");
    section = doc->GetDictionary()->AddLanguage(L"en");
    entry = static_cast<tcEntry*>(doc->AllocateElementByID(4));
    entry->SetLemmaSign(L"dog");
    section->InsertEntry(entry);
    sense = doc->AllocateElementByID(5);
    entry->AddChildLast(sense);
    definition = doc->AllocateElementByID(10);
    definition->SetAttributeSByName(L"Definition", L"an animal");
    sense->AddChildLast(definition);
    notes = doc->AllocateElementByID(14);
    notes->AddChildLast(doc->AllocateTextNodeWithValue(L"old"));
    entry->AddChildLast(notes);
  }
  tcElement* Element(uint32_t id) const { return doc->GetDTD()->FindElementByID(id); }
};

}  // namespace editingtest
