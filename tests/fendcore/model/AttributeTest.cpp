/*
 * Checks how a node's attribute values behave when they are written and read as text, packed text,
 * raw text, display text, list IDs or integers. The fixture adds one element type to the
 * document's DTD, with a plain text attribute and three list attributes that share one list. Tests
 * allocate nodes of that element, set values through one form and read them back through others.
 * The attributes need their list before a list value is set, and nodes are released while the
 * fixture's document still exists.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ModelFixture.h"
#include "fendcore/base/PackedText.h"

namespace {
struct AttrFixture : tsModelFixture {
  tcElement* el;
  tcAttrList* list;
  tcAttribute *text, *single, *multi, *sorted;
  uint32_t red, green, blue, comma;
  AttrFixture() {
    el = doc.GetDTD()->AddElement(L"Colour");
    list = doc.GetDTD()->AddAttrList(L"Colours");
    red = list->AddListItem(L"red");
    green = list->AddListItem(L"green");
    blue = list->AddListItem(L"blue");
    // One item has a comma in its own text, so a value holding it shows whether a form splits
    // items at commas or at the raw separator.
    comma = list->AddListItem(L"black, white");
    text = el->AddAttribute(L"note");
    single = el->AddAttribute(L"main", ATTR_LIST);
    multi = el->AddAttribute(L"all", ATTR_LISTN);
    sorted = el->AddAttribute(L"sorted", ATTR_LISTNS);
    // All three share one list, so differing results come from the attribute type:
    // "blue;red;green" is stored as red, green, blue in the sorted one, following the order of the
    // AddListItem calls.
    for (tcAttribute* a : {single, multi, sorted}) a->SetList(list);
  }
};
}  // namespace

TEST(Attributes, EveryFormAgrees) {
  AttrFixture f;
  tcNode* n = f.doc.AllocateElement(f.el);
  // Declared after the fixture, so it is destroyed first, while the document is still there.
  const tNodePtr<tcNode> owner(n);
  const std::wstring RAW = LIST_SEPARATOR_RAW;
  struct Case {
    const char* what;
    tcAttribute* attr;
    std::function<bool()> set;
    std::wstring display;  // with ", "
    std::wstring raw;
    std::vector<uint32_t> ids;
  } cases[] = {
      {"text", f.text, [&] { return n->SetAttributeS(f.text, L"a, b"); }, L"a, b", L"a, b", {}},
      {"single list by text", f.single, [&] { return n->SetAttributeS(f.single, L"green"); }, L"green", L"green",
       {f.green}},
      {"text packed", f.text, [&] { return n->SetAttributePacked(f.text, tPackText(L"caf\u00e9, b")); },
       L"caf\u00e9, b", L"caf\u00e9, b", {}},
      {"multi list packed names items as text does", f.multi,
       [&] { return n->SetAttributePacked(f.multi, tPackText(L"red,blue")); }, L"red, blue",
       L"red" + RAW + L"blue", {f.red, f.blue}},
      {"single list by ID", f.single, [&] { return n->SetAttributeListID(f.single, f.blue); }, L"blue", L"blue",
       {f.blue}},
      {"multi list by display text keeps given order", f.multi,
       [&] { return n->SetAttributeDisplayByString(f.multi, L" blue ,red", false, L","); }, L"blue, red",
       L"blue" + RAW + L"red", {f.blue, f.red}},
      {"multi list raw keeps items with commas", f.multi,
       [&] { return n->SetAttributeRaw(f.multi, L"black, white" + RAW + L"green"); }, L"black, white, green",
       L"black, white" + RAW + L"green", {f.comma, f.green}},
      {"sorted multi list follows list order", f.sorted,
       [&] { return n->SetAttributeDisplayByString(f.sorted, L"blue;red;green", false, L";"); },
       L"red, green, blue", L"red" + RAW + L"green" + RAW + L"blue", {f.red, f.green, f.blue}},
      {"add list ID appends once", f.multi,
       [&] {
         // Replaces the "black, white" and green left by the previous case. The second add of
         // green still returns true but leaves a single green.
         n->SetAttributeListID(f.multi, f.red);
         n->AddAttributeListID(f.multi, f.green);
         return n->AddAttributeListID(f.multi, f.green);
       },
       L"red, green", L"red" + RAW + L"green", {f.red, f.green}},
  };
  // Cases run in order on one node, so each setter must fully replace what an earlier case left in
  // the same attribute.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.set());
    EXPECT_EQ(n->GetAttributeDisplayAsString(c.attr, L", "), c.display);
    EXPECT_EQ(n->GetAttributeRaw(c.attr), c.raw);
    // Text cases leave ids empty and skip the list checks. For a list value the integer form is
    // the first item's ID, so "blue, red" reads as the ID of blue.
    if (!c.ids.empty()) {
      EXPECT_EQ(n->GetAttributeListIDs(c.attr), c.ids);
      EXPECT_EQ(n->GetAttributeI(c.attr), (int)c.ids[0]);
      for (uint32_t id : c.ids) EXPECT_TRUE(n->HasAttributeListID(c.attr, id));
    }
    // The raw form reads back into the same value.
    std::wstring raw = n->GetAttributeRaw(c.attr);
    // Splitting the display text "black, white, green" at commas would give three items; the raw
    // separator keeps it at two.
    EXPECT_TRUE(n->SetAttributeRaw(c.attr, raw));
    EXPECT_EQ(n->GetAttributeRaw(c.attr), raw);
  }
}

TEST(Attributes, UnknownItemsAndRemovals) {
  AttrFixture f;
  tcNode* n = f.doc.AllocateElement(f.el);
  // Unknown items are dropped and reported, unless asked to create them.
  EXPECT_FALSE(n->SetAttributeDisplayByString(f.multi, L"red,purple", false, L","));
  EXPECT_EQ(n->GetAttributeDisplayAsString(f.multi), L"red");
  // The refused call must not have added the item to the shared list either.
  EXPECT_EQ(f.list->FindByText(L"purple"), -1);
  // With the flag true the missing item is created in the list, and the space after the comma is
  // trimmed: " purple" becomes "purple".
  EXPECT_TRUE(n->SetAttributeDeprecatedByString(f.multi, L"red, purple", true, L","));
  EXPECT_EQ(n->GetAttributeDisplayAsString(f.multi), L"red,purple");
  EXPECT_GE(f.list->FindByText(L"purple"), 0);
  EXPECT_TRUE(n->RemoveAttributeListID(f.multi, f.red));
  EXPECT_EQ(n->GetAttributeDisplayAsString(f.multi), L"purple");
  // Empty text removes the value; an attribute of another element is refused.
  EXPECT_TRUE(n->SetAttributeS(f.text, L"x"));
  EXPECT_TRUE(n->SetAttributeS(f.text, L""));
  EXPECT_FALSE(n->HasAttribute(f.text));
  // The value "1" is harmless in itself; the call fails because the attribute belongs to a
  // different element type than the node.
  tcAttribute* foreign = f.lemma->FindAttributeByID(6);
  EXPECT_FALSE(n->SetAttributeS(foreign, L"1"));
  // Integers.
  EXPECT_TRUE(n->SetAttributeI(f.text, -42));
  EXPECT_EQ(n->GetAttributeI(f.text), -42);
  // Setting succeeds because the digits are kept as text; only the integer read clamps to
  // 2147483647.
  EXPECT_TRUE(n->SetAttributeS(f.text, L"99999999999"));
  EXPECT_EQ(n->GetAttributeI(f.text), 0x7FFFFFFF);  // saturates
  // The null attribute stands for the node's own text.
  tcNode* notes = f.doc.AllocateElement(f.notes);
  EXPECT_TRUE(notes->SetAttributeDisplayByString(nullptr, L"hello", false, L","));
  EXPECT_EQ(notes->GetAttributeDisplayAsString(nullptr), L"hello");
  // The text is held as one child of the node, not as an attribute value.
  EXPECT_EQ(notes->GetNumChildren(), 1);
  tDeleteNode(n);
  tDeleteNode(notes);
}

TEST(Attributes, EntryFieldsAndDefaults) {
  AttrFixture f;
  tcEntry* e = f.NewEntry(L"word");
  EXPECT_EQ(e->GetLemmaSignL(), L"word");
  EXPECT_EQ(e->GetLemmaSign(), "word");
  EXPECT_EQ(e->GetHomNum(), 0);
  e->SetHomNum(3);
  // The homonym number is stored as attribute 6, and reads as 0 until it is set.
  EXPECT_EQ(e->GetAttributeIByID(6), 3);
  e->SetIncomplete(true);
  EXPECT_TRUE(e->IsIncomplete());
  e->SetChanged(true, false);
  e->SetNew(true);
  EXPECT_TRUE(e->HasChanged() && e->IsNew());
  e->ClearEditedFlags();
  EXPECT_FALSE(e->HasChanged() || e->IsNew());
  // A default value is given to new nodes and to nodes after the attribute is added.
  tcAttribute* fixed = f.el->AddAttribute(L"kind", ATTR_CDATA, ATTRDEF_FIXED);
  // Set before the node is allocated, since the node takes the default when it is made.
  fixed->SetDefault(L"colour");
  tcNode* n = f.doc.AllocateElement(f.el);
  EXPECT_EQ(n->GetAttributeS(fixed), L"colour");
  tcAttribute* later = f.el->AddAttribute(L"later", ATTR_CDATA, ATTRDEF_VALUE);
  later->SetDefault(L"v");
  // The node existed before this attribute, so it gets the default only through this call, which
  // must follow SetDefault.
  n->AttributeAdded(later);
  EXPECT_EQ(n->GetAttributeS(later), L"v");
  // Takes the ID, not the pointer, and drops the value from this node.
  n->AttributeDeleted(later->GetID());
  EXPECT_FALSE(n->HasAttribute(later));
  tDeleteNode(n);
}
