// Spreadsheets: ".xlsx" and ".xls" workbooks (written by openpyxl and xlwt)
// to the CSV the import run reads, sheet after sheet; the importer's
// temporary file; and a workbook imported through the CSV run.
#include <gtest/gtest.h>

#include <wx/filefn.h>

#include "fendcore/base/TextFile.h"
#include "import/ImportExcel.h"
#include "import/WorkbookToCSV.h"
#include "tests/import/tabular/ImportTestDoc.h"

using namespace importtest;

namespace {

std::string DataFile(const char* name) { return std::string(NOMYRA_TESTDATA_DIR) + "/import/" + name; }
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string Convert(const std::string& path, bool* ok = nullptr) {
  testsupport::TempDir dir;
  FILE* out = tCreateUTF8TextFile(W(dir.file("out.csv")));
  bool r = tConvertWorkbookToCSV(W(path), out);
  tCloseTextFile(out);
  if (ok) *ok = r;
  return testsupport::ReadFile(dir.file("out.csv"));
}

TEST(WorkbookToCSVTest, XlsxSheetsInOrderWithTheirUsedRanges) {
  EXPECT_EQ(
      "house,maison\n"
      "\"pear, green\",poire\n"
      "42.000000,2024-03-05 14:30:00\n"
      "a,\"say \"\"hi\"\"\",true,3.500000\n",
      Convert(DataFile("book.xlsx")));
}

TEST(WorkbookToCSVTest, XlsThroughFreeXL) {
  EXPECT_EQ(
      "house,maison\n"
      "\"pear, green\",poire\n"
      "42.000000,2024-03-05 14:30:00\n"
      "a,\"say \"\"hi\"\"\",x,3.500000\n",
      Convert(DataFile("book.xls")));
}

TEST(WorkbookToCSVTest, CellTextsAndFilesThatAreNoWorkbooks) {
  EXPECT_EQ("3.000000", tWorkbookNumberText(3));
  EXPECT_EQ("1900-03-01 00:00:00", tWorkbookDateTimeText(61));
  EXPECT_EQ("2024-03-05 12:00:00", tWorkbookDateTimeText(45356.5));
  bool ok = true;
  EXPECT_EQ("", Convert(DataFile("cedict_excerpt.u8"), &ok));
  EXPECT_FALSE(ok);
  Convert(DataFile("missing.xlsx"), &ok);
  EXPECT_FALSE(ok);
}

TEST(ExcelImporterTest, AWorkbookImportsThroughTheCSVRun) {
  LoadEnglishCatalog();
  ScopedConfirm yes(true);
  auto doc = MakeDictionary();
  std::wstring temp;
  {
    tcImporterExcel io;
    io.AttachDoc(doc.get());
    ASSERT_EQ(1, io.OpenDatasource(W(DataFile("book.xlsx"))));
    EXPECT_EQ(W(DataFile("book.xlsx")), io.GetDatasource());
    temp = io.GetImportFilePath();
    ASSERT_TRUE(wxFileExists(temp));
    tsCSVImportSettings s;
    s.bSplitIntoFields = true;
    s.aColumns.push_back({L"Lemma::LemmaSign", 0});
    s.aColumns.push_back({L"Lemma::Sense::TE::TE", 0});
    s.pAdvanced->SetBool(L"", kCSVOptRescueDiscarded, false);
    ASSERT_EQ(0, io.RunImport(s, L",", L"\""));
    io.DetachDoc();
  }
  EXPECT_FALSE(wxFileExists(temp)) << "the temporary file goes with the importer";
  tcLanguage* sec = doc->GetSection(0);
  EXPECT_EQ(4, sec->GetNumEntries());
  std::vector<tcEntry*> pear = sec->FindEntries(L"pear, green");
  ASSERT_EQ(1u, pear.size());
  EXPECT_EQ(L"poire", pear[0]->GetNthChildOfElementType(5, 0)->GetNthChildOfElementType(8, 0)->GetAttributeSByName(
                          L"TE"));
}

}  // namespace
