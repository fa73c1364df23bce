#pragma once
// CSV export ("exportcsv") of the current section of the open document: one
// row per paragraph of the formatted output (a TMX or XLIFF document: one
// row per translation unit, see tGenerateCSV), one field per piece of text
// the formatted traversal writes (an attribute value, a text node), in the
// order and with the paragraphs the current style set gives. There is no
// header row; style texts, group texts and separators are not written; an
// attribute that is there but whose value is empty is an empty field in its
// place. A paragraph that writes no field makes no row; an entry ends its
// row also without paragraph styles. Rows end with a line feed.
//
// Fields are quoted when they hold a comma or a double quote (which are
// doubled), and also when they hold a line feed or a carriage return, so a
// reader keeps the row together. Values are plain text: the percent markup
// becomes the characters it stands for ("%%" a "%", "%n" a line break);
// inline style codes are not carried (the export warns, counting the
// texts). Unless the options say otherwise, a field that starts like a
// spreadsheet formula gets a leading "'" (tCSVGuardFormula,
// fendcore/base/StrUtil.h).
#include <string>

#include "fendcore/io/IO.h"
#include "fendcore/render/Render.h"

class tcDocument;
class tiReporter;

// What plain text fields could not carry, counted: texts holding inline
// style codes, written without them.
struct tsCSVLosses {
  int styledTexts = 0;
};
// The save warning that says so (empty when nothing was lost).
std::wstring tCSVLossesText(const tsCSVLosses& losses);

// Turns the traversal's output into CSV text: a field per text, a row per
// paragraph.
class tcCSVGenerator : public tcOutputGenerator {
 public:
  explicit tcCSVGenerator(const SExportOptions& options, tsCSVLosses& losses)
      : m_bFormulaGuard(options.bCSVFormulaGuard), m_Losses(losses) {}
  void Header(const std::wstring&, bool) override {}
  void Footer() override { EndRow(); }
  void ArticleBegin(const tcNode*) override {}
  // An entry without paragraph styles still ends its row.
  void ArticleEnd() override { EndRow(); }
  void ParagraphBegin(const tcStyle&) override { EndRow(); }
  void ParagraphEnd() override { EndRow(); }
  void BeginStyle(const tcStyle&) override {}
  void EndStyle(const tcStyle&) override {}
  void HighlightBegin(const tsHighlight&) override {}
  void HighlightEnd() override {}
  // A field's cells hold its texts as its style places them: a TBX code's
  // marker belongs to the page, not to the data.
  bool ShowsCodeMarkers() const override { return false; }
  // One field (document text in the percent markup).
  void Text(const std::wstring& s) override;
  // Markup of other outputs has no place in a CSV file.
  void WriteStr(const std::string&) override {}
  // An empty field.
  void EmptyField();
  // Ends the current row when it holds a field.
  void EndRow();
  // The texts written between JoinBegin and JoinEnd for one owner (an
  // element holding text beside inline elements) are one field: the value
  // with its inline parts, not a field per piece. Joins within a join
  // belong to the outer one; another owner, a row's end or a text outside
  // the join ends the field.
  void JoinBegin(const void* owner);
  void JoinEnd() { --m_nJoinDepth; }

 private:
  void Field(const std::wstring& plain);
  void WriteField(const std::wstring& plain);
  void FlushJoined();
  bool m_bFormulaGuard;
  tsCSVLosses& m_Losses;
  int m_nFields = 0;  // written in the current row
  const void* m_pJoinOwner = nullptr;
  int m_nJoinDepth = 0;
  bool m_bJoined = false;  // a joined field is pending
  std::wstring m_sJoined;
};

// The formatted traversal with grouping and style texts switched off;
// attribute values that are there but empty stay as empty fields; the
// export data options pick the entries.
class tcCSV : public tcExportFormatted {
 public:
  void BeginGroup(const tcElement*, const tcStyle*) override {}
  void InGroup(const tcElement*, const tcStyle*) override {}
  void EndGroup(const tcElement*, const tcStyle*) override {}
  void StyleBegin(const tcStyle*, int) override {}
  void StyleEnd(const tcStyle*) override {}
  void WriteAttribute(const tcNode* node, const tcAttribute* a) override;
  // A text or inline element of an element holding text is part of that
  // element's one field.
  void WriteElement(const tcNode* node, const tcStyle* style, int flags, int depth) override;
  bool IncludeArticle(const tcEntry* entry) override;
};

class tcExporterCSV : public tcIO {
 public:
  tcExporterCSV() = default;
  ~tcExporterCSV() override = default;
  int OpenDatasource(const std::wstring&) override { return 1; }
  std::wstring GetDatasource() const override { return m_sFileName; }
  // Writes the current section; 0 when written, -1 when the file cannot be
  // made.
  int ExportDictionary(const std::wstring& path, const SExportOptions& options, tcProgress* progress) override;

 private:
  std::wstring m_sFileName;
};

// The CSV text (UTF-8) of one section of a document as described above;
// losses, when given, counts what the fields could not carry. A TMX or
// XLIFF document, whose one section holds its units, gives a row per
// translation unit (the rows of its entry list): a memory's segment in each
// of its languages (a column each, in the order the languages first come;
// empty where a unit has none), an XLIFF unit's source and target; then
// the unit's notes, in a last column when any unit has notes.
std::string tGenerateCSV(tcDocument& doc, int section, const SExportOptions& options, tsCSVLosses* losses = nullptr);

// The one CSV field for a text (quoted for a comma, a double quote, a line
// feed or a carriage return).
std::string tCSVField(const std::wstring& text);

// The registry's factory and file chooser of the "exportcsv" IO type; the
// chooser proposes the name of doc's selected section (doc: the document
// exported).
tcIO* tAllocExporterCSV();
bool tSelectExportCSVFile(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);
// The same, proposing the name of the section handed in (the window's the
// export runs from; the first when the document lacks it).
bool tSelectExportCSVSectionFile(const tcDocument* doc, int section, tiReporter& reporter, wchar_t* buffer);
// The suggested file name "<document> - <section>.csv".
std::wstring tExportCSVDefaultFileName(const tcDocument* doc, int section);
