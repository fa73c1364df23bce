#pragma once
// A new termbase from its description: the structure (one entry element
// "Concept" with one language element per termbase language, each with its
// per-term fields), the two termbase special types and the root with one
// section.
#include <string>

#include "frame/TermbaseProperties.h"

class tcDocument;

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

// The whole new termbase: special types, structure, default entities and
// sorting, a "Default" style set, and a root with one section named after
// the termbase. creator is
// stored as the root's creator. The document's type becomes "Terminology".
void tBuildNewTermbase(tcDocument* doc, const tsTermbaseProperties& props, const std::wstring& creator);
