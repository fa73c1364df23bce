// The CSV and word-list importer: column mapping onto entries and child
// nodes, matching by headword and by entry ID, rescued values, the line
// dialect (separator, qualifier, row numbers), markup escaping, the
// confirmation and cross-references resolved at the end of the run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <iterator>

#include "common/Modify.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "support/ImportDoubles.h"
#include "support/ProgressWindowsDouble.h"
#include "support/ScopedTranslation.h"
#include "support/TestReporter.h"
#include "import/CSVLines.h"
#include "import/ImportCSV.h"
#include "import/ImportUIHooks.h"
#include "tests/import/tabular/ImportTestDoc.h"
#include "common/Reporters.h"

using namespace importtest;
using loc::Tr;

namespace {

class CSVImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadEnglishCatalog();
    doc = MakeDictionary();
    io.AttachDoc(doc.get());
    settings.bSplitIntoFields = true;
  }
  void TearDown() override { io.DetachDoc(); }

  void Columns(std::initializer_list<const wchar_t*> specs) {
    settings.aColumns.clear();
    for (const wchar_t* s : specs) settings.aColumns.push_back({s, 0});
  }
  int Run(const std::string& content, const std::wstring& sep = L",", const std::wstring& qual = L"\"") {
    testsupport::WriteFile(dir.file("in.csv"), content);
    io.OpenDatasource(dir.wpath() + L"/in.csv");
    return io.RunImport(settings, sep, qual);
  }
  tcLanguage* Section() { return doc->GetSection(0); }
  tcEntry* Find(const std::wstring& hw) {
    std::vector<tcEntry*> v = Section()->FindEntries(hw);
    return v.empty() ? nullptr : v[0];
  }
  std::wstring Attr(tcNode* n, const wchar_t* name) { return n ? n->GetAttributeSByName(name) : L"<null>"; }

  testsupport::TempDir dir;
  std::unique_ptr<tcDocument> doc;
  tcImporterCSV io;
  tsCSVImportSettings settings;
  ScopedConfirm yes{true};
};

TEST_F(CSVImportTest, ColumnsFillEntriesAndReuseOrCreateChildren) {
  Columns({L"Lemma::LemmaSign", L"Lemma::Sense::Definition::Definition", L"Lemma::Sense::TE::TE"});
  ASSERT_EQ(0, Run("pear,a fruit,poire\napple,a fruit,pomme\n"));
  ASSERT_EQ(2, Section()->GetNumEntries());
  EXPECT_EQ(L"apple", Section()->GetEntry(0)->GetLemmaSignL()) << "entries are kept in sort order";
  tcEntry* pear = Find(L"pear");
  ASSERT_NE(nullptr, pear);
  EXPECT_TRUE(pear->IsIncomplete());
  EXPECT_TRUE(pear->IsNew());
  ASSERT_EQ(1, pear->GetNumChildrenOfElementType(5));
  tcNode* sense = pear->GetNthChildOfElementType(5, 0);
  EXPECT_EQ(L"a fruit", Attr(sense->GetNthChildOfElementType(10, 0), L"Definition"));
  EXPECT_EQ(L"poire", Attr(sense->GetNthChildOfElementType(8, 0), L"TE"));

  // The same headword again: the sense is reused and its values replaced.
  ASSERT_EQ(0, Run("pear,a sweet fruit,Birne\n"));
  EXPECT_EQ(2, Section()->GetNumEntries());
  ASSERT_EQ(1, pear->GetNumChildrenOfElementType(5));
  EXPECT_EQ(L"a sweet fruit", Attr(sense->GetNthChildOfElementType(10, 0), L"Definition"));

  // With the column's own flag on, a second sense carries the new value.
  settings.aColumns[1].nFlag = 1;
  ASSERT_EQ(0, Run("pear,green,\n"));
  ASSERT_EQ(2, pear->GetNumChildrenOfElementType(5));
  EXPECT_EQ(L"a sweet fruit", Attr(sense->GetNthChildOfElementType(10, 0), L"Definition"));
  EXPECT_EQ(L"green", Attr(pear->GetNthChildOfElementType(5, 1)->GetNthChildOfElementType(10, 0), L"Definition"));
}

// The merge fills the section its caller names (the window's selected
// one), whichever section the main window, showing another document, has
// selected; a CSV opened as a document of its own fills its one section
// and leaves the main window's selection as it was.
TEST_F(CSVImportTest, TheMergeFillsTheSectionItsCallerNames) {
  doc->GetDictionary()->AddLanguage(L"French");
  std::unique_ptr<tcDocument> shown = MakeDictionary(L"Shown");
  shown->GetDictionary()->AddLanguage(L"Second");
  tApp()->AppSetDoc(shown.get());
  tApp()->aSections.resize(2);
  tApp()->aSections[0].pLanguage = shown->GetSection(0);
  tApp()->aSections[1].pLanguage = shown->GetSection(1);
  tApp()->SetSelectedSection(1);
  Columns({L"Lemma::LemmaSign"});
  ASSERT_EQ(0, Run("pear\n"));
  EXPECT_EQ(1, doc->GetSection(0)->GetNumEntries()) << "the first unless named";
  EXPECT_EQ(0, doc->GetSection(1)->GetNumEntries());
  io.SetMergeSection(1);
  ASSERT_EQ(0, Run("poire\npomme\n"));
  EXPECT_EQ(1, doc->GetSection(0)->GetNumEntries());
  EXPECT_EQ(2, doc->GetSection(1)->GetNumEntries());

  tcDocument fresh;
  tcImporterCSV opening;
  opening.AttachDoc(&fresh);
  testsupport::WriteFile(dir.file("new.csv"), "kiwi\n");
  ASSERT_EQ(1, opening.OpenDatasource(dir.wpath() + L"/new.csv"));
  opening.SetMergeSection(1);
  int counter = 0;
  // No import dialog here: nothing read, and the opening fails saying why.
  EXPECT_EQ(-1, opening.LoadDictionary(counter));
  ASSERT_EQ(1, opening.GetNumLoadErrors());
  EXPECT_NE(std::wstring::npos, opening.GetLoadError(0).find(L"a CSV import needs its settings"));
  EXPECT_EQ(0, opening.GetMergeSection());
  EXPECT_EQ(1, fresh.GetNumSections());
  opening.DetachDoc();
  EXPECT_EQ(1, tApp()->nSelectedSection);
  tApp()->AppSetDoc(nullptr);
}

// A field met again in the line that makes an entry goes to a node of its
// own; an existing entry's line writes the last such node. Empty values
// clear a value unless they are skipped; the notes go on every entry; an
// entry the line leaves alone is not marked; values past the columns are
// told when nothing rescues them.
TEST_F(CSVImportTest, RepeatedFieldsEmptyValuesNotesAndDiscardedValues) {
  auto told = [&](const std::wstring& part) {
    for (const std::wstring& problem : io.GetLoadErrors())
      if (problem.find(part) != std::wstring::npos) return true;
    return false;
  };
  Columns({L"Lemma::LemmaSign", L"Lemma::Sense::TE::TE", L"Lemma::Sense::TE::TE"});
  ASSERT_EQ(0, Run("pear,poire,Birne\n"));
  tcEntry* pear = Find(L"pear");
  ASSERT_NE(nullptr, pear);
  ASSERT_EQ(1, pear->GetNumChildrenOfElementType(5));
  tcNode* sense = pear->GetNthChildOfElementType(5, 0);
  ASSERT_EQ(2, sense->GetNumChildrenOfElementType(8));
  EXPECT_EQ(L"poire", Attr(sense->GetNthChildOfElementType(8, 0), L"TE"));
  EXPECT_EQ(L"Birne", Attr(sense->GetNthChildOfElementType(8, 1), L"TE"));

  ASSERT_EQ(0, Run("pear,x,y\n"));
  ASSERT_EQ(2, sense->GetNumChildrenOfElementType(8));
  EXPECT_EQ(L"poire", Attr(sense->GetNthChildOfElementType(8, 0), L"TE"));
  EXPECT_EQ(L"y", Attr(sense->GetNthChildOfElementType(8, 1), L"TE"));
  EXPECT_TRUE(told(L"Line 1, column 3: the value [x] of TE:TE in the entry pear was replaced by [y]."));

  settings.bSkipEmptyValues = true;
  ASSERT_EQ(0, Run("pear,,\n"));
  EXPECT_EQ(L"y", Attr(sense->GetNthChildOfElementType(8, 1), L"TE"));
  settings.bSkipEmptyValues = false;
  ASSERT_EQ(0, Run("pear,,\n"));
  EXPECT_EQ(L"", Attr(sense->GetNthChildOfElementType(8, 1), L"TE"));

  settings.sNotes = L"from the list";
  ASSERT_EQ(0, Run("plum,prune,\npear,,\n"));
  tcElement* notes = doc->GetDTD()->FindElementByName(L"Notes");
  ASSERT_NE(nullptr, notes);
  for (const wchar_t* hw : {L"plum", L"pear"}) {
    tcNode* n = Find(hw)->GetNthChildOfElementType(notes->GetID(), 0);
    ASSERT_NE(nullptr, n) << hw;
    EXPECT_EQ(L"from the list", n->GetText()) << hw;
  }
  settings.sNotes.clear();

  tcEntry* kiwi = AddEntry(doc.get(), L"kiwi");
  Columns({kCSVEntryIDField, L"Lemma::Sense::TE::TE"});
  settings.bSkipEmptyValues = true;
  ASSERT_EQ(0, Run(std::to_string(kiwi->GetID()) + ",\n"));
  EXPECT_FALSE(kiwi->IsIncomplete()) << "a line that changed nothing";
  EXPECT_EQ(0, kiwi->GetNumChildrenOfElementType(5));
  settings.bSkipEmptyValues = false;

  Columns({L"Lemma::LemmaSign", L"Lemma::Sense::TE::TE"});
  settings.pAdvanced->SetBool(L"", kCSVOptRescueDiscarded, false);
  ASSERT_EQ(0, Run("fig,figue,extra\n"));
  EXPECT_TRUE(told(L"Line 1, column 3: [extra] was not imported into the entry fig"));
  EXPECT_EQ(doc->GetDTD()->FindElementByName(L"CSVValueColumn3"), nullptr);
}

TEST_F(CSVImportTest, MatchingByHeadwordFirstOrAll) {
  tcEntry* a = AddEntry(doc.get(), L"bank");
  tcEntry* b = AddEntry(doc.get(), L"bank");
  Columns({L"Lemma::LemmaSign", L"Lemma::Sense::TE::TE"});
  ASSERT_EQ(0, Run("bank,banque\n"));
  EXPECT_EQ(1, a->GetNumChildrenOfElementType(5));
  EXPECT_EQ(0, b->GetNumChildrenOfElementType(5)) << "only the first match without apply-to-all";
  settings.bApplyToAll = true;
  ASSERT_EQ(0, Run("bank,rive\n"));
  EXPECT_EQ(1, b->GetNumChildrenOfElementType(5));
  settings.bAlwaysCreateEntries = true;
  ASSERT_EQ(0, Run("bank,x\n"));
  EXPECT_EQ(3, Section()->GetNumEntries());
}

TEST_F(CSVImportTest, EntryIDColumnMatchesAndFallsBackToTheHeadword) {
  tcEntry* e = AddEntry(doc.get(), L"alpha");
  AddEntry(doc.get(), L"beta");
  Columns({kCSVEntryIDField, L"Lemma::LemmaSign", L"Lemma::Sense::TE::TE"});
  std::string id = std::to_string(e->GetID());
  ASSERT_EQ(0, Run(id + ",gamma,g\n0,beta,b\n999999,delta,d\n"));
  EXPECT_EQ(L"gamma", e->GetLemmaSignL()) << "the ID match takes the new headword";
  EXPECT_EQ(nullptr, Find(L"alpha"));
  ASSERT_NE(nullptr, Find(L"gamma")) << "the renamed entry is found at its new place";
  EXPECT_EQ(1, Find(L"beta")->GetNumChildrenOfElementType(5));
  ASSERT_NE(nullptr, Find(L"delta")) << "an unknown ID falls back to the headword and creates";
  EXPECT_EQ(3, Section()->GetNumEntries());
}

TEST_F(CSVImportTest, EntriesNotGrantedForChangeAreLeftAlone) {
  tcEntry* e = AddEntry(doc.get(), L"alpha");
  Columns({kCSVEntryIDField, L"Lemma::Sense::TE::TE"});
  // User management on, with a user, and nobody logged on: editing is refused.
  tcUserManager* users = doc->GetUserManager();
  ASSERT_NE(users, nullptr);
  users->SetEnabled(true);
  ASSERT_NE(users->AddUser(L"reader", L"secret"), nullptr);
  ASSERT_FALSE(tMayEditEntries(doc.get()));
  tcCheckoutController keeper(doc.get());  // the IO keeps the document and answers the request
  keeper.SetIO(&io);
  Run(std::to_string(e->GetID()) + ",a\n");
  keeper.SetIO(nullptr);
  EXPECT_EQ(0, e->GetNumChildrenOfElementType(5));
  EXPECT_FALSE(e->IsIncomplete());
}

TEST_F(CSVImportTest, ValuesBeyondTheColumnsAndOutsideListsAreRescued) {
  Columns({L"Lemma::LemmaSign", L"Lemma::POS", L"Lemma::Sense::TE::TE"});
  settings.bFirstRowIsHeader = true;
  ASSERT_EQ(0, Run("a,b,c,d,e\nrun,verb,courir,x4,x5\nwalk,gerundive,marcher,,\n"));
  tcEntry* run = Find(L"run");
  ASSERT_NE(nullptr, run);
  EXPECT_EQ(L"x4", Attr(run, L"CSVValueColumn4_.d"));
  EXPECT_EQ(L"x5", Attr(run, L"CSVValueColumn5_.e"));
  EXPECT_EQ(L"verb", Attr(run, L"POS"));
  tcEntry* walk = Find(L"walk");
  ASSERT_NE(nullptr, walk);
  EXPECT_EQ(L"", Attr(walk, L"POS")) << "an unknown list text does not reach the list";
  tcElement* lv = doc->GetDTD()->FindElementByName(L"CSVValueColumn2ListVal.b");
  ASSERT_NE(nullptr, lv);
  ASSERT_EQ(1, walk->GetNumChildrenOfElementType(lv->GetID()));
  EXPECT_EQ(L"gerundive", Attr(walk->GetNthChildOfElementType(lv->GetID(), 0), L"CSVValueColumn2ListVal.b"));
  EXPECT_EQ(-1, doc->GetDTD()->FindListByName(L"POS")->FindByText(L"gerundive"));
  EXPECT_EQ(nullptr, Find(L"a")) << "the header row is not imported";

  // Rescued into elements instead.
  settings.bFirstRowIsHeader = false;
  settings.pAdvanced->SetBool(L"", kCSVOptRescueIntoAttributes, false);
  ASSERT_EQ(0, Run("swim,,nager,deep\n"));
  tcElement* plain = doc->GetDTD()->FindElementByName(L"CSVValueColumn4");
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(L"deep", Attr(Find(L"swim")->GetNthChildOfElementType(plain->GetID(), 0), L"CSVValueColumn4"));
}

// A table of columns under a header row naming them (f0, f1, ...), its
// lines' cells distinct: the first "h<tag><line>.0", the others
// "<tag><line>.<column>" (WideValue).
std::string WideTable(int columns, int rows, const std::string& tag) {
  std::string csv;
  for (int c = 0; c < columns; ++c) csv += (c ? ",f" : "f") + std::to_string(c);
  csv += "\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) csv += (c ? "," + tag : "h" + tag) + std::to_string(r) + "." + std::to_string(c);
    csv += "\n";
  }
  return csv;
}
std::wstring WideValue(const std::string& tag, int r, int c) {
  return tFromUTF8(tag + std::to_string(r) + "." + std::to_string(c));
}

// Tables of few and of many columns (a spreadsheet of hundreds of fields a
// row): every column past the mapped ones lands in the entry's attribute
// named after it, also after the structure was edited between two imports:
// an attribute the first import made renamed (the next import makes one of
// the column's name again and leaves the renamed one's values), deleted
// (made again), moved to another place or given another ID (found where
// it is now).
TEST_F(CSVImportTest, WideTablesKeepEveryColumnThroughStructureEdits) {
  const auto keptName = [](int c) {
    return L"CSVValueColumn" + std::to_wstring(c + 1) + L"_.f" + std::to_wstring(c);
  };
  for (const int columns : {5, 40, 300}) {
    SCOPED_TRACE(columns);
    TearDown();
    SetUp();
    Columns({L"Lemma::LemmaSign"});
    settings.bFirstRowIsHeader = true;
    ASSERT_EQ(0, Run(WideTable(columns, 3, "a")));
    tcElement* lemma = doc->GetDTD()->GetElementByID(4);
    ASSERT_EQ(3, Section()->GetNumEntries());
    for (int r = 0; r < 3; ++r) {
      tcEntry* e = Find(WideValue("ha", r, 0));
      ASSERT_NE(nullptr, e) << r;
      for (int c = 1; c < columns; ++c) {
        ASSERT_EQ(WideValue("a", r, c), Attr(e, keptName(c).c_str())) << "line " << r << ", column " << c;
        ASSERT_EQ(lemma->FindAttributeByName(keptName(c))->GetName(), keptName(c));
      }
    }
    // The structure edited between the imports.
    const int last = columns - 1;
    tcAttribute* renamed = lemma->FindAttributeByName(keptName(1));
    renamed->RenameAttribute(L"Renamed");
    ASSERT_TRUE(DeleteAttributeHelper(doc.get(), lemma, lemma->FindAttributeByName(keptName(2))));
    tcAttribute* moved = lemma->FindAttributeByName(keptName(last));
    ASSERT_TRUE(lemma->SwopAttributes(moved->GetAttributeIndex(), 1));
    tcAttribute* rekeyed = lemma->FindAttributeByName(keptName(3));
    rekeyed->SetID(doc->GetDTD()->AssignTypeID());
    ASSERT_EQ(0, Run(WideTable(columns, 2, "b")));
    ASSERT_EQ(5, Section()->GetNumEntries());
    EXPECT_EQ(WideValue("a", 0, 1), Attr(Find(WideValue("ha", 0, 0)), L"Renamed")) << "the renamed attribute keeps its value";
    EXPECT_EQ(L"", Attr(Find(WideValue("ha", 0, 0)), keptName(2).c_str())) << "deleted with its values";
    for (int r = 0; r < 2; ++r) {
      tcEntry* e = Find(WideValue("hb", r, 0));
      ASSERT_NE(nullptr, e) << r;
      EXPECT_EQ(L"", Attr(e, L"Renamed"));
      for (int c = 1; c < columns; ++c)
        ASSERT_EQ(WideValue("b", r, c), Attr(e, keptName(c).c_str())) << "line " << r << ", column " << c;
    }
    EXPECT_NE(lemma->FindAttributeByName(keptName(1)), renamed) << "made again under the column's name";
    EXPECT_EQ(lemma->FindAttributeByName(keptName(last)), moved);
    EXPECT_EQ(lemma->FindAttributeByID(rekeyed->GetID()), rekeyed);
    EXPECT_EQ(lemma->FindAttributeByName(keptName(3)), rekeyed);
  }
}

// A wide table whose columns are rescued into elements of their own (the
// option to rescue into attributes off): each value in a child of its
// entry of the element named after its column, and every rescue element a
// child of the entry element and of every element type that is not
// special, also of the ones made after it (the later columns' and a type
// the user added between two imports). The second import reads a table
// with a column more.
TEST_F(CSVImportTest, WideTablesRescuedIntoElementsKeepEveryColumnThroughStructureEdits) {
  const auto rescueName = [](int c) { return L"CSVValueColumn" + std::to_wstring(c + 1) + L".f" + std::to_wstring(c); };
  // The value of the entry's child of the column's element.
  const auto rescued = [&](tcEntry* e, int c) -> std::wstring {
    tcElement* el = doc->GetDTD()->FindElementByName(rescueName(c));
    if (!el) return L"(no element)";
    tcNode* n = e->GetNthChildOfElementType(el->GetID(), 0);
    return n ? Attr(n, rescueName(c).c_str()) : L"(no child)";
  };
  // The rescue elements a type of the structure does not have as a child
  // where the rule gives it one.
  const auto missingParents = [&](int columns) {
    int missing = 0;
    tcDTD* dtd = doc->GetDTD();
    for (int c = 1; c < columns; ++c) {
      tcElement* el = dtd->FindElementByName(rescueName(c));
      if (!el) return -1;
      for (int i = 0; i < dtd->GetNumElements(); ++i) {
        tcElement* p = dtd->GetElement(i);
        const int k = p->GetClass();
        if (p == el || k == NODE_DICTIONARY || k == NODE_SECTION || k == NODE_REFERENCES) continue;
        missing += !p->HasChild(el);
      }
    }
    return missing;
  };
  for (const int columns : {5, 40, 120}) {
    SCOPED_TRACE(columns);
    TearDown();
    SetUp();
    Columns({L"Lemma::LemmaSign"});
    settings.bFirstRowIsHeader = true;
    settings.pAdvanced->SetBool(L"", kCSVOptRescueIntoAttributes, false);
    ASSERT_EQ(0, Run(WideTable(columns, 3, "a")));
    ASSERT_EQ(3, Section()->GetNumEntries());
    for (int r = 0; r < 3; ++r) {
      tcEntry* e = Find(WideValue("ha", r, 0));
      ASSERT_NE(nullptr, e) << r;
      for (int c = 1; c < columns; ++c) ASSERT_EQ(WideValue("a", r, c), rescued(e, c)) << "line " << r << ", column " << c;
    }
    EXPECT_EQ(0, missingParents(columns));
    // A type added by the user and one of the rescue elements renamed
    // between the imports: the next import makes the column's element
    // again and every rescue element a child of the new types too.
    ASSERT_NE(nullptr, doc->GetDTD()->AddElement(L"Added"));
    doc->GetDTD()->FindElementByName(rescueName(1))->SetName(L"Renamed");
    ASSERT_EQ(0, Run(WideTable(columns + 1, 2, "b")));
    ASSERT_EQ(5, Section()->GetNumEntries());
    for (int r = 0; r < 2; ++r) {
      tcEntry* e = Find(WideValue("hb", r, 0));
      ASSERT_NE(nullptr, e) << r;
      for (int c = 1; c <= columns; ++c) ASSERT_EQ(WideValue("b", r, c), rescued(e, c)) << "line " << r << ", column " << c;
    }
    EXPECT_EQ(0, missingParents(columns + 1));
    const tcElement* renamed = doc->GetDTD()->FindElementByName(L"Renamed");
    ASSERT_NE(nullptr, renamed);
    EXPECT_NE(nullptr, Find(WideValue("ha", 0, 0))->GetNthChildOfElementType(renamed->GetID(), 0))
        << "the renamed element keeps its values";
  }
}

TEST_F(CSVImportTest, LineDialects) {
  Columns({L"Lemma::LemmaSign", L"Lemma::Sense::TE::TE"});
  struct {
    const char* content;
    const wchar_t* sep;
    const wchar_t* headword;
    const wchar_t* te;
  } const cases[] = {
      {"tab\tTab\n", L"\\t", L"tab", L"Tab"},
      {"two; chars;x\n", L"; ", L"two", L"chars;x"},
      {"\"quoted, comma\",\"say \"\"hi\"\"\"\n", L",", L"quoted, comma", L"say \"hi\""},
      {"  trimmed  ,  value \n", L",", L"trimmed", L"value"},
      // Blanks inside the qualifiers are data.
      {"kept,\"  blanks \"\n", L",", L"kept", L"  blanks "},
      {"back\\slash\n", L"\\\\", L"back", L"slash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    ASSERT_EQ(0, Run(c.content, c.sep));
    tcEntry* e = Find(c.headword);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(c.te, Attr(e->GetNthChildOfElementType(5, 0)->GetNthChildOfElementType(8, 0), L"TE"));
  }
}

// A file without a byte-order mark is read in the encoding the user chose;
// left to detection, bytes that are not UTF-8 are Latin-1.
TEST_F(CSVImportTest, AChosenEncodingReadsTheFileAsThatEncoding) {
  Columns({L"Lemma::LemmaSign", L"Lemma::Sense::TE::TE"});
  const std::string latin1 = "caf\xe9,Kaffee\n";
  ASSERT_EQ(0, Run(latin1));
  EXPECT_NE(nullptr, Find(L"caf\u00e9")) << "detected as Latin-1";

  // UTF-16 without a mark can't be detected: the user says so.
  std::string utf16;
  for (char c : std::string("Stra\xdf" "e,road\n")) utf16 += {c, '\0'};
  settings.nEncoding = kwENCODING_UTF16LE;
  ASSERT_EQ(0, Run(utf16));
  tcEntry* e = Find(L"Stra\u00dfe");
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(L"road", Attr(e->GetNthChildOfElementType(5, 0)->GetNthChildOfElementType(8, 0), L"TE"));

  // Valid UTF-8 chosen as Latin-1 gives the bytes as characters: the choice wins.
  settings.nEncoding = kwENCODING_LATIN1;
  ASSERT_EQ(0, Run("\xc3\xa9t\xc3\xa9,summer\n"));
  EXPECT_NE(nullptr, Find(L"\u00c3\u00a9t\u00c3\u00a9"));
}

// A record is read whole, whatever its length (a cell of a million
// characters and more, a quoted field over lines), a NUL byte in it costs
// that byte only, and a quoted field left open takes the rest of the file,
// however many lines, with a warning that names the line it began on; the
// preview reads the same.
TEST_F(CSVImportTest, RecordsAreReadWholeAndAnOpenQuoteIsReported) {
  Columns({L"Lemma::LemmaSign", L"Lemma::Sense::TE::TE"});
  const std::string longCell(1100000, 'x');
  std::string manyLines;
  std::wstring manyLinesRead;
  for (int i = 0; i < 100000; ++i) {
    manyLines += "x\n";
    manyLinesRead += L"%nx";
  }
  const struct {
    const char* label;
    std::string content;
    const wchar_t* headword;
    std::wstring te;
    const wchar_t* warning;  // a part of the load warning, or null for none
  } cases[] = {
      {"a cell longer than a million characters", "long," + longCell + "\nnext,one\n", L"long",
       std::wstring(longCell.begin(), longCell.end()), nullptr},
      {"a NUL byte in a cell", std::string("nul,a\0b\nnext,one\n", 17), L"nul", L"ab", nullptr},
      {"a quoted field left open", "first,one\r\nopen,\"rest\r\nnext,two\r\n", L"open", L"rest%nnext,two",
       L"begins on line 2 is not closed"},
      {"a quoted field over lines with doubled qualifiers on one of them",
       "open,\"a\nb\"\"c\nd\",after\nnext,one\n", L"open", L"a%nb\"c%nd", nullptr},
      {"a quoted field left open before a hundred thousand lines", "open,\"rest\n" + manyLines, L"open",
       L"rest" + manyLinesRead, L"begins on line 1 is not closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    doc = MakeDictionary();
    io.DetachDoc();
    io.AttachDoc(doc.get());
    ASSERT_EQ(0, Run(c.content));
    tcEntry* e = Find(c.headword);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(c.te, Attr(e->GetNthChildOfElementType(5, 0)->GetNthChildOfElementType(8, 0), L"TE"));
    std::wstring errors;
    for (const std::wstring& w : io.GetLoadErrors()) errors += w + L"\n";
    if (c.warning)
      EXPECT_NE(errors.find(c.warning), std::wstring::npos) << tToUTF8(errors);
    else
      EXPECT_EQ(errors, L"");
    io.ClearLoadErrors();
  }
  const std::string path = dir.file("preview.csv");
  testsupport::WriteFile(path, "long;" + longCell + "\n");
  const auto rows = csvPreviewRows(tFromUTF8(path), 0, true, L";", L"\"", 1);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 2u);
  EXPECT_EQ(rows[0][1].size(), longCell.size());
}

// What the import tells is in the catalogue's words: a translation of the
// open quote's warning gets its line numbers, and a cancel is told in the
// translation's words and stays a cancel (IsLoadCancelled), the records
// read before it kept.
TEST_F(CSVImportTest, AnOpenQuoteAndACancelAreToldInTheTranslationsWords) {
  Columns({L"Lemma::LemmaSign", L"Lemma::Sense::TE::TE"});
  testsupport::tcScopedTranslation localised;
  localised.Set("IMPORTCSV_QUOTE_NOT_CLOSED", L"Zeile %d: Anf\u00FChrung offen bis Zeile %d (100%%).");
  ASSERT_EQ(0, Run("first,one\nopen,\"rest\nnext,two\n"));
  EXPECT_EQ(io.GetLoadErrors(), std::vector<std::wstring>{L"Zeile 2: Anf\u00FChrung offen bis Zeile 3 (100%)."});
  EXPECT_FALSE(io.IsLoadCancelled());
  io.ClearLoadErrors();

  localised.Set("IMPORTCSV_CANCELLED", L"Abgebrochen; die gelesenen Zeilen bleiben.");
  doc = MakeDictionary();
  io.DetachDoc();
  io.AttachDoc(doc.get());
  tcTestReporter reporter;
  reporter.Cancel();
  io.SetReporter(&reporter);
  Run("a,b\nc,d\n");
  io.SetReporter(nullptr);
  EXPECT_TRUE(io.IsLoadCancelled());
  EXPECT_EQ(io.GetLoadErrors(), std::vector<std::wstring>{L"Abgebrochen; die gelesenen Zeilen bleiben."});
  const std::vector<std::wstring> told = reporter.Texts(teReportSeverity::Error);
  EXPECT_NE(std::find(told.begin(), told.end(), L"Abgebrochen; die gelesenen Zeilen bleiben."), told.end())
      << "the reporter hears of the cancel";
}

// The dialog's preview splits the first rows as the import will.
TEST(CSVPreviewTest, RowsAsTheImportSplitsThem) {
  testsupport::TempDir dir;
  const std::string path = dir.file("p.csv");
  testsupport::WriteFile(path, "\xef\xbb\xbf" "a ;\"b;c\"; d\n\n\"multi\nline\";x\nthird\nfourth\n");
  const std::wstring wpath = tFromUTF8(path);
  using Rows = std::vector<std::vector<std::wstring>>;
  EXPECT_EQ((Rows{{L"a", L"b;c", L"d"}, {L"multi\nline", L"x"}, {L"third"}}),
            csvPreviewRows(wpath, 0, true, L";", L"\"", 3));
  // Word-list mode: whole lines, the blank one left out.
  EXPECT_EQ((Rows{{L"a ;\"b;c\"; d"}, {L"\"multi"}}), csvPreviewRows(wpath, 0, false, L";", L"\"", 2));
  EXPECT_TRUE(csvPreviewRows(wpath + L"-missing", 0, true, L";", L"\"", 3).empty());
}

TEST_F(CSVImportTest, RowNumbersBecomeAFirstColumn) {
  Columns({L"Lemma::Sense::TE::TE", L"Lemma::LemmaSign"});
  settings.pAdvanced->SetBool(L"", kCSVOptRowNumberColumn, true);
  settings.pAdvanced->SetInt(L"", kCSVOptRowNumberOffset, 1000);
  ASSERT_EQ(0, Run("one\ntwo\nthree\n"));
  tcEntry* e = Find(L"three");
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(L"1003", Attr(e->GetNthChildOfElementType(5, 0)->GetNthChildOfElementType(8, 0), L"TE"));
}

TEST_F(CSVImportTest, MarkupIsEscapedUnlessLeft) {
  Columns({L"Lemma::LemmaSign"});
  ASSERT_EQ(0, Run("a%20b\n"));
  EXPECT_NE(nullptr, Find(L"a%%20b"));
  settings.bLeaveMarkup = true;
  ASSERT_EQ(0, Run("c%20d\n"));
  EXPECT_NE(nullptr, Find(L"c%20d"));
}

TEST_F(CSVImportTest, WordListSkipsBlankLinesAndKnownHeadwords) {
  settings.bSplitIntoFields = false;
  AddEntry(doc.get(), L"known");
  ASSERT_EQ(0, Run("one, two\n\nknown\nthree\n"));
  EXPECT_EQ(3, Section()->GetNumEntries());
  EXPECT_NE(nullptr, Find(L"one, two")) << "a word-list line is not split";
  EXPECT_TRUE(Find(L"three")->IsIncomplete());
}

TEST_F(CSVImportTest, ConfirmationCountsNonEmptyLinesAndDecliningChangesNothing) {
  Columns({L"Lemma::LemmaSign"});
  ScopedConfirm no(false);
  ASSERT_EQ(0, Run("a\n\nb\n"));
  EXPECT_EQ(L"2 lines will be imported into the section \"English\". Continue?", no.Last());
  EXPECT_EQ(0, Section()->GetNumEntries());
  EXPECT_FALSE(doc->IsDirty());
  // A header row names the columns: it is not one of the lines imported.
  settings.bFirstRowIsHeader = true;
  ASSERT_EQ(0, Run("Headword\na\n\nb\n"));
  EXPECT_EQ(L"2 lines will be imported into the section \"English\". Continue?", no.Last());
  settings.bFirstRowIsHeader = false;

  // An unnamed section is named by what it holds: its language, or in a
  // termbase the termbase's languages; never "".
  Section()->SetName(L"");
  ASSERT_EQ(0, Run("a\n"));
  EXPECT_EQ(no.Last().find(L"\"\""), std::wstring::npos) << ToUtf8(no.Last());
  tcSpecialType* languages = doc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
  tcElement* german = doc->GetDTD()->AddElement(L"German");
  languages->Select(tcAttributeDesc(german->GetID(), 0));
  ASSERT_EQ(0, Run("a\n"));
  EXPECT_NE(no.Last().find(L"\"German\""), std::wstring::npos) << ToUtf8(no.Last());
}

TEST_F(CSVImportTest, OnlyAHeaderRowProcessesNothing) {
  Columns({L"Lemma::LemmaSign"});
  settings.bFirstRowIsHeader = true;
  ASSERT_EQ(0, Run("\nheadword\n"));
  EXPECT_EQ(1, Section()->GetNumEntries()) << "a blank first line makes the next one a data line";
  doc->ClearDirty();
  // Nothing but the header: no line to import, which fails as an empty file.
  ASSERT_EQ(-1, Run("headword\n"));
  EXPECT_EQ(Tr("IMPORTCSV_FILE_EMPTY"), io.GetLoadError(0));
  EXPECT_FALSE(doc->IsDirty());
}

TEST_F(CSVImportTest, CrossReferencesAreResolvedAtTheEnd) {
  Columns({L"Lemma::LemmaSign", L"Lemma::References"});
  ASSERT_EQ(0, Run("villa,synonym of house\nhut,a\nhut,b\nhouse,\n"));
  tcEntry* villa = Find(L"villa");
  tcEntry* house = Find(L"house");
  ASSERT_NE(nullptr, villa);
  ASSERT_NE(nullptr, house);
  auto* refs = static_cast<tcReferences*>(villa->GetNthChildOfElementType(6, 0));
  ASSERT_NE(nullptr, refs);
  ASSERT_EQ(1, refs->GetNumRefEntries());
  EXPECT_EQ(house->GetID(), refs->GetRefEntryID(0)) << "the target was imported after the reference";
  tcRefType* type = doc->GetDTD()->GetCrossRefTypeByID((int)refs->GetRefType(0));
  ASSERT_NE(nullptr, type);
  EXPECT_EQ(L"synonym of", type->GetName());

  tcNode* hutRefs = Find(L"hut")->GetNthChildOfElementType(6, 0);
  EXPECT_EQ(L"a,b", Attr(hutRefs, L"Error"));
  ASSERT_EQ(1, io.GetNumLoadErrors());
  EXPECT_NE(std::wstring::npos, io.GetLoadError(0).find(L"(2)"));
}

// A script or the document server runs the import with a reporter of its
// own: the confirmation in the middle of the run is answered by that
// reporter (go ahead: whoever runs it asked for the import), nobody is
// asked, and the program-wide no-user-interaction switch stays off.
TEST_F(CSVImportTest, AScriptReporterAnswersTheConfirmationWithoutTheUnattendedSwitch) {
  Columns({L"Lemma::LemmaSign"});
  ASSERT_FALSE(tAppUnattended());
  ScopedConfirm no(false);  // a user would have declined
  tcUnattendedReporter script;
  io.SetReporter(&script);
  ASSERT_EQ(0, Run("a\n\nb\n"));
  io.SetReporter(nullptr);
  EXPECT_FALSE(tAppUnattended());
  EXPECT_EQ(2, Section()->GetNumEntries());
  EXPECT_EQ(L"", no.Last()) << "the user was asked";
  EXPECT_TRUE(no.services.messages->shown.empty()) << "a message box was shown";
  const std::vector<tcUnattendedReporter::tsReport> reports = script.Reports();
  ASSERT_EQ(2u, reports.size());
  EXPECT_TRUE(reports[0].question);
  EXPECT_TRUE(reports[0].answer);
  EXPECT_EQ(L"2 lines will be imported into the section \"English\". Continue?", reports[0].text);
  EXPECT_FALSE(reports[1].question) << "the summary follows the run";

  // Its errors go to it too.
  settings.aColumns.clear();
  settings.pAdvanced->SetBool(L"", kCSVOptRescueDiscarded, false);
  settings.pAdvanced->SetBool(L"", kCSVOptRescueIntoAttributes, false);
  io.SetReporter(&script);
  EXPECT_EQ(-1, Run("x\n"));
  io.SetReporter(nullptr);
  ASSERT_EQ(3u, script.Reports().size());
  EXPECT_EQ(teReportSeverity::Error, script.Reports()[2].severity);
  EXPECT_TRUE(no.services.messages->shown.empty());
}

// What the lines cannot keep is told with the import as its problems (the
// main window lists them when the import is over), each once, and the
// import's progress reaches the reporter; the windows' reporter shows it in
// progress windows, one while the lines are counted and one for the import.
TEST_F(CSVImportTest, ProgressAndWhatTheLinesCannotKeepReachTheReporter) {
  Columns({L"Lemma::LemmaSign", L"Lemma::Nosuch::Text", L"Lemma::POS"});
  settings.pAdvanced->SetBool(L"", kCSVOptRescueDiscarded, false);
  const std::string file = "run,x,verb,extra\nwalk,y,gerundive\nrun,z,noun\nswim,w,verb\n";
  tcTestReporter reporter;
  io.SetReporter(&reporter);
  ASSERT_EQ(0, Run(file));
  io.SetReporter(nullptr);
  const wchar_t* told[] = {
      L"Column 2 is assigned to Lemma::Nosuch::Text, which the document's structure does not have: its values "
      L"were not imported.",
      L"Line 1, column 4: [extra] was not imported into the entry run",
      L"Line 2, column 3: [gerundive] is not an item of the list of POS; it was kept in CSVValueColumn3ListVal.",
      L"Line 3, column 3: the value [verb] of Lemma:POS in the entry run was replaced by [noun].",
  };
  std::vector<std::wstring> problems;
  for (const tcUnattendedReporter::tsReport& r : reporter.Reports())
    if (r.problem) {
      EXPECT_EQ(teReportSeverity::Warning, r.severity) << tToUTF8(r.text);
      problems.push_back(r.text);
    }
  ASSERT_EQ(std::size(told), problems.size());
  for (size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(0u, problems[i].find(told[i])) << tToUTF8(problems[i]);
    EXPECT_EQ(problems[i], io.GetLoadError((int)i)) << "the IO's list holds it in the same words";
  }
  EXPECT_NE(reporter.statusTexts.end(),
            std::find(reporter.statusTexts.begin(), reporter.statusTexts.end(), Tr("IMPORTCSV_PLEASEWAIT")));
  EXPECT_NE(reporter.statusTexts.end(),
            std::find(reporter.statusTexts.begin(), reporter.statusTexts.end(), Tr("IMPORTCSV_IMPORTING")));
  EXPECT_EQ(100, reporter.LastPercent());
  EXPECT_TRUE(yes.services.messages->shown.empty()) << "nothing went past the reporter";

  // With the windows' reporter.
  const bool before = tApp()->GetNoUserInteraction();
  tApp()->SetNoUserInteraction(false);
  tcRecordingProgressWindows windows;
  ASSERT_EQ(0, Run(file));
  tApp()->SetNoUserInteraction(before);
  const std::wstring importing = Tr("IMPORTCSV_IMPORTING");
  EXPECT_EQ(windows.Calls().shown,
            (std::vector<std::wstring>{importing + L"|" + Tr("IMPORTCSV_PLEASEWAIT") + L"|0|6",
                                       importing + L"|" + importing + std::wstring(43, L' ') + L"|100|7"}));
  EXPECT_EQ(0, windows.Calls().open);
}

// What the lines cannot keep is told in a translation's words, the
// columns, values and names where its markers are.
TEST_F(CSVImportTest, WhatTheLinesCannotKeepIsToldInTheTranslationsWords) {
  Columns({L"Lemma::LemmaSign", L"Lemma::Nosuch::Text", L"Lemma::POS"});
  settings.pAdvanced->SetBool(L"", kCSVOptRescueDiscarded, false);
  const testsupport::tcScopedTranslation german(
      {{"IMPORTCSV_COLUMN_FIELD_MISSING", L"Spalte %d: %ls fehlt."},
       {"IMPORTCSV_VALUE_NOT_IMPORTED", L"Zeile %d, Spalte %d: [%ls] nicht in %ls."},
       {"IMPORTCSV_LIST_VALUE_KEPT", L"Zeile %d, Spalte %d: [%ls] nicht in %ls, in %ls."},
       {"IMPORTCSV_FIELD_VALUE_REPLACED", L"Zeile %d, Spalte %d: [%ls] von %ls:%ls in %ls wird [%ls] (%ls)"}});
  ASSERT_EQ(0, Run("run,x,verb,extra\nwalk,y,gerundive\nrun,z,noun\n"));
  EXPECT_EQ(io.GetLoadErrors(),
            (std::vector<std::wstring>{L"Spalte 2: Lemma::Nosuch::Text fehlt.", L"Zeile 1, Spalte 4: [extra] nicht in run.",
                                       L"Zeile 2, Spalte 3: [gerundive] nicht in POS, in CSVValueColumn3ListVal.",
                                       L"Zeile 3, Spalte 3: [verb] von Lemma:POS in run wird [noun] (run|z|noun|)"}));
}

// Lines applied with no importer to keep their problems (csvSplitLine on
// its own): a column whose field the structure lacks, so that its values
// are not imported, is told to the windows' reporter, once, as the run's
// importer would have told it.
TEST_F(CSVImportTest, ALineProblemWithNoImporterIsToldToTheWindows) {
  Columns({L"Lemma::LemmaSign", L"Lemma::Nosuch::Text"});
  settings.pAdvanced->SetBool(L"", kCSVOptRescueDiscarded, false);
  yes.services.messages->shown.clear();
  tsCSVRunState state;
  tcCSVPendingRefs pending;
  int entries = 0;
  const int headword = csvFindHeadwordColumn(doc->GetDTD(), settings);
  csvSplitLine(state, 1, L"run,x", Section(), settings, L",", L'"', headword, entries, pending);
  csvSplitLine(state, 2, L"walk,y", Section(), settings, L",", L'"', headword, entries, pending);
  EXPECT_EQ(2, Section()->GetNumEntries());
  const std::vector<std::wstring> shown = yes.services.messages->Texts();
  ASSERT_EQ(1u, shown.size()) << "told only to the log, or more than once";
  EXPECT_NE(std::wstring::npos, shown[0].find(L"Lemma::Nosuch::Text")) << tToUTF8(shown[0]);
}

// A run that cannot start fails with its reason as its one load problem,
// which the caller tells (a merge says what stayed): the document is as it
// was, not marked changed.
TEST_F(CSVImportTest, MissingOrEmptyFilesAndNoColumnsFailWithTheirReason) {
  testsupport::WriteFile(dir.file("x.csv"), "x\n");
  mkdir(dir.file("folder.csv").c_str(), 0755);
  const struct {
    const char* name;
    std::wstring file;
    const char* content;  // written to the file first; null: as it is
    bool columns;
    std::wstring reason;
  } rows[] = {
      {"a missing file", dir.wpath() + L"/missing.csv", nullptr, true, L"could not be read"},
      {"a folder", dir.wpath() + L"/folder.csv", nullptr, true, L"could not be read"},
      {"an empty file", dir.wpath() + L"/in.csv", "", true, Tr("IMPORTCSV_FILE_EMPTY")},
      {"blank lines only", dir.wpath() + L"/in.csv", "\n\n", true, Tr("IMPORTCSV_FILE_EMPTY")},
      {"no column assigned", dir.wpath() + L"/x.csv", nullptr, false, Tr("IMPORTCSV_NOFIELDS")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.content) testsupport::WriteFile(dir.file("in.csv"), row.content);
    if (row.columns) {
      Columns({L"Lemma::LemmaSign"});
    } else {
      settings.aColumns.clear();
      settings.pAdvanced->SetBool(L"", kCSVOptRescueDiscarded, false);
      settings.pAdvanced->SetBool(L"", kCSVOptRescueIntoAttributes, false);
    }
    doc->ClearDirty();
    tcTestReporter reporter;
    io.SetReporter(&reporter);
    io.OpenDatasource(row.file);
    EXPECT_EQ(-1, io.RunImport(settings, L",", L"\""));
    io.SetReporter(nullptr);
    ASSERT_EQ(1, io.GetNumLoadErrors());
    EXPECT_NE(std::wstring::npos, io.GetLoadError(0).find(row.reason)) << tToUTF8(io.GetLoadError(0));
    EXPECT_EQ(teReportSeverity::Error, reporter.Reports().at(0).severity);
    EXPECT_TRUE(reporter.Reports().at(0).problem) << "told by whoever ran it, once";
    EXPECT_EQ(1u, reporter.Reports().size());
    io.ClearLoadErrors();
    EXPECT_EQ(0, Section()->GetNumEntries());
    EXPECT_FALSE(doc->IsDirty());
  }
  io.DetachDoc();
  EXPECT_EQ(-1, io.RunImport(settings, L",", L"\""));
  io.AttachDoc(doc.get());
}

}  // namespace

namespace {

bool DialogWithHeadwords(tcDocument*, const std::wstring&, tsCSVImportSettings& s, std::wstring& sep, std::wstring& qual) {
  s.bSplitIntoFields = true;
  s.aColumns = {{L"Lemma::LemmaSign", 0}};
  sep = L";";
  qual = L"\"";
  return true;
}

TEST(CSVImportNewDocumentTest, LoadingAFileMakesADictionaryThroughTheDialog) {
  LoadEnglishCatalog();
  ScopedConfirm yes(true);
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("w.csv"), "zebra;x\nant;y\n");
  tcDocument doc;
  tcImporterCSV io;
  io.AttachDoc(&doc);
  io.OpenDatasource(dir.wpath() + L"/w.csv");
  int n = 0;
  EXPECT_EQ(-1, io.LoadDictionary(n)) << "without a dialog nothing is imported, and the opening fails";
  EXPECT_EQ(0, doc.GetSection(0)->GetNumEntries());
  tcDocument doc2;
  tcTestReporter importer;
  {
    tcImportDialogsDouble dialogs;
    dialogs.windows->csv = DialogWithHeadwords;
    io.DetachDoc();
    io.AttachDoc(&doc2);
    io.SetReporter(&importer);
    EXPECT_EQ(0, io.LoadDictionary(n));
    // The dialog tells what writing its defaults tells the import's reporter.
    EXPECT_EQ(dialogs.windows->csvReporter, &importer);
    EXPECT_EQ(dialogs.windows->csvSource, teCSVImportSource::TextFile) << "a text file's dialog asks for its form";
  }
  io.SetReporter(nullptr);
  io.DetachDoc();
  ASSERT_EQ(1, doc2.GetNumSections());
  ASSERT_EQ(2, doc2.GetSection(0)->GetNumEntries());
  EXPECT_EQ(L"ant", doc2.GetSection(0)->GetEntry(0)->GetLemmaSignL());
  EXPECT_EQ(L"x", doc2.GetSection(0)->GetEntry(1)->GetAttributeSByName(L"CSVValueColumn2_"));
  EXPECT_TRUE(doc2.IsDirty());
}

}  // namespace
