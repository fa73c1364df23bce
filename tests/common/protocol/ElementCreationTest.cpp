/*
 * Checks the helpers that decide whether a node may take a child, create nodes with the children
 * their type requires, add a field to an element type, delete a subtree and word the refusal of a
 * placement. The tests extend the fixture's small DTD with types and relations of their own, call
 * a helper and then look at the nodes, styles, edit marks or texts it left. The superuser switch
 * is global, so it must be off again after each test. Adding a field also depends on the recording
 * controller, whose answer grants or refuses the check-out of the entries concerned.
 */
#include "ProtocolFixture.h"
#include "common/ElementCreation.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/styles/Styles.h"
#include "support/ScopedTranslation.h"

#include <functional>

namespace {

class ElementCreationTest : public ProtocolFixture {
 protected:
  // The switch is static and outlives the fixture: left on by a test, it would let later tests add
  // children that have no relation.
  void TearDown() override {
    tsSuperuserSettings::bAllowAddChildWithNoChildRelation = false;
    ProtocolFixture::TearDown();
  }
  int Count(const tcNode* n, const tcElement* e) { return n->GetNumChildrenOfElementType(e->GetID()); }
};

TEST_F(ElementCreationTest, MayAddChild) {
  tcElement* once = doc.GetDTD()->AddElement(L"Once");
  sense->AddChildElement(once, CHILD_ZEROORONE);
  tcElement* stranger = doc.GetDTD()->AddElement(L"Stranger");
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense);
  tcNode* ex = Add(s, example, L"text");
  tcText* text = doc.AllocateTextNodeWithValue(L"t");
  // With child set, the node overload is asked; with child null, the type overload, except under a
  // text node. Superuser is on in two of the refusals, since the switch lifts the limits of the
  // relations but lets neither text into an element without text nor anything under a text node.
  struct Case {
    const char* what;
    const tcNode* parent;
    const tcElement* type;
    const tcNode* child;
    bool superuser;
    bool expected;
  } cases[] = {
      {"mode 3, none yet", s, once, nullptr, false, true},
      {"many allowed", s, example, nullptr, false, true},
      {"no relation", s, stranger, nullptr, false, false},
      {"no relation, superuser", s, stranger, nullptr, true, true},
      {"text under an element without text", e, nullptr, text, true, false},
      {"text under an element with text", s, nullptr, text, false, true},
      {"nothing under a text node", ex->GetFirstChild(), example, nullptr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tsSuperuserSettings::bAllowAddChildWithNoChildRelation = c.superuser;
    if (c.child)
      EXPECT_EQ(MayAddChild(c.parent, c.child), c.expected);
    else if (c.parent->GetClassType() == NODE_TEXTNODE)
      EXPECT_EQ(MayAddChild(c.parent, static_cast<const tcNode*>(ex)), c.expected);
    else
      EXPECT_EQ(MayAddChild(c.parent, c.type), c.expected);
  }
  // Uses up the single place that CHILD_ZEROORONE gives: the same question that was answered yes
  // in the table is now refused, unless the superuser switch is on.
  Add(s, once);
  // The last case of the table left the switch on.
  tsSuperuserSettings::bAllowAddChildWithNoChildRelation = false;
  EXPECT_FALSE(MayAddChild(s, once));
  tsSuperuserSettings::bAllowAddChildWithNoChildRelation = true;
  EXPECT_TRUE(MayAddChild(s, once));
  // A read-only (XML-family) document takes nothing.
  doc.SetDocumentType(L"XML");
  // The superuser switch is still on here, so the document's type outweighs it.
  EXPECT_FALSE(MayAddChild(s, example));
  EXPECT_FALSE(MayAddChild(s, static_cast<const tcNode*>(text)));
  // The text was never attached to a parent, so it doesn't go with any tree and is deleted here.
  doc.DeleteTreeFromMem(text);
}

TEST_F(ElementCreationTest, RequiredChildrenStopAtCycles) {
  tcDTD* dtd = doc.GetDTD();
  tcElement* a = dtd->AddElement(L"A");
  tcElement* b = dtd->AddElement(L"B");
  a->AddChildElement(b, CHILD_ONE);
  b->AddChildElement(a, CHILD_ONEORMORE);
  // A requires B and B requires A, so plain recursion would not end. The result is A > B > A: the
  // repeated type is still created, as B requires it, but gets no children of its own.
  tcNode* na = AllocateElementHelper(a, &doc);
  ASSERT_EQ(na->GetNumChildren(), 1);
  tcNode* nb = na->GetChild(0);
  EXPECT_EQ(nb->GetElement(), b);
  ASSERT_EQ(nb->GetNumChildren(), 1);
  EXPECT_EQ(nb->GetChild(0)->GetElement(), a);
  EXPECT_EQ(nb->GetChild(0)->GetNumChildren(), 0);
  doc.DeleteTreeFromMem(na);

  // Shared requirement: every sibling that requires D gets its own.
  tcElement* top = dtd->AddElement(L"Top");
  tcElement* c = dtd->AddElement(L"C");
  tcElement* d = dtd->AddElement(L"D");
  tcElement* opt = dtd->AddElement(L"Opt");
  top->AddChildElement(b, CHILD_ONE);
  top->AddChildElement(c, CHILD_ONEORMORE);
  top->AddChildElement(opt, CHILD_ZEROORONE);
  // Breaks the cycle of the first half, so that B requires nothing but D below.
  b->RemoveChildElement(a);
  b->AddChildElement(d, CHILD_ONE);
  c->AddChildElement(d, CHILD_ONE);
  // Top gets B and C, one each, and no Opt, which is optional. D is required by both B and C: a
  // record of types already met that was kept for the whole tree, not for the path down from Top,
  // would give B its D and leave C without one.
  tcNode* nt = AllocateElementHelper(top, &doc);
  ASSERT_EQ(nt->GetNumChildren(), 2);
  EXPECT_EQ(Count(nt->GetChild(0), d), 1);
  EXPECT_EQ(nt->GetChild(1)->GetElement(), c);
  EXPECT_EQ(Count(nt->GetChild(1), d), 1);
  EXPECT_EQ(Count(nt, opt), 0);
  doc.DeleteTreeFromMem(nt);
}

TEST_F(ElementCreationTest, ReportingOnlyWhenAsked) {
  tcElement* req = doc.GetDTD()->AddElement(L"Req");
  sense->AddChildElement(req, CHILD_ONE);
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense);
  // Clears the marks left by building the entry, so that HasChanged tells only what the helper
  // reports. With false, the child is added but the entry stays unmarked.
  e->ClearEditedFlags();
  AutoAddRequiredChildren(s, false);
  EXPECT_EQ(Count(s, req), 1);
  EXPECT_FALSE(e->HasChanged());
  tcNode* s2 = Add(e, sense);
  AutoAddRequiredChild(s2, req, true);
  EXPECT_EQ(Count(s2, req), 1);
  EXPECT_TRUE(e->HasChanged());
  // Already present: nothing more.
  AutoAddRequiredChild(s2, req, true);
  EXPECT_EQ(Count(s2, req), 1);
  EXPECT_EQ(AllocateElementByIDHelper(999999, &doc), nullptr);
}

TEST_F(ElementCreationTest, AddAttributeInEveryStyleSet) {
  doc.AddStyleSet(new tcStyles(L"one"));
  doc.AddStyleSet(new tcStyles(L"two"));
  tcEntry* e = AddEntry(L"w");
  tcNode* s1 = Add(e, sense);
  tcNode* s2 = Add(e, sense);
  tcAttribute* a = tAddAttribute(&doc, sense, L"Register", ATTR_CDATA, ATTRDEF_VALUE, L"neutral");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(sense->FindAttributeByName(L"Register"), a);
  // Both style sets get a style and an order item for the new field. The order holds 1 item
  // although Sense has three fields by now, since Gloss and Note were added to the type directly.
  for (int i = 0; i < 2; ++i) {
    const tcStyleAttribute* st = doc.GetStyleSet(i)->FindAttributeStyle(sense->GetID(), a->GetID());
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->sBetween, L", ");
    ASSERT_NE(doc.GetStyleSet(i)->GetOrder().GetOrderElement(sense->GetID()), nullptr);
    EXPECT_EQ(doc.GetStyleSet(i)->GetOrder().GetOrderElement(sense->GetID())->GetNumOrderItems(), 1);
  }
  // Senses that existed before the field read its default value.
  EXPECT_EQ(s1->GetAttributeS(a), L"neutral");
  EXPECT_EQ(s2->GetAttributeS(a), L"neutral");
  EXPECT_EQ(controller->calls, 1);  // one entry asked once
  EXPECT_EQ(tAddAttribute(&doc, nullptr, L"X", ATTR_CDATA, ATTRDEF_IMPLIED, L""), nullptr);
}

// A second field of a name the element type has already is refused and
// changes nothing: the field stays one.
TEST_F(ElementCreationTest, AddAttributeOfANameInUseIsRefused) {
  doc.AddStyleSet(new tcStyles(L"one"));
  Add(AddEntry(L"w"), sense);
  tcAttribute* first = tAddAttribute(&doc, sense, L"Register", ATTR_CDATA, ATTRDEF_IMPLIED, L"");
  ASSERT_NE(first, nullptr);
  // Taken after the first field was added, so the counts include it and any growth comes from the
  // refused second call.
  const int fields = sense->GetNumAttributes(), styles = doc.GetStyleSet(0)->GetNumStyles();
  std::wstring why;
  EXPECT_EQ(tAddAttribute(&doc, sense, L"Register", ATTR_CDATA, ATTRDEF_IMPLIED, L"", &why), nullptr);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(sense->GetNumAttributes(), fields);
  EXPECT_EQ(doc.GetStyleSet(0)->GetNumStyles(), styles);
  EXPECT_EQ(sense->FindAttributeByName(L"Register"), first);
}

TEST_F(ElementCreationTest, AddAttributeRefusedLeavesEverythingAlone) {
  doc.AddStyleSet(new tcStyles(L"one"));
  tcEntry* e = AddEntry(L"w");
  Add(e, sense);
  const int before = sense->GetNumAttributes();
  // The entry holds a Sense, the type to be extended, so its refused check-out refuses the whole
  // field: neither the DTD nor the style set may keep a part of it.
  controller->answer = false;
  std::wstring why;
  EXPECT_EQ(tAddAttribute(&doc, sense, L"Register", ATTR_CDATA, ATTRDEF_VALUE, L"x", &why), nullptr);
  EXPECT_EQ(why, L"\u201Cw\u201D could not be checked out");
  EXPECT_EQ(sense->GetNumAttributes(), before);
  EXPECT_EQ(doc.GetStyleSet(0)->GetNumStyles(), 0);
  // The refusal is the catalogue's, in the interface language.
  const testsupport::tcScopedTranslation german("ENTRY_NAMED_NOT_CHECKED_OUT", L"\u201E%ls\u201C ist nicht ausgecheckt");
  // The controller still refuses, and why is written anew, this time from the translated pattern
  // with the headword put in.
  EXPECT_EQ(tAddAttribute(&doc, sense, L"Register", ATTR_CDATA, ATTRDEF_VALUE, L"x", &why), nullptr);
  EXPECT_EQ(why, L"\u201Ew\u201C ist nicht ausgecheckt");
  EXPECT_EQ(sense->GetNumAttributes(), before);
}

TEST_F(ElementCreationTest, ModeNamesAndDeletion) {
  EXPECT_EQ(tGetDTDChildModeName(4), L"?");
  EXPECT_EQ(tGetDTDChildModeName(-1), L"?");
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense, L"x");
  // Without this, the mark left by building the entry would hide whether the deletion sets one
  // itself.
  e->ClearEditedFlags();
  // The entry is passed along with the node and carries the edit mark; s must not be used after
  // this call.
  Helper_DeleteTreeFromDoc(&doc, s, e);
  EXPECT_EQ(e->GetNumChildren(), 0);
  EXPECT_TRUE(e->HasChanged());
  Helper_DeleteTreeFromDoc(&doc, nullptr, e);  // nothing
}

// Why a node has no place where it would go is told in the interface's
// language: the refusal's sentence and every kind it names come from the
// catalogue, in English as it stands and in a translation as that says it.
TEST_F(ElementCreationTest, PlacementRefusalsSpeakTheInterfaceLanguage) {
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense);
  tcNode* ex = Add(s, example, L"text");
  const std::wstring entryMarkup = L"<" + e->GetElementName() + L"/>";
  // The refusal is kept as a function, not as a text, because its language is settled when it is
  // called. Each case calls it twice, first in English and then under the translation.
  const struct {
    const char* what;
    std::function<std::wstring()> refusal;
    std::wstring english, translated;
  } cases[] = {
      {"text at the top of a section", [&] { return tMarkupPlacementRefusal(section, &doc, L"loose"); },
       L"a section has no place for text", L"<Abschnitt> hat keinen Platz f\u00fcr Text"},
      {"an entry in an entry", [&] { return tMarkupPlacementRefusal(e, &doc, entryMarkup); },
       L"an entry has no place for an entry", L"<Eintrag> hat keinen Platz f\u00fcr <Eintrag>"},
      {"a typed node under a typed one", [&] { return tChildPlacementRefusal(ex, s); },
       L"a node of the type Example has no place for a node of the type Sense",
       L"<Knoten vom Typ Example> hat keinen Platz f\u00fcr <Knoten vom Typ Sense>"},
      {"a node under a text", [&] { return tChildPlacementRefusal(ex->GetFirstChild(), s); },
       L"a text node has no place for a node of the type Sense",
       L"<Textknoten> hat keinen Platz f\u00fcr <Knoten vom Typ Sense>"},
      {"an entry copied onto a sense", [&] { return tCopyPlacementRefusal(e, s, false); },
       L"a node of the type Sense takes no copy of an entry", L"<Knoten vom Typ Sense> nimmt keine Kopie von <Eintrag>"},
  };
  for (const auto& c : cases) {
    // The translation lives only until the end of the round, so the next case starts in English
    // again.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.english, c.refusal());
    const testsupport::tcScopedTranslation german({
        {"NODE_PLACE_REFUSED", L"%ls hat keinen Platz f\u00fcr %ls"},
        {"NODE_PLACE_NO_TEXT", L"%ls hat keinen Platz f\u00fcr Text"},
        {"NODE_PLACE_NO_COPY", L"%ls nimmt keine Kopie von %ls"},
        {"NODE_PLACE_KIND_SECTION", L"<Abschnitt>"},
        {"NODE_PLACE_KIND_ENTRY", L"<Eintrag>"},
        {"NODE_PLACE_KIND_TEXT", L"<Textknoten>"},
        {"NODE_PLACE_KIND_TYPED", L"<Knoten vom Typ %ls>"},
    });
    // The texts are nested: the type name Sense goes into the pattern for a typed node, and that
    // result into the sentence. The type names themselves stay untranslated, as they come from the
    // DTD.
    EXPECT_EQ(c.translated, c.refusal());
  }
}

}  // namespace
