#pragma once
// What the CSV import dialog offers and remembers, without a window: the
// source field names of a structure, the row text of an assigned column and
// the column defaults file "ImportCSVDefaults.txt".
#include <string>
#include <vector>

#include "import/CSVLines.h"

class tcDocument;
class tcElement;
class tiReportMessages;

// Adds the field descriptions reachable from element (recursively over
// its child elements, never entering an element already on the path): the
// path to a cross-reference element, then "path::attribute" for each
// attribute in structure order.
void CSVBuildFieldsList(std::vector<tcElement*>& path, tcElement* element, std::vector<std::wstring>& names);
// "(nothing)" (the translation of IMPORTCSV_NOTHING), "{Entry ID}", then
// the descriptions from the entry element.
std::vector<std::wstring> tCSVSourceFieldNames(tcDocument* doc);

// The column's description, with " [Always create children: On]" when
// its own flag is on.
std::wstring tCSVColumnRowText(const tsCSVColumn& column);

// Where the defaults are read from: the application folder's file when it
// is there, else the one in the personal documents folder (which is also
// where they are written).
std::wstring tCSVDefaultsReadPath();
std::wstring tCSVDefaultsWritePath();
// One column a line: a line naming a source field adopts it, any other
// line becomes the first source name; flags are not stored. Empty lines are
// skipped. Nothing when the file cannot be read.
std::vector<tsCSVColumn> tLoadCSVDefaults(const std::wstring& path, const std::vector<std::wstring>& sourceNames);
// Written whole through the atomic write; false when the file cannot be
// written (nothing is written then, and messages get a warning that names
// the file and why). A file replaced that had other names (hard links) is
// told of through messages.
bool tSaveCSVDefaults(const std::wstring& path, const std::vector<tsCSVColumn>& columns, tiReportMessages& messages);
