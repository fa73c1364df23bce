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
#include <cstdint>

#include "fendcore/base/Guid.h"
#include "storage/ODBCFollower.h"

class tcODBC;

class tcLoadSteps {
 public:
  explicit tcLoadSteps(tcODBC& io) : m_IO(io) {}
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
  bool Info(int32_t* lockUser = nullptr);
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

  tcODBC& m_IO;
};

// The blocks the database does not keep (the masks live in the style sets;
// two others belong to the database itself).
bool tIsUnstoredBlock(const tGUID& guid);
