#include "storage/ReadAhead.h"

#include <future>
#include <iterator>
#include <system_error>

#include "common/Reporters.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Users.h"
#include "storage/CheckoutKeeper.h"
#include "storage/ODBC.h"
#include "storage/ODBCUsers.h"
#include "storage/SchemaVersion.h"

// Holds what the steps read ahead of the log-on tell, for later; a question
// spoils the read (the steps run again after the log-on and ask it then).
// Their progress is the load's reporter's.
class tcReadAhead::tcHeldReporter : public tiReporter {
 public:
  tcHeldReporter(tsState& held, tiReporter& load) : m_Held(held), m_Load(load) {}
  std::unique_ptr<tcProgress> StartProgress(const std::wstring& title, const std::wstring& message, int maximum,
                                            int style) override {
    return m_Load.StartProgress(title, message, maximum, style);
  }
  void Message(teReportSeverity severity, const std::wstring& text, const std::wstring& caption) override {
    m_Held.reports.push_back({false, severity, text, caption});
  }
  bool Ask(const std::wstring&, const std::wstring&, bool unattended) override { return Spoil(unattended); }
  bool AskOkCancel(const std::wstring&, const std::wstring&, bool unattended) override { return Spoil(unattended); }
  bool AskLogon(const std::wstring&, std::wstring&, std::wstring&) override { return Spoil(false); }
  bool AskPassword(const std::wstring&, const std::wstring&, std::wstring&) override { return Spoil(false); }
  bool AskForm(std::vector<tsReportField>&, const std::wstring&, const std::wstring&, const std::wstring&) override {
    return Spoil(false);
  }
  int AskChoice(const std::wstring&, const std::wstring&, const std::vector<std::wstring>&) override {
    Spoil(false);
    return -1;
  }
  void Problem(teReportSeverity severity, const std::wstring& text) override {
    m_Held.reports.push_back({true, severity, text, std::wstring()});
  }

 private:
  bool Spoil(bool answer) {
    m_Held.spoiled = true;
    return answer;
  }
  tsState& m_Held;
  tiReporter& m_Load;
};

void tcReadAhead::NoteStart() {
  tcDocument* doc = m_IO.GetDoc();
  m_State = tsState();
  m_State.errorsAtStart = m_IO.GetLoadErrors().size();
  m_State.timestamp = doc->GetTimestamp();
  const uint8_t changed[7] = {doc->m_cUsersChanged,     doc->m_cStylesChanged,     doc->m_cStructureChanged,
                              doc->m_cBlocksChanged,    doc->m_cSortOrdersChanged, doc->m_cDocumentChanged,
                              doc->m_cRefTypesChanged};
  std::copy(std::begin(changed), std::end(changed), m_State.changed);
  m_State.rootChanged = doc->m_bRootNodeChanged;
  const tcODBC::tsStamps& s = m_IO.State().stamps;
  const wxDateTime times[5] = {s.document, s.users, s.styles, s.plugins, s.dtd};
  std::copy(std::begin(times), std::end(times), m_State.times);
}

bool tcReadAhead::Read() {
  NoteStart();
  tcHeldReporter held(m_State, tReporterOf(&m_IO));
  tiReporter* reporter = m_IO.GetReporter();
  m_IO.SetReporter(&held);
  tDTDEventsSuppress();
  tDocLoadEventsSuppress();
  m_State.reading = true;
  const bool ok = RunSteps();
  m_State.reading = false;
  tDocLoadEventsAllow();
  tDTDEventsAllow();
  m_IO.SetReporter(reporter);
  return ok;
}

bool tcReadAhead::RunSteps() {
  // As the load sequence runs them: each step ends the main connection's
  // read transaction.
  int steps = 0;
  auto step = [&](bool ok) {
    m_IO.Connection().EndReadTransaction();
    m_State.reportsAfter[steps++] = m_State.reports.size();
    return ok && !m_State.spoiled;
  };
  bool ok = step(m_IO.LoadSteps().SortOrders()) && step(m_IO.LoadSteps().Structure()) && step(m_IO.LoadSteps().CrossRefs()) &&
            step(m_IO.LoadSteps().Blocks()) && step(m_IO.LoadSteps().Styles(true)) && step(m_IO.LoadSteps().Info(&m_State.lockUser));
  m_State.errorsAtInfo = m_IO.GetLoadErrors().size();
  ok = ok && step(m_IO.LoadSteps().Document());
  m_State.errorsAtEnd = m_IO.GetLoadErrors().size();
  return ok;
}

void tcReadAhead::PutBack(const tsState& was) {
  tcDocument* doc = m_IO.GetDoc();
  m_IO.DropLoadProblems(was.errorsAtStart, m_IO.GetLoadErrors().size());
  // The document as the log-on found it: nothing but its users.
  tDTDEventsSuppress();
  tDocLoadEventsSuppress();
  doc->Destroy();
  tDocLoadEventsAllow();
  tDTDEventsAllow();
  doc->SetTimestamp(was.timestamp);
  uint8_t* changed[7] = {&doc->m_cUsersChanged,     &doc->m_cStylesChanged,     &doc->m_cStructureChanged,
                         &doc->m_cBlocksChanged,    &doc->m_cSortOrdersChanged, &doc->m_cDocumentChanged,
                         &doc->m_cRefTypesChanged};
  for (int i = 0; i < 7; ++i) *changed[i] = was.changed[i];
  doc->m_bRootNodeChanged = was.rootChanged;
  m_IO.State().stamps = {was.times[0], was.times[1], was.times[2], was.times[3], was.times[4]};
  m_IO.Loaded().Forget();
  m_IO.Checkouts().ForgetAll();
}

bool tcReadAhead::Drop() {
  const tsState was = std::move(m_State);
  m_State = tsState();
  PutBack(was);
  m_IO.Connection().EndReadTransaction();
  // As the opening reads them, reconnecting where the connection was lost.
  for (;;) {
    if (m_IO.Users().Read()) break;
    if (m_IO.Runner().HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
    m_IO.AddLoadProblem(teReportSeverity::Error, tLocAboutDatasource("ODBC_OPEN_FAILED", m_IO.GetDatasourceName()));
    return false;
  }
  m_IO.Connection().EndReadTransaction();
  return true;
}

void tcReadAhead::PassOnReportsOf(size_t step) {
  const size_t count = m_State.reportsAfter[step];
  for (; m_State.reportsPassed < count && m_State.reportsPassed < m_State.reports.size(); ++m_State.reportsPassed) {
    const tsHeldReport& r = m_State.reports[m_State.reportsPassed];
    if (!r.problem)
      tReporterOf(&m_IO).Message(r.severity, r.text, r.caption);
    else if (tiReporter* reporter = m_IO.GetReporter())
      reporter->Problem(r.severity, r.text);
  }
}

std::vector<tcStyles*> tcReadAhead::TakeStyleSets() {
  std::vector<tcStyles*> sets;
  sets.swap(m_State.styleSets);
  return sets;
}

void tcReadAhead::DropErrorsAfterInfo() {
  if (m_State.errorsAtEnd <= m_IO.GetLoadErrors().size()) m_IO.DropLoadProblems(m_State.errorsAtInfo, m_State.errorsAtEnd);
}

int tcReadAhead::LogOn(const std::wstring& name, const std::wstring& password) {
  tcUserManager* users = m_IO.GetDoc()->GetUserManager();
  tcUser* user = users->FindUserByName(name);
  // No such user, or one without a password: nothing to wait for.
  if (!user || user->GetPasswordHashed().empty()) return 0;
  const uint32_t id = user->GetID();
  const std::string hash = user->GetPasswordHashed();
  std::future<bool> check;
  try {
    check = std::async(std::launch::async, [&password, &hash] { return tCheckPasswordHash(password, hash); });
  } catch (const std::system_error&) {
    return users->Logon(name, password) ? 1 : 0;
  }
  const bool read = Read();
  const bool passed = check.get();
  if (!passed) return Drop() ? 0 : -1;
  if (!read) {
    // Read again after the log-on, as without the read; the users too, so
    // the password is checked against them as read now.
    if (!Drop()) return -1;
    return users->Logon(name, password) ? 1 : 0;
  }
  m_State.done = true;
  ++m_nKept;
  return users->ForceLogon(id) ? 1 : 0;
}

bool tcReadAhead::Applies() const {
  // A SQLite document whose log-on asks nothing about its text handling
  // (older schemas ask, and schema 2.0 documents are converted at the end);
  // a copy kept beside the database follows every part read, so none is
  // read before the log-on.
  tcDocument* doc = m_IO.GetDoc();
  const tcDb* db = m_IO.GetMainConnection();
  const float version = m_IO.Tables().Version();
  return !m_IO.Follower() && doc && !doc->GetDictionary() && db && db->Dbms() == dbmsSQLITE &&
         !tSchemaHasOldTextHandling(version) && !tVersionEqual(version, 2.0f);
}
