/*
 * Saves a document's structure and styles, or its colours, to a file in a temporary directory,
 * then loads that file, sometimes altered by hand, into a second document and compares names,
 * separators and colours. Element and attribute types are looked up by name after a load. The
 * failure cases check both the returned false and that the old file or the document's structure or
 * style set is still there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <wx/log.h>

#include <functional>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/render/RenderFixture.h"
#include "fendcore/docstyles/DTDAndStyles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/styles/Colours.h"
#include "support/TestSupport.h"

namespace {

TEST(StructureAndStylesFile, RoundTripIntoAnotherDocument) {
  tsRenderFixture f;
  // A separator set here by hand, so that finding it in the other document shows the styles
  // travelled with the structure.
  f.set->FindElementStyle((int32_t)f.sense->GetID())->sBetween = L" | ";
  testsupport::TempDir dir;
  std::wstring path = tFromUTF8(dir.file("DTD.zvdtd"));
  ASSERT_TRUE(tSaveDTDAndStylesFile(&f.doc, path));
  EXPECT_EQ(testsupport::ReadFile(dir.file("DTD.zvdtd")).substr(0, 5), "ZVDTD");

  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"other");
  ASSERT_TRUE(tLoadDTDAndStylesFile(&doc, path));
  const tcElement* s = doc.GetDTD()->FindElementByName(L"S");
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->FindAttributeByName(L"pos"), nullptr);
  ASSERT_EQ(doc.GetNumStyleSets(), 1);
  EXPECT_EQ(doc.GetCurrentStyles()->FindElementStyleByName(L"S")->sBetween, L" | ");
  // The dictionary root now points into the new structure.
  EXPECT_EQ(doc.GetDocumentRoot()->GetElement(), doc.GetDTD()->GetElementByID(1));
}

// Saving a structure file or a colour file over one that is there writes
// it whole or not at all: a write that fails (past the file-size limit)
// says so and leaves the old file as it was; over a file with another name
// (a hard link) that name keeps the old file, and the notice says so.
TEST(StructureAndStylesFile, AFailedSaveLeavesTheOldFile) {
  tsRenderFixture f;
  testsupport::TempDir dir;
  // Both savers take a path and an optional notice, so one loop puts them through the same checks.
  const struct {
    const char* what;
    std::function<bool(const std::wstring&, std::wstring*)> save;
  } cases[] = {
      {"structure", [&](const std::wstring& p, std::wstring* n) { return tSaveDTDAndStylesFile(&f.doc, p, n); }},
      {"colours",
       [](const std::wstring& p, std::wstring* n) {
         return tWriteColourFile(p, {{L"sea", L"2060A0"}, {L"sand", L"E0C080"}}, n);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.file(std::string(c.what) + ".old");
    testsupport::WriteFile(file, "old");
    bool saved = true;
    {
      // The limit lasts only for this block: the second save below has to write more than 8 bytes,
      // and "sea=2060A0" alone is 10.
      testsupport::FileSizeLimit limit(8);
      ASSERT_TRUE(limit.ok());
      saved = c.save(tFromUTF8(file), nullptr);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(testsupport::ReadFile(file), "old");
    const std::string other = dir.file(std::string(c.what) + ".other");
    // Both names now share one file, so a save that rewrote it in place would change the text
    // under the other name too.
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
    std::wstring notice;
    EXPECT_TRUE(c.save(tFromUTF8(file), &notice));
    EXPECT_GT(testsupport::ReadFile(file).size(), 8u);
    EXPECT_EQ(testsupport::ReadFile(other), "old");
    EXPECT_EQ(notice, tHardLinksLeftNotice(tFromUTF8(file), 1));
  }
}

TEST(StructureAndStylesFile, RefusesOtherFilesAndDamage) {
  tsRenderFixture f;
  testsupport::TempDir dir;
  std::string good = dir.file("good.zvdtd");
  ASSERT_TRUE(tSaveDTDAndStylesFile(&f.doc, tFromUTF8(good)));
  std::string bytes = testsupport::ReadFile(good);
  // In turn: empty, a signature cut short, another signature before the same body, the four bytes
  // after the signature replaced, three bytes lost at the end, and half the file. The explicit
  // length 4 is needed because the literal holds zero bytes, at which a plain string would stop
  // after one byte.
  std::string cases[] = {
      "", "ZVDT", "ZVSRT" + bytes.substr(5), bytes.substr(0, 5) + std::string("\x02\0\0\0", 4) + bytes.substr(9),
      bytes.substr(0, bytes.size() - 3), bytes.substr(0, bytes.size() / 2),
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    std::string p = dir.file("bad" + std::to_string(i));
    testsupport::WriteFile(p, cases[i]);
    tsRenderFixture g;
    EXPECT_FALSE(tLoadDTDAndStylesFile(&g.doc, tFromUTF8(p))) << i;
    EXPECT_EQ(g.doc.GetNumStyleSets(), 1) << i;
    // Compares pointers: the refused load must leave the very same set object in place, not an
    // equal one.
    EXPECT_EQ(g.doc.GetCurrentStyles(), g.set) << i;
  }
  wxLogNull quiet;
  EXPECT_FALSE(tLoadDTDAndStylesFile(&f.doc, tFromUTF8(dir.file("missing.zvdtd"))));
}

TEST(StructureAndStylesFile, RefusesStructureThatDropsTypesInUse) {
  tsRenderFixture f;
  // An entry with a sense puts type "S" in use, which is what makes the smaller structure
  // unacceptable.
  tcEntry* e = f.NewEntry(L"w");
  f.AddSense(e, 0, L"x");
  tcDocument small;
  small.CreateDefaultPlovDTD();  // has no element "S"
  small.CreateDoc(L"s");
  testsupport::TempDir dir;
  std::wstring path = tFromUTF8(dir.file("small.zvdtd"));
  ASSERT_TRUE(tSaveDTDAndStylesFile(&small, path));
  EXPECT_FALSE(tLoadDTDAndStylesFile(&f.doc, path));
  EXPECT_NE(f.doc.GetDTD()->FindElementByName(L"S"), nullptr);
}

}  // namespace

namespace {

TEST(ColourSchemes, SaveAndLoadThroughNames) {
  tsRenderFixture f;
  testsupport::TempDir dir;
  std::wstring path = tFromUTF8(dir.file("Colours.txt"));
  f.set->FindElementStyle((int32_t)f.sense->GetID())->sColourB = L"EEEEEE";
  ASSERT_TRUE(tSaveColours(&f.doc, path));
  std::string text = testsupport::ReadFile(dir.file("Colours.txt"));
  // A text colour is stored under the element's bare name, a background under the name with
  // ".background" added.
  EXPECT_NE(text.find("Lemma=000080\n"), std::string::npos);
  EXPECT_NE(text.find("S.background=EEEEEE\n"), std::string::npos);

  tsRenderFixture g;
  // "S::pos" addresses an attribute of S. The last two lines name an element and an attribute the
  // structure lacks; they are passed over and the load still succeeds.
  testsupport::WriteFile(dir.file("Colours.txt"), text + "S::pos=112233\nUnknown=445566\nS::nope=778899\n");
  ASSERT_TRUE(tLoadColours(&g.doc, path));
  EXPECT_EQ(g.set->FindElementStyle((int32_t)g.sense->GetID())->sColourB, L"EEEEEE");
  EXPECT_EQ(g.set->FindAttributeStyleByName(L"S", L"pos")->sColourF, L"112233");
  EXPECT_TRUE(g.doc.IsDirty());
  EXPECT_FALSE(tLoadColours(&g.doc, tFromUTF8(dir.file("none.txt"))));
}

}  // namespace
