// Backup and report file names, the automatic-backup interval and its
// countdown.
#include <gtest/gtest.h>
#include <wx/filefn.h>

#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "frame/FileNames.h"
#include "support/TestSupport.h"

namespace {
wxDateTime When() { return wxDateTime(7, wxDateTime::Mar, 2026, 9, 5); }
size_t Bytes(const std::wstring& s) { return tToUTF8(s).size(); }
}  // namespace

TEST(BackupNames, AutomaticAndManualNames) {
  EXPECT_EQ(tAutoBackupFileName(L"My terms", When()), L"AutoBackup 2026-03-07 My terms.nomyra");
  EXPECT_EQ(tManualBackupFileName(L"My terms", When()), L"Backup 2026-03-07 My terms.nomyra");
  EXPECT_EQ(tManualBackupFolderName(L"My terms", When(), L"  before import "), L"My terms (2026-03-07 09h05) before import");
  EXPECT_EQ(tManualBackupFolderName(L"My terms", When(), L"   "), L"My terms (2026-03-07 09h05)");
  // Characters that file names cannot hold.
  EXPECT_EQ(tAutoBackupFileName(L"a/b:c?", When()), L"AutoBackup 2026-03-07 a_b_c_.nomyra");
}

TEST(BackupNames, LongNamesAreCutByBytesAndKeepTheirExtension) {
  const std::wstring longName(300, L'\u00e9');  // two bytes each
  const std::wstring autoName = tAutoBackupFileName(longName, When());
  EXPECT_LE(Bytes(autoName), 255u);
  EXPECT_EQ(autoName.substr(autoName.size() - 7), L".nomyra");
  const std::wstring cjk(200, L'\u8a9e');  // three bytes each, 200 characters
  const std::wstring manual = tManualBackupFileName(cjk, When());
  EXPECT_LE(Bytes(manual), 255u);
  EXPECT_EQ(manual.substr(manual.size() - 7), L".nomyra");
  const std::wstring report = tLoadErrorReportFileName(std::wstring(400, L'x'), When());
  EXPECT_LE(Bytes(report), 255u);
  EXPECT_NE(report.find(L"(2026-03-07 09h05).txt"), std::wstring::npos) << report;
}

TEST(BackupNames, DocumentNameFromTheRootTitle) {
  tcDocument doc;
  EXPECT_EQ(tBackupDocumentName(&doc), L"Unnamed");
  EXPECT_EQ(tBackupDocumentName(nullptr), L"Unnamed");
  doc.CreateEmptyTermDTD();
  doc.CreateDoc(L"");
  ASSERT_NE(doc.GetDictionary(), nullptr);
  EXPECT_EQ(tBackupDocumentName(&doc), L"Unnamed");
  doc.GetDictionary()->SetName(L"Law terms");
  EXPECT_EQ(tBackupDocumentName(&doc), L"Law terms");
}

TEST(BackupNames, FreeFolderNamesGetANumber) {
  testsupport::TempDir dir;
  EXPECT_EQ(tFreeFolderName(dir.wpath(), L"B (x)"), L"B (x)");
  ASSERT_TRUE(wxMkdir(dir.file("B (x)")));
  EXPECT_EQ(tFreeFolderName(dir.wpath(), L"B (x)"), L"B (x) (2)");
  ASSERT_TRUE(wxMkdir(dir.file("B (x) (2)")));
  EXPECT_EQ(tFreeFolderName(dir.wpath(), L"B (x)"), L"B (x) (3)");
}

TEST(BackupNames, FolderSettingAndFallback) {
  EXPECT_EQ(tBackupFolder(L"", L"/app/"), L"/app/Backups");
  EXPECT_EQ(tBackupFolder(L"/b/", L"/app/"), L"/b");
  EXPECT_EQ(tBackupFolder(L"/b", L"/app/"), L"/b");
}

TEST(AutoBackup, IntervalRepairAndCountdown) {
  const std::pair<long, int> intervals[] = {{59, 3600}, {60, 60}, {86400, 86400}, {86401, 3600}, {-5, 3600}, {900, 900}};
  for (const auto& c : intervals) EXPECT_EQ(tAutoBackupIntervalSeconds(c.first), c.second) << c.first;
  const long interval = 3600 * 1000L;
  EXPECT_EQ(tAutoBackupCountdown(interval, interval - 25000), 0);  // not yet
  EXPECT_EQ(tAutoBackupCountdown(interval, interval - 24999), 25);
  EXPECT_EQ(tAutoBackupCountdown(interval, interval - 1), 1);
  EXPECT_EQ(tAutoBackupCountdown(interval, interval), 0);  // due: the backup runs
  EXPECT_EQ(tAutoBackupCountdown(interval, 1000), 0);
}
