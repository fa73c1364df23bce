#pragma once
// The text of the XML editor control, free of any window: a node's content
// as XML with every element's hidden ID attribute, coloured in runs of the
// control's styles; the element colours' style numbers; the IDs left out of
// copied text; the entity under the mouse; positions as the styled text
// control counts them (bytes of the text's UTF-8 form).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class tcDocument;
class tcDTD;
class tcNode;

// Style numbers of the control.
enum {
  kXMLStyleBase = 0,     // freshly set text
  kXMLStyleID = 1,       // the hidden ID attributes
  kXMLStyleDefault = 32  // the interface font and the entry element's colours
};

// A run of text from pos (UTF-8 bytes) on in one style.
struct tsStyleRun {
  int pos = 0;
  int style = 0;
  bool operator==(const tsStyleRun& o) const { return pos == o.pos && style == o.style; }
};

// The element colours of a document's current style set.
struct tsXMLElementStyles {
  std::map<uint32_t, int> styles;           // element ID -> style number
  std::map<int, std::wstring> foregrounds;  // style number -> "#RRGGBB"
  std::wstring entryFore, entryBack;        // of the entry element, "#RRGGBB" or empty
};

// The style number after style among those free for element colours (2 to
// 31, then 40 to 255: the toolkit keeps 32 to 39 for itself); -1 when none
// is left. tNextElementStyle(0) is the first.
int tNextElementStyle(int style);
// The entry element maps to the default style; every other element with a
// foreground colour (root and section elements left out) shares the style
// of its colour, a new colour taking the next free number, and when the
// numbers are used up the default style.
tsXMLElementStyles tAllocateXMLElementStyles(const tcDocument* doc);

// The runs of text (positions in UTF-8 bytes, in order) with the text in a
// script the control's font lacks in runs of their own: faceOf gives the
// font that draws a character (>= 0; -1 the control's own), styleFor the
// style of a run's style in such a font (-1 when there is none: the run
// keeps its style). Spaces, digits and punctuation between two characters
// drawn in the same font go with them (a phrase stays one run, as its
// direction of writing needs); the spaces and digits after the last of
// them too ("صمام 0" reads as one), the punctuation after them does not
// (a closing quote stays the tag's). No run crosses a run given.
std::vector<tsStyleRun> tRunsWithOtherScripts(const std::wstring& text, const std::vector<tsStyleRun>& runs,
                                              const std::function<int(uint32_t)>& faceOf,
                                              const std::function<int(int style, int face)>& styleFor);

// Code points <-> UTF-8 byte positions of a text.
int tUTF8Bytes(wchar_t c);  // of one code point
int tUTF8Length(const std::wstring& text);
int tUTF8ByteToIndex(const std::wstring& text, int bytes);
int tIndexToUTF8Byte(const std::wstring& text, int index);

// The text the control shows for node: for an element its content from
// firstChild on (its own tags left out), for a text or CDATA node its own
// XML. runs receives the style runs (the first at 0 in the starting style);
// styles is null without colours. With showIDs off each element's ID
// attribute lies in a run of kXMLStyleID. Texts and values are shown as the
// user reads and types them (tMarkupToUserText: "%" for "%%", a line break
// for "%n", as the mark with oneLine); tUserTextToMarkup reads the whole
// text back.
// With readOnly the texts are shown as the user reads them (tMarkupToUserText
// Show or Line: a "%%" of the text is one "%", inline codes left out),
// since nothing typed has to be read back.
std::wstring tGenerateEditorXML(const tcNode* node, int firstChild, const tsXMLElementStyles* styles, bool showIDs,
                                std::vector<tsStyleRun>& runs, bool oneLine = false, bool readOnly = false);

// The references the editor's text writes for a line mark (U+21B5) and a
// carriage return that a text or value holds as a character: typed text
// reads the mark and a carriage return as a line break.
// tLineCharactersAsReferences writes each so; tHoldsLineCharacterReference
// tells whether an editor text holds one (such a field shows its markup,
// as a field of text only has no way to tell the character from a line
// break).
constexpr const wchar_t* kLineMarkReference = L"&#x21B5;";
constexpr const wchar_t* kCarriageReturnReference = L"&#xD;";
std::wstring tLineCharactersAsReferences(const std::wstring& xml);
bool tHoldsLineCharacterReference(const std::wstring& editorXML);

// A field of the attribute pane that holds only text (a text node, an
// element whose one child is its text, a new box for text): its user types
// "&", "<" and ">" as text, not as markup. The field shows the editor's
// text of the node with those three unescaped, and hands what is typed
// back escaped, in the form tGenerateEditorXML gives, so that the check,
// the queue and the parse read it as any other editor text. The one is
// the other's inverse: a field left as shown goes back as generated.
std::wstring tPlainFieldShownText(const std::wstring& editorXML);
std::wstring tPlainFieldEditorXML(const std::wstring& shown);

// A read-only field of the attribute pane over a node of a translation
// memory or an XLIFF file: the text it shows is the node's content from
// firstChild on (a text node: the node) as the file has it, what the
// format's writer writes for it (tInterchangeContentXML: the file's names,
// empty elements and escaping, no hidden IDs), a line break as the line
// mark. False, text untouched, for a node of any other document.
bool tInterchangeFieldText(const tcDocument* doc, const tcNode* node, int firstChild, std::wstring& text);
// Such a field of text only (a text node, an element whose one child is
// its text) shows that text with the file's character references read
// ("Dr&#xFC;cken" is "Dr\u00FCcken", "&#233;" an "\u00E9"; a line feed's as
// the line mark), as the user reads them. The markup characters stay as
// the file writes them ("&lt;", "&amp;", "&#60;"), as do a reference to a
// carriage return, the line mark or a control character (which would read
// as something else), a text holding markup (a CDATA section) and an
// entity of the file's own.
std::wstring tInterchangePlainFieldText(const std::wstring& fileText);

// Text as it goes to the clipboard: every ID attribute (` id="digits"`)
// removed.
std::wstring tStripNodeIDs(const std::wstring& text);

// The entity reference around position index (code points) of text: walks
// back to a space or "&", forward to a space or ";". The name between "&"
// and ";", or empty when the range is not a reference.
std::wstring tEntityNameAt(const std::wstring& text, int index);
// The tip of an entity reference: the structure's value of the entity, or
// "Unkown entity type".
std::wstring tEntityTip(const tcDTD* dtd, const std::wstring& name);

// Whether the XML editor's text (as the user typed it) parses as node's
// content from firstChild on: checked without changing the node. A text
// that does not is never applied; the editor shows why.
struct tsEditorParseCheck {
  bool ok = true;
  int line = 0;     // the line of the first problem, from 1
  size_t at = 0;    // where it stands in the typed text (code points)
  size_t length = 0;  // how much of the typed text it covers (0: a point)
  std::wstring message;  // what is wrong and what to do, in words
  std::wstring what, hint;  // the two parts of the message
};
// A text that parses is checked against the field rights of the user at
// work too (tMarkupChangesLockedField, node's content from firstChild on):
// one that would change, add or remove a value of a field he may not see or
// edit is not applied either, the message naming the field.
tsEditorParseCheck tCheckEditorXML(const tcNode* node, tcDocument* doc, const std::wstring& typed,
                                   int firstChild = 0);

// Whether node's content from firstChild on holds a value of a field the
// user at work may not see: the editor then shows none of it and takes no
// edits (its note says why, tEditorHiddenFieldsText).
bool tEditorHidesContent(const tcNode* node, int firstChild, const tcDocument* doc);
std::wstring tEditorHiddenFieldsText();

// The style runs of any editor text: every element's ID attribute
// (` id="digits"` inside a start tag) in a run of kXMLStyleID, the rest in
// base. The control restyles text it holds that is no node's (typed and not
// yet applied) so that the IDs stay hidden.
std::vector<tsStyleRun> tEditorIDRuns(const std::wstring& text, int base);

