#pragma once
// Attributes the program keeps for itself.
class tcAttribute;

// Kept by the program, not typed by the user: an entry's homonym number and
// incomplete flag, and the user and date stamps. Outputs show such a value
// only where a style asks for it.
bool tIsBookkeepingAttribute(const tcAttribute* a);

// What an interchange import keeps on a node to write its file back as it
// was read, no field of the user's: the comments and processing
// instructions between elements, a prefix or a namespace left off, an
// extension element's name, a term's inline markup, a text as written with
// the comments in it. Their names start with "nomyra-", but for the term's
// markup's "termMarkup" (so named before), and a TBX language set's
// start mark and its other attributes ("langSetStart",
// "langSetAttributes", on the set's first term line). The
// attribute pane, the entry tree, the preview and the formatted exports
// leave them out unless hidden attributes are asked for; the searches,
// filters and statistics never read them.
bool tIsKeptFileAttribute(const tcAttribute* a);

// What of the user's fields a kept-file attribute spells as the file wrote
// it: a term's inline markup or CDATA section ("termMarkup",
// "nomyra-term-as-written") spells its element's term; a field's content
// with its inline elements ("nomyra-text-as-written") spells the text and
// fields of its element and of what that holds. The rest (comments and
// instructions between elements, prefixes, names, orders, a language
// set's marks) spells none.
enum class teKeptSpelling { None, Term, Content };
teKeptSpelling tKeptFileSpelling(const tcAttribute* a);

// XML's own attributes, which say how a file is to be read, not what an
// entry holds: "xml:space" and the namespace declarations ("xmlns",
// "xmlns:..."). A file written back keeps them; the preview and the
// formatted exports show them as no field's text.
bool tIsXMLMachineryAttribute(const tcAttribute* a);

// The attribute flag (tcAttribute::EnableFlags) an XML import sets where
// the file's DTD declares the value a name the file links by or declares:
// an ID, a reference to one (IDREF, IDREFS), an entity or a notation
// (ENTITY, ENTITIES, NOTATION). The next bit after the ATTRFLAG_ values of
// fendcore/dtd/DTD.h.
constexpr int ATTRFLAG_DTD_NAME = 512;
