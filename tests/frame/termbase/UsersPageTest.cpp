// What the users dialog does to a document's users: privilege lines,
// toggling them (never one's own user management), All and None, adding,
// marking deleted and purging users.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "common/Privileges.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "frame/Termbase.h"
#include "frame/UsersPage.h"

namespace {
class UsersPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tsTermbaseProperties p;
    p.m_aLanguages = {{L"English", L"en"}};
    tBuildNewTermbase(&doc, p, L"test");
    tcElement* concept = doc.GetDTD()->GetElementByID(4);
    concept->AddAttribute(L"Number", ATTR_CDATA, ATTRDEF_AUTONUMBER);
    concept->AddAttribute(L"CreatedBy", ATTR_CDATA, ATTRDEF_USERCREATED);
    concept->AddAttribute(L"Changed", ATTR_CDATA, ATTRDEF_DATECHANGED);
    concept->AddAttribute(L"Note");
    users = doc.GetUserManager();
    doc.ClearDirty();
    // Made where no user's rights apply yet: the first setup.
    change = tcUsersChange(&doc);
  }
  bool Listed(const std::vector<tsPrivilegeLine>& lines, const std::wstring& label) {
    return std::any_of(lines.begin(), lines.end(), [&](const tsPrivilegeLine& l) { return l.sLabel == label; });
  }
  const tsPrivilegeLine* Line(const std::vector<tsPrivilegeLine>& lines, int privilege) {
    for (const tsPrivilegeLine& l : lines)
      if (l.nElement == 0 && l.nPrivilege == privilege) return &l;
    return nullptr;
  }
  tcDocument doc;
  tcUserManager* users = nullptr;
  tcUsersChange change;
};
}  // namespace

TEST_F(UsersPageTest, PrivilegeLinesListTypesThenTypedFields) {
  const std::vector<tsPrivilegeLine> lines = tUserPrivilegeLines(&doc);
  const std::vector<int>& types = tcUserManager::GetPrivilegeTypes();
  ASSERT_GT(lines.size(), types.size());
  for (size_t i = 0; i < types.size(); ++i) EXPECT_EQ(lines[i].nPrivilege, types[i]);
  EXPECT_TRUE(Listed(lines, L"  (Edit) English: Term"));
  EXPECT_TRUE(Listed(lines, L"  (Edit) Concept: Note"));
  // What a TBX import keeps to write its file back and XML's own
  // attributes are no fields to give rights on.
  tcElement* english = nullptr;
  for (int i = 0; i < doc.GetDTD()->GetNumElements(); ++i)
    if (doc.GetDTD()->GetElement(i)->GetName() == L"English") english = doc.GetDTD()->GetElement(i);
  ASSERT_NE(english, nullptr);
  english->AddAttribute(L"nomyra-markup-end");
  english->AddAttribute(L"langSetStart");
  english->AddAttribute(L"xmlns:xlink");
  english->AddAttribute(L"xml:space");
  const std::vector<tsPrivilegeLine> withKept = tUserPrivilegeLines(&doc);
  EXPECT_EQ(withKept.size(), lines.size());
  for (const wchar_t* skipped : {L"  (Edit) Concept: Number", L"  (Edit) Concept: CreatedBy",
                                 L"  (Edit) Concept: Changed", L"  (Edit) English: nomyra-markup-end",
                                 L"  (Edit) English: langSetStart", L"  (Edit) English: xmlns:xlink",
                                 L"  (Edit) English: xml:space"}) {
    EXPECT_FALSE(Listed(lines, skipped)) << skipped;
    EXPECT_FALSE(Listed(withKept, skipped)) << skipped;
  }
  for (const tsPrivilegeLine& l : lines) {
    if (!l.nElement) continue;
    const tcElement* e = doc.GetDTD()->GetElementByID(l.nElement);
    EXPECT_TRUE(e->GetClass() != NODE_DICTIONARY && e->GetClass() != NODE_SECTION);
  }
}

TEST_F(UsersPageTest, NobodyWithdrawsTheirOwnUserManagement) {
  tcUser* admin = tAddDocumentUser(change, L"admin", L"pw", L"Admin", L"", nullptr);
  tcUser* clerk = tAddDocumentUser(change, L"clerk", L"pw", L"", L"", nullptr);
  ASSERT_TRUE(users->Logon(L"admin", L"pw"));
  const std::vector<tsPrivilegeLine> lines = tUserPrivilegeLines(&doc);
  const tsPrivilegeLine* manage = Line(lines, PRIV_USERMANAGEMENT);
  ASSERT_NE(manage, nullptr);
  doc.ClearDirty();
  EXPECT_FALSE(tSetUserLine(change, admin, *manage, false));
  EXPECT_TRUE(admin->HasPrivilege(PRIV_USERMANAGEMENT));
  EXPECT_FALSE(doc.IsDirty());
  EXPECT_TRUE(tSetUserLine(change, clerk, *manage, false));
  EXPECT_FALSE(tUserHasLine(clerk, *manage));
  EXPECT_TRUE(doc.IsDirty());
  EXPECT_EQ(doc.m_cUsersChanged, 1);
  // A field line withdraws and grants the edit right only.
  const tsPrivilegeLine& field = lines.back();
  ASSERT_NE(field.nElement, 0u);
  EXPECT_TRUE(tSetUserLine(change, clerk, field, false));
  EXPECT_FALSE(clerk->HasAttrPrivileges(field.nElement, field.nAttribute, ATTRRIGHT_EDIT));
  EXPECT_TRUE(clerk->HasAttrPrivileges(field.nElement, field.nAttribute, ATTRRIGHT_SHOW));
  EXPECT_TRUE(tSetUserLine(change, clerk, field, true));
  EXPECT_TRUE(tUserHasLine(clerk, field));
}

TEST_F(UsersPageTest, NoneKeepsOwnUserManagementAndAllRestores) {
  tcUser* admin = tAddDocumentUser(change, L"admin", L"pw", L"", L"", nullptr);
  tcUser* clerk = tAddDocumentUser(change, L"clerk", L"pw", L"", L"", nullptr);
  ASSERT_TRUE(users->Logon(L"admin", L"pw"));
  const std::vector<tsPrivilegeLine> lines = tUserPrivilegeLines(&doc);
  tUserPrivilegesNone(change, admin, lines);
  tUserPrivilegesNone(change, clerk, lines);
  for (const tsPrivilegeLine& l : lines) {
    EXPECT_EQ(tUserHasLine(admin, l), l.nElement == 0 && l.nPrivilege == PRIV_USERMANAGEMENT) << l.sLabel;
    EXPECT_FALSE(tUserHasLine(clerk, l)) << l.sLabel;
  }
  tUserPrivilegesAll(change, clerk);
  for (const tsPrivilegeLine& l : lines) EXPECT_TRUE(tUserHasLine(clerk, l)) << l.sLabel;
}

TEST_F(UsersPageTest, NewUsersCopyTheActingUserOnceThereAreUsers) {
  EXPECT_TRUE(tCheckNewUser(users, L"a", L"x", L"x").Ok());
  EXPECT_TRUE(tCheckNewUser(users, L"", L"x", L"x").bEmptyName);
  EXPECT_TRUE(tCheckNewUser(users, L"a", L"x", L"X").bPasswordMismatch);

  tcUser* first = tAddDocumentUser(change, L"first", L"secret", L"First User", L"the first", nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->CheckPassword(L"secret"));
  EXPECT_EQ(tUserRowTexts(first), (std::vector<std::wstring>{L"first", L"First User", L"the first", L"",
                                                             std::to_wstring(first->GetID())}));
  const tsNewUserCheck taken = tCheckNewUser(users, L"first", L"a", L"b");
  EXPECT_TRUE(taken.bNameTaken);
  EXPECT_TRUE(taken.bPasswordMismatch);
  EXPECT_EQ(tAddDocumentUser(change, L"first", L"", L"", L"", nullptr), nullptr);

  first->RemovePrivilege(PRIV_EXPORT);
  ASSERT_TRUE(users->Logon(L"first", L"secret"));
  tcUser* second = tAddDocumentUser(change, L"second", L"", L"", L"", nullptr);
  EXPECT_FALSE(second->HasPrivilege(PRIV_EXPORT));
}

TEST_F(UsersPageTest, DeleteMarksAndPurgeRemovesForGood) {
  tcUser* a = tAddDocumentUser(change, L"a", L"pw", L"", L"", nullptr);
  tAddDocumentUser(change, L"b", L"pw", L"", L"", nullptr);
  tToggleUserDeleted(change, a);
  EXPECT_TRUE(a->IsDeleted());
  EXPECT_FALSE(tUserRowTexts(a)[3].empty());
  tToggleUserDeleted(change, a);
  EXPECT_FALSE(a->IsDeleted());

  ASSERT_TRUE(users->Logon(L"a", L"pw"));
  EXPECT_TRUE(tPurgeDocumentUser(change, a));
  EXPECT_EQ(users->GetCurrentUser(), nullptr);
  ASSERT_EQ(users->GetNumUsers(), 1);
  EXPECT_EQ(users->GetUser(0)->GetName(), L"b");
  EXPECT_EQ(users->FindUserByName(L"a"), nullptr);
}

// Every change of the users takes the right to manage them, whoever calls
// it (the page's buttons, a command run by a script, another caller): anna,
// an administrator, makes each; bob, logged on without the right, makes
// none, the users as they were. A change made where no user's rights
// applied yet (the first setup) may go on once the first user is there and
// nobody is logged on; one made while rights applied may not claim that.
TEST_F(UsersPageTest, EveryChangeTakesTheRightToManageUsers) {
  tcUser* anna = tAddDocumentUser(change, L"anna", L"secret", L"", L"", nullptr);
  tcUser* bob = tAddDocumentUser(change, L"bob", L"pw", L"", L"", nullptr);
  ASSERT_TRUE(anna && bob);
  users->SetEnabled(true);
  EXPECT_TRUE(change.May()) << "the first setup goes on with nobody logged on";
  bob->RemovePrivilege(PRIV_USERMANAGEMENT);
  const std::vector<tsPrivilegeLine> lines = tUserPrivilegeLines(&doc);
  const tsPrivilegeLine* exportLine = Line(lines, PRIV_EXPORT);
  ASSERT_NE(exportLine, nullptr);
  // What the users are: names, notes, passwords, rights, deleted marks.
  auto state = [&] {
    std::wstring out;
    for (int i = 0; i < users->GetNumUsers(); ++i) {
      const tcUser* u = users->GetUser(i);
      out += u->GetName() + L"|" + u->GetFullName() + L"|" + u->GetNotes() + L"|" +
             (u->CheckPassword(L"pw") ? L"pw" : L"") + (u->IsDeleted() ? L"|deleted|" : L"|") +
             (u->HasPrivilege(PRIV_EXPORT) ? L"export" : L"") + L"\n";
    }
    return out;
  };
  const struct {
    const char* what;
    std::function<bool(const tcUsersChange&)> change;
  } changes[] = {
      {"a user added",
       [](const tcUsersChange& c) { return tAddDocumentUser(c, L"carl", L"pw", L"", L"", nullptr) != nullptr; }},
      {"a user edited",
       [&](const tcUsersChange& c) {
         return tEditDocumentUser(c, anna, L"anna", L"Anna A.", L"admin") == teUserEdit::Edited;
       }},
      {"a password set", [&](const tcUsersChange& c) { return tSetDocumentUserPassword(c, anna, L"pw"); }},
      {"a right withdrawn", [&](const tcUsersChange& c) { return tSetUserLine(c, anna, *exportLine, false); }},
      {"every right given", [&](const tcUsersChange& c) { return tUserPrivilegesAll(c, anna); }},
      {"no right left", [&](const tcUsersChange& c) { return tUserPrivilegesNone(c, anna, lines); }},
      {"a user deleted", [&](const tcUsersChange& c) { return tToggleUserDeleted(c, users->FindUserByName(L"carl")); }},
      {"a user purged",
       [&](const tcUsersChange& c) { return tPurgeDocumentUser(c, users->GetUser(users->GetNumUsers() - 1)); }},
  };
  for (const auto& c : changes) {
    for (const wchar_t* who : {L"bob", L"anna"}) {
      SCOPED_TRACE(std::string(c.what) + " by " + (who[0] == L'b' ? "bob" : "anna"));
      ASSERT_TRUE(users->Logon(who, who[0] == L'b' ? L"pw" : (anna->CheckPassword(L"pw") ? L"pw" : L"secret")));
      const tcUsersChange byWho(&doc);
      const bool may = who[0] == L'a';
      EXPECT_EQ(byWho.May(), may);
      EXPECT_EQ(byWho.Refusal().empty(), may);
      doc.ClearDirty();
      const std::wstring before = state();
      EXPECT_EQ(c.change(byWho), may);
      EXPECT_EQ(state() != before, may) << (may ? "nothing changed" : "changed without the right");
      EXPECT_EQ(doc.IsDirty(), may);
      users->Logoff();
    }
  }
  // Made while bob's rights applied, a change stays his after he logs off.
  ASSERT_TRUE(users->Logon(L"bob", L"pw"));
  const tcUsersChange bobs(&doc);
  users->Logoff();
  EXPECT_FALSE(bobs.May());
  EXPECT_EQ(tEditDocumentUser(bobs, bob, L"bob", L"Bob", L""), teUserEdit::Refused);
  EXPECT_EQ(bob->GetFullName(), L"");
}

// Who turns user management on in his own file goes on working as the
// administrator he made, never as nobody: the first user not deleted who
// may manage users is logged on, only where the management did not apply
// before and nobody is logged on now.
TEST_F(UsersPageTest, WhoTurnsUserManagementOnWorksOnAsTheAdministratorHeMade) {
  EXPECT_EQ(nullptr, tLogOnTheSetterOfUsers(&doc, false)) << "nothing applies yet";
  users->SetEnabled(true);
  tcUser* gone = tAddDocumentUser(change, L"gone", L"pw", L"", L"", nullptr);
  tcUser* admin = tAddDocumentUser(change, L"admin", L"pw", L"", L"", nullptr);
  tcUser* reader = tAddDocumentUser(change, L"reader", L"pw", L"", L"", nullptr);
  ASSERT_TRUE(gone && admin && reader);
  gone->SetDeleted(true);
  reader->SetAllPrivileges(false);
  ASSERT_TRUE(users->ManagementApplies());
  ASSERT_EQ(nullptr, users->GetCurrentUser());
  EXPECT_EQ(nullptr, tLogOnTheSetterOfUsers(&doc, true)) << "it applied before: his log-on stands";
  EXPECT_EQ(nullptr, users->GetCurrentUser());
  EXPECT_EQ(admin, tLogOnTheSetterOfUsers(&doc, false));
  EXPECT_EQ(admin, users->GetCurrentUser());
  EXPECT_TRUE(tUserHasPrivilege(PRIV_EDITENTRIES, &doc)) << "he is not locked out of his entries";
  EXPECT_EQ(nullptr, tLogOnTheSetterOfUsers(&doc, false)) << "somebody is logged on already";
  EXPECT_FALSE(tTurnOffUnmanagedUsers(&doc, false)) << "somebody is logged on";
  // Nobody who may manage users: nobody is logged on, and the management,
  // which nobody could work under nor turn off again, goes off where it did
  // not apply before; the users stay.
  users->Logoff();
  admin->RemovePrivilege(PRIV_USERMANAGEMENT);
  EXPECT_EQ(nullptr, tLogOnTheSetterOfUsers(&doc, false));
  EXPECT_EQ(nullptr, users->GetCurrentUser());
  EXPECT_FALSE(tTurnOffUnmanagedUsers(&doc, true)) << "it applied before";
  EXPECT_TRUE(users->ManagementApplies());
  EXPECT_TRUE(tTurnOffUnmanagedUsers(&doc, false));
  EXPECT_FALSE(users->ManagementApplies());
  EXPECT_EQ(admin, users->FindUserByName(L"admin"));
  EXPECT_EQ(reader, users->FindUserByName(L"reader"));
}

// Whoever was logged on while the management did not apply (a new
// termbase logs on its first user, here a reader) was let in by no rights:
// once the management is turned on, the administrator is logged on in his
// place, and where none may manage users the management goes off again.
TEST_F(UsersPageTest, ALogOnMadeBeforeTheManagementAppliedGivesWayToTheAdministrator) {
  tcUser* reader = tAddDocumentUser(change, L"reader", L"pw", L"", L"", nullptr);
  ASSERT_TRUE(reader);
  reader->SetAllPrivileges(false);
  ASSERT_TRUE(users->ForceLogon(reader->GetID()));
  users->SetEnabled(true);
  EXPECT_EQ(nullptr, tLogOnTheSetterOfUsers(&doc, false)) << "nobody may manage users";
  EXPECT_TRUE(tTurnOffUnmanagedUsers(&doc, false)) << "a reader alone would be locked out";
  EXPECT_FALSE(users->ManagementApplies());

  tcUser* admin = tAddDocumentUser(change, L"admin", L"pw", L"", L"", nullptr);
  ASSERT_TRUE(admin);
  admin->SetAllPrivileges(true);
  users->SetEnabled(true);
  ASSERT_EQ(reader, users->GetCurrentUser());
  EXPECT_EQ(admin, tLogOnTheSetterOfUsers(&doc, false));
  EXPECT_EQ(admin, users->GetCurrentUser());
  EXPECT_TRUE(tUserHasPrivilege(PRIV_USERMANAGEMENT, &doc));
  EXPECT_EQ(nullptr, tLogOnTheSetterOfUsers(&doc, false)) << "the administrator at work stays";
}

// While the users' rights apply, the user at work marks nobody deleted
// and purges nobody who is himself: he would be locked out of the page and
// his entries, with no way back. Another administrator may do it, and the
// first setup (no rights applied yet) may purge whom it set up.
TEST_F(UsersPageTest, NobodyDeletesOrPurgesHimselfWhileRightsApply) {
  tcUser* admin = tAddDocumentUser(change, L"admin", L"pw", L"", L"", nullptr);
  tcUser* boss = tAddDocumentUser(change, L"boss", L"pw", L"", L"", nullptr);
  tcUser* reader = tAddDocumentUser(change, L"reader", L"pw", L"", L"", nullptr);
  ASSERT_TRUE(admin && boss && reader);
  reader->SetAllPrivileges(false);
  users->SetEnabled(true);
  ASSERT_TRUE(users->Logon(L"admin", L"pw"));
  const tcUsersChange his(&doc);
  ASSERT_TRUE(his.May() && !his.SettingUp());
  EXPECT_EQ(loc::Tr("USERS_NOT_YOURSELF"), tRemovingUserRefusal(his, admin));
  EXPECT_FALSE(tToggleUserDeleted(his, admin));
  EXPECT_FALSE(tPurgeDocumentUser(his, admin));
  EXPECT_FALSE(admin->IsDeleted());
  EXPECT_EQ(admin, users->GetCurrentUser());
  EXPECT_TRUE(tUserHasPrivilege(PRIV_USERMANAGEMENT, &doc));
  EXPECT_TRUE(tRemovingUserRefusal(his, reader).empty());
  EXPECT_TRUE(tToggleUserDeleted(his, reader));
  EXPECT_TRUE(reader->IsDeleted());

  users->Logoff();
  ASSERT_TRUE(users->Logon(L"boss", L"pw"));
  const tcUsersChange boss_s(&doc);
  EXPECT_TRUE(tToggleUserDeleted(boss_s, admin)) << "another administrator may";
  EXPECT_TRUE(tPurgeDocumentUser(boss_s, admin));
  EXPECT_EQ(nullptr, users->FindUserByName(L"admin"));
  // One without the right is told the rights sentence, not the other one.
  users->Logoff();
  boss->RemovePrivilege(PRIV_USERMANAGEMENT);
  reader->SetDeleted(false);
  ASSERT_TRUE(users->Logon(L"reader", L"pw"));
  const tcUsersChange readers(&doc);
  EXPECT_EQ(readers.Refusal(), tRemovingUserRefusal(readers, boss));
  EXPECT_FALSE(readers.Refusal().empty());
}
