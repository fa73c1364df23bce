// Interchange round trips: every importer x exporter pair the program has
// (TBX, TMX and XLIFF save-back, own XML; the CSV export) over small files that carry
// what translators' files carry: ids, fields at concept, language and term
// level, both TBX term forms, line breaks, tabs, quotes, angle brackets,
// "%s", right-to-left, CJK and astral characters. A round trip keeps the
// number of units, every text, the ids, the field levels, the document
// type and the headwords (the CSV export writes the formatted rows: no
// round trip). Where translate-toolkit is installed, its reading
// of what Nomyra writes is compared with its reading of the input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "common/DocumentHelpers.h"
#include "common/PreferenceStore.h"
#include "docconfig/DocumentProperties.h"
#include "export/ExportCSV.h"
#include "export/ExportPageOptions.h"
#include "export/FormattedFileExport.h"
#include "common/Reporters.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Node.h"
#include "fendcore/base/UserText.h"
#include "fendcore/render/ResultsHTML.h"
#include "frame/MultiDocPage.h"
#include "frame/Termbase.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "editing/NodeEdits.h"
#include "editing/NodeMoves.h"
#include "fendcore/props/Properties.h"
#include "import/CSVLines.h"
#include "import/ImportCSV.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "preview/Format.h"
#include "preview/PreviewPage.h"
#include "search/MultiDocSearch.h"
#include "search/SectionSearch.h"
#include "section/EntryCommands.h"
#include "common/CommandRegistry.h"
#include "common/Services.h"
#include "section/EntryListCells.h"
#include "import/XMLImporter.h"
#include "common/EntryList.h"
#include "support/ServiceDoubles.h"
#include "import/InterchangeReference.h"
#include "support/EntriesShown.h"
#include "support/TestSupport.h"
#include "support/TranslateToolkit.h"
#include "tests/export/ExportFixture.h"
#include "tests/import/tabular/ImportTestDoc.h"

namespace {

std::string Fixture(const char* name) { return std::string(NOMYRA_TESTDATA_DIR) + "/interop/" + name; }

// RFC 4180 records of a CSV text.
std::vector<std::vector<std::string>> ParseCSV(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        rows.back().back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        rows.back().back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\n') {
      rows.emplace_back(1);
    } else {
      rows.back().back() += c;
    }
  }
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

// A segment's line of text ("Open [bpt 1]File[ept 1] now") as a page
// writes it: its words escaped, each bracketed marker by the page's
// marker of the code (tCodeMarkerHTML), or (asRead) as a reader reads
// that page, the marker's label between blanks.
std::string OnPage(const std::wstring& line, bool asRead = false) {
  std::wstring out;
  const auto words = [&](const std::wstring& w) { out += asRead ? tMarkupToUserText(w) : tEscapeHTMLChars(tMarkupToUserText(w)); };
  for (size_t at = 0; at < line.size();) {
    const size_t open = line.find(L'[', at);
    const size_t close = open == std::wstring::npos ? open : line.find(L']', open);
    if (close == std::wstring::npos) {
      words(line.substr(at));
      break;
    }
    words(line.substr(at, open - at));
    const std::wstring label = line.substr(open + 1, close - open - 1);
    out += asRead ? L" " + label + L" " : tCodeMarkerHTML(label);
    at = close + 1;
  }
  return tToUTF8(out);
}

// The page the window shows for a row of the list (a translation memory's
// or an XLIFF file's: its unit), that row alone; with no rows, the page of
// the document with nothing selected.
std::string RowPage(tcDocument* doc, tcEntryRows* rows, int row) {
  SFormat format;
  tInitSectionFormat(format);
  tsPreviewContext ctx;
  ctx.doc = doc;
  ctx.windowNode = doc->GetDocumentRoot();
  ctx.rows = rows;
  ctx.format = &format;
  if (rows) {
    ctx.selectedNode = rows->GetSortedEntry(row);
    ctx.currentRow = row;
  }
  ctx.sw.previewSelectedOnly = true;
  std::string page;
  EXPECT_TRUE(tCreatePreviewHtml(ctx, false, false, page)) << row;
  return page;
}
std::string RowPage(tcDocument* doc, tcEntryRows& rows, int row) { return RowPage(doc, &rows, row); }

enum class Kind { TBX, TMX, XLIFF, Own };

// A document with the importer that opened it (kept attached: it saves back).
struct tsOpened {
  std::unique_ptr<tcDocument> doc;
  std::unique_ptr<tcIO> io;
  std::vector<std::wstring> errors;
  ~tsOpened() {
    if (io) io->DetachDoc();
  }
};

class InteropRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupSettingsTBX(&tbxOptions);
    tSetPreferenceStore(&tbxOptions);
    tApp()->SetNoUserInteraction(true);
  }
  void TearDown() override {
    tSetPreferenceStore(nullptr);
    tApp()->SetNoUserInteraction(false);
  }

  // The importer of a kind; it also saves the document back in its format.
  static std::unique_ptr<tcIO> MakeIO(Kind kind) {
    switch (kind) {
      case Kind::TBX: return std::make_unique<tcTBXImporter>();
      case Kind::TMX: return std::make_unique<tcTMXImporter>();
      case Kind::XLIFF: return std::make_unique<tcXLIFFImporter>();
      case Kind::Own: break;
    }
    return std::make_unique<tcXMLImporter>();
  }

  static std::unique_ptr<tsOpened> Open(Kind kind, const std::string& path) {
    auto o = std::make_unique<tsOpened>();
    o->doc = std::make_unique<tcDocument>();
    o->io = MakeIO(kind);
    o->io->AttachDoc(o->doc.get());
    o->io->OpenDatasource(tFromUTF8(path));
    int counter = 0;
    EXPECT_EQ(0, o->io->LoadDictionary(counter)) << path;
    o->errors = o->io->GetLoadErrors();
    std::wstring all;
    for (const std::wstring& e : o->errors) all += e + L"\n";
    EXPECT_TRUE(o->errors.empty()) << path << ": " << tToUTF8(all);
    return o;
  }

  std::string SaveAs(tsOpened& o, const char* name) {
    const std::string path = dir.file(name);
    EXPECT_GE(o.io->SaveAs(tFromUTF8(path)), 0) << name;
    return path;
  }

  std::string OwnXML(const tcDocument& doc, const char* name) {
    const std::string path = dir.file(name);
    std::wstring error;
    EXPECT_TRUE(tExportOwnXML(doc, tFromUTF8(path), error)) << tToUTF8(error);
    return path;
  }

  // The body of a termbase written as TBX: a canonical reading of every
  // concept, id, field (with its level) and term. The header is compared
  // where the route carries it.
  static std::string TermbaseBody(const tcDocument& doc) {
    const std::string tbx = tGenerateTBX(doc);
    const size_t at = tbx.find("<text>");
    return at == std::string::npos ? tbx : tbx.substr(at);
  }

  // The concepts of such a body, sorted.
  static std::vector<std::string> Concepts(const std::string& body) {
    std::vector<std::string> out;
    for (size_t at = 0; (at = body.find("<termEntry", at)) != std::string::npos;) {
      const size_t end = body.find("</termEntry>", at);
      out.push_back(body.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end;
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  static tcEntry* FindByID(tcDocument& doc, const std::wstring& id) {
    tcLanguage* s = doc.GetSection(0);
    for (int i = 0; s && i < s->GetNumEntries(); ++i)
      if (s->GetEntry(i)->GetAttributeSByName(L"id") == id) return s->GetEntry(i);
    return nullptr;
  }
  static std::vector<tcNode*> Lines(tcDocument& doc, tcEntry* e, const wchar_t* lang) {
    std::vector<tcNode*> out;
    if (tcElement* el = doc.GetDTD()->FindElementByName(lang)) e->FindDescendantsOfElementType(el->GetID(), out);
    return out;
  }
  static tcNode* Child(tcNode* n, const wchar_t* name, int k = 0) {
    for (tcNode* c : n->GetChildren())
      if (c->GetElement() && c->GetElementName() == name && k-- == 0) return c;
    return nullptr;
  }
  static std::wstring Deep(const tcNode* n) {
    std::wstring out;
    for (const tcNode* c : n->GetChildren())
      out += c->IsClass(NODE_TEXTNODE) ? static_cast<const tcText*>(c)->GetTextW() : Deep(c);
    return out;
  }
  // A copy of a fixture at path, opened (its importer saves back there).
  static std::unique_ptr<tsOpened> OpenCopy(Kind kind, const char* fixture, const std::string& path) {
    testsupport::WriteFile(path, testsupport::ReadFile(Fixture(fixture)));
    return Open(kind, path);
  }
  // A new entry of that headword in a section, as the entry list makes it
  // (the number of entries made).
  static int NewEntry(tsOpened& o, int section, const wchar_t* headword) {
    tsNewEntriesRequest request;
    request.doc = o.doc.get();
    request.section = o.doc->GetSection(section);
    request.text = headword;
    request.noUserInteraction = true;
    return tCreateNewEntries(request, [](tcEntry*) {});
  }
  // The units of a TMX or XLIFF document with their texts, as the writer
  // writes them back.
  static std::string UnitsXML(const tcDocument& doc) { return tGenerateTMXXLIFF(doc); }

  tcProperties tbxOptions;
  testsupport::TempDir dir;
};

TEST_F(InteropRoundTrip, TBXReadsIdsLevelsAndTextsOnce) {
  auto a = Open(Kind::TBX, Fixture("terms.tbx"));
  tcDocument& doc = *a->doc;
  ASSERT_EQ(2, doc.GetSection(0)->GetNumEntries()) << "two concepts, the header is no entry";
  EXPECT_NE(std::wstring::npos,
            doc.GetProperties()->GetString(kTBXPropertiesGroup, kTBXHeaderProperty, L"").find(L"Fixture glossary"));
  tcEntry* backup = FindByID(doc, L"44351_2490695");
  ASSERT_NE(nullptr, backup) << "the concept keeps the file's id";
  const tcAttribute* headword = doc.GetDTD()->GetElementByID(4)->FindAttributeByID(1);
  ASSERT_NE(nullptr, headword) << "the headword is a declared attribute";
  EXPECT_EQ(L"backup", backup->GetAttributeS(headword));
  EXPECT_EQ(L"Concept note: \"quoted\" & 50%%", Child(backup, L"note")->GetText()) << "plain text in percent markup";

  std::vector<tcNode*> en = Lines(doc, backup, L"en");
  ASSERT_EQ(2u, en.size());
  EXPECT_EQ(L"backup", en[0]->GetAttributeSByName(L"Term"));
  EXPECT_EQ(L"t1", en[0]->GetAttributeSByName(L"id"));
  EXPECT_EQ(L"ls-en-1", en[0]->GetAttributeSByName(kTBXLangSetIDAttribute));
  EXPECT_EQ(L"A copy kept%nto restore data\tlater", Child(en[0], L"descrip")->GetText())
      << "language level, its line break and tab kept";
  ASSERT_NE(nullptr, Child(en[0], L"tig"));
  EXPECT_EQ(L"tig-1", Child(en[0], L"tig")->GetAttributeSByName(L"id"));
  EXPECT_EQ(L"noun", Child(Child(en[0], L"tig"), L"termNote")->GetText()) << "term level";
  EXPECT_EQ(L"variant", Child(Child(en[1], L"tig"), L"termNote")->GetText());
  EXPECT_EQ(L"\u0646\u0633\u062E\u0629 \u0627\u062D\u062A\u064A\u0627\u0637\u064A\u0629",
            Lines(doc, backup, L"ar")[0]->GetAttributeSByName(L"Term"));

  tcEntry* c2 = FindByID(doc, L"c2");
  ASSERT_NE(nullptr, c2);
  tcNode* context = Child(Child(Lines(doc, c2, L"en")[0], L"tig"), L"descrip");
  EXPECT_EQ(L"\"%%s\" <saved> before closing it", Deep(context)) << "no escaping, spaces around inline elements";
  EXPECT_EQ(L"Speichern & Schlie\u00DFen", Lines(doc, c2, L"de")[0]->GetAttributeSByName(L"Term"));
}

TEST_F(InteropRoundTrip, TBXSavedBackKeepsStructureIdsAndForm) {
  for (const char* fixture : {"terms.tbx", "terms-ntig.tbx"}) {
    SCOPED_TRACE(fixture);
    auto a = Open(Kind::TBX, Fixture(fixture));
    const std::string saved = SaveAs(*a, "saved.tbx");
    const std::string xml = testsupport::ReadFile(saved);
    EXPECT_EQ(std::string::npos, xml.find("<tig><ntig")) << "never a tig around an ntig";
    auto b = Open(Kind::TBX, saved);
    EXPECT_EQ(TermbaseBody(*a->doc), TermbaseBody(*b->doc));
    EXPECT_EQ(a->doc->GetProperties()->GetString(kTBXPropertiesGroup, kTBXHeaderProperty, L""),
              b->doc->GetProperties()->GetString(kTBXPropertiesGroup, kTBXHeaderProperty, L""));
    if (std::string(fixture) == "terms.tbx") {
      EXPECT_NE(std::string::npos, xml.find("<martif type=\"TBX-Basic\" xml:lang=\"en\">"));
      EXPECT_NE(std::string::npos, xml.find("<title>Fixture glossary</title>"));
      EXPECT_NE(std::string::npos, xml.find("<termEntry id=\"44351_2490695\">"));
      EXPECT_NE(std::string::npos,
                xml.find("<langSet xml:lang=\"en\" id=\"ls-en-1\">\n          <descrip type=\"definition\">A copy kept\n"
                         "to restore data\tlater</descrip>\n          <tig id=\"tig-1\">\n            <term id=\"t1\">"
                         "backup</term>\n            <termNote type=\"partOfSpeech\">noun</termNote>\n          </tig>\n"
                         "          <tig>\n            <term id=\"t2\">back-up copy</term>"))
          << "one langSet per language, its definition at its level, then the terms, laid out as in the file";
      EXPECT_NE(std::string::npos, xml.find("<note>Concept note: \"quoted\" &amp; 50%</note>"));
      EXPECT_EQ(std::string::npos, xml.find("<ntig"));
    } else {
      EXPECT_NE(std::string::npos,
                xml.find("<ntig><termGrp><term id=\"a1\">log off</term><termNote type=\"partOfSpeech\">verb"
                         "</termNote></termGrp><admin type=\"source\">manual</admin></ntig>"));
      EXPECT_NE(std::string::npos, xml.find("<term>100% stacked</term>"));
      EXPECT_EQ(std::string::npos, xml.find("<tig"));
    }
  }
}

// A concept the user duplicates (the entry list's Duplicate) carries the
// ids of the original: the concept's, its language sets', term groups' and
// terms'. Saved back as TBX, every id is still one element's (an XML ID a
// TBX reader checks): the file's concepts keep theirs and the copy gets
// ones no element has; read again, the termbase has both concepts.
TEST_F(InteropRoundTrip, ADuplicatedConceptIsSavedWithIdsOfItsOwn) {
  auto a = Open(Kind::TBX, Fixture("terms.tbx"));
  tcEntry* original = FindByID(*a->doc, L"44351_2490695");
  ASSERT_NE(nullptr, original);
  ASSERT_NE(nullptr, tDuplicateEntry(a->doc.get(), a->doc->GetSection(0), original, false));
  ASSERT_NE(nullptr, tDuplicateEntry(a->doc.get(), a->doc->GetSection(0), original, false));
  const std::string saved = SaveAs(*a, "duplicated.tbx");
  const std::string xml = testsupport::ReadFile(saved);
  std::map<std::string, int> ids;
  const std::regex id(" id=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), id); it != std::sregex_iterator(); ++it) ++ids[(*it)[1]];
  ASSERT_EQ(19u, ids.size()) << xml;
  for (const auto& [value, count] : ids) EXPECT_EQ(1, count) << value << " in\n" << xml;
  for (const char* kept : {"44351_2490695", "ls-en-1", "tig-1", "t1", "t2", "t3", "c2"}) EXPECT_EQ(1u, ids.count(kept)) << kept;
  // The file's first concept as it was, the copies after the file's
  // concepts.
  EXPECT_NE(std::string::npos, xml.find("<termEntry id=\"44351_2490695\">"));
  EXPECT_LT(xml.find("<termEntry id=\"c2\">"), xml.find("<termEntry id=\"44351_2490695-2\">"));
  auto b = Open(Kind::TBX, saved);
  EXPECT_EQ(4, b->doc->GetSection(0)->GetNumEntries());
  // Saved again, the same file.
  EXPECT_EQ(xml, testsupport::ReadFile(SaveAs(*b, "again.tbx")));
}

// A duplicated concept whose fields hold comments among inline elements
// with ids (a key code, a foreign word): the copy's elements get ids of
// their own as its other elements do, and both concepts keep the comments
// where they stood, without a warning: the copy is the file's content
// still, with the ids the save gives.
TEST_F(InteropRoundTrip, ADuplicatedConceptKeepsTheCommentsAmongItsRenamedInlineElements) {
  auto a = Open(Kind::TBX, std::string(NOMYRA_TESTDATA_DIR) + "/interchange/comments-in-inline.tbx");
  tcEntry* original = FindByID(*a->doc, L"ui-1");
  ASSERT_NE(nullptr, original);
  ASSERT_NE(nullptr, tDuplicateEntry(a->doc.get(), a->doc->GetSection(0), original, false));
  a->io->ClearSaveErrors();
  const std::string xml = testsupport::ReadFile(SaveAs(*a, "duplicated.tbx"));
  EXPECT_TRUE(a->io->GetSaveErrors().empty()) << tToUTF8(a->io->GetSaveErrors()[0]);
  std::map<std::string, int> ids;
  const std::regex id(" id=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), id); it != std::sregex_iterator(); ++it) ++ids[(*it)[1]];
  for (const auto& [value, count] : ids) EXPECT_EQ(1, count) << value << " in\n" << xml;
  for (const char* kept :
       {"Press <ph id=\"1\" type=\"key\">Ctrl+S</ph><?help-tool keyref=\"save\"?> or the button; the <foreign "
        "id=\"f1\" xml:lang=\"de\">Speichern</foreign>",
        "Press <ph id=\"1-2\" type=\"key\">Ctrl+S</ph><?help-tool keyref=\"save\"?> or the button; the <foreign "
        "id=\"f1-2\" xml:lang=\"de\">Speichern</foreign>"})
    EXPECT_NE(std::string::npos, xml.find(kept)) << kept << "\n" << xml;
  size_t comments = 0;
  for (size_t at = xml.find("<!-- label as on screen -->"); at != std::string::npos; at = xml.find("<!-- label", at + 4))
    ++comments;
  EXPECT_EQ(2u, comments) << xml;
}

// A language set's own fields (its definition, id, tool attributes and,
// for a further set of a language, its start) are kept on its first term
// line. That line deleted, moved below the next line of its set, or taken
// into another concept (cut and pasted, dragged, tagged and moved), the
// fields stay with the set: the saved file has them in the set with the
// terms that remain, once.
TEST_F(InteropRoundTrip, ALanguageSetKeepsItsFieldsWhenItsFirstTermGoes) {
  // Two English sets in one concept: the second has a definition, an id and
  // two terms.
  const std::string twoSets =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><martifHeader/><text><body>"
      "<termEntry id=\"k1\"><langSet xml:lang=\"en\" id=\"ls-a\"><tig><term>alpha</term></tig></langSet>"
      "<langSet xml:lang=\"en\" id=\"ls-b\" tool:x=\"1\" xmlns:tool=\"urn:t\"><descrip type=\"definition\">Set B "
      "meaning</descrip><tig><term>beta</term></tig><tig><term>beta copy</term></tig></langSet></termEntry>"
      "<termEntry id=\"k2\"><langSet xml:lang=\"en\"><tig><term>other</term></tig></langSet></termEntry>"
      "</body></text></martif>\n";
  enum class Op { Delete, MoveDown, MoveSecondUp, MoveDownThenDeleteMoved, CutPasteIntoOther, DropIntoOther, TaggedMoveIntoOther };
  struct tsCase {
    const char* name;
    bool furtherSet;  // the second fixture, its second set
    Op op;
  };
  const tsCase cases[] = {
      {"delete", false, Op::Delete},
      {"move down", false, Op::MoveDown},
      {"the second moved up", false, Op::MoveSecondUp},
      {"move down, then delete the moved line", false, Op::MoveDownThenDeleteMoved},
      {"cut and paste into another concept", false, Op::CutPasteIntoOther},
      {"dragged into another concept", false, Op::DropIntoOther},
      {"tagged and moved into another concept", true, Op::TaggedMoveIntoOther},
      {"delete in a further set", true, Op::Delete},
      {"move down in a further set", true, Op::MoveDown},
      {"cut and paste a further set's first term", true, Op::CutPasteIntoOther},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("langset.tbx");
    if (c.furtherSet)
      testsupport::WriteFile(path, twoSets);
    else
      testsupport::WriteFile(path, testsupport::ReadFile(Fixture("terms.tbx")));
    auto a = Open(Kind::TBX, path);
    tcDocument* doc = a->doc.get();
    tcEntry* concept = FindByID(*doc, c.furtherSet ? L"k1" : L"44351_2490695");
    tcEntry* other = FindByID(*doc, c.furtherSet ? L"k2" : L"c2");
    ASSERT_TRUE(concept && other);
    std::vector<tcNode*> lines = Lines(*doc, concept, L"en");
    ASSERT_EQ(c.furtherSet ? 3u : 2u, lines.size());
    tcNode* first = lines[c.furtherSet ? 1 : 0];
    tcNode* second = lines[c.furtherSet ? 2 : 1];
    const std::string setID = c.furtherSet ? "ls-b" : "ls-en-1";
    const std::string definition = c.furtherSet ? "Set B meaning" : "A copy kept";
    const std::string firstTerm = c.furtherSet ? ">beta<" : ">backup<";
    const std::string secondTerm = c.furtherSet ? ">beta copy<" : ">back-up copy<";
    switch (c.op) {
      case Op::Delete: ASSERT_TRUE(tNodeCmdDelete(nullptr, doc, first)); break;
      case Op::MoveDown: ASSERT_TRUE(tNodeCmdMove(nullptr, doc, first, false)); break;
      case Op::MoveSecondUp: ASSERT_TRUE(tNodeCmdMove(nullptr, doc, second, true)); break;
      case Op::MoveDownThenDeleteMoved:
        ASSERT_TRUE(tNodeCmdMove(nullptr, doc, first, false));
        ASSERT_EQ(first, second->GetNext());
        ASSERT_TRUE(tNodeCmdDelete(nullptr, doc, first));
        break;
      case Op::CutPasteIntoOther:
        ASSERT_TRUE(tNodeCmdCut(nullptr, doc, first));
        ASSERT_TRUE(tNodeCmdPaste(nullptr, doc, other, false));
        break;
      case Op::DropIntoOther: ASSERT_TRUE(tNodeDragDrop(nullptr, doc, first, other)); break;
      case Op::TaggedMoveIntoOther: {
        tcNodeTagSet tags;
        ASSERT_TRUE(tags.Tag(first));
        ASSERT_EQ(1, tags.MoveTagged(doc, other, true));
        break;
      }
    }
    const bool firstStays = c.op == Op::MoveDown || c.op == Op::MoveSecondUp;
    // In the model the set's fields are on its first line.
    tcNode* now = second;
    EXPECT_NE(nullptr, Child(now, L"descrip")) << "the set's definition is on its first line now";
    EXPECT_EQ(tFromUTF8(setID), now->GetAttributeSByName(kTBXLangSetIDAttribute));

    std::vector<tcEntry*> none;
    ASSERT_GE(a->io->Save(none), 0);
    const std::string xml = testsupport::ReadFile(path);
    const size_t at = xml.find("id=\"" + setID + "\"");
    if (at == std::string::npos) {
      ADD_FAILURE() << "the set keeps its id\n" << xml;
      continue;
    }
    const size_t from = xml.rfind("<langSet", at), to = xml.find("</langSet>", at);
    ASSERT_NE(std::string::npos, to) << xml;
    const std::string set = xml.substr(from, to - from);
    EXPECT_NE(std::string::npos, set.find(definition)) << "the definition stays in its set:\n" << xml;
    EXPECT_NE(std::string::npos, set.find(secondTerm)) << set;
    EXPECT_EQ(firstStays, set.find(firstTerm) != std::string::npos) << set;
    EXPECT_EQ(xml.find(definition), xml.rfind(definition)) << "written once:\n" << xml;
    if (c.furtherSet) {
      EXPECT_NE(std::string::npos, set.find("tool:x=\"1\"")) << "its tool's attribute stays:\n" << set;
      const size_t alpha = xml.find(">alpha<");
      ASSERT_NE(std::string::npos, alpha);
      EXPECT_LT(alpha, from) << "the first set stays a set of its own:\n" << xml;
      EXPECT_NE(std::string::npos, xml.find("id=\"ls-a\"")) << xml;
    }
    if (c.op == Op::CutPasteIntoOther || c.op == Op::DropIntoOther || c.op == Op::TaggedMoveIntoOther) {
      const size_t k2 = xml.find(c.furtherSet ? "<termEntry id=\"k2\">" : "<termEntry id=\"c2\">");
      ASSERT_NE(std::string::npos, k2);
      EXPECT_NE(std::string::npos, xml.find(firstTerm, k2)) << "the term went to the other concept:\n" << xml;
    }
    // Read again, the set is as saved.
    auto b = Open(Kind::TBX, path);
    EXPECT_EQ(TermbaseBody(*a->doc), TermbaseBody(*b->doc));
  }
}

// A new entry made in the list of an XLIFF document (the headword typed
// for it) is a new <file>, written without the headword, which no XLIFF
// element has; in a memory read from TMX, whose one entry is the <tmx>
// element, it would be a second document element: the save is refused
// with the reason and the file stays as it was.
TEST_F(InteropRoundTrip, ANewEntryOfAnXLIFFOrTMXDocumentIsNoAttributeOrSecondRoot) {
  for (const char* fixture : {"strings.xlf", "memory.tmx"}) {
    SCOPED_TRACE(fixture);
    const bool xliff = std::string(fixture) == "strings.xlf";
    const std::string path = dir.file(fixture);
    auto a = OpenCopy(xliff ? Kind::XLIFF : Kind::TMX, fixture, path);
    const int entries = a->doc->GetSection(0)->GetNumEntries();
    ASSERT_EQ(1, NewEntry(*a, 0, L"welcome-screen"));
    std::vector<tcEntry*> none;
    const std::string before = testsupport::ReadFile(path);
    const int saved = a->io->Save(none);
    const std::string after = testsupport::ReadFile(path);
    EXPECT_EQ(std::string::npos, after.find("welcome-screen")) << after;
    if (xliff) {
      EXPECT_EQ(0, saved);
      tcReferenceReader reader;
      const tsReferenceFile file = reader.Read(path, {"trans-unit"});
      ASSERT_TRUE(file.ok) << after;
      EXPECT_EQ((size_t)entries + 1, file.children.size());
      EXPECT_EQ(file.units, reader.Read(Fixture(fixture), {"trans-unit"}).units);
    } else {
      EXPECT_LT(saved, 0);
      ASSERT_EQ(1, a->io->GetNumSaveErrors());
      EXPECT_NE(std::wstring::npos, a->io->GetSaveError(0).find(L"has 2 entries")) << tToUTF8(a->io->GetSaveError(0));
      EXPECT_EQ(before, after);
    }
  }
}

// The document's properties set for an XLIFF file as the properties
// dialog writes them (a title, the section's name, options and quick
// links), and a second section added there with a new entry: saved back,
// the root has the file's attributes only, and the entry of the second
// section is a <file> of the one document, not left out.
TEST_F(InteropRoundTrip, DocumentPropertiesAreNoAttributesOfTheXLIFFRoot) {
  const std::string path = dir.file("strings.xlf");
  auto a = OpenCopy(Kind::XLIFF, "strings.xlf", path);
  tcDictionary* root = a->doc->GetDictionary();
  tsDocumentProperties properties = tLoadDocumentProperties(root);
  properties.name = L"UI strings";
  properties.sections[0].name = L"Strings";
  properties.sections[0].options = 3;
  properties.sections[0].quickLinks = L"A=a|B=b";
  root->AddLanguage(L"More strings", 0);
  tApplyDocumentProperties(root, properties);
  ASSERT_EQ(2, a->doc->GetNumSections());
  ASSERT_EQ(1, NewEntry(*a, 1, L"zz-new-entry"));
  std::vector<tcEntry*> none;
  ASSERT_EQ(0, a->io->Save(none));
  tcReferenceReader reader;
  const tsReferenceFile in = reader.Read(Fixture("strings.xlf"), {"trans-unit"}), out = reader.Read(path, {"trans-unit"});
  ASSERT_TRUE(out.ok) << testsupport::ReadFile(path);
  EXPECT_EQ(in.root, out.root);
  EXPECT_EQ(in.units, out.units);
  ASSERT_EQ(in.children.size() + 1, out.children.size()) << testsupport::ReadFile(path);
  for (size_t i = 0; i < in.children.size(); ++i) EXPECT_EQ(in.children[i], out.children[i]);
  EXPECT_EQ(0u, out.children.back().find("<{urn:oasis:names:tc:xliff:document:1.2}file")) << out.children.back();
}

// A cross-reference the user adds to an entry of an XLIFF file or a memory
// (the tree's "References" field, a link to another entry) has no element
// in either format: a user is asked before the file is written without it
// (No writes nothing); the save writes no such element and says what it
// left out; the units are the file's.
TEST_F(InteropRoundTrip, ACrossReferenceIsNoElementOfXLIFFOrTMXAndTheSaveSaysSo) {
  for (const char* fixture : {"strings.xlf", "memory.tmx"}) {
    SCOPED_TRACE(fixture);
    const bool xliff = std::string(fixture) == "strings.xlf";
    const std::string path = dir.file(fixture);
    auto a = OpenCopy(xliff ? Kind::XLIFF : Kind::TMX, fixture, path);
    tcEntry* entry = a->doc->GetSection(0)->GetEntry(0);
    ASSERT_NE(nullptr, entry);
    const std::vector<tcFieldsList> fields = tAddElementFields(a->doc.get(), entry->GetElement());
    int references = -1;
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].aFields.size() == 2 && fields[i].aFields.back().pElement->GetClass() == NODE_REFERENCES) references = (int)i;
    ASSERT_GE(references, 0) << "the entry offers a References field";
    tcNode* added = tNodeCmdAddElement(nullptr, a->doc.get(), entry, references);
    ASSERT_TRUE(added && added->IsClass(NODE_REFERENCES));
    ASSERT_TRUE(static_cast<tcReferences*>(added)->AddRefEntry(entry, 1));
    std::vector<tcEntry*> none;
    {
      // A user is asked first: No writes nothing.
      const std::string before = testsupport::ReadFile(path);
      tApp()->SetNoUserInteraction(false);
      tcServiceDoubles services;
      services.messages->answer = wxNO;
      EXPECT_LT(a->io->Save(none), 0);
      tApp()->SetNoUserInteraction(true);
      ASSERT_EQ(1u, services.messages->asked.size());
      EXPECT_NE(std::wstring::npos, services.messages->asked[0].text.find(L"1 cross-reference between entries"))
          << tToUTF8(services.messages->asked[0].text);
      EXPECT_EQ(before, testsupport::ReadFile(path));
      a->io->ClearSaveErrors();
    }
    // Without a user the file is written, and the save says what it lacks.
    ASSERT_EQ(0, a->io->Save(none));
    ASSERT_EQ(1, a->io->GetNumSaveErrors());
    EXPECT_NE(std::wstring::npos, a->io->GetSaveError(0).find(L"1 cross-reference between entries has no place in"))
        << tToUTF8(a->io->GetSaveError(0));
    const std::string after = testsupport::ReadFile(path);
    EXPECT_EQ(std::string::npos, after.find("References")) << after;
    tcReferenceReader reader;
    const char* unit = xliff ? "trans-unit" : "tu";
    EXPECT_EQ(reader.Read(Fixture(fixture), {unit}).units, reader.Read(path, {unit}).units);
  }
}

// Text directly in a concept or in a term line has no place in TBX. Neither
// takes text in the window: "Add text" and "Insert text after" refuse it,
// saying why, and text put there by a route that does not ask (a native file
// of before) stands for it here. The save writes the concepts as the file
// has them and says how many texts it left out.
TEST_F(InteropRoundTrip, TextTBXHasNoPlaceForIsNotWrittenAndTheSaveSaysSo) {
  const std::string path = dir.file("terms.tbx");
  auto a = OpenCopy(Kind::TBX, "terms.tbx", path);
  tcEntry* concept = FindByID(*a->doc, L"c2");
  ASSERT_NE(nullptr, concept);
  const std::vector<tcNode*> lines = Lines(*a->doc, concept, L"de");
  ASSERT_EQ(1u, lines.size());
  std::wstring refusal;
  EXPECT_EQ(nullptr, tNodeCmdAddText(nullptr, a->doc.get(), concept, &refusal));
  EXPECT_FALSE(refusal.empty()) << "text added to a concept without a word";
  refusal.clear();
  EXPECT_EQ(nullptr, tNodeCmdAddText(nullptr, a->doc.get(), lines[0], &refusal));
  EXPECT_EQ(L"No text was added: de takes no text.", refusal) << "the term is the line's Term field";
  const std::vector<tcNode*> en = Lines(*a->doc, concept, L"en");
  ASSERT_EQ(1u, en.size());
  ASSERT_FALSE(en[0]->GetChildren().empty()) << "its context";
  EXPECT_EQ(nullptr, tNodeCmdInsertTextAfter(nullptr, a->doc.get(), en[0]->GetChildren().front()));
  EXPECT_EQ(1, en[0]->GetNumChildren());
  EXPECT_EQ(0, a->io->GetNumSaveErrors());
  concept->AddChildLast(a->doc->AllocateTextNodeWithValue(L"typed here"));
  lines[0]->AddChildLast(a->doc->AllocateTextNodeWithValue(L"typed here"));
  std::vector<tcEntry*> none;
  ASSERT_GE(a->io->Save(none), 0);
  ASSERT_EQ(1, a->io->GetNumSaveErrors());
  EXPECT_EQ(tTBXLeftOutText(2), a->io->GetSaveError(0));
  const std::string after = testsupport::ReadFile(path);
  EXPECT_EQ(std::string::npos, after.find("typed here")) << after;
  tcReferenceReader reader;
  EXPECT_EQ(reader.Read(Fixture("terms.tbx"), {"termEntry"}).units, reader.Read(path, {"termEntry"}).units);
}

// An XLIFF 2 <file> the user duplicates carries the original's id, which
// no other file of the document may have: saved back, the file read keeps
// its id, the copy gets one of its own, and each holds the same units.
TEST_F(InteropRoundTrip, ADuplicatedXLIFFFileIsSavedWithAnIdOfItsOwn) {
  const std::string in = std::string(NOMYRA_TESTDATA_DIR) + "/interchange/codes21.xlf";
  auto a = Open(Kind::XLIFF, in);
  tcEntry* file = a->doc->GetSection(0)->GetEntry(0);
  ASSERT_NE(nullptr, file);
  ASSERT_EQ(L"f1", file->GetAttributeSByName(L"id"));
  ASSERT_NE(nullptr, tDuplicateEntry(a->doc.get(), a->doc->GetSection(0), file, false));
  const std::string saved = SaveAs(*a, "duplicated.xlf");
  tcReferenceReader reader;
  const tsReferenceFile before = reader.Read(in, {"unit"}), after = reader.Read(saved, {"unit"});
  ASSERT_TRUE(after.ok) << testsupport::ReadFile(saved);
  ASSERT_EQ(2u, after.children.size()) << testsupport::ReadFile(saved);
  EXPECT_EQ(before.children[0], after.children[0]) << "the file read, as it was";
  std::string copy = before.children[0];
  copy.replace(copy.find("{}id=\"f1\""), 9, "{}id=\"f1-2\"");
  EXPECT_EQ(copy, after.children[1]) << "the copy, with an id of its own";
}

TEST_F(InteropRoundTrip, OwnXMLKeepsTextsTypeAndHeadwords) {
  struct {
    Kind kind;
    const char* fixture;
    const wchar_t* type;
  } cases[] = {{Kind::TBX, "terms.tbx", L"Terminology"},
               {Kind::TBX, "terms-ntig.tbx", L"Terminology"},
               {Kind::TMX, "memory.tmx", L"TMX"},
               {Kind::XLIFF, "strings.xlf", L"XLIFF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    auto a = Open(c.kind, Fixture(c.fixture));
    EXPECT_TRUE(a->doc->DocumentTypeIs(c.type));
    const std::string path = OwnXML(*a->doc, "own.xml");
    const std::string xml = testsupport::ReadFile(path);
    EXPECT_EQ(std::string::npos, xml.find("&amp;amp;")) << "escaped once";
    auto b = Open(Kind::Own, path);
    EXPECT_TRUE(b->doc->DocumentTypeIs(c.type)) << "the document type comes back";
    if (c.kind == Kind::TBX) {
      // The same concepts; a save writes them in the order of the file a
      // document was read from, and the own XML file holds them in term order.
      EXPECT_EQ(Concepts(TermbaseBody(*a->doc)), Concepts(TermbaseBody(*b->doc)));
      ASSERT_EQ(a->doc->GetSection(0)->GetNumEntries(), b->doc->GetSection(0)->GetNumEntries());
      for (int i = 0; i < a->doc->GetSection(0)->GetNumEntries(); ++i) {
        EXPECT_FALSE(b->doc->GetSection(0)->GetEntry(i)->GetLemmaSignL().empty());
        EXPECT_EQ(a->doc->GetSection(0)->GetEntry(i)->GetLemmaSignL(),
                  b->doc->GetSection(0)->GetEntry(i)->GetLemmaSignL());
      }
    } else {
      EXPECT_EQ(UnitsXML(*a->doc), UnitsXML(*b->doc));
      // And saved back in the format from the re-imported document.
      std::unique_ptr<tcIO> save = MakeIO(c.kind);
      save->AttachDoc(b->doc.get());
      EXPECT_GE(save->SaveAs(tFromUTF8(dir.file("back.xml"))), 0);
      save->DetachDoc();
      EXPECT_EQ(UnitsXML(*a->doc), testsupport::ReadFile(dir.file("back.xml")));
    }
  }
}

// A CDATA section whose text holds what a section cannot carry (a control
// character a script put there, a carriage return, its own end) is written
// so that the file reads again, with the rest of the text as it was.
TEST_F(InteropRoundTrip, ACDATATextASectionCannotCarryIsWrittenSoTheFileReadsAgain) {
  const std::string path = dir.file("cdata.tmx");
  testsupport::WriteFile(path,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header srclang=\"en\" "
                         "segtype=\"sentence\" adminlang=\"en\" datatype=\"plaintext\" o-tmf=\"x\" "
                         "creationtool=\"x\" creationtoolversion=\"1\"/><body><tu><tuv xml:lang=\"en\">"
                         "<seg><![CDATA[plain <b>]]></seg></tuv></tu></body></tmx>\n");
  const struct {
    std::wstring text;
    std::wstring back;
  } cases[] = {
      {L"plain <b>", L"plain <b>"},
      {L"ends ]]> here", L"ends ]]> here"},
      {L"bell\x07 and nul\x01", L"bell and nul"},
      // Carriage returns go out as references and come back; line feeds
      // as the reader marks them.
      {L"line\r\nbreak\rCR", L"line\r%nbreak\rCR"},
      {L"unfit \xFFFE end", L"unfit  end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.back));
    auto tmx = Open(Kind::TMX, path);
    std::vector<tcNode*> all;
    tmx->doc->GetDocumentRoot()->GetAllDescendants(all);
    tcText* cdata = nullptr;
    for (tcNode* n : all)
      if (n->IsClass(NODE_CDATA)) cdata = static_cast<tcText*>(n);
    ASSERT_NE(nullptr, cdata);
    cdata->SetText(c.text);
    const std::string saved = SaveAs(*tmx, "cdata-saved.tmx");
    auto again = Open(Kind::TMX, saved);
    std::vector<tcNode*> back;
    again->doc->GetDocumentRoot()->GetAllDescendants(back);
    std::wstring text;
    for (tcNode* n : back)
      if (n->IsClass(NODE_CDATA) || n->IsClass(NODE_TEXTNODE))
        if (n->GetParent() && n->GetParent()->GetElement() && n->GetParent()->GetElementName() == L"seg")
          text += static_cast<tcText*>(n)->GetTextW();
    EXPECT_EQ(c.back, text);
  }
}

TEST_F(InteropRoundTrip, TMXAndXLIFFKeepLineBreaksTabsAndMarkupCharacters) {
  auto tmx = Open(Kind::TMX, Fixture("memory.tmx"));
  const std::string tmxSaved = testsupport::ReadFile(SaveAs(*tmx, "saved.tmx"));
  for (const char* text : {"<seg>Dialog is locked.\nClick to make changes</seg>",
                           "<seg>\"%s\" could not be opened</seg>",
                           "<seg>Name:\t&lt;%s&gt; &amp; 100% done\n</seg>",
                           // The right-to-left mark the file writes as a reference.
                           "<seg>&#x200F;\xD8\xA7\xD9\x84\xD8\xA7\xD8\xB3\xD9\x85: &lt;%s&gt;</seg>",
                           "<seg>Tea \xF0\x9F\x8D\xB5 'time'</seg>", "<note>A note with \"quotes\"</note>",
                           "<seg>Save <bpt i=\"1\">&lt;b&gt;</bpt>all<ept i=\"1\">&lt;/b&gt;</ept></seg>"})
    EXPECT_NE(std::string::npos, tmxSaved.find(text)) << text;
  auto tmx2 = Open(Kind::TMX, dir.file("saved.tmx"));
  EXPECT_EQ(UnitsXML(*tmx->doc), UnitsXML(*tmx2->doc));

  auto xlf = Open(Kind::XLIFF, Fixture("strings.xlf"));
  const std::string xlfSaved = testsupport::ReadFile(SaveAs(*xlf, "saved.xlf"));
  for (const char* text : {"<source>\"%s\" could not be saved</source>",
                           "<source>Line one\nLine two\ttabbed</source>", "<source>%d files</source>",
                           "<note from=\"developer\">Shown when &lt;saving&gt; fails</note>",
                           "<trans-unit id=\"2[1]\">", "xmlns=\"urn:oasis:names:tc:xliff:document:1.2\""})
    EXPECT_NE(std::string::npos, xlfSaved.find(text)) << text;
  auto xlf2 = Open(Kind::XLIFF, dir.file("saved.xlf"));
  EXPECT_EQ(UnitsXML(*xlf->doc), UnitsXML(*xlf2->doc));
}

// The CSV export of an opened termbase or translation memory is its
// formatted output: no header row, a row per paragraph, a field per value
// or text; a field holding a line break or blanks at its edges is quoted,
// one that starts like a formula guarded. Every row parses back into its
// fields.
TEST_F(InteropRoundTrip, CSVOfAnOpenedFileIsItsFormattedRows) {
  const struct {
    const char* fixture;
    Kind kind;
    std::vector<std::string> fields;  // among the fields written
    std::vector<std::string> quoted;  // as written
  } cases[] = {
      {"terms.tbx", Kind::TBX,
       {"'=SUM(A1)", "backup", "back-up copy", "Concept note: \"quoted\" & 50%"},
       {"\"Concept note: \"\"quoted\"\" & 50%\""}},
      {"memory.tmx", Kind::TMX, {"A note with \"quotes\"", "Save <b>all</b>"}, {"\"A note with \"\"quotes\"\"\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    auto a = Open(c.kind, Fixture(c.fixture));
    const std::string csv = tGenerateCSV(*a->doc, 0, SExportOptions());
    EXPECT_EQ(csv.find("::"), std::string::npos) << "no header row: " << csv;
    std::set<std::string> fields;
    for (const auto& row : ParseCSV(csv)) {
      EXPECT_FALSE(row.size() == 1 && row[0].empty()) << "no empty rows: " << csv;
      fields.insert(row.begin(), row.end());
    }
    for (const std::string& f : c.fields) EXPECT_TRUE(fields.count(f)) << f << " in " << csv;
    for (const std::string& q : c.quoted) EXPECT_NE(csv.find(q), std::string::npos) << q << " in " << csv;
  }

  const std::string tbx = dir.file("blanks.tbx");
  testsupport::WriteFile(tbx,
                         "<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc><sourceDesc><p>x</p></sourceDesc>"
                         "</fileDesc></martifHeader><text><body><termEntry id=\"b1\"><note>  two blanks before "
                         "one after </note><langSet xml:lang=\"en\"><tig><term>blank</term></tig></langSet>"
                         "</termEntry></body></text></martif>");
  auto b = Open(Kind::TBX, tbx);
  const std::string csv = tGenerateCSV(*b->doc, 0, SExportOptions());
  std::set<std::string> fields;
  for (const auto& row : ParseCSV(csv)) fields.insert(row.begin(), row.end());
  EXPECT_TRUE(fields.count("  two blanks before one after ")) << csv;
  EXPECT_NE(csv.find("\"  two blanks before one after \""), std::string::npos) << "quoted for its blanks: " << csv;
}

// A definition or note holding inline elements (TBX <hi>, <ref>) is one
// field of its row: its text with the inline parts in their places, as
// plain text like every CSV field, so the columns after it stay where they
// are. Read back, every such value of the document is a field of the file.
TEST_F(InteropRoundTrip, CSVWritesAValueWithInlineElementsAsOneField) {
  const struct {
    const char* fixture;
    std::vector<std::string> whole;   // fields as they come out
    std::vector<std::string> pieces;  // inline parts that are no field of their own
  } cases[] = {
      {"today-tbx3-basic.tbx",
       {"The part that fuses toner onto the paper.", "Term note with emphasis",
        "Substitua a unidade fusora a cada 100.000 p\xC3\xA1ginas."},
       {"The part that ", "fuses", " toner onto the ", "paper", ".", "Term note with ", "emphasis",
        "Substitua a "}},
      {"today-martif-ntig.tbx",
       {"An appliance that heats food by microwave radiation.", "Heat the milk in the microwave oven."},
       {"An appliance that heats food by ", " radiation.", "Heat the milk in the "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    auto a = Open(Kind::TBX, std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + c.fixture);
    const std::string csv = tGenerateCSV(*a->doc, 0, SExportOptions());
    std::multiset<std::string> fields;
    for (const auto& row : ParseCSV(csv)) fields.insert(row.begin(), row.end());
    for (const std::string& w : c.whole) EXPECT_EQ(1u, fields.count(w)) << w << " in " << csv;
    for (const std::string& p : c.pieces) EXPECT_EQ(0u, fields.count(p)) << p << " in " << csv;
    // Unit by unit: each element of the document holding text beside
    // elements is one field, its texts and its elements' texts in order.
    int mixed = 0;
    std::vector<const tcNode*> todo{a->doc->GetDocumentRoot()};
    while (!todo.empty()) {
      const tcNode* n = todo.back();
      todo.pop_back();
      for (const tcNode* k : n->GetChildren()) todo.push_back(k);
      bool text = false, element = false;
      std::wstring whole;
      for (const tcNode* k : n->GetChildren()) {
        if (k->IsClass(NODE_TEXTNODE)) {
          const std::wstring t = static_cast<const tcText*>(k)->GetTextW();
          text = text || t.find_first_not_of(L" \t\r\n") != std::wstring::npos;
          whole += t;
        } else {
          element = element || k->IsElementNode();
          whole += k->GetText();
        }
      }
      if (!text || !element) continue;
      ++mixed;
      EXPECT_EQ(1u, fields.count(tToUTF8(tPercentMarkupToText(whole)))) << tToUTF8(whole) << " in " << csv;
    }
    EXPECT_GE(mixed, (int)c.whole.size()) << "the fixture's values with inline elements";
  }
}

// A glossary as spreadsheets and other tools write CSV (UTF-8 or UTF-16
// with a byte order mark, semicolons or tabs between the fields, CRLF
// rows, fields quoted for the separator, a quote, a line break or blanks
// at their edges, a formula-like text guarded with "'", text outside
// ASCII) read into a termbase and exported as CSV: read as RFC 4180 reads
// it, the export holds the file's rows field by field, and the program's
// own import of the export gives each entry the texts the file gave it.
TEST_F(InteropRoundTrip, ACSVReadInAndExportedComesBackFieldByField) {
  importtest::LoadEnglishCatalog();
  importtest::ScopedConfirm yes{true};
  using tRows = std::vector<std::vector<std::string>>;
  const tRows rows = {
      {"bank", "a financial institution; or a river's side, \"Ufer\"", "see \"Bank\""},
      {"Stra\xC3\x9F" "e", "two\nlines", "  indented and spaced  "},
      {"sum", "'=SUM(A1)", "caf\xC3\xA9 \xE4\xB8\xAD\tend"},
  };
  // Text in UTF-16LE with its byte order mark, as spreadsheets save
  // "Unicode text" (characters of the basic plane only).
  const auto utf16 = [](const std::string& utf8) {
    std::string out = "\xFF\xFE";
    for (wchar_t c : tFromUTF8(utf8)) out += {(char)(c & 0xFF), (char)((c >> 8) & 0xFF)};
    return out;
  };
  const struct {
    const char* dialect;
    const wchar_t* separator;
    std::string text;
  } files[] = {
      {"UTF-16 with its mark, tabs and CRLF", L"\\t",
       utf16("bank\t\"a financial institution; or a river's side, \"\"Ufer\"\"\"\t\"see \"\"Bank\"\"\"\r\n"
             "Stra\xC3\x9F" "e\t\"two\r\nlines\"\t\"  indented and spaced  \"\r\n"
             "sum\t'=SUM(A1)\t\"caf\xC3\xA9 \xE4\xB8\xAD\tend\"\r\n")},
      {"a byte order mark, semicolons and CRLF", L";",
       "\xEF\xBB\xBF" "bank;\"a financial institution; or a river's side, \"\"Ufer\"\"\";\"see \"\"Bank\"\"\"\r\n"
       "\"Stra\xC3\x9F" "e\";\"two\r\nlines\";\"  indented and spaced  \"\r\n"
       "sum;'=SUM(A1);\"caf\xC3\xA9 \xE4\xB8\xAD\tend\"\r\n"},
      {"tabs and line feeds", L"\\t",
       "bank\t\"a financial institution; or a river's side, \"\"Ufer\"\"\"\t\"see \"\"Bank\"\"\"\n"
       "Stra\xC3\x9F" "e\t\"two\nlines\"\t\"  indented and spaced  \"\n"
       "sum\t'=SUM(A1)\t\"caf\xC3\xA9 \xE4\xB8\xAD\tend\"\n"},
      {"commas, every field quoted", L",",
       "\"bank\",\"a financial institution; or a river's side, \"\"Ufer\"\"\",\"see \"\"Bank\"\"\"\n"
       "\"Stra\xC3\x9F" "e\",\"two\nlines\",\"  indented and spaced  \"\n"
       "\"sum\",\"'=SUM(A1)\",\"caf\xC3\xA9 \xE4\xB8\xAD\tend\"\n"},
  };
  tsCSVImportSettings settings;
  settings.bSplitIntoFields = true;
  for (const wchar_t* column : {L"Lemma::LemmaSign", L"Lemma::Definition", L"Lemma::Note"})
    settings.aColumns.push_back({column, 0});
  // Each entry's headword, definition and note, by headword.
  const auto texts = [](tcLanguage* section) {
    std::map<std::wstring, std::vector<std::wstring>> out;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
      tcEntry* e = section->GetEntry(i);
      out[e->GetLemmaSignL()] = {e->GetAttributeSByName(L"Definition"), e->GetAttributeSByName(L"Note")};
    }
    return out;
  };
  const auto import = [&](tsTermbaseFixture& into, const std::string& path, const std::wstring& separator) {
    tApp()->SetSelectedSection(0);
    tcImporterCSV io;
    io.AttachDoc(&into.doc);
    EXPECT_EQ(1, io.OpenDatasource(tFromUTF8(path)));
    EXPECT_EQ(0, io.RunImport(settings, separator, L"\""));
    std::wstring errors;
    for (const std::wstring& e : io.GetLoadErrors()) errors += e + L"\n";
    EXPECT_EQ(L"", errors);
    io.DetachDoc();
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.dialect);
    const std::string in = dir.file("glossary.csv");
    testsupport::WriteFile(in, f.text);
    tsTermbaseFixture first;
    import(first, in, f.separator);
    ASSERT_EQ(3, first.en->GetNumEntries());
    EXPECT_EQ(L"two%nlines", texts(first.en)[L"Stra\u00DFe"][0]);

    const std::string csv = tGenerateCSV(first.doc, 0, SExportOptions());
    tRows exported = ParseCSV(csv), expected = rows;
    std::sort(exported.begin(), exported.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, exported) << csv;

    const std::string out = dir.file("exported.csv");
    testsupport::WriteFile(out, csv);
    tsTermbaseFixture second;
    import(second, out, L",");
    EXPECT_EQ(texts(first.en), texts(second.en)) << csv;
  }
  tApp()->SetSelectedSection(-1);
}

// The CSV of a memory or an XLIFF file is a row per translation unit, the
// rows its list shows: a memory's segment in each of its languages (a
// column each, empty where a unit has none), an XLIFF unit's source and
// target, then the unit's notes; nothing of a header; a unit's line break
// stays inside its quoted field.
TEST_F(InteropRoundTrip, CSVOfAMemoryIsARowPerUnit) {
  using tRows = std::vector<std::vector<std::string>>;
  const struct {
    const char* fixture;
    Kind kind;
    tRows rows;
  } cases[] = {
      {"memory.tmx", Kind::TMX,
       {{"Dialog is locked.\nClick to make changes", "Dialog ist gesperrt.\nZum \u00c4ndern klicken", "", "", "", ""},
        {"\"%s\" could not be opened", "\u201e%s\u201c konnte nicht ge\u00f6ffnet werden", "", "", "",
         "A note with \"quotes\""},
        {"Name:\t<%s> & 100% done\n", "", "\u200F\u0627\u0644\u0627\u0633\u0645: <%s>", "", "", ""},
        {"Tea \U0001F375 'time'", "", "", "\u304a\u8336\u306e\u6642\u9593", "", ""},
        {"Save <b>all</b>", "", "", "", "\u5168\u90e8\u4fdd\u5b58", ""}}},
      {"strings.xlf", Kind::XLIFF,
       {{"\"%s\" could not be saved", "\u00ab %s \u00bb n'a pas pu \u00eatre enregistr\u00e9", "Shown when <saving> fails"},
        {"%d file", "%d fichier", ""},
        {"%d files", "%d fichiers", ""},
        {"Line one\nLine two\ttabbed", "Ligne un\nLigne deux\ttab", ""},
        {"Tea \U0001F375 & 'cake'", "Th\u00e9 \U0001F375 & \u00ab g\u00e2teau \u00bb", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    auto a = Open(c.kind, Fixture(c.fixture));
    const std::string csv = tGenerateCSV(*a->doc, 0, SExportOptions());
    EXPECT_EQ(c.rows, ParseCSV(csv)) << csv;
    EXPECT_EQ(std::string::npos, csv.find("Header note")) << "the header is no unit";
  }
}

// The text and HTML export of a memory or an XLIFF file write what the
// preview shows of each unit: its segments by language, their codes by
// their markers, escaped; never the file's header, the units' own
// attributes or a code's native markup.
TEST_F(InteropRoundTrip, TextAndHTMLOfAMemoryAreItsUnitsAsThePreviewShowsThem) {
  const std::string inlineTMX =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header creationtool=\"hand\" "
      "creationtoolversion=\"7\" segtype=\"sentence\" o-tmf=\"none\" adminlang=\"en\" srclang=\"en\" datatype=\"html\"/>"
      "<body><tu tuid=\"41\"><tuv xml:lang=\"en\"><seg>Press <bpt i=\"1\" type=\"bold\">&lt;b&gt;</bpt>Enter<ept "
      "i=\"1\">&lt;/b&gt;</ept> now<ph x=\"2\">&lt;br/&gt;</ph></seg></tuv><tuv xml:lang=\"fr\"><seg>Appuyez sur <bpt "
      "i=\"1\" type=\"bold\">&lt;b&gt;</bpt>Entr\xc3\xa9" "e<ept i=\"1\">&lt;/b&gt;</ept><ph x=\"2\">&lt;br/&gt;</ph></seg>"
      "</tuv></tu></body></tmx>";
  const std::string inlineTMXPath = dir.file("inline.tmx");
  testsupport::WriteFile(inlineTMXPath, inlineTMX);
  // An XLIFF 2 unit of two segments is one unit of the text, its note once.
  const std::string segmentsPath = dir.file("segments.xlf");
  testsupport::WriteFile(
      segmentsPath,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" "
      "version=\"2.0\" srcLang=\"en\" trgLang=\"de\"><file id=\"f1\"><unit id=\"u1\"><notes><note>Only once</note>"
      "</notes><segment id=\"s1\"><source>First</source><target>Erste</target></segment><segment id=\"s2\"><source>"
      "Second</source><target>Zweite</target></segment></unit></file><file id=\"f2\"><unit id=\"u2\"><segment>"
      "<source>Third</source><target>Dritte</target></segment></unit></file></xliff>");
  const struct {
    Kind kind;
    std::string path;
    std::string text;                  // the text export, unit by unit
    std::vector<std::string> html;     // on the HTML page, in this order
    std::vector<std::string> notShown;  // in neither export
  } cases[] = {
      {Kind::TMX, inlineTMXPath,
       "en: Press [bpt 1]Enter[ept 1] now[ph 2]\nfr: Appuyez sur [bpt 1]Entr\u00e9e[ept 1][ph 2]\n\n",
       {"en: " + OnPage(L"Press [bpt 1]Enter[ept 1] now[ph 2]"),
        "fr: " + OnPage(L"Appuyez sur [bpt 1]Entr\u00e9e[ept 1][ph 2]")},
       {"hand", "sentence", "41", "1.4", "<b>", "&lt;b&gt;", "<br/>"}},
      {Kind::TMX, Fixture("memory.tmx"),
       "en: Dialog is locked.\nClick to make changes\nde: Dialog ist gesperrt.\nZum \u00c4ndern klicken\n\n"
       "note: A note with \"quotes\"\nen: \"%s\" could not be opened\nde: \u201e%s\u201c konnte nicht ge\u00f6ffnet "
       "werden\n\n"
       "en: Name:\t<%s> & 100% done\nar: \u200F\u0627\u0644\u0627\u0633\u0645: <%s>\n\n"
       "en: Tea \U0001F375 'time'\nja: \u304a\u8336\u306e\u6642\u9593\n\n"
       "en: Save [bpt 1]all[ept 1]\nzh: \u5168\u90e8\u4fdd\u5b58\n\n",
       {"en: Dialog is locked.", "note: A note with &quot;quotes&quot;", "en: Name:\t&lt;%s&gt; &amp; 100% done",
        "en: Save " + OnPage(L"[bpt 1]all[ept 1]")},
       {"Header note", "fixture", "plaintext", "menu", "x-context", "<b>"}},
      {Kind::XLIFF, Fixture("strings.xlf"),
       "en: \"%s\" could not be saved\nfr: \u00ab %s \u00bb n'a pas pu \u00eatre enregistr\u00e9\nnote: Shown when "
       "<saving> fails\n\n"
       "en: %d file\nfr: %d fichier\n\nen: %d files\nfr: %d fichiers\n\n"
       "en: Line one\nLine two\ttabbed\nfr: Ligne un\nLigne deux\ttab\n\n"
       "en: Tea \U0001F375 & 'cake'\nfr: Th\u00e9 \U0001F375 & \u00ab g\u00e2teau \u00bb\n\n",
       {"en: &quot;%s&quot; could not be saved", "note: Shown when &lt;saving&gt; fails", "en: %d files",
        "en: Tea \U0001F375 &amp; &#39;cake&#39;"},
       {"Header note", "app.po", "x-gettext-plurals", "2[1]", "preserve"}},
      {Kind::XLIFF, segmentsPath,
       "en: First\nde: Erste\nen: Second\nde: Zweite\nnote: Only once\n\nen: Third\nde: Dritte\n\n",
       {"en: First", "en: Second", "note: Only once", "en: Third"},
       {"f1", "u2", "s2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto a = Open(c.kind, c.path);
    std::vector<std::wstring> written;
    std::wstring error;
    const std::wstring txt = tFromUTF8(dir.file("units.txt")), html = tFromUTF8(dir.file("units.html"));
    ASSERT_TRUE(tExportTextFiles(a->doc.get(), txt, SExportOptions(), false, written, error, tMessagesReporter()))
        << tToUTF8(error);
    ASSERT_TRUE(tExportHTMLFiles(a->doc.get(), html, SExportOptions(), tsHTMLExportOptions(), written, error,
                                 tMessagesReporter()))
        << tToUTF8(error);
    const std::string text = testsupport::ReadFile(tToUTF8(txt)), page = testsupport::ReadFile(tToUTF8(html));
    EXPECT_EQ(c.text, text);
    size_t at = 0;
    for (const std::string& shown : c.html) {
      at = page.find(shown, at);
      EXPECT_NE(std::string::npos, at) << shown << " in " << page;
      if (at == std::string::npos) break;
    }
    for (const std::string& gone : c.notShown) {
      EXPECT_EQ(std::string::npos, text.find(gone)) << gone;
      EXPECT_EQ(std::string::npos, page.substr(page.find("<body")).find(gone)) << gone << " in " << page;
    }
  }
}

TEST_F(InteropRoundTrip, ListsAndCountsShowTheUnits) {
  auto tmx = Open(Kind::TMX, Fixture("memory.tmx"));
  EXPECT_EQ(L"5 translation units", tEntryCountsText(tmx->doc.get()));
  // With no unit selected, the preview counts the units as the status bar
  // does (its one section holds the body, no unit).
  const auto documentPage = [](tcDocument* doc) { return RowPage(doc, nullptr, -1); };
  const std::string tmxPage = documentPage(tmx->doc.get());
  EXPECT_NE(std::string::npos, tmxPage.find("<p>5 translation units</p>")) << tmxPage;
  EXPECT_EQ(std::string::npos, tmxPage.find("<td>1</td>")) << tmxPage;
  EXPECT_EQ(L"en", tTMXDefaultLanguage(tmx->doc.get())) << "the toolbar's choice starts there";
  tSetTMXLanguageOf(tmx->doc.get(), L"");
  tcEntryRows rows;
  rows.Rebuild(tmx->doc.get(), tmx->doc->GetDocumentRoot());
  ASSERT_EQ(5, rows.GetNum());
  std::vector<std::wstring> values;
  for (int i = 0; i < rows.GetNum(); ++i) values.push_back(rows.GetRowValue(i));
  // Listed by the English segments (in the section's order).
  tcLanguage* section = tmx->doc->GetSection(0);
  for (size_t i = 1; i < values.size(); ++i)
    EXPECT_LE(section->CmpLemmaSignsSS(values[i - 1], values[i]), 0) << i;
  EXPECT_NE(values.end(), std::find(values.begin(), values.end(), L"Dialog is locked.%nClick to make changes"));
  tSetTMXLanguageOf(tmx->doc.get(), L"de");
  rows.Rebuild(tmx->doc.get(), tmx->doc->GetDocumentRoot());
  ASSERT_EQ(5, rows.GetNum());
  // Switching re-sorts: units without a German segment first, then the
  // German segments in the section's order.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(L"", rows.GetRowValue(i)) << i;
  std::set<std::wstring> german = {rows.GetRowValue(3), rows.GetRowValue(4)};
  EXPECT_EQ(std::set<std::wstring>({L"Dialog ist gesperrt.%nZum \u00C4ndern klicken",
                                    L"\u201E%%s\u201C konnte nicht ge\u00F6ffnet werden"}),
            german);
  tSetTMXLanguageOf(tmx->doc.get(), L"");

  auto xlf = Open(Kind::XLIFF, Fixture("strings.xlf"));
  EXPECT_EQ(L"5 translation units", tEntryCountsText(xlf->doc.get()));
  EXPECT_NE(std::string::npos, documentPage(xlf->doc.get()).find("<p>5 translation units</p>"));
  rows.Rebuild(xlf->doc.get(), xlf->doc->GetDocumentRoot());
  ASSERT_EQ(6, rows.GetNum()) << "the file and its five units; no header or alternative translation";
  EXPECT_EQ(L"app.po", rows.GetRowValue(0));
  EXPECT_EQ(L"\"%%s\" could not be saved", rows.GetRowValue(1));
  EXPECT_EQ(L"Tea \U0001F375 & 'cake'", rows.GetRowValue(5));

  auto tbx = Open(Kind::TBX, Fixture("terms.tbx"));
  EXPECT_EQ(L"en: 2 entries", tEntryCountsText(tbx->doc.get())) << "the header is not counted";

  // XLIFF 2: a row for each segment of a unit, as for XLIFF 1.2's units;
  // no rows for the metadata, the original data, the notes.
  auto xlf2 = Open(Kind::XLIFF, std::string(NOMYRA_TESTDATA_DIR) + "/interchange/metadata20.xlf");
  EXPECT_EQ(L"4 translation units", tEntryCountsText(xlf2->doc.get()));
  rows.Rebuild(xlf2->doc.get(), xlf2->doc->GetDocumentRoot());
  ASSERT_EQ(5, rows.GetNum()) << "the file and the segments of its four units";
  EXPECT_EQ(L"app.json", rows.GetRowValue(0));
  EXPECT_EQ(L"File: app.json  (en \u2192 de)", tXLIFFFileHeading(rows.GetRowFile(0)))
      << "the languages of the document element";
  EXPECT_EQ(L"Hello", rows.GetRowValue(1));
  for (int i = 1; i < 5; ++i) {
    // A row's node is its source, in its segment.
    tcNode* source = rows.GetSortedEntry(i);
    ASSERT_TRUE(source && source->GetElement() && source->GetParent() && source->GetParent()->GetElement());
    EXPECT_EQ(L"source", source->GetElementName()) << i;
    EXPECT_EQ(L"segment", source->GetParent()->GetElementName()) << i;
  }
  // The multi-document search lists the same units, with their languages.
  std::vector<tsMatchInfo> units;
  DoShowAllXLIFF(xlf2->doc.get(), units);
  ASSERT_EQ(4u, units.size());
  EXPECT_EQ(L"Hello", units[0].sText);
  ASSERT_EQ(2u, units[0].aLines.size());
  EXPECT_EQ(L"en", units[0].aLines[0].sLang);
  EXPECT_EQ(L"Hallo", units[0].aLines[1].sText);
  EXPECT_EQ(L"de", units[0].aLines[1].sLang);
}

// A segment's row shows its whole text: the words inside its inline
// elements (XLIFF's g, mrk and pc, TMX's hi) and each code by its marker,
// as the preview shows them, not only the text between them.
TEST_F(InteropRoundTrip, RowsShowTheTextInsideInlineElements) {
  struct Case {
    Kind kind;
    const char* name;
    std::string body;
    std::vector<std::wstring> rows;
  };
  const Case cases[] = {
      {Kind::XLIFF, "inline12.xlf",
       "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file original=\"ui\" "
       "source-language=\"en\" target-language=\"de\" datatype=\"plaintext\"><body>"
       "<trans-unit id=\"1\"><source>Open <g id=\"1\" ctype=\"bold\">the</g> file</source>"
       "<target>Datei <g id=\"1\" ctype=\"bold\">\u00f6ffnen</g></target></trans-unit>"
       "<trans-unit id=\"2\"><source>Save <x id=\"2\"/>as <ph id=\"3\">%s</ph> <mrk mtype=\"term\">now</mrk>"
       "</source></trans-unit></body></file></xliff>",
       {L"File: ui  (en \u2192 de)", L"Open the file", L"Save [x 2]as [ph 3] now"}},
      {Kind::XLIFF, "inline20.xlf",
       "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\" trgLang=\"fr\">"
       "<file id=\"f\" original=\"app\"><unit id=\"u\"><segment><source>Press <pc id=\"1\">Enter</pc> "
       "<ph id=\"2\"/>to <mrk id=\"m\" type=\"term\">confirm</mrk></source></segment></unit></file></xliff>",
       {L"File: app  (en \u2192 fr)", L"Press [pc 1]Enter[/pc 1] [ph 2]to confirm"}},
      {Kind::TMX, "inline.tmx",
       "<tmx version=\"1.4\"><header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" "
       "o-tmf=\"x\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/><body>"
       "<tu><tuv xml:lang=\"en\"><seg>Read <hi type=\"b\">this</hi> first</seg></tuv></tu>"
       "<tu><tuv xml:lang=\"en\"><seg>Click <bpt i=\"1\">&lt;b&gt;</bpt>here<ept i=\"1\">&lt;/b&gt;</ept>"
       "</seg></tuv></tu></body></tmx>",
       {L"Click [bpt 1]here[ept 1]", L"Read this first"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    testsupport::WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + c.body);
    auto opened = Open(c.kind, path);
    tcEntryRows rows;
    rows.Rebuild(opened->doc.get(), opened->doc->GetDocumentRoot());
    std::vector<std::wstring> shown;
    for (int i = 0; i < rows.GetNum(); ++i) {
      tsEntryListCellContext ctx;
      ctx.doc = opened->doc.get();
      ctx.rows = &rows;
      shown.push_back(tEntryListCellText(ctx, i, 0));
    }
    EXPECT_EQ(c.rows, shown);
  }
  // The multi-document search reads the same texts, target included.
  auto xlf = Open(Kind::XLIFF, dir.file("inline12.xlf"));
  std::vector<tsMatchInfo> units;
  DoShowAllXLIFF(xlf->doc.get(), units);
  ASSERT_EQ(2u, units.size());
  ASSERT_EQ(2u, units[0].aLines.size());
  EXPECT_EQ(L"Open the file", units[0].aLines[0].sText);
  EXPECT_EQ(L"Datei \u00f6ffnen", units[0].aLines[1].sText);
}

// A segment's native codes (the RTF or HTML of the tool that made it, in a
// bpt, ept, it, ut or ph) show on the preview's page and in the entry list
// by a marker naming the code, not as that tool's markup; a subflow's
// text stays visible inside its code's marker and every word keeps its
// place. The file is saved back with its codes as they were written.
TEST_F(InteropRoundTrip, NativeCodesShowAsMarkersOnThePageAndInTheList) {
  struct Case {
    Kind kind;
    const char* name;
    std::string segment;              // the TMX seg's or the XLIFF source's content as written (and saved)
    std::wstring line;                // the entry list's line
    std::vector<std::string> native;  // the codes as they must not be shown
  };
  const Case cases[] = {
      {Kind::TMX, "rtf.tmx",
       "Submit your <bpt i=\"1\" type=\"bold\" x=\"1\">{\\b </bpt>claim<ept i=\"1\">}</ept> within "
       "<ph type=\"x-var\" x=\"2\">{0}</ph> days.",
       L"Submit your [bpt 1]claim[ept 1] within [ph 2] days.", {"{\\b", "{0}", "}"}},
      {Kind::TMX, "rtf-link.tmx",
       "See <bpt i=\"1\" type=\"link\" x=\"1\">{\\field{\\*\\fldinst HYPERLINK \"<sub datatype=\"plaintext\" "
       "type=\"x-url\">https://example.org/terms</sub>\"}{\\fldrslt </bpt>the terms<ept i=\"1\">}}</ept> now "
       "<it pos=\"begin\" type=\"italic\" x=\"4\">{\\i </it>today",
       L"See [bpt 1: https://example.org/terms]the terms[ept 1] now [it 4]today",
       {"\\field", "fldinst", "HYPERLINK", "fldrslt", "}}", "{\\i"}},
      {Kind::TMX, "html.tmx",
       "Choose <bpt i=\"1\">&lt;b&gt;</bpt>File<ept i=\"1\">&lt;/b&gt;</ept> then<ut>&lt;br/&gt;</ut> "
       "<ph x=\"2\">&lt;img src=\"save.png\"/&gt;</ph>Save",
       L"Choose [bpt 1]File[ept 1] then[ut] [ph 2]Save", {"<b>", "</b>", "<br/>", "save.png"}},
      {Kind::XLIFF, "codes12.xlf",
       "Open <bpt ctype=\"bold\" id=\"1\">&lt;b&gt;</bpt>File<ept id=\"1\">&lt;/b&gt;</ept> as "
       "<ph id=\"2\">%s</ph> <it id=\"3\" pos=\"open\">&lt;i&gt;</it>now",
       L"Open [bpt 1]File[ept 1] as [ph 2] [it 3]now", {"<b>", "</b>", "%s", "<i>"}},
      {Kind::XLIFF, "codes20.xlf", "Press <pc id=\"1\">Enter</pc> <ph id=\"2\"/>to confirm",
       L"Press [pc 1]Enter[/pc 1] [ph 2]to confirm", {"<pc", "<ph"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body;
    if (c.kind == Kind::TMX)
      body = "<tmx version=\"1.4\"><header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" "
             "o-tmf=\"x\" adminlang=\"en\" srclang=\"en\" datatype=\"rtf\"/><body><tu tuid=\"1\">"
             "<tuv xml:lang=\"en\"><seg>" + c.segment + "</seg></tuv></tu></body></tmx>";
    else if (std::string(c.name) == "codes12.xlf")
      body = "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file original=\"ui\" "
             "source-language=\"en\" target-language=\"de\" datatype=\"html\"><body><trans-unit id=\"1\"><source>" +
             c.segment + "</source></trans-unit></body></file></xliff>";
    else
      body = "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\" trgLang=\"fr\">"
             "<file id=\"f\" original=\"app\"><unit id=\"u\"><segment><source>" + c.segment +
             "</source></segment></unit></file></xliff>";
    const std::string path = dir.file(c.name);
    testsupport::WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body);
    auto opened = Open(c.kind, path);
    tcEntryRows rows;
    rows.Rebuild(opened->doc.get(), opened->doc->GetDocumentRoot());
    const int row = rows.GetNum() - 1;  // the segment's row (an XLIFF file's row comes first)
    ASSERT_GE(row, 0);
    tsEntryListCellContext cell;
    cell.doc = opened->doc.get();
    cell.rows = &rows;
    EXPECT_EQ(c.line, tEntryListCellText(cell, row, 0));

    // The page: the segment's line as the list shows it, each code by its
    // page's marker, none of the tool's markup.
    const std::string page = RowPage(opened->doc.get(), rows, row);
    const std::string shown = OnPage(c.line);
    EXPECT_NE(std::string::npos, page.find(shown)) << shown << " in " << page;
    for (const std::string& code : c.native) EXPECT_EQ(std::string::npos, tToUTF8(c.line).find(code)) << code;

    // The codes are saved back as written.
    const std::string saved = testsupport::ReadFile(SaveAs(*opened, (std::string("saved-") + c.name).c_str()));
    EXPECT_NE(std::string::npos, saved.find(c.segment)) << saved;
  }
}

// An XLIFF 2 code that holds no text shows by its stand-in, its disp, else
// its equiv, else a marker naming it (the original data of its unit that
// it refers to is the tool's code, not for the reader); it is exported as
// text by its disp, else its equiv, else that original data, else the
// marker; a pc by one at each end.
// The file itself is saved back with its codes as they were.
TEST_F(InteropRoundTrip, XLIFF2CodesShowAndExportTheirStandIns) {
  const struct {
    const char* name;
    const char* source;    // the segment's source, as the file holds it
    std::string target;    // its target ("" for none)
    std::wstring shown;    // the source's row in the entry list
    std::vector<std::string> csv;  // the unit's row of the CSV export
  } cases[] = {
      {"ph with disp", "Library opens on <ph id=\"1\" disp=\"{date}\" equiv=\"DATE\" dataRef=\"d1\"/>",
       "Bibliothek \u00f6ffnet am <ph id=\"1\" disp=\"{date}\" dataRef=\"d1\"/>", L"Library opens on {date}",
       {"Library opens on {date}", "Bibliothek \u00f6ffnet am {date}"}},
      {"ph with equiv only", "Page <ph id=\"2\" equiv=\"#\"/> of 5", "", L"Page # of 5", {"Page # of 5", ""}},
      {"ph with dataRef only", "Line<ph id=\"3\" dataRef=\"d3\"/>break", "", L"Line[ph 3]break",
       {"Line<br/>break", ""}},
      {"ph with a percent in disp", "Done: <ph id=\"4\" disp=\"50%\"/>", "", L"Done: 50%", {"Done: 50%", ""}},
      {"ph with nothing to show", "Tab<ph id=\"5\"/>here", "", L"Tab[ph 5]here", {"Tab[ph 5]here", ""}},
      {"ph with a dataRef the unit lacks", "Gone<ph id=\"6\" dataRef=\"d404\"/>", "", L"Gone[ph 6]",
       {"Gone[ph 6]", ""}},
      {"sc/ec pair with dataRef", "<sc id=\"7\" dataRef=\"d1\"/>Bold<ec startRef=\"7\" dataRef=\"d2\"/> text",
       "<sc id=\"7\" dataRef=\"d1\"/>Fett<ec startRef=\"7\" dataRef=\"d2\"/>", L"[sc 7]Bold[ec 7] text",
       {"<b>Bold</b> text", "<b>Fett</b>"}},
      {"sc/ec pair with disp, ec without one", "<sc id=\"8\" disp=\"[b]\"/>x<ec startRef=\"8\"/>", "",
       L"[b]x[ec 8]", {"[b]x[ec 8]", ""}},
      {"pc with content and data", "Click <pc id=\"9\" dataRefStart=\"d1\" dataRefEnd=\"d2\">here</pc> now",
       "", L"Click [pc 9]here[/pc 9] now", {"Click <b>here</b> now", ""}},
      {"pc with disp at one end, equiv at the other",
       "<pc id=\"10\" dispStart=\"&lt;i&gt;\" equivEnd=\"/i\">Slanted</pc>", "", L"<i>Slanted/i",
       {"<i>Slanted/i", ""}},
      {"nested pc without stand-ins", "Press <pc id=\"11\">Ctrl+<pc id=\"12\">S</pc></pc>", "",
       L"Press [pc 11]Ctrl+[pc 12]S[/pc 12][/pc 11]", {"Press [pc 11]Ctrl+[pc 12]S[/pc 12][/pc 11]", ""}},
  };
  // Each case is a unit of its own, with the same original data ids: a
  // code's data is its own unit's (d1 is "{0:d}" in the first unit only,
  // where the ph's disp stands in before it).
  std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" "
      "version=\"2.0\" srcLang=\"en\" trgLang=\"de\">\n<file id=\"f1\" original=\"app.html\">\n";
  int n = 0;
  for (const auto& c : cases) {
    const std::string data = n == 0 ? "<data id=\"d1\">{0:d}</data>"
                                    : "<data id=\"d1\">&lt;b&gt;</data><data id=\"d2\">&lt;/b&gt;</data>"
                                      "<data id=\"d3\">&lt;br/&gt;</data>";
    body += "<unit id=\"u" + std::to_string(++n) + "\"><originalData>" + data + "</originalData><segment><source>" +
            c.source + "</source>" + (c.target.empty() ? "" : "<target>" + c.target + "</target>") +
            "</segment></unit>\n";
  }
  body += "</file>\n</xliff>\n";
  const std::string path = dir.file("codes.xlf");
  testsupport::WriteFile(path, body);
  auto opened = Open(Kind::XLIFF, path);
  tcEntryRows rows;
  rows.Rebuild(opened->doc.get(), opened->doc->GetDocumentRoot());
  ASSERT_EQ(static_cast<int>(std::size(cases)) + 1, rows.GetNum()) << "the file and a row per unit";
  const std::vector<std::vector<std::string>> csv = ParseCSV(tGenerateCSV(*opened->doc, 0, SExportOptions()));
  ASSERT_EQ(std::size(cases), csv.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    tsEntryListCellContext ctx;
    ctx.doc = opened->doc.get();
    ctx.rows = &rows;
    EXPECT_EQ(cases[i].shown, tEntryListCellText(ctx, static_cast<int>(i) + 1, 0));
    EXPECT_EQ(cases[i].csv, csv[i]);
  }
  // The codes are written back as they were read, unit by unit.
  const std::string saved = SaveAs(*opened, "codes-saved.xlf");
  tcReferenceReader reader;
  const tsReferenceFile in = reader.Read(path, {"unit"}), out = reader.Read(saved, {"unit"});
  ASSERT_TRUE(out.ok) << testsupport::ReadFile(saved);
  EXPECT_EQ(std::size(cases), in.units.size());
  EXPECT_EQ(in.units, out.units);
  EXPECT_EQ(std::string::npos, testsupport::ReadFile(saved).find("[ph")) << "no stand-in goes into the file";
}

// Files as tools write them (a CAT tool's memory with RTF codes, an XLIFF
// 1.2 file with empty, paired and native codes among extension elements,
// an XLIFF 2 file with its codes' original data): each code shows by one
// marker in its place, on the translation-memory or XLIFF page, in the
// preview's entries, in the multi-document search's result lines and in
// the section search's (F3) rows, never by the tool's code; both searches
// find a unit by the words its reader reads, not by a code's text; the
// terms "Add all lines" makes of a unit, and the text a line's commands
// take, hold those words without the codes; the file is saved back with
// every code as written, unit by unit.
TEST_F(InteropRoundTrip, CodesShowByTheirMarkersOnEveryPageAndSaveAsWritten) {
  const struct {
    const char* file;
    Kind kind;
    const char* units;               // the unit element
    std::wstring line;               // the first unit's first segment as its line reads
    std::vector<std::string> codes;  // the tool's codes: on no page
    std::wstring codeText;           // a code's text: no unit is found by it
    std::wstring marker;             // a marker's label: no unit is found by it
    std::wstring word;               // the first unit is found by it
    std::wstring term;               // the first unit's first term, as "Add all lines" makes it
  } cases[] = {
      {"tools14b.tmx", Kind::TMX, "tu", L"Submit your [bpt 1]claim[ept 1] within [ph 2] days.",
       {"{\\b", "{0}", "\\field", "fldinst", "{\\pict", "{\\i", "{\\ul"}, L"{0}", L"bpt 1", L"within",
       L"Submit your claim within days."},
      {"placeholders12.xlf", Kind::XLIFF, "trans-unit", L"Press [bx 1]Start[ex 1] to begin.[x 2]It takes [ph 3] minutes.",
       {"{0}", "faq.html", "&lt;a", "&lt;i&gt;", "okp:", "x-html-a"}, L"href", L"bx 1", L"begin",
       L"Press Start to begin.It takes minutes."},
      {"codes21.xlf", Kind::XLIFF, "unit", L"Welcome [pc 1]back, [pc 2]dear[/pc 2] user[/pc 1][ph 3] to  Nomyra!",
       {"&lt;b&gt;", "&lt;/b&gt;", "&lt;br /&gt;", "&lt;/i&gt;"}, L"<br", L"pc 1", L"dear",
       L"Welcome back, dear user to  Nomyra!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string in = std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + c.file;
    auto opened = Open(c.kind, in);
    tcDocument* doc = opened->doc.get();
    tcEntryRows rows;
    rows.Rebuild(doc, doc->GetDocumentRoot());
    ASSERT_GT(rows.GetNum(), 0);

    // Every row's page, as the window shows it; the multi-document
    // search's results, every unit listed; every entry's preview.
    struct tsPage {
      std::string where, html;
      bool segments;  // written by the segment lines' writer
      bool f3 = false;  // a section search row: it lists a unit's notes by their elements' names
    };
    std::vector<tsPage> pages;
    for (int row = 0; row < rows.GetNum(); ++row)
      pages.push_back({"page of row " + std::to_string(row), RowPage(doc, rows, row), true});
    std::vector<tsMatchInfo> units;
    (c.kind == Kind::TMX ? DoShowAllTMX : DoShowAllXLIFF)(doc, units);
    ASSERT_FALSE(units.empty());
    tsResultsTest all;
    all.aMatches = units;
    pages.push_back({"search results", tMultiDocResultsPage(all, L"", nullptr, nullptr, nullptr), true});
    for (int s = 0; s < doc->GetNumSections(); ++s)
      for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i) {
        std::string html;
        ASSERT_TRUE(Entry2HTML(html, doc->GetSection(s)->GetEntry(i), nullptr, nullptr, false, false, false, nullptr,
                               nullptr));
        pages.push_back({"preview of entry " + std::to_string(i), html, false});
      }
    // The section search (F3) over the list's rows, as the window runs it.
    tcSectionSearchResults f3;
    const auto sectionSearch = [&](const std::wstring& query) {
      tsSectionSearchRun run;
      run.nEntries = rows.GetNum();
      run.unitAt = [&rows](int i) { return rows.GetRowUnit(i); };
      tsSearchContext ctx;
      ctx.bAllHits = true;
      f3.Clear();
      f3.m_sSearchText = query;
      EXPECT_TRUE(tRunSectionSearch(query, ctx, run, f3));
      return f3.m_nEntriesFound;
    };
    int lineRow = -1;  // the row of the unit whose first segment is c.line
    for (int row = 0; row < rows.GetNum(); ++row) {
      std::string html;
      if (!rows.GetRowUnit(row)) continue;  // an XLIFF file's row
      tAppendSearchUnitHTML(html, rows.GetRowUnit(row), {}, false);
      if (html.find(OnPage(c.line)) != std::string::npos) lineRow = row;
      pages.push_back({"section search row " + std::to_string(row), html, true, true});
    }
    ASSERT_LE(0, lineRow) << "the first segment as one line, each code by its marker";
    ASSERT_LE(1, sectionSearch(c.word));
    EXPECT_EQ(f3.m_Entries[0].nID, rows.GetRowUnit(lineRow)->GetID());
    tsSearchResultsPage f3Page;
    f3Page.pResults = &f3;
    f3Page.bIsSection = false;
    f3Page.findUnit = [&rows](uint32_t id, int& row) -> const tcNode* {
      for (row = 0; row < rows.GetNum(); ++row)
        if (rows.GetRowUnit(row) && rows.GetRowUnit(row)->GetID() == id) return rows.GetRowUnit(row);
      row = -1;
      return nullptr;
    };
    pages.push_back({"section search page", tBuildSearchResultsPage(f3Page), true, true});
    EXPECT_EQ(0, sectionSearch(c.codeText)) << "a code's text";
    EXPECT_EQ(0, sectionSearch(c.marker)) << "a marker's text";

    bool lineShown = false, previewShown = false;
    for (const tsPage& p : pages) {
      SCOPED_TRACE(p.where);
      for (const std::string& code : c.codes)
        if (!(p.f3 && code == "okp:")) EXPECT_EQ(std::string::npos, p.html.find(code)) << code << "\n" << p.html;
      EXPECT_EQ(std::string::npos, p.html.find("[" + tToUTF8(c.marker) + "]")) << "a line of text's marker\n" << p.html;
      // The first segment reads in order, each code's marker in its place.
      if (p.segments) {
        if (p.html.find(OnPage(c.line)) != std::string::npos) lineShown = true;
      } else if (tToUTF8(testsupport::PageText(p.html)).find(OnPage(c.line, true)) != std::string::npos) {
        previewShown = true;
      }
    }
    EXPECT_TRUE(lineShown) << OnPage(c.line);
    EXPECT_TRUE(previewShown) << OnPage(c.line, true);
    const std::string results = pages[rows.GetNum()].html;
    const size_t heading = results.find(OnPage(c.line));
    EXPECT_TRUE(heading != std::string::npos && results.find(OnPage(c.line), heading + 1) != std::string::npos)
        << "the heading and the line\n" << results;

    // The search finds the unit by the words, not by a code's text or a
    // marker's.
    std::vector<tsMatchInfo> found;
    tsSearchOptions options;
    options.bPartialTermMatches = true;
    const auto search = [&](const std::wstring& query) {
      found.clear();
      if (c.kind == Kind::TMX)
        DoSearchTMX(doc, query, found, tcSearchContextTest(query));
      else
        DoSearchXLIFF(doc, query, found, options);
      return found.size();
    };
    EXPECT_EQ(0u, search(c.codeText)) << "a code's text";
    EXPECT_EQ(0u, search(c.marker)) << "a marker's text";
    ASSERT_LE(1u, search(c.word));
    EXPECT_EQ(c.line, found[0].sText) << "the heading reads as the line";

    // The first unit's lines as terms of a termbase ("Add all lines"), and
    // a line's text commands: the words, none of the codes' texts.
    {
      tcDocument termbase;
      tsTermbaseProperties props;
      props.m_aLanguages = {{L"English", L"en"}};
      tBuildNewTermbase(&termbase, props, L"test");
      tcEntry* entry = tAddAllLines(&termbase, nullptr, units[0]);
      ASSERT_NE(nullptr, entry);
      const std::vector<tsLineInfo> terms = tGetTermLines(&termbase, entry);
      ASSERT_EQ(units[0].aLines.size(), terms.size());
      EXPECT_EQ(c.term, terms[0].sText);
      for (const tsLineInfo& t : terms) {
        EXPECT_EQ(std::wstring::npos, t.sText.find(L'[')) << tToUTF8(t.sText);
        for (const std::string& code : c.codes)
          EXPECT_EQ(std::string::npos, tToUTF8(tEscapeHTMLChars(t.sText)).find(code)) << tToUTF8(t.sText);
      }
      std::vector<std::wstring> told;
      const auto tell = [&told](const std::wstring& text) { told.push_back(text); };
      auto registry = std::make_shared<tcCommandRegistry>();
      tcScopedService<tcCommandRegistry> registryScope(registry);
      EXPECT_TRUE(DoMultiDocTextCommandMenuHelper(L"TEXT_COMMAND_MENU/0/0", units, tell, nullptr));
      EXPECT_TRUE(DoMultiDocTextCommandMenuHelper(L"TEXT_COMMAND_MENU/0", units, tell, nullptr));
      EXPECT_EQ(told, std::vector<std::wstring>(2, c.term)) << "a line's and a unit's commands";
    }

    // Saved back, every unit is as it was written.
    const std::string saved = SaveAs(*opened, (std::string("saved-") + c.file).c_str());
    tcReferenceReader reader;
    const tsReferenceFile a = reader.Read(in, {c.units}), b = reader.Read(saved, {c.units});
    ASSERT_TRUE(b.ok) << testsupport::ReadFile(saved);
    EXPECT_FALSE(a.units.empty());
    EXPECT_EQ(a.units, b.units);
    EXPECT_EQ(std::string::npos, testsupport::ReadFile(saved).find("code-marker"));
    // Another tool reads both alike.
    if (testsupport::HaveTranslateToolkit()) {
      const char* ttk = c.kind == Kind::TMX ? "tmx" : "xliff";
      EXPECT_EQ(testsupport::TranslateToolkitUnitLines(ttk, in), testsupport::TranslateToolkitUnitLines(ttk, saved));
    }
  }
}

TEST_F(InteropRoundTrip, SavedFilesGetTheUsersMode) {
  auto tbx = Open(Kind::TBX, Fixture("terms-ntig.tbx"));
  for (mode_t mask : {(mode_t)022, (mode_t)002}) {
    const mode_t old = umask(mask);
    const std::string path = dir.file("mode" + std::to_string(mask) + ".tbx");
    EXPECT_GE(tbx->io->SaveAs(tFromUTF8(path)), 0);
    umask(old);
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ((mode_t)(0666 & ~mask), st.st_mode & 07777);
  }
}

// translate-toolkit, when installed, reads Nomyra's files as it reads the input.
std::string TTKUnits(const char* kind, const std::string& path) { return testsupport::TranslateToolkitUnits(kind, path); }

TEST_F(InteropRoundTrip, TranslateToolkitReadsTheSameUnits) {
  if (!testsupport::HaveTranslateToolkit()) NOMYRA_SKIP_WITHOUT("translate-toolkit");
  struct {
    Kind kind;
    const char* fixture;
    const char* ttk;
  } cases[] = {{Kind::TBX, "terms.tbx", "tbx"},
               {Kind::TBX, "terms-ntig.tbx", "tbx"},
               {Kind::TMX, "memory.tmx", "tmx"},
               {Kind::XLIFF, "strings.xlf", "xliff"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    auto a = Open(c.kind, Fixture(c.fixture));
    const std::string saved = SaveAs(*a, c.fixture);
    const std::string expected = TTKUnits(c.ttk, Fixture(c.fixture));
    EXPECT_NE(std::string::npos, expected.find("[\"")) << expected;
    EXPECT_EQ(expected, TTKUnits(c.ttk, saved));
    // Through the own XML and back out in the format.
    auto b = Open(Kind::Own, OwnXML(*a->doc, "own.xml"));
    std::unique_ptr<tcIO> out = MakeIO(c.kind);
    out->AttachDoc(b->doc.get());
    const std::string again = dir.file(std::string("again-") + c.fixture);
    EXPECT_GE(out->SaveAs(tFromUTF8(again)), 0);
    out->DetachDoc();
    EXPECT_EQ(expected, TTKUnits(c.ttk, again));
  }
}

}  // namespace
