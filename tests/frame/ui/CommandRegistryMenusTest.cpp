// The command registry as the main window uses it, with the sample termbase
// open: every item of the menu bar belongs to a registered command, and a
// script runs every named command of the window by its name.
#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/menu.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/IdleWork.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/LaunchInterfaces.h"
#include "app/NodeCommandItems.h"
#include "app/ui/CommandMenus.h"
#include "app/ui/MessageBoxDialog.h"
#include "app/ui/TextCommandMenus.h"
#include "common/PreferenceStore.h"
#include "terminology/AIController.h"
#include "support/LoopbackServer.h"
#include "network/LinkedModeQueues.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "common/UsageLog.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Lua.h"
#include "fendcore/settings/Config.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/Toolbar.h"
#include "lua/LuaAPI.h"
#include "lua/ui/LuaWindows.h"
#include "section/ui/SampleInMainWindow.h"
#include "section/ui/Section.h"
#include "section/ui/SectionIds.h"
#include "support/CatalogueTexts.h"
#include "support/FrameDialogsDouble.h"
#include "support/ServiceDoubles.h"
#include "support/TestContext.h"
#include "support/WxTestEnvironment.h"
#include "support/ProgramState.h"

namespace {

struct tsMenuItemSeen {
  int id;
  std::string path;  // "File > Save"
};

// Every command item of the menu (submenus walked; separators, titles and
// the submenu entries themselves left out).
void CollectItems(wxMenu* menu, const std::string& path, std::vector<tsMenuItemSeen>& out) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    // The toolkit shows a menu's title as its first item, of no id.
    if (item->GetId() == wxID_NONE && !menu->GetTitle().empty() && item == menu->FindItemByPosition(0)) continue;
    const std::string here = path + " > " + item->GetItemLabelText().ToStdString();
    if (wxMenu* sub = item->GetSubMenu()) {
      CollectItems(sub, here, out);
      continue;
    }
    out.push_back({item->GetId(), here});
  }
}

class CommandRegistryMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedSwitches = tApp()->Switches();
    m_env.reset(new tsSampleInMainWindow);
    // The stored settings the commands flip, as they were.
    if (tcOptions* store = tOptions())
      for (const tsStoredFlag& f : kStoredFlags) m_savedFlags.push_back(store->GetBool(f.group, f.key, false));
    frame = m_env->frame;
    sample = m_env->dir.wpath() + L"/Sample.nomyra";
    ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
    SelectAnEntry();
  }
  void TearDown() override {
    // What the commands posted acts here, and the floating HTML window
    // they opened closes with the test.
    EXPECT_TRUE(uitest::RunPosted()) << "the posted commands did not run";
    tHTMLPopupClose();
    if (tApp()->GetCurrentDoc()) tApp()->GetCurrentDoc()->ClearDirty();
    m_env.reset();
    // What the commands changed stays with this test.
    if (tcOptions* store = tOptions())
      for (size_t i = 0; i < m_savedFlags.size(); ++i)
        store->SetBool(kStoredFlags[i].group, kStoredFlags[i].key, m_savedFlags[i]);
    tApp()->Switches() = m_savedSwitches;
  }
  struct tsStoredFlag {
    const wchar_t* group;
    const wchar_t* key;
  };
  static constexpr tsStoredFlag kStoredFlags[] = {{L"/Preview", L"ShowWhitespace"},
                                                  {L"/MSWordIntegration", L"EnableWordIntegration"}};
  tsProgramStateForTest m_state;  // fresh options and the rest for each test
  tsCoreSwitches m_savedSwitches;
  std::vector<bool> m_savedFlags;
  CSection* Section() { return m_env->SelectedSection(); }
  void SelectAnEntry() { m_env->SelectAnEntry(); }

  tcServiceDoubles services;
  tsFrameDialogsDoubleScope frameDialogs;
  std::unique_ptr<tsSampleInMainWindow> m_env;
  CFrameWindow* frame = nullptr;
  std::wstring sample;
};

}  // namespace

// Each item the user can choose in the menu bar, with a document and its
// section window open, is a command of the registry (blocks such as the
// recent files and the IO types included); with the auto-update setting on,
// the Help menu's Auto-update item too.
TEST_F(CommandRegistryMenusTest, EveryMenuBarItemHasItsCommand) {
  for (const bool autoUpdate : {false, true}) {
    SCOPED_TRACE(autoUpdate ? "AutoUpdate on" : "AutoUpdate off");
    // The menu bar is built with the main window, from the settings then.
    m_env.reset();
    m_env.reset(new tsSampleInMainWindow([autoUpdate](tcConfig& settings) {
      settings.Write(wxString("/Settings/AutoUpdate"), autoUpdate);
    }));
    frame = m_env->frame;
    ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
    SelectAnEntry();
    frame->Menus().UpdateMenuStates();
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(nullptr, bar);
    std::vector<tsMenuItemSeen> items;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
      CollectItems(bar->GetMenu(i), bar->GetMenuLabelText(i).ToStdString(), items);
    ASSERT_GT(items.size(), 100u) << "the menu bar was not built";
    std::set<std::string> commands;
    for (const tsMenuItemSeen& item : items) {
      const tsCommand* command = tCommands().Find(item.id);
      EXPECT_NE(nullptr, command) << item.path << " (" << item.id << ") has no command";
      if (!command) continue;
      EXPECT_TRUE(command->HasHandler()) << item.path;
      // Declared by the main window or, program-wide, by the composition
      // root's declarations (the controller's commands).
      EXPECT_NE(nullptr, command->owner) << item.path;
      commands.insert(command->name);
    }
    // The IO items of the File menu share their block's command.
    EXPECT_TRUE(commands.count("file.open"));
    EXPECT_TRUE(commands.count("file.export"));
    EXPECT_EQ(autoUpdate, commands.count("help.auto_update") == 1);
    EXPECT_EQ(autoUpdate, bar->FindItem(frameid::kHelpAutoUpdate) != nullptr);
  }
  // The item runs its handler (the update check) and not the silent no-op
  // of an id without a command.
  EXPECT_EQ(teCommandRun::Ran, tCommands().Run("help.auto_update"));
}

// Every text a command the main window declares shows the user comes from
// the catalogue (testsupport::CommandTextsOutsideTheCatalogue): with the
// sample open and an entry selected, its own commands, the section
// windows', the previews' and the program's.
TEST_F(CommandRegistryMenusTest, EveryCommandsTextsAreInTheCatalogue) {
  const std::set<std::string> keys = testsupport::CatalogueKeys();
  ASSERT_GT(keys.size(), 1000u) << "no catalogue";
  const std::vector<const tsCommand*> commands = tCommands().Commands();
  EXPECT_GT(commands.size(), 300u);
  const std::vector<std::string> faults = testsupport::CommandTextsOutsideTheCatalogue(commands, keys);
  EXPECT_TRUE(faults.empty()) << faults.size() << " commands show texts not in the catalogue:\n"
                              << testsupport::Lines(faults);
}

// A refusal names the command by its label, never by its internal name:
// for every command declared with the sample open, the sentence that tells
// the user why it did not run quotes no "text.copy"; and a script's run of
// a greyed command of the entry tree's menus (the analyzer's rules, with no
// analyzer loaded) tells the user the sentence with the menu row's text.
TEST_F(CommandRegistryMenusTest, ARefusalNamesTheCommandByItsLabel) {
  tcCommandRegistry& registry = tCommands();
  size_t checked = 0;
  for (const tsCommand* c : registry.Commands()) {
    const std::wstring why = registry.WhyNotEnabled(*c, c->id);
    EXPECT_EQ(std::wstring::npos, why.find(L"\"" + tFromUTF8(c->name) + L"\"")) << c->name << ": " << tToUTF8(why);
    ++checked;
  }
  EXPECT_GT(checked, 300u);

  tAddLuaAPIExtension(tlRegisterWindowAPI);
  ASSERT_EQ(1, tInitLuaAPI());
  const tsCommand* reload = registry.Find("tree.parser.reload_rules");
  ASSERT_NE(nullptr, reload);
  ASSERT_FALSE(registry.Enabled(*reload)) << "no analyzer is loaded";
  services.messages->shown.clear();
  std::wstring result;
  ASSERT_EQ(0, tLuaExecuteScriptFromString(
                   L"function main() return tostring(tDoCommand('tree.parser.reload_rules')) end", result, "main", 0))
      << tToUTF8(result);
  EXPECT_EQ(L"false", result);
  EXPECT_EQ((std::vector<std::wstring>{loc::TrFill(
                "COMMAND_NOT_AVAILABLE_NOW", {L"[beta] RELOAD Real-time parser analyzer rules"})}),
            services.messages->Texts());
}

// A script runs each named command of the main window with the sample open
// and an entry selected (a command that takes the document handed its
// handle): tDoCommand says true only when the command's
// handler ran and did its work (false for an unknown name, unmet needs or
// a dialog cancelled before anything was done). Dialogs the
// commands open are cancelled by the modal-dialog hook; left out are the
// popup menu (it waits for the user outside any dialog) and ending the
// program.
TEST_F(CommandRegistryMenusTest, AScriptRunsEveryNamedCommand) {
  tAddLuaAPIExtension(tlRegisterWindowAPI);
  ASSERT_EQ(1, tInitLuaAPI());
  std::vector<std::string> names, skipped;
  for (const tsCommand* c : tCommands().Commands()) {
    if (c->owner != tMainWindowCommandsOwner()) continue;
    if (c->popup || c->endsTheProgram)
      skipped.push_back(c->name);
    else
      names.push_back(c->name);
  }
  ASSERT_GT(names.size(), 100u);
  EXPECT_EQ((std::vector<std::string>{"view.quick_settings", "file.exit"}), skipped);

  uitest::ModalAnswers cancelEveryDialog({});
  // Enabled commands that do nothing once their dialog, chooser or
  // question is cancelled: their run answers false.
  const std::set<std::string> undoneWhenCancelled = {
      "database.properties",        // the properties dialog cancelled
      "database.save_structure",    // no file chosen
      "database.user_management",   // the users dialog needs a user
      "format.load_colour_scheme",  // its warning not agreed to
      "format.save_colour_scheme",  // no file chosen
      "file.compare",               // no file chosen
      "file.compare_output_text",   // no file chosen
      "file.save_as",               // no file chosen: nothing saved
  };
  size_t ran = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A command before may have closed the document or moved the selection.
    if (!tApp()->GetCurrentDoc()) frame->Documents().OpenDocument(sample, true, true);
    ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
    SelectAnEntry();
    // (Some rules ask for more than the sample has: a second window or
    // section, a shared document.)
    const tsCommand* command = tCommands().Find(name);
    ASSERT_NE(nullptr, command);
    const bool enabled = tCommands().Enabled(*command);
    // The arguments a command needs (the open document's handle for one
    // that takes a document, the first place for a number).
    std::wstring arguments;
    for (size_t i = 0; i < command->argumentCount; ++i) {
      ASSERT_LT(i, command->argumentKinds.size());
      const teArgumentKind kind = command->argumentKinds[i];
      ASSERT_TRUE(kind == teArgumentKind::Document || kind == teArgumentKind::Number) << "give this kind of argument here";
      arguments += kind == teArgumentKind::Number
                       ? std::wstring(L", '0'")
                       : L", '" + std::to_wstring(tcLiveObjects::GetHandle(tApp()->GetCurrentDoc(), tLiveDocument)) + L"'";
    }
    std::wstring result;
    const std::wstring script =
        L"function main() return tostring(tDoCommand('" + tFromUTF8(name) + L"'" + arguments + L")) end";
    ASSERT_EQ(0, tLuaExecuteScriptFromString(script, result, "main", 0)) << tToUTF8(result);
    EXPECT_EQ(enabled && !undoneWhenCancelled.count(name) ? L"true" : L"false", result);
    // A command posted to run later runs now, its dialogs cancelled.
    ASSERT_TRUE(uitest::RunPosted()) << "the posted commands did not run";
    if (enabled) ++ran;
    if (tApp()->GetCurrentDoc()) tApp()->GetCurrentDoc()->ClearDirty();
  }
  EXPECT_GT(ran, 100u);
  // A name no command has is refused.
  std::wstring result;
  ASSERT_EQ(0, tLuaExecuteScriptFromString(L"function main() return tostring(tDoCommand('edit.nothing')) end", result,
                                           "main", 0));
  EXPECT_EQ(L"false", result);
}

// The usage log has one writer, the registry: a command the user chooses
// (its owner's handler or the registry's) leaves exactly its line, once; the
// same command run by a script leaves none.
TEST_F(CommandRegistryMenusTest, AChosenCommandWritesItsUsageLineOnceAndAScriptRunNone) {
  tcImprovementProgram& program = GetImprovementProgram();
  program.CloseUsageLog(false);
  tcTestContext context;
  tcConfig& common = context.UseCommonSettings();
  common.Write(wxString("/ImprovementProgram/AlreadyAsked"), true);
  common.Write(wxString("/ImprovementProgram/Participate"), true);
  const std::wstring log = m_env->dir.wpath() + L"/UsageLog.txt";
  program.InitImprovementProgram(L"Quennell", L"Common", log);
  ASSERT_TRUE(program.IsParticipating());

  const struct {
    int id;
    const char* line;  // "" none
  } chosen[] = {
      {frameid::kDatabaseSaveDTD, "ui,CFrameWindow::OnDictionarySaveDTD"},  // a part's handler
      {frameid::kRecentLast, "ui,CFrameWindow::OnFileMRU"},           // a block: no recent file there
      {frameid::kToolsWordCountTagged, "cmd,WordCountTagged"},        // the registry runs it
      {frameid::kFileClose, "ui,CFrameWindow::OnFileClose"},          // last: the document goes
  };
  // A script's runs first: no line.
  // (Its file chooser has nobody to answer it: nothing saved.)
  EXPECT_EQ(teCommandRun::NotDone, tCommands().Run("database.save_structure"));
  EXPECT_EQ(teCommandRun::Ran, tCommands().Run("tools.word_count_tagged"));
  std::vector<std::string> expected;
  // The section window's New entry and Delete buttons are Entry > New entry
  // and Entry > Delete: their lines.
  CSection* section = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
  ASSERT_NE(nullptr, section);
  section->Model().Selection().SelectRow(1, true);
  for (const auto& b : {std::make_pair(ID_NEWENTRY, "ui,CFrameWindow::OnEntryNew"),
                        std::make_pair(ID_DELETEENTRY, "ui,CFrameWindow::OnEntryDelete")}) {
    wxCommandEvent click(wxEVT_BUTTON, SectionId(b.first));
    section->GetEventHandler()->ProcessEvent(click);
    expected.push_back(b.second);
  }
  tApp()->GetCurrentDoc()->SetDirty(false);
  for (const auto& c : chosen) {
    SCOPED_TRACE(c.line);
    ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
    wxCommandEvent e(wxEVT_MENU, c.id);
    e.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(e);
    expected.push_back(c.line);
  }
  EXPECT_EQ(nullptr, tApp()->GetCurrentDoc()) << "File > Close did not run";
  program.SetParticipating(false);
  program.CloseUsageLog(false);

  std::ifstream in(tToUTF8(log));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(expected, lines);
}

// A script runs every text command by its name with its text (the text
// commands of the entry list's menu): tDoCommand says true and the command
// hands the text on to the window it opens or searches, or the clipboard.
// (The commands of other arguments, the AI query's and the node commands',
// run from their rows below.)
TEST_F(CommandRegistryMenusTest, AScriptRunsEveryCommandThatTakesAnArgument) {
  tAddLuaAPIExtension(tlRegisterWindowAPI);
  ASSERT_EQ(1, tInitLuaAPI());
  // Where the text goes, recorded instead of opening browsers and tools.
  struct tsRecordingLaunch : public tiLaunchWindows {
    const char* ImplementationName() const override { return "test"; }
    void MultiDocSearch(const tsParams& p) override { texts.push_back(p.empty() ? std::wstring() : p[0]); }
    void WordCommand(const std::wstring&, const tsParams& p) override {
      texts.push_back(p.empty() ? std::wstring() : p[0]);
    }
    void ExcelInsertText(const std::wstring& t) override { texts.push_back(t); }
    void SectionNewEntry(CZVWindowBase*, const std::wstring& t) override { texts.push_back(t); }
    void SearchF3(CZVWindowBase*, const std::wstring& t) override { texts.push_back(t); }
    void SearchF6(CZVWindowBase*, const std::wstring& t) override { texts.push_back(t); }
    void CharacterInfo(const std::wstring& t) override { texts.push_back(t); }
    void WebSearch(const std::wstring& t, const std::wstring&) override { texts.push_back(t); }
    std::vector<std::wstring> texts;
  };
  auto launch = std::make_shared<tsRecordingLaunch>();
  tcScopedService<tiLaunchWindows> scope(launch);
  std::vector<std::string> names;
  for (const tsCommand* c : tCommands().Commands())
    if (c->TakesArguments() && c->name.rfind("text.", 0) == 0) names.push_back(c->name);
  ASSERT_GT(names.size(), 14u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    launch->texts.clear();
    tCorpusCommandQueue().Clear();
    std::wstring result;
    const std::wstring script =
        L"function main() return tostring(tDoCommand('" + tFromUTF8(name) + L"', 'pressure gauge')) end";
    ASSERT_EQ(0, tLuaExecuteScriptFromString(script, result, "main", 0)) << tToUTF8(result);
    EXPECT_EQ(L"true", result);
    std::wstring command, queued;
    if (tCorpusCommandQueue().Fetch(command, queued)) launch->texts.push_back(queued);
    if (services.clipboard->sets) launch->texts.push_back(services.clipboard->text);
    services.clipboard->sets = 0;
    EXPECT_EQ(std::vector<std::wstring>{L"pressure gauge"}, launch->texts);
  }
  tCorpusCommandQueue().Clear();
}

namespace {

// Every command item of a list in menu order: submenus walked, headings and
// separators left out.
void CollectLeaves(const std::vector<tcCommandItem>& items, std::vector<const tcCommandItem*>& out) {
  for (const tcCommandItem& item : items) {
    if (!item.m_aChildren.empty())
      CollectLeaves(item.m_aChildren, out);
    else if (!item.IsSeparator())
      out.push_back(&item);
  }
}

// A Lua text literal that holds the text as it is.
std::wstring LuaText(const std::wstring& text) {
  EXPECT_EQ(std::wstring::npos, text.find(L"]==]")) << tToUTF8(text);
  return L"[==[" + text + L"]==]";
}

// Where the text and node commands act, recorded: the windows they open or
// search, the corpus tool's queue, the AI settings and entries, an AI
// server on this computer, and the messages, clipboard and pages of the
// service doubles.
struct tsRecordingTextWindows : public tiLaunchWindows {
  const char* ImplementationName() const override { return "test"; }
  void OpenMultiDocumentManager() override { seen.push_back(L"mdm"); }
  void MultiDocSearch(const tsParams& p) override { seen.push_back(L"mdm-search:" + Joined(p)); }
  void WordCommand(const std::wstring& c, const tsParams& p) override { seen.push_back(L"word:" + c + L":" + Joined(p)); }
  void ExcelInsertText(const std::wstring& t) override { seen.push_back(L"excel:" + t); }
  void SectionNewEntry(CZVWindowBase*, const std::wstring& t) override { seen.push_back(L"new:" + t); }
  void SearchF3(CZVWindowBase*, const std::wstring& t) override { seen.push_back(L"f3:" + t); }
  void SearchF6(CZVWindowBase*, const std::wstring& t) override { seen.push_back(L"f6:" + t); }
  void CharacterInfo(const std::wstring& t) override { seen.push_back(L"char:" + t); }
  void WebSearch(const std::wstring& t, const std::wstring& engine) override { seen.push_back(engine + L":" + t); }
  static std::wstring Joined(const tsParams& p) {
    std::wstring all;
    for (const std::wstring& s : p) all += s + L"|";
    return all;
  }
  std::vector<std::wstring> seen;
};
struct tsRecordingAIWindows : public tiAIWindows {
  const char* ImplementationName() const override { return "test"; }
  void ShowSettings(const tsCommandContext&) override { seen->push_back(L"ai-settings"); }
  void CreateEntries(const tsCommandContext&, const std::vector<std::wstring>& headwords) override {
    for (const std::wstring& h : headwords) seen->push_back(L"ai-entry:" + h);
  }
  std::vector<std::wstring>* seen = nullptr;
};

}  // namespace

// Every row of the text-command popup (for a sample text, with only the
// hosted AI service and with an AI server on this computer and a prompt of
// the user's) and of the node-command and node-statistics lists names a
// registered command with its arguments; a script that runs the command by
// its name with those arguments does what choosing the row does, and
// choosing it does something (only "Cancel" does nothing).
TEST_F(CommandRegistryMenusTest, EveryTextAndNodeCommandRowRunsByNameAsWhenChosen) {
  tAddLuaAPIExtension(tlRegisterWindowAPI);
  ASSERT_EQ(1, tInitLuaAPI());
  auto launch = std::make_shared<tsRecordingTextWindows>();
  tcScopedService<tiLaunchWindows> launchScope(launch);
  auto ai = std::make_shared<tsRecordingAIWindows>();
  ai->seen = &launch->seen;
  tcScopedService<tiAIWindows> aiScope(ai);
  tcLoopbackServer server([](const tsHttpRequest&) {
    return tcLoopbackServer::Answer(200, "{\"choices\":[{\"message\":{\"content\":\"a gauge of pressure\"}}]}",
                                    "application/json");
  });
  // The hosted service without a key asks nothing of the network.
  ASSERT_NE(nullptr, tControllerOpenAI());
  tControllerOpenAI()->SetAPIKey(std::string());
  tcProperties* store = tPreferenceStore();
  ASSERT_NE(nullptr, store);
  size_t requestsSeen = 0;
  // What happened since the last call, and forgotten.
  auto happened = [&]() {
    std::vector<std::wstring> all = launch->seen;
    launch->seen.clear();
    std::wstring command, queued;
    while (tCorpusCommandQueue().Fetch(command, queued)) all.push_back(L"corpus:" + command + L":" + queued);
    for (const std::wstring& m : services.messages->Texts()) all.push_back(L"message:" + m);
    services.messages->shown.clear();
    if (services.clipboard->sets) all.push_back(L"clipboard:" + services.clipboard->text);
    services.clipboard->sets = 0;
    for (const auto& p : services.html->popups) all.push_back(L"page:" + p.title + L":" + p.html);
    services.html->popups.clear();
    const std::vector<tsHttpRequest> requests = server.Requests();
    for (; requestsSeen < requests.size(); ++requestsSeen)
      all.push_back(L"ai-server:" + tFromUTF8(requests[requestsSeen].target + " " + requests[requestsSeen].body));
    return all;
  };
  tcEntry* entry = Section()->Model().Selection().SelectedEntry();
  ASSERT_NE(nullptr, entry);
  tcNode* inner = entry;
  for (int i = 0; i < entry->GetNumChildren(); ++i)
    if (entry->GetChild(i)->GetElement()) inner = entry->GetChild(i);
  ASSERT_NE(entry, inner) << "the sample's entry has an element below it";

  const struct {
    const char* what;
    std::wstring servers, prompts;
    std::function<std::vector<tcCommandItem>()> rows;
  } cases[] = {
      {"text popup, the hosted AI service alone", L"", L"",
       [] { return tTextCommandPopupItems(L"pressure gauge", L"en"); }},
      {"text popup, an AI server on this computer", tFromUTF8("127.0.0.1:" + std::to_string(server.Port())) +
           L"\nAPI=LMStudio", L"Story\tWrite a story about $term$\tXML",
       [] { return tTextCommandPopupItems(L"d\u00e9j\u00e0 'vu' \"x\" \\ [[y]]", L"fr-CA"); }},
      {"node commands and statistics", L"", L"",
       [entry, inner] {
         std::vector<tcCommandItem> rows;
         tGenerateCommandsNode(entry, rows);
         tGenerateCommandsNodeStats(inner, rows);
         return rows;
       }},
  };
  std::set<std::string> names;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store->SetString(L"/AI", L"Servers", c.servers);
    store->SetString(L"/OpenAI", L"CustomPrompts", c.prompts);
    ASSERT_EQ(c.servers, store->GetValue(L"/AI", L"Servers", L"?"));
    const std::vector<tcCommandItem> rows = c.rows();
    std::vector<const tcCommandItem*> leaves;
    CollectLeaves(rows, leaves);
    // The rows as the popup shows them, chosen through its handler.
    wxMenu menu;
    tcEvtHandlerTest handler;
    tCreateCommandMenuItems2(&menu, rows, &handler);
    std::vector<tsMenuItemSeen> shown;
    CollectItems(&menu, c.what, shown);
    ASSERT_EQ(leaves.size(), shown.size());
    ASSERT_GT(leaves.size(), 4u);
    happened();
    for (size_t i = 0; i < leaves.size(); ++i) {
      const tcCommandItem& row = *leaves[i];
      SCOPED_TRACE(shown[i].path);
      const tsCommand* command = tCommands().Find(row.m_sCommand);
      ASSERT_NE(nullptr, command) << "names no registered command: \"" << row.m_sCommand << "\"";
      EXPECT_TRUE(menu.FindItem(shown[i].id)->IsEnabled());
      names.insert(command->name);
      ASSERT_TRUE(handler.GetTables().DispatchCommand(shown[i].id));
      const std::vector<std::wstring> chosen = happened();
      if (command->name == kCancelMenuCommand)
        EXPECT_TRUE(chosen.empty());
      else
        EXPECT_FALSE(chosen.empty()) << "choosing it did nothing";
      std::wstring script = L"function main() return tostring(tDoCommand('" + tFromUTF8(command->name) + L"'";
      for (const std::wstring& argument : row.m_aParameters) script += L", " + LuaText(argument);
      script += L")) end";
      std::wstring result;
      ASSERT_EQ(0, tLuaExecuteScriptFromString(script, result, "main", 0)) << tToUTF8(result);
      EXPECT_EQ(L"true", result);
      EXPECT_EQ(chosen, happened()) << tToUTF8(script);
    }
  }
  // The server on this computer was asked: its rows' queries went out.
  EXPECT_GT(requestsSeen, 0u);
  // Every kind of row was there.
  for (const char* name : {"text.copy", "text.website", "text.search_f3", "ai.query", "ai.settings", "menu.cancel",
                           "node.info", "node.copy_xml_children_with_ids", "node.stats.parent_child"})
    EXPECT_TRUE(names.count(name)) << name;
}

// The text-command popup's rows of the registry's text commands and the
// node commands' rows show the texts their commands declare: the row's
// label is the command's label, its description the command's help (a
// label and help with the search engine's or the program's name filled in
// included), so a refusal names the row as the user saw it.
TEST_F(CommandRegistryMenusTest, ThePopupRowsShowTheTextsTheirCommandsDeclare) {
  std::vector<tcCommandItem> rows = tTextCommandPopupItems(L"pressure gauge", L"en");
  tcEntry* entry = Section()->Model().Selection().SelectedEntry();
  ASSERT_NE(nullptr, entry);
  tGenerateCommandsNode(entry, rows);
  std::vector<const tcCommandItem*> leaves;
  CollectLeaves(rows, leaves);
  std::set<std::string> seen;
  for (const tcCommandItem* row : leaves) {
    // The site's and the AI's rows name their site or prompt themselves.
    const bool ofItsOwn = row->m_sCommand == "text.website" || row->m_sCommand.rfind("ai.", 0) == 0;
    if (ofItsOwn) continue;
    SCOPED_TRACE(row->m_sCommand);
    const tsCommand* command = tCommands().Find(row->m_sCommand);
    ASSERT_NE(nullptr, command);
    EXPECT_EQ(tStripMenuCodes(tCommandLabel(*command)), tStripMenuCodes(row->m_sLabel));
    EXPECT_EQ(tCommandHelp(*command), row->GetProperty(L"description"));
    seen.insert(row->m_sCommand);
  }
  for (const char* name : {"text.copy", "text.character_info", "text.web_search.google_images", "text.word_insert",
                           "text.excel_insert", "node.info", "node.copy_xml_children_with_ids", kCancelMenuCommand})
    EXPECT_TRUE(seen.count(name)) << name;
}

// Every route to a command reaches its one declared object, under its one
// rule: the menu bar's item and the main toolbar's tool carry the
// command's id and are greyed as its rule says, the document window's key
// table gives the key the command declares to that id, and a script's run
// by name answers as the rule says (a greyed step answers false and moves
// nothing). The steps through the list are greyed where they would stay on
// the row: on the first, a middle and the last row every route agrees.
TEST_F(CommandRegistryMenusTest, EveryRouteToACommandReachesItsDeclarationUnderItsRule) {
  tAddLuaAPIExtension(tlRegisterWindowAPI);
  ASSERT_EQ(1, tInitLuaAPI());
  CSection* s = Section();
  ASSERT_NE(nullptr, s);
  const int rows = s->Model().List().NumRows();
  ASSERT_GT(rows, 2);
  CZVMainToolbar* bar = frame->Toolbar().GetMainToolbar();
  ASSERT_NE(nullptr, bar);
  const wxAcceleratorTable* keys = s->GetAcceleratorTable();
  ASSERT_TRUE(keys && keys->IsOk()) << "the document window has no key table";
  tcCommandRegistry& registry = tCommands();
  const struct {
    const char* name;
    int stored;  // the number stored pages and scripts name it by
  } commands[] = {{"entry.first", frameid::kEntryFirst},
                  {"entry.previous", frameid::kEntryPrevious},
                  {"entry.next", frameid::kEntryNext},
                  {"entry.last", frameid::kEntryLast}};
  const struct {
    const char* where;
    int row;
    std::set<std::string> greyed;
  } states[] = {{"on the first row", 0, {"entry.first", "entry.previous"}},
                {"on a middle row", 1, {}},
                {"on the last row", rows - 1, {"entry.next", "entry.last"}}};
  for (const auto& state : states) {
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(c.name) + ", " + state.where);
      // The list shows the row and its entry is selected, as a click does.
      s->Model().Selection().ShowRow(state.row);
      s->Model().Selection().SelectRow(state.row, true);
      frame->Menus().UpdateMenuStates();
      const tsCommand* command = registry.Find(c.name);
      ASSERT_NE(nullptr, command);
      EXPECT_EQ(c.stored, command->id);
      const bool enabled = registry.Enabled(*command);
      EXPECT_EQ(!state.greyed.count(c.name), enabled) << "the rule";
      // The menu bar's item.
      wxMenuItem* item = frame->GetMenuBar()->FindItem(command->id);
      ASSERT_NE(nullptr, item) << "no menu item";
      EXPECT_EQ(command, registry.Find(item->GetId()));
      EXPECT_EQ(enabled, item->IsEnabled()) << "the menu item";
      // The main toolbar's tool.
      ASSERT_NE(nullptr, bar->FindById(command->id)) << "no tool";
      EXPECT_EQ(enabled, bar->GetToolEnabled(command->id)) << "the tool";
      // The key it declares, in the document window's table.
      wxAcceleratorEntry declared;
      ASSERT_TRUE(declared.FromString(wxString(command->shortcut))) << tToUTF8(command->shortcut);
      wxKeyEvent key(wxEVT_KEY_DOWN);
      key.m_keyCode = declared.GetKeyCode();
      key.SetAltDown((declared.GetFlags() & wxACCEL_ALT) != 0);
      key.SetControlDown((declared.GetFlags() & wxACCEL_CTRL) != 0);
      key.SetShiftDown((declared.GetFlags() & wxACCEL_SHIFT) != 0);
      EXPECT_EQ(command, registry.Find(keys->GetCommand(key))) << "the key";
      // A script's run by name.
      const tcEntry* before = s->Model().Selection().SelectedEntry();
      std::wstring result;
      ASSERT_EQ(0, tLuaExecuteScriptFromString(L"function main() return tostring(tDoCommand('" + tFromUTF8(c.name) +
                                                   L"')) end",
                                               result, "main", 0))
          << tToUTF8(result);
      EXPECT_EQ(enabled ? L"true" : L"false", result) << "the script";
      if (!enabled) EXPECT_EQ(before, s->Model().Selection().SelectedEntry()) << "a greyed step moved";
      else EXPECT_NE(before, s->Model().Selection().SelectedEntry()) << "the step did not move";
    }
  }
}

// A keyboard shortcut reaches a command through its script text: the key
// runs "entry.last" by name and the last entry is selected.
TEST_F(CommandRegistryMenusTest, AKeyboardShortcutRunsACommandByItsName) {
  tAddLuaAPIExtension(tlRegisterWindowAPI);
  ASSERT_EQ(1, tInitLuaAPI());
  const tcInterfaceOptions saved = tInterfaceOptions();
  tInterfaceOptions().AddShortcut(WXK_F9, L"$LUA$:tDoCommand('entry.last')", true, false, false);
  CSection* s = Section();
  const int last = s->Model().List().NumRows() - 1;
  ASSERT_NE(s->Model().List().RowEntry(last), s->Model().Selection().SelectedEntry());
  EXPECT_TRUE(tRunScriptShortcut(WXK_F9, true, false, false, s));
  EXPECT_EQ(s->Model().List().RowEntry(last), s->Model().Selection().SelectedEntry());
  tInterfaceOptions() = saved;
}
