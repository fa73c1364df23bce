// Broken files brought in the two ways the main window takes them: opened as
// a new document, and imported into the open one. Each ends with one
// message to the user that says what is wrong and with which file (and
// where in it, when the parser knows), never a success, and an import into
// the open document leaves it as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/base/Text.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/render/Render.h"
#include "frame/DocumentReports.h"
#include "frame/ExportImport.h"
#include "frame/SampleTermbase.h"
#include "import/GenericXMLImporter.h"
#include "import/ImportCEDICT.h"
#include "import/ImportCSV.h"
#include "import/ImportOpening.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "import/XMLImporter.h"
#include "support/ImportDoubles.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "tests/import/tabular/ImportTestDoc.h"

namespace {

struct tsWayIn {
  const char* name;
  const char* file;  // the file's name
  std::function<std::unique_ptr<tcIO>()> make;
  std::string good;  // a sound file of the format, holding "Straße" in its first text
  std::string wrongVersion;  // empty: the format has no version to refuse
  bool xml = true;
  bool csv = false;  // its dialog's columns given; what it tells it tells itself
};

std::vector<tsWayIn> WaysIn() {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  return {
      {"TBX", "terms.tbx", [] { return std::unique_ptr<tcIO>(new tcTBXImporter); },
       head + "<martif type=\"TBX\" xml:lang=\"de\"><text><body><termEntry id=\"c1\"><langSet xml:lang=\"de\"><tig>"
              "<term>Straße</term></tig></langSet></termEntry><termEntry id=\"c2\"><langSet xml:lang=\"de\"><tig>"
              "<term>Weg</term></tig></langSet></termEntry></body></text></martif>\n",
       ""},
      {"TMX", "memory.tmx", [] { return std::unique_ptr<tcIO>(new tcTMXImporter); },
       head + "<tmx version=\"1.4\"><header srclang=\"de\" datatype=\"plaintext\" segtype=\"sentence\"/><body>"
              "<tu><tuv xml:lang=\"de\"><seg>Straße</seg></tuv><tuv xml:lang=\"en\"><seg>street</seg></tuv></tu>"
              "<tu><tuv xml:lang=\"de\"><seg>Weg</seg></tuv><tuv xml:lang=\"en\"><seg>way</seg></tuv></tu>"
              "</body></tmx>\n",
       head + "<tmx version=\"7.0\"><header srclang=\"de\"/><body><tu><tuv xml:lang=\"de\"><seg>Weg</seg></tuv>"
              "</tu></body></tmx>\n"},
      {"XLIFF 1.2", "work.xlf", [] { return std::unique_ptr<tcIO>(new tcXLIFFImporter); },
       head + "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file original=\"a.txt\" "
              "source-language=\"de\" target-language=\"en\" datatype=\"plaintext\"><body>"
              "<trans-unit id=\"1\"><source>Straße</source><target>street</target></trans-unit>"
              "<trans-unit id=\"2\"><source>Weg</source><target>way</target></trans-unit></body></file></xliff>\n",
       head + "<xliff version=\"9.0\"><file original=\"a.txt\" source-language=\"de\"><body><trans-unit id=\"1\">"
              "<source>Weg</source></trans-unit></body></file></xliff>\n"},
      {"XLIFF 2.0", "work2.xlf", [] { return std::unique_ptr<tcIO>(new tcXLIFFImporter); },
       head + "<xliff version=\"2.0\" xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" srcLang=\"de\" trgLang=\"en\">"
              "<file id=\"f1\"><unit id=\"1\"><segment><source>Straße</source><target>street</target></segment>"
              "</unit><unit id=\"2\"><segment><source>Weg</source><target>way</target></segment></unit></file>"
              "</xliff>\n",
       ""},
      {"own XML", "lexicon.xml", [] { return std::unique_ptr<tcIO>(new tcXMLImporter); },
       head + "<halvorlexicon><Dictionary id=\"1\"><Language Name=\"de\"><Lemma LemmaSign=\"Straße\"/>"
              "<Lemma LemmaSign=\"Weg\"/></Language></Dictionary></halvorlexicon>\n",
       ""},
      {"generic XML", "glossary.xml", [] { return std::unique_ptr<tcIO>(new tcGenericXMLImporterTest); },
       head + "<glossary><item><word>Straße</word></item><item><word>Weg</word></item></glossary>\n", ""},
      {"CEDICT", "cedict.u8", [] { return std::unique_ptr<tcIO>(new tcImporterCEDICT); },
       "\xE8\xB7\xAF \xE8\xB7\xAF [lu4] /Straße/road/\n\xE9\x81\x93 \xE9\x81\x93 [dao4] /way/\n", "", false},
      {"CSV", "words.csv", [] { return std::unique_ptr<tcIO>(new tcImporterCSV); }, "Straße,street\nWeg,way\n", "",
       false, true},
  };
}

struct tsBadInput {
  const char* name;
  std::string content;
  bool directory = false;
  bool lineAndColumn = false;  // the parser knows where: the message says the line and column
  bool readWhole = false;      // read whole all the same, with a warning that says what was wrong
  bool namesFile = true;       // the message names the file (false: the format's own words do not)
};

// The bad inputs of a format.
std::vector<tsBadInput> BadInputs(const tsWayIn& way) {
  std::vector<tsBadInput> out;
  const std::string& g = way.good;
  out.push_back({"an empty file", ""});
  if (way.xml) {
    const size_t second = g.find('<', g.find("?>"));
    out.push_back({"cut in the middle of an element", g.substr(0, g.find('<', second + 1) + 3), false, true});
    out.push_back({"not well-formed", g.substr(0, g.find("Straße")) + "Straße</nothere>" + g.substr(g.find("Straße") + 7),
                   false, true});
    // The own format's reading takes any document element for its dictionary
    // and stops, in its own words, at the second kind of section.
    if (std::string(way.name) != "generic XML")
      out.push_back({"the wrong root element",
                     "<?xml version=\"1.0\"?>\n<html><head><title>x</title></head><body><p>Straße</p></body></html>\n",
                     false, false, false, std::string(way.name) != "own XML"});
    if (!way.wrongVersion.empty()) out.push_back({"a version it does not read", way.wrongVersion});
    // The parser goes by the bytes and says so.
    out.push_back({"UTF-8 bytes declared UTF-16 without a BOM",
                   "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + g.substr(g.find('\n')), false, true, true});
  }
  // Cut after the first byte of the "ß" of "Straße".
  out.push_back({"cut in a multi-byte character", g.substr(0, g.find("Straße") + 5)});
  {
    std::string latin = g;
    latin.replace(latin.find("Straße"), 7, "Stra\xDF" "e");
    out.push_back({"Latin-1 bytes declared UTF-8", latin, false, way.xml});
  }
  {
    std::string junk;
    uint32_t x = 12345;
    for (int i = 0; i < 4096; ++i) {
      x = x * 1103515245u + 12345u;
      junk += (char)(x >> 23);
    }
    out.push_back({"binary junk", junk});
  }
  out.push_back({"a line of 10 MB", std::string(10 * 1024 * 1024, 'q')});
  out.push_back({"a path that is a directory", "", true});
  // A line file holds lines: what is not one of its lines is left out with a
  // warning, and the rest is read.
  if (!way.xml)
    for (tsBadInput& b : out) {
      b.readWhole = !b.directory;
      // A table's lines are taken as they come; its dialog's texts ("The
      // file is empty.", the summary) stand for the file the user chose.
      if (way.csv) {
        b.readWhole = b.readWhole && !b.content.empty();
        b.namesFile = b.directory;
      }
    }
  return out;
}

std::string Dump(const tcTestReporter& reporter) {
  std::string s;
  for (const tcUnattendedReporter::tsReport& r : reporter.Reports())
    s += std::to_string((int)r.severity) + (r.question ? " ?" : r.problem ? " p " : " m ") + tToUTF8(r.text) + "\n";
  return s;
}

// The messages (no problem, no question) that reached the user.
std::vector<tcUnattendedReporter::tsReport> Messages(const tcTestReporter& reporter) {
  std::vector<tcUnattendedReporter::tsReport> out;
  for (const tcUnattendedReporter::tsReport& r : reporter.Reports())
    if (!r.question && !r.problem) out.push_back(r);
  return out;
}

// The file's path, made as the row asks.
std::string PlaceInput(testsupport::TempDir& dir, const tsWayIn& way, const tsBadInput& bad) {
  const std::string path = dir.file(way.file);
  if (bad.directory)
    mkdir(path.c_str(), 0755);
  else
    testsupport::WriteFile(path, bad.content);
  return path;
}

// What every row must show: one message that is no success, naming the file.
void ExpectOneClearMessage(const tcTestReporter& reporter, const tsWayIn& way, const tsBadInput& bad,
                           bool checkSeverity = true) {
  std::vector<tcUnattendedReporter::tsReport> messages = Messages(reporter);
  // A table's import ends with its summary of what it read; the load's
  // warnings follow it in a message of their own.
  if (way.csv && messages.size() == 2 && messages.front().severity == teReportSeverity::Plain)
    messages.erase(messages.begin());
  ASSERT_EQ(1u, messages.size()) << Dump(reporter);
  const tcUnattendedReporter::tsReport& m = messages.front();
  if (checkSeverity && !bad.readWhole) EXPECT_EQ(teReportSeverity::Error, m.severity) << Dump(reporter);
  if (bad.namesFile)
    EXPECT_NE(std::wstring::npos, m.text.find(tFromUTF8(way.file))) << "the message names the file\n"
                                                                      << Dump(reporter);
  if (checkSeverity && bad.readWhole) EXPECT_NE(teReportSeverity::Error, m.severity) << Dump(reporter);
  if (bad.lineAndColumn)
    EXPECT_NE(std::wstring::npos, m.text.find(L"line ")) << "the message says where\n" << Dump(reporter);
}

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    importtest::LoadEnglishCatalog();
    dialogs.AnswerCSVWithHeadwords();
  }
  tcServiceDoubles services;
  tcImportDialogsDouble dialogs;
};

// Opened as a new document, as the main window opens a file of a format it
// imports: the load, then what the window tells of it.
TEST_F(BadInputTest, OpenedAsANewDocumentEndsWithOneMessageAndNoSuccess) {
  for (const tsWayIn& way : WaysIn())
    for (const tsBadInput& bad : BadInputs(way)) {
      SCOPED_TRACE(std::string(way.name) + ": " + bad.name);
      testsupport::TempDir dir;
      const std::string path = PlaceInput(dir, way, bad);
      std::unique_ptr<tcIO> io = way.make();
      tcTestReporter reporter;
      io->SetReporter(&reporter);
      tcDocument doc;
      io->AttachDoc(&doc);
      // As the window's load runs it: the open's result stands unless a
      // step fails (0 ends a read that worked).
      int result = io->OpenDatasource(tFromUTF8(path));
      int steps = 0;
      int counter = 0;
      if (result > 0) {
        int step;
        do step = io->LoadDictionary(counter);
        while (step > 0 && ++steps < 1000);
        if (step < 0) result = step;
      }
      ASSERT_LT(steps, 1000) << "the load did not end";
      if (!way.csv) {
        EXPECT_TRUE(result < 0 || io->GetNumLoadErrors() > 0) << "a broken file loaded without a word";
        if (result >= 0) EXPECT_TRUE(tIsIncompleteLoad(io.get()) || io->GetNumLoadErrors() > 0);
      }
      tTellLoadOutcome(reporter, result, *io, tFromUTF8(path));
      io->DetachDoc();
      io->SetReporter(nullptr);
      ExpectOneClearMessage(reporter, way, bad);
    }
  EXPECT_TRUE(services.messages->shown.empty()) << "everything went through the reporter";
}

// Imported into the open document: the merge, then what the window tells of
// it. A file read whole with a warning is merged; any other leaves the
// document as it was, or its message says exactly what it kept.
TEST_F(BadInputTest, ImportedIntoTheOpenDocumentKeepsNothingUntold) {
  for (const tsWayIn& way : WaysIn())
    for (const tsBadInput& bad : BadInputs(way)) {
      SCOPED_TRACE(std::string(way.name) + ": " + bad.name);
      testsupport::TempDir dir;
      const std::string path = PlaceInput(dir, way, bad);
      tcDocument doc;
      tBuildSampleTermbase(&doc);
      doc.SetDirty(false);
      const int entriesBefore = doc.GetSection(0)->GetNumEntries();
      const tsMergeSnapshot before = tTakeMergeSnapshot(&doc);
      std::unique_ptr<tcIO> io = way.make();
      tcTestReporter reporter;
      io->SetReporter(&reporter);
      const tsMergeOutcome out = tMergeIntoDocument(&doc, io.get(), tFromUTF8(path));
      EXPECT_TRUE(out.nResult < 0 || io->GetNumLoadErrors() > 0) << "a broken file merged without a word\n"
                                                                   << Dump(reporter);
      // As the main window's merge tells it.
      const bool failed = out.nResult < 0 || tIsIncompleteLoad(io.get());
      if (io->GetNumLoadErrors() > 0 || out.nResult < 0)
        tTellLoadOutcome(reporter, out.nResult, *io, tFromUTF8(path), failed ? tMergeLeftText(out) : std::wstring(),
                         teLoadKind::Merge);
      io->DetachDoc();
      io->SetReporter(nullptr);
      // A file read whole may still fail to merge (lines of a language the
      // termbase lacks): the outcome decides what is told.
      ExpectOneClearMessage(reporter, way, bad, false);
      const bool changed = tMergeChangedDocument(before, tTakeMergeSnapshot(&doc));
      EXPECT_EQ(changed, doc.IsDirty()) << "a change reaches the next save";
      if (!failed) {
        EXPECT_TRUE(bad.readWhole) << "a broken file merged as whole\n" << Dump(reporter);
        // Merged with warnings: a warning, with the warning's icon, under
        // the merge's headline.
        if (!Messages(reporter).empty()) {
          EXPECT_EQ(teReportSeverity::Warning, Messages(reporter).back().severity) << Dump(reporter);
          EXPECT_EQ(0u, Messages(reporter).back().text.find(loc::Tr("DOC_MERGE_WARNINGS"))) << Dump(reporter);
        }
        continue;
      }
      int entriesAfter = 0;
      for (int i = 0; i < doc.GetNumSections(); ++i) entriesAfter += doc.GetSection(i)->GetNumEntries();
      const int added = entriesAfter - entriesBefore;
      const std::wstring told =
          added == 1  ? loc::Tr("DOC_MERGE_ADDED_ENTRIES_ONE")
          : added > 0 ? tFormatCatalogText(loc::Tr("DOC_MERGE_ADDED_ENTRIES"), {std::to_wstring(added)})
                      : loc::Tr(changed ? "DOC_MERGE_ADDED_STRUCTURE" : "DOC_MERGE_ADDED_NOTHING");
      ASSERT_FALSE(told.empty());
      const std::vector<tcUnattendedReporter::tsReport> messages = Messages(reporter);
      if (!messages.empty()) {
        EXPECT_NE(std::wstring::npos, messages.front().text.find(told)) << "what it kept is told\n" << Dump(reporter);
        // Not an opening's story: the open document is not the file's.
        for (const char* opening : {"DOC_LOAD_INCOMPLETE", "DOC_LOAD_PARTS_NOT_READ"})
          EXPECT_EQ(std::wstring::npos, messages.front().text.find(loc::Tr(opening))) << Dump(reporter);
        EXPECT_EQ(teReportSeverity::Error, messages.front().severity);
        // An error's box under the merge's failure headline, stopped
        // part-way or not: never an opening's ("could not be loaded",
        // "loaded with these warnings").
        const std::wstring& text = messages.front().text;
        EXPECT_TRUE(text.find(loc::Tr("DOC_MERGE_FAILED")) == 0 ||
                    text.find(loc::Tr("DOC_MERGE_FAILED_NO_REASONS_GIVEN")) == 0)
            << Dump(reporter);
        for (const char* opening : {"DOC_LOAD_FAILED", "DOC_LOAD_FAILED_NO_REASONS_GIVEN", "DOC_LOAD_WARNINGS"})
          EXPECT_EQ(std::wstring::npos, text.find(loc::Tr(opening))) << Dump(reporter);
      }
    }
  EXPECT_TRUE(services.messages->shown.empty()) << "everything went through the reporter";
}

// A native file opened as the window opens it, its outcome told: what the
// user was told.
std::vector<tcUnattendedReporter::tsReport> OpenBrokenNativeFile(const std::string& path) {
  tcHalvorFile io;
  tcTestReporter reporter;
  io.SetReporter(&reporter);
  tcDocument doc;
  io.AttachDoc(&doc);
  int result = io.OpenDatasource(tFromUTF8(path));
  int steps = 0, percent = 0;
  if (result > 0) {
    int step;
    do step = io.LoadDictionary(percent);
    while (step > 0 && ++steps < 1000);
    if (step < 0) result = step;
  }
  EXPECT_LT(steps, 1000) << "the load did not end";
  EXPECT_LT(result, 0) << "a broken native file opened\n" << Dump(reporter);
  tTellLoadOutcome(reporter, result, io, tFromUTF8(path));
  io.DetachDoc();
  io.SetReporter(nullptr);
  if (Messages(reporter).size() != 1) ADD_FAILURE() << Dump(reporter);
  return Messages(reporter);
}

// The native file as a save wrote it, then broken: each ends with one
// error naming the file, and no document is presented.
TEST_F(BadInputTest, ABrokenNativeFileEndsWithOneErrorAndNoDocument) {
  testsupport::TempDir dir;
  const std::string saved = dir.file("saved.nomyra");
  {
    tcDocument doc;
    tBuildSampleTermbase(&doc);
    tcHalvorFile out;
    out.AttachDoc(&doc);
    ASSERT_GE(out.SaveAs(tFromUTF8(saved)), 0);
    out.DetachDoc();
  }
  const std::string whole = testsupport::ReadFile(saved);
  ASSERT_GT(whole.size(), 200u);
  std::string flipped = whole;
  flipped[flipped.size() / 2] ^= 0x5A;
  const struct {
    const char* name;
    std::string content;
    bool directory;
  } rows[] = {
      {"an empty file", "", false},
      {"cut short", whole.substr(0, whole.size() / 2), false},
      {"cut before its end mark", whole.substr(0, whole.size() - 3), false},
      {"a bad checksum", flipped, false},
      {"binary junk", std::string(4096, '\xA7'), false},
      {"a line of 10 MB", std::string(10 * 1024 * 1024, 'q'), false},
      {"a path that is a directory", "", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir.file(std::string("broken-") + std::to_string(&row - rows) + ".nomyra");
    if (row.directory)
      mkdir(path.c_str(), 0755);
    else
      testsupport::WriteFile(path, row.content);
    const std::vector<tcUnattendedReporter::tsReport> messages = OpenBrokenNativeFile(path);
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(teReportSeverity::Error, messages.front().severity);
    EXPECT_NE(std::wstring::npos, messages.front().text.find(tFromUTF8(path))) << tToUTF8(messages.front().text);
  }
}

// The reasons a native file does not open are the interface's language,
// the file named in its place.
TEST_F(BadInputTest, ABrokenNativeFilesReasonSpeaksTheCatalogue) {
  testsupport::TempDir dir;
  const struct {
    const char* key;
    const wchar_t* translation;
    std::string content;
    bool directory;
    const wchar_t* english;
  } rows[] = {
      {"NATIVE_NOT_A_DOCUMENT", L"[kein Nomyra-Dokument]", std::string(4096, '\xA7'), false, L"not a Nomyra document"},
      {"NATIVE_IS_A_FOLDER", L"[%ls ist ein Ordner]", "", true, L"is a folder"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    testsupport::tcScopedTranslation localised(row.key, row.translation);
    const std::string path = dir.file(std::string("translated-") + std::to_string(&row - rows) + ".nomyra");
    if (row.directory)
      mkdir(path.c_str(), 0755);
    else
      testsupport::WriteFile(path, row.content);
    const std::vector<tcUnattendedReporter::tsReport> messages = OpenBrokenNativeFile(path);
    localised.Restore();
    ASSERT_EQ(1u, messages.size());
    const std::wstring& text = messages.front().text;
    const std::wstring wanted = tFormatCatalogText(row.translation, {tFromUTF8(path)});
    EXPECT_NE(std::wstring::npos, text.find(wanted)) << tToUTF8(text);
    EXPECT_EQ(std::wstring::npos, text.find(row.english)) << tToUTF8(text);
  }
}

// The reasons an importer gives when it has nowhere to put what it reads,
// or is asked for what its kind of file can't do, are the interface's
// language.
TEST_F(BadInputTest, AnImportersReasonsSpeakTheCatalogue) {
  const struct {
    const char* key;
    std::function<int(tcIO&, tcDocument&)> step;
    bool save;
  } rows[] = {
      {"IMPORT_NO_DOCUMENT_POINTER",
       [](tcIO& io, tcDocument&) {
         int percent = 0;
         return io.LoadDictionary(percent);
       },
       false},
      {"IMPORT_NO_SECTION_TO_MERGE_INTO",
       [](tcIO& io, tcDocument& doc) {
         io.AttachDoc(&doc);
         int percent = 0;
         return io.LoadMerge(percent);
       },
       false},
      {"IO_CANNOT_EXPORT", [](tcIO& io, tcDocument&) { return io.ExportDictionary(L"/nowhere/x", SExportOptions(), nullptr); },
       true},
      {"IO_CANNOT_SAVE_AS", [](tcIO& io, tcDocument&) { return io.SaveAs(L"/nowhere/x", nullptr); }, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    const std::wstring translated = L"[" + tFromUTF8(row.key) + L" übersetzt]";
    testsupport::tcScopedTranslation localised(row.key, translated);
    std::unique_ptr<tcIO> io = row.save || std::string(row.key) == "IMPORT_NO_SECTION_TO_MERGE_INTO"
                                   ? std::unique_ptr<tcIO>(new tcImporterCEDICT)
                                   : std::unique_ptr<tcIO>(new tcImporterCSV);
    tcDocument doc;
    EXPECT_LT(row.step(*io, doc), 0);
    io->DetachDoc();
    localised.Restore();
    const std::vector<std::wstring>& told = row.save ? io->GetSaveErrors() : io->GetLoadErrors();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], translated);
  }
}

}  // namespace
