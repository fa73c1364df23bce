// The administration window on the sample termbase: opened from Tools, its
// controls, an analysis and a repair of a damaged entry, the switches, and
// the saved report; photographed with the main window hidden.
#include "frame/ui/FrameTestFixture.h"

#include <wx/button.h>

#include "common/HtmlPages.h"
#include <wx/checkbox.h>

#include <algorithm>
#include <functional>

#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "common/FileTargets.h"
#include "fendcore/io/DocumentLock.h"
#include "support/TestSupport.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "frame/ui/DlgAdmin.h"
#include "fendcore/base/Text.h"
#include "app/ZVWindowList.h"
#include "section/ui/Section.h"
#include "support/WxTestEnvironment.h"
#include "fendcore/app/AppContext.h"

namespace {

using namespace frameid;

class DlgAdminTest : public FrameTestFixture {
 protected:
  void Command(int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(e);
  }
  void Click(int id, int value = 0) {
    wxWindow* w = admin->FindWindow(id);
    ASSERT_NE(nullptr, w) << id;
    wxCommandEvent e(dynamic_cast<wxCheckBox*>(w) ? wxEVT_CHECKBOX : wxEVT_BUTTON, id);
    e.SetEventObject(w);
    e.SetInt(value);
    w->GetEventHandler()->ProcessEvent(e);
  }
  // The sample termbase open and its administration window opened from
  // Tools.
  void OpenSampleAndAdministration() {
    frame->Documents().OpenDocument(sample, true, true);
    ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
    Command(kToolsAdministration);
    admin = dynamic_cast<CDlgAdmin*>(frame->ToolWindows().GetAdminDialog());
    ASSERT_NE(nullptr, admin);
  }
  CDlgAdmin* admin = nullptr;
};

TEST_F(DlgAdminTest, AnalysesRepairsAndSavesItsReport) {
  ASSERT_NO_FATAL_FAILURE(OpenSampleAndAdministration());
  for (int id : {AdminId(ID_ADMIN_ANALYSE), AdminId(ID_ADMIN_REPAIR), AdminId(ID_ADMIN_SAVE_REPORT), AdminId(ID_ADMIN_INFO),
                 AdminId(ID_ADMIN_OPTIMISE),
                 AdminId(ID_ADMIN_HELP), AdminId(ID_ADMIN_SHOW_IDS), AdminId(ID_ADMIN_ADVANCED)})
    EXPECT_NE(nullptr, admin->FindWindow(id)) << id;
  EXPECT_FALSE(admin->FindWindow(AdminId(ID_ADMIN_OPTIMISE))->IsEnabled());  // a file: nothing to optimise

  // Saving before any analysis, and repairing, say there is nothing.
  Click(AdminId(ID_ADMIN_SAVE_REPORT));
  Click(AdminId(ID_ADMIN_REPAIR));
  ASSERT_EQ(2u, services->messages->shown.size());
  EXPECT_EQ(g_LocEngine.FindTranslation("ADMIN_NO_RESULTS"), services->messages->shown[0].text);
  EXPECT_EQ(g_LocEngine.FindTranslation("ADMIN_MUST_ANALYSE"), services->messages->shown[1].text);

  // Two entries sharing an ID.
  tcLanguage* s = tApp()->GetCurrentDoc()->GetSection(0);
  ASSERT_GE(s->GetNumEntries(), 2);
  tcEntry* a = s->GetEntry(0);
  tcEntry* b = s->GetEntry(1);
  testsupport::ForceNodeID(b, a->GetID());
  Click(AdminId(ID_ADMIN_ANALYSE));
  EXPECT_EQ(1, admin->GetPages().TotalErrors());
  frame->Hide();
  admin->SetSize(900, 500);
  uitest::Screenshot(admin, "admin_analysis.png", 2500);

  Click(AdminId(ID_ADMIN_REPAIR));
  EXPECT_TRUE(admin->GetPages().IsRepaired());
  EXPECT_NE(a->GetID(), b->GetID());
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  uitest::Screenshot(admin, "admin_repair.png", 3000);

  const std::wstring path = m_dir.wpath() + L"/report.html";
  services->files->answers.push_back(path);
  Click(AdminId(ID_ADMIN_SAVE_REPORT));
  EXPECT_EQ(admin->GetPages().Report(), testsupport::ReadFile(tToUTF8(path)));

  // The switches, and both off once the window goes.
  Click(AdminId(ID_ADMIN_SHOW_IDS), 1);
  Click(AdminId(ID_ADMIN_ADVANCED), 1);
  EXPECT_TRUE(g_DebugSwitches.bShowIDs);
  EXPECT_TRUE(tApp()->Switches().bAdminFeaturesEnabled);
  frame->Show();
  Command(kEditFind);  // closes the administration window
  EXPECT_EQ(nullptr, frame->ToolWindows().GetAdminDialog());
  EXPECT_TRUE(uitest::PumpUntil([] { return !tApp()->Switches().bAdminFeaturesEnabled; }, 30000)) << "the window was not destroyed";
  EXPECT_FALSE(g_DebugSwitches.bShowIDs);
}

// The window's saves of a file of no document (the administration report,
// the colour scheme, the structure file), pointed at a document open in
// this program (another window's, held by its lock), leave that file as it
// was and tell the user which file and why.
TEST_F(DlgAdminTest, ItsSavesLeaveADocumentOpenHereAlone) {
  ASSERT_NO_FATAL_FAILURE(OpenSampleAndAdministration());
  Click(AdminId(ID_ADMIN_ANALYSE));  // a report to save
  const std::wstring open = m_dir.wpath() + L"/open.nomyra";
  const std::string before = "another window's document";
  testsupport::WriteFile(tToUTF8(open), before);
  tcDocumentLock here;
  ASSERT_TRUE(here.Acquire(open));
  const struct {
    const char* what;
    std::function<void()> save;
  } saves[] = {
      {"administration report", [&] { Click(AdminId(ID_ADMIN_SAVE_REPORT)); }},
      {"colour scheme", [&] { Command(kFormatSaveColourScheme); }},
      {"structure file", [&] { Command(kDatabaseSaveDTD); }},
  };
  const std::wstring told = tCouldNotSaveText(open, L"The file " + open +
                                                        L" is a document open in this program. It can't be replaced "
                                                        L"by this file: choose another name.");
  for (const auto& s : saves) {
    SCOPED_TRACE(s.what);
    services->files->answers = {open};
    services->messages->shown.clear();
    Warnings().clear();
    const size_t asked = services->files->kinds.size();
    s.save();
    ASSERT_EQ(asked + 1, services->files->kinds.size()) << "the save chooser was not shown";
    EXPECT_EQ("save", services->files->kinds.back());
    EXPECT_EQ(before, testsupport::ReadFile(tToUTF8(open)));
    // Told once, in a box or, with nobody to click it, as a visible warning
    // (a box's text is logged too, as "MSG:ERROR:" and the text).
    std::vector<std::wstring> texts = Warnings();
    for (const auto& m : services->messages->shown) texts.push_back(m.text);
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), told)) << tToUTF8(told);
  }
}

// A switch the user ticks holds through the idle passes that follow and
// through a save of the document, and unticked it is off again: the box
// and the switch it carries agree all along.
TEST_F(DlgAdminTest, ASwitchTheUserTicksHoldsThroughIdlePassesAndASave) {
  ASSERT_NO_FATAL_FAILURE(OpenSampleAndAdministration());
  const struct {
    const char* name;
    int id;
    std::function<bool()> on;
  } switches[] = {
      {"show node IDs", AdminId(ID_ADMIN_SHOW_IDS), [] { return g_DebugSwitches.bShowIDs; }},
      {"administration features", AdminId(ID_ADMIN_ADVANCED), [] { return tApp()->Switches().bAdminFeaturesEnabled; }},
  };
  auto idlePasses = [] {
    for (int i = 0; i < 5; ++i) {
      wxTheApp->ProcessIdle();
      uitest::RunPosted(200);
    }
  };
  for (const auto& sw : switches) {
    SCOPED_TRACE(sw.name);
    wxCheckBox* box = dynamic_cast<wxCheckBox*>(admin->FindWindow(sw.id));
    ASSERT_NE(nullptr, box);
    ASSERT_FALSE(box->GetValue());
    ASSERT_FALSE(sw.on());
    for (bool ticked : {true, false}) {
      // The click as the toolkit delivers it: the box shows the new value,
      // then its event says so.
      box->SetValue(ticked);
      Click(sw.id, ticked ? 1 : 0);
      idlePasses();
      EXPECT_EQ(ticked, box->GetValue()) << "the box was reset";
      EXPECT_EQ(ticked, sw.on()) << "the switch was reset";
      tApp()->GetCurrentDoc()->SetDirty();
      frame->Documents().Save();
      idlePasses();
      EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty()) << "not saved";
      EXPECT_EQ(ticked, box->GetValue()) << "the save reset the box";
      EXPECT_EQ(ticked, sw.on()) << "the save reset the switch";
    }
  }
}

// Analyse, Repair and Optimise indexes are the dialog's commands: run by
// name with the dialog as their target (as a script or the stress tester
// runs them) they analyse and repair; each button is enabled as its
// command's rule says (Optimise indexes only in a database, Repair once per
// analysis) and runs its command; the commands go with the dialog.
TEST_F(DlgAdminTest, TheActionButtonsAreTheDialogsCommands) {
  ASSERT_NO_FATAL_FAILURE(OpenSampleAndAdministration());
  tcCommandRegistry& registry = tCommands();
  for (const char* name : {"admin.analyse", "admin.repair", "admin.optimise_indexes"})
    ASSERT_NE(nullptr, registry.Find(name)) << name;
  auto enabled = [this](int button) { return admin->FindWindow(AdminId(button))->IsEnabled(); };
  auto run = [this, &registry](const char* name) {
    tcCommandRegistry::tcTargetScope on(registry, admin);
    return registry.Run(name);
  };
  EXPECT_FALSE(enabled(ID_ADMIN_OPTIMISE)) << "a file has no indexes";
  EXPECT_EQ(teCommandRun::NotEnabled, run("admin.optimise_indexes"));
  EXPECT_TRUE(enabled(ID_ADMIN_ANALYSE));
  EXPECT_TRUE(enabled(ID_ADMIN_REPAIR));

  tcLanguage* s = tApp()->GetCurrentDoc()->GetSection(0);
  ASSERT_GE(s->GetNumEntries(), 2);
  tcEntry* a = s->GetEntry(0);
  tcEntry* b = s->GetEntry(1);
  testsupport::ForceNodeID(b, a->GetID());
  EXPECT_EQ(teCommandRun::Ran, run("admin.analyse"));
  EXPECT_TRUE(admin->GetPages().IsAnalysed());
  EXPECT_EQ(1, admin->GetPages().TotalErrors());
  EXPECT_EQ(teCommandRun::Ran, run("admin.repair"));
  EXPECT_TRUE(admin->GetPages().IsRepaired());
  EXPECT_NE(a->GetID(), b->GetID());
  EXPECT_FALSE(enabled(ID_ADMIN_REPAIR)) << "repaired: nothing more to repair until the next analysis";
  EXPECT_EQ(teCommandRun::NotEnabled, run("admin.repair"));

  // The buttons run the commands.
  testsupport::ForceNodeID(b, a->GetID());
  Click(AdminId(ID_ADMIN_ANALYSE));
  EXPECT_EQ(1, admin->GetPages().TotalErrors()) << "the button did not analyse";
  EXPECT_TRUE(enabled(ID_ADMIN_REPAIR)) << "the button did not follow the analysis";
  Click(AdminId(ID_ADMIN_REPAIR));
  EXPECT_NE(a->GetID(), b->GetID()) << "the button did not repair";

  Command(kEditFind);  // closes the administration window
  EXPECT_TRUE(uitest::PumpUntil([&] { return registry.Find("admin.analyse") == nullptr; }, 30000))
      << "the commands outlived the dialog";
}

// The two switches are the dialog's commands: each box shows its command's
// label and help and runs it; run by name on the dialog (a script's or the
// stress tester's route) the switch flips and the box follows, the check
// state is the switch; without the dialog as the target nothing changes.
TEST_F(DlgAdminTest, TheSwitchesAreTheDialogsCommands) {
  ASSERT_NO_FATAL_FAILURE(OpenSampleAndAdministration());
  tcCommandRegistry& registry = tCommands();
  const struct {
    const char* name;
    const char* label;
    int box;
    std::function<bool()> on;
  } switches[] = {
      {"admin.show_node_ids", "ADMIN_SHOW_NODE_IDS", ID_ADMIN_SHOW_IDS, [] { return g_DebugSwitches.bShowIDs; }},
      {"admin.advanced", "ADMIN_ADVANCED", ID_ADMIN_ADVANCED, [] { return tApp()->Switches().bAdminFeaturesEnabled; }},
  };
  for (const auto& sw : switches) {
    SCOPED_TRACE(sw.name);
    const tsCommand* command = registry.Find(sw.name);
    ASSERT_NE(nullptr, command);
    EXPECT_EQ(g_LocEngine.FindTranslation(sw.label), tCommandLabel(*command));
    EXPECT_FALSE(tCommandHelp(*command).empty());
    EXPECT_EQ(teCommandKind::Check, command->kind);
    wxCheckBox* box = dynamic_cast<wxCheckBox*>(admin->FindWindow(AdminId(sw.box)));
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(wxString(tCommandLabel(*command)), box->GetLabel());
    EXPECT_EQ(wxString(tCommandHelp(*command)), box->GetToolTipText());
    ASSERT_FALSE(sw.on());

    // By name on the dialog, twice: on, then off again, the box and the
    // check state with it.
    for (bool expected : {true, false}) {
      {
        tcCommandRegistry::tcTargetScope on(registry, admin);
        EXPECT_EQ(teCommandRun::Ran, registry.Run(sw.name));
      }
      EXPECT_EQ(expected, sw.on());
      EXPECT_EQ(expected, box->GetValue()) << "the box did not follow the command";
      EXPECT_EQ(expected, command->checked());
    }
    // Without the dialog the rule says no and nothing changes.
    EXPECT_EQ(teCommandRun::NotEnabled, registry.Run(sw.name));
    EXPECT_FALSE(sw.on());
    // The box runs the same command.
    box->SetValue(true);
    Click(AdminId(sw.box), 1);
    EXPECT_TRUE(sw.on());
    EXPECT_TRUE(command->checked());
    box->SetValue(false);
    Click(AdminId(sw.box), 0);
    EXPECT_FALSE(sw.on());
    EXPECT_FALSE(box->GetValue());
  }
  // Both on by name, as a script turns them on: the boxes show it.
  {
    tcCommandRegistry::tcTargetScope on(registry, admin);
    for (const auto& sw : switches) EXPECT_EQ(teCommandRun::Ran, registry.Run(sw.name)) << sw.name;
  }
  frame->Hide();
  admin->SetSize(900, 500);
  uitest::Screenshot(admin, "admin_switches_on.png", 1500);
  frame->Show();
  Command(kEditFind);  // closes the administration window
  EXPECT_TRUE(uitest::PumpUntil([&] { return registry.Find("admin.show_node_ids") == nullptr; }, 30000))
      << "the commands outlived the dialog";
}

// Save report, Information and Help are the dialog's commands too: the
// button and a run by name do the same (the report saved where the user
// chooses, the information page, the help page), each enabled with the
// document.
TEST_F(DlgAdminTest, TheReportAndPageButtonsAreTheDialogsCommands) {
  ASSERT_NO_FATAL_FAILURE(OpenSampleAndAdministration());
  tcCommandRegistry& registry = tCommands();
  auto run = [this, &registry](const char* name) {
    tcCommandRegistry::tcTargetScope on(registry, admin);
    return registry.Run(name);
  };
  Click(AdminId(ID_ADMIN_ANALYSE));
  ASSERT_TRUE(admin->GetPages().IsAnalysed());
  const std::string analysis = admin->GetPages().Report();
  int saved = 0;
  const struct {
    const char* name;
    int button;
    // What the page shows after it, or empty for the saved report.
    const char* shows;
  } commands[] = {{"admin.save_report", ID_ADMIN_SAVE_REPORT, ""},
                  {"admin.info", ID_ADMIN_INFO, "<b>Database information</b>"},
                  {"admin.help", ID_ADMIN_HELP, "<b>Advanced database administration</b>"}};
  for (const auto& c : commands) {
    const tsCommand* command = registry.Find(c.name);
    ASSERT_NE(nullptr, command) << c.name;
    EXPECT_FALSE(tCommandLabel(*command).empty()) << c.name;
    EXPECT_FALSE(tCommandHelp(*command).empty()) << c.name;
    EXPECT_TRUE(admin->FindWindow(AdminId(c.button))->IsEnabled()) << c.name;
    for (const bool byButton : {true, false}) {
      const std::string route = std::string(c.name) + (byButton ? " by its button" : " by name");
      std::wstring path;
      if (!*c.shows) {
        path = m_dir.wpath() + L"/report" + std::to_wstring(++saved) + L".html";
        services->files->answers.push_back(path);
      }
      if (byButton)
        Click(AdminId(c.button));
      else
        EXPECT_EQ(teCommandRun::Ran, run(c.name)) << route;
      if (*c.shows)
        EXPECT_NE(std::string::npos, admin->GetPages().Report().find(c.shows)) << route;
      else
        EXPECT_EQ(analysis, testsupport::ReadFile(tToUTF8(path))) << route;
    }
  }
  Command(kEditFind);  // closes the administration window
  EXPECT_TRUE(uitest::PumpUntil([&] { return registry.Find("admin.help") == nullptr; }, 30000))
      << "the commands outlived the dialog";
}

// The report's links are the dialog's commands of their words: each link
// the report writes resolves to one, following it does what running it by
// name on the dialog does, a bad ID is refused before anything is
// filtered, and without the dialog the rule says no.
TEST_F(DlgAdminTest, TheReportsLinksAreTheDialogsCommands) {
  ASSERT_NO_FATAL_FAILURE(OpenSampleAndAdministration());
  tcCommandRegistry& registry = tCommands();
  CSection* window = dynamic_cast<CSection*>(tGetZVWindow(0));
  ASSERT_NE(nullptr, window);
  const int rows = window->Model().List().NumRows();
  ASSERT_GT(rows, 2);
  tcLanguage* s = tApp()->GetCurrentDoc()->GetSection(0);
  tcEntry* a = s->GetEntry(0);
  tcEntry* b = s->GetEntry(1);
  testsupport::ForceNodeID(b, a->GetID());

  // The link of the analysis for duplicate IDs alone.
  ASSERT_NE(std::string::npos, admin->GetPages().Report().find("plov://ANALYZE_DUP_IDS/"));
  EXPECT_TRUE(admin->OnLinkClicked(L"plov://ANALYZE_DUP_IDS/"));
  EXPECT_TRUE(admin->GetPages().IsAnalysed());
  EXPECT_EQ(1, admin->GetPages().TotalErrors());
  Click(AdminId(ID_ADMIN_ANALYSE));

  // Every link of the report is a command of the dialog.
  const std::string report = admin->GetPages().Report();
  int links = 0;
  for (size_t at = report.find("href=\"plov://"); at != std::string::npos; at = report.find("href=\"plov://", at + 1)) {
    const size_t from = at + 6;
    const std::wstring link = tFromUTF8(report.substr(from, report.find('"', from) - from));
    std::wstring word, argument;
    ASSERT_TRUE(tSplitPageLink(link, word, argument)) << link;
    const tsCommand* command = registry.FindLink("admin", word);
    ASSERT_NE(nullptr, command) << link;
    EXPECT_EQ(0u, command->name.rfind("admin.", 0)) << link;
    // It shows its command's label and help, as the catalogue has them.
    const std::string shown = "\" title=\"" + tEscapeHTMLUTF8(tCommandHelp(*command)) + "\">" +
                              tEscapeHTMLUTF8(tCommandLabel(*command)) + "</a>";
    EXPECT_EQ(report.find('"', from), report.find(shown, from)) << link;
    ++links;
  }
  EXPECT_GE(links, 2);
  // The buttons too: each its command's label and help.
  for (const char* name : {"admin.analyse", "admin.repair", "admin.optimise_indexes", "admin.help"}) {
    const tsCommand* command = registry.Find(name);
    ASSERT_NE(nullptr, command) << name;
    bool shown = false;
    for (wxWindow* child : admin->GetChildren())
      if (wxButton* button = dynamic_cast<wxButton*>(child))
        shown = shown || (button->GetLabel() == wxString(tCommandLabel(*command)) &&
                          button->GetToolTipText() == wxString(tCommandHelp(*command)));
    EXPECT_TRUE(shown) << name;
  }
  const std::wstring id = std::to_wstring(b->GetID());
  ASSERT_NE(std::string::npos, report.find("plov://FILTER_NODE_ID/" + tToUTF8(id)));

  // The two entries that share the ID.
  auto filtered = [&] { return window->Model().List().NumRows() == 2; };
  auto unfiltered = [&] {
    window->Filters().UnapplyFilterIfAny();
    return uitest::PumpUntil([&] { return window->Model().List().NumRows() == rows; }, 20000);
  };
  // Followed, and run by name: the window shows the node's entries alone.
  EXPECT_TRUE(admin->OnLinkClicked(L"plov://FILTER_NODE_ID/" + id));
  EXPECT_TRUE(uitest::PumpUntil(filtered, 20000)) << "the link did not filter";
  ASSERT_TRUE(unfiltered()) << "the filter did not go";
  {
    tcCommandRegistry::tcTargetScope on(registry, admin);
    EXPECT_EQ(teCommandRun::Ran, registry.Run("admin.filter_node_id", tsCommandArguments({id}), true));
  }
  EXPECT_TRUE(uitest::PumpUntil(filtered, 20000)) << "the command did not filter";
  ASSERT_TRUE(unfiltered()) << "the filter did not go";

  // A bad or hostile ID, or a link of no command of the dialog, filters
  // nothing.
  const struct {
    std::wstring link;
    bool handled;
  } refused[] = {{L"plov://FILTER_NODE_ID/0", true},
                 {L"plov://FILTER_NODE_ID/" + id + L";DROP TABLE zv_nodes", true},
                 {L"plov://FILTER_NODE_ID/-3", true},
                 {L"plov://FILTER_NODE_ID/", true},
                 {L"plov://ANALYZE_DUP_IDS/more", false},
                 {L"plov://FILTERED/", false},
                 {L"plov://L:" + id + L"/", false}};
  for (const auto& r : refused) {
    EXPECT_EQ(r.handled, admin->OnLinkClicked(r.link)) << r.link;
    wxYield();
    EXPECT_EQ(rows, window->Model().List().NumRows()) << r.link;
  }
  // Without the dialog as its target the rule says no.
  EXPECT_EQ(teCommandRun::NotEnabled, registry.Run("admin.filter_node_id", tsCommandArguments({id}), true));
  EXPECT_EQ(teCommandRun::NotEnabled, registry.Run("admin.analyse_duplicate_ids", tsCommandArguments(), true));
  EXPECT_EQ(rows, window->Model().List().NumRows());
  tApp()->GetCurrentDoc()->ClearDirty();
}

}  // namespace
