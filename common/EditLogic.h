#pragma once
// The editing rules of the program's text control, the F12 overlay and the
// keyboard-shortcut chooser, free of any window: markup insertion, tag
// shortcuts, value cycling, the overlay's line breaks and placement, the
// markup key tables and the names of key combinations.
#include <map>
#include <string>
#include <tuple>
#include <vector>

class tcDocument;

// One edit of a control's text: replace the characters [from, to) by text,
// then put the caret at caret.
struct tsTextEdit {
  long from = 0;
  long to = 0;
  std::wstring text;
  long caret = 0;
};

// Inline markup around the selection [from, to) (from == to: no
// selection): without a selection only before is written; a selection that
// already carries before and after loses them; any other selection is
// wrapped.
tsTextEdit tMarkupEdit(const std::wstring& selection, long from, long to, const std::wstring& before,
                       const std::wstring& after);
// A "$TAG$:" shortcut for tag: a selection is wrapped in the element's tags;
// without one, the closing tag is written when the text before the caret
// leaves that element open, else the opening tag.
tsTextEdit tTagShortcutEdit(const std::wstring& tag, const std::wstring& textBeforeCaret,
                            const std::wstring& selection, long from, long to);

// The value after current in values (a current value not in the list
// counts as before the first). False when there is none.
bool tDropdownNext(const std::vector<std::wstring>& values, const std::wstring& current, std::wstring& next);

// Field text ("%n" for line breaks; with lineMark, a field showing the
// user's text, kUserLineBreakMark) to overlay text and back.
std::wstring tOverlayTextFromField(const std::wstring& field, bool lineMark = false);
std::wstring tOverlayTextToField(const std::wstring& text, bool lineMark = false);
// The overlay's position: negative coordinates become 0; a window that
// would reach past the work area moves back so that it ends at its edge.
void tOverlayClampPosition(int& x, int& y, int width, int height, int workWidth, int workHeight);

// Markup shortcut keys: key code, alt, ctrl, shift -> (before, after).
struct tsMarkupKey {
  int nKeyCode = 0;
  bool bAlt = false;
  bool bCtrl = false;
  bool bShift = false;
  bool operator<(const tsMarkupKey& o) const {
    return std::tie(nKeyCode, bAlt, bCtrl, bShift) < std::tie(o.nKeyCode, o.bAlt, o.bCtrl, o.bShift);
  }
};
typedef std::map<tsMarkupKey, std::pair<std::wstring, std::wstring>> tcMarkupKeyTable;
// The tables by document; the null document holds the defaults.
std::map<const tcDocument*, tcMarkupKeyTable>& tMarkupKeyTables();
// The defaults: Ctrl+B, Ctrl+I, Ctrl+U (and the control codes 2, 9, 21
// that a character event reports for them) -> "%b", "%i", "%u" pairs.
void tFillDefaultMarkupKeys();
// Looks the key up in the document's table, else in the defaults. True on
// a hit whose before text is not empty.
bool tFindMarkupKey(const tsMarkupKey& key, const tcDocument* doc, std::wstring& before, std::wstring& after);

// Key names as the shortcut chooser shows them ("F5", "NUMPAD3", "A",
// "<392>"); "" for -1.
std::wstring tKeyCodeName(int keyCode);
// "Ctrl+" "Alt+" "Shift+" as held, then the key's name.
std::wstring tShortcutText(int keyCode, bool ctrl, bool alt, bool shift);

// The state of a key combination being recorded.
struct tsShortcutState {
  int nKeyCode = -1;
  bool bCtrl = false;
  bool bAlt = false;
  bool bShift = false;
  bool bComplete = false;
  void KeyDown(int keyCode);
  void KeyUp(int keyCode);
  std::wstring Text() const { return tShortcutText(nKeyCode, bCtrl, bAlt, bShift); }
};
