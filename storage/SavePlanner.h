#pragma once
// tcSavePlanner: what a database save writes, decided before it writes.
//
// - This IO's check-outs whose row has gone (another session of the account
//   saved them after taking them over, or an administrator forced the logon
//   off): that save stands. An entry deleted here keeps its deletion
//   unwritten; any other is read again as stored, a changed one kept as a
//   copy first.
// - The entries of the document by what the save does with them: new ones
//   are inserted, changed ones whose content is in memory written again
//   whole, changed ones not in memory get their number only, deleted ones
//   are marked deleted.
// - Where the structure changed here and the save does not write it (the
//   user may not edit it), a new or changed entry holding a field of that
//   change is left out: the database's structure can't name the field.
// - A changed entry this IO does not hold that someone else holds (another
//   user, or another session of this account) is left out: writing its rows
//   would end their check-out, so that their save would then be refused and
//   their changes read over with these. It stays changed here and is named
//   with its holder. (A deletion goes ahead: the holder's poll tells them
//   the entry has gone. An entry not in memory only gets its number.)
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fendcore/model/Document.h"

class tcCheckoutKeeper;
class tcEntry;
class tcIO;
class tcODBCConnection;
class tcODBCTables;
class tcODBCUsers;

// The entries of one save attempt.
struct tsSavePlan {
  std::vector<tcEntry*> fresh;    // new here: inserted
  std::vector<tcEntry*> changed;  // changed, in memory: written again
  std::vector<tcEntry*> partial;  // changed, not in memory: the number only
  // Every deletion the document notes; those kept back (tcODBC's
  // m_NotDeleted) are not written.
  std::vector<tsDeletedNode> deleted;
  std::set<uint32_t> deletedIDs;
  // The changed entries left out, as "headword (holder)", joined by ", ".
  std::wstring heldNames;
  // The new and changed entries left out for the stored structure, by
  // headword, joined by ", ".
  std::wstring unstoredStructureNames;
  // The new and changed entries left out for a field the user may not see
  // or edit, as "headword (element/attribute)", joined by ", ".
  std::wstring lockedFieldNames;
  // The children of a section that are not entries (no window puts one
  // there), which the save does not write: each as its element's name and
  // its ID, or "text", joined by ", ".
  std::wstring notEntryNames;
  int Total() const { return static_cast<int>(fresh.size() + deleted.size() + changed.size() + partial.size()); }
};

// The check-outs of this IO whose row has gone.
struct tsGoneCheckouts {
  std::vector<uint32_t> deletedHere;  // deleted in this document: their ids
  std::vector<tcEntry*> entries;      // the others: read again as stored
};

class tcSavePlanner {
 public:
  // io: the IO whose document is saved (and which says whether an entry's
  // content is in memory); tables and connection: the check-outs table
  // read on the main connection; users: the user saving; checkouts: the
  // entries this IO holds.
  tcSavePlanner(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tcODBCUsers& users,
                tcCheckoutKeeper& checkouts)
      : m_IO(io), m_Tables(tables), m_Connection(connection), m_Users(users), m_Checkouts(checkouts) {}
  tcSavePlanner(const tcSavePlanner&) = delete;
  tcSavePlanner& operator=(const tcSavePlanner&) = delete;

  // The entries this IO's user holds in the database (every session of the
  // account); false when the check-outs could not be read.
  bool ReadOwnHeld(std::set<uint32_t>& held);
  // This IO's check-outs that are not among held.
  tsGoneCheckouts FindGone(const std::set<uint32_t>& held) const;
  // The entries by what the save does with them.
  void Collect(tsSavePlan& plan) const;
  // Leaves the changed entries someone else holds out of plan.changed,
  // reading the check-outs once where a changed entry is not held here;
  // false when they could not be read.
  bool LeaveOutHeldElsewhere(tsSavePlan& plan);
  // Leaves out of plan.fresh and plan.changed the entries holding a node of
  // an element type, or a value of an attribute, or a reference of a
  // cross-reference type, that the structure stored in the database lacks
  // (the structure or its reference types changed here and this save does
  // not write them): their rows would name what no session can read, and
  // those fields would go, with a load error, wherever the entry is read
  // (a reference's type would be taken by the next type stored).
  // They stay new or changed here. False when the structure's tables could
  // not be read.
  bool LeaveOutWhatTheStoredStructureLacks(tsSavePlan& plan);
  // Where the user at work may not see or may not edit some field (the
  // rights the attributes pane applies, tFieldLockedForUser), leaves out of
  // plan.fresh and plan.changed the entries whose rows would change what
  // the database holds of such a field: a new entry bringing a value of
  // one other than none, an empty one or its default; a changed entry with
  // another value of one than its stored rows hold (a value changed,
  // dropped or added, a node holding one gone or given another element
  // type, a new node bringing one). A change made around the windows' and
  // the scripts' refusals (an import, a tool, an undo) is so never
  // written; the entries stay new or changed here, named with the field in
  // plan.lockedFieldNames. The stored rows of the changed entries are read
  // in batches; false when they could not be. An entry's headword and
  // homonym number, which stand in its header, not in rows, count as its
  // other fields: a changed entry (in plan.changed, or in plan.partial,
  // which writes its number alone) with another one than its stored header
  // holds is left out the same way.
  bool LeaveOutLockedFieldChanges(tsSavePlan& plan);

  // An entry in logs and messages: its headword, or its id in brackets
  // where it has none the user at work may see.
  static std::wstring DisplayName(const tcEntry* entry);
  // At most n characters of a text.
  static std::wstring Cut(std::wstring text, size_t n);

 private:
  // The header part of LeaveOutLockedFieldChanges: the stored headers of
  // the changed entries whose headword or number the user may not see or
  // edit, read in batches; leaveOut names each entry left out.
  bool LeaveOutLockedHeaderChanges(tsSavePlan& plan,
                                   const std::function<void(const tcEntry*, const std::wstring&)>& leaveOut);

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCConnection& m_Connection;
  tcODBCUsers& m_Users;
  tcCheckoutKeeper& m_Checkouts;
};
