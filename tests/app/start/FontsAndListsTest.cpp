/*
 * Checks which font face and size an interface item ends up with, how rows of a fonts file are
 * read and matched, and how replace-as-you-type rules get from a line of text into the options.
 * The font test puts in a provider with a fixed list of faces, so the result doesn't hang on what
 * the machine has installed. The rule tests go from one line to the search for files and then to
 * loading them, where the current section is carried from line to line.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "StartTestSupport.h"
#include "app/Options.h"
#include "fendcore/base/Text.h"
#include "fendcore/unicode/Fonts.h"

using namespace testsupport;

namespace {
class tcFakeFonts : public tcFontProvider {
 public:
  explicit tcFakeFonts(std::vector<std::wstring> faces) : m_faces(std::move(faces)) {}
  std::vector<std::wstring> ListFaces() override { return m_faces; }
  // No face gets a substitute here, so one that isn't in the list has to go through the fallbacks
  // under test.
  std::wstring Substitute(const std::wstring&) override { return std::wstring(); }

 private:
  std::vector<std::wstring> m_faces;
};

// The provider is set for the whole process, so this object must live as long as the options are
// asked for fonts. The destructor takes the fake away again, even when an ASSERT ends the test
// early.
struct ScopedFonts {
  explicit ScopedFonts(std::vector<std::wstring> faces) { tSetFontProvider(std::make_unique<tcFakeFonts>(faces)); }
  ~ScopedFonts() { tSetFontProvider(nullptr); }
};
}  // namespace

TEST(InterfaceFonts, FallbacksOfTheItems) {
  ScopedMemoryConfig cfg;
  ScopedFonts fonts({L"Arial Unicode MS", L"Gentium"});
  tcInterfaceOptions o;
  o.BuildUIItems();
  EXPECT_EQ(o.GetUIConfig(UI_ID_DEFAULT).sFace, L"Arial Unicode MS");
  EXPECT_EQ(o.GetUIConfig(UI_ID_TREE).sFace, L"Arial Unicode MS");
  EXPECT_EQ(o.GetUIConfig(UI_ID_ENTRYLIST).fSize, 9.0f);
  const tGUID unknown = tCreateGUID();
  EXPECT_EQ(o.GetUIConfig(unknown).sFace, L"Arial") << "an unknown item doesn't fall back to the default item";
  EXPECT_EQ(o.GetUIConfig(unknown).fSize, 9.0f);

  // Stored: the default item in a face that isn't installed at size 12, and a
  // braced 38-character ID that is ignored.
  o.SetUIItem(UI_ID_DEFAULT, L"Missing Face", 12);
  // Size 0 means the size of the default item: it is read back as 12 below, while the tree, which
  // isn't set here, keeps its own 9.
  o.SetUIItem(UI_ID_ENTRYLIST, L"Gentium", 0);
  o.SaveFontSettings();
  // Entries count from 0, so a count of 4 makes Entry3 the last one. Its ID must not add an item:
  // three are expected after loading.
  cfg->Write(L"/UserInterface/Fonts/Entries", 4L);
  cfg->Write(L"/UserInterface/Fonts/Entry3ID", wxString("{825E9258-FFF0-43A2-87C0-1A01B61D1181}"));
  cfg->Write(L"/UserInterface/Fonts/Entry3Font", wxString("Gentium"));
  tcInterfaceOptions back;
  back.BuildUIItems();
  ASSERT_EQ(back.m_aUIConfig.size(), 3u);
  // The item itself holds an empty face. GetUIConfig is what turns that into Arial when asked.
  EXPECT_EQ(back.m_aUIConfig[0].sFace, L"");
  EXPECT_EQ(back.GetUIConfig(UI_ID_DEFAULT).sFace, L"Arial");
  EXPECT_EQ(back.GetUIConfig(UI_ID_DEFAULT).fSize, 12.0f);
  EXPECT_EQ(back.GetUIConfig(UI_ID_TREE).sFace, L"Arial");
  EXPECT_EQ(back.GetUIConfig(UI_ID_TREE).fSize, 9.0f);
  EXPECT_EQ(back.GetUIConfig(UI_ID_ENTRYLIST).sFace, L"Gentium");
  EXPECT_EQ(back.GetUIConfig(UI_ID_ENTRYLIST).fSize, 12.0f);
}

TEST(InterfaceFonts, FontsFileRows) {
  TempDir t;
  WriteFile(t.file("Fonts.txt"),
            "# section,Element|Attribute,face\n"
            "Zulu,Term|Value,Gentium\n"
            "\"Sotho, North\",Term|Value,\"Charis, SIL\"\n"
            "Zulu,Term|Value\n"
            "Zulu,Term|Value,Noto,extra\n"
            "Zulu,Term|Value,Doulos\n");
  std::vector<UseFontsEntry> rows;
  // A row needs exactly three fields: the one with two and the one with four are skipped, as is
  // the comment. Quotes let a comma stand inside a field. That leaves Gentium, Charis and Doulos,
  // in file order.
  ASSERT_TRUE(tLoadUseFontsFile(tFromUTF8(t.file("Fonts.txt")), rows));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].sSection, L"Sotho, North");
  EXPECT_EQ(tFindUseFontFace(rows, L"Zulu", L"Term", L"Value", L"def"), L"Doulos") << "the last matching row";
  EXPECT_EQ(tFindUseFontFace(rows, L"Sotho, North", L"Term", L"Value", L"def"), L"Charis, SIL");
  // Names must match whole and in the same case, so neither "zulu" nor "Ter" finds a row and the
  // caller's default comes back.
  EXPECT_EQ(tFindUseFontFace(rows, L"zulu", L"Term", L"Value", L"def"), L"def");
  EXPECT_EQ(tFindUseFontFace(rows, L"Zulu", L"Ter", L"Value", L"def"), L"def");
  EXPECT_FALSE(tLoadUseFontsFile(tFromUTF8(t.file("none.txt")), rows));
}

TEST(ReplaceAsYouType, LineTable) {
  struct {
    const wchar_t* line;
    bool entry;
    const wchar_t* key;
    const wchar_t* replacement;
    const wchar_t* description;
    bool wordEnd;
  } cases[] = {
      {L"a^,\u00e2", true, L"a^", L"\u00e2", L"latin small letter a with circumflex", false},
      {L"teh,the    //typo", true, L"teh", L"the", L"typo", true},
      {L"x,y,z", true, L"x,y", L"z", L"latin small letter z", false},
      {L"don't;,do not", true, L"don't;", L"do not", L"", true},
      {L"nocomma    //a,b", false, L"", L"", L"", false},
      {L"", false, L"", L"", L"", false},
  };
  // The note after "//" is cut off before the comma is looked for, so "nocomma    //a,b" is no
  // rule. The last comma splits key from replacement: "x,y,z" gives "x,y" and "z". In these rows
  // bWordEnd is set where the replacement is longer than one character, and a single character
  // without a note is described by its Unicode name.
  for (const auto& c : cases) {
    std::wstring section = L"S";
    RAYTEntry e;
    ASSERT_EQ(tParseRAYTLine(c.line, section, e), c.entry) << tToUTF8(c.line);
    if (!c.entry) continue;
    EXPECT_EQ(e.sKey, c.key);
    EXPECT_EQ(e.sReplacement, c.replacement);
    EXPECT_EQ(e.sDescription, c.description);
    EXPECT_EQ(e.bWordEnd, c.wordEnd);
    EXPECT_EQ(e.sSection, L"S");
  }
  std::wstring section;
  RAYTEntry e;
  // A heading returns false like a line without a rule, but it changes the section passed in. "[]"
  // sets it back to empty.
  EXPECT_FALSE(tParseRAYTLine(L"[Section A]", section, e));
  EXPECT_EQ(section, L"Section A");
  EXPECT_FALSE(tParseRAYTLine(L"[]", section, e));
  EXPECT_EQ(section, L"");
  EXPECT_TRUE(tParseRAYTLine(L"[x] ,y", section, e)) << "not a heading: a rule with the key \"[x] \"";
  EXPECT_EQ(section, L"");
}

TEST(ReplaceAsYouType, FilesAreFoundAndReadInOrder) {
  TempDir t;
  // The files are made out of order, b before a and z before y, so the sorted names below can't
  // come from the order of creation. A .txt file counts in the two replace folders but not in the
  // application folder.
  for (const char* f : {"data/b.rayt", "data/a.rayt", "data/chardata/replace/z.txt", "data/chardata/replace/y.rayt",
                        "docs/custom-replace/c.txt", "app/d.rayt", "app/ignored.txt"}) {
    std::filesystem::create_directories(std::filesystem::path(t.file(f)).parent_path());
    WriteFile(t.file(f), "k,v\n");
  }
  // The byte order mark must be skipped, or the first line would not start with "[" and the
  // section would be lost.
  WriteFile(t.file("data/a.rayt"), "\xEF\xBB\xBF[Vowels]\ne^,\xC3\xAA\nee^,\xC3\xAB\n");
  std::vector<std::wstring> files =
      tFindRAYTFiles(tFromUTF8(t.file("data/")), tFromUTF8(t.file("docs")), tFromUTF8(t.file("app/")));
  std::vector<std::string> names;
  for (const std::wstring& f : files) names.push_back(std::filesystem::path(tToUTF8(f)).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"a.rayt", "b.rayt", "y.rayt", "z.txt", "c.txt", "d.rayt"}));
  tcInterfaceOptions o;
  o.LoadRAYTFile(files[0]);
  // A file that can't be read adds no rules: the two counted below are both from a.rayt.
  o.LoadRAYTFile(tFromUTF8(t.file("missing.rayt")));
  ASSERT_EQ(o.m_aRAYT.size(), 2u);
  EXPECT_EQ(o.m_aRAYT[1].sKey, L"ee^");
  EXPECT_EQ(o.m_aRAYT[1].sReplacement, L"\u00eb");
  EXPECT_EQ(o.m_aRAYT[1].sSection, L"Vowels");
}
