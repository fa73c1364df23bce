#include <gtest/gtest.h>

#include "fendcore/loc/Localisation.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "search/FieldListRows.h"

namespace {

// Elements A (attributes x and y, y with the list L) and B (no attributes),
// besides the document's own frame elements, which are never listed.
struct tsAB {
  tcDocument doc;
  tcElement *a = nullptr, *b = nullptr;
  tcAttribute *x = nullptr, *y = nullptr;
  tsAB() {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"ab");
    tcDTD* d = doc.GetDTD();
    a = d->AddElement(L"A");
    x = a->AddAttribute(L"x");
    y = a->AddAttribute(L"y", ATTR_LIST);
    y->SetList(d->AddAttrList(L"L"));
    b = d->AddElement(L"B");
  }
  // Rows of A and B only (the default structure may hold more elements).
  std::vector<std::wstring> Labels(bool allText, bool elements, bool elementText,
                                   std::vector<tsFieldListItem>* keep = nullptr) {
    std::vector<tsFieldListItem> rows;
    std::vector<std::wstring> labels, out;
    tBuildFieldListRows(doc.GetDTD(), allText, elements, elementText, rows, labels);
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_TRUE(rows[i].bTicked);
      EXPECT_FALSE(tIsFieldListSpecialElement(rows[i].pElement));
      if (!rows[i].pElement || rows[i].pElement == a || rows[i].pElement == b) {
        out.push_back(labels[i]);
        if (keep) keep->push_back(rows[i]);
      }
    }
    return out;
  }
};

TEST(FieldListRows, RowKindsForEachOwner) {
  // The texts shown by their keys: no catalogue.
  g_LocEngine.Clear();
  tsAB f;
  EXPECT_EQ(f.Labels(true, false, true),
            (std::vector<std::wstring>{L"[TEXTNODE]", L"A->[TEXTNODE]", L"A::x", L"A::y  [L]", L"B->[TEXTNODE]"}));
  EXPECT_EQ(f.Labels(true, true, false),
            (std::vector<std::wstring>{L"[TEXTNODE]", L"A", L"  A::x", L"  A::y  [L]", L"B"}));
  EXPECT_EQ(f.Labels(false, false, false), (std::vector<std::wstring>{L"A::x", L"A::y  [L]"}));
}

TEST(FieldListRows, ExcludesAndElementTicks) {
  tsAB f;
  std::vector<tsFieldListItem> rows;
  f.Labels(true, true, false, &rows);  // all-text, A, x, y, B
  ASSERT_EQ(rows.size(), 5u);
  rows[0].bTicked = false;
  rows[1].bTicked = false;
  rows[3].bTicked = false;
  std::vector<const tcAttribute*> ex = {f.x};
  std::vector<const tcElement*> exElems;
  bool allText = true;
  tFillInExcludesFromFieldList(rows, ex, allText, &exElems, nullptr);
  EXPECT_EQ(ex, (std::vector<const tcAttribute*>{f.y}));
  EXPECT_FALSE(allText);
  EXPECT_EQ(exElems, (std::vector<const tcElement*>{f.a}));

  // Ticking x ticks A as well; unticking x leaves A ticked.
  rows[2].bTicked = false;
  EXPECT_EQ(tFieldListTickElementOf(rows, 2), -1);
  rows[2].bTicked = true;
  EXPECT_EQ(tFieldListTickElementOf(rows, 2), 1);
  EXPECT_TRUE(rows[1].bTicked);
  rows[2].bTicked = false;
  EXPECT_EQ(tFieldListTickElementOf(rows, 2), -1);
  EXPECT_TRUE(rows[1].bTicked);

  // Without an all-text row the flag keeps the caller's value.
  std::vector<tsFieldListItem> attrsOnly;
  f.Labels(false, false, false, &attrsOnly);
  for (tsFieldListItem& r : attrsOnly) r.bTicked = false;
  allText = true;
  std::vector<const tcElement*> textElems;
  tFillInExcludesFromFieldList(attrsOnly, ex, allText, nullptr, &textElems);
  EXPECT_EQ(ex, (std::vector<const tcAttribute*>{f.x, f.y}));
  EXPECT_TRUE(allText);
  EXPECT_TRUE(textElems.empty());
}

}  // namespace
