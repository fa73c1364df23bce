#pragma once
// A new termbase from its description: the structure (one entry element
// "Concept" with one language element per termbase language, each with its
// per-term fields), the two termbase special types and the root with one
// section.
#include <string>
#include <vector>

#include "frame/TermbaseProperties.h"

class tcAttribute;
class tcDocument;
class tcElement;
class tcElementOrderItems;
class tcNode;
struct tsLineInfo;

// Builds the termbase structure on the document's (empty) structure: one
// language element per language (skipping names the structure has, each
// with the next of ten colours), holding "xml:lang" fixed to its code (and
// hidden in the output orders), the chosen per-term fields, "Created" and
// "Modified"; list fields share one list per field name, filled with the
// field's values while it is empty. The term field of each language is
// registered as the language's term; right-to-left languages get
// right-to-left terms. The entry element gets "Notes" (ID 7), "Created" and
// "Modified". Styles go into every style set the document has.
void CreateDefaultTermDTD(tcDocument* doc, const tsTermbaseProperties& props);

// Adds the record's languages that the structure lacks (as above) to an
// existing termbase, and one empty term line of each new language to every
// entry of every section (those entries are marked changed and the document
// dirty). Needs the structure and entry-editing privileges, and in a shared
// database the document lock. The new languages and their fields get their
// places in every output order, their codes hidden. Then moves the entry's
// "Notes" and date and user fields to the end of every output order and
// tells the windows. The fields are those tFitAddedLanguageFields leaves.
void SetupTermbaseLanguages(tcDocument* doc, const tsTermbaseProperties& props);

// The fields a language added to the termbase takes, of those of props:
// for a termbase read from TBX its term alone, as the file's languages have
// (a new termbase's other per-term fields are none of TBX's, and the
// termbase would no longer save back as TBX with one filled in); else all.
void tFitAddedLanguageFields(const tcDocument* doc, tsTermbaseProperties& props);

// The language element of a language code: the language whose "xml:lang"
// (else "lang") equals the code, ignoring case; else the first whose
// language part (before "-") matches. Null when none.
tcElement* FindClosestMatchingTermLang(tcDocument* doc, const std::wstring& code);

// Writes each line as the term of its language into the entry (a term line
// of that language is created when the entry has none). A line whose
// language the termbase lacks adds that language (named and coded with the
// lower-cased code) when the user may change the structure, else is skipped.
void tAddAllLines_Nomyra(tcDocument* doc, tcNode* entry, const std::vector<tsLineInfo>& lines);

// Moves an attribute's order item to the end of the items, keeping the
// others' order.
void Helper_MoveAttrStyleToEnd(tcElementOrderItems* items, const tcAttribute* attribute);

// The whole new termbase: special types, structure, default entities and
// sorting, a "Default" style set, and a root with one section named after
// the termbase. creator is
// stored as the root's creator. The document's type becomes "Terminology".
void tBuildNewTermbase(tcDocument* doc, const tsTermbaseProperties& props, const std::wstring& creator);
