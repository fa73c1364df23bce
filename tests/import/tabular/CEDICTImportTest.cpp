// The CEDICT importer: tone marks from numbered pinyin, the line grammar, a
// new two-section document from a real CC-CEDICT excerpt, and merging into
// an open document whose headword attribute is renamed.
#include <gtest/gtest.h>

#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/render/Render.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "import/ImportCEDICT.h"
#include "import/TBXImporter.h"
#include "common/Reporters.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "tests/import/tabular/ImportTestDoc.h"

using namespace importtest;

namespace {

// The table covers where the mark goes: on the a in "iao", on the second vowel in "iu" and "ui",
// on the capital in "Ai4". Tone 5 loses its digit and gets no mark, "r5" has no vowel to mark,
// letters without a digit stay as they are, and in "lu:4" the colon remains behind the marked u.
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

// A new document from the CC-CEDICT excerpt.
::testing::AssertionResult ImportExcerpt(tcDocument& doc) {
  tcImporterCEDICT io;
  io.AttachDoc(&doc);
  int progress = 0;
  const bool opened = io.OpenDatasource(std::wstring(L"" NOMYRA_TESTDATA_DIR) + L"/import/cedict_excerpt.u8") == 1;
  const int loaded = opened ? io.LoadDictionary(progress) : -1;
  io.DetachDoc();
  if (!opened) return ::testing::AssertionFailure() << "the excerpt did not open";
  if (loaded != 0) return ::testing::AssertionFailure() << "the import returned " << loaded;
  return ::testing::AssertionSuccess();
}

TEST(CEDICTImportTest, NewDocumentFromARealExcerpt) {
  tcDocument doc;
  ASSERT_TRUE(ImportExcerpt(doc));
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
}

// The entries of one headword are numbered 1..n in the order of the file, a
// lone entry 0, in a new document and in one merged into, whose entries of
// that headword join the run; the list, the preview and the cross-reference
// editor tell homonyms apart by these numbers.
TEST(CEDICTImportTest, HomonymsAreNumbered) {
  tcDocument doc;
  ASSERT_TRUE(ImportExcerpt(doc));
  int progress = 0;
  const struct {
    const wchar_t* headword;
    std::vector<std::wstring> pinyin;  // in the order of the numbers
  } cases[] = {
      {L"\u4E2D", {L"Zhong1", L"zhong1", L"zhong4"}},  // 中
      {L"\u5417", {L"ma2", L"ma3", L"ma5"}},           // 吗
      {L"\u516D", {L"liu4", L"lu4"}},                  // 六
      {L"\u4E2D\u56FD", {L"Zhong1 guo2"}},              // 中国, alone
  };
  tcLanguage* zh = doc.GetSection(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.headword));
    std::vector<tcEntry*> found = zh->FindEntries(c.headword);
    ASSERT_EQ(c.pinyin.size(), found.size());
    for (size_t i = 0; i < found.size(); ++i) {
      tcEntry* e = nullptr;
      for (tcEntry* f : found)
        if (f->GetAttributeSByName(L"PinyinNum") == c.pinyin[i]) e = f;
      ASSERT_NE(nullptr, e) << ToUtf8(c.pinyin[i]);
      EXPECT_EQ(found.size() == 1 ? 0 : (int)i + 1, e->GetHomNum()) << ToUtf8(c.pinyin[i]);
    }
  }

  auto merged = MakeDictionary();
  testsupport::TempDir dir;
  int numbers[3] = {-1, -1, -1};
  const char* lines[] = {"\xE4\xB8\xAD \xE4\xB8\xAD [zhong1] /middle/\n",
                         "\xE4\xB8\xAD \xE4\xB8\xAD [zhong4] /to hit/\n\xE4\xB8\xAD \xE4\xB8\xAD [Zhong1] /China/\n"};
  for (const char* text : lines) {
    testsupport::WriteFile(dir.file("c.u8"), text);
    tcImporterCEDICT merge;
    merge.AttachDoc(merged.get());
    merge.OpenDatasource(dir.wpath() + L"/c.u8");
    ASSERT_EQ(0, merge.LoadMerge(progress));
    merge.DetachDoc();
  }
  for (tcEntry* e : merged->GetSection(0)->FindEntries(L"\u4E2D")) {
    const std::wstring p = e->GetAttributeSByName(L"PinyinNum");
    numbers[p == L"zhong1" ? 0 : p == L"zhong4" ? 1 : 2] = e->GetHomNum();
  }
  EXPECT_EQ(1, numbers[0]) << "the entry there before keeps its place";
  EXPECT_EQ(2, numbers[1]);
  EXPECT_EQ(3, numbers[2]);
}

TEST(CEDICTImportTest, LineGrammar) {
  auto doc = MakeDictionary();
  tcImporterCEDICT io;
  io.AttachDoc(doc.get());
  // Taken before the merge, because the merge itself puts a Simplified attribute into the
  // structure. "none" records that it was absent at the start.
  std::wstring missing = doc->GetDTD()->GetElementByID(4)->FindAttributeByName(L"Simplified") ? L"" : L"none";
  testsupport::TempDir dir;
  // Four lines, two of which make entries: the comment is skipped although it looks like a full
  // line after its sign, and "single" has no second form to be a headword.
  testsupport::WriteFile(dir.file("c.u8"),
                         "# comment \xE4\xB8\xAD \xE4\xB8\xAD [x] /y/\n"
                         "single\n"
                         "\xE4\xB8\xAD\xE5\x9C\x8B \xE4\xB8\xAD\xE5\x9B\xBD [Zhong1 guo2] /China/Middle Kingdom/\n"
                         "no grammar here\n");
  io.OpenDatasource(dir.wpath() + L"/c.u8");
  int progress = 0;
  ASSERT_EQ(0, io.LoadMerge(progress));
  tcLanguage* s = doc->GetSection(0);
  ASSERT_EQ(2, s->GetNumEntries());
  EXPECT_EQ(L"none", missing) << "the default structure has no Simplified attribute";
  tcElement* entry = doc->GetDTD()->GetElementByID(4);
  ASSERT_NE(nullptr, entry->FindAttributeByName(L"Simplified"));
  // The ID shows how the attribute came about. It is still 1, LemmaSign's number, so values stored
  // under that ID stay the headword, which a newly added attribute would not give.
  EXPECT_EQ(1u, entry->FindAttributeByName(L"Simplified")->GetID()) << "LemmaSign was renamed";
  EXPECT_EQ(nullptr, entry->FindAttributeByName(L"LemmaSign"));

  // The second form of the line is the headword and the first goes to Traditional. The numbered
  // pinyin is kept as written beside the form with tone marks.
  tcEntry* china = s->FindEntries(L"\u4E2D\u56FD")[0];
  EXPECT_EQ(L"\u4E2D\u570B", china->GetAttributeSByName(L"Traditional"));
  EXPECT_EQ(L"Zhong1 guo2", china->GetAttributeSByName(L"PinyinNum"));
  EXPECT_EQ(L"Zh\u014Dng gu\u00F3", china->GetAttributeSByName(L"Pinyin"));
  EXPECT_EQ(L"China", TE(china, 0));
  EXPECT_EQ(L"Middle Kingdom", TE(china, 1));

  // The first two words are taken as the two forms, whatever they are: "no" becomes the
  // traditional form and "grammar" the headword. "here" is neither a bracket nor a gloss list and
  // leaves no trace in the entry.
  tcEntry* odd = s->FindEntries(L"grammar")[0];
  EXPECT_EQ(L"no", odd->GetAttributeSByName(L"Traditional"));
  EXPECT_EQ(L"", odd->GetAttributeSByName(L"Pinyin"));
  EXPECT_EQ(0, odd->GetNumChildrenOfElementType(5)) << "no sense without glosses";

  // A file that cannot be read shows at the load, which returns -1. The result of opening it is
  // not looked at here.
  tcImporterCEDICT missingFile;
  missingFile.AttachDoc(doc.get());
  missingFile.OpenDatasource(dir.wpath() + L"/none.u8");
  EXPECT_EQ(-1, missingFile.LoadMerge(progress));
  missingFile.DetachDoc();
  io.DetachDoc();
}

// A line out of the CEDICT form is never lost without a word: glosses
// after the two forms without a pinyin bracket are read; a line of one form,
// text after the forms that is no gloss list and an unclosed bracket are
// counted in one load warning naming the first such line; the lines in the
// form say nothing.
TEST(CEDICTImportTest, LinesOutOfTheFormAreReported) {
  // "whole" is true when nothing of the line is lost and so no warning is due. It does not follow
  // from the other fields: two forms alone give no glosses and are still whole, while the unclosed
  // bracket makes an entry but loses its gloss.
  const struct {
    const char* label;
    std::string line;
    const wchar_t* headword;  // null: no entry
    std::vector<std::wstring> glosses;
    bool whole;
  } cases[] = {
      {"in the form", "\xE4\xB8\xAD\xE5\x9C\x8B \xE4\xB8\xAD\xE5\x9B\xBD [Zhong1 guo2] /China/Middle Kingdom/",
       L"\u4E2D\u56FD", {L"China", L"Middle Kingdom"}, true},
      {"a gloss holding brackets", "\xE4\xB8\xAA \xE4\xB8\xAA [ge4] /CL:\xE4\xB8\xAA[ge4]/", L"\u4E2A",
       {L"CL:\u4E2A[ge4]"}, true},
      {"two forms only", "\xE4\xB8\xAD \xE4\xB8\xAD", L"\u4E2D", {}, true},
      {"glosses without pinyin", "\xE6\xB0\xB4 \xE6\xB0\xB4 /water/", L"\u6C34", {L"water"}, true},
      {"glosses without pinyin holding a bracket", "\xE6\xB0\xB4 \xE6\xB0\xB4 /CL:\xE4\xB8\xAA[ge4]/",
       L"\u6C34", {L"CL:\u4E2A[ge4]"}, true},
      {"one form", "single", nullptr, {}, false},
      {"no gloss list", "no grammar here", L"grammar", {}, false},
      {"an unclosed bracket", "\xE7\x81\xAB \xE7\x81\xAB [huo3 /fire/", L"\u706B", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto doc = MakeDictionary();
    tcImporterCEDICT io;
    io.AttachDoc(doc.get());
    testsupport::TempDir dir;
    // The comment and the blank line put the tested line third. Skipped lines therefore have to
    // count, or the number in the warning would not lead the user to the right place in the file.
    testsupport::WriteFile(dir.file("c.u8"), "# comment\n\n" + c.line + "\n");
    io.OpenDatasource(dir.wpath() + L"/c.u8");
    int progress = 0;
    ASSERT_EQ(0, io.LoadMerge(progress));
    std::wstring errors;
    for (const std::wstring& e : io.GetLoadErrors()) errors += e + L"\n";
    tcLanguage* s = doc->GetSection(0);
    if (c.headword) {
      ASSERT_EQ(s->FindEntries(c.headword).size(), 1u) << tToUTF8(errors);
      tcEntry* e = s->FindEntries(c.headword)[0];
      std::vector<std::wstring> glosses;
      for (int i = 0; TE(e, i) != L"<none>"; ++i) glosses.push_back(TE(e, i));
      EXPECT_EQ(glosses, c.glosses);
    }
    if (c.whole) {
      // The whole list must be empty, so a warning of another kind fails this case too.
      EXPECT_EQ(errors, L"");
    } else {
      // Counts the tested line alone; the comment and the blank line before it are not held to be
      // out of the form.
      EXPECT_NE(errors.find(L"1 lines are not of the form"), std::wstring::npos) << tToUTF8(errors);
      EXPECT_NE(errors.find(L"(the first: line 3)"), std::wstring::npos) << tToUTF8(errors);
    }
    io.DetachDoc();
  }
}

}  // namespace

TEST(CEDICTImportTest, ByteOrderMarksAreReadAndAFileWithoutLinesSaysSo) {
  testsupport::TempDir dir;
  const std::wstring line = L"\u4E2D\u570B \u4E2D\u56FD [Zhong1 guo2] /China/\n";
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  for (wchar_t c : line) {
    // Splits each character into two bytes, low byte first for one text and high byte first for
    // the other. This makes valid UTF-16 because the line holds no character beyond U+FFFF, which
    // would need a pair.
    le += (char)(c & 0xFF), le += (char)(c >> 8);
    be += (char)(c >> 8), be += (char)(c & 0xFF);
  }
  // The third text is UTF-8 behind its own mark. A mark left in the text would become part of the
  // first form, and a wrong byte order would leave no line to recognize.
  for (const std::string& bytes : {le, be, std::string("\xEF\xBB\xBF") + ToUtf8(line)}) {
    testsupport::WriteFile(dir.file("c.u8"), bytes);
    auto doc = MakeDictionary();
    tcImporterCEDICT io;
    io.AttachDoc(doc.get());
    io.OpenDatasource(dir.wpath() + L"/c.u8");
    int progress = 0;
    ASSERT_EQ(0, io.LoadMerge(progress));
    // The first byte names the failing case: 255 for low byte first, 254 for high byte first, 239
    // for UTF-8.
    ASSERT_EQ(1, doc->GetSection(0)->GetNumEntries()) << "BOM " << (int)(uint8_t)bytes[0];
    EXPECT_EQ(1u, doc->GetSection(0)->FindEntries(L"\u4E2D\u56FD").size());
    EXPECT_EQ(0, io.GetNumLoadErrors());
    io.DetachDoc();
  }
  // Text that holds no dictionary line is not a silent empty import.
  testsupport::WriteFile(dir.file("c.u8"), "# only a comment\n\n");
  auto doc = MakeDictionary();
  tcImporterCEDICT io;
  io.AttachDoc(doc.get());
  io.OpenDatasource(dir.wpath() + L"/c.u8");
  int progress = 0;
  // The return value is left open here; what counts is that no entry is made and that the one
  // error says why.
  io.LoadMerge(progress);
  EXPECT_EQ(0, doc->GetSection(0)->GetNumEntries());
  ASSERT_EQ(1, io.GetNumLoadErrors());
  EXPECT_NE(std::wstring::npos, io.GetLoadErrors()[0].find(L"No dictionary lines"));
  io.DetachDoc();
}

namespace {

// A termbase as the new-termbase dialog makes it: a Concept with one term
// line element per language (each required), its code fixed in "xml:lang",
// its term in "Term"; one style set with output orders.
std::unique_ptr<tcDocument> MakeTermbase(const std::vector<std::pair<const wchar_t*, const wchar_t*>>& languages) {
  std::unique_ptr<tcDocument> doc(new tcDocument);
  doc->CreateEmptyTermDTD();
  tcDTD* dtd = doc->GetDTD();
  tcElement* concept = dtd->GetElementByID(4);
  concept->SetName(L"Concept");
  tcSpecialType* langs = doc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
  tcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, true);
  tcStyles* styles = new tcStyles(L"Default");
  styles->SetDTD(dtd);
  doc->AddStyleSet(styles);
  doc->SetCurrentStyleSet(0);
  for (const auto& l : languages) {
    tcElement* e = dtd->AddElement(l.first, NODE_NODE);
    concept->AddChildElement(e, CHILD_ONEORMORE);
    langs->Select(tcAttributeDesc(e->GetID(), 0));
    tcAttribute* code = e->AddAttribute(L"xml:lang", ATTR_CDATA, ATTRDEF_FIXED);
    code->SetDefault(l.second);
    tcAttribute* term = e->AddAttribute(L"Term", ATTR_CDATA, ATTRDEF_IMPLIED);
    terms->Select(tcAttributeDesc(e->GetID(), term->GetID()));
  }
  doc->SetDocumentType(L"Terminology");
  tCreateDefaultStyles(doc.get(), styles);
  tcDictionary* root = static_cast<tcDictionary*>(doc->AllocateElement(dtd->GetElementByID(1)));
  doc->SetDictionary(root);
  root->CreateMonolingual(L"Glossary", L"");
  return doc;
}

// Gives one string per line of the language, empty when the line has no term. A concept without
// such a line, or a structure without the language, gives an empty vector, so {""} and {} mean
// different things to the checks.
std::vector<std::wstring> Terms(tcNode* concept, const wchar_t* language) {
  std::vector<std::wstring> out;
  const tcElement* e = concept->GetDoc()->GetDTD()->FindElementByName(language);
  for (int i = 0; e && i < concept->GetNumChildrenOfElementType(e->GetID()); ++i)
    out.push_back(concept->GetNthChildOfElementType(e->GetID(), i)->GetAttributeSByName(L"Term"));
  return out;
}

// Runs one whole import, from attaching to detaching, with an importer of its own. The result is
// that of the load; a file that could not be opened is not reported separately.
int LoadInto(tcDocument* doc, const std::wstring& path, bool merge, std::vector<std::wstring>* errors = nullptr) {
  tcImporterCEDICT io;
  io.AttachDoc(doc);
  io.OpenDatasource(path);
  int progress = 0;
  const int result = merge ? io.LoadMerge(progress) : io.LoadDictionary(progress);
  // Copied out because the importer ends with this function. What the caller's vector held before
  // is replaced.
  if (errors) *errors = io.GetLoadErrors();
  io.DetachDoc();
  return result;
}

const std::wstring kExcerpt = std::wstring(L"" NOMYRA_TESTDATA_DIR) + L"/import/cedict_excerpt.u8";

}  // namespace

// Into a termbase of English, Arabic and Chinese ("zh-CN" matches the
// file's Chinese): a concept per line with the simplified form as the
// Chinese term, the other forms in fields of that line, an English term
// per gloss, and the (empty) Arabic line every concept requires.
TEST(CEDICTImportTest, IntoATermbaseEachLineIsAConceptWithItsGlossesAsEnglishTerms) {
  auto doc = MakeTermbase({{L"English", L"en"}, {L"Arabic", L"ar"}, {L"Chinese", L"zh-CN"}});
  std::vector<std::wstring> errors;
  ASSERT_EQ(0, LoadInto(doc.get(), kExcerpt, true, &errors));
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : ToUtf8(errors[0]));
  tcLanguage* s = doc->GetSection(0);
  ASSERT_EQ(23, s->GetNumEntries());

  tcNode* green = nullptr;
  for (int i = 0; i < s->GetNumEntries(); ++i) {
    tcNode* c = s->GetEntry(i);
    EXPECT_EQ(0, c->GetNumChildrenOfElementType(5)) << "no dictionary senses in a termbase";
    EXPECT_EQ(1u, Terms(c, L"Chinese").size());
    EXPECT_FALSE(Terms(c, L"English").empty()) << "every excerpt line has glosses";
    EXPECT_EQ(1u, Terms(c, L"Arabic").size());
    const tcElement* zh = doc->GetDTD()->FindElementByName(L"Chinese");
    // Found by its numbered reading, since the simplified form occurs twice in the excerpt. The
    // field lies on the Chinese line, not on the concept.
    if (c->GetNthChildOfElementType(zh->GetID(), 0)->GetAttributeSByName(L"PinyinNum") == L"lu:4") green = c;
  }
  ASSERT_NE(nullptr, green);
  EXPECT_EQ(std::vector<std::wstring>{L"\u7EFF"}, Terms(green, L"Chinese"));
  // The second gloss holds brackets, a bar and a reading of its own. It has to arrive as one term,
  // since only slashes part the glosses.
  EXPECT_EQ((std::vector<std::wstring>{
                L"green",
                L"(slang) (derived from \u7DA0\u5E3D\u5B50|\u7EFF\u5E3D\u5B50[lu:4 mao4 zi5]) to cheat on (one's spouse "
                L"or boyfriend or girlfriend)"}),
            Terms(green, L"English"));
  // One empty term and not an empty list: the line is there, as the structure demands, but nothing
  // was made up for it.
  EXPECT_EQ(std::vector<std::wstring>{L""}, Terms(green, L"Arabic"));
  tcNode* line = green->GetNthChildOfElementType(doc->GetDTD()->FindElementByName(L"Chinese")->GetID(), 0);
  EXPECT_EQ(L"\u7DA0", line->GetAttributeSByName(L"Traditional"));
  EXPECT_EQ(L"l\u00F9:", line->GetAttributeSByName(L"Pinyin"));

  // The new fields show in the preview and exports; the numbered pinyin not.
  const std::wstring text = tEntryToFormattedText(doc.get(), static_cast<tcEntry*>(green));
  for (const wchar_t* shown : {L"\u7EFF", L"[\u7DA0]", L"l\u00F9:", L"green", L"to cheat on"})
    EXPECT_NE(std::wstring::npos, text.find(shown)) << ToUtf8(shown) << " in " << ToUtf8(text);
  // The first and the last place agree when the text holds "lu:4" no more than once. The second
  // gloss brings it along, so a numbered pinyin field in the output would make it twice.
  EXPECT_EQ(text.find(L"lu:4"), text.rfind(L"lu:4")) << "only the gloss's own: " << ToUtf8(text);

  // A second import adds to the concepts and reuses the fields.
  const int fields = doc->GetDTD()->FindElementByName(L"Chinese")->GetNumAttributes();
  ASSERT_EQ(0, LoadInto(doc.get(), kExcerpt, true));
  EXPECT_EQ(46, s->GetNumEntries());
  EXPECT_EQ(fields, doc->GetDTD()->FindElementByName(L"Chinese")->GetNumAttributes());
}

// A termbase that lacks Chinese or English says so and stays as it was.
// The classifiers a line names ("CL:") are a note of the concept, shown in
// its output; its other glosses are its English terms.
TEST(CEDICTImportTest, ClassifierGlossesBecomeANoteOfTheConcept) {
  auto doc = MakeTermbase({{L"English", L"en"}, {L"Chinese", L"zh"}});
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("c.u8"),
                         "\xE8\x87\xBA\xE7\x87\x88 \xE5\x8F\xB0\xE7\x81\xAF [tai2 deng1] /desk lamp/table lamp/"
                         "CL:\xE7\x9B\x9E|\xE7\x9B\x8F[zhan3],\xE5\x80\x8B|\xE4\xB8\xAA[ge4]/\n"
                         "\xE6\xB3\xB5 \xE6\xB3\xB5 [beng4] /pump/\n");
  ASSERT_EQ(0, LoadInto(doc.get(), tFromUTF8(dir.file("c.u8")), true));
  tcLanguage* s = doc->GetSection(0);
  ASSERT_EQ(2, s->GetNumEntries());
  tcNode* lamp = nullptr;
  tcNode* pump = nullptr;
  // Sorts the two concepts by their Chinese term instead of relying on their order in the section.
  // Each must have a Chinese line, as the first term is read without a check.
  for (int i = 0; i < s->GetNumEntries(); ++i)
    (Terms(s->GetEntry(i), L"Chinese")[0] == L"\u53F0\u706F" ? lamp : pump) = s->GetEntry(i);
  ASSERT_NE(lamp, nullptr);
  ASSERT_NE(pump, nullptr);
  EXPECT_EQ((std::vector<std::wstring>{L"desk lamp", L"table lamp"}), Terms(lamp, L"English"));
  // The gloss moves to the note as it stands, prefix included. The comma between its two
  // classifiers does not split it, and it no longer counts among the English terms.
  EXPECT_EQ(L"CL:\u76DE|\u76CF[zhan3],\u500B|\u4E2A[ge4]", lamp->GetAttributeSByName(L"Note"));
  EXPECT_EQ(L"", pump->GetAttributeSByName(L"Note"));
  const std::wstring text = tEntryToFormattedText(doc.get(), static_cast<tcEntry*>(lamp));
  EXPECT_NE(text.find(L"CL:"), std::wstring::npos) << ToUtf8(text);
  // The prefix decides, not the meaning: a gloss that explains a classifier in words remains an
  // ordinary term.
  EXPECT_TRUE(tIsClassifierGloss(L"CL:\u500B|\u4E2A[ge4]"));
  EXPECT_FALSE(tIsClassifierGloss(L"classifier for lamps"));
}

TEST(CEDICTImportTest, IntoATermbaseWithoutChineseOrEnglishNothingIsImportedAndTheUserIsTold) {
  // In the first case only Chinese is named as lacking, so "en-US" has passed for English: a
  // region after the language code does no harm. When both are lacking, one message names both.
  const struct {
    std::vector<std::pair<const wchar_t*, const wchar_t*>> languages;
    const wchar_t* named;
  } cases[] = {
      {{{L"English", L"en-US"}, {L"Arabic", L"ar"}}, L"Chinese (\"zh\")"},
      {{{L"Chinese", L"zh"}, {L"French", L"fr"}}, L"English (\"en\")"},
      {{{L"Arabic", L"ar"}}, L"Chinese (\"zh\") and English (\"en\")"},
  };
  for (const auto& c : cases) {
    auto doc = MakeTermbase(c.languages);
    // Counted before the import to show that the languages are checked before the structure is
    // touched. A refused import must leave neither concepts nor new fields behind.
    const int attributes = doc->GetDTD()->GetElementByID(4)->GetNumAttributes();
    std::vector<std::wstring> errors;
    EXPECT_EQ(-1, LoadInto(doc.get(), kExcerpt, true, &errors));
    EXPECT_EQ(0, doc->GetSection(0)->GetNumEntries());
    EXPECT_EQ(attributes, doc->GetDTD()->GetElementByID(4)->GetNumAttributes());
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::wstring::npos, errors[0].find(std::wstring(L"The termbase has no ") + c.named)) << ToUtf8(errors[0]);
  }
}

// Into a termbase read from a TBX file, which names its languages by their
// term lines (each an element of its code, its code fixed in "xml:lang"):
// one of Chinese ("zh-Hans") and English takes the file's lines as
// concepts; one without Chinese is told it lacks Chinese alone, not
// English too.
TEST(CEDICTImportTest, IntoATermbaseReadFromTBXItsLanguagesAreFound) {
  const struct {
    const char* file;
    int added;               // concepts; -1: refused
    const wchar_t* refused;  // the language named as missing
  } cases[] = {
      {"groups-basic.tbx", 23, nullptr},  // en, de, zh-Hans
      {"iso-basic.tbx", -1, L"The termbase has no Chinese (\"zh\") language"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    tcDocument doc;
    {
      tcTBXImporter tbx;
      tbx.AttachDoc(&doc);
      ASSERT_EQ(1, tbx.OpenDatasource(std::wstring(L"" NOMYRA_TESTDATA_DIR L"/interchange/") + tFromUTF8(c.file)));
      int progress = 0;
      while (tbx.LoadDictionary(progress) > 0) {
      }
      tbx.DetachDoc();
    }
    tcLanguage* s = doc.GetSection(0);
    ASSERT_NE(nullptr, s);
    const int concepts = s->GetNumEntries();
    std::vector<std::wstring> errors;
    const int result = LoadInto(&doc, kExcerpt, true, &errors);
    if (c.added < 0) {
      EXPECT_EQ(-1, result);
      EXPECT_EQ(concepts, s->GetNumEntries());
      ASSERT_EQ(1u, errors.size());
      EXPECT_EQ(0u, errors[0].find(c.refused)) << ToUtf8(errors[0]);
      continue;
    }
    ASSERT_EQ(0, result) << (errors.empty() ? "" : ToUtf8(errors[0]));
    ASSERT_EQ(concepts + c.added, s->GetNumEntries());
    // The concepts merged: a Chinese line with the file's pinyin, English terms.
    const tcElement* zh = doc.GetDTD()->FindElementByName(L"zh-Hans");
    ASSERT_NE(nullptr, zh);
    int merged = 0;
    for (int i = 0; i < s->GetNumEntries(); ++i) {
      tcNode* line = s->GetEntry(i)->GetNthChildOfElementType(zh->GetID(), 0);
      merged += line && !line->GetAttributeSByName(L"PinyinNum").empty() && !Terms(s->GetEntry(i), L"en").empty();
    }
    EXPECT_EQ(c.added, merged) << "a Chinese term and English ones in each concept merged";
  }
}

// A new dictionary from a CEDICT file has a style set that sets the parts
// of an entry apart.
TEST(CEDICTImportTest, ANewDictionaryHasAStyleSetThatSetsThePartsApart) {
  tcDocument doc;
  // Loads as a new dictionary and not as a merge, so sections, structure and style set all have to
  // come from the importer.
  ASSERT_EQ(0, LoadInto(&doc, kExcerpt, false));
  ASSERT_EQ(1, doc.GetNumStyleSets());
  ASSERT_NE(nullptr, doc.GetCurrentStyles());
  tcEntry* china = doc.GetSection(0)->FindEntries(L"\u4E2D\u56FD")[0];
  // Fixes the whole layout: headword, traditional form in brackets, pinyin, then a dash and the
  // equivalents. The next entry adds that several equivalents are parted by semicolons, and that a
  // syllable in the neutral tone shows neither mark nor digit.
  EXPECT_EQ(L"\u4E2D\u56FD [\u4E2D\u570B] Zh\u014Dng gu\u00F3 \u2014 China", tEntryToFormattedText(&doc, china));
  tcEntry* thanks = doc.GetSection(0)->FindEntries(L"\u8C22\u8C22")[0];
  EXPECT_EQ(L"\u8C22\u8C22 [\u8B1D\u8B1D] xi\u00E8 xie \u2014 to thank; thanks; thank you",
            tEntryToFormattedText(&doc, thanks));
  const std::string html = tEntryToHTML(&doc, thanks);
  // Plain text cannot show the weight and slant that set the parts apart, so the HTML is searched
  // for them. Which part carries which is not checked.
  EXPECT_NE(std::string::npos, html.find("font-weight:bold")) << html;
  EXPECT_NE(std::string::npos, html.find("font-style:italic")) << html;
}

// A structure without an element for translation equivalents keeps the
// entries and says that their glosses were left out.
// In a translation the report is in its words.
TEST(CEDICTImportTest, WithoutAnEquivalentElementTheLossIsReported) {
  const struct {
    const wchar_t* translation;  // null: the English catalogue alone
    const wchar_t* part;
  } cases[] = {{nullptr, L"without them"},
               {L"<Ohne \u00DCbersetzungen importiert>", L"<Ohne \u00DCbersetzungen importiert>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.part));
    testsupport::tcScopedTranslation localised;
    if (c.translation) localised.Set("IMPORT_CEDICT_NO_GLOSS_ELEMENT", c.translation);
    auto doc = MakeDictionary();
    tcElement* te = doc->GetDTD()->FindElementByClass(NODE_TE);
    ASSERT_NE(nullptr, te);
    te->SetClass(NODE_NODE);
    std::vector<std::wstring> errors;
    ASSERT_EQ(0, LoadInto(doc.get(), kExcerpt, true, &errors));
    EXPECT_EQ(23, doc->GetSection(0)->GetNumEntries());
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::wstring::npos, errors[0].find(c.part)) << ToUtf8(errors[0]);
  }
}

// The file chooser names the files it offers in the interface's language.
TEST(CEDICTImportTest, TheChooserNamesItsFilesInTheTranslationsWords) {
  tcServiceDoubles services;
  const testsupport::tcScopedTranslation localised("FILETYPE_UTF8", L"<UTF-8-Dateien>");
  wchar_t buffer[kIODatasourceBufferSize] = {0};
  EXPECT_FALSE(SelectDataSource_CEDICT(nullptr, tMessagesReporter(), buffer)) << "the chooser was cancelled";
  EXPECT_EQ(services.files->wildcards, std::vector<std::wstring>{L"<UTF-8-Dateien> (*.u8)|*.u8|All files (*.*)|*.*"});
}
