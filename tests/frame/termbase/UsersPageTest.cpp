// What the users dialog does to a document's users: privilege lines,
// toggling them (never one's own user management), All and None, adding,
// marking deleted and purging users.
#include <gtest/gtest.h>

#include <algorithm>

#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "frame/Termbase.h"
#include "frame/UsersPage.h"

namespace {
// Each test starts from a new document with one language, English, and four extra fields on the
// concept, and then adds the users it needs. The privilege lines come from tUserPrivilegeLines and
// are handed back to the calls that test, set or clear them for a user. Where the acting user
// matters, the test logs that user on first, since the results depend on who is logged on.
class UsersPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tsTermbaseProperties p;
    p.m_aLanguages = {{L"English", L"en"}};
    tBuildNewTermbase(&doc, p, L"test");
    // Element 4 is the one the privilege labels call "Concept", as the first test's "Concept:
    // Note" shows.
    tcElement* concept = doc.GetDTD()->GetElementByID(4);
    // The first three fields have automatic defaults and must get no edit line; Note is a plain
    // field and must get one.
    concept->AddAttribute(L"Number", ATTR_CDATA, ATTRDEF_AUTONUMBER);
    concept->AddAttribute(L"CreatedBy", ATTR_CDATA, ATTRDEF_USERCREATED);
    concept->AddAttribute(L"Changed", ATTR_CDATA, ATTRDEF_DATECHANGED);
    concept->AddAttribute(L"Note");
    users = doc.GetUserManager();
    doc.ClearDirty();
  }
  // The whole label has to match, the two leading spaces and "(Edit)" included.
  bool Listed(const std::vector<tsPrivilegeLine>& lines, const std::wstring& label) {
    return std::any_of(lines.begin(), lines.end(), [&](const tsPrivilegeLine& l) { return l.sLabel == label; });
  }
  // Field lines carry an element number and are passed over, so only a privilege type can match.
  // The result points into the given vector and is valid only as long as that vector is; null when
  // no line matches.
  const tsPrivilegeLine* Line(const std::vector<tsPrivilegeLine>& lines, int privilege) {
    for (const tsPrivilegeLine& l : lines)
      if (l.nElement == 0 && l.nPrivilege == privilege) return &l;
    return nullptr;
  }
  tcDocument doc;
  tcUserManager* users = nullptr;
};
}  // namespace

TEST_F(UsersPageTest, PrivilegeLinesListTypesThenTypedFields) {
  const std::vector<tsPrivilegeLine> lines = tUserPrivilegeLines(&doc);
  const std::vector<int>& types = tcUserManager::GetPrivilegeTypes();
  // More lines than types means field lines follow, and it keeps lines[i] within range in the loop
  // below.
  ASSERT_GT(lines.size(), types.size());
  for (size_t i = 0; i < types.size(); ++i) EXPECT_EQ(lines[i].nPrivilege, types[i]);
  EXPECT_TRUE(Listed(lines, L"  (Edit) English: Term"));
  EXPECT_TRUE(Listed(lines, L"  (Edit) Concept: Note"));
  for (const wchar_t* skipped : {L"  (Edit) Concept: Number", L"  (Edit) Concept: CreatedBy",
                                 L"  (Edit) Concept: Changed"})
    EXPECT_FALSE(Listed(lines, skipped)) << skipped;
  for (const tsPrivilegeLine& l : lines) {
    // A privilege type has element 0, so there is no element to look up.
    if (!l.nElement) continue;
    const tcElement* e = doc.GetDTD()->GetElementByID(l.nElement);
    EXPECT_TRUE(e->GetClass() != NODE_DICTIONARY && e->GetClass() != NODE_SECTION);
  }
}

TEST_F(UsersPageTest, NobodyWithdrawsTheirOwnUserManagement) {
  tcUser* admin = tAddDocumentUser(&doc, L"admin", L"pw", L"Admin", L"", nullptr);
  tcUser* clerk = tAddDocumentUser(&doc, L"clerk", L"pw", L"", L"", nullptr);
  ASSERT_TRUE(users->Logon(L"admin", L"pw"));
  const std::vector<tsPrivilegeLine> lines = tUserPrivilegeLines(&doc);
  const tsPrivilegeLine* manage = Line(lines, PRIV_USERMANAGEMENT);
  ASSERT_NE(manage, nullptr);
  // Cleared after the users are added, so the dirty checks below speak of tSetUserLine alone.
  doc.ClearDirty();
  EXPECT_FALSE(tSetUserLine(&doc, admin, *manage, false));
  EXPECT_TRUE(admin->HasPrivilege(PRIV_USERMANAGEMENT));
  EXPECT_FALSE(doc.IsDirty());
  EXPECT_TRUE(tSetUserLine(&doc, clerk, *manage, false));
  EXPECT_FALSE(tUserHasLine(clerk, *manage));
  EXPECT_TRUE(doc.IsDirty());
  // The count reads 1 after one refusal and one withdrawal, so the refused call left no trace in
  // it.
  EXPECT_EQ(doc.m_cUsersChanged, 1);
  // A field line withdraws and grants the edit right only.
  const tsPrivilegeLine& field = lines.back();
  // The last line is a field only because fields come after the types; this confirms it before its
  // numbers are used.
  ASSERT_NE(field.nElement, 0u);
  EXPECT_TRUE(tSetUserLine(&doc, clerk, field, false));
  EXPECT_FALSE(clerk->HasAttrPrivileges(field.nElement, field.nAttribute, ATTRRIGHT_EDIT));
  EXPECT_TRUE(clerk->HasAttrPrivileges(field.nElement, field.nAttribute, ATTRRIGHT_SHOW));
  EXPECT_TRUE(tSetUserLine(&doc, clerk, field, true));
  EXPECT_TRUE(tUserHasLine(clerk, field));
}

TEST_F(UsersPageTest, NoneKeepsOwnUserManagementAndAllRestores) {
  tcUser* admin = tAddDocumentUser(&doc, L"admin", L"pw", L"", L"", nullptr);
  tcUser* clerk = tAddDocumentUser(&doc, L"clerk", L"pw", L"", L"", nullptr);
  ASSERT_TRUE(users->Logon(L"admin", L"pw"));
  const std::vector<tsPrivilegeLine> lines = tUserPrivilegeLines(&doc);
  tUserPrivilegesNone(&doc, admin, lines);
  tUserPrivilegesNone(&doc, clerk, lines);
  for (const tsPrivilegeLine& l : lines) {
    // Both sides are booleans: the admin must hold exactly the user management line and no other.
    EXPECT_EQ(tUserHasLine(admin, l), l.nElement == 0 && l.nPrivilege == PRIV_USERMANAGEMENT) << l.sLabel;
    EXPECT_FALSE(tUserHasLine(clerk, l)) << l.sLabel;
  }
  tUserPrivilegesAll(&doc, clerk);
  for (const tsPrivilegeLine& l : lines) EXPECT_TRUE(tUserHasLine(clerk, l)) << l.sLabel;
}

TEST_F(UsersPageTest, NewUsersCopyTheActingUserOnceThereAreUsers) {
  EXPECT_TRUE(tCheckNewUser(users, L"a", L"x", L"x").Ok());
  EXPECT_TRUE(tCheckNewUser(users, L"", L"x", L"x").bEmptyName);
  // Passwords are compared by case: "x" and "X" do not match.
  EXPECT_TRUE(tCheckNewUser(users, L"a", L"x", L"X").bPasswordMismatch);

  tcUser* first = tAddDocumentUser(&doc, L"first", L"secret", L"First User", L"the first", nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->CheckPassword(L"secret"));
  // The fourth text is the deleted mark, empty for a user in use.
  EXPECT_EQ(tUserRowTexts(first), (std::vector<std::wstring>{L"first", L"First User", L"the first", L"",
                                                             std::to_wstring(first->GetID())}));
  // A taken name does not end the check: both faults are reported at once.
  const tsNewUserCheck taken = tCheckNewUser(users, L"first", L"a", L"b");
  EXPECT_TRUE(taken.bNameTaken);
  EXPECT_TRUE(taken.bPasswordMismatch);
  EXPECT_EQ(tAddDocumentUser(&doc, L"first", L"", L"", L"", nullptr), nullptr);

  // Withdrawn before the second user is added, so its absence there shows that the rights came
  // from the logged-on user.
  first->RemovePrivilege(PRIV_EXPORT);
  ASSERT_TRUE(users->Logon(L"first", L"secret"));
  tcUser* second = tAddDocumentUser(&doc, L"second", L"", L"", L"", nullptr);
  EXPECT_FALSE(second->HasPrivilege(PRIV_EXPORT));
}

TEST_F(UsersPageTest, DeleteMarksAndPurgeRemovesForGood) {
  tcUser* a = tAddDocumentUser(&doc, L"a", L"pw", L"", L"", nullptr);
  tAddDocumentUser(&doc, L"b", L"pw", L"", L"", nullptr);
  // The same call marks the user and, made again, takes the mark away.
  tToggleUserDeleted(&doc, a);
  EXPECT_TRUE(a->IsDeleted());
  EXPECT_FALSE(tUserRowTexts(a)[3].empty());
  tToggleUserDeleted(&doc, a);
  EXPECT_FALSE(a->IsDeleted());

  // The user to be purged is logged on, so the purge also has to end that logon.
  ASSERT_TRUE(users->Logon(L"a", L"pw"));
  EXPECT_TRUE(tPurgeDocumentUser(&doc, a));
  EXPECT_EQ(users->GetCurrentUser(), nullptr);
  ASSERT_EQ(users->GetNumUsers(), 1);
  // The remaining user moves up to index 0; from the purge on, users are looked up through the
  // manager and no longer through the old pointer.
  EXPECT_EQ(users->GetUser(0)->GetName(), L"b");
  EXPECT_EQ(users->FindUserByName(L"a"), nullptr);
}
