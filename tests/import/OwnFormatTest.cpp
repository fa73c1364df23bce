// The own XML format: files written by the core "xml" exporter load back
// unchanged (structure, lists, style sets, data and cross-references).
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "ImportTestSupport.h"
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
  CXMLImporter io;
  return run.Run(doc, io, xml);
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
  tsTermbase() {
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

}  // namespace
