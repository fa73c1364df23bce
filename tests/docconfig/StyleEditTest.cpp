// The logic of the style pages: rows, the style of a row, choices, texts,
// the signpost, the row colour and the style-set actions.
#include <gtest/gtest.h>

#include "StructureFixture.h"
#include "docconfig/MaskEdit.h"
#include "docconfig/StyleEdit.h"
#include "fendcore/styles/Numbering.h"

namespace {

class StyleEdit : public StructureFixture {
 protected:
  void SetUp() override {
    StructureFixture::SetUp();
    // The base TearDown removes these handlers again.
    for (tcEvent* e : {&Evt_StyleSetAdded, &Evt_StyleSetDeleted, &Evt_StyleSetRenamed}) e->AddHandler(this, &Record);
  }
  // Without an attribute this finds the element's own row, since that row has a null attribute.
  // The rows are built anew, so an index is good until the structure changes.
  int RowOf(const tcElement* e, const tcAttribute* a = nullptr) {
    std::vector<tsStyleRow> rows = tBuildStyleRows(dtd);
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].pElement == e && rows[i].pAttribute == a) return static_cast<int>(i);
    return -1;
  }
  std::vector<std::wstring> SetNames() {
    std::vector<std::wstring> n;
    for (int i = 0; i < doc.GetNumStyleSets(); ++i) n.push_back(doc.GetStyleSet(i)->GetName());
    return n;
  }
};

TEST_F(StyleEdit, RowsFollowTheStructureWithoutClassesOneAndTwo) {
  std::vector<tsStyleRow> rows = tBuildStyleRows(dtd);
  int elements = 0;
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    tcElement* e = dtd->GetElement(i);
    const int row = RowOf(e);
    if (e->GetClass() == 1 || e->GetClass() == 2) {
      EXPECT_EQ(-1, row) << tToUTF8(e->GetName());
      continue;
    }
    ++elements;
    ASSERT_GE(row, 0) << tToUTF8(e->GetName());
    for (int j = 0; j < e->GetNumAttributes(); ++j) {
      // An element's attributes follow directly behind its own row and in their own order: with
      // the element at row 5, attribute 0 is at row 6 and attribute 1 at row 7.
      ASSERT_LT(row + 1 + j, (int)rows.size());
      EXPECT_EQ(e->GetAttribute(j), rows[row + 1 + j].pAttribute);
      EXPECT_EQ(e, rows[row + 1 + j].pElement);
    }
  }
  // Without this the test would pass on a structure in which no element was checked.
  EXPECT_GT(elements, 0);
  EXPECT_GE(RowOf(lemma, lemmaSign), 0);
}

TEST_F(StyleEdit, MissingStylesAreAddedOnceWithTheirDefaults) {
  tcStyles* set = doc.GetStyleSet(1);
  // Added after SetUp has made the default styles, so the set has no style for it yet. The removal
  // below brings the Note element into the same state.
  tcAttribute* pos = sense->AddAttribute(L"pos");
  const tsStyleRow attributeRow{sense, pos}, elementRow{note, nullptr};
  set->RemoveElementCompletely((int32_t)note->GetID());

  tcStyle* a = tGetRowStyle(set, attributeRow);
  ASSERT_TRUE(a);
  EXPECT_EQ(STYLE_ATTRIBUTE, a->GetType());
  EXPECT_EQ(L", ", a->GetBetween());
  EXPECT_EQ(L"", a->GetBeforeO());
  EXPECT_TRUE(WarnedAbout(L"Adding missing attribute style [Sense:pos]"));
  tcStyle* e = tGetRowStyle(set, elementRow);
  ASSERT_TRUE(e);
  EXPECT_EQ(L", ", e->GetBetween());
  EXPECT_TRUE(WarnedAbout(L"Adding missing element style [Note]"));
  Warnings().clear();
  // The same pointers and no new warning show that the styles made above are found again and not
  // made a second time.
  EXPECT_EQ(a, tGetRowStyle(set, attributeRow));
  EXPECT_EQ(e, tGetRowStyle(set, elementRow));
  EXPECT_TRUE(Warnings().empty());
  EXPECT_EQ(nullptr, tGetRowStyle(nullptr, elementRow));
  EXPECT_EQ(nullptr, tGetRowStyle(set, tsStyleRow{}));
}

TEST_F(StyleEdit, StyleSetIndexAndSignpost) {
  // The columns are the wanted index, the number of sets and the index to select. Outside the
  // range the last set is taken, so 7 of 3 gives 2 just as -1 does; with no sets the answer is -1.
  const int cases[][3] = {{-1, 3, 2}, {3, 3, 2}, {7, 3, 2}, {0, 3, 0}, {1, 3, 1}, {-1, 0, -1}, {0, 0, -1}};
  for (const auto& c : cases) EXPECT_EQ(c[2], tStyleSetIndexToSelect(c[0], c[1])) << c[0] << "/" << c[1];

  tcStyles print(L"Print");
  tcAttribute* pos = sense->AddAttribute(L"pos");
  const tsStyleRow attribute{sense, pos}, element{sense, nullptr};
  EXPECT_EQ(L" Print / Sense::pos", tStyleSignpost(&print, &attribute));
  EXPECT_EQ(L" Print / Sense", tStyleSignpost(&print, &element));
  EXPECT_EQ(L" Print", tStyleSignpost(&print, nullptr));
  EXPECT_EQ(L" ", tStyleSignpost(nullptr, nullptr));
}

TEST_F(StyleEdit, DarkeningTheRowColour) {
  struct Case {
    uint8_t in[4], out[4];
  };
  // 16 is taken from the three colours, stopping at 0, and alpha becomes 255: in the third row
  // 200, 8, 100 turn into 184, 0, 84. One component above 16 is enough, so 17 and 16 become 1 and
  // 0. With none above it all four values stay, alpha 0 included.
  const Case cases[] = {
      {{10, 12, 5, 0}, {10, 12, 5, 0}},        // nothing above 16: unchanged
      {{255, 255, 255, 255}, {239, 239, 239, 255}},
      {{200, 8, 100, 10}, {184, 0, 84, 255}},
      {{17, 16, 0, 0}, {1, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    uint8_t r = c.in[0], g = c.in[1], b = c.in[2], a = c.in[3];
    tDarkenColour(r, g, b, a, 16);
    EXPECT_EQ(c.out[0], r);
    EXPECT_EQ(c.out[1], g);
    EXPECT_EQ(c.out[2], b);
    EXPECT_EQ(c.out[3], a);
  }
}

TEST_F(StyleEdit, ChoicesStoreAndShowValues) {
  tcStyleElement s(1);
  struct Case {
    teStyleChoice choice;
    const wchar_t* pick;
    float stored;
  };
  const Case cases[] = {
      {STYLECHOICE_FONTSIZE, L"12", 12.0f}, {STYLECHOICE_FONTSIZE, L"<Inherit>", -1.0f},
      {STYLECHOICE_BOLD, L"Invert", 2},     {STYLECHOICE_BOLD, L"Off", 0},
      {STYLECHOICE_ITALIC, L"On", 1},       {STYLECHOICE_UNDERLINE, L"<Inherit>", -1},
      {STYLECHOICE_SUPERSCRIPT, L"On", 1},  {STYLECHOICE_SUBSCRIPT, L"<Inherit>", -1},
      {STYLECHOICE_SMALLCAPS, L"On", 1},    {STYLECHOICE_CAPS, L"Off", 0},
  };
  for (const Case& c : cases) {
    const std::vector<std::wstring> entries = tStyleChoiceEntries(c.choice);
    int index = -1;
    // Looking the index up by its text keeps the table readable and free of list positions.
    // Storing and loading back then both work with that index.
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i] == c.pick) index = (int)i;
    ASSERT_GE(index, 0) << tToUTF8(c.pick);
    tApplyStyleChoice(&s, c.choice, index, entries[index]);
    // All results are widened to float, the type of the expected value. The whole numbers used
    // here are exact in it, so they can be compared for equality.
    const float stored = c.choice == STYLECHOICE_FONTSIZE ? s.GetFontSize()
                         : c.choice == STYLECHOICE_BOLD   ? s.GetBold()
                         : c.choice == STYLECHOICE_ITALIC ? s.GetItalics()
                         : c.choice == STYLECHOICE_UNDERLINE ? s.GetUnderline()
                         : c.choice == STYLECHOICE_SUPERSCRIPT ? s.GetSuperscript()
                         : c.choice == STYLECHOICE_SUBSCRIPT ? s.GetSubscript()
                         : c.choice == STYLECHOICE_SMALLCAPS ? s.GetSmallCaps()
                                                            : s.GetCaps();
    EXPECT_EQ(c.stored, stored) << tToUTF8(c.pick);
    EXPECT_EQ(index, tStyleChoiceIndex(&s, c.choice, entries)) << tToUTF8(c.pick);  // loads back
  }
  EXPECT_EQ(28u, tStyleChoiceEntries(STYLECHOICE_FONTSIZE).size());
  // A size between the entries shows the whole number and is kept.
  s.SetFontSize(10.5f);
  // The whole part picks the entry, 10 for 10.5. Showing the style must not write that back, or
  // the half point would be lost.
  const std::vector<std::wstring> sizes = tStyleChoiceEntries(STYLECHOICE_FONTSIZE);
  EXPECT_EQ(L"10", sizes[tStyleChoiceIndex(&s, STYLECHOICE_FONTSIZE, sizes)]);
  EXPECT_EQ(10.5f, s.GetFontSize());
  s.SetFontSize(40);
  // 40 is not in the list, and no nearby size is offered in its place.
  EXPECT_EQ(-1, tStyleChoiceIndex(&s, STYLECHOICE_FONTSIZE, sizes));
  // A stored 0 for superscript has no entry of its own: it shows "<Inherit>".
  s.SetSuperscript(0);
  EXPECT_EQ(0, tStyleChoiceIndex(&s, STYLECHOICE_SUPERSCRIPT, tStyleChoiceEntries(STYLECHOICE_SUPERSCRIPT)));
  // Fonts: the document's first, then the installed ones; "<Inherit>" is the empty face.
  const std::vector<std::wstring> fonts = tStyleChoiceEntries(STYLECHOICE_FONT, {L"Gentium"}, {L"DejaVu Sans"});
  ASSERT_EQ((std::vector<std::wstring>{L"<Inherit>", L"Gentium", L"DejaVu Sans"}), fonts);
  tApplyStyleChoice(&s, STYLECHOICE_FONT, 2, fonts[2]);
  EXPECT_EQ(L"DejaVu Sans", s.GetFont());
  EXPECT_EQ(2, tStyleChoiceIndex(&s, STYLECHOICE_FONT, fonts));
  // The text "<Inherit>" is for display; what is stored is an empty string, and that must not
  // become a font of this name.
  tApplyStyleChoice(&s, STYLECHOICE_FONT, 0, fonts[0]);
  EXPECT_EQ(L"", s.GetFont());
}

TEST_F(StyleEdit, TextsAndSwatches) {
  tcStyleAttribute s(1, 2);
  for (int t = 0; t < STYLETEXT_COUNT; ++t) {
    const std::wstring text = L"<b>" + std::to_wstring(t) + L"</b>";
    tSetStyleText(&s, (teStyleText)t, text);
    EXPECT_EQ(text, tGetStyleText(&s, (teStyleText)t));
  }
  // The loop would also pass if setter and getter mixed up two slots in the same way. These checks
  // ask the style itself for slots 4 and 8, and show that later slots have not overwritten them.
  EXPECT_EQ(L"<b>4</b>", s.GetColourF());
  EXPECT_EQ(L"<b>8</b>", s.GetBetween());
  EXPECT_EQ(L"1A2B3C", tColourSwatchLabel(L"1A2B3C"));
  EXPECT_EQ(L"...", tColourSwatchLabel(L""));
  // The label shows a colour of six digits as it is. Five digits are treated like no colour at
  // all.
  EXPECT_EQ(L"...", tColourSwatchLabel(L"1A2B3"));
}

TEST_F(StyleEdit, RowAbilities) {
  tcStyles* set = doc.GetStyleSet(0);
  tcAttribute* number = sense->AddAttribute(L"number");
  // This type is what makes the difference between the two attributes: the row of this one offers
  // numbering, while the untouched one offers neither numbering nor multiple. Multiple belongs to
  // element rows.
  number->SetType(1);
  tcAttribute* plain = sense->AddAttribute(L"pos");
  const tsStyleRow element{sense, nullptr}, integer{sense, number}, text{sense, plain};
  EXPECT_FALSE(tStyleRowAbilities(nullptr, &element).bEditable);
  EXPECT_FALSE(tStyleRowAbilities(set, nullptr).bEditable);
  tsStyleRowAbilities a = tStyleRowAbilities(set, &element);
  EXPECT_TRUE(a.bEditable && a.bMultiple && !a.bNumbering);
  a = tStyleRowAbilities(set, &integer);
  EXPECT_TRUE(a.bEditable && a.bNumbering && !a.bMultiple);
  a = tStyleRowAbilities(set, &text);
  EXPECT_TRUE(a.bEditable && !a.bNumbering && !a.bMultiple);
}

TEST_F(StyleEdit, StyleSetButtons) {
  struct Case {
    int current, count;
    tsStyleSetButtons b;
  };
  // A current index of -1 turns everything off. Deleting needs another set to remain, and moving
  // depends on the position: of two sets the first can go down and the second up, while the middle
  // one of three can go both ways.
  const Case cases[] = {
      {-1, 2, {false, false, false, false, false}},
      {0, 1, {true, true, false, false, false}},
      {0, 2, {true, true, true, false, true}},
      {1, 2, {true, true, true, true, false}},
      {1, 3, {true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    const tsStyleSetButtons b = tStyleSetButtonStates(c.current, c.count);
    EXPECT_EQ(c.b.bClone, b.bClone);
    EXPECT_EQ(c.b.bRename, b.bRename);
    EXPECT_EQ(c.b.bDelete, b.bDelete) << c.current << "/" << c.count;
    EXPECT_EQ(c.b.bMoveUp, b.bMoveUp);
    EXPECT_EQ(c.b.bMoveDown, b.bMoveDown) << c.current << "/" << c.count;
  }
}

TEST_F(StyleEdit, StyleSetActions) {
  ASSERT_EQ((std::vector<std::wstring>{L"Default", L"Print"}), SetNames());
  // A clone takes the name as typed, even an empty one, and comes last.
  EXPECT_EQ(2, tStyleSetAdd(&doc, 1, L"", this));
  EXPECT_EQ((std::vector<std::wstring>{L"Default", L"Print", L""}), SetNames());
  EXPECT_EQ(doc.GetStyleSet(1)->GetNumStyles(), doc.GetStyleSet(2)->GetNumStyles());
  EXPECT_EQ(1, Count("Evt_StyleSetAdded"));
  // There are sets to copy but none is chosen, so nothing is added. In a document without sets the
  // same -1 makes a first one.
  EXPECT_EQ(-1, tStyleSetAdd(&doc, -1, L"x", this));

  EXPECT_TRUE(tStyleSetRename(&doc, 2, L"Screen"));
  EXPECT_TRUE(tStyleSetRename(&doc, 2, L"Screen"));  // the same name is still announced
  EXPECT_EQ(2, Count("Evt_StyleSetRenamed"));

  // Down and up again restores the order; the moved set's index follows it.
  EXPECT_EQ(1, tStyleSetMove(&doc, 0, false));
  EXPECT_EQ((std::vector<std::wstring>{L"Print", L"Default", L"Screen"}), SetNames());
  EXPECT_EQ(0, tStyleSetMove(&doc, 1, true));
  EXPECT_EQ((std::vector<std::wstring>{L"Default", L"Print", L"Screen"}), SetNames());
  EXPECT_EQ(0, tStyleSetMove(&doc, 0, true));   // the first can't move up
  EXPECT_EQ(2, tStyleSetMove(&doc, 2, false));  // the last can't move down

  // From the end, so that index 1 is still Print in the second call. The index returned there has
  // to be the one the document has made current.
  tStyleSetDelete(&doc, 2);
  const int after = tStyleSetDelete(&doc, 1);
  EXPECT_EQ((std::vector<std::wstring>{L"Default"}), SetNames());
  EXPECT_EQ(doc.GetCurrentStyleSet(), after);
  EXPECT_EQ(0, tStyleSetDelete(&doc, 0));  // never the last one
  EXPECT_EQ(1, doc.GetNumStyleSets());
}

TEST_F(StyleEdit, FirstStyleSetOfADocumentWithoutAny) {
  while (doc.GetNumStyleSets() > 0) doc.DeleteStyleSet(0);
  // With no set to clone, default styles are made instead, and the empty name is replaced by
  // "Default styles". When cloning, an empty name is kept.
  EXPECT_EQ(0, tStyleSetAdd(&doc, -1, L"", this));
  ASSERT_EQ(1, doc.GetNumStyleSets());
  EXPECT_EQ(L"Default styles", doc.GetStyleSet(0)->GetName());
  EXPECT_GT(doc.GetStyleSet(0)->GetNumStyles(), 0);
}

TEST_F(StyleEdit, IndentsAndTableRoles) {
  tcStyleElement s(1);
  tSetStyleNumber(&s, STYLENUMBER_INDENT, L"1.5");
  EXPECT_EQ(1.5f, s.GetIndent());
  EXPECT_EQ(L"1.500", tFormatStyleNumber(tGetStyleNumber(&s, STYLENUMBER_INDENT)));
  tSetStyleNumber(&s, STYLENUMBER_SPACEB, L"-20");  // no range check
  EXPECT_EQ(-20.0f, s.GetSpaceB());
  // Not touched by the 1.5 set above: the two indents are separate values.
  EXPECT_EQ(L"0.000", tFormatStyleNumber(tGetStyleNumber(&s, STYLENUMBER_INDENTL)));

  s.SetTable(true);
  s.SetRow(true);  // both, as a script may leave them
  // With both flags set, table wins over row.
  EXPECT_EQ(1, tTableRoleIndex(&s));
  // The roles are 0 for none, 1 for table, 2 for row and 3 for column. Applying one clears the
  // other flags, so the double state from above ends here.
  tApplyTableRole(&s, 2);
  EXPECT_TRUE(!s.GetTable() && s.GetRow() && !s.GetCol());
  tApplyTableRole(&s, 3);
  EXPECT_EQ(3, tTableRoleIndex(&s));
  tApplyTableRole(&s, 0);
  EXPECT_TRUE(!s.GetTable() && !s.GetRow() && !s.GetCol());
  EXPECT_EQ(0, tTableRoleIndex(nullptr));
}

TEST_F(StyleEdit, SmartStyleWalk) {
  tcStyles* set = doc.GetStyleSet(0);
  const std::vector<tsStyleRow> rows = tBuildStyleRows(dtd);
  // With four rows or more the last two are different from row 1, so the three scripts below land
  // on three different styles.
  ASSERT_GE(rows.size(), 4u);
  const int a = 1, b = (int)rows.size() - 1;
  // tGetRowStyle adds a missing style, so its result can be used here without a check.
  tGetRowStyle(set, rows[a])->SetLuaModifier(L"return 1");
  tGetRowStyle(set, rows[b])->SetLuaModifier(L"return 2");
  tGetRowStyle(set, rows[b - 1])->SetLuaModifier(L"   \n ");  // white space only: no script
  EXPECT_EQ(a, tFindSmartStyleRow(set, rows, -1, true));  // next from no row starts at the top
  EXPECT_EQ(b, tFindSmartStyleRow(set, rows, a, true));
  EXPECT_EQ(-1, tFindSmartStyleRow(set, rows, b, true));  // nothing after the last
  EXPECT_EQ(a, tFindSmartStyleRow(set, rows, b, false));
  EXPECT_EQ(-1, tFindSmartStyleRow(set, rows, a, false));
  EXPECT_EQ(-1, tFindSmartStyleRow(set, rows, -1, false));  // previous from no row finds none
  EXPECT_EQ(-1, tFindSmartStyleRow(nullptr, rows, -1, true));
}

TEST_F(StyleEdit, Masks) {
  tcStyles* set = doc.GetStyleSet(1);
  tcAttrList* list = dtd->AddAttrList(L"Register");
  list->AddListItem(L"formal");
  list->AddListItem(L"slang");
  const uint32_t slang = list->GetItemID(1);
  uint32_t chosen = list->GetID();
  // Plays the list dialog. It reads chosen by reference, so later steps change the pick by setting
  // that variable; true means confirmed.
  auto chooser = [&](uint32_t& id) {
    id = chosen;
    return true;
  };
  // Refuses to give a name. The first tMaskAdd succeeds all the same, because it picks an existing
  // list and needs none.
  auto noName = [](std::wstring&) { return false; };
  EXPECT_EQ(0, tMaskAdd(&doc, set, chooser, noName));
  EXPECT_EQ(L"Register", tMaskListName(&doc, set->GetMasks()[0]));
  EXPECT_FALSE(set->GetMasks()[0]->IsIncluded());
  // Tick, untick, tick: the ID once.
  for (bool on : {true, false, true}) EXPECT_TRUE(tMaskSetItem(&doc, set, 0, slang, on));
  EXPECT_EQ(std::vector<uint32_t>{slang}, set->GetMasks()[0]->aItems);
  EXPECT_TRUE(doc.IsDirty());

  // A new list: made with the next list ID, and named as asked.
  const uint32_t next = dtd->GetNextListID();
  // 0 asks for a new list, and the second function then has to supply its name. If that returns
  // false no mask is added: the next one gets index 1, right behind Register.
  chosen = 0;
  EXPECT_EQ(-1, tMaskAdd(&doc, set, chooser, noName));  // name cancelled
  EXPECT_EQ(1, tMaskAdd(&doc, set, chooser, [](std::wstring& n) {
              n = L"Domain";
              return true;
            }));
  ASSERT_NE(nullptr, dtd->FindListByName(L"Domain"));
  EXPECT_EQ(next, dtd->FindListByName(L"Domain")->GetID());
  // An ID that names no list adds no mask and says so.
  chosen = 99999;
  EXPECT_EQ(-1, tMaskAdd(&doc, set, chooser, noName));
  EXPECT_TRUE(WarnedAbout(L"99999"));
  // These are Register and Domain; the unknown ID has left nothing behind.
  EXPECT_EQ(2u, set->GetMasks().size());
  EXPECT_EQ(-1, tMaskAdd(&doc, set, [](uint32_t&) { return false; }, noName));  // cancelled

  // The later mask goes first, so index 0 is still Register in the second call. The third finds no
  // mask left.
  EXPECT_TRUE(tMaskDelete(&doc, set, 1));
  EXPECT_TRUE(tMaskDelete(&doc, set, 0));
  EXPECT_FALSE(tMaskDelete(&doc, set, 0));
  EXPECT_FALSE(tMaskSetItem(&doc, set, 0, slang, true));
}

TEST_F(StyleEdit, OutputOrder) {
  tcStyles* set = doc.GetStyleSet(0);
  tcElementOrderItems* items = set->GetOrder().GetOrderElement((int32_t)sense->GetID());
  ASSERT_NE(nullptr, items);
  ASSERT_GE(items->GetNumOrderItems(), 1);
  const int n = items->GetNumOrderItems();
  // Whether the order has a text item depends on the element, so its row is checked just when
  // there is one.
  int pcdata = -1;
  for (int i = 0; i < n; ++i)
    if (items->GetOrderItem(i)->GetType() == ORDER_PCDATA) pcdata = i;
  if (pcdata >= 0) {
    const tsOrderRow row = tOrderRow(sense, items->GetOrderItem(pcdata));
    EXPECT_EQ(L"[ Child Elements and text 'as is' in actual in-document order ]", row.sName);
    EXPECT_EQ(L"PCDATA", row.sKind);
  }
  const tsOrderRow first = tOrderRow(sense, items->GetOrderItem(0));
  EXPECT_EQ(L"y", first.sVisible);
  EXPECT_FALSE(first.sName.empty());

  // No move at the ends, and nothing announced then.
  events.clear();
  EXPECT_EQ(0, tOrderMove(&doc, set, sense, 0, true, this));
  EXPECT_EQ(n - 1, tOrderMove(&doc, set, sense, n - 1, false, this));
  if (n > 1) {
    // Keeping the pointer shows that a move carries the item itself along and does not put a copy
    // in its place.
    tcOrderItem* moved = items->GetOrderItem(0);
    EXPECT_EQ(1, tOrderMove(&doc, set, sense, 0, false, this));
    EXPECT_EQ(moved, items->GetOrderItem(1));
    EXPECT_EQ(0, tOrderMove(&doc, set, sense, 1, true, this));
    EXPECT_EQ(moved, items->GetOrderItem(0));
  }
  // The result is the new state, false for hidden. The call with index n gives false as well, so
  // false alone does not tell a hidden item from an index out of range.
  EXPECT_FALSE(tOrderToggleVisible(&doc, set, sense, 0, this));
  EXPECT_EQ(L"", tOrderRow(sense, items->GetOrderItem(0)).sVisible);
  EXPECT_TRUE(tOrderToggleVisible(&doc, set, sense, 0, this));
  EXPECT_FALSE(tOrderToggleVisible(&doc, set, sense, n, this));

  // Special elements are not followed.
  EXPECT_EQ(nullptr, tOrderPageElement(dtd->GetElementByID(1)));
  EXPECT_EQ(sense, tOrderPageElement(sense));
}

TEST_F(StyleEdit, NumberingLevels) {
  std::vector<tcAutoNumber> levels;
  for (int scheme : {1, 2, 4}) {
    const int next = (int)levels.size();
    EXPECT_EQ(next, tNumberingAddLevel(levels, scheme));
  }
  ASSERT_EQ(3u, levels.size());
  const wchar_t* names[] = {L"1,2,3 ...", L"a,b,c ... z", L"i,ii,iii ..."};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(names[i], tGetAutoNumberStyleName(levels[i].eStyle));
    EXPECT_TRUE(levels[i].bAlways && !levels[i].bBreadth && !levels[i].bDepth);  // new levels show always
  }
  EXPECT_EQ(L"?", tGetAutoNumberStyleName(17));
  EXPECT_EQ(-1, tNumberingAddLevel(levels, -1));
  EXPECT_EQ(-1, tNumberingAddLevel(levels, 17));

  // Both flags now differ from those of a new level, so the replacement below can be seen to keep
  // them and not to start afresh.
  ASSERT_TRUE(tNumberingSetFlag(levels, 1, NUMBERING_DEPTH, true));
  ASSERT_TRUE(tNumberingSetFlag(levels, 1, NUMBERING_ALWAYS, false));
  ASSERT_TRUE(tNumberingReplaceLevel(levels, 1, 3));  // a new scheme keeps the flags
  EXPECT_EQ(AUTONUMBER_ALPHABETU, levels[1].eStyle);
  EXPECT_TRUE(!levels[1].bAlways && levels[1].bDepth);
  // The schemes are 1, 3 and 4 at this point. Removing the middle one moves 4 up to index 1, and
  // index 2, good until now, is refused below.
  EXPECT_TRUE(tNumberingRemoveLevel(levels, 1));
  ASSERT_EQ(2u, levels.size());
  EXPECT_EQ(AUTONUMBER_ROMANL, levels[1].eStyle);
  EXPECT_FALSE(tNumberingRemoveLevel(levels, 2));
  EXPECT_FALSE(tNumberingSetFlag(levels, -1, NUMBERING_ALWAYS, true));

  EXPECT_EQ(L"", tNumberingSample(0));
  EXPECT_EQ(L"1 2 3", tNumberingSample(1));
  EXPECT_EQ(L"i ii iii", tNumberingSample(4));
}

}  // namespace
