#include <gtest/gtest.h>

#include <unistd.h>

#include <cwchar>
#include <memory>
#include <utility>

#include "IOFixture.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/render/Render.h"
#include "fendcore/io/IO.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

// The file the user chooses.
class tcChosenFile : public tiOwnXMLExportFile {
 public:
  explicit tcChosenFile(std::wstring path) : m_path(std::move(path)) {}
  const char* ImplementationName() const override { return "test"; }
  std::wstring Choose(const tcDocument&, tiReporter&) override { return m_path; }

 private:
  std::wstring m_path;
};

// A plain substring search: a hit does not tell where the part stands or how often, so order is
// checked apart, by position.
bool Has(const std::string& xml, const std::string& part) { return xml.find(part) != std::string::npos; }

TEST(ExportXML, WritesWellFormedOwnFormatWithEveryBlock) {
  tsRichDoc src;
  testsupport::TempDir dir;
  tcTestReporter reporter;
  const SExportOptions options;  // the exporter reads no option
  {
    tcScopedService<tiOwnXMLExportFile> chosen(std::make_shared<tcChosenFile>(tFromUTF8(dir.file("out.xml"))));
    EXPECT_EQ(Export_XML(&src.doc, options, nullptr, reporter), 0);
  }
  const std::string xml = testsupport::ReadFile(dir.file("out.xml"));
  ASSERT_FALSE(xml.empty());

  // Well formed, with the internal subset and every entity reference
  // resolvable (checked by libxml2's own tool).
  const std::string xmllint = "/usr/bin/xmllint";
  if (access(xmllint.c_str(), X_OK) == 0)
    EXPECT_EQ(testsupport::RunProgram({xmllint, "--noout", "--noent", dir.file("out.xml")}, 60), 0) << xml;
  else
    ADD_FAILURE() << "xmllint (libxml2-utils) is needed to check the output";

  const std::string id = [](uint32_t n) { return std::to_string(n); }(src.bank1->GetID());
  struct Row {
    const char* what;
    std::string part;
  } rows[] = {
      {"document type", "<!DOCTYPE halvorlexicon ["},
      {"dictionary named by the document element", "<!ELEMENT halvorlexicon (dtd?,styleset*,Dictionary)>"},
      {"section named by the dictionary", "<!ELEMENT Dictionary (Language)+>"},
      {"entry named by the section", "<!ELEMENT Language (Lemma)*>"},
      {"references container", "<!ELEMENT References (reflemma*)>"},
      {"attribute metadata", "<!-- ATTDATA LNDATA,Register,#IMPLIED,ltr -->"},
      {"fixed default", "<!-- ATTDATA CDATA,NONE,#FIXED,ltr -->\n<!ATTLIST Lemma Source CDATA \"corpus\">"},
      {"separator entity", "<!ENTITY plovdar__list__seperator"},
      {"special type per section", "<special type=\"0\" section=\"" + std::to_string(src.fr->GetID()) +
                                       "\" elem=\"TE\" attr=\"TE\"/>"},
      {"list with items", "<dtdlist id=\"" + std::to_string(src.domains->GetList()->GetID()) + "\" name=\"Domain\">"},
      {"label set", "<listlabelset name=\"Français\">"},
      {"cross-reference type", "<xreftype id=\"7\" name=\"see also\"/>"},
      {"cross-reference labels", "<xreflabel xreftypeid=\"7\" labels=\"siehe auch\" labelp=\"siehe auch\"/>"},
      {"style set", "<styleset name=\"Print\">"},
      {"output order", "<order_element elementname=\"Lemma\"><order_item type=\"element\" name=\"Sense\" visible=\"1\"/>"
                       "<order_item type=\"attribute\" name=\"LemmaSign\" visible=\"0\"/>"},
      {"text order item", "<order_item type=\"pcdata\" name=\"\" visible=\"1\"/>"},
      {"numbering level", "<style_autonumber type=\"4\" always=\"1\" breadth=\"0\" depth=\"1\"/>"},
      {"dictionary properties", "Name=\"Rich &lt;&amp;&gt; &quot;dictionary&quot;\""},
      {"sound path", "SoundPath=\"/sounds\""},
      {"section", "Name=\"Français\""},
      {"entry with its ID", "<Lemma id=\"" + id + "\" LemmaSign=\"bank\""},
      {"multi-list by item IDs", std::to_string(src.register_->GetList()->GetItemID(1)) +
                                     "&amp;plovdar__list__seperator;" +
                                     std::to_string(src.register_->GetList()->GetItemID(0))},
      {"reference by node IDs", "<reflemma lemmaid=\"" + std::to_string(src.river->GetID()) + "\" type=\"7\"></reflemma>"},
      {"sense reference", "<refsense senseid=\"" + std::to_string(src.sense1->GetID()) + "\"/>"},
      {"values escaped once", "TE=\"rive \xF0\x9F\x8C\x8A &amp; &lt;b&gt;bord&lt;/b&gt;\""},
      {"the escaping mark", "<!DOCTYPE halvorlexicon [\n<!-- PlainTextEscaping: ON -->"},
      {"text node", "on the &quot;bank&quot; of the river"},
      {"kept line breaks", "line1&#10;line2&#9;tab"},
  };
  for (const Row& r : rows) EXPECT_TRUE(Has(xml, r.part)) << r.what << ": " << r.part;

  // The blocks come before the dictionary element, which the reader needs.
  EXPECT_LT(xml.find("<dtd>"), xml.find("<Dictionary "));
  EXPECT_LT(xml.find("</styleset>"), xml.find("<Dictionary "));
  // No white space inside an entry (the reader would keep it as text).
  const size_t entryStart = xml.find("<Lemma id=\"" + id);
  const size_t entryEnd = xml.find("</Lemma>", entryStart);
  EXPECT_EQ(xml.substr(entryStart, entryEnd - entryStart).find('\n'), std::string::npos);
}

TEST(ExportXML, TextIsEscapedOnceAndTheDocumentTypeIsMarked) {
  // Text nodes hold plain text (in the percent markup): escaped once, a
  // percent sign written once, so any XML reader reads the text.
  tsRichDoc src;
  // The cast below relies on the fixture: river's first child is its Notes element, whose first
  // child is a text node.
  tcNode* notes = src.river->GetChild(0);
  // In the percent markup %% stands for one percent sign, so 50%% must come out as 50%. The &amp;
  // typed here is plain text, so its ampersand is escaped like the others and gives &amp;amp;.
  static_cast<tcText*>(notes->GetChild(0))->SetText(L"a <b> & c's &amp; 50%% \"%%s\"");
  src.doc.SetDocumentType(L"Terminology");
  const std::string xml = tGenerateOwnXML(src.doc);
  EXPECT_TRUE(Has(xml, "a &lt;b&gt; &amp; c's &amp;amp; 50% &quot;%s&quot;"));
  EXPECT_TRUE(Has(xml, "<!-- DocumentType: Terminology -->"));
}

// The style sheet beside the file is the export's own only where it makes
// a new file: one the user has there (or a link of his, even one that leads
// nowhere yet) is kept as it is, the export succeeds and the file names it.
TEST(ExportXML, AStyleSheetThereAlreadyIsKept) {
  tsRichDoc src;
  testsupport::TempDir dir;
  tsXMLExportOptions page;
  page.bXSLStyleSheet = true;
  std::wstring error;
  ASSERT_TRUE(tExportOwnXML(src.doc, tFromUTF8(dir.file("new.xml")), error, page)) << tToUTF8(error);
  const std::string made = testsupport::ReadFile(dir.file("new.xsl"));
  EXPECT_NE(std::string::npos, made.find("<xsl:stylesheet"));
  testsupport::WriteFile(dir.file("new.xsl"), made + "<!-- the user's own change -->");
  ASSERT_TRUE(tExportOwnXML(src.doc, tFromUTF8(dir.file("new.xml")), error, page)) << tToUTF8(error);
  EXPECT_EQ(made + "<!-- the user's own change -->", testsupport::ReadFile(dir.file("new.xsl")));

  ASSERT_EQ(0, ::symlink(dir.file("elsewhere.xsl").c_str(), dir.file("linked.xsl").c_str()));
  tcTestReporter reporter;
  tcScopedService<tiOwnXMLExportFile> chosen(std::make_shared<tcChosenFile>(tFromUTF8(dir.file("linked.xml"))));
  EXPECT_EQ(Export_XML(&src.doc, SExportOptions(), &page, reporter), 0);
  EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("elsewhere.xsl")))) << "written through the link";
  EXPECT_NE(std::string::npos, testsupport::ReadFile(dir.file("linked.xml")).find("href=\"linked.xsl\""));
  EXPECT_TRUE(reporter.Texts(teReportSeverity::Error).empty());
}

// A file chosen as "<name>.xsl" does not name itself as its style sheet
// (nor does the sheet, written first, become the file): it names
// "<name>.xsl.xsl", whether the file was there (the user agreed to replace
// it) or not, and a link named so is taken as the file it leads to.
TEST(ExportXML, AFileChosenAsAStyleSheetsNameDoesNotNameItself) {
  tsRichDoc src;
  testsupport::TempDir dir;
  tsXMLExportOptions page;
  page.bXSLStyleSheet = true;
  const struct {
    const char* chosen;
    const char* there;  // what is at the chosen name first (null: nothing)
    const char* linkTo;  // the chosen name is a link to this file (null: none)
    const char* sheet;   // the sheet the file names, beside it
  } cases[] = {
      {"fresh.xsl", nullptr, nullptr, "fresh.xsl.xsl"},
      {"replaced.xsl", "the user's earlier file", nullptr, "replaced.xsl.xsl"},
      {"data.xml", nullptr, "data.xsl", "data.xml.xsl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    if (c.there) testsupport::WriteFile(dir.file(c.chosen), c.there);
    if (c.linkTo) ASSERT_EQ(0, ::symlink(dir.file(c.linkTo).c_str(), dir.file(c.chosen).c_str()));
    std::wstring error;
    ASSERT_TRUE(tExportOwnXML(src.doc, tFromUTF8(dir.file(c.chosen)), error, page)) << tToUTF8(error);
    const std::string xml = testsupport::ReadFile(dir.file(c.chosen));
    EXPECT_EQ(xml.find("<?xml"), 0u) << xml.substr(0, 200);
    EXPECT_NE(xml.find(std::string("href=\"") + c.sheet + "\""), std::string::npos)
        << xml.substr(0, 300);
    EXPECT_EQ(xml.find("<xsl:stylesheet"), std::string::npos) << "the file is the sheet";
    const std::string sheet = testsupport::ReadFile(dir.file(c.sheet));
    EXPECT_NE(sheet.find("<xsl:stylesheet"), std::string::npos) << sheet.substr(0, 200);
  }
}

// A style sheet that can't be made (here one past a size limit, as on a full
// disk) fails the export before the file chosen is touched: the file there
// keeps its bytes, and no file names a sheet that is not there. It replaced
// the file and then said the export failed.
TEST(ExportXML, AStyleSheetNotWrittenLeavesTheFileAsItWas) {
  tcDocument doc;
  testsupport::TempDir dir;
  tsXMLExportOptions page;
  page.bXSLStyleSheet = true;
  std::wstring error;
  ASSERT_TRUE(tExportOwnXML(doc, tFromUTF8(dir.file("sizes.xml")), error, page)) << tToUTF8(error);
  const size_t xml = testsupport::ReadFile(dir.file("sizes.xml")).size();
  const size_t sheet = testsupport::ReadFile(dir.file("sizes.xsl")).size();
  ASSERT_LT(xml + 100, sheet) << "the file is to be written and the sheet not";
  testsupport::WriteFile(dir.file("new.xml"), "earlier");
  {
    testsupport::FileSizeLimit limit(xml + 50);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(tExportOwnXML(doc, tFromUTF8(dir.file("new.xml")), error, page));
  }
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(testsupport::ReadFile(dir.file("new.xml")), "earlier");
  EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("new.xsl"))));
  // A file that can't be written takes the sheet made for it away again.
  tsRichDoc rich;
  const size_t big = tGenerateOwnXML(rich.doc, page, L"new.xsl").size();
  ASSERT_GT(big, sheet + 100);
  {
    testsupport::FileSizeLimit limit(sheet + 50);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(tExportOwnXML(rich.doc, tFromUTF8(dir.file("new.xml")), error, page));
  }
  EXPECT_EQ(testsupport::ReadFile(dir.file("new.xml")), "earlier");
  EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("new.xsl"))));
}

TEST(ExportXML, FailsWithoutAChooserOrWithAnUnwritablePath) {
  tsRichDoc src;
  tcTestReporter reporter;
  const SExportOptions opts;
  {
    tcScopedService<tiOwnXMLExportFile> cancelled(std::make_shared<tcChosenFile>(L""));
    EXPECT_EQ(Export_XML(&src.doc, opts, nullptr, reporter), -1);
  }
  tcScopedService<tiOwnXMLExportFile> unwritable(std::make_shared<tcChosenFile>(L"/nonexistent-folder/x.xml"));
  EXPECT_EQ(Export_XML(&src.doc, opts, nullptr, reporter), -1);
  // Told to the reporter the caller handed in.
  const std::vector<std::wstring> errors = reporter.Texts(teReportSeverity::Error);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(0u, errors[0].find(L"The XML export could not be written: ")) << tToUTF8(errors[0]);
}

}  // namespace
