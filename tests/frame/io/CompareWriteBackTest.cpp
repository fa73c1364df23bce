// A TBX file of another tool changed through the compare window and
// written back: the open termbase (read from a file laid out with
// indentation, the TBX-Basic vocabulary under the prefix "basic") is
// compared with another tool's file of the same termbase laid out
// otherwise (the root's attributes in another order, the vocabulary under
// "b", no white space at all), kept as a Nomyra file as File > Compare
// reads it. What Add and Merge bring over is written in the open file's
// layout, with its prefixes, where it was put; the rest of the file is as
// it was, byte for byte, and translate-toolkit reads what was meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/PreferenceStore.h"
#include "compare/CompareSession.h"
#include "compare/CompareUnits.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/MarkupBeforeLeaving.h"
#include "fendcore/props/Properties.h"
#include "frame/LoadedDocumentSetup.h"
#include "import/InterchangeReference.h"
#include "import/InterchangeSave.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "support/KeptFiles.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "support/TranslateToolkit.h"

namespace {

std::string CompareFixture(const char* name) { return std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + name; }

class CompareWriteBack : public ::testing::Test {
 protected:
  // The TBX import's options, as the program declares them.
  void SetUp() override {
    SetupSettingsTBX(&options);
    tSetPreferenceStore(&options);
  }
  void TearDown() override {
    session.reset();
    io.DetachDoc();
    tSetPreferenceStore(nullptr);
  }

  // A copy of the fixture opened as the open termbase.
  void Open(const char* fixture) {
    path = dir.file("open.tbx");
    testsupport::WriteFile(path, testsupport::ReadFile(CompareFixture(fixture)));
    doc = std::make_unique<tcDocument>();
    io.AttachDoc(doc.get());
    io.OpenDatasource(tFromUTF8(path));
    int counter = 0;
    ASSERT_EQ(0, io.LoadDictionary(counter));
    for (const std::wstring& e : io.GetLoadErrors()) ADD_FAILURE() << tToUTF8(e);
  }
  // The other tool's file, saved as a Nomyra file and read back as the
  // compare window reads it, compared with the open termbase. The two
  // structures were made apart: fields pair by their names.
  void CompareWith(const char* fixture) { CompareWithFile(CompareFixture(fixture)); }
  void CompareWithFile(const std::string& file) {
    const std::wstring native = dir.wpath() + L"/other.nomyra";
    tcTBXImporter tbx;
    std::unique_ptr<tcDocument> right;
    ASSERT_NO_FATAL_FAILURE(testsupport::KeepAsNomyraFile(tbx, file, native, &right));
    // The entry lists index by the English term, as the main window's do
    // here: concepts pair by it.
    const tcElement* en = doc->GetDTD()->FindElementByName(L"en");
    host.indexBy = en ? en->FindAttributeByName(L"Term") : nullptr;
    ASSERT_NE(nullptr, host.indexBy);
    session = std::make_unique<tcCompareSession>(doc.get(), native, false, &host);
    session->m_CompareMerge.m_BaseContext.bAttrsByName = true;
    session->AdoptRightDocument(std::move(right));
  }
  // The item whose other entry is the concept of that id.
  tsCompareItem* Item(const std::wstring& id) {
    for (const auto& item : session->m_apItems)
      if (item->pRight && item->pRight->GetAttributeSByName(L"id") == id) return item.get();
    ADD_FAILURE() << "no item for " << tToUTF8(id);
    return nullptr;
  }
  // Saved back over the file: the bytes meant, a well-formed file of the
  // same elements in the same namespaces, and translate-toolkit's reading
  // of both alike.
  void ExpectSaved(const std::string& expectedText) {
    std::vector<tcEntry*> none;
    ASSERT_GE(io.Save(none), 0);
    for (const std::wstring& e : io.GetSaveErrors()) ADD_FAILURE() << tToUTF8(e);
    const std::string saved = testsupport::ReadFile(path);
    EXPECT_EQ(expectedText, saved);
    const std::string expected = dir.file("expected.tbx");
    testsupport::WriteFile(expected, expectedText);
    const tsReferenceFile a = reader.Read(expected, {"conceptEntry"}), b = reader.Read(path, {"conceptEntry"});
    ASSERT_TRUE(b.ok) << saved;
    EXPECT_EQ(a.units, b.units);
    EXPECT_EQ(a.names, b.names) << "every element's namespace and name";
    if (testsupport::HaveTranslateToolkit())
      EXPECT_EQ(testsupport::TranslateToolkitUnitLines("tbx", expected),
                testsupport::TranslateToolkitUnitLines("tbx", path));
  }
  // Merges the other file's concept c1 into compare-sets.tbx's and expects
  // its German language set where the merge put it.
  void MergeTheGermanSet(bool sameID) {
    ASSERT_NO_FATAL_FAILURE(Open("compare-sets.tbx"));
    ASSERT_NO_FATAL_FAILURE(CompareWith("compare-source.tbx"));
    tsCompareItem* pair = Item(L"c1");
    ASSERT_TRUE(pair && pair->pLeft);
    session->m_Settings.bSameID = sameID;
    session->DoMerge(pair);
    ExpectSaved(With("compare-sets.tbx", "<term>impeller</term>\n"
                                         "            <basic:partOfSpeech>noun</basic:partOfSpeech>\n"
                                         "          </termSec>\n"
                                         "        </langSec>",
                     "\n        <langSec xml:lang=\"de\">\n"
                     "          <termSec>\n"
                     "            <term>Laufrad</term>\n"
                     "          </termSec>\n"
                     "        </langSec>"));
  }
  // The fixture with text put in after the first occurrence of anchor.
  static std::string With(const char* fixture, const std::string& anchor, const std::string& text) {
    std::string s = testsupport::ReadFile(CompareFixture(fixture));
    const size_t at = s.find(anchor);
    EXPECT_NE(std::string::npos, at) << anchor;
    return at == std::string::npos ? s : s.insert(at + anchor.size(), text);
  }

  struct tsHost : tiCompareHost {
    const tcAttribute* indexBy = nullptr;
    const tcAttribute* GetIndexBy(const tcDocument*) override { return indexBy; }
  } host;
  tcServiceDoubles services;
  tcProperties options;
  testsupport::TempDir dir;
  std::string path;
  std::unique_ptr<tcDocument> doc;
  tcTBXImporter io;
  std::unique_ptr<tcCompareSession> session;
  tcReferenceReader reader;
};

// A concept added with Add to a file of one concept stands as that one
// does: on a line of its own, indented like it, its fields and language
// sets laid out as the file's, in its order (English before German, the
// part of speech before the reviewer, where the other file has them the
// other way round) and named with its prefixes (the other file's
// "k:reviewer" is this one's "okp:reviewer"); a field of a namespace this
// file declares no prefix for is not copied, and the user is told.
TEST_F(CompareWriteBack, AConceptAddedToAFileOfOneConceptIsLaidOutAsItsConcept) {
  ASSERT_NO_FATAL_FAILURE(Open("compare-one.tbx"));
  ASSERT_NO_FATAL_FAILURE(CompareWith("compare-source.tbx"));
  tsCompareItem* added = Item(L"c2");
  ASSERT_TRUE(added && !added->pLeft);
  const size_t shown = services.messages->shown.size();
  session->DoAdd(added);
  ASSERT_EQ(shown + 1, services.messages->shown.size());
  EXPECT_NE(std::wstring::npos, services.messages->shown.back().text.find(L"not copied"))
      << tToUTF8(services.messages->shown.back().text);
  EXPECT_NE(std::wstring::npos, services.messages->shown.back().text.find(L"x:flag"))
      << tToUTF8(services.messages->shown.back().text);
  ExpectSaved(With("compare-one.tbx", "</conceptEntry>",
                   "\n      <conceptEntry id=\"c2\">\n"
                   "        <basic:subjectField>Hydraulics</basic:subjectField>\n"
                   "        <langSec xml:lang=\"en\">\n"
                   "          <termSec>\n"
                   "            <term>valve</term>\n"
                   "            <basic:partOfSpeech>noun</basic:partOfSpeech>\n"
                   "            <okp:reviewer>mm</okp:reviewer>\n"
                   "          </termSec>\n"
                   "        </langSec>\n"
                   "        <langSec xml:lang=\"de\">\n"
                   "          <termSec>\n"
                   "            <term>Ventil</term>\n"
                   "          </termSec>\n"
                   "        </langSec>\n"
                   "      </conceptEntry>"));
}

// Replace puts the other file's concept in place of the open one's, and
// Merge brings in its German term, and both keep the open file's comments
// and instruction before it and its layout; the other file's comments
// before it and in it are not brought in. The rest of the file is as it
// was, byte for byte.
TEST_F(CompareWriteBack, AReplacedOrMergedConceptKeepsTheOpenFilesComments) {
  const std::string ours = "<!-- Section B: signals -->\n      <?desk-review status=\"open\"?>";
  const std::string german = "<langSec xml:lang=\"de\"><termSec><term>Vorsignal</term></termSec></langSec>";
  const std::string theirs = "<langSec xml:lang=\"de\"><termSec><term>Vorsignalgeber</term></termSec></langSec>";
  for (const bool merge : {false, true}) {
    SCOPED_TRACE(merge ? "Merge" : "Replace");
    ASSERT_NO_FATAL_FAILURE(Open("comments.tbx"));
    std::string other = testsupport::ReadFile(CompareFixture("comments.tbx"));
    other.replace(other.find(ours), ours.size(), "<!-- theirs: signals -->");
    other.replace(other.find(german), german.size(), "<!-- theirs: inside -->" + theirs);
    const std::string otherPath = dir.file("other.tbx");
    testsupport::WriteFile(otherPath, other);
    ASSERT_NO_FATAL_FAILURE(CompareWithFile(otherPath));
    tsCompareItem* pair = Item(L"r2");
    ASSERT_TRUE(pair && pair->pLeft);
    if (merge)
      session->DoMerge(pair);
    else
      session->DoReplace(pair);
    std::string expected = testsupport::ReadFile(CompareFixture("comments.tbx"));
    expected.replace(expected.find(german), german.size(), theirs);
    ExpectSaved(expected);
    session.reset();
    io.DetachDoc();
  }
}

// A language set the other concept has and this one lacks, brought over
// with Merge, is written where the merge put it among the concept's
// language sets (after English, before French), not after the sets the
// file had; the sets both have are not doubled. The two files' node IDs
// are unrelated: with "Same ID" (the default) as without it, the language
// sets pair by content.
TEST_F(CompareWriteBack, AMergedLanguageSetIsWrittenWhereItWasPut) { MergeTheGermanSet(false); }
TEST_F(CompareWriteBack, AMergedLanguageSetIsWrittenWhereItWasPutWithSameID) { MergeTheGermanSet(true); }
// The importer that read one termbase reads the next as a fresh one does:
// the merge and the save come out the same.
TEST_F(CompareWriteBack, AnImporterThatReadAFileBeforeReadsTheNextAsAFreshOne) {
  ASSERT_NO_FATAL_FAILURE(Open("compare-one.tbx"));
  MergeTheGermanSet(false);
}

// Two versions of a TMX or XLIFF file compare unit by unit: the other
// tool's version (kept as a Nomyra file) has a unit more, with inline
// codes, one unit whose translation changed and one with a variant or
// note more. Add, Replace and Merge bring each across whole, into the open
// file's one body, where the other file has it; saved, the file has one
// header and one body, and translate-toolkit reads it unit by unit, inline
// codes and all, as it reads the other version.
TEST(CompareUnits, TMXAndXLIFFUnitsArePairedAndBroughtAcrossWhole) {
  struct tsEdit {
    const char* anchor;
    const char* with;  // what the other version has in its place
  };
  struct tsCase {
    const char* fixture;
    const char* kind;
    std::vector<tsEdit> edits;
    const wchar_t *added, *replaced, *merged;  // the pairing IDs
  };
  const tsCase cases[] = {
      {"nested-codes.tmx",
       "tmx",
       {{"<seg>«<bpt i=\"2\">{1}</bpt>deux", "<seg>«<bpt i=\"2\">{1}</bpt>trois"},
        {"<tuv xml:lang=\"de-DE\">", "<tuv xml:lang=\"fr-FR\"><seg>Ouvrez <ph x=\"9\">&lt;br/&gt;</ph>le menu</seg></tuv>\n      <tuv xml:lang=\"de-DE\">"},
        {"</tu>\n  </body>", "</tu>\n    <tu tuid=\"9\"><tuv xml:lang=\"en-US\"><seg>Close <bpt i=\"1\">&lt;b&gt;</bpt>all<ept "
                            "i=\"1\">&lt;/b&gt;</ept>.</seg></tuv></tu>\n  </body>"}},
       L"9", L"8", L"7"},
      {"codes12.xlf",
       "xliff",
       {{"<target><bpt id=\"6\" ctype=\"x-link\">&lt;a href=\"#top\"&gt;</bpt>Haut",
         "<target><bpt id=\"6\" ctype=\"x-link\">&lt;a href=\"#top\"&gt;</bpt>En haut"},
        {"<note annotates=\"source\" priority=\"2\">\"Here\" is a link</note>",
         "<note annotates=\"source\" priority=\"2\">\"Here\" is a link</note><note from=\"rev\">Bold stays</note>"},
        {"</trans-unit>\n      </group>",
         "</trans-unit>\n        <trans-unit id=\"9\"><source>Close <bpt id=\"9\">&lt;b&gt;</bpt>all<ept "
         "id=\"9\">&lt;/b&gt;</ept>.</source><target>Fermer <g id=\"10\" ctype=\"bold\">tout</g>.</target></trans-unit>\n      </group>"}},
       L"help.html\x1f" L"9", L"help.html\x1f" L"2", L"help.html\x1f" L"1"},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    tcServiceDoubles services;
    testsupport::TempDir dir;
    const bool tmx = std::string(c.kind) == "tmx";
    auto reader = [tmx]() -> std::unique_ptr<tcTMXXLIFFImporterBase> {
      if (tmx) return std::make_unique<tcTMXImporter>();
      return std::make_unique<tcXLIFFImporter>();
    };
    const std::string original = testsupport::ReadFile(CompareFixture(c.fixture));
    const std::string path = dir.file(std::string("open.") + c.kind);
    testsupport::WriteFile(path, original);
    std::string other = original;
    for (const tsEdit& e : c.edits) {
      const size_t at = other.find(e.anchor);
      ASSERT_NE(std::string::npos, at) << e.anchor;
      other.replace(at, strlen(e.anchor), e.with);
    }
    const std::string otherPath = dir.file(std::string("other.") + c.kind);
    testsupport::WriteFile(otherPath, other);
    const std::wstring native = dir.wpath() + L"/other.nomyra";
    std::unique_ptr<tcTMXXLIFFImporterBase> in = reader();
    std::unique_ptr<tcDocument> right;
    ASSERT_NO_FATAL_FAILURE(testsupport::KeepAsNomyraFile(*in, otherPath, native, &right));
    tcDocument doc;
    std::unique_ptr<tcTMXXLIFFImporterBase> io = reader();
    ASSERT_TRUE(testsupport::LoadThrough(*io, path, doc));
    {
      tcCompareSession session(&doc, native, false);
      session.AdoptRightDocument(std::move(right));
      ASSERT_TRUE(session.ComparesUnits());
      auto item = [&](const wchar_t* id) -> tsCompareItem* {
        for (const auto& i : session.m_apItems)
          if (tUnitPairingID(i->pRightUnit) == id) return i.get();
        ADD_FAILURE() << "no unit " << tToUTF8(id);
        return nullptr;
      };
      tsCompareItem* added = item(c.added);
      tsCompareItem* replaced = item(c.replaced);
      tsCompareItem* merged = item(c.merged);
      ASSERT_TRUE(added && replaced && merged);
      EXPECT_EQ(tCompareOnlyInOther, tGetCompareClass(*added));
      EXPECT_NE(0, replaced->nResult);
      EXPECT_NE(0, merged->nResult);
      EXPECT_EQ(session.m_nDifferent, 2);
      EXPECT_EQ(session.m_nOnlyRight, 1);
      EXPECT_EQ(session.m_nOnlyLeft, 0);
      EXPECT_FALSE(session.EntriesAreWholeFiles());
      const size_t shown = services.messages->shown.size();
      session.DoAdd(added);
      session.DoReplace(replaced);
      session.DoMerge(merged);
      EXPECT_EQ(shown, services.messages->shown.size()) << "nothing was left out";
      for (tsCompareItem* i : {added, replaced, merged}) EXPECT_EQ(0, i->nResult) << tToUTF8(session.GetCellText(i, 1));
      // Compared again, the two files hold the same units.
      session.CleanExistingCompare();
      session.CompareDatabases();
      EXPECT_EQ(session.m_nDifferent + session.m_nOnlyLeft + session.m_nOnlyRight, 0);
      session.Detach();
    }
    std::vector<tcEntry*> none;
    ASSERT_GE(io->Save(none), 0);
    for (const std::wstring& e : io->GetSaveErrors()) ADD_FAILURE() << tToUTF8(e);
    const std::string saved = testsupport::ReadFile(path);
    auto count = [](const std::string& text, const std::string& what) {
      size_t n = 0;
      for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
      return n;
    };
    for (const char* tag : {"<header", "<body", "<file", "<tu ", "<trans-unit", "<bpt", "<ept", "<ph", "<g "})
      EXPECT_EQ(count(other, tag), count(saved, tag)) << tag << "\n" << saved;
    if (testsupport::HaveTranslateToolkit()) {
      const std::vector<std::string> read = testsupport::TranslateToolkitUnitLines(c.kind, path);
      EXPECT_EQ(testsupport::TranslateToolkitUnitLines(c.kind, otherPath), read);
      EXPECT_FALSE(read.empty());
    }
    io->DetachDoc();
  }
}

// The TMX file at path read through io into doc, compared unit by unit
// with the one at otherPath, kept as a Nomyra file as File > Compare reads it.
void CompareTMXFiles(const std::string& path, const std::string& otherPath, const testsupport::TempDir& dir,
                     tcTMXImporter& io, tcDocument& doc, std::unique_ptr<tcCompareSession>& session) {
  const std::wstring native = dir.wpath() + L"/other.nomyra";
  tcTMXImporter in;
  std::unique_ptr<tcDocument> right;
  ASSERT_NO_FATAL_FAILURE(testsupport::KeepAsNomyraFile(in, otherPath, native, &right));
  ASSERT_TRUE(testsupport::LoadThrough(io, path, doc));
  session = std::make_unique<tcCompareSession>(&doc, native, false);
  session->AdoptRightDocument(std::move(right));
  ASSERT_TRUE(session->ComparesUnits());
}

// Units without a tuid pair by their source text (the variant of the
// header's source language), each once, whatever their order; a unit only
// in the open file is deleted with Delete, and a unit deleted elsewhere is
// gone from its row.
TEST(CompareUnits, UnitsWithoutAnIDPairByTheirSourceText) {
  const auto tmx = [](const std::string& units) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n  <header creationtool=\"t\" "
           "creationtoolversion=\"1\" datatype=\"plaintext\" segtype=\"sentence\" adminlang=\"en\" srclang=\"de\" "
           "o-tmf=\"t\"/>\n  <body>\n" + units + "  </body>\n</tmx>\n";
  };
  const auto tu = [](const std::string& en, const std::string& de) {
    return "    <tu><tuv xml:lang=\"en\"><seg>" + en + "</seg></tuv><tuv xml:lang=\"de\"><seg>" + de +
           "</seg></tuv></tu>\n";
  };
  tcServiceDoubles services;
  testsupport::TempDir dir;
  // The source language is German: the English "Save" changed, the units
  // still pair; "Fenster" is twice here and once there.
  const std::string path = dir.file("open.tmx"), otherPath = dir.file("other.tmx");
  testsupport::WriteFile(path, tmx(tu("Save", "Speichern") + tu("Window", "Fenster") + tu("Window", "Fenster") +
                                   tu("Old", "Alt")));
  testsupport::WriteFile(otherPath, tmx(tu("Window", "Fenster") + tu("Store", "Speichern")));
  tcDocument doc;
  tcTMXImporter io;
  std::unique_ptr<tcCompareSession> compared;
  ASSERT_NO_FATAL_FAILURE(CompareTMXFiles(path, otherPath, dir, io, doc, compared));
  tcCompareSession& session = *compared;
  std::vector<std::wstring> rows;
  for (int r = 0; r < session.GetNumRows(); ++r)
    rows.push_back(session.GetCellText(session.GetRowItem(r), 0) + L"|" +
                   session.GetCellText(session.GetRowItem(r), 1));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(session.m_nSame, 1);
  EXPECT_EQ(session.m_nDifferent, 1);
  EXPECT_EQ(session.m_nOnlyLeft, 2);
  EXPECT_EQ(session.m_nOnlyRight, 0);
  EXPECT_EQ(rows[0].find(L"Speichern"), 0u) << tToUTF8(rows[0]);
  EXPECT_NE(rows[0].find(L"|Speichern"), std::wstring::npos) << tToUTF8(rows[0]);
  // Delete the second "Fenster" and "Alt", the units only here.
  const std::vector<tsCompareItem*> alone = [&] {
    std::vector<tsCompareItem*> out;
    for (const auto& item : session.m_apItems)
      if (!item->pRight) out.push_back(item.get());
    return out;
  }();
  ASSERT_EQ(alone.size(), 2u);
  EXPECT_EQ(session.DeleteLeftEntries(alone, true), 2);
  EXPECT_EQ(session.m_nOnlyLeft, 0);
  EXPECT_EQ(session.GetNumRows(), 2);
  std::vector<tcNode*> units;
  tCollectUnits(doc.GetSection(0)->GetEntry(0), units);
  EXPECT_EQ(units.size(), 2u);
  // The pair's unit deleted elsewhere: the row keeps the other file's unit.
  tsCompareItem* pair = session.GetRowItem(0);
  doc.DeleteTree(pair->pLeftUnit);
  session.Recompare(pair, pair->pLeft, pair->pRight);
  EXPECT_EQ(tCompareOnlyInOther, tGetCompareClass(*pair));
  EXPECT_EQ(session.GetCellText(pair, 0), L"");
  session.Detach();
  io.DetachDoc();
}

// A TMX document compared with a document of another kind still has its
// whole file as its entry: a Replace would put the other entry's content in
// place of the file's header and body, so it is refused as Add and Merge
// are, and the batch refuses its rules before the user is asked anything.
// Saved, the file holds what it held.
TEST(CompareUnits, WholeFileEntriesTakeNothingOfAnotherKindOfDocument) {
  tcServiceDoubles services;
  testsupport::TempDir dir;
  const std::string path = dir.file("open.tmx");
  const std::string original = testsupport::ReadFile(CompareFixture("nested-codes.tmx"));
  testsupport::WriteFile(path, original);
  tcDocument doc;
  tcTMXImporter io;
  ASSERT_TRUE(testsupport::LoadThrough(io, path, doc));
  // A dictionary with an entry of the TMX entry's headword.
  auto other = std::make_unique<tcDocument>();
  other->CreateDefaultPlovDTD();
  other->CreateDoc(L"other");
  tcLanguage* section = other->GetDictionary()->AddLanguage(L"English");
  tcEntry* entry = static_cast<tcEntry*>(other->AllocateElementByID(NODE_ENTRY));
  entry->SetLemmaSign(doc.GetSection(0)->GetEntry(0)->GetLemmaSignL());
  section->InsertEntry(entry);
  {
    tcCompareSession session(&doc, L"/tmp/other.nomyra", false);
    session.AdoptRightDocument(std::move(other));
    ASSERT_FALSE(session.ComparesUnits());
    ASSERT_TRUE(session.EntriesAreWholeFiles());
    tsCompareItem* pair = nullptr;
    for (const auto& item : session.m_apItems)
      if (item->pLeft && item->pRight) pair = item.get();
    ASSERT_NE(pair, nullptr);
    ASSERT_NE(pair->nResult, 0);
    const size_t shown = services.messages->shown.size();
    session.DoReplace(pair);
    ASSERT_EQ(shown + 1, services.messages->shown.size());
    EXPECT_EQ(g_LocEngine.FindTranslation("MERGE_WHOLE_FILE_REFUSED"), services.messages->shown.back().text);
    for (int rule : {0, 1, 2}) {
      tsBatchMergeOptions o;  // Add on, and one pair rule
      tSetBatchPairRule(o, rule, true);
      EXPECT_FALSE(session.RefuseBatchRules(o)) << "nothing is left to ask about";
      EXPECT_FALSE(o.bAddAll || o.bReplaceAlways || o.bReplaceNewer || o.bMergeAll);
    }
    EXPECT_EQ(shown + 4, services.messages->shown.size());
    session.Detach();
  }
  std::vector<tcEntry*> none;
  ASSERT_GE(io.Save(none), 0);
  const std::string saved = testsupport::ReadFile(path);
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  for (const char* tag : {"<header", "<body", "<tu ", "<tuv ", "<bpt"})
    EXPECT_EQ(count(original, tag), count(saved, tag)) << tag << "\n" << saved;
  if (testsupport::HaveTranslateToolkit())
    EXPECT_EQ(testsupport::TranslateToolkitUnitLines("tmx", CompareFixture("nested-codes.tmx")),
              testsupport::TranslateToolkitUnitLines("tmx", path));
  io.DetachDoc();
}

// Merge pairs each element of the other unit once with one of the open
// unit's: an XLIFF 2 unit of two segments whose second the other version
// translated takes the translation into its second segment, its first
// segment left as it was.
TEST(CompareUnits, MergeBringsEachSegmentIntoItsOwn) {
  tcServiceDoubles services;
  testsupport::TempDir dir;
  const std::string original = testsupport::ReadFile(CompareFixture("user-edits20.xlf"));
  const std::string path = dir.file("open.xlf"), otherPath = dir.file("other.xlf");
  testsupport::WriteFile(path, original);
  std::string other = original;
  const std::string anchor = "<ec startRef=\"3\" dataRef=\"d2\"/> it</source>";
  const size_t at = other.find(anchor);
  ASSERT_NE(std::string::npos, at);
  other.insert(at + anchor.size(), "\n          <target>Puis fermez-le</target>");
  testsupport::WriteFile(otherPath, other);
  const std::wstring native = dir.wpath() + L"/other.nomyra";
  tcXLIFFImporter in;
  std::unique_ptr<tcDocument> right;
  ASSERT_NO_FATAL_FAILURE(testsupport::KeepAsNomyraFile(in, otherPath, native, &right));
  tcDocument doc;
  tcXLIFFImporter io;
  ASSERT_TRUE(testsupport::LoadThrough(io, path, doc));
  {
    tcCompareSession session(&doc, native, false);
    session.AdoptRightDocument(std::move(right));
    ASSERT_TRUE(session.ComparesUnits());
    ASSERT_EQ(session.m_nDifferent, 1);
    tsCompareItem* changed = nullptr;
    for (const auto& i : session.m_apItems)
      if (i->nResult != 0) changed = i.get();
    ASSERT_NE(changed, nullptr);
    ASSERT_EQ(tUnitLabel(changed->pRightUnit).rfind(L"[u1]", 0), 0u) << tToUTF8(tUnitLabel(changed->pRightUnit));
    session.DoMerge(changed);
    EXPECT_EQ(0, changed->nResult) << tToUTF8(session.GetCellText(changed, 1));
    session.CleanExistingCompare();
    session.CompareDatabases();
    EXPECT_EQ(session.m_nDifferent + session.m_nOnlyLeft + session.m_nOnlyRight, 0);
    session.Detach();
  }
  std::vector<tcEntry*> none;
  ASSERT_GE(io.Save(none), 0);
  const std::string saved = testsupport::ReadFile(path);
  EXPECT_NE(std::string::npos, saved.find("maintenant</target>")) << saved;
  EXPECT_NE(std::string::npos, saved.find("Puis fermez-le</target>")) << saved;
  if (testsupport::HaveTranslateToolkit())
    EXPECT_EQ(testsupport::TranslateToolkitUnitLines("xliff", otherPath),
              testsupport::TranslateToolkitUnitLines("xliff", path));
  io.DetachDoc();
}

// A unit added to a TMX file or put in place of one by the compare window
// is laid out as the file's units around it are (indented, each element
// on a line of its own, where the other tool's file writes its units on
// one line, or the other way round): the rest of the file is as it was,
// byte for byte, and translate-toolkit reads the units of the other file.
TEST(CompareUnits, AnAddedOrReplacedTMXUnitIsLaidOutAsTheFilesUnits) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n  <header creationtool=\"t\" "
      "creationtoolversion=\"1\" datatype=\"plaintext\" segtype=\"sentence\" adminlang=\"en\" srclang=\"en\" "
      "o-tmf=\"t\"/>\n  <body>\n";
  const std::string tail = "  </body>\n</tmx>\n";
  // A unit indented by two spaces a level, and the same on one line.
  const auto indented = [](const std::string& id, const std::string& en, const std::string& de) {
    return "    <tu tuid=\"" + id + "\">\n      <tuv xml:lang=\"en\">\n        <seg>" + en +
           "</seg>\n      </tuv>\n      <tuv xml:lang=\"de\">\n        <seg>" + de + "</seg>\n      </tuv>\n    </tu>\n";
  };
  const auto oneLine = [](const std::string& id, const std::string& en, const std::string& de) {
    return "    <tu tuid=\"" + id + "\"><tuv xml:lang=\"en\"><seg>" + en + "</seg></tuv><tuv xml:lang=\"de\"><seg>" +
           de + "</seg></tuv></tu>\n";
  };
  // Each variant on a line of its own, its segment on the variant's line.
  const auto variantLines = [](const std::string& id, const std::string& en, const std::string& de) {
    return "    <tu tuid=\"" + id + "\">\n      <tuv xml:lang=\"en\"><seg>" + en +
           "</seg></tuv>\n      <tuv xml:lang=\"de\"><seg>" + de + "</seg></tuv>\n    </tu>\n";
  };
  const std::string open2 = "Open <bpt i=\"1\">&lt;b&gt;</bpt>all<ept i=\"1\">&lt;/b&gt;</ept>";
  using tfUnit = std::function<std::string(const std::string&, const std::string&, const std::string&)>;
  // The open file's first and last unit laid out as first and last (the
  // added unit goes between them), the other file's units as theirs.
  const struct {
    const char* what;
    tfUnit first, last, theirs;
  } cases[] = {
      {"indented file, units of one line brought in", indented, indented, oneLine},
      {"file of one-line units, indented units brought in", oneLine, oneLine, indented},
      {"variants on lines of their own, units of one line brought in", variantLines, variantLines, oneLine},
      {"variants on lines of their own, indented units brought in", variantLines, variantLines, indented},
      {"units laid out two ways, units of one line brought in", indented, variantLines, oneLine},
      {"units laid out two ways, indented units brought in", variantLines, oneLine, indented},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tcServiceDoubles services;
    testsupport::TempDir dir;
    const std::string path = dir.file("open.tmx"), otherPath = dir.file("other.tmx");
    testsupport::WriteFile(path, head + c.first("1", "Save", "Speichern") + c.last("3", "Close", "Zu") + tail);
    const std::string other = head + c.theirs("1", "Save", "Speichern") + c.theirs("2", open2, "Alle \u00f6ffnen") +
                              c.theirs("3", "Close", "Schlie\u00dfen") + tail;
    testsupport::WriteFile(otherPath, other);
    tcDocument doc;
    tcTMXImporter io;
    {
      std::unique_ptr<tcCompareSession> compared;
      ASSERT_NO_FATAL_FAILURE(CompareTMXFiles(path, otherPath, dir, io, doc, compared));
      tcCompareSession& session = *compared;
      tsCompareItem *added = nullptr, *replaced = nullptr;
      for (const auto& i : session.m_apItems) {
        if (tUnitPairingID(i->pRightUnit) == L"2") added = i.get();
        if (tUnitPairingID(i->pRightUnit) == L"3") replaced = i.get();
      }
      ASSERT_TRUE(added && replaced);
      session.DoAdd(added);
      session.DoReplace(replaced);
      session.Detach();
    }
    std::vector<tcEntry*> none;
    ASSERT_GE(io.Save(none), 0);
    for (const std::wstring& e : io.GetSaveErrors()) ADD_FAILURE() << tToUTF8(e);
    // The added unit as the one before it, the replaced one as it was.
    EXPECT_EQ(head + c.first("1", "Save", "Speichern") + c.first("2", open2, "Alle \u00f6ffnen") +
                  c.last("3", "Close", "Schlie\u00dfen") + tail,
              testsupport::ReadFile(path));
    if (testsupport::HaveTranslateToolkit())
      EXPECT_EQ(testsupport::TranslateToolkitUnitLines("tmx", otherPath),
                testsupport::TranslateToolkitUnitLines("tmx", path));
    io.DetachDoc();
  }
}

// Replace puts the other file's unit in place of the open one's and keeps
// the open file's comments where they were (and so does Merge): the one before the unit, the
// ones before its elements and at its end; the other file's comments
// around and in its unit are not brought in. A comment before an element
// the other unit does not have stays inside the unit, at its end, after the
// run that stood before it, and the unit's end tag stands after it as the
// file lays out that end, byte for byte. The rest
// of the file is as it was, byte for byte, and translate-toolkit reads the
// units of the other file.
TEST(CompareUnits, AReplacedUnitKeepsTheOpenFilesComments) {
  const std::string tmxHead =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n  <header creationtool=\"t\" "
      "creationtoolversion=\"1\" datatype=\"plaintext\" segtype=\"sentence\" adminlang=\"en\" srclang=\"en\" "
      "o-tmf=\"t\"/>\n  <body>\n    <tu tuid=\"1\">\n      <tuv xml:lang=\"en\"><seg>Save</seg></tuv>\n"
      "      <tuv xml:lang=\"de\"><seg>Speichern</seg></tuv>\n    </tu>\n";
  const std::string tmxTail = "  </body>\n</tmx>\n";
  const std::string xlfHead =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\" "
      "xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n  <file original=\"a.txt\" source-language=\"en\" "
      "target-language=\"de\" datatype=\"plaintext\">\n    <body>\n      <trans-unit id=\"1\">\n"
      "        <source>Save</source>\n        <target>Speichern</target>\n      </trans-unit>\n";
  const std::string xlfTail = "    </body>\n  </file>\n</xliff>\n";
  const struct {
    const char* what;
    const char* kind;
    std::string head, open, other, expected, tail;
    bool mergeToo;  // Merge replaces the variant or target that changed and keeps them alike
  } cases[] = {
      {"TMX, comments before the unit, before a variant and at its end on both sides",
       "tmx", tmxHead,
       "    <!-- ours: unit 2 -->\n    <tu tuid=\"2\">\n      <tuv xml:lang=\"en\"><seg>Close</seg></tuv>\n"
       "      <!-- ours: German -->\n      <tuv xml:lang=\"de\"><seg>Zu</seg></tuv>\n"
       "      <!-- ours: end -->\n    </tu>\n",
       "<!-- theirs: unit 2 --><tu tuid=\"2\"><!-- theirs: English --><tuv xml:lang=\"en\"><seg>Close</seg></tuv>"
       "<!-- theirs: German --><tuv xml:lang=\"de\"><seg>Schlie\u00dfen</seg></tuv><!-- theirs: end --></tu>\n",
       "    <!-- ours: unit 2 -->\n    <tu tuid=\"2\">\n      <tuv xml:lang=\"en\"><seg>Close</seg></tuv>\n"
       "      <!-- ours: German -->\n      <tuv xml:lang=\"de\"><seg>Schlie\u00dfen</seg></tuv>\n"
       "      <!-- ours: end -->\n    </tu>\n",
       tmxTail, true},
      {"TMX, the other unit without the variant a comment stood before",
       "tmx", tmxHead,
       "    <tu tuid=\"2\">\n      <tuv xml:lang=\"en\"><seg>Close</seg></tuv>\n"
       "      <!-- ours: German -->\n      <tuv xml:lang=\"de\"><seg>Zu</seg></tuv>\n    </tu>\n",
       "    <tu tuid=\"2\">\n      <tuv xml:lang=\"en\"><seg>Close all</seg></tuv>\n    </tu>\n",
       "    <tu tuid=\"2\">\n      <tuv xml:lang=\"en\"><seg>Close all</seg></tuv>\n"
       "      <!-- ours: German -->\n    </tu>\n",
       tmxTail, false},
      {"XLIFF, comments before the unit, before its target and at its end on both sides",
       "xliff", xlfHead,
       "      <!-- ours: unit 2 -->\n      <trans-unit id=\"2\">\n        <source>Close</source>\n"
       "        <!-- ours: target -->\n        <target>Zu</target>\n        <!-- ours: end -->\n"
       "      </trans-unit>\n",
       "      <!-- theirs: unit 2 -->\n      <trans-unit id=\"2\">\n        <!-- theirs: source -->\n"
       "        <source>Close</source>\n        <!-- theirs: target -->\n        <target>Schlie\u00dfen</target>\n"
       "        <!-- theirs: end -->\n      </trans-unit>\n",
       "      <!-- ours: unit 2 -->\n      <trans-unit id=\"2\">\n        <source>Close</source>\n"
       "        <!-- ours: target -->\n        <target>Schlie\u00dfen</target>\n        <!-- ours: end -->\n"
       "      </trans-unit>\n",
       xlfTail, true},
      {"XLIFF, the other unit without the note a comment stood before",
       "xliff", xlfHead,
       "      <trans-unit id=\"2\">\n        <source>Close</source>\n        <target>Zu</target>\n"
       "        <!-- ours: note -->\n        <note>Menu</note>\n      </trans-unit>\n",
       "      <trans-unit id=\"2\"><source>Close</source><target>Schlie\u00dfen</target></trans-unit>\n",
       "      <trans-unit id=\"2\">\n        <source>Close</source>\n        <target>Schlie\u00dfen</target>\n"
       "        <!-- ours: note -->\n      </trans-unit>\n",
       xlfTail, false},
  };
  for (const auto& c : cases)
    for (const bool merge : {false, true}) {
      if (merge && !c.mergeToo) continue;
      SCOPED_TRACE(std::string(c.what) + (merge ? ", Merge" : ", Replace"));
      const bool tmx = std::string(c.kind) == "tmx";
      tcServiceDoubles services;
      tcScopedService<tiMarkupBeforeLeaving> keeper(tInterchangeMarkupKeeper());
      testsupport::TempDir dir;
      const std::string path = dir.file(std::string("open.") + c.kind);
      const std::string otherPath = dir.file(std::string("other.") + c.kind);
      testsupport::WriteFile(path, c.head + c.open + c.tail);
      testsupport::WriteFile(otherPath, c.head + c.other + c.tail);
      const std::wstring native = dir.wpath() + L"/other.nomyra";
      std::unique_ptr<tcTMXXLIFFImporterBase> in, io;
      if (tmx) {
        in = std::make_unique<tcTMXImporter>();
        io = std::make_unique<tcTMXImporter>();
      } else {
        in = std::make_unique<tcXLIFFImporter>();
        io = std::make_unique<tcXLIFFImporter>();
      }
      std::unique_ptr<tcDocument> right;
      ASSERT_NO_FATAL_FAILURE(testsupport::KeepAsNomyraFile(*in, otherPath, native, &right));
      tcDocument doc;
      ASSERT_TRUE(testsupport::LoadThrough(*io, path, doc));
      {
        tcCompareSession session(&doc, native, false);
        session.AdoptRightDocument(std::move(right));
        ASSERT_TRUE(session.ComparesUnits());
        tsCompareItem* replaced = nullptr;
        for (const auto& i : session.m_apItems)
          if (i->pLeftUnit && i->pRightUnit && i->nResult != 0) replaced = i.get();
        ASSERT_NE(replaced, nullptr);
        if (merge)
          session.DoMerge(replaced);
        else
          session.DoReplace(replaced);
        EXPECT_EQ(0, replaced->nResult) << tToUTF8(session.GetCellText(replaced, 1));
        session.Detach();
      }
      std::vector<tcEntry*> none;
      ASSERT_GE(io->Save(none), 0);
      for (const std::wstring& e : io->GetSaveErrors()) ADD_FAILURE() << tToUTF8(e);
      EXPECT_EQ(c.head + c.expected + c.tail, testsupport::ReadFile(path));
      if (testsupport::HaveTranslateToolkit())
        EXPECT_EQ(testsupport::TranslateToolkitUnitLines(c.kind, otherPath),
                  testsupport::TranslateToolkitUnitLines(c.kind, path));
      io->DetachDoc();
    }
}

}  // namespace

// The compare window's Add of a unit to an XLIFF file of several <file>
// elements: the copy's id is changed only where its <file> has it already
// (XLIFF 1.2: among that file's units; XLIFF 2: among its units and
// groups), not where only another <file> has it; the comments that stood
// before the unit copied stay where they were, once. Saved, the file reads
// as before with the copy after the unit it follows, and translate-toolkit
// reads the units of the older XLIFF with their ids.
TEST(CompareUnits, AnAddedXLIFFUnitsIDIsItsFilesOwn) {
  const struct {
    const char* fixture;
    const wchar_t* copied;  // the id of the unit copied, in the second <file>
    int file;               // the <file> it is put in, after its first unit
    const char* id;         // the id the copy has then
  } cases[] = {
      {"compare-files12.xlf", L"3", 0, "3"},    // "3" stands in the other <file> alone
      {"compare-files12.xlf", L"1", 0, "1-2"},  // the first <file> has a unit "1"
      {"compare-files12.xlf", L"1", 1, "1-2"},  // a copy beside its own unit
      {"compare-files20.xlf", L"u3", 0, "u3"},
      {"compare-files20.xlf", L"g", 0, "g-2"},  // the first <file> has a group "g"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + tToUTF8(c.copied) + " into file " + std::to_string(c.file));
    tcServiceDoubles services;
    testsupport::TempDir dir;
    const std::string path = dir.file(c.fixture);
    const std::string original = testsupport::ReadFile(CompareFixture(c.fixture));
    testsupport::WriteFile(path, original);
    tcDocument doc;
    tcXLIFFImporter io;
    ASSERT_TRUE(testsupport::LoadThrough(io, path, doc));
    // The <file> elements and the units in each, in the file's order.
    std::vector<std::vector<tcNode*>> files;
    const std::function<void(tcNode*)> walk = [&](tcNode* n) {
      for (tcNode* ch : n->GetChildren()) {
        if (!ch->GetElement()) continue;
        const std::wstring& name = ch->GetElement()->GetName();
        if (name == L"file") files.emplace_back();
        if ((name == L"trans-unit" || name == L"unit") && !files.empty()) files.back().push_back(ch);
        walk(ch);
      }
    };
    walk(doc.GetDocumentRoot());
    ASSERT_EQ(2u, files.size());
    tcNode* source = nullptr;
    for (tcNode* u : files[1])
      if (u->GetAttributeSByName(L"id") == c.copied) source = u;
    ASSERT_TRUE(source && !files[0].empty());
    tcNode* after = files[c.file][0];
    tcNode* container = after->GetParent();
    int index = 0;
    while (container->GetChild(index) != after) ++index;
    tcCloneContext ctx;
    ctx.pTargetDoc = &doc;
    ctx.pSourceDoc = &doc;
    ctx.bOverwriteAttributes = true;
    ctx.bAsTheSourceHolds = true;
    tcNode* added = tAddUnitCopy(&doc, container, index + 1, source, ctx);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(c.id, tToUTF8(added->GetAttributeSByName(L"id")));
    if (tcEntry* entry = tGetNodeEntry(added)) entry->SetChanged(true, false);
    doc.SetDirty();
    std::vector<tcEntry*> none;
    ASSERT_GE(io.Save(none), 0);
    for (const std::wstring& e : io.GetSaveErrors()) ADD_FAILURE() << tToUTF8(e);
    io.DetachDoc();
    const std::string saved = testsupport::ReadFile(path);
    // The unit of the second <file> copied, as the file has it, and the
    // copy: the first unit of its id after the unit it was put after.
    const auto unitFrom = [](const std::string& text, size_t at) {
      const std::string name = text.substr(at + 1, text.find(' ', at) - at - 1);
      return text.substr(at, text.find("</" + name + ">", at) + name.size() + 3 - at);
    };
    const std::string copiedID = "id=\"" + tToUTF8(c.copied) + "\"", givenID = "id=\"" + std::string(c.id) + "\"";
    const size_t secondFile = original.find("<file", original.find("<file") + 1);
    const std::string unit = unitFrom(original, original.rfind('<', original.find(copiedID, secondFile)));
    const size_t afterAt = saved.find("<" + tToUTF8(after->GetElement()->GetName()) + " ",
                                      c.file == 0 ? saved.find("<file") : saved.find("<file", saved.find("<file") + 1));
    const size_t copyAt = saved.rfind('<', saved.find(givenID, afterAt));
    const std::string copy = unitFrom(saved, copyAt);
    // What the copy holds is what the unit holds, laid out as the unit
    // before it here is; the rest of the file is as it was, byte for byte:
    // no comment of the unit's <file> came with it.
    const auto content = [](std::string x) { return std::regex_replace(x, std::regex(">\\s+<"), "><"); };
    std::string expected = unit;
    expected.replace(expected.find(copiedID), copiedID.size(), givenID);
    EXPECT_EQ(content(expected), content(copy));
    const size_t lineAt = saved.rfind('\n', copyAt);
    EXPECT_EQ(original, saved.substr(0, lineAt) + saved.substr(copyAt + copy.size()));
    if (testsupport::HaveTranslateToolkit() && std::string(c.fixture).find("12") != std::string::npos) {
      const std::vector<std::string> units = testsupport::TranslateToolkitUnitLines("xliff", path);
      EXPECT_EQ(testsupport::TranslateToolkitUnitLines("xliff", CompareFixture(c.fixture)).size() + 1, units.size());
      // Each unit by its <file>'s original and its id.
      const std::string key = std::string("[\"") + (c.file == 0 ? "menu" : "dialog") + ".properties\\u0004" + c.id + "\"";
      EXPECT_EQ(1, std::count_if(units.begin(), units.end(), [&](const std::string& u) { return u.rfind(key, 0) == 0; }))
          << key;
    }
  }
}

// A run of Adds (a batch, a selection) keeps the ids it finds taken from
// one copy to the next: copies of one unit, into both <file>s of an XLIFF
// file and into a TMX memory, get the ids one copy at a time gives them,
// each its place's own.
TEST(CompareUnits, ARunOfAddsGivesTheIdsOneAddAtATimeGives) {
  for (const char* fixture : {"compare-files12.xlf", "compare-files20.xlf", "layout-cat.tmx"}) {
    SCOPED_TRACE(fixture);
    const bool tmx = std::string(fixture).find(".tmx") != std::string::npos;
    const std::wstring idName = tmx ? L"tuid" : L"id";
    // The ids of the copies, made with the run's ids kept or without.
    const auto copiesIDs = [&](bool run) {
      tcServiceDoubles services;
      tcDocument doc;
      std::unique_ptr<tcIO> io;
      if (tmx)
        io = std::make_unique<tcTMXImporter>();
      else
        io = std::make_unique<tcXLIFFImporter>();
      EXPECT_TRUE(testsupport::LoadThrough(*io, CompareFixture(fixture), doc));
      // The unit containers in the file's order (a <file>'s body, the
      // memory's body) and their units.
      std::vector<std::vector<tcNode*>> places;
      const std::function<void(tcNode*)> walk = [&](tcNode* n) {
        for (tcNode* ch : n->GetChildren()) {
          if (!ch->GetElement()) continue;
          const std::wstring& name = ch->GetElement()->GetName();
          if (name == L"file" || name == L"body") places.emplace_back();
          if ((name == L"trans-unit" || name == L"unit" || name == L"tu") && !places.empty())
            places.back().push_back(ch);
          walk(ch);
        }
      };
      walk(doc.GetDocumentRoot());
      std::vector<std::vector<tcNode*>> filled;
      for (const auto& p : places)
        if (!p.empty()) filled.push_back(p);
      std::vector<std::string> ids;
      if (filled.empty()) {
        ADD_FAILURE() << "no units";
        return ids;
      }
      tcNode* source = filled.back().front();
      tsTakenUnitIDs taken;
      for (int k = 0; k < 5; ++k) {
        tcNode* container = filled[(size_t)k % filled.size()].front()->GetParent();
        tcCloneContext ctx;
        ctx.pTargetDoc = &doc;
        ctx.pSourceDoc = &doc;
        ctx.bOverwriteAttributes = true;
        ctx.bAsTheSourceHolds = true;
        tcNode* added = tAddUnitCopy(&doc, container, -1, source, ctx, run ? &taken : nullptr);
        if (!added) {
          ADD_FAILURE() << "copy " << k << " not made";
          break;
        }
        ids.push_back(tToUTF8(added->GetAttributeSByName(idName)));
      }
      io->DetachDoc();
      return ids;
    };
    const std::vector<std::string> alone = copiesIDs(false), run = copiesIDs(true);
    ASSERT_EQ(5u, alone.size());
    EXPECT_EQ(alone, run);
    if (tmx) EXPECT_EQ(5u, std::set<std::string>(run.begin(), run.end()).size()) << "a TMX's tuids are the file's";
  }
}

// A batch that adds a unit, replaces one by its source text (the open
// memory's "hello" has no tuid, the other file's has t5) and adds a unit
// whose tuid the other file repeats (another tool's t5 twice): the memory
// it leaves holds each tuid once, the repeated one given a fresh id.
TEST(CompareUnits, ABatchOfReplacesAndAddsLeavesEachTuidOnce) {
  const auto tmx = [](const std::string& units) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n<header creationtool=\"t\" "
           "creationtoolversion=\"1\" datatype=\"plaintext\" segtype=\"sentence\" adminlang=\"en\" srclang=\"en\" "
           "o-tmf=\"t\"/>\n<body>\n" +
           units + "</body>\n</tmx>\n";
  };
  const auto tu = [](const std::string& id, const std::string& en, const std::string& de) {
    return std::string("<tu") + (id.empty() ? "" : " tuid=\"" + id + "\"") + "><tuv xml:lang=\"en\"><seg>" + en +
           "</seg></tuv><tuv xml:lang=\"de\"><seg>" + de + "</seg></tuv></tu>\n";
  };
  tcServiceDoubles services;
  testsupport::TempDir dir;
  const std::string path = dir.file("open.tmx"), otherPath = dir.file("other.tmx");
  testsupport::WriteFile(path, tmx(tu("a", "Alpha", "Alpha") + tu("", "hello", "hallo")));
  testsupport::WriteFile(otherPath, tmx(tu("n1", "New one", "Neu eins") + tu("a", "Alpha", "Alpha") +
                                        tu("t5", "hello", "servus") + tu("t5", "bye", "tschuess")));
  const std::wstring native = dir.wpath() + L"/other.nomyra";
  tcTMXImporter in;
  std::unique_ptr<tcDocument> other;
  testsupport::KeepAsNomyraFile(in, otherPath, native, &other);
  tcDocument doc;
  tcTMXImporter io;
  ASSERT_TRUE(testsupport::LoadThrough(io, path, doc));
  auto session = std::make_unique<tcCompareSession>(&doc, native, false);
  session->AdoptRightDocument(std::move(other));
  ASSERT_TRUE(session->ComparesUnits());
  tsBatchMergeOptions options;
  tSetBatchPairRule(options, 0, true);
  tcProgress progress;
  session->DoBatchMerge(options, progress);
  session->Detach();
  session.reset();
  std::map<std::wstring, int> tuids;
  std::wstring all;
  for (int s = 0; s < doc.GetNumSections(); ++s)
    for (int e = 0; e < doc.GetSection(s)->GetNumEntries(); ++e) {
      std::vector<tcNode*> units;
      tCollectUnits(doc.GetSection(s)->GetEntry(e), units);
      for (tcNode* u : units) {
        ++tuids[u->GetAttributeSByName(L"tuid")];
        all += L"[" + u->GetAttributeSByName(L"tuid") + L"] " + tUnitSourceText(u) + L"\n";
      }
    }
  EXPECT_EQ(4u, tuids.size()) << tToUTF8(all);
  for (const auto& [id, n] : tuids) EXPECT_EQ(1, n) << "tuid " << tToUTF8(id) << " given " << n << " units:\n" << tToUTF8(all);
  EXPECT_NE(std::wstring::npos, all.find(L"[t5] hello")) << tToUTF8(all);
  io.DetachDoc();
}
