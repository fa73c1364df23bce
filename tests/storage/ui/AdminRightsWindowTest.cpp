// The administration window's Repair on a shared termbase takes the user's
// rights: the sample termbase in a SQLite database, anna (every right) and
// bob, whose rights anna sets in a session of her own. Repair, run by name
// with the window as its target as a script or the stress tester runs it,
// repairs for a user who may edit the entries and take the document lock
// it runs under; for bob without the right to edit entries, or without the
// right to lock the document, its button is greyed and a run by name is
// refused with nothing changed. The button follows a change of bob's rights
// that anna saves while his window is open. Optimise indexes, which only a
// database has, takes the same rights: greyed for bob without them, a run
// by name refused, and its handler run around the rule optimises nothing
// and tells him why.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "frame/ui/DlgAdmin.h"
#include "frame/ui/FrameTestFixture.h"
#include "frame/ui/ToolWindowsPart.h"
#include "storage/DatabaseSupport.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

class AdminRightsWindow : public FrameTestFixture {
 protected:
  CDlgAdmin* OpenAdministration() {
    wxCommandEvent e(wxEVT_MENU, frameid::kToolsAdministration);
    frame->GetEventHandler()->ProcessEvent(e);
    return dynamic_cast<CDlgAdmin*>(frame->ToolWindows().GetAdminDialog());
  }
  teCommandRun Run(CDlgAdmin* admin, const char* name) {
    tcCommandRegistry::tcTargetScope on(tCommands(), admin);
    return tCommands().Run(name);
  }
  // The first two concepts of the open document made to share an ID;
  // whether they still do.
  static tcLanguage* Section() { return tApp()->GetCurrentDoc()->GetSection(0); }
  static void Damage() { testsupport::ForceNodeID(Section()->GetEntry(1), Section()->GetEntry(0)->GetID()); }
  static bool StillShared() { return Section()->GetEntry(0)->GetID() == Section()->GetEntry(1)->GetID(); }
};

TEST_F(AdminRightsWindow, RepairIsAnEditorsWhoMayLockTheDocument) {
  if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const struct {
    const char* who;
    const wchar_t* logon;
    std::initializer_list<int> lacking;
    bool repairs;
  } rows[] = {
      {"anna (every right)", L"anna:secret", {}, true},
      {"bob (may not edit entries)", L"bob:pw", {PRIV_EDITENTRIES}, false},
      {"bob (may not lock the document)", L"bob:pw", {PRIV_USERMANAGEMENT}, false},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.who);
    const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/admin" + std::to_wstring(n++) + L".sqlite";
    ASSERT_NO_FATAL_FAILURE(WriteSampleDatabase(ds));
    if (row.lacking.size() > 0) ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", row.lacking, false));
    ASSERT_NE(nullptr, OpenDatabaseWindow(frame, ds, row.logon));
    CDlgAdmin* admin = OpenAdministration();
    ASSERT_NE(nullptr, admin);
    wxWindow* repair = admin->FindWindow(AdminId(ID_ADMIN_REPAIR));
    ASSERT_NE(nullptr, repair);
    EXPECT_EQ(row.repairs, admin->FindWindow(AdminId(ID_ADMIN_OPTIMISE))->IsEnabled());
    {
      const size_t told = services->messages->shown.size();
      EXPECT_EQ(row.repairs ? teCommandRun::Ran : teCommandRun::NotEnabled, Run(admin, "admin.optimise_indexes"));
      EXPECT_EQ(row.repairs, admin->GetPages().Report().find("Optimising indexes") != std::string::npos);
      admin->RunAction(ID_ADMIN_OPTIMISE);
      EXPECT_EQ(row.repairs, admin->GetPages().Report().find("Success.") != std::string::npos)
          << (row.repairs ? "not optimised" : "optimised without the right");
      EXPECT_EQ(services->messages->shown.size(), told + (row.repairs ? 0 : 1)) << "the refusal told once";
    }
    Damage();
    EXPECT_EQ(teCommandRun::Ran, Run(admin, "admin.analyse"));
    ASSERT_EQ(1, admin->GetPages().TotalErrors());
    EXPECT_EQ(row.repairs, repair->IsEnabled());
    const size_t told = services->messages->shown.size();
    EXPECT_EQ(row.repairs ? teCommandRun::Ran : teCommandRun::NotEnabled, Run(admin, "admin.repair"));
    EXPECT_EQ(row.repairs, admin->GetPages().IsRepaired());
    EXPECT_EQ(!row.repairs, StillShared()) << (row.repairs ? "not repaired" : "repaired without the right");
    if (!row.repairs) EXPECT_EQ(told, services->messages->shown.size()) << "a refused repair asked or told";
    tiSharedStorage* shared = tSharedStorage(tApp()->GetCurrentIO());
    ASSERT_TRUE(shared);
    if (shared->CheckDocLock()) shared->RequestDocUnlock();
    tApp()->GetCurrentDoc()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// bob's window open, anna takes his right to edit entries and saves the
// users: after his window's poll the Repair button is greyed, with no
// reopening; given back, it is enabled again.
TEST_F(AdminRightsWindow, RepairFollowsAChangeOfTheUsersRights) {
  if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/rights.sqlite";
  ASSERT_NO_FATAL_FAILURE(WriteSampleDatabase(ds));
  ASSERT_NE(nullptr, OpenDatabaseWindow(frame, ds, L"bob:pw"));
  CDlgAdmin* admin = OpenAdministration();
  ASSERT_NE(nullptr, admin);
  wxWindow* repair = admin->FindWindow(AdminId(ID_ADMIN_REPAIR));
  ASSERT_TRUE(repair && repair->IsEnabled());
  tiSharedStorage* shared = tSharedStorage(tApp()->GetCurrentIO());
  ASSERT_TRUE(shared);
  for (bool give : {false, true}) {
    SCOPED_TRACE(give ? "given back" : "taken");
    ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_EDITENTRIES}, give));
    ASSERT_TRUE(shared->IOUpdate()) << "the window's poll";
    EXPECT_TRUE(uitest::PumpUntil([&] { return repair->IsEnabled() == give; }, 5000))
        << "the button did not follow bob's rights";
    EXPECT_EQ(give ? teCommandRun::Ran : teCommandRun::NotEnabled, Run(admin, "admin.repair"));
  }
  tApp()->GetCurrentDoc()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

}  // namespace
