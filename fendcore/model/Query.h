#pragma once
// A small XPath subset over node trees, and the xml:lang helpers.
//
// Steps are separated by "/"; a leading "/" starts at the node itself.
//   ""  or "/"      the node's own text
//   "text()"        the text of the current nodes
//   "@name"         an attribute's display value (last step only)
//   "name"          child elements of that name; "name[n]" the n-th (1-based)
//   "*"             every child element; "*[n]" the n-th
//   "." / ".."      the node itself / its parent
// An unknown or malformed step gives an empty result.
#include <functional>
#include <string>
#include <vector>

class tcNode;
class tcElement;
class tcAttribute;

// The nodes a path selects, each once (attribute and text() steps select the nodes
// that carry them). False when the path is malformed.
bool tQueryNodes(const tcNode* node, const std::wstring& query, std::vector<tcNode*>& out);
// The text a path gives: the first selected node's text, or the attribute
// value. Empty when nothing matches.
// With hidden, a node whose attribute hidden(node, attribute) keeps from the
// caller (a field the user at work may not see) counts as not holding it.
using tQueryFieldHidden = std::function<bool(const tcNode*, const tcAttribute*)>;
std::wstring tQuery(const tcNode* node, const std::wstring& query, const tQueryFieldHidden& hidden = {});
// tQuery as the user at work in the node's document may see it
// (tQueryHiddenFromUser): what a window, a page or a tool tells him.
std::wstring tQueryS(const tcNode* node, const std::wstring& query);

// The "xml:lang" attribute of an element type (null when none).
tcAttribute* tGetXMLLangAttr(const tcElement* e);
// The node's own xml:lang value.
std::wstring tGetXMLLang(const tcNode* node);
// The nearest xml:lang value at or above the node.
std::wstring tGetInheritedXMLLang(const tcNode* node);
