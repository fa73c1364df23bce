#pragma once
// The check of node XML (tcNode::CheckXML) that also shows the caller the
// nodes the parse would make: a caller that compares them with the nodes
// the text would replace (the XML editor's field rights) sees them before
// they go.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class tcDocument;
class tcNode;
struct tsXMLParseProblem;

// What the parse of markup needs of the document's structure and does not
// find there: the element types the markup names that the structure does
// not know (each with the fields its tags give and whether it holds text),
// where each goes (the type of its parent and its own, one of them new, in
// the order the markup makes them), and the fields known types lack. Only
// names a type or field may take are noted (a name the structure would
// refuse, "xmlthing", stays an error of the parse).
struct tsStructureLack {
  struct tsType {
    std::wstring name;
    std::vector<std::wstring> fields;
    bool text = false;
  };
  std::vector<tsType> types;
  std::vector<std::pair<std::wstring, std::wstring>> places;  // (parent type, child type)
  std::vector<std::pair<std::wstring, std::wstring>> fields;  // (known type, its new field)
  bool Empty() const { return types.empty() && fields.empty(); }
  // The names for a reader: the types, then the fields as "type/field".
  std::wstring Names() const;
};

// Every element node the parse of text as node's content would make, in
// the order of its start tags, with the ID its text asks for (0: none).
// The nodes take no IDs of the document and go when the check ends.
using tParsedNodeVisit = std::function<void(const tcNode* parsed, uint32_t wantedID)>;
// tcNode::CheckXML, showing visit each element node parsed. Given a lack,
// an element type or field the structure lacks is noted there instead of
// counted as an error, and an element of a type it lacks is read as one of
// a type that takes text and any child: the count and problem are those of
// the parse once the structure holds what the lack names, and visit is
// shown the known nodes inside the new ones too.
int tCheckNodeXML(const tcNode* node, const std::wstring& text, tcDocument* doc, tsXMLParseProblem* problem,
                  const tParsedNodeVisit& visit, tsStructureLack* lack = nullptr);
