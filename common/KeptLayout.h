#pragma once
// What an interchange file (TBX, TMX, XLIFF) had between the tags of the
// elements that hold no text, kept on the nodes (import/XMLLayout.h keeps
// the runs of white space by place; a node keeps one that is not its
// place's): the comments, processing instructions and white space before
// an element among its parent's children and at the end of an element's
// children, as the file wrote them. The writers put them back there.
//
// A subtree brought in from another file (the compare window's Add,
// Replace and Merge of a translation unit) keeps the runs of that file,
// which say how it stood among that file's places; laid out as a unit of
// this file (tLayOutAs), it is written as this file's units are.
#include <string>
#include <vector>

class tcDocument;
class tcElement;
class tcNode;

extern const wchar_t* const kXMLMarkupBeforeAttribute;  // "nomyra-markup-before"
extern const wchar_t* const kXMLMarkupEndAttribute;     // "nomyra-markup-end"
// What a node keeps where its file had no white space at all (a kept
// markup attribute cannot be empty): "-", which no markup as written is.
extern const wchar_t* const kXMLNoLayoutMark;

// The runs of white space alone (or kXMLNoLayoutMark) a subtree keeps
// before its elements and at their ends, as stored ("" where it keeps
// none, or comments or instructions), by element name and rank.
struct tsKeptLayout {
  std::wstring name;
  std::wstring before, end;
  std::vector<tsKeptLayout> children;  // of the element children
};
tsKeptLayout tKeptLayoutOf(const tcNode& node);
// Lays out node's element descendants and node's end as layout: each
// element child as the one of its name at its rank among those of its name
// in layout (else the last of its name), its run before it and its end that
// one's; where layout has none or keeps none, the child keeps none (the
// writer writes its place's). Comments and instructions kept stay where
// they are; node's own run before it is left as it is.
void tLayOutAs(tcDocument* doc, tcNode& node, const tsKeptLayout& layout);
// What a subtree keeps before its elements and at their ends, as stored:
// the runs of white space and the comments and instructions as well.
tsKeptLayout tKeptMarkupOf(const tcNode& node);
// Gives node (a subtree put in place of the one markup was taken of) the
// markup kept: node its run before it and its end as they were, each
// element descendant the one of its name at its rank in markup, comments
// and all, and else the run of the last of its name (none kept: the writer
// writes its place's); what node held of its own before is dropped. The
// comments and instructions kept before an element markup has and node
// has not are kept at the end of its parent, so none is lost.
void tPutKeptMarkup(tcDocument* doc, tcNode& node, const tsKeptLayout& markup);
// node's own run before it and end given as markup keeps them, comments and
// all (its descendants left as they are).
void tPutOwnKeptMarkup(tcDocument* doc, tcNode& node, const tsKeptLayout& markup);
// The run before node as stored ("" where none, or comments kept there),
// and node given it (null: none kept; comments kept stay).
std::wstring tKeptRunBefore(const tcNode& node);
void tSetKeptRunBefore(tcDocument* doc, tcNode& node, const std::wstring& run);
