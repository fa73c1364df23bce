// The shipped sample termbase is the builder's termbase written as a native
// document file. With NOMYRA_WRITE_SAMPLE=1 the test writes the file anew
// (after a change of the builder or of the file format).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"
#include "frame/SampleTermbase.h"

namespace {
std::wstring SamplePath() { return tSampleTermbasePath(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra")); }
}  // namespace

TEST(SampleTermbase, ShippedFileHoldsTheBuilderTermbase) {
  tcDocument built;
  tBuildSampleTermbase(&built);
  const std::vector<std::wstring> expected = tTermbaseConceptTerms(&built);
  ASSERT_EQ(expected.size(), 12u);
  EXPECT_EQ(expected[0], L"English=termbase; German=Terminologiedatenbank; French=base terminologique");

  const char* write = std::getenv("NOMYRA_WRITE_SAMPLE");
  if (write && std::string(write) == "1") {
    std::vector<uint8_t> bytes;
    std::wstring error;
    ASSERT_TRUE(tHalvorFileWrite(built, bytes, error)) << tToUTF8(error);
    ASSERT_TRUE(tWriteFileAtomically(SamplePath(), bytes, error)) << tToUTF8(error);
  }

  std::ifstream in(tToUTF8(SamplePath()), std::ios::binary);
  ASSERT_TRUE(in.good()) << tToUTF8(SamplePath());
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tcDocument loaded;
  std::wstring error;
  ASSERT_TRUE(tHalvorFileRead(bytes, loaded, error)) << tToUTF8(error);
  EXPECT_EQ(tTermbaseConceptTerms(&loaded), expected);
  EXPECT_EQ(loaded.GetDocumentType(), L"Terminology");
}
