// Small hostile XML files: a second root element inside the document, entity
// bombs, very deep nesting, external entities in workbook parts. Each is
// refused with a load error that says why; none may crash, hang or read a
// file it was not given.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "ImportTestSupport.h"
#include "WorkbookTestSupport.h"
#include "common/PreferenceStore.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"
#include "import/GenericXMLImporter.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "import/WorkbookToCSV.h"
#include "support/ScopedTranslation.h"

namespace {

// A billion-laughs entity bomb in the DOCTYPE of root, used in the body.
std::string EntityBomb(const std::string& root, const std::string& body) {
  std::string s = "<?xml version=\"1.0\"?><!DOCTYPE " + root + " [<!ENTITY l0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    s += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) s += "&l" + std::to_string(i - 1) + ";";
    s += "\">";
  }
  return s + "]>" + body;
}

// The same declared from the top down: each entity names one declared after
// it (measured at its use, when every declaration is known).
std::string EntityBombTopDown(const std::string& root, const std::string& body, const std::string& leaf = "lol") {
  std::string s = "<?xml version=\"1.0\"?><!DOCTYPE " + root + " [";
  for (int i = 9; i >= 1; --i) {
    s += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) s += "&l" + std::to_string(i - 1) + ";";
    s += "\">";
  }
  return s + "<!ENTITY l0 \"" + leaf + "\">]>" + body;
}

// One entity of 60 characters referenced n times inside a term.
std::string QuadraticEntity(int n) {
  std::string refs;
  for (int i = 0; i < n; ++i) refs += "&e;";
  return "<?xml version=\"1.0\"?><!DOCTYPE martif [<!ENTITY e \"" + std::string(60, 'x') +
         "\">]><martif type=\"TBX\"><text><body><termEntry><langSet xml:lang=\"en\"><tig><term>" + refs +
         "</term></tig></langSet></termEntry></body></text></martif>";
}

std::string Nested(const std::string& open, const std::string& name, int depth, const std::string& close) {
  std::string s = open;
  for (int i = 0; i < depth; ++i) s += "<" + name + ">";
  for (int i = 0; i < depth; ++i) s += "</" + name + ">";
  return s + close;
}

// n elements of n different names, each holding one more new kind.
std::string Kinds(const std::string& open, int n, const std::string& close) {
  std::string s = open;
  for (int i = 0; i < n; ++i) s += "<u" + std::to_string(i) + "><v" + std::to_string(i) + "/></u" + std::to_string(i) + ">";
  return s + close;
}

// n attributes of different names.
std::string ManyAttributes(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " a" + std::to_string(i) + "=\"\"";
  return s;
}

struct tsHostileCase {
  const char* label;
  std::function<tcXMLImporter*()> make;
  std::string xml;
  const wchar_t* error;  // part of the expected load error
};

class HostileXMLTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    SetupSettingsTBX(&options);
    tSetPreferenceStore(&options);
  }
  void TearDown() override { tSetPreferenceStore(nullptr); }
  tcProperties options;
};

// Built once: the registration, every test name and every test read them.
const std::vector<tsHostileCase>& Cases() {
  static const std::vector<tsHostileCase> cases = []() -> std::vector<tsHostileCase> {
    auto tmx = [] { return (tcXMLImporter*)new tcTMXImporter; };
    auto xliff = [] { return (tcXMLImporter*)new tcXLIFFImporter; };
    auto tbx = [] { return (tcXMLImporter*)new tcTBXImporter; };
    auto own = [] { return new tcXMLImporter; };
    auto generic = [] { return (tcXMLImporter*)new tcGenericXMLImporterTest; };
    const std::string tbxHead = "<martif type=\"TBX\"><text><body><termEntry><langSet xml:lang=\"en\"><tig><term>";
    return {
        {"TmxSecondRoot", tmx, "<tmx version=\"1.4\"><header/><body><tmx version=\"1.4\">tail</tmx></body></tmx>",
         L"second <tmx>"},
        {"XliffSecondRoot", xliff, "<xliff version=\"1.2\"><file><xliff version=\"1.2\">tail</xliff></file></xliff>",
         L"second <xliff>"},
        {"TbxEntityBomb", tbx, EntityBomb("martif", tbxHead + "&l9;</term></tig></langSet></termEntry></body></text></martif>"),
         L"xpansion"},
        {"TmxEntityBomb", tmx, EntityBomb("tmx", "<tmx><body><tu><tuv><seg>&l9;</seg></tuv></tu></body></tmx>"),
         L"xpansion"},
        {"TbxDeepNesting", tbx, Nested(tbxHead + "</term></tig>", "note", 100000, "</langSet></termEntry></body></text></martif>"),
         L"nested deeper"},
        {"TmxDeepNesting", tmx, Nested("<tmx><body><tu><tuv><seg>", "bpt", 100000, "</seg></tuv></tu></body></tmx>"),
         L"nested deeper"},
        {"XliffDeepNesting", xliff, Nested("<xliff><file><body>", "g", 100000, "</body></file></xliff>"),
         L"nested deeper"},
        {"OwnDeepNesting", own,
         Nested("<halvorlexicon><Dictionary id=\"1\"><Language><Lemma>", "Sense", 100000,
                "</Lemma></Language></Dictionary></halvorlexicon>"),
         L"nested deeper"},
        {"GenericDeepNesting", generic, Nested("<root>", "x", 100000, "</root>"), L"nested deeper"},
        // Declared in any order, in content or in an attribute, with empty
        // entities (expansions that add nothing but work): refused where the
        // entity is declared or first used, not after the parser's own
        // count of expansions.
        {"TbxEntityBombDeclaredTopDown", tbx,
         EntityBombTopDown("martif", tbxHead + "&l9;</term></tig></langSet></termEntry></body></text></martif>"),
         L"xpansion beyond the limit"},
        {"TbxEntityBombInAnAttribute", tbx,
         EntityBomb("martif", "<martif type=\"TBX\"><text><body><termEntry id=\"&l9;\"/></body></text></martif>"),
         L"xpansion beyond the limit"},
        {"TbxEntityBombTopDownInAnAttribute", tbx,
         EntityBombTopDown("martif", "<martif type=\"TBX\"><text><body><termEntry id=\"&l3;&l3;&l3;&l3;\"/>"
                                     "<termEntry id=\"&l3;&l3;&l3;&l3;\"/></body></text></martif>",
                           std::string(400, 'l')),
         L"xpansion beyond the limit"},
        {"XliffEmptyEntityBomb", xliff,
         EntityBombTopDown("xliff", "<xliff><file><body><trans-unit><source>&l9;</source></trans-unit></body></file>"
                                    "</xliff>",
                           ""),
         L"xpansion beyond the limit"},
        {"TbxQuadraticEntity", tbx, QuadraticEntity(20000), L"xpansion beyond the limit"},
        // Nesting after the importer gave up (the parse ends there), and in
        // the own format's structure block.
        {"OwnDeepNestingAfterAStop", own,
         Nested("<halvorlexicon><Dictionary><Language><Lemma/><Other>", "b", 100000,
                "</Other></Language></Dictionary></halvorlexicon>"),
         L"Two lemma elements with different type names"},
        // Each new kind of element or attribute grows the structure: a file
        // naming thousands of kinds stops at the cap.
        {"XliffManyKindsOfElement", xliff, Kinds("<xliff><file><body>", 1001, "</body></file></xliff>"),
         L"more than 1000 kinds of element"},
        {"GenericManyKindsOfElement", generic, Kinds("<root>", 1001, "</root>"), L"more than 1000 kinds of element"},
        {"TbxManyKindsOfElement", tbx, Kinds(tbxHead + "x</term>", 1001, "</tig></langSet></termEntry></body></text></martif>"),
         L"more than 1000 kinds of element"},
        // The same for attributes, on one element or over many.
        {"TbxManyKindsOfAttribute", tbx,
         "<martif type=\"TBX\"><text><body><termEntry" + ManyAttributes(4001) + "/></body></text></martif>",
         L"more than 4000 kinds of attribute"},
        {"TmxManyKindsOfAttribute", tmx,
         "<tmx><header/><body><tu" + ManyAttributes(4001) + "><tuv xml:lang=\"en\"><seg>x</seg></tuv></tu></body></tmx>",
         L"more than 4000 kinds of attribute"},
        {"XliffManyKindsOfAttribute", xliff,
         [] {
           std::string s = "<xliff><file><body>";
           for (int i = 0; i < 4001; ++i) s += "<trans-unit b" + std::to_string(i) + "=\"1\"><source>x</source></trans-unit>";
           return s + "</body></file></xliff>";
         }(),
         L"more than 4000 kinds of attribute"},
        {"OwnDeepNestingInTheStructureBlock", own,
         Nested("<halvorlexicon><dtd>", "x", 100000, "</dtd></halvorlexicon>"), L"nested deeper"},
    };
  }();
  return cases;
}

TEST_P(HostileXMLTest, RefusedWithAReason) {
  const tsHostileCase& c = Cases()[GetParam()];
  tcDocument doc;
  std::unique_ptr<tcXMLImporter> io(c.make());
  tsImportRun run;
  run.Run(doc, *io, c.xml, false, "in.xml");
  EXPECT_TRUE(run.HasError(c.error)) << c.label << ":\n" << run.ErrorText();
  // Whatever was read stays a sound tree: every node walks back to the root.
  if (tcDictionary* dict = doc.GetDictionary()) {
    std::vector<tcNode*> all;
    dict->GetAllDescendants(all);
    for (tcNode* n : all) {
      const tcNode* p = n;
      while (p->GetParent()) p = p->GetParent();
      ASSERT_EQ(p, dict) << c.label;
    }
  }
}

// Below the budget expansion works as before: every character of a term
// built from many references arrives, in one piece.
TEST_F(HostileXMLTest, ExpansionWithinTheBudgetKeepsEveryCharacter) {
  tcDocument doc;
  tcTBXImporter io;
  tsImportRun run;
  ASSERT_EQ(run.Run(doc, io, QuadraticEntity(5000), false, "in.tbx"), 0) << run.ErrorText();
  EXPECT_TRUE(run.errors.empty()) << run.ErrorText();
  ASSERT_NE(FirstEntry(doc), nullptr);
  EXPECT_EQ(FirstEntry(doc)->GetLemmaSignL(), std::wstring(300000, L'x'));
  EXPECT_FALSE(io.IsIncompleteLoad());
}

// Below the cap of kinds of element a file with many of them is read whole.
TEST_F(HostileXMLTest, ManyKindsOfElementBelowTheCapAreReadWhole) {
  tcDocument doc;
  tcXLIFFImporter io;
  tsImportRun run;
  ASSERT_EQ(run.Run(doc, io, Kinds("<xliff><file><body>", 450, "</body></file></xliff>"), false, "in.xlf"), 0)
      << run.ErrorText();
  EXPECT_EQ(run.ErrorText(), "");
  EXPECT_FALSE(io.IsIncompleteLoad());
  EXPECT_NE(doc.GetDTD()->FindElementByName(L"v449"), nullptr);
}

// Below the cap of kinds of attribute, thousands of them on one element
// are read whole and written back each; every new kind gets its style and
// one place in the element's order.
TEST_F(HostileXMLTest, ManyKindsOfAttributeOnOneElementBelowTheCapAreReadWhole) {
  tcDocument doc;
  tcTMXImporter io;
  tsImportRun run;
  std::string attributes;
  for (int i = 0; i < 3900; ++i) attributes += " a" + std::to_string(i) + "=\"v\"";
  ASSERT_EQ(run.Run(doc, io,
                    "<tmx version=\"1.4\"><header/><body><tu" + attributes +
                        "><tuv xml:lang=\"en\"><seg>x</seg></tuv></tu></body></tmx>",
                    false, "in.tmx"),
            0)
      << run.ErrorText();
  EXPECT_EQ(run.ErrorText(), "");
  EXPECT_FALSE(io.IsIncompleteLoad());
  EXPECT_NE(tGenerateTMXXLIFF(doc).find("<tu" + attributes + ">"), std::string::npos);
  const tcElement* tu = doc.GetDTD()->FindElementByName(L"tu");
  ASSERT_NE(tu, nullptr);
  ASSERT_GT(doc.GetNumStyleSets(), 0);
  const tcStyles* set = doc.GetStyleSet(0);
  const tcElementOrderItems* order = set->GetOrder().GetOrderElement((int32_t)tu->GetID());
  ASSERT_NE(order, nullptr);
  for (const char* name : {"a0", "a1234", "a3899"}) {
    const tcAttribute* a = tu->FindAttributeByName(tFromUTF8(name));
    ASSERT_NE(a, nullptr) << name;
    EXPECT_NE(set->FindAttributeStyle((int32_t)tu->GetID(), (int32_t)a->GetID()), nullptr) << name;
    int places = 0;
    for (int i = 0; i < order->GetNumOrderItems(); ++i)
      if (order->GetOrderItem(i)->GetType() == ORDER_ATTRIBUTE &&
          static_cast<const tcOrderAttribute*>(order->GetOrderItem(i))->GetAttributeID() == (int32_t)a->GetID())
        ++places;
    EXPECT_EQ(places, 1) << name;
  }
}

// Long shapes real files have, read whole and written back unit by unit:
// thousands of comments and instructions in one text (among its words,
// inside its inline elements, alone in an empty one), each where it stood.
// The content as written is gathered comment by comment; were it written
// again from the text's start at each, these would take minutes.
TEST_F(HostileXMLTest, ThousandsOfCommentsInOneTextStayEachWhereItStood) {
  const auto repeat = [](int n, const std::function<std::string(const std::string&)>& unit) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit(std::to_string(i));
    return s;
  };
  const struct {
    const char* label;
    std::function<tcXMLImporter*()> make;
    std::string head, content, tail;
  } cases[] = {
      {"a TMX segment", [] { return (tcXMLImporter*)new tcTMXImporter; },
       "<?xml version=\"1.0\"?>\n<tmx version=\"1.4\"><header creationtool=\"t\" creationtoolversion=\"1\" "
       "segtype=\"sentence\" o-tmf=\"t\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/><body>"
       "<tu><tuv xml:lang=\"en\"><seg>",
       repeat(14000, [](const std::string& i) { return "word" + i + " <!-- note " + i + " --> "; }),
       "</seg></tuv></tu></body></tmx>\n"},
      {"an XLIFF source's inline elements", [] { return (tcXLIFFImporter*)new tcXLIFFImporter; },
       "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\"><file original=\"a\" source-language=\"en\" "
       "datatype=\"plaintext\"><body><trans-unit id=\"1\"><source>",
       repeat(3000,
              [](const std::string& i) {
                return "w" + i + " <g id=\"g" + i + "\">in<!-- a " + i + " --></g><x id=\"x" + i +
                       "\"/><?tool mark?><g id=\"e" + i + "\"><!-- alone --></g>";
              }),
       "</source></trans-unit></body></file></xliff>\n"},
      {"a TBX field", [] { return (tcXMLImporter*)new tcTBXImporter; },
       "<?xml version=\"1.0\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><text><body><termEntry id=\"c\">"
       "<descrip type=\"definition\">",
       repeat(3000, [](const std::string& i) { return "t" + i + " <!-- c --><hi type=\"bold\">b<?pi x?></hi> "; }),
       "</descrip><langSet xml:lang=\"en\"><tig><term>t</term></tig></langSet></termEntry></body></text></martif>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    tcDocument doc;
    std::unique_ptr<tcXMLImporter> io(c.make());
    tsImportRun run;
    ASSERT_EQ(run.Run(doc, *io, c.head + c.content + c.tail, false, "in.xml"), 0) << run.ErrorText();
    EXPECT_EQ(run.ErrorText(), "");
    const std::string back = dynamic_cast<tcTBXImporter*>(io.get()) ? tGenerateTBX(doc) : tGenerateTMXXLIFF(doc);
    EXPECT_NE(back.find(c.content), std::string::npos) << back.substr(0, 2000);
  }
}

// A comment or instruction alone in a text (a TMX segment, note or prop, an
// XLIFF source, target or note) is what that text's content holds: saved
// back, it stands there, not an empty element in its place.
TEST_F(HostileXMLTest, ACommentAloneInATextComesBack) {
  const struct {
    const char* label;
    std::function<tcXMLImporter*()> make;
    std::string xml;
    std::vector<std::string> kept;
  } cases[] = {
      {"TMX", [] { return (tcXMLImporter*)new tcTMXImporter; },
       "<?xml version=\"1.0\"?>\n<tmx version=\"1.4\"><header creationtool=\"t\" creationtoolversion=\"1\" "
       "segtype=\"sentence\" o-tmf=\"t\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/><body><tu>"
       "<note><!-- n --></note><prop type=\"x-p\"><?tool p?></prop><tuv xml:lang=\"en\"><seg><!-- only --></seg>"
       "</tuv><tuv xml:lang=\"de\"><seg>Haus</seg></tuv></tu></body></tmx>\n",
       {"<note><!-- n --></note>", "<prop type=\"x-p\"><?tool p?></prop>", "<seg><!-- only --></seg>"}},
      {"XLIFF", [] { return (tcXMLImporter*)new tcXLIFFImporter; },
       "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\"><file original=\"a\" source-language=\"en\" "
       "datatype=\"plaintext\"><body><trans-unit id=\"1\"><source><!-- s --></source><target><?tool t?></target>"
       "<note><!-- n --></note></trans-unit></body></file></xliff>\n",
       {"<source><!-- s --></source>", "<target><?tool t?></target>", "<note><!-- n --></note>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    tcDocument doc;
    std::unique_ptr<tcXMLImporter> io(c.make());
    tsImportRun run;
    ASSERT_EQ(run.Run(doc, *io, c.xml, false, "in.xml"), 0) << run.ErrorText();
    EXPECT_EQ(run.ErrorText(), "");
    const std::string back = tGenerateTMXXLIFF(doc);
    for (const std::string& k : c.kept) EXPECT_NE(back.find(k), std::string::npos) << k << "\n" << back;
  }
}

// An attribute value longer than the parser's limit ends the parse while
// the parser builds it, with a reason; one below the limit is read whole.
TEST_F(HostileXMLTest, AnItemOverTheParsersLimitIsRefusedWithAReason) {
  const std::string head = "<?xml version=\"1.0\"?><xliff version=\"1.2\"><file original=\"";
  const std::string tail = "\"><body><trans-unit id=\"1\"><source>s</source></trans-unit></body></file></xliff>";
  tsImportRun run;
  {
    tcDocument doc;
    tcXLIFFImporter io;
    run.Run(doc, io, head + std::string(64 << 20, 'a') + tail, false, "long.xlf");
    EXPECT_TRUE(run.HasError(L"longer than 16 million characters")) << run.ErrorText();
    EXPECT_TRUE(io.IsIncompleteLoad());
  }
  tcDocument doc;
  tcXLIFFImporter io;
  ASSERT_EQ(run.Run(doc, io, head + std::string(1 << 20, 'a') + tail, false, "long.xlf"), 0) << run.ErrorText();
  EXPECT_TRUE(run.errors.empty()) << run.ErrorText();
  ASSERT_NE(FirstEntry(doc), nullptr);
  EXPECT_EQ(FirstEntry(doc)->GetAttributeSByName(L"original").size(), size_t(1) << 20);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileXMLTest, ::testing::Range(0, (int)Cases().size()),
                         [](const ::testing::TestParamInfo<int>& i) { return Cases()[i.param].label; });

using workbooktest::WriteWorkbook;

std::string ConvertWorkbook(testsupport::TempDir& dir, const std::string& path, bool& ok, std::wstring& error) {
  const std::wstring out = tFromUTF8(dir.file("out.csv"));
  FILE* f = tCreateUTF8TextFile(out);
  ok = tConvertWorkbookToCSV(tFromUTF8(path), f, &error);
  tCloseTextFile(f);
  return testsupport::ReadFile(dir.file("out.csv"));
}

// The reason a file is refused is in the interface's language: an
// expansion beyond the budget, where it is declared or where the references
// add up, and a file that is no workbook.
TEST(HostileXMLTexts, ReasonsInTheTranslationsWords) {
  const auto refusal = [](const char* label) {
    for (const tsHostileCase& c : Cases()) {
      if (c.label != std::string(label)) continue;
      tcDocument doc;
      std::unique_ptr<tcXMLImporter> io(c.make());
      tsImportRun run;
      run.Run(doc, *io, c.xml, false, "in.xml");
      return run.ErrorText();
    }
    return std::string("no case ") + label;
  };
  const struct {
    const char* key;
    const wchar_t* translation;
    std::function<std::string()> told;
    const char* part;
  } cases[] = {
      {"XML_ENTITY_EXPANDS_BEYOND_LIMIT", L"<%ls w\u00E4chst \u00FCber %ls Zeichen oder %ls Ebenen>",
       [&] { return refusal("TbxEntityBomb"); }, " Zeichen oder "},
      {"XML_ENTITY_REFERENCES_BEYOND_LIMIT", L"<Verweise \u00FCber %ls Zeichen oder %ls Ebenen, zuletzt %ls>",
       [&] { return refusal("TbxQuadraticEntity"); }, "<Verweise \xC3\xBC" "ber "},
      {"IMPORT_XML_EXTERNAL_ENTITY_NOT_READ", L"<Entit\u00E4t [%ls] nicht gelesen>",
       [] {
         tcDocument doc;
         tcXMLImporter io;
         tsImportRun run;
         run.Run(doc, io,
                 "<!DOCTYPE halvorlexicon [<!ENTITY web SYSTEM \"elsewhere.txt\">]><halvorlexicon>&web;"
                 "</halvorlexicon>",
                 false, "in.xml");
         return run.ErrorText();
       },
       "<Entit\xC3\xA4t [elsewhere.txt] nicht gelesen>"},
      {"IMPORT_WORKBOOK_NOT_A_WORKBOOK", L"<keine Arbeitsmappe>",
       [] {
         testsupport::TempDir dir;
         testsupport::WriteFile(dir.file("plain.xlsx"), "just text, no workbook");
         bool ok = true;
         std::wstring error;
         ConvertWorkbook(dir, dir.file("plain.xlsx"), ok, error);
         return ok ? std::string("converted") : tToUTF8(error);
       },
       "<keine Arbeitsmappe>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const testsupport::tcScopedTranslation localised(c.key, c.translation);
    const std::string told = c.told();
    EXPECT_NE(told.find(c.part), std::string::npos) << told;
  }
}

TEST(HostileWorkbookTest, PartsWithEntitiesAreRefusedAndNothingIsRead) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("secret.txt"), "TOPSECRET");
  const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY x SYSTEM \"file://" +
                               dir.file("secret.txt") + "\">]><sst><si><t>&x;</t></si></sst>";
  const std::string bomb = EntityBomb("sst", "<sst><si><t>&l9;</t></si></sst>");
  for (const std::string& part : {external, bomb}) {
    bool ok = true;
    std::wstring error;
    const std::string csv = ConvertWorkbook(dir, WriteWorkbook(dir, part), ok, error);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(L"sharedStrings.xml"), std::wstring::npos) << tToUTF8(error);
    EXPECT_NE(error.find(L"document type"), std::wstring::npos) << tToUTF8(error);
    EXPECT_EQ(csv.find("TOPSECRET"), std::string::npos);
    EXPECT_EQ(csv.find("lol"), std::string::npos);
  }
  // The same workbook without a DOCTYPE still reads.
  bool ok = false;
  std::wstring error;
  EXPECT_EQ("house\n", ConvertWorkbook(dir, WriteWorkbook(dir, "<sst><si><t>house</t></si></sst>"), ok, error));
  EXPECT_TRUE(ok) << tToUTF8(error);
}

// Cell references size the CSV a sheet becomes: one beyond the format's
// sheet (1048576 rows, columns A..XFD) refuses the part, and empty rows
// between far cells are empty lines, not lines of empty fields.
TEST(HostileWorkbookTest, CellReferencesStayInsideTheSheet) {
  testsupport::TempDir dir;
  auto sheet = [](const std::string& rows) { return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"; };
  auto cell = [](const std::string& ref) { return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>x</t></is></c>"; };
  for (const std::string& rows :
       std::vector<std::string>{"<row>" + cell(std::string(40, 'C') + "A1") + "</row>", "<row>" + cell("XFE1") + "</row>",
        "<row>" + cell("A1048577") + "</row>", "<row>" + cell("A99999999999999999999") + "</row>",
        "<row r=\"99999999999999999999\"><c><v>1</v></c></row>"}) {
    bool ok = true;
    std::wstring error;
    ConvertWorkbook(dir, WriteWorkbook(dir, "<sst/>", sheet(rows)), ok, error);
    EXPECT_FALSE(ok) << rows;
    EXPECT_NE(error.find(L"outside a sheet"), std::wstring::npos) << tToUTF8(error);
  }
  bool ok = false;
  std::wstring error;
  EXPECT_EQ("x,,x\n\nx,,\n",
            ConvertWorkbook(dir, WriteWorkbook(dir, "<sst/>", sheet("<row>" + cell("A1") + cell("C1") + "</row><row>" +
                                                                   cell("A3") + "</row>")),
                            ok, error));
  EXPECT_TRUE(ok) << tToUTF8(error);
  // The far corner: two lines of 16384 fields and a million empty lines.
  const std::string csv =
      ConvertWorkbook(dir, WriteWorkbook(dir, "<sst/>", sheet("<row>" + cell("A1") + "</row><row>" +
                                                              cell("XFD1048576") + "</row>")),
                      ok, error);
  EXPECT_TRUE(ok) << tToUTF8(error);
  EXPECT_EQ(1048576u, (size_t)std::count(csv.begin(), csv.end(), '\n'));
  EXPECT_LT(csv.size(), 1100000u);
}

}  // namespace
