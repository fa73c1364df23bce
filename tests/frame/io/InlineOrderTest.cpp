// A field's or a segment's text read as written: its inline elements (a
// bold mark, a key code, a quotation in another language, a tool's tags)
// stand in their places among its text in the preview and the entry as
// text, their formatting (a type, an id, a language code, the other tool's
// native code) out of sight, on every route that sets up a document's
// styles: the load, the window's repair on opening and a merge. A
// segment's code stands in its place by its marker; a TBX highlight looks
// as its type says.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/render/Render.h"
#include "fendcore/render/ResultsHTML.h"
#include "fendcore/styles/Styles.h"
#include "export/ExportCSV.h"
#include "frame/LoadedDocumentSetup.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "preview/EntryErrors.h"
#include "preview/Format.h"
#include "support/EntriesShown.h"
#include "support/TestSupport.h"

namespace {

enum class OrderKind { TBX, TMX, XLIFF };

const char kTBX2[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<martif type="TBX-Basic" xml:lang="en">
  <martifHeader><fileDesc><sourceDesc><p>UI glossary</p></sourceDesc></fileDesc></martifHeader>
  <text><body>
    <termEntry id="c1">
      <langSet xml:lang="en">
        <descrip type="definition">Use <hi type="bold">Save</hi> to keep the file.</descrip>
        <tig>
          <term>save</term>
          <termNote type="partOfSpeech">verb</termNote>
          <note>Press <ph id="1" type="key">Ctrl+S</ph> or the <foreign xml:lang="de">Speichern</foreign> button.</note>
        </tig>
      </langSet>
      <langSet xml:lang="de">
        <tig>
          <term>speichern</term>
          <descrip type="context">Klicken Sie <bpt i="1" type="bold">&lt;b&gt;</bpt>Speichern<ept i="1">&lt;/b&gt;</ept>, um die Datei zu behalten.</descrip>
        </tig>
      </langSet>
    </termEntry>
  </body></text>
</martif>
)";

const char kTBX3[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<tbx type="TBX-Basic" style="dca" xml:lang="en" xmlns="urn:iso:std:iso:30042:ed-2">
  <tbxHeader><fileDesc><sourceDesc><p>Release notes</p></sourceDesc></fileDesc></tbxHeader>
  <text><body>
    <conceptEntry id="rn-1">
      <langSec xml:lang="en">
        <descrip type="definition">A build that <hi type="italics">testers</hi> receive first.</descrip>
        <termSec>
          <term>preview build</term>
          <note>Shown as <ph id="p1">{version}</ph>-preview.</note>
        </termSec>
      </langSec>
    </conceptEntry>
    <conceptEntry id="h-7">
      <langSec xml:lang="en">
        <descrip type="definition">Choose <bpt i="1" type="link">&lt;a href="print.html"&gt;</bpt>Print<ept i="1">&lt;/a&gt;</ept> and <hi type="italics">Preview</hi>.</descrip>
        <termSec><term>print preview</term></termSec>
      </langSec>
    </conceptEntry>
  </body></text>
</tbx>
)";

// As a terminology tool writes TBX: a term's group in an ntig, a
// definition holding a highlight and a tool's codes as bpt and ept.
const std::string kTBX2ntig = testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/codes-ntig.tbx");

const char kTMX[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4">
  <header creationtool="SampleTool" creationtoolversion="2.3" datatype="html" segtype="sentence" adminlang="en-US" srclang="en-US" o-tmf="SampleTM"/>
  <body>
    <tu tuid="1">
      <tuv xml:lang="en-US"><seg>Open the <bpt i="1" x="1">&lt;b&gt;</bpt>File<ept i="1">&lt;/b&gt;</ept> menu <ph x="2">&lt;br/&gt;</ph>and <hi type="x-key">press Enter</hi> now.</seg></tuv>
      <tuv xml:lang="de-DE"><seg>Öffnen Sie das Menü <bpt i="1" x="1">&lt;b&gt;</bpt>Datei<ept i="1">&lt;/b&gt;</ept> jetzt.</seg></tuv>
    </tu>
  </body>
</tmx>
)";

const char kXLIFF12[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2">
  <file original="help.html" source-language="en" target-language="fr" datatype="html">
    <body>
      <trans-unit id="1">
        <source>Click <g id="1" ctype="bold">here <x id="2" ctype="lb"/>now</g> or <bpt id="3" ctype="x-link">&lt;a&gt;</bpt>there<ept id="3">&lt;/a&gt;</ept> <ph id="4" ctype="image">&lt;img/&gt;</ph><mrk mtype="protected">API_KEY</mrk> ends.</source>
        <target xml:lang="fr">Cliquez <g id="1" ctype="bold">ici</g> maintenant.</target>
      </trans-unit>
    </body>
  </file>
</xliff>
)";

const char kXLIFF20[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff xmlns="urn:oasis:names:tc:xliff:document:2.0" version="2.0" srcLang="en" trgLang="ja">
  <file id="f1">
    <unit id="u1">
      <originalData><data id="d1">&lt;b&gt;</data><data id="d2">&lt;/b&gt;</data><data id="d3">&lt;br/&gt;</data></originalData>
      <segment id="s1">
        <source>Welcome <pc id="1" dataRefStart="d1" dataRefEnd="d2" type="fmt">back, <pc id="2" type="fmt" subType="xlf:i">dear</pc> user</pc><ph id="3" dataRef="d3"/> to <mrk id="m1" translate="no">Nomyra</mrk>!</source>
        <target><mrk id="m1" translate="no">Nomyra</mrk>へようこそ!</target>
      </segment>
    </unit>
  </file>
</xliff>
)";

struct tsInlineCase {
  const char* name;
  OrderKind kind;
  const char* file;
  std::vector<std::wstring> reads;    // each as one run of the text, in order, in both views
  std::vector<std::wstring> hidden;   // formatting: in no view
  std::vector<std::wstring> lines;    // the entry as text: a segment's line, its codes by their markers
  std::vector<std::wstring> markers;  // the page's markers of the codes, in order
};

const tsInlineCase kCases[] = {
    {"TBX v2",
     OrderKind::TBX,
     kTBX2,
     {L"Use Save to keep the file.", L"Press Ctrl+S or the Speichern button.", L"Klicken Sie ", L"Speichern",
      L", um die Datei zu behalten.", L"partOfSpeech: verb"},
     {L"bold", L"key", L"<b>", L"</b>", L"de Speichern"},
     {L"Klicken Sie [bpt 1]Speichern[ept 1], um die Datei zu behalten."},
     {L"bpt 1", L"ept 1"}},
    {"TBX v2 ntig",
     OrderKind::TBX,
     kTBX2ntig.c_str(),
     {L"A claim is filed with ", L"Form C", L" within ", L"30 days", L"claim", L"noun", L"Policy handbook"},
     {L"{\\i", L"<b>", L"italic", L"bold"},
     {L"A claim is filed with [bpt 1]Form C[ept 1] within [bpt 2]30 days[ept 2]."},
     {L"bpt 1", L"ept 1", L"bpt 2", L"ept 2"}},
    {"TMX seg",
     OrderKind::TMX,
     kTMX,
     {L"Open the ", L"File", L" menu ", L"and press Enter now.", L"Öffnen Sie das Menü ", L"Datei", L" jetzt."},
     {L"<b>", L"<br/>", L"x-key"},
     {L"Open the [bpt 1]File[ept 1] menu [ph 2]and press Enter now.", L"Öffnen Sie das Menü [bpt 1]Datei[ept 1] jetzt."},
     {L"bpt 1", L"ept 1", L"ph 2", L"bpt 1", L"ept 1"}},
    {"XLIFF 1.2 source",
     OrderKind::XLIFF,
     kXLIFF12,
     {L"Click here ", L"now", L"there", L"API_KEY ends.", L"Cliquez ici maintenant."},
     {L"<a>", L"<img/>", L"bold", L"x-link", L"protected"},
     {L"Click here [x 2]now or [bpt 3]there[ept 3] [ph 4]API_KEY ends."},
     {L"x 2", L"bpt 3", L"ept 3", L"ph 4"}},
    {"XLIFF 2.0 source",
     OrderKind::XLIFF,
     kXLIFF20,
     {L"Welcome ", L"back, ", L"dear", L" user", L" to Nomyra!", L"Nomyraへようこそ!"},
     {L"xlf:i", L"fmt", L"m1", L"<b>", L"<br/>"},
     {L"Welcome [pc 1]back, [pc 2]dear[/pc 2] user[/pc 1][ph 3] to Nomyra!"},
     {L"pc 1", L"pc 2", L"/pc 2", L"/pc 1", L"ph 3"}},
};

class InlineOrder : public ::testing::Test {
 protected:
  void SetUp() override { tApp()->SetNoUserInteraction(true); }
  void TearDown() override {
    if (io) io->DetachDoc();
    tApp()->SetNoUserInteraction(false);
  }

  std::string Fixture(const char* text, OrderKind kind) {
    const std::string path = dir.file(kind == OrderKind::TBX ? "f.tbx" : kind == OrderKind::TMX ? "f.tmx" : "f.xlf");
    testsupport::WriteFile(path, text);
    return path;
  }
  void Open(OrderKind kind, const char* text) {
    if (io) io->DetachDoc();
    switch (kind) {
      case OrderKind::TBX: io = std::make_unique<tcTBXImporter>(); break;
      case OrderKind::TMX: io = std::make_unique<tcTMXImporter>(); break;
      case OrderKind::XLIFF: io = std::make_unique<tcXLIFFImporter>(); break;
    }
    doc = std::make_unique<tcDocument>();
    io->AttachDoc(doc.get());
    io->OpenDatasource(tFromUTF8(Fixture(text, kind)));
    int counter = 0;
    ASSERT_EQ(0, io->LoadDictionary(counter));
  }
  // The preview's text as read and the entry as text of every entry.
  std::pair<std::wstring, std::wstring> Shown() {
    const testsupport::tsEntriesShown shown = testsupport::EntriesShown(doc.get(), true);
    return {shown.page, shown.text};
  }
  void ExpectReads(const tsInlineCase& c, const std::string& route) {
    const auto shown = Shown();
    for (const auto& [view, seen] : {std::make_pair("preview", shown.first), std::make_pair("entry as text", shown.second)}) {
      for (const std::wstring& r : c.reads)
        EXPECT_NE(std::wstring::npos, seen.find(r)) << route << ", " << view << ": " << tToUTF8(r) << "\n" << tToUTF8(seen);
      for (const std::wstring& h : c.hidden)
        EXPECT_EQ(std::wstring::npos, seen.find(h)) << route << ", " << view << " shows " << tToUTF8(h) << "\n"
                                                    << tToUTF8(seen);
    }
    for (const std::wstring& l : c.lines)
      EXPECT_NE(std::wstring::npos, shown.second.find(l)) << route << ", entry as text: " << tToUTF8(l) << "\n"
                                                          << tToUTF8(shown.second);
    // The page shows each code by its marker, in the order of the codes,
    // and no line's bracketed marker as if it were the segment's text.
    const std::wstring page = testsupport::EntriesShown(doc.get(), false).page;
    size_t at = 0;
    for (const std::wstring& m : c.markers) {
      const size_t found = page.find(tCodeMarkerHTML(m), at);
      EXPECT_NE(std::wstring::npos, found) << route << ": the marker of " << tToUTF8(m) << " after " << at << "\n"
                                           << tToUTF8(page);
      if (found != std::wstring::npos) at = found + 1;
    }
    EXPECT_EQ(std::wstring::npos, shown.first.find(L"[")) << route << ": a line's marker on the page";
  }

  testsupport::TempDir dir;
  std::unique_ptr<tcDocument> doc;
  std::unique_ptr<tcIO> io;
};

TEST_F(InlineOrder, AFieldsTextReadsAsWrittenWithItsInlineElementsInPlace) {
  for (const tsInlineCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Open(c.kind, c.file);
    ExpectReads(c, "opened");
    // The window's set-up of a document it opens changes nothing of it.
    const auto before = Shown();
    tRepairStylesAndLabelSets(doc.get());
    EXPECT_EQ(tToUTF8(before.first), tToUTF8(Shown().first));
    EXPECT_EQ(tToUTF8(before.second), tToUTF8(Shown().second));
    // An inline element is visible where its text is: what searches and
    // counts see of the field is all of its text.
    for (int s = 0; s < doc->GetNumSections(); ++s)
      for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i) {
        std::vector<const tcNode*> todo = {doc->GetSection(s)->GetEntry(i)};
        while (!todo.empty()) {
          const tcNode* n = todo.back();
          todo.pop_back();
          for (const tcNode* k : n->GetChildren()) todo.push_back(k);
          if (tIsInlineNode(n) && n->GetParent()->GetElement() && tIsVisible(n->GetParent(), doc.get(), nullptr))
            EXPECT_TRUE(tIsVisible(n, doc.get(), nullptr)) << tToUTF8(n->GetElementName()) << " in "
                                                           << tToUTF8(n->GetParent()->GetElementName());
        }
      }
  }
}

// A TBX field's codes show by their markers on the page only: the file is
// saved with its bpt and ept as written, and the CSV export writes the
// definition as one field of its text, none of the markers.
TEST_F(InlineOrder, ATBXFieldsCodesAreWrittenAsTheFileHasThem) {
  Open(OrderKind::TBX, kTBX2ntig.c_str());
  const std::string saved = dir.file("saved.tbx");
  ASSERT_GE(io->SaveAs(tFromUTF8(saved)), 0);
  EXPECT_NE(std::string::npos,
            testsupport::ReadFile(saved).find(
                "<descrip type=\"definition\">A <hi type=\"bold\">claim</hi> is filed with <bpt i=\"1\" "
                "type=\"italic\">{\\i </bpt>Form C<ept i=\"1\">}</ept> within <bpt i=\"2\" type=\"bold\">&lt;b&gt;"
                "</bpt>30 days<ept i=\"2\">&lt;/b&gt;</ept>.</descrip>"))
      << testsupport::ReadFile(saved);
  ASSERT_EQ(1, doc->GetNumSections());
  tApp()->SetSelectedSection(0);
  tcExporterCSV csv;
  csv.AttachDoc(doc.get());
  EXPECT_EQ(1, csv.OpenDatasource(L"ignored"));
  const std::string out = dir.file("out.csv");
  EXPECT_EQ(0, csv.ExportDictionary(tFromUTF8(out), SExportOptions(), nullptr));
  csv.DetachDoc();
  tApp()->SetSelectedSection(-1);
  EXPECT_EQ("subjectField,Insurance\n"
            "claim,definition,A claim is filed with Form C within 30 days.,partOfSpeech,noun,source,"
            "Policy handbook\n",
            testsupport::ReadFile(out));
}

// A TBX highlight looks as its type says: bold, italic, superscript and
// subscript shown so, a type of no look as plain text; a switch the user
// set in the highlight's style wins over its type.
TEST_F(InlineOrder, AHighlightLooksAsItsTypeSays) {
  Open(OrderKind::TBX, R"(<?xml version="1.0" encoding="UTF-8"?>
<martif type="TBX-Basic" xml:lang="en"><text><body>
  <termEntry id="c1"><langSet xml:lang="en">
    <descrip type="definition">Use <hi type="bold">Save</hi> or <hi type="italics">Open</hi>, <hi type="italic">now</hi>: m<hi type="superscript">3</hi> of CO<hi type="subscript">2</hi>, the <hi type="entailedTerm">volume</hi>.</descrip>
    <tig><term>save</term></tig>
  </langSet></termEntry>
</body></text></martif>
)");
  const struct {
    const char* word;
    const char* css;      // the default style's
    const char* userCSS;  // with the user's hi style not bold
  } cases[] = {
      {"Save", "font-weight:bold;", "font-weight:normal;"},
      {"Open", "font-style:italic;", "font-weight:normal;font-style:italic;"},
      {"now", "font-style:italic;", "font-weight:normal;font-style:italic;"},
      {"3", "vertical-align:super;font-size:smaller;", "font-weight:normal;vertical-align:super;font-size:smaller;"},
      {"2", "vertical-align:sub;font-size:smaller;", "font-weight:normal;vertical-align:sub;font-size:smaller;"},
      {"volume", "", "font-weight:normal;"},
  };
  const auto span = [](const char* css, const char* word) {
    return tFromUTF8(*css ? std::string("<span style=\"") + css + "\">" + word + "</span>"
                          : std::string("<span>") + word + "</span>");
  };
  const std::wstring page = testsupport::EntriesShown(doc.get(), false).page;
  for (const auto& c : cases) EXPECT_NE(std::wstring::npos, page.find(span(c.css, c.word))) << c.word << "\n" << tToUTF8(page);
  EXPECT_NE(std::wstring::npos, Shown().second.find(L"Use Save or Open, now: m3 of CO2, the volume."));

  tcStyleElement* hi = doc->GetCurrentStyles()->FindElementStyleByName(L"hi");
  ASSERT_NE(nullptr, hi);
  hi->SetBold(STYLE_OFF);
  const std::wstring styled = testsupport::EntriesShown(doc.get(), false).page;
  for (const auto& c : cases)
    EXPECT_NE(std::wstring::npos, styled.find(span(c.userCSS, c.word))) << c.word << "\n" << tToUTF8(styled);
}

// A TBX merged into a termbase that had no inline elements: the concepts it
// brings read in order too; the termbase's own fields keep their look.
TEST_F(InlineOrder, AMergedConceptReadsAsWritten) {
  Open(OrderKind::TBX, R"(<?xml version="1.0" encoding="UTF-8"?>
<martif type="TBX-Basic" xml:lang="en"><text><body>
  <termEntry id="c0"><langSet xml:lang="en"><tig><term>open</term><note>A plain note.</note></tig></langSet></termEntry>
</body></text></martif>
)");
  const std::string merged = dir.file("merged.tbx");
  testsupport::WriteFile(merged, kTBX2);
  tcTBXImporter merge;
  merge.AttachDoc(doc.get());
  merge.OpenDatasource(tFromUTF8(merged));
  int counter = 0;
  ASSERT_EQ(0, merge.LoadMerge(counter));
  merge.DetachDoc();
  ExpectReads(kCases[0], "merged");
  EXPECT_NE(std::wstring::npos, Shown().second.find(L"A plain note.")) << tToUTF8(Shown().second);
}

// A style set stored with a document keeps what it places: a set whose
// order gives an inline element a place of its own still does after the
// set-up adds what is missing.
TEST_F(InlineOrder, AStoredOrderKeepsItsPlaces) {
  Open(OrderKind::TBX, kTBX2);
  const tcElement* descrip = doc->GetDTD()->FindElementByName(L"descrip");
  const tcElement* hi = doc->GetDTD()->FindElementByName(L"hi");
  ASSERT_TRUE(descrip && hi);
  tcStyles* set = doc->GetCurrentStyles();
  set->GetOrder().AddElementOrderChild((int32_t)descrip->GetID(), (int32_t)hi->GetID(), true);
  tcStyles* copy = tCloneStyleSet(set, L"Stored");
  doc->AddStyleSet(copy);
  tCreateDefaultStyles(doc.get(), copy);
  tCheckStyles(doc.get());
  const tcElementOrderItems* items = copy->GetOrder().GetOrderElement((int32_t)descrip->GetID());
  ASSERT_NE(nullptr, items);
  EXPECT_GE(items->FindIndexElement((int32_t)hi->GetID()), 0);
}


// The preview's structure check: a field's or a segment's codes stand
// where its text puts them, in no order against one another (two pairs of
// bpt and ept, a ph after an ept); an element of a file's structure out of
// its place still reports.
TEST_F(InlineOrder, ATextsCodesAreNoOrderFault) {
  const auto orders = [this]() {
    std::vector<std::string> found;
    for (int s = 0; s < doc->GetNumSections(); ++s)
      for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i) {
        std::vector<tcError> errors;
        GetEntryErrors(doc.get(), doc->GetSection(s)->GetEntry(i), errors);
        for (const tcError& e : errors)
          if (e.sText.find(L"ORDER: ") == 0) found.push_back(tToUTF8(e.sText));
      }
    return found;
  };
  for (const tsInlineCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Open(c.kind, c.file);
    EXPECT_EQ(std::vector<std::string>{}, orders());
  }
  const struct {
    const char* name;
    OrderKind kind;
    const char* file;
    const char* order;
  } faults[] = {
      {"TBX: a concept's definition after its language", OrderKind::TBX, R"(<?xml version="1.0" encoding="UTF-8"?>
<martif type="TBX-Basic" xml:lang="en"><text><body>
  <termEntry id="c1"><descrip type="subjectField">Insurance</descrip><langSet xml:lang="en"><tig><term>claim</term></tig></langSet></termEntry>
  <termEntry id="c2"><langSet xml:lang="en"><tig><term>policy</term></tig></langSet><descrip type="subjectField">Insurance</descrip></termEntry>
</body></text></martif>
)",
       "ORDER: Entry:en-descrip"},
      {"TMX: a unit's property after its variants", OrderKind::TMX, R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4"><header creationtool="SampleTool" creationtoolversion="2.3" datatype="html" segtype="sentence" adminlang="en-US" srclang="en-US" o-tmf="SampleTM"/>
  <body>
    <tu tuid="1"><prop type="x-domain">ui</prop><tuv xml:lang="en-US"><seg>Open <bpt i="1">&lt;b&gt;</bpt>it<ept i="1">&lt;/b&gt;</ept> <ph x="2">&lt;br/&gt;</ph>now</seg></tuv></tu>
    <tu tuid="2"><tuv xml:lang="en-US"><seg>Close <bpt i="1">&lt;b&gt;</bpt>it<ept i="1">&lt;/b&gt;</ept></seg></tuv><prop type="x-domain">ui</prop></tu>
  </body>
</tmx>
)",
       "ORDER: tu:tuv-prop"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    Open(f.kind, f.file);
    EXPECT_EQ(std::vector<std::string>{f.order}, orders());
  }
}

}  // namespace
