// The styles an import's end gives a new document, on files shaped like the
// ones users bring: which element types take their children inline in
// their text is what the document's nodes say, every type looked at, and a
// memory's or a bilingual file's styles come out the same whether the end's
// steps share what was learnt of the tree or each learns it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ImportTestSupport.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Styles.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"

namespace {

enum class Kind { TBX, TMX, XLIFF };

// An export of the older TBX form as a vendor's tool writes it: terms in
// ntig with a termGrp, definitions in descripGrp, no whitespace at all.
const char kVendor[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><martif type="TBX" xml:lang="en-US"><martifHeader><fileDesc>)"
    R"(<sourceDesc><p>Terminology export</p></sourceDesc></fileDesc></martifHeader><text><body>)"
    R"(<termEntry id="1001"><descripGrp><descrip type="subjectField">Networking</descrip></descripGrp>)"
    R"(<langSet xml:lang="en-US"><descripGrp><descrip type="definition">A device that forwards packets.</descrip>)"
    R"(</descripGrp><ntig><termGrp><term>router</term><termNote type="partOfSpeech">noun</termNote></termGrp>)"
    R"(<admin type="productSubset">Server</admin></ntig></langSet><langSet xml:lang="de-DE"><ntig><termGrp>)"
    R"(<term>Router</term><termNote type="partOfSpeech">noun</termNote></termGrp></ntig></langSet></termEntry>)"
    R"(<termEntry id="1002"><langSet xml:lang="en-US"><ntig><termGrp><term>switch</term></termGrp></ntig></langSet>)"
    R"(<langSet xml:lang="de-DE"><ntig><termGrp><term>Switch</term></termGrp></ntig></langSet></termEntry>)"
    R"(</body></text></martif>)";

// A published collection in the current form, indented two spaces a level.
const char kCollection[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<tbx type="TBX-Basic" style="dca" xml:lang="en" xmlns="urn:iso:std:iso:30042:ed-2">
  <tbxHeader>
    <fileDesc>
      <titleStmt><title>Glossary</title></titleStmt>
      <sourceDesc><p>Published terminology</p></sourceDesc>
    </fileDesc>
  </tbxHeader>
  <text>
    <body>
      <conceptEntry id="27">
        <langSec xml:lang="en">
          <descrip type="definition">A list of the words of a field with their meanings.</descrip>
          <termSec>
            <term>glossary</term>
            <termNote type="partOfSpeech">noun</termNote>
          </termSec>
        </langSec>
        <langSec xml:lang="de">
          <termSec>
            <term>Glossar</term>
            <termNote type="partOfSpeech">noun</termNote>
          </termSec>
        </langSec>
      </conceptEntry>
    </body>
  </text>
</tbx>
)";

// A termbase as a desktop tool exports it: an indented older form with
// notes, contexts holding inline marks, a second term in a language set.
const char kGenerated[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<martif type="TBX-Basic" xml:lang="en">
  <martifHeader>
    <fileDesc><titleStmt><title>Product terms</title><note>Reviewed</note></titleStmt>
      <sourceDesc><p>Export</p></sourceDesc></fileDesc>
    <encodingDesc><p type="XCSURI">TBXBasicXCSV02.xcs</p></encodingDesc>
  </martifHeader>
  <text>
    <body>
      <termEntry id="c1">
        <descrip type="subjectField">Software</descrip>
        <note>Checked against the manual.</note>
        <langSet xml:lang="en">
          <descrip type="definition">To keep a file on disk.</descrip>
          <tig>
            <term id="t1">save</term>
            <termNote type="partOfSpeech">verb</termNote>
            <admin type="administrativeStatus">preferredTerm-admn-sts</admin>
            <descrip type="context">Press <hi type="bold">Save</hi> before you close the window.</descrip>
          </tig>
          <tig>
            <term id="t2">store</term>
          </tig>
        </langSet>
        <langSet xml:lang="fr">
          <tig><term id="t3">enregistrer</term></tig>
        </langSet>
      </termEntry>
    </body>
  </text>
</martif>
)";

// A memory converted from message catalogues: units indented, the segment
// on a line of its own, codes now and then, a translator's note.
const char kCatalogue[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4">
  <header creationtool="po2tmx" creationtoolversion="3.8" datatype="PlainText" segtype="sentence" adminlang="en" srclang="en" o-tmf="UTF-8"/>
  <body>
    <tu>
      <tuv xml:lang="en">
        <seg>&amp;Open File…</seg>
      </tuv>
      <tuv xml:lang="de">
        <seg>Datei ö&amp;ffnen…</seg>
      </tuv>
    </tu>
    <tu>
      <note>Shown in the status bar</note>
      <tuv xml:lang="en">
        <seg>Saved <bpt i="1">&lt;b&gt;</bpt>%s<ept i="1">&lt;/b&gt;</ept> to disk.<ph x="2">&lt;br/&gt;</ph></seg>
      </tuv>
      <tuv xml:lang="ja">
        <seg><bpt i="1">&lt;b&gt;</bpt>%s<ept i="1">&lt;/b&gt;</ept>を保存しました。</seg>
      </tuv>
    </tu>
  </body>
</tmx>
)";

const char kXLIFF[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2">
  <file original="help.html" source-language="en" target-language="fr" datatype="html">
    <body>
      <trans-unit id="1">
        <source>Click <g id="1" ctype="bold">here <x id="2" ctype="lb"/>now</g> or <ph id="4" ctype="image">&lt;img/&gt;</ph> there.</source>
        <target xml:lang="fr">Cliquez <g id="1" ctype="bold">ici</g> maintenant.</target>
        <note>Button label</note>
      </trans-unit>
    </body>
  </file>
</xliff>
)";

struct tsShape {
  const char* name;
  Kind kind;
  const char* file;
};
const tsShape kShapes[] = {
    {"vendor's export", Kind::TBX, kVendor},   {"collection", Kind::TBX, kCollection},
    {"generated", Kind::TBX, kGenerated},      {"catalogue memory", Kind::TMX, kCatalogue},
    {"bilingual file", Kind::XLIFF, kXLIFF},
};

std::unique_ptr<tcXMLImporter> ImporterFor(Kind kind) {
  switch (kind) {
    case Kind::TBX: return std::make_unique<tcTBXImporter>();
    case Kind::TMX: return std::make_unique<tcTMXImporter>();
    case Kind::XLIFF: return std::make_unique<tcXLIFFImporter>();
  }
  return nullptr;
}

// What the document's nodes say, looked at one by one: the element types
// holding text of their own beside their children, and those with nodes.
struct tsTypesSeen {
  std::map<uint32_t, bool> withText;  // type: a node of it holds text
};
void LookAt(const tcNode* n, tsTypesSeen& seen) {
  if (!n->IsElementNode()) return;
  bool text = false;
  for (const tcNode* c : n->GetChildren())
    if (c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA))
      text = text || tPercentMarkupToText(static_cast<const tcText*>(c)->GetTextW()).find_first_not_of(L" \t\r\n") !=
                         std::wstring::npos;
  bool& known = seen.withText[n->GetElementTypeID()];
  known = known || (text && n->GetElement() && n->GetElement()->AllowsPCDATA());
  for (const tcNode* c : n->GetChildren()) LookAt(c, seen);
}

// Whether the type takes its children inline, by that look: it takes text,
// holds no entry's structure, and has no nodes or one with text.
bool HoldsByLook(const tcDocument& doc, const tcElement* e, const tsTypesSeen& seen) {
  if (!e->AllowsPCDATA()) return false;
  for (int s = 0; s < doc.GetNumSections(); ++s) {
    const tcElement* section = doc.GetSection(s)->GetElement();
    if (!section) continue;
    if (section == e) return false;
    for (const tcChildRelation& r : section->GetChildren())
      if (r.pElement == e) return false;
  }
  for (const tcAttributeDesc& d : tFindSpecialAttributes(doc.GetDTD(), SPECIAL_TERM_TERM))
    if (d.element_id == e->GetID()) return false;
  const auto it = seen.withText.find(e->GetID());
  return it == seen.withText.end() || it->second;
}

// What the set's order says of each child type, attribute and the text of
// the element type: placed or not, and shown or not ("-" not placed).
std::string Placed(const tcStyles& set, const tcElement* e) {
  const tcElementOrderItems* o = set.GetOrder().GetOrderElement((int32_t)e->GetID());
  const auto at = [&](int k) {
    const tcOrderItem* item = o ? o->GetOrderItem(k) : nullptr;
    return std::string(!item ? "-" : item->IsVisible() ? "shown" : "hidden");
  };
  std::string out;
  for (const tcChildRelation& r : e->GetChildren())
    if (r.pElement) out += tToUTF8(r.pElement->GetName()) + ":" + at(o ? o->FindIndexElement((int32_t)r.pElement->GetID()) : -1) + " ";
  for (int k = 0; k < e->GetNumAttributes(); ++k)
    out += "@" + tToUTF8(e->GetAttribute(k)->GetName()) + ":" +
           at(o ? o->FindIndexAttribute((int32_t)e->GetAttribute(k)->GetID()) : -1) + " ";
  return out + "text:" + at(o ? o->FindIndexPCDATA() : -1);
}

class ImportEndStyles : public ::testing::Test {
 protected:
  void SetUp() override { tApp()->SetNoUserInteraction(true); }
  void TearDown() override { tApp()->SetNoUserInteraction(false); }
};

TEST_F(ImportEndStyles, InlineHoldersAreWhatTheNodesSayOnEveryShape) {
  for (const tsShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    tcDocument doc;
    std::unique_ptr<tcXMLImporter> io = ImporterFor(shape.kind);
    tsImportRun run;
    ASSERT_EQ(0, run.Run(doc, *io, shape.file)) << run.ErrorText();
    tsTypesSeen seen;
    ASSERT_NE(nullptr, doc.GetDocumentRoot());
    LookAt(doc.GetDocumentRoot(), seen);
    tcInlineHolders holders(&doc);
    int holding = 0, notHolding = 0;
    for (int i = 0; i < doc.GetDTD()->GetNumElements(); ++i) {
      const tcElement* e = doc.GetDTD()->GetElement(i);
      const bool expected = HoldsByLook(doc, e, seen);
      EXPECT_EQ(expected, holders.Holds(e)) << tToUTF8(e->GetName());
      (expected ? holding : notHolding) += e->AllowsPCDATA() ? 1 : 0;
    }
    // Every shape has fields holding their marks in their text; a
    // termbase's groups take text too and hold none of their own.
    EXPECT_GT(holding, 0);
    if (shape.kind == Kind::TBX) EXPECT_GT(notHolding, 0);
  }
}

// The end of a memory's or a bilingual file's import places the codes and
// inline elements and gives the defaults with one look at the tree; the
// same steps each looking again give the same set, element type by type.
TEST_F(ImportEndStyles, OneLookServesEveryStepOfTheEnd) {
  for (const tsShape& shape : kShapes) {
    if (shape.kind == Kind::TBX) continue;
    SCOPED_TRACE(shape.name);
    tcDocument doc;
    std::unique_ptr<tcXMLImporter> io = ImporterFor(shape.kind);
    tsImportRun run;
    ASSERT_EQ(0, run.Run(doc, *io, shape.file)) << run.ErrorText();
    ASSERT_GT(doc.GetNumStyleSets(), 0);
    tcStyles* again = new tcStyles(doc.GetStyleSet(0)->GetName());
    doc.AddStyleSet(again);
    tCreateDefaultStyles(&doc, again);
    for (const wchar_t* code : {L"bpt", L"ept", L"it", L"ut", L"ph"})
      tPlaceAsNativeCode(*again, doc.GetDTD()->FindElementByName(code));
    tPlaceInlineElementsInText(&doc, *again);
    tPlaceOutOfSight(*again, doc.GetDTD()->FindElementByName(L"originalData"));
    for (int i = 0; i < doc.GetDTD()->GetNumElements(); ++i) {
      const tcElement* e = doc.GetDTD()->GetElement(i);
      EXPECT_EQ(Placed(*doc.GetStyleSet(0), e), Placed(*again, e)) << tToUTF8(e->GetName());
    }
  }
}

}  // namespace
