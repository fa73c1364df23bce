// File > Export with the online exporter: the options page reads the
// preferences, the run writes its SQL files and, for a trusted document,
// posts them to the receiving script.
#include <gtest/gtest.h>

#include "app/Preferences.h"
#include "fendcore/app/AppContext.h"
#include "export/OnlineSettings.h"
#include "export/OnlineUpload.h"
#include "export/SQLOutputFiles.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/script/Trust.h"
#include "support/LoopbackServer.h"
#include "FrameTestFixture.h"

namespace {

class FrameOnlinePublishTest : public FrameTestFixture {};

TEST_F(FrameOnlinePublishTest, ExportWritesTheFilesAndPostsThemForATrustedDocument) {
  tcLoopbackServer server([](const tsHttpRequest&) { return tcLoopbackServer::Answer(200, "<result>Success</result>"); });
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  const std::wstring out = m_dir.wpath() + L"/online";
  tOptions()->SetString(kOnlineGroup, L"OutputFolder", out);
  tOptions()->SetString(kOnlineGroup, L"PublishURL", server.BaseW() + L"/r.php");
  tOptions()->SetString(kOnlineGroup, L"TablePrefix", L"pub_");
  tOptions()->SetBool(kOnlineGroup, L"OutputDeleteEntries", false);
  services->windows->opens = false;

  // Unattended, an untrusted document's files are written but not sent.
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"online");
  ASSERT_TRUE(tFileExists(out + L"/db0001_utf8.sql"));
  EXPECT_TRUE(tFileExists(out + L"/styles.css"));
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(WarnedAbout(L"Upload skipped: the document is not trusted"));
  // The run says that it is done and where its files are.
  size_t written = 0;
  while (tFileExists(out + L"/" + tcSQLOutputFiles::FileName(static_cast<int>(written) + 1))) ++written;
  EXPECT_TRUE(WarnedAbout(L"Online publishing completed: " + std::to_wstring(written) + L" SQL files written to " + out));
  std::string all;
  for (int n = 1; tFileExists(out + L"/" + tcSQLOutputFiles::FileName(n)); ++n)
    all += testsupport::ReadFile(tToUTF8(out + L"/" + tcSQLOutputFiles::FileName(n)));
  EXPECT_NE(all.find("INSERT INTO `pub_e` VALUES ("), std::string::npos);
  EXPECT_NE(all.find("INSERT INTO `pub_i` VALUES"), std::string::npos);

  tcLuaTrust::SetTrustAllDocuments(true);
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"online");
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_FALSE(server.Requests().empty());
  EXPECT_TRUE(WarnedAbout(L"Publish completed successfully!"));
  EXPECT_EQ(tCurrentUploadMonitor(), nullptr);

  // Without an address the files are only written, and the run says so.
  Warnings().clear();
  tOptions()->SetString(kOnlineGroup, L"PublishURL", L"");
  const size_t requests = server.Requests().size();
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"online");
  EXPECT_EQ(server.Requests().size(), requests);
  EXPECT_TRUE(WarnedAbout(L"Online publishing completed: ")) << "files only";
}

}  // namespace
