#pragma once
// The problems of one entry that the preview lists as real-time error
// checks: cross-references hidden by a style set's mask, missing media
// files, child relations and order broken, required attribute values
// missing, and markup that could not be parsed, in that order.
#include <vector>

class tcDocument;
class tcEntry;
class tcNode;
struct tcError;

// Appends the entry's problems. The mask warnings and missing files name
// their node (and attribute); the structure and parse records name none.
void GetEntryErrors(tcDocument* doc, const tcEntry* entry, std::vector<tcError>& out);
// One warning per reference node and style set whose mask hides the
// reference's target. Nothing without a document, node or style set.
void tGetEntryRefErrors(tcDocument* doc, tcNode* node, std::vector<tcError>& out);
