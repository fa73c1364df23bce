#pragma once
// Building small documents in tests: the one place for the entry and node
// helpers the fixtures share.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"

namespace testsupport {

// A new entry of the element type with the headword, inserted into the
// section (an insertion that fails fails the test).
inline tcEntry* AddTestEntry(tcDocument& doc, tcLanguage* section, tcElement* entryType, const std::wstring& headword) {
  tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(entryType));
  e->SetLemmaSign(headword);
  EXPECT_TRUE(section->InsertEntry(e)) << "entry " << headword;
  return e;
}

// A new node of the element type as the parent's last child, holding a text
// node with the text when the text is not empty.
inline tcNode* AddTestNode(tcDocument& doc, tcNode* parent, tcElement* type, const std::wstring& text = std::wstring()) {
  tcNode* n = doc.AllocateElement(type);
  parent->AddChildLast(n);
  if (!text.empty()) n->AddChildLast(doc.AllocateTextNodeWithValue(text));
  return n;
}

// The first term line of the document whose "Term" is term, set to the
// new text and noted as the windows note a change; false when no line has
// that term.
inline bool ChangeTermLine(tcDocument& doc, const std::wstring& term, const std::wstring& to) {
  for (int s = 0; s < doc.GetNumSections(); ++s)
    for (int i = 0; i < doc.GetSection(s)->GetNumEntries(); ++i)
      for (tcNode* line : doc.GetSection(s)->GetEntry(i)->GetChildren()) {
        const tcAttribute* a = line->GetElement() ? line->GetElement()->FindAttributeByName(L"Term") : nullptr;
        if (a && line->GetAttributeDisplayAsString(a) == term) {
          line->SetAttributeS(a, to);
          tNodeModified(&doc, line, true, true);
          return true;
        }
      }
  return false;
}

// The first text node of the document (a section's entries, then the
// document's root) whose text is text, set to the new text and noted as
// the windows note a change; false when no text node holds that text.
inline bool ChangeText(tcDocument& doc, const std::wstring& text, const std::wstring& to) {
  std::function<tcText*(tcNode*)> find = [&](tcNode* n) -> tcText* {
    for (tcNode* c : n->GetChildren()) {
      if (c->IsClass(NODE_TEXTNODE) && static_cast<tcText*>(c)->GetTextW() == text) return static_cast<tcText*>(c);
      if (tcText* t = find(c)) return t;
    }
    return nullptr;
  };
  tcText* found = doc.GetDocumentRoot() ? find(doc.GetDocumentRoot()) : nullptr;
  if (!found) return false;
  found->SetText(to);
  tNodeModified(&doc, found, true, true);
  return true;
}

}  // namespace testsupport
