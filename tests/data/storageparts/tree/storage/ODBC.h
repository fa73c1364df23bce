#pragma once
// The database IO itself: it names itself, and its friends are listed in
// the check but for the new one and the one it let go of.
class tcODBC {
  friend class tcBulkLoader;
  friend class tcChangePoll;
  friend class tcDocLockRequest;
  friend class tcEntryBuilder;
  friend class tcHeaderLoader;
  friend class tcLoadSequence;
  friend class tcNewDatabase;
  friend class tcODBCSave;
  friend class tcReadAhead;
  friend class tcTableWriters;
  friend class tcFreshPart;
  tcODBC* Self() { return this; }
};
