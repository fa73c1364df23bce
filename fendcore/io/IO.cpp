/*
 * Supplies what the IO layer falls back on when no user interface or concrete data source provides
 * its own behaviour. Questions get a fixed answer and pass through Unasked, which logs them and
 * which tcUnattendedReporter extends to keep them as reports. Progress runs from a tcProgress
 * object into a reporter's Progress call, and the reporter's cancellation comes back the same way.
 * The tcIO defaults describe a source with nothing left to load and no other user to contend with,
 * and the lock helpers succeed for an IO without shared storage.
 */
#include "fendcore/io/IO.h"

#include <algorithm>

#include "fendcore/app/Progress.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/model/Document.h"
#include "fendcore/registry/Interface.h"

// ---------------------------------------------------------------- reporters

tiReportMessages::~tiReportMessages() = default;
tiReportQuestions::~tiReportQuestions() = default;
tiReportProgress::~tiReportProgress() = default;
tiReporter::~tiReporter() = default;
void tiReportProgress::Progress(int, const std::wstring&) {}
bool tiReportProgress::IsCancelled() const { return false; }
// A reporter that does not override this drops the problem, but tcIO::AddProblem has already put
// the text in its list by then.
void tiReportMessages::Problem(teReportSeverity, const std::wstring&) {}

// The notice is told only after a successful write. On failure the reason is in error alone and
// messages hears nothing.
bool tWriteFileTelling(const std::wstring& path, const void* data, size_t size, std::wstring& error,
                       tiReportMessages& messages, int mode) {
  std::wstring notice;
  if (!tWriteFileAtomically(path, data, size, error, mode, nullptr, &notice)) return false;
  tTellHardLinksLeft(messages, notice);
  return true;
}

// The length comes from size(), so zero bytes inside the string are written too.
bool tWriteFileTelling(const std::wstring& path, const std::string& bytes, std::wstring& error,
                       tiReportMessages& messages, int mode) {
  return tWriteFileTelling(path, bytes.data(), bytes.size(), error, messages, mode);
}

void tTellHardLinksLeft(tiReportMessages& messages, const std::wstring& notice) {
  if (!notice.empty()) messages.Message(teReportSeverity::Warning, notice);
}

// unattended is both the value returned and the source of the logged word: true gives "Yes", false
// gives "No".
bool tiReportQuestions::Ask(const std::wstring& text, const std::wstring&, bool unattended) {
  Unasked(teReportQuestion::YesNo, text, unattended, unattended ? L"Yes" : L"No");
  return unattended;
}

bool tiReportQuestions::AskOkCancel(const std::wstring& text, const std::wstring&, bool unattended) {
  Unasked(teReportQuestion::OkCancel, text, unattended, unattended ? L"OK" : L"Cancel");
  return unattended;
}

// The log gets the title only, and the user name passed in stays as it was.
bool tiReportQuestions::AskLogon(const std::wstring& title, std::wstring&, std::wstring& password) {
  // Nobody to ask: no log-on. The password is left empty, never made up.
  password.clear();
  Unasked(teReportQuestion::Logon, title, false, L"Cancel");
  return false;
}

bool tiReportQuestions::AskPassword(const std::wstring& prompt, const std::wstring&, std::wstring& password) {
  password.clear();
  Unasked(teReportQuestion::Password, prompt, false, L"Cancel");
  return false;
}

bool tiReportQuestions::AskForm(std::vector<tsReportField>&, const std::wstring&, const std::wstring& title,
                         const std::wstring&) {
  Unasked(teReportQuestion::Form, title, false, L"Cancel");
  return false;
}

// -1 lies outside the indexes of the choices, so it can't be taken for the first one, 0.
int tiReportQuestions::AskChoice(const std::wstring& text, const std::wstring&, const std::vector<std::wstring>&) {
  Unasked(teReportQuestion::Choice, text, false, L"Cancel");
  return -1;
}

void tiReportQuestions::Unasked(teReportQuestion, const std::wstring& text, bool, const wchar_t* answerWord) {
  kwLogVisibleWarning(L"MSG:QUESTION:%ls => %ls", text.c_str(), answerWord);
}

namespace {

// The progress of StartProgress's body: positions and messages go to the
// reporter's Progress, its cancellation stops the progress.
class tcReportedProgress : public tcProgress {
 public:
  // Only a reference is kept, so the reporter must outlive the progress made for it.
  explicit tcReportedProgress(tiReportProgress& reporter) : m_Reporter(reporter) {}
  bool Update(int position, const std::wstring& message) override {
    // The base class is updated first because Report takes its text from m_sMessage, not from the
    // argument.
    tcProgress::Update(position, message);
    // Without a positive maximum there is no percentage, and the division below would fail for 0,
    // so -1 goes out instead.
    if (m_nMaximum <= 0) return Report(-1);
    // Computed as long long because 100 times the position can pass the range of int: position
    // 30,000,000 already gives 3,000,000,000. Position 50 of 200 gives 25.
    const long long percent = 100LL * position / m_nMaximum;
    return Report(static_cast<int>(percent < 0 ? 0 : percent > 100 ? 100 : percent));
  }
  bool Pulse(const std::wstring& message) override {
    // An empty message keeps the last one on show.
    if (!message.empty()) m_sMessage = message;
    return Report(-1);
  }

 private:
  // Trailing blanks and line ends are cut, and a message of nothing else is sent as an empty
  // string. The reporter is asked about cancelling after each report, so a cancellation takes
  // effect at the next Update or Pulse. False tells the caller to stop.
  bool Report(int percent) {
    const size_t end = m_sMessage.find_last_not_of(L" \t\r\n");
    m_Reporter.Progress(percent, end == std::wstring::npos ? std::wstring() : m_sMessage.substr(0, end + 1));
    if (m_Reporter.IsCancelled()) Cancel();
    return !IsCancelled();
  }
  tiReportProgress& m_Reporter;
};

}  // namespace

std::unique_ptr<tcProgress> tiReportProgress::StartProgress(const std::wstring& title, const std::wstring& message,
                                                            int maximum, int style) {
  auto progress = std::make_unique<tcReportedProgress>(*this);
  // Init has to come before Update, which works out the percentage from the maximum. The Update at
  // 0 lets the reporter show the message before any work is done.
  progress->Init(title, message, maximum, style);
  progress->Update(0, message);
  return progress;
}

// A negative m_nFrom means no step has begun. With the whole at 10, Step(30) covers 10 to 40; a
// following Step(20) starts at 40 and moves the bar there even if the first step stopped at 25.
void tcStepsProgress::Step(int share) {
  // Must run before m_nShare is replaced, since it adds the share of the step now ending.
  m_nFrom = m_nFrom < 0 ? m_pWhole->GetPosition() : m_nFrom + m_nShare;
  m_nShare = share;
  if (m_pWhole->GetPosition() != m_nFrom) m_pWhole->Update(m_nFrom);
}

// Maps a step's own percentage into its share of the whole: from 40 with a share of 20, 50 percent
// gives 40 + 20 * 50 / 100 = 50. Values above 100 are capped so a step can't run into the next
// one's share.
void tcStepsProgress::Progress(int percent, const std::wstring& status) {
  const int from = m_nFrom < 0 ? m_pWhole->GetPosition() : m_nFrom;
  if (percent < 0)
    m_pWhole->Pulse(status);
  else
    m_pWhole->Update(from + m_nShare * std::min(percent, 100) / 100, status);
}

std::unique_ptr<tcProgress> tcStepsProgress::StartProgress(const std::wstring& title, const std::wstring& message,
                                                           int maximum, int style) {
  // What is left of the step's share (before the first step: of the
  // whole), so the bar never goes back.
  const int end = m_nFrom < 0 ? m_pWhole->GetMaximum() : m_nFrom + m_nShare;
  // With a step from 40 to 60 and the whole at 45, the part gets 45 and a length of 15. If the
  // whole already stands at 65, the min gives 60 and the length is 0, never negative.
  const int from = std::min(end, std::max(m_nFrom, m_pWhole->GetPosition()));
  auto part = std::make_unique<tcProgressPart>(*m_pWhole, from, end - from);
  part->Init(title, message, maximum, style);
  return part;
}

// A severity other than the three named gets no prefix of its own: a warning "x" becomes
// "MSG:WARNING:x", a plain text "MSG:x".
std::wstring tReportLogLine(teReportSeverity severity, const std::wstring& text) {
  const wchar_t* prefix = severity == teReportSeverity::Info      ? L"INFO:"
                          : severity == teReportSeverity::Warning ? L"WARNING:"
                          : severity == teReportSeverity::Error   ? L"ERROR:"
                                                                  : L"";
  return std::wstring(L"MSG:") + prefix + text;
}

void tcUnattendedReporter::Message(teReportSeverity severity, const std::wstring& text, const std::wstring&) {
  // The text goes in as an argument of "%ls", so percent signs in it are not read as formats.
  // Logging is done before the mutex is taken, which keeps the lock short.
  kwLogVisibleWarning(L"%ls", tReportLogLine(severity, text).c_str());
  std::lock_guard<std::mutex> hold(m_lock);
  m_aReports.push_back({severity, text, false, false});
}

// The base version does the logging; this one adds a Plain report marked as a question, with the
// answer given and its kind.
void tcUnattendedReporter::Unasked(teReportQuestion kind, const std::wstring& text, bool answer,
                                   const wchar_t* answerWord) {
  tiReportQuestions::Unasked(kind, text, answer, answerWord);
  std::lock_guard<std::mutex> hold(m_lock);
  tsReport report{teReportSeverity::Plain, text, true, answer};
  report.kind = kind;
  m_aReports.push_back(report);
}

// Logged with kwLog rather than as a visible warning, and the last flag sets the report apart from
// those Message records.
void tcUnattendedReporter::Problem(teReportSeverity severity, const std::wstring& text) {
  kwLog(L"%ls", tReportLogLine(severity, text).c_str());
  std::lock_guard<std::mutex> hold(m_lock);
  m_aReports.push_back({severity, text, false, false, true});
}

// Only the latest percentage and status are kept; each call overwrites the one before.
void tcUnattendedReporter::Progress(int percent, const std::wstring& status) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_nPercent = percent;
  m_sStatus = status;
}

bool tcUnattendedReporter::IsCancelled() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_bCancelled;
}

void tcUnattendedReporter::Cancel() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_bCancelled = true;
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on adding
// reports.
std::vector<tcUnattendedReporter::tsReport> tcUnattendedReporter::Reports() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_aReports;
}

int tcUnattendedReporter::LastPercent() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_nPercent;
}

std::wstring tcUnattendedReporter::LastStatus() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_sStatus;
}

// ---------------------------------------------------------------- tcIO

tcIO::tcIO() = default;

// The document may have been destroyed before its IO. The pointer is therefore only compared with
// the live documents, not followed. For a live one the virtual DetachDoc runs; otherwise the
// qualified call skips any override, which might touch the document, and just clears m_pDoc.
void tDeleteIO(tcIO* io) {
  if (!io) return;
  if (tcDocument* doc = io->GetDoc()) {
    const std::vector<tcDocument*> live = tLiveDocuments();
    if (std::find(live.begin(), live.end(), doc) != live.end())
      io->DetachDoc();
    else
      io->tcIO::DetachDoc();
  }
  delete io;
}

// A script's value of the IO fails its checks from now on.
tcIO::~tcIO() { tcLiveObjects::ObjectGone(this); }

// Accepts any string, even an empty one, and opens nothing.
int tcIO::OpenDatasource(const std::wstring& datasource) {
  m_sDatasource = datasource;
  return 1;
}

std::wstring tcIO::GetDatasource() const { return m_sDatasource; }

int tcIO::LoadMerge(int&) { return 0; }

bool tcIO::CanRestore() { return false; }

tcEntry* tcIO::Restore(tcEntry* entry) { return nullptr; }

int tcIO::GetMaximumEntriesAllowedInMemory() { return 0; }

int tcIO::LoadDictionary(int& percent) {
  percent = 100;
  return 0;
}

// The call is virtual, so a source that overrides only LoadDictionary loads its whole dictionary
// here.
int tcIO::LoadDictionaryPartial(int& percent) { return LoadDictionary(percent); }

int tcIO::Save(std::vector<tcEntry*>& saved) { return 0; }

// Refuses with a save problem as well as -1, so the caller has a text to show. SaveAs does the
// same.
int tcIO::ExportDictionary(const std::wstring& path, const SExportOptions& options, tcProgress* progress) {
  AddSaveProblem(teReportSeverity::Error, loc::Tr("IO_CANNOT_EXPORT"));
  return -1;
}

int tcIO::SaveAs(const std::wstring& name, tcProgress* progress) {
  AddSaveProblem(teReportSeverity::Error, loc::Tr("IO_CANNOT_SAVE_AS"));
  return -1;
}

tcDictionary* tcIO::GetDictionary() const { return m_pDoc ? m_pDoc->GetDictionary() : nullptr; }

void tcIO::SetDictionary(tcDictionary* root) {
  if (m_pDoc) m_pDoc->SetDictionary(root);
}

void tcIO::SetDoc(tcDocument* doc) { m_pDoc = doc; }

void tcIO::AttachDoc(tcDocument* doc) { m_pDoc = doc; }

void tcIO::DetachDoc() { m_pDoc = nullptr; }

bool tcIO::IsNodeLoaded(const tcNode* node) { return true; }

void tcIO::GetCheckoutStatus(tcNode* node, tcCheckout& status) {
  status.nStatus = CHECKOUT_MINE;
  status.sUser.clear();
  status.nTime = 0;
}

// Goes through the virtual GetCheckoutStatus, so overriding that one changes both answers.
void tcIO::ReadCheckoutStatus(tcNode* node, tcCheckout& status) { GetCheckoutStatus(node, status); }

bool tcIO::RequestCheckout(tcNode* node, tcCheckout& status, teChangedStatus& changed) {
  status.nStatus = CHECKOUT_MINE;
  changed = CHANGED_NONE;
  return true;
}

tiSharedStorage* tcIO::SharedStorage() { return nullptr; }

tiSharedStorage::~tiSharedStorage() = default;

// Accepts null, which lets the helpers below pass on an IO without checking it.
tiSharedStorage* tSharedStorage(tcIO* io) { return io ? io->SharedStorage() : nullptr; }

namespace {
// One pointer for each thread, so a reading set on one thread is not seen by another. It is not
// owned here.
thread_local tiRunRightsReading* t_runRights = nullptr;
}  // namespace

void tSetRunRightsReading(tiRunRightsReading* reading) { t_runRights = reading; }

std::unique_ptr<tiSharedStorage::tiRightsAsStored> tRunRightsReading(const tcDocument* doc) {
  return t_runRights && doc ? t_runRights->Take(doc) : nullptr;
}

// m_pStored stays null when there is no document or no shared storage. Otherwise the reading set
// for this thread is tried first, and the storage is asked only when that gives nothing.
tcRightsAsStored::tcRightsAsStored(const tcDocument* doc) {
  tiSharedStorage* shared = doc ? tSharedStorage(tDocumentIO(doc)) : nullptr;
  if (!shared) return;
  m_pStored = tRunRightsReading(doc);
  if (!m_pStored) m_pStored = shared->RightsAsStored();
}

// Without shared storage there are no other users' changes to take, which counts as success. The
// three lock helpers below follow the same rule.
bool tTakeUsersChanges(tcIO* io) {
  tiSharedStorage* shared = tSharedStorage(io);
  return !shared || shared->TakeUsersChanges();
}

bool tHoldsDocumentLock(tcIO* io) {
  tiSharedStorage* shared = tSharedStorage(io);
  return !shared || shared->CheckDocLock();
}

bool tRequestDocumentLock(tcIO* io) {
  tiSharedStorage* shared = tSharedStorage(io);
  return !shared || shared->RequestDocLock();
}

bool tReleaseDocumentLock(tcIO* io) {
  tiSharedStorage* shared = tSharedStorage(io);
  return !shared || shared->RequestDocUnlock();
}

// The output flag is set even though nothing is loaded, so a caller may pass an uninitialised
// variable. LoadAll and LoadEntries do likewise.
bool tcIO::LoadEntry(tcNode* entry, bool& invalidated, bool checkUpToDate) {
  invalidated = false;
  return true;
}

bool tcIO::LoadAll(tcLanguage* section, bool force, tcNode* root, bool& invalidated, bool& cancelled) {
  invalidated = false;
  cancelled = false;
  return true;
}

bool tcIO::LoadEntries(const std::vector<tcNode*>& entries, bool force, tcNode* root, bool& invalidated,
                       bool& cancelled, bool checkUpToDate) {
  invalidated = false;
  cancelled = false;
  return true;
}

// The emptied list does not mean that no entry holds the type; kUnknown says the store can't tell.
tcIO::teStoreAnswer tcIO::FindEntriesHoldingElementType(uint32_t, std::vector<uint32_t>& entryIDs, bool) {
  entryIDs.clear();
  return kUnknown;
}

void tcIO::SetAuthCredentials(const std::wstring& user, const std::wstring& password) {
  Caller().authUser = user;
  Caller().authPassword = password;
}

void tcIO::ClearAuthCredentials() {
  // Overwrite before releasing so the password does not linger in freed memory.
  std::wstring& password = Caller().authPassword;
  for (auto& c : password) c = 0;
  password.clear();
  Caller().authUser.clear();
}

// The text is listed whether or not there is a reporter, so it can still be fetched by index
// later.
void tcIO::AddProblem(std::vector<std::wstring>& list, teReportSeverity severity, const std::wstring& text) {
  list.push_back(text);
  if (tiReporter* reporter = GetReporter()) reporter->Problem(severity, text);
}

std::wstring tLoadCancelledText() { return loc::Tr("IO_LOAD_CANCELLED"); }

std::wstring tSaveCancelledText() { return loc::Tr("IO_SAVE_CANCELLED"); }

void tcIO::AddLoadCancelled() {
  // Marked before the problem is added, so a reporter told of the problem already finds the load
  // cancelled. AddSaveCancelled keeps the same order.
  MarkLoadCancelled();
  AddLoadProblem(teReportSeverity::Error, tLoadCancelledText());
}

void tcIO::AddSaveCancelled() {
  Caller().saveCancelled = true;
  AddSaveProblem(teReportSeverity::Warning, tSaveCancelledText());
}

// An index out of range gives an empty string, not an error.
std::wstring tcIO::GetLoadError(int i) const {
  const std::vector<std::wstring>& list = Caller().loadErrors;
  return i >= 0 && i < (int)list.size() ? list[i] : std::wstring();
}

// Removes the half-open range from..to. to is clamped to the list: with 5 errors, 2 and 10 remove
// those at 2, 3 and 4. An empty or reversed range removes nothing.
void tcIO::DropLoadProblems(size_t from, size_t to) {
  std::vector<std::wstring>& list = Caller().loadErrors;
  to = std::min(to, list.size());
  if (from < to) list.erase(list.begin() + static_cast<std::ptrdiff_t>(from), list.begin() + static_cast<std::ptrdiff_t>(to));
}

std::wstring tcIO::GetSaveError(int i) const {
  const std::vector<std::wstring>& list = Caller().saveErrors;
  return i >= 0 && i < (int)list.size() ? list[i] : std::wstring();
}

// True means carry on, which is also the answer without a reporter. -1 is sent because only a text
// is known, not a percentage.
bool tcIO::ReportProgress(const std::wstring& text) {
  tiReporter* reporter = GetReporter();
  if (!reporter) return true;
  reporter->Progress(-1, text);
  return !reporter->IsCancelled();
}

bool tcIO::IsCancelledByReporter() const {
  const tiReporter* reporter = GetReporter();
  return reporter && reporter->IsCancelled();
}

// Empty both for no document and for a document without an IO.
std::wstring tDocumentScriptSource(const tcDocument* doc) {
  if (!doc) return std::wstring();
  const tcIO* io = tDocumentIO(doc);
  return io ? io->GetDatasource() : std::wstring();
}
