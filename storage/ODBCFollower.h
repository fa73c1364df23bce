#pragma once
// tiODBCFollower: a copy of a database document kept beside the database
// (the local cache), told of every step that read or wrote a part of the
// document so that it follows: the load steps of the opening and the poll,
// the save's and export's writes, entries marked loaded or not, entries
// deleted, the info row's stamps. The database IO without such a copy has
// none.
class tcNode;

class tiODBCFollower {
 public:
  // The parts a load step reads.
  enum teRead { READ_SORTORDERS, READ_STRUCTURE, READ_CROSSREFS, READ_BLOCKS, READ_STYLES, READ_DOCUMENT };
  // The parts a save or an export writes.
  enum teWrite {
    WRITE_SORTORDERS, WRITE_STYLES, WRITE_DOCUMENT, WRITE_BLOCKS, WRITE_USERS, WRITE_REFTYPES, WRITE_STRUCTURE
  };
  virtual ~tiODBCFollower() = default;
  // The part was read (ok) or its step failed; false when the copy could
  // not follow (the step fails).
  virtual bool Read(teRead part, bool ok) = 0;
  // The part was written (ok) or its step failed; the step's outcome.
  virtual bool Wrote(teWrite part, bool ok) = 0;
  // An entry marked loaded or not (ok: the mark was taken); false when the
  // copy could not follow.
  virtual bool Marked(tcNode* node, bool loaded, bool ok) = 0;
  // An entry about to be deleted from memory.
  virtual void Deleting(tcNode* node) = 0;
  // One of the info row's stamps was taken.
  virtual void StampsChanged() = 0;
};
