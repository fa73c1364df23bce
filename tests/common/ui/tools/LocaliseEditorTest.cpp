// The localisation editor's list, editing, saving and closing, on a real
// display. Questions and file choices are answered by the test.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/Catalogs.h"
#include "app/ui/LocaliseDialog.h"
#include "common/CommandRegistry.h"
#include "common/FileTargets.h"
#include "fendcore/app/Service.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "support/ScopedCatalogs.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {
class LocaliseEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The editor's own words are the running catalogue's.
    ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
    std::filesystem::create_directories(m_dir.file("shipped"));
    std::filesystem::create_directories(m_dir.file("user"));
    WriteFile(m_dir.file("shipped/English.lang"), "KEY_ONE\tOne\nKEY_TWO\tTwo\\nlines\nKEY_THREE\tThree\n");
    WriteFile(m_dir.file("shipped/Cymraeg.lang"), "KEY_ONE\tUn\n");
    m_frame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(900, 600));
    m_services.messages->answer = wxOK;
  }
  void TearDown() override {
    if (CDlgLocalise* d = tGetLocalisationEditor()) {
      d->GetCatalog().SetModified(false);
      d->Destroy();
    }
    m_frame->Destroy();
    wxTheApp->ProcessIdle();
  }
  void Select(CDlgLocalise* dlg, long row) {
    wxListEvent ev(wxEVT_LIST_ITEM_SELECTED, CDlgLocalise::Id(CDlgLocalise::ID_LIST));
    ev.SetEventObject(dlg->GetList());
    ev.m_itemIndex = row;
    dlg->GetList()->GetEventHandler()->ProcessEvent(ev);
  }
  wxTextCtrl* Box(CDlgLocalise* dlg, int id) { return dynamic_cast<wxTextCtrl*>(dlg->FindWindow(id)); }
  void Click(CDlgLocalise* dlg, int id) {
    wxCommandEvent ev(wxEVT_BUTTON, id);
    ev.SetEventObject(dlg);
    dlg->GetEventHandler()->ProcessEvent(ev);
  }
  // The command registry the dialog's commands go into.
  std::shared_ptr<tcCommandRegistry> m_registry = [] {
    auto r = std::make_shared<tcCommandRegistry>();
    r->SetIdAllocator([](int count) {
      static int next = 32000;
      next += count;
      return next - count;
    });
    return r;
  }();
  tcScopedService<tcCommandRegistry> m_registryScope{m_registry};
  TempDir m_dir;
  tcScopedCatalogs m_catalogs{tFromUTF8(m_dir.file("shipped/")), tFromUTF8(m_dir.file("user"))};
  wxFrame* m_frame = nullptr;
  tcServiceDoubles m_services;
};
}  // namespace

TEST_F(LocaliseEditorTest, ListsEntriesAndEditsTheSelectedTranslation) {
  m_catalogs.Choose(L"Cymraeg");
  CDlgLocalise* dlg = tOpenLocalisationEditor(m_frame, false);
  ASSERT_TRUE(dlg);
  // Two thirds of the 900 by 600 frame plus 20 each way: 620 by 420.
  EXPECT_EQ(dlg->GetSize(), wxSize(900 * 2 / 3 + 20, 600 * 2 / 3 + 20));
  wxListCtrl* list = dlg->GetList();
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(list->GetColumnCount(), 3);
  EXPECT_EQ(list->GetItemText(0, 2), "Un");
  EXPECT_EQ(list->GetItemText(1, 1), "Two\\nlines");
  EXPECT_EQ(dlg->GetTitle(), "Localisation Editor - Cymraeg");

  Select(dlg, 1);
  // The list shows the line break escaped on one line, the box as a real break.
  EXPECT_EQ(Box(dlg, CDlgLocalise::Id(CDlgLocalise::ID_ORIGINAL))->GetValue(), "Two\nlines");
  EXPECT_EQ(dlg->GetTitle(), "Localisation Editor - Cymraeg");  // showing is no edit
  // SetValue sends a text event just as typing does, so the editor takes this as an edit.
  Box(dlg, CDlgLocalise::Id(CDlgLocalise::ID_TRANSLATION))->SetValue("Dau\nlinell");
  EXPECT_EQ(list->GetItemText(1, 2), "Dau\\nlinell");
  EXPECT_EQ(dlg->GetTitle(), "Localisation Editor - Cymraeg *");
  Select(dlg, 2);
  Box(dlg, CDlgLocalise::Id(CDlgLocalise::ID_TRANSLATION))->SetValue("Tri");
  EXPECT_EQ(dlg->GetTitle(), "Localisation Editor - Cymraeg *");

  Box(dlg, CDlgLocalise::Id(CDlgLocalise::ID_FILTER))->SetValue("THREE");
  ASSERT_EQ(list->GetItemCount(), 1);
  // KEY_THREE was row 2 and is now row 0, so a row number cannot stand for an entry while a filter
  // is set.
  EXPECT_EQ(list->GetItemText(0, 2), "Tri");
  Box(dlg, CDlgLocalise::Id(CDlgLocalise::ID_FILTER))->SetValue("");
  EXPECT_EQ(list->GetItemCount(), 3);

  Click(dlg, CDlgLocalise::Id(CDlgLocalise::ID_SAVE));
  EXPECT_TRUE(m_services.messages->asked.empty());
  EXPECT_TRUE(m_services.messages->shown.empty());
  EXPECT_EQ(dlg->GetTitle(), "Localisation Editor - Cymraeg");
  // The real line break typed into the box is escaped again in the file, where a raw one would end
  // the entry.
  EXPECT_NE(ReadFile(m_dir.file("shipped/Cymraeg.lang")).find("KEY_TWO\tDau\\nlinell"), std::string::npos);
  EXPECT_EQ(g_Catalogs.sChosen, L"Cymraeg");
}

TEST_F(LocaliseEditorTest, RefusesToOverwriteEnglishAndKeepsTheEditsWhenSaveAsIsCancelled) {
  m_catalogs.Choose(L"English");
  const std::string english = ReadFile(m_dir.file("shipped/English.lang"));
  CDlgLocalise* dlg = tOpenLocalisationEditor(m_frame, false);
  Select(dlg, 0);
  Box(dlg, CDlgLocalise::Id(CDlgLocalise::ID_TRANSLATION))->SetValue("Changed");
  Click(dlg, CDlgLocalise::Id(CDlgLocalise::ID_SAVE));
  EXPECT_EQ(m_services.messages->Texts(), std::vector<std::wstring>{L"Cannot save over the default language file"});
  EXPECT_TRUE(m_services.messages->asked.empty());
  // After refusing, Save falls through to a save-as with a neutral file name. No answer was
  // prepared for it, which counts as cancelled, so the catalogue stays modified.
  ASSERT_EQ(m_services.files->names.size(), 1u);
  EXPECT_EQ(m_services.files->names[0], L"Untitled.lang");
  EXPECT_TRUE(dlg->GetCatalog().IsModified());
  EXPECT_EQ(ReadFile(m_dir.file("shipped/English.lang")), english);

  // Closing: Cancel keeps the dialog; Yes with a cancelled save-as keeps it too.
  m_services.messages->answers = {wxCANCEL};
  // The dialog must survive both attempts, because closing it would lose the edit that the third
  // attempt saves.
  EXPECT_FALSE(dlg->TryClose());
  m_services.messages->answers = {wxYES};
  EXPECT_FALSE(dlg->TryClose());
  EXPECT_EQ(tGetLocalisationEditor(), dlg);

  // Yes with a file chosen saves there and closes.
  m_services.messages->answers = {wxYES};
  m_services.files->answers = {tFromUTF8(m_dir.file("user/Mine.lang"))};
  EXPECT_TRUE(dlg->TryClose());
  EXPECT_NE(ReadFile(m_dir.file("user/Mine.lang")).find("KEY_ONE\tChanged"), std::string::npos);
  EXPECT_EQ(tGetLocalisationEditor(), nullptr);
  EXPECT_EQ(ReadFile(m_dir.file("shipped/English.lang")), english);
}

TEST_F(LocaliseEditorTest, NewCatalogStartsEmptyAndNoDiscards) {
  m_catalogs.Choose(L"Cymraeg");
  CDlgLocalise* dlg = tOpenLocalisationEditor(m_frame, true);
  EXPECT_EQ(dlg->GetTitle(), "Localisation Editor");
  EXPECT_EQ(dlg->GetList()->GetItemText(0, 2), "");
  Select(dlg, 0);
  Box(dlg, CDlgLocalise::Id(CDlgLocalise::ID_TRANSLATION))->SetValue("Uno");
  m_services.messages->answers = {wxNO};
  EXPECT_TRUE(dlg->TryClose());
  EXPECT_TRUE(m_services.files->titles.empty());
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("user/Untitled.lang")));
}

// Save, Save as and Apply are the dialog's commands: the button and a run
// by name, as a script's or the stress tester's, do the same, and the
// commands go with the dialog.
TEST_F(LocaliseEditorTest, SaveSaveAsAndApplyAreTheDialogsCommands) {
  m_catalogs.Choose(L"Cymraeg");
  CDlgLocalise* dlg = tOpenLocalisationEditor(m_frame, false);
  ASSERT_TRUE(dlg);
  auto translate = [&](const char* text) {
    Select(dlg, 0);
    Box(dlg, CDlgLocalise::Id(CDlgLocalise::ID_TRANSLATION))->SetValue(text);
    ASSERT_TRUE(dlg->GetCatalog().IsModified());
  };
  const struct {
    const char* command;
    int button;
    // The file the run saves to (chosen, or the catalog's own: empty),
    // or none and the running interface shows the text.
    const char* chosen;
    bool applies;
  } rows[] = {{"localise.save", CDlgLocalise::ID_SAVE, "", false},
              {"localise.save_as", CDlgLocalise::ID_SAVEAS, "user/Mine", false},
              {"localise.apply", CDlgLocalise::ID_APPLY, nullptr, true}};
  int n = 0;
  for (const auto& r : rows) {
    const tsCommand* command = m_registry->Find(std::string(r.command));
    ASSERT_NE(command, nullptr) << r.command;
    EXPECT_FALSE(tCommandLabel(*command).empty()) << r.command;
    EXPECT_FALSE(tCommandHelp(*command).empty()) << r.command;
    EXPECT_TRUE(dlg->FindWindow(CDlgLocalise::Id(r.button))->IsEnabled()) << r.command;
    for (const bool byButton : {true, false}) {
      const std::string route = std::string(r.command) + (byButton ? " by its button" : " by name");
      const std::string text = "Text " + std::to_string(++n);
      translate(text.c_str());
      std::string file = m_dir.file("shipped/Cymraeg.lang");
      if (r.chosen && *r.chosen) {
        file = m_dir.file(std::string(r.chosen) + std::to_string(n) + ".lang");
        m_services.files->answers = {tFromUTF8(file)};
      }
      if (byButton) {
        Click(dlg, CDlgLocalise::Id(r.button));
      } else {
        tcCommandRegistry::tcTargetScope on(*m_registry, dlg);
        EXPECT_EQ(m_registry->Run(r.command), teCommandRun::Ran) << route;
      }
      if (r.applies) {
        EXPECT_EQ(g_LocEngine.FindTranslation("KEY_ONE"), tFromUTF8(text)) << route;
        EXPECT_TRUE(dlg->GetCatalog().IsModified()) << route << ": applying is no save";
      } else {
        EXPECT_NE(ReadFile(file).find("KEY_ONE\t" + text), std::string::npos) << route;
        EXPECT_FALSE(dlg->GetCatalog().IsModified()) << route;
      }
    }
  }
  dlg->GetCatalog().SetModified(false);
  EXPECT_TRUE(dlg->TryClose());
  wxTheApp->ProcessIdle();
  EXPECT_EQ(m_registry->Find(std::string("localise.apply")), nullptr) << "the commands outlived the dialog";
  // The running interface's texts back as the other tests find them.
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
}

// A save that fails tells which file and why once and leaves the user at
// the editor with the edits unsaved: Save offers no Save As after it, a Save
// As whose file can't be written asks for no other name and keeps the
// catalogue's own, and a close whose save fails stays open. The file stays
// as it was.
TEST_F(LocaliseEditorTest, ASaveThatFailsSaysWhichFileAndWhyOnceAndKeepsTheEdits) {
  m_catalogs.Choose(L"Cymraeg");
  CDlgLocalise* dlg = tOpenLocalisationEditor(m_frame, false);
  ASSERT_TRUE(dlg);
  Select(dlg, 0);
  Box(dlg, CDlgLocalise::Id(CDlgLocalise::ID_TRANSLATION))->SetValue("Newydd");
  const std::string file = m_dir.file("shipped/Cymraeg.lang");
  ASSERT_EQ(0, chmod(file.c_str(), 0444));
  const std::wstring path = dlg->GetCatalog().GetSavePath();
  const std::wstring readOnly = tCouldNotSaveText(
      path, L"The file " + path + L" is read-only.");
  m_services.messages->shown.clear();
  // Answers a chooser would give if one were asked: none should be.
  const std::wstring elsewhere = tFromUTF8(m_dir.file("user/Other.lang"));
  m_services.files->answers = {elsewhere, elsewhere};
  Click(dlg, CDlgLocalise::Id(CDlgLocalise::ID_SAVE));
  EXPECT_EQ(m_services.messages->Texts(), std::vector<std::wstring>{readOnly});
  EXPECT_TRUE(m_services.files->kinds.empty()) << "a failed save went on to Save As";
  EXPECT_TRUE(dlg->GetCatalog().IsModified());
  EXPECT_EQ(dlg->GetTitle(), "Localisation Editor - Cymraeg *");
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("user/Other.lang")));

  // Save As to a folder that is not there: told once, no second chooser,
  // the catalogue keeps its name.
  const std::wstring nowhere = tFromUTF8(m_dir.file("gone/Mine.lang"));
  m_services.messages->shown.clear();
  m_services.files->answers = {nowhere, elsewhere};
  Click(dlg, CDlgLocalise::Id(CDlgLocalise::ID_SAVEAS));
  ASSERT_EQ(m_services.messages->shown.size(), 1u) << "the failure was told more than once";
  const std::wstring told = m_services.messages->shown[0].text;
  EXPECT_EQ(told.find(g_LocEngine.FindTranslation("FILE_COULD_NOT_SAVE")), 0u) << told;
  EXPECT_NE(told.find(nowhere), std::wstring::npos) << told;
  EXPECT_EQ(m_services.files->kinds, (std::vector<std::string>{"save"})) << "Save As came back after the failure";
  EXPECT_TRUE(dlg->GetCatalog().IsModified());
  EXPECT_EQ(dlg->GetCatalog().GetFileName(), L"Cymraeg");
  EXPECT_EQ(dlg->GetTitle(), "Localisation Editor - Cymraeg *");
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("user/Other.lang")));

  // Closing with Yes: the save fails, the editor stays with the edits.
  m_services.messages->shown.clear();
  m_services.messages->asked.clear();
  m_services.files->kinds.clear();
  m_services.messages->answers = {wxYES, wxYES};
  EXPECT_FALSE(dlg->TryClose());
  EXPECT_EQ(m_services.messages->Texts(), std::vector<std::wstring>{readOnly});
  EXPECT_EQ(m_services.messages->asked.size(), 1u) << "the close asked again after the failed save";
  EXPECT_TRUE(m_services.files->kinds.empty());
  EXPECT_EQ(tGetLocalisationEditor(), dlg);
  EXPECT_TRUE(dlg->GetCatalog().IsModified());
  EXPECT_EQ(ReadFile(file), "KEY_ONE\tUn\n");
  chmod(file.c_str(), 0644);
}
