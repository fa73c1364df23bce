// The document server's and the linked-mode interface's services: the
// privilege predicates, the main window's save (on the GUI thread), entry
// rendering, the GUI call buffer and the corpus tool's command queue, and
// the windows that start and stop the servers.
#include "app/main/ServerWiring.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <wx/app.h>
#include <wx/thread.h>

#include "app/ControllerCommands.h"
#include "app/IdleWork.h"
#include "app/LaunchInterfaces.h"
#include "app/Preferences.h"
#include "common/Privileges.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/UnattendedScope.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/render/Render.h"
#include "fendcore/work/Locks.h"
#include "frame/ui/FrameWindow.h"
#include "network/DocServer.h"
#include "network/ServedGate.h"
#include "network/ServerLog.h"
#include "network/ServerManagement.h"
#include "network/ServerSettings.h"
#include "preview/Format.h"
#include "storage/ODBC.h"

namespace {

// How long a request waits for its job on the GUI thread (tests shorten it).
std::atomic<long long> g_nGuiWaitMs{std::chrono::milliseconds(std::chrono::minutes(10)).count()};

// Run on the window's thread as each client's save (of entries, or of the
// whole document) begins (tests hold a save up there); set only while no
// save runs.
std::function<void()> g_SavedEntriesBegin;

// The entries of the clients' saves handed to the window's thread and not
// begun yet, by the serial of their document: what a given-up save takes
// back leaves them to the later save, which writes them as the client last
// sent them (or, failing, takes them back itself). Counted: a save of the
// same entries may be queued more than once.
class tcQueuedSaves {
 public:
  void Add(uint64_t serial, const std::set<uint32_t>& ids) {
    std::lock_guard<std::mutex> guard(m_Mutex);
    for (uint32_t id : ids) ++m_Queued[{serial, id}];
  }
  void Remove(uint64_t serial, const std::set<uint32_t>& ids) {
    std::lock_guard<std::mutex> guard(m_Mutex);
    for (uint32_t id : ids)
      if (auto it = m_Queued.find({serial, id}); it != m_Queued.end() && --it->second <= 0) m_Queued.erase(it);
  }
  // ids less those a save queued still is to write.
  std::set<uint32_t> Without(uint64_t serial, const std::set<uint32_t>& ids) const {
    std::lock_guard<std::mutex> guard(m_Mutex);
    std::set<uint32_t> rest;
    for (uint32_t id : ids)
      if (!m_Queued.count({serial, id})) rest.insert(id);
    return rest;
  }
  bool Holds(uint64_t serial, uint32_t id) const {
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_Queued.count({serial, id}) != 0;
  }

 private:
  mutable std::mutex m_Mutex;
  std::map<std::pair<uint64_t, uint32_t>, int> m_Queued;
};
tcQueuedSaves& QueuedSaves() {
  static tcQueuedSaves queued;
  return queued;
}

// One save's place among the queued ones, given up once: as its job begins
// (or is given up in its place), or as its request ends.
class tcQueuedSave {
 public:
  tcQueuedSave(uint64_t serial, const std::set<uint32_t>& ids) : m_nSerial(serial), m_Ids(ids) {
    QueuedSaves().Add(serial, ids);
  }
  ~tcQueuedSave() { Begun(); }
  void Begun() {
    if (!m_bQueued.exchange(false)) return;
    QueuedSaves().Remove(m_nSerial, m_Ids);
  }

 private:
  uint64_t m_nSerial;
  std::set<uint32_t> m_Ids;
  std::atomic<bool> m_bQueued{true};
};

// A request's job on the GUI thread, which the request waits for. A job
// whose wait gave up before it began never runs: its request answered
// that it failed, and the job's givenUp runs in its place. One that began
// is waited for one more time limit; one that has not ended by then runs
// on to its end, its request answered that what it did is not known.
struct tsGuiJob {
  enum teState { kQueued, kRunning, kEnded, kGivenUp };
  std::mutex mutex;
  std::condition_variable ended;
  teState state = kQueued;
  bool result = false;
  // The request answered that it does not know the outcome: the job ends
  // the save itself (endedUnanswered).
  bool unanswered = false;
};

// Whether the server serves doc still, the very document of that serial (a
// document opened since may have been given the address of one closed).
bool StillServed(const tcPlovServer& server, const tcDocument* doc, uint64_t serial) {
  const tcDocument* served = server.ServedDocument();
  return served == doc && served->GetSerial() == serial;
}

// The main windows of the served documents, as the composition root hands
// in the way to find the one that holds a document: the server's jobs on
// the window's thread reach no other window. None handed in is a fault of
// the start-up, reported as it is installed; the jobs then reach none.
class tcServedOwners {
 public:
  explicit tcServedOwners(tDocumentOwner owner) : m_Owner(std::move(owner)) {
    tSoftAssert(static_cast<bool>(m_Owner), __FILE__, __LINE__, "owner",
                L"The document server's services were handed no main window of its documents");
  }
  // The main window that holds doc, on the window's thread (null: none).
  CFrameWindow* Holding(const tcDocument* doc) const { return m_Owner && doc ? m_Owner(doc) : nullptr; }
  // As Holding, but null too where the document at that address is another
  // than the one of that serial, opened after it was closed.
  CFrameWindow* Holding(const tcDocument* doc, uint64_t serial) const {
    CFrameWindow* frame = Holding(doc);
    return frame && doc->GetSerial() == serial ? frame : nullptr;
  }

 private:
  const tDocumentOwner m_Owner;
};

// Runs fn on the GUI thread and waits for its result; none (nullopt) where
// it did not end. The wait gives up (the job, queued still, never runs
// then) once the document server stops: the GUI thread may be the one
// stopping it, waiting for this request; once the server no longer serves
// doc (the window takes it back, and waits for this request); or at the
// wait's time limit (ten minutes; a save that long is reported as failed).
// A job that began by then is waited for as long again at most; one still
// running after that goes on, and is told as unfinished.
// The request of a call the window's thread makes to this server (a client
// window on it saving) hands fn to that thread, which runs it while it
// waits for the call's answer: posted to its event loop, fn would wait for
// the call, which waits for fn.
// givingUp, where given, runs on the calling thread as the job is given up,
// before the window's thread can come to it (and run givenUp in its place).
// unfinished, where given, is set where the job began but did not end
// within the wait: it may still end, and what it did is not known.
// endedUnanswered, where given, runs on the window's thread with fn's
// result once such a job has ended, nobody waiting for it any more.
// abandon, where given, is asked at that moment to give the job up: where
// it does (the job commits nothing then), the job is answered as failed,
// and unfinished is not set.
// what names the job in the log ("save", "users' read").
std::optional<bool> RunOnGuiThread(const tcPlovServer& server, const tcDocument* doc, uint64_t serial,
                                   const wchar_t* what, const std::function<bool()>& fn, const std::function<void()>& givenUp = nullptr,
                                   const std::function<void()>& givingUp = nullptr, bool* unfinished = nullptr,
                                   const std::function<void(bool)>& endedUnanswered = nullptr,
                                   const std::function<bool()>& abandon = nullptr) {
  if (wxIsMainThread()) return fn();
  if (!wxTheApp) return std::nullopt;
  auto job = std::make_shared<tsGuiJob>();
  // The request steps out of the gate meanwhile: the window's thread runs
  // fn only once no request holds it up.
  tcServedGateWait outside;
  auto run = [fn, givenUp, endedUnanswered, job] {
    bool gaveUp = false;
    {
      std::lock_guard<std::mutex> guard(job->mutex);
      gaveUp = job->state == tsGuiJob::kGivenUp;
      if (!gaveUp) job->state = tsGuiJob::kRunning;
    }
    if (gaveUp) {
      if (givenUp) givenUp();
      return;
    }
    const bool result = fn();
    bool unanswered = false;
    {
      std::lock_guard<std::mutex> guard(job->mutex);
      job->result = result;
      job->state = tsGuiJob::kEnded;
      unanswered = job->unanswered;
    }
    job->ended.notify_all();
    if (unanswered && endedUnanswered) endedUnanswered(result);
  };
  if (!tServedGateRunForOwnCall(run)) wxTheApp->CallAfter(run);
  const auto limit = std::chrono::milliseconds(g_nGuiWaitMs.load());
  const auto until = std::chrono::steady_clock::now() + limit;
  auto over = [job] { return job->state == tsGuiJob::kEnded; };
  std::unique_lock<std::mutex> lock(job->mutex);
  while (!job->ended.wait_for(lock, std::chrono::milliseconds(100), over)) {
    const wchar_t* why = nullptr;
    if (tDocServerStopping())
      why = L"the document server stopped";
    else if (!StillServed(server, doc, serial))
      why = L"its document is no longer served";
    else if (std::chrono::steady_clock::now() >= until)
      why = L"the wait's time was up";
    if (!why) continue;
    if (job->state == tsGuiJob::kQueued) {
      if (givingUp) givingUp();
      job->state = tsGuiJob::kGivenUp;
      kwLogError(L"The document server's %ls was given up before it began: %ls", what, why);
      return std::nullopt;
    }
    kwLog(L"The document server's %ls that began is waited for once more: %ls", what, why);
    if (job->ended.wait_for(lock, limit, over)) break;
    if (abandon && abandon()) {
      kwLogError(L"The document server's %ls did not finish: given up, it stores nothing", what);
      return false;
    }
    kwLogError(L"The document server's %ls did not finish: its outcome is not known", what);
    if (unfinished) *unfinished = true;
    job->unanswered = true;
    return std::nullopt;
  }
  return job->result;
}

// The core's HTML exporter with a style set of the caller's in place of the
// document's current one.
class tcStyleSetExporter : public tcExportFormatted {
 public:
  explicit tcStyleSetExporter(const tcStyles* styles) : m_pOverride(styles) {}
  bool Init(tcDocument* doc, wxOutputStream* out, const SExportOptions& options, tcOutputGenerator* gen) override {
    bool ok = tcExportFormatted::Init(doc, out, options, gen);
    if (ok && m_pOverride) SetStyles(m_pOverride);
    return ok;
  }

 private:
  const tcStyles* m_pOverride;
};

bool RenderEntry(std::string& html, const tcEntry* entry, std::vector<tsHighlight>* highlights,
                 const tcNodeConditionSet* masks, bool expandTildes, const tcStyles* styles,
                 const std::vector<const tcAttribute*>& leaveOut) {
  SFormat format;
  for (const tcAttribute* a : leaveOut) format.ExportOptions.apExclude.push_back(const_cast<tcAttribute*>(a));
  // Hidden from the session's user also where the page names another entry.
  format.ExportOptions.apHiddenFromReader = format.ExportOptions.apExclude;
  format.ExportOptions.apHiddenByRights = leaveOut;
  format.bFrequency = format.bTimestamps = format.bUsernames = false;
  format.bIncompleteMarker = format.bHyperlink = format.bNoTransforms = false;
  format.bEntities = true;
  format.bExpandTildes = expandTildes;
  format.ExportOptions.bNotes = false;
  // A style's Lua modifier is not run for a served page: it would run on the
  // request thread, in the one script state the windows use, and read the
  // fields by the rights of the user at the server's window, not the caller's.
  format.ExportOptions.bNoLuaTransforms = true;
  if (styles) {
    tcStyleSetExporter exporter(styles);
    return Entry2HTML(html, entry, &format, highlights, false, false, false, masks, &exporter);
  }
  return Entry2HTML(html, entry, &format, highlights, false, false, false, masks, nullptr);
}

// The server's changes to the served document that the windows have not
// been told of yet (made on request threads with their events held back):
// told together on the window's thread, each section listed anew once (as
// a batch of edits too many to tell one by one is), and the nodes taken
// out told as left and freed there, in the order they went.
class tcServedChanges : public std::enable_shared_from_this<tcServedChanges> {
 public:
  explicit tcServedChanges(tDocumentOwner owner) : m_Owners(std::move(owner)) {}
  const tcServedOwners& Owners() const { return m_Owners; }

  // From a request thread.
  void Changed(uint32_t id) {
    std::unique_lock<std::mutex> guard(m_Mutex);
    m_Ids.insert(id);
    Post(guard);
  }
  void Left(tcDocument* doc, tcNode* parent, tcNode* node) {
    const uint64_t serial = doc ? doc->GetSerial() : 0;
    std::unique_lock<std::mutex> guard(m_Mutex);
    m_Left.push_back({doc, serial, parent, node});
    Post(guard);
  }

 private:
  struct tsLeft {
    tcDocument* doc;
    uint64_t serial;  // doc's (tcDocument::GetSerial)
    tcNode* parent;
    tcNode* node;
  };

  // The first change since the windows were last told posts their telling.
  void Post(std::unique_lock<std::mutex>& guard) {
    if (m_bPosted) return;
    m_bPosted = true;
    guard.unlock();
    // Told at once on the window's thread, unless it holds its events
    // now (a request's take-back run there): they would be dropped.
    if ((wxIsMainThread() && !tcEventsHeldOnThisThread::Held()) || !wxTheApp) {
      Tell();
    } else {
      wxTheApp->CallAfter([changes = shared_from_this()] { changes->Tell(); });
    }
  }

  // On the window's thread, no request running (or without windows, where
  // the events go nowhere): the entries still in the served document are
  // found anew by their ids (one may have gone since).
  void Tell() {
    std::set<uint32_t> ids;
    std::vector<tsLeft> left;
    {
      std::lock_guard<std::mutex> guard(m_Mutex);
      ids.swap(m_Ids);
      left.swap(m_Left);
      m_bPosted = false;
    }
    // The document the server serves, as the main window that holds it
    // has it (none holding it: no window is told); a node taken out is
    // told to the windows of the main window that holds its document.
    CFrameWindow* frame = nullptr;
    if (wxIsMainThread()) {
      tcPlovServer* server = tDocServerLogic();
      frame = server ? m_Owners.Holding(server->ServedDocument()) : nullptr;
    }
    tcDocument* doc = frame ? frame->Documents().Document() : nullptr;
    for (const tsLeft& l : left) {
      const bool shown = doc && l.doc == doc && doc->GetSerial() == l.serial;
      if (wxIsMainThread() && (shown || m_Owners.Holding(l.doc, l.serial))) {
        // As the window's own deletion tells it: the entry is let go of
        // first (the selection, the preview), then its nodes leave.
        if (l.node->IsClass(NODE_ENTRY)) Evt_EntryPreDelete.Trigger(nullptr, l.node);
        std::vector<tcNode*> todo{l.node};
        while (!todo.empty()) {
          tcNode* n = todo.back();
          todo.pop_back();
          Evt_NodeDeleteFromDoc.Trigger(nullptr, n);
          for (tcNode* c : n->GetChildren()) todo.push_back(c);
        }
        Evt_NodeRemoved.Trigger(l.parent, l.node);
        Evt_NodePostRemove.Trigger(l.parent, l.node);
      }
      tDeleteNode(l.node);
    }
    if (!doc || !wxIsMainThread()) return;
    std::set<tcLanguage*> sections;
    std::vector<tcEntry*> entries;
    for (uint32_t id : ids)
      if (tcEntry* entry = tServerFindEntry(doc, id)) {
        entries.push_back(entry);
        if (tcLanguage* section = entry->GetSection()) sections.insert(section);
      }
    for (tcLanguage* section : sections) Evt_LemmasResorted.Trigger(section, nullptr);
    for (tcEntry* entry : entries) Evt_EntryChanged.Trigger(nullptr, entry);
    if (!left.empty() || !entries.empty()) Evt_DirtyStateChanged.Trigger(doc, nullptr);
  }

  const tcServedOwners m_Owners;
  std::mutex m_Mutex;
  std::set<uint32_t> m_Ids;
  std::vector<tsLeft> m_Left;
  bool m_bPosted = false;
};

}  // namespace

namespace {

// The new entries among ids, stored nowhere, taken out of a document the
// server no longer serves (on the window's thread).
void TakeOutNew(tcDocument* doc, const std::set<uint32_t>& ids, tcServedChanges& changes) {
  std::vector<std::pair<tcNode*, tcEntry*>> gone;
  {
    const tcWriteLocker writing(doc->GetLock());
    for (uint32_t id : ids) {
      tcEntry* entry = tServerFindEntry(doc, id);
      if (!entry || !entry->IsNew()) continue;
      gone.emplace_back(entry->GetParent(), entry);
      entry->RemoveNode();
    }
  }
  for (const auto& [parent, entry] : gone) changes.Left(doc, parent, entry);
}

// On the window's thread, in place of a save of a client's entries whose
// request (of the session sessionID) gave up waiting for it and answered
// that it failed: a database document holds what the client sent as
// stored again, so that no later save writes it under the window's user.
// The server's other sessions hear of it as stored, the sender keeping his
// changes; one no longer served takes the new entries out itself. A file
// document keeps them, saved with it, as after a failed save; a document
// the window no longer holds is left alone. Either way the server no
// longer holds the entries back (tcPlovServer::TakeBackAhead).
// A later save of the client's queued for the window's thread meanwhile
// (sent before this one was given up) writes those of ids it holds as he
// last sent them: they are left to it, not undone under it.
void TakeBackGivenUp(tcDocument* doc, uint64_t serial, const std::set<uint32_t>& ids, const std::wstring& sessionID,
                     tcServedChanges& changes) {
  tcPlovServer* server = tDocServerLogic();
  std::set<uint32_t> left;
  const std::set<uint32_t> back = QueuedSaves().Without(serial, ids);
  if (!changes.Owners().Holding(doc, serial) || back.empty() || !tTakeBackEntriesAlone(tDocumentIO(doc), back, left) ||
      left.empty()) {
    if (server) server->TakeBackUnsaved(sessionID, {}, ids);
    return;
  }
  kwLog(L"A save of %u entries of the server's client given up: taken back as stored",
        static_cast<unsigned>(left.size()));
  if (server && StillServed(*server, doc, serial)) {
    server->TakeBackUnsaved(sessionID, left, ids);
    return;
  }
  if (server) server->TakeBackUnsaved(sessionID, {}, ids);
  TakeOutNew(doc, left, changes);
}

// On the window's thread, once a save of a client's entries whose request
// (of the session sessionID) was answered that its outcome is not known
// has ended: what it left out, or all of ids where it failed, is taken
// back as a refused save's is (a new entry taken out, the other sessions
// told); a deletion it stored is told to them. Those a later save of the
// client's queued meanwhile is to write are left to it.
void EndUnansweredSave(tcDocument* doc, uint64_t serial, bool saved, const std::set<uint32_t>& ids,
                       const std::set<uint32_t>& left, const std::wstring& sessionID, tcServedChanges& changes) {
  tcPlovServer* server = tDocServerLogic();
  if (!changes.Owners().Holding(doc, serial)) return;
  std::set<uint32_t> back = QueuedSaves().Without(serial, saved ? left : ids);
  kwLog(L"A save of the server's client that outlived its wait ended: %u entries taken back",
        static_cast<unsigned>(back.size()));
  if (server && StillServed(*server, doc, serial)) {
    server->TakeBackUnanswered(sessionID, back, saved ? ids : std::set<uint32_t>{});
    return;
  }
  TakeOutNew(doc, back, changes);
}

// While one lives, on the window's thread, a client's save runs on the
// document: where that is a database document, a reconnect given up during
// it leaves the automatic backup and the program's end to the moment the
// save is over (tcODBCRunner::tcGiveUpAfter), and its reconnect window is
// shown to the window's user, as at a reconnect of his own; so is what the
// save's poll finds of the window's own work (tcODBCRunner::tcForAClient).
// With a claim, the save commits only as long as its request has not given
// it up (tcODBCRunner::tcSaveClaim).
class tcClientsSaveRuns {
 public:
  explicit tcClientsSaveRuns(tcDocument* doc, std::shared_ptr<tcODBCRunner::tcSaveClaim> claim = nullptr)
      : m_pDatabase(tDatabaseIO(tDocumentIO(doc))) {
    if (!m_pDatabase) return;
    m_Ending.emplace(m_pDatabase->Runner());
    m_ForAClient.emplace(m_pDatabase->Runner());
    if (claim) m_Claimed.emplace(m_pDatabase->Runner(), std::move(claim));
  }
  // The document's database IO (null: it is no database document).
  tcODBC* Database() const { return m_pDatabase; }
  // A reconnect was given up: its ending waits for this save.
  bool GiveUpPending() const { return m_pDatabase && m_pDatabase->Runner().GiveUpPending(); }

 private:
  tcODBC* const m_pDatabase;
  std::optional<tcODBCRunner::tcGiveUpAfter> m_Ending;
  std::optional<tcODBCRunner::tcForAClient> m_ForAClient;
  std::optional<tcODBCRunner::tcClaimedSave> m_Claimed;
};

// The whole document saved for a client on the window's thread by save
// (the window's own save of it), as a client's save runs
// (tcClientsSaveRuns). refused gets what of a database document's entries
// it was to store and left unstored: those stay in the document as the
// window's own save leaves them, the window's user's to keep. claim: as for
// tcClientsSaveRuns. The tests' hook (tSetServedEntriesSaveBegins) runs as
// the save begins.
bool SaveWholeForClient(tcDocument* doc, const std::function<bool()>& save, std::set<uint32_t>& refused,
                        std::shared_ptr<tcODBCRunner::tcSaveClaim> claim = nullptr) {
  // A file document's save cannot be held back from its write: it claims
  // its commit at once, so that a request giving it up later answers that
  // its outcome is not known rather than that it failed.
  if (!tDatabaseIO(tDocumentIO(doc))) {
    if (claim && !claim->Commits()) return false;
    if (g_SavedEntriesBegin) g_SavedEntriesBegin();
    return save();
  }
  if (g_SavedEntriesBegin) g_SavedEntriesBegin();
  const tcClientsSaveRuns runs(doc, std::move(claim));
  const tcEntriesToStore toStore(doc);
  const bool saved = save();
  if (saved) refused = toStore.Unstored(doc);
  return saved;
}

// The client's entries among ids saved alone on a database document, on
// the window's thread (-2 where its IO is no database's), as a client's save
// runs (tcClientsSaveRuns): what the save did not store goes into left.
// Where its reconnect is given up, the new entries it did not store leave
// the served document (the server's other sessions told, the sender keeping
// them) before the automatic backup is written: the backup is the window's
// user's work.
int SaveClientsEntries(tcPlovServer* server, tcDocument* doc, uint64_t serial, const std::set<uint32_t>& ids,
                       uint32_t client, const std::wstring& sessionID, std::set<uint32_t>& left,
                       tcServedChanges* changes) {
  const tcClientsSaveRuns runs(doc);
  if (!runs.Database()) return -2;
  const int result = tSaveEntriesAlone(tDocumentIO(doc), ids, client, &left);
  if (!runs.GiveUpPending()) return result;
  std::set<uint32_t> fresh;
  {
    const tcReadLocker reading(doc->GetLock());
    for (uint32_t id : left)
      if (const tcEntry* e = tServerFindEntry(doc, id); e && e->IsNew()) fresh.insert(id);
  }
  if (fresh.empty()) return result;
  kwLog(L"A reconnect given up during a save of the server's client: %u new entries of his taken out before the "
        L"backup",
        static_cast<unsigned>(fresh.size()));
  if (server && StillServed(*server, doc, serial))
    server->TakeBackUnsaved(sessionID, fresh, {});
  else if (changes)
    TakeOutNew(doc, fresh, *changes);
  return result;
}

class tcDocServerServices : public tiDocServerServices {
 public:
  explicit tcDocServerServices(tDocumentOwner owner) : m_Changes(std::make_shared<tcServedChanges>(std::move(owner))) {}
  const char* ImplementationName() const override { return "window"; }
  bool CheckUserPrivilege(const tcUser* user, int privilege, const tcDocument* doc) override {
    return tCheckUserPrivilege(user, privilege, doc);
  }
  bool HasAttrPrivileges(const tcDocument* doc, uint32_t element, uint32_t attribute, int right) override {
    return tHasAttrPrivileges(doc, element, attribute, right);
  }
  bool CheckUserAttrPrivilege(const tcUser* user, uint32_t element, uint32_t attribute, int right,
                              const tcDocument* doc) override {
    return tCheckUserAttrPrivilege(user, element, attribute, right, doc);
  }
  using tiDocServerServices::SaveDocument;
  // The window saves the request's document while it still holds it, with
  // a reporter the job hands to the IO on the window's thread for the save
  // alone (the window's own work goes on reporting to its user meanwhile),
  // held by the job, which may outlive the request's wait, as what it left
  // unstored is. It is the save's also where the window's thread runs the
  // job inside one of its own IO calls, whose caller is not to hear of the
  // client's save. It runs as a client's save of entries does
  // (tcClientsSaveRuns). Where its wait runs out, it is given up: it then
  // commits nothing, its client answered that it failed, the window's user
  // told and keeping his changes; one that commits already by then is
  // answered that its outcome is not known.
  bool SaveDocument(const tcPlovServer& server, tcDocument* doc, std::set<uint32_t>& refused,
                    std::vector<tcUnattendedReporter::tsReport>& told, bool& outcomeUnknown) override {
    const uint64_t serial = doc->GetSerial();
    auto reporter = std::make_shared<tcUnattendedReporter>();
    auto left = std::make_shared<std::set<uint32_t>>();
    auto claim = std::make_shared<tcODBCRunner::tcSaveClaim>();
    bool abandoned = false;
    const std::optional<bool> saved = RunOnGuiThread(
        server, doc, serial, L"save",
        [doc, serial, reporter, left, claim, changes = m_Changes] {
          CFrameWindow* frame = changes->Owners().Holding(doc, serial);
          if (!frame) return false;
          const tcScopedReporter scope(tDocumentIO(doc), reporter.get());
          return SaveWholeForClient(doc, [frame] { return frame->Documents().Save(); }, *left, claim);
        },
        nullptr, nullptr, &outcomeUnknown, nullptr, [claim, &abandoned] { return abandoned = claim->Abandon(); });
    // A save given up runs on: what it reports is not read here.
    if (saved && !abandoned) {
      refused = *left;
      told = reporter->Reports();
    }
    return saved.value_or(false);
  }
  bool SaveStoredEntries(tcPlovServer& server, tcDocument* doc, const std::set<uint32_t>& ids,
                         const std::wstring& sessionID, uint32_t client, std::set<uint32_t>& refused,
                         std::vector<tcUnattendedReporter::tsReport>& told, bool& outcomeUnknown) override {
    // Held by the job too, which the request no longer waits for once its
    // wait gave up: what the save left out, and its reporter, which the
    // job hands to the IO on the window's thread for the save alone (the
    // window's own work goes on reporting to its user meanwhile) and the
    // request reads once the job has ended.
    // The job's reporter is the client's alone, also where the window's
    // thread runs the job inside one of its own IO calls (whose reporter
    // the save would otherwise report to).
    auto left = std::make_shared<std::set<uint32_t>>();
    auto reporter = std::make_shared<tcUnattendedReporter>();
    const uint64_t serial = doc->GetSerial();
    auto queued = std::make_shared<tcQueuedSave>(serial, ids);
    const std::optional<bool> saved = RunOnGuiThread(
        server, doc, serial, L"save",
        [doc, serial, ids, client, sessionID, left, reporter, queued, changes = m_Changes] {
          queued->Begun();
          CFrameWindow* frame = changes->Owners().Holding(doc, serial);
          if (!frame) return false;
          if (g_SavedEntriesBegin) g_SavedEntriesBegin();
          const tcScopedReporter scope(tDocumentIO(doc), reporter.get());
          // A database document saves the client's entries alone: the
          // window's other typing and check-outs stay as they are. The
          // client's stored rights judge them, never the window's user's.
          const int alone =
              SaveClientsEntries(tDocServerLogic(), doc, serial, ids, client, sessionID, *left, changes.get());
          if (alone != -2) return alone == 0;
          return frame->Documents().Save();
        },
        [doc, serial, ids, sessionID, queued, changes = m_Changes] {
          queued->Begun();
          TakeBackGivenUp(doc, serial, ids, sessionID, *changes);
        },
        [&server, &ids] { server.TakeBackAhead(ids); }, &outcomeUnknown,
        [doc, serial, ids, sessionID, left, changes = m_Changes](bool ended) {
          EndUnansweredSave(doc, serial, ended, ids, *left, sessionID, *changes);
        });
    // Given up, it is no save to come: the take-back of one before it may
    // undo what it holds (its own takes it back all the same).
    queued->Begun();
    // What a save that failed left out too: it is as stored again. A save
    // given up before it began stores nothing and takes back on the
    // window's thread (TakeBackGivenUp); it is answered as failed.
    if (saved) {
      refused = *left;
      told = reporter->Reports();
    }
    return saved.value_or(false);
  }
  // On the window's thread, as its poll reads them: the log-off and
  // log-on around the read are for its windows to hear there.
  // Not while the window's thread is inside a modal dialog (the users
  // dialog works on the users in memory; the log-on box a read may show):
  // the users another session changed are not read, so the request is not
  // judged by the rights held before; it is refused, saying why, and a
  // later read, or the window's poll, reads them.
  bool TakeUsersChanges(const tcPlovServer& server, tcDocument* doc) override {
    return RunOnGuiThread(server, doc, doc->GetSerial(), L"users' read",
                          [doc] {
                            if (tModalDialogRunning()) {
                              tServerLog(L"The window is busy: the users cannot be read again now");
                              return false;
                            }
                            // Asks nothing while the request waits: where
                            // the read leaves the window's user logged off,
                            // he is asked after this event (the store's
                            // LogOnAgainWhenFree).
                            const tcUnattendedScope noQuestions;
                            return tTakeUsersChanges(tDocumentIO(doc));
                          })
        .value_or(false);
  }
  void EntryChanged(uint32_t entryID) override { m_Changes->Changed(entryID); }
  void NodeLeft(tcDocument* doc, tcNode* parent, tcNode* node) override { m_Changes->Left(doc, parent, node); }
  bool RenderEntry(std::string& html, const tcEntry* entry, std::vector<tsHighlight>* highlights,
                   const tcNodeConditionSet* masks, bool expandTildes, const tcStyles* styles,
                   const std::vector<const tcAttribute*>& leaveOut) override {
    return ::RenderEntry(html, entry, highlights, masks, expandTildes, styles, leaveOut);
  }

 private:
  // Held by the calls posted to the window's thread too, which may run
  // after the service was replaced; with the main windows of the served
  // documents.
  const std::shared_ptr<tcServedChanges> m_Changes;
};

}  // namespace

void tSetServedSaveWaitLimit(std::chrono::milliseconds limit) { g_nGuiWaitMs = limit.count(); }

void tSetServedEntriesSaveBegins(std::function<void()> begins) { g_SavedEntriesBegin = std::move(begins); }

bool tServedEntryQueuedForSave(const tcDocument* doc, uint32_t id) {
  return QueuedSaves().Holds(doc->GetSerial(), id);
}

std::optional<bool> tRunOnWindowThread(const tcPlovServer& server, const tcDocument* doc,
                                       const std::function<bool()>& job) {
  return RunOnGuiThread(server, doc, doc->GetSerial(), L"job", job);
}

int tSaveServedClientsEntries(tcPlovServer& server, tcDocument* doc, const std::set<uint32_t>& ids, uint32_t client,
                              const std::wstring& sessionID, std::set<uint32_t>& left) {
  return SaveClientsEntries(&server, doc, doc->GetSerial(), ids, client, sessionID, left, nullptr);
}

bool tSaveServedDocument(tcDocument* doc, const std::function<bool()>& save, std::set<uint32_t>& refused) {
  return SaveWholeForClient(doc, save, refused);
}

void tInstallServerServices(tDocumentOwner owner) {
  tServerManagerInit();
  tInstallService<tiDocServerServices>(std::make_shared<tcDocServerServices>(std::move(owner)));
}

void tApplyServerCommandLine(const std::vector<std::wstring>& settings) {
  for (const std::wstring& s : settings) tParseCommandLineServerSetting(s);
}

void tShutDownServers() {
  tZVServersDone();
  tServerManagerDone();
}
