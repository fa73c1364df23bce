// Where a save from the main window may write: Save As in every format
// (Nomyra file, TBX, TMX, XLIFF), a script's named Save As, the first Save
// of a new termbase, a database termbase saved as a file, and Save a copy
// each refuse a file that is a document open in this program (another
// window's, held by its lock here) or in another program (a live lock),
// with one message, and leave it as it was; a lock whose program is gone
// is no reason, and Save As onto the document's own file is its Save (in
// another format, from or into TBX, TMX or XLIFF, it is refused).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <wx/filefn.h>

#include <string>
#include <vector>

#include "FrameTestFixture.h"
#include "app/ui/MessageBoxDialog.h"
#include "fendcore/base/Files.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "storage/DatabaseSupport.h"
#include "support/ScopedTranslation.h"
#include "support/WxTestEnvironment.h"


namespace {

class SaveAsTargetTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    services->files->answerWith = [this](const std::wstring&, const std::wstring&) { return chosenFile; };
  }
  tGUID Type(const wchar_t* tag) {
    tGUID g;
    EXPECT_TRUE(g_pIORegistry->GetIOTypeFromTag(tag, g)) << tToUTF8(tag);
    return g;
  }
  // A copy of a file in the test's folder, opened as the user opens it.
  std::wstring OpenCopy(const std::string& from, const std::string& name, const std::wstring& tag) {
    const std::string path = m_dir.file(name);
    EXPECT_TRUE(wxCopyFile(from, path, true));
    frame->Documents().OpenDocument((tag.empty() ? std::wstring() : tag + L"|") + tFromUTF8(path), true, true);
    EXPECT_NE(nullptr, tApp()->GetCurrentDoc()) << name;
    return tFromUTF8(path);
  }
  std::wstring chosenFile;
};

// A document another program holds opens read-only after a question in
// the interface's language, the file and its holder in their places; a
// No keeps it read-only, so its Save is refused.
TEST_F(SaveAsTargetTest, ADocumentAnotherProgramHoldsOpensReadOnlyAfterAQuestionInTheCataloguesWords) {
  const std::string path = m_dir.file("held.nomyra");
  ASSERT_TRUE(wxCopyFile(wxString(sample), tFromUTF8(path), true));
  testsupport::WriteFile(tToUTF8(tcDocumentLock::LockPathFor(tFromUTF8(path))), "elsewhere.example\n4242\nanna\n");
  testsupport::tcScopedTranslation localised("NATIVE_OPEN_ELSEWHERE_QUESTION", L"[%ls gehört %ls: bearbeiten?]");
  services->messages->asked.clear();
  services->messages->answers = {wxNO};
  tApp()->SetNoUserInteraction(false);  // asked, as a user is
  frame->Documents().OpenDocument(tFromUTF8(path), false, false);
  tApp()->SetNoUserInteraction(true);
  localised.Restore();
  ASSERT_EQ(services->messages->asked.size(), 1u);
  EXPECT_EQ(services->messages->asked[0].text,
            L"[" + tFromUTF8(path) + L" gehört anna on elsewhere.example (process 4242): bearbeiten?]");
  ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
  EXPECT_FALSE(frame->Documents().Save()) << "kept read-only after No";
}

}  // namespace

TEST_F(SaveAsTargetTest, NoSaveReplacesADocumentOpenHereOrElsewhere) {
  const bool database = dbtest::HaveSQLite(m_dir.wpath());
  if (!database && testsupport::UnderCI()) ADD_FAILURE() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
  int databases = 0;
  enum class teOpened { Native, XLIFF, New, Database };
  // Each route opens its document afresh and saves it to the target: Save
  // As of the type (tag; null: Save), the chooser answering with the
  // target, or the target named as a script names it.
  const struct {
    const char* route;
    teOpened opened;
    const wchar_t* tag;
    bool named;
  } routes[] = {
      {"Save as Nomyra file", teOpened::Native, HALVORFILE_TAG, false},
      {"Save as TBX", teOpened::Native, L"TBXImporter", false},
      {"Save as TMX", teOpened::Native, L"TMXImporter", false},
      {"Save as XLIFF", teOpened::XLIFF, L"XLIFFImporter", false},
      {"Save as TBX named by a script", teOpened::Native, L"TBXImporter", true},
      {"first Save of a new termbase", teOpened::New, nullptr, false},
      {"database termbase saved as a Nomyra file", teOpened::Database, HALVORFILE_TAG, false},
  };
  auto open = [&](teOpened opened) {
    if (opened == teOpened::Native) OpenCopy(tToUTF8(sample), "doc.nomyra", L"");
    if (opened == teOpened::XLIFF) OpenCopy(NOMYRA_TESTDATA_DIR "/interchange/unprefixed-markup.xlf", "doc.xlf", L"XLIFFImporter");
    if (opened == teOpened::New) frame->Documents().DoFileNew();
    if (opened == teOpened::Database) {
      const std::wstring ds =
          L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/db" + std::to_wstring(++databases) + L".sqlite|tb_";
      dbtest::ExportNativeToDatabase(sample, ds, {{L"anna", L"secret"}});
      frame->Documents().OpenDocument(L"anna:secret?odbc|" + ds, true, true);
    }
  };
  const tsDocumentLockOwner self = tcDocumentLock::Self();
  const std::string original = testsupport::ReadFile(tToUTF8(sample));
  const struct {
    const char* target;
    const wchar_t* refusal;  // after "The file <path> is "; null: saved there
  } targets[] = {
      {"here.nomyra", L"a document open in this program."},
      {"elsewhere.nomyra", L"a document open in another program (anna on elsewhere.example (process 4242))."},
      {"stale.nomyra", nullptr},
  };
  for (const auto& r : routes) {
    if (!database && r.opened == teOpened::Database) continue;
    for (const auto& t : targets) {
      SCOPED_TRACE(std::string(r.route) + " onto " + t.target);
      const std::wstring target = tFromUTF8(m_dir.file(t.target));
      testsupport::WriteFile(m_dir.file(t.target), original);
      tcDocumentLock here;  // another window's document
      if (std::string(t.target) == "here.nomyra") ASSERT_TRUE(here.Acquire(target));
      const std::wstring lock = tcDocumentLock::LockPathFor(target);
      if (std::string(t.target) == "elsewhere.nomyra")
        testsupport::WriteFile(tToUTF8(lock), "elsewhere.example\n4242\nanna\n");
      if (std::string(t.target) == "stale.nomyra")
        testsupport::WriteFile(tToUTF8(lock), tToUTF8(self.sHost) + "\n999999999\nanna\n");
      const size_t shown = services->messages->shown.size();
      open(r.opened);
      ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
      chosenFile = r.named ? std::wstring() : target;
      const bool saved = !r.tag ? frame->Documents().Save()
                                : frame->Documents().SaveAs(Type(r.tag), r.named ? target : std::wstring());
      tcIO* io = tApp()->GetCurrentIO();
      if (t.refusal) {
        EXPECT_FALSE(saved);
        EXPECT_TRUE(testsupport::ReadFile(tToUTF8(target)) == original) << "the open document's file was written";
        EXPECT_TRUE(!io || io->GetDatasource() != target) << "the document went over to the file";
        std::vector<std::wstring> refusals;  // the messages about the file
        for (size_t i = shown; i < services->messages->shown.size(); ++i)
          if (services->messages->shown[i].text.find(target) != std::wstring::npos)
            refusals.push_back(services->messages->shown[i].text);
        EXPECT_EQ(std::vector<std::wstring>{L"The file " + target + L" is " + t.refusal +
                                            L" Save As can't replace it: choose another name."},
                  refusals);
      } else {
        EXPECT_TRUE(saved);
        EXPECT_FALSE(testsupport::ReadFile(tToUTF8(target)) == original) << "not saved over a stale lock";
        ASSERT_NE(nullptr, io);
        EXPECT_EQ(target, io->GetDatasource());
      }
      tApp()->GetCurrentDoc()->ClearDirty();
      ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
      if (std::string(t.target) == "elsewhere.nomyra") tRmFile(lock);
    }
  }
}

// Save As onto the document's own file, chosen or named, also through a
// link, is its Save: written, the document on that file still.
TEST_F(SaveAsTargetTest, SaveAsOntoItsOwnFileIsItsSave) {
  const std::wstring own = OpenCopy(tToUTF8(sample), "own.nomyra", L"");
  ASSERT_EQ(0, symlink("own.nomyra", m_dir.file("link.nomyra").c_str()));
  const std::wstring link = m_dir.wpath() + L"/link.nomyra";
  tcDocument* doc = tApp()->GetCurrentDoc();
  auto inode = [&] {
    struct stat st;
    return stat(tToUTF8(own).c_str(), &st) == 0 ? st.st_ino : 0;
  };
  for (const std::wstring& name : {own, link}) {
    SCOPED_TRACE(tToUTF8(name));
    const ino_t before = inode();
    doc->SetDirty(true);
    chosenFile = name;
    const size_t shown = services->messages->shown.size();
    EXPECT_TRUE(frame->Documents().SaveAs(kGuidHalvorFile, L""));
    EXPECT_EQ(shown, services->messages->shown.size());
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_NE(before, inode()) << "not written (a save replaces the file)";
    ASSERT_NE(nullptr, tApp()->GetCurrentIO());
    EXPECT_EQ(name, tApp()->GetCurrentIO()->GetDatasource());
  }
  struct stat st;
  ASSERT_EQ(0, lstat(tToUTF8(link).c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
}

// Save As in another format onto the file the document was read from is
// refused with a message and leaves the file as it was: a TBX file (after
// "Save as Nomyra file..." promised the TBX file stays as it is) and a
// Nomyra file saved as TBX; the document stays on its file.
TEST_F(SaveAsTargetTest, SaveAsInAnotherFormatOntoItsOwnFileIsRefused) {
  const struct {
    const char* from;
    const char* name;
    const wchar_t* openTag;
    const wchar_t* saveTag;
  } cases[] = {
      {NOMYRA_TESTDATA_DIR "/interchange/shape-fields-regions-martif.tbx", "own.tbx", L"TBXImporter", HALVORFILE_TAG},
      {"", "own.nomyra", L"", L"TBXImporter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring own = OpenCopy(*c.from ? std::string(c.from) : tToUTF8(sample), c.name, c.openTag);
    const std::string before = testsupport::ReadFile(tToUTF8(own));
    tApp()->GetCurrentDoc()->SetDirty(true);
    chosenFile = own;
    const size_t shown = services->messages->shown.size();
    EXPECT_FALSE(frame->Documents().SaveAs(Type(c.saveTag), L""));
    EXPECT_EQ(before, testsupport::ReadFile(tToUTF8(own)));
    ASSERT_EQ(shown + 1, services->messages->shown.size());
    EXPECT_EQ(L"The file " + own +
                  L" is this document's own file, in another format than the one chosen. Save As can't replace it: "
                  L"choose another name.",
              services->messages->shown.back().text);
    ASSERT_NE(nullptr, tApp()->GetCurrentIO());
    EXPECT_EQ(own, tApp()->GetCurrentIO()->GetDatasource());
    tApp()->GetCurrentDoc()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// Save a copy is an export: neither the document's own file nor another
// document open here or elsewhere is replaced by it.
TEST_F(SaveAsTargetTest, SaveACopyRefusesOpenDocumentsAndItsOwnFile) {
  const std::wstring own = OpenCopy(tToUTF8(sample), "own.nomyra", L"");
  const std::string original = testsupport::ReadFile(tToUTF8(own));
  testsupport::WriteFile(m_dir.file("here.nomyra"), original);
  tcDocumentLock here;
  ASSERT_TRUE(here.Acquire(m_dir.wpath() + L"/here.nomyra"));
  testsupport::WriteFile(m_dir.file("elsewhere.nomyra"), original);
  testsupport::WriteFile(tToUTF8(tcDocumentLock::LockPathFor(m_dir.wpath() + L"/elsewhere.nomyra")),
                         "elsewhere.example\n4242\nanna\n");
  tApp()->GetCurrentDoc()->SetDirty(true);
  const struct {
    const char* target;
    const wchar_t* tag;
    const wchar_t* refusal;
  } cases[] = {
      {"own.nomyra", L"zvdict", L"the exported document's own file."},
      {"here.nomyra", L"zvdict", L"a document open in this program."},
      {"elsewhere.nomyra", L"zvdict", L"a document open in another program (anna on elsewhere.example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    chosenFile = tFromUTF8(m_dir.file(c.target));
    const size_t shown = services->messages->shown.size();
    frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), c.tag);
    EXPECT_TRUE(testsupport::ReadFile(m_dir.file(c.target)) == original) << "the copy went over the file";
    EXPECT_EQ(shown + 1, services->messages->shown.size());
    if (services->messages->shown.size() > shown)
      EXPECT_EQ(0u, services->messages->shown.back().text.find(L"The file " + chosenFile + L" is " + c.refusal))
          << tToUTF8(services->messages->shown.back().text);
  }
  EXPECT_EQ(own, tApp()->GetCurrentIO()->GetDatasource());
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
}

// A file read only in part (a text referring to an external entity that
// was not read), saved as another format onto that file: whatever the
// format written, the user is asked first, as a Save over it asks; No
// keeps the file as it is, Yes writes it. With nobody to ask the file
// stays and the save says why.
TEST_F(SaveAsTargetTest, SaveAsOntoAFileReadInPartAsksFirst) {
  const struct {
    const char* name;
    const wchar_t* openTag;  // the importer it is opened with
    const wchar_t* saveTag;  // the format Save As writes
    std::string text;
  } cases[] = {
      {"own.xml", L"XMLImporter", HALVORFILE_TAG,
       "<!DOCTYPE halvorlexicon [<!ENTITY ext SYSTEM \"missing.txt\">]><halvorlexicon><Dictionary id=\"1\"><Language "
       "id=\"2\" Name=\"en\"><Lemma LemmaSign=\"x\">See &ext;</Lemma></Language></Dictionary></halvorlexicon>"},
      {"generic.xml", L"xmlgeneric", HALVORFILE_TAG,
       "<!DOCTYPE glossary [<!ENTITY ext SYSTEM \"missing.txt\">]><glossary><item>see &ext;</item></glossary>"},
      {"terms.tbx", L"TBXImporter", L"TBXImporter",
       "<!DOCTYPE martif [<!ENTITY ext SYSTEM \"missing.txt\">]><martif type=\"TBX\" xml:lang=\"en\"><text><body>"
       "<termEntry id=\"a\"><langSet xml:lang=\"en\"><tig><term>one &ext;</term></tig></langSet></termEntry></body>"
       "</text></martif>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_dir.file(c.name);
    testsupport::WriteFile(path, c.text);
    frame->Documents().OpenDocument(std::wstring(c.openTag) + L"|" + tFromUTF8(path), true, true);
    ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
    chosenFile = tFromUTF8(path);
    const std::wstring refusal = L"Only part of " + chosenFile + L" was loaded; saving would lose the rest of it.";
    const size_t shown = services->messages->shown.size();
    EXPECT_FALSE(frame->Documents().SaveAs(Type(c.saveTag), L"")) << "nobody to ask";
    EXPECT_TRUE(services->messages->asked.empty());
    ASSERT_EQ(shown + 1, services->messages->shown.size());
    EXPECT_NE(std::wstring::npos, services->messages->shown.back().text.find(refusal))
        << tToUTF8(services->messages->shown.back().text);
    EXPECT_EQ(c.text, testsupport::ReadFile(path));
    tApp()->SetNoUserInteraction(false);
    for (const int answer : {wxNO, wxYES}) {
      services->messages->answer = answer;
      const size_t asked = services->messages->asked.size();
      const bool saved = frame->Documents().SaveAs(Type(c.saveTag), L"");
      ASSERT_EQ(asked + 1, services->messages->asked.size()) << "not asked";
      EXPECT_EQ(0u, services->messages->asked.back().text.find(L"Only part of " + chosenFile + L" was loaded"))
          << tToUTF8(services->messages->asked.back().text);
      EXPECT_EQ(answer == wxYES, saved);
      EXPECT_EQ(answer == wxYES, testsupport::ReadFile(path) != c.text);
    }
    tApp()->SetNoUserInteraction(true);
    services->messages->asked.clear();
    tApp()->GetCurrentDoc()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// Save As of a database termbase into a SQLite file whose termbase under
// the same prefix an older program has open (its user marked logged on,
// no row of the session, the file held open by its process) is refused
// with one message that says why and that nothing was saved there; the
// file keeps its document, and the termbase stays where it was. The box
// as the user sees it goes into a screenshot.
TEST_F(SaveAsTargetTest, SaveAsOverATermbaseAnOlderProgramHasOpenIsRefused) {
  if (!dbtest::HaveSQLite(m_dir.wpath())) {
    if (testsupport::UnderCI()) ADD_FAILURE() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    return;
  }
  const std::wstring own = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/own.sqlite|tb_";
  const std::string busyFile = m_dir.file("busy.sqlite");
  const std::wstring busy = L"Driver=SQLite3;Database=" + tFromUTF8(busyFile) + L"|tb_";
  dbtest::ExportNativeToDatabase(sample, own, {{L"anna", L"secret"}});
  dbtest::ExportNativeToDatabase(sample, busy, {{L"bob", L"pw"}});
  frame->Documents().OpenDocument(L"anna:secret?odbc|" + own, true, true);
  ASSERT_NE(nullptr, tApp()->GetCurrentIO());
  const std::wstring before = tApp()->GetCurrentIO()->GetDatasource();
  dbtest::OtherProgramSession older(busyFile, "UPDATE tb_users SET loggedin = 1 WHERE name = 'bob';");
  ASSERT_TRUE(older.ready) << "python3 with its sqlite3 module";
  const long long entries = dbtest::SQLiteRowCount(busyFile, "tb_entries");
  const size_t shown = services->messages->shown.size();
  EXPECT_FALSE(frame->Documents().SaveAs(Type(L"odbc"), busy));
  EXPECT_TRUE(services->messages->asked.empty()) << "refused, not asked";
  ASSERT_EQ(shown + 1, services->messages->shown.size());
  const auto box = services->messages->shown.back();
  EXPECT_NE(std::wstring::npos,
            box.text.find(L"The database file " + tFromUTF8(busyFile) +
                          L" holds a Nomyra document under the table prefix \"tb_\" that 1 session has open: it is not "
                          L"replaced while anyone works on it. Nothing was saved there."))
      << tToUTF8(box.text);
  EXPECT_EQ(entries, dbtest::SQLiteRowCount(busyFile, "tb_entries"));
  EXPECT_EQ(before, tApp()->GetCurrentIO()->GetDatasource());
  // The message as the program's box shows it.
  tcMessageBox dialog(box.text, box.caption, box.style, frame);
  frame->Hide();  // without a window manager it may stay above the box
  dialog.Show();
  uitest::Screenshot(&dialog, "save_as_refused_older_session.png");
  dialog.Hide();
  frame->Show();
}
