#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"

namespace {

// Googletest builds a new fixture object for each test, so texts set or files saved in one test do
// not reach the next.
class LocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Mixes accepted and ignored lines: a byte order mark before a comment, both kinds of line
    // end, blank lines, a repeated key, malformed keys, a line without a tab, and a last line that
    // ends in a lone backslash with no line end. In C++ source each backslash of the file is
    // doubled, so \\t here is the two characters \t in the catalog.
    testsupport::WriteFile(m_dir.file("English.lang"),
                           "\xEF\xBB\xBF# comment\r\n"
                           "\n"
                           "   \n"
                           "MENU_FILE_NEW\t&New\\tCtrl+N\r\n"
                           "MULTI\tline one\\nline two\n"
                           "BACKSLASH\tC:\\\\dir\\\\ and \\q kept\n"
                           "DUP\tfirst\n"
                           "DUP\tsecond\n"
                           "lower\tignored\n"
                           "NO_TAB_HERE\n"
                           "BAD-KEY\tignored\n"
                           "EMPTY\t\n"
                           "UNTRANSLATED\tOnly English\n"
                           "TRAILING\tends with \\");
    // Leaves one text empty and adds a key that English lacks, the two cases where the catalogs do
    // not match up.
    testsupport::WriteFile(m_dir.file("Deutsch.lang"),
                           "MENU_FILE_NEW\t&Neu\\tStrg+N\n"
                           "DUP\tzweite\n"
                           "UNTRANSLATED\t\n"
                           "EXTRA\tnur übersetzt\n");
    // The second argument tells whether the file supplies the English texts (true) or translations
    // (false). A fatal failure here keeps the test body from running.
    ASSERT_TRUE(m_eng.LoadLocStrings(m_dir.wpath() + L"/English.lang", true, true));
  }
  testsupport::TempDir m_dir;
  tcLocalisationEngine m_eng;
};

TEST_F(LocTest, EnglishCatalogLinesEscapesAndFallbacks) {
  const struct {
    const char* key;
    const wchar_t* text;
  } cases[] = {
      {"MENU_FILE_NEW", L"&New\tCtrl+N"},
      {"MULTI", L"line one\nline two"},
      {"BACKSLASH", L"C:\\dir\\ and \\q kept"},
      {"DUP", L"second"},
      {"EMPTY", L""},
      {"TRAILING", L"ends with \\"},
      {"lower", L"lower"},  // not a key: the key comes back
      {"NO_TAB_HERE", L"NO_TAB_HERE"},
      {"Newer English literal", L"Newer English literal"},
  };
  for (const auto& c : cases) EXPECT_EQ(m_eng.FindTranslation(c.key), c.text) << c.key;
  EXPECT_EQ(m_eng.FindTranslation(std::wstring(L"MULTI")), L"line one\nline two");
  EXPECT_EQ(m_eng.FindTranslation(std::wstring(L"Grüße")), L"Grüße");
  EXPECT_EQ(m_eng.FindTranslation(static_cast<const char*>(nullptr)), L"");
  // Seven keys remain: DUP counts once, and the lines with a malformed key or no tab count not at
  // all.
  EXPECT_EQ(m_eng.GetNumEntries(), 7u);
}

TEST_F(LocTest, CatalogOverlaysEnglishAndResetRestoresIt) {
  ASSERT_TRUE(m_eng.LoadLocStrings(m_dir.wpath() + L"/Deutsch.lang", false, false));
  EXPECT_EQ(m_eng.FindTranslation("MENU_FILE_NEW"), L"&Neu\tStrg+N");
  EXPECT_EQ(m_eng.FindTranslation("DUP"), L"zweite");
  EXPECT_EQ(m_eng.FindTranslation("UNTRANSLATED"), L"Only English");  // empty: English shows
  EXPECT_EQ(m_eng.FindTranslation("MULTI"), L"line one\nline two");
  EXPECT_EQ(m_eng.FindTranslation("EXTRA"), L"nur übersetzt");

  std::vector<tsLocEntry> all = m_eng.GetEntries();
  // The seven English keys plus EXTRA, which comes last because new keys are appended in loading
  // order.
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[0].key, "MENU_FILE_NEW");
  EXPECT_EQ(all[0].wkey, L"MENU_FILE_NEW");
  EXPECT_EQ(all[0].english, L"&New\tCtrl+N");
  EXPECT_EQ(all[0].translation, L"&Neu\tStrg+N");
  EXPECT_EQ(all[7].key, "EXTRA");
  EXPECT_EQ(all[7].english, L"");
  tsLocEntry e;
  EXPECT_TRUE(m_eng.GetEntry(7, e));
  // Index 8 is one past the last entry.
  EXPECT_FALSE(m_eng.GetEntry(8, e));

  m_eng.ResetLocStrings();
  EXPECT_EQ(m_eng.FindTranslation("MENU_FILE_NEW"), L"&New\tCtrl+N");
  // The key outlives the reset with neither text, so the result is empty; a key the engine has
  // never seen would come back as itself.
  EXPECT_EQ(m_eng.FindTranslation("EXTRA"), L"");
  m_eng.SetLocString("MULTI", L"gesetzt");
  m_eng.SetLocString("NEW_KEY", L"neu");
  EXPECT_EQ(m_eng.FindTranslation("MULTI"), L"gesetzt");
  EXPECT_EQ(m_eng.FindTranslation("NEW_KEY"), L"neu");
  // Setting an empty text removes the translation, so English shows again.
  m_eng.SetLocString("MULTI", L"");
  EXPECT_EQ(m_eng.FindTranslation("MULTI"), L"line one\nline two");

  // A missing file changes nothing.
  EXPECT_FALSE(m_eng.LoadLocStrings(m_dir.wpath() + L"/Missing.lang", false, true));
  EXPECT_EQ(m_eng.FindTranslation("NEW_KEY"), L"neu");
}

// An empty text drops a translation. For a key the catalogue does not hold
// there is none to drop: the key still shows as itself, and no entry is
// added (a catalogue saved afterwards holds no line for it). Keys the
// catalogues hold keep what their lines mean, an empty English text too.
TEST_F(LocTest, AnEmptyTextForAKeyTheCatalogueDoesNotHoldAddsNothing) {
  ASSERT_TRUE(m_eng.LoadLocStrings(m_dir.wpath() + L"/Deutsch.lang", false, false));
  const size_t entries = m_eng.GetNumEntries();
  m_eng.SetLocString("NOT_HELD", L"");
  m_eng.SetLocString(std::string("Newer English literal"), L"");
  EXPECT_EQ(m_eng.FindTranslation("NOT_HELD"), L"NOT_HELD");
  EXPECT_EQ(m_eng.FindTranslation(std::wstring(L"Newer English literal")), L"Newer English literal");
  EXPECT_EQ(m_eng.GetNumEntries(), entries);

  const struct {
    const char* key;
    const wchar_t* shown;  // after its translation was set and dropped
  } held[] = {
      {"MENU_FILE_NEW", L"&New\tCtrl+N"},  // translated by the catalogue over the English
      {"UNTRANSLATED", L"Only English"},    // an empty line over it: English only
      {"EMPTY", L""},                       // an empty English text stays empty
      {"EXTRA", L""},                       // translated only, no English text
  };
  for (const auto& c : held) {
    SCOPED_TRACE(c.key);
    m_eng.SetLocString(c.key, L"gesetzt");
    EXPECT_EQ(m_eng.FindTranslation(c.key), L"gesetzt");
    m_eng.SetLocString(c.key, L"");
    EXPECT_EQ(m_eng.FindTranslation(c.key), c.shown);
  }
  EXPECT_EQ(m_eng.GetNumEntries(), entries);

  // Every entry's English text is saved, so a key added would have a line.
  ASSERT_TRUE(m_eng.SaveLocStrings(m_dir.wpath() + L"/Base.lang", true));
  const std::string saved = testsupport::ReadFile(m_dir.file("Base.lang"));
  EXPECT_NE(saved.find("\nEMPTY\t\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("NOT_HELD"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Newer English literal"), std::string::npos) << saved;
}

// A translated catalogue whose text takes other arguments than the English
// one, were it used as a format, would read an argument of another kind or
// one never given (a crash, or garbage on the screen): the English text
// shows in its place, the translation is kept as written (saved back), and
// the load says why once. A translation with the same arguments in the
// same order shows, whatever its words, widths and flags, and so does one
// that reads only the first of them (a form for one entry without the
// count).
TEST_F(LocTest, ATranslationThatTakesOtherArgumentsThanTheEnglishFormatIsNotShown) {
  const struct {
    const char* key;
    const char* english;
    const char* translation;
    bool shown;
  } cases[] = {
      {"F_KIND", "Deleted %d entries", "%s Eintr\xC3\xA4ge gel\xC3\xB6scht", false},     // %s for %d
      {"F_WIDE", "Opened %ls", "%s ge\xC3\xB6" "ffnet", false},                                 // narrow for wide
      {"F_MISSING", "%d entries in %ls", "in %ls", false},                                      // one left out before
      {"F_ONE", "%d [in %d entry/ies]", "%d Treffer in einem Eintrag", true},                   // the count left out at the end
      {"F_EXTRA", "%d entries", "%d Eintr\xC3\xA4ge in %ls", false},                          // one extra
      {"F_NONE", "Nothing to do", "Nichts (%d)", false},                                        // none in English
      {"F_N", "%d done", "%d fertig%n", false},                                                 // writes through one
      {"F_STAR", "%d rows", "%*d Zeilen", false},                                               // the width takes one
      {"F_LONG", "%lld bytes", "%d Bytes", false},                                              // another length
      {"F_ORDER", "%ls: %d", "%d: %ls", false},                                                 // swapped
      {"F_SAME", "%d of %d entries", "%d von %d Eintr\xC3\xA4gen", true},
      {"F_WIDTH", "%d%% of %ls", "%5d %% von \"%ls\"", true},
      {"F_HEX", "code %d", "Code %x", true},
      {"F_PLAIN", "Close", "Schlie\xC3\x9F" "en", true},
  };
  std::string english, translated;
  for (const auto& c : cases) {
    english += std::string(c.key) + "\t" + c.english + "\n";
    translated += std::string(c.key) + "\t" + c.translation + "\n";
  }
  testsupport::WriteFile(m_dir.file("FormatsEnglish.lang"), english);
  testsupport::WriteFile(m_dir.file("Formats.lang"), translated);
  ASSERT_TRUE(m_eng.LoadLocStrings(m_dir.wpath() + L"/FormatsEnglish.lang", true, false));
  ASSERT_TRUE(m_eng.LoadLocStrings(m_dir.wpath() + L"/Formats.lang", false, false));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(m_eng.FindTranslation(c.key), tFromUTF8(c.shown ? c.translation : c.english));
    tsLocEntry e;
    for (size_t i = 0; m_eng.GetEntry(i, e) && e.key != c.key; ++i) {
    }
    ASSERT_EQ(e.key, c.key);
    EXPECT_EQ(e.translation, tFromUTF8(c.translation)) << "the translator's text is kept";
    EXPECT_EQ(e.formatDiffers, !c.shown);
  }
  // Used as the format it is, with the English text's arguments.
  EXPECT_EQ(tStrFormat(m_eng.FindTranslation("F_KIND").c_str(), 3), L"Deleted 3 entries");
  EXPECT_EQ(tStrFormat(m_eng.FindTranslation("F_ORDER").c_str(), L"a.tbx", 2), L"a.tbx: 2");
  EXPECT_EQ(tStrFormat(m_eng.FindTranslation("F_WIDTH").c_str(), 40, L"a"), L"   40 % von \"a\"");
  // A text set later is held to the English one alike; a right one shows.
  m_eng.SetLocString("F_SAME", L"%s");
  EXPECT_EQ(m_eng.FindTranslation("F_SAME"), L"%d of %d entries");
  m_eng.SetLocString("F_SAME", L"%d/%d");
  EXPECT_EQ(m_eng.FindTranslation("F_SAME"), L"%d/%d");
  // Saved back as the translator wrote it.
  ASSERT_TRUE(m_eng.SaveLocStrings(m_dir.wpath() + L"/Saved.lang", false));
  EXPECT_NE(testsupport::ReadFile(m_dir.file("Saved.lang")).find("F_KIND\t%s Eintr"), std::string::npos);
}

TEST(FormatArgumentKinds, EachConversionAsTheFormatterReadsIt) {
  const struct {
    const wchar_t* format;
    const char* kinds;
  } cases[] = {
      {L"plain", ""},          {L"100%% sure", ""},       {L"%d %i %u %x %c", "iiiii"}, {L"%ld %lld %zu %jd %td", "lqzjt"},
      {L"%f %Lg", "fF"},       {L"%s %ls %S", "sSS"},     {L"%lc %C", "ww"},            {L"%p %n", "pn"},
      {L"%*.*f", "iif"},       {L"%-5.2s|%+d", "si"},     {L"%I64d %q", "q"},            {L"ends with %", ""},
      {L"%y unknown", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tFormatArgumentKinds(c.format), c.kinds) << tToUTF8(c.format);
}

// A file that is not a catalog is refused as a whole, also as the English
// base with clear: what was in force stays, and the caller learns why.
TEST_F(LocTest, FileThatIsNoCatalogIsRefusedAndChangesNothing) {
  const struct {
    const char* name;
    std::string bytes;
    bool english;
    teLocLoadFault fault;
  } cases[] = {
      {"page.lang", "<html>\n<body>Menus</body>\n</html>\n", true, teLocLoadFault::NotACatalog},
      {"utf16.lang", std::string("\xFF\xFEM\0E\0N\0U\0\t\0x\0\n\0", 16), false, teLocLoadFault::NotACatalog},
      {"picture.lang", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true, teLocLoadFault::NotACatalog},
      {"keys-lower.lang", "menu_file\tFile\n", false, teLocLoadFault::NotACatalog},
      {"Missing.lang", "", true, teLocLoadFault::Unreadable},
      {"empty.lang", "", true, teLocLoadFault::NoTexts},
      {"comments.lang", "# nothing yet\n\n", false, teLocLoadFault::NoTexts},
      {"folder.lang", "", true, teLocLoadFault::Unreadable},
  };
  mkdir(m_dir.file("folder.lang").c_str(), 0755);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fault != teLocLoadFault::Unreadable) testsupport::WriteFile(m_dir.file(c.name), c.bytes);
    teLocLoadFault fault = teLocLoadFault::None;
    EXPECT_FALSE(m_eng.LoadLocStrings(m_dir.wpath() + L"/" + tFromUTF8(c.name), c.english, true, &fault));
    EXPECT_EQ(fault, c.fault);
    EXPECT_EQ(m_eng.FindTranslation("MENU_FILE_NEW"), L"&New\tCtrl+N");
    EXPECT_EQ(m_eng.GetNumEntries(), 7u);
  }
  // One catalog line among others is a catalog: it loads.
  testsupport::WriteFile(m_dir.file("mixed.lang"), "stray words\nDUP\tdritte\n");
  teLocLoadFault fault = teLocLoadFault::Unreadable;
  EXPECT_TRUE(m_eng.LoadLocStrings(m_dir.wpath() + L"/mixed.lang", false, false, &fault));
  EXPECT_EQ(fault, teLocLoadFault::None);
  EXPECT_EQ(m_eng.FindTranslation("DUP"), L"dritte");
}

TEST_F(LocTest, SavedCatalogLoadsBackTheSameAndEnglishIsNeverOverwritten) {
  const std::wstring tricky = L"tab\there\nnew line \\ back \\t literal ünï";
  m_eng.SetLocString("MENU_FILE_NEW", tricky);
  m_eng.SetLocString("DUP", L"#not a comment");
  const std::wstring saved = m_dir.wpath() + L"/Mine.lang";
  ASSERT_TRUE(m_eng.SaveLocStrings(saved, false));

  tcLocalisationEngine back;
  ASSERT_TRUE(back.LoadLocStrings(m_dir.wpath() + L"/English.lang", true, true));
  ASSERT_TRUE(back.LoadLocStrings(saved, false, false));
  EXPECT_EQ(back.FindTranslation("MENU_FILE_NEW"), tricky);
  EXPECT_EQ(back.FindTranslation("DUP"), L"#not a comment");
  EXPECT_EQ(back.FindTranslation("MULTI"), L"line one\nline two");  // not translated: not saved
  EXPECT_EQ(back.GetNumEntries(), m_eng.GetNumEntries());

  const std::string english = testsupport::ReadFile(m_dir.file("English.lang"));
  testsupport::TempDir other;
  const std::wstring refused[] = {m_dir.wpath() + L"/English.lang", m_dir.wpath() + L"/./English.lang",
                                  other.wpath() + L"/ENGLISH.LANG"};
  // The reason is worded in the interface's catalogue.
  const testsupport::tcScopedTranslation german("CATALOG_ENGLISH_NEVER_SAVED", L"%ls wird nie \u00FCberschrieben.");
  for (const std::wstring& path : refused) {
    std::wstring why;
    EXPECT_FALSE(m_eng.SaveLocStrings(path, false, nullptr, &why)) << tToUTF8(path);
    EXPECT_EQ(why, path + L" wird nie \u00FCberschrieben.");
    EXPECT_FALSE(m_eng.SaveLocStrings(path, true)) << tToUTF8(path);
  }
  EXPECT_EQ(testsupport::ReadFile(m_dir.file("English.lang")), english);
  EXPECT_FALSE(m_eng.SaveLocStrings(other.wpath() + L"/no/such/folder/X.lang", false));
}

// The catalogue holds its texts in fewer bytes than the wide texts it hands
// out: every text comes back as it was set, whatever it holds, through each
// way out (the lookup, the entries, a state kept and put back), also a wide
// text with a code unit that is no Unicode scalar, which UTF-8 cannot
// spell.
TEST_F(LocTest, EveryTextComesBackAsItWasSet) {
  const std::wstring texts[] = {
      L"plain ASCII, longer than a short string's own room",
      L"Gr\u00FC\u00DFe \u6F22\u5B57 \U0001F600",
      std::wstring(L"lone ") + wchar_t(0xD800) + L" surrogate",
      std::wstring(1, wchar_t(0xDFFF)),
      std::wstring(L"past Unicode ") + wchar_t(0x110000),
      L"x",
  };
  for (const std::wstring& text : texts) {
    m_eng.SetLocString("MULTI", text);
    EXPECT_EQ(m_eng.FindTranslation("MULTI"), text);
    tsLocEntry e;
    ASSERT_TRUE(m_eng.GetEntry(1, e));
    EXPECT_EQ(e.key, "MULTI");
    EXPECT_EQ(e.wkey, L"MULTI");
    EXPECT_EQ(e.translation, text);
    EXPECT_EQ(e.english, L"line one\nline two");
    const tcLocalisationEngine::tsState kept = m_eng.Save();
    m_eng.SetLocString("MULTI", L"other");
    m_eng.Restore(kept);
    EXPECT_EQ(m_eng.FindTranslation("MULTI"), text);
    EXPECT_EQ(m_eng.GetEntries()[1].translation, text);
  }
  // An English text read from a file comes back as the file spells it,
  // its malformed bytes as U+FFFD, as before.
  testsupport::WriteFile(m_dir.file("Odd.lang"), "ODD\t\xC3\xBC\xFF\xE6\xBC\xA2\n");
  ASSERT_TRUE(m_eng.LoadLocStrings(m_dir.wpath() + L"/Odd.lang", true, false));
  EXPECT_EQ(m_eng.FindTranslation("ODD"), L"\u00FC\uFFFD\u6F22");
  EXPECT_EQ(m_eng.FindEnglish("ODD"), L"\u00FC\uFFFD\u6F22");
}

TEST(LocShippedTest, ShippedEnglishCatalogIsWellFormed) {
  const std::string path = std::string(NOMYRA_SOURCE_DIR) + "/Data/Nomyra/Languages/English.lang";
  const std::string text = testsupport::ReadFile(path);
  ASSERT_FALSE(text.empty());
  size_t keys = 0, pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // The last line may lack a line end; pos then moves past the size and ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    // Stricter than the loader: a line of blanks, which the fixture's catalog contains, would fail
    // here for want of a tab.
    ASSERT_NE(tab, std::string::npos) << line;
    EXPECT_TRUE(tcLocalisationEngine::IsValidKey(line.substr(0, tab))) << line;
    ++keys;
  }
  tcLocalisationEngine eng;
  ASSERT_TRUE(eng.LoadLocStrings(tFromUTF8(path), true, true));
  // The scan counts lines while the engine counts distinct keys, so a repeated key would make the
  // engine's number smaller.
  EXPECT_EQ(eng.GetNumEntries(), keys);  // no key is given twice
}

// The expected text is what stands before /mac/. Without a tab the last separator decides, so
// A/mac/B/mac/C gives A/mac/B. A shortcut after the tab is kept with its label, and nothing before
// the separator gives an empty text.
TEST(PlatformVariantTest, KeepsThisPlatformsPart) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"Open", L"Open"},
      {L"Save/mac/Save…", L"Save"},
      {L"A/mac/B/mac/C", L"A/mac/B"},
      {L"&Open\tCtrl+O/mac/Open\tCmd+O", L"&Open\tCtrl+O"},
      {L"&Open\tCtrl+O/mac/Cmd+O", L"&Open\tCtrl+O"},
      {L"A\tX/mac/B\tY/mac/C", L"A\tX"},
      {L"/mac/Only other", L""},
      {L"Line one\nA/mac/B", L"Line one\nA"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(tProcessPlatformVariant(c.in), c.out) << tToUTF8(c.in);
}

// A translation's markers take the given texts in order whatever kind of
// number the English text had, and a marker with no text left, or of
// another kind, stays as it is: no translation reads past the arguments.
TEST(FormatCatalogTextTest, FillsMarkersInOrderAndNeverReadsPastTheArguments) {
  const struct {
    const wchar_t* text;
    std::initializer_list<std::wstring> args;
    const wchar_t* out;
  } cases[] = {
      {L"Result %d/%d", {L"3", L"12"}, L"Result 3/12"},
      {L"%ls (%ld) %u %S %s", {L"a", L"2", L"3", L"b", L"c"}, L"a (2) 3 b c"},
      {L"%d von %d: %s", {L"1"}, L"1 von %d: %s"},
      {L"100%% %x %.1f %", {L"1"}, L"100% %x %.1f %"},
      {L"no markers", {L"1"}, L"no markers"},
      {L"", {}, L""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, tFormatCatalogText(c.text, c.args)) << tToUTF8(c.text);
}

}  // namespace
