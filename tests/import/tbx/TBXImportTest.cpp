// The TBX importer: concepts, language sets and terms as entries and term
// lines, fields at concept, language and term level, the structure and
// styles of a new termbase, language selection, progress and cancellation,
// merging into an open document and saving back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/Reporters.h"
#include "common/TermLanguages.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/render/Render.h"
#include "fendcore/styles/Styles.h"
#include "import/ImportOpening.h"
#include "support/TestReporter.h"
#include "import/ImportUIHooks.h"
#include "import/SAXPipeline.h"
#include "import/TBXImporter.h"
#include "support/ImportDoubles.h"
#include "support/TestSupport.h"

namespace {

// Each test gets its own options, temporary directory, document and importer. Tests that need
// other options set them on the options member before calling Load, and ask the importer
// afterwards for counts and errors, which works because Load leaves it attached to the document.
// The small helpers below read the result back by section order, headword or language.
class TBXImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The options are filled with the importer's settings before they are installed as the
    // preference store, so a test only has to override the few values it is about.
    SetupSettingsTBX(&options);
    tSetPreferenceStore(&options);
  }
  void TearDown() override {
    // A test that made no importer leaves io null. Otherwise the document is detached here, while
    // importer and document both still exist.
    if (io) io->DetachDoc();
    // The store is a plain pointer to a member of this fixture, so it has to be cleared before the
    // fixture goes away or later code would read a destroyed object.
    tSetPreferenceStore(nullptr);
  }
  // Returns the path in the wide form OpenDatasource takes. The path is widened one char at a
  // time, which gives the right name for ASCII paths. A test that needs a second file beside the
  // default one passes its own name, as the merge tests do.
  std::wstring Write(const std::string& xml, const char* name = "in.tbx") {
    testsupport::WriteFile(dir.file(name), xml);
    std::string p = dir.file(name);
    return std::wstring(p.begin(), p.end());
  }
  int Load(const std::string& xml) {
    // The old importer is destroyed here while the document it was attached to still exists; the
    // document is replaced only on the next line. After a second Load in one test, every entry,
    // node or style pointer taken from the first document is dead.
    io.reset(new tcTBXImporter);
    doc.reset(new tcDocument);
    io->AttachDoc(doc.get());
    io->OpenDatasource(Write(xml));
    int n = 0;
    // The result is 0 for a load that ended normally and -1 for one that failed. A 0 does not
    // prove the file was read to its end: some tests below get 0 together with a load error, so
    // they check the error list and IsPartialLoad as well.
    return io->LoadDictionary(n);
  }
  tcLanguage* Section() { return doc->GetSection(0); }
  // The n-th concept (the header excluded), in section order.
  tcEntry* Concept(int n) {
    for (int i = 0; i < Section()->GetNumEntries(); ++i) {
      tcEntry* e = Section()->GetEntry(i);
      // The countdown sits after the && so that a header entry does not use up a number. With the
      // entries A, header, B and n = 1, A lowers n to 0, the header is passed over, and B is
      // returned. A number past the last concept gives null.
      if (e->GetLemmaSignL() != L"_MARTIF HEADER_" && n-- == 0) return e;
    }
    return nullptr;
  }
  tcEntry* Find(const std::wstring& hw) {
    // Several entries can share a headword; this gives the first of those found, and null when
    // there is none, so callers assert on the result before using it.
    std::vector<tcEntry*> v = Section()->FindEntries(hw);
    return v.empty() ? nullptr : v[0];
  }
  // A null line yields the text "<null>", so a missing line shows up as a failed comparison rather
  // than a crash.
  static std::wstring Term(const tcNode* line) { return line ? line->GetAttributeSByName(L"Term") : L"<null>"; }
  std::vector<tcNode*> Lines(tcEntry* e, const wchar_t* lang) {
    std::vector<tcNode*> out;
    // Each language is an element type of its own in the DTD, named by its code. A code the import
    // never met has no element type and gives an empty list, so the size has to be known before a
    // caller indexes the result.
    tcElement* el = doc->GetDTD()->FindElementByName(lang);
    if (el) e->FindDescendantsOfElementType(el->GetID(), out);
    return out;
  }
  // Puts the concepts into the smallest frame the tests use: a header with one paragraph, then
  // text and body. The part before the body is 152 characters long and holds seven start tags; the
  // tests for a cut-off file and for cancelling depend on those figures.
  static std::string Wrap(const std::string& body) {
    return "<?xml version=\"1.0\"?><martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc><sourceDesc><p>"
           "test</p></sourceDesc></fileDesc></martifHeader><text><body>" +
           body + "</body></text></martif>";
  }

  // Members are destroyed in reverse order: the importer first, then the document, the directory
  // and last the options. Keep io declared after doc so that the importer never outlives the
  // document it works on.
  tcProperties options;
  testsupport::TempDir dir;
  std::unique_ptr<tcDocument> doc;
  std::unique_ptr<tcTBXImporter> io;
};

TEST_F(TBXImportTest, AFileWrittenByTranslateToolkit) {
  io.reset(new tcTBXImporter);
  doc.reset(new tcDocument);
  io->AttachDoc(doc.get());
  std::string p = std::string(NOMYRA_TESTDATA_DIR) + "/import/csv2tbx_terms.tbx";
  io->OpenDatasource(std::wstring(p.begin(), p.end()));
  int n = 0;
  ASSERT_EQ(0, io->LoadDictionary(n));
  // The new termbase's structure has fixed element IDs: 1 is the root and 4 the entry. The merge
  // test finds the entry element by the same number after renaming it.
  EXPECT_EQ(L"Termbase", doc->GetDTD()->GetElementByID(1)->GetName());
  EXPECT_EQ(L"Entry", doc->GetDTD()->GetElementByID(4)->GetName());
  ASSERT_EQ(1, doc->GetNumSections());
  EXPECT_EQ(L"en", Section()->GetAttributeSByName(L"xml:lang"));
  EXPECT_EQ(3, Section()->GetNumEntries()) << "three concepts; the header is no entry";
  EXPECT_EQ(3u, io->GetNumEntries());
  // Three concepts with six terms, so the terms are counted apart from the entries that hold them.
  EXPECT_EQ(6u, io->GetNumTerms());
  tcEntry* house = Find(L"house");
  ASSERT_NE(nullptr, house);
  // The count is asserted before the first line is taken, since indexing an empty list would be
  // undefined.
  ASSERT_EQ(1u, Lines(house, L"xx").size());
  EXPECT_EQ(L"maison", Term(Lines(house, L"xx")[0]));
  ASSERT_EQ(1, Lines(house, L"en")[0]->GetNumChildren()) << "the term text moved into the attribute";
  EXPECT_EQ(L"tig", Lines(house, L"en")[0]->GetChild(0)->GetElementName()) << "the term's group is kept";
  EXPECT_EQ(nullptr, doc->GetDTD()->FindElementByName(L"term")) << "no element type term is left";
  EXPECT_EQ(nullptr, Find(L"_MARTIF HEADER_"));
  const std::wstring header = doc->GetProperties()->GetString(kTBXPropertiesGroup, kTBXHeaderProperty, L"");
  EXPECT_EQ(0u, header.find(L"<martifHeader>")) << "the header is kept as written, in the properties";
  EXPECT_NE(std::wstring::npos, header.find(L"<fileDesc>"));
  // 15 is the length of "</martifHeader>", so this holds when the closing tag is the very last
  // thing in the property, with nothing of the file after it.
  EXPECT_EQ(header.size() - 15, header.rfind(L"</martifHeader>"));
  // Entries are in sort order after the import.
  EXPECT_EQ(L"bank", Concept(0)->GetLemmaSignL());
}

TEST_F(TBXImportTest, TermsTigAndNtig) {
  // Both concepts have one language set with two terms, once in tig and once in ntig groups. A
  // line holds one term, so each set has to be split into two lines of the same language, and each
  // group has to follow its own term.
  ASSERT_EQ(0, Load(Wrap(
                   "<termEntry id='c1'><langSet xml:lang='en'><tig><term id='t1'>a</term></tig><tig><term>b</term>"
                   "<termNote type='partOfSpeech'>noun</termNote></tig></langSet></termEntry>"
                   "<termEntry><langSet xml:lang='fr'><ntig><termGrp><term>x</term></termGrp><descrip>one</descrip>"
                   "</ntig><ntig><termGrp><term>y</term></termGrp><descrip>two</descrip></ntig></langSet></termEntry>")));
  tcEntry* e = Find(L"a");
  ASSERT_NE(nullptr, e);
  std::vector<tcNode*> en = Lines(e, L"en");
  ASSERT_EQ(2u, en.size());
  EXPECT_EQ(L"a", Term(en[0]));
  EXPECT_EQ(L"b", Term(en[1]));
  EXPECT_EQ(L"t1", en[0]->GetAttributeSByName(L"id")) << "a term's attributes go to its line";
  ASSERT_EQ(1, en[1]->GetNumChildren()) << "the second tig belongs to the second line";
  EXPECT_EQ(L"tig", en[1]->GetChild(0)->GetElementName());
  // The termNote is child 0 of the tig although the file has the term in front of it: the term
  // element is gone once its text has become the line's Term attribute.
  EXPECT_EQ(L"noun", en[1]->GetChild(0)->GetChild(0)->GetText()) << "the termNote stays at term level";
  // The id of a term line is kept but not shown.
  tcElement* enEl = doc->GetDTD()->FindElementByName(L"en");
  // Visibility belongs to the style set, not to the element type: the attribute is looked up in
  // the order list of the en element and its item there is marked hidden.
  tcElementOrderItems* items = doc->GetStyleSet(0)->GetOrder().GetOrderElement((int32_t)enEl->GetID());
  ASSERT_NE(nullptr, items);
  int idx = items->FindIndexAttribute((int32_t)enEl->FindAttributeByName(L"id")->GetID());
  ASSERT_GE(idx, 0);
  EXPECT_FALSE(items->GetOrderItem(idx)->IsVisible());
  EXPECT_EQ(L"c1", e->GetAttributeSByName(L"id")) << "a termEntry's own id is kept";

  tcEntry* f = Find(L"x");
  ASSERT_NE(nullptr, f);
  std::vector<tcNode*> fr = Lines(f, L"fr");
  ASSERT_EQ(2u, fr.size());
  EXPECT_EQ(L"y", Term(fr[1]));
  ASSERT_EQ(1, fr[1]->GetNumChildren());
  EXPECT_EQ(L"ntig", fr[1]->GetChild(0)->GetElementName()) << "the second ntig moved with its content";
  std::vector<tcNode*> descrips;
  // The search covers the second line only. One hit with the text "two" shows that the first
  // group's descrip was neither copied nor moved along.
  fr[1]->FindDescendantsOfElementType(doc->GetDTD()->FindElementByName(L"descrip")->GetID(), descrips);
  ASSERT_EQ(1u, descrips.size());
  EXPECT_EQ(L"two", descrips[0]->GetText());
}

TEST_F(TBXImportTest, FieldsAtConceptLanguageAndTermLevelWithIATEReliability) {
  // The same element, descrip, appears once at each level, so only its parent tells the levels
  // apart. The three are checked in document order: law, a body, 3.
  ASSERT_EQ(0, Load(Wrap("<termEntry id='IATE-1'><descripGrp><descrip type='subjectField'>law</descrip>"
                         "</descripGrp><note>concept note</note>"
                         "<langSet xml:lang='en'><descrip type='definition'>a body</descrip><tig><term>court</term>"
                         "<termNote type='termType'>fullForm</termNote><descrip type='reliabilityCode'>3</descrip>"
                         "</tig></langSet></termEntry>")));
  tcEntry* e = Find(L"court");
  ASSERT_NE(nullptr, e);
  tcElement* descrip = doc->GetDTD()->FindElementByName(L"descrip");
  ASSERT_NE(nullptr, descrip);
  std::vector<tcNode*> all;
  e->FindDescendantsOfElementType(descrip->GetID(), all);
  ASSERT_EQ(3u, all.size());
  EXPECT_EQ(L"subjectField", all[0]->GetAttributeSByName(L"type"));
  EXPECT_EQ(L"law", all[0]->GetText());
  EXPECT_EQ(L"descripGrp", all[0]->GetParent()->GetElementName()) << "concept level";
  tcNode* line = Lines(e, L"en")[0];
  // The language set has no element of its own in the result; its fields hang directly on the term
  // line. A term-level field sits one step deeper, inside the tig, which is why the check below
  // goes up two parents to reach the same line.
  EXPECT_EQ(line, all[1]->GetParent()) << "language level";
  EXPECT_EQ(L"definition", all[1]->GetAttributeSByName(L"type"));
  EXPECT_EQ(L"tig", all[2]->GetParent()->GetElementName()) << "term level";
  EXPECT_EQ(line, all[2]->GetParent()->GetParent());
  EXPECT_EQ(L"reliabilityCode", all[2]->GetAttributeSByName(L"type"));
  EXPECT_EQ(L"3", all[2]->GetText());
  tcElement* note = doc->GetDTD()->FindElementByName(L"note");
  ASSERT_NE(nullptr, note);
  EXPECT_EQ(L"concept note", e->GetNthChildOfElementType(note->GetID(), 0)->GetText());

  // The type attribute comes first in its element's order, followed by ": ".
  tcStyles* set = doc->GetStyleSet(0);
  tcAttribute* type = descrip->FindAttributeByName(L"type");
  tcElementOrderItems* items = set->GetOrder().GetOrderElement((int32_t)descrip->GetID());
  ASSERT_NE(nullptr, items);
  // Index 0 means the first item in the order. Together with the ": " after the attribute, a
  // descrip of type subjectField with the text law shows its type in front of its text.
  EXPECT_EQ(0, items->FindIndexAttribute((int32_t)type->GetID()));
  ASSERT_NE(nullptr, set->FindAttributeStyle((int32_t)descrip->GetID(), (int32_t)type->GetID()));
  EXPECT_EQ(L": ", set->FindAttributeStyle((int32_t)descrip->GetID(), (int32_t)type->GetID())->GetAfterI());
  EXPECT_EQ(L"%n", set->FindElementStyle((int32_t)descrip->GetID())->GetAfterI());
}

// A tool's own attribute on a concept (a workflow state) is shown on a line
// of its own; on a field it is set off from the field's text by a space.
TEST_F(TBXImportTest, AttributesOfConceptsAndFieldsAreNotRunIntoTheNextText) {
  ASSERT_EQ(0, Load("<?xml version='1.0'?><tbx type='TBX-Basic' style='dca' xml:lang='en' "
                    "xmlns='urn:iso:std:iso:30042:ed-2' xmlns:wk='http://example.org/ns/workflow'><tbxHeader>"
                    "<fileDesc><sourceDesc><p>t</p></sourceDesc></fileDesc></tbxHeader><text><body>"
                    "<conceptEntry id='c1' wk:state='released'><descrip type='subjectField'>printing</descrip>"
                    "<wk:history wk:by='terminologist'>checked</wk:history>"
                    "<langSec xml:lang='en'><termSec><term>fuser unit</term></termSec></langSec>"
                    "</conceptEntry></body></text></tbx>"));
  tcEntry* e = Find(L"fuser unit");
  ASSERT_NE(nullptr, e);
  const std::wstring text = tEntryToFormattedText(doc.get(), e);
  EXPECT_NE(text.find(L"released\nsubjectField: printing"), std::wstring::npos) << tToUTF8(text);
  EXPECT_NE(text.find(L"terminologist checked"), std::wstring::npos) << tToUTF8(text);
}

TEST_F(TBXImportTest, TextWhiteSpaceAndMixedContent) {
  // The option has to be set before Load, which runs the whole import. With it on, the newline
  // inside the note becomes the two characters %n.
  options.SetBool(L"/Importers/TBX", L"ReplaceNewlinesWithOurPercentMarkup", true);
  ASSERT_EQ(0, Load(Wrap("<termEntry>\n  <note>first\nsecond</note>\n  <LANGSET xml:lang='en'>\n <tig>"
                         "<term>t</term></tig></LANGSET><descrip>before <hi>inner</hi> after</descrip></termEntry>")));
  tcEntry* e = Find(L"t");
  ASSERT_NE(nullptr, e) << "LANGSET is a language set";
  tcElement* note = doc->GetDTD()->FindElementByName(L"note");
  EXPECT_EQ(L"first%nsecond", e->GetNthChildOfElementType(note->GetID(), 0)->GetText());
  // The newlines and blanks between the tags are layout only. Had they been kept, they would stand
  // as text nodes among the entry's children.
  for (tcNode* c : e->GetChildren()) EXPECT_FALSE(c->IsClass(NODE_TEXTNODE)) << "no text nodes from layout";
  tcNode* d = e->GetNthChildOfElementType(doc->GetDTD()->FindElementByName(L"descrip")->GetID(), 0);
  // The three children are the text before, the hi element and the text after it.
  ASSERT_EQ(3, d->GetNumChildren());
  // Only the first seven characters are compared, the length of "before " with its trailing blank,
  // which must not be trimmed away next to an inline element.
  EXPECT_EQ(L"before ", d->GetText().substr(0, 7));
  EXPECT_EQ(L"inner", d->GetChild(1)->GetText());
  // The cast is not checked at run time; it relies on child 2 being the text node, after the count
  // of three has been asserted.
  EXPECT_EQ(L" after", static_cast<tcText*>(d->GetChild(2))->GetTextW()) << "text after an inline element is kept";
}

TEST_F(TBXImportTest, LanguageSelectionAndColours) {
  options.SetBool(L"/Importers/TBX", L"LoadAllLanguages", false);
  // Blanks around a code and an empty item between two commas must not matter, nor that de is
  // listed but absent from the file.
  options.SetString(L"/Importers/TBX", L"LoadLanguageList", L" en , fr,, de ");
  // The set without a language comes right after the skipped it set. It has to join en, the last
  // language that was loaded; taking it from the set before would lose the term c.
  ASSERT_EQ(0, Load(Wrap("<termEntry><langSet xml:lang='en'><tig><term>a</term></tig></langSet>"
                         "<langSet xml:lang='it'><tig><term>b</term><note>n</note></tig></langSet>"
                         "<langSet><tig><term>c</term></tig></langSet>"
                         "<langSet xml:lang='fr'><tig><term>d</term></tig></langSet></termEntry>")));
  tcEntry* e = Find(L"a");
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(nullptr, doc->GetDTD()->FindElementByName(L"it"));
  std::vector<tcNode*> en = Lines(e, L"en");
  ASSERT_EQ(2u, en.size()) << "a language set without xml:lang takes the previous loaded language";
  EXPECT_EQ(L"c", Term(en[1]));
  EXPECT_EQ(1u, Lines(e, L"fr").size());
  EXPECT_TRUE(io->IsPartialLoad());
  // The terms a, c and d are counted; b went with its language. Leaving a language out also makes
  // the load a partial one.
  EXPECT_EQ(3u, io->GetNumTerms());
  tcStyles* set = doc->GetStyleSet(0);
  EXPECT_EQ(L"963c3c", set->FindElementStyleByName(L"en")->GetColourF());
  EXPECT_EQ(L"AD4A18", set->FindElementStyleByName(L"fr")->GetColourF());

  options.SetString(L"/Importers/TBX", L"LoadLanguageList", L"");
  // This second Load replaces the document, so e, en and set from above must not be used past it.
  // The concept is fetched by position because it has no term line to find it by.
  ASSERT_EQ(0, Load(Wrap("<termEntry><langSet xml:lang='en'><tig><term>a</term></tig></langSet></termEntry>")));
  EXPECT_EQ(0, Concept(0)->GetNumChildren()) << "nothing selected: concepts without term lines";
}

// A language met again in a later concept goes where it went before, a
// language left out stays left out, and a language set's id and other
// attributes stay with its own line.
TEST_F(TBXImportTest, LanguageSetsOfLaterConceptsGoWhereTheFirstOnesWent) {
  options.SetBool(L"/Importers/TBX", L"LoadAllLanguages", false);
  options.SetString(L"/Importers/TBX", L"LoadLanguageList", L"en,fr");
  // The languages come in a different order in each concept, and it is the first set of the file
  // in one and the middle one in the other. A choice remembered by position instead of by language
  // would put terms on wrong lines.
  ASSERT_EQ(0, Load(Wrap("<termEntry><langSet xml:lang='it'><tig><term>b</term></tig></langSet>"
                         "<langSet xml:lang='en' id='s1' tool='x'><tig><term>a</term></tig></langSet></termEntry>"
                         "<termEntry><langSet xml:lang='fr'><tig><term>d</term></tig></langSet>"
                         "<langSet xml:lang='it'><tig><term>e</term></tig></langSet>"
                         "<langSet xml:lang='en'><tig><term>f</term></tig></langSet></termEntry>")));
  EXPECT_EQ(nullptr, doc->GetDTD()->FindElementByName(L"it")) << "a language left out in one concept is in the next";
  EXPECT_EQ(3u, io->GetNumTerms());
  tcEntry* first = Find(L"a");
  // Entries are sorted after the import, so the other concept is picked by comparing pointers
  // instead of assuming its place in the section.
  tcEntry* second = Concept(0) == first ? Concept(1) : Concept(0);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  std::vector<tcNode*> en1 = Lines(first, L"en"), en2 = Lines(second, L"en");
  ASSERT_EQ(1u, en1.size());
  ASSERT_EQ(1u, en2.size()) << "the second concept's en set is a line of the same language";
  EXPECT_EQ(L"f", Term(en2[0]));
  EXPECT_EQ(L"s1", en1[0]->GetAttributeSByName(kTBXLangSetIDAttribute));
  // Only the attribute's name is searched for, which leaves the exact form in which the remaining
  // attributes are stored open.
  EXPECT_NE(std::wstring::npos, en1[0]->GetAttributeSByName(kTBXLangSetAttributesAttribute).find(L"tool"));
  EXPECT_EQ(L"", en2[0]->GetAttributeSByName(kTBXLangSetIDAttribute)) << "the id is the first set's only";
  EXPECT_EQ(L"", en2[0]->GetAttributeSByName(kTBXLangSetAttributesAttribute));
  EXPECT_EQ(1u, Lines(second, L"fr").size());
}

// A language set's attributes are saved in the order the file wrote them:
// the order is kept on its line only where it is not the one saving writes
// (the language, the id, then the others), and the saved start tag is the
// file's (a set that names no language is saved naming the concept's).
TEST_F(TBXImportTest, ALanguageSetsAttributesAreSavedInTheOrderTheFileWroteThem) {
  const struct {
    const char* attributes;
    const wchar_t* kept;  // the order kept on the line, "" for none
    const char* saved;    // the saved start tag's attributes where not the file's
  } cases[] = {
      {"xml:lang=\"en\"", L"", nullptr},
      {"xml:lang=\"en\" id=\"s1\"", L"", nullptr},
      {"xml:lang=\"en\" tool=\"x\"", L"", nullptr},
      {"xml:lang=\"en\" id=\"s1\" tool=\"x\"", L"", nullptr},
      {"id=\"s1\" xml:lang=\"en\"", L"il", nullptr},
      {"tool=\"x\" xml:lang=\"en\"", L"ol", nullptr},
      {"xml:lang=\"en\" tool=\"x\" id=\"s1\"", L"loi", nullptr},
      {"id=\"s1\" tool=\"x\" xml:lang=\"en\"", L"iol", nullptr},
      {"tool=\"x\" id=\"s1\"", L"", "xml:lang=\"en\" id=\"s1\" tool=\"x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    const std::string set = std::string("<langSet ") + c.attributes + ">";
    ASSERT_EQ(0, Load(Wrap("<termEntry>" + set + "<tig><term>a</term></tig></langSet></termEntry>")));
    tcEntry* e = Concept(0);
    ASSERT_NE(nullptr, e);
    std::vector<tcNode*> en = Lines(e, L"en");
    ASSERT_EQ(1u, en.size());
    EXPECT_EQ(c.kept, en[0]->GetAttributeSByName(kTBXLangSetOrderAttribute));
    const std::string saved = tGenerateTBX(*doc);
    const std::string written = c.saved ? std::string("<langSet ") + c.saved + ">" : set;
    EXPECT_NE(std::string::npos, saved.find(written)) << saved;
  }
}

// The languages chosen for the load are language tags: a tag chosen in one
// letter case loads the sets spelt in any other, and still leaves out the
// languages not chosen.
TEST_F(TBXImportTest, ALanguageChosenForTheLoadLoadsItsSetsInEveryLetterCase) {
  const struct {
    const wchar_t* chosen;
    const char* first;   // the first concept's spelling, which names the language
    const char* second;  // the second concept's
  } cases[] = {
      {L"en-GB,fr", "EN-gb", "en-gb"},
      {L"EN-GB , fr", "en-GB", "En-Gb"},
      {L"en-gb,fr", "EN-GB", "en-GB"},
  };
  options.SetBool(L"/Importers/TBX", L"LoadAllLanguages", false);
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.chosen) + " / " + c.first + " / " + c.second);
    options.SetString(L"/Importers/TBX", L"LoadLanguageList", c.chosen);
    ASSERT_EQ(0, Load(Wrap(std::string("<termEntry><langSet xml:lang='") + c.first +
                           "'><tig><term>a</term></tig></langSet>"
                           "<langSet xml:lang='de'><tig><term>b</term></tig></langSet></termEntry>"
                           "<termEntry><langSet xml:lang='FR'><tig><term>c</term></tig></langSet>"
                           "<langSet xml:lang='" +
                           c.second + "'><tig><term>d</term></tig></langSet></termEntry>")));
    EXPECT_EQ(3u, io->GetNumTerms()) << "a, c and d are loaded, b is not";
    EXPECT_EQ(nullptr, doc->GetDTD()->FindElementByName(L"de"));
    EXPECT_TRUE(io->IsPartialLoad());
    tcEntry* first = Find(L"a");
    ASSERT_NE(nullptr, first);
    tcEntry* second = Concept(0) == first ? Concept(1) : Concept(0);
    ASSERT_NE(nullptr, second);
    const std::wstring language = tFromUTF8(c.first);
    EXPECT_EQ(1u, Lines(first, language.c_str()).size());
    std::vector<tcNode*> later = Lines(second, language.c_str());
    ASSERT_EQ(1u, later.size()) << "the second spelling is chosen too";
    EXPECT_EQ(L"d", Term(later[0]));
    EXPECT_EQ(1u, Lines(second, L"FR").size()) << "fr chosen, FR loaded";
  }
}

// Language tags ignore letter case: the sets of one language spelt in two
// or more cases, in one concept or in several, are lines of one language
// (named as the file spelt it first), found by every spelling, and the file
// written back spells each set as it did.
TEST_F(TBXImportTest, ALanguageSpeltInTwoCasesIsOneLanguageWrittenAsEachSetSpeltIt) {
  const struct {
    const char* what;
    std::vector<const char*> spellings;  // one set each, a concept each unless together
    bool together;
  } cases[] = {
      {"a later concept in other case", {"en-GB", "EN-gb"}, false},
      {"the first concept in other case", {"EN-gb", "en-GB"}, false},
      {"three spellings", {"pt-BR", "pt-br", "PT-BR"}, false},
      {"two sets in one concept", {"en-GB", "en-gb"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body = c.together ? "<termEntry id='c0'>" : "";
    for (size_t i = 0; i < c.spellings.size(); ++i) {
      if (!c.together) body += "<termEntry id='c" + std::to_string(i) + "'>";
      body += std::string("<langSet xml:lang='") + c.spellings[i] + "'><tig><term>t" + std::to_string(i) +
              "</term></tig></langSet>";
      if (!c.together) body += "</termEntry>";
    }
    if (c.together) body += "</termEntry>";
    const std::string xml = Wrap(body);
    ASSERT_EQ(0, Load(xml));
    const std::vector<std::wstring> codes = tLanguageCodes(doc.get());
    EXPECT_EQ(1, std::count_if(codes.begin(), codes.end(),
                               [&](const std::wstring& code) { return tStrToLower(code) == tStrToLower(tFromUTF8(c.spellings[0])); }))
        << "one language for every spelling";
    const std::wstring first = tFromUTF8(c.spellings[0]);
    tcElement* language = doc->GetDTD()->FindElementByName(first);
    ASSERT_NE(nullptr, language);
    EXPECT_EQ(first, tTermLanguageCode(language)) << "named as the file spelt it first";
    std::vector<tcNode*> lines;
    for (int i = 0; i < Section()->GetNumEntries(); ++i) Section()->GetEntry(i)->FindDescendantsOfElementType(language->GetID(), lines);
    EXPECT_EQ(c.spellings.size(), lines.size()) << "every set is a line of the language";
    for (const char* spelt : c.spellings) EXPECT_EQ(language, tFindTermLanguage(doc.get(), tFromUTF8(spelt), false));
    const std::string saved = dir.file("saved.tbx");
    ASSERT_GE(io->SaveAs(tFromUTF8(saved)), 0);
    EXPECT_EQ(xml, testsupport::ReadFile(saved));
  }
}

TEST_F(TBXImportTest, ManyLanguagesShareThePaletteAndRightToLeft) {
  std::string body = "<termEntry>";
  // Eleven languages: l9 is the tenth and ar the eleventh. Both get the same colour, so a language
  // beyond the end of the palette keeps its last colour and does not start over with the first.
  const char* codes[] = {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "ar"};
  for (const char* c : codes) body += std::string("<langSet xml:lang='") + c + "'><tig><term>" + c + "</term></tig></langSet>";
  ASSERT_EQ(0, Load(Wrap(body + "</termEntry>")));
  tcStyles* set = doc->GetStyleSet(0);
  EXPECT_EQ(L"21004A", set->FindElementStyleByName(L"l9")->GetColourF());
  EXPECT_EQ(L"21004A", set->FindElementStyleByName(L"ar")->GetColourF());
  // The right-to-left flag sits on the Term attribute of the language's own element type, so each
  // language carries its own direction.
  EXPECT_TRUE(doc->GetDTD()->FindElementByName(L"ar")->FindAttributeByName(L"Term")->HasFlag(ATTRFLAG_RTL));
  EXPECT_FALSE(doc->GetDTD()->FindElementByName(L"l0")->FindAttributeByName(L"Term")->HasFlag(ATTRFLAG_RTL));
}

// A termbase of a hundred and more languages (code lists in every
// language): each language set, in whatever order a concept gives them,
// goes to its own language's line, the lines of every concept stand in the
// order of the languages, and a second set of one language in a concept
// stays a line of its own; up to near the cap of new element types, each
// language's type has its fixed xml:lang and one style of each kind in
// every style set.
TEST_F(TBXImportTest, LanguageSetsOfOverAHundredLanguagesGoToTheirOwnLanguages) {
  for (const int languages : {20, 120, 900}) {
    SCOPED_TRACE(languages);
    if (io) io->DetachDoc();
    auto code = [](int l) {
      char c[8];
      snprintf(c, sizeof c, "x%03d", l);
      return std::string(c);
    };
    auto wide = [&](int l) {
      const std::string c = code(l);
      return std::wstring(c.begin(), c.end());
    };
    std::string body;
    for (int n = 0; n < 3; ++n) {
      body += "<termEntry id='c" + std::to_string(n) + "'>";
      for (int k = 0; k < languages; ++k) {
        // The first concept in order, the second backwards, the third mixed.
        const int l = n == 0 ? k : n == 1 ? languages - 1 - k : (k * 7) % languages;
        body += "<langSet xml:lang='" + code(l) + "'><tig><term>" + code(l) + "-" + std::to_string(n) +
                "</term></tig></langSet>";
      }
      if (n == 2) body += "<langSet xml:lang='x005'><tig><term>again</term></tig></langSet>";
      body += "</termEntry>";
    }
    ASSERT_EQ(0, Load(Wrap(body)));
    std::vector<tcEntry*> concepts(3, nullptr);
    for (int i = 0; i < Section()->GetNumEntries(); ++i) {
      tcEntry* e = Section()->GetEntry(i);
      std::vector<tcNode*> first = Lines(e, L"x000");
      if (!first.empty()) concepts[Term(first[0]).back() - L'0'] = e;
    }
    for (int n = 0; n < 3; ++n) {
      ASSERT_NE(nullptr, concepts[n]) << "concept " << n;
      for (int l = 0; l < languages; ++l) {
        const std::wstring lang = wide(l);
        std::vector<tcNode*> lines = Lines(concepts[n], lang.c_str());
        ASSERT_EQ(n == 2 && l == 5 ? 2u : 1u, lines.size()) << "concept " << n << ", " << code(l);
        EXPECT_EQ(lang + L"-" + std::to_wstring(n), Term(lines[0]));
      }
      // The lines in the languages' order, each set once (the third's second
      // x005 set where it stood, at the end).
      std::vector<std::wstring> order;
      for (tcNode* c : concepts[n]->GetChildren())
        if (c->GetElement() && c->GetElementName().rfind(L"x", 0) == 0) order.push_back(c->GetElementName());
      ASSERT_EQ(n == 2 ? languages + 1 : languages, (int)order.size()) << "concept " << n;
      for (int l = 0; l < languages; ++l)
        EXPECT_EQ(wide(l), order[l]) << "concept " << n << ", line " << l;
      if (n == 2) EXPECT_EQ(L"x005", order.back());
    }
    for (int i = 0; i < doc->GetNumStyleSets(); ++i) {
      const tcStyles* set = doc->GetStyleSet(i);
      std::map<std::pair<int32_t, int32_t>, int> styles;  // (element, attribute or -1): how many
      for (int k = 0; k < set->GetNumStyles(); ++k) {
        const tcStyle* st = set->GetStyle(k);
        if (st->GetType() == STYLE_ELEMENT) {
          ++styles[{static_cast<const tcStyleElement*>(st)->GetElementID(), -1}];
        } else {
          const tcStyleAttribute* a = static_cast<const tcStyleAttribute*>(st);
          ++styles[{a->GetElementID(), a->GetAttributeID()}];
        }
      }
      for (int l = 0; l < languages; ++l) {
        const tcElement* e = doc->GetDTD()->FindElementByName(wide(l));
        ASSERT_NE(nullptr, e) << code(l);
        const tcAttribute* lang = e->FindAttributeByName(L"xml:lang");
        ASSERT_NE(nullptr, lang) << code(l);
        EXPECT_EQ(wide(l), lang->GetDefault());
        EXPECT_EQ(1, (styles[{(int32_t)e->GetID(), -1}])) << "style set " << i << ", " << code(l);
        const tcAttribute* term = e->FindAttributeByName(L"Term");
        ASSERT_NE(nullptr, term) << code(l);
        EXPECT_EQ(1, (styles[{(int32_t)e->GetID(), (int32_t)term->GetID()}])) << code(l);
        EXPECT_EQ(1, (styles[{(int32_t)e->GetID(), (int32_t)lang->GetID()}])) << code(l);
      }
    }
  }
}

TEST_F(TBXImportTest, ATermBeforeAnyLanguageSetStopsTheLoad) {
  // The load still returns 0. What tells the caller that it stopped early is the error text and
  // the partial flag, not the result.
  ASSERT_EQ(0, Load(Wrap("<termEntry><term>lost</term></termEntry>")));
  ASSERT_GE(io->GetNumLoadErrors(), 1);
  EXPECT_NE(std::wstring::npos, io->GetLoadError(0).find(L"unknown parent"));
  EXPECT_TRUE(io->IsPartialLoad());
}

TEST_F(TBXImportTest, MalformedFilesReportWhereAndKeepWhatWasRead) {
  // The frame takes 152 of the 200 characters, which leaves 48 for the concepts: the file ends
  // right after "ok" and the "<" of its closing tag. The parser therefore meets the end inside a
  // term, yet the result is 0 and the error names the line.
  EXPECT_EQ(0, Load(Wrap("<termEntry><langSet xml:lang='en'><tig><term>ok</term></tig></langSet></termEntry>"
                         "<termEntry><langSet>")
                        .substr(0, 200)));
  ASSERT_GE(io->GetNumLoadErrors(), 1);
  EXPECT_NE(std::wstring::npos, io->GetLoadError(0).find(L"line"));
  // A different root element is refused outright with -1, unlike a file that is damaged further
  // on.
  EXPECT_EQ(-1, Load("<notmartif/>"));
}

TEST_F(TBXImportTest, CancellingFailsTheLoad) {
  std::string body;
  // Each concept has four start tags, and the frame adds seven, 32007 in all. The check at the
  // 30001st falls after about 7498 concepts, which is why the bounds below are 5000 and 8000. With
  // many fewer concepts the check would never be reached and nothing would be cancelled.
  for (int i = 0; i < 8000; ++i)
    body += "<termEntry><langSet xml:lang='en'><tig><term>t" + std::to_string(i) + "</term></tig></langSet></termEntry>";
  io.reset(new tcTBXImporter);
  doc.reset(new tcDocument);
  io->AttachDoc(doc.get());
  tcTestReporter progress;
  progress.cancelAtProgress = 1;
  io->SetReporter(&progress);
  io->OpenDatasource(Write(Wrap(body)));
  int n = 0;
  EXPECT_EQ(-1, io->LoadDictionary(n)) << "a cancelled import is not a loaded termbase";
  // The reporter is a local of this test, while the importer lives on until TearDown, so the
  // pointer is taken back before the reporter is gone.
  io->SetReporter(nullptr);
  ASSERT_EQ(1u, progress.statusTexts.size()) << "checked at the 30001st start tag";
  EXPECT_NE(std::wstring::npos, progress.statusTexts[0].find(L"entries"));
  EXPECT_TRUE(io->IsPartialLoad());
  EXPECT_LT(io->GetNumEntries(), 8000u);
  EXPECT_GT(io->GetNumEntries(), 5000u);
  EXPECT_NE(nullptr, Find(L"t10")) << "the concepts read so far are finished";
  bool cancelled = false;
  // The whole list is searched, because the cancellation need not be the first message.
  for (const auto& e : io->GetLoadErrors()) cancelled |= e.find(L"user cancellation") != std::wstring::npos;
  EXPECT_TRUE(cancelled);
  // Saving over the source after a partial load is refused.
  std::vector<tcEntry*> saved;
  // The document holds only the concepts read before the cancellation; writing them over the
  // source would drop all the others. The refusal is also recorded as a save error.
  EXPECT_EQ(-1, io->Save(saved));
  EXPECT_EQ(1, io->GetNumSaveErrors());
}

TEST_F(TBXImportTest, MergeKeepsTheOpenDocument) {
  ASSERT_EQ(0, Load(Wrap("<termEntry><langSet xml:lang='en'><tig><term>old</term></tig></langSet></termEntry>")));
  tcEntry* old = Find(L"old");
  // A fresh load names this element Entry. The new name lets the test see whether merging sets the
  // names again.
  doc->GetDTD()->GetElementByID(4)->SetName(L"Concept");
  // The document is handed from one importer to the other: the first lets go before the second
  // attaches, and the second detaches before it goes out of scope.
  io->DetachDoc();
  tcTBXImporter merge;
  merge.AttachDoc(doc.get());
  merge.OpenDatasource(Write(Wrap("<termEntry><langSet xml:lang='en'><tig><term>new</term></tig></langSet>"
                                  "<langSet xml:lang='de'><tig><term>neu</term></tig></langSet></termEntry>"),
                             "merge.tbx"));
  int n = 0;
  ASSERT_EQ(0, merge.LoadMerge(n));
  merge.DetachDoc();
  EXPECT_EQ(1, doc->GetNumSections());
  // Comparing pointers shows that the old entry is the same object, not a copy read in again.
  EXPECT_EQ(old, Find(L"old")) << "the open document's entries stay";
  EXPECT_EQ(L"old", Term(Lines(old, L"en")[0]));
  EXPECT_NE(nullptr, Find(L"new"));
  EXPECT_EQ(L"Concept", doc->GetDTD()->GetElementByID(4)->GetName()) << "element names stay";
  // Attached again so that TearDown finds the importer and document as Load leaves them.
  io->AttachDoc(doc.get());
}

// The read keeps the IDs of the concepts it gave, a merge's added to them,
// so a save knows which lines each concept read even after one was
// deleted; a kept list that is no such list reads as none.
TEST_F(TBXImportTest, TheConceptsReadAreKeptAndAMergeAddsItsOwn) {
  ASSERT_EQ(0, Load(Wrap("<termEntry><langSet xml:lang='en'><tig><term>one</term></tig></langSet></termEntry>"
                         "<termEntry><langSet xml:lang='en'><tig><term>two</term></tig></langSet></termEntry>")));
  const auto kept = [&] {
    return tTBXConceptIDsRead(doc->GetProperties()->GetValue(kTBXPropertiesGroup, kTBXConceptIDsReadProperty, L""));
  };
  tcEntry* one = Find(L"one");
  tcEntry* two = Find(L"two");
  ASSERT_TRUE(one && two);
  EXPECT_EQ(kept(), (std::vector<uint32_t>{std::min(one->GetID(), two->GetID()), std::max(one->GetID(), two->GetID())}));
  io->DetachDoc();
  tcTBXImporter merge;
  merge.AttachDoc(doc.get());
  merge.OpenDatasource(Write(Wrap("<termEntry><langSet xml:lang='en'><tig><term>three</term></tig></langSet></termEntry>"),
                             "merge.tbx"));
  int n = 0;
  ASSERT_EQ(0, merge.LoadMerge(n));
  merge.DetachDoc();
  tcEntry* three = Find(L"three");
  ASSERT_NE(nullptr, three);
  EXPECT_EQ(kept().size(), 3u);
  EXPECT_EQ(kept().back(), three->GetID());
  io->AttachDoc(doc.get());

  const struct {
    const wchar_t* text;
    std::vector<uint32_t> ids;
  } lists[] = {
      {L"", {}},
      {L"5", {5}},
      {L"5,3,10", {5, 8, 18}},
      {L"4294967295", {4294967295u}},
      {L"5,,3", {}},
      {L"5,0", {}},
      {L"5,x", {}},
      {L"-5", {}},
      {L"4294967295,1", {}},
      {L"99999999999", {}},
  };
  for (const auto& l : lists) {
    EXPECT_EQ(tTBXConceptIDsRead(l.text), l.ids) << tToUTF8(l.text);
    if (!l.ids.empty()) EXPECT_EQ(tTBXConceptIDsReadText(l.ids), l.text);
  }
  EXPECT_EQ(tTBXConceptIDsReadText({18, 5, 8, 5}), L"5,3,10");
}

TEST_F(TBXImportTest, SavedTBXReadsBackTheSameTerms) {
  ASSERT_EQ(0, Load(Wrap("<termEntry><langSet xml:lang='en'><tig><term>cat &amp; dog</term>"
                         "<termNote type='gender'>n</termNote></tig></langSet>"
                         "<langSet xml:lang='fr'><tig><term>chat</term></tig></langSet></termEntry>")));
  std::string out = dir.file("saved.tbx");
  // SaveAs reports success with 1, whereas the load calls report it with 0.
  EXPECT_EQ(1, io->SaveAs(std::wstring(out.begin(), out.end())));
  std::string text = testsupport::ReadFile(out);
  EXPECT_NE(std::string::npos, text.find("<term>cat &amp; dog</term>"));
  // The saved text is written to a file of its own and read into a new document, so nothing below
  // can come from the first import.
  ASSERT_EQ(0, Load(text));
  tcEntry* e = Find(L"cat & dog");
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(L"chat", Term(Lines(e, L"fr")[0]));
  // One child, the tig: the term's text was moved into the attribute again and not left beside it.
  EXPECT_EQ(1, Lines(e, L"en")[0]->GetNumChildren());
}

// Import, save, open and save again: the native file comes out byte for
// byte the same, through the file IO the main window opens with.
TEST_F(TBXImportTest, ImportedTermbaseSavesOpensAndSavesTheSameBytes) {
  // The two concepts bring together what the native file has to carry: fields at concept and
  // language level, ids, two terms in one set, two entries with the equal headword valve, and a
  // character outside ASCII (the bytes C3 A0 are à in UTF-8).
  ASSERT_EQ(0, Load(Wrap("<termEntry id='c1'><descrip type='subjectField'>mechanics</descrip>"
                         "<note>checked</note><langSet xml:lang='en'>"
                         "<descrip type='definition'>A valve that closes</descrip>"
                         "<tig id='t1'><term>valve</term><termNote type='partOfSpeech'>noun</termNote></tig>"
                         "<tig><term>check valve</term></tig></langSet>"
                         "<langSet xml:lang='de'><tig><term>Ventil</term></tig></langSet></termEntry>"
                         "<termEntry id='c2'><langSet xml:lang='en'><tig><term>valve</term></tig></langSet>"
                         "<langSet xml:lang='fr'><ntig><termGrp><term>soupape \xC3\xA0 bille</term></termGrp>"
                         "</ntig></langSet></termEntry>")));
  std::vector<uint8_t> first, second;
  std::wstring error;
  ASSERT_TRUE(tHalvorFileWrite(*doc, first, error)) << tToUTF8(error);
  const std::string path = dir.file("imported.nomyra");
  ASSERT_TRUE(tWriteFileAtomically(tFromUTF8(path), first, error));

  // Declared before the file object, so it is destroyed after the object that is attached to it.
  tcDocument opened;
  tcHalvorFile in;
  in.AttachDoc(&opened);
  ASSERT_GT(in.OpenDatasource(tFromUTF8(path)), 0);
  int percent = 0, r = 0, guard = 0;
  // This loader works in steps: a positive result asks for another call, 0 means finished. The
  // guard ends the loop after 100 rounds; r is then still positive and the assertion that follows
  // fails instead of the test hanging.
  do r = in.LoadDictionary(percent);
  while (r > 0 && ++guard < 100);
  ASSERT_EQ(0, r);
  ASSERT_TRUE(tHalvorFileWrite(opened, second, error)) << tToUTF8(error);
  // Comparing inside EXPECT_TRUE keeps a failure readable: it prints the two sizes and not both
  // byte arrays.
  EXPECT_TRUE(first == second) << first.size() << " bytes saved, " << second.size() << " after opening";
  EXPECT_EQ(opened.GetNumIndexedNodes(), doc->GetNumIndexedNodes());
  // Equal bytes alone could hide something the writer leaves out of both files, so the two
  // documents in memory are compared as well.
  EXPECT_EQ(opened.GetDictionary()->GenerateXML(true, true), doc->GetDictionary()->GenerateXML(true, true));
}

// Concepts are finished as they close, while the parse runs ahead (their
// term lines, headwords and sort keys); text beside a term in its language
// set is not read (no part of the term). Every headword is the first
// term of its concept, the section holds the order of a stable sort by the
// headwords (the open termbase's entries first, with their numbers), and
// equal headwords are numbered 1..n in that order: for a file parsed on this
// thread and for one large enough to be parsed on a thread of its own,
// loaded and merged into a termbase holding some of the same headwords.
TEST_F(TBXImportTest, ConceptsFinishedAsTheyCloseOrAtTheEndSortAndNumberAsOne) {
  // Headwords that repeat far apart (across the parse's batches), differ in
  // case only, share a long stem (their keys' first bytes tie), come in
  // pieces, come from a later language set, or are missing; and headwords
  // whose whole keys tie with another's though their characters differ (a
  // character the collation ignores, U+00AD, U+FEFF or U+E0001 beyond the
  // first plane: UTF-16 would put it before U+FEFF, the code points after).
  auto concepts = [](int n) {
    std::string body;
    for (int i = 0; i < n; ++i) {
      const std::string k = std::to_string(i % 23);
      body += "<termEntry id='c" + std::to_string(i) + "'><descrip type='subjectField'>field " + std::to_string(i) +
              "</descrip>";
      switch (i % 11) {
        case 0: body += "<langSet xml:lang='en'><tig><term>w" + k + "</term></tig></langSet>"; break;
        case 1: body += "<langSet xml:lang='en'><tig><term>W" + k + "</term></tig></langSet>"; break;
        case 2:
          body += "<langSet xml:lang='en'><tig><term>internationalisation " + std::to_string(i % 5) +
                  "</term></tig></langSet>";
          break;
        case 3: body += "<langSet xml:lang='en'><tig><term>w" + k + "&amp;x</term></tig></langSet>"; break;
        case 4:
          body += "<langSet xml:lang='de'><descrip type='definition'>none yet</descrip></langSet>"
                  "<langSet xml:lang='fr'><tig><term>w" + k + "</term></tig></langSet>";
          break;
        case 5: body += "<note>no terms yet</note>"; break;
        case 6: body += "<langSet xml:lang='en'><tig><term>w" + k + "</term></tig>tail</langSet>"; break;
        case 7:
          body += "<langSet xml:lang='en'><tig><term>w" + k + "</term></tig><tig><term>second w" + k +
                  "</term></tig></langSet>";
          break;
        case 8: body += "<langSet xml:lang='en'><tig><term>w" + k + "\u00ad</term></tig></langSet>"; break;
        case 9: body += "<langSet xml:lang='en'><tig><term>w" + k + "\ufeff</term></tig></langSet>"; break;
        case 10: body += "<langSet xml:lang='en'><tig><term>w" + k + "\U000E0001</term></tig></langSet>"; break;
      }
      body += "</termEntry>\n";
    }
    return body;
  };
  const std::string open = "<termEntry id='old1'><langSet xml:lang='en'><tig><term>w1</term></tig></langSet></termEntry>"
                           "<termEntry id='old2'><langSet xml:lang='en'><tig><term>w1</term></tig></langSet></termEntry>"
                           "<termEntry id='old3'><langSet xml:lang='en'><tig><term>internationalisation 3</term>"
                           "</tig></langSet></termEntry>";
  struct tsCase {
    const char* name;
    int concepts;
    bool merge;
  };
  const tsCase cases[] = {{"parsed here", 300, false},
                          {"parsed beside", 9000, false},
                          {"parsed here, merged", 300, true},
                          {"parsed beside, merged", 9000, true}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Wrap(concepts(c.concepts));
    ASSERT_EQ(c.concepts > 1000, (int64_t)file.size() >= kSAXPipelineMinFileBytes) << file.size();
    std::vector<tcEntry*> before;  // the open termbase's entries, in order, with their numbers
    std::map<const tcEntry*, int> homBefore;
    if (c.merge) {
      ASSERT_EQ(0, Load(Wrap(open)));
      io->DetachDoc();
      for (int i = 0; i < Section()->GetNumEntries(); ++i) {
        before.push_back(Section()->GetEntry(i));
        homBefore[before.back()] = before.back()->GetHomNum();
      }
      ASSERT_EQ(3u, before.size());
      tcTBXImporter merge;
      merge.AttachDoc(doc.get());
      merge.OpenDatasource(Write(file, "merge.tbx"));
      int n = 0;
      ASSERT_EQ(0, merge.LoadMerge(n));
      merge.DetachDoc();
      io->AttachDoc(doc.get());
    } else {
      ASSERT_EQ(0, Load(file));
    }
    tcLanguage* s = Section();
    std::map<int, tcEntry*> byConcept;  // the file's concepts in file order
    for (int i = 0; i < s->GetNumEntries(); ++i) {
      tcEntry* e = s->GetEntry(i);
      std::wstring first;
      for (const tcNode* line : e->GetChildren()) {
        const std::wstring term = line->GetAttributeSByName(L"Term");
        if (first.empty()) first = term;
        if (!term.empty())
          for (const tcNode* t : line->GetChildren()) ASSERT_FALSE(t->IsClass(NODE_TEXTNODE)) << tToUTF8(term);
      }
      ASSERT_EQ(first, e->GetLemmaSignL()) << "the first term is the headword, entry " << i;
      const std::wstring id = e->GetAttributeSByName(L"id");
      if (id.size() > 1 && id[0] == L'c') byConcept[std::stoi(id.substr(1))] = e;
    }
    ASSERT_EQ((size_t)c.concepts, byConcept.size());
    ASSERT_EQ(before.size() + byConcept.size(), (size_t)s->GetNumEntries());
    EXPECT_EQ(L"w6", Term(Lines(byConcept[6], L"en")[0])) << "text beside the term is no part of it";
    EXPECT_EQ(L"w3&x", byConcept[3]->GetLemmaSignL());
    EXPECT_EQ(L"w4", byConcept[4]->GetLemmaSignL()) << "from the second language set";
    EXPECT_EQ(L"", byConcept[5]->GetLemmaSignL());
    std::vector<tcEntry*> want = before;
    for (const auto& k : byConcept) want.push_back(k.second);
    std::stable_sort(want.begin(), want.end(), [&](const tcEntry* a, const tcEntry* b) {
      const int cmp = s->CmpLemmaSignsSS(a->GetLemmaSignL(), b->GetLemmaSignL());
      return cmp != 0 ? cmp < 0 : homBefore[a] < homBefore[b];
    });
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(want[i], s->GetEntry((int)i)) << i << ": " << tToUTF8(s->GetEntry((int)i)->GetLemmaSignL())
                                              << " where " << tToUTF8(want[i]->GetLemmaSignL()) << " belongs";
      // A run of equal headwords is 1..n, a lone entry and one without a headword 0.
      const std::wstring sign = want[i]->GetLemmaSignL();
      size_t from = i, to = i + 1;
      if (!sign.empty()) {
        while (from > 0 && s->CmpLemmaSignsSS(want[from - 1]->GetLemmaSignL(), sign) == 0) --from;
        while (to < want.size() && s->CmpLemmaSignsSS(want[to]->GetLemmaSignL(), sign) == 0) ++to;
      }
      ASSERT_EQ(to - from == 1 ? 0 : (int)(i - from) + 1, want[i]->GetHomNum()) << i << ": " << tToUTF8(sign);
    }
  }
}

// A concept may give its homonym number by the attribute's name: the sort
// that ends the import orders equal headwords by the numbers as the file
// gave them (then in file order) before it numbers them 1..n, whether the
// concepts were finished as they closed or at the end.
TEST_F(TBXImportTest, HomonymNumbersTheFileGivesOrderEqualHeadwordsBeforeTheyAreNumbered) {
  for (int concepts : {300, 9000}) {
    SCOPED_TRACE(concepts);
    std::string body;
    for (int i = 0; i < concepts; ++i) {
      body += "<termEntry id='c" + std::to_string(i) + "'" +
              (i % 5 == 1 ? std::string(" HomonymNumber='") + std::to_string(1 + i % 3) + "'" : std::string()) +
              "><descrip type='subjectField'>field " + std::to_string(i) + "</descrip><langSet xml:lang='en'><tig><term>w" +
              std::to_string(i % 7) + "</term></tig></langSet></termEntry>\n";
    }
    const std::string file = Wrap(body);
    ASSERT_EQ(concepts > 1000, (int64_t)file.size() >= kSAXPipelineMinFileBytes) << file.size();
    ASSERT_EQ(0, Load(file));
    tcLanguage* s = Section();
    ASSERT_EQ(concepts, s->GetNumEntries());
    std::vector<int> want(concepts);
    for (int i = 0; i < concepts; ++i) want[i] = i;
    std::stable_sort(want.begin(), want.end(), [](int a, int b) {
      const int hom[2] = {a % 5 == 1 ? 1 + a % 3 : 0, b % 5 == 1 ? 1 + b % 3 : 0};
      return a % 7 != b % 7 ? a % 7 < b % 7 : hom[0] < hom[1];
    });
    for (int i = 0; i < concepts; ++i) {
      const tcEntry* e = s->GetEntry(i);
      ASSERT_EQ(L"c" + std::to_wstring(want[i]), e->GetAttributeSByName(L"id")) << i;
      int first = i;
      while (first > 0 && want[first - 1] % 7 == want[i] % 7) --first;
      ASSERT_EQ(i - first + 1, e->GetHomNum()) << i;
    }
  }
}

}  // namespace

namespace {

int g_dialogs = 0;
std::wstring g_note;
// Takes the place of the options dialog and returns at once. It checks title and group at every
// call, while the note is kept for the test, which expects a particular text from one of the
// factories.
void CountDialog(tcProperties*, const std::wstring& title, const std::wstring& group, const std::wstring& note) {
  ++g_dialogs;
  g_note = note;
  EXPECT_EQ(L"TBX Import Options", title);
  EXPECT_EQ(L"/Importers/TBX", group);
}

TEST(TBXIOTypesTest, FactoriesShowTheOptionsOnlyWithUserInteraction) {
  g_dialogs = 0;
  g_note.clear();
  tcProperties options;
  SetupSettingsTBX(&options);
  EXPECT_EQ(6u, options.GetNumProperties());  // with the switch for command-line opens
  tSetPreferenceStore(&options);
  auto dialogs = std::make_unique<tcImportDialogsDouble>();
  dialogs->windows->properties = CountDialog;
  tApp()->SetNoUserInteraction(true);
  std::unique_ptr<tcIO> quiet(AllocateIO_TBXImporter());
  EXPECT_NE(nullptr, dynamic_cast<tcTBXImporter*>(quiet.get()));
  EXPECT_EQ(0, g_dialogs);
  tApp()->SetNoUserInteraction(false);
  std::unique_ptr<tcIO> iate(AllocateIO_TBXImporter_IATE());
  EXPECT_EQ(1, g_dialogs);
  EXPECT_NE(std::wstring::npos, g_note.find(L"runs out of memory during load"));
  {
    // A command-line open takes the remembered options, unless the switch
    // asks for the dialog always.
    tcRememberedImportOptions remembered;
    std::unique_ptr<tcIO> fromCommandLine(AllocateIO_TBXImporter());
    EXPECT_EQ(1, g_dialogs);
    options.SetBool(L"/Importers/TBX", kAskImportOptionsAlways, true);
    std::unique_ptr<tcIO> asked(AllocateIO_TBXImporter());
    EXPECT_EQ(2, g_dialogs);
  }
  dialogs.reset();
  tSetPreferenceStore(nullptr);
  wchar_t buffer[16] = L"unchanged";
  EXPECT_FALSE(SelectDataSource_TBXImporter(nullptr, tMessagesReporter(), buffer)) << "no file chooser, nothing chosen";
  EXPECT_EQ(std::wstring(L"unchanged"), buffer);
}

}  // namespace
