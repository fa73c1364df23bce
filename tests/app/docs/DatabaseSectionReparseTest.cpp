// Error nodes directly in a section of a database document opened as a
// large one is opened: only the headwords read, each entry loaded when it
// is wanted. The entry tree's Delete of an error node that sits in the
// section beside another, and a move of one past another, parse the error
// nodes again and nothing else: the section's entries stay as they were,
// loaded or not, under their IDs, and another session's check-out of one
// of them is left alone. A second session reads every entry as stored.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Modify.h"
#include "common/RequestLoad.h"
#include "editing/EditingWindows.h"
#include "editing/NodeEdits.h"
#include "editing/NodeMoves.h"
#include "fendcore/app/Service.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/Users.h"
#include "section/SectionDocs.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadedSession.h"
#include "storage/ODBC.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

// An entry as a session reads it: its ID and its content (its children as
// markup, without the IDs of the nodes inside it).
struct tsStoredEntry {
  uint32_t id = 0;
  std::wstring content;
  bool operator==(const tsStoredEntry& o) const { return id == o.id && content == o.content; }
};

std::ostream& operator<<(std::ostream& out, const tsStoredEntry& e) {
  return out << "#" << e.id << " " << tToUTF8(e.content);
}

// Each entry of the section by headword (its other children left out).
std::map<std::wstring, tsStoredEntry> Entries(tcLanguage* section) {
  std::map<std::wstring, tsStoredEntry> all;
  for (tcNode* c : section->GetChildren())
    if (c->IsKindOfClass(NODE_ENTRY)) {
      const tcEntry* e = static_cast<const tcEntry*>(c);
      all[e->GetLemmaSignL()] = {e->GetID(), e->GenerateXMLChildren(false, false)};
    }
  return all;
}

// A session of anna's that opens the document as a large one is opened,
// with what the tests look at in it.
struct tsAnnasSession : dbtest::tsOnDemandSession {
  explicit tsAnnasSession(const std::wstring& ds) : tsOnDemandSession(ds, L"anna", L"secret") {}
  tcLanguage* Section() { return doc.GetLanguage(0); }
  // The entry of the headword (the error nodes stand among the entries).
  tcEntry* Entry(const std::wstring& headword) {
    const std::vector<tcEntry*> found = Section()->FindEntries(headword);
    if (found.size() == 1) return found[0];
    ADD_FAILURE() << found.size() << " entries " << tToUTF8(headword);
    return nullptr;
  }
  // An error node made of the raw text, as markup a script parsed into the
  // section leaves one, put in the section at index.
  tcNode* InsertError(std::wstring raw, int index) {
    tcNode* error = doc.AllocateTextNodeWithID(NODE_ERROR, 0, std::move(raw), PARSEERROR_BAD_TAG);
    Section()->InsertChild(error, index);
    return error;
  }
  // The check-out of each entry as the store holds it now, by headword.
  std::map<std::wstring, std::wstring> Checkouts() {
    std::map<std::wstring, std::wstring> all;
    for (tcNode* c : Section()->GetChildren())
      if (c->IsKindOfClass(NODE_ENTRY)) {
        tcCheckout status;
        io.ReadCheckoutStatus(c, status);
        all[static_cast<tcEntry*>(c)->GetLemmaSignL()] = std::to_wstring(status.nStatus) + L" " + status.sUser;
      }
    return all;
  }
  // The texts of the section's error nodes in its order.
  std::vector<std::wstring> Errors() {
    std::vector<std::wstring> all;
    for (const tcNode* c : Section()->GetChildren())
      if (c->IsClass(NODE_ERROR)) all.push_back(static_cast<const tcText*>(c)->GetTextW());
    return all;
  }
};

class SQLiteSectionReparse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    services.messages->dontShowAgainAnswer = wxYES;
  }
  // The data source of a new database (file, table prefix) that holds bank,
  // cat and dog, each with a sense that names it, and the accounts of anna,
  // bob and carl.
  std::wstring Store(const std::wstring& file, const std::wstring& prefix) {
    const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/" + file + L"|" + prefix;
    sectiontest::Dict dict({L"bank", L"cat", L"dog"}, true);
    for (int i = 0; i < dict.section->GetNumEntries(); ++i) {
      tcEntry* e = dict.section->GetEntry(i);
      e->ParseXML(L"<Sense><Definition Definition=\"a sense of " + e->GetLemmaSignL() + L"\"/></Sense>", dict.doc.get(),
                  0);
    }
    dbtest::StoreWithAccounts(*dict.doc, ds);
    return ds;
  }
  // Every entry as a new session of carl's reads it, by headword.
  std::map<std::wstring, tsStoredEntry> Stored(const std::wstring& ds) {
    dbtest::tsSessionOf<tcODBC> carl(ds, L"carl", L"pw");
    EXPECT_TRUE(carl.ok) << tToUTF8(carl.Errors());
    return carl.ok ? Entries(carl.doc.GetLanguage(0)) : std::map<std::wstring, tsStoredEntry>();
  }
  // What anna's session was told in message boxes.
  std::wstring Told() {
    std::wstring all;
    for (const std::wstring& t : services.messages->Texts()) all += t + L"\n";
    return all;
  }
  testsupport::TempDir dir;
  dbtest::ScopedSettings settings;
  tcServiceDoubles services;
  tcScopedService<tiEditingWindows> noWindows{std::make_shared<tiEditingWindows>()};
};

// The delete loads no entry and replaces none: the entries not loaded stay
// headwords alone in memory, the save writes no entry, and a second
// session reads every entry's content as it was stored, under its ID.
TEST_F(SQLiteSectionReparse, KeepsTheEntriesNotLoadedAndTheirIDs) {
  const std::wstring ds = Store(L"doc.sqlite", L"sr_");
  const std::map<std::wstring, tsStoredEntry> stored = Stored(ds);
  ASSERT_EQ(3u, stored.size());
  for (const auto& s : stored)
    ASSERT_NE(std::wstring::npos, s.second.content.find(L"a sense of " + s.first)) << s.second;
  {
    tsAnnasSession anna(ds);
    ASSERT_TRUE(anna.ok);
    ASSERT_EQ(3, anna.Section()->GetNumEntries());
    // The user looked at one entry only.
    ASSERT_TRUE(tRequestLoad(anna.Entry(L"cat")));
    tcNodeSet entries;
    for (const wchar_t* hw : {L"bank", L"cat", L"dog"}) entries.AddNode(anna.Entry(hw));
    tcNode* broken = anna.InsertError(L"<x", 3);
    anna.InsertError(L"<y", 4);
    ASSERT_TRUE(tNodeCmdDelete(nullptr, &anna.doc, broken)) << tToUTF8(Told());
    EXPECT_EQ(std::vector<std::wstring>{L"<y"}, anna.Errors());
    for (const wchar_t* hw : {L"bank", L"cat", L"dog"}) {
      SCOPED_TRACE(tToUTF8(hw));
      tcEntry* e = anna.Entry(hw);
      EXPECT_TRUE(entries.NodeInSet(e)) << "the same entry";
      EXPECT_EQ(stored.at(hw).id, e->GetID());
      EXPECT_FALSE(e->HasChanged());
      EXPECT_EQ(std::wstring(hw) == L"cat", anna.io.IsNodeLoaded(e)) << "loaded as before";
    }
    std::vector<tcEntry*> saved;
    EXPECT_EQ(0, anna.io.Save(saved));
    for (const std::wstring& e : anna.io.GetSaveErrors()) ADD_FAILURE() << tToUTF8(e);
    EXPECT_TRUE(saved.empty()) << "no entry is stored again";
  }
  const std::map<std::wstring, tsStoredEntry> after = Stored(ds);
  EXPECT_EQ(stored, after) << "as a second session reads them";
}

// While carl holds dog checked out, anna's delete of an error node beside
// another, or her move of one past another, goes ahead and tells nothing:
// it checks no entry out (her session's check-outs and carl's are as they
// were), carl saves his change of dog under its ID, and every other entry
// keeps its content and ID.
TEST_F(SQLiteSectionReparse, LeavesAnEntryAnotherSessionHoldsAlone) {
  const struct {
    const char* what;
    const wchar_t* file;
    bool move;
    std::vector<std::wstring> errors;  // the section's error nodes after it
  } cases[] = {
      {"delete", L"deleted.sqlite", false, {L"<y"}},
      {"move", L"moved.sqlite", true, {L"<y", L"<x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring ds = Store(c.file, L"sh_");
    const std::map<std::wstring, tsStoredEntry> stored = Stored(ds);
    ASSERT_EQ(3u, stored.size());
    dbtest::tsSessionOf<tcODBC> carl(ds, L"carl", L"pw");
    ASSERT_TRUE(carl.ok) << tToUTF8(carl.Errors());
    tcCheckoutControllerIO carlsKeeper{&carl.doc, &carl.io};
    tcEntry* held = carl.doc.GetLanguage(0)->FindEntries(L"dog").at(0);
    ASSERT_TRUE(tRequestModify(held, 1, nullptr)) << "carl checks dog out";
    {
      tsAnnasSession anna(ds);
      ASSERT_TRUE(anna.ok);
      // bank, <x, <y, cat, dog: a move of <x down passes <y and cat.
      tcNode* broken = anna.InsertError(L"<x", 1);
      anna.InsertError(L"<y", 2);
      const std::map<std::wstring, std::wstring> checkouts = anna.Checkouts();
      EXPECT_EQ(L"2 carl", checkouts.at(L"dog"));
      EXPECT_EQ(L"0 ", checkouts.at(L"cat"));
      services.messages->shown.clear();
      EXPECT_TRUE(c.move ? tNodeCmdMove(nullptr, &anna.doc, broken, false)
                         : tNodeCmdDelete(nullptr, &anna.doc, broken))
          << tToUTF8(Told());
      EXPECT_EQ(L"", Told()) << "the user is told nothing";
      EXPECT_EQ(c.errors, anna.Errors());
      EXPECT_EQ(checkouts, anna.Checkouts()) << "no entry checked out for it, none given back";
      for (const auto& s : stored) EXPECT_EQ(s.second.id, anna.Entry(s.first)->GetID()) << tToUTF8(s.first);
      std::vector<tcEntry*> saved;
      EXPECT_EQ(0, anna.io.Save(saved));
      for (const std::wstring& e : anna.io.GetSaveErrors()) ADD_FAILURE() << tToUTF8(e);
      EXPECT_TRUE(saved.empty());
    }
    tcCheckout status;
    carl.io.ReadCheckoutStatus(held, status);
    EXPECT_EQ(CHECKOUT_MINE, status.nStatus) << "carl still holds dog";
    held->ParseXML(L"<Sense><Definition Definition=\"carl's sense\"/></Sense>", &carl.doc, 0);
    held->SetChanged(true, true);
    std::vector<tcEntry*> saved;
    EXPECT_EQ(0, carl.io.Save(saved)) << tToUTF8(carl.Errors());
    EXPECT_EQ(1u, saved.size()) << "carl's change of dog is stored";
    std::map<std::wstring, tsStoredEntry> after = Stored(ds);
    ASSERT_EQ(3u, after.size());
    EXPECT_EQ(stored.at(L"dog").id, after.at(L"dog").id) << "dog keeps its ID";
    EXPECT_NE(std::wstring::npos, after.at(L"dog").content.find(L"carl's sense")) << after.at(L"dog");
    for (const wchar_t* hw : {L"bank", L"cat"}) EXPECT_EQ(stored.at(hw), after.at(hw)) << tToUTF8(hw);
  }
}

}  // namespace
