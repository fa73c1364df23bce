/*
 * Checks how a sort plug-in gets from the registry into a sort method, and how the method's
 * configuration bytes and sort object are kept in step. A test plug-in registered under a fixed
 * GUID is created through its factory, set up from a byte block, changed in place and written back
 * to bytes. A static count of live plug-in objects shows who destroys what. The last test stands
 * apart and runs the stable merge sort on plain vectors, also with a comparison that contradicts
 * itself.
 */
#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fendcore/base/Stream.h"
#include "fendcore/collate/MergeSort.h"
#include "fendcore/collate/Sort.h"

namespace {

// A configurable plug-in whose configuration is one text; it sorts backwards
// when the text is "reverse".
class ReverseSort : public tcSort {
 public:
  // Raised in the constructor and lowered in the destructor, so a test can tell how many instances
  // exist at a given moment.
  static int s_nLive;
  ReverseSort() { ++s_nLive; }
  ~ReverseSort() override { --s_nLive; }
  int Cmp(const std::wstring& a, const std::wstring& b) override {
    const int r = tcSort::Cmp(a, b);
    return m_sMode == L"reverse" ? -r : r;
  }
  // Zero means success here, the opposite sense of ReadCfgBlock, whose true is turned into 0. A
  // null pointer or fewer than 4 bytes is refused before a stream is opened.
  int InitializeSort(void* pData, unsigned nSize) override {
    if (!pData || nSize < 4) return 1;
    wxMemoryInputStream in(pData, nSize);
    return ReadCfgBlock(in) ? 0 : 1;
  }
  bool CanConfigure() override { return true; }
  void SaveCfgBlock(wxOutputStream& out) override { Str_WriteString(out, m_sMode); }
  bool ReadCfgBlock(wxInputStream& in) override { return Str_ReadString(in, m_sMode); }
  std::wstring m_sMode;
};
int ReverseSort::s_nLive = 0;

tcSort* CreateReverseSort() { return new ReverseSort(); }

const tGUID kReverse = tGUIDFromString(L"{0B8E8D2A-5E0C-4D8C-9F3E-6E2C1C9B7A11}");
const tGUID kUnknown = tGUIDFromString(L"{11111111-2222-3333-4444-555555555555}");

// Writes the text with the same call as SaveCfgBlock, so tests can compare whole blocks without
// spelling out the byte layout.
std::vector<unsigned char> Block(const std::wstring& mode) {
  wxMemoryOutputStream out;
  Str_WriteString(out, mode);
  std::vector<unsigned char> b(out.GetLength());
  out.CopyTo(b.data(), b.size());
  return b;
}

class SortMethodTest : public testing::Test {
 protected:
  // The registry is global and refuses a GUID it already holds. TearDown must therefore unregister
  // the plug-in, or this assertion would fail for the next test.
  void SetUp() override {
    ASSERT_TRUE(g_pSortRegistry->RegisterSortPlugin(kReverse, L"Reverse", L"Reverse order", CreateReverseSort));
  }
  void TearDown() override { g_pSortRegistry->UnregisterSortPlugin(kReverse); }
};

TEST_F(SortMethodTest, RegistryLookups) {
  // The count may include other plug-ins, so the test works relative to n: the fixture's plug-in
  // was registered last and stands at n - 1.
  const int n = g_pSortRegistry->GetNumSortPlugins();
  ASSERT_GE(n, 1);
  // Refused: a second registration of the GUID, a null GUID, no factory.
  EXPECT_FALSE(g_pSortRegistry->RegisterSortPlugin(kReverse, L"Again", L"", CreateReverseSort));
  EXPECT_FALSE(g_pSortRegistry->RegisterSortPlugin(tGUID(), L"Null", L"", CreateReverseSort));
  EXPECT_FALSE(g_pSortRegistry->RegisterSortPlugin(kUnknown, L"None", L"", nullptr));
  EXPECT_EQ(g_pSortRegistry->GetNumSortPlugins(), n);

  SSortPlugin rec;
  ASSERT_TRUE(g_pSortRegistry->FindSortPlugin(kReverse, rec));
  EXPECT_EQ(rec.sName, L"Reverse");
  EXPECT_EQ(rec.sDescription, L"Reverse order");
  EXPECT_EQ(g_pSortRegistry->GetSortPlugin(n - 1).guid, kReverse);  // registration order
  // An index out of range, at either end, yields a record with a null GUID, so callers can test
  // the GUID instead of the index.
  EXPECT_TRUE(g_pSortRegistry->GetSortPlugin(n).guid.IsNull());
  EXPECT_TRUE(g_pSortRegistry->GetSortPlugin(-1).guid.IsNull());
  EXPECT_FALSE(g_pSortRegistry->FindSortPlugin(kUnknown, rec));
  EXPECT_EQ(g_pSortRegistry->CreateSort(kUnknown), nullptr);
  EXPECT_FALSE(g_pSortRegistry->UnregisterSortPlugin(kUnknown));
}

TEST_F(SortMethodTest, MethodKeepsItsOwnBlock) {
  {
    // The inner scope ends the life of both methods and of the local sort object before the final
    // count of live instances is taken.
    tcSortMethod m;
    m.Init(kReverse);
    m.SetName(L"Backwards");
    ASSERT_NE(m.GetSort(), nullptr);
    std::vector<unsigned char> block = Block(L"reverse");
    EXPECT_TRUE(m.InitUsingCfgData(block.data(), static_cast<unsigned>(block.size())));
    std::fill(block.begin(), block.end(), 0);  // the caller frees or reuses its buffer
    EXPECT_EQ(m.GetCfgSize(), Block(L"reverse").size());
    EXPECT_EQ(std::memcmp(m.GetCfgData(), Block(L"reverse").data(), m.GetCfgSize()), 0);
    EXPECT_FALSE(m.NeedsResort());
    EXPECT_GT(m.Cmp(L"a", L"b"), 0);

    // A configuration changed on the instance reaches the block on update.
    static_cast<ReverseSort*>(m.GetSort())->m_sMode = L"forward";
    // Setting m_sMode leaves the stored bytes as they were; this call takes them anew from the
    // instance. Without it the block would still say "reverse" while the instance sorts forward.
    m.UpdateCfgData();
    EXPECT_EQ(std::vector<unsigned char>(static_cast<const unsigned char*>(m.GetCfgData()),
                                         static_cast<const unsigned char*>(m.GetCfgData()) + m.GetCfgSize()),
              Block(L"forward"));
    EXPECT_LT(m.Cmp(L"a", L"b"), 0);

    // A method without a block asks for a re-sort from plug-ins that say so.
    tcSortMethod fresh;
    fresh.Init(kReverse);
    EXPECT_TRUE(fresh.InitUsingCfgData(nullptr, 0));
    EXPECT_EQ(fresh.GetCfgData(), nullptr);
    EXPECT_TRUE(fresh.NeedsResort());

    // SetSort neither copies nor destroys: the method still destroys only
    // the instance it made itself.
    ReverseSort other;
    // Kept so that the method's own instance can be put back before the scope ends.
    tcSort* own = m.GetSort();
    m.SetSort(&other);
    EXPECT_EQ(m.GetSort(), &other);
    m.SetSort(nullptr);
    EXPECT_EQ(m.GetSort(), nullptr);
    EXPECT_EQ(m.Cmp(L"b", L"a"), 1);  // no sort object: code point order
    m.SetSort(own);
    // Three are alive: the instance made by m, the one made by fresh, and other. Swapping pointers
    // in and out of m has changed nothing.
    EXPECT_EQ(ReverseSort::s_nLive, 3);
  }
  EXPECT_EQ(ReverseSort::s_nLive, 0);
}

TEST_F(SortMethodTest, UnknownPluginKeepsItsData) {
  tcSortMethod m;
  m.Init(kUnknown);
  const unsigned char bytes[] = {1, 2, 3};
  // The call reports failure because no plug-in has this GUID, yet the three bytes are stored, so
  // data of a plug-in that is not registered survives.
  EXPECT_FALSE(m.InitUsingCfgData(bytes, 3));
  EXPECT_EQ(m.GetSort(), nullptr);
  EXPECT_EQ(m.GetID(), kUnknown);
  ASSERT_EQ(m.GetCfgSize(), 3u);
  m.UpdateCfgData();  // nothing to take the block from: it stays
  EXPECT_EQ(m.GetCfgSize(), 3u);
  m.SetCfgData(nullptr, 0);
  EXPECT_EQ(m.GetCfgData(), nullptr);
  m.RenameSortMethod(L"Renamed");
  EXPECT_EQ(m.GetName(), L"Renamed");
}

TEST(MergeSort, StableAndSafeWithInconsistentComparisons) {
  // Stability: equal keys keep their order.
  std::vector<std::pair<int, int>> v;
  // 37 leaves 2 when divided by 7, so the keys run 0, 2, 4, 6, 1, 3, 5 and repeat. The second
  // member records the original position, which must rise within each group of equal keys.
  for (int i = 0; i < 100; ++i) v.push_back({(i * 37) % 7, i});
  tStableMergeSort(v, [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
  for (size_t i = 1; i < v.size(); ++i) {
    ASSERT_LE(v[i - 1].first, v[i].first);
    if (v[i - 1].first == v[i].first) ASSERT_LT(v[i - 1].second, v[i].second);
  }
  // A comparator that answers at random still yields a permutation.
  std::mt19937 rng(7);
  // The sizes include the empty and one-element vectors as well as odd lengths, where halves
  // cannot be equal.
  for (size_t n : {0u, 1u, 2u, 3u, 17u, 1000u}) {
    std::vector<int> w(n);
    for (size_t i = 0; i < n; ++i) w[i] = static_cast<int>(i);
    tStableMergeSort(w, [&](int, int) { return (rng() & 1) != 0; });
    // Sorting again with a proper order and comparing with 0 to n - 1 shows that no element was
    // lost or doubled; the order left by the random comparison is not checked.
    std::sort(w.begin(), w.end());
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(w[i], static_cast<int>(i));
  }
}

}  // namespace
