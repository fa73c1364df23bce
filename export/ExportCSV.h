#pragma once
// CSV export of the current section: one row per paragraph of the formatted
// output, one field per value the formatted traversal writes. Fields follow
// RFC 4180: a field holding a comma, a double quote or a line break is
// quoted, its double quotes doubled. Rows end with a line feed; there is no
// header row.
#include <string>

#include "fendcore/io/IO.h"
#include "fendcore/render/Render.h"

class CCSVGenerator : public tcOutputGenerator {
 public:
  void Header(const std::wstring&, bool) override {}
  void Footer() override {}
  void ArticleBegin(const tcNode*) override {}
  // An entry without paragraph styles still ends its row.
  void ArticleEnd() override { EndRow(); }
  void ParagraphBegin(const tcStyle&) override { EndRow(); }
  void ParagraphEnd() override { EndRow(); }
  void BeginStyle(const tcStyle&) override {}
  void EndStyle(const tcStyle&) override {}
  void HighlightBegin(const tsHighlight&) override {}
  void HighlightEnd() override {}
  // One field.
  void Text(const std::wstring& s) override;

  int GetFieldCount() const { return m_nFields; }

 private:
  // Ends the current row when it holds a field.
  void EndRow();
  int m_nFields = 0;
};

// The formatted traversal with grouping and style texts switched off; empty
// values stay as empty fields; the export data options pick the entries.
class CCSV : public tcExportFormatted {
 public:
  void BeginGroup(const tcElement*, const tcStyle*) override {}
  void InGroup(const tcElement*, const tcStyle*) override {}
  void EndGroup(const tcElement*, const tcStyle*) override {}
  void StyleBegin(const tcStyle*, int) override {}
  void StyleEnd(const tcStyle*) override {}
  void WriteAttribute(const tcNode* node, const tcAttribute* a) override;
  bool IncludeArticle(const tcEntry* entry) override;
};

class CExporterCSV : public tcIO {
 public:
  CExporterCSV() = default;
  ~CExporterCSV() override = default;
  int OpenDatasource(const std::wstring&) override { return 1; }
  std::wstring GetDatasource() const override { return m_sFileName; }
  // Writes the current section; 0 when written, -1 when the file cannot be made.
  int ExportDictionary(const std::wstring& path, const SExportOptions& options, tcProgress* progress) override;

 private:
  std::wstring m_sFileName;
};

// The one CSV field for a text.
std::string tCSVField(const std::wstring& text);

// The registry's factory and file chooser of the "exportcsv" IO type.
tcIO* tAllocExporterCSV();
bool tSelectExportCSVFile(wchar_t* buffer);
// The suggested file name "<document> - <section>.csv".
std::wstring tExportCSVDefaultFileName(tcDocument* doc, int section);
