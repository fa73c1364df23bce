#pragma once
// The form of the interchange file a document was read from, as the
// document server hands it to its clients: what the TBX, TMX and XLIFF
// writers read beside the tree, so that a client alone saves or exports a
// served document in its format as the server would (the martif root as
// the file wrote it, the <xliff> wrapper, the prolog, the encoding).
//
//   String the document type ("TBX", "TMX", "XLIFF", ...), Int32 N, then
//   N x (String group, String name, String value)
//
// Carried are the document type and, in the groups "/TBX", "/TMX" and
// "/XLIFF", the properties the imports keep for writing back
// (tIsInterchangeFormProperty): the file's encoding, byte order mark, line
// ends, declaration, XML version and standalone flag; the prolog (comments,
// processing instructions, the DOCTYPE), a TMX/XLIFF root's prefix, the
// root's start tag as written, how its empty elements end, the elements it
// writes empty with an end tag, the quote of its values, the characters it
// writes as references and whether it writes a greater-than sign as it is, what follows the root and the white space the file
// ends with, the layout between an XLIFF root's tags; a TBX file's root element with its attributes,
// the attributes of its text and body elements, its header, its back
// matter and what stands after its last concept. Each is text the file
// itself shows any reader, so any user who may open the document may read
// it; none is a script, a setting or anything a right or a trust decision
// reads. A reader sets those alone, whatever else the bytes name. But for
// the texts and tags the file spells otherwise than most of it
// ("SpellingsAsWritten", tIsKeptSpellingsProperty): they hold the fields'
// values as the file wrote them, so they go only to a reader who may see
// every field; without them a copy writes its file in the spelling of most
// of it.
#include <string>

class tcDocument;
class wxInputStream;
class wxOutputStream;

bool tIsInterchangeFormProperty(const std::wstring& group, const std::wstring& name);
// Whether doc was read from a file of the format whose properties are kept
// under group ("/TBX", "/TMX", "/XLIFF"): the import kept the file's
// encoding there.
bool tReadFromInterchangeFile(const tcDocument& doc, const wchar_t* group);

// Whether the property holds the texts and tags of the document as the
// file spelt them where it spelt them otherwise than most of it: fields'
// values among them.
bool tIsKeptSpellingsProperty(const std::wstring& group, const std::wstring& name);

// spellings: with the kept spellings (tIsKeptSpellingsProperty), for a
// reader who may see every field.
bool tWriteInterchangeForm(wxOutputStream& out, const tcDocument& doc, bool spellings);
// Sets what the bytes carry in doc's properties, as read, not as an edit
// (the document is not marked changed); false when they are no such form
// (nothing past what was read is set).
bool tReadInterchangeForm(wxInputStream& in, tcDocument& doc);
