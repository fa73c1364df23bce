#pragma once
// Plain text of an HTML text: the page as a reader sees it, for comparing
// two renderings of an entry. Tags are dropped (with the contents of
// script, style and head elements), line breaks, paragraphs, list items,
// table rows and block ends become line ends, white space inside a line
// shrinks to one blank, and character references are decoded.
#include <string>

std::wstring tHTMLStringToTextString(const std::wstring& html);
