// The set-up after loading: the language-code upgrade of dictionary-type
// documents and the document settings with the title preset.
#include <gtest/gtest.h>

#include "app/DocController.h"
#include "app/DocumentSetup.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Query.h"
#include "fendcore/props/Properties.h"
#include "fendcore/app/CoreSwitches.h"
#include "support/ServiceDoubles.h"
#include "support/SharedStorageDouble.h"

namespace {

// Builds small documents in memory and checks what the steps after loading change in them. The
// constructor here removes the language attribute from the section element, adds the named
// sections and clears the dirty flag last, so a dirty document afterwards is the work of the call
// under test. The upgrade tests then look at the attribute, the section codes and the dirty flag,
// the settings test reads properties back, and the last test runs a controller's load and reads
// the recorded notices.
struct tsPlovDoc {
  tcDocument doc;
  explicit tsPlovDoc(const std::vector<std::wstring>& sections, const std::wstring& title = L"Test") {
    doc.CreateDefaultPlovDTD();
    // Documents from before language codes: no "xml:lang" on sections.
    tcElement* section = doc.GetDTD()->GetElementByID(2);
    section->DeleteAttribute(tGetXMLLangAttr(section));
    doc.CreateDoc(L"");
    doc.SetDocumentType(L"Plov");
    doc.GetDictionary()->SetName(title);
    for (const auto& s : sections) doc.GetDictionary()->AddLanguage(s);
    doc.ClearDirty();
  }
  tcAttribute* LangAttr() { return tGetXMLLangAttr(doc.GetDTD()->GetElementByID(2)); }
};

// A shared document whose structure changes under the document lock only.
class tcLockedStructureIO : public tcIO, public tcSharedStorageDouble {
 public:
  // With structureFree false the upgrade has to leave the structure alone, which the second block
  // of the no-upgrade test relies on.
  tcLockedStructureIO() { structureFree = false; }
  tiSharedStorage* SharedStorage() override { return this; }
};

TEST(DocumentSetupTest, SectionsOfADictionaryGainLanguageCodesOnceAndTheDocumentTurnsDirty) {
  tsPlovDoc d({L"English", L"German", L"No Such Language Here"});
  ASSERT_EQ(nullptr, d.LangAttr());
  // Read before the upgrade, since the new attribute takes this ID and moves the counter on by
  // exactly one.
  const uint32_t nextType = d.doc.GetDTD()->GetNextTypeID();
  EXPECT_TRUE(tUpgradeSectionLanguageCodes(&d.doc));
  tcAttribute* a = d.LangAttr();
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(nextType, a->GetID());
  EXPECT_EQ(nextType + 1, d.doc.GetDTD()->GetNextTypeID());
  EXPECT_EQ(L"en", tGetXMLLang(d.doc.GetSection(0)));
  EXPECT_EQ(L"de", tGetXMLLang(d.doc.GetSection(1)));
  // A name with no known language leaves the code empty, yet the upgrade as a whole still counts
  // as done.
  EXPECT_EQ(L"", tGetXMLLang(d.doc.GetSection(2)));
  EXPECT_TRUE(d.doc.IsDirty());

  d.doc.ClearDirty();
  // The attribute now exists, so a second run reports no change, even though the third section
  // still has no code.
  EXPECT_FALSE(tUpgradeSectionLanguageCodes(&d.doc));
  EXPECT_FALSE(d.doc.IsDirty());
}

TEST(DocumentSetupTest, NoUpgradeForOtherTypesOrAStructureThatNeedsALock) {
  {
    tsPlovDoc d({L"English"});
    d.doc.SetDocumentType(L"Terminology");
    EXPECT_FALSE(tUpgradeSectionLanguageCodes(&d.doc));
    EXPECT_EQ(nullptr, d.LangAttr());
  }
  {
    tsPlovDoc d({L"English"});
    tcLockedStructureIO io;
    tcCheckoutController keeper(&d.doc);  // the IO keeps the document
    keeper.SetIO(&io);
    EXPECT_FALSE(tUpgradeSectionLanguageCodes(&d.doc));
    // The io lives on this block's stack, so the controller lets go of it before the block ends.
    keeper.SetIO(nullptr);
    EXPECT_EQ(nullptr, d.LangAttr());
    EXPECT_FALSE(d.doc.IsDirty());
  }
  EXPECT_FALSE(tUpgradeSectionLanguageCodes(nullptr));
}

TEST(DocumentSetupTest, SettingsAreDeclaredAndThePresetTitleForcesReferencesToAllSections) {
  struct {
    const wchar_t* title;
    bool stored;  // value stored before the set-up
    bool expected;
  } const cases[] = {
      {L"Some termbase", false, false},
      {kRefsToAllSectionsPresetTitle, false, true},
  };
  for (const auto& c : cases) {
    tsPlovDoc d({L"English"}, c.title);
    tcProperties* p = d.doc.GetProperties();
    // For the preset title false is stored first, so a true read back below can't be a leftover.
    p->SetBool(L"References", L"AllowRefsToAllSections", c.stored);
    tDeclareDocumentSettings(&d.doc);
    // The fallback is the opposite of the expected value: where false is expected, a setting that
    // was missing would read as true and fail.
    EXPECT_EQ(c.expected, p->GetBool(L"References", L"AllowRefsToAllSections", !c.expected)) << c.title;
    EXPECT_FALSE(p->GetBool(L"References", L"AllowRefsToAllNodeTypes", true));
    EXPECT_EQ(L"", p->GetString(L"UserInterface", L"AutoNewEditControls", L"missing"));
  }
  // A preset title that differs only in case is not the preset.
  std::wstring lower = kRefsToAllSectionsPresetTitle;
  for (auto& ch : lower) ch = towlower(ch);
  tsPlovDoc d({L"English"}, lower);
  tDeclareDocumentSettings(&d.doc);
  EXPECT_FALSE(d.doc.GetProperties()->GetBool(L"References", L"AllowRefsToAllSections", true));
}

// Opening builds the search indexes under a busy notice that says what the
// wait is and where it can be switched off; without indexes there is none.
TEST(DocumentSetupTest, BuildingTheSearchIndexesShowsABusyNotice) {
  tcServiceDoubles services;
  // The switch belongs to the application, not to this test, so its value is kept here and put
  // back at the end.
  const bool was = tApp()->Switches().bUseSearchIndex;
  for (bool indexes : {true, false}) {
    SCOPED_TRACE(indexes);
    // Both rounds share one recorder; without this the round without indexes would still see the
    // first round's notice.
    services.progress->notices.clear();
    tApp()->Switches().bUseSearchIndex = indexes;
    tsPlovDoc d({L"English"});
    tcDocController controller;
    controller.Init(&d.doc);
    controller.OnDocumentLoaded();
    std::vector<std::wstring> wanted;
    if (indexes)
      wanted.push_back(L"Generating search indexes, please wait (if this is an unwanted delay, you can disable this "
                       L"under Options) ...");
    EXPECT_EQ(services.progress->notices, wanted);
    EXPECT_EQ(services.progress->open, 0) << "the notice stays up";
  }
  tApp()->Switches().bUseSearchIndex = was;
}

}  // namespace
