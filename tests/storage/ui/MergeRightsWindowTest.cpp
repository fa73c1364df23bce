// A file merged into an open database document takes the user's right to
// add entries, whichever way it comes: File > Import (its item disabled),
// a CSV file opened or dropped onto the main window, a watch folder's
// merge. bob, whose account may not add entries, is told, and his window
// gets nothing (no entry, no unsaved change); anna, with every right,
// merges the same file by the same ways. On a SQLite file and a private
// PostgreSQL cluster.
#include <gtest/gtest.h>

#include <functional>

#include <wx/dialog.h>
#include <wx/menu.h>

#include "app/main/WindowServices.h"
#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/model/Language.h"
#include "frame/ui/FrameTestFixture.h"
#include "import/CSVLines.h"
#include "storage/LoadFixture.h"
#include "storage/ui/PgWindowSuite.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/ImportDoubles.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

const wchar_t kRefused[] = L"Your user account may not add entries to this document: nothing was imported into it.";

bool MergedCSVColumns(tcDocument*, const std::wstring&, tsCSVImportSettings& s, std::wstring& separator,
                std::wstring& qualifier) {
  s.bSplitIntoFields = true;
  s.aColumns = {{L"Concept::English::Term", 0}, {L"Concept::German::Term", 0}};
  separator = L",";
  qualifier = L"\"";
  return true;
}

int EntriesOf(const tcDocument* doc) {
  int n = 0;
  for (int i = 0; i < doc->GetNumSections(); ++i) n += doc->GetSection(i)->GetNumEntries();
  return n;
}

bool ToldTheRefusal(const tcServiceDoubles& services, const std::wstring& text) {
  for (const auto& m : services.messages->shown)
    if (m.text == text) return true;
  return false;
}

// database: the data source without its tables' prefix (each user's case
// gets a document of its own).
void MergesTakeTheRightToAddEntries(CFrameWindow* frame, tcServiceDoubles& services, const std::wstring& dir,
                                    const std::wstring& database) {
  tcImportDialogsDouble importDialogs;
  importDialogs.windows->csv = MergedCSVColumns;
  const std::wstring csv = dir + L"/merged.csv";
  testsupport::WriteFile(tToUTF8(csv), "ladder,Leiter\nwindow,Fenster\n");
  tGUID csvType;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"csv", csvType));
  // bob lacking the right as he opens the document; anna; bob whom
  // another session takes the right from after he opened it (his menu,
  // drawn by the rights his session read, still offers the import).
  const struct {
    dbtest::tsAccount account;
    bool demotedLater;
  } accounts[] = {{dbtest::kBobThenAnna[0], false}, {dbtest::kBobThenAnna[1], false}, {dbtest::kBobThenAnna[0], true}};
  for (const auto& a : accounts) {
    const dbtest::tsAccount& c = a.account;
    SCOPED_TRACE(std::wstring(c.user) + (a.demotedLater ? L" demoted after opening" : L""));
    const std::wstring ds = database + L"|mr_" + c.user + (a.demotedLater ? L"_later_" : L"_");
    ASSERT_NO_FATAL_FAILURE(WriteSampleDatabase(ds));
    // bob's account may not add entries.
    if (!c.everyRight && !a.demotedLater) ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_ADDENTRIES}, false));
    ASSERT_TRUE(OpenDatabaseWindow(frame, ds, std::wstring(c.user) + L":" + c.password));
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_TRUE(doc);
    ASSERT_FALSE(doc->IsDirty());
    frame->Menus().UpdateMenuStates();
    const wxMenuItem* import = frame->GetMenuBar()->FindItem(frameid::kIOImport + g_pIORegistry->GetIOIndex(csvType));
    ASSERT_TRUE(import);
    EXPECT_EQ(c.everyRight || a.demotedLater, import->IsEnabled()) << "File > Import";
    if (a.demotedLater) ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_ADDENTRIES}, false));

    const struct {
      const char* way;
      std::function<void()> merge;
    } ways[] = {
        {"opened", [&] { frame->Documents().OpenDocument(csv, false, true); }},
        {"dropped", [&] { frame->HandleDroppedFiles({csv}); }},
        {"from a watch folder", [&] { frame->ExportImport().MergeDatasource(csv, csvType, true); }},
    };
    int expected = EntriesOf(doc);
    for (const auto& w : ways) {
      SCOPED_TRACE(w.way);
      services.messages->shown.clear();
      services.messages->asked.clear();
      // The user is there: the import's question is answered Yes, its
      // options dialog OK.
      tApp()->SetNoUserInteraction(false);
      services.messages->answer = wxYES;
      w.merge();
      tApp()->SetNoUserInteraction(true);
      wxTheApp->ProcessIdle();
      ASSERT_EQ(doc, tApp()->GetCurrentDoc()) << "the file went into the open document";
      if (c.everyRight) expected += 2;
      EXPECT_EQ(expected, EntriesOf(doc));
      EXPECT_EQ(c.everyRight, doc->IsDirty());
      EXPECT_EQ(!c.everyRight, ToldTheRefusal(services, kRefused));
      if (!c.everyRight) EXPECT_TRUE(services.messages->asked.empty()) << "refused before any question";
    }
    if (!c.everyRight) {
      // The refusal as the user sees it: the program's message box.
      const tsServices windows = tWindowServices();
      tcScopedServices real(tsServices{windows.messages, services.progress, services.clipboard, services.html,
                                       services.files, services.windows});
      tApp()->SetNoUserInteraction(false);
      uitest::ModalAnswers answers({[](wxDialog* d) {
        uitest::Screenshot(d, "merge_refused.png", 300);
        d->EndModal(wxID_OK);
      }});
      frame->HandleDroppedFiles({csv});
      tApp()->SetNoUserInteraction(true);
      EXPECT_EQ(1u, answers.titles.size());
      EXPECT_EQ(expected, EntriesOf(doc));
    }
    doc->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// A translation file (XLIFF, TMX) merged into a database termbase comes in
// as a section of its own with the file's elements: the structure grows, so
// it takes the right to edit the structure beside the right to add entries.
// Whoever merges keeps the termbase as it is (its type, its rights): a
// reader and an editor without the structure right are told why and get
// nothing, Import's command of the format greyed; a structure editor's
// merge goes in and is saved. The session's rights stay the user's.
void TranslationFilesTakeTheStructureRight(CFrameWindow* frame, tcServiceDoubles& services,
                                           const std::wstring& database, const wchar_t* tag,
                                           const char* fixture) {
  tGUID type;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(tag, type));
  const std::wstring file = tFromUTF8(NOMYRA_SOURCE_DIR "/tests/data/import/") + tFromUTF8(fixture);
  const struct {
    const char* who;
    std::initializer_list<int> lacking;
    const wchar_t* told;  // the refusal's first words, null: merged
  } users[] = {
      {"a reader", {PRIV_STRUCTURE, PRIV_USERMANAGEMENT, PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES},
       kRefused},
      {"an editor", {PRIV_STRUCTURE, PRIV_USERMANAGEMENT},
       L"Your user account may not edit the structure and styles of this document: the file's elements and "
       L"its section"},
      {"a structure editor", {PRIV_USERMANAGEMENT}, nullptr},
  };
  int n = 0;
  for (const auto& u : users) {
    SCOPED_TRACE(u.who);
    const std::wstring ds = database + L"|tf" + std::to_wstring(++n) + L"_";
    ASSERT_NO_FATAL_FAILURE(WriteSampleDatabase(ds));
    ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", u.lacking, false));
    ASSERT_TRUE(OpenDatabaseWindow(frame, ds, L"bob:pw"));
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_TRUE(doc);
    const std::wstring kind = doc->GetDocumentType();
    const int sections = doc->GetNumSections();
    const int entries = EntriesOf(doc);
    frame->Menus().UpdateMenuStates();
    const unsigned rights = tCommands().State().rights;
    // Import's command of the format (a script's, the stress tester's: the
    // menu lists no translation file).
    const tsCommand* command = tCommands().Find("file.import");
    ASSERT_TRUE(command);
    const int id = frameid::kIOImport + g_pIORegistry->GetIOIndex(type);
    EXPECT_EQ(u.told == nullptr, tCommands().Enabled(*command, id)) << "file.import";
    if (u.told) EXPECT_EQ(0u, tCommands().WhyNotEnabled(*command, id).find(u.told, 0, 40))
        << tCommands().WhyNotEnabled(*command, id);
    services.messages->shown.clear();
    tApp()->SetNoUserInteraction(false);
    services.messages->answer = wxYES;
    const int merged = frame->ExportImport().MergeDatasource(file, type, true);
    tApp()->SetNoUserInteraction(true);
    wxTheApp->ProcessIdle();
    ASSERT_EQ(doc, tApp()->GetCurrentDoc());
    frame->Menus().UpdateMenuStates();
    EXPECT_EQ(kind, doc->GetDocumentType()) << "the termbase stays one";
    EXPECT_EQ(rights, tCommands().State().rights) << "the session keeps the user's rights";
    if (u.told) {
      EXPECT_EQ(0, merged);
      bool told = false;
      for (const auto& m : services.messages->shown) told = told || m.text.rfind(u.told, 0) == 0;
      EXPECT_TRUE(told) << "told why";
      EXPECT_EQ(sections, doc->GetNumSections());
      EXPECT_EQ(entries, EntriesOf(doc));
      EXPECT_FALSE(doc->IsDirty());
    } else {
      EXPECT_EQ(1, merged);
      EXPECT_EQ(sections + 1, doc->GetNumSections());
      EXPECT_GT(EntriesOf(doc), entries);
      tApp()->SetNoUserInteraction(false);
      EXPECT_TRUE(frame->Documents().Save());
      tApp()->SetNoUserInteraction(true);
      EXPECT_FALSE(doc->IsDirty());
      // What a session of its own reads of the store: the termbase, with the
      // file's section and entries.
      tcDocument again;
      tcODBC io;
      ASSERT_TRUE(dbtest::OpenSession(io, again, ds, L"anna", L"secret"));
      EXPECT_EQ(kind, again.GetDocumentType());
      EXPECT_EQ(sections + 1, again.GetNumSections());
      io.DetachDoc();
    }
    doc->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

class MergeRightsWindow : public FrameTestFixture {};

TEST_F(MergeRightsWindow, TranslationFilesOnASQLiteFile) {
  for (const auto& f : {std::make_pair(L"XLIFFImporter", "sample.xlf"), std::make_pair(L"TMXImporter", "sample.tmx")}) {
    SCOPED_TRACE(f.second);
    TranslationFilesTakeTheStructureRight(frame, *services,
                                          L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/" +
                                              tFromUTF8(f.second) + L".sqlite",
                                          f.first, f.second);
  }
}

TEST_F(MergeRightsWindow, OnASQLiteFile) {
  MergesTakeTheRightToAddEntries(frame, *services, m_dir.wpath(),
                                 L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/merge.sqlite");
}

class MergeRightsWindowOnPostgreSQL : public PgWindowSuite {};

TEST_F(MergeRightsWindowOnPostgreSQL, TheFileGoesInOnlyWithTheRight) {
  MergesTakeTheRightToAddEntries(frame, *services, m_dir.wpath(), L"NomyraTest");
}

}  // namespace
