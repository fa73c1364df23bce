#pragma once
// Typing ahead of the program: while the program works for a field the user
// types in (the entry's check-out, a load, a question or message it shows,
// a progress window), the characters typed meanwhile are kept and typed into
// that field afterwards, in the order they were typed, instead of going to
// whatever window is up (a question's button would take a space) or
// nowhere (a window disabled by a progress window takes no keys).
//
// Kept: printable characters and Backspace and Delete without Ctrl or Alt.
// Not kept: Enter, Escape, Tab, arrows and every key with Ctrl or Alt, so
// that a question or message can still be answered and the window's
// shortcuts still work; nor keys typed into a text field of another window
// (a password prompt).
//
// GUI thread only. The holds nest; when the outermost one ends the kept
// keys are typed into the field (tiTypeAheadField) once the key being
// handled has reached it, or dropped when a hold said so (the edit was
// refused) or the field has gone. Keys typed until then are kept too.
#include <string>
#include <vector>

class wxWindow;

// A key kept for the field: a character, or Backspace or Delete.
struct tsTypedKey {
  enum class teKind { Character, Backspace, Delete };
  teKind kind = teKind::Character;
  wchar_t character = 0;
};

// A field that takes the keys typed ahead of it.
class tiTypeAheadField {
 public:
  virtual ~tiTypeAheadField() = default;
  // Types the keys in, in order, as if typed now.
  virtual void TypeAheadKeys(const std::vector<tsTypedKey>& keys) = 0;
};

class tcTypeAheadHold {
 public:
  // Keeps the keys typed from now on for field (a window that is a
  // tiTypeAheadField). With a null field: for the window that has the
  // keyboard focus when it is such a field, else the hold keeps nothing (a
  // message the program shows while nobody types).
  explicit tcTypeAheadHold(wxWindow* field = nullptr);
  ~tcTypeAheadHold();
  tcTypeAheadHold(const tcTypeAheadHold&) = delete;
  tcTypeAheadHold& operator=(const tcTypeAheadHold&) = delete;
  // The work for the field ended in a refusal: the kept keys go.
  void Drop();
  bool Active() const { return m_bActive; }

 private:
  bool m_bActive = false;
};

// True while a hold keeps keys (or its keys wait to be typed in).
bool tTypeAheadHolding();
// The keys kept so far (tests).
std::vector<tsTypedKey> tTypeAheadKept();
