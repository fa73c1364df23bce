#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <memory>
#include <string>
#include <vector>

#include "fendcore/base/Stream.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/sort/SortFile.h"
#include "fendcore/collate/SortLocale.h"
#include "support/TestSupport.h"

namespace {

const tGUID kWindows = tGUIDFromString(kwSORT_WINDOWS_GUID);
const tGUID kUnknownSortFile = tGUIDFromString(L"{A0A0A0A0-B1B1-C2C2-D3D3-E4E4E4E4E4E4}");

// A size of 0 gives an empty vector, even with a null pointer.
std::vector<unsigned char> Bytes(const void* p, unsigned n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  return std::vector<unsigned char>(b, b + n);
}

class SortFileTest : public testing::Test {
 public:
  void SetUp() override { tRegisterSortPluginWindows(); }
  void TearDown() override { tUnregisterSortPluginWindows(); }

  // A method of the locale sort configured for Swedish, and one of a plug-in
  // that is not registered, with a block of every byte value.
  std::unique_ptr<tcSortMethod> Swedish() {
    std::unique_ptr<tcSortMethod> m(new tcSortMethod());
    m->Init(kWindows);
    m->InitUsingCfgData(nullptr, 0);
    // The cast holds because kWindows stands for the locale sort. SetLocale changes only the sort
    // object, so UpdateCfgData must follow to bring the method's own block, the part that is
    // saved, up to date.
    static_cast<tcSortWindows*>(m->GetSort())->SetLocale(L"sv");
    m->UpdateCfgData();
    m->SetName(L"Svenska \u00e5\u00e4\u00f6 \U0001F600");
    return m;
  }
  std::unique_ptr<tcSortMethod> Unknown() {
    std::vector<unsigned char> block(256);
    // The block begins with a zero byte, so code treating it as a string would lose all of it.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i);
    std::unique_ptr<tcSortMethod> m(new tcSortMethod());
    m->Init(kUnknownSortFile);
    m->InitUsingCfgData(block.data(), static_cast<unsigned>(block.size()));
    m->SetName(L"");
    return m;
  }
  static void ExpectSame(const tcSortMethod& a, const tcSortMethod& b) {
    EXPECT_EQ(a.GetID(), b.GetID());
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(Bytes(a.GetCfgData(), a.GetCfgSize()), Bytes(b.GetCfgData(), b.GetCfgSize()));
    // Only the presence is compared, since each method has a sort object of its own.
    EXPECT_EQ(a.GetSort() != nullptr, b.GetSort() != nullptr);
  }

  testsupport::TempDir dir;
};

TEST_F(SortFileTest, SortMethodFileRoundTrip) {
  for (auto make : {&SortFileTest::Swedish, &SortFileTest::Unknown}) {
    std::unique_ptr<tcSortMethod> m = (this->*make)();
    const std::wstring path = dir.wpath() + L"/method \u00e9.zvsort";
    ASSERT_TRUE(tSaveSortPlugin(path, m.get()));
    EXPECT_EQ(testsupport::ReadFile(tToUTF8(path)).substr(0, 7), "ZVSORT1");
    std::unique_ptr<tcSortMethod> back(tReadSortPluginFile(path));
    ASSERT_NE(back, nullptr);
    ExpectSame(*m, *back);
  }
  // The loaded locale sort is configured from the file.
  std::unique_ptr<tcSortMethod> m = Swedish();
  ASSERT_TRUE(tSaveSortPlugin(dir.wpath() + L"/sv.zvsort", m.get()));
  std::unique_ptr<tcSortMethod> back(tReadSortPluginFile(dir.wpath() + L"/sv.zvsort"));
  ASSERT_NE(back, nullptr);
  // Swedish puts å after z. An order that files it with a would give a negative result, so this
  // shows that the locale came through the file.
  EXPECT_GT(back->Cmp(L"\u00e5l", L"zebra"), 0);

  // Loading for a document appends the method to its sort methods.
  tcDocument doc;
  tcSortMethod* loaded = tLoadSortPlugin(dir.wpath() + L"/sv.zvsort", &doc);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(doc.GetSortMethod(0), loaded);
  EXPECT_EQ(doc.GetNumSortMethods(), 1);
  EXPECT_EQ(tLoadSortPlugin(dir.wpath() + L"/missing.zvsort", &doc), nullptr);
  EXPECT_EQ(doc.GetNumSortMethods(), 1);

  EXPECT_FALSE(tSaveSortPlugin(dir.wpath() + L"/x.zvsort", nullptr));
  EXPECT_FALSE(tSaveSortPlugin(dir.wpath() + L"/no/such/folder/x.zvsort", m.get()));
}

// A sort method saved over a file that is there: a write that fails leaves
// the old file as it was.
TEST_F(SortFileTest, AFailedSaveLeavesTheOldFile) {
  std::unique_ptr<tcSortMethod> m = Swedish();
  const std::string file = dir.file("sv.zvsort");
  testsupport::WriteFile(file, "old");
  bool saved = true;
  {
    testsupport::FileSizeLimit limit(8);
    ASSERT_TRUE(limit.ok());
    saved = tSaveSortPlugin(tFromUTF8(file), m.get());
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(testsupport::ReadFile(file), "old");
}

TEST_F(SortFileTest, CorruptFilesAreRefused) {
  std::unique_ptr<tcSortMethod> m = Swedish();
  const std::string good = dir.file("good.zvsort");
  ASSERT_TRUE(tSaveSortPlugin(tFromUTF8(good), m.get()));
  const std::string bytes = testsupport::ReadFile(good);

  // One wrong character in the signature or a single byte too many is enough for refusal, so the
  // reader has to check that the data ends where it should.
  std::vector<std::pair<std::string, std::string>> bad = {
      {"empty", ""},
      {"magic", "ZVSORT2" + bytes.substr(7)},
      {"extra", bytes + "x"},
  };
  // Every truncation.
  for (size_t n = 1; n < bytes.size(); ++n) bad.push_back({"cut " + std::to_string(n), bytes.substr(0, n)});
  // A GUID text that is not a GUID (first character of the text changed).
  std::string guid = bytes;
  // Offset 11 is the 7-byte signature plus the 4 bytes in front of the text.
  guid[11] = 'Z';
  bad.push_back({"guid", guid});
  // A negative and an oversized block size.
  const size_t sizeAt = bytes.size() - m->GetCfgSize() - 4;
  std::string negative = bytes;
  negative.replace(sizeAt, 4, std::string("\xff\xff\xff\xff", 4));
  bad.push_back({"negative size", negative});
  std::string huge = bytes;
  // In little-endian order this is 0x7f000000, about 2.1 billion bytes and far more than the file
  // holds. The explicit length 4 is needed because a string built from the bare literal would stop
  // at its first zero byte.
  huge.replace(sizeAt, 4, std::string("\x00\x00\x00\x7f", 4));
  bad.push_back({"huge size", huge});

  for (const auto& b : bad) {
    const std::string path = dir.file("bad.zvsort");
    testsupport::WriteFile(path, b.second);
    std::unique_ptr<tcSortMethod> r(tReadSortPluginFile(tFromUTF8(path)));
    EXPECT_EQ(r, nullptr) << b.first;
  }
  EXPECT_EQ(tReadSortPluginFile(dir.wpath() + L"/missing.zvsort"), nullptr);
}

TEST_F(SortFileTest, SortOrderStream) {
  std::vector<std::unique_ptr<tcSortMethod>> own;
  own.push_back(Swedish());
  // Placed between two known methods, the unknown one shows that reading picks up at the right
  // byte after its block.
  own.push_back(Unknown());
  own.push_back(Swedish());
  std::vector<tcSortMethod*> methods;
  for (auto& m : own) methods.push_back(m.get());

  wxMemoryOutputStream out;
  ASSERT_TRUE(tWriteSortMethodsToStream(out, methods));
  std::vector<char> bytes(out.GetLength());
  out.CopyTo(bytes.data(), bytes.size());

  // Reading appends after what the list already holds.
  std::unique_ptr<tcSortMethod> existing = Unknown();
  std::vector<tcSortMethod*> read = {existing.get()};
  wxMemoryInputStream in(bytes.data(), bytes.size());
  ASSERT_TRUE(tReadSortMethodsFromStream(in, read));
  ASSERT_EQ(read.size(), 4u);
  // Slot 0 is the method that was there before and stays with its unique_ptr. The three that were
  // read start at slot 1 and are the caller's to delete.
  for (size_t i = 0; i < 3; ++i) {
    ExpectSame(*methods[i], *read[i + 1]);
    delete read[i + 1];
  }

  // A stream cut anywhere appends nothing.
  for (size_t n = 0; n < bytes.size(); n += 7) {
    std::vector<tcSortMethod*> none;
    wxMemoryInputStream cut(bytes.data(), n);
    EXPECT_FALSE(tReadSortMethodsFromStream(cut, none)) << n;
    EXPECT_TRUE(none.empty());
  }
  // An empty list is a count of 0.
  wxMemoryOutputStream empty;
  ASSERT_TRUE(tWriteSortMethodsToStream(empty, {}));
  EXPECT_EQ(empty.GetLength(), 4u);
}

}  // namespace
