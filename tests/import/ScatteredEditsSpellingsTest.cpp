// A memory two tools wrote, saved after units far apart were deleted or
// added, where no unit's text is its own (the fr texts said again every
// few units, the source text the same in every unit): every unit the user
// left alone comes back byte for byte as the file spelt it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fendcore/base/Text.h"
#include "import/XMLFileForm.h"

namespace {

// Unit u, every other unit in the other tool's apostrophes and "&#233;";
// writers: as the save's writer spells every unit.
std::string TwoToolsUnit(int u, int period, bool writers, const std::string& added = "") {
  const bool other = u % 2 == 1 && !writers;
  const std::string q = other ? "'" : "\"", e = other ? "&#233;" : "&#xE9;";
  return "<tu><tuv xml:lang=" + q + "en" + q + "><seg>Open caf" + e + added + "</seg></tuv><tuv xml:lang=" + q + "fr" +
         q + "><seg>Ouvrir caf" + e + " " + std::to_string(u % period) + "</seg></tuv></tu>\n";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(ScatteredEditsSpellings, UntouchedUnitsKeepTheirBytes) {
  enum tMode { kDeletions, kAdditions, kPaired };
  const char* const kModeNames[] = {"deletions", "additions", "paired"};
  struct tsCase {
    int units, period, k;
    tMode mode;
  };
  std::vector<tsCase> cases;
  for (int units : {2000, 20000})
    for (int period : {7, 100})
      for (int k : {1, 4, 8})
        for (tMode mode : {kDeletions, kAdditions, kPaired}) cases.push_back({units, period, k, mode});
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n<body>\n";
  const std::string tail = "</body>\n</tmx>\n";
  for (const tsCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.units << " units, period " << c.period << ", k " << c.k << ", "
                                      << kModeNames[c.mode]);
    // Units of the other tool deleted, or copies added after units of the
    // writer's own spelling, spread evenly over the file; paired: each copy
    // a few units before a deletion, the file as long as it was.
    std::set<int> deleted, added;
    for (int d = 1; d <= c.k; ++d) {
      if (c.mode != kAdditions) deleted.insert(c.units / (c.k + 1) * d + 1);
      if (c.mode != kDeletions) added.insert(c.units / (c.k + 1) * d - 4);
    }
    std::string file = head, writers = head, expected = head;
    std::vector<bool> untouched;  // of the expected lines
    for (size_t n = 0; n < Lines(head).size(); ++n) untouched.push_back(true);
    for (int u = 0; u < c.units; ++u) {
      file += TwoToolsUnit(u, c.period, false);
      if (!deleted.count(u)) {
        writers += TwoToolsUnit(u, c.period, true);
        expected += TwoToolsUnit(u, c.period, false);
        untouched.push_back(true);
      }
      if (added.count(u)) {
        writers += TwoToolsUnit(u, c.period, true, " new");
        expected += TwoToolsUnit(u, c.period, true, " new");
        untouched.push_back(false);
      }
    }
    file += tail, writers += tail, expected += tail;
    tsXMLFileForm form;
    ASSERT_TRUE(tReadXMLFileFormOfBytes(file, form));
    ASSERT_FALSE(form.spellings.empty());
    std::wstring xml = tFromUTF8(writers);
    tWriteSpellingsAsWritten(xml, xml.find(L"<tmx"), form.spellings);
    const std::vector<std::string> got = Lines(tToUTF8(xml)), want = Lines(expected);
    ASSERT_EQ(want.size(), got.size());
    int changed = 0;
    std::string first;
    for (size_t n = 0; n < want.size(); ++n) {
      if (!untouched[n] || got[n] == want[n]) continue;
      if (changed++ == 0) first = "line " + std::to_string(n + 1) + ": " + got[n] + "\n  was: " + want[n];
    }
    EXPECT_EQ(0, changed) << "untouched units whose bytes changed; the first, " << first;
  }
}

}  // namespace
