// An open window follows a change of its user's rights at once, without
// opening the document again: the sample termbase in a SQLite database,
// anna (an administrator) and bob, each in a window of the program.
//  - anna takes from herself, in the users window, the right to edit the
//    English terms: her field of the shown concept's English term turns
//    read-only; given back, it takes typing again;
//  - anna, in a program instance of her own, takes the same right from bob
//    in the users window and saves the users: bob's window reads them again
//    at its next poll, and his field turns read-only.
//  - anna, in her own instance, hides bob's German terms and shows them
//    again: at his window's polls the row goes, and comes back as a new
//    field of its own.
// Bold, italics and underline from the toolbar change no field bob may
// only read: not his English term once anna locks it (the command runs, the
// field keeps its text), nor anything once he may not edit entries (the
// command is refused). His document is never marked changed, and anna, in
// a session of her own, reads the term as stored.
// Each time the field shows the term: the control holds it, the toolkit has
// placed it where the pane put it, no window above it stays frozen, and it
// draws its letters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fendcore/app/AppContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "common/CommandRegistry.h"
#include "common/Privileges.h"
#include "fendcore/model/Users.h"
#include "frame/UsersPage.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/ui/Section.h"
#include "storage/DatabaseSupport.h"
#include "storage/ODBC.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

// The users window's line of the edit right on the English terms.
tsPrivilegeLine EnglishTermLine(const tcDocument* doc) {
  const tcElement* english = doc->GetDTD()->FindElementByName(L"English");
  const tcAttribute* term = english ? english->FindAttributeByName(L"Term") : nullptr;
  for (const tsPrivilegeLine& line : tUserPrivilegeLines(doc))
    if (term && line.nElement == english->GetID() && line.nAttribute == term->GetID()) return line;
  ADD_FAILURE() << "no line for the English terms";
  return tsPrivilegeLine();
}

std::string Text(const wxRect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.width) + " x " +
         std::to_string(r.height);
}

class RightsChangeWindow : public FrameTestFixture {
 protected:
  // GTK prints nothing about the window's layout as the rights change.
  void SetUp() override {
    FrameTestFixture::SetUp();
    m_toolkit = std::make_unique<testsupport::ToolkitWatch>();
  }
  void TearDown() override {
    m_toolkit.reset();
    FrameTestFixture::TearDown();
  }
  std::unique_ptr<testsupport::ToolkitWatch> m_toolkit;
  // The window shows its first concept; its English term as the user sees
  // it in the F1 pane.
  std::wstring ShowFirstConcept(CSection* w) {
    w->Model().Selection().SelectRow(0, true);
    tcEntry* e = w->Model().Selection().SelectedEntry();
    const tcElement* english = w->GetDocument()->GetDTD()->FindElementByName(L"English");
    const tcNode* n = e && english ? tGetFirstNodeOfTypeInTree(e, english->GetID()) : nullptr;
    return n ? n->GetAttributeSByName(L"Term") : std::wstring();
  }
  // Whether the F1 pane, once the window's idle passes have followed the
  // rights, shows the term in a field that takes typing (writable) or in
  // one that does not: the user may see the field either way.
  bool Becomes(CSection* w, const std::wstring& term, bool writable) {
    return uitest::PumpUntil([&] {
      CTextCtrl* field = FieldShowing(w, term);
      return field && field->IsShownOnScreen() && (field->IsEditable() && field->IsEnabled()) == writable;
    }, 5000);
  }
  // The field that shows the term draws it: it holds the term, stands at a
  // row's size, and once it has painted its box (the frame left out)
  // holds the dark pixels of the letters. The display is read until they
  // show or the time is up.
  void ExpectDrawn(CSection* w, const std::wstring& term) {
    CTextCtrl* field = FieldShowing(w, term);
    ASSERT_TRUE(field && field->IsShownOnScreen()) << "no field shows the term";
    EXPECT_EQ(wxString(term), field->GetValue());
    EXPECT_GE(field->GetSize().GetWidth(), 60);
    EXPECT_GE(field->GetSize().GetHeight(), 16);
    ExpectPlaced(field);
    int ink = 0;
    const bool drawn = uitest::PumpUntil([&] {
      if (FieldShowing(w, term) != field) return false;
      field->Update();
      const wxRect r(field->GetScreenPosition(), field->GetSize());
      std::vector<unsigned char> rgb;
      if (!testsupport::CaptureScreen(r.x, r.y, r.width, r.height, rgb)) return false;
      const int inset = 4;
      ink = 0;
      for (int y = inset; y < r.height - inset; ++y)
        for (int x = inset; x < r.width - inset; ++x) {
          const unsigned char* p = &rgb[(static_cast<size_t>(y) * r.width + x) * 3];
          ink += p[0] + p[1] + p[2] < 3 * 110;
        }
      return ink >= 10;
    }, 5000);
    EXPECT_TRUE(drawn) << "the field holds the term but draws " << ink << " dark pixels of it";
  }
  // No window from the field up to the main window is left frozen (which
  // would keep it from drawing), and the toolkit places the field where the
  // pane put it, read until it does or the time is up.
  void ExpectPlaced(CTextCtrl* field) {
    wxString frozen;
    for (wxWindow* p = field; p; p = p->GetParent())
      if (p->IsFrozen()) frozen += wxString(" ") + p->GetClassInfo()->GetClassName();
    EXPECT_TRUE(frozen.empty()) << "frozen, from the field up:" << frozen;
    const wxRect asked(field->GetPosition(), field->GetSize());
    const bool placed = uitest::PumpUntil([&] { return uitest::ToolkitRect(field) == asked; }, 5000);
    EXPECT_TRUE(placed) << "the pane put the field at " << Text(asked) << ", the toolkit at "
                        << Text(uitest::ToolkitRect(field));
  }
};

TEST_F(RightsChangeWindow, TheFieldsFollowTheUsersWindowAtOnce) {
  if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/rights.sqlite";
  CSection* w = OpenSampleDatabase(frame, ds, L"anna:secret");
  ASSERT_TRUE(w);
  tcDocument* doc = w->GetDocument();
  const std::wstring term = ShowFirstConcept(w);
  ASSERT_FALSE(term.empty());
  ASSERT_TRUE(Becomes(w, term, true)) << "anna may edit every field";
  tcUser* anna = doc->GetUserManager()->GetCurrentUser();
  ASSERT_TRUE(anna);
  const tsPrivilegeLine line = EnglishTermLine(doc);
  ASSERT_TRUE(tSetUserLine(tcUsersChange(doc), anna, line, false));
  EXPECT_TRUE(Becomes(w, term, false)) << "read-only at once";
  ExpectDrawn(w, term);
  uitest::Screenshot(frame, "rights_changed_read_only.png", 1000);
  ASSERT_TRUE(tSetUserLine(tcUsersChange(doc), anna, line, true));
  EXPECT_TRUE(Becomes(w, term, true)) << "given back";
  ExpectDrawn(w, term);
  doc->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());

  // bob's window; anna's users window in a program instance of her own.
  w = OpenDatabaseWindow(frame, ds, L"bob:pw");
  ASSERT_TRUE(w);
  ASSERT_EQ(term, ShowFirstConcept(w));
  ASSERT_TRUE(Becomes(w, term, true)) << "bob may edit every field";
  {
    tcDocument other;
    tcODBC io;
    ASSERT_TRUE(dbtest::OpenSession(io, other, ds, L"anna", L"secret"));
    tcUser* bob = other.GetUserManager()->FindUserByName(L"bob");
    ASSERT_TRUE(bob);
    EXPECT_TRUE(tSetUserLine(tcUsersChange(&other), bob, EnglishTermLine(&other), false));
    std::vector<tcEntry*> saved;
    EXPECT_EQ(0, io.Save(saved));
    io.DetachDoc();
  }
  tiSharedStorage* shared = tSharedStorage(tApp()->GetCurrentIO());
  ASSERT_TRUE(shared);
  ASSERT_TRUE(shared->IOUpdate()) << "the window's poll";
  EXPECT_TRUE(Becomes(w, term, false)) << "bob's field read-only after the poll";
  ExpectDrawn(w, term);
  w->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

TEST_F(RightsChangeWindow, AFieldShownAgainComesBackPlacedAndDrawn) {
  if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/shown.sqlite";
  CSection* w = OpenSampleDatabase(frame, ds, L"bob:pw");
  ASSERT_TRUE(w);
  ShowFirstConcept(w);
  const tcElement* german = w->GetDocument()->GetDTD()->FindElementByName(L"German");
  tcEntry* e = w->Model().Selection().SelectedEntry();
  const tcNode* n = e && german ? tGetFirstNodeOfTypeInTree(e, german->GetID()) : nullptr;
  ASSERT_TRUE(n);
  const std::wstring term = n->GetAttributeSByName(L"Term");
  ASSERT_FALSE(term.empty());
  ASSERT_TRUE(Becomes(w, term, true)) << "bob sees and edits the German term";
  tiSharedStorage* shared = tSharedStorage(tApp()->GetCurrentIO());
  ASSERT_TRUE(shared);

  SetFieldRightOf(ds, L"bob", L"German", L"Term", 0);
  ASSERT_TRUE(shared->IOUpdate()) << "the window's poll";
  EXPECT_TRUE(uitest::PumpUntil([&] { return !FieldShowing(w, term); }, 5000)) << "the hidden term still shows";
  SetFieldRightOf(ds, L"bob", L"German", L"Term", ATTRRIGHT_SHOW | ATTRRIGHT_EDIT);
  ASSERT_TRUE(shared->IOUpdate()) << "the window's poll";
  EXPECT_TRUE(Becomes(w, term, true)) << "the German term shown again";
  ExpectDrawn(w, term);
  // The rows below it moved down, some as windows made anew (the German
  // note, the French heading): the toolkit has placed each where the pane
  // put it.
  wxWindow* pane = tShownAttributePane(w);
  ASSERT_TRUE(pane);
  for (wxWindow* c : pane->GetChildren()) {
    if (!c->IsShown()) continue;
    const wxRect asked(c->GetPosition(), c->GetSize());
    EXPECT_TRUE(uitest::PumpUntil([&] { return uitest::ToolkitRect(c) == asked; }, 5000))
        << "a " << c->GetClassInfo()->GetClassName() << " put at " << Text(asked) << " stands at "
        << Text(uitest::ToolkitRect(c));
  }
  uitest::Screenshot(frame, "rights_field_shown_again.png", 1000);
  w->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

TEST_F(RightsChangeWindow, StylingChangesNoFieldTheUserMayOnlyRead) {
  if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/styling.sqlite";
  WriteSampleDatabase(ds);
  ASSERT_NO_FATAL_FAILURE(SetFieldRightOf(ds, L"bob", L"English", L"Term", ATTRRIGHT_SHOW));
  std::wstring term;
  const struct {
    const char* who;
    bool mayEdit;  // bob keeps the right to edit entries
    teCommandRun run;
  } cases[] = {{"bob, his English term locked", true, teCommandRun::Ran},
               {"bob, a reader", false, teCommandRun::Refused}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    if (!c.mayEdit) ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_EDITENTRIES}, false));
    CSection* w = OpenDatabaseWindow(frame, ds, L"bob:pw");
    ASSERT_TRUE(w);
    term = ShowFirstConcept(w);
    ASSERT_FALSE(term.empty());
    ASSERT_TRUE(Becomes(w, term, false)) << "the field is read-only";
    CTextCtrl* field = FieldShowing(w, term);
    field->SetFocus();
    field->SelectAll();
    if (!uitest::PumpUntil([&] { return wxWindow::FindFocus() == field; }, 5000)) {
      w->GetDocument()->ClearDirty();
      ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
      GTEST_SKIP() << "the display gives no keyboard focus";
    }
    for (const char* name : {"edit.bold", "edit.italics", "edit.underline"}) {
      SCOPED_TRACE(name);
      tcCommandRegistry::tcTargetScope on(tCommands(), w);
      EXPECT_EQ(c.run, tCommands().Run(name, tsCommandArguments(), true));
      wxTheApp->ProcessPendingEvents();
      EXPECT_EQ(wxString(term), field->GetValue());
    }
    if (!c.mayEdit) uitest::Screenshot(frame, "styling_reader.png", 500);
    tcEntry* shown = w->Model().Selection().SelectedEntry();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->HasChanged());
    EXPECT_FALSE(w->GetDocument()->IsDirty()) << "the document was marked changed";
    w->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
  tcDocument stored;
  tcODBC io;
  ASSERT_TRUE(dbtest::OpenSession(io, stored, ds, L"anna", L"secret"));
  const tcElement* english = stored.GetDTD()->FindElementByName(L"English");
  bool found = false;
  for (int i = 0; i < stored.GetLanguage(0)->GetNumEntries() && !found; ++i) {
    tcEntry* e = stored.GetLanguage(0)->GetEntry(i);
    bool invalidated = false;
    if (!io.IsNodeLoaded(e)) io.LoadEntry(e, invalidated);
    const tcNode* n = english ? tGetFirstNodeOfTypeInTree(e, english->GetID()) : nullptr;
    found = n && n->GetAttributeSByName(L"Term") == term;
  }
  EXPECT_TRUE(found) << "anna reads the term as stored";
  io.DetachDoc();
}

}  // namespace
