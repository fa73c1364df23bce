// The menus as a terminologist reads and uses them: the recent files say
// which file in which format, opening a file that is no Nomyra document
// keeps the open one, and a command with nothing to work on says so.
#include <wx/menu.h>

#include "DailyFixture.h"
#include "common/CommandIds.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/IO.h"
#include "section/ui/SectionTags.h"

namespace daily {
namespace {

class MenusAsReadTest : public DailyFixture {
 protected:
  // The labels of File > Recent files, top down.
  std::vector<std::string> RecentLabels() {
    std::vector<std::string> out;
    wxMenu* recent = frame->Menus().GetRecentMenu();
    if (!recent) return out;
    for (wxMenuItem* item : recent->GetMenuItems())
      if (!item->IsSeparator()) out.push_back(item->GetItemLabel().utf8_string());
    return out;
  }
};

// Each recent file shows its path (cut in the middle when long, the file
// name whole) and its format in words; no registry tag shows.
TEST_F(MenusAsReadTest, RecentFilesShowTheFileAndItsFormat) {
  const std::string deep = "customers/plant engineering/terminology/2024 review/second round";
  ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(m_dir.file(deep)), 0777, wxPATH_MKDIR_FULL));
  const std::wstring tbx = Write(deep + "/plant.tbx", TermbaseTBX());
  const std::wstring tmx = Write("memory.tmx", MemoryTMX());
  OpenFile(tbx);
  OpenFile(tmx);
  const std::vector<std::string> labels = RecentLabels();
  ASSERT_GE(labels.size(), 2u);
  std::string all;
  for (const std::string& l : labels) all += l + "\n";
  EXPECT_EQ(labels[0], "&1. " + tToUTF8(tmx) + " \xE2\x80\x93 TMX (Translation Memory eXchange) in TMX mode [beta]") << all;
  EXPECT_EQ(labels[1].rfind("&2. /", 0), 0u) << all;
  EXPECT_NE(labels[1].find("\xE2\x80\xA6"), std::string::npos) << all;
  EXPECT_NE(labels[1].find("/second round/plant.tbx \xE2\x80\x93 TBX (TermBase eXchange)"), std::string::npos) << all;
  EXPECT_LE(tFromUTF8(labels[1]).size(), 4 + 60 + 3 + std::wstring(L"TBX (TermBase eXchange)").size()) << all;
  for (const char* tag : {"TBXImporter|", "TMXImporter|", "zvdict|"}) EXPECT_EQ(all.find(tag), std::string::npos) << all;
  // Chosen, the entry opens the file it names.
  Menu(frameid::kRecentFirst + 1);
  ASSERT_NE(tApp()->GetCurrentIO(), nullptr);
  EXPECT_EQ(tApp()->GetCurrentIO()->GetDatasource(), tbx);
}

// File > Open Nomyra document with a file of another kind (a CEDICT text)
// says what the file is not and leaves the open termbase as it was, changes
// and all; nothing asks about saving first.
TEST_F(MenusAsReadTest, OpeningAnotherKindOfFileKeepsTheOpenDocument) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  tcDocument* open = tApp()->GetCurrentDoc();
  ASSERT_NE(open, nullptr);
  open->SetDirty();
  const std::wstring cedict = Write("cedict.u8", CedictExcerpt());
  services->files->answers = {cedict};
  Menu(frameid::kIOOpen + IOIndex(L"zvdict"));
  EXPECT_EQ(tApp()->GetCurrentDoc(), open);
  EXPECT_TRUE(open->IsDirty());
  EXPECT_EQ(static_cast<int>(Column().size()), TermbaseConcepts());
  ASSERT_EQ(services->messages->shown.size(), 1u) << Told();
  EXPECT_NE(Told().find("cedict.u8 is not a Nomyra document file."), std::string::npos) << Told();
  EXPECT_NE(Told().find("The open document stays open."), std::string::npos) << Told();
  EXPECT_TRUE(services->messages->asked.empty()) << Told();
  // A real document still opens that way.
  services->files->answers = {sample};
  services->messages->answer = wxNO;  // the changes are not kept
  Menu(frameid::kIOOpen + IOIndex(L"zvdict"));
  ASSERT_NE(tApp()->GetCurrentIO(), nullptr);
  EXPECT_EQ(tApp()->GetCurrentIO()->GetDatasource(), sample);
}

// Edit > View tagged entries with nothing tagged says so; with a tagged
// entry it shows that entry in the preview.
TEST_F(MenusAsReadTest, ViewTaggedSaysSoWhenNothingIsTagged) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  Menu(frameid::kEditViewTagged);
  ASSERT_EQ(services->messages->shown.size(), 1u) << Told();
  EXPECT_NE(Told().find("No entries are tagged"), std::string::npos) << Told();
  ClickRow(RowOf(L"acoustic bearing"));
  Menu(frameid::kEditTag);
  ASSERT_EQ(Window()->Tags().GetNumTagged(), 1);
  Menu(frameid::kEditViewTagged);
  EXPECT_EQ(services->messages->shown.size(), 1u) << Told();
}

}  // namespace
}  // namespace daily
