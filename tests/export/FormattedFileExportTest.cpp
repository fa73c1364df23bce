// The formatted file exports with the export options dialog's choices: each
// choice is exported once off and once on, and the two outputs differ just
// as the choice says.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <functional>

#include "export/ExportPageOptions.h"
#include "common/Reporters.h"
#include "export/FormattedFileExport.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/props/Properties.h"
#include "fendcore/render/Render.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "tests/export/ExportFixture.h"

namespace {

using testsupport::ReadFile;

// An English section of six entries (one incomplete, one with a note and
// stamps) whose headword is a bold, coloured paragraph start.
struct tsGlossary : tsTermbaseFixture {
  tcEntry* credit = nullptr;
  // The base fixture supplies the section, the style set and the lemma's fields; this adds the
  // content that the expected numbers below are built on. The headwords start with A, B, B, C, C
  // and É, and five of the six entries are complete, so adding or changing an entry here shifts
  // the counts of files, sections and matches in many tests.
  tsGlossary() {
    tcStyleAttribute* hs = new tcStyleAttribute((int32_t)lemma->GetID(), (int32_t)hw->GetID());
    hs->nB = STYLE_ON;
    hs->sColourF = L"8B0000";
    set->AddStyle(hs);
    // Selects the lemma's note attribute for the notes special, so that the notes choice has a
    // field to act on.
    doc.GetDTD()->FindSpecial(SPECIAL_NOTES, true)->Select(tcAttributeDesc(lemma->GetID(), note->GetID()));
    Add(en, L"apple", nullptr, L"a fruit");
    tcEntry* bank = Add(en, L"bank", nullptr, L"a money house", L"check the plural");
    // This is the name that the user names choice prints as [ModifiedBy: ann]. It is set by
    // attribute ID because the fixture holds no pointer to that field here.
    bank->SetAttributeSByID(9, L"ann");
    bank->SetAttributeSByID(11, L"1797417710");
    Add(en, L"bond", nullptr, L"a debt paper");
    Add(en, L"cash", nullptr, L"money in hand");
    credit = Add(en, L"credit", nullptr, L"money lent");
    // Marks credit as the incomplete entry. Its definition, "money lent", is the text by which the
    // tests tell whether incomplete entries were exported.
    credit->SetAttributeSByID(8, L"1");
    Add(en, L"\u00E9cu", nullptr, L"an old coin");
  }
  // A shown field of a file kind (ATTRDEF_IMAGEFILE, ...) with a value on
  // the entry at that index.
  tcAttribute* FileField(const wchar_t* name, int kind, int entry, const wchar_t* value) {
    tcAttribute* a = lemma->AddAttribute(name, ATTR_CDATA, kind);
    // Adding the attribute to the lemma is not enough: a field is shown when it stands in the
    // style set's order, so the new one is put there as well. The test with the brief style set
    // shows the opposite case, where fields outside the order stay out of the output.
    set->GetOrder().AddElementOrderAttribute((int32_t)lemma->GetID(), (int32_t)a->GetID());
    // The index counts from 0 in section order, so 0 is apple and 1 is bank.
    en->GetEntry(entry)->SetAttributeS(a, value);
    return a;
  }
};

// Starts with the data choices switched off, so that a test turning one on sees the effect of that
// one alone. bUseFilter is not set here; the tests rely on its default being off.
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
  EXPECT_TRUE(tExportHTMLFiles(&g.doc, path, o, page, written, error, tMessagesReporter())) << tToUTF8(error);
  return ReadFile(tToUTF8(path));
}

// The search resumes one position after each hit, so overlapping matches would count separately:
// "aa" occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// The General tab: each data and format choice, off and on.
TEST(FormattedFileExport, EveryGeneralChoiceChangesTheHTML) {
  tsGlossary g;
  // The document is given the address of this local object. Since g is declared first it outlives
  // the filter, which is why the filter is taken off again before the test ends.
  tcPrefixFilter filter(L"b");
  // A null text skips its pair of checks, but the two outputs still have to differ. Giving both
  // texts in one case would ask for one that appears and one that vanishes.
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
  // The filter stays attached during the whole loop. The first case finds apple in its "off"
  // output, which shows that an attached filter does nothing until bUseFilter is on.
  g.doc.SetFilter(0, &filter);
  for (const auto& c : cases) {
    SExportOptions off = DialogOptions(), on = DialogOptions();
    // Incomplete entries are exported on both sides here. Otherwise the added entry alone would
    // make the outputs differ, and the case would say nothing about the marker.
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
  ASSERT_TRUE(tExportTextFiles(&g.doc, dir.wpath() + L"/t.txt", o, false, written, error, tMessagesReporter()));
  const std::string text = ReadFile(dir.file("t.txt"));
  EXPECT_NE(text.find("bank"), std::string::npos);
  EXPECT_NE(text.find("bond"), std::string::npos);
  for (const char* gone : {"apple", "cash", "credit"}) EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  g.doc.SetFilter(0, nullptr);
}

// One file per alphabetic section, one per entry, and the index.
TEST(FormattedFileExport, HTMLOutputModesWriteTheFilesTheyName) {
  tsGlossary g;
  tcServiceDoubles services;
  services.messages->answer = wxYES;  // each run replaces the files of the one before
  testsupport::TempDir dir;
  tcProperties prefs;
  tsHTMLExportOptions page;
  page.pPreferences = &prefs;
  const std::wstring path = dir.wpath() + L"/g.html";
  const std::string one = HTML(g, DialogOptions());

  page.nOutputMode = 1;
  std::vector<std::wstring> written;
  std::wstring error;
  ASSERT_TRUE(tExportHTMLFiles(&g.doc, path, DialogOptions(), page, written, error, tMessagesReporter())) << tToUTF8(error);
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
  ASSERT_TRUE(tExportHTMLFiles(&g.doc, path, DialogOptions(), page, written, error, tMessagesReporter())) << tToUTF8(error);
  ASSERT_EQ(written.size(), 6u) << "five complete entries and the index";
  EXPECT_EQ(written.back(), path);
  const std::string first = ReadFile(tToUTF8(written[0]));
  EXPECT_EQ(Count(first, "class=\"entry\""), 1u);
  EXPECT_NE(ReadFile(tToUTF8(path)).find(">apple</a>"), std::string::npos);
  prefs.AddProperty(tTYPE_BOOL, L"/Exporters/HTML", L"GenerateIndex", L"false", L"");
  prefs.SetBool(L"/Exporters/HTML", L"GenerateIndex", false);
  tRmFile(path);
  written.clear();
  ASSERT_TRUE(tExportHTMLFiles(&g.doc, path, DialogOptions(), page, written, error, tMessagesReporter()));
  EXPECT_EQ(written.size(), 5u);
  EXPECT_FALSE(tFileExists(path)) << "no index when it is switched off";
}

// The files a split export writes beside the chosen one replace files of
// their names only when the user agrees, asked once; declined, nothing is
// written (the chosen file included). The chosen file itself is the
// chooser's to ask about.
TEST(FormattedFileExport, FilesBesideTheChosenOneAreReplacedOnlyWhenTheUserAgrees) {
  tsGlossary g;
  testsupport::TempDir dir;
  tcProperties prefs;
  tsHTMLExportOptions page;
  page.pPreferences = &prefs;
  page.nOutputMode = 1;
  const std::wstring path = dir.wpath() + L"/g.html";
  testsupport::WriteFile(dir.file("g.html"), "chosen");
  testsupport::WriteFile(dir.file("g_1_B.html"), "someone's B");
  testsupport::WriteFile(dir.file("g_1_C.html"), "someone's C");
  for (const int answer : {wxNO, wxYES}) {
    SCOPED_TRACE(answer == wxYES ? "agreed" : "declined");
    tcServiceDoubles services;
    services.messages->answer = answer;
    std::vector<std::wstring> written;
    std::wstring error;
    EXPECT_EQ(tExportHTMLFiles(&g.doc, path, DialogOptions(), page, written, error, tMessagesReporter()), answer == wxYES);
    ASSERT_EQ(services.messages->asked.size(), 1u);
    EXPECT_NE(services.messages->asked[0].text.find(L"2 files this export writes beside " + path + L" are there already (" +
                                                    dir.wpath() + L"/g_1_B.html, " + dir.wpath() + L"/g_1_C.html)"),
              std::wstring::npos)
        << tToUTF8(services.messages->asked[0].text);
    EXPECT_EQ(ReadFile(dir.file("g_1_B.html")) == "someone's B", answer == wxNO);
    EXPECT_EQ(ReadFile(dir.file("g.html")) == "chosen", answer == wxNO);
    EXPECT_EQ(tFileExists(tFromUTF8(dir.file("g_1_A.html"))), answer == wxYES);
  }
  // A link that leads nowhere has a page's name too: the user is asked
  // about it as about a file there; declined, it stays as it was, agreed,
  // the link itself is replaced by the page, and either way nothing is
  // made where it leads.
  ASSERT_TRUE(tRmFile(tFromUTF8(dir.file("g_1_A.html"))));
  ASSERT_EQ(0, ::symlink(dir.file("elsewhere.html").c_str(), dir.file("g_1_A.html").c_str()));
  for (const int answer : {wxNO, wxYES}) {
    SCOPED_TRACE(answer == wxYES ? "link agreed" : "link declined");
    tcServiceDoubles services;
    services.messages->answer = answer;
    std::vector<std::wstring> written;
    std::wstring error;
    EXPECT_EQ(tExportHTMLFiles(&g.doc, path, DialogOptions(), page, written, error, tMessagesReporter()), answer == wxYES)
        << tToUTF8(error);
    ASSERT_EQ(services.messages->asked.size(), 1u);
    EXPECT_NE(services.messages->asked[0].text.find(L" files this export writes beside " + path + L" are there already (" +
                                                    dir.wpath() + L"/g_1_A.html, " + dir.wpath() + L"/g_1_B.html, " +
                                                    dir.wpath() + L"/g_1_C.html, ...)"),
              std::wstring::npos)
        << tToUTF8(services.messages->asked[0].text);
    std::error_code ec;
    EXPECT_EQ(std::filesystem::is_symlink(dir.file("g_1_A.html"), ec), answer == wxNO);
    EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("elsewhere.html")))) << "written through the link";
    if (answer == wxNO) {
      EXPECT_NE(std::wstring::npos, error.find(L"Nothing was exported: files of the names the export writes are there "
                                               L"already (" + dir.wpath() + L"/g_1_A.html)"))
          << tToUTF8(error);
      EXPECT_EQ(std::wstring::npos, error.find(L"while the export ran")) << tToUTF8(error);
    } else {
      EXPECT_NE(ReadFile(dir.file("g_1_A.html")).find("class=\"entry\""), std::string::npos)
          << "agreed, the link is replaced by the page";
    }
  }
}

// A page that can't be written (here one past a size limit, as on a full
// disk) fails the export and leaves the folder as it was: the earlier
// export's pages and index each keep their bytes, and in a fresh folder
// the pages made before it are removed again, so no index or page of this
// export stands among the earlier one's.
TEST(FormattedFileExport, APageNotWrittenLeavesTheFolderAsItWas) {
  tsGlossary g;
  g.en->GetEntry(1)->SetAttributeS(g.def, std::wstring(20000, L'm'));  // bank: a large B page
  tcProperties prefs;
  tsHTMLExportOptions page;
  page.pPreferences = &prefs;
  page.nOutputMode = 1;
  // The pages' sizes, from an export nothing limits.
  uint64_t largestOther = 0, b = 0;
  {
    testsupport::TempDir scratch;
    std::vector<std::wstring> written;
    std::wstring error;
    ASSERT_TRUE(tExportHTMLFiles(&g.doc, scratch.wpath() + L"/g.html", DialogOptions(), page, written, error,
                                 tMessagesReporter()))
        << tToUTF8(error);
    for (const std::wstring& file : written) {
      const uint64_t size = ReadFile(tToUTF8(file)).size();
      if (file.find(L"_B.html") != std::wstring::npos)
        b = size;
      else
        largestOther = std::max(largestOther, size);
    }
    ASSERT_GT(b, largestOther + 1000);
  }
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "an earlier export's files" : "a fresh folder");
    testsupport::TempDir dir;
    if (earlier)
      for (const char* name : {"g.html", "g_1_A.html", "g_1_B.html", "g_1_C.html", "g_1_U00C9.html"})
        testsupport::WriteFile(dir.file(name), "earlier export");
    const std::vector<std::string> before = testsupport::FolderNames(dir.path());
    tcServiceDoubles services;
    services.messages->answer = wxYES;  // replace the earlier export's pages
    std::vector<std::wstring> written;
    std::wstring error;
    {
      testsupport::FileSizeLimit limit(largestOther + 500);
      ASSERT_TRUE(limit.ok());
      EXPECT_FALSE(tExportHTMLFiles(&g.doc, dir.wpath() + L"/g.html", DialogOptions(), page, written, error,
                                    tMessagesReporter()));
    }
    EXPECT_NE(error.find(L"g_1_B.html could not be written"), std::wstring::npos) << tToUTF8(error);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(testsupport::FolderNames(dir.path()), before);
    for (const std::string& name : before) EXPECT_EQ(ReadFile(dir.file(name)), "earlier export") << name;
  }
}

// The chosen file and a page beside it with other names (hard links): each
// is written at its own name, the other names keep the old files, and one
// warning names both.
TEST(FormattedFileExport, FilesWithOtherNamesAreWrittenAtTheirNamesAndToldOfOnce) {
  tsGlossary g;
  testsupport::TempDir dir;
  tcProperties prefs;
  tsHTMLExportOptions page;
  page.pPreferences = &prefs;
  page.nOutputMode = 1;
  const std::wstring path = dir.wpath() + L"/g.html";
  for (const char* name : {"g.html", "g_1_B.html"}) {
    testsupport::WriteFile(dir.file(name), "last week's");
    ASSERT_EQ(link(dir.file(name).c_str(), dir.file(std::string("kept-") + name).c_str()), 0);
  }
  tcServiceDoubles services;
  services.messages->answer = wxYES;  // the page beside it may be replaced
  std::vector<std::wstring> written;
  std::wstring error;
  ASSERT_TRUE(tExportHTMLFiles(&g.doc, path, DialogOptions(), page, written, error, tMessagesReporter())) << tToUTF8(error);
  ASSERT_EQ(services.messages->shown.size(), 1u);
  // In the order written: the letters' pages, then the index they hang from.
  EXPECT_EQ(services.messages->shown[0].text,
            tHardLinksLeftNotice(dir.wpath() + L"/g_1_B.html", 1) + L"\n" + tHardLinksLeftNotice(path, 1));
  for (const char* name : {"g.html", "g_1_B.html"}) {
    EXPECT_EQ(ReadFile(dir.file(std::string("kept-") + name)), "last week's") << name;
    EXPECT_NE(ReadFile(dir.file(name)), "last week's") << name;
  }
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
    EXPECT_FALSE(tExportHTMLFiles(&g.doc, dir.wpath() + L"/o.html", DialogOptions(), page, written, error, tMessagesReporter()));
    EXPECT_NE(error.find(bad ? L"{{content}}" : L"could not be read"), std::wstring::npos) << tToUTF8(error);
    EXPECT_TRUE(written.empty());
  }
}

// The template's own placeholders take the title, the style rules and the
// entries; a title, a style's CSS or an entry holding a placeholder or
// "</head>" moves nothing: the entries stay in the template's place.
TEST(FormattedFileExport, HTMLTemplatePlaceholdersInTheDocumentStayText) {
  testsupport::TempDir dir;
  // The layouts differ in where the marks stand: a title in the head, a title twice in a body
  // without a head, and a head that comes after the entries. The last one shows that the place for
  // the rules cannot be assumed to lie before the place for the entries.
  const struct {
    const char* tmpl;
    const char* site;  // what the entries follow
  } templates[] = {
      {"<html><head><title>{{title}}</title></head><body><div id=\"site\">{{content}}</div></body></html>",
       "<div id=\"site\">"},
      {"<html><body><h1>{{title}}</h1><div id=\"site\">{{content}}</div><p>{{title}}</p></body></html>",
       "<div id=\"site\">"},
      {"<html><body><main>{{content}}</main><head><title>{{title}}</title></head></body></html>", "<main>"},
  };
  for (const auto& t : templates) {
    SCOPED_TRACE(t.tmpl);
    tsGlossary g;
    // The document's name, the CSS of its styles and the added entry now carry the very marks that
    // the export looks for in a template. If a replacement were searched again after it was put
    // in, these copies would be filled as well and entries would turn up twice or in the wrong
    // place.
    g.doc.SetName(L"Terms {{content}} </head> {{title}}");
    for (int i = 0; i < g.set->GetNumStyles(); ++i) g.set->GetStyle(i)->sHTMLStyle = L"--x:'{{content}}</head>';";
    g.Add(g.en, L"{{content}}", nullptr, L"{{title}} </head>");
    testsupport::WriteFile(dir.file("t.html"), t.tmpl);
    tsHTMLExportOptions page;
    page.bUseStyleSheets = true;
    page.sTemplateFile = dir.wpath() + L"/t.html";
    const std::string out = HTML(g, DialogOptions(), page);
    // The entries follow the template's place (after the rules when the
    // template has no head for them).
    const size_t site = out.find(t.site), section = out.find("<div class=\"section\"");
    ASSERT_NE(site, std::string::npos) << out;
    ASSERT_NE(section, std::string::npos) << out;
    ASSERT_GT(section, site) << out;
    // Either nothing stands between the template's place and the first section, or exactly one
    // style block does. The closing style tag with its line feed is 9 characters long, so its
    // first occurrence has to lie 9 before the end, which rules out a second block or other text
    // after it.
    const std::string between = out.substr(site + strlen(t.site), section - site - strlen(t.site));
    EXPECT_TRUE(between.empty() || (between.rfind("<style>\n", 0) == 0 && between.find("</style>\n") == between.size() - 9))
        << between;
    // The five complete entries of tsGlossary and the one added above.
    EXPECT_EQ(Count(out, "class=\"entry\""), 6u) << out;
    EXPECT_EQ(Count(out, "<style>"), 1u) << out;
    // The name, the CSS and the entry each bring a closing head tag, and none of them may reach
    // the page as a real tag. The number therefore has to equal the template's own.
    EXPECT_EQ(Count(out, "</head>"), Count(t.tmpl, "</head>")) << out;
    // The template with a paragraph names the title twice, in its heading and in that paragraph,
    // so the escaped name is expected twice there and once in the others. The placeholders inside
    // the name must come out as plain text.
    EXPECT_EQ(Count(out, "Terms {{content}} &lt;/head&gt; {{title}}"), std::string(t.tmpl).find("<p>") == std::string::npos ? 1u : 2u)
        << out;
    // The rules stand in the head when the template has one.
    if (out.find("</head>") != std::string::npos) EXPECT_LT(out.find("<style>"), out.find("</head>")) << out;
  }
}

// The RTF page: running header, colours and alphabetic sections.
TEST(FormattedFileExport, EveryRTFChoiceChangesTheRTF) {
  tsGlossary g;
  testsupport::TempDir dir;
  auto rtf = [&](const tsRTFOptions& page) {
    std::wstring error;
    EXPECT_TRUE(tExportRTFFile(&g.doc, dir.wpath() + L"/r.rtf", DialogOptions(), page, error, tMessagesReporter())) << tToUTF8(error);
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

// The HTML settings of the page's property list and the image path
// override, each off and on.
TEST(FormattedFileExport, HTMLSettingsAndImagePathChangeTheFiles) {
  tsGlossary g;
  tcServiceDoubles services;
  services.messages->answer = wxYES;  // each run replaces the files of the one before
  g.FileField(L"Picture", ATTRDEF_IMAGEFILE, 0, L"img/apple 1.png");
  tcProperties prefs;
  prefs.AddProperty(tTYPE_BOOL, L"/Exporters/HTML", L"GenerateHTMLHeader", L"1", L"");
  prefs.AddProperty(tTYPE_STRING, L"/Exporters/HTML", L"FilenameQuery", L"", L"");
  prefs.AddProperty(tTYPE_STRING, L"/Exporters/HTML", L"OverridePathImages", L"", L"");
  tsHTMLExportOptions page;
  page.pPreferences = &prefs;

  // Images: the file as stored; the setting's folder; the page's path wins.
  const struct {
    const char* name;
    bool override;
    const wchar_t* pagePath;
    const wchar_t* setting;
    const char* src;
  } images[] = {
      {"no override", false, L"", L"", "<img src=\"img/apple 1.png\" alt=\"img/apple 1.png\">"},
      {"page path off", false, L"https://cdn.example/pics", L"", "<img src=\"img/apple 1.png\""},
      {"page path", true, L"https://cdn.example/pics", L"", "<img src=\"https://cdn.example/pics/apple 1.png\""},
      {"setting", false, L"", L"/srv/media", "<img src=\"/srv/media/apple 1.png\""},
      {"page path over setting", true, L"pics/", L"/srv/media", "<img src=\"pics/apple 1.png\""},
      {"override without a path", true, L"", L"", "<img src=\"img/apple 1.png\""},
  };
  for (const auto& c : images) {
    page.bOverrideImagePath = c.override;
    page.sImageFilesPath = c.pagePath;
    prefs.SetString(L"/Exporters/HTML", L"OverridePathImages", c.setting);
    const std::string html = HTML(g, DialogOptions(), page);
    EXPECT_NE(html.find(c.src), std::string::npos) << c.name << "\n" << html;
    EXPECT_EQ(Count(html, "<img "), 1u) << c.name;
  }
  page.bOverrideImagePath = false;
  prefs.SetString(L"/Exporters/HTML", L"OverridePathImages", L"");

  // Without header and footer: the body's content only, its class rules
  // before it.
  const std::string full = HTML(g, DialogOptions(), page);
  prefs.SetBool(L"/Exporters/HTML", L"GenerateHTMLHeader", false);
  const std::string body = HTML(g, DialogOptions(), page);
  for (const char* tag : {"<html", "<head", "<body", "</html>"}) {
    EXPECT_NE(full.find(tag), std::string::npos) << tag;
    EXPECT_EQ(body.find(tag), std::string::npos) << tag << "\n" << body;
  }
  EXPECT_EQ(Count(body, "class=\"entry\""), 5u);
  EXPECT_EQ(body.rfind("<div class=\"section\"", 0), 0u) << body;
  page.bUseStyleSheets = true;
  const std::string bodySheets = HTML(g, DialogOptions(), page);
  EXPECT_EQ(bodySheets.rfind("<style>\n.s1{font-weight:bold;color:#8B0000;}\n</style>\n<div", 0), 0u) << bodySheets;
  page.bUseStyleSheets = false;
  // The index of one file per entry too.
  testsupport::TempDir dir;
  page.nOutputMode = 2;
  std::vector<std::wstring> written;
  std::wstring error;
  ASSERT_TRUE(tExportHTMLFiles(&g.doc, dir.wpath() + L"/g.html", DialogOptions(), page, written, error, tMessagesReporter()));
  EXPECT_EQ(ReadFile(dir.file("g.html")).rfind("<ul class=\"index\">", 0), 0u);
  prefs.SetBool(L"/Exporters/HTML", L"GenerateHTMLHeader", true);

  // The file name query names each entry's file; an empty or taken name
  // gets the entry ID.
  const std::wstring apple = std::to_wstring(g.en->GetEntry(0)->GetID());
  const std::wstring bank = std::to_wstring(g.en->GetEntry(1)->GetID());
  g.en->GetEntry(1)->SetAttributeS(g.def, L"a fruit");  // the same text as apple's
  g.en->GetEntry(3)->SetAttributeS(g.def, L"");         // cash: none
  const std::wstring cash = std::to_wstring(g.en->GetEntry(3)->GetID());
  const std::wstring stem = dir.wpath() + L"/";
  const struct {
    const wchar_t* query;
    std::vector<std::wstring> files;
  } queries[] = {
      {L"", {stem + L"q_" + apple + L".html", stem + L"q_" + bank + L".html"}},
      {L"@Definition", {stem + L"a fruit.html", stem + L"a fruit_" + bank + L".html", stem + L"_" + cash + L".html"}},
      {L"@LemmaSign", {stem + L"apple.html", stem + L"bank.html", stem + L"\u00E9cu.html"}},
  };
  for (const auto& c : queries) {
    prefs.SetString(L"/Exporters/HTML", L"FilenameQuery", c.query);
    written.clear();
    ASSERT_TRUE(tExportHTMLFiles(&g.doc, stem + L"q.html", DialogOptions(), page, written, error, tMessagesReporter())) << tToUTF8(error);
    ASSERT_EQ(written.size(), 6u) << tToUTF8(c.query);
    EXPECT_EQ(written.back(), stem + L"q.html");
    for (const std::wstring& f : c.files)
      EXPECT_NE(std::find(written.begin(), written.end(), f), written.end()) << tToUTF8(c.query) << " " << tToUTF8(f);
    const std::string index = ReadFile(dir.file("q.html"));
    EXPECT_NE(index.find(tToUTF8(L"href=\"" + tEscapeHTML(c.files[1].substr(stem.size())) + L"\">bank</a>")),
              std::string::npos)
        << index;
  }
  // Names past a file name's 255 bytes are cut, with room for the suffix:
  // two entries whose texts differ only beyond the cut both get a file.
  const std::wstring ecu = std::to_wstring(g.en->GetEntry(5)->GetID());
  g.en->GetEntry(2)->SetAttributeS(g.def, std::wstring(300, L'\u00E9') + L"1");
  g.en->GetEntry(5)->SetAttributeS(g.def, std::wstring(300, L'\u00E9') + L"2");
  prefs.SetString(L"/Exporters/HTML", L"FilenameQuery", L"@Definition");
  written.clear();
  ASSERT_TRUE(tExportHTMLFiles(&g.doc, stem + L"q.html", DialogOptions(), page, written, error, tMessagesReporter())) << tToUTF8(error);
  ASSERT_EQ(written.size(), 6u);
  for (const std::wstring& f : {stem + std::wstring(125, L'\u00E9') + L".html",
                                stem + std::wstring((255 - 6 - ecu.size()) / 2, L'\u00E9') + L"_" + ecu + L".html"}) {
    EXPECT_NE(std::find(written.begin(), written.end(), f), written.end()) << tToUTF8(f);
    EXPECT_TRUE(tFileExists(f)) << tToUTF8(f);
  }
}

// The file name query reads each entry as the user may see it: a field he
// may not see (left out of the pages too) names no file, and the entry's
// file takes its ID instead. Who may see the field gets the names as before.
TEST(FormattedFileExport, TheFileNameQueryReadsNoFieldTheUserMayNotSee) {
  tsGlossary g;
  tcServiceDoubles services;
  services.messages->answer = wxYES;  // each run replaces the files of the one before
  tcProperties prefs;
  prefs.AddProperty(tTYPE_BOOL, L"/Exporters/HTML", L"GenerateHTMLHeader", L"1", L"");
  prefs.AddProperty(tTYPE_STRING, L"/Exporters/HTML", L"FilenameQuery", L"@Definition", L"");
  prefs.AddProperty(tTYPE_STRING, L"/Exporters/HTML", L"OverridePathImages", L"", L"");
  tsHTMLExportOptions page;
  page.pPreferences = &prefs;
  page.nOutputMode = 2;
  const tcEntry* apple = g.en->GetEntry(0);
  const std::wstring definition = apple->GetAttributeS(g.def);
  ASSERT_FALSE(definition.empty());
  testsupport::TempDir dir;
  const std::wstring stem = dir.wpath() + L"/";
  const std::wstring named = stem + definition + L".html";
  const std::wstring byID = stem + L"_" + std::to_wstring(apple->GetID()) + L".html";
  for (const auto who : testsupport::kFieldViewers) {
    SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)));
    const bool hidden = who == testsupport::teFieldViewer::MayNotSeeIt;
    testsupport::LogOnAsFieldViewer(g.doc, who, apple->GetElement()->GetID(), g.def->GetID());
    std::vector<std::wstring> written;
    std::wstring error;
    ASSERT_TRUE(tExportHTMLFiles(&g.doc, stem + L"q.html", DialogOptions(), page, written, error, tMessagesReporter()))
        << tToUTF8(error);
    EXPECT_EQ(!hidden, std::find(written.begin(), written.end(), named) != written.end());
    EXPECT_EQ(hidden, std::find(written.begin(), written.end(), byID) != written.end());
  }
  testsupport::LogOnAsFieldViewer(g.doc, testsupport::teFieldViewer::NoUsers, 0, 0);
}

// The sound settings of the HTML page ("/Exporters/HTML/Sounds"): each
// changes how a sound field goes out.
TEST(FormattedFileExport, HTMLSoundSettingsChangeTheFiles) {
  tsGlossary g;
  g.FileField(L"Sound", ATTRDEF_SOUNDFILE, 1, L"snd/bank 1.mp3");
  tcProperties prefs;
  const wchar_t* const group = L"/Exporters/HTML/Sounds";
  prefs.AddProperty(tTYPE_STRING, group, L"OverridePathSounds", L"", L"");
  prefs.AddProperty(tTYPE_BOOL, group, L"AudioTag", L"true", L"");
  prefs.AddProperty(tTYPE_BOOL, group, L"AudioTagNoDownload", L"true", L"");
  prefs.AddProperty(tTYPE_BOOL, group, L"AudioTagControls", L"true", L"");
  tsHTMLExportOptions page;
  page.pPreferences = &prefs;
  // The properties above start as the first row expects them, and each later row changes a single
  // one. A null key therefore means that nothing is changed.
  const struct {
    const char* name;
    const wchar_t* key;
    const wchar_t* value;  // a text, or "0"/"1" for a switch
    const char* written;
  } cases[] = {
      {"the defaults", nullptr, nullptr,
       "<audio controls controlsList=\"nodownload\"><source src=\"snd/bank 1.mp3\" type=\"audio/mpeg\"></audio>"},
      {"no controls", L"AudioTagControls", L"0", "<audio controlsList=\"nodownload\"><source src=\"snd/bank 1.mp3\""},
      {"download allowed", L"AudioTagNoDownload", L"0", "<audio controls><source src=\"snd/bank 1.mp3\""},
      {"no audio element", L"AudioTag", L"0", "<a class=\"sound\" href=\"snd/bank 1.mp3\">snd/bank 1.mp3</a>"},
      {"the server's sounds", L"OverridePathSounds", L"https://cdn.example/sounds",
       "<source src=\"https://cdn.example/sounds/bank 1.mp3\" type=\"audio/mpeg\">"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The path is the one text among these settings, the others are switches. The keys are
    // compared by content because they are pointers to wide text.
    if (c.key && std::wcscmp(c.key, L"OverridePathSounds") == 0)
      prefs.SetString(group, c.key, c.value);
    else if (c.key)
      prefs.SetBool(group, c.key, c.value[0] == L'1');
    const std::string html = HTML(g, DialogOptions(), page);
    EXPECT_NE(std::string::npos, html.find(c.written)) << html;
    // An audio element is expected once, except when AudioTag is off and a plain link takes its
    // place.
    EXPECT_EQ(c.key && std::wcscmp(c.key, L"AudioTag") == 0 ? 0u : 1u, Count(html, "<audio")) << html;
    // Puts the changed setting back to its starting value, so that the next row again differs from
    // the defaults in one point.
    if (c.key && std::wcscmp(c.key, L"OverridePathSounds") == 0)
      prefs.SetString(group, c.key, L"");
    else if (c.key)
      prefs.SetBool(group, c.key, true);
  }
}

// A page and its sections read in the direction of their language: a
// section marked right to left, one whose own language is Arabic, a
// termbase whose first language is Arabic; a Chinese-first termbase and an
// English section read left to right.
TEST(FormattedFileExport, HTMLSectionsReadInTheDirectionOfTheirLanguage) {
  struct tsCase {
    const char* name;
    std::function<void(tcDocument&, tcLanguage*)> make;
    bool rtl;
  };
  auto termbase = [](std::vector<const wchar_t*> languages) {
    return [languages](tcDocument& doc, tcLanguage* s) {
      tcDTD* d = doc.GetDTD();
      tcElement* concept = d->GetElementByID(4);
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(concept));
      for (const wchar_t* code : languages) {
        tcElement* line = d->AddElement(code);
        tcAttribute* term = line->AddAttribute(L"Term");
        if (tIsRightToLeftLanguage(code)) term->SetFlags(term->GetFlags() | ATTRFLAG_RTL);
        line->AddAttribute(L"xml:lang", ATTR_CDATA, ATTRDEF_FIXED)->SetDefault(code);
        concept->AddChildElement(line, CHILD_ZEROORMORE);
        doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true)->Select(tcAttributeDesc(line->GetID(), 0));
        doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(line->GetID(), term->GetID()));
        tcNode* n = doc.AllocateElement(line);
        n->SetAttributeS(term, code == std::wstring(L"ar") ? L"\u0646\u0633\u062e\u0629" : L"\u5907\u4efd");
        e->AddChildLast(n);
      }
      doc.UpdateSpecialsBlock();
      s->InsertEntry(e);
    };
  };
  const tsCase cases[] = {
      {"an English section", [](tcDocument&, tcLanguage*) {}, false},
      {"marked right to left", [](tcDocument&, tcLanguage* s) { s->SetAttributeIByID(2, LANG_RTL); }, true},
      {"an Arabic section", [](tcDocument& doc, tcLanguage* s) {
         s->SetAttributeS(doc.GetDTD()->GetElementByID(2)->AddAttribute(L"xml:lang"), L"ar");
       }, true},
      {"an Arabic-first termbase", termbase({L"ar", L"zh"}), true},
      {"a Chinese-first termbase", termbase({L"zh", L"ar"}), false},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tcDocument doc;
    doc.CreateEmptyTermDTD();
    doc.CreateDoc(L"t");
    tcLanguage* s = doc.GetDictionary()->AddLanguage(L"Terms");
    c.make(doc, s);
    EXPECT_EQ(c.rtl, tSectionIsRightToLeft(&doc, s));
    testsupport::TempDir dir;
    std::vector<std::wstring> written;
    std::wstring error;
    ASSERT_TRUE(tExportHTMLFiles(&doc, dir.wpath() + L"/t.html", SExportOptions(), tsHTMLExportOptions(), written,
                                 error, tMessagesReporter()));
    const std::string html = ReadFile(dir.file("t.html"));
    const std::string want = c.rtl ? "rtl" : "ltr";
    EXPECT_NE(std::string::npos, html.find("<html dir=\"" + want + "\"")) << html.substr(0, 200);
    EXPECT_NE(std::string::npos, html.find("<div class=\"section\" dir=\"" + want + "\">")) << html;
  }
}

// The direction settings of the RTF page's property list: each changes how
// right-to-left text (Hebrew here) goes out. The headword is a bold
// character style; the definition a character style of no format of its
// own, mixing both directions.
TEST(FormattedFileExport, RTFDirectionSettingsChangeRightToLeftText) {
  tsTermbaseFixture f;
  tcStyleAttribute* hs = new tcStyleAttribute((int32_t)f.lemma->GetID(), (int32_t)f.hw->GetID());
  hs->nB = STYLE_ON;
  f.set->AddStyle(hs);
  f.Add(f.en, L"\u05E9\u05DC\u05D5\u05DD", nullptr, L"x \u05D0\u05D1 1, \u05D2 y");
  tcProperties prefs;
  const wchar_t* const dir = L"/Exporters/RichTextFormat/Direction";
  prefs.AddProperty(tTYPE_BOOL, L"/Exporters/RichTextFormat", L"OutputPlainWithDirectionTag", L"OFF", L"");
  prefs.AddProperty(tTYPE_BOOL, dir, L"OutputRTLMarkersAtCharStyles", L"OFF", L"");
  prefs.AddProperty(tTYPE_BOOL, dir, L"OutputLTRMarkersAtCharStyles", L"OFF", L"");
  prefs.AddProperty(tTYPE_BOOL, dir, L"OutputBothDirectionMarkersWithCharStyles", L"OFF", L"");
  prefs.AddProperty(tTYPE_BOOL, dir, L"OutputZeroWidthNonJoiner", L"ON", L"");
  tsRTFOptions page;
  page.bRunningHeader = false;
  page.pPreferences = &prefs;
  testsupport::TempDir folder;
  const std::wstring path = folder.wpath() + L"/d.rtf";
  const std::string shalom = "\\u1513?\\u1500?\\u1493?\\u1501?", alef = "\\u1488?\\u1489? 1, \\u1490?";
  const std::string rlm = "\\u8207?", lrm = "\\u8206?", zwnj = "\\u8204?";
  const struct {
    const char* name;
    bool plain, rtl, ltr, both, joiner;
    std::string headword, definition;  // as written
  } cases[] = {
      {"defaults", false, false, false, false, true, "{\\b {\\rtlch " + shalom + "}" + zwnj + "}",
       "{x {\\rtlch " + alef + "}" + zwnj + " y}"},
      {"no joiner", false, false, false, false, false, "{\\b {\\rtlch " + shalom + "}}", "{x {\\rtlch " + alef + "} y}"},
      {"plain with tag", true, false, false, false, true, "{\\b \\rtlch " + shalom + "\\ltrch " + zwnj + "}",
       "{x \\rtlch " + alef + "\\ltrch " + zwnj + " y}"},
      {"right-to-left marks", false, true, false, false, false, "{\\b " + rlm + "{\\rtlch " + shalom + "}}",
       "{" + rlm + "x {\\rtlch " + alef + "} y}"},
      {"left-to-right marks", false, false, true, false, false, "{\\b " + lrm + "{\\rtlch " + shalom + "}}",
       "{" + lrm + "x {\\rtlch " + alef + "} y}"},
      {"both kinds", false, true, true, false, false, "{\\b " + rlm + lrm + "{\\rtlch " + shalom + "}}",
       "{" + rlm + lrm + "x {\\rtlch " + alef + "} y}"},
      // The mark of the text's own direction; the two settings above do nothing then.
      {"own direction", false, true, true, true, false, "{\\b " + rlm + "{\\rtlch " + shalom + "}}",
       "{" + lrm + "x {\\rtlch " + alef + "} y}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefs.SetBool(L"/Exporters/RichTextFormat", L"OutputPlainWithDirectionTag", c.plain);
    prefs.SetBool(dir, L"OutputRTLMarkersAtCharStyles", c.rtl);
    prefs.SetBool(dir, L"OutputLTRMarkersAtCharStyles", c.ltr);
    prefs.SetBool(dir, L"OutputBothDirectionMarkersWithCharStyles", c.both);
    prefs.SetBool(dir, L"OutputZeroWidthNonJoiner", c.joiner);
    std::wstring error;
    ASSERT_TRUE(tExportRTFFile(&f.doc, path, DialogOptions(), page, error, tMessagesReporter())) << tToUTF8(error);
    const std::string rtf = ReadFile(tToUTF8(path));
    EXPECT_NE(rtf.find(c.headword + " (" + c.definition + ")"), std::string::npos) << rtf;
  }
}

// The RTF settings of the page's property list: paragraph styles, and the
// output split into N files or into files of N entries.
TEST(FormattedFileExport, RTFSettingsChangeTheFiles) {
  tsGlossary g;
  tcServiceDoubles services;
  services.messages->answer = wxYES;  // each run replaces the files of the one before
  tcProperties prefs;
  prefs.AddProperty(tTYPE_BOOL, L"/Exporters/RichTextFormat", L"GenerateParagraphStyles", L"OFF", L"");
  prefs.AddProperty(tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoNFiles", L"0", L"");
  prefs.AddProperty(tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoFilesOfNEntriesEach", L"0", L"");
  tsRTFOptions page;
  page.bRunningHeader = false;
  page.pPreferences = &prefs;
  testsupport::TempDir dir;
  const std::wstring path = dir.wpath() + L"/r.rtf";
  auto rtf = [&](std::vector<std::wstring>& written) {
    written.clear();
    std::wstring error;
    EXPECT_TRUE(tExportRTFFiles(&g.doc, path, DialogOptions(), page, written, error, tMessagesReporter())) << tToUTF8(error);
  };
  std::vector<std::wstring> written;
  rtf(written);
  ASSERT_EQ(written, std::vector<std::wstring>{path});
  const std::string plain = ReadFile(tToUTF8(path));
  EXPECT_EQ(plain.find("\\stylesheet"), std::string::npos);
  EXPECT_EQ(plain.find("\\s1"), std::string::npos);

  // Paragraph styles: the entry's paragraph style in the style sheet, each
  // entry's paragraph naming it.
  prefs.SetBool(L"/Exporters/RichTextFormat", L"GenerateParagraphStyles", true);
  rtf(written);
  const std::string styled = ReadFile(tToUTF8(path));
  const std::string name = tToUTF8(g.lemma->GetName());
  EXPECT_NE(styled.find("\\blue0;}{\\stylesheet{\\s0 Normal;}{\\s1\\ql " + name + ";}}"), std::string::npos) << styled;
  EXPECT_EQ(Count(styled, "\\par \\s1\\ql {"), 5u) << styled;
  prefs.SetBool(L"/Exporters/RichTextFormat", L"GenerateParagraphStyles", false);

  // Splits: the five complete entries, in order, without alphabetic sections.
  page.bSplitAlphabet = true;
  const std::wstring stem = dir.wpath() + L"/r_";
  const struct {
    int nFiles, perFile;
    std::vector<size_t> entries;  // per file
  } splits[] = {{2, 0, {3, 2}}, {5, 0, {1, 1, 1, 1, 1}}, {9, 0, {1, 1, 1, 1, 1}}, {0, 2, {2, 2, 1}},
                {0, 9, {5}},     {3, 1, {2, 2, 1}}};
  for (const auto& c : splits) {
    SCOPED_TRACE(std::to_string(c.nFiles) + " files, " + std::to_string(c.perFile) + " entries each");
    prefs.SetInt(L"/Exporters/RichTextFormat", L"SplitIntoNFiles", (uint32_t)c.nFiles);
    prefs.SetInt(L"/Exporters/RichTextFormat", L"SplitIntoFilesOfNEntriesEach", (uint32_t)c.perFile);
    tRmFile(path);
    rtf(written);
    ASSERT_EQ(written.size(), c.entries.size());
    EXPECT_FALSE(tFileExists(path));
    std::string all;
    for (size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(written[i], stem + std::to_wstring(i + 1) + L".rtf");
      const std::string part = ReadFile(tToUTF8(written[i]));
      EXPECT_EQ(Count(part, "\\par\n"), c.entries[i]) << part;
      EXPECT_EQ(part.find("\\sect"), std::string::npos);
      all += part;
    }
    size_t last = 0;
    for (const char* w : {"apple", "bank", "bond", "cash", "\\u233?cu"}) {
      const size_t at = all.find(w);
      EXPECT_NE(at, std::string::npos) << w;
      EXPECT_GE(at, last) << w << " in document order";
      last = at;
    }
  }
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
  ASSERT_TRUE(tExportTextFiles(&g.doc, dir.wpath() + L"/t.txt", DialogOptions(), false, written, error, tMessagesReporter()));
  EXPECT_EQ(written, std::vector<std::wstring>{dir.wpath() + L"/t.txt"});
  written.clear();
  ASSERT_TRUE(tExportTextFiles(&g.doc, dir.wpath() + L"/t.txt", DialogOptions(), true, written, error, tMessagesReporter()));
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0], dir.wpath() + L"/t - Default.txt");
  const std::string full = ReadFile(tToUTF8(written[0])), headwords = ReadFile(tToUTF8(written[1]));
  EXPECT_NE(full.find("a fruit"), std::string::npos);
  EXPECT_NE(headwords.find("apple"), std::string::npos);
  EXPECT_EQ(headwords.find("a fruit"), std::string::npos) << "the brief set shows the headword only";
}
