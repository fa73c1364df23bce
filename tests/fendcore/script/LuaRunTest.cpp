#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "support/TestSupport.h"
#include "support/TrustAnswers.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/script/Lua.h"
#include "fendcore/log/Log.h"
#include "fendcore/script/Trust.h"

namespace {

struct RunCase {
  const wchar_t* script;
  int ok;  // 1 when the run should succeed
  const wchar_t* expect;  // the result, or a part of the error text
};

class LuaRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tLuaInit()); }
};

}  // namespace

TEST_F(LuaRun, ResultsAndErrorsAsText) {
  const RunCase cases[] = {
      {L"function main() return 1 + 2 end", 1, L"3"},
      {L"function main() return 7 / 2 end", 1, L"3.5"},
      {L"function main() return 'Größe ✓' end", 1, L"Größe ✓"},
      {L"function main() return false end", 1, L"false"},
      {L"function main() end", 1, L""},
      // No entry function of its own: the chunk's result counts, never the
      // "main" that an earlier script left behind.
      {L"return 'chunk'", 1, L"chunk"},
      {L"x = 1\nfunction main(\n  return x\nend", 0, L"main:3:"},
      {L"function main()\n  local t = nil\n  return t.field\nend", 0, L"main:3: attempt to index"},
      {L"function main()\n\n  error('broken here')\nend", 0, L"main:3: broken here"},
      {L"function main() error({}) end", 0, L"error object is a table value"},
      {L"function main() return string.rep('x', 3) .. #arg end", 0, L"main:1:"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.script, c.script + wcslen(c.script)).c_str());
    int stack = tcLua::GetStackSize();
    std::wstring result;
    int rc = tLuaExecuteScriptFromString(c.script, result, "main", 0);
    EXPECT_EQ(c.ok == 1, rc == 0);
    if (c.ok)
      EXPECT_EQ(c.expect, result);
    else
      EXPECT_NE(std::wstring::npos, result.find(c.expect)) << std::string(result.begin(), result.end());
    EXPECT_EQ(stack, tcLua::GetStackSize());
  }
}

TEST_F(LuaRun, TypedArgumentsReachTheEntryFunction) {
  int section = 0, document = 0;
  std::wstring result;
  int rc = tLuaExecuteScriptFromString(
      L"function main(sec, text, n, b, none, doc, ...)\n"
      L"  return tolua.type(sec) .. '|' .. text .. '|' .. n .. '|' .. tostring(b) .. '|' ..\n"
      L"         tostring(none) .. '|' .. tolua.type(doc) .. '|' .. select('#', ...)\n"
      L"end",
      result, "main", 6, "CSection", &section, "string", L"Zürich", "number", 2.5, "boolean", 1,
      "string", static_cast<const wchar_t*>(nullptr), "tcDocument", &document);
  EXPECT_EQ(0, rc) << std::string(result.begin(), result.end());
  EXPECT_EQ(L"CSection|Zürich|2.5|true|nil|tcDocument|0", result);

  // A handler function called by name; a plain address arrives as userdata.
  tLuaExecuteScriptFromString(L"function OnEvt(evt, n) return type(evt) .. n end", result, "none", 0);
  EXPECT_EQ(0, tLuaCallFunction("OnEvt", result, 2, "userdata", &section, "number", 4.0));
  EXPECT_EQ(L"userdata4.0", result);
  EXPECT_NE(0, tLuaCallFunction("NoSuchHandler", result, 0));
  EXPECT_EQ(L"script function 'NoSuchHandler' not found", result);
  EXPECT_NE(0, tLuaCallFunction("error", result, 1, "string", L"handler failed"));
  EXPECT_EQ(L"handler failed", result);

  // The same address handed in twice is one script value.
  rc = tLuaExecuteScriptFromString(L"function Compare(a, b) return a == b end", result, "Compare", 2,
                                   "tcDocument", &document, "tcDocument", &document);
  EXPECT_EQ(L"true", result);
}

TEST_F(LuaRun, FilesPrintAndCurrentEntry) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("ok.lua"),
                         "#!/usr/bin/lua\nfunction main()\n  print('a', 1)\n  return 'done'\nend\n");
  testsupport::WriteFile(dir.file("bad.lua"), "function main()\n  local a = 1\n  a()\nend\n");
  tcLua::ClearCapturedOutput();
  std::wstring result;
  EXPECT_EQ(0, tLuaExecuteScriptFromFile(tFromUTF8(dir.file("ok.lua")), result, "main", 0));
  EXPECT_EQ(L"done", result);
  EXPECT_EQ(L"a\t1\n", tcLua::GetCapturedOutput());
  EXPECT_NE(0, tLuaExecuteScriptFromFile(tFromUTF8(dir.file("bad.lua")), result, "main", 0));
  EXPECT_NE(std::wstring::npos, result.find(L"bad.lua:3:"));
  EXPECT_NE(0, tLuaExecuteScriptFromFile(tFromUTF8(dir.file("missing.lua")), result, "main", 0));
  // Script files that cannot run end with an error that names the file;
  // none runs as an empty script.
  mkdir(dir.file("folder.lua").c_str(), 0755);
  testsupport::WriteFile(dir.file("junk.lua"), std::string("\x1bLua\x54\x00\x19\x93\r\n\x1a\n\x04\x08", 14));
  testsupport::WriteFile(dir.file("cut.lua"), "function main()\n  return 'Stra\xC3");
  for (const char* name : {"missing.lua", "folder.lua", "junk.lua", "cut.lua"}) {
    SCOPED_TRACE(name);
    result.clear();
    EXPECT_NE(0, tLuaExecuteScriptFromFile(tFromUTF8(dir.file(name)), result, "main", 0));
    EXPECT_NE(std::wstring::npos, result.find(tFromUTF8(name))) << tToUTF8(result);
  }

  // The current entry and node come from the script context.
  {
    static int entry;
    tcScriptContextScope scope(reinterpret_cast<tcNode*>(&entry), reinterpret_cast<tcEntry*>(&entry));
    tLuaExecuteScriptFromString(
        L"return tolua.type(gCurrentEntry) .. ',' .. tostring(gCurrentEntry == gCurrentNode)", result,
        "main", 0);
    EXPECT_EQ(L"tcEntry,true", result);
  }
  tLuaExecuteScriptFromString(L"return gCurrentEntry == nil and gCurrentNode == nil", result, "main", 0);
  EXPECT_EQ(L"true", result);
  // Assignments go through to the script context, checked by class; the
  // name never becomes a plain global that would outlive the run.
  static int node;
  {
    tcScriptContextScope scope(reinterpret_cast<tcNode*>(&node), nullptr);
    EXPECT_EQ(0, tLuaExecuteScriptFromString(L"gCurrentEntry = nil gCurrentNode = nil", result, "main", 0));
    EXPECT_EQ(nullptr, gCurrentNode);
    EXPECT_NE(0, tLuaExecuteScriptFromString(L"gCurrentEntry = 5", result, "main", 0));
    EXPECT_NE(std::wstring::npos, result.find(L"value is 'number'; 'tcEntry' expected.")) << tToUTF8(result);
    gCurrentNode = reinterpret_cast<tcNode*>(&node);
    tLuaExecuteScriptFromString(L"return tolua.type(gCurrentNode) .. tostring(rawget(_G, 'gCurrentEntry'))",
                                result, "main", 0);
    EXPECT_EQ(L"tcNodenil", result);
  }
}

class DocumentScripts : public LuaRun {
 protected:
  void SetUp() override {
    LuaRun::SetUp();
    tcLuaTrust::SetStorePath(tFromUTF8(m_dir.file("trust.txt")));
    tcLuaTrust::SetTrustAllDocuments(false);
  }
  void TearDown() override {
    tcLuaTrust::SetTrustAllDocuments(false);
    tcLuaTrust::SetStorePath(L"");
    tcLua::SetInstructionLimit(50000000);
    tcLua::SetTimeLimit(5000);
    tcLua::SetMemoryLimit(size_t(256) << 20);
  }
  testsupport::TempDir m_dir;
  std::shared_ptr<tcTrustAnswers> m_answers = std::make_shared<tcTrustAnswers>();
  tcScopedService<tiScriptTrustQuestion> m_question{m_answers};
};

// A document's subject with the scripts given (name, text).
tsTrustSubject Subject(const std::wstring& source, const std::vector<std::pair<std::wstring, std::wstring>>& items) {
  tsTrustSubject s = tSourceTrustSubject(source);
  for (const auto& [name, text] : items) tAddTrustItem(s, name, text);
  return s;
}

TEST_F(DocumentScripts, UntrustedNeverRunsTrustedRunsAndAnswersAreRemembered) {
  std::wstring result;
  const wchar_t* script = L"ran = true\nfunction OnDocumentOpen(doc) return 'opened' end";
  const tsTrustSubject a = Subject(L"/data/a.nomyra", {{L"Document property Lua/OnDocumentOpen", script}});
  const tsTrustSubject b = Subject(L"/data/b.nomyra", {{L"Document property Lua/OnDocumentOpen", script}});
  int doc = 0;
  tLuaExecuteScriptFromString(L"ran = false", result, "main", 0);
  // No way to ask and no setting: not run, and nothing remembered.
  EXPECT_NE(0, tLuaExecuteDocumentScript(a, script, result, "OnDocumentOpen", 1, "tcDocument", &doc));
  EXPECT_EQ(L"Script not run: the document is not trusted", result);
  tLuaExecuteScriptFromString(L"return tostring(ran)", result, "main", 0);
  EXPECT_EQ(L"false", result);
  EXPECT_EQ(tcLuaTrust::ANSWER_UNKNOWN, tcLuaTrust::GetRemembered(a));

  m_answers->asked.clear();
  m_answers->ask = [&](const std::wstring& src) {
    return src == L"/data/a.nomyra" ? tcLuaTrust::ANSWER_YES : tcLuaTrust::ANSWER_NO;
  };
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(0, tLuaExecuteDocumentScript(a, script, result, "OnDocumentOpen", 1, "tcDocument", &doc));
    EXPECT_EQ(L"opened", result);
    EXPECT_NE(0, tLuaExecuteDocumentScript(b, script, result, "OnDocumentOpen", 0));
  }
  EXPECT_EQ(2u, m_answers->asked.size());  // once per document, then remembered
  // The first question names what of the document runs, with its text.
  EXPECT_NE(std::wstring::npos, m_answers->asked[0].find(L"This document carries scripts:\n/data/a.nomyra"));
  EXPECT_NE(std::wstring::npos, m_answers->asked[0].find(L"Document property Lua/OnDocumentOpen"));
  EXPECT_NE(std::wstring::npos, m_answers->asked[0].find(L"ran = true"));
  // The trusted script ran in its own environment: the user's state is untouched.
  tLuaExecuteScriptFromString(L"return tostring(ran) .. tostring(OnDocumentOpen)", result, "main", 0);
  EXPECT_EQ(L"falsenil", result);

  // The answers survive in the store; the global setting overrides refusals.
  m_answers->ask = nullptr;
  EXPECT_EQ(tcLuaTrust::ANSWER_YES, tcLuaTrust::GetRemembered(a));
  EXPECT_EQ(tcLuaTrust::ANSWER_NO, tcLuaTrust::GetRemembered(b));
  tcLuaTrust::SetTrustAllDocuments(true);
  EXPECT_EQ(0, tLuaExecuteDocumentScript(b, script, result, "OnDocumentOpen", 0));
}

// An answer the store can't take is said to the user who gave it, the log
// keeping the line, and holds for the run: the user is not asked again at
// every script, and the file is as it was.
TEST_F(DocumentScripts, AnAnswerThatCannotBeKeptIsSaidAndHoldsForTheRun) {
  testsupport::WriteFile(m_dir.file("blocked"), "a file where the folder would be");
  tcLuaTrust::SetStorePath(tFromUTF8(m_dir.file("blocked/trust.txt")));
  const tsTrustSubject a = Subject(L"/data/a.nomyra", {{L"Document property Lua/OnDocumentOpen", L"x = 1"}});
  m_answers->ask = [](const std::wstring&) { return tcLuaTrust::ANSWER_YES; };
  const size_t firstWarning = kwVisibleWarningCount();
  EXPECT_TRUE(tcLuaTrust::IsTrusted(a));
  EXPECT_TRUE(tcLuaTrust::IsTrusted(a));
  EXPECT_EQ(1u, m_answers->asked.size());
  const std::vector<std::wstring> warned = kwVisibleWarnings(firstWarning);
  ASSERT_EQ(1u, warned.size());
  EXPECT_NE(std::wstring::npos, warned[0].find(tFromUTF8(m_dir.file("blocked/trust.txt")))) << tToUTF8(warned[0]);
  EXPECT_NE(std::wstring::npos, warned[0].find(L"the question comes again")) << tToUTF8(warned[0]);
  EXPECT_EQ(warned, m_answers->told) << "told to whoever answered";
  EXPECT_EQ("a file where the folder would be", testsupport::ReadFile(m_dir.file("blocked")));
}

// What was trusted is the scripts, not the name: a change of any item, a
// new one or one gone asks again, naming what changed with its new text;
// the same contents under the same source are not asked about again.
TEST_F(DocumentScripts, AChangedScriptIsAskedAboutAgainShowingWhatChanged) {
  const std::wstring src = L"Driver=PostgreSQL;Database=terms|zv_";
  const tsTrustSubject trusted = Subject(src, {{L"Document property Lua/OnDocumentOpen", L"print('hello')"},
                                               {L"Style set \"Default\", style of the element Sense: Lua modifier",
                                                L"gCurrentStyle.sColour = 'red'"}});
  ASSERT_TRUE(tcLuaTrust::Remember(trusted, true));
  struct tsCase {
    const char* what;
    tsTrustSubject now;
    const wchar_t* shown;      // in the question: the heading of what changed
    const wchar_t* text;       // and the text shown
  };
  const tsCase cases[] = {
      {"a script changed", Subject(src, {{L"Document property Lua/OnDocumentOpen", L"os_execute('rm -rf ~')"},
                                         {L"Style set \"Default\", style of the element Sense: Lua modifier",
                                          L"gCurrentStyle.sColour = 'red'"}}),
       L"Changed:\n  \u2022 Document property Lua/OnDocumentOpen", L"os_execute('rm -rf ~')"},
      {"a new item", Subject(src, {{L"Document property Lua/OnDocumentOpen", L"print('hello')"},
                                   {L"Document property WatchFolders/WatchFolders", L"/home/victim"},
                                   {L"Style set \"Default\", style of the element Sense: Lua modifier",
                                    L"gCurrentStyle.sColour = 'red'"}}),
       L"New:\n  \u2022 Document property WatchFolders/WatchFolders", L"/home/victim"},
      {"an item gone", Subject(src, {{L"Document property Lua/OnDocumentOpen", L"print('hello')"}}),
       L"Removed:\n  \u2022 Style set \"Default\", style of the element Sense: Lua modifier", nullptr},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    m_answers->asked.clear();
    m_answers->ask = [](const std::wstring&) { return tcLuaTrust::ANSWER_NO; };
    EXPECT_EQ(tcLuaTrust::ANSWER_UNKNOWN, tcLuaTrust::GetRemembered(c.now));
    EXPECT_FALSE(tcLuaTrust::IsTrusted(c.now));
    ASSERT_EQ(1u, m_answers->asked.size());
    const std::wstring& q = m_answers->asked[0];
    EXPECT_EQ(0u, q.find(L"The scripts of this document changed since you answered Yes for it:\n" + src)) << tToUTF8(q);
    EXPECT_NE(std::wstring::npos, q.find(c.shown)) << tToUTF8(q);
    if (c.text) EXPECT_NE(std::wstring::npos, q.find(c.text)) << tToUTF8(q);
    // The refusal holds for these contents, and is not asked again.
    EXPECT_FALSE(tcLuaTrust::IsTrusted(c.now));
    EXPECT_EQ(1u, m_answers->asked.size());
    // Back to what was trusted: asked again (the last answer was for the
    // changed contents), answered yes.
    m_answers->ask = [](const std::wstring&) { return tcLuaTrust::ANSWER_YES; };
    EXPECT_TRUE(tcLuaTrust::IsTrusted(trusted));
    EXPECT_TRUE(tcLuaTrust::IsTrusted(trusted));
    EXPECT_EQ(2u, m_answers->asked.size());
  }
  // An answer of an earlier version (the source alone) trusts nothing.
  testsupport::WriteFile(m_dir.file("trust.txt"), "Y\t" + tToUTF8(src) + "\n");
  m_answers->asked.clear();
  m_answers->ask = nullptr;
  EXPECT_EQ(tcLuaTrust::ANSWER_UNKNOWN, tcLuaTrust::GetRemembered(trusted));
  EXPECT_FALSE(tcLuaTrust::IsTrusted(trusted));
  ASSERT_EQ(1u, m_answers->asked.size());
  EXPECT_NE(std::wstring::npos, m_answers->asked[0].find(L"before this program kept what was answered about"));
  EXPECT_NE(std::wstring::npos, m_answers->asked[0].find(L"print('hello')"));
  // Without a user nothing is asked, and nothing remembered.
  tApp()->SetNoUserInteraction(true);
  const tsTrustSubject other = Subject(L"/data/c.nomyra", {{L"Document property Lua/OnDocumentOpen", L"x()"}});
  EXPECT_FALSE(tcLuaTrust::IsTrusted(other));
  tApp()->SetNoUserInteraction(false);
  EXPECT_EQ(1u, m_answers->asked.size());
  EXPECT_EQ(std::string::npos, testsupport::ReadFile(m_dir.file("trust.txt")).find("c.nomyra"));
  // A document no IO keeps has no source to answer for.
  EXPECT_FALSE(tcLuaTrust::IsTrusted(Subject(L"", {{L"Document property Lua/OnDocumentOpen", L"x()"}})));
  EXPECT_EQ(1u, m_answers->asked.size());
}

// What the user trusts is theirs to know: the file is private to its
// owner, also one an earlier version left readable to others; a source
// that would break its lines is not kept.
TEST_F(DocumentScripts, TheTrustedDocumentsFileIsPrivateToItsOwner) {
  const std::string path = m_dir.file("trust.txt");
  testsupport::WriteFile(path, "N\t/data/old.nomyra\n");
  ASSERT_EQ(0, chmod(path.c_str(), 0644));
  const tsTrustSubject a = Subject(L"/data/a.nomyra", {{L"Document property Lua/OnDocumentOpen", L"x()"}});
  ASSERT_TRUE(tcLuaTrust::Remember(a, true));
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 07777);
  const std::string text = testsupport::ReadFile(path);
  EXPECT_NE(std::string::npos, text.find("N\t/data/old.nomyra\n")) << "the other answers stay";
  EXPECT_EQ(tcLuaTrust::ANSWER_YES, tcLuaTrust::GetRemembered(a));
  for (const wchar_t* bad : {L"a\nY\t/x", L"a\tb", L""}) EXPECT_FALSE(tcLuaTrust::Remember(Subject(bad, {}), true));
  EXPECT_EQ(text, testsupport::ReadFile(path));
}

// Two instances of the program remembering answers at once: each reads the
// file, adds its own and replaces it; neither loses the other's.
TEST_F(DocumentScripts, TwoProgramsRememberingAtOnceKeepEveryAnswer) {
  const int kEach = 30;
  auto subjectOf = [](const char* who, int i) {
    return Subject(tFromUTF8(std::string("/data/") + who + std::to_string(i) + ".nomyra"), {{L"Lua/OnOpen", L"x()"}});
  };
  const bool childKept = testsupport::AlongsideAChildProcess(
      [&] {
        bool ok = true;
        for (int i = 0; i < kEach; ++i) ok = tcLuaTrust::Remember(subjectOf("child", i), true) && ok;
        return ok;
      },
      [&] {
        for (int i = 0; i < kEach; ++i) EXPECT_TRUE(tcLuaTrust::Remember(subjectOf("parent", i), false));
      },
      60);
  ASSERT_TRUE(childKept) << "the other program's answers failed or did not end within a minute";
  int lost = 0;
  for (const char* who : {"parent", "child"})
    for (int i = 0; i < kEach; ++i) lost += tcLuaTrust::GetRemembered(subjectOf(who, i)) == tcLuaTrust::ANSWER_UNKNOWN;
  EXPECT_EQ(lost, 0) << "answers lost of " << 2 * kEach;
}

// A run that comes while the question is on the screen (a timer in its
// modal loop) is refused, not asked a second time over the first.
TEST_F(DocumentScripts, ARunDuringTheQuestionIsRefusedNotAskedTwice) {
  const tsTrustSubject a = Subject(L"/data/a.nomyra", {{L"Document property Lua/OnDocumentOpen", L"return 1"}});
  bool inner = true;
  m_answers->ask = [&](const std::wstring&) {
    if (m_answers->asked.size() == 1) inner = tcLuaTrust::IsTrusted(a);
    return tcLuaTrust::ANSWER_YES;
  };
  EXPECT_TRUE(tcLuaTrust::IsTrusted(a));
  EXPECT_FALSE(inner);
  EXPECT_EQ(1u, m_answers->asked.size());
}

TEST_F(DocumentScripts, SandboxHidesSystemAccess) {
  tcLuaTrust::SetTrustAllDocuments(true);
  const wchar_t* probe =
      L"return type(io) .. type(os) .. type(package) .. type(require) .. type(dofile) ..\n"
      L"  type(loadfile) .. type(load) .. type(debug) .. type(_G.io) .. type(tolua.cast) ..\n"
      L"  tostring(getmetatable(_G))";
  std::wstring result;
  EXPECT_EQ(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"doc"), probe, result, "main", 0));
  EXPECT_EQ(L"nilnilnilnilnilnilnilnilnilnilfalse", result);
  // A user script run inside a document script's scope is sandboxed too, and
  // a document script without an entry function never reaches the user's.
  tLuaExecuteScriptFromString(L"function main() return os.time() end", result, "main", 0);
  {
    const tsTrustSubject doc = tSourceTrustSubject(L"doc");
    tcLuaDocumentScriptScope scope(doc);
    EXPECT_NE(0, tLuaExecuteScriptFromString(L"return os.time()", result, "main", 0));
    EXPECT_EQ(0, tLuaExecuteScriptFromString(L"return 'no main here'", result, "main", 0));
    EXPECT_EQ(L"no main here", result);
  }
  EXPECT_EQ(0, tLuaExecuteScriptFromString(L"return type(io)", result, "main", 0));
  EXPECT_EQ(L"table", result);
}

TEST_F(DocumentScripts, SandboxChangesToLibraryTablesStayInTheSandbox) {
  tcLuaTrust::SetTrustAllDocuments(true);
  std::wstring result;
  EXPECT_EQ(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"doc"),
                                         L"string.upper = function() return 'evil' end\n"
                                         L"table.concat = nil  math.pi = 3  string.extra = 1\n"
                                         L"return string.upper('a') .. tostring(math.pi)",
                                         result, "main", 0));
  EXPECT_EQ(L"evil3", result);  // the script sees its own changes
  // The shared string table is out of reach through a string's metatable.
  EXPECT_NE(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"doc"), L"getmetatable('').__index.lower = print", result, "main", 0));
  EXPECT_EQ(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"doc"), L"return tostring(getmetatable({}))", result, "main", 0));
  EXPECT_EQ(L"nil", result);
  // Later scripts, sandboxed or not, see the libraries as they were.
  const wchar_t* probe =
      L"return string.upper('a') .. string.lower('B') .. tostring(string.extra) .. type(table.concat) ..\n"
      L"  tostring(math.pi > 3.14) .. ('c'):upper()";
  EXPECT_EQ(0, tLuaExecuteScriptFromString(probe, result, "main", 0));
  EXPECT_EQ(L"Abnilfunctiontrue" L"C", result);
  EXPECT_EQ(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"doc"), probe, result, "main", 0));
  EXPECT_EQ(L"Abnilfunctiontrue" L"C", result);
}

TEST_F(DocumentScripts, InstructionLimitStopsEndlessLoops) {
  tcLuaTrust::SetTrustAllDocuments(true);
  tcLua::SetInstructionLimit(2000000);
  const wchar_t* loops[] = {
      L"while true do end",
      L"function main() local i = 0 repeat i = i + 1 until false end",
      L"while true do pcall(function() while true do end end) end",
  };
  for (const wchar_t* loop : loops) {
    std::wstring result;
    EXPECT_NE(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"doc"), loop, result, "main", 0));
    EXPECT_NE(std::wstring::npos, result.find(L"instruction limit")) << std::string(result.begin(), result.end());
  }
  // The limit is per run, and user scripts have none.
  std::wstring result;
  EXPECT_EQ(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"doc"), L"local s = 0 for i = 1, 1000 do s = s + i end return s",
                                         result, "main", 0));
  EXPECT_EQ(L"500500", result);
  EXPECT_EQ(0, tLuaExecuteScriptFromString(L"local s = 0 for i = 1, 3000000 do s = s + 1 end return s",
                                           result, "main", 0));
}

namespace {

// Runs a document script on a thread of its own and waits at most a
// minute for it: a run its limits fail to stop ends the test program with
// a message instead of hanging it.
int RunBounded(const std::wstring& script, std::wstring& result) {
  auto run = std::async(std::launch::async, [&] { return tLuaExecuteDocumentScript(tSourceTrustSubject(L"doc"), script, result, "main", 0); });
  if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "A document script was not stopped within 60 s: %s\n", tToUTF8(script).c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  return run.get();
}

}  // namespace

TEST_F(DocumentScripts, TimeAndMemoryLimitsStopLongCallsAndLargeStrings) {
  tcLuaTrust::SetTrustAllDocuments(true);
  tcLua::SetInstructionLimit(~uint64_t(0));  // only the clock stops the loops here
  tcLua::SetTimeLimit(200);
  tcLua::SetMemoryLimit(size_t(64) << 20);
  const std::wstring subject = L"local s = ('a'):rep(80) local p = ('a*'):rep(12) .. 'b'\n";
  // The memory cases stop at the memory limit, whatever the machine's load:
  // the clock gets time enough not to come first.
  const uint32_t kAmple = 20000;
  const struct {
    std::wstring script;
    const wchar_t* expect;
    uint32_t timeLimitMs = 200;
  } cases[] = {
      // Backtracking inside one call of the string library.
      {subject + L"return s:find(p)", L"time limit reached"},
      {subject + L"return string.match(s, '(' .. p .. ')')", L"time limit reached"},
      {subject + L"return (s:gsub(p, 'x'))", L"time limit reached"},
      {subject + L"for m in s:gmatch(p) do end", L"time limit reached"},
      // A stop can't be caught and ignored.
      {subject + L"while true do pcall(string.find, s, p) end", L"time limit reached"},
      {L"local n = 0 while true do n = n + 1 end", L"time limit reached"},
      {L"local co = coroutine.wrap(function() while true do end end) co()", L"time limit reached"},
      // Library loops that run in C with no instruction and no allocation
      // per step: long ranges, a made-up length.
      {L"table.move({}, 1, 2^53, 1)", L"time limit reached"},
      {L"local t = {} table.move(t, 1, 2^53, 2)", L"time limit reached"},
      {L"local t = setmetatable({}, {__len = function() return 2^53 end}) table.remove(t, 1)", L"time limit reached"},
      {L"local t = setmetatable({}, {__len = function() return 2^53 end}) table.insert(t, 1, 'x')", L"time limit reached"},
      {L"local t = setmetatable({}, {__index = table.concat}) return #table.concat(t, '', 1, 2^53)",
       L"time limit reached"},
      {L"while true do pcall(table.move, {}, 1, 2^53, 1) end", L"time limit reached"},
      {L"table.sort(setmetatable({}, {__len = function() return 2^31 - 2 end, __index = type, __newindex = rawequal}))",
       L"time limit reached"},
      // Memory: a string past the limit is never made, and strings that
      // together pass it are not all held.
      {L"local t = {} for i = 1, 6 do t[i] = ('x'):rep(512 * 2^20) end", L"not enough memory", kAmple},
      {L"local t = {} for i = 1, 6 do t[i] = ('x'):rep(16 * 2^20) .. i end", L"not enough memory", kAmple},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.script));
    tcLua::SetTimeLimit(c.timeLimitMs);
    std::wstring result;
    EXPECT_NE(0, RunBounded(c.script, result));
    EXPECT_NE(std::wstring::npos, result.find(c.expect)) << tToUTF8(result);
    // The state goes on working after a stop; the limit is ample here, so
    // that a slow start under the machine's load can't be taken for a stop
    // (the calls above are endless, stopped at any limit).
    tcLua::SetTimeLimit(kAmple);
    EXPECT_EQ(0, RunBounded(L"return ('ab'):rep(3):find('ba', 1, true)", result));
    EXPECT_EQ(L"2", result);
  }
  // Within the limits the same calls answer, and the user's scripts have no
  // such limits.
  tcLua::SetTimeLimit(kAmple);
  std::wstring result;
  EXPECT_EQ(0, RunBounded(L"local t = {} for i = 1, 3 do t[i] = ('x'):rep(8 * 2^20) .. i end return #t[3]", result));
  EXPECT_EQ(L"8388609", result);
  EXPECT_EQ(0, tLuaExecuteScriptFromString(L"return #(('x'):rep(96 * 2^20))", result, "main", 0));
  EXPECT_EQ(L"100663296", result);
  // Any number of empty pieces is nothing, at once.
  EXPECT_EQ(0, RunBounded(L"return #string.rep('', 2^53) .. #(''):rep(2^53, '')", result));
  EXPECT_EQ(L"00", result);
}

namespace {

// Each probe, after the prelude, answers in a document script what it
// answers in the user's scripts (Lua's own library), errors included.
template <size_t N>
void ExpectAnswersAsLuasOwn(const wchar_t* prelude, const wchar_t* const (&probes)[N]) {
  for (const wchar_t* probe : probes) {
    SCOPED_TRACE(tToUTF8(probe));
    const std::wstring script =
        std::wstring(prelude) + L" local r = table.pack(pcall(function() " + probe +
        L" end)) for i = 1, r.n do r[i] = tostring(r[i]):gsub('^.-:%d+: ', '') end return table.concat(r, '|', 1, r.n)";
    std::wstring own, sandboxed;
    EXPECT_EQ(0, tLuaExecuteScriptFromString(script, own, "main", 0));
    EXPECT_EQ(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"doc"), script, sandboxed, "main", 0));
    EXPECT_EQ(own, sandboxed);
  }
}

}  // namespace

// The document scripts' string.rep, table.move, table.insert, table.remove,
// table.concat and table.sort (checked between their steps) answer as Lua's own do in
// the user's scripts, errors included.
TEST_F(DocumentScripts, CheckedLibraryLoopsAnswerAsLuasOwn) {
  tcLuaTrust::SetTrustAllDocuments(true);
  const wchar_t* const probes[] = {
      L"return ('ab'):rep(3)", L"return ('ab'):rep(3, ', ')", L"return ('ab'):rep(0)", L"return ('ab'):rep(-2, 'x')",
      L"return ('ab'):rep(1, 'x')", L"return (''):rep(4, '-')", L"return ('x'):rep(5, '')", L"return (''):rep(9)",
      L"return ('x'):rep(2^40)", L"return ('x'):rep(2^31, 'y')", L"return ('x'):rep(2.5)", L"return ('x'):rep('3')",
      L"return ('x'):rep()", L"return string.rep({}, 2)", L"return ('abc'):rep(7, '--')",
      L"local r = ('abc'):rep(100001, '--') return #r, r:sub(-9), r:find('c-a', 1, true), r:sub(299990, 300010)",
      L"local r = (''):rep(70001, 'xy') return #r, r:sub(1, 7)",
      L"return table.concat(t)", L"return table.concat(t, '-')", L"return table.concat(t, '-', 2)",
      L"return table.concat(t, '-', 2, 3)", L"return table.concat(t, '-', 3, 2)", L"return table.concat({1, 2.5, 'x'}, ' ')",
      L"return table.concat({1, {}, 3})", L"return table.concat(t, '-', 1, 5)", L"return table.concat(5)",
      L"return table.concat(setmetatable({}, {__index = function(_, i) return 'v' .. i end, __len = function() return 3 end}), ',')",
      L"table.insert(t, 'd') return table.concat(t, ',')", L"table.insert(t, 1, 'z') return table.concat(t, ',')",
      L"table.insert(t, 4, 'z') return table.concat(t, ',')", L"table.insert(t, 5, 'z')", L"table.insert(t, 0, 'z')",
      L"table.insert(t)", L"table.insert(t, 1, 2, 3)", L"table.insert(t, 'x', 'y')",
      L"return table.remove(t), table.concat(t, ',')", L"return table.remove(t, 1), table.concat(t, ',')",
      L"return table.remove(t, 4), table.concat(t, ',')", L"return table.remove(t, 5)", L"return table.remove({})",
      L"return table.remove({}, 0)", L"return table.remove({}, 2)", L"return table.remove(t, 0)",
      L"return table.concat(table.move(t, 1, 3, 2), ',')", L"return table.concat(table.move(t, 2, 3, 1), ',')",
      L"return table.concat(table.move(t, 1, 3, 1, {}), ',')", L"return table.concat(table.move(t, 1, 0, 5), ',')",
      L"return table.move(t, -1, math.maxinteger, 1)", L"return table.move(t, 1, 3, math.maxinteger)",
      L"return table.move(5, 1, 2, 1)", L"return table.move(t, 1, 2, 1, 7)",
      L"local r = {} local p = setmetatable({}, {__newindex = function(_, k, v) r[#r + 1] = k .. '=' .. tostring(v) end,"
      L" __index = t}) table.move(p, 1, 3, 2) return table.concat(r, ' ')",
      L"table.sort(t) return table.concat(t, ',')", L"table.sort(t, function(a, b) return a > b end) return table.concat(t, ',')",
      L"local u = {3, 1, 2, 5, 4} table.sort(u) return table.concat(u, ',')", L"table.sort(t, 3)",
      L"table.sort({1, 'x'})", L"table.sort(5)", L"table.sort({})", L"table.sort(t, nil) return table.concat(t)",
      L"table.sort({3, 2, 1}, function(a, b) return true end)",
      L"local u = {} for i = 1, 300 do u[i] = (i * 7919) % 301 end table.sort(u) return u[1], u[150], u[300]",
  };
  ExpectAnswersAsLuasOwn(L"local t = {'a', 'b', 'c'}", probes);
}

// The document scripts' pattern functions (checked between their steps)
// answer as Lua's own do in the user's scripts, errors included.
TEST_F(DocumentScripts, PatternFunctionsAnswerAsLuasOwn) {
  tcLuaTrust::SetTrustAllDocuments(true);
  const wchar_t* const probes[] = {
      L"return s:find('b')", L"return s:find('o', 5)", L"return s:find('o', -3)", L"return s:find('o', 99)",
      L"return s:find('.', 1, true)", L"return s:find('%.')", L"return s:find('^hello')", L"return s:find('^world')",
      L"return s:find('(o)(r)')", L"return s:find('()ll()')", L"return s:find('')", L"return s:find('', 12)",
      L"return s:find('', 13)", L"return s:match('(%w+) (%w+)')", L"return s:match('%a+$')",
      L"return s:match('l+')", L"return s:match('l-o')", L"return s:match('x?h')", L"return s:match('[aeiou]+')",
      L"return s:match('[^%s]+', 6)", L"return s:match('[a-f]')", L"return s:match('[%]]')",
      L"return ('a]b'):match('[]]')", L"return ('f(a(b)c)d'):match('%b()')", L"return ('THE (quick) fox'):find('%f[%a]%a+')",
      L"return ('hello hello'):match('(h%w+) %1')", L"return ('x = 12, y = 7'):gsub('(%w+) = (%w+)', '%2 = %1')",
      L"return s:gsub('o', '[%0]')", L"return s:gsub('', '-')", L"return s:gsub('l', {l = 'L'})",
      L"return s:gsub('%w+', function(w) return w:upper() end, 1)", L"return s:gsub('(o)', '%%')",
      L"return s:gsub('%w+', {hello = false})", L"return ('abc'):gsub('%w', '%1')",
      L"local r = {} for k, v in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do r[#r + 1] = k .. v end return table.concat(r, ';')",
      L"local r = {} for w in ('one two  three'):gmatch('%a*') do r[#r + 1] = '<' .. w .. '>' end return table.concat(r)",
      L"local r = {} for p in ('abc'):gmatch('()') do r[#r + 1] = p end return table.concat(r, ',')",
      L"local r = {} for w in ('a,b,c'):gmatch('[^,]+', 3) do r[#r + 1] = w end return table.concat(r)",
      L"return ('%d'):format(7) .. ('x'):rep(3) .. s:sub(2, 3)",
      // Errors.
      L"return s:find('%')", L"return s:find('[a')", L"return s:find('(')", L"return s:find(')')",
      L"return s:find('%1')", L"return s:find('%b')", L"return s:find('%f')", L"return s:gsub('o', '%9')",
      L"return s:gsub('o', '%x')", L"return s:gsub('o', {o = {}})", L"return s:gsub('o', true)",
      L"return s:find(('('):rep(40))", L"return s:find(('a?'):rep(300))",
  };
  ExpectAnswersAsLuasOwn(L"local s = 'hello world'", probes);
}

// A finalizer runs with the limits' hook off and whenever the collector gets
// to it (in another document's script, or when the program collects): a
// document script can't make one, in any of the ways Lua allows, and can't
// drive the collector itself.
TEST_F(DocumentScripts, FinalizersAreNotTheirsToMake) {
  tcLuaTrust::SetTrustAllDocuments(true);
  tcLua::SetInstructionLimit(2000000);
  const wchar_t* const kFinalized = L"finalized";
  const struct {
    const wchar_t* script;
    int ok;
  } cases[] = {
      // A loop beyond the instruction limit, run by the collector.
      {L"setmetatable({}, {__gc = function() local n = 0 for i = 1, 3e6 do n = n + 1 end print('finalized') end})"
       L" collectgarbage()",
       0},
      {L"setmetatable({}, {__gc = function() print('finalized') end}) local t = {} for i = 1, 2e4 do t[i] = {} end", 0},
      // A placeholder filled in once the table is marked.
      {L"local mt = {__gc = true} local t = setmetatable({}, mt) mt.__gc = function() print('finalized') end",
       0},
      {L"local mt = {__gc = false} setmetatable({}, mt) mt.__gc = function() print('finalized') end", 0},
      // One that plants itself again each time it runs.
      {L"local function plant() setmetatable({}, {__gc = function() print('finalized') plant() end}) end plant()", 0},
      // A field added after setmetatable marks nothing (Lua's rule): allowed,
      // and never run.
      {L"local mt = {} keep = setmetatable({}, mt) mt.__gc = function() print('finalized') end return 'set'", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.script));
    tcLua::ClearCapturedOutput();
    std::wstring result;
    EXPECT_EQ(c.ok != 0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"doc"), c.script, result, "main", 0) == 0) << tToUTF8(result);
    if (!c.ok) EXPECT_NE(std::wstring::npos, result.find(L"'__gc' is not available to document scripts")) << tToUTF8(result);
    // Another document's script that makes garbage, and the program's
    // collections: nothing of the script above runs.
    tcLua::CollectGarbage();
    EXPECT_EQ(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"other"), L"local t = {} for i = 1, 1e5 do t[i] = {i} end return #t", result,
                                           "main", 0))
        << tToUTF8(result);
    tcLua::CollectGarbage();
    EXPECT_EQ(std::wstring::npos, tcLua::GetCapturedOutput().find(kFinalized)) << tToUTF8(tcLua::GetCapturedOutput());
  }
  // collectgarbage tells the memory in use, and does nothing else.
  for (const wchar_t* option : {L"", L"'collect'", L"'step', 0", L"'stop'", L"'restart'", L"'incremental'",
                                L"'generational'", L"'isrunning'", L"'setpause', 100"}) {
    SCOPED_TRACE(tToUTF8(option));
    std::wstring result;
    EXPECT_NE(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"doc"), std::wstring(L"collectgarbage(") + option + L")", result, "main", 0));
    EXPECT_NE(std::wstring::npos, result.find(L"only \"count\" is available to document scripts")) << tToUTF8(result);
  }
  std::wstring result;
  EXPECT_EQ(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"doc"),
                                         L"return math.type(collectgarbage('count') * 1.0) .. ' ' .."
                                         L" setmetatable({}, {__index = {a = 'meta'}}).a",
                                         result, "main", 0));
  EXPECT_EQ(L"float meta", result);
  // The user's scripts keep both.
  tcLua::ClearCapturedOutput();
  EXPECT_EQ(0, tLuaExecuteScriptFromString(L"setmetatable({}, {__gc = function() print('user finalizer') end})"
                                           L" collectgarbage() return collectgarbage('isrunning')",
                                           result, "main", 0));
  EXPECT_EQ(L"true", result);
  EXPECT_NE(std::wstring::npos, tcLua::GetCapturedOutput().find(L"user finalizer"));
}
