#pragma once
// The database IO itself: it names itself, and every friend it has is a
// fault, the one a part had before as much as a new one.
class tcODBC {
  friend class tcLoadSequence;
  friend class tcFreshPart;
  tcODBC* Self() { return this; }
};
