// A TBX file saved back is written byte for byte as the program wrote it
// before: every TBX file of the interchange fixtures (fields and terms kept
// as written with their comments and instructions, among inline elements,
// in CDATA sections, with code ids the save gives another, both TBX forms,
// XML 1.1, a code page), each against the file the save wrote then
// (tests/data/interchange/saved/). And the look at a kept content that
// spares the save a parse never takes for well-formed what the parser
// refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "ImportTestSupport.h"
#include "common/PreferenceStore.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"
#include "import/XMLImporter.h"
#include "import/XMLReaderFactory.h"
#include "support/TestSupport.h"

namespace {

std::string InterchangeFixture(const std::string& name) {
  return std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + name;
}

tcText* TextNodeHolding(tcNode* n, const std::wstring& part) {
  for (tcNode* c : n->GetChildren()) {
    if (c->IsClass(NODE_TEXTNODE) && static_cast<tcText*>(c)->GetTextW().find(part) != std::wstring::npos)
      return static_cast<tcText*>(c);
    if (tcText* t = TextNodeHolding(c, part)) return t;
  }
  return nullptr;
}

class TBXSavedBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupSettingsTBX(&options);
    tSetPreferenceStore(&options);
  }
  void TearDown() override { tSetPreferenceStore(nullptr); }

  // The fixture saved as the user saves it (OutputTBX: the file's form, its
  // encoding, the atomic write) against the file saved before; a file that
  // differs is left beside the build for a look.
  void ExpectSavedAsBefore(tcDocument& doc, const std::string& expected, const std::string& what) {
    const std::string path = run.dir.file("saved.tbx");
    std::wstring why, formWarning;
    ASSERT_GT(OutputTBX(&doc, tFromUTF8(path), nullptr, nullptr, &why, &formWarning, &dropped), 0) << tToUTF8(why);
    const std::string saved = testsupport::ReadFile(path);
    if (saved != testsupport::ReadFile(InterchangeFixture("saved/" + expected))) {
      const std::string dir = std::string(NOMYRA_BINARY_DIR) + "/tests/saved-tbx";
      mkdir(dir.c_str(), 0755);
      testsupport::WriteFile(dir + "/" + expected, saved);
      ADD_FAILURE() << what << ": the save differs from saved/" << expected << "; written to " << dir << "/"
                    << expected;
    }
  }

  tcProperties options;
  tsImportRun run;
  tsKeptMarkupDropped dropped;
};

TEST_F(TBXSavedBytes, EveryFixtureIsSavedAsBefore) {
  for (const char* name :
       {"body-namespaces.tbx", "comments-in-inline-iso.tbx", "comments-in-inline.tbx", "comments-in-text.tbx",
        "comments-inside-iso.tbx", "comments-inside.tbx", "comments.tbx", "controls11.tbx", "dct-basic.tbx",
        "edit-back.tbx", "edit-basic.tbx", "edit-min.tbx", "glossary-1252.tbx", "groups-basic.tbx", "iso-basic.tbx",
        "iso-min-dct.tbx", "kept-fields-export.tbx", "min-dca.tbx", "order-dct.tbx", "order.tbx",
        "own-categories.tbx", "own-module.tbx", "percent.tbx", "term-markup-martif.tbx", "term-markup.tbx",
        "two-langsets.tbx"}) {
    SCOPED_TRACE(name);
    tcDocument doc;
    tcTBXImporter io;
    ASSERT_EQ(run.RunFile(doc, io, InterchangeFixture(name)), 0) << run.ErrorText();
    dropped = {};
    ExpectSavedAsBefore(doc, name, name);
    EXPECT_EQ(dropped.count, 0u) << tToUTF8(dropped.first);
  }
}

// A kept field whose text was changed keeps the comment that stands
// before the change, beside its code (whose id, the file's, stays though
// another concept's code has it too), and the save has nothing to name; the
// others keep theirs, as before.
TEST_F(TBXSavedBytes, AChangedKeptFieldIsSavedAsBefore) {
  tcDocument doc;
  tcTBXImporter io;
  ASSERT_EQ(run.RunFile(doc, io, InterchangeFixture("kept-fields-export.tbx")), 0) << run.ErrorText();
  tcText* text = TextNodeHolding(doc.GetDocumentRoot(), L" to print the ");
  ASSERT_NE(nullptr, text);
  text->SetText(L" to print out the ");
  ExpectSavedAsBefore(doc, "kept-fields-export-changed.tbx", "a changed field");
  EXPECT_EQ(dropped.count, 0u) << tToUTF8(dropped.first);
}

// A termbase kept before the white space around the comments and
// instructions between its concepts was kept with them (its native file or
// database holds them alone, and the run of each place before them) is
// saved as it was then: the place's run before them, a line end after.
TEST_F(TBXSavedBytes, CommentsKeptWithoutTheirRunsAreSavedAsBefore) {
  tcDocument doc;
  tcTBXImporter io;
  ASSERT_EQ(run.RunFile(doc, io, InterchangeFixture("comments.tbx")), 0) << run.ErrorText();
  const struct {
    const wchar_t* id;
    const wchar_t* kept;
  } concepts[] = {{L"r1", L"<!-- Section A: track -->"},
                  {L"r2", L"<!-- Section B: signals --><?desk-review status=\"open\"?>"}};
  for (const auto& c : concepts) {
    tcNode* entry = nullptr;
    for (int i = 0; i < doc.GetSection(0)->GetNumEntries() && !entry; ++i)
      if (doc.GetSection(0)->GetEntry(i)->GetAttributeSByName(L"id") == c.id) entry = doc.GetSection(0)->GetEntry(i);
    ASSERT_NE(nullptr, entry) << tToUTF8(c.id);
    const tcAttribute* a = entry->GetElement()->FindAttributeByName(kXMLMarkupBeforeAttribute);
    ASSERT_NE(nullptr, a);
    EXPECT_NE(entry->GetAttributeDisplayAsString(a).find(L"\n      <"), std::wstring::npos) << "kept with its runs";
    entry->SetAttributeS(a, c.kept);
  }
  tcProperties* props = doc.GetProperties();
  props->SetString(kTBXPropertiesGroup, kTBXBodyEndProperty, L"<!-- end of draft 3 -->");
  props->SetString(kTBXPropertiesGroup, kTBXLayoutProperty,
                   L"\n  |\n  |\n    |\n      |\n      |\n      |\n  |\n|\n");
  ExpectSavedAsBefore(doc, "comments-kept-before.tbx", "comments kept alone");
}

// Content the save takes for well-formed without a parse is well-formed for
// the parser too; what the look does not vouch for goes to the parser.
TEST(TBXKeptContentCheck, PlainContentIsWhatTheParserReads) {
  const struct {
    const wchar_t* content;
    bool plain;    // taken for well-formed without a parse
    bool refused;  // by the parser, in an XML 1.0 file
  } kCases[] = {
      {L"", true, false},
      {L"A <hi type=\"bold\">folder<!-- as in the style guide --></hi> of files.", true, false},
      {L"Press <ph id=\"1-2\" type=\"key\">Ctrl+P</ph><?qa-tool checked=\"yes\"?> now", true, false},
      {L"R&amp;D&apos;s &quot;draft&quot; &lt;as is&gt; &#x20AC; &#8364; &#xD;", true, false},
      {L"See <![CDATA[R&D <manual>]]><!-- internal, a > b --> chapter", true, false},
      {L"<foreign id=\"f1\" xml:lang=\"fr\">brouillon</foreign><ph/><ph id=\"2\"/>", true, false},
      {L"Der Vorgang<!-- gepr\u00fcft \u2013 \u65e5\u672c\u8a9e --> endet \U0001F600", true, false},
      {L"<!---->x<?t?><?xml-model href=\"r.sch\"?>", true, false},
      {L"a > b", true, false},
      {L"&#x0000041;", true, false},
      // Refused by the parser: the look must not take them.
      {L"<!-- a -- b -->", false, true},
      {L"<!-- a --->", false, true},
      {L"<!-->", false, true},
      {L"<!-- never closed", false, true},
      {L"<?xml version=\"1.0\"?>", false, true},
      {L"<?XmL x?>", false, true},
      {L"<? no target?>", false, true},
      {L"<?1x y?>", false, true},
      {L"<?t never closed", false, true},
      {L"<![CDATA[never closed", false, true},
      {L"]]> in text", false, true},
      {L"<hi>open", false, true},
      {L"<hi></b>", false, true},
      {L"</hi>", false, true},
      {L"<hi id=\"1\" id=\"2\">x</hi>", false, true},
      {L"<hi id=\"1>x</hi>", false, true},
      {L"<hi id=\"a<b\">x</hi>", false, true},
      {L"<hi id=\"a&b\">x</hi>", false, true},
      {L"<1hi>x</1hi>", false, true},
      {L"& alone", false, true},
      {L"&unknown;", false, true},
      {L"&#0;", false, true},
      {L"&#xD800;", false, true},
      {L"&#x110000;", false, true},
      {L"&#X41;", false, true},
      {L"&#;", false, true},
      {L"&#x;", false, true},
      {L"a\u0001b", false, true},
      {L"<!-- \u0001 -->", false, true},
      {L"<![CDATA[\uFFFE]]>", false, true},
      // Well-formed, but left to the parser all the same.
      {L"<!-- next line\u0085 -->", false, false},
      {L"<?tool:check ok?>", false, false},
      {L"<hi id='1'>x</hi>", false, false},
      {L"<hi  id=\"1\">x</hi>", false, false},
      {L"<h\u00e9>x</h\u00e9>", false, false},
      {L"<hi>x</hi >", false, false},
      {L"&#x1;", false, false},  // the parser takes it in an XML 1.0 file too
      {L"&#x00000041;", false, false},
  };
  tcXMLWellFormedCheck parser;
  for (const auto& c : kCases) {
    const std::wstring content = c.content;
    SCOPED_TRACE(tToUTF8(content));
    const bool plain = tIsPlainlyWellFormedContent(content);
    EXPECT_EQ(plain, c.plain);
    const std::string doc = "<x>" + tToUTF8(content) + "</x>";
    EXPECT_EQ(parser.Check(doc, false), !c.refused);
    if (plain) EXPECT_TRUE(parser.Check(doc, true)) << "as XML 1.1";
  }
}

}  // namespace
