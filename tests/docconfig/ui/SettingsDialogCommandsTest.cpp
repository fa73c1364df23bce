// The document settings dialogs whose buttons change the document at once
// run them as their commands on the dialog's page: the sample termbase in
// a SQLite database, bob in the main window. Each button is enabled as its
// command's rule says, follows the user's rights as an administrator's
// change gives or takes them, and a run by name does what the button does
// or, refused, tells the user why; the commands go with the dialog.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "common/FileTargets.h"
#include "common/Privileges.h"
#include "docconfig/ui/Choosers.h"
#include "docconfig/ui/DlgDTD.h"
#include "docconfig/ui/DlgStyleSets.h"
#include "docconfig/ui/Entities.h"
#include "docconfig/ui/Lists.h"
#include "docconfig/ui/Masks.h"
#include "docconfig/ui/OutputOrder.h"
#include "docconfig/ui/SortingConfig.h"
#include "docconfig/ui/Structure.h"
#include "docconfig/ui/StructureAttributes.h"
#include "docconfig/ui/StructureChildren.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/model/Users.h"
#include "fendcore/collate/Sort.h"
#include "frame/ui/FrameTestFixture.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/CatalogueTexts.h"
#include "support/WxTestEnvironment.h"

// wxWidgets is started by the environment StructureEditorTest.cpp adds.
namespace {

// Helpers shared by the tests below. Most of them follow one shape: open the sample database under
// a file name of their own, build the dialog or page in an inner block, compare buttons with
// command rules, run commands by name, take bob's structure right and give it back, leave the
// block, and look the commands up again. The user's part is scripted through services: textAnswer
// for a name prompt, answer for a question, answers for the file chooser, while messages->shown
// collects what the user was told.
class SettingsDialogCommands : public FrameTestFixture {
 protected:
  // bob's structure right taken or given back, told as the users page tells it.
  void SetStructureRight(tcDocument* doc, bool give) {
    // A failed ASSERT_NE leaves only this helper, not the test that called it; the test then goes
    // on with the right unchanged, and its own expectations fail after it.
    tcUser* bob = doc->GetUserManager()->GetCurrentUser();
    ASSERT_NE(bob, nullptr);
    if (give)
      bob->SetPrivilege(PRIV_STRUCTURE);
    else
      bob->RemovePrivilege(PRIV_STRUCTURE);
    // Triggered after the privilege is set or removed, so a page that reads the rights while
    // handling the event finds the new state. The tests look at the buttons straight after this
    // call without pumping events, so the pages must have followed by the time it returns.
    Evt_PrivilegesChanged.Trigger(bob, doc);
  }
  // The page's save command run onto a name that is a folder: the user is
  // told which file and why.
  void ExpectSaveIntoAFolderTold(tiCommandTarget* page, const char* command) {
    // The test's own directory serves as the file name: it surely exists, as the databases are
    // created in it, and it can't be written as a file.
    const std::wstring folder = m_dir.wpath();
    services->files->answers = {folder};
    // Emptied first, so that the count of one below covers this run only and not what an earlier
    // step told.
    services->messages->shown.clear();
    {
      // Names the page as the registry's target while the block lasts. The page commands' rules
      // look for their page there; without the scope the command would count as not enabled and
      // Run would not give Ran.
      tcCommandRegistry::tcTargetScope on(tCommands(), page);
      // Ran is expected although nothing gets saved: the result says that the command was started,
      // and the failure reaches the user as the message checked next.
      EXPECT_EQ(tCommands().Run(command), teCommandRun::Ran) << command;
    }
    ASSERT_EQ(services->messages->shown.size(), 1u) << command;
    // The expected sentence is built with tCouldNotSaveText, so a change of its wording needs no
    // change here; what is fixed is that it gets the chosen path and the reason.
    EXPECT_EQ(services->messages->shown[0].text,
              tCouldNotSaveText(folder, L"The name " + folder +
                                            L" is a folder, not a file."))
        << command;
  }
};

// The buttons' and menu items' commands of the structure editor, the lists,
// entities, sorting and style-set pages show texts of the catalogue only
// (testsupport::CommandTextsOutsideTheCatalogue), as the main window's do.
TEST_F(SettingsDialogCommands, TheDialogsCommandsShowTheCataloguesTexts) {
  ASSERT_TRUE(OpenSampleDatabase(frame, L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/texts.sqlite", L"bob:pw"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  const std::set<std::string> keys = testsupport::CatalogueKeys();
  // With an empty or cut-off catalogue nearly every text would be reported as a fault; stopping
  // here gives the real cause instead.
  ASSERT_GT(keys.size(), 1000u) << "no catalogue";
  // What is declared already, taken before the pages are built; what the registry holds beyond
  // this afterwards is theirs. The two lists are compared by address, so a command must keep its
  // place while others are declared.
  const std::vector<const tsCommand*> before = tCommands().Commands();
  // The pages are only built, not shown: they must declare their commands in the constructor or in
  // Init. They stay alive until the test ends, as the commands go with them and the collected
  // pointers would be left dangling.
  CDlgDTD structure(frame, doc, wxSize(1000, 700), CDlgDTD::MODE_STRUCTURE, nullptr, nullptr);
  CDlgConfigureSorting sorting(frame, doc, wxSize(700, 500));
  CDlgStyleSets styleSets(doc, frame);
  // A plain dialog as parent for the two pages made with new: wxWidgets deletes child windows with
  // their parent, so nothing here deletes them.
  wxDialog dialog(frame, wxID_ANY, "Pages");
  (new CLists(&dialog))->Init(doc);
  (new CEntities(&dialog))->Init(doc);
  std::vector<const tsCommand*> declared;
  for (const tsCommand* c : tCommands().Commands())
    if (std::find(before.begin(), before.end(), c) == before.end()) declared.push_back(c);
  // An empty list of commands would have no faults and pass unnoticed, so a few known names must
  // be in it first. A name that isn't declared makes Find return null, which is not in the list
  // either, and so is reported by name.
  for (const char* name : {"structure.copy_element_types", "structure.attach_list", "lists.copy_items_with_ids",
                           "sorting.no_sort", "entities.add"})
    EXPECT_NE(std::find(declared.begin(), declared.end(), tCommands().Find(std::string(name))), declared.end())
        << name << " was not declared by its page";
  const std::vector<std::string> faults = testsupport::CommandTextsOutsideTheCatalogue(declared, keys);
  EXPECT_TRUE(faults.empty()) << faults.size() << " commands show texts not in the catalogue:\n"
                              << testsupport::Lines(faults);
}

TEST_F(SettingsDialogCommands, SortingButtonsRunThePagesCommandsAsTheStructureRightAllows) {
  ASSERT_TRUE(OpenSampleDatabase(frame, L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/sorting.sqlite", L"bob:pw"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  // The later checks build on an empty start: the method added below becomes number 1 in the list
  // and, as the only one, can't be deleted.
  ASSERT_EQ(doc->GetNumSortMethods(), 0);
  tcCommandRegistry& registry = tCommands();
  // One row per button, used three times: to compare button and rule, to see what greys without
  // the right, and to see that the commands are gone. needsStructure is false for the re-sort and
  // the save, which the loop over greyed buttons therefore passes over.
  const struct {
    int button;
    const char* command;
    bool needsStructure;
  } buttons[] = {{CSortingConfig::ID_SELECT, "sorting.select", true},
                 {CSortingConfig::ID_NOSORT, "sorting.no_sort", true},
                 {CSortingConfig::ID_RESORT, "sorting.resort", false},
                 {CSortingConfig::ID_ADD, "sorting.add_method", true},
                 {CSortingConfig::ID_RENAME, "sorting.rename_method", true},
                 {CSortingConfig::ID_DELETE, "sorting.delete_method", true},
                 {CSortingConfig::ID_CONFIGURE, "sorting.configure_method", true},
                 {CSortingConfig::ID_LOAD, "sorting.load_method", true},
                 {CSortingConfig::ID_SAVE, "sorting.save_method", false}};
  {
    // Lives in its own block so that its destructor has run, and its commands are withdrawn,
    // before the lookups after the block.
    CDlgConfigureSorting dlg(frame, doc, wxSize(700, 500));
    CSortingConfig* page = dlg.GetPage();
    auto enabled = [page](int button) { return page->FindWindow(CSortingConfig::Id(button))->IsEnabled(); };
    // Each button as its command's rule says, for bob with every right.
    {
      // The rules are asked with the page as target, as they would say no for lack of a page
      // otherwise. Three answers must agree for each row: the state of the button on the screen,
      // the registry's rule and the page's own ButtonEnabled.
      tcCommandRegistry::tcTargetScope on(registry, page);
      for (const auto& b : buttons) {
        const tsCommand* command = registry.Find(b.command);
        ASSERT_NE(command, nullptr) << b.command;
        EXPECT_EQ(enabled(b.button), registry.Enabled(*command)) << b.command;
        EXPECT_EQ(enabled(b.button), page->ButtonEnabled(b.button)) << b.command;
      }
    }
    EXPECT_TRUE(enabled(CSortingConfig::ID_ADD));
    EXPECT_FALSE(enabled(CSortingConfig::ID_RENAME)) << "no method to rename";
    // Not on the main window: the rule looks for the page.
    EXPECT_FALSE(registry.Enabled(*registry.Find("sorting.add_method")));

    // A run by name does what the button does: a method of the first
    // plug-in that sorts, named as asked.
    int plugin = -1;
    // Takes the first plug-in for which CreateSort returns an object: if number 0 gives null and
    // number 1 an object, plugin becomes 1 and the loop ends. The object made for the trial is
    // freed at once. The index is used as the row of the chooser below, so the chooser must list
    // the plug-ins in the registry's order.
    for (int i = 0; plugin < 0 && i < g_pSortRegistry->GetNumSortPlugins(); ++i) {
      std::unique_ptr<tcSort> sort(g_pSortRegistry->CreateSort(g_pSortRegistry->GetSortPlugin(i).guid));
      if (sort) plugin = i;
    }
    ASSERT_GE(plugin, 0);
    // Set before the run because the prompt for the name opens inside it, where the test has no
    // chance to step in.
    services->messages->textAnswer.reset(new std::wstring(L"First order"));
    {
      // The command shows its chooser modally and waits for it, so the user's part must be in
      // place before Run. The handler gets the open dialog, selects the plug-in's row and ends the
      // dialog with OK; Run then carries on.
      uitest::ModalAnswers chooser({[plugin](wxDialog* d) {
        CDlgSelectSortMethod* c = dynamic_cast<CDlgSelectSortMethod*>(d);
        ASSERT_NE(c, nullptr);
        c->GetList()->SetItemState(plugin, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // The selection is also handed to the chooser's own handler, with the row in m_itemIndex,
        // so the chooser has taken it in before the dialog ends whether or not the native list
        // sends an event for SetItemState.
        wxListEvent e(wxEVT_LIST_ITEM_SELECTED, CDlgSelectSortMethod::Id(CDlgSelectSortMethod::ID_LIST));
        e.m_itemIndex = plugin;
        c->OnList(e);
        c->EndModal(wxID_OK);
      }});
      tcCommandRegistry::tcTargetScope on(registry, page);
      EXPECT_EQ(registry.Run("sorting.add_method"), teCommandRun::Ran);
    }
    // One method now exists, which sets the three buttons below apart: it can be renamed and
    // selected, but not deleted while it is the only one.
    ASSERT_EQ(doc->GetNumSortMethods(), 1);
    EXPECT_EQ(page->GetMethods()->GetItemText(0), L"(1) First order");
    EXPECT_TRUE(enabled(CSortingConfig::ID_RENAME)) << "the new method is selected";
    EXPECT_TRUE(enabled(CSortingConfig::ID_SELECT)) << "the section may take it";
    EXPECT_FALSE(enabled(CSortingConfig::ID_DELETE)) << "the only method";
    services->messages->textAnswer.reset(new std::wstring(L"Renamed order"));
    {
      tcCommandRegistry::tcTargetScope on(registry, page);
      EXPECT_EQ(registry.Run("sorting.rename_method"), teCommandRun::Ran);
    }
    EXPECT_EQ(doc->GetSortMethod(0)->GetName(), L"Renamed order");
    EXPECT_EQ(page->GetMethods()->GetItemText(0), L"(1) Renamed order");
    // Read once, after both the add and the rename, so it shows that the document knows of changed
    // methods but not which of the two runs told it.
    EXPECT_TRUE(doc->m_bSortMethodsChanged);

    // Without the structure right: every button that changes the document
    // greyed at once, a run by name refused with the rights sentence; the
    // re-sort of the user's own window stays.
    SetStructureRight(doc, false);
    // Makes sure the right is really gone before the buttons are looked at; otherwise a failure
    // below could as well come from the rights as from the page.
    ASSERT_FALSE(tCanEditDTD(doc));
    for (const auto& b : buttons)
      if (b.needsStructure) EXPECT_FALSE(enabled(b.button)) << b.command << " stayed enabled without the right";
    EXPECT_TRUE(enabled(CSortingConfig::ID_RESORT));
    services->messages->shown.clear();
    // No prompt should open now. The answer is there to show a leak: a rename that got through
    // would store this name, and the check of the method's name below would catch it.
    services->messages->textAnswer.reset(new std::wstring(L"Not stored"));
    {
      tcCommandRegistry::tcTargetScope on(registry, page);
      // Refused is not the same as NotEnabled: the method is still selected, so the rename has
      // something to act on and only the right stands in its way. Each of the two runs tells the
      // user once, which gives the two messages counted below.
      EXPECT_EQ(registry.Run("sorting.rename_method"), teCommandRun::Refused);
      EXPECT_EQ(registry.Run("sorting.add_method"), teCommandRun::Refused);
    }
    EXPECT_EQ(doc->GetSortMethod(0)->GetName(), L"Renamed order");
    ASSERT_EQ(services->messages->shown.size(), 2u);
    EXPECT_EQ(services->messages->shown[0].text, tPrivilegeRefusalText(PRIV_STRUCTURE));

    SetStructureRight(doc, true);
    EXPECT_TRUE(enabled(CSortingConfig::ID_RENAME));
    EXPECT_TRUE(enabled(CSortingConfig::ID_ADD));
  }
  // Looked up again by name, as a pointer taken while the dialog lived may point to nothing now.
  for (const auto& b : buttons) EXPECT_EQ(registry.Find(b.command), nullptr) << b.command << " outlived the dialog";
  // Order matters for the closing: the document is marked unchanged first, and a question that
  // comes up all the same is answered with no, so that the close goes through without storing the
  // test's changes.
  doc->ClearDirty();
  services->messages->answer = wxNO;
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// The sorting dialog goes as the menu's command ends: left to an idle pass,
// its page followed the rights of a database document that a script or
// the user could close before then (its user logged off), and reached the
// closed document.
TEST_F(SettingsDialogCommands, TheSortingDialogIsGoneAsItsMenuCommandEnds) {
  ASSERT_TRUE(OpenSampleDatabase(frame, L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/gone.sqlite", L"bob:pw"));
  // Set by the handler when the dialog it gets is the sorting dialog. Without it the checks below
  // would also pass if the menu command had opened nothing at all.
  bool shown = false;
  {
    uitest::ModalAnswers close({[&shown](wxDialog* d) {
      shown = dynamic_cast<CDlgConfigureSorting*>(d) != nullptr;
      d->EndModal(wxID_OK);
    }});
    // The menu choice is made by hand and processed directly, so the whole command, with the modal
    // dialog inside it, is over when ProcessWindowEvent returns. No event loop runs between that
    // and the checks, hence no idle pass that could clear away a leftover dialog.
    wxCommandEvent open(wxEVT_MENU, frameid::kDatabaseSorting);
    open.SetEventObject(frame);
    frame->ProcessWindowEvent(open);
  }
  ASSERT_TRUE(shown);
  // wxWidgets keeps a top-level window in this list until its destructor runs. One that was only
  // marked for later deletion by Destroy would still be found here, which is the case this loop is
  // for.
  for (wxWindow* w : wxTopLevelWindows)
    EXPECT_EQ(dynamic_cast<CDlgConfigureSorting*>(w), nullptr) << "the dialog outlived its command";
  // The page's commands are the second sign: they are withdrawn when the page is destroyed, so a
  // name still found would mean a page still alive.
  EXPECT_EQ(tCommands().Find("sorting.select"), nullptr);
  services->messages->answer = wxNO;
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

TEST_F(SettingsDialogCommands, StyleSetButtonsRunTheDialogsCommandsAsTheStructureRightAllows) {
  ASSERT_TRUE(OpenSampleDatabase(frame, L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/sets.sqlite", L"bob:pw"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  // The sample's own number of sets is the base for the indexes below, so the test doesn't depend
  // on it. With 2 sets at the start the clone is index 2 and the count 3; moved up once, it is
  // index 1, that is sets - 1.
  const int sets = doc->GetNumStyleSets();
  ASSERT_GE(sets, 1);
  tcCommandRegistry& registry = tCommands();
  const struct {
    int button;
    const char* command;
  } buttons[] = {{CDlgStyleSets::ID_CLONE, "style_sets.clone"},
                 {CDlgStyleSets::ID_RENAME, "style_sets.rename"},
                 {CDlgStyleSets::ID_DELETE, "style_sets.delete"},
                 {CDlgStyleSets::ID_MOVE_UP, "style_sets.move_up"},
                 {CDlgStyleSets::ID_MOVE_DOWN, "style_sets.move_down"}};
  {
    CDlgStyleSets dlg(doc, frame);
    auto enabled = [&dlg](int button) { return dlg.GetButton(CDlgStyleSets::Id(button))->IsEnabled(); };
    for (const auto& b : buttons) ASSERT_NE(registry.Find(b.command), nullptr) << b.command;
    EXPECT_TRUE(enabled(CDlgStyleSets::ID_CLONE));
    // The dialog opens with the first set selected: it can be cloned, but has no place above it to
    // move to.
    EXPECT_FALSE(enabled(CDlgStyleSets::ID_MOVE_UP)) << "the first set";

    // A run by name does what the button does: the new set is the last,
    // selected, and may move up.
    services->messages->textAnswer.reset(new std::wstring(L"Print"));
    {
      tcCommandRegistry::tcTargetScope on(registry, &dlg);
      EXPECT_EQ(registry.Run("style_sets.clone"), teCommandRun::Ran);
    }
    ASSERT_EQ(doc->GetNumStyleSets(), sets + 1);
    EXPECT_EQ(doc->GetStyleSet(sets)->GetName(), L"Print");
    EXPECT_EQ(dlg.GetCurrent(), sets);
    EXPECT_TRUE(enabled(CDlgStyleSets::ID_MOVE_UP));
    EXPECT_FALSE(enabled(CDlgStyleSets::ID_MOVE_DOWN)) << "the last set";
    {
      tcCommandRegistry::tcTargetScope on(registry, &dlg);
      // Tried before the move up, while the new set is still the last: the right is there but the
      // position forbids it, so the answer is NotEnabled and not Refused. After the move up there
      // would be a set below it and the command could run.
      EXPECT_EQ(registry.Run("style_sets.move_down"), teCommandRun::NotEnabled);
      EXPECT_EQ(registry.Run("style_sets.move_up"), teCommandRun::Ran);
    }
    EXPECT_EQ(doc->GetStyleSet(sets - 1)->GetName(), L"Print");

    // Without the structure right every button greys at once and a run by
    // name is refused with the rights sentence.
    SetStructureRight(doc, false);
    // After the move up the set has another one below it, so its Move down would be enabled but
    // for the right; the loop thus sees the right at work and not just the position.
    for (const auto& b : buttons) EXPECT_FALSE(enabled(b.button)) << b.command << " stayed enabled without the right";
    services->messages->shown.clear();
    // A question about the deletion would be answered with yes. If the refusal came only after the
    // question, or not at all, the set would be gone and the count below would be one less.
    services->messages->answer = wxYES;
    {
      tcCommandRegistry::tcTargetScope on(registry, &dlg);
      EXPECT_EQ(registry.Run("style_sets.delete"), teCommandRun::Refused);
    }
    EXPECT_EQ(doc->GetNumStyleSets(), sets + 1);
    ASSERT_EQ(services->messages->shown.size(), 1u);
    EXPECT_EQ(services->messages->shown[0].text, tPrivilegeRefusalText(PRIV_STRUCTURE));
    SetStructureRight(doc, true);
    EXPECT_TRUE(enabled(CDlgStyleSets::ID_DELETE));
  }
  for (const auto& b : buttons) EXPECT_EQ(registry.Find(b.command), nullptr) << b.command << " outlived the dialog";
  doc->ClearDirty();
  services->messages->answer = wxNO;
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

TEST_F(SettingsDialogCommands, OutputOrderButtonsRunThePagesCommandsAsTheStructureRightAllows) {
  ASSERT_TRUE(OpenSampleDatabase(frame, L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/order.sqlite", L"bob:pw"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  tcCommandRegistry& registry = tCommands();
  // All three must be declared while the page lives and gone after it; the buttons themselves are
  // checked one by one, as their states differ.
  const char* const names[] = {"output_order.edit_style_sets", "output_order.move_up", "output_order.move_down"};
  {
    // The page is tested without the settings dialog that normally holds it, so its commands and
    // its following of the rights must not depend on that parent. The dialog deletes the page at
    // the end of the block.
    wxDialog dialog(frame, wxID_ANY, "Output order");
    COutputOrder* page = new COutputOrder(&dialog, doc);
    auto enabled = [page](int button) { return page->FindWindow(COutputOrder::Id(button))->IsEnabled(); };
    for (const char* name : names) ASSERT_NE(registry.Find(name), nullptr) << name;
    EXPECT_FALSE(enabled(COutputOrder::ID_MOVE_DOWN)) << "no element";
    // The entry's order: its first item selected.
    page->SetElement(doc->GetDTD()->GetElementByID(4));
    wxListCtrl* items = page->GetItems();
    // At least three items are needed: the first one, moved down to row 1, then has a neighbour on
    // either side. Both move buttons would be enabled there, so finding both grey later can only
    // come from the right.
    ASSERT_GT(items->GetItemCount(), 2);
    // The selection reaches the page through list events, so the event loop is run until it has
    // arrived; read at once, the current item could still be the old one.
    ASSERT_TRUE(uitest::PumpUntil([&] { return page->GetCurrentItem() == 0; }, 5000));
    EXPECT_FALSE(enabled(COutputOrder::ID_MOVE_UP)) << "the first item";
    EXPECT_TRUE(enabled(COutputOrder::ID_MOVE_DOWN));
    const wxString first = items->GetItemText(0);
    {
      tcCommandRegistry::tcTargetScope on(registry, page);
      EXPECT_EQ(registry.Run("output_order.move_up"), teCommandRun::NotEnabled);
      EXPECT_EQ(registry.Run("output_order.move_down"), teCommandRun::Ran);
    }
    // Selection and text are checked together: the moved item must be in row 1 and still be the
    // current one, or a second move would take hold of another item.
    EXPECT_EQ(page->GetCurrentItem(), 1);
    EXPECT_EQ(items->GetItemText(1), first);
    EXPECT_TRUE(enabled(COutputOrder::ID_MOVE_UP)) << "the moved item may go back";

    SetStructureRight(doc, false);
    EXPECT_FALSE(enabled(COutputOrder::ID_MOVE_UP)) << "stayed enabled without the right";
    EXPECT_FALSE(enabled(COutputOrder::ID_MOVE_DOWN)) << "stayed enabled without the right";
    // Opening the style sets changes nothing by itself, so this command is not tied to the
    // structure right.
    EXPECT_TRUE(enabled(COutputOrder::ID_EDIT)) << "the style sets dialog greys its own buttons";
    services->messages->shown.clear();
    {
      tcCommandRegistry::tcTargetScope on(registry, page);
      EXPECT_EQ(registry.Run("output_order.move_up"), teCommandRun::Refused);
    }
    // Still in row 1: a move that got through would have put the item back into row 0.
    EXPECT_EQ(items->GetItemText(1), first);
    ASSERT_EQ(services->messages->shown.size(), 1u);
    EXPECT_EQ(services->messages->shown[0].text, tPrivilegeRefusalText(PRIV_STRUCTURE));
    SetStructureRight(doc, true);
    EXPECT_TRUE(enabled(COutputOrder::ID_MOVE_UP));
  }
  for (const char* name : names) EXPECT_EQ(registry.Find(name), nullptr) << name << " outlived the page";
  doc->ClearDirty();
  services->messages->answer = wxNO;
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

TEST_F(SettingsDialogCommands, MaskButtonsRunThePagesCommandsAsTheStructureRightAllows) {
  ASSERT_TRUE(OpenSampleDatabase(frame, L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/masks.sqlite", L"bob:pw"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  tcCommandRegistry& registry = tCommands();
  {
    wxDialog dialog(frame, wxID_ANY, "Masks");
    CMasks* page = new CMasks(&dialog, doc);
    auto enabled = [page](int button) { return page->FindWindow(CMasks::Id(button))->IsEnabled(); };
    for (const char* name : {"masks.add", "masks.delete"}) ASSERT_NE(registry.Find(name), nullptr) << name;
    // The page starts with a style set selected, and its index is used to fetch the set; a
    // negative one would mean no selection.
    ASSERT_GE(page->GetCurrentStyleSet(), 0);
    tcStyles* set = doc->GetStyleSet(page->GetCurrentStyleSet());
    const size_t masks = set->GetMasks().size();
    EXPECT_TRUE(enabled(CMasks::ID_ADD));
    // Compared with the count rather than with a fixed value, so the check holds whether or not
    // the sample's set has masks: with 0 the button must be grey, with 1 or more enabled.
    EXPECT_EQ(enabled(CMasks::ID_DELETE), masks > 0) << "a mask to delete";

    // A run by name does what the button does: a mask of a new list.
    services->messages->textAnswer.reset(new std::wstring(L"Domains"));
    {
      // Adding a mask asks twice: this handler chooses the row for a new list in the chooser, and
      // the text answer set above names that list. Both must be ready before the run.
      uitest::ModalAnswers modal({[](wxDialog* d) {
        CDlgSelectList* chooser = dynamic_cast<CDlgSelectList*>(d);
        ASSERT_NE(chooser, nullptr);
        const int row = 0;  // "new list"
        chooser->GetList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxListEvent e(wxEVT_LIST_ITEM_SELECTED, CDlgSelectList::Id(CDlgSelectList::ID_LIST));
        e.m_itemIndex = row;
        chooser->OnListSelected(e);
        chooser->EndModal(wxID_OK);
      }});
      tcCommandRegistry::tcTargetScope on(registry, page);
      EXPECT_EQ(registry.Run("masks.add"), teCommandRun::Ran);
    }
    ASSERT_EQ(set->GetMasks().size(), masks + 1);
    // The new mask becomes selected by list events, so they are pumped until the button has
    // followed. From here on a mask is selected, and Delete depends on the right alone.
    ASSERT_TRUE(uitest::PumpUntil([&] { return enabled(CMasks::ID_DELETE); }, 5000)) << "the new mask is selected";

    SetStructureRight(doc, false);
    EXPECT_FALSE(enabled(CMasks::ID_ADD)) << "stayed enabled without the right";
    EXPECT_FALSE(enabled(CMasks::ID_DELETE)) << "stayed enabled without the right";
    services->messages->shown.clear();
    // This yes serves two runs: the refused one, where it would let a leak delete the mask, and
    // the allowed one further down, where it confirms the deletion. From 0 masks the count goes to
    // 1 with the add, stays 1 after the refusal and ends at 0.
    services->messages->answer = wxYES;
    {
      tcCommandRegistry::tcTargetScope on(registry, page);
      EXPECT_EQ(registry.Run("masks.delete"), teCommandRun::Refused);
    }
    EXPECT_EQ(set->GetMasks().size(), masks + 1);
    ASSERT_EQ(services->messages->shown.size(), 1u);
    EXPECT_EQ(services->messages->shown[0].text, tPrivilegeRefusalText(PRIV_STRUCTURE));
    SetStructureRight(doc, true);
    // Enabled without pumping and without selecting again: losing the right and getting it back
    // must leave the selection as it was.
    ASSERT_TRUE(enabled(CMasks::ID_DELETE));
    {
      tcCommandRegistry::tcTargetScope on(registry, page);
      EXPECT_EQ(registry.Run("masks.delete"), teCommandRun::Ran);
    }
    EXPECT_EQ(set->GetMasks().size(), masks);
  }
  for (const char* name : {"masks.add", "masks.delete"})
    EXPECT_EQ(registry.Find(name), nullptr) << name << " outlived the page";
  doc->ClearDirty();
  services->messages->answer = wxNO;
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

TEST_F(SettingsDialogCommands, EntityButtonsRunThePagesCommandsAsTheStructureRightAllows) {
  ASSERT_TRUE(OpenSampleDatabase(frame, L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/entities.sqlite", L"bob:pw"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  tcCommandRegistry& registry = tCommands();
  const char* const names[] = {"entities.add", "entities.remove", "entities.load", "entities.save"};
  {
    wxDialog dialog(frame, wxID_ANY, "Entities");
    CEntities* page = new CEntities(&dialog);
    // The page gets its document here and not in the constructor, so this comes before the first
    // look at buttons and commands.
    page->Init(doc);
    auto enabled = [page](int button) { return page->FindWindow(CEntities::Id(button))->IsEnabled(); };
    for (const char* name : names) ASSERT_NE(registry.Find(name), nullptr) << name;
    EXPECT_TRUE(enabled(CEntities::ID_ADD));
    EXPECT_FALSE(enabled(CEntities::ID_REMOVE)) << "no entity selected";
    // Both the expected count and the expected row derive from this: with 3 entities the new one
    // is row 3, the last, and the count becomes 4.
    const int entities = doc->GetDTD()->GetNumEntities();
    {
      tcCommandRegistry::tcTargetScope on(registry, page);
      // Run first, while no entity is selected; the add that follows selects the new one and would
      // make the command possible.
      EXPECT_EQ(registry.Run("entities.remove"), teCommandRun::NotEnabled);
      EXPECT_EQ(registry.Run("entities.add"), teCommandRun::Ran);
    }
    ASSERT_EQ(doc->GetDTD()->GetNumEntities(), entities + 1);
    EXPECT_EQ(page->GetSelectedRow(), entities);
    EXPECT_TRUE(enabled(CEntities::ID_REMOVE)) << "the new entity is selected";

    SetStructureRight(doc, false);
    for (int button : {CEntities::ID_ADD, CEntities::ID_REMOVE, CEntities::ID_LOAD})
      EXPECT_FALSE(enabled(button)) << button << " stayed enabled without the right";
    EXPECT_TRUE(enabled(CEntities::ID_SAVE)) << "a file of the entities changes nothing stored";
    // Done while the right is away on purpose: the helper expects Ran, so the save must not only
    // look enabled but also start without the structure right.
    ExpectSaveIntoAFolderTold(page, "entities.save");
    // The helper leaves the message about the folder behind; kept, it would be counted with the
    // refusal and be taken for it as the first one.
    services->messages->shown.clear();
    services->messages->answer = wxYES;
    {
      tcCommandRegistry::tcTargetScope on(registry, page);
      EXPECT_EQ(registry.Run("entities.remove"), teCommandRun::Refused);
    }
    EXPECT_EQ(doc->GetDTD()->GetNumEntities(), entities + 1);
    ASSERT_EQ(services->messages->shown.size(), 1u);
    EXPECT_EQ(services->messages->shown[0].text, tPrivilegeRefusalText(PRIV_STRUCTURE));
    SetStructureRight(doc, true);
    EXPECT_TRUE(enabled(CEntities::ID_REMOVE));
    {
      tcCommandRegistry::tcTargetScope on(registry, page);
      EXPECT_EQ(registry.Run("entities.remove"), teCommandRun::Ran);
    }
    EXPECT_EQ(doc->GetDTD()->GetNumEntities(), entities);
  }
  for (const char* name : names) EXPECT_EQ(registry.Find(name), nullptr) << name << " outlived the page";
  doc->ClearDirty();
  services->messages->answer = wxNO;
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

TEST_F(SettingsDialogCommands, ListButtonsRunThePagesCommandsAsTheStructureRightAllows) {
  ASSERT_TRUE(OpenSampleDatabase(frame, L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/lists.sqlite", L"bob:pw"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  tcDTD* dtd = doc->GetDTD();
  // The sample has no lists, so the buttons that need one must be grey at first, and the two lists
  // added below get the indexes 0 and 1.
  ASSERT_EQ(dtd->GetNumLists(), 0);
  tcCommandRegistry& registry = tCommands();
  {
    wxDialog dialog(frame, wxID_ANY, "Lists");
    CLists* page = new CLists(&dialog);
    page->Init(doc);
    auto enabled = [page](int button) { return page->FindWindow(CLists::Id(button))->IsEnabled(); };
    for (const char* name : {"lists.add", "lists.move_up", "lists.add_item", "lists.copy_labels"})
      ASSERT_NE(registry.Find(name), nullptr) << name;
    EXPECT_TRUE(enabled(CLists::ID_LIST_ADD));
    for (int button : {CLists::ID_LIST_RENAME, CLists::ID_LIST_REMOVE, CLists::ID_ITEM_ADD, CLists::ID_ITEM_COPY,
                       CLists::ID_LABELSET_ADD, CLists::ID_LABEL_RENAME})
      EXPECT_FALSE(enabled(button)) << button << ": no list";

    // Runs by name do what the buttons do: two lists, the second moved up.
    for (const wchar_t* name : {L"Domains", L"Fields"}) {
      // Set anew for each list, as each run of the command asks for a name. The target scope is
      // opened inside the loop too and ends with each pass.
      services->messages->textAnswer.reset(new std::wstring(name));
      tcCommandRegistry::tcTargetScope on(registry, page);
      EXPECT_EQ(registry.Run("lists.add"), teCommandRun::Ran);
    }
    ASSERT_EQ(dtd->GetNumLists(), 2);
    // Row 1 is the second list, Fields. The selection comes by events, and the button states below
    // are only meaningful once the page has seen it.
    ASSERT_TRUE(uitest::PumpUntil([&] { return page->GetListRow() == 1; }, 5000)) << "the new list is selected";
    EXPECT_TRUE(enabled(CLists::ID_LIST_UP));
    EXPECT_FALSE(enabled(CLists::ID_LIST_DOWN)) << "the last list";
    EXPECT_TRUE(enabled(CLists::ID_ITEM_ADD));
    EXPECT_FALSE(enabled(CLists::ID_ITEM_REMOVE)) << "no item";
    {
      tcCommandRegistry::tcTargetScope on(registry, page);
      // Comes before the move up, while Fields is the last list; from row 0 it could move down
      // again.
      EXPECT_EQ(registry.Run("lists.move_down"), teCommandRun::NotEnabled);
      EXPECT_EQ(registry.Run("lists.move_up"), teCommandRun::Ran);
    }
    // Fields has changed places with Domains: it was index 1 and is now index 0.
    EXPECT_EQ(dtd->GetAttrList(0)->GetName(), L"Fields");

    // Without the structure right what changes the structure greys, the
    // copies and saves stay.
    SetStructureRight(doc, false);
    // A list is still selected, and the item's Add was seen enabled for it above, so what greys
    // here does so for want of the right.
    for (int button : {CLists::ID_LIST_ADD, CLists::ID_LIST_RENAME, CLists::ID_LIST_REMOVE, CLists::ID_ITEM_ADD,
                       CLists::ID_ITEM_LOAD, CLists::ID_LABELSET_ADD})
      EXPECT_FALSE(enabled(button)) << button << " stayed enabled without the right";
    EXPECT_TRUE(enabled(CLists::ID_ITEM_COPY));
    EXPECT_TRUE(enabled(CLists::ID_ITEM_SAVE));
    ExpectSaveIntoAFolderTold(page, "lists.save_items");
    services->messages->shown.clear();
    services->messages->textAnswer.reset(new std::wstring(L"Not stored"));
    {
      tcCommandRegistry::tcTargetScope on(registry, page);
      EXPECT_EQ(registry.Run("lists.rename"), teCommandRun::Refused);
    }
    // Asked through the page's current row, which shows two things at once: the selection went
    // along with the moved list, and the refused rename did not store the other name.
    EXPECT_EQ(dtd->GetAttrList(page->GetListRow())->GetName(), L"Fields");
    ASSERT_EQ(services->messages->shown.size(), 1u);
    EXPECT_EQ(services->messages->shown[0].text, tPrivilegeRefusalText(PRIV_STRUCTURE));
    SetStructureRight(doc, true);
    EXPECT_TRUE(enabled(CLists::ID_LIST_RENAME));
  }
  EXPECT_EQ(registry.Find("lists.add"), nullptr) << "the commands outlived the page";
  doc->ClearDirty();
  services->messages->answer = wxNO;
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// The structure editor's buttons and its lists' menu items are the
// Structure page's commands: each is declared with a label and a help text,
// enabled for what it acts on (the selected type, child, type to add,
// attribute) and, but for the copies, only with the structure right, which
// the buttons, the menu items and the value fields follow as an
// administrator's change takes it or gives it back; a button, a menu item
// and a run by name do the same, and a refused run tells the user why.
TEST_F(SettingsDialogCommands, StructureButtonsAndMenuItemsRunThePagesCommandsAsTheStructureRightAllows) {
  ASSERT_TRUE(OpenSampleDatabase(frame, L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/structure.sqlite", L"bob:pw"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  tcDTD* dtd = doc->GetDTD();
  tcCommandRegistry& registry = tCommands();
  // Where each command is: a button of the dialog or of the page, or only
  // a menu item; whether it changes the structure.
  enum teWhere { kDialog, kPage, kMenu };
  // The table drives the checks in each state: a row's command, its button if it has one, its menu
  // item, and whether the right matters to it. Add a new command of the page here, or none of
  // these loops will see it.
  const struct {
    const char* command;
    teWhere where;
    // An id of CDlgDTD for kDialog and of CStructure for kPage, so it means nothing without where;
    // 0 and not used for kMenu.
    int button;
    // The command's number within CStructure, from which CommandName and AppendCommand find it.
    // For a button on the page it is the same as button; for one on the dialog the two come from
    // different enums.
    int offset;
    // False for the copies only, which read the structure and put text on the clipboard.
    bool changes;
  } commands[] = {
      {"structure.add_element_type", kDialog, CDlgDTD::ID_ELEMENT_ADD, CStructure::ID_TYPE_ADD, true},
      {"structure.rename_element_type", kDialog, CDlgDTD::ID_ELEMENT_RENAME, CStructure::ID_TYPE_RENAME, true},
      {"structure.remove_element_type", kDialog, CDlgDTD::ID_ELEMENT_REMOVE, CStructure::ID_TYPE_REMOVE, true},
      {"structure.move_element_type_up", kDialog, CDlgDTD::ID_ELEMENT_MOVEUP, CStructure::ID_TYPE_MOVEUP, true},
      {"structure.move_element_type_down", kDialog, CDlgDTD::ID_ELEMENT_MOVEDOWN, CStructure::ID_TYPE_MOVEDOWN, true},
      {"structure.sort_element_types", kDialog, CDlgDTD::ID_ELEMENTS_SORT, CStructure::ID_TYPES_SORT, true},
      {"structure.copy_element_types", kDialog, CDlgDTD::ID_COPY, CStructure::ID_TYPES_COPY, false},
      {"structure.copy_element_types_full", kDialog, CDlgDTD::ID_COPY_FULL, CStructure::ID_TYPES_COPY_FULL, false},
      {"structure.new_element_type_id", kMenu, 0, CStructure::ID_MENU_NEW_TYPE_ID, true},
      {"structure.set_element_type_id", kMenu, 0, CStructure::ID_MENU_SET_TYPE_ID, true},
      {"structure.add_child", kPage, CStructure::ID_CHILD_ADD, CStructure::ID_CHILD_ADD, true},
      {"structure.remove_child", kPage, CStructure::ID_CHILD_REMOVE, CStructure::ID_CHILD_REMOVE, true},
      {"structure.move_child_up", kPage, CStructure::ID_CHILD_MOVEUP, CStructure::ID_CHILD_MOVEUP, true},
      {"structure.move_child_down", kPage, CStructure::ID_CHILD_MOVEDOWN, CStructure::ID_CHILD_MOVEDOWN, true},
      {"structure.sync_output_order", kMenu, 0, CStructure::ID_MENU_SYNC_ORDER, true},
      {"structure.sync_output_order_all", kMenu, 0, CStructure::ID_MENU_SYNC_ORDER_ALL, true},
      {"structure.copy_children", kMenu, 0, CStructure::ID_MENU_COPY_CHILDREN, false},
      {"structure.remove_duplicate_children", kMenu, 0, CStructure::ID_MENU_REMOVE_DUPLICATES, true},
      {"structure.add_attribute", kPage, CStructure::ID_ATTR_ADD, CStructure::ID_ATTR_ADD, true},
      {"structure.delete_attribute", kPage, CStructure::ID_ATTR_DELETE, CStructure::ID_ATTR_DELETE, true},
      {"structure.rename_attribute", kPage, CStructure::ID_ATTR_RENAME, CStructure::ID_ATTR_RENAME, true},
      {"structure.move_attribute_up", kPage, CStructure::ID_ATTR_MOVEUP, CStructure::ID_ATTR_MOVEUP, true},
      {"structure.move_attribute_down", kPage, CStructure::ID_ATTR_MOVEDOWN, CStructure::ID_ATTR_MOVEDOWN, true},
      {"structure.attach_list", kPage, CStructure::ID_ATTR_LIST, CStructure::ID_ATTR_LIST, true},
      {"structure.detach_list", kPage, CStructure::ID_ATTR_UNLIST, CStructure::ID_ATTR_UNLIST, true},
      {"structure.copy_attributes", kMenu, 0, CStructure::ID_MENU_COPY_ATTRIBUTES, false},
      {"structure.toggle_attribute_read_only", kMenu, 0, CStructure::ID_MENU_TOGGLE_READONLY, true},
      {"structure.clear_attribute_flags", kMenu, 0, CStructure::ID_MENU_CLEAR_FLAGS, true},
      {"structure.toggle_attribute_nof1", kMenu, 0, CStructure::ID_MENU_TOGGLE_NOF1, true},
      {"structure.new_attribute_id", kMenu, 0, CStructure::ID_MENU_NEW_ATTR_ID, true},
      {"structure.set_attribute_id", kMenu, 0, CStructure::ID_MENU_SET_ATTR_ID_FIRST, true},
  };
  {
    CDlgDTD dlg(frame, doc, wxSize(1000, 700), CDlgDTD::MODE_STRUCTURE, nullptr, nullptr);
    CStructure* page = dlg.GetStructure();
    ASSERT_NE(page, nullptr);
    // Dialog and page each turn their numbers into window ids with their own Id, so the right one
    // must be picked along with the window. Callers leave out kMenu rows first, as those have no
    // button.
    auto control = [&](teWhere where, int button) -> wxWindow* {
      return where == kDialog ? dlg.FindWindow(CDlgDTD::Id(button)) : page->FindWindow(CStructure::Id(button));
    };
    // Sends the button's event straight to its handler, as a click would, but without looking
    // whether the button is enabled; the callers check that on their own. The event object is set
    // to the button, as it would be for a real click.
    auto click = [&](const char* name) {
      for (const auto& c : commands)
        if (std::string(c.command) == name) {
          wxWindow* w = control(c.where, c.button);
          ASSERT_NE(w, nullptr) << name;
          wxCommandEvent e(wxEVT_BUTTON, w->GetId());
          e.SetEventObject(w);
          w->GetEventHandler()->ProcessEvent(e);
        }
    };
    // The menu item a list's menu shows for the command, and its choice.
    auto item = [&](int offset, int extra = 0) {
      // A fresh menu for each call, since an item gets its state when it is appended. The result
      // is a pair: whether the item is in the menu, and whether it is enabled. An unknown command
      // or an item not found gives false for both instead of a crash.
      wxMenu menu;
      page->AppendCommand(menu, offset, extra);
      const tsCommand* command = registry.Find(CStructure::CommandName(offset));
      wxMenuItem* shown = command ? menu.FindItem(command->id + extra) : nullptr;
      return std::make_pair(shown != nullptr, shown && shown->IsEnabled());
    };
    // Sends the menu event whether or not the item would be enabled. That makes it possible to
    // choose a greyed item below and see the command itself refuse, and not only the menu.
    auto choose = [&](const char* name, int extra = 0) {
      const tsCommand* command = registry.Find(name);
      ASSERT_NE(command, nullptr) << name;
      wxCommandEvent e(wxEVT_MENU, command->id + extra);
      page->GetEventHandler()->ProcessEvent(e);
    };
    // Each declared once with its texts, each button as its command's rule says.
    auto checkButtons = [&](const char* when) {
      // Buttons and menu items are compared with the rule and not with fixed values, so this finds
      // a control that lags behind but not a rule that is wrong; the single expectations after the
      // calls fix the values that matter. The text passed in tells in a failure which state was
      // being checked.
      tcCommandRegistry::tcTargetScope on(registry, page);
      for (const auto& c : commands) {
        const tsCommand* command = registry.Find(c.command);
        ASSERT_NE(command, nullptr) << c.command;
        if (c.where != kMenu) EXPECT_EQ(control(c.where, c.button)->IsEnabled(), registry.Enabled(*command)) << c.command << when;
        EXPECT_EQ(item(c.offset).second, registry.Enabled(*command)) << c.command << when;
      }
    };
    for (const auto& c : commands) {
      const tsCommand* command = registry.Find(c.command);
      ASSERT_NE(command, nullptr) << c.command;
      const std::wstring help = tCommandHelp(*command);
      EXPECT_FALSE(tCommandLabel(*command).empty()) << c.command;
      EXPECT_FALSE(help.empty()) << c.command << " has no help";
      EXPECT_EQ(help.find(L"DTD_"), std::wstring::npos) << c.command << ": " << help;
    }
    checkButtons(" (nothing selected)");
    EXPECT_TRUE(control(kDialog, CDlgDTD::ID_ELEMENT_ADD)->IsEnabled());
    EXPECT_FALSE(control(kDialog, CDlgDTD::ID_ELEMENT_RENAME)->IsEnabled()) << "no type selected";
    EXPECT_FALSE(control(kPage, CStructure::ID_ATTR_ADD)->IsEnabled()) << "no type selected";

    // The dialog's Add: the new type, selected; the page's Add: its attribute.
    services->messages->textAnswer.reset(new std::wstring(L"Gloss"));
    // One prompt, answered with Gloss. The new type must end up selected, as the attribute added
    // next goes to the selected type.
    click("structure.add_element_type");
    tcElement* gloss = dtd->FindElementByName(L"Gloss");
    ASSERT_NE(gloss, nullptr);
    ASSERT_EQ(dlg.GetSelectedElement(), gloss);
    checkButtons(" (the new type)");
    EXPECT_TRUE(control(kDialog, CDlgDTD::ID_ELEMENT_RENAME)->IsEnabled());
    EXPECT_TRUE(control(kPage, CStructure::ID_ATTR_ADD)->IsEnabled());
    // The first value says that the item is in the menu, the second that it is grey: with nothing
    // to copy it stays visible instead of being left out.
    EXPECT_EQ(item(CStructure::ID_MENU_COPY_ATTRIBUTES), std::make_pair(true, false)) << "no attribute to copy";
    services->messages->textAnswer.reset(new std::wstring(L"Domain"));
    click("structure.add_attribute");
    ASSERT_NE(gloss->FindAttributeByName(L"Domain"), nullptr);
    ASSERT_EQ(page->Attributes().GetAttrRow(), 0);
    checkButtons(" (its attribute)");
    // A menu item chosen: the attribute list copied; a run by name: the same.
    ASSERT_TRUE(item(CStructure::ID_MENU_COPY_ATTRIBUTES).second);
    // Emptied before each of the two copies; otherwise the text of the first would still be there
    // and make the second look done.
    services->clipboard->text.clear();
    choose("structure.copy_attributes");
    EXPECT_NE(services->clipboard->text.find(L"Domain"), std::wstring::npos) << services->clipboard->text;
    services->clipboard->text.clear();
    {
      tcCommandRegistry::tcTargetScope on(registry, page);
      EXPECT_EQ(registry.Run("structure.copy_attributes"), teCommandRun::Ran);
    }
    EXPECT_NE(services->clipboard->text.find(L"Domain"), std::wstring::npos);
    // The page's Add of a child: Gloss allowed under the entry.
    tcElement* entryType = dtd->GetElementByID(4);
    // Two selections make the command possible: the entry as the type that gets the child, then
    // Gloss in the list of types to add. Both lists are addressed by the type's index in the DTD.
    dlg.SelectElementRow(dtd->GetElementIndex(entryType));
    page->Children().SelectTypeRow(dtd->GetElementIndex(gloss));
    checkButtons(" (the entry, Gloss to add)");
    click("structure.add_child");
    // FindChildByID gives a position, so 0 is a hit as well and only a negative number means that
    // the child isn't there.
    EXPECT_GE(entryType->FindChildByID(gloss->GetID()), 0);
    // Not on the main window: the rules look for the page.
    EXPECT_FALSE(registry.Enabled(*registry.Find("structure.add_child")));

    // Without the structure right: every command that changes the
    // structure greyed at once, the value fields with them, the copies stay;
    // a run by name and a menu item chosen anyway are refused, the user told.
    dlg.SelectElementRow(dtd->GetElementIndex(gloss));
    // Gloss and its attribute are in place, so the attribute commands have something to act on and
    // lack nothing but the right.
    SetStructureRight(doc, false);
    ASSERT_FALSE(tCanEditDTD(doc));
    checkButtons(" (without the right)");
    // Complements the comparison with the rules just made: that would also pass if rule and button
    // were both still enabled, so here each changing command must be grey on both its button and
    // its menu item.
    for (const auto& c : commands) {
      if (c.changes) {
        if (c.where != kMenu) EXPECT_FALSE(control(c.where, c.button)->IsEnabled()) << c.command << " stayed enabled";
        const std::pair<bool, bool> shown = item(c.offset);
        EXPECT_FALSE(shown.second) << c.command << "'s menu item stayed enabled";
      }
    }
    EXPECT_TRUE(control(kDialog, CDlgDTD::ID_COPY)->IsEnabled());
    EXPECT_TRUE(item(CStructure::ID_MENU_COPY_ATTRIBUTES).second);
    // The value fields are no commands and so not in the table; they change the structure as well
    // and must follow the right by themselves.
    for (int field : {CStructure::ID_ATTR_DATATYPE, CStructure::ID_ATTR_DEFTYPE, CStructure::ID_ATTR_DEFAULT,
                      CStructure::ID_ATTR_DIRECTION, CStructure::ID_PCDATA, CStructure::ID_ELEM_DIRECTION})
      EXPECT_FALSE(page->FindWindow(CStructure::Id(field))->IsEnabled()) << field << " stayed enabled without the right";
    services->messages->shown.clear();
    services->messages->textAnswer.reset(new std::wstring(L"Not stored"));
    {
      // A run by name and a menu choice are the two ways past a greyed button. The first shows its
      // refusal in the result, the second has no result to look at, so it is seen by the unchanged
      // flag and by the second message.
      tcCommandRegistry::tcTargetScope on(registry, page);
      EXPECT_EQ(registry.Run("structure.add_attribute"), teCommandRun::Refused);
    }
    services->messages->answer = wxYES;
    choose("structure.toggle_attribute_read_only");
    EXPECT_EQ(gloss->FindAttributeByName(L"Not stored"), nullptr);
    EXPECT_FALSE(gloss->FindAttributeByName(L"Domain")->HasFlag(ATTRFLAG_READONLY));
    ASSERT_EQ(services->messages->shown.size(), 2u);
    EXPECT_EQ(services->messages->shown[0].text, tPrivilegeRefusalText(PRIV_STRUCTURE));

    SetStructureRight(doc, true);
    // The page must come back to the same agreement of rules and controls with no new selection:
    // the attribute is still the current one, as its Delete shows.
    checkButtons(" (the right given back)");
    EXPECT_TRUE(control(kPage, CStructure::ID_ATTR_DELETE)->IsEnabled());
    EXPECT_TRUE(page->FindWindow(CStructure::Id(CStructure::ID_ATTR_DATATYPE))->IsEnabled());
    // The read-only flag's item, chosen with the right.
    choose("structure.toggle_attribute_read_only");
    // The same choice that left the flag alone without the right now sets it, so the refusal
    // before came from the right and not from a menu event that reached nothing.
    EXPECT_TRUE(gloss->FindAttributeByName(L"Domain")->HasFlag(ATTRFLAG_READONLY));
  }
  // Goes over the whole table, so the commands that have only a menu item and no button must be
  // withdrawn with the dialog too.
  for (const auto& c : commands)
    EXPECT_EQ(registry.Find(c.command), nullptr) << c.command << " outlived the dialog";
  doc->ClearDirty();
  services->messages->answer = wxNO;
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

}  // namespace
