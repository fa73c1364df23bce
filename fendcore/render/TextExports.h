#pragma once
// Plain-text exports under the names the stress tester and scripts call:
// the formatted text of a whole document in a given style set, and the
// headword list of one section. Both write through the core exporters of
// Render.h and give true when the file was written; an empty path, a missing
// document or section, or a file that can't be written give false.
#include <string>

class tcDocument;
class tcLanguage;
class tcStyles;
struct SExportOptions;

// Every section of the document as formatted plain text; styles null (or
// the document's current set) writes with the current style set.
bool tExportTextFile(tcDocument* doc, const std::wstring& path, const tcStyles* styles, const SExportOptions& options);

// The section's headwords, one per line (UTF-8). The headword list takes
// every entry of the section: the options choose nothing in it.
bool kwExportLemmaSigns(tcLanguage* section, const std::wstring& path, const SExportOptions& options);
