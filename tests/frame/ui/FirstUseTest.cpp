// What a new user meets on first use, on a real display: a new termbase fed
// from a CSV file, a TBX file opened as from the command line, the preview,
// the title, the toolbar and the About box. The main window and the About
// box are photographed into the build folder (screenshots/).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/toolbar.h>
#include <wx/webview.h>

#include <string>

#include "app/Options.h"
#include "app/ui/AboutHelp.h"
#include "common/DocumentHelpers.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/render/Render.h"
#include "common/CommandIds.h"
#include "frame/TermbaseProperties.h"
#include "frame/ui/FrameWindow.h"
#include "import/CSVLines.h"
#include "import/ImportOpening.h"
#include "import/ImportUIHooks.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/ZVListCtrl.h"
#include "support/FrameDialogsDouble.h"
#include "support/ImportDoubles.h"
#include "support/HtmlViewText.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "FrameTestFixture.h"

using namespace frameid;

namespace {

std::wstring& ImportFile() {
  static std::wstring f;
  return f;
}
bool CSVColumns(tcDocument*, const std::wstring&, tsCSVImportSettings& s, std::wstring& separator, std::wstring& qualifier) {
  s.bSplitIntoFields = true;
  s.aColumns = {{L"Concept::German::Term", 0}, {L"Concept::English::Term", 0}};
  separator = L",";
  qualifier = L"\"";
  return true;
}

using uitest::Screenshot;

// No catalog key ("ABC_DEF") in a text meant for people.
bool HoldsRawKey(const wxString& text) {
  for (size_t i = 0; i + 5 < text.size(); ++i) {
    size_t j = i;
    while (j < text.size() && (wxIsupper(text[j]) || text[j] == '_' || wxIsdigit(text[j]))) ++j;
    if (j - i >= 6 && text.substr(i, j - i).find('_') != wxString::npos) return true;
    i = j;
  }
  return false;
}

class FirstUseTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    // The program as installed: its data folder with style sheets and
    // pictures.
    m_context.UseDataFolder(tSourceDataFolder());
    FrameTestFixture::SetUp();
    tOptions()->SetBool(L"/UserInterface", L"DontShowMissingFontsWarning", true);
    services->files->answerWith = [](const std::wstring&, const std::wstring&) { return ImportFile(); };
    services->messages->answer = wxYES;
    importDialogs.windows->csv = CSVColumns;
    frameDialogs.dialogs->newTermbase = [](tsTermbaseProperties& p) {
      p.m_sName = L"Countries";
      p.m_aLanguages = {{L"German", L"de"}, {L"English", L"en"}};
      return true;
    };
  }
  tcImportDialogsDouble importDialogs;
  tsFrameDialogsDoubleScope frameDialogs;
  void Menu(int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    e.SetEventObject(frame);
    frame->ProcessWindowEvent(e);
    wxTheApp->ProcessIdle();
  }
  CSection* Section() { return dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()); }
  std::vector<std::wstring> RowTexts() {
    std::vector<std::wstring> rows;
    CSection* s = Section();
    for (int i = 0; s && i < s->Entries().ShownRowCount(); ++i) rows.push_back(s->Entries().ShownText(i, 0));
    return rows;
  }
  // The preview's text with the row showing the term selected.
  wxString PreviewOf(const std::wstring& term) {
    CSection* w = Section();
    if (!w) return wxString();
    const std::vector<std::wstring> rows = RowTexts();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].rfind(term, 0) == 0) w->Model().Selection().SelectRow((int)i, true);
    w->Refreshes().DoIdleWork();
    return uitest::HtmlViewText(tShownPreview(w));
  }

  // The questions asked so far.
  std::vector<std::wstring> Questions() const {
    std::vector<std::wstring> q;
    for (const auto& a : services->messages->asked) q.push_back(a.text);
    return q;
  }
};

// A new termbase with two languages takes a CSV file: the list shows its
// rows at once, without homonym numbers, sorted with "ä" beside "a".
TEST_F(FirstUseTest, NewTermbaseTakesACSVFileAndSortsByTheLanguage) {
  testsupport::WriteFile(m_dir.file("countries.csv"),
                         "\xC3\x96sterreich,Austria\nD\xC3\xA4nemark,Denmark\nDeutschland,Germany\n"
                         "Dschibuti,Djibouti\n\xC3\x85land,Aland Islands\nSambia,Zambia\n");
  ImportFile() = tFromUTF8(m_dir.file("countries.csv"));
  const int csv = IOIndex(L"csv");

  // With nothing open, the import says that it needs a termbase; No leaves
  // everything as it was.
  tApp()->SetNoUserInteraction(false);
  services->messages->answer = wxNO;
  Menu(kIOImport + csv);
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_EQ(Questions()[0], g_LocEngine.FindTranslation("DOC_IMPORT_NEEDS_TERMBASE"));
  EXPECT_EQ(tApp()->GetCurrentDoc(), nullptr);

  // A new termbase (German first, so the list is indexed by German) takes
  // the file.
  tApp()->SetNoUserInteraction(true);
  Menu(kFileNew);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tApp()->SetNoUserInteraction(false);
  services->messages->answer = wxYES;
  Menu(kIOImport + csv);
  tApp()->SetNoUserInteraction(true);
  std::string seen;
  for (const std::wstring& w : Warnings()) seen += tToUTF8(w) + "\n";
  for (const std::wstring& q : Questions()) seen += "? " + tToUTF8(q) + "\n";
  ASSERT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(), 6) << seen;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(i)->GetHomNum(), 0);

  wxTheApp->ProcessIdle();
  ASSERT_NE(Section(), nullptr);
  std::vector<std::wstring> rows = RowTexts();
  ASSERT_EQ(rows.size(), 6u) << "the list shows the imported entries at once; rows: "
                             << Section()->Model().List().NumRows();
  std::vector<std::wstring> firstWords;
  for (const std::wstring& r : rows) {
    EXPECT_EQ(r.find(L"["), std::wstring::npos) << "no homonym number: " << tToUTF8(r);
    firstWords.push_back(r.substr(0, r.find(L' ')));
  }
  EXPECT_EQ(firstWords, (std::vector<std::wstring>{L"\u00C5land", L"D\u00E4nemark", L"Deutschland", L"Dschibuti",
                                                     L"\u00D6sterreich", L"Sambia"}));
}

// A TBX file named on the command line opens with the remembered import
// options, unchanged, its format in the title; the preview shows no markup
// codes and keeps the definition apart from its term.
TEST_F(FirstUseTest, TBXFromTheCommandLineReadsCleanly) {
  testsupport::WriteFile(
      m_dir.file("terms.tbx"),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE martif SYSTEM \"TBXcoreStructV02.dtd\">\n"
      "<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc><titleStmt><title>Terms</title></titleStmt>"
      "<sourceDesc><p>made by hand</p></sourceDesc></fileDesc></martifHeader><text><body>\n"
      "<termEntry id=\"c1\"><langSet xml:lang=\"en\"><descrip type=\"definition\">A copy kept safe</descrip>"
      "<tig><term>backup</term></tig></langSet>"
      "<langSet xml:lang=\"ar\"><tig><term>\xD9\x86\xD8\xB3\xD8\xAE\xD8\xA9</term></tig></langSet></termEntry>\n"
      "<termEntry id=\"c2\"><langSet xml:lang=\"en\"><tig><term>archive</term></tig></langSet>"
      "<langSet xml:lang=\"ar\"><tig><term>\xD8\xA3\xD8\xB1\xD8\xB4\xD9\x8A\xD9\x81</term></tig></langSet></termEntry>\n"
      "<termEntry id=\"c3\"><langSet xml:lang=\"en\"><tig><term>restore</term></tig></langSet></termEntry>\n"
      "</body></text></martif>\n");
  int asked = 0;
  importDialogs.windows->properties = [&asked](tcProperties*, const std::wstring&, const std::wstring&,
                                               const std::wstring&) { ++asked; };
  tApp()->SetNoUserInteraction(false);
  {
    tcRememberedImportOptions remembered;
    frame->Documents().OpenDocument(tFromUTF8(m_dir.file("terms.tbx")), false, true);
  }
  tApp()->SetNoUserInteraction(true);
  importDialogs.windows->properties = nullptr;
  EXPECT_EQ(asked, 0) << "no options dialog for a command-line open";
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty()) << "a file just opened holds no changes";
  wxTheApp->ProcessIdle();
  const wxString title = frame->GetTitle();
  EXPECT_FALSE(HoldsRawKey(title)) << title;
  EXPECT_EQ(title.Find("(*"), wxNOT_FOUND) << title;
  EXPECT_NE(title.Find("TBX"), wxNOT_FOUND) << title;

  const wxString preview = PreviewOf(L"backup");
  EXPECT_NE(preview.Find("backup"), wxNOT_FOUND) << preview;
  EXPECT_NE(preview.Find("A copy kept safe"), wxNOT_FOUND) << preview;
  EXPECT_EQ(preview.Find("%n"), wxNOT_FOUND) << preview;
  EXPECT_EQ(preview.Find("backupA copy"), wxNOT_FOUND) << preview;

  // Every toolbar button says what it does.
  wxToolBar* bar = frame->GetToolBar();
  if (bar)
    for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
      const wxToolBarToolBase* tool = bar->GetToolByPos((int)i);
      if (tool->IsButton()) {
        EXPECT_FALSE(tool->GetShortHelp().empty()) << tool->GetId();
        EXPECT_FALSE(HoldsRawKey(tool->GetShortHelp())) << tool->GetShortHelp();
      }
    }
  Screenshot(frame, "main-window-tbx.png");

  Menu(kAbout);
  auto* about = dynamic_cast<CDlgAbout*>(frame->Help().GetAboutBox());
  ASSERT_NE(about, nullptr);
  EXPECT_FALSE(HoldsRawKey(about->GetTitle())) << about->GetTitle();
  EXPECT_FALSE(HoldsRawKey(wxString::FromUTF8(about->GetPage()))) << about->GetPage();
  EXPECT_EQ(about->GetPage().find("<img"), std::string::npos) << "no image the data folder lacks";
  // The box as the user reads it: the page shown, not an empty view.
  const wxString shown = uitest::HtmlViewText(about->GetView());
  EXPECT_NE(shown.Find(wxString(tcApp::GetAppName())), wxNOT_FOUND) << shown;
  Screenshot(about, "about-box.png");
  // Every line stands in from the box's edge: no ink in the view's first
  // six pixel columns (the paragraphs and the wrapped build line stood
  // flush with it).
  const wxRect view = about->GetView()->GetWindow()->GetScreenRect();
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(testsupport::CaptureScreen(view.x, view.y, 6, view.height, rgb)) << "the display was not read";
  int inked = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    if (rgb[i] + rgb[i + 1] + rgb[i + 2] < 3 * 160) ++inked;
  EXPECT_EQ(inked, 0) << "text touches the About box's left edge";
}

// The sample termbase exported to HTML reads as a glossary in a browser:
// shown by the web engine the program uses, and photographed.
TEST_F(FirstUseTest, HTMLExportReadsAsAGlossaryInABrowser) {
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
    NOMYRA_SKIP_WITHOUT("the web view (libwxgtk-webview3.2-dev)");
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  const std::string path = m_dir.file("glossary.html");
  ASSERT_TRUE(Export_HTML(tApp()->GetCurrentDoc(), tFromUTF8(path)));
  const std::string page = testsupport::ReadFile(path);
  EXPECT_NE(page.find("<h1>Sample termbase</h1>"), std::string::npos);
  EXPECT_NE(page.find("<style>"), std::string::npos);
  EXPECT_EQ(page.find("%n"), std::string::npos);

  wxFrame* window = new wxFrame(nullptr, wxID_ANY, "Glossary", wxDefaultPosition, wxSize(900, 700));
  wxWebView* view = wxWebView::New(window, wxID_ANY);
  bool loaded = false;
  view->Bind(wxEVT_WEBVIEW_LOADED, [&loaded](wxWebViewEvent&) { loaded = true; });
  window->Show();
  view->LoadURL("file://" + wxString::FromUTF8(path));
  ASSERT_TRUE(uitest::PumpUntil([&] { return loaded; }, 30000)) << "the page did not load";
  wxString text;
  uitest::PumpUntil([&] {
    view->RunScript("document.body.innerText", &text);
    return text.Find("backup") != wxNOT_FOUND;
  }, 20000);
  EXPECT_NE(text.Find("backup"), wxNOT_FOUND) << text;
  EXPECT_EQ(text.Find("%n"), wxNOT_FOUND) << text;
  EXPECT_EQ(text.Find("termbaseA"), wxNOT_FOUND) << "the note runs into its term: " << text;
  Screenshot(window, "glossary-html.png");
  window->Destroy();

  // A browser of its own reads the same file: headless Chromium writes
  // its picture into the screenshots folder and its DOM holds the terms.
  const std::string chromium = "/usr/bin/chromium";
  if (!std::filesystem::exists(chromium)) NOMYRA_SKIP_WITHOUT("chromium");
  const std::string folder = std::string(NOMYRA_BINARY_DIR) + "/screenshots";
  const std::string shot = folder + "/glossary-chromium.png";
  std::remove(shot.c_str());
  const std::vector<std::string> common = {chromium, "--headless", "--no-sandbox", "--disable-gpu",
                                           "--user-data-dir=" + m_dir.file("chromium")};
  std::vector<std::string> picture = common, dump = common;
  picture.insert(picture.end(), {"--window-size=1000,800", "--screenshot=" + shot, "file://" + path});
  dump.insert(dump.end(), {"--dump-dom", "file://" + path});
  const testsupport::ProgramOutput photographed = testsupport::RunProgramOutput(picture, 90);
  EXPECT_EQ(0, photographed.code) << photographed.err;
  EXPECT_GT(std::filesystem::exists(shot) ? std::filesystem::file_size(shot) : 0u, 10000u) << "no picture";
  const testsupport::ProgramOutput read = testsupport::RunProgramOutput(dump, 90);
  EXPECT_EQ(0, read.code) << read.err;
  const std::string& dumped = read.out;
  EXPECT_NE(dumped.find("backup"), std::string::npos) << dumped.substr(0, 2000);
  EXPECT_NE(dumped.find("<h1>Sample termbase</h1>"), std::string::npos);
}

}  // namespace
