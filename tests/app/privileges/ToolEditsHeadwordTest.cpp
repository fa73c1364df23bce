// The Tools menu's edits of a term in a termbase read from TBX, whose
// concepts' headwords the import keeps as their first terms: after each
// (hexadecimal references expanded, a field copied into the term, the XML
// replaced by rules, a field split, a field's text moved into the
// element), the headword is the first term the edit left, as after a text
// edit. So a user who may not see the first language's terms (cleo) is
// not handed the term's old spelling as the headword: it is withheld while
// a term hidden from her spells it, and otherwise it is a term she sees.
#include <functional>
#include <string>
#include <vector>

#include "MixedToolsTBX.h"
#include "common/SplitField.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "tools/ConvertAttribute.h"
#include "tools/CopyField.h"
#include "tools/TextNodeTools.h"
#include "tools/ToolCommon.h"

namespace {

class ToolEditsHeadwordTest : public ::testing::Test {
 public:
  void Read() {
    doc = std::make_unique<tcDocument>();
    ASSERT_NO_FATAL_FAILURE(privtest::ReadMixedToolsTBX(*doc));
    tApp()->AppSetDoc(doc.get());
    concept = doc->GetSection(0)->GetEntry(0);
    ASSERT_NE(nullptr, concept);
    // The line whose term the headword is: its language's terms are
    // hidden from cleo.
    for (tcNode* l : concept->GetChildren()) {
      const tcAttribute* term = l->GetElement() ? l->GetElement()->FindAttributeByName(L"Term") : nullptr;
      if (term && l->GetAttributeS(term) == concept->GetLemmaSignL()) {
        line = l;
        head = l->GetElement();
        termField = const_cast<tcAttribute*>(term);
        break;
      }
    }
    ASSERT_NE(nullptr, line) << "no line holds the headword as its term";
    tcUserManager* users = doc->GetUserManager();
    ASSERT_NE(nullptr, users->AddUser(L"ann", L"pw"));
    tcUser* cleo = users->AddUser(L"cleo", L"pw");
    ASSERT_NE(nullptr, cleo);
    cleo->SetAttrPrivileges(head->GetID(), termField->GetID(), 0);
    users->SetEnabled(true);
    // The tools run as ann, who may see and edit every field.
    ASSERT_TRUE(users->Logon(L"ann", L"pw"));
  }
  void TearDown() override {
    if (doc) doc->GetUserManager()->Logoff();
    tApp()->AppSetDoc(nullptr);
  }
  // The first line's term and the headword spelt so, as an import of a
  // file spelling it so keeps them.
  void Spell(const std::wstring& term) {
    line->SetAttributeS(termField, term);
    concept->SetLemmaSign(term);
    ASSERT_TRUE(tHeadwordIsFirstTerm(concept));
  }
  std::unique_ptr<tcDocument> doc;
  tcEntry* concept = nullptr;
  tcNode* line = nullptr;
  const tcElement* head = nullptr;
  tcAttribute* termField = nullptr;
};

}  // namespace

TEST_F(ToolEditsHeadwordTest, EveryToolEditOfTheFirstTermLeavesTheHeadwordAsThatTerm) {
  const struct {
    const char* tool;
    std::wstring before;  // the first term (and headword) the tool begins with
    std::function<bool(ToolEditsHeadwordTest&)> run;
  } cases[] = {
      {"hexadecimal references expanded", L"caf&#xE9; menu",
       [](ToolEditsHeadwordTest& t) { return tHexEntityCollapseNode(t.doc.get(), t.concept) == 1; }},
      {"a field copied into the term", L"caf\u00E9",
       [](ToolEditsHeadwordTest& t) {
         return tCopyField(t.doc.get(), t.concept, t.concept, t.head, t.termField, {L"@LemmaSign"}, L"", L"", L"",
                           false, true);
       }},
      {"the XML replaced by rules", L"caf\u00E9 menu",
       [](ToolEditsHeadwordTest& t) {
         return tApplyXMLRegexRules(t.doc.get(), t.concept, tParseXMLRegexRules({L"Term=\"caf\u00E9 menu\"_Term=\"caf\u00E9 card\""}));
       }},
      {"a field split", L"caf\u00E9 menu; bill of fare",
       [](ToolEditsHeadwordTest& t) {
         return tSplitField(t.doc.get(), t.line, const_cast<tcElement*>(t.head), t.termField, L";", L"", nullptr,
                            nullptr, false, false, false);
       }},
      {"a field's text moved into the element", L"caf\u00E9 menu",
       [](ToolEditsHeadwordTest& t) {
         return tConvertAttributeInEntries(t.doc.get(), {t.concept}, t.head, t.termField) == 1;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    ASSERT_NO_FATAL_FAILURE(Read());
    ASSERT_NO_FATAL_FAILURE(Spell(c.before));
    const tcUser* cleo = doc->GetUserManager()->FindUserByName(L"cleo");
    ASSERT_NE(nullptr, cleo);
    const tFieldHiddenTest hiddenFromCleo = [&](const tcElement* e, const tcAttribute* a) {
      return e && a && !cleo->HasAttrPrivileges(e->GetID(), a->GetID(), ATTRRIGHT_SHOW);
    };
    ASSERT_TRUE(tHeadwordHiddenBy(concept, hiddenFromCleo)) << "before: a term hidden from her spells it";

    ASSERT_TRUE(c.run(*this));
    const std::wstring first = tFirstTermOf(concept);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(c.before, first) << "the tool changed the first term";
    EXPECT_EQ(tToUTF8(first), tToUTF8(concept->GetLemmaSignL())) << "the headword follows the first term";
    EXPECT_TRUE(concept->HasChanged());
    // cleo: no headword that spells a term of the language hidden from
    // her, the old spelling least of all.
    const std::wstring hers = tHeadwordForReader(concept, hiddenFromCleo);
    EXPECT_NE(tToUTF8(c.before), tToUTF8(hers));
    EXPECT_EQ(tToUTF8(tFirstTermNotHidden(concept, hiddenFromCleo)), tToUTF8(hers));
    // Withheld while her hidden language's line (parsed anew by some
    // tools) spells it.
    const tcNode* headLine = concept->GetNthChildOfElementType(head->GetID(), 0);
    ASSERT_NE(nullptr, headLine);
    EXPECT_EQ(headLine->GetAttributeS(termField) == first, tHeadwordHiddenBy(concept, hiddenFromCleo));
  }
}

// A headword the user set apart from the first term stays his after a
// tool's edit of that term.
TEST_F(ToolEditsHeadwordTest, AHeadwordSetApartFromTheFirstTermStaysAfterAToolsEdit) {
  ASSERT_NO_FATAL_FAILURE(Read());
  ASSERT_NO_FATAL_FAILURE(Spell(L"caf&#xE9; menu"));
  concept->SetLemmaSign(L"menu board");
  ASSERT_EQ(1, tHexEntityCollapseNode(doc.get(), concept));
  EXPECT_EQ(L"caf\u00E9 menu", tFirstTermOf(concept));
  EXPECT_EQ(L"menu board", concept->GetLemmaSignL());
}
