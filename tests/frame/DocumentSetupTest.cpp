// The set-up of a freshly loaded document: its type, the termbase special
// types, the document properties and the legacy direction repair; and the
// termbase builder.
#include <gtest/gtest.h>

#include "fendcore/dtd/DTD.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"
#include "frame/LoadedDocumentSetup.h"
#include "frame/Termbase.h"
#include "support/TestReporter.h"

namespace {
// A termbase structure whose first element is called name, with two
// language elements that have a "Term" attribute and one that has not.
void TermStructure(tcDocument& doc, const std::wstring& name) {
  tcDTD* dtd = doc.GetDTD();
  dtd->AddElement(name, NODE_DICTIONARY, 1);
  dtd->AddElement(L"Section", NODE_SECTION, 2);
  dtd->AddElement(L"Concept", NODE_ENTRY, 4)->AddAttribute(L"Term");  // an entry: not a language
  dtd->AddElement(L"English")->AddAttribute(L"Term");
  dtd->AddElement(L"German")->AddAttribute(L"Term");
  dtd->AddElement(L"Note")->AddAttribute(L"Text");
}
}  // namespace

TEST(DocumentSetup, TypeRepairTermBaseBecomesTerminologyWithSpecials) {
  tcDocument doc;
  TermStructure(doc, L"TermBase");
  EXPECT_TRUE(tRepairDocumentType(&doc));
  EXPECT_EQ(doc.GetDocumentType(), L"Terminology");
  const std::vector<std::wstring> warnings = tRepairTermbaseSpecials(&doc);
  EXPECT_EQ(warnings.size(), 4u);  // two elements, two types
  const tcSpecialType* languages = doc.GetDTD()->FindSpecial(SPECIAL_TERM_LANGUAGE);
  const tcSpecialType* terms = doc.GetDTD()->FindSpecial(SPECIAL_TERM_TERM);
  ASSERT_TRUE(languages && terms);
  EXPECT_EQ(languages->GetNum(), 2);
  EXPECT_EQ(terms->GetNum(), 2);
  const tcElement* english = doc.GetDTD()->FindElementByName(L"English");
  EXPECT_TRUE(terms->IsSelected(english->GetID(), english->FindAttributeByName(L"Term")->GetID()));
  EXPECT_TRUE(languages->IsSelected(english->GetID(), 0));
  // Both present now: nothing changes and nothing is reported.
  EXPECT_TRUE(tRepairTermbaseSpecials(&doc).empty());
  EXPECT_EQ(languages->GetNum(), 2);
  // A set type stays.
  EXPECT_FALSE(tRepairDocumentType(&doc));
}

TEST(DocumentSetup, TypeRepairOtherDocumentsArePlov) {
  tcDocument plain;
  TermStructure(plain, L"Dictionary");
  tRepairDocumentType(&plain);
  EXPECT_EQ(plain.GetDocumentType(), L"Plov");
  EXPECT_TRUE(tRepairTermbaseSpecials(&plain).empty());
  tcDocument bySpecial;
  TermStructure(bySpecial, L"Lexicon");
  bySpecial.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
  tRepairDocumentType(&bySpecial);
  EXPECT_EQ(bySpecial.GetDocumentType(), L"Terminology");
}

TEST(DocumentSetup, PropertiesDeclaredByDocumentType) {
  tcDocument term, dict;
  term.SetDocumentType(L"Terminology");
  dict.SetDocumentType(L"Plov");
  tDeclareDocumentProperties(&term);
  tDeclareDocumentProperties(&dict);
  tcProperties* t = term.GetProperties();
  EXPECT_TRUE(t->PropertyExists(L"OnlinePublishing", L"NumProfiles")) << "online publishing declares its own";
  EXPECT_TRUE(t->PropertyExists(L"Lua", L"OnDocumentOpen"));
  EXPECT_TRUE(t->PropertyExists(L"/Exporters/HTML", L"ToggleElementHeaders"));
  EXPECT_EQ(t->GetString(L"WatchFolders", L"ImportFileTypes", L""), L"*.xml");
  EXPECT_EQ(t->GetInt(L"WatchFolders", L"CheckIntervalMilliseconds", 0), 5000u);
  EXPECT_FALSE(t->PropertyExists(L"Format", L"SenseReferencePrefix"));
  EXPECT_TRUE(dict.GetProperties()->PropertyExists(L"Format", L"SenseReferencePrefix"));
  EXPECT_EQ(dict.GetProperties()->GetString(L"Format", L"SenseReferencePrefix", L""), L":");
}

TEST(DocumentSetup, LegacyDirectionRepair) {
  tcDocument doc;
  tcDTD* dtd = doc.GetDTD();
  tcElement* rtl = dtd->AddElement(L"Arabic");
  rtl->AddAttribute(L"Term")->SetFlags(ATTRFLAG_RTL);
  tcElement* mixed = dtd->AddElement(L"Mixed");
  mixed->AddAttribute(L"A")->SetFlags(ATTRFLAG_RTL);
  mixed->AddAttribute(L"B");
  dtd->AddElement(L"Empty");
  tcElement* ltr = dtd->AddElement(L"Latin");
  ltr->AddAttribute(L"T")->SetFlags(ATTRFLAG_RTL);
  ltr->SetDirection(2);
  tcTestReporter told;
  EXPECT_EQ(tRepairLegacyDirections(&doc, told), 1);
  const std::vector<std::wstring> infos = told.Texts(teReportSeverity::Info);
  ASSERT_EQ(infos.size(), 1u) << "one message names them all";
  EXPECT_EQ(infos[0].rfind(L"Right to left was set on these elements, whose attributes are all right to left: Arabic.", 0), 0u)
      << tToUTF8(infos[0]);
  EXPECT_EQ(rtl->GetDirection(), 1);
  EXPECT_EQ(mixed->GetDirection(), 0);
  EXPECT_EQ(ltr->GetDirection(), 2);
}

TEST(DocumentSetup, NewTermbaseFromItsDescription) {
  tcDocument doc;
  tsTermbaseProperties p;
  p.m_sName = L"Law";
  p.m_aLanguages = {{L"English", L"en"}, {L"German", L"de"}};
  tsTermbaseField note;
  note.m_sName = L"Part of speech";
  note.m_bSelected = true;
  p.m_aFields.push_back(note);
  tBuildNewTermbase(&doc, p, L"Nomyra File/New");
  EXPECT_EQ(doc.GetDocumentType(), L"Terminology");
  ASSERT_EQ(doc.GetNumSections(), 1);
  EXPECT_EQ(doc.GetDictionary()->GetName(), L"Law");
  EXPECT_EQ(doc.GetDictionary()->GetCreator(), L"Nomyra File/New");
  const tcElement* german = doc.GetDTD()->FindElementByName(L"German");
  ASSERT_NE(german, nullptr);
  EXPECT_NE(german->FindAttributeByName(L"Part_of_speech"), nullptr);
  EXPECT_EQ(doc.GetDTD()->FindSpecial(SPECIAL_TERM_TERM)->GetNum(), 2);
  EXPECT_EQ(doc.GetDTD()->GetElementByID(4)->GetName(), L"Concept");
  ASSERT_EQ(doc.GetNumStyleSets(), 1);
  EXPECT_GT(doc.GetStyleSet(0)->GetNumStyles(), 0);
}

TEST(DocumentSetup, TreeChecksSayWhatTheyFoundAndNeverClaimARepair) {
  // A sound tree says nothing; a node missing from the ID index is found
  // and reported as found, not as repaired (the checks mend nothing).
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"test");
  tcLanguage* sec = doc.GetDictionary()->AddLanguage(L"English");
  tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->GetElementByID(4)));
  e->SetLemmaSign(L"word");
  sec->InsertEntry(e);
  tcNode* sense = doc.AllocateElement(doc.GetDTD()->FindElementByName(L"Sense"));
  e->AddChildOrdered(sense);

  tcTestReporter told;
  EXPECT_EQ(tRunDocumentChecks(&doc, told), 0);
  EXPECT_TRUE(told.Reports().empty());

  // The user is told what was found, as a warning, and that nothing was
  // repaired.
  doc.UnindexNode(sense);
  EXPECT_EQ(tRunDocumentChecks(&doc, told), 1);
  const std::vector<std::wstring> warnings = told.Texts(teReportSeverity::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(L"not repaired"), std::wstring::npos) << tToUTF8(warnings[0]);
  EXPECT_EQ(warnings[0].find(L"automatically repaired"), std::wstring::npos) << tToUTF8(warnings[0]);
  EXPECT_NE(warnings[0].find(L"1 problems found"), std::wstring::npos) << tToUTF8(warnings[0]);
  doc.IndexNode(sense);  // mended, so the document is freed as it was made
  EXPECT_EQ(tRunDocumentChecks(&doc, told), 0);
  EXPECT_EQ(told.Reports().size(), 1u);
}

TEST(DocumentSetup, EditedMarksClearedOnEveryEntryOfALongSection) {
  // An interchange file opens unchanged: every entry's marks go, those of
  // a section long enough to be walked in parts too, around the parts'
  // bounds as well as at the ends; an entry without marks keeps none.
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"test");
  tcLanguage* longSection = doc.GetDictionary()->AddLanguage(L"English");
  tcLanguage* shortSection = doc.GetDictionary()->AddLanguage(L"German");
  tcElement* entryElement = doc.GetDTD()->GetElementByID(4);
  constexpr int kLong = 200003;
  auto fill = [&](tcLanguage* section, int n) {
    section->BeginBulkInsert();
    for (int i = 0; i < n; ++i) {
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(entryElement));
      e->SetLemmaSign(L"w" + std::to_wstring(100000 + i));
      section->InsertEntry(e);
    }
    section->EndBulkInsert();
  };
  fill(longSection, kLong);
  fill(shortSection, 3);
  ASSERT_EQ(longSection->GetNumEntries(), kLong);
  struct tsMarked {
    tcLanguage* section;
    int index;
    uint32_t flags;
  };
  const tsMarked marked[] = {
      {longSection, 0, ENTRYFLAG_NEW},
      {longSection, kLong / 4 - 1, ENTRYFLAG_CHANGED},
      {longSection, kLong / 4, ENTRYFLAG_NEW | ENTRYFLAG_CHANGED},
      {longSection, kLong / 2 - 1, ENTRYFLAG_CHANGED},
      {longSection, kLong / 2, ENTRYFLAG_NEW},
      {longSection, kLong / 2 + 1, ENTRYFLAG_CHANGED},
      {longSection, 3 * kLong / 4, ENTRYFLAG_NEW},
      {longSection, kLong - 2, ENTRYFLAG_CHANGED},
      {longSection, kLong - 1, ENTRYFLAG_NEW | ENTRYFLAG_CHANGED},
      {shortSection, 1, ENTRYFLAG_CHANGED},
  };
  for (const tsMarked& m : marked) m.section->GetEntry(m.index)->SetEditFlags(m.flags);
  // Every entry of the short one marked but the one set above.
  shortSection->GetEntry(0)->SetNew(true);
  shortSection->GetEntry(2)->SetNew(true);
  // The marks of every entry made (AllocateElement may mark it new).
  int markedBefore = 0;
  for (tcLanguage* s : {longSection, shortSection})
    for (int i = 0; i < s->GetNumEntries(); ++i) markedBefore += s->GetEntry(i)->GetEditFlags() != 0;
  EXPECT_GE(markedBefore, 12);

  tClearEntriesEditedMarks(&doc);
  for (tcLanguage* s : {longSection, shortSection})
    for (int i = 0; i < s->GetNumEntries(); ++i) {
      const tcEntry* e = s->GetEntry(i);
      ASSERT_EQ(e->GetEditFlags(), 0u) << "entry " << i << " of " << s->GetNumEntries();
      ASSERT_FALSE(e->HasChanged() || e->IsNew());
    }
  tClearEntriesEditedMarks(nullptr);  // no document: nothing to do
}
