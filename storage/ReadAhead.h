#pragma once
// tcReadAhead: reading a database document ahead of its log-on. With given
// credentials, the password's check (a slow hash, on a thread of its own)
// runs beside the steps of the load sequence that do not depend on who
// logs on: sort orders, structure, cross-reference types, plug-in blocks,
// styles, the info row, the document root with its sections and entry
// headers, the special types. Until the log-on is done they stay inside
// the IO: the reporter gets nothing (its messages and problems are held),
// the style sets added are not announced, no event of the structure or the
// nodes goes out, no lost connection is handled (the read is dropped
// instead). A failed check drops everything read, and the log-on goes on as
// without the read. The load sequence then starts with the lock check of
// the info row and the user's check-outs, and passes on what each step
// held.
#include <wx/datetime.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fendcore/io/IO.h"

class tcCheckoutKeeper;
class tcLoadSteps;
class tcLoadedEntries;
class tcODBCConnection;
class tcODBCRunner;
class tcODBCTables;
class tcODBCUsers;
class tcStyles;
struct tsODBCState;

class tcReadAhead {
 public:
  // io: the IO whose document is read, its reporter held and its load
  // problems taken back when the read is dropped; connection: the main
  // connection (the product, each step's read transaction ended); tables:
  // the stored schema version; runner: the reconnect when the users are
  // read again; users: read again after a dropped read; checkouts, loaded:
  // what the read marked, forgotten when it is dropped; steps: the steps
  // read; state: the stamps noted and put back, the copy beside the
  // database (none may follow a read ahead).
  tcReadAhead(tcIO& io, tcODBCConnection& connection, tcODBCTables& tables, tcODBCRunner& runner,
              tcODBCUsers& users, tcCheckoutKeeper& checkouts, tcLoadedEntries& loaded, tcLoadSteps& steps,
              tsODBCState& state)
      : m_IO(io),
        m_Connection(connection),
        m_Tables(tables),
        m_Runner(runner),
        m_Users(users),
        m_Checkouts(checkouts),
        m_Loaded(loaded),
        m_Steps(steps),
        m_State(state) {}
  tcReadAhead(const tcReadAhead&) = delete;
  tcReadAhead& operator=(const tcReadAhead&) = delete;

  // Whether the opening reads ahead of the log-on: a SQLite document whose
  // log-on asks nothing about its text handling, without a copy beside the
  // database.
  bool Applies() const;
  // The given credentials' log-on with the read beside the check: 1 logged
  // on, 0 not (the read is dropped), -1 the users could not be read again.
  int LogOn(const std::wstring& name, const std::wstring& password);
  // Empties the document of what the read put in (the users are read again)
  // and forgets the held reports; false when the users could not be read.
  bool Drop();
  // Forgets the read (what it put into the document stays).
  void Reset() { m_Read = tsState(); }

  // The steps are running: a lost connection or a question spoils the read.
  bool IsReading() const { return m_Read.reading; }
  void Spoil() { m_Read.spoiled = true; }
  // All read, waiting for the load sequence.
  bool IsDone() const { return m_Read.done; }
  // The info row's lock holder as the read found it.
  int32_t LockUser() const { return m_Read.lockUser; }
  // Passes on the held reports of the steps up to the given one (the index
  // of the load sequence's phase from the sort orders on).
  void PassOnReportsOf(size_t step);
  // A style set the read added, announced when its phase comes.
  void KeepStyleSet(tcStyles* set) { m_Read.styleSets.push_back(set); }
  std::vector<tcStyles*> TakeStyleSets();
  // The lock check failed: the load errors the steps after the info row
  // raised never came.
  void DropErrorsAfterInfo();
  // The log-ons whose read was kept.
  int ReadsKept() const { return m_nKept; }

 private:
  struct tsHeldReport {
    bool problem = false;
    teReportSeverity severity = teReportSeverity::Plain;
    std::wstring text, caption;
  };
  struct tsState {
    bool reading = false;   // the steps are running
    bool spoiled = false;   // a lost connection or a question came up: dropped
    bool done = false;      // all read, waiting for LoadDictionary
    int32_t lockUser = 0;   // the info row's lock holder
    // The held reports after each step, in order; the load errors once the
    // info row was read and at the end (the lock check failing keeps only
    // what came before).
    size_t reportsAfter[7] = {};
    size_t errorsAtInfo = 0, errorsAtEnd = 0;
    // The document and the IO as the read found them.
    size_t errorsAtStart = 0;
    int64_t timestamp = 0;
    uint8_t changed[7] = {};
    bool rootChanged = false;
    wxDateTime times[5];
    std::vector<tsHeldReport> reports;
    size_t reportsPassed = 0;
    std::vector<tcStyles*> styleSets;  // added, not yet announced
  };
  class tcHeldReporter;
  // The steps, run while the check runs; false when one failed, asked a
  // question or lost the connection.
  bool Read();
  // Read's parts: the document and the IO as the read finds them, and put
  // back as they were.
  void NoteStart();
  void PutBack(const tsState& was);
  bool RunSteps();

  tcIO& m_IO;
  tcODBCConnection& m_Connection;
  tcODBCTables& m_Tables;
  tcODBCRunner& m_Runner;
  tcODBCUsers& m_Users;
  tcCheckoutKeeper& m_Checkouts;
  tcLoadedEntries& m_Loaded;
  tcLoadSteps& m_Steps;
  tsODBCState& m_State;
  tsState m_Read;
  int m_nKept = 0;
};
