#pragma once
// The program's one XML escaper: texts written into XML. Every writer of XML
// goes through it and says, per use, where the text goes and what becomes
// of the characters XML 1.0 cannot hold: controls other than tab, line feed
// and carriage return, surrogates, U+FFFE, U+FFFF and values above U+10FFFF.
// (HTML pages take tEscapeHTMLChars, URLs tURLEscape, JSON the JSON writer:
// other rules.)
#include <string>

// Where the escaped text goes.
enum class teXMLPlace {
  // Character data: "&", "<", ">" escaped.
  Text,
  // An attribute value in double quotes: also '"' as "&quot;", and line
  // feeds, tabs and carriage returns as "&#10;", "&#9;", "&#13;" (a reader
  // would turn them into blanks).
  Attribute,
  // Anywhere markup may hold it, a literal in either quote included: the
  // five predefined entities ('"' as "&quot;", "'" as "&apos;"), white
  // space as it is.
  Anywhere,
  // The value of an entity declared in a DTD, in double quotes: a literal
  // with rules of its own, where "%" starts a parameter entity and an
  // entity reference ("&amp;") stays in the value unexpanded. "&", "%", '"'
  // and "<" go in as character references ("&#38;", "&#37;", "&#34;",
  // "&#60;"), which the parser expands as it reads the literal: the
  // entity's replacement text is exactly the text.
  EntityValue,
};

// What becomes of the characters XML cannot hold.
enum class teXMLUnfit {
  // Left out, and carriage returns written "&#13;" (a reader turns a raw
  // one into a line feed): any XML reader takes the result and gets back
  // exactly the rest. For files other programs read: the exports.
  Drop,
  // Written as they are, and carriage returns in text raw: the node XML
  // this program reads back itself (clipboard, undo, the XML editor, the
  // document server), whose reader keeps all of them (an unfit character in
  // text comes back as an error node holding it, one in an attribute value
  // as it was).
  Keep,
};

// Appends s to out escaped for the place.
void tAppendXMLEscaped(std::wstring& out, const std::wstring& s, teXMLPlace place, teXMLUnfit unfit);
std::wstring tXMLEscaped(const std::wstring& s, teXMLPlace place, teXMLUnfit unfit);

// True for a character XML 1.0 cannot hold (see above).
bool tIsUnfitForXML(wchar_t c);
