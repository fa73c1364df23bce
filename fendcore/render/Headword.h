#pragma once
// What an entry is known by in the outputs.
#include <string>

class tcDocument;
class tcEntry;

// The entry's headword, else (in a termbase, whose concepts have none) its
// first term; with its model markup.
std::wstring tEntryHeadwordText(const tcDocument* doc, const tcEntry* entry);
