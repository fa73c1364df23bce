// The regular-expression importer's steps: search-and-replace rules,
// pre-processing files, segmentation into entries, the parse grammar with
// its actions and last resort, post-processing, the rule texts kept in the
// document and the trust rule of the post-process script.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <wx/filefn.h>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/script/Trust.h"
#include "import/Xpressive.h"
#include "tests/import/tabular/ImportTestDoc.h"
#include "support/ScopedTranslation.h"

using namespace importtest;

namespace {

class XpressiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = MakeDictionary();
    // Capturing this is sound because the steps are a member of the fixture and do not outlive it.
    steps.m_Message = [this](const std::wstring& m) { messages.push_back(m); };
    steps.m_sInputFiles = dir.wpath() + L"/*.*";
  }
  tcLanguage* Section() { return doc->GetSection(0); }
  std::wstring Last() const { return messages.empty() ? L"" : messages.back(); }

  // A copy as pre-processing leaves it, for the steps after it.
  void WriteCopy(const std::string& name, const std::string& text) {
    ASSERT_TRUE(tEnsureFolderTreeExists(steps.CopiesFolder()));
    testsupport::WriteFile(tToUTF8(steps.CopiesFolder()) + name + ".preprocessed", text);
  }
  std::string Copy(const std::string& name) {
    return testsupport::ReadFile(tToUTF8(steps.CopiesFolder()) + name + ".preprocessed");
  }

  testsupport::TempDir dir;
  testsupport::TempDir cache;  // the user's cache folder
  testsupport::ScopedEnv cacheEnv{"NOMYRA_USER_CACHE_DIR", cache.path()};
  std::unique_ptr<tcDocument> doc;
  tcXpressiveSteps steps;
  std::vector<std::wstring> messages;
};

// Rule texts hold one rule per line; comment and blank lines give none, so five lines yield two
// rules here. A line is split at its first arrow, which leaves "b->c" as a replacement, and an
// empty replacement is allowed and deletes what it matches.
TEST_F(XpressiveTest, SearchReplaceRules) {
  tsSearchReplaceRules r;
  std::wstring msg;
  ASSERT_TRUE(tReadSearchReplaceRules(L"# comment\r\na->b->c\n\nx->\n", false, r, msg));
  ASSERT_EQ(2u, r.aSearch.size());
  EXPECT_EQ(L"b->c", r.asReplacements[0]);
  EXPECT_EQ(L"", r.asReplacements[1]);
  EXPECT_FALSE(tReadSearchReplaceRules(L"no arrow", true, r, msg));
  EXPECT_EQ(L"Invalid post-process rule [no arrow] should be of form search->replace", msg);
  // This line has the right form but its search part does not compile, so the message quotes only
  // "a(" and not the whole rule.
  EXPECT_FALSE(tReadSearchReplaceRules(L"a(->b", false, r, msg));
  EXPECT_EQ(L"Invalid regexp [a(]", msg);
}

// Pre-processing writes its copies into the program's cache folder: the
// input's folder gets nothing, a file of the copy's name a user keeps there
// stays as it is, and a copy whose input is gone is not segmented again.
TEST_F(XpressiveTest, PreprocessAndSegment) {
  testsupport::WriteFile(dir.file("b.txt"), "cat: animal\ndog: animal\n");
  testsupport::WriteFile(dir.file("Apple.txt"), "apple: fruit\n");
  testsupport::WriteFile(dir.file("b.txt.preprocessed"), "the user's own file\n");
  WriteCopy("gone.txt", "gone: animal\n");
  steps.m_sPreProcessRules = L"# only\nanimal->beast";
  ASSERT_TRUE(steps.Preprocess(nullptr));
  EXPECT_EQ(steps.CopiesFolder().find(cache.wpath() + L"/Preprocessed/"), 0u) << tToUTF8(steps.CopiesFolder());
  EXPECT_EQ("cat: beast\ndog: beast\n", Copy("b.txt"));
  EXPECT_EQ("the user's own file\n", testsupport::ReadFile(dir.file("b.txt.preprocessed")));
  EXPECT_FALSE(wxFileExists(dir.file("Apple.txt.preprocessed"))) << "nothing is written beside the input";
  EXPECT_FALSE(wxFileExists(tToUTF8(steps.CopiesFolder()) + "gone.txt.preprocessed"));
  ASSERT_TRUE(steps.Preprocess(nullptr));
  EXPECT_FALSE(wxFileExists(tToUTF8(steps.CopiesFolder()) + "b.txt.preprocessed.preprocessed"))
      << "copies are not processed again";
  {
    // Another input folder with a file of the same name has copies of its own.
    testsupport::TempDir other;
    testsupport::WriteFile(other.file("b.txt"), "other\n");
    tcXpressiveSteps elsewhere;
    elsewhere.m_sInputFiles = other.wpath() + L"/*.*";
    ASSERT_TRUE(elsewhere.Preprocess(nullptr));
    EXPECT_NE(elsewhere.CopiesFolder(), steps.CopiesFolder());
    EXPECT_EQ("cat: beast\ndog: beast\n", Copy("b.txt"));
  }
  {
    // A copy that can't be written (past the file-size limit) fails the
    // step and says so; the copy made before stays whole.
    testsupport::FileSizeLimit limit(4);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(steps.Preprocess(nullptr));
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].find(L"The preprocessed copy "), 0u) << tToUTF8(messages[0]);
  EXPECT_EQ("cat: beast\ndog: beast\n", Copy("b.txt"));
  messages.clear();

  AddEntry(doc.get(), L"old");
  steps.m_sSegmentRules = L"[^\\n]*\\n";
  ASSERT_TRUE(steps.Segment(doc.get()));
  ASSERT_EQ(3, Section()->GetNumEntries());
  std::vector<std::wstring> pieces, letters;
  for (int i = 0; i < 3; ++i) {
    pieces.push_back(Section()->GetEntry(i)->GetAttributeSByName(L"SourceInput"));
    letters.push_back(Section()->GetEntry(i)->GetAttributeSByName(L"SourceLetter"));
  }
  EXPECT_EQ((std::vector<std::wstring>{L"apple: fruit\n", L"cat: beast\n", L"dog: beast\n"}), pieces)
      << "files in case-sensitive path order";
  EXPECT_EQ((std::vector<std::wstring>{L"A", L"b", L"b"}), letters);

  // A match that starts later still cuts a piece from where the last one ended.
  steps.m_sSegmentRules = L"beast\\n";
  ASSERT_TRUE(steps.Segment(doc.get()));
  EXPECT_EQ(L"cat: b", Section()->GetEntry(0)->GetAttributeSByName(L"SourceInput").substr(0, 6));
  ASSERT_EQ(2u, messages.size()) << "text no match covers is reported per file";
  // Named as the user knows it: the input file, not the program's copy.
  EXPECT_EQ(L"Error segmenting file [" + dir.wpath() + L"/Apple.txt]", messages[0]);
  EXPECT_EQ(L"Error segmenting file [" + dir.wpath() + L"/b.txt]", messages[1]);
  // A pattern that can match nothing does not loop.
  steps.m_sSegmentRules = L"x*";
  EXPECT_TRUE(steps.Segment(doc.get()));
  EXPECT_EQ(0, Section()->GetNumEntries());
}

// What is not a readable file stops the step with the file and the reason
// (before, it read as empty, and a pipe kept the step waiting for a
// writer); bytes that are not UTF-8 are read as Latin-1, kept as their
// letters in the copy, and said once with the files; a byte-order mark
// decides the encoding.
TEST_F(XpressiveTest, InputsThatDoNotReadStopTheStepAndOtherEncodingsAreToldOrRead) {
  LoadEnglishCatalog();
  steps.m_sPreProcessRules = L"";
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;  // makes the file at the path
    bool reads;
    std::string copy;    // the copy written (reads only)
    bool toldLatin1;     // the Latin-1 notice names it
  } rows[] = {
      {"UTF-8", [](const std::string& p) { testsupport::WriteFile(p, "Stra\xC3\x9F" "e\n"); }, true,
       "Stra\xC3\x9F" "e\n", false},
      {"UTF-8 with a byte-order mark",
       [](const std::string& p) { testsupport::WriteFile(p, "\xEF\xBB\xBFStra\xC3\x9F" "e\n"); }, true,
       "Stra\xC3\x9F" "e\n", false},
      {"UTF-16LE with a byte-order mark",
       [](const std::string& p) { testsupport::WriteFile(p, std::string("\xFF\xFEW\0\xE9\0g\0\n\0", 10)); },
       true, "W\xC3\xA9g\n", false},
      {"Latin-1", [](const std::string& p) { testsupport::WriteFile(p, "caf\xE9\n"); }, true, "caf\xC3\xA9\n", true},
      {"cut in a character", [](const std::string& p) { testsupport::WriteFile(p, "Stra\xC3"); }, true,
       "Stra\xC3\x83", true},
      {"a link to nothing", [](const std::string& p) { ASSERT_EQ(0, symlink("/nonexistent/input.txt", p.c_str())); },
       false, "", false},
      {"a pipe", [](const std::string& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0600)); }, false, "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    testsupport::TempDir input;
    steps.m_sInputFiles = input.wpath() + L"/*.*";
    const std::string path = input.file("in.txt");
    row.make(path);
    messages.clear();
    EXPECT_EQ(row.reads, steps.Preprocess(nullptr));
    if (!row.reads) {
      ASSERT_EQ(1u, messages.size());
      EXPECT_EQ(0u, messages[0].find(L"The file " + tFromUTF8(path) + L" could not be read: ")) << tToUTF8(messages[0]);
      EXPECT_FALSE(wxFileExists(tToUTF8(steps.CopiesFolder()) + "in.txt.preprocessed")) << "no copy of nothing";
      continue;
    }
    EXPECT_EQ(row.copy, Copy("in.txt"));
    ASSERT_EQ(row.toldLatin1 ? 1u : 0u, messages.size());
    if (row.toldLatin1)
      EXPECT_EQ(L"These input files are not UTF-8 and were read as Latin-1: " + tFromUTF8(path) + L".", messages[0]);
  }

  // A copy that does not read stops segmenting, the entries left as they were.
  testsupport::TempDir input;
  steps.m_sInputFiles = input.wpath() + L"/*.*";
  WriteCopy("a.txt", "one\n");
  const std::string dangling = tToUTF8(steps.CopiesFolder()) + "b.txt.preprocessed";
  ASSERT_EQ(0, symlink("/nonexistent/b.txt", dangling.c_str()));
  AddEntry(doc.get(), L"old");
  steps.m_sSegmentRules = L"[^\\n]*\\n";
  messages.clear();
  EXPECT_FALSE(steps.Segment(doc.get()));
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(0u, messages[0].find(L"The file " + tFromUTF8(dangling) + L" could not be read: ")) << tToUTF8(messages[0]);
  ASSERT_EQ(1, Section()->GetNumEntries());
  EXPECT_EQ(L"old", Section()->GetEntry(0)->GetLemmaSignL());
  // So does a segment rule that is no regular expression.
  ASSERT_EQ(0, unlink(dangling.c_str()));
  steps.m_sSegmentRules = L"a(";
  EXPECT_FALSE(steps.Segment(doc.get()));
  EXPECT_EQ(L"Invalid regexp [a(]", Last());
  ASSERT_EQ(1, Section()->GetNumEntries());
  EXPECT_EQ(L"old", Section()->GetEntry(0)->GetLemmaSignL());
}

TEST_F(XpressiveTest, ParseRulesBuildNodesAndReportCoverage) {
  tcXpressiveSteps& s = steps;
  // Entries as segmentation makes them.
  WriteCopy("c.txt", "cat a small animal\ndog 123\n");
  s.m_sSegmentRules = L"[^\\n]*\\n";
  ASSERT_TRUE(s.Segment(doc.get()));
  s.m_sParseRules =
      L"# grammar\n"
      L"attr:hw=[a-z]+\n"
      L"text:def=[a-z ]+\n"
      L"node:Sense=(?$def)\n"
      L"entry:e=(?$hw) (?$Sense)\\n\n";
  ASSERT_TRUE(s.DoParse(doc.get(), 0, Section()->GetNumEntries()));
  tcEntry* cat = Section()->GetEntry(0);
  EXPECT_EQ(L"cat", cat->GetAttributeSByName(L"hw"));
  tcElement* sense = doc->GetDTD()->FindElementByName(L"Sense");
  ASSERT_NE(nullptr, sense);
  ASSERT_EQ(1, cat->GetNumChildrenOfElementType(sense->GetID()));
  EXPECT_EQ(L"a small animal", cat->GetNthChildOfElementType(sense->GetID(), 0)->GetText());
  tcEntry* dog = Section()->GetEntry(1);
  EXPECT_EQ(0, dog->GetNumChildren()) << "a failed match builds nothing";
  EXPECT_EQ(L"Matched [27] of [27] chars [100]percent", Last());

  s.m_sParseRules = L"Attr:x=y";
  EXPECT_FALSE(s.DoParse(doc.get(), 0, 2));
  EXPECT_EQ(L"Invalid rules type [Attr], should be one of attr, node, text, entry, regex", Last());
  EXPECT_EQ(0, cat->GetNumChildren()) << "the range was cleared before the rules were read";
  s.m_sParseRules = L"attr:bad";
  EXPECT_FALSE(s.DoParse(doc.get(), 0, 2));
  EXPECT_NE(std::wstring::npos, Last().find(L"Invalid parser rule"));
}

// What the grammar leaves in "Unparsed" nodes goes through the last-resort
// rule: what it matches becomes nodes, the rest the node's text, and empty
// ones go; the coverage then counts that text. The letter of the entry's
// file is the rule "FirstLSLETTER" while the entry is parsed.
TEST_F(XpressiveTest, LastResortParsesWhatTheGrammarLeftAndTheFileLetterIsARule) {
  WriteCopy("c.txt", "cat meow\ndog 12\nant \n");
  steps.m_sSegmentRules = L"[^\\n]*\\n";
  ASSERT_TRUE(steps.Segment(doc.get()));
  ASSERT_EQ(3, Section()->GetNumEntries());
  steps.m_sParseRules =
      L"attr:hw=[a-z]+\n"
      L"attr:unparsed=[^\\n]*\n"
      L"node:Unparsed=(?$unparsed)\n"
      L"text:w=[a-z]+\n"
      L"node:Word=(?$w)\n"
      L"regex:LastResort=(?$Word)\n"
      L"entry:e=(?$hw) (?$Unparsed)\\n\n";
  ASSERT_TRUE(steps.DoParse(doc.get(), 0, 3));
  tcElement* unparsed = doc->GetDTD()->FindElementByName(L"Unparsed");
  tcElement* word = doc->GetDTD()->FindElementByName(L"Word");
  ASSERT_TRUE(unparsed && word);
  auto only = [&](tcEntry* e) -> tcNode* {
    return e->GetNumChildrenOfElementType(unparsed->GetID()) == 1 ? e->GetNthChildOfElementType(unparsed->GetID(), 0)
                                                                   : nullptr;
  };
  auto byInput = [&](const std::wstring& start) -> tcEntry* {
    for (int i = 0; i < Section()->GetNumEntries(); ++i)
      if (Section()->GetEntry(i)->GetAttributeSByName(L"SourceInput").rfind(start, 0) == 0) return Section()->GetEntry(i);
    return nullptr;
  };
  tcEntry* cat = byInput(L"cat");
  tcEntry* dog = byInput(L"dog");
  tcEntry* ant = byInput(L"ant");
  ASSERT_TRUE(cat && dog && ant);
  ASSERT_EQ(L"cat", cat->GetAttributeSByName(L"hw"));
  tcNode* catRest = only(cat);
  ASSERT_NE(nullptr, catRest);
  ASSERT_EQ(1, catRest->GetNumChildrenOfElementType(word->GetID()));
  EXPECT_EQ(L"meow", catRest->GetNthChildOfElementType(word->GetID(), 0)->GetText());
  EXPECT_EQ(L"", catRest->GetAttributeSByName(L"unparsed"));
  tcNode* dogRest = only(dog);
  ASSERT_NE(nullptr, dogRest);
  EXPECT_EQ(0, dogRest->GetNumChildrenOfElementType(word->GetID()));
  EXPECT_EQ(L"12", dogRest->GetText());
  EXPECT_EQ(0, ant->GetNumChildrenOfElementType(unparsed->GetID())) << "an empty rest goes";
  EXPECT_EQ(L"Matched [19] of [21] chars [90]percent", Last());

  steps.m_sParseRules =
      L"attr:hw=(?$FirstLSLETTER)[a-z]*\n"
      L"entry:e=(?$hw)[^\\n]*\\n\n";
  ASSERT_TRUE(steps.DoParse(doc.get(), 0, 3));
  EXPECT_EQ(L"cat", cat->GetAttributeSByName(L"hw"));
  EXPECT_EQ(L"", dog->GetAttributeSByName(L"hw"));
  EXPECT_EQ(0, cat->GetNumChildren()) << "the earlier parse's nodes were cleared";

  steps.m_sParseRules = L"hw=[a-z]+";
  EXPECT_FALSE(steps.DoParse(doc.get(), 0, 3));
  EXPECT_NE(std::wstring::npos, Last().find(L"No type specified for regex [hw=[a-z]+]"));
  steps.m_sParseRules = L"attr:hw=[a-z";
  EXPECT_FALSE(steps.DoParse(doc.get(), 0, 3));
  EXPECT_EQ(L"Invalid regexp [[a-z]", Last());
}

// One rule has to reach both the headword and a text node below a child element. It works directly
// on the document, so no earlier step is needed.
TEST_F(XpressiveTest, PostProcessRulesChangeValuesAndText) {
  tcEntry* e = AddEntry(doc.get(), L"colour");
  tcNode* notes = doc->AllocateElementByID(14);
  e->AddChildLast(notes);
  notes->AddChildLast(doc->AllocateTextNodeWithValue(L"a colour note"));
  steps.m_sPostProcessRules = L"colou?r->color";
  ASSERT_TRUE(steps.Postprocess(doc.get()));
  EXPECT_EQ(L"color", e->GetLemmaSignL());
  EXPECT_EQ(L"a color note", notes->GetText());
}

// A step whose section is not in the document does nothing and says so.
TEST_F(XpressiveTest, AStepOnASectionNotThereSaysSo) {
  testsupport::WriteFile(dir.file("b.txt"), "cat: animal\n");
  steps.m_sPostProcessRules = L"a->b";
  steps.m_nSection = 7;
  const std::wstring told = L"Section 8 is not in the document: nothing was done.";
  EXPECT_FALSE(steps.Segment(doc.get()));
  EXPECT_EQ(Last(), told);
  messages.clear();
  EXPECT_FALSE(steps.Postprocess(doc.get()));
  EXPECT_EQ(messages, std::vector<std::wstring>{told});
}

// What each step tells is the interface's language, the rule, file or
// number named in its place.
TEST_F(XpressiveTest, ItsMessagesSpeakTheCatalogue) {
  testsupport::WriteFile(dir.file("b.txt"), "cat: animal\n");
  const struct {
    const char* key;
    const wchar_t* translation;
    std::function<bool(tcXpressiveSteps&, tcDocument*)> step;
    std::wstring told;
  } rows[] = {
      {"XPR_NO_ACTIVE_DOCUMENT", L"[kein Dokument]", [](tcXpressiveSteps& s, tcDocument*) { return s.Load(nullptr); },
       L"[kein Dokument]"},
      {"XPR_NO_FILE_OPEN", L"[keine Datei]", [](tcXpressiveSteps& s, tcDocument*) { return s.Segment(nullptr); },
       L"[keine Datei]"},
      {"XPR_NO_PRE_PROCESS_RULES", L"[keine Vorregeln]", [](tcXpressiveSteps& s, tcDocument* d) { return s.Load(d); },
       L"[keine Vorregeln]"},
      {"XPR_SECTION_NOT_IN_DOCUMENT", L"[Abschnitt %ls fehlt]",
       [](tcXpressiveSteps& s, tcDocument* d) {
         s.m_nSection = 4;
         return s.Segment(d);
       },
       L"[Abschnitt 5 fehlt]"},
      {"XPR_INVALID_PRE_RULE", L"[Regel %ls ungültig]",
       [](tcXpressiveSteps& s, tcDocument*) {
         s.m_sPreProcessRules = L"no arrow";
         return s.Preprocess(nullptr);
       },
       L"[Regel no arrow ungültig]"},
      {"XPR_INVALID_RULE_TYPE", L"[Typ %ls ungültig]",
       [](tcXpressiveSteps& s, tcDocument* d) {
         s.m_sParseRules = L"Attr:x=y";
         return s.DoParse(d, 0, 0);
       },
       L"[Typ Attr ungültig]"},
      {"XPR_MATCHED_CHARS", L"[%ls von %ls Zeichen, %ls %%]",
       [](tcXpressiveSteps& s, tcDocument* d) {
         s.m_sParseRules = L"attr:hw=[a-z]+\nentry:e=(?$hw)";
         return s.DoParse(d, 0, 0);
       },
       L"[0 von 0 Zeichen, 0 %]"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    testsupport::tcScopedTranslation localised(row.key, row.translation);
    tcXpressiveSteps s;
    s.m_Message = steps.m_Message;
    s.m_sInputFiles = steps.m_sInputFiles;
    messages.clear();
    row.step(s, doc.get());
    localised.Restore();
    EXPECT_EQ(Last(), row.told);
  }
}

TEST_F(XpressiveTest, RuleTextsKeptInTheDocument) {
  steps.m_sPreProcessRules = L"a->b";
  steps.m_sPostProcessRules = L"c->d";
  steps.m_sPostProcessLua = L"function main() end";
  steps.m_sParseRules = L"entry:e=.*";
  steps.m_sSegmentRules = L".*\\n";
  doc->ClearDirty();
  ASSERT_TRUE(steps.Save(doc.get()));
  // The texts are the document's: changed, they are its change to save.
  EXPECT_TRUE(doc->IsDirty());
  doc->ClearDirty();
  ASSERT_TRUE(steps.Save(doc.get()));
  EXPECT_FALSE(doc->IsDirty()) << "the same texts again changed nothing";
  tcXpressiveSteps other;
  other.m_Message = steps.m_Message;
  ASSERT_TRUE(other.Load(doc.get()));
  EXPECT_EQ(L"entry:e=.*", other.m_sParseRules);
  EXPECT_EQ(steps.m_sInputFiles, other.m_sInputFiles);
  EXPECT_EQ(L"function main() end", other.m_sPostProcessLua);

  auto fresh = MakeDictionary();
  EXPECT_FALSE(other.Load(fresh.get()));
  EXPECT_EQ(L"Document does not contain any pre-process rules", Last());
}

TEST_F(XpressiveTest, ThePostProcessScriptRunsOnlyForTrustedDocuments) {
  tcLuaTrust::SetStorePath(dir.wpath() + L"/trust.txt");
  steps.m_sPostProcessLua = L"function main() return 1 end";
  // Trusted or not with the script as it is now.
  auto subject = [&](const std::wstring& source) {
    tsTrustSubject s = tDocumentTrustSubject(doc.get());
    s.source = source;
    tAddTrustItem(s, L"Regular-expression importer: post-process script", steps.m_sPostProcessLua);
    return s;
  };
  // A script that did not run, or failed, is told to the user who ran it.
  tcLuaTrust::Remember(subject(L"/docs/untrusted.nomyra"), false);
  EXPECT_FALSE(steps.PostprocessLua(doc.get(), L"/docs/untrusted.nomyra"));
  EXPECT_EQ(messages, std::vector<std::wstring>{L"The post-processing script was not run: the document is not trusted."});
  messages.clear();
  tcLuaTrust::Remember(subject(L"/docs/trusted.nomyra"), true);
  EXPECT_TRUE(steps.PostprocessLua(doc.get(), L"/docs/trusted.nomyra"));
  EXPECT_TRUE(messages.empty());
  // Another script is not the one trusted.
  steps.m_sPostProcessLua = L"function main() return 2 end";
  EXPECT_FALSE(steps.PostprocessLua(doc.get(), L"/docs/trusted.nomyra"));
  EXPECT_EQ(messages.size(), 1u);
  messages.clear();
  steps.m_sPostProcessLua = L"function main() error('no such field') end";
  tcLuaTrust::Remember(subject(L"/docs/trusted.nomyra"), true);
  EXPECT_FALSE(steps.PostprocessLua(doc.get(), L"/docs/trusted.nomyra"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind(L"The post-processing script failed: ", 0), 0u) << tToUTF8(messages[0]);
  EXPECT_NE(messages[0].find(L"no such field"), std::wstring::npos) << tToUTF8(messages[0]);
  tcLuaTrust::SetStorePath(L"");
}

}  // namespace
