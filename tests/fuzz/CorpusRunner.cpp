// Runs every fuzz target over its seeds and over the reproducers kept in
// tests/fuzz/regressions/<target>/ (each a file that once crashed, hung or
// corrupted memory). In the normal build this proves the parsers survive
// them; in the sanitizer build it also proves they do so cleanly.
//
//   test_fuzz_corpus --write-seeds DIR   writes DIR/<target>/seed-<n> (the
//                                        starting corpus of scripts/fuzz)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FuzzTarget.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "support/TestSupport.h"

namespace {

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(dir + "/" + e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void RunInput(const tsFuzzTarget& t, const std::string& input) {
  t.run(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

class FuzzCorpus : public ::testing::TestWithParam<size_t> {};

TEST_P(FuzzCorpus, SeedsAndReproducersRunCleanly) {
  const tsFuzzTarget& t = tFuzzTargets()[GetParam()];
  const std::vector<std::string> seeds = t.seeds();
  EXPECT_FALSE(seeds.empty()) << t.name << " has no seeds";
  for (size_t i = 0; i < seeds.size(); ++i) {
    SCOPED_TRACE("seed " + std::to_string(i));
    RunInput(t, seeds[i]);
  }
  // Truncations of each seed: the cheap half of what a fuzzer tries first.
  for (const std::string& s : seeds)
    for (size_t cut : {s.size() / 3, s.size() / 2, s.size() - std::min<size_t>(s.size(), 1)})
      RunInput(t, s.substr(0, cut));
  for (const std::string& file : FilesIn(std::string(NOMYRA_FUZZ_REGRESSIONS) + "/" + t.name)) {
    SCOPED_TRACE(file);
    RunInput(t, testsupport::ReadFile(file));
  }
  // The target's input files go with the run: none is left behind.
  tFuzzRemoveTempFiles();
  const char* tmp = getenv("TMPDIR");
  const std::string mine = "/nomyra-fuzz-" + std::to_string(getpid()) + "-";
  for (const std::string& file : FilesIn(tmp && *tmp ? tmp : "/tmp"))
    EXPECT_EQ(std::string::npos, file.find(mine)) << file << " was left behind";
}

// The native file's second target puts the checksum right after a
// mutation: a changed text that the first target's reader refuses for its
// checksum is read, changed, by the second.
TEST(FuzzNativeFile, PartsTargetGetsPastTheChecksum) {
  const tsFuzzTarget* native = nullptr;
  for (const tsFuzzTarget& t : tFuzzTargets())
    if (std::strcmp(t.name, "NativeFile") == 0) native = &t;
  ASSERT_TRUE(native);
  const std::string seed = native->seeds().at(0);
  const auto* p = reinterpret_cast<const uint8_t*>(seed.data());
  EXPECT_EQ(std::vector<uint8_t>(p, p + seed.size()), tFuzzPutNativeChecksum(p, seed.size()));
  // The dictionary's name, its characters one byte each.
  const std::string name = "\"dictionary\"";
  const size_t at = seed.find(name);
  ASSERT_NE(std::string::npos, at);
  ASSERT_EQ(std::string::npos, seed.find(name, at + 1));
  std::string mutated = seed;
  mutated[at + name.size() - 2] = 'z';
  const auto* m = reinterpret_cast<const uint8_t*>(mutated.data());
  tcDocument asIs, putRight;
  std::wstring error;
  EXPECT_FALSE(tHalvorFileRead(std::vector<uint8_t>(m, m + mutated.size()), asIs, error));
  EXPECT_EQ(loc::Tr("NATIVE_DAMAGED_CHECKSUM"), error) << "the checksum, not the part, refuses it";
  error.clear();
  ASSERT_TRUE(tHalvorFileRead(tFuzzPutNativeChecksum(m, mutated.size()), putRight, error)) << tToUTF8(error);
  EXPECT_EQ(L"Rich <&> \"dictionarz\"", putRight.GetDictionary()->GetName());
  // Inputs too short for an end part stay as they are.
  EXPECT_EQ(std::vector<uint8_t>(p, p + 15), tFuzzPutNativeChecksum(p, 15));
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::Range<size_t>(0, tFuzzTargets().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                           return std::string(tFuzzTargets()[i.param].name);
                         });

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--write-seeds") == 0) {
    const std::string dir = argv[2];
    mkdir(dir.c_str(), 0755);
    for (const tsFuzzTarget& t : tFuzzTargets()) {
      const std::string sub = dir + "/" + t.name;
      mkdir(sub.c_str(), 0755);
      const std::vector<std::string> seeds = t.seeds();
      for (size_t i = 0; i < seeds.size(); ++i) testsupport::WriteFile(sub + "/seed-" + std::to_string(i), seeds[i]);
    }
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
