// A homonym's number is a field of its entry (Lemma/HomNum) like any other,
// and the routes that renumber homonyms hold to the field rights of the
// user at work on a shared database document: a dictionary of three
// "bank" homonyms and a "dog" in a sorted section, stored by anna, who may
// do everything, for bob, who may edit and delete entries but not edit
// their numbers (in one run not see them either), and for carl, who reads
// back what was stored. Each route is taken in a session of bob's and of
// anna's and saved: anna's numbers change and are stored; bob is told which
// homonyms keep their numbers and why, his window keeps them, and carl's
// session reads the numbers as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "common/Reporters.h"
#include "compare/CompareSession.h"
#include "editing/NodeMoves.h"
#include "editing/NodeEdits.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/script/Lua.h"
#include "frame/AdminAnalysis.h"
#include "HomonymRights.h"
#include "fendcore/collate/SortMethod.h"
#include "lua/LuaAPI.h"
#include "section/EntryCommands.h"
#include "section/SectionCommands.h"
#include "section/SectionDocs.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/LoadedSession.h"
#include "storage/MariaDbSuite.h"
#include "storage/ODBC.h"
#include "storage/PgServer.h"
#include "support/ServiceDoubles.h"
#include "support/StorageDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "tools/TextNodeTools.h"
#include "tools/ToolCommon.h"

namespace homonymrights {

// One program session of the database as a user: the document read whole,
// its check-outs through the document's IO, as the program keeps a
// database document.
struct tsSession : dbtest::tsSessionOf<tcODBC> {
  tcCheckoutControllerIO keeper{&doc, &io};
  using tsSessionOf::tsSessionOf;
  tcLanguage* Section() { return doc.GetLanguage(0); }
  // The "bank" of that number (null: none).
  tcEntry* Bank(int number) {
    for (tcEntry* e : Section()->FindEntries(L"bank"))
      if (e->GetHomNum() == number) return e;
    return nullptr;
  }
  // The numbers of the "bank"s, by their IDs' order (the order they were
  // stored in).
  std::vector<int> BankNumbers() { return HomonymNumbers(Section(), L"bank"); }
};

// A sorted dictionary section of bank 1, bank 2, bank 3 and dog stored in a
// new database by anna; bob's field rights as given ("element:attribute:
// rights"), carl has every right.
// thirdBank: the number the third bank is stored with (a gap where not 3).
void StoreBanks(const std::wstring& ds, const wchar_t* bobsFieldRights, int thirdBank = 3) {
  sectiontest::Dict dict({L"bank", L"bank", L"bank", L"dog"}, true);
  tcDocument& doc = *dict.doc;
  dict.section->FindEntries(L"bank")[2]->SetHomNum(thirdBank);
  dict.section->SetSortMethod(doc.GetSortMethod(doc.AddSortMethod(new tcSortMethod())));
  ASSERT_TRUE(dict.lemma->FindAttributeByID(kHomNumAttributeID)) << "the entries have homonym numbers";
  ASSERT_NO_FATAL_FAILURE(
      dbtest::StoreWithAccounts(doc, ds, [&](tcUser& bob) { ASSERT_TRUE(bob.SetFieldRightsText(bobsFieldRights)); }));
}

// The routes that give homonyms other numbers, each on the session's
// document with the reporter its caller hands in; false where the route
// itself was refused.
struct tsRoute {
  const char* what;
  std::function<bool(tsSession&, tcTestReporter&)> take;
  std::vector<int> renumbered;  // the banks' numbers after it (a deleted one: 0)
  std::vector<int> kept;        // the numbers where the user may not change them
  bool goesOn;                  // where he may not: the route goes on (a deletion), the numbers kept
};

const tsRoute kRoutes[] = {
    // The section window's Delete: bank 1 goes, 2 and 3 would become 1 and 2.
    {"a deletion in the window",
     [](tsSession& s, tcTestReporter& reporter) {
       s.io.SetReporter(&reporter);
       tsEntryDeleteRequest request;
       request.doc = &s.doc;
       request.section = s.Section();
       request.entry = s.Bank(1);
       request.noUserInteraction = true;
       tiEntryDeleteView view;
       return tEntryDeleteInternal(request, view);
     },
     {0, 1, 2},
     {0, 2, 3},
     true},
    // The comparison window's Delete without a section window, and a
    // script's pruning of an empty entry.
    {"a deletion by the comparison or a script",
     [](tsSession& s, tcTestReporter& reporter) {
       return tDeleteSectionEntry(s.Section(), s.Bank(1), true, reporter);
     },
     {0, 1, 2},
     {0, 2, 3},
     true},
    // The numbers renumbered in the order given: bank 3 first.
    {"the homonyms renumbered",
     [](tsSession& s, tcTestReporter& reporter) {
       return tRenumberHomonyms({s.Bank(3), s.Bank(1), s.Bank(2)}, reporter) == 0;
     },
     {2, 3, 1},
     {1, 2, 3},
     false},
    // The entry tree's Move homonym up: bank 2 and bank 1 trade numbers.
    {"a homonym moved up",
     [](tsSession& s, tcTestReporter& reporter) {
       tcEntry* bank2 = s.Bank(2);
       const std::wstring refusal = tNodeCommandRightsRefusal(&s.doc, bank2, Node_MoveUp);
       if (!refusal.empty()) reporter.Message(teReportSeverity::Warning, refusal, L"");
       return tEntryCmdMove(nullptr, &s.doc, bank2, true);
     },
     {2, 1, 3},
     {1, 2, 3},
     false},
};

void RoutesKeepToTheNumbersRight(const std::function<std::wstring(const std::wstring&)>& source) {
  tsAround around;
  const struct {
    const char* who;
    const wchar_t *user, *password, *fieldRights;
    bool mayNumber;
    bool seesNumbers;  // what he is told may name the numbers
  } users[] = {
      {"bob, who may see the numbers but not edit them", L"bob", L"pw", L"4:6:2", false, true},
      {"bob, who may not see them", L"bob", L"pw", L"4:6:0", false, false},
      {"anna, who may do everything", L"anna", L"secret", L"4:6:0", true, true},
  };
  int k = 0;
  for (const tsRoute& route : kRoutes) {
    SCOPED_TRACE(route.what);
    for (const auto& u : users) {
      SCOPED_TRACE(u.who);
      const std::wstring ds = source(L"hr" + std::to_wstring(k++) + L"_");
      ASSERT_NO_FATAL_FAILURE(StoreBanks(ds, u.fieldRights));
      {
        tsSession s(ds, u.user, u.password);
        ASSERT_TRUE(s.ok) << s.Errors();
        ASSERT_EQ((std::vector<int>{1, 2, 3}), s.BankNumbers());
        tcTestReporter reporter;
        const bool took = route.take(s, reporter);
        std::wstring told;
        for (const std::wstring& t : reporter.Texts(teReportSeverity::Warning)) told += t + L"\n";
        const std::vector<int> expected = u.mayNumber ? route.renumbered : route.kept;
        std::vector<int> now = s.BankNumbers();
        // A deleted bank counts as 0 at its place.
        if (now.size() < expected.size()) now.insert(now.begin(), 0);
        EXPECT_EQ(expected, now) << "in the user's window";
        EXPECT_EQ(u.mayNumber || route.goesOn, took);
        // He is told which field he may not edit, and of a number he may
        // not see nothing.
        EXPECT_EQ(!u.mayNumber, told.find(L"Lemma/HomonymNumber") != std::wstring::npos &&
                                    told.find(L"may not edit") != std::wstring::npos)
            << tToUTF8(told);
        if (!u.seesNumbers)
          for (const wchar_t* number : {L"\u201D 1", L"\u201D 2", L"\u201D 3"})
            EXPECT_EQ(std::wstring::npos, told.find(number)) << tToUTF8(told);
        std::vector<tcEntry*> saved;
        const int refused = s.io.Save(saved);
        s.io.SetReporter(nullptr);
        EXPECT_EQ(0, refused) << s.Errors();
        // Nothing the save left out for a field he may not edit.
        for (const std::wstring& e : s.io.GetSaveErrors()) EXPECT_EQ(std::wstring::npos, e.find(L"HomonymNumber")) << tToUTF8(e);
      }
      tsSession carl(ds, L"carl", L"pw");
      ASSERT_TRUE(carl.ok) << carl.Errors();
      std::vector<int> stored = carl.BankNumbers();
      const std::vector<int> expected = u.mayNumber ? route.renumbered : route.kept;
      if (stored.size() < expected.size()) stored.insert(stored.begin(), 0);
      EXPECT_EQ(expected, stored) << "as a second session reads them";
    }
  }
}

// A script's renumbering of the homonyms (the section's FixHomonymNumbers
// of a headword, tFixLangHomonymNumbers of the section) where the third
// bank is stored as bank 5: bob's call is refused before anything changes,
// with the field named, and a second session reads 5; anna's renumbers and
// is stored (the script marking them changed, as a script's change is
// marked). Where the numbers are as they would be, bob's call goes
// through: it changes nothing.
void ScriptsKeepToTheNumbersRight(const std::function<std::wstring(const std::wstring&)>& source) {
  tsAround around;
  static const bool scripts = tInitLuaAPI() == 1;
  ASSERT_TRUE(scripts);
  const wchar_t* const kBanks =
      L"local s = g_pDoc:GetSection(0) local function Bank(n) for i = 0, s:GetNumEntries() - 1 do"
      L" local e = s:GetEntry(i) if e:GetLemmaSign() == 'bank' and e:GetHomNum() == n then return e end end end\n";
  const struct {
    const char* what;
    const wchar_t* script;
  } calls[] = {
      {"the homonyms of a headword", L"s:FixHomonymNumbers(Bank(1), vector_tcEntry__())"},
      {"the section's homonyms", L"tFixLangHomonymNumbers(s, true)"},
  };
  // The script marks the entries it renumbered changed, for its save.
  const wchar_t* const kMarked = L" for n = 1, 3 do Bank(n):SetChanged(true, false) end return 'fixed'";
  const wchar_t* const kRefused = L"modification of the field Lemma/HomonymNumber refused: your user account may not edit it";
  int k = 0;
  for (const auto& call : calls) {
    SCOPED_TRACE(call.what);
    for (const int third : {5, 3}) {
      SCOPED_TRACE("the third bank stored as " + std::to_string(third));
      for (const dbtest::tsAccount& a : dbtest::kBobThenAnna) {
        SCOPED_TRACE(std::wstring(a.user));
        const std::wstring ds = source(L"hs" + std::to_wstring(k++) + L"_");
        ASSERT_NO_FATAL_FAILURE(StoreBanks(ds, L"4:6:2", third));
        const bool refused = !a.everyRight && third != 3;
        {
          tsSession s(ds, a.user, a.password);
          ASSERT_TRUE(s.ok) << s.Errors();
          tSetScriptsDocument(&s.doc);
          std::wstring result;
          const int rc = tLuaExecuteScriptFromString(std::wstring(kBanks) + call.script + kMarked, result, "main", 0);
          tSetScriptsDocument(nullptr);
          if (refused) {
            EXPECT_NE(0, rc);
            EXPECT_NE(std::wstring::npos, result.find(kRefused)) << tToUTF8(result);
          } else {
            EXPECT_EQ(0, rc) << tToUTF8(result);
          }
          EXPECT_EQ((std::vector<int>{1, 2, refused ? 5 : 3}), s.BankNumbers()) << "in the user's window";
          std::vector<tcEntry*> saved;
          EXPECT_EQ(0, s.io.Save(saved)) << s.Errors();
        }
        tsSession carl(ds, L"carl", L"pw");
        ASSERT_TRUE(carl.ok) << carl.Errors();
        EXPECT_EQ((std::vector<int>{1, 2, refused ? 5 : 3}), carl.BankNumbers()) << "as a second session reads them";
      }
    }
  }
  std::wstring scratch;
  tLuaExecuteScriptFromString(L"collectgarbage()", scratch, "main", 0);
}

// The administration window's Repair of the numbers where the third bank
// is stored as bank 5, under the document lock: anna's repair numbers it 3
// and a second session reads 3; bob's leaves it 5, tells him why, and the
// page names the headword whose numbers were kept.
void RepairKeepsToTheNumbersRight(const std::function<std::wstring(const std::wstring&)>& source) {
  tsAround around;
  int k = 0;
  for (const dbtest::tsAccount& a : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(a.user));
    const std::wstring ds = source(L"hp" + std::to_wstring(k++) + L"_");
    ASSERT_NO_FATAL_FAILURE(StoreBanks(ds, L"4:6:2", 5));
    const int third = a.everyRight ? 3 : 5;
    {
      tsSession s(ds, a.user, a.password);
      ASSERT_TRUE(s.ok) << s.Errors();
      tcTestReporter reporter;
      s.io.SetReporter(&reporter);
      tcCommandRegistry commands;
      tcAdminPages pages(&s.doc, commands);
      ASSERT_TRUE(pages.Repair()) << "the document lock is his to take";
      std::wstring told;
      for (const std::wstring& t : reporter.Texts(teReportSeverity::Warning)) told += t + L"\n";
      EXPECT_EQ(!a.everyRight, told.find(L"may not edit the field Lemma/HomonymNumber") != std::wstring::npos)
          << tToUTF8(told);
      EXPECT_EQ(!a.everyRight, pages.Report().find("Homonym numbers kept: bank") != std::string::npos) << pages.Report();
      EXPECT_EQ((std::vector<int>{1, 2, third}), s.BankNumbers()) << "in the user's window";
      std::vector<tcEntry*> saved;
      EXPECT_EQ(0, s.io.Save(saved)) << s.Errors();
      s.io.SetReporter(nullptr);
    }
    tsSession carl(ds, L"carl", L"pw");
    ASSERT_TRUE(carl.ok) << carl.Errors();
    EXPECT_EQ((std::vector<int>{1, 2, third}), carl.BankNumbers()) << "as a second session reads them";
  }
}

// A new "dog" beside the stored one, as the window inserts it: the stored
// dog becomes dog 1 and the new one dog 2, in anna's window and as a second
// session reads them after her save. bob, who may not edit the numbers,
// is told at his save that both are kept in his window, and neither is
// stored (the store never holds dog beside dog 2).
void ANewHomonymNumbersTheStoredOne(const std::function<std::wstring(const std::wstring&)>& source) {
  tsAround around;
  const std::wstring ds = source(L"hn_");
  ASSERT_NO_FATAL_FAILURE(StoreBanks(ds, L"4:6:2"));
  const auto dogs = [](tsSession& s) { return HomonymNumbers(s.Section(), L"dog"); };
  // The user's new dog as the window adds it, then his save; what his save
  // warned of.
  const auto addDogAndSave = [&dogs](tsSession& s, std::vector<int> shown) {
    tcEntry* dog = static_cast<tcEntry*>(s.doc.AllocateElementByID(4));
    dog->SetLemmaSign(L"dog");
    dog->SetChanged(true, true);
    dog->SetNew(true);
    s.Section()->InsertEntry(dog);
    tiInsertLemmaView view;
    tInsertNewLemma(&s.doc, dog, true, view);
    EXPECT_EQ(shown, dogs(s)) << "in the window";
    tcTestReporter reporter;
    s.io.SetReporter(&reporter);
    std::vector<tcEntry*> saved;
    EXPECT_EQ(0, s.io.Save(saved)) << s.Errors();
    s.io.SetReporter(nullptr);
    std::wstring told;
    for (const std::wstring& t : reporter.Texts(teReportSeverity::Warning)) told += t + L"\n";
    return told;
  };
  {
    tsSession bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok) << bob.Errors();
    const std::wstring told = addDogAndSave(bob, {1, 2});
    EXPECT_NE(std::wstring::npos, told.find(L"they are kept in this window. [dog (Lemma/HomonymNumber), dog "
                                            L"(Lemma/HomonymNumber)]"))
        << tToUTF8(told);
  }
  {
    tsSession carl(ds, L"carl", L"pw");
    ASSERT_TRUE(carl.ok) << carl.Errors();
    EXPECT_EQ((std::vector<int>{0}), dogs(carl)) << "bob's save stored neither";
  }
  {
    tsSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok) << anna.Errors();
    EXPECT_EQ(L"", addDogAndSave(anna, {1, 2}));
  }
  tsSession carl(ds, L"carl", L"pw");
  ASSERT_TRUE(carl.ok) << carl.Errors();
  EXPECT_EQ((std::vector<int>{1, 2}), dogs(carl)) << "as a second session reads them";
}

// A new "dog" beside the stored one by the routes that add an entry
// without a section window: the comparison window's Add (its host without
// a window), a script's InsertEntry and its ParseXML of an entry's markup
// into the section, and the tools' parse of a section's text as markup.
// For anna the stored dog becomes
// dog 1, is marked changed, and a second session reads dog 1 and dog 2
// after her save; bob, who may not edit the numbers, is told which keep
// theirs and why, and both stay unnumbered, in his window and in the store.
void AnAddedEntryNumbersTheStoredOneWithTheRight(const std::function<std::wstring(const std::wstring&)>& source) {
  tsAround around;
  static const bool scripts = tInitLuaAPI() == 1;
  ASSERT_TRUE(scripts);
  const auto dogs = [](tsSession& s) { return HomonymNumbers(s.Section(), L"dog"); };
  // A script's run on the session's document.
  const auto run = [](tsSession& s, const std::wstring& script) {
    tSetScriptsDocument(&s.doc);
    std::wstring result;
    const int rc = tLuaExecuteScriptFromString(script, result, "main", 0);
    tSetScriptsDocument(nullptr);
    EXPECT_EQ(0, rc) << tToUTF8(result);
  };
  const struct {
    const char* what;
    std::function<void(tsSession&)> add;
  } routes[] = {
      {"the comparison's Add",
       [](tsSession& s) {
         sectiontest::Dict other({L"dog"}, true);
         tcCompareSession compare(&s.doc, L"/tmp/other.nomyra", false);
         compare.AdoptRightDocument(std::move(other.doc));
         tsCompareItem* dog = nullptr;
         for (const auto& item : compare.m_apItems)
           if (item->pRight && item->pRight->GetLemmaSignL() == L"dog") dog = item.get();
         ASSERT_TRUE(dog) << "the other document's dog is listed";
         compare.DoAdd(dog);
       }},
      {"a script's InsertEntry",
       [&run](tsSession& s) {
         run(s, L"local e = tolua.cast(g_pDoc:AllocateElementByID(4), 'tcEntry') e:SetLemmaSign('dog')"
                L" g_pDoc:GetSection(0):InsertEntry(e) return 'added'");
       }},
      {"a script's ParseXML into the section",
       [&run](tsSession& s) {
         run(s, L"local s = g_pDoc:GetSection(0)"
                L" return s:ParseXML('<Lemma LemmaSign=\"dog\"/>', g_pDoc, s:GetNumChildren())");
       }},
      // Text a section holds (its type takes text, as an XML import makes
      // it where the file has text between its entries) read as markup.
      {"the tools' parse of text as markup",
       [](tsSession& s) {
         s.Section()->GetElement()->EnableFlags(ELEMENTFLAG_PCDATA);
         s.Section()->InsertChild(s.doc.AllocateTextNodeWithValue(L"<Lemma LemmaSign=\"dog\"/>"), 0);
         tcToolWarnings warnings;
         tParseTextNodes(&s.doc, s.Section(), &warnings);
         ASSERT_EQ(2u, s.Section()->FindEntries(L"dog").size()) << "the markup made an entry";
       }},
  };
  int k = 0;
  for (const auto& route : routes) {
    SCOPED_TRACE(route.what);
    for (const dbtest::tsAccount& a : dbtest::kBobThenAnna) {
      SCOPED_TRACE(std::wstring(a.user));
      const std::wstring ds = source(L"ha" + std::to_wstring(k++) + L"_");
      ASSERT_NO_FATAL_FAILURE(StoreBanks(ds, L"4:6:2"));
      const std::vector<int> expected = a.everyRight ? std::vector<int>{1, 2} : std::vector<int>{0, 0};
      {
        tsSession s(ds, a.user, a.password);
        ASSERT_TRUE(s.ok) << s.Errors();
        tcEntry* stored = s.Section()->FindEntries(L"dog").front();
        tcTestReporter reporter;
        s.io.SetReporter(&reporter);
        ASSERT_NO_FATAL_FAILURE(route.add(s));
        std::wstring told;
        for (const std::wstring& t : reporter.Texts(teReportSeverity::Warning)) told += t + L"\n";
        EXPECT_EQ(expected, dogs(s)) << "in the user's window";
        EXPECT_EQ(a.everyRight, stored->HasChanged()) << "the stored dog";
        EXPECT_TRUE(s.doc.IsDirty());
        EXPECT_EQ(!a.everyRight, told.find(L"The homonyms of \u201Cdog\u201D were not all renumbered") !=
                                     std::wstring::npos &&
                                     told.find(L"may not edit the field Lemma/HomonymNumber") != std::wstring::npos)
            << tToUTF8(told);
        std::vector<tcEntry*> saved;
        EXPECT_EQ(0, s.io.Save(saved)) << s.Errors();
        s.io.SetReporter(nullptr);
      }
      tsSession carl(ds, L"carl", L"pw");
      ASSERT_TRUE(carl.ok) << carl.Errors();
      EXPECT_EQ(expected, dogs(carl)) << "as a second session reads them";
    }
  }
  std::wstring scratch;
  tLuaExecuteScriptFromString(L"collectgarbage()", scratch, "main", 0);
}

class SQLiteHomonymRights : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  testsupport::TempDir dir;
};

TEST_F(SQLiteHomonymRights, RenumberingKeepsToTheRightOnTheNumbers) {
  RoutesKeepToTheNumbersRight(
      [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteHomonymRights, ScriptsRenumberOnlyWithTheRightOnTheNumbers) {
  ScriptsKeepToTheNumbersRight(
      [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteHomonymRights, TheRepairRenumbersOnlyWithTheRightOnTheNumbers) {
  RepairKeepsToTheNumbersRight(
      [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteHomonymRights, AnAddedEntryNumbersTheStoredOneWithTheRight) {
  AnAddedEntryNumbersTheStoredOneWithTheRight(
      [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteHomonymRights, ANewHomonymNumbersTheStoredOne) {
  ANewHomonymNumbersTheStoredOne(
      [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix; });
}

class PostgreSQLHomonymRights : public PgTestSuite {};

TEST_F(PostgreSQLHomonymRights, RenumberingKeepsToTheRightOnTheNumbers) {
  RoutesKeepToTheNumbersRight([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

TEST_F(PostgreSQLHomonymRights, ANewHomonymNumbersTheStoredOne) {
  ANewHomonymNumbersTheStoredOne([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

class MariaDbHomonymRights : public MariaDbTestSuite {};

TEST_F(MariaDbHomonymRights, RenumberingKeepsToTheRightOnTheNumbers) {
  RoutesKeepToTheNumbersRight([](const std::wstring& prefix) { return Source(prefix); });
}

TEST_F(MariaDbHomonymRights, ANewHomonymNumbersTheStoredOne) {
  ANewHomonymNumbersTheStoredOne([](const std::wstring& prefix) { return Source(prefix); });
}

}  // namespace homonymrights
