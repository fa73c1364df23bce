#pragma once
// CSV export. A termbase or dictionary section is written one row per
// entry under a header row. Each column holds one field of the entry: a
// value of an attribute, or the text of an element; the header names it by
// its field description, the element path from the entry element with the
// attribute last ("Entry::en::Term", "Entry::en::tig::termNote::type",
// "Entry::descrip" for a text), as the CSV import dialog lists the fields.
// A field met several times in an entry (two English terms, their notes)
// gets a column per occurrence, under the same name, next to the columns of
// the node it belongs to; the CSV importer, creating entries with empty
// values skipped, rebuilds the same nodes from such a file.
//
// A TMX or XLIFF document is written one row per translation unit ("tu",
// "trans-unit" outside the file headers): its attributes, and the text of
// each segment, source, target, note or property, columns named by the
// path from the unit with the language in brackets ("tu::tuv[de]::seg").
//
// Values are written as plain text: the percent markup of the document
// becomes the characters it stands for ("%%" a "%", "%n" a line break);
// inline style codes are not carried, nor inline elements beyond their
// text (the export warns, counting the texts). Fields follow RFC 4180 (a field
// holding a comma, a double quote or a line break is quoted, its double
// quotes doubled); rows end with a line feed. Time stamps, the homonym
// number and fixed values are not written. Unless the options say
// otherwise, a cell that starts like a spreadsheet formula gets a leading
// "'" (tCSVGuardFormula, fendcore/base/StrUtil.h).
#include <string>

#include "fendcore/io/IO.h"
#include "fendcore/render/Render.h"

class tcDocument;

class tcExporterCSV : public tcIO {
 public:
  tcExporterCSV() = default;
  ~tcExporterCSV() override = default;
  int OpenDatasource(const std::wstring&) override { return 1; }
  std::wstring GetDatasource() const override { return m_sFileName; }
  // Writes the current section (for TMX and XLIFF, the whole document); 0
  // when written, -1 when the file cannot be made.
  int ExportDictionary(const std::wstring& path, const SExportOptions& options, tcProgress* progress) override;

 private:
  std::wstring m_sFileName;
};

// What plain text cells could not carry, counted: texts holding inline
// elements (a segment's codes, a field's markup), written as their text
// alone, and texts holding inline style codes, written without them.
struct tsCSVLosses {
  int inlineTexts = 0;
  int styledTexts = 0;
};
// The save warning that says so (empty when nothing was lost).
std::wstring tCSVLossesText(const tsCSVLosses& losses);

// The CSV text (UTF-8) of a section of a document as described above;
// losses, when given, counts what the cells could not carry (the export
// warns with tCSVLossesText).
std::string tGenerateCSV(tcDocument& doc, int section, const SExportOptions& options, tsCSVLosses* losses = nullptr);

// The one CSV field for a text.
std::string tCSVField(const std::wstring& text);

// The registry's factory and file chooser of the "exportcsv" IO type.
tcIO* tAllocExporterCSV();
bool tSelectExportCSVFile(wchar_t* buffer);
// The suggested file name "<document> - <section>.csv".
std::wstring tExportCSVDefaultFileName(tcDocument* doc, int section);
