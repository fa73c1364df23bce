// What the exporters write loads back through the importers.
#include <gtest/gtest.h>

#include "common/DocumentHelpers.h"
#include "export/ExportCSV.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "export/ExportRawXML.h"
#include "import/ImportCSV.h"
#include "import/XMLImporter.h"
#include "support/TestSupport.h"
#include "tests/export/ExportFixture.h"
#include "support/ServiceDoubles.h"

namespace {


// Takes values that are hard for CSV (commas, quotes, a semicolon, a non-ASCII letter and the %
// codes) through a file into a second termbase. The last comparison is with the stored strings, so
// the % codes must come back too, not just the visible text.
TEST(ExportRoundTrip, CSVLoadsBackThroughTheCSVImporter) {
  tsTermbaseFixture source;
  source.Add(source.en, L"bank", L"noun", L"a financial institution, or \"the\" river side", L"100%% sure%nfine");
  source.Add(source.en, L"caf\u00E9", L"noun", L"coffee; a place", L"\"quoted\"");
  source.Add(source.en, L"run", L"verb", L"to move, fast", L"n");
  testsupport::TempDir dir;
  std::wstring path = tFromUTF8(dir.file("terms.csv"));
  // The selected section belongs to the application object, not to either document. It stays 0
  // through the export and the import and is put to -1 afterwards, so that later tests don't
  // inherit it.
  tApp()->SetSelectedSection(0);
  tcExporterCSV out;
  out.AttachDoc(&source.doc);
  SExportOptions options;
  ASSERT_EQ(out.ExportDictionary(path, options, nullptr), 0);
  out.DetachDoc();

  tsTermbaseFixture target;
  tcImporterCSV in;
  in.AttachDoc(&target.doc);
  tsCSVImportSettings settings;
  settings.bSplitIntoFields = true;
  settings.bFirstRowIsHeader = false;  // no header row: every entry has every field, in order
  settings.bLeaveMarkup = false;       // the values go out as plain text
  // With no header row to name the columns, their order here must match the order in the file.
  for (const wchar_t* spec : {L"Lemma::LemmaSign", L"Lemma::POS", L"Lemma::Definition", L"Lemma::Note"})
    settings.aColumns.push_back({spec, 0});
  {
    // The double must be in place before the import starts, so that a question put through the
    // message service gets Yes without a user. The block ends its life with the import.
    tcServiceDoubles services;
    services.messages->answer = wxYES;
    ASSERT_TRUE(in.OpenDatasource(path) >= 0);
    EXPECT_EQ(in.RunImport(settings, L",", L"\""), 0);
  }
  in.DetachDoc();
  tApp()->SetSelectedSection(-1);

  // Stops here on a different count, since the loop uses the source's indexes on the target.
  ASSERT_EQ(target.en->GetNumEntries(), source.en->GetNumEntries());
  for (int i = 0; i < source.en->GetNumEntries(); ++i) {
    tcEntry* a = source.en->GetEntry(i);
    tcEntry* b = target.en->GetEntry(i);
    // The attribute pointers belong to the source's structure, so the target is asked by name.
    for (tcAttribute* attr : {source.hw, source.pos, source.def, source.note})
      EXPECT_EQ(b->GetAttributeSByName(attr->GetName()), a->GetAttributeS(attr)) << tToUTF8(attr->GetName());
  }
}

TEST(ExportRoundTrip, RawXMLLoadsBackThroughTheOwnFormatImporter) {
  tsTermbaseFixture source;
  tcEntry* bank = source.Add(source.en, L"bank", L"noun", L"money & <more>, \"quoted\"", L"%iit%i");
  tcEntry* run = source.Add(source.en, L"run", L"verb", L"to move\nfast");
  testsupport::TempDir dir;
  std::wstring path = tFromUTF8(dir.file("all.xml"));
  ASSERT_EQ(tExport_RawXMLEntriesAsOneFile(path, &source.doc, {bank, run}), teExportResult::Done);

  // Starts as a bare document, not a fixture: the section and the attributes compared below have
  // to come from the file.
  tcDocument target;
  tcXMLImporter in;
  in.AttachDoc(&target);
  ASSERT_EQ(in.OpenDatasource(path), 1);
  int counter = 0;
  ASSERT_EQ(in.LoadDictionary(counter), 0);
  // Load errors are kept apart from the return code, so both are checked.
  std::wstring errors;
  for (const std::wstring& e : in.GetLoadErrors()) errors += e + L"\n";
  EXPECT_TRUE(errors.empty()) << tToUTF8(errors);
  in.DetachDoc();

  ASSERT_EQ(target.GetNumSections(), 1);
  tcLanguage* sec = target.GetSection(0);
  ASSERT_EQ(sec->GetNumEntries(), 2);
  for (int i = 0; i < 2; ++i) {
    tcEntry* a = source.en->GetEntry(i);
    tcEntry* b = sec->GetEntry(i);
    for (tcAttribute* attr : {source.hw, source.pos, source.def, source.note})
      EXPECT_EQ(b->GetAttributeSByName(attr->GetName()), a->GetAttributeS(attr)) << tToUTF8(attr->GetName());
  }
}

}  // namespace
