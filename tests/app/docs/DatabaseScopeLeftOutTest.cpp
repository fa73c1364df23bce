// An entry action or an export over many entries of a database document
// opened as a large one (each entry loaded when it is wanted) meets an
// entry another session deleted after the list was read: its load fails,
// and the run goes on without it. The user is told which entries the run
// left out, so that the file it wrote does not look whole when it is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fendcore/app/Progress.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "section/EntryActions.h"
#include "SensesStore.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadedSession.h"
#include "storage/ODBC.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

namespace {

class SQLiteScopeLeftOut : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  // Another session deletes the entry of that headword and stores it.
  void DeleteElsewhere(const std::wstring& ds, const wchar_t* headword) {
    dbtest::tsSessionOf<tcODBC> carl(ds, L"carl", L"pw");
    ASSERT_TRUE(carl.ok) << tToUTF8(carl.Errors());
    tcEntry* gone = carl.doc.GetLanguage(0)->FindEntries(headword).at(0);
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(carl.io.RequestCheckout(gone, status, changed)) << tToUTF8(carl.Errors());
    carl.doc.DeleteTreeFromDoc(gone);
    carl.doc.DeleteTreeFromMem(gone);
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, carl.io.Save(saved)) << tToUTF8(carl.Errors());
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  testsupport::TempDir dir;
  tcServiceDoubles services;
};

// The export of the list as it was read writes the entries still stored,
// and the user reads one warning naming the one left out; a session whose
// entries are all there is told nothing.
TEST_F(SQLiteScopeLeftOut, AnExportTellsTheEntriesItLeftOut) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/left.sqlite|lo_";
  ASSERT_NO_FATAL_FAILURE(dbtest::StoreThreeSenses(ds));
  // Both sessions read the list (the headwords alone) before carl deletes bank.
  dbtest::tsOnDemandSession before(ds, L"bob", L"pw");
  dbtest::tsOnDemandSession anna(ds, L"anna", L"secret");
  ASSERT_TRUE(before.ok && anna.ok);
  const auto exportAll = [&](dbtest::tsOnDemandSession& s, const std::string& path) {
    tcLanguage* section = s.doc.GetLanguage(0);
    std::vector<tcEntry*> listed;
    for (int i = 0; i < section->GetNumEntries(); ++i) listed.push_back(section->GetEntry(i));
    EXPECT_EQ(3u, listed.size());
    tcEntryListActionExport action(nullptr, tcEntryListActionExport::kXML, false);
    EXPECT_TRUE(action.Create(tFromUTF8(path)));
    tcProgress progress;
    tDoStuff_Generic(&s.doc, listed, &action, nullptr, &progress, &s.io);
    return Read(path);
  };
  const std::string whole = exportAll(before, tToUTF8(dir.wpath()) + "/whole.xml");
  for (const char* headword : {"bank", "cat", "dog"})
    EXPECT_NE(std::string::npos, whole.find(std::string("a sense of ") + headword)) << whole;
  EXPECT_TRUE(before.reporter.Texts(teReportSeverity::Warning).empty());

  ASSERT_NO_FATAL_FAILURE(DeleteElsewhere(ds, L"bank"));
  const std::string left = exportAll(anna, tToUTF8(dir.wpath()) + "/left.xml");
  EXPECT_EQ(std::string::npos, left.find("bank")) << left;
  EXPECT_NE(std::string::npos, left.find("a sense of cat")) << left;
  EXPECT_NE(std::string::npos, left.find("a sense of dog")) << left;
  EXPECT_EQ(anna.reporter.Texts(teReportSeverity::Warning),
            std::vector<std::wstring>{L"1 of the entries could not be loaded and were left out of the run: bank."});
}

// Two entries of the list deleted elsewhere: the load of the first learns
// of both, and the second, gone from memory with it, is not touched again
// but counted among those left out.
TEST_F(SQLiteScopeLeftOut, EntriesALoadLearnsWereDeletedAreCountedLeftOut) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/two.sqlite|lt_";
  ASSERT_NO_FATAL_FAILURE(dbtest::StoreThreeSenses(ds));
  dbtest::tsOnDemandSession anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.ok);
  tcLanguage* section = anna.doc.GetLanguage(0);
  std::vector<tcEntry*> listed;
  for (int i = 0; i < section->GetNumEntries(); ++i) listed.push_back(section->GetEntry(i));
  ASSERT_NO_FATAL_FAILURE(DeleteElsewhere(ds, L"bank"));
  ASSERT_NO_FATAL_FAILURE(DeleteElsewhere(ds, L"cat"));
  const std::string path = tToUTF8(dir.wpath()) + "/two.xml";
  tcEntryListActionExport action(nullptr, tcEntryListActionExport::kXML, false);
  ASSERT_TRUE(action.Create(tFromUTF8(path)));
  tcProgress progress;
  tDoStuff_Generic(&anna.doc, listed, &action, nullptr, &progress, &anna.io);
  const std::string written = Read(path);
  EXPECT_EQ(std::string::npos, written.find("bank")) << written;
  EXPECT_EQ(std::string::npos, written.find("cat")) << written;
  EXPECT_NE(std::string::npos, written.find("a sense of dog")) << written;
  EXPECT_EQ(anna.reporter.Texts(teReportSeverity::Warning),
            std::vector<std::wstring>{
                L"2 of the entries could not be loaded and were left out of the run: bank (and 1 more)."});
}

}  // namespace
