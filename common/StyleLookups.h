#pragma once
// Small questions about a document's structure and styles: IO flags, the
// parent element type, style colours and fonts with their fall-backs (on
// the structure the style set belongs to), and adding an element type with
// a default style.
#include <cstdint>
#include <string>

class tcIO;
class tcStyles;
class tcDocument;
class tcDTD;
class tcElement;

// The IO registry's flag mask for the IO's type; 0 for no IO.
int GetIOFlags(const tcIO* io);
// The first element type (structure order) that lists the type among its
// children; -1 for element type 2, an unknown type, none, or no structure.
int GetParentID(const tcDTD* dtd, int elementID);
// The text (or background) colour of that one style when it has exactly
// six characters, else empty. attributeID < 0: the element's own style.
std::string GetStyleColourHelper(const tcStyles* set, int elementID, int attributeID, bool textColour);
// With fall-backs: the element's own style, the ancestors (same attribute
// ID, at most 10 steps), element type 4, then the default.
std::string GetStyleColour(const tcStyles* set, int elementID, int attributeID, const std::string& def,
                           bool textColour);
// Font name (UTF-8) of that one style when it is installed, else empty.
std::string GetStyleFontHelper(const tcStyles* set, int elementID, int attributeID);
// With fall-backs: the element's style, element type 4, then "Arial".
std::string GetStyleFont(const tcStyles* set, int elementID, int attributeID);
// The element type of that name, created (with a default style) when missing.
tcElement* tAddElement(tcDocument* doc, const std::wstring& name, bool notify);
