#include <gtest/gtest.h>

#include <algorithm>

#include <thread>

#include "app/CommandRouting.h"
#include "app/LaunchInterfaces.h"
#include "fendcore/log/Log.h"
#include "app/ZVWindowList.h"
#include "common/CommandInterface.h"
#include "common/CommandItem.h"
#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/model/Document.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "network/LinkedMode.h"
#include "network/LinkedModeQueues.h"
#include "support/ServiceDoubles.h"
#include "support/ScopedTranslation.h"

namespace {

// Records what the interfaces asked of the windows ("f3:<text>",
// "new:<headword>", "<engine>:<text>", "word:<command>/<count>",
// "start:<path> <args>", "add:<path>"); answers with the fields.
class tcRecordingLaunch : public tiLaunchWindows {
 public:
  const char* ImplementationName() const override { return "test"; }
  void SearchF3(CZVWindowBase*, const std::wstring& text) override { seen.push_back(L"f3:" + text); }
  void SectionNewEntry(CZVWindowBase*, const std::wstring& headword) override { seen.push_back(L"new:" + headword); }
  void WebSearch(const std::wstring& text, const std::wstring& engine) override { seen.push_back(engine + L":" + text); }
  void WordCommand(const std::wstring& command, const tsParams& params) override {
    seen.push_back(L"word:" + command + L"/" + std::to_wstring(params.size()));
  }
  std::vector<std::wstring> MultiDocPaths() override { return paths; }
  void AutoAddFromDocument(tcDocument* into, tcLanguage*, const std::wstring& path) override {
    seen.push_back(L"add:" + path);
    intoSeen.push_back(into);
  }
  std::vector<tcDocument*> intoSeen;
  std::wstring FindCorpusToolPath() override { return corpusTool; }
  bool StartProgram(const std::wstring& path, const std::vector<std::wstring>& args) override {
    std::wstring line = L"start:" + path;
    for (const std::wstring& a : args) line += L" " + a;
    seen.push_back(line);
    return true;
  }
  bool StartLinkedServer() override { return linkedServerStarts; }
  std::vector<std::wstring> seen, paths;
  std::wstring corpusTool;
  bool linkedServerStarts = false;
};

class LaunchInterfacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tCorpusCommandQueue().Clear();
    services.reset(new tcServiceDoubles);
  }
  void TearDown() override {
    services.reset();
    tCorpusCommandQueue().Clear();
  }
  std::unique_ptr<tcServiceDoubles> services;
  std::shared_ptr<tcRecordingLaunch> launch = std::make_shared<tcRecordingLaunch>();
  tcScopedService<tiLaunchWindows> launchScope{launch};
  // The host's state: a document window of entries open, one of them
  // tagged, where the user may add entries while mayAdd.
  bool mayAdd = true;
  tsCommandState HostState() const {
    tsCommandState state;
    state.document = state.sectionWindow = state.entryRows = true;
    state.tagged = 1;
    state.rights = mayAdd ? kRightAddEntries : 0;
    return state;
  }
  // The interfaces' methods are the text and launch commands'.
  std::shared_ptr<tcCommandRegistry> commands = [this] {
    auto r = std::make_shared<tcCommandRegistry>();
    tRegisterTextCommands(*r);
    r->SetStateSource(this, [this] { return HostState(); });
    return r;
  }();
  tcScopedService<tcCommandRegistry> commandsScope{commands};
};

TEST_F(LaunchInterfacesTest, TruthTablesWithoutWindows) {
  tcScopedService<tiLaunchWindows> unattended(std::make_shared<tiLaunchWindows>());
  // The calls come from a script of an open document.
  tcDocument doc;
  tSetScriptsDocument(&doc);
  tcCommandInterface frm("TmpWasFrm");
  tcCommandInterface launch("Launch");
  tcCommandInterface web("websearch");
  tcCommandInterface multi("multidoc");
  const tsParams none, one = {L"text"};
  const struct {
    tcInterface* iface;
    const char* method;
    const tsParams* params;
    bool known;
  } cases[] = {
      {&frm, "mdm/open", &none, true},
      {&frm, "mdm/search", &one, true},
      {&frm, "documenttools.edit_sections", &none, true},
      {&frm, "word/bold", &one, true},
      {&frm, "excel/inserttext", &one, true},  // no spreadsheet program: still true
      {&frm, "section/new_entry", &none, false},  // no text to act on
      {&frm, "section/new_entry", &one, true},
      {&frm, "section/LoadTagged", &none, true},
      {&frm, "section/no_such_command", &none, false},  // a method no command has
      {&frm, "no_such_command", &none, false},
      {&frm, "search_f3", &none, false},
      {&frm, "search_f6", &one, true},
      {&frm, "character_info", &none, false},
      {&frm, "character_info", &one, true},
      {&frm, "excel/inserttext", &none, false},
      {&frm, "linkedmode_corpus/x", &none, false},
      {&frm, "linkedmode_corpus/x", &one, true},
      {&frm, "Search_f3", &one, false},  // exact names only
      {&frm, "", &none, false},
      {&launch, "Sarvio", &none, true},
      {&launch, "SarvioLinked", &none, true},
      {&launch, "sarvio", &none, false},
      {&web, "duckduckgo", &none, false},
      {&web, "anything", &one, true},
      {&multi, "show_all", &none, true},
      {&multi, "auto_add_all_from_all_documents", &none, false},  // no document open: nothing added
      {&multi, "auto_add_all_from_selected_documents", &one, false},
      {&multi, "hide_all", &none, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.iface->ICallMethod(c.method, *c.params), c.known) << c.method;
  tSetScriptsDocument(nullptr);
}

TEST_F(LaunchInterfacesTest, ParametersReadOnlyWhenPresent) {
  const std::vector<std::wstring>& seen = launch->seen;
  // The calls come from a script of an open document.
  tcDocument doc;
  tSetScriptsDocument(&doc);
  tcCommandInterface frm("TmpWasFrm");
  tcCommandInterface web("websearch");
  EXPECT_FALSE(frm.ICallMethod("search_f3", {}));
  EXPECT_FALSE(frm.ICallMethod("section/new_entry", {}));
  EXPECT_FALSE(web.ICallMethod("bing", {}));
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(frm.ICallMethod("search_f3", {L"héllo"}));
  EXPECT_TRUE(frm.ICallMethod("section/new_entry", {L"abc"}));
  EXPECT_TRUE(web.ICallMethod("google_images", {L"cat", L"ignored"}));
  EXPECT_TRUE(frm.ICallMethod("word/\xC3\xA9x", {L"a", L"b"}));  // UTF-8 command name
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"f3:héllo", L"new:abc", L"google_images:cat", L"word:éx/2"}));
  // A new entry, as Entry > New entry, needs the right to add one: without
  // it the call is refused and nothing is asked of the windows.
  mayAdd = false;
  EXPECT_FALSE(frm.ICallMethod("section/new_entry", {L"abc"}));
  EXPECT_EQ(4u, seen.size());
  tSetScriptsDocument(nullptr);
}

TEST_F(LaunchInterfacesTest, CorpusQueueIsFirstInFirstOutAcrossThreads) {
  tcCommandInterface frm("TmpWasFrm");
  EXPECT_TRUE(frm.ICallMethod("linkedmode_corpus/search", {L"one"}));
  // Only the part up to the first slash selects the queue; the rest, go/deeper, stays whole as the
  // command. The second parameter is dropped.
  EXPECT_TRUE(frm.ICallMethod("linkedmode_corpus/go/deeper", {L"two", L"extra"}));
  EXPECT_FALSE(frm.ICallMethod("linkedmode_corpus/none", {}));  // nothing to queue
  std::vector<std::pair<std::wstring, std::wstring>> fetched;
  // Another thread drains the queue, as a server would. It is joined before the result is read, so
  // fetched needs no lock.
  std::thread server([&] {
    std::wstring c, p;
    while (tCorpusCommandQueue().Fetch(c, p)) fetched.emplace_back(c, p);
  });
  server.join();
  const std::vector<std::pair<std::wstring, std::wstring>> expected = {{L"search", L"one"}, {L"go/deeper", L"two"}};
  EXPECT_EQ(fetched, expected);
  std::wstring c, p;
  EXPECT_FALSE(tCorpusCommandQueue().Fetch(c, p));
}

TEST_F(LaunchInterfacesTest, MissingCorpusToolExplainsWhereToGetIt) {
  launch->linkedServerStarts = true;
  const std::wstring paths[] = {L"", L"/no/such/folder/Sarvio"};
  for (const std::wstring& path : paths) {
    launch->corpusTool = path;
    services->messages->shown.clear();
    EXPECT_FALSE(tLaunch_Sarvio());
    EXPECT_FALSE(tLaunch_SarvioLinked());
    ASSERT_EQ(services->messages->shown.size(), 2u);
    EXPECT_EQ(services->messages->shown[0].text.rfind(L"Unable to locate Sarvio. This functionality requires Sarvio to be installed.", 0), 0u);
  }
  EXPECT_TRUE(launch->seen.empty()) << "a program was started";
  // Without its server the linked launch stops before looking for the tool,
  // and says so.
  launch->linkedServerStarts = false;
  services->messages->shown.clear();
  EXPECT_FALSE(tLaunch_SarvioLinked());
  EXPECT_EQ(services->messages->Texts(),
            std::vector<std::wstring>{L"Failed to start the Sarvio linked-mode interface server"});
  EXPECT_TRUE(services->messages->shown[0].style & tMB_ICON_WARNING) << "told in a plain box";
}

TEST_F(LaunchInterfacesTest, LinkedLaunchTellsTheToolWhereTheSecretIs) {
  // A real interface on a free port; the tool is any existing file.
  ASSERT_TRUE(tServerStart_SarvioInterface(0));
  launch->linkedServerStarts = true;
  // A launch requires the file to exist but nothing more, and the recorder never runs it, so a
  // text file will do.
  launch->corpusTool = tFromUTF8(NOMYRA_SOURCE_DIR "/README.md");
  EXPECT_TRUE(tLaunch_SarvioLinked());
  const std::wstring secretFile = tLinkedModeSecretFile();
  ASSERT_FALSE(secretFile.empty());
  ASSERT_EQ(1u, launch->seen.size());
  // The server was started with port 0, which lets the system pick a free one, so the expected
  // port is read back from the interface. The command line carries the path of the secret's file
  // and not the secret itself.
  EXPECT_EQ(L"start:" + launch->corpusTool + L" --linked 127.0.0.1 --linked-port " +
                std::to_wstring(tSarvioInterfacePort()) + L" --linked-secret-file " + secretFile,
            launch->seen[0]);
  tServerStop_SarvioInterface();
}

TEST_F(LaunchInterfacesTest, AutoAddFromSelectedStopsAtFirstUnknownDocument) {
  const std::vector<std::wstring>& added = launch->seen;
  services->messages->answer = wxYES;
  launch->paths = {L"/a", L"/b", L"/c"};
  tcCommandInterface multi("multidoc");
  // No document for the call: nothing is asked or added, and the answer is
  // false, also while a document is open.
  // The user is told each time, and the log has the line.
  tcDocument open;
  tApp()->AppSetDoc(&open);
  tSetScriptsDocument(nullptr);
  const std::wstring noDocument = L"No document open; please first open or create a new document to add entries to";
  const size_t before = kwVisibleWarningCount();
  EXPECT_FALSE(multi.ICallMethod("auto_add_all_from_selected_documents", {L"/a"}));
  EXPECT_FALSE(multi.ICallMethod("auto_add_all_from_all_documents", {}));
  EXPECT_TRUE(services->messages->asked.empty());
  EXPECT_TRUE(added.empty());
  EXPECT_EQ(services->messages->Texts(), (std::vector<std::wstring>{noDocument, noDocument}));
  for (const auto& shown : services->messages->shown)
    EXPECT_TRUE(shown.style & tMB_ICON_WARNING) << "told in a plain box";
  const std::vector<std::wstring> warned = kwVisibleWarnings(before);
  EXPECT_EQ(std::count(warned.begin(), warned.end(), noDocument), 2);
  services->messages->shown.clear();

  // The entries go into the calling script's document, not the open one.
  tcDocument doc;
  tSetScriptsDocument(&doc);
  EXPECT_TRUE(multi.ICallMethod("auto_add_all_from_selected_documents", {L"/b", L"/missing", L"/c"}));
  EXPECT_EQ(added, (std::vector<std::wstring>{L"add:/b"}));
  EXPECT_EQ(launch->intoSeen, (std::vector<tcDocument*>{&doc}));
  EXPECT_EQ(services->messages->Texts(), (std::vector<std::wstring>{L"Document not found"}));
  EXPECT_TRUE(multi.ICallMethod("auto_add_all_from_all_documents", {}));
  EXPECT_EQ(added, (std::vector<std::wstring>{L"add:/b", L"add:/a", L"add:/b", L"add:/c"}));
  ASSERT_EQ(services->messages->asked.size(), 2u);
  EXPECT_EQ(services->messages->asked[1].text, L"Auto-add all entries from all 3 file(s)");
  services->messages->answer = wxNO;  // No: nothing added
  EXPECT_FALSE(multi.ICallMethod("auto_add_all_from_all_documents", {}));
  EXPECT_FALSE(multi.ICallMethod("auto_add_all_from_selected_documents", {L"/a"}));
  EXPECT_FALSE(multi.ICallMethod("auto_add_all_from_selected_documents", {}));  // no documents named
  EXPECT_EQ(added.size(), 4u);
  tSetScriptsDocument(nullptr);
  tApp()->AppSetDoc(nullptr);
}

TEST(LaunchInterfaces, SelectedDocumentsPromptListsAtMostThirty) {
  for (size_t n : {0u, 1u, 30u, 31u}) {
    tsParams paths;
    for (size_t i = 0; i < n; ++i) paths.push_back(L"/d/" + std::to_wstring(i));
    const std::wstring text = tAutoAddSelectedPrompt(paths);
    EXPECT_EQ(text.rfind(L"Auto-add all entries from the following " + std::to_wstring(n) + L" file(s):", 0), 0u);
    EXPECT_EQ(text.find(L"/d/30") != std::wstring::npos, false) << n;
    EXPECT_EQ(text.find(L"/d/29") != std::wstring::npos, n >= 30) << n;
    EXPECT_EQ(text.find(L"\r\n... more not shown") != std::wstring::npos, n > 30) << n;
  }
  // In a translation's words, the count where its marker is.
  const testsupport::tcScopedTranslation german(
      {{"MULTIDOC_AUTO_ADD_SELECTED_QUESTION", L"Aus diesen %u Dateien (100%%) hinzuf\u00FCgen:"},
       {"MULTIDOC_AUTO_ADD_MORE_NOT_SHOWN", L"... und weitere"}});
  tsParams paths;
  for (size_t i = 0; i < 31; ++i) paths.push_back(L"/d/" + std::to_wstring(i));
  const std::wstring text = tAutoAddSelectedPrompt(paths);
  EXPECT_EQ(text.rfind(L"Aus diesen 31 Dateien (100%) hinzuf\u00FCgen:\r\n/d/0\r\n", 0), 0u) << tToUTF8(text);
  const std::wstring tail = L"\r\n... und weitere";
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << tToUTF8(text);
}

// The sections' editor and the load of the tagged entries work on what
// the command's context names: the editor on its document, the load on the
// section window that is its target (a target of another kind: the
// selected window, none here), whichever document the program has open.
TEST_F(LaunchInterfacesTest, WindowCommandsWorkOnTheDocumentAndWindowOfTheirContext) {
  struct tcRecordingWindows : tcRecordingLaunch {
    void EditSections(tcDocument* doc) override { edited.push_back(doc); }
    void SectionLoadTagged(CZVWindowBase* window) override { loaded.push_back(window); }
    std::vector<tcDocument*> edited;
    std::vector<CZVWindowBase*> loaded;
  };
  struct tsSectionWindow : CZVWindowBase, tiCommandTarget {
    int GetWindowType() override { return 0; }
  } window;
  struct tsListWindow : CZVWindowBase, tiCommandTarget {
    int GetWindowType() override { return 1; }
  } list;
  struct tsPage : tiCommandTarget {} page;
  auto recorder = std::make_shared<tcRecordingWindows>();
  tcScopedService<tiLaunchWindows> scope(recorder);
  tcDocument handed;
  tcUnattendedReporter reporter;
  tsCoreSwitches switches;
  tsCommandContext named;
  named.document = &handed;
  named.reporter = &reporter;
  named.switches = &switches;
  int host = 0;
  commands->SetContextSource(&host, [&named] { return named; });
  // A window with a tagged entry: the load is not greyed.
  commands->SetStateSource(&host, [this] { return HostState(); });
  const struct {
    tiCommandTarget* target;
    CZVWindowBase* loaded;
  } cases[] = {{&window, &window}, {&list, nullptr}, {&page, nullptr}, {nullptr, nullptr}};
  for (const auto& c : cases) {
    named.target = c.target;
    recorder->edited.clear();
    recorder->loaded.clear();
    EXPECT_EQ(teCommandRun::Ran, commands->Run("documenttools.edit_sections"));
    EXPECT_EQ(teCommandRun::Ran, commands->Run("section.load_tagged"));
    EXPECT_EQ(std::vector<tcDocument*>{&handed}, recorder->edited);
    EXPECT_EQ(std::vector<CZVWindowBase*>{c.loaded}, recorder->loaded);
  }
  commands->RemoveOwner(&host);
}

// The launch calls the text commands make, each as one line.
class tcTextCommandLaunch : public tcRecordingLaunch {
 public:
  void OpenMultiDocumentManager() override { seen.push_back(L"mdm"); }
  void MultiDocSearch(const tsParams& params) override {
    seen.push_back(L"mdm-search:" + (params.empty() ? std::wstring() : params[0]));
  }
  void SearchF6(CZVWindowBase*, const std::wstring& text) override { seen.push_back(L"f6:" + text); }
  void CharacterInfo(const std::wstring& text) override { seen.push_back(L"char:" + text); }
  void ExcelInsertText(const std::wstring& text) override { seen.push_back(L"excel:" + text); }
  void WordCommand(const std::wstring& command, const tsParams& params) override {
    seen.push_back(L"word:" + command + L":" + (params.empty() ? std::wstring() : params[0]));
  }
};

// Each text command takes its text as argument: a script runs it by name
// with the text (tDoCommand(name, text)) and a menu row naming it with the
// text runs it the same; without a text it does nothing.
TEST_F(LaunchInterfacesTest, TextCommandsRunWithTheirArgumentByNameAndFromAMenuRow) {
  auto recorder = std::make_shared<tcTextCommandLaunch>();
  tcScopedService<tiLaunchWindows> scope(recorder);
  auto registry = std::make_shared<tcCommandRegistry>();
  tcScopedService<tcCommandRegistry> registryScope(registry);
  tRegisterTextCommands(*registry);
  registry->SetStateSource(this, [this] { return HostState(); });
  const struct {
    const char* name;
    std::vector<std::wstring> calls;
  } cases[] = {
      {"text.multi_document_search", {L"mdm", L"mdm-search:d\u00e9j\u00e0 vu"}},
      {"text.search_f6", {L"f6:d\u00e9j\u00e0 vu"}},
      {"text.search_f3", {L"f3:d\u00e9j\u00e0 vu"}},
      {"text.linked_corpus_search", {}},  // queued for the corpus tool (below)
      {"text.character_info", {L"char:d\u00e9j\u00e0 vu"}},
      {"text.web_search.duckduckgo", {L"duckduckgo:d\u00e9j\u00e0 vu"}},
      {"text.web_search.bing", {L"bing:d\u00e9j\u00e0 vu"}},
      {"text.web_search.google", {L"google:d\u00e9j\u00e0 vu"}},
      {"text.web_search.bing_images", {L"bing_images:d\u00e9j\u00e0 vu"}},
      {"text.web_search.google_images", {L"google_images:d\u00e9j\u00e0 vu"}},
      {"text.word_insert", {L"word:inserttext:d\u00e9j\u00e0 vu"}},
      {"text.excel_insert", {L"excel:d\u00e9j\u00e0 vu"}},
      {"text.new_entry", {L"new:d\u00e9j\u00e0 vu"}},
  };
  const std::wstring text = L"d\u00e9j\u00e0 vu";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const tsCommand* command = registry->Find(std::string(c.name));
    ASSERT_NE(nullptr, command);
    EXPECT_TRUE(command->TakesArguments());
    // A script, by name.
    recorder->seen.clear();
    tCorpusCommandQueue().Clear();
    EXPECT_TRUE(tDoCommand(tFromUTF8(c.name), text));
    EXPECT_EQ(c.calls, recorder->seen);
    // A menu row that names the command and the text.
    recorder->seen.clear();
    tcCommandTables tables;
    const int id = 4711;
    tables.SetCommand(id, c.name, {text});
    EXPECT_TRUE(tables.DispatchCommand(id));
    EXPECT_EQ(c.calls, recorder->seen);
    // No text: nothing to act on.
    recorder->seen.clear();
    EXPECT_TRUE(tDoCommand(tFromUTF8(c.name), L""));
    EXPECT_TRUE(recorder->seen.empty());
  }
  // The linked corpus tool gets the search queued.
  tCorpusCommandQueue().Clear();
  EXPECT_TRUE(tDoCommand(L"text.linked_corpus_search", text));
  std::wstring command, argument;
  ASSERT_TRUE(tCorpusCommandQueue().Fetch(command, argument));
  EXPECT_EQ(L"search", command);
  EXPECT_EQ(text, argument);
  // An item of the text-commands catalogue names one of them.
  const tcCommandItem row = tcCommandItem::Command("text.search_f3", L"F3 Search", text);
  EXPECT_EQ(std::vector<std::wstring>{text}, row.m_aParameters);
  // Registering again keeps the one set.
  const size_t before = registry->Commands().size();
  tRegisterTextCommands(*registry);
  EXPECT_EQ(before, registry->Commands().size());
}

// The named interfaces come with the commands that name their methods and
// go with the registry that declared them.
TEST(LaunchInterfaces, TheInterfacesNamesComeWithTheirCommands) {
  {
    // The block limits the life of the registry: at its end the scope and the last reference go,
    // and the names must go with them.
    auto registry = std::make_shared<tcCommandRegistry>();
    tcScopedService<tcCommandRegistry> scope(registry);
    tRegisterTextCommands(*registry);
    for (const char* name : {"Launch", "TmpWasFrm", "websearch", "multidoc", "Clipboard"})
      EXPECT_NE(FindNamedInterface(name), nullptr) << name;
    EXPECT_FALSE(ICallMethodInNamedInterface("websearch", "bing", {}));  // found, but no text to search
    // The interface exists but the method does not, which gives the same false as a missing text.
    EXPECT_FALSE(ICallMethodInNamedInterface("Launch", "unknown", {}));
  }
  // Looked up after the block: a name that still answered would lead to commands that no longer
  // exist.
  EXPECT_EQ(FindNamedInterface("multidoc"), nullptr);
}

}  // namespace
