// A database document in the main window: opened through the "odbc" IO
// type on a SQLite file, an entry loaded by selecting it, everything loaded
// with the progress window, once cancelled and then to the end; Restore of
// an entry of a list indexed by term (Edit > Restore and a script); the
// users set up in the users dialog at the first Save As into a database;
// Cancel in the reconnect window during a save (on a private PostgreSQL
// cluster).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <wx/checkbox.h>
#include <wx/statusbr.h>

#include "common/CommandIds.h"
#include "common/DocumentHelpers.h"
#include "common/HtmlPages.h"
#include "common/Modify.h"
#include "common/RequestLoad.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/StampTime.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/script/Lua.h"
#include "lua/LuaAPI.h"
#include "fendcore/model/Users.h"
#include "frame/ToolbarPlan.h"
#include "frame/ui/DlgAdmin.h"
#include "frame/ui/TermbaseDialogs.h"
#include "preview/Format.h"
#include "section/EntryListCells.h"
#include "storage/PgServer.h"
#include "storage/ui/MariaDbWindowSuite.h"
#include "storage/ui/PgWindowSuite.h"
#include "storage/StorageUI.h"
#include "support/StorageDoubles.h"
#include "fendcore/app/Progress.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/ui/Section.h"
#include "section/ui/ZVListCtrl.h"
#include "storage/LoadFixture.h"
#include "storage/cache/Cached.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "support/ProgressWindowsDouble.h"

using namespace dbtest;

namespace {

struct CancellingWindow : tcProgressWindow {
  void Show(const std::wstring&, const std::wstring&, int, int) override {}
  bool Update(int, const std::wstring&) override { return false; }
};

std::wstring StatusText(wxFrame* frame) {
  std::wstring all;
  if (wxStatusBar* bar = frame->GetStatusBar())
    for (int i = 0; i < bar->GetFieldsCount(); ++i) all += bar->GetStatusText(i).ToStdWstring() + L"|";
  return all;
}

class OpenDatabase : public FrameTestFixture {};

TEST_F(OpenDatabase, OpenSelectLoadAllCancelAndLoadAgain) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|zv_";
  {
    std::wstring error;
    tsDbConnectInfo info;
    info.datasource = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/probe.sqlite";
    if (!tOpenOdbcConnection(info, error)) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  {
    ScopedSettings settings;
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  }
  frame->Documents().OpenDocument(L"anna:secret?odbc|" + ds, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc()) << (Warnings().empty() ? std::wstring() : Warnings().back());
  auto* io = tDatabaseIO(tApp()->GetCurrentIO());
  ASSERT_TRUE(io);
  ASSERT_EQ(2, tApp()->GetCurrentDoc()->GetNumSections());
  tcLanguage* english = tApp()->GetCurrentDoc()->GetSection(0);
  ASSERT_EQ(3, english->GetNumEntries());

  // Selecting "bank" 1 loads it, and the entry it refers to.
  auto* section = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
  ASSERT_TRUE(section);
  tcEntry* bank = english->GetEntry(1);
  EXPECT_FALSE(io->IsNodeLoaded(bank));
  section->Model().Selection().SelectRow(1, true);
  EXPECT_TRUE(io->IsNodeLoaded(bank));
  EXPECT_EQ(3, bank->GetNumChildren());
  EXPECT_TRUE(io->IsNodeLoaded(english->GetEntry(2)));
  EXPECT_FALSE(io->IsNodeLoaded(english->GetEntry(0)));

  // Load all, cancelled in the progress window at its first report: the
  // call ends cancelled with no load running.
  tApp()->SetNoUserInteraction(false);
  {
    tcScopedProgressWindows cancelling([]() -> tcProgressWindow* { return new CancellingWindow; });
    EXPECT_EQ(0, tRequestLoadAll(tApp()->GetCurrentDoc(), nullptr, true));
  }
  tApp()->SetNoUserInteraction(true);
  EXPECT_FALSE(tApp()->IsInRequestLoad());

  // And again, to the end.
  EXPECT_EQ(1, tRequestLoadAll(tApp()->GetCurrentDoc(), nullptr, true));
  for (int i = 0; i < english->GetNumEntries(); ++i) EXPECT_TRUE(io->IsNodeLoaded(english->GetEntry(i))) << i;
  frame->Status().UpdateStatusBar2();
  EXPECT_NE(std::wstring::npos, StatusText(frame).find(L"NO CACHE. 100% (4/4) Checkouts:1")) << StatusText(frame);
}

// The same document through the "cached" type: the first open fills the
// cache, the second comes from it with every entry the first loaded.
TEST_F(OpenDatabase, CachedOpenShowsTheCacheInTheStatusBar) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/cached.sqlite|zv_";
  {
    std::wstring error;
    tsDbConnectInfo info;
    info.datasource = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/probe.sqlite";
    if (!tOpenOdbcConnection(info, error)) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  testsupport::ScopedEnv cacheDir("NOMYRA_USER_CACHE_DIR", m_dir.file("cache"));
  {
    ScopedSettings settings;
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  }
  frame->Documents().OpenDocument(L"anna:secret?cached|" + ds, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc()) << (Warnings().empty() ? std::wstring() : Warnings().back());
  auto* io = dynamic_cast<tcCached*>(tApp()->GetCurrentIO());
  ASSERT_TRUE(io);
  EXPECT_TRUE(io->IsCacheOpen());
  EXPECT_EQ(1, tRequestLoadAll(tApp()->GetCurrentDoc(), nullptr, true));
  frame->Status().UpdateStatusBar2();
  EXPECT_NE(std::wstring::npos, StatusText(frame).find(L"DBCache: 100% (4/4) Checkouts:1")) << StatusText(frame);
  auto* section = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
  ASSERT_TRUE(section);
  section->Model().Selection().SelectRow(1, true);
  uitest::Screenshot(frame, "cached_open.png", 500);
}

bool HaveSQLiteDriver(const std::wstring& folder) {
  std::wstring error;
  tsDbConnectInfo info;
  info.datasource = L"Driver=SQLite3;Database=" + folder + L"/probe.sqlite";
  return tOpenOdbcConnection(info, error) != nullptr;
}

// The sample termbase written into a new database, with anna as its first
// administrator.
void ExportSample(const std::wstring& sample, const std::wstring& ds) {
  ExportNativeToDatabase(sample, ds, {{L"anna", L"secret"}});
}

// Restore of a termbase entry in a list indexed by its terms, through
// Edit > Restore and through a script's io:Restore: the entry is read
// again with its terms, and the list, repainted, shows rows that all point
// at live nodes.
TEST_F(OpenDatabase, RestoreInAListIndexedByTermReloadsTheEntry) {
  if (!HaveSQLiteDriver(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/terms.sqlite|tb_";
  ExportSample(sample, ds);
  frame->Documents().OpenDocument(L"anna:secret?odbc|" + ds, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc()) << (Warnings().empty() ? std::wstring() : Warnings().back());
  auto* io = tDatabaseIO(tApp()->GetCurrentIO());
  ASSERT_TRUE(io);
  auto* section = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
  ASSERT_TRUE(section);
  ASSERT_EQ(1, tRequestLoadAll(tApp()->GetCurrentDoc(), nullptr, true));
  tcAttribute* term = tTermbaseSortAttribute(tApp()->GetCurrentDoc(), 0);
  ASSERT_TRUE(term);
  tSetIndexByOfDocument(tApp()->GetCurrentDoc(), term);
  Evt_IndexBy.Trigger(nullptr, term);
  ASSERT_EQ(term, section->Model().List().SortBy());
  ASSERT_GT(section->Model().List().NumRows(), 0);

  // The entry of the first row, checked out.
  tcEntry* entry = section->Model().List().RowEntry(0);
  ASSERT_TRUE(entry);
  const uint32_t id = entry->GetID();
  section->Model().Selection().SelectEntry(id, true);
  tcCheckout status;
  teChangedStatus changed = CHANGED_NONE;
  ASSERT_TRUE(io->RequestCheckout(entry, status, changed));
  // The entry's terms: their number and the first one's text.
  auto terms = [&](tcNode* root, std::wstring* first) {
    int n = 0;
    std::function<void(tcNode*)> walk = [&](tcNode* x) {
      if (x->GetElement() == term->GetOwnerElement()) {
        if (!n && first) *first = x->GetAttributeS(term);
        ++n;
      }
      for (tcNode* c : x->GetChildren()) walk(c);
    };
    walk(root);
    return n;
  };
  std::wstring stored;
  const int count = terms(entry, &stored);
  ASSERT_GT(count, 0) << "the entry has a term";

  const struct {
    const char* route;
    std::function<void()> restore;
  } routes[] = {
      {"Edit > Restore", [&] { section->Snapshots().LemmaRestore(); }},
      {"io:Restore",
       [&] {
         ASSERT_EQ(1, tInitLuaAPI());
         std::wstring result;
         EXPECT_EQ(0, tLuaExecuteScriptFromString(L"local io = tApp():GetCurrentIO()\n"
                                                  L"local d, e = tApp():GetCurrentDoc(), nil\n"
                                                  L"for i = 0, d:GetNumSections() - 1 do\n"
                                                  L"  e = e or d:GetSection(i):FindEntryByID(" +
                                                      std::to_wstring(id) +
                                                      L")\n"
                                                      L"end\n"
                                                      L"return io:Restore(e):GetID()",
                                                  result, "main", 0))
             << tToUTF8(result);
         EXPECT_EQ(std::to_wstring(id), result);
       }},
  };
  for (const auto& route : routes) {
    SCOPED_TRACE(route.route);
    entry = static_cast<tcEntry*>(tApp()->GetCurrentDoc()->FindNodeInTree(id));
    ASSERT_TRUE(entry);
    section->Model().Selection().SelectEntry(id, true);
    // Its first term's text changed.
    std::function<tcNode*(tcNode*)> firstTerm = [&](tcNode* x) -> tcNode* {
      if (x->GetElement() == term->GetOwnerElement()) return x;
      for (tcNode* c : x->GetChildren())
        if (tcNode* t = firstTerm(c)) return t;
      return nullptr;
    };
    tcNode* termNode = firstTerm(entry);
    ASSERT_TRUE(termNode);
    termNode->SetAttributeS(term, L"changed term");
    entry->SetChanged(true, false);

    route.restore();
    EXPECT_FALSE(entry->HasChanged());
    EXPECT_TRUE(io->HoldsCheckout(id)) << "still checked out";
    std::wstring restored;
    EXPECT_EQ(count, terms(entry, &restored)) << "every term read again";
    EXPECT_EQ(stored, restored);
    // The list repainted: every row's node is a live node of the document.
    section->Entries().RedrawAllRows();
    uitest::PumpUntil([] { return false; }, 300);
    bool found = false;
    for (int row = 0; row < section->Model().List().NumRows(); ++row) {
      tcEntry* e = section->Model().List().RowEntry(row);
      ASSERT_TRUE(e) << row;
      EXPECT_TRUE(tApp()->GetCurrentDoc()->FindNodeInTree(e->GetID())) << row;
      section->Entries().ShownText(row, 0);
      section->Entries().ShownRowChanged(row);
      found = found || e == entry;
    }
    EXPECT_TRUE(found) << "the restored entry is listed";
  }
  tSetIndexByOfDocument(tApp()->GetCurrentDoc(), nullptr);
  Evt_IndexBy.Trigger(nullptr, nullptr);
}


// A database document opens unchanged: after the opening and its deferred
// set-up, nothing is marked changed, the title does not say "unsaved changes", and closing it
// asks nothing. Then an entry is selected and read: still unchanged.
void OpensUnchanged(CFrameWindow* frame, tcServiceDoubles& services, const std::wstring& ds,
                    const std::wstring& type = L"odbc", const char* screenshot = nullptr) {
  frame->Documents().OpenDocument(L"anna:secret?" + type + L"|" + ds, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_TRUE(doc);
  ASSERT_TRUE(tDatabaseIO(tApp()->GetCurrentIO()));
  auto* section = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
  ASSERT_TRUE(section);
  // The deferred set-up after the load.
  ASSERT_TRUE(uitest::PumpUntil([&] { return !frame->Documents().IsSetupPending(); }, 20000))
      << "the set-up after the load did not run";
  frame->Status().UpdateTitle();
  const std::wstring unsaved = g_LocEngine.FindTranslation("DOC_WINDOWTITLE_UNSAVED_CHANGES");
  EXPECT_FALSE(doc->IsDirty());
  EXPECT_EQ(std::wstring::npos, frame->GetTitle().ToStdWstring().find(unsaved)) << frame->GetTitle();
  EXPECT_TRUE(doc->DocumentTypeIs(L"Terminology")) << "the type its structure gives it";
  tcLanguage* first = doc->GetSection(0);
  ASSERT_GT(first->GetNumEntries(), 2);
  section->Model().Selection().SelectRow(2, true);
  EXPECT_TRUE(tApp()->GetCurrentIO()->IsNodeLoaded(first->GetEntry(2)));
  frame->Status().UpdateTitle();
  EXPECT_FALSE(doc->IsDirty()) << "selecting and reading an entry changes nothing";
  if (screenshot) uitest::Screenshot(frame, screenshot, 500);
  EXPECT_EQ(std::wstring::npos, frame->GetTitle().ToStdWstring().find(unsaved)) << frame->GetTitle();
  for (int s = 0; s < doc->GetNumSections(); ++s)
    for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i)
      EXPECT_FALSE(doc->GetSection(s)->GetEntry(i)->HasChanged()) << doc->GetSection(s)->GetEntry(i)->GetLemmaSignL();
  // Closing, with a user there to be asked: no question.
  const size_t asked = services.messages->asked.size();
  tApp()->SetNoUserInteraction(false);
  const bool closed = frame->Documents().TryCloseCurrentDocument();
  tApp()->SetNoUserInteraction(true);
  EXPECT_TRUE(closed);
  EXPECT_EQ(asked, services.messages->asked.size()) << (services.messages->asked.size() > asked
                                                             ? services.messages->asked.back().text
                                                             : std::wstring());
}

// A TBX file opened in the window (its import) and saved as a new database
// by anna: every opening of the database afterwards is unchanged (the term
// languages' special type, which selects nothing, was written: no opening
// adds it again, which changed the structure).
// The document's users replaced by anna alone, user management on.
void OnlyAnna(tcDocument* doc) {
  tcUserManager* users = doc->GetUserManager();
  while (users->GetNumUsers() > 0) users->PurgeUser(users->GetUser(0)->GetID());
  users->SetEnabled(true);
  ASSERT_TRUE(users->AddUser(L"anna", L"secret"));
}

void SaveTBXAsDatabase(CFrameWindow* frame, tcServiceDoubles& services, const std::wstring& ds) {
  frame->Documents().OpenDocument(tFromUTF8(NOMYRA_TESTDATA_DIR "/import/termbase.tbx"), true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->DocumentTypeIs(L"Terminology"));
  ASSERT_NO_FATAL_FAILURE(OnlyAnna(doc));
  services.messages->logonAnswer = [](const std::wstring&, std::wstring& user, std::wstring& password) {
    user = L"anna";
    password = L"secret";
    return true;
  };
  tGUID odbc;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"odbc", odbc));
  // A user there to log on.
  tApp()->SetNoUserInteraction(false);
  const bool saved = frame->Documents().SaveAs(odbc, ds);
  tApp()->SetNoUserInteraction(true);
  ASSERT_TRUE(saved) << (tsCollectedWarnings::Warnings().empty() ? std::wstring() : tsCollectedWarnings::Warnings().back());
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

void TBXSavedAsADatabaseOpensUnchanged(CFrameWindow* frame, tcServiceDoubles& services, const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(SaveTBXAsDatabase(frame, services, ds));
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    ASSERT_NO_FATAL_FAILURE(OpensUnchanged(frame, services, ds));
  }
}

TEST_F(OpenDatabase, ATBXSavedAsASQLiteDatabaseOpensUnchanged) {
  if (!HaveSQLiteDriver(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  TBXSavedAsADatabaseOpensUnchanged(frame, *services,
                                    L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/fromtbx.sqlite|tb_");
}

// Save as into a data source that does not exist: one box says why (the
// driver's own reason) and that the document stays where it was; nothing
// blames the tables, and no database user or password is asked for.
TEST_F(OpenDatabase, SaveAsToAnUnknownDataSourceSaysWhyOnce) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc());
  const std::wstring before = tApp()->GetCurrentIO()->GetDatasource();
  ASSERT_NO_FATAL_FAILURE(OnlyAnna(tApp()->GetCurrentDoc()));
  std::vector<std::wstring> logons;
  services->messages->logonAnswer = [&](const std::wstring& title, std::wstring& user, std::wstring& password) {
    logons.push_back(title);
    user = L"anna";
    password = L"secret";
    return true;
  };
  tGUID odbc;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"odbc", odbc));
  tApp()->SetNoUserInteraction(false);
  const bool saved = frame->Documents().SaveAs(odbc, L"NomyraNoSuchDataSource|zv_");
  tApp()->SetNoUserInteraction(true);
  EXPECT_FALSE(saved);
  ASSERT_EQ(1u, services->messages->shown.size());
  const std::wstring& box = services->messages->shown[0].text;
  EXPECT_NE(std::wstring::npos, box.find(L"The database NomyraNoSuchDataSource could not be reached: IM002")) << box;
  EXPECT_NE(std::wstring::npos, box.find(L"it stays where it was")) << box;
  EXPECT_EQ(std::wstring::npos, box.find(L"tables")) << box;
  EXPECT_EQ((std::vector<std::wstring>{L"Log on"}), logons) << "the document's user only, no database password";
  EXPECT_EQ(before, tApp()->GetCurrentIO()->GetDatasource());
}

// Save As from the window into a SQLite file of another program: one box
// names the file and what it is and says the document stays where it was;
// the file keeps every byte. Into one of Nomyra's holding a document under
// the prefix: the question comes first, and No writes nothing either.
TEST_F(OpenDatabase, SaveAsIntoADatabaseFileReplacesNothingUnasked) {
  if (!HaveSQLiteDriver(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::string foreign = m_dir.file("foreign.db");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(foreign.c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('mine');", nullptr,
                                      nullptr, nullptr));
    sqlite3_close(db);
  }
  const std::wstring ours = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/ours.sqlite|zv_";
  ExportSample(sample, ours);
  const std::string oursBytes = testsupport::ReadFile(m_dir.file("ours.sqlite"));
  const std::string foreignBytes = testsupport::ReadFile(foreign);
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc());
  const std::wstring before = tApp()->GetCurrentIO()->GetDatasource();
  ASSERT_NO_FATAL_FAILURE(OnlyAnna(tApp()->GetCurrentDoc()));
  services->messages->logonAnswer = [](const std::wstring&, std::wstring& user, std::wstring& password) {
    user = L"anna";
    password = L"secret";
    return true;
  };
  services->messages->answer = wxNO;
  tGUID odbc;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"odbc", odbc));
  tApp()->SetNoUserInteraction(false);
  const bool intoForeign = frame->Documents().SaveAs(odbc, L"Driver=SQLite3;Database=" + tFromUTF8(foreign) + L"|zv_");
  const size_t askedForeign = services->messages->asked.size();
  const bool intoOurs = frame->Documents().SaveAs(odbc, ours);
  tApp()->SetNoUserInteraction(true);
  EXPECT_FALSE(intoForeign);
  EXPECT_FALSE(intoOurs);
  ASSERT_EQ(2u, services->messages->shown.size());
  const std::wstring& box = services->messages->shown[0].text;
  EXPECT_NE(std::wstring::npos, box.find(L"The file " + tFromUTF8(foreign) +
                                         L" is a database of another program: it holds tables that Nomyra does not "
                                         L"make (notes)."))
      << box;
  EXPECT_NE(std::wstring::npos, box.find(L"it stays where it was")) << box;
  EXPECT_EQ(std::wstring::npos, services->messages->shown[1].text.find(L"another program"));
  EXPECT_NE(std::wstring::npos, services->messages->shown[1].text.find(L"replaced only when you agree"))
      << services->messages->shown[1].text;
  bool askedReplace = false;
  for (size_t i = askedForeign; i < services->messages->asked.size(); ++i)
    askedReplace = askedReplace ||
                   services->messages->asked[i].text.find(L"Do you want to replace it?") != std::wstring::npos;
  EXPECT_TRUE(askedReplace) << "the question before the document is replaced";
  for (size_t i = 0; i < askedForeign; ++i)
    EXPECT_EQ(std::wstring::npos, services->messages->asked[i].text.find(L"replace"))
        << "the foreign file is not offered";
  EXPECT_TRUE(testsupport::ReadFile(foreign) == foreignBytes) << "the foreign file keeps every byte";
  EXPECT_TRUE(testsupport::ReadFile(m_dir.file("ours.sqlite")) == oursBytes) << "No writes nothing";
  EXPECT_EQ(before, tApp()->GetCurrentIO()->GetDatasource());
}

TEST_F(OpenDatabase, ASQLiteDatabaseOpensUnchanged) {
  if (!HaveSQLiteDriver(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/unchanged.sqlite|un_";
  ExportSample(sample, ds);
  OpensUnchanged(frame, *services, ds, L"odbc", "database_opened_unchanged.png");
  // Through the local cache: filled at the first open, read from it at the
  // second.
  testsupport::ScopedEnv cacheDir("NOMYRA_USER_CACHE_DIR", m_dir.file("cache"));
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    OpensUnchanged(frame, *services, ds, L"cached");
  }
}
// The first Save As of a document without users into a database: the users
// dialog comes up with user management on, the first administrator is set
// up there and logs on; no other account appears.
TEST_F(OpenDatabase, FirstSaveAsIntoADatabaseSetsTheUsersUp) {
  if (!HaveSQLiteDriver(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc());
  tcUserManager* users = tApp()->GetCurrentDoc()->GetUserManager();
  while (users->GetNumUsers() > 0) users->PurgeUser(users->GetUser(0)->GetID());
  services->messages->formAnswer = [](std::vector<tcTextInputField>& fields, const std::wstring&,
                                      const std::wstring&, const std::wstring&) {
    const wchar_t* values[] = {L"cleo", L"Cleo", L"", L"s3cret", L"s3cret"};
    for (size_t i = 0; i < fields.size() && i < 5; ++i) fields[i].m_sResult = values[i];
    return true;
  };
  services->messages->logonAnswer = [](const std::wstring&, std::wstring& user, std::wstring& password) {
    user = L"cleo";
    password = L"s3cret";
    return true;
  };
  bool managementOn = false;
  uitest::ModalAnswers answers({[&](wxDialog* d) {
    auto* dialog = dynamic_cast<CDlgUsers*>(d);
    if (dialog) {
      managementOn = dialog->GetEnableBox()->GetValue();
      tcCommandRegistry::tcTargetScope on(tCommands(), dialog->GetPage());
      EXPECT_EQ(teCommandRun::Ran, tCommands().Run("users.add"));
    }
    d->EndModal(wxID_OK);
  }});
  tApp()->SetNoUserInteraction(false);
  tGUID odbc;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"odbc", odbc));
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/first.sqlite|fs_";
  const bool saved = frame->Documents().SaveAs(odbc, ds);
  tApp()->SetNoUserInteraction(true);
  ASSERT_TRUE(saved);
  ASSERT_EQ(1u, answers.titles.size()) << "the users dialog";
  EXPECT_TRUE(managementOn) << "shown with user management on";
  ASSERT_EQ(1, users->GetNumUsers());
  ASSERT_TRUE(users->GetCurrentUser());
  EXPECT_EQ(L"cleo", users->GetCurrentUser()->GetName());
  EXPECT_TRUE(users->IsEnabled());
  // The database holds that user and no other, logged on.
  TableWriter w(ds);
  tcDbTable* table = w.Start(L"users");
  ASSERT_TRUE(table->StartRead("", ""));
  std::vector<std::wstring> names;
  while (table->GetRow()) {
    names.push_back(table->GetString(1).ToStdWstring());
    EXPECT_EQ(1, table->GetInt(5)) << "logged on";
  }
  table->EndRead(true);
  w.CommitAll();
  EXPECT_EQ(std::vector<std::wstring>{L"cleo"}, names);
}

// The cells of one table row of a report page ("<td>" .. "</td>"), the
// markup inside a cell kept.
std::vector<std::string> ReportRowCells(const std::string& report, size_t row) {
  std::vector<std::string> cells;
  size_t at = report.find("<table");
  for (size_t r = 0; at != std::string::npos && r <= row; ++r) at = report.find("<tr>", at + 1);
  if (at == std::string::npos) return cells;
  const size_t end = report.find("</tr>", at);
  for (size_t p = report.find("<td>", at); p != std::string::npos && p < end; p = report.find("<td>", p + 1)) {
    const size_t close = report.find("</td>", p);
    cells.push_back(report.substr(p + 4, close - p - 4));
  }
  return cells;
}

// The administration report of a database document, as an administrator
// meets it: two entries edited and saved by anna (their creator given by
// user ID, their last editor stamped by the program, by name), read again
// from the database; one entry given the other's node ID. Tools >
// Administration > Analyse lists the pair, and its row has every cell:
// number, filter link, both IDs, both entries' headwords and homonym
// numbers, both element names and texts, and for the first entry's element
// the creator, the last editor and both dates.
TEST_F(OpenDatabase, AdministrationReportRowHasEveryCell) {
  if (!HaveSQLiteDriver(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/admin.sqlite|ad_";
  {
    ScopedSettings settings;
    tcDocument doc;
    ASSERT_TRUE(ReadNativeFile(sample, doc));
    tcUserManager* users = doc.GetUserManager();
    while (users->GetNumUsers() > 0) users->PurgeUser(users->GetUser(0)->GetID());
    tCreateUserTrackingAttributesIfNotExist(&doc);
    tcODBC out;
    out.AttachDoc(&doc);
    out.SetAuthCredentials(L"anna", L"secret");
    ASSERT_EQ(1, out.ExportDictionary(ds, SExportOptions(), nullptr));
    out.DetachDoc();
  }
  const std::wstring source = L"anna:secret?odbc|" + ds;
  frame->Documents().OpenDocument(source, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc()) << (Warnings().empty() ? std::wstring() : Warnings().back());
  ASSERT_EQ(1, tRequestLoadAll(tApp()->GetCurrentDoc(), nullptr, true));
  tcUser* anna = tApp()->GetCurrentDoc()->GetUserManager()->FindUserByName(L"anna");
  ASSERT_TRUE(anna);
  const tcElement* entryType = tApp()->GetCurrentDoc()->GetDTD()->FindElementByID(4);
  ASSERT_TRUE(entryType);
  const tcAttribute* createdBy = entryType->FindAttributeByDefType(8);
  const tcAttribute* created = entryType->FindAttributeByDefType(10);
  ASSERT_TRUE(createdBy && entryType->FindAttributeByDefType(9) && created && entryType->FindAttributeByDefType(11));
  const uint32_t createdByID = createdBy->GetID(), createdID = created->GetID();

  // Two entries edited as the user edits them, and saved.
  tcLanguage* section = tApp()->GetCurrentDoc()->GetSection(0);
  ASSERT_GE(section->GetNumEntries(), 2);
  const wchar_t* createdOn[] = {L"1700000000", L"1700086400"};  // 2023-11-14 and 2023-11-15
  std::vector<uint32_t> ids;
  for (int i = 0; i < 2; ++i) {
    tcEntry* e = section->GetEntry(i);
    ids.push_back(e->GetID());
    ASSERT_TRUE(tRequestModify(e, 1, nullptr));
    e->SetStoredValue(createdBy->GetID(), std::to_wstring(anna->GetID()));
    e->SetStoredValue(created->GetID(), createdOn[i]);
    tNodeModified(tApp()->GetCurrentDoc(), e, true, true);
  }
  wxCommandEvent save(wxEVT_MENU, frameid::kFileSave);
  frame->GetEventHandler()->ProcessEvent(save);
  ASSERT_FALSE(tApp()->GetCurrentDoc()->IsDirty()) << "saved";
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());

  // Opened again: what the cells show comes from the database.
  frame->Documents().OpenDocument(source, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc());
  ASSERT_EQ(1, tRequestLoadAll(tApp()->GetCurrentDoc(), nullptr, true));
  std::vector<tcEntry*> entries;
  for (uint32_t id : ids) {
    tcNode* n = tApp()->GetCurrentDoc()->FindNodeInTree(id);
    ASSERT_TRUE(n && n->IsKindOfClass(NODE_ENTRY)) << id;
    entries.push_back(static_cast<tcEntry*>(n));
  }
  testsupport::ForceNodeID(entries[1], ids[0]);
  entryType = tApp()->GetCurrentDoc()->GetDTD()->FindElementByID(4);  // the reopened document's
  ASSERT_TRUE(entryType);

  wxCommandEvent admin(wxEVT_MENU, frameid::kToolsAdministration);
  frame->GetEventHandler()->ProcessEvent(admin);
  auto* dialog = dynamic_cast<CDlgAdmin*>(frame->ToolWindows().GetAdminDialog());
  ASSERT_TRUE(dialog);
  wxWindow* analyse = dialog->FindWindow(AdminId(ID_ADMIN_ANALYSE));
  ASSERT_TRUE(analyse);
  wxCommandEvent click(wxEVT_BUTTON, AdminId(ID_ADMIN_ANALYSE));
  click.SetEventObject(analyse);
  analyse->GetEventHandler()->ProcessEvent(click);
  const std::string report = dialog->GetPages().Report();
  EXPECT_NE(std::string::npos, report.find("<p>Duplicate ID pairs found: 1\n")) << report;

  const std::vector<std::string> cells = ReportRowCells(report, 0);
  ASSERT_GE(cells.size(), 12u) << report;
  EXPECT_EQ(std::string::npos, report.find("<tr>", report.find("</tr>"))) << "one row";
  // The pair's order in the row is the analysis' own: A is the entry whose
  // headword stands in the fifth cell.
  const int a = cells[4] == tEscapeHTMLUTF8(entries[0]->GetLemmaSignL()) ? 0 : 1;
  tcEntry* A = entries[a];
  tcEntry* B = entries[1 - a];
  const std::string id = std::to_string(ids[0]);
  const std::vector<std::string> fixed = {
      "1",
      "<a href=\"plov://FILTER_NODE_ID/" + id + "\" title=\"Filter every section window to the node of the ID\">Filter ID</a>",
      id,
      id,
      tEscapeHTMLUTF8(A->GetLemmaSignL()),
      std::to_string(A->GetHomNum()),
      tEscapeHTMLUTF8(B->GetLemmaSignL()),
      std::to_string(B->GetHomNum()),
      "Node1=" + tEscapeHTMLUTF8(entryType->GetName()),
      "Node2=" + tEscapeHTMLUTF8(entryType->GetName()),
  };
  for (size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(fixed[i], cells[i]) << "cell " << i;
  // Cells 10 and 11: the nodes' own texts (an entry node holds none).
  // Then one cell per tracking attribute (user or date, created or
  // changed), in the element's order: the ones the edits set name anna and
  // give the dates; a tracking attribute without a value has an empty cell.
  const uint32_t changedByID = entryType->FindAttributeByDefType(9)->GetID();
  const uint32_t changedID = entryType->FindAttributeByDefType(11)->GetID();
  std::vector<std::string> tracking;
  for (int i = 0; i < entryType->GetNumAttributes(); ++i) {
    const tcAttribute* attr = entryType->GetAttribute(i);
    const int def = attr->GetDefaultType();
    if (def < 8 || def > 11) continue;
    const std::optional<std::wstring> value = A->GetStoredValue(attr->GetID());
    const std::string prefix = def == 8 || def == 10 ? "+" : "Edited:";
    if (attr->GetID() == createdByID || attr->GetID() == changedByID) {
      tracking.push_back(prefix + "anna");
    } else if (attr->GetID() == createdID || attr->GetID() == changedID) {
      ASSERT_TRUE(value && !value->empty()) << "the date read back: " << tToUTF8(attr->GetName());
      if (attr->GetID() == createdID) EXPECT_EQ(createdOn[a], *value);
      tracking.push_back(prefix + tEscapeHTMLUTF8(tFormatStampTime(*value)));
    } else if (!value || value->empty()) {
      tracking.push_back("&nbsp;");
    } else {
      tracking.push_back(prefix + tEscapeHTMLUTF8(def >= 10 ? tFormatStampTime(*value) : *value));
    }
  }
  ASSERT_GE(tracking.size(), 4u);
  EXPECT_EQ(tracking, std::vector<std::string>(cells.begin() + 12, cells.end())) << report;
  const std::string createdCell = "<td>+" + tEscapeHTMLUTF8(tFormatStampTime(createdOn[a])) + "</td>";
  EXPECT_NE(std::string::npos, report.find(createdCell)) << report;
  EXPECT_NE(std::string::npos, createdCell.find("2023")) << createdCell;
  frame->Hide();
  dialog->SetSize(1000, 420);
  uitest::Screenshot(dialog, "admin_database_report.png", 2500);
  frame->Show();
  dialog->Hide();
}

// A database on a private PostgreSQL cluster, in the main window.
class OpenDatabaseOnServer : public PgWindowSuite {};

TEST_F(OpenDatabaseOnServer, APostgreSQLDatabaseOpensUnchanged) {
  const std::wstring ds = L"NomyraTest|un_";
  ExportSample(sample, ds);
  OpensUnchanged(frame, *services, ds);
}

// A database on a private MariaDB server, in the main window.
class OpenDatabaseOnMariaDb : public MariaDbWindowSuite {};

TEST_F(OpenDatabaseOnMariaDb, AMariaDbDatabaseOpensUnchanged) {
  const std::wstring ds = server->ConnectionString() + L"|un_";
  ExportSample(sample, ds);
  OpensUnchanged(frame, *services, ds);
}

TEST_F(OpenDatabaseOnServer, ATBXSavedAsAPostgreSQLDatabaseOpensUnchanged) {
  TBXSavedAsADatabaseOpensUnchanged(frame, *services, L"NomyraTest|tb_");
}

TEST_F(OpenDatabaseOnMariaDb, ATBXSavedAsAMariaDbDatabaseOpensUnchanged) {
  TBXSavedAsADatabaseOpensUnchanged(frame, *services, server->ConnectionString() + L"|tb_");
}

// The reconnect window's pulses, and Cancel at the first.
int g_nPulses = 0;
struct CancelAtFirstPulse : tcProgressWindow {
  void Show(const std::wstring&, const std::wstring&, int, int) override {}
  bool Update(int, const std::wstring&) override { return true; }
  bool Pulse(const std::wstring&) override {
    ++g_nPulses;
    return false;
  }
};

// The connection breaks during a save and the server takes no new one; the
// user presses Cancel in the reconnect window: the backup is written while
// the save still holds the document, it opens with the edit, and the
// program is asked to end.
TEST_F(OpenDatabaseOnServer, CancelDuringASaveWritesTheBackupThenEnds) {
  ASSERT_EQ(0, server->Psql("CREATE EXTENSION IF NOT EXISTS dblink"));
  ASSERT_EQ(0, server->Psql(
                   "CREATE OR REPLACE FUNCTION nomyra_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                   "PERFORM dblink_exec('host=" + server->Socket() +
                   " port=5432 dbname=template1 user=nomyra', 'ALTER DATABASE postgres ALLOW_CONNECTIONS false'); "
                   "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$"));
  const std::wstring ds = L"NomyraTest|rc_";
  {
    ScopedSettings settings;
    WriteFixture(ds);
  }
  frame->Documents().OpenDocument(L"anna:secret?odbc|" + ds, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc()) << (Warnings().empty() ? std::wstring() : Warnings().back());
  auto* io = tDatabaseIO(tApp()->GetCurrentIO());
  ASSERT_TRUE(io);
  tcNode* node = tApp()->GetCurrentDoc()->FindNodeInTree(100);
  ASSERT_TRUE(node && node->IsKindOfClass(NODE_ENTRY));
  tcEntry* entry = static_cast<tcEntry*>(node);
  tcCheckout status;
  teChangedStatus changed = CHANGED_NONE;
  ASSERT_TRUE(io->RequestCheckout(entry, status, changed));
  entry->GetChild(0)->SetAttributeSByID(3, L"kept in the backup");
  entry->SetChanged(true, false);
  tApp()->GetCurrentDoc()->SetDirty();
  ASSERT_EQ(0, server->Psql("CREATE TRIGGER rc_cut BEFORE UPDATE ON rc_info FOR EACH ROW EXECUTE FUNCTION "
                            "nomyra_refuse()"));

  std::wstring backup;
  int exits = 0;
  tsScopedStorageWindows storage;
  storage->createAutoBackup = [&] { backup = frame->Documents().CreateBackupBeforeExit(); };
  storage->exitApplication = [&] { ++exits; };
  g_nPulses = 0;
  tApp()->SetNoUserInteraction(false);
  {
    tcScopedProgressWindows cancelling([]() -> tcProgressWindow* { return new CancelAtFirstPulse; });
    EXPECT_FALSE(frame->Documents().Save());
  }
  tApp()->SetNoUserInteraction(true);
  ASSERT_EQ(0, server->Psql("ALTER DATABASE postgres ALLOW_CONNECTIONS true", "template1"));
  EXPECT_EQ(0, server->Psql("DROP TRIGGER rc_cut ON rc_info"));
  EXPECT_EQ(1, g_nPulses) << "the window pulsed, and Cancel ended it";
  EXPECT_EQ(1, exits);
  ASSERT_FALSE(backup.empty()) << "the backup was written during the save";
  tcDocument copy;
  ASSERT_TRUE(ReadNativeFile(backup, copy));
  tcNode* saved = copy.FindNodeInTree(100);
  ASSERT_TRUE(saved);
  EXPECT_EQ(L"kept in the backup", saved->GetChild(0)->GetAttributeSByID(3));
}

}  // namespace
