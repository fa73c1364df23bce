// The small things a terminologist meets on the way: what the replace-all
// confirmation asks and what it says afterwards, and the Tools menu's entry
// for the ODBC data sources on this system.
#include <wx/menu.h>

#include <regex>

#include "common/ui/TextCtrl.h"
#include "daily/DailyFixture.h"
#include "fendcore/app/AppContext.h"
#include "frame/ui/DlgSearchAndReplace.h"

namespace daily {
namespace {

class DailyDialogsStoryTest : public DailyFixture {
 protected:
  void Press(wxWindow* dialog, int id) {
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(e);
    Settle();
  }
  // Every menu item's label of the menu bar, "Menu > Item".
  std::vector<std::string> MenuLabels() {
    std::vector<std::string> out;
    wxMenuBar* bar = frame->GetMenuBar();
    std::function<void(wxMenu*, const std::string&)> walk = [&](wxMenu* m, const std::string& path) {
      for (wxMenuItem* item : m->GetMenuItems()) {
        if (item->IsSeparator()) continue;
        const std::string label = path + " > " + item->GetItemLabelText().utf8_string();
        out.push_back(label);
        if (item->GetSubMenu()) walk(item->GetSubMenu(), label);
      }
    };
    for (size_t i = 0; bar && i < bar->GetMenuCount(); ++i)
      walk(bar->GetMenu(i), bar->GetMenuLabelText(i).utf8_string());
    return out;
  }
};

// Replace all in the termbase: the question names the number of entries
// and nothing a developer reads; afterwards a message says how many
// entries changed, the document holds the replacement that many times, and
// a changed concept's tree dates the change.
TEST_F(DailyDialogsStoryTest, ReplaceAllAsksWithTheCountAndSaysWhatItDid) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  int holding = 0;  // concepts whose English term or definition says "valve"
  for (const Concept& c : Concepts()) holding += c.en.find("valve") != std::string::npos;
  ASSERT_EQ(holding, 20);
  frame->ToolWindows().OpenFindDialog(1);
  CDlgSearchAndReplace* dialog = dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
  ASSERT_NE(dialog, nullptr);
  dialog->GetFindCtrl()->SetValue("valve");
  dialog->GetReplaceCtrl()->SetValue("gate");
  services->messages->answer = wxYES;
  tApp()->SetNoUserInteraction(false);
  Press(dialog, FindDialogId(ID_FIND_REPLACEALL));
  tApp()->SetNoUserInteraction(true);
  ASSERT_EQ(services->messages->asked.size(), 1u) << Told();
  const std::string question = tToUTF8(services->messages->asked[0].text);
  EXPECT_NE(question.find("20"), std::string::npos) << question;
  EXPECT_EQ(question.find("IO "), std::string::npos) << question;
  EXPECT_EQ(question.find("auto-save"), std::string::npos) << question;
  std::vector<std::string> shown;
  for (const auto& s : services->messages->shown) shown.push_back(tToUTF8(s.text));
  ASSERT_EQ(shown.size(), 1u) << Told();
  EXPECT_EQ(shown[0], "20 entries were changed.");
  Press(dialog, wxID_CANCEL);
  int replaced = 0, left = 0;
  for (int i = 0; i < tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(); ++i) {
    const std::wstring headword = tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(i)->GetLemmaSignL();
    replaced += headword.find(L" gate") != std::wstring::npos;
    left += headword.find(L"valve") != std::wstring::npos;
  }
  EXPECT_EQ(replaced, 20);
  EXPECT_EQ(left, 0);
  // A changed concept's tree shows when it was changed as a date, not as
  // the stored number of seconds.
  tcEntry* changed = nullptr;
  for (int i = 0; i < tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries() && !changed; ++i)
    if (tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(i)->GetLemmaSignL() == L"thermal gate") changed = tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(i);
  ASSERT_NE(changed, nullptr);
  Window()->Model().Selection().SelectEntry(changed->GetID(), true);
  Settle();
  const std::string tree = Joined(TreeLabels());
  EXPECT_TRUE(std::regex_search(tree, std::regex("DateModified=\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d"))) << tree;
  EXPECT_FALSE(std::regex_search(tree, std::regex("\\d{9}"))) << tree;
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// The Tools menu names the data-source files of unixODBC, the system's
// ODBC, and offers no window of another system.
TEST_F(DailyDialogsStoryTest, ToolsMenuNamesTheSystemsODBC) {
  const std::vector<std::string> labels = MenuLabels();
  std::string all;
  for (const std::string& l : labels) all += l + "\n";
  ASSERT_GT(labels.size(), 50u);
  EXPECT_EQ(all.find("Windows ODBC"), std::string::npos) << all;
  // Among the folders and data sources of the Tools menu.
  EXPECT_NE(all.find("\nTools > Folders, data sources and caches > ODBC data sources (unixODBC)...\n"), std::string::npos)
      << all;
}

}  // namespace
}  // namespace daily
