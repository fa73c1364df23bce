// A users row whose password is not a usable hash, as the user meets it in
// the main window: at the opening of a SQLite database and at the window's
// poll after another program wrote the row, the program's own message box
// names the account, its text whole in one box over the main window.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <filesystem>
#include <functional>

#include "app/main/WindowServices.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "frame/ui/FrameTestFixture.h"
#include "fendcore/io/SharedStorage.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

class UnusablePasswordWindow : public FrameTestFixture {};

// Runs the SQL on the SQLite file; false, with the failure told, where it
// did not run.
bool RunSql(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
  char* error = nullptr;
  ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
  if (!ok) ADD_FAILURE() << sql << ": " << (error ? error : sqlite3_errmsg(db));
  sqlite3_free(error);
  sqlite3_close(db);
  return ok;
}

// What the user saw of one message box: its caption, its texts, whether
// every text had the room it asks for, and whether it stood over the main
// window.
struct tsShownBox {
  wxString title, text;
  bool whole = true, overTheWindow = false;
};

// Answers the message box with OK once it is seen: its texts read, its
// picture and the screen's taken.
std::function<void(wxDialog*)> SeeAndClose(CFrameWindow* frame, tsShownBox& seen, const char* shot) {
  return [frame, &seen, shot](wxDialog* d) {
    seen.title = d->GetTitle();
    std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
      for (wxWindow* c : w->GetChildren()) {
        if (auto* t = dynamic_cast<wxStaticText*>(c); t && t->IsShown()) {
          // The label's own line breaks (its wrapping) as spaces.
          wxString label = t->GetLabel();
          label.Replace("\n", " ");
          seen.text += label + "\n";
          const wxSize best = t->GetBestSize(), has = t->GetSize();
          if (has.x < best.x || has.y < best.y) seen.whole = false;
        }
        walk(c);
      }
    };
    walk(d);
    const wxRect box = d->GetScreenRect(), window = frame->GetScreenRect();
    seen.overTheWindow = window.Contains(box.GetTopLeft()) && window.Contains(box.GetBottomRight());
    EXPECT_TRUE(uitest::PumpUntil([d] { return d->IsShownOnScreen(); }, 5000)) << "the box did not show";
    // Under a display without a window manager the main window, its web
    // view still loading, can come back over the box: the picture waits
    // for it (Screenshot raises the box).
    uitest::Screenshot(d, shot, 2500);
    // The whole screen too, where the tool is there, to see where it stands.
    if (std::filesystem::exists("/usr/bin/import")) {
      const std::string root = ScreenshotFolder() + "/root_" + shot;
      wxExecute(wxString::FromUTF8("/usr/bin/import -window root " + root), wxEXEC_SYNC);
    }
    d->EndModal(wxID_OK);
  };
}

TEST_F(UnusablePasswordWindow, IsToldOverTheWindowAtTheOpeningAndAtThePoll) {
  const std::string file = tToUTF8(m_dir.wpath()) + "/unusable.sqlite";
  const std::wstring ds = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|up_";
  WriteSampleDatabase(ds);
  ASSERT_FALSE(HasFatalFailure());
  // Another program cut bob's hash short.
  ASSERT_TRUE(RunSql(file, "UPDATE up_users SET pass = substr(pass, 1, 12) WHERE name = 'bob'"));
  const tsServices windows = tWindowServices();
  tcScopedServices real(tsServices{windows.messages, services->progress, services->clipboard, services->html,
                                   services->files, services->windows});
  const wchar_t* kTold =
      L"The password of user bob in the database is not usable: nobody can log on as that user until an "
      L"administrator sets a new password.";
  tsShownBox atOpening, atPoll;
  {
    uitest::ModalAnswers answers({SeeAndClose(frame, atOpening, "unusable_password_opening.png")});
    // Opened as the user opens it, who is there to read what it tells.
    tApp()->SetNoUserInteraction(false);
    frame->Documents().OpenDocument(L"anna:secret?odbc|" + ds, false, true);
    const bool setUp = uitest::PumpUntil([&] { return !frame->Documents().IsSetupPending(); }, 20000);
    tApp()->SetNoUserInteraction(true);
    ASSERT_TRUE(setUp) << "the window's setup did not end";
    ASSERT_TRUE(frame->GetSectionWindowByIndex(0)) << "no section window";
    ASSERT_EQ(1u, answers.titles.size()) << "one message box at the opening";
  }
  EXPECT_NE(wxNOT_FOUND, atOpening.text.Find(kTold)) << atOpening.text;
  EXPECT_EQ(wxNOT_FOUND, atOpening.text.Find("<")) << "no markup: " << atOpening.text;
  EXPECT_FALSE(atOpening.title.empty());
  EXPECT_TRUE(atOpening.whole) << "a text clipped: " << atOpening.text;
  EXPECT_TRUE(atOpening.overTheWindow);

  // Another program writes a hash of another scheme, and the users' stamp.
  ASSERT_TRUE(RunSql(file,
                     "UPDATE up_users SET pass = 'sha1$x' WHERE name = 'bob';"
                     "UPDATE up_info SET users_modified = datetime('now', '+1 hour')"));
  tiSharedStorage* shared = tSharedStorage(tApp()->GetCurrentIO());
  ASSERT_TRUE(shared);
  {
    uitest::ModalAnswers answers({SeeAndClose(frame, atPoll, "unusable_password_poll.png")});
    tApp()->SetNoUserInteraction(false);
    ASSERT_TRUE(shared->IOUpdate()) << "the window's poll";
    uitest::PumpUntil([&] { return !answers.titles.empty(); }, 5000);
    tApp()->SetNoUserInteraction(true);
    ASSERT_EQ(1u, answers.titles.size()) << "one message box at the poll";
  }
  EXPECT_NE(wxNOT_FOUND, atPoll.text.Find(kTold)) << atPoll.text;
  EXPECT_TRUE(atPoll.whole) << "a text clipped: " << atPoll.text;
  EXPECT_TRUE(atPoll.overTheWindow);
}

}  // namespace
