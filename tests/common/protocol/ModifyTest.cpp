#include "ProtocolFixture.h"
#include "common/Privileges.h"
#include "fendcore/model/Users.h"
#include "fendcore/app/AppContext.h"

#include <wx/datetime.h>

namespace {

class ModifyTest : public ProtocolFixture {};

// Gives the user the right to edit entries, or takes it.
void GiveEditRight(tcUser* user, bool give) {
  if (give)
    user->SetPrivilege(PRIV_EDITENTRIES);
  else
    user->RemovePrivilege(PRIV_EDITENTRIES);
}

TEST_F(ModifyTest, RequestAnswers) {
  tcEntry* e = AddEntry(L"word");
  struct Case {
    const char* what;
    std::wstring docType;
    bool autoCheckout;
    int callerFlag;
    bool expected;
    int expectedFlag;  // flag seen by the controller, -1: not asked
  } cases[] = {
      {"plain document asks the controller", L"Plov", false, 0, true, 0},
      {"automatic check-out sets the flag", L"Plov", true, 0, true, 1},
      {"caller flag kept", L"Plov", false, 1, true, 1},
      {"XLIFF refused", L"XLIFF", false, 0, false, -1},
      {"TMX refused", L"TMX", false, 0, false, -1},
      {"generic XML refused", L"XML", false, 0, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc.SetDocumentType(c.docType);
    tApp()->Switches().bRequestModifyAutoCheckout = c.autoCheckout;
    controller->calls = 0;
    controller->lastFlag = -1;
    teChangedStatus st = CHANGED_CONTENT;
    EXPECT_EQ(tRequestModify(e, st, c.callerFlag, nullptr), c.expected);
    EXPECT_EQ(controller->lastFlag, c.expectedFlag);
    EXPECT_EQ(st, CHANGED_NONE);
  }
}

TEST_F(ModifyTest, NullNodeNoIOAndStatus) {
  tcEntry* e = AddEntry(L"word");
  EXPECT_FALSE(tRequestModify(nullptr, 0, nullptr));
  controller->answerStatus = CHANGED_DELETED;
  teChangedStatus st = CHANGED_NONE;
  // A window with no entry selected asks for nothing and is refused.
  std::wstring heldBy = L"stale";
  EXPECT_FALSE(tRequestModifyByUser(nullptr, st, nullptr, &heldBy));
  EXPECT_EQ(heldBy, L"");
  EXPECT_TRUE(tRequestModify(e, st, 0, nullptr));
  EXPECT_EQ(st, CHANGED_DELETED);
  controller->answer = false;
  EXPECT_FALSE(tRequestModify(e, 0, nullptr));
  // No IO keeps the document: allowed without asking anyone, even while
  // the program has a current IO.
  controller->SetIO(nullptr);
  controller->calls = 0;
  EXPECT_TRUE(tRequestModify(e, 0, nullptr));
  EXPECT_EQ(controller->calls, 0);
  controller->SetIO(&io);
  // No controller for the document: allowed.
  doc.SetModifyGate(nullptr);
  EXPECT_TRUE(tRequestModifyNoOut(&doc, e, 0, nullptr, nullptr));
}

// An entry of another open document than the current one is asked for
// through that document's check-outs and rights.
TEST_F(ModifyTest, AnEntryOfAnotherDocumentIsAskedForThroughItsOwnDocument) {
  tcEntry* here = AddEntry(L"word");
  tcDocument other;
  other.CreateEmptyPlovDTD();
  ASSERT_TRUE(other.CreateDoc(L"Other"));
  tcLanguage* otherSection = other.GetDictionary()->AddLanguage(L"English");
  ASSERT_NE(otherSection, nullptr);
  tcEntry* there = testsupport::AddTestEntry(other, otherSection, other.GetDTD()->FindElementByID(4), L"word");
  ASSERT_EQ(there->GetDoc(), &other);
  auto* otherController = new tcRecordingController(&other);
  // In memory only, that document's entries change without being asked for.
  EXPECT_TRUE(tRequestModify(there, 0, nullptr));
  EXPECT_EQ(otherController->calls, 0);
  EXPECT_EQ(controller->calls, 0);
  tcIO otherIO;
  otherIO.AttachDoc(&other);
  otherController->SetIO(&otherIO);
  otherController->answer = false;  // held by someone else over there
  EXPECT_FALSE(tRequestModify(there, 0, nullptr));
  EXPECT_EQ(otherController->calls, 1);
  EXPECT_EQ(otherController->lastNode, there);
  EXPECT_EQ(controller->calls, 0);
  // The current document's own entries still go through its controller.
  EXPECT_TRUE(tRequestModify(here, 0, nullptr));
  EXPECT_EQ(controller->calls, 1);
  EXPECT_EQ(otherController->calls, 1);
  // Its rights are its own: a user management with nobody logged on there
  // refuses, whatever the current document allows.
  otherController->answer = true;
  tcUserManager* users = other.GetUserManager();
  ASSERT_NE(users, nullptr);
  ASSERT_NE(users->AddUser(L"anna", L"pw"), nullptr);
  users->SetEnabled(true);
  EXPECT_FALSE(tRequestModify(there, 0, nullptr));
  EXPECT_TRUE(tRequestModify(here, 0, nullptr));
  delete otherController;
}

// The store's check-out row of an entry, as it reads at each reading: the
// first, then the next for every further reading.
class tcTurningRowIO : public tcIO {
 public:
  void GetCheckoutStatus(tcNode* node, tcCheckout& status) override { ReadCheckoutStatus(node, status); }
  void ReadCheckoutStatus(tcNode*, tcCheckout& status) override { status = reads++ == 0 ? first : next; }
  tcCheckout first, next;
  int reads = 0;
};

// A refusal names the holder of the entry and since when from one reading
// of its check-out: read twice, a row given back or taken by another user
// between the readings paired one holder's name with another's time, or
// with none.
TEST_F(ModifyTest, ARefusalNamesTheHolderAndTheTimeOfOneReading) {
  const int64_t since = 1700000000, later = 1800000000;
  const std::wstring sinceText = wxDateTime(static_cast<time_t>(since)).Format(L"%Y-%m-%d %H:%M").ToStdWstring();
  const struct {
    const char* what;
    tcCheckout next;
  } cases[] = {
      {"given back meanwhile", tcCheckout{CHECKOUT_NONE, L"", 0, 0}},
      {"taken by another meanwhile", tcCheckout{CHECKOUT_OTHER, L"carl", 3, later}},
  };
  const std::wstring expected = L"\u201Cword\u201D is checked out by bob since " + sinceText +
                                L", who may be changing it: it can't be changed here until it is saved or given back.";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An entry of its own: a refusal is shown once for an entry and holder.
    tcEntry* e = AddEntry(L"word");
    tcTurningRowIO rows;
    rows.first = tcCheckout{CHECKOUT_OTHER, L"bob", 2, since};
    rows.next = c.next;
    controller->SetIO(&rows);
    EXPECT_EQ(expected, tEntryHeldByText(&doc, e));
    EXPECT_EQ(1, rows.reads) << "tEntryHeldByText";

    rows.reads = 0;
    services->messages->shown.clear();
    controller->answer = false;
    teChangedStatus changed = CHANGED_NONE;
    std::wstring heldBy;
    EXPECT_FALSE(tRequestModifyByUser(e, changed, nullptr, &heldBy));
    EXPECT_EQ(L"bob", heldBy);
    EXPECT_EQ(std::vector<std::wstring>{expected}, Messages());
    EXPECT_EQ(1, rows.reads) << "tRequestModifyByUser";
    controller->answer = true;
    controller->SetIO(&io);
  }
}

TEST_F(ModifyTest, UserManagementWithoutLogonRefusesEverything) {
  tcEntry* e = AddEntry(L"word");
  tcUserManager* users = doc.GetUserManager();
  ASSERT_NE(users, nullptr);
  ASSERT_NE(users->AddUser(L"anna", L"pw"), nullptr);
  users->SetEnabled(true);
  EXPECT_FALSE(tRequestModify(e, 1, nullptr));
  EXPECT_EQ(controller->calls, 0);
  ASSERT_TRUE(users->Logon(L"anna", L"pw"));
  EXPECT_TRUE(tRequestModify(e, 0, nullptr));
  users->GetCurrentUser()->RemovePrivilege(PRIV_EDITENTRIES);
  EXPECT_FALSE(tRequestModify(e, 0, nullptr));
}

// A document no IO keeps (all in memory) asks for no check-out, but the
// user logged on to it is held to his rights: a reader is refused, an
// editor is not. With nobody logged on (a served document, whose server
// asks each client's rights itself) nothing is refused.
TEST_F(ModifyTest, ADocumentNoIOKeepsHoldsToTheUsersRights) {
  tcEntry* e = AddEntry(L"word");
  controller->SetIO(nullptr);
  tcUserManager* users = doc.GetUserManager();
  ASSERT_NE(users, nullptr);
  ASSERT_NE(users->AddUser(L"anna", L"pw"), nullptr);
  const struct {
    const char* who;
    bool managed, logon, mayEdit, expected;
  } cases[] = {
      {"no user management", false, false, true, true},
      {"nobody logged on", true, false, true, true},
      {"an editor", true, true, true, true},
      {"a reader", true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    users->Logoff();
    users->SetEnabled(c.managed);
    if (c.logon) {
      ASSERT_TRUE(users->Logon(L"anna", L"pw"));
      GiveEditRight(users->GetCurrentUser(), c.mayEdit);
    }
    teChangedStatus changed = CHANGED_CONTENT;
    EXPECT_EQ(c.expected, tRequestModify(e, changed, 1, nullptr));
    EXPECT_EQ(CHANGED_NONE, changed);
    EXPECT_EQ(c.expected, tRequestModifyNoOut(&doc, e, 0, nullptr, nullptr));
    EXPECT_EQ(0, controller->calls) << "a check-out was asked for";
  }
  users->Logoff();
  users->SetEnabled(false);
  controller->SetIO(&io);
}

// While a store judges the user at work by his stored row (a database
// termbase's save or check-out), it holds the management on whatever this
// copy of the users says. A copy that switched the management off in
// memory then refuses a reader his edits as the store's rights checks do,
// with or without an IO; a copy no store holds on lets everyone edit.
TEST_F(ModifyTest, TheManagementAStoreHoldsOnRefusesAReaderWhateverTheCopySays) {
  tcEntry* e = AddEntry(L"word");
  tcUserManager* users = doc.GetUserManager();
  ASSERT_NE(users, nullptr);
  tcUser* anna = users->AddUser(L"anna", L"pw");
  ASSERT_NE(anna, nullptr);
  ASSERT_TRUE(users->Logon(L"anna", L"pw"));
  const struct {
    const char* what;
    bool held, mayEdit, withIO, expected;
  } cases[] = {
      {"held on, a reader, kept by an IO", true, false, true, false},
      {"held on, a reader, all in memory", true, false, false, false},
      {"held on, an editor, kept by an IO", true, true, true, true},
      {"held on, an editor, all in memory", true, true, false, true},
      {"not held, a reader, kept by an IO", false, false, true, true},
      {"not held, a reader, all in memory", false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    users->SetEnabled(false);  // switched off in this copy
    users->HoldManagementOn(c.held);
    controller->SetIO(c.withIO ? &io : nullptr);
    controller->calls = 0;
    GiveEditRight(anna, c.mayEdit);
    EXPECT_EQ(c.expected, tCanEditEntries(&doc)) << "the store's check";
    EXPECT_EQ(c.expected, tMayEditEntries(&doc));
    EXPECT_EQ(c.expected, tRequestModify(e, 0, nullptr));
    EXPECT_EQ(c.expected, tRequestModifyNoOut(&doc, e, 0, nullptr, nullptr));
    EXPECT_EQ(c.expected && c.withIO ? 2 : 0, controller->calls) << "check-outs asked for";
  }
  users->HoldManagementOn(false);
  users->Logoff();
  controller->SetIO(&io);
}

TEST_F(ModifyTest, LemmaSignChangeResortsWithoutWindow) {
  tcEntry* a = AddEntry(L"apple");
  tcEntry* b = AddEntry(L"banana");
  ASSERT_EQ(section->GetEntry(0), a);
  a->SetLemmaSign(L"cherry");
  tLemmaSignHasChanged(a, true);
  EXPECT_EQ(section->GetEntry(0), b);
  EXPECT_EQ(section->GetEntry(1), a);
  // An entry outside any section only logs.
  tcEntry* loose = static_cast<tcEntry*>(doc.AllocateElement(lemma));
  tLemmaSignHasChanged(loose, false);
  doc.DeleteTreeFromMem(loose);
}

}  // namespace
