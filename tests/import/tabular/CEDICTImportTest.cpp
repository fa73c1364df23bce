// The CEDICT importer: tone marks from numbered pinyin, the line grammar, a
// new two-section document from a real CC-CEDICT excerpt, and merging into
// an open document whose headword attribute is renamed.
#include <gtest/gtest.h>

#include "fendcore/dtd/DTD.h"
#include "import/ImportCEDICT.h"
#include "tests/import/tabular/ImportTestDoc.h"

using namespace importtest;

namespace {

TEST(CEDICTPinyinTest, ToneMarks) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"xiao3", L"xi\u01CEo"},          {L"liu2", L"li\u00FA"},     {L"gui4", L"gu\u00EC"},
      {L"zhong1", L"zh\u014Dng"},        {L"ma5", L"ma"},            {L"Zhong1 guo2", L"Zh\u014Dng gu\u00F3"},
      {L"ka3 la1 O K", L"k\u01CE l\u0101 O K"}, {L"lu:4", L"l\u00F9:"}, {L"Ai4", L"A\u00EC"},
      {L"r5", L"r"},                     {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, tPinyinToneMarks(c.in)) << ToUtf8(c.in);
}

std::wstring TE(tcEntry* e, int i) {
  tcNode* sense = e->GetNthChildOfElementType(5, 0);
  tcNode* te = sense ? sense->GetNthChildOfElementType(8, i) : nullptr;
  return te ? te->GetAttributeSByName(L"TE") : L"<none>";
}

TEST(CEDICTImportTest, NewDocumentFromARealExcerpt) {
  tcDocument doc;
  CImporterCEDICT io;
  io.AttachDoc(&doc);
  ASSERT_EQ(1, io.OpenDatasource(std::wstring(L"" NOMYRA_TESTDATA_DIR) + L"/import/cedict_excerpt.u8"));
  int progress = 0;
  ASSERT_EQ(0, io.LoadDictionary(progress, nullptr));
  ASSERT_EQ(2, doc.GetNumSections());
  EXPECT_EQ(L"Chinese", doc.GetSection(0)->GetName());
  EXPECT_EQ(L"English", doc.GetSection(1)->GetName());
  tcLanguage* zh = doc.GetSection(0);
  EXPECT_EQ(23, zh->GetNumEntries()) << "the two comment lines are skipped";
  std::vector<tcEntry*> found = zh->FindEntries(L"\u7EFF");  // 绿
  ASSERT_EQ(2u, found.size());
  bool green = false;
  for (tcEntry* e : found)
    if (e->GetAttributeSByName(L"PinyinNum") == L"lu:4") {
      green = true;
      EXPECT_EQ(L"l\u00F9:", e->GetAttributeSByName(L"Pinyin"));
      EXPECT_EQ(L"\u7DA0", e->GetAttributeSByName(L"Traditional"));
      EXPECT_EQ(L"green", TE(e, 0));
    }
  EXPECT_TRUE(green);
  io.DetachDoc();
}

TEST(CEDICTImportTest, LineGrammar) {
  auto doc = MakeDictionary();
  CImporterCEDICT io;
  io.AttachDoc(doc.get());
  std::wstring missing = doc->GetDTD()->GetElementByID(4)->FindAttributeByName(L"Simplified") ? L"" : L"none";
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("c.u8"),
                         "# comment \xE4\xB8\xAD \xE4\xB8\xAD [x] /y/\n"
                         "single\n"
                         "\xE4\xB8\xAD\xE5\x9C\x8B \xE4\xB8\xAD\xE5\x9B\xBD [Zhong1 guo2] /China/Middle Kingdom/\n"
                         "no grammar here\n");
  io.OpenDatasource(dir.wpath() + L"/c.u8");
  int progress = 0;
  ASSERT_EQ(0, io.LoadMerge(progress, nullptr));
  tcLanguage* s = doc->GetSection(0);
  ASSERT_EQ(2, s->GetNumEntries());
  EXPECT_EQ(L"none", missing) << "the default structure has no Simplified attribute";
  tcElement* entry = doc->GetDTD()->GetElementByID(4);
  ASSERT_NE(nullptr, entry->FindAttributeByName(L"Simplified"));
  EXPECT_EQ(1u, entry->FindAttributeByName(L"Simplified")->GetID()) << "LemmaSign was renamed";
  EXPECT_EQ(nullptr, entry->FindAttributeByName(L"LemmaSign"));

  tcEntry* china = s->FindEntries(L"\u4E2D\u56FD")[0];
  EXPECT_EQ(L"\u4E2D\u570B", china->GetAttributeSByName(L"Traditional"));
  EXPECT_EQ(L"Zhong1 guo2", china->GetAttributeSByName(L"PinyinNum"));
  EXPECT_EQ(L"Zh\u014Dng gu\u00F3", china->GetAttributeSByName(L"Pinyin"));
  EXPECT_EQ(L"China", TE(china, 0));
  EXPECT_EQ(L"Middle Kingdom", TE(china, 1));

  tcEntry* odd = s->FindEntries(L"grammar")[0];
  EXPECT_EQ(L"no", odd->GetAttributeSByName(L"Traditional"));
  EXPECT_EQ(L"", odd->GetAttributeSByName(L"Pinyin"));
  EXPECT_EQ(0, odd->GetNumChildrenOfElementType(5)) << "no sense without glosses";

  CImporterCEDICT missingFile;
  missingFile.AttachDoc(doc.get());
  missingFile.OpenDatasource(dir.wpath() + L"/none.u8");
  EXPECT_EQ(-1, missingFile.LoadMerge(progress, nullptr));
  missingFile.DetachDoc();
  io.DetachDoc();
}

}  // namespace

TEST(CEDICTImportTest, ByteOrderMarksAreReadAndAFileWithoutLinesSaysSo) {
  testsupport::TempDir dir;
  const std::wstring line = L"\u4E2D\u570B \u4E2D\u56FD [Zhong1 guo2] /China/\n";
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  for (wchar_t c : line) {
    le += (char)(c & 0xFF), le += (char)(c >> 8);
    be += (char)(c >> 8), be += (char)(c & 0xFF);
  }
  for (const std::string& bytes : {le, be, std::string("\xEF\xBB\xBF") + ToUtf8(line)}) {
    testsupport::WriteFile(dir.file("c.u8"), bytes);
    auto doc = MakeDictionary();
    CImporterCEDICT io;
    io.AttachDoc(doc.get());
    io.OpenDatasource(dir.wpath() + L"/c.u8");
    int progress = 0;
    ASSERT_EQ(0, io.LoadMerge(progress, nullptr));
    ASSERT_EQ(1, doc->GetSection(0)->GetNumEntries()) << "BOM " << (int)(uint8_t)bytes[0];
    EXPECT_EQ(1u, doc->GetSection(0)->FindEntries(L"\u4E2D\u56FD").size());
    EXPECT_EQ(0, io.GetNumLoadErrors());
    io.DetachDoc();
  }
  // Text that holds no dictionary line is not a silent empty import.
  testsupport::WriteFile(dir.file("c.u8"), "# only a comment\n\n");
  auto doc = MakeDictionary();
  CImporterCEDICT io;
  io.AttachDoc(doc.get());
  io.OpenDatasource(dir.wpath() + L"/c.u8");
  int progress = 0;
  io.LoadMerge(progress, nullptr);
  EXPECT_EQ(0, doc->GetSection(0)->GetNumEntries());
  ASSERT_EQ(1, io.GetNumLoadErrors());
  EXPECT_NE(std::wstring::npos, io.GetLoadErrors()[0].find(L"No dictionary lines"));
  io.DetachDoc();
}
