/*
 * Builds a small dictionary of four entries and runs filters over it, comparing which entries pass
 * and which nodes get highlighted. SetUp makes the data; Table() pairs filters with the results
 * expected on it, and two tests walk that table, one for the results and one for turning a label
 * back into an equal filter. The remaining tests cover nested expressions, labels that must be
 * refused, style masks, entry sets and user rights. Expectations name SetUp's nodes by pointer, so
 * a change to its entries or their order changes the answers in the table.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>

#include "DocFixture.h"
#include "fendcore/base/Text.h"
#include "fendcore/filter/FilterExpr.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/filter/MoreFilters.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Styles.h"

namespace {

// cat:  Sense(noun, "x") Sense(noun, "x") Refs->dog
// dog:  Sense("a <b>tag</b>", error node 3) Refs->cat; created by ann
// bird: Sense(verb) > Sense > Sense > Note; Refs->cat (no way back)
// cat (homograph, empty)
class MoreFiltersTest : public DocFixture {
 protected:
  // The DTD is extended before the entries are made, because AddRefs and the nested senses use the
  // new elements. Note is not made a child of Sense here, which gives the constraint check
  // something to find. A fatal assertion in SetUp makes GoogleTest skip the test body, so the
  // tests can use ann without checking the pointer again.
  void SetUp() override {
    DocFixture::SetUp();
    tcDTD* dtd = doc.GetDTD();
    refs = dtd->AddElement(L"Refs", NODE_REFERENCES);
    note = dtd->AddElement(L"Note", NODE_NODE, 0, ELEMENTFLAG_PCDATA);
    lemma->AddChildElement(refs, CHILD_ZEROORMORE);
    sense->AddChildElement(sense, CHILD_ZEROORMORE);
    createdBy = lemma->AddAttribute(L"CreatedBy", ATTR_NDATA);
    createdBy->SetDefType(ATTRDEF_USERCREATED);
    ASSERT_NE(doc.GetUserManager(), nullptr);
    ann = doc.GetUserManager()->AddUser(L"ann", L"pw");
    ASSERT_NE(ann, nullptr);

    cat = AddEntry(L"cat");
    dog = AddEntry(L"dog");
    bird = AddEntry(L"bird");
    cat2 = AddEntry(L"cat");
    catS1 = AddSense(cat, L"x", L"", L"noun");
    catS2 = AddSense(cat, L"x", L"", L"noun");
    catRefs = AddRefs(cat, dog);
    dogS = AddSense(dog, L"a <b>tag</b>");
    dogS->AddChildLast(doc.AllocateErrorNode(3, L"bad"));
    AddRefs(dog, cat);
    // The creator is stored as the user's numeric ID, the same number the USER_CREATED rows of the
    // table are built with.
    dog->SetAttributeI(createdBy, static_cast<int>(ann->GetID()));
    birdS = AddSense(bird, L"", L"", L"verb");
    birdS2 = AddSense(birdS, L"");
    birdS3 = AddSense(birdS2, L"deep");
    birdNote = doc.AllocateElement(note);
    birdS3->AddChildLast(birdNote);
    birdRefs = AddRefs(bird, cat);
    entries = {cat, dog, bird, cat2};
  }
  // Appends to one entry a references node that holds a single reference to another. The class is
  // checked first because static_cast checks nothing itself, and with EXPECT because GoogleTest's
  // ASSERT macros can't be used in a function that returns a value.
  tcNode* AddRefs(tcEntry* from, tcEntry* to) {
    tcNode* r = doc.AllocateElement(refs);
    EXPECT_TRUE(r->IsClass(NODE_REFERENCES));
    static_cast<tcReferences*>(r)->AddRefEntry(to, 0);
    from->AddChildLast(r);
    return r;
  }
  std::vector<bool> Passes(tcFilter& f) {
    std::vector<bool> r;
    for (tcEntry* e : entries) r.push_back(f.Pass(e, nullptr));
    return r;
  }
  // The highlighted nodes of every entry, in entry order.
  std::vector<tcNode*> Highlights(tcFilter& f) {
    std::vector<tcNode*> nodes;
    for (tcEntry* e : entries) {
      std::vector<tsHighlight> h;
      f.Pass(e, &h);
      for (const tsHighlight& x : h) nodes.push_back(x.pNode);
    }
    return nodes;
  }

  struct Case {
    std::unique_ptr<tcFilter> filter;
    std::vector<bool> passes;  // cat, dog, bird, cat (homograph)
    std::vector<tcNode*> highlights;
  };
  // Makes new filters on every call, owned by the returned cases, so no test sees a filter another
  // has used. Rows that differ in one argument belong together: they pin down what that argument
  // changes.
  std::vector<Case> Table() {
    std::vector<Case> c;
    auto add = [&](tcFilter* f, std::vector<bool> p, std::vector<tcNode*> h) {
      c.push_back({std::unique_ptr<tcFilter>(f), p, h});
    };
    const bool T = true, F = false;
    // Only birdS3 holds a Note, a child that SetUp does not declare for Sense.
    add(new tcFilterDTDValidate(tcFilterDTDValidate::VALIDATE_CONSTRAINT), {F, F, T, F}, {birdS3});
    // The error node in dogS has number 3: the filter built with 0 finds it, the one built with 2
    // does not. It is child 1 because the text was added before it.
    add(new tcFilterDTDValidate(tcFilterDTDValidate::VALIDATE_PARSE, 0), {F, T, F, F}, {dogS->GetChild(1)});
    add(new tcFilterDTDValidate(tcFilterDTDValidate::VALIDATE_PARSE, 2), {F, F, F, F}, {});
    add(new tcFilterUser(doc.GetUserManager(), tcFilterUser::USER_CREATED, ann->GetID()), {F, T, F, F}, {dog});
    add(new tcFilterUser(doc.GetUserManager(), tcFilterUser::USER_CREATED, 0), {F, T, F, F}, {dog});
    add(new tcFilterUser(doc.GetUserManager(), tcFilterUser::USER_CREATED, ann->GetID() + 1), {F, F, F, F}, {});
    add(new tcFilterUser(doc.GetUserManager(), tcFilterUser::USER_CHANGED, 0), {F, F, F, F}, {});
    // The limit counts entries with the same headword: cat2 is the second "cat", so it fails with
    // 1 and passes with 2.
    add(new tcFilterNOfEach(1), {T, T, T, F}, {});
    add(new tcFilterNOfEach(2), {T, T, T, T}, {});
    add(new tcFilterHomographs(), {T, F, F, T}, {});
    // Of two equal senses only the later one is highlighted; catS1, the first, is not.
    add(new tcFilterDoubles(), {T, F, F, F}, {catS2});
    add(new tcFilterMarkup(), {F, T, F, F}, {dogS->GetChild(0)});
    add(new tcFilterEntrySet({dog, cat2}), {F, T, F, T}, {});
    add(new tcFilterElementChild(sense, sense), {F, F, T, F}, {birdS, birdS2});
    add(new tcFilterElementChild(lemma, sense, 0, 0), {F, F, F, T}, {cat2});
    add(new tcFilterElementChild(lemma, sense, 2, 1), {T, F, F, F}, {cat});
    add(new tcFilterElementChild(sense, nullptr, 1, 0, NODE_ERROR), {F, T, F, F}, {dogS});
    // dogS holds a text and an error node, and birdS3 a text and a Note, yet both match the count
    // 1 here, so this mode does not ask for exactly one child.
    add(new tcFilterElementChild(sense, nullptr, 1, 1, 0), {T, T, T, F}, {catS1, catS2, dogS, birdS, birdS2, birdS3});
    add(new tcFilterChildPattern(sense, {nullptr}, false), {T, T, F, F}, {catS1, catS2, dogS});  // error node left out
    // A null element stands for text. With true a sense may lack some of the listed children but
    // hold no others: catS1 has only text, birdS only a sense, and both match, while birdS3 fails
    // for its Note. With false, as in the row above, birdS fails because it has no text.
    add(new tcFilterChildPattern(sense, {nullptr, sense}, true), {T, T, T, F}, {catS1, catS2, dogS, birdS, birdS2});
    add(new tcFilterChildPattern(lemma, {sense, refs}, false), {T, T, T, F}, {cat, dog, bird});
    add(new tcFilterChildPatternMulti(lemma, {sense, refs}), {T, T, T, F}, {cat, dog, bird});
    add(new tcFilterChildPatternMulti(sense, {nullptr, note}), {F, F, T, F}, {birdS3});
    add(new tcFilterAttrPattern(sense, {posAttr}), {T, F, T, F}, {catS1, catS2, birdS});
    // An empty pattern matches senses with no attribute set. The empty strings that SetUp passes
    // for gloss and part of speech therefore count as not set.
    add(new tcFilterAttrPattern(sense, {}), {F, T, T, F}, {dogS, birdS2, birdS3});
    add(new tcFilterSiblingPattern({sense, refs}), {T, T, T, F}, {cat, dog, bird});
    // The run lengths are exact: cat has two senses before its references, so it matches 2 and 1
    // but not the 1 and 1 of the next row, although its last sense does stand next to the
    // references. The first node of the run is highlighted.
    add(new tcFilterSiblingPatternAdjacent(2, sense, 1, refs), {T, F, F, F}, {catS1});
    add(new tcFilterSiblingPatternAdjacent(1, sense, 1, refs), {F, T, T, F}, {dogS, birdS});
    add(new tcFilterNItemsCount(sense, posAttr, posAttr->GetList(), 1), {T, F, T, F}, {catS1, catS2, birdS});
    add(new tcFilterNItemsCount(sense, posAttr, posAttr->GetList(), 0), {F, T, T, F}, {dogS, birdS2, birdS3});
    add(new tcFilterNumRefsCount(0, 1), {T, T, T, F}, {catRefs, dog->GetChild(1), birdRefs});
    add(new tcFilterNumRefsCount(-2, 1), {F, F, F, T}, {});
    add(new tcFilterNumRefsCount(2, 0), {T, T, T, F}, {catRefs, dog->GetChild(1), birdRefs});
    // Depth counts from 0 at the outermost sense: birdS is 0, birdS2 is 1 and birdS3 is 2.
    add(new tcFilterNodeNestedDepth(&doc, 2), {F, F, T, F}, {birdS3});
    add(new tcFilterAttrListItem(sense, posAttr, posAttr->GetList()->FindIDByText(L"verb")), {F, F, T, F}, {birdS});
    // cat and dog refer to each other; bird refers to cat, and cat's only reference goes to dog.
    add(new tcFilterNonBidirectionalReferences(), {F, F, T, F}, {birdRefs});
    add(new tcFilterMaskVisible(&doc), {T, T, T, T}, {});  // no masks yet
    add(new tcFilterMaskedReferences(&doc, nullptr), {F, F, F, F}, {});
    return c;
  }

  tcElement *refs = nullptr, *note = nullptr;
  tcAttribute* createdBy = nullptr;
  tcUser* ann = nullptr;
  tcEntry *cat = nullptr, *dog = nullptr, *bird = nullptr, *cat2 = nullptr;
  tcNode *catS1 = nullptr, *catS2 = nullptr, *catRefs = nullptr, *dogS = nullptr;
  tcNode *birdS = nullptr, *birdS2 = nullptr, *birdS3 = nullptr, *birdNote = nullptr, *birdRefs = nullptr;
  std::vector<tcEntry*> entries;
};

TEST_F(MoreFiltersTest, PassesAndHighlights) {
  for (Case& c : Table()) {
    SCOPED_TRACE(c.filter->GetFilterString());
    EXPECT_EQ(Passes(*c.filter), c.passes);
    // An empty list in the table means the highlights are not compared, not that there are none:
    // the tcFilterMaskVisible row has an empty list, though that filter highlights every node it
    // shows.
    if (!c.highlights.empty()) EXPECT_EQ(Highlights(*c.filter), c.highlights);
  }
}

// A label has to carry all the arguments of its filter, or two rows of the table would give the
// same text. Comparing the label again after parsing is not enough, so the parsed filter is also
// run over the entries.
TEST_F(MoreFiltersTest, LabelsAreDistinctAndRoundTrip) {
  std::set<std::wstring> labels;
  for (Case& c : Table()) {
    const std::wstring label = c.filter->GetFilterString();
    SCOPED_TRACE(label);
    EXPECT_TRUE(labels.insert(label).second) << "label used twice";
    std::vector<tcFilter*> made;
    std::wstring error;
    tcFilter* f = tParseFilterExpression(label, &doc, made, &error);
    ASSERT_NE(f, nullptr) << error;
    EXPECT_EQ(f->GetFilterString(), label);
    EXPECT_EQ(Passes(*f), c.passes);
    // The parser hands its filters to the caller through this list; the returned one is not
    // deleted separately.
    for (tcFilter* m : made) delete m;
  }
}

// Builds (homographs and not created by ann) or pattern. The parts live on the stack, so the
// combining filters must not delete what AddFilter gives them.
TEST_F(MoreFiltersTest, CombinedExpressionRoundTrips) {
  tcFilterHomographs homographs;
  tcFilterChildPattern pattern(sense, {sense}, true);
  tcFilterUser user(doc.GetUserManager(), tcFilterUser::USER_CREATED, ann->GetID());
  tcFilterNot notUser(&user);
  tcFilterAnd both;
  both.AddFilter(&homographs);
  both.AddFilter(&notUser);
  tcFilterOr either;
  either.AddFilter(&both);
  either.AddFilter(&pattern);
  const std::wstring text = either.GetFilterString();
  std::vector<tcFilter*> made;
  tcFilter* f = tParseFilterExpression(text, &doc, made);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetFilterString(), text);
  // cat and cat2 pass as homographs that ann did not create. dog has no homograph and its sense
  // holds text, so both sides fail. bird passes by the pattern, since birdS holds nothing but a
  // sense.
  EXPECT_EQ(Passes(*f), (std::vector<bool>{true, false, true, true}));
  for (tcFilter* m : made) delete m;
}

TEST_F(MoreFiltersTest, MalformedLabelsMakeNoFilter) {
  const wchar_t* bad[] = {
      L"[N of each:0]",           L"[N of each:x]",          L"[Validate:0]",
      L"[Validate:8:-1]",         L"[References:3:1]",       L"[References:0]",
      L"[Created by:nobody]",     L"[Entry set:99999]",      L"[Entry set:1,x]",
      L"[Child count:Sense/Nope/1/0]", L"[Child count:Sense/Sense/1]", L"[Child pattern:Sense=Nope]",
      L"[Child sequence:Nope=Sense]",  L"[Attribute pattern:Sense=Nope]", L"[Siblings:]",
      L"[Adjacent siblings:1*Sense]",  L"[List items:Sense@Gloss=1]",    L"[List item:Sense@POS=adverb]",
      L"[Nested depth:-1]",
  };
  // The labels go wrong in different ways: a number out of range or not a number, a name the DTD
  // lacks, a part left out. In each case the list must stay empty too, as a filter left there
  // would have to be deleted by a caller that was told there is none.
  for (const wchar_t* label : bad) {
    std::vector<tcFilter*> made;
    EXPECT_EQ(tParseFilterExpression(label, &doc, made), nullptr) << label;
    EXPECT_TRUE(made.empty());
  }
}

TEST_F(MoreFiltersTest, MasksHideNodesAndReferences) {
  tcStyles* styles = doc.GetCurrentStyles();
  if (!styles) {
    doc.SetCurrentStyleSet(doc.AddStyleSet(new tcStyles(L"Masks")));
    styles = doc.GetCurrentStyles();
  }
  ASSERT_NE(styles, nullptr);
  // dog also refers to bird's (soon masked) sense.
  static_cast<tcReferences*>(dog->GetChild(1))->AddRefSense(bird->GetID(), birdS->GetID(), 0);
  // Both filters are made, and used once, before the mask is added. They must take the masks from
  // the document when they run; a copy kept from earlier would miss the new one.
  tcFilterMaskVisible visible(&doc);
  tcFilterMaskedReferences masked(&doc, nullptr);
  EXPECT_EQ(Highlights(masked), (std::vector<tcNode*>{}));
  std::vector<tsHighlight> before;
  visible.Pass(bird, &before);

  // The mask names a list by its ID and hides the item "verb" of it, which only birdS carries.
  tcMask* mask = new tcMask(static_cast<int32_t>(posAttr->GetList()->GetID()), false);
  mask->AddItem(posAttr->GetList()->FindIDByText(L"verb"));
  styles->GetMasks().push_back(mask);

  EXPECT_EQ(Passes(visible), (std::vector<bool>{true, true, true, true}));
  std::vector<tsHighlight> h;
  EXPECT_TRUE(visible.Pass(bird, &h));
  EXPECT_EQ(before.size(), 7u);  // bird, three senses, text, note, refs
  std::vector<tcNode*> shown;
  for (const tsHighlight& x : h) shown.push_back(x.pNode);
  // Hiding birdS takes everything below it along: three senses, a text and a Note go, and of the 7
  // nodes 2 are left. The entry itself still passes, as its own node is not masked.
  EXPECT_EQ(shown, (std::vector<tcNode*>{bird, birdRefs}));
  EXPECT_EQ(Highlights(masked), (std::vector<tcNode*>{dog->GetChild(1)}));

  // A node the mask hides fails as a whole.
  EXPECT_FALSE(visible.Pass(birdS, nullptr));
}

// The set is answered from entry IDs alone, so a caller can get the result through CalcAllPasses
// without running Pass on the entries.
TEST_F(MoreFiltersTest, EntrySetPassesWithoutLoading) {
  tcFilterEntrySet set({dog, cat2});
  EXPECT_FALSE(set.RequiresLoadedEntries());
  std::set<uint32_t> ids;
  set.CalcAllPasses(ids);
  EXPECT_EQ(ids, (std::set<uint32_t>{dog->GetID(), cat2->GetID()}));
}

}  // namespace

TEST_F(MoreFiltersTest, DoublesCountAFieldTheUserMayNotSeeAsEmpty) {
  // Two senses the same but for their gloss, and two the same but for
  // their text: a user who may not see the gloss finds the first pair
  // doubles (it differs only where he cannot look), the second not.
  tcEntry* fox = AddEntry(L"fox");
  AddSense(fox, L"animal", L"red");
  tcNode* glossOnly = AddSense(fox, L"animal", L"grey");
  AddSense(fox, L"tail", L"bushy");
  AddSense(fox, L"brush", L"bushy");
  tcUserManager* users = doc.GetUserManager();
  users->SetEnabled(true);
  tcUser* sees = users->AddUser(L"sees the gloss", L"pw");
  tcUser* blind = users->AddUser(L"may not see the gloss", L"pw");
  ASSERT_TRUE(sees && blind);
  sees->SetAllPrivileges(true);
  blind->SetAllPrivileges(true);
  sees->SetAttrPrivileges(sense->GetID(), gloss->GetID(), ATTRRIGHT_SHOW);
  blind->SetAttrPrivileges(sense->GetID(), gloss->GetID(), ATTRRIGHT_EDIT);
  struct Case {
    const wchar_t* user;
    std::vector<tcNode*> doubles;
  };
  for (const Case& c : {Case{L"sees the gloss", {}}, Case{L"may not see the gloss", {glossOnly}}}) {
    // Copying wide characters one by one into a narrow string works here because the names are
    // plain ASCII.
    SCOPED_TRACE(std::string(c.user, c.user + std::wcslen(c.user)));
    users->Logoff();
    ASSERT_TRUE(users->Logon(c.user, L"pw"));
    tcFilterDoubles f;
    std::vector<tsHighlight> h;
    // For the user who may not see the gloss, "animal/red" and "animal/grey" both read as
    // "animal", and the later one is reported. "tail" and "brush" still differ in text he can see.
    EXPECT_EQ(f.Pass(fox, &h), !c.doubles.empty());
    std::vector<tcNode*> found;
    for (const tsHighlight& x : h) found.push_back(x.pNode);
    EXPECT_EQ(found, c.doubles);
  }
  users->Logoff();
  users->SetEnabled(false);
}

TEST_F(MoreFiltersTest, AListOrAHeadwordTheUserMayNotSeeTellsNothingToAFilter) {
  // The senses of "cat" hold the item noun, and "cat" is the headword of
  // two entries: a user who may not see the senses' part of speech and the
  // headwords finds no sense by its item or its number of items (it holds
  // none for him), and each entry is its own lone homograph.
  tcUserManager* users = doc.GetUserManager();
  users->SetEnabled(true);
  tcUser* sees = users->AddUser(L"sees them", L"pw");
  tcUser* blind = users->AddUser(L"may not see them", L"pw");
  ASSERT_TRUE(sees && blind);
  for (tcUser* u : {sees, blind}) u->SetAllPrivileges(true);
  blind->SetAttrPrivileges(sense->GetID(), posAttr->GetID(), ATTRRIGHT_EDIT);
  blind->SetAttrPrivileges(lemma->GetID(), headword->GetID(), ATTRRIGHT_EDIT);
  tcAttrList* pos = posAttr->GetList();
  const uint32_t noun = pos->FindIDByText(L"noun");
  ASSERT_NE(0u, noun);
  tcFilterAttrListItem byItem(sense, posAttr, noun);
  tcFilterNItemsCount oneItem(sense, posAttr, pos, 1), noItem(sense, posAttr, pos, 0);
  tcFilterHomographs homographs;
  // This filter is given only cat2, never cat, so the place among equal headwords has to come from
  // the document and not from earlier calls.
  tcFilterNOfEach firstOfEach(1);
  struct Case {
    const char* what;
    tcFilter* filter;
    tcEntry* entry;
    bool passesForWhoSees, passesForTheOther;
  } const cases[] = {
      {"the item noun", &byItem, cat, true, false},
      {"one item", &oneItem, cat, true, false},
      {"no item", &noItem, cat, false, true},
      {"homographs", &homographs, cat, true, false},
      {"the first of each headword, the second cat", &firstOfEach, cat2, false, true},
  };
  // The same filter objects serve both users, so a result remembered from the first logon would
  // show up as a failure in the second round.
  for (tcUser* u : {sees, blind}) {
    SCOPED_TRACE(tToUTF8(u->GetName()));
    users->Logoff();
    ASSERT_TRUE(users->Logon(u->GetName(), L"pw"));
    for (const Case& c : cases)
      EXPECT_EQ(u == sees ? c.passesForWhoSees : c.passesForTheOther, c.filter->Pass(c.entry, nullptr)) << c.what;
  }
  users->Logoff();
  users->SetEnabled(false);
}
