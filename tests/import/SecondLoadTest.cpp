// One importer object read from twice: the compare window, a script's IO
// object or a test may load a second file with the importer that loaded a
// first one. The second load gives what a fresh importer gives for that
// file (the same tree, the same structure, and for the interchange formats
// the same file written back), whatever the first file held.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ImportTestSupport.h"
#include "common/PreferenceStore.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "import/ImportCEDICT.h"
#include "import/ImportCSV.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "support/ServiceDoubles.h"
#include "tests/import/tabular/ImportTestDoc.h"

namespace {

std::string Data(const char* name) { return std::string(NOMYRA_TESTDATA_DIR) + "/" + name; }

// What a load left in the document: its tree with node IDs, and its
// element types with their fields.
std::string Outline(tcDocument& doc) {
  std::wstring s;
  if (const tcDTD* dtd = doc.GetDTD())
    for (int i = 0; i < dtd->GetNumElements(); ++i) {
      const tcElement* e = dtd->GetElement(i);
      if (!e) continue;
      s += e->GetName() + L":";
      for (int a = 0; a < e->GetNumAttributes(); ++a) s += L" " + e->GetAttribute(a)->GetName();
      s += L"\n";
    }
  if (tcDictionary* root = doc.GetDictionary()) s += root->GenerateXML(true, true, true);
  return tToUTF8(s);
}

struct tsSecondLoad {
  const char* what;
  std::function<std::unique_ptr<tcIO>()> make;
  std::string first, second;
  // The document a load starts from: empty, or a small dictionary (the
  // importers that merge into one).
  bool intoDictionary = false;
  // Written back through the importer (the interchange formats): the
  // extension of the file.
  const char* writesBack = nullptr;
  // The importer's load call (LoadDictionary, looped while it asks for
  // more, unless given).
  std::function<int(tcIO&)> load;
};

int LoadWhole(tcIO& io) {
  int counter = 0, r;
  while ((r = io.LoadDictionary(counter)) > 0) {
  }
  return r;
}

class SecondLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    importtest::LoadEnglishCatalog();
    SetupSettingsTBX(&options);
    tSetPreferenceStore(&options);
  }
  void TearDown() override { tSetPreferenceStore(nullptr); }

  std::unique_ptr<tcDocument> NewDoc(const tsSecondLoad& c) {
    return c.intoDictionary ? importtest::MakeDictionary() : std::make_unique<tcDocument>();
  }
  // Loads path through io into doc; the outline, and the file written back.
  ::testing::AssertionResult Load(const tsSecondLoad& c, tcIO& io, tcDocument& doc, const std::string& path,
                                  std::string& outline, std::string& written, const char* as) {
    io.AttachDoc(&doc);
    io.OpenDatasource(tFromUTF8(path));
    const int r = c.load ? c.load(io) : LoadWhole(io);
    std::string errors;
    for (const std::wstring& e : io.GetLoadErrors()) errors += tToUTF8(e) + "\n";
    if (r != 0) {
      io.DetachDoc();
      return ::testing::AssertionFailure() << path << " did not load (" << r << "): " << errors;
    }
    outline = Outline(doc);
    if (c.writesBack) {
      const std::string out = dir.file(std::string(as) + "." + c.writesBack);
      if (io.SaveAs(tFromUTF8(out)) < 0) {
        for (const std::wstring& e : io.GetSaveErrors()) errors += tToUTF8(e) + "\n";
        io.DetachDoc();
        return ::testing::AssertionFailure() << path << " was not written back: " << errors;
      }
      written = testsupport::ReadFile(out);
    }
    io.DetachDoc();
    return ::testing::AssertionSuccess() << errors;
  }

  tcServiceDoubles services;
  importtest::ScopedConfirm yes{true};  // the CSV import's question before it changes the document
  tcProperties options;
  testsupport::TempDir dir;
};

TEST_F(SecondLoad, GivesWhatAFreshImporterGives) {
  const std::string csv1 = dir.file("one.csv"), csv2 = dir.file("two.csv");
  testsupport::WriteFile(csv1, "pear,a fruit\napple,a fruit\n");
  testsupport::WriteFile(csv2, "carrot,a root\n");
  const std::string cedict2 = dir.file("two.u8");
  testsupport::WriteFile(cedict2, "\xE7\xBB\xBF \xE7\xBB\xBF [lu:4] /green/\n");
  auto csv = [](tcIO& io) {
    tsCSVImportSettings settings;
    settings.bSplitIntoFields = true;
    settings.aColumns = {{L"Lemma::LemmaSign", 0}, {L"Lemma::Sense::Definition::Definition", 0}};
    return static_cast<tcImporterCSV&>(io).RunImport(settings, L",", L"\"");
  };
  const tsSecondLoad cases[] = {
      {"TBX", [] { return std::make_unique<tcTBXImporter>(); }, Data("interchange/compare-sets.tbx"),
       Data("interchange/compare-source.tbx"), false, "tbx"},
      {"TBX after a file of another layout", [] { return std::make_unique<tcTBXImporter>(); },
       Data("import/termbase.tbx"), Data("interchange/compare-one.tbx"), false, "tbx"},
      {"TMX", [] { return std::make_unique<tcTMXImporter>(); }, Data("import/sample.tmx"),
       Data("import/inline.tmx"), false, "tmx"},
      {"XLIFF", [] { return std::make_unique<tcXLIFFImporter>(); }, Data("import/sample.xlf"),
       Data("import/inline12.xlf"), false, "xlf"},
      {"own XML", [] { return std::make_unique<tcXMLImporter>(); }, Data("import/own-first.xml"),
       Data("import/own-second.xml")},
      {"native", [] { return std::make_unique<tcHalvorFile>(); }, Data("import/termbase.tbx.nomyra"),
       Data("import/languages.tbx.nomyra")},
      {"CEDICT", [] { return std::make_unique<tcImporterCEDICT>(); }, Data("import/cedict_excerpt.u8"), cedict2},
      {"CSV", [] { return std::make_unique<tcImporterCSV>(); }, csv1, csv2, true, nullptr, csv},
  };
  for (const tsSecondLoad& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<tcIO> reused = c.make();
    std::string firstOutline, firstWritten, outline, written, freshOutline, freshWritten;
    {
      std::unique_ptr<tcDocument> doc = NewDoc(c);
      ASSERT_TRUE(Load(c, *reused, *doc, c.first, firstOutline, firstWritten, "first"));
    }
    std::unique_ptr<tcDocument> doc = NewDoc(c);
    ASSERT_TRUE(Load(c, *reused, *doc, c.second, outline, written, "second"));
    std::unique_ptr<tcIO> fresh = c.make();
    std::unique_ptr<tcDocument> freshDoc = NewDoc(c);
    ASSERT_TRUE(Load(c, *fresh, *freshDoc, c.second, freshOutline, freshWritten, "fresh"));
    EXPECT_NE(firstOutline, freshOutline) << "the two files read alike: the case shows nothing";
    EXPECT_EQ(freshOutline, outline);
    EXPECT_EQ(freshWritten, written);
    // And the importer reads the first file again as it did.
    std::unique_ptr<tcDocument> again = NewDoc(c);
    std::string againOutline, againWritten;
    ASSERT_TRUE(Load(c, *reused, *again, c.first, againOutline, againWritten, "again"));
    EXPECT_EQ(firstOutline, againOutline);
    EXPECT_EQ(firstWritten, againWritten);
  }
}

}  // namespace
