// Spreadsheets: ".xlsx" and ".xls" workbooks (written by openpyxl and xlwt)
// to the CSV the import run reads, sheet after sheet; the importer's
// temporary file; and a workbook imported through the CSV run.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "fendcore/base/CatalogueText.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/TextFile.h"
#include "import/ImportExcel.h"
#include "import/ImportUIHooks.h"
#include "support/ImportDoubles.h"
#include "import/WorkbookToCSV.h"
#include "tests/import/WorkbookTestSupport.h"
#include "tests/support/Sanitizers.h"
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

// A cell's text is the characters it stands for: the format's escapes of
// characters XML cannot carry are read ("_x000D_" a carriage return,
// "_x005F_" the "_" of a text that holds "_x" itself), and line breaks stay
// line breaks (before, a cell's lines became one line and its carriage
// returns the letters "_x000D_").
TEST(WorkbookToCSVTest, CellTextsAreTheirCharactersWithTheirLineBreaks) {
  const struct {
    const char* xml;  // the shared string's text as the part holds it
    const char* csv;  // the cell as a CSV field
  } cases[] = {
      {"line one\nline two", "\"line one\nline two\"\n"},
      {"Windows_x000D_\nline", "\"Windows\nline\"\n"},
      {"old Mac_x000D_line", "\"old Mac\nline\"\n"},
      {"_x0041_ and _x00e9_", "A and \xc3\xa9\n"},
      {"literal _x005F_x0041_", "literal _x0041_\n"},
      {"not an escape: _x12_ _xZZZZ_ _x0041", "not an escape: _x12_ _xZZZZ_ _x0041\n"},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    const std::string book =
        workbooktest::WriteWorkbook(dir, std::string("<sst><si><t xml:space=\"preserve\">") + c.xml + "</t></si></sst>");
    bool ok = false;
    EXPECT_EQ(c.csv, Convert(book, &ok));
    EXPECT_TRUE(ok);
  }
  // An inline string is read the same way.
  const std::string inlineBook = workbooktest::WriteWorkbook(
      dir, "<sst/>",
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a_x000D_\nb</t></is></c></row>"
      "</sheetData></worksheet>");
  EXPECT_EQ("\"a\nb\"\n", Convert(inlineBook));
}

// Cells stand where their references place them: the columns from the
// sheet's first used one to its last, empty fields between, a row without
// cells an empty line, a cell without a reference after the one before it.
TEST(WorkbookToCSVTest, CellsStandInTheColumnsTheirReferencesName) {
  const struct {
    const char* label;
    const char* rows;  // the sheet's rows
    const char* csv;
  } cases[] = {
      {"gaps within and between rows",
       "<row r=\"1\"><c r=\"B1\"><v>1</v></c><c r=\"D1\"><v>2</v></c></row>"
       "<row r=\"3\"><c r=\"C3\"><v>3</v></c></row>",
       "1.000000,,2.000000\n\n,3.000000,\n"},
      {"a cell in the sheet's last column",
       "<row r=\"1\"><c r=\"XFB1\"><v>1</v></c></row><row r=\"2\"><c r=\"XFD2\"><v>2</v></c></row>",
       "1.000000,,\n,,2.000000\n"},
      {"cells without references",
       "<row r=\"1\"><c r=\"B1\"><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row>",
       ",1.000000,2.000000\n3.000000,,\n"},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string book =
        workbooktest::WriteWorkbook(dir, "<sst/>", std::string("<worksheet><sheetData>") + c.rows + "</sheetData></worksheet>");
    bool ok = false;
    EXPECT_EQ(c.csv, Convert(book, &ok));
    EXPECT_TRUE(ok);
  }
}

// A cell of several lines arrives as one value with its line breaks.
TEST(ExcelImporterTest, ACellOfSeveralLinesIsOneValue) {
  LoadEnglishCatalog();
  ScopedConfirm yes(true);
  auto doc = MakeDictionary();
  testsupport::TempDir dir;
  const std::string book = workbooktest::WriteWorkbook(
      dir, "<sst><si><t>word</t></si><si><t>first line_x000D_\nsecond line</t></si><si><t>next</t></si></sst>",
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c></row></sheetData></worksheet>");
  {
    tcImporterExcel io;
    io.AttachDoc(doc.get());
    ASSERT_EQ(1, io.OpenDatasource(W(book)));
    tsCSVImportSettings s;
    s.bSplitIntoFields = true;
    s.aColumns.push_back({L"Lemma::LemmaSign", 0});
    s.aColumns.push_back({L"Lemma::Sense::TE::TE", 0});
    ASSERT_EQ(0, io.RunImport(s, L",", L"\""));
    io.DetachDoc();
  }
  tcLanguage* sec = doc->GetSection(0);
  EXPECT_EQ(2, sec->GetNumEntries());
  std::vector<tcEntry*> word = sec->FindEntries(L"word");
  ASSERT_EQ(1u, word.size());
  EXPECT_EQ(L"first line%nsecond line",
            word[0]->GetNthChildOfElementType(5, 0)->GetNthChildOfElementType(8, 0)->GetAttributeSByName(L"TE"));
  EXPECT_EQ(1u, sec->FindEntries(L"next").size());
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

// The import dialog is asked in its workbook form, on the copy: nothing of
// the copy's form is the user's to choose, and the run reads it with the
// separator and qualifier it was written with.
TEST(ExcelImporterTest, TheImportDialogIsAskedInItsWorkbookFormOnTheCopy) {
  LoadEnglishCatalog();
  ScopedConfirm yes(true);
  auto doc = MakeDictionary();
  tcImportDialogsDouble dialogs;
  std::wstring asked;
  dialogs.windows->csv = [&](tcDocument*, const std::wstring& path, tsCSVImportSettings& s, std::wstring& sep,
                             std::wstring& qual) {
    asked = path;
    s.bSplitIntoFields = true;
    s.aColumns = {{L"Lemma::LemmaSign", 0}, {L"Lemma::Sense::TE::TE", 0}};
    EXPECT_EQ(L",", sep);
    EXPECT_EQ(L"\"", qual);
    return true;
  };
  tcImporterExcel io;
  io.AttachDoc(doc.get());
  ASSERT_EQ(1, io.OpenDatasource(W(DataFile("book.xlsx"))));
  int counter = 0;
  ASSERT_EQ(0, io.LoadMerge(counter));
  EXPECT_EQ(teCSVImportSource::Workbook, dialogs.windows->csvSource);
  EXPECT_EQ(io.GetImportFilePath(), asked);
  io.DetachDoc();
  EXPECT_EQ(1u, doc->GetSection(0)->FindEntries(L"pear, green").size());
}

// Where no import dialog can be shown (a script, the command line), nothing
// is imported and the load says that the workbook's columns are chosen in
// the dialog, not a separator the user never picks for a workbook.
TEST(ExcelImporterTest, WithoutTheDialogTheLoadSaysTheColumnsAreWanted) {
  LoadEnglishCatalog();
  auto doc = MakeDictionary();
  tcImporterExcel io;
  io.AttachDoc(doc.get());
  ASSERT_EQ(1, io.OpenDatasource(W(DataFile("book.xlsx"))));
  int counter = 0;
  EXPECT_EQ(-1, io.LoadMerge(counter));
  ASSERT_EQ(1, io.GetNumLoadErrors());
  const std::wstring said = io.GetLoadError(0);
  EXPECT_NE(std::wstring::npos, said.find(L"a workbook import needs its columns")) << tToUTF8(said);
  EXPECT_NE(std::wstring::npos, said.find(W(DataFile("book.xlsx")))) << tToUTF8(said);
  EXPECT_EQ(std::wstring::npos, said.find(L"separator")) << tToUTF8(said);
  io.DetachDoc();
  EXPECT_EQ(0, doc->GetSection(0)->GetNumEntries());
}

// A copy the disk can't take whole is not imported cut: it stays empty,
// the import fails at its start and the load says why.
TEST(ExcelImporterTest, ACopyTheDiskCannotTakeIsNotImportedCut) {
  LoadEnglishCatalog();
  auto doc = MakeDictionary();
  tcImporterExcel io;
  io.AttachDoc(doc.get());
  {
    testsupport::FileSizeLimit limit(40);  // more than a row, less than the sheets
    ASSERT_TRUE(limit.ok());
    ASSERT_EQ(-1, io.OpenDatasource(W(DataFile("book.xlsx"))));
  }
  const std::wstring temp = io.GetImportFilePath();
  ASSERT_TRUE(wxFileExists(temp));
  EXPECT_EQ("", testsupport::ReadFile(tToUTF8(temp)));
  const std::vector<std::wstring> errors = io.GetLoadErrors();
  ASSERT_EQ(1u, errors.size());
  EXPECT_NE(std::wstring::npos, errors[0].find(L"temporary copy could not be written")) << tToUTF8(errors[0]);
  io.DetachDoc();
}

// A copy the memory cannot hold whole is not imported cut either: the
// import fails at its start saying why, and the copy stays empty. The
// workbook is run in a child whose address space is capped a little above
// what it maps now: one sheet fits, the same sheet forty times does not.
TEST(ExcelImporterTest, ACopyTheMemoryCannotHoldIsNotImportedCut) {
#if defined(NOMYRA_TEST_ADDRESS_SANITIZER) || defined(NOMYRA_TEST_THREAD_SANITIZER)
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address space limit";
#else
  LoadEnglishCatalog();
  testsupport::TempDir dir;
  // A sheet of 100 rows of 50 cells of a 1000-character text: 5 MB of CSV.
  std::string sheet = "<worksheet><sheetData>";
  for (int r = 1; r <= 100; ++r) {
    sheet += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = 0; c < 50; ++c) {
      const std::string col = c < 26 ? std::string(1, char('A' + c)) : std::string("A") + char('A' + c - 26);
      sheet += "<c r=\"" + col + std::to_string(r) + "\" t=\"s\"><v>0</v></c>";
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  const std::string strings = "<sst><si><t>" + std::string(1000, 'x') + "</t></si></sst>";
  auto book = [&](int sheets) {
    const std::string path = dir.file("book" + std::to_string(sheets) + ".xlsx");
    wxFFileOutputStream file(path);
    wxZipOutputStream zip(file);
    auto put = [&](const std::string& name, const std::string& text) {
      zip.PutNextEntry(name);
      zip.Write(text.data(), text.size());
    };
    std::string list, rels;
    for (int i = 1; i <= sheets; ++i) {
      const std::string n = std::to_string(i);
      list += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
      rels += "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet1.xml\"/>";
    }
    put("xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets>" + list + "</sheets></workbook>");
    put("xl/_rels/workbook.xml.rels", "<Relationships>" + rels + "</Relationships>");
    put("xl/sharedStrings.xml", strings);
    put("xl/worksheets/sheet1.xml", sheet);
    zip.Close();
    file.Close();
    return path;
  };
  // What the first import of a process sets up once (the catalogue's and
  // the parser's tables, the libraries it loads) is set up here, outside
  // the limit: the limit is to leave room for one sheet, not for those.
  {
    auto doc = MakeDictionary();
    tcImporterExcel io;
    io.AttachDoc(doc.get());
    ASSERT_EQ(1, io.OpenDatasource(W(book(1))));
    io.DetachDoc();
  }
  const std::uint64_t mapped = testsupport::AddressSpaceMappedNow();
  ASSERT_GT(mapped, 0u);
  const rlim_t limit = static_cast<rlim_t>(mapped + (64u << 20));
  struct tsCase {
    const char* what;
    int sheets;
    bool imported;
  } const cases[] = {{"fits", 1, true}, {"does not fit", 40, false}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = book(c.sheets);
    const std::string copy = dir.file("copy.csv");
    std::remove(copy.c_str());
    auto importUnderTheLimit = [&] {
      auto doc = MakeDictionary();
      tcImporterExcel io;
      io.AttachDoc(doc.get());
      rlimit was{};
      if (getrlimit(RLIMIT_AS, &was) != 0) return false;
      const rlimit small{limit, was.rlim_max};
      if (setrlimit(RLIMIT_AS, &small) != 0) return false;
      const int opened = io.OpenDatasource(W(path));
      const std::vector<std::wstring> errors = io.GetLoadErrors();
      const std::string temp = tToUTF8(io.GetImportFilePath());
      setrlimit(RLIMIT_AS, &was);
      // The copy as it stands, for the parent to look at.
      wxCopyFile(tFromUTF8(temp), tFromUTF8(copy));
      io.DetachDoc();
      if (c.imported) return opened == 1 && errors.empty();
      return opened == -1 && errors.size() == 1 &&
             errors[0].find(L"temporary copy could not be written (" + tCatalogueText("TEXT_NOT_MADE_IN_MEMORY")) !=
                 std::wstring::npos;
    };
    const bool asExpected = testsupport::AlongsideAChildProcess(
        [&] {
          // Nothing thrown leaves the child: it would run on as a second test run.
          try {
            return importUnderTheLimit();
          } catch (...) {
            return false;
          }
        },
        [] {}, 120);
    EXPECT_TRUE(asExpected) << "the start of the import's answer or its reason";
    const std::string csv = testsupport::ReadFile(copy);
    if (c.imported)
      EXPECT_EQ(100u * (50u * 1000u + 49u + 1u), csv.size());
    else
      EXPECT_EQ(0u, csv.size()) << "no rows of a cut copy";
  }
#endif
}

// Without a temporary file for the rows the workbook is not imported, and
// the start of the import fails saying so (it ended as if the user had
// cancelled, without a word).
TEST(ExcelImporterTest, NoTemporaryFileFailsTheImportAndSaysWhy) {
  LoadEnglishCatalog();
  // The program's private temporary folder gone, and none to be made anew.
  const std::wstring temp = tGetPrivateTempFolder();
  ASSERT_FALSE(temp.empty());
  const std::wstring away = temp.substr(0, temp.size() - 1) + L".away";
  ASSERT_TRUE(wxRenameFile(temp, away));
  {
    testsupport::ScopedEnv noTemp("TMPDIR", "/nonexistent-nomyra-temp");
    tcImporterExcel io;
    EXPECT_EQ(-1, io.OpenDatasource(W(DataFile("book.xlsx"))));
    const std::vector<std::wstring> errors = io.GetLoadErrors();
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::wstring::npos, errors[0].find(L"could not be imported: no temporary file")) << tToUTF8(errors[0]);
    EXPECT_NE(std::wstring::npos, errors[0].find(W(DataFile("book.xlsx")))) << "the workbook is named";
  }
  EXPECT_TRUE(wxRenameFile(away, temp.substr(0, temp.size() - 1)));
}

}  // namespace
