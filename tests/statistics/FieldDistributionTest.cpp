// The field-distribution page: widths, letters, strips and saving.
#include <gtest/gtest.h>

#include <regex>

#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/FieldRights.h"
#include "statistics/StatsFieldDistribution.h"
#include "statistics/StatsFixture.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "fendcore/io/DocumentLock.h"
#include "common/FileTargets.h"

TEST(StatsFieldDistribution, WidthLettersAndStrips) {
  struct {
    int entries;
    unsigned width;
  } widths[] = {{0, 1400}, {1, 2}, {2, 2}, {3, 2}, {4, 3}, {1400, 1399}, {1401, 1400}};
  for (const auto& w : widths) EXPECT_EQ(w.width, tStatsFieldDistributionWidth(w.entries)) << w.entries;

  tsStatsFixture f;
  for (const wchar_t* head : {L"\u00C9clair", L"alpha", L"1-delta", L"\u03B1\u03B2"}) f.Entry(f.secB, head);
  std::map<int, int> letters;
  tStatsLetterCounts(f.secB, letters);
  EXPECT_EQ(26u, letters.size());
  EXPECT_EQ(1, letters['C']);  // É lies outside A to Z
  EXPECT_EQ(1, letters['A']);  // "alpha"; the Greek headword counts for no letter
  EXPECT_EQ(1, letters['D']);
  EXPECT_EQ(1, letters['B']);  // b1
  // A user who may not see the headwords has no letter counted.
  testsupport::LogOnAsFieldViewer(f.doc, testsupport::teFieldViewer::MayNotSeeIt, 4, kHeadwordAttributeID);
  std::map<int, int> unseen;
  tStatsLetterCounts(f.secB, unseen);
  for (const auto& [letter, count] : unseen) EXPECT_EQ(0, count) << (char)letter;
  testsupport::LogOnAsFieldViewer(f.doc, testsupport::teFieldViewer::NoUsers, 0, 0);
  // The letters' widths add up to the strip width.
  std::string bar;
  tPlotAlphabet(bar, letters, 500);
  int sum = 0;
  const std::regex span("min-width:(\\d+)px");
  for (std::sregex_iterator it(bar.begin(), bar.end(), span), end; it != end; ++it) sum += std::stoi((*it)[1]);
  EXPECT_EQ(500, sum);
  std::string none;
  tPlotAlphabet(none, std::map<int, int>{{'A', 0}}, 500);
  EXPECT_TRUE(none.empty());
  // The busiest column is the pure base colour; an empty one white.
  std::string strip;
  tPlotDistribution(strip, {0.0, 0.0, 1.0}, 10, 0xFF0000);
  EXPECT_NE(std::string::npos, strip.find("1px solid #ff0000;position:absolute;left:0px"));
  EXPECT_NE(std::string::npos, strip.find("1px solid white;position:absolute;left:1px"));
  EXPECT_NE(std::string::npos, strip.find("left:9px"));
  std::string narrow;
  tPlotDistribution(narrow, {0.5}, 1, 0xFF0000);
  EXPECT_TRUE(narrow.empty());
}

TEST(StatsFieldDistribution, PageAndSaving) {
  tcServiceDoubles services;
  tsStatsFixture f;
  testsupport::TempDir dir;
  const std::wstring file = dir.wpath() + L"/StatsFieldDistribution.html";
  services.files->answers.push_back(file);
  services.files->answers.push_back(dir.wpath() + L"/missing/folder/x.html");
  tcStatisticsView view(&f.doc, tStatsBarCommands(), nullptr);
  view.m_ScreenSize = [](int& w, int& h) { w = 1600, h = 1000; };
  EXPECT_TRUE(tStatsClicked(&view, L"plov://STATS_FIELD_DISTRIBUTION/"));
  ASSERT_EQ(1u, services.html->popups.size());
  EXPECT_EQ(1000, services.html->popups[0].width);
  EXPECT_EQ(800, services.html->popups[0].height);
  const std::string page = tToUTF8(services.html->popups[0].html);
  EXPECT_NE(std::string::npos, page.find("&nbsp;&nbsp;&nbsp;pos</font>"));
  // The first save holds the first section's table; the second could not be written.
  const std::string saved = testsupport::ReadFile(tToUTF8(file));
  EXPECT_NE(std::string::npos, saved.find("border:1px solid blue"));
  EXPECT_EQ(std::string::npos, saved.find("</body>"));
  ASSERT_EQ(1u, services.messages->shown.size());
  // The user is told which file and why.
  const std::wstring told = services.messages->shown[0].text;
  EXPECT_NE(std::wstring::npos, told.find(dir.wpath() + L"/missing/folder/x.html")) << tToUTF8(told);
  EXPECT_NE(std::wstring::npos, told.find(L"Could not create a file in the folder")) << tToUTF8(told);
  // A name chosen free where another program made a file before the save:
  // that file is kept, and the user is told so.
  const std::wstring taken = dir.wpath() + L"/taken.html";
  services.files->answers.push_back(taken);
  services.files->answers.push_back(dir.wpath() + L"/free.html");
  tRecordSaveChoice(taken, false);
  testsupport::WriteFile(tToUTF8(taken), "another program's");
  services.messages->shown.clear();
  services.html->popups.clear();
  EXPECT_TRUE(tStatsClicked(&view, L"plov://STATS_FIELD_DISTRIBUTION/"));
  EXPECT_EQ("another program's", testsupport::ReadFile(tToUTF8(taken)));
  ASSERT_EQ(1u, services.messages->shown.size());
  const std::wstring refused = services.messages->shown[0].text;
  EXPECT_NE(std::wstring::npos, refused.find(L"was made after its name was chosen")) << tToUTF8(refused);
  EXPECT_EQ(refused.find(taken), refused.rfind(taken)) << "the file named twice: " << tToUTF8(refused);
  EXPECT_NE(std::string::npos, testsupport::ReadFile(dir.file("free.html")).find("border:1px solid blue"));
  tRecordSaveChoice(taken, true);
  // A document open in this program is left as it was, and the user told why.
  const std::wstring open = dir.wpath() + L"/open.nomyra";
  testsupport::WriteFile(tToUTF8(open), "another window's document");
  {
    tcDocumentLock here;
    ASSERT_TRUE(here.Acquire(open));
    services.files->answers = {open, std::wstring()};
    services.messages->shown.clear();
    EXPECT_TRUE(tStatsClicked(&view, L"plov://STATS_FIELD_DISTRIBUTION/"));
    EXPECT_EQ("another window's document", testsupport::ReadFile(tToUTF8(open)));
    ASSERT_EQ(1u, services.messages->shown.size());
    EXPECT_EQ(tCouldNotSaveText(open, L"The file " + open +
                                          L" is a document open in this program. It can't be replaced by this file: "
                                          L"choose another name."),
              services.messages->shown[0].text);
  }
  services.messages->shown.clear();
  // Without user interaction nobody is asked.
  services.html->popups.clear();
  tApp()->SetNoUserInteraction(true);
  EXPECT_TRUE(tStatsClicked(&view, L"plov://STATS_FIELD_DISTRIBUTION/"));
  tApp()->SetNoUserInteraction(false);
  EXPECT_EQ(1u, services.html->popups.size());
  EXPECT_EQ(0u, services.messages->shown.size());
}
