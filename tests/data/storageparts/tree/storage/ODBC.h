#pragma once
// The database IO itself: it names itself, and its friends are listed in
// the check but for the new one and the one it let go of.
class tcODBC {
  friend class tcLoadSequence;
  friend class tcFreshPart;
  tcODBC* Self() { return this; }
};
