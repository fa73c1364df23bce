// Text extraction (HTML, PDF, word-processor documents), the conversion
// manager with its cache, and a real dictionary text searched like grep.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "common/HtmlParser.h"
#include "common/PreferenceStore.h"
#include "corpus/ConversionManager.h"
#include "corpus/Corpus.h"
#include "corpus/CorpusOptions.h"
#include "corpus/CorpusPage.h"
#include "corpus/CorpusSearch.h"
#include "corpus/TextCrypt.h"
#include "corpus/TextExtraction.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/ExternalTools.h"
#include "fendcore/props/Properties.h"
#include "CorpusTestSupport.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

std::wstring W(const std::string& s) { return tFromUTF8(s); }

using corpustest::WaitFor;

// The program log in a file of the test's own, for the lines a step writes.
class LogCapture {
 public:
  // The path is built from the folder, so the folder has to be declared before it.
  LogCapture() : m_path(m_dir.file("log.txt")) { kwLogInit(W(m_path)); }
  // The log is closed before the members are destroyed, so its file isn't open when the folder is
  // removed.
  ~LogCapture() { kwLogDone(); }
  // The file goes with the object's folder, so tests copy the text out while the capture is still
  // in scope.
  std::string Text() const { return ReadFile(m_path); }

 private:
  TempDir m_dir;
  std::string m_path;
};

// Flush comes after the last piece and before TakeText, because the parser may still hold back an
// unfinished end of the input.
std::wstring HtmlText(const std::wstring& html) {
  tcHTMLToTextParser p;
  p.Reset();
  p.Parse(html.data(), static_cast<unsigned>(html.size()));
  p.Flush();
  std::wstring out;
  p.TakeText(out);
  return out;
}

TEST(HtmlParser, TextCases) {
  // References are decoded after tags have been recognised, so "&lt;b&gt;" gives the text "<b>"
  // and not a bold mark. The "<" inside the script must not start a tag, or the text after the
  // script could be lost.
  struct {
    const wchar_t* html;
    const wchar_t* text;
  } cases[] = {
      {L"a<b>b</b>c", L"abc"},
      {L"x<br>y", L"x\r\ny"},
      {L"<p>one<p>two", L"\r\none\r\ntwo"},
      {L"<p class=a>one", L"one"},
      {L"<td>a</td><td>b</td>", L" a b"},
      {L"<div>a</div>", L" a"},
      {L"<script>var a = 1 < 2;</script>b", L"b"},
      {L"a > b", L" b"},
      {L"&lt;b&gt;", L"<b>"},
      {L"a\tb  c", L"a b c"},
      {L"<!-- <p> -->x", L"x"},
      {L"<li>one<link rel=x>two", L"\r\none\r\ntwo"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlText(c.html), c.text) << tToUTF8(c.html);

  struct Comments : tcHTMLParser {
    std::vector<std::wstring> seen;
    void Comment(const std::wstring& t) override { seen.push_back(t); }
  } comments;
  // The comment contains a tag, which has to reach the handler as plain characters together with
  // the blanks around it.
  const std::wstring html = L"<!-- <p> -->x";
  comments.Reset();
  // Fed one character at a time: pieces of any size give the same result.
  for (wchar_t ch : html) comments.Parse(&ch, 1);
  comments.Flush();
  EXPECT_EQ(comments.seen, std::vector<std::wstring>{L" <p> "});
}

TEST(HtmlParser, LinkParser) {
  tcLinkParser p;
  const std::wstring html =
      L"<title>Page</title><a href='x.html'>a</a><a href=x.html>b</a><a href=x.html>c</a>"
      L"<img src=\"p.png\"><meta name=Author content=X>";
  p.Reset();
  p.Parse(html.data(), static_cast<unsigned>(html.size()));
  p.Flush();
  // Three links to the same page, quoted or not, are listed once.
  EXPECT_EQ(p.m_asLinks, std::vector<std::wstring>{L"x.html"});
  EXPECT_EQ(p.m_asImages, std::vector<std::wstring>{L"p.png"});
  EXPECT_EQ(p.m_Values[L"title"], L"Page");
  // The name of a meta entry is stored in small letters, "Author" as "author", while its value
  // keeps its case.
  EXPECT_EQ(p.m_Values[L"author"], L"X");
}

TEST(HtmlParser, CharsetBothOrdersAndFileConversion) {
  TempDir d;
  // The first page names the type before the content and writes the tag in capitals; the second
  // has the two attributes the other way round. Either has to give the charset.
  WriteFile(d.file("a.html"),
            "<html><head>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\n</head>\n"
            "<body><p>caf\xE9 &amp; more</body></html>\n");
  WriteFile(d.file("b.html"),
            "<head>\n<meta content=\"text/html; charset=iso-8859-1\" http-equiv=\"content-type\" />\n</head>x\n");
  WriteFile(d.file("c.html"), "<p>plain \xC3\xA9</p>\n");
  const int w1252 = tGetEncodingByName(L"windows-1252", -7);
  EXPECT_EQ(tDetectHTMLCharset(W(d.file("a.html")), kwENCODING_UTF8), w1252);
  EXPECT_EQ(tDetectHTMLCharset(W(d.file("b.html")), kwENCODING_UTF8), tGetEncodingByName(L"iso-8859-1", -7));
  // Without a charset in the page the encoding handed in as the default comes back.
  EXPECT_EQ(tDetectHTMLCharset(W(d.file("c.html")), kwENCODING_UTF8), kwENCODING_UTF8);
  ASSERT_TRUE(tHTMLToText(W(d.file("a.html")), W(d.file("a.txt"))));
  // The single byte E9 of Windows-1252 has become the two bytes C3 A9 of UTF-8, so the detected
  // charset was really used for the conversion.
  EXPECT_NE(ReadFile(d.file("a.txt")).find("caf\xC3\xA9 & more"), std::string::npos);
}

// ---------------------------------------------------------------------------
// PDF
// ---------------------------------------------------------------------------

TEST(PdfText, FailingConverterIsLoggedInOrder) {
  TempDir d;
  WriteFile(d.file("fake"), "#!/bin/sh\necho some output\necho bad one >&2\necho bad two >&2\nexit 1\n");
  // Without the execute permission the script could not be started, and the test would see another
  // kind of failure.
  chmod(d.file("fake").c_str(), 0755);
  tInitPDFConverter(W(d.file("fake")));
  const size_t firstWarning = kwVisibleWarningCount();
  std::string log;
  {
    LogCapture capture;
    EXPECT_FALSE(tPDFToText(L"/x/in put.pdf", W(d.file("out.txt"))));
    log = capture.Text();
  }
  const std::vector<std::wstring> warnings = kwVisibleWarnings(firstWarning);
  size_t at = 0;
  for (const char* line : {"tPDFToText: Error", "OUTPUT:", "some output", "ERRORS:", "bad one", "bad two",
                           "EXEC_DONE:"}) {
    // Searching starts where the line before was found, so the lines have to be present and in
    // this order; other text may stand between them.
    const size_t p = log.find(line, at);
    ASSERT_NE(p, std::string::npos) << line << "\n" << log;
    at = p;
  }
  // Of the lines logged, two count as warnings the user can see.
  EXPECT_EQ(warnings.size(), 2u);
  // The converter is set for the whole program, so the usual one is put back for the tests that
  // run after this.
  tInitPDFConverter(L"/usr/bin/pdftotext");
}

TEST(PdfText, RealPdfFromGhostscript) {
  // Both programs are needed: one makes the PDF and the other reads it. Where either is missing
  // the test is skipped.
  if (testsupport::RunProgram({"/bin/sh", "-c", "command -v ps2pdf && command -v pdftotext"}, 10) != 0)
    NOMYRA_SKIP_WITHOUT("ps2pdf (ghostscript) or pdftotext (poppler-utils)");
  TempDir d;
  WriteFile(d.file("a.ps"),
            "%!PS\n/Helvetica findfont 14 scalefont setfont\n72 700 moveto (Quixotic zebras graze) show\nshowpage\n");
  // The paths are passed as arguments and quoted in the script, so the blank in "a pdf.pdf"
  // doesn't split the name.
  ASSERT_EQ(testsupport::RunProgram({"/bin/sh", "-c", "ps2pdf \"$0\" \"$1\"", d.file("a.ps"), d.file("a pdf.pdf")}, 60), 0);
  tInitPDFConverter(L"/usr/bin/pdftotext");
  ASSERT_TRUE(tPDFToText(W(d.file("a pdf.pdf")), W(d.file("a.txt"))));
  EXPECT_NE(ReadFile(d.file("a.txt")).find("Quixotic zebras graze"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Word-processor documents
// ---------------------------------------------------------------------------

void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  // The entries go into the archive in the order given, which lets the ODT and EPUB archives begin
  // with their mimetype entry.
  wxFFileOutputStream file(path, "wb");
  wxZipOutputStream zip(file);
  for (const auto& e : entries) {
    zip.PutNextEntry(e.first);
    zip.Write(e.second.data(), e.second.size());
  }
  // Closing writes the archive's directory, without which readers could not open it, and it has to
  // happen while the file stream still exists.
  zip.Close();
}

TEST(WordText, DocxOdtAndRtf) {
  TempDir d;
  const std::string docXml =
      "<?xml version=\"1.0\"?><w:document><w:body>"
      "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Bold</w:t></w:r><w:r><w:t xml:space=\"preserve\"> plain &amp; "
      "more</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>second</w:t></w:r><w:r><w:tab/><w:t>line</w:t></w:r></w:p></w:body></w:document>";
  WriteZip(d.file("a.docx"), {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", docXml}});
  ASSERT_TRUE(tWordToText(W(d.file("a.docx")), W(d.file("a.txt")), 0));
  EXPECT_EQ(ReadFile(d.file("a.txt")), "Bold plain & more\nsecond\tline\n");
  // The bold mark closes after the first piece of the next run that isn't bold, here its leading
  // blank: "Bold", " ", then the closing tag. In the next case that piece is the escaped "<", so
  // the tag comes after the whole "&lt;".
  EXPECT_EQ(tDocxXMLToText(docXml, true), L"<b>Bold </b>plain &amp; more<p>second\tline<p>");
  // Formatted output is HTML: document text that looks like markup is
  // escaped, and a closing tag never splits a character reference.
  EXPECT_EQ(tDocxXMLToText("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>x</w:t></w:r><w:r><w:t>&lt;y&gt;</w:t></w:r></w:p>", true),
            L"<b>x&lt;</b>y&gt;<p>");

  WriteZip(d.file("b.odt"), {{"mimetype", "application/vnd.oasis.opendocument.text"},
                             {"content.xml",
                              "<office:document-content><office:body><office:text><text:h>Title</text:h>"
                              "<text:p>one<text:s text:c=\"2\"/>two<text:span>three</text:span></text:p>"
                              "</office:text></office:body></office:document-content>"}});
  ASSERT_TRUE(tWordToText(W(d.file("b.odt")), W(d.file("b.txt")), 0));
  // A heading and a paragraph each make a line, the space element with a count of 2 gives two
  // blanks, and a span joins the word before it without a break.
  EXPECT_EQ(ReadFile(d.file("b.txt")), "Title\none  twothree\n");

  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}{\\*\\generator x;}\\f0 Caf\\'e9 {\\b bold}\\par next\\u8212? end}";
  WriteFile(d.file("c.rtf"), rtf);
  ASSERT_TRUE(tWordToText(W(d.file("c.rtf")), W(d.file("c.txt")), 0));
  EXPECT_EQ(ReadFile(d.file("c.txt")), "Caf\xC3\xA9 bold\nnext\xE2\x80\x94 end");
  // A mark closes after the first piece without it, the paragraph mark here.
  EXPECT_EQ(tRTFToText(rtf, true), L"Caf\u00E9 <b>bold<p></b>next\u2014 end");

  WriteFile(d.file("bad.docx"), "not a zip");
  EXPECT_FALSE(tWordToText(W(d.file("bad.docx")), W(d.file("bad.txt")), 0));
}

// A text the disk can't take whole (past the file-size limit) is a failure
// that leaves the file that was there as it was, never a text cut short.
TEST(WordText, AConversionThatCannotBeWrittenLeavesTheOldText) {
  TempDir d;
  // Two hundred letters are far more than the 16 bytes allowed below, so the failure comes from
  // writing and not from reading the page.
  WriteFile(d.file("a.html"), "<p>" + std::string(200, 'x') + "</p>\n");
  WriteZip(d.file("a.docx"), {{"[Content_Types].xml", "<Types/>"},
                              {"word/document.xml", "<w:document><w:body><w:p><w:r><w:t>" + std::string(200, 'y') +
                                                        "</w:t></w:r></w:p></w:body></w:document>"}});
  WriteFile(d.file("a.txt"), "old");
  {
    testsupport::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(tHTMLToText(W(d.file("a.html")), W(d.file("a.txt"))));
    EXPECT_EQ(ReadFile(d.file("a.txt")), "old");
    EXPECT_FALSE(tWordToText(W(d.file("a.docx")), W(d.file("a.txt")), 0));
    EXPECT_EQ(ReadFile(d.file("a.txt")), "old");
  }
  // The same page converts once the limit is gone, which shows that the limit caused the failures
  // and that the old text doesn't stand in the way of a new one.
  ASSERT_TRUE(tHTMLToText(W(d.file("a.html")), W(d.file("a.txt"))));
  EXPECT_NE(ReadFile(d.file("a.txt")).find(std::string(200, 'x')), std::string::npos);
}

// RTF read as text: breaks and tabs, \uN with the characters \ucN says
// stand in for it, Windows-1252 escapes, the escaped specials, groups
// skipped whole and formatting that ends with its group.
TEST(WordText, RtfControlWordsAndGroups) {
  struct tsCase {
    const char* rtf;
    const wchar_t* plain;
    // Line and page breaks become <br> here and paragraphs <p>, where the plain text has a line
    // feed for both. Characters with a meaning in HTML are escaped in this form alone.
    const wchar_t* formatted;
  };
  const tsCase cases[] = {
      {"{\\rtf1 a\\tab b\\line c\\page d\\par e}", L"a\tb\nc\nd\ne", L"a\tb<br>c<br>d<p>e"},
      {"{\\rtf1 \\uc2\\u-3913??x}", L"\xF0B7x", L"\xF0B7x"},
      {"{\\rtf1 \\u8364\\'80 z}", L"\u20AC z", L"\u20AC z"},
      {"{\\rtf1 {\\uc0\\u233}x}", L"\u00E9x", L"\u00E9x"},
      {"{\\rtf1 \\'93q\\'94 \\'e9\\'9f}", L"\u201Cq\u201D \u00E9\u0178", L"\u201Cq\u201D \u00E9\u0178"},
      {"{\\rtf1 a\\~b \\\\ \\{x\\}}", L"a\u00A0b \\ {x}", L"a\u00A0b \\ {x}"},
      {"{\\rtf1 \\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet}",
       L"\u2014\u2013\u2018\u2019\u201C\u201D\u2022", L"\u2014\u2013\u2018\u2019\u201C\u201D\u2022"},
      {"{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\*\\unknown y}{\\info{\\title t}}z}", L"z", L"z"},
      // A mark closes after the first piece without it.
      {"{\\rtf1 {\\i it}n\\ul u\\ulnone n\\b0 x\\b b\\plain p}", L"itnunxbp", L"<i>itn</i><u>un</u>x<b>bp</b>"},
      {"{\\rtf1 a<b & c}", L"a<b & c", L"a&lt;b &amp; c"},
      // Malformed escapes write nothing and leave what follows alone.
      {"{\\rtf1 a\\'zzb}", L"azzb", L"azzb"},
      {"{\\rtf1 {a\\'4}b}", L"ab", L"ab"},
      {"{\\rtf1 a\\'", L"a", L"a"},
      {"{\\rtf1 a\\", L"a", L"a"},
  };
  for (const tsCase& c : cases) {
    // Compared as UTF-8, so a failing case prints readable text instead of wide character codes.
    EXPECT_EQ(tToUTF8(tRTFToText(c.rtf, false)), tToUTF8(c.plain)) << c.rtf;
    EXPECT_EQ(tToUTF8(tRTFToText(c.rtf, true)), tToUTF8(c.formatted)) << c.rtf;
  }
}

// ---------------------------------------------------------------------------
// The conversion manager
// ---------------------------------------------------------------------------

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tSetPreferenceStore(&prefs);
    tCorpusSearchOptions_SetupOptions(&prefs);
  }
  // As the store is a member of this fixture, the pointer to it is cleared before the member is
  // destroyed.
  void TearDown() override { tSetPreferenceStore(nullptr); }
  // No window polls the manager in these tests, so the wait does it. A test that went on without
  // this could miss a finished copy or a message that is told during a poll.
  void Settle(tcCorpusManager& m) {
    WaitFor(
        [&] {
          m.Poll();
          return !m.IsBusy();
        },
        "the conversions to settle");
  }
  tcProperties prefs;
  TempDir dir;
};

TEST_F(ManagerTest, ConvertsCachesAndSearchesCopies) {
  WriteFile(dir.file("page.html"), "<html><body><p>The <b>quick</b> fox</p></body></html>");
  // Both halves of the test use this folder, which is how the second manager comes to find the
  // copy made by the first.
  const std::wstring cache = W(dir.file("appdata"));
  {
    tcCorpus corpus(nullptr, nullptr, L"");
    tcCorpusManager m;
    // The manager is joined to the corpus before the text is added, and from then on an added text
    // is looked at for conversion without a further call.
    m.Init(&corpus, true, cache);
    tcCorpusText* t = corpus.AddText(W(dir.file("page.html")), L"P");
    Settle(m);
    ASSERT_FALSE(t->GetConvertedPath().empty());
    struct stat st {};
    ASSERT_EQ(stat(tToUTF8(GetTextCacheFolder(*m.GetCache())).c_str(), &st), 0);
    // The mask leaves the permission bits alone: the owner may use the folder and nobody else can
    // read the copies in it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    corpus.Search(L"quick", nullptr);
    tcCorpusSearchThread* w = corpus.GetCurrentSearch()->GetWorker();
    WaitFor([w] { return w->IsFinished(); }, "the search");
    // A page without its copy is skipped by searches, so this one row shows that the converted
    // text was read.
    EXPECT_EQ(corpus.GetCurrentSearch()->GetNumberRows(), 1);
    m.Done();
  }
  // A second window finds the copy in the cache without converting.
  tcCorpus corpus(nullptr, nullptr, L"");
  tcCorpusManager m;
  m.Init(&corpus, true, cache);
  tcCorpusText* t = corpus.AddText(W(dir.file("page.html")), L"P");
  // Checked without polling first: the copy is known as soon as the text is added, and no job was
  // started for it.
  EXPECT_FALSE(t->GetConvertedPath().empty());
  EXPECT_FALSE(m.IsBusy());
}

TEST_F(ManagerTest, FailedJobsRetryThreeTimesThenGiveUp) {
  WriteFile(dir.file("sheet.xls"), "not convertible");
  tcCorpus corpus(nullptr, nullptr, L"");
  tcCorpusManager m;
  std::string log;
  {
    // The capture begins before Init, so the log has the lines of the first attempt too.
    LogCapture capture;
    m.Init(&corpus, true, W(dir.file("appdata")));
    corpus.AddText(W(dir.file("sheet.xls")), L"S");
    Settle(m);
    log = capture.Text();
  }
  // Numbers 0 to 3 are four attempts, the first one and three retries.
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(log.find("[Retry " + std::to_string(i) + "] Failed to convert file"), std::string::npos) << i;
  EXPECT_EQ(log.find("[Retry 4]"), std::string::npos);
  size_t reenqueued = 0;
  // Moves one character past each hit, so every entry in the log is counted once and the loop goes
  // on to the next.
  for (size_t p = 0; (p = log.find("Re-enqueue for retry", p)) != std::string::npos; ++p) ++reenqueued;
  // The first three failures put the job back in the queue; the fourth gives up.
  EXPECT_EQ(reenqueued, 3u);
  EXPECT_NE(log.find("CONVERT: Giving up"), std::string::npos);
  EXPECT_TRUE(corpus.GetText(0)->GetConvertedPath().empty());
}

// A text whose copy can't be made is told the user once, when the retries
// end, and leaves no copy cut short in the cache: a full disk here.
TEST_F(ManagerTest, ATextThatCannotBeConvertedIsToldAndLeavesNoCopy) {
  // The text is far longer than the 64 bytes allowed below, so no attempt can write its copy.
  WriteFile(dir.file("page.html"), "<html><body><p>" + std::string(5000, 'w') + "</p></body></html>");
  tcServiceDoubles doubles;
  tcCorpus corpus(nullptr, nullptr, L"");
  tcCorpusManager m;
  const size_t firstWarning = kwVisibleWarningCount();
  {
    testsupport::FileSizeLimit limit(64);
    ASSERT_TRUE(limit.ok());
    m.Init(&corpus, true, W(dir.file("appdata")));
    corpus.AddText(W(dir.file("page.html")), L"P");
    // The limit has to last until the conversions settle, since a retry made after it ended would
    // succeed.
    Settle(m);
  }
  EXPECT_TRUE(corpus.GetText(0)->GetConvertedPath().empty());
  std::vector<std::wstring> left;
  // Looks for text files in the cache folder itself, because an unfinished copy could lie there
  // even though the text has no converted path.
  tFindAllFilesW(left, GetTextCacheFolder(*m.GetCache()), L"*.txt");
  EXPECT_TRUE(left.empty()) << tToUTF8(left.empty() ? L"" : left[0]);
  // Told in a message, and the log has the line.
  const std::vector<std::wstring> told = doubles.messages->Texts();
  // Several attempts fail but one message is shown.
  ASSERT_EQ(1u, told.size());
  EXPECT_NE(std::wstring::npos, told[0].find(W(dir.file("page.html")))) << tToUTF8(told[0]);
  EXPECT_NE(std::wstring::npos, told[0].find(L"searches leave it out")) << tToUTF8(told[0]);
  const std::vector<std::wstring> warned = kwVisibleWarnings(firstWarning);
  EXPECT_NE(std::find(warned.begin(), warned.end(), told[0]), warned.end());
  m.Done();
}

// An e-book added where the e-book converter is missing is left out of
// the searches: the user is told at the manager's next poll (the text comes
// with the corpus lock held), once for the run, and the log has the line.
// Books added again later, and a second document's, are told again, once
// for their run.
TEST_F(ManagerTest, AnEbookWithoutItsConverterIsToldOncePerRun) {
  // Takes the converters away, so the test runs the same on a machine that has the e-book
  // converter installed.
  tConvertersDone();
  ASSERT_EQ(tGetEbookConverter(), nullptr);
  for (const char* book : {"one.mobi", "two.mobi", "three.epub", "four.mobi"})
    WriteFile(dir.file(book), std::string("the book ") + book);
  const std::wstring missing = L"Converter not present. Please first install : https://calibre-ebook.com/";
  tcServiceDoubles doubles;
  tcCorpus corpus(nullptr, nullptr, L"");
  tcCorpusManager m;
  m.Init(&corpus, true, W(dir.file("appdata")));
  const size_t before = kwVisibleWarningCount();
  corpus.AddText(W(dir.file("one.mobi")), L"One");
  EXPECT_TRUE(doubles.messages->shown.empty()) << "not while the corpus lock is held";
  // The second book arrives before the manager has been polled, so it belongs to the same run and
  // adds no message of its own.
  corpus.AddText(W(dir.file("two.mobi")), L"Two");
  Settle(m);
  EXPECT_EQ(doubles.messages->Texts(), std::vector<std::wstring>{missing});
  const std::vector<std::wstring> warned = kwVisibleWarnings(before);
  EXPECT_EQ(std::count(warned.begin(), warned.end(), missing), 1);
  EXPECT_TRUE(corpus.GetText(0)->GetConvertedPath().empty());
  // The next book the user adds to the same corpus: a run of its own.
  corpus.AddText(W(dir.file("three.epub")), L"Three");
  // The first run ended when the manager settled, so this book starts another and the message is
  // shown again.
  Settle(m);
  EXPECT_EQ(doubles.messages->Texts(), (std::vector<std::wstring>{missing, missing}));
  // A second document's corpus.
  tcCorpus other(nullptr, nullptr, L"");
  tcCorpusManager second;
  // The second manager has its own corpus and cache folder, so what the first one has already told
  // doesn't keep it silent.
  second.Init(&other, true, W(dir.file("appdata2")));
  other.AddText(W(dir.file("four.mobi")), L"Four");
  Settle(second);
  // The recorded messages aren't cleared between the steps; three entries stand for three runs.
  EXPECT_EQ(doubles.messages->Texts(), (std::vector<std::wstring>{missing, missing, missing}));
  second.Done();
  m.Done();
}

// An EPUB book: calibre's converter writes its text, which is searched like
// any other; a broken book fails and leaves no copy.
TEST_F(ManagerTest, EbookConvertedByTheEbookConverter) {
  if (tFindProgramOnPath(L"ebook-convert").empty())
    NOMYRA_SKIP_WITHOUT("ebook-convert (calibre)");
  // The smallest book that can be followed: the container names content.opf, whose manifest and
  // spine lead to the single chapter c1.xhtml.
  WriteZip(dir.file("book.epub"),
           {{"mimetype", "application/epub+zip"},
            {"META-INF/container.xml",
             "<?xml version=\"1.0\"?><container version=\"1.0\" "
             "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
             "<rootfile full-path=\"content.opf\" media-type=\"application/oebps-package+xml\"/>"
             "</rootfiles></container>"},
            {"content.opf",
             "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
             "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
             "<dc:title>Devil</dc:title><dc:language>en</dc:language><dc:identifier id=\"id\">b1</dc:identifier>"
             "</metadata><manifest><item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
             "</manifest><spine><itemref idref=\"c1\"/></spine></package>"},
            {"c1.xhtml",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
             "<title>c1</title></head><body><p>The devil sat in the caf\u00e9 &amp; waited.</p></body></html>"}});
  WriteFile(dir.file("broken.epub"), "not a book");
  // Finds the converters again, as they are not there by default here and another test takes them
  // away.
  tConvertersInit();
  ASSERT_NE(tGetEbookConverter(), nullptr);
  {
    tcCorpus corpus(nullptr, nullptr, L"");
    tcCorpusManager m;
    m.Init(&corpus, true, W(dir.file("appdata")));
    tcCorpusText* book = corpus.AddText(W(dir.file("book.epub")), L"B");
    // Added beside the good book, so the test also shows that one failing conversion leaves the
    // other to finish.
    tcCorpusText* broken = corpus.AddText(W(dir.file("broken.epub")), L"X");
    Settle(m);
    ASSERT_FALSE(book->GetConvertedPath().empty());
    EXPECT_NE(ReadFile(tToUTF8(book->GetConvertedPath())).find("The devil sat in the caf\u00e9 & waited."),
              std::string::npos);
    EXPECT_TRUE(broken->GetConvertedPath().empty());
    corpus.Search(L"caf\u00e9", nullptr);
    tcCorpusSearchThread* w = corpus.GetCurrentSearch()->GetWorker();
    WaitFor([w] { return w->IsFinished(); }, "the search");
    // The accented word is found once, so the copy's encoding is read as it was written.
    EXPECT_EQ(corpus.GetCurrentSearch()->GetNumberRows(), 1);
    m.Done();
  }
  // Leaves the program without converters, as a test that doesn't set them up would expect.
  tConvertersDone();
}

TEST(TextCache, LinesNamesAndKeys) {
  std::wstring key, value;
  // The path contains the separator, a backslash and a line feed. They have to be escaped so that
  // the record stays on one line, with its single line feed at the end.
  const std::string line = tTextCacheLine(L"/a|b\\c\nd.html", L"/cache/x.txt");
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  // The closing line feed is cut off first, because the parser takes a line without its end.
  ASSERT_TRUE(tParseTextCacheLine(line.substr(0, line.size() - 1), key, value));
  EXPECT_EQ(key, L"/a|b\\c\nd.html");
  EXPECT_EQ(value, L"/cache/x.txt");
  ASSERT_TRUE(tParseTextCacheLine("k|v|third", key, value));
  // Fields after the second are ignored, while a line without a separator or with an empty value
  // is refused.
  EXPECT_EQ(value, L"v");
  EXPECT_FALSE(tParseTextCacheLine("no bar", key, value));
  EXPECT_FALSE(tParseTextCacheLine("key|", key, value));

  const std::wstring guid = L"0123456789ABCDEF0123456789ABCDEF";
  // The 300 letters take two bytes each in UTF-8, so the name has 600 bytes, more than the 255
  // that common file systems allow. It has to be cut by bytes, not by characters.
  const std::wstring longName = L"/d/" + std::wstring(300, L'\u00E9') + L".html";
  const std::wstring name = tTextCacheFileName(guid, longName);
  EXPECT_LE(tToUTF8(name).size(), 255u);
  // The 32 digits and the underscore stay whole however long the name is, and so does the ending;
  // the cut falls on the part between them.
  EXPECT_EQ(name.substr(0, 33), guid + L"_");
  EXPECT_EQ(name.substr(name.size() - 4), L".txt");
  EXPECT_EQ(tTextCacheFileName(guid, L"/d/short.html"), guid + L"_short.html.txt");
}

// ---------------------------------------------------------------------------
// The page's and the dialog's logic
// ---------------------------------------------------------------------------

TEST(CorpusPage, AutoQueryAndCopyText) {
  EXPECT_EQ(tCorpusAutoSearchQuery(L"-fix"), L".*fix");
  EXPECT_EQ(tCorpusAutoSearchQuery(L"pre-"), L"pre.*");
  // A lone hyphen counts as one open end and gives a single ".*", not one for each side.
  EXPECT_EQ(tCorpusAutoSearchQuery(L"-"), L".*");
  // The word is taken literally, so characters with a meaning in a pattern are escaped. A hyphen
  // inside a word, as in the next case, is left as it is.
  EXPECT_EQ(tCorpusAutoSearchQuery(L"C++"), L"C\\+\\+");
  EXPECT_EQ(tCorpusAutoSearchQuery(L"well-known"), L"well-known");
  // The copied text begins with a line feed, cells are separated by tabs and each row ends its own
  // line.
  EXPECT_EQ(tCorpusCopyText({{L"a", L"b"}, {L"c", L"d"}}), L"\na\tb\nc\td\n");
}

// The result columns in the room of a page: a tiled window's (about 190
// pixels beside the row numbers), a wide one's, one with a long keyword,
// and the contexts' share as the user dragged it.
TEST(CorpusColumns, TheFileNameGivesWayToTheContextsInANarrowPage) {
  const struct {
    int room, keyword, file;
    // The left context's part of the room that both contexts share. With 1000 pixels, 67 for the
    // keyword and 80 for the file 853 are left; a quarter of that is 213, and the right context
    // gets 640.
    double leftShare;
    // Left context, keyword, right context and file name. With an odd number of pixels to share
    // the left one gets the extra: 300 - 67 - 80 = 153 gives 77 and 76. A share of 0 still leaves
    // the left context 10 pixels.
    std::array<int, 4> widths;
  } cases[] = {
      {190, 67, 80, 0.5, {62, 67, 61, 0}},      // no room for the file's name
      {260, 67, 80, 0.5, {65, 67, 65, 63}},     // the file's name shortened
      {300, 67, 80, 0.5, {77, 67, 76, 80}},     // all whole
      {1000, 67, 80, 0.5, {427, 67, 426, 80}},
      {300, 200, 80, 0.5, {90, 120, 90, 0}},    // the keyword at two fifths
      {200, 67, 30, 0.5, {52, 67, 51, 30}},     // a short name kept whole
      {1000, 67, 80, 0.25, {213, 67, 640, 80}},
      {1000, 67, 80, 0.0, {10, 67, 843, 80}},
      {60, 67, 80, 0.5, {18, 24, 18, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.room << " " << c.keyword << " " << c.file << " " << c.leftShare);
    const std::array<int, 4> w = tCorpusColumnWidths(c.room, c.keyword, c.file, c.leftShare);
    EXPECT_EQ(w, c.widths);
    // The widths have to fill the room exactly, so rounding may neither lose a pixel nor push the
    // last column out of the page.
    EXPECT_EQ(w[0] + w[1] + w[2] + w[3], c.room);
  }
}

TEST_F(ManagerTest, RemoveRowsEncryptAndAddFolder) {
  tcCorpus corpus(nullptr, nullptr, L"");
  for (int i = 0; i < 9; ++i) WriteFile(dir.file("t" + std::to_string(i) + ".txt"), "text " + std::to_string(i));
  std::wstring password;
  bool show = true;
  corpus.AddTexts(W(dir.path()), nullptr, L"*.txt", false, password, show);
  ASSERT_EQ(corpus.GetNumTexts(), 9);
  corpus.AddTexts(W(dir.path()), nullptr, L"*.txt", false, password, show);
  EXPECT_EQ(corpus.GetNumTexts(), 9);  // the same folder again adds nothing

  // The rows come unsorted and with one twice, and all of them refer to the list before the
  // removal. Taken one by one as given, row 5 would be t6 once 7 and 2 were gone, and the second 5
  // would remove t8.
  tRemoveCorpusTexts(&corpus, {7, 2, 5, 5});
  std::vector<std::wstring> names;
  for (int i = 0; i < corpus.GetNumTexts(); ++i) names.push_back(corpus.GetText(i)->GetName());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"t0.txt", L"t1.txt", L"t3.txt", L"t4.txt", L"t6.txt", L"t8.txt"}));

  // Keeps what encrypting texts may store in the configuration folder inside the test's own
  // folder.
  testsupport::ScopedEnv home("XDG_CONFIG_HOME", dir.path());
  // An encrypted copy made before (with another password) stays as it was.
  WriteFile(dir.file("t0.txt.tecrypt"), "an earlier encrypted copy");
  std::vector<std::wstring> failed;
  EXPECT_EQ(tEncryptCorpusTexts(&corpus, {0, 1}, L"pw", failed), 2);
  // The number of texts doesn't change: an encrypted text takes the place of the plain one, and
  // the last text in the list is now an encrypted one.
  EXPECT_EQ(corpus.GetNumTexts(), 6);
  EXPECT_EQ(ReadFile(dir.file("t0.txt.tecrypt")), "an earlier encrypted copy");
  std::vector<std::wstring> paths;
  for (int i = 0; i < corpus.GetNumTexts(); ++i) paths.push_back(corpus.GetText(i)->GetFilePath());
  // The name for the copy was taken, so a number goes before the extension and the earlier file
  // isn't written over.
  EXPECT_NE(std::find(paths.begin(), paths.end(), W(dir.file("t0.txt (2).tecrypt"))), paths.end());
  const std::wstring encrypted = corpus.GetText(corpus.GetNumTexts() - 1)->GetFilePath();
  EXPECT_NE(encrypted.find(L".tecrypt"), std::wstring::npos);
  // Already encrypted texts are skipped.
  EXPECT_EQ(tEncryptCorpusTexts(&corpus, {corpus.GetNumTexts() - 1}, L"pw", failed), 0);
  EXPECT_TRUE(failed.empty());
  std::string plain;
  EXPECT_THROW(tDecryptFileToString(encrypted, L"other", plain), teInvalidKeyError);

  // Adding an encrypted file with the wrong password leaves it out.
  tcCorpus other(nullptr, nullptr, L"");
  bool wrong = false;
  EXPECT_EQ(tAddCorpusFile(&other, encrypted, L"other", wrong), nullptr);
  // The flag lets the caller tell a wrong password from other reasons for getting no text. The
  // same file goes in below with the right one, so the failed try leaves nothing that blocks it.
  EXPECT_TRUE(wrong);
  EXPECT_EQ(other.GetNumTexts(), 0);
  EXPECT_NE(tAddCorpusFile(&other, encrypted, L"pw", wrong), nullptr);
}

// ---------------------------------------------------------------------------
// A real text: the counts equal grep's
// ---------------------------------------------------------------------------

TEST_F(ManagerTest, DictionaryCountsEqualGrep) {
  const std::string dz = "/usr/share/dictd/devil.dict.dz";
  if (testsupport::RunProgram({"/bin/sh", "-c", "test -f \"$0\"", dz}, 5) != 0) NOMYRA_SKIP_WITHOUT("the dictd dictionary dict-devil");
  // A .dz file is a gzip file with an index added, so gzip can unpack it.
  const testsupport::ProgramOutput text = testsupport::RunProgramOutput({"/bin/sh", "-c", "gzip -dc \"$0\"", dz}, 30);
  ASSERT_EQ(text.code, 0);
  WriteFile(dir.file("devil.txt"), text.out);
  tcCorpus corpus(nullptr, nullptr, L"");
  corpus.AddText(W(dir.file("devil.txt")), L"Devil");
  // Common words have many matches, and a lower maximum would cut the search short of what grep
  // counts.
  prefs.SetInt(L"/Corpus/Search", L"MaxResults", 1000000);
  for (const char* word : {"the", "man", "woman", "god", "which", "devil", "love", "a"}) {
    // With -o grep prints each match on its own line, so wc counts matches and not lines that
    // contain one. -i and -w stand for a search that ignores case and takes whole words.
    const testsupport::ProgramOutput g = testsupport::RunProgramOutput(
        {"/bin/sh", "-c", std::string("LC_ALL=C.UTF-8 grep -o -i -w '") + word + "' \"$0\" | wc -l", dir.file("devil.txt")},
        30);
    ASSERT_EQ(g.code, 0);
    corpus.Search(W(word), nullptr);
    tcCorpusSearchThread* w = corpus.GetCurrentSearch()->GetWorker();
    WaitFor([w] { return w->IsFinished(); }, "the search");
    EXPECT_EQ(corpus.GetCurrentSearch()->GetNumberRows(), std::stoi(g.out)) << word;
    // The same through the regular-expression engine.
    corpus.Search(L"(?:" + W(word) + L")", nullptr);
    tcCorpusSearchThread* r = corpus.GetCurrentSearch()->GetWorker();
    WaitFor([r] { return r->IsFinished(); }, "the search");
    EXPECT_EQ(corpus.GetCurrentSearch()->GetNumberRows(), std::stoi(g.out)) << word << " as a pattern";
  }
}

}  // namespace
