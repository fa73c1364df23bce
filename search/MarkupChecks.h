#pragma once
// Two content checks of the document error check and the filters built on
// them: the inline markup of a text ("%b ... %b" toggles) and its brackets
// must nest and close; a text must not begin or end with a space or hold
// two spaces in a row. Only text nodes and text (CDATA) attributes are
// looked at. GUI thread only.
#include <string>
#include <vector>

#include "fendcore/filter/Filter.h"

class tcAttribute;
class tcDocument;
class tcNode;

// One markup failure: the node and the attribute whose value failed, or no
// attribute for a text node's own text.
struct SMarkupError {
  tcNode* pNode = nullptr;
  tcAttribute* pAttr = nullptr;
};

// True when the text's toggles (%B %I %b %i %k %l %r %s %u) and brackets
// nest and close; "%%" and "%n" stand for themselves. A null text passes.
bool tCheckMarkupNesting(const std::wstring* text);
bool tCheckMarkupNesting(const std::wstring& text);

// Node visitor: appends the node's failures (its text, its text
// attributes) to errors, a std::vector<SMarkupError>. Always true.
bool ErrCheck_MarkupNesting(tcNode* node, void* errors);

// The text without leading and trailing spaces and with every run of spaces
// cut to one. Only U+0020 counts as a space.
std::wstring tRemoveRedundantWhitespace(const std::wstring& text);
// Whether the node or a node below it holds a text or text attribute value
// with redundant spaces; with fix, those are removed (a fixed attribute's
// value is left and still counts). Attribute fixes are reported to the
// document as node changes.
bool tCheckRedundantWhitespace(tcDocument* doc, tcNode* node, bool fix);

// Passes entries with markup or bracket errors; a highlight per failure.
class tcFilterMarkupOrBracketError : public tcFilter {
 public:
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
};

// Passes entries with redundant spaces; one highlight on the entry.
class tcFilterRedundantWhitespace : public tcFilter {
 public:
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
};
