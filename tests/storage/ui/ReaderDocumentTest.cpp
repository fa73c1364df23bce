// A document opens unchanged: whatever the opening mends of its style sets
// (styles its store lacks, masks of lists gone) is made again at every
// opening and is nothing the user did, so the title shows no unsaved
// changes and closing asks nothing, for a reader and for an editor. The
// editor's next save stores what was mended; the reader's store is not
// touched. The kinds: the database the storage tests write (two style sets
// of a few styles), the sample termbase written into a database by the
// program, the native termbase and a TBX file; anna has every right, bob
// none (anna takes them in a session of her own). The commands that would
// change a document are greyed for bob by their rules, and refused with the
// reason when run by name; those that read it work read-only and tell him
// what they leave out.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "common/CommandRegistry.h"
#include "common/Privileges.h"
#include "docconfig/SortingConfig.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "frame/ui/FrameTestFixture.h"
#include "frame/ui/ToolWindowsPart.h"
#include "section/ui/Section.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

using loc::Tr;

enum class teKind { FixtureDatabase, SampleDatabase, Native, TBX };
const char* KindName(teKind k) {
  switch (k) {
    case teKind::FixtureDatabase: return "the storage tests' database";
    case teKind::SampleDatabase: return "the sample termbase in a database";
    case teKind::Native: return "the native termbase";
    default: return "a TBX file";
  }
}

const std::initializer_list<int> kEveryRight = {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES,
                                                PRIV_STRUCTURE,  PRIV_USERMANAGEMENT, PRIV_EXPORT};

class ReaderDocument : public FrameTestFixture {
 protected:
  // The open document closed as a user closes it (not unattended), with
  // nothing asked; closed anyway where something was.
  void CloseAsAUserAskingNothing() {
    const size_t asked = services->messages->asked.size();
    tApp()->SetNoUserInteraction(false);
    const bool closed = frame->Documents().TryCloseCurrentDocument();
    tApp()->SetNoUserInteraction(true);
    EXPECT_TRUE(closed);
    EXPECT_EQ(asked, services->messages->asked.size())
        << (asked < services->messages->asked.size() ? tToUTF8(services->messages->asked.back().text) : "");
    if (!closed) {
      tApp()->GetCurrentDoc()->ClearDirty();
      ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    }
  }
};

TEST_F(ReaderDocument, EachKindOpensUnchangedForAReaderAndAnEditorAndClosesWithoutAsking) {
  const bool haveDatabase = dbtest::HaveSQLite(m_dir.wpath());
  const struct {
    teKind kind;
    bool reader;
  } cases[] = {
      {teKind::FixtureDatabase, false}, {teKind::FixtureDatabase, true}, {teKind::SampleDatabase, false},
      {teKind::SampleDatabase, true},   {teKind::Native, false},         {teKind::TBX, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(KindName(c.kind)) + (c.reader ? ", bob (no rights)" : ", anna (every right)"));
    const bool database = c.kind == teKind::FixtureDatabase || c.kind == teKind::SampleDatabase;
    if (database && !haveDatabase) continue;
    const std::wstring logon = c.reader ? L"bob:pw" : L"anna:secret";
    const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/kind" + std::to_wstring(n++) + L".sqlite";
    switch (c.kind) {
      case teKind::FixtureDatabase: {
        dbtest::ScopedSettings settings;
        ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds + L"|zv_"));
        if (c.reader)
          ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds + L"|zv_", L"bob", kEveryRight, false));
        ASSERT_NE(nullptr, OpenDatabaseWindow(frame, ds + L"|zv_", logon));
        break;
      }
      case teKind::SampleDatabase:
        ASSERT_NO_FATAL_FAILURE(WriteSampleDatabase(ds));
        if (c.reader)
          ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", kEveryRight, false));
        ASSERT_NE(nullptr, OpenDatabaseWindow(frame, ds, logon));
        break;
      case teKind::Native: frame->Documents().OpenDocument(sample, true, true); break;
      case teKind::TBX: {
        const std::wstring tbx = m_dir.wpath() + L"/terms.tbx";
        ASSERT_TRUE(wxCopyFile(NOMYRA_SOURCE_DIR "/tests/data/interop/terms.tbx", wxString(tbx)));
        frame->Documents().OpenDocument(tbx, true, true);
        break;
      }
    }
    ASSERT_TRUE(uitest::PumpUntil([&] { return !frame->Documents().IsSetupPending(); }, 20000))
        << "the window's setup did not end";
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_NE(nullptr, doc);
    EXPECT_FALSE(doc->IsDirty()) << "opened changed";
    EXPECT_EQ(std::wstring::npos, frame->GetTitle().ToStdWstring().find(L"unsaved changes"))
        << frame->GetTitle().ToStdString();
    // What the opening mended goes into the store with a save only where
    // the user may store styles.
    if (database && c.reader) EXPECT_EQ(0, doc->m_cStylesChanged + 0) << "a reader's save would carry the styles";
    // Closed as a user closes it: nothing is asked.
    ASSERT_NO_FATAL_FAILURE(CloseAsAUserAskingNothing());
  }
  if (!haveDatabase) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
}

// The buttons of the dialog that are enabled, by their labels.
std::set<std::wstring> EnabledButtons(wxWindow* w) {
  std::set<std::wstring> out;
  for (wxWindow* c : w->GetChildren()) {
    if (auto* b = dynamic_cast<wxButton*>(c); b && b->IsEnabled()) out.insert(b->GetLabel().ToStdWstring());
    for (const std::wstring& l : EnabledButtons(c)) out.insert(l);
  }
  return out;
}
bool ShowsText(wxWindow* w, const std::wstring& text) {
  for (wxWindow* c : w->GetChildren()) {
    // A wrapped text's lines end where spaces were.
    std::wstring label = dynamic_cast<wxStaticText*>(c) ? c->GetLabel().ToStdWstring() : std::wstring();
    std::replace(label.begin(), label.end(), L'\n', L' ');
    if (label.find(text) != std::wstring::npos) return true;
    if (ShowsText(c, text)) return true;
  }
  return false;
}

TEST_F(ReaderDocument, TheCommandsThatWouldChangeItAreGreyedOrReadOnlyForAReader) {
  if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/rights.sqlite";
  ASSERT_NO_FATAL_FAILURE(WriteSampleDatabase(ds));
  ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", kEveryRight, false));
  const std::wstring changeNothing = L"Your user account may change nothing of this document: ";
  // The commands greyed for bob, and what he is told when one is run by
  // name (a script, a shortcut).
  const struct {
    const char* command;
    std::wstring told;
  } greyed[] = {
      {"file.save", changeNothing + L"\"Save\" was not run."},
      {"file.compare", changeNothing + L"\"Compare/Merge\" was not run."},
      {"file.compare_output_text", changeNothing + L"\"Compare/Merge\" was not run."},
      // A copy of the whole document under another name, a backup: an
      // export, which he may not make.
      {"file.save_as", tSaveAsNoPrivilegeMessage()},
      {"file.backup", L"Your user account may not export this document."},
  };
  for (bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "bob (no rights)" : "anna (every right)");
    ASSERT_NE(nullptr, OpenDatabaseWindow(frame, ds, reader ? L"bob:pw" : L"anna:secret"));
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_NE(nullptr, doc);
    frame->Menus().UpdateMenuStates();
    for (const auto& g : greyed) {
      SCOPED_TRACE(g.command);
      const tsCommand* c = tCommands().Find(g.command);
      ASSERT_NE(nullptr, c);
      EXPECT_EQ(!reader, tCommands().Enabled(*c));
      if (wxMenuItem* item = frame->GetMenuBar()->FindItem(c->id)) EXPECT_EQ(!reader, item->IsEnabled());
      if (!reader) continue;
      EXPECT_EQ(tToUTF8(g.told), tToUTF8(tCommands().WhyNotEnabled(*c, c->id)));
      const size_t told = services->messages->shown.size();
      uitest::ModalAnswers noDialog({});
      EXPECT_NE(teCommandRun::Ran, tCommands().Run(g.command));
      EXPECT_TRUE(noDialog.titles.empty()) << "a dialog came";
      ASSERT_EQ(told + 1, services->messages->shown.size());
      EXPECT_EQ(tToUTF8(g.told), tToUTF8(services->messages->shown.back().text));
      EXPECT_FALSE(doc->IsDirty());
    }
    // Find and replace finds for him, and says that it replaces nothing.
    {
      const size_t told = services->messages->shown.size();
      EXPECT_EQ(teCommandRun::Ran, tCommands().Run("edit.replace"));
      wxWindow* dialog = frame->ToolWindows().GetFindDialog();
      ASSERT_NE(nullptr, dialog);
      EXPECT_EQ(tToUTF8(Tr(reader ? "GENERIC_FIND" : "SEARCHANDREPLACE_TITLE")), dialog->GetLabel().ToStdString());
      if (reader) {
        ASSERT_EQ(told + 1, services->messages->shown.size()) << tToUTF8(tEntryEditsRefusedText(doc));
        EXPECT_NE(std::wstring::npos,
                  services->messages->shown.back().text.find(L"\"Find and replace\" finds without replacing."))
            << tToUTF8(services->messages->shown.back().text);
      } else {
        EXPECT_EQ(told, services->messages->shown.size());
      }
      dialog->Close(true);
      uitest::RunPosted(1000);
    }
    // The properties show read-only: taken with OK, they change nothing.
    {
      bool editable = false;
      uitest::ModalAnswers ok({[&](wxDialog* d) {
        std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
          for (wxWindow* c : w->GetChildren()) {
            if (auto* t = dynamic_cast<wxTextCtrl*>(c); t && t->IsEditable() && t->IsShownOnScreen()) editable = true;
            walk(c);
          }
        };
        walk(d);
        d->EndModal(wxID_OK);
      }});
      // (Taken as they stood, they change nothing for anybody.)
      EXPECT_EQ(teCommandRun::NotDone, tCommands().Run("database.properties"));
      ASSERT_EQ(1u, ok.titles.size());
      EXPECT_EQ(!reader, editable);
      if (reader) EXPECT_FALSE(doc->IsDirty()) << "a reader's properties changed";
      doc->ClearDirty();
    }
    // The sorting shows the methods; he may re-sort the view, and change
    // nothing else, as the dialog tells him.
    {
      std::set<std::wstring> enabled;
      bool note = false;
      uitest::ModalAnswers look({[&](wxDialog* d) {
        enabled = EnabledButtons(d);
        note = ShowsText(d, tSortMethodsReadOnlyText());
        d->EndModal(wxID_OK);
      }});
      EXPECT_EQ(teCommandRun::Ran, tCommands().Run("database.sorting"));
      ASSERT_EQ(1u, look.titles.size());
      EXPECT_EQ(reader, note);
      EXPECT_TRUE(enabled.count(Tr("SORT_RESORT"))) << "re-sorting the view";
      for (const char* key : {"SORTMETHOD_ADD", "SORTMETHOD_LOAD"})
        EXPECT_EQ(!reader, enabled.count(Tr(key)) == 1) << key;
      if (reader)
        for (const std::wstring& label : {Tr("SORT_SELECT"), std::wstring(L"No auto-sorting"), Tr("SORTMETHOD_RENAME"),
                                          Tr("SORTMETHOD_DELETE"), Tr("SORTMETHOD_CONFIGURE")})
          EXPECT_EQ(0u, enabled.count(label)) << tToUTF8(label);
      tApp()->SetNoUserInteraction(true);
      EXPECT_TRUE(tSortResortSection(doc, 0));
      EXPECT_EQ(!reader, doc->IsDirty()) << "re-sorted";
      doc->ClearDirty();
    }
    // Closed as a user closes it, a reader's document marked changed asks
    // nothing: his save would store nothing of it.
    if (reader) doc->SetDirty();
    ASSERT_NO_FATAL_FAILURE(CloseAsAUserAskingNothing());
  }
}

}  // namespace
