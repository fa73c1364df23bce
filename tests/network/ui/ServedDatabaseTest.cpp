// A database document served by the document server, on each product (a
// SQLite file, a private PostgreSQL cluster, a private MariaDB server): the
// main window's check-outs (rows of the database, taken through its IO),
// the server's sessions and other program instances on the database are one
// set. An entry the window holds is refused to a client of the server in
// every way it could be changed; an entry a client's session edits is
// refused to the window; another instance sees the window's check-out as
// the window user's. A client's check-out without an edit is the server's
// only: an instance that takes the entry in the database meanwhile has its
// work kept, the client's edit being refused.
#include "network/ui/ServedDatabaseFixture.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <wx/mstream.h>

#include "app/main/ServerWiring.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/StampTime.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/loc/Localisation.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/RequestLoad.h"
#include "fendcore/work/Locks.h"
#include "network/BoundedWait.h"
#include "common/JsonRead.h"
#include "network/ClientIO.h"
#include "network/RpcEnvelope.h"
#include "network/ServedGate.h"
#include "network/ServerLog.h"
#include "storage/ODBC.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/MariaDbSuite.h"
#include "storage/PgServer.h"
#include "storage/StorageUI.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/StorageDoubles.h"
#include "support/TestReporter.h"

using namespace dbtest;

namespace {

using namespace served_db;

// The served database document (tcServedDatabaseFixture) with the tables
// of each test and the helpers of these tests.
class ServedDatabase : public tcServedDatabaseFixture {
 protected:
  // Each test's tables of its own on the suite's server.
  static std::wstring Prefix() {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Before the shorter parts their names hold too.
    if (test.find("PasswordSetHere") != std::string::npos) return L"pw_";
    if (test.find("WouldNotBeLetIn") != std::string::npos) return L"le_";
    if (test.find("CannotReadTheUsers") != std::string::npos) return L"cr_";
    if (test.find("ClientsRowCannotBeRead") != std::string::npos) return L"uh_";
    if (test.find("SaveWhoseRowCannotBeRead") != std::string::npos) return L"us_";
    if (test.find("StoresOnlyWhatItSent") != std::string::npos) return L"ed_";
    if (test.find("StoredEntryHolds") != std::string::npos) return L"hd_";
    if (test.find("TheHolders") != std::string::npos) return L"ho_";
    if (test.find("EveryChange") != std::string::npos) return L"rt_";
    if (test.find("AnotherPrograms") != std::string::npos) return L"ap_";
    if (test.find("WindowsLoad") != std::string::npos) return L"lw_";
    if (test.find("CouldNotLoad") != std::string::npos) return L"nl_";
    if (test.find("Homonym") != std::string::npos) return L"hn_";
    if (test.find("StoredRights") != std::string::npos) return L"sr_";
    if (test.find("ExportIsJudged") != std::string::npos) return L"ej_";
    if (test.find("RowCannotBeRead") != std::string::npos) return L"ur_";
    if (test.find("FailedSave") != std::string::npos) return L"fs_";
    if (test.find("NotReadAgain") != std::string::npos) return L"nr_";
    if (test.find("NotInTheBackup") != std::string::npos) return L"nw_";
    if (test.find("UnreadHeadword") != std::string::npos) return test.find("/carl") != std::string::npos ? L"hc_" : L"hw_";
    if (test.find("NotBegun") != std::string::npos) return L"nb_";
    if (test.find("WhatItLeftUnstored") != std::string::npos) return L"wl_";
    if (test.find("TheWindowItsConflicts") != std::string::npos) return L"wc_";
    if (test.find("WholeSaveGivenUp") != std::string::npos) return L"wg_";
    if (test.find("TwoClients") != std::string::npos) return L"tc_";
    if (test.find("NeverShown") != std::string::npos) return L"ns_";
    if (test.find("MarkupOfAHiddenField") != std::string::npos) return L"mh_";
    if (test.find("KeptSpellingOfAHiddenField") != std::string::npos) return L"ks_";
    if (test.find("NeverAsksForOrders") != std::string::npos) return L"no_";
    if (test.find("NewNodeLeavesANumberField") != std::string::npos) return L"nn_";
    if (test.find("NumberField") != std::string::npos) return L"nf_";
    if (test.find("ThePollKeepsTheWindowsUnsavedUsers") != std::string::npos) return L"kp_";
    if (test.find("WindowsUnsavedUsers") != std::string::npos) return L"ku_";
    if (test.find("WindowIsBusy") != std::string::npos) return L"wb_";
    if (test.find("TheProgramsUsersRead") != std::string::npos) return L"pu_";
    if (test.find("OnTheWindowsThread") != std::string::npos) return L"wt_";
    if (test.find("CheckoutLeavesTheUsers") != std::string::npos) return L"cw_";
    if (test.find("NeverMeet") != std::string::npos) return L"pm_";
    if (test.find("AskedToLogOnAgain") != std::string::npos) return L"la_";
    if (test.find("LogsNobodyOnUnasked") != std::string::npos) return L"lu_";
    if (test.find("CannotBeAsked") != std::string::npos) return L"ua_";
    if (test.find("PurgedHere") != std::string::npos) return L"ph_";
    if (test.find("TakenElsewhere") != std::string::npos) return L"te_";
    if (test.find("GrantNotSavedClaims") != std::string::npos) return L"gi_";
    if (test.find("GrantNotSaved") != std::string::npos) return L"gn_";
    if (test.find("SaveThatFailed") != std::string::npos) return L"sf_";
    if (test.find("SameNameElsewhere") != std::string::npos) return L"sn_";
    if (test.find("UserNotSaved") != std::string::npos) return L"un_";
    return test.find("ChosenIDs") != std::string::npos ? L"id_" : L"sv_";
  }
  // The statements that make the database refuse every write of a row of
  // the entries table (on: true), and that take the refusal away.
  virtual std::vector<std::wstring> RefuseEntryRows(const std::wstring& prefix, bool on) = 0;
  // The entry as structured data, as a raw session of the user reads it
  // ("" where he could not log on).
  std::wstring StructuredEntry(const std::string& user, uint32_t id) {
    const std::string sid = Logon(user);
    EXPECT_FALSE(sid.empty()) << user << " could not log on";
    return Result("GetEntryStructuredJSON", With(sid, "\"id\":\"" + std::to_string(id) + "\""))
        .get<std::wstring>(L"entryjson", L"");
  }
  // The window's user starting to edit the entry (the controller checks it
  // out in the database).
  bool WindowEdits(uint32_t id) {
    teChangedStatus changed = CHANGED_NONE;
    return m_controller->RequestModify(EntryOf(id), changed, 1, nullptr, nullptr);
  }
  // The note of the entry's first sense.
  std::wstring Note(uint32_t id) { return EntryOf(id)->GetChild(0)->GetAttributeSByID(3); }
  // A client's "EditEntry" of the note: its whole answer.
  tcPTree EditNoteAnswer(const std::string& sid, uint32_t id, const std::string& note) {
    const std::string sense = std::to_string(EntryOf(id)->GetChild(0)->GetID());
    return Result("EditEntry", With(sid, "\"entryid\":\"" + std::to_string(id) + "\",\"fieldlist\":[{\"idNode\":\"" +
                                             sense + "\",\"AttrName\":\"Note\",\"AttrValue\":\"" + note + "\"}]"));
  }
  std::string EditNote(const std::string& sid, uint32_t id, const std::string& note) {
    return tToUTF8(EditNoteAnswer(sid, id, note).get<std::wstring>(L"succeeded", L""));
  }
  // The note of an entry as another program instance reads it stored.
  std::wstring StoredNote(uint32_t id) {
    tsInstance other(Source());
    if (other.loaded != 0) return L"(not opened)";
    bool invalidated = false;
    tcNode* e = other.doc.FindNodeInTree(id);
    if (!e || !other.io.LoadEntry(e, invalidated)) return L"(not loaded)";
    return e->GetChild(0)->GetAttributeSByID(3);
  }

  void TheWindowsCheckoutRefusesARemoteEdit();
  void AClientsEditStoresOnlyWhatItSent();
  void AClientsChosenIDsAreNeverHandedOutAgain();
  void AnIDAStoredEntryHoldsIsRefusedUnloaded();
  void TheHoldersOfATypeAreNamedUnloaded();
  void EveryChangeTakesItsRightAtTheServer();
  void AnotherProgramsCheckoutIsToldToAClient();
  void AClientsLoadWaitsForTheWindowsLoad();
  void WhatCouldNotLoadIsLeftOutAndSaidSo();
  void AClientsNewHomonymNumbersTheStoredOneWithItsRight();
  void AClientsSaveTakesHisStoredRights();
  void AClientsExportIsJudgedByHisRowAsStoredNow();
  void AClientsExportIsRefusedWhereHisRowCannotBeRead();
  void AFailedSaveIsAnsweredAsFailed();
  void AWholeSaveAnswersWhatItLeftUnstored();
  void AWholeSaveTellsTheClientWhyAndTheWindowItsConflicts();
  // The window's own new entry with a sense (its row in the tree table),
  // not saved yet (null: the test failed).
  tcEntry* WindowsNewEntry(const wchar_t* headword) {
    tcReadersWriterWriteLock lock(m_doc.GetLock());
    auto* entry = static_cast<tcEntry*>(m_doc.AllocateElementByID(4));
    EXPECT_NE(nullptr, entry);
    if (!entry) return nullptr;
    entry->SetLemmaSign(headword);
    entry->AddChildLast(m_doc.AllocateElementByID(5));
    entry->SetNew(true);
    m_doc.GetSection(0)->InsertEntry(entry);
    return entry;
  }
  // A client's save of the whole document is saved as the program saves it
  // for the server (the window's save: the database IO's); saveEnds, where
  // given, runs as the window's save returns.
  void SaveWholeAsTheProgram(std::function<void()> saveEnds = nullptr) {
    serverServices->saveWholeDocument = [this, saveEnds](tcDocument* doc, std::set<uint32_t>& refused) {
      return tSaveServedDocument(doc, [this, &saveEnds] {
        std::vector<tcEntry*> saved;
        const bool ok = m_io.Save(saved) == 0;
        if (saveEnds) saveEnds();
        return ok;
      }, refused);
    };
  }
  void ADeletionOfASaveNotBegunIsTakenBack();
  void TwoClientsAskingForIDsAtOnceAreEachJudgedByTheirOwnRow();
  void AClientsSaveKeepsTheErrorTextsItWasNeverShown();
  void TheMarkupOfAHiddenFieldReachesNoReader();
  void TheKeptSpellingOfAHiddenFieldReachesNoReader();
  // The senses' content as a file wrote it, kept by an import
  // ("nomyra-text-as-written", ID 10), in the tests of kept spellings.
  static constexpr uint32_t kKeptContent = 10;
  // The client's copy of entry 102 stored and given back: the served
  // document and the database hold the error nodes' texts texts.
  void StoreWithErrorTexts(tsServedClient& client, tcEntry* copy, const std::vector<std::wstring>& texts);
  // carl's client hears of entry 102 (at a poll) with the error nodes'
  // texts view; as structured data it holds shown and no "secret".
  // The save of the client's changed copy, which may not see the senses'
  // notes, given back: refused (the user told so, naming the field) or
  // stored (nothing told).
  void SaveWithoutTheNote(tsServedClient& client, tcEntry* copy, bool refused);
  void WhatAnotherSessionTookCountsAtTheNextReadWhileTheWindowIsBusy();
  void TheUsersReadAgainForAReadAreToldOnTheWindowsThread();
  void AClientsCheckoutLeavesTheUsersToTheWindowsThread();
  void AUsersReadKeepsTheWindowsUnsavedUsers(bool byAClientsRead);
  // bob and carl with every right, as stored and as read here; carl's
  // client holding entry 101.
  void CarlsClientWithEveryRight(tsServedClient& carl);
  // anna's session hides the senses' note from carl.
  void HideTheNoteFromCarl();
  // carl's client loads entry 100 past the interval of the users' mark: it
  // gets no note.
  void CarlsReadPastTheInterval(tsServedClient& carl);
  void TheProgramsUsersReadForAReadIsHeardOnTheWindowsThread();
  void TheWindowsUserIsAskedToLogOnAgainWhileRequestsGoOn();
  void AReadAfterALogOnNotAnsweredLogsNobodyOnUnasked();
  // bob and carl with every right, as stored and as read here; carl
  // logged on to the server raw (his session: sid).
  void CarlLoggedOnRaw(std::string& sid);
  void WhatWasTakenElsewhereCountsForAnUnsavedUser();
  void AGrantNotSavedWidensNoRead();
  void AGrantNotSavedClaimsNoID();
  void AUserNotSavedCannotLogOn();
  void APasswordSetHereCountsOnceSaved();
  void ASessionEndsOnceItsUserWouldNotBeLetInNow();
  void AUserSaveThatFailedLeavesTheUsersUnsaved();
  void AReadIsRefusedWhileTheWindowCannotReadTheUsersTakenElsewhere();
  void AHeldEntrysEditIsRefusedWhereTheClientsRowCannotBeRead();
  void ThePollAndARequestNeverMeetOnTheMainConnection();
  // Whether the server's copy of carl may see the senses' notes.
  bool ServedCarlSeesTheNote() {
    const tcUser* served = m_doc.GetUserManager()->FindUserByName(L"carl");
    return served && !served->IsDeleted() && served->HasAttrPrivileges(5, 3, ATTRRIGHT_SHOW);
  }
  void ExpectCarlsView(tsServedClient& carl, const std::vector<std::wstring>& view, const wchar_t* shown);
  void AClientThatNeverAsksForOrdersKeepsTheStoredOnes();
  void AClientsSaveLeavesANumberFieldWithoutAValueSo();
  void AClientsNewNodeLeavesANumberFieldWithoutAValueSo();
  // The tests of a number field: the senses have one, "Rank" (ID 9).
  void BeforeOpening() override {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    if (test.find("KeptSpelling") != std::string::npos) {
      TableWriter io(Source());
      ASSERT_TRUE(io.Start(L"attributes")
                      ->InsertRow("?????????", int32_t(kKeptContent), int32_t(5), L"nomyra-text-as-written",
                                  int32_t(ATTR_CDATA), int32_t(ATTRDEF_IMPLIED), L"", int32_t(0), int32_t(0),
                                  int32_t(100)));
      io.CommitAll();
      return;
    }
    if (test.find("NumberField") == std::string::npos) return;
    TableWriter io(Source());
    ASSERT_TRUE(io.Start(L"attributes")
                    ->InsertRow("?????????", int32_t(9), int32_t(5), L"Rank", int32_t(ATTR_NDATA),
                                int32_t(ATTRDEF_IMPLIED), L"", int32_t(0), int32_t(0), int32_t(100)));
    io.CommitAll();
  }
};

// Every request that changes what the served database document stores,
// sent by a caller without a session, by bob, a reader (without the rights
// to add, edit and delete entries, taken at the server while he is logged
// on), and by anna, who has every right: each refused request says why and
// leaves the database, as another program instance reads it (every
// entry's record and the node-ID counter), as it was; each allowed one
// changes it. "io.RetrieveNextID", a read, tells the reader and anna the
// counter's next ID and moves it for nobody.
void ServedDatabase::EveryChangeTakesItsRightAtTheServer() {
  ServedDatabase& t = *this;
  const std::string bob = t.Logon("bob");
  const std::string anna = tToUTF8(t.AuthResult("anna", "secret").get<std::wstring>(L"authsessionid", L""));
  ASSERT_FALSE(bob.empty() || anna.empty());
  tcUser* reader = t.m_doc.GetUserManager()->FindUserByName(L"bob");
  ASSERT_TRUE(reader);
  for (int right : {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}) reader->RemovePrivilege(right);
  bool invalidated = false;
  for (uint32_t id : {100u, 102u}) ASSERT_TRUE(t.m_io.LoadEntry(t.EntryOf(id), invalidated));
  const std::string sense102 = std::to_string(t.EntryOf(102)->GetChild(0)->GetID());
  const std::wstring counterBefore = StoredState(t.Source());
  const uint32_t freshID = 0x00A00000u;  // of the new entry sent, past any ID the fixture or a range holds
  auto recordOf = [&t](uint32_t id, const wchar_t* note, bool isNew) {
    tcDocument client;
    client.GetDTD()->CopyFrom(*t.m_doc.GetDTD());
    tcNode* e = client.AllocateElementWithID(client.GetDTD()->GetElementByID(4), id);
    e->SetAttributeSByID(1, isNew ? L"sent" : t.EntryOf(id)->GetAttributeSByID(1));
    tcNode* sense = client.AllocateElementWithID(client.GetDTD()->GetElementByID(5),
                                                 isNew ? id + 1 : t.EntryOf(id)->GetChild(0)->GetID());
    sense->SetAttributeSByID(3, note);
    e->AddChildLast(sense);
    std::wstring hex;
    EXPECT_TRUE(tWriteNodeToHex(e, true, hex));
    tDeleteNode(e);
    return tToUTF8(hex);
  };
  auto member = [](const tcPTree& r, const wchar_t* name) { return tToUTF8(r.get<std::wstring>(name, L"-")); };
  auto why = [](const tcPTree& r) {
    const std::wstring text = r.get<std::wstring>(L"refused", L"");
    if (text.empty()) return std::string();
    const size_t at = text.find(L"may not ");
    if (at == std::wstring::npos) return " refused: " + tToUTF8(text.substr(0, text.find(L':')));
    return " refused: " + tToUTF8(text.substr(at + 8, text.find(L' ', at + 8) - at - 8));
  };
  enum { kNone, kReader, kEditor, kCallers };
  const char* const names[kCallers] = {"no session", "a reader", "an editor"};
  const std::string sessions[kCallers] = {"", bob, anna};
  const std::string noLogon = " refused: Not logged on";
  // The counter's next ID, which the reads tell; without a session only
  // where the document requires no logon.
  const std::string next = tToUTF8(counterBefore.substr(counterBefore.rfind(L' ') + 1));
  ASSERT_NE("0", next);
  const tcUserManager* users = t.m_doc.GetUserManager();
  const bool logonRequired = users && users->IsEnabled() && users->GetNumActiveUsers() > 0;
  struct tsRow {
    const char* method;
    std::function<std::string()> params;
    std::function<std::string(const tcPTree&)> answer;
    std::string expected[kCallers];
    // Allowed, it changes what the database holds (kSame: never; kEither:
    // it may, io.AssignIDs claiming a range of the counter or not).
    enum { kSame, kChanges, kEither } changes;
    const char* checkOut = nullptr;  // the entry the editor checks out first
  };
  const std::vector<tsRow> rows = {
      {"io.RetrieveNextID", [] { return std::string(); },
       [&](const tcPTree& r) { return member(r, L"NextID") + why(r); },
       {logonRequired ? "-" + noLogon : next, next, next}, tsRow::kSame},
      {"newentry", [] { return std::string("\"entry\":\"made\""); },
       [&](const tcPTree& r) { return member(r, L"succeeded") + why(r); }, {"n" + noLogon, "n refused: add", "y"},
       tsRow::kChanges},
      {"EditEntry",
       [&] {
         return "\"entryid\":\"102\",\"fieldlist\":[{\"idNode\":\"" + sense102 +
                "\",\"AttrName\":\"Note\",\"AttrValue\":\"edited\"}]";
       },
       [&](const tcPTree& r) { return member(r, L"succeeded") + why(r); }, {"n" + noLogon, "n refused: edit", "y"},
       tsRow::kChanges},
      {"AddTerms", [] { return std::string("\"entryid\":\"102\",\"fields\":{\"Sense/Note\":\"added\"}"); },
       [&](const tcPTree& r) { return member(r, L"succeeded") + why(r); }, {"n" + noLogon, "n refused: edit", "y"},
       tsRow::kChanges},
      {"io.SaveEntries (a changed entry)",
       [&] {
         return "\"New\":[],\"Changed\":[{\"NodeID\":\"102\",\"NodeData\":\"" + recordOf(102, L"sent", false) +
                "\"}]";
       },
       [&](const tcPTree& r) { return (r.get_child_optional(L"Refused") ? "refused" : "stored") + why(r); },
       {"refused" + noLogon, "refused refused: edit", "stored"}, tsRow::kChanges, "102"},
      {"io.SaveEntries (a new entry)",
       [&] {
         return "\"Changed\":[],\"New\":[{\"NodeID\":\"" + std::to_string(freshID) + "\",\"NodeData\":\"" +
                recordOf(freshID, L"new", true) + "\"}]";
       },
       [&](const tcPTree& r) { return (r.get_child_optional(L"Refused") ? "refused" : "stored") + why(r); },
       {"refused" + noLogon, "refused refused: add", "stored"}, tsRow::kChanges},
      {"io.SaveDeleted", [] { return std::string("\"DeletedNodeID\":\"100\""); },
       [&](const tcPTree& r) { return member(r, L"Succeeded") + why(r); },
       {"false" + noLogon, "false refused: delete", "true"}, tsRow::kChanges, "100"},
      {"io.AssignIDs", [] { return std::string("\"Num\":\"2\""); },
       [&](const tcPTree& r) { return std::to_string(r.get_child(L"IDs", tcPTree()).size()) + why(r); },
       {"0" + noLogon, "0 refused: edit", "2"}, tsRow::kEither},
      {"io.RequestCheckout", [] { return std::string("\"ID\":\"101\""); },
       [&](const tcPTree& r) { return member(r, L"Succeeded") + why(r); },
       {"false" + noLogon, "false refused: edit", "true"}, tsRow::kSame},
  };
  for (const tsRow& row : rows) {
    SCOPED_TRACE(row.method);
    const std::string method = std::string(row.method).substr(0, std::string(row.method).find(' '));
    for (int c = 0; c < kCallers; ++c) {
      SCOPED_TRACE(names[c]);
      if (c == kEditor && row.checkOut)
        ASSERT_EQ(L"true", t.Result("io.RequestCheckout", t.With(anna, std::string("\"ID\":\"") + row.checkOut + "\""))
                               .get<std::wstring>(L"Succeeded", L""));
      const std::wstring before = StoredState(t.Source());
      const std::string params = row.params();
      const tcPTree answer = t.Result(method, sessions[c].empty() ? "{" + params + "}" : t.With(sessions[c], params));
      EXPECT_EQ(row.expected[c], row.answer(answer));
      const std::wstring after = StoredState(t.Source());
      if (c == kEditor && row.changes == tsRow::kChanges)
        EXPECT_NE(before, after) << "the allowed request changed nothing stored";
      else if (c != kEditor || row.changes == tsRow::kSame)
        EXPECT_EQ(before, after) << "what the database holds changed";
    }
  }
  for (int right : {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}) reader->SetPrivilege(right);
  t.Result("io.ReleaseCheckouts", t.With(anna, ""));
}

// A client asks which entries hold a node of a type
// ("io.FindEntriesHoldingElementType") while the served database document
// has only its entries' headers in memory: the server names the entries
// another program instance finds holding senses by loading every entry,
// and loads none of them to answer (the database's tree table answers).
void ServedDatabase::TheHoldersOfATypeAreNamedUnloaded() {
  ServedDatabase& t = *this;
  const std::string sid = t.Logon("bob");
  ASSERT_FALSE(sid.empty());
  std::set<uint32_t> expected;
  uint32_t senseType = 0;
  {
    tsInstance other(t.Source());
    ASSERT_EQ(0, other.loaded);
    const tcElement* sense = other.doc.GetDTD()->FindElementByName(L"Sense");
    ASSERT_TRUE(sense);
    senseType = sense->GetID();
    for (int s = 0; s < other.doc.GetNumSections(); ++s)
      for (int i = 0; i < other.doc.GetSection(s)->GetNumEntries(); ++i) {
        tcEntry* e = other.doc.GetSection(s)->GetEntry(i);
        bool invalidated = false;
        ASSERT_TRUE(other.io.LoadEntry(e, invalidated));
        if (e->GetNumDescendantsOfElementType(senseType) > 0) expected.insert(e->GetID());
      }
  }
  ASSERT_FALSE(expected.empty());
  auto loaded = [&t] {
    std::set<uint32_t> ids;
    for (int s = 0; s < t.m_doc.GetNumSections(); ++s)
      for (int i = 0; i < t.m_doc.GetSection(s)->GetNumEntries(); ++i)
        if (t.m_io.IsNodeLoaded(t.m_doc.GetSection(s)->GetEntry(i))) ids.insert(t.m_doc.GetSection(s)->GetEntry(i)->GetID());
    return ids;
  };
  const std::set<uint32_t> before = loaded();
  ASSERT_EQ(0u, before.count(*expected.begin())) << "a holder is in memory already";
  const tcPTree answer =
      t.Result("io.FindEntriesHoldingElementType", t.With(sid, "\"ElementTypeID\":\"" + std::to_string(senseType) + "\""));
  EXPECT_EQ(L"true", answer.get<std::wstring>(L"Succeeded", L""));
  std::set<uint32_t> named;
  for (const std::wstring& id : tSmartSplit(answer.get<std::wstring>(L"EntryIDs", L""), {L","}, true, true))
    named.insert(tStringToID(id));
  EXPECT_EQ(expected, named);
  EXPECT_EQ(before, loaded()) << "the server loaded entries to answer";
}

// A client's new entry whose sense takes the ID of a sense of a stored
// entry the server has not loaded (only its header is in memory) is
// refused as an ID another node holds, whichever of two clients sends it,
// and so it stays once the entry is loaded; a record under an ID no node
// holds goes through, and so does a client's save of a loaded entry with
// its own nodes, whose rows the store holds. The lookup leaves the tree
// indexed by node.
void ServedDatabase::AnIDAStoredEntryHoldsIsRefusedUnloaded() {
  ServedDatabase& t = *this;
  const std::string first = t.Logon("bob"), second = t.Logon("bob");
  ASSERT_FALSE(first.empty() || second.empty());
  uint32_t heldSense = 0;
  {
    tsInstance other(t.Source());
    ASSERT_EQ(0, other.loaded);
    bool invalidated = false;
    tcNode* e = other.doc.FindNodeInTree(102);
    ASSERT_TRUE(e && other.io.LoadEntry(e, invalidated) && e->GetNumChildren() > 0);
    heldSense = e->GetChild(0)->GetID();
  }
  ASSERT_NE(0u, heldSense);
  ASSERT_FALSE(t.m_io.IsNodeLoaded(t.EntryOf(102))) << "only the header is in memory";
  ASSERT_EQ(nullptr, t.m_doc.FindNodeByID(heldSense));

  tcDocument client;
  client.GetDTD()->CopyFrom(*t.m_doc.GetDTD());
  tcDTD* dtd = client.GetDTD();
  const tcElement* sense = dtd->FindElementByName(L"Sense");
  ASSERT_TRUE(sense);
  const uint32_t senseElement = sense->GetID();
  auto record = [&](uint32_t entryID, uint32_t senseID) {
    tcNode* e = client.AllocateElementWithID(dtd->GetElementByID(4), entryID);
    e->AddChildLast(client.AllocateElementWithID(dtd->GetElementByID(senseElement), senseID));
    std::wstring hex;
    EXPECT_TRUE(tWriteNodeToHex(e, true, hex));
    tDeleteNode(e);
    return "\"Changed\":[],\"New\":[{\"NodeID\":\"" + std::to_string(entryID) + "\",\"NodeData\":\"" +
           tToUTF8(hex) + "\"}]";
  };
  auto assigned = [&](const std::string& sid) {
    const tcPTree answer = t.Result("io.AssignIDs", t.With(sid, "\"Num\":\"2\""));
    std::vector<uint32_t> ids;
    for (const auto& kv : answer.get_child(L"IDs")) ids.push_back(tStringToID(kv.second.data()));
    return ids;
  };
  auto refusedAsHeld = [&](const std::string& sid, uint32_t entryID) {
    const tcPTree answer = t.Result("io.SaveEntries", t.With(sid, record(entryID, heldSense)));
    EXPECT_TRUE(answer.get_child_optional(L"Refused"));
    const std::wstring why = answer.get<std::wstring>(L"refused", L"");
    EXPECT_NE(std::wstring::npos, why.find(L"under the ID " + std::to_wstring(heldSense) +
                                           L", which another node of the document holds"))
        << tToUTF8(why);
    EXPECT_EQ(nullptr, t.m_doc.FindNodeByID(entryID)) << "nothing stored";
  };
  const std::vector<uint32_t> ofFirst = assigned(first), ofSecond = assigned(second);
  ASSERT_EQ(2u, ofFirst.size());
  ASSERT_EQ(2u, ofSecond.size());
  {
    SCOPED_TRACE("the first client, the entry not loaded");
    refusedAsHeld(first, ofFirst[0]);
  }
  {
    SCOPED_TRACE("the second client, the entry not loaded");
    refusedAsHeld(second, ofSecond[0]);
  }
  EXPECT_FALSE(t.m_io.IsNodeLoaded(t.EntryOf(102)));
  EXPECT_EQ(nullptr, t.m_doc.FindNodeByID(heldSense));
  bool begins = false;
  ASSERT_TRUE(t.m_io.GetMainConnection()->AskIndexBeginsWith(t.m_io.Tables().At(tcODBCTables::T_TREE)->GetName().ToStdWstring(),
                                                             L"node_id", begins));
  EXPECT_TRUE(begins) << "the tree is indexed by node";

  tcPTree answer = t.Result("io.SaveEntries", t.With(second, record(ofSecond[0], ofSecond[1])));
  ASSERT_FALSE(answer.get_child_optional(L"Refused")) << tToUTF8(answer.get<std::wstring>(L"refused", L""));
  EXPECT_NE(nullptr, t.m_doc.FindNodeInTree(ofSecond[1]));

  // A loaded entry's own nodes, sent back by the client that holds it.
  bool invalidated = false;
  ASSERT_TRUE(t.m_io.LoadEntry(t.EntryOf(100), invalidated));
  EXPECT_EQ(L"true", t.Result("io.RequestCheckout", t.With(first, "\"ID\":\"100\"")).get<std::wstring>(L"Succeeded", L""));
  std::wstring hex;
  ASSERT_TRUE(tWriteNodeToHex(t.EntryOf(100), true, hex));
  answer = t.Result("io.SaveEntries", t.With(first, "\"New\":[],\"Changed\":[{\"NodeID\":\"100\",\"NodeData\":\"" +
                                                       tToUTF8(hex) + "\"}]"));
  EXPECT_FALSE(answer.get_child_optional(L"Refused")) << tToUTF8(answer.get<std::wstring>(L"refused", L""));

  ASSERT_TRUE(t.m_io.LoadEntry(t.EntryOf(102), invalidated));
  ASSERT_NE(nullptr, t.m_doc.FindNodeByID(heldSense));
  {
    SCOPED_TRACE("the entry loaded");
    refusedAsHeld(first, ofFirst[1]);
  }
  t.Result("io.ReleaseCheckouts", t.With(first, ""));
}

// A client stores a new entry whose nodes' IDs it chose: one the server's
// range holds but has not handed out, and one past every range claimed
// (a client keeps the IDs it was given across restarts of the server, so
// neither is refused). Neither is handed out again, by the server nor by
// another program on the database, which claims its IDs past the stored
// one; a node under an ID another node holds is refused with the reason.
void ServedDatabase::AClientsChosenIDsAreNeverHandedOutAgain() {
  ServedDatabase& t = *this;
  const std::string sid = t.Logon("bob");
  ASSERT_FALSE(sid.empty());
  auto assign = [&](int num) {
    std::vector<uint32_t> ids;
    const tcPTree answer = t.Result("io.AssignIDs", t.With(sid, "\"Num\":\"" + std::to_string(num) + "\""));
    for (const auto& kv : answer.get_child(L"IDs")) ids.push_back((uint32_t)std::stoul(kv.second.data()));
    return ids;
  };
  const uint32_t given = assign(1).at(0);
  const uint32_t inRange = given + 1, pastRanges = given + 300;
  // The record as the client's copy of the document makes it.
  tcDocument client;
  client.GetDTD()->CopyFrom(*t.m_doc.GetDTD());
  bool invalidated = false;
  ASSERT_TRUE(t.m_io.LoadEntry(t.EntryOf(100), invalidated));
  const uint32_t senseElement = t.EntryOf(100)->GetChild(0)->GetElementTypeID();
  auto record = [&](uint32_t entryID, uint32_t senseID) {
    tcNode* e = client.AllocateElementWithID(client.GetDTD()->GetElementByID(4), entryID);
    e->AddChildLast(client.AllocateElementWithID(client.GetDTD()->GetElementByID(senseElement), senseID));
    std::wstring hex;
    EXPECT_TRUE(tWriteNodeToHex(e, true, hex));
    tDeleteNode(e);
    return "\"Changed\":[],\"New\":[{\"NodeID\":\"" + std::to_string(entryID) + "\",\"NodeData\":\"" +
           tToUTF8(hex) + "\"}]";
  };
  tcPTree answer = t.Result("io.SaveEntries", t.With(sid, record(pastRanges, inRange)));
  ASSERT_FALSE(answer.get_child_optional(L"Refused")) << tToUTF8(answer.get<std::wstring>(L"refused", L""));
  ASSERT_NE(nullptr, t.m_doc.FindNodeInTree(inRange));
  {
    tsInstance other(t.Source());
    ASSERT_EQ(0, other.loaded);
    EXPECT_NE(nullptr, other.doc.FindNodeInTree(pastRanges)) << "saved";
    const uint32_t first = other.doc.AssignID();
    EXPECT_GT(first, pastRanges) << "another program claims its IDs past the stored one";
    for (int i = 0; i < 300; ++i) EXPECT_NE(pastRanges, other.doc.AssignID());
  }
  for (uint32_t id : assign(600)) {
    ASSERT_NE(inRange, id);
    ASSERT_NE(pastRanges, id);
  }
  answer = t.Result("io.SaveEntries", t.With(sid, record(given + 5000, inRange)));
  ASSERT_TRUE(answer.get_child_optional(L"Refused"));
  const std::wstring why = answer.get<std::wstring>(L"refused", L"");
  EXPECT_NE(std::wstring::npos,
            why.find(L"under the ID " + std::to_wstring(inRange) + L", which another node of the document holds"))
      << tToUTF8(why);
  EXPECT_EQ(nullptr, t.m_doc.FindNodeByID(given + 5000));
}

// Another program instance on the database (bob's) checks out an entry
// neither the server's window nor a session of the server holds. A client
// of the server (anna) asking for the entry's status hears it held by bob
// before any edit begins: through the protocol, and through the program's
// own client IO, as its window asks on showing the entry. Her request for
// the check-out is refused naming bob, and so is her edit; an entry bob
// does not hold stays free. Given back in the database, the entry is free
// to her again and her check-out goes through.
void ServedDatabase::AnotherProgramsCheckoutIsToldToAClient() {
  ServedDatabase& t = *this;
  tcUser* bob = t.m_doc.GetUserManager()->FindUserByName(L"bob");
  ASSERT_TRUE(bob);
  const std::wstring bobID = std::to_wstring(bob->GetID());
  const std::string anna = tToUTF8(t.AuthResult("anna", "secret").get<std::wstring>(L"authsessionid", L""));
  ASSERT_FALSE(anna.empty());
  auto asked = [&](const char* method, const char* id) {
    const tcPTree r = t.Result(method, t.With(anna, std::string("\"ID\":\"") + id + "\""));
    return r.get<std::wstring>(L"Succeeded", L"-") + L" " + r.get<std::wstring>(L"Status", L"-") + L" " +
           r.get<std::wstring>(L"UserID", L"-");
  };
  const std::wstring freeStatus = L"true 1 0";
  EXPECT_EQ(freeStatus, asked("io.GetCheckoutStatus", "102")) << "free before";
  bool invalidated = false;
  ASSERT_TRUE(t.m_io.LoadEntry(t.EntryOf(102), invalidated));
  const std::wstring note = t.Note(102);

  tsInstance other(t.Source());
  ASSERT_EQ(0, other.loaded);
  tcCheckout taken;
  teChangedStatus changed = CHANGED_NONE;
  ASSERT_TRUE(other.io.RequestCheckout(other.doc.FindNodeInTree(102), taken, changed));
  ASSERT_FALSE(t.m_io.HoldsCheckout(102)) << "the window holds nothing";

  EXPECT_EQ(L"true 3 " + bobID, asked("io.GetCheckoutStatus", "102")) << "held by bob";
  EXPECT_EQ(freeStatus, asked("io.GetCheckoutStatus", "101")) << "an entry bob does not hold";
  {
    // The program's own client of the server, logged on as anna.
    doubles.messages->logonAnswer = [](const std::wstring&, std::wstring& user, std::wstring& password) {
      user = L"anna";
      password = L"secret";
      return true;
    };
    tcDocument doc;
    tcClientIO io;
    io.AttachDoc(&doc);
    ASSERT_EQ(1, io.OpenDatasource(L"http://127.0.0.1:" + std::to_wstring(t.m_port) + L"/jsonrpc/"));
    int percent = 0;
    ASSERT_EQ(0, io.LoadDictionary(percent));
    ASSERT_NE(nullptr, doc.FindNodeInTree(102));
    tcCheckout seen;
    io.GetCheckoutStatus(doc.FindNodeInTree(102), seen);
    EXPECT_EQ(CHECKOUT_OTHER, seen.nStatus);
    EXPECT_EQ(L"bob", seen.sUser);
    // And since when, as the window's user is told of the same check-out.
    tcCheckout local;
    t.m_io.ReadCheckoutStatus(t.EntryOf(102), local);
    ASSERT_EQ(CHECKOUT_OTHER, local.nStatus);
    EXPECT_GT(local.nTime, 0);
    EXPECT_EQ(local.nTime, seen.nTime);
    const std::wstring toldHere = tEntryHeldByText(&t.m_doc, t.EntryOf(102));
    EXPECT_NE(std::wstring::npos, toldHere.find(L" since ")) << tToUTF8(toldHere);
    {
      const tcCheckoutControllerIO windowOfTheClient(&doc, &io);
      EXPECT_EQ(toldHere, tEntryHeldByText(&doc, static_cast<tcEntry*>(doc.FindNodeInTree(102))));
    }
    io.GetCheckoutStatus(doc.FindNodeInTree(101), seen);
    EXPECT_EQ(CHECKOUT_NONE, seen.nStatus);
    io.LogOff();
    io.DetachDoc();
  }
  EXPECT_EQ(L"false 3 " + bobID, asked("io.RequestCheckout", "102")) << "refused, naming bob";
  EXPECT_EQ("n", t.EditNote(anna, 102, "refused"));
  EXPECT_EQ(note, t.Note(102));

  ASSERT_TRUE(other.io.ReleaseAllCheckouts());
  EXPECT_EQ(freeStatus, asked("io.GetCheckoutStatus", "102")) << "given back";
  const tcUser* annaUser = t.m_doc.GetUserManager()->FindUserByName(L"anna");
  ASSERT_TRUE(annaUser);
  EXPECT_EQ(L"true 2 " + std::to_wstring(annaUser->GetID()), asked("io.RequestCheckout", "102"));
  t.Result("io.ReleaseCheckouts", t.With(anna, ""));
}

// The window's thread loads an entry of the served document while a
// client asks for another. The client's request is no re-entry of the
// window's load: it waits for that load to end (the two share the
// document's connection) without holding the document's lock, which the
// window's load takes to build its entry, and then loads its own. Both
// entries arrive whole, the client's as the database stores it. Before,
// an entry the server could not load is refused to the client, alone and
// in a batch, never handed out as its headword without its content.
void ServedDatabase::AClientsLoadWaitsForTheWindowsLoad() {
  ServedDatabase& t = *this;
  const std::string bob = t.Logon("bob");
  ASSERT_FALSE(bob.empty());
  for (uint32_t id : {100u, 102u}) ASSERT_FALSE(t.m_io.IsNodeLoaded(t.EntryOf(id))) << id << " only the header";
  std::wstring stored;
  {
    tsInstance other(t.Source());
    ASSERT_EQ(0, other.loaded);
    bool invalidated = false;
    tcNode* e = other.doc.FindNodeInTree(102);
    ASSERT_TRUE(e && other.io.LoadEntry(e, invalidated) && e->GetNumChildren() > 0);
    ASSERT_TRUE(tWriteNodeToHex(e, true, stored));
  }
  const std::thread::id window = std::this_thread::get_id();
  auto ask = [&t, &bob](const char* method, const std::string& params) {
    return tHttp(t.m_port, "GET", std::string("/jsonrpc/") + method + "/" + tEscapeForPath(t.With(bob, params))).body;
  };
  tcPTree reply;
  {
    // The server's load fails: nothing is handed out for the entry.
    t.m_io.beforeLoad = [](tcNode* entry) { return entry->GetID() != 102; };
    ASSERT_TRUE(tReadParamJSON(tFromUTF8(ask("io.LoadEntry", "\"entryid\":\"102\"")), reply));
    EXPECT_FALSE(reply.get_optional<std::wstring>(L"result.entry")) << "102 handed out unloaded";
    ASSERT_TRUE(tReadParamJSON(tFromUTF8(ask("io.LoadEntries", "\"entries\":[\"102\"]")), reply));
    EXPECT_FALSE(reply.get_child_optional(L"result.entries")) << "a batch holding 102 handed out";
    ASSERT_FALSE(t.m_io.IsNodeLoaded(t.EntryOf(102)));
    t.m_io.beforeLoad = nullptr;
  }
  std::string answer;
  std::thread client;
  bool requestWaited = false, documentFree = false;
  t.m_io.beforeLoad = [&](tcNode* entry) {
    if (std::this_thread::get_id() != window || entry->GetID() != 100 || client.joinable()) return true;
    client = std::thread([&] { answer = ask("io.LoadEntry", "\"entryid\":\"102\""); });
    requestWaited = tWaitFor([] { return tcBackgroundProcessingLocker::GetNumWaiting() == 1; });
    documentFree = !t.m_doc.GetLock().LockedForWriting();
    // A request holding the document's lock would keep this load from
    // building its entry for ever: it is failed instead.
    return documentFree;
  };
  EXPECT_TRUE(tRequestLoad(t.EntryOf(100))) << "the window's load";
  ASSERT_TRUE(client.joinable());
  client.join();
  t.m_io.beforeLoad = nullptr;
  EXPECT_TRUE(requestWaited) << "the client's request did not wait for the window's load";
  EXPECT_TRUE(documentFree) << "the client's request waited holding the document's lock";
  EXPECT_TRUE(t.m_io.IsNodeLoaded(t.EntryOf(100)) && t.EntryOf(100)->GetNumChildren() > 0);
  EXPECT_TRUE(t.m_io.IsNodeLoaded(t.EntryOf(102)));
  ASSERT_TRUE(tReadParamJSON(tFromUTF8(answer), reply)) << answer;
  EXPECT_EQ(stored, reply.get<std::wstring>(L"result.entry", L"(none)")) << "the client's entry as stored";
  EXPECT_FALSE(tApp()->IsInRequestLoad());

  ASSERT_TRUE(tReadParamJSON(tFromUTF8(ask("io.LoadEntries", "\"entries\":[\"100\",\"102\"]")), reply));
  EXPECT_EQ(stored, reply.get<std::wstring>(L"result.entries.102", L"(none)")) << "in a batch";
}

// Entries the server could not load (the database gave no rows for 102,
// or a load answered that it succeeded and left 102 unloaded) are never
// answered from their headwords as if that were all they hold:
// a termbase's entry lists leave 102 out and say how many they left out
// ("notloaded"), the front page's entry list too (in the catalogue's
// words, escaped), and the program's own client, opening the document,
// tells its user so among the load's problems; "Search" does not search 102 and
// says so; the search pages show that the entry could not be loaded
// instead of its headword alone, and "io.LoadEntry" hands out nothing for
// it. Once the database gives the rows, every answer is whole again and
// says nothing of the kind. The pages show each entry as its rendering
// (here its headword in a paragraph of its own).
void ServedDatabase::WhatCouldNotLoadIsLeftOutAndSaidSo() {
  ServedDatabase& t = *this;
  const std::string bob = t.Logon("bob");
  ASSERT_FALSE(bob.empty());
  t.serverServices->renderEntry = [](std::string& html, const tcEntry* e, std::vector<tsHighlight>*,
                                     const tcNodeConditionSet*, bool, const tcStyles*) {
    html = "<p class=\"shown\">" + tToUTF8(e->GetLemmaSignL()) + "</p>";
    return true;
  };
  ASSERT_FALSE(t.m_io.IsNodeLoaded(t.EntryOf(102))) << "only the header is in memory";
  const std::string headword = tToUTF8(t.EntryOf(102)->GetLemmaSignL());
  ASSERT_FALSE(headword.empty());
  // The lists of a termbase are labelled with what its entries hold, read
  // from the store: the document is taken for one while they are asked.
  const std::wstring type = t.m_doc.GetDocumentType();
  struct tsAsTermbase {
    tcDocument& doc;
    const std::wstring type;
    tsAsTermbase(tcDocument& d, const std::wstring& was) : doc(d), type(was) { doc.SetDocumentType(L"Terminology"); }
    ~tsAsTermbase() { doc.SetDocumentType(type); }
  };
  const std::string sorry = "Sorry, there was a problem loading the entry";
  auto lists = [&t, &bob] { return t.Result("io.EntryLists", t.With(bob, "\"Headwords\":\"true\"")); };
  auto listed = [](const tcPTree& result, uint32_t id) {
    for (const auto& list : result)
      if (list.first.rfind(L"entries", 0) == 0 && list.second.get_child_optional(std::to_wstring(id))) return true;
    return false;
  };
  auto search = [&t, &bob, &headword] {
    return t.Result("Search", t.With(bob, "\"SearchQuery\":\"" + headword + "\""));
  };
  auto page = [&t, &bob, &headword] {
    return tHttp(t.m_port, "GET", "/?q=" + tEscapeForPath(headword), "", {{"Cookie", "authsessionid=" + bob}}).body;
  };
  auto jsonPage = [&t, &bob, &headword] {
    return t.Get("/search/?q=" + tEscapeForPath("{\"query\":\"" + headword + "\",\"authsessionid\":\"" + bob + "\"}"))
        .body;
  };
  const std::wstring told = L"1 of the document's entries could not be read at the server and are not listed.";
  auto clientOpens = [&t](std::vector<std::wstring>& problems) {
    t.doubles.messages->logonAnswer = [](const std::wstring&, std::wstring& user, std::wstring& password) {
      user = L"bob";
      password = L"pw";
      return true;
    };
    tcDocument doc;
    tcClientIO io;
    io.AttachDoc(&doc);
    EXPECT_EQ(1, io.OpenDatasource(L"http://127.0.0.1:" + std::to_wstring(t.m_port) + L"/jsonrpc/"));
    int percent = 0;
    EXPECT_EQ(0, io.LoadDictionary(percent));
    problems = io.GetLoadErrors();
    const bool has102 = doc.FindNodeInTree(102) != nullptr;
    io.LogOff();
    io.DetachDoc();
    return has102;
  };
  // The front page's entry list as bob reads it: how many entries it
  // lists, and whether it says that it left one out.
  const std::string leftOut = "<p><i>1 nicht gelesen &lt;&amp;&gt;</i></p>";
  auto listPage = [&t, &bob](size_t& items) {
    const testsupport::tcScopedTranslation words({{"SERVER_PAGE_ENTRIES_NOT_LISTED", L"%ls nicht gelesen <&>"}});
    const std::string body =
        tHttp(t.m_port, "GET", "/?c=entrylist", "", {{"Cookie", "authsessionid=" + bob}}).body;
    items = 0;
    for (size_t at = body.find("<li>"); at != std::string::npos; at = body.find("<li>", at + 1)) ++items;
    return body;
  };
  size_t listedWithout102 = 0;
  auto toldAmong = [&told](const std::vector<std::wstring>& problems) {
    for (const std::wstring& p : problems)
      if (p.find(told) != std::wstring::npos) return true;
    return false;
  };

  const std::string shown102 = "<p class=\"shown\">" + headword + "</p>";
  auto handedOut = [&t, &bob] {
    return t.Result("io.LoadEntry", t.With(bob, "\"entryid\":\"102\"")).get_optional<std::wstring>(L"entry").has_value();
  };
  struct tsWay {
    const char* how;
    std::function<bool(tcNode*)> tcWatchedODBC::*hook;
  } const ways[] = {{"the rows of 102 not given", &tcWatchedODBC::beforeLoad},
                    {"102 loaded and left unmarked", &tcWatchedODBC::unmarked}};
  for (const tsWay& way : ways) {
    SCOPED_TRACE(way.how);
    if (way.hook == &tcWatchedODBC::beforeLoad)
      t.m_io.beforeLoad = [](tcNode* entry) { return entry->GetID() != 102; };
    else
      t.m_io.unmarked = [](tcNode* entry) { return entry->GetID() == 102; };
    {
      const tsAsTermbase termbase(t.m_doc, type);
      ASSERT_TRUE(tIsTermDocument(&t.m_doc));
      const tcPTree r = lists();
      EXPECT_FALSE(listed(r, 102)) << "listed by its headword alone";
      EXPECT_TRUE(listed(r, 100));
      EXPECT_EQ(L"1", r.get<std::wstring>(L"notloaded", L"(none)"));
      const tcPTree one = t.Result("entrylist", t.With(bob, ""));
      EXPECT_EQ(L"y", one.get<std::wstring>(L"succeeded", L""));
      if (tGetNodeSection(t.EntryOf(102)) == t.m_doc.GetSection(0))
        EXPECT_EQ(L"1", one.get<std::wstring>(L"notloaded", L"(none)")) << "the first section's list";
      const std::string front = listPage(listedWithout102);
      EXPECT_NE(std::string::npos, front.find(leftOut)) << "the front page's list does not say it left 102 out: " << front;
      std::vector<std::wstring> problems;
      EXPECT_FALSE(clientOpens(problems)) << "a stub of 102 made from its headword";
      EXPECT_TRUE(toldAmong(problems)) << "the client's user is not told";
    }

    const tcPTree found = search();
    EXPECT_EQ(L"1", found.get<std::wstring>(L"notloaded", L"(none)")) << "the search does not say what it left out";
    EXPECT_EQ(L"0", found.get<std::wstring>(L"num_matches", L"(none)")) << "102 found by its headword alone";
    const std::string plain = page();
    EXPECT_NE(std::string::npos, plain.find(sorry)) << "the search page shows 102 as its headword alone";
    EXPECT_EQ(std::string::npos, plain.find(shown102)) << plain;
    const std::string json = jsonPage();
    EXPECT_NE(std::string::npos, json.find(sorry)) << "the JSON search shows 102 as its headword alone";
    EXPECT_EQ(std::string::npos, json.find(shown102)) << json;
    {
      // In the catalogue's words, escaped.
      const testsupport::tcScopedTranslation words({{"SERVER_PAGE_ENTRY_NOT_LOADED", L"Nicht geladen <&>"}});
      const std::string translated = "Nicht geladen &lt;&amp;&gt;";
      EXPECT_NE(std::string::npos, page().find("<p><i>" + translated + "</i></p>")) << "the search page";
      EXPECT_NE(std::string::npos, jsonPage().find(translated)) << "the JSON search";
    }
    EXPECT_FALSE(handedOut()) << "io.LoadEntry handed out 102 unloaded";
    EXPECT_FALSE(t.m_io.IsNodeLoaded(t.EntryOf(102)));
    t.m_io.beforeLoad = nullptr;
    t.m_io.unmarked = nullptr;
  }
  {
    SCOPED_TRACE("the rows given");
    {
      const tsAsTermbase termbase(t.m_doc, type);
      const tcPTree r = lists();
      EXPECT_TRUE(listed(r, 102));
      EXPECT_EQ(L"(none)", r.get<std::wstring>(L"notloaded", L"(none)"));
      size_t items = 0;
      const std::string front = listPage(items);
      EXPECT_EQ(std::string::npos, front.find("nicht gelesen")) << front;
      EXPECT_EQ(listedWithout102 + 1, items) << "the front page's list with 102 loaded: " << front;
      std::vector<std::wstring> problems;
      EXPECT_TRUE(clientOpens(problems));
      EXPECT_FALSE(toldAmong(problems));
    }
    const tcPTree found = search();
    EXPECT_EQ(L"(none)", found.get<std::wstring>(L"notloaded", L"(none)"));
    EXPECT_EQ(L"1", found.get<std::wstring>(L"num_matches", L"(none)")) << "102 by its headword, loaded";
    for (const std::string& shown : {page(), jsonPage()}) {
      EXPECT_EQ(std::string::npos, shown.find(sorry)) << shown;
      EXPECT_NE(std::string::npos, shown.find(shown102)) << shown;
    }
    EXPECT_TRUE(handedOut());
  }
}

// The window's check-out refuses every change a client asks for, and the
// client is told who holds the entry; another program instance on the
// database sees the window's user holding it. Saved by the window, the
// entry is free for the client, whose edit goes through and whose session
// then holds it against the window.
void ServedDatabase::TheWindowsCheckoutRefusesARemoteEdit() {
  ServedDatabase& t = *this;
  tcUser* anna = t.m_doc.GetUserManager()->FindUserByName(L"anna");
  ASSERT_TRUE(anna);
  ASSERT_TRUE(t.WindowEdits(100)) << "the window checks 100 out";
  ASSERT_TRUE(t.m_io.HoldsCheckout(100)) << "a row of the database";
  t.EntryOf(100)->GetChild(0)->SetAttributeSByID(3, L"the window's");
  t.EntryOf(100)->SetChanged(true, false);

  const std::string sid = t.Logon("bob");
  ASSERT_FALSE(sid.empty());
  const std::wstring annaID = std::to_wstring(anna->GetID());
  tcPTree r = t.Result("io.GetCheckoutStatus", t.With(sid, "\"ID\":\"100\""));
  EXPECT_EQ(L"3", r.get<std::wstring>(L"Status", L"")) << "not free";
  EXPECT_EQ(annaID, r.get<std::wstring>(L"UserID", L""));
  r = t.Result("io.RequestCheckout", t.With(sid, "\"ID\":\"100\""));
  EXPECT_EQ(L"false", r.get<std::wstring>(L"Succeeded", L""));
  EXPECT_EQ(annaID, r.get<std::wstring>(L"UserID", L"")) << "the refusal names the holder";
  {
    // And since when, as the window's own IO has its check-out.
    tcCheckout held;
    t.m_io.GetCheckoutStatus(t.EntryOf(100), held);
    ASSERT_EQ(CHECKOUT_MINE, held.nStatus);
    ASSERT_GT(held.nTime, 0);
    EXPECT_EQ(tUTCTimeText(held.nTime), r.get<std::wstring>(L"Since", L"(none)"));
    EXPECT_EQ(tUTCTimeText(held.nTime), t.Result("io.GetCheckoutStatus", t.With(sid, "\"ID\":\"100\""))
                                            .get<std::wstring>(L"Since", L"(none)"));
  }
  EXPECT_EQ("n", t.EditNote(sid, 100, "the client's"));
  std::wstring hex;
  ASSERT_TRUE(tWriteNodeToHex(t.EntryOf(100), true, hex));
  r = t.Result("io.SaveEntries", t.With(sid, "\"New\":[],\"Changed\":[{\"NodeID\":\"100\",\"NodeData\":\"" +
                                                 tToUTF8(hex) + "\"}]"));
  EXPECT_EQ(L"100", r.get_child(L"Refused", tcPTree()).begin()->second.data());
  EXPECT_EQ(L"false", t.Result("io.SaveDeleted", t.With(sid, "\"DeletedNodeID\":\"100\""))
                          .get<std::wstring>(L"Succeeded", L""));
  EXPECT_EQ(L"the window's", t.Note(100)) << "the window's entry is as its user left it";
  EXPECT_TRUE(t.m_io.HoldsCheckout(100)) << "the window keeps its check-out";

  {
    // Another program instance on the database.
    tsInstance other(t.Source());
    ASSERT_EQ(0, other.loaded);
    tcCheckout status;
    other.io.GetCheckoutStatus(other.doc.FindNodeInTree(100), status);
    EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
    EXPECT_EQ(L"anna", status.sUser);
  }

  // Saved by the window: the client may now check it out and edit it, and
  // its session then holds it against the window.
  std::vector<tcEntry*> saved;
  ASSERT_EQ(0, t.m_io.Save(saved));
  EXPECT_EQ(L"true", t.Result("io.RequestCheckout", t.With(sid, "\"ID\":\"100\"")).get<std::wstring>(L"Succeeded", L""));
  EXPECT_EQ("y", t.EditNote(sid, 100, "the client's"));
  EXPECT_EQ(L"the client's", t.Note(100));
  EXPECT_EQ(L"the client's", t.StoredNote(100)) << "saved";
  EXPECT_FALSE(t.m_io.HoldsCheckout(100)) << "the database's check-out of the edit ended with its save";
  EXPECT_FALSE(t.WindowEdits(100)) << "held by bob's session";

  // A client's check-out alone is the server's: another instance may take
  // the entry in the database meanwhile, and the client's edit is refused.
  bool invalidated = false;
  ASSERT_TRUE(t.m_io.LoadEntry(t.EntryOf(102), invalidated));
  EXPECT_EQ(L"true", t.Result("io.RequestCheckout", t.With(sid, "\"ID\":\"102\"")).get<std::wstring>(L"Succeeded", L""));
  {
    tsInstance other(t.Source());
    ASSERT_EQ(0, other.loaded);
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    EXPECT_TRUE(other.io.RequestCheckout(other.doc.FindNodeInTree(102), status, changed));
    EXPECT_EQ("n", t.EditNote(sid, 102, "refused"));
    EXPECT_NE(L"refused", t.Note(102));
    other.io.ReleaseAllCheckouts();
  }
  t.Result("io.ReleaseCheckouts", t.With(sid, ""));
}

// A client's edit of one entry while the window's user types in another,
// three sessions (the window's anna, bob twice): the edit takes a
// check-out for the client's session, stores and saves only that entry;
// the window's typing stays unsaved and its check-out stays, in memory and
// in the database. The entry the first session holds is refused to the
// second, and so is the window's, each refusal naming the holder and since
// when as the window does; given back, the entry is the second session's to
// edit.
void ServedDatabase::AClientsEditStoresOnlyWhatItSent() {
  ServedDatabase& t = *this;
  ASSERT_TRUE(t.WindowEdits(102)) << "the window's user starts typing in 102";
  t.EntryOf(102)->GetChild(0)->SetAttributeSByID(3, L"the window's typing");
  t.EntryOf(102)->SetChanged(true, false);
  t.m_doc.SetDirty();
  const std::wstring before = t.StoredNote(102);

  const std::string first = t.Logon("bob"), second = t.Logon("bob");
  ASSERT_FALSE(first.empty() || second.empty());
  bool invalidated = false;
  ASSERT_TRUE(t.m_io.LoadEntry(t.EntryOf(100), invalidated)) << "in memory at the server";
  EXPECT_EQ("y", t.EditNote(first, 100, "the first client's")) << "no check-out asked first: one is taken";
  EXPECT_EQ(L"the first client's", t.StoredNote(100)) << "what the client sent is saved";
  EXPECT_EQ(before, t.StoredNote(102)) << "the window's typing is not saved";
  EXPECT_EQ(L"the window's typing", t.Note(102));
  EXPECT_TRUE(t.EntryOf(102)->HasChanged());
  EXPECT_TRUE(t.m_doc.IsDirty());
  EXPECT_TRUE(t.m_io.HoldsCheckout(102)) << "the window keeps its hold";
  {
    tsInstance other(t.Source());
    ASSERT_EQ(0, other.loaded);
    tcCheckout status;
    other.io.GetCheckoutStatus(other.doc.FindNodeInTree(102), status);
    EXPECT_EQ(CHECKOUT_OTHER, status.nStatus) << "held in the database too";
  }

  // The second session: refused the first's entry and the window's.
  struct tsCase {
    uint32_t id;
    const wchar_t* holder;
  } const cases[] = {{100, L"bob"}, {102, L"anna (in the main window of the server)"}};
  t.m_io.statusReadsElsewhere = 0;
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.id);
    const tcPTree answer = t.EditNoteAnswer(second, c.id, "the second client's");
    EXPECT_EQ(L"n", answer.get<std::wstring>(L"succeeded", L""));
    EXPECT_EQ(c.holder, answer.get<std::wstring>(L"heldby", L""));
    EXPECT_FALSE(answer.get<std::wstring>(L"since", L"").empty()) << "since when";
    const std::wstring refused = answer.get<std::wstring>(L"refused", L"");
    EXPECT_NE(std::wstring::npos, refused.find(L"is checked out by " + std::wstring(c.holder) + L" since ")) << refused;
    EXPECT_NE(L"the second client's", t.Note(c.id));
  }
  EXPECT_EQ(L"the window's typing", t.Note(102));
  {
    // With nobody logged on at the window its hold is nobody's it could
    // name: "another user", never the number of an account.
    tcUserManager* users = t.m_doc.GetUserManager();
    const uint32_t windowUser = users->GetCurrentUser() ? users->GetCurrentUser()->GetID() : 0;
    tcUser* fallback = users->GetDefaultUser();
    users->Logoff();
    users->SetDefaultUser(nullptr);
    const tcPTree answer = t.EditNoteAnswer(second, 102, "the second client's");
    users->SetDefaultUser(fallback);
    ASSERT_TRUE(users->ForceLogon(windowUser));
    EXPECT_EQ(L"n", answer.get<std::wstring>(L"succeeded", L""));
    EXPECT_EQ(L"another user (in the main window of the server)", answer.get<std::wstring>(L"heldby", L""));
    EXPECT_EQ(std::wstring::npos, answer.get<std::wstring>(L"refused", L"").find(L'#'))
        << tToUTF8(answer.get<std::wstring>(L"refused", L""));
    EXPECT_EQ(L"the window's typing", t.Note(102));
  }
  // The window's holder and since when as its IO keeps them in memory: no
  // read of the store while every other request waits for the server.
  EXPECT_EQ(0, t.m_io.statusReadsElsewhere.load()) << "a refusal read the check-out's status from the store";

  // Given back by the first, the entry is the second's.
  EXPECT_EQ(L"1", t.Result("io.ReleaseCheckout", t.With(first, "\"ID\":\"100\"")).get<std::wstring>(L"Released", L""));
  EXPECT_EQ("y", t.EditNote(second, 100, "the second client's"));
  EXPECT_EQ(L"the second client's", t.StoredNote(100));

  // The window's own save stores its typing.
  std::vector<tcEntry*> saved;
  ASSERT_EQ(0, t.m_io.Save(saved));
  EXPECT_EQ(L"the window's typing", t.StoredNote(102));
  t.Result("io.ReleaseCheckouts", t.With(second, ""));
}

// A client's "newentry" of "apple", which the database holds once (number
// 0), is numbered with the right of the client's user, never the window's
// (anna's, who has every right): bob, who may see the homonym number but
// not edit it, makes his entry, every number stays and his answer says
// which headword kept them and names the field; anna's then numbers all
// three, and another program instance reads the numbers the served
// document shows, the stored entry's among them.
void ServedDatabase::AClientsNewHomonymNumbersTheStoredOneWithItsRight() {
  ServedDatabase& t = *this;
  const std::string bob = t.Logon("bob");
  const std::string anna = tToUTF8(t.AuthResult("anna", "secret").get<std::wstring>(L"authsessionid", L""));
  ASSERT_FALSE(bob.empty() || anna.empty());
  tcUser* numbersShownOnly = t.m_doc.GetUserManager()->FindUserByName(L"bob");
  ASSERT_TRUE(numbersShownOnly);
  ASSERT_TRUE(numbersShownOnly->SetFieldRightsText(L"4:6:2"));
  auto numbers = [](tcDocument& doc, tcIO& io) {
    std::vector<tcEntry*> found = doc.GetSection(0)->FindEntries(L"apple");
    std::sort(found.begin(), found.end(), [](const tcEntry* a, const tcEntry* b) { return a->GetID() < b->GetID(); });
    std::vector<int> out;
    for (tcEntry* e : found) {
      bool invalidated = false;
      out.push_back(io.LoadEntry(e, invalidated) ? e->GetHomNum() : -1);
    }
    return out;
  };
  auto stored = [&] {
    tsInstance other(t.Source());
    return other.loaded == 0 ? numbers(other.doc, other.io) : std::vector<int>{-2};
  };
  ASSERT_EQ(std::vector<int>{0}, stored());
  struct tsStep {
    const char* who;
    const std::string* session;
    std::vector<int> after;
    bool told;
  };
  const tsStep steps[] = {
      {"bob, who may not edit the number", &bob, {0, 0}, true},
      {"anna, who may", &anna, {1, 2, 3}, false},
  };
  for (const tsStep& step : steps) {
    SCOPED_TRACE(step.who);
    const tcPTree answer = t.Result("newentry", t.With(*step.session, "\"entry\":\"apple\""));
    EXPECT_EQ(L"y", answer.get<std::wstring>(L"succeeded", L""));
    const std::wstring told = answer.get<std::wstring>(L"notrenumbered", L"");
    if (step.told) {
      EXPECT_NE(std::wstring::npos, told.find(L"apple")) << tToUTF8(told);
      EXPECT_NE(std::wstring::npos, told.find(L"Lemma/HomNum")) << tToUTF8(told);
    } else {
      EXPECT_EQ(L"", told);
    }
    EXPECT_EQ(step.after, numbers(t.m_doc, t.m_io));
    EXPECT_EQ(step.after, stored()) << "the store and the served document disagree";
  }
}

// The users as an administrator's session of their own (anna's) sets them
// and saves them: each named user lacks the privileges given (and no more:
// every field his, his account not removed), and carl is made where he is
// not yet; carlToo changes carl further.
void SetStoredLacking(const std::wstring& source, const std::vector<std::pair<const wchar_t*, std::vector<int>>>& users,
                      const std::function<void(tcUser&)>& carlToo = nullptr) {
  tsUserSession admin(source, L"anna", L"secret");
  ASSERT_TRUE(admin.ok);
  tcUserManager* manager = admin.doc.GetUserManager();
  if (!manager->FindUserByName(L"carl")) ASSERT_TRUE(manager->AddUser(L"carl", L"pw"));
  for (const auto& [name, lacking] : users) {
    tcUser* u = manager->FindUserByName(name);
    ASSERT_TRUE(u) << tToUTF8(name);
    u->SetAllPrivileges(true);
    u->ClearAttrPrivileges();
    u->SetDeleted(false);
    for (int p : lacking) u->RemovePrivilege(p);
  }
  if (carlToo) carlToo(*manager->FindUserByName(L"carl"));
  admin.doc.m_cUsersChanged = 1;
  std::vector<tcEntry*> saved;
  ASSERT_EQ(0, admin.io.Save(saved));
}

void ServedDatabase::CarlsClientWithEveryRight(tsServedClient& carl) {
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}, {L"carl", {}}}));
  ASSERT_TRUE(m_io.TakeUsersChanges());
  ASSERT_TRUE(OpenClientHolding(carl, L"carl", 101));
}

void ServedDatabase::CarlsReadPastTheInterval(tsServedClient& carl) {
  m_usersMarkMs += 1000;
  tcEntry* entry = static_cast<tcEntry*>(carl.doc.FindNodeInTree(100));
  ASSERT_TRUE(entry);
  bool invalidated = false;
  ASSERT_TRUE(carl.io.LoadEntry(entry, invalidated));
  EXPECT_EQ(L"", entry->GetChild(0)->GetAttributeSByID(3)) << "carl's client was handed the note hidden from him";
}

void ServedDatabase::CarlLoggedOnRaw(std::string& sid) {
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}, {L"carl", {}}}));
  ASSERT_TRUE(m_io.TakeUsersChanges());
  sid = Logon("carl");
  ASSERT_FALSE(sid.empty());
}

void ServedDatabase::HideTheNoteFromCarl() {
  ASSERT_NO_FATAL_FAILURE(
      SetStoredLacking(Source(), {{L"bob", {}}, {L"carl", {}}}, [](tcUser& u) { u.SetAttrPrivileges(5, 3, 0); }));
}

// carl's client and bob's beside it, both logged on to the server with the
// right to export; anna's session of her own then takes it from carl in
// the database, the server not reading the users again (it holds carl
// with the right, as his client's copy does). The export check of carl's
// window (its Export, Save as and backup, and a script's export, ask it)
// asks the server, which reads his row: refused, with the sentence of a
// refused export; bob's is allowed. Neither client's copy of the users
// changes, and the user at work in carl's window is carl again after.
void ServedDatabase::AClientsExportIsJudgedByHisRowAsStoredNow() {
  ServedDatabase& t = *this;
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"carl", {}}, {L"bob", {}}}));
  ASSERT_TRUE(t.m_io.TakeUsersChanges());
  tsServedClient carl, bob;
  ASSERT_TRUE(OpenClientHolding(carl, L"carl", 100));
  ASSERT_TRUE(OpenClientHolding(bob, L"bob", 101));
  // Each window's gate to its IO, as the window has it.
  auto gate = [](tsServedClient& c) {
    return std::shared_ptr<tcCheckoutControllerIO>(new tcCheckoutControllerIO(&c.doc, &c.io),
                                                   [&c](tcCheckoutControllerIO* g) {
                                                     delete g;
                                                     c.doc.SetModifyGate(nullptr);
                                                   });
  };
  const auto carlsGate = gate(carl), bobsGate = gate(bob);
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"carl", {PRIV_EXPORT}}, {L"bob", {}}}));
  const tcUser* served = t.m_doc.GetUserManager()->FindUserByName(L"carl");
  ASSERT_TRUE(served && served->HasPrivilege(PRIV_EXPORT)) << "the server read the users again";
  ASSERT_TRUE(tUserHasPrivilege(PRIV_EXPORT, &carl.doc)) << "carl's client read the users again";
  const std::wstring refusal = tExportNoPrivilegeMessage();
  const struct {
    const char* who;
    tsServedClient& client;
    bool allowed;
  } rows[] = {{"carl, demoted by anna's session", carl, false}, {"bob, with every right", bob, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.who);
    tcTestReporter told;
    EXPECT_EQ(row.allowed, tCheckExportPrivilege(&row.client.doc, true, told));
    std::wstring heard;
    for (const auto& report : told.Reports()) heard += report.text + L"\n";
    EXPECT_EQ(!row.allowed, heard.find(refusal) != std::wstring::npos) << tToUTF8(heard);
    EXPECT_TRUE(tUserHasPrivilege(PRIV_EXPORT, &row.client.doc)) << "the client's copy of the users changed";
    EXPECT_EQ(row.client.doc.GetUserManager()->GetCurrentUser(), row.client.doc.GetUserManager()->GetActingUser());
  }
  carl.io.ReleaseAllCheckouts();
  bob.io.ReleaseAllCheckouts();
}

// carl's client, logged on with the right to export, asks the server for
// his rights before an export (the check behind Export, Save as and the
// backup, and a script's export). Where the server cannot read his row
// (its connection to the database marked lost, as a cut connection leaves
// it) it answers with the rights it holds in memory, which grant the
// export, and says they are unread: the export is refused with the
// sentence that his rights could not be read. Once the row reads again it
// goes ahead. With the server stopped (the call not answered) it is
// refused the same way, and nothing is written by the script.
void ServedDatabase::AClientsExportIsRefusedWhereHisRowCannotBeRead() {
  ServedDatabase& t = *this;
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"carl", {}}}));
  ASSERT_TRUE(t.m_io.TakeUsersChanges());
  tsServedClient carl;
  ASSERT_TRUE(OpenClientHolding(carl, L"carl", 100));
  // The window's gate to its IO, as the window has it.
  const std::shared_ptr<tcCheckoutControllerIO> gate(new tcCheckoutControllerIO(&carl.doc, &carl.io),
                                                     [&carl](tcCheckoutControllerIO* g) {
                                                       delete g;
                                                       carl.doc.SetModifyGate(nullptr);
                                                     });
  const std::wstring unread = loc::Tr("EXPORT_REFUSED_RIGHTS_NOT_READ");
  ASSERT_NE(std::wstring::npos, unread.find(L"could not be read")) << tToUTF8(unread);
  auto check = [&carl](std::wstring& heard) {
    tcTestReporter told;
    const bool allowed = tCheckExportPrivilege(&carl.doc, true, told);
    heard.clear();
    for (const auto& report : told.Reports()) heard += report.text + L"\n";
    return allowed;
  };
  std::wstring heard;
  ASSERT_TRUE(check(heard)) << "carl may not export to begin with: " << tToUTF8(heard);
  t.m_io.GetMainConnection()->SetConnectionLost(true);
  EXPECT_FALSE(check(heard)) << "exported on the rights the server holds in memory";
  EXPECT_NE(std::wstring::npos, heard.find(unread)) << tToUTF8(heard);
  t.m_io.GetMainConnection()->SetConnectionLost(false);
  EXPECT_TRUE(check(heard)) << "refused once the row reads again: " << tToUTF8(heard);
  EXPECT_TRUE(tUserHasPrivilege(PRIV_EXPORT, &carl.doc)) << "the client's copy of the users changed";
  EXPECT_EQ(carl.doc.GetUserManager()->GetCurrentUser(), carl.doc.GetUserManager()->GetActingUser());
  carl.io.ReleaseAllCheckouts();
  // The server not answering.
  tStopPlovServer();
  EXPECT_FALSE(check(heard)) << "exported with the server not answering";
  EXPECT_NE(std::wstring::npos, heard.find(unread)) << tToUTF8(heard);
  EXPECT_EQ(carl.doc.GetUserManager()->GetCurrentUser(), carl.doc.GetUserManager()->GetActingUser());
}

// What a client stores is judged by his user's row as the database holds
// it when the server saves it, never by the rights the server holds for
// him in memory, nor by those of the server window's user. anna's window
// may add, edit and delete no entry; bob (who may add and edit) stores
// through it all the same. carl, who may do all three when he logs on and
// checks out an entry, has them taken by anna's session of her own before
// he sends his changes: a changed entry through his own client (whose user
// is told why, the entry kept changed in his window), an edit, a new entry
// and a deletion are each refused and said so, and the database, as a
// fresh session reads it, holds none of them; the served document is as
// stored again, and the other sessions hear nothing of carl's changes.
void ServedDatabase::AClientsSaveTakesHisStoredRights() {
  ServedDatabase& t = *this;
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(
      t.Source(), {{L"anna", {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}}, {L"carl", {PRIV_STRUCTURE}}}));
  // The window's session reads them, as at its poll.
  ASSERT_TRUE(t.m_io.TakeUsersChanges());
  ASSERT_FALSE(tCanEditEntries(&t.m_doc)) << "the window's user may still edit entries";
  ASSERT_TRUE(t.m_doc.GetUserManager()->FindUserByName(L"carl")) << "the server does not know carl";
  const std::string bob = t.Logon("bob"), watcher = t.Logon("bob");
  ASSERT_FALSE(bob.empty() || watcher.empty());
  bool invalidated = false;
  for (uint32_t id : {100u, 101u, 102u}) ASSERT_TRUE(t.m_io.LoadEntry(t.EntryOf(id), invalidated));
  const std::string sense102 = std::to_string(t.EntryOf(102)->GetChild(0)->GetID());
  // The served entry's record with another note, as a client sends it
  // (no request runs meanwhile).
  auto changedRecord = [&t](uint32_t id, const wchar_t* note) {
    tcNode* sense = t.EntryOf(id)->GetChild(0);
    const std::wstring was = sense->GetAttributeSByID(3);
    sense->SetAttributeSByID(3, note);
    std::wstring hex;
    EXPECT_TRUE(tWriteNodeToHex(t.EntryOf(id), true, hex));
    sense->SetAttributeSByID(3, was);
    return tToUTF8(hex);
  };
  auto heard = [&t](const std::string& session) {
    return t.Result("io.PollForUpdates", t.With(session, "")).get_child(L"Updates", tcPTree()).size();
  };

  // bob, through a window whose user may not edit entries.
  {
    SCOPED_TRACE("bob, an editor, through a window without the right");
    ASSERT_EQ(L"true", t.Result("io.RequestCheckout", t.With(bob, "\"ID\":\"102\"")).get<std::wstring>(L"Succeeded", L""));
    const tcPTree r = t.Result("io.SaveEntries", t.With(bob, "\"New\":[],\"Changed\":[{\"NodeID\":\"102\",\"NodeData\":\"" +
                                                                 changedRecord(102, L"by bob") + "\"}]"));
    EXPECT_FALSE(r.get_child_optional(L"Refused")) << tToUTF8(r.get<std::wstring>(L"refused", L""));
    EXPECT_EQ(L"by bob", t.StoredNote(102));
    EXPECT_EQ(L"by bob", t.Note(102));
    EXPECT_EQ(1u, heard(watcher));
  }

  // carl's client logs on and checks out 100; then his rights go.
  tsServedClient carl;
  tcEntry* carls100 = OpenClientHolding(carl, L"carl", 100);
  ASSERT_TRUE(carls100);
  const std::string carlSession = tToUTF8(carl.io.GetAuthSessionID());
  ASSERT_FALSE(carlSession.empty());
  const std::wstring note100 = t.StoredNote(100);
  // carl's rights as the server reads them (every right of the entries),
  // then taken in the database by anna's session, the server not polling
  // meanwhile (a save of his reads them again).
  const std::vector<int> windowLacks = {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES};
  auto demoteCarl = [&] {
    ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"anna", windowLacks}, {L"carl", {PRIV_STRUCTURE}}}));
    ASSERT_TRUE(t.m_io.TakeUsersChanges());
    const tcUser* inMemory = t.m_doc.GetUserManager()->FindUserByName(L"carl");
    ASSERT_TRUE(inMemory && inMemory->HasPrivilege(PRIV_EDITENTRIES) && inMemory->HasPrivilege(PRIV_ADDENTRIES) &&
                inMemory->HasPrivilege(PRIV_DELETEENTRIES));
    ASSERT_NO_FATAL_FAILURE(SetStoredLacking(
        t.Source(), {{L"anna", windowLacks},
                     {L"carl", {PRIV_STRUCTURE, PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}}}));
  };
  ASSERT_NO_FATAL_FAILURE(demoteCarl());
  const std::wstring before = StoredEntries(t.Source());
  ASSERT_EQ(0u, heard(watcher));

  {
    SCOPED_TRACE("carl's client saves a changed entry");
    std::wstring told;
    EXPECT_FALSE(carl.SaveNote(carls100, L"by carl", told)) << "carl was told it was saved";
    EXPECT_TRUE(carls100->HasChanged()) << "his change left his window";
    EXPECT_NE(std::wstring::npos, told.find(tPrivilegeRefusalText(PRIV_EDITENTRIES))) << tToUTF8(told);
    EXPECT_EQ(note100, t.StoredNote(100));
    EXPECT_EQ(note100, t.Note(100)) << "the served document kept what the store refused";
    EXPECT_EQ(before, StoredEntries(t.Source()));
    EXPECT_EQ(0u, heard(watcher)) << "the others heard of an entry the served document never held changed";
  }
  struct tsRow {
    const char* what;
    const char* method;
    std::string params;
    const wchar_t* member;  // the answer's, "n" or "false" when refused (none: "IDs" given)
    const wchar_t* refusal;  // what the refusal says
  };
  // None moves the database's node counter: the new entry and the IDs are
  // refused before they claim any.
  const tsRow rows[] = {
      {"an edit", "EditEntry",
       "\"entryid\":\"102\",\"fieldlist\":[{\"idNode\":\"" + sense102 +
           "\",\"AttrName\":\"Note\",\"AttrValue\":\"edited by carl\"}]",
       L"succeeded", L"may not edit entries"},
      {"a new entry", "newentry", "\"entry\":\"carls\"", L"succeeded", L"may not add entries"},
      {"a deletion", "io.SaveDeleted", "\"DeletedNodeID\":\"101\"", L"Succeeded", L"may not delete entries"},
      {"node IDs", "io.AssignIDs", "\"Num\":\"2\"", nullptr, L"may not edit entries"},
  };
  for (const tsRow& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NO_FATAL_FAILURE(demoteCarl());
    const std::wstring counterBefore = StoredState(t.Source());
    const tcPTree r = t.Result(row.method, t.With(carlSession, row.params));
    std::string all;
    tWriteReplyJSON(r, all);
    if (row.member) {
      const std::wstring answer = r.get<std::wstring>(row.member, L"");
      EXPECT_TRUE(answer == L"n" || answer == L"false") << "refused as stored: " << all;
    } else {
      EXPECT_EQ(0u, r.get_child(L"IDs", tcPTree()).size()) << "IDs given: " << all;
      EXPECT_EQ(L"1", r.get<std::wstring>(L"noright", L"")) << all;
    }
    const std::wstring why = r.get<std::wstring>(L"refused", L"");
    EXPECT_NE(std::wstring::npos, why.find(row.refusal)) << all;
    EXPECT_EQ(counterBefore, StoredState(t.Source())) << "the node counter moved";
    EXPECT_EQ(before, StoredEntries(t.Source()));
    EXPECT_EQ(L"by bob", t.Note(102));
    EXPECT_TRUE(t.EntryOf(101)) << "the served document lost an entry the store kept";
    EXPECT_TRUE(t.m_doc.GetSection(0)->FindEntries(L"carls").empty()) << "the served document kept a refused entry";
  }
  // The edit was refused at its check-out in the database, which asks his
  // stored row too, the new entry before it was made and the deletion
  // before the entry left the served document: nobody is told of them.
  {
    const tcPTree r = t.Result("io.PollForUpdates", t.With(watcher, ""));
    std::string all;
    tWriteReplyJSON(r, all);
    EXPECT_EQ(0u, r.get_child(L"Updates", tcPTree()).size()) << all;
  }

  // carl's changed entry (io.SaveEntries) once his row takes from him the
  // right to edit the note, and once his account is removed, after the
  // server read him with every right of the entries.
  // His check-out of it stays where his rights were lowered (a corrected
  // resend needs none again), and ends with his account.
  const struct {
    const char* what;
    std::function<void(tcUser&)> lower;
    const wchar_t* refusal;
    bool keepsCheckout;
  } lowered[] = {
      {"the note shown only to him", [](tcUser& u) { u.SetAttrPrivileges(5, 3, ATTRRIGHT_SHOW); },
       L"may not edit the field Sense/Note", true},
      {"his account removed", [](tcUser& u) { u.SetDeleted(true); }, L"may not edit entries", false},
  };
  for (const auto& c : lowered) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"anna", windowLacks}, {L"carl", {PRIV_STRUCTURE}}}));
    ASSERT_TRUE(t.m_io.TakeUsersChanges());
    ASSERT_EQ(L"true",
              t.Result("io.RequestCheckout", t.With(carlSession, "\"ID\":\"102\"")).get<std::wstring>(L"Succeeded", L""));
    ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"anna", windowLacks}, {L"carl", {PRIV_STRUCTURE}}}, c.lower));
    const tcPTree r =
        t.Result("io.SaveEntries", t.With(carlSession, "\"New\":[],\"Changed\":[{\"NodeID\":\"102\",\"NodeData\":\"" +
                                                           changedRecord(102, L"by carl") + "\"}]"));
    const auto refused = r.get_child_optional(L"Refused");
    ASSERT_TRUE(refused) << "answered as stored";
    EXPECT_EQ(L"102", refused->begin()->second.data());
    const std::wstring why = r.get<std::wstring>(L"refused", L"");
    EXPECT_NE(std::wstring::npos, why.find(c.refusal)) << tToUTF8(why);
    EXPECT_EQ(before, StoredEntries(t.Source()));
    EXPECT_EQ(L"by bob", t.Note(102)) << "the served document kept what the store refused";
    const tcPTree status = t.Result("io.GetCheckoutStatus", t.With(watcher, "\"ID\":\"102\""));
    EXPECT_EQ(c.keepsCheckout ? L"3" : L"1", status.get<std::wstring>(L"Status", L"-"))
        << (c.keepsCheckout ? "his check-out went with the refusal" : "his check-out outlived his account");
  }
}

// The texts of the entry's error nodes (the markup kept of what could not
// be read), in the entry's order.
std::vector<std::wstring> ErrorTexts(tcNode* entry) {
  std::vector<std::wstring> texts;
  if (entry)
    entry->ForAllNodes([&](tcNode* n) {
      if (n->IsClass(NODE_ERROR)) texts.push_back(static_cast<const tcErrorNode*>(n)->GetTextW());
      return true;
    });
  return texts;
}

// The error nodes' texts of an entry as another program instance reads it
// stored.
std::vector<std::wstring> StoredErrorTexts(const std::wstring& source, uint32_t id) {
  tsInstance other(source);
  bool invalidated = false;
  tcNode* e = other.loaded == 0 ? other.doc.FindNodeInTree(id) : nullptr;
  if (!e || !other.io.LoadEntry(e, invalidated)) return {L"(not read)"};
  return ErrorTexts(e);
}

void ServedDatabase::StoreWithErrorTexts(tsServedClient& client, tcEntry* copy,
                                         const std::vector<std::wstring>& texts) {
  copy->SetChanged(true, true);
  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, client.io.Save(saved));
  ASSERT_TRUE(client.io.ReleaseAllCheckouts());
  ASSERT_EQ(texts, ErrorTexts(EntryOf(102)));
  ASSERT_EQ(texts, StoredErrorTexts(Source(), 102));
}

void ServedDatabase::SaveWithoutTheNote(tsServedClient& client, tcEntry* copy, bool refused) {
  copy->SetChanged(true, true);
  std::wstring heard;
  EXPECT_EQ(!refused, client.SaveHearing(heard));
  if (refused)
    EXPECT_NE(std::wstring::npos, heard.find(L"may not edit the field Sense/Note")) << tToUTF8(heard);
  else
    EXPECT_TRUE(heard.empty()) << tToUTF8(heard);
  ASSERT_TRUE(client.io.ReleaseAllCheckouts());
}

// carl's client, logged on with every field his, holds entry 101; anna's
// session of her own then hides the senses' note from him in the database
// while the server's window is at work (its idle poll never runs). A
// request within the interval of the last that asked the store's
// users-changed mark is judged by the users the server holds (the mark is
// not asked at every request); the first after it has them read again
// before it is judged: carl's client's load of entry 100, and a raw read
// of it, leave the note out; bob's still shows it. Then anna's session
// marks carl's account deleted (as the users dialog deletes one): the next
// read of his session, past the interval, is refused.
void ServedDatabase::WhatAnotherSessionTookCountsAtTheNextReadWhileTheWindowIsBusy() {
  ServedDatabase& t = *this;
  tsServedClient carl;
  ASSERT_NO_FATAL_FAILURE(CarlsClientWithEveryRight(carl));
  const std::string carlsRaw = t.Logon("carl");
  ASSERT_FALSE(carlsRaw.empty());
  const auto rawRead = [&](const std::string& sid) {
    return t.Result("GetEntryStructuredJSON", t.With(sid, "\"id\":\"100\""));
  };
  ASSERT_NE(std::wstring::npos, rawRead(carlsRaw).get<std::wstring>(L"entryjson", L"").find(L"geography"));
  ASSERT_NO_FATAL_FAILURE(HideTheNoteFromCarl());
  ASSERT_TRUE(ServedCarlSeesTheNote()) << "the server read the users again before any request";
  EXPECT_NE(std::wstring::npos, rawRead(carlsRaw).get<std::wstring>(L"entryjson", L"").find(L"geography"))
      << "the mark was asked again within the interval";

  ASSERT_NO_FATAL_FAILURE(CarlsReadPastTheInterval(carl));
  EXPECT_FALSE(ServedCarlSeesTheNote()) << "the server did not read the users again";
  EXPECT_EQ(std::wstring::npos, rawRead(carlsRaw).get<std::wstring>(L"entryjson", L"").find(L"geography"));
  EXPECT_NE(std::wstring::npos, StructuredEntry("bob", 100).find(L"geography"));
  carl.io.ReleaseAllCheckouts();

  ASSERT_NO_FATAL_FAILURE(
      SetStoredLacking(t.Source(), {{L"bob", {}}, {L"carl", {}}}, [](tcUser& u) { u.SetDeleted(true); }));
  m_usersMarkMs += 1000;
  const tcPTree refused = rawRead(carlsRaw);
  EXPECT_EQ(L"", refused.get<std::wstring>(L"entryjson", L"")) << "a deleted account read the entry";
  EXPECT_EQ(tNoSessionText(teSessionFor::Reading), refused.get<std::wstring>(L"refused", L""));
  EXPECT_NE(std::wstring::npos, StructuredEntry("bob", 100).find(L"geography"));
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"bob", {}}, {L"carl", {}}}));
}

// The events the windows handle where the users or the entries change, as
// heard while a test listens: each event's name with whether it came on
// the thread that made the listener (the test's, which plays the window's).
class tcEventThreads {
 public:
  tcEventThreads() {
    for (tcEvent* e : kEvents) e->AddHandler(this, &Heard);
  }
  ~tcEventThreads() {
    for (tcEvent* e : kEvents) e->RemoveHandler(this);
  }
  tcEventThreads(const tcEventThreads&) = delete;
  tcEventThreads& operator=(const tcEventThreads&) = delete;
  // "name@window" or "name@elsewhere", in the order heard.
  std::vector<std::string> Heard() const {
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_Heard;
  }

 private:
  static void Heard(tcEvent* evt, void* owner, void*, void*) {
    auto* self = static_cast<tcEventThreads*>(owner);
    std::lock_guard<std::mutex> guard(self->m_Mutex);
    self->m_Heard.push_back(std::string(evt->GetName()) +
                            (std::this_thread::get_id() == self->m_Window ? "@window" : "@elsewhere"));
  }
  static inline tcEvent* const kEvents[] = {&Evt_UserLogoff,   &Evt_UserLogon,       &Evt_UserPurged,
                                            &Evt_UserAdded,    &Evt_PrivilegesChanged, &Evt_UserManagementStatusChanged,
                                            &Evt_EntryChanged, &Evt_NodeModified,    &Evt_LemmasResorted};
  const std::thread::id m_Window = std::this_thread::get_id();
  mutable std::mutex m_Mutex;
  std::vector<std::string> m_Heard;
};

// anna's session of her own hides the senses' note from carl in the
// database while his client is logged on; carl's reads then (a load of an
// entry, a raw read, the entry lists, a search by ID) have the server read
// the users again: the window's user is logged off and on around the read,
// which the windows hear, and every event of it comes on the window's
// thread (the test's, which plays it), none on a request's.
void ServedDatabase::TheUsersReadAgainForAReadAreToldOnTheWindowsThread() {
  ServedDatabase& t = *this;
  tsServedClient carl;
  ASSERT_NO_FATAL_FAILURE(CarlsClientWithEveryRight(carl));
  const std::string sid = t.Logon("carl");
  ASSERT_FALSE(sid.empty());
  const tcEventThreads heard;
  ASSERT_NO_FATAL_FAILURE(HideTheNoteFromCarl());
  const std::vector<std::string> byTheChange = heard.Heard();
  m_usersMarkMs += 1000;
  tcEntry* entry = static_cast<tcEntry*>(carl.doc.FindNodeInTree(100));
  ASSERT_TRUE(entry);
  bool invalidated = false;
  ASSERT_TRUE(carl.io.LoadEntry(entry, invalidated));
  EXPECT_EQ(L"", entry->GetChild(0)->GetAttributeSByID(3));
  for (const char* read : {"GetEntryStructuredJSON", "io.EntryLists", "searchbyid"}) {
    m_usersMarkMs += 1000;
    t.Result(read, t.With(sid, "\"id\":\"100\""));
  }
  std::vector<std::string> all = heard.Heard();
  const std::vector<std::string> ofTheReads(all.begin() + static_cast<std::ptrdiff_t>(byTheChange.size()), all.end());
  std::string told;
  for (const std::string& one : ofTheReads) told += one + " ";
  EXPECT_NE(ofTheReads.end(), std::find(ofTheReads.begin(), ofTheReads.end(), "Evt_UserLogon@window"))
      << "the users were not read again for the reads: " << told;
  EXPECT_TRUE(std::none_of(ofTheReads.begin(), ofTheReads.end(),
                           [](const std::string& one) { return one.find("@elsewhere") != std::string::npos; }))
      << told;
  EXPECT_GT(t.serverServices->usersReads.load(), 0);
  carl.io.ReleaseAllCheckouts();
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"bob", {}}, {L"carl", {}}}));
}

// anna's session of her own takes a right from bob in the database while
// carl is logged on; carl's edit of entry 100's note then checks the entry
// out in the database, once past the interval of the users' mark and once
// within it. The users are read again on the window's thread alone (the
// test's, which plays it): past the interval before the check-out, within
// it by the save of the edit there; the windows hear the window's user
// logged off and on again there, and nothing of the users on a request's thread,
// whose events are held (the windows would never hear of it).
void ServedDatabase::AClientsCheckoutLeavesTheUsersToTheWindowsThread() {
  ServedDatabase& t = *this;
  std::string sid;
  ASSERT_NO_FATAL_FAILURE(CarlLoggedOnRaw(sid));
  for (const bool pastTheInterval : {true, false}) {
    SCOPED_TRACE(pastTheInterval ? "past the interval" : "within the interval");
    ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"bob", {}}, {L"carl", {}}}));
    ASSERT_TRUE(t.m_io.TakeUsersChanges());
    bool invalidated = false;
    ASSERT_TRUE(t.EntryOf(100) && t.m_io.LoadEntry(t.EntryOf(100), invalidated));
    const int readsBefore = t.serverServices->usersReads.load();
    const tcEventThreads heard;
    ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"bob", {PRIV_DELETEENTRIES}}, {L"carl", {}}}));
    if (pastTheInterval) m_usersMarkMs += 1000;
    const size_t byTheChange = heard.Heard().size();
    const std::string note = pastTheInterval ? "past the interval" : "within the interval";
    const tcPTree edited = t.EditNoteAnswer(sid, 100, note);
    EXPECT_EQ(L"y", edited.get<std::wstring>(L"succeeded", L"")) << tToUTF8(edited.get<std::wstring>(L"refused", L""));
    EXPECT_EQ(tFromUTF8(note), t.StoredNote(100));
    // The window's own poll after it.
    EXPECT_TRUE(t.m_io.IOUpdate());
    const std::vector<std::string> all = heard.Heard();
    const std::vector<std::string> ofTheEdit(all.begin() + static_cast<std::ptrdiff_t>(byTheChange), all.end());
    std::string told;
    for (const std::string& one : ofTheEdit) told += one + " ";
    // The read of the users logs the window's user off and on again (the
    // save's judging of the client's row logs users on alone).
    const auto off = std::find(ofTheEdit.begin(), ofTheEdit.end(), "Evt_UserLogoff@window");
    EXPECT_NE(ofTheEdit.end(), std::find(off, ofTheEdit.end(), "Evt_UserLogon@window"))
        << "the windows never heard the users read again: " << told;
    EXPECT_TRUE(std::none_of(ofTheEdit.begin(), ofTheEdit.end(),
                             [](const std::string& one) { return one.find("@elsewhere") != std::string::npos; }))
        << told;
    const tcUser* bob = t.m_doc.GetUserManager()->FindUserByName(L"bob");
    ASSERT_TRUE(bob);
    EXPECT_FALSE(bob->HasPrivilege(PRIV_DELETEENTRIES)) << "the served document kept the users as they were";
    if (pastTheInterval)
      EXPECT_GT(t.serverServices->usersReads.load(), readsBefore)
          << "the check-out did not have the users read again on the window's thread";
  }
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"bob", {}}, {L"carl", {}}}));
}

// As above with the program's own services (not the test's double): the
// users read again for carl's client's read are heard on the window's
// thread, and carl's row as another session stored it is the server's.
void ServedDatabase::TheProgramsUsersReadForAReadIsHeardOnTheWindowsThread() {
  ServedDatabase& t = *this;
  tsServedClient carl;
  ASSERT_NO_FATAL_FAILURE(CarlsClientWithEveryRight(carl));
  ASSERT_NO_FATAL_FAILURE(HideTheNoteFromCarl());
  tInstallServerServices([](const tcDocument*) -> CFrameWindow* { return nullptr; });
  const tcUser* carlHere = t.m_doc.GetUserManager()->FindUserByName(L"carl");
  const int doublesReads = t.serverServices->usersReads.load();
  const tcEventThreads heard;
  ASSERT_NO_FATAL_FAILURE(CarlsReadPastTheInterval(carl));
  EXPECT_EQ(doublesReads, t.serverServices->usersReads.load()) << "the test's services read them, not the program's";
  const std::vector<std::string> all = heard.Heard();
  std::string told;
  for (const std::string& one : all) told += one + " ";
  EXPECT_NE(all.end(), std::find(all.begin(), all.end(), "Evt_UserLogon@window")) << told;
  EXPECT_TRUE(std::none_of(all.begin(), all.end(),
                           [](const std::string& one) { return one.find("@elsewhere") != std::string::npos; }))
      << told;
  EXPECT_FALSE(carlHere->HasAttrPrivileges(5, 3, ATTRRIGHT_SHOW)) << "carl's row was not read again";
  tInstallService<tiDocServerServices>(serverServices);
  carl.io.ReleaseAllCheckouts();
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"bob", {}}, {L"carl", {}}}));
}

// Another session gives anna, the window's user, a new password; the users
// are read again by the window's own poll, and by carl's client's read (the
// program's own services: it asks nothing while the request waits). Each
// time anna is asked to log on again on the window's thread, once, after
// the read: while the box is up, a read of carl's past the interval of the
// users' mark gets its answer (no document lock is held while she is
// asked). She answers with her new password and is logged on again.
void ServedDatabase::TheWindowsUserIsAskedToLogOnAgainWhileRequestsGoOn() {
  ServedDatabase& t = *this;
  std::string sid;
  ASSERT_NO_FATAL_FAILURE(CarlLoggedOnRaw(sid));
  struct tsAttended {
    const bool before = tApp()->GetNoUserInteraction();
    tsAttended() { tApp()->SetNoUserInteraction(false); }
    ~tsAttended() { tApp()->SetNoUserInteraction(before); }
  } attended;
  struct tsServicesBack {
    std::shared_ptr<tcDocServerServicesDouble> doubles;
    ~tsServicesBack() { tInstallService<tiDocServerServices>(doubles); }
  } back{t.serverServices};
  const std::thread::id window = std::this_thread::get_id();
  std::wstring password = L"secret";
  struct tsRoad {
    const char* name;
    std::function<void()> read;
  } const roads[] = {
      {"the window's poll", [&] { EXPECT_TRUE(t.m_io.IOUpdate()); }},
      {"a client's read",
       [&] {
         tInstallServerServices([](const tcDocument*) -> CFrameWindow* { return nullptr; });
         m_usersMarkMs += 1000;
         EXPECT_NE(L"", t.Result("GetEntryStructuredJSON", t.With(sid, "\"id\":\"100\""))
                            .get<std::wstring>(L"entryjson", L""));
       }},
  };
  for (const tsRoad& road : roads) {
    SCOPED_TRACE(road.name);
    const std::wstring old = password;
    password += L"-new";
    {
      tsUserSession admin(t.Source(), L"anna", old.c_str());
      ASSERT_TRUE(admin.ok);
      admin.doc.GetUserManager()->FindUserByName(L"anna")->SetPassword(password);
      admin.doc.m_cUsersChanged = 1;
      std::vector<tcEntry*> saved;
      ASSERT_EQ(0, admin.io.Save(saved));
    }
    int asks = 0;
    bool onTheWindowsThread = true, answeredMeanwhile = false;
    std::future<tcPTree> meanwhile;
    doubles.messages->logonAnswer = [&](const std::wstring&, std::wstring& user, std::wstring& typed) {
      ++asks;
      onTheWindowsThread = onTheWindowsThread && std::this_thread::get_id() == window;
      m_usersMarkMs += 1000;
      meanwhile = std::async(std::launch::async,
                             [&] { return t.Result("GetEntryStructuredJSON", t.With(sid, "\"id\":\"100\"")); });
      answeredMeanwhile = meanwhile.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
      user = L"anna";
      typed = password;
      return true;
    };
    road.read();
    // Asked after the event that read them (a request's read).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (asks == 0 && std::chrono::steady_clock::now() < until) {
      if (wxTheApp) wxTheApp->ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    doubles.messages->logonAnswer = nullptr;
    ASSERT_EQ(1, asks) << "the window's user was not asked to log on again";
    EXPECT_TRUE(onTheWindowsThread);
    EXPECT_TRUE(answeredMeanwhile) << "a client's read waited while the window's user was asked to log on again";
    ASSERT_TRUE(meanwhile.valid());
    EXPECT_NE(L"", meanwhile.get().get<std::wstring>(L"entryjson", L""));
    const tcUser* current = t.m_doc.GetUserManager()->GetCurrentUser();
    ASSERT_TRUE(current) << "the window's user was left logged off";
    EXPECT_EQ(L"anna", current->GetName());
    for (const auto& shown : doubles.messages->shown)
      EXPECT_NE(loc::Tr("ODBC_LOGON_AGAIN_FAILED"), shown.text);
  }
}

// Another session gives anna, the window's user, a new password; asked to
// log on again after the window's poll, she cancels, and stays logged off.
// Another session then changes bob's row: the next poll reads the users
// again, and does not log her on with the new password her row now holds
// (it would log on whoever sits at the window unasked): she is asked again,
// and logged on only with what she types.
void ServedDatabase::AReadAfterALogOnNotAnsweredLogsNobodyOnUnasked() {
  ServedDatabase& t = *this;
  struct tsAttended {
    const bool before = tApp()->GetNoUserInteraction();
    tsAttended() { tApp()->SetNoUserInteraction(false); }
    ~tsAttended() { tApp()->SetNoUserInteraction(before); }
  } attended;
  {
    tsUserSession admin(t.Source(), L"anna", L"secret");
    ASSERT_TRUE(admin.ok);
    admin.doc.GetUserManager()->FindUserByName(L"anna")->SetPassword(L"secret-new");
    admin.doc.m_cUsersChanged = 1;
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, admin.io.Save(saved));
  }
  int asks = 0;
  std::wstring answer;  // empty: cancelled
  doubles.messages->logonAnswer = [&](const std::wstring&, std::wstring& user, std::wstring& typed) {
    ++asks;
    user = L"anna";
    typed = answer;
    return !answer.empty();
  };
  EXPECT_TRUE(t.m_io.IOUpdate());
  EXPECT_EQ(1, asks);
  ASSERT_EQ(nullptr, t.m_doc.GetUserManager()->GetCurrentUser()) << "logged on, the box cancelled";
  {
    tsUserSession admin(t.Source(), L"anna", L"secret-new");
    ASSERT_TRUE(admin.ok);
    admin.doc.GetUserManager()->FindUserByName(L"bob")->RemovePrivilege(PRIV_EXPORT);
    admin.doc.m_cUsersChanged = 1;
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, admin.io.Save(saved));
  }
  answer = L"secret-new";
  EXPECT_TRUE(t.m_io.IOUpdate());
  doubles.messages->logonAnswer = nullptr;
  EXPECT_EQ(2, asks) << "the next read logged the window's user on unasked";
  const tcUser* current = t.m_doc.GetUserManager()->GetCurrentUser();
  ASSERT_TRUE(current);
  EXPECT_EQ(L"anna", current->GetName());
  const tcUser* bob = t.m_doc.GetUserManager()->FindUserByName(L"bob");
  ASSERT_TRUE(bob);
  EXPECT_FALSE(bob->HasPrivilege(PRIV_EXPORT)) << "bob's row was not read again";
}

// The window's user has added "zed" and taken bob's right to see the
// senses' notes, and saved neither. Another session then adds "yan" (whose
// ID is the one zed has here), takes privilege 400 from bob and hides the
// note from carl. The users are read again, by carl's client's read or by
// the window's own poll: zed and bob keep what the window gave them, bob
// loses what the other session took from him too, yan comes in under an
// ID of his own, carl's row is taken, and the window's user is told that
// bob was changed elsewhere too.
void ServedDatabase::AUsersReadKeepsTheWindowsUnsavedUsers(bool byAClientsRead) {
  ServedDatabase& t = *this;
  tsServedClient carl;
  ASSERT_NO_FATAL_FAILURE(CarlsClientWithEveryRight(carl));
  tcWindowsMessages window;
  tcUserManager* users = t.m_doc.GetUserManager();
  ASSERT_TRUE(users->AddUser(L"zed", L"zed-secret", nullptr));
  const uint32_t zedsID = users->FindUserByName(L"zed")->GetID();
  users->FindUserByName(L"bob")->SetAttrPrivileges(5, 3, 0);
  t.m_doc.SetDirty(true);
  t.m_doc.m_cUsersChanged = 1;
  {
    tsUserSession other(t.Source(), L"anna", L"secret");
    ASSERT_TRUE(other.ok);
    ASSERT_TRUE(other.doc.GetUserManager()->AddUser(L"yan", L"yan-secret", nullptr));
    ASSERT_EQ(zedsID, other.doc.GetUserManager()->FindUserByName(L"yan")->GetID()) << "no ID of the two to meet";
    other.doc.m_cUsersChanged = 1;
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, other.io.Save(saved));
  }
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"bob", {PRIV_EXPORT}}, {L"carl", {}}},
                                           [](tcUser& u) { u.SetAttrPrivileges(5, 3, 0); }));
  if (byAClientsRead) {
    ASSERT_NO_FATAL_FAILURE(CarlsReadPastTheInterval(carl));
    EXPECT_GT(t.serverServices->usersReads.load(), 0) << "the client's read did not read the users again";
  } else {
    ASSERT_TRUE(t.m_io.TakeUsersChanges());
  }
  const tcUser* zed = users->FindUserByName(L"zed");
  ASSERT_TRUE(zed && !zed->IsDeleted()) << "the window's unsaved new user was dropped by the users' read";
  const tcUser* yan = users->FindUserByName(L"yan");
  ASSERT_TRUE(yan) << "the user another session added was not read";
  EXPECT_EQ(zedsID, yan->GetID());
  EXPECT_NE(zedsID, zed->GetID());
  EXPECT_GT(users->GetNextID(), zed->GetID());
  const tcUser* bob = users->FindUserByName(L"bob");
  EXPECT_FALSE(bob->HasAttrPrivileges(5, 3, ATTRRIGHT_SHOW))
      << "the window's unsaved change of bob's rights was overwritten by the users' read";
  EXPECT_FALSE(bob->HasPrivilege(PRIV_EXPORT)) << "what another session took from bob did not count";
  EXPECT_FALSE(users->FindUserByName(L"carl")->HasAttrPrivileges(5, 3, ATTRRIGHT_SHOW)) << "carl's row was not read";
  EXPECT_EQ(1, t.m_doc.m_cUsersChanged);
  const std::wstring heard = window.Heard();
  EXPECT_NE(std::wstring::npos, heard.find(L"changed in another session")) << tToUTF8(heard);
  EXPECT_NE(std::wstring::npos, heard.find(L"[bob]")) << tToUTF8(heard);
  // Read again with nothing new, nothing more is told.
  ASSERT_TRUE(t.m_io.TakeUsersChanges());
  EXPECT_EQ(heard, window.Heard());
  carl.io.ReleaseAllCheckouts();
  t.m_doc.m_cUsersChanged = 0;
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"bob", {}}, {L"carl", {}}}));
}

// A request thread holds the document's write lock, under which requests
// use the store's main connection; meanwhile the window's IO reads that
// connection for its poll, its users read again, and its users' mark. Each
// waits for the lock before it reads (the lock has a writer waiting, the
// read not done), and ends once the request lets go of it.
void ServedDatabase::ThePollAndARequestNeverMeetOnTheMainConnection() {
  ServedDatabase& t = *this;
  const std::vector<std::pair<const char*, std::function<bool()>>> reads = {
      {"the poll", [&] { return t.m_io.IOUpdate(); }},
      {"the users read again", [&] { return t.m_io.TakeUsersChanges(); }},
      {"the users' mark", [&] { t.m_io.UsersChangedElsewhere(); return true; }},
  };
  tcReadWriteLock& lock = t.m_doc.GetLock();
  // Not a structured binding: clang before 16 cannot capture one in the
  // lambdas below (the sanitizer builds use clang).
  for (const auto& entry : reads) {
    const std::function<bool()>& read = entry.second;
    SCOPED_TRACE(entry.first);
    std::atomic<bool> holding{false}, letGo{false}, done{false}, ok{false};
    std::thread request([&] {
      const tcWriteLocker writing(lock);
      holding = true;
      tWaitFor([&] { return letGo.load(); });
    });
    ASSERT_TRUE(tWaitFor([&] { return holding.load(); }));
    std::thread reading([&] {
      ok = read();
      done = true;
    });
    const bool waited = tWaitFor([&] { return done.load() || lock.GetNumWaitingWriters() > 0; });
    EXPECT_TRUE(waited);
    EXPECT_FALSE(done.load()) << "read the main connection while a request held it";
    letGo = true;
    request.join();
    EXPECT_TRUE(tWaitFor([&] { return done.load(); })) << "never ended";
    reading.join();
    EXPECT_TRUE(ok.load());
  }
}

void ServedDatabase::ExpectCarlsView(tsServedClient& carl, const std::vector<std::wstring>& view,
                                     const wchar_t* shown) {
  EXPECT_TRUE(carl.io.PollForUpdates());
  EXPECT_EQ(view, ErrorTexts(carl.doc.FindNodeInTree(102))) << "in the poll's notice";
  const std::wstring json = StructuredEntry("carl", 102);
  EXPECT_EQ(std::wstring::npos, json.find(L"secret")) << tToUTF8(json);
  EXPECT_NE(std::wstring::npos, json.find(shown)) << tToUTF8(json);
}

// Entry 102 holds two error nodes bob's client stored: one in its sense,
// whose note carl may not see, and one in the entry itself. carl's client
// is handed the sense's without its text (with the entry, in a poll's
// notice) and the entry's with it; his save of the entry, and that of a
// client of the version before (which reads no texts at all), keep the
// texts on the server: in the served document, in the database as
// another program instance reads it, and in what bob's client hears.
// carl's save that takes away what he was not shown, or changes how many
// error nodes of a code the sense holds, is refused.
void ServedDatabase::AClientsSaveKeepsTheErrorTextsItWasNeverShown() {
  ServedDatabase& t = *this;
  ASSERT_NO_FATAL_FAILURE(HideTheNoteFromCarl());
  ASSERT_TRUE(t.m_io.TakeUsersChanges());
  // The sense holds an error node without a text already (of the same
  // code), the one with the text goes before it: the texts come back to
  // the nodes they were stored with.
  const std::wstring note = L"<Note by=\"the editor\">secret", sense = L"</Sense";
  const std::vector<std::wstring> both = {note, L"", sense}, carlsView = {L"", L"", sense};
  auto errorsIn = [](tcNode* n) {
    std::vector<tcNode*> errors;
    for (tcNode* c : n->GetChildren())
      if (c->IsClass(NODE_ERROR)) errors.push_back(c);
    return errors;
  };

  tsServedClient carl;
  ASSERT_TRUE(OpenClientHolding(carl, L"carl", 100));
  tsServedClient bob;
  tcEntry* bobs = OpenClientHolding(bob, L"bob", 102);
  ASSERT_TRUE(bobs);
  ASSERT_EQ(std::vector<std::wstring>{L""}, ErrorTexts(bobs));
  bobs->GetChild(0)->SetAttributeSByID(3, L"by the editor");
  ASSERT_EQ(1u, errorsIn(bobs->GetChild(0)).size());
  ASSERT_EQ(PARSEERROR_BAD_TAG, static_cast<tcErrorNode*>(errorsIn(bobs->GetChild(0))[0])->GetErrorType());
  bobs->GetChild(0)->InsertChild(bob.doc.AllocateErrorNode(PARSEERROR_BAD_TAG, note),
                                 errorsIn(bobs->GetChild(0))[0]->FindOurIndex());
  bobs->AddChildLast(bob.doc.AllocateErrorNode(PARSEERROR_BAD_TAG, sense));
  ASSERT_NO_FATAL_FAILURE(StoreWithErrorTexts(bob, bobs, both));
  ExpectCarlsView(carl, carlsView, L"</Sense");

  // carl's save, and that of bob's client of the version before.
  struct {
    const char* who;
    const wchar_t* user;
    bool ofBefore;
    std::vector<std::wstring> handed;
    const wchar_t* headword;
  } const savers[] = {
      {"carl, who may not see the sense's note", L"carl", false, carlsView, L"apples"},
      {"a client of the version before", L"bob", true, {L"", L"", L""}, L"apple"},
  };
  for (const auto& c : savers) {
    SCOPED_TRACE(c.who);
    tsServedClient client;
    client.io.form->announcesErrorTexts = !c.ofBefore;
    tcEntry* copy = OpenClientHolding(client, c.user, 102);
    ASSERT_TRUE(copy);
    EXPECT_EQ(c.ofBefore ? 1 : 0, client.io.form->logonsOfBefore);
    EXPECT_EQ(c.handed, ErrorTexts(copy)) << "with the entry";
    copy->SetLemmaSign(c.headword);
    copy->SetChanged(true, false);
    std::wstring heard;
    EXPECT_TRUE(client.SaveHearing(heard));
    EXPECT_TRUE(heard.empty()) << tToUTF8(heard);
    ASSERT_TRUE(client.io.ReleaseAllCheckouts());
    EXPECT_EQ(c.headword, t.EntryOf(102)->GetLemmaSignL()) << "not stored";
    EXPECT_EQ(both, ErrorTexts(t.EntryOf(102))) << "in the served document";
    EXPECT_EQ(both, StoredErrorTexts(t.Source(), 102)) << "in the database";
    EXPECT_TRUE(bob.io.PollForUpdates());
    EXPECT_EQ(c.headword, static_cast<tcEntry*>(bob.doc.FindNodeInTree(102))->GetLemmaSignL());
    EXPECT_EQ(both, ErrorTexts(bob.doc.FindNodeInTree(102))) << "as bob's client hears of it";
  }

  // Nor does carl's save take away what he was never shown, as his window
  // would not: it is refused, naming the field that hides it. Nor may he
  // change how many error nodes of a code stand in the sense: which one
  // he took away cannot be told, and the other's text would move onto the
  // one he kept. What he was shown he may take away.
  struct {
    const char* what;
    std::function<void(tcDocument&, tcNode*)> change;  // of the client's copy
    bool refused;
    std::vector<std::wstring> after;
  } const takeAways[] = {
      {"the sense holding the note he may not see", [](tcDocument& d, tcNode* e) { d.DeleteTree(e->GetChild(0)); },
       true, both},
      {"the error node whose text he was not handed",
       [&](tcDocument& d, tcNode* e) { d.DeleteTree(errorsIn(e->GetChild(0))[0]); }, true, both},
      {"the empty error node of that code beside it",
       [&](tcDocument& d, tcNode* e) { d.DeleteTree(errorsIn(e->GetChild(0))[1]); }, true, both},
      {"an error node of that code put in beside them",
       [](tcDocument& d, tcNode* e) { e->GetChild(0)->AddChildLast(d.AllocateErrorNode(PARSEERROR_BAD_TAG, L"")); },
       true, both},
      {"the error node he was handed with its text", [](tcDocument& d, tcNode* e) { d.DeleteTree(e->GetLastChild()); },
       false, {note, L""}},
  };
  for (const auto& c : takeAways) {
    SCOPED_TRACE(c.what);
    tsServedClient client;
    tcEntry* copy = OpenClientHolding(client, L"carl", 102);
    ASSERT_TRUE(copy);
    ASSERT_EQ(2u, errorsIn(copy->GetChild(0)).size());
    c.change(client.doc, copy);
    ASSERT_NO_FATAL_FAILURE(SaveWithoutTheNote(client, copy, c.refused));
    EXPECT_EQ(L"by the editor", t.Note(102));
    EXPECT_EQ(c.after, ErrorTexts(t.EntryOf(102))) << "in the served document";
    EXPECT_EQ(L"by the editor", t.StoredNote(102));
    EXPECT_EQ(c.after, StoredErrorTexts(t.Source(), 102)) << "in the database";
  }
}

// carl may not see the senses' notes. Entry 102 holds, in the entry itself
// (whose fields he may all see), the markup of an element the structure
// does not know, which holds a sense with a note. The note's text reaches
// him nowhere: with the entry, in a poll's notice, as structured data. His
// save of the entry keeps the markup (in the served document, in the
// database as another program instance reads it, in what bob's client
// hears); his save that takes it away is refused, naming the field. bob,
// who may see the notes, is handed it.
void ServedDatabase::TheMarkupOfAHiddenFieldReachesNoReader() {
  ServedDatabase& t = *this;
  ASSERT_NO_FATAL_FAILURE(HideTheNoteFromCarl());
  ASSERT_TRUE(t.m_io.TakeUsersChanges());
  const std::wstring markup = L"<Gloss><Part><Sense Note=\"secret\">a fruit</Sense></Part></Gloss>";
  // The sense's own error node (without a text), then the entry's.
  const std::vector<std::wstring> stored = {L"", markup}, carlsView = {L"", L""};

  tsServedClient carl;
  ASSERT_TRUE(OpenClientHolding(carl, L"carl", 100));
  tsServedClient bob;
  tcEntry* bobs = OpenClientHolding(bob, L"bob", 102);
  ASSERT_TRUE(bobs);
  bobs->AddChildLast(bob.doc.AllocateErrorNode(PARSEERROR_UNKNOWN_ELEMENT, markup));
  ASSERT_NO_FATAL_FAILURE(StoreWithErrorTexts(bob, bobs, stored));
  ExpectCarlsView(carl, carlsView, L"apple");
  {
    tsServedClient seer;
    tcEntry* copy = OpenClientHolding(seer, L"bob", 102);
    ASSERT_TRUE(copy);
    EXPECT_EQ(stored, ErrorTexts(copy)) << "bob, who may see the notes, was not handed the markup";
    ASSERT_TRUE(seer.io.ReleaseAllCheckouts());
  }

  struct {
    const char* what;
    std::function<void(tcDocument&, tcEntry*)> change;  // of carl's copy
    bool refused;
    const wchar_t* headword;
  } const saves[] = {
      {"a change of the headword", [](tcDocument&, tcEntry* e) { e->SetLemmaSign(L"apples"); }, false, L"apples"},
      {"the markup taken away", [](tcDocument& d, tcEntry* e) { d.DeleteTree(e->GetLastChild()); }, true, L"apples"},
  };
  for (const auto& c : saves) {
    SCOPED_TRACE(c.what);
    tsServedClient client;
    tcEntry* copy = OpenClientHolding(client, L"carl", 102);
    ASSERT_TRUE(copy);
    EXPECT_EQ(carlsView, ErrorTexts(copy)) << "with the entry";
    c.change(client.doc, copy);
    ASSERT_NO_FATAL_FAILURE(SaveWithoutTheNote(client, copy, c.refused));
    EXPECT_EQ(c.headword, t.EntryOf(102)->GetLemmaSignL());
    EXPECT_EQ(stored, ErrorTexts(t.EntryOf(102))) << "in the served document";
    EXPECT_EQ(stored, StoredErrorTexts(t.Source(), 102)) << "in the database";
    EXPECT_TRUE(bob.io.PollForUpdates());
    EXPECT_EQ(stored, ErrorTexts(bob.doc.FindNodeInTree(102))) << "as bob's client hears of it";
  }
}

// carl may not see the senses' notes. What an import kept of a sense's
// content as the file wrote it spells its note: bob, who may see the
// notes, stores it with the first sense of entry 100 and is handed it
// again; carl's client is handed the sense without it, and his save of a
// new headword keeps it, in the served document and in the database as
// another program instance reads it.
void ServedDatabase::TheKeptSpellingOfAHiddenFieldReachesNoReader() {
  ServedDatabase& t = *this;
  ASSERT_NO_FATAL_FAILURE(HideTheNoteFromCarl());
  ASSERT_TRUE(t.m_io.TakeUsersChanges());
  const std::wstring kept = L"ge&#111;graphy<!-- as the other tool wrote it -->";
  const auto storedKept = [&t] {
    tsInstance other(t.Source());
    bool invalidated = false;
    tcNode* e = other.loaded == 0 ? other.doc.FindNodeInTree(100) : nullptr;
    if (!e || !other.io.LoadEntry(e, invalidated)) return std::wstring(L"(not loaded)");
    return e->GetChild(0)->GetAttributeSByID(kKeptContent);
  };
  {
    tsServedClient bob;
    tcEntry* bobs = OpenClientHolding(bob, L"bob", 100);
    ASSERT_TRUE(bobs);
    bobs->GetChild(0)->SetAttributeSByID(kKeptContent, kept);
    bobs->SetChanged(true, true);
    std::wstring heard;
    ASSERT_TRUE(bob.SaveHearing(heard)) << tToUTF8(heard);
    ASSERT_TRUE(bob.io.ReleaseAllCheckouts());
  }
  ASSERT_EQ(kept, storedKept());
  for (const wchar_t* user : {L"bob", L"carl"}) {
    SCOPED_TRACE(tToUTF8(user));
    tsServedClient client;
    tcEntry* copy = OpenClientHolding(client, user, 100);
    ASSERT_TRUE(copy);
    const bool carl = user == std::wstring(L"carl");
    EXPECT_EQ(carl ? L"" : kept, copy->GetChild(0)->GetAttributeSByID(kKeptContent));
    EXPECT_EQ(carl ? L"" : L"geography", copy->GetChild(0)->GetAttributeSByID(3));
    if (!carl) {
      ASSERT_TRUE(client.io.ReleaseAllCheckouts());
      continue;
    }
    copy->SetLemmaSign(L"banks");
    ASSERT_NO_FATAL_FAILURE(SaveWithoutTheNote(client, copy, false));
    EXPECT_EQ(L"banks", t.EntryOf(100)->GetLemmaSignL());
    EXPECT_EQ(kept, t.EntryOf(100)->GetChild(0)->GetAttributeSByID(kKeptContent)) << "in the served document";
    EXPECT_EQ(kept, storedKept()) << "in the database";
  }
}

// The ids of the node's values, in its order.
std::vector<uint32_t> ValueOrder(const tcNode* node) {
  std::vector<uint32_t> ids;
  if (node)
    for (const tsAttrValue& v : node->GetAttributeValues()) ids.push_back(v.id);
  return ids;
}

// The order of the values of a node of entry 100 as another program
// instance reads it stored.
std::vector<uint32_t> StoredValueOrder(const std::wstring& source, uint32_t id) {
  tsInstance other(source);
  bool invalidated = false;
  tcNode* e = other.loaded == 0 ? other.doc.FindNodeInTree(100) : nullptr;
  if (!e || !other.io.LoadEntry(e, invalidated)) return {0};
  return ValueOrder(other.doc.FindNodeInTree(id));
}

// Sense 111 of entry 100 holds its domain before its note, as a client
// that reads the attribute orders stored it. A client that never asks for
// them (of the version before, or a script's) is handed the sense in its
// type's order and sends it so: his save of a new note keeps the stored
// order, in the served document, in the database as another program
// instance reads it, and in what a client that reads the orders hears. A
// client that reads them and puts the sense's values in the type's order
// stores that order.
void ServedDatabase::AClientThatNeverAsksForOrdersKeepsTheStoredOnes() {
  ServedDatabase& t = *this;
  const std::vector<uint32_t> domainFirst = {8, 3}, typeOrder = {3, 8};
  tsServedClient reader;
  tcEntry* copy = OpenClientHolding(reader, L"bob", 100);
  ASSERT_TRUE(copy);
  tcNode* sense = reader.doc.FindNodeInTree(111);
  ASSERT_TRUE(sense);
  sense->SetAttributeSByID(8, L"finance");
  sense->SetAttributeSByID(3, L"money");
  ASSERT_EQ(domainFirst, ValueOrder(sense));
  copy->SetChanged(true, true);
  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, reader.io.Save(saved));
  ASSERT_TRUE(reader.io.ReleaseAllCheckouts());
  ASSERT_EQ(domainFirst, ValueOrder(t.m_doc.FindNodeInTree(111)));
  ASSERT_EQ(domainFirst, StoredValueOrder(t.Source(), 111));

  {
    tsServedClient before;
    before.io.form->asksOrders = false;
    tcEntry* old = OpenClientHolding(before, L"bob", 100);
    ASSERT_TRUE(old);
    EXPECT_GT(before.io.form->requestsWithoutOrders, 0) << "the client asked for the orders";
    tcNode* hers = before.doc.FindNodeInTree(111);
    ASSERT_TRUE(hers);
    EXPECT_EQ(typeOrder, ValueOrder(hers)) << "handed the orders it did not ask for";
    hers->SetAttributeSByID(3, L"cash");
    old->SetChanged(true, true);
    std::vector<tcEntry*> stored;
    EXPECT_EQ(1, before.io.Save(stored));
    ASSERT_TRUE(before.io.ReleaseAllCheckouts());
  }
  EXPECT_EQ(L"cash", t.m_doc.FindNodeInTree(111)->GetAttributeSByID(3)) << "not stored";
  EXPECT_EQ(domainFirst, ValueOrder(t.m_doc.FindNodeInTree(111))) << "in the served document";
  EXPECT_EQ(domainFirst, StoredValueOrder(t.Source(), 111)) << "in the database";
  EXPECT_TRUE(reader.io.PollForUpdates());
  EXPECT_EQ(L"cash", reader.doc.FindNodeInTree(111)->GetAttributeSByID(3));
  EXPECT_EQ(domainFirst, ValueOrder(reader.doc.FindNodeInTree(111))) << "as the reader's client hears of it";

  tsServedClient changer;
  copy = OpenClientHolding(changer, L"bob", 100);
  ASSERT_TRUE(copy);
  sense = changer.doc.FindNodeInTree(111);
  ASSERT_TRUE(sense);
  ASSERT_EQ(domainFirst, ValueOrder(sense));
  sense->RemoveAttribute(8);
  sense->SetAttributeSByID(8, L"finance");
  ASSERT_EQ(typeOrder, ValueOrder(sense));
  copy->SetChanged(true, true);
  ASSERT_EQ(1, changer.io.Save(saved));
  ASSERT_TRUE(changer.io.ReleaseAllCheckouts());
  EXPECT_EQ(typeOrder, ValueOrder(t.m_doc.FindNodeInTree(111))) << "the change of order was not stored";
  EXPECT_EQ(typeOrder, StoredValueOrder(t.Source(), 111)) << "the change of order was not stored in the database";
}

// Sense 9's rank of node id as the served document holds it and as
// another program instance reads it from the database ("none" where the
// node holds no value).
std::pair<std::wstring, std::wstring> Ranks(tcDocument& served, const std::wstring& source, uint32_t id) {
  auto rank = [id](tcDocument& doc) -> std::wstring {
    const tcNode* n = doc.FindNodeInTree(id);
    if (!n) return L"no node";
    return n->GetStoredPacked(9) ? n->GetAttributeSByID(9) : L"none";
  };
  tsInstance other(source);
  bool invalidated = false;
  tcNode* e = other.loaded == 0 ? other.doc.FindNodeInTree(100) : nullptr;
  if (!e || !other.io.LoadEntry(e, invalidated)) return {rank(served), L"not read"};
  return {rank(served), rank(other.doc)};
}

// The senses' rank is a number field, which the database stores as no
// row where it is 0 or none. A client is handed it as 0 where a sense
// holds none (the record's one way to carry "none"; the program's client
// too where no orders follow) and sends it so. carl, who may see the rank
// and not edit it, stores a note with the program's client and with one
// of the version before: the 0 they send is no change of the rank, and
// the senses stay without one, in the served document and in the
// database; his save of a rank is refused, naming the field, and leaves
// them so. Then bob's client of the version before: his save of a note
// leaves them so, and the rank he gives sense 111 is stored.
void ServedDatabase::AClientsSaveLeavesANumberFieldWithoutAValueSo() {
  ServedDatabase& t = *this;
  using tsRanks = std::pair<std::wstring, std::wstring>;
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"carl", {}}, {L"bob", {}}},
                                           [](tcUser& carl) { ASSERT_TRUE(carl.SetFieldRightsText(L"5:9:2")); }));
  ASSERT_TRUE(t.m_io.TakeUsersChanges());
  bool invalidated = false;
  ASSERT_TRUE(t.m_io.LoadEntry(t.EntryOf(100), invalidated));
  ASSERT_EQ(tsRanks(L"none", L"none"), Ranks(t.m_doc, t.Source(), 111));
  for (const bool asksOrders : {true, false}) {
    SCOPED_TRACE(asksOrders ? "carl's client" : "carl's client of the version before");
    tsServedClient carl;
    carl.io.form->asksOrders = asksOrders;
    tcEntry* his = OpenClientHolding(carl, L"carl", 100);
    ASSERT_TRUE(his);
    ASSERT_EQ(L"0", carl.doc.FindNodeInTree(111)->GetAttributeSByID(9)) << "the record no longer carries none as 0";
    std::wstring heard;
    const std::wstring note = asksOrders ? L"carl's note" : L"carl's note of before";
    EXPECT_TRUE(carl.SaveNote(his, note.c_str(), heard)) << tToUTF8(heard);
    EXPECT_EQ(note, t.m_doc.FindNodeInTree(110)->GetAttributeSByID(3)) << "carl's note not stored";
    for (uint32_t sense : {110u, 111u})
      EXPECT_EQ(tsRanks(L"none", L"none"), Ranks(t.m_doc, t.Source(), sense)) << sense << " after carl's save";
    // His rank is refused, and the entry put back holds none either.
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(carl.io.RequestCheckout(his, status, changed)) << "not checked out";
    carl.doc.FindNodeInTree(111)->SetAttributeIByID(9, 3);
    his->SetChanged(true, true);
    heard.clear();
    EXPECT_FALSE(carl.SaveHearing(heard)) << "carl's rank stored";
    EXPECT_NE(std::wstring::npos, heard.find(L"Sense/Rank")) << tToUTF8(heard);
    for (uint32_t sense : {110u, 111u})
      EXPECT_EQ(tsRanks(L"none", L"none"), Ranks(t.m_doc, t.Source(), sense)) << sense << " after carl's refused rank";
    ASSERT_TRUE(carl.io.ReleaseAllCheckouts());
  }
  tsServedClient before;
  before.io.form->asksOrders = false;
  tcEntry* old = OpenClientHolding(before, L"bob", 100);
  ASSERT_TRUE(old);
  EXPECT_GT(before.io.form->requestsWithoutOrders, 0) << "the client asked for the orders";
  const struct {
    const char* what;
    int rank;  // what he gives sense 111, -1: nothing
    tsRanks sense111;
  } saves[] = {
      {"a save of a new note", -1, {L"none", L"none"}},
      {"a save of a rank", 4, {L"4", L"4"}},
  };
  for (const auto& save : saves) {
    SCOPED_TRACE(save.what);
    tcNode* hers = before.doc.FindNodeInTree(111);
    ASSERT_TRUE(hers);
    hers->SetAttributeSByID(3, tFromUTF8(save.what));
    if (save.rank >= 0) hers->SetAttributeIByID(9, save.rank);
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(before.io.RequestCheckout(old, status, changed)) << "not checked out";
    old->SetChanged(true, true);
    std::wstring heard;
    ASSERT_TRUE(before.SaveHearing(heard)) << tToUTF8(heard);
    EXPECT_EQ(tFromUTF8(save.what), t.m_doc.FindNodeInTree(111)->GetAttributeSByID(3)) << "not stored";
    EXPECT_EQ(save.sense111, Ranks(t.m_doc, t.Source(), 111)) << "sense 111 (served, in the database)";
    EXPECT_EQ(tsRanks(L"none", L"none"), Ranks(t.m_doc, t.Source(), 110)) << "sense 110 (served, in the database)";
  }
  ASSERT_TRUE(before.io.ReleaseAllCheckouts());
}

// A sense bob's client adds to entry 100, and the sense of a new entry it
// makes, hold no rank. The program's client says so in its record's orders,
// and the served document keeps the rank unset; a record alone (a client of
// the version before writes no orders) carries it as 0, which the served
// document holds as before. The database, which writes no row of a 0,
// holds none either way.
void ServedDatabase::AClientsNewNodeLeavesANumberFieldWithoutAValueSo() {
  ServedDatabase& t = *this;
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"bob", {}}}));
  ASSERT_TRUE(t.m_io.TakeUsersChanges());
  auto served = [&t](uint32_t id) { return Ranks(t.m_doc, t.Source(), id).first; };
  {
    SCOPED_TRACE("bob's client");
    tsServedClient bob;
    tcEntry* his = OpenClientHolding(bob, L"bob", 100);
    ASSERT_TRUE(his);
    tcNode* added = bob.doc.AllocateElementByID(5);
    ASSERT_TRUE(added);
    added->SetAttributeSByID(3, L"added");
    his->AddChildLast(added);
    his->SetChanged(true, true);
    auto* fresh = static_cast<tcEntry*>(bob.doc.AllocateElementByID(4));
    ASSERT_TRUE(fresh);
    fresh->SetLemmaSign(L"fresh");
    tcNode* freshSense = bob.doc.AllocateElementByID(5);
    freshSense->SetAttributeSByID(3, L"new");
    fresh->AddChildLast(freshSense);
    bob.doc.GetSection(0)->InsertEntry(fresh);
    fresh->SetNew(true);
    fresh->SetChanged(true, true);
    ASSERT_FALSE(added->GetStoredPacked(9) || freshSense->GetStoredPacked(9)) << "the client's senses hold a rank";
    std::wstring heard;
    ASSERT_TRUE(bob.SaveHearing(heard)) << tToUTF8(heard);
    ASSERT_TRUE(bob.io.ReleaseAllCheckouts());
    EXPECT_EQ(L"none", served(added->GetID())) << "the sense added to an entry, served";
    EXPECT_EQ(L"none", served(freshSense->GetID())) << "the new entry's sense, served";
    EXPECT_EQ(L"none", Ranks(t.m_doc, t.Source(), added->GetID()).second) << "the sense added, in the database";
    EXPECT_EQ(L"none", Ranks(t.m_doc, t.Source(), 111).second) << "a sense the client left as it was";
  }
  {
    SCOPED_TRACE("a record alone");
    const std::string bob = t.Logon("bob");
    ASSERT_FALSE(bob.empty());
    const uint32_t entryID = 0x00B00000u, senseID = entryID + 1;
    tcDocument client;
    client.GetDTD()->CopyFrom(*t.m_doc.GetDTD());
    tcNode* e = client.AllocateElementWithID(client.GetDTD()->GetElementByID(4), entryID);
    e->SetAttributeSByID(1, L"alone");
    tcNode* sense = client.AllocateElementWithID(client.GetDTD()->GetElementByID(5), senseID);
    sense->SetAttributeSByID(3, L"new");
    e->AddChildLast(sense);
    wxMemoryOutputStream out;
    ASSERT_TRUE(tWriteNodeToStream(out, e, true));
    tDeleteNode(e);
    std::vector<uint8_t> bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    const std::string hex = tToUTF8(tBinToHex(bytes.data(), bytes.size()));
    const tcPTree r = t.Result("io.SaveEntries", t.With(bob, "\"Changed\":[],\"New\":[{\"NodeID\":\"" +
                                                                 std::to_string(entryID) + "\",\"NodeData\":\"" +
                                                                 hex + "\"}]"));
    ASSERT_FALSE(r.get_child_optional(L"Refused")) << tToUTF8(r.get<std::wstring>(L"refused", L""));
    EXPECT_EQ(L"0", served(senseID)) << "the new entry's sense, served";
  }
}

// The database refuses every write of an entry's row (a trigger), so
// that the server's save of what a client stores fails outright. Each
// request that stores is answered as not done, with the save's reason
// (the row that failed, in the catalogue's words); the program's client
// tells its user through his reporter and keeps his change; the database, as another program instance reads it, holds what
// it held; the served document holds what is stored (the changed entries
// as stored, the new one gone, the deleted one back). Once the database
// writes again, the window's own save writes nothing of what the client
// sent: it is not the window's user's to store. The client's check-out
// stayed his, and his save once more is stored.
void ServedDatabase::AFailedSaveIsAnsweredAsFailed() {
  ServedDatabase& t = *this;
  // bob may add, edit and delete entries.
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"bob", {}}}));
  ASSERT_TRUE(t.m_io.TakeUsersChanges());
  const std::string bob = t.Logon("bob");
  ASSERT_FALSE(bob.empty());
  bool invalidated = false;
  for (uint32_t id : {100u, 101u, 102u}) ASSERT_TRUE(t.m_io.LoadEntry(t.EntryOf(id), invalidated));
  const std::wstring note100 = t.Note(100), note102 = t.Note(102);
  const std::string sense102 = std::to_string(t.EntryOf(102)->GetChild(0)->GetID());

  // bob's own client of the server, his entry 100 checked out.
  tsServedClient client;
  tcEntry* bobs100 = OpenClientHolding(client, L"bob", 100);
  ASSERT_TRUE(bobs100);

  std::wstring prefix, error;
  const std::unique_ptr<tcDb> db = ConnectionOf(t.Source(), prefix, error);
  ASSERT_TRUE(db) << tToUTF8(error);
  auto refuse = [&](bool on) {
    for (const std::wstring& sql : RefuseEntryRows(prefix, on)) ASSERT_TRUE(db->ExecSql(sql)) << tToUTF8(sql);
    ASSERT_TRUE(db->CommitTrans());
  };
  ASSERT_NO_FATAL_FAILURE(refuse(true));
  struct tsDropRefusal {
    std::function<void()> drop;
    ~tsDropRefusal() {
      if (drop) drop();
    }
  } dropLater{[&] { refuse(false); }};
  const std::wstring before = StoredEntries(t.Source());
  auto servedAsStored = [&] {
    EXPECT_EQ(before, StoredEntries(t.Source())) << "the database changed";
    EXPECT_EQ(note100, t.Note(100)) << "the served document kept what was not stored";
    EXPECT_EQ(note102, t.Note(102)) << "the served document kept what was not stored";
    EXPECT_FALSE(t.EntryOf(100)->HasChanged() || t.EntryOf(102)->HasChanged()) << "left to the window's save";
    EXPECT_TRUE(t.EntryOf(101)) << "the served document lost an entry the database kept";
    EXPECT_TRUE(t.m_doc.GetSection(0)->FindEntries(L"unsaved").empty()) << "the served document kept a new entry";
  };

  {
    SCOPED_TRACE("bob's client saves a changed entry");
    std::wstring all;
    EXPECT_FALSE(client.SaveNote(bobs100, L"by bob", all)) << "bob was told it was saved";
    EXPECT_TRUE(bobs100->HasChanged()) << "his change left his window";
    EXPECT_NE(std::wstring::npos, all.find(L" failed on ")) << "not told why: " << tToUTF8(all);
    servedAsStored();
  }
  auto newRecord = [&t](uint32_t id) {
    tcDocument made;
    made.GetDTD()->CopyFrom(*t.m_doc.GetDTD());
    tcNode* e = made.AllocateElementWithID(made.GetDTD()->GetElementByID(4), id);
    e->SetAttributeSByID(1, L"unsaved");
    e->AddChildLast(made.AllocateElementWithID(made.GetDTD()->GetElementByID(5), id + 1));
    std::wstring hex;
    EXPECT_TRUE(tWriteNodeToHex(e, true, hex));
    tDeleteNode(e);
    return tToUTF8(hex);
  };
  const struct {
    const char* what;
    const char* method;
    std::string params;
    const char* checkOut;   // the entry bob checks out first
    const wchar_t* member;  // the answer's, "n" or "false" or a "Refused" list when not done
  } rows[] = {
      {"an edit", "EditEntry",
       "\"entryid\":\"102\",\"fieldlist\":[{\"idNode\":\"" + sense102 +
           "\",\"AttrName\":\"Note\",\"AttrValue\":\"edited by bob\"}]",
       nullptr, L"succeeded"},
      {"terms added", "AddTerms", "\"entryid\":\"102\",\"fields\":{\"Sense/Note\":\"added by bob\"}", nullptr,
       L"succeeded"},
      {"a new entry", "newentry", "\"entry\":\"unsaved\"", nullptr, L"succeeded"},
      {"a stored new entry", "io.SaveEntries",
       "\"Changed\":[],\"New\":[{\"NodeID\":\"10485760\",\"NodeData\":\"" + newRecord(10485760) + "\"}]", nullptr,
       L"Refused"},
      {"a deletion", "io.SaveDeleted", "\"DeletedNodeID\":\"101\"", "101", L"Succeeded"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.checkOut)
      ASSERT_EQ(L"true", t.Result("io.RequestCheckout", t.With(bob, std::string("\"ID\":\"") + row.checkOut + "\""))
                             .get<std::wstring>(L"Succeeded", L""));
    const tcPTree r = t.Result(row.method, t.With(bob, row.params));
    std::string all;
    tWriteReplyJSON(r, all);
    if (std::wstring(row.member) == L"Refused") {
      EXPECT_TRUE(r.get_child_optional(L"Refused")) << "answered as stored: " << all;
    } else {
      const std::wstring answer = r.get<std::wstring>(row.member, L"");
      EXPECT_TRUE(answer == L"n" || answer == L"false") << "answered as done: " << all;
    }
    EXPECT_NE(std::wstring::npos, r.get<std::wstring>(L"refused", L"").find(L" failed on "))
        << "not told why: " << all;
    servedAsStored();
  }

  // The database writes again: the window's save stores nothing bob sent.
  dropLater.drop = nullptr;
  ASSERT_NO_FATAL_FAILURE(refuse(false));
  std::vector<tcEntry*> saved;
  EXPECT_EQ(0, t.m_io.Save(saved));
  EXPECT_EQ(before, StoredEntries(t.Source())) << "the window's save wrote what bob sent";
  EXPECT_EQ(note100, t.StoredNote(100));
  // His check-outs stayed his: his client's save once more, with no new
  // check-out, is stored.
  std::wstring heard;
  EXPECT_TRUE(client.SaveNote(bobs100, L"by bob", heard)) << tToUTF8(heard);
  EXPECT_EQ(L"by bob", t.StoredNote(100));
  t.Result("io.ReleaseCheckouts", t.With(bob, ""));
}

// bob deletes the entries 101 and 102 through the server while its save
// cannot begin: once for a schema it may not write, once with the window's
// connection gone. Each is answered as not done, and the entry is
// back in the served document (with the connection gone bob's row cannot
// be read: he has no right, and the deletion is refused before it). Either
// way, no deletion is left for the window's own save: once the database
// can be written again, that save stores nothing, as another program
// instance reads it.
void ServedDatabase::ADeletionOfASaveNotBegunIsTakenBack() {
  ServedDatabase& t = *this;
  // bob may add, edit and delete entries.
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"bob", {}}}));
  ASSERT_TRUE(t.m_io.TakeUsersChanges());
  const std::string bob = t.Logon("bob");
  ASSERT_FALSE(bob.empty());
  const std::wstring before = StoredEntries(t.Source());
  const float version = t.m_io.Tables().Version();
  const struct {
    const char* what;
    uint32_t id;
    std::function<void()> fail, mend;
    bool back;  // the entry is back in the served document
  } rows[] = {
      {"a schema the save may not write", 101, [&t] { t.m_io.Tables().SetVersion(2.0f); },
       [&t, version] { t.m_io.Tables().SetVersion(version); }, true},
      {"no connection", 102, [&t] {
         t.m_io.Tables().RetireAll();
         t.m_io.Connection().Close();
       },
       [&t] { ASSERT_TRUE(t.m_io.Runner().Reconnect()); }, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string id = std::to_string(row.id);
    ASSERT_EQ(L"true",
              t.Result("io.RequestCheckout", t.With(bob, "\"ID\":\"" + id + "\"")).get<std::wstring>(L"Succeeded", L""));
    row.fail();
    const tcPTree r = t.Result("io.SaveDeleted", t.With(bob, "\"DeletedNodeID\":\"" + id + "\""));
    row.mend();
    if (HasFatalFailure()) return;
    EXPECT_EQ(L"false", r.get<std::wstring>(L"Succeeded", L"")) << "answered as deleted";
    EXPECT_EQ(row.back, t.EntryOf(row.id) != nullptr);
    const std::vector<tsDeletedNode>& deleted = t.m_doc.GetDeleted();
    EXPECT_TRUE(std::none_of(deleted.begin(), deleted.end(), [&row](const tsDeletedNode& d) { return d.id == row.id; }))
        << "the deletion was left for the window's save";
    std::vector<tcEntry*> saved;
    EXPECT_EQ(0, t.m_io.Save(saved));
    EXPECT_EQ(before, StoredEntries(t.Source())) << "the window's save wrote bob's deletion";
  }
  t.Result("io.ReleaseCheckouts", t.With(bob, ""));
}

// bob, who may add and edit entries, and carl, whose stored row an
// administrator's session has taken both rights from since the server read
// the users, ask for node IDs at once, each from threads of his own, again
// and again: each request reads its client's row on the database's one
// connection the requests share. Every one of bob's is given its ID, none
// handed out twice; every one of carl's is refused as lacking the right, so
// that no answer is judged by the other's row. What this guards is the
// judging by each client's own row under concurrent requests: the request
// that asks for IDs holds the document's write lock around its whole run
// already, so the requests here take their turns there, and the test does
// not reach the write lock AskAsClient takes for a client's read (it
// passes without it); that lock is for a caller that reads a client's row
// without holding the write lock itself.
void ServedDatabase::TwoClientsAskingForIDsAtOnceAreEachJudgedByTheirOwnRow() {
  ServedDatabase& t = *this;
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"bob", {}}, {L"carl", {}}}));
  ASSERT_TRUE(t.m_io.TakeUsersChanges());
  const std::string bob = t.Logon("bob"), carl = t.Logon("carl");
  ASSERT_FALSE(bob.empty() || carl.empty());
  ASSERT_NO_FATAL_FAILURE(
      SetStoredLacking(t.Source(), {{L"bob", {}}, {L"carl", {PRIV_ADDENTRIES, PRIV_EDITENTRIES}}}));
  constexpr int kRounds = 25, kThreads = 2;
  std::mutex mutex;
  std::vector<uint32_t> given;
  std::vector<std::string> wrong;
  auto ask = [&](const std::string& sid, bool mayHave) {
    for (int i = 0; i < kRounds; ++i) {
      const tcPTree r = t.Result("io.AssignIDs", t.With(sid, "\"Num\":\"1\""));
      const auto ids = r.get_child_optional(L"IDs");
      const size_t n = ids ? ids->size() : 0;
      const std::lock_guard<std::mutex> guard(mutex);
      if (mayHave && n == 1) {
        given.push_back(tStringToID(ids->begin()->second.data()));
      } else if (mayHave || n != 0 || r.get<std::wstring>(L"noright", L"") != L"1") {
        std::string all;
        tWriteReplyJSON(r, all);
        wrong.push_back((mayHave ? "bob: " : "carl: ") + all);
      }
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back(ask, bob, true);
    threads.emplace_back(ask, carl, false);
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(std::vector<std::string>{}, wrong);
  EXPECT_EQ(static_cast<size_t>(kRounds * kThreads), given.size());
  EXPECT_EQ(given.size(), std::set<uint32_t>(given.begin(), given.end()).size()) << "an ID handed out twice";
  EXPECT_EQ(0u, std::count(given.begin(), given.end(), 0u));
}

// A trigger of that body before each insert, update and delete of a row
// of the entries table (on), or the statements that drop them.
std::vector<std::wstring> RowTriggers(const std::wstring& prefix, bool on, const std::wstring& body) {
  std::vector<std::wstring> sql;
  for (const wchar_t* event : {L"INSERT", L"UPDATE", L"DELETE"})
    sql.push_back(on ? L"CREATE TRIGGER " + prefix + L"refuse_" + event + L" BEFORE " + event + L" ON " + prefix +
                           L"entries " + body
                     : L"DROP TRIGGER " + prefix + L"refuse_" + event);
  return sql;
}

class SQLiteServedDatabase : public tcOnSQLite<ServedDatabase> {
 protected:
  std::vector<std::wstring> RefuseEntryRows(const std::wstring& prefix, bool on) override {
    return RowTriggers(prefix, on, L"BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  }
};

class PostgreSQLServedDatabase : public tcOnPostgreSQL<ServedDatabase> {
 protected:
  // The database ends the session that writes the first row of the tree
  // table and takes no new session, until CutNoMore.
  void CutAtTheFirstTreeRow() {
    const std::string prefix = tToUTF8(Prefix());
    ASSERT_EQ(0, s_server->Psql("CREATE EXTENSION IF NOT EXISTS dblink"));
    ASSERT_EQ(0, s_server->Psql("CREATE SEQUENCE " + prefix + "once"));
    ASSERT_EQ(0, s_server->Psql("CREATE FUNCTION " + prefix +
                                "cut() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF nextval('" + prefix +
                                "once') = 1 THEN PERFORM dblink_exec('host=" + s_server->Socket() +
                                " port=" + std::to_string(s_server->Port()) +
                                " dbname=template1 user=nomyra', 'ALTER DATABASE postgres ALLOW_CONNECTIONS false'); "
                                "PERFORM pg_terminate_backend(pg_backend_pid()); END IF; RETURN NEW; END $$"));
    ASSERT_EQ(0, s_server->Psql("CREATE TRIGGER " + prefix + "cut BEFORE INSERT ON " + prefix +
                                "tree FOR EACH ROW EXECUTE FUNCTION " + prefix + "cut()"));
  }
  // bob, who may add, edit and delete entries, logged on to the server
  // (his session: bob), the entry 100 loaded in the served document.
  void LogOnBobWith100Loaded(std::string& bob) {
    ASSERT_TRUE(m_bOpened);
    ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}}));
    ASSERT_TRUE(m_io.TakeUsersChanges());
    bob = Logon("bob");
    ASSERT_FALSE(bob.empty());
    bool invalidated = false;
    ASSERT_TRUE(m_io.LoadEntry(EntryOf(100), invalidated));
  }
  // The window's user at the program as a reconnect given up during a
  // client's save meets him: his reporter (the IO's owner's) records the
  // progress windows it is asked to show and what it is told; asked (the
  // ending's own, or the test's where given) gets "backup" as the automatic
  // backup is written (backedUp looking at the document then) and "told,
  // exit" as the program is asked to end, where he was told why first
  // ("exit" where not).
  struct tsWatchedEnding {
    struct tcProgressRecorder : tcTestReporter {
      std::vector<std::wstring> shown;
      std::unique_ptr<tcProgress> StartProgress(const std::wstring& title, const std::wstring& message, int maximum,
                                                int style) override {
        shown.push_back(title);
        return tcTestReporter::StartProgress(title, message, maximum, style);
      }
    } window;
    tsScopedStorageWindows storage;
    std::vector<std::string> own;
    std::vector<std::string>& asked;
    const std::wstring givenUp = loc::Tr("ODBC_GIVEN_UP_DURING_CLIENTS_SAVE");
    tcIO& io;
    tiReporter* const was;
    tsWatchedEnding(tcIO& watched, std::function<void()> backedUp, std::vector<std::string>* into = nullptr)
        : asked(into ? *into : own), io(watched), was(watched.GetOwnerReporter()) {
      storage->createAutoBackup = [this, backedUp] {
        asked.push_back("backup");
        backedUp();
      };
      storage->exitApplication = [this] {
        bool told = false;
        for (const auto& report : window.Reports()) told = told || report.text == givenUp;
        asked.push_back(told ? "told, exit" : "exit");
      };
      io.SetOwnerReporter(&window);
    }
    ~tsWatchedEnding() { io.SetOwnerReporter(was); }
  };
  // run with nobody at the program (watched: with its user there, whose
  // reporters show no window), whose reconnect gives up at once.
  static void GivingUpAtOnce(const std::function<void()>& run, bool watched = false) {
    tApp()->SetNoUserInteraction(!watched);
    tSetUnattendedReconnectSeconds(0);
    run();
    tSetUnattendedReconnectSeconds(300);
    tApp()->SetNoUserInteraction(false);
  }
  void CutNoMore() {
    const std::string prefix = tToUTF8(Prefix());
    ASSERT_EQ(0, s_server->Psql("ALTER DATABASE postgres ALLOW_CONNECTIONS true", "template1"));
    ASSERT_EQ(0, s_server->Psql("DROP TRIGGER " + prefix + "cut ON " + prefix + "tree"));
  }
  std::vector<std::wstring> RefuseEntryRows(const std::wstring& prefix, bool on) override {
    if (!on)
      return {L"DROP TRIGGER " + prefix + L"refuse ON " + prefix + L"entries", L"DROP FUNCTION " + prefix + L"refuse()"};
    return {L"CREATE FUNCTION " + prefix +
                L"refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$",
            L"CREATE TRIGGER " + prefix + L"refuse BEFORE INSERT OR UPDATE OR DELETE ON " + prefix +
                L"entries FOR EACH ROW EXECUTE FUNCTION " + prefix + L"refuse()"};
  }
};

class MariaDbServedDatabase : public tcOnMariaDb<ServedDatabase> {
 protected:
  std::vector<std::wstring> RefuseEntryRows(const std::wstring& prefix, bool on) override {
    return RowTriggers(prefix, on, L"FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by the test'");
  }
};

TEST_F(SQLiteServedDatabase, AClientsEditStoresOnlyWhatItSent) {
  ASSERT_TRUE(m_bOpened);
  AClientsEditStoresOnlyWhatItSent();
}
TEST_F(PostgreSQLServedDatabase, AClientsEditStoresOnlyWhatItSent) {
  ASSERT_TRUE(m_bOpened);
  AClientsEditStoresOnlyWhatItSent();
}
TEST_F(MariaDbServedDatabase, AClientsEditStoresOnlyWhatItSent) {
  ASSERT_TRUE(m_bOpened);
  AClientsEditStoresOnlyWhatItSent();
}
TEST_F(SQLiteServedDatabase, AClientsChosenIDsAreNeverHandedOutAgain) {
  ASSERT_TRUE(m_bOpened);
  AClientsChosenIDsAreNeverHandedOutAgain();
}
TEST_F(PostgreSQLServedDatabase, AClientsChosenIDsAreNeverHandedOutAgain) {
  ASSERT_TRUE(m_bOpened);
  AClientsChosenIDsAreNeverHandedOutAgain();
}
TEST_F(MariaDbServedDatabase, AClientsChosenIDsAreNeverHandedOutAgain) {
  ASSERT_TRUE(m_bOpened);
  AClientsChosenIDsAreNeverHandedOutAgain();
}
TEST_F(SQLiteServedDatabase, TheWindowsCheckoutRefusesARemoteEdit) {
  ASSERT_TRUE(m_bOpened);
  TheWindowsCheckoutRefusesARemoteEdit();
}
TEST_F(PostgreSQLServedDatabase, TheWindowsCheckoutRefusesARemoteEdit) {
  ASSERT_TRUE(m_bOpened);
  TheWindowsCheckoutRefusesARemoteEdit();
}
TEST_F(MariaDbServedDatabase, TheWindowsCheckoutRefusesARemoteEdit) {
  ASSERT_TRUE(m_bOpened);
  TheWindowsCheckoutRefusesARemoteEdit();
}

TEST_F(SQLiteServedDatabase, AnIDAStoredEntryHoldsIsRefusedUnloaded) {
  ASSERT_TRUE(m_bOpened);
  AnIDAStoredEntryHoldsIsRefusedUnloaded();
}
TEST_F(PostgreSQLServedDatabase, AnIDAStoredEntryHoldsIsRefusedUnloaded) {
  ASSERT_TRUE(m_bOpened);
  AnIDAStoredEntryHoldsIsRefusedUnloaded();
}
TEST_F(MariaDbServedDatabase, AnIDAStoredEntryHoldsIsRefusedUnloaded) {
  ASSERT_TRUE(m_bOpened);
  AnIDAStoredEntryHoldsIsRefusedUnloaded();
}

TEST_F(SQLiteServedDatabase, TheHoldersOfATypeAreNamedUnloaded) {
  ASSERT_TRUE(m_bOpened);
  TheHoldersOfATypeAreNamedUnloaded();
}
TEST_F(PostgreSQLServedDatabase, TheHoldersOfATypeAreNamedUnloaded) {
  ASSERT_TRUE(m_bOpened);
  TheHoldersOfATypeAreNamedUnloaded();
}
TEST_F(MariaDbServedDatabase, TheHoldersOfATypeAreNamedUnloaded) {
  ASSERT_TRUE(m_bOpened);
  TheHoldersOfATypeAreNamedUnloaded();
}

TEST_F(SQLiteServedDatabase, EveryChangeTakesItsRightAtTheServer) {
  ASSERT_TRUE(m_bOpened);
  EveryChangeTakesItsRightAtTheServer();
}
TEST_F(PostgreSQLServedDatabase, EveryChangeTakesItsRightAtTheServer) {
  ASSERT_TRUE(m_bOpened);
  EveryChangeTakesItsRightAtTheServer();
}
TEST_F(MariaDbServedDatabase, EveryChangeTakesItsRightAtTheServer) {
  ASSERT_TRUE(m_bOpened);
  EveryChangeTakesItsRightAtTheServer();
}

TEST_F(SQLiteServedDatabase, AClientsLoadWaitsForTheWindowsLoad) {
  ASSERT_TRUE(m_bOpened);
  AClientsLoadWaitsForTheWindowsLoad();
}
TEST_F(PostgreSQLServedDatabase, AClientsLoadWaitsForTheWindowsLoad) {
  ASSERT_TRUE(m_bOpened);
  AClientsLoadWaitsForTheWindowsLoad();
}
TEST_F(MariaDbServedDatabase, AClientsLoadWaitsForTheWindowsLoad) {
  ASSERT_TRUE(m_bOpened);
  AClientsLoadWaitsForTheWindowsLoad();
}

TEST_F(SQLiteServedDatabase, WhatCouldNotLoadIsLeftOutAndSaidSo) {
  ASSERT_TRUE(m_bOpened);
  WhatCouldNotLoadIsLeftOutAndSaidSo();
}
TEST_F(PostgreSQLServedDatabase, WhatCouldNotLoadIsLeftOutAndSaidSo) {
  ASSERT_TRUE(m_bOpened);
  WhatCouldNotLoadIsLeftOutAndSaidSo();
}
TEST_F(MariaDbServedDatabase, WhatCouldNotLoadIsLeftOutAndSaidSo) {
  ASSERT_TRUE(m_bOpened);
  WhatCouldNotLoadIsLeftOutAndSaidSo();
}

TEST_F(SQLiteServedDatabase, AnotherProgramsCheckoutIsToldToAClient) {
  ASSERT_TRUE(m_bOpened);
  AnotherProgramsCheckoutIsToldToAClient();
}
TEST_F(PostgreSQLServedDatabase, AnotherProgramsCheckoutIsToldToAClient) {
  ASSERT_TRUE(m_bOpened);
  AnotherProgramsCheckoutIsToldToAClient();
}
TEST_F(MariaDbServedDatabase, AnotherProgramsCheckoutIsToldToAClient) {
  ASSERT_TRUE(m_bOpened);
  AnotherProgramsCheckoutIsToldToAClient();
}

TEST_F(SQLiteServedDatabase, AClientsNewHomonymNumbersTheStoredOneWithItsRight) {
  ASSERT_TRUE(m_bOpened);
  AClientsNewHomonymNumbersTheStoredOneWithItsRight();
}
TEST_F(PostgreSQLServedDatabase, AClientsNewHomonymNumbersTheStoredOneWithItsRight) {
  ASSERT_TRUE(m_bOpened);
  AClientsNewHomonymNumbersTheStoredOneWithItsRight();
}
TEST_F(MariaDbServedDatabase, AClientsNewHomonymNumbersTheStoredOneWithItsRight) {
  ASSERT_TRUE(m_bOpened);
  AClientsNewHomonymNumbersTheStoredOneWithItsRight();
}

}  // namespace

TEST_F(SQLiteServedDatabase, AClientsSaveTakesHisStoredRights) { AClientsSaveTakesHisStoredRights(); }
TEST_F(SQLiteServedDatabase, AClientsExportIsJudgedByHisRowAsStoredNow) { AClientsExportIsJudgedByHisRowAsStoredNow(); }
TEST_F(SQLiteServedDatabase, AClientsExportIsRefusedWhereHisRowCannotBeRead) {
  AClientsExportIsRefusedWhereHisRowCannotBeRead();
}
TEST_F(PostgreSQLServedDatabase, AClientsExportIsJudgedByHisRowAsStoredNow) {
  AClientsExportIsJudgedByHisRowAsStoredNow();
}
TEST_F(MariaDbServedDatabase, AClientsExportIsJudgedByHisRowAsStoredNow) { AClientsExportIsJudgedByHisRowAsStoredNow(); }
TEST_F(PostgreSQLServedDatabase, AClientsSaveTakesHisStoredRights) { AClientsSaveTakesHisStoredRights(); }
TEST_F(MariaDbServedDatabase, AClientsSaveTakesHisStoredRights) { AClientsSaveTakesHisStoredRights(); }
TEST_F(SQLiteServedDatabase, TwoClientsAskingForIDsAtOnceAreEachJudgedByTheirOwnRow) {
  TwoClientsAskingForIDsAtOnceAreEachJudgedByTheirOwnRow();
}
TEST_F(PostgreSQLServedDatabase, TwoClientsAskingForIDsAtOnceAreEachJudgedByTheirOwnRow) {
  TwoClientsAskingForIDsAtOnceAreEachJudgedByTheirOwnRow();
}
TEST_F(MariaDbServedDatabase, TwoClientsAskingForIDsAtOnceAreEachJudgedByTheirOwnRow) {
  TwoClientsAskingForIDsAtOnceAreEachJudgedByTheirOwnRow();
}
TEST_F(SQLiteServedDatabase, ADeletionOfASaveNotBegunIsTakenBack) { ADeletionOfASaveNotBegunIsTakenBack(); }
TEST_F(PostgreSQLServedDatabase, ADeletionOfASaveNotBegunIsTakenBack) { ADeletionOfASaveNotBegunIsTakenBack(); }
TEST_F(MariaDbServedDatabase, ADeletionOfASaveNotBegunIsTakenBack) { ADeletionOfASaveNotBegunIsTakenBack(); }

// bob's client saves his change of the entry 100 while the database ends
// the server's session as the entry's rows are written and takes no new
// session: the save fails, and the entry cannot be read again either. bob
// is told his save failed; the served document keeps nothing of his change
// for the window: the entry holds no change and is left to be read again.
// Once the database takes sessions again and the window's connection is
// back, the window's own save stores nothing bob sent, as another program
// instance reads it, and the entry reads as stored.
TEST_F(PostgreSQLServedDatabase, AClientsEntryNotReadAgainIsLeftToNoSave) {
  std::string bob;
  ASSERT_NO_FATAL_FAILURE(LogOnBobWith100Loaded(bob));
  bool invalidated = false;
  const std::wstring note100 = Note(100);
  tsServedClient client;
  tcEntry* bobs100 = OpenClientHolding(client, L"bob", 100);
  ASSERT_TRUE(bobs100);
  const std::wstring before = StoredEntries(Source());
  const std::wstring served100 = Result("io.LoadEntry", With(bob, "\"entryid\":\"100\"")).get<std::wstring>(L"entry", L"");
  ASSERT_FALSE(served100.empty());
  ASSERT_NO_FATAL_FAILURE(CutAtTheFirstTreeRow());
  // The reconnect given up asks for the backup and the program's end,
  // which the window would answer. The backup is the window's user's work:
  // what bob sent and the server did not store is out of the document by
  // the time it is written.
  tsScopedStorageWindows storage;
  std::vector<std::string> asked;
  bool backupHeldBobs = false;
  storage->createAutoBackup = [&] {
    asked.push_back("backup");
    tcEntry* e = EntryOf(100);
    backupHeldBobs = !e || e->HasChanged() || (e->GetNumChildren() > 0 && Note(100) == L"by bob");
  };
  storage->exitApplication = [&asked] { asked.push_back("exit"); };
  // The backup is not written here (its failure was the window's to tell):
  // the window's user is not told that his work is in one.
  storage->backupWritten = false;
  tcTestReporter window;
  struct tsOwnerBack {
    tcIO& io;
    tiReporter* was;
    ~tsOwnerBack() { io.SetOwnerReporter(was); }
  } ownerBack{m_io, m_io.GetOwnerReporter()};
  m_io.SetOwnerReporter(&window);
  std::wstring heard;
  bool told = true;
  GivingUpAtOnce([&] { told = client.SaveNote(bobs100, L"by bob", heard); });
  ASSERT_NO_FATAL_FAILURE(CutNoMore());
  EXPECT_FALSE(told) << "bob was told it was saved";
  EXPECT_EQ((std::vector<std::string>{"backup", "exit"}), asked) << "the reconnect was not given up";
  std::vector<std::wstring> windowHeard;
  for (const auto& report : window.Reports()) windowHeard.push_back(report.text);
  EXPECT_EQ(std::vector<std::wstring>{loc::Tr("ODBC_GIVEN_UP_DURING_CLIENTS_SAVE_NO_BACKUP")}, windowHeard)
      << "the window's user was told of a backup that was not written";
  EXPECT_FALSE(backupHeldBobs) << "the window's backup was written with bob's unsaved change";
  EXPECT_TRUE(bobs100->HasChanged()) << "his change left his window";
  ASSERT_TRUE(EntryOf(100));
  EXPECT_FALSE(EntryOf(100)->HasChanged()) << "left to the window's save";
  EXPECT_FALSE(m_io.IsNodeLoaded(EntryOf(100))) << "an entry not read again taken for read";

  // The window's connection back, as its reconnect brings it. bob, who
  // still holds the entry, is served it as stored, read from the
  // database: not the emptied entry the server kept.
  ASSERT_TRUE(m_io.Runner().Reconnect());
  EXPECT_EQ(served100, Result("io.LoadEntry", With(bob, "\"entryid\":\"100\"")).get<std::wstring>(L"entry", L""))
      << "the entry was served as the server kept it";
  ASSERT_LT(0, EntryOf(100)->GetNumChildren());
  EXPECT_EQ(note100, Note(100));
  // The window's own save.
  std::vector<tcEntry*> saved;
  EXPECT_EQ(0, m_io.Save(saved));
  EXPECT_EQ(before, StoredEntries(Source())) << "the window's save wrote what bob sent";
  ASSERT_TRUE(m_io.LoadEntry(EntryOf(100), invalidated));
  ASSERT_LT(0, EntryOf(100)->GetNumChildren());
  EXPECT_EQ(note100, Note(100));
  Result("io.ReleaseCheckouts", With(bob, ""));
}

// bob's client stores a new entry while the database ends the server's
// session as its rows are written and takes no new session: the reconnect
// is given up. The automatic backup written then is the window's user's
// work: it holds the window's own new entry, not yet saved, and not bob's,
// which the server did not store (he keeps it in his window, told the save
// failed). The window's user is told, through the window's reporter, that
// the document can no longer be saved to the database and that the backup
// was written, before the program ends; and before that, as the reconnect
// begins, that the connection is being made again (the reconnect's window,
// shown by the window's reporter, not the client's). Before, bob's new
// entry was still in the document when the backup was written, to be taken
// out only after the save had returned, and the program ended untold; the
// reconnect went to the client's reporter, which shows nothing, the window
// frozen meanwhile.
TEST_F(PostgreSQLServedDatabase, ANewEntryOfAClientsSaveGivenUpIsNotInTheBackup) {
  ASSERT_TRUE(m_bOpened);
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}}));
  ASSERT_TRUE(m_io.TakeUsersChanges());
  const std::string bob = Logon("bob");
  ASSERT_FALSE(bob.empty());
  // The window's own new entry, not saved yet.
  tcEntry* own = WindowsNewEntry(L"the window's own");
  ASSERT_NE(nullptr, own);
  const uint32_t ownID = own->GetID();
  const std::wstring before = StoredEntries(Source());
  ASSERT_NO_FATAL_FAILURE(CutAtTheFirstTreeRow());
  bool heldBobs = true, heldOwn = false;
  tsWatchedEnding ending(m_io, [&] {
    heldBobs = !m_doc.GetSection(0)->FindEntries(L"by bob, new").empty();
    heldOwn = m_doc.FindNodeInTree(ownID) == own;
  });
  std::vector<std::string>& asked = ending.asked;
  const std::wstring& givenUp = ending.givenUp;
  // bob's new entry, his own record of it, stored through the server.
  tcDocument made;
  made.GetDTD()->CopyFrom(*m_doc.GetDTD());
  tcNode* e = made.AllocateElementWithID(made.GetDTD()->GetElementByID(4), 10485760);
  e->SetAttributeSByID(1, L"by bob, new");
  e->AddChildLast(made.AllocateElementWithID(made.GetDTD()->GetElementByID(5), 10485761));
  std::wstring hex;
  ASSERT_TRUE(tWriteNodeToHex(e, true, hex));
  tDeleteNode(e);
  tcPTree r;
  GivingUpAtOnce([&] {
    r = Result("io.SaveEntries", With(bob, "\"Changed\":[],\"New\":[{\"NodeID\":\"10485760\",\"NodeData\":\"" +
                                               tToUTF8(hex) + "\"}]"));
  }, true);
  ASSERT_NO_FATAL_FAILURE(CutNoMore());
  std::string all;
  tWriteReplyJSON(r, all);
  EXPECT_TRUE(r.get_child_optional(L"Refused")) << "answered as stored: " << all;
  EXPECT_EQ((std::vector<std::string>{"backup", "told, exit"}), asked)
      << "the reconnect was not given up, or the window's user was not told";
  EXPECT_FALSE(heldBobs) << "the window's backup was written with bob's new entry the server did not store";
  EXPECT_EQ(std::string::npos, all.find(tToUTF8(givenUp))) << "the client was told the window's end";
  EXPECT_TRUE(heldOwn) << "the window's backup was written without the window's own new entry";
  EXPECT_EQ(std::vector<std::wstring>{loc::Tr("ODBC_RECONNECTING")}, ending.window.shown)
      << "the window's user was not shown the reconnect";
  EXPECT_TRUE(m_doc.GetSection(0)->FindEntries(L"by bob, new").empty()) << "bob's new entry stayed served";
  ASSERT_TRUE(m_io.Runner().Reconnect());
  EXPECT_EQ(before, StoredEntries(Source())) << "the database changed";
}

// bob's client saves the entry 100 under a headword of his while the
// database ends the server's session as the entry's rows are written and
// takes no new session: neither the entry nor its stored header can be
// read again, and the served document shows his headword, which was never
// stored. The entry is marked to be read, header and all: once the
// window's connection is back, its next load shows the stored headword,
// as its content, whoever loads it: the window, or a request of another
// client of the server (carl's session), which is handed the stored
// headword and whose load tells the windows. Before, only the content was
// read again, and the entry kept bob's headword in the lists until the
// document was opened again; then the window's load alone read the
// header, and carl was handed bob's headword.
class PostgreSQLServedUnreadHeadword : public PostgreSQLServedDatabase,
                                       public ::testing::WithParamInterface<const char*> {};

TEST_P(PostgreSQLServedUnreadHeadword, AClientsUnreadHeadwordIsReadWithTheEntry) {
  const bool byClient = std::string(GetParam()) == "carl";
  std::string bob;
  ASSERT_NO_FATAL_FAILURE(LogOnBobWith100Loaded(bob));
  bool invalidated = false;
  const std::wstring stored = EntryOf(100)->GetLemmaSignL(), note100 = Note(100);
  tsServedClient client;
  tcEntry* bobs100 = OpenClientHolding(client, L"bob", 100);
  ASSERT_TRUE(bobs100);
  bobs100->SetLemmaSign(L"bob's headword");
  ASSERT_NO_FATAL_FAILURE(CutAtTheFirstTreeRow());
  tsScopedStorageWindows storage;
  std::wstring heard;
  bool told = true;
  GivingUpAtOnce([&] { told = client.SaveNote(bobs100, L"by bob", heard); });
  ASSERT_NO_FATAL_FAILURE(CutNoMore());
  EXPECT_FALSE(told) << "bob was told it was saved";
  ASSERT_TRUE(EntryOf(100));
  EXPECT_FALSE(EntryOf(100)->HasChanged()) << "left to the window's save";
  // The window's connection back, as its reconnect brings it: the entry's
  // next load.
  ASSERT_TRUE(m_io.Runner().Reconnect());
  if (byClient) {
    {
      std::lock_guard<std::mutex> guard(serverServices->changedMutex);
      serverServices->changed.clear();
    }
    tsServedClient carl;
    doubles.messages->logonAnswer = [](const std::wstring&, std::wstring& u, std::wstring& password) {
      u = L"carl";
      password = L"pw";
      return true;
    };
    ASSERT_EQ(1, carl.io.OpenDatasource(L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/"));
    int percent = 0;
    ASSERT_EQ(0, carl.io.LoadDictionary(percent));
    auto* carls100 = static_cast<tcEntry*>(carl.doc.FindNodeInTree(100));
    ASSERT_TRUE(carls100);
    ASSERT_TRUE(carl.io.LoadEntry(carls100, invalidated)) << "carl's load refused";
    carls100 = static_cast<tcEntry*>(carl.doc.FindNodeInTree(100));
    ASSERT_TRUE(carls100);
    EXPECT_EQ(stored, carls100->GetLemmaSignL()) << "carl was handed a headword never stored";
    EXPECT_EQ(note100, carls100->GetChild(0)->GetAttributeSByID(3));
    EXPECT_EQ(1u, serverServices->Changed().count(100)) << "the windows were not told of the headword";
  } else {
    ASSERT_TRUE(m_io.LoadEntry(EntryOf(100), invalidated));
  }
  EXPECT_EQ(stored, EntryOf(100)->GetLemmaSignL()) << "the entry kept a headword never stored";
  EXPECT_EQ(note100, Note(100));
  EXPECT_TRUE(m_doc.GetSection(0)->FindEntries(L"bob's headword").empty()) << "listed under bob's headword";
  Result("io.ReleaseCheckouts", With(bob, ""));
}

INSTANTIATE_TEST_SUITE_P(LoadedBy, PostgreSQLServedUnreadHeadword, ::testing::Values("window", "carl"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A client's save of the whole document is judged by the rights of the
// window's user, anna, as the database holds them: her own session has
// taken her right to add entries. The save stores the window's changed
// note and leaves out its new entry, and the client is answered so: the
// new entry named as left unstored, with what the save said of it, the
// entry kept in the window, new and unsaved. bob, logged on to the server
// with every right meanwhile, changes nothing of that: the whole save is
// the window's. Before, the client heard only that the document was saved.
void ServedDatabase::AWholeSaveAnswersWhatItLeftUnstored() {
  ServedDatabase& t = *this;
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"anna", {PRIV_ADDENTRIES}}, {L"bob", {}}}));
  const std::string bob = t.Logon("bob");
  ASSERT_FALSE(bob.empty());
  SaveWholeAsTheProgram();
  bool invalidated = false;
  ASSERT_TRUE(t.m_io.LoadEntry(t.EntryOf(100), invalidated));
  ASSERT_TRUE(t.WindowEdits(100));
  t.EntryOf(100)->GetChild(0)->SetAttributeSByID(3, L"changed by the window");
  t.EntryOf(100)->SetChanged(true, true);
  tcEntry* fresh = t.WindowsNewEntry(L"the window's new");
  ASSERT_NE(nullptr, fresh);
  const uint32_t freshID = fresh->GetID();
  std::set<uint32_t> refused;
  std::wstring why;
  EXPECT_TRUE(tDocServerLogic()->SaveDocument(&refused, &why));
  EXPECT_EQ(std::set<uint32_t>{freshID}, refused) << "the client was not answered what was left unstored";
  EXPECT_NE(std::wstring::npos, why.find(loc::Tr("ODBCSAVE_ENTRIES_REFUSED").substr(0, 30)))
      << "not told why: " << tToUTF8(why);
  EXPECT_EQ(L"changed by the window", t.StoredNote(100)) << "the rest of the save was not stored";
  EXPECT_EQ(std::wstring::npos, StoredEntries(t.Source()).find(L"the window's new")) << "the refused entry was stored";
  ASSERT_EQ(fresh, t.m_doc.FindNodeInTree(freshID)) << "the window's user lost his new entry";
  EXPECT_TRUE(fresh->IsNew()) << "the window's new entry was taken for stored";
}

// A client's save of the whole document, judged by the window's user
// anna's rights as stored (her own session has taken her right to add
// entries), leaves out the window's new entry, whose headword is long; the
// window has also changed 101 in memory, which anna's own session then
// changed and saved too. The client is answered why the new entry was left
// out, that reason first and whole (the long headword and all); what the
// save's poll finds of the window's own change of 101 goes to the window's
// user, through the window's messages, never into the client's answer.
void ServedDatabase::AWholeSaveTellsTheClientWhyAndTheWindowItsConflicts() {
  ServedDatabase& t = *this;
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"anna", {PRIV_ADDENTRIES}}, {L"bob", {}}}));
  SaveWholeAsTheProgram();
  ASSERT_NO_FATAL_FAILURE(t.ChangedHereAndElsewhere(101));
  std::wstring headword;
  while (headword.size() < 600) headword += L"the window's new ";
  tcEntry* fresh = t.WindowsNewEntry(headword.c_str());
  ASSERT_NE(nullptr, fresh);
  tcWindowsMessages window;
  std::set<uint32_t> refused;
  std::wstring why;
  tDocServerLogic()->SaveDocument(&refused, &why);
  EXPECT_EQ(std::set<uint32_t>{fresh->GetID()}, refused);
  const std::wstring reason = loc::Tr("ODBCSAVE_ENTRIES_REFUSED");
  EXPECT_EQ(0u, why.find(reason.substr(0, reason.find(L"["))))
      << "the reason does not come first: " << tToUTF8(why);
  EXPECT_NE(std::wstring::npos, why.find(L"[" + headword.substr(0, 500) + L"]")) << tToUTF8(why);
  EXPECT_EQ(std::wstring::npos, why.find(L"modified by someone else")) << tToUTF8(why);
  const std::wstring windowHeard = window.Heard();
  EXPECT_NE(std::wstring::npos, windowHeard.find(L"modified by someone else")) << tToUTF8(windowHeard);
  EXPECT_NE(std::wstring::npos, windowHeard.find(L"[101]")) << tToUTF8(windowHeard);
  EXPECT_EQ(std::wstring::npos, windowHeard.find(headword.substr(0, 100))) << "the client's answer told to the window";
  ASSERT_EQ(fresh, t.m_doc.FindNodeInTree(fresh->GetID())) << "the window's user lost his new entry";
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(t.Source(), {{L"anna", {}}, {L"bob", {}}}));
}

TEST_F(SQLiteServedDatabase, AWholeSaveTellsTheClientWhyAndTheWindowItsConflicts) {
  AWholeSaveTellsTheClientWhyAndTheWindowItsConflicts();
}
TEST_F(PostgreSQLServedDatabase, AWholeSaveTellsTheClientWhyAndTheWindowItsConflicts) {
  AWholeSaveTellsTheClientWhyAndTheWindowItsConflicts();
}
TEST_F(MariaDbServedDatabase, AWholeSaveTellsTheClientWhyAndTheWindowItsConflicts) {
  AWholeSaveTellsTheClientWhyAndTheWindowItsConflicts();
}
TEST_F(SQLiteServedDatabase, AWholeSaveAnswersWhatItLeftUnstored) {
  ASSERT_TRUE(m_bOpened);
  AWholeSaveAnswersWhatItLeftUnstored();
}
TEST_F(PostgreSQLServedDatabase, AWholeSaveAnswersWhatItLeftUnstored) {
  ASSERT_TRUE(m_bOpened);
  AWholeSaveAnswersWhatItLeftUnstored();
}
TEST_F(MariaDbServedDatabase, AWholeSaveAnswersWhatItLeftUnstored) {
  ASSERT_TRUE(m_bOpened);
  AWholeSaveAnswersWhatItLeftUnstored();
}

// A client's save of the whole document, with the window's user at the
// program, while the database ends the server's session as the window's
// new entry's rows are written and takes no new session: the reconnect is
// shown to the window's user (the reconnect's window, through his own
// reporter, not the client's), and given up; the automatic backup, with
// the window's new entry, and the program's end wait until the save is
// over, and the window's user is told why his program ends before it does.
// The client is answered that the save failed. Before, the reconnect went
// to the client's reporter, which shows nothing, and the backup and the
// program's end came inside the save, the window's user untold.
TEST_F(PostgreSQLServedDatabase, AWholeSaveGivenUpEndsOnceItIsOver) {
  ASSERT_TRUE(m_bOpened);
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}}));
  ASSERT_TRUE(m_io.TakeUsersChanges());
  const std::string bob = Logon("bob");
  ASSERT_FALSE(bob.empty());
  std::vector<std::string> asked;
  SaveWholeAsTheProgram([&asked] { asked.push_back("save over"); });
  tcEntry* own = WindowsNewEntry(L"the window's own");
  ASSERT_NE(nullptr, own);
  const uint32_t ownID = own->GetID();
  const std::wstring before = StoredEntries(Source());
  ASSERT_NO_FATAL_FAILURE(CutAtTheFirstTreeRow());
  bool heldOwn = false;
  tsWatchedEnding ending(m_io, [&] { heldOwn = m_doc.FindNodeInTree(ownID) == own; }, &asked);
  const std::wstring& givenUp = ending.givenUp;
  bool saved = true;
  std::set<uint32_t> refused;
  std::wstring why;
  GivingUpAtOnce([&] { saved = tDocServerLogic()->SaveDocument(&refused, &why); }, true);
  ASSERT_NO_FATAL_FAILURE(CutNoMore());
  EXPECT_FALSE(saved) << "answered as saved";
  EXPECT_NE(L"", why) << "the client was not told why";
  EXPECT_EQ(std::wstring::npos, why.find(givenUp)) << "the client was told the window's end";
  EXPECT_EQ((std::vector<std::string>{"save over", "backup", "told, exit"}), asked)
      << "the reconnect was not given up, the ending did not wait for the save, or the window's user was not told";
  EXPECT_TRUE(heldOwn) << "the window's backup was written without the window's own new entry";
  EXPECT_EQ(std::vector<std::wstring>{loc::Tr("ODBC_RECONNECTING")}, ending.window.shown)
      << "the window's user was not shown the reconnect";
  ASSERT_TRUE(m_io.Runner().Reconnect());
  EXPECT_EQ(before, StoredEntries(Source())) << "the database changed";
}

TEST_F(SQLiteServedDatabase, AClientsSaveKeepsTheErrorTextsItWasNeverShown) {
  AClientsSaveKeepsTheErrorTextsItWasNeverShown();
}
TEST_F(PostgreSQLServedDatabase, AClientsSaveKeepsTheErrorTextsItWasNeverShown) {
  AClientsSaveKeepsTheErrorTextsItWasNeverShown();
}
TEST_F(MariaDbServedDatabase, AClientsSaveKeepsTheErrorTextsItWasNeverShown) {
  AClientsSaveKeepsTheErrorTextsItWasNeverShown();
}
TEST_F(SQLiteServedDatabase, WhatAnotherSessionTookCountsAtTheNextReadWhileTheWindowIsBusy) {
  WhatAnotherSessionTookCountsAtTheNextReadWhileTheWindowIsBusy();
}
TEST_F(PostgreSQLServedDatabase, WhatAnotherSessionTookCountsAtTheNextReadWhileTheWindowIsBusy) {
  WhatAnotherSessionTookCountsAtTheNextReadWhileTheWindowIsBusy();
}
TEST_F(MariaDbServedDatabase, WhatAnotherSessionTookCountsAtTheNextReadWhileTheWindowIsBusy) {
  WhatAnotherSessionTookCountsAtTheNextReadWhileTheWindowIsBusy();
}
TEST_F(SQLiteServedDatabase, TheUsersReadAgainForAReadAreToldOnTheWindowsThread) {
  TheUsersReadAgainForAReadAreToldOnTheWindowsThread();
}
TEST_F(PostgreSQLServedDatabase, TheUsersReadAgainForAReadAreToldOnTheWindowsThread) {
  TheUsersReadAgainForAReadAreToldOnTheWindowsThread();
}
TEST_F(SQLiteServedDatabase, TheProgramsUsersReadForAReadIsHeardOnTheWindowsThread) {
  TheProgramsUsersReadForAReadIsHeardOnTheWindowsThread();
}
TEST_F(SQLiteServedDatabase, AClientsReadKeepsTheWindowsUnsavedUsers) { AUsersReadKeepsTheWindowsUnsavedUsers(true); }
TEST_F(SQLiteServedDatabase, ThePollKeepsTheWindowsUnsavedUsers) { AUsersReadKeepsTheWindowsUnsavedUsers(false); }
TEST_F(PostgreSQLServedDatabase, AClientsReadKeepsTheWindowsUnsavedUsers) { AUsersReadKeepsTheWindowsUnsavedUsers(true); }
TEST_F(PostgreSQLServedDatabase, ThePollKeepsTheWindowsUnsavedUsers) { AUsersReadKeepsTheWindowsUnsavedUsers(false); }
TEST_F(MariaDbServedDatabase, AClientsReadKeepsTheWindowsUnsavedUsers) { AUsersReadKeepsTheWindowsUnsavedUsers(true); }
TEST_F(MariaDbServedDatabase, ThePollKeepsTheWindowsUnsavedUsers) { AUsersReadKeepsTheWindowsUnsavedUsers(false); }
TEST_F(MariaDbServedDatabase, TheUsersReadAgainForAReadAreToldOnTheWindowsThread) {
  TheUsersReadAgainForAReadAreToldOnTheWindowsThread();
}
// The database ends the served document's connection: carl's next read
// past the interval of the users' mark cannot ask whether another session
// changed the users, and is refused, saying why, where it was judged by
// the rights the server held. Once the window's poll has connected again,
// the next read asks again and is answered.
TEST_F(PostgreSQLServedDatabase, AReadWhoseUsersCannotBeAskedIsRefused) {
  std::string sid;
  ASSERT_NO_FATAL_FAILURE(CarlLoggedOnRaw(sid));
  bool invalidated = false;
  ASSERT_TRUE(EntryOf(100) && m_io.LoadEntry(EntryOf(100), invalidated));
  ASSERT_TRUE(tEndPgSession(*s_server, *m_io.Connection().Main()));
  const auto read = [&] {
    m_usersMarkMs += 1000;
    return Result("GetEntryStructuredJSON", With(sid, "\"id\":\"100\""));
  };
  const tcPTree refused = read();
  EXPECT_EQ(L"", refused.get<std::wstring>(L"entryjson", L"")) << "read by the rights the server held";
  EXPECT_EQ(loc::Tr("SERVER_USERS_UNREAD"), refused.get<std::wstring>(L"refused", L""));
  // The search page the same.
  m_usersMarkMs += 1000;
  const tsHttpReply page = tHttp(m_port, "GET", "/?q=a", "", {{"Cookie", "authsessionid=" + sid}});
  EXPECT_NE(std::string::npos, page.body.find("<p>" + tToUTF8(loc::Tr("SERVER_USERS_UNREAD")) + "</p>")) << page.body;
  EXPECT_TRUE(m_io.IOUpdate()) << "the window's poll did not connect again";
  EXPECT_NE(L"", read().get<std::wstring>(L"entryjson", L""));
}

TEST_F(SQLiteServedDatabase, AReadAfterALogOnNotAnsweredLogsNobodyOnUnasked) {
  AReadAfterALogOnNotAnsweredLogsNobodyOnUnasked();
}
TEST_F(PostgreSQLServedDatabase, AReadAfterALogOnNotAnsweredLogsNobodyOnUnasked) {
  AReadAfterALogOnNotAnsweredLogsNobodyOnUnasked();
}
TEST_F(SQLiteServedDatabase, TheWindowsUserIsAskedToLogOnAgainWhileRequestsGoOn) {
  TheWindowsUserIsAskedToLogOnAgainWhileRequestsGoOn();
}
TEST_F(PostgreSQLServedDatabase, TheWindowsUserIsAskedToLogOnAgainWhileRequestsGoOn) {
  TheWindowsUserIsAskedToLogOnAgainWhileRequestsGoOn();
}
TEST_F(MariaDbServedDatabase, TheWindowsUserIsAskedToLogOnAgainWhileRequestsGoOn) {
  TheWindowsUserIsAskedToLogOnAgainWhileRequestsGoOn();
}
TEST_F(SQLiteServedDatabase, AClientsCheckoutLeavesTheUsersToTheWindowsThread) {
  AClientsCheckoutLeavesTheUsersToTheWindowsThread();
}
TEST_F(PostgreSQLServedDatabase, AClientsCheckoutLeavesTheUsersToTheWindowsThread) {
  AClientsCheckoutLeavesTheUsersToTheWindowsThread();
}
TEST_F(MariaDbServedDatabase, AClientsCheckoutLeavesTheUsersToTheWindowsThread) {
  AClientsCheckoutLeavesTheUsersToTheWindowsThread();
}
TEST_F(SQLiteServedDatabase, ThePollAndARequestNeverMeetOnTheMainConnection) {
  ThePollAndARequestNeverMeetOnTheMainConnection();
}
TEST_F(PostgreSQLServedDatabase, ThePollAndARequestNeverMeetOnTheMainConnection) {
  ThePollAndARequestNeverMeetOnTheMainConnection();
}
TEST_F(MariaDbServedDatabase, ThePollAndARequestNeverMeetOnTheMainConnection) {
  ThePollAndARequestNeverMeetOnTheMainConnection();
}
TEST_F(SQLiteServedDatabase, AFailedSaveIsAnsweredAsFailed) { AFailedSaveIsAnsweredAsFailed(); }
TEST_F(PostgreSQLServedDatabase, AFailedSaveIsAnsweredAsFailed) { AFailedSaveIsAnsweredAsFailed(); }
TEST_F(MariaDbServedDatabase, AFailedSaveIsAnsweredAsFailed) { AFailedSaveIsAnsweredAsFailed(); }
TEST_F(SQLiteServedDatabase, TheMarkupOfAHiddenFieldReachesNoReader) { TheMarkupOfAHiddenFieldReachesNoReader(); }
TEST_F(PostgreSQLServedDatabase, TheMarkupOfAHiddenFieldReachesNoReader) { TheMarkupOfAHiddenFieldReachesNoReader(); }
TEST_F(SQLiteServedDatabase, TheKeptSpellingOfAHiddenFieldReachesNoReader) { TheKeptSpellingOfAHiddenFieldReachesNoReader(); }
TEST_F(PostgreSQLServedDatabase, TheKeptSpellingOfAHiddenFieldReachesNoReader) {
  TheKeptSpellingOfAHiddenFieldReachesNoReader();
}
TEST_F(SQLiteServedDatabase, AClientThatNeverAsksForOrdersKeepsTheStoredOnes) {
  AClientThatNeverAsksForOrdersKeepsTheStoredOnes();
}
TEST_F(PostgreSQLServedDatabase, AClientThatNeverAsksForOrdersKeepsTheStoredOnes) {
  AClientThatNeverAsksForOrdersKeepsTheStoredOnes();
}
TEST_F(SQLiteServedDatabase, AClientsNewNodeLeavesANumberFieldWithoutAValueSo) {
  AClientsNewNodeLeavesANumberFieldWithoutAValueSo();
}
TEST_F(PostgreSQLServedDatabase, AClientsNewNodeLeavesANumberFieldWithoutAValueSo) {
  AClientsNewNodeLeavesANumberFieldWithoutAValueSo();
}
TEST_F(MariaDbServedDatabase, AClientsNewNodeLeavesANumberFieldWithoutAValueSo) {
  AClientsNewNodeLeavesANumberFieldWithoutAValueSo();
}
TEST_F(SQLiteServedDatabase, AClientsSaveLeavesANumberFieldWithoutAValueSo) {
  AClientsSaveLeavesANumberFieldWithoutAValueSo();
}
TEST_F(PostgreSQLServedDatabase, AClientsSaveLeavesANumberFieldWithoutAValueSo) {
  AClientsSaveLeavesANumberFieldWithoutAValueSo();
}

// The window purges carl (the users dialog's Purge) and saves: his row
// stays, marked deleted, so that no session logs on as him; the window
// does not get him back as a live user at its next read. Where another
// session changed the users between the purge and the save (bob's row, or
// carl's own), the read keeps him out and the save marks him deleted all
// the same; a change of carl's row there is told.
TEST_F(SQLiteServedDatabase, AUserPurgedHereCanNoLongerLogOn) {
  enum class teBetween { Nothing, BobChanged, CarlChanged };
  for (const teBetween between : {teBetween::Nothing, teBetween::BobChanged, teBetween::CarlChanged}) {
    SCOPED_TRACE(between == teBetween::Nothing      ? "saved at once"
                 : between == teBetween::BobChanged ? "bob changed elsewhere before the save"
                                                    : "carl changed elsewhere before the save");
    ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}, {L"carl", {}}}));
    ASSERT_TRUE(m_io.TakeUsersChanges());
    tcUserManager* users = m_doc.GetUserManager();
    ASSERT_TRUE(users->FindUserByName(L"carl"));
    const uint32_t carlID = users->FindUserByName(L"carl")->GetID();
    ASSERT_TRUE(users->RemoveUser(carlID));
    m_doc.SetDirty(true);
    m_doc.m_cUsersChanged = 1;
    tcWindowsMessages window;
    if (between != teBetween::Nothing) {
      if (between == teBetween::BobChanged)
        ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}}));
      else
        ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}, {L"carl", {}}},
                                                 [](tcUser& u) { u.SetNotes(L"changed elsewhere"); }));
      ASSERT_TRUE(m_io.TakeUsersChanges());
      const tcUser* back = users->FindUserByID(carlID);
      EXPECT_TRUE(!back || back->IsDeleted()) << "the read brought the purged, unsaved user back live";
      const std::wstring told = loc::TrFill("ODBC_USERS_CHANGED_HERE_AND_ELSEWHERE", {L"carl"});
      EXPECT_EQ(between == teBetween::CarlChanged, window.Heard().find(told) != std::wstring::npos)
          << tToUTF8(window.Heard());
    }
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, m_io.Save(saved));
    {
      tsInstance other(Source());
      const tcUser* stored = other.doc.GetUserManager()->FindUserByID(carlID);
      EXPECT_TRUE(!stored || stored->IsDeleted()) << "the save answered saved and left the purged user live";
    }
    tsUserSession carl(Source(), L"carl", L"pw");
    EXPECT_FALSE(carl.ok) << "the purged user logged on";
    // Another session's change of the users (it makes a new carl): read here.
    ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}}));
    ASSERT_TRUE(m_io.TakeUsersChanges());
    const tcUser* back = users->FindUserByID(carlID);
    EXPECT_TRUE(!back || back->IsDeleted()) << "the window's read brought the purged user back live";
  }
}

// The window holds an unsaved change of carl's notes only; anna's session
// then hides the senses' note from carl, or marks his account deleted.
// carl's client's read past the interval is judged by what the store
// took from him; the window keeps its notes on him.
void ServedDatabase::WhatWasTakenElsewhereCountsForAnUnsavedUser() {
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "carl marked deleted elsewhere" : "the note hidden from carl elsewhere");
    std::string sid;
    ASSERT_NO_FATAL_FAILURE(CarlLoggedOnRaw(sid));
    tcUserManager* users = m_doc.GetUserManager();
    users->FindUserByName(L"carl")->SetNotes(L"the window's note on carl");
    m_doc.SetDirty(true);
    m_doc.m_cUsersChanged = 1;
    if (deleted)
      ASSERT_NO_FATAL_FAILURE(
          SetStoredLacking(Source(), {{L"bob", {}}, {L"carl", {}}}, [](tcUser& u) { u.SetDeleted(true); }));
    else
      ASSERT_NO_FATAL_FAILURE(HideTheNoteFromCarl());
    m_usersMarkMs += 1000;
    const std::wstring json =
        Result("GetEntryStructuredJSON", With(sid, "\"id\":\"100\"")).get<std::wstring>(L"entryjson", L"");
    EXPECT_EQ(std::wstring::npos, json.find(L"geography")) << "carl's client was handed what his stored row denies him";
    if (deleted) EXPECT_TRUE(Logon("carl").empty()) << "carl, marked deleted elsewhere, logged on to the server";
    const tcUser* carl = nullptr;
    for (int i = 0; i < users->GetNumUsers(); ++i)
      if (users->GetUser(i)->GetName() == L"carl") carl = users->GetUser(i);
    ASSERT_TRUE(carl);
    EXPECT_EQ(L"the window's note on carl", carl->GetNotes()) << "the window's unsaved change of carl was lost";
    m_doc.m_cUsersChanged = 0;
    ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}, {L"carl", {}}}));
    ASSERT_TRUE(m_io.TakeUsersChanges());
  }
}
TEST_F(SQLiteServedDatabase, WhatWasTakenElsewhereCountsForAnUnsavedUser) {
  WhatWasTakenElsewhereCountsForAnUnsavedUser();
}
TEST_F(PostgreSQLServedDatabase, WhatWasTakenElsewhereCountsForAnUnsavedUser) {
  WhatWasTakenElsewhereCountsForAnUnsavedUser();
}
TEST_F(MariaDbServedDatabase, WhatWasTakenElsewhereCountsForAnUnsavedUser) {
  WhatWasTakenElsewhereCountsForAnUnsavedUser();
}

// Another session hides the senses' note from carl and from anna, the
// window's user, and the window reads that. The window's users page then
// gives both the note back without saving: neither carl's client (his read
// past the interval of the users' mark) nor anna's own window reads it,
// while the page shows the grants as set. Once the window saves, the
// grants are stored (a second session reads them) and count.
void ServedDatabase::AGrantNotSavedWidensNoRead() {
  std::string sid;
  ASSERT_NO_FATAL_FAILURE(CarlLoggedOnRaw(sid));
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}, {L"carl", {}}, {L"anna", {}}},
                                           [](tcUser& u) { u.SetAttrPrivileges(5, 3, 0); }));
  {
    tsUserSession admin(Source(), L"anna", L"secret");
    ASSERT_TRUE(admin.ok);
    admin.doc.GetUserManager()->FindUserByName(L"anna")->SetAttrPrivileges(5, 3, ATTRRIGHT_EDIT);
    admin.doc.m_cUsersChanged = 1;
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, admin.io.Save(saved));
  }
  ASSERT_TRUE(m_io.TakeUsersChanges());
  tcUserManager* users = m_doc.GetUserManager();
  tcUser* carl = users->FindUserByName(L"carl");
  tcUser* anna = users->FindUserByName(L"anna");
  ASSERT_TRUE(carl && anna && users->GetCurrentUser() == anna);
  const tcElement* sense = m_doc.GetDTD()->GetElementByID(5);
  ASSERT_TRUE(sense && sense->FindAttributeByID(3));
  const auto carlReadsTheNote = [&] {
    m_usersMarkMs += 1000;
    const std::wstring json =
        Result("GetEntryStructuredJSON", With(sid, "\"id\":\"100\"")).get<std::wstring>(L"entryjson", L"");
    EXPECT_NE(L"", json) << "carl's read refused";
    return json.find(L"geography") != std::wstring::npos;
  };
  const auto annaSeesTheNote = [&] { return !tFieldHiddenFromUser(&m_doc, sense, sense->FindAttributeByID(3)); };
  ASSERT_FALSE(carlReadsTheNote());
  ASSERT_FALSE(annaSeesTheNote());
  for (tcUser* u : {carl, anna}) u->SetAttrPrivileges(5, 3, ATTRRIGHT_SHOW | ATTRRIGHT_EDIT);
  m_doc.SetDirty(true);
  m_doc.m_cUsersChanged = 1;
  EXPECT_TRUE(carl->HasAttrPrivilegesAsSet(5, 3, ATTRRIGHT_SHOW)) << "the page lost the grant";
  EXPECT_FALSE(carlReadsTheNote()) << "a grant not saved widened carl's read";
  EXPECT_FALSE(annaSeesTheNote()) << "a grant not saved widened the window's own read";
  EXPECT_FALSE(ServedCarlSeesTheNote());
  std::vector<tcEntry*> saved;
  ASSERT_EQ(0, m_io.Save(saved));
  {
    tsUserSession other(Source(), L"anna", L"secret");
    ASSERT_TRUE(other.ok);
    const tcUser* stored = other.doc.GetUserManager()->FindUserByName(L"carl");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->HasAttrPrivileges(5, 3, ATTRRIGHT_SHOW)) << "the grant was not stored";
  }
  EXPECT_TRUE(carlReadsTheNote()) << "the stored grant does not count";
  EXPECT_TRUE(annaSeesTheNote()) << "the stored grant does not count for the window";
}
// A grant a session made and has not saved claims no ID: bob's row lacks
// the rights to add and edit entries (stored before he logged on); his
// session's users then give them to him, as the users page would,
// unsaved. His nodes made on a thread other than his window's, where his
// row is not read, take local IDs, more than a run of them (each run's end
// asks the rights again), and the counter every session claims from stays
// where it was.
void ServedDatabase::AGrantNotSavedClaimsNoID() {
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {PRIV_ADDENTRIES, PRIV_EDITENTRIES}}, {L"carl", {}}}));
  tsUserSession bob(Source(), L"bob", L"pw");
  ASSERT_TRUE(bob.ok);
  auto* window = dynamic_cast<tcODBCwassigner*>(m_doc.GetIDAssigner());
  auto* his = dynamic_cast<tcODBCwassigner*>(bob.doc.GetIDAssigner());
  ASSERT_TRUE(window && his);
  tcUser* user = bob.doc.GetUserManager()->GetCurrentUser();
  ASSERT_TRUE(user && !tUserHasPrivilege(PRIV_EDITENTRIES, &bob.doc));
  user->SetPrivilege(PRIV_ADDENTRIES);
  user->SetPrivilege(PRIV_EDITENTRIES);
  bob.doc.m_cUsersChanged = 1;
  EXPECT_FALSE(tUserHasPrivilege(PRIV_EDITENTRIES, &bob.doc)) << "a grant not saved counts";
  const uint32_t counter = window->NextIDInDatabase();
  ASSERT_NE(0u, counter);
  uint32_t lowest = UINT32_MAX;
  bool offTheWindowsThread = false;
  std::thread([&] {
    offTheWindowsThread = !wxIsMainThread();
    for (int i = 0; i < 450; ++i) lowest = std::min(lowest, his->AssignID());
  }).join();
  ASSERT_TRUE(offTheWindowsThread);
  EXPECT_GT(lowest, tcIDAssigner::kLastOutsideID) << "an ID claimed by a grant not saved";
  EXPECT_EQ(counter, window->NextIDInDatabase()) << "bob's nodes moved the stored counter";
}
// The window adds zed, as the users dialog does, and has not saved: the
// server logs nobody on as him, by his password or by another, nor reads
// for him; carl, stored, logs on beside. Once the window saves, another
// session finds zed stored and the server logs him on.
void ServedDatabase::AUserNotSavedCannotLogOn() {
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}, {L"carl", {}}}));
  ASSERT_TRUE(m_io.TakeUsersChanges());
  tcUserManager* users = m_doc.GetUserManager();
  ASSERT_TRUE(users->AddUser(L"zed", L"pw"));
  m_doc.m_cUsersChanged = 1;
  m_doc.SetDirty(true);
  EXPECT_EQ("", Logon("zed")) << "a user not saved logged on to the server";
  EXPECT_EQ("", tToUTF8(AuthResult("zed", "wrong").get<std::wstring>(L"authsessionid", L"")));
  EXPECT_NE("", Logon("carl")) << "a stored user was refused beside him";
  m_usersMarkMs += 1000;
  ASSERT_TRUE(m_io.TakeUsersChanges());
  EXPECT_EQ("", Logon("zed")) << "the users read again let a user not saved log on";
  std::vector<tcEntry*> saved;
  ASSERT_EQ(0, m_io.Save(saved));
  {
    tsUserSession other(Source(), L"zed", L"pw");
    ASSERT_TRUE(other.ok) << "zed was not stored";
  }
  const std::string sid = Logon("zed");
  ASSERT_NE("", sid) << "a saved user could not log on";
  EXPECT_NE(L"", Result("GetEntryStructuredJSON", With(sid, "\"id\":\"100\"")).get<std::wstring>(L"entryjson", L""));
}
TEST_F(SQLiteServedDatabase, AUserNotSavedCannotLogOn) { AUserNotSavedCannotLogOn(); }
TEST_F(PostgreSQLServedDatabase, AUserNotSavedCannotLogOn) { AUserNotSavedCannotLogOn(); }

// The window sets bob and carl new passwords, as the users dialog does
// (an old one may have leaked), and has not saved: the server logs each on
// only by a password both his row and the window accept, so by neither,
// also once the users were read again. Another session meanwhile stores
// carl a password of its own: the window's still differs, so that one does
// not log him on either. Once the window saves, its passwords log on, to
// the server and to another program instance, and the ones stored before
// no longer do.
void ServedDatabase::APasswordSetHereCountsOnceSaved() {
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}, {L"carl", {}}}));
  ASSERT_TRUE(m_io.TakeUsersChanges());
  tcUserManager* users = m_doc.GetUserManager();
  users->FindUserByName(L"bob")->SetPassword(L"bob-window");
  users->FindUserByName(L"carl")->SetPassword(L"carl-window");
  m_doc.m_cUsersChanged = 1;
  m_doc.SetDirty(true);
  struct tsTry {
    const char* user;
    const char* password;
    bool logsOn;
  };
  // Each stage's tries of a name begin with the one that logs on, and the
  // failures of a name and of the address stay within the free ones, so
  // that they never close the name.
  auto expect = [this](const char* stage, const std::vector<tsTry>& tries) {
    SCOPED_TRACE(stage);
    for (const tsTry& t : tries) {
      const std::string sid = tToUTF8(AuthResult(t.user, t.password).get<std::wstring>(L"authsessionid", L""));
      EXPECT_EQ(t.logsOn, !sid.empty()) << t.user << " by \"" << t.password << "\"";
      if (t.logsOn && !sid.empty())
        EXPECT_NE(L"", Result("GetEntryStructuredJSON", With(sid, "\"id\":\"100\"")).get<std::wstring>(L"entryjson", L""))
            << t.user << "'s session reads nothing";
    }
  };
  expect("set here, not saved", {{"bob", "pw", false}, {"bob", "bob-window", false},
                                 {"carl", "pw", false}, {"carl", "carl-window", false}});
  ASSERT_NO_FATAL_FAILURE(
      SetStoredLacking(Source(), {{L"bob", {}}, {L"carl", {}}}, [](tcUser& u) { u.SetPassword(L"carl-elsewhere"); }));
  m_usersMarkMs += 1000;
  ASSERT_TRUE(m_io.TakeUsersChanges());
  EXPECT_TRUE(users->FindUserByName(L"carl")->CheckPassword(L"carl-window")) << "the read dropped the window's password";
  EXPECT_TRUE(tCheckPasswordHash(L"carl-elsewhere", users->FindUserByName(L"carl")->GetStoredPasswordHashed()))
      << "the read did not take the password stored elsewhere";
  expect("read again", {{"bob", "pw", false}, {"carl", "carl-elsewhere", false}, {"carl", "carl-window", false}});
  std::vector<tcEntry*> saved;
  ASSERT_EQ(0, m_io.Save(saved));
  expect("saved", {{"bob", "bob-window", true}, {"bob", "pw", false},
                   {"carl", "carl-window", true}, {"carl", "carl-elsewhere", false}});
  tsUserSession other(Source(), L"bob", L"bob-window");
  EXPECT_TRUE(other.ok) << "another instance does not log bob on by the password saved";
}
TEST_F(SQLiteServedDatabase, APasswordSetHereCountsOnceSaved) { APasswordSetHereCountsOnceSaved(); }
TEST_F(PostgreSQLServedDatabase, APasswordSetHereCountsOnceSaved) { APasswordSetHereCountsOnceSaved(); }

// A session logged on stays while his user would be let in now, and ends
// (the server's log naming it) once he would not: removed or deleted, or
// his password changed, here (saved or not) or reset by an administrator's
// own program session and read here. Its next request is refused as a
// session that is gone is, and so is every one after; its check-out is
// free for anna's session, the changer's, which goes on throughout. The
// users changed are editors (no right to manage the users or the
// structure), anna an administrator. Rights taken that leave him in end
// nothing.
void ServedDatabase::ASessionEndsOnceItsUserWouldNotBeLetInNow() {
  const std::vector<const wchar_t*> names = {L"bob", L"carl", L"dora", L"emil", L"fritz", L"gus", L"hans", L"ida"};
  {
    tsUserSession admin(Source(), L"anna", L"secret");
    ASSERT_TRUE(admin.ok);
    tcUserManager* manager = admin.doc.GetUserManager();
    for (const wchar_t* name : names) {
      tcUser* u = manager->FindUserByName(name);
      if (!u) u = manager->AddUser(name, L"pw");
      ASSERT_TRUE(u) << tToUTF8(name);
      u->SetPassword(L"pw");
      u->SetAllPrivileges(true);
      u->RemovePrivilege(PRIV_USERMANAGEMENT);
      u->RemovePrivilege(PRIV_STRUCTURE);
      u->ClearAttrPrivileges();
    }
    admin.doc.m_cUsersChanged = 1;
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, admin.io.Save(saved));
  }
  m_usersMarkMs += 1000;
  ASSERT_TRUE(m_io.TakeUsersChanges());
  tcUserManager* users = m_doc.GetUserManager();
  // The window's change of the users, saved where asked.
  auto here = [this, users](const wchar_t* name, const std::function<void(tcUser&)>& change, bool save) {
    tcUser* u = users->FindUserByName(name);
    ASSERT_TRUE(u) << tToUTF8(name);
    change(*u);
    m_doc.m_cUsersChanged = 1;
    m_doc.SetDirty(true);
    std::vector<tcEntry*> saved;
    if (save) ASSERT_EQ(0, m_io.Save(saved));
  };
  // An administrator's change in a program session of her own, then read
  // here (as the next request would read it).
  auto elsewhere = [this](const wchar_t* name, const std::function<void(tcUserManager&, tcUser&)>& change) {
    {
      tsUserSession admin(Source(), L"anna", L"secret");
      ASSERT_TRUE(admin.ok);
      tcUser* u = admin.doc.GetUserManager()->FindUserByName(name);
      ASSERT_TRUE(u) << tToUTF8(name);
      change(*admin.doc.GetUserManager(), *u);
      admin.doc.m_cUsersChanged = 1;
      std::vector<tcEntry*> saved;
      ASSERT_EQ(0, admin.io.Save(saved));
    }
    m_usersMarkMs += 1000;
    ASSERT_TRUE(m_io.TakeUsersChanges());
  };
  const std::string anna = tToUTF8(AuthResult("anna", "secret").get<std::wstring>(L"authsessionid", L""));
  ASSERT_FALSE(anna.empty());
  auto reads = [this](const std::string& sid) {
    return !Result("GetEntryStructuredJSON", With(sid, "\"id\":\"100\"")).get<std::wstring>(L"entryjson", L"").empty();
  };
  struct tsCase {
    const char* what;
    const char* user;
    std::function<void()> change;
    bool ends;
  };
  const tsCase cases[] = {
      {"entry rights taken here and saved", "bob",
       [&] {
         here(L"bob", [](tcUser& u) {
           for (int right : {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}) u.RemovePrivilege(right);
         }, true);
       },
       false},
      {"password set here, not saved", "carl",
       [&] { here(L"carl", [](tcUser& u) { u.SetPassword(L"carl-window"); }, false); }, true},
      {"password set here and saved", "dora",
       [&] { here(L"dora", [](tcUser& u) { u.SetPassword(L"dora-window"); }, true); }, true},
      {"password reset elsewhere", "emil",
       [&] { elsewhere(L"emil", [](tcUserManager&, tcUser& u) { u.SetPassword(L"emil-reset"); }); }, true},
      {"deleted here and saved", "fritz",
       [&] { here(L"fritz", [users](tcUser& u) { ASSERT_TRUE(users->PurgeUser(u.GetID())); }, true); }, true},
      {"deleted elsewhere", "gus",
       [&] { elsewhere(L"gus", [](tcUserManager& m, tcUser& u) { ASSERT_TRUE(m.PurgeUser(u.GetID())); }); }, true},
      {"deleted here, not saved", "hans",
       [&] { here(L"hans", [users](tcUser& u) { ASSERT_TRUE(users->PurgeUser(u.GetID())); }, false); }, true},
      {"removed here, not saved", "ida",
       [&] {
         here(L"ida", [this, users](tcUser& u) {
           const tcReadersWriterWriteLock lock(m_doc.GetLock());
           ASSERT_TRUE(users->RemoveUser(u.GetID()));
         }, false);
       },
       true},
  };
  tServerLogSetVisible(true);
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sid = Logon(c.user);
    ASSERT_FALSE(sid.empty()) << c.user << " could not log on";
    ASSERT_TRUE(reads(sid));
    ASSERT_EQ(L"true", Result("io.RequestCheckout", With(sid, "\"ID\":\"101\"")).get<std::wstring>(L"Succeeded", L""));
    tServerLogTakeVisible();
    ASSERT_NO_FATAL_FAILURE(c.change());
    const tcPTree answer = Result("GetEntryStructuredJSON", With(sid, "\"id\":\"100\""));
    std::wstring log;
    for (const std::wstring& line : tServerLogTakeVisible()) log += line + L"\n";
    const std::wstring named = L"SESSION_ENDED[" + tServerLogSessionID(tFromUTF8(sid)) + L"]_FOR_USER[" +
                               tFromUTF8(c.user) + L"]";
    if (c.ends) {
      EXPECT_EQ(L"", answer.get<std::wstring>(L"entryjson", L"")) << c.user << "'s session read on";
      EXPECT_EQ(0u, answer.get<std::wstring>(L"refused", L"").find(loc::Tr("SERVER_NO_SUCH_SESSION")))
          << tToUTF8(answer.get<std::wstring>(L"refused", L""));
      EXPECT_NE(std::wstring::npos, log.find(named)) << "the log does not name the session:\n" << tToUTF8(log);
      // Gone for every later request.
      EXPECT_EQ(L"false", Result("CheckAuthSessionID", With(sid, "")).get<std::wstring>(L"SessionIDValid", L""));
      EXPECT_FALSE(reads(sid));
      EXPECT_EQ(L"true",
                Result("io.RequestCheckout", With(anna, "\"ID\":\"101\"")).get<std::wstring>(L"Succeeded", L""))
          << "the ended session still holds the entry";
      Result("io.ReleaseCheckouts", With(anna, ""));
    } else {
      EXPECT_NE(L"", answer.get<std::wstring>(L"entryjson", L"")) << c.user << "'s session was refused";
      EXPECT_EQ(std::wstring::npos, log.find(L"SESSION_ENDED")) << tToUTF8(log);
      EXPECT_EQ(L"true", Result("CheckAuthSessionID", With(sid, "")).get<std::wstring>(L"SessionIDValid", L""));
      Result("io.ReleaseCheckouts", With(sid, ""));
    }
    EXPECT_TRUE(reads(anna)) << "the changer's session ended";
  }
  tServerLogSetVisible(false);
}
TEST_F(SQLiteServedDatabase, ASessionEndsOnceItsUserWouldNotBeLetInNow) { ASessionEndsOnceItsUserWouldNotBeLetInNow(); }
TEST_F(PostgreSQLServedDatabase, ASessionEndsOnceItsUserWouldNotBeLetInNow) {
  ASessionEndsOnceItsUserWouldNotBeLetInNow();
}
TEST_F(SQLiteServedDatabase, AGrantNotSavedClaimsNoID) { AGrantNotSavedClaimsNoID(); }
TEST_F(PostgreSQLServedDatabase, AGrantNotSavedClaimsNoID) { AGrantNotSavedClaimsNoID(); }
TEST_F(SQLiteServedDatabase, AGrantNotSavedWidensNoRead) { AGrantNotSavedWidensNoRead(); }
TEST_F(PostgreSQLServedDatabase, AGrantNotSavedWidensNoRead) { AGrantNotSavedWidensNoRead(); }

// The window adds zed, changes bob's notes and entry 100; its save fails
// at the entries, after the users were written inside its transaction.
// Another session then changes carl and the users are read again: zed and
// bob's note are still the window's, unsaved.
void ServedDatabase::AUserSaveThatFailedLeavesTheUsersUnsaved() {
  tcUserManager* users = m_doc.GetUserManager();
  ASSERT_TRUE(users->AddUser(L"zed", L"zed-secret", nullptr));
  users->FindUserByName(L"bob")->SetNotes(L"window's note on bob");
  m_doc.SetDirty(true);
  m_doc.m_cUsersChanged = 1;
  ASSERT_TRUE(WindowEdits(100));
  EntryOf(100)->GetChild(0)->SetAttributeSByID(3, L"the window's");
  EntryOf(100)->SetChanged(true, false);
  std::wstring prefix, error;
  const std::unique_ptr<tcDb> db = ConnectionOf(Source(), prefix, error);
  ASSERT_TRUE(db) << tToUTF8(error);
  auto refuse = [&](bool on) {
    for (const std::wstring& sql : RefuseEntryRows(prefix, on)) ASSERT_TRUE(db->ExecSql(sql)) << tToUTF8(sql);
    ASSERT_TRUE(db->CommitTrans());
  };
  ASSERT_NO_FATAL_FAILURE(refuse(true));
  std::vector<tcEntry*> saved;
  const int result = m_io.Save(saved);
  ASSERT_NO_FATAL_FAILURE(refuse(false));
  ASSERT_NE(0, result) << "the save the entries table refused was answered as saved";
  {
    tsInstance other(Source());
    ASSERT_FALSE(other.doc.GetUserManager()->FindUserByName(L"zed")) << "the failed save stored its users";
  }
  ASSERT_NO_FATAL_FAILURE(HideTheNoteFromCarl());
  ASSERT_TRUE(m_io.TakeUsersChanges());
  const tcUser* zed = users->FindUserByName(L"zed");
  EXPECT_TRUE(zed && !zed->IsDeleted()) << "the window's unsaved new user was dropped after the failed save";
  EXPECT_EQ(L"window's note on bob", users->FindUserByName(L"bob")->GetNotes())
      << "the window's unsaved change of bob was overwritten after the failed save";
  ASSERT_EQ(0, m_io.Save(saved));
  tsInstance other(Source());
  EXPECT_TRUE(other.doc.GetUserManager()->FindUserByName(L"zed")) << "the next save did not store zed";
}
TEST_F(SQLiteServedDatabase, AUserSaveThatFailedLeavesTheUsersUnsaved) { AUserSaveThatFailedLeavesTheUsersUnsaved(); }
TEST_F(PostgreSQLServedDatabase, AUserSaveThatFailedLeavesTheUsersUnsaved) {
  AUserSaveThatFailedLeavesTheUsersUnsaved();
}

// anna's session adds a user named zed ("other-secret") and stores him.
static void AnotherSessionAddsZed(const std::wstring& source) {
  tsUserSession other(source, L"anna", L"secret");
  ASSERT_TRUE(other.ok);
  ASSERT_TRUE(other.doc.GetUserManager()->AddUser(L"zed", L"other-secret", nullptr));
  other.doc.m_cUsersChanged = 1;
  std::vector<tcEntry*> saved;
  ASSERT_EQ(0, other.io.Save(saved));
}

// The window adds zed; another session adds a zed of its own and stores
// him first. The window's read keeps its zed out (told), and its save
// stores no second account of that name.
TEST_F(SQLiteServedDatabase, AUserAddedUnderASameNameElsewhereGivesWay) {
  tcUserManager* users = m_doc.GetUserManager();
  ASSERT_TRUE(users->AddUser(L"zed", L"window-secret", nullptr));
  m_doc.SetDirty(true);
  m_doc.m_cUsersChanged = 1;
  ASSERT_NO_FATAL_FAILURE(AnotherSessionAddsZed(Source()));
  tcWindowsMessages window;
  ASSERT_TRUE(m_io.TakeUsersChanges());
  std::vector<tcEntry*> saved;
  ASSERT_EQ(0, m_io.Save(saved));
  const std::wstring told = loc::TrFill("ODBC_USERS_ADDED_ELSEWHERE_TOO", {L"zed"});
  EXPECT_NE(std::wstring::npos, window.Heard().find(told)) << "the window's user was not told: " << tToUTF8(window.Heard());
  tsInstance other(Source());
  const tcUserManager* stored = other.doc.GetUserManager();
  int zeds = 0;
  for (int i = 0; i < stored->GetNumUsers(); ++i)
    if (stored->GetUser(i)->GetName() == L"zed") {
      ++zeds;
      EXPECT_TRUE(stored->GetUser(i)->CheckPassword(L"other-secret"));
    }
  EXPECT_EQ(1, zeds) << "two accounts of one name were stored";
  const tcUser* zed = users->FindUserByName(L"zed");
  ASSERT_TRUE(zed);
  EXPECT_TRUE(zed->CheckPassword(L"other-secret")) << "the window holds its own zed, not the stored one";
}

// The window renames bob to zed; another session adds a zed of its own and
// stores him first. The window's read gives bob his stored name back
// (told), keeps the window's other change of him, and its save stores no
// second account of that name: the other session's zed logs on.
TEST_F(SQLiteServedDatabase, AUserRenamedHereToANameTakenElsewhereKeepsHisStoredName) {
  tcUserManager* users = m_doc.GetUserManager();
  ASSERT_TRUE(users->FindUserByName(L"bob"));
  const uint32_t bobID = users->FindUserByName(L"bob")->GetID();
  users->FindUserByName(L"bob")->SetName(L"zed");
  users->FindUserByID(bobID)->SetNotes(L"the window's note on bob");
  m_doc.SetDirty(true);
  m_doc.m_cUsersChanged = 1;
  ASSERT_NO_FATAL_FAILURE(AnotherSessionAddsZed(Source()));
  tcWindowsMessages window;
  ASSERT_TRUE(m_io.TakeUsersChanges());
  const std::wstring told = loc::TrFill("ODBC_USERS_RENAMED_ELSEWHERE_TOO", {L"bob (zed)"});
  EXPECT_NE(std::wstring::npos, window.Heard().find(told)) << "the window's user was not told: " << tToUTF8(window.Heard());
  ASSERT_TRUE(users->FindUserByID(bobID));
  EXPECT_EQ(L"bob", users->FindUserByID(bobID)->GetName());
  std::vector<tcEntry*> saved;
  ASSERT_EQ(0, m_io.Save(saved));
  tsInstance other(Source());
  const tcUserManager* stored = other.doc.GetUserManager();
  int zeds = 0;
  for (int i = 0; i < stored->GetNumUsers(); ++i) zeds += stored->GetUser(i)->GetName() == L"zed";
  EXPECT_EQ(1, zeds) << "two accounts of one name were stored";
  ASSERT_TRUE(stored->FindUserByID(bobID));
  EXPECT_EQ(L"bob", stored->FindUserByID(bobID)->GetName());
  EXPECT_EQ(L"the window's note on bob", stored->FindUserByID(bobID)->GetNotes()) << "the window's other change was lost";
  tsUserSession otherZed(Source(), L"zed", L"other-secret");
  EXPECT_TRUE(otherZed.ok) << "the zed another session's administrator added can no longer log on";
}

// The window holds an unsaved change of carl's notes; anna's session resets
// carl's password. The window's save of his notes keeps the reset (the old
// password no longer logs on) where the window left his password as it was;
// a password the window set itself is its own change and is saved.
TEST_F(SQLiteServedDatabase, APasswordResetElsewhereHoldsOverTheWindowsSaveOfAnotherChange) {
  for (const bool setHereToo : {false, true}) {
    SCOPED_TRACE(setHereToo ? "the window set carl's password too" : "the window changed carl's notes only");
    ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}, {L"carl", {}}},
                                             [](tcUser& u) { u.SetPassword(L"pw"); }));
    ASSERT_TRUE(m_io.TakeUsersChanges());
    tcUserManager* users = m_doc.GetUserManager();
    tcUser* carl = users->FindUserByName(L"carl");
    ASSERT_TRUE(carl);
    carl->SetNotes(L"the window's note on carl");
    if (setHereToo) carl->SetPassword(L"window-pw");
    m_doc.SetDirty(true);
    m_doc.m_cUsersChanged = 1;
    ASSERT_NO_FATAL_FAILURE(
        SetStoredLacking(Source(), {{L"carl", {}}}, [](tcUser& u) { u.SetPassword(L"reset-pw"); }));
    tcWindowsMessages window;
    ASSERT_TRUE(m_io.TakeUsersChanges());
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, m_io.Save(saved));
    EXPECT_NE(std::wstring::npos,
              window.Heard().find(loc::TrFill("ODBC_USERS_CHANGED_HERE_AND_ELSEWHERE", {L"carl"})))
        << tToUTF8(window.Heard());
    const std::wstring expected = setHereToo ? L"window-pw" : L"reset-pw";
    for (const wchar_t* password : {L"pw", L"reset-pw", L"window-pw"}) {
      tsUserSession session(Source(), L"carl", password);
      EXPECT_EQ(expected == password, session.ok) << "carl with " << tToUTF8(password);
    }
    tsInstance other(Source());
    ASSERT_TRUE(other.doc.GetUserManager()->FindUserByName(L"carl"));
    EXPECT_EQ(L"the window's note on carl", other.doc.GetUserManager()->FindUserByName(L"carl")->GetNotes());
  }
}

// A users table holding a row this program cannot take (two rows of one
// name, as another tool or an older version may have written): the row's
// ID is not given to a user added later, whose save would write over it.
TEST_F(SQLiteServedDatabase, ARowNotTakenKeepsItsIDFromTheNextUserAdded) {
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}, {L"carl", {}}}));
  uint32_t highest = 0;
  {
    tsInstance before(Source());
    const tcUserManager* stored = before.doc.GetUserManager();
    for (int i = 0; i < stored->GetNumUsers(); ++i) highest = std::max(highest, stored->GetUser(i)->GetID());
  }
  {
    std::wstring prefix, error;
    const std::unique_ptr<tcDb> db = ConnectionOf(Source(), prefix, error);
    ASSERT_TRUE(db) << tToUTF8(error);
    const std::wstring sql = L"UPDATE " + prefix + L"users SET name = 'bob' WHERE user_id = " + std::to_wstring(highest);
    ASSERT_TRUE(db->ExecSql(sql)) << tToUTF8(sql);
    ASSERT_TRUE(db->CommitTrans());
  }
  tsUserSession admin(Source(), L"anna", L"secret");
  ASSERT_TRUE(admin.ok);
  tcUser* yan = admin.doc.GetUserManager()->AddUser(L"yan", L"yan-pw", nullptr);
  ASSERT_TRUE(yan);
  EXPECT_GT(yan->GetID(), highest) << "the new user was given the ID of a stored row";
  admin.doc.m_cUsersChanged = 1;
  std::vector<tcEntry*> saved;
  ASSERT_EQ(0, admin.io.Save(saved));
  tsUserSession yanSession(Source(), L"yan", L"yan-pw");
  EXPECT_TRUE(yanSession.ok);
}

// While the server's window cannot read the users again (it sits in a
// modal dialog, such as the log-on box a users' read may show or the
// options dialog; it waits holding the background-processing lock, as the
// find-and-replace dialog does), the mark is read all the same: carl's read
// is answered while nobody changed the users. Once anna's session has hidden
// the note from him, his read, and his search, are refused, saying why, not
// judged by the rights the server held; his edit of the note goes on to his
// check-out, which his row as stored refuses, and the server's log says so.
// Once the window is free, his next read is judged by the users as stored.
void ServedDatabase::AReadIsRefusedWhileTheWindowCannotReadTheUsersTakenElsewhere() {
  const struct {
    const char* what;
    bool modal;
  } states[] = {{"a modal dialog", true}, {"the background lock held", false}};
  for (const auto& state : states) {
    SCOPED_TRACE(state.what);
    std::string sid;
    ASSERT_NO_FATAL_FAILURE(CarlLoggedOnRaw(sid));
    const auto rawRead = [&] {
      m_usersMarkMs += 1000;
      return Result("GetEntryStructuredJSON", With(sid, "\"id\":\"100\""));
    };
    // The program's own read of the users, which skips a modal dialog.
    tInstallServerServices([](const tcDocument*) -> CFrameWindow* { return nullptr; });
    const auto whileBusy = [&](const std::function<void()>& requests) {
      if (state.modal) {
        wxDialog busy(nullptr, wxID_ANY, "busy");
        wxModalDialogHook::CallEnter(&busy);
        requests();
        wxModalDialogHook::CallExit(&busy);
        return;
      }
      // The test's thread is the window's: it holds the gate and waits for
      // the requests holding the background lock.
      tServedGateHoldOnThisThread();
      {
        const tcBackgroundProcessingLocker background;
        const tcServedGateWait waits;
        requests();
      }
      tServedGateLetGo();
    };
    whileBusy([&] {
      const tcPTree r = rawRead();
      EXPECT_EQ(L"", r.get<std::wstring>(L"refused", L"")) << "refused though nobody changed the users";
      EXPECT_NE(std::wstring::npos, r.get<std::wstring>(L"entryjson", L"").find(L"geography"));
    });
    ASSERT_NO_FATAL_FAILURE(HideTheNoteFromCarl());
    tServerLogSetVisible(true);
    tServerLogTakeVisible();
    std::string edited;
    whileBusy([&] {
      const tcPTree r = rawRead();
      EXPECT_EQ(std::wstring::npos, r.get<std::wstring>(L"entryjson", L"").find(L"geography"))
          << "read by the rights the server held";
      EXPECT_EQ(loc::Tr("SERVER_USERS_UNREAD"), r.get<std::wstring>(L"refused", L""));
      const std::string query = "{\"query\":\"bank\",\"authsessionid\":\"" + sid + "\"}";
      const tsHttpReply search = tHttp(m_port, "GET", "/?j=" + tURLEscape(query), "", {});
      tcPTree answer;
      ASSERT_EQ(teJSONRead::Ok, tReadJSONTree(search.body, answer, tRequestJSONLimits())) << search.body;
      EXPECT_EQ(loc::Tr("SERVER_USERS_UNREAD"), answer.get<std::wstring>(L"refused", L"")) << search.body;
      EXPECT_EQ(std::string::npos, search.body.find("geography")) << search.body;
      if (state.modal) edited = EditNote(sid, 100, "carl's note");
    });
    std::wstring log;
    for (const std::wstring& line : tServerLogTakeVisible()) log += line + L"\n";
    tServerLogSetVisible(false);
    SCOPED_TRACE(tToUTF8(log));
    EXPECT_NE(std::wstring::npos, log.find(L"the read is refused"));
    if (state.modal) {
      EXPECT_NE("true", edited) << "carl edited the note his row hides from him";
      EXPECT_NE(std::wstring::npos, log.find(L"the edit is judged by the client's row as stored"));
      EXPECT_EQ(L"geography", StoredNote(100));
    }
    const tcPTree after = rawRead();
    EXPECT_EQ(L"", after.get<std::wstring>(L"refused", L"")) << tToUTF8(after.get<std::wstring>(L"refused", L""));
    EXPECT_EQ(std::wstring::npos, after.get<std::wstring>(L"entryjson", L"").find(L"geography"));
    EXPECT_FALSE(ServedCarlSeesTheNote());
    tInstallService<tiDocServerServices>(serverServices);
  }
  ASSERT_NO_FATAL_FAILURE(SetStoredLacking(Source(), {{L"bob", {}}, {L"carl", {}}}));
}
TEST_F(SQLiteServedDatabase, AReadIsRefusedWhileTheWindowCannotReadTheUsersTakenElsewhere) {
  AReadIsRefusedWhileTheWindowCannotReadTheUsersTakenElsewhere();
}
TEST_F(PostgreSQLServedDatabase, AReadIsRefusedWhileTheWindowCannotReadTheUsersTakenElsewhere) {
  AReadIsRefusedWhileTheWindowCannotReadTheUsersTakenElsewhere();
}
TEST_F(MariaDbServedDatabase, AReadIsRefusedWhileTheWindowCannotReadTheUsersTakenElsewhere) {
  AReadIsRefusedWhileTheWindowCannotReadTheUsersTakenElsewhere();
}

// carl holds entry 100 (his first edit checked it out, and was stored). His
// row then cannot be read (the window's connection lost, within the
// interval of the users' mark): his next edit of it, which no check-out
// judges again, is refused, saying why, not judged by the rights the
// server holds; the served document keeps his first note. Once the row
// reads again, his edit is stored.
void ServedDatabase::AHeldEntrysEditIsRefusedWhereTheClientsRowCannotBeRead() {
  std::string sid;
  ASSERT_NO_FATAL_FAILURE(CarlLoggedOnRaw(sid));
  bool invalidated = false;
  ASSERT_TRUE(EntryOf(100) && m_io.LoadEntry(EntryOf(100), invalidated));
  ASSERT_EQ("y", EditNote(sid, 100, "carl's first"));
  m_io.GetMainConnection()->SetConnectionLost(true);
  const tcPTree refused = EditNoteAnswer(sid, 100, "carl's second");
  m_io.GetMainConnection()->SetConnectionLost(false);
  EXPECT_EQ(L"n", refused.get<std::wstring>(L"succeeded", L"")) << "edited by the rights the server holds";
  EXPECT_EQ(loc::Tr("SERVER_CLIENT_RIGHTS_UNREAD"), refused.get<std::wstring>(L"refused", L""));
  EXPECT_EQ(L"carl's first", Note(100)) << "the served document took the refused edit";
  EXPECT_EQ("y", EditNote(sid, 100, "carl's third"));
  EXPECT_EQ(L"carl's third", StoredNote(100));
}
TEST_F(SQLiteServedDatabase, AHeldEntrysEditIsRefusedWhereTheClientsRowCannotBeRead) {
  AHeldEntrysEditIsRefusedWhereTheClientsRowCannotBeRead();
}
TEST_F(PostgreSQLServedDatabase, AHeldEntrysEditIsRefusedWhereTheClientsRowCannotBeRead) {
  AHeldEntrysEditIsRefusedWhereTheClientsRowCannotBeRead();
}
TEST_F(MariaDbServedDatabase, AHeldEntrysEditIsRefusedWhereTheClientsRowCannotBeRead) {
  AHeldEntrysEditIsRefusedWhereTheClientsRowCannotBeRead();
}

// carl's edit of the note is judged by his row, read when it comes; his row
// then cannot be read when the window's thread saves it (the users' table
// taken away for the save, the connection intact): the save stores nothing
// for him, and he is told that his rights could not be read, not that he
// may not change the entry.
TEST_F(PostgreSQLServedDatabase, AClientsSaveWhoseRowCannotBeReadSaysWhy) {
  std::string sid;
  ASSERT_NO_FATAL_FAILURE(CarlLoggedOnRaw(sid));
  bool invalidated = false;
  ASSERT_TRUE(EntryOf(100) && m_io.LoadEntry(EntryOf(100), invalidated));
  const auto saves = serverServices->saveClientsEntries;
  serverServices->saveClientsEntries = [](tcPlovServer& server, tcDocument* doc, const std::set<uint32_t>& ids,
                                          const std::wstring& sessionID, uint32_t client,
                                          std::set<uint32_t>& refused) {
    EXPECT_EQ(0, s_server->Psql("ALTER TABLE us_users RENAME TO us_users_away"));
    const bool saved = tSaveServedClientsEntries(server, doc, ids, client, sessionID, refused) == 0;
    EXPECT_EQ(0, s_server->Psql("ALTER TABLE us_users_away RENAME TO us_users"));
    return saved;
  };
  const tcPTree answer = EditNoteAnswer(sid, 100, "carl's");
  serverServices->saveClientsEntries = saves;
  const std::wstring why = answer.get<std::wstring>(L"refused", L"");
  const std::wstring unread = loc::Tr("ODBCSAVE_ENTRIES_RIGHTS_NOT_READ");
  EXPECT_EQ(0u, why.find(unread.substr(0, unread.find(L"[%ls]")))) << tToUTF8(why);
  EXPECT_EQ(L"geography", StoredNote(100));
}
