// The main window of a client of a document server that serves a SQLite
// database document, while another program instance on the database (bob's)
// holds an entry: the client's user (anna) meets the entry as bob's before
// any edit begins, and her edit is refused in the program's message box
// naming him, the entry left as it was.
#include "network/ui/ServedWindowFixture.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>

#include <functional>

#include "common/DocumentHelpers.h"
#include "common/Modify.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/loc/Localisation.h"
#include "section/ui/Section.h"
#include "storage/LoadFixture.h"
#include "storage/ODBC.h"
#include "support/WxTestEnvironment.h"

using namespace dbtest;

namespace {

const auto* const g_envServedDatabaseWindow = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

class ServedDatabaseWindow : public tcServedWindowTest {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    if (!HaveSQLite(m_dbDir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    m_ds = L"Driver=SQLite3;Database=" + m_dbDir.wpath() + L"/served.sqlite";
    ASSERT_NO_FATAL_FAILURE(WriteFixture(m_ds));
    // The server's document, opened as anna through the database IO with
    // its check-out controller, as the server's own window has it.
    ASSERT_TRUE(OpenSession(m_io, m_served, m_ds, L"anna", L"secret"));
    m_checkouts = std::make_unique<tcCheckoutControllerIO>(&m_served, &m_io);
    Serve(&m_served);
  }
  void TearDown() override {
    tcServedWindowTest::TearDown();
    m_checkouts.reset();
    m_io.DetachDoc();
  }

  testsupport::TempDir m_dbDir;
  std::wstring m_ds;
  tcDocument m_served;
  tcODBC m_io;
  std::unique_ptr<tcCheckoutControllerIO> m_checkouts;
};

TEST_F(ServedDatabaseWindow, AnEntryAnotherProgramHoldsInTheDatabaseIsNamedAsItsHoldersInTheClient) {
  tsUserSession bob(m_ds, L"bob", L"pw");
  ASSERT_TRUE(bob.ok);
  tcCheckout status;
  teChangedStatus changed = CHANGED_NONE;
  ASSERT_TRUE(bob.io.RequestCheckout(bob.Entry(100), status, changed)) << "bob checks out \"bank\"";

  frame->Documents().OpenDocument(L"anna:secret?" + Source(), true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(nullptr, doc) << "the served document did not open";
  ASSERT_TRUE(uitest::PumpUntil([&] { return !frame->Documents().IsSetupPending(); }, 20000))
      << "the window's setup did not end";
  auto* window = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
  ASSERT_NE(nullptr, window);
  window->Model().Selection().SelectEntry(100, true);
  tcEntry* entry = window->Model().Selection().SelectedEntry();
  ASSERT_NE(nullptr, entry);
  ASSERT_EQ(100u, entry->GetID());
  // Before any edit: the entry is bob's as the client's window reads it.
  EXPECT_EQ(L"bob", tEntryHeldBy(doc, tDocumentIO(doc), entry));

  // Her edit: the check-out every edit of the window asks for first.
  const std::wstring note = entry->GetNumChildren() ? entry->GetChild(0)->GetAttributeSByID(3) : L"";
  wxString told;
  std::wstring holder;
  bool granted = true;
  {
    tcScopedServices real(WithRealMessageBoxes());
    tApp()->SetNoUserInteraction(false);
    uitest::ModalAnswers answers({[&told](wxDialog* d) {
      EXPECT_TRUE(uitest::PumpUntil([d] { return d->IsShownOnScreen(); }, 5000)) << "the message box did not show";
      std::function<void(wxWindow*)> collect = [&](wxWindow* w) {
        for (wxWindow* c : w->GetChildren()) {
          told += c->GetLabel() + "\n";
          collect(c);
        }
      };
      if (auto* box = dynamic_cast<wxMessageDialogBase*>(d)) told += box->GetMessage() + "\n";
      collect(d);
      // The window below repaints first.
      wxStopWatch settled;
      uitest::PumpUntil([&] { return settled.Time() > 800; }, 3000);
      uitest::Screenshot(d, "client_edit_of_an_entry_bob_holds_in_the_database.png", 600);
      d->EndModal(wxID_OK);
    }});
    teChangedStatus asked = CHANGED_NONE;
    granted = tRequestModifyByUser(entry, asked, window, &holder);
    tApp()->SetNoUserInteraction(true);
    ASSERT_EQ(1u, answers.titles.size()) << "the refusal was not told";
    EXPECT_EQ(g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), answers.titles[0].ToStdWstring());
  }
  EXPECT_FALSE(granted);
  EXPECT_EQ(L"bob", holder);
  EXPECT_NE(wxNOT_FOUND, told.Find(L"\u201Cbank\u201D is checked out by bob")) << told;
  EXPECT_EQ(note, entry->GetNumChildren() ? entry->GetChild(0)->GetAttributeSByID(3) : L"");
  EXPECT_FALSE(m_io.HoldsCheckout(100)) << "the server took the entry in the database";
}

}  // namespace
