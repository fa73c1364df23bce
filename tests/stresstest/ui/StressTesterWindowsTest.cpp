// The stress tester in the main window: its Tools-menu entries, the title
// while it runs, actions performed by the main timer, the new-document
// users and the stop when the window closes.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include <wx/listctrl.h>
#include <wx/menu.h>

#include "support/TestSupport.h"
#include <wx/filefn.h>
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "common/CommandRegistry.h"
#include "common/ui/PropertiesDialogs.h"
#include "frame/ui/FrameTestFixture.h"
#include "frame/AppServices.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/ODBC.h"
#include "stresstest/ActionTable.h"
#include "stresstest/StressTestTick.h"
#include "stresstest/StressTests.h"
#include "stresstest/ui/StressTesterWindows.h"
#include "support/WxTestEnvironment.h"
#include "StressUiTestSupport.h"

namespace {

// wx is started for this test program by StressUiTestEnvironment.cpp.
class StressTesterWindowsTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    // Enabled before the main window is made, as start-up does.
    ASSERT_TRUE(tInstallStressTester(L"", true));
    FrameTestFixture::SetUp();
    tStressRun().nMonkeySpeedPercent = 100;
  }
  void TearDown() override {
    tStressTestsStop();
    FrameTestFixture::TearDown();
    tSetStressTestEnabled(false);
  }
  // Starts with no action drawn at random.
  void StartQuiet() {
    tStressTestsStart();
    for (SMonkeyAction& a : tStressRun().aActions) a.weight = 0;
  }
  std::wstring Title() const { return frame->GetTitle().ToStdWstring(); }
};

}  // namespace

TEST_F(StressTesterWindowsTest, ToolsMenuTitleAndActionsOfTheMainTimer) {
  frame->Documents().OpenDocument(sample, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  // The ticks count over every run of the process, never reset.
  const int ticks = tStressRun().nStressTestTicks;
  StartQuiet();
  ASSERT_TRUE(tStressTestsIsRunning());
  tStressTests_AddProgrammedAction(0, L"SAVE", L"");
  tStressTests_AddProgrammedAction(0, L"TOGGLEINCOMPLETE", L"");
  ASSERT_TRUE(uitest::PumpUntil([&] { return tStressRun().nStressTestTicks >= ticks + 2; }, 20000))
      << "the main timer performed no actions";
  ASSERT_TRUE(uitest::PumpUntil([&] { return Title().find(L"lastaction[") != std::wstring::npos; }, 30000)) << Title();
  // Two ticks more, then the run time in days and hh:mm:ss (any length: a loaded machine may take minutes).
  EXPECT_TRUE(std::regex_search(
      Title(), std::wregex(L"\\|" + std::to_wstring(ticks + 2) + L" runtime 0 \\d\\d:\\d\\d:\\d\\d")))
      << Title();
  EXPECT_NE(Title().find(L"]TOGGLEINCOMPLETE"), std::wstring::npos) << Title();
  EXPECT_NE(Title().find(L"|entries="), std::wstring::npos) << Title();
  uitest::Screenshot(frame, "StressTestRunning.png");

  // The Tools menu's stop (its tools show while the stress tester is enabled).
  ASSERT_TRUE(tRunToolPluginByName(L"Stop Million-monkey Stress-tests\tCtrl+Alt+Shift+F2"));
  EXPECT_FALSE(tStressTestsIsRunning());
  ASSERT_TRUE(uitest::PumpUntil([&] { return Title().find(L"runtime") == std::wstring::npos; }, 30000)) << Title();
}

TEST_F(StressTesterWindowsTest, NewDocumentsGetTheTestUsersAndClosingTheWindowStops) {
  ASSERT_TRUE(tRunToolPluginByName(L"Start Million-monkey Stress-tests\tCtrl+Alt+Shift+F1"));
  ASSERT_TRUE(tStressTestsIsRunning());
  for (SMonkeyAction& a : tStressRun().aActions) a.weight = 0;
  frame->Documents().DoFileNew();
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tcUserManager* users = tApp()->GetCurrentDoc()->GetUserManager();
  ASSERT_NE(users, nullptr);
  for (const wchar_t* name : {L"Bob", L"Alice", L"a", L"h", L"Admin"})
    EXPECT_NE(users->FindUserByName(name), nullptr) << name;

  frame->Close(true);
  EXPECT_FALSE(tStressTestsIsRunning());
}

// The step for a run with no document, with the user answering: the open
// document that holds changes is asked about once, by File > Close, whether
// the step loads the run's data source or makes a new document; cancelled
// there, the document stays open and the step loads nothing.
TEST_F(StressTesterWindowsTest, TheNoDocumentStepAsksAboutTheOpenDocumentOnce) {
  const std::wstring other = m_dir.wpath() + L"/Other.nomyra";
  ASSERT_TRUE(wxCopyFile(wxString(sample), wxString(other)));
  const struct {
    const char* name;
    bool load;
    int answer;
  } cases[] = {
      {"loading the data source", true, wxNO},
      {"a new document", false, wxNO},
      {"cancelled before loading the data source", true, wxCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame->Documents().OpenDocument(sample, true, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_NE(doc, nullptr);
    doc->SetDirty(true);
    tStressRun().sMonkeyDatasource = c.load ? other : L"";
    services->messages->asked.clear();
    services->messages->answers = {c.answer};
    tApp()->SetNoUserInteraction(false);
    {
      // The new termbase's dialogs are closed as they come.
      uitest::ModalAnswers close({});
      tService<tiStressTestWindows>().NoDocument();
    }
    tApp()->SetNoUserInteraction(true);
    int questions = 0;
    for (const auto& a : services->messages->asked) questions += a.text == loc::Tr("DOC_UNSAVED_CHANGES");
    EXPECT_EQ(questions, 1);
    if (c.answer == wxCANCEL) {
      EXPECT_EQ(doc, tApp()->GetCurrentDoc()) << "the document the user kept was closed";
      ASSERT_NE(tApp()->GetCurrentIO(), nullptr);
      EXPECT_NE(tApp()->GetCurrentIO()->GetDatasource(), other) << "the data source was loaded over it";
    } else if (c.load) {
      ASSERT_NE(tApp()->GetCurrentIO(), nullptr);
      EXPECT_EQ(tApp()->GetCurrentIO()->GetDatasource(), other);
    }
    if (tcDocument* now = tApp()->GetCurrentDoc()) now->ClearDirty();
  }
  tStressRun().sMonkeyDatasource.clear();
}

// The settings dialog of the Tools menu lists the "/StressTest" options
// (sixteen and "AllowNetworkDatasources"; none of the "/App/StressTest"
// secrets); the step does nothing while it is open.
TEST_F(StressTesterWindowsTest, SettingsDialogListsTheOptions) {
  frame->Hide();  // no window manager under Xvfb: the dialog would open behind it
  int rows = -1, openWhileShown = -1;
  uitest::ModalAnswers answers({[&](wxDialog* d) {
    auto* dialog = dynamic_cast<CDlgProperties*>(d);
    ASSERT_NE(dialog, nullptr);
    openWhileShown = tStressRun().nStressTestOptionsOpen;
    rows = dialog->GetPanel()->GetRowCount();
    auto* list = dynamic_cast<wxListCtrl*>(dialog->FindWindow(PropertiesId(ID_PROPERTIES_LIST)));
    ASSERT_NE(list, nullptr);
    for (int row = 0; row < rows; ++row)
      EXPECT_FALSE(list->GetItemText(row, 5).empty()) << "no description for " << list->GetItemText(row, 1);
    uitest::Screenshot(dialog, "stresstest_options_dialog.png", 300);
    d->EndModal(wxID_OK);
  }});
  ASSERT_TRUE(tRunToolPluginByName(L"Million-monkey settings dialog\tCtrl+Alt+Shift+F3"));
  ASSERT_EQ(answers.titles.size(), 1u);
  EXPECT_EQ(answers.titles[0], "Stresstest Options");
  EXPECT_EQ(openWhileShown, 1);
  EXPECT_EQ(rows, 17);
  EXPECT_EQ(tStressRun().nStressTestOptionsOpen, 0);
}

// A database document opened while a stress test runs logs on as the
// monkey's user ("user" line) with its password setting; the password is
// never logged.
TEST_F(StressTesterWindowsTest, ADatabaseDocumentLogsOnAsTheMonkeysUser) {
  if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|zv_";
  {
    dbtest::ScopedSettings settings;
    dbtest::WriteFixture(ds);  // users anna ("secret") and bob
  }
  tStressTestConfigLine(L"user = anna");
  tOptions()->SetString(L"/App/StressTest", L"MonkeyPassword", L"secret");
  tStressTestLoadPasswordSetting();
  stresstest::LogCapture log;
  StartQuiet();
  frame->Documents().OpenDocument(L"odbc|" + ds, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  ASSERT_NE(tDatabaseIO(tApp()->GetCurrentIO()), nullptr);
  tcUser* user = tApp()->GetCurrentDoc()->GetUserManager()->GetCurrentUser();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->GetName(), L"anna");
  EXPECT_TRUE(log.Has(L"Logging in as MONKEY: [anna]"));
  EXPECT_FALSE(log.Has(L"secret"));
  tStressTestsStop();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// The stress tester acts as a user: what it runs or posts of the commands
// runs as the user's choice, and a command the state refuses (no window to
// go to next, no document's tree to show) is not run, and the refusal is
// told with why, in the log and to the user, never passed over in silence.
TEST_F(StressTesterWindowsTest, ACommandTheStateRefusesIsToldWithWhy) {
  ASSERT_EQ(tApp()->GetCurrentDoc(), nullptr);
  stresstest::LogCapture log;
  const struct {
    const char* command;
    std::function<void()> act;
  } cases[] = {
      {"window.next", [] { tPerformMonkeyAction(nullptr, MA_NEXTWINDOW); }},
      {"view.tree", [] { tPerformMonkeyAction(nullptr, MA_TREEVIEW_TOGGLE); }},
      {"entry.delete", [] { EXPECT_FALSE(tTickRunCommand("entry.delete")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const tsCommand* command = tCommands().Find(std::string(c.command));
    ASSERT_NE(command, nullptr);
    ASSERT_FALSE(tCommands().Enabled(*command));
    const size_t before = services->messages->shown.size();
    c.act();
    const std::wstring line = L"Commands: " + tFromUTF8(c.command) + L": ";
    ASSERT_TRUE(uitest::PumpUntil([&] { return log.Count(line) > 0; }, 10000)) << "the refusal was not logged";
    ASSERT_EQ(before + 1, services->messages->shown.size()) << "the user was not told";
    EXPECT_EQ(tCommands().WhyNotEnabled(*command, command->id), services->messages->shown.back().text);
  }
}
