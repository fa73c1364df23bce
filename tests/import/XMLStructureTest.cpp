// The structure from declarations and from element instances, and
// attribute values stored by attribute type.
#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/model/DTDEdit.h"
#include "import/GenericXMLImporter.h"
#include "import/XMLImporter.h"

namespace {

// Looks a child type up by name among the parent's relations and returns a copy of the first
// match. Relations that carry no element are passed over, since they have no name to compare.
// Without a match the result is a default-constructed relation, so callers that ask whether the
// child is there compare pElement with nullptr. The parent itself must not be null.
tcChildRelation Relation(const tcElement* parent, const wchar_t* child) {
  for (const tcChildRelation& r : parent->GetChildren())
    if (r.pElement && r.pElement->GetName() == child) return r;
  return tcChildRelation();
}

TEST(XMLStructure, ElementAndAttributeDeclarations) {
  // Two of these lines are there to be reported without ending the import: the ATTLIST of Nothing,
  // an element declared nowhere, and the ATTDATA comment with two values, where those in
  // AttributeMetadataComments have four. HomonymNumber, whose ATTLIST follows that short comment,
  // is still expected as an attribute below.
  const std::string xml =
      "<!DOCTYPE Dict [\n"
      "<!ELEMENT Dict (Lang)+>\n"
      "<!ELEMENT Lang (Lemma)*>\n"
      "<!ELEMENT Lemma (Sense*)>\n"
      "<!ELEMENT Sense (Definition,Example*,Note?)>\n"
      "<!ELEMENT Note (#PCDATA|b|i)*>\n"
      "<!ELEMENT X (a|b*)>\n"
      "<!ELEMENT Definition (#PCDATA)>\n"
      "<!ELEMENT Example (#PCDATA)>\n"
      "<!ATTLIST Sense pos (noun|verb) #IMPLIED>\n"
      "<!ATTLIST Sense level CDATA \"basic\">\n"
      "<!ATTLIST Nothing x CDATA #IMPLIED>\n"
      "<!-- ATTDATA CDATA,NONE -->\n"
      "<!ATTLIST Lemma HomonymNumber CDATA #IMPLIED>\n"
      "<!ENTITY arrow \"&#x2192;\">\n"
      "]>\n"
      "<Dict><Lang Name=\"en\"><Lemma LemmaSign=\"a\"><Sense pos=\"verb\"><Definition>d</Definition></Sense>"
      "</Lemma></Lang></Dict>";
  tcDocument doc;
  tcXMLImporter io;
  tsImportRun run;
  // A result of 0 does not mean that nothing was reported: the last two checks look for messages
  // from this same run.
  ASSERT_EQ(run.Run(doc, io, xml), 0) << run.ErrorText();
  tcDTD* dtd = doc.GetDTD();
  EXPECT_EQ(dtd->GetElementByID(1)->GetName(), L"Dict");
  EXPECT_EQ(dtd->GetElementByID(2)->GetName(), L"Lang");
  tcElement* sense = dtd->FindElementByName(L"Sense");
  ASSERT_NE(sense, nullptr);
  EXPECT_EQ(sense->GetID(), 5u);
  // Each child's own suffix in (Definition,Example*,Note?) decides its constraint: none gives
  // exactly one, a star zero or more, a question mark zero or one.
  EXPECT_EQ(Relation(sense, L"Definition").nConstraint, CHILD_ONE);
  EXPECT_EQ(Relation(sense, L"Example").nConstraint, CHILD_ZEROORMORE);
  EXPECT_EQ(Relation(sense, L"Note").nConstraint, CHILD_ZEROORONE);
  tcElement* note = dtd->FindElementByName(L"Note");
  EXPECT_TRUE(note->AllowsPCDATA());
  // Neither b nor i has a suffix of its own in (#PCDATA|b|i)*, so the star on the group is what
  // makes each of them repeatable.
  EXPECT_EQ(Relation(note, L"b").nConstraint, CHILD_ZEROORMORE);
  EXPECT_EQ(Relation(note, L"i").nConstraint, CHILD_ZEROORMORE);
  tcElement* x = dtd->FindElementByName(L"X");
  // The model (a|b*) has no #PCDATA, yet text is expected to be allowed: a choice between elements
  // is enough to make X mixed.
  EXPECT_TRUE(x->AllowsPCDATA());
  EXPECT_NE(Relation(x, L"a").pElement, nullptr);
  EXPECT_NE(Relation(x, L"b").pElement, nullptr);

  // An enumeration becomes a one-item list named after element and attribute.
  tcAttribute* pos = sense->FindAttributeByName(L"pos");
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(pos->GetType(), ATTR_LIST);
  EXPECT_EQ(pos->GetDefType(), ATTRDEF_IMPLIED);
  ASSERT_NE(pos->GetList(), nullptr);
  EXPECT_EQ(pos->GetList()->GetName(), L"Sense_pos");
  EXPECT_EQ(pos->GetList()->GetNumItems(), 2);
  EXPECT_EQ(sense->FindAttributeByName(L"level")->GetDefault(), L"basic");
  // The value was stored as the list item.
  tcNode* senseNode = FirstEntry(doc)->GetChild(0);
  EXPECT_EQ(senseNode->GetAttributeS(pos), L"verb");
  // The homonym number of the entry element is attribute 6.
  EXPECT_EQ(dtd->GetElementByID(4)->FindAttributeByID(6)->GetName(), L"HomonymNumber");
  // The character reference is resolved when the entity is stored: its value is the single arrow
  // character and not the eight characters of the reference.
  EXPECT_EQ(dtd->FindEntity(L"arrow")->GetValue(), L"\u2192");
  EXPECT_TRUE(run.HasError(L"Could not add attribute [x] as element [Nothing] does not exist")) << run.ErrorText();
  EXPECT_TRUE(run.HasError(L"ATTLIST Metadata with too many or too few values")) << run.ErrorText();
}

// The attributes a DTD declares as ids, references to them, or names of
// entities and notations are flagged as such (a replace leaves them); a
// #FIXED one takes the fixed kind; text and enumerations are neither.
TEST(XMLStructure, DeclaredIdsAndReferencesAreKnown) {
  // Only the declarations matter here, so pic, pics, token and kind have no values in the entries.
  // The entity logo names the notation png before that is declared, which XML allows.
  const std::string xml =
      "<!DOCTYPE glossary [\n"
      "<!ELEMENT glossary (entry*)>\n"
      "<!ELEMENT entry (#PCDATA)>\n"
      "<!ENTITY logo SYSTEM \"logo.png\" NDATA png>\n"
      "<!NOTATION png SYSTEM \"image/png\">\n"
      "<!ATTLIST entry id ID #REQUIRED ref IDREF #IMPLIED refs IDREFS #IMPLIED pic ENTITY #IMPLIED\n"
      "  pics ENTITIES #IMPLIED note CDATA #IMPLIED token NMTOKEN #IMPLIED kind (main|sub) #IMPLIED\n"
      "  version CDATA #FIXED \"release\">\n"
      "]>\n"
      "<glossary><entry id=\"e1\" ref=\"e2\" refs=\"e1 e2\" note=\"see\">lever</entry>"
      "<entry id=\"e2\">wheel</entry></glossary>";
  tcDocument doc;
  tcGenericXMLImporterTest io;
  tsImportRun run;
  ASSERT_EQ(run.Run(doc, io, xml), 0) << run.ErrorText();
  tcElement* entry = doc.GetDTD()->FindElementByName(L"entry");
  ASSERT_NE(entry, nullptr);
  // One row for each declared attribute, with the flag and default kind it should get. NMTOKEN is
  // the near miss: its value has the form of a name but refers to nothing, so token stays
  // unflagged like note.
  const struct {
    const wchar_t* name;
    bool flagged;
    int defType;
  } cases[] = {{L"id", true, ATTRDEF_REQUIRED},    {L"ref", true, ATTRDEF_IMPLIED},   {L"refs", true, ATTRDEF_IMPLIED},
               {L"pic", true, ATTRDEF_IMPLIED},    {L"pics", true, ATTRDEF_IMPLIED},  {L"note", false, ATTRDEF_IMPLIED},
               {L"token", false, ATTRDEF_IMPLIED}, {L"kind", false, ATTRDEF_IMPLIED}, {L"version", false, ATTRDEF_FIXED}};
  for (const auto& c : cases) {
    // All rows run through the same checks, so the attribute's name is added to a failure message
    // to tell which row it came from.
    SCOPED_TRACE(tToUTF8(c.name));
    const tcAttribute* a = entry->FindAttributeByName(c.name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(c.flagged, a->HasFlag(ATTRFLAG_DTD_NAME));
    EXPECT_EQ(c.defType, a->GetDefType());
  }
}

// A DTD may declare an element's attributes before the element itself
// (generated DTDs often do): they are the element's all the same, their
// kinds as declared (an id and a list, which a replace leaves, a text it
// changes), as with the element declared first. The attributes of an
// element the DTD never declares are reported.
TEST(XMLStructure, AttributesDeclaredBeforeTheirElementAreKept) {
  // Both lists of entry come before its ELEMENT line, so its four attributes have to be held until
  // the element exists. ghost has a list and no ELEMENT line at all, which makes it the one to be
  // reported.
  const std::string xml =
      "<!DOCTYPE glossary [\n"
      "<!ATTLIST entry id ID #REQUIRED kind (main|sub) \"main\" note CDATA #IMPLIED>\n"
      "<!ATTLIST entry version CDATA #FIXED \"release\">\n"
      "<!ATTLIST ghost x CDATA #IMPLIED>\n"
      "<!ELEMENT glossary (entry*)>\n"
      "<!ELEMENT entry (#PCDATA)>\n"
      "]>\n"
      "<glossary><entry id=\"e1\" kind=\"sub\" note=\"see e1\">lever</entry>"
      "<entry id=\"e2\">wheel</entry></glossary>";
  tcDocument doc;
  tcGenericXMLImporterTest io;
  tsImportRun run;
  ASSERT_EQ(run.Run(doc, io, xml), 0) << run.ErrorText();
  EXPECT_TRUE(run.HasError(L"Could not add attribute [x] as element [ghost] does not exist")) << run.ErrorText();
  // The message puts the element's name in brackets, as with [ghost], so this search would find a
  // report that entry does not exist.
  EXPECT_FALSE(run.HasError(L"[entry]")) << run.ErrorText();

  // What a Replace keys on: ids and list values are the file's, the text is
  // the user's.
  auto expectStructure = [](tcDocument& d) {
    // Used for both documents, so that the two orders of declaration are held to the same result.
    // A failed ASSERT in here leaves only the lambda, and the test goes on after the call.
    tcElement* entry = d.GetDTD()->FindElementByName(L"entry");
    ASSERT_NE(entry, nullptr);
    tcAttribute* id = entry->FindAttributeByName(L"id");
    tcAttribute* kind = entry->FindAttributeByName(L"kind");
    tcAttribute* note = entry->FindAttributeByName(L"note");
    tcAttribute* version = entry->FindAttributeByName(L"version");
    ASSERT_TRUE(id && kind && note && version);
    EXPECT_TRUE(id->HasFlag(ATTRFLAG_DTD_NAME));
    EXPECT_EQ(ATTRDEF_REQUIRED, id->GetDefType());
    EXPECT_EQ(ATTR_LIST, kind->GetType());
    ASSERT_NE(kind->GetList(), nullptr);
    EXPECT_EQ(2, kind->GetList()->GetNumItems());
    EXPECT_EQ(L"main", kind->GetDefault());
    EXPECT_FALSE(note->HasFlag(ATTRFLAG_DTD_NAME));
    EXPECT_FALSE(note->IsList());
    EXPECT_EQ(ATTRDEF_FIXED, version->GetDefType());
    tcNode* first = d.GetDictionary()->GetChild(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(L"e1", first->GetAttributeS(id));
    // The file's value differs from the declared default main, so this shows that the value was
    // read and not filled in from the declaration.
    EXPECT_EQ(L"sub", first->GetAttributeS(kind));
    EXPECT_EQ(L"see e1", first->GetAttributeS(note));
  };
  {
    // The trace ends with this block, so failures of the second document carry only the label set
    // for it further down.
    SCOPED_TRACE("read");
    expectStructure(doc);
  }

  // The same DTD with the element declared first reads the same.
  std::string elementFirst = xml;
  // Takes the text from the first ATTLIST up to the first ELEMENT: the three list lines with their
  // line ends, ghost's among them. They have to stay one unbroken run ahead of the first ELEMENT
  // line for this cut to work.
  const std::string lists = xml.substr(xml.find("<!ATTLIST"), xml.find("<!ELEMENT") - xml.find("<!ATTLIST"));
  elementFirst.erase(elementFirst.find(lists), lists.size());
  // The first "]>" closes the DOCTYPE, so the lists now follow both ELEMENT lines. The
  // declarations are the same text as before, in another order.
  elementFirst.insert(elementFirst.find("]>"), lists);
  tcDocument again;
  tcGenericXMLImporterTest io2;
  tsImportRun run2;
  ASSERT_EQ(run2.Run(again, io2, elementFirst), 0) << run2.ErrorText();
  SCOPED_TRACE("element declared first");
  expectStructure(again);
}

// An ATTDATA comment describes the ATTLIST after it with four values: data type, list name or
// NONE, default kind and direction. They go beyond what the ATTLIST can say: Gloss's n is declared
// as CDATA with the default "1", but ends as a number with automatic numbering and the
// right-to-left flag. QDATA is no known type and is reported.
TEST(XMLStructure, AttributeMetadataComments) {
  const std::string xml =
      "<!DOCTYPE halvorlexicon [\n"
      "<!ELEMENT halvorlexicon (dtd?,styleset*,D)>\n<!ELEMENT D (S)+>\n<!ELEMENT S (L)*>\n"
      "<!ELEMENT L (Gloss*)>\n<!ELEMENT Gloss (#PCDATA)>\n"
      "<!-- ATTDATA LNDATA,Register,#IMPLIED,ltr -->\n<!ATTLIST L Register CDATA #IMPLIED>\n"
      "<!-- ATTDATA NDATA,NONE,#AUTONUMBER,rtl -->\n<!ATTLIST Gloss n CDATA \"1\">\n"
      "<!-- ATTDATA QDATA,NONE,#IMPLIED,ltr -->\n<!ATTLIST Gloss bad CDATA #IMPLIED>\n"
      "<!ATTLIST L id CDATA #IMPLIED>\n"
      "<!ENTITY plovdar__list__seperator \"&#38;#38;plovdar__list__seperator;\">\n"
      "]>\n"
      "<halvorlexicon><dtd><dtdlist id=\"50\" name=\"Register\"><dtdlistitem id=\"51\" name=\"formal\"/>"
      "<dtdlistitem id=\"52\" name=\"slang\"/></dtdlist></dtd>"
      "<D id=\"1\"><S id=\"2\" Name=\"en\"><L id=\"3\" LemmaSign=\"a\" Register=\"52&plovdar__list__seperator;51\">"
      "<Gloss n=\"1,234\">g</Gloss></L></S></D></halvorlexicon>";
  tcDocument doc;
  tcXMLImporter io;
  tsImportRun run;
  ASSERT_EQ(run.Run(doc, io, xml), 0) << run.ErrorText();
  tcDTD* dtd = doc.GetDTD();
  tcAttribute* reg = dtd->FindElementByName(L"L")->FindAttributeByName(L"Register");
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->GetType(), ATTR_LISTN);
  ASSERT_NE(reg->GetList(), nullptr);
  // The list keeps the id it has in the file's dtd part. The value of Register refers to items by
  // such ids, so they must still match when the entries are read.
  EXPECT_EQ(reg->GetList()->GetID(), 50u);
  // The ids come back in the order the value gives them, 52 before 51, and not in the order of the
  // list's items.
  EXPECT_EQ(FirstEntry(doc)->GetAttributeListIDs(reg), (std::vector<uint32_t>{52, 51}));
  tcAttribute* n = dtd->FindElementByName(L"Gloss")->FindAttributeByName(L"n");
  EXPECT_EQ(n->GetType(), ATTR_NDATA);
  EXPECT_EQ(n->GetDefType(), ATTRDEF_AUTONUMBER);
  EXPECT_TRUE(n->HasFlag(ATTRFLAG_RTL));
  EXPECT_EQ(FirstEntry(doc)->GetChild(0)->GetAttributeI(n), 1234) << "a thousands comma is dropped";
  EXPECT_TRUE(run.HasError(L"ATTLIST Metadata with Invalid Data type")) << run.ErrorText();
  EXPECT_EQ(dtd->FindElementByName(L"L")->FindAttributeByName(L"id"), nullptr) << "node IDs are not attributes";
}

TEST(XMLStructure, ElementsFromInstancesAndOutOfOrderChildren) {
  // Children a, b, a under a parent declared (a, b): the structure keeps one
  // relation per child type; with the option the parent becomes mixed.
  const std::string xml =
      "<!DOCTYPE D [<!ELEMENT D (S)+><!ELEMENT S (L)*><!ELEMENT L (P*)><!ELEMENT P (a,b)>"
      "<!ELEMENT a EMPTY><!ELEMENT b EMPTY>]>"
      "<D><S Name=\"en\"><L LemmaSign=\"x\"><P><a/><b/><a/></P><Sense/></L></S></D>";
  // The same file is read with the option off and on. The option has to be set before the run, and
  // each pass has its own document and importer, so nothing from the first pass reaches the
  // second.
  for (bool prefer : {false, true}) {
    tcDocument doc;
    tcXMLImporter io;
    io.Options().bPreferPCDATAToSecondChild = prefer;
    tsImportRun run;
    ASSERT_EQ(run.Run(doc, io, xml), 0) << run.ErrorText();
    tcElement* p = doc.GetDTD()->FindElementByName(L"P");
    // Two relations, a and b, although the node has three children: the second a adds no relation
    // of its own. The order a, b, a breaks the declared sequence, and only the option decides
    // whether P is opened to text for it. The data is kept whole either way.
    EXPECT_EQ(p->GetNumChildElements(), 2) << prefer;
    EXPECT_EQ(p->AllowsPCDATA(), prefer);
    EXPECT_EQ(FirstEntry(doc)->GetChild(0)->GetNumChildren(), 3);
    // An element the structure lacks is made from its first instance.
    tcElement* sense = doc.GetDTD()->FindElementByName(L"Sense");
    ASSERT_NE(sense, nullptr);
    // Sense gets 5 although P, a and b were declared and Sense is met only in the data, so this id
    // does not follow the order in which elements are made.
    EXPECT_EQ(sense->GetID(), 5u);
    // Element 4 is L, declared as (P*). Its declared model does not keep Sense out: the relation
    // is added as zero or more.
    EXPECT_EQ(Relation(doc.GetDTD()->GetElementByID(4), L"Sense").nConstraint, CHILD_ZEROORMORE);
  }
}

TEST(XMLStructure, ManyElementNamesEachKeepTheirOwn) {
  // More names than a document usually has, met over and over, with the
  // end tags of one name closing the start tags of another between them.
  std::string xml = "<D><S Name=\"en\"><L LemmaSign=\"x\">";
  // Two rounds of 40 names give the 80 children checked below. The inner number is 39 - i, which
  // never equals i, so a mix-up of the two sets of names would show in the numbers too.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 40; ++i)
      xml += "<name" + std::to_string(i) + "><inner" + std::to_string(39 - i) + "/></name" + std::to_string(i) + ">";
  xml += "</L></S></D>";
  tcDocument doc;
  tcXMLImporter io;
  tsImportRun run;
  ASSERT_EQ(run.Run(doc, io, xml), 0) << run.ErrorText();
  const tcNode* entry = FirstEntry(doc);
  ASSERT_EQ(entry->GetNumChildren(), 80);
  for (int k = 0; k < 80; ++k) {
    const tcNode* c = entry->GetChild(k);
    // For k = 47 the child is name7, as 47 % 40 is 7, and it holds inner32, as 39 - 7 is 32. The
    // second round must find the elements of the first again and not make new names.
    EXPECT_EQ(c->GetElement()->GetName(), L"name" + std::to_wstring(k % 40));
    ASSERT_EQ(c->GetNumChildren(), 1) << k;
    EXPECT_EQ(c->GetChild(0)->GetElement()->GetName(), L"inner" + std::to_wstring(39 - k % 40));
  }
}

TEST(XMLStructure, ListValuesByIDAndByText) {
  // The text stops inside the DOCTYPE, so that the comment which switches the reading of list
  // values can be added before it is closed. No dtd part follows, so neither list has items when
  // the entry is read.
  const std::string head =
      "<!DOCTYPE halvorlexicon [<!ELEMENT halvorlexicon (dtd?,styleset*,D)><!ELEMENT D (S)+><!ELEMENT S (L)*>"
      "<!ELEMENT L EMPTY><!-- ATTDATA LDATA,POS,#IMPLIED,ltr --><!ATTLIST L pos CDATA #IMPLIED>"
      "<!-- ATTDATA LNDATA,Reg,#IMPLIED,ltr --><!ATTLIST L reg CDATA #IMPLIED>"
      "<!ENTITY plovdar__list__seperator \"&#38;#38;plovdar__list__seperator;\">";
  const std::string body =
      "<D><S Name=\"en\"><L LemmaSign=\"a\" pos=\"12\" reg=\"x&plovdar__list__seperator;x&plovdar__list__seperator;"
      "y\"/></S></D></halvorlexicon>";
  for (bool byText : {false, true}) {
    tcDocument doc;
    tcXMLImporter io;
    tsImportRun run;
    // The comment stands after the ATTLIST lines it affects. That is early enough, since it
    // governs how values in the data are read and not how the attributes are declared.
    const std::string comment = byText ? "<!-- ExportListValuesByText: ON -->" : "";
    ASSERT_EQ(run.Run(doc, io, head + comment + "]><halvorlexicon>" + body), 0) << run.ErrorText();
    tcElement* l = doc.GetDTD()->FindElementByName(L"L");
    tcEntry* e = FirstEntry(doc);
    tcAttribute* pos = l->FindAttributeByName(L"pos");
    // The value "12" can be read two ways. By text it is an item named 12, which is made and
    // stored. By id it points to an item that does not exist, so the attribute is left unset and
    // the message names the id.
    if (byText) {
      EXPECT_EQ(e->GetAttributeS(pos), L"12");
      EXPECT_FALSE(run.HasError(L"has list item id"));
    } else {
      EXPECT_FALSE(e->HasAttribute(pos));
      EXPECT_TRUE(run.HasError(L"Attribute (pos)  has list item id (12) that does not exist, it will be set to empty"))
          << run.ErrorText();
    }
    // Checked in both passes: x and y are stored as texts even when values are read by id. The
    // value x, x, y comes out as x,y.
    EXPECT_EQ(e->GetAttributeS(l->FindAttributeByName(L"reg")), L"x,y") << "an item given twice is stored once";
  }
}

// The writer joins list items with the separator's text, not the entity:
// a large dictionary's lists stay far from the parser's count of entity
// references (100,000 a file).
TEST(XMLStructure, ListSeparatorsAsTextAreNotCountedAsEntities) {
  // The two ways to write a separator end in the same text. The entity's declared value begins
  // with &#38;#38; which becomes &#38; on declaration and a plain ampersand on reference. Written
  // with &amp; in the attribute, the parser gives that ampersand followed by the name at once,
  // without a reference to the declared entity.
  std::string xml =
      "<!DOCTYPE halvorlexicon [<!-- PlainTextEscaping: ON --><!-- ExportListValuesByText: ON -->"
      "<!ELEMENT halvorlexicon (dtd?,styleset*,D)><!ELEMENT D (S)+><!ELEMENT S (L)*><!ELEMENT L EMPTY>"
      "<!-- ATTDATA LNDATA,Reg,#IMPLIED,ltr --><!ATTLIST L reg CDATA #IMPLIED>"
      "<!ENTITY plovdar__list__seperator \"&#38;#38;plovdar__list__seperator;\">]><halvorlexicon><D><S Name=\"en\">";
  // Each entry has three separators, so 35000 entries make 105000, above the limit of 100,000.
  // With 33333 entries it would be 99999, and the test would pass even if each separator were a
  // counted reference.
  const int entries = 35000;
  for (int i = 0; i < entries; ++i)
    xml += "<L LemmaSign=\"w" + std::to_string(i) +
           "\" reg=\"a&amp;plovdar__list__seperator;b&amp;plovdar__list__seperator;c&amp;plovdar__list__seperator;d\"/>";
  xml += "</S></D></halvorlexicon>";
  tcDocument doc;
  tcXMLImporter io;
  tsImportRun run;
  ASSERT_EQ(run.Run(doc, io, xml), 0) << run.ErrorText();
  // Stricter than the result of 0 above, which a run with reported problems can give as well.
  EXPECT_TRUE(run.errors.empty()) << run.ErrorText();
  ASSERT_EQ(doc.GetSection(0)->GetNumEntries(), entries);
  tcAttribute* reg = doc.GetDTD()->FindElementByName(L"L")->FindAttributeByName(L"reg");
  // The first and last entry stand for the rest: the last one lies beyond the point where a count
  // of separators would have reached the limit.
  for (int i : {0, entries - 1}) EXPECT_EQ(doc.GetSection(0)->GetEntry(i)->GetAttributeS(reg), L"a,b,c,d");
}

TEST(XMLStructure, GenericImportKeepsTheTreeAsItIs) {
  // There is no DOCTYPE, so elements, attributes and relations all come from the instances. The
  // root a becomes the dictionary itself and not a child of one.
  const std::string xml = "<a x=\"1\" id=\"7\" b=\"2\"><b>t<!-- c -->u</b><c>v</c></a>";
  tcDocument doc;
  tcGenericXMLImporterTest io;
  tsImportRun run;
  ASSERT_EQ(run.Run(doc, io, xml), 0) << run.ErrorText();
  EXPECT_EQ(doc.GetDocumentType(), L"XML");
  tcDTD* dtd = doc.GetDTD();
  tcElement* a = dtd->FindElementByName(L"a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetID(), 1u);
  EXPECT_EQ(a->GetClass(), NODE_DICTIONARY);
  // Attributes are made in name order; "id" is an ordinary attribute.
  ASSERT_EQ(a->GetNumAttributes(), 3);
  EXPECT_EQ(a->GetAttribute(0)->GetName(), L"b");
  EXPECT_EQ(a->GetAttribute(1)->GetName(), L"id");
  EXPECT_EQ(a->GetAttribute(2)->GetName(), L"x");
  // A single b in the file still gives zero or more: one instance does not show that the child is
  // required or that it may not repeat.
  EXPECT_EQ(Relation(a, L"b").nConstraint, CHILD_ZEROORMORE);
  tcDictionary* root = doc.GetDictionary();
  EXPECT_EQ(root->GetAttributeSByName(L"x"), L"1");
  EXPECT_EQ(root->GetAttributeSByName(L"id"), L"7");
  ASSERT_EQ(root->GetNumChildren(), 2);
  EXPECT_EQ(root->GetChild(0)->GetNumChildren(), 1) << "runs split by a comment are one text node";
  EXPECT_EQ(TextOf(root->GetChild(0)), L"tu");
  EXPECT_EQ(TextOf(root->GetChild(1)), L"v");
}

TEST(XMLStructure, GenericMergeKeepsTheOpenDocumentsData) {
  tcDocument doc;
  {
    tcGenericXMLImporterTest io;
    tsImportRun run;
    ASSERT_EQ(run.Run(doc, io, "<a><b>one</b></a>"), 0) << run.ErrorText();
  }
  tcDictionary* root = doc.GetDictionary();
  // Taken before the merges, so that the checks below can tell a kept node from an equal one made
  // anew.
  const uint32_t firstID = root->GetChild(0)->GetID();
  // The two files cover both cases of a merge, asked for by the last argument of Run. The first
  // has the open document's root name, so its b is added under the open root. The second has
  // another root, so that element is added whole, as a child named other. With the b already there
  // this makes three children.
  for (const char* file : {"<a><b>two</b></a>", "<other><b>three</b></other>"}) {
    tcGenericXMLImporterTest io;
    tsImportRun run;
    ASSERT_EQ(run.Run(doc, io, file, true), 0) << run.ErrorText();
  }
  // Compares pointers: the open document's root must be the same object after both merges, since
  // root is used for all the checks that follow.
  EXPECT_EQ(doc.GetDictionary(), root);
  ASSERT_EQ(root->GetNumChildren(), 3);
  EXPECT_EQ(root->GetChild(0)->GetID(), firstID);
  EXPECT_EQ(TextOf(root->GetChild(0)), L"one");
  EXPECT_EQ(TextOf(root->GetChild(1)), L"two");
  EXPECT_EQ(root->GetChild(2)->GetElementName(), L"other");
  EXPECT_EQ(tDoDocumentConsistencyChecks(&doc), 0);
}

TEST(XMLStructure, PrettyPrintedLayoutIsNotText) {
  // The line breaks and indents form three blank runs between the tags of a. Kept as text they
  // would give it five children and not two, and would open it to text. The blank inside "x y"
  // belongs to the content and stays.
  const std::string xml = "<a>\n  <b>x y</b>\n  <c> </c>\n</a>";
  tcDocument doc;
  tcGenericXMLImporterTest io;
  tsImportRun run;
  ASSERT_EQ(run.Run(doc, io, xml), 0) << run.ErrorText();
  tcDictionary* root = doc.GetDictionary();
  ASSERT_EQ(root->GetNumChildren(), 2);
  EXPECT_FALSE(doc.GetDTD()->FindElementByName(L"a")->AllowsPCDATA());
  EXPECT_EQ(TextOf(root->GetChild(0)), L"x y");
}

// An element a content model names and the DTD never declares takes what
// the file gives it, as one no DTD names: its text, its attributes and its
// children.
TEST(XMLStructure, AnElementTheDTDNamesOnlyTakesWhatTheFileGivesIt) {
  // b is named in entry's model but has no declaration, while c and u appear in the data only. b
  // and c have the same shape, so that one set of checks can show that they are treated alike.
  const std::string xml =
      "<!DOCTYPE glossary [\n"
      "<!ELEMENT glossary (entry*)>\n"
      "<!ELEMENT entry (#PCDATA|b|i)*>\n"
      "]>\n"
      "<glossary><entry>see <b k=\"1\">bold <u>x</u></b> and <c k=\"2\">plain <u>y</u></c></entry></glossary>";
  tcDocument doc;
  tcGenericXMLImporterTest io;
  tsImportRun run;
  ASSERT_EQ(run.Run(doc, io, xml), 0) << run.ErrorText();
  tcNode* entry = doc.GetDictionary()->GetChild(0);
  ASSERT_NE(entry, nullptr);
  const struct {
    const wchar_t* name;  // named in entry's model only, or nowhere
    const wchar_t* text;
    const wchar_t* k;
    const wchar_t* child;
  } cases[] = {{L"b", L"bold ", L"1", L"x"}, {L"c", L"plain ", L"2", L"y"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.name));
    tcNode* n = nullptr;
    // Entry's children include runs of text as well, so the element is checked before its name is
    // read.
    for (tcNode* k : entry->GetChildren())
      if (k->GetElement() && k->GetElement()->GetName() == c.name) n = k;
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->GetElement()->AllowsPCDATA());
    ASSERT_GE(n->GetNumChildren(), 2);
    EXPECT_TRUE(n->GetChild(0)->IsClass(NODE_TEXTNODE));
    // TextOf gives the element's own text without that of the u inside it: "bold " and not "bold
    // x". The blank before the child is kept.
    EXPECT_EQ(TextOf(n), c.text);
    EXPECT_EQ(n->GetAttributeSByName(L"k"), c.k);
    EXPECT_EQ(TextOf(n->GetChild(1)), c.child);
  }
}

}  // namespace
