#pragma once
// The stress-test system: its state, the configuration file "Monkey.txt",
// the options under "/StressTest", starting and stopping, programmed
// actions queued by scripts, the status text, the stack of modal
// sub-testers and the small routines the monkey's actions share.
//
// Everything here runs on the GUI thread except tMonkeyRandomText and
// tStressRand, which the worker threads call too; the workers read only
// tStressTestsIsRunning.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/Services.h"
#include "fendcore/base/System.h"
#include "stresstest/ActionTable.h"
#include "stresstest/Monkey.h"

class tcAttribute;
class tcDocument;
class tcNode;
class tcStressTest;
class tcStressTest_RefEdit;

// ---- State --------------------------------------------------------------
struct SProgrammedAction {
  int id = 0;
  uint32_t dueMs = 0;  // run time in ms; 0 = at once
  std::wstring parameter;
};

// The state of the stress-test run, one object owned by the stress-test
// system (tStressRun). Start-up and the options fill the first part.
struct tsStressRunState {
  bool bStressTestsEnabled = false;
  std::atomic<bool> bStressTestsRunning{false};
  std::wstring sMonkeyUsername = L"Bob";
  std::wstring sMonkeyPassword;    // default: setting "/App/StressTest" "MonkeyPassword"
  std::wstring sMonkeyDatasource;  // default ""
  int nMonkeySpeedPercent = 100;   // 0..100
  int nStressTestOptionsOpen = 0;
  int nStressTestTicks = 0;
  tcStopWatch StressTestRunTime{false};
  long nFakeIdleMS = -1;  // above 0 while a fake-idle period runs
  tcStopWatch FakeIdleTimer{false};
  bool bMonkeyBusy = false;
  int nMonkeyAction = -1;  // -1 when idle
  std::wstring sMonkeyLastAction;
  std::wstring sStressTestExportFolder;  // "" when it could not be made
  std::vector<SProgrammedAction> aProgrammedActions;
  // The stack of modal sub-testers (owned; at most one entry).
  std::vector<tcStressTest*> StackModalSubStressTests;
  // The tester of the open cross-reference editor (on that stack), or null.
  tcStressTest_RefEdit* pRefEditTester = nullptr;
  // The action table the step draws from, and the main-window commands
  // MONKEY_MENUCOMMAND draws from.
  std::vector<SMonkeyAction> aActions;
  std::vector<SMonkeyAction> aMonkeyMenuCommands;
  // The worker threads of the run.
  std::vector<std::thread> aTestThreads;
  // The run's tester of random actions.
  tcMonkey monkey;
};
tsStressRunState& tStressRun();

void tStressTestPush(tcStressTest* tester);
// Deletes and pops the tester when it is the top entry; else nothing.
void tStressTestPop(tcStressTest* tester);
// Deletes every tester, top first.
void tStressTestClearStack();

bool tStressTestsIsRunning();
// Whether every programmed action has been performed and none is at work
// (no action running, no dialog tester on the stack).
bool tStressTestsQueueDone();
bool tStressTestsIsEnabled();

// ---- Random numbers -----------------------------------------------------
// The stress tester's random numbers: rand() on the GUI thread; a worker
// thread draws from its own generator (seeded from the run's seed and its
// index), so runs repeat with the same seed.
int tStressRand();
unsigned tStressTestSeed();
void tStressSeed(unsigned seed);
// Gives the calling thread a generator of its own; unset with false.
void tStressThreadGenerator(bool own, unsigned seed);

// ---- Start-up and configuration -----------------------------------------
// Seeds, builds the table, then (when enabled) reads the configuration
// file. force: the command line enabled stress testing, or a developer run.
void InitStressTestSystem(const std::wstring& path, bool force);
// One line of "Monkey.txt" (exposed for tests).
void tStressTestConfigLine(const std::wstring& line);
// Re-applies the "actionweight" lines read at start-up (after a rebuild).
void tStressTestApplyConfiguredWeights();

// ---- Options ------------------------------------------------------------
void tStressTestOptions_SetupOptions();
void tStressTestOptions_Apply();
// The options dialog (through the window services; declares, shows, applies).
void tStressTestOptions();
// The test users' passwords and the monkey's own, password settings under
// "/App/StressTest" ("TestUserPassword", "MonkeyPassword"). An empty one is
// given a random value when first asked for, kept in the credential store.
std::wstring tStressTestUserPassword();
// Sets tStressRun().sMonkeyPassword from its setting (a "password" line overrides it).
void tStressTestLoadPasswordSetting();

// ---- Starting and stopping ------------------------------------------------
void tStressTestsStart();
void tStressTestsStop();

// ---- Programmed actions ---------------------------------------------------
void tStressTests_AddProgrammedAction(uint32_t dueMs, const std::wstring& name, const std::wstring& parameter);
// The id of the first programmed action when due at runTimeMs (and removes
// it), else -1.
int tTakeDueProgrammedAction(uint32_t runTimeMs);

// ---- Status text --------------------------------------------------------
struct tsStressStatusFacts {
  int ticks = 0;
  long long runTimeMs = 0;
  bool hasDocument = false;
  long long entries = 0;
  bool memOk = false;
  unsigned long long mem1 = 0, mem2 = 0;  // bytes
  size_t threads = 0;
  struct Corpus {
    int window = 0;
    int texts = 0;
    bool hasCache = false;
    unsigned long long cached = 0, memUsed = 0, memLimit = 0;  // bytes
  };
  std::vector<Corpus> corpora;
  std::wstring hhmm;  // local time, "14:05"
  std::wstring lastAction;
};
std::wstring tStressTestStatusText(const tsStressStatusFacts& f);
// The text for the title: facts gathered now (the shown document and the
// corpora from the windows' service).
std::wstring tStressTestGetStatusText();

// What starting, stopping and the options need of the windows (a service,
// common/Services.h, installed by the composition root). Its own bodies are
// what happens without windows: nothing.
class tiStressTestWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "stress_test_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // The main window's title and contents.
  virtual void RefreshMainWindow() {}
  // The main window, unminimised.
  virtual void RestoreMainWindow() {}
  // The "/StressTest" settings, modal.
  virtual void ShowOptionsDialog() {}
  // The corpora of the open section windows, for the status text.
  virtual void Corpora(std::vector<tsStressStatusFacts::Corpus>&) {}
  // What a step (StressTestTick) needs of the program:
  // the document the main window shows now, null when it shows none. It is
  // asked afresh at each use: an action or the user may open or close a
  // document between two questions;
  virtual tcDocument* ShownDocument() { return nullptr; }
  // milliseconds since the user's last activity;
  virtual long IdleMs() { return 0; }
  // the step for "no document open" (after its log line and its draw):
  // opens the configured data source, or makes a new document;
  virtual void NoDocument() {}
  // performs the action with the id on doc, the document shown when the
  // step began;
  virtual void Perform(tcDocument* /*doc*/, int /*id*/) {}
  // shows the action's name in the main window's status bar.
  virtual void ShowActionName(const std::wstring& /*name*/) {}
};

// " RUNTIME %dd %02d:%02d:%02d" style pieces: days and h:m:s of ms.
std::wstring tStressRunTimeText(long long ms, bool summary);

// ---- Shared routines ------------------------------------------------------
// Appends random text to s and cuts it to maximum characters (code points;
// a surrogate pair is never cut in half).
void tMonkeyRandomText(std::wstring& s, unsigned maximum);
// The (node, attribute) pairs of node's tree whose attribute is CDATA,
// neither fixed nor read-only, parent before children.
void tFindSettableAttributes(tcNode* node, std::vector<std::pair<tcNode*, tcAttribute*>>& out);
// The monkey's test users in a new document.
void tCreateSomeMonkeyUsers(tcDocument* doc);
