#pragma once
// The structure editor's copy commands: names of element types, attributes
// and allowed children as text, one per line (CR LF), on the clipboard.
#include <string>

class tcDTD;
class tcElement;

// The element type names in structure order.
std::wstring tGetElementListText(const tcDTD* dtd);
// Each element type name followed by its attribute names, each on a line
// of its own indented by a tab.
std::wstring tGetFullElementListText(const tcDTD* dtd);
// The names of the element type's allowed children in relation order.
std::wstring tGetAllowedChildElementsListText(const tcElement* e);
// The element type's attribute names in order.
std::wstring tGetAttributeListText(const tcElement* e);

// Each puts its text on the clipboard; false when that failed.
bool tCopyElementListToClipboard(const tcDTD* dtd);
bool tCopyFullElementListToClipboard(const tcDTD* dtd);
bool tCopyAllowedChildElementsListToClipboard(const tcElement* e);
bool tCopyAttributeListToClipboard(const tcElement* e);
