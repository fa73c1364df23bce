#pragma once
// Which nodes get a document window: one window per section, or one for the
// dictionary node of a document without sections and of an XLIFF or TMX
// document (shown whole).
#include <vector>

class tcDocument;
class tcNode;

// True when the document is shown whole, in one window.
bool tIsWholeDocumentView(const tcDocument* doc);
// The nodes, in window order; none without a document or dictionary.
std::vector<tcNode*> tSectionWindowNodes(tcDocument* doc);
