// Word counts of node trees: text nodes by element type, attribute values
// by attribute, integer attributes and error nodes left out.
#include <gtest/gtest.h>

#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "statistics/WordCounts.h"

namespace {
struct tsCountFixture {
  tcDocument doc;
  tcElement* term = nullptr;
  tcAttribute *note = nullptr, *count = nullptr;
  tcNode* entry = nullptr;
  tsCountFixture() {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"test");
    tcLanguage* sec = doc.GetDictionary()->AddLanguage(L"English");
    term = doc.GetDTD()->AddElement(L"Term");
    note = term->AddAttribute(L"note");
    count = term->AddAttribute(L"count", ATTR_NDATA);
    entry = doc.AllocateElementByID(4);
    sec->InsertEntry(static_cast<tcEntry*>(entry));
  }
  tcNode* AddTerm(const std::wstring& text, const std::wstring& noteText) {
    tcNode* t = doc.AllocateElement(term);
    entry->InsertChild(t, entry->GetNumChildren());
    if (!text.empty()) t->InsertChild(doc.AllocateTextNodeWithValue(text), 0);
    if (!noteText.empty()) t->SetAttributeS(note, noteText);
    t->SetAttributeI(count, 42);
    return t;
  }
};
}  // namespace

TEST(WordCounts, TextAndAttributesAreCountedApart) {
  tsCountFixture f;
  f.AddTerm(L"red apple tree", L"a note");
  f.AddTerm(L"", L"only in the attribute");
  tcNode* bad = f.doc.AllocateErrorNode(1, L"broken words here");
  f.entry->InsertChild(bad, f.entry->GetNumChildren());

  tsWordCounts c;
  tStatsCountWords(c, f.doc.GetDocumentRoot());
  EXPECT_EQ(3u, c.nTextWords);
  EXPECT_EQ(1u + 3u + 2u + 4u, c.nDataWords);  // the document name counts too
  EXPECT_EQ(3u, c.mapElementTextWords[f.term]);
  EXPECT_EQ(6u, c.mapAttrWords[f.note]);
  EXPECT_EQ(0u, c.mapAttrWords.count(f.count));  // never counted, no row

  // Counting adds to what a record holds.
  tStatsCountWords(c, f.entry);
  EXPECT_EQ(6u, c.nTextWords);
  tStatsCountWords(c, nullptr);
  EXPECT_EQ(6u, c.nTextWords);
}
