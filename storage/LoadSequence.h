#pragma once
// tcLoadSequence: one call of a database document's load sequence
// (LoadDictionary): the phase the IO is at is run, and the next one is
// named (2 = call again, 0 = done, -1 = failed with a load error naming the
// phase). The phases: sort methods, structure, cross-reference types,
// plug-in blocks, style sets, the info row with the lock check, the
// document root with its sections and entry headers and the special types
// (each read now, or passed on from the read beside the log-on), the
// user's own check-outs and the document's properties, the upgrade of a
// schema-2.0 document, the finish. Each phase ends the main connection's
// read transaction; a load the reporter cancelled fails.
#include <string>

class tcCheckoutKeeper;
class tcIO;
class tcLoadSteps;
class tcODBCConnection;
class tcODBCRunner;
class tcODBCTables;
class tcODBCUsers;
class tcReadAhead;
class tcStoredProperties;
struct tsODBCState;

class tcLoadSequence {
 public:
  // io: the IO whose document is loaded (every entry, for the upgrade),
  // told the load problems and the progress; steps: the steps that read
  // the parts; readAhead: what was read beside the log-on, passed on;
  // connection: the main connection, each phase's read transaction ended;
  // tables: the stored schema version; runner: the reconnect while the
  // blocks are read; users, state: the document lock of the upgrade, the
  // phase the IO is at; checkouts: the user's own; properties: the
  // document's, read.
  tcLoadSequence(tcIO& io, tcLoadSteps& steps, tcReadAhead& readAhead, tcODBCConnection& connection,
                 tcODBCTables& tables, tcODBCRunner& runner, tcODBCUsers& users, tcCheckoutKeeper& checkouts,
                 tcStoredProperties& properties, tsODBCState& state)
      : m_IO(io),
        m_Steps(steps),
        m_ReadAhead(readAhead),
        m_Connection(connection),
        m_Tables(tables),
        m_Runner(runner),
        m_Users(users),
        m_Checkouts(checkouts),
        m_Properties(properties),
        m_State(state) {}
  tcLoadSequence(const tcLoadSequence&) = delete;
  tcLoadSequence& operator=(const tcLoadSequence&) = delete;
  // step: the progress step of the phase named next.
  int Next(int& step);

 private:
  int Fail(const std::wstring& error);
  int NextPhase(int phase, int number, const std::wstring& status, int& step);
  // The phases up to the document.
  int DefinitionPhase(int& step);
  bool PluginsReconnecting();
  bool AnnounceStyleSetsReadAhead();
  bool CheckLockReadAhead();

  tcIO& m_IO;
  tcLoadSteps& m_Steps;
  tcReadAhead& m_ReadAhead;
  tcODBCConnection& m_Connection;
  tcODBCTables& m_Tables;
  tcODBCRunner& m_Runner;
  tcODBCUsers& m_Users;
  tcCheckoutKeeper& m_Checkouts;
  tcStoredProperties& m_Properties;
  tsODBCState& m_State;
};
