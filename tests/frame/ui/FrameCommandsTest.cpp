// The main window's Edit, Entry, Format, View, Tools and Window commands on
// a real window with the sample termbase: what each command reaches, the
// tool windows, and dropped files.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/CommandRouting.h"
#include "app/Controller.h"
#include "app/DocController.h"
#include "app/ControllerCommands.h"
#include "app/main/IORegistration.h"
#include "app/LaunchInterfaces.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/Privileges.h"
#include "app/ZVWindowList.h"
#include "common/DocumentHelpers.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/settings/Config.h"
#include "common/CommandIds.h"
#include "common/FileTargets.h"
#include "support/EventCount.h"
#include "common/CommandRegistry.h"
#include "common/Reporters.h"
#include "editing/ui/AttrPanes.h"
#include "frame/AppServices.h"
#include "frame/FrameCommandTable.h"
#include "frame/MenuPlan.h"
#include "frame/SampleTermbase.h"
#include "frame/ui/DocumentProperties.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameDialogs.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/WindowPosition.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"
#include "section/ui/SampleInMainWindow.h"
#include "support/ScopedTranslation.h"
#include "support/UserAtWork.h"
#include "support/FrameDialogsDouble.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/props/Properties.h"
#include "support/ServiceDoubles.h"
#include "support/ProgramState.h"

using namespace frameid;

namespace {



// The main windows' commands (the first main window declared them).
std::vector<const tsCommand*> MainWindowCommands() {
  std::vector<const tsCommand*> own;
  for (const tsCommand* c : tCommands().Commands())
    if (c->owner == tMainWindowCommandsOwner()) own.push_back(c);
  return own;
}

int g_previewEvents = 0;
void CountPreviewEvent(tcEvent*, void*, void*, void*) { ++g_previewEvents; }

class FrameCommandsTest : public ::testing::Test {
 protected:
  // The main window starts without a document; OpenSample opens the sample.
  void SetUp() override {
    m_env.reset(new tsSampleInMainWindow);
    frame = m_env->frame;
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    sample = m_env->dir.wpath() + L"/Sample.nomyra";
    tInterfaceOptions().BackupFolder = m_env->dir.wpath() + L"/Backups";
    tsCollectedWarnings::StartCollecting();
  }
  void TearDown() override {
    tApp()->SetNoUserInteraction(true);
    if (tApp()->GetCurrentDoc()) tApp()->GetCurrentDoc()->ClearDirty();
    tsCollectedWarnings::StopCollecting();
    m_env.reset();
  }
  void Command(int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(e);
  }
  CSection* Section() { return dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()); }
  void OpenSample() {
    frame->Documents().OpenDocument(sample, true, true);
    ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
    ASSERT_NE(Section(), nullptr);
    ASSERT_GT(Section()->Model().List().NumRows(), 2);
  }
  std::wstring WriteScript(const std::wstring& name, const std::wstring& marker) {
    const std::wstring path = m_env->dir.wpath() + L"/" + name;
    std::ofstream out(tToUTF8(path));
    out << "local f = io.open('" << tToUTF8(marker) << "', 'w') f:write('ran') f:close()\n"
        << "function main() return 'done' end\n";
    return path;
  }

  tcServiceDoubles services;  // the user's answers and file choices
  std::unique_ptr<tsSampleInMainWindow> m_env;
  CFrameWindow* frame = nullptr;
  std::wstring sample;
  tsProgramStateForTest m_state;  // fresh options and the rest for each test
};

}  // namespace

// Every command of the main window in the registry has a handler, is found
// by each of its ids and by its name, and no other command claims its ids.
TEST_F(FrameCommandsTest, EveryCommandHasItsHandlerAndItsIdsAndNameFindIt) {
  const std::vector<const tsCommand*> commands = MainWindowCommands();
  ASSERT_FALSE(commands.empty());
  std::set<std::string> names;
  for (const tsCommand* c : commands) {
    SCOPED_TRACE(c->name);
    EXPECT_TRUE(c->HasHandler());
    EXPECT_TRUE(names.insert(c->name).second);
    EXPECT_EQ(c, tCommands().Find(c->name));
    for (int id = c->id; id < c->id + c->count; ++id) EXPECT_EQ(c, tCommands().Find(id)) << id;
    EXPECT_NE(c, tCommands().Find(c->id + c->count)) << "past the block";
  }
  // The display options, the tag commands and the window's own ids are all
  // there.
  for (int id : {kFormatClickToSelect, kEditTagAllSections, kEditTagCurrentSection + 4, kViewStatusBar, kWindowNext,
                 kFileSave, kToolsWordCount, kUICommand, kRecentLast, kToolsPluginLast, kDatabaseErrorCheck})
    EXPECT_NE(nullptr, tCommands().Find(id)) << id;
}

// Every command that needs the section window or its entry is greyed
// without it; the entry commands wait for the entry.
TEST_F(FrameCommandsTest, CommandsNeedTheSectionWindowOrItsEntry) {
  tsCommandState noWindow;
  noWindow.document = true;
  noWindow.rights = ~0u;
  tsCommandState window = noWindow;
  window.sectionWindow = true;
  tsCommandState entry = window;
  entry.entry = true;
  int checked = 0;
  for (const tsCommand* c : MainWindowCommands()) {
    if (c->need != teCommandNeed::SectionWindow && c->need != teCommandNeed::Entry) continue;
    ++checked;
    EXPECT_FALSE(tcCommandRegistry::NeedsMet(*c, noWindow)) << c->name;
    EXPECT_EQ(c->need == teCommandNeed::SectionWindow, tcCommandRegistry::NeedsMet(*c, window)) << c->name;
    EXPECT_TRUE(tcCommandRegistry::NeedsMet(*c, entry)) << c->name;
  }
  EXPECT_GT(checked, 0);
  const struct {
    int id;
    bool withWindow;
  } cases[] = {{kEntryFirst, true}, {kEntryNew, true}, {kEditCopyLemmaSign, false}, {kEditRestore, false}};
  for (const auto& c : cases) {
    const tsCommand* command = tCommands().Find(c.id);
    ASSERT_NE(nullptr, command) << c.id;
    EXPECT_EQ(c.withWindow, tcCommandRegistry::NeedsMet(*command, window)) << command->name;
  }
}

TEST_F(FrameCommandsTest, EntryCommandsWithoutADocumentDoNothing) {
  for (int id : {kEntryNew, kEntryDelete, kEditTag, kEditCopyLemmaSign, kEntryDeleteTagged, kEditFind,
                 kFormatToggleStyleSet, kToolsAdministration, kEditTagCommandLast})
    Command(id);
  EXPECT_EQ(nullptr, tApp()->GetCurrentDoc());
  EXPECT_EQ(0, tGetNumZVWindows());
  EXPECT_EQ(nullptr, frame->ToolWindows().GetFindDialog());
  EXPECT_EQ(nullptr, frame->ToolWindows().GetAdminDialog());
}

TEST_F(FrameCommandsTest, OptionsDialogAndOptionTogglesReachTheirTargets) {
  tsFrameDialogsDoubleScope frameDialogs;
  Command(kPreferences);
  EXPECT_EQ(1, frameDialogs.dialogs->optionsShown);
  EXPECT_EQ(tFrameWindow(), frameDialogs.dialogs->optionsParent);
  EXPECT_EQ(nullptr, frameDialogs.dialogs->optionsDocument);

  g_previewEvents = 0;
  Evt_PreviewOptionChanged.AddHandler(this, &CountPreviewEvent);
  const bool before = tInterfaceOptions().ClickToSelect;
  Command(kFormatClickToSelect);
  EXPECT_NE(before, tInterfaceOptions().ClickToSelect);
  EXPECT_EQ(tInterfaceOptions().ClickToSelect, frame->GetMenuBar()->IsChecked(kFormatClickToSelect));
  EXPECT_EQ(1, g_previewEvents);

  // Zoom: a step shows its percentage; at the limit the level stays and is
  // shown again, and the preview is not told.
  tApp()->Switches().nZoom = tApp()->Switches().nZoomMax - 1;
  Command(kViewZoomIn);
  const wxString atLimit = wxString::Format("%d%%", 100 + 10 * tApp()->Switches().nZoomMax);
  EXPECT_EQ(atLimit, frame->GetStatusBar()->GetStatusText(0));
  frame->GetStatusBar()->SetStatusText("", 0);
  Command(kViewZoomIn);
  EXPECT_EQ(tApp()->Switches().nZoomMax, tApp()->Switches().nZoom);
  EXPECT_EQ(atLimit, frame->GetStatusBar()->GetStatusText(0));
  EXPECT_EQ(2, g_previewEvents);
  Evt_PreviewOptionChanged.RemoveHandler(this);
  tApp()->Switches().nZoom = tApp()->Switches().nZoomDefault;

  // The HTML engine is stored for the next start and checked alone.
  Command(kViewHtmlWX);
  long engine = -1;
  EXPECT_TRUE(tApp()->Settings()->Read("/WebLayoutEngine/SelectedBrowserComponent", &engine));
  EXPECT_EQ(0, engine);
  EXPECT_TRUE(frame->GetMenuBar()->IsChecked(kViewHtmlWX));
  EXPECT_FALSE(frame->GetMenuBar()->IsChecked(kViewHtmlWebView));

  const bool spell = tApp()->Switches().bSpellCheckEnabled;
  Command(kToolsSpellCheck);
  EXPECT_NE(spell, tApp()->Switches().bSpellCheckEnabled);
  tApp()->Switches().bSpellCheckEnabled = spell;
}

TEST_F(FrameCommandsTest, TagCommandsAndDeletingTaggedEntriesGoThroughTheController) {
  OpenSample();
  CSection* s = Section();
  const int entries = s->Model().List().NumRows();
  // Tag all in every section (the first command of the tag block).
  Command(kEditTagAllSections);
  EXPECT_EQ(static_cast<size_t>(entries), s->Tags().GetNumTagged());
  Command(kEditTagAllSections + 2);  // clear
  EXPECT_EQ(0u, s->Tags().GetNumTagged());

  // The tag toggle works on the window's current entry.
  s->Model().Selection().SelectRow(1, true);
  ASSERT_NE(nullptr, s->Model().Selection().NodeForCommands());
  Command(kEditTag);
  EXPECT_EQ(1u, s->Tags().GetNumTagged());
  Command(kEditTag);
  EXPECT_EQ(0u, s->Tags().GetNumTagged());
  Command(kEditTag);

  // Deleting the tagged entries asks first; answered No, nothing goes.
  ASSERT_EQ(1u, s->Tags().GetNumTagged());
  ASSERT_TRUE(tCanDeleteEntries(tApp()->GetCurrentDoc()));
  tApp()->SetNoUserInteraction(false);
  services.messages->answer = wxNO;
  Command(kEntryDeleteTagged);
  tApp()->SetNoUserInteraction(true);
  ASSERT_EQ(1u, services.messages->asked.size());
  EXPECT_EQ(g_LocEngine.FindTranslation("GENERIC_CONFIRM_DANGEROUS"), services.messages->asked[0].text);
  EXPECT_EQ(entries, s->Model().List().NumRows());
}

TEST_F(FrameCommandsTest, DroppedScriptRunsOnlyAfterTheUserSaysYes) {
  const std::wstring marker = m_env->dir.wpath() + L"/ran.txt";
  const std::wstring script = WriteScript(L"Drop.LUA", marker);
  const auto& asked = services.messages->asked;
  services.messages->answer = wxNO;

  // Without user interaction there is nobody to ask: it never runs.
  frame->HandleDroppedFiles({script});
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(wxFileExists(wxString(marker)));

  tApp()->SetNoUserInteraction(false);
  frame->HandleDroppedFiles({script, sample});
  ASSERT_EQ(1u, asked.size());
  EXPECT_NE(std::wstring::npos, asked[0].text.find(L"\n\n" + script));
  EXPECT_FALSE(wxFileExists(wxString(marker)));
  EXPECT_EQ(nullptr, tApp()->GetCurrentDoc());  // the second file is not opened

  services.messages->answer = wxYES;
  frame->HandleDroppedFiles({script});
  tApp()->SetNoUserInteraction(true);
  EXPECT_TRUE(wxFileExists(wxString(marker)));
  ASSERT_FALSE(tsCollectedWarnings::Warnings().empty());
  EXPECT_EQ(L"Script returned: done", tsCollectedWarnings::Warnings().back());

  // Any other file opens as a document.
  frame->HandleDroppedFiles({sample, script});
  EXPECT_NE(nullptr, tApp()->GetCurrentDoc());
}

TEST_F(FrameCommandsTest, ToolWindowsExistOnceAndFollowTheirCommands) {
  OpenSample();
  Command(kEditFind);
  wxWindow* find = frame->ToolWindows().GetFindDialog();
  ASSERT_NE(nullptr, find);
  EXPECT_TRUE(find->IsShown());
  Command(kEditReplace);  // replaces the find window
  EXPECT_NE(nullptr, frame->ToolWindows().GetFindDialog());
  EXPECT_NE(find, frame->ToolWindows().GetFindDialog());

  Command(kToolsAdministration);
  wxWindow* admin = frame->ToolWindows().GetAdminDialog();
  ASSERT_NE(nullptr, admin);
  Command(kToolsAdministration);
  EXPECT_EQ(admin, frame->ToolWindows().GetAdminDialog());
  Command(kEditFind);  // closes the administration window
  EXPECT_EQ(nullptr, frame->ToolWindows().GetAdminDialog());

  Command(kFileMultiDocument);
  wxWindow* multi = frame->ToolWindows().GetMultiDocumentManager();
  ASSERT_NE(nullptr, multi);
  frame->OpenMultiDocumentManager(1);
  EXPECT_EQ(multi, frame->ToolWindows().GetMultiDocumentManager());

  // The Tools menu's word-processor integration: its window lives exactly
  // while the integration is on, and the item is checked by it.
  wxMenuItem* integration = frame->GetMenuBar()->FindItem(kToolsWordIntegration);
  ASSERT_NE(nullptr, integration);
  ASSERT_EQ(nullptr, frame->ToolWindows().GetWordWindow());
  Command(kToolsWordIntegration);
  ASSERT_NE(nullptr, frame->ToolWindows().GetWordWindow());
  frame->Menus().UpdateMenuStates();
  EXPECT_TRUE(integration->IsChecked());
  EXPECT_TRUE(tOptions()->GetBool(L"/MSWordIntegration", L"EnableWordIntegration", false));
  // The window manager's close leaves it; the command ends it.
  frame->ToolWindows().GetWordWindow()->Close();
  EXPECT_NE(nullptr, frame->ToolWindows().GetWordWindow());
  Command(kToolsWordIntegration);
  EXPECT_EQ(nullptr, frame->ToolWindows().GetWordWindow());
  EXPECT_FALSE(tOptions()->GetBool(L"/MSWordIntegration", L"EnableWordIntegration", true));

  // Closing the document closes the document-bound windows.
  frame->ToolWindows().CloseOpenDialogs();
  EXPECT_EQ(nullptr, frame->ToolWindows().GetFindDialog());
  EXPECT_EQ(nullptr, frame->ToolWindows().GetMultiDocumentManager());
}

TEST_F(FrameCommandsTest, SectionWindowsAreRecreatedAndTheLinkedViewFlips) {
  OpenSample();
  frame->RecreateSectionWindows();
  ASSERT_EQ(1, tGetNumZVWindows());
  EXPECT_NE(nullptr, Section());
  EXPECT_NE(nullptr, tApp()->GetCurrentDoc());
  // The linked view flips the program-wide switch and the menu check.
  const bool linked = tApp()->Switches().bLinkedViewMode;
  Command(kViewToggleLinkedView);
  EXPECT_NE(linked, tApp()->Switches().bLinkedViewMode);
  Command(kViewToggleLinkedView);
  EXPECT_EQ(linked, tApp()->Switches().bLinkedViewMode);
}

TEST_F(FrameCommandsTest, ColourSchemesAreSavedAndLoadedOnlyAfterConfirmation) {
  OpenSample();
  const std::wstring file = m_env->dir.wpath() + L"/Colours.txt";
  tcQueuedFileChoosers& files = *services.files;
  files.answerWith = [&](const std::wstring&, const std::wstring&) { return file; };
  Command(kFormatSaveColourScheme);
  EXPECT_TRUE(wxFileExists(wxString(file)));
  ASSERT_EQ(1u, files.wildcards.size());
  EXPECT_NE(std::wstring::npos, files.wildcards[0].find(L"*.txt"));
  // A name that is a folder: the user is told which and why.
  const std::wstring folder = m_env->dir.wpath() + L"/Schemes";
  ASSERT_TRUE(wxMkdir(wxString(folder)));
  files.answerWith = [&](const std::wstring&, const std::wstring&) { return folder; };
  services.messages->shown.clear();
  Command(kFormatSaveColourScheme);
  ASSERT_EQ(1u, services.messages->shown.size());
  EXPECT_EQ(tCouldNotSaveText(folder, L"The name " + folder +
                                          L" is a folder, not a file."),
            services.messages->shown[0].text);
  files.answerWith = [&](const std::wstring&, const std::wstring&) { return file; };

  services.messages->answer = wxNO;
  Command(kFormatLoadColourScheme);
  EXPECT_EQ(2u, files.titles.size());  // not asked for a file
  services.messages->answer = wxYES;
  Command(kFormatLoadColourScheme);
  EXPECT_EQ(3u, files.titles.size());
}

// Evt_StylesChanged hands its handlers the document alone, whichever part
// of the program triggers it: the window's next-style-set command and its
// colour scheme's load, the document controller's style-set link, and the
// core's notice of a changed style.
TEST_F(FrameCommandsTest, EveryStylesChangedHandsTheDocumentAlone) {
  OpenSample();
  tcDocument* doc = tApp()->GetCurrentDoc();
  if (doc->GetNumStyleSets() < 2) doc->AddStyleSet(tCloneStyleSet(doc->GetStyleSet(0), L"Second"));
  const std::wstring file = m_env->dir.wpath() + L"/Colours.txt";
  services.files->answerWith = [&](const std::wstring&, const std::wstring&) { return file; };
  Command(kFormatSaveColourScheme);
  services.messages->answer = wxYES;
  const auto link = [&] {
    const int next = (doc->GetCurrentStyleSet() + 1) % doc->GetNumStyleSets();
    tController()->GetDocController(doc)->DoDocCommand(DOCCMD_SET_STYLESET, {tcVariant(next)});
  };
  ExpectEachTriggerHands(Evt_StylesChanged,
                         {{"the next style set", [&] { Command(kFormatToggleStyleSet); }},
                          {"the colour scheme's load", [&] { Command(kFormatLoadColourScheme); }},
                          {"the style-set link", link},
                          {"a changed style", [&] { tStyleChanged(doc, doc->GetCurrentStyles()->GetStyle(0), true); }}},
                         doc, nullptr);
}

TEST_F(FrameCommandsTest, DialogPositionsAreReadRepairedAndWritten) {
  wxDialog dialog(frame, wxID_ANY, "Placed", wxPoint(-5, 200), wxSize(300, 200));
  tFixWindowPosition(&dialog);
  EXPECT_EQ(wxPoint(1, 200), dialog.GetPosition());
  dialog.Move(30, 40);
  tFixWindowPosition(&dialog);
  EXPECT_EQ(wxPoint(30, 40), dialog.GetPosition());

  tApp()->Settings()->SetPath("/Find/WindowSize");
  tWriteWindowPosition(tApp()->Settings(), &dialog);
  int x = 0, y = 0, w = 0, h = 0;
  tReadWindowPosition(frame, tApp()->Settings(), x, y, w, h, 460, 400);
  tApp()->Settings()->SetPath("/");
  EXPECT_EQ(30, x);
  EXPECT_EQ(40, y);
  EXPECT_EQ(dialog.GetSize().GetWidth() >= 230 ? dialog.GetSize().GetWidth() : 230, w);

  // Nothing stored: the default size centred on the main window.
  tApp()->Settings()->SetPath("/Nothing/Here");
  tReadWindowPosition(frame, tApp()->Settings(), x, y, w, h, 460, 400);
  tApp()->Settings()->SetPath("/");
  const wxRect r = frame->GetScreenRect();
  EXPECT_EQ(460, w);
  EXPECT_EQ(400, h);
  EXPECT_EQ(r.x + r.width / 2 - 230, x);
}

TEST_F(FrameCommandsTest, StatisticsReachEverySectionWindowOnlyWithADocument) {
  frame->ToolWindows().ShowStatistics(nullptr, true);  // no document: nothing
  frame->ToolWindows().ErrorCheck(nullptr);
  OpenSample();
  const std::string before = Section()->Preview().GetPreviewPage();
  frame->ToolWindows().ShowStatistics(tApp()->GetCurrentDoc(), false);
  EXPECT_NE(before, Section()->Preview().GetPreviewPage());
  EXPECT_FALSE(Section()->Preview().GetPreviewPage().empty());
  frame->ToolWindows().ErrorCheck(tApp()->GetCurrentDoc());
  EXPECT_NE(nullptr, tApp()->GetCurrentDoc());
}

TEST_F(FrameCommandsTest, TreeViewCommandsReachTheSectionWindows) {
  OpenSample();
  CSection* s = Section();
  const bool hadTree = s->Tree().IsShown();
  Command(kViewToggleTree);
  EXPECT_NE(hadTree, s->Tree().IsShown());
  if (s->Tree().IsShown()) Command(kViewToggleTree);
  ASSERT_FALSE(s->Tree().IsShown());
  // View > Tree view shows the window's tree.
  Command(kViewTreeView);
  EXPECT_TRUE(s->Tree().IsShown());
}

// The F1 pane's "incomplete" box is Entry > Toggle incomplete: ticked, the
// selected entry's flag flips as the command flips it, and the box shows
// the flag; for a reader, who may not edit entries, the box is greyed as
// the command is, and a tick that comes anyway (the stress tester's) is the
// command refused and the reader told why: the flag stays and the box
// shows it.
TEST_F(FrameCommandsTest, TheIncompleteBoxRunsTheEntrysCommand) {
  OpenSample();
  CSection* s = Section();
  Command(kEntryFirst);
  tcEntry* entry = s->Model().Selection().SelectedEntry();
  ASSERT_NE(entry, nullptr);
  s->Refreshes().DoIdleWork();
  wxCheckBox* box = dynamic_cast<wxCheckBox*>(s->FindWindow(AttrPaneId(ID_F1_INCOMPLETE)));
  ASSERT_NE(box, nullptr);
  auto tick = [&] {
    box->SetValue(!box->GetValue());
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(box->GetValue() ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(e);
  };
  const bool was = entry->IsIncomplete();
  ASSERT_EQ(was, box->GetValue());
  tick();
  EXPECT_EQ(!was, s->Model().Selection().SelectedEntry()->IsIncomplete());
  EXPECT_EQ(!was, box->GetValue());
  tick();
  EXPECT_EQ(was, s->Model().Selection().SelectedEntry()->IsIncomplete());

  const tsUserRole& reader = tReaderEditorStructureEditor()[0];
  tcUserAtWork rita(tApp()->GetCurrentDoc(), reader);
  ASSERT_TRUE(rita.LoggedOn());
  s->Refreshes().DoIdleWork();
  // The panes are made again for her rights: the box too.
  box = dynamic_cast<wxCheckBox*>(s->FindWindow(AttrPaneId(ID_F1_INCOMPLETE)));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->IsEnabled()) << "the box is greyed for a reader";
  const size_t before = services.messages->shown.size();
  tick();
  EXPECT_EQ(was, s->Model().Selection().SelectedEntry()->IsIncomplete()) << "a reader changed the entry";
  EXPECT_EQ(was, box->GetValue()) << "the box shows what is stored";
  ASSERT_EQ(before + 1, services.messages->shown.size()) << "the refused tick did not tell the reader why";
  EXPECT_EQ(0u, services.messages->shown.back().text.find(L"Your user account may not edit entries of this document"))
      << tToUTF8(services.messages->shown.back().text);
  {
    tcCommandRegistry::tcTargetScope on(tCommands(), s);
    EXPECT_EQ(teCommandRun::Refused, tCommands().Run("entry.toggle_incomplete", tsCommandArguments(), true));
  }
}

TEST_F(FrameCommandsTest, EditAndEntryCommandsReachTheSectionWindow) {
  OpenSample();
  CSection* s = Section();
  // Commands the section window lacks are logged as not available.
  testsupport::TempDir logDir;
  const std::wstring logPath = logDir.wpath() + L"/log.txt";
  ASSERT_TRUE(kwLogInit(logPath));
  testsupport::ScopedEnv noShell("NOMYRA_NO_SHELL", "1");
  Command(kEntryFirst);
  ASSERT_NE(s->Model().Selection().SelectedEntry(), nullptr);
  tcEntry* first = s->Model().Selection().SelectedEntry();
  Command(kEntryNext);
  EXPECT_NE(s->Model().Selection().SelectedEntry(), first);
  Command(kEntryPrevious);
  EXPECT_EQ(s->Model().Selection().SelectedEntry(), first);
  Command(kEntryLast);
  EXPECT_EQ(s->Model().Selection().SelectedEntry(), s->Model().List().RowEntry(s->Model().List().NumRows() - 1));
  Command(kEditCopyArticle);
  EXPECT_FALSE(services.clipboard->text.empty());
  const int rows = s->Model().List().NumRows();
  Command(kEntryDuplicate);
  const int withCopy = s->Model().List().NumRows();
  EXPECT_GT(withCopy, rows);
  EXPECT_TRUE(s->Model().Selection().SelectedEntry()->IsIncomplete());
  Command(kEntryToggleIncomplete);
  EXPECT_FALSE(s->Model().Selection().SelectedEntry()->IsIncomplete());
  Command(kEntryNew);  // unattended with no headword: nothing is made
  EXPECT_EQ(s->Model().List().NumRows(), withCopy);
  Command(kEntryWebSearch);
  Command(kEntryImageSearch);
  Command(kEditRestore);  // the native file keeps no stored states
  kwLogDone();
  std::wifstream in(tToUTF8(logPath));
  const std::wstring log((std::istreambuf_iterator<wchar_t>(in)), std::istreambuf_iterator<wchar_t>());
  EXPECT_EQ(log.find(L"is not available"), std::wstring::npos) << log.substr(0, 2000);
  EXPECT_NE(log.find(L"CSection::EntryWebSearch"), std::wstring::npos);
  EXPECT_TRUE(services.messages->shown.empty());
  tApp()->GetCurrentDoc()->ClearDirty();
}

namespace {

// The menu item of a command on the main window's menu bar, or null.
wxMenuItem* MenuItem(CFrameWindow* frame, int id) {
  wxMenuBar* bar = frame->GetMenuBar();
  return bar ? bar->FindItem(id) : nullptr;
}

}  // namespace

// Every row of the command table as the user meets it. While what the
// command needs is missing (here: no document) choosing it does nothing: no
// document, window, dialog, message or clipboard text appears; and when it
// is an item of the main window's menu bar (the others are reached from
// the toolbar, keys or a window's own menu) the item is greyed. With the
// sample open and an entry selected those items are enabled, but for
// commands with a rule of their own, which the items follow.
TEST_F(FrameCommandsTest, CommandsWithoutWhatTheyNeedAreGreyedAndDoNothing) {
  ASSERT_EQ(nullptr, tApp()->GetCurrentDoc());
  frame->Menus().UpdateMenuStates();
  int onTheBar = 0;
  const std::vector<const tsCommand*> commands = MainWindowCommands();
  for (const tsCommand* c : commands) {
    for (int id = c->id; id < c->id + c->count; ++id) {
      SCOPED_TRACE(c->name + " " + std::to_string(id));
      wxMenuItem* item = MenuItem(frame, id);
      if (item) {
        ++onTheBar;
        EXPECT_FALSE(item->GetItemLabelText().empty());
      }
      if (c->need == teCommandNeed::Nothing) continue;
      if (item) EXPECT_FALSE(item->IsEnabled()) << "enabled without a document";
      if (c->count > 1 && !item) continue;
      Command(id);
      EXPECT_EQ(nullptr, tApp()->GetCurrentDoc());
      EXPECT_EQ(0, tGetNumZVWindows());
      EXPECT_EQ(nullptr, frame->ToolWindows().GetFindDialog());
      EXPECT_EQ(nullptr, frame->ToolWindows().GetAdminDialog());
      EXPECT_TRUE(services.messages->shown.empty());
      EXPECT_TRUE(services.messages->asked.empty());
      EXPECT_EQ(0, services.clipboard->sets);
    }
  }
  EXPECT_GT(onTheBar, static_cast<int>(commands.size()) / 2);

  OpenSample();
  Section()->Model().Selection().SelectRow(1, true);
  frame->Menus().UpdateMenuStates();
  for (const tsCommand* c : commands) {
    if (c->need == teCommandNeed::Nothing) continue;
    for (int id = c->id; id < c->id + c->count; ++id) {
      SCOPED_TRACE(c->name + " " + std::to_string(id));
      wxMenuItem* item = MenuItem(frame, id);
      if (!item) continue;
      // A command with a rule of its own shows what the rule says (Restore
      // needs an IO that can restore, the style-set toggle two style sets,
      // the lock a shared document, the current section's tag commands two
      // sections); the others are on.
      if (c->enabled || c->enabledFor)
        EXPECT_EQ(tCommands().Enabled(*c, id), item->IsEnabled());
      else
        EXPECT_TRUE(item->IsEnabled()) << "greyed with the sample open and an entry selected";
    }
  }
}

// Choosing a command reaches its handler exactly when what it needs is
// there: each case is chosen without a document and again with the sample
// open and its second entry selected, and its effect is looked for.
TEST_F(FrameCommandsTest, ChoosingACommandReachesItsHandlerOnlyWithWhatItNeeds) {
  const int zoom = tApp()->Switches().nZoom;
  struct {
    int id;
    std::function<bool()> reached;
  } cases[] = {
      {kEntryLast,
       [this] {
         CSection* s = Section();
         return s && s->Model().Selection().SelectedEntry() == s->Model().List().RowEntry(s->Model().List().NumRows() - 1);
       }},
      {kEditTag, [this] { return Section() && Section()->Tags().GetNumTagged() == 1; }},
      {kEditCopyLemmaSign,
       [this] {
         return Section() && !services.clipboard->text.empty() &&
                services.clipboard->text == Section()->Model().Selection().SelectedEntryTerm();
       }},
      {kToolsAdministration, [this] { return frame->ToolWindows().GetAdminDialog() != nullptr; }},
      {kViewZoomIn, [zoom] { return tApp()->Switches().nZoom == zoom + 1; }},
  };
  for (bool withDocument : {false, true}) {
    for (const auto& c : cases) {
      const tsCommand* command = tCommands().Find(c.id);
      ASSERT_NE(nullptr, command) << c.id;
      SCOPED_TRACE(command->name + (withDocument ? " with the sample" : " without a document"));
      if (withDocument) {
        if (!tApp()->GetCurrentDoc()) OpenSample();
        Section()->Model().Selection().SelectRow(1, true);
      }
      tApp()->Switches().nZoom = zoom;
      services.clipboard->text.clear();
      EXPECT_FALSE(c.reached()) << "before the command";
      Command(c.id);
      EXPECT_EQ(withDocument || command->need == teCommandNeed::Nothing, c.reached());
      if (wxWindow* admin = frame->ToolWindows().GetAdminDialog()) admin->Hide();
      if (withDocument && Section()) {
        Command(kEditTagAllSections + 2);  // clears the tags
        Section()->Model().Selection().SelectRow(1, true);
      }
    }
  }
  tApp()->Switches().nZoom = zoom;
}

// Copy headword on the sample termbase, whose concepts have no headword of
// their own: anna, who sees every term, gets the selected concept's term;
// bob, who may see no term, is told why nothing was copied, and the
// clipboard keeps what it held.
TEST_F(FrameCommandsTest, CopyHeadwordCopiesATermTheUserMaySeeOrSaysWhyNot) {
  OpenSample();
  tcDocument* doc = tApp()->GetCurrentDoc();
  tcUserManager* users = doc->GetUserManager();
  users->SetEnabled(true);
  ASSERT_TRUE(users->AddUser(L"anna", L"pw"));
  tcUser* bob = users->AddUser(L"bob", L"pw");
  ASSERT_TRUE(bob);
  const tcDTD* dtd = doc->GetDTD();
  for (int i = 0; i < dtd->GetNumElements(); ++i)
    if (const tcAttribute* term = dtd->GetElement(i)->FindAttributeByName(L"Term"))
      bob->SetAttrPrivileges(dtd->GetElement(i)->GetID(), term->GetID(), 0);
  struct Case {
    const wchar_t* user;
    bool copies;
  } const cases[] = {{L"anna", true}, {L"bob", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.user));
    users->Logoff();
    ASSERT_TRUE(users->Logon(c.user, L"pw"));
    Section()->Model().Selection().SelectRow(1, true);
    ASSERT_TRUE(Section()->Model().Selection().SelectedEntry());
    services.clipboard->text = L"held before";
    services.messages->shown.clear();
    Command(kEditCopyLemmaSign);
    if (c.copies) {
      EXPECT_NE(L"held before", services.clipboard->text);
      EXPECT_FALSE(services.clipboard->text.empty());
      EXPECT_TRUE(services.messages->shown.empty());
    } else {
      EXPECT_EQ(L"held before", services.clipboard->text);
      ASSERT_EQ(1u, services.messages->shown.size());
      EXPECT_EQ(L"The selected concept has no term you may see: nothing was copied.",
                services.messages->shown[0].text);
    }
  }
  users->Logoff();
  users->SetEnabled(false);
}

// The main window names the commands' context: the open document, the IO
// that keeps it (the one it was opened through), the window's own reporter
// and the program's switches; none once the document is closed. A command is
// handed it as it is when the command runs, and works on what it names.
TEST_F(FrameCommandsTest, TheWindowsCommandsAreHandedTheOpenDocumentAndItsIO) {
  ASSERT_TRUE(tCommands().HasContextSource());
  tsCommandContext none = tCommands().Context();
  EXPECT_EQ(nullptr, none.document);
  EXPECT_EQ(nullptr, none.io);
  EXPECT_EQ(&frame->Documents().Reporter(), none.reporter);
  EXPECT_EQ(&tApp()->Switches(), none.switches);

  OpenSample();
  const tsCommandContext open = tCommands().Context();
  EXPECT_EQ(&frame->Documents().Reporter(), open.reporter);
  EXPECT_EQ(tApp()->GetCurrentDoc(), open.document);
  ASSERT_NE(nullptr, open.io);
  EXPECT_EQ(tApp()->GetCurrentIO(), open.io);
  EXPECT_EQ(sample, open.io->GetDatasource());
  EXPECT_EQ(tApp()->Settings(), open.settings);

  // A command run by name works on the switches of its context.
  const bool linked = tApp()->Switches().bLinkedViewMode;
  EXPECT_EQ(teCommandRun::Ran, tCommands().Run("view.linked_view"));
  EXPECT_NE(linked, tApp()->Switches().bLinkedViewMode);
  EXPECT_EQ(teCommandRun::Ran, tCommands().Run("view.linked_view"));
  EXPECT_EQ(linked, tApp()->Switches().bLinkedViewMode);
  // The section names the copy command hands on are the open document's.
  EXPECT_EQ(teCommandRun::Ran, tCommands().Run("edit.copy_section_names"));
  EXPECT_FALSE(services.clipboard->text.empty());
  // The Options dialog is shown for the context's document.
  {
    tsFrameDialogsDoubleScope frameDialogs;
    EXPECT_EQ(teCommandRun::Ran, tCommands().Run("tools.options"));
    EXPECT_EQ(1, frameDialogs.dialogs->optionsShown);
    EXPECT_EQ(open.document, frameDialogs.dialogs->optionsDocument);
  }

  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  const tsCommandContext closed = tCommands().Context();
  EXPECT_EQ(nullptr, closed.document);
  EXPECT_EQ(nullptr, closed.io);
}

namespace {
class tcCountedAsserts : public tcAssertHandler {
 public:
  tcCountedAsserts() : m_old(tcErrorHandlers::GetAssertHandler()) { tcErrorHandlers::RegisterAssertHandler(this); }
  ~tcCountedAsserts() override { tcErrorHandlers::RegisterAssertHandler(m_old); }
  void HandleAssert(const char*, int, const char*, const wchar_t*) override { ++count; }
  int count = 0;

 private:
  tcAssertHandler* m_old;
};
}  // namespace

// The document part attaches a document's IO after making the document: it
// makes no new document while the open one's IO is still attached (that
// document was never closed), says so, and the open document stays.
TEST_F(FrameCommandsTest, NoNewDocumentIsMadeWhileTheOpenOnesIOIsAttached) {
  OpenSample();
  tcDocument* open = tApp()->GetCurrentDoc();
  const int controllers = tController()->GetNumDocControllers();
  {
    tcCountedAsserts asserts;
    EXPECT_EQ(nullptr, frame->Documents().Create_Doc(L""));
    EXPECT_EQ(1, asserts.count);
  }
  EXPECT_EQ(open, tApp()->GetCurrentDoc());
  EXPECT_EQ(controllers, tController()->GetNumDocControllers());
}

// The Tools menu's linked-mode server whose server does not start did
// nothing it was asked: the user is told, and the log has the line.
TEST_F(FrameCommandsTest, ALinkedModeServerThatDoesNotStartIsToldTheUser) {
  // The launch service of a program whose server cannot start.
  tcScopedService<tiLaunchWindows> noServer{std::make_shared<tiLaunchWindows>()};
  const std::wstring failed = L"Failed to start the Sarvio linked-mode interface server";
  services.messages->shown.clear();
  const size_t before = kwVisibleWarningCount();
  ASSERT_TRUE(tRunToolPluginByName(L"Start Sarvio Linked-Mode server"));
  EXPECT_EQ(services.messages->Texts(), std::vector<std::wstring>{failed});
  const std::vector<std::wstring> logged = kwVisibleWarnings(before);
  EXPECT_NE(std::find(logged.begin(), logged.end(), failed), logged.end());
}

// The Tools menu's section tools answer false when the user declines
// their question, and change nothing; the delete confirmed twice answers
// true and the section is gone.
TEST_F(FrameCommandsTest, ASectionToolWhoseQuestionIsDeclinedAnswersFalse) {
  OpenSample();
  tcDocument* doc = tApp()->GetCurrentDoc();
  // Unattended, the add asks nobody and adds a section: one to delete.
  ASSERT_TRUE(tRunToolPluginByName(L"[Advanced] Add a new section"));
  const int sections = doc->GetNumSections();
  ASSERT_GT(sections, 1);
  const wchar_t* const remove = L"[Advanced] Delete selected section";
  tApp()->SetNoUserInteraction(false);
  const struct {
    const wchar_t* tool;
    std::deque<int> answers;
  } declined[] = {{remove, {wxNO}}, {remove, {wxYES, wxNO}}, {L"[Advanced] Add a new section", {wxNO}}};
  for (const auto& c : declined) {
    services.messages->answers = c.answers;
    services.messages->asked.clear();
    EXPECT_FALSE(tRunToolPluginByName(c.tool)) << tToUTF8(c.tool) << ", answered No after "
                                               << c.answers.size() - 1 << " Yes";
    EXPECT_EQ(services.messages->asked.size(), c.answers.size()) << tToUTF8(c.tool);
    EXPECT_EQ(doc->GetNumSections(), sections) << tToUTF8(c.tool);
  }
  services.messages->answers = {wxYES, wxYES};
  EXPECT_TRUE(tRunToolPluginByName(remove));
  tApp()->SetNoUserInteraction(true);
  EXPECT_EQ(doc->GetNumSections(), sections - 1);
}

// The registry's answer for the built-in tool of that catalogue key, run as
// the Tools menu's row runs it (Unknown: no such tool registered).
teCommandRun RunTool(const char* key) {
  const std::wstring english = g_LocEngine.FindEnglish(key);
  const tsCommand* tools = tCommands().Find("tools.plugin");
  if (!tools || !g_pPluginRegistry) return teCommandRun::Unknown;
  for (int i = 0; const tcPlugin* p = tToolPluginOfAll(*g_pPluginRegistry, i); ++i) {
    const auto it = tToolPluginEnglishNames().find(p->GetHandler());
    if (it != tToolPluginEnglishNames().end() && it->second == english) return tCommands().Run(tools->id + i, true);
  }
  return teCommandRun::Unknown;
}

// A tool whose question is declined or whose form or file chooser is
// cancelled answers not done, through the registry and by name: the
// document stays clean, no entry is marked changed, the structure stays as
// it was and nothing is told the user. A tool that does its work answers
// that it ran.
TEST_F(FrameCommandsTest, AToolDeclinedOrCancelledAnswersNotDone) {
  OpenSample();
  tcDocument* doc = tApp()->GetCurrentDoc();
  tsFrameDialogsDoubleScope dialogs;
  // The form confirmed with these values for its first fields (null: the
  // form cancelled).
  const auto form = [&](std::vector<std::wstring> values) {
    dialogs.dialogs->toolForm = [values](tsToolForm& f) {
      for (size_t i = 0; i < values.size() && i < f.fields.size(); ++i) f.fields[i].value = values[i];
      return true;
    };
  };
  const auto cancel = [&] { dialogs.dialogs->toolForm = [](tsToolForm&) { return false; }; };
  tcElement* english = doc->GetDTD()->FindElementByName(L"English");
  ASSERT_NE(nullptr, english);
  ASSERT_FALSE(english->AllowsPCDATA()) << "the convert case below asks to let it hold text";
  const struct {
    const char* tool;
    const char* why;
    std::function<void()> arrange;
    std::deque<int> answers;  // of the questions asked, in turn
    size_t asked;             // how many questions it asked
    size_t told = 0;          // how many messages it showed
  } cases[] = {
      {"TOOL_IMPORT_JSON_BETA", "the file chooser cancelled", [] {}, {}, 0},
      {"TOOL_IMPORT_JSON_BATCH_EACH_FILE_INTO_NEW_SECTIO", "the file chooser cancelled", [] {}, {}, 0},
      {"TOOL_COPY_FIELD", "the form cancelled", cancel, {}, 0},
      {"TOOL_SPLIT_FIELD", "the form cancelled", cancel, {}, 0},
      {"TOOL_AUTO_SORT_ELEMENTS", "the form cancelled", cancel, {}, 0},
      {"TOOL_AUTO_SORT_ELEMENTS", "its question declined", [&] { form({L"English", L"Term"}); }, {wxNO}, 1},
      // (Told that there is nothing to do.)
      {"TOOL_AUTO_SORT_ELEMENTS", "nothing to sort", [&] { form({L"English", L"Term"}); }, {wxYES}, 1, 1},
      {"TOOL_AUTO_LINK_SOUND_IMAGE_VIDEO_FILES", "its question declined", [] {}, {wxNO}, 1},
      {"TOOL_AUTO_LINK_SOUND_IMAGE_VIDEO_FILES", "the form cancelled", cancel, {wxYES}, 1},
      {"TOOL_ADVANCED_CONVERT_ATTRIBUTE_TO_PCDATA_BETA", "the form cancelled", cancel, {}, 0},
      {"TOOL_ADVANCED_CONVERT_ATTRIBUTE_TO_PCDATA_BETA", "its question declined",
       [&] { form({L"English", L"Note", L"0"}); }, {wxNO}, 1},
  };
  tApp()->SetNoUserInteraction(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + ", " + c.why);
    dialogs.dialogs->toolForm = nullptr;
    c.arrange();
    services.files->answers.clear();
    services.messages->answers = c.answers;
    services.messages->asked.clear();
    services.messages->shown.clear();
    doc->ClearDirty();
    const uintptr_t stamp = doc->GetChangeStamp();
    EXPECT_EQ(teCommandRun::NotDone, RunTool(c.tool));
    EXPECT_EQ(c.asked, services.messages->asked.size());
    EXPECT_EQ(c.told, services.messages->shown.size());
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(stamp, doc->GetChangeStamp());
    for (int s = 0; s < doc->GetNumSections(); ++s)
      for (int e = 0; e < doc->GetSection(s)->GetNumEntries(); ++e)
        EXPECT_FALSE(doc->GetSection(s)->GetEntry(e)->HasChanged()) << "entry " << e << " marked changed";
    EXPECT_FALSE(english->AllowsPCDATA());
  }
  // By name a script or the command line hears false.
  cancel();
  EXPECT_FALSE(tRunToolPluginByName(g_LocEngine.FindEnglish("TOOL_SPLIT_FIELD")));
  // Both questions answered Yes, the notes move into the text: it ran.
  form({L"English", L"Note", L"0"});
  services.messages->answers = {wxYES};
  EXPECT_EQ(teCommandRun::Ran, RunTool("TOOL_ADVANCED_CONVERT_ATTRIBUTE_TO_PCDATA_BETA"));
  tApp()->SetNoUserInteraction(true);
  EXPECT_TRUE(english->AllowsPCDATA());
  EXPECT_TRUE(doc->IsDirty());
}

// The document properties answer what they did: without a document the
// rule refuses them (as it refuses the lock of a document that is not
// shared); the dialog cancelled, or taken with OK as it stood, changes
// nothing and answers not done; a new name taken, or a setting of its
// advanced page changed (kept whatever ends the dialog), and it ran.
TEST_F(FrameCommandsTest, TheDocumentPropertiesAnswerWhetherTheyChangedAnything) {
  EXPECT_EQ(teCommandRun::NotEnabled, tCommands().Run("database.properties"));
  EXPECT_EQ(teCommandRun::NotEnabled, tCommands().Run("database.lock"));
  OpenSample();
  tcDocument* doc = tApp()->GetCurrentDoc();
  EXPECT_EQ(teCommandRun::NotEnabled, tCommands().Run("database.lock")) << "a file is no shared document";
  const std::wstring name = doc->GetDictionary()->GetName();
  const std::wstring folder = m_env->dir.wpath();
  const auto typeName = [](wxDialog* d) {
    auto* box = dynamic_cast<wxTextCtrl*>(d->FindWindow(CDlgDocumentProperties::Id(CDlgDocumentProperties::ID_NAME)));
    ASSERT_NE(nullptr, box);
    box->SetValue(L"Renamed sample");
  };
  const auto changeAdvanced = [&](wxDialog* d) {
    CPropertiesPanel* advanced = dynamic_cast<CDlgDocumentProperties*>(d)->GetAdvanced();
    ASSERT_NE(nullptr, advanced);
    for (int row = 0; row < advanced->GetRowCount(); ++row) {
      const tcVar v = doc->GetProperties()->GetPropertyVar(static_cast<uint32_t>(advanced->GetEntryIndex(row)));
      if (v.GetPath() == L"WatchFolders" && v.GetName() == L"WatchFolders") {
        ASSERT_TRUE(advanced->IsRowEditable(row));
        advanced->ApplyRowValue(row, folder);
        return;
      }
    }
    FAIL() << "no WatchFolders row";
  };
  const struct {
    const char* what;
    std::function<void(wxDialog*)> before;  // what the user does before the dialog ends
    int end;
    teCommandRun answer;
  } cases[] = {
      {"cancelled", [](wxDialog*) {}, wxID_CANCEL, teCommandRun::NotDone},
      {"taken as it stood", [](wxDialog*) {}, wxID_OK, teCommandRun::NotDone},
      {"a name typed, then cancelled", typeName, wxID_CANCEL, teCommandRun::NotDone},
      {"an advanced setting changed, then cancelled", changeAdvanced, wxID_CANCEL, teCommandRun::Ran},
      {"a new name taken", typeName, wxID_OK, teCommandRun::Ran},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    doc->ClearDirty();
    doc->m_bPropertiesChanged = false;
    bool shown = false;
    {
      uitest::ModalAnswers answers({[&](wxDialog* d) {
        shown = dynamic_cast<CDlgDocumentProperties*>(d) != nullptr;
        c.before(d);
        d->EndModal(c.end);
      }});
      EXPECT_EQ(c.answer, tCommands().Run("database.properties"));
    }
    EXPECT_TRUE(shown);
    const bool ran = c.answer == teCommandRun::Ran;
    EXPECT_EQ(ran, doc->IsDirty());
    EXPECT_EQ(ran, doc->m_bPropertiesChanged);
    EXPECT_EQ(c.end == wxID_OK && ran ? L"Renamed sample" : name, doc->GetDictionary()->GetName());
  }
}

// The command of the pages' web links is in the registry from the start, for
// scripts, the stress tester and the menu walk, before any page's link was
// followed.
TEST_F(FrameCommandsTest, TheWebLinksCommandIsDeclaredAtStart) {
  const tsCommand* open = tCommands().Find("page.open_link");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(1u, open->argumentCount);
}

// The About command's label is the catalogue's text with the program's name
// where its marker is; a translation's stray "%" and its "%%" show as "%".
TEST_F(FrameCommandsTest, TheAboutLabelFillsTheTranslationsMarker) {
  const tsCommand* about = tCommands().Find("help.about");
  ASSERT_NE(about, nullptr);
  const std::wstring name = g_AppFolders.sAppName;
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(tCommandLabel(*about), L"&About " + name);
  const struct {
    const wchar_t* translation;
    std::wstring shown;
  } cases[] = {
      {L"\u00DC&ber %s (100%)", L"\u00DC&ber " + name + L" (100%)"},
      {L"%s: 100%% \u00FCber", name + L": 100% \u00FCber"},
      {L"&Info", L"&Info"},
  };
  for (const auto& c : cases) {
    const testsupport::tcScopedTranslation localised("MENU_HELP_ABOUT", c.translation);
    EXPECT_EQ(tCommandLabel(*about), c.shown) << tToUTF8(c.translation);
  }
}

// The web layout engines' labels are the catalogue's, their notes too.
TEST_F(FrameCommandsTest, TheLayoutEnginesLabelsAreInTheTranslationsWords) {
  const std::pair<const char*, const char*> cases[] = {{"view.html.plain", "MENU_VIEW_HTMLPROVIDER_WX_NOTE"},
                                                       {"view.html.fallback", "MENU_VIEW_HTMLPROVIDER_IE_NOTE"}};
  for (const auto& [name, key] : cases) {
    SCOPED_TRACE(name);
    const tsCommand* command = tCommands().Find(name);
    ASSERT_NE(command, nullptr);
    const testsupport::tcScopedTranslation localised(key, L"<Darstellung mit Hinweis>");
    EXPECT_NE(tCommandLabel(*command).find(L"<Darstellung mit Hinweis>"), std::wstring::npos)
        << tToUTF8(tCommandLabel(*command));
  }
}
