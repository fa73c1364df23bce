#pragma once
// The header that opens every HTML page the program writes: document type,
// direction, character set, shared scripts, title, styles and body colours.
#include <string>
#include <vector>

class tcStyles;

// Appends the page header to page (UTF-8). Title, body attributes, colours
// (six hex digits, no "#") and extra styles may be null; headLines (complete
// head elements, written in order) may be null. Missing colours come from the
// open document's current styles, or black on white without a document.
// Callers append the body and close the page with "</body></html>".
void tHTMLPageHeader(std::string& page, const char* title, bool rtl, const char* bodyAttributes,
                     const char* textColour, const char* backgroundColour, const char* extraStyles,
                     const std::vector<std::string>* headLines);

// The same, with the styles that supply missing colours given explicitly
// (null: black on white).
void tHTMLPageHeaderWithStyles(std::string& page, const char* title, bool rtl, const char* bodyAttributes,
                               const char* textColour, const char* backgroundColour, const char* extraStyles,
                               const std::vector<std::string>* headLines, const tcStyles* styles);
