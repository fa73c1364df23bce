/*
 * Checks that a term whose text was edited moves to its sorted place among siblings of the same
 * element type. A sort configuration is set for the section, then a term is changed and the check
 * is called; it returns the new child index, or -1 when nothing moves.
 */
#include <gtest/gtest.h>

#include "SectionDocs.h"
#include "fendcore/sort/AutoSort.h"
#include "section/AutoSortElement.h"

namespace {

TEST(AutoSortElement, EditedTermMovesAmongItsLikeSiblingsOnly) {
  sectiontest::Termbase t;
  tcEntry* e = t.Add({L"b", L"d", L"f"}, {L"x"});
  tcNodeAutoSortConfig* config = new tcNodeAutoSortConfig;
  tcNodeCmpAttr* cmp = new tcNodeCmpAttr;
  // The cast gives the null pointer a type, which picks the overload of Init.
  cmp->Init(t.enTerm, static_cast<tcStrCmp*>(nullptr));
  config->AddElementCmp(t.en, cmp);
  tGetDocAutoSortManager(t.doc.get())->SetAutoSortConfig(t.section, config);

  auto terms = [&] {
    std::wstring s;
    for (tcNode* c : e->GetChildren()) s += c->GetAttributeSByID(c->GetElement() == t.en ? t.enTerm->GetID() : t.deTerm->GetID());
    return s;
  };
  // "f" becomes "a": moves to the front.
  tcNode* last = e->GetChild(2);
  last->SetAttributeS(t.enTerm, L"a");
  EXPECT_EQ(tCheckIfShouldAutoSortElement(t.doc.get(), last, false), 0);
  EXPECT_EQ(terms(), L"abdx");
  // "a" becomes "z": moves behind "d", never past the German term.
  last->SetAttributeS(t.enTerm, L"z");
  // Among "b", "d" and "z" the last place is index 2, so "x" stays at 3.
  EXPECT_EQ(tCheckIfShouldAutoSortElement(t.doc.get(), last, false), 2);
  EXPECT_EQ(terms(), L"bdzx");
  // In place, or switched off: nothing moves.
  EXPECT_EQ(tCheckIfShouldAutoSortElement(t.doc.get(), last, false), -1);
  e->GetChild(0)->SetAttributeS(t.enTerm, L"zz");
  EXPECT_EQ(tCheckIfShouldAutoSortElement(t.doc.get(), e->GetChild(0), true), -1);
  EXPECT_EQ(terms(), L"zzdzx");
  // Runs while the document that the manager is looked up by still exists.
  tDeleteDocAutoSortManager(t.doc.get());
}

}  // namespace
