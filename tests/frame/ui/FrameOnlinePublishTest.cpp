// File > Export with the online exporter: the options page reads the
// preferences, the run writes its SQL files and, for a trusted document,
// posts them to the receiving script.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

#include "app/Preferences.h"
#include "app/ui/MessageBoxDialog.h"
#include "fendcore/app/AppContext.h"
#include "export/OnlineSettings.h"
#include "export/OnlineUpload.h"
#include "export/SQLOutputFiles.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/script/Trust.h"
#include "support/LoopbackServer.h"
#include "support/WxTestEnvironment.h"
#include "FrameTestFixture.h"

namespace {

class FrameOnlinePublishTest : public FrameTestFixture {
 protected:
  // The sample open, publishing to the server from the output folder
  // (returned), with no progress window.
  std::wstring PublishTo(const tcLoopbackServer& server) {
    frame->Documents().OpenDocument(sample, true, true);
    EXPECT_NE(tApp()->GetCurrentDoc(), nullptr);
    const std::wstring out = m_dir.wpath() + L"/online";
    tOptions()->SetString(kOnlineGroup, L"OutputFolder", out);
    tOptions()->SetString(kOnlineGroup, L"PublishURL", server.BaseW() + L"/r.php");
    services->windows->opens = false;
    return out;
  }
};

TEST_F(FrameOnlinePublishTest, ExportWritesTheFilesAndPostsThemForATrustedDocument) {
  tcLoopbackServer server([](const tsHttpRequest&) { return tcLoopbackServer::Answer(200, "<result>Success</result>"); });
  const std::wstring out = PublishTo(server);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tOptions()->SetString(kOnlineGroup, L"TablePrefix", L"pub_");
  tOptions()->SetBool(kOnlineGroup, L"OutputDeleteEntries", false);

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

  // Unattended, a run into the folder that holds these files replaces none
  // of them and says so; they are replaced once the user has cleared them.
  tcLuaTrust::SetTrustAllDocuments(true);
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"online");
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(WarnedAbout(L"This online publishing run wrote nothing: "));
  std::string still;
  for (int n = 1; tFileExists(out + L"/" + tcSQLOutputFiles::FileName(n)); ++n)
    still += testsupport::ReadFile(tToUTF8(out + L"/" + tcSQLOutputFiles::FileName(n)));
  EXPECT_EQ(still, all);
  ASSERT_TRUE(tRmDir(out, true));
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"online");
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_FALSE(server.Requests().empty());
  EXPECT_TRUE(WarnedAbout(L"Publish completed successfully!"));
  EXPECT_EQ(tCurrentUploadMonitor(), nullptr);

  // Without an address the files are only written, and the run says so.
  Warnings().clear();
  tOptions()->SetString(kOnlineGroup, L"PublishURL", L"");
  const size_t requests = server.Requests().size();
  ASSERT_TRUE(tRmDir(out, true));
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"online");
  EXPECT_EQ(server.Requests().size(), requests);
  EXPECT_TRUE(WarnedAbout(L"Online publishing completed: ")) << "files only";
}

// File > Export of a publish whose files can't be sent: the user gets one
// message, which says what failed and that nothing was sent, and no other
// box after it. An archive that can't be written (a folder in the place of
// the first file's that has commands) stops the sending.
TEST_F(FrameOnlinePublishTest, AFailedPublishShowsOneMessage) {
  tcLoopbackServer server([](const tsHttpRequest&) { return tcLoopbackServer::Answer(200, "<result>Success</result>"); });
  const std::wstring out = PublishTo(server);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  // An untrusted document's files are written and not sent: the run shows
  // which file is the first to be sent.
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"online");
  int first = 1;
  while (tFileExists(out + L"/" + tcSQLOutputFiles::FileName(first)) &&
         tGetFileSizeW(out + L"/" + tcSQLOutputFiles::FileName(first)) <= 0)
    ++first;
  const std::wstring blocked = out + L"/" + tcSQLOutputFiles::FileName(first) + L".zip";
  // The first run's files cleared (another run would not replace them).
  ASSERT_TRUE(tRmDir(out, true));
  ASSERT_TRUE(tEnsureFolderTreeExists(blocked));
  services->messages->shown.clear();

  tcLuaTrust::SetTrustAllDocuments(true);
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"online");
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_TRUE(server.Requests().empty());
  std::string shown;
  for (const std::wstring& t : services->messages->Texts()) shown += tToUTF8(t) + "\n";
  ASSERT_EQ(services->messages->shown.size(), 1u) << shown;
  const std::wstring& told = services->messages->shown[0].text;
  EXPECT_EQ(told.rfind(L"Online publishing stopped: nothing was sent, as " + blocked + L" could not be written", 0), 0u)
      << shown;
  EXPECT_NE(told.find(L" SQL files written are in " + out), std::wstring::npos) << shown;
  EXPECT_NE(services->messages->shown[0].style & tMB_ICON_ERROR, 0) << "told as an error";
  EXPECT_EQ(tCurrentUploadMonitor(), nullptr);
  // The message as the program's box shows it.
  tcMessageBox box(told, services->messages->shown[0].caption, services->messages->shown[0].style, frame);
  frame->Hide();  // without a window manager it may stay above the box
  box.Show();
  uitest::Screenshot(&box, "online_publish_failed.png");
  box.Hide();
  frame->Show();
}

// File > Export of a publish into a folder that holds a file of the user's
// under a name the run writes (a style sheet of his own): he is asked once,
// No writes nothing and leaves his file, Yes writes the run.
TEST_F(FrameOnlinePublishTest, AFileOfTheUsersInTheFolderIsReplacedOnlyWhenHeAgrees) {
  tcLoopbackServer server([](const tsHttpRequest&) { return tcLoopbackServer::Answer(200, "<result>Success</result>"); });
  const std::wstring out = PublishTo(server);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tOptions()->SetString(kOnlineGroup, L"PublishURL", L"");
  ASSERT_TRUE(tEnsureFolderTreeExists(out));
  testsupport::WriteFile(tToUTF8(out + L"/styles.css"), "body { color: navy }\n");
  tApp()->SetNoUserInteraction(false);
  // The export options dialog of each run taken as it is.
  const auto ok = [](wxDialog* d) { d->EndModal(wxID_OK); };
  uitest::ModalAnswers options({ok, ok});
  services->messages->answers = {wxNO};
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"online");
  ASSERT_EQ(services->messages->asked.size(), 1u);
  const tcRecordingMessages::tsShown question = services->messages->asked[0];
  EXPECT_NE(question.text.find(L"writes 1 file into " + out + L" that is there already (styles.css)"),
            std::wstring::npos)
      << tToUTF8(question.text);
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(out + L"/styles.css")), "body { color: navy }\n");
  EXPECT_FALSE(tFileExists(out + L"/" + tcSQLOutputFiles::FileName(1)));
  EXPECT_TRUE(WarnedAbout(L"This online publishing run wrote nothing: 1 file of the names it writes is there already in " +
                          out));

  services->messages->asked.clear();
  services->messages->answers = {wxYES};
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"online");
  tApp()->SetNoUserInteraction(true);
  EXPECT_EQ(options.titles.size(), 2u);
  EXPECT_EQ(services->messages->asked.size(), 1u);
  EXPECT_NE(testsupport::ReadFile(tToUTF8(out + L"/styles.css")), "body { color: navy }\n");
  EXPECT_TRUE(tFileExists(out + L"/" + tcSQLOutputFiles::FileName(1)));
  EXPECT_TRUE(server.Requests().empty());

  // The question as the program asks it (a message box of its buttons).
  uitest::ModalAnswers shot({[](wxDialog* d) {
    uitest::Screenshot(d, "online_publish_replace_question.png");
    d->EndModal(wxID_NO);
  }});
  wxGenericMessageDialog box(frame, wxString(question.text), wxString(question.caption), question.style);
  frame->Hide();  // without a window manager it may stay above the box
  EXPECT_EQ(box.ShowModal(), wxID_NO);
  frame->Show();
}

}  // namespace
