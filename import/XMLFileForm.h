#pragma once
// How an interchange file (TBX, TMX, XLIFF) stands on disk, beside what its
// XML says: the encoding of its bytes, its byte order mark, its line ends
// and its XML declaration as written. The import notes them in the
// format's group of the document's properties; saving the document back
// writes its file in that form again, so that a file in UTF-16 with a mark
// and Windows line ends, one in UTF-32 of either order, or one declared
// windows-1252, comes back so.
//
// The writers make UTF-8 text with line feeds and a declaration of their
// own (tsInterchangeXMLForm::Declaration); tEncodeXMLFile turns it into the
// file's bytes. A character the file's encoding has no byte for is written
// as a character reference in text and attribute values, and by closing and
// reopening a CDATA section around such a reference; one in a name, a
// comment, a processing instruction or the DOCTYPE cannot be written so:
// the file is then written in UTF-8, declared so, and the save warns.
#include <memory>
#include <functional>
#include <string>
#include <vector>

class tcDocument;

struct tsXMLFileForm {
  // Empty: not read from a file (a document made here, or a file read
  // before the form was kept); it is written as UTF-8 with line feeds and
  // the writer's declaration.
  std::wstring encoding;     // "UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE" or the name the declaration gives
  bool byteOrderMark = false;
  // "\n", "\r\n" or "\r": the one most of the file's lines end with (the
  // first met where two are as many); "\n" for a file without any.
  std::wstring lineEnd = L"\n";
  std::wstring declaration;  // as written, "<?xml ... ?>"; empty when the file had none
  // False when the file goes on on the declaration's line (a tool that
  // writes "<?xml ...?><xliff ...>"): no line end is written after it.
  bool declarationEndsLine = true;
  // What stands between the declaration and the root (comments, processing
  // instructions, the DOCTYPE with its internal subset, and the white space
  // between them) as written, line ends as line feeds, without the line end
  // of the declaration's line; read by tReadXMLFileForm, kept by the
  // importers as the file's prolog (not by tKeepInterchangeFileForm).
  std::wstring prolog;
  bool prologRead = false;
  bool documentType = false;  // the prolog read holds a DOCTYPE
  // The root's start tag as written, from its "<" to its ">", line ends as
  // line feeds; empty when its end was not among the first bytes read
  // with the prolog.
  std::wstring rootStartTag;
  // How the file spells its markup after the root's start tag, told from
  // all of it (not only the bytes read with the prolog), each the way more
  // than half of what it applies to is spelt: its empty elements end " />"
  // (as .NET's writer ends them) rather than "/>".
  bool emptyTagsEndWithBlank = false;
  // The elements the file writes empty with an end tag
  // ("<target></target>") rather than as an empty-element tag, their names
  // each followed by a blank ("seg target ").
  std::wstring emptyWithEndTag;
  // The file gives every attribute's value in single quotes
  // (<tu tuid='1'>) rather than in double quotes.
  bool singleQuotes = false;
  // The character references the file writes in text and values
  // for characters it rather writes so than as they are or in another
  // spelling ("&#xA0;" where a no-break space mostly stands so, "&quot;"
  // where a quote does, "&#9;" where a tab does), each as written, one
  // after the other; not those of line feeds and blanks ("&#10;"); a
  // markup character's ("&#60;" where most of a file's "<" in its texts
  // are spelt so, not "&lt;") and a carriage return's ("&#xD;") where most
  // of its references are spelt so and not as the writers write it
  // ("&lt;", "&amp;", "&gt;", "&#13;").
  std::wstring characterReferences;
  // The file writes a greater-than sign of its texts and values as it is
  // rather than as "&gt;" or another reference.
  bool greaterThanAsIs = false;
  // The general entities of its internal subset ("&org;", not a character's
  // or a predefined one's) its texts and values refer to. Those whose text
  // is plain (no markup, reference or quote in it, 60 characters at most)
  // and stands nowhere after the root's start tag as it is, by name
  // ("org sig"): the writers write each place of that text as the reference
  // (tWriteEntityReferences). The others, each name and how often, in the
  // order first met ("org 3 sig 1"): the parser hands over their text, and
  // a save writes that text in their places.
  std::wstring entityReferencesKept;
  std::wstring entityReferences;
  // Where the file spells alike things in more than one way (a tool's
  // units beside another's), each text and start tag after the root's
  // that it spells otherwise than the writers write it in the ways above,
  // as written, line ends as line feeds: "<items>;" (how many texts and
  // tags the file holds), then "#" and each child of the element with the
  // most children (a unit) as "<gap>,<length>,<hash>:<start>." (gap: the
  // items between the child before and it; length: its items; hash: 8 hex
  // digits of what they say; start: 4 of what its start tag says, which a
  // document of before lacks, "<hash>.") and ";" (a document of before
  // lacks them all),
  // then "<index> <count>/<before>/<after>/<around
  // before>/<around after> <length>:<as written>" for each, one after the
  // other (index: its place among all of the file's; count: how many items
  // of its hash came before it; before and after: a hash of the nearest
  // item on each side that is no layout between elements, 0 for none;
  // around before and after: a hash of the 8 nearest such items on each
  // side, which a document of before lacks). Empty for a file of one
  // spelling (tWriteSpellingsAsWritten).
  std::wstring spellings;
  // Items spelt otherwise were past the most kept (tMostSpellingsKept, or
  // as the read was given): those are written in the spelling of most of
  // the file, which the import tells, naming how many, the bytes kept and
  // the first left out (as written, its first 60 characters and "...").
  bool spellingsCut = false;
  size_t spellingsKeptBytes = 0;
  size_t spellingsLeftOut = 0;
  std::wstring firstSpellingLeftOut;
  bool Known() const { return !encoding.empty(); }
};

// The form of the file at path; false (form as it was) when it cannot be
// read or is in a form this code does not write (UTF-32 in an unusual byte
// order, 2143 or 3412).
bool tReadXMLFileForm(const std::wstring& path, tsXMLFileForm& form);
// The same for an import: the file's head read at once (Head: all but
// what only all of the file tells), the line ends and the ways of spelling
// its markup, which take all of it, read on a thread of their own (Whole
// waits for them): begun at once beside the import's parse, or, not
// beside, when Begin is called (the file stays open from the head's read
// on, so what is read is the file the parse read). The destructor stops
// that read and waits for it.
class tcXMLFileFormReader {
 public:
  // mostSpellingsKept: the bytes of spellings kept at most (0: as many as
  // the file's size lets it hold, tMostSpellingsKept).
  explicit tcXMLFileFormReader(const std::wstring& path, bool beside = true, size_t mostSpellingsKept = 0);
  ~tcXMLFileFormReader();
  tcXMLFileFormReader(const tcXMLFileFormReader&) = delete;
  tcXMLFileFormReader& operator=(const tcXMLFileFormReader&) = delete;
  // False where tReadXMLFileForm is false; form then as it was.
  bool Head(tsXMLFileForm& form) const;
  // Starts the read of all of the file, unless it is under way or done.
  void Begin();
  // The head's form with what all of the file tells (as tReadXMLFileForm),
  // handed over once (its spellings may be large); never begun, it is read
  // on the calling thread.
  tsXMLFileForm Whole();

 private:
  struct tsState;
  std::unique_ptr<tsState> m_pState;
};
// The same from the file's first bytes (at least the declaration and the
// first line end, or all of a short file); pieceBytes: how many are looked
// through at a time after the head (0: as many as a file's read gives);
// mostSpellingsKept as the reader's (0: as the bytes' size lets them hold).
bool tReadXMLFileFormOfBytes(const std::string& bytes, tsXMLFileForm& form, size_t pieceBytes = 0,
                             size_t mostSpellingsKept = 0);
// The most of a file's spellings (tsXMLFileForm::spellings) kept, in bytes
// of UTF-8 of its items as written, for a file of fileBytes: twice its
// bytes, which the items of a file, pieces of it, never reach in UTF-8 in
// any encoding it can be read in, so that none is left out; 8 MiB at least
// (and where the size is not known, 0: a pipe).
size_t tMostSpellingsKept(uint64_t fileBytes);
// The white space the file at path ends with after its last markup (">"),
// as written, line ends as line feeds ("" when it ends on the markup), in
// the encoding form gives; false when it cannot be read or does not end so
// (up to 4 KiB of white space is looked at).
bool tReadXMLFileTail(const std::wstring& path, const tsXMLFileForm& form, std::wstring& tail);
// The white space before each comment and processing instruction after the
// root's end tag of the file at path, in their order, as written, line ends
// as line feeds; false when it cannot be read or the file's last 64 KiB do
// not reach back to the root's end.
bool tReadXMLFileEpilogRuns(const std::wstring& path, const tsXMLFileForm& form, std::vector<std::wstring>& runs);
// True when the file at path has no DOCTYPE: its prolog, read from its first
// 64 KiB in the encoding its bytes and declaration give, reaches the root
// without one. False when that can not be told (the file not read, a form
// this code does not read, the root not among those bytes).
bool tXMLFileHasNoDocumentType(const std::wstring& path);
// True when a start tag of the file at path may hold that many attributes
// or more: as many "=" between two "<", read in the code units of the
// form's encoding (the whole file, at the speed of a copy; a large file in
// a single-byte encoding in parts on the processors). Also true when it
// cannot be read. False for a count of 0 or less.
bool tXMLFileHasCrowdedStartTag(const std::wstring& path, const tsXMLFileForm& form, int attributes);
// Xerces' scanner of well-formedness looks for an attribute written twice
// in a start tag by comparing each attribute with every one before it: a
// tag of n attributes costs n²/2 compares (39,000 attributes, three
// seconds). A file with a tag of this many attributes is read by the
// default scanner, which finds them through a table (and costs more than
// those compares below it).
constexpr int kXMLCrowdedStartTag = 1024;
// A DOCTYPE that is an external identifier alone, "<!DOCTYPE name SYSTEM
// 'file'>" or "<!DOCTYPE name PUBLIC 'id' 'file'>", without an internal
// subset: what the file declares lies in the DTD it names, if that is read.
struct tsXMLExternalDocumentType {
  std::wstring name;
  std::wstring publicId;  // empty when SYSTEM
  std::wstring systemId;
  bool isPublic = false;
  // The comments and processing instructions of the prolog before it.
  int itemsBefore = 0;
};
// The file has no DOCTYPE (tXMLFileHasNoDocumentType) and no start tag of
// kXMLCrowdedStartTag attributes or more: the scanner of well-formedness
// reads it as the default one does, and in linear time. With doctype
// given, a file in a form of single-byte code units whose DOCTYPE is an
// external identifier alone (its literals without "[" or ">", which the
// other scanner's skip of it would misread) and which refers to no entity
// but the five predefined ones and characters suits too; doctype then
// holds it (its name empty for a file without a DOCTYPE). Whether its DTD
// would be read is the caller's to tell. With crowded given, it tells
// whether the file has no DOCTYPE but a start tag of that many attributes.
bool tXMLFileSuitsWellFormednessScanner(const std::wstring& path, tsXMLExternalDocumentType* doctype = nullptr,
                                        bool* crowded = nullptr);

// The entities the file's text refers to by name (each once, in the order
// first met), in its content and attribute values: not the five predefined
// ones nor characters, nor what comments, CDATA sections, processing
// instructions and the DOCTYPE hold. Empty for a file that can not be read.
std::vector<std::wstring> tXMLEntityReferencesIn(const std::wstring& path);

// The form kept in the document's properties (group: "/TBX", "/TMX",
// "/XLIFF"), and keeping one there.
tsXMLFileForm tInterchangeFileForm(const tcDocument& doc, const wchar_t* group);
void tKeepInterchangeFileForm(tcDocument& doc, const wchar_t* group, const tsXMLFileForm& form);
// Only the form's line ends: all an import's read of the whole file adds to
// the form of its head, which the import keeps as the root starts (the
// rest of the whole file's form is the head's).
void tKeepInterchangeLineEnd(tcDocument& doc, const wchar_t* group, const tsXMLFileForm& form);

// A start tag as a writer writes it ("<name a=\"v\" b=\"w\">": one blank
// before each attribute, double quotes, none before the end) and as a file
// wrote it: kept when it is the same tag laid out otherwise (attributes on
// lines of their own, more blanks, blanks around "=" or before the end,
// single quotes), so that a file comes back with its own; written where
// they differ in anything else (an attribute, a value, a reference).
std::wstring tStartTagAsWritten(const std::wstring& written, const std::wstring& kept);
// kept where it is no start tag as a writer writes it; else empty (a tag
// not worth keeping beside the one the writer writes).
std::wstring tStartTagWorthKeeping(const std::wstring& kept);

// Every empty element's "/>" in xml from from on (a writer's text: a ">"
// in text and values escaped) written " />", but in comments, processing
// instructions and CDATA sections.
void tWriteEmptyTagsWithBlank(std::wstring& xml, size_t from);

// Every empty-element tag of xml from from on whose element is one of
// names (tsXMLFileForm::emptyWithEndTag) written as a start tag and its end
// tag, but in comments, processing instructions and CDATA sections.
void tWriteEmptyElementsWithEndTag(std::wstring& xml, size_t from, const std::wstring& names);

// Every attribute value of xml from from on (a writer's text: values in
// double quotes) in single quotes, an apostrophe in it as "&apos;", a quote
// as it is; but in comments, processing instructions and CDATA sections.
void tWriteValuesInSingleQuotes(std::wstring& xml, size_t from);
// Where the tag that at is inside of ends: its ">" (quotes read), else the
// text's end.
size_t tEndOfTag(const std::wstring& text, size_t at);

// Each character of xml from from on that references (as
// tsXMLFileForm::characterReferences lists them) spell, in text and in
// attribute values, written as its reference there; in names, comments,
// processing instructions and CDATA sections left as it is.
void tWriteCharactersAsReferences(std::wstring& xml, size_t from, const std::wstring& references);

// Each place of xml from from on (a writer's text) in text and attribute
// values where the text of one of the entities names lists
// (tsXMLFileForm::entityReferencesKept) stands, as the internal subset of
// prolog (as the file wrote it) declares it, written as the entity's
// reference ("&org;"), the longer texts first; in names, comments,
// processing instructions and CDATA sections left as it is.
void tWriteEntityReferences(std::wstring& xml, size_t from, const std::wstring& prolog, const std::wstring& names);

// Every "&gt;" of xml from from on (a writer's text) in text and attribute
// values written as ">", but where it follows "]]" (which it would close a
// CDATA section after) and in comments, processing instructions and CDATA
// sections.
void tWriteGreaterThanAsIs(std::wstring& xml, size_t from);

// Each text and start tag of xml (a writer's text, spelt in the file's ways
// above) after the root's start tag at from that says what one of
// spellings (tsXMLFileForm::spellings) says, in the same place among the
// items like it, written as that one is: a file whose units two tools
// wrote comes back with each unit as it was, and a tag changed since in
// the spelling of most of the file. A text changed since, found in the
// place of a kept one (the kept items nearest it as far from it as in the
// file), keeps that one's spelling where it did not change, and its
// spelling of each character in what did. In names, comments,
// processing instructions and CDATA sections nothing is changed.
void tWriteSpellingsAsWritten(std::wstring& xml, size_t from, const std::wstring& spellings);
// The items a document's spellings (tsXMLFileForm::spellings) keep, read
// once for the parts of the document shown one after another
// (tPartSpeltAsWritten): its fields, which the document keeps as one of
// its parts while its spellings stay the same.
struct tcKeptSpellingsIndex;
std::shared_ptr<const tcKeptSpellingsIndex> tReadKeptSpellings(const std::wstring& spellings);
// A part of a writer's text (a node's content from one of its children on,
// or a text) as the file spelt it: context is what the writer writes of
// the element that holds the part, from its start tag on, up to a way past
// the part (the nodes after it in the document), spelt in the file's ways
// above; the part stands at [from, to) of it. unitTag is the start tag of
// the unit that holds it (a memory's <tu>, an XLIFF <trans-unit>; empty:
// none) as written; itemsOfUnit(tag), given the start tag of a unit the
// file kept, says how many items that unit holds in the file, from its
// start tag up to its end tag (0: it is not known). Each text and
// start tag of the part that says what one of spellings says, between the
// same neighbours (the one after it not looked at where the context ends
// before one), in the same unit, is written as that one is, as a save of
// the whole writes it in its place. Which unit a kept item stood in is
// told by the unit's start tag where the file kept it; else a kept item is
// taken as of no unit whose start tag the file kept where it stands before
// the first such tag, or past the items of the unit of the last such tag
// before it: a unit of either tool that says the same as another keeps its
// own spelling. Where that is not known the part is written as most of the
// file spells it. Given unitAsWritten (it writes the whole unit and what of
// it stands before the part, and gives how many items the save writes of
// it; asked only where the file kept the unit's start tag), a text of the
// part between the same neighbours as other texts of its unit is the one
// the file kept in its order among them, where the unit says as many there
// as the file kept. Given preceding (it writes what stands before the
// context in the document, back to the start of the file's part that holds
// it), a text of a unit whose start tag the file did not keep, whose
// neighbour after it is no longer the one the file had (a text between the
// same codes removed or added), is the one the file kept between the same
// neighbour before it and in the same surroundings before it.
// The part.
std::wstring tPartSpeltAsWritten(const std::wstring& context, size_t from, size_t to,
                                 const tcKeptSpellingsIndex& spellings, const std::wstring& unitTag,
                                 const std::function<size_t(const std::wstring&)>& itemsOfUnit,
                                 const std::function<size_t(std::wstring& unitText, std::wstring& unitBefore)>&
                                     unitAsWritten = nullptr,
                                 const std::function<std::wstring()>& preceding = nullptr);
// Whether two items (a start tag, a text, as written) say the same.
bool tSameItem(const std::wstring& a, const std::wstring& b);
// How many items (start tags and runs of text, tSpellingsAsWritten's)
// xml, a writer's text of elements, holds.
size_t tItemCount(const std::wstring& xml);

// The file's bytes: utf8 is a writer's text (its own declaration first, if
// any, then line feeds for line ends). In the form's encoding, with its byte
// order mark, line ends and declaration (none when the file had none).
// warning, when given, gets the sentence for the user when the file could
// not be written in its encoding (see above), else is cleared.
std::string tEncodeXMLFile(const std::string& utf8, const tsXMLFileForm& form, std::wstring* warning = nullptr);
