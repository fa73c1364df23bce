// The own XML format: files written by the core "xml" exporter load back
// unchanged (structure, lists, style sets, data and cross-references).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>
#include <regex>

#include "ImportTestSupport.h"
#include "fendcore/base/Files.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/io/IOFixture.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/References.h"
#include "fendcore/styles/Styles.h"
#include "import/XMLImporter.h"

namespace {

// Node IDs differ between a document and its re-import: number the node IDs
// (the id attributes of the data, after the structure and style blocks) in
// order of appearance and rewrite the references to them the same way.
std::string NormaliseIDs(const std::string& xml) {
  size_t data = xml.rfind("</styleset>");
  if (data == std::string::npos) data = xml.rfind("</dtd>");
  if (data == std::string::npos) data = 0;
  std::map<std::string, std::string> ids;
  static const std::regex idRe(" id=\"([0-9]+)\"");
  for (auto it = std::sregex_iterator(xml.begin() + data, xml.end(), idRe); it != std::sregex_iterator(); ++it)
    ids.emplace((*it)[1].str(), "N" + std::to_string(ids.size()));
  static const std::regex refRe("( (?:id|lemmaid|senseid|section)=\")([0-9]+)\"");
  std::string out;
  auto last = xml.cbegin();
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), refRe); it != std::sregex_iterator(); ++it) {
    out.append(last, (*it)[0].first);
    const bool node = (*it)[1].str() != " id=\"" || (size_t)((*it)[0].first - xml.cbegin()) >= data;
    auto f = ids.find((*it)[2].str());
    out += (*it)[1].str() + (node && f != ids.end() ? f->second : (*it)[2].str()) + "\"";
    last = (*it)[0].second;
  }
  out.append(last, xml.cend());
  return out;
}

// Imports the own-format text into a new document.
int Import(tcDocument& doc, const std::string& xml, tsImportRun& run) {
  tcXMLImporter io;
  return run.Run(doc, io, xml);
}

// Imports the own-format text into doc; back: its concept of that headword.
void ImportConcept(tcDocument& doc, const std::string& xml, const wchar_t* headword, tcEntry*& back) {
  tsImportRun run;
  ASSERT_EQ(Import(doc, xml, run), 0) << run.ErrorText();
  back = nullptr;
  for (int i = 0; i < doc.GetSection(0)->GetNumEntries(); ++i)
    if (doc.GetSection(0)->GetEntry(i)->GetLemmaSignL() == headword) back = doc.GetSection(0)->GetEntry(i);
  ASSERT_NE(nullptr, back);
}

void ExpectSameLines(const std::string& a, const std::string& b) {
  std::vector<std::string> la, lb;
  std::stringstream sa(a), sb(b);
  for (std::string l; std::getline(sa, l);) la.push_back(l);
  for (std::string l; std::getline(sb, l);) lb.push_back(l);
  EXPECT_EQ(la.size(), lb.size());
  for (size_t i = 0; i < std::min(la.size(), lb.size()); ++i)
    if (la[i] != lb[i]) {
      ADD_FAILURE() << "first difference at line " << i + 1 << ":\n  " << la[i] << "\n  " << lb[i];
      return;
    }
}

// A termbase: concepts with one term line per language, list fields, a
// note, text with markup and a cross-reference between concepts.
struct tsTermbase {
  tcDocument doc;
  // firstID: the ID of the first node made (the assigner's own without).
  explicit tsTermbase(uint32_t firstID = 0) {
    if (firstID) doc.GetIDAssigner()->SetNextID(firstID);
    doc.CreateEmptyTermDTD();
    tcDTD* d = doc.GetDTD();
    tcElement* entry = d->GetElementByID(4);
    tcAttrList* gender = d->AddAttrList(L"Gender");
    gender->AddListItem(L"m");
    gender->AddListItem(L"f");
    tcElement* refs = d->AddElement(L"References", NODE_REFERENCES, 6);
    entry->AddChildElement(refs, CHILD_ZEROORMORE);
    for (const wchar_t* lang : {L"en", L"de"}) {
      tcElement* t = d->AddElement(lang);
      t->AddAttribute(L"Term", ATTR_CDATA, ATTRDEF_REQUIRED, 1);
      t->AddAttribute(L"Gender", ATTR_LIST)->SetList(gender);
      t->SetAllowPCDATA(true);
      entry->AddChildElement(t, CHILD_ZEROORMORE);
    }
    entry->AddAttribute(L"Subject", ATTR_CDATA);
    d->AddRefType(3, L"related");
    d->AddRefLabelSet(L"English")->SetLabel(3, L"see");
    doc.CreateDoc(L"terms");
    doc.GetDictionary()->SetName(L"Terms");
    tcLanguage* s = doc.GetDictionary()->AddLanguage(L"Concepts");
    tcStyles* set = new tcStyles(L"Print");
    tcStyleElement* st = new tcStyleElement(d->FindElementByName(L"en")->GetID());
    st->sColourF = L"FF0000";
    set->AddStyle(st);
    set->GetOrder().AddElementOrderAttribute(d->FindElementByName(L"en")->GetID(), 1, true);
    doc.AddStyleSet(set);
    tcEntry* c1 = Concept(s, L"c1", L"bank", L"Bank", 1);
    tcEntry* c2 = Concept(s, L"c2", L"shore", L"Ufer", 0);
    tcReferences* r = static_cast<tcReferences*>(doc.AllocateElementByID(6));
    c1->AddChildLast(r);
    r->AddRefEntry(c2->GetID(), 3);
  }
  tcEntry* Concept(tcLanguage* s, const wchar_t* id, const wchar_t* en, const wchar_t* de, int genderIndex) {
    tcDTD* d = doc.GetDTD();
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4));
    e->SetLemmaSign(id);
    e->SetAttributeSByName(L"Subject", L"finance & <law>");
    for (const wchar_t* lang : {L"en", L"de"}) {
      tcElement* el = d->FindElementByName(lang);
      tcNode* t = doc.AllocateElement(el);
      t->SetAttributeSByID(1, lang == std::wstring(L"en") ? en : de);
      t->SetAttributeListID(el->FindAttributeByName(L"Gender"), d->FindListByName(L"Gender")->GetItemID(genderIndex));
      t->AddChildLast(doc.AllocateTextNodeWithValue(L"note &lt;i&gt;x&lt;/i&gt; &quot;q&quot;"));
      e->AddChildLast(t);
    }
    s->InsertEntry(e);
    return e;
  }
};

TEST(OwnFormat, DictionaryRoundTripIsAFixedPointOfTheExporter) {
  tsRichDoc src;
  // A reference to a sense names the entry that holds the sense.
  src.refs->Clear();
  src.refs->AddRefEntry(src.river->GetID(), 7);
  src.refs->AddRefSense(src.bank1->GetID(), src.sense1->GetID(), 7);
  // Text may stand only where the structure allows it.
  src.doc.GetDTD()->FindElementByName(L"Example")->SetAllowPCDATA(true);
  // Line breaks and tabs in text are layout to the reader unless the file
  // says xml:space="preserve" (which the exporter does not write).
  static_cast<tcText*>(src.river->GetChild(0)->GetChild(0))->SetText(L"line1 line2 tab");
  const std::string first = tGenerateOwnXML(src.doc);
  tcDocument doc;
  tsImportRun run;
  ASSERT_EQ(Import(doc, first, run), 0) << run.ErrorText();
  EXPECT_TRUE(run.errors.empty()) << run.ErrorText();
  ExpectSameLines(NormaliseIDs(first), NormaliseIDs(tGenerateOwnXML(doc)));
  EXPECT_EQ(tDoDocumentConsistencyChecks(&doc), 0);
}

// A percent sign in a term, a field and a text goes out once (as other
// tools read it), a code stays a code, and everything reads back as it was.
TEST(OwnFormat, APercentSignIsWrittenOnceAndReadBack) {
  tsTermbase src;
  tcEntry* bank = src.doc.GetSection(0)->GetEntry(0);
  tcNode* en = bank->GetChild(0);
  en->SetAttributeSByID(1, L"100%% stacked");
  bank->SetAttributeSByName(L"Subject", L"50%% off, %%s, %%n kept");
  static_cast<tcText*>(en->GetChild(0))->SetText(L"save %%d files%nnow %bbold%B");
  const std::string xml = tGenerateOwnXML(src.doc);
  EXPECT_EQ(std::string::npos, xml.find("100%%")) << "no doubled sign in a term";
  for (const char* part : {"Term=\"100% stacked\"", "\"50% off, %s, %%n kept\"", ">save %d files%nnow %bbold%B<"})
    EXPECT_NE(std::string::npos, xml.find(part)) << part;
  tcDocument doc;
  tcEntry* back = nullptr;
  ASSERT_NO_FATAL_FAILURE(ImportConcept(doc, xml, L"c1", back));
  EXPECT_EQ(L"100%% stacked", back->GetChild(0)->GetAttributeSByName(L"Term"));
  EXPECT_EQ(L"50%% off, %%s, %%n kept", back->GetAttributeSByName(L"Subject"));
  EXPECT_EQ(L"save %%d files%nnow %bbold%B", TextOf(back->GetChild(0)));
  ExpectSameLines(NormaliseIDs(xml), NormaliseIDs(tGenerateOwnXML(doc)));
}

// Tabs, line feeds and carriage returns in a field's value and carriage
// returns in a text come back as they were: a reader turns a raw one in a
// value into a blank and a raw carriage return in text into a line feed.
TEST(OwnFormat, WhiteSpaceInValuesAndCarriageReturnsInTextComeBack) {
  const std::wstring cases[] = {L"a\tb", L"a\nb", L"a\rb", L"a\r\nb", L"\t\r\n"};
  for (const std::wstring& value : cases) {
    SCOPED_TRACE(tToUTF8(value));
    tsTermbase src;
    tcEntry* bank = src.doc.GetSection(0)->GetEntry(0);
    bank->SetAttributeSByName(L"Subject", value);
    bank->GetChild(0)->SetAttributeSByID(1, L"t" + value);
    static_cast<tcText*>(bank->GetChild(0)->GetChild(0))->SetText(L"x" + value);
    const std::string xml = tGenerateOwnXML(src.doc);
    EXPECT_EQ(std::string::npos, xml.find('\r'));
    tcDocument doc;
    tcEntry* back = nullptr;
    ASSERT_NO_FATAL_FAILURE(ImportConcept(doc, xml, L"c1", back));
    EXPECT_EQ(value, back->GetAttributeSByName(L"Subject"));
    EXPECT_EQ(L"t" + value, back->GetChild(0)->GetAttributeSByName(L"Term"));
    EXPECT_EQ(L"x" + value, TextOf(back->GetChild(0)));
  }
}

TEST(OwnFormat, TermbaseRoundTripKeepsTreeListsStylesAndReferences) {
  tsTermbase src;
  const std::string xml = tGenerateOwnXML(src.doc);
  tcDocument doc;
  tsImportRun run;
  ASSERT_EQ(Import(doc, xml, run), 0) << run.ErrorText();
  EXPECT_TRUE(run.errors.empty()) << run.ErrorText();

  tsCompareContext ctx;
  ctx.bAttrsByName = true;
  ctx.bElementTypesByName = true;
  ctx.bElementTypeIDs = false;
  // Reference nodes name other entries by ID, which the import renumbers:
  // they are checked below.
  src.doc.GetDictionary()->CompareTree(doc.GetDictionary(), ctx);
  for (const tcDiff& d : ctx.aLeft)
    if (!d.pNode || !d.pNode->IsClass(NODE_REFERENCES))
      ADD_FAILURE() << "differs: " << (d.pNode ? tToUTF8(d.pNode->GetElementName()) : "") << " "
                    << (d.pAttr ? tToUTF8(d.pAttr->GetName()) : "") << " type " << d.nType;

  tcLanguage* s = doc.GetSection(0);
  ASSERT_EQ(s->GetNumEntries(), 2);
  EXPECT_EQ(s->GetName(), L"Concepts");
  tcNode* en = s->GetEntry(0)->GetChild(0);
  EXPECT_EQ(en->GetAttributeSByName(L"Gender"), L"f");
  EXPECT_EQ(TextOf(en), L"note &lt;i&gt;x&lt;/i&gt; &quot;q&quot;");
  EXPECT_EQ(s->GetEntry(0)->GetAttributeSByName(L"Subject"), L"finance & <law>");
  // The cross-reference points at the imported concept.
  const tcReferences* r = static_cast<const tcReferences*>(s->GetEntry(0)->GetFirstChildOfClass(NODE_REFERENCES));
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->GetNumRefEntries(), 1);
  EXPECT_EQ(r->GetRefEntry(0), s->GetEntry(1));
  EXPECT_EQ(r->GetRefType(0), 3u);
  // Style set and output order.
  ASSERT_EQ(doc.GetNumStyleSets(), 1);
  tcStyles* set = doc.GetStyleSet(0);
  EXPECT_EQ(set->GetName(), L"Print");
  ASSERT_NE(set->FindElementStyleByName(L"en"), nullptr);
  EXPECT_EQ(set->FindElementStyleByName(L"en")->sColourF, L"FF0000");
  EXPECT_EQ(doc.GetDTD()->GetRefLabelSet(0)->GetLabel(3), L"see");
  ExpectSameLines(NormaliseIDs(xml), NormaliseIDs(tGenerateOwnXML(doc)));
}

// An entity's value is declared in the file's internal subset, a literal
// with rules of its own ("%" starts a parameter entity, "&" a reference, the
// quote ends it). The importer's parser reads back each value exactly,
// references and markup characters as the text they are; a control
// character too (the file is then XML 1.1); only what no XML can hold at
// all is left out.
TEST(OwnFormat, EntityValuesComeBackExactly) {
  const struct {
    const wchar_t* name;
    std::wstring value;
    std::wstring back;
  } cases[] = {
      {L"ampersands", L"AT&T & co &amp;", L"AT&T & co &amp;"},
      {L"references", L"&arrow; &#169; &#x2192; &undeclared;", L"&arrow; &#169; &#x2192; &undeclared;"},
      {L"markup", L"<b>bold</b> a < b > c <!-- x --> ]]>", L"<b>bold</b> a < b > c <!-- x --> ]]>"},
      {L"percents", L"100% %pe; &#37;", L"100% %pe; &#37;"},
      {L"quotes", L"\"double\" 'single'", L"\"double\" 'single'"},
      {L"white", L"one\ntwo\tthree\r\nfour\rfive  ", L"one\ntwo\tthree\r\nfour\rfive  "},
      {L"astral", L"wave \U0001F30A", L"wave \U0001F30A"},
      {L"unfit", std::wstring(L"a\x01" L"b\xFFFE" L"c"), std::wstring(L"a\x01" L"bc")},
      {L"empty", L"", L""},
  };
  tsTermbase src;
  for (const auto& c : cases) src.doc.GetDTD()->AddEntity(c.name, c.value);
  const std::string xml = tGenerateOwnXML(src.doc);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.1\"", 0), 0u) << xml.substr(0, 80);
  tcDocument doc;
  tsImportRun run;
  ASSERT_EQ(Import(doc, xml, run), 0) << run.ErrorText();
  EXPECT_TRUE(run.errors.empty()) << run.ErrorText();
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.name));
    const tcEntity* e = doc.GetDTD()->FindEntity(c.name);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(c.back, e->GetValue());
  }
  // Written again, the file is the same.
  ExpectSameLines(NormaliseIDs(xml), NormaliseIDs(tGenerateOwnXML(doc)));
}

// A style's texts (its CSV text, here the separator between items, and its
// Lua modifier) come back exactly, backslashes in them as well: a Lua
// string's "\n" stays a backslash and an "n", and a real line feed or tab
// stays one. (Files of earlier versions, without the mark the writer puts
// in, still read backslash-n and -t as line feeds and tabs.)
TEST(OwnFormat, StyleTextsComeBackExactly) {
  const std::wstring cases[] = {
      L"return (s:gsub(\"\\n\", \" \"))",
      L"return s .. \"\\t\\\\\"",
      L"line one\nline two\tend",
      L"C:\\dir\\",
      L"\\\\n \\\\\\t",
      L"& <b> \"%s\" \\",
  };
  for (const std::wstring& text : cases) {
    SCOPED_TRACE(tToUTF8(text));
    tsTermbase src;
    tcStyleElement* style = src.doc.GetStyleSet(0)->FindElementStyleByName(L"en");
    ASSERT_NE(nullptr, style);
    style->SetLuaModifier(text);
    style->sBetween = text;
    const std::string xml = tGenerateOwnXML(src.doc);
    tcDocument doc;
    tsImportRun run;
    ASSERT_EQ(Import(doc, xml, run), 0) << run.ErrorText();
    EXPECT_TRUE(run.errors.empty()) << run.ErrorText();
    ASSERT_EQ(1, doc.GetNumStyleSets());
    const tcStyleElement* back = doc.GetStyleSet(0)->FindElementStyleByName(L"en");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(text, back->GetLuaModifier());
    EXPECT_EQ(text, back->sBetween);
  }
}

// Another program's file declares entities with the literals XML allows:
// references to the predefined entities, character references, markup. The
// parser gives the replacement text, which the importer stores as the text
// the entity stands for: the predefined references read once, markup and
// references to other entities kept. Written to the own file and read back,
// each stored value comes back exactly, and the file is written the same.
TEST(OwnFormat, EntityValuesOfOtherProgramsFilesAreStoredAsTheirText) {
  const struct {
    const char* name;
    const char* literal;  // as the other file declares it
    std::wstring stored;
  } cases[] = {
      {"co", "AT&amp;T", L"AT&T"},
      {"compare", "a &lt; b &gt; c", L"a < b > c"},
      {"quoted", "&quot;x&quot; &apos;y&apos;", L"\"x\" 'y'"},
      {"chars", "&#169; &#x2192; 100&#37;", L"\u00A9 \u2192 100%"},
      {"refamp", "&#38;amp;", L"&"},
      {"twice", "AT&amp;amp;T", L"AT&amp;T"},
      {"markup", "&#60;b>AT&amp;T&#60;/b>", L"<b>AT&amp;T</b>"},
      {"arrow", "&#x2192;", L"\u2192"},
      {"other", "&arrow; x", L"&arrow; x"},
      {"plain", "plain", L"plain"},
      // The predefined entities as XML recommends declaring them.
      {"amp", "&#38;#38;", L"&"},
      {"lt", "&#38;#60;", L"<"},
      {"gt", "&#62;", L">"},
      {"quot", "&#34;", L"\""},
      {"apos", "&#39;", L"'"},
  };
  std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE Dict [\n<!ELEMENT Dict (Lang)*>\n<!ELEMENT Lang (#PCDATA)>\n";
  for (const auto& c : cases) xml += std::string("<!ENTITY ") + c.name + " \"" + c.literal + "\">\n";
  xml += "]>\n<Dict><Lang Name=\"en\">&co;</Lang></Dict>\n";
  // The own file leaves the predefined entities to XML.
  auto expectStored = [&cases](const tcDocument& doc, bool predefined) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string name = c.name;
      if (!predefined && (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")) continue;
      const tcEntity* e = doc.GetDTD()->FindEntity(tFromUTF8(c.name));
      ASSERT_NE(nullptr, e);
      EXPECT_EQ(c.stored, e->GetValue());
    }
  };
  tcDocument foreign;
  tsImportRun run;
  ASSERT_EQ(Import(foreign, xml, run), 0) << run.ErrorText();
  expectStored(foreign, true);
  const std::string own = tGenerateOwnXML(foreign);
  tcDocument doc;
  tsImportRun ownRun;
  ASSERT_EQ(Import(doc, own, ownRun), 0) << ownRun.ErrorText();
  expectStored(doc, false);
  ExpectSameLines(NormaliseIDs(own), NormaliseIDs(tGenerateOwnXML(doc)));
}

// Each choice of the export dialog's XML page, off and on: the file
// changes as the choice says, and still loads back into the same tree with
// its cross-reference.
TEST(OwnFormat, EveryXMLPageChoiceChangesTheFileAndItLoadsBack) {
  tsTermbase src;
  // A field no concept fills: it goes out only with empty attributes.
  src.doc.GetDTD()->GetElementByID(4)->AddAttribute(L"Reviewer", ATTR_CDATA);
  tcDTD* d = src.doc.GetDTD();
  const std::string gender = "Gender=\"" + std::to_string(d->FindListByName(L"Gender")->GetItemID(1)) + "\"";
  const std::string target = std::to_string(src.doc.GetSection(0)->GetEntry(1)->GetID());
  const struct {
    const char* name;
    void (*on)(tsXMLExportOptions&);
    std::vector<std::string> onlyOn, onlyOff;
  } cases[] = {
      {"cross-references as text", [](tsXMLExportOptions& o) { o.bCrossReferencesAsText = true; },
       {"<reflemma lemmaid=\"" + target + "\" type=\"3\">c2</reflemma>", "<!ELEMENT reflemma (#PCDATA|refsense)*>"},
       {"<reflemma lemmaid=\"" + target + "\" type=\"3\"></reflemma>"}},
      {"list attributes as text", [](tsXMLExportOptions& o) { o.bListAttributesAsText = true; },
       {"<!-- ExportListValuesByText: ON -->", "Gender=\"f\""},
       {gender}},
      {"XSL style sheet", [](tsXMLExportOptions& o) { o.bXSLStyleSheet = true; },
       {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"terms.xsl\"?>\n"},
       {}},
      {"hidden characters for text", [](tsXMLExportOptions& o) { o.bHiddenCharactersForText = true; },
       {"<!-- UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON -->",
        "\xE2\x80\x8Bnote &amp;lt;i&amp;gt;x&amp;lt;/i&amp;gt; &amp;quot;q&amp;quot;\xE2\x80\x8B</en>"},
       {}},
      {"export empty attributes", [](tsXMLExportOptions& o) { o.bExportEmptyAttributes = true; },
       {" Reviewer=\"\""},
       {}},
  };
  const std::string off = tGenerateOwnXML(src.doc, tsXMLExportOptions(), L"terms.xsl");
  EXPECT_EQ(off.find("\xE2\x80\x8B"), std::string::npos);
  EXPECT_EQ(off.find("xml-stylesheet"), std::string::npos);
  EXPECT_EQ(off.find("Reviewer=\""), std::string::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tsXMLExportOptions options;
    c.on(options);
    const std::string on = tGenerateOwnXML(src.doc, options, L"terms.xsl");
    EXPECT_NE(on, off);
    for (const std::string& part : c.onlyOn) {
      EXPECT_NE(on.find(part), std::string::npos) << part << "\n" << on;
      EXPECT_EQ(off.find(part), std::string::npos) << part;
    }
    for (const std::string& part : c.onlyOff) {
      EXPECT_NE(off.find(part), std::string::npos) << part;
      EXPECT_EQ(on.find(part), std::string::npos) << part;
    }

    // The reader takes the file back: the same concepts, terms, lists and
    // text, the cross-reference to the same concept.
    tcDocument doc;
    tsImportRun run;
    ASSERT_EQ(Import(doc, on, run), 0) << run.ErrorText();
    EXPECT_TRUE(run.errors.empty()) << run.ErrorText();
    tcLanguage* s = doc.GetSection(0);
    ASSERT_EQ(s->GetNumEntries(), 2);
    tcNode* en = s->GetEntry(0)->GetChild(0);
    EXPECT_EQ(en->GetAttributeSByName(L"Gender"), L"f");
    EXPECT_EQ(TextOf(en), L"note &lt;i&gt;x&lt;/i&gt; &quot;q&quot;");
    const tcReferences* r = static_cast<const tcReferences*>(s->GetEntry(0)->GetFirstChildOfClass(NODE_REFERENCES));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetNumRefEntries(), 1);
    EXPECT_EQ(r->GetRefEntry(0), s->GetEntry(1));
    EXPECT_TRUE(r->GetChildren().empty()) << "the target's text is no text of the references";
    EXPECT_EQ(d->FindListByName(L"Gender")->GetNumItems(), doc.GetDTD()->FindListByName(L"Gender")->GetNumItems());
    // Written again without the choice, the file is the plain one.
    ExpectSameLines(NormaliseIDs(off), NormaliseIDs(tGenerateOwnXML(doc, tsXMLExportOptions(), L"terms.xsl")));
  }
}

// The style sheet goes beside the file, unless one is there already, and
// renders the concepts.
TEST(OwnFormat, StyleSheetChoiceWritesTheSheetBesideTheFile) {
  tsTermbase src;
  testsupport::TempDir dir;
  tsXMLExportOptions options;
  options.bXSLStyleSheet = true;
  std::wstring error;
  ASSERT_TRUE(tExportOwnXML(src.doc, tFromUTF8(dir.file("terms.xml")), error, options)) << tToUTF8(error);
  const std::string xml = testsupport::ReadFile(dir.file("terms.xml"));
  EXPECT_NE(xml.find("<?xml-stylesheet type=\"text/xsl\" href=\"terms.xsl\"?>"), std::string::npos);
  const std::string sheet = testsupport::ReadFile(dir.file("terms.xsl"));
  ASSERT_NE(sheet.find("<xsl:stylesheet"), std::string::npos);
  const testsupport::ProgramOutput html =
      testsupport::RunProgramOutput({"/usr/bin/xsltproc", dir.file("terms.xsl"), dir.file("terms.xml")}, 60);
  ASSERT_EQ(html.code, 0) << html.err;
  for (const char* part : {"<h1>Terms</h1>", "Bank", "Ufer", "shore", "finance &amp; &lt;law&gt;"})
    EXPECT_NE(html.out.find(part), std::string::npos) << part << "\n" << html.out;

  // The user's own sheet stays.
  testsupport::WriteFile(dir.file("terms.xsl"), "<mine/>");
  ASSERT_TRUE(tExportOwnXML(src.doc, tFromUTF8(dir.file("terms.xml")), error, options)) << tToUTF8(error);
  EXPECT_EQ(testsupport::ReadFile(dir.file("terms.xsl")), "<mine/>");
  // Without the choice no sheet is named or written.
  ASSERT_TRUE(tExportOwnXML(src.doc, tFromUTF8(dir.file("plain.xml")), error));
  EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("plain.xsl"))));
  EXPECT_EQ(testsupport::ReadFile(dir.file("plain.xml")).find("xml-stylesheet"), std::string::npos);
}

}  // namespace

namespace {

TEST(OwnFormat, MergeKeepsTheOpenDocumentAndNodeIDsStayUnique) {
  tsTermbase src;
  const std::string xml = tGenerateOwnXML(src.doc);
  tcDocument doc;
  tsImportRun run;
  ASSERT_EQ(Import(doc, xml, run), 0) << run.ErrorText();
  tcLanguage* s = doc.GetSection(0);
  const uint32_t firstID = s->GetEntry(0)->GetID();
  const size_t styleSets = doc.GetNumStyleSets();
  // The same file again: the section is found by name, the entries join it.
  tcXMLImporter io;
  ASSERT_EQ(run.Run(doc, io, xml, true), 0) << run.ErrorText();
  ASSERT_EQ(doc.GetNumSections(), 1);
  EXPECT_EQ(s->GetNumEntries(), 4);
  EXPECT_NE(s->FindEntryByID(firstID), nullptr);
  EXPECT_EQ(tDoDocumentConsistencyChecks(&doc), 0);
  // Each style set of the file adds an empty one; the existing stay.
  EXPECT_EQ((size_t)doc.GetNumStyleSets(), styleSets + 1);
  EXPECT_NE(doc.GetStyleSet(0)->FindElementStyleByName(L"en"), nullptr);
  // The merged references point at the merged concepts.
  for (int i = 0; i < s->GetNumEntries(); ++i)
    if (const tcNode* r = s->GetEntry(i)->GetFirstChildOfClass(NODE_REFERENCES))
      EXPECT_NE(static_cast<const tcReferences*>(r)->GetRefEntry(0), nullptr);
}

// A small own-format dictionary with the given data inside the section.
std::string Dictionary(const std::string& sections, const std::string& dtdBlock = "") {
  return "<!DOCTYPE halvorlexicon [<!ELEMENT halvorlexicon (dtd?,styleset*,Dictionary)>"
         "<!ELEMENT Dictionary (Language)+><!ELEMENT Language (Lemma)*>"
         "<!ELEMENT Lemma (Sense*,References*)><!ELEMENT Sense (Example*)><!ELEMENT Example (#PCDATA)>"
         "<!ELEMENT References (reftypegroup*)><!-- ATTDATA CDATA,NONE,#IMPLIED,ltr -->"
         "<!ATTLIST Lemma HomonymNumber CDATA #IMPLIED>]>"
         "<halvorlexicon><dtd><xreftypes><xreftype id=\"1\" name=\"see\"/></xreftypes>"
         "<xreflabelset name=\"English\"><xreflabel xreftypeid=\"1\" labels=\"see\" labelp=\"see\"/></xreflabelset>" +
         dtdBlock + "</dtd><Dictionary id=\"1\">" + sections + "</Dictionary></halvorlexicon>";
}

const tcReferences* RefsOf(const tcEntry* e) {
  return static_cast<const tcReferences*>(e->GetFirstChildOfClass(NODE_REFERENCES));
}

TEST(OwnFormat, ReferencesByHeadwordHomonymAndSenseNumbers) {
  const std::string bank =
      "<Lemma id=\"10\" LemmaSign=\"bank\" HomonymNumber=\"1\"><Sense id=\"11\"/></Lemma>"
      "<Lemma id=\"20\" LemmaSign=\"bank\" HomonymNumber=\"2\"><Sense id=\"21\"/><Sense id=\"22\"/>"
      "<Sense id=\"23\"><Example id=\"24\">e</Example></Sense></Lemma>";
  const std::string refs =
      "<Lemma id=\"30\" LemmaSign=\"ref\"><References id=\"31\">"
      "<reftypegroup reftype=\"see\"><reference target=\"bank\" homonym=\"2\" senses=\"2-3\"/>"
      "<reference target=\"bank\"/><reference target=\"bank\" homonym=\"2\" senses=\"x:1,4\"/>"
      "<reference target=\"nowhere\"/><reference target=\"fr-only\"/></reftypegroup>"
      "<reftypegroup reftype=\"nosuch\"><reference target=\"bank\"/><reference target=\"bank\"/></reftypegroup>"
      "<reflemma lemmaid=\"40\" type=\"1\"/><reflemma lemmaid=\"99\" type=\"1\"/>"
      "<reflemma lemmaid=\"23\" type=\"1\"/><reflemma lemmaid=\"20\" type=\"1\"><refsense senseid=\"24\"/>"
      "</reflemma><reflemma lemmaid=\"50\" type=\"57\"/></References></Lemma>";
  const std::string later = "<Lemma id=\"40\" LemmaSign=\"zlater\"/>";
  const std::string xml = Dictionary("<Language id=\"2\" Name=\"en\">" + bank + refs + later +
                                     "</Language><Language id=\"3\" Name=\"fr\"><Lemma id=\"50\" "
                                     "LemmaSign=\"fr-only\"/></Language>");
  tcDocument doc;
  tsImportRun run;
  ASSERT_EQ(Import(doc, xml, run), 0) << run.ErrorText();
  tcLanguage* en = doc.GetSection(0);
  ASSERT_EQ(en->GetNumEntries(), 4);
  tcEntry* bank1 = en->GetEntry(0);
  tcEntry* bank2 = en->GetEntry(1);
  ASSERT_EQ(bank2->GetHomNum(), 2);
  const tcReferences* r = RefsOf(en->GetEntry(2));
  ASSERT_NE(r, nullptr);
  // bank 2 with its second and third senses; bank without a number is the first.
  EXPECT_TRUE(r->HasRefSense(bank2->GetID(), bank2->GetChild(1)->GetID()));
  EXPECT_TRUE(r->HasRefSense(bank2->GetID(), bank2->GetChild(2)->GetID()));
  EXPECT_TRUE(r->HasRefSense(bank2->GetID(), bank2->GetChild(0)->GetID())) << "x:1 is sense 1";
  EXPECT_TRUE(r->HasRefEntry(bank1->GetID()));
  EXPECT_TRUE(r->HasRefEntry(en->GetEntry(3)->GetID())) << "a target later in the file";
  EXPECT_TRUE(run.HasError(L"Unable to create cross reference to sense number #4 of entry id")) << run.ErrorText();
  EXPECT_TRUE(run.HasError(L"Unable to create cross reference to lemma #nowhere , as no such lemma exists."));
  EXPECT_TRUE(run.HasError(L"Unable to create cross reference to lemma #fr-only , as no such lemma exists."));
  int invalidType = 0;
  for (const std::wstring& e : run.errors)
    invalidType += e == L"Unable to create cross reference invalid type provided [nosuch]";
  EXPECT_EQ(invalidType, 1);
  EXPECT_TRUE(run.HasError(L"Unable to create cross reference to lemma #0 , as no such lemma exists."));
  // A lemma ID that belongs to a sense names that sense's new ID.
  EXPECT_TRUE(run.HasError(L"Unable to create cross reference to lemma #" +
                           std::to_wstring(bank2->GetChild(2)->GetID()) + L" , as no such lemma exists."));
  EXPECT_TRUE(run.HasError(L"but it is not of type 'sense'")) << run.ErrorText();
  // A type the document does not define: the reference is left out.
  const tcEntry* french = doc.GetSection(1)->GetEntry(0);
  EXPECT_FALSE(r->HasRefEntry(french->GetID()));
  EXPECT_TRUE(run.HasError(L"Unable to create cross reference to lemma #" + std::to_wstring(french->GetID()) +
                           L" , as its type 57 is not defined in the document."))
      << run.ErrorText();
}

// A file's IDs are the numbers written, past 2^31 too, and a reference
// finds its entry and sense by them; an ID that is no such number (a sign,
// overflow) names no node, so a reference to it is left out with an error
// rather than taken to another node.
TEST(OwnFormat, IDsAreTheNumbersWrittenOverTheUnsignedRange) {
  const std::string entries =
      "<Lemma id=\"2147483648\" LemmaSign=\"alpha\"><Sense id=\"4294867295\"/></Lemma>"
      "<Lemma id=\"-15\" LemmaSign=\"beta\"/>"
      "<Lemma id=\"2147483647\" LemmaSign=\"gamma\"/>"
      "<Lemma id=\"3000000000\" LemmaSign=\"ref\"><References id=\"3000000001\">"
      "<reflemma lemmaid=\"2147483648\" type=\"1\"><refsense senseid=\"4294867295\"/></reflemma>"
      "<reflemma lemmaid=\"-15\" type=\"1\"/><reflemma lemmaid=\"4294967296\" type=\"1\"/>"
      "<reflemma lemmaid=\"+2147483647\" type=\"1\"/></References></Lemma>";
  const std::string xml = Dictionary("<Language id=\"2\" Name=\"en\">" + entries + "</Language>");
  tcDocument doc;
  tsImportRun run;
  ASSERT_EQ(Import(doc, xml, run), 0) << run.ErrorText();
  tcLanguage* en = doc.GetSection(0);
  ASSERT_EQ(en->GetNumEntries(), 4);
  const tcEntry* alpha = en->FindEntries(L"alpha").at(0);
  const tcEntry* ref = en->FindEntries(L"ref").at(0);
  const tcReferences* r = RefsOf(ref);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->HasRefSense(alpha->GetID(), alpha->GetChild(0)->GetID()));
  EXPECT_FALSE(r->HasRefEntry(en->FindEntries(L"beta").at(0)->GetID()));
  EXPECT_FALSE(r->HasRefEntry(en->FindEntries(L"gamma").at(0)->GetID()));
  EXPECT_FALSE(r->HasRefEntry(ref->GetID()));
  int unnamed = 0;
  for (const std::wstring& e : run.errors)
    unnamed += e == L"Unable to create cross reference to lemma #0 , as no such lemma exists.";
  EXPECT_EQ(unnamed, 3) << run.ErrorText();
  EXPECT_EQ(tDoDocumentConsistencyChecks(&doc), 0);
}

// A termbase whose nodes, its section among them, stand past 2^31 comes
// back from its own file with the section under the ID written, the
// section's special types (which name the section by its ID) and its
// cross-reference; the entries' fresh IDs follow.
TEST(OwnFormat, ASectionIDPast2To31ComesBackWithItsSpecialTypes) {
  tsTermbase src(3000000000u);
  tcLanguage* s = src.doc.GetSection(0);
  ASSERT_GT(s->GetID(), 0x80000000u);
  const uint32_t en = src.doc.GetDTD()->FindElementByName(L"en")->GetID();
  s->m_aDisplayTermDesc.push_back(tcAttributeDesc(en, 1));
  s->m_aNotesDesc.push_back(tcAttributeDesc(4, src.doc.GetDTD()->GetElementByID(4)->FindAttributeByName(L"Subject")->GetID()));
  const std::string xml = tGenerateOwnXML(src.doc);
  ASSERT_NE(std::string::npos, xml.find("section=\"" + std::to_string(s->GetID()) + "\"")) << "written unsigned";
  tcDocument doc;
  tsImportRun run;
  ASSERT_EQ(Import(doc, xml, run), 0) << run.ErrorText();
  EXPECT_TRUE(run.errors.empty()) << run.ErrorText();
  ASSERT_EQ(doc.GetNumSections(), 1);
  const tcLanguage* back = doc.GetSection(0);
  EXPECT_EQ(back->GetID(), s->GetID());
  // The fields by name: the file's structure is made anew on import.
  auto names = [](const tcDocument& d, const std::vector<tcAttributeDesc>& v) {
    std::vector<std::wstring> out;
    for (const tcAttributeDesc& a : v) {
      const tcElement* e = d.GetDTD()->GetElementByID(a.element_id);
      const tcAttribute* at = e ? e->FindAttributeByID(a.attr_id) : nullptr;
      out.push_back((e ? e->GetName() : L"?") + L"@" + (at ? at->GetName() : L"?"));
    }
    return out;
  };
  EXPECT_EQ(names(doc, back->m_aDisplayTermDesc), names(src.doc, s->m_aDisplayTermDesc));
  EXPECT_EQ(names(doc, back->m_aNotesDesc), names(src.doc, s->m_aNotesDesc));
  EXPECT_EQ(names(doc, back->m_aNotesDesc).size(), 1u);
  auto ids = [](const tcLanguage* l) {
    std::set<uint32_t> out;
    for (int i = 0; i < l->GetNumEntries(); ++i) out.insert(l->GetEntry(i)->GetID());
    return out;
  };
  EXPECT_EQ(ids(back).size(), 2u);
  EXPECT_GT(*ids(back).begin(), 0x80000000u);
  const tcEntry* c1 = back->FindEntries(L"c1").at(0);
  const tcReferences* r = RefsOf(c1);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->HasRefEntry(back->FindEntries(L"c2").at(0)->GetID()));
  EXPECT_EQ(tDoDocumentConsistencyChecks(&doc), 0);
}

TEST(OwnFormat, StructureBlockProblemsAreReportedAndSkipped) {
  const std::string block =
      "<specialtypes><special type=\"2\" section=\"2\" elem=\"Sense\"/><special type=\"0\" section=\"2\"/>"
      "<special type=\"0\" section=\"2\" elem=\"Sense\" attr=\"x\" colour=\"red\"/></specialtypes>"
      "<dtdlist name=\"NoID\"/><dtdlist id=\"abc\" name=\"Bad\"/><dtdlistitem id=\"5\" name=\"orphan\"/>"
      "<dtdlist id=\"7\" name=\"Good\"><dtdlistitem id=\"8\" name=\"one\"/><listlabelset name=\"de\">"
      "<listlabel listitemid=\"8\" name=\"eins\"/><listlabel listitemid=\"q\" name=\"bad\"/></listlabelset></dtdlist>"
      "<xreflabelset><xreflabel xreftypeid=\"1\" labels=\"s\"/></xreflabelset>"
      "<xreftypes><xreftype id=\"see\" name=\"See\"/><xreftype id=\"3\" name=\"compare\"/></xreftypes>"
      "<xreflabelset name=\"en\"><xreflabel xreftypeid=\"x\" labels=\"cf.\" labelp=\"cf.\"/></xreflabelset>";
  const std::string xml = Dictionary("<Language id=\"2\" Name=\"en\"><Lemma LemmaSign=\"a\"/></Language>", block);
  tcDocument doc;
  tsImportRun run;
  ASSERT_EQ(Import(doc, xml, run), 0) << run.ErrorText();
  for (const wchar_t* e :
       {L"Warning: Special type element with missing attributes",
        L"Invalid attribute type \"colour\" on special type element.", L"dtdlist with no id, not added.",
        L"dtdlist with invalid id #, not added.", L"dtdlistitem with no dtdlist specified, not added.",
        L"Warning: cross reference labelset with no name specified, not added.",
        L"cross reference label with no labelp specified, not added.",
        // What a bad ID leaves out is told too, not only logged.
        L"listlabel: Invalid list item ID (q,bad)", L"xreftype: Invalid type ID (see,See)",
        L"xreflabel: Invalid type ID (x,cf.,cf.)"})
    EXPECT_TRUE(run.HasError(e)) << tToUTF8(e) << "\n" << run.ErrorText();
  EXPECT_NE(doc.GetDTD()->GetCrossRefTypeByID(3), nullptr) << "the good type beside the bad one is kept";
  tcDTD* dtd = doc.GetDTD();
  tcAttrList* good = dtd->FindListByName(L"Good");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->GetID(), 7u);
  EXPECT_GE(dtd->GetNextListID(), 9u);
  EXPECT_EQ(good->FindLabelSet(L"de")->GetLabel(8), L"eins");
  EXPECT_EQ(dtd->GetRefLabelSet(1)->GetName(), L"unnamed");
  // The sense special type (kind 2, no attribute) reached the section.
  ASSERT_EQ(doc.GetSection(0)->m_aSenseDesc.size(), 1u);
  EXPECT_EQ(doc.GetSection(0)->m_aSenseDesc[0].element_id, dtd->FindElementByName(L"Sense")->GetID());
}

// What another user's file carries that would run (a script among the
// document properties, a style's Lua modifier) comes in only with a
// document of its own, whose scripts run once the user trusts it, its path
// being what he answers for. Merged into a document, the file adds no
// script to it: nothing of it runs under the trust the document already
// has.
TEST(OwnFormat, AMergedFileBringsNoScriptsIn) {
  const std::string carried =
      "<docproperty group=\"Lua\" name=\"OnDocumentOpen\" value=\"return 'theirs ran'\"/>";
  const std::string styles =
      "<styleset name=\"Theirs\"><style type=\"element\" elementname=\"Sense\" attributename=\"\" "
      "luaModifier=\"return 'theirs ran'\"/></styleset>";
  std::string xml = Dictionary("<Language id=\"2\" Name=\"en\"><Lemma LemmaSign=\"theirs\"/></Language>", carried);
  xml.insert(xml.find("<Dictionary id="), styles);
  const auto names = [](const tcDocument& d) {
    std::vector<std::wstring> out;
    for (const tsTrustItem& i : tDocumentTrustItems(&d, false)) out.push_back(i.name + L"=" + i.text);
    return out;
  };
  tcDocument doc;
  tsImportRun run;
  ASSERT_EQ(Import(doc, Dictionary("<Language id=\"2\" Name=\"en\"><Lemma LemmaSign=\"ours\"/></Language>"), run), 0)
      << run.ErrorText();
  const std::vector<std::wstring> before = names(doc);
  tcXMLImporter io;
  ASSERT_EQ(run.Run(doc, io, xml, true), 0) << run.ErrorText();
  ASSERT_TRUE(doc.GetSection(0)->EntryExists(L"theirs")) << "the file was not merged";
  EXPECT_EQ(before, names(doc));
  EXPECT_FALSE(doc.GetProperties()->PropertyExists(L"Lua", L"OnDocumentOpen"));
  // Opened as a document of its own, its modifier is among what the user
  // is asked to trust; the script among its properties never comes.
  tcDocument own;
  ASSERT_EQ(Import(own, xml, run), 0) << run.ErrorText();
  const std::vector<std::wstring> asked = names(own);
  ASSERT_EQ(1u, asked.size());
  EXPECT_NE(std::wstring::npos, asked[0].find(L"Lua modifier=return 'theirs ran'")) << tToUTF8(asked[0]);
  EXPECT_FALSE(own.GetProperties()->PropertyExists(L"Lua", L"OnDocumentOpen"));
}

TEST(OwnFormat, StyleSetsOrderAndNumbering) {
  const std::string styles =
      "<styleset name=\"Print\"><order><order_element elementname=\"Lemma\">"
      "<order_item type=\"attribute\" name=\"LemmaSign\" visible=\"1\"/><order_item type=\"element\" name=\"Sense\" "
      "visible=\"0\"/><order_item type=\"attribute\" name=\"LemmaSign\" visible=\"0\"/></order_element></order>"
      "<style type=\"element\" elementname=\"Sense\" attributename=\"\" bold=\"1\" fontsize=\"x\" between=\"; \" "
      "beforei=\"[\"/>"
      "<style elementname=\"Sense\" type=\"element\" attributename=\"\"/>"
      "<style type=\"attribute\" elementname=\"Lemma\" attributename=\"LemmaSign\" luaModifier=\"a\\tb\">"
      "<style_autonumber type=\"4\" always=\"1\" breadth=\"0\" depth=\"yes\"/></style></styleset>"
      "<styleset name=\"Screen\"/>";
  std::string xml = Dictionary("<Language id=\"2\" Name=\"en\"/>");
  xml.insert(xml.find("<Dictionary id="), styles);
  tcDocument doc;
  tsImportRun run;
  ASSERT_EQ(Import(doc, xml, run), 0) << run.ErrorText();
  ASSERT_EQ(doc.GetNumStyleSets(), 2);
  tcStyles* print = doc.GetStyleSet(0);
  EXPECT_EQ(print->GetName(), L"Print");
  tcStyleElement* sense = print->FindElementStyleByName(L"Sense");
  ASSERT_NE(sense, nullptr);
  EXPECT_EQ(sense->nB, 1);
  EXPECT_EQ(sense->sBetween, L"; ");
  EXPECT_EQ(sense->sBeforeI, L"[");
  EXPECT_TRUE(run.HasError(L"the 'type' attribute must appear first: not added")) << run.ErrorText();
  tcStyleAttribute* sign = print->FindAttributeStyleByName(L"Lemma", L"LemmaSign");
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->GetLuaModifier(), L"a\tb");
  ASSERT_EQ(sign->aAutoNumber.size(), 1u);
  EXPECT_EQ(sign->aAutoNumber[0].eStyle, (teAutoNumberStyle)4);
  EXPECT_TRUE(sign->aAutoNumber[0].bAlways);
  EXPECT_FALSE(sign->aAutoNumber[0].bBreadth);
  EXPECT_TRUE(sign->aAutoNumber[0].bDepth);
  // Two items for the same attribute leave one, at the place of the second.
  const tcElementOrderItems* order = print->GetOrder().GetOrderElement(4);
  ASSERT_NE(order, nullptr);
  ASSERT_EQ(order->GetNumOrderItems(), 2);
  EXPECT_EQ(order->GetOrderItem(0)->GetType(), ORDER_ELEMENT);
  EXPECT_FALSE(order->GetOrderItem(0)->IsVisible());
  EXPECT_EQ(order->GetOrderItem(1)->GetType(), ORDER_ATTRIBUTE);
  EXPECT_FALSE(order->GetOrderItem(1)->IsVisible());
}

}  // namespace

namespace {

TEST(OwnFormat, SectionsByNameAndEntriesInFileOrderWithoutAutoSort) {
  for (bool autoSort : {true, false}) {
    tcDocument doc;
    tcXMLImporter io;
    io.Options().bAutoSort = autoSort;
    tsImportRun run;
    ASSERT_EQ(run.Run(doc, io,
                      Dictionary("<Language id=\"3\" Name=\"en\"><Lemma LemmaSign=\"b\"/>"
                                 "<Lemma LemmaSign=\"a\"/></Language>")),
              0)
        << run.ErrorText();
    ASSERT_EQ(doc.GetNumSections(), 1);
    tcLanguage* en = doc.GetSection(0);
    EXPECT_EQ(en->GetID(), 3u) << "a free section ID of the file is kept";
    ASSERT_EQ(en->GetNumEntries(), 2);
    EXPECT_EQ(en->GetEntry(0)->GetLemmaSignL(), autoSort ? L"a" : L"b");
  }
  // Two sections named "en" in the open document: a section element named
  // "en" fills the last of them, one without a name the first section.
  tcDocument doc;
  tsImportRun run;
  ASSERT_EQ(Import(doc, Dictionary("<Language Name=\"en\"/><Language Name=\"de\"/>"), run), 0);
  doc.GetSection(1)->SetName(L"en");
  tcXMLImporter io;
  ASSERT_EQ(run.Run(doc, io,
                    Dictionary("<Language Name=\"en\"><Lemma LemmaSign=\"y\"/></Language>"
                               "<Language><Lemma LemmaSign=\"c\"/></Language>"),
                    true),
            0)
      << run.ErrorText();
  ASSERT_EQ(doc.GetNumSections(), 2);
  ASSERT_EQ(doc.GetSection(1)->GetNumEntries(), 1);
  EXPECT_EQ(doc.GetSection(1)->GetEntry(0)->GetLemmaSignL(), L"y");
  ASSERT_EQ(doc.GetSection(0)->GetNumEntries(), 1);
  EXPECT_EQ(doc.GetSection(0)->GetEntry(0)->GetLemmaSignL(), L"c");
}

// A merge without automatic sorting: a section the open document holds
// takes the file's "bank" beside its own and numbers both; a section the
// merge makes keeps the file's order and the numbers the file gives, for
// none of its entries is one the document held.
TEST(OwnFormat, AMergeWithoutAutoSortNumbersOnlyBesideWhatTheDocumentHeld) {
  tcDocument doc;
  tsImportRun run;
  ASSERT_EQ(Import(doc, Dictionary("<Language Name=\"en\"><Lemma LemmaSign=\"bank\"/></Language>"), run), 0)
      << run.ErrorText();
  ASSERT_EQ(doc.GetNumSections(), 1);
  tcXMLImporter io;
  io.Options().bAutoSort = false;
  ASSERT_EQ(run.Run(doc, io,
                    Dictionary("<Language Name=\"en\"><Lemma LemmaSign=\"bank\"/></Language>"
                               "<Language Name=\"fr\"><Lemma LemmaSign=\"rive\"/>"
                               "<Lemma LemmaSign=\"banque\" HomonymNumber=\"2\"/>"
                               "<Lemma LemmaSign=\"banque\" HomonymNumber=\"1\"/>"
                               "<Lemma LemmaSign=\"avoir\"/><Lemma LemmaSign=\"avoir\"/></Language>"),
                    true),
            0)
      << run.ErrorText();
  ASSERT_EQ(doc.GetNumSections(), 2);
  const tcLanguage* en = doc.GetSection(0);
  ASSERT_EQ(en->GetNumEntries(), 2);
  std::vector<int> numbers;
  for (int i = 0; i < en->GetNumEntries(); ++i) numbers.push_back(en->GetEntry(i)->GetHomNum());
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<int>{1, 2})) << "the merged bank is numbered beside the document's";
  const tcLanguage* fr = doc.GetSection(1);
  std::vector<std::pair<std::wstring, int>> kept;
  for (int i = 0; i < fr->GetNumEntries(); ++i) kept.emplace_back(fr->GetEntry(i)->GetLemmaSignL(), fr->GetEntry(i)->GetHomNum());
  const std::vector<std::pair<std::wstring, int>> asInTheFile = {
      {L"rive", 0}, {L"banque", 2}, {L"banque", 1}, {L"avoir", 0}, {L"avoir", 0}};
  EXPECT_EQ(kept, asInTheFile);
}

TEST(OwnFormat, EntryElementTakesOverAnElementOfItsName) {
  // The structure has "Entry" beside element 4 "Lemma" (declared first);
  // the first entry element named "Entry" moves it onto element 4.
  const std::string xml =
      "<!DOCTYPE D [<!ELEMENT D (S)+><!ELEMENT S (Lemma)*><!ELEMENT Entry (Gloss*)><!ELEMENT Gloss (#PCDATA)>"
      "<!ATTLIST Entry kind (a|b) \"a\">]>"
      "<D><S Name=\"en\"><Entry LemmaSign=\"x\" kind=\"b\"><Gloss>g</Gloss></Entry></S></D>";
  tcDocument doc;
  tcXMLImporter io;
  tsImportRun run;
  ASSERT_EQ(run.Run(doc, io, xml), 0) << run.ErrorText();
  tcDTD* dtd = doc.GetDTD();
  tcElement* e4 = dtd->GetElementByID(4);
  EXPECT_EQ(e4->GetName(), L"Entry");
  EXPECT_EQ(dtd->FindElementByName(L"Lemma"), nullptr);
  tcAttribute* kind = e4->FindAttributeByName(L"kind");
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->GetType(), ATTR_LIST);
  EXPECT_EQ(kind->GetDefault(), L"a");
  EXPECT_GE(e4->FindChildByID(dtd->FindElementByName(L"Gloss")->GetID()), 0);
  tcEntry* e = FirstEntry(doc);
  EXPECT_EQ(e->GetAttributeS(kind), L"b");
  EXPECT_EQ(TextOf(e->GetChild(0)), L"g");
}

}  // namespace
