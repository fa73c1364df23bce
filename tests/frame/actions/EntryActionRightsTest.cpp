// The entry list's batch actions hold to the user's right to edit entries:
// a SQLite database opened through ODBC by bob, who may read the entries
// only, and by anna, with every right, each moving an entry to the other
// section (the "Move to other section" action), running a regular
// expression replacement over an entry's XML, and replacing a word as the
// find-and-replace dialog's "Replace" and "Replace all" do.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/PreferenceStore.h"
#include "common/TextInput.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "search/FindReplace.h"
#include "section/EntryActions.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/ODBC.h"
#include "support/ActionWindowDouble.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

namespace {

class EntryActionRights : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|ea_";
    ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
    // bob (user 2) may read the entries only.
    ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"100,300,301,302"));
    tApp()->SetNoUserInteraction(true);
  }
  void TearDown() override { tApp()->SetNoUserInteraction(false); }
  // One user's session of the document at ds, its entries checked out as
  // in the program's window, with nothing told or asked yet.
  struct tsWindowSession {
    tcDocument doc;
    tcODBC io;
    std::unique_ptr<tcCheckoutControllerIO> keeper;
    ~tsWindowSession() {
      keeper.reset();
      io.ReleaseAllCheckouts();  // as the window's close gives them back
      io.DetachDoc();
    }
  };
  void Open(tsWindowSession& s, const std::wstring& source, const dbtest::tsAccount& c) {
    doubles.messages->shown.clear();
    doubles.messages->asked.clear();
    ASSERT_TRUE(dbtest::OpenSession(s.io, s.doc, source, c.user, c.password));
    s.keeper = std::make_unique<tcCheckoutControllerIO>(&s.doc, &s.io);
    s.doc.ClearDirty();
  }
  // What the user was told in messages, one a line.
  std::wstring Told() const {
    std::wstring told;
    for (const auto& m : doubles.messages->shown) told += m.text + L"\n";
    return told;
  }
  testsupport::TempDir dir;
  dbtest::ScopedSettings settings;
  tcServiceDoubles doubles;
  std::wstring ds;
};

TEST_F(EntryActionRights, EntriesChangeOnlyForAUserWhoMayEditThem) {
  for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(c.user));
    tcDocument doc;
    tcODBC io;
    ASSERT_TRUE(dbtest::OpenSession(io, doc, ds, c.user, c.password));
    tcCheckoutControllerIO keeper(&doc, &io);  // as the program keeps a database document
    auto entry = [&](uint32_t id) { return static_cast<tcEntry*>(doc.FindNodeInTree(id)); };
    tcLanguage* english = doc.GetSection(0);
    tcLanguage* german = doc.GetSection(1);
    ASSERT_TRUE(entry(102) && entry(102)->GetParent() == english);

    EXPECT_EQ(c.everyRight ? 1 : 0, tMoveEntriesToSection(&doc, {entry(102)}, german, nullptr));
    EXPECT_EQ(c.everyRight ? german : english, entry(102)->GetParent());

    tcActionEntriesXMLRegexReplace replace;
    replace.m_sPattern = L"to rely";
    replace.m_sReplacement = L"to lean";
    tcProgress progress;
    tDoStuff_Generic(&doc, {entry(101)}, &replace, nullptr, &progress, &io);
    EXPECT_EQ(c.everyRight, entry(101)->HasChanged());
    EXPECT_EQ(c.everyRight, entry(101)->GenerateXMLChildren(false, true).find(L"to lean") != std::wstring::npos);
    if (!c.everyRight) EXPECT_EQ(0, io.GetNumCheckouts()) << "no check-out for a refused change";
    io.DetachDoc();
  }
}

// Replacing takes the field rights the attributes pane applies: bob, who
// may edit the entries but only see the senses' notes, replaces a word of
// a note in every field, and the note keeps it; anna's replacement reaches
// it.
TEST_F(EntryActionRights, ReplaceAllLeavesTheFieldsTheUserMayNotEdit) {
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"100"));
  {
    dbtest::TableWriter w(ds);
    ASSERT_TRUE(w.Start(L"users")->Update("sWi", L"fieldpermissions", L"5:3:2", L"user_id", int32_t(2)));
    w.CommitAll();
  }
  doubles.messages->answer = wxYES;
  for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(c.user));
    tcDocument doc;
    tcODBC io;
    ASSERT_TRUE(dbtest::OpenSession(io, doc, ds, c.user, c.password));
    tcCheckoutControllerIO keeper(&doc, &io);
    tcNode* bank = doc.FindNodeInTree(100);
    bool invalidated = false;
    ASSERT_TRUE(io.LoadEntry(bank, invalidated));
    tcNode* sense = doc.FindNodeInTree(110);
    ASSERT_TRUE(sense);
    ASSERT_EQ(L"geography", sense->GetAttributeSByID(3));
    tcFindReplace f(&doc);
    f.sLiveFind = L"geography";
    f.sReplace = L"history";
    f.ReplaceAll(nullptr);
    EXPECT_EQ(c.everyRight ? L"history" : L"geography", sense->GetAttributeSByID(3));
    io.ReleaseAllCheckouts();  // as the window's close gives them back
    io.DetachDoc();
  }
}

// "Replace" and "Replace all" of a user who may read the entries only
// replace nothing: he is told that his account may not edit entries (not
// asked to confirm a change he may not make, nor told that the entries may
// be held elsewhere), no entry is checked out, his document is not marked
// changed, and a second session finds the stored text as it was. anna's
// replacement is stored.
TEST_F(EntryActionRights, ReplacingOfAReaderReplacesNothingAndSaysWhy) {
  doubles.messages->answer = wxYES;
  tApp()->SetNoUserInteraction(false);
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "Replace all" : "Replace");
    // A document of its own for each.
    const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + (all ? L"ra_" : L"r1_");
    ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
    ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"100,300,301,302"));
    for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
      SCOPED_TRACE(std::wstring(c.user));
      {
        tsWindowSession s;
        ASSERT_NO_FATAL_FAILURE(Open(s, ds, c));
        tcFindReplace f(&s.doc);
        f.sLiveFind = L"geography";
        f.sReplace = L"history";
        bool replaced = false;
        if (all) {
          replaced = f.ReplaceAll(nullptr).nChanged == 1;
        } else {
          ASSERT_TRUE(f.DoFind());
          replaced = f.Replace(nullptr) == tcFindReplace::REPLACE_DONE;
        }
        const std::wstring told = Told();
        EXPECT_EQ(c.everyRight, replaced) << tToUTF8(told);
        if (c.everyRight) {
          std::vector<tcEntry*> saved;
          EXPECT_EQ(0, s.io.Save(saved));
        } else {
          EXPECT_NE(std::wstring::npos, told.find(L"Nothing was replaced: your user account may not edit entries."))
              << "bob was not told why: " << tToUTF8(told);
          EXPECT_EQ(std::wstring::npos, told.find(L"checked out")) << tToUTF8(told);
          EXPECT_TRUE(doubles.messages->asked.empty()) << "bob was asked: " << tToUTF8(doubles.messages->asked[0].text);
          EXPECT_EQ(0, s.io.GetNumCheckouts()) << "no check-out for a refused change";
          EXPECT_FALSE(s.doc.IsDirty()) << "nothing changed, yet the document is marked changed";
        }
      }
      dbtest::tsUserSession reader(ds, L"anna", L"secret");
      ASSERT_TRUE(reader.ok);
      bool invalidated = false;
      ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(100), invalidated));
      EXPECT_EQ(c.everyRight ? L"history" : L"geography", reader.doc.FindNodeInTree(110)->GetAttributeSByID(3));
    }
  }
}

// The entry list's actions as the menus, links and scripts run them (the
// command's words and scope): one that moves or rewrites the entries is
// refused to bob, who may read them only, with the reason and before he is
// asked for a section or the action's settings; nothing changes, his
// document is not marked changed, and a second session reads the entry as
// stored. anna's run of the same words changes the entry.
struct tsSessionWindow : tsQuietActionWindow {
  tcDocument* doc;
  tcEntry* selected;
  tsSessionWindow(tcDocument* d, tcEntry* e) : doc(d), selected(e) {}
  tcDocument* GetDocument() const override { return doc; }
  tcNode* GetActionSection() const override { return selected->GetParent(); }
  tcEntry* GetSelectedEntry() const override { return selected; }
  void GetEntriesSelected(std::vector<tcEntry*>& out) const override { out = {selected}; }
};

TEST_F(EntryActionRights, AnActionThatChangesTheEntriesIsRefusedToAReaderWithTheReason) {
  tApp()->SetNoUserInteraction(false);
  doubles.messages->answer = wxYES;
  doubles.messages->choice = 1;  // the German section
  doubles.messages->formAnswer = [](std::vector<tcTextInputField>& fields, const std::wstring&, const std::wstring&,
                                    const std::wstring&) {
    fields.at(0).m_sResult = L"to rely";
    fields.at(1).m_sResult = L"to lean";
    return true;
  };
  const struct {
    const wchar_t* action;
    uint32_t entry;
    std::function<std::wstring(tcEntry*)> read;  // what the run changes of the entry
  } rows[] = {
      {L"MoveToSection", 102, [](tcEntry* e) { return e->GetParent()->GetAttributeSByID(1); }},
      {L"XMLRegexReplace", 101,
       [](tcEntry* e) { return std::wstring(e->GenerateXMLChildren(false, true).find(L"to lean") != std::wstring::npos ? L"replaced" : L"as it was"); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(tToUTF8(row.action));
    for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
      SCOPED_TRACE(std::wstring(c.user));
      std::wstring stored;
      {
        dbtest::tsUserSession reader(ds, L"anna", L"secret");
        ASSERT_TRUE(reader.ok);
        ASSERT_TRUE(reader.Entry(row.entry));
        bool invalidated = false;
        ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(row.entry), invalidated));
        stored = row.read(reader.Entry(row.entry));
      }
      tsWindowSession s;
      ASSERT_NO_FATAL_FAILURE(Open(s, ds, c));
      tcEntry* entry = static_cast<tcEntry*>(s.doc.FindNodeInTree(row.entry));
      bool invalidated = false;
      ASSERT_TRUE(s.io.LoadEntry(entry, invalidated));
      tsSessionWindow window(&s.doc, entry);
      // Refused, the run answers false: nothing ran.
      EXPECT_EQ(c.everyRight, tApplyActionToEntries({row.action, L"selected"}, &window, {&window}));
      const std::wstring told = Told();
      if (c.everyRight) {
        EXPECT_NE(stored, row.read(entry)) << tToUTF8(told);
      } else {
        EXPECT_NE(std::wstring::npos, told.find(L"Nothing was changed: your user account may not edit entries."))
            << "bob was not told why: " << tToUTF8(told);
        EXPECT_TRUE(doubles.messages->asked.empty()) << "bob was asked: " << tToUTF8(doubles.messages->asked[0].caption);
        EXPECT_EQ(stored, row.read(entry));
        EXPECT_FALSE(s.doc.IsDirty());
        EXPECT_EQ(0, s.io.GetNumCheckouts());
        std::vector<tcEntry*> saved;
        s.io.Save(saved);
        dbtest::tsUserSession reader(ds, L"anna", L"secret");
        ASSERT_TRUE(reader.ok);
        ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(row.entry), invalidated));
        EXPECT_EQ(stored, row.read(reader.Entry(row.entry))) << "the store changed";
      }
    }
  }
}

// The same actions in a memory read from TMX and a document read from
// XLIFF, which are read only whoever works in them (here no users at all:
// every right is given): refused by the rule the Edit menu and the entry
// list grey their edits by, in the document's read-only sentence, before
// anything is asked; no entry changes, the document is not marked
// changed, and the run answers false, nothing having run.
TEST(EntryActionReadOnlyDocument, AnActionThatChangesTheEntriesIsRefusedInAMemoryOrAnXLIFFDocument) {
  tcServiceDoubles doubles;
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  doubles.messages->answer = wxYES;
  doubles.messages->choice = 0;
  doubles.messages->formAnswer = [](std::vector<tcTextInputField>& fields, const std::wstring&, const std::wstring&,
                                    const std::wstring&) {
    if (fields.size() >= 2) {
      fields[0].m_sResult = L"<";
      fields[1].m_sResult = L"< ";
    }
    return true;
  };
  const struct {
    const char* fixture;
    bool tmx;
    const wchar_t* told;
  } files[] = {
      {"comments.tmx", true, L"Read only: TMX texts are shown as they are. Nothing was changed."},
      {"comments12.xlf", false, L"Read only: XLIFF texts are shown as they are. Nothing was changed."},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.fixture);
    tcDocument doc;
    std::unique_ptr<tcIO> io;
    if (f.tmx)
      io = std::make_unique<tcTMXImporter>();
    else
      io = std::make_unique<tcXLIFFImporter>();
    io->AttachDoc(&doc);
    ASSERT_GT(io->OpenDatasource(tFromUTF8(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + f.fixture)), 0);
    int counter = 0;
    ASSERT_EQ(0, io->LoadDictionary(counter));
    doc.ClearDirty();
    ASSERT_GT(doc.GetNumSections(), 0);
    ASSERT_GT(doc.GetSection(0)->GetNumEntries(), 0);
    tcEntry* entry = doc.GetSection(0)->GetEntry(0);
    tsSessionWindow window(&doc, entry);
    const std::wstring before = doc.GetDocumentRoot()->GenerateXMLChildren(false, true);
    for (const wchar_t* action :
         {L"MoveToSection", L"ParserApplyActions", L"ReparseXML", L"XMLRegexReplace", L"XMLtoXMLMultipass"}) {
      SCOPED_TRACE(tToUTF8(action));
      doubles.messages->shown.clear();
      doubles.messages->asked.clear();
      EXPECT_FALSE(tApplyActionToEntries({action, L"selected"}, &window, {&window}));
      std::vector<std::wstring> told;
      for (const auto& m : doubles.messages->shown) told.push_back(m.text);
      EXPECT_EQ(std::vector<std::wstring>{f.told}, told);
      EXPECT_TRUE(doubles.messages->asked.empty()) << "asked before the refusal";
      EXPECT_EQ(before, doc.GetDocumentRoot()->GenerateXMLChildren(false, true)) << "an entry changed";
      EXPECT_FALSE(doc.IsDirty());
    }
    io->DetachDoc();
  }
  tSetPreferenceStore(nullptr);
}

}  // namespace
