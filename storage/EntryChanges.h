#pragma once
// tcEntryChanges: what other users saved into the entries table since this
// IO's document stamp, taken into the document (the change poll's entries):
//
//  1. the rows stamped later are read (headers only), then the document is
//     changed under its write lock, which is never held across the read;
//  2. a deleted entry leaves its section, and references to it go (the
//     owners held here are told); one held here is told about, and a copy
//     of it is kept where it was changed;
//  3. a changed entry not held here is emptied (loaded again on demand) and
//     takes the stored headword and number, unless it was changed here too
//     (kept, and the user is told that the other's changes could be lost,
//     once for each entry until this session saves or reverts it);
//  4. a changed entry held here keeps its content (only the number
//     follows), and the user is told, once for each entry held, naming
//     the user of another account who holds it now;
//  5. a new entry comes in as a header; one that cannot be made here (its
//     section is not in this document) is left out, and the user is told
//     (one warning for the poll);
//  6. the document stamp is taken.
#include <cstdint>
#include <string>
#include <vector>

#include <wx/datetime.h>

class tcCallScopes;
class tcCheckoutKeeper;
class tcEntry;
class tcIO;
class tcLanguage;
class tcLoadedEntries;
class tcLostWorkWarnings;
class tcNode;
class tcODBCConnection;
class tcODBCTables;
struct tsODBCState;

// Gives an entry its stored headword and homonym number and moves it to
// its place in its section (other entries keep their numbers).
void tSetStoredHeader(tcEntry* entry, const std::wstring& text, int number);
// The warning of a poll that left out entries another session added, from
// the reason for each ("The entry 7 could not be made."): the first ten
// named.
std::wstring tNotShownEntriesText(const std::vector<std::wstring>& reasons);

class tcEntryChanges {
 public:
  // io: the IO whose document takes the changes (it sends their events);
  // tables, connection: the entries table on the main connection;
  // checkouts: the entries held here; loaded: the entries in memory,
  // emptied, marked out or deleted; lostWork: what the user is told of
  // work lost; calls: the copies kept and the entries read again when the
  // call is over; state: the document stamp known and taken. node: the
  // caller's node; invalidated is set when its entry was changed or
  // deleted in the database.
  tcEntryChanges(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tcCheckoutKeeper& checkouts,
                 tcLoadedEntries& loaded, tcLostWorkWarnings& lostWork, tcCallScopes& calls, tsODBCState& state,
                 tcNode* node, bool& invalidated);
  tcEntryChanges(const tcEntryChanges&) = delete;
  tcEntryChanges& operator=(const tcEntryChanges&) = delete;
  // stamp: the info row's document stamp. False when the read failed on a
  // lost connection, or the cache could not follow (the session ends).
  bool Take(const wxDateTime& stamp);

 private:
  struct tsRow {
    uint32_t id;
    int32_t section, number;
    bool deleted;
    std::wstring name;
  };
  // Step 1's read; false on a lost connection (read: whether rows came).
  bool ReadRows(bool& read);
  // Steps 2 to 5 for one row; false when the cache could not follow.
  bool TakeDeleted(const tsRow& row, tcEntry* entry);
  void DropReferencesTo(uint32_t id, tcEntry* entry);
  bool TakeChanged(const tsRow& row, tcEntry* entry);
  void KeepHeldChanged(const tsRow& row, tcEntry* entry);
  bool AddFresh(const tsRow& row);
  tcEntry* EntryOf(uint32_t id) const;
  tcLanguage* SectionOf(int32_t id) const;

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCConnection& m_Connection;
  tcCheckoutKeeper& m_Checkouts;
  tcLoadedEntries& m_Loaded;
  tcLostWorkWarnings& m_LostWork;
  tcCallScopes& m_Calls;
  tsODBCState& m_State;
  tcEntry* m_pNodeEntry;
  bool& m_bInvalidated;
  std::vector<tsRow> m_aRows;
  std::vector<tcEntry*> m_aAdded;
  std::vector<std::wstring> m_aNotShown;  // why each new entry left out was
};
