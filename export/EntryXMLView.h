#pragma once
// The XML view of an entry below the preview: the entry's raw XML and the
// result of each of the document's XSLT transforms of it, as HTML that shows
// the text literally (line breaks and indentation kept).
#include <string>

class tcDocument;
class tcNode;

// Puts the transform results (last first) in front of the text and appends
// the raw XML; on a target failure shows a message and leaves the text alone.
void tGenerateEntryXMLViewTree(tcDocument* doc, tcNode* entry, std::string& html);
