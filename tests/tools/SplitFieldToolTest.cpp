// The split-field tool around tSplitField: its settings, the source field
// list and a run with the stored settings.
#include "ToolsFixture.h"
#include "tools/SplitFieldTool.h"

namespace {

class SplitFieldToolTest : public ToolsFixture {};

TEST_F(SplitFieldToolTest, FlagsCountAsOnUnlessZeroOrFalse) {
  const struct {
    const wchar_t* text;
    bool on;
  } cases[] = {{L"0", false}, {L"false", false}, {L"1", true}, {L"", true}, {L"FALSE", true}, {L"no", true}};
  for (const auto& c : cases) EXPECT_EQ(tSplitFieldFlag(c.text), c.on) << c.text;
}

TEST_F(SplitFieldToolTest, SourceFieldList) {
  tcElement* ex = doc.GetDTD()->FindElementByName(L"Example");
  const tcAttribute* exAttr = ex->FindAttributeByName(L"Example");
  const tcAttribute* source = ex->FindAttributeByName(L"Source");
  std::vector<tcAttribute*> fields;
  ASSERT_TRUE(tSplitFieldSources(ex, L"Example;Source", fields));
  EXPECT_EQ(fields, (std::vector<tcAttribute*>{const_cast<tcAttribute*>(exAttr), const_cast<tcAttribute*>(source)}));
  ASSERT_TRUE(tSplitFieldSources(ex, L"", fields));
  EXPECT_EQ(fields, std::vector<tcAttribute*>{nullptr});
  ASSERT_TRUE(tSplitFieldSources(ex, L";Source", fields));
  EXPECT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0], nullptr);
  std::wstring missing;
  EXPECT_FALSE(tSplitFieldSources(ex, L"Example;Nope", fields, &missing));
  EXPECT_EQ(missing, L"Nope");
}

TEST_F(SplitFieldToolTest, RunWithStoredSettings) {
  tcEntry* abc = EntryWithTEs(L"one", {L"a,b,c"});
  tcNode* first = abc->GetChild(0)->GetChild(0);
  tcEntry* empty = EntryWithTEs(L"two", {L"a,,b"});
  tcEntry* trailing = EntryWithTEs(L"three", {L"a,b,"});
  tcEntry* bracketed = EntryWithTEs(L"four", {L"a (b, c), d"});
  store.SetString(L"/SplitField", L"SkipBracketed", L"1");
  SplitField(&doc);
  EXPECT_EQ(TEs(abc), (std::vector<std::wstring>{L"a", L"b", L"c"}));
  EXPECT_EQ(abc->GetChild(0)->GetChild(0), first);
  EXPECT_EQ(TEs(empty), (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(TEs(trailing), (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(TEs(bracketed), (std::vector<std::wstring>{L"a (b, c)", L" d"}));
  EXPECT_TRUE(abc->HasChanged());
  ASSERT_EQ(host.forms.size(), 1u);
  EXPECT_EQ(host.forms[0].fields.size(), 9u);
  EXPECT_EQ(host.forms[0].fields[7].value, L"1");
  EXPECT_FALSE(host.forms[0].fields[7].checkbox);
}

TEST_F(SplitFieldToolTest, FirstDelimiterInListOrderWins) {
  tcEntry* e = EntryWithTEs(L"one", {L"a, b,c"});
  store.SetString(L"/SplitField", L"SplitAt", L", {|},");
  SplitField(&doc);
  EXPECT_EQ(TEs(e), (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

TEST_F(SplitFieldToolTest, UnknownElementChangesNothing) {
  tcEntry* e = EntryWithTEs(L"one", {L"a,b"});
  store.SetString(L"/SplitField", L"Element", L"Nope");
  SplitField(&doc);
  EXPECT_EQ(TEs(e), std::vector<std::wstring>{L"a,b"});
  ASSERT_FALSE(services->messages->shown.empty());
  EXPECT_EQ(services->messages->Texts().back(), L"Element not found");
}

}  // namespace
