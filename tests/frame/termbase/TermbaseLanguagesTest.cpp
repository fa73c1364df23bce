// Languages of an existing termbase: adding them (colours, entries, output
// order), finding the language of a code, and writing a match's lines into
// an entry.
#include <gtest/gtest.h>
#include "common/TermLanguages.h"

#include "fendcore/app/AppContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/render/ResultsHTML.h"
#include "fendcore/styles/Styles.h"
#include "frame/Termbase.h"

namespace {

// Checks how languages are added to a termbase that exists already, how a language code finds its
// language, and how lines of a match are written into an entry. Tests call Build first, which
// gives the shared document its structure; entries, styles and language lookups rely on it. Two
// tests then log on a user without the structure privilege, through the application's current
// document, to see that the structure stays as it is.
tsTermbaseProperties WithLanguages(const std::vector<tsTermbaseLanguage>& languages) {
  tsTermbaseProperties p;
  p.m_aLanguages = languages;
  return p;
}

class TermbaseLanguages : public ::testing::Test {
 protected:
  void Build(const std::vector<tsTermbaseLanguage>& languages) {
    tBuildNewTermbase(&doc, WithLanguages(languages), L"test");
  }
  // Needs Build to have run, since it uses the English element, the entry element with ID 4 and
  // the first section. The entry is put into that section, so changes to the whole document reach
  // it.
  tcEntry* AddEntry(const std::wstring& english) {
    tcEntry* entry = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->GetElementByID(4)));
    tcNode* term = doc.AllocateElement(doc.GetDTD()->FindElementByName(L"English"));
    term->SetAttributeSByName(L"Term", english);
    entry->AddChildLast(term);
    doc.GetSection(0)->InsertEntry(entry);
    return entry;
  }
  // A missing element gives "?", so the comparison fails with a readable value instead of
  // following a null pointer.
  std::wstring Colour(const wchar_t* element) {
    const tcElement* e = doc.GetDTD()->FindElementByName(element);
    return e ? doc.GetStyleSet(0)->FindElementStyle(e->GetID())->sColourF : L"?";
  }
  // Runs before the fixture's members are destroyed, so the application does not keep a pointer to
  // a document that is gone.
  void TearDown() override { tApp()->AppSetDoc(nullptr); }
  // The last three fields the entry's output shows.
  std::vector<std::wstring> VisibleEntryTail(const tcElement* concept) {
    const tcElementOrderItems* items = doc.GetStyleSet(0)->GetOrder().GetOrderElement(concept->GetID());
    std::vector<std::wstring> shown;
    for (int i = 0; items && i < items->GetNumOrderItems(); ++i) {
      const tcOrderItem* item = items->GetOrderItem(i);
      // The type test must come before the cast below, because the order also holds items that are
      // not attributes. Hidden items are left out.
      if (!item->IsVisible() || item->GetType() != ORDER_ATTRIBUTE) continue;
      const tcAttribute* a =
          concept->FindAttributeByID(static_cast<const tcOrderAttribute*>(item)->GetAttributeID());
      if (a) shown.push_back(a->GetName());
    }
    // With five shown fields the first two are erased; with three or fewer the list stays whole.
    if (shown.size() > 3) shown.erase(shown.begin(), shown.end() - 3);
    return shown;
  }
  tcDocument doc;
};

}  // namespace

TEST_F(TermbaseLanguages, StructureOfANewTermbase) {
  Build({{L"English", L"en"}, {L"French", L"fr"}});
  const tcDTD* dtd = doc.GetDTD();
  // Every element and attribute took the next type ID in turn; only Notes
  // has its fixed ID.
  const tcElement* english = dtd->FindElementByName(L"English");
  const tcElement* french = dtd->FindElementByName(L"French");
  ASSERT_TRUE(english && french);
  // One ID for the element and eight for its attributes make nine: were English 20, its attributes
  // would be 21 to 28 and French 29.
  EXPECT_EQ(french->GetID(), english->GetID() + 9);  // English and its 8 attributes come first
  for (int i = 0; i < english->GetNumAttributes(); ++i)
    EXPECT_EQ(english->GetAttribute(i)->GetID(), english->GetID() + 1 + i) << i;
  // The entry's shown output ends with the notes, the modified and the
  // created date.
  const tcElement* concept = dtd->GetElementByID(4);
  EXPECT_EQ(VisibleEntryTail(concept), (std::vector<std::wstring>{L"Notes", L"Modified", L"Created"}));
}

TEST_F(TermbaseLanguages, ColoursContinueFromTheLanguagesThereAre) {
  // Ten languages use up ten turns of the colours. The eleventh gets 963c3c, the colour that the
  // first language of a new termbase gets.
  std::vector<tsTermbaseLanguage> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({L"L" + std::to_wstring(i), L"x" + std::to_wstring(i)});
  Build(ten);
  SetupTermbaseLanguages(&doc, WithLanguages({{L"Eleventh", L"xi"}}));
  EXPECT_EQ(Colour(L"Eleventh"), L"963c3c");

  tcDocument three;
  tBuildNewTermbase(&three, WithLanguages({{L"A", L"a"}, {L"B", L"b"}, {L"C", L"c"}}), L"test");
  // A is there already and is skipped, so D is the fourth language and its colour follows on from
  // the three before it.
  SetupTermbaseLanguages(&three, WithLanguages({{L"A", L"a"}, {L"D", L"d"}}));
  const tcElement* d = three.GetDTD()->FindElementByName(L"D");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(three.GetStyleSet(0)->FindElementStyle(d->GetID())->sColourF, L"6B6B21");
  EXPECT_EQ(three.GetDTD()->FindSpecial(SPECIAL_TERM_LANGUAGE)->GetNum(), 4) << "A is not added twice";
}

TEST_F(TermbaseLanguages, AddingALanguageGivesEveryEntryATermLineOfIt) {
  Build({{L"English", L"en"}});
  tcEntry* a = AddEntry(L"house");
  tcEntry* b = AddEntry(L"tree");
  // Building and inserting may mark the document, so the flag is cleared to show that adding the
  // language sets it.
  doc.ClearDirty();
  SetupTermbaseLanguages(&doc, WithLanguages({{L"Arabic", L"ar"}}));
  const tcElement* arabic = doc.GetDTD()->FindElementByName(L"Arabic");
  ASSERT_NE(arabic, nullptr);
  for (tcEntry* e : {a, b}) {
    // Neither entry had an Arabic line before; adding the language has to create it in entries
    // that exist already.
    ASSERT_NE(e->GetNthChildOfElementType(arabic->GetID(), 0), nullptr);
    EXPECT_TRUE(e->HasChanged());
  }
  EXPECT_TRUE(doc.IsDirty());
  EXPECT_EQ(VisibleEntryTail(doc.GetDTD()->GetElementByID(4)),
            (std::vector<std::wstring>{L"Notes", L"Modified", L"Created"}));
  EXPECT_TRUE(arabic->FindAttributeByName(L"Term")->GetFlags() & ATTRFLAG_RTL);
  // In a right-to-left language the flag is set by field: the term has it, the definition does
  // not.
  EXPECT_FALSE(arabic->FindAttributeByName(L"Definition")->GetFlags() & ATTRFLAG_RTL);
  // Lists that have items keep them.
  EXPECT_EQ(arabic->FindAttributeByName(L"PartOfSpeech")->GetList()->GetNumItems(), 9);

  // Without the structure privilege nothing changes.
  tcUser* bob = doc.GetUserManager()->AddUser(L"bob", L"b");
  // The privilege only counts for a logged-on user, so user management is switched on and the
  // document made current before the logon.
  bob->RemovePrivilege(PRIV_STRUCTURE);
  doc.GetUserManager()->SetEnabled(true);
  tApp()->AppSetDoc(&doc);
  ASSERT_TRUE(doc.GetUserManager()->Logon(L"bob", L"b"));
  // The call reports nothing; that it was refused shows only in the missing element.
  SetupTermbaseLanguages(&doc, WithLanguages({{L"German", L"de"}}));
  EXPECT_EQ(doc.GetDTD()->FindElementByName(L"German"), nullptr);
}

TEST_F(TermbaseLanguages, ClosestLanguageOfACode) {
  // English and British share the primary part "en", so the cases can tell an exact match from a
  // partial one.
  Build({{L"English", L"en"}, {L"British", L"en-gb"}, {L"French", L"fr"}});
  const struct {
    const wchar_t* code;
    const wchar_t* found;
    teLanguageMatch how;
  } cases[] = {{L"en-GB", L"British", teLanguageMatch::Exact},
               {L"EN", L"English", teLanguageMatch::Exact},
               {L"EN-US", L"English", teLanguageMatch::Primary},
               {L"fr-CA", L"French", teLanguageMatch::Primary},
               {L"de", nullptr, teLanguageMatch::None}};
  // Case is ignored and an exact match wins: en-GB finds British although English comes first.
  // EN-US has no exact match and falls back to its primary part, en.
  for (const auto& c : cases) {
    const tcElement* e = FindClosestMatchingTermLang(&doc, c.code);
    EXPECT_EQ(e ? e->GetName() : std::wstring(L"(none)"), c.found ? std::wstring(c.found) : L"(none)") << c.code;
    // Preset to a value that is wrong for the partial and the failed matches, so these cases show
    // that the function writes its result.
    teLanguageMatch how = teLanguageMatch::Exact;
    EXPECT_EQ(tFindTermLanguage(&doc, c.code, true, &how), e) << c.code;
    EXPECT_EQ(how, c.how) << c.code;
  }
  tcDocument plain;
  // A document without any languages gives null, as an unknown code does.
  EXPECT_EQ(FindClosestMatchingTermLang(&plain, L"en"), nullptr);
}

TEST_F(TermbaseLanguages, MatchLinesBecomeTermsAndNewLanguagesNeedThePrivilege) {
  Build({{L"English", L"en"}, {L"French", L"fr"}});
  tcEntry* entry = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->GetElementByID(4)));
  std::vector<tsLineInfo> lines(3);
  lines[0].sText = L"house";
  lines[0].sLang = L"en-US";
  lines[1].sText = L"Haus";
  lines[1].sLang = L"XX";
  lines[2].sText = L"maison";
  lines[2].sLang = L"fr";
  tAddAllLines_Nomyra(&doc, entry, lines);
  const tcElement* xx = doc.GetDTD()->FindElementByName(L"xx");
  ASSERT_NE(xx, nullptr);
  EXPECT_EQ(xx->FindAttributeByName(L"xml:lang")->GetDefault(), L"xx");
  tcNode* xxTerm = entry->GetNthChildOfElementType(xx->GetID(), 0);
  ASSERT_NE(xxTerm, nullptr);
  EXPECT_EQ(xxTerm->GetAttributeDisplayAsString(xx->FindAttributeByName(L"Term")), L"Haus");
  const tcElement* fr = doc.GetDTD()->FindElementByName(L"French");
  EXPECT_EQ(entry->GetNthChildOfElementType(fr->GetID(), 0)->GetAttributeDisplayAsString(
                fr->FindAttributeByName(L"Term")),
            L"maison");

  // Without the privilege the unknown language is skipped, the rest written.
  tcUser* bob = doc.GetUserManager()->AddUser(L"bob", L"b");
  bob->RemovePrivilege(PRIV_STRUCTURE);
  doc.GetUserManager()->SetEnabled(true);
  tApp()->AppSetDoc(&doc);
  ASSERT_TRUE(doc.GetUserManager()->Logon(L"bob", L"b"));
  tcEntry* second = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->GetElementByID(4)));
  lines[1].sLang = L"YY";
  tAddAllLines_Nomyra(&doc, second, lines);
  EXPECT_EQ(doc.GetDTD()->FindElementByName(L"yy"), nullptr);
  EXPECT_NE(second->GetNthChildOfElementType(fr->GetID(), 0), nullptr);
  tDeleteNode(entry);
  tDeleteNode(second);
}
