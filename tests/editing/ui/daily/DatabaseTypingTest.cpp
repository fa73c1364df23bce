// A terminologist typing into an entry of a database termbase, key by key
// through the display, on a SQLite file, a PostgreSQL server and a MariaDB
// server that the tests start: every key reaches the entry, in the order
// typed, whatever its check-out does meanwhile (the question before it, a
// load of the entries another user saved shown in a progress window), in
// the F1 attribute pane and in the F7 XML editor; and an entry another user
// holds says so once, shows read-only, and leaves the window's keys
// working.
#include <gtest/gtest.h>

#include <wx/eventfilter.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main/WindowServices.h"
#include "common/EditLogic.h"
#include "common/Services.h"
#include "common/ui/TextCtrl.h"
#include "common/ui/TypeAhead.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/SectionModel.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "storage/DatabaseSupport.h"
#include "storage/ODBC.h"
#include "storage/PgServer.h"
#include "support/MariaDbServer.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

// Counts the progress windows shown (their first show).
class ProgressWindowsShown : public wxEventFilter {
 public:
  ProgressWindowsShown() { wxEvtHandler::AddFilter(this); }
  ~ProgressWindowsShown() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& e) override {
    if (e.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(e).IsShown() &&
        dynamic_cast<wxGenericProgressDialog*>(e.GetEventObject()))
      ++shown;
    return Event_Skip;
  }
  int shown = 0;
};

// Runs answer once a dialog runs modally, for each dialog once (a message
// dialog of the toolkit's own is announced twice). A dialog the answer
// leaves up is ended after a while, and the test fails, rather than waiting
// for ever.
class ModalAnswer : public wxModalDialogHook {
 public:
  explicit ModalAnswer(std::function<void(wxDialog*)> answer) : m_answer(std::move(answer)) { Register(); }
  ~ModalAnswer() override { Unregister(); }
  std::vector<wxString> titles;

 protected:
  int Enter(wxDialog* dialog) override {
    if (std::find(m_seen.begin(), m_seen.end(), dialog) != m_seen.end()) return wxID_NONE;
    m_seen.push_back(dialog);
    titles.push_back(dialog->GetTitle());
    auto answer = m_answer;
    dialog->CallAfter([answer, dialog] { answer(dialog); });
    auto guard = std::make_unique<Guard>();
    guard->dialog = dialog;
    Guard* g = guard.get();
    g->timer.Bind(wxEVT_TIMER, [g](wxTimerEvent&) {
      if (!g->dialog || !g->dialog->IsModal()) return;
      ADD_FAILURE() << "the dialog \"" << g->dialog->GetTitle() << "\" was left unanswered";
      g->dialog->EndModal(wxID_CANCEL);
    });
    g->timer.StartOnce(20000);
    m_guards.push_back(std::move(guard));
    return wxID_NONE;
  }
  // A later dialog may take the same address.
  void Exit(wxDialog* dialog) override { m_seen.erase(std::remove(m_seen.begin(), m_seen.end(), dialog), m_seen.end()); }

 private:
  struct Guard {
    wxTimer timer;
    wxWeakRef<wxDialog> dialog;
  };
  std::function<void(wxDialog*)> m_answer;
  std::vector<wxDialog*> m_seen;
  std::vector<std::unique_ptr<Guard>> m_guards;
};

// Another program session on the same database: another user's.
struct OtherSession {
  dbtest::ScopedSettings settings;
  tcDocument doc;
  tcODBC io;
  bool ok = false;
  OtherSession(const std::wstring& ds, const wchar_t* user, const wchar_t* password) {
    ok = dbtest::OpenSession(io, doc, ds, user, password);
  }
  ~OtherSession() { io.DetachDoc(); }
  // The concept of that English term, loaded (null when none).
  tcEntry* Concept(const std::wstring& english) {
    tcLanguage* s = doc.GetSection(0);
    for (int i = 0; i < s->GetNumEntries(); ++i) {
      bool invalidated = false;
      io.LoadEntry(s->GetEntry(i), invalidated, false);
      if (s->GetEntry(i)->GetNumChildren() > 0 && s->GetEntry(i)->GetChild(0)->GetAttributeSByName(L"Term") == english)
        return s->GetEntry(i);
    }
    return nullptr;
  }
  bool CheckOut(tcEntry* e) {
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    return e && io.RequestCheckout(e, status, changed);
  }
  int Save() {
    std::vector<tcEntry*> saved;
    return io.Save(saved);
  }
};

// The main window on a database termbase made from the sample termbase (and
// as many more concepts as a test asks for), open as anna; bob is its other
// user.
class DatabaseTyping : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    frame->SetSize(0, 0, 1200, 860);
  }
  void TearDown() override {
    tApp()->SetNoUserInteraction(true);
    FrameTestFixture::TearDown();
  }
  // The data source of a new termbase under the prefix into ds; the test
  // is skipped (or fails) when this database cannot run here.
  virtual void Source(const std::wstring& prefix) = 0;

  void Open(const std::wstring& prefix, int extraConcepts = 0) {
    ds.clear();
    Source(prefix);
    if (ds.empty() || HasFatalFailure() || IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(
        dbtest::ExportNativeToDatabase(sample, ds, {{L"anna", L"secret"}, {L"bob", L"pw"}}, [&](tcDocument& doc) {
          tcLanguage* section = doc.GetSection(0);
          tcElement* concept = doc.GetDTD()->GetElementByID(4);
          for (int i = 0; i < extraConcepts; ++i) {
            tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(concept));
            for (const wchar_t* language : {L"English", L"German", L"French"}) {
              tcNode* n = doc.AllocateElement(doc.GetDTD()->FindElementByName(language));
              n->SetAttributeSByName(L"Term", std::wstring(language) + L" term " + std::to_wstring(i));
              e->AddChildLast(n);
            }
            section->InsertEntry(e);
          }
        }));
    frame->Documents().OpenDocument(L"anna:secret?odbc|" + ds, true, true);
    ASSERT_TRUE(tApp()->GetCurrentDoc()) << (Warnings().empty() ? std::wstring() : Warnings().back());
    Settle();
    ASSERT_TRUE(Window());
  }
  CSection* Window() { return dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()); }
  tcODBC* IO() { return tDatabaseIO(tApp()->GetCurrentIO()); }
  // The idle work a user's pause gives the windows.
  void Settle() {
    int rounds = 0;
    uitest::PumpUntil([&] {
      if (CSection* w = Window()) w->Refreshes().DoIdleWork();
      return ++rounds > 4;
    });
  }
  tcEntry* Concept(const std::wstring& english) {
    tcLanguage* s = tApp()->GetCurrentDoc()->GetSection(0);
    for (int i = 0; i < s->GetNumEntries(); ++i) {
      tcEntry* e = s->GetEntry(i);
      if (e->GetNumChildren() > 0 && e->GetChild(0)->GetAttributeSByName(L"Term") == english) return e;
    }
    return nullptr;
  }
  // The concept selected in the window, as a click on its row does.
  tcEntry* Select(const std::wstring& english) {
    tcEntry* e = Concept(english);
    if (!e) return nullptr;
    Window()->Model().Selection().SelectEntry(e->GetID(), true);
    Settle();
    return Window()->Model().Selection().SelectedEntry();
  }
  // The F1 field of the term of the selected concept's node of that language.
  CTextCtrl* TermField(const wchar_t* language) {
    CAttributes1* f1 = tShownAttributePane(Window());
    tcEntry* e = Window()->Model().Selection().SelectedEntry();
    if (!f1 || !e) return nullptr;
    for (const tsAttrControl& r : f1->GetRows()) {
      if (!r.pText || !r.pNode || r.pNode->GetParent() != e || r.pNode->GetElementName() != language) continue;
      const tcAttribute* a = r.pNode->GetElement()->FindAttributeByID(r.idAttr);
      if (a && a->GetName() == L"Term") return r.pText;
    }
    return nullptr;
  }
  static std::wstring Term(tcEntry* e, const wchar_t* language) {
    for (tcNode* c : e->GetChildren())
      if (c->GetElementName() == language) return c->GetAttributeSByName(L"Term");
    return L"(none)";
  }
  // The keyboard in a field: focus and the caret at the end of its text.
  void FocusAtEnd(wxWindow* field) {
    field->SetFocus();
    if (auto* text = dynamic_cast<CTextCtrl*>(field)) text->SetInsertionPointEnd();
    Settle();
    ASSERT_EQ(wxWindow::FindFocus(), field) << "the field has the keyboard";
  }
  // Keys typed through the display, one after the other.
  static void TypeKeys(const std::string& keys) {
    wxUIActionSimulator sim;
    for (char c : keys) sim.Text(std::string(1, c).c_str());
  }
  // The program's own message and progress windows, with a user to see them.
  // (The test's doubles keep the clipboard, the file choosers and the
  // window requests.)
  struct RealWindows {
    explicit RealWindows(const tcServiceDoubles& doubles) : m_scope(Set(doubles)) {
      tApp()->SetNoUserInteraction(false);
    }
    ~RealWindows() { tApp()->SetNoUserInteraction(true); }

   private:
    static tsServices Set(const tcServiceDoubles& d) {
      const tsServices windows = tWindowServices();
      return tsServices{windows.messages, windows.progress, d.clipboard, d.html, d.files, d.windows};
    }
    tcScopedServices m_scope;
  };

  // The user types into the term of "backup" (the F1 field, or the F7 XML
  // editor inside the Term value) key by key; the first key brings up the
  // question whether to check the entry out, while the user goes on typing
  // before reading it, then answers it with Enter. Every key is in the
  // entry, in order, and the entry is checked out and saved so.
  void TypingThroughTheCheckoutQuestion(bool xmlEditor) {
    ASSERT_NO_FATAL_FAILURE(Open(xmlEditor ? L"tq7_" : L"tq_"));
    if (IsSkipped()) return;
    tcEntry* entry = Select(L"backup");
    ASSERT_TRUE(entry);
    const uint32_t id = entry->GetID();
    ASSERT_FALSE(tFindCheckoutController(tApp()->GetCurrentDoc())->GetAutoCheckout()) << "the question is asked";
    wxWindow* field = nullptr;
    if (xmlEditor) {
      ZVXMLEditor* editor = tShownXMLEditor(Window());
      ASSERT_TRUE(editor) << "the window has the F7 page";
      wxNotebook* book = Window()->GetNotebook();
      for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (book->GetPage(i) == editor) book->SetSelection(i);
      editor->SetEditNode(entry, 0);
      Settle();
      // The caret inside the English term's value, after "backup".
      const std::wstring text = editor->GetWholeText();
      size_t at = text.find(L"Term=\"backup\"");
      if (at == std::wstring::npos) at = text.find(L"Term='backup'");
      ASSERT_NE(at, std::wstring::npos) << tToUTF8(text);
      editor->SetFocus();
      const int pos = tIndexToUTF8Byte(text, static_cast<int>(at + 12));
      editor->SetSelection(pos, pos);
      Settle();
      ASSERT_EQ(wxWindow::FindFocus(), editor);
      field = editor;
    } else {
      field = TermField(L"English");
      ASSERT_TRUE(field);
      ASSERT_NO_FATAL_FAILURE(FocusAtEnd(field));
    }
    auto real = std::make_unique<RealWindows>(*services);
    const std::string first = " 3", during = "D Ma", after = "ps A-edit";
    std::vector<tsTypedKey> kept;
    ModalAnswer answers([&](wxDialog* question) {
      // The user typed on while the question came up, then reads it.
      TypeKeys(during);
      // The key typed right after the first one, before the question
      // showed, is kept with them.
      const size_t keys = first.size() - 1 + during.size();
      EXPECT_TRUE(uitest::PumpUntil([&] { return tTypeAheadKept().size() == keys; }, 10000))
          << "the keys typed at the question are kept, not given to its buttons: " << tTypeAheadKept().size();
      kept = tTypeAheadKept();
      uitest::Screenshot(question, xmlEditor ? "typing-question-f7.png" : "typing-question.png", 300);
      wxUIActionSimulator().Char(WXK_RETURN);
    });
    TypeKeys(first);
    ASSERT_TRUE(uitest::PumpUntil([&] { return answers.titles.size() == 1 && !tTypeAheadHolding(); }, 20000))
        << "the question came up and was answered: " << answers.titles.size() << " " << (answers.titles.size() > 1 ? answers.titles[1] : wxString());
    EXPECT_EQ(answers.titles[0], "Confirm");
    EXPECT_EQ(kept.size(), first.size() - 1 + during.size());
    for (char c : after) {
      TypeKeys(std::string(1, c));
      Settle();
    }
    const std::wstring expected = L"backup" + tFromUTF8(first + during + after);
    if (xmlEditor) {
      ASSERT_TRUE(uitest::PumpUntil(
          [&] {
            tFlushPendingEdits();
            return Term(entry, L"English") == expected;
          },
          20000))
          << tToUTF8(Term(entry, L"English"));
    } else {
      CTextCtrl* now = nullptr;
      ASSERT_TRUE(uitest::PumpUntil(
          [&] {
            now = TermField(L"English");
            return now && now->GetValue().ToStdWstring() == expected;
          },
          20000))
          << (now ? now->GetValue() : wxString("(no field)"));
      EXPECT_EQ(Term(entry, L"English"), expected);
    }
    EXPECT_TRUE(IO()->HoldsCheckout(id));
    uitest::Screenshot(frame, xmlEditor ? "typing-f7-done.png" : "typing-f1-done.png", 300);
    real.reset();
    ASSERT_TRUE(frame->Documents().Save());
    OtherSession check(ds, L"bob", L"pw");
    ASSERT_TRUE(check.ok);
    EXPECT_TRUE(check.Concept(expected)) << "stored as typed";
  }

  // Bob saved the entry anna is about to type into, and many others: the
  // check-out finds it changed, reads it again with the rest in a progress
  // window, while anna's keys keep coming. They all go, in order, into the
  // entry as bob left it. Asked whether to check it out, she answers once:
  // the entry read again is checked out without a second question.
  void TypingWhileTheCheckoutReadsTheEntryAgain(bool asked) {
    ASSERT_NO_FATAL_FAILURE(Open(asked ? L"tla_" : L"tl_", 1500));
    if (IsSkipped()) return;
    tFindCheckoutController(tApp()->GetCurrentDoc())->SetAutoCheckout(!asked);
    tcEntry* entry = Select(L"backup");
    ASSERT_TRUE(entry);
    CTextCtrl* field = TermField(L"English");
    ASSERT_TRUE(field);
    ASSERT_NO_FATAL_FAILURE(FocusAtEnd(field));
    {
      OtherSession bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.ok);
      tcLanguage* s = bob.doc.GetSection(0);
      for (int i = 0; i < s->GetNumEntries(); ++i) {
        tcEntry* e = s->GetEntry(i);
        bool invalidated = false;
        ASSERT_TRUE(bob.io.LoadEntry(e, invalidated, false));
        ASSERT_TRUE(bob.CheckOut(e));
        if (e->GetChild(0)->GetAttributeSByName(L"Term") == L"backup")
          e->GetChild(1)->SetAttributeSByName(L"Term", L"Datensicherung");
        else
          e->GetChild(0)->SetAttributeSByName(L"Note", L"checked by bob");
        e->SetChanged(true, true);
      }
      ASSERT_EQ(0, bob.Save()) << "bob's save";
    }
    RealWindows real(*services);
    ProgressWindowsShown progress;
    ModalAnswer answers([](wxDialog*) { wxUIActionSimulator().Char(WXK_RETURN); });
    const std::string typed = " ABCDEFGHIJKLMNOP";
    TypeKeys(typed);
    const std::wstring expected = L"backup" + tFromUTF8(typed);
    CTextCtrl* now = nullptr;
    const bool arrived = uitest::PumpUntil(
        [&] {
          if (CSection* w = Window()) w->Refreshes().DoIdleWork();
          now = TermField(L"English");
          return now && now->GetValue().ToStdWstring() == expected && !tTypeAheadHolding();
        },
        60000);
    ASSERT_TRUE(arrived) << (now ? now->GetValue() : wxString("(no field)"));
    EXPECT_GE(progress.shown, 1) << "the load showed its progress window while the keys came";
    entry = Window()->Model().Selection().SelectedEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(Term(entry, L"English"), expected);
    EXPECT_EQ(Term(entry, L"German"), L"Datensicherung") << "typed into the entry as bob saved it";
    EXPECT_TRUE(IO()->HoldsCheckout(entry->GetID()));
    EXPECT_EQ(answers.titles.size(), asked ? 1u : 0u) << "questions asked";
  }

  // Bob holds "backup": anna's field shows it read-only and names bob; her
  // first key tells her who holds it, once; the window's keys work; once
  // bob has saved, her typing goes in.
  void RefusedEditSaysWhoHoldsTheEntryOnce() {
    ASSERT_NO_FATAL_FAILURE(Open(L"th_"));
    if (IsSkipped()) return;
    auto bob = std::make_unique<OtherSession>(ds, L"bob", L"pw");
    ASSERT_TRUE(bob->ok);
    tcEntry* held = bob->Concept(L"backup");
    ASSERT_TRUE(bob->CheckOut(held));
    // Anna's window learns of the check-out at its next poll.
    bool invalidated = false;
    ASSERT_TRUE(IO()->CheckDocUpToDate(nullptr, invalidated));
    tcEntry* entry = Select(L"backup");
    ASSERT_TRUE(entry);
    const uint32_t id = entry->GetID();
    CTextCtrl* field = TermField(L"English");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->HeldBy(), L"bob") << "shown read-only before anyone types";
    EXPECT_NE(field->GetToolTipText().Find("bob"), wxNOT_FOUND) << field->GetToolTipText();
    ASSERT_NO_FATAL_FAILURE(FocusAtEnd(field));
    uitest::Screenshot(frame, "typing-held.png", 300);
    for (char c : std::string("xyz")) {
      TypeKeys(std::string(1, c));
      Settle();
    }
    ASSERT_EQ(services->messages->shown.size(), 1u) << "told once";
    const std::wstring told = services->messages->shown[0].text;
    EXPECT_NE(told.find(L"bob"), std::wstring::npos) << tToUTF8(told);
    EXPECT_NE(told.find(L"backup"), std::wstring::npos) << tToUTF8(told);
    EXPECT_EQ(field->GetValue(), "backup");
    EXPECT_EQ(Term(entry, L"English"), L"backup");
    EXPECT_FALSE(IO()->HoldsCheckout(entry->GetID()));
    EXPECT_FALSE(entry->HasChanged());

    // The window's keys reach it from the field: F2 shows the lists.
    wxNotebook* book = Window()->GetNotebook();
    const int before = book->GetSelection();
    wxUIActionSimulator().Char(WXK_F2);
    EXPECT_TRUE(uitest::PumpUntil([&] { return book->GetSelection() != before; }, 5000)) << "F2 changed the page";
    wxUIActionSimulator().Char(WXK_F1);
    EXPECT_TRUE(uitest::PumpUntil([&] { return book->GetSelection() == before; }, 5000)) << "F1 came back";

    // Bob saves and gives it back: anna's typing goes in.
    held->GetChild(0)->SetAttributeSByName(L"Note", L"seen by bob");
    held->SetChanged(true, true);
    ASSERT_EQ(0, bob->Save());
    bob.reset();
    ASSERT_TRUE(IO()->CheckDocUpToDate(nullptr, invalidated));
    // Changed by bob, the entry is read again when anna selects it.
    Window()->Model().Selection().SelectEntry(id, true);
    Settle();
    ASSERT_TRUE(Window()->Model().Selection().SelectedEntry());
    field = TermField(L"English");
    ASSERT_TRUE(field);
    ASSERT_NO_FATAL_FAILURE(FocusAtEnd(field));
    TypeKeys(" plan");
    ASSERT_TRUE(uitest::PumpUntil([&] { return TermField(L"English") && TermField(L"English")->GetValue() == "backup plan"; },
                                  10000))
        << (TermField(L"English") ? TermField(L"English")->GetValue() : wxString());
    EXPECT_EQ(TermField(L"English")->HeldBy(), L"") << "editable again";
    entry = Window()->Model().Selection().SelectedEntry();
    EXPECT_EQ(Term(entry, L"English"), L"backup plan");
    EXPECT_TRUE(IO()->HoldsCheckout(entry->GetID()));
    EXPECT_EQ(services->messages->shown.size(), 1u) << "nothing more to tell";
  }

  // Bob checks "backup" out after anna's window last looked: her window
  // still shows it free, her first key's check-out is refused by the
  // database, and she is told that bob holds it, once; the field then
  // shows it read-only and keeps its text.
  void RefusedEditNamesAHolderTheWindowDidNotKnowOf() {
    ASSERT_NO_FATAL_FAILURE(Open(L"tn_"));
    if (IsSkipped()) return;
    tFindCheckoutController(tApp()->GetCurrentDoc())->SetAutoCheckout(true);
    tcEntry* entry = Select(L"backup");
    ASSERT_TRUE(entry);
    CTextCtrl* field = TermField(L"English");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->HeldBy(), L"") << "free when selected";
    ASSERT_NO_FATAL_FAILURE(FocusAtEnd(field));
    OtherSession bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    ASSERT_TRUE(bob.CheckOut(bob.Concept(L"backup")));
    for (char c : std::string("xy")) {
      TypeKeys(std::string(1, c));
      Settle();
    }
    ASSERT_TRUE(uitest::PumpUntil([&] { return !services->messages->shown.empty() && !tTypeAheadHolding(); }, 10000))
        << "the refusal was told";
    Settle();
    ASSERT_EQ(services->messages->shown.size(), 1u) << "told once";
    EXPECT_NE(services->messages->shown[0].text.find(L"bob"), std::wstring::npos)
        << tToUTF8(services->messages->shown[0].text);
    field = TermField(L"English");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->HeldBy(), L"bob");
    EXPECT_EQ(field->GetValue(), "backup");
    entry = Window()->Model().Selection().SelectedEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(Term(entry, L"English"), L"backup");
    EXPECT_FALSE(IO()->HoldsCheckout(entry->GetID()));
  }

  // Ctrl+Q from the read-only field of a held entry ends the program.
  void QuitFromTheFieldOfAHeldEntry() {
    ASSERT_NO_FATAL_FAILURE(Open(L"tc_"));
    if (IsSkipped()) return;
    OtherSession bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    ASSERT_TRUE(bob.CheckOut(bob.Concept(L"backup")));
    bool invalidated = false;
    ASSERT_TRUE(IO()->CheckDocUpToDate(nullptr, invalidated));
    ASSERT_TRUE(Select(L"backup"));
    CTextCtrl* field = TermField(L"English");
    ASSERT_TRUE(field);
    ASSERT_NO_FATAL_FAILURE(FocusAtEnd(field));
    TypeKeys("q");
    Settle();
    EXPECT_EQ(services->messages->shown.size(), 1u);
    wxUIActionSimulator().Char('q', wxMOD_CONTROL);
    EXPECT_TRUE(uitest::PumpUntil([] { return tFrameWindow() == nullptr; }, 10000)) << "Ctrl+Q ended the program";
  }

  std::wstring ds;
};

class TypingOnSQLite : public DatabaseTyping {
 protected:
  void Source(const std::wstring& prefix) override {
    if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/" + prefix + L"terms.sqlite|" + prefix;
  }
};

class TypingOnPostgreSQL : public DatabaseTyping {
 protected:
  static void SetUpTestSuite() { server = new PgServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void Source(const std::wstring& prefix) override {
    RequirePgCluster(*server);
    if (server->Running()) ds = server->ConnectionString() + L"|" + prefix;
  }
  inline static PgServer* server = nullptr;
};

class TypingOnMariaDB : public DatabaseTyping {
 protected:
  static void SetUpTestSuite() { server = new tsMariaDbServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void Source(const std::wstring& prefix) override {
    if (server->Absent()) NOMYRA_SKIP_WITHOUT("MariaDB (" + server->Why() + ")");
    ASSERT_TRUE(server->Running()) << server->Why();
    ds = server->ConnectionString() + L"|" + prefix;
  }
  inline static tsMariaDbServer* server = nullptr;
};

TEST_F(TypingOnSQLite, EveryKeyGoesInThroughTheCheckoutQuestion) { TypingThroughTheCheckoutQuestion(false); }
TEST_F(TypingOnSQLite, EveryKeyGoesInThroughTheCheckoutQuestionInTheXMLEditor) { TypingThroughTheCheckoutQuestion(true); }
TEST_F(TypingOnSQLite, EveryKeyGoesInWhileTheCheckoutReadsTheEntryAgain) {
  TypingWhileTheCheckoutReadsTheEntryAgain(false);
}
TEST_F(TypingOnSQLite, OneQuestionWhenTheCheckoutReadsTheEntryAgain) { TypingWhileTheCheckoutReadsTheEntryAgain(true); }
TEST_F(TypingOnSQLite, ARefusedEditSaysWhoHoldsTheEntryOnce) { RefusedEditSaysWhoHoldsTheEntryOnce(); }
TEST_F(TypingOnSQLite, ARefusedEditNamesAHolderTheWindowDidNotKnowOf) {
  RefusedEditNamesAHolderTheWindowDidNotKnowOf();
}
TEST_F(TypingOnSQLite, CtrlQWorksInTheFieldOfAHeldEntry) { QuitFromTheFieldOfAHeldEntry(); }

TEST_F(TypingOnPostgreSQL, EveryKeyGoesInThroughTheCheckoutQuestion) { TypingThroughTheCheckoutQuestion(false); }
TEST_F(TypingOnPostgreSQL, EveryKeyGoesInThroughTheCheckoutQuestionInTheXMLEditor) {
  TypingThroughTheCheckoutQuestion(true);
}
TEST_F(TypingOnPostgreSQL, EveryKeyGoesInWhileTheCheckoutReadsTheEntryAgain) {
  TypingWhileTheCheckoutReadsTheEntryAgain(false);
}
TEST_F(TypingOnPostgreSQL, OneQuestionWhenTheCheckoutReadsTheEntryAgain) {
  TypingWhileTheCheckoutReadsTheEntryAgain(true);
}
TEST_F(TypingOnPostgreSQL, ARefusedEditSaysWhoHoldsTheEntryOnce) { RefusedEditSaysWhoHoldsTheEntryOnce(); }
TEST_F(TypingOnPostgreSQL, ARefusedEditNamesAHolderTheWindowDidNotKnowOf) {
  RefusedEditNamesAHolderTheWindowDidNotKnowOf();
}

TEST_F(TypingOnMariaDB, EveryKeyGoesInThroughTheCheckoutQuestion) { TypingThroughTheCheckoutQuestion(false); }
TEST_F(TypingOnMariaDB, EveryKeyGoesInThroughTheCheckoutQuestionInTheXMLEditor) { TypingThroughTheCheckoutQuestion(true); }
TEST_F(TypingOnMariaDB, EveryKeyGoesInWhileTheCheckoutReadsTheEntryAgain) {
  TypingWhileTheCheckoutReadsTheEntryAgain(false);
}
TEST_F(TypingOnMariaDB, OneQuestionWhenTheCheckoutReadsTheEntryAgain) {
  TypingWhileTheCheckoutReadsTheEntryAgain(true);
}
TEST_F(TypingOnMariaDB, ARefusedEditSaysWhoHoldsTheEntryOnce) { RefusedEditSaysWhoHoldsTheEntryOnce(); }
TEST_F(TypingOnMariaDB, ARefusedEditNamesAHolderTheWindowDidNotKnowOf) {
  RefusedEditNamesAHolderTheWindowDidNotKnowOf();
}

}  // namespace
