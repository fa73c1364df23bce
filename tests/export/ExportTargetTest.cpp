/*
 * Checks the disk export target and its temporary variant against real folders: which directories
 * get made, how text reaches files, how failures are counted and what the target remembers. A
 * recording subclass overrides the folder hook, so the order of requests can be read back as a
 * list while the folders still appear on disk. The tests set or choose a folder first and then
 * ensure subfolders or write, since a write into a directory that does not exist fails instead of
 * creating it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "export/ExportCommon.h"
#include "export/ExportTarget.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

namespace {

// Records the folders it is asked to make, in order.
class tcRecordingTarget : public tcExportTargetDisk {
 public:
  // The path is recorded before the outcome is decided, so a refused folder is also the last item
  // in made.
  bool EnsureFolder(const std::wstring& folder) override {
    made.push_back(folder);
    return folder != failAt && tcExportTargetDisk::EnsureFolder(folder);
  }
  std::vector<std::wstring> made;
  std::wstring failAt;
};

TEST(ExportTarget, FoldersAreMadeOutermostFirstAndOnce) {
  testsupport::TempDir dir;
  tcRecordingTarget t;
  t.SetFolder(dir.path() + "/F");
  std::wstring F = tFromUTF8(dir.path()) + L"/F";
  ASSERT_TRUE(t.EnsureFoldersForFile(L"a/b/c.xml"));
  // The target folder's own ancestors are ensured as well.
  ASSERT_GE(t.made.size(), 3u);
  // Compares just the last three requests, because the number of ancestors before them depends on
  // where the temporary directory lies.
  std::vector<std::wstring> tail(t.made.end() - 3, t.made.end());
  EXPECT_EQ(tail, (std::vector<std::wstring>{F, F + L"/a", F + L"/a/b"}));
  EXPECT_TRUE(tFolderExists(F + L"/a/b"));
  EXPECT_FALSE(tFolderExists(F + L"/a/b/c.xml"));
  t.made.clear();
  ASSERT_TRUE(t.EnsureFoldersForFile(L"a/b/d.xml"));
  EXPECT_TRUE(t.made.empty());
  ASSERT_TRUE(t.EnsureFoldersForFile(L"plain.xml"));
  EXPECT_TRUE(t.made.empty());

  // Without a folder a bare file name makes nothing.
  tcRecordingTarget none;
  EXPECT_TRUE(none.EnsureFoldersForFile(L"x.xml"));
  EXPECT_TRUE(none.made.empty());
  EXPECT_EQ(none.GetSettings(), L"Settings:\nFolder:");

  // A folder that cannot be made stops the walk; only earlier ones count as made.
  tcRecordingTarget failing;
  failing.SetFolder(dir.path());
  failing.failAt = tFromUTF8(dir.path()) + L"/p/q";
  EXPECT_FALSE(failing.EnsureFoldersForFile(L"p/q/r/s.xml"));
  std::wstring D = tFromUTF8(dir.path());
  ASSERT_GE(failing.made.size(), 2u);
  EXPECT_EQ(failing.made.back(), D + L"/p/q");
  // The retry starts at p/q: p was ensured the first time and is not asked for again, while the
  // refused p/q is, followed by p/q/r.
  failing.made.clear();
  failing.failAt.clear();
  EXPECT_TRUE(failing.EnsureFoldersForFile(L"p/q/r/s.xml"));
  EXPECT_EQ(failing.made, (std::vector<std::wstring>{D + L"/p/q", D + L"/p/q/r"}));
}

TEST(ExportTarget, WritesCountErrorsAndDescribeTheTarget) {
  testsupport::TempDir dir;
  tcExportTargetDisk t;
  t.SetFolder(dir.path());
  // The last argument chooses between a fresh file (false) and appending (true).
  EXPECT_TRUE(t.WriteFileInFolder("one.xml", "caf\xC3\xA9", false));
  EXPECT_TRUE(t.WriteFileInFolder("one.xml", "+more", true));
  EXPECT_EQ(testsupport::ReadFile(dir.file("one.xml")), "caf\xC3\xA9+more");
  EXPECT_FALSE(t.WriteFileInFolder("missing/two.xml", "x", false));
  EXPECT_FALSE(t.WriteFile("/nonexistent-folder/three.xml", "x", false));
  // The two failed writes are kept in the order they happened; the successful ones add nothing.
  ASSERT_EQ(t.GetNumErrors(), 2);
  EXPECT_EQ(t.GetError(0), "Failed to create file [" + dir.path() + "/missing/two.xml]");
  EXPECT_EQ(t.GetError(1), "Failed to create file [/nonexistent-folder/three.xml]");
  EXPECT_EQ(t.GetSettings(), L"Settings:\nFolder:" + tFromUTF8(dir.path()));
  EXPECT_EQ(t.GetDefaultFolderStructureLua(), L"");
}

TEST(ExportTarget, DiskTargetAsksForItsFolder) {
  tcExportTargetDisk t;
  tcServiceDoubles services;
  EXPECT_FALSE(t.ChooseTarget());  // cancelled
  services.files->answers = {L"/tmp/caf\u00E9"};
  EXPECT_TRUE(t.ChooseTarget());
  EXPECT_EQ(services.files->titles.back(), L"Choose target directory");
  EXPECT_EQ(t.GetFolder(), "/tmp/caf\xC3\xA9");
  // The single queued answer is used up, so this is another cancel, and it must leave the folder
  // chosen before in place.
  EXPECT_FALSE(t.ChooseTarget());
  EXPECT_EQ(t.GetFolder(), "/tmp/caf\xC3\xA9");

  // One kind of target: no question asked.
  tcExportTargetDisk* chosen = tChooseExportTarget();
  ASSERT_NE(chosen, nullptr);
  delete chosen;
}

TEST(ExportTarget, TemporaryTargetIsPrivateAndCleansUp) {
  // Declared outside the block so that the path outlives the target, whose end is expected to
  // remove the file.
  std::wstring last;
  {
    tcExportTargetDiskTemp t;
    ASSERT_TRUE(t.ChooseTarget());
    ASSERT_TRUE(t.IsReady());
    std::wstring folder = tFromUTF8(t.GetFolder());
    EXPECT_EQ(folder.find(tGetPrivateTempFolder()), 0u);
    EXPECT_NE(folder.find(L"plovExport"), std::wstring::npos);
    ASSERT_TRUE(t.EnsureFoldersForFile(L"e.xml"));
    struct stat st;
    ASSERT_EQ(stat(tToUTF8(tGetPrivateTempFolder()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);  // nobody else can look in

    ASSERT_TRUE(t.WriteFileInFolder("e.xml", "<a>", false));
    ASSERT_TRUE(t.WriteFileInFolder("e.xml", "</a>", true));
    // The remembered text covers the whole file: appending extends it, and the fresh write further
    // down replaces it.
    EXPECT_EQ(t.m_sLastText, "<a></a>");
    last = t.m_sLastFile;
    EXPECT_EQ(last, folder + L"/e.xml");
    EXPECT_EQ(testsupport::ReadFile(tToUTF8(last)), "<a></a>");
    ASSERT_TRUE(t.WriteFileInFolder("e.xml", "<b/>", false));
    EXPECT_EQ(t.m_sLastText, "<b/>");
  }
  EXPECT_FALSE(tFileExists(last));
}

}  // namespace
