// The split-field tool around tSplitField: its settings, the source field
// list and a run with the stored settings.
#include "ToolsFixture.h"
#include "fendcore/model/Users.h"
#include "support/TestSupport.h"
#include "tools/SplitFieldTool.h"

namespace {

class SplitFieldToolTest : public ToolsFixture {};

TEST_F(SplitFieldToolTest, FlagsCountAsOnUnlessZeroOrFalse) {
  // Only the exact texts 0 and false switch a flag off. The comparison minds case, so FALSE is on,
  // and so is an empty text.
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
  // An empty name stands for a null field, so an empty list gives one null and not an empty
  // vector. The two fields found before are gone, as the call replaces what the vector held.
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
  // Kept to show that the run reuses the first term's node for the first part, a, instead of
  // putting a new node in its place.
  tcNode* first = abc->GetChild(0)->GetChild(0);
  tcEntry* empty = EntryWithTEs(L"two", {L"a,,b"});
  tcEntry* trailing = EntryWithTEs(L"three", {L"a,b,"});
  tcEntry* bracketed = EntryWithTEs(L"four", {L"a (b, c), d"});
  // With this on, the comma inside (b, c) is no split point, so "a (b, c), d" breaks only once.
  // The blank before d stays, as the delimiter is the comma alone.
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
  // The stored 1 comes back in the form as a plain value, not as a checkbox.
  EXPECT_EQ(host.forms[0].fields[7].value, L"1");
  EXPECT_FALSE(host.forms[0].fields[7].checkbox);
}

TEST_F(SplitFieldToolTest, FirstDelimiterInListOrderWins) {
  tcEntry* e = EntryWithTEs(L"one", {L"a, b,c"});
  // The list holds a comma with a blank, then a bare comma, parted by {|}. Taking the first one
  // first turns "a, b,c" into "a" and "b,c", and the bare comma then parts b from c; the other
  // order would leave a blank before b.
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

// A user who may not edit the split field has every entry left as it was,
// and is told which ones, once the run ends; a user who may sees them split
// and is told nothing.
TEST_F(SplitFieldToolTest, EntriesLeftForTheFieldsRightsAreTold) {
  // The entries of the first pass are still in the document during the second, so the reader's get
  // other headwords. The old ones hold no comma by then and add nothing to the message.
  for (const bool mayEdit : {true, false}) {
    SCOPED_TRACE(mayEdit ? "editor" : "reader");
    services->messages->shown.clear();
    tcEntry* one = EntryWithTEs(mayEdit ? L"one" : L"uno", {L"a,b"});
    tcEntry* two = EntryWithTEs(mayEdit ? L"two" : L"dos", {L"c,d"});
    testsupport::LogOnWithFieldRights(
        doc, mayEdit ? L"editor" : L"reader",
        mayEdit ? std::vector<testsupport::tsFieldRight>{}
                : std::vector<testsupport::tsFieldRight>{{te->GetID(), teAttr->GetID(), ATTRRIGHT_SHOW}});
    SplitField(&doc);
    // The user is logged off here so that the next pass does not add its entries under his rights.
    doc.GetUserManager()->Logoff();
    doc.GetUserManager()->SetEnabled(false);
    if (mayEdit) {
      EXPECT_EQ(TEs(one), (std::vector<std::wstring>{L"a", L"b"}));
      EXPECT_EQ(TEs(two), (std::vector<std::wstring>{L"c", L"d"}));
      EXPECT_TRUE(services->messages->shown.empty());
      continue;
    }
    EXPECT_EQ(TEs(one), std::vector<std::wstring>{L"a,b"});
    EXPECT_EQ(TEs(two), std::vector<std::wstring>{L"c,d"});
    ASSERT_EQ(services->messages->shown.size(), 1u);
    const std::wstring told = services->messages->Texts().back();
    EXPECT_NE(told.find(L"'uno' not split"), std::wstring::npos) << tToUTF8(told);
    EXPECT_NE(told.find(L"'dos' not split"), std::wstring::npos) << tToUTF8(told);
    EXPECT_NE(told.find(L"may not edit"), std::wstring::npos) << tToUTF8(told);
  }
}

}  // namespace
