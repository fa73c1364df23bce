// The stress-test tick's corpus actions: removing a text, toggling the
// corpus search page's automatic search, and adding a generated text, plain
// or encrypted. The encrypted text's key derivations and encryption run on a
// worker thread (one at a time); the tick, the stop or a wait for the queued
// actions collects the finished work on the GUI thread. Each action picks at
// random with rand(), calls what the user interface calls and logs in fixed
// words; each does nothing without what it needs. The texts are the
// document's (its corpus block, shared by every user of a shared one), so
// the actions that add or remove one hold to the rights of the page's
// Configure, which changes them in the window (CorpusChangeAllowed).
#include <cstdlib>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <wx/filename.h>
#include <wx/weakref.h>

#include "app/AppProperties.h"
#include "app/Preferences.h"
#include "common/CommandRegistry.h"
#include "common/FileTargets.h"
#include "common/TestData.h"
#include "common/TextProbes.h"
#include "corpus/Corpus.h"
#include "corpus/TextCrypt.h"
#include "corpus/ui/DlgCorpSearch.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "section/ui/Section.h"
#include "section/ui/SectionPart.h"
#include "stresstest/Monkey.h"
#include "stresstest/StressTests.h"
#include "stresstest/TickActions.h"
#include "stresstest/ui/StressTesterWindows.h"

namespace {

int CorpusRandomBelow(size_t n) { return static_cast<int>(static_cast<size_t>(std::rand()) % n); }

// The corpus of the action window under its lock for the scope.
struct CorpusScope {
  tcCorpus* corpus = nullptr;
  CSection* window = nullptr;
  CorpusScope() {
    window = GetSectionWindowForAction();
    corpus = window ? window->Corpus().GetCorpus() : nullptr;
    if (corpus) corpus->Lock();
  }
  ~CorpusScope() {
    if (corpus) corpus->Unlock();
  }
};

// Whether the user at work may change the window's corpus texts: the needs,
// privilege and rights the declared command that changes them in the
// window ("section.corpus.configure") asks, on that window; refused, the
// action is logged with the sentence the command's refusal tells the user
// and changes nothing.
bool CorpusChangeAllowed(CSection* window, const wchar_t* action) {
  const tsCommand* configure = tCommands().Find(std::string("section.corpus.configure"));
  if (!window || !configure) {
    kwLog(L"MONKEY: CORPUS:%ls refused: the corpus page's commands are not there", action);
    return false;
  }
  tcSectionChoosingScope on(window);
  if (tcCommandRegistry::NeedsMet(*configure, tCommands().State())) return true;
  kwLog(L"MONKEY: CORPUS:%ls refused: %ls", action, tCommands().WhyNotEnabled(*configure, configure->id).c_str());
  return false;
}

void LogChars(const char* format, const std::wstring& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned c = static_cast<unsigned>(s[i]);
    kwLog(tFromUTF8(format).c_str(), static_cast<int>(i), c, static_cast<int>(c));
  }
}

// The fixed salt of the key tests: every derivation of one action starts
// from it, so equal passwords must give equal keys.
const unsigned char kKeyTestSalt[kTextCryptSaltBytes] = {0x5a, 0x76, 0x4d, 0x6f, 0x6e, 0x6b, 0x65, 0x79,
                                                         0x4b, 0x65, 0x79, 0x54, 0x65, 0x73, 0x74, 0x31};

// Tests hold the worker at its start, to see the GUI thread go on meanwhile.
std::mutex g_HoldMutex;
std::condition_variable g_HoldChanged;
bool g_bHoldBackgroundWork = false;

// The encrypted text of the corpus action: about a dozen key derivations
// (each a deliberately slow Argon2 run) and the encryption run on a worker
// thread, so that the GUI thread keeps handling events; the corpus steps
// follow on the GUI thread once the worker is through (collected by the
// tick, by the stop, or by a wait for the queued actions).
struct tsEncryptedTextJob {
  static constexpr int kKeyChecks = 10;
  // Given on the GUI thread before the worker starts.
  wxWeakRef<CSection> window;
  tcCorpus* corpus = nullptr;  // compared with the window's when collected
  std::wstring path, name, password, target;
  // Written by the worker before done; read after the join.
  unsigned char key[kTextCryptKeyBytes] = {};
  bool encrypted = false;
  bool keysEqual[kKeyChecks] = {};
  std::atomic<bool> done{false};
  std::thread worker;

  void Run() {
    {
      std::unique_lock<std::mutex> lock(g_HoldMutex);
      g_HoldChanged.wait(lock, [] { return !g_bHoldBackgroundWork; });
    }
    GenerateKeyFromPassword(password, kKeyTestSalt, key);
    std::wstring error;
    encrypted = tEncryptFile(path, target, password, error) && wxFileName::FileExists(wxString(target));
    for (bool& equal : keysEqual) {
      unsigned char test[kTextCryptKeyBytes] = {};
      GenerateKeyFromPassword(password, kKeyTestSalt, test);
      equal = std::memcmp(key, test, sizeof key) == 0;
    }
    done = true;
  }
  ~tsEncryptedTextJob() {
    if (worker.joinable()) worker.join();
  }
};

// The one background job of the encrypted-text action, while it runs.
std::unique_ptr<tsEncryptedTextJob> g_pEncryptedTextJob;

// The GUI thread's part: the text joins the corpus with its password, the
// password read back and the key checks are logged.
void FinishEncryptedText(tsEncryptedTextJob& job) {
  tcDebugContext context("MonkeyAddTextEncryptedC");
  tcLog::LogStr("ADDTEXT:DO:GenerateKeyFromPassword:DONE");
  tcLog::LogStr("ADDTEXT:DO:tEncryptFile:DONE");
  // The copy made for a text that is not added is no one's: it goes.
  if (!job.encrypted) {
    kwLogVisibleWarning(L"ERROR: FAILED TO ENCRYPT FILE %ls", job.path.c_str());
    tRmFile(job.target);
    return;
  }
  CSection* window = job.window.get();
  tcCorpus* corpus = window ? window->Corpus().GetCorpus() : nullptr;
  if (!corpus || corpus != job.corpus) {
    kwLog(L"ADDTEXT:ENCRYPTED:%ls: the corpus window went meanwhile, the text is not added", job.name.c_str());
    tRmFile(job.target);
    return;
  }
  // The user's rights may have changed while the worker ran.
  if (!CorpusChangeAllowed(window, L"AddText")) {
    tRmFile(job.target);
    return;
  }
  tcCorpusText* text = nullptr;
  corpus->Lock();
  tcLog::LogStr("ADDTEXT:DO:Call AddText");
  text = corpus->AddText(job.target, job.name + L".tecrypt/" + job.password, L"", false, L"", L"");
  tcLog::LogStr("ADDTEXT:DO:Call SetPassword");
  if (text) text->SetPassword(job.password);
  if (text) {
    tcDebugContext tests("MonkeyAddTextEncryptedTests");
    tcLog::LogStr("ADDTEXT:DO:TESTS");
    tcLog::LogStr("ADDTEXT:Call GetPassword");
    const std::wstring back = text->GetPassword();
    kwLog(L"ADDTEXT:Call GetPassword done [len=%d]", static_cast<int>(back.size()));
    if (back == job.password) {
      tcLog::LogStr("ROUNDTRIP TEST PASSED!");
    } else {
      kwLogVisibleWarning(L"ERROR PASSWORD DIDNT ROUNDTRIP PROPERLY");
      kwLog(L"passwordlengths = in:%d out:%d", static_cast<int>(job.password.size()), static_cast<int>(back.size()));
      LogChars("pass1char[%04d]=%08x (%d)", job.password);
      LogChars("pass2char[%04d]=%08x (%d)", back);
      tAssert("StressTests", __LINE__, "sGetPassword==sPassword");
    }
    tcLog::LogStr("DOING GenerateKeyFromPassword TESTS");
    for (int round = 0; round < tsEncryptedTextJob::kKeyChecks; ++round) {
      const bool second = round >= tsEncryptedTextJob::kKeyChecks / 2;
      kwLogN(second ? L"{" : L"<");
      if (job.keysEqual[round]) {
        kwLogN(L".");
      } else {
        kwLogN(L"!_ERROR_FAIL_");
        tAssert("StressTests", __LINE__, "memcmp(key,keytest,sizeof(ENCBLOCK)*4)==0");
      }
      kwLog(second ? L"}" : L">");
    }
    tcLog::LogStr("[DONE DOING GenerateKeyFromPassword TESTS]");
  }
  corpus->WriteBlocks();
  corpus->Unlock();
  if (window->GetDocument()) window->GetDocument()->SetDirty();
  kwLog(L"ADDTEXT:%ls:AddText(Done)", job.name.c_str());
}

}  // namespace

// ---- corpus ------------------------------------------------------------------

void tTickCorpusRemoveFile() {
  {
    CSection* window = GetSectionWindowForAction();
    if (!window || !window->Corpus().GetCorpus() || !CorpusChangeAllowed(window, L"Remove")) return;
  }
  CorpusScope s;
  if (!s.corpus || s.corpus->GetNumTexts() <= 0) return;
  const int n = s.corpus->GetNumTexts();
  const int i = CorpusRandomBelow(n);
  kwLog(L"CORPUS:Remove %d[NumTexts %d]", i, n);
  s.corpus->RemoveTextByIndex(i);
  tcLog::LogStr("CORPUS:Removed");
  s.corpus->WriteBlocks();
  if (s.window->GetDocument()) s.window->GetDocument()->SetDirty();
}

void tTickF6ToggleAutosearch() {
  CSection* w = GetSectionWindowForAction();
  if (w && w->Corpus().GetCorpus()) w->Corpus().ToggleAutoSearch();
}

bool tTickStartEncryptedText(CSection* window, const std::wstring& path, const std::wstring& name) {
  tcDebugContext context("MonkeyAddTextEncrypted");
  tcCorpus* corpus = window ? window->Corpus().GetCorpus() : nullptr;
  if (!corpus || !CorpusChangeAllowed(window, L"AddText")) return false;
  if (g_pEncryptedTextJob) {
    kwLog(L"ADDTEXT:ENCRYPTED:%ls: the text before is still being encrypted, not started", name.c_str());
    return false;
  }
  auto job = std::make_unique<tsEncryptedTextJob>();
  const int length = std::rand() % 30;
  for (int i = 0; i < length; ++i) {
    int v = std::rand() % 65000;
    while (32 + v >= 0xD800 && 32 + v <= 0xDFFF) v = std::rand() % 65000;
    job->password += static_cast<wchar_t>(32 + v);
  }
  kwLog(L"password_len=%d", length);
  LogChars("passchar[%04d]=%08x (%d)", job->password);
  kwLog(L"ADDTEXT:ENCRYPTED:passwordlen=%d", length);
  job->window = window;
  job->corpus = corpus;
  job->path = path;
  job->name = name;
  // A new file beside the text: an encrypted copy there already (an earlier
  // job's of the same text, which a corpus text may read) stays, and this
  // one is "<name> (2).tecrypt".
  const size_t slash = path.find_last_of(L'/');
  job->target = tClaimNewFile(slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash),
                              (slash == std::wstring::npos ? path : path.substr(slash + 1)) + L".tecrypt");
  if (job->target.empty()) {
    kwLog(L"ADDTEXT:ENCRYPTED:%ls: no new file beside %ls, not started", name.c_str(), path.c_str());
    return false;
  }
  tcLog::LogStr("ADDTEXT:DO:GenerateKeyFromPassword");
  tcLog::LogStr("ADDTEXT:DO:tEncryptFile");
  tsEncryptedTextJob* running = job.get();
  job->worker = std::thread([running] { running->Run(); });
  g_pEncryptedTextJob = std::move(job);
  return true;
}

bool tTickBackgroundWorkPending() { return g_pEncryptedTextJob != nullptr; }

bool tTickBackgroundWorkFinished() { return g_pEncryptedTextJob && g_pEncryptedTextJob->done.load(); }

void tTickHoldBackgroundWork(bool hold) {
  {
    std::lock_guard<std::mutex> lock(g_HoldMutex);
    g_bHoldBackgroundWork = hold;
  }
  g_HoldChanged.notify_all();
}

void tTickCollectBackgroundWork(bool wait) {
  if (!g_pEncryptedTextJob || (!wait && !g_pEncryptedTextJob->done.load())) return;
  std::unique_ptr<tsEncryptedTextJob> job = std::move(g_pEncryptedTextJob);
  job->worker.join();
  FinishEncryptedText(*job);
}

std::pair<std::wstring, std::wstring> tTickNewTextFile(const std::wstring& folder,
                                                      const std::function<std::wstring()>& nextName,
                                                      const std::function<void(const std::wstring& path)>& beforeWrite) {
  for (int tries = 0; tries < 100; ++tries) {
    const std::wstring name = nextName();
    const std::wstring path = tPathCombineW(folder, name + L".txt");
    if (tNameIsTaken(path)) continue;
    if (beforeWrite) beforeWrite(path);
    kwLog(L"F6_CREATEFILE:%ls", name.c_str());
    tcNewFileOnly fresh(path);
    if (tCreateFakeRandomFile(path, true, 1000)) return {name, path};
    if (!fresh.Refused()) break;
  }
  return {};
}

void tTickF6CreateFile() {
  tcDebugContext context("MonkeyF6CreateFile");
  CSection* window = GetSectionWindowForAction();
  tcCorpus* corpus = window ? window->Corpus().GetCorpus() : nullptr;
  // Refused, no text file is made either.
  if (!corpus || !CorpusChangeAllowed(window, L"AddText")) return;
  {
    CorpusScope s;
    if (s.corpus != corpus || s.corpus->GetNumTexts() >= 200) return;
  }
  // Only the user may read the generated texts.
  const std::wstring folder = tPathCombineW(tGetDefaultAppDocumentsFolder(), L"_StressTestAutoGenerated_");
  if (!wxFileName::DirExists(wxString(folder))) wxFileName::Mkdir(wxString(folder), 0700, wxPATH_MKDIR_FULL);
  const auto [name, path] = tTickNewTextFile(folder, [] { return tGenFakeSentenceRandomLanguage(1, 3, true); });
  if (path.empty()) return;
  kwLog(L"ADDTEXT:ENCRYPTED:%ls:AddText", name.c_str());
  const bool encryption = !tOptions() || tOptions()->GetBool(L"/StressTest/Tests/Corpus", L"Encryption", true);
  // The encrypted text is added when its worker is through.
  if (encryption && std::rand() % 100 < 50 && tTickStartEncryptedText(window, path, name)) return;
  CorpusScope s;
  if (s.corpus != corpus) return;
  {
    tcDebugContext plain("MonkeyAddTextNonEncrypted");
    kwLog(L"ADDTEXT:%ls:AddText", name.c_str());
    const std::wstring encoding = tAutoDetectEncoding(path);
    const std::wstring script = tAutoDetectScript(path, encoding);
    s.corpus->AddText(path, name, L"", tIsRightToLeftLanguage(script), script, encoding);
  }
  s.corpus->WriteBlocks();
  if (s.window->GetDocument()) s.window->GetDocument()->SetDirty();
  kwLog(L"ADDTEXT:%ls:AddText(Done)", name.c_str());
}

