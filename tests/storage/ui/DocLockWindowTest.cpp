// The document-lock wait on the display: its window lists the other user
// and "Force logoff" ends the wait with the lock held; closing the window
// gives the lock back; an older schema's opening waits for the others in
// it. A new database asks for its first administrator.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/main/WindowServices.h"
#include "common/CommandRegistry.h"
#include "common/ui/SmallDialogs.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/render/Render.h"
#include "storage/LoadFixture.h"
#include "storage/ODBC.h"
#include "storage/StorageUI.h"
#include "storage/ui/DlgDocLock.h"
#include "storage/ui/StorageDialogs.h"
#include "support/ServiceDoubles.h"
#include "support/StorageDoubles.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

using namespace testsupport;
using namespace dbtest;

namespace {

// One logged-on session with its own document and connection. Two of them on the same datasource
// act as two users of one database. loaded stays -1 when the datasource can't be opened, so a test
// that expects 0 also catches a failed open.
struct User {
  tcDocument doc;
  tcODBC io;
  int loaded = -1;
  User(const std::wstring& ds, const wchar_t* name, const wchar_t* password) {
    io.AttachDoc(&doc);
    io.SetAuthCredentials(name, password);
    if (io.OpenDatasource(ds) != 1) return;
    int step = 0;
    // A positive result means there is more to load. The loop stops at 0, which the tests take as
    // success, or at a negative result.
    do loaded = io.LoadDictionary(step);
    while (loaded > 0);
  }
  // Detaches while both members still exist; io is then destroyed before doc, being declared after
  // it.
  ~User() { io.DetachDoc(); }
};

// The real window; on its first pause the test looks at it and acts.
struct Watched : tcDocLockDialogWindow {
  std::function<void(CDlgDocLock*)> act;
  // Counts from 0 and is raised before the limit is compared, so pause 1 runs act and pause 41 is
  // the first to close the window.
  int pauses = 0;
  using tcDocLockDialogWindow::tcDocLockDialogWindow;
  void Pause(int ms) override {
    if (pauses++ == 0 && act) act(GetDialog());
    // Bounded: a wait that never ends fails the test instead.
    if (pauses > 40) GetDialog()->Close();
    // The base class still does the real pause, so the wait goes on as usual after act has run.
    tcDocLockDialogWindow::Pause(ms);
  }
};

class DocLockWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    tApp()->SetNoUserInteraction(false);
    ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|zv_";
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  }
  // A schema 2.0 document beside the other. Only a user who may change the
  // structure opens it (and agrees to the upgrade); bob may, but may not
  // manage the users.
  std::wstring OlderSchema() {
    const std::wstring old = L"Driver=SQLite3;Database=" + dir.wpath() + L"/old.sqlite|zv_";
    WriteFixture(old, 2.0f);
    SetLackingPrivileges(old, 2, L"200");
    return old;
  }
  void Watch(std::function<void(CDlgDocLock*)> act) {
    storage->docLockWindow = [act](tsForceLogoff force) {
      auto* w = new Watched(std::move(force));
      w->act = act;
      return w;
    };
  }
  TempDir dir;
  std::wstring ds;
  ScopedSettings settings;
  tsScopedStorageWindows storage;
};

TEST_F(DocLockWindow, ListsTheOtherUserAndForceLogoffEndsTheWait) {
  tcServiceDoubles doubles;
  // Forcing a logoff asks for confirmation once; this answers yes.
  doubles.messages->answer = wxYES;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_EQ(0, anna.loaded);
  ASSERT_EQ(0, bob.loaded);
  std::vector<std::wstring> listed;
  wxString title;
  Watch([&](CDlgDocLock* d) {
    listed = d->GetNames();
    title = d->GetTitle();
    uitest::Screenshot(d, "doc_lock_wait.png", 300);
    // ProcessEvent handles the click at once instead of queueing it, so the logoff is under way
    // before the pause continues.
    wxCommandEvent click(wxEVT_BUTTON, d->GetForceLogoffId());
    click.SetEventObject(d->FindWindow(d->GetForceLogoffId()));
    d->FindWindow(d->GetForceLogoffId())->GetEventHandler()->ProcessEvent(click);
  });
  // The request returns only after the wait has ended, so listed and title are filled by the time
  // they are checked.
  EXPECT_TRUE(anna.io.RequestDocLock());
  // Anna is logged on too, but her own session is not listed.
  EXPECT_EQ((std::vector<std::wstring>{L"bob"}), listed);
  EXPECT_EQ("Request Lock: Users Still Logged In", title);
  ASSERT_EQ(1u, doubles.messages->asked.size());
  EXPECT_NE(std::wstring::npos, doubles.messages->asked[0].text.find(L"genuinely stale logons"));
  EXPECT_TRUE(anna.io.CheckDocLock());
  EXPECT_FALSE(tcDocLockDialogWindow::GetCurrent()) << "the window is gone";
}

TEST_F(DocLockWindow, ClosingTheWindowGivesTheLockBack) {
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  Watch([](CDlgDocLock* d) { d->Close(); });
  EXPECT_FALSE(anna.io.RequestDocLock());
  // A request that was given up must leave no lock behind for Anna either.
  EXPECT_FALSE(anna.io.CheckDocLock());
  EXPECT_TRUE(doubles.messages->asked.empty());
  // Bob's poll finds no lock to warn about.
  doubles.messages->shown.clear();
  bool invalidated = false;
  ASSERT_TRUE(bob.io.CheckDocUpToDate(nullptr, invalidated));
  EXPECT_TRUE(doubles.messages->shown.empty());
}

// Whether the user's row says logged on.
bool LoggedOn(const std::wstring& ds, int userID) {
  TableWriter w(ds);
  tcDbTable* t = w.Start(L"users");
  bool on = false;
  if (t->StartRead("", wxString::Format("user_id = %d", userID)))
    while (t->GetRow()) on = t->GetInt(5) > 0;
  t->EndRead(true);
  w.CommitAll();
  return on;
}

// "Force logoff" is the window's command "database.force_logoff", an
// administrator's only. bob, who may not manage the users, waits through
// the opening's own upgrade lock (which any user's opening takes): his
// button is greyed, a run by name is refused, and neither the handler run
// around the rule nor the storage's own forcing off forces anybody off.
// anna's button is enabled, and her run by name forces bob off and ends the
// wait with the lock held. The command goes with the window.
TEST_F(DocLockWindow, ForceLogoffIsTheWindowsCommandAndAnAdministratorsOnly) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  ASSERT_NO_FATAL_FAILURE(SetLackingPrivileges(ds, 2, L"100,302,200"));
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_EQ(0, anna.loaded);
  ASSERT_EQ(0, bob.loaded);
  ASSERT_TRUE(bob.doc.GetUserManager()->IsEnabled());
  tcCommandRegistry& registry = tCommands();
  struct {
    bool declared = false, enabled = false;
    teCommandRun run = teCommandRun::Unknown;
  } seen;
  auto look = [&](CDlgDocLock* d) {
    seen.declared = registry.Find("database.force_logoff") != nullptr;
    seen.enabled = d->FindWindow(d->GetForceLogoffId())->IsEnabled();
    tcCommandRegistry::tcTargetScope on(registry, d);
    seen.run = registry.Run("database.force_logoff");
  };
  Watch([&](CDlgDocLock* d) {
    look(d);
    d->ForceLogoff();
    d->Close();
  });
  EXPECT_FALSE(bob.io.TakeDocLock());
  EXPECT_TRUE(seen.declared);
  EXPECT_FALSE(seen.enabled) << "bob may not force logons off";
  EXPECT_EQ(teCommandRun::NotEnabled, seen.run);
  EXPECT_TRUE(LoggedOn(ds, 1)) << "bob forced anna off";
  EXPECT_TRUE(doubles.messages->asked.empty()) << "bob was asked to confirm";
  // Nor does the storage force a logon off for him on any other route.
  EXPECT_FALSE(bob.io.Users().ForceOff(1));
  EXPECT_TRUE(LoggedOn(ds, 1)) << "the storage forced anna off for bob";

  Watch(look);
  EXPECT_TRUE(anna.io.RequestDocLock());
  EXPECT_TRUE(seen.enabled) << "anna may force logons off";
  EXPECT_EQ(teCommandRun::Ran, seen.run);
  EXPECT_FALSE(LoggedOn(ds, 2)) << "bob is still logged on";
  EXPECT_TRUE(anna.io.CheckDocLock());
  EXPECT_TRUE(uitest::PumpUntil([&] { return registry.Find("database.force_logoff") == nullptr; }, 30000))
      << "the command outlived the window";
}

// The info row's lock holder (0: free).
int LockHolder(const std::wstring& ds) {
  TableWriter w(ds);
  tcDbTable* t = w.Start(L"info");
  int holder = -1;
  if (t->StartRead("", ""))
    while (t->GetRow()) holder = t->GetInt(5);
  t->EndRead(true);
  w.CommitAll();
  return holder;
}

// The texts one a line.
std::wstring Lines(const std::vector<std::wstring>& texts) {
  std::wstring all;
  for (const std::wstring& t : texts) all += t + L"\n";
  return all;
}
std::wstring Errors(const User& u) { return Lines(u.io.GetLoadErrors()); }
std::wstring Shown(const tcServiceDoubles& doubles) { return Lines(doubles.messages->Texts()); }

// An older schema is upgraded as it opens, under the document lock: anna
// opens a schema 2.0 document while bob is logged on to it, the wait
// window of her opening lists him, her Force logoff (the window's command,
// confirmed) logs him off and her opening goes on to the upgraded
// document, every entry loaded.
TEST_F(DocLockWindow, AnOlderSchemasOpeningWaitsForTheOthersAndForceLogoffLetsItOn) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  const std::wstring old = OlderSchema();
  ASSERT_FALSE(HasFatalFailure());
  doubles.messages->answers = {wxOK, wxOK, wxYES};
  User bob(old, L"bob", L"pw");
  ASSERT_EQ(0, bob.loaded) << tToUTF8(Errors(bob));
  // His opening upgraded it under the lock, which went back as the opening
  // ended (he may not lock the document); he stays logged on.
  ASSERT_FALSE(bob.io.CheckDocLock());
  ASSERT_EQ(0, LockHolder(old));
  ASSERT_TRUE(LoggedOn(old, 2));
  std::vector<std::wstring> listed;
  teCommandRun run = teCommandRun::Unknown;
  int windows = 0;
  Watch([&](CDlgDocLock* d) {
    ++windows;
    listed = d->GetNames();
    uitest::Screenshot(d, "doc_lock_upgrade_wait.png", 300);
    tcCommandRegistry::tcTargetScope on(tCommands(), d);
    run = tCommands().Run("database.force_logoff");
  });
  User anna(old, L"anna", L"secret");
  EXPECT_EQ(1, windows) << "no wait window came";
  EXPECT_EQ((std::vector<std::wstring>{L"bob"}), listed);
  EXPECT_EQ(teCommandRun::Ran, run);
  ASSERT_FALSE(doubles.messages->asked.empty());
  EXPECT_NE(std::wstring::npos, doubles.messages->asked.back().text.find(L"genuinely stale logons"));
  EXPECT_FALSE(LoggedOn(old, 2)) << "bob is still logged on";
  EXPECT_EQ(0, anna.loaded) << tToUTF8(Errors(anna));
  // Her own check-outs are kept apart from the loaded entries (the first
  // opening gave the fixture's one back as it closed).
  EXPECT_EQ(4u, anna.io.GetNumLoaded() + anna.io.GetNumCheckouts()) << "the upgrade loads every entry";
}

// A second opening of an older schema while another session holds the
// lock: bob's opening upgraded it (its lock went back as it ended), and
// bob, who may, then locks the document. anna's
// opening waits for him in the window, which names him; closed, her
// opening fails and she is told who holds the lock. Opened again, bob gives
// the lock back while she waits: her opening takes it, waits for him to log
// off as any lock does, and her Force logoff lets it on. A second session
// of bob's own account waits too, named, its Force logoff greyed (it would
// log off the account of the session asking).
TEST_F(DocLockWindow, AnOlderSchemasSecondOpeningWaitsForTheLockHolderAndNamesThem) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  const std::wstring old = OlderSchema();
  ASSERT_FALSE(HasFatalFailure());
  // Each opening agrees to the upgrade (OK), then Yes.
  doubles.messages->answers = {wxOK};
  ASSERT_NO_FATAL_FAILURE(SetLackingPrivileges(old, 2, L""));  // bob may lock
  User bob(old, L"bob", L"pw");
  ASSERT_EQ(0, bob.loaded) << tToUTF8(Errors(bob));
  ASSERT_FALSE(bob.io.CheckDocLock()) << "the upgrade's lock went back";
  ASSERT_TRUE(bob.io.RequestDocLock());
  ASSERT_EQ(2, LockHolder(old));

  struct Seen {
    std::vector<std::vector<std::wstring>> listed;
    std::vector<bool> forceEnabled;
  };
  auto look = [](Seen& seen, CDlgDocLock* d) {
    seen.listed.push_back(d->GetNames());
    seen.forceEnabled.push_back(d->FindWindow(d->GetForceLogoffId())->IsEnabled());
  };

  // Given up: refused, the holder named.
  Seen closed;
  Watch([&](CDlgDocLock* d) {
    look(closed, d);
    uitest::Screenshot(d, "doc_lock_holder_wait.png", 300);
    d->Close();
  });
  doubles.messages->shown.clear();
  doubles.messages->answers = {wxOK};
  {
    User anna(old, L"anna", L"secret");
    EXPECT_NE(0, anna.loaded);
    EXPECT_NE(std::wstring::npos, Errors(anna).find(L"Failed to lock document for PCDATA schema upgrade"))
        << tToUTF8(Errors(anna));
    EXPECT_FALSE(anna.io.CheckDocLock());
  }
  ASSERT_EQ(1u, closed.listed.size()) << "no wait window came";
  EXPECT_EQ((std::vector<std::wstring>{L"bob"}), closed.listed[0]);
  EXPECT_TRUE(closed.forceEnabled[0]) << "anna may force a stale logon off";
  EXPECT_NE(std::wstring::npos, Shown(doubles).find(L"The document is locked by bob, who is logged on"))
      << tToUTF8(Shown(doubles));
  EXPECT_TRUE(bob.io.CheckDocLock()) << "bob's lock was taken from him";
  EXPECT_EQ(2, LockHolder(old));
  EXPECT_TRUE(LoggedOn(old, 2));

  // bob gives it back while anna waits: her opening takes it and goes on.
  Seen released;
  int windows = 0;
  teCommandRun run = teCommandRun::Unknown;
  Watch([&](CDlgDocLock* d) {
    look(released, d);
    if (windows++ == 0) {
      EXPECT_TRUE(bob.io.RequestDocUnlock());
      return;
    }
    tcCommandRegistry::tcTargetScope on(tCommands(), d);
    run = tCommands().Run("database.force_logoff");
  });
  doubles.messages->answers = {wxOK};
  User anna(old, L"anna", L"secret");
  ASSERT_EQ(2, windows) << "the holder's wait, then the others': ";
  EXPECT_EQ((std::vector<std::wstring>{L"bob"}), released.listed[0]);
  EXPECT_EQ((std::vector<std::wstring>{L"bob"}), released.listed[1]);
  EXPECT_EQ(teCommandRun::Ran, run);
  EXPECT_EQ(0, anna.loaded) << tToUTF8(Errors(anna));
  EXPECT_FALSE(anna.io.CheckDocLock()) << "her upgrade's lock went back as her opening ended";
  EXPECT_FALSE(LoggedOn(old, 2)) << "bob is still logged on";
  // Her own check-outs are kept apart from the loaded entries (the first
  // opening gave the fixture's one back as it closed).
  EXPECT_EQ(4u, anna.io.GetNumLoaded() + anna.io.GetNumCheckouts()) << "the upgrade loads every entry";

  // anna's own second session, while she locks the document: her account
  // is named, its Force logoff off.
  ASSERT_TRUE(anna.io.RequestDocLock());
  Seen own;
  Watch([&](CDlgDocLock* d) {
    look(own, d);
    d->Close();
  });
  doubles.messages->shown.clear();
  doubles.messages->answers = {wxOK};
  {
    User again(old, L"anna", L"secret");
    EXPECT_NE(0, again.loaded);
  }
  ASSERT_EQ(1u, own.listed.size()) << "no wait window came";
  EXPECT_EQ((std::vector<std::wstring>{L"anna"}), own.listed[0]);
  EXPECT_FALSE(own.forceEnabled[0]) << "it would force the asking account off";
  EXPECT_NE(std::wstring::npos, Shown(doubles).find(L"another session of the account anna"))
      << tToUTF8(Shown(doubles));
  EXPECT_TRUE(anna.io.CheckDocLock());
  EXPECT_TRUE(LoggedOn(old, 1));
}

TEST_F(DocLockWindow, ANewDatabaseAsksForItsFirstAdministrator) {
  tcScopedServices windows(tWindowServices());  // the real logon window
  tcDocument doc;
  BuildFixtureDocument(doc);
  // What the dialog says above its fields (the first text of the dialog).
  wxString prompt;
  uitest::ModalAnswers answers({[&prompt](wxDialog* d) {
    for (wxWindow* w : d->GetChildren())
      if (auto* text = dynamic_cast<wxStaticText*>(w); text && prompt.empty()) prompt = text->GetLabelText();
    dynamic_cast<wxTextCtrl*>(d->FindWindow(SmallDialogId(ID_LOGON_USERNAME)))->SetValue("root");
    dynamic_cast<wxTextCtrl*>(d->FindWindow(SmallDialogId(ID_LOGON_PASSWORD)))->SetValue("toor");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    d->GetEventHandler()->ProcessEvent(ok);
  }});
  tcODBC out;
  out.AttachDoc(&doc);
  ASSERT_EQ(1, out.ExportDictionary(L"Driver=SQLite3;Database=" + dir.wpath() + L"/new.sqlite|nw_", SExportOptions(),
                                    nullptr));
  out.DetachDoc();
  ASSERT_EQ(1u, answers.titles.size());
  // Titled "Log on", the dialog says above its fields what it asks for.
  EXPECT_EQ(wxString(g_LocEngine.FindTranslation("LOGON_TITLE")), answers.titles[0]);
  wxString asked = g_LocEngine.FindTranslation("ODBC_FIRST_ADMINISTRATOR");
  prompt.Replace("\n", "");
  prompt.Replace(" ", "");
  asked.Replace(" ", "");
  EXPECT_EQ(asked, prompt) << "the dialog does not say what it asks for";
  ASSERT_TRUE(doc.GetUserManager()->GetCurrentUser());
  EXPECT_EQ(L"root", doc.GetUserManager()->GetCurrentUser()->GetName());
}

}  // namespace
