#include <gtest/gtest.h>

#include <unistd.h>

#include "RenderFixture.h"
#include "fendcore/render/Render.h"
#include "fendcore/render/TextExports.h"
#include "fendcore/base/Text.h"
#include "support/TestSupport.h"

namespace {

// The whole-document text export writes in the style set it is given (the
// current one when none), and the headword list writes one section's
// headwords; nothing is written for an empty path or without a document.
TEST(TextExports, StyleSetSectionAndRefusals) {
  tsRenderFixture f;
  tcEntry* e = f.NewEntry(L"apple");
  f.AddSense(e, f.noun, L"a fruit");
  tcLanguage* second = f.doc.GetDictionary()->AddLanguage(L"German");
  tcEntry* g = static_cast<tcEntry*>(f.doc.AllocateElement(f.lemma));
  g->SetLemmaSign(L"Apfel");
  second->InsertEntry(g);
  testsupport::TempDir dir;

  ASSERT_TRUE(tExportTextFile(&f.doc, tFromUTF8(dir.file("a.txt")), nullptr, SExportOptions()));
  ASSERT_TRUE(Export_Text(&f.doc, tFromUTF8(dir.file("core.txt"))));
  const std::string current = testsupport::ReadFile(dir.file("a.txt"));
  EXPECT_EQ(current, testsupport::ReadFile(dir.file("core.txt")));
  EXPECT_NE(current.find("a fruit"), std::string::npos);

  // A style set whose output order shows only the headword.
  tcStyles* bare = new tcStyles(L"Bare");
  f.doc.AddStyleSet(bare);
  bare->GetOrder().AddElementOrderAttribute((int32_t)f.lemma->GetID(), (int32_t)f.hw->GetID());
  ASSERT_TRUE(tExportTextFile(&f.doc, tFromUTF8(dir.file("b.txt")), bare, SExportOptions()));
  const std::string other = testsupport::ReadFile(dir.file("b.txt"));
  EXPECT_NE(other.find("apple"), std::string::npos);
  EXPECT_EQ(other.find("a fruit"), std::string::npos);

  ASSERT_TRUE(kwExportLemmaSigns(second, tFromUTF8(dir.file("hw.txt")), SExportOptions()));
  EXPECT_EQ(testsupport::ReadFile(dir.file("hw.txt")), "Apfel\n");

  EXPECT_FALSE(kwExportLemmaSigns(second, L"", SExportOptions()));
  EXPECT_FALSE(kwExportLemmaSigns(nullptr, tFromUTF8(dir.file("x.txt")), SExportOptions()));
  EXPECT_FALSE(tExportTextFile(&f.doc, L"", nullptr, SExportOptions()));
  EXPECT_FALSE(tExportTextFile(nullptr, tFromUTF8(dir.file("x.txt")), nullptr, SExportOptions()));
}

// A file export over an existing file replaces it only once written whole:
// a write that fails (here past the file-size limit) fails the export and
// leaves the old file as it was; one through a symbolic link writes the file
// the link leads to and keeps the link.
TEST(TextExports, AFailedWriteLeavesTheOldFileAndALinkStays) {
  tsRenderFixture f;
  for (int i = 0; i < 200; ++i) f.AddSense(f.NewEntry(L"word " + std::to_wstring(i)), f.noun, L"a long enough sense text");
  testsupport::TempDir dir;
  const std::string file = dir.file("old.txt");
  testsupport::WriteFile(file, "old content");

  bool text = true, html = true;
  {
    testsupport::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.ok());
    text = tExportTextFile(&f.doc, tFromUTF8(file), nullptr, SExportOptions());
    html = Export_HTML(&f.doc, tFromUTF8(file));
  }
  EXPECT_FALSE(text);
  EXPECT_FALSE(html);
  const std::string left = testsupport::ReadFile(file);
  EXPECT_TRUE(left == "old content") << left.size() << " bytes: " << left.substr(0, 60);

  const std::string link = dir.file("link.txt");
  ASSERT_EQ(symlink("old.txt", link.c_str()), 0);
  ASSERT_TRUE(tExportTextFile(&f.doc, tFromUTF8(link), nullptr, SExportOptions()));
  char target[64] = {0};
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "old.txt");
  EXPECT_NE(testsupport::ReadFile(file).find("word 199"), std::string::npos);
}

}  // namespace
