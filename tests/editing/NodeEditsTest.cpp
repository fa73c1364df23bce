// The entry tree's node commands without windows: names, the add items'
// field list and menu layout, adding, the four deletes, and node tags with
// the tagged moves.
#include <algorithm>
#include <map>
#include <memory>

#include "TreeDocs.h"
#include "common/FieldList.h"
#include "common/PreferenceStore.h"
#include "fendcore/props/Properties.h"
#include "editing/HeldNode.h"
#include "editing/NodeEdits.h"
#include "editing/NodeMoves.h"
#include "support/FreedNodes.h"
#include "import/ImportTestSupport.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/Users.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"

namespace {

// Records soft assertions instead of reporting them.
class tcCountingAsserts : public tcAssertHandler {
 public:
  // Keeping only the expression lets a test count the assertions it provokes on purpose instead of
  // failing on them.
  void HandleAssert(const char*, int, const char* expr, const wchar_t*) override { exprs.push_back(expr); }
  std::vector<std::string> exprs;
};

// The tree as the commands see it: what they asked for.
class tcRecordingTree : public tiNodeTreeView {
 public:
  // Refuses a null node, so a command that has nothing to select gets false.
  bool SelectNode(tcNode* node) override {
    selected = node;
    return node != nullptr;
  }
  bool EnsureNodeVisible(tcNode*) override { return true; }
  // The recorded pointers may belong to nodes that are freed afterwards, so tests may compare them
  // but must not follow them.
  void DeleteNodeItem(tcNode* node) override { deleted.push_back(node); }
  void RefreshNodeItem(tcNode* node) override { refreshed.push_back(node); }
  void RebuildChildrenOf(tcNode* node) override { rebuilt.push_back(node); }
  void RefreshAutoNumberedItems(tcNode*) override {}
  tcNode* selected = nullptr;
  std::vector<tcNode*> deleted, refreshed, rebuilt;
};

class NodeEditsTest : public TreeFixture {
 protected:
  void SetUp() override {
    TreeFixture::SetUp();
    old = tcErrorHandlers::GetAssertHandler();
    tcErrorHandlers::RegisterAssertHandler(&asserts);
    oldPrefs = tPreferenceStore();
    tSetPreferenceStore(&prefs);
  }
  void TearDown() override {
    tcErrorHandlers::RegisterAssertHandler(old);
    tSetPreferenceStore(oldPrefs);
    TreeFixture::TearDown();
  }
  // The children of kinds 't' text, 'c' CDATA, 'e' error node, 'x' an Example with the
  // text, 'i' an Example holding an error node, added last to parent.
  std::vector<tcNode*> AddKids(tcNode* parent, const std::vector<std::pair<char, std::wstring>>& kids) {
    std::vector<tcNode*> made;
    for (const auto& k : kids) {
      tcNode* n = nullptr;
      if (k.first == 't') {
        n = doc.AllocateTextNodeWithValue(k.second);
        parent->AddChildLast(n);
      } else if (k.first == 'c') {
        n = doc.AllocateTextNodeWithID(NODE_CDATA, 0, std::wstring(k.second));
        parent->AddChildLast(n);
      } else if (k.first == 'e') {
        n = doc.AllocateTextNodeWithID(NODE_ERROR, 0, std::wstring(k.second), PARSEERROR_BAD_TAG);
        parent->AddChildLast(n);
      } else {
        n = Add(parent, example, k.first == 'x' ? k.second : L"");
        if (k.first == 'i')
          n->AddChildLast(doc.AllocateTextNodeWithID(NODE_ERROR, 0, std::wstring(k.second), PARSEERROR_BAD_TAG));
      }
      made.push_back(n);
    }
    return made;
  }
  // The children as "'text'", "!error", "X:text" or "X!error", each with '='
  // first where it is a node of kept.
  static std::vector<std::wstring> Shown(const tcNode* parent, const tcNodeSet& kept) {
    std::vector<std::wstring> out;
    for (const tcNode* n : parent->GetChildren()) {
      const std::wstring same = kept.NodeInSet(n) ? L"=" : L"";
      if (n->IsClass(NODE_TEXTNODE))
        out.push_back(same + L"'" + static_cast<const tcText*>(n)->GetTextW() + L"'");
      else if (n->IsClass(NODE_CDATA))
        out.push_back(same + L"[" + static_cast<const tcText*>(n)->GetTextW() + L"]");
      else if (n->IsClass(NODE_ERROR))
        out.push_back(same + L"!" + static_cast<const tcText*>(n)->GetTextW());
      else if (n->GetNumChildren() == 1 && n->GetChild(0)->IsClass(NODE_ERROR))
        out.push_back(same + L"X!" + static_cast<const tcText*>(n->GetChild(0))->GetTextW());
      else
        out.push_back(same + L"X:" + n->GetText());
    }
    return out;
  }
  // What a save and reopen of parent's children give is what the tree
  // shows: the same XML, and the same rows, no two texts side by side,
  // but that an error node left as it was beside a text reads back as a
  // part of that text.
  void ExpectReopensAlike(tcNode* parent) {
    std::wstring saved;
    for (const tcNode* n : parent->GetChildren()) saved += n->GenerateXML(true, true, false);
    tcNode* reopened = Add(tGetNodeEntry(parent), sense);
    reopened->ParseXML(saved, &doc);
    EXPECT_EQ(parent->GenerateXMLChildren(false), reopened->GenerateXMLChildren(false));
    const auto kinds = [](const tcNode* n) {
      std::string k;
      for (const tcNode* c : n->GetChildren())
        k += c->IsElementNode() ? 'x' : c->IsClass(NODE_CDATA) ? 'c' : c->IsClass(NODE_ERROR) ? 'e' : 't';
      return k;
    };
    const auto rows = [](std::string k) {
      std::string out;
      for (char c : k) {
        const bool text = c == 't' || c == 'e';
        if (!(text && !out.empty() && out.back() == 't')) out += text ? 't' : c;
      }
      return out;
    };
    const std::string shown = kinds(parent);
    EXPECT_EQ(shown.find("tt"), std::string::npos) << "texts left apart: " << shown;
    EXPECT_EQ(rows(shown), rows(kinds(reopened))) << "the shape changes on reopen: " << shown;
    doc.DeleteTree(reopened);
  }
  std::vector<std::wstring> Names(const tcNode* n) const {
    std::vector<std::wstring> out;
    for (const tcNode* c : n->GetChildren()) out.push_back(c->GetElement() ? c->GetElementName() : c->GetText());
    return out;
  }
  tcAssertHandler* old = nullptr;
  tcProperties prefs;
  tcProperties* oldPrefs = nullptr;
  tcCountingAsserts asserts;
  tcRecordingTree tree;
};

TEST_F(NodeEditsTest, CommandNames) {
  // The values sit at both edges of each range. Adding an element covers 10010 to 10265, which is
  // 256 commands, the same number at which the add menu stops.
  const std::pair<int, const char*> cases[] = {
      {10010, "Node_AddElement"}, {10265, "Node_AddElement"}, {10006, "?"},         {10266, "?"},
      {10287, "Custom"},          {10799, "Custom"},          {10800, "Ref_Edit"},  {10002, "Node_Delete"},
      {9999, "?"},                {10803, "?"},               {10801, "TE_MakeSense"}};
  for (const auto& c : cases) EXPECT_STREQ(tGetEditCommandName(c.first), c.second) << c.first;
}

TEST_F(NodeEditsTest, AddMenuOverflowLettersAndSeparators) {
  // 1080 high, items 20 high: 40 per submenu, the first 27 in the menu.
  std::vector<tsAddMenuSlot> slots = tPlanAddMenu(std::vector<int>(100, 2), 1080, 20, true);
  ASSERT_EQ(slots.size(), 100u);
  EXPECT_EQ(slots[26].level, 0);
  // Only the first item of a submenu carries this mark. Items 27 to 66 are the 40 of the first
  // submenu, so the next one begins at 67.
  EXPECT_TRUE(slots[27].newSubmenuBefore);
  EXPECT_EQ(slots[27].level, 1);
  EXPECT_EQ(slots[66].level, 1);
  EXPECT_TRUE(slots[67].newSubmenuBefore);
  EXPECT_EQ(slots[67].level, 2);
  EXPECT_EQ(slots[0].prefix, L"&1 ");
  EXPECT_EQ(slots[8].prefix, L"&9 ");
  // Digits serve the first nine items and letters follow: index 9 is A, and index 26 is 17 letters
  // further, R.
  EXPECT_EQ(slots[9].prefix, L"&A ");
  EXPECT_EQ(slots[26].prefix, L"&R ");
  EXPECT_EQ(slots[27].prefix, L"") << "no letters in the overflow submenus";
  // A small quotient still keeps 14 items in the menu; a height of 0 or
  // less (GTK's answer) never divides by zero.
  for (int height : {60, 0, -1}) {
    // Height 60 is paired with a screen of 400, which would leave room for only a few items, so
    // the minimum of 14 decides. The heights 0 and -1 keep the usual 1080.
    slots = tPlanAddMenu(std::vector<int>(30, 2), height == 60 ? 400 : 1080, height, false);
    EXPECT_FALSE(slots[13].newSubmenuBefore) << height;
    EXPECT_EQ(slots[13].level, 0) << height;
  }
  // With 14 items kept in the menu, index 14 is the first to move to a submenu.
  EXPECT_TRUE(tPlanAddMenu(std::vector<int>(30, 2), 400, 60, false)[14].newSubmenuBefore);
  EXPECT_EQ(tPlanAddMenu(std::vector<int>(30, 2), 1080, 20, false)[9].prefix, L"") << "letters are a preference";
  // 300 fields make 256 items.
  EXPECT_EQ(tPlanAddMenu(std::vector<int>(300, 2), 1080, 20, false).size(), 256u);
  // Chains after direct children: one separator, then the chain image.
  slots = tPlanAddMenu({2, 2, 3, 4}, 1080, 20, false);
  // The numbers are field list lengths, counted with the element the menu belongs to: 2 is a
  // direct child, 3 and more are chains.
  EXPECT_FALSE(slots[1].separatorBefore || slots[1].multi);
  EXPECT_TRUE(slots[2].separatorBefore && slots[2].multi);
  EXPECT_TRUE(!slots[3].separatorBefore && slots[3].multi);
  slots = tPlanAddMenu({3, 4}, 1080, 20, false);
  // The separator and the chain image set chains apart from direct children, so with no direct
  // child in the list neither is used.
  EXPECT_FALSE(slots[0].multi || slots[1].multi || slots[1].separatorBefore) << "only chains: no separator";
}

TEST_F(NodeEditsTest, FieldListDepthAndOrder) {
  // A chain of 120 element types below the sense.
  tcElement* up = sense;
  std::vector<tcElement*> chain;
  // 120 levels are more than the largest depth allowed, so the cap of 100 can be seen in the
  // result.
  for (int i = 0; i < 120; ++i) {
    tcElement* e = doc.GetDTD()->AddElement(L"C" + std::to_wstring(i));
    up->AddChildElement(e);
    chain.push_back(e);
    up = e;
  }
  // A list's length includes the element it starts from, so a depth of n gives a list of n + 1
  // entries: 2 for depth 1 and 101 for depth 100. The list is built anew at each call and so
  // follows the preference set just before.
  auto longest = [&] {
    size_t n = 0;
    for (const tcFieldsList& f : tAddElementFields(&doc, sense)) n = std::max(n, f.aFields.size());
    return n;
  };
  prefs.SetString(L"/TreeView", L"MaxDepth", L"0");
  EXPECT_EQ(longest(), 2u) << "MaxDepth 0 counts as 1: direct children only";
  prefs.SetString(L"/TreeView", L"MaxDepth", L"250");
  EXPECT_EQ(longest(), 101u) << "MaxDepth 250 counts as 100";
  prefs.SetString(L"/TreeView", L"MaxDepth", L"3");
  std::vector<tcFieldsList> fields = tAddElementFields(&doc, sense);
  std::vector<std::wstring> names;
  for (const tcFieldsList& f : fields) names.push_back(tAddFieldName(f));
  // Depth 3 allows up to three names after the sense, as in "Sense+C0+C1". The sense may contain
  // itself, which would go on without end, so no chain has it twice.
  const std::vector<std::wstring> expected = {L"Example", L"Sense", L"C0", L"Sense+Example", L"Sense+C0",
                                              L"Sense+C0+C1", L"C0+C1", L"C0+C1+C2"};
  EXPECT_EQ(names, expected) << "direct children first, chains after, the sense once as its own child";
  EXPECT_TRUE(tAddElementFields(&doc, example).empty());
  // The exclusion preset keeps a deeper excluded element out.
  doc.GetDictionary()->SetAttributeSByID(1, L"Preset title");
  // The preset is picked by the dictionary's title set above. "Nothing" names no element and has
  // no effect on the others.
  tFieldExclusionPresets().push_back({L"Preset title", {L"C1", L"Nothing"}});
  names.clear();
  for (const tcFieldsList& f : tAddElementFields(&doc, sense)) names.push_back(tAddFieldName(f));
  // The preset list is shared by all tests, so it is emptied as soon as the names are collected.
  tFieldExclusionPresets().clear();
  EXPECT_EQ(std::count(names.begin(), names.end(), L"C0+C1"), 0);
  // C0 is not excluded itself and stays as a direct child, though the chain through it to C1 is
  // gone.
  EXPECT_EQ(std::count(names.begin(), names.end(), L"C0"), 1);
}

TEST_F(NodeEditsTest, AddingTextAndElements) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense);
  tcNode* text = tNodeCmdAddText(&tree, &doc, s);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(s->GetChild(0), text);
  EXPECT_TRUE(text->IsClass(NODE_TEXTNODE));
  EXPECT_EQ(tree.selected, text);
  // Add or edit: the lone text child takes the value; unattended, the start
  // value stays.
  services->messages->textAnswer.reset(new std::wstring(L"a dog"));
  EXPECT_EQ(tNodeCmdAddOrEditText(&tree, &doc, s), text);
  EXPECT_EQ(s->GetText(), L"a dog");
  // A line mark or carriage return the text holds as a character stays
  // beside the words changed.
  static_cast<tcText*>(text)->SetText(L"Press \u21B5 now\r%nthen");
  services->messages->textAnswer.reset(new std::wstring(L"Press \u21B5 later\u21B5then"));
  EXPECT_EQ(tNodeCmdAddOrEditText(&tree, &doc, s), text);
  EXPECT_EQ(static_cast<tcText*>(text)->GetTextW(), L"Press \u21B5 later\r%nthen");
  tcNode* ex = Add(s, example);
  tcNode* after = tNodeCmdInsertTextAfter(&tree, &doc, ex);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(s->GetLastChild(), after) << "after the last child is the end";
  EXPECT_EQ(tNodeCmdInsertTextAfter(&tree, &doc, s), nullptr) << "the entry takes no text";
  // An element with a required child comes with it.
  const std::vector<tcFieldsList> fields = tAddElementFields(&doc, lemma);
  int groupIndex = -1;
  for (size_t i = 0; i < fields.size(); ++i)
    if (tAddFieldName(fields[i]) == L"Group") groupIndex = static_cast<int>(i);
  ASSERT_GE(groupIndex, 0);
  tcNode* g = tNodeCmdAddElement(&tree, &doc, e, groupIndex);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetParent(), e);
  EXPECT_EQ(Names(g), std::vector<std::wstring>{L"Required"});
  EXPECT_TRUE(e->HasChanged());
  // An index beyond the list changes nothing.
  const int before = e->GetNumChildren();
  EXPECT_EQ(tNodeCmdAddElement(&tree, &doc, e, 300), nullptr);
  EXPECT_EQ(e->GetNumChildren(), before);
  EXPECT_EQ(asserts.exprs.size(), 1u);
  // A refused entry takes nothing.
  controller->answer = false;
  EXPECT_EQ(tNodeCmdAddText(&tree, &doc, s), nullptr);
  EXPECT_EQ(tNodeCmdAddElement(&tree, &doc, e, groupIndex), nullptr);
  EXPECT_EQ(e->GetNumChildren(), before);
}

// The document's "Always add new child elements after existing child
// elements" puts a field added to an element that takes text after all its
// children, text among them; off, it goes where the structure's order puts it.
TEST_F(NodeEditsTest, AlwaysAddLastPutsAnAddedFieldAfterTheText) {
  ASSERT_NE(doc.GetProperties(), nullptr);
  for (const bool last : {false, true}) {
    SCOPED_TRACE(last ? "add last" : "structure's order");
    doc.GetProperties()->SetBool(L"TreeView", L"AlwaysAddLast", last);
    tcEntry* e = AddEntry(last ? L"cat" : L"dog");
    tcNode* s = Add(e, sense);
    // A sense within, which the structure orders after an example, and text.
    tcNode* inner = Add(s, sense);
    AddKids(s, {{'t', L"words"}});
    const std::vector<tcFieldsList> fields = tAddElementFields(&doc, s->GetElement());
    int exampleIndex = -1;
    for (size_t i = 0; i < fields.size(); ++i)
      if (tAddFieldName(fields[i]) == L"Example") exampleIndex = static_cast<int>(i);
    ASSERT_GE(exampleIndex, 0);
    tcNode* added = tNodeCmdAddElement(&tree, &doc, s, exampleIndex);
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(s->GetNumChildren(), 3);
    if (last)
      EXPECT_EQ(s->GetLastChild(), added);
    else
      EXPECT_EQ(s->GetChild(0), added) << "before the sense within";
    EXPECT_EQ(inner->GetParent(), s);
  }
}

// Adding text asks for itself, whoever calls it (the tree's menu, the
// registry for a script or a shortcut, a test): a type that takes no text,
// a user who may not edit entries and a node holding a field he may not
// edit are refused with the reason he is told, the tree as it was.
TEST_F(NodeEditsTest, AddingTextIsRefusedWithItsReasonOnEveryRoute) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* g = Add(e, group);
  tcNode* locked = Add(e, sense);
  locked->SetAttributeS(note, L"kept");
  tcNode* plain = Add(e, sense);
  tcUserManager* users = AddEditorReaderAndLimited();
  ASSERT_NE(users, nullptr);
  const struct {
    const wchar_t* user;
    tcNode* node;
    std::wstring says;  // "" added; else a text the refusal holds
  } cases[] = {
      {L"editor", plain, L""},
      {L"editor", g, L"No text was added: Group takes no text."},
      {L"editor", e, L"takes no text"},
      {L"reader", plain, L"No text was added: your user account may not edit entries."},
      {L"limited", locked, L"Sense/Note"},
      {L"limited", plain, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << tToUTF8(c.user) << " on " << tToUTF8(c.node->GetElementName()));
    users->Logoff();
    ASSERT_TRUE(users->Logon(c.user, L"pw"));
    const int before = c.node->GetNumChildren();
    const size_t warnings = kwVisibleWarningCount();
    std::wstring refusal = L"stale";
    tcNode* text = tNodeCmdAddText(&tree, &doc, c.node, &refusal);
    // The registry's word for a run it refuses is the same.
    EXPECT_EQ(refusal, tNodeCommandRightsRefusal(&doc, c.node, Node_AddText));
    EXPECT_EQ(refusal, tNodeCommandRightsRefusal(&doc, c.node, Node_AddOrEditTextDlg));
    if (c.says.empty()) {
      EXPECT_EQ(L"", refusal);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(c.node->GetLastChild(), text);
      c.node->RemoveChild(text);
      tDeleteNode(text);
      continue;
    }
    EXPECT_EQ(text, nullptr);
    EXPECT_NE(std::wstring::npos, refusal.find(c.says)) << tToUTF8(refusal);
    EXPECT_EQ(before, c.node->GetNumChildren()) << "the tree changed";
    ASSERT_EQ(warnings + 1, kwVisibleWarningCount()) << "the user is not told";
    EXPECT_EQ(kwVisibleWarnings(warnings).back(), refusal);
    EXPECT_EQ(tNodeCmdAddOrEditText(&tree, &doc, c.node), nullptr);
    EXPECT_EQ(before, c.node->GetNumChildren());
  }
  users->Logoff();
  users->SetEnabled(false);
}

TEST_F(NodeEditsTest, DeleteAsksOnlyForNodesWithContent) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* empty = Add(e, sense);
  tcNode* valued = Add(e, sense);
  valued->SetAttributeS(gloss, L"hound");
  // The answer is set to no before the empty sense is deleted, so that deletion could not succeed
  // if it asked.
  services->messages->dontShowAgainAnswer = wxNO;
  EXPECT_TRUE(tNodeCmdDelete(&tree, &doc, empty));
  EXPECT_TRUE(Asked().empty()) << "an empty element goes without a question";
  EXPECT_EQ(tree.deleted, std::vector<tcNode*>{empty});
  EXPECT_FALSE(tNodeCmdDelete(&tree, &doc, valued)) << "the answer was no";
  EXPECT_EQ(Asked().size(), 1u);
  EXPECT_EQ(services->messages->dontShowAgainKeys.back(), L"/UserInterface/TreeView/DontShowNodeDeleteWarning");
  // The empty sense is gone and the valued one is still there, since the answer was no.
  EXPECT_EQ(e->GetNumChildren(), 1);
  services->messages->dontShowAgainAnswer = wxYES;
  EXPECT_TRUE(tNodeCmdDelete(&tree, &doc, valued));
  EXPECT_EQ(e->GetNumChildren(), 0);
  EXPECT_FALSE(tNodeCmdDelete(&tree, &doc, e)) << "entries are not deleted here";
}

TEST_F(NodeEditsTest, DeletingAReferencedSense) {
  tcEntry* target = AddEntry(L"fox");
  tcNode* s1 = Add(target, sense);
  tcNode* s2 = Add(target, sense);
  tcEntry* a = AddEntry(L"a");
  tcReferences* onlyS1 = static_cast<tcReferences*>(Add(a, refs));
  // The references name the entry and the sense by ID, not by pointer, so deleting the sense has
  // to seek out the entries that refer to it.
  onlyS1->AddRefSense(target->GetID(), s1->GetID(), 0);
  tcEntry* b = AddEntry(L"b");
  tcReferences* both = static_cast<tcReferences*>(Add(b, refs));
  both->AddRefSense(target->GetID(), s1->GetID(), 0);
  both->AddRefSense(target->GetID(), s2->GetID(), 0);
  // One referring entry refused: nothing changes.
  services->messages->answer = wxYES;
  // Grants everything except one chosen node. With refused back at null, each real node passes and
  // the base class decides.
  struct Refuser : tcRecordingController {
    using tcRecordingController::tcRecordingController;
    bool RequestModify(tcNode* node, teChangedStatus& changed, int flag, void* w, void* x) override {
      return node != refused && tcRecordingController::RequestModify(node, changed, flag, w, x);
    }
    tcNode* refused = nullptr;
  };
  Refuser* refuser = new Refuser(&doc);
  refuser->SetIO(&io);
  refuser->refused = b;
  // Permission for all referring entries is needed before the first change. Entry b is refused, so
  // the sense stays, and so does the reference in a, which could have been changed.
  EXPECT_FALSE(tNodeCmdDelete(&tree, &doc, s1));
  ASSERT_FALSE(services->messages->shown.empty());
  EXPECT_EQ(services->messages->shown.back().text, L"Could not check out or modify all required entries.");
  EXPECT_EQ(target->GetNumChildren(), 2);
  EXPECT_TRUE(onlyS1->HasRefSense(target->GetID(), s1->GetID()));
  // All granted: one question (the referrers'), the sense leaves both.
  refuser->refused = nullptr;
  // Emptied so that the count below covers only the second attempt.
  services->messages->asked.clear();
  EXPECT_TRUE(tNodeCmdDelete(&tree, &doc, s1));
  EXPECT_EQ(Asked().size(), 1u);
  EXPECT_EQ(onlyS1->GetNumRefEntries(), 0) << "the referrer's last sense of the entry takes the entry along";
  // Entry b also refers to the second sense, so one reference is left and its link to the entry
  // stays.
  EXPECT_EQ(both->GetNumRefSenses(target->GetID()), 1);
  EXPECT_TRUE(a->HasChanged() && b->HasChanged());
  // The fixture's controller has to become the gate again before the refuser is deleted; otherwise
  // the document would be left with a gate that no longer exists.
  doc.SetModifyGate(controller);
  delete refuser;
}

TEST_F(NodeEditsTest, DeleteThisOnlyKeepsTheChildren) {
  tcEntry* e = AddEntry(L"dog");
  Add(e, sense, L"before");
  tcNode* s = Add(e, sense);
  tcNode* c1 = Add(s, example, L"1");
  tcNode* c2 = Add(s, sense);
  tcNode* c3 = Add(s, example, L"3");
  Add(e, sense, L"after");
  tApp()->SetNoUserInteraction(true);
  EXPECT_FALSE(tNodeCmdDeleteThisOnly(&tree, &doc, s)) << "unattended it needs a yes it cannot get";
  EXPECT_EQ(e->GetNumChildren(), 3);
  tApp()->SetNoUserInteraction(false);
  services->messages->dontShowAgainAnswer = wxYES;
  // The set drops nodes that are reported deleted, so c2 still being in it shows that it was moved
  // and not removed and added again.
  tcNodeSet watch;
  watch.AddNode(c2);
  EXPECT_TRUE(tNodeCmdDeleteThisOnly(&tree, &doc, s));
  // The sense gives its place to its three children: three children of the entry less one, plus
  // three, makes five, with "before" and "after" still at the ends.
  ASSERT_EQ(e->GetNumChildren(), 5);
  EXPECT_EQ(e->GetChild(1), c1);
  EXPECT_EQ(e->GetChild(2), c2);
  EXPECT_EQ(e->GetChild(3), c3);
  EXPECT_TRUE(watch.NodeInSet(c2)) << "moved children are not reported deleted";
  // The deleted node can no longer be selected, so the selection goes to the first child that took
  // its place.
  EXPECT_EQ(tree.selected, c1);
}

TEST_F(NodeEditsTest, DeleteTextChild) {
  tApp()->SetNoUserInteraction(true);
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense, L"text");
  // Unlike deleting only the node itself, this command goes ahead without a user to answer.
  EXPECT_TRUE(tNodeCmdDeleteChild(&tree, &doc, s, Node_DeleteTextChild));
  EXPECT_TRUE(Asked().empty()) << "unattended: no question";
  EXPECT_EQ(s->GetNumChildren(), 0);
  EXPECT_EQ(tree.refreshed, std::vector<tcNode*>{s});
  // The text is gone after the first call, so a second one finds nothing to delete and says so.
  EXPECT_FALSE(tNodeCmdDeleteChild(&tree, &doc, s, Node_DeleteTextChild));
}

TEST_F(NodeEditsTest, TagsAndTaggedMoves) {
  tcEntry* e = AddEntry(L"dog");
  std::vector<tcNode*> s;
  for (int i = 0; i < 5; ++i) s.push_back(Add(e, sense, std::to_wstring(i)));
  tcNodeTagSet tags;
  // Tags run from the first sibling up to and including the given node; the other command runs
  // from the node to the last sibling.
  EXPECT_EQ(tags.TagToHere(s[2]), (std::vector<tcNode*>{s[0], s[1], s[2]}));
  tags.Clear();
  EXPECT_EQ(tags.TagToEndOfRow(s[2]), (std::vector<tcNode*>{s[2], s[3], s[4]}));
  tags.Clear();
  tags.Tag(s[1]);
  tags.Tag(s[0]);
  // The node is tagged already, so it keeps its first place; only untagging and tagging again
  // sends it to the end.
  tags.Tag(s[1]);
  EXPECT_EQ(tags.Nodes(), (std::vector<tcNode*>{s[1], s[0]})) << "tagging twice keeps one entry";
  tags.Untag(s[1]);
  tags.Tag(s[1]);
  EXPECT_EQ(tags.Nodes(), (std::vector<tcNode*>{s[0], s[1]})) << "tagged again: at the end";
  // Move after the fourth, in tagging order.
  EXPECT_EQ(tags.MoveTagged(&doc, s[3], false), 2);
  // From 0 1 2 3 4, the tagged 0 and 1 are taken out and put behind 3 in the order of their tags,
  // which gives 2 3 0 1 4.
  EXPECT_EQ(e->GetChildren(), (std::vector<tcNode*>{s[2], s[3], s[0], s[1], s[4]}));
  // A tagged node that went before the move is left out; the target's own
  // ancestors stay where they are.
  tcNode* inner = Add(s[4], sense, L"inner");
  tags.Clear();
  tags.Tag(s[2]);
  tags.Tag(s[4]);
  tcNode* gone = s[2];
  // Taking the node out of the document comes first, as that is what lets the tags forget it
  // before its memory is freed.
  doc.DeleteTreeFromDoc(gone);
  doc.DeleteTreeFromMem(gone);
  // Nothing is left to move: s[2] is gone, and s[4] holds the target, so putting it behind inner
  // would place it inside itself.
  EXPECT_EQ(tags.MoveTagged(&doc, inner, false), 0);
  EXPECT_EQ(inner->GetParent(), s[4]);
  // Nodes from another entry mark that entry changed; a refused target
  // entry moves nothing.
  tcEntry* other = AddEntry(L"cat");
  tcNode* visitor = Add(other, sense, L"v");
  // Adding the visitor may have marked the entry changed, so the flag is cleared to make sure that
  // the move is what sets it.
  other->ClearEditedFlags();
  tags.Clear();
  tags.Tag(visitor);
  // With true the tagged nodes become children of the target; with false, as above, they go behind
  // it as siblings.
  EXPECT_EQ(tags.MoveTagged(&doc, s[0], true), 1);
  EXPECT_EQ(visitor->GetParent(), s[0]);
  EXPECT_TRUE(other->HasChanged());
  struct tsRefuseAll : tiModifyGate {
    bool RequestModifyEntry(tcNode*, bool, void*) override { return false; }
  } refuseAll;
  doc.SetModifyGate(&refuseAll);
  // The visitor is still tagged after its first move, so it is the refusal that makes the count 0,
  // and it stays under s[0].
  EXPECT_EQ(tags.MoveTagged(&doc, s[1], true), 0);
  EXPECT_EQ(visitor->GetParent(), s[0]);
}

}  // namespace

// Tagged nodes moved join the texts they bring side by side, where they
// were and where they went, as a move of one node does: the first text
// stays the node it was, a tagged text joined to another goes, untagged
// (overwritten as it is freed, so that a read of it fails here as in the
// sanitizer's build).
TEST_F(NodeEditsTest, TaggedNodesMovedJoinTheTextsTheyBringTogether) {
  const tsOverwriteFreedNodes overwritten;
  const struct {
    const char* what;
    std::vector<std::pair<char, std::wstring>> from, into;
    std::vector<int> tagged;  // children of from
    int target;               // child of into the nodes go after; -1: under into
    std::vector<std::wstring> fromAfter, intoAfter;
  } cases[] = {
      {"an element from between two texts", {{'t', L"a"}, {'x', L"1"}, {'t', L"b"}}, {{'t', L"y"}}, {1}, -1,
       {L"='ab'"}, {L"='y'", L"=X:1"}},
      {"a text after a text", {{'x', L"1"}, {'t', L"x"}}, {{'t', L"y"}, {'x', L"2"}}, {1}, 0, {L"=X:1"},
       {L"='yx'", L"=X:2"}},
      {"a text, then an element from between texts",
       {{'t', L"a"}, {'x', L"1"}, {'t', L"b"}, {'x', L"3"}, {'t', L"x"}}, {{'x', L"2"}, {'t', L"y"}}, {4, 1}, -1,
       {L"='ab'", L"=X:3"}, {L"=X:2", L"='yx'", L"=X:1"}},
      {"an error node beside the place stays", {{'x', L"1"}, {'t', L"x"}}, {{'e', L"<u"}, {'x', L"2"}}, {1}, 1,
       {L"=X:1"}, {L"=!<u", L"=X:2", L"='x'"}},
      {"a text after an error node", {{'x', L"1"}, {'t', L"x"}}, {{'e', L"<u"}, {'x', L"2"}}, {1}, 0, {L"=X:1"},
       {L"'<ux'", L"=X:2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tcEntry* e = AddEntry(L"e");
    tcNode* from = Add(e, sense);
    tcNode* into = Add(e, sense);
    const std::vector<tcNode*> fromKids = AddKids(from, c.from);
    const std::vector<tcNode*> intoKids = AddKids(into, c.into);
    tcNodeSet kept;
    for (const std::vector<tcNode*>* kids : {&fromKids, &intoKids})
      for (tcNode* n : *kids) kept.AddNode(n);
    tcNodeTagSet tags;
    for (int i : c.tagged) tags.Tag(fromKids.at(i));
    tcNode* target = c.target < 0 ? into : intoKids.at(c.target);
    EXPECT_EQ(tags.MoveTagged(&doc, target, c.target < 0), static_cast<int>(c.tagged.size()));
    EXPECT_EQ(c.fromAfter, Shown(from, kept));
    EXPECT_EQ(c.intoAfter, Shown(into, kept));
    std::vector<tcNode*> stillTagged;
    for (int i : c.tagged)
      if (kept.NodeInSet(fromKids.at(i))) stillTagged.push_back(fromKids.at(i));
    EXPECT_EQ(stillTagged, tags.Nodes());
    ExpectReopensAlike(from);
    ExpectReopensAlike(into);
  }
}

// A TBX termbase's term line is its "Term" field and writes no text of its
// own: a stray text of a concept (from a native file of before) is not
// wrapped into one, whoever asks; a type that takes text still may be its
// parent, and an element needs no such check.
TEST_F(NodeEditsTest, ATermLineIsNoParentForText) {
  tsTBXTermbase t;
  ASSERT_TRUE(t.ok) << t.run.ErrorText();
  tcEntry* concept = t.Concept();
  tcNode* de = t.Line(L"de");
  tcNode* note = concept->GetChild(0);
  ASSERT_NE(de, nullptr);
  ASSERT_EQ(note->GetElementName(), L"note");
  tcNode* stray = t.doc.AllocateTextNodeWithValue(L"typed here");
  concept->AddChildLast(stray);
  tcElement* tig = de->GetChild(0)->GetElement();
  const struct {
    tcNode* node;
    const tcElement* parent;
    bool superuser;
    std::wstring says;
  } cases[] = {
      {stray, de->GetElement(), false, L"The node action was not carried out: de takes no text."},
      {stray, de->GetElement(), true, L"The node action was not carried out: de takes no text."},
      {stray, note->GetElement(), false, L""},
      {stray, tig, false, L"The node action was not carried out: tig takes no text."},
      {stray, tig, true, L""},
      {de->GetChild(0), de->GetElement(), false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << tToUTF8(c.parent->GetName()) << (c.superuser ? " as superuser" : ""));
    tsSuperuserSettings::bAllowAddChildWithNoChildRelation = c.superuser;
    EXPECT_EQ(c.says, tInsertParentRefusal(&t.doc, c.node, c.parent));
  }
  tsSuperuserSettings::bAllowAddChildWithNoChildRelation = false;
}

namespace {

// Deleting an error node between two others directly in a section parses
// the two error nodes that meet again, not the section's entries: they stay the same
// nodes, neither new nor changed, under their IDs and with their homonym
// numbers, and none is loaded for it (a load asked for now would be
// refused).
TEST_F(NodeEditsTest, ADeleteBesideAnErrorNodeInASectionLeavesItsEntriesAlone) {
  tcEntry* first = AddEntry(L"dog");
  tcEntry* second = AddEntry(L"dog");
  first->SetHomNum(1);
  second->SetHomNum(2);
  tcNodeSet entries;
  for (tcEntry* e : {first, second}) {
    e->SetNew(false);
    e->SetChanged(false, false);
    entries.AddNode(e);
  }
  const uint32_t ids[] = {first->GetID(), second->GetID()};
  tcNode* broken = doc.AllocateTextNodeWithID(NODE_ERROR, 0, L"<y", PARSEERROR_BAD_TAG);
  section->AddChildLast(doc.AllocateTextNodeWithID(NODE_ERROR, 0, L"<x", PARSEERROR_BAD_TAG));
  section->AddChildLast(broken);
  section->AddChildLast(doc.AllocateTextNodeWithID(NODE_ERROR, 0, L"<z", PARSEERROR_BAD_TAG));
  services->messages->dontShowAgainAnswer = wxYES;
  services->messages->shown.clear();
  tApp()->SetInRequestLoad(true);
  const bool deleted = tNodeCmdDelete(&tree, &doc, broken);
  tApp()->SetInRequestLoad(false);
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(services->messages->shown.empty()) << tToUTF8(services->messages->shown.front().text);
  ASSERT_EQ(3, section->GetNumChildren());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    tcEntry* e = i ? second : first;
    ASSERT_TRUE(entries.NodeInSet(e)) << "the entry is the same node";
    EXPECT_EQ(e, section->GetChild(i));
    EXPECT_EQ(ids[i], e->GetID());
    EXPECT_FALSE(e->IsNew());
    EXPECT_FALSE(e->HasChanged());
    EXPECT_EQ(i + 1, e->GetHomNum());
  }
  const tcNode* joined = section->GetChild(2);
  ASSERT_TRUE(joined->IsClass(NODE_ERROR)) << "a section takes no text";
  EXPECT_EQ(L"<x<z", static_cast<const tcText*>(joined)->GetTextW()) << "the two error nodes parsed as one";
}

// A delete or a move joins only the nodes it brings side by side: two
// texts join into the first, which stays the node it was (the tree, a tag
// set, another window may hold it), and the second goes through the
// document's delete; an error node met by a text or another error node is
// parsed again with it, as a save and reopen would read them, and a text
// the result then meets joins it. The rest of the parent stays the nodes it
// was: its texts, elements (error nodes inside them as they were), CDATA,
// and its error nodes elsewhere, still shown as errors. A text node moved
// beside another joins it, and the tree selects the parent, not the gone
// node.
TEST_F(NodeEditsTest, ADeleteOrMoveJoinsOnlyTheTextsItBringsTogether) {
  // Children by kind, as AddKids makes them.
  struct tsCase {
    const char* what;
    std::vector<std::pair<char, std::wstring>> children;
    int node;
    int move;  // 0 delete, 1 down, -1 up, 2 delete this only (its children stay)
    std::vector<std::wstring> after;  // as Shown gives them
    bool selectsParent;
  };
  const tsCase cases[] = {
      {"delete between an error node and a text",
       {{'t', L"a"}, {'e', L"<x"}, {'x', L"m"}, {'t', L"b"}}, 2, 0, {L"='a<xb'"}, true},
      {"delete between a text and an error node",
       {{'t', L"a"}, {'x', L"m"}, {'e', L"<x"}, {'t', L"b"}}, 1, 0, {L"'a<xb'"}, true},
      {"delete between two elements' error nodes",
       {{'x', L"1"}, {'e', L"<x"}, {'x', L"2"}, {'e', L"<y"}, {'x', L"3"}}, 2, 0,
       {L"=X:1", L"'<x<y'", L"=X:3"}, true},
      {"error nodes no text meets stay, elements' content too",
       {{'e', L"<x"}, {'x', L"1"}, {'i', L"<in"}, {'e', L"<y"}}, 1, 0, {L"=!<x", L"=X!<in", L"=!<y"}, true},
      {"a text moved beside an error node joins it",
       {{'t', L"a"}, {'x', L"1"}, {'e', L"<x"}, {'x', L"2"}}, 0, 1, {L"=X:1", L"'a<x'", L"=X:2"}, true},
      {"an element moved past an error node leaves it an error node",
       {{'x', L"1"}, {'e', L"<x"}, {'x', L"2"}}, 0, 1, {L"=!<x", L"=X:2", L"=X:1"}, false},
      {"an element moved up past a text and an error node leaves both",
       {{'x', L"1"}, {'t', L"b"}, {'e', L"<x"}, {'x', L"2"}}, 3, -1, {L"=X:1", L"=X:2", L"='b'", L"=!<x"}, false},
      {"delete between two texts joins them", {{'x', L"1"}, {'t', L"a"}, {'x', L"m"}, {'t', L"b"}}, 2, 0,
       {L"=X:1", L"='ab'"}, true},
      {"delete between a text and CDATA leaves both",
       {{'t', L"a"}, {'x', L"m"}, {'c', L"b"}, {'x', L"2"}}, 1, 0, {L"='a'", L"=[b]", L"=X:2"}, true},
      {"delete of CDATA between two texts joins them",
       {{'t', L"a"}, {'c', L"k"}, {'t', L"b"}, {'x', L"1"}}, 1, 0, {L"='ab'", L"=X:1"}, true},
      {"CDATA between texts elsewhere stays between them",
       {{'t', L"a"}, {'c', L"k"}, {'t', L"b"}, {'x', L"m"}, {'t', L"d"}}, 3, 0, {L"='a'", L"=[k]", L"='bd'"}, true},
      {"an element moved from between two texts lets them join",
       {{'t', L"a"}, {'x', L"1"}, {'t', L"b"}, {'x', L"2"}}, 1, 1, {L"='ab'", L"=X:1", L"=X:2"}, false},
      {"a text moved up beside another joins it", {{'t', L"a"}, {'x', L"1"}, {'t', L"b"}}, 2, -1,
       {L"='ab'", L"=X:1"}, true},
      {"an element moved between texts elsewhere leaves them",
       {{'x', L"1"}, {'t', L"a"}, {'x', L"2"}, {'t', L"b"}, {'x', L"3"}}, 0, 1,
       {L"='a'", L"=X:1", L"=X:2", L"='b'", L"=X:3"}, false},
      {"a join leaves a text and an error node elsewhere in the parent",
       {{'t', L"a"}, {'x', L"m"}, {'t', L"b"}, {'x', L"2"}, {'t', L"c"}, {'e', L"<u"}, {'t', L"d"}}, 1, 0,
       {L"='ab'", L"=X:2", L"='c'", L"=!<u", L"='d'"}, true},
      {"delete this only joins its text to the texts beside", {{'t', L"a"}, {'x', L"m"}, {'t', L"b"}}, 1, 2,
       {L"='amb'"}, true},
      {"delete this only of an element holding an error node", {{'x', L"1"}, {'i', L"<in"}, {'t', L"b"}}, 1, 2,
       {L"=X:1", L"'<inb'"}, true},
      {"delete this only beside no text", {{'x', L"1"}, {'x', L"m"}, {'x', L"2"}}, 1, 2, {L"=X:1", L"='m'", L"=X:2"},
       false},
  };
  services->messages->dontShowAgainAnswer = wxYES;
  std::vector<tcNode*> told;
  Evt_NodeModified.AddHandler(&told, [](tcEvent*, void* owner, void*, void* node) {
    static_cast<std::vector<tcNode*>*>(owner)->push_back(static_cast<tcNode*>(node));
  });
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    tcEntry* e = AddEntry(L"e");
    tcNode* s = Add(e, sense);
    const std::vector<tcNode*> made = AddKids(s, c.children);
    tcNodeSet kept;
    // A tag set holds them as another window or a script would.
    tcNodeTagSet tags;
    // And as a window holds its edited node, by its ID.
    std::vector<std::unique_ptr<tcHeldNode>> held;
    std::map<tcNode*, std::wstring> texts;
    for (tcNode* n : made) {
      kept.AddNode(n);
      tags.Tag(n);
      held.push_back(std::make_unique<tcHeldNode>());
      held.back()->Set(n);
      if (n->IsKindOfClass(NODE_TEXTNODE)) texts[n] = static_cast<tcText*>(n)->GetTextW();
    }
    tree.selected = nullptr;
    tree.rebuilt.clear();
    told.clear();
    tcNode* node = made.at(c.node);
    tcNode* text = node->GetFirstChild();
    if (text) kept.AddNode(text);
    ASSERT_TRUE(c.move == 2   ? tNodeCmdDeleteThisOnly(&tree, &doc, node)
                : c.move != 0 ? tNodeCmdMove(&tree, &doc, node, c.move < 0)
                              : tNodeCmdDelete(&tree, &doc, node));
    EXPECT_EQ(c.after, Shown(s, kept));
    if (c.move == 2) EXPECT_EQ(c.selectsParent ? s : text, tree.selected) << "the tree selects a node still there";
    else if (c.move) EXPECT_EQ(c.selectsParent ? s : node, tree.selected) << "the tree selects a node still there";
    // The tag set holds the nodes kept, none gone.
    std::vector<tcNode*> stay;
    for (tcNode* n : made)
      if (kept.NodeInSet(n)) stay.push_back(n);
    EXPECT_EQ(stay, tags.Nodes());
    for (size_t i = 0; i < made.size(); ++i)
      EXPECT_EQ(held[i]->Get(), kept.NodeInSet(made[i]) ? made[i] : nullptr) << i;
    // A text kept that took the text of another is told changed.
    for (const auto& t : texts)
      if (kept.NodeInSet(t.first) && static_cast<tcText*>(t.first)->GetTextW() != t.second)
        EXPECT_NE(std::find(told.begin(), told.end(), t.first), told.end()) << tToUTF8(t.second);
    ExpectReopensAlike(s);
    // The rows of a joined text are rebuilt, not left on nodes gone.
    bool went = c.move == 2 && text && !kept.NodeInSet(text);
    for (tcNode* n : made)
      if (n != node && !kept.NodeInSet(n)) went = true;
    if (c.move % 2 == 0 && went) EXPECT_NE(std::find(tree.rebuilt.begin(), tree.rebuilt.end(), s), tree.rebuilt.end());
  }
  Evt_NodeModified.RemoveHandler(&told);
}

// Deleting the text or CDATA child of a field leaves no two texts apart:
// the child deleted is the first one, with nothing before it.
TEST_F(NodeEditsTest, DeletingTheFirstTextOrCDATAChildLeavesNoTextsApart) {
  services->messages->dontShowAgainAnswer = wxYES;
  const struct {
    int id;
    std::vector<std::pair<char, std::wstring>> children;
    std::vector<std::wstring> after;
  } cases[] = {
      {Node_DeleteCDATAChild, {{'c', L"k"}, {'t', L"a"}}, {L"='a'"}},
      {Node_DeleteCDATAChild, {{'c', L"k"}}, {}},
      {Node_DeleteTextChild, {{'t', L"a"}, {'c', L"k"}, {'t', L"b"}}, {L"=[k]", L"='b'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.children.size());
    tcEntry* e = AddEntry(L"e");
    tcNode* s = Add(e, sense);
    const std::vector<tcNode*> made = AddKids(s, c.children);
    tcNodeSet kept;
    for (tcNode* n : made) kept.AddNode(n);
    ASSERT_TRUE(tNodeCmdDeleteChild(&tree, &doc, s, c.id));
    EXPECT_EQ(c.after, Shown(s, kept));
    ExpectReopensAlike(s);
  }
}

// A node cut and pasted, copied and pasted, or dropped joins only the
// texts it brings side by side, where it went and where it was: a text
// node next to another text joins it, which stays the node it was, error
// nodes left beside each other parse again; the rest of both entries stays
// as it was, the same nodes (which the tree, the attribute pane, other
// windows and tag sets may be holding), error nodes elsewhere and inside
// an element too.
TEST_F(NodeEditsTest, APasteOrDropJoinsOnlyTheTextsItBringsTogether) {
  enum teHow { kPaste, kPasteAfter, kCopy, kDrop };
  struct tsCase {
    const char* what;
    teHow how;
    bool otherEntry;  // into the sense of another entry
    std::vector<std::pair<char, std::wstring>> from, into;
    int text;    // the child of from moved
    int target;  // the child of into pasted after or dropped onto; -1: the sense
    std::vector<std::wstring> fromAfter, intoAfter;  // as Shown gives them
  };
  const tsCase cases[] = {
      {"paste into a sense ending in text", kPaste, false, {{'t', L"x"}, {'i', L"<in"}},
       {{'x', L"1"}, {'t', L"y"}}, 0, -1, {L"=X!<in"}, {L"=X:1", L"='yx'"}},
      {"paste after a text", kPasteAfter, false, {{'x', L"1"}, {'t', L"x"}},
       {{'t', L"y"}, {'x', L"2"}}, 1, 0, {L"=X:1"}, {L"='yx'", L"=X:2"}},
      {"paste into another entry", kPaste, true, {{'t', L"x"}, {'x', L"1"}},
       {{'i', L"<in"}, {'t', L"z"}}, 0, -1, {L"=X:1"}, {L"=X!<in", L"='zx'"}},
      {"paste from between error nodes", kPaste, false, {{'x', L"1"}, {'e', L"<a"}, {'t', L"x"}, {'e', L"<b"}},
       {{'x', L"2"}}, 2, -1, {L"=X:1", L"'<a<b'"}, {L"=X:2", L"='x'"}},
      {"paste of an element cut from between two texts", kPaste, false, {{'t', L"a"}, {'x', L"1"}, {'t', L"b"}},
       {{'x', L"2"}}, 1, -1, {L"='ab'"}, {L"=X:2", L"=X:1"}},
      {"paste beside a text with an error node elsewhere", kPaste, false, {{'t', L"x"}, {'x', L"1"}},
       {{'e', L"<u"}, {'x', L"2"}, {'t', L"y"}}, 0, -1, {L"=X:1"}, {L"=!<u", L"=X:2", L"='yx'"}},
      {"paste of a copy after a text", kCopy, false, {{'x', L"1"}, {'t', L"x"}},
       {{'t', L"y"}, {'x', L"2"}}, 1, 0, {L"=X:1", L"='x'"}, {L"='yx'", L"=X:2"}},
      {"paste of a copy after an error node", kCopy, false, {{'x', L"1"}, {'t', L"x"}},
       {{'e', L"<u"}, {'x', L"2"}}, 1, 0, {L"=X:1", L"='x'"}, {L"'<ux'", L"=X:2"}},
      {"paste after an error node", kPasteAfter, false, {{'x', L"1"}, {'t', L"x"}},
       {{'e', L"<u"}, {'x', L"2"}}, 1, 0, {L"=X:1"}, {L"'<ux'", L"=X:2"}},
      {"drop onto a text", kDrop, false, {{'t', L"x"}, {'x', L"1"}},
       {{'x', L"2"}, {'t', L"y"}, {'i', L"<in"}}, 0, 1, {L"=X:1"}, {L"=X:2", L"='xy'", L"=X!<in"}},
      {"drop into another entry", kDrop, true, {{'x', L"1"}, {'t', L"x"}},
       {{'t', L"z"}}, 1, -1, {L"=X:1"}, {L"='zx'"}},
      {"drop from between error nodes", kDrop, true, {{'e', L"<a"}, {'t', L"x"}, {'e', L"<b"}, {'x', L"1"}},
       {{'x', L"2"}}, 1, -1, {L"'<a<b'", L"=X:1"}, {L"=X:2", L"='x'"}},
      {"drop of an element from between two texts", kDrop, true, {{'t', L"a"}, {'x', L"1"}, {'t', L"b"}},
       {{'x', L"2"}}, 1, -1, {L"='ab'"}, {L"=X:2", L"=X:1"}},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    tcEntry* e = AddEntry(L"e");
    tcNode* head = Add(e, sense, L"head");
    tcNode* from = Add(e, sense);
    tcEntry* other = c.otherEntry ? AddEntry(L"f") : e;
    tcNode* into = Add(other, sense);
    const std::vector<tcNode*> fromKids = AddKids(from, c.from);
    const std::vector<tcNode*> intoKids = AddKids(into, c.into);
    tcNodeSet kept;
    tcNodeTagSet tags;
    for (tcNode* n : {static_cast<tcNode*>(e), static_cast<tcNode*>(other), head, from, into}) kept.AddNode(n);
    for (const std::vector<tcNode*>* kids : {&fromKids, &intoKids})
      for (tcNode* n : *kids) {
        kept.AddNode(n);
        tags.Tag(n);
      }
    tcNode* text = fromKids.at(c.text);
    tcNode* target = c.target < 0 ? into : intoKids.at(c.target);
    tree.selected = nullptr;
    if (c.how == kDrop) {
      ASSERT_TRUE(tNodeDragDrop(&tree, &doc, text, target));
      EXPECT_TRUE(tree.selected && kept.NodeInSet(tree.selected)) << "the tree selects a node still there";
    } else {
      ASSERT_TRUE(c.how == kCopy ? tNodeCmdCopy(&tree, &doc, text) : tNodeCmdCut(&tree, &doc, text));
      ASSERT_TRUE(tNodeCmdPaste(&tree, &doc, target, c.how != kPaste));
    }
    EXPECT_EQ(c.fromAfter, Shown(from, kept));
    EXPECT_EQ(c.intoAfter, Shown(into, kept));
    for (tcNode* n : {static_cast<tcNode*>(e), static_cast<tcNode*>(other), head, from, into})
      EXPECT_TRUE(kept.NodeInSet(n) && n->GetParent()) << "an element of the entries was replaced";
    std::vector<tcNode*> stay;
    for (const std::vector<tcNode*>* kids : {&fromKids, &intoKids})
      for (tcNode* n : *kids)
        if (kept.NodeInSet(n)) stay.push_back(n);
    EXPECT_EQ(stay, tags.Nodes()) << "the tag set holds the nodes kept, none gone";
    EXPECT_EQ(head->GetText(), L"head");
    EXPECT_TRUE(e->HasChanged() && other->HasChanged());
    ExpectReopensAlike(from);
    ExpectReopensAlike(into);
    tSetNodeClipboard(&doc, nullptr, kNodeClipCut);
  }
}

}  // namespace
