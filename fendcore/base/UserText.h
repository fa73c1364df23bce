#pragma once
// Model text as the user sees and types it.
#include <string>

// What a user sees and types of model text: the one conversion every
// window uses. "%%" is shown as "%" and "%n" as a line break; the inline
// style codes ("%b" ... "%k") stay as their codes in text the user edits
// (the markup keys insert them) and are left out of text only shown. A "%"
// that the user sees is written "%%" only where the next character would
// otherwise make a code of it (another "%" or a style-code letter), so
// that tUserTextToMarkup gives back exactly the markup shown.
enum class teUserText {
  Edit,      // codes kept, line breaks as "\n" (text areas, the XML editor)
  EditLine,  // codes kept, line breaks as kUserLineBreakMark (one-line fields)
  Show,      // codes left out, line breaks as "\n"
  Line,      // codes left out, line breaks as kUserLineBreakMark (lists, labels, titles)
};
// The visible mark of a line break where one line is needed (U+21B5).
constexpr wchar_t kUserLineBreakMark = L'\u21B5';
std::wstring tMarkupToUserText(const std::wstring& markup, teUserText form = teUserText::Show);
// Typed text as model text: a line break ("\r\n", "\n", "\r" or the mark)
// becomes "%n"; "%" before a style-code letter stays that code; "%%" is one
// "%"; every other "%" is doubled.
std::wstring tUserTextToMarkup(const std::wstring& text);
// Typed text over the markup it was shown from (tMarkupToUserText in
// form): the start and the end the typed text still has as shown are the
// markup's own, as it holds them, and only what lies between is read as
// typed (tUserTextToMarkup). A line mark or a carriage return that the
// markup holds as a character ("Press \u21B5", a file's "&#xD;") is so kept
// beside a word the user changed, where the typed text could not tell it
// from a line break. The markup itself where nothing was changed.
std::wstring tUserTextOverMarkup(const std::wstring& markup, const std::wstring& typed, teUserText form);

// A right-to-left text inside a line or list of either direction: between
// a right-to-left isolate (U+2067) and its end (U+2069). Its runs are
// ordered right to left, a Latin word or a number inside keeps its own
// order ("(.NET 4.0)" stays readable), and the text around it is not
// reordered by it. Empty text stays empty.
std::wstring tRightToLeftIsolated(const std::wstring& text);
// The text without the isolate tRightToLeftIsolated put around it (a
// value read back from a control that shows it so).
std::wstring tWithoutRightToLeftIsolate(const std::wstring& text);

// A letter of the right-to-left scripts (Hebrew, Arabic, Syriac, Thaana,
// N'Ko and their neighbours, the presentation forms) or the right-to-left
// mark; Arabic-Indic digits are numbers, not letters of a direction.
bool tIsRightToLeftLetter(wchar_t c);
// A letter of the other scripts, or the left-to-right mark.
bool tIsLeftToRightLetter(wchar_t c);
// The direction of a text's first letter: 1 right to left, -1 left to
// right, 0 none (digits and punctuation only).
int tFirstLetterDirection(const std::wstring& text);
