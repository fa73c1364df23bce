#pragma once
// The header that opens every HTML page the program writes: document type,
// direction, character set, shared scripts, title, styles and body colours.
#include <string>
#include <vector>

class tcStyles;

// Appends the page header to page (UTF-8). The title is plain text, escaped
// here (null: the program's name). Body attributes, colours
// (six hex digits, no "#") and extra styles may be null; headLines (complete
// head elements, written in order) may be null. Missing colours come from the
// styles given (the current style set of the document the page shows), or
// black on white without them. Callers append the body and close the page
// with "</body></html>".
void tHTMLPageHeader(std::string& page, const char* title, bool rtl, const char* bodyAttributes,
                     const char* textColour, const char* backgroundColour, const char* extraStyles,
                     const std::vector<std::string>* headLines, const tcStyles* styles);

// The file: URL of a local path (UTF-8), for scripts and stylesheets.
std::string tCreateLocalFileURL2(const std::wstring& path);

// Adds one head line for a stylesheet file: its text inside a style block
// when the file exists and reads, else a link element to its URL.
void tHTMLInlineStylesheet(const std::wstring& path, std::vector<std::string>& headLines);

// What keeps a results page inside a narrow view. The web view breaks a
// text without blanks (a path, an address) within the word where a line
// has no room for it, and a block opened by kHTMLScrollsSideways (closed by
// "</div>") scrolls sideways by itself when what it holds (a table as wide
// as its widest word) is wider than the view. wxHtmlWindow reads neither
// and scrolls the whole page sideways instead.
inline constexpr const char* kHTMLBreakLongWords = "overflow-wrap:break-word;";
inline constexpr const char* kHTMLScrollsSideways = "<div style=\"overflow-x:auto;\">";
