// The formatted file exports with the export options dialog's choices: each
// choice is exported once off and once on, and the two outputs differ just
// as the choice says.
#include <gtest/gtest.h>

#include <functional>

#include "export/ExportPageOptions.h"
#include "export/FormattedFileExport.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/props/Properties.h"
#include "fendcore/render/Render.h"
#include "support/TestSupport.h"
#include "tests/export/ExportFixture.h"

namespace {

using testsupport::ReadFile;

// An English section of six entries (one incomplete, one with a note and
// stamps) whose headword is a bold, coloured paragraph start.
struct tsGlossary : tsTermbaseFixture {
  tcEntry* credit = nullptr;
  tsGlossary() {
    tcStyleAttribute* hs = new tcStyleAttribute((int32_t)lemma->GetID(), (int32_t)hw->GetID());
    hs->nB = STYLE_ON;
    hs->sColourF = L"8B0000";
    set->AddStyle(hs);
    doc.GetDTD()->FindSpecial(SPECIAL_NOTES, true)->Select(tcAttributeDesc(lemma->GetID(), note->GetID()));
    Add(en, L"apple", nullptr, L"a fruit");
    tcEntry* bank = Add(en, L"bank", nullptr, L"a money house", L"check the plural");
    bank->SetAttributeSByID(9, L"ann");
    bank->SetAttributeSByID(11, L"1797417710");
    Add(en, L"bond", nullptr, L"a debt paper");
    Add(en, L"cash", nullptr, L"money in hand");
    credit = Add(en, L"credit", nullptr, L"money lent");
    credit->SetAttributeSByID(8, L"1");
    Add(en, L"\u00E9cu", nullptr, L"an old coin");
  }
};

SExportOptions DialogOptions() {
  SExportOptions o;
  o.bIncludeIncomplete = false;
  o.bIncompleteMarker = false;
  o.bTimestamps = o.bUsernames = o.bNotes = false;
  return o;
}

std::string HTML(tsGlossary& g, const SExportOptions& o, const tsHTMLExportOptions& page = tsHTMLExportOptions()) {
  testsupport::TempDir dir;
  std::vector<std::wstring> written;
  std::wstring error;
  const std::wstring path = dir.wpath() + L"/g.html";
  EXPECT_TRUE(tExportHTMLFiles(&g.doc, path, o, page, written, error)) << tToUTF8(error);
  return ReadFile(tToUTF8(path));
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// The General tab: each data and format choice, off and on.
TEST(FormattedFileExport, EveryGeneralChoiceChangesTheHTML) {
  tsGlossary g;
  tcPrefixFilter filter(L"b");
  const struct {
    const char* name;
    std::function<void(SExportOptions&)> on;
    const char* absentOff;  // in the output only with the choice on
    const char* absentOn;   // in the output only with the choice off
  } cases[] = {
      {"use filters", [](SExportOptions& o) { o.bUseFilter = true; }, nullptr, "apple"},
      {"include incomplete", [](SExportOptions& o) { o.bIncludeIncomplete = true; }, "money lent", nullptr},
      {"incomplete marker",
       [](SExportOptions& o) {
         o.bIncludeIncomplete = true;
         o.bIncompleteMarker = true;
       },
       "class=\"incomplete\"", nullptr},
      {"timestamps", [](SExportOptions& o) { o.bTimestamps = true; }, "[DateModified: ", nullptr},
      {"user names", [](SExportOptions& o) { o.bUsernames = true; }, "[ModifiedBy: ann]", nullptr},
      {"notes", [](SExportOptions& o) { o.bNotes = true; }, "check the plural", nullptr},
  };
  g.doc.SetFilter(0, &filter);
  for (const auto& c : cases) {
    SExportOptions off = DialogOptions(), on = DialogOptions();
    if (std::string(c.name) == "incomplete marker") off.bIncludeIncomplete = true;
    c.on(on);
    const std::string a = HTML(g, off), b = HTML(g, on);
    EXPECT_NE(a, b) << c.name;
    if (c.absentOff) {
      EXPECT_EQ(a.find(c.absentOff), std::string::npos) << c.name;
      EXPECT_NE(b.find(c.absentOff), std::string::npos) << c.name;
    }
    if (c.absentOn) {
      EXPECT_NE(a.find(c.absentOn), std::string::npos) << c.name;
      EXPECT_EQ(b.find(c.absentOn), std::string::npos) << c.name;
    }
  }
  // The filter: 2 of the 5 complete entries.
  SExportOptions filtered = DialogOptions();
  filtered.bUseFilter = true;
  EXPECT_EQ(Count(HTML(g, filtered), "class=\"entry\""), 2u);
  EXPECT_EQ(Count(HTML(g, DialogOptions()), "class=\"entry\""), 5u);
  g.doc.SetFilter(0, nullptr);

  // The core's own export (previews, scripts) leaves the choices to the
  // style set: the note shows, no stamp is added.
  testsupport::TempDir dir;
  ASSERT_TRUE(Export_HTML(&g.doc, dir.wpath() + L"/core.html", -1, DialogOptions()));
  const std::string plain = ReadFile(dir.file("core.html"));
  EXPECT_NE(plain.find("check the plural"), std::string::npos);
  EXPECT_EQ(plain.find("[ModifiedBy"), std::string::npos);
}

// The text export honours the filter too (the CSV export always did).
TEST(FormattedFileExport, TextWithFiltersWritesOnlyTheFilteredEntries) {
  tsGlossary g;
  tcPrefixFilter filter(L"b");
  g.doc.SetFilter(0, &filter);
  testsupport::TempDir dir;
  std::vector<std::wstring> written;
  std::wstring error;
  SExportOptions o = DialogOptions();
  o.bUseFilter = true;
  ASSERT_TRUE(tExportTextFiles(&g.doc, dir.wpath() + L"/t.txt", o, false, written, error));
  const std::string text = ReadFile(dir.file("t.txt"));
  EXPECT_NE(text.find("bank"), std::string::npos);
  EXPECT_NE(text.find("bond"), std::string::npos);
  for (const char* gone : {"apple", "cash", "credit"}) EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  g.doc.SetFilter(0, nullptr);
}

// One file per alphabetic section, one per entry, and the index.
TEST(FormattedFileExport, HTMLOutputModesWriteTheFilesTheyName) {
  tsGlossary g;
  testsupport::TempDir dir;
  tcProperties prefs;
  tsHTMLExportOptions page;
  page.pPreferences = &prefs;
  const std::wstring path = dir.wpath() + L"/g.html";
  const std::string one = HTML(g, DialogOptions());

  page.nOutputMode = 1;
  std::vector<std::wstring> written;
  std::wstring error;
  ASSERT_TRUE(tExportHTMLFiles(&g.doc, path, DialogOptions(), page, written, error)) << tToUTF8(error);
  // Two sections: the German one is empty; é files under "É".
  const std::wstring stem = dir.wpath() + L"/g_1_";
  EXPECT_EQ(written, (std::vector<std::wstring>{stem + L"A.html", stem + L"B.html", stem + L"C.html",
                                                  stem + L"U00C9.html", path}));
  const std::string b = ReadFile(tToUTF8(stem + L"B.html"));
  EXPECT_NE(b.find("bank"), std::string::npos);
  EXPECT_NE(b.find("bond"), std::string::npos);
  EXPECT_EQ(b.find("apple"), std::string::npos);
  EXPECT_NE(b.find("<h2 class=\"letter\">B</h2>"), std::string::npos);
  const std::string index = ReadFile(tToUTF8(path));
  EXPECT_NE(index, one);
  EXPECT_NE(index.find("<a href=\"g_1_B.html\">English: B</a>"), std::string::npos) << index;

  page.nOutputMode = 2;
  written.clear();
  ASSERT_TRUE(tExportHTMLFiles(&g.doc, path, DialogOptions(), page, written, error)) << tToUTF8(error);
  ASSERT_EQ(written.size(), 6u) << "five complete entries and the index";
  EXPECT_EQ(written.back(), path);
  const std::string first = ReadFile(tToUTF8(written[0]));
  EXPECT_EQ(Count(first, "class=\"entry\""), 1u);
  EXPECT_NE(ReadFile(tToUTF8(path)).find(">apple</a>"), std::string::npos);
  prefs.AddProperty(tTYPE_BOOL, L"/Exporters/HTML", L"GenerateIndex", L"false", L"");
  prefs.SetBool(L"/Exporters/HTML", L"GenerateIndex", false);
  tRmFile(path);
  written.clear();
  ASSERT_TRUE(tExportHTMLFiles(&g.doc, path, DialogOptions(), page, written, error));
  EXPECT_EQ(written.size(), 5u);
  EXPECT_FALSE(tFileExists(path)) << "no index when it is switched off";
}

// Style sheets: classes and their rules instead of style attributes; a
// template holds the entries and the title.
TEST(FormattedFileExport, HTMLStyleSheetsAndTemplate) {
  tsGlossary g;
  tsHTMLExportOptions page;
  const std::string inlineStyles = HTML(g, DialogOptions(), page);
  EXPECT_NE(inlineStyles.find("style=\"font-weight:bold;color:#8B0000;\""), std::string::npos) << inlineStyles;
  page.bUseStyleSheets = true;
  const std::string sheets = HTML(g, DialogOptions(), page);
  EXPECT_EQ(sheets.find("style=\"font-weight"), std::string::npos);
  EXPECT_NE(sheets.find("class=\"s1\""), std::string::npos);
  EXPECT_NE(sheets.find(".s1{font-weight:bold;color:#8B0000;}\n</style>"), std::string::npos) << sheets;
  EXPECT_EQ(Count(sheets, "class=\"s1\""), 5u);

  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("t.html"),
                         "<html><head><title>{{title}}</title></head><body><div id=\"site\">{{content}}</div>"
                         "</body></html>");
  page.sTemplateFile = dir.wpath() + L"/t.html";
  const std::string templated = HTML(g, DialogOptions(), page);
  EXPECT_EQ(templated.rfind("<html><head><title>termbase</title><style>\n.s1{", 0), 0u) << templated;
  EXPECT_NE(templated.find("<div id=\"site\"><div class=\"section\""), std::string::npos) << templated;
  EXPECT_EQ(Count(templated, "<body>"), 1u);
  EXPECT_EQ(Count(templated, "class=\"entry\""), 5u);

  // A template without the placeholder, or none at all, is an error.
  for (const char* bad : {(const char*)"<html><body>no place</body></html>", (const char*)nullptr}) {
    if (bad) testsupport::WriteFile(dir.file("t.html"), bad);
    page.sTemplateFile = dir.wpath() + (bad ? L"/t.html" : L"/missing.html");
    std::vector<std::wstring> written;
    std::wstring error;
    EXPECT_FALSE(tExportHTMLFiles(&g.doc, dir.wpath() + L"/o.html", DialogOptions(), page, written, error));
    EXPECT_NE(error.find(bad ? L"{{content}}" : L"could not be read"), std::wstring::npos) << tToUTF8(error);
    EXPECT_TRUE(written.empty());
  }
}

// The RTF page: running header, colours and alphabetic sections.
TEST(FormattedFileExport, EveryRTFChoiceChangesTheRTF) {
  tsGlossary g;
  testsupport::TempDir dir;
  auto rtf = [&](const tsRTFOptions& page) {
    std::wstring error;
    EXPECT_TRUE(tExportRTFFile(&g.doc, dir.wpath() + L"/r.rtf", DialogOptions(), page, error)) << tToUTF8(error);
    return ReadFile(dir.file("r.rtf"));
  };
  tsRTFOptions none;
  none.bRunningHeader = none.bColours = none.bSplitAlphabet = false;
  const std::string plain = rtf(none);
  EXPECT_EQ(plain.find("\\header"), std::string::npos);
  EXPECT_EQ(plain.find("\\cf"), std::string::npos);
  EXPECT_EQ(plain.find("\\sect"), std::string::npos);

  tsRTFOptions header = none;
  header.bRunningHeader = true;
  EXPECT_NE(rtf(header).find("{\\header\\pard\\qc\\fs18 termbase\\par}"), std::string::npos);

  tsRTFOptions colours = none;
  colours.bColours = true;
  const std::string coloured = rtf(colours);
  EXPECT_NE(coloured.find("{\\colortbl;\\red255\\green255\\blue0;\\red139\\green0\\blue0;}"), std::string::npos)
      << coloured;
  EXPECT_EQ(Count(coloured, "\\cf2"), 5u);

  tsRTFOptions split = none;
  split.bSplitAlphabet = true;
  const std::string sections = rtf(split);
  EXPECT_EQ(Count(sections, "\\sect\\sectd"), 3u) << "A, then B, C and \u00C9 each start a section";
  for (const char* letter : {"{\\b\\fs32 A}", "{\\b\\fs32 B}", "{\\b\\fs32 C}", "{\\b\\fs32 \\u201?}"})
    EXPECT_NE(sections.find(letter), std::string::npos) << letter;
  EXPECT_LT(sections.find("{\\b\\fs32 B}"), sections.find("bank"));
}

// Every style set to a file of its own.
TEST(FormattedFileExport, TextOfEveryStyleSet) {
  tsGlossary g;
  tcStyles* brief = new tcStyles(L"Brief/short");
  g.doc.AddStyleSet(brief);
  brief->GetOrder().AddElementOrderAttribute((int32_t)g.lemma->GetID(), (int32_t)g.hw->GetID());
  testsupport::TempDir dir;
  std::vector<std::wstring> written;
  std::wstring error;
  ASSERT_TRUE(tExportTextFiles(&g.doc, dir.wpath() + L"/t.txt", DialogOptions(), false, written, error));
  EXPECT_EQ(written, std::vector<std::wstring>{dir.wpath() + L"/t.txt"});
  written.clear();
  ASSERT_TRUE(tExportTextFiles(&g.doc, dir.wpath() + L"/t.txt", DialogOptions(), true, written, error));
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0], dir.wpath() + L"/t - Default.txt");
  const std::string full = ReadFile(tToUTF8(written[0])), headwords = ReadFile(tToUTF8(written[1]));
  EXPECT_NE(full.find("a fruit"), std::string::npos);
  EXPECT_NE(headwords.find("apple"), std::string::npos);
  EXPECT_EQ(headwords.find("a fruit"), std::string::npos) << "the brief set shows the headword only";
}
