// The recent-documents list and the per-data-source settings path.
#include <gtest/gtest.h>

#include <memory>

#include "app/RecentDocuments.h"
#include "common/DatasourceSettings.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/settings/Config.h"

namespace {

// Every add puts the file in front and drops an equal earlier entry. The names compare with case:
// a, b, a gives a, b; then A goes in front as a new entry, and the empty name is ignored.
TEST(RecentDocumentsTest, MostRecentFirstWithoutDuplicates) {
  tcMRU mru;
  for (const wchar_t* f : {L"zvdict|/a", L"zvdict|/b", L"zvdict|/a", L"zvdict|/A", L""}) mru.AddFile(f);
  EXPECT_EQ((std::vector<std::wstring>{L"zvdict|/A", L"zvdict|/a", L"zvdict|/b"}), mru.GetFiles());
  mru.RemoveFile(L"zvdict|/a");
  mru.RemoveFile(L"zvdict|/missing");
  EXPECT_EQ((std::vector<std::wstring>{L"zvdict|/A", L"zvdict|/b"}), mru.GetFiles());
  // Indexes on either side of the list give an empty string: with two entries left, 1 is the last
  // that answers, while 2 and -1 do not.
  EXPECT_EQ(L"zvdict|/b", mru.GetFile(1));
  EXPECT_EQ(L"", mru.GetFile(2));
  EXPECT_EQ(L"", mru.GetFile(-1));
}

TEST(RecentDocumentsTest, LoadsAtMost256AndSaveRewritesTheGroup) {
  std::unique_ptr<tcConfig> cfg = tcConfig::CreateInMemory();
  cfg->SetPath("/RecentDocuments");
  // Writes 300 entries, numbered 0 to 299, so that Load has 44 more than it may take and f255
  // becomes the last one read.
  for (int i = 0; i < 300; ++i) cfg->Write(wxString::Format("Document%d", i), wxString::Format("f%d", i));
  cfg->SetPath("/");
  tcMRU mru;
  mru.Load(cfg.get());
  ASSERT_EQ(kMRUMaxStored, mru.GetCount());
  EXPECT_EQ(L"f0", mru.GetFile(0));
  EXPECT_EQ(L"f255", mru.GetFile(255));
  // The limit of 256 holds for loading only. Adding one makes 257 in memory, Save writes them all,
  // and f255 moves from index 255 to Document256. The 43 old entries above that are gone because
  // Save rewrites the group.
  mru.AddFile(L"new");
  mru.Save(cfg.get());
  EXPECT_EQ("/", cfg->GetPath());
  cfg->SetPath("/RecentDocuments");
  EXPECT_EQ(257u, cfg->GetNumberOfEntries());
  EXPECT_EQ("new", cfg->Read("Document0", ""));
  EXPECT_EQ("f255", cfg->Read("Document256", ""));

  // Values for indexes 0 and 2 only: two values, so indexes 0 and 1 are
  // read and one entry comes back.
  cfg->DeleteGroup("/RecentDocuments");
  cfg->SetPath("/RecentDocuments");
  cfg->Write("Document0", "x0");
  cfg->Write("Document2", "x2");
  cfg->SetPath("/");
  tcMRU gap;
  gap.Load(cfg.get());
  EXPECT_EQ((std::vector<std::wstring>{L"x0"}), gap.GetFiles());
  // Saving the single loaded entry also removes the stored Document2, so the gap does not survive
  // a load and save.
  gap.Save(cfg.get());
  cfg->SetPath("/RecentDocuments");
  EXPECT_EQ(1u, cfg->GetNumberOfEntries());

  // A null configuration is accepted by both calls: Load leaves the list empty and Save has
  // nothing to write to.
  tcMRU none;
  none.Load(nullptr);
  none.Save(nullptr);
  EXPECT_EQ(0, none.GetCount());
}

TEST(PerDatasourcePathTest, NameCharactersOutsideLettersAndDigitsBecomeUnderscores) {
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"");
  tcLanguage* section = doc.GetDictionary()->AddLanguage(L"English");
  // The ID is taken from the section itself, since AddLanguage assigns it and the path must carry
  // that same number.
  const std::wstring sectionID = L"/SectionID" + std::to_wstring(section->GetID());
  struct {
    std::wstring name;
    bool withSection;
    std::wstring path;
  } const cases[] = {
      {L"C:\\Data\\My terms.nomyra", false, L"/PerDatasource/C__Data_My_terms_nomyra"},
      {L"C:\\Data\\My terms.nomyra", true, L"/PerDatasource/C__Data_My_terms_nomyra" + sectionID},
      {L"dsn=T\u00e9rm;uid=x", false, L"/PerDatasource/dsn_T_rm_uid_x"},
      {L"a\U0001F600b", false, L"/PerDatasource/a__b"},
  };
  // One underscore stands for one UTF-16 unit, not for one character: the accented letter gives
  // one, while U+1F600 takes two units and so gives two, whatever the width of wchar_t.
  for (const auto& c : cases)
    EXPECT_EQ(c.path, tPerDatasourceSettingsPath(c.name, c.withSection ? section : nullptr));
}

TEST(PerDatasourcePathTest, NeedsAnIOWithADataSourceName) {
  // The marker value shows that a failed call leaves the output path alone, for a null IO as well
  // as for one that has no data source yet.
  std::wstring path = L"unchanged";
  EXPECT_FALSE(GetPerDatasourceSettingsPath(nullptr, path));
  tcIO io;
  EXPECT_FALSE(GetPerDatasourceSettingsPath(&io, path));
  EXPECT_EQ(L"unchanged", path);
  io.OpenDatasource(L"/home/u/terms.nomyra");
  EXPECT_TRUE(GetPerDatasourceSettingsPath(&io, path));
  EXPECT_EQ(L"/PerDatasource/_home_u_terms_nomyra", path);
}

}  // namespace
