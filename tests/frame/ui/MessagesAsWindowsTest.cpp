// Messages that export logic sends reach the user as windows: the real main
// window runs the export with the window implementation of the services,
// and every modal dialog that comes up is noted and closed with OK.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <wx/textctrl.h>

#include <wx/choicdlg.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/timer.h>

#include <memory>
#include <string>
#include <vector>

#include "app/SectionWindowOps.h"
#include "app/main/WindowServices.h"
#include "app/ui/MessageBoxDialog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/collate/SortLocale.h"
#include "fendcore/props/Properties.h"
#include "frame/ui/FrameWindow.h"
#include "fendcore/script/Trust.h"
#include "frame/ExportImport.h"
#include "import/WatchFolders.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "FrameTestFixture.h"

namespace {

// Closes every modal dialog with OK as soon as it is up, keeping the text
// of each message box (line breaks of the wrapped text taken out).
class tcModalAnswerer : public wxTimer {
 public:
  tcModalAnswerer() { Start(30); }
  ~tcModalAnswerer() override { Stop(); }
  void Notify() override {
    for (wxWindow* w : wxTopLevelWindows) {
      wxDialog* dialog = dynamic_cast<wxDialog*>(w);
      if (!dialog || !dialog->IsModal()) continue;
      if (dynamic_cast<tcMessageBox*>(dialog)) {
        parents.push_back(dialog->GetParent());
        // A message too long for a label stands in a read-only field.
        wxWindow* text = dialog->FindWindow("message");
        wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(text);
        wxString label = field ? field->GetValue() : text ? text->GetLabel() : wxString();
        label.Replace("\n", " ");
        messages.push_back(label.ToStdWstring());
      } else {
        others.push_back(dialog->GetTitle().ToStdWstring());
      }
      dialog->EndModal(wxID_OK);
    }
  }
  std::vector<std::wstring> messages, others;
  std::vector<wxWindow*> parents;  // of the message boxes
};

class MessagesAsWindowsTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    // The real windows, but every file or folder choice is cancelled.
    tsServices windows = tWindowServices();
    windows.files = services->files;
    m_scope.reset(new tcScopedServices(windows));
  }
  void TearDown() override {
    tApp()->SetNoUserInteraction(true);
    m_scope.reset();
    FrameTestFixture::TearDown();
  }
  std::unique_ptr<tcScopedServices> m_scope;
};

TEST_F(MessagesAsWindowsTest, NothingToExportIsShownInAMessageWindow) {
  frame->Documents().DoFileNew();
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  Warnings().clear();  // what the unattended new document logged
  tApp()->SetNoUserInteraction(false);
  tcModalAnswerer answerer;
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"exportxmlf");
  EXPECT_EQ(answerer.messages, std::vector<std::wstring>{g_LocEngine.FindTranslation("MESSAGE_NOTHING_TO_DO")})
      << "windows other than message boxes: " << answerer.others.size();
  EXPECT_FALSE(WarnedAbout(L"MSG:")) << "the message went to the log instead";
}

// A message that comes up as a document opens, before its window's first
// idle pass (a warning of the open), stays over the main window while it
// waits for the answer: that pass puts the keyboard in the selected
// section, which brings the main window up, so it waits till the message
// is answered and takes the keyboard then.
TEST_F(MessagesAsWindowsTest, AMessageUpAsTheDocumentOpensStaysOverTheMainWindow) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(uitest::ShownDrawn(frame, 5000)) << "the main window did not come up";
  // The window's first idle pass still to come.
  frame->SectionStartupCountdown() = doc->GetNumSections();
  tApp()->SetSelectedSection(0);
  tApp()->SetNoUserInteraction(false);
  int passesLeft = -1;
  uitest::ModalAnswers answers({[&](wxDialog* d) {
    EXPECT_TRUE(uitest::ShownDrawn(d, 5000)) << "the message box did not come up";
    EXPECT_TRUE(uitest::StandsAbove(d, frame)) << "the message box came up under the main window";
    // The idle passes while it waits for the user.
    for (int i = 0; i < 3; ++i) wxTheApp->ProcessIdle();
    passesLeft = frame->SectionStartupCountdown();
    EXPECT_TRUE(uitest::StandsAbove(d, frame)) << "the main window came up over the message box";
    uitest::Screenshot(d, "message_as_the_document_opens.png", 0);
    d->EndModal(wxID_OK);
  }});
  tMessages().Message(L"A warning of the open", L"Caption", wxOK | wxICON_WARNING, frame);
  tApp()->SetNoUserInteraction(true);
  ASSERT_EQ(1u, answers.titles.size());
  EXPECT_EQ(doc->GetNumSections(), passesLeft) << "the keyboard was taken while the message was up";
  // Answered, the next pass puts the keyboard in the section.
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->SectionStartupCountdown() == 0; }, 5000))
      << "the first idle pass did not come after the message";
  EXPECT_TRUE(uitest::PumpUntil([&] { return tFrameWindowOf(wxWindow::FindFocus()) == frame; }, 5000))
      << "the keyboard is not in the main window";
}

// The folder choice cancelled is the user's cancel: no message. A folder
// that can't be written (a plain file's name) fails the export, and the
// error is shown in a message window.
TEST_F(MessagesAsWindowsTest, RawXMLExportErrorIsShownInAMessageWindow) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tApp()->SetNoUserInteraction(false);
  {
    tcModalAnswerer answerer;
    frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"xml_tree");
    EXPECT_EQ(answerer.messages, std::vector<std::wstring>{});
    ASSERT_FALSE(services->files->titles.empty()) << "the export did not ask for its folder";
    EXPECT_EQ(services->files->titles.back(), L"Choose target directory");
  }
  testsupport::WriteFile(m_dir.file("plain-file"), "not a folder");
  const std::wstring plain = tFromUTF8(m_dir.file("plain-file"));
  services->files->answerWith = [plain](const std::wstring&, const std::wstring&) { return plain; };
  tcModalAnswerer answerer;
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"xml_tree");
  ASSERT_EQ(answerer.messages.size(), 1u) << "windows other than message boxes: " << answerer.others.size();
  EXPECT_EQ(answerer.messages[0].rfind(L"There were ", 0), 0u) << tToUTF8(answerer.messages[0]);
  EXPECT_NE(answerer.messages[0].find(L"Failed to create file [" + plain + L"/"), std::wstring::npos)
      << tToUTF8(answerer.messages[0]);
  EXPECT_EQ(testsupport::ReadFile(m_dir.file("plain-file")), "not a folder");
}

// Saving a copy through an IO type shows a progress window and the notice
// "Exporting...": the notice is the window's first message, not a window
// of its own lying over the progress window's bar (both are centred on the
// main window).
TEST_F(MessagesAsWindowsTest, SavingACopyShowsItsNoticeInItsProgressWindow) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tsServices windows = tInstalledServices();
  auto watched = std::make_shared<tcWatchedProgress>(windows.progress);
  windows.progress = watched;
  tcScopedServices scope(windows);
  const std::wstring copy = m_dir.wpath() + L"/Copy.nomyra";
  services->files->answers.push_back(copy);
  tApp()->SetNoUserInteraction(false);
  tcModalAnswerer answerer;  // the export's options: OK
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), HALVORFILE_TAG);
  EXPECT_TRUE(answerer.messages.empty()) << answerer.messages.front();
  EXPECT_TRUE(wxFileExists(copy)) << "no copy saved";
  EXPECT_EQ(watched->windowsMade, 1);
  EXPECT_EQ(watched->windowsUp, 0);
  EXPECT_TRUE(watched->noticesOverAWindow.empty()) << "a notice window over the progress window";
  ASSERT_FALSE(watched->messages.empty());
  EXPECT_EQ(watched->messages.front(), g_LocEngine.FindTranslation("EXPORT_EXPORTING"));
}

// The formatted XML export whose XSLT results would replace a file of
// their name beside it asks first (the program's Yes/No question); No
// leaves the file, runs no transform and says so.
TEST_F(MessagesAsWindowsTest, AnXSLTResultOverAFileThereAlreadyIsAskedFirst) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  const std::wstring sheet = m_dir.wpath() + L"/copy.xsl";
  testsupport::WriteFile(tToUTF8(sheet),
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:template match=\"/\"><copied/></xsl:template></xsl:stylesheet>");
  doc->GetProperties()->SetString(L"/Exporters/XSLT", L"Transforms", sheet);
  tcLuaTrust::SetTrustAllDocuments(true);
  const std::wstring out = m_dir.wpath() + L"/Terms.xml";
  const std::wstring own = out + L"_transformed.xml";
  testsupport::WriteFile(tToUTF8(own), "the user's own");
  services->files->answers.push_back(out);
  services->messages->answers = {wxNO};
  tsServices windows = tWindowServices();
  windows.files = services->files;
  windows.messages = services->messages;  // the question and the warning
  tcScopedServices scope(windows);
  tApp()->SetNoUserInteraction(false);
  {
    tcModalAnswerer answerer;  // the export's options: OK
    frame->ExportImport().DoExportByIOTag(doc, L"exportxmlf");
  }
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_TRUE(wxFileExists(out)) << "the export itself is written";
  EXPECT_EQ("the user's own", testsupport::ReadFile(tToUTF8(own)));
  const auto& asked = services->messages->asked;
  ASSERT_EQ(1u, asked.size());
  EXPECT_NE(asked[0].text.find(own), std::wstring::npos) << tToUTF8(asked[0].text);
  EXPECT_EQ(asked[0].text.find(L"XSLT_RESULT"), std::wstring::npos) << "a catalogue key shown: " << tToUTF8(asked[0].text);
  const std::vector<std::wstring> shown = services->messages->Texts();
  ASSERT_EQ(1u, shown.size());
  EXPECT_NE(shown[0].find(L"were not run"), std::wstring::npos) << tToUTF8(shown[0]);
}

// Configuring a locale sort method asks for the locale in a list of
// languages by name; the one picked is what the method sorts by.
TEST_F(MessagesAsWindowsTest, ConfiguringALocaleSortAsksForTheLocaleInAList) {
  tApp()->SetNoUserInteraction(false);
  tcSortWindows sort(L"de");
  bool asked = false;
  uitest::ModalAnswers answers({[&](wxDialog* d) {
    auto* dlg = dynamic_cast<wxSingleChoiceDialog*>(d);
    ASSERT_NE(dlg, nullptr) << "not a list to choose from";
    asked = true;
    wxListBox* list = nullptr;
    for (wxWindow* child : dlg->GetChildren())
      if (!list) list = dynamic_cast<wxListBox*>(child);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->FindString("German (Austria) [de_AT]"), wxNOT_FOUND);
    const int swedish = list->FindString("Swedish [sv]");
    ASSERT_NE(swedish, wxNOT_FOUND);
    dlg->SetSelection(swedish);
    frame->Hide();  // without a window manager it may stay above the dialog
    uitest::Screenshot(dlg, "SortLocaleChooser.png");
    frame->Show();
    dlg->EndModal(wxID_OK);
  }});
  EXPECT_TRUE(sort.ConfigureSortMethod());
  EXPECT_TRUE(asked);
  EXPECT_EQ(sort.GetLocale(), L"sv");
}

}  // namespace

namespace {

// A message without a window of its own (Tools > ODBC data sources' note)
// goes in front of the floating HTML window (the extensions list), which
// stays on top of the main window; without it, in front of the main window.
TEST_F(MessagesAsWindowsTest, AMessageWithoutAWindowGoesInFrontOfTheFloatingWindow) {
  tApp()->SetNoUserInteraction(false);
  {
    tcModalAnswerer noter;
    tMessageBox(L"first", L"", tMB_ICON_INFORMATION);
    ASSERT_EQ(noter.parents.size(), 1u);
    EXPECT_EQ(noter.parents[0], frame);
  }
  tHTMLPopup(nullptr, L"Extensions", L"<p>none</p>", 800, 100, 400, 300);
  ASSERT_NE(tGetHTMLPopup(), nullptr);
  {
    tcModalAnswerer noter;
    tMessageBox(L"second", L"", tMB_ICON_INFORMATION);
    ASSERT_EQ(noter.parents.size(), 1u);
    EXPECT_EQ(noter.parents[0], tGetHTMLPopup());
  }
  tHTMLPopupClose();
}

}  // namespace

// A watch folder merges and saves without asking anyone; what it must tell
// (here that the document's read-only file kept it from saving what a file
// brought, so the file stays) comes up in a message window once that is over,
// not only in the log.
TEST_F(MessagesAsWindowsTest, AWatchFoldersWarningComesUpInAMessageWindow) {
  const tcWatchedSample watched(frame, sample);
  ASSERT_TRUE(watched.saved);
  tcDocument* doc = watched.doc;
  const testsupport::TempDir& folder = watched.folder;
  tWriteDroppedEntry(folder.file("arrivals.xml"), "arrival");
  const std::string path = tToUTF8(sample);
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  tApp()->SetNoUserInteraction(false);
  {
    tcModalAnswerer answerer;
    *tGetWatchFolderManagerClock() = 0;
    tWatchFolderStep(doc, 1000000);
    int shown = 0;
    bool why = false;
    for (const std::wstring& m : answerer.messages) {
      // The save's own reason comes first.
      why |= shown == 0 && m.find(L"The file " + sample + L" is read-only.") != std::wstring::npos;
      shown += m.find(L"The document could not be saved after the watched folder's files were imported") == 0;
    }
    EXPECT_EQ(1, shown) << "not in a message window";
    EXPECT_TRUE(why) << "why the save failed is not in a message window";
  }
  tApp()->SetNoUserInteraction(true);
  chmod(path.c_str(), 0644);
  doc->ClearDirty();
}
