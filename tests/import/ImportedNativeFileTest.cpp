// What a TBX and a TMX import make, saved in the native format, matches
// byte for byte a native file kept beside the input: an importer made
// faster must still build the same document (nodes, IDs, order, homonym
// numbers, headwords, structure and styles). On a difference the new bytes
// are written into the build folder, to compare or to adopt.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/PreferenceStore.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "import/SAXPipeline.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "import/XMLFileForm.h"
#include "import/XMLLayout.h"
#include "ImportTestSupport.h"
#include "support/TestSupport.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(NOMYRA_TESTDATA_DIR) + "/import/" + name; }

std::vector<uint8_t> ReadBytes(const std::string& path) {
  const std::string s = testsupport::ReadFile(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

void ExpectSameNativeFile(tcDocument& doc, const std::string& kept) {
  std::vector<uint8_t> bytes;
  std::wstring error;
  ASSERT_TRUE(tHalvorFileWrite(doc, bytes, error)) << tToUTF8(error);
  // What the file keeps of the source (its declaration, prolog, header,
  // layout) reads back as the import set it.
  tcDocument back;
  ASSERT_TRUE(tHalvorFileRead(bytes, back, error)) << tToUTF8(error);
  const tcProperties* props = doc.GetProperties();
  ASSERT_TRUE(props && back.GetProperties());
  for (uint32_t i = 0; i < props->GetNumProperties(); ++i) {
    const tcProperty p = props->GetProperty(i);
    const tcVar& v = p.GetVar();
    EXPECT_EQ(back.GetProperties()->GetValue(v.GetPath(), v.GetName(), L"(none)"), p.GetValue())
        << tToUTF8(v.GetPath() + L"/" + v.GetName());
  }
  const std::vector<uint8_t> expected = ReadBytes(Fixture(kept));
  if (bytes == expected) return;
  const std::string made = std::string(NOMYRA_BINARY_DIR) + "/" + kept;
  tWriteFileAtomically(tFromUTF8(made), bytes, error);
  ADD_FAILURE() << "the import saves " << bytes.size() << " bytes, the kept file has " << expected.size()
                << "; the new file is " << made;
}

// The fixture as it is, and grown past the size from which the parse runs
// on a thread of its own (blank lines after the document, which are no part
// of it), save the same file.
std::vector<std::string> FixtureAndGrown(const tsImportRun& run, const std::string& name) {
  std::string grown = testsupport::ReadFile(Fixture(name));
  const std::string comment = std::string(200, ' ') + "\n";
  while ((int64_t)grown.size() < 2 * kSAXPipelineMinFileBytes) grown += comment;
  const std::string path = run.dir.file("grown-" + name);
  testsupport::WriteFile(path, grown);
  return {Fixture(name), path};
}

// termbase.tbx: headers, homonyms, tig and ntig, inline markup; languages.tbx:
// code lists in 35 languages, each concept's language sets in order,
// backwards or a mixed part of them, a second set of one language and a
// language written in capitals (the structure's look-ups of many
// languages and many child types).
TEST(ImportedNativeFileTest, TbxImportSavesTheKeptNativeFile) {
  for (const char* name : {"termbase.tbx", "languages.tbx"}) {
    tsImportRun files;
    for (const std::string& path : FixtureAndGrown(files, name)) {
      SCOPED_TRACE(path);
      tcProperties options;
      SetupSettingsTBX(&options);
      tSetPreferenceStore(&options);
      tcDocument doc;
      tcTBXImporter io;
      tsImportRun run;
      ASSERT_EQ(0, run.RunFile(doc, io, path)) << run.ErrorText();
      tSetPreferenceStore(nullptr);
      ExpectSameNativeFile(doc, std::string(name) + ".nomyra");
    }
  }
}

TEST(ImportedNativeFileTest, TmxImportSavesTheKeptNativeFile) {
  tsImportRun files;
  for (const std::string& path : FixtureAndGrown(files, "memory.tmx")) {
    SCOPED_TRACE(path);
    tcDocument doc;
    tcTMXImporter io;
    tsImportRun run;
    ASSERT_EQ(0, run.RunFile(doc, io, path)) << run.ErrorText();
    ExpectSameNativeFile(doc, "memory.tmx.nomyra");
  }
}

// The layout a file's elements were laid out with (many kilobytes for a
// termbase of many languages) is kept as a property's value alone, with an
// empty default, so the native file holds it once. A native file written
// while the default held it too (older/) opens the same: the same layout,
// its default as it stood, the same file written back; the one written
// now reads back to the same file, and is smaller.
TEST(ImportedNativeFileTest, TheElementLayoutIsWrittenOnceAndAnOlderFileOpensTheSame) {
  struct tsCase {
    const char* name;
    const wchar_t* group;
  };
  for (const tsCase& c : {tsCase{"termbase.tbx", L"/TBX"}, tsCase{"languages.tbx", L"/TBX"}, tsCase{"memory.tmx", L"/TMX"}}) {
    SCOPED_TRACE(c.name);
    const bool tbx = c.group == std::wstring(L"/TBX");
    const auto write = [&](const tcDocument& d) { return tbx ? tGenerateTBX(d) : tGenerateTMXXLIFF(d); };
    const auto layoutOf = [&](tcDocument& d, std::wstring& def) {
      tcVar var;
      EXPECT_TRUE(d.GetProperties()->FindPropertyDescriptor(c.group, kXMLElementLayoutProperty, var));
      def = var.GetDefault();
      return d.GetProperties()->GetValue(c.group, kXMLElementLayoutProperty, L"");
    };
    tcProperties options;
    SetupSettingsTBX(&options);
    if (tbx) tSetPreferenceStore(&options);  // as the TBX import runs (the test above)
    tcDocument imported;
    std::unique_ptr<tcXMLImporter> io;
    if (tbx) io = std::make_unique<tcTBXImporter>();
    else io = std::make_unique<tcTMXImporter>();
    tsImportRun run;
    ASSERT_EQ(0, run.RunFile(imported, *io, Fixture(c.name))) << run.ErrorText();
    tSetPreferenceStore(nullptr);
    std::wstring def;
    const std::wstring layout = layoutOf(imported, def);
    ASSERT_GT(layout.size(), 100u) << "the fixture keeps a layout worth keeping";
    EXPECT_EQ(def, L"");
    // Saved before it is written back (the writer declares the properties
    // it reads), as the kept native files were.
    std::vector<uint8_t> bytes;
    std::wstring error;
    ASSERT_TRUE(tHalvorFileWrite(imported, bytes, error)) << tToUTF8(error);
    const std::string written = write(imported);
    tcDocument now;
    ASSERT_TRUE(tHalvorFileRead(bytes, now, error)) << tToUTF8(error);
    EXPECT_EQ(layoutOf(now, def), layout);
    EXPECT_EQ(def, L"");
    EXPECT_EQ(write(now), written);

    const std::vector<uint8_t> olderBytes = ReadBytes(Fixture("older/" + std::string(c.name) + ".nomyra"));
    tcDocument older;
    ASSERT_TRUE(tHalvorFileRead(olderBytes, older, error)) << tToUTF8(error);
    EXPECT_EQ(layoutOf(older, def), layout);
    EXPECT_EQ(def, layout) << "an older file's default opens as it stood";
    EXPECT_EQ(write(older), written);
    EXPECT_LT(bytes.size(), olderBytes.size()) << "the layout is written once";
  }
}

// An import keeps the form of the file's head as its root starts and, once
// the whole file is read, only the line ends that all of it tells. Keeping
// the whole file's form over that again (as the import did before) changes
// no byte of the native file: every interchange fixture (UTF-16 of either
// order, windows-1252 and Latin-1, byte order marks, CRLF, declarations on
// the root's line, kept spellings), and a file whose declaration's line
// ends otherwise than most of its lines, whose line end is the most's.
TEST(ImportedNativeFileTest, TheFileFormIsKeptOnceAndTheNativeFileIsTheSame) {
  const std::string folder = std::string(NOMYRA_TESTDATA_DIR) + "/interchange/";
  std::vector<std::string> files;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      for (const char* ext : {".tbx", ".tmx", ".xlf"})
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ext) == 0) files.push_back(folder + n);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 50u) << "the interchange fixtures are at hand";
  tsImportRun mixed;
  std::string lines = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\r\n"
                      "<header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"x\" "
                      "adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\r\n<body>\r\n";
  for (int i = 0; i < 3; ++i)
    lines += "<tu>\r\n<tuv xml:lang=\"en\"><seg>Open " + std::to_string(i) + "</seg></tuv>\r\n"
             "<tuv xml:lang=\"de\"><seg>\xC3\x96" "ffnen</seg></tuv>\r\n</tu>\r\n";
  lines += "</body>\r\n</tmx>\r\n";
  const std::string mixedPath = mixed.dir.file("mixed-line-ends.tmx");
  testsupport::WriteFile(mixedPath, lines);
  files.push_back(mixedPath);

  int compared = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string ext = path.substr(path.size() - 4);
    const wchar_t* group = ext == ".tbx" ? L"/TBX" : ext == ".tmx" ? L"/TMX" : L"/XLIFF";
    std::unique_ptr<tcXMLImporter> io;
    if (ext == ".tbx") io = std::make_unique<tcTBXImporter>();
    else if (ext == ".tmx") io = std::make_unique<tcTMXImporter>();
    else io = std::make_unique<tcXLIFFImporter>();
    tcProperties options;
    SetupSettingsTBX(&options);
    if (ext == ".tbx") tSetPreferenceStore(&options);
    tcDocument doc;
    tsImportRun run;
    const int result = run.RunFile(doc, *io, path);
    tSetPreferenceStore(nullptr);
    tsXMLFileForm whole;
    if (result != 0 || !tReadXMLFileForm(tFromUTF8(path), whole)) continue;  // a file no import reads
    const tsXMLFileForm kept = tInterchangeFileForm(doc, group);
    EXPECT_EQ(tToUTF8(kept.encoding), tToUTF8(whole.encoding));
    EXPECT_EQ(kept.byteOrderMark, whole.byteOrderMark);
    EXPECT_EQ(tToUTF8(kept.lineEnd), tToUTF8(whole.lineEnd));
    EXPECT_EQ(tToUTF8(kept.declaration), tToUTF8(whole.declaration));
    EXPECT_EQ(kept.declarationEndsLine, whole.declarationEndsLine);
    std::vector<uint8_t> once, again;
    std::wstring error;
    ASSERT_TRUE(tHalvorFileWrite(doc, once, error)) << tToUTF8(error);
    tKeepInterchangeFileForm(doc, group, whole);
    ASSERT_TRUE(tHalvorFileWrite(doc, again, error)) << tToUTF8(error);
    EXPECT_TRUE(once == again) << "the native file changed by the whole form kept again: " << once.size() << " bytes against "
                               << again.size();
    ++compared;
  }
  EXPECT_GT(compared, 50);
  tcDocument doc;
  tcTMXImporter io;
  tsImportRun run;
  ASSERT_EQ(0, run.RunFile(doc, io, mixedPath)) << run.ErrorText();
  EXPECT_EQ(tToUTF8(tInterchangeFileForm(doc, L"/TMX").lineEnd), "\r\n") << "the line end most lines end with";
}

}  // namespace
