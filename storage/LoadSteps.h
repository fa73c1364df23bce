#pragma once
// tcLoadSteps: the steps that read a database document's parts, as the
// opening's load sequence, the read ahead of the log-on and the change
// poll run them: sort methods, structure, cross-reference types, plug-in
// blocks, style sets, the info row with the document lock found there, the
// document root with its sections and entry headers, the special types.
// A copy kept beside the database (tiODBCFollower) follows each part read.
//
// Every read has two check points for a lost connection: a read that
// cannot start, and the end of a table's rows. Where the connection broke
// and the reconnect worked, the step reads again (dropping what the block
// had built when the rows were already read); where it was given up the
// application is ending and the step goes on or fails as stated per step.
#include <wx/datetime.h>

#include <cstdint>

#include "fendcore/base/Guid.h"
#include "storage/ODBCFollower.h"

class tcIO;
class tcODBCConnection;
class tcODBCRunner;
class tcODBCTables;
class tcODBCUsers;
class tcLoadedEntries;
class tcReadAhead;
class tcStoredProperties;
struct tsODBCState;

class tcLoadSteps {
 public:
  // io: the IO whose document the parts are read into, told the load
  // problems; connection, tables: the main connection and the tables read;
  // runner: the reconnect after a lost connection; users: the lock holder
  // checked and a stale one forced off; properties: noted opened at the
  // end; readAhead: the style sets read beside the log-on; loaded and
  // state: what the header loader is handed, the stamps taken, the
  // document lock and the copy beside the database (the follower).
  tcLoadSteps(tcIO& io, tcODBCConnection& connection, tcODBCTables& tables, tcODBCRunner& runner,
              tcODBCUsers& users, tcStoredProperties& properties, tcReadAhead& readAhead, tcLoadedEntries& loaded,
              tsODBCState& state)
      : m_IO(io),
        m_Connection(connection),
        m_Tables(tables),
        m_Runner(runner),
        m_Users(users),
        m_Properties(properties),
        m_ReadAhead(readAhead),
        m_Loaded(loaded),
        m_State(state) {}
  tcLoadSteps(const tcLoadSteps&) = delete;
  tcLoadSteps& operator=(const tcLoadSteps&) = delete;

  bool SortOrders();
  bool Structure();
  bool CrossRefs();
  // With a copy beside the database a lost connection is opened again and
  // the blocks read again.
  bool Blocks();
  // allowReconnect false: a lost connection fails the step at once.
  bool Styles(bool allowReconnect);
  // The info row's stamps taken; lockUser given: the info row's lock
  // holder goes there, unchecked (the read ahead of the log-on checks it
  // once the user is known), else it is checked (CheckLock).
  // The document stamp is the later of the info row's document date and
  // the latest date among the entries (TakeLatestEntryStamp).
  bool Info(int32_t* lockUser = nullptr);
  // The latest modified date of the entries table (with none, a date
  // before any save's) taken as the document stamp, or the info row's
  // document date where that is later (invalid: none); false when unread.
  // Only that one value is read. A date that does not parse, is later
  // than the server's time, or (SQLite, comparing texts) sorts after the
  // stamp's own form gives the server's time instead, logged.
  bool TakeLatestEntryStamp(const wxDateTime& infoDate);
  // The document lock found at open (the info row's lock holder): held by
  // this user, it is taken again; held by another user who is logged on,
  // the open fails with a load error (unless an administrator forces the
  // stale logon off).
  bool CheckLock(int32_t lockUser);
  // The document root, its sections and entry headers (tcHeaderLoader),
  // then the special types.
  bool Document();
  bool SpecialTypes();
  // The end of a load: the document gets the type its structure gives it
  // (the database keeps none) and is unchanged.
  void Finish();

 private:
  bool ReadSortOrders();
  bool ReadCrossRefs();
  bool ReadBlocks();
  // The step's outcome once the copy beside the database followed it.
  bool Follow(tiODBCFollower::teRead part, bool ok);

  tcIO& m_IO;
  tcODBCConnection& m_Connection;
  tcODBCTables& m_Tables;
  tcODBCRunner& m_Runner;
  tcODBCUsers& m_Users;
  tcStoredProperties& m_Properties;
  tcReadAhead& m_ReadAhead;
  tcLoadedEntries& m_Loaded;
  tsODBCState& m_State;
};

// The blocks the database does not keep (the masks live in the style sets;
// two others belong to the database itself).
bool tIsUnstoredBlock(const tGUID& guid);
