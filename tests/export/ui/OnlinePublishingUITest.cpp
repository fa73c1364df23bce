// The online options page and the upload progress window on a real display.
#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>

#include <cstring>

#include "common/PreferenceStore.h"
#include "common/ui/PropertiesDialogs.h"
#include "export/OnlineExportOptions.h"
#include "export/OnlineSettings.h"
#include "export/OnlineUpload.h"
#include "export/ui/DlgQueueProgress.h"
#include "export/ui/OnlineExportOptionsPage.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "search/ui/FieldList.h"
#include "support/LoopbackServer.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

TEST(OnlineExportPage, FieldsStartExcludedAndOKReadsTheSettings) {
  tcProperties store;
  tcOnlineExportController::InitLocalSettings(&store, L"/docs");
  store.SetInt(kOnlineGroup, L"TitleID", 9);
  tSetPreferenceStore(&store);
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"d");
  tcElement* lemma = doc.GetDTD()->GetElementByID(4);
  tcAttribute* sound = lemma->AddAttribute(L"Sound", ATTR_CDATA, ATTRDEF_SOUNDFILE);
  tcAttribute* gloss = lemma->AddAttribute(L"Gloss");
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "t", wxDefaultPosition, wxSize(900, 500));
  SOnlineExportOptions record;
  COnlineExportOptions* page = new COnlineExportOptions(frame, &record, &doc);
  frame->Show();
  EXPECT_EQ(page->GetFieldList()->GetId(), COnlineExportOptions::FieldListId());
  EXPECT_TRUE(record.ExcludedAttributes.count(sound));
  EXPECT_FALSE(record.ExcludedAttributes.count(gloss));
  EXPECT_FALSE(page->GetFieldList()->GetCheckList()->GetToolTipText().empty());
  EXPECT_GE(page->GetSettingsPanel()->GetRowCount(), 35);
  // Unchecking and checking a field again gives the same record.
  const std::set<const tcAttribute*> before = record.ExcludedAttributes;
  page->GetFieldList()->UncheckField(lemma, gloss);
  EXPECT_TRUE(record.ExcludedAttributes.count(gloss));
  wxCheckListBox* list = page->GetFieldList()->GetCheckList();
  for (unsigned i = 0; i < list->GetCount(); ++i)
    if (list->GetString(i).Contains("Gloss")) {
      list->Check(i, true);
      wxCommandEvent e(wxEVT_CHECKLISTBOX, list->GetId());
      e.SetInt((int)i);
      e.SetEventObject(list);
      list->GetEventHandler()->ProcessEvent(e);
    }
  EXPECT_EQ(record.ExcludedAttributes, before);
  page->OnOK();
  EXPECT_EQ(record.nTitleID, 9);
  EXPECT_EQ(record.Suffixes, (std::vector<std::wstring>{L"!", L"?"}));
  EXPECT_EQ(record.Replacements.size(), 55u);
  // Deleted now, not at the next idle time: its field list points into the
  // document, which goes with the test, and a later test's structure change
  // reached the list.
  delete frame;
  tSetPreferenceStore(nullptr);
}

// As a page of the export dialog's book, chosen after the first, the page
// is laid out without GTK's warnings on the standard error: its settings
// list was laid out at the default size, without room for its scroll bars,
// before the page's own layout.
TEST(OnlineExportPage, ShowsAsAPageWithoutToolkitWarnings) {
  tcProperties store;
  tcOnlineExportController::InitLocalSettings(&store, L"/docs");
  tSetPreferenceStore(&store);
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"d");
  std::string printed;
  {
    testsupport::StderrCapture capture;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "t", wxDefaultPosition, wxSize(900, 500));
    auto* book = new wxNotebook(frame, wxID_ANY);
    book->AddPage(new wxPanel(book), "General", true);
    SOnlineExportOptions record;
    COnlineExportOptions* page = new COnlineExportOptions(book, &record, &doc);
    book->AddPage(page, "Online export options", false);
    frame->Show();
    EXPECT_TRUE(uitest::PumpUntil([&] { return book->IsShownOnScreen(); }, 5000));
    book->SetSelection(1);
    EXPECT_TRUE(uitest::PumpUntil([&] { return page->IsShownOnScreen(); }, 5000));
    wxStopWatch settle;
    uitest::PumpUntil([&] { return settle.Time() > 300; }, 2000);
    printed = capture.Text();
    delete frame;
  }
  tSetPreferenceStore(nullptr);
  EXPECT_EQ(printed.find("Gtk-CRITICAL"), std::string::npos) << printed;
}

TEST(OnlineUploadWindow, ShowsTheCountAndClosesWhenDone) {
  tcServiceDoubles doubles;
  doubles.windows->opens = false;
  int n = 0;
  tcLoopbackServer server([&n](const tsHttpRequest&) {
    return tcLoopbackServer::Answer(200, ++n == 2 ? "<result>Fail</result>" : "<result>Success</result>");
  });
  testsupport::TempDir dir;
  std::vector<std::wstring> files;
  for (const char* name : {"db0001_utf8.sql", "db0002_utf8.sql", "db0003_utf8.sql"}) {
    testsupport::WriteFile(dir.file(name), "SELECT 1;\n");
    files.push_back(dir.wpath() + L"/" + std::wstring(name, name + std::strlen(name)));
  }
  SOnlineExportOptions o;
  o.sPublishURL = server.BaseW() + L"/r.php";
  // The window request opens the progress window as the program does.
  doubles.windows->opens = true;
  ASSERT_EQ(tUploadSQLFiles(files, o, 5, 30), 3u);
  // Its title and its button in the interface's language.
  testsupport::tcScopedTranslation german({{"PUBLISH_PROGRESS_TITLE", L"HOCHLADEN L\u00c4UFT - BITTE WARTEN"},
                                           {"DIALOG_CANCEL", L"Abbrechen"}});
  ASSERT_TRUE(tOpenOnlineUploadProgress());
  CDlgQueueProgress* dlg = tCurrentQueueProgressDialog();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->GetTitle(), wxString(L"HOCHLADEN L\u00c4UFT - BITTE WARTEN"));
  const wxWindow* cancel = dlg->FindWindow(wxID_CANCEL);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->GetLabel(), wxT("Abbrechen"));
  std::wstring last;
  dlg->Bind(wxEVT_TIMER, [&last, dlg](wxTimerEvent& e) {
    dlg->OnTimer(e);
    last = dlg->GetStatus()->GetValue().ToStdWstring();
  });
  ASSERT_TRUE(uitest::PumpUntil([] { return tCurrentUploadMonitor() == nullptr; }, 60000))
      << "the upload did not end within 60 s";
  tWaitForExistingExportToFinish();
  EXPECT_EQ(tCurrentUploadMonitor(), nullptr);
  EXPECT_EQ(tCurrentQueueProgressDialog(), nullptr);
  EXPECT_NE(last.find(L"3/3 (Succeeded: 2; Failed: 1)"), std::wstring::npos) << last;
}

}  // namespace
