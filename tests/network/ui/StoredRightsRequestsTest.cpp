// Every request of the document server that changes what a served database
// document stores (or keeps others from changing it: a check-out), on each
// product, sent by four users whose rights differ: anna, the
// administrator; bob, a reader as the database holds him when he logs on;
// carl, who may add, edit and delete entries when he logs on and from whom
// anna's session of her own takes all three in the database before he
// sends the request, the server not reading the users again; and dora, who
// may do all three but from whom anna's session takes the right to edit
// the senses' notes the same way; and emil, who may do all three when he
// logs on and whose account anna's session then deletes the same way. A
// request is judged by the rights as
// stored when it comes: each refused one says why in the catalogue's words
// and leaves the database, as another program instance reads it, as it
// was; each allowed one is stored. The program's client tells its user of
// a refusal in its window's messages.
#include "network/ui/ServedDatabaseFixture.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fendcore/io/NodeStream.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/FieldRights.h"
#include "network/BoundedWait.h"
#include "network/ClientIO.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/MariaDbSuite.h"
#include "storage/ODBC.h"
#include "storage/PgServer.h"
#include "app/main/ServerWiring.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include <wx/app.h>

namespace stored_rights_requests {

using namespace dbtest;
using namespace served_db;

// The callers, in the order each row sends: anna last, so that what she
// stores does not change what the others' requests find.
enum { kReader, kDemoted, kFieldTaken, kDeleted, kAdmin, kCallers };
const char* const kCallerNames[kCallers] = {"bob, a reader", "carl, demoted after his logon",
                                            "dora, her note's right taken after her logon",
                                            "emil, his account deleted after his logon", "anna, the administrator"};
const wchar_t* const kCallerUsers[kCallers] = {L"bob", L"carl", L"dora", L"emil", L"anna"};

// The field whose right dora loses: the senses' (5) notes (3).
const uint32_t kSense = 5, kNote = 3;

// The users as anna's session of her own stores them: bob a reader, carl,
// dora and emil with every right (made where the database lacks them);
// lowered, carl without the rights of the entries, dora without the right
// to edit the notes and emil's account deleted (as the users dialog
// deletes one: marked so).
void StoreUsers(const std::wstring& source, bool lowered) {
  tsUserSession admin(source, L"anna", L"secret");
  ASSERT_TRUE(admin.ok);
  tcUserManager* users = admin.doc.GetUserManager();
  for (const wchar_t* name : {L"carl", L"dora", L"emil"})
    if (!users->FindUserByName(name)) ASSERT_TRUE(users->AddUser(name, L"pw"));
  const int entryRights[] = {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES};
  for (const wchar_t* name : {L"bob", L"carl", L"dora", L"emil"}) {
    tcUser* u = users->FindUserByName(name);
    ASSERT_TRUE(u) << tToUTF8(name);
    u->SetAllPrivileges(true);
    u->ClearAttrPrivileges();
    u->SetDeleted(false);
  }
  for (int right : entryRights) users->FindUserByName(L"bob")->RemovePrivilege(right);
  if (lowered) {
    for (int right : entryRights) users->FindUserByName(L"carl")->RemovePrivilege(right);
    users->FindUserByName(L"dora")->SetAttrPrivileges(kSense, kNote, ATTRRIGHT_SHOW);
    ASSERT_TRUE(users->PurgeUser(users->FindUserByName(L"emil")->GetID()));
  }
  admin.doc.m_cUsersChanged = 1;
  std::vector<tcEntry*> saved;
  ASSERT_EQ(0, admin.io.Save(saved));
}

// The served database document (tcServedDatabaseFixture), its users
// stored as the rows need them, the server's rights those the program asks
// (the users in memory, the field rights of the acting user).
class StoredRightsServed : public tcServedDatabaseFixture {
 protected:
  // Each test's tables of its own on the suite's server.
  static std::wstring Prefix() {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    if (test.find("AccountWent") != std::string::npos)
      return test.find("MadeAfterOpening") != std::string::npos ? L"rb_" : L"ra_";
    if (test.find("MadeAfterOpening") != std::string::npos) return L"ru_";
    if (test.find("WindowsConflicts") != std::string::npos) return L"rk_";
    if (test.find("LongRefusal") != std::string::npos) return L"rl_";
    return test.find("Told") != std::string::npos ? L"rw_" : L"rq_";
  }
  void SetUp() override {
    tcServedDatabaseFixture::SetUp();
    if (IsSkipped() || HasFatalFailure() || !m_bOpened) return;
    serverServices->checkUserPrivilege = tCheckUserPrivilege;
    serverServices->hasAttrPrivileges = [this](uint32_t element, uint32_t attribute, int right) {
      return tHasAttrPrivileges(&m_doc, element, attribute, right);
    };
  }
  // Whether the test's users are made by anna's session after the
  // server's window opened the database (read in by its poll), not before.
  static bool UsersMadeAfterOpening() {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return test.find("MadeAfterOpening") != std::string::npos;
  }
  void BeforeOpening() override {
    if (!UsersMadeAfterOpening()) ASSERT_NO_FATAL_FAILURE(StoreUsers(Source(), false));
  }
  void BuildDocument() override {
    ASSERT_NO_FATAL_FAILURE(tcServedDatabaseFixture::BuildDocument());
    if (UsersMadeAfterOpening()) ASSERT_NO_FATAL_FAILURE(Users(false, true));
  }
  // The users as stored with every right back (lowered: taken again), the
  // server reading them first where asked (as at its window's poll).
  void Users(bool lowered, bool serverReads) {
    ASSERT_NO_FATAL_FAILURE(StoreUsers(Source(), false));
    if (serverReads) ASSERT_TRUE(m_io.TakeUsersChanges());
    if (lowered) ASSERT_NO_FATAL_FAILURE(StoreUsers(Source(), true));
  }
  // Whether the server, in memory, still holds carl's rights of the
  // entries, dora's right to edit the notes and emil's account.
  bool ServerHoldsTheRightsAsAtLogon() {
    tcUserManager* users = m_doc.GetUserManager();
    const tcUser* carl = users->FindUserByName(L"carl");
    const tcUser* dora = users->FindUserByName(L"dora");
    const tcUser* emil = users->FindUserByName(L"emil");
    return carl && dora && emil && !emil->IsDeleted() && emil->HasPrivilege(PRIV_EDITENTRIES) &&
           carl->HasPrivilege(PRIV_ADDENTRIES) && carl->HasPrivilege(PRIV_EDITENTRIES) &&
           carl->HasPrivilege(PRIV_DELETEENTRIES) &&
           tCheckUserAttrPrivilege(dora, kSense, kNote, ATTRRIGHT_EDIT, &m_doc);
  }

  void EveryRequestIsJudgedByTheRightsAsStored();
  void ARefusalIsToldInTheClientsWindow();
  void ASaveAfterTheAccountWentIsToldWhy();
  void ARefusalIsToldApartFromTheWindowsConflicts();
  void ALongRefusalReachesTheClientWhole();
  // dora's client saves her note on its copy of an entry, and anna's
  // session takes dora's right to edit the notes in the database as the
  // save of it begins (after the server let it in); heard gets what dora
  // was told. She must not be told it was saved.
  // inside: what to ask once the save has run, the request not yet over.
  void SaveNoteLosingTheRightAsItIsSaved(tsServedClient& dora, tcEntry* doras, std::wstring& heard,
                                         const std::function<void()>& inside = nullptr) {
    const auto save = serverServices->saveClientsEntries;
    int lowered = 0;
    serverServices->saveClientsEntries = [&](tcPlovServer& server, tcDocument* doc, const std::set<uint32_t>& ids,
                                             const std::wstring& session, uint32_t client,
                                             std::set<uint32_t>& refused) {
      ++lowered;
      StoreUsers(Source(), true);
      const bool saved = save(server, doc, ids, session, client, refused);
      if (inside) inside();
      return saved;
    };
    EXPECT_FALSE(dora.SaveNote(doras, L"by dora", heard)) << "dora was told it was saved";
    serverServices->saveClientsEntries = save;
    ASSERT_EQ(1, lowered) << "no save of hers ran";
  }
};

void StoredRightsServed::EveryRequestIsJudgedByTheRightsAsStored() {
  StoredRightsServed& t = *this;
  std::string sessions[kCallers];
  sessions[kAdmin] = tToUTF8(t.AuthResult("anna", "secret").get<std::wstring>(L"authsessionid", L""));
  for (int c : {kReader, kDemoted, kFieldTaken, kDeleted}) sessions[c] = t.Logon(tToUTF8(kCallerUsers[c]));
  // Another session of bob's, which asks who holds an entry.
  const std::string watcher = t.Logon("bob");
  for (const std::string& s : sessions) ASSERT_FALSE(s.empty());
  ASSERT_FALSE(watcher.empty());
  bool invalidated = false;
  for (uint32_t id : {100u, 101u, 102u}) ASSERT_TRUE(t.m_io.LoadEntry(t.EntryOf(id), invalidated));
  const std::string sense102 = std::to_string(t.EntryOf(102)->GetChild(0)->GetID());
  // A client's record of the entry: the stored one's with another note,
  // or a new one (its sense's ID the next) of its own.
  auto record = [&t](uint32_t id, const std::string& note, bool isNew) {
    tcDocument client;
    client.GetDTD()->CopyFrom(*t.m_doc.GetDTD());
    tcNode* e = client.AllocateElementWithID(client.GetDTD()->GetElementByID(4), id);
    e->SetAttributeSByID(1, isNew ? L"sent" : t.EntryOf(id)->GetAttributeSByID(1));
    tcNode* sense = client.AllocateElementWithID(client.GetDTD()->GetElementByID(kSense),
                                                 isNew ? id + 1 : t.EntryOf(id)->GetChild(0)->GetID());
    sense->SetAttributeSByID(kNote, tFromUTF8(note));
    e->AddChildLast(sense);
    std::wstring hex;
    EXPECT_TRUE(tWriteNodeToHex(e, true, hex));
    tDeleteNode(e);
    return tToUTF8(hex);
  };
  // Past any ID the fixture or a range of the counter holds, one each.
  auto freshID = [](int caller) { return 0x00A00000u + 16u * static_cast<uint32_t>(caller); };
  auto member = [](const tcPTree& r, const wchar_t* name) { return tToUTF8(r.get<std::wstring>(name, L"-")); };
  // Why, by the word after "may not" (the catalogue's sentences of a
  // refused right), or the field named where it is one he may not edit; a
  // refusal of none of them whole.
  auto why = [](const tcPTree& r) {
    const std::wstring text = r.get<std::wstring>(L"refused", L"");
    if (text.empty()) return std::string();
    const std::wstring field = L"may not edit the field ";
    if (const size_t f = text.find(field); f != std::wstring::npos)
      return " refused: field " + tToUTF8(text.substr(f + field.size(), text.find(L'.', f) - f - field.size()));
    const size_t at = text.find(L"may not ");
    if (at == std::wstring::npos) return " refused: " + tToUTF8(text);
    return " refused: " + tToUTF8(text.substr(at + 8, text.find(L' ', at + 8) - at - 8));
  };
  auto entryAnswer = [&](const tcPTree& r) { return member(r, L"succeeded") + why(r); };
  auto saveAnswer = [&](const tcPTree& r) {
    return (r.get_child_optional(L"Refused") ? "refused" : "stored") + why(r);
  };
  // Who holds the entry as another session hears it ("1" nobody, "3"
  // someone else).
  auto heldAnswer = [&](uint32_t id) {
    return member(t.Result("io.GetCheckoutStatus", t.With(watcher, "\"ID\":\"" + std::to_string(id) + "\"")),
                  L"Status");
  };
  struct tsRow {
    const char* what;
    const char* method;
    std::function<std::string(int caller)> params;
    std::function<std::string(const tcPTree&)> answer;
    std::string expected[kCallers];
    // Allowed, it changes what the database holds (kEither: it may, the IDs
    // claiming a range of the counter or not). Refused, it changes nothing,
    // the node counter included.
    enum { kSame, kChanges, kEither } changes;
    uint32_t checkOut = 0;  // the entry the caller checks out before his rights go
    // What another session then hears of the entry's holder (null: not asked).
    std::function<std::string(int caller)> held = nullptr;
    const char* heldExpected[kCallers] = {};
  };
  // The entry the caller's deletion asks for (see the row).
  auto deletes = [](int c) { return c == kAdmin ? 100u : c == kDeleted ? 102u : 101u; };
  // The server's refusal of a field he may not edit, judged before the
  // served document holds it.
  const std::string fieldNamed = " refused: field Sense/Note";
  const std::vector<tsRow> rows = {
      {"a new entry", "newentry", [](int c) { return "\"entry\":\"made " + std::to_string(c) + "\""; }, entryAnswer,
       {"n refused: add", "n refused: add", "y", "n refused: add", "y"}, tsRow::kChanges},
      {"a new entry with a note", "newentry",
       [](int c) {
         return "\"entry\":\"noted " + std::to_string(c) + "\",\"fieldlist\":{\"Sense/Note\":\"a note\"}";
       },
       entryAnswer, {"n refused: add", "n refused: add", "n" + fieldNamed, "n refused: add", "y"}, tsRow::kChanges},
      {"an edit of the note", "EditEntry",
       [&](int c) {
         return "\"entryid\":\"102\",\"fieldlist\":[{\"idNode\":\"" + sense102 +
                "\",\"AttrName\":\"Note\",\"AttrValue\":\"edited " + std::to_string(c) + "\"}]";
       },
       entryAnswer, {"n refused: edit", "n refused: edit", "n" + fieldNamed, "n refused: edit", "y"}, tsRow::kChanges},
      {"a note added", "AddTerms",
       [](int c) { return "\"entryid\":\"102\",\"fields\":{\"Sense/Note\":\"added " + std::to_string(c) + "\"}"; },
       entryAnswer, {"n refused: edit", "n refused: edit", "n" + fieldNamed, "n refused: edit", "y"}, tsRow::kChanges},
      {"a changed entry saved", "io.SaveEntries",
       [&](int c) {
         return "\"New\":[],\"Changed\":[{\"NodeID\":\"102\",\"NodeData\":\"" +
                record(102, "sent " + std::to_string(c), false) + "\"}]";
       },
       saveAnswer, {"refused refused: edit", "refused refused: edit", "refused" + fieldNamed, "refused refused: edit", "stored"},
       tsRow::kChanges, 102,
       // A refusal keeps the check-out for his corrected resend, unless
       // his account went: nobody could store the entry under it.
       [&](int) { return heldAnswer(102); }, {"1", "3", "3", "1", "1"}},
      {"a new entry saved", "io.SaveEntries",
       [&](int c) {
         return "\"Changed\":[],\"New\":[{\"NodeID\":\"" + std::to_string(freshID(c)) + "\",\"NodeData\":\"" +
                record(freshID(c), "new", true) + "\"}]";
       },
       saveAnswer, {"refused refused: add", "refused refused: add", "refused" + fieldNamed, "refused refused: add", "stored"},
       tsRow::kChanges},
      {"node IDs", "io.AssignIDs", [](int) { return std::string("\"Num\":\"2\""); },
       [&](const tcPTree& r) { return std::to_string(r.get_child(L"IDs", tcPTree()).size()) + why(r); },
       {"0 refused: edit", "0 refused: edit", "2", "0 refused: edit", "2"}, tsRow::kEither},
      {"a check-out", "io.RequestCheckout", [](int) { return std::string("\"ID\":\"100\""); },
       [&](const tcPTree& r) { return member(r, L"Succeeded") + why(r); },
       {"false refused: edit", "false refused: edit", "true", "false refused: edit", "true"}, tsRow::kSame, 0,
       [&](int) { return heldAnswer(100); }, {"1", "1", "3", "1", "3"}},
      // Giving back what he holds takes no right: nothing is stored.
      {"a check-out released", "io.ReleaseCheckout", [](int) { return std::string("\"ID\":\"100\""); },
       [&](const tcPTree& r) { return member(r, L"Released") + why(r); }, {"0", "1", "1", "1", "1"}, tsRow::kSame,
       100, [&](int) { return heldAnswer(100); }, {"1", "1", "1", "1", "1"}},
      // Each deletes 101 but emil, who asks for 102, and anna, who deletes
      // 100 (dora's deletion of 101 stands).
      {"a deletion", "io.SaveDeleted",
       [&](int c) { return "\"DeletedNodeID\":\"" + std::to_string(deletes(c)) + "\""; },
       [&](const tcPTree& r) { return member(r, L"Succeeded") + why(r); },
       {"false refused: delete", "false refused: delete", "true", "false refused: delete", "true"}, tsRow::kChanges},
  };
  for (const tsRow& row : rows) {
    SCOPED_TRACE(row.what);
    for (int c = 0; c < kCallers; ++c) {
      SCOPED_TRACE(kCallerNames[c]);
      // Every right back, the server reading them, the caller checking the
      // entry out while he may; then carl's and dora's taken in the
      // database alone.
      ASSERT_NO_FATAL_FAILURE(t.Users(false, true));
      // emil logs on again with his account back: an earlier caller's save
      // read the users as stored, his deleted, and ended his session.
      if (c == kDeleted) ASSERT_FALSE((sessions[c] = t.Logon("emil")).empty());
      if (row.checkOut && c != kReader)
        ASSERT_EQ(L"true", t.Result("io.RequestCheckout",
                                    t.With(sessions[c], "\"ID\":\"" + std::to_string(row.checkOut) + "\""))
                               .get<std::wstring>(L"Succeeded", L""));
      ASSERT_NO_FATAL_FAILURE(t.Users(true, false));
      ASSERT_TRUE(t.ServerHoldsTheRightsAsAtLogon()) << "the server read the users again";
      const bool allowed = row.expected[c].find("refused") == std::string::npos;
      const std::wstring before = StoredState(t.Source());
      // What the other sessions heard before is heard.
      t.Result("io.PollForUpdates", t.With(watcher, ""));
      // What another session hears when the save of what the request
      // stored runs: the point where the served document holds it.
      std::vector<std::string> heardAtSave;
      const auto save = t.serverServices->saveClientsEntries;
      t.serverServices->saveClientsEntries = [&](tcPlovServer& server, tcDocument* doc, const std::set<uint32_t>& ids,
                                                 const std::wstring& session, uint32_t client,
                                                 std::set<uint32_t>& refused) {
        const tcPTree heard = t.Result("io.PollForUpdates", t.With(watcher, ""));
        std::string told;
        tWriteReplyJSON(heard, told);
        if (!heard.get_child(L"Updates", tcPTree()).empty()) heardAtSave.push_back(told);
        return save(server, doc, ids, session, client, refused);
      };
      const tcPTree answer = t.Result(row.method, t.With(sessions[c], row.params(c)));
      t.serverServices->saveClientsEntries = save;
      std::string all;
      tWriteReplyJSON(answer, all);
      EXPECT_EQ(row.expected[c], row.answer(answer)) << all;
      const std::wstring after = StoredState(t.Source());
      if (allowed && row.changes == tsRow::kChanges)
        EXPECT_NE(before, after) << "the allowed request stored nothing";
      else if (!allowed || row.changes == tsRow::kSame)
        EXPECT_EQ(before, after) << "what the database holds changed";
      if (row.held) EXPECT_EQ(row.heldExpected[c], row.held(c)) << "the holder another session hears of";
      // A refused request reaches no other session, neither while its
      // save runs nor after: the served document never held what it
      // would have changed, to take it back (a deletion never took the
      // entry out, nor "newentry" put one in).
      if (!allowed) {
        for (const std::string& told : heardAtSave) ADD_FAILURE() << "heard while the save ran: " << told;
        const tcPTree heard = t.Result("io.PollForUpdates", t.With(watcher, ""));
        std::string told;
        tWriteReplyJSON(heard, told);
        EXPECT_EQ(0u, heard.get_child(L"Updates", tcPTree()).size()) << told;
        EXPECT_TRUE(t.EntryOf(deletes(c))) << "the served document lost the entry";
      }
      t.Result("io.ReleaseCheckouts", t.With(sessions[c], ""));
    }
  }
  ASSERT_NO_FATAL_FAILURE(t.Users(false, true));
}

// The program's clients of carl and dora, each logged on with his rights
// and holding an entry, hear in their windows' messages why the server
// refuses what they send once anna's session took the rights in the
// database: carl's check-out of another entry (the check-out is what makes
// an entry editable in his window), dora's save of the note she changed,
// which her window keeps changed.
void StoredRightsServed::ARefusalIsToldInTheClientsWindow() {
  StoredRightsServed& t = *this;
  tsServedClient carl, dora;
  ASSERT_TRUE(t.OpenClientHolding(carl, L"carl", 100));
  tcEntry* doras = t.OpenClientHolding(dora, L"dora", 102);
  ASSERT_TRUE(doras);
  ASSERT_NO_FATAL_FAILURE(t.Users(true, false));
  ASSERT_TRUE(t.ServerHoldsTheRightsAsAtLogon()) << "the server read the users again";
  // dora's client may claim node IDs (she may add entries): the entries
  // alone are compared.
  const std::wstring before = StoredEntries(t.Source());

  {
    SCOPED_TRACE("carl checks out another entry");
    auto* entry = static_cast<tcEntry*>(carl.doc.FindNodeInTree(101));
    ASSERT_TRUE(entry);
    carl.io.SetReporter(&carl.told);
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    EXPECT_FALSE(carl.io.RequestCheckout(entry, status, changed)) << "checked out with his right taken";
    carl.io.SetReporter(nullptr);
    std::wstring heard;
    for (const auto& report : carl.told.Reports()) heard += report.text + L"\n";
    EXPECT_NE(std::wstring::npos, heard.find(tPrivilegeRefusalText(PRIV_EDITENTRIES))) << tToUTF8(heard);
  }
  {
    SCOPED_TRACE("dora saves her note");
    std::wstring heard;
    EXPECT_FALSE(dora.SaveNote(doras, L"by dora", heard)) << "dora was told it was saved";
    EXPECT_TRUE(doras->HasChanged()) << "her change left her window";
    EXPECT_NE(std::wstring::npos, heard.find(L"may not edit the field Sense/Note")) << tToUTF8(heard);
  }
  EXPECT_EQ(before, StoredEntries(t.Source()));
  carl.io.ReleaseAllCheckouts();
  dora.io.ReleaseAllCheckouts();
  ASSERT_NO_FATAL_FAILURE(t.Users(false, true));
}

// dora's client, logged on and holding an entry, whose account anna's
// session removes in the database (marked deleted, as the users dialog
// removes one) before dora saves her note: her window hears that her
// account may not store it, never that someone else changed the entry, and
// keeps her change; the database stays as it was and her check-out ends.
void StoredRightsServed::ASaveAfterTheAccountWentIsToldWhy() {
  StoredRightsServed& t = *this;
  tsServedClient dora;
  tcEntry* doras = t.OpenClientHolding(dora, L"dora", 102);
  ASSERT_TRUE(doras);
  {
    tsUserSession admin(t.Source(), L"anna", L"secret");
    ASSERT_TRUE(admin.ok);
    tcUser* u = admin.doc.GetUserManager()->FindUserByName(L"dora");
    ASSERT_TRUE(u);
    u->SetDeleted(true);
    admin.doc.m_cUsersChanged = 1;
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, admin.io.Save(saved));
  }
  const std::wstring before = StoredEntries(t.Source());
  std::wstring heard;
  EXPECT_FALSE(dora.SaveNote(doras, L"by dora", heard)) << "dora was told it was saved";
  EXPECT_TRUE(doras->HasChanged()) << "her change left her window";
  EXPECT_EQ(std::wstring::npos, heard.find(L"modified by someone else")) << tToUTF8(heard);
  EXPECT_NE(std::wstring::npos, heard.find(L"Your user account may not")) << tToUTF8(heard);
  EXPECT_EQ(before, StoredEntries(t.Source()));
  EXPECT_EQ(L"1", t.Result("io.GetCheckoutStatus", t.With(t.Logon("bob"), "\"ID\":\"102\""))
                      .get<std::wstring>(L"Status", L"-"))
      << "her check-out outlived her account";
}

// The window's user has changed 101 here, which anna's program session on
// the database then changes and saves too (the window holds no check-out
// of it); then dora's client saves her note, and anna's session takes her
// right to edit the notes in the database as the save of it begins (after
// the server let it in). The poll that brings her save up to date finds
// the window's conflict: the window's user hears of it, through the
// window's reporter; dora hears why her entry was refused, and nothing of
// an entry she never touched.
void StoredRightsServed::ARefusalIsToldApartFromTheWindowsConflicts() {
  StoredRightsServed& t = *this;
  tsServedClient dora;
  tcEntry* doras = t.OpenClientHolding(dora, L"dora", 102);
  ASSERT_TRUE(doras);
  ASSERT_NO_FATAL_FAILURE(t.ChangedHereAndElsewhere(101));
  const std::wstring before = StoredEntries(t.Source());
  tcWindowsMessages window;
  std::wstring heard;
  std::wstring shownDuring = L"(not asked)";
  ASSERT_NO_FATAL_FAILURE(
      SaveNoteLosingTheRightAsItIsSaved(dora, doras, heard, [&] { shownDuring = window.ShownSoFar(); }));
  EXPECT_EQ(std::wstring::npos, shownDuring.find(L"modified by someone else"))
      << "the window's user was shown its conflicts during dora's request: " << tToUTF8(shownDuring);
  EXPECT_NE(L"(not asked)", shownDuring);
  EXPECT_NE(std::wstring::npos, heard.find(L"Sense/Note")) << tToUTF8(heard);
  EXPECT_EQ(std::wstring::npos, heard.find(L"modified by someone else")) << tToUTF8(heard);
  // Told once the request is over (a box shown during it would keep her
  // answer waiting until the window's user closed it).
  const std::wstring windowHeard = window.Heard();
  EXPECT_NE(std::wstring::npos, windowHeard.find(L"modified by someone else")) << tToUTF8(windowHeard);
  EXPECT_NE(std::wstring::npos, windowHeard.find(L"[101]")) << tToUTF8(windowHeard);
  EXPECT_EQ(std::wstring::npos, windowHeard.find(L"Sense/Note")) << "dora's refusal told to the window's user";
  EXPECT_EQ(before, StoredEntries(t.Source()));
  EXPECT_EQ(L"the window's typing", t.EntryOf(101)->GetChild(0)->GetAttributeSByID(kNote))
      << "the window lost its change";
  dora.io.ReleaseAllCheckouts();
  ASSERT_NO_FATAL_FAILURE(t.Users(false, true));
}

// dora's client gives entry 102 a long headword and changes its note;
// anna's session takes dora's right to edit the notes as the save of it
// begins. The save names the entry it leaves out by its headword (up to
// 500 characters) and the field that kept it out: dora's window hears that
// reason whole, the field after the long headword included, and keeps her
// change.
void StoredRightsServed::ALongRefusalReachesTheClientWhole() {
  StoredRightsServed& t = *this;
  tsServedClient dora;
  tcEntry* doras = t.OpenClientHolding(dora, L"dora", 102);
  ASSERT_TRUE(doras);
  std::wstring headword;
  while (headword.size() < 600) headword += L"a long headword ";
  doras->SetLemmaSign(headword);
  const std::wstring before = StoredEntries(t.Source());
  std::wstring heard;
  ASSERT_NO_FATAL_FAILURE(SaveNoteLosingTheRightAsItIsSaved(dora, doras, heard));
  const std::wstring reason = loc::Tr("ODBCSAVE_LOCKED_FIELDS");
  const size_t at = heard.find(reason.substr(0, reason.find(L"[")));
  EXPECT_NE(std::wstring::npos, at) << tToUTF8(heard);
  EXPECT_NE(std::wstring::npos, heard.find(headword.substr(0, 500) + L" (Sense/Note)]", at))
      << "the reason was cut: " << tToUTF8(heard);
  EXPECT_TRUE(doras->HasChanged()) << "her change left her window";
  EXPECT_EQ(before, StoredEntries(t.Source()));
  dora.io.ReleaseAllCheckouts();
  ASSERT_NO_FATAL_FAILURE(t.Users(false, true));
}

// Each product's database.
using SQLiteStoredRights = tcOnSQLite<StoredRightsServed>;
using PostgreSQLStoredRights = tcOnPostgreSQL<StoredRightsServed>;
using MariaDbStoredRights = tcOnMariaDb<StoredRightsServed>;

TEST_F(SQLiteStoredRights, EveryRequestIsJudgedByTheRightsAsStored) { EveryRequestIsJudgedByTheRightsAsStored(); }
TEST_F(PostgreSQLStoredRights, EveryRequestIsJudgedByTheRightsAsStored) { EveryRequestIsJudgedByTheRightsAsStored(); }
TEST_F(MariaDbStoredRights, EveryRequestIsJudgedByTheRightsAsStored) { EveryRequestIsJudgedByTheRightsAsStored(); }
TEST_F(SQLiteStoredRights, ARefusalIsToldInTheClientsWindow) { ARefusalIsToldInTheClientsWindow(); }
TEST_F(PostgreSQLStoredRights, ARefusalIsToldInTheClientsWindow) { ARefusalIsToldInTheClientsWindow(); }
TEST_F(MariaDbStoredRights, ARefusalIsToldInTheClientsWindow) { ARefusalIsToldInTheClientsWindow(); }
// The same where carl and dora were made by anna's session after the
// server's window opened the database.
TEST_F(SQLiteStoredRights, ARefusalIsToldInTheClientsWindowToUsersMadeAfterOpening) {
  ARefusalIsToldInTheClientsWindow();
}
TEST_F(PostgreSQLStoredRights, ARefusalIsToldInTheClientsWindowToUsersMadeAfterOpening) {
  ARefusalIsToldInTheClientsWindow();
}
TEST_F(MariaDbStoredRights, ARefusalIsToldInTheClientsWindowToUsersMadeAfterOpening) {
  ARefusalIsToldInTheClientsWindow();
}

TEST_F(SQLiteStoredRights, ASaveAfterTheAccountWentIsToldWhy) { ASaveAfterTheAccountWentIsToldWhy(); }
TEST_F(PostgreSQLStoredRights, ASaveAfterTheAccountWentIsToldWhy) { ASaveAfterTheAccountWentIsToldWhy(); }
TEST_F(MariaDbStoredRights, ASaveAfterTheAccountWentIsToldWhy) { ASaveAfterTheAccountWentIsToldWhy(); }
TEST_F(SQLiteStoredRights, ASaveAfterTheAccountWentIsToldWhyToUsersMadeAfterOpening) {
  ASaveAfterTheAccountWentIsToldWhy();
}
TEST_F(PostgreSQLStoredRights, ASaveAfterTheAccountWentIsToldWhyToUsersMadeAfterOpening) {
  ASaveAfterTheAccountWentIsToldWhy();
}
TEST_F(MariaDbStoredRights, ASaveAfterTheAccountWentIsToldWhyToUsersMadeAfterOpening) {
  ASaveAfterTheAccountWentIsToldWhy();
}

TEST_F(SQLiteStoredRights, ARefusalIsToldApartFromTheWindowsConflicts) { ARefusalIsToldApartFromTheWindowsConflicts(); }
TEST_F(PostgreSQLStoredRights, ARefusalIsToldApartFromTheWindowsConflicts) {
  ARefusalIsToldApartFromTheWindowsConflicts();
}
TEST_F(MariaDbStoredRights, ARefusalIsToldApartFromTheWindowsConflicts) { ARefusalIsToldApartFromTheWindowsConflicts(); }
TEST_F(SQLiteStoredRights, ALongRefusalReachesTheClientWhole) { ALongRefusalReachesTheClientWhole(); }
TEST_F(PostgreSQLStoredRights, ALongRefusalReachesTheClientWhole) { ALongRefusalReachesTheClientWhole(); }
TEST_F(MariaDbStoredRights, ALongRefusalReachesTheClientWhole) { ALongRefusalReachesTheClientWhole(); }

}  // namespace stored_rights_requests
