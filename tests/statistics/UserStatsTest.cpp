// User statistics: clip heights, stacked dates, per-day buckets per user,
// the charts and the export lines.
#include <gtest/gtest.h>

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "statistics/UserStats.h"

namespace {

class UserStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_doc.CreateDefaultPlovDTD();
    m_doc.CreateDoc(L"stats");
    m_section = m_doc.GetDictionary()->AddLanguage(L"A");
    m_ann = m_doc.GetUserManager()->AddUser(L"ann", L"pw");
    m_bob = m_doc.GetUserManager()->AddUser(L"bob", L"pw");
  }
  // An entry last changed on date (ISO text or seconds) by user (ID or name).
  tcEntry* Changed(const std::wstring& date, const std::wstring& user) {
    tcEntry* e = static_cast<tcEntry*>(m_doc.AllocateElementByID(4));
    e->SetLemmaSign(L"w" + std::to_wstring(m_section->GetNumEntries()));
    if (!date.empty()) e->SetStoredValue(11, date);
    if (!user.empty()) e->SetStoredValue(9, user);
    m_section->InsertEntry(e);
    return e;
  }
  tcDocument m_doc;
  tcLanguage* m_section = nullptr;
  tcUser *m_ann = nullptr, *m_bob = nullptr;
};

TEST(UserStats, ClipHeightAndStackedDate) {
  EXPECT_EQ(250, tUserStatsClipHeight(1, -1));
  EXPECT_EQ(400, tUserStatsClipHeight(1, 400));
  EXPECT_EQ(250, tUserStatsClipHeight(1, 120));
  EXPECT_EQ(38, tUserStatsClipHeight(12, -1));
  EXPECT_EQ(120, tUserStatsClipHeight(12, 120));
  EXPECT_EQ("'24<br>05<br>17", tUserStatsStackedDate("2024-05-17"));
  EXPECT_EQ("x", tUserStatsStackedDate("x"));
}

TEST_F(UserStatsTest, DaysAreCountedOncePerEntryForItsLastChangeAndUser) {
  Changed(L"2024-05-17T10:00:00", std::to_wstring(m_ann->GetID()));
  Changed(L"2024-05-19 09:00", L"bob");
  Changed(L"2024-05-19", L"");  // no user: only in the total
  Changed(L"", L"ann");         // no date: nowhere
  tcSectionUserStats stats(&m_doc, m_section);
  const std::vector<tsUserStatsDay> all = stats.Days(0);
  ASSERT_EQ(3u, all.size());
  EXPECT_EQ("2024-05-17", all[0].date);
  EXPECT_EQ(1, all[0].count);
  EXPECT_EQ(0, all[1].count);
  EXPECT_EQ(2, all[2].count);
  EXPECT_TRUE(all[0].workDay);   // a Friday
  EXPECT_FALSE(all[1].workDay);  // a Saturday
  EXPECT_EQ(1, stats.Days(m_ann->GetID())[0].count);
  EXPECT_EQ(1, stats.Days(m_bob->GetID())[2].count);
  EXPECT_EQ(0, stats.Days(m_bob->GetID())[0].count);

  EXPECT_EQ("2024-05-17,1\n2024-05-18,0\n2024-05-19,2\n", tUserStatsExport(&m_doc));
}

TEST_F(UserStatsTest, ChartsClipAtTheClipHeightAndShowTheLastDays) {
  for (int i = 0; i < 5; ++i) Changed(L"2024-05-1" + std::to_wstring(3 + i), L"ann");
  for (int i = 0; i < 3; ++i) Changed(L"2024-05-17", L"ann");  // 4 on the last day
  tcSectionUserStats stats(&m_doc, m_section);
  tsUserStatsOptions o;
  o.days = 14;  // only 5 days exist
  o.width = 400;
  o.dataPath = L"/data/";
  const std::string chart = tUserStatsChart(stats, 0, 4, o);
  size_t bars = 0;
  for (size_t at = chart.find("<img"); at != std::string::npos; at = chart.find("<img", at + 1)) ++bars;
  EXPECT_EQ(5u, bars);
  EXPECT_NE(std::string::npos, chart.find("height=4 src=\"file:///data/Images/BarClipped.png\" alt=\"4 2024-05-17\""))
      << chart;
  EXPECT_NE(std::string::npos, chart.find("'24<br>05<br>13"));
  // Too narrow for labels: bars only.
  o.width = 32 + 5 * 7;
  EXPECT_EQ(std::string::npos, tUserStatsChart(stats, 0, 4, o).find("'24<br>"));
  // A user without changes gets no chart; the page escapes user names.
  EXPECT_TRUE(tUserStatsChart(stats, m_bob->GetID(), 4, o).empty());
  m_doc.GetUserManager()->AddUser(L"<b>eve</b>", L"pw");
  std::vector<tcSectionUserStats> cache;
  const std::string page = tUserStatsPage(&m_doc, cache, o);
  EXPECT_EQ(std::string::npos, page.find("<b><b>eve"));
  EXPECT_NE(std::string::npos, page.find("&lt;b&gt;eve"));
  // Each chart under the name of its section or user; a user without a
  // change is told so.
  EXPECT_NE(std::string::npos, page.find("<b>A: all users</b>")) << page;
  EXPECT_NE(std::string::npos, page.find("<b>bob</b>\n<p align=center>No changes.</p>")) << page;
}

// A section none of whose entries has a date of change: the page says so,
// with no chart and no heading for each user.
TEST_F(UserStatsTest, ASectionWithoutDatedChangesSaysSo) {
  Changed(L"", L"ann");
  std::vector<tcSectionUserStats> cache;
  const std::string page = tUserStatsPage(&m_doc, cache, tsUserStatsOptions());
  EXPECT_NE(std::string::npos, page.find("<b>A: all users</b>\n<p align=center>No entry of this section has a date of "
                                         "its last change.</p>"))
      << page;
  EXPECT_EQ(std::string::npos, page.find("<b>ann</b>")) << page;
  EXPECT_EQ(std::string::npos, page.find("<img")) << page;
}

}  // namespace
