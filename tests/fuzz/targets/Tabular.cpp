// Fuzz targets of the tabular importers: spreadsheet (.xlsx) parts, CSV and
// CEDICT.
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <memory>

#include "FuzzTarget.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "import/ImportCEDICT.h"
#include "import/ImportCSV.h"
#include "import/WorkbookToCSV.h"
#include "tests/import/tabular/ImportTestDoc.h"

namespace {

// Each target puts the fuzzer's bytes into a temporary file and runs a converter or importer over
// that file, so the code under test reads from disk. The outcome is not examined: refusing
// malformed input is fine, and a run counts as bad only when the called code crashes, hangs or
// trips a check of its own. The spreadsheet target wraps the bytes in a zip archive first, while
// the CSV and CEDICT targets write them as they are and attach a document before opening the file.
// Each seeds block returns starting inputs, written inline or taken from the test data directory.
std::string Fixture(const char* name) {
  return testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/import/" + name);
}

}  // namespace

// The input is every XML part of a one-sheet workbook at once: the workbook,
// its relations, the shared strings, the styles and the sheet, so that each
// part's reader sees it.
NOMYRA_FUZZ_TARGET(Spreadsheet) {
  const std::string path = tFuzzTempFile("book.xlsx");
  {
    // The inner scope matters: the zip stream is destroyed before the file stream beneath it,
    // which writes the archive's directory and then closes the file. Without it the converter
    // would open an unfinished archive.
    wxFFileOutputStream file(path);
    wxZipOutputStream zip(file);
    // Built from pointer and size, so zero bytes in the input are kept.
    const std::string part(reinterpret_cast<const char*>(data), size);
    // The workbook and its relations stay fixed, so the sheet can be found whatever the input:
    // r:id "rId1" leads to the relationship of that Id, whose target is the sheet part written
    // below.
    const char* workbook =
        "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const char* rels = "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    // The same bytes serve as shared strings, styles and sheet, so a seed that suits one part is
    // also unexpected XML for the other two. The fixed texts are wrapped in std::string because a
    // braced list needs one type for all its pairs.
    for (const auto& p : {std::make_pair("xl/workbook.xml", std::string(workbook)),
                          std::make_pair("xl/_rels/workbook.xml.rels", std::string(rels)),
                          std::make_pair("xl/sharedStrings.xml", part), std::make_pair("xl/styles.xml", part),
                          std::make_pair("xl/worksheets/sheet1.xml", part)}) {
      // Starting an entry also closes the one before it.
      zip.PutNextEntry(p.first);
      zip.Write(p.second.data(), p.second.size());
    }
  }
  const std::string out = tFuzzTempFile("book.csv");
  FILE* f = tCreateUTF8TextFile(tFromUTF8(out));
  // Without an output file there is nothing to convert into, so the input is skipped.
  if (!f) return;
  // Receives the converter's message, which is not read, since most mutated inputs are expected to
  // fail.
  std::wstring error;
  tConvertWorkbookToCSV(tFromUTF8(path), f, &error);
  tCloseTextFile(f);
}
NOMYRA_FUZZ_SEEDS(Spreadsheet) {
  // Every seed is the XML of a single part, because the target copies it into three. With the
  // sheet seed, for example, A1 asks for shared string 0 while the shared strings part holds that
  // same sheet and no <si> at all.
  std::vector<std::string> seeds = {"<sst><si><t>house</t></si><si><r><t>pa</t></r><rPh><t>x</t></rPh></si></sst>",
          "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>3.5</v></c>"
          "<c r=\"C1\" t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData></worksheet>",
          "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
          "<cellXfs><xf numFmtId=\"164\"/></cellXfs></styleSheet>",
          "<!DOCTYPE sst [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><sst><si><t>&x;</t></si></sst>",
          // The parts as a spreadsheet program writes them: its namespaces,
          // counts, rich runs with their properties, phonetic runs, shared
          // formulas with their cached values, the cell types and the date
          // formats of its styles.
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
          "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"5\" uniqueCount=\"4\">"
          "<si><t>house</t></si><si><r><rPr><b/><sz val=\"11\"/><color theme=\"1\"/><rFont val=\"Calibri\"/>"
          "<family val=\"2\"/><scheme val=\"minor\"/></rPr><t xml:space=\"preserve\">pear, </t></r><r><rPr>"
          "<i/><sz val=\"11\"/></rPr><t>green</t></r></si><si><t>\xE6\xBC\xA2\xE5\xAD\x97</t><rPh sb=\"0\" eb=\"2\">"
          "<t>\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98</t></rPh><phoneticPr fontId=\"1\" type=\"noConversion\"/></si>"
          "<si><t xml:space=\"preserve\"> a_x000D_\nb </t></si></sst>",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
          "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
          "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"x14ac\" "
          "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\"><dimension ref=\"A1:D4\"/>"
          "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
          "<sheetFormatPr defaultRowHeight=\"15\" x14ac:dyDescent=\"0.25\"/><cols><col min=\"1\" max=\"1\" "
          "width=\"12.7109375\" customWidth=\"1\"/></cols><sheetData>"
          "<row r=\"1\" spans=\"1:4\" x14ac:dyDescent=\"0.25\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\">"
          "<v>44927.5</v></c><c r=\"C1\" t=\"b\"><v>1</v></c><c r=\"D1\" t=\"e\"><v>#DIV/0!</v></c></row>"
          "<row r=\"2\" spans=\"1:4\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"str\"><f t=\"shared\" "
          "ref=\"B2:B3\" si=\"0\">A2&amp;\"!\"</f><v>pear, green!</v></c><c r=\"C2\" s=\"2\"><v>1.5E-3</v></c></row>"
          "<row r=\"4\" ht=\"30\" customHeight=\"1\"><c r=\"A4\" t=\"s\"><v>2</v></c><c r=\"B4\" t=\"str\">"
          "<f t=\"shared\" si=\"0\"/><v>x</v></c><c r=\"D4\" t=\"d\"><v>2024-03-05T14:30:00</v></c></row>"
          "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"C4:D4\"/></mergeCells><pageMargins left=\"0.7\" "
          "right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
          "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"2\">"
          "<numFmt numFmtId=\"164\" formatCode=\"[$-409]d\\-mmm\\-yy;@\"/><numFmt numFmtId=\"165\" "
          "formatCode=\"0.00%;[Red]\\-0.00%\"/></numFmts><cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" "
          "fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"22\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
          "xfId=\"0\" applyNumberFormat=\"1\"/><xf numFmtId=\"165\" fontId=\"0\" applyNumberFormat=\"1\"/>"
          "<xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>"};
  // The sheet and the styles of the test workbook, as its writer made them.
  wxFFileInputStream file(std::string(NOMYRA_TESTDATA_DIR) + "/import/book.xlsx");
  wxZipInputStream zip(file);
  // The caller owns each entry. The unique_ptr frees it after its turn, and the null returned
  // after the last entry ends the loop.
  while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()}) {
    // An entry can be skipped unread, as asking for the next one moves past its data.
    if (entry->GetName() != "xl/worksheets/sheet1.xml" && entry->GetName() != "xl/styles.xml") continue;
    std::string bytes;
    // Parts may be larger than the buffer, so each read appends just the count LastRead reports.
    // The buffer has no terminating zero, and a read of 0 bytes marks the end of the entry.
    char buffer[4096];
    while (zip.Read(buffer, sizeof buffer).LastRead() > 0) bytes.append(buffer, zip.LastRead());
    seeds.push_back(bytes);
  }
  return seeds;
}

NOMYRA_FUZZ_TARGET(CSV) {
  // The target runs many times in one process, and the static's initialiser runs on the first call
  // only. The comma expression supplies the value true to initialise it with.
  static bool once = (importtest::LoadEnglishCatalog(), true);
  (void)once;
  // Declared ahead of the document and the importer, so it is destroyed after both and covers the
  // whole run.
  importtest::ScopedConfirm yes(true);
  const std::string path = tFuzzTempFile("in.csv");
  tFuzzWriteFile(path, data, size);
  std::unique_ptr<tcDocument> doc = importtest::MakeDictionary();
  tcImporterCSV io;
  // The document is attached before the file is opened and detached before either object is
  // destroyed.
  io.AttachDoc(doc.get());
  tsCSVImportSettings settings;
  settings.bSplitIntoFields = true;
  // The columns are fixed, in file order: "pear,a fruit,poire" gives pear to the lemma sign, "a
  // fruit" to the definition and poire to TE. Mutated rows with fewer or more than three fields
  // therefore meet the same mapping.
  for (const wchar_t* spec : {L"Lemma::LemmaSign", L"Lemma::Sense::Definition::Definition", L"Lemma::Sense::TE::TE"})
    settings.aColumns.push_back({spec, 0});
  io.OpenDatasource(tFromUTF8(path));
  // Comma and double quote match the seeds' syntax.
  io.RunImport(settings, L",", L"\"");
  io.DetachDoc();
}
NOMYRA_FUZZ_SEEDS(CSV) {
  // The second seed has a comma inside quotes, doubled quotes that stand for one, a blank line and
  // a row of three empty fields. The third starts cells with characters that spreadsheet programs
  // may take for a formula, and mixes line endings.
  return {"pear,a fruit,poire\napple,a fruit,pomme\n", "\"a, b\",\"say \"\"hi\"\"\",x\n\n,,\n",
          "=cmd,+1,-2\n'@x,y,z\r\n"};
}

NOMYRA_FUZZ_TARGET(CEDICT) {
  const std::string path = tFuzzTempFile("dict.u8");
  tFuzzWriteFile(path, data, size);
  tcDocument doc;
  tcImporterCEDICT io;
  io.AttachDoc(&doc);
  io.OpenDatasource(tFromUTF8(path));
  // LoadDictionary takes a counter, whose value is not used afterwards.
  int progress = 0;
  io.LoadDictionary(progress);
  io.DetachDoc();
}
NOMYRA_FUZZ_SEEDS(CEDICT) { return {Fixture("cedict_excerpt.u8")}; }
