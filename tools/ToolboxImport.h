#pragma once
// Toolbox standard-format files (".sf"): "\marker value" lines, lines without
// a marker continuing the field before them, "\ge" starting an entry. The
// reader turns a file into entries; the command logs an analysis of the
// markers (counts per entry, empty and non-empty values, values met).
#include <string>
#include <vector>

class tcDocument;

struct tsToolboxField {
  std::wstring marker;  // without the backslash
  std::wstring value;   // continuation lines joined with "%n"
  int line = 0;         // where the field began (1-based)
};
typedef std::vector<tsToolboxField> tsToolboxEntry;

class tcToolboxImport {
 public:
  // Reads the file into entries (appended). False when it can't be opened.
  bool Import(const std::wstring& path, std::vector<tsToolboxEntry>& entries);
  // What the file held that is not where a Toolbox file has it (a field
  // before the first entry, continuation lines without a field), by line.
  const std::vector<std::wstring>& Problems() const { return m_aProblems; }

 private:
  std::vector<std::wstring> m_aProblems;
};

// The statistics lines the command logs, from "STATS" to "DONE!".
std::vector<std::wstring> tToolboxStatistics(const std::vector<tsToolboxEntry>& entries);

// Tools menu: "Toolbox import [Tlingit]".
void tToolboxImport(tcDocument* doc);
