// The XML importer frame: text rules, parser errors, safety limits, local-only
// entity resolution, progress and cancellation.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ImportTestSupport.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/registry/Interface.h"
#include "support/ImportDoubles.h"
#include "import/GenericXMLImporter.h"
#include "support/TestContext.h"
#include "support/TestReporter.h"
#include "import/XMLEntityResolver.h"
#include "import/XMLImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "import/XMLReaderFactory.h"

namespace {

// An own-format file with one entry whose content is given.
std::string OneEntry(const std::string& entryAttrs, const std::string& content, const std::string& sectionText = "") {
  // Everything is pasted in as it stands: content must already be escaped as the test wants it,
  // and entryAttrs must begin with a space, or it would run into the LemmaSign attribute.
  return "<halvorlexicon><Dictionary id=\"1\"><Language id=\"2\" Name=\"en\">" + sectionText +
         "<Lemma LemmaSign=\"x\"" + entryAttrs + ">" + content + "</Lemma></Language></Dictionary></halvorlexicon>";
}

// The parser unescapes once and the importer once more. "a &amp;lt;b&amp;gt;" leaves the parser as
// "a &lt;b&gt;" and is stored as "a <b>"; text escaped once is already "a <b>" after the parser,
// and the second pass finds nothing to change.
TEST(XMLImportFrame, TextRules) {
  struct Case {
    const char* what;
    std::string attrs, content;
    std::wstring stored;
  } cases[] = {
      // Files without the "PlainTextEscaping" mark (earlier versions) get
      // the second unescaping; the model holds plain text.
      {"markup escaped once is stored plain", "", "a &lt;b&gt;", L"a <b>"},
      {"markup escaped twice ends the same", "", "a &amp;lt;b&amp;gt;", L"a <b>"},
      {"an apostrophe escaped twice is plain", "", "it&amp;apos;s", L"it's"},
      {"an ampersand stays plain", "", "a &amp;amp; b", L"a & b"},
      {"line feeds and tabs are the model's text", "", "l1\n\tl2 end", L"l1\n\tl2 end"},
      {"xml:space preserve keeps them", " xml:space=\"preserve\"", "l1\n\tl2", L"l1\n\tl2"},
      {"runs split by a comment are one text node", "", "ab<!-- c -->cd", L"abcd"},
  };
  for (const Case& c : cases) {
    tcDocument doc;
    tcXMLImporter io;
    tsImportRun run;
    ASSERT_EQ(run.Run(doc, io, OneEntry(c.attrs, c.content)), 0) << c.what << "\n" << run.ErrorText();
    tcEntry* e = FirstEntry(doc);
    ASSERT_NE(e, nullptr) << c.what;
    // A comment makes the parser deliver "ab" and "cd" in separate calls, so a single child shows
    // that the importer joined them.
    EXPECT_EQ(e->GetNumChildren(), 1) << c.what;
    EXPECT_EQ(TextOf(e), c.stored) << c.what;
  }
}

TEST(XMLImportFrame, TextOutsideEntriesIsDroppedAndSpaceScopesClose) {
  tcDocument doc;
  tcXMLImporter io;
  tsImportRun run;
  const std::string xml =
      "<halvorlexicon><Dictionary id=\"1\">stray<Language id=\"2\" Name=\"en\">stray"
      "<Lemma LemmaSign=\"a\" xml:space=\"preserve\">p\tq</Lemma><Lemma LemmaSign=\"b\">r\ts</Lemma>"
      "</Language></Dictionary></halvorlexicon>";
  ASSERT_EQ(run.Run(doc, io, xml), 0) << run.ErrorText();
  tcLanguage* s = doc.GetSection(0);
  ASSERT_EQ(s->GetNumEntries(), 2);
  EXPECT_EQ(TextOf(s->GetEntry(0)), L"p\tq");
  // The first entry's scope ended with it.
  EXPECT_EQ(TextOf(s->GetEntry(1)), L"r\ts");
  // Text directly in a section must leave no node behind, so every child has to be an entry. The
  // stray text under Dictionary is only shown not to fail the load.
  for (const tcNode* c : s->GetChildren()) EXPECT_TRUE(c->IsKindOfClass(NODE_ENTRY));
}

TEST(XMLImportFrame, MalformedXMLIsAFatalLoadErrorWithLineAndColumn) {
  tcDocument doc;
  tcXMLImporter io;
  tsImportRun run;
  EXPECT_EQ(run.Run(doc, io, "<halvorlexicon>\n\n<Dictionary id=\"1\" <Language>\n"), -1);
  ASSERT_FALSE(run.errors.empty());
  EXPECT_TRUE(run.HasError(L"Fatal error in file")) << run.ErrorText();
  EXPECT_TRUE(run.HasError(L"at line 3 , column")) << run.ErrorText();

  // A file that does not exist is an error too, not a crash.
  tcDocument doc2;
  tcXMLImporter io2;
  EXPECT_EQ(run.RunFile(doc2, io2, run.dir.file("missing.xml")), -1);
  EXPECT_FALSE(run.errors.empty());
}

TEST(XMLImportFrame, EntityExpansionIsBounded) {
  std::string dtd = "<!DOCTYPE halvorlexicon [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">";
  std::string prev = "a";
  // Each entity from b to j names the one before it ten times. With 20 characters in a and nine
  // such levels, &j; would expand to 20 * 10^9 characters if nothing stopped it.
  for (char c = 'b'; c <= 'j'; ++c) {
    dtd += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) dtd += "&" + prev + ";";
    dtd += "\">";
    prev = std::string(1, c);
  }
  dtd += "]>";
  tcDocument doc;
  tcXMLImporter io;
  tsImportRun run;
  run.Run(doc, io, dtd + OneEntry("", "&j;"));
  EXPECT_TRUE(run.HasError(L"xpansion")) << run.ErrorText();
  tcEntry* e = FirstEntry(doc);
  // The test leaves open whether an entry survives the stop. If one does, its text must be far
  // short of the full expansion.
  if (e) EXPECT_LT(TextOf(e).size(), 10000000u);
}

// The expansion limit bounds what declared entities add, not how often a
// file escapes its markup: a file without a DOCTYPE (read by the scanner of
// well-formedness) with more references to the predefined entities than
// the limit reads whole, in the own format as in a TMX.
TEST(XMLImportFrame, MorePredefinedReferencesThanTheExpansionLimitAreRead) {
  const int units = (int)(kXMLEntityExpansionLimit / 3) + 2;  // three references a unit
  std::string own = "<halvorlexicon><Dictionary id=\"1\"><Language id=\"2\" Name=\"en\">";
  std::string tmx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header srclang=\"en\" "
                    "datatype=\"plaintext\" segtype=\"sentence\" adminlang=\"en\" o-tmf=\"x\" creationtool=\"t\" "
                    "creationtoolversion=\"1\"/><body>";
  for (int i = 0; i < units; ++i) {
    std::string n = std::to_string(i);
    n.insert(0, 6 - n.size(), '0');  // the entries' order is the file's
    own += "<Lemma LemmaSign=\"w" + n + "\">a &lt;b&gt; &amp;amp; " + n + "</Lemma>";
    tmx += "<tu><tuv xml:lang=\"en\"><seg>a &lt;b&gt; &amp; " + n + "</seg></tuv></tu>";
  }
  own += "</Language></Dictionary></halvorlexicon>";
  tmx += "</body></tmx>";
  {
    tcDocument doc;
    tcXMLImporter io;
    tsImportRun run;
    ASSERT_EQ(run.Run(doc, io, own), 0) << run.ErrorText();
    EXPECT_TRUE(run.errors.empty()) << run.ErrorText();
    ASSERT_EQ(doc.GetSection(0)->GetNumEntries(), units);
    EXPECT_EQ(TextOf(doc.GetSection(0)->GetEntry(units - 1)), L"a <b> & 0" + std::to_wstring(units - 1));
  }
  {
    tcDocument doc;
    tcTMXImporter io;
    tsImportRun run;
    ASSERT_EQ(run.Run(doc, io, tmx, false, "in.tmx"), 0) << run.ErrorText();
    EXPECT_TRUE(run.errors.empty()) << run.ErrorText();
    EXPECT_FALSE(io.IsIncompleteLoad());
    // Every unit's segment, the last one's text whole.
    int segments = 0;
    std::wstring last;
    std::vector<const tcNode*> todo = {doc.GetDictionary()};
    while (!todo.empty()) {
      const tcNode* node = todo.back();
      todo.pop_back();
      if (node->GetElement() && node->GetElementName() == L"seg") {
        if (segments++ == 0) last = TextOf(node);
        continue;
      }
      for (int k = 0; k < node->GetNumChildren(); ++k) todo.push_back(node->GetChild(k));
    }
    EXPECT_EQ(segments, units);
    EXPECT_EQ(last, L"a <b> & 0" + std::to_wstring(units - 1));
  }
}

TEST(XMLImportFrame, DeepNestingIsCutWithAnError) {
  std::string open, close;
  for (int i = 0; i < 5000; ++i) {
    open += "<n>";
    close += "</n>";
  }
  tcDocument doc;
  tcXMLImporter io;
  tsImportRun run;
  // Going too deep is reported as an error but does not fail the load: the result is still 0, with
  // 5000 levels against a limit of 512.
  EXPECT_EQ(run.Run(doc, io, OneEntry("", open + close)), 0) << run.ErrorText();
  EXPECT_TRUE(run.HasError(L"nested deeper than 512 levels")) << run.ErrorText();
  tcDocument generic;
  tcGenericXMLImporterTest gio;
  EXPECT_EQ(run.Run(generic, gio, open + close), 0);
  EXPECT_TRUE(run.HasError(L"nested deeper than 512 levels")) << run.ErrorText();
}

TEST(XMLImportFrame, ExternalEntitiesAreNeverReadButTheDocumentsDTDIs) {
  testsupport::TempDir other;
  testsupport::WriteFile(other.file("secret.txt"), "TOPSECRET");
  tsImportRun run;
  // A neighbour of the document is refused like every other file; the
  // DTD the DOCTYPE names, beside the document, is read (its entity and
  // its default value arrive), but an entity naming it again is not.
  testsupport::WriteFile(run.dir.file("local.txt"), "LOCALTEXT");
  testsupport::WriteFile(run.dir.file("lex.dtd"),
                         "<!ENTITY fromdtd \"DTDTEXT\"><!ENTITY % neighbour SYSTEM \"local.txt\">%neighbour;"
                         "<!ATTLIST Lemma Source CDATA \"dtd-default\">");
  const std::string xml =
      "<!DOCTYPE halvorlexicon SYSTEM \"lex.dtd\" [<!ENTITY web SYSTEM \"http://127.0.0.1:9/x.txt\">"
      "<!ENTITY secret SYSTEM \"" +
      other.file("secret.txt") +
      "\">"
      "<!ENTITY up SYSTEM \"../" +
      other.path().substr(other.path().rfind('/') + 1) +
      "/secret.txt\">"
      "<!ENTITY local SYSTEM \"local.txt\"><!ENTITY again SYSTEM \"lex.dtd\">]>" +
      OneEntry("", "[&web;][&secret;][&up;][&local;][&again;][&fromdtd;]");
  tcDocument doc;
  tcXMLImporter io;
  ASSERT_EQ(run.Run(doc, io, xml), 0) << run.ErrorText();
  EXPECT_EQ(TextOf(FirstEntry(doc)), L"[][][][][][DTDTEXT]");
  EXPECT_EQ(FirstEntry(doc)->GetAttributeSByName(L"Source"), L"dtd-default");
  int warnings = 0, errors = 0;
  for (const std::wstring& e : run.errors) {
    warnings += e.find(L"Warning: the external entity [") == 0;
    errors += e.find(L"refers to the external entity [http://127.0.0.1:9/x.txt], which was not read") !=
              std::wstring::npos;
  }
  EXPECT_EQ(warnings, 6) << run.ErrorText();
  // The entry lacks what its file refers to: the load says so once and is
  // incomplete.
  EXPECT_EQ(errors, 1) << run.ErrorText();
  EXPECT_TRUE(io.IsIncompleteLoad());
  EXPECT_EQ(run.ErrorText().find("LOCALTEXT"), std::string::npos);
}

// A DOCTYPE that only names a DTD: one not at hand (a missing file, a URL,
// which is never fetched) declares nothing, and the file reads as without
// it, untold; one refused (a file outside the document's folder, reached
// by "..", or through a symbolic link in the folder that leads out of it)
// is told as before; one at hand (through a link that stays in the folder
// too) gives its entity and its default attribute, whichever scanner the
// file would otherwise get.
TEST(XMLImportFrame, ADoctypeThatOnlyNamesADTDIsReadAsItsDTDIs) {
  testsupport::TempDir other;
  testsupport::WriteFile(other.file("outside.dtd"), "<!ATTLIST Lemma Source CDATA \"outside\">");
  const std::string outside = "../" + other.path().substr(other.path().rfind('/') + 1) + "/outside.dtd";
  const struct {
    const char* what;
    std::string dtd;
    std::string content;
    std::wstring text, source;
    int warnings;
  } cases[] = {
      {"not at hand", "missing.dtd", "a &amp; b", L"a & b", L"", 0},
      {"a URL", "http://127.0.0.1:9/lex.dtd", "a &amp; b", L"a & b", L"", 0},
      {"outside the document's folder", outside, "a &amp; b", L"a & b", L"", 1},
      {"through a link out of the document's folder", "out/outside.dtd", "a &amp; b", L"a & b", L"", 1},
      {"through a link that stays in the folder", "in/here.dtd", "a &fromdtd;", L"a DTDTEXT", L"dtd-default", 0},
      {"at hand, an entity and a default", "here.dtd", "a &fromdtd;", L"a DTDTEXT", L"dtd-default", 0},
      {"at hand, a default alone", "here.dtd", "a &amp; b", L"a & b", L"dtd-default", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tsImportRun run;
    testsupport::WriteFile(run.dir.file("here.dtd"),
                           "<!ENTITY fromdtd \"DTDTEXT\"><!ATTLIST Lemma Source CDATA \"dtd-default\">");
    ASSERT_EQ(::symlink(other.path().c_str(), run.dir.file("out").c_str()), 0);
    ASSERT_EQ(::symlink(run.dir.path().c_str(), run.dir.file("in").c_str()), 0);
    tcDocument doc;
    tcXMLImporter io;
    ASSERT_EQ(run.Run(doc, io, "<?xml version=\"1.0\"?>\n<!-- before -->\n<!DOCTYPE halvorlexicon SYSTEM \"" + c.dtd +
                                   "\">\n" + OneEntry("", c.content)),
              0)
        << run.ErrorText();
    EXPECT_EQ(TextOf(FirstEntry(doc)), c.text);
    EXPECT_EQ(FirstEntry(doc)->GetAttributeSByName(L"Source"), c.source);
    int warnings = 0;
    for (const std::wstring& e : run.errors) warnings += e.find(L"was not read") != std::wstring::npos;
    EXPECT_EQ(warnings, c.warnings) << run.ErrorText();
  }
}

TEST(XMLImportFrame, SchemaLookupFindsDTDsInTheSchemaFoldersInOrder) {
  testsupport::TempDir app;
  tcTestContext context;
  context.UseAppFolder(app.wpath() + L"/");
  context.UseDataFolder(app.wpath() + L"/Data/");
  ASSERT_EQ(system(("mkdir -p " + app.path() + "/Data/Schemas").c_str()), 0);
  testsupport::WriteFile(app.path() + "/Data/first.dtd", "");  // folder 1: the application's Data
  testsupport::WriteFile(app.path() + "/Data/Schemas/first.dtd", "");
  testsupport::WriteFile(app.path() + "/Data/Schemas/lex.dtd",
                         "<!ELEMENT Dictionary (Language)+><!ELEMENT Language (Lemma)*>"
                         "<!ELEMENT Lemma (Gloss*)><!ELEMENT Gloss (#PCDATA)>");
  // The document folder does not exist, so whatever is found can only come from the schema
  // folders. first.dtd lies in both of them and the earlier folder must win.
  tcXMLEntityResolver resolver(L"/nonexistent-folder");
  EXPECT_EQ(resolver.Resolve(L"first.dtd"), app.wpath() + L"/Data/first.dtd");
  EXPECT_EQ(resolver.Resolve(L"lex.dtd"), app.wpath() + L"/Data/Schemas/lex.dtd");
  testsupport::TempDir other;
  testsupport::WriteFile(other.file("x.dtd"), "");
  const std::wstring otherName = other.wpath().substr(other.wpath().rfind(L'/') + 1);
  // Seen from Data, two levels up is the folder that holds the application folder. When the other
  // temporary folder lies there too, the file does exist, and the empty result comes from the
  // refusal, not from a missing file.
  EXPECT_EQ(resolver.Resolve(L"../../" + otherName + L"/x.dtd"), L"") << "no way out of a schema folder";
  EXPECT_EQ(resolver.Resolve(L"nothere.dtd"), L"");

  // A file naming the DTD by its bare name gets its structure from there.
  tsImportRun run;
  tcDocument doc;
  tcXMLImporter io;
  const std::string xml =
      "<!DOCTYPE Dictionary SYSTEM \"lex.dtd\"><Dictionary><Language Name=\"en\">"
      "<Lemma LemmaSign=\"a\"><Gloss>g</Gloss></Lemma></Language></Dictionary>";
  EXPECT_EQ(run.Run(doc, io, xml), 0) << run.ErrorText();
  tcElement* lemma = doc.GetDTD()->GetElementByID(4);
  tcElement* gloss = doc.GetDTD()->FindElementByName(L"Gloss");
  ASSERT_NE(gloss, nullptr);
  // The document declares no elements itself, so this structure can only come from the DTD:
  // (#PCDATA) lets Gloss hold text, and (Gloss*) makes it a child of Lemma.
  EXPECT_TRUE(gloss->AllowsPCDATA());
  EXPECT_GE(lemma->FindChildByID(gloss->GetID()), 0);
}

TEST(XMLImportFrame, CancelStopsBetweenEntriesAndFailsTheLoad) {
  std::string entries;
  for (int i = 0; i < 50; ++i) entries += "<Lemma LemmaSign=\"w" + std::to_string(i) + "\"/>";
  const std::string xml = "<halvorlexicon><Dictionary id=\"1\"><Language Name=\"en\">" + entries +
                          "</Language></Dictionary></halvorlexicon>";
  tcTestReporter cancel;
  cancel.cancelAtProgress = 1;
  tcDocument doc;
  tcXMLImporter io;
  // The importer is given the reporter's address, so the reporter is declared first and outlives
  // it.
  io.SetReporter(&cancel);
  tsImportRun run;
  EXPECT_EQ(run.Run(doc, io, xml), -1);
  EXPECT_TRUE(io.WasCancelled());
  EXPECT_EQ(cancel.statusTexts.size(), 1u);
  // A cancelled load returns -1 but keeps the section in the document, with fewer entries than the
  // file has.
  EXPECT_LT(doc.GetSection(0)->GetNumEntries(), 50);
  EXPECT_TRUE(run.HasError(L"cancelled")) << run.ErrorText();
}

// Matching is exact and in lower case, so "TRUE" is false, and an unknown word such as "maybe"
// counts as false too.
TEST(XMLImportFrame, BooleanTexts) {
  for (const wchar_t* t : {L"1", L"yes", L"y", L"true", L"t"}) EXPECT_TRUE(tXMLStringToBool(t)) << t;
  for (const wchar_t* f : {L"0", L"no", L"n", L"false", L"f", L"TRUE", L"maybe"})
    EXPECT_FALSE(tXMLStringToBool(f)) << f;
}

}  // namespace

#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/props/Properties.h"
#include "import/ImportUIHooks.h"
#include "import/XMLImportRegistration.h"

namespace {

int g_nDialogs = 0;
// Takes the place of the options dialog. It changes no property, so the options checked afterwards
// are those of the store.
void CountDialog(tcProperties*, const std::wstring& title, const std::wstring& group, const std::wstring&) {
  ++g_nDialogs;
  EXPECT_EQ(title, L"XML Import Options");
  EXPECT_EQ(group, L"/Importers/XML");
}

TEST(XMLImportFrame, FactoriesAskForOptionsOnlyWithUserInteractionAndReadTheStore) {
  tcImportDialogsDouble dialogs;
  dialogs.windows->properties = CountDialog;
  tcProperties store;
  store.AddProperty(tTYPE_BOOL, L"/Importers/XML", L"AutoSort", L"false", L"");
  store.AddProperty(tTYPE_STRING, L"/Importers/XML", L"StyleBetween", L"; ", L"");
  tSetPreferenceStore(&store);
  const bool before = tApp()->GetNoUserInteraction();
  // Both rounds must end with the same options from the store; the quiet one only leaves out the
  // dialog.
  for (bool quiet : {false, true}) {
    g_nDialogs = 0;
    tApp()->SetNoUserInteraction(quiet);
    std::unique_ptr<tcIO> io(XMLImportOptions());
    EXPECT_EQ(g_nDialogs, quiet ? 0 : 1);
    tcXMLImporter* x = dynamic_cast<tcXMLImporter*>(io.get());
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(x->GetOptions().bAutoSort);
    EXPECT_EQ(x->GetOptions().sStyleBetween, L"; ");
  }
  tApp()->SetNoUserInteraction(before);
  // The store is a local of this test, so the global pointer to it has to be cleared before it
  // goes out of scope.
  tSetPreferenceStore(nullptr);
}

}  // namespace
