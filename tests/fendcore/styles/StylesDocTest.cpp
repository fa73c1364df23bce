#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include <wx/mstream.h>

#include "fendcore/base/Text.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/render/Render.h"
#include "fendcore/render/RenderFixture.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/styles/StylesStream.h"

#include "support/EventCount.h"

namespace {

TEST(StylesInDocument, MasksHideNodesAndEntries) {
  tsRenderFixture f;
  tcEntry* e = f.NewEntry(L"word");
  tcNode* s1 = f.AddSense(e, f.noun, L"thing");
  tcNode* s2 = f.AddSense(e, f.verb, L"act");
  tcNode* plain = f.AddSense(e, 0, L"any");
  EXPECT_FALSE(tIsMasked(s2, f.set));

  // The mask is tied to the list by its ID. With false it excludes: a node whose value is among
  // the items is hidden, here the verb sense.
  tcMask* m = new tcMask((int32_t)f.posList->GetID(), false);
  m->AddItem(f.verb);
  f.set->GetMasks().push_back(m);
  EXPECT_TRUE(tIsMasked(s2, f.set));
  EXPECT_FALSE(tIsMasked(s1, f.set));
  EXPECT_FALSE(tIsMasked(plain, f.set));  // no value of the list: never masked
  EXPECT_FALSE(tIsMasked(s2, nullptr));
  // The new sense has no list value and is not masked itself, but it sits below the masked s2.
  // Only tIsMaskedOrInMasked looks at the ancestors, and the formatted text leaves out the whole
  // branch.
  tcNode* inner = f.AddSense(s2, 0, L"deep");
  EXPECT_FALSE(tIsMasked(inner, f.set));
  EXPECT_TRUE(tIsMaskedOrInMasked(inner, f.set));
  std::wstring text = tEntryToFormattedText(&f.doc, e);
  EXPECT_NE(text.find(L"thing"), std::wstring::npos);
  EXPECT_EQ(text.find(L"act"), std::wstring::npos);
  EXPECT_EQ(text.find(L"deep"), std::wstring::npos);

  // Inclusion mask: only the named values pass.
  m->bIncluded = true;
  EXPECT_FALSE(tIsMasked(s2, f.set));
  EXPECT_TRUE(tIsMasked(s1, f.set));

  // A masked entry is not written unless masked entries are shown.
  tcAttribute* epos = f.lemma->AddAttribute(L"epos", ATTR_LIST);
  epos->SetList(f.posList);
  // The mask is still an inclusion mask that names only the verb, so giving the entry the noun
  // value masks it.
  e->SetAttributeListID(epos, f.noun);
  ASSERT_TRUE(tIsMasked(e, f.set));
  tcTextGenerator g;
  tcExportFormatted x;
  // No stream is passed; the output is collected in g and read from there.
  ASSERT_TRUE(x.Init(&f.doc, (wxOutputStream*)nullptr, SExportOptions(), &g));
  EXPECT_FALSE(x.WriteArticle(e));
  EXPECT_TRUE(g.GetOutput().empty());
  // The option is static and takes effect on the exporter already set up. It must be reset, or
  // later tests would also write masked entries.
  SExportOptions::bShowMaskedEntries = true;
  EXPECT_TRUE(x.WriteArticle(e));
  SExportOptions::bShowMaskedEntries = false;
}

TEST(StylesInDocument, AutomaticNumbersAndTheirTexts) {
  tsRenderFixture f;
  tcEntry* e = f.NewEntry(L"word");
  tcNode* a = f.AddSense(e, 0, L"");
  tcNode* a1 = f.AddSense(a, 0, L"");
  // Adding the sense has already numbered it; no separate call is needed.
  EXPECT_EQ(a->GetAttributeI(f.num), 1);
  // One sense alone: "breadth" levels show nothing.
  EXPECT_EQ(tGetAutoNumbersString(a, f.set, false), L"");
  tcNode* b = f.AddSense(e, 0, L"");
  tcNode* a2 = f.AddSense(a, 0, L"");
  EXPECT_EQ(b->GetAttributeI(f.num), 2);
  EXPECT_EQ(a2->GetAttributeI(f.num), 2);
  EXPECT_EQ(tGetAutoNumbersString(b, f.set, false), L"2");
  EXPECT_EQ(tGetAutoNumbersString(a2, f.set, false), L"b");
  // The last argument chooses between the node's own number and the whole path: a2 is the second
  // child of the first sense, so it gives "b" alone and "1.b" with its parent.
  EXPECT_EQ(tGetAutoNumbersString(a2, f.set, true), L"1.b");
  EXPECT_EQ(tGetAutoNumbersString(a1, f.set, true), L"1.a");

  // Moving a sense out and renumbering closes the gap.
  e->RemoveChildByIndex(0);
  // The result says whether a number changed. With the first sense gone, b goes from 2 to 1 and
  // the call returns true; the repeat finds nothing to change and returns false.
  EXPECT_TRUE(CalculateAutoNumberingForElement(e, f.sense->GetID()));
  EXPECT_EQ(b->GetAttributeI(f.num), 1);
  EXPECT_FALSE(CalculateAutoNumberingForElement(e, f.sense->GetID()));
  // Removing the child only detached it. The tree no longer hangs in the document and has to be
  // freed here.
  f.doc.DeleteTreeFromMem(a);

  // "always" and deeper levels than the style lists (the last scheme repeats).
  tcStyleAttribute* ns = f.set->FindAttributeStyle((int32_t)f.sense->GetID(), (int32_t)f.num->GetID());
  // After the scheme come three switches for when to show the number; the first is "always", the
  // last "depth". One scheme serves the three levels b, c and d, hence I.I.I although each is an
  // only child.
  ns->aAutoNumber = {{AUTONUMBER_ROMANU, true, false, false}};
  tcNode* c = f.AddSense(b, 0, L"");
  tcNode* d = f.AddSense(c, 0, L"");
  EXPECT_EQ(tGetAutoNumbersString(b, f.set, false), L"I");
  EXPECT_EQ(tGetAutoNumbersString(d, f.set, true), L"I.I.I");
  ns->aAutoNumber = {{AUTONUMBER_HIDE, true, true, true}};
  // A hidden scheme gives no text even with all switches on, and leaves no stray dots in the path.
  EXPECT_EQ(tGetAutoNumbersString(d, f.set, true), L"");
  // With only the last switch on, d shows nothing, because b, c and d are each the only child at
  // their level.
  ns->aAutoNumber = {{AUTONUMBER_NUMBERS, false, false, true}};
  EXPECT_EQ(tGetAutoNumbersString(d, f.set, false), L"");
  f.AddSense(b, 0, L"");  // now b has two children: "depth" shows below
  EXPECT_EQ(tGetAutoNumbersString(d, f.set, false), L"1");
}

TEST(StylesInDocument, NoticesNameLookupsCloneAndStream) {
  tsRenderFixture f;
  tsEventCount styles, masks, renamed;
  Evt_StylesChanged.AddHandler(&styles, CountEvent);
  Evt_MasksChanged.AddHandler(&masks, CountEvent);
  Evt_StyleSetRenamed.AddHandler(&renamed, CountEvent);
  f.doc.ClearDirty();
  tcStyle* hs = f.set->FindAttributeStyleByName(L"Lemma", f.hw->GetName());
  ASSERT_NE(hs, nullptr);
  EXPECT_EQ(f.set->FindElementStyleByName(L"S"), f.set->FindElementStyle((int32_t)f.sense->GetID()));
  EXPECT_EQ(f.set->FindElementStyleByName(L"Nope"), nullptr);
  tStyleChanged(&f.doc, hs, false);
  EXPECT_EQ(styles.n, 0);
  EXPECT_TRUE(f.doc.IsDirty());
  tStyleChanged(&f.doc, hs, true);
  EXPECT_EQ(styles.n, 1);
  // The document alone, as every trigger of the event hands it.
  EXPECT_EQ(styles.p1, &f.doc);
  EXPECT_EQ(styles.p2, nullptr);
  tMasksChanged(&f.doc, f.set, true);
  EXPECT_EQ(masks.p2, f.set);
  f.set->RenameStyleSet(L"Renamed");
  EXPECT_EQ(renamed.n, 1);
  EXPECT_EQ(renamed.p2, f.set);
  Evt_StylesChanged.RemoveHandler(&styles);
  Evt_MasksChanged.RemoveHandler(&masks);
  Evt_StyleSetRenamed.RemoveHandler(&renamed);

  tcStyles* clone = tCloneStyleSet(f.set, L"Copy");
  f.doc.AddStyleSet(clone);
  EXPECT_NE(clone->FindAttributeStyleByName(L"Lemma", f.hw->GetName()), hs);
  EXPECT_NE(clone->FindAttributeStyleByName(L"Lemma", f.hw->GetName()), nullptr);
  f.doc.SetCurrentStyleSet(1);

  wxMemoryOutputStream out;
  ASSERT_TRUE(tWriteStyleSets(out, f.doc));
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(&bytes[0], bytes.size());

  tsRenderFixture g;  // a second document with the same structure
  wxMemoryInputStream in(bytes.data(), bytes.size());
  ASSERT_TRUE(tReadStyleSets(in, g.doc));
  ASSERT_EQ(g.doc.GetNumStyleSets(), 2);
  EXPECT_EQ(g.doc.GetCurrentStyleSet(), 1);
  EXPECT_EQ(g.doc.GetStyleSet(0)->GetName(), L"Renamed");
  EXPECT_NE(g.doc.GetStyleSet(1)->FindAttributeStyleByName(L"Lemma", f.hw->GetName()), nullptr);

  // A broken form leaves the document's sets alone.
  wxMemoryInputStream bad(bytes.data(), bytes.size() - 1);
  EXPECT_FALSE(tReadStyleSets(bad, g.doc));
  EXPECT_EQ(g.doc.GetNumStyleSets(), 2);
}

TEST(StylesInDocument, DefaultStylesAndChecks) {
  tsRenderFixture f;
  tcStyles* set = new tcStyles(L"Defaults");
  f.doc.AddStyleSet(set);
  tCreateDefaultStyles(&f.doc, set);
  const tcDTD* d = f.doc.GetDTD();
  for (int i = 0; i < d->GetNumElements(); ++i) {
    const tcElement* e = d->GetElement(i);
    ASSERT_NE(set->FindElementStyle((int32_t)e->GetID()), nullptr) << i;
    for (int k = 0; k < e->GetNumAttributes(); ++k)
      EXPECT_NE(set->FindAttributeStyle((int32_t)e->GetID(), (int32_t)e->GetAttribute(k)->GetID()), nullptr);
  }
  const tcElementOrderItems* lo = set->GetOrder().GetOrderElement((int32_t)f.lemma->GetID());
  ASSERT_NE(lo, nullptr);
  EXPECT_GE(lo->FindIndexElement((int32_t)f.sense->GetID()), 0);
  int styles = set->GetNumStyles();
  // The second run fills gaps only, so the number of styles must not grow.
  tCreateDefaultStyles(&f.doc, set);  // nothing added twice
  EXPECT_EQ(set->GetNumStyles(), styles);

  // Stale entries are repaired.
  set->AddStyle(new tcStyleElement(987654));
  set->GetOrder().AddElementOrderChild((int32_t)f.lemma->GetID(), 987654);
  set->GetMasks().push_back(new tcMask(55555, false));
  tcMask* m = new tcMask((int32_t)f.posList->GetID(), false);
  // This mask names a list that exists, so tCheckStyles keeps it. Its unknown value 424242 is left
  // for tCheckLabelSets, which reports exactly one repair.
  m->aItems = {f.noun, 424242};
  set->GetMasks().push_back(m);
  std::vector<std::wstring> messages;
  EXPECT_GE(tCheckStyles(&f.doc, &messages), 3);
  EXPECT_EQ(set->FindElementStyle(987654), nullptr);
  EXPECT_EQ(set->GetOrder().GetOrderElement((int32_t)f.lemma->GetID())->FindIndexElement(987654), -1);
  EXPECT_EQ(set->GetMasks().size(), 1u);
  EXPECT_FALSE(messages.empty());
  EXPECT_EQ(tCheckLabelSets(&f.doc, nullptr), 1);
  EXPECT_EQ(m->aItems, std::vector<uint32_t>{f.noun});
  // A repeat finds nothing, so the repairs are complete. The message list may be null.
  EXPECT_EQ(tCheckStyles(&f.doc, nullptr), 0);
}

// Which element types hold text of their own, as the default styles learn
// it: a text of blanks, line breaks or formatting codes only is none; a
// percent sign, a no-break space or any letter is, in a text node or a
// CDATA section, in the first node of the type or a later one; a type the
// document has no node of takes its children inline; an entry's type never
// does, whatever its nodes hold.
TEST(StylesInDocument, InlineHoldersLearnWhichTypesHoldTextOfTheirOwn) {
  struct tsText {
    bool cdata;
    const wchar_t* text;
  };
  struct tsCase {
    const char* name;
    std::vector<std::vector<tsText>> nodes;  // the field nodes, each with its texts
    bool holds;
  } cases[] = {
      {"no node of the type", {}, true},
      {"a node without text", {{}}, false},
      {"blanks", {{{false, L"  \n\t\r "}}}, false},
      {"an empty text", {{{false, L""}}}, false},
      {"line breaks", {{{false, L"%n %n"}}}, false},
      {"formatting codes", {{{false, L"%b %B%i"}}}, false},
      {"blank CDATA", {{{true, L" \n "}}}, false},
      {"a word", {{{false, L"word"}}}, true},
      {"a percent sign", {{{false, L" %% "}}}, true},
      {"a no-break space", {{{false, L"\u00A0"}}}, true},
      {"a word after a line break", {{{false, L"%nword"}}}, true},
      {"CDATA with a word", {{{true, L"x"}}}, true},
      {"a word in a later text", {{{false, L" "}, {true, L" "}, {false, L"word"}}}, true},
      {"a word in a later node", {{{false, L"  "}}, {}, {{false, L"word"}}}, true},
      {"blank nodes only", {{{false, L" "}}, {{true, L"%n"}}}, false},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tsRenderFixture f;
    tcElement* field = f.doc.GetDTD()->AddElement(L"field");
    field->SetAllowPCDATA(true);
    f.sense->AddChildElement(field);
    tcElement* mark = f.doc.GetDTD()->AddElement(L"mark");
    const tcAttribute* kind = mark->AddAttribute(L"kind");
    field->AddChildElement(mark);
    f.lemma->SetAllowPCDATA(true);
    tcEntry* entry = f.NewEntry(L"a");
    entry->AddChildLast(f.doc.AllocateTextNodeWithValue(L"the entry's own text"));
    tcNode* sense = f.doc.AllocateElement(f.sense);
    entry->AddChildLast(sense);
    for (const std::vector<tsText>& texts : c.nodes) {
      tcNode* n = f.doc.AllocateElement(field);
      sense->AddChildLast(n);
      for (const tsText& t : texts)
        n->AddChildLast(t.cdata ? static_cast<tcNode*>(f.doc.AllocateCDataNode(t.text))
                                : static_cast<tcNode*>(f.doc.AllocateTextNodeWithValue(t.text)));
    }
    tcInlineHolders holders(&f.doc);
    EXPECT_EQ(c.holds, holders.Holds(field));
    EXPECT_FALSE(holders.Holds(f.lemma));
    EXPECT_FALSE(holders.Holds(f.sense));  // takes no text
    // The default styles place a holder's marks in its text, their kind
    // out of sight, with what was learnt handed in as with their own look.
    tcStyles* shared = new tcStyles(L"Shared");
    tcStyles* own = new tcStyles(L"Own");
    f.doc.AddStyleSet(shared);
    f.doc.AddStyleSet(own);
    tCreateDefaultStyles(&f.doc, shared, &holders);
    tCreateDefaultStyles(&f.doc, own);
    for (const tcStyles* set : {shared, own}) {
      SCOPED_TRACE(tToUTF8(set->GetName()));
      const tcElementOrderItems* fieldOrder = set->GetOrder().GetOrderElement((int32_t)field->GetID());
      const tcElementOrderItems* markOrder = set->GetOrder().GetOrderElement((int32_t)mark->GetID());
      ASSERT_TRUE(fieldOrder && markOrder);
      EXPECT_EQ(!c.holds, fieldOrder->FindIndexElement((int32_t)mark->GetID()) >= 0);
      const int k = markOrder->FindIndexAttribute((int32_t)kind->GetID());
      ASSERT_GE(k, 0);
      EXPECT_EQ(!c.holds, markOrder->GetOrderItem(k)->IsVisible());
    }
  }
}

}  // namespace
