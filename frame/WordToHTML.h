#pragma once
// The word-processor conversion check of the Tools menu ("WORD2HTML"): the
// document "word2html/test.docx" below the developer test root becomes
// "word2html/test.html" beside it, with bold, italic, underline and
// paragraphs kept as HTML tags.
#include <string>

// Converts below root (ending with "/"); a missing or unreadable document is
// a visible warning naming the path, and nothing is written then. Returns
// whether the file was written.
bool tWord2HTML(const std::wstring& root);

// The menu's handler: tWord2HTML below the developer test root.
void tTestWord2HTML();
