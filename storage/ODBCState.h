#pragma once
// tsODBCState: what several parts of the database IO share, in one record
// the IO owns and hands to the parts that read or set it: the info row's
// stamps as this IO last took them in, the stamps a save wrote (taken
// after its commit), the opening's phase, whether this IO holds the
// document lock, the counts and batch size of the entries' loads, and the
// copy that follows the database.
#include <wx/datetime.h>

#include "storage/ODBCFollower.h"

struct tsODBCState {
  // The info row's stamps.
  struct tsStamps {
    wxDateTime document, users, styles, plugins, dtd;
  };
  tsStamps stamps;
  // Stamps a save wrote, handed to the setters after its commit.
  wxDateTime pendingDTD, pendingBlocks, pendingStyles;
  // The latest stamp of another session's styles the poll left out for
  // this session's unsaved ones (the user was told); a save of the styles
  // stamps strictly after it and after the styles known.
  wxDateTime stylesLeftOut;
  // The phase LoadDictionary runs next; -1 before the opening.
  int nLoadPhase = -1;
  bool bDocLocked = false;
  // The lock was taken by the opening's upgrade of an older schema, not
  // asked for: it goes back once the opening is over.
  bool bLockedForUpgrade = false;
  // Loads whose rows came without the driver: a whole table straight from
  // the SQLite file, the ranges of a server through its client library;
  // reads of the sections and entry headers straight from the file.
  int nDirectTreeReads = 0;
  int nDirectHeaderReads = 0;
  // Entry ids per batch query of a bulk load.
  int nBatchSize = 200;
  // The copy kept beside the database (the local cache), told of every
  // part read or written; null when none.
  tiODBCFollower* pFollower = nullptr;

  // Takes one of the info row's stamps (&tsStamps::users, ...); the copy
  // beside the database follows.
  void SetStamp(wxDateTime tsStamps::*which, const wxDateTime& t) {
    stamps.*which = t;
    if (pFollower) pFollower->StampsChanged();
  }
};
