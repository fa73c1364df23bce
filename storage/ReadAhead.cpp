#include "storage/ReadAhead.h"

#include <future>
#include <iterator>
#include <system_error>

#include "common/Reporters.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "storage/CheckoutKeeper.h"
#include "storage/LoadSteps.h"
#include "storage/LoadedEntries.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCState.h"
#include "storage/ODBCTables.h"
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
  m_Read = tsState();
  m_Read.errorsAtStart = static_cast<size_t>(m_IO.GetNumLoadErrors());
  m_Read.timestamp = doc->GetTimestamp();
  const uint8_t changed[7] = {doc->m_cUsersChanged,     doc->m_cStylesChanged,     doc->m_cStructureChanged,
                              doc->m_cBlocksChanged,    doc->m_cSortOrdersChanged, doc->m_cDocumentChanged,
                              doc->m_cRefTypesChanged};
  std::copy(std::begin(changed), std::end(changed), m_Read.changed);
  m_Read.rootChanged = doc->m_bRootNodeChanged;
  const tsODBCState::tsStamps& s = m_State.stamps;
  const wxDateTime times[5] = {s.document, s.users, s.styles, s.plugins, s.dtd};
  std::copy(std::begin(times), std::end(times), m_Read.times);
}

bool tcReadAhead::Read() {
  NoteStart();
  tcHeldReporter held(m_Read, tReporterOf(&m_IO));
  const tcScopedReporter holding(&m_IO, &held);
  tDTDEventsSuppress();
  tDocLoadEventsSuppress();
  m_Read.reading = true;
  const bool ok = RunSteps();
  m_Read.reading = false;
  tDocLoadEventsAllow();
  tDTDEventsAllow();
  return ok;
}

bool tcReadAhead::RunSteps() {
  // As the load sequence runs them: each step ends the main connection's
  // read transaction.
  int steps = 0;
  auto step = [&](bool ok) {
    m_Connection.EndReadTransaction();
    m_Read.reportsAfter[steps++] = m_Read.reports.size();
    return ok && !m_Read.spoiled;
  };
  bool ok = step(m_Steps.SortOrders()) && step(m_Steps.Structure()) && step(m_Steps.CrossRefs()) &&
            step(m_Steps.Blocks()) && step(m_Steps.Styles(true)) && step(m_Steps.Info(&m_Read.lockUser));
  m_Read.errorsAtInfo = static_cast<size_t>(m_IO.GetNumLoadErrors());
  ok = ok && step(m_Steps.Document());
  m_Read.errorsAtEnd = static_cast<size_t>(m_IO.GetNumLoadErrors());
  return ok;
}

void tcReadAhead::PutBack(const tsState& was) {
  tcDocument* doc = m_IO.GetDoc();
  m_IO.DropLoadProblems(was.errorsAtStart, static_cast<size_t>(m_IO.GetNumLoadErrors()));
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
  m_State.stamps = {was.times[0], was.times[1], was.times[2], was.times[3], was.times[4]};
  m_Loaded.Forget();
  m_Checkouts.ForgetAll();
}

bool tcReadAhead::Drop() {
  const tsState was = std::move(m_Read);
  m_Read = tsState();
  PutBack(was);
  m_Connection.EndReadTransaction();
  // As the opening reads them, reconnecting where the connection was lost.
  for (;;) {
    if (m_Users.Read()) break;
    if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
    m_IO.AddLoadProblem(teReportSeverity::Error, tLocAboutDatasource("ODBC_OPEN_FAILED", m_Connection.Name()));
    return false;
  }
  m_Connection.EndReadTransaction();
  return true;
}

void tcReadAhead::PassOnReportsOf(size_t step) {
  const size_t count = m_Read.reportsAfter[step];
  for (; m_Read.reportsPassed < count && m_Read.reportsPassed < m_Read.reports.size(); ++m_Read.reportsPassed) {
    const tsHeldReport& r = m_Read.reports[m_Read.reportsPassed];
    if (!r.problem)
      tReporterOf(&m_IO).Message(r.severity, r.text, r.caption);
    else if (tiReporter* reporter = m_IO.GetReporter())
      reporter->Problem(r.severity, r.text);
  }
}

std::vector<tcStyles*> tcReadAhead::TakeStyleSets() {
  std::vector<tcStyles*> sets;
  sets.swap(m_Read.styleSets);
  return sets;
}

void tcReadAhead::DropErrorsAfterInfo() {
  if (m_Read.errorsAtEnd <= static_cast<size_t>(m_IO.GetNumLoadErrors()))
    m_IO.DropLoadProblems(m_Read.errorsAtInfo, m_Read.errorsAtEnd);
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
  m_Read.done = true;
  ++m_nKept;
  return users->ForceLogon(id) ? 1 : 0;
}

bool tcReadAhead::Applies() const {
  // A SQLite document whose log-on asks nothing about its text handling
  // (older schemas ask, and schema 2.0 documents are converted at the end);
  // a copy kept beside the database follows every part read, so none is
  // read before the log-on.
  tcDocument* doc = m_IO.GetDoc();
  const tcDb* db = m_Connection.Main();
  const float version = m_Tables.Version();
  return !m_State.pFollower && doc && !doc->GetDictionary() && db && db->Dbms() == dbmsSQLITE &&
         !tSchemaHasOldTextHandling(version) && !tVersionEqual(version, 2.0f);
}
