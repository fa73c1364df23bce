/*
 * Checks what the exporters do to a file that already stands at the name they write, when that
 * file has a second hard link or when the write fails part way. The first test is a table run by
 * one loop: a case names its target, the loop gives that file a second name in another folder, the
 * case writes, and the link helper checks the outcome against the reporter. The other two tests
 * hold a file size limit over the write and then compare the file's bytes with the old ones. Each
 * case gets its own folders, so no case sees files left by another.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ExportFixture.h"
#include "export/ExportPageOptions.h"
#include "export/ExportRawXML.h"
#include "export/ExportTarget.h"
#include "export/FormattedFileExport.h"
#include "export/OnlineExporter.h"
#include "export/XSLTTransforms.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/misc/Converters.h"
#include "fendcore/props/Properties.h"
#include "fendcore/render/Render.h"
#include "fendcore/script/Trust.h"
#include "support/HardLinks.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

// A publishing run into dir, replacing what is there: the sections (the
// style sheet first) or the first statements only.
void Publish(tsTermbaseFixture& f, const std::string& dir, tcTestReporter& r, bool sections) {
  f.Add(f.en, L"bank", L"noun");
  SOnlineExportOptions o;
  o.sOutputFolder = tFromUTF8(dir);
  // The linked target already stands in dir under one of the run's names, so the options have to
  // agree to replacing it.
  o.bReplaceFiles = true;
  tcOnlineExporter x;
  x.Reporter = &r;
  // A failed ASSERT returns from this function only; the calling case still goes on to its link
  // check.
  ASSERT_TRUE(x.Init(&f.doc, &o, SExportOptions()));
  // 1 means the sections were all written; a cancelled run gives 0.
  if (sections)
    EXPECT_EQ(x.ExportSections(&f.doc), 1);
  else
    x.ExportFirst();
  // Close is what puts the run's files in place. Without it the run would be dropped with x, and
  // the old file would still stand at the name written.
  x.Output.Close();
  EXPECT_TRUE(x.Output.GetFailedPath().empty()) << tToUTF8(x.Output.GetFailure());
}

// A file an export writes that has another name (a hard link) is replaced
// at the name written only: the other name keeps the old contents, and the
// reporter the export was handed is told so. Each case writes its file into
// dir; target is the file's name there.
TEST(HardLinkedExportTargets, TheOtherNameKeepsTheOldFileAndTheReporterIsTold) {
  const struct {
    const char* name;
    // Called before the file is linked and before write runs, with the same fixture, so it may add
    // an entry whose ID makes up the name.
    std::function<std::string(tsTermbaseFixture&)> target;  // its name in dir
    std::function<void(tsTermbaseFixture&, const std::string& dir, tcTestReporter&)> write;
  } cases[] = {
      {"raw XML, a file per entry",
       [](tsTermbaseFixture& f) { return std::to_string(f.Add(f.en, L"bank", L"noun")->GetID()) + ".xml"; },
       [](tsTermbaseFixture& f, const std::string& dir, tcTestReporter& r) {
         tcExportTargetDisk target;
         target.SetFolder(dir);
         r.yesNo = true;  // the file of the entry's name may be replaced
         // Entry 0 is the one added while the name was worked out, so the export writes the very
         // file that was linked: an entry with ID 12 goes to 12.xml.
         EXPECT_EQ(teExportResult::Done, tExport_RawXMLEntries(&f.doc, {f.en->GetEntry(0)}, &target, true, &r));
       }},
      {"raw XML in one file", [](tsTermbaseFixture&) { return std::string("all.xml"); },
       [](tsTermbaseFixture& f, const std::string& dir, tcTestReporter& r) {
         tcEntry* bank = f.Add(f.en, L"bank", L"noun");
         EXPECT_EQ(tExport_RawXMLEntriesAsOneFile(tFromUTF8(dir + "/all.xml"), &f.doc, {bank}, &r), teExportResult::Done);
       }},
      {"an XSLT result", [](tsTermbaseFixture&) { return std::string("in.xml_transformed.xml"); },
       [](tsTermbaseFixture& f, const std::string& dir, tcTestReporter& r) {
         // The template ignores its input and yields a fixed element, so the result can't be
         // mistaken for the old contents.
         testsupport::WriteFile(dir + "/copy.xsl",
                                "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                "<xsl:template match=\"/\"><copied/></xsl:template></xsl:stylesheet>");
         f.doc.GetProperties()->SetString(L"/Exporters/XSLT", L"Transforms", tFromUTF8(dir + "/copy.xsl"));
         // The result's name is the input's whole name plus a suffix: in.xml gives
         // in.xml_transformed.xml, the name linked for this case.
         testsupport::WriteFile(dir + "/in.xml", "<Lemma LemmaSign=\"bank\"/>");
         r.yesNo = true;  // the result's name may be replaced
         // This setting is static and outlives the case, so it is switched back below. The check
         // between is an EXPECT, not an ASSERT, which would return early and leave it on for later
         // tests.
         tcLuaTrust::SetTrustAllDocuments(true);
         EXPECT_EQ(tOptionallyDoXSLTTransforms(&f.doc, tFromUTF8(dir + "/in.xml"), r), 1);
         tcLuaTrust::SetTrustAllDocuments(false);
       }},
      {"the own XML format", [](tsTermbaseFixture&) { return std::string("own.xml"); },
       [](tsTermbaseFixture& f, const std::string& dir, tcTestReporter& r) {
         f.Add(f.en, L"bank", L"noun");
         std::wstring error;
         EXPECT_TRUE(tExportOwnXML(f.doc, tFromUTF8(dir + "/own.xml"), error, tsXMLExportOptions(), &r))
             << tToUTF8(error);
       }},
      {"the core's text export (the bulk export's)", [](tsTermbaseFixture&) { return std::string("all.txt"); },
       [](tsTermbaseFixture& f, const std::string& dir, tcTestReporter& r) {
         f.Add(f.en, L"bank", L"noun");
         std::wstring linksLeft;
         EXPECT_TRUE(Export_Text(&f.doc, tFromUTF8(dir + "/all.txt"), -1, SExportOptions(), &linksLeft));
         // The export above takes no reporter and only hands back a text, so its caller has to
         // pass that on; otherwise the reporter would hear nothing.
         tTellHardLinksLeft(r, linksLeft);
       }},
      {"an upload's archive", [](tsTermbaseFixture&) { return std::string("commands.sql.zip"); },
       [](tsTermbaseFixture&, const std::string& dir, tcTestReporter& r) {
         testsupport::WriteFile(dir + "/commands.sql", "SELECT 1;\n");
         std::wstring notice;
         EXPECT_TRUE(tZipOneFile(tFromUTF8(dir + "/commands.sql"), tFromUTF8(dir + "/commands.sql.zip"),
                                 L"commands.sql", &notice));
         tTellHardLinksLeft(r, notice);
       }},
      {"a file an export target appends to", [](tsTermbaseFixture&) { return std::string("log.xml"); },
       [](tsTermbaseFixture&, const std::string& dir, tcTestReporter& r) {
         tcExportTargetDisk target;
         target.SetFolder(dir);
         EXPECT_TRUE(target.WriteFileInFolder("log.xml", "<more/>", true));
         // The target gathers its notices until they are taken, and has no reporter of its own
         // here.
         for (const std::wstring& notice : target.TakeLinksLeft()) tTellHardLinksLeft(r, notice);
         // An append has to carry the old contents over to the file at the written name, while the
         // other name keeps just the old line.
         EXPECT_EQ(testsupport::ReadFile(dir + "/log.xml"), "old contents\n<more/>");
       }},
      {"the formatted HTML export", [](tsTermbaseFixture&) { return std::string("page.html"); },
       [](tsTermbaseFixture& f, const std::string& dir, tcTestReporter& r) {
         f.Add(f.en, L"bank", L"noun");
         tsHTMLExportOptions page;
         std::vector<std::wstring> written;
         std::wstring error;
         EXPECT_TRUE(tExportHTMLFiles(&f.doc, tFromUTF8(dir + "/page.html"), SExportOptions(), page, written, error, r))
             << tToUTF8(error);
       }},
      {"the formatted text export", [](tsTermbaseFixture&) { return std::string("page.txt"); },
       [](tsTermbaseFixture& f, const std::string& dir, tcTestReporter& r) {
         f.Add(f.en, L"bank", L"noun");
         std::vector<std::wstring> written;
         std::wstring error;
         EXPECT_TRUE(
             tExportTextFiles(&f.doc, tFromUTF8(dir + "/page.txt"), SExportOptions(), false, written, error, r))
             << tToUTF8(error);
       }},
      {"subtitles to text", [](tsTermbaseFixture&) { return std::string("film.txt"); },
       [](tsTermbaseFixture&, const std::string& dir, tcTestReporter& r) {
         testsupport::WriteFile(dir + "/film.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
         std::wstring notice;
         EXPECT_TRUE(tSRTToText(tFromUTF8(dir + "/film.srt"), tFromUTF8(dir + "/film.txt"), &notice));
         tTellHardLinksLeft(r, notice);
       }},
      {"a translation catalog", [](tsTermbaseFixture&) { return std::string("Deutsch.lang"); },
       [](tsTermbaseFixture&, const std::string& dir, tcTestReporter& r) {
         tcLocalisationEngine engine;
         engine.SetLocString("A_KEY", L"Offen");
         std::wstring notice;
         EXPECT_TRUE(engine.SaveLocStrings(tFromUTF8(dir + "/Deutsch.lang"), false, &notice));
         tTellHardLinksLeft(r, notice);
       }},
      {"publishing's style sheet", [](tsTermbaseFixture&) { return std::string("styles.css"); },
       [](tsTermbaseFixture& f, const std::string& dir, tcTestReporter& r) { Publish(f, dir, r, true); }},
      {"publishing's SQL file", [](tsTermbaseFixture&) { return std::string("db0001_utf8.sql"); },
       [](tsTermbaseFixture& f, const std::string& dir, tcTestReporter& r) { Publish(f, dir, r, false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    // Both folders have to be on one file system, as a hard link can't reach across two.
    testsupport::TempDir elsewhere;  // the other name, outside the folder written
    tsTermbaseFixture f;
    const testsupport::tsHardLinkedTarget target(dir.file(c.target(f)), elsewhere.file("other name"));
    // A new reporter for each case, so that a notice from an earlier one can't pass for this
    // one's.
    tcTestReporter reporter;
    c.write(f, dir.path(), reporter);
    target.ExpectLeftAndTold(reporter);
  }
}

// A write that stops half-way (a full disk, a size limit) leaves the file
// written in place as it was: the export target's append and replace, and
// the text of subtitles.
TEST(WritesInPlace, AFailureHalfWayLeavesTheOldFile) {
  // 3020 bytes, well under the limit of 6000 set below, so a failure comes from the new text and
  // not from the size of the old file.
  const std::string old = "<earlier>" + std::string(3000, 'x') + "</earlier>\n";
  const struct {
    const char* name;
    std::function<bool(const std::string& path)> write;
  } cases[] = {
      {"an export target's append",
       [](const std::string& path) {
         tcExportTargetDisk target;
         // true appends: 3020 + 10000 bytes pass the limit. Appending straight to the file would
         // leave it at 6000 bytes, with 2980 of the new ones at its end.
         return target.WriteFile(path, std::string(10000, 'y'), true);
       }},
      {"an export target's replace",
       [](const std::string& path) {
         tcExportTargetDisk target;
         return target.WriteFile(path, std::string(10000, 'y'), false);
       }},
      {"subtitles to text",
       [](const std::string& path) { return tSRTToText(tFromUTF8(path + ".srt"), tFromUTF8(path)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string path = dir.file("target.txt");
    testsupport::WriteFile(path, old);
    // Only the subtitles case reads this file. It is larger than the limit itself, so it has to be
    // written before the limit is set.
    testsupport::WriteFile(path + ".srt", "1\n00:00:01,000 --> 00:00:02,000\n" + std::string(10000, 'y') + "\n");
    {
      // The block ends the limit before the next case writes its own source file of more than
      // 10000 bytes.
      testsupport::FileSizeLimit limit(6000);
      // Without a working limit the write would succeed and the case would prove nothing.
      ASSERT_TRUE(limit.ok());
      EXPECT_FALSE(c.write(path));
    }
    EXPECT_EQ(testsupport::ReadFile(path), old);
  }
}

// A publishing run's SQL file that can't be written whole (a full disk, a
// size limit) leaves the file of an earlier run as it was, never a file cut
// short in its place, and the run says which file failed.
TEST(OnlineOutput, AFileNotWrittenWholeLeavesTheEarlierRunsFile) {
  testsupport::TempDir dir;
  const std::string earlier = "SET NAMES 'utf8';\nSELECT 'earlier run';\n";
  testsupport::WriteFile(dir.file("db0001_utf8.sql"), earlier);
  tcSQLOutputFiles out;
  ASSERT_TRUE(out.Open(dir.wpath()));
  const std::string row(10000, 'x');
  {
    testsupport::FileSizeLimit limit(6000);
    ASSERT_TRUE(limit.ok());
    // Each statement takes 10029 bytes with its line end, so the first already passes the limit.
    // The three together, 30087 bytes, are far too few to start a second file, so the failure
    // belongs to db0001_utf8.sql.
    for (int i = 0; i < 3; ++i) out.Printf("INSERT INTO `ti` VALUES('%s');", row.c_str());
    // Close has to run while the limit still holds: it finishes the file and decides whether it
    // goes in place.
    out.Close();
  }
  EXPECT_EQ(testsupport::ReadFile(dir.file("db0001_utf8.sql")), earlier);
  // The path told is the name the file was meant to have, which is the one the user knows, not
  // that of a temporary.
  EXPECT_EQ(out.GetFailedPath(), tFromUTF8(dir.file("db0001_utf8.sql")));
  EXPECT_FALSE(out.GetFailure().empty());
}

}  // namespace
