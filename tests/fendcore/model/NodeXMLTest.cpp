#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "ModelFixture.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/JSON.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/NodeXMLCheck.h"
#include "fendcore/model/Query.h"

namespace {
// Lists the error types below n in the order the search returns them. Callers compare the whole
// vector, so a missing, extra or reordered error fails the test. The cast relies on class type
// NODE_ERROR standing for tcErrorNode.
std::vector<int> ErrorCodes(const tcNode* n) {
  std::vector<int> codes;
  std::vector<tcNode*> all;
  n->FindDescendantsOfClassType(NODE_ERROR, all);
  for (tcNode* e : all) codes.push_back(static_cast<tcErrorNode*>(e)->GetErrorType());
  return codes;
}

// Builds an entry that strains the writers: markup characters in the headword, a line break in an
// attribute, text beside CDATA, and a reference. The XML and JSON round trips share it, so a
// change here alters what both of them cover.
tcEntry* RichEntry(tsModelFixture& f) {
  tcEntry* e = f.NewEntry(L"a<b & \"c\"");
  e->SetAttributeS(f.lemma->FindAttributeByName(L"POS"), L"noun");
  tcNode* s = f.Add(e, f.sense);
  tcNode* t = f.Add(s, f.te);
  t->SetAttributeSByID(1, L"line1\nline2");
  tcNode* n = f.Add(e, f.notes);
  n->AddChildLast(f.doc.AllocateTextNodeWithValue(L"some "));
  // The content holds the very characters that end a CDATA section, so writing it out unchanged
  // would cut the section short and leave the rest as loose text.
  n->AddChildLast(f.doc.AllocateCDataNode(L"<raw> ]]> text"));
  tcReferences* r = static_cast<tcReferences*>(f.Add(s, f.refs));
  // The entry refers to itself and to its own sense. Parsing the children again replaces the sense
  // while the entry stays, so the reference can only keep working if the IDs are kept.
  r->AddRefEntry(e, 1);
  r->AddRefSense(e->GetID(), s->GetID(), 1);
  return e;
}
}  // namespace

TEST(NodeXML, EmptyElementFormAndEscaping) {
  tsModelFixture f;
  tcEntry* e = f.NewEntry(L"x&y");
  // The first flag decides whether the node ID is written, as the two expected strings show. An
  // element without children still gets a separate end tag instead of the short form.
  EXPECT_EQ(e->GenerateXML(true, true, false),
            L"<Lemma id=\"" + std::to_wstring(e->GetID()) + L"\" LemmaSign=\"x&amp;y\"></Lemma>");
  EXPECT_EQ(e->GenerateXML(false, true, false), L"<Lemma LemmaSign=\"x&amp;y\"></Lemma>");
}

// The XML leaving fields out writes neither those fields' values nor their
// names, on the node or below it, and is otherwise the node's own XML: the
// same with nothing left out, parsed back to the same content without the
// fields.
TEST(NodeXML, LeavingOutFieldsDropsOnlyTheirValues) {
  tsModelFixture f;
  tcEntry* e = RichEntry(f);
  const tcAttribute* pos = f.lemma->FindAttributeByName(L"POS");
  const tcAttribute* deep = f.te->FindAttributeByID(1);
  ASSERT_TRUE(pos && deep);
  EXPECT_EQ(e->GenerateXMLLeavingOut({}), e->GenerateXML(true, true, false));
  const std::wstring xml = e->GenerateXMLLeavingOut({pos, deep}, false);
  EXPECT_EQ(xml.find(L"noun"), std::wstring::npos) << tToUTF8(xml);
  EXPECT_EQ(xml.find(L"line1"), std::wstring::npos) << tToUTF8(xml);
  EXPECT_EQ(xml.find(L"POS="), std::wstring::npos) << tToUTF8(xml);
  EXPECT_NE(xml.find(L"a&lt;b &amp; &quot;c&quot;"), std::wstring::npos) << "the other fields stay";
  EXPECT_NE(xml.find(L"<raw>"), std::wstring::npos) << "and the content below";
  // The children's part parses back into another entry as it was written.
  const size_t open = xml.find(L'>'), close = xml.rfind(L"</");
  ASSERT_TRUE(open != std::wstring::npos && close != std::wstring::npos && open < close);
  const std::wstring children = xml.substr(open + 1, close - open - 1);
  tcEntry* copy = f.NewEntry(L"copy");
  EXPECT_EQ(copy->ParseXML(children, &f.doc, 0, nullptr), 0) << tToUTF8(children);
  EXPECT_EQ(copy->GenerateXMLChildren(false), children);
}

// The markup kept of what could not be read is written only where no field
// left out may be in it: not under an element with such a field (the
// translation), not where it holds a start tag of such an element (a
// translation kept whole under the notes); elsewhere it stays.
TEST(NodeXML, LeavingOutFieldsDropsTheErrorTextsThatMayHoldThem) {
  tsModelFixture f;
  tcEntry* e = RichEntry(f);
  const tcAttribute* pos = f.lemma->FindAttributeByName(L"POS");
  const tcAttribute* deep = f.te->FindAttributeByID(1);
  ASSERT_TRUE(pos && deep);
  std::vector<tcNode*> translations;
  e->FindDescendantsOfElementType(f.te->GetID(), translations);
  ASSERT_FALSE(translations.empty());
  translations[0]->AddChildLast(f.doc.AllocateErrorNode(PARSEERROR_BAD_TAG, L"under a hidden field"));
  std::vector<tcNode*> notes;
  e->FindDescendantsOfElementType(f.notes->GetID(), notes);
  ASSERT_FALSE(notes.empty());
  const std::wstring kept = L"<" + f.te->GetName() + L">inside a kept tag</" + f.te->GetName() + L">";
  notes[0]->AddChildLast(f.doc.AllocateErrorNode(PARSEERROR_BAD_TAG, kept));
  notes[0]->AddChildLast(f.doc.AllocateErrorNode(PARSEERROR_BAD_TAG, L"plain &amp; stray"));
  const std::wstring all = e->GenerateXMLLeavingOut({}, false);
  for (const wchar_t* text : {L"under a hidden field", L"inside a kept tag", L"plain &amp;amp; stray"})
    EXPECT_NE(all.find(text), std::wstring::npos) << tToUTF8(all);
  const std::wstring xml = e->GenerateXMLLeavingOut({deep}, false);
  EXPECT_EQ(xml.find(L"under a hidden field"), std::wstring::npos) << tToUTF8(xml);
  EXPECT_EQ(xml.find(L"inside a kept tag"), std::wstring::npos) << tToUTF8(xml);
  EXPECT_NE(xml.find(L"plain &amp;amp; stray"), std::wstring::npos) << "an error text no field hides stays";
  // A field of the entry itself left out: every such text in it may hold it.
  const std::wstring entryField = e->GenerateXMLLeavingOut({pos}, false);
  EXPECT_EQ(entryField.find(L"plain &amp;amp; stray"), std::wstring::npos) << tToUTF8(entryField);
}

TEST(NodeXML, RoundTripKeepsContentAndIDs) {
  tsModelFixture f;
  tcEntry* e = RichEntry(f);
  std::wstring xml = e->GenerateXMLChildren(true, false);
  std::wstring pretty = e->GenerateXMLChildren(true, true);
  // Parsing replaces the child nodes, so the comparison goes by IDs in tree order and not by
  // pointers. Text and CDATA nodes are left out of it.
  std::vector<uint32_t> before;
  std::vector<tcNode*> all;
  e->GetAllDescendants(all);
  for (tcNode* n : all)
    if (n->IsElementNode()) before.push_back(n->GetID());
  // Both forms are parsed into the same entry, one after the other, and both must give the compact
  // form again. White space that the pretty form adds must therefore not turn into content.
  for (const std::wstring& text : {xml, pretty}) {
    std::vector<tcNode*> added;
    EXPECT_EQ(e->ParseXML(text, &f.doc, 0, &added), 0) << tToUTF8(text);
    EXPECT_EQ(e->GenerateXMLChildren(true, false), xml);
    EXPECT_FALSE(added.empty());
  }
  std::vector<tcNode*> after;
  e->GetAllDescendants(after);
  std::vector<uint32_t> afterIDs;
  for (tcNode* n : after)
    if (n->IsElementNode()) afterIDs.push_back(n->GetID());
  EXPECT_EQ(afterIDs, before);
  // The reference still resolves to the entry and its sense.
  tcReferences* r = static_cast<tcReferences*>(e->GetNthDescendantOfClassKind(NODE_REFERENCES, 0));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetRefEntry(0), e);
  // The sense is looked up afresh because the node RichEntry made has been replaced. The ID passed
  // here is that of the element type, not of a node.
  EXPECT_EQ(r->GetRefSense(e->GetID(), 0), e->GetNthDescendantOfElementType(f.sense->GetID(), 0));
}

// A document's own attributes named like the node ID (a TBX "id", and the
// names that make way for it) stay apart from the node ID in node XML, with
// IDs or without: each value comes back under its own name and no node
// takes a document's number for its ID.
TEST(NodeXML, DocumentAttributesNamedLikeTheNodeIDStayApart) {
  tsModelFixture f;
  for (const wchar_t* name : {L"id", L"id-attribute", L"id-attribute-attribute", L"idx"}) f.sense->AddAttribute(name);
  tcEntry* e = f.NewEntry(L"bearing");
  tcNode* s = f.Add(e, f.sense);
  const struct {
    const wchar_t* name;
    const wchar_t* value;
  } values[] = {{L"id", L"76365"}, {L"id-attribute", L"c5"}, {L"id-attribute-attribute", L"7"}, {L"idx", L"x"}};
  for (const auto& v : values) s->SetAttributeSByName(v.name, v.value);
  const uint32_t senseID = s->GetID();
  for (bool withIDs : {true, false}) {
    SCOPED_TRACE(withIDs);
    const std::wstring xml = e->GenerateXMLChildren(withIDs, false);
    // Names move up by one suffix when written: the value 76365 of the document's "id" appears
    // under "id-attribute", which pushes c5 from there to "id-attribute-attribute". This happens
    // without node IDs too, so a reader need not know which form it was given.
    EXPECT_NE(xml.find(L" id-attribute=\"76365\""), std::wstring::npos) << tToUTF8(xml);
    EXPECT_NE(xml.find(L" id-attribute-attribute=\"c5\""), std::wstring::npos) << tToUTF8(xml);
    EXPECT_EQ(e->CheckXML(xml, &f.doc), 0) << tToUTF8(xml);
    EXPECT_EQ(e->ParseXML(xml, &f.doc), 0) << tToUTF8(xml);
    tcNode* back = e->GetNthDescendantOfElementType(f.sense->GetID(), 0);
    ASSERT_NE(back, nullptr);
    for (const auto& v : values) EXPECT_EQ(back->GetAttributeSByName(v.name), v.value) << tToUTF8(v.name);
    // Only XML that carries IDs can give the sense its old ID back; without them the ID may
    // differ, but it must still not be the document's 76365.
    if (withIDs) EXPECT_EQ(back->GetID(), senseID);
    EXPECT_NE(back->GetID(), 76365u);
    EXPECT_EQ(e->GenerateXMLChildren(withIDs, false), withIDs ? xml : e->GenerateXMLChildren(false, false));
  }
  // The names both ways.
  const std::pair<const wchar_t*, const wchar_t*> names[] = {
      {L"id", L"id-attribute"}, {L"id-attribute", L"id-attribute-attribute"}, {L"idx", L"idx"},
      {L"ID", L"ID"},           {L"id-attributes", L"id-attributes"},         {L"lemma", L"lemma"}};
  // Each pair is checked in both directions, so the mapping must be reversible. Only the exact
  // lower-case "id", with or without "-attribute" suffixes, is shifted; "ID", "idx" and
  // "id-attributes" merely resemble it and stay as they are.
  for (const auto& n : names) {
    EXPECT_EQ(tNodeXMLAttributeName(n.first), n.second);
    EXPECT_EQ(tDocumentAttributeName(n.second), n.first);
  }
  // A bare "id" has no suffix to take off, so it comes back unchanged. This direction alone is
  // tested, since writing "id" gives "id-attribute".
  EXPECT_EQ(tDocumentAttributeName(L"id"), L"id");
}

// The node XML the program reads back itself (clipboard, undo, the XML
// editor, the server) loses nothing: carriage returns, tabs, controls,
// characters XML cannot hold and astral characters come back from its own
// parser in attribute values, text and CDATA alike.
TEST(NodeXML, OwnFormRoundTripLosesNoCharacter) {
  // Makes a one-character string from a number. A hex escape inside a literal would also swallow
  // following letters such as b or c, as these are hex digits.
  auto ch = [](uint32_t v) { return std::wstring(1, static_cast<wchar_t>(v)); };
  const std::wstring texts[] = {
      L"cr\rlf\ncrlf\r\ntab\t end",
      L"a" + ch(0x01) + L"b" + ch(0x1F) + ch(0x0B) + L"c",
      ch(0xFFFE) + L"x" + ch(0xFFFF),
      L"\U0001F375 \U00010348 \u00E9",
      L"<a & \"b\" 'c'> ]]>",
      L"\r" + ch(0x02) + L"\t\U0001F375\r\n",
  };
  for (const std::wstring& text : texts) {
    SCOPED_TRACE(tToUTF8(text));
    tsModelFixture f;
    tcEntry* e = f.NewEntry(L"e");
    tcNode* te = f.Add(f.Add(e, f.sense), f.te);
    te->SetAttributeSByID(1, text);
    tcNode* notes = f.Add(e, f.notes);
    notes->AddChildLast(f.doc.AllocateTextNodeWithValue(text));
    tcNode* cdata = f.Add(e, f.notes);
    cdata->AddChildLast(f.doc.AllocateCDataNode(text));
    for (bool pretty : {false, true}) {
      const std::wstring xml = e->GenerateXMLChildren(true, pretty);
      // The error count is not checked here, because texts with characters unfit for XML are
      // expected to produce error nodes. What counts is that the next writing equals the first.
      e->ParseXML(xml, &f.doc, 0, nullptr);
      EXPECT_EQ(e->GenerateXMLChildren(true, pretty), xml);
      // Read back: the attribute, and the characters of the text and CDATA
      // children in order (an unfit character of a text comes back as an
      // error node holding it).
      tcNode* teBack = e->GetNthDescendantOfElementType(f.te->GetID(), 0);
      ASSERT_NE(teBack, nullptr);
      EXPECT_EQ(teBack->GetAttributeSByID(1), text);
      // The first notes element holds the text node and the second the CDATA node, in the order
      // they were added above.
      for (int k : {0, 1}) {
        tcNode* n = e->GetNthDescendantOfElementType(f.notes->GetID(), k);
        ASSERT_NE(n, nullptr);
        std::wstring back;
        // The content may come back split over several children, so their texts are joined before
        // comparing. Error nodes are read through tcText as well, which lets an unfit character
        // count as part of the text.
        for (tcNode* c : n->GetChildren()) back += static_cast<const tcText*>(c)->GetTextW();
        EXPECT_EQ(back, text) << "notes " << k;
      }
    }
  }
}

TEST(NodeXML, BadMarkupBecomesErrorNodes) {
  tsModelFixture f;
  struct Case {
    std::wstring xml;
    // The expected codes in tree order. One mistake can give two: an open comment in Notes also
    // swallows the end tag, so the element is reported as unclosed after it. An entity declared in
    // a DOCTYPE is not taken up, so its use is reported as unknown besides the DOCTYPE itself.
    std::vector<int> codes;
  } cases[] = {
      {L"<Sense><TE TE=\"x\"></TE>", {PARSEERROR_UNCLOSED_ELEMENT}},
      {L"<Sense></TE></Sense>", {PARSEERROR_MISMATCHED_END_TAG}},
      {L"</Sense>", {PARSEERROR_UNEXPECTED_END_TAG}},
      {L"<Bogus a=\"1\"><Sense></Sense></Bogus>", {PARSEERROR_UNKNOWN_ELEMENT}},
      {L"<Sense Nope=\"1\"></Sense>", {PARSEERROR_UNKNOWN_ATTRIBUTE}},
      {L"<Sense Number></Sense>", {PARSEERROR_BAD_ATTRIBUTE_SYNTAX}},
      {L"<Sense Number=1></Sense>", {PARSEERROR_MISSING_QUOTE}},
      {L"<Sense Number=\"1\" Number=\"2\"></Sense>", {PARSEERROR_DUPLICATE_ATTRIBUTE}},
      {L"<Notes>&nope;</Notes>", {PARSEERROR_UNKNOWN_ENTITY}},
      {L"<Notes>&#xZZ;</Notes>", {PARSEERROR_BAD_CHARACTER_REFERENCE}},
      {L"<Sense>loose text</Sense>", {PARSEERROR_TEXT_NOT_ALLOWED}},
      {L"<Lemma POS=\"nounish\"></Lemma>", {PARSEERROR_BAD_LIST_VALUE}},
      {L"<Notes><!-- open", {PARSEERROR_BAD_COMMENT, PARSEERROR_UNCLOSED_ELEMENT}},
      {L"<Notes><![CDATA[open</Notes>", {PARSEERROR_BAD_CDATA, PARSEERROR_UNCLOSED_ELEMENT}},
      {L"<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><Notes>&e;</Notes>",
       {PARSEERROR_DOCTYPE_NOT_ALLOWED, PARSEERROR_UNKNOWN_ENTITY}},
      {L"<?pi never", {PARSEERROR_BAD_PROCESSING_INSTRUCTION}},
      {L"<Sense id=\"abc\"></Sense>", {PARSEERROR_BAD_ID}},
      {L"<Notes>a\x01b</Notes>", {PARSEERROR_INVALID_CHARACTER}},
      {L"<Sense", {PARSEERROR_UNEXPECTED_EOF}},
      {L"<Notes>a < b</Notes>", {PARSEERROR_BAD_TAG}},
  };
  for (const Case& c : cases) {
    // A new entry for each case keeps the errors of one case out of the next.
    tcEntry* e = f.NewEntry(L"e");
    int n = e->ParseXML(c.xml, &f.doc, 0, nullptr);
    EXPECT_EQ(ErrorCodes(e), c.codes) << tToUTF8(c.xml);
    // ParseXML returns the number of errors, which must match the error nodes found in the tree.
    EXPECT_EQ(n, (int)c.codes.size()) << tToUTF8(c.xml);
  }
  // Deep nesting is cut off instead of overflowing the stack.
  std::wstring deep;
  // None of the 5000 elements is closed, so other errors may come along with the depth error. The
  // checks below therefore ask only for a positive count and for one PARSEERROR_TOO_DEEP.
  for (int i = 0; i < 5000; ++i) deep += L"<Sense>";
  tcEntry* e = f.NewEntry(L"deep");
  EXPECT_GT(e->ParseXML(deep, &f.doc, 0, nullptr), 0);
  std::vector<int> codes = ErrorCodes(e);
  EXPECT_NE(std::find(codes.begin(), codes.end(), (int)PARSEERROR_TOO_DEEP), codes.end());
}

// A check given a lack notes the element types and fields the markup
// names and the structure lacks (a name the structure would refuse stays
// an error), where each type goes, whether it holds text, and counts only
// the other errors; the nodes inside the new types' elements are shown to
// the visit. The structure itself stays as it was.
TEST(NodeXML, ACheckNotesWhatTheStructureLacks) {
  tsModelFixture f;
  tcEntry* e = f.NewEntry(L"e");
  tcNode* notes = f.Add(e, f.notes);
  notes->AddChildLast(f.doc.AllocateTextNodeWithValue(L"old"));
  tcNode* text = notes->GetChild(0);
  struct Case {
    const char* name;
    tcNode* into;
    std::wstring xml;
    std::wstring types;  // name[fields]+ where it takes text, in the order met
    std::wstring places, fields;
    int errors;
    int visited;  // element nodes of known types the parse makes
  } const cases[] = {
      {"new types in new types", e, L"<Usage kind=\"x\">the <Hi>bank</Hi></Usage>", L"Usage[kind]+ Hi[]+",
       L"Lemma>Usage Usage>Hi", L"", 0, 0},
      {"a known type's new field", e, L"<Sense Style=\"a\"><TE TE=\"x\"></TE></Sense>", L"", L"", L"Sense/Style", 0, 2},
      {"known nodes inside a new one", e, L"<New id=\"77\"><Sense Nope=\"1\"></Sense>  </New>", L"New[]",
       L"Lemma>New New>Sense", L"Sense/Nope", 0, 1},
      {"the fields of a type met twice", e, L"<New a=\"1\"/><New b=\"2\"><![CDATA[x]]></New>", L"New[a,b]+",
       L"Lemma>New", L"", 0, 0},
      {"other errors still count", e, L"<New><Notes>&nope;</Notes></New>", L"New[]", L"Lemma>New New>Notes", L"", 1, 1},
      {"a reserved name", e, L"<xmlthing><Inner/></xmlthing>", L"", L"", L"", 1, 0},
      {"a field a type may not take", e, L"<New xmlns=\"u\"></New>", L"New[]", L"Lemma>New", L"", 1, 0},
      {"beside a text node", text, L"more <New>b</New>", L"New[]+", L"Notes>New", L"", 0, 0},
  };
  const int typesBefore = f.doc.GetDTD()->GetNumElements();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tsStructureLack lack;
    int visited = 0;
    const int errors = tCheckNodeXML(c.into, c.xml, &f.doc, nullptr, [&](const tcNode*, uint32_t) { ++visited; }, &lack);
    std::wstring types, places, fields;
    for (const auto& t : lack.types) {
      std::wstring list;
      for (const std::wstring& field : t.fields) list += (list.empty() ? L"" : L",") + field;
      types += (types.empty() ? L"" : L" ") + t.name + L"[" + list + L"]" + (t.text ? L"+" : L"");
    }
    for (const auto& p : lack.places) places += (places.empty() ? L"" : L" ") + p.first + L">" + p.second;
    for (const auto& p : lack.fields) fields += (fields.empty() ? L"" : L" ") + p.first + L"/" + p.second;
    EXPECT_EQ(c.types, types);
    EXPECT_EQ(c.places, places);
    EXPECT_EQ(c.fields, fields);
    EXPECT_EQ(c.errors, errors);
    EXPECT_EQ(c.visited, visited);
    // Without a lack, what it lacks are errors.
    if (!lack.Empty() && errors == 0) EXPECT_GT(c.into->CheckXML(c.xml, &f.doc), 0);
  }
  EXPECT_EQ(typesBefore, f.doc.GetDTD()->GetNumElements());
  EXPECT_EQ(L"old", static_cast<tcText*>(text)->GetTextW());
}

// Where each error node stands and the raw text it keeps (what the XML
// view shows and writes back): the whole tree parsed, as
// Element[attr=value](children), 'text', <![CDATA[...]]> and !code:raw.
TEST(NodeXML, ErrorNodesKeepTheirRawTextWhereTheyStand) {
  tsModelFixture f;
  // Held in a std::function so that it can call itself for the children; a lambda stored with auto
  // could not name itself in its own body.
  std::function<std::wstring(const tcNode*)> shape = [&](const tcNode* n) {
    std::wstring out;
    for (const tcNode* c : n->GetChildren()) {
      if (!out.empty()) out += L",";
      if (c->GetClassType() == NODE_ERROR)
        out += L"!" + std::to_wstring(static_cast<const tcErrorNode*>(c)->GetErrorType()) + L":" +
               static_cast<const tcText*>(c)->GetTextW();
      else if (c->GetClassType() == NODE_CDATA)
        out += L"<![CDATA[" + static_cast<const tcText*>(c)->GetTextW() + L"]]>";
      else if (c->GetClassType() == NODE_TEXTNODE)
        out += L"'" + static_cast<const tcText*>(c)->GetTextW() + L"'";
      else {
        // Attributes are listed in the order the element type defines them, not as written, and
        // only those that are set.
        out += c->GetElementName();
        if (c->GetElement())
          for (int a = 0; a < c->GetElement()->GetNumAttributes(); ++a)
            if (c->HasAttribute(c->GetElement()->GetAttribute(a)->GetID()))
              out += L"[" + c->GetElement()->GetAttribute(a)->GetName() + L"=" +
                     c->GetAttributeS(c->GetElement()->GetAttribute(a)) + L"]";
        if (c->GetNumChildren() > 0) out += L"(" + shape(c) + L")";
      }
    }
    return out;
  };
  struct tsCase {
    const wchar_t* xml;
    const wchar_t* tree;
  };
  // Bad attributes become the first children of their element, grouped otherwise than written:
  // Nope (4) stands before the repeated Number (7) that precedes it in the source. A missing end
  // tag is kept as an error inside the element it should have closed. An unknown element is kept
  // whole as raw text, so the Notes inside Bogus does not become a node.
  const tsCase cases[] = {
      {L"<Sense Number=\"1\" Number='2' Nope=\"x\" Bare Un=quoted>a</Sense>",
       L"Sense[Number=1](!4:Nope=\"x\",!7:Number='2',!5:Bare ,!6:Un=quoted,!13:a)"},
      {L"<Notes>one<!-- gone -->two<![CDATA[<raw>]]>three<?pi x?>four</Notes>",
       L"Notes('one','two',<![CDATA[<raw>]]>,'three','four')"},
      {L"<Sense><Notes>x</Sense>y",
       L"Sense(Notes('x',!8:</Notes>)),!13:y"},
      {L"<Notes>a</Bogus>b</Notes></Notes>",
       L"Notes('a',!9:</Bogus>,'b'),!10:</Notes>"},
      {L"<Notes>a</Notes  >< b",
       L"Notes('a'),!2:<,!13: b"},
      {L"<Notes>&lt;&#65;&#x42;&bad;&#0;</Notes>",
       L"Notes('<AB',!11:&bad;,!12:&#0;)"},
      {L"<Sense Number=\"1&amp;2\" TE=\"open",
       L"!1:<Sense Number=\"1&amp;2\" TE=\"open"},
      {L"<Sense Number=\"a<b\">t</Sense>",
       L"!2:<Sense Number=\"a<b\">,!13:t,!10:</Sense>"},
      {L"<Bogus x=\"1\">in <Notes>side</Notes></Bogus><Notes>after</Notes>",
       L"!3:<Bogus x=\"1\">in <Notes>side</Notes></Bogus>,Notes('after')"},
      {L"<Sense/><Notes/>",
       L"Sense,Notes"},
      {L"<Sense =\"x\">",
       L"!2:<Sense =\"x\">"},
      {L"<!DOCTYPE a [<!ENTITY b \"c\">]>x<Notes>y</Notes>",
       L"!19:<!DOCTYPE a [<!ENTITY b \"c\">]>,!13:x,Notes('y')"},
      {L"</ >z",
       L"!10:</ >,!13:z"},
  };
  for (const tsCase& c : cases) {
    tcEntry* e = f.NewEntry(L"e");
    e->ParseXML(c.xml, &f.doc, 0, nullptr);
    EXPECT_EQ(tToUTF8(shape(e)), tToUTF8(c.tree)) << tToUTF8(c.xml);
  }
}

TEST(NodeXML, ParseReplacesFromFirstChildAndReportsDeletions) {
  tsModelFixture f;
  tcEntry* e = f.NewEntry(L"e");
  tcNode* keep = f.Add(e, f.sense);
  tcNode* gone = f.Add(e, f.notes);
  tcNodeSet set;
  set.AddNode(keep);
  set.AddNode(gone);
  std::vector<tcNode*> added;
  // The 1 is the index of the first child to replace: keep at index 0 stays, gone is deleted, and
  // the two new elements make three children.
  e->ParseXML(L"<Notes>new</Notes><Notes>two</Notes>", &f.doc, 1, &added);
  EXPECT_TRUE(set.NodeInSet(keep));
  EXPECT_TRUE(set.NodeNotInSet(gone));
  EXPECT_EQ(e->GetNumChildren(), 3);
  // Only the top nodes of the parsed text are reported; the text nodes inside the two Notes are
  // not counted.
  EXPECT_EQ(added.size(), 2u);
  EXPECT_EQ(added[1]->GetText(), L"two");
  // Text node: markup after the text becomes following siblings.
  tcNode* notes = added[0];
  tcText* t = static_cast<tcText*>(notes->GetChild(0));
  // Here the parse starts from a text node. The node itself survives with the leading text, so t
  // can still be used afterwards.
  t->ParseXML(L"plain <Notes>inner</Notes>", &f.doc, 0, nullptr);
  EXPECT_EQ(t->GetTextW(), L"plain ");
  EXPECT_EQ(notes->GetNumChildren(), 2);
  EXPECT_EQ(notes->GetChild(1)->GetText(), L"inner");
}

// A parse in place of some children replaces only those: the children
// before and after them stay the same nodes, in their places, and a node
// parsed with the ID of one it replaces keeps it.
TEST(NodeXML, ParseInPlaceOfSomeChildrenLeavesTheOthers) {
  struct tsCase {
    int first, count;
    const wchar_t* xml;
    std::vector<std::wstring> after;  // the children: kept ones by letter, parsed ones as Notes:text
  };
  const tsCase cases[] = {
      {1, 2, L"<Notes>x</Notes>", {L"A", L"Notes:x", L"D"}},
      {1, 1, L"<Notes>x</Notes><Notes>y</Notes>", {L"A", L"Notes:x", L"Notes:y", L"C", L"D"}},
      {2, 0, L"<Notes>x</Notes>", {L"A", L"B", L"Notes:x", L"C", L"D"}},
      {0, 4, L"", {}},
      {3, 9, L"<Notes>x</Notes>", {L"A", L"B", L"C", L"Notes:x"}},
      {2, -1, L"<Notes>x</Notes>", {L"A", L"B", L"Notes:x"}},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "+" << c.count << " " << tToUTF8(c.xml));
    tsModelFixture f;
    tcEntry* e = f.NewEntry(L"e");
    std::map<const tcNode*, std::wstring> letters;
    tcNodeSet kept;
    for (const wchar_t* l : {L"A", L"B", L"C", L"D"}) {
      tcNode* n = f.Add(e, f.notes);
      n->AddChildLast(f.doc.AllocateTextNodeWithValue(l));
      letters[n] = l;
      kept.AddNode(n);
    }
    std::vector<tcNode*> added;
    e->ParseXMLInPlaceOf(c.xml, &f.doc, c.first, c.count, &added);
    std::vector<std::wstring> after;
    for (const tcNode* n : e->GetChildren())
      after.push_back(letters.count(n) && kept.NodeInSet(n) ? letters[n] : L"Notes:" + n->GetText());
    EXPECT_EQ(c.after, after);
    for (const auto& l : letters)
      EXPECT_EQ(std::count(after.begin(), after.end(), l.second) == 1, kept.NodeInSet(l.first))
          << tToUTF8(l.second) << ": a child replaced is reported gone, one kept is not";
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const std::wstring& a) { return a.size() > 1; }),
              static_cast<long>(added.size()));
  }
  tsModelFixture f;
  tcEntry* e = f.NewEntry(L"e");
  tcNode* a = f.Add(e, f.notes);
  tcNode* b = f.Add(e, f.notes);
  tcNode* c = f.Add(e, f.notes);
  const uint32_t bID = b->GetID();
  e->ParseXMLInPlaceOf(L"<Notes id=\"" + std::to_wstring(bID) + L"\">new</Notes>", &f.doc, 1, 1);
  ASSERT_EQ(3, e->GetNumChildren());
  EXPECT_EQ(a, e->GetChild(0));
  EXPECT_EQ(bID, e->GetChild(1)->GetID()) << "the node parsed keeps the ID of the one it replaced";
  EXPECT_EQ(L"new", e->GetChild(1)->GetText());
  EXPECT_EQ(c, e->GetChild(2));
}

TEST(Query, PathSubset) {
  tsModelFixture f;
  tcEntry* e = f.NewEntry(L"head");
  tcNode* s1 = f.Add(e, f.sense);
  tcNode* s2 = f.Add(e, f.sense);
  f.Add(s1, f.te)->SetAttributeSByID(1, L"one");
  f.Add(s2, f.te)->SetAttributeSByID(1, L"two");
  f.Add(s2, f.te)->SetAttributeSByID(1, L"three");
  tcNode* notes = f.Add(e, f.notes);
  notes->SetOwnText(L"note text");
  struct {
    const tcNode* node;
    const wchar_t* q;
    const wchar_t* expect;
  } cases[] = {
      {e, L"@LemmaSign", L"head"},
      {e, L"/Sense[2]/TE[2]/@TE", L"three"},
      {e, L"Sense/TE/@TE", L"one"},
      {e, L"/*[3]/", L"note text"},
      {e, L"/Notes/text()", L"note text"},
      {notes, L"/", L"note text"},
      {notes, L"text()", L"note text"},
      {notes, L"../@LemmaSign", L"head"},
      {e, L"/Sense[3]/TE/@TE", L""},
      {e, L"/Missing", L""},
      {e, L"/Sense[0]", L""},
      {e, L"/Sense[x]", L""},
      {e, L"@LemmaSign/Sense", L""},
      {e, L"/bad name/", L""},
  };
  for (auto& c : cases) EXPECT_EQ(tQuery(c.node, c.q), c.expect) << tToUTF8(c.q);
  std::vector<tcNode*> nodes;
  // Unlike tQuery, this collects every match: one TE from the first sense and two from the second.
  EXPECT_TRUE(tQueryNodes(e, L"/Sense/TE", nodes));
  EXPECT_EQ(nodes.size(), 3u);
  EXPECT_EQ(tQueryS(s2, L"TE[1]/@TE"), L"two");
}

// A step up gives each parent once, however many of its children were
// selected: a path that goes down to every child and back up again and
// again selects what it selected before (the copies doubled with every
// such pair of steps, so a short path of a style or script took for ever).
TEST(Query, StepUpSelectsEachParentOnce) {
  tsModelFixture f;
  tcEntry* e = f.NewEntry(L"head");
  for (int i = 0; i < 4; ++i) f.Add(f.Add(e, f.sense), f.te);
  std::wstring downAndUp;
  for (int i = 0; i < 8; ++i) downAndUp += L"*/../";
  const struct {
    std::wstring q;
    size_t selected;
  } cases[] = {
      {L"*/..", 1},
      {L"Sense/TE/../..", 1},
      {L"Sense/TE/..", 4},
      {downAndUp + L"Sense", 4},
      {downAndUp + L"@LemmaSign", 1},
  };
  for (const auto& c : cases) {
    std::vector<tcNode*> nodes;
    ASSERT_TRUE(tQueryNodes(e, c.q, nodes)) << tToUTF8(c.q);
    EXPECT_EQ(c.selected, nodes.size()) << tToUTF8(c.q);
  }
  EXPECT_EQ(L"head", tQuery(e, downAndUp + L"@LemmaSign"));
  // A path of many steps is read once.
  std::wstring many;
  for (int i = 0; i < 20000; ++i) many += L"./";
  EXPECT_EQ(L"head", tQuery(e, many + L"@LemmaSign"));
}

TEST(JSON, RoundTripAndErrors) {
  tsModelFixture f;
  tcEntry* e = RichEntry(f);
  std::wstring json = tGenerateJSON(e);
  EXPECT_EQ(json.compare(0, 6, L"{\"id\":"), 0);
  // Into a second section: IDs in use are renumbered, content equal.
  tcLanguage* other = f.doc.GetDictionary()->AddLanguage(L"Other");
  tcParseToDocTreeJSON p;
  // A negative result means success; zero or more is the offset of an error, so 0 must not be
  // taken for success.
  EXPECT_LT(p.Parse(json, other, &f.doc), 0);
  ASSERT_NE(p.GetFirstNode(), nullptr);
  EXPECT_NE(p.GetFirstNode()->GetID(), e->GetID());
  EXPECT_EQ(p.GetFirstNode()->GenerateXML(false, true, false), e->GenerateXML(false, true, false));
  tsCompareContext cmp;
  EXPECT_TRUE(e->CompareTree(p.GetFirstNode(), cmp));
  struct {
    const wchar_t* text;
    // Where parsing failed, counted from 0. The first text is 8 characters long, so 8 is its end,
    // where another key was due; in "[1,]" 3 is the closing bracket; after the bad escape, 12 is
    // the character following the q. An unknown element is reported at 0, the start of its object.
    long offset;
  } bad[] = {{L"{\"id\":1,", 8}, {L"[1,]", 3}, {L"{\"text\":\"a\\q\"}", 12}, {L"{} x", 3}, {L"{\"element\":\"Nope\"}", 0}};
  for (auto& b : bad) {
    // The section already holds the entry parsed above, so the count is taken before each attempt.
    // A failed parse must leave no partial entry behind.
    int before = other->GetNumChildren();
    EXPECT_EQ(p.Parse(b.text, other, &f.doc), b.offset) << tToUTF8(b.text);
    EXPECT_EQ(other->GetNumChildren(), before);
  }
}
