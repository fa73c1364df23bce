#pragma once
// The filter-expression language: what tcFilter::GetFilterString writes and
// tParseFilterExpression reads back.
//
//   expr    := combinator | leaf-label (the whole text)
//   combinator := ("AND" | "OR" | "SAMENODE" | "NOT") "(" [operand {"," operand}] ")"
//   operand := combinator | quoted
//   quoted  := '"' { any character, with \" and \\ escaped } '"'
// NOT takes at most one operand; NOT() passes everything.
#include <functional>
#include <string>
#include <vector>

class tcFilter;
class tcDocument;

// A filter as an operand: combinators as they are, other filters quoted.
std::wstring tFilterOperandString(tcFilter* f);
std::wstring tQuoteFilterLabel(const std::wstring& label);

// The argument of a leaf label "[<prefix><argument>]"; false when the label
// has another form.
bool tFilterLabelArgument(const std::wstring& label, const std::wstring& prefix, std::wstring& arg);

typedef std::function<tcFilter*(const std::wstring& label)> tFilterLabelResolver;

// Parses an expression. Every filter made is appended to created (the
// caller owns them); on error nothing is appended, the result is null and
// error (when given) says why.
tcFilter* tParseFilterExpression(const std::wstring& text, const tFilterLabelResolver& resolve,
                                 std::vector<tcFilter*>& created, std::wstring* error = nullptr);
// The same with the core's leaf labels for a document.
tcFilter* tParseFilterExpression(const std::wstring& text, tcDocument* doc, std::vector<tcFilter*>& created,
                                 std::wstring* error = nullptr);
