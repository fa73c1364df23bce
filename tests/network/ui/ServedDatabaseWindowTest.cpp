// The main window of a client of a document server that serves a SQLite
// database document, while another program instance on the database (bob's)
// holds an entry: the client's user (anna) meets the entry as bob's before
// any edit begins, and her edit is refused in the program's message box
// naming him, the entry left as it was. A client's user whose right to edit
// was taken in the database after he logged on is told so when he edits.
#include "network/ui/ServedWindowFixture.h"

#include <dlfcn.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>

#include <functional>
#include <memory>

#include "common/DocumentHelpers.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/FieldRights.h"
#include "section/ui/Section.h"
#include "storage/LoadFixture.h"
#include "storage/ODBC.h"
#include "network/ServedGate.h"
#include "support/LoopbackServer.h"
#include "support/ScopedTranslation.h"
#include "support/WxTestEnvironment.h"

using namespace dbtest;

namespace {

const auto* const g_envServedDatabaseWindow = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

// What a message box shown says (its message and its controls' labels), once
// the window below has repainted and the box is photographed; the box is
// closed with OK.
wxString TellAndClose(wxDialog* d, const char* screenshot) {
  wxString told;
  std::function<void(wxWindow*)> collect = [&](wxWindow* w) {
    for (wxWindow* c : w->GetChildren()) {
      told += c->GetLabel() + "\n";
      collect(c);
    }
  };
  if (auto* box = dynamic_cast<wxMessageDialogBase*>(d)) told += box->GetMessage() + "\n";
  collect(d);
  wxStopWatch settled;
  uitest::PumpUntil([&] { return settled.Time() > 800; }, 3000);
  uitest::Screenshot(d, screenshot, 600);
  d->EndModal(wxID_OK);
  return told;
}

// A reason the server gives at length, as a save names the entries it left
// out: a headword of 500 characters, then the field that kept it out.
std::wstring LongReason() {
  std::wstring headword;
  while (headword.size() < 500) headword += L"a long headword ";
  return L"These entries change a field your user account may not see or edit: they were not saved; they are kept "
         L"in this window. [" +
         headword.substr(0, 500) + L" (Sense/Note)]";
}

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
    m_changing.reset();  // as a server of the test's own goes with the test
    tcServedWindowTest::TearDown();
    m_checkouts.reset();
    m_io.DetachDoc();
  }

  // The client's window on the server as its clients reach it, but with
  // each answer's result changed by change(target, result); "bank"
  // selected, the window's screenshot taken, and what its user was told.
  // That server answers until the test ends.
  void OpenThroughChangedAnswers(std::function<void(const std::string&, tcPTree&)> change, const char* screenshot,
                                 tcDocument*& doc, tcEntry*& entry, std::wstring& told) {
    m_changing = std::make_unique<tcLoopbackServer>([this, change](const tsHttpRequest& r) {
      tsHttpReply real = tForwardRequest(Port(), r.method, r.target, r.headers, r.body);
      tcPTree tree;
      if (tReadParamJSONUtf8(real.body, tree) && tree.find(L"result") != tree.not_found()) {
        change(r.target, tree.get_child(L"result"));
        tWriteReplyJSON(tree, real.body);
      }
      return tcLoopbackServer::Answer(real.status, real.body, "application/json");
    });
    CSection* window = nullptr;
    services->messages->shown.clear();
    ASSERT_NO_FATAL_FAILURE(
        OpenAndSelectBank(L"zvclient|" + tFromUTF8(m_changing->Base()) + L"/jsonrpc/", doc, window, entry));
    uitest::Screenshot(frame, screenshot);
    told.clear();
    for (const std::wstring& text : services->messages->Texts()) told += text + L"\n";
  }
  std::unique_ptr<tcLoopbackServer> m_changing;

  // The client's window on source, logged on as anna (or as logon says:
  // "name:password"), "bank" (100) selected in it.
  void OpenAndSelectBank(const std::wstring& source, tcDocument*& doc, CSection*& window, tcEntry*& entry,
                         const std::wstring& logon = L"anna:secret") {
    frame->Documents().OpenDocument(logon + L"?" + source, true, true);
    doc = tApp()->GetCurrentDoc();
    ASSERT_NE(nullptr, doc) << "the served document did not open";
    ASSERT_TRUE(uitest::PumpUntil([&] { return !frame->Documents().IsSetupPending(); }, 20000))
        << "the window's setup did not end";
    window = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
    ASSERT_NE(nullptr, window);
    window->Model().Selection().SelectEntry(100, true);
    entry = window->Model().Selection().SelectedEntry();
    ASSERT_NE(nullptr, entry);
    ASSERT_EQ(100u, entry->GetID());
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

  tcDocument* doc = nullptr;
  CSection* window = nullptr;
  tcEntry* entry = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndSelectBank(Source(), doc, window, entry));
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
      told += TellAndClose(d, "client_edit_of_an_entry_bob_holds_in_the_database.png");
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

// bob's client window, his right to edit entries taken in the database by
// anna's session of her own after he logged on (the server not reading the
// users again): his edit of "bank" asks the server for the check-out, which
// his row as stored refuses; he is told why in a warning box, and the
// entry stays as it was, held by nobody.
TEST_F(ServedDatabaseWindow, AClientWindowsEditIsRefusedByHisRightsAsStored) {
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  tcDocument* doc = nullptr;
  CSection* window = nullptr;
  tcEntry* entry = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndSelectBank(Source(), doc, window, entry, L"bob:pw"));
  ASSERT_TRUE(tCanEditEntries(doc)) << "bob may not edit entries as he logged on";
  {
    tsUserSession anna(m_ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    tcUser* bob = anna.doc.GetUserManager()->FindUserByName(L"bob");
    ASSERT_TRUE(bob);
    bob->RemovePrivilege(PRIV_EDITENTRIES);
    anna.doc.m_cUsersChanged = 1;
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, anna.io.Save(saved));
  }
  const std::wstring note = entry->GetNumChildren() ? entry->GetChild(0)->GetAttributeSByID(3) : L"";
  wxString told;
  bool granted = true;
  {
    tcScopedServices real(WithRealMessageBoxes());
    tApp()->SetNoUserInteraction(false);
    // First the window's question whether to check the entry out (the
    // toolkit's own box, answered Yes as GTK takes an answer: -8), then the
    // server's refusal in the program's warning box.
    using tRespond = void (*)(void*, int);
    static const auto respond = reinterpret_cast<tRespond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    ASSERT_TRUE(respond) << "the toolkit's dialog functions";
    wxString asked;
    uitest::ModalAnswers answers({[&asked](wxDialog* d) {
                                    if (auto* box = dynamic_cast<wxMessageDialogBase*>(d)) asked = box->GetMessage();
                                    respond(d->GetHandle(), -8);
                                  },
                                  [&told](wxDialog* d) {
                                    EXPECT_TRUE(uitest::PumpUntil([d] { return d->IsShownOnScreen(); }, 5000))
                                        << "the message box did not show";
                                    told += TellAndClose(d, "client_edit_refused_by_his_rights_as_stored.png");
                                  }});
    teChangedStatus changed = CHANGED_NONE;
    std::wstring holder;
    granted = tRequestModifyByUser(entry, changed, window, &holder);
    tApp()->SetNoUserInteraction(true);
    ASSERT_EQ(2u, answers.titles.size()) << "not asked, or the refusal not told: " << told;
    EXPECT_NE(wxNOT_FOUND, asked.Find(L"Check it out now")) << asked;
    EXPECT_EQ(g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"), answers.titles[1].ToStdWstring());
  }
  EXPECT_FALSE(granted) << "his edit was let through";
  told.Replace("\n", " ");  // as the box wraps it
  EXPECT_NE(wxNOT_FOUND, told.Find(wxString(tPrivilegeRefusalText(PRIV_EDITENTRIES)))) << told;
  EXPECT_EQ(note, entry->GetNumChildren() ? entry->GetChild(0)->GetAttributeSByID(3) : L"");
  EXPECT_FALSE(m_io.HoldsCheckout(100)) << "the server took the entry in the database";
}

// The client's window asks who holds an entry while the server is busy (its
// window waiting for another server), refuses the request with a reason
// (400), or refuses the status (the session ended): each answer reaches
// the window's user in a warning box, as the server gave it (the busy
// reason in the client's own words), once until the server answers again,
// and nobody is named as the entry's holder.
TEST_F(ServedDatabaseWindow, AClientWindowAskingWhoHoldsAnEntryTellsItsUserHowTheServerAnswered) {
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  const struct tsCase {
    const char* what;
    int status;
    std::string body;
    std::wstring told;
    const char* screenshot;
  } cases[] = {
      {"busy", 503, std::string("{\"error\":{\"ErrorInfo\":\"") + kServedGateBusyText + "\"},\"id\":\"unused\"}",
       L"The server did not answer: " + tFromUTF8(kServedGateBusyText), "client_asks_who_holds_an_entry_of_a_busy_server.png"},
      {"refused with a reason", 400,
       "{\"result\":\"\",\"error\":{\"ErrorInfo\":\"Missing parameter\"},\"id\":\"unused\"}",
       L"The document server did not carry out the request to tell who holds an entry: Missing parameter",
       "client_asks_who_holds_an_entry_a_server_refuses_with_a_reason.png"},
      {"status refused", 200,
       "{\"result\":{\"Succeeded\":\"false\",\"refused\":\"Not logged on: the document server knows no such "
       "session.\"},\"id\":\"unused\"}",
       L"Not logged on: the document server knows no such session.",
       "client_asks_who_holds_an_entry_whose_status_is_refused.png"},
      {"refused at length", 200,
       "{\"result\":{\"Succeeded\":\"false\",\"refused\":\"" + tToUTF8(LongReason()) + "\"},\"id\":\"unused\"}",
       LongReason(), "client_asks_who_holds_an_entry_refused_at_length.png"},
  };
  std::atomic<const tsCase*> answering{nullptr};
  // The server as its clients reach it, but answering a status itself while
  // told to, as the frame answers a request the gate gave up on, or as a
  // method refuses one.
  tcLoopbackServer server([&](const tsHttpRequest& r) {
    const tsCase* now = answering;
    if (now && (now->status == 503 || r.target.find("/io.GetCheckoutStatus/") != std::string::npos))
      return tcLoopbackServer::Answer(now->status, now->body, "application/json");
    const tsHttpReply real = tForwardRequest(Port(), r.method, r.target, r.headers, r.body);
    return tcLoopbackServer::Answer(real.status, real.body, "application/json");
  });
  tcDocument* doc = nullptr;
  CSection* window = nullptr;
  tcEntry* entry = nullptr;
  ASSERT_NO_FATAL_FAILURE(
      OpenAndSelectBank(L"zvclient|" + tFromUTF8(server.Base()) + L"/jsonrpc/", doc, window, entry));
  EXPECT_EQ(L"", tEntryHeldBy(doc, tDocumentIO(doc), entry)) << "nobody holds it";

  for (const tsCase& t : cases) {
    SCOPED_TRACE(t.what);
    answering = &t;
    wxString told;
    std::wstring holder = L"?";
    {
      tcScopedServices real(WithRealMessageBoxes());
      tApp()->SetNoUserInteraction(false);
      uitest::ModalAnswers answers({[&told, &t](wxDialog* d) {
        EXPECT_TRUE(uitest::PumpUntil([d] { return d->IsShownOnScreen(); }, 5000)) << "the message box did not show";
        told += TellAndClose(d, t.screenshot);
      }});
      holder = tEntryHeldBy(doc, tDocumentIO(doc), entry);
      EXPECT_EQ(L"", tEntryHeldBy(doc, tDocumentIO(doc), entry)) << "asked again";
      tApp()->SetNoUserInteraction(true);
      ASSERT_EQ(1u, answers.titles.size()) << "the answer was not told, or told twice: " << told;
      EXPECT_EQ(g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"), answers.titles[0].ToStdWstring());
    }
    EXPECT_EQ(L"", holder);
    told.Replace("\n", " ");  // as the box wraps it
    EXPECT_NE(wxNOT_FOUND, told.Find(wxString(t.told))) << told;
    EXPECT_EQ(wxNOT_FOUND, told.Find(L"check if server is online")) << told;
    // Answered again: the next answer of the kind is told again.
    answering = nullptr;
    EXPECT_EQ(L"", tEntryHeldBy(doc, tDocumentIO(doc), entry)) << "nobody holds it";
  }
}

// A client window on a server that says neither in its status nor with
// the document what kind of document it serves (a TMX would look like a
// dictionary): the opening tells its user why the entries are read only,
// in one box, and the window offers no edit of an entry.
TEST_F(ServedDatabaseWindow, AClientWindowOnAServerThatDoesNotSayWhatItServesKeepsTheEntriesAsTheyAre) {
  // The server as its clients reach it, without the document's type.
  tcDocument* doc = nullptr;
  tcEntry* entry = nullptr;
  std::wstring told;
  ASSERT_NO_FATAL_FAILURE(OpenThroughChangedAnswers(
      [](const std::string& target, tcPTree& result) {
        if (target.find("/ServerStatus/") != std::string::npos) result.erase(L"doctype");
        if (target.find("/io.GetDocumentConstructionData/") != std::string::npos) result.erase(L"InterchangeForm");
      },
      "client_of_a_server_that_does_not_say_what_it_serves.png", doc, entry, told));
  EXPECT_NE(std::wstring::npos, told.find(L"did not say what kind of document it serves")) << tToUTF8(told);
  EXPECT_FALSE(tCanAddEntries(doc));
  EXPECT_FALSE(tCanEditEntries(doc));
  EXPECT_FALSE(tCanDeleteEntries(doc));
  EXPECT_FALSE(tMayEditEntries(doc));
  EXPECT_FALSE(tRequestModifyNoOut(doc, entry, 0, nullptr, nullptr)) << "an edit of the entry was let through";
  EXPECT_EQ(L"", tEntryHeldBy(doc, tDocumentIO(doc), entry)) << "the entry was checked out";
}

// A client window on a server whose users cannot be read: the opening
// tells its user that nobody's rights are known, and the window offers no
// edit of an entry.
TEST_F(ServedDatabaseWindow, AClientWindowWhoseUsersCannotBeReadOffersNoEdits) {
  tcDocument* doc = nullptr;
  tcEntry* entry = nullptr;
  std::wstring told;
  ASSERT_NO_FATAL_FAILURE(OpenThroughChangedAnswers(
      [](const std::string& target, tcPTree& result) {
        if (target.find("/io.GetDocumentConstructionData/") != std::string::npos) result.put(L"Users", L"zz");
      },
      "client_whose_users_cannot_be_read.png", doc, entry, told));
  EXPECT_NE(std::wstring::npos, told.find(L"so nobody's rights are known here")) << tToUTF8(told);
  EXPECT_FALSE(tCanAddEntries(doc));
  EXPECT_FALSE(tCanEditEntries(doc));
  EXPECT_FALSE(tCanDeleteEntries(doc));
  EXPECT_FALSE(tRequestModifyNoOut(doc, entry, 0, nullptr, nullptr)) << "an edit of the entry was let through";
  // Nor is anything the field rights cover shown: not the headword (a
  // label names the entry by its ID), and the user is told why, once.
  EXPECT_EQ(L"(100)", tHeadwordLabelForUser(entry));
  EXPECT_EQ(L"", tHeadwordShownToUser(entry));
  const std::wstring hidden = loc::Tr("SERVER_RIGHTS_UNKNOWN_HIDE");
  const size_t first = told.find(hidden);
  EXPECT_NE(std::wstring::npos, first) << tToUTF8(told);
  EXPECT_EQ(std::wstring::npos, told.find(hidden, first + 1)) << "told twice: " << tToUTF8(told);
}

// The server tells a client why it refused in the server's own words, from
// its catalogue: a logon past the sessions a user may have, in a translated
// entry, reaches the client window's user as the server put it.
TEST_F(ServedDatabaseWindow, AClientWindowsUserIsToldTheServersRefusalInTheServersWords) {
  testsupport::tcScopedTranslation localised;
  localised.Set("SERVER_SESSIONS_FULL_FOR_USER",
                L"Der Server hat schon so viele Sitzungen von %ls, wie er annimmt (%ls): schlie\u00DFen "
                L"Sie das Dokument dort, wo es sonst offen ist.");
  const std::wstring expected = L"Der Server hat schon so viele Sitzungen von anna, wie er annimmt (1)";
  Logic()->m_MaxSessionsPerUser = 1;
  // anna's one session, elsewhere.
  const tsHttpReply other = tHttp(Port(), "POST", "/jsonrpc/Auth/", "{\"username\":\"anna\",\"password\":\"secret\"}");
  ASSERT_NE(std::string::npos, other.body.find("\"authresult\":\"success\"")) << other.body;
  services->messages->shown.clear();
  frame->Documents().OpenDocument(L"anna:secret?" + Source(), true, true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !frame->Documents().IsSetupPending(); }, 20000))
      << "the window's setup did not end";
  EXPECT_EQ(nullptr, tApp()->GetCurrentDoc()) << "opened past the server's refusal";
  const std::vector<std::wstring> shown = services->messages->Texts();
  ASSERT_EQ(1u, shown.size()) << "the refusal was not told, or told twice";
  wxString told(shown[0]);
  told.Replace("\n", " ");  // as the box wraps it
  EXPECT_NE(wxNOT_FOUND, told.Find(wxString(expected))) << told;
  EXPECT_EQ(wxNOT_FOUND, told.Find(L"as many sessions")) << "told in English: " << told;
}

}  // namespace
