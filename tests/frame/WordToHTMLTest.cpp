// The Tools menu's word-processor conversion check: a document below the
// test root becomes HTML beside it; a missing one is said, not ignored.
#include <gtest/gtest.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "frame/WordToHTML.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

namespace {

// Runs the conversion against a fresh temporary folder that stands in for the test root. Warnings
// are collected from set-up to tear-down, so a test can check both the returned flag and what was
// reported. The input is built on the spot, as a real zip package or as plain text.
struct WordToHTML : testing::Test, tsCollectedWarnings {
  void SetUp() override {
    StartCollecting();
  }
  void TearDown() override { StopCollecting(); }
  testsupport::TempDir dir;
  std::wstring Root() { return tFromUTF8(dir.file("")); }
};

TEST_F(WordToHTML, ConvertsTheTestDocumentWithItsFormatting) {
  ASSERT_TRUE(tEnsureFolderTreeExists(tFromUTF8(dir.file("word2html"))));
  {
    // The inner block ends before the conversion starts, so the streams are closed and the file is
    // complete on disk.
    wxFFileOutputStream file(dir.file("word2html/test.docx"), "wb");
    wxZipOutputStream zip(file);
    zip.PutNextEntry("word/document.xml");
    const std::string xml =
        "<w:document><w:body><w:p><w:r><w:rPr><w:i/></w:rPr><w:t>Tiger</w:t></w:r>"
        "<w:r><w:t xml:space=\"preserve\"> &amp; lily</w:t></w:r></w:p></w:body></w:document>";
    zip.Write(xml.data(), xml.size());
    zip.Close();
  }
  EXPECT_TRUE(tWord2HTML(Root()));
  // The space that opens the second run ends up inside the italics.
  EXPECT_EQ(testsupport::ReadFile(dir.file("word2html/test.html")), "<i>Tiger </i>&amp; lily<p>");
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(WordToHTML, MissingOrBrokenDocumentIsReportedAndWritesNothing) {
  EXPECT_FALSE(tWord2HTML(Root()));
  EXPECT_TRUE(WarnedAbout(L"word2html/test.docx"));
  ASSERT_TRUE(tEnsureFolderTreeExists(tFromUTF8(dir.file("word2html"))));
  testsupport::WriteFile(dir.file("word2html/test.docx"), "not a zip");
  // Without clearing, warnings from the missing file could satisfy the next check.
  Warnings().clear();
  EXPECT_FALSE(tWord2HTML(Root()));
  EXPECT_TRUE(WarnedAbout(L"could not be converted"));
  EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("word2html/test.html"))));
}

}  // namespace
