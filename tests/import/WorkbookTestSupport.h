#pragma once
// Small ".xlsx" containers written by the tests: one sheet whose shared
// strings and sheet parts are the texts given.
#include <string>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "support/TestSupport.h"

namespace workbooktest {

const char* const kOneCellSheet =
    "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>";

// An .xlsx container whose shared strings and sheet parts are the given texts.
inline std::string WriteWorkbook(testsupport::TempDir& dir, const std::string& sharedStrings,
                                 const std::string& sheet = kOneCellSheet) {
  const std::string path = dir.file("book.xlsx");
  wxFFileOutputStream file(path);
  wxZipOutputStream zip(file);
  auto put = [&](const char* name, const std::string& text) {
    zip.PutNextEntry(name);
    zip.Write(text.data(), text.size());
  };
  put("xl/workbook.xml",
      "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  put("xl/_rels/workbook.xml.rels",
      "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
  put("xl/sharedStrings.xml", sharedStrings);
  put("xl/worksheets/sheet1.xml", sheet);
  zip.Close();
  file.Close();
  return path;
}

}  // namespace workbooktest
