// Which element types of an imported structure take text: those the format
// gives text, and a wrapper of TBX only where the file has text in one
// (kept and written back as it came).
#include <gtest/gtest.h>

#include <map>

#include "ImportTestSupport.h"
#include "common/PreferenceStore.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "support/TestSupport.h"

namespace {

// "name=text" or "name=no" for each of the names, as the structure has them
// ("name=missing" for one it has not).
std::string TakesText(const tcDocument& doc, std::initializer_list<const wchar_t*> names) {
  // Every item ends with a space, the last one too, so expected strings must do the same: termSec
  // and termNote give "termSec=no termNote=text ".
  std::string s;
  for (const wchar_t* name : names) {
    // A name the structure lacks is reported apart from "no", so a misspelt name or a type the
    // import did not create cannot pass for a wrapper without text.
    const tcElement* e = doc.GetDTD()->FindElementByName(name);
    s += tToUTF8(name) + (!e ? "=missing " : e->AllowsPCDATA() ? "=text " : "=no ");
  }
  return s;
}

// Gives each test its own TBX settings, published through the global preference store while the
// test runs.
struct FormatTextTest : ::testing::Test {
  tcProperties options;
  void SetUp() override {
    // The settings are filled in before the store is made visible to other code.
    SetupSettingsTBX(&options);
    tSetPreferenceStore(&options);
  }
  // The global pointer refers to a member of this fixture, so it is cleared before the fixture is
  // destroyed and the pointer left dangling.
  void TearDown() override { tSetPreferenceStore(nullptr); }
};

// Every grouping element here holds only child elements, with line breaks and indentation between
// them. That white space must not count as text, or the groups would come out as "text".
const char* const kWrappersGroupsTBX =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\">\n"
    "<martifHeader><fileDesc><sourceDesc><p>groups</p></sourceDesc></fileDesc></martifHeader>\n<text><body>\n"
    "<termEntry id=\"c1\">\n  <descripGrp>\n    <descrip type=\"definition\">A machine that moves fluids</descrip>\n"
    "    <admin type=\"source\">manual</admin>\n  </descripGrp>\n  <transacGrp>\n"
    "    <transac type=\"transactionType\">origination</transac>\n    <date>2020-01-01</date>\n  </transacGrp>\n"
    "  <langSet xml:lang=\"en\">\n    <tig>\n      <term>pump</term>\n      <termNoteGrp>\n"
    "        <termNote type=\"partOfSpeech\">noun</termNote>\n      </termNoteGrp>\n      <adminGrp>\n"
    "        <admin type=\"source\">catalogue</admin>\n      </adminGrp>\n    </tig>\n  </langSet>\n"
    "</termEntry>\n</body></text>\n</martif>\n";

// The namespaced form of TBX, with conceptEntry, langSec and termSec where the martif sample has
// termEntry, langSet and tig.
const char* const kWrappersISOTBX =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tbx type=\"TBX-Basic\" style=\"dca\" xml:lang=\"en\" "
    "xmlns=\"urn:iso:std:iso:30042:ed-2\"><tbxHeader><fileDesc><sourceDesc><p>iso</p></sourceDesc></fileDesc>"
    "</tbxHeader><text><body>\n<conceptEntry id=\"c1\"><langSec xml:lang=\"en\"><termSec><term>valve</term>"
    "<termNote type=\"partOfSpeech\">noun</termNote></termSec></langSec>"
    "<langSec xml:lang=\"de\"><termSec><term>Ventil</term></termSec></langSec></conceptEntry>\n</body></text></tbx>\n";

// The group around the trans-unit adds one more wrapper level, and the indentation again puts
// white space in every wrapper.
const char* const kWrappersXLIFF =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\" "
    "xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n  <file original=\"a.po\" source-language=\"en\" "
    "target-language=\"de\" datatype=\"po\">\n    <body>\n      <group restype=\"x-gettext-plurals\">\n"
    "        <trans-unit id=\"1\">\n          <source>Open</source>\n          <target>Öffnen</target>\n"
    "          <note>Menu</note>\n        </trans-unit>\n      </group>\n    </body>\n  </file>\n</xliff>\n";

// Each format's structure: the wrappers take no text, the fields and
// segments do.
TEST_F(FormatTextTest, TheWrappersOfEachFormatTakeNoText) {
  struct Case {
    // Labels the failure trace and also picks the importer: a label starting with "TBX" gets the
    // TBX one, exactly "TMX" the TMX one, and anything else XLIFF. A new case must be labelled
    // accordingly.
    const char* what;
    std::string file;  // a fixture's path, or the file's text
    // Null means that file is a path; otherwise file holds the text itself and this is the file
    // name passed along with it.
    const char* name;
    // The arrays behind these lists live as long as cases because Case is an aggregate initialised
    // with braces. Giving it a constructor would leave the lists dangling after the
    // initialisation.
    std::initializer_list<const wchar_t*> names;
    const char* expected;
  } cases[] = {
      {"TBX ntig", NOMYRA_TESTDATA_DIR "/interop/terms-ntig.tbx", nullptr,
       {L"Entry", L"ntig", L"termGrp", L"descrip", L"termNote", L"admin"},
       "Entry=no ntig=no termGrp=no descrip=text termNote=text admin=text "},
      {"TBX groups", kWrappersGroupsTBX, "groups.tbx",
       {L"descripGrp", L"transacGrp", L"tig", L"termNoteGrp", L"adminGrp", L"descrip", L"admin", L"transac", L"date",
        L"termNote"},
       "descripGrp=no transacGrp=no tig=no termNoteGrp=no adminGrp=no descrip=text admin=text transac=text "
       "date=text termNote=text "},
      {"TBX ISO", kWrappersISOTBX, "iso.tbx", {L"termSec", L"termNote"}, "termSec=no termNote=text "},
      {"TMX", NOMYRA_TESTDATA_DIR "/interop/memory.tmx", nullptr,
       {L"tmx", L"header", L"body", L"tu", L"tuv", L"seg", L"note"},
       "tmx=no header=no body=no tu=no tuv=no seg=text note=text "},
      {"XLIFF", kWrappersXLIFF, "units.xlf",
       {L"xliff", L"file", L"body", L"group", L"trans-unit", L"source", L"target", L"note"},
       "xliff=no file=no body=no group=no trans-unit=no source=text target=text note=text "},
  };
  for (const Case& c : cases) {
    // All cases share the same assertion lines, so the trace tells which one failed.
    SCOPED_TRACE(c.what);
    // Document, run and importer are new for each case, so no element type carries over from the
    // previous format.
    tcDocument doc;
    tsImportRun run;
    std::unique_ptr<tcXMLImporter> io;
    // A std::string makes the comparison below go by characters, not by pointers.
    const std::string kind = c.what;
    if (kind.rfind("TBX", 0) == 0)
      io = std::make_unique<tcTBXImporter>();
    else if (kind == "TMX")
      io = std::make_unique<tcTMXImporter>();
    else
      io = std::make_unique<tcXLIFFImporter>();
    const int result = c.name ? run.Run(doc, *io, c.file, false, c.name) : run.RunFile(doc, *io, c.file);
    // A failed import ends the whole test here, as its structure would mean nothing, whereas a
    // wrong structure below still lets the remaining cases run.
    ASSERT_EQ(0, result) << run.ErrorText();
    EXPECT_EQ(c.expected, TakesText(doc, c.names));
  }
}

// A file's own text in a wrapper (mixed content another tool wrote): the
// wrapper's type takes text, and the text is written back where it was.
TEST_F(FormatTextTest, TextAFileHasInAWrapperIsKept) {
  // Only entry c1 has loose text in its termGrp; c2 has the same wrapper without any. The pair
  // shows that one occurrence changes the type for the whole file, and that a wrapper which had no
  // text gains none on saving.
  const std::string tbx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><text><body>\n"
      "<termEntry id=\"c1\"><langSet xml:lang=\"en\"><ntig><termGrp><term>pump</term>see also valve</termGrp>"
      "</ntig></langSet></termEntry>\n"
      "<termEntry id=\"c2\"><langSet xml:lang=\"en\"><ntig><termGrp><term>valve</term></termGrp></ntig>"
      "</langSet></termEntry>\n</body></text></martif>\n";
  tcDocument doc;
  tcTBXImporter io;
  tsImportRun run;
  ASSERT_EQ(0, run.Run(doc, io, tbx, false, "mixed.tbx")) << run.ErrorText();
  // ntig encloses the termGrp with the text but has none directly, so it must stay "no".
  EXPECT_EQ("termGrp=text ntig=no ", TakesText(doc, {L"termGrp", L"ntig"}));
  // The importer also does the writing, and needs the document attached for it.
  io.AttachDoc(&doc);
  // A negative result means the save failed.
  ASSERT_GE(io.SaveAs(tFromUTF8(run.dir.file("saved.tbx"))), 0);
  io.DetachDoc();
  const std::string saved = testsupport::ReadFile(run.dir.file("saved.tbx"));
  // The match is exact, so the text must follow the term directly, with no white space added
  // around it.
  EXPECT_NE(std::string::npos, saved.find("<termGrp><term>pump</term>see also valve</termGrp>")) << saved;
  EXPECT_NE(std::string::npos, saved.find("<termGrp><term>valve</term></termGrp>")) << saved;
}

}  // namespace
