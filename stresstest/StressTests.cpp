#include "stresstest/StressTests.h"

#include <cstdlib>
#include <memory>
#include <random>

#include "common/TestData.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Node.h"
#include "stresstest/StressFramework.h"

bool g_bStressTestsEnabled = false;
std::atomic<bool> g_bStressTestsRunning{false};
std::wstring g_sMonkeyUsername = L"Bob";
std::wstring g_sMonkeyPassword;
std::wstring g_sMonkeyDatasource;
int g_nMonkeySpeedPercent = 100;
int g_nStressTestOptionsOpen = 0;
int g_nStressTestTicks = 0;
tcStopWatch g_StressTestRunTime(false);
long g_nFakeIdleMS = -1;
tcStopWatch g_FakeIdleTimer(false);
bool g_bMonkeyBusy = false;
int g_nMonkeyAction = -1;
std::wstring g_sMonkeyLastAction;
std::wstring g_sStressTestExportFolder;
std::vector<SProgrammedAction> g_aProgrammedActions;
std::vector<tcStressTest*> g_StackModalSubStressTests;

// ---- Sub-tester stack -------------------------------------------------------

void tStressTestPush(tcStressTest* tester) {
  if (!tester) return;
  g_StackModalSubStressTests.push_back(tester);
  tASSERT(g_StackModalSubStressTests.size() <= 1);
}

void tStressTestPop(tcStressTest* tester) {
  tASSERT(g_StackModalSubStressTests.size() <= 1);
  if (g_StackModalSubStressTests.empty() || g_StackModalSubStressTests.back() != tester) return;
  g_StackModalSubStressTests.pop_back();
  delete tester;
}

void tStressTestClearStack() {
  while (!g_StackModalSubStressTests.empty()) {
    tcStressTest* t = g_StackModalSubStressTests.back();
    g_StackModalSubStressTests.pop_back();
    delete t;
  }
}

bool tStressTestsIsRunning() { return g_bStressTestsRunning.load(); }
bool tStressTestsIsEnabled() { return g_bStressTestsEnabled; }

// ---- Random numbers ---------------------------------------------------------

namespace {
unsigned g_nSeed = 0;
thread_local std::unique_ptr<std::minstd_rand> t_pGenerator;
}  // namespace

int tStressRand() {
  if (t_pGenerator) return static_cast<int>((*t_pGenerator)() % (static_cast<unsigned>(RAND_MAX) + 1u));
  return std::rand();
}

unsigned tStressTestSeed() { return g_nSeed; }

void tStressSeed(unsigned seed) {
  g_nSeed = seed;
  std::srand(seed);
}

void tStressThreadGenerator(bool own, unsigned seed) {
  if (own)
    t_pGenerator = std::make_unique<std::minstd_rand>(seed == 0 ? 1u : seed);
  else
    t_pGenerator.reset();
}

// ---- Shared routines ----------------------------------------------------------

namespace {
const wchar_t kJumbleChars[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz<>'\"= &;,.`";

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Cuts s to its first n characters, counted as code points.
void CutToCodePoints(std::wstring& s, unsigned n) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (count == n) {
      s.erase(i);
      return;
    }
    ++count;
    if (IsHighSurrogate(s[i]) && i + 1 < s.size()) ++i;  // a pair is one code point (only with 16-bit wchar_t)
  }
}
}  // namespace

void tMonkeyRandomText(std::wstring& s, unsigned maximum) {
  if (tStressRand() % 100 < 5) s += tGenSurrogatePairTestString();
  unsigned n;
  if (tStressRand() % 100 > 9)
    n = static_cast<unsigned>(tStressRand() % 100);
  else
    n = static_cast<unsigned>(tStressRand()) % ((maximum > 100 ? maximum : 100) / 5);
  const int k = tStressRand() % 3;
  if (k == 0)
    s += tGenFakeSentenceRandomLanguage(0, static_cast<int>(n), true);
  else
    s += tGenRandomJumble(static_cast<int>(n / 2), static_cast<int>(n + 50), kJumbleChars);
  CutToCodePoints(s, maximum);
  if (!s.empty() && IsHighSurrogate(s.back())) s.pop_back();
}

void tFindSettableAttributes(tcNode* node, std::vector<std::pair<tcNode*, tcAttribute*>>& out) {
  if (!node) return;
  if (tcElement* e = node->GetElement()) {
    for (int i = 0; i < e->GetNumAttributes(); ++i) {
      tcAttribute* a = e->GetAttribute(i);
      if (a && a->GetType() == ATTR_CDATA && a->GetDefType() != ATTRDEF_FIXED && !a->HasFlag(ATTRFLAG_READONLY))
        out.emplace_back(node, a);
    }
  }
  for (int i = 0; i < node->GetNumChildren(); ++i) tFindSettableAttributes(node->GetChild(i), out);
}
