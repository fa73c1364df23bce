// The word processor and the spreadsheet as the integration reads them: a
// real LibreOffice, started once for this program on the tests' display
// with a pipe and a profile of its own, holds Writer documents and a Calc
// sheet that the tests make and point into through UNO; the office layer,
// tcMSWord and tcControlExcel then read them as the integration window
// does. The window itself, run against them, shows the entry of a term
// typed into Writer and offers "Add New" for a word the termbase lacks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "app/ZVWindowList.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"
#include "frame/Termbase.h"
#include "frame/ui/FrameTestFixture.h"
#include "office/ControlExcel.h"
#include "office/Office.h"
#include "support/HtmlViewText.h"
#include "support/OfficeFullUnwinder.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "terminology/WordIntegration.h"
#include "terminology/ui/DlgWord.h"

#ifdef NOMYRA_HAVE_UNO
#include "office/uno/UnoHeaders.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>

extern char** environ;

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

const auto* const g_envLibreOfficeTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

rtl::OUString Uno(const std::wstring& s) {
  const std::string u = tToUTF8(s);
  return rtl::OUString(u.data(), static_cast<sal_Int32>(u.size()), RTL_TEXTENCODING_UTF8);
}

// The program's one LibreOffice: started at the first test that needs it,
// ended when the program ends. Every wait is bounded and fails with what
// the office wrote.
class tcTestOffice : public ::testing::Environment {
 public:
  static tcTestOffice& Get() {
    static tcTestOffice* office = [] {
      auto* o = new tcTestOffice;
      ::testing::AddGlobalTestEnvironment(o);  // its TearDown ends the office
      return o;
    }();
    return *office;
  }
  const std::wstring& Pipe() const { return m_sPipe; }
  // Empty when the office runs; else why not (a skip reason when it is not
  // installed, else a failure).
  std::string Start(bool& installed) {
    installed = !FindOffice().empty();
    if (!installed) return "LibreOffice is not installed (no soffice on PATH): install libreoffice-writer, "
                           "libreoffice-calc and libreoffice-gtk3";
    if (m_bTried) return m_sError;
    m_bTried = true;
    m_sError = Launch();
    return m_sError;
  }
  Reference<frame::XDesktop> Desktop() const { return m_Desktop; }
  void TearDown() override { Stop(); }

 private:
  static std::string FindOffice() {
    const char* path = getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
      if (!dir.empty() && access((dir + "/soffice").c_str(), X_OK) == 0) return dir + "/soffice";
    return std::string();
  }
  std::string Launch() {
    m_sPipe = L"nomyra-test-" + std::to_wstring(getpid());
    m_sProfile = m_Dir.path() + "/profile";
    m_sLog = m_Dir.path() + "/soffice.log";
    const std::string accept = "--accept=" + tToUTF8(tOfficeAcceptString(m_sPipe));
    const std::string profile = "-env:UserInstallation=file://" + m_sProfile;
    const std::string office = FindOffice();
    std::vector<std::string> args = {office,         "--norestore", "--nologo",          "--nodefault",
                                     "--nolockcheck", "--nofirststartwizard", accept, profile};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, m_sLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    // The office's own X11 windows: without a window manager, as on the
    // tests' display, GTK's windows stay at the few pixels they ask for
    // first and do not take the size they are given.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (strncmp(*e, "SAL_USE_VCLPLUGIN=", 18) != 0) env.push_back(*e);
    env.push_back("SAL_USE_VCLPLUGIN=gen");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int rc = posix_spawn(&m_nPid, office.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return "soffice did not start: " + std::string(strerror(rc));
    // The office answers once its pipe is up and its desktop made: the first
    // start makes its profile, which takes a while on a small machine.
    wxStopWatch waited;
    std::wstring why;
    while (waited.Time() < 120000) {
      int status = 0;
      if (waitpid(m_nPid, &status, WNOHANG) == m_nPid) {
        m_nPid = 0;
        return "soffice ended before it answered; it wrote:\n" + Log();
      }
      // The program's connection first, then the tests' own beside it.
      if (tGetActiveWordApplication(m_sPipe, why) != nullptr && Connect()) return std::string();
      wxMilliSleep(200);
    }
    return "LibreOffice did not answer on its pipe within 120 s (" + tToUTF8(why) + "); it wrote:\n" + Log();
  }
  bool Connect() {
    try {
      std::wstring why;
      if (!tOfficeRuntimeReady(why)) return false;
      m_Local = cppu::defaultBootstrap_InitialComponentContext();
      Reference<connection::XConnector> connector = connection::Connector::create(m_Local);
      Reference<connection::XConnection> c = connector->connect(Uno(L"pipe,name=" + m_sPipe));
      m_Bridge = bridge::BridgeFactory::create(m_Local)->createBridge(rtl::OUString(), "urp", c, nullptr);
      Reference<uno::XComponentContext> remote(m_Bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
      m_Desktop.set(frame::Desktop::create(remote), UNO_QUERY_THROW);
      return true;
    } catch (const uno::Exception&) {
      return false;
    }
  }
  std::string Log() const {
    std::ifstream in(m_sLog);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Stop() {
    if (m_nPid <= 0) return;
    try {
      if (m_Desktop.is()) m_Desktop->terminate();
    } catch (const uno::Exception&) {
      // The bridge goes as the office ends.
    }
    m_Desktop.clear();
    try {
      Reference<lang::XComponent> b(m_Bridge, UNO_QUERY);
      if (b.is()) b->dispose();
    } catch (const uno::Exception&) {
    }
    // Nothing of UNO is left for the program's end to release. The tests'
    // own component context is disposed, as every bootstrapped one must be:
    // its service manager, its type descriptions and its bridge factory
    // hold one another, and a context only let go keeps them all.
    m_Bridge.clear();
    try {
      Reference<lang::XComponent> local(m_Local, UNO_QUERY);
      if (local.is()) local->dispose();
    } catch (const uno::Exception&) {
    }
    m_Local.clear();
    wxStopWatch waited;
    int status = 0;
    while (waitpid(m_nPid, &status, WNOHANG) == 0) {
      if (waited.Time() > 30000) {
        kill(m_nPid, SIGKILL);
        waitpid(m_nPid, &status, 0);
        ADD_FAILURE() << "LibreOffice did not end within 30 s of being told to; it was killed";
        break;
      }
      wxMilliSleep(100);
    }
    m_nPid = 0;
  }

  testsupport::TempDir m_Dir;
  std::wstring m_sPipe;
  std::string m_sProfile, m_sLog, m_sError;
  bool m_bTried = false;
  pid_t m_nPid = 0;
  Reference<uno::XComponentContext> m_Local;
  Reference<bridge::XBridge> m_Bridge;
  Reference<frame::XDesktop> m_Desktop;
};

#define NEED_OFFICE()                                            \
  do {                                                           \
    bool installed = false;                                      \
    const std::string why = tcTestOffice::Get().Start(installed); \
    if (!installed) GTEST_SKIP() << why;                         \
    ASSERT_TRUE(why.empty()) << why;                             \
  } while (0)

// A document the test made, closed when the test ends.
class tcOfficeDocument {
 public:
  explicit tcOfficeDocument(const char* factory) {
    Reference<frame::XComponentLoader> loader(tcTestOffice::Get().Desktop(), UNO_QUERY_THROW);
    m_Doc = loader->loadComponentFromURL(rtl::OUString::createFromAscii(factory), "_blank", 0, {});
  }
  ~tcOfficeDocument() {
    try {
      Reference<util::XCloseable> c(m_Doc, UNO_QUERY);
      if (c.is()) c->close(true);
    } catch (const uno::Exception&) {
    }
  }
  Reference<lang::XComponent> m_Doc;
};

class tcWriterDocument : public tcOfficeDocument {
 public:
  // The paragraphs, in a new document in front.
  explicit tcWriterDocument(const std::vector<std::wstring>& paragraphs) : tcOfficeDocument("private:factory/swriter") {
    Reference<text::XTextDocument> doc(m_Doc, UNO_QUERY_THROW);
    m_Text = doc->getText();
    Reference<text::XTextCursor> c = m_Text->createTextCursor();
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      if (i > 0) m_Text->insertControlCharacter(c.get(), text::ControlCharacter::PARAGRAPH_BREAK, false);
      m_Text->insertString(c.get(), Uno(paragraphs[i]), false);
    }
  }
  // The caret at a position of the document (a paragraph break counting as
  // one), with the next length characters selected.
  void Place(int position, int length = 0) {
    Reference<frame::XModel> model(m_Doc, UNO_QUERY_THROW);
    Reference<text::XTextViewCursorSupplier> view(model->getCurrentController(), UNO_QUERY_THROW);
    Reference<text::XTextViewCursor> caret = view->getViewCursor();
    caret->gotoStart(false);
    if (position > 0) caret->goRight(static_cast<sal_Int16>(position), false);
    if (length > 0) caret->goRight(static_cast<sal_Int16>(length), true);
  }
  std::wstring All() {
    Reference<text::XTextCursor> c = m_Text->createTextCursor();
    c->gotoStart(false);
    c->gotoEnd(true);
    const rtl::OString u = rtl::OUStringToOString(c->getString(), RTL_TEXTENCODING_UTF8);
    return tFromUTF8(u.getStr());
  }
  Reference<text::XText> m_Text;
};

struct tsWordRead {
  bool ok = false;
  std::vector<std::wstring> words;
  std::wstring sentence;
  int start = -2, end = -2, caret = -2;
};

tsWordRead Read(tcMSWord& word) {
  tsWordRead r;
  r.ok = word.GetWordText(r.words, r.sentence, r.start, r.end, r.caret);
  return r;
}

}  // namespace

// The steps of the word at the caret, the selection and the sentence, case
// by case on one document: "  Dogs bark at night. The cat sleeps.   " and
// "Terminology matters" (positions count the paragraph break as one).
TEST(LibreOffice, TheWordAtTheCaretTheSelectionAndTheSentence) {
  NEED_OFFICE();
  tcWriterDocument doc({L"  Dogs bark at night. The cat sleeps.   ", L"Terminology matters"});
  tcMSWord word(tcTestOffice::Get().Pipe());
  ASSERT_TRUE(word.Init()) << tToUTF8(word.GetProblem());
  struct tsCase {
    const char* what;
    int position, length;
    const wchar_t* word;
    const wchar_t* sentence;
    int start, end, caret;
  };
  const tsCase cases[] = {
      {"caret inside a word", 9, 0, L"bark", L"Dogs bark at night.", 2, 21, 7},
      {"caret right after the last word of a paragraph", 60, 0, L"matters", L"Terminology matters", 41, 60, 18},
      {"a two-character selection", 12, 2, L"at", L"", -1, -1, -1},
      {"a one-character selection", 26, 1, L"cat", L"The cat sleeps.", 22, 37, 4},
      {"caret at the very start of the document", 0, 0, L"", L"Dogs bark at night.", 0, 21, 0},
      // The sentence's range keeps its trailing blanks, its text does not.
      {"caret past the sentence's end", 40, 0, L"", L"The cat sleeps.", 22, 40, 14},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    doc.Place(c.position, c.length);
    const tsWordRead r = Read(word);
    ASSERT_TRUE(r.ok) << tToUTF8(word.GetProblem());
    ASSERT_EQ(r.words.size(), 1u);
    EXPECT_EQ(r.words[0], c.word);
    EXPECT_EQ(r.sentence, c.sentence);
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.caret, c.caret);
  }
  // The sentence parser finds the word at that offset.
  doc.Place(9);
  const tsWordRead r = Read(word);
  tcSentenceParser parser;
  parser.Parse(r.sentence, r.caret);
  ASSERT_GE(parser.m_nCurrentWord, 0);
  EXPECT_EQ(parser.m_aWords[parser.m_nCurrentWord], L"bark");
}

// Insertion goes after the selection, or at the caret; the document keeps
// everything else.
TEST(LibreOffice, InsertionGoesAfterTheSelection) {
  NEED_OFFICE();
  tcWriterDocument doc({L"Dogs bark.", L"Terminology matters"});
  tcMSWord word(tcTestOffice::Get().Pipe());
  ASSERT_TRUE(word.Init());
  doc.Place(5, 4);  // "bark"
  ASSERT_TRUE(word.InsertText(L"ing loudly")) << tToUTF8(word.GetProblem());
  EXPECT_EQ(doc.All(), L"Dogs barking loudly.\nTerminology matters");
  doc.Place(32);  // after "Terminology"
  ASSERT_TRUE(word.InsertText(L" really"));
  EXPECT_EQ(doc.All(), L"Dogs barking loudly.\nTerminology really matters");
  // A text beyond what one call carries in one piece arrives whole.
  const std::wstring many(70000, L'x');
  doc.Place(0);
  ASSERT_TRUE(word.InsertText(many));
  EXPECT_EQ(doc.All().substr(0, 70000), many);
}

// Without an office on the pipe, or with no Writer document open, both
// operations fail, change nothing they were handed, and say how to start
// LibreOffice so that it accepts.
TEST(LibreOffice, AClosedWordProcessorAnswersFalse) {
  NEED_OFFICE();
  {
    tcMSWord word(L"nomyra-test-nobody-" + std::to_wstring(getpid()));
    ASSERT_TRUE(word.Init());
    std::vector<std::wstring> words{L"kept"};
    std::wstring sentence = L"kept";
    int start = 7, end = 8, caret = 9;
    EXPECT_FALSE(word.GetWordText(words, sentence, start, end, caret));
    EXPECT_EQ(words, std::vector<std::wstring>{L"kept"});
    EXPECT_EQ(sentence, L"kept");
    EXPECT_EQ(start + end + caret, 24);
    EXPECT_FALSE(word.InsertText(L"lost"));
    const std::wstring how = word.GetProblem();
    EXPECT_NE(how.find(L"soffice --accept=\"pipe,name=nomyra-test-nobody-"), std::wstring::npos) << tToUTF8(how);
    EXPECT_NE(how.find(L"ooSetupConnectionURL"), std::wstring::npos);
  }
  // The office runs but holds no text document (every test closes its own).
  tcMSWord word(tcTestOffice::Get().Pipe());
  ASSERT_TRUE(word.Init());
  std::vector<std::wstring> words;
  std::wstring sentence;
  int start = 0, end = 0, caret = 0;
  EXPECT_FALSE(word.GetWordText(words, sentence, start, end, caret));
  EXPECT_TRUE(words.empty());
  EXPECT_FALSE(word.InsertText(L"lost"));
  EXPECT_EQ(word.GetProblem(), L"LibreOffice Writer has no document open.");
}

// The active cell of Calc: one cell, a range with the cursor on a cell of
// it, a number as the sheet shows it; a text that looks like a formula goes
// in as text.
TEST(LibreOffice, CalcsActiveCellIsRead) {
  NEED_OFFICE();
  tcOfficeDocument book("private:factory/scalc");
  Reference<sheet::XSpreadsheetDocument> calc(book.m_Doc, UNO_QUERY_THROW);
  Reference<container::XIndexAccess> sheets(calc->getSheets(), UNO_QUERY_THROW);
  Reference<table::XCellRange> sheet(sheets->getByIndex(0), UNO_QUERY_THROW);
  Reference<text::XTextRange>(sheet->getCellByPosition(1, 2), UNO_QUERY_THROW)->setString("Hund");
  Reference<text::XTextRange>(sheet->getCellByPosition(3, 4), UNO_QUERY_THROW)->setString("Katze");
  sheet->getCellByPosition(2, 2)->setValue(12.5);
  Reference<frame::XModel> model(book.m_Doc, UNO_QUERY_THROW);
  Reference<view::XSelectionSupplier> view(model->getCurrentController(), UNO_QUERY_THROW);
  auto read = [&](const char* range) {
    view->select(uno::Any(sheet->getCellRangeByName(rtl::OUString::createFromAscii(range))));
    tcControlExcel excel(tcTestOffice::Get().Pipe());
    EXPECT_TRUE(excel.Init()) << tToUTF8(excel.GetProblem());
    return excel.GetActiveCellValue();
  };
  EXPECT_EQ(read("B3"), L"Hund");
  EXPECT_EQ(read("C3"), L"12.5");
  // A range: the cell its cursor is on (Calc puts it on the first cell).
  EXPECT_EQ(read("B3:D5"), L"Hund");
  EXPECT_EQ(read("D5"), L"Katze");

  view->select(uno::Any(sheet->getCellRangeByName("E1")));
  tcControlExcel excel(tcTestOffice::Get().Pipe());
  ASSERT_TRUE(excel.Init());
  ASSERT_TRUE(excel.InsertText(L"=1+1"));
  EXPECT_EQ(sheet->getCellByPosition(4, 0)->getFormula(), "=1+1");
  EXPECT_EQ(sheet->getCellByPosition(4, 0)->getValue(), 0.0) << "a text, not a formula";
  excel.Done();
  EXPECT_FALSE(excel.IsReady());

  tcControlExcel nobody(L"nomyra-test-nobody-" + std::to_wstring(getpid()));
  EXPECT_FALSE(nobody.Init());
  EXPECT_EQ(nobody.GetActiveCellValue(), L"");
  EXPECT_FALSE(nobody.InsertText(L"lost"));
}

namespace {

// The integration window over a termbase with the English term "lexicon".
class LibreOfficeWindowTest : public FrameTestFixture {
 protected:
  void OpenTermbase() {
    tcDocument doc;
    tsTermbaseProperties p;
    p.m_sName = L"Office";
    p.m_aLanguages = {{L"English", L"en"}, {L"French", L"fr"}};
    tBuildNewTermbase(&doc, p, L"test");
    const wchar_t* const concepts[][2] = {{L"lexicon", L"lexique"}, {L"tree", L"arbre"}};
    for (const auto& c : concepts) {
      tcEntry* entry = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->GetElementByID(4)));
      for (int i = 0; i < 2; ++i) {
        tcNode* term = doc.AllocateElement(doc.GetDTD()->FindElementByName(i ? L"French" : L"English"));
        term->SetAttributeSByName(L"Term", c[i]);
        entry->AddChildLast(term);
      }
      doc.GetSection(0)->InsertEntry(entry);
    }
    std::vector<uint8_t> bytes;
    std::wstring error;
    ASSERT_TRUE(tHalvorFileWrite(doc, bytes, error));
    const std::wstring path = m_dir.wpath() + L"/Office.nomyra";
    ASSERT_TRUE(tWriteFileAtomically(path, bytes, error));
    frame->Documents().OpenDocument(path, true, true);
    wxYield();
    ASSERT_GT(tGetNumZVWindows(), 0);
  }
};

}  // namespace

TEST_F(LibreOfficeWindowTest, TheWindowShowsTheEntryOfATermTypedIntoWriter) {
  NEED_OFFICE();
  const int engine = tApp()->Switches().nWebLayoutEngine;
  tApp()->Switches().nWebLayoutEngine = 0;
  OpenTermbase();
  tcWriterDocument doc({L"The translator checks every lexicon entry."});
  // Writer on the left half of the screen, out of the window's corner.
  Reference<frame::XModel> model(doc.m_Doc, UNO_QUERY_THROW);
  model->getCurrentController()->getFrame()->getContainerWindow()->setPosSize(0, 0, 760, 600, 15);
  doc.Place(30);  // in "lexicon"
  CDlgWord* window = new CDlgWord(frame, [] { return tApp()->GetCurrentDoc(); },
                                  std::make_unique<tcMSWord>(tcTestOffice::Get().Pipe()));
  window->GetLookup().m_sSpreadsheetPipe = tcTestOffice::Get().Pipe();
  ASSERT_TRUE(window->GetLookup().bWordOn) << "the window follows the word processor from the start";
  ASSERT_TRUE(uitest::PumpUntil([&] { return window->GetLookup().GetLastWord() == L"lexicon"; }, 20000))
      << "the window read \"" << tToUTF8(window->GetLookup().GetLastWord()) << "\" " 
      << tToUTF8(window->GetLookup().GetWordProblem());
  ASSERT_TRUE(uitest::PumpUntil([&] { return !window->GetLookup().Matches().empty(); }, 5000));
  EXPECT_NE(window->GetLookup().GetPage().find("lexique"), std::string::npos) << "the entry's French term";
  const wxString shown = uitest::HtmlViewText(window->GetPane());
  EXPECT_NE(shown.Find(wxT("lexicon")), wxNOT_FOUND) << shown;
  EXPECT_NE(shown.Find(wxT("lexique")), wxNOT_FOUND) << shown;
  // Writer beside the window, for a look.
  frame->Hide();
  window->Raise();
  {
    wxStopWatch painted;
    uitest::PumpUntil([&] { return painted.Time() > 2500; }, 6000);
    const wxRect screen = wxDisplay(0u).GetGeometry();
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(testsupport::CaptureScreen(0, 0, screen.width, screen.height, rgb));
    wxImage shot(screen.width, screen.height, false);
    std::copy(rgb.begin(), rgb.end(), shot.GetData());
    const wxString folder = wxString(NOMYRA_BINARY_DIR) + "/screenshots";
    wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(shot.SaveFile(folder + "/WriterIntegration.png", wxBITMAP_TYPE_PNG));
  }
  frame->Show();

  // A word the termbase lacks: "NO RESULTS" and "Add New" for it, the
  // earlier match below.
  doc.Place(14);  // right after "translator"
  ASSERT_TRUE(uitest::PumpUntil([&] { return window->GetLookup().GetLastWord() == L"translator"; }, 20000));
  ASSERT_TRUE(uitest::PumpUntil(
      [&] { return window->GetLookup().GetPage().find("NO RESULTS") != std::string::npos; }, 5000));
  const std::string& page = window->GetLookup().GetPage();
  EXPECT_NE(page.find("<b>translator</b>: NO RESULTS [ <a href=\"plov://ADD/\" title=\"Add a new entry for the word that found nothing\">Add New</a> ]"), std::string::npos)
      << page;
  EXPECT_NE(page.find("Last matches:"), std::string::npos);
  EXPECT_EQ(window->GetLookup().GetAddWord(), L"translator");
  // The text command's insertion reaches Writer through the window.
  window->GenericCommandTest("inserttext", {L"s"});
  EXPECT_EQ(doc.All(), L"The translators checks every lexicon entry.");
  window->Destroy();
  wxYield();
  tApp()->Switches().nWebLayoutEngine = engine;
}

#else

TEST(LibreOffice, NeedsTheUnoSdk) {
  std::wstring why;
  EXPECT_FALSE(tOfficeRuntimeReady(why));
  GTEST_SKIP() << "this build has no LibreOffice integration (built without LibreOffice's UNO SDK): "
               << tToUTF8(why);
}

#endif
