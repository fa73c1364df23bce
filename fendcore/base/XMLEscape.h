#pragma once
// The program's one XML escaper: texts written into XML. Every writer of XML
// goes through it and says, per use, where the text goes and what becomes
// of the characters XML 1.0 cannot hold: controls other than tab, line feed
// and carriage return, surrogates, U+FFFE, U+FFFF and values above U+10FFFF.
// XML 1.1 holds those controls (but NUL) as character references.
// (HTML pages take tEscapeHTMLChars, URLs tURLEscape, JSON the JSON writer:
// other rules.) Beside it the one unescaper of the predefined entities,
// tXMLUnescaped, for texts that hold them after a parser read them.
#include <cstddef>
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
  // For a file declared XML 1.1: the controls it holds only as character
  // references (U+0001 to U+001F but tab and line feed, U+007F to U+009F)
  // and the line ends its reader would turn into line feeds (carriage
  // return, U+0085, U+2028) are written as references ("&#x1;", "&#13;");
  // what no XML holds (NUL, surrogates, U+FFFE, U+FFFF, values above
  // U+10FFFF) is left out.
  Reference,
};

// What an escape did beyond the markup characters, added up over the texts
// of one file: the characters it left out, and the references only XML 1.1
// reads (controls below U+0020 but tab, line feed and carriage return).
struct tsXMLEscapeCount {
  size_t dropped = 0;
  size_t xml11Only = 0;
};

// Appends s to out escaped for the place.
// Appends s to out escaped for the place; count, when given, adds up what
// was left out and written for XML 1.1 only.
void tAppendXMLEscaped(std::wstring& out, const std::wstring& s, teXMLPlace place, teXMLUnfit unfit,
                       tsXMLEscapeCount* count = nullptr);
std::wstring tXMLEscaped(const std::wstring& s, teXMLPlace place, teXMLUnfit unfit, tsXMLEscapeCount* count = nullptr);

// True for a character XML 1.0 cannot hold (see above).
bool tIsUnfitForXML(wchar_t c);
// True for a character that cannot stand as itself in character data
// written the way unfit says (Drop: XML 1.0 for other readers; Reference:
// XML 1.1), so that a CDATA section holding it must go as escaped text: a
// carriage return, what the version cannot hold, and under XML 1.1 what it
// reads only as a reference or as a line feed.
bool tNeedsEscapeOutsideCDATA(wchar_t c, teXMLUnfit unfit);

// The predefined entities of XML that tXMLUnescaped turns back into their
// characters.
enum : unsigned {
  kXMLEntityLt = 1,    // "&lt;"
  kXMLEntityGt = 2,    // "&gt;"
  kXMLEntityAmp = 4,   // "&amp;"
  kXMLEntityApos = 8,  // "&apos;"
  kXMLEntityQuot = 16, // "&quot;"
  kXMLEntitiesAll = 31,
};
// The text with the entities named in `entities` turned back into their
// characters, in one pass from left to right: what a replacement gives is
// not read again ("&amp;lt;" gives "&lt;"). Character references, other
// entities and a lone "&" stay as they are.
std::wstring tXMLUnescaped(const std::wstring& s, unsigned entities = kXMLEntitiesAll);
