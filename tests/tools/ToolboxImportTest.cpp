// Toolbox files: fields, continuation lines, entries started by "\ge",
// fields before the first entry, and the marker statistics.
#include <algorithm>
#include <fstream>

#include "ToolsFixture.h"
#include "support/TestSupport.h"
#include "tools/ToolboxImport.h"

namespace {

class ToolboxImportTest : public ToolsFixture {
 protected:
  std::vector<tsToolboxEntry> Read(const std::string& text) {
    std::ofstream(dir.file("lex.sf")) << text;
    std::vector<tsToolboxEntry> entries;
    importer = tcToolboxImport();
    EXPECT_TRUE(importer.Import(tFromUTF8(dir.file("lex.sf")), entries));
    return entries;
  }
  testsupport::TempDir dir;
  tcToolboxImport importer;
};

TEST_F(ToolboxImportTest, FiveLineFileGivesTwoEntries) {
  const auto entries = Read("\\_sh v3.0  Dictionary\n\\ge dog\n\\ps n\nplain text\n\\ge cat\n");
  ASSERT_EQ(entries.size(), 2u);
  ASSERT_EQ(entries[0].size(), 2u);
  EXPECT_EQ(entries[0][0].marker, L"ge");
  EXPECT_EQ(entries[0][0].value, L"dog");
  EXPECT_EQ(entries[0][0].line, 2);
  EXPECT_EQ(entries[0][1].marker, L"ps");
  EXPECT_EQ(entries[0][1].value, L"n%nplain text");
  EXPECT_EQ(entries[0][1].line, 3);
  ASSERT_EQ(entries[1].size(), 1u);
  EXPECT_EQ(entries[1][0].value, L"cat");
  EXPECT_EQ(entries[1][0].line, 5);
  EXPECT_TRUE(importer.Problems().empty());

  const std::vector<std::wstring> stats = tToolboxStatistics(entries);
  for (const wchar_t* line : {L"STATS", L"STAT: [ge => 1] => 2", L"STAT: [ps => 1] => 1",
                              L"STATS-INSTANCES: ge => 2", L"STATS-INSTANCES-empty: ge => 0",
                              L"STATS-KEYVALUES: [ge]=>[cat]", L"STATS-KEYVALUES-COUNTS: [ge]=>[dog] 1 occurrences",
                              L"DONE!"})
    EXPECT_NE(std::find(stats.begin(), stats.end(), line), stats.end()) << tToUTF8(line);
}

TEST_F(ToolboxImportTest, EmptyLinesOrphanFieldsAndCounts) {
  const auto entries = Read("stray\n\\lx first\n\\ge a\n\\ps\n\\ps v\n\n\\ge b\ntail\n");
  ASSERT_EQ(entries.size(), 3u);
  // A field before the first "\ge" gets an entry of its own, with a warning;
  // the stray line before any field is dropped.
  EXPECT_EQ(entries[0][0].value, L"first");
  ASSERT_EQ(importer.Problems().size(), 1u);
  EXPECT_EQ(importer.Problems()[0], L"Line 2: a field before the first entry [lx first]");
  EXPECT_EQ(entries[1][2].value, L"v%n");
  EXPECT_EQ(entries[2][0].value, L"b%ntail");
  const std::vector<std::wstring> stats = tToolboxStatistics(entries);
  for (const wchar_t* line : {L"STAT: [ps => 1] => 1", L"STAT empties: [ps => 1] => 1",
                              L"STAT empty and non-empty: [ps => 2] => 1"})
    EXPECT_NE(std::find(stats.begin(), stats.end(), line), stats.end()) << tToUTF8(line);
}

}  // namespace
