#pragma once
// The problems of one entry that the preview lists as real-time error
// checks: missing media files, child relations and order broken, required
// attribute values missing, and markup that could not be parsed.
#include <vector>

class tcDocument;
class tcEntry;
struct tcError;

// Appends the entry's problems, each with its node and, where known, its
// attribute.
void GetEntryErrors(tcDocument* doc, const tcEntry* entry, std::vector<tcError>& out);
