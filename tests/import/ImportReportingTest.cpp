// What an import tells whoever runs it goes through the reporter handed to
// the importer: its problems with their severities, its questions (answered
// with their unattended answer when nobody can be asked) and its
// cancellation, which fails the load instead of presenting half a document.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "import/ImportCEDICT.h"
#include "import/GenericXMLImporter.h"
#include "import/ImportCSV.h"
#include "import/ImportOpening.h"
#include "import/ImportUIHooks.h"
#include "import/InterchangeSave.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "import/XMLFileForm.h"
#include "import/XMLImporter.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "tests/import/tabular/ImportTestDoc.h"

namespace {

// One back-end of the tables: makes its importer.
struct tsReportingBackEnd {
  // Printed in the trace of a failing row. The table in AFailureIsToldAsOneAndAWarningOnlyForALoss
  // also compares it with "CSV" to choose an extra check, so that spelling has to stay as it is
  // there.
  const char* name;
  // A factory instead of a finished importer: the tables are built once, and a row gets a new
  // object when it runs, so load errors or an incomplete mark left by one row can't show up in the
  // next.
  std::function<std::unique_ptr<tcIO>()> make;
};

// These makers return the base type so that one table column can hold them. A test that needs more
// than tcIO offers has to cast back, as the CSV branch of the first test does.
std::unique_ptr<tcIO> MakeTBX() { return std::make_unique<tcTBXImporter>(); }
std::unique_ptr<tcIO> MakeTMX() { return std::make_unique<tcTMXImporter>(); }
std::unique_ptr<tcIO> MakeXLIFF() { return std::make_unique<tcXLIFFImporter>(); }
std::unique_ptr<tcIO> MakeOwnXML() { return std::make_unique<tcXMLImporter>(); }
std::unique_ptr<tcIO> MakeGenericXML() { return std::make_unique<tcGenericXMLImporterTest>(); }
std::unique_ptr<tcIO> MakeCEDICT() { return std::make_unique<tcImporterCEDICT>(); }
std::unique_ptr<tcIO> MakeCSV() { return std::make_unique<tcImporterCSV>(); }

// Loads a new document from the file through the given reporter; the
// result of the last step.
int LoadThrough(tcIO& io, tcDocument& doc, const std::string& path, tcTestReporter& reporter) {
  // The reporter goes in before the datasource is opened, so a problem found while opening reaches
  // it as well. Both the reporter and the document belong to the caller.
  io.SetReporter(&reporter);
  io.AttachDoc(&doc);
  // A positive result means there are steps to run. Zero or a negative value skips the loop and
  // becomes the result of the whole load, which is how a file refused on opening is seen as a
  // failure.
  int result = io.OpenDatasource(tFromUTF8(path));
  if (result > 0) {
    int counter = 0;
    int steps = 0;
    // A positive result asks for another step; zero or less ends the load. The limit turns an
    // endless load into a failed check: if the 1000th call is still positive, steps becomes 1000
    // and the check below fails. If that call returns 0, steps stays at 999 and the check passes.
    do result = io.LoadDictionary(counter);
    while (result > 0 && ++steps < 1000);
    EXPECT_LT(steps, 1000) << "the load did not end";
  }
  // Both pointers are taken back before returning. Most callers declare the importer before the
  // reporter and the document, so it is destroyed after them and would otherwise be left pointing
  // at dead objects. What the load found stays readable, since the tests ask the importer for its
  // errors afterwards.
  io.DetachDoc();
  io.SetReporter(nullptr);
  return result;
}

// Writes content at path and loads it as a new document with the back-end's
// importer through the reporter; the importer.
std::unique_ptr<tcIO> LoadWritten(const tsReportingBackEnd& backEnd, const std::string& path, const std::string& content,
                                  tcDocument& doc, tcTestReporter& reporter) {
  // The file must be on disk before the importer opens it. The result of the load is dropped here,
  // so a test that checks for failure calls LoadThrough itself; this helper suits those that look
  // at the reports or at the returned importer.
  testsupport::WriteFile(path, content);
  std::unique_ptr<tcIO> io = backEnd.make();
  LoadThrough(*io, doc, path, reporter);
  return io;
}

// True when at least one text contains the part, compared with case. An empty list gives false,
// and an empty part would match the first text there is, so rows with nothing to find must not be
// checked through this.
bool Holds(const std::vector<std::wstring>& texts, const std::wstring& part) {
  for (const std::wstring& t : texts)
    if (t.find(part) != std::wstring::npos) return true;
  return false;
}

// One line per report for failure messages: the severity as its number, then the text, with a
// question mark before it when it was a question. A report of severity n reads "n text" and a
// question "n ?text".
std::string Dump(const tcTestReporter& reporter) {
  std::string s;
  for (const tcUnattendedReporter::tsReport& r : reporter.Reports())
    s += std::to_string((int)r.severity) + (r.question ? " ?" : " ") + tToUTF8(r.text) + "\n";
  return s;
}

TEST(ImportReporting, ProblemsReachTheReporterWithTheirSeverity) {
  // The parts searched for below are English wording, so the catalogue has to be loaded before an
  // importer makes its texts.
  importtest::LoadEnglishCatalog();
  // Stands for the whole test: its messages member records boxes asked and shown, and the check at
  // the end of each row therefore covers that row and the ones before it.
  tcServiceDoubles services;
  struct tsCase {
    tsReportingBackEnd backEnd;
    const char* file;     // the file's name
    std::string content;  // what it holds
    bool csv;             // a CSV run (the column dialog's settings given)
    teReportSeverity severity;
    std::wstring part;    // a part of the text reported with that severity
    bool fails;           // whether the load fails (a file broken part way keeps what came before)
  };
  // Only the XML declaration. What is wrong with a file comes from what its row adds: most stop
  // with elements still open, while the glossary is well formed and is refused for its root
  // element.
  const std::string unclosed = "<?xml version=\"1.0\"?>\n";
  // The fails column separates two outcomes that both report an error. A file that breaks off part
  // way counts as loaded with what came before, so it expects false. A foreign root element or an
  // empty CSV file expects true. The CEDICT file with only a comment gives a warning and doesn't
  // fail.
  const tsCase cases[] = {
      {{"TBX", MakeTBX}, "broken.tbx",
       unclosed + "<martif type=\"TBX\"><text><body><termEntry><langSet xml:lang=\"en\"><tig><term>a</term></tig>"
                  "</langSet></termEntry></body></text>",
       false, teReportSeverity::Error, L"Fatal error", false},
      {{"TBX", MakeTBX}, "foreign.tbx", unclosed + "<glossary><item>a</item></glossary>", false,
       teReportSeverity::Error, L"holds no TBX termbase", true},
      {{"TMX", MakeTMX}, "broken.tmx", unclosed + "<tmx version=\"1.4\"><header/><body><tu><tuv xml:lang=\"en\"><seg>a",
       false, teReportSeverity::Error, L"Fatal error", false},
      {{"XLIFF", MakeXLIFF}, "broken.xlf",
       unclosed + "<xliff version=\"1.2\"><file source-language=\"en\"><body><trans-unit id=\"1\"><source>a</target>",
       false, teReportSeverity::Error, L"Fatal error", false},
      {{"XML", MakeOwnXML}, "broken.xml", unclosed + "<halvorlexicon><Dictionary id=\"1\"><Language Name=\"en\">",
       false, teReportSeverity::Error, L"Fatal error", false},
      {{"CEDICT", MakeCEDICT}, "empty.u8", "# only a comment\n", false, teReportSeverity::Warning,
       L"No dictionary lines were found", false},
      {{"CSV", MakeCSV}, "empty.csv", "", true, teReportSeverity::Error, L"The file is empty.", true},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(std::string(c.backEnd.name) + " " + c.file);
    testsupport::TempDir dir;
    const std::string path = dir.file(c.file);
    testsupport::WriteFile(path, c.content);
    std::unique_ptr<tcIO> io = c.backEnd.make();
    tcTestReporter reporter;
    int result = 0;
    if (c.csv) {
      // A CSV run adds its lines to a dictionary that exists already, whereas the other importers
      // fill the empty document made in the else branch.
      std::unique_ptr<tcDocument> doc = importtest::MakeDictionary();
      // The cast is unchecked. It holds because csv is true only in the row whose factory makes a
      // tcImporterCSV; setting the flag on another row would make the calls below undefined.
      auto* csv = static_cast<tcImporterCSV*>(io.get());
      csv->SetReporter(&reporter);
      csv->AttachDoc(doc.get());
      csv->OpenDatasource(tFromUTF8(path));
      // The settings are filled in by hand and passed to RunImport, which lets the import run with
      // no dialog to supply them.
      tsCSVImportSettings settings;
      settings.bSplitIntoFields = true;
      settings.aColumns.push_back({L"Lemma::LemmaSign", 0});
      result = csv->RunImport(settings, L",", L"\"");
      csv->DetachDoc();
      csv->SetReporter(nullptr);
    } else {
      tcDocument doc;
      result = LoadThrough(*io, doc, path, reporter);
    }
    EXPECT_EQ(c.fails, result < 0) << result;
    EXPECT_TRUE(Holds(reporter.Texts(c.severity), c.part)) << Dump(reporter);
    // A broken file doesn't fail its load, so the result can't show that reading stopped. This
    // flag does, and it is checked just for the rows that expect a fatal error without a failure.
    // It can still be read after the document was detached.
    if (!c.fails && c.part == L"Fatal error") EXPECT_TRUE(tLoadStoppedEarly(io.get()));
    // Told through the reporter means told there alone: a box asked or shown in addition would
    // leave an entry in one of these lists.
    EXPECT_TRUE(services.messages->asked.empty() && services.messages->shown.empty())
        << "a run with a reporter shows no message box";
  }
}

// Each load problem is raised with its severity: the reporter gets it as a
// problem, and the IO's list (what the windows, scripts and the server read)
// holds the same words in the same order.
TEST(ImportReporting, EachProblemReachesTheReporterAndTheListInTheSameWords) {
  importtest::LoadEnglishCatalog();
  tcServiceDoubles services;
  const std::string head = "<?xml version=\"1.0\"?>\n";
  // Ends inside an open tig element, so each TBX row decides how the file goes on. The first
  // closes everything and is well formed, with an element the termbase doesn't know; the second
  // leaves body, text and martif open, which gives the fatal error.
  const std::string tbx = head + "<martif type=\"TBX\"><text><body><termEntry><langSet xml:lang=\"en\"><tig>";
  const struct {
    tsReportingBackEnd backEnd;
    const char* file;
    std::string content;
    teReportSeverity severity;
    std::wstring part;  // a part of the text raised with that severity
  } cases[] = {
      {{"TBX", MakeTBX}, "unknown.tbx",
       tbx + "<term>a</term></tig></langSet></termEntry><conceptGroup id=\"b\"><term>two</term></conceptGroup>"
             "</body></text></martif>",
       teReportSeverity::Warning, L"element(s) of the file have no place in the termbase"},
      {{"TBX", MakeTBX}, "broken.tbx", tbx + "<term>a</term></tig></langSet></termEntry>", teReportSeverity::Error,
       L"Fatal error in file "},
      {{"XML", MakeOwnXML}, "broken.xml", head + "<halvorlexicon><Dictionary id=\"1\"><Language Name=\"en\">",
       teReportSeverity::Error, L"Fatal error in file "},
      {{"CEDICT", MakeCEDICT}, "bad.u8", "one-word-lines-only\nno-spaces-anywhere\n", teReportSeverity::Warning,
       L"No dictionary lines were found in "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.backEnd.name) + " " + c.file);
    testsupport::TempDir dir;
    tcTestReporter reporter;
    tcDocument doc;
    std::unique_ptr<tcIO> io = LoadWritten(c.backEnd, dir.file(c.file), c.content, doc, reporter);
    // Gathers the problem texts in the order they were reported, for comparison with the
    // importer's own list. Questions and other reports that aren't problems are left out, because
    // that list holds problems only.
    std::vector<std::wstring> problems;
    bool found = false;
    for (const tcUnattendedReporter::tsReport& r : reporter.Reports()) {
      if (!r.problem) continue;
      problems.push_back(r.text);
      // The severity is compared just for the text that holds the expected part, so a row may
      // raise further problems. Without found, a row whose text never came would pass, since no
      // severity would have been compared.
      if (r.text.find(c.part) != std::wstring::npos) {
        EXPECT_EQ(c.severity, r.severity) << tToUTF8(r.text);
        found = true;
      }
    }
    EXPECT_TRUE(found) << Dump(reporter);
    // Compares whole vectors, so a text that is missing, doubled, reworded or out of order on
    // either side fails. The importer was kept for this: its list outlives the detaching done by
    // LoadThrough.
    EXPECT_EQ(io->GetLoadErrors(), problems) << "the list and the reporter differ";
  }
}

// A save's problem goes the same two ways.
// A text that refers to an external entity the reader does not read (a
// file that is not there, a file beside the document, which the reader
// refuses as it does every file but the DTD, a URL): whichever importer
// reads the XML, the document lacks what stood there, so the load is
// incomplete and the reporter is told once, as an error naming the entity.
TEST(ImportReporting, AnExternalEntityNotReadMakesEveryXMLLoadIncompleteAndIsTold) {
  importtest::LoadEnglishCatalog();
  tcServiceDoubles services;
  // Each file refers to the entity "ext" twice in its text.
  const struct {
    tsReportingBackEnd backEnd;
    const char* root;
    const char* body;
  } files[] = {
      {{"TBX", MakeTBX}, "martif",
       "<martif type=\"TBX\" xml:lang=\"en\"><text><body><termEntry id=\"a\"><langSet xml:lang=\"en\"><tig>"
       "<term>one &ext;</term></tig></langSet></termEntry><termEntry id=\"b\"><langSet xml:lang=\"en\"><tig>"
       "<term>two &ext;</term></tig></langSet></termEntry></body></text></martif>"},
      {{"TMX", MakeTMX}, "tmx",
       "<tmx version=\"1.4\"><header/><body><tu><tuv xml:lang=\"en\"><seg>See &ext; and &ext;</seg></tuv></tu>"
       "</body></tmx>"},
      {{"XLIFF", MakeXLIFF}, "xliff",
       "<xliff version=\"1.2\"><file><body><trans-unit id=\"1\"><source>See &ext;</source><target>Se &ext;"
       "</target></trans-unit></body></file></xliff>"},
      {{"own XML", MakeOwnXML}, "halvorlexicon",
       "<halvorlexicon><Dictionary id=\"1\"><Language id=\"2\" Name=\"en\"><Lemma LemmaSign=\"x\">See &ext; and "
       "&ext;</Lemma></Language></Dictionary></halvorlexicon>"},
      {{"generic XML", MakeGenericXML}, "glossary",
       "<glossary><item><word>see &ext;</word><note>and &ext;</note></item></glossary>"},
  };
  // Made once, outside the loops, so its file exists through each combination. Its full path goes
  // into the table as a system identifier, which gives an entity that points outside the folder of
  // the document.
  testsupport::TempDir other;
  testsupport::WriteFile(other.file("secret.txt"), "SECRETTEXT");
  const struct {
    const char* what;
    // Written into the DOCTYPE as it stands and later expected between brackets in the report. The
    // reporter must therefore name the entity the way the file does, not by a path worked out from
    // it.
    std::string systemId;
  } entities[] = {
      {"a file that is not there", "missing.txt"},
      {"a file beside the document, refused", "beside.txt"},
      {"a file elsewhere, refused", other.file("secret.txt")},
      {"a URL, refused", "http://127.0.0.1:9/ext.txt"},
  };
  for (const auto& f : files)
    for (const auto& e : entities) {
      SCOPED_TRACE(std::string(f.backEnd.name) + ", " + e.what);
      testsupport::TempDir dir;
      testsupport::WriteFile(dir.file("beside.txt"), "SECRETTEXT");
      // One neutral name serves all formats, since the back-end of the row decides which importer
      // reads the file.
      const std::string path = dir.file("in.xml");
      // The entity is declared in the internal subset, so reading the declaration needs no other
      // file; just the entity's content lies outside. The DOCTYPE names the root element of the
      // row's body, giving for TMX "<!DOCTYPE tmx [<!ENTITY ext SYSTEM ...".
      testsupport::WriteFile(path, std::string("<!DOCTYPE ") + f.root + " [<!ENTITY ext SYSTEM \"" + e.systemId +
                                       "\">]>" + f.body);
      std::unique_ptr<tcIO> io = f.backEnd.make();
      tcTestReporter reporter;
      tcDocument doc;
      // An entity left unread isn't a failure: the result stays at zero or above, and the loss
      // shows in the incomplete mark checked next.
      EXPECT_GE(LoadThrough(*io, doc, path, reporter), 0) << Dump(reporter);
      EXPECT_TRUE(tIsIncompleteLoad(io.get()));
      // Read to its end: no reading stopped at a line (the load message says so).
      EXPECT_FALSE(tLoadStoppedEarly(io.get()));
      // Counts the reports that name this entity. Each body refers to it twice, and TBX does so in
      // two separate entries, yet exactly one report is expected. One report per reference would
      // give 2 here.
      int told = 0;
      for (const tcUnattendedReporter::tsReport& r : reporter.Reports())
        if (r.problem && r.text.find(L"refers to the external entity [" + tFromUTF8(e.systemId) +
                                     L"], which was not read") != std::wstring::npos) {
          EXPECT_EQ(teReportSeverity::Error, r.severity);
          ++told;
        }
      EXPECT_EQ(1, told) << Dump(reporter);
      // The two files that exist both hold this word, so finding it in a report would mean that a
      // refused file was read after all.
      EXPECT_EQ(std::string::npos, Dump(reporter).find("SECRETTEXT"));
    }
  EXPECT_TRUE(services.messages->asked.empty() && services.messages->shown.empty());
}

TEST(ImportReporting, ASaveProblemReachesTheReporterAndTheList) {
  tcServiceDoubles services;
  testsupport::TempDir dir;
  std::unique_ptr<tcDocument> doc = importtest::MakeDictionary();
  importtest::AddEntry(doc.get(), L"apple");
  tcHalvorFile io;
  tcTestReporter reporter;
  io.SetReporter(&reporter);
  io.AttachDoc(doc.get());
  // Two folder levels that were never created, so the file can't be opened for writing and the
  // save has to fail.
  const std::wstring path = tFromUTF8(dir.file("missing/folder/doc.halvor"));
  EXPECT_LT(io.SaveAs(path), 0);
  io.DetachDoc();
  io.SetReporter(nullptr);
  // Asserted, not just expected, because the lines below index the first entry. The list is still
  // there after the document and the reporter were detached.
  ASSERT_EQ(1, io.GetNumSaveErrors());
  // A find that returns 0 means the text starts with the path and a colon; the reason follows. The
  // wording of the reason isn't fixed by this test.
  EXPECT_EQ(0u, io.GetSaveError(0).find(path + L": "));
  ASSERT_EQ(1u, reporter.Reports().size());
  EXPECT_TRUE(reporter.Reports()[0].problem);
  EXPECT_EQ(teReportSeverity::Error, reporter.Reports()[0].severity);
  EXPECT_EQ(io.GetSaveError(0), reporter.Reports()[0].text);
}

// A Save As of a file read from TBX, TMX or XLIFF that fails (its folder is
// not there) leaves the document the file it was: its name, its changes
// unsaved, and a load that was incomplete still so. The next Save goes to
// the file read, asking first where only part of it was read, and never to
// the name that failed.
TEST(ImportReporting, AFailedSaveAsLeavesTheDocumentTheFileItWas) {
  importtest::LoadEnglishCatalog();
  tcServiceDoubles services;
  const struct {
    tsReportingBackEnd backEnd;
    const char* root;
    // The dollar sign marks where the loop puts either the entity reference or nothing, so one
    // body serves both the whole and the partial load. A body without the sign would make the
    // replace call throw.
    const char* body;
  } files[] = {
      {{"TBX", MakeTBX}, "martif",
       "<martif type=\"TBX\" xml:lang=\"en\"><text><body><termEntry id=\"a\"><langSet xml:lang=\"en\"><tig>"
       "<term>one$</term></tig></langSet></termEntry></body></text></martif>"},
      {{"TMX", MakeTMX}, "tmx",
       "<tmx version=\"1.4\"><header/><body><tu><tuv xml:lang=\"en\"><seg>See$</seg></tuv></tu></body></tmx>"},
      {{"XLIFF", MakeXLIFF}, "xliff",
       "<xliff version=\"1.2\"><file><body><trans-unit id=\"1\"><source>See$</source><target>Se</target>"
       "</trans-unit></body></file></xliff>"},
  };
  for (const auto& f : files)
    for (const bool incomplete : {false, true}) {
      SCOPED_TRACE(std::string(f.backEnd.name) + (incomplete ? ", read in part" : ", read whole"));
      testsupport::TempDir dir;
      const std::string path = dir.file("in.xml");
      std::string body = f.body;
      // For TBX this turns "one$" into "one &ext;" for the partial load and into "one" for the
      // whole one. Just the partial file gets a DOCTYPE, declaring an entity whose file isn't
      // there.
      body.replace(body.find('$'), 1, incomplete ? " &ext;" : "");
      testsupport::WriteFile(
          path, incomplete ? std::string("<!DOCTYPE ") + f.root + " [<!ENTITY ext SYSTEM \"missing.txt\">]>" + body : body);
      std::unique_ptr<tcIO> io = f.backEnd.make();
      tcTestReporter reporter;
      tcDocument doc;
      ASSERT_GE(LoadThrough(*io, doc, path, reporter), 0) << Dump(reporter);
      ASSERT_EQ(incomplete, tIsIncompleteLoad(io.get()));
      // Marks an unsaved change by hand, so the IsDirty check after the failed save really tests
      // that the mark survived and doesn't depend on what a load leaves behind.
      doc.SetDirty();
      // LoadThrough took the reporter and the document away again, so both are given back before
      // saving.
      io->SetReporter(&reporter);
      io->AttachDoc(&doc);
      const std::wstring failed = tFromUTF8(dir.file("missing/folder/out.xml"));
      EXPECT_LT(io->SaveAs(failed), 0);
      ASSERT_EQ(1, io->GetNumSaveErrors());
      // The error names the file that could not be written, and why.
      const std::wstring error = io->GetSaveError(0);
      // The start of the error comes from the catalogue, and the reason from the C library's own
      // text for a missing path. Both are looked up instead of spelled out, so the check follows
      // the wording in use.
      EXPECT_EQ(0u, error.find(g_LocEngine.FindTranslation("FILE_COULD_NOT_SAVE"))) << tToUTF8(error);
      EXPECT_NE(std::wstring::npos, error.find(failed)) << tToUTF8(error);
      EXPECT_NE(std::wstring::npos, error.find(tFromUTF8(strerror(ENOENT)))) << tToUTF8(error);
      // The datasource decides where the next plain Save writes. Had the failed Save As moved it,
      // the Save below would go to the name that couldn't be written.
      EXPECT_EQ(tFromUTF8(path), io->GetDatasource());
      EXPECT_TRUE(doc.IsDirty());
      EXPECT_EQ(incomplete, tIsIncompleteLoad(io.get()));
      // The next Save: the file read, and only after the question where
      // part of it was not read (answered No: nothing written).
      ASSERT_EQ(0, remove(path.c_str()));
      // Answers No to the question expected in the partial case. The file that was read has just
      // been deleted, so whether it exists after the Save shows directly whether the Save wrote
      // it.
      reporter.yesNo = false;
      std::vector<tcEntry*> none;
      const int saved = io->Save(none);
      io->DetachDoc();
      io->SetReporter(nullptr);
      EXPECT_FALSE(tFileExists(failed));
      if (incomplete) {
        EXPECT_LT(saved, 0);
        // A refused save must come from one question and not from a write error. The question text
        // is in the second member of the answered pair and names the file that was read, not the
        // failed one.
        ASSERT_EQ(1u, reporter.answered.size());
        EXPECT_NE(std::wstring::npos, reporter.answered[0].second.find(L"Only part of " + tFromUTF8(path)))
            << tToUTF8(reporter.answered[0].second);
        EXPECT_FALSE(tFileExists(tFromUTF8(path)));
      } else {
        EXPECT_GE(saved, 0) << Dump(reporter);
        // After a whole load there is nothing to ask, so the No set above is never used and the
        // deleted file is written anew.
        EXPECT_TRUE(reporter.answered.empty());
        EXPECT_TRUE(tFileExists(tFromUTF8(path)));
      }
    }
}

// The load and save problems of the interchange files and the own XML
// format speak the catalogue's words in the user's language, the file,
// element, numbers and names in their places: each reaches the reporter
// so, and the texts the saves tell are made so.
TEST(ImportReporting, InterchangeProblemsSpeakTheCatalogueWithTheNamesFilledIn) {
  importtest::LoadEnglishCatalog();
  const std::pair<const char*, const wchar_t*> translations[] = {
      {"IMPORT_TBX_ELEMENTS_NOT_READ", L"<%ls Element(e) ohne Platz, zuerst <%ls>, Zeile %ls>"},
      {"IMPORT_PARSE_FATAL_ERROR", L"<Fataler Fehler in %ls, Zeile %ls, Spalte %ls: %ls>"},
      {"IMPORT_SECOND_DOCUMENT_ELEMENT", L"<Ein zweites <%ls> im Dokument>"},
      {"INTERCHANGE_CONTROL_CHARACTERS_LEFT_OUT", L"<%ls Steuerzeichen nicht geschrieben>"},
      {"INTERCHANGE_COMMENTS_DROPPED_MANY", L"<%ls Texte ohne Kommentare, zuerst \u201E%ls\u201C>"},
      {"INTERCHANGE_INLINE_DROPPED_ONE", L"<Ein Term als reiner Text: \u201E%ls\u201C>"},
      {"INTERCHANGE_TBX_TEXTS_LEFT_OUT_MANY", L"<%ls Texte ohne Platz in TBX>"},
      {"INTERCHANGE_KIND_DICTIONARY", L"ein W\u00F6rterbuch"},
      {"IMPORT_OWN_XREF_TYPE_INVALID_ID", L"<Ung\u00FCltige Verweisart (%ls, %ls)>"},
      {"IMPORT_OWN_DTDLIST_WITH_NO_ID_NOT_ADDED", L"<Liste ohne Kennung>"},
      {"IMPORT_EXTERNAL_ENTITY_NOT_READ", L"<Die externe Entit\u00E4t [%ls] wurde nicht gelesen>"},
      {"IMPORT_TBX_PROGRESS", L"<%ls Eintr\u00E4ge geladen, %ls Termini, %ls s>"},
      {"IMPORT_TBX_PROGRESS_RATE", L"<%ls Eintr\u00E4ge geladen, %ls Termini, %ls s, %ls je s>"},
      {"IMPORT_TBX_PROGRESS_MEMORY", L"%ls <%ls MB>"},
      {"INTERCHANGE_REFUSED_TMX", L"<TMX nimmt %ls nicht>"},
      {"INTERCHANGE_LOSS_QUESTION", L"<%ls, %ls ohne: %ls>"},
      {"INTERCHANGE_LOSS_FIELDS_MANY", L"%ls Felder"},
      {"INTERCHANGE_LOSS_REFERENCES_ONE", L"%ls Verweis"},
      {"INTERCHANGE_LOSS_LIST_BETWEEN", L" und "},
      {"INTERCHANGE_LOSS_LIST_END", L"!"},
      {"INTERCHANGE_XLIFF_UNKNOWN_STATES_MANY", L"<%ls unbekannte Zust\u00E4nde, zuerst %ls>"},
      {"INTERCHANGE_ENCODING_NO_CONVERTER", L"kein Umsetzer f\u00FCr %ls"},
      {"INTERCHANGE_ENCODING_SAVED_AS_UTF8", L"<In %ls gelesen, in UTF-8 geschrieben: %ls>"},
  };
  // Laid over the English catalogue loaded above and in force until Restore is called near the
  // end. Everything between the two is expected in these words.
  testsupport::tcScopedTranslation localised(translations);
  tcServiceDoubles services;
  testsupport::TempDir dir;
  const std::string head = "<?xml version=\"1.0\"?>\n";
  // Begins with head on purpose: the row with the external entity cuts the declaration off again
  // by head.size(), because a DOCTYPE comes first in that file and an XML declaration may stand
  // only at the very start.
  const std::string tmxHead = head +
                              "<tmx version=\"1.4\"><header creationtool=\"t\" segtype=\"sentence\" o-tmf=\"t\" "
                              "adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/><body>\n";
  const auto problems = [](const tcTestReporter& reporter) {
    std::vector<std::wstring> texts;
    for (const tcUnattendedReporter::tsReport& r : reporter.Reports())
      if (r.problem) texts.push_back(r.text);
    return texts;
  };
  const struct {
    tsReportingBackEnd backEnd;
    const char* file;
    std::string content;
    std::function<std::wstring(const std::wstring& path)> told;
  } loads[] = {
      {{"TBX", MakeTBX}, "unknown.tbx",
       head + "<martif type=\"TBX\"><text><body>\n<termEntry><langSet xml:lang=\"en\"><tig><term>a</term></tig>"
              "</langSet></termEntry>\n<conceptGroup id=\"b\"><term>two</term></conceptGroup></body></text></martif>",
       [](const std::wstring&) { return std::wstring(L"<1 Element(e) ohne Platz, zuerst <conceptGroup>, Zeile 4>"); }},
      {{"TBX", MakeTBX}, "broken.tbx",
       head + "<martif type=\"TBX\"><text><body><termEntry><langSet xml:lang=\"en\">\n<tig><term>a</term></tig>",
       [](const std::wstring& path) { return L"<Fataler Fehler in " + path + L", Zeile 3, Spalte "; }},
      {{"TMX", MakeTMX}, "twice.tmx",
       tmxHead + "<tu><tuv xml:lang=\"en\"><seg>a</seg></tuv></tu>\n<tmx version=\"1.4\"/></body></tmx>\n",
       [](const std::wstring&) { return std::wstring(L"<Ein zweites <tmx> im Dokument>"); }},
      {{"own XML", MakeOwnXML}, "structure.xml",
       "<halvorlexicon><dtd><dtdlist name=\"NoID\"/><xreftypes><xreftype id=\"see\" name=\"See\"/></xreftypes></dtd>"
       "<Dictionary id=\"1\"><Language id=\"2\" Name=\"en\"><Lemma LemmaSign=\"a\"/></Language></Dictionary>"
       "</halvorlexicon>",
       [](const std::wstring&) { return std::wstring(L"<Ung\u00FCltige Verweisart (see, See)>"); }},
      {{"own XML", MakeOwnXML}, "structure.xml",
       "<halvorlexicon><dtd><dtdlist name=\"NoID\"/></dtd><Dictionary id=\"1\"><Language id=\"2\" Name=\"en\">"
       "<Lemma LemmaSign=\"a\"/></Language></Dictionary></halvorlexicon>",
       [](const std::wstring&) { return std::wstring(L"<Liste ohne Kennung>"); }},
      {{"TMX", MakeTMX}, "entity.tmx",
       "<!DOCTYPE tmx [<!ENTITY ext SYSTEM \"missing.txt\">]>" + tmxHead.substr(head.size()) +
           "<tu><tuv xml:lang=\"en\"><seg>See &ext;</seg></tuv></tu>\n</body></tmx>\n",
       [](const std::wstring&) { return std::wstring(L"<Die externe Entit\u00E4t [missing.txt] wurde nicht gelesen>"); }},
  };
  for (const auto& c : loads) {
    SCOPED_TRACE(std::string(c.backEnd.name) + " " + c.file);
    // The folder is shared by all rows, and the two structure.xml rows use the same path. That
    // works because LoadWritten writes the content right before it loads.
    const std::string path = dir.file(c.file);
    tcTestReporter reporter;
    tcDocument doc;
    LoadWritten(c.backEnd, path, c.content, doc, reporter);
    EXPECT_TRUE(Holds(problems(reporter), c.told(tFromUTF8(path)))) << Dump(reporter);
  }
  {
    // A termbase long enough for the load to tell how far it came.
    SCOPED_TRACE("the progress of a long TBX load");
    std::string tbx = head + "<martif type=\"TBX\"><text><body>\n";
    for (int i = 0; i < 8000; ++i)
      tbx += "<termEntry><langSet xml:lang=\"en\"><tig><term>t" + std::to_string(i) + "</term></tig></langSet></termEntry>\n";
    tbx += "</body></text></martif>\n";
    tcTestReporter reporter;
    tcDocument doc;
    LoadWritten({"TBX", MakeTBX}, dir.file("long.tbx"), tbx, doc, reporter);
    bool told = false;
    // Looks for the words that the plain progress text and the one with a rate have in common, so
    // it doesn't matter which of them a run produces. The memory text puts its own part after the
    // progress text, so the leading bracket is still the first character.
    for (const std::wstring& status : reporter.statusTexts)
      told = told || (status.compare(0, 1, L"<") == 0 && status.find(L" Eintr\u00E4ge geladen, ") != std::wstring::npos &&
                      status.find(L" Termini, ") != std::wstring::npos);
    EXPECT_TRUE(told) << reporter.statusTexts.size() << " status texts";
  }
  {
    // A memory whose text gained a control character, saved: the reporter
    // is told it was left out.
    SCOPED_TRACE("a control character left out of a memory");
    const std::string path = dir.file("memory.tmx");
    testsupport::WriteFile(path, tmxHead + "<tu><tuv xml:lang=\"en\"><seg>Hello</seg></tuv></tu>\n</body></tmx>\n");
    tcTMXImporter io;
    tcTestReporter reporter;
    tcDocument doc;
    // Stricter than the other loads, which accept anything not negative: this one must end at
    // exactly 0, since the search below needs the complete text.
    ASSERT_EQ(0, LoadThrough(io, doc, path, reporter)) << Dump(reporter);
    // Searches depth first for the first text node that is exactly "Hello". It is a std::function
    // captured by reference because a lambda can't call itself by name otherwise. A node that
    // doesn't match is searched through its children, and null means not found.
    const std::function<tcText*(tcNode*)> find = [&](tcNode* n) -> tcText* {
      for (tcNode* c : n->GetChildren()) {
        if (c->IsClass(NODE_TEXTNODE) && static_cast<tcText*>(c)->GetTextW() == L"Hello") return static_cast<tcText*>(c);
        if (tcText* t = find(c)) return t;
      }
      return nullptr;
    };
    tcText* text = find(doc.GetDocumentRoot());
    ASSERT_NE(nullptr, text);
    // U+0001 isn't allowed in XML 1.0, not even as a character reference, so the save has to leave
    // it out. The escape ends before the letter l, which is no hexadecimal digit, so exactly one
    // character is added.
    text->SetText(L"Hel\x01lo");
    // SetText changes the node itself; this call tells the document about it before the save.
    tNodeModified(&doc, text, true, true);
    io.SetReporter(&reporter);
    io.AttachDoc(&doc);
    // Leaving out a character doesn't fail the save. It succeeds, and the loss is told through the
    // reporter and kept in the list of save errors, as the two checks below show.
    EXPECT_GE(io.SaveAs(tFromUTF8(dir.file("saved.tmx"))), 0);
    io.DetachDoc();
    io.SetReporter(nullptr);
    EXPECT_TRUE(Holds(problems(reporter), L"<1 Steuerzeichen nicht geschrieben>")) << Dump(reporter);
    EXPECT_TRUE(Holds(io.GetSaveErrors(), L"<1 Steuerzeichen nicht geschrieben>"));
  }
  // Notes are counted, and the first one is named: two calls give "2 Texte" with "first text", and
  // the second text doesn't appear. Elements are counted apart from them, so the single
  // NoteElements call leads to the wording for one.
  tsKeptMarkupDropped dropped;
  dropped.Note(L"first text");
  dropped.Note(L"second text");
  dropped.NoteElements(L"Caf\u00E9");
  EXPECT_EQ(L"<2 Texte ohne Kommentare, zuerst \u201Efirst text\u201C>", tKeptMarkupDroppedText(dropped));
  EXPECT_EQ(L"<Ein Term als reiner Text: \u201ECaf\u00E9\u201C>", tKeptElementsDroppedText(dropped));
  EXPECT_EQ(L"<4 Texte ohne Platz in TBX>", tTBXLeftOutText(4));
  std::unique_ptr<tcDocument> dictionary = importtest::MakeDictionary();
  EXPECT_EQ(L"<TMX nimmt ein W\u00F6rterbuch nicht>", tInterchangeSaveRefusal(*dictionary, teInterchange::TMX));
  // Counts of 3, 0 and 1: the first takes the wording for many, the zero adds no item, and the
  // last takes the wording for one. The list words join them with " und " and close with "!",
  // giving "3 Felder und 1 Verweis!".
  EXPECT_EQ(L"<TMX, /m/a.tmx ohne: 3 Felder und 1 Verweis!>", tInterchangeLossQuestion(L"TMX", L"/m/a.tmx", 3, 0, 1));
  tsXLIFFUnknownStates states;
  states.count = 2;
  states.first = L"\"done\" (state of segment \"s1\")";
  EXPECT_EQ(L"<2 unbekannte Zust\u00E4nde, zuerst \"done\" (state of segment \"s1\")>", tXLIFFUnknownStatesText(states));
  tsXMLFileForm form;
  // No converter exists for this name, so the file is encoded as UTF-8 instead. The warning is
  // built from two catalogue texts: the reason, with the encoding filled in, becomes the last
  // value of the sentence about the change.
  form.encoding = L"X-NO-SUCH-CODE";
  std::wstring warning;
  tEncodeXMLFile("<?xml version=\"1.0\"?>\n<tmx/>\n", form, &warning);
  EXPECT_EQ(L"<In X-NO-SUCH-CODE gelesen, in UTF-8 geschrieben: kein Umsetzer f\u00FCr X-NO-SUCH-CODE>", warning);
  localised.Restore();
  EXPECT_EQ(L"TMX has no place for some of what this document holds. The file /m/a.tmx would be written without:\n\n"
            L"- 3 fields of further terms of a language (synonyms): a unit holds the fields of one term per language;\n"
            L"- 1 cross-reference between entries: the format has no element for them.\n\nWrite the file without them?",
            tInterchangeLossQuestion(L"TMX", L"/m/a.tmx", 3, 0, 1))
      << "the English wording";
  EXPECT_EQ(L"Warning: 4 texts stand directly in a concept or a term line, where a TBX file has no place for them; they "
            L"were not written.",
            tTBXLeftOutText(4))
      << "the English wording";
  // One text has a sentence of its own, with the verbs and pronouns changed as well, so it can't
  // be made from the wording for 4 by swapping the number.
  EXPECT_EQ(L"Warning: 1 text stands directly in a concept or a term line, where a TBX file has no place for it; it was "
            L"not written.",
            tTBXLeftOutText(1));
}

TEST(ImportReporting, QuestionsTakeTheReportersUnattendedAnswer) {
  importtest::LoadEnglishCatalog();
  tcServiceDoubles services;
  // Deliberately the opposite of the reporter's unattended Yes. If the question went to a message
  // box instead, the answer would be No and the two entries counted below would be missing.
  services.messages->answer = wxNO;  // a message box would say No
  // A CSV import asks before it adds lines to a section; nobody to ask
  // means it goes ahead.
  {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.file("words.csv"), "apple\npear\n");
    std::unique_ptr<tcDocument> doc = importtest::MakeDictionary();
    tcImporterCSV csv;
    tcTestReporter reporter;
    csv.SetReporter(&reporter);
    csv.AttachDoc(doc.get());
    csv.OpenDatasource(dir.wpath() + L"/words.csv");
    tsCSVImportSettings settings;
    settings.bSplitIntoFields = true;
    settings.aColumns.push_back({L"Lemma::LemmaSign", 0});
    EXPECT_EQ(0, csv.RunImport(settings, L",", L"\""));
    csv.DetachDoc();
    const std::vector<tcUnattendedReporter::tsReport> reports = reporter.Reports();
    bool asked = false;
    for (const auto& r : reports)
      if (r.question) asked = r.answer && r.text.find(L"2 lines will be imported") != std::wstring::npos;
    EXPECT_TRUE(asked) << Dump(reporter);
    EXPECT_EQ(2, doc->GetSection(0)->GetNumEntries()) << "the unattended Yes imports the lines";
  }
  // Saving over a file that was only partly loaded asks first; nobody to ask
  // means No, and the save says why it was refused.
  {
    // No document is attached and nothing was loaded: the function needs just the importer, to
    // reach its reporter and its error list, and the path to name in the question.
    tcTBXImporter io;
    tcTestReporter reporter;
    io.SetReporter(&reporter);
    EXPECT_FALSE(tConfirmSaveOverIncompleteLoad(io, L"/tmp/part.tbx"));
    io.SetReporter(nullptr);
    const std::vector<tcUnattendedReporter::tsReport> reports = reporter.Reports();
    // Guards the two calls of front below, which are undefined on an empty vector.
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.front().question);
    EXPECT_FALSE(reports.front().answer);
    // The refusal is kept as a save error too, so code that reads only the importer's list also
    // learns why nothing was written.
    EXPECT_EQ(1, io.GetNumSaveErrors());
  }
  EXPECT_TRUE(services.messages->asked.empty()) << "no question reached a message box";
}

TEST(ImportReporting, CancellingThroughTheReporterFailsTheLoad) {
  // The same forty entries in the shape of each format, so the rows differ in importer and not in
  // size.
  std::string tbxEntries, xmlEntries, tmxUnits, cedictLines;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    tbxEntries += "<termEntry><langSet xml:lang='en'><tig><term>t" + n + "</term></tig></langSet></termEntry>";
    xmlEntries += "<Lemma LemmaSign=\"w" + n + "\"/>";
    tmxUnits += "<tu><tuv xml:lang=\"en\"><seg>s" + n + "</seg></tuv><tuv xml:lang=\"de\"><seg>d" + n +
                "</seg></tuv></tu>";
    // Each line has the two word forms, the reading in brackets and the gloss between slashes that
    // a CEDICT line needs; for i = 3 the gloss is "one 3". Lines of another shape would be
    // skipped, and the load could then end for want of entries.
    cedictLines += "\xE4\xB8\x80" + n + " \xE4\xB8\x80" + n + " [yi1] /one " + n + "/\n";
  }
  // The native file, as a save writes it.
  testsupport::TempDir dir;
  const std::string native = dir.file("doc.nomyra");
  {
    // Its own block, so the document and the writer are gone before the file is loaded again.
    std::unique_ptr<tcDocument> doc = importtest::MakeDictionary();
    importtest::AddEntry(doc.get(), L"kept");
    tcHalvorFile out;
    out.AttachDoc(doc.get());
    // Asserted, because without this file the native row would fail to open it, and a negative
    // result alone would look like the cancel it is meant to test.
    ASSERT_GE(out.SaveAs(tFromUTF8(native)), 0);
    out.DetachDoc();
  }
  struct tsCase {
    tsReportingBackEnd backEnd;
    const char* file;
    // The last row is the one without content. Its name has to match the file saved above, as the
    // path is made in the same folder.
    std::string content;  // empty: the file is there already
  };
  const tsCase cases[] = {
      {{"TBX", MakeTBX}, "in.tbx", "<martif type='TBX'><text><body>" + tbxEntries + "</body></text></martif>"},
      {{"TMX", MakeTMX}, "in.tmx", "<tmx version=\"1.4\"><header/><body>" + tmxUnits + "</body></tmx>"},
      {{"XML", MakeOwnXML}, "in.xml",
       "<halvorlexicon><Dictionary id=\"1\"><Language Name=\"en\">" + xmlEntries + "</Language></Dictionary></halvorlexicon>"},
      {{"CEDICT", MakeCEDICT}, "in.u8", cedictLines},
      {{"native", [] { return std::unique_ptr<tcIO>(new tcHalvorFile); }}, "doc.nomyra", ""},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(std::string(c.backEnd.name) + " " + c.file);
    const std::string path = dir.file(c.file);
    if (!c.content.empty()) testsupport::WriteFile(path, c.content);
    std::unique_ptr<tcIO> io = c.backEnd.make();
    tcTestReporter reporter;
    // Cancelled before the load begins, so the outcome doesn't depend on timing: the first time an
    // importer asks, the answer is already there.
    reporter.Cancel();
    tcDocument doc;
    EXPECT_LT(LoadThrough(*io, doc, path, reporter), 0) << "a cancelled load is not a loaded document";
    // The negative result is the same as for a broken file, so this flag is what lets a caller
    // tell the two apart.
    EXPECT_TRUE(io->IsLoadCancelled()) << "a cancel is told apart from a failure";
    EXPECT_TRUE(Holds(io->GetLoadErrors(), L"cancel")) << Dump(reporter);
    // Either severity will do here, so the importers needn't agree on how grave a cancel is, only
    // on telling it.
    EXPECT_TRUE(Holds(reporter.Texts(teReportSeverity::Error), L"cancel") ||
                Holds(reporter.Texts(teReportSeverity::Warning), L"cancel"))
        << "the reporter hears why the load failed\n"
        << Dump(reporter);
  }
}

// The XML import's progress says how far it is in the catalogue's words.
TEST(ImportReporting, TheXMLImportsProgressIsInTheTranslationsWords) {
  std::string entries;
  // One entry per line, so the line number in the progress text moves on with the entries.
  for (int i = 0; i < 1500; ++i) entries += "<Lemma LemmaSign=\"w" + std::to_string(i) + "\"/>\n";
  testsupport::tcScopedTranslation localised;
  // The doubled percent sign is a literal one in a format string, so "(100%%)" must come out as
  // "(100%)". The check below looks for the single sign, which shows that the text went through
  // formatting. Unlike the texts of the interchange files, this one takes its numbers as %d.
  localised.Set("IMPORT_XML_PROGRESS_AT_LINE", L"Einlesen (100%%): %d Eintr\u00E4ge, Zeile %d");
  testsupport::TempDir dir;
  tcTestReporter reporter;
  tcDocument doc;
  const std::unique_ptr<tcIO> io = LoadWritten(
      {"XML", MakeOwnXML}, dir.file("in.xml"),
      "<halvorlexicon><Dictionary id=\"1\"><Language Name=\"en\">\n" + entries + "</Language></Dictionary></halvorlexicon>",
      doc, reporter);
  bool translated = false;
  for (const std::wstring& t : reporter.statusTexts) {
    // Checked on each status text, not just the matching one, so a single place that still uses
    // the English word is enough to fail.
    EXPECT_EQ(t.find(L"Importing"), std::wstring::npos) << tToUTF8(t);
    // A rfind limited to position 0 tests whether the text starts with the words without searching
    // the rest.
    if (t.rfind(L"Einlesen (100%): ", 0) == 0 && t.find(L" Eintr\u00E4ge, Zeile ") != std::wstring::npos)
      translated = true;
  }
  EXPECT_TRUE(translated) << Dump(reporter);
}

// How a run ends is told as it is: a run that could not do what it was
// asked fails, with a reason that says what the user can do; a warning is
// given only where something of the file was lost. A DOCTYPE naming its
// DTD by a URL (XLIFF 1.0 and 1.1, TMX 1.4 as tools write them) is not
// fetched: nothing is told while the file needs nothing from it, and an
// entity it would have defined is told as lost.
TEST(ImportReporting, AFailureIsToldAsOneAndAWarningOnlyForALoss) {
  importtest::LoadEnglishCatalog();
  tcServiceDoubles services;
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string xliff10 =
      "<!DOCTYPE xliff PUBLIC \"-//XLIFF//DTD XLIFF//EN\" "
      "\"http://www.oasis-open.org/committees/xliff/documents/xliff.dtd\">\n";
  const std::string xliff11 =
      "<!DOCTYPE xliff PUBLIC \"-//XLIFF//DTD XLIFF//EN\" "
      "\"http://www.oasis-open.org/committees/xliff/documents/xliff-core-1.1.dtd\">\n";
  // A lambda called on the spot with the target text, so the string is complete and const from the
  // start. The target uses a numeric character reference, which XML resolves without any DTD; that
  // is why these files need nothing from theirs.
  const std::string xliffBody = [](const std::string& target) {
    return "<xliff version=\"1.1\"><file original=\"a.txt\" source-language=\"en\" target-language=\"de\" "
           "datatype=\"plaintext\"><body><trans-unit id=\"1\"><source>street</source><target>" +
           target + "</target></trans-unit></body></file></xliff>\n";
  }("Stra&#xDF;e");
  const std::string tmxBody =
      "<tmx version=\"1.4\"><header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" "
      "o-tmf=\"t\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/><body><tu><tuv xml:lang=\"en\">"
      "<seg>street &amp; way</seg></tuv><tuv xml:lang=\"de\"><seg>Stra&#xDF;e</seg></tuv></tu></body></tmx>\n";
  // The text (ASCII) in UTF-16LE with its byte-order mark, as some tools write XLIFF.
  const auto utf16 = [](const std::string& text) {
    std::string out = "\xFF\xFE";
    // Puts a zero byte after each character, which is UTF-16LE only for ASCII: "a" becomes 0x61
    // 0x00. The zero is appended as a char because a "\0" literal would be taken as an empty
    // string.
    for (char c : text) out += std::string(1, c) + '\0';
    return out;
  };
  // Names the encoding that utf16 really writes, so the declaration and the byte-order mark agree.
  const std::string head16 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n";
  // Swaps the numeric reference for the named one by cutting at "Stra" and going on at the closing
  // tag. XML itself predefines just five entities, and szlig isn't among them, so the name could
  // come only from the DTD.
  const std::string szlig = xliffBody.substr(0, xliffBody.find("Stra")) + "Stra&szlig;e" +
                            xliffBody.substr(xliffBody.find("</target>"));
  struct tsCase {
    const char* what;
    tsReportingBackEnd backEnd;
    const char* file;
    std::string content;
    bool merge;  // merged into a termbase (else opened as a new document)
    bool fails;
    // The problem told, with its severity; an empty part: none at all.
    teReportSeverity severity;
    std::wstring part;
  };
  // The row with an internal subset cuts the last two characters of the DOCTYPE, ">" and the line
  // end, to put the subset in before closing it again. Its entity is defined in the file itself,
  // so nothing is lost. In the comment and CDATA row, "&szlig;" is plain text and not a reference,
  // so nothing may be told there either.
  const tsCase cases[] = {
      {"a CSV merge where no import dialog can be shown", {"CSV", MakeCSV}, "words.csv", "apple\npear\n", true,
       true, teReportSeverity::Error, L"a CSV import needs its settings"},
      {"a CSV opening where no import dialog can be shown", {"CSV", MakeCSV}, "words.csv", "apple\npear\n", false,
       true, teReportSeverity::Error, L"Import the file from File > Import"},
      {"XLIFF 1.0 naming its DTD by a URL", {"XLIFF", MakeXLIFF}, "a.xlf", head + xliff10 + xliffBody, false,
       false, teReportSeverity::Warning, L""},
      {"XLIFF 1.1 naming its DTD by a URL, merged", {"XLIFF", MakeXLIFF}, "a.xlf", head + xliff11 + xliffBody,
       true, false, teReportSeverity::Warning, L""},
      {"TMX 1.4 naming its DTD by a URL", {"TMX", MakeTMX}, "a.tmx",
       head + "<!DOCTYPE tmx SYSTEM \"http://www.lisa.org/tmx/tmx14.dtd\">\n" + tmxBody, false, false,
       teReportSeverity::Warning, L""},
      {"TMX 1.4 naming its DTD beside it, not there", {"TMX", MakeTMX}, "a.tmx",
       head + "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n" + tmxBody, false, false, teReportSeverity::Warning, L""},
      {"an entity the DTD at a URL would define", {"XLIFF", MakeXLIFF}, "a.xlf", head + xliff10 + szlig, false,
       false, teReportSeverity::Error, L"[szlig]"},
      {"UTF-16 XLIFF naming its DTD by a URL", {"XLIFF", MakeXLIFF}, "a.xlf", utf16(head16 + xliff10 + xliffBody),
       false, false, teReportSeverity::Warning, L""},
      {"UTF-16 XLIFF with an entity the DTD at a URL would define", {"XLIFF", MakeXLIFF}, "a.xlf",
       utf16(head16 + xliff10 + szlig), false, false, teReportSeverity::Error, L"[szlig]"},
      {"an entity the DTD not at hand would define", {"TMX", MakeTMX}, "a.tmx",
       head + "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n" + tmxBody.substr(0, tmxBody.find("Stra")) + "Stra&szlig;e" +
           tmxBody.substr(tmxBody.find("</seg></tuv></tu>")),
       false, false, teReportSeverity::Error, L"[szlig]"},
      {"an entity the internal subset defines, beside a DTD at a URL", {"XLIFF", MakeXLIFF}, "a.xlf",
       head + xliff10.substr(0, xliff10.size() - 2) + " [<!ENTITY co \"Company\">]>\n" +
           xliffBody.substr(0, xliffBody.find("Stra")) + "&co;" + xliffBody.substr(xliffBody.find("</target>")),
       false, false, teReportSeverity::Warning, L""},
      {"an entity's name in a comment and a CDATA section only", {"TMX", MakeTMX}, "a.tmx",
       head + "<!DOCTYPE tmx SYSTEM \"http://www.lisa.org/tmx/tmx14.dtd\">\n<!-- &szlig; -->\n" +
           tmxBody.substr(0, tmxBody.find("Stra")) + "<![CDATA[&szlig;]]>" +
           tmxBody.substr(tmxBody.find("</seg></tuv></tu>")),
       false, false, teReportSeverity::Warning, L""},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string path = dir.file(c.file);
    testsupport::WriteFile(path, c.content);
    std::unique_ptr<tcIO> io = c.backEnd.make();
    tcTestReporter reporter;
    // A merge needs a termbase to merge into, while opening fills an empty document.
    std::unique_ptr<tcDocument> doc = c.merge ? importtest::MakeDictionary() : std::make_unique<tcDocument>();
    int result = 0;
    if (c.merge) {
      io->SetReporter(&reporter);
      io->AttachDoc(doc.get());
      result = io->OpenDatasource(tFromUTF8(path));
      // The same stepping as in LoadThrough, with LoadMerge in place of LoadDictionary: a positive
      // result asks for more, and the loop gives up after 1000 steps.
      for (int counter = 0, steps = 0; result > 0 && steps < 1000; ++steps) result = io->LoadMerge(counter);
      io->DetachDoc();
      io->SetReporter(nullptr);
    } else {
      result = LoadThrough(*io, *doc, path, reporter);
    }
    EXPECT_EQ(c.fails, result < 0) << result << "\n" << Dump(reporter);
    // Wider than the problem flag alone: anything with a severity other than Plain counts as well,
    // so a warning that came by another way can't slip past the rows that expect silence.
    std::vector<tcUnattendedReporter::tsReport> problems;
    for (const tcUnattendedReporter::tsReport& r : reporter.Reports())
      if (r.problem || r.severity != teReportSeverity::Plain) problems.push_back(r);
    if (c.part.empty()) {
      EXPECT_TRUE(problems.empty()) << "nothing was lost, nothing is told\n" << Dump(reporter);
      // Silence must also mean that the load counts as complete; otherwise the next save over the
      // file would ask a question that no message had explained.
      EXPECT_FALSE(tIsIncompleteLoad(io.get()));
      continue;
    }
    // Exactly one report: an entity that was lost may not be told a second time as a general
    // problem with the DTD. It also guards the indexing below.
    ASSERT_EQ(1u, problems.size()) << Dump(reporter);
    EXPECT_EQ(c.severity, problems[0].severity) << Dump(reporter);
    EXPECT_NE(std::wstring::npos, problems[0].text.find(c.part)) << Dump(reporter);
    // A part that starts with a bracket marks the rows about an undefined entity. These load
    // without failing but lack some text, so the incomplete mark is what protects the file from
    // being saved over unasked.
    if (c.part[0] == L'[') EXPECT_TRUE(tIsIncompleteLoad(io.get())) << "saving over the file asks first";
    if (std::string(c.backEnd.name) == "CSV")
      EXPECT_NE(std::wstring::npos, problems[0].text.find(tFromUTF8(path))) << "the user's file is named";
  }
  EXPECT_TRUE(services.messages->asked.empty() && services.messages->shown.empty());
}

}  // namespace
