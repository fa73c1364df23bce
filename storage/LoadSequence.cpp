#include "storage/LoadSequence.h"

#include <functional>
#include <vector>

#include "fendcore/events/Events.h"
#include "fendcore/log/Assert.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/model/Document.h"
#include "storage/CheckoutKeeper.h"
#include "storage/DocLockRequest.h"
#include "storage/LoadSteps.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCState.h"
#include "storage/ODBCTables.h"
#include "storage/ReadAhead.h"
#include "storage/SchemaVersion.h"
#include "storage/StoredProperties.h"

namespace {

// Load phases of LoadDictionaryPartial.
enum {
  PHASE_START = 0,
  PHASE_SORTORDERS,
  PHASE_DTD,
  PHASE_CROSSREFS,
  PHASE_PLUGINS,
  PHASE_STYLES,
  PHASE_INFO,
  PHASE_DOCUMENT,
  PHASE_SPECIALTYPES,
  PHASE_CHECKOUTS,
  PHASE_SCHEMAUPGRADE,
  PHASE_FINISH,
};

}  // namespace

int tcLoadSequence::Fail(const std::wstring& error) {
  // The database's own reason goes with it (a text the connection's
  // character set can't take, a table it refused): the log is not where
  // the user looks.
  const tcDb* db = m_Connection.Main();
  const std::wstring reason = db ? db->GetLastError() : std::wstring();
  m_IO.AddLoadProblem(teReportSeverity::Error,
                      reason.empty() ? error : loc::TrFill("LOAD_DATABASE_ANSWERED", {error, reason}));
  m_Connection.EndReadTransaction();
  return -1;
}

int tcLoadSequence::NextPhase(int phase, int number, const std::wstring& status, int& step) {
  // A load the reporter cancelled fails: the document is not presented as
  // loaded.
  if (!m_IO.ReportProgress(status)) {
    m_State.nLoadPhase = PHASE_START;
    m_ReadAhead.Reset();
    m_IO.AddLoadCancelled();
    m_Connection.EndReadTransaction();
    return -1;
  }
  m_State.nLoadPhase = phase;
  step = number;
  m_Connection.EndReadTransaction();
  // A failure of the next phase tells its own reason, not an earlier one.
  if (tcDb* db = m_Connection.Main()) db->SetLastError(std::wstring());
  return 2;
}

int tcLoadSequence::Next(int& step) {
  tcLog::LogStr("Load Dictionary(Partial)");
  if (!m_IO.GetDoc() || !m_Connection.Main()) {
    m_IO.AddLoadProblem(teReportSeverity::Error, loc::Tr("LOAD_NO_DATABASE_OPEN"));
    return -1;
  }
  switch (m_State.nLoadPhase) {
    case PHASE_START: return NextPhase(PHASE_SORTORDERS, 0, loc::Tr("LOAD_STEP_SORT_ORDERS"), step);
    case PHASE_SORTORDERS:
    case PHASE_DTD:
    case PHASE_CROSSREFS:
    case PHASE_PLUGINS:
    case PHASE_STYLES:
    case PHASE_INFO:
    case PHASE_DOCUMENT: return DefinitionPhase(step);
    case PHASE_SPECIALTYPES: return NextPhase(PHASE_CHECKOUTS, 6, loc::Tr("LOAD_STEP_CHECKOUTS"), step);
    case PHASE_CHECKOUTS:
      tcLog::LogStr("Load CHECKOUTS");
      if (!m_Checkouts.LoadOwn()) return Fail(loc::Tr("LOAD_FAILED_CHECKOUTS"));
      if (!m_Properties.Load()) return Fail(loc::Tr("LOAD_FAILED_PROPERTIES"));
      m_State.nLoadPhase = tVersionEqual(m_Tables.Version(), 2.0f) ? PHASE_SCHEMAUPGRADE : PHASE_FINISH;
      m_Connection.EndReadTransaction();
      return 2;
    case PHASE_SCHEMAUPGRADE: {
      // Taken for the upgrade alone (as tcODBC::TakeDocLock takes it): the
      // opening's end gives it back.
      const bool before = m_State.bDocLocked;
      if (!tcDocLockRequest(m_Tables, m_Connection, m_Runner, m_Users, m_State).Run())
        return Fail(loc::Tr("LOAD_FAILED_UPGRADE_LOCK"));
      if (!before) m_State.bLockedForUpgrade = true;
      bool flag = false;
      if (!m_IO.LoadAll(nullptr, false, nullptr, flag, flag))
        return Fail(loc::Tr("LOAD_FAILED_UPGRADE_LOAD"));
      if (!tConvertDocumentFromOldAttrPCDATAModel(m_IO.GetDoc())) return Fail(loc::Tr("LOAD_FAILED_UPGRADE"));
      m_State.nLoadPhase = PHASE_FINISH;
      return 2;
    }
    case PHASE_FINISH:
      tcLog::LogStr("Load Finished");
      m_State.nLoadPhase = PHASE_START;
      m_IO.GetDoc()->GetDTD()->CalculateNextListID();
      m_Steps.Finish();
      m_Connection.EndReadTransaction();
      // The lock an upgrade took goes back as the opening ends
      // (tcODBC::LoadDictionaryPartial).
      return 0;
    default:
      tAssert("ODBC", __LINE__, "0");
      return -1;
  }
}

int tcLoadSequence::DefinitionPhase(int& step) {
  // Each phase: its log line, its read, what it does instead when it was
  // read beside the log-on (after passing on what the read told; false
  // fails the phase), its failure and the next phase.
  struct tsPhase {
    const char* log;
    std::function<bool()> read, ahead;
    const char* failure;  // catalogue keys
    int next, number;
    const char* status;
  };
  const tsPhase phases[] = {
      {"Load SortOrders", [this] { return m_Steps.SortOrders(); }, nullptr, "LOAD_FAILED_SORT_ORDERS", PHASE_DTD, 0,
       "LOAD_STEP_DTD"},
      {"Load DTD", [this] { return m_Steps.Structure(); }, nullptr, "LOAD_FAILED_DTD", PHASE_CROSSREFS, 1,
       "LOAD_STEP_CROSS_REFERENCES"},
      {"Load cross references", [this] { return m_Steps.CrossRefs(); }, nullptr, "LOAD_FAILED_CROSS_REFERENCES",
       PHASE_PLUGINS, 2, "LOAD_STEP_PLUGINS"},
      {nullptr, [this] { return PluginsReconnecting(); }, nullptr, "LOAD_FAILED_PLUGINS", PHASE_STYLES, 3,
       "LOAD_STEP_STYLES"},
      {"Load Styles", [this] { return m_Steps.Styles(true); }, [this] { return AnnounceStyleSetsReadAhead(); },
       "LOAD_FAILED_STYLES", PHASE_INFO, 3, "LOAD_STEP_INFO"},
      {"Load INFO", [this] { return m_Steps.Info(); }, [this] { return CheckLockReadAhead(); },
       "LOAD_FAILED_INFO", PHASE_DOCUMENT, 4, "LOAD_STEP_DOCUMENT"},
      {"Load Document", [this] { return m_Steps.Document(); },
       [this] {
         m_ReadAhead.Reset();
         return true;
       },
       "LOAD_FAILED_DOCUMENT", PHASE_SPECIALTYPES, 5, "LOAD_STEP_SPECIAL_TYPES"},
  };
  const size_t index = static_cast<size_t>(m_State.nLoadPhase - PHASE_SORTORDERS);
  const tsPhase& phase = phases[index];
  if (phase.log) tcLog::LogStr(phase.log);
  // The steps up to the special types were read beside the log-on: each
  // phase passes on what its step told and goes on.
  bool ok;
  if (m_ReadAhead.IsDone()) {
    m_ReadAhead.PassOnReportsOf(index);
    ok = !phase.ahead || phase.ahead();
  } else {
    ok = phase.read();
  }
  if (!ok) return Fail(loc::Tr(phase.failure));
  return NextPhase(phase.next, phase.number, loc::Tr(phase.status), step);
}

bool tcLoadSequence::PluginsReconnecting() {
  while (!m_Steps.Blocks())
    if (!m_Connection.Main() || !m_Connection.Main()->IsConnectionLost() || m_Runner.HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED)
      return false;
  return true;
}

bool tcLoadSequence::AnnounceStyleSetsReadAhead() {
  const std::vector<tcStyles*> sets = m_ReadAhead.TakeStyleSets();
  for (tcStyles* set : sets) Evt_StyleSetAdded.Trigger(&m_IO.Face(), set);
  return true;
}

bool tcLoadSequence::CheckLockReadAhead() {
  // The lock the info row named is checked now that the user is known.
  if (m_Steps.CheckLock(m_ReadAhead.LockUser())) return true;
  // What the steps after the info row raised never came.
  m_ReadAhead.DropErrorsAfterInfo();
  m_ReadAhead.Reset();
  return false;
}
