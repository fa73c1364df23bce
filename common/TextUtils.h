#pragma once
// Text utilities shared across the program and scripts: edit distances,
// Soundex, numeric character references, the replace-as-you-type matcher,
// command links, non-editing keys, the UTF-8 likelihood test and the table of
// Unicode blocks used to guess a file's language.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "fendcore/base/Guid.h"

class wxString;
class tcNode;
class tcAttribute;
struct tsUnicodeBlock;  // fendcore/unicode/UnicodeDB.h

// Weighted edit distance (insertions, deletions, substitutions). Characters
// compare as code points. Empty a gives len(b) * insertCost; empty b gives
// len(a) * deleteCost. The work is len(a) * len(b) steps in rows of len(b);
// `stopped`, where given, is asked before each row, and true ends the
// call with kLevenshteinStopped.
constexpr unsigned kLevenshteinStopped = ~0u;
unsigned tLevenshteinDistance(const std::wstring& a, const std::wstring& b, unsigned deleteCost = 1,
                              unsigned insertCost = 1, unsigned substituteCost = 1,
                              const std::function<bool()>& stopped = {});
// Edit distance with transpositions of neighbouring characters, which are
// considered from the third character of both texts on. Borders and empty
// texts count plain lengths whatever the costs. Compares code points. It
// holds three rows of len(b) + 1 numbers, not the whole table.
unsigned tLevenshteinDistance(const std::wstring& a, const std::wstring& b, unsigned deleteCost, unsigned insertCost,
                              unsigned substituteCost, unsigned transposeCost,
                              const std::function<bool()>& stopped = {});

// Four-character Soundex code ("" for empty text and for text that begins
// with a comma). The first character is kept as it is; coding stops at a
// comma.
std::wstring tSoundex(const std::wstring& text);

// Replaces hexadecimal references "&#x...;" by their character (a reference
// to 0 is removed; one that is not a valid code point stays as written).
// True when anything was replaced.
bool tStrExpandHexEntities(std::wstring& text);
// Replaces "&<decimal>;" (no "#") by the character holding the value's low
// 16 bits; references that give no valid character stay as written. True
// when anything was replaced.
bool tStrExpandNumericEntities(wxString& text);
bool tStrExpandNumericEntities(std::wstring& text);
// Expands both kinds in one field: a text node's text, or an element node's
// attribute (display text, lists joined by ","). Writes the field back and
// returns true when it changed. Raises no modification request or events.
bool tExpandNumericEntities(tcNode* node, const tcAttribute* attribute);

// One replace-as-you-type rule.
struct tsRAYTRule {
  std::wstring sText;
  std::wstring sReplacement;
  bool bWordRule = false;  // applies when a word ends (space , . ;)
};
// Matches the rules against the text before the caret and the character
// typed. True: the typed character is part of the replaced text. False with
// a replacement: replace, then still insert the typed character. The caller
// replaces the text from the new caret position to the old one.
bool tRAYT(const std::vector<tsRAYTRule>& rules, const std::wstring& beforeCaret, int typed, int& caretPos,
           std::wstring& replacement);

// What the text fields take from the application's options, which hand it
// in by registering themselves (app/Options.cpp). Without them nothing is
// replaced as you type, no shortcut applies and the toolkit's font is used.
struct tsTextFieldOptions {
  // Fills the rules; false when replace-as-you-type is off.
  bool (*raytRules)(std::vector<tsRAYTRule>& rules) = nullptr;
  // The text of the keyboard shortcut of the key ("$TAG$:...", "$LUA$:..."
  // or text to type); false when the key has none.
  bool (*shortcut)(int keyCode, bool ctrl, bool alt, bool shift, std::wstring& text) = nullptr;
  // Face and size in points of an interface font item; false while the
  // options hold no interface fonts.
  bool (*font)(const tGUID& item, std::wstring& face, float& size) = nullptr;
  // The item of the default interface font.
  tGUID (*defaultFontItem)() = nullptr;
};
void tSetTextFieldOptions(const tsTextFieldOptions& options);
const tsTextFieldOptions& tTextFieldOptions();
// The rules in force; false (and none) when switched off or not handed in.
bool tReplaceAsYouTypeRules(std::vector<tsRAYTRule>& rules);

// "plov://COMMANDS_HEX/" followed by the command list's UTF-8 bytes in
// upper-case hexadecimal.
std::string tPlovCommandsHexLink(const std::wstring& commands);

// Keys that never edit text (Tab, navigation, Control, Menu, Pause, the
// Windows keys). Shift, Alt and Caps Lock are not among them.
bool tIsNonEditingKey(int keyCode);

// A key as a text field's character event gives it: its code, its
// character (0 for none) and modifiers.
struct tsFieldKey {
  int code = 0;
  wchar_t character = 0;
  bool ctrl = false, alt = false, shift = false;
};
// Whether the key would change a field's text, so that the entry must be
// checked out before it goes through: a printable character; Backspace and
// Delete (with or without Ctrl); Enter in a field of several lines; paste,
// cut, undo and redo (Ctrl+V, X, Z, Y, Shift+Insert). Every other key with
// Ctrl or Alt (the window's shortcuts: Ctrl+S, Ctrl+Q, Alt+Right), the
// function keys, Escape, Tab and the keys that move the caret change
// nothing: they never ask for a check-out, and a refused entry does not
// swallow them. Markup keys are the caller's to add.
bool tKeyEditsText(const tsFieldKey& key, bool multiLine);

// 0.0 when any byte breaks UTF-8, 1.0 when valid multi-byte sequences were
// seen, 0.95 for pure ASCII (and empty input). A sequence cut off by the end
// of the buffer is not held against it.
float tGetUTF8Likelihood(const void* data, size_t length);

// The program-wide table of script blocks (rows of the core Unicode data),
// read by the file-language guesser.
extern std::vector<tsUnicodeBlock> g_UnicodeBlocks;
// Refills g_UnicodeBlocks with the 40 script-block rows; always true.
bool tInitUnicodeBlocks();
