#pragma once
// Entries as structured JSON: the selected entry copied to the clipboard,
// one JSON file parsed into the first section, or several files each into a
// section of its own (made as needed and named after the file).
#include <string>
#include <vector>

class tcDocument;

// The section name a file gives: its name without folder, up to its last
// "."; "" when that leaves nothing (the section keeps its name).
std::wstring tJSONSectionName(const std::wstring& path);
// Parses each file into section start, start + 1, ..., naming the section
// after the file; past the last section a file fills a new one. A file that
// fails leaves the sections as they were and the index where it was, and is
// told, with its name, through the reporter once all are done. Returns the
// number of files parsed.
int tImportJSONFiles(tcDocument* doc, const std::vector<std::wstring>& paths, int start);

// Tools menu: "Copy entry as JSON (structured)", "Import JSON [beta]",
// "Import JSON BATCH each file into new section [beta]". The imports
// answer whether they imported anything: false when no document is open,
// the file chooser was cancelled or no file could be parsed.
void Tool_CopyEntryAsJSON(tcDocument* doc);
bool tImportJSON(tcDocument* doc);
bool tImportJSON_Batch(tcDocument* doc);
