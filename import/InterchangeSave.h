#pragma once
// Saving a document into an interchange format (TBX, TMX, XLIFF): which
// documents each format can hold, the choosers of the file to write (save
// dialogs that ask before they replace a file), and the TMX of a termbase.
//
// - TBX holds a termbase: a concept per entry, a language set per language.
// - TMX holds a translation memory read from TMX (written back as its tree,
//   whose one entry is the <tmx> element) or a termbase: a "tu" per concept with a "tuv" per language
//   (tGenerateTermbaseTMX).
// - XLIFF holds a document read from XLIFF.
// Any other document is refused with a sentence that says why, before a
// file is chosen and again by the format's IO, so that nothing is written
// that the format's readers could not take for what it claims to be.
#include <memory>
#include <string>
#include <vector>

#include "fendcore/base/Guid.h"
#include "fendcore/dtd/DTD.h"

class tcAttribute;
struct tsXMLFileForm;
class tcDocument;
class tiReporter;
class tcEntry;
class tcNode;
class tiMarkupBeforeLeaving;

enum class teInterchange { None, TBX, TMX, XLIFF };

// The format an IO type writes, by its registry tag ("TBXImporter",
// "TBXImpIATE", "TMXImporter", "XLIFFImporter"); None for every other type.
teInterchange tInterchangeOfTag(const std::wstring& tag);
// The format's short name ("TBX", "TMX", "XLIFF"; "" for None).
const wchar_t* tInterchangeName(teInterchange format);

// Whether the termbase was read from a TBX file (and is written back as
// one): its file's root is kept.
bool tTermbaseReadFromTBX(const tcDocument& doc);
// Empty when the document can be written as the format; else why not, for
// the user. For a termbase it reads every entry (which a TBX or TMX file
// cannot hold): the save asks it, once, before a file is chosen.
std::wstring tInterchangeSaveRefusal(const tcDocument& doc, teInterchange format);
// Empty when the kind of document can be written as the format; else why
// not. It reads no entry, so a menu can ask it at every update; what the
// entries hold is the save's to judge (tInterchangeSaveRefusal).
std::wstring tInterchangeFormatRefusal(const tcDocument& doc, teInterchange format);
// The save's warning for a termbase not read from TBX (made here, read from
// another format) whose cross-references of a type TBX writes no ref for
// ("compare", "antonym") went into its TBX file as plain ones, their types
// not with them; empty for none. (Written back to its TBX file, such a
// termbase is refused: tInterchangeSaveRefusal.)
std::wstring tTBXReferenceTypesWrittenPlainText(const tcDocument& doc);
// The save's warning for a termbase read from TBX by an earlier version,
// which kept no note of which of its nodes the file gave: its entries
// holding fields of another vocabulary (a merged glossary's senses, a
// category TBX has not) are named with those fields, which went into the
// file as they stand, where a TBX reader may not take them for fields;
// empty for none, and for a termbase whose file's nodes are known (its
// save refuses such fields: tInterchangeSaveRefusal).
std::wstring tTBXFieldsWrittenAsTheyStandText(const tcDocument& doc);
// Empty when a file may be merged into the document; else why not, for
// the user: a memory read from TMX or a document read from XLIFF is the
// file's tree, written back as it was read, and takes no second file.
std::wstring tInterchangeMergeRefusal(const tcDocument& doc);

// The entries of every section in the order they were made: a file's
// order, entries made since after them. A section lists its entries by its
// sort, and entries of one key in the order they were loaded (from a
// database, the order its server hands their rows over); every writer of a
// format writes them in this order.
std::vector<const tcEntry*> tEntriesInTheOrderMade(const tcDocument& doc);

// The TMX of a termbase (UTF-8): a "tu" per concept (its tuid the
// concept's id, or "c" and its node ID) with the concept's notes as "note"
// and its other fields as "prop" (type "x-" and the field's name); a "tuv"
// per language, in the termbase's language order, whose "seg" is the
// language's first term, with the language's further terms as "prop"
// elements of type "x-synonym" and its fields as "prop" elements.
// Languages without a term are left out of a unit. dropped, when given,
// gets the number of characters an XML 1.0 file could not hold;
// fieldsLeftOut the number of fields of further terms, which a "tuv" has
// no place for (the save warns with tTermbaseTMXLeftOutText);
// attributesLeftOut the number of attributes of fields written as their
// text, all but their type (tTermbaseTMXAttributesLeftOutText).
std::string tGenerateTermbaseTMX(const tcDocument& doc, size_t* dropped = nullptr, size_t* fieldsLeftOut = nullptr,
                                 size_t* attributesLeftOut = nullptr);
// The save warning for fields of further terms left out (empty for none).
std::wstring tTermbaseTMXLeftOutText(size_t fields);
// The save warning for attributes of fields left out (empty for none).
std::wstring tTermbaseTMXAttributesLeftOutText(size_t attributes);
// What a save into format (its name, "TMX", "XLIFF") is about to leave out
// of the file at path, asked before anything is written (empty when
// nothing is left out): fields of further terms and attributes of fields
// (a termbase's TMX) and cross-references between entries, each with how
// many; "Write the file without them?".
std::wstring tInterchangeLossQuestion(const std::wstring& format, const std::wstring& path, size_t fields,
                                      size_t attributes, size_t references);

// A file that refers to general entities of its internal subset
// (kInterchangeEntityReferencesProperty in the format's group): the
// document holds the text each stands for, and saving writes that text in
// their places (the DOCTYPE that declares them as it was). Asked before the
// file at path is written, naming the entities and how often the file
// refers to each (empty when it refers to none).
std::wstring tEntityReferencesQuestion(const tcDocument& doc, const wchar_t* group, const std::wstring& path);
// The save's warning once the file is written so (empty for none).
std::wstring tEntityReferencesWrittenText(const tcDocument& doc, const wchar_t* group);
// The file written holds the references no more: nothing is asked of the
// next save. The document's properties count as unchanged by it.
void tForgetEntityReferences(tcDocument& doc, const wchar_t* group);

// A file that spells more of its texts and tags otherwise than most of it
// than are kept (tsXMLFileForm::spellingsCut; form the file's): the open's
// warning, naming the file at path, the bytes kept, how many were left out
// and the first of them.
std::wstring tSpellingsCutText(const std::wstring& path, const tsXMLFileForm& form);
// The same kept for the save where the open could not tell
// (kInterchangeSpellingsCutProperty's value).
std::wstring tSpellingsCutDetails(const tsXMLFileForm& form);
// Where the open could not say so (kInterchangeSpellingsCutProperty), the
// save's warning once the file is written (empty for none), with what the
// open would have named; the file written holds those spellings no more,
// and the next save says nothing. The document's properties count as
// unchanged by it.
std::wstring tSpellingsCutSaveText(tcDocument& doc, const wchar_t* group);

// An id that the elements of a TBX file may or may not have ("id" of a
// concept, a term group, a term or a field, and a language set's
// "langSetId" on its first term line), of a termbase read from a TBX file:
// the file's data, of which there is nothing to show where the file gave
// none (the save gives an id where the format needs one).
bool tIsTBXOptionalID(const tcDocument& doc, const tcAttribute& a);
// A term line's type (an element with a "Term" field) of a termbase read
// from a TBX file: the line is its term and its language set, neither of
// which takes text of its own in TBX.
bool tIsTBXTermLineType(const tcDocument& doc, const tcElement& e);
// Whether nodes of type e take text of their own in doc, for the tree's
// "Add text" and "Insert text after" and the pane's empty boxes: the type
// allows text and is no term line of a TBX termbase (the import gives the
// line's type text for the terms it reads; a term is its line's "Term" field
// once read, and the format has no place for text of the line's own).
bool tElementTakesText(const tcDocument* doc, const tcElement* e);

// The XLIFF elements of doc that hold more than one source or target,
// which the format has place for once: a unit (1.2 "trans-unit"), an
// alternative translation, a segment or an ignorable (2.x); a "bin-unit"
// holds one "bin-target". A user or a script can add a second one; the
// save writes it and warns (tXLIFFSecondTargetsText), as other tools read
// only one of them or refuse the file.
struct tsXLIFFSecondTargets {
  size_t count = 0;
  std::wstring first;  // the first's element and id ("trans-unit \"tu5\"")
};
tsXLIFFSecondTargets tFindXLIFFSecondTargets(const tcDocument& doc);
// The save warning for them (empty for none).
std::wstring tXLIFFSecondTargetsText(const tsXLIFFSecondTargets& found);

// The states of doc's XLIFF targets and segments that are no value of the
// format (a 1.2 target's or bin-target's state and state-qualifier: one of
// the format's or an "x-" one; a 2.x segment's state: initial, translated,
// reviewed or final), as a value typed in the attribute pane can be. The
// save writes them as typed and warns (tXLIFFUnknownStatesText), as other
// tools may refuse the file.
struct tsXLIFFUnknownStates {
  size_t count = 0;
  std::wstring first;  // its value, attribute and element ("\"done\" (state of segment \"s1\")")
};
tsXLIFFUnknownStates tFindXLIFFUnknownStates(const tcDocument& doc);
// Whether value is one XLIFF defines for that attribute of node, an XLIFF
// document's (true for any other attribute or document).
bool tXLIFFDefinesState(const tcDocument& doc, const tcNode& node, const std::wstring& attribute,
                        const std::wstring& value);
// Why value cannot be that attribute of node (a script setting a state
// XLIFF does not define): the values the format defines, in words; empty
// where it can.
std::wstring tXLIFFStateRefusal(const tcDocument& doc, const tcNode& node, const std::wstring& attribute,
                                const std::wstring& value);
// The save warning for them (empty for none).
std::wstring tXLIFFUnknownStatesText(const tsXLIFFUnknownStates& found);

// Before node leaves the tree of doc (deleted in a window or by a script):
// the comments and processing instructions a TBX, TMX or XLIFF file had
// before it stay where they stood, only the node goes (a TBX concept's:
// tKeepMarkupBeforeLeavingConcept; a TMX or XLIFF unit's, variant's or
// segment's: tKeepMarkupBeforeLeavingNode). Nothing for a node that keeps
// none.
void tKeepMarkupBeforeLeaving(tcDocument& doc, const tcNode& node);
// The keeper of the delete routes below import/ (tiMarkupBeforeLeaving,
// installed by the composition root): tKeepMarkupBeforeLeaving.
std::shared_ptr<tiMarkupBeforeLeaving> tInterchangeMarkupKeeper();

// The save choosers of the formats: the save dialog with the format's
// files, proposing the name of doc's file with the format's extension.
bool SelectSaveDataSource_TBX(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);
bool SelectSaveDataSource_TMX(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);
bool SelectSaveDataSource_XLIFF(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);
