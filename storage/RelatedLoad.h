#pragma once
// tcRelatedLoad: one entry of a database document loaded on demand, with
// the entries it refers to and those that refer to it, in one statement on
// the main connection, all of it again after a reconnect:
//
//  1. the change poll, unless one ran within the refresh limit: an entry
//     deleted by someone else is not loaded, a changed one is read fresh
//     (the caller learns that its copy was replaced);
//  2. an entry in memory (held here or loaded) is taken as it is, unless
//     the load is forced (Restore reads the entry itself again);
//  3. the tree rows of the entry and of its related entries not in memory
//     read;
//  4. the rows built into entries (tcEntryBuilder).
#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "storage/EntryLoad.h"
#include "storage/odbc/DbTable.h"

class tcChangePoll;
class tcCheckoutKeeper;
class tcIO;
class tcLoadedEntries;
class tcLostWorkWarnings;
class tcNode;
class tcODBCConnection;
class tcODBCRunner;
class tcODBCTables;

class tcRelatedLoad {
 public:
  // io: the IO whose document the entries are built into, with its
  // reporter and its load of every entry (the index-by mode); tables,
  // connection: the tree table on the main connection; runner: the
  // reconnect after a lost connection; checkouts, loaded: the entries held
  // here or in memory, which are not read again; poll: the change poll of
  // step 1; lostWork: the warnings of the rows built, told once the load is
  // over. force: reload even when in memory, and overwrite own check-outs.
  // invalidated: the entry's rows changed meanwhile, or it was replaced.
  tcRelatedLoad(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tcODBCRunner& runner,
                tcCheckoutKeeper& checkouts, tcLoadedEntries& loaded, tcChangePoll& poll,
                tcLostWorkWarnings& lostWork, tcNode* node, bool force, bool& invalidated)
      : m_IO(io),
        m_Tables(tables),
        m_Connection(connection),
        m_Runner(runner),
        m_Checkouts(checkouts),
        m_Loaded(loaded),
        m_Poll(poll),
        m_LostWork(lostWork),
        m_pNode(node),
        m_bForce(force),
        m_bInvalidated(invalidated) {}
  tcRelatedLoad(const tcRelatedLoad&) = delete;
  tcRelatedLoad& operator=(const tcRelatedLoad&) = delete;
  bool Run(bool checkUpToDate);

  // The statement of step 3 (its "?" values in params): the rows of the
  // entry, of the entries it refers to and of those that refer to it,
  // leaving out the ids in excluded; withOwn false leaves the entry's own
  // rows out.
  static wxString RelatedEntriesSQL(const tcDbTable& tree, uint32_t id, bool withOwn,
                                    const std::vector<uint32_t>& excluded, std::vector<tsDbValue>& params);

 private:
  // Steps 3 and 4: 1 done, 0 again after a reconnect, -1 failed.
  int ReadRows(std::vector<tsTreeRow>& rows);
  int BuildRows(std::vector<tsTreeRow>& rows);

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCConnection& m_Connection;
  tcODBCRunner& m_Runner;
  tcCheckoutKeeper& m_Checkouts;
  tcLoadedEntries& m_Loaded;
  tcChangePoll& m_Poll;
  tcLostWorkWarnings& m_LostWork;
  tcNode* m_pNode;
  bool m_bForce;
  bool& m_bInvalidated;
};
