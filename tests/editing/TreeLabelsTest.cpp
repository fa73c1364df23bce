// Entry tree rows: labels with their markers, colours, which nodes get
// rows, and the auto-collapse list.
#include "TreeDocs.h"
#include "editing/NodeMoves.h"
#include "editing/TreeLabels.h"
#include "fendcore/base/UserText.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/app/AppContext.h"
#include "support/ScopedTranslation.h"

namespace {

// Builds small entries and compares the exact row text, colour and row decisions the tree code
// gives for their nodes. Label() hands the fixture's config and a set of marks to the label
// generator, so a test steers the result through the node, the config, the global switches or the
// user logged on. GoogleTest makes a new fixture object for each test, so the config starts fresh,
// but within a test display items, switches and clipboard marks stay in force until changed. The
// order of steps therefore matters, and moving an expectation can change its result.
class TreeLabelsTest : public TreeFixture {
 protected:
  // Both switches belong to the program, not to the fixture, so they would carry over into the
  // next test. Tests that turn them on rely on this reset, which also runs after a failed
  // assertion has ended a test early.
  void TearDown() override {
    g_DebugSwitches.bShowIDs = false;
    tApp()->Switches().bTreeMarkerSymbols = false;
    TreeFixture::TearDown();
  }
  // Sets only the tag mark and leaves the others at their defaults. A test that needs the parse
  // marks has to call tGenerateTreeLabel itself.
  std::wstring Label(const tcNode* n, bool tagged = false) {
    tsTreeLabelMarks marks;
    marks.tagged = tagged;
    return tGenerateTreeLabel(config, n, marks);
  }
  tcTreeViewConfig config;
};

TEST_F(TreeLabelsTest, LabelsOfNodeKinds) {
  // Taken from the catalogue, so the expected labels hold whatever wording it has for a text node.
  const std::wstring text = g_LocEngine.FindTranslation("TEXTNODE");
  tcElement* el = doc.GetDTD()->AddElement(L"el", NODE_NODE, 0, ELEMENTFLAG_PCDATA);
  el->AddAttribute(L"lang");
  sense->AddChildElement(el);
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense);
  tcNode* withText = Add(s, el, L"abc");
  withText->SetAttributeSByName(L"lang", L"en");
  tcNode* bare = Add(s, el);
  // Two text children rule out the short form that puts a lone text into the label. With no
  // attributes either, the body is empty and the colon goes too, leaving just "el".
  bare->AddChildLast(doc.AllocateTextNodeWithValue(L"x"));
  bare->AddChildLast(doc.AllocateTextNodeWithValue(L"y"));
  tcNode* glossed = Add(s, sense);
  glossed->SetAttributeS(gloss, L"hound");
  glossed->SetAttributeS(note, L"old");
  struct Case {
    const char* what;
    const tcNode* node;
    std::wstring label;
  } cases[] = {
      {"lone text child and one attribute", withText, L"el -> " + text + L": 'abc' lang=en"},
      {"no attributes, several children", bare, L"el"},
      {"a text node", bare->GetChild(0), L"'x'"},
      {"attributes joined by the separator", glossed, L"Sense:  Gloss=hound, Note=old"},
      {"the entry: headword first", e, L"Lemma: dog  LemmaSign=dog"},
      {"no node", nullptr, g_LocEngine.FindTranslation("ERROR_NULL_NODE")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Label(c.node), c.label);
  }
  // Show-IDs makes every body non-empty.
  g_DebugSwitches.bShowIDs = true;
  // The body holds the node's ID, class type, element ID and address. These differ between runs or
  // documents, so the expected text is built from the node itself.
  EXPECT_EQ(Label(bare), L"el:  " + std::to_wstring(bare->GetID()) + L"(" + std::to_wstring(bare->GetClassType()) +
                             L":" + std::to_wstring(el->GetID()) + L") " + tPointerToStringHex(bare) + L" ");
}

// An error node's label says what the error is and what its text was, in
// the interface language.
TEST_F(TreeLabelsTest, AnErrorNodesLabelSpeaksTheCatalogue) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense);
  tcNode* error = new tcErrorNode(PARSEERROR_BAD_TAG, L"<bad");
  s->AddChildLast(error);
  EXPECT_EQ(L"error: " + tGetErrorText(PARSEERROR_BAD_TAG) + L" [<bad]", Label(error)) << "the English as it was";
  // Replaces only the pattern, for as long as this object lives. The first %ls takes the error's
  // description, the second the text that failed to parse; the description still comes from
  // tGetErrorText.
  const testsupport::tcScopedTranslation german("TREE_LABEL_ERROR_NODE", L"Fehler: %ls [%ls]");
  EXPECT_EQ(L"Fehler: " + tGetErrorText(PARSEERROR_BAD_TAG) + L" [<bad]", Label(error));
}

// A right-to-left value is set right to left as a whole, isolated from the
// label around it: the Latin words and numbers inside keep their order
// (an override would show ".NET Framework" as "krowemarF TEN.").
TEST_F(TreeLabelsTest, RightToLeftValuesAreIsolatedNotMirrored) {
  // The flag is added to those already set, and only on the gloss. The note keeps no direction,
  // which shows that isolation is decided field by field.
  gloss->SetFlags(gloss->GetFlags() | ATTRFLAG_RTL);
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense);
  s->SetAttributeS(gloss, L"\u0625\u0637\u0627\u0631 .NET Framework 100% (full)");
  s->SetAttributeS(note, L"plain");
  // U+2067 opens the isolate and U+2069 closes it. Both lie inside "Gloss=" and the separator, so
  // the label's own parts keep their order.
  const std::wstring isolated = L"\u2067\u0625\u0637\u0627\u0631 .NET Framework 100% (full)\u2069";
  EXPECT_EQ(Label(s), L"Sense:  Gloss=" + isolated + L", Note=plain");
  // A display item builds its text by another route than the default label, so the isolation is
  // checked there as well.
  config.m_displayItems[sense].emplace_back(new tcElemDisplayItemAttr(&doc, gloss, 1, -1, &config));
  EXPECT_EQ(Label(s), L"Gloss=" + isolated);
  for (const wchar_t* value : {L"", L"x"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(tWithoutRightToLeftIsolate(tRightToLeftIsolated(value)), value);
  }
  // An empty value gets no marks. The round trip above would pass even if it came back as a bare
  // pair of them.
  EXPECT_EQ(tRightToLeftIsolated(L""), L"");
  // Only the isolate the program put around a value comes off.
  EXPECT_EQ(tWithoutRightToLeftIsolate(L"\u2067a"), L"\u2067a");
}

// A value of a field of no direction of its own (a definition, a text)
// reads right to left when its first letter does: "12V" at the end of a
// Hebrew text stays at its end instead of splitting around the Hebrew
// ("12 ...V"); a value that begins with a Latin letter, or with none, is
// left as it is.
TEST_F(TreeLabelsTest, AValueWhoseFirstLetterReadsRightToLeftIsIsolated) {
  tcElement* el = doc.GetDTD()->AddElement(L"el", NODE_NODE, 0, ELEMENTFLAG_PCDATA);
  sense->AddChildElement(el);
  const std::wstring text = g_LocEngine.FindTranslation("TEXTNODE");
  // The first letter decides, not the first character: in "12 شمعة" the digits are passed over and
  // the Arabic letter counts, while "١٢" holds digits but no letter and stays as it is.
  struct Case {
    const char* what;
    std::wstring value;
    bool isolated;
  } cases[] = {
      {"Hebrew, then a number and a Latin letter", L"התקן 12V", true},
      {"a number first, then Arabic", L"12 شمعة", true},
      {"Latin first, then Arabic", L"M14 شمعة", false},
      {"Latin with combining marks", L"Zündkerze", false},
      {"digits and punctuation only", L"12-14", false},
      {"Arabic-Indic digits only", L"١٢", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tcEntry* e = AddEntry(L"dog");
    tcNode* s = Add(e, sense);
    s->SetAttributeS(note, c.value);
    tcNode* withText = Add(s, el, c.value);
    // Uses the program's own function for the marks, so this test checks only when a value is
    // isolated; the test before it pins down which characters are put around it.
    const std::wstring shown = c.isolated ? tRightToLeftIsolated(c.value) : c.value;
    // The same value is shown as an attribute, as an element's lone text and as a text node's own
    // row. In the last two the quotes stay outside the isolate.
    EXPECT_EQ(Label(s), L"Sense:  Note=" + shown);
    EXPECT_EQ(Label(withText), L"el -> " + text + L": '" + shown + L"'");
    EXPECT_EQ(Label(withText->GetChild(0)), L"'" + shown + L"'");
  }
}

TEST_F(TreeLabelsTest, DisplayItemsReplaceTheDefaultLabel) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense, L"a pet");
  s->SetAttributeS(gloss, L"hound");
  config.m_displayItems[sense].emplace_back(new tcElemDisplayText(L"S:"));
  config.m_displayItems[sense].emplace_back(new tcElemDisplayItemQuery(L"/", 3));
  config.m_displayItems[sense].emplace_back(new tcElemDisplayItemAttr(&doc, gloss, 1, -1, &config));
  // Items appear in the order they were added, joined by one space. The query finds "a pet" and
  // its limit of 3 cuts that to "a p" followed by "...".
  EXPECT_EQ(Label(s), L"S: a p... Gloss=hound");
  // Items that all give nothing leave an empty label (markers aside).
  config.m_displayItems[sense].clear();
  // The note was never set on this node, so the item has nothing to show. The label does not fall
  // back to "Sense".
  config.m_displayItems[sense].emplace_back(new tcElemDisplayItemAttr(&doc, note, 0, -1, &config));
  EXPECT_EQ(Label(s), L"");
  EXPECT_EQ(Label(s, true), L"[tag] ");
}

// A field the user at work may not see is not on its row: neither among
// the row's values nor through a display item naming it; one he may only
// read is shown as for a user who may see every field.
TEST_F(TreeLabelsTest, AFieldTheUserMayNotSeeStaysOffItsRow) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense);
  s->SetAttributeS(gloss, L"hound");
  s->SetAttributeS(note, L"secret");
  tcUserManager* users = doc.GetUserManager();
  users->SetEnabled(true);
  tcUser* reads = users->AddUser(L"reads the note", L"pw");
  tcUser* blind = users->AddUser(L"may not see the note", L"pw");
  ASSERT_TRUE(reads && blind);
  reads->SetAllPrivileges(true);
  blind->SetAllPrivileges(true);
  reads->SetAttrPrivileges(sense->GetID(), note->GetID(), ATTRRIGHT_SHOW);
  // The rights given here replace the full ones set above for this field. Edit without show leaves
  // the field hidden, so the show right alone decides whether it appears.
  blind->SetAttrPrivileges(sense->GetID(), note->GetID(), ATTRRIGHT_EDIT);
  for (const bool sees : {true, false}) {
    SCOPED_TRACE(sees ? "reads the note" : "may not see the note");
    users->Logoff();
    ASSERT_TRUE(users->Logon(sees ? L"reads the note" : L"may not see the note", L"pw"));
    // The previous pass left a display item for the sense, which would replace the default label
    // expected next.
    config.m_displayItems.clear();
    EXPECT_EQ(Label(s), sees ? L"Sense:  Gloss=hound, Note=secret" : L"Sense:  Gloss=hound");
    config.m_displayItems[sense].emplace_back(new tcElemDisplayItemAttr(&doc, note, 1, -1, &config));
    EXPECT_EQ(Label(s), sees ? L"Note=secret" : L"");
  }
  config.m_displayItems.clear();
  users->Logoff();
  users->SetEnabled(false);
}

TEST_F(TreeLabelsTest, CrossReferenceLabels) {
  tcEntry* cat = AddEntry(L"cat");
  tcEntry* fox = AddEntry(L"fox");
  Add(fox, sense);
  // A reference to a sense names its entry and the sense's place in it, so the target must be the
  // second sense for "(2)" to appear.
  tcNode* second = Add(fox, sense);
  tcRefType* see = doc.GetDTD()->AddRefType(7, L"see");
  ASSERT_NE(see, nullptr);
  tcEntry* e = AddEntry(L"dog");
  tcReferences* r = static_cast<tcReferences*>(Add(e, refs));
  ASSERT_TRUE(r->IsKindOfClass(NODE_REFERENCES));
  r->AddRefEntry(cat, 7);
  // Takes the IDs of entry and sense, unlike AddRefEntry, which takes the entry itself. The 7 in
  // both calls picks the type added above, whose name "see" precedes each target.
  r->AddRefSense(fox->GetID(), second->GetID(), 7);
  EXPECT_EQ(Label(r), L"References:  see cat, see fox(2)");
  g_DebugSwitches.bShowIDs = true;
  std::wstring body;
  // The body begins with a space of its own, which makes the second space after the colon in the
  // full label. With IDs on, a list of entry IDs follows; the sense reference adds its entry's ID,
  // not the sense's.
  tAppendReferenceLabel(r, body);
  EXPECT_EQ(body, L" see cat, see fox(2) (" + std::to_wstring(cat->GetID()) + L", " + std::to_wstring(fox->GetID()) +
                      L")");
}

// The entry's row and a cross-reference to it name it by what the user at
// work may see of it: its headword and homonym number where he may see
// them, else its id in brackets and no number.
TEST_F(TreeLabelsTest, AnEntryIsNamedByWhatTheUserMaySeeOfIt) {
  tcEntry* cat = AddEntry(L"cat");
  cat->SetHomNum(2);
  tcEntry* e = AddEntry(L"dog");
  tcReferences* r = static_cast<tcReferences*>(Add(e, refs));
  // Type 0 puts no type name before the target, so the label starts with the entry's name.
  r->AddRefEntry(cat, 0);
  tcUserManager* users = doc.GetUserManager();
  users->SetEnabled(true);
  const std::wstring id = L"(" + std::to_wstring(cat->GetID()) + L")";
  // Headword and number are hidden independently: without the headword, the ID in brackets takes
  // its place and "[2]" stays; without the number, "cat" stands alone. Row and reference must
  // agree in each case.
  struct Case {
    const wchar_t* user;
    uint32_t hidden;  // the field he may not see, 0: none
    std::wstring entry, reference;
  } const cases[] = {
      {L"sees both", 0, L"Lemma: cat[2]  LemmaSign=cat, HomonymNumber=2", L"References:  cat[2]"},
      {L"may not see the headword", kHeadwordAttributeID, L"Lemma: " + id + L"[2]  HomonymNumber=2",
       L"References:  " + id + L"[2]"},
      {L"may not see the number", kHomNumAttributeID, L"Lemma: cat  LemmaSign=cat", L"References:  cat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.user));
    tcUser* u = users->AddUser(c.user, L"pw");
    ASSERT_TRUE(u);
    u->SetAllPrivileges(true);
    // Both fields are attributes of the lemma element, so the right is limited there and not on
    // the entry or the reference.
    if (c.hidden) u->SetAttrPrivileges(lemma->GetID(), c.hidden, ATTRRIGHT_EDIT);
    users->Logoff();
    ASSERT_TRUE(users->Logon(c.user, L"pw"));
    EXPECT_EQ(Label(cat), c.entry);
    EXPECT_EQ(Label(r), c.reference);
  }
  users->Logoff();
  users->SetEnabled(false);
}

TEST_F(TreeLabelsTest, NumberingAsLetters) {
  tcAttribute* level = sense->AddAttribute(L"Level", ATTR_NDATA, ATTRDEF_IMPLIED);
  tcStyles* styles = new tcStyles(L"one");
  // The style applies to one attribute of one element, matched by their IDs, so only the sense's
  // Level is numbered by it.
  tcStyleAttribute* style = new tcStyleAttribute(static_cast<int32_t>(sense->GetID()), static_cast<int32_t>(level->GetID()));
  tcAutoNumber letters;
  letters.eStyle = AUTONUMBER_ALPHABETL;
  style->aAutoNumber.push_back(letters);
  styles->AddStyle(style);
  doc.AddStyleSet(styles);
  config.m_bShowNumberingAsLetters = true;
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense);
  s->SetAttributeI(level, 2);
  EXPECT_EQ(Label(s), L"Sense:  Level=b");
  // Zero drops the whole field, name included. As nothing else is set, the body is empty and the
  // colon disappears with it.
  s->SetAttributeI(level, 0);
  EXPECT_EQ(Label(s), L"Sense") << "a zero value shows nothing";
  // The style stays in place, so the config flag alone now makes the difference: 2 reads "b" with
  // it on and "2" with it off.
  config.m_bShowNumberingAsLetters = false;
  s->SetAttributeI(level, 2);
  EXPECT_EQ(Label(s), L"Sense:  Level=2");
}

TEST_F(TreeLabelsTest, MarkersAndTheLengthCut) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense, L"x");
  tSetNodeClipboard(&doc, s, kNodeClipCut);
  EXPECT_EQ(s->GetParent(), e) << "a cut node stays where it is until pasted";
  EXPECT_EQ(Label(s), L"[8<] Sense -> " + g_LocEngine.FindTranslation("TEXTNODE") + L": 'x'");
  // "[tag] " is 6 characters and "[8<] " is 5, which gives the 11 compared.
  EXPECT_EQ(Label(s, true).substr(0, 11), L"[tag] [8<] ") << "the tag marker comes first";
  tApp()->Switches().bTreeMarkerSymbols = true;
  // Five units where wchar_t holds a whole code point: the label sign, its variation selector, a
  // space, the scissors and a space.
  EXPECT_EQ(Label(s, true).substr(0, 5), L"\U0001F3F7\uFE0F \u2702 ");
  tcNode* copied = Add(e, sense);
  tSetNodeClipboard(&doc, copied, kNodeClipCopy);
  // Symbols are still switched on here, yet the copy marker stays "[C]"; only the tag and cut
  // markers change.
  EXPECT_EQ(Label(copied), L"[C] Sense");
  EXPECT_EQ(Label(s).substr(0, 5), L"Sense") << "one node at a time";
  // A null node empties the clipboard, and the marker goes with it.
  tSetNodeClipboard(&doc, nullptr, kNodeClipCut);
  EXPECT_EQ(Label(copied), L"Sense");
  tcNode* longText = Add(e, example, std::wstring(5000, L'a'));
  // The limit covers the whole label, element name included, so 5000 letters give exactly the
  // maximum length.
  EXPECT_EQ(Label(longText).size(), kTreeLabelMax);
  tsTreeLabelMarks parse;
  parse.parseMatched = true;
  parse.parseRules = {L"R1", L"R2"};
  // A match puts "#" first, then each rule in brackets in the order given, with no space before
  // the name.
  EXPECT_EQ(tGenerateTreeLabel(config, copied, parse), L"#[R1][R2]Sense");
}

TEST_F(TreeLabelsTest, Colours) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense, L"t");
  tcNode* cdata = new tcCDATA(L"c");
  s->AddChildLast(cdata);
  tcNode* error = new tcErrorNode(1, L"<bad");
  s->AddChildLast(error);
  // The set holds no style for the sense, so the element case gets the default grey.
  doc.AddStyleSet(new tcStyles(L"one"));
  struct Case {
    const char* what;
    const tcNode* node;
    const char* colour;
  } cases[] = {{"none", nullptr, "808080"},
               {"text", s->GetChild(0), "5080B0"},
               {"CDATA", cdata, "5080C0"},
               {"error", error, "FF0000"},
               {"element without a style", s, "707070"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tTreeNodeColourHex(c.node), c.colour);
  }
}

TEST_F(TreeLabelsTest, RowsAndAutoCollapse) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense, L"only text");
  EXPECT_FALSE(tTreeShowsChildren(config, s)) << "a lone text child is part of the label";
  s->AddChildLast(new tcErrorNode(1, L"<x"));
  // With a second child the text is no longer alone, so the row opens its children.
  EXPECT_TRUE(tTreeShowsChildren(config, s));
  // Whether a node shows its children and whether a given child gets a row are separate questions:
  // the error node counts for the first but has no row itself.
  EXPECT_FALSE(tTreeChildGetsRow(s->GetChild(1)));
  // Names may be split by semicolons, commas or line breaks and have spaces around them. Of the
  // five here, the repeated Sense counts once and the unknown Nothing is dropped, leaving three.
  // The property must be set before InitTreeConfig reads it.
  doc.GetProperties()->SetString(L"TreeView", L"AutoCollapseElements", L" Sense ;Example\r\nSense, Nothing\nGroup");
  config.InitTreeConfig(&doc);
  EXPECT_EQ(config.m_autoCollapseElements.size(), 3u);
  EXPECT_TRUE(config.m_autoCollapseElements.count(sense) && config.m_autoCollapseElements.count(example) &&
              config.m_autoCollapseElements.count(group));
  tcNode* ex = Add(s, example);
  EXPECT_FALSE(tTreeExpandsParent(config, ex)) << "the sense row stays collapsed";
  // Overrides the list without emptying it: the same child under the same listed parent now
  // expands it.
  config.m_bNoIntelliCollapse = true;
  EXPECT_TRUE(tTreeExpandsParent(config, ex));
}

}  // namespace
