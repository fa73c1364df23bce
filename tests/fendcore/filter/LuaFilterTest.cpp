/*
 * Checks filters whose decision comes from the main function of a Lua script. Each test writes its
 * scripts to a temporary directory and runs them on cat, which has a sense with text, and dog,
 * which has no children. Trust settings are global, so SetUp points them at a private store and
 * TearDown puts them back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "DocFixture.h"
#include "fendcore/base/Text.h"
#include "fendcore/filter/FilterExpr.h"
#include "fendcore/filter/FilterLua.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "support/TestSupport.h"

namespace {

class LuaFilterTest : public DocFixture {
 protected:
  // Nobody to ask whether a document's scripts may run.
  tcScopedService<tiScriptTrustQuestion> m_noQuestion{std::make_shared<tiScriptTrustQuestion>()};
  void SetUp() override {
    DocFixture::SetUp();
    ASSERT_TRUE(tLuaInit());
    tcLuaTrust::SetStorePath(tFromUTF8(m_dir.file("trust.txt")));
    tcLuaTrust::SetTrustAllDocuments(false);
    cat = AddEntry(L"cat");
    AddSense(cat, L"a cat");
    dog = AddEntry(L"dog");
  }
  void TearDown() override {
    tcLuaTrust::SetTrustAllDocuments(false);
    tcLuaTrust::SetStorePath(L"");
  }
  // The stream is a temporary that closes at the end of its statement, so the script is completely
  // written before its path is returned.
  std::wstring Script(const std::string& name, const std::string& text) {
    std::ofstream(m_dir.file(name)) << text;
    return tFromUTF8(m_dir.file(name));
  }
  std::vector<bool> Passes(tcFilter& f) { return {f.Pass(cat, nullptr), f.Pass(dog, nullptr)}; }

  testsupport::TempDir m_dir;
  tcEntry *cat = nullptr, *dog = nullptr;
};

TEST_F(LuaFilterTest, ResultsDecidePasses) {
  // Numbers pass unless they are zero, which differs from Lua's own rule that 0 is true. A string
  // does not pass, and a script error counts as failing and leaves its message in m_sError.
  struct Case {
    const char* script;
    std::vector<bool> passes;  // cat, dog
    bool error;
  } cases[] = {
      {"function main() return true end", {true, true}, false},
      {"function main() return false end", {false, false}, false},
      {"function main() return 0 end", {false, false}, false},
      {"function main() return 2.5 end", {true, true}, false},
      {"function main() return 'yes' end", {false, false}, false},
      {"function main() return gCurrentEntry ~= nil and gCurrentNode ~= nil end", {true, true}, false},
      {"function main() error('broken') end", {false, false}, true},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    tcFilterLua f(Script("f" + std::to_string(i++) + ".lua", c.script), tcFilterLua::LUA_FILTER);
    EXPECT_EQ(Passes(f), c.passes);
    EXPECT_EQ(!f.m_sError.empty(), c.error);
  }
}

TEST_F(LuaFilterTest, ElementQueryHighlightsPassingNodes) {
  // Passes every node but the entry itself.
  tcFilterLua f(Script("q.lua", "function main() return gCurrentNode ~= gCurrentEntry end"),
                tcFilterLua::LUA_ELEMENT_QUERY);
  // In query mode the script runs for each node. cat has two nodes besides the entry, the sense
  // and its text; dog has none and so fails.
  std::vector<tsHighlight> h;
  EXPECT_TRUE(f.Pass(cat, &h));
  std::vector<tcNode*> nodes;
  for (const tsHighlight& x : h) nodes.push_back(x.pNode);
  EXPECT_EQ(nodes, (std::vector<tcNode*>{cat->GetChild(0), cat->GetChild(0)->GetChild(0)}));
  EXPECT_FALSE(f.Pass(dog, nullptr));
}

TEST_F(LuaFilterTest, ScriptNamedByDocumentRunsOnlyWhenTrusted) {
  const std::wstring file = Script("doc.lua", "function main() return true end");
  for (const wchar_t* prefix : {L"[Script:", L"[Script query:"}) {
    const std::wstring label = prefix + file + L"]";
    SCOPED_TRACE(label);
    std::vector<tcFilter*> made;
    tcFilter* f = tParseFilterExpression(label, &doc, made);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetFilterString(), label);
    // Needed for the second round of the loop, which would otherwise start with trust left on by
    // the first.
    tcLuaTrust::SetTrustAllDocuments(false);
    EXPECT_EQ(Passes(*f), (std::vector<bool>{false, false}));
    tcLuaTrust::SetTrustAllDocuments(true);
    // The same filter object passes now, so trust is looked up when the filter runs and not fixed
    // when it is parsed.
    EXPECT_EQ(Passes(*f), (std::vector<bool>{true, true}));
    for (tcFilter* m : made) delete m;
  }
  std::vector<tcFilter*> made;
  EXPECT_EQ(tParseFilterExpression(L"[Script:]", &doc, made), nullptr);
}

}  // namespace
