#pragma once
// The structure markup needs on its way into a document. While the quick
// settings' switch is on (tsCoreSwitches::bParseAutoCreateElements), a
// user's parse of markup into the document (the XML editor's text, a
// script's markup, a tool's reparse of texts) first gives the document's
// structure the element types and fields the markup names and the
// structure lacks, each where the parse needs it (a child of the type its
// element stands in, taking text where it holds text), instead of leaving
// their elements and fields error nodes. They are made only for a user
// with the right to edit the structure, and only where the markup, parsed
// through them, keeps to what a parse is held to (no field the user may
// not edit, no node where the tree has no place for it); else the user is
// told why, and the parse makes the error nodes it makes with the switch
// off. A made type or field is one of the structure as any other: saved
// with the document, and written to a database by a save of a user with
// that right.
#include <string>

#include "fendcore/model/Node.h"
#include "fendcore/model/NodeXMLCheck.h"

class tcDocument;
class tiReportMessages;

// What markup parsed as node's content from firstChild on needs of the
// structure and does not find there, and whether it may be made.
struct tsMarkupStructure {
  // Nothing while the switch is off.
  tsStructureLack lack;
  // The parse's errors besides those of the lack, the first of them.
  int errors = 0;
  tsXMLParseProblem problem;
  // Why the lack is not made, in a sentence; empty when it may be.
  std::wstring refusal;
  bool Needed() const { return !lack.Empty(); }
  bool MayBeMade() const { return Needed() && refusal.empty(); }
};
tsMarkupStructure tMarkupStructureOf(const tcNode* node, tcDocument* doc, int firstChild, const std::wstring& markup);

// Makes in the document's structure what tMarkupStructureOf finds needed
// and allowed, and tells the document's windows the structure changed;
// where it is needed and refused, tells reporter the refusal and makes
// nothing. What the structure has no free number left for (a type of the
// highest number there is ends the numbering) is not made, and reporter
// is told which. True when something was made.
bool tMakeMarkupStructure(const tcNode* node, tcDocument* doc, int firstChild, const std::wstring& markup,
                          tiReportMessages& reporter);
