// The registries after start-up registration: every row in order with its
// identity, and nothing left after shut-down.
#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <memory>

#include "common/Reporters.h"
#include "app/main/CoreServices.h"
#include "app/main/IORegistration.h"
#include "export/OnlineExportOptions.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/render/Render.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/app/AppContext.h"
#include "storage/ODBC.h"
#include "export/ExportFixture.h"
#include "fendcore/script/Trust.h"
#include "fendcore/props/Properties.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "fendcore/io/SharedStorage.h"

namespace {

// The identity one registered type must show: how it is used, its tag, its name, its exact flags
// and its GUID.
struct tsRow {
  char kind;  // 'R' IO type, 'E' export procedure
  const wchar_t* tag;
  const wchar_t* name;  // catalog keys show as themselves without a catalog
  int flags;
  const wchar_t* guid;  // null: made at every start-up
};

// The order is part of the expectation, since the test compares by index. A new type needs its row
// at the place where it is registered. Tags may repeat, as hw does; the GUIDs tell such rows
// apart.
const tsRow kRows[] = {
    {'R', L"zvdict", L"DATASOURCE_VENDRELLEFILE", 0x817, L"{3BF80A66-0B16-4A46-863F-57502EFE16F7}"},
    {'R', L"odbc", L"DATASOURCE_ODBC", 0x11F, L"{015DBB34-D35A-4399-BBDC-093294D3FE2D}"},
    {'R', L"cached", L"DATASOURCE_ODBC_WITH_CACHE", 0x111, L"{58459134-0213-4978-8AF3-B9D06BAEF904}"},
    {'R', L"exportcsv", L"DATASOURCE_EXPORT_CSV", 0x008, L"{A5435A3E-15DD-404E-8B52-C10BE63226DC}"},
    {'R', L"XMLImporter", L"DATASOURCE_XML", 0x060, L"{794103D5-7166-4158-8BA6-3526FA38508C}"},
    {'R', L"xmlgeneric", L"Generic XML-mode XML importer [beta]", 0x060, L"{951E0CE3-15E9-430D-A791-7932B5F77F58}"},
    {'R', L"XLIFFImporter", L"XLIFF (XML Localisation Interchange File Format) in XLIFF mode [beta]", 0x015,
     L"{22D0245C-B96F-41A8-BD82-D327D199011C}"},
    {'R', L"TMXImporter", L"TMX (Translation Memory eXchange) in TMX mode [beta]", 0x015,
     L"{0B1E062C-F1ED-4482-ABAC-5875EB90D436}"},
    {'R', L"TBXImporter", L"TBX (TermBase eXchange)", 0x075, L"{0B1FF62C-F1ED-4482-ABAC-5875EB90D4FF}"},
    {'R', L"TBXImpIATE", L"IATE TBX (TermBase eXchange)", 0x071, nullptr},
    {'R', L"csv", L"DATASOURCE_CSV", 0x8A0, L"{E829BFD6-E40C-4EEA-8010-E6B6181CB3A4}"},
    {'R', L"excel", L"Excel file [beta]", 0x8A0, L"{EEFA55B1-D68D-453F-9AAC-EB9BEF88B266}"},
    {'E', L"html", L"DATASOURCE_HTML", 0x208, L"{F1D658B7-990E-4644-85E8-77FDC3C201CC}"},
    {'E', L"rtf", L"DATASOURCE_RTF", 0x208, L"{E8C634E5-116E-4315-A2CA-CE04F0D0E689}"},
    {'E', L"xml", L"DATASOURCE_XML", 0x008, L"{BD21346A-D449-4E96-B4A9-E1E1D9F12D97}"},
    {'E', L"exportxmlf", L"DATASOURCE_EXPORT_XMLF", 0x208, L"{B6541BA7-5DF4-439B-9748-D27C1B186AB4}"},
    {'E', L"xml_tree", L"XML (tree / raw)", 0x008, L"{5737EB07-548E-4E08-B239-F443C8EB658B}"},
    {'E', L"xml_tree_entry", L"XML (tree / raw)", 0x400, L"{5737EB07-548E-4E08-B239-F443C8EB659B}"},
    {'E', L"xml_tree_file", L"XML (tree / raw) as one file", 0x008, L"{65ED452F-63ED-4E19-BF71-25E1AF94BC33}"},
    {'E', L"online", L"Plov Online Publishing [Advanced]", 0x208, L"{4DFE2F97-20DA-42DF-AC92-0D8FD8A9F779}"},
    {'E', L"text", L"DATASOURCE_TEXT", 0x208, L"{ED2174DE-92EE-4CA6-974A-F6BCD275F191}"},
    {'E', L"hw", L"DATASOURCE_EXPORT_HEADWORDS", 0x008, L"{8F462C0A-6A12-428C-B550-1E8D551A44DA}"},
    {'E', L"hw", L"Index (Entry List with sort-by if applied)", 0x008, L"{AE05EB97-7180-4C18-A007-807728FA1059}"},
    {'R', L"zvclient", L"Open document by connecting to zvServer", 0x117, L"{2AD71214-FFB8-410D-97CB-5430A01D0D35}"},
    {'R', L"cedict", L"CEDICT Chinese - English Dictionary Format", 0x060, L"{E1EADFF6-01B0-4B85-BAC3-26BA7CD6DE52}"},
};
const int kNumRows = sizeof(kRows) / sizeof(kRows[0]);

// An IO whose document was read from the file at path.
class tcFileIO : public tcIO {
 public:
  explicit tcFileIO(const std::wstring& path) { m_sDatasource = path; }
};

class IORegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry is global, so types left behind by another test would shift every index. This
    // stops the test at once instead.
    ASSERT_EQ(0u, g_pIORegistry->GetNumIO());
    tRegisterAllIOTypes();
  }
  void TearDown() override {
    // Also runs after the test that unregisters by itself, which therefore registers again before
    // it ends.
    tUnregisterAllIOTypes();
  }
};

TEST_F(IORegistrationTest, EveryRowInOrderWithItsIdentity) {
  // The names by their keys: registered again with no catalogue.
  g_LocEngine.Clear();
  tUnregisterAllIOTypes();
  tRegisterAllIOTypes();
  ASSERT_EQ((unsigned)kNumRows, g_pIORegistry->GetNumIO());
  for (int i = 0; i < kNumRows; ++i) {
    const tsRow& r = kRows[i];
    SCOPED_TRACE(testing::Message() << "row " << i + 1);
    const tGUID g = g_pIORegistry->GetIOType(i);
    if (r.guid)
      EXPECT_EQ(tGUIDFromString(r.guid), g);
    else
      EXPECT_EQ(tGetIATEImporterGUID(), g);
    EXPECT_EQ(r.tag, g_pIORegistry->GetIOTag(g));
    EXPECT_EQ(r.name, g_pIORegistry->GetIOName(g));
    EXPECT_EQ(r.flags, g_pIORegistry->GetIOFlags(g));
    EXPECT_EQ(r.kind == 'E', g_pIORegistry->IsProcExporter(g));
  }
  // The shared "hw" tag finds the headwords exporter first.
  tGUID hw;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"hw", hw));
  EXPECT_EQ(tGUIDFromString(L"{8F462C0A-6A12-428C-B550-1E8D551A44DA}"), hw);
}

TEST_F(IORegistrationTest, SortPluginsAndFormattedExporters) {
  struct {
    const wchar_t *guid, *name, *description;
    bool makesInstance;
  } const sorts[] = {
      {L"{16E5070A-A0DD-4D16-90E9-ADE5980CC1F7}", L"Welsh Digraph Sort", L"Welsh digraph sorting", true},
      {L"{D5587C24-AFFF-44B1-8F36-A8E6F3A959B1}", L"Windows built-in", L"Windows built-in (locale-based)", true},
      {L"{9D93CFE2-D41D-4BEF-AED6-F2499EE3A7B3}", L"Lua Script Sort", L"Lua script sorting", true},
  };
  ASSERT_EQ(3, g_pSortRegistry->GetNumSortPlugins());
  for (int i = 0; i < 3; ++i) {
    SSortPlugin p = g_pSortRegistry->GetSortPlugin(i);
    EXPECT_EQ(tGUIDFromString(sorts[i].guid), p.guid);
    EXPECT_EQ(sorts[i].name, p.sName);
    EXPECT_EQ(sorts[i].description, p.sDescription);
    // The caller owns the new sort, so it is held in a unique_ptr; the same goes for the formatted
    // exporters below.
    std::unique_ptr<tcSort> s(g_pSortRegistry->CreateSort(p.guid));
    EXPECT_EQ(sorts[i].makesInstance, s != nullptr) << i;
  }
  const wchar_t* const exporters[] = {L"Default formatted exporter", L"Terminology multiple-columns exporter",
                                      L"Terminology termbase exporter"};
  // Formatted exporters have no GUID. Their ID is their position, so 0 to 2 are valid, 3 is the
  // first that is not, and the order of registration matters.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(exporters[i], tcFormattedExporterRegistry::GetFormattedExporterName(i));
    std::unique_ptr<tcExportFormatted> e(tcFormattedExporterRegistry::AllocateFormattedExporter(i));
    EXPECT_NE(nullptr, e);
  }
  EXPECT_FALSE(tcFormattedExporterRegistry::IsValidExporterID(3));
}

TEST_F(IORegistrationTest, ShutDownLeavesNothingAndIATEGetsANewGUIDEachRun) {
  // Kept before the shut-down, which sets the program's value back to null.
  const tGUID first = tGetIATEImporterGUID();
  EXPECT_FALSE(first.IsNull());
  tUnregisterAllIOTypes();
  EXPECT_EQ(0u, g_pIORegistry->GetNumIO());
  EXPECT_EQ(0, g_pSortRegistry->GetNumSortPlugins());
  EXPECT_FALSE(tcFormattedExporterRegistry::IsValidExporterID(0));
  EXPECT_TRUE(tGetIATEImporterGUID().IsNull());

  tRegisterAllIOTypes();
  // Since this GUID changes with each registration, it cannot identify the type across runs. The
  // tag TBXImpIATE can, and it leads to the current GUID.
  EXPECT_NE(first, tGetIATEImporterGUID());
  tGUID byTag;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"TBXImpIATE", byTag));
  EXPECT_EQ(tGetIATEImporterGUID(), byTag);
}

TEST_F(IORegistrationTest, TheServerClientFailsClearlyWithoutAServer) {
  tGUID g;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"zvclient", g));
  std::unique_ptr<tcIO> io(g_pIORegistry->AllocateIO(g));
  ASSERT_NE(nullptr, io);
  // The object must report the GUID it was allocated by, so that its type can be found again from
  // the IO alone.
  EXPECT_EQ(g, io->GetDatasourceType());
  EXPECT_NE(nullptr, tSharedStorage(io.get())) << "a served document is shared";
  // Port 1 on loopback: refused at once.
  EXPECT_LT(io->OpenDatasource(L"http://127.0.0.1:1/jsonrpc/"), 0);
  ASSERT_EQ(1, io->GetNumLoadErrors());
  EXPECT_EQ(io->GetLoadError(0), L"Failed to query server status, please check if server is online");
}

TEST_F(IORegistrationTest, OnlinePublishingWritesItsFilesIntoTheRecordsFolder) {
  testsupport::TempDir dir;
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"");
  SOnlineExportOptions online;
  online.sOutputFolder = dir.wpath() + L"/out";
  tGUID g;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"online", g));
  EXPECT_EQ(1, g_pIORegistry->Export(g, &doc, SExportOptions(), &online, tMessagesReporter()));
  EXPECT_EQ(testsupport::ReadFile(dir.file("out/db0001_utf8.sql")).substr(0, 21), "SET NAMES 'utf8mb4';\n");
  EXPECT_TRUE(wxFileExists(dir.file("out/styles.css")));
}

TEST_F(IORegistrationTest, CoreFileExportersWriteToTheChosenFile) {
  testsupport::TempDir dir;
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"");
  tGUID html;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"html", html));

  tcServiceDoubles services;
  tInstallCoreServices();  // the own XML exporter asks for its file through one
  EXPECT_EQ(kFileExportCancelled, g_pIORegistry->Export(html, &doc, SExportOptions(), nullptr, tMessagesReporter()));
  services.files->answers = {dir.wpath() + L"/out.html"};
  EXPECT_EQ(0, g_pIORegistry->Export(html, &doc, SExportOptions(), nullptr, tMessagesReporter()));
  EXPECT_FALSE(testsupport::ReadFile(dir.file("out.html")).empty());

  tGUID xml;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"xml", xml));
  services.files->answers = {dir.wpath() + L"/out.xml"};
  EXPECT_EQ(0, g_pIORegistry->Export(xml, &doc, SExportOptions(), nullptr, tMessagesReporter()));
  EXPECT_NE(std::string::npos, testsupport::ReadFile(dir.file("out.xml")).find("halvorlexicon"));

  // The user cancels.
  EXPECT_EQ(kFileExportCancelled, g_pIORegistry->Export(html, &doc, SExportOptions(), nullptr, tMessagesReporter()));
  EXPECT_EQ(-1, g_pIORegistry->Export(xml, &doc, SExportOptions(), nullptr, tMessagesReporter()));
}

// The HTML, RTF, text, headword and index exports answer a script how they
// ended: written (0, as ever), cancelled (no file chosen: nothing said) or
// failed (a file that can't be written, one the export may not replace: the
// user is told why). Both answers of nothing written stay
// below 0, as they were when both were -1.
TEST_F(IORegistrationTest, TheFileExportsTellACancelFromAFailure) {
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  testsupport::TempDir dir;
  tsTermbaseFixture f;
  f.Add(f.en, L"bank");
  testsupport::WriteFile(dir.file("terms.xml"), "the document's own file");
  tcFileIO io(tFromUTF8(dir.file("terms.xml")));
  tcCheckoutControllerIO keeper(&f.doc, &io);
  tcServiceDoubles services;
  tInstallCoreServices();
  const std::wstring unwritable = L"/nonexistent-folder/x.out";
  struct {
    const char* name;
    std::wstring chosen;  // "": the user cancels the chooser
    int answer;
    std::wstring told;  // the error's beginning; "": nothing said
  } cases[] = {
      {"cancelled", L"", kFileExportCancelled, L""},
      {"written", dir.wpath() + L"/out.file", kFileExportDone, L""},
      {"a folder that is not there", unwritable, kFileExportFailed, L"The export to " + unwritable + L" failed: "},
      {"the document's own file", tFromUTF8(dir.file("terms.xml")), kFileExportFailed, L"The file "},
  };
  // The HTML, RTF, text, headword and index exports.
  for (const wchar_t* guid : {L"{F1D658B7-990E-4644-85E8-77FDC3C201CC}", L"{E8C634E5-116E-4315-A2CA-CE04F0D0E689}",
                              L"{ED2174DE-92EE-4CA6-974A-F6BCD275F191}", L"{8F462C0A-6A12-428C-B550-1E8D551A44DA}",
                              L"{AE05EB97-7180-4C18-A007-807728FA1059}"})
    for (const auto& c : cases) {
      const tGUID g = tGUIDFromString(guid);
      SCOPED_TRACE(testing::Message() << tToUTF8(g_pIORegistry->GetIOName(g)) << ", " << c.name);
      ASSERT_TRUE(g_pIORegistry->IsProcExporter(g));
      services.files->answers = {c.chosen};
      tcTestReporter reporter;
      EXPECT_EQ(c.answer, g_pIORegistry->Export(g, &f.doc, SExportOptions(), nullptr, reporter));
      const std::vector<std::wstring> errors = reporter.Texts(teReportSeverity::Error);
      if (c.told.empty()) {
        EXPECT_TRUE(reporter.Reports().empty()) << tToUTF8(reporter.Reports()[0].text);
      } else {
        ASSERT_EQ(1u, errors.size()) << "a failure is told once";
        EXPECT_EQ(0u, errors[0].find(c.told)) << tToUTF8(errors[0]);
        EXPECT_GT(errors[0].size(), c.told.size() + 2) << "with its reason: " << tToUTF8(errors[0]);
      }
      EXPECT_EQ("the document's own file", testsupport::ReadFile(dir.file("terms.xml")));
    }
}

// Each export of the whole document proposes, in its save chooser, the
// document's name with the format's extension, as the CSV and formatted
// XML exports propose theirs: the dictionary's name (made a valid file
// name), else the name of the document's own file, else its title; a
// document with none proposes none.
TEST_F(IORegistrationTest, TheWholeDocumentExportsProposeTheDocumentsName) {
  testsupport::TempDir dir;
  tsTermbaseFixture f;
  f.Add(f.en, L"bank");
  testsupport::WriteFile(dir.file("harbour terms.nomyra"), "the document's own file");
  tcServiceDoubles services;
  tInstallCoreServices();
  const struct {
    const wchar_t* tag;
    const wchar_t* extension;
  } exports[] = {{L"html", L"html"}, {L"rtf", L"rtf"}, {L"text", L"txt"}, {L"hw", L"txt"},
                 {L"xml", L"xml"},   {L"xml_tree_file", L"xml"}};
  const struct {
    const char* label;
    std::wstring dictionary;  // its name
    bool ownFile;             // the document has "harbour terms.nomyra" for its file
    std::wstring title;
    std::wstring proposed;    // the stem proposed; "": none
  } documents[] = {
      {"a named dictionary", L"Ports: the harbour", false, L"terms", L"Ports_ the harbour"},
      {"a named dictionary with its file", L"Harbour", true, L"terms", L"Harbour"},
      {"its file and a title", L"", true, L"terms", L"harbour terms"},
      {"a title alone", L"", false, L"terms", L"terms"},
      {"none", L"", false, L"", L""},
  };
  for (const auto& d : documents) {
    f.doc.GetDictionary()->SetName(d.dictionary);
    f.doc.SetName(d.title);
    tcFileIO io(tFromUTF8(dir.file("harbour terms.nomyra")));
    std::unique_ptr<tcCheckoutControllerIO> keeper;
    if (d.ownFile) keeper = std::make_unique<tcCheckoutControllerIO>(&f.doc, &io);
    for (const auto& e : exports) {
      SCOPED_TRACE(testing::Message() << d.label << ", " << tToUTF8(e.tag));
      tGUID g;
      ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(e.tag, g));
      services.files->answers = {L""};  // the user cancels
      const size_t asked = services.files->names.size();
      tcTestReporter reporter;
      g_pIORegistry->Export(g, &f.doc, SExportOptions(), nullptr, reporter);
      ASSERT_EQ(asked + 1, services.files->names.size()) << "no save chooser";
      EXPECT_EQ("save", services.files->kinds.back());
      EXPECT_EQ(tToUTF8(d.proposed.empty() ? d.proposed : d.proposed + L"." + e.extension),
                tToUTF8(services.files->names.back()));
    }
  }
}

// What an export procedure tells goes to the reporter its caller hands in
// (the window's, a script's), never to the windows' message boxes behind it.
TEST_F(IORegistrationTest, ExportsTellTheReporterTheyAreHanded) {
  // The warnings are the catalogue's texts with the names filled in.
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  testsupport::TempDir dir;
  tsTermbaseFixture one;
  one.Add(one.en, L"bank");
  tsTermbaseFixture empty;
  testsupport::WriteFile(dir.file("broken.xsl"), "<xsl:stylesheet");
  one.doc.GetProperties()->SetString(L"/Exporters/XSLT", L"Transforms", tFromUTF8(dir.file("broken.xsl")));
  tcLuaTrust::SetTrustAllDocuments(true);
  tcServiceDoubles services;
  tInstallCoreServices();
  const std::wstring unwritable = L"/nonexistent-folder/x.out";
  struct {
    const wchar_t* tag;
    tcDocument* doc;
    std::wstring chosen;  // the file the user chooses
    teReportSeverity severity;
    std::wstring told;  // a part of the text
  } cases[] = {
      {L"exportxmlf", &empty.doc, L"", teReportSeverity::Plain, g_LocEngine.FindTranslation("MESSAGE_NOTHING_TO_DO")},
      {L"exportxmlf", &one.doc, dir.wpath() + L"/f.xml", teReportSeverity::Warning, L"broken.xsl"},
      {L"xml_tree_file", &one.doc, dir.wpath() + L"/t.xml", teReportSeverity::Warning, L"broken.xsl"},
      {L"xml", &one.doc, unwritable, teReportSeverity::Error, L"The XML export could not be written"},
      {L"html", &one.doc, unwritable, teReportSeverity::Error, L"The export to " + unwritable + L" failed"},
      {L"rtf", &one.doc, unwritable, teReportSeverity::Error, L"The export to " + unwritable + L" failed"},
      {L"text", &one.doc, unwritable, teReportSeverity::Error, L"The export to " + unwritable + L" failed"},
      {L"hw", &one.doc, unwritable, teReportSeverity::Error, L"The export to " + unwritable + L" failed"},
      // The headwords and the index say why.
      {L"hw", &one.doc, unwritable, teReportSeverity::Error,
       L"The export to " + unwritable + L" failed: Could not create a file in the folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << tToUTF8(c.tag) << " " << tToUTF8(c.told));
    tGUID g;
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(c.tag, g));
    services.files->answers = {c.chosen};
    services.messages->shown.clear();
    tcTestReporter reporter;
    g_pIORegistry->Export(g, c.doc, SExportOptions(), nullptr, reporter);
    bool found = false;
    for (const std::wstring& t : reporter.Texts(c.severity)) found = found || t.find(c.told) != std::wstring::npos;
    EXPECT_TRUE(found) << tToUTF8(reporter.Reports().empty() ? L"nothing told" : reporter.Reports()[0].text);
    EXPECT_TRUE(services.messages->shown.empty()) << tToUTF8(services.messages->shown[0].text);
  }
  tcLuaTrust::SetTrustAllDocuments(false);
}

// The own XML export's file is judged for the document exported, not the
// one the main window holds: with a second document open beside it, the
// exported document's own file is refused (and told through the reporter
// the export was handed).
TEST_F(IORegistrationTest, TheOwnXMLExportJudgesItsFileForTheDocumentExported) {
  testsupport::TempDir dir;
  tsTermbaseFixture shown(L"The window's");
  tsTermbaseFixture exported(L"The script's");
  shown.Add(shown.en, L"bank");
  exported.Add(exported.en, L"river");
  testsupport::WriteFile(dir.file("shown.xml"), "the window's file");
  testsupport::WriteFile(dir.file("exported.xml"), "the exported document's file");
  tcFileIO shownIO(tFromUTF8(dir.file("shown.xml"))), exportedIO(tFromUTF8(dir.file("exported.xml")));
  tcCheckoutControllerIO shownKeeper(&shown.doc, &shownIO), exportedKeeper(&exported.doc, &exportedIO);
  tApp()->AppSetDoc(&shown.doc);
  tcServiceDoubles services;
  tInstallCoreServices();
  tGUID xml;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"xml", xml));

  services.files->answers = {tFromUTF8(dir.file("exported.xml"))};
  tcTestReporter reporter;
  EXPECT_EQ(-1, g_pIORegistry->Export(xml, &exported.doc, SExportOptions(), nullptr, reporter));
  EXPECT_EQ(testsupport::ReadFile(dir.file("exported.xml")), "the exported document's file");
  const std::vector<std::wstring> told = reporter.Texts(teReportSeverity::Error);
  ASSERT_EQ(told.size(), 1u) << "the refusal was not told through the export's reporter";
  EXPECT_NE(told[0].find(L"is the exported document's own file"), std::wstring::npos) << tToUTF8(told[0]);
  EXPECT_TRUE(services.messages->shown.empty());
  // Another file takes the export of that document.
  services.files->answers = {tFromUTF8(dir.file("other.xml"))};
  tcTestReporter second;
  EXPECT_EQ(0, g_pIORegistry->Export(xml, &exported.doc, SExportOptions(), nullptr, second));
  EXPECT_NE(testsupport::ReadFile(dir.file("other.xml")).find("river"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(dir.file("shown.xml")), "the window's file");
  tApp()->AppSetDoc(nullptr);
}

// Every way a document is written out chooses its file with a save dialog,
// which asks before it replaces a file: never with an open dialog, which
// takes an existing file as one to read and replaces it without a word.
TEST_F(IORegistrationTest, EverySaveChooserIsASaveDialog) {
  testsupport::TempDir dir;
  const std::string existing = dir.file("existing.tmx");
  testsupport::WriteFile(existing, "<tmx version=\"1.4\"><header/><body/></tmx>");
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"");
  tcServiceDoubles services;
  tInstallCoreServices();
  int writers = 0;
  for (unsigned i = 0; i < g_pIORegistry->GetNumIO(); ++i) {
    const tGUID g = g_pIORegistry->GetIOType((int)i);
    const std::wstring tag = g_pIORegistry->GetIOTag(g);
    if (!(g_pIORegistry->GetIOFlags(g) & (IOFLAG_SAVE | IOFLAG_SAVEAS | IOFLAG_SAVEACOPY | IOFLAG_EXPORT))) continue;
    if (tag == L"online") continue;  // writes into its records folder (above)
    SCOPED_TRACE(testing::Message() << tToUTF8(tag));
    ++writers;
    services.files->kinds.clear();
    services.files->answers = {tFromUTF8(existing)};
    if (g_pIORegistry->IsProcExporter(g)) {
      g_pIORegistry->Export(g, &doc, SExportOptions(), nullptr, tMessagesReporter());
    } else {
      std::vector<wchar_t> buffer(kIODatasourceBufferSize, 0);
      const bool chosen = g_pIORegistry->SelectSaveDatasource(g, &doc, tMessagesReporter(), buffer.data());
      if (chosen && !services.files->kinds.empty()) EXPECT_EQ(tFromUTF8(existing), std::wstring(buffer.data()));
    }
    for (const std::string& kind : services.files->kinds) EXPECT_NE("open", kind);
  }
  EXPECT_GE(writers, 15);
  // The interchange formats propose the document's name in their own
  // extension, among their own files.
  for (const wchar_t* tag : {L"TBXImporter", L"TMXImporter", L"XLIFFImporter"}) {
    SCOPED_TRACE(tToUTF8(tag));
    tGUID g;
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(tag, g));
    services.files->kinds.clear();
    services.files->answers = {L""};
    std::vector<wchar_t> buffer(kIODatasourceBufferSize, 0);
    EXPECT_FALSE(g_pIORegistry->SelectSaveDatasource(g, &doc, tMessagesReporter(), buffer.data())) << "cancelled";
    ASSERT_EQ(std::vector<std::string>{"save"}, services.files->kinds);
    const std::wstring ext = tag[1] == L'B' ? L"tbx" : tag[1] == L'M' ? L"tmx" : L"xlf";
    EXPECT_NE(std::wstring::npos, services.files->wildcards.back().find(L"*." + ext)) << tToUTF8(services.files->wildcards.back());
  }
}

}  // namespace

TEST_F(IORegistrationTest, DatabaseIOTypeIsTheODBCStorage) {
  tGUID g;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"odbc", g));
  EXPECT_EQ(tGetODBCIOType(), g);
  EXPECT_EQ(0x11F, g_pIORegistry->GetIOFlags(g));
  std::unique_ptr<tcIO> io(g_pIORegistry->AllocateIO(g));
  // The cast gives null for any other class, so it checks the class of the object and not only the
  // type's GUID.
  EXPECT_NE(nullptr, dynamic_cast<tcODBC*>(io.get()));
  // A document is a database document when a database IO keeps it,
  // whichever document is the open one.
  tcDocument doc;
  // The controller ties the document to its storage. The question about a database document is
  // answered through it, so setting and clearing its IO changes the answer.
  tcCheckoutController keeper(&doc);
  keeper.SetIO(io.get());
  EXPECT_TRUE(tIsODBCDocument(&doc));
  EXPECT_FALSE(tIsODBCDocument(nullptr));
  tcDocument other;
  // Makes the database the program's current IO. A document without a controller of its own must
  // still not count as a database document.
  tApp()->AppSetIO(io.get());
  EXPECT_FALSE(tIsODBCDocument(&other));
  // The IO belongs to this test, so the program lets go of it before it is destroyed.
  tApp()->AppSetIO(nullptr);
  keeper.SetIO(nullptr);
  EXPECT_FALSE(tIsODBCDocument(&doc));
}
