// The database storage's windows on the display: the data-source form, the
// logon prompt until the right password, and giving up a reconnect.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include <functional>

#include "common/Reporters.h"
#include "app/main/WindowServices.h"
#include "common/ui/SmallDialogs.h"
#include "common/ui/TextInputDialogs.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/log/Log.h"
#include "fendcore/settings/Config.h"
#include "storage/DatabaseSupport.h"
#include "storage/ODBC.h"
#include "storage/cache/Cached.h"
#include "storage/StorageUI.h"
#include "storage/ui/StorageDialogs.h"
#include "support/StorageDoubles.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "support/ProgressWindowsDouble.h"

using namespace testsupport;
using namespace dbtest;

namespace {

// Plays the user's part in modal dialogs. Each dialog test queues handlers in ModalAnswers, and
// these fill in and close the windows that the tested call opens; the test then checks the
// returned text, the stored setting or the logged-on user. The reconnect tests put their own
// progress window in place through a factory and count in the globals g_nReports and g_nWindows,
// which each test sets to zero before use.
void Click(wxWindow* window, int id) {
  wxCommandEvent e(wxEVT_BUTTON, id);
  // The window itself stands in as the event's source when it has no child with this id, so the
  // handler gets a non-null object either way.
  e.SetEventObject(window->FindWindow(id) ? window->FindWindow(id) : window);
  window->GetEventHandler()->ProcessEvent(e);
}

void Type(wxWindow* dialog, int id, const wxString& text) {
  // The cast gives null both for an unknown id and for a control that is no text field. The
  // assertion then leaves only Type: the calling handler goes on to its Click, so the dialog is
  // still answered.
  auto* ctrl = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
  ASSERT_NE(nullptr, ctrl) << id;
  ctrl->SetValue(text);
}

using uitest::ModalAnswers;

class StorageWindows : public ::testing::Test {
 protected:
  ScopedSettings settings;
  tcScopedServices windows{tWindowServices()};  // the form and the logon are real windows
};

TEST_F(StorageWindows, ChooserTakesDataSourceAndPrefix) {
  ModalAnswers answers({[](wxDialog* d) {
    Type(d, TextInputId(ID_TEXTINPUT_FIRSTFIELD), "Team");
    // The second field's id is the first one's plus 1. The two texts come back joined by a bar,
    // "Team" and "tb_" as "Team|tb_".
    Type(d, TextInputId(ID_TEXTINPUT_FIRSTFIELD) + 1, "tb_");
    Click(d, wxID_OK);
  }});
  wchar_t buffer[kIODatasourceBufferSize] = {0};
  ASSERT_TRUE(tSelectDatasource_ODBC(nullptr, tReporterOf(nullptr), buffer));
  EXPECT_EQ(std::wstring(L"Team|tb_"), buffer);
  ASSERT_EQ(1u, answers.titles.size());
}

// A connection string typed with its password: the opening gets it whole,
// the form remembers it without the password.
TEST_F(StorageWindows, ChooserRemembersTheDataSourceWithoutItsPassword) {
  // In an ODBC connection string, braces let a value hold a semicolon, and }} inside them stands
  // for one }. Cutting the password at its first semicolon would leave x}}y} in the remembered
  // text and fail the last check.
  const std::wstring typed = L"Driver=MariaDB Unicode;Server=db;User=tb;PWD={p w/:@%;x}}y}";
  ModalAnswers answers({[&](wxDialog* d) {
    Type(d, TextInputId(ID_TEXTINPUT_FIRSTFIELD), wxString(typed));
    Type(d, TextInputId(ID_TEXTINPUT_FIRSTFIELD) + 1, "tb_");
    Click(d, wxID_OK);
  }});
  wchar_t buffer[kIODatasourceBufferSize] = {0};
  ASSERT_TRUE(tSelectDatasource_ODBC(nullptr, tReporterOf(nullptr), buffer));
  EXPECT_EQ(typed + L"|tb_", std::wstring(buffer));
  wxString remembered;
  ASSERT_TRUE(tApp()->Settings()->Read("/ODBC/LastDatasource", &remembered));
  EXPECT_EQ(L"Driver=MariaDB Unicode;Server=db;User=tb", remembered.ToStdWstring());
}

// The "cached" type's form: the same two fields, without the note that
// recommends the cache.
TEST_F(StorageWindows, CachedChooserShowsItsNote) {
  std::wstring shown;
  ModalAnswers answers({[&](wxDialog* d) {
    uitest::Screenshot(d, "cached_datasource_prompt.png", 300);
    // Text fields give their value and all direct children their label, so the note is found
    // whichever kind of control holds it. Both are read before Type changes the fields.
    for (wxWindow* w : d->GetChildren())
      if (w->IsKindOf(wxCLASSINFO(wxTextCtrl))) shown += static_cast<wxTextCtrl*>(w)->GetValue().ToStdWstring() + L"\n";
    for (wxWindow* w : d->GetChildren()) shown += w->GetLabel().ToStdWstring() + L"\n";
    Type(d, TextInputId(ID_TEXTINPUT_FIRSTFIELD), "Team");
    Type(d, TextInputId(ID_TEXTINPUT_FIRSTFIELD) + 1, "tb_");
    Click(d, wxID_OK);
  }});
  wchar_t buffer[kIODatasourceBufferSize] = {0};
  ASSERT_TRUE(tSelectDatasource_Cached(nullptr, tReporterOf(nullptr), buffer));
  EXPECT_EQ(std::wstring(L"Team|tb_"), buffer);
  EXPECT_NE(std::wstring::npos, shown.find(L"Tools / Reset cache")) << shown;
  EXPECT_EQ(std::wstring::npos, shown.find(L"NB: If loading")) << shown;
}

TEST_F(StorageWindows, LogonPromptRepeatsUntilTheRightPassword) {
  TempDir dir;
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|zv_";
  CreateDatabase(ds, 3.1f, 1000);
  // Builds one answer per password. The handler keeps just the pointer, which stays valid because
  // the callers pass string literals.
  auto logon = [](const wchar_t* password) {
    return [password](wxDialog* d) {
      Type(d, SmallDialogId(ID_LOGON_USERNAME), "anna");
      Type(d, SmallDialogId(ID_LOGON_PASSWORD), password);
      Click(d, wxID_OK);
    };
  };
  ModalAnswers answers({logon(L"wrong"), logon(L"secret")});
  tcDocument doc;
  tcODBC io;
  io.AttachDoc(&doc);
  ASSERT_EQ(1, io.OpenDatasource(ds));
  // Two prompts: the wrong password brought a second one, and the right one ended the asking.
  EXPECT_EQ(2u, answers.titles.size());
  ASSERT_TRUE(doc.GetUserManager()->GetCurrentUser());
  EXPECT_EQ(L"anna", doc.GetUserManager()->GetCurrentUser()->GetName());
}

// Reports to the reconnect window, windows made.
int g_nReports = 0, g_nWindows = 0;

// A document IO whose connection is lost and whose data source is gone.
struct LostIO : tcODBC {
  void Lose(std::unique_ptr<tcDb> db) {
    Connection().UseDatasource(L"NomyraNoSuchDataSource");
    // The flag is set before the move, since db is null afterwards.
    db->SetConnectionLost(true);
    Connection().Adopt(std::move(db));
  }
};

// Any connection object serves: only its lost flag is read.
std::unique_ptr<tcDb> AnyConnection(const std::wstring& folder) {
  tsDbConnectInfo info;
  info.datasource = L"Driver=SQLite3;Database=" + folder + L"/lost.sqlite";
  std::wstring error;
  // The error text is dropped; the caller checks the pointer before Lose dereferences it.
  return tOpenOdbcConnection(info, error);
}

TEST_F(StorageWindows, GivingUpAReconnectBacksUpThenEnds) {
  TempDir dir;
  const std::string log = dir.file("log.txt");
  kwLogInit(wxString(log).ToStdWstring());
  std::vector<std::string> order;
  tsScopedStorageWindows storage;
  storage->createAutoBackup = [&] {
    // Reads the log at the moment of the backup, so "log" is recorded only if the abort message
    // has already reached the file.
    order.push_back(ReadFile(log).find("Reconnect aborted by user") != std::string::npos ? "log" : "no log");
    order.push_back("backup");
  };
  storage->exitApplication = [&] { order.push_back("exit"); };
  // The reconnect window's second report finds Cancel pressed.
  struct CancellingWindow : tcProgressWindow {
    void Show(const std::wstring&, const std::wstring&, int, int) override {}
    // The first report makes the count 1 and goes on; the second makes it 2, and 2 < 2 is false,
    // which cancels. The count is a global because a local struct cannot use the test's local
    // variables.
    bool Update(int, const std::wstring&) override { return ++g_nReports < 2; }
  };
  g_nReports = 0;
  tApp()->SetNoUserInteraction(false);
  {
    tcScopedProgressWindows cancelling([]() -> tcProgressWindow* { return new CancellingWindow; });
    auto db = AnyConnection(dir.wpath());
    ASSERT_TRUE(db);
    LostIO io;
    io.Lose(std::move(db));
    EXPECT_EQ(RECONNECT_ABORTED, io.Runner().HandleReconnect(__FILE__, __LINE__));
  }
  kwLogDone();
  EXPECT_EQ((std::vector<std::string>{"log", "backup", "exit"}), order);
  const std::string text = ReadFile(log);
  EXPECT_NE(std::string::npos, text.find("Handling ODBC reconnect in file"));
  EXPECT_EQ(2, g_nReports) << "Cancel ends the retries";
}

TEST_F(StorageWindows, IntactConnectionShowsNoDialog) {
  TempDir dir;
  g_nWindows = 0;
  tcScopedProgressWindows counting([]() -> tcProgressWindow* {
    ++g_nWindows;
    return nullptr;
  });
  LostIO io;
  // Lose was not called, so no connection was marked lost.
  EXPECT_EQ(RECONNECT_NOT_LOST, io.Runner().HandleReconnect(__FILE__, __LINE__));
  EXPECT_EQ(0, g_nWindows);
}

}  // namespace
