// A section parsed again in a database document opened as a large one is
// opened: only the headwords read, each entry loaded when it is wanted. The
// entry tree's Delete of an error node that sits in the section beside
// another parses every entry of the section again; the entries never loaded
// must come back whole, not as the headword stubs the opening made, and a
// second session reads every entry's content as it was stored.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Modify.h"
#include "common/RequestLoad.h"
#include "editing/EditingWindows.h"
#include "editing/NodeEdits.h"
#include "fendcore/app/Service.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "section/SectionDocs.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadedSession.h"
#include "storage/ODBC.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

// Each entry's content (its children as markup, without IDs: the parsed
// entries come back with new ones) by headword.
std::map<std::wstring, std::wstring> Contents(tcLanguage* section) {
  std::map<std::wstring, std::wstring> all;
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    tcEntry* e = section->GetEntry(i);
    all[e->GetLemmaSignL()] = e->GenerateXMLChildren(false, false);
  }
  return all;
}

class SQLiteSectionReparse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  testsupport::TempDir dir;
  tcServiceDoubles services;
  tcScopedService<tiEditingWindows> noWindows{std::make_shared<tiEditingWindows>()};
};

TEST_F(SQLiteSectionReparse, KeepsTheContentOfEntriesNotLoaded) {
  dbtest::ScopedSettings settings;
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|sr_";
  {
    sectiontest::Dict dict({L"bank", L"cat", L"dog"}, true);
    for (int i = 0; i < dict.section->GetNumEntries(); ++i) {
      tcEntry* e = dict.section->GetEntry(i);
      e->ParseXML(L"<Sense><Definition Definition=\"a sense of " + e->GetLemmaSignL() + L"\"/></Sense>", dict.doc.get(), 0);
    }
    ASSERT_NO_FATAL_FAILURE(dbtest::StoreWithAccounts(*dict.doc, ds));
  }
  std::map<std::wstring, std::wstring> stored;
  {
    dbtest::tsSessionOf<tcODBC> carl(ds, L"carl", L"pw");
    ASSERT_TRUE(carl.ok) << tToUTF8(carl.Errors());
    stored = Contents(carl.doc.GetLanguage(0));
  }
  ASSERT_EQ(3u, stored.size());
  for (const auto& s : stored)
    ASSERT_NE(std::wstring::npos, s.second.find(L"a sense of " + s.first)) << tToUTF8(s.second);
  {
    dbtest::tsOnDemandSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    tcDocument& doc = anna.doc;
    tcODBC& io = anna.io;
    tcLanguage* section = doc.GetLanguage(0);
    ASSERT_EQ(3, section->GetNumEntries());
    // The user looked at one entry only.
    ASSERT_TRUE(tRequestLoad(section->FindEntries(L"cat").at(0)));
    // Markup a script parsed into the section left two error nodes there.
    tcNode* broken = doc.AllocateTextNodeWithID(NODE_ERROR, 0, L"<x", PARSEERROR_BAD_TAG);
    section->AddChildLast(broken);
    section->AddChildLast(doc.AllocateTextNodeWithID(NODE_ERROR, 0, L"<y", PARSEERROR_BAD_TAG));
    services.messages->dontShowAgainAnswer = wxYES;
    ASSERT_TRUE(tNodeCmdDelete(nullptr, &doc, broken));
    std::vector<tcEntry*> saved;
    EXPECT_EQ(0, io.Save(saved));
    for (const std::wstring& e : io.GetSaveErrors()) ADD_FAILURE() << tToUTF8(e);
  }
  dbtest::tsSessionOf<tcODBC> carl(ds, L"carl", L"pw");
  ASSERT_TRUE(carl.ok) << tToUTF8(carl.Errors());
  const std::map<std::wstring, std::wstring> after = Contents(carl.doc.GetLanguage(0));
  ASSERT_EQ(stored.size(), after.size()) << "every headword is still stored";
  for (const auto& s : stored) {
    SCOPED_TRACE(tToUTF8(s.first));
    ASSERT_TRUE(after.count(s.first));
    EXPECT_EQ(tToUTF8(s.second), tToUTF8(after.at(s.first))) << "as a second session reads it";
  }
}


// The parse replaces every entry of the section with a new one: while
// another session holds one of them checked out, the delete is refused and
// the user told, and the held entry stays stored as it was, under its ID.
TEST_F(SQLiteSectionReparse, RefusedWhileAnotherSessionHoldsAnEntryOfTheSection) {
  dbtest::ScopedSettings settings;
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/held.sqlite|sh_";
  {
    sectiontest::Dict dict({L"bank", L"cat", L"dog"}, true);
    ASSERT_NO_FATAL_FAILURE(dbtest::StoreWithAccounts(*dict.doc, ds));
  }
  dbtest::tsSessionOf<tcODBC> carl(ds, L"carl", L"pw");
  ASSERT_TRUE(carl.ok) << tToUTF8(carl.Errors());
  tcCheckoutControllerIO carlsKeeper{&carl.doc, &carl.io};
  tcEntry* held = carl.doc.GetLanguage(0)->FindEntries(L"dog").at(0);
  const uint32_t heldID = held->GetID();
  ASSERT_TRUE(tRequestModify(held, 1, nullptr)) << "carl checks dog out";
  {
    dbtest::tsOnDemandSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    tcDocument& doc = anna.doc;
    tcODBC& io = anna.io;
    tcLanguage* section = doc.GetLanguage(0);
    tcNode* broken = doc.AllocateTextNodeWithID(NODE_ERROR, 0, L"<x", PARSEERROR_BAD_TAG);
    section->AddChildLast(broken);
    section->AddChildLast(doc.AllocateTextNodeWithID(NODE_ERROR, 0, L"<y", PARSEERROR_BAD_TAG));
    services.messages->dontShowAgainAnswer = wxYES;
    services.messages->shown.clear();
    EXPECT_FALSE(tNodeCmdDelete(nullptr, &doc, broken)) << "refused while carl holds dog";
    bool told = false;
    for (const std::wstring& t : services.messages->Texts())
      if (t.find(L"Nothing was deleted.") != std::wstring::npos) told = true;
    EXPECT_TRUE(told) << "the user is told nothing was deleted";
    EXPECT_EQ(broken, section->GetLastChild()->GetPrevious()) << "the error node is still there";
    ASSERT_EQ(1u, section->FindEntries(L"dog").size());
    EXPECT_EQ(heldID, section->FindEntries(L"dog").at(0)->GetID()) << "dog keeps its ID";
    std::vector<tcEntry*> saved;
    io.Save(saved);
  }
  dbtest::tsSessionOf<tcODBC> reader(ds, L"carl", L"pw");
  ASSERT_TRUE(reader.ok) << tToUTF8(reader.Errors());
  const std::vector<tcEntry*> dogs = reader.doc.GetLanguage(0)->FindEntries(L"dog");
  ASSERT_EQ(1u, dogs.size());
  EXPECT_EQ(heldID, dogs.at(0)->GetID()) << "the store keeps the held entry under its ID";
}

}  // namespace
