#pragma once
// tcODBCSave: one save of a database document. It writes only what changed
// (the rows of new, deleted and changed entries and the definition groups
// whose change mark is set), all in one transaction under the info table's
// lock, in these steps:
//
//  1. take the save lock (the info table, held to the commit);
//  2. bring the document up to date with what the others saved (the
//     change poll);
//  3. settle this IO's check-outs whose row has gone (the planner; the
//     check-outs let go, a copy kept of a changed entry by the call
//     scopes, the entry read again);
//  4. write the definition groups whose mark is set, all of them after the
//     structure changed, and the document's properties where they differ
//     from those stored, merged with what another session stored (the
//     table writers, the users, the stored properties);
//  5. plan the entries (the planner): new, changed, partial, deleted, and
//     those someone else holds, or the user may not add, change or delete,
//     or that change a field the user may not see or edit (their stored
//     rows read), left out; the stored headers read of the entries deleted here whose
//     deletion is not written;
//  6. stamp the save, where it writes anything (a definition group, the
//     properties, an entry's row): the info row's document_modified,
//     strictly after the last stamp this IO knows (the shared record); a
//     save that only ends check-outs, or writes nothing, leaves it, so
//     that the others' polls see no change that was not made;
//  7. write the entries' rows (the table writers) and end every check-out of
//     this IO;
//  8. check that a SQLite file is still at the document's path (the
//     connection);
//  9. commit (the tables' transactions, the info table last);
// 10. the bookkeeping in memory: edit flags, the check-outs ended, the
//     deleted list, the entries whose deletion was not written back in the
//     document as stored, the marks of the groups written, the stamps (the
//     shared record), the properties stored, the entries in memory.
//
// Before the first attempt a database made before it kept properties gets
// their table, where the document has properties to store.
//
// Memory changes only after the commit (step 10), so a failed save is
// repeated whole by the next one. A failed step goes to the transaction
// runner (tcODBCRunner::AfterFailedStep), which rolls the attempt back and
// starts it again after a reconnect, or lets the failure stand.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "storage/ODBCRunner.h"
#include "fendcore/props/Properties.h"
#include "storage/SavePlanner.h"
#include "storage/odbc/Db.h"

class tcCallScopes;
class tcChangePoll;
class tcCheckoutKeeper;
class tcDbTable;
class tcEntry;
class tcIO;
class tcLoadedEntries;
class tcLostWorkWarnings;
class tcODBCConnection;
class tcODBCTables;
class tcODBCUsers;
class tcProgress;
class tcStoredProperties;
class tcTableWriters;
struct tsODBCState;

class tcODBCSave {
 public:
  // io: the IO whose document is saved, whose save problems say what
  // failed, whose reporter shows the progress and which reads an entry
  // again; tables, connection: the document's tables on the main
  // connection (and the SQLite file it commits into); runner: a failed
  // attempt's judge; writers: the rows of the definitions and entries;
  // users: the users written and their stamp; checkouts: the entries held
  // here, ended by the save; loaded: the entries in memory, marked after
  // the commit; properties: the document's properties as stored; poll:
  // step 2; lostWork: what the user is told of work not saved; calls: the
  // copies kept; state: the stamps known, written and taken. saved gets
  // the entries written. only: a save of these entries alone (a document
  // server's client stored them): no definition group, no properties,
  // only their rows, and only their check-outs end; every other change
  // and check-out stays here. Null: the whole document. client: the user
  // (by ID) who stored them, as the server logged him on: his row as
  // stored judges them, as the user at work's judges every other save; 0
  // where the client's session has no user (nobody logs on), the rights
  // the server checked then standing.
  tcODBCSave(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tcODBCRunner& runner,
             tcTableWriters& writers, tcODBCUsers& users, tcCheckoutKeeper& checkouts, tcLoadedEntries& loaded,
             tcStoredProperties& properties, tcChangePoll& poll, tcLostWorkWarnings& lostWork, tcCallScopes& calls,
             tsODBCState& state, std::vector<tcEntry*>& saved, const std::set<uint32_t>* only = nullptr,
             uint32_t client = 0);
  tcODBCSave(const tcODBCSave&) = delete;
  tcODBCSave& operator=(const tcODBCSave&) = delete;
  // 0 saved, -1 not (the save problems say why).
  int Run();
  // A save of some entries that is not to run at all (its caller gave it
  // up): -1, its deletions taken back as a failed save's are.
  int GiveUp();

 private:
  enum teOutcome {
    ATTEMPT_DONE,     // committed
    ATTEMPT_FAILED,   // for the runner to judge (m_sProblem)
    ATTEMPT_STOPPED,  // failed for good, rolled back and told
  };
  // Whether this IO can save into its database at all.
  bool CanSave();
  // Whether the user may change what takes the right to edit the structure
  // and styles; without it, what was changed of that is set back and the
  // user told (the scripts of styles and sort methods kept out of the save).
  void KeepWhatTakesTheRight();
  // Whether the save writes the document's properties (their table made
  // first where the database has none); the user is told where they
  // changed and can't be stored.
  bool PrepareProperties();
  // One attempt of steps 1 to 9.
  teOutcome Attempt();
  teOutcome Failed(const std::wstring& problem = std::wstring());
  bool TakeSaveLock();
  // False only when the poll failed on a lost connection.
  bool BringUpToDate();
  // Step 3; false with m_sProblem when the check-outs could not be read or
  // the connection was replaced while entries were read again.
  bool SettleOwnCheckouts();
  bool Stamp();
  bool WriteDefinitions();
  // Whether the attempt writes a definition group, the properties or an
  // entry's row (step 6).
  bool WritesAnything() const;
  // Step 6; false with m_sProblem when the check-outs or the stored
  // headers could not be read.
  bool PlanEntries();
  // A save of the whole document writes no entry the user's account may
  // not add, change or delete (a change made around the window's and the
  // scripts' refusals): new and changed ones stay as they are here, and
  // the user is told (that his rights could not be read where they were
  // not: m_bRightsUnread); the deletions refused are noted in
  // m_aRefusedDeletions.
  void LeaveOutWithoutTheRights();
  // Gives the element nodes of the new and changed entries that have no ID
  // (made while the database's counter could give none) an ID claimed from
  // it, before the save lock (a claim commits on the main connection).
  // Only where the document has such nodes (tcDocument's count of them):
  // else no pass over the entries.
  void NumberNodesWithoutID();
  // Leaves out the entries holding a node that still has no ID, and names
  // them: no row is written under the ID 0, which any number of nodes
  // would share. Walks the plan's nodes only while the document still
  // counts such a node.
  void LeaveOutNodesWithoutID();
  // The entries deleted here whose deletion this save does not write
  // (refused, or kept back since their check-out went to another session
  // of the account) stay in the database for everyone: their stored
  // headers are read, for the bookkeeping to put them back into the
  // document (one deleted in the database meanwhile has none), and the
  // user is told of the refused ones by their stored headwords. False
  // when the rows could not be read.
  bool ReadUnwrittenDeletions();
  // The stored headers of these entries (id -> element type), added to
  // out; a row deleted or missing gives none. False when the rows could
  // not be read.
  struct tsStoredHeader;
  bool ReadStoredHeaders(const std::map<uint32_t, uint32_t>& ids, std::vector<tsStoredHeader>& out);
  // An entry in a message: its stored headword, else (none, or one the
  // user at work may not see) its id in brackets.
  std::wstring StoredName(uint32_t id, const std::vector<tsStoredHeader>& stored) const;
  bool WriteEntries();
  bool WriteNewEntries();
  bool WriteDeletions();
  bool WriteChangedEntries();
  bool WritePartialEntries();
  bool EndOwnCheckouts();
  // A failed row write: the problem (unless the connection was lost, which
  // the runner tells) and false.
  bool RowFailed(const char* what, const std::wstring& name);
  // One entry written: the progress moves on.
  void Written(const std::wstring& name);
  // Step 8: false, rolled back and told, when the file is gone.
  bool FileStillThere();
  bool Commit();
  // Step 10; the save's result.
  int Finish();
  // Its steps: the changed entries written, also those not in memory
  // (their flags cleared, those to mark loaded noted); the deletions (the entries gone from the
  // check-outs' statuses and from memory, the deleted lists cleared); the
  // new entries; the marks of the definition groups written; the stamps
  // the save wrote, taken; the properties as stored now.
  void TakeChangedWritten();
  void TakeDeletionsWritten();
  // The entries whose deletion was not written, back in their sections as
  // stored (headers, their content read when it is asked for); false when
  // the copy beside the database could not follow.
  bool TakeUnwrittenDeletionsBack();
  // A failed save of some entries: the deletions it was to write are back
  // as stored where the store can be read, and pending no more either
  // way, so that no later save writes them under another user.
  void TakeDeletionsBackAfterFailure();
  void TakeNewWritten();
  void TakeDefinitionsWritten();
  void TakeStampsWritten();
  void TakePropertiesWritten();
  // Its end: the entries written marked loaded, the document stamp taken.
  int FinishLoadedMarks();

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCConnection& m_Connection;
  tcODBCRunner& m_Runner;
  tcTableWriters& m_Writers;
  tcODBCUsers& m_Users;
  tcCheckoutKeeper& m_Checkouts;
  tcLoadedEntries& m_Loaded;
  tcStoredProperties& m_Properties;
  tcChangePoll& m_Poll;
  tcLostWorkWarnings& m_LostWork;
  tcCallScopes& m_Calls;
  tsODBCState& m_State;
  tcSavePlanner m_Planner;
  std::vector<tcEntry*>& m_aSaved;
  // The attempt running: its tables, stamp, plan and progress.
  tcDbTable *m_pInfo = nullptr, *m_pEntries = nullptr, *m_pTree = nullptr, *m_pCheckouts = nullptr;
  std::unique_ptr<tcODBCRunner::tcAttempt> m_pAttempt;
  std::wstring m_sProblem;
  wxDateTime m_tStamp;
  wxString m_sStamp;
  tsDbTimestamp m_When{};
  // SaveDTD's answer: 1 when the structure was written (every group then).
  int m_nDTD = 0;
  // A definition group or the properties were written in this attempt.
  bool m_bWroteDefinitions = false;
  // The structure and styles are written only by a user with the right to
  // change them; without it their changes stay here, marked.
  bool m_bStructureRight = true;
  // The users changed here by a user without the right to manage them:
  // not written, and kept marked.
  bool m_bUsersRefused = false;
  // The client's row (a save of some entries for the document server)
  // could not be read: nothing takes a right, and the refusals say why.
  bool m_bRightsUnread = false;
  // A save of these entries alone; null: of the whole document.
  const std::set<uint32_t>* m_pOnly;
  bool Includes(uint32_t id) const { return !m_pOnly || m_pOnly->count(id) != 0; }
  // The document server's client whose entries these are (0: none).
  uint32_t m_nClient;
  // Whether the entries are judged by the rights of a user as stored: the
  // user at work's in a whole save, the client's in a save of his entries.
  bool Judged() const { return !m_pOnly || m_nClient != 0; }
  tsSavePlan m_Plan;
  // Every deletion the document notes (of m_pOnly's entries, where given):
  // those entries are gone from memory here.
  std::set<uint32_t> m_DeletedHere;
  // The deletions the user's account may not make, left out of the plan.
  std::vector<uint32_t> m_aRefusedDeletions;
  // The stored header of an entry whose deletion is not written.
  struct tsStoredHeader {
    uint32_t id, elementID;
    int32_t section, number;
    std::wstring name;
  };
  std::vector<tsStoredHeader> m_aUnwritten;
  bool m_bProperties = false;
  std::vector<std::wstring> m_aRefusedScripts;  // scripts of styles and sort methods changed without the right
  // The properties written, the document's once committed.
  std::vector<tcProperty> m_aProperties;
  std::vector<tcEntry*> m_aMarkLoaded;
  std::unique_ptr<tcProgress> m_pProgress;
  int m_nWritten = 0;
};
