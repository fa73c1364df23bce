// Backup and report file names, the automatic-backup interval and its
// countdown.
#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <sys/stat.h>

#include <set>
#include <vector>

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
  const std::wstring file = L"/home/ines/Terms/My terms.nomyra";
  const std::wstring fp = tBackupSourceFingerprint(file);
  EXPECT_EQ(tAutoBackupFileName(L"My terms", file, When()),
            L"AutoBackup 2026-03-07 09h05m00 My terms (My terms.nomyra " + fp + L").nomyra");
  EXPECT_EQ(tAutoBackupFileName(L"My terms", L"", When()), L"AutoBackup 2026-03-07 09h05m00 My terms (not saved).nomyra");
  EXPECT_EQ(tManualBackupFileName(L"My terms", When()), L"Backup 2026-03-07 My terms.nomyra");
  EXPECT_EQ(tManualBackupFolderName(L"My terms", When(), L"  before import "), L"My terms (2026-03-07 09h05) before import");
  EXPECT_EQ(tManualBackupFolderName(L"My terms", When(), L"   "), L"My terms (2026-03-07 09h05)");
  // Characters that file names cannot hold.
  EXPECT_EQ(tAutoBackupFileName(L"a/b:c?", L"", When()), L"AutoBackup 2026-03-07 09h05m00 a_b_c_ (not saved).nomyra");
}

// What names the data source: never a user or a password.
TEST(BackupNames, TheDataSourceIsNamedWithoutItsSecrets) {
  const struct {
    const wchar_t* datasource;
    const wchar_t* label;
  } cases[] = {
      {L"/home/ines/Terms/plant.tbx", L"plant.tbx"},
      {L"Driver=SQLite3;Database=/srv/terms/shared.sqlite|tb_", L"shared.sqlite tb_"},
      {L"Driver=PostgreSQL Unicode;Servername=db1;Port=5432;Database=terms;UID=anna;PWD={p|w;d}|zv_", L"terms zv_"},
      {L"Driver=MariaDB Unicode;Server=db2;Database=terms;User=anna;Password=secret|zv_", L"terms zv_"},
      {L"Driver=PostgreSQL Unicode;Database=/srv/t/terms;PWD={anna|b/c}", L"terms"},
      {L"NomyraTerms|rc_", L"NomyraTerms rc_"},
      {L"http://anna:secret@terms.example:8080/docs/law/", L"terms.example:8080/docs/law"},
      {L"", L"not saved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.datasource));
    EXPECT_EQ(tBackupSourceLabel(c.datasource), c.label);
    const std::wstring name = tAutoBackupFileName(L"Unnamed", c.datasource, When());
    for (const wchar_t* secret : {L"secret", L"p|w", L"p_w", L"anna"}) EXPECT_EQ(name.find(secret), std::wstring::npos) << tToUTF8(name);
  }
  EXPECT_EQ(tBackupSourceFingerprint(L""), L"");
  EXPECT_EQ(tBackupSourceFingerprint(L"/a/plant.tbx").size(), 8u);
}

// No two backups of different documents, data sources or seconds share a
// name; the same document, source and second do (the file claim tells them
// apart).
TEST(BackupNames, EveryDocumentSourceAndSecondHasANameOfItsOwn) {
  const wxDateTime later = When() + wxTimeSpan::Seconds(1);
  const std::wstring pg1 = L"Driver=PostgreSQL Unicode;Servername=db1;Database=terms;UID=anna|zv_";
  const std::wstring pg2 = L"Driver=PostgreSQL Unicode;Servername=db2;Database=terms;UID=anna|zv_";
  const std::wstring maria = L"Driver=MariaDB Unicode;Server=db2;Database=terms;User=anna|zv_";
  const std::vector<std::wstring> names = {
      tAutoBackupFileName(L"Unnamed", pg1, When()),
      tAutoBackupFileName(L"Unnamed", pg1, later),
      tAutoBackupFileName(L"Unnamed", pg2, When()),
      tAutoBackupFileName(L"Unnamed", maria, When()),
      tAutoBackupFileName(L"Unnamed", pg1 + L"x", When()),
      tAutoBackupFileName(L"Law", L"/a/law.nomyra", When()),
      tAutoBackupFileName(L"Law", L"/b/law.nomyra", When()),
      tAutoBackupFileName(L"Law", L"", When()),
      tAutoBackupFileName(L"Unnamed", L"", When()),
  };
  const std::set<std::wstring> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), names.size());
  EXPECT_EQ(tAutoBackupFileName(L"Unnamed", pg1, When()), names[0]);
  // The password is not part of what tells sources apart.
  EXPECT_EQ(tBackupSourceFingerprint(L"Driver=X;Database=t;PWD=one|p"), tBackupSourceFingerprint(L"Driver=X;Database=t;PWD=two|p"));
}

TEST(BackupNames, LongNamesAreCutByBytesAndKeepTheirExtension) {
  const std::wstring longName(300, L'\u00e9');  // two bytes each
  const std::wstring source = L"Driver=SQLite3;Database=/srv/shared.sqlite|tb_";
  const std::wstring autoName = tAutoBackupFileName(longName, source, When());
  EXPECT_LE(Bytes(autoName), 255u);
  EXPECT_LE(autoName.size(), 207u);
  EXPECT_EQ(autoName.substr(autoName.size() - 7), L".nomyra");
  EXPECT_EQ(autoName.rfind(L"AutoBackup 2026-03-07 09h05m00 ", 0), 0u) << tToUTF8(autoName);
  EXPECT_NE(autoName.find(L" (shared.sqlite tb_ " + tBackupSourceFingerprint(source) + L").nomyra"), std::wstring::npos)
      << "the name gives way, the source stays: " << tToUTF8(autoName);
  const std::wstring cjkAuto = tAutoBackupFileName(std::wstring(200, L'\u8a9e'), source, When());
  EXPECT_LE(Bytes(cjkAuto), 255u);
  EXPECT_NE(cjkAuto.find(L"tb_ "), std::wstring::npos) << tToUTF8(cjkAuto);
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

// A claimed folder is new: each claim makes the folder it names (two
// instances' backups of one minute get one each), a file of the name is
// passed over and left as it is, and no folder that can be made is none.
TEST(BackupNames, AClaimedFolderIsAlwaysANewOne) {
  testsupport::TempDir dir;
  EXPECT_EQ(tClaimNewFolder(dir.wpath(), L"B (x)"), L"B (x)");
  EXPECT_TRUE(tFolderExists(dir.wpath() + L"/B (x)"));
  testsupport::WriteFile(dir.file("B (x)/Backup.nomyra"), "first");
  EXPECT_EQ(tClaimNewFolder(dir.wpath(), L"B (x)"), L"B (x) (2)");
  testsupport::WriteFile(dir.file("B (x) (3)"), "a file");
  EXPECT_EQ(tClaimNewFolder(dir.wpath(), L"B (x)"), L"B (x) (4)");
  EXPECT_EQ(testsupport::ReadFile(dir.file("B (x)/Backup.nomyra")), "first");
  EXPECT_EQ(testsupport::ReadFile(dir.file("B (x) (3)")), "a file");
  EXPECT_TRUE(tFolderExists(dir.wpath() + L"/B (x) (4)"));
  EXPECT_EQ(tClaimNewFolder(dir.wpath() + L"/missing", L"B"), L"");
  EXPECT_FALSE(tFolderExists(dir.wpath() + L"/missing"));
}

// A name too long for the file system is cut to fit, and the number a taken
// one is given stays on whole: the stem gives way, so each try is new.
TEST(BackupNames, ALongNameIsCutAndKeepsItsNumber) {
  testsupport::TempDir dir;
  for (const std::wstring& label : {std::wstring(300, L'x'), std::wstring(140, L'\u00e9') + L"y", std::wstring(252, L'z')}) {
    std::vector<std::wstring> folders;
    for (int i = 0; i < 3; ++i) folders.push_back(tClaimNewFolder(dir.wpath(), label));
    for (const std::wstring& name : folders) {
      ASSERT_FALSE(name.empty()) << "the folder for a label of " << label.size() << " characters";
      EXPECT_LE(Bytes(name), 255u);
      EXPECT_TRUE(tFolderExists(dir.wpath() + L"/" + name));
    }
    EXPECT_EQ(folders[1].substr(folders[1].size() - 4), L" (2)");
    EXPECT_EQ(folders[2].substr(folders[2].size() - 4), L" (3)");
    std::vector<std::wstring> files;
    for (int i = 0; i < 3; ++i) files.push_back(tClaimNewFile(dir.wpath(), label + L".nomyra"));
    for (const std::wstring& path : files) {
      ASSERT_FALSE(path.empty()) << "the file for a label of " << label.size() << " characters";
      EXPECT_LE(Bytes(path.substr(dir.wpath().size() + 1)), 255u);
      EXPECT_EQ(path.substr(path.size() - 7), L".nomyra");
    }
    EXPECT_EQ(files[1].substr(files[1].size() - 11), L" (2).nomyra");
    EXPECT_EQ(files[2].substr(files[2].size() - 11), L" (3).nomyra");
  }
}

// A claimed file is new: an existing file of that name keeps its content,
// and the claim takes the next free number.
TEST(BackupNames, AClaimNeverReusesAFile) {
  testsupport::TempDir dir;
  const std::wstring first = tClaimNewFile(dir.wpath(), L"AutoBackup x.nomyra");
  EXPECT_EQ(first, dir.wpath() + L"/AutoBackup x.nomyra");
  struct stat st;
  ASSERT_EQ(stat(tToUTF8(first).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  testsupport::WriteFile(tToUTF8(first), "edits saved nowhere else");
  EXPECT_EQ(tClaimNewFile(dir.wpath(), L"AutoBackup x.nomyra"), dir.wpath() + L"/AutoBackup x (2).nomyra");
  EXPECT_EQ(tClaimNewFile(dir.wpath(), L"AutoBackup x.nomyra"), dir.wpath() + L"/AutoBackup x (3).nomyra");
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(first)), "edits saved nowhere else");
  EXPECT_EQ(tClaimNewFile(dir.wpath() + L"/missing", L"a.nomyra"), L"") << "no folder: no file";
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
