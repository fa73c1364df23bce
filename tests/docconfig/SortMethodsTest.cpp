// The program's own sort plug-ins: Welsh digraphs and Lua scripts.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <wx/mstream.h>

#include "docconfig/SortMethods.h"
#include "fendcore/base/Guid.h"
#include "fendcore/base/Stream.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/script/Trust.h"
#include "fendcore/collate/MergeSort.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// InitializeSort must succeed before m_sort can fold or compare. It is asserted in SetUp, so a
// failure there keeps the test body from running. Each test gets a new m_sort, initialised once.
class WelshSort : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, m_sort.InitializeSort(nullptr, 0)); }
  tcWelshSort m_sort;
};

TEST_F(WelshSort, DigraphsAreLettersAfterTheirFirstLetter) {
  struct Case {
    const wchar_t *before, *after;
  };
  // Ng is the exception to the test's name: it sorts after g, not n, hence gwyn < ngwyn < haf.
  // All-capital "CH" is not folded, so "CHWAER" sorts by its separate letters, between "cath" and
  // "cyw", while "chwaer" comes after "cyw". The last two rows set an accent against a hyphen and
  // a capital: the accent outweighs both.
  const Case cases[] = {
      {L"lun", L"llaeth"},         {L"gwyn", L"ngwyn"},  {L"ngwyn", L"haf"},   {L"ngwyn", L"nyth"},
      {L"cyw", L"chwaer"},         {L"cath", L"CHWAER"}, {L"CHWAER", L"cyw"},  {L"dyn", L"ddoe"},
      {L"fy", L"ffon"},            {L"pys", L"phobl"},   {L"ryw", L"rhaff"},   {L"tyn", L"theatr"},
      {L"ty-", L"tŷ"},             {L"Ty", L"tŷ"},
  };
  for (const Case& c : cases) {
    EXPECT_LT(m_sort.Cmp(c.before, c.after), 0) << tToUTF8(c.before) << " < " << tToUTF8(c.after);
    EXPECT_GT(m_sort.Cmp(c.after, c.before), 0) << tToUTF8(c.after) << " > " << tToUTF8(c.before);
  }
}

TEST_F(WelshSort, LevelsOfAccentsCaseAndPunctuation) {
  struct Case {
    const wchar_t *a, *b;
    int level;
  };
  const Case cases[] = {
      {L"ty", L"tŷ", 2},  // accents: secondary
      {L"Llan", L"llan", 4},  // case only
      {L"ty", L"Ty", 4},
      {L"cant", L"can't", 3},  // the apostrophe counts only as punctuation
  };
  for (const Case& c : cases) {
    // Starts at a value that is no level, so a comparison that leaves it unset can't pass.
    int level = -1;
    // The sign of m_sort.Cmp does not tell which level decided, so the table is asked directly. It
    // is given folded strings, because the digraph placeholders come from Fold.
    m_sort.GetSortTable().Cmp(m_sort.Fold(c.a), m_sort.Fold(c.b), &level);
    EXPECT_EQ(c.level, level) << tToUTF8(c.a) << " / " << tToUTF8(c.b);
  }
  EXPECT_LT(m_sort.Cmp(L"llan", L"Llan"), 0);  // lower case first
}

TEST_F(WelshSort, PlaceholdersAreDrawnInOrderAndFoldIsCaseSensitive) {
  // These values hold only after a single initialisation. Each capitalised form is drawn just
  // before its lower-case one for Ch and ch, and th takes the last of the sixteen.
  EXPECT_EQ(L'\U00100002', m_sort.GetPlaceholder(L"Ch"));
  EXPECT_EQ(L'\U00100003', m_sort.GetPlaceholder(L"ch"));
  EXPECT_EQ(L'\U00100011', m_sort.GetPlaceholder(L"th"));
  // 0 means that the string is no digraph key. "CH" is none, and so Fold leaves "CHWAER" as it is.
  EXPECT_EQ(0, m_sort.GetPlaceholder(L"CH"));
  EXPECT_EQ(std::wstring(L"C") + L"H" + L"WAER", m_sort.Fold(L"CHWAER"));
  // Pairs are taken from the left: the first two letters of "ddd" become one placeholder and the
  // third stays a plain d.
  EXPECT_EQ(std::wstring(1, m_sort.GetPlaceholder(L"dd")) + L"d", m_sort.Fold(L"ddd"));
  // A second initialisation draws new placeholders and still sorts the same.
  ASSERT_EQ(0, m_sort.InitializeSort(nullptr, 0));
  // The first initialisation used sixteen values, 0x100002 to 0x100011, so the next one begins at
  // 0x100012. A placeholder must therefore not be kept across a call to InitializeSort.
  EXPECT_EQ(L'\U00100012', m_sort.GetPlaceholder(L"Ch"));
  EXPECT_LT(m_sort.Cmp(L"lun", L"llaeth"), 0);
}

// The one-pass fold must give what replacing each digraph in turn, in key
// order, gives.
TEST_F(WelshSort, OnePassFoldEqualsOnePassPerDigraph) {
  // The order matters where keys overlap. In "Ddd" both "Dd" and "dd" match; with the capitalised
  // keys first the result is the placeholder of "Dd" and then d, which is also what a pass from
  // the left finds.
  const std::vector<std::wstring> keys = {L"Ch", L"Dd", L"Ff", L"Ll", L"Ng", L"Ph", L"Rh", L"Th",
                                          L"ch", L"dd", L"ff", L"ll", L"ng", L"ph", L"rh", L"th"};
  // Holds the letters that make up the digraphs, in both cases, so that pairs and overlaps turn up
  // often; the a and the space break them up.
  const std::wstring alphabet = L"cdfglnprthCDFGLNPRTHa ";
  // The fixed seed gives the same strings on every run, so a failure can be repeated.
  std::mt19937 rng(41);
  for (int round = 0; round < 20000; ++round) {
    std::wstring s;
    // Lengths run from 0 to 11, so the empty string is covered too.
    const int n = rng() % 12;
    for (int i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    std::wstring expected = s;
    for (const std::wstring& k : keys) {
      const std::wstring ph(1, m_sort.GetPlaceholder(k));
      // The replacement turns two characters into one, so a step of 1 lands just behind the
      // placeholder.
      for (size_t p = 0; (p = expected.find(k, p)) != std::wstring::npos; p += 1) expected.replace(p, 2, ph);
    }
    ASSERT_EQ(expected, m_sort.Fold(s)) << tToUTF8(s);
  }
}

TEST(SortPlugins, RegisteredUnderTheirIdentities) {
  // A registry of the test's own keeps the indexes 0 and 1 below predictable and leaves
  // g_pSortRegistry alone.
  tcSortRegistry registry;
  tRegisterSortPluginWelsh(&registry);
  tRegisterSortPluginLua(&registry);
  ASSERT_EQ(2, registry.GetNumSortPlugins());
  EXPECT_EQ(L"Welsh Digraph Sort", registry.GetSortPlugin(0).sName);
  EXPECT_EQ(L"Lua script sorting", registry.GetSortPlugin(1).sDescription);
  std::unique_ptr<tcSort> welsh(registry.CreateSort(tGUIDFromString(L"{16E5070A-A0DD-4D16-90E9-ADE5980CC1F7}")));
  ASSERT_TRUE(welsh);
  welsh->InitializeSort(nullptr, 0);
  EXPECT_GT(welsh->Cmp(L"llaeth", L"lun"), 0);
  std::unique_ptr<tcSort> lua(registry.CreateSort(tGUIDFromString(L"{9D93CFE2-D41D-4BEF-AED6-F2499EE3A7B3}")));
  ASSERT_TRUE(lua);
  EXPECT_TRUE(lua->CanConfigure());
  tUnregisterSortPluginLua(&registry);
  tUnregisterSortPluginWelsh(&registry);
  EXPECT_EQ(0, registry.GetNumSortPlugins());
}

// Trusts all documents by default, so that a test can run a script without giving it a source.
// Tests about trust switch this off first.
class LuaSort : public ::testing::Test {
 protected:
  // Nobody to ask whether a document's scripts may run.
  tcScopedService<tiScriptTrustQuestion> m_noQuestion{std::make_shared<tiScriptTrustQuestion>()};
  // The store is moved into the temporary folder, so that what a test remembers goes there.
  void SetUp() override {
    tcLuaTrust::SetStorePath(tFromUTF8(m_dir.file("trust.txt")));
    tcLuaTrust::SetTrustAllDocuments(true);
  }
  // These settings are static and would carry over into later tests. TearDown runs before m_dir is
  // destroyed, so the store path is dropped while the folder still exists.
  void TearDown() override {
    tcLuaTrust::SetTrustAllDocuments(false);
    tcLuaTrust::SetStorePath(std::wstring());
    tcSortLua::SetInstructionLimit(10000000);
  }
  testsupport::TempDir m_dir;
};

TEST_F(LuaSort, TheScriptsResultIsTheComparison) {
  struct Case {
    const wchar_t* script;
    int expected;
  };
  // The number comes back as it is, not cut down to a sign: #a - #b is 2 - 5 = -3. A string counts
  // by its leading number, so '12abc' gives 12 and 'abc' gives 0. A script that fails, returns
  // nothing or has no main also gives 0, which makes the two keys equal.
  const Case cases[] = {
      {L"function main(a, b) if a < b then return -1 elseif a > b then return 1 end return 0 end", -1},
      {L"function main(a, b) return 1 end", 1},
      {L"function main(a, b) return '12abc' end", 12},
      {L"function main(a, b) return '  -7' end", -7},
      {L"function main(a, b) return -3.0 end", -3},
      {L"function main(a, b) return 'abc' end", 0},
      {L"function main(a, b) end", 0},
      {L"", 0},
      {L"this is not lua", 0},
      {L"function main(a, b) error('no') end", 0},
      {L"x = 1", 0},  // no main
      {L"function main(a, b) return #a - #b end", -3},
  };
  for (const Case& c : cases) {
    tcSortLua sort;
    sort.SetScript(c.script);
    EXPECT_EQ(c.expected, sort.Cmp(L"ab", L"abcde")) << tToUTF8(c.script);
  }
}

TEST_F(LuaSort, ScriptsRunSandboxedAndBounded) {
  tcSortLua sort;
  // The two results differ from each other and from 0, so a library in reach (-9), a clean run (5)
  // and a script that failed (0) can be told apart.
  sort.SetScript(
      L"function main(a, b)\n"
      L"  if io or os or package or require or load or loadfile or dofile then return -9 end\n"
      L"  return 5\nend");
  EXPECT_EQ(5, sort.Cmp(L"a", L"b"));

  tcSortLua::SetInstructionLimit(200000);
  tcSortLua endless;
  endless.SetScript(L"function main(a, b) while true do end end");
  EXPECT_EQ(0, endless.Cmp(L"a", L"b"));
  EXPECT_EQ(0, endless.Cmp(L"a", L"b"));  // the state survives a stopped run
  // Code outside main is bounded as well: this loop never gets as far as defining a main.
  tcSortLua atTopLevel;
  atTopLevel.SetScript(L"while true do end");
  EXPECT_EQ(0, atTopLevel.Cmp(L"a", L"b"));

  tcSortLua greedy;
  greedy.SetScript(L"function main(a, b) local t = {} for i = 1, 1e9 do t[i] = a .. i end return 1 end");
  // Raised so far that the growing table meets the memory limit before the instructions run out.
  tcSortLua::SetInstructionLimit(1000000000);
  EXPECT_EQ(0, greedy.Cmp(L"a", L"b"));  // stopped by the memory limit
}

// The script returns 1, so a 0 shows that it did not run. The source is set again after Remember;
// the test does not show that the new trust alone would reach a sort that has already refused.
// With no source at all the script stays refused.
TEST_F(LuaSort, UntrustedDocumentsScriptDoesNotRun) {
  tcLuaTrust::SetTrustAllDocuments(false);
  tcSortLua sort;
  sort.SetScript(L"function main(a, b) return 1 end");
  sort.SetScriptSource(L"/home/someone/welsh.halvor");
  EXPECT_EQ(0, sort.Cmp(L"a", L"b"));
  ASSERT_TRUE(tcLuaTrust::Remember(tSourceTrustSubject(L"/home/someone/welsh.halvor"), true));
  sort.SetScriptSource(L"/home/someone/welsh.halvor");
  EXPECT_EQ(1, sort.Cmp(L"a", L"b"));
  tcSortLua noSource;
  noSource.SetScript(L"function main(a, b) return 1 end");
  EXPECT_EQ(0, noSource.Cmp(L"a", L"b"));
}

TEST_F(LuaSort, SortsKeysWithTheStableMergeSort) {
  tcSortLua sort;
  sort.SetScript(L"function main(a, b) return #b - #a end");  // longest first
  std::vector<std::wstring> keys = {L"bb", L"a", L"cccc", L"dd", L"eee"};
  // Negative means "goes before": for "cccc" and "bb" the script gives 2 - 4 = -2. "bb" and "dd"
  // give 0, and the stable sort keeps them in their input order.
  tStableMergeSort(keys, [&](const std::wstring& x, const std::wstring& y) { return sort.Cmp(x, y) < 0; });
  EXPECT_EQ((std::vector<std::wstring>{L"cccc", L"eee", L"bb", L"dd", L"a"}), keys);
}

TEST_F(LuaSort, ComparesOnSeveralThreadsFromTheFirstComparison) {
  // A long list is told in parts on several threads, and its first
  // comparisons may all come at once: each gets the script's answer, none
  // the "equal" of a state another thread is still preparing. The script's
  // top level takes a while, so that the others come during it.
  tcSortLua sort;
  sort.SetScript(
      L"local n = 0 for i = 1, 200000 do n = n + i end\n"
      L"function main(a, b) if a < b then return -1 elseif a > b then return 1 end return 0 end");
  constexpr int kThreads = 8, kEach = 50;
  std::mutex mutex;
  std::condition_variable started;
  // Guarded by mutex. The threads wait for it, so that their first comparisons fall as close
  // together as possible.
  bool go = false;
  // Each thread writes only its own element, and the main thread reads them after the joins, so no
  // lock is needed. The elements are int because neighbours in a vector<bool> may share a byte.
  std::vector<int> wrong(kThreads, 0), waited(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a thread that arrives after notify_all as well as a spurious
        // wake-up. The time limit turns a lost start into a reported failure instead of a hang.
        waited[t] = started.wait_for(lock, std::chrono::seconds(30), [&] { return go; }) ? 1 : 0;
      }
      // "a0" to "a49" all sort before "b", so the answers must be -1 and, swapped, 1. A 0 from a
      // half-prepared state counts as wrong.
      for (int i = 0; i < kEach; ++i)
        if (sort.Cmp(L"a" + std::to_wstring(i), L"b") != -1 || sort.Cmp(L"b", L"a") != 1) ++wrong[t];
    });
  {
    std::lock_guard<std::mutex> lock(mutex);
    go = true;
  }
  started.notify_all();
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(1, waited[t]) << "thread " << t << " was not let go within 30 s";
    EXPECT_EQ(0, wrong[t]) << "thread " << t;
  }
}

// Returns the bytes that the callback writes to a stream, in the form that InitializeSort and
// InitUsingCfgData take.
std::vector<unsigned char> Block(const std::function<void(wxOutputStream&)>& write) {
  wxMemoryOutputStream out;
  write(out);
  std::vector<unsigned char> data(out.GetLength());
  if (!data.empty()) out.CopyTo(data.data(), data.size());
  return data;
}

TEST_F(LuaSort, ConfigurationBlock) {
  // Mixed line ends, a tab and a comment show that the text comes back unchanged.
  const std::wstring script = L"-- by length\r\nfunction main(a, b)\n\treturn #a - #b\nend\n";
  tcSortLua saved;
  saved.SetScript(script);
  std::vector<unsigned char> block = Block([&](wxOutputStream& out) { saved.SaveCfgBlock(out); });

  tcSortLua read;
  EXPECT_EQ(0, read.InitializeSort(block.data(), static_cast<unsigned>(block.size())));
  EXPECT_EQ(script, read.GetScript());
  EXPECT_EQ(-2, read.Cmp(L"a", L"abc"));

  // No block or one shorter than 4 bytes: an old instance; the script stays.
  unsigned char three[3] = {1, 0, 0};
  EXPECT_EQ(1, read.InitializeSort(three, 3));
  EXPECT_EQ(1, read.InitializeSort(nullptr, 0));
  EXPECT_EQ(script, read.GetScript());

  // Another version, or a cut-off block, is refused and leaves no script.
  std::vector<unsigned char> v2 = Block([](wxOutputStream& out) {
    // A block is a 32-bit version followed by the script as a string.
    Str_WriteInt32(out, 2);
    Str_WriteString(out, L"function main(a, b) return 1 end");
  });
  wxMemoryInputStream in2(v2.data(), v2.size());
  EXPECT_FALSE(read.ReadCfgBlock(in2));
  EXPECT_EQ(L"", read.GetScript());
  EXPECT_EQ(0, read.Cmp(L"a", L"abc"));
  std::vector<unsigned char> cut(block.begin(), block.begin() + block.size() / 2);
  // InitializeSort answers 0 here although the block is refused; its 1 stands for a missing or too
  // short block. Only the empty script shows the refusal.
  EXPECT_EQ(0, read.InitializeSort(cut.data(), static_cast<unsigned>(cut.size())));
  EXPECT_EQ(L"", read.GetScript());
}

// A Lua sort method runs its script as trusted as the document it belongs
// to: the data source of the IO that keeps that document, whichever
// document is open meanwhile. A method of no document has no source.
TEST_F(LuaSort, TheScriptIsAsTrustedAsItsOwnDocument) {
  tcLuaTrust::SetTrustAllDocuments(false);
  const tGUID lua = tGUIDFromString(L"{9D93CFE2-D41D-4BEF-AED6-F2499EE3A7B3}");
  SSortPlugin registered;
  // The registry is shared by the whole program, so the plug-in is added, and removed at the end,
  // only if it was not there before.
  const bool had = g_pSortRegistry->FindSortPlugin(lua, registered);
  if (!had) tRegisterSortPluginLua(g_pSortRegistry);
  tcSortLua script;
  script.SetScript(L"function main(a, b) return 1 end");
  const std::vector<unsigned char> block = Block([&](wxOutputStream& out) { script.SaveCfgBlock(out); });
  auto method = [&] {
    auto* m = new tcSortMethod;
    m->Init(lua);
    m->InitUsingCfgData(block.data(), static_cast<unsigned>(block.size()));
    return m;
  };
  // Ties a document to an IO with an open data source. The keeper is declared last because it is
  // built with the address of doc, and the destructor takes the IO away from it while both still
  // exist.
  struct Kept {
    tcDocument doc;
    tcIO io;
    tcCheckoutController keeper{&doc};
    explicit Kept(const std::wstring& source) {
      io.OpenDatasource(source);
      keeper.SetIO(&io);
    }
    ~Kept() { keeper.SetIO(nullptr); }
  } trusted(L"/home/someone/trusted.halvor"), untrusted(L"/home/someone/unknown.halvor");

  tcSortMethod* ofTrusted = method();
  trusted.doc.AddSortMethod(ofTrusted);
  // Trusted as it is: its source with the method's script.
  const tsTrustSubject asTrusted = tDocumentTrustSubject(&trusted.doc);
  ASSERT_EQ(1u, asTrusted.items.size());
  EXPECT_EQ(L"Sort method \"\": script", asTrusted.items[0].name);
  ASSERT_TRUE(tcLuaTrust::Remember(asTrusted, true));
  tcSortMethod* ofUntrusted = method();
  untrusted.doc.AddSortMethod(ofUntrusted);
  std::unique_ptr<tcSortMethod> ofNone(method());
  EXPECT_EQ(ofTrusted->GetDocument(), &trusted.doc);
  EXPECT_EQ(1, ofTrusted->Cmp(L"a", L"b"));
  EXPECT_EQ(0, ofUntrusted->Cmp(L"a", L"b")) << "the script of an untrusted document ran";
  EXPECT_EQ(0, ofNone->Cmp(L"a", L"b"));

  // A method whose instance is made again keeps its document.
  ofUntrusted->Init(lua);
  ofUntrusted->InitUsingCfgData(block.data(), static_cast<unsigned>(block.size()));
  EXPECT_EQ(0, ofUntrusted->Cmp(L"a", L"b"));
  ofTrusted->Init(lua);
  ofTrusted->InitUsingCfgData(block.data(), static_cast<unsigned>(block.size()));
  EXPECT_EQ(1, ofTrusted->Cmp(L"a", L"b"));
  // Another script in the trusted document's method (another user's save,
  // say) was never trusted: it does not run until the user says so.
  tcSortLua other;
  // Returns -1 so that three outcomes stay distinct: the new script ran (-1), the old one ran (1),
  // or none did (0).
  other.SetScript(L"function main(a, b) return -1 end");
  const std::vector<unsigned char> changed = Block([&](wxOutputStream& out) { other.SaveCfgBlock(out); });
  ofTrusted->Init(lua);
  ofTrusted->InitUsingCfgData(changed.data(), static_cast<unsigned>(changed.size()));
  EXPECT_EQ(0, ofTrusted->Cmp(L"a", L"b")) << "a changed script ran as trusted";
  if (!had) tUnregisterSortPluginLua(g_pSortRegistry);
}

TEST_F(LuaSort, ConfigureEditsTheScriptInAForm) {
  tcServiceDoubles services;
  tcSortLua sort;
  sort.SetScript(L"old");
  std::wstring shown;
  // Stands in for the user: it notes the text that the form offers and then cancels, which must
  // leave the script as it was.
  services.messages->formAnswer = [&](std::vector<tcTextInputField>& fields, const std::wstring&,
                                      const std::wstring& title, const std::wstring&) {
    EXPECT_EQ(L"Edit script", title);
    shown = fields.at(0).m_sDefault.ToStdWstring();
    return false;  // cancelled
  };
  EXPECT_FALSE(sort.ConfigureSortMethod());
  EXPECT_EQ(L"old", shown);
  EXPECT_EQ(L"old", sort.GetScript());
  services.messages->formAnswer = [](std::vector<tcTextInputField>& fields, const std::wstring&, const std::wstring&,
                                     const std::wstring&) {
    // The field's result becomes the new script once the form is accepted, and the next comparison
    // already runs it.
    fields.at(0).m_sResult = L"function main(a, b) return 4 end";
    return true;
  };
  EXPECT_TRUE(sort.ConfigureSortMethod());
  EXPECT_EQ(4, sort.Cmp(L"a", L"b"));
}

}  // namespace
