#pragma once
// The check of node XML (tcNode::CheckXML) that also shows the caller the
// nodes the parse would make: a caller that compares them with the nodes
// the text would replace (the XML editor's field rights) sees them before
// they go.
#include <cstdint>
#include <functional>
#include <string>

class tcDocument;
class tcNode;
struct tsXMLParseProblem;

// Every element node the parse of text as node's content would make, in
// the order of its start tags, with the ID its text asks for (0: none).
// The nodes take no IDs of the document and go when the check ends.
using tParsedNodeVisit = std::function<void(const tcNode* parsed, uint32_t wantedID)>;
// tcNode::CheckXML, showing visit each element node parsed.
int tCheckNodeXML(const tcNode* node, const std::wstring& text, tcDocument* doc, tsXMLParseProblem* problem,
                  const tParsedNodeVisit& visit);
