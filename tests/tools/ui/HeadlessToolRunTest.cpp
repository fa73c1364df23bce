// A tool run by name from the command line, without user interaction, on a
// copy of a document: the real program, the stored settings, no dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "support/TestSupport.h"

using namespace testsupport;

TEST(HeadlessToolRun, SplitFieldByNameWithStoredSettings) {
  TempDir home;
  // A dictionary whose translations hold ";"-separated values.
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  ASSERT_TRUE(doc.CreateDoc(L"Fixture"));
  tcLanguage* section = doc.GetDictionary()->AddLanguage(L"English");
  tcDTD* dtd = doc.GetDTD();
  tcElement* te = dtd->FindElementByName(L"TE");
  for (const wchar_t* hw : {L"house", L"tree", L"cat"}) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(dtd->FindElementByName(L"Lemma")));
    e->SetLemmaSign(hw);
    tcNode* sense = doc.AllocateElement(dtd->FindElementByName(L"Sense"));
    e->AddChildLast(sense);
    tcNode* t = doc.AllocateElement(te);
    t->SetAttributeS(te->FindAttributeByName(L"TE"), std::wstring(hw) == L"cat" ? L"Katze" : L"a;b");
    sense->AddChildLast(t);
    section->InsertEntry(e);
  }
  std::vector<uint8_t> bytes;
  std::wstring error;
  ASSERT_TRUE(tHalvorFileWrite(doc, bytes, error)) << tToUTF8(error);
  const std::string file = home.file("Fixture.nomyra");
  WriteFile(file, std::string(bytes.begin(), bytes.end()));

  ASSERT_EQ(mkdir(home.file("config").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(home.file("config/Quennell").c_str(), 0755), 0);
  WriteFile(home.file("config/Quennell/Nomyra.conf"), "[SplitField]\nElement=TE\nAttribute=TE\nSplitAt=;\n");
  ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
  ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
  const std::string exe = std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra";
  EXPECT_EQ(RunProgram({exe, "--nouserinteraction", "--autoexit", file, "--tool", "Split field"}, 120), 0);
  const std::string log = ReadFile(home.file("data/Log64.txt"));
  EXPECT_NE(log.find("ArgRunTool:Split field{"), std::string::npos) << log;
  EXPECT_NE(log.find("SplitField: TE,TE,;,,"), std::string::npos) << log;
  EXPECT_NE(log.find("SplitField: 2 entries changed"), std::string::npos) << log;
}

TEST(HeadlessToolRun, CrossReferenceResolverByNameLogsItsSummaryAndWritesItsReport) {
  TempDir home;
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  ASSERT_TRUE(doc.CreateDoc(L"Fixture"));
  tcLanguage* section = doc.GetDictionary()->AddLanguage(L"English");
  tcDTD* dtd = doc.GetDTD();
  for (const wchar_t* hw : {L"cat", L"dog"}) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(dtd->FindElementByName(L"Lemma")));
    e->SetLemmaSign(hw);
    if (std::wstring(hw) == L"dog") {
      // The note names another entry: it becomes a reference to it.
      tcNode* notes = doc.AllocateElement(dtd->FindElementByName(L"Notes"));
      notes->AddChildLast(doc.AllocateTextNodeWithValue(L"cat"));
      e->AddChildLast(notes);
    }
    section->InsertEntry(e);
  }
  std::vector<uint8_t> bytes;
  std::wstring error;
  ASSERT_TRUE(tHalvorFileWrite(doc, bytes, error)) << tToUTF8(error);
  const std::string file = home.file("Fixture.nomyra");
  WriteFile(file, std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(mkdir(home.file("config").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(home.file("config/Quennell").c_str(), 0755), 0);
  WriteFile(home.file("config/Quennell/Nomyra.conf"), "[ReferenceResolver]\nElement=Notes\n");
  ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
  ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv user("HOME", home.path());
  const std::string exe = std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra";
  EXPECT_EQ(RunProgram({exe, "--nouserinteraction", "--autoexit", file, "--tool",
                        "[Experimental] Cross-reference resolver"},
                       120),
            0);
  const std::string log = ReadFile(home.file("data/Log64.txt"));
  EXPECT_NE(log.find("Added: 1; Unmatched: 0; Empty: 0; Skipped: 0; RefSenses: 0"), std::string::npos) << log;
  std::vector<std::wstring> reports;
  tFindAllFilesW(reports, tFromUTF8(home.path()), L"ResolveReferences *.txt", true);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(ReadFile(tToUTF8(reports[0])).find("lemmasign=dog,src=cat,split=cat,type=,ref=cat,hom= => ADDED"),
            std::string::npos);
}
