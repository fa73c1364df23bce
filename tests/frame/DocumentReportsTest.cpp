// The load-error message and report file, and the save-error message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/base/Text.h"
#include "fendcore/base/Files.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "frame/DocumentReports.h"
#include "import/TMXXLIFFImporter.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {
class ReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_LocEngine.Clear();
    m_texts.Set("DOC_LOAD_FAILED", L"FAILED\n");
    m_texts.Set("DOC_LOAD_FAILED_NO_REASONS_GIVEN", L"NOREASON\n");
    m_texts.Set("DOC_LOAD_WARNINGS", L"WARNINGS\n");
    m_texts.Set("DOC_LOAD_INCOMPLETE", L"INCOMPLETE\n");
    m_texts.Set("DOC_MERGE_FAILED", L"MERGEFAILED\n");
    m_texts.Set("DOC_MERGE_FAILED_NO_REASONS_GIVEN", L"MERGENOREASON\n");
    m_texts.Set("DOC_MERGE_WARNINGS", L"MERGEWARNINGS\n");
    m_texts.Set("DOC_LOAD_ERRORS_MORE", L"MORE %d\n");
    m_texts.Set("DOC_LOAD_ERROR_REPORT", L"REPORT");
    m_texts.Set("DOC_LOAD_ERROR_REPORT_NOT_SAVED", L"NOTSAVED");
    m_texts.Set("DOC_SAVING_ERROR", L"SAVEERR");
    m_texts.Set("DOC_SAVED_WITH_EXCEPTIONS", L"SAVEDBUT");
    m_texts.Set("DOC_SAVE_FAILED_FOR", L"FAILEDFOR");
  }
  void TearDown() override { g_LocEngine.Clear(); }
  testsupport::tcScopedTranslation m_texts;
};

std::vector<std::wstring> Errors(int n) {
  std::vector<std::wstring> out;
  for (int i = 1; i <= n; ++i) out.push_back(L"problem " + std::to_wstring(i));
  return out;
}
}  // namespace

TEST_F(ReportsTest, LoadMessageShowsEightErrorsAndCountsTheRest) {
  EXPECT_EQ(tLoadErrorMessage(-1, {}), L"NOREASON\nREPORT");
  EXPECT_EQ(tLoadErrorMessage(1, Errors(2)), L"WARNINGS\n1.\tproblem 1\n2.\tproblem 2\nREPORT");
  const std::wstring nine = tLoadErrorMessage(-2, Errors(9));
  EXPECT_EQ(nine.find(L"FAILED\n"), 0u);
  EXPECT_NE(nine.find(L"8.\tproblem 8\n"), std::wstring::npos);
  EXPECT_EQ(nine.find(L"problem 9"), std::wstring::npos);
  EXPECT_NE(nine.find(L"MORE 9\nREPORT"), std::wstring::npos);
  EXPECT_EQ(tLoadErrorMessage(-2, Errors(8)).find(L"MORE"), std::wstring::npos);
}

// The count of the rest is filled into the translation, never read by it as
// a format: a text marker takes the number, and one marker too many stays
// as it stands.
TEST_F(ReportsTest, TheCountOfTheRestIsFilledIntoAnyTranslation) {
  for (const auto& [text, told] : std::vector<std::pair<std::wstring, std::wstring>>{
           {L"MEHR %ls\n", L"MEHR 9\nREPORT"},
           {L"MEHR %s (%d)\n", L"MEHR 9 (%d)\nREPORT"},
           {L"100%% MEHR %d\n", L"100% MEHR 9\nREPORT"}}) {
    SCOPED_TRACE(tToUTF8(text));
    testsupport::tcScopedTranslation localised("DOC_LOAD_ERRORS_MORE", text);
    const std::wstring nine = tLoadErrorMessage(-2, Errors(9));
    EXPECT_NE(nine.find(L"8.\tproblem 8\n" + told), std::wstring::npos) << tToUTF8(nine);
  }
}

// Warnings alone are warnings; a load that stopped before the end of the
// file is an error that says the document is incomplete; a failure stays
// one; an opening cancelled (a log-on declined) shows no document, so what
// it reports is why it was not loaded, never "loaded with these warnings".
TEST_F(ReportsTest, IncompleteLoadIsAnErrorWarningsAreNot) {
  EXPECT_EQ(tLoadErrorMessage(0, Errors(1)), L"FAILED\n1.\tproblem 1\nREPORT");
  EXPECT_EQ(tLoadErrorMessage(0, {}), L"NOREASON\nREPORT");
  EXPECT_TRUE(tLoadMessageIsError(0, false));
  EXPECT_EQ(tLoadErrorMessage(1, Errors(1), true), L"INCOMPLETE\n1.\tproblem 1\nREPORT");
  EXPECT_EQ(tLoadErrorMessage(1, Errors(1), false), L"WARNINGS\n1.\tproblem 1\nREPORT");
  EXPECT_EQ(tLoadErrorMessage(-1, Errors(1), true).find(L"FAILED\n"), 0u);
  EXPECT_FALSE(tLoadMessageIsError(1, false));
  EXPECT_TRUE(tLoadMessageIsError(1, true));
  EXPECT_TRUE(tLoadMessageIsError(-1, false));
}

// A merge is told under the merge's headlines; one that stopped part-way
// is a failed merge, never an incomplete document.
TEST_F(ReportsTest, AMergeIsToldAsAMerge) {
  const struct {
    int result;
    std::vector<std::wstring> errors;
    bool incomplete;
    const wchar_t* headline;
  } cases[] = {
      {1, Errors(1), false, L"MERGEWARNINGS\n"}, {-1, Errors(1), false, L"MERGEFAILED\n"},
      {0, {}, false, L"MERGENOREASON\n"},       {1, Errors(1), true, L"MERGEFAILED\n"},
  };
  for (const auto& c : cases) {
    const std::wstring text =
        tLoadErrorMessage(c.result, c.errors, c.incomplete, true, false, L"kept", teLoadKind::Merge);
    EXPECT_EQ(text.find(c.headline), 0u) << tToUTF8(text);
    EXPECT_NE(text.find(L"\nkept\n"), std::wstring::npos) << tToUTF8(text);
  }
}

// An incomplete load says what happened: one that stopped at a fatal
// error says so (its error's line and column show how far reading got);
// one read to its end that left an external entity out does not claim
// reading stopped anywhere.
TEST_F(ReportsTest, AnIncompleteLoadSaysWhetherReadingStopped) {
  testsupport::tcScopedTranslation localised("DOC_LOAD_PARTS_NOT_READ", L"PARTS\n");
  tcServiceDoubles services;
  testsupport::TempDir dir;
  testsupport::ScopedEnv home("HOME", dir.path());
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", dir.file("config"));
  const struct {
    const char* what;
    std::string content;
    const wchar_t* headline;
  } cases[] = {
      {"an external entity not read",
       "<!DOCTYPE tmx [<!ENTITY ext SYSTEM \"missing.txt\">]><tmx version=\"1.4\"><header/><body><tu><tuv "
       "xml:lang=\"en\"><seg>See &ext;</seg></tuv></tu><tu><tuv xml:lang=\"en\"><seg>two</seg></tuv></tu></body></tmx>",
       L"PARTS\n"},
      {"a file broken part way",
       "<tmx version=\"1.4\"><header/><body><tu><tuv xml:lang=\"en\"><seg>one</seg></tuv></tu><tu><tuv "
       "xml:lang=\"en\"><seg>two</target>",
       L"INCOMPLETE\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("in.tmx");
    testsupport::WriteFile(path, c.content);
    tcTMXImporter io;
    tcDocument doc;
    io.AttachDoc(&doc);
    io.OpenDatasource(tFromUTF8(path));
    int counter = 0;
    ASSERT_EQ(0, io.LoadDictionary(counter));
    tcTestReporter told;
    tTellLoadOutcome(told, 1, io, tFromUTF8(path));
    const std::vector<std::wstring> shown = told.Texts(teReportSeverity::Error);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(0u, shown[0].find(c.headline)) << tToUTF8(shown[0]);
    io.DetachDoc();
  }
}

TEST_F(ReportsTest, SaveMessageCarriesTheResultAndTheErrors) {
  EXPECT_EQ(tSaveErrorMessage(-3, {}), L"SAVEERR -3");
  const std::wstring m = tSaveErrorMessage(-1, Errors(10));
  EXPECT_EQ(m.find(L"FAILEDFOR\n\n1.\tproblem 1\n"), 0u) << "the reasons, no error's number";
  EXPECT_NE(m.find(L"MORE 10"), std::wstring::npos);
}

TEST_F(ReportsTest, ReportFileListsEveryError) {
  testsupport::TempDir dir;
  tcIO io;
  for (const std::wstring& e : Errors(9)) io.AddLoadProblem(teReportSeverity::Error, e);
  const wxDateTime when(1, wxDateTime::Feb, 2026, 13, 4);
  const std::wstring path = SaveLoadErrorReport(L"/x/terms:1.nomyra", &io, dir.wpath(), when);
  ASSERT_FALSE(path.empty());
  EXPECT_NE(path.find(L"Load error report (_x_terms_1.nomyra) (2026-02-01 13h04).txt"), std::wstring::npos) << path;
  const std::string text = testsupport::ReadFile(std::string(path.begin(), path.end()));
  EXPECT_EQ(text.find("LOAD ERROR REPORT: \"" + std::string(path.begin(), path.end()) + "\"\n\n"), 0u);
  for (int i = 1; i <= 9; ++i) EXPECT_NE(text.find("problem " + std::to_string(i) + "\n"), std::string::npos);
  EXPECT_TRUE(SaveLoadErrorReport(L"x", nullptr, dir.wpath(), when).empty());
  EXPECT_TRUE(SaveLoadErrorReport(L"x", &io, dir.wpath() + L"/missing", when).empty());
}

// Two loads of one data source that fail within a minute leave two
// reports: the second does not replace the first.
TEST_F(ReportsTest, AReportOfTheSameMinuteReplacesNoEarlierOne) {
  testsupport::TempDir dir;
  const wxDateTime when(1, wxDateTime::Feb, 2026, 13, 4);
  std::vector<std::wstring> paths;
  for (const wchar_t* problem : {L"the first problem", L"the second problem"}) {
    tcIO io;
    io.AddLoadProblem(teReportSeverity::Error, problem);
    paths.push_back(SaveLoadErrorReport(L"/x/terms.nomyra", &io, dir.wpath(), when));
  }
  const std::wstring stem = dir.wpath() + L"/Load error report (_x_terms.nomyra) (2026-02-01 13h04)";
  EXPECT_EQ((std::vector<std::wstring>{stem + L".txt", stem + L" (2).txt"}), paths);
  EXPECT_NE(testsupport::ReadFile(tToUTF8(stem + L".txt")).find("the first problem"), std::string::npos);
  EXPECT_NE(testsupport::ReadFile(tToUTF8(stem + L" (2).txt")).find("the second problem"), std::string::npos);
}

// A report the disk can't take is not left cut short, and the message
// does not send the user to it.
TEST_F(ReportsTest, AReportTheDiskCannotTakeIsNeitherLeftNorPromised) {
  testsupport::TempDir dir;
  const wxDateTime when(1, wxDateTime::Feb, 2026, 13, 4);
  tcIO io;
  for (const std::wstring& e : Errors(9)) io.AddLoadProblem(teReportSeverity::Error, e);
  {
    testsupport::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.ok());
    EXPECT_EQ(L"", SaveLoadErrorReport(L"/x/terms.nomyra", &io, dir.wpath(), when));
  }
  std::vector<std::wstring> left;
  tFindAllFilesW(left, dir.wpath(), L"*", true);
  EXPECT_TRUE(left.empty()) << tToUTF8(left.empty() ? L"" : left[0]);

  // The end of the load, with the reports folder under a full disk.
  testsupport::ScopedEnv home("HOME", dir.path());
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", dir.file("config"));
  tcTestReporter told;
  {
    testsupport::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.ok());
    tTellLoadOutcome(told, 1, io, L"/x/terms.nomyra");
  }
  const std::vector<std::wstring> shown = told.Texts(teReportSeverity::Warning);
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(shown[0].find(L"REPORT"), std::wstring::npos) << tToUTF8(shown[0]);
  EXPECT_NE(shown[0].find(L"NOTSAVED"), std::wstring::npos) << tToUTF8(shown[0]);
}

// The end of a save, told in one place: nothing for a clean save; else the
// save message once, an error for a failed save and a warning for one that
// went through with problems (it says so and gives no error number: an IO
// that saved answers the entries it wrote), and the problems gone from the
// IO's list. A clean load tells nothing either.
TEST_F(ReportsTest, TheEndOfACallIsToldOnceThroughTheReporter) {
  struct tsCase {
    const char* name;
    int result;
    int problems;
    teReportSeverity severity;  // Plain: nothing told
    const wchar_t* headline;
  } cases[] = {{"saved", 0, 0, teReportSeverity::Plain, L""},
               {"saved with a problem", 0, 1, teReportSeverity::Warning, L"SAVEDBUT\n\n1.\tproblem 1\n"},
               {"saved 3 entries, with a problem", 3, 1, teReportSeverity::Warning, L"SAVEDBUT\n\n1.\tproblem 1\n"},
               {"failed", -1, 0, teReportSeverity::Error, L"SAVEERR -1"},
               {"failed with problems", -2, 2, teReportSeverity::Error, L"FAILEDFOR\n\n1.\tproblem 1\n2.\tproblem 2\n"}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tcIO io;
    for (const std::wstring& e : Errors(c.problems)) io.AddSaveProblem(teReportSeverity::Error, e);
    tcTestReporter told;
    tTellSaveOutcome(told, c.result, &io);
    const bool tells = c.severity != teReportSeverity::Plain;
    const std::vector<std::wstring> shown = tells ? told.Texts(c.severity) : std::vector<std::wstring>();
    EXPECT_EQ(told.Reports().size(), tells ? 1u : 0u);
    ASSERT_EQ(shown.size(), tells ? 1u : 0u);
    if (tells) EXPECT_EQ(shown[0], c.headline);
    EXPECT_EQ(io.GetNumSaveErrors(), 0);
  }
  // A save the user cancelled is told as a notice of what is there now,
  // its problems one a line, without the failure's headline or closing.
  {
    tcIO io;
    io.AddSaveCancelled();
    io.AddSaveProblem(teReportSeverity::Warning, L"Nothing was replaced.");
    tcTestReporter told;
    tTellSaveOutcome(told, -1, &io, L"CLOSING");
    EXPECT_EQ(told.Reports().size(), 1u);
    EXPECT_EQ(told.Texts(teReportSeverity::Info),
              std::vector<std::wstring>{tSaveCancelledText() + L"\nNothing was replaced."});
    EXPECT_EQ(io.GetNumSaveErrors(), 0);
  }
  // Whether a save was cancelled is the IO's state, not its words: in a
  // translated catalogue the cancel is still a notice in the catalogue's
  // words, and a failure whose reason reads as the English cancel sentence
  // is still told as a failure.
  testsupport::tcScopedTranslation localised("IO_SAVE_CANCELLED", L"<Speichern abgebrochen>");
  {
    tcIO io;
    io.AddSaveCancelled();
    EXPECT_TRUE(tIsCancelledSave(-1, &io));
    tcTestReporter told;
    tTellSaveOutcome(told, -1, &io, L"CLOSING");
    EXPECT_EQ(told.Texts(teReportSeverity::Info), std::vector<std::wstring>{L"<Speichern abgebrochen>"});
    EXPECT_TRUE(told.Texts(teReportSeverity::Error).empty());
    EXPECT_FALSE(io.IsSaveCancelled()) << "told, the state goes with the problems";
  }
  {
    tcIO io;
    io.AddSaveProblem(teReportSeverity::Error, L"Saving was cancelled before it completed: nothing was saved.");
    EXPECT_FALSE(tIsCancelledSave(-1, &io));
    tcTestReporter told;
    tTellSaveOutcome(told, -1, &io);
    EXPECT_TRUE(told.Texts(teReportSeverity::Info).empty());
    ASSERT_EQ(told.Texts(teReportSeverity::Error).size(), 1u);
    EXPECT_EQ(told.Texts(teReportSeverity::Error)[0],
              L"FAILEDFOR\n\n1.\tSaving was cancelled before it completed: nothing was saved.\n");
  }
  tcIO io;
  tcTestReporter told;
  tTellLoadOutcome(told, 1, io, L"/x/terms.nomyra");
  EXPECT_TRUE(told.Reports().empty());
}
