#pragma once
// The database IO itself: it names itself, and befriends a part that was
// its friend once and a new one, but not the one the check still lists.
class tcODBC {
  friend class tcLoadSequence;
  friend class tcFreshPart;
  tcODBC* Self() { return this; }
};
