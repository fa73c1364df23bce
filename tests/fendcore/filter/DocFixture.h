/*
 * Builds a fresh document with a small dictionary schema for each test and offers helpers that
 * fill it. SetUp first extends the standard DTD with a Sense element and its attributes, then
 * creates the document and one language section. Derived fixtures call this SetUp before adding
 * entries, since the helpers use the pointers it sets.
 */
#pragma once
// A small dictionary for filter, search and sorting tests:
//   Lemma(LemmaSign, HomonymNumber) > Sense(Gloss, POS list, Level number)
//     > text
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "support/SmallDocs.h"

class DocFixture : public testing::Test {
 protected:
  void SetUp() override {
    doc.CreateEmptyPlovDTD();
    tcDTD* dtd = doc.GetDTD();
    // The lemma element and its headword attribute come with the DTD created above and are looked
    // up by their fixed IDs.
    lemma = dtd->FindElementByID(4);
    headword = lemma->FindAttributeByID(1);
    sense = dtd->AddElement(L"Sense", NODE_SENSE, 0, ELEMENTFLAG_PCDATA);
    gloss = sense->AddAttribute(L"Gloss");
    level = sense->AddAttribute(L"Level", ATTR_NDATA);
    tcAttrList* pos = dtd->AddAttrList(L"POS");
    pos->AddListItem(L"noun");
    pos->AddListItem(L"verb");
    posAttr = sense->AddAttribute(L"POS", ATTR_LIST);
    posAttr->SetList(pos);
    lemma->AddChildElement(sense, CHILD_ZEROORMORE);
    ASSERT_TRUE(doc.CreateDoc(L"Test"));
    section = doc.GetDictionary()->AddLanguage(L"English");
    ASSERT_NE(section, nullptr);
  }

  tcEntry* AddEntry(const std::wstring& hw) { return testsupport::AddTestEntry(doc, section, lemma, hw); }
  // An empty string means the attribute or text node is not created at all, so AddSense(parent,
  // L"") gives a Sense without children.
  tcNode* AddSense(tcNode* parent, const std::wstring& text, const std::wstring& glossText = L"",
                   const std::wstring& posText = L"") {
    tcNode* s = doc.AllocateElement(sense);
    if (!glossText.empty()) s->SetAttributeS(gloss, glossText);
    if (!posText.empty()) s->SetAttributeS(posAttr, posText);
    parent->AddChildLast(s);
    if (!text.empty()) s->AddChildLast(doc.AllocateTextNodeWithValue(text));
    return s;
  }

  tcDocument doc;
  tcElement* lemma = nullptr;
  tcAttribute* headword = nullptr;
  tcElement* sense = nullptr;
  tcAttribute* gloss = nullptr;
  tcAttribute* level = nullptr;
  tcAttribute* posAttr = nullptr;
  tcLanguage* section = nullptr;
};
