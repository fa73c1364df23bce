// The bound calls whose work or output the check of their arguments (a
// mebibyte a text) does not bound, called from document scripts: each is
// refused before it starts, or stopped on its way, with the script's
// error, whichever limit of the run it would pass; the program holds no
// more than the run's memory limit for it; within the limits each answers
// as before, and the user's own scripts have no such limits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "fendcore/io/DocumentTrust.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/collate/SortLocale.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "lua/LuaAPI.h"
#include "support/ScopedTranslation.h"

namespace {

const tGUID kLocaleSort = tGUIDFromString(L"{5C0A1E55-0000-4000-8000-00000000F022}");

class ScriptLimits : public ::testing::Test {
 protected:
  tcDocument doc;

  static void SetUpTestSuite() { ASSERT_EQ(1, tInitLuaAPI()); }
  void SetUp() override {
    doc.CreateDefaultPlovDTD();
    // A sort method whose sort compares by the locale, for the fuzz test.
    static const bool registered =
        g_pSortRegistry->RegisterSortPlugin(kLocaleSort, L"Locale", L"", tCreateSortWindows);
    ASSERT_TRUE(registered);
    tcSortMethod* method = new tcSortMethod();
    method->Init(kLocaleSort);
    ASSERT_TRUE(method->GetSort());
    doc.AddSortMethod(method);
    doc.CreateDoc(L"test");
    tcLanguage* section = doc.GetDictionary()->AddLanguage(L"English");
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4));
    e->SetLemmaSign(L"apple");
    section->InsertEntry(e);
    tSetScriptsDocument(&doc);
    tcLuaTrust::SetTrustAllDocuments(true);
  }
  void TearDown() override {
    tcLuaTrust::SetTrustAllDocuments(false);
    tcLua::SetInstructionLimit(50000000);
    tcLua::SetTimeLimit(5000);
    tcLua::SetMemoryLimit(size_t(256) << 20);
    tSetScriptsDocument(nullptr);
  }

  // A document script's run on a thread of its own, waited for at most a
  // minute: a call its limits fail to stop ends the program with a message
  // instead of hanging it.
  static int RunBounded(const std::wstring& script, std::wstring& result) {
    auto run = std::async(std::launch::async,
                          [&] { return tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/a.nomyra"), script, result, "main", 0); });
    if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      std::fprintf(stderr, "A document script was not stopped within 60 s: %s\n", tToUTF8(script).c_str());
      std::fflush(stderr);
      std::_Exit(1);
    }
    return run.get();
  }

  // The error of a document script's run within the limits given, which
  // must fail.
  static std::wstring StoppedWithin(const std::wstring& script, uint64_t instructions, uint32_t milliseconds,
                                    size_t memory) {
    tcLua::SetInstructionLimit(instructions);
    tcLua::SetTimeLimit(milliseconds);
    tcLua::SetMemoryLimit(memory);
    std::wstring result;
    EXPECT_NE(0, RunBounded(script, result));
    return result;
  }
};

const std::wstring kEntry = L"local doc = tApp():GetCurrentDoc() local e = doc:GetSection(0):GetEntry(0)\n";

// Each call at the sizes that ran minutes or took gigabytes, within the
// default limits (or the limits the case sets): refused before it starts,
// or stopped, with the reason. The cases that meet the memory limit give
// the clock time enough not to come first, whatever the machine's load.
TEST_F(ScriptLimits, CallsBeyondTheRunsLimitsAreRefusedOrStopped) {
  const uint64_t kNoInstructionLimit = ~uint64_t(0);
  const uint32_t kAmple = 60000;
  const struct {
    const char* name;
    std::wstring script;
    const wchar_t* expect;
    uint64_t instructions = 50000000;
    uint32_t milliseconds = 5000;
    size_t memory = size_t(256) << 20;
  } cases[] = {
      {"two 256 KiB texts' distance: 68 billion steps",
       L"local a, b = ('a'):rep(2^18), ('b'):rep(2^18) return tLevenshteinDistance(a, b)",
       L"'tLevenshteinDistance' refused: script stopped: instruction limit reached"},
      {"the distance with transpositions of two 16 KiB texts",
       L"local a, b = ('ab'):rep(2^13), ('ba'):rep(2^13) return tLevenshteinDistance(a, b, 1, 1, 1, 1)",
       L"'tLevenshteinDistance' refused: script stopped: instruction limit reached"},
      {"the steps of many smaller distances add up",
       L"local a = ('a'):rep(2000) for i = 1, 1000 do tLevenshteinDistance(a, a) end",
       L"'tLevenshteinDistance' refused: script stopped: instruction limit reached"},
      {"a distance that would outlast the time limit, whatever the instruction limit",
       L"local a, b = ('a'):rep(2^18), ('b'):rep(2^18) return tLevenshteinDistance(a, b)",
       L"script stopped: time limit reached", kNoInstructionLimit, 1},
      {"a 16 KiB text of tildes and a 16 KiB headword: 256 million characters",
       kEntry + L"e:SetLemmaSign(('h'):rep(2^14)) return #tExpandTilde(doc, ('~'):rep(2^14), e, false)",
       L"'tExpandTilde' refused: not enough memory", 50000000, kAmple},
      {"every character of 16 KiB replaced by 16 KiB",
       L"return #tStrReplace(('a'):rep(2^14), 'a', ('b'):rep(2^14))", L"'tStrReplace' refused: not enough memory",
       50000000, kAmple},
      {"the same, counting the replacements",
       L"return tStrReplaceW(('a'):rep(2^14), 'a', ('b'):rep(2^14), true)", L"'tStrReplace' refused: not enough memory",
       50000000, kAmple},
      {"a regular expression's replacement, its output counted as it grows",
       L"return #tRegReplace(('a'):rep(2^14), 'a', ('b'):rep(2^14))", L"'tRegReplace' refused: not enough memory",
       50000000, kAmple, size_t(16) << 20},
      {"texts kept in the document's properties, a mebibyte each",
       kEntry + L"local p = doc:GetProperties() local v = ('v'):rep(2^18)\n"
                L"for i = 1, 100000 do p:SetString('Hostile', 'k' .. i, v) end",
       L"'SetString' refused: not enough memory", 50000000, kAmple, size_t(64) << 20},
      {"two thousand million pairs of a sort's fuzz test",
       L"tSortFuzzTest(tApp():GetCurrentDoc():GetSortMethod(0):GetSort(), 2147483647, true)",
       L"'tSortFuzzTest' refused: script stopped: instruction limit reached"},
      {"texts kept in the document's nodes",
       kEntry + L"local v = ('v'):rep(2^16) for i = 1, 100000 do e:SetLemmaSign(v .. i) end",
       L"'SetLemmaSign' refused: not enough memory", 50000000, kAmple, size_t(8) << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring result = StoppedWithin(c.script, c.instructions, c.milliseconds, c.memory);
    EXPECT_NE(std::wstring::npos, result.find(c.expect)) << tToUTF8(result);
  }
  // What the properties' run kept stayed within its memory limit: four
  // bytes a character of about a quarter of a mebibyte each.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < doc.GetProperties()->GetNumProperties(); ++i)
    kept += doc.GetProperties()->GetProperty(i).GetVar().GetPath() == L"Hostile";
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, 64u);
}

// The reasons a run stops for, which the user reads in the error a script
// ends with (the message box or the console shows it), are the catalogue's
// texts: the limits the run's own steps reach (instructions, time, and
// the memory Lua could not allocate), and those a bound call is refused or
// stopped for, in the frame of the call. A call that the clock may meet
// either before it starts or on its way reads in one of the two frames.
TEST_F(ScriptLimits, TheReasonsARunStopsForReadInTheCatalogueText) {
  const testsupport::tcScopedTranslation german({
      {"SCRIPT_REFUSED", L"\u00BB%ls\u00AB abgelehnt: %ls"},
      {"SCRIPT_STOPPED_IN", L"\u00BB%ls\u00AB angehalten: %ls"},
      {"SCRIPT_STOPPED_INSTRUCTION_LIMIT", L"Skript angehalten: Befehlsgrenze erreicht"},
      {"SCRIPT_STOPPED_TIME_LIMIT", L"Skript angehalten: Zeitgrenze erreicht"},
      {"SCRIPT_NOT_ENOUGH_MEMORY", L"Nicht genug Speicher"},
  });
  const uint64_t kNoInstructionLimit = ~uint64_t(0);
  const uint32_t kAmple = 60000;
  const struct {
    const char* name;
    std::wstring script;
    std::vector<std::wstring> readsAs;  // one of these
    uint64_t instructions = 50000000;
    uint32_t milliseconds = 5000;
    size_t memory = size_t(256) << 20;
  } cases[] = {
      {"the script's own loop past the instruction limit", L"local n = 0 while true do n = n + 1 end",
       {L"Skript angehalten: Befehlsgrenze erreicht"}, 100000, kAmple},
      {"a pcall in the loop does not swallow it", L"while true do pcall(function() local n = 0 while true do n = n + 1 end end) end",
       {L"Skript angehalten: Befehlsgrenze erreicht"}, 100000, kAmple},
      {"the script's own loop past the time limit", L"local n = 0 while true do n = n + 1 end",
       {L"Skript angehalten: Zeitgrenze erreicht"}, kNoInstructionLimit, 1},
      {"a pattern match past the time limit", L"return (('a'):rep(2^16) .. 'b'):find(('a*'):rep(40) .. 'c')",
       {L"Skript angehalten: Zeitgrenze erreicht"}, kNoInstructionLimit, 1},
      {"tables of the script's own past the memory limit",
       L"local t = {} for i = 1, 2^30 do t[i] = ('x'):rep(100) .. i end", {L"Nicht genug Speicher"}, kNoInstructionLimit,
       kAmple, size_t(16) << 20},
      {"a bound call's steps past the instruction limit",
       L"local a, b = ('a'):rep(2^18), ('b'):rep(2^18) return tLevenshteinDistance(a, b)",
       {L"\u00BBtLevenshteinDistance\u00AB abgelehnt: Skript angehalten: Befehlsgrenze erreicht"}},
      {"a bound call's output past the memory limit", L"return #tStrReplace(('a'):rep(2^14), 'a', ('b'):rep(2^14))",
       {L"\u00BBtStrReplace\u00AB abgelehnt: Nicht genug Speicher"}, 50000000, kAmple},
      {"a regular expression's output past the memory limit", L"return #tRegReplace(('a'):rep(2^14), 'a', ('b'):rep(2^14))",
       {L"\u00BBtRegReplace\u00AB abgelehnt: Nicht genug Speicher"}, 50000000, kAmple, size_t(16) << 20},
      {"texts a bound call keeps past the memory limit",
       kEntry + L"local p = doc:GetProperties() local v = ('v'):rep(2^18)\n"
                L"for i = 1, 100000 do p:SetString('Hostile', 'k' .. i, v) end",
       {L"\u00BBSetString\u00AB abgelehnt: Nicht genug Speicher"}, 50000000, kAmple, size_t(64) << 20},
      // The script's own steps before the call (its two texts made) stay
      // within the limit even under a sanitizer; the call's would take hours.
      {"a bound call the time limit meets",
       L"local a, b = ('a'):rep(2^18), ('b'):rep(2^18) return tLevenshteinDistance(a, b)",
       {L"\u00BBtLevenshteinDistance\u00AB angehalten: Skript angehalten: Zeitgrenze erreicht",
        L"\u00BBtLevenshteinDistance\u00AB abgelehnt: Skript angehalten: Zeitgrenze erreicht"},
       kNoInstructionLimit, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring result = StoppedWithin(c.script, c.instructions, c.milliseconds, c.memory);
    bool found = false;
    for (const std::wstring& text : c.readsAs) found = found || result.find(text) != std::wstring::npos;
    EXPECT_TRUE(found) << tToUTF8(result);
    for (const wchar_t* english : {L"stopped", L"refused", L"limit", L"memory"})
      EXPECT_EQ(std::wstring::npos, result.find(english)) << "English left in: " << tToUTF8(result);
  }
}

// Within the limits the same calls answer as before; the next run has its
// own memory for what it keeps; the user's own scripts have no limits.
TEST_F(ScriptLimits, WithinTheLimitsTheCallsAnswer) {
  const struct {
    std::wstring script;
    const wchar_t* expect;
  } cases[] = {
      {L"return tLevenshteinDistance('kitten', 'sitting')", L"3"},
      {L"return tLevenshteinDistance('abcd', 'abdc', 1, 1, 1, 1)", L"1"},
      {L"return tLevenshteinDistance(('a'):rep(3000), ('a'):rep(2999) .. 'b')", L"1"},
      {kEntry + L"return tExpandTilde(doc, '~s and ~', e, false)", L"apples and apple"},
      {L"return tStrReplace('a-b-c', '-', '--')", L"a--b--c"},
      {L"local n, t = tStrReplaceW('a-b-c', '-', '', false) return n .. t", L"1ab-c"},
      {L"return tRegReplace('abcabc', 'b+', '[$0]')", L"a[b]ca[b]c"},
      {kEntry + L"local p = doc:GetProperties() local v = ('v'):rep(2^18)\n"
                L"for i = 1, 40 do p:SetString('Kept', 'k' .. i, v) end return p:GetString('Kept', 'k40', '') == v",
       L"true"},
      {L"tSortFuzzTest(tApp():GetCurrentDoc():GetSortMethod(0):GetSort(), 1000, false) return 'compared'",
       L"compared"},
  };
  tcLua::SetMemoryLimit(size_t(64) << 20);
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases) {
      SCOPED_TRACE(tToUTF8(c.script));
      std::wstring result;
      EXPECT_EQ(0, RunBounded(c.script, result)) << tToUTF8(result);
      EXPECT_EQ(c.expect, result);
    }
  tcLua::SetInstructionLimit(1000);
  std::wstring result;
  EXPECT_EQ(0, tLuaExecuteScriptFromString(L"return tLevenshteinDistance(('a'):rep(3000), ('b'):rep(3000)) .. "
                                           L"#tStrReplace(('a'):rep(2^12), 'a', ('b'):rep(2^12))",
                                           result, "main", 0))
      << tToUTF8(result);
  EXPECT_EQ(L"300016777216", result);
}

}  // namespace
