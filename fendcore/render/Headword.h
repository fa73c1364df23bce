#pragma once
// What an entry is known by in the outputs.
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcEntry;

// The entry's headword, else (in a termbase, whose concepts have none) its
// first term; with its model markup. Of the fields the user at work may
// see (FieldRights.h): where he may see neither, the entry's id in
// brackets, "(102)". The fields hidden count as hidden too: an output for
// a reader other than the user at work (the document server's pages)
// names no entry by what that reader may not see.
std::wstring tEntryHeadwordText(const tcDocument* doc, const tcEntry* entry,
                                const std::vector<tcAttribute*>& hidden = {});
