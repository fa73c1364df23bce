// A new termbase's description: its defaults, the edits of the languages
// page, and the structure built from it.
#include <gtest/gtest.h>

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/Styles.h"
#include "frame/Termbase.h"
#include "frame/TermbaseProperties.h"

namespace {
// Checks the description from which a new termbase is made and the document structure that results
// from it. The first tests work on the description alone: its default fields, the adding, removing
// and moving of languages, and which buttons a selection allows. The last one changes a
// description, builds a document from it and compares elements, attributes, styles, output order
// and lists with what was chosen. The two helpers turn attributes and languages into plain lists
// of strings, so that content and order are compared in one step.
std::vector<std::wstring> AttributeNames(const tcElement* e) {
  std::vector<std::wstring> names;
  for (int i = 0; i < e->GetNumAttributes(); ++i) names.push_back(e->GetAttribute(i)->GetName());
  return names;
}

std::vector<std::wstring> LanguageNames(const tsTermbaseProperties& p) {
  std::vector<std::wstring> names;
  for (const tsTermbaseLanguage& l : p.m_aLanguages) names.push_back(l.m_sName + L"/" + l.m_sCode);
  return names;
}
}  // namespace

TEST(TermbaseProperties, DefaultFields) {
  const tsTermbaseProperties p;
  // The loop below indexes eight fields, so a different size has to stop the test here.
  ASSERT_EQ(p.m_aFields.size(), 8u);
  const wchar_t* names[] = {L"Term",          L"PartOfSpeech", L"Subject", L"UsageRegister",
                            L"Definition",    L"Pronunciation", L"Audio",  L"Image"};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(p.m_aFields[i].m_sName, names[i]);
    // The first five fields, Term to Definition, are selected at the start; Pronunciation, Audio
    // and Image are not.
    EXPECT_EQ(p.m_aFields[i].m_bSelected, i < 5) << i;
    EXPECT_EQ(p.m_aFields[i].m_bIsTerm, i == 0) << i;
  }
  EXPECT_EQ(p.m_aFields[1].m_eType, ATTR_LISTN);
  EXPECT_EQ(p.m_aFields[1].m_asListValues.size(), 9u);
  EXPECT_EQ(p.m_aFields[3].m_asListValues, (std::vector<std::wstring>{L"slang", L"vulgar", L"informal", L"formal"}));
  EXPECT_EQ(p.m_aFields[6].m_eDefaultType, ATTRDEF_SOUNDFILE);
  EXPECT_EQ(p.m_aFields[7].m_eDefaultType, ATTRDEF_IMAGEFILE);
  EXPECT_TRUE(p.m_sName.empty());
  EXPECT_TRUE(p.m_aLanguages.empty());
}

TEST(TermbaseProperties, AddingLanguagesListsEachNameAndCodeOnce) {
  tsTermbaseProperties p;
  // A language is a duplicate only if name and code both match exactly: English with en-gb and
  // english with en are both new. An empty name is refused, an empty code is accepted.
  const struct {
    const wchar_t* name;
    const wchar_t* code;
    bool added;
  } cases[] = {{L"English", L"en", true},  {L"English", L"en", false}, {L"English", L"en-gb", true},
               {L"english", L"en", true},  {L"", L"de", false},        {L"German", L"", true}};
  for (const auto& c : cases) EXPECT_EQ(tTermbaseAddLanguage(p, c.name, c.code), c.added) << c.name << c.code;
  EXPECT_EQ(LanguageNames(p),
            (std::vector<std::wstring>{L"English/en", L"English/en-gb", L"english/en", L"German/"}));
}

TEST(TermbaseProperties, RemoveAndMoveLanguages) {
  tsTermbaseProperties p;
  for (const wchar_t* n : {L"A", L"B", L"C", L"D"}) tTermbaseAddLanguage(p, n, L"x");
  // Rows count from 0 and the last argument is the step. The first row cannot go up nor the last
  // one down, and a refused move returns false.
  EXPECT_FALSE(tTermbaseMoveLanguage(p, 0, -1));
  EXPECT_FALSE(tTermbaseMoveLanguage(p, 3, 1));
  // Row 3 changes places with row 2, so A B C D becomes A B D C.
  EXPECT_TRUE(tTermbaseMoveLanguage(p, 3, -1));
  EXPECT_EQ(LanguageNames(p), (std::vector<std::wstring>{L"A/x", L"B/x", L"D/x", L"C/x"}));
  // Rows may be unsorted, repeated or out of range, and they mean the list as it was before the
  // call. From A B D C, rows 0 and 2 go once each and 9 is ignored, which leaves B and C.
  tTermbaseRemoveLanguages(p, {2, 0, 2, 9});
  EXPECT_EQ(LanguageNames(p), (std::vector<std::wstring>{L"B/x", L"C/x"}));
  tTermbaseRemoveLanguages(p, {});
  EXPECT_EQ(p.m_aLanguages.size(), 2u);
}

TEST(TermbaseProperties, ButtonsFollowTheSelection) {
  // The buttons need exactly one valid row; none, two, or row 5 of 3 turn all of them off. Up also
  // needs a row above and Down a row below, so a single language can only be removed.
  const struct {
    std::vector<int> rows;
    int count;
    bool remove, up, down;
  } cases[] = {{{}, 3, false, false, false},   {{0}, 3, true, false, true}, {{1}, 3, true, true, true},
               {{2}, 3, true, true, false},    {{0}, 1, true, false, false}, {{0, 1}, 3, false, false, false},
               {{5}, 3, false, false, false}};
  for (const auto& c : cases) {
    const tsLanguageButtons b = tTermbaseLanguageButtons(c.rows, c.count);
    EXPECT_EQ(b.bRemove, c.remove);
    EXPECT_EQ(b.bUp, c.up);
    EXPECT_EQ(b.bDown, c.down);
  }
}

TEST(TermbaseProperties, StructureFollowsTheChosenFields) {
  tsTermbaseProperties p;
  // The same name comes twice with different codes, which the language list allows. The structure
  // is looked up by name, so the builder has to deal with the repeat.
  p.m_aLanguages = {{L"English", L"en"}, {L"Arabic", L"ar"}, {L"English", L"en-gb"}};
  p.m_aFields[4].m_bSelected = false;  // Definition
  p.m_aFields[6].m_bSelected = true;   // Audio
  tcDocument doc;
  tBuildNewTermbase(&doc, p, L"test");
  const tcDTD* dtd = doc.GetDTD();
  const tcElement* english = dtd->FindElementByName(L"English");
  const tcElement* arabic = dtd->FindElementByName(L"Arabic");
  ASSERT_NE(english, nullptr);
  ASSERT_NE(arabic, nullptr);
  // The code comes first, then the chosen fields in the order of the description, then the two
  // dates. Definition is gone and Audio has moved in after UsageRegister.
  EXPECT_EQ(AttributeNames(english), (std::vector<std::wstring>{L"xml:lang", L"Term", L"PartOfSpeech", L"Subject",
                                                                 L"UsageRegister", L"Audio", L"Created", L"Modified"}));
  const tcElement* concept = dtd->GetElementByID(4);
  ASSERT_NE(concept->FindAttributeByName(L"Notes"), nullptr);
  // Notes has a fixed ID, while other attributes take the next free one.
  EXPECT_EQ(concept->FindAttributeByName(L"Notes")->GetID(), 7u);
  EXPECT_EQ(concept->FindAttributeByName(L"Created")->GetDefaultType(), ATTRDEF_DATECREATED);
  EXPECT_EQ(concept->FindAttributeByName(L"Modified")->GetDefaultType(), ATTRDEF_DATECHANGED);
  // Colours in turn; only the first language starts without a line break.
  const tcStyles* styles = doc.GetStyleSet(0);
  EXPECT_EQ(styles->FindElementStyle(english->GetID())->sColourF, L"963c3c");
  EXPECT_EQ(styles->FindElementStyle(english->GetID())->sBeforeG, L"");
  EXPECT_EQ(styles->FindElementStyle(arabic->GetID())->sColourF, L"AD4A18");
  EXPECT_EQ(styles->FindElementStyle(arabic->GetID())->sBeforeG, L"%n");
  const tcStyleAttribute* term = styles->FindAttributeStyleByName(L"English", L"Term");
  ASSERT_NE(term, nullptr);
  EXPECT_EQ(term->fSize, 11.0f);
  EXPECT_EQ(term->nB, 1);
  // The code is kept but not shown.
  const tcElementOrderItems* items = styles->GetOrder().GetOrderElement(english->GetID());
  ASSERT_NE(items, nullptr);
  // Hidden items stay in the order list, so the index is found for the code too. The check after
  // it keeps a negative result from being used as an index.
  const int code = items->FindIndexAttribute(english->FindAttributeByName(L"xml:lang")->GetID());
  ASSERT_GE(code, 0);
  EXPECT_FALSE(items->GetOrderItem(code)->IsVisible());
  EXPECT_TRUE(items->GetOrderItem(items->FindIndexAttribute(english->FindAttributeByName(L"Term")->GetID()))->IsVisible());
  // The value en, not en-gb, shows that the skipped second English did not overwrite the first.
  EXPECT_EQ(english->FindAttributeByName(L"xml:lang")->GetDefault(), L"en");
  // The second "English" is skipped; the terms of both languages are known.
  EXPECT_EQ(dtd->FindSpecial(SPECIAL_TERM_LANGUAGE)->GetNum(), 2);
  EXPECT_EQ(dtd->FindSpecial(SPECIAL_TERM_TERM)->GetNum(), 2);
  EXPECT_FALSE(english->FindAttributeByName(L"Term")->GetFlags() & ATTRFLAG_RTL);
  EXPECT_TRUE(arabic->FindAttributeByName(L"Term")->GetFlags() & ATTRFLAG_RTL);
  // Even in a right-to-left language, a list field such as this one stays without the flag.
  EXPECT_FALSE(arabic->FindAttributeByName(L"PartOfSpeech")->GetFlags() & ATTRFLAG_RTL);
  // One list per list field, shared and filled once.
  const tcAttrList* pos = english->FindAttributeByName(L"PartOfSpeech")->GetList();
  ASSERT_NE(pos, nullptr);
  // Comparing the pointers shows that both languages use the very same list, so an item added for
  // one is there for the other.
  EXPECT_EQ(pos, arabic->FindAttributeByName(L"PartOfSpeech")->GetList());
  // Nine items, not 18: the second language did not fill the shared list again.
  EXPECT_EQ(pos->GetNumItems(), 9);
  EXPECT_EQ(pos->GetItemText(0), L"noun");
  // Subject is a list field without preset values, so its list exists but is empty.
  EXPECT_EQ(english->FindAttributeByName(L"Subject")->GetList()->GetNumItems(), 0);
}
