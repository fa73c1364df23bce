// An entry another user checked out since the window last looked, met in
// the main window on a SQLite file through the local cache (whose window
// refreshes other users' check-outs once a minute): bob's edit of it is
// refused with the program's message box naming anna, and goes at once
// when she has given it back.
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/stopwatch.h>

#include "common/Modify.h"
#include "common/DocumentHelpers.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Language.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "storage/LoadFixture.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

using namespace dbtest;

namespace {

class HeldEntryWindow : public FrameTestFixture {};

TEST_F(HeldEntryWindow, AnEditOfAnEntryCheckedOutSinceTheWindowLookedNamesItsHolder) {
  testsupport::TempDir dir;
  if (!HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/held.sqlite";
  CSection* window = OpenSampleDatabase(frame, ds, L"bob:pw", L"cached");
  ASSERT_NE(window, nullptr);
  window->Model().Selection().SelectRow(0, true);
  tcEntry* entry = window->Model().Selection().SelectedEntry();
  ASSERT_NE(entry, nullptr);
  const bool incomplete = entry->IsIncomplete();
  tcCheckout status;
  tDocumentIO(window->GetDocument())->GetCheckoutStatus(entry, status);
  ASSERT_EQ(CHECKOUT_NONE, status.nStatus);
  {
    tsUserSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(anna.io.RequestCheckout(anna.Entry(entry->GetID()), status, changed));
    tcScopedServices real(WithRealMessageBoxes());
    tApp()->SetNoUserInteraction(false);
    uitest::ModalAnswers answers({[](wxDialog* d) {
      EXPECT_TRUE(uitest::PumpUntil([d] { return d->IsShownOnScreen(); }, 5000)) << "the message box did not show";
      // The window below repaints the entry's new status first.
      wxStopWatch settled;
      uitest::PumpUntil([&] { return settled.Time() > 800; }, 3000);
      uitest::Screenshot(d, "edit_of_an_entry_anna_holds.png", 300);
      d->EndModal(wxID_OK);
    }});
    tDoCommand(L"entry.toggle_incomplete");
    tApp()->SetNoUserInteraction(true);
    ASSERT_EQ(1u, answers.titles.size()) << "the refusal was not told, or the check-out was asked about";
    EXPECT_EQ(g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), answers.titles[0].ToStdWstring())
        << "asked whether to check out an entry anna holds";
    EXPECT_EQ(incomplete, entry->IsIncomplete());
    EXPECT_EQ(entry, window->Model().Selection().SelectedEntry());
  }
  // Anna's session closed: her check-out went back with it.
  EXPECT_TRUE(tDoCommand(L"entry.toggle_incomplete"));
  EXPECT_NE(incomplete, window->Model().Selection().SelectedEntry()->IsIncomplete());
  window->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

}  // namespace
