// Interchange files edited and written back: a file shaped as other tools
// write it is opened, the user changes it as the windows and the script
// API change it, and the file saved back differs from the file read only
// where the user changed it, unit by unit (a DOM reading of both, and
// translate-toolkit's where it is installed).
#include <gtest/gtest.h>

#include <wx/filefn.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "FixtureEdits.h"
#include "common/DocumentHelpers.h"
#include "common/PreferenceStore.h"
#include "compare/CompareUnits.h"
#include "editing/F1Rows.h"
#include "editing/TreeLabels.h"
#include "editing/F1Config.h"
#include "editing/NodeEdits.h"
#include "editing/NodeMoves.h"
#include "editing/XMLText.h"
#include "fendcore/io/HalvorFile.h"
#include "frame/LoadedDocumentSetup.h"
#include "frame/SampleTermbase.h"
#include "frame/Termbase.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/UserText.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/MarkupBeforeLeaving.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/model/Node.h"
#include "common/FieldList.h"
#include "export/ExportCSV.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/render/Render.h"
#include "fendcore/search/Search.h"
#include "fendcore/sort/SortedEntry.h"
#include "preview/Format.h"
#include "statistics/WordCounts.h"
#include "import/InterchangeReference.h"
#include "import/InterchangeSave.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "search/FindReplace.h"
#include "section/EntryCommands.h"
#include "section/SectionCommands.h"
#include "support/EntriesShown.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "support/TextChanges.h"
#include "support/TranslateToolkit.h"

namespace {

enum class EditKind { TBX, TMX, XLIFF };

std::string EditFixture(const char* name) { return std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + name; }

// The unit elements of the formats (each file has its own only).
const std::set<std::string> kEditUnits = {"termEntry", "conceptEntry", "tu", "trans-unit", "unit"};

class InterchangeEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupSettingsTBX(&options);
    tSetPreferenceStore(&options);
    tApp()->SetNoUserInteraction(true);
  }
  void TearDown() override {
    if (io) io->DetachDoc();
    tSetPreferenceStore(nullptr);
    tApp()->SetNoUserInteraction(false);
  }

  // A copy of the file opened as a new document (its importer saves back).
  void Open(EditKind kind, const std::string& fixture) {
    if (io) io->DetachDoc();
    switch (kind) {
      case EditKind::TBX: io = std::make_unique<tcTBXImporter>(); break;
      case EditKind::TMX: io = std::make_unique<tcTMXImporter>(); break;
      case EditKind::XLIFF: io = std::make_unique<tcXLIFFImporter>(); break;
    }
    path = dir.file(kind == EditKind::TBX ? "edited.tbx" : kind == EditKind::TMX ? "edited.tmx" : "edited.xlf");
    testsupport::WriteFile(path, testsupport::ReadFile(fixture));
    doc = std::make_unique<tcDocument>();
    io->AttachDoc(doc.get());
    io->OpenDatasource(tFromUTF8(path));
    int counter = 0;
    ASSERT_EQ(0, io->LoadDictionary(counter)) << fixture;
    for (const std::wstring& e : io->GetLoadErrors())
      if (e.compare(0, 8, L"Warning:") != 0) ADD_FAILURE() << tToUTF8(e);
  }
  // Saved without a user, nothing to tell but that the file's references
  // to its DOCTYPE's entities went as their text.
  std::string Save() {
    std::vector<tcEntry*> none;
    EXPECT_GE(io->Save(none), 0);
    for (const std::wstring& e : io->GetSaveErrors())
      if (e.find(L" the DOCTYPE w") == std::wstring::npos) ADD_FAILURE() << tToUTF8(e);
    return testsupport::ReadFile(path);
  }

  // Saves back; the one warning the save gave.
  std::wstring SaveWarning() {
    std::vector<tcEntry*> none;
    EXPECT_GE(io->Save(none), 0);
    EXPECT_EQ(1u, io->GetSaveErrors().size());
    return io->GetSaveErrors().empty() ? std::wstring() : io->GetSaveErrors()[0];
  }
  void ExpectFile(EditKind kind, const std::string& expectedText);
  // Replace all of find by replace in a copy of the file opened anew, in
  // the fields or the XML (searchMode); its counts in result. Saved back,
  // the file is the file read with the changes (ExpectFile).
  void ReplaceAllAndExpect(EditKind kind, const char* file, const wchar_t* find, const wchar_t* replace,
                           const std::vector<testsupport::tsChange>& changes, bool caseSensitive, int searchMode,
                           tcFindReplace::tsReplaceAllResult& result);
  // A TBX file merged into the open termbase, as File > Merge does.
  // The load's warnings go to warnings.
  void Merge(const std::string& file, std::string* warnings = nullptr) {
    tcTBXImporter merge;
    merge.AttachDoc(doc.get());
    merge.OpenDatasource(tFromUTF8(file));
    int counter = 0;
    ASSERT_EQ(0, merge.LoadMerge(counter));
    for (const std::wstring& e : merge.GetLoadErrors())
      if (e.compare(0, 8, L"Warning:") == 0) {
        if (warnings) *warnings += tToUTF8(e) + "\n";
      } else if (e.compare(0, 5, L"Note:") != 0) {
        ADD_FAILURE() << tToUTF8(e);
      }
    merge.DetachDoc();
  }

  tcProperties options;
  testsupport::TempDir dir;
  std::string path;
  std::unique_ptr<tcDocument> doc;
  std::unique_ptr<tcIO> io;
  tcReferenceReader reader;
};

tcEntry* EntryWithID(tcDocument& doc, const std::wstring& id) {
  for (int s = 0; s < doc.GetNumSections(); ++s)
    for (int i = 0; i < doc.GetSection(s)->GetNumEntries(); ++i)
      if (doc.GetSection(s)->GetEntry(i)->GetAttributeSByName(L"id") == id) return doc.GetSection(s)->GetEntry(i);
  return nullptr;
}

// The term line whose term is term, as the attribute pane shows it; null
// where none is.
tcNode* TermLineOf(tcDocument& doc, const std::wstring& term) {
  for (int i = 0; i < doc.GetSection(0)->GetNumEntries(); ++i)
    for (tcNode* k : doc.GetSection(0)->GetEntry(i)->GetChildren())
      if (k->GetElement() && k->GetElement()->FindAttributeByName(L"Term") && k->GetAttributeSByName(L"Term") == term)
        return k;
  return nullptr;
}

// The first element named name below n (with that id, when one is given).
tcNode* FirstNamed(tcNode* n, const std::wstring& name, const std::wstring& id = L"") {
  for (tcNode* c : n->GetChildren()) {
    if (c->GetElement() && c->GetElementName() == name && (id.empty() || c->GetAttributeSByName(L"id") == id)) return c;
    if (tcNode* d = FirstNamed(c, name, id)) return d;
  }
  return nullptr;
}

// The node XML of the first element named element below n holding
// before, rewritten as a script rewrites it.
void RewriteAsAScript(tcDocument& d, tcNode* n, const wchar_t* element, const wchar_t* before, const wchar_t* after) {
  ASSERT_NE(nullptr, n);
  tcNode* found = nullptr;
  std::function<void(tcNode*)> find = [&](tcNode* m) {
    for (tcNode* c : m->GetChildren())
      if (!found && c->GetElement()) {
        if (c->GetElementName() == element && c->GenerateXMLChildren().find(before) != std::wstring::npos)
          found = c;
        else
          find(c);
      }
  };
  find(n);
  ASSERT_NE(nullptr, found) << tToUTF8(before);
  std::wstring xml = found->GenerateXMLChildren();
  xml.replace(xml.find(before), std::wcslen(before), after);
  EXPECT_EQ(0, found->ParseXML(xml, &d, 0, nullptr)) << "no error nodes";
  tNodeModified(&d, found, true, true);
}

// The index of the tree's add item for a child element of n, as the
// node's menu lists it ("Add: fr-FR").
int AddItemFor(tcDocument& doc, tcNode* n, const std::wstring& child) {
  const std::vector<tcFieldsList> fields = tAddElementFields(&doc, n->GetElement());
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].aFields.size() == 2 && !fields[i].aFields[1].pAttribute && fields[i].aFields[1].pElement &&
        fields[i].aFields[1].pElement->GetName() == child)
      return static_cast<int>(i);
  return -1;
}

// Deletes a concept as the entry list's delete does, asking nothing.
bool DeleteInTheEntryList(tcDocument& doc, tcEntry* concept) {
  tsEntryDeleteRequest request;
  request.doc = &doc;
  request.section = tGetNodeSection(concept);
  request.entry = concept;
  request.noUserInteraction = true;
  tiEntryDeleteView view;
  return tEntryDeleteInternal(request, view);
}

// The text with the first occurrence of each "before" after its anchor
// replaced by its "after".
using testsupport::Changed;
using testsupport::tsChange;

// The saved file against the file the user meant: unit by unit the same
// (a DOM reading), the root and prolog the same, and where it is installed
// translate-toolkit reads both alike.
void InterchangeEdits::ExpectFile(EditKind kind, const std::string& expectedText) {
  const std::string expected = dir.file(kind == EditKind::TBX ? "expected.tbx" : kind == EditKind::TMX ? "expected.tmx" : "expected.xlf");
  testsupport::WriteFile(expected, expectedText);
  const tsReferenceFile a = reader.Read(expected, kEditUnits), b = reader.Read(path, kEditUnits);
  ASSERT_TRUE(a.ok) << expectedText;
  ASSERT_TRUE(b.ok) << testsupport::ReadFile(path);
  ASSERT_EQ(a.units.size(), b.units.size()) << testsupport::ReadFile(path);
  for (size_t i = 0; i < a.units.size(); ++i) EXPECT_EQ(a.units[i], b.units[i]) << "unit " << i;
  EXPECT_EQ(a.root, b.root);
  EXPECT_EQ(a.prolog, b.prolog);
  EXPECT_EQ(a.names, b.names) << "every element's namespace and name";
  if (!testsupport::HaveTranslateToolkit()) return;
  const char* ttk = kind == EditKind::TBX ? "tbx" : kind == EditKind::TMX ? "tmx" : "xliff";
  EXPECT_EQ(testsupport::TranslateToolkitUnitLines(ttk, expected), testsupport::TranslateToolkitUnitLines(ttk, path));
}

void InterchangeEdits::ReplaceAllAndExpect(EditKind kind, const char* file, const wchar_t* find, const wchar_t* replace,
                                           const std::vector<tsChange>& changes, bool caseSensitive, int searchMode,
                                           tcFindReplace::tsReplaceAllResult& result) {
  ASSERT_NO_FATAL_FAILURE(Open(kind, EditFixture(file)));
  tcFindReplace f(doc.get());
  f.nSearchMode = searchMode;
  f.bCaseSensitive = caseSensitive;
  f.sLiveFind = find;
  f.sReplace = replace;
  result = f.ReplaceAll(nullptr);
  const std::string expected = Changed(testsupport::ReadFile(EditFixture(file)), changes);
  EXPECT_EQ(expected, Save());
  ExpectFile(kind, expected);
}

// A TBX-Basic file as terminology tools export it (ntig, termGrp and
// descripGrp wrappers, four languages, no white space between elements,
// <hi> and escaped characters in its fields) edited as the windows edit
// it: a field holding <hi> changed in the XML editor (the typed text with
// an escaped "&"), a term and a note of another concept changed in the XML
// editor showing the whole concept, a term in another language added to
// that concept from the tree's add menu, a note added to a term and filled in, and a new concept
// typed in the entry list with its English and German terms. Saved back,
// each change is where the user made it and nothing else differs.
TEST_F(InterchangeEdits, TBXEditsOfTheWindowsAreTheOnlyChanges) {
  Open(EditKind::TBX, EditFixture("edit-basic.tbx"));
  tcEntry* c100 = EntryWithID(*doc, L"c100");
  tcEntry* c101 = EntryWithID(*doc, L"c101");
  ASSERT_TRUE(c100 && c101);

  tcNode* definition = FirstNamed(c100, L"descrip");
  std::vector<tsStyleRun> runs;
  std::wstring typed = tGenerateEditorXML(definition, 0, nullptr, false, runs);
  ASSERT_NE(std::wstring::npos, typed.find(L">waste</hi> water &amp; rain &lt;outside&gt;.")) << tToUTF8(typed);
  typed.replace(typed.find(L"waste"), 5, L"grey &amp; black");
  ASSERT_TRUE(tCheckEditorXML(definition, doc.get(), typed).ok);
  definition->ParseXML(tUserTextToMarkup(typed), doc.get(), 0, nullptr);
  tNodeModified(doc.get(), definition, true, true);

  // The whole concept in the XML editor: a term and a field changed there.
  std::wstring concept = tGenerateEditorXML(c101, 0, nullptr, false, runs);
  for (const auto& [before, after] : {std::pair<std::wstring, std::wstring>{L"Term=\"valve\"", L"Term=\"shut-off valve\""},
                                      {L"see also \"tap\"", L"see also \"tap\" &amp; \"faucet\""}}) {
    ASSERT_NE(std::wstring::npos, concept.find(before)) << tToUTF8(concept);
    concept.replace(concept.find(before), before.size(), after);
  }
  ASSERT_TRUE(tCheckEditorXML(c101, doc.get(), concept).ok);
  c101->ParseXML(tUserTextToMarkup(concept), doc.get(), 0, nullptr);
  tNodeModified(doc.get(), c101, true, true);
  tcNode* french = tNodeCmdAddElement(nullptr, doc.get(), c101, AddItemFor(*doc, c101, L"fr-FR"));
  ASSERT_NE(nullptr, french);
  french->SetAttributeSByName(L"Term", L"vanne");

  tcNode* ntig = FirstNamed(c100, L"ntig");
  tcNode* note = tNodeCmdAddElement(nullptr, doc.get(), ntig, AddItemFor(*doc, ntig, L"note"));
  ASSERT_NE(nullptr, note);
  note->AddChildLast(doc->AllocateTextNodeWithValue(L"checked <ok> & 100%% done"));

  tsNewEntriesRequest request;
  request.doc = doc.get();
  request.section = doc->GetSection(0);
  request.text = L"pipe\tRohr";
  request.termField = doc->GetDTD()->FindElementByName(L"en-US")->FindAttributeByName(L"Term");
  request.noUserInteraction = true;
  std::wstring newID;
  ASSERT_EQ(1, tCreateNewEntries(request, [&](tcEntry* e) { newID = L"c" + std::to_wstring(e->GetID()); }));
  Save();

  ExpectFile(EditKind::TBX,
             Changed(testsupport::ReadFile(EditFixture("edit-basic.tbx")),
                     {{"type=\"definition\"", ">waste<", ">grey &amp; black<"},
                      {"type=\"context\"", "</descrip>", "</descrip><note>checked &lt;ok&gt; &amp; 100% done</note>"},
                      {"<termEntry id=\"c101\">", ">valve<", ">shut-off valve<"},
                      {"<termEntry id=\"c101\">", "see also &quot;tap&quot;", "see also &quot;tap&quot; &amp; &quot;faucet&quot;"},
                      {"<termEntry id=\"c101\">", "</termEntry>",
                       "<langSet xml:lang=\"fr-FR\"><ntig><termGrp><term>vanne</term></termGrp></ntig></langSet></termEntry>"
                       "<termEntry id=\"" + tToUTF8(newID) + "\"><langSet xml:lang=\"en-US\"><ntig><termGrp><term>pipe"
                       "</term></termGrp></ntig></langSet><langSet xml:lang=\"de-DE\"><ntig><termGrp><term>Rohr</term>"
                       "</termGrp></ntig></langSet></termEntry>"}}));
}

// TBX files as terminology tools and platforms write them, edited in the
// windows: TBX-Basic in the older form (a DOCTYPE naming its DTD, regional
// languages on the root and the language sets, a title in the header, a
// transaction naming a responsible person of the back matter) and TBX-Min
// in the ISO form (its data categories in their own namespace, a schema's
// processing instruction). A term changed in the attribute pane (with a
// "%" and an "&"), a field's text changed with the tree's text command
// (shown and typed as the user reads it: a "%" once), a language the
// concept lacked added from the tree's add menu with its term, a new
// concept typed in the entry list. Saved back,
// each change is where the user made it; the header, the back matter, the
// dialect, the prolog and every field around them are as they were.
TEST_F(InterchangeEdits, TBXDialectsKeepWhatTheyHoldAroundTheEdits) {
  const struct {
    const char* fixture;
    const wchar_t* term;   // the term changed in the attribute pane
    const wchar_t* typed;  // as typed there
    const wchar_t* concept;  // the concept a language is added to
    const wchar_t* language;
    const wchar_t* added;  // its term
    const wchar_t* first;  // the language of the new concept's term
    const wchar_t* newTerms;  // typed in the list
    const wchar_t* field;  // the text of a field edited in the tree, as the user reads it
    const wchar_t* fieldTyped;
    std::vector<tsChange> changes;  // with "@ID@" the new concept's id
  } cases[] = {
      {"edit-back.tbx", L"pump", L"centrifugal pump & 100% seal", L"c2", L"fr-CA", L"roue", L"en-GB", L"valve\tvanne",
       L"hydraulics, 100% water", L"hydraulics, 100%n water & oil",
       {{"<termEntry id=\"c1\">", "100% water", "100%n water &amp; oil"},
        {"<langSet xml:lang=\"en-GB\"><tig>", "<term>pump</term>", "<term>centrifugal pump &amp; 100% seal</term>"},
        {"<termEntry id=\"c2\">", "</tig></langSet></termEntry>",
         "</tig></langSet><langSet xml:lang=\"fr-CA\"><tig><term>roue</term></tig></langSet></termEntry>\n"
         "<termEntry id=\"@ID@\"><langSet xml:lang=\"en-GB\"><tig><term>valve</term></tig></langSet><langSet "
         "xml:lang=\"fr-CA\"><tig><term>vanne</term></tig></langSet></termEntry>"}}},
      {"edit-min.tbx", L"loan", L"loan & 5% rate", L"m2", L"es-MX", L"pr\u00E9stamo", L"en-US", L"branch\tsucursal",
       L"Finance", L"Finance %% banking",
       {{"<min:subjectField>", "Finance", "Finance % banking"},
        {"<conceptEntry id=\"m2\">", "<term>loan</term>", "<term>loan &amp; 5% rate</term>"},
        {"<conceptEntry id=\"m2\">", "</termSec></langSec>\n</conceptEntry>",
         "</termSec></langSec><langSec xml:lang=\"es-MX\"><termSec><term>pr\xC3\xA9stamo</term></termSec></langSec>\n"
         "</conceptEntry>\n<conceptEntry id=\"@ID@\"><langSec xml:lang=\"en-US\"><termSec><term>branch</term></termSec>"
         "</langSec><langSec xml:lang=\"es-MX\"><termSec><term>sucursal</term></termSec></langSec></conceptEntry>"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    Open(EditKind::TBX, EditFixture(c.fixture));
    // The attribute pane: the term line's Term field.
    tcNode* line = TermLineOf(*doc, c.term);
    ASSERT_NE(nullptr, line);
    const tcAttribute* term = line->GetElement()->FindAttributeByName(L"Term");
    line->SetAttributeS(term, tF1StoredText(line, term, c.typed));
    tNodeModified(doc.get(), line, true, true);

    // The tree: a field's text edited with the row's text command, which
    // shows the text as the user reads it and takes what is typed.
    {
      tcServiceDoubles doubles;
      doubles.messages->textAnswer = std::make_unique<std::wstring>(c.fieldTyped);
      tApp()->SetNoUserInteraction(false);
      tcNode* field = nullptr;
      std::function<void(tcNode*)> find = [&](tcNode* n) {
        for (tcNode* k : n->GetChildren()) {
          if (!field && k->GetElement() && k->GetNumChildren() == 1 && k->GetChild(0)->IsClass(NODE_TEXTNODE) &&
              tMarkupToUserText(static_cast<tcText*>(k->GetChild(0))->GetTextW()) == c.field)
            field = k;
          find(k);
        }
      };
      find(doc->GetDocumentRoot());
      ASSERT_NE(nullptr, field) << tToUTF8(c.field);
      EXPECT_NE(nullptr, tNodeCmdAddOrEditText(nullptr, doc.get(), field));
      tApp()->SetNoUserInteraction(true);
      ASSERT_EQ(1u, doubles.messages->textShown.size());
      EXPECT_EQ(tToUTF8(c.field), tToUTF8(doubles.messages->textShown[0]));
      tNodeModified(doc.get(), field, true, true);
    }

    // The tree: the concept's add menu, a language it lacked.
    tcEntry* concept = EntryWithID(*doc, c.concept);
    ASSERT_NE(nullptr, concept);
    const int item = AddItemFor(*doc, concept, c.language);
    ASSERT_GE(item, 0) << "no add item for " << tToUTF8(c.language);
    tcNode* added = tNodeCmdAddElement(nullptr, doc.get(), concept, item);
    ASSERT_NE(nullptr, added);
    added->SetAttributeSByName(L"Term", c.added);
    tNodeModified(doc.get(), added, true, true);

    // The entry list: a new concept with two terms.
    tsNewEntriesRequest request;
    request.doc = doc.get();
    request.section = doc->GetSection(0);
    request.text = c.newTerms;
    request.termField = doc->GetDTD()->FindElementByName(c.first)->FindAttributeByName(L"Term");
    request.noUserInteraction = true;
    std::wstring newID;
    ASSERT_EQ(1, tCreateNewEntries(request, [&](tcEntry* e) { newID = L"c" + std::to_wstring(e->GetID()); }));
    Save();

    std::vector<tsChange> changes = c.changes;
    for (tsChange& ch : changes) {
      const size_t at = ch.after.find("@ID@");
      if (at != std::string::npos) ch.after.replace(at, 4, tToUTF8(newID));
    }
    const std::string saved = testsupport::ReadFile(path);
    ExpectFile(EditKind::TBX, Changed(testsupport::ReadFile(EditFixture(c.fixture)), changes));
    const tsReferenceFile a = reader.Read(EditFixture(c.fixture), {}, {"martifHeader", "tbxHeader", "back"});
    const tsReferenceFile b = reader.Read(path, {}, {"martifHeader", "tbxHeader", "back"});
    EXPECT_EQ(a.parts, b.parts) << saved;
  }
}

// Replace all over a termbase read from TBX: a field whose text holds what
// the file escaped ("&amp;amp;" for a literal "&amp;", "&lt;hi&gt;" for
// the words of a tag) keeps those characters; only the replaced words
// change in the saved file.
TEST_F(InterchangeEdits, ReplaceAllChangesOnlyTheWordsReplaced) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  Open(EditKind::TBX, EditFixture("edit-basic.tbx"));
  tcFindReplace f(doc.get());
  f.sLiveFind = L"see also";
  f.sReplace = L"compare";
  EXPECT_EQ(1, f.ReplaceAll(nullptr).nChanged);
  Save();
  ExpectFile(EditKind::TBX, Changed(testsupport::ReadFile(EditFixture("edit-basic.tbx")), {{"<note>", "see also", "compare"}}));
}

using fixtureedits::SplitMarkup;

// Replace all in the fields, of a letter that every attribute of these
// files holds somewhere (XLIFF 2.0 states, xml:space and xml:lang, ids and
// the code links, XLIFF 1.2 state qualifiers, TMX types and dates, TBX data
// categories and ids), over files other tools wrote: the texts take the
// replacement, and each tag of the file is written as it was, every
// attribute's value the format allows unchanged; translate-toolkit reads
// the file as many units as before.
TEST_F(InterchangeEdits, AReplaceAllInTheFieldsLeavesTheValuesTheFormatFixes) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  const struct {
    const char* file;
    EditKind kind;
    const char* changedText;  // a text the replace changes, as saved
  } cases[] = {
      {"shape-editor-modules-crlf20.xlf", EditKind::XLIFF, "MEnu itEm &amp; tooltip"},
      {"edit-modules20.xlf", EditKind::XLIFF, "ClosE thE filE"},
      {"edit-states12.xlf", EditKind::XLIFF, "Hallo <g id=\"1\">WElt</g> &amp; allE"},
      {"attribute-order.tmx", EditKind::TMX, "SpEichErn"},
      {"edit-basic.tbx", EditKind::TBX, "<term>valvE</term>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_NO_FATAL_FAILURE(Open(c.kind, EditFixture(c.file)));
    const std::string original = testsupport::ReadFile(EditFixture(c.file));
    tcFindReplace f(doc.get());
    f.sLiveFind = L"e";
    f.sReplace = L"E";
    EXPECT_LE(1, f.ReplaceAll(nullptr).nChanged);
    const std::string saved = Save();
    EXPECT_NE(std::string::npos, saved.find(c.changedText)) << saved;
    std::vector<std::string> tagsBefore, textsBefore, tagsAfter, textsAfter;
    SplitMarkup(original, tagsBefore, textsBefore);
    SplitMarkup(saved, tagsAfter, textsAfter);
    ASSERT_EQ(tagsBefore.size(), tagsAfter.size()) << saved;
    for (size_t i = 0; i < tagsBefore.size(); ++i) EXPECT_EQ(tagsBefore[i], tagsAfter[i]) << "tag " << i;
    ASSERT_EQ(textsBefore.size(), textsAfter.size());
    for (size_t i = 0; i < textsBefore.size(); ++i) {
      std::string replaced = textsBefore[i];
      std::replace(replaced.begin(), replaced.end(), 'e', 'E');
      EXPECT_TRUE(textsAfter[i] == textsBefore[i] || textsAfter[i] == replaced)
          << "text " << i << ": " << textsBefore[i] << " -> " << textsAfter[i];
    }
    if (!testsupport::HaveTranslateToolkit()) continue;
    const char* ttk = c.kind == EditKind::TBX ? "tbx" : c.kind == EditKind::TMX ? "tmx" : "xliff";
    EXPECT_EQ(testsupport::TranslateToolkitUnitLines(ttk, EditFixture(c.file)).size(),
              testsupport::TranslateToolkitUnitLines(ttk, path).size());
  }
}

// Find next of the find-and-replace dialog stops only where Replace may
// replace: never in a value the file's format fixes (TMX and XLIFF
// attributes, xml:lang, TBX ids and data categories), so each stop is one a
// Replace changes. The find dialog (no replace mode) finds those values too.
TEST_F(InterchangeEdits, FindNextOfTheReplaceDialogStopsOnlyWhereReplaceReplaces) {
  tcServiceDoubles doubles;
  const struct {
    const char* file;
    EditKind kind;
    const wchar_t* find;
    int stops;      // where a Replace replaces, in either mode
    bool inValues;  // whether the find dialog also stops in fixed values
  } cases[] = {
      {"attribute-order.tmx", EditKind::TMX, L"STUDIO", 0, true},
      {"attribute-order.tmx", EditKind::TMX, L"en-US", 0, true},
      {"attribute-order.tmx", EditKind::TMX, L"Save", 1, false},
      {"attribute-order.tmx", EditKind::TMX, L"e", 17, true},
      {"edit-basic.tbx", EditKind::TBX, L"c10", 0, true},
      {"edit-basic.tbx", EditKind::TBX, L"definition", 0, true},
      {"edit-basic.tbx", EditKind::TBX, L"drain", 3, false},
      {"edit-states12.xlf", EditKind::XLIFF, L"e", 5, true},
  };
  for (const auto& c : cases)
    for (const bool replaceMode : {true, false}) {
      SCOPED_TRACE(std::string(c.file) + " " + tToUTF8(c.find) + (replaceMode ? ", replace mode" : ", find mode"));
      ASSERT_NO_FATAL_FAILURE(Open(c.kind, EditFixture(c.file)));
      tcFindReplace f(doc.get());
      f.bReplaceMode = replaceMode;
      f.sLiveFind = c.find;
      f.sReplace = L"#";
      int stops = 0, fixedStops = 0, presses = 0;
      while (f.DoFind()) {
        ASSERT_LT(++presses, 500) << "Find next never came to the end";
        if (f.pMatchAttr && !f.MayReplaceIn(f.pMatchNode, f.pMatchAttr)) {
          ++fixedStops;
          EXPECT_FALSE(replaceMode) << "stopped in " << tToUTF8(f.pMatchAttr->GetName());
        } else {
          ++stops;
        }
      }
      EXPECT_EQ(c.stops, stops);
      EXPECT_EQ(!replaceMode && c.inValues, fixedStops > 0) << fixedStops;
    }
  // In the replace mode each stop is replaced: Replace after Find next
  // until the end changes every text match and nothing else.
  ASSERT_NO_FATAL_FAILURE(Open(EditKind::TMX, EditFixture("attribute-order.tmx")));
  tcFindReplace f(doc.get());
  f.sLiveFind = L"Save";
  f.sReplace = L"Keep";
  ASSERT_TRUE(f.DoFind());
  EXPECT_EQ(tcFindReplace::REPLACE_DONE, f.Replace(nullptr));
  EXPECT_FALSE(f.DoFind());
  Save();
  ExpectFile(EditKind::TMX, Changed(testsupport::ReadFile(EditFixture("attribute-order.tmx")),
                                    {{"<seg>Press", "Save", "Keep"}}));
}

// Replace in XLIFF targets: Find next of the replace mode stops in the
// target (in a segment of a segmented target between paired codes, in an
// XLIFF 2 segment's target), Replace changes that match and Replace all
// another word of the targets. Saved back, the file differs only in those
// words (byte for byte, unit by unit, and as translate-toolkit reads it):
// the source and its segments, the codes, the notes and the tool's own
// extensions stay as they were.
TEST_F(InterchangeEdits, ReplaceInATargetChangesTheTargetAlone) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  for (const char* file : {"segmented-prefixed12.xlf", "segments-notes20.xlf"}) {
    SCOPED_TRACE(file);
    ASSERT_NO_FATAL_FAILURE(Open(EditKind::XLIFF, EditFixture(file)));
    tcFindReplace f(doc.get());
    f.bReplaceMode = true;
    f.sLiveFind = L"Speichern";
    f.sReplace = L"Sichern";
    ASSERT_TRUE(f.DoFind());
    tcNode* segment = tSegmentHolding(f.pMatchNode);
    ASSERT_NE(segment, nullptr);
    if (tLocalElementName(segment) == L"mrk") segment = segment->GetParent();
    EXPECT_EQ(L"target", tLocalElementName(segment));
    EXPECT_EQ(tcFindReplace::REPLACE_DONE, f.Replace(nullptr));
    EXPECT_FALSE(f.DoFind()) << "a second match";
    f.sLiveFind = L"Dann";
    f.sReplace = L"Danach";
    EXPECT_LE(1, f.ReplaceAll(nullptr).nChanged);
    const std::string expected = Changed(testsupport::ReadFile(EditFixture(file)),
                                         {{"<", "Speichern", "Sichern"}, {"<", "Dann beenden", "Danach beenden"}});
    EXPECT_EQ(expected, Save());
    ExpectFile(EditKind::XLIFF, expected);
  }
}

// An inline code's own content (a TMX <ph>{0}</ph>, the native markup of a
// <bpt> or <ept>, an XLIFF 1.2 <ph>) is the code other tools read back: in
// the replace mode Find next passes over it and Replace all leaves it; the
// find dialog still finds it. A TMX <sub> inside a code holds text of its
// own and is replaced. Saved back, only the texts differ, code by code.
TEST_F(InterchangeEdits, ReplaceLeavesTheContentOfInlineCodes) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  const struct {
    const char* file;
    EditKind kind;
    const wchar_t* find;
    const wchar_t* replace;
    int replaceStops;  // Find next's stops in the replace mode
    int findStops;     // and in the find dialog
    std::vector<tsChange> changes;
    bool caseSensitive = true;
  } cases[] = {
      // "{\b " (bpt), "{0}" (ph) and "{\i " (it) in each variant are code.
      {"replace-xml14b.tmx", EditKind::TMX, L"{", L"[", 0, 6, {}},
      {"replace-xml14b.tmx", EditKind::TMX, L"{\\i", L"[", 0, 2, {}},
      {"replace-xml14b.tmx", EditKind::TMX, L"{0}", L"[", 0, 2, {}},
      {"replace-xml14b.tmx", EditKind::TMX, L"png", L"svg", 2, 2,
       {{"<tuv xml:lang=\"en-US\"><seg><it", "a.png", "a.svg"}, {"<tuv xml:lang=\"de-DE\"><seg><it", "a.png", "a.svg"}}},
      {"replace-xml14b.tmx", EditKind::TMX, L"Save", L"Keep", 1, 1, {{"<seg>Press", "Save", "Keep"}}},
      // The link's markup in bpt and ept, a variable in ph.
      {"replace-xml12.xlf", EditKind::XLIFF, L"href", L"src", 0, 2, {}},
      {"replace-xml12.xlf", EditKind::XLIFF, L"count", L"n", 0, 2, {}},
      {"replace-xml12.xlf", EditKind::XLIFF, L"FAQ", L"Help", 2, 4,
       {{"<xlf:source>See", "the FAQ", "the Help"}, {"<xlf:target xml:lang=\"de-DE\" state", "die FAQ", "die Help"}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + tToUTF8(c.find));
    for (const bool replaceMode : {true, false}) {
      ASSERT_NO_FATAL_FAILURE(Open(c.kind, EditFixture(c.file)));
      tcFindReplace f(doc.get());
      f.bReplaceMode = replaceMode;
      f.bCaseSensitive = c.caseSensitive;
      f.sLiveFind = c.find;
      f.sReplace = c.replace;
      int stops = 0;
      while (f.DoFind()) {
        ASSERT_LT(++stops, 100) << "Find next never came to the end";
        if (!f.pMatchAttr && replaceMode) {
          // Each stop is one Replace would replace.
          ASSERT_NE(nullptr, f.pMatchNode);
          ASSERT_NE(nullptr, f.pMatchNode->GetParent());
          const std::wstring parent = f.pMatchNode->GetParent()->GetElementName();
          for (const wchar_t* code : {L"bpt", L"ept", L"ph", L"it", L"xlf:bpt", L"xlf:ept", L"xlf:ph"})
            EXPECT_NE(code, parent);
        }
      }
      EXPECT_EQ(replaceMode ? c.replaceStops : c.findStops, stops);
    }
    tcFindReplace::tsReplaceAllResult result;
    ASSERT_NO_FATAL_FAILURE(
        ReplaceAllAndExpect(c.kind, c.file, c.find, c.replace, c.changes, c.caseSensitive, FINDMODE_FIELDS, result));
    EXPECT_EQ(c.changes.empty(), result.nChanged == 0) << result.nChanged;
  }
}

// What a file's DTD declares and its format's codes, over files as tools
// write them (a TBX whose internal subset gives its elements a tool's id,
// reference and list of values; an XLIFF 1.2 under a prefix with a tool's
// elements named like its codes; an XLIFF 2.1 with its units' original
// data): Replace all leaves the id and the reference, takes only items of
// the list (a value it would make no item is left and counted), leaves the
// codes' native code, and replaces in a tool's element of a code's name.
// Saved back, only the texts replaced differ, unit by unit, as
// translate-toolkit reads them too.
TEST_F(InterchangeEdits, AReplaceAllKeepsTheDTDsIdsAndListsAndTheFormatsCodes) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  const struct {
    const char* file;
    EditKind kind;
    const wchar_t* find;
    const wchar_t* replace;
    std::vector<tsChange> changes;
    int notInList = 0;
  } cases[] = {
      {"dtd-declared.tbx", EditKind::TBX, L"def-e1", L"def-x", {}},
      // Another tool's attribute, though the file's DTD lists its values.
      {"dtd-declared.tbx", EditKind::TBX, L"yes", L"no", {}},
      {"dtd-declared.tbx", EditKind::TBX, L"yes", L"maybe", {}},
      {"dtd-declared.tbx", EditKind::TBX, L"e", L"E",
       {{"okp:ref=\"def-e1\">", "A device that regulates the flow of a fluid; see ",
         "A dEvicE that rEgulatEs thE flow of a fluid; sEE "},
        {"<acme:it>", "the valve sheet", "thE valvE shEEt"},
        {"okp:see=\"def-e1\">", "Press ", "PrEss "},
        {"{\\b </bpt>", "Release", "RElEasE"},
        {"}</ept>", " to open the valve.", " to opEn thE valvE."},
        {"<tig><term>", "valve", "valvE"},
        {"<tig><term>release", "release", "rElEasE"},
        {"<term>rElEasE</term><termNote type=\"partOfSpeech\" okp:checked=\"yes\">", "verb", "vErb"}}},
      {"dtd-declared.tbx", EditKind::TBX, L"{\\b", L"[", {}},
      {"extension-codes12.xlf", EditKind::XLIFF, L"{name}", L"{user}", {}},
      {"extension-codes12.xlf", EditKind::XLIFF, L"name field", L"user field",
       {{"<cms:ph>", "name field", "user field"}}},
      {"extension-codes12.xlf", EditKind::XLIFF, L"welcome back", L"good to see you",
       {{"</xlf:ph>, ", "welcome back", "good to see you"}, {"<cms:it>", "welcome back", "good to see you"}}},
      {"default-namespace-codes12.xlf", EditKind::XLIFF, L"{name}", L"{user}", {}},
      {"default-namespace-codes12.xlf", EditKind::XLIFF, L"name field", L"user field",
       {{"<ph xmlns=\"urn:example:cms:strings\">", "name field", "user field"}}},
      {"default-namespace-codes12.xlf", EditKind::XLIFF, L"welcome back", L"good to see you",
       {{"</ph>, ", "welcome back", "good to see you"}, {"<it>the ", "welcome back", "good to see you"}}},
      {"codes21.xlf", EditKind::XLIFF, L"br", L"hr", {}},
      {"codes21.xlf", EditKind::XLIFF, L"dear", L"my dear",
       {{"<pc id=\"2\" type=\"fmt\" subType=\"xlf:i\">", "dear", "my dear"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + tToUTF8(c.find) + " -> " + tToUTF8(c.replace));
    tcFindReplace::tsReplaceAllResult result;
    ASSERT_NO_FATAL_FAILURE(ReplaceAllAndExpect(c.kind, c.file, c.find, c.replace, c.changes, true, FINDMODE_FIELDS, result));
    EXPECT_EQ(c.notInList, result.nNotInList);
    EXPECT_EQ(c.changes.empty(), result.nChanged == 0) << result.nChanged;
  }
}

// Codes are numbered within their field or concept: two concepts of a
// file that both hold a code "1", and a concept whose two fields do, keep
// the file's ids through a Replace all in either or all. A code added
// since whose id is written already (a field copied within its concept)
// is written under an id of its own, one no element of the file has
// ("1-3" where the file has a "1-2" already).
TEST_F(InterchangeEdits, AReplaceAllKeepsTheCodeIDsTwoConceptsShare) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  const std::string file =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<tbx style=\"dca\" type=\"TBX-Basic\" xml:lang=\"en\" xmlns=\"urn:iso:std:iso:30042:ed-2\">\n"
      "<tbxHeader><fileDesc><sourceDesc><p>codes</p></sourceDesc></fileDesc></tbxHeader>\n<text><body>\n"
      "<conceptEntry id=\"c1\"><descrip type=\"definition\">Press <ph id=\"1\">Ctrl+S</ph> to save</descrip>"
      "<langSec xml:lang=\"en\"><termSec><term>save</term></termSec></langSec></conceptEntry>\n"
      "<conceptEntry id=\"c2\"><descrip type=\"definition\">Press <ph id=\"1\">Ctrl+P</ph> to print</descrip>"
      "<langSec xml:lang=\"en\"><termSec><term>print</term></termSec></langSec></conceptEntry>\n"
      "<conceptEntry id=\"c3\"><descrip type=\"definition\">Press <ph id=\"1\">F1</ph> to get help</descrip>"
      "<langSec xml:lang=\"en\"><termSec><term>help</term>"
      "<note>Press <ph id=\"1\">Shift+F1</ph> for <ph id=\"1-2\">?</ph></note></termSec></langSec></conceptEntry>\n"
      "</body></text>\n</tbx>\n";
  const std::string fixture = dir.file("codes.tbx");
  testsupport::WriteFile(fixture, file);
  const struct {
    const wchar_t* find;
    const wchar_t* replace;
    std::vector<tsChange> changes;
  } cases[] = {
      {L"print", L"print out", {{"Ctrl+P</ph> to ", "print</descrip><langSec xml:lang=\"en\"><termSec><term>print<",
         "print out</descrip><langSec xml:lang=\"en\"><termSec><term>print out<"}}},
      {L"Press", L"Hit",
       {{"c1\"><descrip type=\"definition\">", "Press", "Hit"},
        {"c2\"><descrip type=\"definition\">", "Press", "Hit"},
        {"c3\"><descrip type=\"definition\">", "Press", "Hit"},
        {"<note>", "Press", "Hit"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.find));
    ASSERT_NO_FATAL_FAILURE(Open(EditKind::TBX, fixture));
    tcFindReplace f(doc.get());
    f.sLiveFind = c.find;
    f.sReplace = c.replace;
    EXPECT_LT(0, f.ReplaceAll(nullptr).nChanged);
    EXPECT_EQ(Changed(file, c.changes), Save());
  }
  // The definition copied beside itself, as the tree's Copy and Paste do.
  ASSERT_NO_FATAL_FAILURE(Open(EditKind::TBX, fixture));
  tcNode* definition = FirstNamed(EntryWithID(*doc, L"c3"), L"descrip");
  ASSERT_NE(nullptr, definition);
  ASSERT_TRUE(tNodeCmdCopy(nullptr, doc.get(), definition));
  ASSERT_TRUE(tNodeCmdPaste(nullptr, doc.get(), definition, true));
  const std::string field = "<descrip type=\"definition\">Press <ph id=\"1\">F1</ph> to get help</descrip>";
  std::string expected = file;
  expected.insert(expected.find(field) + field.size(),
                  "<descrip type=\"definition\">Press <ph id=\"1-3\">F1</ph> to get help</descrip>");
  EXPECT_EQ(expected, Save());
}

// Tag all, List all matching values and the filter of Filter + (and its
// other side, Filter -) count what Find next stops at, in either dialog: in
// the replace mode none of the values and code texts Replace leaves, in
// the find dialog all of them.
TEST_F(InterchangeEdits, TagAllAndListAllFindWhatFindNextFinds) {
  tcServiceDoubles doubles;
  const struct {
    const char* file;
    EditKind kind;
    const wchar_t* find;
    bool onlyLeft;  // every match is in a value or code Replace leaves
  } cases[] = {
      {"attribute-order.tmx", EditKind::TMX, L"en-US", true},
      {"attribute-order.tmx", EditKind::TMX, L"e", false},
      {"replace-xml14b.tmx", EditKind::TMX, L"{", true},
      {"replace-xml14b.tmx", EditKind::TMX, L"png", false},
      {"replace-xml12.xlf", EditKind::XLIFF, L"count", true},
      {"edit-basic.tbx", EditKind::TBX, L"c10", true},
      {"edit-basic.tbx", EditKind::TBX, L"drain", false},
      {"edit-states12.xlf", EditKind::XLIFF, L"e", false},
      {"dtd-declared.tbx", EditKind::TBX, L"def-e1", true},
      {"dtd-declared.tbx", EditKind::TBX, L"yes", true},  // another tool's okp:checked alone
      {"dtd-declared.tbx", EditKind::TBX, L"{\\b", true},
      {"extension-codes12.xlf", EditKind::XLIFF, L"{name}", true},
      {"extension-codes12.xlf", EditKind::XLIFF, L"name", false},
      {"codes21.xlf", EditKind::XLIFF, L"br", true},
      {"default-namespace-codes12.xlf", EditKind::XLIFF, L"{name}", true},
      {"default-namespace-codes12.xlf", EditKind::XLIFF, L"name field", false},
  };
  for (const auto& c : cases) {
    int findHits = 0;
    for (const bool replaceMode : {true, false}) {
      SCOPED_TRACE(std::string(c.file) + " " + tToUTF8(c.find) + (replaceMode ? ", replace mode" : ", find mode"));
      ASSERT_NO_FATAL_FAILURE(Open(c.kind, EditFixture(c.file)));
      tcFindReplace f(doc.get());
      f.bReplaceMode = replaceMode;
      f.sLiveFind = c.find;
      int stops = 0;
      std::set<tcEntry*> stoppedIn;
      while (f.DoFind()) {
        ASSERT_LT(++stops, 500) << "Find next never came to the end";
        stoppedIn.insert(f.pFoundEntry);
      }
      std::vector<std::pair<int, tcEntry*>> tagged;
      ASSERT_TRUE(f.CollectMatchingEntries(tagged));
      std::set<tcEntry*> taggedSet;
      for (const auto& t : tagged) taggedSet.insert(t.second);
      EXPECT_EQ(stoppedIn, taggedSet);
      // List all matching values, as the dialog's button makes its list.
      f.sFind = f.sLiveFind;
      f.InitSearchContext();
      f.LeaveOutWhatReplaceLeaves();
      std::map<std::wstring, int> counts;
      ASSERT_TRUE(genSearchMatches(doc.get(), f.FieldText(f.sFind), f.ctx, false, counts));
      int listed = 0;
      for (const auto& n : counts) listed += n.second;
      EXPECT_EQ(stops, listed);
      // Filter + keeps the entries tagged, Filter - the others.
      const std::unique_ptr<tcFilter> keep = f.NewFilterOfMatches(true), hide = f.NewFilterOfMatches(false);
      for (int s = 0; s < doc->GetNumSections(); ++s)
        for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i) {
          tcEntry* entry = doc->GetSection(s)->GetEntry(i);
          EXPECT_EQ(taggedSet.count(entry) > 0, keep->Pass(entry, nullptr)) << "Filter + of entry " << i;
          EXPECT_EQ(taggedSet.count(entry) == 0, hide->Pass(entry, nullptr)) << "Filter - of entry " << i;
        }
      if (replaceMode)
        EXPECT_EQ(c.onlyLeft, stops == 0) << stops;
      else
        findHits = stops;
    }
    EXPECT_GT(findHits, 0) << c.file << " " << tToUTF8(c.find);
  }
}

// The find dialog finds a phrase across the inline codes of a segment or
// field, the words either side of a tag: its match names the text before
// the code and the rest after it, both marked as the current match; the
// native code a code holds is no part of the phrase. Find next goes on
// past it and comes to an end. The replace dialog's Find next stops only
// where Replace replaces, within one text.
TEST_F(InterchangeEdits, FindMatchesAPhraseAcrossInlineCodes) {
  // Each file's phrases, with the texts the current match marks node by
  // node (none: not found).
  using tMarks = std::vector<std::pair<const wchar_t*, std::vector<std::wstring>>>;
  const std::vector<std::tuple<EditKind, const char*, tMarks>> files = {
      {EditKind::TMX, "shape-all-inline14b.tmx",
       {{L"Sie Start", {L"Sie ", L"Start"}},
        {L"Start und", {L"Start", L" und"}},
        {L"cken Sie Start und warten", {L"cken Sie ", L"Start", L" und warten"}},
        {L"Sie b>Start", {}}}},  // the code's own "<b>" is none of it
      {EditKind::XLIFF, "tools12.xlf",
       {{L"ist voll. Geben", {L"ist ", L"voll", L". Geben"}},
        {L"Sie MB", {}}}},  // the placeholder's "%1$d" stands between
      {EditKind::TBX, "comments-in-inline.tbx", {{L"Sie Speichern, um", {L"Sie ", L"Speichern", L", um"}}}},
  };
  for (const auto& [kind, file, phrases] : files) {
    for (const auto& [find, want] : phrases) {
      for (const bool replaceMode : {false, true}) {
        SCOPED_TRACE(std::string(file) + " " + tToUTF8(find) + (replaceMode ? ", replace mode" : ", find mode"));
        ASSERT_NO_FATAL_FAILURE(Open(kind, EditFixture(file)));
        tcFindReplace f(doc.get());
        f.bReplaceMode = replaceMode;
        f.bCaseSensitive = true;
        f.sLiveFind = find;
        const bool found = f.DoFind();
        ASSERT_EQ(!want.empty() && !replaceMode, found);
        if (!found) continue;
        std::vector<std::wstring> marked;
        for (const tsHighlight& h : tFindHighlights()) {
          if (h.style.sColourB != tFindCurrentMatchStyle().sColourB) continue;
          ASSERT_TRUE(h.pNode && h.pNode->IsClass(NODE_TEXTNODE));
          marked.push_back(static_cast<const tcText*>(h.pNode)->GetTextW().substr(h.nStart, h.nLength));
        }
        EXPECT_EQ(want, marked);
        // Find next goes on and comes to its end.
        int stops = 1;
        while (f.DoFind()) ASSERT_LT(++stops, 100) << "Find next never came to the end";
        std::vector<std::pair<int, tcEntry*>> tagged;
        ASSERT_TRUE(f.CollectMatchingEntries(tagged));
        EXPECT_FALSE(tagged.empty()) << "Tag all finds it too";
      }
    }
  }
}

// Replace all in XML mode, which rewrites the markup of every entry holding
// a match, over files other tools wrote (XLIFF 1.2 under a prefix with
// extension elements, a comment and an instruction; TMX 1.4b with inline
// codes, a sub, a comment and an instruction; current TBX with hi, xref
// and a tool's namespaced fields; XLIFF 2.0 and TBX with a byte order mark
// and Windows line ends): saved back, only what was replaced
// differs, each code's attributes in the order its file had, each unit
// laid out as it was; the text replaced, or an attribute of a code.
TEST_F(InterchangeEdits, XMLModeReplaceAllChangesOnlyWhatItReplaced) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  const struct {
    const char* file;
    EditKind kind;
    const wchar_t* find;
    const wchar_t* replace;
    std::vector<tsChange> changes;
    bool caseSensitive = true;
  } cases[] = {
      {"replace-xml12.xlf", EditKind::XLIFF, L"behalten", L"sichern",
       {{"<xlf:target state=\"translated\"", "zu behalten.", "zu sichern."}}},
      {"replace-xml12.xlf", EditKind::XLIFF, L"die FAQ", L"die Hilfe",
       {{"<xlf:target xml:lang=\"de-DE\"", "die FAQ", "die Hilfe"}}},
      // An attribute of the codes, which stand in another order in each.
      {"replace-xml12.xlf", EditKind::XLIFF, L"ctype=\"link\"", L"ctype=\"x-link\"",
       {{"<xlf:source>See", "ctype=\"link\"", "ctype=\"x-link\""},
        {"<xlf:target xml:lang=\"de-DE\"", "ctype=\"link\"", "ctype=\"x-link\""}}},
      {"replace-xml14b.tmx", EditKind::TMX, L"behalten", L"sichern", {{"<tuv xml:lang=\"de-DE\">", "zu behalten.", "zu sichern."}}},
      // A replacement that matches again ("Press", "Pres", "Pre"): the
      // memory is parsed back whole, every node ID and the layout put back.
      {"replace-xml14b.tmx", EditKind::TMX, L"es", L"e", {{"<tuv xml:lang=\"en-US\">", "Press", "Pre"}}},
      // Matched as the search matched it, whatever the case.
      {"replace-xml14b.tmx", EditKind::TMX, L"ENTWURF", L"Konzept", {{"<tu tuid=\"2\">", "Entwurf", "Konzept"}}, false},
      // A code the replacement writes anew (with one it adds) is written
      // as the XML mode shows it, its attributes in the structure's order.
      {"replace-xml14b.tmx", EditKind::TMX, L"<ph x=\"2\" type=\"x-var\">\\{0\\}</ph> zu",
       L"<ph x=\"2\" type=\"x-var\">{0}</ph> <ph x=\"3\" type=\"x-var\">{1}</ph> zu",
       {{"<tuv xml:lang=\"de-DE\">", "<ph type=\"x-var\" x=\"2\">{0}</ph> zu",
         "<ph x=\"2\" type=\"x-var\">{0}</ph> <ph x=\"3\" type=\"x-var\">{1}</ph> zu"}}},
      {"shape-dct-namespaces.tbx", EditKind::TBX, L"Werkstatt", L"Garage", {{"<okp:usage", "Werkstatt", "Garage"}}},
      {"shape-iso-basic-dca.tbx", EditKind::TBX, L"Abnormal", L"Irregular",
       {{"<descrip type=\"definition\">", "Abnormal", "Irregular"}}},
      // The concept's other texts keep the comments and instructions the
      // file had in them, and the save has nothing to tell.
      {"comments-in-text.tbx", EditKind::TBX, L"noun", L"Noun",
       {{"<langSet xml:lang=\"en\">", ">noun<", ">Noun<"}, {"<langSet xml:lang=\"de\">", ">noun<", ">Noun<"}}},
      // Files with a byte order mark and Windows line ends: XLIFF 2.0 with
      // a tool's modules, TBX with links at every level.
      {"shape-modules20-crlf.xlf", EditKind::XLIFF, L"\u00D6ppna", L"Visa", {{"<target>", "\xC3\x96ppna", "Visa"}}},
      {"shape-notes-refs-crlf.tbx", EditKind::TBX, L"Term page", L"Term reference", {{"<term>router</term>", "Term page", "Term reference"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + tToUTF8(c.find));
    tcFindReplace::tsReplaceAllResult result;
    ASSERT_NO_FATAL_FAILURE(
        ReplaceAllAndExpect(c.kind, c.file, c.find, c.replace, c.changes, c.caseSensitive, FINDMODE_XML, result));
    EXPECT_EQ(1, result.nChanged);
  }
}

// A memory is one entry (its <tmx> element): Replace All in the XML mode
// parses back only the segment that held the match, each other node of
// the memory (its units, variants, segments and their texts and codes)
// staying the node it was; a replacement that would not parse changes
// nothing and counts the memory as skipped.
TEST_F(InterchangeEdits, XMLModeReplaceAllInAMemoryParsesBackOnlyTheSegmentItReplacedIn) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  ASSERT_NO_FATAL_FAILURE(Open(EditKind::TMX, EditFixture("replace-xml14b.tmx")));
  const auto nodes = [&] {
    std::vector<std::pair<tcNode*, uint32_t>> all;
    std::vector<tcNode*> todo{doc->GetSection(0)->GetEntry(0)};
    while (!todo.empty()) {
      tcNode* n = todo.back();
      todo.pop_back();
      all.emplace_back(n, n->GetID());
      for (tcNode* c : n->GetChildren()) todo.push_back(c);
    }
    return all;
  };
  const auto was = nodes();
  tcNode* segment = nullptr;
  for (const auto& n : was)
    if (n.first->IsElementNode() && n.first->GetElementName() == L"seg" &&
        n.first->GenerateXMLChildren(false).find(L"behalten") != std::wstring::npos)
      segment = n.first;
  ASSERT_NE(nullptr, segment);
  // The nodes outside the segment's content (it is parsed back, its own
  // node stays).
  std::vector<std::pair<tcNode*, uint32_t>> outside;
  for (const auto& n : was)
    if (!n.first->IsDescendantOf(segment)) outside.push_back(n);
  tcFindReplace f(doc.get());
  f.nSearchMode = FINDMODE_XML;
  f.sLiveFind = L"behalten";
  f.sReplace = L"sichern";
  EXPECT_EQ(1, f.ReplaceAll(nullptr).nChanged);
  const auto now = nodes();
  std::set<tcNode*> kept;
  for (const auto& n : now) kept.insert(n.first);
  for (const auto& n : outside) EXPECT_TRUE(kept.count(n.first)) << "node " << n.second << " was parsed back";
  EXPECT_TRUE(kept.count(segment)) << "the segment stays; its content is parsed back";
  const std::string replaced = Changed(testsupport::ReadFile(EditFixture("replace-xml14b.tmx")),
                                       {{"<tuv xml:lang=\"de-DE\">", "zu behalten.", "zu sichern."}});
  EXPECT_EQ(replaced, Save());

  // An unclosed element: the memory stays as it is.
  f.sLiveFind = L"sichern";
  f.sReplace = L"<b>sichern";
  const auto refused = f.ReplaceAll(nullptr);
  EXPECT_EQ(0, refused.nChanged);
  EXPECT_EQ(1, refused.nSkipped);
  EXPECT_EQ(replaced, Save());
}

// A Replace All that changes a term's or a field's text holding comments
// the file had in it does what a change in a window does: the text is
// written as replaced, the comments beside its words as they were where
// they stood, with nothing to say; the texts it left alone keep theirs.
TEST_F(InterchangeEdits, AReplaceAllInATextHoldingCommentsKeepsThemBesideItsWordsAsTheyWere) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  Open(EditKind::TBX, EditFixture("comments-in-text.tbx"));
  tcFindReplace f(doc.get());
  f.sLiveFind = L"collection";
  f.sReplace = L"set";
  EXPECT_EQ(1, f.ReplaceAll(nullptr).nChanged);
  f.sLiveFind = L"database";
  f.sReplace = L"data store";
  EXPECT_EQ(1, f.ReplaceAll(nullptr).nChanged);
  const std::string saved = Save();
  EXPECT_EQ(Changed(testsupport::ReadFile(EditFixture("comments-in-text.tbx")),
                    {{"<descrip type=\"definition\">", "A collection <!-- wording from the style guide --> of",
                      "A set <!-- wording from the style guide --> of"},
                     {"<tig>", "<term>data<!-- checked by the reviewer -->base</term>",
                      "<term>data<!-- checked by the reviewer --> store</term>"}}),
            saved);
}

// A Replace All in a segment's text holding comments among its inline codes
// (a TMX seg opening with one, an XLIFF 1.2 target under a prefix, a TBX
// field's bpt and ept) writes the segment as replaced, its codes and its
// comments as they were, with nothing to say; a Replace All that rewrites
// such a segment from its first word to its last writes it without the
// comments, and the save warns, quoting it as the entry list and the
// preview show it (its codes as their markers). The other segments keep
// theirs.
TEST_F(InterchangeEdits, AReplaceAllInASegmentHoldingCommentsKeepsThoseBesideItsWordsAsTheyWere) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  const struct {
    const char* file;
    EditKind kind;
    const wchar_t* find;
    const wchar_t* replace;
    tsChange change;
    // Then the segment's first word replaced in the file as read: the
    // comment at its start goes (none for the termbase's field).
    const wchar_t* first;
    const wchar_t* firstReplaced;
    const wchar_t* segment;  // as replaced, as the translator reads it (no RTF, no HTML)
    tsChange rewrite;
  } cases[] = {
      {"comments-in-segments.tmx", EditKind::TMX, L"demande", L"réclamation",
       {"<tuv xml:lang=\"fr-FR\">", "<seg><!-- MT, post-edited -->Soumettez votre <bpt i=\"1\" type=\"bold\" x=\"1\">{\\b </bpt>demande",
        "<seg><!-- MT, post-edited -->Soumettez votre <bpt i=\"1\" type=\"bold\" x=\"1\">{\\b </bpt>réclamation"},
       L"Soumettez", L"Envoyez", L"Envoyez votre [bpt 1]demande[ept 1] dans les [ph 2] jours.",
       {"<tuv xml:lang=\"fr-FR\">", "<seg><!-- MT, post-edited -->Soumettez votre", "<seg>Envoyez votre"}},
      {"comments-in-segments12.xlf", EditKind::XLIFF, L"fichier", L"document",
       {"<xlf:target state=\"needs-review-translation\">",
        "<!-- fuzzy 85% -->Ouvrir <xlf:bpt id=\"3\">&lt;b&gt;</xlf:bpt>fichier",
        "<!-- fuzzy 85% -->Ouvrir <xlf:bpt id=\"3\">&lt;b&gt;</xlf:bpt>document"},
       L"Ouvrir", L"Afficher", L"Afficher [bpt 3]fichier[ept 3]",
       {"<xlf:target state=\"needs-review-translation\">", "<!-- fuzzy 85% -->Ouvrir <xlf:bpt", "Afficher <xlf:bpt"}},
      {"comments-in-inline.tbx", EditKind::TBX, L"behalten", L"sichern",
       {"<descrip type=\"context\">", "<ept i=\"1\">&lt;/b&gt;</ept><!-- as in the dialog -->, um die Datei zu behalten.",
        "<ept i=\"1\">&lt;/b&gt;</ept><!-- as in the dialog -->, um die Datei zu sichern."},
       nullptr, nullptr, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Open(c.kind, EditFixture(c.file));
    tcFindReplace f(doc.get());
    f.sLiveFind = c.find;
    f.sReplace = c.replace;
    EXPECT_EQ(1, f.ReplaceAll(nullptr).nChanged);
    Save();
    ExpectFile(c.kind, Changed(testsupport::ReadFile(EditFixture(c.file)), {c.change}));
    if (!c.first) continue;
    Open(c.kind, EditFixture(c.file));
    tcFindReplace first(doc.get());
    first.sLiveFind = c.first;
    first.sReplace = c.firstReplaced;
    EXPECT_EQ(1, first.ReplaceAll(nullptr).nChanged);
    EXPECT_EQ(std::wstring(L"Warning: a text that held comments or processing instructions in the file was changed "
                           L"since; it was written as changed, without them (the first: \"") +
                  c.segment + L"\").",
              SaveWarning());
    ExpectFile(c.kind, Changed(testsupport::ReadFile(EditFixture(c.file)), {c.rewrite}));
  }
}

// A script reading an XLIFF note that holds a comment reads its plain
// text; rewriting the note's XML with another text (as a script does with
// GenerateXMLChildren and ParseXML) writes the note as rewritten, without
// the comment, and the save says so; the other note keeps its instruction.
TEST_F(InterchangeEdits, AScriptsRewriteOfANoteHoldingACommentWritesItWithoutItAndSaysSo) {
  Open(EditKind::XLIFF, EditFixture("comments-in-text12.xlf"));
  tcNode* unit = FirstNamed(doc->GetDocumentRoot(), L"trans-unit", L"open");
  ASSERT_NE(nullptr, unit);
  tcNode* note = FirstNamed(unit, L"note");
  ASSERT_NE(nullptr, note);
  EXPECT_EQ(L"Keep it short please", note->GenerateXMLChildren());
  EXPECT_EQ(0, note->ParseXML(L"Keep it brief &amp; clear", doc.get(), 0, nullptr));
  tNodeModified(doc.get(), note, true, true);
  EXPECT_EQ(L"Warning: a text that held comments or processing instructions in the file was changed since; it was "
            L"written as changed, without them (the first: \"Keep it brief & clear\").",
            SaveWarning());
  ExpectFile(EditKind::XLIFF, Changed(testsupport::ReadFile(EditFixture("comments-in-text12.xlf")),
                                      {{"<note from=\"reviewer\">", "Keep it short<!-- the menu is narrow --> please",
                                        "Keep it brief &amp; clear"}}));
  EXPECT_NE(std::string::npos, testsupport::ReadFile(path).find("<note>Verb<?qa-tool ok?></note>"));
}

// Translation files edited through the script API, as a script changes
// them (their texts are read-only in the windows): in XLIFF 1.2 a target
// added to a unit that had none (in its place after the source, with its
// state and an inline code) and another target's state changed; in XLIFF
// 2 a segment's state set and a target added to a segment without one
// (also in a unit with match candidates, quality issues, size restrictions
// and a tool's elements in the unit and the segment); in
// TMX and XLIFF a segment holding inline codes rewritten from its node XML
// with an escaped "&" and "<"; in TMX a language added to a unit, a unit
// deleted and one moved. The rest of each unit (notes, props, a tool's
// elements and attributes, the codes' escaped contents) is as it was.
TEST_F(InterchangeEdits, ScriptEditsOfTranslationFilesAreTheOnlyChanges) {
  struct tsCase {
    const char* fixture;
    EditKind kind;
    std::function<void(tcDocument&)> edit;
    std::vector<tsChange> changes;
  };
  // Rewrites the node XML of the segment holding before, as a script does
  // with GenerateXMLChildren and ParseXML.
  auto rewrite = [](const char* element, const char* before, const char* after) {
    return [=](tcDocument& d) {
      std::function<tcNode*(tcNode*)> find = [&](tcNode* n) -> tcNode* {
        for (tcNode* c : n->GetChildren()) {
          if (c->GetElement() && c->GetElementName() == tFromUTF8(element) &&
              c->GenerateXMLChildren().find(tFromUTF8(before)) != std::wstring::npos && !FirstNamed(c, tFromUTF8(element)))
            return c;
          if (tcNode* below = find(c)) return below;
        }
        return nullptr;
      };
      tcNode* seg = find(d.GetDocumentRoot());
      ASSERT_NE(nullptr, seg) << before;
      std::wstring xml = seg->GenerateXMLChildren();
      xml.replace(xml.find(tFromUTF8(before)), tFromUTF8(before).size(), tFromUTF8(after));
      EXPECT_EQ(0, seg->ParseXML(xml, &d, 0, nullptr)) << "no error nodes";
      tNodeModified(&d, seg, true, true);
    };
  };
  // Adds a target to the segment (or the unit's one segment) named, with
  // the segment's state "translated", as a script adds one.
  auto addTarget = [](const wchar_t* element, const wchar_t* id, const wchar_t* xml) {
    return [=](tcDocument& d) {
      tcNode* n = FirstNamed(d.GetDocumentRoot(), element, id);
      ASSERT_NE(nullptr, n) << tToUTF8(id);
      tcNode* segment = n->GetElementName() == L"segment" ? n : FirstNamed(n, L"segment");
      ASSERT_NE(nullptr, segment);
      tcNode* target = d.AllocateElement(d.GetDTD()->FindElementByName(L"target"), true, false);
      segment->AddChildOrdered(target);
      EXPECT_EQ(0, target->ParseXML(xml, &d, 0, nullptr));
      segment->SetAttributeSByName(L"state", L"translated");
      tNodeModified(&d, segment, true, true);
    };
  };
  const tsCase cases[] = {
      {"edit-states12.xlf", EditKind::XLIFF,
       [](tcDocument& d) {
         tcNode* bye = FirstNamed(d.GetDocumentRoot(), L"trans-unit", L"bye");
         ASSERT_NE(nullptr, bye);
         tcNode* target = d.AllocateElement(d.GetDTD()->FindElementByName(L"target"), true, false);
         bye->AddChildOrdered(target);
         EXPECT_EQ(0, target->ParseXML(L"Tsch\u00FCss <x id-attribute=\"2\" ctype=\"lb\"/>jetzt &amp; gleich", &d, 0, nullptr));
         target->SetAttributeSByName(L"xml:lang", L"de");
         target->SetAttributeSByName(L"state", L"needs-review-translation");
         tcNode* greeting = FirstNamed(d.GetDocumentRoot(), L"trans-unit", L"greeting");
         FirstNamed(greeting, L"target")->SetAttributeSByName(L"state", L"final");
         tNodeModified(&d, greeting, true, true);
       },
       {{"id=\"greeting\"", "state=\"translated\"", "state=\"final\""},
        {"id=\"bye\"", "now</source>",
         "now</source>\n<target xml:lang=\"de\" state=\"needs-review-translation\">Tsch\xC3\xBCss <x id=\"2\" "
         "ctype=\"lb\"/>jetzt &amp; gleich</target>"}}},
      {"codes21.xlf", EditKind::XLIFF,
       addTarget(L"unit", L"u2", L"<ec id-attribute=\"5\" isolated=\"yes\" dataRef=\"d9\"/>\u7D42\u308F\u308A &lt;&amp;"),
       {{"<unit id=\"u2\"", "<segment>", "<segment state=\"translated\">"},
        {"<unit id=\"u2\"", "end</source>",
         "end</source><target><ec id=\"5\" isolated=\"yes\" dataRef=\"d9\"/>\xE7\xB5\x82\xE3\x82\x8F\xE3\x82\x8A &lt;&amp;</target>"}}},
      // A unit with a tool's elements, match candidates, quality issues and
      // size restrictions: a target added to its second segment.
      {"edit-modules20.xlf", EditKind::XLIFF, addTarget(L"segment", L"s2", L"Fermer <ph id-attribute=\"1\" fs:fs=\"br\"/>le fichier"),
       {{"<segment id=\"s2\"", "acme:score=\"0.4\">", "acme:score=\"0.4\" state=\"translated\">"},
        {"<segment id=\"s2\"", "the file</source>", "the file</source><target>Fermer <ph id=\"1\" fs:fs=\"br\"/>le fichier</target>"}}},
      {"edit-modules20.xlf", EditKind::XLIFF, rewrite("target", "Ouvrir un", "Ouvrez un"), {{"<segment id=\"s1\"", "Ouvrir un", "Ouvrez un"}}},
      {"codes12.xlf", EditKind::XLIFF, rewrite("target", "Haut", "En haut &lt;&amp;"), {{"<target>", "Haut", "En haut &lt;&amp;"}}},
      {"../interop/memory.tmx", EditKind::TMX,
       [](tcDocument& d) {
         tcNode* root = d.GetDocumentRoot();
         auto tu = [&](const wchar_t* id) {
           std::vector<tcNode*> all;
           root->FindDescendantsOfElementType(d.GetDTD()->FindElementByName(L"tu")->GetID(), all);
           for (tcNode* n : all)
             if (n->GetAttributeSByName(L"tuid") == id) return n;
           return static_cast<tcNode*>(nullptr);
         };
         // A French variant added to unit 2.
         tcNode* tuv = d.AllocateElement(d.GetDTD()->FindElementByName(L"tuv"), true, false);
         tuv->SetAttributeSByName(L"xml:lang", L"fr");
         tcNode* seg = d.AllocateElement(d.GetDTD()->FindElementByName(L"seg"), true, false);
         tuv->AddChildLast(seg);
         EXPECT_EQ(0, seg->ParseXML(L"\u00AB %s \u00BB introuvable &amp; &lt;ferm\u00E9&gt;", &d, 0, nullptr));
         tu(L"2")->AddChildOrdered(tuv);
         // Unit 4 deleted, unit 5 moved before unit 3.
         d.DeleteTree(tu(L"4"));
         tcNode* five = tu(L"5");
         tcNode* three = tu(L"3");
         five->RemoveNode();
         three->GetParent()->InsertChild(five, three->FindOurIndex());
         tNodeModified(&d, three->GetParent(), true, true);
       },
       {}},
      {"nested-codes.tmx", EditKind::TMX, rewrite("seg", "jetzt", "sofort &amp; &lt;gleich&gt;"),
       {{"<seg", "jetzt", "sofort &amp; &lt;gleich&gt;"}}},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    Open(c.kind, EditFixture(c.fixture));
    ASSERT_NO_FATAL_FAILURE(c.edit(*doc));
    Save();
    std::string expected = Changed(testsupport::ReadFile(EditFixture(c.fixture)), c.changes);
    if (c.changes.empty()) {
      // The memory: unit 2's French variant after its German one, unit 4
      // gone, unit 5 before unit 3.
      auto unit = [&](const char* id) {
        const size_t at = expected.find(std::string("<tu tuid=\"") + id + "\">");
        return expected.substr(at, expected.find("</tu>", at) + 5 - at);
      };
      const std::string three = unit("3"), four = unit("4"), five = unit("5");
      expected = Changed(expected, {{"<tu tuid=\"2\">", "werden</seg></tuv>",
                                     "werden</seg></tuv><tuv xml:lang=\"fr\"><seg>\xC2\xAB %s \xC2\xBB introuvable "
                                     "&amp; &lt;ferm\xC3\xA9&gt;</seg></tuv>"},
                                    {"", four, ""},
                                    {"", five, ""},
                                    {"", three, five + three}});
    }
    ExpectFile(c.kind, expected);
  }
}


// A TBX merged into a termbase read from a TBX of the other form (a
// current ISO file into one of the older form, the older form's tig and
// ntig into an ISO one): saved back, the file is in its own form
// throughout, the merged concepts after its own with their term groups in
// that form's names (termSec, tig), their terms, term notes and notes kept;
// translate-toolkit reads every concept, the merged ones too.
TEST_F(InterchangeEdits, AMergedTBXOfTheOtherFormIsSavedInTheFilesForm) {
  const std::string isoTermbase = dir.file("iso-termbase.tbx");
  testsupport::WriteFile(isoTermbase,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tbx type=\"TBX-Basic\" style=\"dca\" xml:lang=\"en\" "
                         "xmlns=\"urn:iso:std:iso:30042:ed-2\"><tbxHeader><fileDesc><sourceDesc><p>ISO</p></sourceDesc>"
                         "</fileDesc></tbxHeader><text><body><conceptEntry id=\"i1\"><langSec xml:lang=\"en\"><termSec>"
                         "<term>tap</term></termSec></langSec><langSec xml:lang=\"fr\"><termSec><term>robinet</term>"
                         "</termSec></langSec></conceptEntry></body></text></tbx>\n");
  const struct {
    const char* what;
    std::string termbase;  // the file opened
    std::string merged;    // the concepts of the file merged in, in its form
    std::string root;      // that file's root and header
    std::string written;   // the merged concepts in the termbase's form
  } cases[] = {
      {"ISO into the older form", EditFixture("edit-basic.tbx"),
       "<conceptEntry id=\"k1\"><descrip type=\"definition\">Opening</descrip><langSec xml:lang=\"en-US\"><termSec>"
       "<term>faucet</term><termNote type=\"partOfSpeech\">noun</termNote><note>US</note></termSec></langSec>"
       "<langSec xml:lang=\"fr-FR\"><termSec><term>robinet</term></termSec></langSec></conceptEntry>",
       "<tbx type=\"TBX-Basic\" style=\"dca\" xml:lang=\"en\" xmlns=\"urn:iso:std:iso:30042:ed-2\"><tbxHeader><fileDesc>"
       "<sourceDesc><p>m</p></sourceDesc></fileDesc></tbxHeader>",
       "<termEntry id=\"k1\"><descrip type=\"definition\">Opening</descrip><langSet xml:lang=\"en-US\"><tig>"
       "<term>faucet</term><termNote type=\"partOfSpeech\">noun</termNote><note>US</note></tig></langSet>"
       "<langSet xml:lang=\"fr-FR\"><tig><term>robinet</term></tig></langSet></termEntry>"},
      {"the older form into ISO", isoTermbase,
       "<termEntry id=\"m1\"><langSet xml:lang=\"en\"><ntig><termGrp><term>valve</term><termNote "
       "type=\"partOfSpeech\">noun</termNote></termGrp><note>shut-off</note></ntig></langSet><langSet xml:lang=\"fr\">"
       "<tig><term>vanne</term></tig></langSet></termEntry>",
       "<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc><sourceDesc><p>m</p></sourceDesc></fileDesc>"
       "</martifHeader>",
       "<conceptEntry id=\"m1\"><langSec xml:lang=\"en\"><termSec><term>valve</term><termNote type=\"partOfSpeech\">"
       "noun</termNote><note>shut-off</note></termSec></langSec><langSec xml:lang=\"fr\"><termSec><term>vanne</term>"
       "</termSec></langSec></conceptEntry>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(EditKind::TBX, c.termbase);
    const std::string merged = dir.file("merged.tbx");
    const std::string rootName = c.root.substr(1, c.root.find(' ') - 1);
    testsupport::WriteFile(merged, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + c.root + "<text><body>" + c.merged +
                                       "</body></text></" + rootName + ">\n");
    ASSERT_NO_FATAL_FAILURE(Merge(merged));
    Save();
    ExpectFile(EditKind::TBX, Changed(testsupport::ReadFile(c.termbase), {{"<body>", "</body>", c.written + "</body>"}}));
  }

}


// A TBX whose concepts use a namespace its root declares (TBX-Min's
// element form of the data categories, a tool's attributes and elements)
// merged into a termbase whose file does not declare it, or into one made
// here: each merged concept declares it itself, so the saved file reads
// with every prefix bound and every element and attribute in its
// namespace.
TEST_F(InterchangeEdits, AMergedTBXKeepsTheNamespacesItsConceptsUse) {
  const std::string isoTermbase = dir.file("iso-termbase.tbx");
  testsupport::WriteFile(isoTermbase,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tbx type=\"TBX-Basic\" style=\"dca\" xml:lang=\"en\" "
                         "xmlns=\"urn:iso:std:iso:30042:ed-2\"><tbxHeader><fileDesc><sourceDesc><p>ISO</p></sourceDesc>"
                         "</fileDesc></tbxHeader><text><body><conceptEntry id=\"i1\"><langSec xml:lang=\"en\"><termSec>"
                         "<term>tap</term></termSec></langSec></conceptEntry></body></text></tbx>\n");
  const std::string tool = dir.file("tool.tbx");
  testsupport::WriteFile(tool, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\" "
                               "xmlns:tool=\"urn:example:tool\"><martifHeader><fileDesc><sourceDesc><p>t</p></sourceDesc>"
                               "</fileDesc></martifHeader><text><body><termEntry id=\"t1\" tool:guid=\"g-1\"><langSet "
                               "xml:lang=\"en-US\" tool:x=\"1\"><tool:origin>import</tool:origin><ntig><termGrp><term>"
                               "gasket</term></termGrp></ntig></langSet></termEntry></body></text></martif>\n");
  const std::string minimal = testsupport::ReadFile(EditFixture("iso-min-dct.tbx"));
  const std::string concepts = minimal.substr(minimal.find("<conceptEntry"), minimal.find("</body>") - minimal.find("<conceptEntry"));
  const std::string minNS = " xmlns:min=\"http://www.tbxinfo.net/ns/min\"";
  const struct {
    const char* what;
    std::string termbase, merged, written;
  } cases[] = {
      {"TBX-Min into TBX-Basic", isoTermbase, EditFixture("iso-min-dct.tbx"),
       Changed(concepts, {{"", "id=\"m1\"", "id=\"m1\"" + minNS}, {"", "id=\"m2\"", "id=\"m2\"" + minNS}})},
      {"a tool's namespace", EditFixture("edit-basic.tbx"), tool,
       "<termEntry id=\"t1\" tool:guid=\"g-1\" xmlns:tool=\"urn:example:tool\"><langSet xml:lang=\"en-US\" "
       "tool:x=\"1\"><tool:origin>import</tool:origin><ntig><termGrp><term>gasket</term></termGrp></ntig></langSet>"
       "</termEntry>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(EditKind::TBX, c.termbase);
    ASSERT_NO_FATAL_FAILURE(Merge(c.merged));
    Save();
    ExpectFile(EditKind::TBX, Changed(testsupport::ReadFile(c.termbase), {{"<body>", "</body>", c.written + "</body>"}}));
  }

  // Merged into a termbase made here (the sample termbase) and saved as
  // TBX, whose concepts' fields go as data categories: the declaration is
  // the concept's, no field of it.
  std::vector<uint8_t> bytes;
  const std::string native = testsupport::ReadFile(tToUTF8(tSampleTermbasePath(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra"))));
  bytes.assign(native.begin(), native.end());
  if (io) io->DetachDoc();
  io.reset();
  doc = std::make_unique<tcDocument>();
  std::wstring error;
  ASSERT_TRUE(tHalvorFileRead(bytes, *doc, error)) << tToUTF8(error);
  ASSERT_NO_FATAL_FAILURE(Merge(tool));
  path = dir.file("made-here.tbx");
  testsupport::WriteFile(path, tGenerateTBX(*doc));
  const std::string written = testsupport::ReadFile(path);
  ASSERT_TRUE(reader.Read(path, kEditUnits).ok) << "every prefix bound:\n" << written;
  EXPECT_NE(std::string::npos, written.find("<termEntry id=\"t1\" xmlns:tool=\"urn:example:tool\">")) << written;
  EXPECT_EQ(std::string::npos, written.find("type=\"xmlns:tool\"")) << written;
  EXPECT_NE(std::string::npos, written.find("<tool:origin>import</tool:origin>")) << written;
}


// A TBX merged into an open termbase brings the comments and processing
// instructions of its concepts: those between its concepts before the
// concept they stood before, those inside a concept (between its fields
// and language sets, in a term group, in a term's and a field's own text,
// among a field's inline elements)
// where they stood, those after its last concept at the body's end, after
// the termbase's own there. Saved, every unit is as it was read (the
// termbase's and the merged ones), translate-toolkit reads them alike, and
// the merge warned of nothing lost.
TEST_F(InterchangeEdits, AMergedTBXKeepsTheCommentsOfItsConcepts) {
  const std::string olderForm =
      "<!-- supplier batch 7 -->\n"
      "<termEntry id=\"s1\"><!-- from the supplier --><descrip type=\"subjectField\"><hi type=\"italics\">hydraulics</hi>"
      "<!-- their wording --></descrip><langSet xml:lang=\"en-US\"><?qa-tool status=\"new\"?><tig><!-- preferred --><term>hose<!-- checked "
      "--> clamp</term><termNote type=\"partOfSpeech\">noun</termNote></tig><!-- end of en --></langSet><langSet "
      "xml:lang=\"de-DE\"><ntig><termGrp><term>Schlauchschelle</term><!-- de term --></termGrp></ntig></langSet>"
      "</termEntry>\n"
      "<!-- between the supplier's concepts -->\n"
      "<termEntry id=\"s2\"><langSet xml:lang=\"en-US\"><tig><term>gasket</term></tig></langSet></termEntry>\n";
  const std::string isoForm =
      "<!-- supplier batch 8 -->\n"
      "<conceptEntry id=\"s3\"><langSec xml:lang=\"en\"><!-- checked --><termSec><term>rail<?qa-tool ok?> joint</term>"
      "<note>fish<!-- their word --> <hi type=\"bold\">pl<?qa-tool x?>ate</hi></note></termSec></langSec></conceptEntry>\n";
  const struct {
    const char* what;
    std::string termbase;  // the file opened
    std::string root;      // the merged file's root and header
    std::string concepts;  // its body: its concepts among comments
    std::string end;       // the comments after its last concept
    std::string before;    // what the merged body goes before in the termbase's file
  } cases[] = {
      {"into a termbase of the older form", EditFixture("edit-basic.tbx"),
       "<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc><sourceDesc><p>m</p></sourceDesc></fileDesc>"
       "</martifHeader>",
       olderForm, "<!-- end of batch 7 -->", "</body>"},
      {"after the comments at the end of an ISO termbase's body", EditFixture("comments.tbx"),
       "<tbx type=\"TBX-Core\" style=\"dca\" xml:lang=\"en\" xmlns=\"urn:iso:std:iso:30042:ed-2\"><tbxHeader><fileDesc>"
       "<sourceDesc><p>m</p></sourceDesc></fileDesc></tbxHeader>",
       isoForm, "<!-- end of batch 8 --><?qa-tool done?>", "<!-- end of draft 3 -->"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(EditKind::TBX, c.termbase);
    const std::string merged = dir.file("merged.tbx");
    const std::string rootName = c.root.substr(1, c.root.find(' ') - 1);
    testsupport::WriteFile(merged, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + c.root + "<text><body>\n" +
                                       c.concepts + c.end + "\n</body></text></" + rootName + ">\n");
    std::string warnings;
    ASSERT_NO_FATAL_FAILURE(Merge(merged, &warnings));
    EXPECT_EQ("", warnings);
    const std::string saved = Save();
    const std::string original = testsupport::ReadFile(c.termbase);
    const bool ownEnd = c.before != "</body>";
    ExpectFile(EditKind::TBX, Changed(original, {{"<body>", c.before, c.concepts + (ownEnd ? c.before : "") + c.end +
                                                                          (ownEnd ? "" : c.before)}}));
    // Before the concept they stood before; at the body's end (after the
    // termbase's own there, indented as those, the run before the body's
    // end tag the termbase's).
    EXPECT_NE(std::string::npos, saved.find(c.concepts.substr(0, c.concepts.find(" id=")))) << saved;
    const std::string end = ownEnd ? c.before + "\n      " + c.end + "\n    </body>" : c.end + "\n</body>";
    EXPECT_NE(std::string::npos, saved.find(end)) << saved;
    const auto comments = [](const std::string& s) {
      size_t n = 0;
      for (size_t at = s.find("<!--"); at != std::string::npos; at = s.find("<!--", at + 4)) ++n;
      return n;
    };
    EXPECT_EQ(comments(original) + comments(c.concepts + c.end), comments(saved)) << saved;
  }
}


// A TBX merged into a termbase read from a TBX file: the termbase's own
// comments and instructions outside its concepts (before its root, between
// the root's tags, after the root) stand as they were; the merged file's
// there have no place in the termbase and are not written, and the merge
// names each of them in its warning, but for one the termbase has there
// itself (the schema's instruction both files name) and those inside the
// header the termbase does not take. The merged concept is saved with the
// comment before it.
TEST_F(InterchangeEdits, AMergedTBXNamesTheCommentsOutsideItsConceptsItLeavesOut) {
  const std::string schema =
      "<?xml-model href=\"TBXcoreStructV03_TBX-Basic_integrated.rng\" type=\"application/xml\" "
      "schematypens=\"http://relaxng.org/ns/structure/1.0\"?>\n";
  const std::string root = "<tbx type=\"TBX-Basic\" style=\"dca\" xml:lang=\"en\" xmlns=\"urn:iso:std:iso:30042:ed-2\">\n";
  const std::string concept = "<!-- from the supplier -->\n<conceptEntry id=\"s1\"><langSec xml:lang=\"en\"><termSec>"
                              "<term>gasket</term></termSec></langSec></conceptEntry>\n";
  const std::string termbase = dir.file("termbase.tbx");
  testsupport::WriteFile(termbase, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + schema + "<!-- rail terms -->\n" +
                                       root + "<tbxHeader><fileDesc><sourceDesc><p>Rail</p></sourceDesc></fileDesc>"
                                       "</tbxHeader>\n<!-- reviewed concepts -->\n<text>\n<body>\n<conceptEntry id=\"r1\">"
                                       "<langSec xml:lang=\"en\"><termSec><term>sleeper</term></termSec></langSec>"
                                       "</conceptEntry>\n</body>\n</text>\n</tbx>\n<!-- end of rail terms -->\n");
  const std::string merged = dir.file("merged.tbx");
  testsupport::WriteFile(merged, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- exported by the supplier's desk -->\n" +
                                     schema + root + "<tbxHeader><fileDesc><!-- the supplier's header --><sourceDesc>"
                                     "<p>Seals</p></sourceDesc></fileDesc></tbxHeader>\n<?supplier-tool batch=\"7\"?>\n"
                                     "<text>\n<body>\n" + concept + "</body>\n<!-- after the body -->\n</text>\n"
                                     "</tbx>\n<!-- end of export -->\n");
  Open(EditKind::TBX, termbase);
  std::string warnings;
  ASSERT_NO_FATAL_FAILURE(Merge(merged, &warnings));
  const std::vector<std::string> named = {"<!-- exported by the supplier's desk -->", "<?supplier-tool batch=\"7\"?>",
                                          "<!-- after the body -->", "<!-- end of export -->"};
  EXPECT_NE(std::string::npos, warnings.find("were not merged; the termbase keeps its own there")) << warnings;
  EXPECT_NE(std::string::npos, warnings.find(named[0] + ", " + named[1] + ", " + named[2] + " and 1 more")) << warnings;
  EXPECT_EQ(std::string::npos, warnings.find("xml-model")) << warnings;
  EXPECT_EQ(std::string::npos, warnings.find("not kept")) << warnings;
  const std::string saved = Save();
  const std::string original = testsupport::ReadFile(termbase);
  ExpectFile(EditKind::TBX, Changed(original, {{"<body>", "</body>", concept + "</body>"}}));
  EXPECT_EQ(original.substr(0, original.find("<body>")), saved.substr(0, saved.find("<body>")))
      << "the termbase's own before its body";
  EXPECT_EQ(original.substr(original.find("</body>")), saved.substr(saved.find("</body>")))
      << "the termbase's own after its body";
  EXPECT_NE(std::string::npos, saved.find(concept)) << saved;
  for (const std::string& n : named) EXPECT_EQ(std::string::npos, saved.find(n)) << saved;
}

// A TBX with a back matter (the responsible persons its concepts'
// transactions name) merged into a termbase: one without a back matter of
// its own takes the file's, so the saved file has the merged concepts and
// the objects they refer to; one with its own keeps it, and the merge says
// that the file's was not taken.
TEST_F(InterchangeEdits, AMergedTBXBringsItsBackMatterOrSaysItDidNot) {
  const std::string merged = dir.file("with-back.tbx");
  const std::string concept =
      "<termEntry id=\"b1\"><transacGrp><transac type=\"transactionType\">origination</transac><transacNote "
      "type=\"responsibility\" target=\"p9\">R. Reviewer</transacNote></transacGrp><langSet xml:lang=\"en-US\"><ntig>"
      "<termGrp><term>flange</term></termGrp></ntig></langSet></termEntry>";
  const std::string back = "<back><refObjectSec type=\"respPerson\"><refObject id=\"p9\"><item type=\"fn\">R. Reviewer"
                           "</item></refObject></refObjectSec></back>";
  testsupport::WriteFile(merged, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\">"
                                 "<martifHeader><fileDesc><sourceDesc><p>b</p></sourceDesc></fileDesc></martifHeader>"
                                 "<text><body>" + concept + "</body>" + back + "</text></martif>\n");
  Open(EditKind::TBX, EditFixture("edit-basic.tbx"));
  std::string warnings;
  ASSERT_NO_FATAL_FAILURE(Merge(merged, &warnings));
  EXPECT_EQ("", warnings);
  Save();
  ExpectFile(EditKind::TBX, Changed(testsupport::ReadFile(EditFixture("edit-basic.tbx")),
                                    {{"<body>", "</body>", concept + "</body>" + back}}));

  Open(EditKind::TBX, EditFixture("iso-basic.tbx"));
  ASSERT_NO_FATAL_FAILURE(Merge(merged, &warnings));
  EXPECT_NE(std::string::npos, warnings.find("back matter")) << warnings;
  const std::string saved = Save();
  EXPECT_NE(std::string::npos, saved.find("A. Tester")) << "the termbase's own back matter stays";
  EXPECT_NE(std::string::npos, saved.find(">flange<"));
}

// The comments and processing instructions an interchange file keeps
// between its elements are the program's to write the file back: the user
// meets neither their text nor the attributes holding it in the attribute
// pane, the entry tree, the preview, the searches, the statistics or the
// formatted exports, unless he asks to see hidden attributes; and a
// replace leaves them as they were.
// Each fixture with a word that stands in its comments only and a word of
// the text of the first entry that keeps markup.
struct tsKeptCase {
  const char* file;
  EditKind format;
  const wchar_t* commentWord;
  const wchar_t* entryWord;
};
const tsKeptCase kKeptCases[] = {
    {"comments.tmx", EditKind::TMX, L"batch", L"morning"},
    {"comments12.xlf", EditKind::XLIFF, L"Paragraph", L"guide"},
    {"comments.tbx", EditKind::TBX, L"signals", L"Vorsignal"},  // an entry of terms only
    // And those inside the units: in a tu and a tuv, a trans-unit, an
    // XLIFF 2 unit and segment, a concept, a language set and a term group.
    {"comments-inside.tmx", EditKind::TMX, L"manual", L"Release"},
    {"comments-inside12.xlf", EditKind::XLIFF, L"vendor", L"Abrir"},
    {"comments-inside20.xlf", EditKind::XLIFF, L"extracted", L"mundo"},
    {"comments-inside.tbx", EditKind::TBX, L"braking", L"supplier list"},
    // A term's inline markup ("termMarkup"): the word stands in a tag.
    {"term-markup.tbx", EditKind::TBX, L"subscript", L"noun"},
    // Comments inside a term's, a field's, a note's and a prop's own text.
    {"comments-in-text.tbx", EditKind::TBX, L"reviewer", L"collection"},
    {"comments-in-text.tmx", EditKind::TMX, L"reviewer", L"brake"},
    {"comments-in-text12.xlf", EditKind::XLIFF, L"narrow", L"Abrir"},
    // Inside a segment's, a source's and a target's text, among inline codes.
    {"comments-in-segments.tmx", EditKind::TMX, L"kept", L"the terms"},
    {"comments-in-segments12.xlf", EditKind::XLIFF, L"planet", L"Bonjour"},
    {"comments-in-segments20.xlf", EditKind::XLIFF, L"button", L"agora"},
    // Among a TBX field's inline elements and inside one.
    {"comments-in-inline.tbx", EditKind::TBX, L"Exit", L"session"},
};

// Whether text holds what the kept markup is made of: an attribute name of
// the program's, a comment, an instruction or a term's tag, or the word
// that stands in the markup only.
std::string KeptMarkupIn(const std::wstring& text, const std::wstring& word) {
  for (const std::wstring& s : {std::wstring(L"nomyra-"), std::wstring(L"termMarkup"), std::wstring(L"<!--"),
                                std::wstring(L"&lt;!--"), std::wstring(L"<?"), std::wstring(L"&lt;?"),
                                std::wstring(L"<hi"), std::wstring(L"&lt;hi"), word})
    if (text.find(s) != std::wstring::npos) return tToUTF8(s);
  return "";
}

// Whether the node is a native code of a segment, or inside one: what it
// holds is the other tool's formatting, not text.
bool InInlineCode(const tcNode* n) {
  static const std::set<std::wstring> codes = {L"ph", L"bpt", L"ept", L"it", L"ut"};
  for (; n && !n->IsClass(NODE_ENTRY); n = n->GetParent())
    if (n->GetElement() && codes.count(n->GetElementName())) return true;
  return false;
}

// Whether the word stands in the plain text of the node or one below it:
// a text or a term, not an inline code's attribute or content.
bool InOwnText(const tcDocument* doc, const tcNode* n, const std::wstring& word) {
  if (n->IsClass(NODE_TEXTNODE) && static_cast<const tcText*>(n)->GetTextW().find(word) != std::wstring::npos &&
      !InInlineCode(n))
    return true;
  for (const tcAttributeDesc& d : tFindSpecialAttributes(doc->GetDTD(), SPECIAL_TERM_TERM)) {
    const tcAttribute* a = n->GetElement() && n->GetElement()->GetID() == d.element_id
                               ? n->GetElement()->FindAttributeByID(d.attr_id)
                               : nullptr;
    if (a && n->GetAttributeS(a).find(word) != std::wstring::npos) return true;
  }
  for (const tcNode* c : n->GetChildren())
    if (InOwnText(doc, c, word)) return true;
  return false;
}

bool IsKept(const tcAttribute* a) {
  return a && (a->GetName().compare(0, 7, L"nomyra-") == 0 || a->GetName() == L"termMarkup");
}

// Whether the node or one below it keeps markup.
bool HoldsKeptMarkup(const tcNode* n) {
  const tcElement* e = n->GetElement();
  for (int i = 0; e && i < e->GetNumAttributes(); ++i)
    if (IsKept(e->GetAttribute(i)) && n->HasAttribute(e->GetAttribute(i))) return true;
  for (const tcNode* c : n->GetChildren())
    if (HoldsKeptMarkup(c)) return true;
  return false;
}

// The attribute rows of the pane over the node, as "name=value" lines.
std::wstring KeptPaneText(tcDocument* doc, tcNode* node, bool showHidden) {
  tcF1Config config;
  config.InitF1Config(doc);
  config.bShowHidden = showHidden;
  tcF1Walker w(config, doc);
  w.AddTextCtrls(node);
  std::wstring out;
  std::function<void(const tsF1Row&)> add = [&](const tsF1Row& r) {
    out += r.sText + L"\n";
    if (r.pAttribute) out += r.pAttribute->GetName() + L"=" + r.pNode->GetAttributeS(r.pAttribute) + L"\n";
    for (const tsF1Row& m : r.members) add(m);
  };
  for (const tsF1Row& r : w.rows) add(r);
  return out;
}

TEST_F(InterchangeEdits, NoRouteShowsTheKeptMarkupAndAReplaceLeavesIt) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  for (const tsKeptCase& c : kKeptCases) {
    SCOPED_TRACE(c.file);
    Open(c.format, EditFixture(c.file));
    // The file as saved before any route ran.
    const std::string saved = Save();
    ASSERT_NE(std::string::npos, saved.find(tToUTF8(c.commentWord)));
    tcLanguage* section = nullptr;
    tcEntry* entry = nullptr;
    for (int s = 0; s < doc->GetNumSections() && !entry; ++s)
      for (int i = 0; i < doc->GetSection(s)->GetNumEntries() && !entry; ++i)
        if (HoldsKeptMarkup(doc->GetSection(s)->GetEntry(i))) {
          section = doc->GetSection(s);
          entry = section->GetEntry(i);
        }
    ASSERT_NE(nullptr, entry) << "an entry of the fixture keeps markup";

    // Each route as the user meets it, with what he asked to see.
    const struct {
      const char* route;
      std::function<std::wstring()> shown;
    } routes[] = {
        {"attribute pane", [&] { return KeptPaneText(doc.get(), entry, false); }},
        {"entry tree",
         [&] {
           tcTreeViewConfig tree;
           return tGenerateTreeLabelBody(tree, entry);
         }},
        {"preview",
         [&] {
           std::string page;
           EXPECT_TRUE(Entry2HTML(page, entry, nullptr, nullptr, false, false, false, nullptr, nullptr));
           return tFromUTF8(page);
         }},
        {"entry as text", [&] { return tEntryToFormattedText(doc.get(), entry); }},
        {"text export",
         [&] {
           EXPECT_TRUE(Export_Text(doc.get(), tFromUTF8(dir.file("out.txt"))));
           return tFromUTF8(testsupport::ReadFile(dir.file("out.txt")));
         }},
        {"HTML export",
         [&] {
           EXPECT_TRUE(Export_HTML(doc.get(), tFromUTF8(dir.file("out.html"))));
           return tFromUTF8(testsupport::ReadFile(dir.file("out.html")));
         }},
        {"CSV export",
         [&] {
           tApp()->SetSelectedSection(section->GetIndex());
           tcExporterCSV csv;
           csv.AttachDoc(doc.get());
           EXPECT_EQ(csv.OpenDatasource(L"ignored"), 1);
           EXPECT_EQ(csv.ExportDictionary(tFromUTF8(dir.file("out.csv")), SExportOptions(), nullptr), 0);
           csv.DetachDoc();
           tApp()->SetSelectedSection(-1);
           return tFromUTF8(testsupport::ReadFile(dir.file("out.csv")));
         }},
        {"text search",
         [&] {
           std::vector<tsSearchResult> hits;
           tsSearchContext ctx;
           return tSearch(c.commentWord, doc->GetDocumentRoot(), hits, ctx) ? std::wstring(c.commentWord)
                                                                              : std::wstring();
         }},
        {"text filter",
         [&] {
           std::wstring passed;
           tcFilterText filter(c.commentWord);
           for (int i = 0; i < section->GetNumEntries(); ++i)
             if (filter.Pass(section->GetEntry(i), nullptr)) passed += c.commentWord;
           return passed;
         }},
        {"word counts",
         [&] {
           tsWordCounts counts;
           tStatsCountWords(counts, doc->GetDocumentRoot());
           std::wstring kept;
           for (const auto& [a, n] : counts.mapAttrWords)
             if (IsKept(a) && n > 0) kept += a->GetName();
           return kept;
         }},
    };
    for (const auto& r : routes) EXPECT_EQ("", KeptMarkupIn(r.shown(), c.commentWord)) << r.route;

    // What the routes see of the entry's own text they still see.
    ASSERT_TRUE(InOwnText(doc.get(), entry, c.entryWord)) << "the word stands in the entry's text";
    std::vector<tsSearchResult> hits;
    EXPECT_TRUE(tSearch(c.entryWord, doc->GetDocumentRoot(), hits, tsSearchContext())) << "the entry's word";
    for (const auto& r : routes)
      if (r.route == std::string("preview") || r.route == std::string("entry as text"))
        EXPECT_NE(std::wstring::npos, r.shown().find(c.entryWord)) << r.route << " shows the entry's text";

    // Asked for, hidden attributes show the markup in the pane.
    EXPECT_NE("", KeptMarkupIn(KeptPaneText(doc.get(), entry, true), c.commentWord)) << "pane showing hidden attributes";

    // A replace of the comment's word changes nothing, and the file is
    // saved as before, byte for byte.
    tcFindReplace replace(doc.get());
    replace.sLiveFind = c.commentWord;
    replace.sReplace = L"lot";
    EXPECT_EQ(0, replace.ReplaceAll(nullptr).nChanged);
    EXPECT_EQ(saved, Save());
  }
}

// An interchange file opened without the window (a script's or a
// conversion's document) shows its entries' text as the window shows it:
// the fields', terms' and segments' own text, among their inline codes,
// in the preview and the entry as text, and the window's setting-up on
// opening changes neither.
TEST_F(InterchangeEdits, AFileOpenedWithoutTheWindowShowsItsTextAsTheWindowDoes) {
  const struct {
    const char* file;
    EditKind format;
    std::vector<std::wstring> words;  // of the text, not of an inline code or attribute
  } cases[] = {
      {"edit-basic.tbx", EditKind::TBX, {L"A pipe that carries", L"R&amp;D glossary", L"noun", L"clear of"}},
      {"memory-utf16le-crlf.tmx", EditKind::TMX, {L"Press", L"to continue.", L"aby kontynuowa"}},
      {"edit-states12.xlf", EditKind::XLIFF, {L"Hello", L"Hallo", L"alle", L"Bye"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Open(c.format, EditFixture(c.file));
    const auto shown = [&] {
      const testsupport::tsEntriesShown s = testsupport::EntriesShown(doc.get(), false);
      return std::make_pair(s.page, s.text);
    };
    const auto before = shown();
    for (const std::wstring& w : c.words) {
      EXPECT_NE(std::wstring::npos, before.first.find(w)) << "preview: " << tToUTF8(w);
      std::wstring plain = w;
      tStrReplace(plain, L"&amp;", L"&");
      EXPECT_NE(std::wstring::npos, before.second.find(plain)) << "entry as text: " << tToUTF8(plain) << "\n"
                                                               << tToUTF8(before.second);
    }
    // What the window does to a document it opens.
    tAddSectionScriptAttributes(doc.get());
    tRepairStylesAndLabelSets(doc.get());
    const auto after = shown();
    EXPECT_EQ(tToUTF8(before.first), tToUTF8(after.first));
    EXPECT_EQ(tToUTF8(before.second), tToUTF8(after.second));
  }
}

// A TBX merged into an open termbase brings field types the termbase has
// not had (a concept's own definition, a term's source and term type, a
// transaction with its date, a note with inline elements, a cross
// reference): each merged concept shows in the preview and the entry as
// text what it shows in the same file opened as a termbase of its own, its
// fields' own texts among them (placed after what the termbase's output
// order places already), and the termbase's own concepts show as before.
TEST_F(InterchangeEdits, AMergedTBXShowsItsNewFieldsAsTheFileOpenedAlone) {
  const std::string file = dir.file("supplier.tbx");
  testsupport::WriteFile(
      file,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX-Basic\" xml:lang=\"en-US\"><martifHeader><fileDesc>"
      "<sourceDesc><p>supplier</p></sourceDesc></fileDesc></martifHeader><text><body>\n"
      "<termEntry id=\"s1\"><descrip type=\"subjectField\">plumbing fittings</descrip><descrip type=\"definition\">A "
      "ring that seals a joint against leaks.</descrip><langSet xml:lang=\"en-US\"><tig><term>gasket</term>"
      "<termNote type=\"termType\">fullForm</termNote><admin type=\"source\">supplier catalogue 2026</admin>"
      "<note>Order by <hi type=\"bold\">inner</hi> diameter only.</note><transacGrp><transac "
      "type=\"transactionType\">origination</transac><date>2026-11-02</date></transacGrp></tig></langSet>"
      "<langSet xml:lang=\"de-DE\"><tig><term>Dichtung</term><xref target=\"https://example.org/d\">Datenblatt "
      "der Dichtung</xref></tig></langSet></termEntry>\n"
      "</body></text></martif>\n");
  const auto shown = [](tcDocument* d, tcEntry* entry) {
    std::string html;
    EXPECT_TRUE(Entry2HTML(html, entry, nullptr, nullptr, false, false, false, nullptr, nullptr));
    return std::make_pair(tFromUTF8(html), tEntryToFormattedText(d, entry));
  };
  Open(EditKind::TBX, file);
  tcEntry* alone = EntryWithID(*doc, L"s1");
  ASSERT_NE(nullptr, alone);
  const auto fresh = shown(doc.get(), alone);
  const std::vector<std::wstring> words = {L"plumbing fittings", L"seals a joint", L"fullForm",
                                           L"supplier catalogue 2026", L"Order by", L"inner", L"diameter only",
                                           L"origination", L"2026-11-02", L"Datenblatt der Dichtung"};
  for (const std::wstring& w : words) {
    ASSERT_NE(std::wstring::npos, fresh.first.find(w)) << "opened alone, preview: " << tToUTF8(w);
    ASSERT_NE(std::wstring::npos, fresh.second.find(w)) << "opened alone, entry as text: " << tToUTF8(w);
  }

  Open(EditKind::TBX, EditFixture("edit-basic.tbx"));
  const auto own = shown(doc.get(), EntryWithID(*doc, L"c100"));
  ASSERT_NO_FATAL_FAILURE(Merge(file));
  tcEntry* merged = EntryWithID(*doc, L"s1");
  ASSERT_NE(nullptr, merged);
  const auto after = shown(doc.get(), merged);
  // The termbase's own concept shows as it did.
  const auto ownAfter = shown(doc.get(), EntryWithID(*doc, L"c100"));
  EXPECT_EQ(tToUTF8(own.first), tToUTF8(ownAfter.first));
  EXPECT_EQ(tToUTF8(own.second), tToUTF8(ownAfter.second));
  for (const std::wstring& w : words) {
    EXPECT_NE(std::wstring::npos, after.first.find(w)) << "merged, preview: " << tToUTF8(w) << "\n"
                                                       << tToUTF8(after.first);
    EXPECT_NE(std::wstring::npos, after.second.find(w)) << "merged, entry as text: " << tToUTF8(w) << "\n"
                                                        << tToUTF8(after.second);
  }
  // The window's repair of the style sets on opening finds nothing to add.
  tRepairStylesAndLabelSets(doc.get());
  EXPECT_EQ(tToUTF8(after.first), tToUTF8(shown(doc.get(), merged).first));
  EXPECT_EQ(tToUTF8(after.second), tToUTF8(shown(doc.get(), merged).second));
}

// A TBX merged into an open termbase whose term group holds field types the
// termbase has elsewhere (a term's part of speech and context, which its
// term sections hold; a source, which only its concepts hold) and not yet
// under that group: the merged concept shows them where the structure puts
// them, the part of speech right after the term, then the context, the
// source and the note, in the file's order, in a termbase of the ISO form
// (termSec) and of the older one that had tig without them; the termbase's
// own concepts show as before.
TEST_F(InterchangeEdits, AMergedTermGroupShowsItsFieldsWhereTheStructurePutsThem) {
  const std::string file = dir.file("supplier.tbx");
  testsupport::WriteFile(
      file,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX-Basic\" xml:lang=\"en-US\"><martifHeader><fileDesc>"
      "<sourceDesc><p>supplier</p></sourceDesc></fileDesc></martifHeader><text><body>\n"
      "<termEntry id=\"s1\"><langSet xml:lang=\"en\"><tig><term>gasket</term><termNote "
      "type=\"partOfSpeech\">noun</termNote><descrip type=\"context\">Fit the gasket first.</descrip><admin "
      "type=\"source\">supplier catalogue 2026</admin><note>Order by diameter.</note></tig></langSet></termEntry>\n"
      "</body></text></martif>\n");
  const std::string older = dir.file("older.tbx");
  testsupport::WriteFile(
      older,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX-Basic\" xml:lang=\"en\"><martifHeader><fileDesc>"
      "<sourceDesc><p>own</p></sourceDesc></fileDesc></martifHeader><text><body>\n"
      "<termEntry id=\"c1\"><admin type=\"source\">style guide</admin><langSet xml:lang=\"en\"><descrip "
      "type=\"context\">Clear the drain.</descrip><tig><term>drain</term><termNote "
      "type=\"partOfSpeech\">noun</termNote></tig></langSet></termEntry>\n"
      "</body></text></martif>\n");
  const struct {
    const char* label;
    std::string termbase;
    const wchar_t* own;  // a concept of the termbase's
  } cases[] = {
      {"ISO form, term sections", EditFixture("iso-basic.tbx"), L"c1"},
      {"older form, tig without those fields", older, L"c1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Open(EditKind::TBX, c.termbase);
    const std::wstring ownBefore = tEntryToFormattedText(doc.get(), EntryWithID(*doc, c.own));
    ASSERT_NO_FATAL_FAILURE(Merge(file));
    tcEntry* merged = EntryWithID(*doc, L"s1");
    ASSERT_NE(nullptr, merged);
    std::string html;
    ASSERT_TRUE(Entry2HTML(html, merged, nullptr, nullptr, false, false, false, nullptr, nullptr));
    for (const std::wstring& shown : {tFromUTF8(html), tEntryToFormattedText(doc.get(), merged)}) {
      size_t last = 0;
      for (const wchar_t* text :
           {L"gasket", L"noun", L"Fit the gasket first.", L"supplier catalogue 2026", L"Order by diameter."}) {
        const size_t at = shown.find(text, last);
        EXPECT_NE(std::wstring::npos, at) << tToUTF8(text) << " after the one before it:\n" << tToUTF8(shown);
        if (at != std::wstring::npos) last = at;
      }
    }
    EXPECT_EQ(tToUTF8(ownBefore), tToUTF8(tEntryToFormattedText(doc.get(), EntryWithID(*doc, c.own))));
  }
}

// An XLIFF 1.2 file of a localisation tool (phases, a tool's settings in a
// namespace of its own, alternative translations, notes, states and state
// qualifiers, g, bpt/ept and mrk in its segments, an element and
// attributes of other prefixes on its units, a bin-unit) and a TMX 1.4b
// of a memory server (props and notes on units and variants, a ude in its
// header, bpt/ept/ph/it/ut/hi and a sub in its segments), each edited once
// in each way a user or a script edits it: a target's or segment's text
// rewritten, a state or a prop changed, a note added (to a variant written
// on one line too, a unit of one line too: on that line, the unit's end
// tag after it), a unit added (as the file's units are), a unit deleted
// (the delete route's keeper first). Saved back, the file is the file read with that one change, byte
// for byte, but for the character references and empty-element tags the
// writer writes in its own spelling whatever is edited; the units not
// edited read the same, and translate-toolkit reads what was meant.
TEST_F(InterchangeEdits, FilesOfTranslationToolsTakeEachEditAndNothingElse) {
  tcScopedService<tiMarkupBeforeLeaving> keeper(tInterchangeMarkupKeeper());
  auto byAttribute = [](tcDocument& d, const wchar_t* element, const wchar_t* attribute, const wchar_t* value) {
    std::vector<tcNode*> all;
    d.GetDocumentRoot()->FindDescendantsOfElementType(d.GetDTD()->FindElementByName(element)->GetID(), all);
    for (tcNode* n : all)
      if (!attribute || n->GetAttributeSByName(attribute) == value) return n;
    return static_cast<tcNode*>(nullptr);
  };
  const auto rewrite = RewriteAsAScript;
  auto addNote = [](tcDocument& d, tcNode* to, const wchar_t* text) {
    tcNode* note = d.AllocateElement(d.GetDTD()->FindElementByName(L"note"), true, false);
    ASSERT_NE(nullptr, note);
    to->AddChildOrdered(note);
    note->AddChildLast(d.AllocateTextNodeWithValue(text));
    tNodeModified(&d, note, true, true);
  };
  // An element of that name holding xml, added to parent as a script adds
  // it (its attributes given).
  auto add = [](tcDocument& d, tcNode* parent, const wchar_t* name,
                std::vector<std::pair<const wchar_t*, const wchar_t*>> attributes, const wchar_t* xml) {
    ASSERT_NE(nullptr, parent);
    tcNode* n = d.AllocateElement(d.GetDTD()->FindElementByName(name), true, false);
    ASSERT_NE(nullptr, n);
    parent->AddChildLast(n);
    for (const auto& [attribute, value] : attributes) n->SetAttributeSByName(attribute, value);
    EXPECT_EQ(0, n->ParseXML(xml, &d, 0, nullptr)) << "no error nodes";
    tNodeModified(&d, n, true, true);
  };
  auto remove = [](tcDocument& d, tcNode* unit) {
    ASSERT_NE(nullptr, unit);
    tKeepMarkupBeforeLeaving(d, *unit);
    d.DeleteTreeFromDoc(unit);
    d.DeleteTreeFromMem(unit);  // out of the tree, as nothing here keeps it to undo
    d.SetDirty();
  };
  struct tsCase {
    const char* what;
    const char* fixture;
    EditKind kind;
    std::function<void(tcDocument&)> edit;
    std::vector<tsChange> changes;
  };
  const tsCase cases[] = {
      {"a target rewritten", "shape-alttrans-phases12.xlf", EditKind::XLIFF,
       [&](tcDocument& d) { rewrite(d, byAttribute(d, L"trans-unit", L"id", L"1"), L"target", L"jetzt", L"sofort"); },
       {{"<trans-unit id=\"1\"", "jetzt", "sofort"}}},
      {"a state and its qualifier changed", "shape-alttrans-phases12.xlf", EditKind::XLIFF,
       [&](tcDocument& d) {
         tcNode* target = FirstNamed(byAttribute(d, L"trans-unit", L"id", L"1"), L"target");
         ASSERT_NE(nullptr, target);
         target->SetAttributeSByName(L"state", L"final");
         target->SetAttributeSByName(L"state-qualifier", L"fuzzy-match");
         tNodeModified(&d, target, true, true);
       },
       {{"<trans-unit id=\"1\"", "state=\"translated\" state-qualifier=\"exact-match\"",
         "state=\"final\" state-qualifier=\"fuzzy-match\""}}},
      {"a note added", "shape-alttrans-phases12.xlf", EditKind::XLIFF,
       [&](tcDocument& d) { addNote(d, byAttribute(d, L"trans-unit", L"id", L"2"), L"Checked & kept"); },
       {{"<trans-unit id=\"2\"", "<target state=\"final\">Save</target>",
         "<target state=\"final\">Save</target>\n            <note>Checked &amp; kept</note>"}}},
      // A unit the file wrote on one line takes it on that line.
      {"a note added to a unit of one line", "layout-tool12.xlf", EditKind::XLIFF,
       [&](tcDocument& d) { addNote(d, byAttribute(d, L"trans-unit", L"id", L"3"), L"Menu"); },
       {{"<trans-unit id=\"3\"", "Quitter</target>", "Quitter</target><note>Menu</note>"}}},
      {"a unit added", "shape-alttrans-phases12.xlf", EditKind::XLIFF,
       [&](tcDocument& d) {
         add(d, byAttribute(d, L"body", nullptr, nullptr), L"trans-unit", {{L"id", L"6"}},
             L"<source>Close <g id-attribute=\"1\">all</g></source><target state=\"translated\">Alle <g id-attribute=\"1\">schlie\u00DFen</g></target>");
       },
       {{"<bin-unit id=\"b1\"", "</bin-unit>",
         "</bin-unit>\n      <trans-unit id=\"6\">\n        <source>Close <g id=\"1\">all</g></source>\n        <target "
         "state=\"translated\">Alle <g id=\"1\">schlie\xC3\x9F" "en</g></target>\n      </trans-unit>"}}},
      {"a unit deleted", "shape-alttrans-phases12.xlf", EditKind::XLIFF,
       [&](tcDocument& d) { remove(d, byAttribute(d, L"trans-unit", L"id", L"4")); },
       {{"", "\n      <trans-unit id=\"4\"", "\n      <trans-unit id=\"4\""}}},
      {"a segment rewritten", "shape-props-ude14b.tmx", EditKind::TMX,
       [&](tcDocument& d) { rewrite(d, byAttribute(d, L"tu", nullptr, nullptr), L"seg", L"Enregistrer", L"Sauvegarder"); },
       {{"<tu creationdate", "Enregistrer", "Sauvegarder"}}},
      // Its inline codes keep their attributes in the file's order, not
      // in the one the node XML writes them in.
      {"a segment with inline codes rewritten", "shape-props-ude14b.tmx", EditKind::TMX,
       [&](tcDocument& d) { rewrite(d, byAttribute(d, L"tu", L"tuid", L"7"), L"seg", L"Fin ", L"Queue "); },
       {{"<tu tuid=\"7\"", "Fin ", "Queue "}}},
      {"a prop changed", "shape-props-ude14b.tmx", EditKind::TMX,
       [&](tcDocument& d) {
         rewrite(d, byAttribute(d, L"tu", nullptr, nullptr), L"prop", L"Translated", L"ApprovedSignOff");
       },
       {{"<tu creationdate", ">Translated<", ">ApprovedSignOff<"}}},
      {"a note added to a variant", "shape-props-ude14b.tmx", EditKind::TMX,
       [&](tcDocument& d) {
         tcNode* unit = byAttribute(d, L"tu", nullptr, nullptr);
         ASSERT_NE(nullptr, unit);
         addNote(d, FirstNamed(unit, L"tuv"), L"checked");
       },
       {{"<tu creationdate", "<tuv xml:lang=\"en-US\">", "<tuv xml:lang=\"en-US\">\n        <note>checked</note>"}}},
      // A variant the file wrote on one line takes it on that line.
      {"a note added to a variant of one line", "shape-props-ude14b.tmx", EditKind::TMX,
       [&](tcDocument& d) {
         tcNode* unit = byAttribute(d, L"tu", L"tuid", L"7");
         ASSERT_NE(nullptr, unit);
         addNote(d, FirstNamed(unit, L"tuv"), L"checked");
       },
       {{"<tu tuid=\"7\"", "usagecount=\"2\">", "usagecount=\"2\"><note>checked</note>"}}},
      // The file's first unit of a variant first is on one line: the unit
      // added is written as the file's units are all the same.
      {"a unit added", "shape-props-ude14b.tmx", EditKind::TMX,
       [&](tcDocument& d) {
         add(d, byAttribute(d, L"body", nullptr, nullptr), L"tu", {{L"tuid", L"9"}},
             L"<tuv xml:lang=\"en-US\"><seg>Close <ph x=\"1\"/>all</seg></tuv><tuv xml:lang=\"fr-FR\"><seg>Fermer "
             L"<ph x=\"1\"/>tout</seg></tuv>");
       },
       // Its empty elements end as most of the file's do.
       {{"<tu><tuv", "</tu>",
         "</tu>\n    <tu tuid=\"9\">\n      <tuv xml:lang=\"en-US\">\n        <seg>Close <ph x=\"1\" />all</seg>\n      "
         "</tuv>\n      <tuv xml:lang=\"fr-FR\">\n        <seg>Fermer <ph x=\"1\" />tout</seg>\n      </tuv>\n    </tu>"}}},
      {"a unit deleted", "shape-props-ude14b.tmx", EditKind::TMX,
       [&](tcDocument& d) { remove(d, byAttribute(d, L"tu", L"tuid", L"7")); },
       {{"", "\n    <tu tuid=\"7\"", "\n    <tu tuid=\"7\""}}},
      // A TMX file with a byte order mark, Windows line ends, an internal
      // subset and codes holding a sub.
      {"a sub rewritten", "shape-header14b-crlf.tmx", EditKind::TMX,
       [&](tcDocument& d) {
         rewrite(d, byAttribute(d, L"tu", L"tuid", L"w-1"), L"sub", L"https://example.org/", L"https://example.com/");
       },
       {{"<tu tuid=\"w-1\"", "https://example.org/</sub>", "https://example.com/</sub>"}}},
      {"a note added to a variant of one line", "shape-header14b-crlf.tmx", EditKind::TMX,
       [&](tcDocument& d) { addNote(d, FirstNamed(byAttribute(d, L"tu", L"tuid", L"w-2"), L"tuv"), L"checked"); },
       {{"<tu tuid=\"w-2\">", "<tuv xml:lang=\"en-US\">", "<tuv xml:lang=\"en-US\"><note>checked</note>"}}},
      {"a unit deleted", "shape-header14b-crlf.tmx", EditKind::TMX,
       [&](tcDocument& d) { remove(d, byAttribute(d, L"tu", L"tuid", L"w-2")); },
       {{"", "\r\n    <tu tuid=\"w-2\"", "\r\n    <tu tuid=\"w-2\""}}},
      // An XLIFF 2.0 file with a byte order mark, Windows line ends, a
      // tool's modules and a comment before a unit.
      {"a target rewritten", "shape-modules20-crlf.xlf", EditKind::XLIFF,
       [&](tcDocument& d) { rewrite(d, byAttribute(d, L"unit", L"id", L"u1"), L"target", L"fil", L"filen"); },
       {{"<unit id=\"u1\"", "fil</pc>", "filen</pc>"}}},
      {"a segment's state changed", "shape-modules20-crlf.xlf", EditKind::XLIFF,
       [&](tcDocument& d) {
         tcNode* segment = byAttribute(d, L"segment", L"id", L"s2");
         ASSERT_NE(nullptr, segment);
         segment->SetAttributeSByName(L"state", L"final");
         tNodeModified(&d, segment, true, true);
       },
       {{"<segment id=\"s2\"", "state=\"translated\"", "state=\"final\""}}},
      {"a unit deleted", "shape-modules20-crlf.xlf", EditKind::XLIFF,
       [&](tcDocument& d) { remove(d, byAttribute(d, L"unit", L"id", L"u2")); },
       {{"", "\r\n      <unit id=\"u2\"", "\r\n      <unit id=\"u2\""}}},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + ": " + c.what);
    ASSERT_NO_FATAL_FAILURE(Open(c.kind, EditFixture(c.fixture)));
    ASSERT_NO_FATAL_FAILURE(c.edit(*doc));
    // Two of the files spell a character two ways (a reference and
    // itself), or end empty elements two ways: each place comes back as
    // the file spelt it, edited or not.
    std::string expected = testsupport::ReadFile(EditFixture(c.fixture));
    expected = Changed(expected, c.changes);
    // A deleted unit: from the white space before it to its end tag.
    if (std::string(c.what) == "a unit deleted") {
      const std::string end = c.kind == EditKind::TMX                                 ? "</tu>"
                              : c.changes[0].before.find("<unit") != std::string::npos ? "</unit>"
                                                                                       : "</trans-unit>";
      const size_t from = expected.find(c.changes[0].before), to = expected.find(end, from) + end.size();
      expected.erase(from, to - from);
    }
    EXPECT_EQ(expected, Save());
    ExpectFile(c.kind, expected);
  }
}

}  // namespace

// A child a script adds to a unit goes where the format wants it, also in
// files whose first units lacked it and showed the others in another
// order: a target after a unit's seg-source (the first unit had a target
// and no seg-source) and before a tool's element (the first unit had that
// and no target), a TMX note before a unit's variants and a property
// before a variant's segment (the first unit had neither), XLIFF 2 notes
// and a tool's element before a unit's segments (the first unit had
// neither) and a tool's element before a group's notes (the first group
// had notes and no such element).
TEST_F(InterchangeEdits, AChildAScriptAddsGoesWhereTheFormatPutsIt) {
  const struct {
    const char* fixture;
    EditKind kind;
    const wchar_t* parent;  // the element, with that id (tuid in TMX)
    const wchar_t* id;
    const wchar_t* child;  // the element added, holding xml
    const wchar_t* xml;
    tsChange change;
  } cases[] = {
      {"order12.xlf", EditKind::XLIFF, L"trans-unit", L"2", L"target", L"<mrk mtype=\"seg\" mid=\"1\">Zwei.</mrk>",
       {"<trans-unit id=\"2\"", "</seg-source>", "</seg-source><target><mrk mtype=\"seg\" mid=\"1\">Zwei.</mrk></target>"}},
      {"order.tmx", EditKind::TMX, L"tu", L"1", L"note", L"Checked by the client",
       {"<tu tuid=\"1\">", "<tuv", "<note>Checked by the client</note><tuv"}},
      {"order.tmx", EditKind::TMX, L"tuv", L"en", L"prop", L"Header",
       {"<tu tuid=\"1\">", "<seg>", "<prop type=\"x-context\">Header</prop><seg>"}},
      {"order20.xlf", EditKind::XLIFF, L"unit", L"u1", L"notes", L"<note>Check the length</note>",
       {"<unit id=\"u1\">", "<segment>", "<notes><note>Check the length</note></notes><segment>"}},
      {"order-tool12.xlf", EditKind::XLIFF, L"trans-unit", L"1", L"target", L"\u00D6ffnen",
       {"<trans-unit id=\"1\">", "</source>", "</source><target>\xC3\x96" "ffnen</target>"}},
      {"order20.xlf", EditKind::XLIFF, L"unit", L"u1", L"tool:review", L"pending",
       {"<unit id=\"u1\">", "<segment>", "<tool:review>pending</tool:review><segment>"}},
      {"order-groups20.xlf", EditKind::XLIFF, L"group", L"g1", L"tool:panel", L"top",
       {"<group id=\"g1\">", "<notes>", "<tool:panel>top</tool:panel><notes>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.child));
    Open(c.kind, EditFixture(c.fixture));
    std::function<tcNode*(tcNode*)> find = [&](tcNode* n) -> tcNode* {
      for (tcNode* k : n->GetChildren()) {
        if (k->GetElement() && k->GetElementName() == c.parent &&
            (k->GetAttributeSByName(L"id") == c.id || k->GetAttributeSByName(L"tuid") == c.id ||
             k->GetAttributeSByName(L"xml:lang") == c.id))
          return k;
        if (tcNode* below = find(k)) return below;
      }
      return nullptr;
    };
    tcNode* parent = find(doc->GetDocumentRoot());
    ASSERT_NE(nullptr, parent);
    tcElement* type = doc->GetDTD()->FindElementByName(c.child);
    ASSERT_NE(nullptr, type) << "the file has the element elsewhere";
    tcNode* child = doc->AllocateElement(type, true, false);
    parent->AddChildOrdered(child);
    EXPECT_EQ(0, child->ParseXML(c.xml, doc.get(), 0, nullptr));
    if (std::wstring(c.child) == L"prop") child->SetAttributeSByName(L"type", L"x-context");
    tNodeModified(doc.get(), parent, true, true);
    const std::string saved = Save();
    const std::string expected = Changed(testsupport::ReadFile(EditFixture(c.fixture)), {c.change});
    ExpectFile(c.kind, expected);
    // Element by element, the groups and headers around the units too.
    const std::string expectedFile = dir.file("expected-whole.xml");
    testsupport::WriteFile(expectedFile, expected);
    EXPECT_EQ(reader.Read(expectedFile, {}).children, reader.Read(path, {}).children) << saved;
  }
}

// A term note added from the tree's add menu follows the term, before the
// term's other fields, also in files whose first terms had other fields
// and no term note (the older form's termNote, a DCT dialect's
// basic:partOfSpeech).
TEST_F(InterchangeEdits, ATermNoteFromTheTreesMenuFollowsTheTerm) {
  const struct {
    const char* fixture;
    const wchar_t* concept;
    const wchar_t* group;  // the term's element
    const wchar_t* child;  // the element added, with that type and text
    const wchar_t* type;
    tsChange change;
  } cases[] = {
      {"order.tbx", L"c1", L"tig", L"termNote", L"partOfSpeech",
       {"<termEntry id=\"c1\">", "</term>", "</term><termNote type=\"partOfSpeech\">verb</termNote>"}},
      {"order-dct.tbx", L"d1", L"termSec", L"basic:partOfSpeech", nullptr,
       {"<conceptEntry id=\"d1\">", "</term>", "</term><basic:partOfSpeech>verb</basic:partOfSpeech>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    Open(EditKind::TBX, EditFixture(c.fixture));
    tcEntry* concept = EntryWithID(*doc, c.concept);
    ASSERT_NE(nullptr, concept);
    tcNode* term = FirstNamed(concept, c.group);
    ASSERT_NE(nullptr, term);
    tcNode* note = tNodeCmdAddElement(nullptr, doc.get(), term, AddItemFor(*doc, term, c.child));
    ASSERT_NE(nullptr, note);
    if (c.type) note->SetAttributeSByName(L"type", c.type);
    note->AddChildLast(doc->AllocateTextNodeWithValue(L"verb"));
    tNodeModified(doc.get(), note, true, true);
    Save();
    ExpectFile(EditKind::TBX, Changed(testsupport::ReadFile(EditFixture(c.fixture)), {c.change}));
  }
}

// A concept deleted in the entry list goes alone: the comments and
// processing instructions that stood before it in the TBX file (a heading
// of the concepts after it, a tool's mark) stay where they stood, before
// the concept after it or at the body's end, those before the concept
// after it stay with that one. Saved back, the file is the file read
// without the concept and the white space right before it, byte for byte,
// in the ISO form laid out and in the older form with comments written
// against the tags.
TEST_F(InterchangeEdits, AConceptDeletedInTheEntryListLeavesTheCommentsBeforeIt) {
  const struct {
    const char* fixture;
    const wchar_t* id;
    const char* gone;  // the white space before the concept and the concept
  } cases[] = {
      {"comments.tbx", L"r1",
       "\n      <conceptEntry id=\"r1\">\n        <langSec xml:lang=\"en\"><termSec><term>sleeper</term></termSec>"
       "</langSec>\n        <langSec xml:lang=\"de\"><termSec><term>Schwelle</term></termSec></langSec>\n      "
       "</conceptEntry>"},
      {"comments.tbx", L"r2",
       "\n      <conceptEntry id=\"r2\">\n        <langSec xml:lang=\"en\"><termSec><term>distant signal</term>"
       "</termSec></langSec>\n        <langSec xml:lang=\"de\"><termSec><term>Vorsignal</term></termSec></langSec>\n"
       "      </conceptEntry>"},
      {"layout-comments-martif.tbx", L"a1",
       "<termEntry id=\"a1\">\n\t\t\t\t<langSet xml:lang=\"en\"><tig><term>alpha</term></tig></langSet>\n\t\t\t"
       "</termEntry>"},
      {"layout-comments-martif.tbx", L"a2",
       "\n\t\t\t<termEntry id=\"a2\">\n\t\t\t\t<langSet xml:lang=\"en\"><tig><term>beta</term></tig></langSet>\n\t\t\t"
       "</termEntry>"},
      {"layout-comments-martif.tbx", L"a3",
       "\n\t\t\t<termEntry id=\"a3\">\n\t\t\t\t<langSet xml:lang=\"en\"><tig><term>delta</term></tig></langSet>\n\t\t\t"
       "</termEntry>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + tToUTF8(c.id));
    Open(EditKind::TBX, EditFixture(c.fixture));
    tcEntry* concept = EntryWithID(*doc, c.id);
    ASSERT_NE(nullptr, concept);
    ASSERT_TRUE(DeleteInTheEntryList(*doc, concept));
    const std::string saved = Save();
    const std::string expected = Changed(testsupport::ReadFile(EditFixture(c.fixture)), {{"", c.gone, ""}});
    EXPECT_EQ(expected, saved);
    ExpectFile(EditKind::TBX, expected);
  }
}

// The other routes by which a concept or unit leaves the document (a
// delete by the core's entry delete, as a homonyms' merge and a served
// document's delete do; a section's delete, as the compare window's delete
// of an entry and the tree's do; the compare window's delete of a TMX or
// XLIFF unit) keep the comments before it as the entry list does: saved
// back, the file is the file read without the element and the white space
// right before it, byte for byte.
TEST_F(InterchangeEdits, EveryDeleteLeavesTheCommentsBeforeWhatItDeletes) {
  tcScopedService<tiMarkupBeforeLeaving> keeper(tInterchangeMarkupKeeper());
  enum class Route { Entry, SectionEntry, CompareUnit };
  const char* kR1 =
      "\n      <conceptEntry id=\"r1\">\n        <langSec xml:lang=\"en\"><termSec><term>sleeper</term></termSec>"
      "</langSec>\n        <langSec xml:lang=\"de\"><termSec><term>Schwelle</term></termSec></langSec>\n      "
      "</conceptEntry>";
  const char* kA3 =
      "\n\t\t\t<termEntry id=\"a3\">\n\t\t\t\t<langSet xml:lang=\"en\"><tig><term>delta</term></tig></langSet>\n\t\t\t"
      "</termEntry>";
  const struct {
    Route route;
    EditKind kind;
    const char* fixture;
    const wchar_t* element;  // none: the concept of that id
    const wchar_t* id;
    const char* gone;
  } cases[] = {
      {Route::Entry, EditKind::TBX, "comments.tbx", nullptr, L"r1", kR1},
      {Route::Entry, EditKind::TBX, "layout-comments-martif.tbx", nullptr, L"a3", kA3},
      {Route::SectionEntry, EditKind::TBX, "comments.tbx", nullptr, L"r1", kR1},
      {Route::SectionEntry, EditKind::TBX, "layout-comments-martif.tbx", nullptr, L"a3", kA3},
      // The first unit of a body ("Paragraph 1" before it stays) and the
      // last (its heading stays before the body's end).
      {Route::CompareUnit, EditKind::XLIFF, "comments12.xlf", L"trans-unit", L"p1",
       "\n      <trans-unit id=\"p1\">\n        <source>Welcome to the guide.</source>\n        <!-- machine "
       "translation, not reviewed -->\n        <target state=\"needs-review-translation\">Welkom bij de "
       "gids.</target>\n      </trans-unit>"},
      {Route::CompareUnit, EditKind::XLIFF, "comments12.xlf", L"trans-unit", L"p2",
       "\n      <trans-unit id=\"p2\">\n        <source>Read this first.</source>\n        <target "
       "state=\"translated\">Lees dit eerst.</target>\n        <!-- end of unit p2 -->\n      </trans-unit>"},
      {Route::CompareUnit, EditKind::XLIFF, "comments-inside20.xlf", L"segment", L"s1",
       "\n      <segment id=\"s1\" state=\"translated\">\n        <!-- machine translated -->\n        "
       "<source>Hello, world</source>\n        <target>Ol\xC3\xA1, mundo</target>\n        <!-- post-edited -->\n"
       "      </segment>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + tToUTF8(c.id) + " route " + std::to_string(static_cast<int>(c.route)));
    ASSERT_NO_FATAL_FAILURE(Open(c.kind, EditFixture(c.fixture)));
    tcNode* gone = c.element ? FirstNamed(doc->GetDocumentRoot(), c.element, c.id) : EntryWithID(*doc, c.id);
    ASSERT_NE(nullptr, gone);
    switch (c.route) {
      case Route::Entry: tDeleteEntry(doc.get(), static_cast<tcEntry*>(gone)); break;
      case Route::SectionEntry: {
        tcTestReporter reporter;
        ASSERT_TRUE(tDeleteSectionEntry(tGetNodeSection(gone), static_cast<tcEntry*>(gone), true, reporter));
        break;
      }
      case Route::CompareUnit: tDeleteUnit(doc.get(), gone); break;
    }
    doc->SetDirty();
    const std::string saved = Save();
    const std::string expected = Changed(testsupport::ReadFile(EditFixture(c.fixture)), {{"", c.gone, ""}});
    EXPECT_EQ(expected, saved);
    ExpectFile(c.kind, expected);
  }
}

// TBX files as tools write them today, the ISO form's two styles (DCA: a
// TBX-Basic termbase with schemas named in its prolog, a header's title,
// groups of descriptions, a transaction naming a person of the back
// matter, links; DCT: the dialect's data categories in their namespace, a
// tool's own elements and a processing instruction between concepts),
// each edited as a user edits it: a term changed in the attribute pane, a
// note added to a term from the tree's add menu (DCT), a concept deleted in
// the entry list; and in the DCA file a synonym added from the tree's add
// menu, a term note's text and a note's language changed. Saved back, each file is the file read with that one change,
// byte for byte, and translate-toolkit reads the terms meant.
TEST_F(InterchangeEdits, TodaysTBXFilesTakeTheEditsUsersMakeAndNothingElse) {
  enum class tEdit { Term, Note, Delete, Synonym, FieldText, FieldAttribute };
  const struct {
    const char* fixture;
    tEdit edit;
    const wchar_t* target;  // the term changed, the term whose group a note goes to, or the concept deleted
    tsChange change;  // of a delete: from its anchor up to its before, which stays
  } cases[] = {
      {"shape-iso-basic-dca.tbx", tEdit::Term, L"heart rhythm", {"<conceptEntry id=\"c2\">", ">heart rhythm<", ">cardiac rhythm<"}},
      // A note added to a term group written on one line follows on that line.
      {"shape-iso-basic-dca.tbx", tEdit::Note, L"arritmia",
       {"<langSec xml:lang=\"es\">", "feminine</termNote>", "feminine</termNote><note>checked</note>"}},
      {"shape-iso-basic-dca.tbx", tEdit::Delete, L"c2", {"\n\t\t\t<conceptEntry id=\"c2\">", "\n\t\t</body>", ""}},
      // A synonym added from the tree's add menu stands after the terms of
      // its language, laid out as they are.
      {"shape-iso-basic-dca.tbx", tEdit::Synonym, L"c1",
       {"<conceptEntry id=\"c1\">", "</termSec>\n\t\t\t\t</langSec>",
        "</termSec>\n\t\t\t\t\t<termSec>\n\t\t\t\t\t\t<term>heart arrhythmia</term>\n\t\t\t\t\t</termSec>\n\t\t\t\t</langSec>"}},
      // A term note's text and a note's language changed.
      {"shape-iso-basic-dca.tbx", tEdit::FieldText, L"dysrhythmia",
       {"<term>dysrhythmia</term>", ">admittedTerm-admn-sts<", ">deprecatedTerm-admn-sts<"}},
      {"shape-iso-basic-dca.tbx", tEdit::FieldAttribute, L"arrhythmia",
       {"<term>arrhythmia</term>", "<note xml:lang=\"de\">", "<note xml:lang=\"fr\">"}},
      {"shape-dct-namespaces.tbx", tEdit::Term, L"Bremsbelag", {"<conceptEntry id=\"b-2\">", ">Bremsbelag<", ">Bremsklotz<"}},
      {"shape-dct-namespaces.tbx", tEdit::Note, L"brake disc",
       {"<langSec xml:lang=\"en\">", "</note>", "</note><note>checked</note>"}},
      // The comment before it stays, the instruction after it too.
      {"shape-dct-namespaces.tbx", tEdit::Delete, L"b-1", {"\n      <conceptEntry id=\"b-1\">", "\n      <?okp-checkpoint", ""}},
      // Notes, links and cross-references at the concept's, the
      // language's and the term's level, in a file with a byte order mark
      // and Windows line ends.
      {"shape-notes-refs-crlf.tbx", tEdit::Term, L"router", {"<termSec id=\"n1-en\">", ">router<", ">edge router<"}},
      // A note added follows the term group's notes.
      {"shape-notes-refs-crlf.tbx", tEdit::Note, L"Router",
       {"<langSec xml:lang=\"de\">", "<note>Kurz</note>", "<note>Kurz</note><note>checked</note>"}},
      {"shape-notes-refs-crlf.tbx", tEdit::FieldText, L"router",
       {"<term>router</term>", ">preferredTerm-admn-sts<", ">deprecatedTerm-admn-sts<"}},
      // The language's note given a language (the first note of the
      // term's line).
      {"shape-notes-refs-crlf.tbx", tEdit::FieldAttribute, L"router",
       {"<langSec xml:lang=\"en\">", "<note>Language note", "<note xml:lang=\"fr\">Language note"}},
      {"shape-notes-refs-crlf.tbx", tEdit::Delete, L"n2", {"\r\n      <conceptEntry id=\"n2\">", "\r\n    </body>", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + tToUTF8(c.target));
    Open(EditKind::TBX, EditFixture(c.fixture));
    std::string expected = testsupport::ReadFile(EditFixture(c.fixture));
    if (c.edit != tEdit::Delete) expected = Changed(expected, {c.change});
    tcNode* line = TermLineOf(*doc, c.target);
    if (c.edit == tEdit::Term) {
      ASSERT_NE(nullptr, line);
      const tcAttribute* term = line->GetElement()->FindAttributeByName(L"Term");
      const std::string after = c.change.after.substr(1, c.change.after.size() - 2);
      line->SetAttributeS(term, tF1StoredText(line, term, tFromUTF8(after)));
      tNodeModified(doc.get(), line, true, true);
    } else if (c.edit == tEdit::Note) {
      ASSERT_NE(nullptr, line);
      tcNode* group = FirstNamed(line, L"termSec");
      ASSERT_NE(nullptr, group);
      const int item = AddItemFor(*doc, group, L"note");
      ASSERT_GE(item, 0) << "the add menu offers a note";
      tcNode* note = tNodeCmdAddElement(nullptr, doc.get(), group, item);
      ASSERT_NE(nullptr, note);
      note->AddChildLast(doc->AllocateTextNodeWithValue(L"checked"));
      tNodeModified(doc.get(), note, true, true);
    } else if (c.edit == tEdit::Synonym) {
      tcEntry* concept = EntryWithID(*doc, c.target);
      ASSERT_NE(nullptr, concept);
      const int item = AddItemFor(*doc, concept, L"en");
      ASSERT_GE(item, 0) << "the add menu offers an English term";
      tcNode* term = tNodeCmdAddElement(nullptr, doc.get(), concept, item);
      ASSERT_NE(nullptr, term);
      term->SetAttributeSByName(L"Term", L"heart arrhythmia");
      tNodeModified(doc.get(), term, true, true);
    } else if (c.edit == tEdit::FieldText) {
      ASSERT_NE(nullptr, line);
      tcNode* field = nullptr;
      for (tcNode* n = FirstNamed(line, L"termNote"); n && !field; n = nullptr)
        if (n->GetAttributeSByName(L"type") == L"administrativeStatus") field = n;
      ASSERT_TRUE(field && field->GetNumChildren() == 1 && field->GetChild(0)->IsClass(NODE_TEXTNODE));
      static_cast<tcText*>(field->GetChild(0))->SetText(L"deprecatedTerm-admn-sts");
      tNodeModified(doc.get(), field, true, true);
    } else if (c.edit == tEdit::FieldAttribute) {
      ASSERT_NE(nullptr, line);
      tcNode* note = FirstNamed(line, L"note");
      ASSERT_NE(nullptr, note);
      note->SetAttributeSByName(L"xml:lang", L"fr");
      tNodeModified(doc.get(), note, true, true);
    } else {
      tcEntry* concept = EntryWithID(*doc, c.target);
      ASSERT_NE(nullptr, concept);
      ASSERT_TRUE(DeleteInTheEntryList(*doc, concept));
      const size_t from = expected.find(c.change.anchor), to = expected.find(c.change.before, from);
      ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
      expected.erase(from, to - from);
    }
    EXPECT_EQ(expected, Save());
    ExpectFile(EditKind::TBX, expected);
  }
}

// Tabs, line feeds and carriage returns in the attribute values of a file
// (and carriage returns in its text) come back from a reader as they were
// once the units holding them are edited and written from the termbase: a
// reader turns a raw one in a value into a blank, a raw carriage return in
// text into a line feed.
TEST_F(InterchangeEdits, WhiteSpaceInValuesAndCarriageReturnsInTextSurviveAnEdit) {
  const std::string tmx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n  <header creationtool=\"t\" "
      "creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"t\" adminlang=\"en\" srclang=\"en\" "
      "datatype=\"plaintext\"/>\n  <body>\n    <tu tuid=\"1\">\n      <prop type=\"x-Note\">a&#13;b</prop>\n"
      "      <tuv xml:lang=\"en\" changeid=\"ann&#x9;x&#xA;y&#xD;z\">\n        <seg>One&#13;two <ph x=\"1\" "
      "type=\"a&#x9;b&#xa;c&#xd;d\">&lt;br/&gt;</ph></seg>\n      </tuv>\n      <tuv xml:lang=\"fr\">\n"
      "        <seg>Un</seg>\n      </tuv>\n    </tu>\n  </body>\n</tmx>\n";
  const std::string xlf =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\" "
      "xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n  <file original=\"a.txt\" source-language=\"en\" "
      "target-language=\"fr\" datatype=\"plaintext\">\n    <body>\n      <trans-unit id=\"1\" "
      "resname=\"r&#9;s&#10;t&#13;u\">\n        <source>One&#13;two <ph id=\"1\" ctype=\"x-a&#9;b\">&lt;br/&gt;</ph>"
      "</source>\n        <target state=\"translated\">Un</target>\n        <note from=\"a&#9;b&#10;c&#13;d\">n&#13;m</note>\n"
      "      </trans-unit>\n    </body>\n  </file>\n</xliff>\n";
  const std::string tbx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX-Basic\" xml:lang=\"en\">\n<martifHeader>"
      "<fileDesc><sourceDesc><p>x</p></sourceDesc></fileDesc></martifHeader>\n<text>\n<body>\n<termEntry id=\"c1\">\n"
      "<descrip type=\"definition\" target=\"a&#9;b&#10;c&#13;d\">One&#13;two</descrip>\n<langSet xml:lang=\"en\">"
      "<tig><term>bank</term></tig></langSet>\n</termEntry>\n</body>\n</text>\n</martif>\n";
  const struct {
    const char* what;
    EditKind kind;
    const std::string& file;
    const wchar_t* unit;  // the unit element rewritten, its child element and text
    const wchar_t* element;
    const wchar_t* before;
    const wchar_t* after;
    tsChange change;
  } cases[] = {
      {"a TMX segment rewritten", EditKind::TMX, tmx, L"tu", L"seg", L"two", L"three", {"<seg>", "two", "three"}},
      {"a TMX property rewritten", EditKind::TMX, tmx, L"tu", L"prop", L"b", L"c", {"<prop", "b<", "c<"}},
      {"an XLIFF source rewritten", EditKind::XLIFF, xlf, L"trans-unit", L"source", L"two", L"three",
       {"<source>", "two", "three"}},
      {"an XLIFF note rewritten", EditKind::XLIFF, xlf, L"trans-unit", L"note", L"m", L"p", {"<note", "m<", "p<"}},
      {"a TBX definition rewritten", EditKind::TBX, tbx, L"termEntry", L"descrip", L"two", L"three",
       {"<descrip", "two", "three"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = dir.file(c.kind == EditKind::TBX ? "in.tbx" : c.kind == EditKind::TMX ? "in.tmx" : "in.xlf");
    testsupport::WriteFile(in, c.file);
    ASSERT_NO_FATAL_FAILURE(Open(c.kind, in));
    // A TBX concept is an entry of the termbase.
    std::vector<tcNode*> units;
    if (c.kind == EditKind::TBX) {
      units.push_back(EntryWithID(*doc, L"c1"));
    } else {
      const tcElement* unit = doc->GetDTD()->FindElementByName(c.unit);
      ASSERT_NE(nullptr, unit);
      doc->GetDocumentRoot()->FindDescendantsOfElementType(unit->GetID(), units);
    }
    ASSERT_FALSE(units.empty());
    ASSERT_NO_FATAL_FAILURE(RewriteAsAScript(*doc, units[0], c.element, c.before, c.after));
    const std::string saved = Save();
    // A reader of the file gets the values and texts the file held, and
    // no raw tab, line feed or carriage return stands in a value.
    ExpectFile(c.kind, Changed(c.file, {c.change}));
    EXPECT_EQ(std::string::npos, saved.find('\r')) << saved;
    for (size_t q = saved.find('"'); q != std::string::npos; q = saved.find('"', saved.find('"', q + 1) + 1)) {
      const size_t end = saved.find('"', q + 1);
      ASSERT_NE(std::string::npos, end) << saved;
      EXPECT_EQ(std::string::npos, saved.substr(q + 1, end - q - 1).find_first_of("\t\n")) << saved.substr(q, end - q + 1);
    }
  }
}

namespace {

// How many units translate-toolkit reads in a file and how many the
// document holds (concepts of a termbase; tu, trans-unit or unit elements).
size_t UnitsOfTheDocument(tcDocument& doc, EditKind kind) {
  if (kind == EditKind::TBX) return static_cast<size_t>(doc.GetSection(0)->GetNumEntries());
  size_t n = 0;
  std::function<void(tcNode*)> count = [&](tcNode* node) {
    for (tcNode* c : node->GetChildren()) {
      if (!c->GetElement()) continue;
      if (c->GetElementName() == L"tu" || c->GetElementName() == L"trans-unit" || c->GetElementName() == L"unit") ++n;
      count(c);
    }
  };
  count(doc.GetDocumentRoot());
  return n;
}

// The element named element below the unit (its id, or tuid, that given)
// whose text in the XML editor holds before, as the editor shows it; null
// where none does.
tcNode* ShownInTheEditor(tcDocument& doc, const std::wstring& unit, const std::wstring& element, const std::wstring& before) {
  tcNode* found = nullptr;
  std::function<void(tcNode*, bool)> find = [&](tcNode* n, bool inUnit) {
    for (tcNode* c : n->GetChildren()) {
      if (found || !c->GetElement()) continue;
      const bool in = inUnit || c->GetAttributeSByName(L"id") == unit || c->GetAttributeSByName(L"tuid") == unit;
      std::vector<tsStyleRun> runs;
      if (in && c->GetElementName() == element &&
          tGenerateEditorXML(c, 0, nullptr, false, runs).find(before) != std::wstring::npos)
        found = c;
      else
        find(c, in);
    }
  };
  find(doc.GetDocumentRoot(), false);
  return found;
}

}  // namespace

// Files as today's tools write them (current TBX-Basic with a tool's
// namespace on a concept, a term and an element of its own, notes at every
// level, xref, ref to another concept, hi, a back matter; the older TBX
// with ntig, termGrp, descripGrp and tig; TMX 1.4b with props and notes at
// every level, every inline code, a sub, preserved segments and letters
// beyond the BMP as they are; XLIFF 1.2 of two files with groups,
// approved, translate="no", states, alt-trans, notes, a context group,
// every inline code and two tools' namespaces; XLIFF 2.1 with metadata,
// a glossary, notes, originalData, pc, sc/ec, ph, mrk and an ignorable):
// a target changed in the XML editor (beside its inline codes, their ids
// and attributes shown as they are), or a term in the attribute pane.
// Saved back, the file is the one read with that change alone, byte for
// byte, unit by unit, and translate-toolkit reads as many units as the
// document holds, the changed one with its new target.
TEST_F(InterchangeEdits, TodaysFilesTakeAChangedTargetAndNothingElse) {
  const struct {
    const char* fixture;
    EditKind kind;
    const wchar_t* unit;     // the concept's, unit's or tu's id; for a term: the term changed
    const wchar_t* element;  // edited in the XML editor; null: the term in the attribute pane
    const wchar_t* before;   // as the editor shows it
    const wchar_t* after;
    tsChange change;  // in the file
    const char* target;  // translate-toolkit's target of the unit changed, or null
  } cases[] = {
      {"today-tbx3-basic.tbx", EditKind::TBX, L"unidade fusora", nullptr, L"unidade fusora", L"unidade de fus\u00E3o",
       {"<langSec xml:lang=\"pt-BR\">", "<term>unidade fusora</term>", "<term>unidade de fus\xC3\xA3o</term>"},
       "unidade de fus\xC3\xA3o"},
      {"today-tbx3-basic.tbx", EditKind::TBX, L"pr-1", L"descrip", L"Substitua a ", L"Troque a ",
       {"<langSec xml:lang=\"pt-BR\">", "Substitua a ", "Troque a "}, nullptr},
      {"today-tbx3-basic.tbx", EditKind::TBX, L"pr-1", L"note", L"Term note with ", L"A term note with ",
       {"<term>fuser unit</term>", "Term note with ", "A term note with "}, nullptr},
      // A term holding the line mark as a character.
      {"today-tbx3-basic.tbx", EditKind::TBX, L"Enter key \u21B5", nullptr, L"Enter key \u21B5", L"Return key \u21B5",
       {"<conceptEntry id=\"pr-2\">", "<term>Enter key \xE2\x86\xB5</term>", "<term>Return key \xE2\x86\xB5</term>"},
       nullptr},
      {"today-martif-ntig.tbx", EditKind::TBX, L"four \u00E0 micro-ondes", nullptr, L"four \u00E0 micro-ondes",
       L"four micro-ondes", {"<langSet xml:lang=\"fr-CA\">", ">four \xC3\xA0 micro-ondes<", ">four micro-ondes<"},
       "four micro-ondes"},
      {"today-martif-ntig.tbx", EditKind::TBX, L"k-10", L"descrip", L"Heat the milk", L"Warm the milk",
       {"type=\"context\"", "Heat the milk", "Warm the milk"}, nullptr},
      {"today-memory14b.tmx", EditKind::TMX, L"cam-1", L"seg", L"Ausl\u00F6ser", L"Ausl\u00F6setaste",
       {"<tuv xml:lang=\"de-DE\"", ">Ausl\xC3\xB6ser<", ">Ausl\xC3\xB6setaste<"}, "Ausl\xC3\xB6setaste"},
      {"today-memory14b.tmx", EditKind::TMX, L"cam-5", L"seg", L"L\u00E4cheln \U0001F600 und \U0001D11E Musik spielen",
       L"L\u00E4cheln \U0001F600\U0001F600 und \U0001D11E Musik h\u00F6ren",
       {"<tu tuid=\"cam-5\">", "L\xC3\xA4" "cheln \xF0\x9F\x98\x80 und \xF0\x9D\x84\x9E Musik spielen",
        "L\xC3\xA4" "cheln \xF0\x9F\x98\x80\xF0\x9F\x98\x80 und \xF0\x9D\x84\x9E Musik h\xC3\xB6ren"},
       "h\xC3\xB6ren"},
      {"today-memory14b.tmx", EditKind::TMX, L"cam-4", L"seg", L"eingerückte  Zeile", L"eingerückte   Zeile",
       {"<tu tuid=\"cam-4\">", "eingerückte  Zeile", "eingerückte   Zeile"}, "eingerückte   Zeile"},
      {"today-memory14b.tmx", EditKind::TMX, L"cam-3", L"seg", L"Hilfe<", L"Hilfetexte<",
       {"<tu tuid=\"cam-3\"", "</ph>Hilfe<", "</ph>Hilfetexte<"}, "Hilfetexte"},
      {"today-memory14b.tmx", EditKind::TMX, L"cam-6", L"seg", L"Best\u00E4tigen", L"Best\u00E4tigen der Eingabe",
       {"<tu tuid=\"cam-6\">", "Best\xC3\xA4tigen", "Best\xC3\xA4tigen der Eingabe"}, "\xE2\x86\xB5 zum Best"},
      // A carriage return and a tab the file writes as references.
      {"shape-cr-references14.tmx", EditKind::TMX, L"1", L"seg", L"zweite", L"dritte",
       {"<tuv xml:lang=\"de\">", "zweite", "dritte"}, "dritte"},
      {"shape-cr-references14.tmx", EditKind::TMX, L"3", L"seg", L"hier", L"da", {"<tu tuid=\"3\">", "hier", "da"},
       "Tabs\\tda"},
      {"today-two-files12.xlf", EditKind::XLIFF, L"1", L"target", L"Ouvrir les fichiers ", L"Afficher les fichiers ",
       {"<trans-unit id=\"1\"", "<target xml:lang=\"fr-FR\" state=\"final\">Ouvrir", "<target xml:lang=\"fr-FR\" state=\"final\">Afficher"},
       "Afficher les fichiers"},
      {"today-two-files12.xlf", EditKind::XLIFF, L"2", L"target", L" ou ", L" sinon ",
       {"<trans-unit id=\"2\"", " ou <ph", " sinon <ph"}, "sinon"},
      {"today-two-files12.xlf", EditKind::XLIFF, L"h1.2", L"target", L"ici", L"l\u00E0",
       {"<trans-unit id=\"h1.2\"", ">ici<", ">l\xC3\xA0<"}, "Cliquez <a href=\\\"x\\\">l\xC3\xA0</a>."},
      {"today-modules21.xlf", EditKind::XLIFF, L"u1", L"target", L">foto<", L">fotografia<",
       {"<unit id=\"u1\"", ">foto<", ">fotografia<"}, nullptr},
      {"today-modules21.xlf", EditKind::XLIFF, L"u1", L"target", L" con gli amici.", L" con tutti.",
       {"<unit id=\"u1\"", " con gli amici.", " con tutti."}, nullptr},
      {"today-modules21.xlf", EditKind::XLIFF, L"u3", L"target", L" non \u00E8 in linea.", L" \u00E8 offline.",
       {"<unit id=\"u3\"", " non \xC3\xA8 in linea.", " \xC3\xA8 offline."}, nullptr},
      // More of today's shapes (tests/import/OtherToolsShapes.h): a tool's
      // attributes on inline codes, a preserved unit, nested hi, grouped
      // fields of both TBX forms, an XLIFF note under a prefix of its own.
      {"shape-foreign-codes12.xlf", EditKind::XLIFF, L"tu3", L"target", L">hulp<", L">help<",
       {"<trans-unit id=\"tu3\"", ">hulp<", ">help<"}, "help"},
      {"shape-foreign-codes12.xlf", EditKind::XLIFF, L"tu1", L"target", L" aan de slag", L" beginnen",
       {"<trans-unit id=\"tu1\"", " aan de slag</g>", " beginnen</g>"}, "beginnen"},
      {"shape-foreign-units20.xlf", EditKind::XLIFF, L"u1", L"target", L"\u3059\u3079\u3066", L"\u5168\u90E8",
       {"<unit id=\"u1\"", "\xE3\x81\x99\xE3\x81\xB9\xE3\x81\xA6", "\xE5\x85\xA8\xE9\x83\xA8"}, nullptr},
      {"shape-nested-hi-props14b.tmx", EditKind::TMX, L"ls-100", L"seg", L"direkt", L"sofort",
       {"<tuv xml:lang=\"sv-SE\"", "direkt", "sofort"}, "sofort"},
      {"shape-grouped-termsec-dca.tbx", EditKind::TBX, L"signal d'entr\u00E9e", nullptr, L"signal d'entr\u00E9e",
       L"signal d'entr\u00E9e principal",
       {"<langSec xml:lang=\"fr-CH\">", "<term>signal d'entr\xC3\xA9" "e</term>", "<term>signal d'entr\xC3\xA9" "e principal</term>"},
       "principal"},
      {"shape-grouped-tig-martif.tbx", EditKind::TBX, L"r-7", L"note", L"Used in the UK", L"Used in Britain",
       {"<term>home signal</term>", "Used in the UK", "Used in Britain"}, nullptr},
      {"shape-rebound-prefixes12.xlf", EditKind::XLIFF, L"2", L"note", L"Prefixed note", L"A prefixed note",
       {"<trans-unit id=\"2\"", ">Prefixed note<", ">A prefixed note<"}, nullptr},
      {"shape-rebound-prefixes12.xlf", EditKind::XLIFF, L"1", L"target", L">unter<", L">darunter<",
       {"<target q:b=\"2\">", ">unter<", ">darunter<"}, "darunter"},
      {"shape-spaced-notes14.tmx", EditKind::TMX, L"2", L"seg", L"  espac\u00E9  ", L"  espac\u00E9e  ",
       {"<tuv xml:lang=\"fr\">", "  espac\xC3\xA9  ", "  espac\xC3\xA9" "e  "}, "espac\xC3\xA9" "e"},
      {"shape-basic-dct-graphic.tbx", EditKind::TBX, L"gearbox", nullptr, L"gearbox", L"gear box",
       {"<langSec xml:lang=\"en\">", "<term>gearbox</term>", "<term>gear box</term>"}, "gear box"},
      {"shape-interleaved12.xlf", EditKind::XLIFF, L"k1", L"target", L"Zostaw  dwa", L"Zostaw  oba",
       {"<trans-unit id=\"k1\"", "Zostaw  dwa</target>", "Zostaw  oba</target>"}, "oba"},
      {"shape-interleaved-header14.tmx", EditKind::TMX, L"1", L"seg", L"cztery", L"pi\u0119\u0107",
       {"<tuv xml:lang=\"pl\">", "cztery", "pi\xC4\x99\xC4\x87"}, "pi\xC4\x99\xC4\x87"},
      {"shape-notegrp-dca.tbx", EditKind::TBX, L"e1", L"note", L"g\u00E9nero del n\u00FAcleo",
       L"g\u00E9nero del sustantivo",
       {"<termNoteGrp>", "g\xC3\xA9nero del n\xC3\xBA" "cleo", "g\xC3\xA9nero del sustantivo"}, nullptr},
      {"shape-dom-attribute-order-dca.tbx", EditKind::TBX, L"Zahnrad", nullptr, L"Zahnrad", L"Stirnrad",
       {"<langSec xml:lang=\"de\">", ">Zahnrad<", ">Stirnrad<"}, nullptr},
      {"shape-dom-attribute-order-dca.tbx", EditKind::TBX, L"cog", nullptr, L"cog", L"cogwheel",
       {"<conceptEntry wf:status=\"draft\"", "<term>cog</term>", "<term>cogwheel</term>"}, nullptr},
      {"shape-dom-langsec-order-dca.tbx", EditKind::TBX, L"Schraube", nullptr, L"Schraube", L"Holzschraube",
       {"<langSec xmlns:n=", ">Schraube<", ">Holzschraube<"}, nullptr},
      {"shape-own-prefixes-iso.tbx", EditKind::TBX, L"nut", nullptr, L"nut", L"hex nut",
       {"<c:conceptEntry", "<c:term>nut</c:term>", "<c:term>hex nut</c:term>"}, nullptr},
  };
  const bool ttk = testsupport::HaveTranslateToolkit();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + ": " + tToUTF8(c.before));
    ASSERT_NO_FATAL_FAILURE(Open(c.kind, EditFixture(c.fixture)));
    const std::string original = testsupport::ReadFile(EditFixture(c.fixture));
    if (!c.element) {
      tcNode* line = TermLineOf(*doc, c.unit);
      ASSERT_NE(nullptr, line);
      const tcAttribute* term = line->GetElement()->FindAttributeByName(L"Term");
      line->SetAttributeS(term, tF1StoredText(line, term, c.after));
      tNodeModified(doc.get(), line, true, true);
    } else {
      tcNode* node = ShownInTheEditor(*doc, c.unit, c.element, c.before);
      ASSERT_NE(nullptr, node);
      std::vector<tsStyleRun> runs;
      std::wstring typed = tGenerateEditorXML(node, 0, nullptr, false, runs);
      typed.replace(typed.find(c.before), std::wcslen(c.before), c.after);
      ASSERT_TRUE(tCheckEditorXML(node, doc.get(), typed).ok) << tToUTF8(typed);
      node->ParseXML(tUserTextToMarkup(typed), doc.get(), 0, nullptr);
      tNodeModified(doc.get(), node, true, true);
    }
    const std::string expected = Changed(original, {c.change});
    EXPECT_EQ(expected, Save());
    ExpectFile(c.kind, expected);
    if (!ttk || c.kind == EditKind::XLIFF && original.find("document:2.") != std::string::npos) continue;
    const char* reader = c.kind == EditKind::TBX ? "tbx" : c.kind == EditKind::TMX ? "tmx" : "xliff";
    const std::vector<std::string> units = testsupport::TranslateToolkitUnitLines(reader, path);
    EXPECT_EQ(UnitsOfTheDocument(*doc, c.kind), units.size()) << testsupport::TranslateToolkitUnits(reader, path);
    if (c.target)
      EXPECT_TRUE(std::any_of(units.begin(), units.end(),
                              [&](const std::string& u) { return u.find(c.target) != std::string::npos; }))
          << testsupport::TranslateToolkitUnits(reader, path);
  }
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// A write-back and a Save as of each format leave no entry changed or new;
// a save refused leaves every mark.
TEST_F(InterchangeEdits, ASaveOfEveryFormatLeavesNoEntryMarkedAndARefusedOneKeepsTheMarks) {
  const struct {
    EditKind kind;
    const char* fixture;
  } cases[] = {
      {EditKind::TBX, "two-langsets.tbx"},
      {EditKind::TMX, "nested-codes.tmx"},
      {EditKind::XLIFF, "unprefixed-markup.xlf"},
  };
  const auto markAll = [this] {
    int n = 0;
    for (int s = 0; s < doc->GetNumSections(); ++s)
      for (int e = 0; e < doc->GetSection(s)->GetNumEntries(); ++e, ++n) {
        doc->GetSection(s)->GetEntry(e)->SetChanged(true, false);
        if (n % 2) doc->GetSection(s)->GetEntry(e)->SetNew(true);
      }
    return n;
  };
  const auto marked = [this] {
    int n = 0;
    for (int s = 0; s < doc->GetNumSections(); ++s)
      for (int e = 0; e < doc->GetSection(s)->GetNumEntries(); ++e)
        n += doc->GetSection(s)->GetEntry(e)->GetEditFlags() != 0;
    return n;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    ASSERT_NO_FATAL_FAILURE(Open(c.kind, EditFixture(c.fixture)));
    const int entries = markAll();
    ASSERT_GT(entries, 0);
    // Refused: the file's place is a folder.
    const std::string kept = testsupport::ReadFile(path);
    ASSERT_TRUE(wxRemoveFile(path));
    ASSERT_TRUE(wxMkdir(path));
    std::vector<tcEntry*> none;
    EXPECT_LT(io->Save(none), 0);
    EXPECT_EQ(entries, marked()) << "failed";
    ASSERT_TRUE(wxRmdir(path));
    testsupport::WriteFile(path, kept);
    EXPECT_GE(io->Save(none), 0);
    EXPECT_EQ(0, marked()) << "written back";
    markAll();
    EXPECT_GE(io->SaveAs(tFromUTF8(dir.file(std::string("copy-") + c.fixture)), nullptr), 0);
    EXPECT_EQ(0, marked()) << "saved as";
  }
}

// A language added to a termbase looks as the termbase's own languages do
// in every style set: a termbase read from TBX gives it their 15 pt bold
// term and their paragraph and letters, a File > New termbase its own;
// its colour is one no language of the termbase has (a file language
// coloured by the user with the colour the count of languages names
// included), and once all ten are taken, the count's.
TEST_F(InterchangeEdits, ALanguageAddedTakesTheLookOfTheTermbasesLanguagesAndAColourNoneHas) {
  const auto style = [](const tcDocument& d, int set, const tcElement* e, const wchar_t* term) -> const tcStyle* {
    if (!term) return d.GetStyleSet(set)->FindElementStyle((int32_t)e->GetID());
    const tcAttribute* a = e->FindAttributeByName(term);
    return a ? d.GetStyleSet(set)->FindAttributeStyle((int32_t)e->GetID(), (int32_t)a->GetID()) : nullptr;
  };
  // The look of a style but its colour.
  const auto look = [](const tcStyle* s) {
    if (!s) return std::wstring(L"(no style)");
    return s->sFont + L"|" + std::to_wstring(s->fSize) + L"|" + std::to_wstring(s->nB) + std::to_wstring(s->nI) +
           std::to_wstring(s->nU) + L"|" + s->sBeforeI + L"|" + s->sAfterI + L"|" + s->sBetween + L"|" +
           std::to_wstring(s->bParagraph) + L"|" + std::to_wstring(s->fIndent) + L"|" + std::to_wstring(s->fIndentL);
  };
  const auto colours = [](const tcDocument& d, int set, const tcElement* except) {
    std::set<std::wstring> taken;
    for (const tcElement* e : tTermLanguageElements(d.GetDTD()))
      if (e != except) taken.insert(tStrToUpper(d.GetStyleSet(set)->FindElementStyle((int32_t)e->GetID())->sColourF));
    return taken;
  };
  tsTermbaseProperties french;
  french.m_aLanguages = {{L"French", L"fr"}};
  for (const bool userColour : {false, true}) {
    SCOPED_TRACE(userColour ? "a file language in the colour the count names" : "the file's colours");
    ASSERT_NO_FATAL_FAILURE(Open(EditKind::TBX, std::string(NOMYRA_TESTDATA_DIR) + "/interop/terms.tbx"));
    const std::vector<tcElement*> own = tTermLanguageElements(doc->GetDTD());
    ASSERT_EQ(3u, own.size());
    if (userColour)
      for (int i = 0; i < doc->GetNumStyleSets(); ++i)
        doc->GetStyleSet(i)->FindElementStyle((int32_t)own[1]->GetID())->SetColourF(tLanguageTextColour(own.size()));
    SetupTermbaseLanguages(doc.get(), french);
    const tcElement* fr = doc->GetDTD()->FindElementByName(L"French");
    ASSERT_NE(fr, nullptr);
    ASSERT_GT(doc->GetNumStyleSets(), 0);
    for (int i = 0; i < doc->GetNumStyleSets(); ++i) {
      SCOPED_TRACE("style set " + std::to_string(i));
      const tcStyle* term = style(*doc, i, fr, L"Term");
      ASSERT_NE(term, nullptr);
      EXPECT_EQ(15.0f, term->fSize);
      EXPECT_EQ(1, term->nB);
      EXPECT_EQ(tToUTF8(look(style(*doc, i, own[0], L"Term"))), tToUTF8(look(term)));
      EXPECT_EQ(tToUTF8(look(style(*doc, i, own[0], nullptr))), tToUTF8(look(style(*doc, i, fr, nullptr))));
      const std::wstring colour = tStrToUpper(style(*doc, i, fr, nullptr)->sColourF);
      EXPECT_FALSE(colour.empty());
      EXPECT_EQ(0u, colours(*doc, i, fr).count(colour)) << tToUTF8(colour) << " is a file language's";
    }
  }
  // A File > New termbase: the added language keeps its own look, starts
  // a line of its own, and takes a free colour; with ten languages, every
  // colour taken, the count's colour (the first).
  for (const int before : {2, 10}) {
    SCOPED_TRACE(std::to_string(before) + " languages");
    tcDocument made;
    tsTermbaseProperties props;
    for (int i = 0; i < before; ++i) props.m_aLanguages.push_back({L"L" + std::to_wstring(i), L"x" + std::to_wstring(i)});
    tBuildNewTermbase(&made, props, L"test");
    const std::vector<tcElement*> own = tTermLanguageElements(made.GetDTD());
    ASSERT_EQ(static_cast<size_t>(before), own.size());
    made.GetStyleSet(0)->FindElementStyle((int32_t)own[0]->GetID())->SetColourF(tLanguageTextColour(before));
    SetupTermbaseLanguages(&made, french);
    const tcElement* fr = made.GetDTD()->FindElementByName(L"French");
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(tToUTF8(look(style(made, 0, own[1], L"Term"))), tToUTF8(look(style(made, 0, fr, L"Term"))));
    EXPECT_EQ(L"%n", style(made, 0, fr, nullptr)->sBeforeG);
    const std::wstring colour = tStrToUpper(style(made, 0, fr, nullptr)->sColourF);
    if (before < 10)
      EXPECT_EQ(0u, colours(made, 0, fr).count(colour)) << tToUTF8(colour);
    else
      EXPECT_EQ(tStrToUpper(tLanguageTextColour(0)), colour);
    tApp()->AppSetDoc(nullptr);
  }
}

// A language added to a termbase read from TBX (Termbase > add languages,
// with the fields the dialog offers a new termbase's languages) is one of
// its languages in the file: it takes a term and no field TBX does not
// have, so that the termbase saves back as TBX; saved back, the concept
// given a term of it holds a language set of its code after its own, with
// that term, and the file is otherwise as it was read; translate-toolkit
// reads the term in that language.
TEST_F(InterchangeEdits, ALanguageAddedToATermbaseReadFromTBXIsWrittenAsALanguageSet) {
  ASSERT_NO_FATAL_FAILURE(Open(EditKind::TBX, EditFixture("two-langsets.tbx")));
  tsTermbaseProperties french;
  french.m_aLanguages = {{L"French", L"fr"}};
  ASSERT_TRUE(std::any_of(french.m_aFields.begin(), french.m_aFields.end(),
                          [](const tsTermbaseField& f) { return f.m_bSelected && f.m_sName == L"Definition"; }));
  SetupTermbaseLanguages(doc.get(), french);
  const tcElement* fr = doc->GetDTD()->FindElementByName(L"French");
  ASSERT_NE(fr, nullptr);
  for (const wchar_t* field : {L"Definition", L"PartOfSpeech", L"Subject", L"UsageRegister"})
    EXPECT_EQ(fr->FindAttributeByName(field), nullptr) << tToUTF8(field);
  EXPECT_EQ(tInterchangeSaveRefusal(*doc, teInterchange::TBX), L"");
  for (tcNode* unit : fixtureedits::Units(*doc, fixtureedits::tKind::TBX)) {
    tcNode* term = unit->GetNthChildOfElementType(fr->GetID(), 0);
    ASSERT_NE(term, nullptr);
    if (static_cast<tcEntry*>(unit)->GetLemmaSignL() == L"color") term->SetAttributeSByName(L"Term", L"couleur");
  }
  // The concept without a French term gets no language set of it.
  const std::string expected =
      Changed(testsupport::ReadFile(EditFixture("two-langsets.tbx")),
              {{"id=\"ls-gb\"", "</langSet>\n", "</langSet>\n<langSet xml:lang=\"fr\"><tig><term>couleur</term></tig></langSet>\n"}});
  EXPECT_EQ(expected, Save());
  ExpectFile(EditKind::TBX, expected);
  if (!testsupport::HaveTranslateToolkit()) return;
  // Each concept's languages with their terms, as translate-toolkit's
  // units hold them.
  EXPECT_EQ(testsupport::CommandOutput(
                "/usr/bin/python3 -c \"import sys\nfrom translate.storage import tbx\n"
                "for u in tbx.tbxfile.parsefile(sys.argv[1]).units:\n"
                "  print(u.getid(), [(s.get('{http://www.w3.org/XML/1998/namespace}lang'), [t.text for t in "
                "s.iter('term')]) for s in u.xmlelement.iter('langSet')])\" '" + path + "' 2>&1"),
            "e1 [('en', ['color']), ('de', ['Farbe']), ('en', ['colour']), ('fr', ['couleur'])]\n"
            "e2 [('en', ['center', 'centre']), ('de', ['Zentrum'])]\n");
}
