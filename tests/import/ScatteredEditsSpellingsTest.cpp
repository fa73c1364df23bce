// A memory or termbase two tools wrote, saved after units far apart were
// deleted or added, where no unit's text is its own (the fr texts said again
// every few units, the source text the same in every unit): every unit the
// user left alone comes back byte for byte as the file spelt it.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fendcore/base/Text.h"
#include "import/XMLFileForm.h"
#include "support/TestSupport.h"
#include "support/TranslateToolkit.h"

namespace {

// A file's shape: what stands before its units and after them, the root's
// name, how a unit starts and what a unit says, in the quotes q and the
// spelling e of "é" given.
struct tsShape {
  const char* name;
  const char* ttk;  // translate-toolkit's reader
  std::string head, tail, root, unitStart;
  std::function<std::string(int u, const std::string& q, const std::string& e, const std::string& fr,
                             const std::string& added)>
      unit;
};

// A TBX entry of either form, by its names of the entry, the language's and
// the term's element.
auto TbxEntry(const std::string& entry, const std::string& lang, const std::string& term) {
  return [=](int, const std::string& q, const std::string& e, const std::string& fr, const std::string& added) {
    return "<" + entry + "><" + lang + " xml:lang=" + q + "en" + q + "><" + term + "><term>Open caf" + e + added +
           "</term></" + term + "></" + lang + "><" + lang + " xml:lang=" + q + "fr" + q + "><" + term + "><term>" + fr +
           "</term></" + term + "></" + lang + "></" + entry + ">";
  };
}

const std::vector<tsShape>& Shapes() {
  static const std::vector<tsShape> shapes = {
      {"TMX", "tmx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n<body>\n",
       "</body>\n</tmx>\n", "<tmx", "<tu>",
       [](int, const std::string& q, const std::string& e, const std::string& fr, const std::string& added) {
         return "<tu><tuv xml:lang=" + q + "en" + q + "><seg>Open caf" + e + added + "</seg></tuv><tuv xml:lang=" + q +
                "fr" + q + "><seg>" + fr + "</seg></tuv></tu>\n";
       }},
      // Inline codes around the source's text, escaped markup in them.
      {"TMX with codes", "tmx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n<body>\n",
       "</body>\n</tmx>\n", "<tmx", "<tu>",
       [](int, const std::string& q, const std::string& e, const std::string& fr, const std::string& added) {
         return "<tu><tuv xml:lang=" + q + "en" + q + "><seg>Open <bpt i=" + q + "1" + q + ">&lt;b></bpt>caf" + e +
                added + "<ept i=" + q + "1" + q + ">&lt;/b></ept></seg></tuv><tuv xml:lang=" + q + "fr" + q +
                "><seg>" + fr + " <ph x=" + q + "2" + q + "/></seg></tuv></tu>\n";
       }},
      // A prefix on every element; each unit's id its own.
      {"XLIFF with a prefix", "xliff",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xlf:xliff xmlns:xlf=\"urn:oasis:names:tc:xliff:document:1.2\" "
       "version=\"1.2\">\n<xlf:file original=\"a.txt\" source-language=\"en\" target-language=\"fr\" "
       "datatype=\"plaintext\">\n<xlf:body>\n",
       "</xlf:body>\n</xlf:file>\n</xlf:xliff>\n", "<xlf:xliff", "<xlf:trans-unit",
       [](int u, const std::string& q, const std::string& e, const std::string& fr, const std::string& added) {
         return "<xlf:trans-unit id=" + q + "u" + std::to_string(u) + (added.empty() ? "" : "c") + q +
                "><xlf:source>Open caf" + e + added + "</xlf:source><xlf:target>" + fr +
                "</xlf:target></xlf:trans-unit>\n";
       }},
      // No white space between elements at all.
      {"TBX v2 without white space", "tbx",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><martif type=\"TBX\" xml:lang=\"en\"><text><body>",
       "</body></text></martif>", "<martif", "<termEntry>", TbxEntry("termEntry", "langSet", "tig")},
      {"TBX v3 without white space", "tbx",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><tbx type=\"TBX-Basic\" style=\"dca\" xml:lang=\"en\" "
       "xmlns=\"urn:iso:std:iso:30042:ed-2\"><text><body>",
       "</body></text></tbx>", "<tbx", "<conceptEntry>", TbxEntry("conceptEntry", "langSec", "termSec")},
  };
  return shapes;
}

// Unit u, every other unit in the other tool's apostrophes and "&#233;"
// (blocks: every other block of so many units, as a memory one tool began
// and the other went on with); writers: as the save's writer spells every
// unit.
std::string TwoToolsUnit(const tsShape& shape, int u, int period, int blocks, bool writers,
                         const std::string& added = "") {
  const bool other = (blocks > 0 ? u / blocks : u) % 2 == 1 && !writers;
  const std::string q = other ? "'" : "\"", e = other ? "&#233;" : "&#xE9;";
  return shape.unit(u, q, e, "Ouvrir caf" + e + " " + std::to_string(u % period), added);
}

// The text before the first unit, then each unit (the last with what
// follows it).
std::vector<std::string> Units(const std::string& text, const std::string& start) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
    out.push_back(text.substr(from, at - from));
    from = at;
  }
  out.push_back(text.substr(from));
  return out;
}

enum tMode { kDeletions, kAdditions, kPaired };
const char* const kModeNames[] = {"deletions", "additions", "paired"};
struct tsCase {
  const tsShape* shape;
  int units, period, k;
  tMode mode;
  bool read;       // translate-toolkit reads the save and the file expected
  int blocks = 0;  // the other tool's units in blocks of so many (0: every other unit)
};

// The file of the case read, its units edited as the mode says, written
// back: every unit the edits left alone comes back byte for byte, and
// translate-toolkit reads from the save what it reads from the file with
// only the edits made.
void ExpectUntouchedUnitsKept(const tsCase& c, const testsupport::TempDir& dir, bool ttk) {
  const tsShape& shape = *c.shape;
  SCOPED_TRACE(::testing::Message() << shape.name << ", " << c.units << " units, period " << c.period << ", blocks "
                                    << c.blocks << ", k " << c.k << ", " << kModeNames[c.mode]);
  // Units of the other tool deleted, or copies added after units of the
  // writer's own spelling, spread evenly over the file; paired: each copy
  // a few units before a deletion, the file as long as it was.
  std::set<int> deleted, added;
  for (int d = 1; d <= c.k; ++d) {
    if (c.mode != kAdditions) deleted.insert(c.units / (c.k + 1) * d + 1);
    if (c.mode != kDeletions) added.insert(c.units / (c.k + 1) * d - 4);
  }
  std::string file = shape.head, writers = shape.head, expected = shape.head;
  std::vector<bool> untouched{true};  // of the expected units, the text before them first
  for (int u = 0; u < c.units; ++u) {
    file += TwoToolsUnit(shape, u, c.period, c.blocks, false);
    if (!deleted.count(u)) {
      writers += TwoToolsUnit(shape, u, c.period, c.blocks, true);
      expected += TwoToolsUnit(shape, u, c.period, c.blocks, false);
      untouched.push_back(true);
    }
    if (added.count(u)) {
      writers += TwoToolsUnit(shape, u, c.period, c.blocks, true, " new");
      expected += TwoToolsUnit(shape, u, c.period, c.blocks, true, " new");
      untouched.push_back(false);
    }
  }
  file += shape.tail, writers += shape.tail, expected += shape.tail;
  tsXMLFileForm form;
  ASSERT_TRUE(tReadXMLFileFormOfBytes(file, form));
  ASSERT_FALSE(form.spellings.empty());
  std::wstring xml = tFromUTF8(writers);
  tWriteSpellingsAsWritten(xml, xml.find(tFromUTF8(shape.root)), form.spellings);
  const std::string saved = tToUTF8(xml);
  const std::vector<std::string> got = Units(saved, shape.unitStart), want = Units(expected, shape.unitStart);
  ASSERT_EQ(want.size(), got.size());
  int changed = 0;
  std::string first;
  for (size_t n = 0; n < want.size(); ++n) {
    if (!untouched[n] || got[n] == want[n]) continue;
    if (changed++ == 0) first = "unit " + std::to_string(n) + ": " + got[n] + "\n  was: " + want[n];
  }
  EXPECT_EQ(0, changed) << "untouched units whose bytes changed; the first, " << first;
  if (!c.read || !ttk) return;
  // Another tool reads the same units from the save as from the file
  // expected.
  const std::string savedPath = dir.path() + "/saved", expectedPath = dir.path() + "/expected";
  testsupport::WriteFile(savedPath, saved);
  testsupport::WriteFile(expectedPath, expected);
  const std::vector<std::string> read = testsupport::TranslateToolkitUnitLines(shape.ttk, savedPath);
  EXPECT_EQ(testsupport::TranslateToolkitUnitLines(shape.ttk, expectedPath), read);
  ASSERT_FALSE(read.empty());
  EXPECT_EQ('[', read[0][0]) << read[0];
}

TEST(ScatteredEditsSpellings, UntouchedUnitsKeepTheirBytes) {
  std::vector<tsCase> cases;
  for (const tsShape& shape : Shapes()) {
    const bool first = &shape == &Shapes()[0];
    for (int units : first ? std::vector<int>{2000, 20000} : std::vector<int>{2000})
      for (int period : first ? std::vector<int>{7, 100} : std::vector<int>{7})
        for (int k : first ? std::vector<int>{1, 4, 8, 16, 24} : std::vector<int>{4, 24})
          for (tMode mode : {kDeletions, kAdditions, kPaired})
            cases.push_back({&shape, units, period, k, mode, units == 2000 && period == 7 && k == 24});
  }
  testsupport::TempDir dir;
  const bool ttk = testsupport::HaveTranslateToolkit();
  for (const tsCase& c : cases) ASSERT_NO_FATAL_FAILURE(ExpectUntouchedUnitsKept(c, dir, ttk));
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

// Edits as dense as one unit in 65 and more (31, 64 and 150 of 2,000
// units), the fr texts said again every 3 or 7 units, the other tool's
// units every other one, in blocks of 10 or in the second half of the
// file: however near the edits stand to each other, no unit left alone
// takes a neighbour's quotes or references.
TEST(ScatteredEditsSpellings, DenseEditsKeepEveryUntouchedUnit) {
  std::vector<tsCase> cases;
  for (const tsShape& shape : Shapes()) {
    const bool first = &shape == &Shapes()[0];
    for (int period : first ? std::vector<int>{3, 7} : std::vector<int>{3})
      for (int blocks : first ? std::vector<int>{0, 10, 1000} : std::vector<int>{0})
        for (int k : first ? std::vector<int>{31, 64, 150} : std::vector<int>{64, 150})
          for (tMode mode : {kDeletions, kAdditions, kPaired})
            cases.push_back({&shape, 2000, period, k, mode, k == 150 && (blocks == 0 || period == 3), blocks});
  }
  // A long file as dense.
  for (tMode mode : {kDeletions, kAdditions, kPaired}) cases.push_back({&Shapes()[0], 20000, 3, 1500, mode, false});
  testsupport::TempDir dir;
  const bool ttk = testsupport::HaveTranslateToolkit();
  for (const tsCase& c : cases) ASSERT_NO_FATAL_FAILURE(ExpectUntouchedUnitsKept(c, dir, ttk));
  if (!ttk) NOMYRA_SKIP_WITHOUT("translate-toolkit");
}

}  // namespace
