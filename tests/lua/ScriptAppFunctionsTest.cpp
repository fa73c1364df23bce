// The application functions and the corpus classes on the embedded state,
// without windows: messages, test data, HTTP against a loopback server, the
// shell, files, the test exports, commands run by name, the stress tester's
// controls, and a corpus handed to the script.
#include <gtest/gtest.h>

#include "fendcore/loc/Localisation.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "common/Http.h"
#include "corpus/Corpus.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "lua/AppFunctions.h"
#include "lua/LuaAPI.h"
#include "lua/ScriptRun.h"
#include "support/LoopbackServer.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/StressTesterDouble.h"
#include "support/TestContext.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/UserAtWork.h"


namespace {

tcCorpus* g_corpus = nullptr;

int TestCorpus(lua_State* L) {
  tlPushUserType(L, g_corpus, "CCorpus");
  return 1;
}

class ScriptAppFunctions : public ::testing::Test, public tsCollectedWarnings {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(1, tInitLuaAPI());
    tlBeginModule(g_pLua, nullptr);
    tlBindFunction(g_pLua, "TestCorpus", TestCorpus);
    tlEndModule(g_pLua);
  }
  void SetUp() override {
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      unsetenv(v);
    m_context.UseSettings();
    tSetSystemProxy(std::wstring());
    tResetConnectionOptions();
    tApp()->SetNoUserInteraction(true);
    tsCollectedWarnings::StartCollecting();
  }
  void TearDown() override {
    tsCollectedWarnings::StopCollecting();
    tApp()->SetNoUserInteraction(false);
    Run(L"collectgarbage() collectgarbage()");
    tResetConnectionOptions();
  }
  static std::wstring Run(const std::wstring& script, int* rc = nullptr) { return scripttest::Run(script, rc); }
  static std::wstring Outcome(const std::wstring& script) { return scripttest::Outcome(script); }
  static void Expect(std::initializer_list<scripttest::tsCase> cases) { scripttest::Expect(cases); }
  tcTestContext m_context;
  tcServiceDoubles services;
};

TEST_F(ScriptAppFunctions, MessageBoxLogsTheIconPrefixWithoutUserInteraction) {
  // Only the icon bits choose the prefix: an error icon with a button bit is
  // still an error, two icon bits are none.
  ASSERT_EQ(L"", Run(L"tMessageBox('x') tMessageBox('x', 'T', 512) tMessageBox('x', nil, 516) "
                     L"tMessageBox('x', 'T', 768) tMessageBox('y', 'T', 2048)"));
  EXPECT_EQ((std::vector<std::wstring>{L"MSG:x", L"MSG:ERROR:x", L"MSG:ERROR:x", L"MSG:x", L"MSG:INFO:y"}),
            Warnings());
  // A caption left out is the application's name; an empty one stays empty.
  ASSERT_EQ(5u, services.messages->shown.size());
  EXPECT_FALSE(services.messages->shown[0].caption.empty());
  EXPECT_EQ(services.messages->shown[0].caption, services.messages->shown[2].caption);
  Run(L"tMessageBox('z', '')");
  EXPECT_EQ(L"", services.messages->shown.back().caption);
  EXPECT_EQ(L"error: error in function 'tMessageBox'.\n     argument #3 is 'string'; 'number' expected.\n",
            Outcome(L"tMessageBox('x', 'T', 'big')"));
}

TEST_F(ScriptAppFunctions, FakeTextHasTheShapesTestsRelyOn) {
  srand(7);
  for (int round = 0; round < 50; ++round) {
    std::wstring s = Run(L"return tGenSurrogatePairTestString()");
    const std::wstring head = std::wstring(1, wchar_t(0x1F334)) + L" surrogate pairs (" +
                              std::wstring(3, wchar_t(0x1F34C)) + L")" + std::wstring(1, wchar_t(0x1F4A9));
    ASSERT_EQ(head, s.substr(0, head.size()));

    std::wstring sentence = Run(L"return tGenFakeSentence(3, 3, true)");
    ASSERT_FALSE(sentence.empty());
    EXPECT_EQ(2, std::count(sentence.begin(), sentence.end(), L' ')) << tToUTF8(sentence);
    EXPECT_TRUE(iswupper(sentence[0]) || !iswalpha(sentence[0])) << tToUTF8(sentence);
    EXPECT_NE(L'.', sentence.back());

    for (wchar_t c : Run(L"return tGenFakeWord('he')")) EXPECT_TRUE(c >= 0x05D0 && c <= 0x05EA);
    for (wchar_t c : Run(L"return tGenFakeWord('el-GR')")) EXPECT_TRUE(c >= 0x03B1 && c <= 0x03C9);
    for (wchar_t c : Run(L"return tGenFakeWord()")) EXPECT_TRUE(c >= L'a' && c <= L'z');
  }
  // A maximum below the minimum gives the minimum; word counts stay bounded.
  EXPECT_EQ(L"1", Run(L"local s = tGenFakeSentence(2, 1, false) return select(2, s:gsub(' ', ''))"));
  EXPECT_EQ(L"9999", Run(L"local s = tGenFakeSentenceRandomLanguage(1e9, 1e9, false) "
                         L"return select(2, s:gsub(' ', ''))"));
}

TEST_F(ScriptAppFunctions, GetURLFetchesHttpOnlyAfterInit) {
  tcLoopbackServer server([](const tsHttpRequest& r) {
    return tcLoopbackServer::Answer(200, "body of " + r.target, "text/plain", "X-Test: yes\r\n");
  });
  const std::wstring url = server.BaseW() + L"/page";
  // Before tCURLInit: nothing fetched, the address handed back.
  EXPECT_EQ(L"|" + url, Run(L"tCURLDone() local b, u = tGetURL('" + url + L"') return b .. '|' .. u"));
  EXPECT_TRUE(server.Requests().empty());

  EXPECT_EQ(L"true", Run(L"return tostring(tCURLInit())"));
  EXPECT_EQ(L"body of /page", Run(L"return (tGetURL('" + url + L"', nil, 5))"));
  // The header lines go into the given list.
  EXPECT_EQ(L"true", Run(L"local h = vector_string_() tGetURL('" + url +
                         L"', h) for i = 0, h:size() - 1 do if h[i]:find('X-Test: yes') then return 'true' end end "
                         L"return 'false'"));
  // Other kinds of address are refused before anything is opened, as the
  // script's error (a script tells a refusal from an empty page); the
  // error and the log name the refused address without the user and
  // password it carries, as the log names any other a script fetches.
  {
    const tcLogCapture log;
    const struct {
      std::wstring script, error;
    } refused[] = {
        {L"tGetURL('file:///etc/hostname')",
         L"'tGetURL' refused \"file:///etc/hostname\": only http and https addresses are fetched"},
        {L"tGetURL('ftp://127.0.0.1/x')", L"'tGetURL' refused \"ftp://127.0.0.1/x\""},
        {L"tGetURL('/etc/hostname')", L"'tGetURL' refused \"/etc/hostname\""},
        {L"tGetURL('ftp://carl:Qx9distinct@127.0.0.1/x')", L"'tGetURL' refused \"ftp://"},
        {L"tcFetch:Fetch('ftp://carl:Qx9distinct@127.0.0.1/x')", L"'Fetch' refused \"ftp://"},
    };
    for (const auto& r : refused) {
      const std::wstring outcome = Outcome(L"local b = " + r.script + L" return 'fetched: ' .. b");
      EXPECT_NE(std::wstring::npos, outcome.find(L"error: ")) << tToUTF8(outcome);
      EXPECT_NE(std::wstring::npos, outcome.find(r.error)) << tToUTF8(outcome);
      EXPECT_EQ(std::wstring::npos, outcome.find(L"Qx9distinct")) << tToUTF8(outcome);
      EXPECT_EQ(std::wstring::npos, outcome.find(L"fetched: ")) << tToUTF8(outcome);
    }
    // pcall catches it like any script error; an empty page stays "".
    EXPECT_EQ(L"false", Run(L"return tostring((pcall(tGetURL, 'ftp://127.0.0.1/x')))"));
    EXPECT_EQ(L"", Run(L"return (tcFetch:Fetch('http://carl:Qx9distinct@127.0.0.1:1/x'))"));
    EXPECT_TRUE(log.Has(L"refused: only http and https addresses are fetched")) << log.Text();
    EXPECT_FALSE(log.Has(L"Qx9distinct")) << log.Text();
  }
  // The program's own clean-up leaves the scripts' HTTP on: the next
  // fetch sets the library up again (a script that never called tCURLInit
  // fetches, as HTTP is set up by the first request).
  CURLDone();
  EXPECT_EQ(L"body of /page", Run(L"return (tGetURL('" + url + L"', nil, 5))"));
  // A document's script can't fetch.
  std::wstring r;
  tcLuaTrust::SetTrustAllDocuments(true);
  EXPECT_NE(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/a.nomyra"), L"return tGetURL('" + url + L"')", r, "main", 0));
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_NE(std::wstring::npos, r.find(L"'tGetURL' is not available to document scripts")) << tToUTF8(r);
  // The refusal in the interface's language, from the catalogue.
  testsupport::tcScopedTranslation localised("SCRIPT_FETCH_NOT_HTTP", L"<%ls verweigert %ls>");
  EXPECT_EQ(L"error: <tGetURL verweigert ftp://127.0.0.1/x>", Outcome(L"tGetURL('ftp://127.0.0.1/x')"));
  Run(L"tCURLDone()");
}

TEST_F(ScriptAppFunctions, OverloadsHandTheirTextsBack) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("a.txt"), "a");
  testsupport::WriteFile(dir.file("b.png"), "b");
  const std::wstring folder = dir.wpath();
  Expect({
      // Unattended, the shell only logs: both forms answer alike.
      {L"return select('#', tShellExecute('x')) .. select('#', tShellExecute('x', ''))", L"23"},
      {L"local a = tShellExecute('x') local b = tShellExecute('x', '') return tostring(a == b)", L"true"},
      {(L"local l, f, m = tFindAllFiles('" + folder + L"', '*.txt', false) return math.floor(l:size()) .. m").c_str(), L"1*.txt"},
      {(L"local l = vector_wxString_() local f, m = tFindAllFiles(l, '" + folder +
        L"', '*', false) return math.floor(l:size()) .. m")
           .c_str(),
       L"2*"},
      {L"local t, a, b, c = tGetSearchShortcut(0, '', 0, 0, 0) return type(t) .. type(a) .. type(b) .. type(c)",
       L"stringnumbernumbernumber"},
      {L"return tGetOSName(tGetOSVersion()) .. '|' .. tGetDropboxPath()", L"Linux|"},
      {L"return tExpandTilde(nil, 'a ~ b', nil, false)", L"a ~ b"},
  });
}

TEST_F(ScriptAppFunctions, ExpandTildeAndTestExportsWorkOnTheDocument) {
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"test");
  doc.GetDictionary()->AddLanguage(L"en");
  tSetScriptsDocument(&doc);
  testsupport::TempDir dir;
  const std::wstring xml = dir.wpath() + L"/t.xml", html = dir.wpath() + L"/t.html";
  Expect({
      {L"local sec = g_pDoc:GetSection(0) local e = tolua.cast(g_pDoc:AllocateElementByID(4), 'tcEntry') "
       L"e:SetLemmaSign('walk') sec:InsertEntry(e) return tExpandTilde(g_pDoc, '~ed, ~ing', e, true)",
       L"walked, walking"},
      {(L"return Test_ExportXML(g_pDoc, '" + xml + L"') .. ',' .. Test_ExportHTML(g_pDoc, g_pDoc:GetSection(0), '" + html +
        L"') .. ',' .. Test_ExportRTF(nil, nil, '" + html + L"')")
           .c_str(),
       L"0,0,-1"},
  });
  EXPECT_NE(std::string::npos, testsupport::ReadFile(tToUTF8(xml)).find("walk"));
  EXPECT_NE(std::string::npos, testsupport::ReadFile(tToUTF8(html)).find("walk"));
  tSetScriptsDocument(nullptr);
}

// Unless stress testing was enabled at start-up the stress tester is not
// asked; a program without one answers the same.
TEST_F(ScriptAppFunctions, StressControlsSayTheyAreNotThereYet) {
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  tsScopedStressTester stress;
  for (bool enabled : {false, true}) {
    tSetStressTestEnabled(enabled);
    stress.stress->available = false;
    for (const wchar_t* s : {L"tStressTestsStart()", L"tStressTestsStop()",
                             L"tStressTests_AddProgrammedAction(10, 'EntryNew', '')"})
      EXPECT_EQ(L"error: stress testing is not available", Outcome(s)) << tToUTF8(s) << " enabled=" << enabled;
  }
  tSetStressTestEnabled(false);
  EXPECT_EQ(stress.stress->calls, (std::vector<std::wstring>{L"start", L"stop", L"10,EntryNew,"}));
  // In the interface's language, from the catalogue.
  const testsupport::tcScopedTranslation localised("SCRIPT_STRESS_TESTING_NOT_AVAILABLE",
                                                   L"Stresstests sind nicht verfügbar");
  EXPECT_EQ(L"error: Stresstests sind nicht verfügbar", Outcome(L"tStressTestsStart()"));
}

TEST_F(ScriptAppFunctions, StressControlsReachTheStressTesterWhenEnabled) {
  tsScopedStressTester stress;
  tSetStressTestEnabled(true);
  EXPECT_EQ(L"", Outcome(L"tStressTests_AddProgrammedAction(5000, 'SAVE', 'p') "
                         L"tStressTests_AddProgrammedAction(-3, 'LOADALL') tStressTestsStart() tStressTestsStop()"));
  tSetStressTestEnabled(false);
  EXPECT_EQ(stress.stress->calls, (std::vector<std::wstring>{L"5000,SAVE,p", L"0,LOADALL,", L"start", L"stop"}));
}

// A command that needs arguments, run by a script (the function a shortcut
// and the Lua API call, and tDoCommand itself) with fewer than it takes, is
// refused: the script is told false and the handler is not called. With as
// many or more it runs with all of them; a command that takes none runs
// with whatever it is given.
TEST_F(ScriptAppFunctions, ACommandGivenTooFewArgumentsIsRefused) {
  auto registry = std::make_shared<tcCommandRegistry>();
  tcScopedService<tcCommandRegistry> installed(registry);
  registry->SetIdAllocator([](int count) {
    static int next = 31000;
    next += count;
    return next - count;
  });
  std::vector<tsCommandArguments> got;
  const char owner = 0;
  for (const auto& c : {std::make_pair("test.none", 0), std::make_pair("test.one", 1), std::make_pair("test.three", 3)}) {
    tcCommandDeclarations d(*registry, &owner);
    d.Add(c.first).RunWith([&got](const tsCommandContext&, const tsCommandArguments& a) { got.push_back(a); }, {}, c.second);
    ASSERT_NE(0, d.Done());
  }
  const tsCommandArguments nine = {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"};
  const struct {
    const char* name;
    tsCommandArguments arguments;
    bool ran;
  } cases[] = {
      {"test.none", {}, true},
      {"test.none", {L"more"}, true},
      {"test.one", {}, false},
      {"test.one", {L""}, true},
      {"test.one", {L"word"}, true},
      {"test.one", {L"word", L"more"}, true},
      {"test.three", {L"a"}, false},
      {"test.three", {L"a", L"b"}, false},
      {"test.three", {L"a", L"b", L"c"}, true},
      {"test.three", nine, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.arguments.size()));
    const std::vector<tsCommandArguments> expected = c.ran ? std::vector<tsCommandArguments>{c.arguments}
                                                           : std::vector<tsCommandArguments>{};
    // From C++.
    got.clear();
    const std::wstring name = tFromUTF8(c.name);
    EXPECT_EQ(c.ran, c.arguments.empty() ? tDoCommand(name) : tDoCommand(name, c.arguments.Texts()));
    EXPECT_EQ(expected, got);
    // From a script.
    got.clear();
    std::wstring call = L"return tostring(tDoCommand('" + name + L"'";
    for (const std::wstring& a : c.arguments) call += L", '" + a + L"'";
    EXPECT_EQ(c.ran ? L"true" : L"false", Outcome(call + L"))"));
    EXPECT_EQ(expected, got);
  }
}

TEST_F(ScriptAppFunctions, CorpusAddsEachPathOnceAndForgetsRemovedTexts) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("one.txt"), "one two");
  auto corpus = std::make_unique<tcCorpus>(nullptr, nullptr, L"Section");
  g_corpus = corpus.get();
  const std::wstring path = dir.wpath() + L"/one.txt";
  Expect({
      // The text and the five texts again, then nil for the same path.
      {(L"c = TestCorpus() local t, p, n, x, s, enc = c:AddText('" + path +
        L"', 'One', '', false, '', 'utf-8') first = t return tolua.type(t) .. '|' .. n .. '|' .. enc")
           .c_str(),
       L"CText|One|utf-8"},
      {(L"return tostring(c:AddText('" + path + L"', 'Again', '', false, '', '', 'k1', 'k2'))").c_str(), L"nil"},
      {L"return c:GetNumTexts() .. tostring(c:GetText(0) == first) .. tostring(c:GetText(-1)) .. tostring(c:GetText(1))",
       L"1truenilnil"},
      {L"c:RemoveTextByIndex(5) c:RemoveTextByIndex(-1) return c:GetNumTexts()", L"1"},
      {L"c:RemoveTextByText(first) return c:GetNumTexts()", L"0"},
      // The removed text is gone: its value fails instead of reaching it.
      {L"c:RemoveTextByText(first)",
       L"error: error in function 'RemoveTextByText'.\n     argument #2 is 'deleted CText'; 'CText' expected.\n"},
  });
  // The kept strings reach the text.
  ASSERT_EQ(L"3", Run(L"return select('#', c:AddText('" + path + L"', 'A', '', true, '', '', 'k1', 'k2', 'k3')) - 6"));
  ASSERT_EQ(1, corpus->GetNumTexts());
  EXPECT_EQ((std::vector<std::wstring>{L"k1", L"k2", L"k3"}), corpus->GetText(0)->GetKeptStrings());
  EXPECT_TRUE(corpus->GetText(0)->IsRightToLeft());
  corpus.reset();
  g_corpus = nullptr;
  // The corpus went with its window: the value fails as self.
  EXPECT_EQ(L"error: error in function 'GetNumTexts'.\n     argument #1 is 'deleted CCorpus'; 'const CCorpus' "
            L"expected.\n",
            Outcome(L"return c:GetNumTexts()"));
}

// The texts of a document's corpus are the document's (its corpus block),
// which the corpus page's Configure changes with the right to edit the
// structure and styles: a script's AddText and removals take that right.
// A reader and an editor are refused with the rights sentence, and the
// corpus keeps its texts and the document its block; a structure editor
// adds and removes, and the document's corpus block follows, marked for
// the save.
TEST_F(ScriptAppFunctions, CorpusTextsChangeWithTheRightToEditTheStructure) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("one.txt"), "one two");
  testsupport::WriteFile(dir.file("two.txt"), "three four");
  tcDocument doc;
  auto corpus = std::make_unique<tcCorpus>(&doc, nullptr, L"Section");
  g_corpus = corpus.get();
  const std::wstring one = dir.wpath() + L"/one.txt", two = dir.wpath() + L"/two.txt";
  const std::wstring refused = L"refused: Your user account may not edit the structure and styles of this document.";
  const tGUID kCorpusBlock = tGUIDFromString(L"{2c50cbf2-909e-4c5a-a8d8-1577dcfebda1}");
  for (const tsUserRole& u : tReaderEditorStructureEditor()) {
    SCOPED_TRACE(u.who);
    while (corpus->GetNumTexts() > 0) corpus->RemoveTextByIndex(0);
    ASSERT_TRUE(corpus->AddText(one, L"One"));
    tcUserAtWork user(&doc, u);
    ASSERT_TRUE(user.LoggedOn());
    const bool may = u.EditsStructure();
    const struct {
      const wchar_t* call;
      const wchar_t* name;
      int textsAfter;  // done
    } calls[] = {
        {L"c:AddText(TWO, 'Two', '', false, '', '')", L"AddText", 2},
        {L"c:RemoveTextByText(c:GetText(0))", L"RemoveTextByText", 1},
        {L"c:RemoveTextByIndex(0)", L"RemoveTextByIndex", 0},
    };
    for (const auto& c : calls) {
      SCOPED_TRACE(tToUTF8(c.call));
      const int before = corpus->GetNumTexts();
      doc.DeleteBlock(kCorpusBlock, 0);
      doc.ClearDirty();
      const std::wstring outcome =
          Outcome(L"local c, TWO = TestCorpus(), '" + two + L"' " + c.call + L" return c:GetNumTexts()");
      if (may) {
        EXPECT_EQ(std::to_wstring(c.textsAfter), outcome);
        // The block follows and the save has the change to keep.
        EXPECT_TRUE(doc.IsDirty());
        const tcBlock* block = doc.GetBlockByID(kCorpusBlock, 0);
        ASSERT_NE(block, nullptr);
        std::vector<uint8_t> bytes = corpus->WriteBlockData();
        EXPECT_EQ(bytes, std::vector<uint8_t>(block->GetData(), block->GetData() + block->GetSize()));
      } else {
        EXPECT_NE(std::wstring::npos, outcome.find(L"'" + std::wstring(c.name) + L"' " + refused)) << tToUTF8(outcome);
        EXPECT_EQ(before, corpus->GetNumTexts());
        ASSERT_EQ(1, corpus->GetNumTexts());
        EXPECT_EQ(one, corpus->GetText(0)->GetFilePath());
        EXPECT_FALSE(doc.IsDirty());
        EXPECT_EQ(nullptr, doc.GetBlockByID(kCorpusBlock, 0));
      }
    }
  }
  Run(L"collectgarbage()");
  corpus.reset();
  g_corpus = nullptr;
}

}  // namespace
