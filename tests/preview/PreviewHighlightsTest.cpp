/*
 * Tests which highlights are collected for an entry in the preview and how the finished page draws
 * them. The fixture keeps a document with an English and a German section and a context whose
 * switches choose the sources: the selected node, undefined words, duplicate values and misspelt
 * words. A test builds entries, turns a switch on, runs the collector and uses Ranges to read the
 * result for one node and attribute from list. Spellcheckers and find matches are global, so they
 * are emptied after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/spell/Spellchecker.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/Styles.h"
#include "preview/Format.h"
#include "preview/PreviewHighlights.h"
#include "preview/PreviewPage.h"
#include "common/EntryList.h"
#include "common/EntrySets.h"

namespace {

// A two-section dictionary (English and German) in the default structure.
struct HighlightFixture : testing::Test {
  tcDocument doc;
  tcLanguage* en = nullptr;
  tcLanguage* de = nullptr;
  tsPreviewContext ctx;
  std::vector<tsHighlight> list;

  void SetUp() override {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"Highlights");
    doc.AddStyleSet(new tcStyles(L"Main"));
    // A current style set is needed because the border of the selected node takes its colour from
    // it.
    doc.SetCurrentStyleSet(0);
    en = doc.GetDictionary()->AddLanguage(L"English");
    de = doc.GetDictionary()->AddLanguage(L"German");
    // Attribute 3 of a section holds its language code, which has to agree with the name of a
    // loaded checker for its words to be checked.
    en->SetStoredValue(3, L"en-US");
    de->SetStoredValue(3, L"de-DE");
    ctx.doc = &doc;
    ctx.windowNode = en;
    ctx.sectionNode = true;
    ctx.htmlEngine = 2;
    ctx.sw.highlightSelected = true;
  }
  void TearDown() override {
    // Both stores outlive the fixture. A find match holds pointers to nodes of doc, which would
    // dangle in the next test.
    g_CheckerManager.DestroyCheckers();
    tFindHighlights().clear();
  }
  tcElement* Elem(uint32_t id) { return doc.GetDTD()->GetElementByID(id); }
  tcEntry* Entry(tcLanguage* s, const std::wstring& headword) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(Elem(4)));
    e->SetLemmaSign(headword);
    s->InsertEntry(e);
    return e;
  }
  // A node of element id with attribute 1 set, under parent.
  tcNode* Child(tcNode* parent, uint32_t id, const std::wstring& value = std::wstring()) {
    // The node goes last among the children, so the order of the calls is the order in the entry.
    tcNode* n = doc.AllocateElement(Elem(id));
    if (!value.empty()) n->SetStoredValue(1, value);
    parent->AddChildLast(n);
    return n;
  }
  // ASSERT_TRUE leaves only this helper when it fails; the calling test is marked as failed but
  // runs on.
  void Loaded(const char* code) { ASSERT_TRUE(g_CheckerManager.LoadSpellchecker(tFromUTF8(code))) << code; }
  // "start+length" of every highlight of node and attribute, in order.
  std::vector<std::string> Ranges(const tcNode* n, const tcAttribute* a) const {
    // With a null attribute this finds highlights that belong to the node as a whole, as the one
    // for the selected node does.
    std::vector<std::string> r;
    for (const tsHighlight& h : list)
      if (h.pNode == n && h.pAttr == a) r.push_back(std::to_string(h.nStart) + "+" + std::to_string(h.nLength));
    return r;
  }
};

TEST(PreviewHighlightStyles, EachSourceHasItsOwnLook) {
  const tcStyle miss = tMisspeltWordStyle();
  // Both colours stay empty and only the bottom border is visible, so a misspelt word keeps its
  // own look and gets just an underline.
  EXPECT_TRUE(miss.sColourF.empty() && miss.sColourB.empty());
  EXPECT_EQ(miss.BorderB.GetBorderStyle(), BORDER_DOTTED);
  EXPECT_EQ(miss.BorderB.GetWidth(), 2.0f);
  EXPECT_EQ(miss.BorderB.GetColour(), L"900000");
  EXPECT_FALSE(miss.BorderT.IsVisible() || miss.BorderL.IsVisible() || miss.BorderR.IsVisible());

  const tcStyle web = tSelectedNodeStyle(2, L"102030");
  EXPECT_EQ(web.sColourB, L"f0dddd");
  EXPECT_TRUE(web.sBeforeI.empty() && web.sAfterI.empty());
  for (const tcBorder* b : {&web.BorderT, &web.BorderB, &web.BorderL, &web.BorderR}) {
    EXPECT_EQ(b->GetBorderStyle(), BORDER_DOTTED);
    EXPECT_EQ(b->GetWidth(), 1.0f);
    EXPECT_EQ(b->GetColour(), L"102030");
  }
  // Engine 0 gets brackets around the node where engine 2 gets borders; the background is the same
  // for both.
  const tcStyle plain = tSelectedNodeStyle(0, L"102030");
  EXPECT_EQ(plain.sColourB, L"f0dddd");
  EXPECT_EQ(plain.sBeforeI, L"[");
  EXPECT_EQ(plain.sAfterI, L"]");
  EXPECT_FALSE(plain.BorderT.IsVisible());

  struct {
    tcStyle style;
    const wchar_t *f, *b, *border;
    float width;
  } const rows[] = {
      {tUndefinedWordStyle(L"FFFF22", L"555555"), L"FFFF22", L"555555", L"FF2222", 2.0f},
      {tUndefinedWordStyle(L"C0FF22", L"306030"), L"C0FF22", L"306030", L"FF2222", 2.0f},
      {tDuplicateValueStyle(), L"FFFF22", L"555555", L"888888", 1.0f},
  };
  // The two rows for undefined words differ only in the colours passed in, their border being
  // fixed by the function. The style for duplicates takes no arguments and has a thinner, grey
  // border.
  for (const auto& r : rows) {
    EXPECT_EQ(r.style.sColourF, r.f);
    EXPECT_EQ(r.style.sColourB, r.b);
    for (const tcBorder* b : {&r.style.BorderT, &r.style.BorderB, &r.style.BorderL, &r.style.BorderR}) {
      EXPECT_EQ(b->GetBorderStyle(), BORDER_DASHED);
      EXPECT_EQ(b->GetWidth(), r.width);
      EXPECT_EQ(b->GetColour(), r.border);
    }
  }
}

TEST_F(HighlightFixture, SelectedNodeOnlyWhenItIsInsideTheSelectedEntry) {
  tcEntry* e = Entry(en, L"house");
  tcNode* sense = Child(e, 5);
  tcEntry* other = Entry(en, L"horse");
  ctx.selectedEntry = e;
  struct {
    const char* name;
    tcNode* selectedNode;
    tcNode* rendered;
    bool editInPreview, highlightSelected, noHighlights;
    int engine;
    bool expected;
  } const rows[] = {
      {"web view", sense, e, false, true, false, 2, true},
      {"wxHtmlWindow", sense, e, false, true, false, 0, true},
      {"selected node is the entry", e, e, false, true, false, 2, false},
      {"edit in preview", sense, e, true, true, false, 2, false},
      {"HighlightSelected off", sense, e, false, false, false, 2, false},
      {"NoPreviewHighlights", sense, e, false, true, true, 2, false},
      {"another entry", sense, other, false, true, false, 2, false},
  };
  // Each row that expects nothing differs from the "web view" row in a single point, so a failure
  // names the condition that no longer holds.
  for (const auto& r : rows) {
    list.clear();
    ctx.selectedNode = r.selectedNode;
    ctx.sw.editInPreview = r.editInPreview;
    ctx.sw.highlightSelected = r.highlightSelected;
    ctx.sw.noPreviewHighlights = r.noHighlights;
    ctx.htmlEngine = r.engine;
    tAddPreviewHighlights(ctx, r.rendered, list);
    // Looks for the selected node even when another entry is rendered, which is how the last row
    // proves that the mark does not leak into that entry.
    const std::vector<std::string> got = Ranges(r.selectedNode, nullptr);
    ASSERT_EQ(got.size(), r.expected ? 1u : 0u) << r.name;
    if (!r.expected) continue;
    const tsHighlight& h = list.front();
    // A start of -1 stands for the whole node, not for a range of characters.
    EXPECT_EQ(h.nStart, -1) << r.name;
    EXPECT_EQ(h.style.sColourB, L"f0dddd") << r.name;
    EXPECT_EQ(h.style.sBeforeI, r.engine == 0 ? L"[" : L"") << r.name;
    if (r.engine != 0) EXPECT_EQ(h.style.BorderT.GetColour(), tGetColourF(doc.GetCurrentStyles())) << r.name;
  }
}

TEST_F(HighlightFixture, UndefinedExampleWordsAreLookedUpAsWrittenThenInLowerCase) {
  Entry(en, L"house");
  Entry(en, L"of");
  tcEntry* e = Entry(en, L"card");
  tcNode* ex = Child(Child(e, 5), 9, L"House of cards");
  ctx.sw.highlightUndefinedEx = true;
  tAddPreviewHighlights(ctx, e, list);
  tcAttribute* a = Elem(9)->FindAttributeByID(1);
  // "House" is found as "house" and "of" as written. "cards" stays undefined although "card" is a
  // headword, since only the case is varied. It starts after "House of ", at offset 9, and is 5
  // long.
  EXPECT_EQ(Ranges(ex, a), std::vector<std::string>{"9+5"});
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().style.sColourF, L"FFFF22");
  EXPECT_EQ(list.front().style.sColourB, L"555555");
}

TEST_F(HighlightFixture, UndefinedTranslationEquivalentsAreLookedUpInTheOtherSection) {
  Entry(de, L"Haus");
  tcEntry* e = Entry(en, L"house");
  tcNode* sense = Child(e, 5);
  tcNode* te1 = Child(sense, 8, L"Haus");
  tcNode* te2 = Child(sense, 8, L"Gebäude");
  // Names attribute 1 of element 8 as a field for translation equivalents. Its words are looked up
  // among the headwords of the German section, where "Haus" exists and "Gebäude" does not.
  en->m_aTEFields.push_back(tcAttributeDesc(8, 1));
  en->m_aTEFields.push_back(tcAttributeDesc(77, 1));  // names nothing: skipped
  ctx.sw.highlightUndefinedTEs = true;
  tAddPreviewHighlights(ctx, e, list);
  tcAttribute* a = Elem(8)->FindAttributeByID(1);
  EXPECT_TRUE(Ranges(te1, a).empty());
  // Offsets count characters and not bytes: "Gebäude" is 7 long even though its ä takes two bytes
  // in UTF-8.
  EXPECT_EQ(Ranges(te2, a), std::vector<std::string>{"0+7"});
  EXPECT_EQ(list.back().style.sColourF, L"C0FF22");
  EXPECT_EQ(list.back().style.sColourB, L"306030");
}

TEST_F(HighlightFixture, EqualTextValuesAreEachHighlightedOnce) {
  tcEntry* e = Entry(en, L"bank");
  tcNode* a1 = Child(Child(e, 5), 8, L"Bank");
  tcNode* a2 = Child(Child(e, 5), 8, L"Bank");
  tcNode* a3 = Child(Child(e, 5), 8, L"Bank");
  tcNode* lone = Child(Child(e, 5), 8, L"Ufer");
  tcNode* lower = Child(Child(e, 5), 8, L"bank");  // case counts
  ctx.sw.highlightDuplicates = true;
  tAddPreviewHighlights(ctx, e, list);
  tcAttribute* a = Elem(8)->FindAttributeByID(1);
  // Three equal values form three pairs, so marking both sides of every pair would list each node
  // twice. "-1+-1" stands for the whole value.
  for (tcNode* n : {a1, a2, a3}) EXPECT_EQ(Ranges(n, a), std::vector<std::string>{"-1+-1"});
  EXPECT_TRUE(Ranges(lone, a).empty());
  EXPECT_TRUE(Ranges(lower, a).empty());
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list.front().style.BorderT.GetColour(), L"888888");
}

TEST_F(HighlightFixture, MisspeltWordsByTheLanguageOfTheSectionAndOfElements) {
  Loaded("en-US");
  Loaded("de-DE");
  tcEntry* e = Entry(en, L"house");
  tcNode* def = Child(Child(e, 5), 10, L"A bilding for peple");
  tcEntry* g = Entry(de, L"Haus");
  tcNode* gdef = Child(Child(g, 5), 10, L"Ein Gebäude zum Wohnenn");
  tcAttribute* a = Elem(10)->FindAttributeByID(1);

  ctx.sw.spellCheck = true;
  tAddPreviewHighlights(ctx, e, list);
  // "A " puts the first word at 2, and "A bilding for " has 14 characters, which is where "peple"
  // begins.
  EXPECT_EQ(Ranges(def, a), (std::vector<std::string>{"2+7", "14+5"}));
  EXPECT_EQ(list.front().style.BorderB.GetColour(), L"900000");

  list.clear();
  // The section decides which checker is used. With German chosen, only "Wohnenn" is marked, at
  // 16, and "Gebäude" passes.
  ctx.windowNode = de;
  tAddPreviewHighlights(ctx, g, list);
  EXPECT_EQ(Ranges(gdef, a), std::vector<std::string>{"16+7"});

  // Spell checking off: nothing, whatever is loaded.
  list.clear();
  ctx.sw.spellCheck = false;
  tAddPreviewHighlights(ctx, g, list);
  EXPECT_TRUE(list.empty());
}

TEST_F(HighlightFixture, ElementLanguageSwitchesTheCheckerForItsSubtree) {
  Loaded("en-US");
  tcAttribute* lang = tCreateAttribute(&doc, Elem(5), L"xml:lang");
  ASSERT_TRUE(lang);
  tcEntry* e = Entry(en, L"house");
  tcNode* sense = Child(e, 5);
  // The code on the element takes precedence over the section's en-US for everything below it. The
  // second sense has no code of its own, so its "peple" is still checked in English.
  sense->SetAttributeS(lang, L"xx");  // no checker: nothing checked below
  tcNode* def = Child(sense, 10, L"bilding");
  tcNode* plain = Child(Child(e, 5), 10, L"peple");
  tcAttribute* a = Elem(10)->FindAttributeByID(1);
  tAddHighlightsSpellcheck(&doc, en, e, list);
  EXPECT_TRUE(Ranges(def, a).empty());
  EXPECT_EQ(Ranges(plain, a), std::vector<std::string>{"0+5"});
}

TEST_F(HighlightFixture, DateAttributesAreCheckedOnlyAsTranslationEquivalents) {
  // Both checkers are there from the start, so the empty first result is due to the type of the
  // attribute and not to a missing checker.
  Loaded("en-US");
  Loaded("de-DE");
  tcAttribute* changed = tCreateAttribute(&doc, Elem(8), L"Stamp");
  ASSERT_TRUE(changed);
  changed->SetDefaultType(ATTRDEF_DATECHANGED);
  tcEntry* e = Entry(en, L"house");
  tcNode* te = Child(Child(e, 5), 8);
  te->SetAttributeS(changed, L"Hauss");
  tAddHighlightsSpellcheck(&doc, en, e, list);
  EXPECT_TRUE(Ranges(te, changed).empty());

  // Listed as a translation-equivalent field: checked in German.
  en->m_aTEFields.push_back(tcAttributeDesc(8, changed->GetID()));
  // Being listed as a field outweighs the date type, and "Hauss" is now reported from offset 0
  // with length 5.
  tAddHighlightsSpellcheck(&doc, en, e, list);
  EXPECT_EQ(Ranges(te, changed), std::vector<std::string>{"0+5"});
}

TEST_F(HighlightFixture, ThePageDrawsHighlightsAndMarksTheEntryOfTheFindMatch) {
  Loaded("en-US");
  tcEntry* e = Entry(en, L"house");
  Child(Child(e, 5), 10, L"A bilding for peple");
  tcEntry* found = Entry(en, L"zebra");
  tcNode* zdef = Child(Child(found, 5), 10, L"striped horse");
  tcEntryRows rows;
  // Done after both entries are in the section, so that the page has a row for each of them.
  rows.Rebuild(&doc, en);
  SFormat format;
  tInitSectionFormat(format);
  tcTagSet tags;
  // The context keeps bare pointers to these locals, so they must live until the page has been
  // created.
  ctx.rows = &rows;
  ctx.tags = &tags;
  ctx.format = &format;
  ctx.besideTools = false;
  ctx.selectedEntry = e;
  ctx.selectedNode = e;
  ctx.currentRow = 0;
  ctx.sw.spellCheck = true;
  tsHighlight match;
  match.pNode = zdef;
  match.pAttr = Elem(10)->FindAttributeByID(1);
  // "striped " has 8 characters, so 8 and 5 cover exactly "horse".
  match.nStart = 8;
  match.nLength = 5;
  match.style.sColourB = L"00FFFF";
  // Find matches reach the page through this global list and not through ctx.
  tFindHighlights().push_back(match);
  std::string page;
  ASSERT_TRUE(tCreatePreviewHtml(ctx, false, false, page));
  EXPECT_NE(page.find("900000"), std::string::npos);
  EXPECT_NE(page.find(">bilding</span>"), std::string::npos);
  EXPECT_NE(page.find(">peple</span>"), std::string::npos) << "every misspelt word of a value is painted";
  EXPECT_NE(page.find(">horse</span>"), std::string::npos);
  EXPECT_NE(page.find("00FFFF"), std::string::npos);
  // The found entry's status cell: blue borders; the selected entry's not.
  EXPECT_EQ(page.find("border-right:1px solid blue"), page.rfind("border-right:1px solid blue"));
  EXPECT_NE(page.find("border-right:1px solid blue"), std::string::npos);
}

}  // namespace
