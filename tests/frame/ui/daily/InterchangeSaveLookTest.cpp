// Saving a file of another tool's format as a user meets it, with the
// program's own message box on a real display under a window manager:
// File > Save of a TBX file asks in words what each button does, Return
// takes the default one, and the TBX is written back. The box is kept
// ("inter-save-question.png").
#include <unistd.h>

#include <wx/filename.h>
#include <wx/stattext.h>

#include "../DialogLayout.h"
#include "DailyFixture.h"
#include "app/main/WindowServices.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/io/IO.h"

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
  static void Key(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
  }
};

// A termbase a unit of TMX cannot hold whole: a few hundred concepts in
// five languages, each English term with a synonym whose field a unit has
// no place for, a note in French and a link with its target.
std::string LossyTermbaseTBX(int concepts) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX-Basic\" xml:lang=\"en\"><text><body>";
  for (int i = 1; i <= concepts; ++i) {
    const std::string n = std::to_string(i);
    x += "<termEntry id=\"c" + n + "\"><note xml:lang=\"fr\">remarque " + n + "</note>";
    x += "<langSet xml:lang=\"en\"><tig><term>centrifugal feed water pump " + n +
         "</term><xref type=\"externalCrossReference\" target=\"https://terms.example.org/pumps/" + n +
         "\">datasheet</xref></tig><tig><term>feed pump " + n +
         "</term><termNote type=\"termType\">shortForm</termNote></tig></langSet>";
    x += "<langSet xml:lang=\"de\"><tig><term>Kreiselspeisewasserpumpe " + n + "</term></tig></langSet>";
    x += "<langSet xml:lang=\"zh\"><tig><term>\xE7\xA6\xBB\xE5\xBF\x83\xE7\xBB\x99\xE6\xB0\xB4\xE6\xB3\xB5 " +
         n + "</term></tig></langSet>";
    x += "<langSet xml:lang=\"ar\"><tig><term>\xD9\x85\xD8\xB6\xD8\xAE\xD8\xA9 " + n +
         "</term></tig></langSet></termEntry>";
  }
  return x + "</body></text></martif>\n";
}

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

// Save As TMX of a termbase of many concepts into a folder of a long name,
// as a project's folders are named: the question before the file is
// written, then what the save tells, each box within the display on a
// narrow screen as on a wide one, its text within it, its button clear of
// its edges ("inter-save-loss-question.png", "inter-save-loss-refused.png",
// "inter-save-loss-told.png"; "narrow-..." on a display narrower than
// 1000 px). No writes nothing and says so; Yes writes the memory, a unit
// per concept, and says what it left out.
TEST_F(InterchangeSaveLookTest, SaveAsTMXThatLeavesOutFieldsAsksAndTellsWithinTheDisplay) {
  if (!g_noWindowManager.empty()) NOMYRA_SKIP_WITHOUT("a window manager (openbox): " + g_noWindowManager);
  const int concepts = 400;
  OpenFile(L"TBXImporter|" + Write("Pumps & valves.tbx", LossyTermbaseTBX(concepts)));
  ASSERT_NE(Window(), nullptr);
  const std::string folder =
      m_dir.file("Kunde_Nordwerk_Anlagenbau_GmbH_Terminologieabgleich_Speisewasserpumpen_2026-12-31_freigegeben");
  ASSERT_TRUE(wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL));
  const std::wstring target = tFromUTF8(folder + "/Speisewasserpumpen_Uebersetzungsspeicher_de-zh-ar_final.tmx");
  services->files->answerWith = [target](const std::wstring&, const std::wstring&) { return target; };
  const std::string prefix = wxDisplay(0u).GetClientArea().width < 1000 ? "narrow-" : "";
  tcScopedServices real(WindowMessages());
  tApp()->SetNoUserInteraction(false);
  tGUID type;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"TMXImporter", type));
  // A box of the program's own: its text and its button inside it, clear
  // of each other and of its edges.
  auto lookAt = [&](wxDialog* d, const std::string& name, const wxString& saying) {
    uitest::Screenshot(d, (prefix + name).c_str(), 700);
    ExpectOnTheDisplay(d, name);
    wxStaticText* text = dynamic_cast<wxStaticText*>(d->FindWindow("message"));
    ASSERT_NE(text, nullptr) << name;
    EXPECT_NE(text->GetLabel().Find(saying), wxNOT_FOUND) << text->GetLabel();
    EXPECT_EQ(text->GetLabel().Find("Error -"), wxNOT_FOUND) << "a code where the reason is told: " << text->GetLabel();
    // Wrapped to the box's width, the path's line too: a box as wide as
    // the display (or wider) is none to read.
    EXPECT_LE(text->GetSize().x, 620) << name;
    EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(d)), "") << name;
    wxWindow* ok = d->FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    wxRect inside(d->GetClientSize());
    EXPECT_TRUE(inside.Deflate(4).Contains(ok->GetRect())) << name << ": the button touches the box's edge";
    Key(WXK_RETURN);
  };
  struct {
    int key;
    const char* told;
    const char* saying;
  } answers[] = {{'n', "inter-save-loss-refused.png", "Nothing was written"},
                 {'y', "inter-save-loss-told.png", "The document was saved, with these exceptions"}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.told);
    uitest::ModalAnswers boxes({[&](wxDialog* d) {
                                  uitest::Screenshot(d, (prefix + "inter-save-loss-question.png").c_str(), 700);
                                  ExpectOnTheDisplay(d, "the question");
                                  Key(a.key, wxMOD_ALT);
                                },
                                [&](wxDialog* d) { lookAt(d, a.told, wxString::FromUTF8(a.saying)); }});
    EXPECT_EQ(frame->Documents().SaveAs(type, L""), a.key == 'y');
    ASSERT_EQ(boxes.titles.size(), 2u) << Told();
  }
  tApp()->SetNoUserInteraction(true);
  const std::string written = testsupport::ReadFile(tToUTF8(target));
  size_t units = 0;
  for (size_t at = written.find("<tu "); at != std::string::npos; at = written.find("<tu ", at + 1)) ++units;
  EXPECT_EQ(units, (size_t)concepts);
}

}  // namespace
}  // namespace daily
