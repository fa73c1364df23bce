// Fuzz targets of the tabular importers: spreadsheet (.xlsx) parts, CSV and
// CEDICT.
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "FuzzTarget.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "import/ImportCEDICT.h"
#include "import/ImportCSV.h"
#include "import/WorkbookToCSV.h"
#include "tests/import/tabular/ImportTestDoc.h"

namespace {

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
    // The block ends before the conversion opens the path: zip is destroyed first and writes the
    // archive's directory into file, then file closes. Without the block the converter would meet
    // an unfinished archive.
    wxFFileOutputStream file(path);
    wxZipOutputStream zip(file);
    const std::string part(reinterpret_cast<const char*>(data), size);
    const char* workbook =
        "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const char* rels = "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    // The first two parts are fixed and well formed, so the links to the sheet hold whatever the
    // input is: the workbook's r:id rId1 matches the relation that targets worksheets/sheet1.xml.
    for (const auto& p : {std::make_pair("xl/workbook.xml", std::string(workbook)),
                          std::make_pair("xl/_rels/workbook.xml.rels", std::string(rels)),
                          std::make_pair("xl/sharedStrings.xml", part), std::make_pair("xl/styles.xml", part),
                          std::make_pair("xl/worksheets/sheet1.xml", part)}) {
      zip.PutNextEntry(p.first);
      zip.Write(p.second.data(), p.second.size());
    }
  }
  const std::string out = tFuzzTempFile("book.csv");
  FILE* f = tCreateUTF8TextFile(tFromUTF8(out));
  // Without an output file there is nothing to convert into, so the input is skipped.
  if (!f) return;
  std::wstring error;
  tConvertWorkbookToCSV(tFromUTF8(path), f, &error);
  tCloseTextFile(f);
}
NOMYRA_FUZZ_SEEDS(Spreadsheet) {
  // Each of the first three seeds suits one part (shared strings, sheet, styles) and is foreign to
  // the other two it is also written to. The last declares an external entity in a DOCTYPE.
  return {"<sst><si><t>house</t></si><si><r><t>pa</t></r><rPh><t>x</t></rPh></si></sst>",
          "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>3.5</v></c>"
          "<c r=\"C1\" t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData></worksheet>",
          "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
          "<cellXfs><xf numFmtId=\"164\"/></cellXfs></styleSheet>",
          "<!DOCTYPE sst [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><sst><si><t>&x;</t></si></sst>"};
}

NOMYRA_FUZZ_TARGET(CSV) {
  // The static's initializer runs on the first input only; the comma operator drops the call's
  // result and yields true.
  static bool once = (importtest::LoadEnglishCatalog(), true);
  (void)once;
  importtest::ScopedConfirm yes(true);
  const std::string path = tFuzzTempFile("in.csv");
  tFuzzWriteFile(path, data, size);
  std::unique_ptr<tcDocument> doc = importtest::MakeDictionary();
  tcImporterCSV io;
  io.AttachDoc(doc.get());
  tsCSVImportSettings settings;
  settings.bSplitIntoFields = true;
  // Columns map by position: from the seed line pear,a fruit,poire the lemma sign is pear, the
  // definition "a fruit" and the TE poire.
  for (const wchar_t* spec : {L"Lemma::LemmaSign", L"Lemma::Sense::Definition::Definition", L"Lemma::Sense::TE::TE"})
    settings.aColumns.push_back({spec, 0});
  io.OpenDatasource(tFromUTF8(path));
  io.RunImport(settings, L",", L"\"");
  io.DetachDoc();
}
NOMYRA_FUZZ_SEEDS(CSV) {
  // The second seed has a comma inside quotes, doubled quotes, an empty line and a row of empty
  // fields; the third starts fields with =, +, -, ' and @.
  return {"pear,a fruit,poire\napple,a fruit,pomme\n", "\"a, b\",\"say \"\"hi\"\"\",x\n\n,,\n",
          "=cmd,+1,-2\n'@x,y,z\r\n"};
}

NOMYRA_FUZZ_TARGET(CEDICT) {
  const std::string path = tFuzzTempFile("dict.u8");
  tFuzzWriteFile(path, data, size);
  // Declared before the importer, so the document outlives it; the importer is also detached
  // before either is destroyed.
  tcDocument doc;
  tcImporterCEDICT io;
  io.AttachDoc(&doc);
  io.OpenDatasource(tFromUTF8(path));
  int progress = 0;
  io.LoadDictionary(progress);
  io.DetachDoc();
}
NOMYRA_FUZZ_SEEDS(CEDICT) { return {Fixture("cedict_excerpt.u8")}; }
