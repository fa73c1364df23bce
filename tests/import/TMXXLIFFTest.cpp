// TMX and XLIFF files (made by translate-toolkit's po2tmx and po2xliff, and
// small files with inline markup) opened as generic XML documents.
#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/io/Reporter.h"
#include "import/TMXXLIFFImporter.h"
#include "import/XMLImportRegistration.h"

namespace {

std::string Fixture(const char* name) { return std::string(NOMYRA_TESTDATA_DIR) + "/import/" + name; }

// The first descendant element of the given name (depth first).
tcNode* Find(tcNode* n, const wchar_t* name, int skip = 0) {
  std::vector<tcNode*> all;
  n->GetAllDescendants(all);
  for (tcNode* d : all)
    if (d->IsElementNode() && d->GetElementName() == name && skip-- == 0) return d;
  return nullptr;
}

// The node's text and the text of its descendants, in order.
std::wstring AllTextTMXXLIFF(const tcNode* n) {
  std::wstring s;
  for (const tcNode* c : n->GetChildren())
    s += c->IsElementNode() ? AllTextTMXXLIFF(c) : static_cast<const tcText*>(c)->GetTextW();
  return s;
}

// Saves the document through its importer and opens the file again with a
// fresh importer of the same kind.
template <class T>
void SaveAndReopen(T& io, tcDocument& doc, tcDocument& again, const std::string& path) {
  io.AttachDoc(&doc);
  ASSERT_EQ(io.SaveAs(tFromUTF8(path)), 0);
  io.DetachDoc();
  T io2;
  tsImportRun run2;
  ASSERT_EQ(run2.RunFile(again, io2, path), 0) << run2.ErrorText();
}

TEST(TMXImport, ToolkitFileIsOneEntryHoldingTheTree) {
  tcDocument doc;
  tcTMXImporter io;
  tsImportRun run;
  ASSERT_EQ(run.RunFile(doc, io, Fixture("sample.tmx")), 0) << run.ErrorText();
  // The file names "tmx14.dtd", which is not at hand: read without it, and
  // no load error for the user (the log has it).
  EXPECT_FALSE(run.HasError(L"tmx14.dtd")) << run.ErrorText();
  EXPECT_EQ(doc.GetDocumentType(), L"TMX");
  ASSERT_EQ(doc.GetNumSections(), 1);
  ASSERT_EQ(doc.GetSection(0)->GetNumEntries(), 1);
  tcEntry* tmx = doc.GetSection(0)->GetEntry(0);
  EXPECT_EQ(tmx->GetElementName(), L"tmx");
  EXPECT_EQ(tmx->GetAttributeSByName(L"version"), L"1.4");
  ASSERT_EQ(tmx->GetNumChildren(), 2) << "header and body, no layout text";
  EXPECT_EQ(tmx->GetChild(0)->GetElementName(), L"header");
  EXPECT_EQ(tmx->GetChild(0)->GetAttributeSByName(L"srclang"), L"en");
  tcNode* body = tmx->GetChild(1);
  ASSERT_EQ(body->GetNumChildren(), 2);
  tcNode* seg = Find(body, L"seg", 1);
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->GetParent()->GetAttributeSByName(L"xml:lang"), L"de");
  // TMX text is plain text in the model (no escaping).
  EXPECT_EQ(TextOf(seg), L"Datei <b>\u00f6ffnen</b>");
  EXPECT_EQ(TextOf(Find(body, L"seg", 3)), L"Speichern & schlie\u00dfen");
}

TEST(TMXImport, InlineMarkupElementsBecomeNodes) {
  tcDocument doc;
  tcTMXImporter io;
  tsImportRun run;
  ASSERT_EQ(run.RunFile(doc, io, Fixture("inline.tmx")), 0) << run.ErrorText();
  tcNode* seg = Find(doc.GetDictionary(), L"seg");
  ASSERT_NE(seg, nullptr);
  ASSERT_EQ(seg->GetNumChildren(), 6);
  EXPECT_EQ(TextOf(seg->GetChild(0)->GetParent()), L"Press ");
  EXPECT_EQ(seg->GetChild(1)->GetElementName(), L"bpt");
  EXPECT_EQ(seg->GetChild(1)->GetAttributeSByName(L"type"), L"bold");
  EXPECT_EQ(TextOf(seg->GetChild(1)), L"<b>");
  EXPECT_EQ(AllTextTMXXLIFF(seg), L"Press <b>Enter</b> now<br/>");
  EXPECT_TRUE(doc.GetDTD()->FindElementByName(L"seg")->AllowsPCDATA());
  // Saving writes the tree back as TMX that loads the same.
  tcDocument again;
  SaveAndReopen(io, doc, again, run.dir.file("saved.tmx"));
  EXPECT_EQ(AllTextTMXXLIFF(Find(again.GetDictionary(), L"seg")), AllTextTMXXLIFF(seg));
  EXPECT_EQ(AllTextTMXXLIFF(again.GetDictionary()), AllTextTMXXLIFF(doc.GetDictionary()));
}

TEST(XLIFFImport, ToolkitFileEntriesAttributesAndPreservedSpace) {
  tcDocument doc;
  tcXLIFFImporter io;
  tsImportRun run;
  ASSERT_EQ(run.RunFile(doc, io, Fixture("sample.xlf")), 0) << run.ErrorText();
  EXPECT_TRUE(run.errors.empty()) << run.ErrorText();
  EXPECT_EQ(doc.GetDocumentType(), L"XLIFF");
  tcLanguage* s = doc.GetSection(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetAttributeSByName(L"version"), L"1.1");
  ASSERT_EQ(s->GetNumEntries(), 1);
  tcEntry* file = s->GetEntry(0);
  EXPECT_EQ(file->GetElementName(), L"file");
  EXPECT_EQ(file->GetAttributeSByName(L"original"), L"sample.po");
  tcNode* unit = Find(file, L"trans-unit", 1);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetAttributeSByName(L"id"), L"3") << "an id is an attribute here";
  // XLIFF text keeps "<" and ">" plain; xml:space="preserve" keeps the line breaks.
  EXPECT_EQ(TextOf(Find(unit, L"target")), L"Datei <b>\u00f6ffnen</b>");
  EXPECT_EQ(TextOf(Find(file, L"source")), L"Content-Type: text/plain; charset=UTF-8%nLanguage: de%n");
}

TEST(XLIFFImport, InlineElementsCDATAAndSeveralFiles) {
  tcDocument doc;
  tcXLIFFImporter io;
  tsImportRun run;
  ASSERT_EQ(run.RunFile(doc, io, Fixture("inline12.xlf")), 0) << run.ErrorText();
  tcLanguage* s = doc.GetSection(0);
  ASSERT_EQ(s->GetNumEntries(), 2) << "each file is an entry";
  tcNode* source = Find(s, L"source");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(Find(source, L"g")->GetAttributeSByName(L"id"), L"1");
  EXPECT_NE(Find(source, L"x"), nullptr);
  EXPECT_EQ(AllTextTMXXLIFF(source), L"Click here to continue & save");
  tcNode* code = Find(s, L"source", 1);
  ASSERT_EQ(code->GetNumChildren(), 2);
  EXPECT_TRUE(code->GetChild(1)->IsClass(NODE_CDATA));
  EXPECT_EQ(static_cast<tcText*>(code->GetChild(1))->GetTextW(), L"a < b");
  // Written back and read again, the tree is the same.
  tcDocument again;
  SaveAndReopen(io, doc, again, run.dir.file("saved.xlf"));
  EXPECT_EQ(AllTextTMXXLIFF(again.GetDictionary()), AllTextTMXXLIFF(doc.GetDictionary()));
  EXPECT_EQ(again.GetSection(0)->GetAttributeSByName(L"version"), L"1.2");
}

TEST(TMXXLIFFImport, RootNamesAreExactAndRegistrationsAreThere) {
  // A root in capitals is not the TMX root: the frame reads it as a
  // dictionary element, and the document is no TMX document.
  tcDocument doc;
  tcTMXImporter io;
  tsImportRun run;
  run.Run(doc, io, "<TMX version=\"1.4\"><body/></TMX>");
  EXPECT_NE(doc.GetDocumentType(), L"TMX");

  tcIORegistry registry;
  tcIORegistry* saved = g_pIORegistry;
  g_pIORegistry = &registry;
  Init_XLIFFImporter();
  Init_TMXImporter();
  EXPECT_EQ(registry.GetIOFlags(kGuidTMXImporter), 0x015);
  EXPECT_EQ(registry.GetIOFlags(kGuidXLIFFImporter), 0x015) << "saved back as it was read";
  EXPECT_EQ(registry.GetIOTag(kGuidTMXImporter), L"TMXImporter");
  std::unique_ptr<tcIO> tmx(registry.AllocateIO(kGuidTMXImporter));
  EXPECT_NE(dynamic_cast<tcTMXImporter*>(tmx.get()), nullptr);
  std::vector<wchar_t> buffer(kIODatasourceBufferSize, L'q');
  tcUnattendedReporter quiet;
  EXPECT_FALSE(registry.SelectDatasource(kGuidXLIFFImporter, nullptr, quiet, buffer.data())) << "no dialog: nothing chosen";
  EXPECT_EQ(buffer[0], L'q');
  Done_TMXImporter();
  Done_XLIFFImporter();
  EXPECT_EQ(registry.GetNumIO(), 0u);
  g_pIORegistry = saved;
}

}  // namespace
