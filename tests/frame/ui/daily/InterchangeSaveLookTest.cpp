// Saving a file of another tool's format as a user meets it, with the
// program's own message box on a real display under a window manager:
// File > Save of a TBX file asks in words what each button does, Return
// takes the default one, and the TBX is written back. The box is kept
// ("inter-save-question.png").
#include <unistd.h>

#include "DailyFixture.h"
#include "app/main/WindowServices.h"
#include "fendcore/io/DocumentLock.h"

namespace daily {
extern std::string g_noWindowManager;
namespace {

class InterchangeSaveLookTest : public DailyFixture {
 protected:
  // A copy of a TBX file, opened as the user opens it.
  std::string OpenTBXCopy() {
    const std::string tbx = m_dir.file("Pumps & valves.tbx");
    EXPECT_TRUE(wxCopyFile(NOMYRA_TESTDATA_DIR "/interchange/iso-basic.tbx", tbx));
    OpenFile(L"TBXImporter|" + tFromUTF8(tbx));
    return tbx;
  }
  // The program's own message boxes; the other services the test's.
  tsServices WindowMessages() const {
    return tsServices{tWindowServices().messages, services->progress, services->clipboard, services->html,
                      services->files, services->windows};
  }
  static void Key(int key) {
    wxUIActionSimulator sim;
    sim.Char(key);
  }
};

TEST_F(InterchangeSaveLookTest, SaveAsksInWordsAndReturnWritesTheTBXBack) {
  if (!g_noWindowManager.empty()) NOMYRA_SKIP_WITHOUT("a window manager (openbox): " + g_noWindowManager);
  const std::string tbx = OpenTBXCopy();
  ASSERT_NE(Window(), nullptr);
  tApp()->GetCurrentDoc()->SetDirty(true);
  tcScopedServices real(WindowMessages());
  tApp()->SetNoUserInteraction(false);

  {
    uitest::ModalAnswers answers({[](wxDialog* d) {
      uitest::Screenshot(d, "inter-save-question.png", 700);
      Key(WXK_RETURN);  // the default button: write back as TBX
    }});
    Menu(frameid::kFileSave);
    EXPECT_EQ(answers.titles.size(), 1u);
  }
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty()) << "written back";
  const std::string written = testsupport::ReadFile(tbx);
  EXPECT_NE(written.find("<conceptEntry"), std::string::npos) << written.substr(0, 400);
  EXPECT_NE(written.find("Pumps &amp; valves"), std::string::npos) << "the header as the file had it";

  tApp()->SetNoUserInteraction(true);
}

// Save As TBX onto a Nomyra file another program has open: the program's
// own error box says in words which file and why, Return closes it, and the
// file stays as it was ("save-as-refused.png").
TEST_F(InterchangeSaveLookTest, SaveAsOntoADocumentOpenElsewhereSaysWhy) {
  if (!g_noWindowManager.empty()) NOMYRA_SKIP_WITHOUT("a window manager (openbox): " + g_noWindowManager);
  const std::string tbx = OpenTBXCopy();
  ASSERT_NE(Window(), nullptr);
  const std::wstring target = Write("Pumps and valves, shared.nomyra", "the other program's document");
  testsupport::WriteFile(tToUTF8(tcDocumentLock::LockPathFor(target)), "workstation-7.example\n4242\nmaria\n");
  services->files->answerWith = [target](const std::wstring&, const std::wstring&) { return target; };
  tcScopedServices real(WindowMessages());
  tApp()->SetNoUserInteraction(false);
  tGUID type;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"TBXImporter", type));
  {
    uitest::ModalAnswers answers({[](wxDialog* d) {
      uitest::Screenshot(d, "save-as-refused.png", 700);
      Key(WXK_RETURN);
    }});
    EXPECT_FALSE(frame->Documents().SaveAs(type, L""));
    EXPECT_EQ(answers.titles.size(), 1u);
  }
  tApp()->SetNoUserInteraction(true);
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(target)), "the other program's document");
  EXPECT_EQ(tFromUTF8(tbx), tApp()->GetCurrentIO()->GetDatasource());
}

// File > Save of a TBX file that has another name in the file system (a
// hard link): the TBX is written back at the name it was opened by, and the
// program's own box says in words that the other name keeps the file as
// it was ("inter-save-hard-link.png"); Return closes it.
TEST_F(InterchangeSaveLookTest, SaveOfAFileWithAnotherNameSaysTheOtherKeepsTheOldFile) {
  if (!g_noWindowManager.empty()) NOMYRA_SKIP_WITHOUT("a window manager (openbox): " + g_noWindowManager);
  const std::string tbx = OpenTBXCopy();
  ASSERT_NE(Window(), nullptr);
  const std::string other = m_dir.file("Pumps (shared name).tbx");
  ASSERT_EQ(link(tbx.c_str(), other.c_str()), 0);
  const std::string before = testsupport::ReadFile(other);
  tApp()->GetCurrentDoc()->SetDirty(true);
  tcScopedServices real(WindowMessages());
  tApp()->SetNoUserInteraction(false);
  {
    uitest::ModalAnswers answers({[](wxDialog*) { Key(WXK_RETURN); },  // write back as TBX
                                  [](wxDialog* d) {
                                    uitest::Screenshot(d, "inter-save-hard-link.png", 700);
                                    Key(WXK_RETURN);
                                  }});
    Menu(frameid::kFileSave);
    EXPECT_EQ(answers.titles.size(), 2u) << "no box told of the other name";
  }
  tApp()->SetNoUserInteraction(true);
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty()) << "written back";
  EXPECT_EQ(testsupport::ReadFile(other), before) << "the other name lost its file";
  EXPECT_NE(testsupport::ReadFile(tbx).find("<conceptEntry"), std::string::npos);
}

}  // namespace
}  // namespace daily
