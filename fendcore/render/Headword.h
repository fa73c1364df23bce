#pragma once
// What an entry is known by in the outputs.
#include <string>

class tcDocument;
class tcEntry;

// The entry's headword, else (in a termbase, whose concepts have none) its
// first term; with its model markup. Of the fields the user at work may
// see (FieldRights.h): where he may see neither, the entry's id in
// brackets, "(102)".
std::wstring tEntryHeadwordText(const tcDocument* doc, const tcEntry* entry);
