#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "common/Reporters.h"
#include "ExportFixture.h"
#include "export/OnlineExporter.h"
#include "export/OnlineHTML.h"
#include "export/OnlineSearchKeys.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/References.h"
#include "fendcore/props/Properties.h"
#include "support/TestSupport.h"
#include "support/ProgressWindowsDouble.h"
#include "support/ScopedTranslation.h"

namespace {

// A run on a fresh output folder.
struct tsRun {
  // Declared before the exporter, so it is destroyed after it: members go in reverse order, and
  // the exporter is gone before its folder is.
  testsupport::TempDir dir;
  tcOnlineExporter x;
  // The options come by value, so setting the output folder here does not change the caller's
  // copy. A failed Init is reported with EXPECT because the ASSERT macros return from the
  // function, which a constructor does not allow.
  explicit tsRun(tcDocument* doc, SOnlineExportOptions o = SOnlineExportOptions()) {
    o.sOutputFolder = dir.wpath();
    EXPECT_TRUE(x.Init(doc, &o, SExportOptions()));
  }
  // The index counts from 0 while file names count from 1, so File(0) is db0001. An index past the
  // end throws from at().
  std::string File(size_t i) const { return testsupport::ReadFile(tToUTF8(x.Output.GetFilePaths().at(i))); }
  // The files are joined in path order with nothing between them. With relies on each file ending
  // in a newline; otherwise its last line would run into the first line of the next file.
  std::string All() const {
    std::string s;
    for (size_t i = 0; i < x.Output.GetFilePaths().size(); ++i) s += File(i);
    return s;
  }
  // Every statement of the run that contains the text.
  std::vector<std::string> With(const std::string& text) const {
    std::vector<std::string> out;
    std::string all = All();
    // One line counts as one statement. Empty lines are skipped, because compare with "" returns 0
    // for them, and text after the last newline is dropped: "a\n\nb\nc" is looked at as "a" and
    // "b".
    for (size_t start = 0, at; (at = all.find('\n', start)) != std::string::npos; start = at + 1)
      if (all.compare(start, at - start, "") && all.substr(start, at - start).find(text) != std::string::npos)
        out.push_back(all.substr(start, at - start));
    return out;
  }
};

// Switches off the delete, index update and optimise steps, so that a test which counts statements
// or files turns back on just the ones it wants.
SOnlineExportOptions Plain() {
  SOnlineExportOptions o;
  o.bDeleteEntries = false;
  o.bUpdateIndexes = false;
  o.bOptimizeTables = false;
  return o;
}

TEST(OnlineOutput, FilesAreNumberedAndCutAfterTheLimit) {
  // The number is padded to four digits and simply grows wider from 10000 on, without being cut.
  EXPECT_EQ(tcSQLOutputFiles::FileName(1), L"db0001_utf8.sql");
  EXPECT_EQ(tcSQLOutputFiles::FileName(10000), L"db10000_utf8.sql");
  testsupport::TempDir dir;
  tcSQLOutputFiles out;
  ASSERT_TRUE(out.Open(dir.wpath() + L"/sub"));
  const std::string row(100000, 'x');
  // Printf ends each row with a newline, giving 100001 bytes a row. Six rows (600006 bytes) stay
  // in the first file and the seventh starts the second, so the cut falls between rows.
  for (int i = 0; i < 7; ++i) out.Printf("%s", row.c_str());
  out.StartNextFile();
  // Two calls in a row leave an empty file between them: the first opens index 2, the second index
  // 3, where "raw" lands. WriteRaw adds no newline.
  out.StartNextFile();
  out.WriteRaw("raw");
  out.Close();
  ASSERT_EQ(out.GetFilePaths().size(), 4u);
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(out.GetFilePaths()[0])).size(), 6u * 100001);
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(out.GetFilePaths()[1])), row + "\n");
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(out.GetFilePaths()[2])), "");
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(out.GetFilePaths()[3])), "raw");
  EXPECT_FALSE(out.Printf("after close"));
}

// The header is written when a file gets its first content, not when it is opened, so a skipped
// file stays at zero bytes. A file change waits for the end of a statement, even if that takes the
// file past its limit.
TEST(OnlineOutput, EveryFileWithContentStartsWithTheHeaderAndNoStatementIsCut) {
  testsupport::TempDir dir;
  tcSQLOutputFiles out;
  ASSERT_TRUE(out.Open(dir.wpath()));
  out.SetFileHeader("SET NAMES 'utf8mb4';");
  out.StartNextFile();  // the first file stays empty
  // Just under the limit, then a statement in two pieces that crosses it.
  const std::string fill(tcSQLOutputFiles::kFileLimit - 40, 'x');
  out.WriteRaw(fill + "\n");
  // With the fill, its newline and these 24 bytes the content stands 15 bytes below the limit, not
  // counting the header. The 107 bytes of the Printf below then cross it in the middle of the
  // statement. Both pieces must still share a file, and "SELECT 2;" opens the next one.
  out.WriteRaw("INSERT INTO `tl` VALUES(");
  out.Printf("%u,'%s');", 7u, std::string(100, 'y').c_str());
  out.Printf("SELECT 2;");
  out.Close();
  ASSERT_EQ(out.GetFilePaths().size(), 3u);
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(out.GetFilePaths()[0])), "");
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(out.GetFilePaths()[1])),
            "SET NAMES 'utf8mb4';\n" + fill + "\nINSERT INTO `tl` VALUES(7,'" + std::string(100, 'y') + "');\n");
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(out.GetFilePaths()[2])), "SET NAMES 'utf8mb4';\nSELECT 2;\n");
}

// Only Close puts a run's files in place: a run left part way (a caller
// that returns early) is dropped when its object goes, and so is one that
// a new Open starts over, so the folder keeps the earlier run's files.
TEST(OnlineOutput, ARunNotClosedPutsNothingInPlace) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("db0001_utf8.sql"), "earlier run");
  const auto run = [](tcSQLOutputFiles& out, const std::wstring& folder) {
    ASSERT_TRUE(out.Open(folder));
    out.Printf("SELECT 1;");
    out.StartNextFile();
    out.Printf("SELECT 2;");
    std::wstring error;
    ASSERT_TRUE(out.AddBesideFiles(L"styles.css", "body {}", error)) << tToUTF8(error);
  };
  {
    tcSQLOutputFiles out;
    run(out, dir.wpath());
  }
  EXPECT_EQ("earlier run", testsupport::ReadFile(dir.file("db0001_utf8.sql")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("db0002_utf8.sql")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("styles.css")));
  tcSQLOutputFiles out;
  run(out, dir.wpath());
  ASSERT_TRUE(out.Open(dir.wpath()));
  out.Printf("SELECT 3;");
  out.Close();
  EXPECT_EQ("SELECT 3;\n", testsupport::ReadFile(dir.file("db0001_utf8.sql")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("db0002_utf8.sql"))) << "the run started over was put in place";
  EXPECT_FALSE(std::filesystem::exists(dir.file("styles.css")));
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    entries += e.path().filename().string()[0] == '.';
  EXPECT_EQ(0u, entries) << "a temporary was left";
}

TEST(OnlineOutput, TablePrefixKeepsOnlyNameCharacters) {
  EXPECT_EQ(tCleanOnlineTablePrefix(L"my 'dict' "), L"mydict");
  // Quotes, backquote, blanks, punctuation, line breaks and the accented letter are all dropped,
  // while the plain letters between them close up. What is left can stand inside a backquoted
  // table name.
  EXPECT_EQ(tCleanOnlineTablePrefix(L"x`; DROP TABLE y;--\r\n\"t\u00e9"), L"xDROPTABLEyt");
  tsTermbaseFixture f;
  SOnlineExportOptions o = Plain();
  o.sTablePrefix = L"my 'dict' ";
  o.bDropTables = true;
  tsRun run(&f.doc, o);
  run.x.ExportFirst();
  run.x.Output.Close();
  // The table suffix is appended to the cleaned prefix before quoting: "mydict" and "i" give
  // `mydicti`.
  EXPECT_EQ(run.x.GetQuotedTableName("i"), "`mydicti`");
  EXPECT_NE(run.All().find("DROP TABLE IF EXISTS `mydicti`;"), std::string::npos);
}

TEST(OnlineOutput, CreateStatementsCarryTheTableOptions) {
  struct {
    const wchar_t *charset, *collation;
    std::string options;
  } cases[] = {
      {L"utf8mb4", L"utf8mb4_general_ci", " DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci"},
      {L"", L"", ""},
      {L"", L"latin1_bin", " COLLATE=latin1_bin"},
  };
  // Charset and collation are independent: an empty value leaves out its own clause and keeps the
  // other. The connection charset is separate again, and an empty sCharset still gives a header
  // with 'utf8'.
  for (const auto& c : cases) {
    tsTermbaseFixture f;
    SOnlineExportOptions o = Plain();
    o.bCreateTables = true;
    o.sTableCharset = c.charset;
    o.sTableCollation = c.collation;
    o.sCharset = L"";
    tsRun run(&f.doc, o);
    run.x.ExportFirst();
    run.x.Output.Close();
    const std::vector<std::string> creates = run.With("CREATE TABLE");
    // Statements come back in the order written, so index 0 is the search index table and index 7
    // the entry table.
    ASSERT_EQ(creates.size(), 8u);
    EXPECT_EQ(creates[0], "CREATE TABLE if not exists `ti` (s VARCHAR(255) NOT NULL, entry_id INT UNSIGNED, score INT "
                          "UNSIGNED, title INT UNSIGNED, subelem_id INT UNSIGNED, INDEX(s), INDEX(title), "
                          "INDEX(entry_id), INDEX(score))" +
                              c.options + " COMMENT='Main search index';");
    EXPECT_EQ(creates[7], "CREATE TABLE if not exists `te` (entry_id INT UNSIGNED NOT NULL, html MEDIUMTEXT NOT NULL, "
                          "headword TEXT NOT NULL, PRIMARY KEY(entry_id))" +
                              c.options + ";");
    // The first 18 characters are the header line with its newline, so "CR" shows that the first
    // CREATE follows it directly.
    EXPECT_EQ(run.File(0).substr(0, 20), "SET NAMES 'utf8';\nCR");
  }
}

TEST(OnlineOutput, SeveralLanguageConfigurationsNameTheirEntryTables) {
  tsTermbaseFixture f;
  SOnlineExportOptions o = Plain();
  o.bDropTables = o.bCreateTables = o.bDeleteEntries = true;
  o.nEntryIDBase = 10000000;
  // A batch as large as the whole ID range gives a single delete range. Each entry table is then
  // named exactly three times: in its DROP, its CREATE and its DELETE.
  o.nBatchSize = 10000000;
  o.LanguageConfigs.resize(3);
  tsRun run(&f.doc, o);
  run.x.ExportFirst();
  run.x.Output.Close();
  for (const char* e : {"`te0`", "`te1`", "`te2`"}) EXPECT_EQ(run.With(e).size(), 3u) << e;
  EXPECT_TRUE(run.With("`te`").empty());
}

// The deletes cover the IDs from the base up to, but not including, base + 9999999. A batch of
// 50000 splits that into 200 ranges, the last one cut short at 19999998; a larger batch than the
// range still gives one. Batches of 0 and 5000 both end up as steps of 10000, hence 1000 ranges.
// The index table uses an inclusive BETWEEN and the entry table a half-open comparison, so
// 19999998 and "<19999999" mark the same end.
TEST(OnlineOutput, DeleteRangesFollowTheBatchSize) {
  struct {
    int base, batch;
    size_t ranges;
    std::string firstI, lastI, lastE;
  } cases[] = {
      {10000000, 10000000, 1, "BETWEEN 10000000 AND 19999998", "BETWEEN 10000000 AND 19999998",
       "(entry_id>=10000000) AND (entry_id<19999999)"},
      {10000000, 20000000, 1, "BETWEEN 10000000 AND 19999998", "", ""},
      {10000000, 50000, 200, "BETWEEN 10000000 AND 10049999", "BETWEEN 19950000 AND 19999998",
       "(entry_id>=19950000) AND (entry_id<19999999)"},
      {0, 0, 1000, "BETWEEN 0 AND 9999", "BETWEEN 9990000 AND 9999998", ""},
      {0, 5000, 1000, "BETWEEN 0 AND 9999", "", ""},
      // Near the top of the unsigned IDs nothing wraps: no ranges at all.
      {-1, 50000, 0, "", "", ""},
      {(int)4284967296u, 10000000, 1, "BETWEEN 4284967296 AND 4294967294", "",
       "(entry_id>=4284967296) AND (entry_id<4294967295)"},
  };
  // The base is an int read as unsigned: -1 becomes 4294967295, where adding the range would
  // overflow, so no delete is written. 4284967296 is the highest base that still fits, since
  // adding 9999999 gives exactly 4294967295.
  for (const auto& c : cases) {
    tsTermbaseFixture f;
    SOnlineExportOptions o = Plain();
    o.bDeleteEntries = true;
    o.nEntryIDBase = c.base;
    o.nBatchSize = c.batch;
    tsRun run(&f.doc, o);
    run.x.ExportFirst();
    run.x.Output.Close();
    const std::vector<std::string> i = run.With("DELETE FROM `ti`");
    const std::vector<std::string> e = run.With("DELETE FROM `te`");
    ASSERT_EQ(i.size(), c.ranges) << c.base << "/" << c.batch;
    ASSERT_EQ(e.size(), c.ranges);
    // With no ranges both vectors are empty, and front() and back() below would be undefined.
    if (!c.ranges) continue;
    EXPECT_NE(i.front().find(c.firstI), std::string::npos) << i.front();
    if (!c.lastI.empty()) EXPECT_NE(i.back().find(c.lastI), std::string::npos) << i.back();
    if (!c.lastE.empty()) EXPECT_NE(e.back().find(c.lastE), std::string::npos) << e.back();
    // Eight statements per range, each further delete in a file of its own.
    EXPECT_EQ(run.x.Output.GetFilePaths().size(), 8 * c.ranges + 1);
  }
}

TEST(OnlineSearchKeys, ScoresFollowFrequencyAndPlace) {
  tsTermbaseFixture f;
  tcEntry* e = f.Add(f.en, L"dog (n.)");
  SOnlineExportOptions o;
  tcStopWordSet stop{L"the", L"to"};
  // Collects the scores per word in the order of the set, which the expected lists show as highest
  // first. A word may occur several times with different scores. Without a settings pointer the
  // default options apply.
  auto keys = [&](const std::wstring& text, bool headword, const tcNode* node = nullptr,
                  const tcAttribute* a = nullptr, SOnlineExportOptions* settings = nullptr) {
    tcSearchKeySet set;
    AddSearchKeys(&f.doc, e, 7, node, a, text, set, settings ? *settings : o, stop, headword);
    std::map<std::wstring, std::vector<int>> out;
    for (const SearchKey& k : set) out[k.sWord].push_back(k.nScore);
    return out;
  };
  typedef std::map<std::wstring, std::vector<int>> M;
  EXPECT_EQ(keys(L"dog (n.)", true, e, f.hw), (M{{L"dog (n.)", {100}}, {L"dog", {100, 58}}}));
  // The whole phrase scores 100, and each of its words is stored twice, at 92 and at 58. In "dog
  // (n.)" above, the word left after dropping the bracketed part scores 100 like a full headword.
  EXPECT_EQ(keys(L"red fox", true), (M{{L"red fox", {100}}, {L"red", {92, 58}}, {L"fox", {92, 58}}}));
  EXPECT_EQ(keys(L"water water water well-known well-known well-known a b c d", false)[L"water"],
            (std::vector<int>{65}));
  const M text = keys(L"x water water water well-known well-known well-known b c d", false);
  EXPECT_EQ(text.at(L"well-known"), (std::vector<int>{65}));
  // The parts of a hyphenated word become keys of their own, two points below the full word.
  EXPECT_EQ(text.at(L"well"), (std::vector<int>{63}));
  EXPECT_EQ(text.at(L"known"), (std::vector<int>{63}));
  // Stop words only from the lemma sign of the entry element.
  EXPECT_EQ(keys(L"the cat", false).count(L"the"), 0u);
  EXPECT_EQ(keys(L"the cat", false, e, f.def).count(L"the"), 0u);
  EXPECT_EQ(keys(L"the cat", true, e, f.hw).at(L"the"), (std::vector<int>{92, 58}));
  EXPECT_TRUE(keys(L"", true).empty());
  SOnlineExportOptions prefixed;
  prefixed.Prefixes = {L"to "};
  // Stripping the prefix "to " makes "call" count as a full phrase at 100, besides its scores of
  // 92 and 58 as a single word.
  EXPECT_EQ(keys(L"to call", true, nullptr, nullptr, &prefixed).at(L"call"), (std::vector<int>{100, 92, 58}));
  // Raising the minimum to 96 drops the 92 and 58 keys and keeps the two at 100. The lambda takes
  // the settings by pointer, so the next call sees the change.
  prefixed.nMinScorePercent = 96;
  EXPECT_EQ(keys(L"to call", true, nullptr, nullptr, &prefixed), (M{{L"to call", {100}}, {L"call", {100}}}));
}

TEST(OnlineText, FullTextAndEscaping) {
  // Words are lowercased and padded with underscores to four characters, the lone digit is
  // dropped, and the result begins and ends with a space. An inner hyphen counts towards the
  // length, so "a-b" becomes "a-b_".
  EXPECT_EQ(tNormaliseFullText(L"A cat's 2 toys."), L" a___ cat_ s___ toys ");
  EXPECT_EQ(tNormaliseFullText(L"Up-to-date+more"), L" up-to-date more ");
  EXPECT_EQ(tNormaliseFullText(L"X yy, zzz\r\nwwww a-b"), L" x___ yy__ zzz_ wwww a-b_ ");
  // A hyphen at the end of a word is dropped, middle dots vanish without splitting the word, and
  // an underscore in the source separates words.
  EXPECT_EQ(tNormaliseFullText(L"well- known \u00B7dot\u00B7s (a_b) [c]"), L" well known dots a___ b___ c___ ");
  // Quotes and backslashes are both doubled; the C++ literals show each backslash twice again.
  EXPECT_EQ(EscapeSQLText(L"it's a\\b"), L"it''s a\\\\b");
  EXPECT_EQ(tStripOnlineMarkupCodes(L"%bdog%b%nhouse"), L"dog house");
}

// A dictionary of three sections with a few entries each, published whole.
struct tsPublished {
  tsTermbaseFixture f;
  tcEntry *a = nullptr, *b = nullptr, *c = nullptr;
  // Builds two English entries, one German and one French. The plus sign, homonym number, quote
  // and backslash are there to test title clean-up and SQL escaping, and the reference from a to b
  // yields a link and reference rows.
  tsPublished() {
    f.doc.GetDictionary()->AddLanguage(L"French");
    a = f.Add(f.en, L"dog+house");
    a->SetHomNum(2);
    b = f.Add(f.en, L"it's a\\b", nullptr, L"water well");
    c = f.Add(f.de, L"Hund");
    f.Add(f.doc.GetSection(2), L"chien");
    // The cast is unchecked, so element 6 of the fixture's DTD has to be the references element.
    tcReferences* r = static_cast<tcReferences*>(f.doc.AllocateElement(f.doc.GetDTD()->GetElementByID(6)));
    a->AddChildLast(r);
    r->AddRefEntry(b, 0);
    f.set->GetOrder().AddElementOrderChild(4, 6);
  }
};

TEST(OnlineSection, EntryRowsTitlesAndReferencePairs) {
  tsPublished p;
  SOnlineExportOptions o = Plain();
  o.nEntryIDBase = 500;
  o.nTitleID = 5;
  tsRun run(&p.f.doc, o);
  // Set after Init but before ExportSections. The title ID then moves on by one per section, from
  // 5 to 8 after three sections.
  p.f.doc.GetProperties()->SetBool(L"OnlinePublishing", L"AutoIncrementTitleIDForEachSection", true);
  ASSERT_EQ(run.x.ExportSections(&p.f.doc), 1);
  run.x.Output.Close();
  EXPECT_EQ(run.x.CurrentTitleID, 8);
  const std::vector<std::string> rows = run.With("INSERT INTO `te` VALUES");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_NE(rows[0].find("VALUES (500,'"), std::string::npos);
  // The entry title loses the plus sign and gains the homonym number, whereas the term list
  // further down keeps "dog+house" as typed.
  EXPECT_NE(rows[0].find("','doghouse 2');"), std::string::npos) << rows[0];
  // The link carries the exported ID of the target: b is the second entry, so 500 + 1.
  EXPECT_NE(rows[0].find("<a href=\"index.php?qi=501\">"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("','it''s a\\\\b');"), std::string::npos) << rows[1];
  for (const std::string& r : rows) EXPECT_EQ(r.find('\r'), std::string::npos);
  // One reference gives two rows, one for each direction, although only a refers to b.
  EXPECT_EQ(run.With("INSERT INTO `tr` VALUES"),
            (std::vector<std::string>{"INSERT INTO `tr` VALUES(500,501);", "INSERT INTO `tr` VALUES(501,500);"}));
  // Title IDs 5, 6 and 7 for the three sections, in the index and the list.
  const std::vector<std::string> list = run.With("INSERT INTO `tl` VALUES(");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], "INSERT INTO `tl` VALUES(500,500,1,'dog+house',5);");
  EXPECT_EQ(list[1], "INSERT INTO `tl` VALUES(501,501,1,'it''s a\\\\b',5);");
  EXPECT_EQ(list[2], "INSERT INTO `tl` VALUES(502,502,2,'Hund',6);");
  EXPECT_EQ(list[3], "INSERT INTO `tl` VALUES(503,503,3,'chien',7);");
  // The values follow the columns of the index table: word, entry, score, title and subelement.
  EXPECT_NE(run.All().find("('chien',503,100,7,0)"), std::string::npos);
  EXPECT_NE(run.All().find("INSERT INTO `tf` VALUES(503,' chien ',7);"), std::string::npos);
  EXPECT_TRUE(testsupport::ReadFile(run.dir.file("styles.css")).find(".Lemma_Definition") == std::string::npos);
}

TEST(OnlineSection, SearchRowsShareStatementsUnderFourHundredBytes) {
  tsTermbaseFixture f;
  f.Add(f.en, L"alpha beta");
  f.Add(f.en, L"gamma");
  // Cut to the column's 255 characters, still more than 400 bytes.
  f.Add(f.en, std::wstring(300, L'\u017E'));
  tsRun run(&f.doc, Plain());
  ASSERT_EQ(run.x.ExportSections(&f.doc), 1);
  run.x.Output.Close();
  const std::vector<std::string> index = run.With("INSERT INTO `ti` VALUES");
  ASSERT_GE(index.size(), 2u);
  const std::string cut = tToUTF8(std::wstring(255, L'\u017E'));
  size_t rows = 0, oversized = 0;
  for (const std::string& s : index) {
    // Every row opens one bracket and none of the headwords contains any, so counting brackets
    // counts rows.
    const size_t n = std::count(s.begin(), s.end(), '(');
    if (s.find("('" + cut + "'") != std::string::npos) {
      EXPECT_EQ(s.find(cut + "\u017E"), std::string::npos) << "cut to 255 characters";
      EXPECT_GT(s.size(), 400u);
      EXPECT_EQ(n, 1u) << "an oversized row stands alone";
      ++oversized;
    } else {
      EXPECT_LT(s.size() + 0, 400u);
    }
    rows += n;
  }
  // Phrase, words of both entries of two words and of one: every key once.
  EXPECT_NE(index[0].find("('alpha beta',0,100,1,0),"), std::string::npos) << index[0];
  EXPECT_NE(index[0].find("('gamma',1,100,1,0)"), std::string::npos) << index[0];
  EXPECT_GE(rows, 8u);
  EXPECT_GE(oversized, 1u);
}

// A publish run writes the entries as the user at work sees them: a field
// he may not see (the note, or the headword) is on no page, in no title,
// search key, list of headwords or full text, while the field beside it
// is; published by a user who may see it, or from a document without
// users, it is in all of them.
TEST(OnlineSection, AFieldTheUserMayNotSeeIsNotPublished) {
  tsTermbaseFixture f;
  f.Add(f.en, L"overdraft", nullptr, nullptr, L"hushhush");
  const struct {
    const char* what;
    const tcAttribute* field;
    const char *hidden, *beside;
  } cases[] = {{"the note hidden", f.note, "hushhush", "overdraft"}, {"the headword hidden", f.hw, "overdraft", "hushhush"}};
  for (const auto& c : cases)
    for (const auto who : testsupport::kFieldViewers) {
      SCOPED_TRACE(std::string(c.what) + ", " + tToUTF8(testsupport::FieldViewerName(who)));
      testsupport::LogOnAsFieldViewer(f.doc, who, f.lemma->GetID(), c.field->GetID());
      SOnlineExportOptions o = Plain();
      o.bGenerateTableFullText = true;
      tsRun run(&f.doc, o);
      ASSERT_EQ(run.x.ExportSections(&f.doc), 1);
      run.x.Output.Close();
      const bool shown = who != testsupport::teFieldViewer::MayNotSeeIt;
      for (const char* table : {"INSERT INTO `te` VALUES", "INSERT INTO `ti` VALUES", "INSERT INTO `tf` VALUES"}) {
        std::string rows;
        for (const std::string& r : run.With(table)) rows += r + "\n";
        EXPECT_NE(rows.find(c.beside), std::string::npos) << table << ": " << rows;
        EXPECT_EQ(rows.find(c.hidden) != std::string::npos, shown) << table << ": " << rows;
      }
      EXPECT_EQ(run.All().find(c.hidden) != std::string::npos, shown) << run.All();
    }
  testsupport::LogOnAsFieldViewer(f.doc, testsupport::teFieldViewer::NoUsers, 0, 0);
}

// A progress window that cancels once the given text shows up.
std::wstring g_sCancelOn;
// The text to wait for is a global because the factory is a plain function without arguments. It
// must be set before the run: find returns 0 for an empty text, which would cancel at the first
// Update.
class tcCancellingWindow : public tcProgressWindow {
 public:
  void Show(const std::wstring&, const std::wstring&, int, int) override {}
  // Returning false is the request to cancel.
  bool Update(int, const std::wstring& message) override { return message.find(g_sCancelOn) == std::wstring::npos; }
};
tcProgressWindow* MakeCancellingWindow() { return new tcCancellingWindow; }

// A progress window that keeps every text it was shown.
std::vector<std::wstring> g_aShownProgress;
class tcRecordingWindow : public tcProgressWindow {
 public:
  void Show(const std::wstring&, const std::wstring&, int, int) override {}
  bool Update(int, const std::wstring& message) override {
    g_aShownProgress.push_back(message);
    return true;
  }
};
tcProgressWindow* MakeRecordingWindow() { return new tcRecordingWindow; }

// The run's progress says how far it is in the catalogue's words.
TEST(OnlineSection, ProgressIsInTheTranslationsWords) {
  tsPublished p;
  testsupport::tcScopedTranslation german;
  for (const char* key : {"ONLINE_PROGRESS_REFERENCES", "ONLINE_PROGRESS_FORWARD_INDEX", "ONLINE_PROGRESS_FULL_INDEX",
                          "ONLINE_PROGRESS_ENTRY_LIST"})
    german.Set(key, L"<Schritt %d von %d>");
  german.Set("ONLINE_PROGRESS_ENTRIES", L"<Eintr\u00E4ge, Ansicht %d/%d: %d/%d [%d]>");
  g_aShownProgress.clear();
  {
    tcScopedProgressWindows recording(&MakeRecordingWindow);
    tsRun run(&p.f.doc, Plain());
    EXPECT_EQ(run.x.ExportSections(&p.f.doc), 1);
  }
  const auto shown = [](const std::wstring& part) {
    return std::any_of(g_aShownProgress.begin(), g_aShownProgress.end(),
                       [&](const std::wstring& t) { return t.find(part) != std::wstring::npos; });
  };
  EXPECT_TRUE(shown(L"<Eintr\u00E4ge, Ansicht 1/1: 1/1 [0]>"));
  EXPECT_FALSE(shown(L"Generating"));
  g_aShownProgress.clear();
}

TEST(OnlineSection, CancelInTheSecondSectionRestoresTheEntryColour) {
  tsPublished p;
  tcStyleElement* entryStyle = p.f.set->FindElementStyle(4);
  ASSERT_TRUE(entryStyle);
  entryStyle->SetColourB(L"FFEE00");
  tcScopedProgressWindows cancelling(&MakeCancellingWindow);
  // The English section has two entries and counts to 2/2, so this message first appears in the
  // German section, when one section is already done.
  g_sCancelOn = L"Generating entries [view 1/1]: 1/1";  // the German section has one entry
  tsRun run(&p.f.doc, Plain());
  const int result = run.x.ExportSections(&p.f.doc);
  // A cancelled run returns 0, where a completed one returns 1. The entry colour must be back even
  // though the export stopped halfway.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(entryStyle->GetColourB(), L"FFEE00");
  EXPECT_EQ(run.x.CurrentTitleID, 1);
}

// A run into a folder of an earlier run's files, replaced as the user
// agreed, leaves this run's set alone: the earlier run's SQL files of later
// numbers and its archives go, the user's other files stay.
TEST(OnlineRun, AReplacingRunLeavesNoFileOfTheEarlierRunsSet) {
  tsPublished p;
  tcServiceDoubles doubles;
  testsupport::TempDir dir;
  for (const char* name : {"db0001_utf8.sql", "db0001_utf8.sql.zip", "db0042_utf8.sql", "db0042_utf8.sql.zip",
                           "styles.css", "notes.txt"})
    testsupport::WriteFile(dir.file(name), "earlier run");
  SOnlineExportOptions o = Plain();
  o.sOutputFolder = dir.wpath();
  doubles.messages->answers = {wxYES};
  ASSERT_EQ(tExport_Online(&p.f.doc, SExportOptions(), &o, tMessagesReporter()), 1);
  std::vector<std::string> expected;
  for (uint32_t n = 1; n <= 3; ++n) expected.push_back(tToUTF8(tcSQLOutputFiles::FileName(n)));
  const std::vector<std::string> names = testsupport::FolderNames(dir.path());
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3), expected);
  EXPECT_EQ(std::count(names.begin(), names.end(), "db0042_utf8.sql"), 0);
  for (const std::string& name : names) EXPECT_EQ(name.find(".zip"), std::string::npos) << name;
  EXPECT_EQ(testsupport::ReadFile(dir.file("notes.txt")), "earlier run");
  EXPECT_NE(testsupport::ReadFile(dir.file("styles.css")), "earlier run");
  EXPECT_NE(testsupport::ReadFile(dir.file("db0001_utf8.sql")), "earlier run");
}

// Agreeing to replace the earlier run's files lets the run remove those it
// does not write again, but not one that is a document open in this
// program or in another: that file stays and the user is told which and
// why, while the rest of the earlier run's files go.
TEST(OnlineRun, AnEarlierRunsFileThatIsAnOpenDocumentIsNotRemoved) {
  tsPublished p;
  tcServiceDoubles doubles;
  testsupport::TempDir dir;
  for (const char* name : {"db0042_utf8.sql", "db0043_utf8.sql", "db0044_utf8.sql"})
    testsupport::WriteFile(dir.file(name), "earlier run");
  tcDocumentLock here;
  ASSERT_TRUE(here.Acquire(tFromUTF8(dir.file("db0042_utf8.sql"))));
  testsupport::WriteFile(tToUTF8(tcDocumentLock::LockPathFor(tFromUTF8(dir.file("db0043_utf8.sql")))),
                         "elsewhere.example\n4242\nanna\n");
  SOnlineExportOptions o = Plain();
  o.sOutputFolder = dir.wpath();
  doubles.messages->answers = {wxYES};
  ASSERT_EQ(tExport_Online(&p.f.doc, SExportOptions(), &o, tMessagesReporter()), 1);
  EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("db0044_utf8.sql"))));
  const struct {
    const char* name;
    const wchar_t* refusal;  // after "The file <path> is "
  } kept[] = {
      {"db0042_utf8.sql", L"a document open in this program."},
      {"db0043_utf8.sql", L"a document open in another program (anna on elsewhere.example (process 4242))."},
  };
  for (const auto& k : kept) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(testsupport::ReadFile(dir.file(k.name)), "earlier run");
    const std::wstring told = L"The file " + tFromUTF8(dir.file(k.name)) + L" is " + k.refusal +
                              L" The export leaves it as it is and writes the other files.";
    EXPECT_EQ(1, std::count_if(doubles.messages->shown.begin(), doubles.messages->shown.end(),
                               [&](const auto& m) { return m.text == told; }))
        << tToUTF8(told);
  }
}

// A document open in this program under a name the run writes is never
// replaced. The style sheet is left out and the run writes the rest; an SQL
// command file fails the run, which puts none of its files in place. Each
// is told once, naming the file and why.
TEST(OnlineRun, AFileItWritesThatIsAnOpenDocumentIsNotReplaced) {
  const struct {
    const char* name;
    int result;
    const wchar_t* tail;
  } cases[] = {
      {"styles.css", 1, L" The export leaves it as it is and writes the other files."},
      {"db0001_utf8.sql", -1, L" The export leaves it as it is and puts none of its files in place."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tsPublished p;
    tcServiceDoubles doubles;
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.file(c.name), "open document");
    tcDocumentLock here;
    ASSERT_TRUE(here.Acquire(tFromUTF8(dir.file(c.name))));
    SOnlineExportOptions o = Plain();
    o.sOutputFolder = dir.wpath();
    doubles.messages->answers = {wxYES};  // replace the earlier run's files
    EXPECT_EQ(tExport_Online(&p.f.doc, SExportOptions(), &o, tMessagesReporter()), c.result);
    EXPECT_EQ(testsupport::ReadFile(dir.file(c.name)), "open document");
    const std::wstring refusal =
        L"The file " + tFromUTF8(dir.file(c.name)) + L" is a document open in this program." + c.tail;
    EXPECT_EQ(1, std::count_if(doubles.messages->shown.begin(), doubles.messages->shown.end(),
                               [&](const auto& m) { return m.text.find(refusal) != std::wstring::npos; }))
        << tToUTF8(refusal);
    const bool sqlWritten = tFileExists(tFromUTF8(dir.file("db0002_utf8.sql")));
    EXPECT_EQ(sqlWritten, c.result == 1);
  }
}

// A run cancelled part way puts none of its files in place: an earlier
// run's SQL files and style sheet stay as they were, and a fresh folder
// gets none (a part of the document's statements, loaded by hand, would
// delete the published entries and publish only some of them again).
TEST(OnlineRun, ACancelledRunLeavesTheFolderAsItWas) {
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "an earlier run's files" : "a fresh folder");
    tsPublished p;
    tcServiceDoubles doubles;
    testsupport::TempDir dir;
    if (earlier)
      for (const char* name : {"db0001_utf8.sql", "db0002_utf8.sql", "styles.css"})
        testsupport::WriteFile(dir.file(name), "earlier run");
    const std::vector<std::string> before = testsupport::FolderNames(dir.path());
    SOnlineExportOptions o = Plain();
    o.sOutputFolder = dir.wpath();
    doubles.messages->answers = {wxYES};  // replace the earlier run's files
    tcScopedProgressWindows cancelling(&MakeCancellingWindow);
    g_sCancelOn = L"Generating entries [view 1/1]: 1/1";  // in the second section
    EXPECT_EQ(tExport_Online(&p.f.doc, SExportOptions(), &o, tMessagesReporter()), 0);
    EXPECT_EQ(testsupport::FolderNames(dir.path()), before);
    for (const std::string& name : before) EXPECT_EQ(testsupport::ReadFile(dir.file(name)), "earlier run") << name;
  }
  g_sCancelOn.clear();
}

TEST(OnlineHTML, MediaAndLinksAreSiteMarkupAndInert) {
  SOnlineExportOptions o;
  // Each call gets a fresh generator, so no output carries over. The lambdas passed in capture
  // nothing, which lets them convert to a plain function pointer.
  auto render = [](const SOnlineExportOptions& s, void (*write)(tcOnlineGenerator&)) {
    tcOnlineGenerator g(s);
    write(g);
    return g.GetOutput();
  };
  EXPECT_EQ(render(o, [](tcOnlineGenerator& g) { g.WriteSoundFile(L"a.mp3"); }),
            "<audio controls controlsList=\"nodownload\"><source src=\"a.mp3\" type=\"audio/mpeg\"></audio>");
  SOnlineExportOptions bare = o;
  bare.bAudioTagControls = bare.bAudioTagNoDownload = false;
  EXPECT_EQ(render(bare, [](tcOnlineGenerator& g) { g.WriteSoundFile(L"a.mp3"); }),
            "<audio><source src=\"a.mp3\" type=\"audio/mpeg\"></audio>");
  SOnlineExportOptions speaker = o;
  speaker.bAudioTag = false;
  EXPECT_EQ(render(speaker, [](tcOnlineGenerator& g) { g.WriteSoundFile(L"a.mp3"); }),
            "<img onclick=\"tPlaySound(this,'tSndElem','sound.php?file=a.mp3');\" class=\"snd_normal\" border=0 "
            "src=\"/shared/speaker.gif\" width=16 height=14>");
  const std::string hostile = render(speaker, [](tcOnlineGenerator& g) { g.WriteSoundFile(L"x');alert(1);//\"><b>.mp3"); });
  EXPECT_EQ(hostile.find("<b>"), std::string::npos);
  // First and last match are the same, so the sequence that ends the script call occurs once. The
  // one inside the file name has been percent-encoded.
  EXPECT_EQ(hostile.find("');"), hostile.rfind("');"));
  EXPECT_NE(hostile.find("sound.php?file=x%27%29%3Balert%281%29%3B%2F%2F%22%3E%3Cb%3E.mp3"), std::string::npos);
  const std::string img = render(o, [](tcOnlineGenerator& g) { g.WriteImageFile(L"\"><script>.png"); });
  // In an image source the name is escaped as HTML entities, unlike the percent-encoding used for
  // the sound query.
  EXPECT_EQ(img, "<img class=\"plov\" src=\"&quot;&gt;&lt;script&gt;.png\" border=\"0\">");
  SOnlineExportOptions images = o;
  images.sOverridePathImages = L"https://img.example.com/data/images/";
  EXPECT_EQ(render(images, [](tcOnlineGenerator& g) {
              // The override path takes the place of the media folder: "Media" does not appear in
              // the result.
              g.SetMediaFolder(L"Media");
              g.WriteImageFile(L"p.png");
            }),
            "<img class=\"plov\" src=\"https://img.example.com/data/images/p.png\" border=\"0\">");

  tsTermbaseFixture f;
  tcEntry* target = f.Add(f.en, L"target");
  std::map<uint32_t, uint32_t> ids{{target->GetID(), 1234}};
  tcOnlineGenerator g(o);
  // The generator works on the caller's map, so the map must outlive it. That is also why clearing
  // the map below makes the same link fail.
  g.SetEntryIDMap(&ids);
  EXPECT_TRUE(g.BeginHyperlink(target));
  g.EndHyperlink();
  EXPECT_EQ(g.GetOutput(), "<a href=\"index.php?qi=1234\"></a>");
  ids.clear();
  EXPECT_FALSE(g.BeginHyperlink(target));
}

}  // namespace

namespace {

TEST(OnlineSection, TermbaseTitlesAndSortedTermListFromTheTermFields) {
  tsTermbaseFixture f;
  tcDTD* dtd = f.doc.GetDTD();
  dtd->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
  // Headword and definition both become term fields. This has to happen before tsRun is built,
  // since its Init already settles whether the document is a term document.
  dtd->FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(f.lemma->GetID(), f.hw->GetID()));
  dtd->FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(f.lemma->GetID(), f.def->GetID()));
  ASSERT_TRUE(tIsTermDocument(&f.doc));
  f.Add(f.en, L"zebra", nullptr, L"animal");
  f.Add(f.en, L"apple", nullptr, L"fruit");
  SOnlineExportOptions o = Plain();
  o.nEntryIDBase = 10;
  o.sEntryIDQuery = L"@Definition";  // not a number: every entry gets 0
  tsRun run(&f.doc, o);
  ASSERT_TRUE(run.x.Options.bIsTermDocument);
  ASSERT_EQ(run.x.ExportSections(&f.doc), 1);
  run.x.Output.Close();
  // The counter moves on by one per entry from 10, even though the ID query made every written
  // entry ID 0.
  EXPECT_EQ(run.x.NextEntryID, 12u);
  const std::vector<std::string> rows = run.With("INSERT INTO `te` VALUES");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0].find("VALUES (0,"), std::string::npos);
  // The title joins both term fields with a slash, and "apple" comes first although "zebra" was
  // added first.
  EXPECT_NE(rows[0].find("','apple / fruit');"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("','zebra / animal');"), std::string::npos) << rows[1];
  // Two entries with two term fields give four rows. The first value runs on from the base, the
  // third is the number of the term field, and the terms are sorted within each field.
  EXPECT_EQ(run.With("INSERT INTO `tl` VALUES("),
            (std::vector<std::string>{"INSERT INTO `tl` VALUES(10,0,1,'apple',1);",
                                      "INSERT INTO `tl` VALUES(11,0,1,'zebra',1);",
                                      "INSERT INTO `tl` VALUES(12,0,2,'animal',1);",
                                      "INSERT INTO `tl` VALUES(13,0,2,'fruit',1);"}));
  // The term fields are headwords of the search index.
  EXPECT_NE(run.All().find("('animal',0,100,1,0)"), std::string::npos);
}

TEST(OnlineRun, DecliningThePublishQuestionWritesNothingAndRestoresTheStyleSet) {
  tsTermbaseFixture f;
  f.doc.AddStyleSet(new tcStyles(L"Web"));
  f.Add(f.en, L"bank");
  tcServiceDoubles doubles;
  testsupport::TempDir dir;
  SOnlineExportOptions o;
  o.sOutputFolder = dir.wpath() + L"/out";
  o.sPublishURL = L"https://publish.example.org/r.php";
  o.sStyleSet = L"Web";
  o.bCreateTables = true;
  o.sTablePrefix = L"my 'dict' ";
  doubles.messages->answers = {wxYES, wxNO};
  EXPECT_EQ(tExport_Online(&f.doc, SExportOptions(), &o, tMessagesReporter()), 0);
  ASSERT_EQ(doubles.messages->asked.size(), 2u);
  const std::wstring& first = doubles.messages->asked[0].text;
  EXPECT_EQ(first.find(L"You are about to upload/publish this database to:\r\n\r\nURL: https://publish.example.org/r.php"
                       L"\r\nTable prefix: mydict\r\nTitle ID [base]: 1\r\nEntry ID [base]: 0\r\n"),
            0u)
      << tToUTF8(first);
  EXPECT_NE(first.find(L"\r\nRecreate tables: ON\r\n!!!!!!!!!!!!!!!!!!\r\nWARNING: The DropTables"), std::wstring::npos);
  EXPECT_EQ(doubles.messages->asked[1].text.find(L"!!!!!!!!!!!!!!!!!!\r\nWARNING:"), 0u);
  EXPECT_EQ(f.doc.GetCurrentStyleSet(), 0);
  // Not even the output folder, nor an empty first file in it: a file of
  // the name would have been replaced.
  EXPECT_FALSE(std::filesystem::exists(dir.file("out"))) << "the output folder was made";
  EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("out/db0001_utf8.sql"))));
  EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("out/styles.css"))));
}

// An entry ID or title ID query reads a field the publisher may not see: it
// would read no value there, and every entry would get the ID 0. The run is
// refused with why, before anything is asked or written; a user who may
// see the field publishes the IDs the field holds.
TEST(OnlineRun, AnIDQueryOnAFieldThePublisherMayNotSeeRefusesThePublish) {
  const struct {
    const char* query;
    bool entryID;
    const wchar_t* which;
  } queries[] = {{"entry ID", true, L"entry ID"}, {"title ID", false, L"title ID"}};
  for (const auto& q : queries)
    for (const testsupport::teFieldViewer who :
         {testsupport::teFieldViewer::SeesIt, testsupport::teFieldViewer::MayNotSeeIt}) {
      SCOPED_TRACE(std::string(q.query) + ", " + tToUTF8(testsupport::FieldViewerName(who)));
      tsTermbaseFixture f;
      f.Add(f.en, L"bank", nullptr, nullptr, L"41");
      f.Add(f.en, L"loan", nullptr, nullptr, L"42");
      testsupport::LogOnAsFieldViewer(f.doc, who, f.lemma->GetID(), f.note->GetID());
      tcServiceDoubles doubles;
      testsupport::TempDir dir;
      SOnlineExportOptions o = Plain();
      o.sOutputFolder = dir.wpath() + L"/out";
      o.sPublishURL = L"https://publish.example.org/r.php";
      o.sPassword = L"kept";
      (q.entryID ? o.sEntryIDQuery : o.sTitleIDQuery) = L"@Note";
      doubles.messages->answers = {wxNO};
      const int result = tExport_Online(&f.doc, SExportOptions(), &o, tMessagesReporter());
      testsupport::LogOnAsFieldViewer(f.doc, testsupport::teFieldViewer::NoUsers, 0, 0);
      if (who == testsupport::teFieldViewer::SeesIt) {
        // He is asked whether to publish (declined here): the query was no
        // reason to refuse.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(doubles.messages->asked.size(), 1u);
        EXPECT_TRUE(doubles.messages->Texts().empty()) << tToUTF8(doubles.messages->Texts().front());
        continue;
      }
      EXPECT_EQ(result, -1);
      EXPECT_TRUE(doubles.messages->asked.empty()) << "asked before the refusal";
      EXPECT_EQ(doubles.messages->Texts(),
                std::vector<std::wstring>{std::wstring(L"Online publishing refused: the ") + q.which +
                                          L" query @Note reads the field Lemma/Note, which your user account may "
                                          L"not see, so every entry would get the ID 0. Nothing was written or sent."});
      EXPECT_FALSE(std::filesystem::exists(dir.file("out"))) << "the output folder was made";
    }
}

// The publisher who may see the ID query's field gets its numbers as the
// entries' IDs.
TEST(OnlineSection, AnEntryIDQueryGivesTheNumbersTheFieldHolds) {
  tsTermbaseFixture f;
  f.Add(f.en, L"bank", nullptr, nullptr, L"41");
  f.Add(f.en, L"loan", nullptr, nullptr, L"42");
  testsupport::LogOnAsFieldViewer(f.doc, testsupport::teFieldViewer::SeesIt, f.lemma->GetID(), f.note->GetID());
  SOnlineExportOptions o = Plain();
  o.sEntryIDQuery = L"@Note";
  tsRun run(&f.doc, o);
  ASSERT_EQ(run.x.ExportSections(&f.doc), 1);
  run.x.Output.Close();
  testsupport::LogOnAsFieldViewer(f.doc, testsupport::teFieldViewer::NoUsers, 0, 0);
  const std::string all = run.All();
  EXPECT_NE(all.find("VALUES (41,"), std::string::npos) << all.substr(0, 2000);
  EXPECT_NE(all.find("VALUES (42,"), std::string::npos) << all.substr(0, 2000);
}

// The output folder is one the user chose and may hold files of his own
// under the run's names: an SQL file or its archive of any number, or
// styles.css. They are replaced only when he agrees, or when a caller with
// nobody to ask asked for it; otherwise the run writes nothing and says so.
// Files of other names are never touched, and a fresh folder asks nothing.
TEST(OnlineRun, FilesOfTheRunsNamesInTheFolderAreReplacedOnlyWhenAgreed) {
  const struct {
    const char* name;
    std::vector<const char*> there;  // in the output folder before the run
    bool noUser;
    bool replace;
    std::vector<int> answers;
    int result;
    bool asked;
    bool replaced;
  } cases[] = {
      {"a fresh folder", {}, false, false, {}, 1, false, true},
      {"only other files", {"index.html", "db_notes.txt"}, false, false, {}, 1, false, true},
      // Files of his own the run's look-up names match, though the run
      // writes no such name: neither asked about nor removed.
      {"names like the run's", {"db_backup_utf8.sql", "db12_utf8.sql", "dbx0001_utf8.sql.zip"}, false, false, {}, 1,
       false, true},
      {"the user declines", {"db0001_utf8.sql", "styles.css"}, false, false, {wxNO}, 0, true, false},
      {"the user agrees", {"db0001_utf8.sql", "styles.css"}, false, false, {wxYES}, 1, true, true},
      {"an archive of a later number", {"db0042_utf8.sql.zip"}, false, false, {wxNO}, 0, true, false},
      {"nobody to ask", {"styles.css"}, true, false, {}, -1, false, false},
      {"nobody to ask, replace asked for", {"styles.css"}, true, true, {}, 1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tsTermbaseFixture f;
    f.Add(f.en, L"bank");
    tcServiceDoubles doubles;
    testsupport::TempDir dir;
    for (const char* name : c.there) testsupport::WriteFile(dir.file(name), "his own");
    SOnlineExportOptions o = Plain();
    o.sOutputFolder = dir.wpath();
    o.bReplaceFiles = c.replace;
    doubles.messages->answers.assign(c.answers.begin(), c.answers.end());
    tApp()->SetNoUserInteraction(c.noUser);
    const int result = tExport_Online(&f.doc, SExportOptions(), &o, tMessagesReporter());
    tApp()->SetNoUserInteraction(false);
    EXPECT_EQ(result, c.result);
    if (c.asked) {
      ASSERT_EQ(doubles.messages->asked.size(), 1u);
      // The folder, and the files by their names in it.
      const std::wstring& question = doubles.messages->asked[0].text;
      EXPECT_NE(question.find(L" into " + dir.wpath() + L" that "), std::wstring::npos) << tToUTF8(question);
      EXPECT_NE(question.find(L"there already (" + tFromUTF8(c.there[0])), std::wstring::npos) << tToUTF8(question);
    } else {
      EXPECT_TRUE(doubles.messages->asked.empty());
    }
    bool firstThere = false;
    for (const char* name : c.there) {
      firstThere = firstThere || std::string(name) == "db0001_utf8.sql";
      const bool ours = std::string(name) == "styles.css" || std::string(name).rfind("db0", 0) == 0;
      EXPECT_EQ(testsupport::ReadFile(dir.file(name)) == "his own", !(ours && c.replaced)) << name;
    }
    // A run that replaced nothing wrote nothing, and said why.
    if (!c.replaced) {
      if (!firstThere) EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("db0001_utf8.sql"))));
      bool told = false;
      for (const std::wstring& text : doubles.messages->Texts())
        told = told || (text.find(L"wrote nothing") != std::wstring::npos && text.find(dir.wpath()) != std::wstring::npos);
      EXPECT_TRUE(told);
    } else {
      std::vector<std::wstring> sql;
      tFindAllFilesW(sql, dir.wpath(), L"db*_utf8.sql");
      std::string all;
      for (const std::wstring& file : sql) all += testsupport::ReadFile(tToUTF8(file));
      EXPECT_NE(all.find("INSERT INTO `te`"), std::string::npos);
      EXPECT_NE(testsupport::ReadFile(dir.file("styles.css")), "his own");
    }
  }
}

}  // namespace
