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

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include <wx/datetime.h>
#include <wx/utils.h>

#include "app/CommandLine.h"
#include "app/Preferences.h"
#include "common/DocumentHelpers.h"
#include "common/UsageLog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Guid.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/Threads.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/events/Events.h"
#include "fendcore/misc/MemoryInfo.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "stresstest/ActionTable.h"
#include "stresstest/Monkey.h"
#include "stresstest/TestThreads.h"

// The object is built on the first call, so other static initialisers may call this without
// depending on the order in which source files are initialised.
tsStressRunState& tStressRun() {
  static tsStressRunState state;
  return state;
}

// ---- Sub-tester stack -------------------------------------------------------

void tStressTestPush(tcStressTest* tester) {
  // The stack takes ownership here: the tester is later deleted by tStressTestPop or
  // tStressTestClearStack, so the caller must not delete it. A null tester is ignored.
  if (!tester) return;
  tStressRun().StackModalSubStressTests.push_back(tester);
  tASSERT(tStressRun().StackModalSubStressTests.size() <= 1);
}

void tStressTestPop(tcStressTest* tester) {
  tASSERT(tStressRun().StackModalSubStressTests.size() <= 1);
  // The pointer is only compared until it is known to be the top entry. A dialog may therefore
  // still call this after tStressTestClearStack has deleted its tester; with an empty stack
  // nothing happens.
  if (tStressRun().StackModalSubStressTests.empty() || tStressRun().StackModalSubStressTests.back() != tester) return;
  tStressRun().StackModalSubStressTests.pop_back();
  delete tester;
}

void tStressTestClearStack() {
  while (!tStressRun().StackModalSubStressTests.empty()) {
    // The entry leaves the stack before it is deleted, so a destructor that looks at the stack
    // doesn't find the tester being destroyed.
    tcStressTest* t = tStressRun().StackModalSubStressTests.back();
    tStressRun().StackModalSubStressTests.pop_back();
    delete t;
  }
}

bool tStressTestsIsRunning() { return tStressRun().bStressTestsRunning.load(); }
bool tStressTestsIsEnabled() { return tStressRun().bStressTestsEnabled; }

// ---- Random numbers ---------------------------------------------------------

namespace {
// The stress test's random seed, one per run.
unsigned g_nSeed = 0;
// Null on a thread that has not asked for its own generator; tStressRand then falls back to
// std::rand, whose sequence the whole process shares.
thread_local std::unique_ptr<std::minstd_rand> t_pGenerator;
}  // namespace

// Both branches give a value from 0 to RAND_MAX, so callers can treat them alike. The 1 is added
// in unsigned arithmetic because RAND_MAX + 1 overflows an int where RAND_MAX is the largest int.
int tStressRand() {
  if (t_pGenerator) return static_cast<int>((*t_pGenerator)() % (static_cast<unsigned>(RAND_MAX) + 1u));
  return std::rand();
}

unsigned tStressTestSeed() { return g_nSeed; }

// Restarts only the std::rand sequence. A generator that a thread already owns keeps its state, so
// the seed has to be final before workers derive theirs from tStressTestSeed.
void tStressSeed(unsigned seed) {
  g_nSeed = seed;
  std::srand(seed);
}

void tStressThreadGenerator(bool own, unsigned seed) {
  // A multiplicative generator can't leave state 0, hence seed 0 is replaced by 1; seeds 0 and 1
  // therefore give the same sequence.
  if (own)
    t_pGenerator = std::make_unique<std::minstd_rand>(seed == 0 ? 1u : seed);
  else
    t_pGenerator.reset();
  // The text generators the workers use draw from the same generator.
  tSetTestDataRandomSource(own ? &tStressRand : nullptr);
}

// ---- Shared routines ----------------------------------------------------------

namespace {
// Besides letters this holds the five characters that XML escapes, plus separators, so that
// jumbled text exercises escaping and parsing.
const wchar_t kJumbleChars[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz<>'\"= &;,.`";

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Cuts s to its first n characters, counted as code points.
void CutToCodePoints(std::wstring& s, unsigned n) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // The test comes before the character is counted, so exactly n code points stay. With n = 3,
    // "abcd" is cut at index 3 to "abc"; n = 0 empties the string, and a shorter string is left
    // alone.
    if (count == n) {
      s.erase(i);
      return;
    }
    ++count;
    if (IsHighSurrogate(s[i]) && i + 1 < s.size()) ++i;  // a pair is one code point (only with 16-bit wchar_t)
  }
}
}  // namespace

// Text already in s is kept in front and counts towards maximum, so the final cut may shorten or
// remove what was just added, and even part of what the caller passed in.
void tMonkeyRandomText(std::wstring& s, unsigned maximum) {
  if (tStressRand() % 100 < 5) s += tGenSurrogatePairTestString();
  unsigned n;
  // Nine draws in ten give a length from 0 to 99. The tenth goes up to a fifth of maximum, with
  // maximum taken as at least 100: for 100000 that is 0 to 19999, for 50 it is 0 to 19.
  if (tStressRand() % 100 > 9)
    n = static_cast<unsigned>(tStressRand() % 100);
  else
    n = static_cast<unsigned>(tStressRand()) % ((maximum > 100 ? maximum : 100) / 5);
  // One case in three is a sentence, the other two are jumble. The jumble bounds come from n: n =
  // 40 passes 20 and 90, and n = 0 still passes 0 and 50.
  const int k = tStressRand() % 3;
  if (k == 0)
    s += tGenFakeSentenceRandomLanguage(0, static_cast<int>(n), true);
  else
    s += tGenRandomJumble(static_cast<int>(n / 2), static_cast<int>(n + 50), kJumbleChars);
  CutToCodePoints(s, maximum);
  // A high surrogate at the very end has lost its partner and would be invalid text, so it is
  // dropped; the result may then be one character shorter than maximum.
  if (!s.empty() && IsHighSurrogate(s.back())) s.pop_back();
}

// Walks the tree depth first and appends to out without clearing it, so several trees can be
// collected into one list. The pairs hold plain pointers and are only usable until the nodes or
// attributes are removed. A null node adds nothing.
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

// ---- Configuration ------------------------------------------------------------

namespace {

// The "actionweight" lines read at start-up, re-applied after every rebuild
// of the action table.
struct tsConfiguredWeight {
  // Kept as written, a number or a name, and looked up anew each time, because a pointer to a row
  // would not survive a rebuild of the table.
  std::wstring action;
  int weight;
};
// The action weights the stress test's configuration set for its run.
std::vector<tsConfiguredWeight> g_aConfiguredWeights;

std::wstring Trim(const std::wstring& s) {
  const wchar_t* ws = L" \t\r\n\f\v";
  const size_t b = s.find_first_not_of(ws);
  // Text of nothing but blanks has no first character to keep and gives an empty string. Otherwise
  // "  a b " has b = 2 and its last kept index is 4, so three characters, "a b", are returned.
  if (b == std::wstring::npos) return std::wstring();
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The whole text as a decimal integer (an optional sign, then digits).
bool WholeInteger(const std::wstring& s, long long& out) {
  // On failure out is left untouched, so callers must test the result before using it. Empty text,
  // a sign alone and any blank inside the text are refused.
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) negative = s[i++] == L'-';
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < L'0' || s[i] > L'9') return false;
    v = v * 10 + (s[i] - L'0');
    // Checking after each digit stops the loop long before a long long could overflow. The
    // accepted range is -4294967295 to 4294967295, wide enough for any 32-bit seed.
    if (v > 0xFFFFFFFFll) return false;
  }
  out = negative ? -v : v;
  return true;
}

// The row an "actionweight" action part addresses, or null.
SMonkeyAction* ConfiguredRow(const std::wstring& action) {
  // A number is a position in aActions, counted from 0, and not an action id, so what it addresses
  // depends on the order of the table. Other text is looked up as an action name.
  if (!tRegSearch(action, L"[1-9][0-9]*", true).empty()) {
    long long index;
    if (!WholeInteger(action, index) || index < 0 || index >= static_cast<long long>(tStressRun().aActions.size()))
      return nullptr;
    // This points into the vector, so it must be used at once and not kept across
    // tInitActionTable.
    return &tStressRun().aActions[static_cast<size_t>(index)];
  }
  const int id = tActionGetIDByName(action);
  return id < 0 ? nullptr : tActionFindByID(id);
}

void ApplyWeight(const tsConfiguredWeight& w) {
  // An action that the present table doesn't have is passed over silently, so a rebuild that drops
  // a row does no harm to the remaining weights.
  if (SMonkeyAction* row = ConfiguredRow(w.action)) row->weight = w.weight < 0 ? 0 : w.weight;
}

// Compares without regard to case, so "UserName" matches "username". The lengths are compared
// first, which keeps the loop from reading past the end of name.
bool KeyIs(const std::wstring& key, const wchar_t* name) {
  if (key.size() != wcslen(name)) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (towlower(key[i]) != towlower(name[i])) return false;
  return true;
}

}  // namespace

void tStressTestConfigLine(const std::wstring& line) {
  // Only a '#' in the first column marks a comment. An indented one is split like any other line,
  // but its key then starts with '#' and matches none of the settings below.
  if (line.empty() || line[0] == L'#') return;
  // The first '=' splits the line, so a value may contain more of them: "datasource=a=b" gives the
  // value "a=b".
  const size_t eq = line.find(L'=');
  if (eq == std::wstring::npos) return;
  const std::wstring key = Trim(line.substr(0, eq));
  const std::wstring value = Trim(line.substr(eq + 1));
  // Worked out before the line is logged, so that a password appears in the log as "***". A new
  // key that holds a secret must be added to this test as well.
  const bool secret = KeyIs(key, L"pass") || KeyIs(key, L"password");
  // A data source may carry a password too (a document name).
  kwLog(L"MONKEY CONFIG: %ls=%ls", key.c_str(), secret ? L"***" : tMaskSecrets(value).c_str());
  long long n;
  if (KeyIs(key, L"user") || KeyIs(key, L"username")) {
    tStressRun().sMonkeyUsername = value;
  } else if (secret) {
    tStressRun().sMonkeyPassword = value;
  } else if (KeyIs(key, L"datasource")) {
    tStressRun().sMonkeyDatasource = value;
  } else if (KeyIs(key, L"speedpercent")) {
    // A value that isn't a number or lies outside 0 to 100 leaves the earlier speed in place.
    if (WholeInteger(value, n) && n >= 0 && n <= 100) tStressRun().nMonkeySpeedPercent = static_cast<int>(n);
  } else if (KeyIs(key, L"srand")) {
    if (WholeInteger(value, n)) {
      // Negative numbers wrap to 32 bits, which matches the log: the seed 4294967291 is logged as
      // -5, and "srand=-5" sets 4294967291 again. Random numbers drawn before this line was read
      // still came from the clock's seed.
      tStressSeed(static_cast<unsigned>(n));
      kwLog(L"InitStressTestSystem: Random Seed OVERRIDE: %d", static_cast<int>(n));
    }
  } else if (KeyIs(key, L"actionweight")) {
    const size_t comma = value.find(L',');
    if (comma == std::wstring::npos) return;
    const std::wstring action = value.substr(0, comma);
    // The row must exist now, so the action table has to be built before lines are read. The parts
    // around the comma are not trimmed: "12, 5" is dropped because of the blank before the 5.
    if (!ConfiguredRow(action) || !WholeInteger(value.substr(comma + 1), n)) return;
    tsConfiguredWeight w{action, static_cast<int>(std::max<long long>(n, 0))};
    ApplyWeight(w);
    // Applying it is not enough, since tStressTestsStart rebuilds the table through
    // tStressTestOptions_Apply; the remembered copy is what brings the weight back.
    g_aConfiguredWeights.push_back(w);
  }
}

void tStressTestApplyConfiguredWeights() {
  for (const tsConfiguredWeight& w : g_aConfiguredWeights) ApplyWeight(w);
}

void InitStressTestSystem(const std::wstring& path, bool force) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // Keeps the low 32 bits of the clock in milliseconds, so two starts a millisecond apart already
  // get different seeds. A "srand" line read further down replaces it.
  const unsigned seed = static_cast<unsigned>(ms & 0xFFFFFFFFll);
  kwLog(L"InitStressTestSystem: Random Seed Used: %d", static_cast<int>(seed));
  tStressSeed(seed);
  tStressRun().monkey.Init();
  // Declared before the table reads its switches, so that the options carry
  // their descriptions.
  tStressTestOptions_SetupOptions();
  tInitActionTable();
  // Weights remembered from an earlier call would otherwise be applied on top of this start's
  // file. This must stay ahead of the reading loop, which fills the list again.
  g_aConfiguredWeights.clear();
  // Each start decides afresh: the file (or the force) of this start.
  tStressRun().bStressTestsEnabled = false;
  // Without force a configuration file is what switches stress testing on: when it is missing, the
  // table and options are ready but testing stays disabled. With force a missing or unreadable
  // file only means that the defaults are used.
  if (!force && (path.empty() || !tFileExists(path))) return;
  int encoding = 0;
  FILE* f = path.empty() ? nullptr : tOpenTextFile(path, encoding);
  if (!f && !force) {
    kwLog(L"StressTests[%ls] Error opening file", path.c_str());
    return;
  }
  tStressRun().bStressTestsEnabled = true;
  kwLog(L"StressTests[%ls] Enabling", path.c_str());
  // Comes before the file is read, because it overwrites sMonkeyPassword; called later it would
  // undo a "password" line.
  tStressTestLoadPasswordSetting();
  if (!f) return;
  kwLog(L"StressTests[%ls] Opened config file", path.c_str());
  tcTextFileLineReader reader(f, encoding);
  std::wstring line;
  reader.ReadLineIntoStr(line);
  while (!reader.IsEOF()) {
    tStressTestConfigLine(line);
    reader.ReadLineIntoStr(line);
  }
  tCloseTextFile(f);
}

// ---- Options -------------------------------------------------------------------

void tStressTestOptions_SetupOptions() {
  // Declares type, default and description of the options. It runs at initialisation, at each
  // start and before the options dialog, so the same keys are declared repeatedly. A new on/off
  // test option also needs a row in kSwitches, or tStressTestOptions_Apply will not act on it.
  tcOptions* o = tOptions();
  o->AddProperty(tTYPE_BOOL, L"/StressTest/Tests", L"Fullscreen", L"true",
                 L"Enable/disable 'fullscreen toggle' tests. It may occasionally be desirable to disable this, but keep "
                 L"in mind it is critical to also regularly run the monkeys with everything enabled.");
  o->AddProperty(tTYPE_BOOL, L"/StressTest", L"SuppressWxWidgetsAssertions", L"false",
                 L"Completely suppress wxWidgets debug assert messages (these can be annoying if you're trying to run "
                 L"monkeys unattended, as they're modal and thus stop the monkeys running, sometimes for non-critical "
                 L"reasons). This does not redirect the assertions, it totally suppresses them.");
  o->AddProperty(tTYPE_INTEGER, L"/StressTest", L"NumSectionsToCreate", L"2", L"2=bilingual, 1=monolingual, etc.");
  o->AddProperty(tTYPE_INTEGER, L"/StressTest", L"MaxEntries", L"200000",
                 L"Attempt to keep the number of entries in each section at no more than this (NB, this will probably "
                 L"never be exactly perfect - it may sometimes be more, it's best-effort");
  o->AddProperty(tTYPE_INTEGER, L"/StressTest", L"MaxAttrLen", L"100000",
                 L"Maximum attribute length to create (this isn't necessarily a hard-maximum that is always kept to, it "
                 L"will just generally try to). Default is 100,000 to test how SQL etc. handle this but can slow things "
                 L"down a bit so you might want to lower this in some cases.");
  o->AddProperty(tTYPE_BOOL, L"/StressTest/Checks", L"RefCacheChecks", L"ON",
                 L"After each stress-test tick, run checks on the consistency of the cross-reference cache");
  o->AddProperty(tTYPE_BOOL, L"/StressTest/Checks", L"RefCacheChecksDebugBreak", L"ON",
                 L"DebugBreak() on refcache check fail (Win32 only)");
  o->AddProperty(tTYPE_BOOL, L"/StressTest/Tests/Frame", L"Maximize", L"true", L"Enable frame maximize/restore tests");
  o->AddProperty(tTYPE_BOOL, L"/StressTest/Tests/Frame", L"Minimize", L"true",
                 L"Enable frame minimize/unminimize tests");
  o->AddProperty(tTYPE_BOOL, L"/StressTest/Tests/Corpus", L"CorpusTests", L"true",
                 L"Enable corpus-related tests (INCLUDE_CORPUS and TEST_CORPUS must also be enabled, of course, for "
                 L"corpus tests to work .. the former enables at runtime, the latter at compile-time). Obviously, if "
                 L"you toggle this while e.g. actual corpus searches or other already-launched corpus actions are "
                 L"running, they won't necessarily IMMEDIATELY stop, it should just cease to start new such actions. It "
                 L"may occasionally be desirable to disable this (for e.g. speed reasons if stress-testing other "
                 L"functionality specifically), but keep in mind it is critical to also regularly run the monkeys with "
                 L"everything enabled.");
  o->AddProperty(tTYPE_BOOL, L"/StressTest/Tests/Corpus", L"Encryption", L"true",
                 L"Enable testing of .tecrypt files. If you disable this, keep in mind it is critical to at least "
                 L"regularly run the monkeys with everything enabled.");
  o->AddProperty(tTYPE_BOOL, L"/StressTest/Tests/Miscellaneous", L"FakeIdle", L"true",
                 L"Enable 'fake idle' random long 'do nothing' periods. This is most important for e.g. ODBC to help "
                 L"test things like background loading (as that needs user idle time to occur - if the monkeys are too "
                 L"busy constantly, that code may never get activated and thus not stress-tested); however, this can "
                 L"'waste' a lot of potential testing time if not testing ODBC, so it may occasionally be desirable to "
                 L"disable it. Keep in mind it is critical to regularly run the monkeys with everything enabled.");
  o->AddProperty(tTYPE_BOOL, L"/StressTest/Tests/Exporters", L"Enable", L"true",
                 L"Enable/disable exporter tests. It may occasionally be desirable to disable this (for e.g. speed "
                 L"reasons if stress-testing other functionality specifically), but keep in mind it is critical to also "
                 L"regularly run the monkeys with everything enabled.");
  o->AddProperty(tTYPE_BOOL, L"/StressTest/Tests/Filters", L"Enable", L"true",
                 L"Enable/disable filter-related tests. It may occasionally be desirable to disable this, but keep in "
                 L"mind it is critical to also regularly run the monkeys with everything enabled.");
  o->AddProperty(tTYPE_BOOL, L"/StressTest/Tests/SortBy", L"Enable", L"true",
                 L"Enable/disable 'F4 sort-by' tests. It may occasionally be desirable to disable this, but keep in "
                 L"mind it is critical to also regularly run the monkeys with everything enabled.");
  o->AddProperty(tTYPE_BOOL, L"/StressTest/Tests/Replace", L"Enable", L"true",
                 L"Enable/disable 'search/replace dialog' tests. It may occasionally be desirable to disable this, but "
                 L"keep in mind it is critical to also regularly run the monkeys with everything enabled.");
  o->AddProperty(tTYPE_BOOL, L"/StressTest", L"AllowNetworkDatasources", L"false",
                 L"Let the stress tester open a configured data source that is reached over the network");
}

namespace {
// Ties one boolean option to the actions it turns on and off. The ids are action ids as passed to
// tActionEnable, not positions in the table, so they must be kept in step with the action table.
struct tsSwitch {
  const wchar_t* group;
  const wchar_t* key;
  std::vector<int> ids;
};
// No id appears in two rows. If one did, the later row would overrule the earlier, because
// tStressTestOptions_Apply sets the state for each row in turn instead of combining them.
const tsSwitch kSwitches[] = {
    {L"/StressTest/Tests/Frame", L"Maximize", {57, 58}},
    {L"/StressTest/Tests/Frame", L"Minimize", {59, 60}},
    {L"/StressTest/Tests/Corpus", L"CorpusTests", {47, 48, 49, 50}},
    {L"/StressTest/Tests/Miscellaneous", L"FakeIdle", {71}},
    {L"/StressTest/Tests/Exporters", L"Enable", {61, 62, 63, 64, 65, 66}},
    {L"/StressTest/Tests/Filters", L"Enable", {31, 32, 33, 34, 35, 36, 37, 38, 39, 40}},
    {L"/StressTest/Tests/SortBy", L"Enable", {42, 43}},
    {L"/StressTest/Tests/Replace", L"Enable", {44, 45, 46}},
};
}  // namespace

void tStressTestOptions_Apply() {
  kwLog(L"tStressTestOptions_Apply");
  // The order matters: the rebuild gives a fresh table, the configured weights are then laid over
  // it, and the switches come last. Weights or switches set before the rebuild would be lost.
  tInitActionTable();
  tASSERT(tStressRun().aActions.size() > 0);
  tStressTestApplyConfiguredWeights();
  const uint32_t maxAttr = tOptions()->GetInt(L"/StressTest", L"MaxAttrLen", 1000000);
  // Limits the length to between 100 and 1000000000: a setting of 50 becomes 100.
  tStressRun().monkey.m_nMaxAttrLen = std::min<uint32_t>(std::max<uint32_t>(maxAttr, 100), 1000000000);
  for (const tsSwitch& s : kSwitches) {
    const bool on = tOptions()->GetBool(s.group, s.key, true);
    for (int id : s.ids) tActionEnable(id, on);
  }
}

void tStressTestOptions() {
  kwLog(L"tStressTestOptions");
  tStressTestOptions_SetupOptions();
  // A counter, not a flag, so that a nested call doesn't mark the options as closed while the
  // outer dialog is still open. It stays raised until the new settings have been applied.
  ++tStressRun().nStressTestOptionsOpen;
  tService<tiStressTestWindows>().ShowOptionsDialog();
  tStressTestOptions_Apply();
  --tStressRun().nStressTestOptionsOpen;
}

namespace {
// A password setting under "/App/StressTest". There is no built-in
// password: an empty setting gets a random one the first time it is asked
// for, which the credential store keeps from then on.
std::wstring PasswordSetting(const wchar_t* key, const wchar_t* description) {
  // Declared with the password type before it is read or written, so that the setting is already
  // known as a password when the generated value is stored.
  tOptions()->AddProperty(tTYPE_STRING, L"/App/StressTest", key, L"", description, tMETATYPE_PASSWORD);
  std::wstring value = tOptions()->GetString(L"/App/StressTest", key, L"");
  if (value.empty()) {
    value = tGUIDToString(tCreateGUID());
    tOptions()->SetString(L"/App/StressTest", key, value);
    // Logs the name of the key only; the value must stay out of the log.
    kwLog(L"StressTests: generated the password setting \"%ls\"", key);
  }
  return value;
}

std::wstring MonkeyPasswordSetting() {
  return PasswordSetting(L"MonkeyPassword", L"Password the stress tester logs on with, and of its test user \"Admin\"");
}
}  // namespace

std::wstring tStressTestUserPassword() {
  return PasswordSetting(L"TestUserPassword", L"Password of the stress tester's test users \"a\" to \"h\"");
}

// ---- Starting and stopping --------------------------------------------------------

namespace {

// What starting changed, for stopping to restore.
struct tsStartState {
  // False until the first start has read the layout settings, which keeps a stop from writing the
  // built-in values below over the user's own.
  bool saved = false;
  bool noUserInteraction = false;
  bool priorityKnown = false;
  int priority = 0;
  double previewWidth = 0.55, editPanelsHeight = 0.6;
  uint32_t sidePanelWidth = 140;
};
// What the stress test changed at its start, to put back at its end.
tsStartState g_StartState;

const wchar_t kSectionLayout[] = L"/UserInterface/Section";

void EndFakeIdle() {
  // Above 0 means that a period is running. With -1 already there nothing is done, so both start
  // and stop can call this without checking.
  if (tStressRun().nFakeIdleMS > 0) {
    tStressRun().nFakeIdleMS = -1;
    tStressRun().FakeIdleTimer.Pause();
  }
}

void RecordUsage(const char* func) { GetImprovementProgram().LogUsageEvent(std::string("func,") + func); }

std::wstring ExportFolder() {
  std::wstring base = wxGetHomeDir().ToStdWstring();
  const std::wstring docs = tPathCombine(base, L"Documents");
  if (tFolderExists(docs)) base = docs;
  const std::wstring folder = tPathCombine(base, L"_zvStressTestExport_");
  if (!tFolderExists(folder)) tEnsureFolderTreeExists(folder);
  // Looks again at the disk instead of relying on the creation call, so an empty result means that
  // there really is no folder to export into.
  return tFolderExists(folder) ? folder : std::wstring();
}

}  // namespace

void tStressTestsStart() {
  kwLog(L"tStressTestsStart");
  RecordUsage("tStressTestsStart");
  if (!tStressRun().bStressTestsEnabled || tStressRun().bStressTestsRunning.load()) return;
  g_StartState.noUserInteraction = tApp()->GetNoUserInteraction();
  tApp()->SetNoUserInteraction(true);
  tStressRun().bStressTestsRunning.store(true);
  tSetStressTestRunning(true);
  tStressRun().StressTestRunTime.Resume();
  EndFakeIdle();

  errno = 0;
  const int prio = getpriority(PRIO_PROCESS, 0);
  g_StartState.priorityKnown = !(prio == -1 && errno != 0);
  g_StartState.priority = prio;
  if (g_StartState.priorityKnown && prio < 10 && setpriority(PRIO_PROCESS, 0, 10) != 0)
    kwLog(L"tStressTestsStart: could not lower the priority");

  g_StartState.previewWidth = tOptions()->GetDouble(kSectionLayout, L"PreviewWidth", 0.55);
  g_StartState.editPanelsHeight = tOptions()->GetDouble(kSectionLayout, L"EditPanelsHeight", 0.6);
  g_StartState.sidePanelWidth = tOptions()->GetInt(kSectionLayout, L"SidePanelWidth", 140);
  g_StartState.saved = true;

  tStressRun().sStressTestExportFolder = ExportFolder();
  tStressTestOptions_SetupOptions();
  tStressTestOptions_Apply();
  // wxWidgets' own assertion handler is removed for the whole run of the
  // program, so "SuppressWxWidgetsAssertions" has nothing left to remove.
  tService<tiStressTestWindows>().RefreshMainWindow();
  tcTestThreads::ThreadsStart(static_cast<unsigned>(tUsableProcessors()));
}

void tStressTestsStop() {
  kwLog(L"tStressTestsStop");
  RecordUsage("tStressTestsStop");
  if (!tStressRun().bStressTestsEnabled || !tStressRun().bStressTestsRunning.load()) return;
  // Cleared before ThreadsStop, because the workers learn from this flag that the run is over.
  tStressRun().bStressTestsRunning.store(false);
  tSetStressTestRunning(false);
  tcTestThreads::ThreadsStop();

  const std::string line = "|" + std::string(35, '-');
  tcLog::LogStr(line.c_str());
  const std::wstring summary = L"NUMTICKS=" + std::to_wstring(tStressRun().nStressTestTicks) +
                               tStressRunTimeText(tStressRun().StressTestRunTime.Time(), true);
  kwLog(L"|%ls", summary.c_str());
  tcLog::LogStr(line.c_str());

  tStressTestClearStack();
  // After a fatal exception or an assertion report the layout is left as it is. The settings
  // changed at the start, such as user interaction and priority, are put back in either case.
  if (!tApp()->GetFatalExceptionMark() && !tApp()->GetAssertionReportMark() && g_StartState.saved) {
    tOptions()->SetDouble(kSectionLayout, L"PreviewWidth", g_StartState.previewWidth);
    tOptions()->SetDouble(kSectionLayout, L"EditPanelsHeight", g_StartState.editPanelsHeight);
    tOptions()->SetInt(kSectionLayout, L"SidePanelWidth", g_StartState.sidePanelWidth);
    tService<tiStressTestWindows>().RestoreMainWindow();  // refreshed below
  }
  tApp()->SetNoUserInteraction(g_StartState.noUserInteraction);
  tStressRun().StressTestRunTime.Pause();
  EndFakeIdle();
  tService<tiStressTestWindows>().RefreshMainWindow();
  // Going back to a higher priority usually needs a privilege the process may lack, so a refusal
  // is only logged. The comparison avoids the call when nothing has changed.
  if (g_StartState.priorityKnown && getpriority(PRIO_PROCESS, 0) != g_StartState.priority &&
      setpriority(PRIO_PROCESS, 0, g_StartState.priority) != 0)
    kwLog(L"tStressTestsStop: the priority could not be raised back to %d", g_StartState.priority);
}

// ---- Programmed actions -----------------------------------------------------------

void tStressTests_AddProgrammedAction(uint32_t dueMs, const std::wstring& name, const std::wstring& parameter) {
  kwLog(L"tStressTests_AddProgrammedAction(%d,%ls,%ls)", static_cast<int>(dueMs), name.c_str(), parameter.c_str());
  // The name is resolved when the action is queued, so an unknown one is reported here and never
  // enters the list.
  const int id = tActionGetIDByName(name);
  if (id < 0) {
    kwLogError(L"Unknown action specified (%ls)", name.c_str());
    return;
  }
  // Keeps the list sorted by due time, with equal times in the order they were added: a new 500 in
  // 0, 500, 900 goes just before 900. tTakeDueProgrammedAction relies on this when it looks at the
  // front only.
  auto at = std::upper_bound(tStressRun().aProgrammedActions.begin(), tStressRun().aProgrammedActions.end(), dueMs,
                             [](uint32_t due, const SProgrammedAction& a) { return due < a.dueMs; });
  tStressRun().aProgrammedActions.insert(at, SProgrammedAction{id, dueMs, parameter});
}

bool tStressTestsQueueDone() {
  const tsStressRunState& run = tStressRun();
  // An empty list is not enough: the last action has already been taken off it while it is being
  // performed, and it may have opened a dialog whose tester is still on the stack.
  return run.aProgrammedActions.empty() && !run.bMonkeyBusy && run.StackModalSubStressTests.empty();
}

int tTakeDueProgrammedAction(uint32_t runTimeMs) {
  if (tStressRun().aProgrammedActions.empty()) return -1;
  const SProgrammedAction& first = tStressRun().aProgrammedActions.front();
  // Takes at most one action per call. With a due time of 500 it gives -1 at 499 and the id at
  // 500; a due time of 0 is taken whatever the run time.
  if (first.dueMs != 0 && runTimeMs < first.dueMs) return -1;
  // Copied before the erase, because first refers to the element that is about to be removed.
  const int id = first.id;
  tStressRun().aProgrammedActions.erase(tStressRun().aProgrammedActions.begin());
  return id;
}

// ---- Status text --------------------------------------------------------------------

std::wstring tStressRunTimeText(long long ms, bool summary) {
  // Parts of a second are cut off, and days are not wrapped. 93784000 ms is 93784 s, which is 1
  // day, 2 hours, 3 minutes and 4 seconds: " RUNTIME 1d 02:03:04" for the summary.
  const long long s = ms / 1000;
  wchar_t buf[64];
  swprintf(buf, 64, summary ? L" RUNTIME %dd %02d:%02d:%02d" : L" runtime %d %02d:%02d:%02d",
           static_cast<int>(s / 86400), static_cast<int>(s / 3600 % 24), static_cast<int>(s / 60 % 60),
           static_cast<int>(s % 60));
  return buf;
}

// Builds the text from the given facts alone, so it needs no windows or clock. Parts without data
// are left out: 3 ticks, 5000 ms, 12 entries, 4 threads and action X at 14:05 give "|3 runtime 0
// 00:00:05|entries=12|threads=4|lastaction[14:05]X". Sizes are whole megabytes of 1048576 bytes,
// rounded down.
std::wstring tStressTestStatusText(const tsStressStatusFacts& f) {
  const unsigned long long MB = 1048576;
  std::wstring t = L"|" + std::to_wstring(f.ticks) + tStressRunTimeText(f.runTimeMs, false);
  if (f.hasDocument) t += L"|entries=" + std::to_wstring(f.entries);
  if (f.memOk) t += L"|mem_MB=" + std::to_wstring(f.mem1 / MB) + L"," + std::to_wstring(f.mem2 / MB);
  t += L"|threads=" + std::to_wstring(f.threads);
  for (const auto& c : f.corpora) {
    t += L"|corp[" + std::to_wstring(c.window) + L"] texts=" + std::to_wstring(c.texts);
    if (c.hasCache)
      t += L" memcache:" + std::to_wstring(c.cached) + L" " + std::to_wstring(c.memUsed / MB) + L"/" +
           std::to_wstring(c.memLimit / MB);
  }
  t += L"|lastaction[" + f.hhmm + L"]" + f.lastAction;
  return t;
}

std::wstring tStressTestGetStatusText() {
  tsStressStatusFacts f;
  f.ticks = tStressRun().nStressTestTicks;
  f.runTimeMs = tStressRun().StressTestRunTime.Time();
  // Asked once and used only within this block, since the shown document may change between two
  // questions. Without one, the entries part is left out.
  if (tcDocument* doc = tService<tiStressTestWindows>().ShownDocument()) {
    f.hasDocument = true;
    for (int i = 0; i < doc->GetNumSections(); ++i)
      if (tcLanguage* s = doc->GetSection(i)) f.entries += s->GetNumChildren();
  }
  tsProcessMemory mem;
  if (tcProcessMemoryInfo::GetMemUsageInfo(mem)) {
    f.memOk = true;
    f.mem1 = mem.workingSet;
    f.mem2 = mem.peakWorkingSet;
  }
  f.threads = tStressRun().aTestThreads.size();
  tService<tiStressTestWindows>().Corpora(f.corpora);
  // The ISO time is "14:05:09"; its first five characters are the hours and minutes.
  f.hhmm = wxDateTime::Now().FormatISOTime().Left(5).ToStdWstring();
  f.lastAction = tStressRun().sMonkeyLastAction;
  return tStressTestStatusText(f);
}

// ---- Test users --------------------------------------------------------------------

void tCreateSomeMonkeyUsers(tcDocument* doc) {
  kwLog(L"tCreateSomeMonkeyUsers");
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (!users) return;
  auto add = [&](const std::wstring& name, const std::wstring& password, const std::wstring& fullName) {
    // A user that could not be added is skipped, and no event is sent for it. The full name is set
    // before the event, so listeners already see it.
    if (tcUser* u = users->AddUser(name, password)) {
      u->SetFullName(fullName);
      Evt_UserAdded.Trigger(nullptr, u);
    }
  };
  add(L"Bob", L"", L"Monkey Bob");
  add(L"Alice", L"", L"Monkey Alice");
  // Fetched once before the loop, so the eight users share one password; the first call may have
  // to generate and store it.
  const std::wstring testPassword = tStressTestUserPassword();
  for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"}) add(name, testPassword, L"User");
  add(L"Admin", MonkeyPasswordSetting(), L"User");
  // About half of the documents get user management switched on, so both states are tested. The
  // draw comes from tStressRand and so repeats with the same seed.
  if (tStressRand() % 100 < 50) {
    users->SetEnabled(true);
    tCreateUserTrackingAttributesIfNotExist(doc);
  }
}

void tStressTestLoadPasswordSetting() { tStressRun().sMonkeyPassword = MonkeyPasswordSetting(); }
