// A database save reports through the reporter its caller hands the IO: the
// progress of its writing, entry by entry, and the warning that entries
// another user holds were not written. Without one the windows' reporter
// shows them: a progress window and a message box. On a SQLite file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/app/AppContext.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Language.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "support/ProgressWindowsDouble.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

using namespace dbtest;
using namespace testsupport;

namespace {

// One user with the document open.
struct tsSession {
  tcDocument doc;
  tcODBC io;
  bool ok = false;
  tsSession(const std::wstring& ds, const wchar_t* name, const wchar_t* password) {
    ok = dbtest::OpenSession(io, doc, ds, name, password);
  }
  ~tsSession() { io.DetachDoc(); }
  tcEntry* Entry(uint32_t id) { return static_cast<tcEntry*>(doc.FindNodeInTree(id)); }
  // The note of the entry's first sense, loaded first, as a change.
  void SetNote(uint32_t id, const wchar_t* note) {
    bool invalidated = false;
    ASSERT_TRUE(io.LoadEntry(Entry(id), invalidated));
    Entry(id)->GetChild(0)->SetAttributeSByID(3, note);
    Entry(id)->SetChanged(true, false);
  }
  bool Checkout(uint32_t id) {
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    return io.RequestCheckout(Entry(id), status, changed);
  }
};

bool Holds(const std::vector<std::wstring>& texts, const std::wstring& part) {
  for (const std::wstring& t : texts)
    if (t.find(part) != std::wstring::npos) return true;
  return false;
}

class SaveReporting : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    before = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(false);
  }
  void TearDown() override { tApp()->SetNoUserInteraction(before); }
  std::wstring Source() const { return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|sr_"; }

  TempDir dir;
  ScopedSettings settings;
  bool before = false;
};

// bob saves two changed entries, one of which anna holds: the save writes
// the other, telling the reporter how far it is, and warns that the held one
// was not saved; the windows' reporter (an IO handed none) shows the same as
// a progress window and a warning box.
TEST_F(SaveReporting, TheSavesProgressAndItsWarningReachTheReporter) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(Source()));
  const std::wstring notSaved = L"your changes to them were not saved; they are kept in this window. [apple (anna)]";
  const std::wstring saving = g_LocEngine.FindTranslation("DOC_SAVING");
  tcServiceDoubles services;
  tcRecordingProgressWindows windows;
  tsSession anna(Source(), L"anna", L"secret");
  ASSERT_TRUE(anna.ok);
  ASSERT_TRUE(anna.Checkout(102));
  for (bool handedIn : {true, false}) {
    SCOPED_TRACE(handedIn ? "a reporter handed in" : "the windows' reporter");
    services.messages->shown.clear();
    windows.Calls() = tcRecordingProgressWindows::tsCalls();
    tsSession bob(Source(), L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    const uint32_t own = handedIn ? 101 : 100;  // one of bob's own each time
    ASSERT_TRUE(bob.Checkout(own));
    ASSERT_NO_FATAL_FAILURE(bob.SetNote(own, L"bob's own"));
    ASSERT_NO_FATAL_FAILURE(bob.SetNote(102, L"bob's"));
    tcTestReporter reporter;
    if (handedIn) bob.io.SetReporter(&reporter);
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, bob.io.Save(saved));
    bob.io.SetReporter(nullptr);
    EXPECT_FALSE(bob.Entry(own)->HasChanged());
    EXPECT_TRUE(bob.Entry(102)->HasChanged()) << "the held entry's change is kept, unsaved";
    const std::wstring written = L"1/1 " + bob.Entry(own)->GetLemmaSignL();
    if (handedIn) {
      EXPECT_TRUE(Holds(reporter.statusTexts, written)) << "the progress reached the reporter";
      EXPECT_EQ(100, reporter.LastPercent());
      EXPECT_TRUE(Holds(reporter.Texts(teReportSeverity::Warning), notSaved));
      EXPECT_TRUE(services.messages->shown.empty()) << "nothing went past the reporter";
      EXPECT_TRUE(windows.Calls().shown.empty());
    } else {
      ASSERT_EQ(1u, windows.Calls().shown.size());
      EXPECT_EQ(0u, windows.Calls().shown[0].find(saving + L"|0/1")) << tToUTF8(windows.Calls().shown[0]);
      EXPECT_EQ(L"|1|231", windows.Calls().shown[0].substr(windows.Calls().shown[0].size() - 6));
      EXPECT_TRUE(Holds(windows.Calls().updates, L"1|" + written));
      EXPECT_EQ(0, windows.Calls().open) << "the window went with the save";
      ASSERT_EQ(1u, services.messages->shown.size());
      EXPECT_NE(std::wstring::npos, services.messages->shown[0].text.find(notSaved));
      EXPECT_EQ(tMB_ICON_WARNING, tMessageBoxIconValue(services.messages->shown[0].style));
    }
  }
}

}  // namespace
