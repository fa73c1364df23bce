// A database document in the main window: opened through the "odbc" IO
// type on a SQLite file, an entry loaded by selecting it, everything loaded
// with the progress window, once cancelled and then to the end.
#include <gtest/gtest.h>

#include <wx/statusbr.h>

#include "common/RequestLoad.h"
#include "fendcore/app/Progress.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/ui/Section.h"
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
  frame->OpenDocument(L"anna:secret?odbc|" + ds, true, true);
  ASSERT_TRUE(g_pDoc) << (Warnings().empty() ? std::wstring() : Warnings().back());
  auto* io = dynamic_cast<tcODBC*>(tApp()->GetCurrentIO());
  ASSERT_TRUE(io);
  ASSERT_EQ(2, g_pDoc->GetNumSections());
  tcLanguage* english = g_pDoc->GetSection(0);
  ASSERT_EQ(3, english->GetNumEntries());

  // Selecting "bank" 1 loads it, and the entry it refers to.
  auto* section = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
  ASSERT_TRUE(section);
  tcEntry* bank = english->GetEntry(1);
  EXPECT_FALSE(io->IsNodeLoaded(bank));
  section->UpdateSelectedEntry(1, true);
  EXPECT_TRUE(io->IsNodeLoaded(bank));
  EXPECT_EQ(3, bank->GetNumChildren());
  EXPECT_TRUE(io->IsNodeLoaded(english->GetEntry(2)));
  EXPECT_FALSE(io->IsNodeLoaded(english->GetEntry(0)));

  // Load all, cancelled in the progress window at its first report: the
  // call ends cancelled with no load running.
  tApp()->SetNoUserInteraction(false);
  {
    tcScopedProgressWindows cancelling([]() -> tcProgressWindow* { return new CancellingWindow; });
    EXPECT_EQ(0, tRequestLoadAll(nullptr, true));
  }
  tApp()->SetNoUserInteraction(true);
  EXPECT_FALSE(g_bInRequestLoad);

  // And again, to the end.
  EXPECT_EQ(1, tRequestLoadAll(nullptr, true));
  for (int i = 0; i < english->GetNumEntries(); ++i) EXPECT_TRUE(io->IsNodeLoaded(english->GetEntry(i))) << i;
  frame->UpdateStatusBar2();
  EXPECT_NE(std::wstring::npos, StatusText(frame).find(L"NO CACHE. 75% (3/4) Checkouts:1")) << StatusText(frame);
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
  frame->OpenDocument(L"anna:secret?cached|" + ds, true, true);
  ASSERT_TRUE(g_pDoc) << (Warnings().empty() ? std::wstring() : Warnings().back());
  auto* io = dynamic_cast<tcCached*>(tApp()->GetCurrentIO());
  ASSERT_TRUE(io);
  EXPECT_TRUE(io->IsCacheOpen());
  EXPECT_EQ(1, tRequestLoadAll(nullptr, true));
  frame->UpdateStatusBar2();
  EXPECT_NE(std::wstring::npos, StatusText(frame).find(L"DBCache: 75% (3/4) Checkouts:1")) << StatusText(frame);
  auto* section = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
  ASSERT_TRUE(section);
  section->UpdateSelectedEntry(1, true);
  uitest::Screenshot(frame, "cached_open.png", 500);
}

}  // namespace
