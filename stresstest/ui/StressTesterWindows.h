#pragma once
// The window part of the stress tester: sets the system up at start-up,
// performs the actions of the tick that act on windows, and implements the
// services through which the rest of the program reaches the stress tester
// (common/StressTester.h) and the stress tester reaches the main window
// (tiStressTestWindows, stresstest/StressTests.h).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/CommandRegistry.h"

class CFrameWindow;
class CSection;
class tcDocument;
class tiStressTester;
class tiStressTestWindows;

// Sets the stress-test system up (configuration file, options). force: the command line
// enabled stress testing, or a developer run. Returns whether the system is
// enabled.
bool tInstallStressTester(const std::wstring& configPath, bool force);

// The main window the stress tester drives: the one whose command or script
// started it (tiStressTester::Start), while that one is open (none once it
// has gone); without such a start (start-up starts the run itself) the
// main window made last. Its main tick steps the run, the run follows its
// document, its commands run for it and the actions act on its document
// windows only, never on another main window's.
CFrameWindow* tStressTestFrame();
// Its document windows, in its order; without any main window, the
// document windows of the program (none a main window made); none when the
// one it drives has gone.
std::vector<CSection*> tStressTestSectionWindows();

// Performs the action with the id on doc, the document the main window
// shows (the tick's dispatch).
void tPerformMonkeyAction(tcDocument* doc, int id);

// Runs the named command as the user's choice, through the registry, on
// the window (null: the selected section window of the main window the
// tester drives, tStressTestFrame, the command's host), as
// a user acting does (tcCommandRegistry::RunAsUser): greyed by its needs,
// rights or rule it does nothing, and the refusal is told with why. A
// command that does not run, or whose handler did nothing, is logged;
// returns whether it ran and did its work. The
// arguments are those of a command that takes them (a new entry's text).
bool tTickRunCommand(const std::string& name, CSection* on = nullptr, const tsCommandArguments& arguments = {});
// The same later (tcCommandRegistry::PostAsUser), for the main window the
// tester drives: the refusal is told when it runs.
void tTickPostCommand(const std::string& name);

// Work an action leaves running in the background. The corpus action's
// encrypted text: its password's key derivations (slow on purpose) and the
// encryption run on a worker thread, so the GUI thread keeps handling
// events meanwhile; the text joins the corpus of the window (when it is
// still there) once the work is collected on the GUI thread. One at a
// time: false (and nothing started) while one is pending or without a
// corpus.
bool tTickStartEncryptedText(CSection* window, const std::wstring& path, const std::wstring& name);
// The corpus action's new text file: a made-up text written into folder
// under a name nextName() gives that no file has, as a new file only
// (tcNewFileOnly), so a file made there after the look (another program's)
// is kept and another name is taken. beforeWrite, when given, runs between
// the look and the write. The name (without ".txt") and the path, or two
// empty texts when no file could be written.
std::pair<std::wstring, std::wstring> tTickNewTextFile(const std::wstring& folder,
                                                      const std::function<std::wstring()>& nextName,
                                                      const std::function<void(const std::wstring& path)>& beforeWrite = {});
// Whether background work is running or finished and not yet collected.
bool tTickBackgroundWorkPending();
// Whether the pending work's worker is through (its results wait for the
// collection).
bool tTickBackgroundWorkFinished();
// Collects finished background work (with wait: waits for it first).
void tTickCollectBackgroundWork(bool wait);
// For tests: a worker that starts while held waits before its first step
// until the hold ends.
void tTickHoldBackgroundWork(bool hold);

// The implementations of the two services that the composition root
// installs. shownDocument names the document the main window shows at the
// moment it is asked (null when none): the stress tester follows the
// documents opened and closed during a run through it.
std::shared_ptr<tiStressTester> tMakeStressTester();
std::shared_ptr<tiStressTestWindows> tMakeStressTestWindows(std::function<tcDocument*()> shownDocument);
