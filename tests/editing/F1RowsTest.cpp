// The attribute pane's rows without windows: visibility, headings, fields,
// new boxes and their definitions, limits, groups, scrolling and layout
// arithmetic, letters, choices, browse names, the fields that read right to
// left, the F2 captions, and no box for text where a TBX file has none.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "EditingDocs.h"
#include "common/PreferenceStore.h"
#include "import/ImportTestSupport.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "editing/F1Config.h"
#include "editing/F1Rows.h"
#include "editing/XMLText.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"
#include "common/Reporters.h"
#include "fendcore/base/Text.h"
#include "support/HardLinks.h"
#include "support/RenameHook.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "support/TranslateToolkit.h"

namespace {

using editingtest::Dict;

// Every test gets its own dictionary and settings, so structure changes made in one test do not
// reach the next. Only the lists behind tF1Presets() and tF1RowGroups() are shared between tests,
// which is why a test that fills one of them empties it again before it ends.
struct F1RowsTest : ::testing::Test {
  Dict d;
  tcF1Config config;
  // These three must stay declared after d: members are initialised in declaration order and the
  // lookups need d's structure. They are element types, so sense is the definition of a sense
  // while d.sense is the node in the entry.
  tcElement* sense = d.Element(5);
  tcElement* lemma = d.Element(4);
  tcElement* notes = d.Element(14);
  // A new walker is made at each call, so changes to config or to the structure must come before
  // the call they should affect. Only the rows and columns are handed to out; its other members
  // keep what they had.
  std::vector<tsF1Row> Walk(tcNode* node, tcF1Walker* out = nullptr) {
    tcF1Walker w(config, d.doc.get());
    w.AddTextCtrls(node);
    if (out) {
      out->rows = w.rows;
      out->columns = w.columns;
    }
    return w.rows;
  }
  // The result points into the vector passed in, so that vector must stay alive and unchanged
  // while the pointer is used. Rows without an attribute are skipped, the first match by name wins
  // whatever its element, and the members of a group row are not searched.
  static const tsF1Row* Find(const std::vector<tsF1Row>& rows, const std::wstring& attr) {
    for (const tsF1Row& r : rows)
      if (r.pAttribute && r.pAttribute->GetName() == attr) return &r;
    return nullptr;
  }
};

TEST_F(F1RowsTest, WhichAttributesGetARow) {
  tcElement* probe = d.doc->GetDTD()->AddElement(L"Probe");
  struct Case {
    const wchar_t* name;
    int type, def, flags;
    bool fixed, script, hidden;  // options: ShowFixedAttributes, ShowFixedScriptAttributes, show-hidden
    bool right;
    bool shown;
  } cases[] = {
      {L"xml:lang", ATTR_CDATA, ATTRDEF_FIXED, 0, true, true, true, true, false},
      {L"script", ATTR_LUASCRIPT, ATTRDEF_FIXED, 0, true, false, false, true, false},
      {L"script", ATTR_LUASCRIPT, ATTRDEF_FIXED, 0, false, true, false, true, true},
      {L"fixed", ATTR_CDATA, ATTRDEF_FIXED, 0, false, true, false, true, false},
      {L"fixed", ATTR_CDATA, ATTRDEF_FIXED, 0, true, false, false, true, true},
      {L"number", ATTR_CDATA, ATTRDEF_AUTONUMBER, 0, true, true, true, true, false},
      {L"changed", ATTR_CDATA, ATTRDEF_DATECHANGED, 0, true, true, true, true, false},
      {L"nof1", ATTR_CDATA, ATTRDEF_IMPLIED, ATTRFLAG_NOF1, false, false, false, true, false},
      {L"nof1", ATTR_CDATA, ATTRDEF_IMPLIED, ATTRFLAG_NOF1, false, false, true, true, true},
      {L"sound", ATTR_CDATA, ATTRDEF_SOUNDFILE, 0, false, false, false, true, true},
      {L"secret", ATTR_CDATA, ATTRDEF_IMPLIED, 0, false, false, false, false, false},
      // What the TBX import keeps to write a concept's language sets back:
      // no field of the user's, shown only with the hidden ones.
      {L"langSetStart", ATTR_CDATA, ATTRDEF_IMPLIED, 0, false, false, false, true, false},
      {L"langSetAttributes", ATTR_CDATA, ATTRDEF_IMPLIED, 0, false, false, false, true, false},
      {L"langSetAttributes", ATTR_CDATA, ATTRDEF_IMPLIED, 0, false, false, true, true, true},
      {L"termMarkup", ATTR_CDATA, ATTRDEF_IMPLIED, 0, false, false, false, true, false},
      {L"nomyra-markup-before", ATTR_CDATA, ATTRDEF_IMPLIED, 0, false, false, false, true, false},
      // A set's id and a term's own language are the file's data.
      {L"langSetId", ATTR_CDATA, ATTRDEF_IMPLIED, 0, false, false, false, true, true},
      {L"termLang", ATTR_CDATA, ATTRDEF_IMPLIED, 0, false, false, false, true, true},
  };
  // Names the program reads as they stand; the others get a number each.
  const std::set<std::wstring> exact = {L"xml:lang",   L"langSetStart", L"langSetAttributes", L"termMarkup",
                                        L"langSetId", L"termLang"};
  int i = 0;
  for (const Case& c : cases) {
    tcAttribute* a = probe->AddAttribute(std::wstring(c.name) + std::to_wstring(i++), c.type, c.def);
    if (exact.count(c.name)) a->RenameAttribute(c.name);
    a->SetFlags(c.flags);
    config.options.bShowFixedAttributes = c.fixed;
    config.options.bShowFixedScriptAttributes = c.script;
    config.bShowHidden = c.hidden;
    tcF1Walker w(config, d.doc.get());
    w.fieldRight = [&c](uint32_t, uint32_t, int) { return c.right; };
    EXPECT_EQ(w.IsVisible(a), c.shown) << i;
  }
}

// A field written as a CDATA section holds text: it shows as a field of
// text does, one row with the field's label, no heading and no "CDATA";
// a section among other text is labelled as a text node is.
TEST_F(F1RowsTest, ACDATASectionShowsAsItsFieldsText) {
  tcNode* text = d.notes->GetChild(0);
  d.notes->RemoveChild(text);
  tDeleteNode(text);
  d.notes->AddChildLast(new tcCDATA(L"see R&D <7>"));
  std::vector<tsF1Row> rows = Walk(d.entry);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().kind, teF1Row::CDATA);
  EXPECT_EQ(rows.back().pNode, d.notes->GetChild(0));
  EXPECT_EQ(tF1XMLLabel(rows.back()), L"Notes#");
  EXPECT_NE((&rows.back() - 1)->kind, teF1Row::Heading);

  d.notes->AddChildLast(new tcText(L" and more"));
  tsF1Row section;
  section.pNode = d.notes->GetChild(0);
  EXPECT_EQ(tF1XMLLabel(section), L"Notes->[text]#");
}

TEST_F(F1RowsTest, TheWalkGivesHeadingsFieldsAndTextFields) {
  tcF1Walker w(config, d.doc.get());
  const std::vector<tsF1Row> rows = Walk(d.entry, &w);
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0].kind, teF1Row::Heading);
  EXPECT_EQ(rows[0].sText.rfind(L"Lemma: ", 0), 0u);
  ASSERT_NE(Find(rows, L"LemmaSign"), nullptr);
  EXPECT_EQ(Find(rows, L"LemmaSign")->kind, teF1Row::Text);
  ASSERT_NE(Find(rows, L"POS"), nullptr);
  EXPECT_EQ(Find(rows, L"POS")->kind, teF1Row::Choice);
  EXPECT_EQ(Find(rows, L"DateCreated"), nullptr);
  // The definition has one attribute named like it: no heading, one row.
  const tsF1Row* def = Find(rows, L"Definition");
  ASSERT_NE(def, nullptr);
  EXPECT_NE((def - 1)->sText, L"Definition: ");
  // Notes holds only text: its XML field, no heading.
  EXPECT_EQ(rows.back().kind, teF1Row::XML);
  EXPECT_EQ(rows.back().pNode, d.notes);
  EXPECT_EQ(rows.back().nFirstChild, 0);
  EXPECT_EQ(tF1XMLLabel(rows.back()), L"Notes#");
  EXPECT_TRUE(rows.back().bPlainText) << "typed markup characters are the notes' text";
  EXPECT_NE((&rows.back() - 1)->kind, teF1Row::Heading);
  // A text node on its own, and a multiple list that goes to the F2 pane.
  tsF1Row text;
  text.pNode = d.notes->GetChild(0);
  EXPECT_EQ(tF1XMLLabel(text), L"Notes->[text]#");
  tcAttribute* usage = sense->AddAttribute(L"Usage", ATTR_LISTN);
  usage->SetList(d.doc->GetDTD()->FindListByName(L"POS"));
  tcF1Walker w2(config, d.doc.get());
  w2.AddTextCtrls(d.entry);
  ASSERT_EQ(w2.columns.size(), 1u);
  EXPECT_EQ(w2.columns[0].pAttribute, usage);
  EXPECT_EQ(Find(w2.rows, L"Usage"), nullptr);
}

TEST_F(F1RowsTest, HeadingsNameTheElementItsItemsAndItsNesting) {
  tcElement* ex = d.Element(9);
  tcNode* example = d.doc->AllocateElement(ex);
  example->SetAttributeSByName(L"Source", L"Smith");
  d.sense->AddChildLast(example);
  tcF1Walker plain(config, d.doc.get());
  // With no heading items, friendly names or hierarchy set, the heading is just the element name,
  // a colon and a space.
  EXPECT_EQ(plain.HeadingText(example), L"Example: ");
  config.headingItems[ex] = {ex->FindAttributeByName(L"Source")};
  tcDocDTDInfo names;
  names.SetFriendlyName(ex->GetID(), L"Usage example");
  // config keeps only a pointer, so names has to live as long as walks use this config.
  config.pFriendlyNames = &names;
  config.options.bShowHeadingHierarchy = true;
  tcF1Walker full(config, d.doc.get());
  // The three settings each add a part: the hierarchy puts "Sense/" in front, the heading item
  // supplies "Smith", and the friendly name follows in brackets.
  EXPECT_EQ(full.HeadingText(example), L"Sense/Example: Smith (Usage example)");
}

TEST_F(F1RowsTest, NewBoxDefinitions) {
  tcElement* note = d.doc->GetDTD()->AddElement(L"Note");
  note->SetFlags(note->GetFlags() | ELEMENTFLAG_PCDATA);
  note->AddAttribute(L"Kind");
  tcAttribute* kindList = note->AddAttribute(L"KindList", ATTR_LIST);
  kindList->SetList(d.doc->GetDTD()->FindListByName(L"POS"));
  sense->AddChildElement(note, CHILD_ZEROORONE);
  struct Case {
    std::wstring text;
    size_t defs;
    bool attribute;
  } cases[] = {{L"Sense/Definition\r\nSense/Definition", 1, false},
               {L"Definition", 0, false},
               {L"Sense / Definition", 1, false},
               {L"Sense/Note:Kind", 1, true},
               {L"Sense/Note:Nothing", 1, false},
               {L"Sense/Note:Kind:More", 0, false},
               {L"Sense/Lemma", 0, false},
               {L"Nowhere/Definition", 0, false}};
  for (const Case& c : cases) {
    d.doc->GetProperties()->SetStringW(L"UserInterface", L"AutoNewEditControls", c.text.c_str());
    tLoadF1Settings(config, d.doc.get());
    const std::vector<tsNewBoxDef>& defs = config.newBoxes[sense];
    EXPECT_EQ(defs.size(), c.defs) << c.text.size();
    if (!defs.empty()) EXPECT_EQ(defs[0].pAttribute != nullptr, c.attribute);
  }
  // A text attribute gives a new text box, which names the field it
  // writes; a single-valued list a choice.
  config.newBoxes.clear();
  Helper_AddAutoNewControls(config, d.doc.get(), L"", L"Sense/Note:Kind");
  std::vector<tsF1Row> rows = Walk(d.sense);
  ASSERT_FALSE(rows.empty());
  const tsF1Row& box = rows[1];
  EXPECT_EQ(box.kind, teF1Row::XML);
  EXPECT_TRUE(box.bNewBox);
  EXPECT_EQ(tF1XMLLabel(box), L"\u00b0Note:Kind#");
  EXPECT_EQ(box.pBox->pParent, d.sense);
  config.newBoxes.clear();
  Helper_AddAutoNewControls(config, d.doc.get(), L"", L"Sense/Note:KindList");
  rows = Walk(d.sense);
  EXPECT_EQ(rows[1].kind, teF1Row::Choice);
  EXPECT_TRUE(rows[1].bNewBox);
  EXPECT_EQ(rows[1].pNode, d.sense);
  // An existing empty note gets a "[text]" box after its rows, before the
  // next child of another element.
  tcNode* empty = d.doc->AllocateElement(note);
  d.sense->InsertChild(empty, 0);
  rows = Walk(d.sense);
  size_t at = 0;
  while (at < rows.size() && !(rows[at].bNewBox && rows[at].pBox->name == L"Note[text]")) ++at;
  ASSERT_LT(at + 1, rows.size());
  EXPECT_EQ(rows[at].pBox->pParent, empty);
  EXPECT_EQ(rows[at].pBox->pChildElement, nullptr);
  EXPECT_EQ(rows[at + 1].pNode, d.definition);
  EXPECT_EQ(rows[at - 1].pNode, empty) << "the note's own rows come first";
  // No new boxes for a user who may not edit entries.
  tcF1Walker w(config, d.doc.get());
  w.bCanEditEntries = false;
  w.AddTextCtrls(d.sense);
  for (const tsF1Row& r : w.rows) EXPECT_FALSE(r.bNewBox);
}

// Every document's fields that take text have a box for it while empty,
// whatever preset or definition there is: one box, among the field's own
// rows, also where a new-box definition names the field's element; the
// entry, which is no field, gets none; a reader none at all.
TEST_F(F1RowsTest, AnEmptyFieldThatTakesTextHasOneBoxToTypeInto) {
  lemma->SetFlags(lemma->GetFlags() | ELEMENTFLAG_PCDATA);
  tLoadF1Settings(config, d.doc.get());
  EXPECT_TRUE(config.emptyText.count(notes));
  EXPECT_TRUE(config.emptyText.count(d.Element(10))) << "the definition takes text";
  EXPECT_FALSE(config.emptyText.count(sense)) << "the sense takes none";
  EXPECT_FALSE(config.emptyText.count(lemma)) << "the entry is no field";
  tcNode* added = d.doc->AllocateElement(notes);
  d.entry->AddChildLast(added);
  auto boxes = [&](const std::vector<tsF1Row>& rows) {
    std::vector<const tsF1Row*> out;
    for (const tsF1Row& r : rows)
      if (r.bNewBox && r.pBox && r.pBox->pParent == added) out.push_back(&r);
    return out;
  };
  for (const bool defined : {false, true}) {
    SCOPED_TRACE(defined ? "a new-box definition names it" : "no definition");
    if (defined) Helper_AddAutoNewControls(config, d.doc.get(), L"", L"Lemma/Notes");
    const std::vector<tsF1Row> rows = Walk(d.entry);
    const std::vector<const tsF1Row*> found = boxes(rows);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->pBox->name, L"Notes[text]");
    EXPECT_EQ(found[0]->pBox->pChildElement, nullptr) << "the text goes into the field itself";
    EXPECT_EQ(&rows.back(), found[0]) << "the box ends the field's rows";
  }
  tcF1Walker reader(config, d.doc.get());
  reader.bCanEditEntries = false;
  reader.AddTextCtrls(d.entry);
  EXPECT_TRUE(boxes(reader.rows).empty());
}

TEST_F(F1RowsTest, TitlePresetsApplyToTheirDocumentOnly) {
  tF1Presets().push_back({L"Dict", false, [](tcF1Config& c, tcDocument* doc) {
                            Helper_AddNewBoxesFor(c, doc, L"Sense", {L"Definition"});
                          }});
  // Attribute 1 of the dictionary holds the title that the preset's name is compared with.
  // Changing it to "Other" below must remove the box on the next load.
  d.doc->GetDictionary()->SetAttributeSByID(1, L"Dict");
  tLoadF1Settings(config, d.doc.get());
  EXPECT_EQ(config.newBoxes[sense].size(), 1u);
  d.doc->GetDictionary()->SetAttributeSByID(1, L"Other");
  tLoadF1Settings(config, d.doc.get());
  EXPECT_TRUE(config.newBoxes[sense].empty());
  // The preset list outlives the test, so a leftover entry would reach later tests whose
  // dictionary has the same title.
  tF1Presets().clear();
}

TEST_F(F1RowsTest, LimitsEndThePane) {
  // Each definition takes a single row, as it has one attribute named like itself and so no
  // heading. 800 of them are more than the height limit lets through.
  for (int i = 0; i < 800; ++i) {
    tcNode* def = d.doc->AllocateElementByID(10);
    def->SetAttributeSByName(L"Definition", L"d");
    d.sense->AddChildLast(def);
  }
  std::vector<tsF1Row> rows = Walk(d.entry);
  // The message takes a row of its own as the last one: 726 + 1 = 727.
  ASSERT_EQ(rows.size(), 727u) << "726 rows of 22 pixels reach the height limit";
  EXPECT_EQ(rows.back().sText, L"Max Windows controlheight 16000");

  tcF1Walker slow(config, d.doc.get());
  // A fixed answer of 7000 ms is past the limit of 6000, so the time limit is reached without
  // waiting.
  slow.elapsedMs = [] { return 7000L; };
  // The walk reports by its result that it was cut short, and its last row tells the user why.
  EXPECT_FALSE(slow.AddTextCtrls(d.entry));
  EXPECT_EQ(slow.rows.back().sText,
            L"Attr MaxRebuildTime hit 6000milliseconds, if this is too low, increase in Attributes F1 Settings");

  struct Case {
    int value, limit;
  } limits[] = {{0, 60000}, {6000, 6000}, {60000, 60000}, {60001, 60000}, {-1, 60000}};
  // The upper bound itself is accepted: 60000 stays, while 60001 and the values 0 and -1 are
  // replaced by 60000.
  for (const Case& c : limits) EXPECT_EQ(tF1MaxRebuildTime(c.value), c.limit) << c.value;

  // Rows without a child boundary stop silently at 1200.
  tcElement* wide = d.doc->GetDTD()->AddElement(L"Wide");
  // 1300 rows of 22 pixels would be 28600, far past the height limit of 16000, yet the walk goes
  // on to kF1MaxRows. All these rows belong to one node, so no step to a next child comes in
  // between.
  for (int i = 0; i < 1300; ++i) wide->AddAttribute(L"a" + std::to_wstring(i));
  tcNode* node = d.doc->AllocateElement(wide);
  d.entry->AddChildLast(node);
  EXPECT_EQ(Walk(node).size(), static_cast<size_t>(kF1MaxRows));
}

TEST_F(F1RowsTest, FieldGroupsAndRowGroupsShareRows) {
  tcElement* ex = d.Element(9);
  tsF1FieldGroup g;
  g.name = L"Example & source";
  // The group belongs to one element type, and its fields are pairs of element and attribute ID,
  // listed in the order in which they appear in the row.
  g.idElem = ex->GetID();
  g.fields = {{ex->GetID(), ex->FindAttributeByName(L"Example")->GetID()},
              {ex->GetID(), ex->FindAttributeByName(L"Source")->GetID()}};
  config.fieldGroups.push_back(g);
  tcNode* example = d.doc->AllocateElement(ex);
  d.sense->AddChildLast(example);
  std::vector<tsF1Row> rows = Walk(example);
  // A heading and one shared row: the two grouped attributes no longer get rows of their own.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].kind, teF1Row::Group);
  EXPECT_EQ(rows[1].sText, L"Example & source");
  ASSERT_EQ(rows[1].members.size(), 2u);
  EXPECT_EQ(rows[1].members[1].pAttribute->GetName(), L"Source");

  // Row groups: the fields of the followers join the leading text field.
  tF1RowGroups().push_back({L"Notes", L"Notes and more", {L"Notes"}});
  tcNode* second = d.doc->AllocateElementByID(14);
  second->AddChildLast(d.doc->AllocateTextNodeWithValue(L"more"));
  // Added directly behind the fixture's notes field, since a follower joins the field that leads
  // the group.
  d.entry->AddChildLast(second);
  rows = Walk(d.entry);
  EXPECT_EQ(rows.back().kind, teF1Row::Group);
  EXPECT_EQ(rows.back().sText, L"Notes and more");
  EXPECT_EQ(rows.back().members.size(), 2u);
  // With grouping off the row group is still registered, but the last row is a plain text field
  // again.
  config.options.bGroupFields = false;
  EXPECT_EQ(Walk(d.entry).back().kind, teF1Row::XML);
  tF1RowGroups().clear();
}

TEST(F1Arithmetic, Scrolling) {
  tsF1Scroll s;
  // Ten rows of 22 pixels are 220 in a view of 100, so the bar appears and the largest position is
  // 220 - 100 = 120.
  EXPECT_TRUE(tF1UpdateScrollbar(s, 10, 22, 100, false));
  EXPECT_TRUE(s.shown);
  // A line is one row of 22 and a page is the view less one row, 100 - 22 = 78. Results are held
  // between 0 and 120, so 110 + 22 = 132 becomes 120 and 50 - 78 becomes 0. Top leaves the
  // position as it is.
  struct Case {
    teScroll kind;
    int old, expected;
  } cases[] = {{teScroll::LineDown, 110, 120}, {teScroll::LineDown, 0, 22},  {teScroll::PageDown, 0, 78},
               {teScroll::PageUp, 50, 0},      {teScroll::LineUp, 10, 0},    {teScroll::Top, 40, 40},
               {teScroll::PageDown, 100, 120}};
  for (const Case& c : cases) EXPECT_EQ(tF1ScrollAfter(c.kind, c.old, 10, 22, 100), c.expected) << c.old;
  // While the thumb is dragged the position comes from the last argument, not from a step.
  EXPECT_EQ(tF1ScrollAfter(teScroll::ThumbTrack, 0, 10, 22, 100, 57), 57);
  EXPECT_EQ(tF1ScrollToRow(0, 50, 10, 22, 100), 1) << "not 0";
  EXPECT_EQ(tF1ScrollToRow(1, 50, 10, 22, 100), 1);
  EXPECT_EQ(tF1ScrollToRow(3, 50, 10, 22, 100), 50) << "visible: unchanged";
  // Row 9 ends at 220, so the view scrolls just far enough to show its lower edge: 220 - 100 =
  // 120.
  EXPECT_EQ(tF1ScrollToRow(9, 0, 10, 22, 100), 120);
  // All rows fit again: the bar goes and the position resets.
  s.pos = 60;
  // The 220 pixels fit in 300. The result is true again because the bar's state changed, this time
  // from shown to hidden.
  EXPECT_TRUE(tF1UpdateScrollbar(s, 10, 22, 300, false));
  EXPECT_FALSE(s.shown);
  EXPECT_EQ(s.pos, 0);
}

// The labels' column in a pane too narrow for it beside a usable field
// and a browse button gives up its width to the field, down to 30 px, so
// that the rows fit the pane and it need not scroll sideways.
TEST(F1Arithmetic, TheLabelsGiveWayInANarrowPane) {
  struct Case {
    const char* what;
    int available, configured, expected;
  } cases[] = {
      {"room for all: as configured", 400, 90, 90},
      {"just room: as configured", 219, 90, 90},
      {"the attribute pane at 800x600: narrower", 200, 90, 71},
      {"narrower still: down to 30", 120, 90, 30},
      {"no room at all: 30", 0, 90, 30},
      {"a wide configured column in a wide pane", 900, 500, 500},
      {"a wide configured column in a narrow pane", 300, 500, 171},
      {"a configured column narrower than 30 stays", 10, 20, 20},
  };
  for (const Case& c : cases) EXPECT_EQ(tF1LabelWidth(c.available, c.configured), c.expected) << c.what;
}

TEST(F1Arithmetic, GroupedMembersShareTheWidth) {
  const std::vector<tsF1MemberPlace> p = tF1GroupPlaces(600, 90, {true, true, true}, 90);
  ASSERT_EQ(p.size(), 3u);
  // (600 - 90 - 14) / 3 = 165 each: label 55, button 55, 7 pixels apart.
  EXPECT_EQ(p[0].labelX, 90);
  EXPECT_EQ(p[0].labelW, 55);
  EXPECT_EQ(p[0].controlX, 145);
  EXPECT_EQ(p[0].controlW, 55);
  EXPECT_EQ(p[0].buttonX, 200);
  EXPECT_EQ(p[0].buttonW, 55);
  // The second member starts one share and one gap after the first: 90 + 165 + 7 = 262.
  EXPECT_EQ(p[1].labelX, 262);
  // Two members without buttons share 400 - 7 = 393, which is 196 each. Half of that would be 98
  // for the label, so the cap of 90 applies, and the second member starts at 196 + 7 = 203.
  const std::vector<tsF1MemberPlace> q = tF1GroupPlaces(400, 0, {false, false}, 90);
  EXPECT_EQ(q[0].labelW, 90) << "at most the label width";
  EXPECT_EQ(q[0].buttonW, 0);
  EXPECT_EQ(q[1].labelX, 203);
}

TEST_F(F1RowsTest, NumbersAsLettersChoicesAndFiles) {
  tcAttribute* count = sense->AddAttribute(L"Count", ATTR_NDATA);
  tcStyles* set = new tcStyles(L"Letters");
  d.doc->AddStyleSet(set);
  // A new set goes to the end of the list, so the last index selects it.
  d.doc->SetCurrentStyleSet(d.doc->GetNumStyleSets() - 1);
  // Ties the style to element 5, the sense, and to the Count attribute, which is how the numbering
  // format is found for this field.
  tcStyleAttribute* style = new tcStyleAttribute(5, static_cast<int32_t>(count->GetID()));
  tcAutoNumber level;
  level.eStyle = AUTONUMBER_ALPHABETL;
  style->aAutoNumber.push_back(level);
  set->AddStyle(style);
  const int format = tF1NumberingFormat(d.sense, count, set);
  EXPECT_EQ(format, AUTONUMBER_ALPHABETL);
  // A letter counts by its place in the alphabet and leading digits are read as a number, so "12b"
  // gives 12. Text that is neither, and empty text, gives 0.
  struct Case {
    std::wstring text;
    int value;
  } cases[] = {{L"c", 3}, {L"7", 7}, {L"x!", 0}, {L"12b", 12}, {L"", 0}};
  for (const Case& c : cases) EXPECT_EQ(tF1ValueFromText(c.text, format), c.value) << c.value;
  d.sense->SetAttributeI(count, 0);
  // A count of 0 is shown as an empty field, the counterpart of empty text being read as 0.
  EXPECT_EQ(tF1DisplayedValue(d.sense, count, true, set), L"");
  d.sense->SetAttributeI(count, 2);
  EXPECT_EQ(tF1DisplayedValue(d.sense, count, true, set), L"b");
  EXPECT_EQ(tF1DisplayedValue(d.sense, count, false, set), L"2");

  tcAttribute* pos = lemma->FindAttributeByName(L"POS");
  EXPECT_EQ(tF1ChoiceValueID(pos, 0), 0u) << "\"-\" stores no value";
  const uint32_t verb = pos->GetList()->GetItemID(1);
  // The choice begins with "-", so list item i stands at index i + 1: item 1 is chosen by index 2.
  EXPECT_EQ(tF1ChoiceValueID(pos, 2), verb);
  EXPECT_EQ(tF1ChoiceIndex(d.entry, pos), 0);
  d.entry->SetAttributeListID(pos, verb);
  EXPECT_EQ(tF1ChoiceIndex(d.entry, pos), 2);

  EXPECT_EQ(tBareFileName(L"/home/user/Sounds/dog.wav"), L"dog.wav");
  // In a label a single & marks the shortcut letter, so it is doubled to be shown as itself.
  EXPECT_EQ(tF1EscapeLabel(L"Salt & pepper"), L"Salt && pepper");
}

TEST_F(F1RowsTest, F2CaptionsAndColumnWidths) {
  tcAttribute* usage = sense->AddAttribute(L"Usage", ATTR_LISTN);
  // The sense's number goes into the caption in square brackets; the definition below has none and
  // gets no brackets.
  d.sense->SetAttributeSByName(L"Number", L"2");
  EXPECT_EQ(tF2Caption(d.doc.get(), d.sense, usage), L"Sense[2]:Usage");
  tcAttribute* style = d.Element(10)->AddAttribute(L"Style", ATTR_LISTN);
  EXPECT_EQ(tF2Caption(d.doc.get(), d.definition, style), L"Definition:Style");

  EXPECT_EQ(tF2ColumnWidthOnSize(600, false), 160);
  EXPECT_EQ(tF2ColumnWidthOnSize(600, true), 85);
  EXPECT_EQ(tF2ColumnWidthOnSize(150, false), 80);
  // The column takes the larger of its own width and an equal share: 600 / 2 = 300 beats 160,
  // while 600 / 5 = 120 does not.
  EXPECT_EQ(tF2LayoutColumnWidth(160, 600, 2), 300);
  EXPECT_EQ(tF2LayoutColumnWidth(160, 600, 5), 160);
}

TEST(F2Captions, ATermbaseNamesTheTermOnOneLine) {
  tcDocument doc;
  doc.CreateEmptyTermDTD();
  tcDTD* dtd = doc.GetDTD();
  tcElement* en = dtd->AddElement(L"en");
  tcAttribute* term = en->AddAttribute(L"Term");
  tcAttribute* usage = en->AddAttribute(L"Usage", ATTR_LISTN);
  dtd->FindElementByID(4)->AddChildElement(en, CHILD_ZEROORMORE);
  dtd->FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(en->GetID(), term->GetID()));
  doc.CreateDoc(L"Terms");
  tcNode* line = doc.AllocateElement(en);
  line->SetAttributeS(term, L"red wine");
  EXPECT_EQ(tF2Caption(&doc, line, usage), L"en:Usage\u00a0\u200d[\u200dred\u00a0wine\u200d]");
  doc.DeleteTree(line);
}

// A field reads right to left when its attribute says so or when it holds
// words of a right-to-left language, the element's own or one above it;
// codes, dates and file names never do.
TEST(F1Direction, RightToLeftFieldsByTheirFlagOrTheirLanguage) {
  tcDocument doc;
  doc.CreateEmptyTermDTD();
  tcDTD* dtd = doc.GetDTD();
  tcElement* concept = dtd->FindElementByID(4);
  struct tsLanguage {
    tcElement* element;
    tcAttribute *term, *definition, *created, *code, *status, *audio;
  };
  auto language = [&](const wchar_t* name, const wchar_t* code) {
    tsLanguage l;
    l.element = dtd->AddElement(name, NODE_NODE);
    concept->AddChildElement(l.element, CHILD_ZEROORMORE);
    l.code = l.element->AddAttribute(L"xml:lang", ATTR_CDATA, ATTRDEF_FIXED);
    l.code->SetDefault(code);
    l.term = l.element->AddAttribute(L"Term", ATTR_CDATA, ATTRDEF_IMPLIED);
    l.definition = l.element->AddAttribute(L"Definition", ATTR_CDATA, ATTRDEF_IMPLIED);
    l.created = l.element->AddAttribute(L"Created", ATTR_CDATA, ATTRDEF_DATECREATED);
    l.status = l.element->AddAttribute(L"Status", ATTR_LIST, ATTRDEF_IMPLIED);
    l.audio = l.element->AddAttribute(L"Audio", ATTR_CDATA, ATTRDEF_SOUNDFILE);
    return l;
  };
  const tsLanguage arabic = language(L"Arabic", L"ar"), english = language(L"English", L"en"),
                   chinese = language(L"Chinese", L"zh-CN");
  // An English transliteration field the structure marks right to left.
  english.definition->SetFlags(english.definition->GetFlags() | ATTRFLAG_RTL);
  tcElement* note = dtd->AddElement(L"Note", NODE_NODE);
  note->SetFlags(note->GetFlags() | ELEMENTFLAG_PCDATA);
  tcAttribute* noteKind = note->AddAttribute(L"Kind", ATTR_CDATA, ATTRDEF_IMPLIED);
  arabic.element->AddChildElement(note, CHILD_ZEROORMORE);
  tcAttribute* conceptNotes = concept->AddAttribute(L"Notes", ATTR_CDATA, ATTRDEF_IMPLIED);
  doc.CreateDoc(L"Terms");

  tNodePtr<tcNode> entry(doc.AllocateElement(concept));
  tcNode* ar = doc.AllocateElement(arabic.element);
  tcNode* en = doc.AllocateElement(english.element);
  tcNode* zh = doc.AllocateElement(chinese.element);
  tcNode* arNote = doc.AllocateElement(note);
  for (tcNode* n : {ar, en, zh}) entry->AddChildLast(n);
  ar->AddChildLast(arNote);
  tcNode* noteText = doc.AllocateTextNodeWithValue(L"\u0645\u0644\u0627\u062d\u0638\u0629");
  arNote->AddChildLast(noteText);

  const struct {
    const char* what;
    const tcNode* node;
    const tcAttribute* attr;
    bool rightToLeft;
  } cases[] = {
      {"Arabic term", ar, arabic.term, true},
      {"Arabic definition", ar, arabic.definition, true},
      {"Arabic list field", ar, arabic.status, true},
      {"Arabic creation date", ar, arabic.created, false},
      {"Arabic sound file", ar, arabic.audio, false},
      {"Arabic language code", ar, arabic.code, false},
      {"a field of an element inside the Arabic one", arNote, noteKind, true},
      {"the text of an element inside the Arabic one", noteText, nullptr, true},
      {"English term", en, english.term, false},
      {"English field marked right to left", en, english.definition, true},
      {"Chinese definition", zh, chinese.definition, false},
      {"the concept's notes, of no language", entry.get(), conceptNotes, false},
      {"no node", nullptr, arabic.term, false},
  };
  for (const auto& c : cases) EXPECT_EQ(tF1RightToLeft(c.node, c.attr), c.rightToLeft) << c.what;
}

// A media file from elsewhere offered a copy into the media folder: a
// different file of its name there is replaced only when the user agrees
// (declined, the field is left as it was), an identical one needs no copy,
// and a copy that fails is told.
TEST(F1MediaFiles, ACopyIntoTheMediaFolderAsksBeforeReplacingAnotherFile) {
  testsupport::TempDir dir;
  const std::string media = dir.file("media"), chosen = dir.file("chosen.wav");
  const std::wstring wmedia = tFromUTF8(media);
  const struct {
    const char* what;
    std::wstring folder;
    std::string inFolder;  // what the media folder holds as chosen.wav ("" none)
    std::deque<int> answers;
    size_t questions;
    bool setField;
    std::string after;  // the media folder's chosen.wav afterwards
    bool error;
  } cases[] = {
      {"no media folder", L"", "", {}, 0, true, "", false},
      {"copy declined", wmedia, "", {wxNO}, 1, true, "", false},
      {"copied", wmedia, "", {wxYES}, 1, true, "new sound", false},
      {"the same file is there", wmedia, "new sound", {wxYES}, 1, true, "new sound", false},
      {"another file kept", wmedia, "other sound", {wxYES, wxNO}, 2, false, "other sound", false},
      {"another file replaced", wmedia, "other sound", {wxYES, wxYES}, 2, true, "new sound", false},
      {"the folder is missing", wmedia + L"/gone", "", {wxYES}, 1, true, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(media);
    std::filesystem::create_directory(media);
    testsupport::WriteFile(chosen, "new sound");
    if (!c.inFolder.empty()) testsupport::WriteFile(media + "/chosen.wav", c.inFolder);
    tcServiceDoubles doubles;
    doubles.messages->answers = c.answers;
    EXPECT_EQ(tOfferMediaFileCopy(tFromUTF8(chosen), c.folder, tMessagesReporter()), c.setField);
    EXPECT_EQ(doubles.messages->asked.size(), c.questions);
    if (c.questions == 2)
      EXPECT_NE(doubles.messages->asked[1].text.find(L"different file named \u201Cchosen.wav\u201D"),
                std::wstring::npos);
    EXPECT_EQ(testsupport::ReadFile(media + "/chosen.wav"), c.after);
    EXPECT_EQ(doubles.messages->shown.size(), c.error ? 1u : 0u);
  }
  {
    // A media file replaced that has another name (a hard link) is replaced
    // at this name only, and the reporter handed in is told so.
    testsupport::TempDir elsewhere;
    testsupport::WriteFile(chosen, "new sound");
    const testsupport::tsHardLinkedTarget target(media + "/chosen.wav", elsewhere.file("other name"));
    tcTestReporter reporter;
    reporter.yesNo = true;  // copy it, and replace the file there
    EXPECT_TRUE(tOfferMediaFileCopy(tFromUTF8(chosen), wmedia, reporter));
    target.ExpectLeftAndTold(reporter);
  }
  {
    // A file another program makes at the free name while the copy is
    // written is kept: nobody was asked to replace it, and the user is
    // told.
    std::filesystem::remove(media + "/chosen.wav");
    tcServiceDoubles doubles;
    doubles.messages->answers = {wxYES};
    const std::string at = media + "/chosen.wav";
    testsupport::RenameHook meanwhile([&](const char* to) {
      if (to == at && !std::filesystem::exists(at)) testsupport::WriteFile(at, "their sound");
    });
    EXPECT_TRUE(tOfferMediaFileCopy(tFromUTF8(chosen), wmedia, tMessagesReporter()));
    EXPECT_EQ(testsupport::ReadFile(at), "their sound");
    ASSERT_EQ(doubles.messages->shown.size(), 1u);
    EXPECT_NE(doubles.messages->shown[0].text.find(L"made there meanwhile and is kept"), std::wstring::npos)
        << tToUTF8(doubles.messages->shown[0].text);
  }
  {
    // The question in the chosen catalogue's words, the file's name in its
    // place.
    const testsupport::tcScopedTranslation localised("F1_MEDIA_REPLACE_QUESTION", L"\u201E%ls\u201C ersetzen?");
    testsupport::WriteFile(media + "/chosen.wav", "other sound");
    tcServiceDoubles doubles;
    doubles.messages->answers = {wxYES, wxNO};
    EXPECT_FALSE(tOfferMediaFileCopy(tFromUTF8(chosen), wmedia, tMessagesReporter()));
    ASSERT_EQ(doubles.messages->asked.size(), 2u);
    EXPECT_EQ(doubles.messages->asked[1].text, L"\u201Echosen.wav\u201C ersetzen?");
    EXPECT_EQ(testsupport::ReadFile(media + "/chosen.wav"), "other sound");
  }
  // A file chosen from the media folder itself is taken as it is.
  tcServiceDoubles doubles;
  EXPECT_TRUE(tOfferMediaFileCopy(tFromUTF8(media + "/chosen.wav"), wmedia, tMessagesReporter()));
  EXPECT_TRUE(doubles.messages->asked.empty());
}

// A termbase read from a TBX file shows the ids its elements came with (a
// concept's, a language set's on its first term line, a term group's) and
// no empty row where the file gave none: not on a set's further term line,
// a set without one, a group without one. Saved back, no element is given
// an empty id. A termbase made here keeps its empty rows to fill in.
TEST_F(F1RowsTest, AnIdTheTBXFileDidNotGiveHasNoRow) {
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  tsImportRun run;
  const std::string tbx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><text><body>\n"
      "<termEntry id=\"c1\"><langSet xml:lang=\"en\" id=\"ls-en-1\"><tig><term>pump</term></tig>"
      "<tig><term>impeller pump</term></tig></langSet>"
      "<langSet xml:lang=\"de\"><tig id=\"t3\"><term>Pumpe</term></tig></langSet></termEntry>\n"
      "<termEntry><langSet xml:lang=\"en\"><tig><term>valve</term></tig></langSet></termEntry>\n"
      "</body></text></martif>\n";
  tcDocument doc;
  tcTBXImporter io;
  ASSERT_EQ(0, run.Run(doc, io, tbx, false, "plant.tbx")) << run.ErrorText();
  // Each term's rows of ids, by the node they stand for ("id" of the line's
  // term group, "langSetId" of the line).
  const auto ids = [&](const std::wstring& term) {
    for (int i = 0; i < doc.GetSection(0)->GetNumEntries(); ++i) {
      tcEntry* e = doc.GetSection(0)->GetEntry(i);
      for (tcNode* line : e->GetChildren()) {
        const tcAttribute* t = line->GetElement()->FindAttributeByName(L"Term");
        if (!t || line->GetAttributeDisplayAsString(t) != term) continue;
        tcF1Walker w(config, &doc);
        w.AddTextCtrls(e);
        std::wstring out;
        for (const tsF1Row& r : w.rows) {
          if (!r.pAttribute || (r.pAttribute->GetName() != L"id" && r.pAttribute->GetName() != L"langSetId")) continue;
          if (r.pNode != e && r.pNode != line && r.pNode->GetParent() != line) continue;
          out += (r.pNode == e ? L"concept " : L"") + r.pAttribute->GetName() + L"=" +
                 r.pNode->GetAttributeDisplayAsString(r.pAttribute) + L";";
        }
        return tToUTF8(out);
      }
    }
    return std::string("no line ") + tToUTF8(term);
  };
  EXPECT_EQ("concept id=c1;langSetId=ls-en-1;", ids(L"pump"));
  EXPECT_EQ("concept id=c1;", ids(L"impeller pump")) << "the set's id is its first line's";
  EXPECT_EQ("concept id=c1;id=t3;", ids(L"Pumpe"));
  EXPECT_EQ("", ids(L"valve"));

  // Written back: the ids as they came, a concept without one given one of
  // its own, and none empty.
  io.AttachDoc(&doc);
  ASSERT_GE(io.SaveAs(tFromUTF8(run.dir.file("saved.tbx"))), 0);
  io.DetachDoc();
  const std::string saved = testsupport::ReadFile(run.dir.file("saved.tbx"));
  EXPECT_EQ(std::string::npos, saved.find("=\"\"")) << saved;
  EXPECT_NE(std::string::npos, saved.find("<langSet xml:lang=\"en\" id=\"ls-en-1\">")) << saved;
  EXPECT_NE(std::string::npos, saved.find("<langSet xml:lang=\"de\"><tig id=\"t3\">")) << saved;

  // A termbase made here: the empty id row is there to fill in.
  tcElement* concept = d.doc->GetDTD()->AddElement(L"Concept");
  concept->AddAttribute(L"id");
  tcNode* made = d.doc->AllocateElement(concept);
  EXPECT_NE(nullptr, Find(Walk(made), L"id"));
  tDeleteNode(made);
  tSetPreferenceStore(nullptr);
}

// A segment of mixed content reads in the pane as it reads in the file:
// the text in front of its first inline element first, then the row that
// holds the rest from that element on (the texts between and after the
// codes with them); a segment of text alone is one row; one that starts
// with a code has no text row before it.
TEST_F(F1RowsTest, ASegmentsRowsFollowItsText) {
  tsImportRun run;
  const std::string path = run.dir.file("ui.tmx");
  testsupport::WriteFile(path,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<tmx version=\"1.4\"><header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" "
                         "o-tmf=\"t\" adminlang=\"en\" srclang=\"en\" datatype=\"html\"/><body>\n"
                         "<tu tuid=\"1\"><tuv xml:lang=\"en\"><seg>Click <bpt i=\"1\">&lt;b&gt;</bpt>Save<ept i=\"1\">"
                         "&lt;/b&gt;</ept> or <ph x=\"2\"/> to close</seg></tuv>\n"
                         "<tuv xml:lang=\"de\"><seg><bpt i=\"1\">&lt;b&gt;</bpt>Speichern<ept i=\"1\">&lt;/b&gt;</ept> "
                         "klicken</seg></tuv>\n"
                         "<tuv xml:lang=\"fr\"><seg>Cliquez sur Enregistrer</seg></tuv></tu>\n"
                         "</body></tmx>\n");
  tcDocument doc;
  tcTMXImporter io;
  ASSERT_EQ(0, run.RunFile(doc, io, path)) << run.ErrorText();
  std::vector<tcNode*> segs;
  std::function<void(tcNode*)> collect = [&](tcNode* n) {
    if (n->GetElement() && n->GetElement()->GetName() == L"seg") segs.push_back(n);
    for (tcNode* c : n->GetChildren()) collect(c);
  };
  collect(doc.GetDocumentRoot());
  ASSERT_EQ(3u, segs.size());

  // Each row of the segment: its label and what it shows.
  const auto shown = [&](tcNode* seg) {
    tcF1Walker w(config, &doc);
    w.AddTextCtrls(seg);
    std::vector<std::string> out;
    for (const tsF1Row& r : w.rows) {
      std::wstring text;
      if (r.kind == teF1Row::XML && !tInterchangeFieldText(&doc, r.pNode, r.nFirstChild, text)) text = L"(no file text)";
      out.push_back(tToUTF8(tF1XMLLabel(r) + L" " + text));
    }
    return out;
  };
  EXPECT_EQ((std::vector<std::string>{"seg->[text]# Click ",
                                      "seg# <bpt i=\"1\">&lt;b&gt;</bpt>Save<ept i=\"1\">&lt;/b&gt;</ept> or <ph x=\"2\"/> to close"}),
            shown(segs[0]));
  EXPECT_EQ((std::vector<std::string>{
                "seg# <bpt i=\"1\">&lt;b&gt;</bpt>Speichern<ept i=\"1\">&lt;/b&gt;</ept> klicken"}),
            shown(segs[1]));
  EXPECT_EQ((std::vector<std::string>{"seg# Cliquez sur Enregistrer"}), shown(segs[2]));
  // The rows of text take what is typed as text; the rows from an inline
  // code on are markup.
  const auto plain = [&](tcNode* seg) {
    tcF1Walker w(config, &doc);
    w.AddTextCtrls(seg);
    std::vector<bool> out;
    for (const tsF1Row& r : w.rows) out.push_back(r.bPlainText);
    return out;
  };
  EXPECT_EQ((std::vector<bool>{true, false}), plain(segs[0]));
  EXPECT_EQ((std::vector<bool>{false}), plain(segs[1]));
  EXPECT_EQ((std::vector<bool>{true}), plain(segs[2]));
}

}  // namespace

namespace {

// The elements of a TBX file that hold text directly where the format's
// wrappers take none (python's lxml reading the file): "termGrp: xyz" and
// the like, one a line; "" for a file without.
std::string TextInTBXWrappers(const std::string& path) {
  return testsupport::CommandOutput(
      "/usr/bin/python3 -c \"import sys\nfrom lxml import etree\n"
      "w={'termEntry','conceptEntry','langSet','langSec','tig','ntig','termGrp','termSec','descripGrp','adminGrp',"
      "'transacGrp','termNoteGrp'}\n"
      "for e in etree.parse(sys.argv[1]).iter('*'):\n"
      " n=etree.QName(e).localname\n"
      " if n in w:\n"
      "  for t in [e.text]+[c.tail for c in e]:\n"
      "   if t and t.strip(): print(n+': '+t.strip())\n\" '" +
      path + "' 2>&1");
}

// The new boxes of a walk, with the element their text would go into.
std::vector<tsF1Row> NewBoxes(const std::vector<tsF1Row>& rows) {
  std::vector<tsF1Row> out;
  for (const tsF1Row& r : rows) {
    if (r.bNewBox && r.pBox && r.kind == teF1Row::XML) out.push_back(r);
    for (const tsF1Row& m : r.members)
      if (m.bNewBox && m.pBox && m.kind == teF1Row::XML) out.push_back(m);
  }
  return out;
}

}  // namespace

// A TBX file of ntig and termGrp wrappers: the term is its language's
// "Term" field, its term group left empty. The pane offers no box to type
// text into a wrapper (also where a new-box definition names one), and
// whatever is typed into the boxes it offers is written back as TBX that
// has text only in its fields.
TEST_F(F1RowsTest, AWrapperOfATBXFileGetsNoTextBox) {
  if (!testsupport::HaveTranslateToolkit()) NOMYRA_SKIP_WITHOUT("translate-toolkit");
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  tsImportRun run;
  tcDocument doc;
  tcTBXImporter io;
  const std::string fixture = NOMYRA_TESTDATA_DIR "/interop/terms-ntig.tbx";
  ASSERT_EQ(0, run.RunFile(doc, io, fixture)) << run.ErrorText();
  tcF1Config tbx;
  tLoadF1Settings(tbx, &doc);
  // A user's definitions: a box for a term group and one for a note on
  // the term.
  Helper_AddAutoNewControls(tbx, &doc, L"", L"ntig/termGrp");
  Helper_AddAutoNewControls(tbx, &doc, L"", L"ntig/admin");
  EXPECT_FALSE(tbx.emptyText.count(doc.GetDTD()->FindElementByName(L"termGrp")));

  size_t typed = 0;
  for (int i = 0; i < doc.GetSection(0)->GetNumEntries(); ++i) {
    tcEntry* entry = doc.GetSection(0)->GetEntry(i);
    tcF1Walker w(tbx, &doc);
    w.AddTextCtrls(entry);
    std::vector<tsF1Row> boxes = NewBoxes(w.rows);
    for (const tsF1Row& r : w.rows) {
      if (r.kind != teF1Row::XML || r.bNewBox || !r.pNode) continue;
      EXPECT_TRUE(r.pNode->GetElement() && r.pNode->GetElement()->AllowsPCDATA())
          << "a text row for " << tToUTF8(r.pNode->GetElementName());
    }
    for (const tsF1Row& box : boxes) {
      SCOPED_TRACE(tToUTF8(box.pBox->name));
      const tcElement* holder = box.pBox->pChildElement ? box.pBox->pChildElement : box.pBox->pParent->GetElement();
      EXPECT_NE(L"termGrp", holder->GetName());
      EXPECT_NE(L"ntig", holder->GetName());
      EXPECT_EQ(std::wstring::npos, tF1XMLLabel(box).find(L"termGrp"));
    }
    // Typed into each box the pane offers, as its edit does: "&", "<" and
    // ">" are text there.
    for (const tsF1Row& box : boxes) {
      std::wstring refusal;
      tcNode* holder = tF1AddBoxText(&doc, *box.pBox, L"R&D <b>", &refusal);
      ASSERT_NE(nullptr, holder) << tToUTF8(refusal);
      ASSERT_TRUE(holder->GetLastChild() && holder->GetLastChild()->IsClass(NODE_TEXTNODE));
      EXPECT_EQ(L"R&D <b>", static_cast<tcText*>(holder->GetLastChild())->GetTextW());
      ++typed;
    }
  }
  EXPECT_GE(typed, 3u) << "the admin boxes of the terms without one";

  // A box made for a term group by hand (a pane built before its type
  // changed): refused, the tree as it was, with the reason.
  tcNode* group = nullptr;
  std::vector<tcNode*> all;
  doc.GetSection(0)->GetEntry(1)->GetAllDescendants(all);
  for (tcNode* n : all)
    if (n->IsElementNode() && n->GetElementName() == L"termGrp") group = n;
  ASSERT_NE(nullptr, group);
  tsOnTextChangeData stale;
  stale.pEntry = doc.GetSection(0)->GetEntry(1);
  stale.pParent = group;
  std::wstring refusal;
  EXPECT_EQ(nullptr, tF1AddBoxText(&doc, stale, L"xyz", &refusal));
  EXPECT_EQ(0, group->GetNumChildren());
  EXPECT_EQ(L"termGrp takes no text: what was typed is not kept.", refusal);

  // A term line added from the tree, empty: the line is its term, and its
  // language set takes no text either.
  tcNode* line = doc.AllocateElement(doc.GetDTD()->FindElementByName(L"en"));
  stale.pEntry->AddChildLast(line);
  tcF1Walker lines(tbx, &doc);
  lines.AddTextCtrls(stale.pEntry);
  for (const tsF1Row& box : NewBoxes(lines.rows)) EXPECT_NE(line, box.pBox->pParent) << tToUTF8(box.pBox->name);
  doc.DeleteTree(line);

  io.AttachDoc(&doc);
  const std::string saved = run.dir.file("saved.tbx");
  ASSERT_GE(io.SaveAs(tFromUTF8(saved)), 0);
  io.DetachDoc();
  const std::string text = testsupport::ReadFile(saved);
  EXPECT_EQ("", TextInTBXWrappers(saved)) << text;
  size_t kept = 0;
  const std::string written = ">R&amp;D &lt;b&gt;<";  // escaped once in the file
  for (size_t at = text.find(written); at != std::string::npos; at = text.find(written, at + 1)) ++kept;
  EXPECT_EQ(typed, kept) << text;
  // translate-toolkit reads the same terms as from the file that came in.
  EXPECT_EQ(testsupport::TranslateToolkitUnitLines("tbx", fixture), testsupport::TranslateToolkitUnitLines("tbx", saved))
      << text;
  tSetPreferenceStore(nullptr);
}
