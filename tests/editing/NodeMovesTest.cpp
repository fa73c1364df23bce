// The node clipboard and the node and entry moves without windows.
#include "TreeDocs.h"
#include "common/ElementCreation.h"
#include "editing/NodeMoves.h"
#include "fendcore/base/Text.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Users.h"

namespace {

class NodeMovesTest : public TreeFixture {
 protected:
  void SetUp() override {
    TreeFixture::SetUp();
  }
  void TearDown() override {
    tSetNodeClipboard(&doc, nullptr, kNodeClipCut);
    TreeFixture::TearDown();
  }
  // Texts of the children: element names, or the text of text nodes.
  static std::vector<std::wstring> Kids(const tcNode* n) {
    std::vector<std::wstring> out;
    for (const tcNode* c : n->GetChildren()) out.push_back(c->GetElement() ? c->GetText() : L"#" + c->GetText());
    return out;
  }
  // A node of fixed order in the entry: its children X, X, Y, where the
  // relations are X then Y (an X may not follow the Y).
  struct tsFixed {
    tcElement* element;
    tcElement* x;
    tcNode* node;
    tcNode *x1, *x2, *y1;
  };
  tsFixed AddFixed(tcEntry* e) {
    tsFixed f;
    f.element = doc.GetDTD()->AddElement(L"Fixed");
    f.x = doc.GetDTD()->AddElement(L"X");
    tcElement* y = doc.GetDTD()->AddElement(L"Y");
    f.element->AddChildElement(f.x);
    f.element->AddChildElement(y);
    lemma->AddChildElement(f.element);
    f.node = Add(e, f.element);
    f.x1 = Add(f.node, f.x);
    f.x2 = Add(f.node, f.x);
    f.y1 = Add(f.node, y);
    return f;
  }
};

TEST_F(NodeMovesTest, CutAndPaste) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* s1 = Add(e, sense);
  tcNode* s2 = Add(e, sense);
  tcNode* ex = Add(s1, example, L"walk");
  // Within the entry: cut marks, paste moves.
  EXPECT_TRUE(tNodeCmdCut(nullptr, &doc, ex));
  EXPECT_EQ(ex->GetParent(), s1);
  EXPECT_FALSE(tNodeMayPaste(&doc, ex)) << "not into the clipboard node itself";
  EXPECT_TRUE(tNodeCmdPaste(nullptr, &doc, s2, false));
  EXPECT_EQ(ex->GetParent(), s2);
  EXPECT_EQ(s1->GetNumChildren(), 0);
  // Into another entry of the section: that entry is asked with flag 1.
  tcEntry* other = AddEntry(L"cat");
  tcNode* s3 = Add(other, sense);
  other->ClearEditedFlags();
  controller->calls = 0;
  EXPECT_TRUE(tNodeCmdPaste(nullptr, &doc, s3, false));
  EXPECT_EQ(ex->GetParent(), s3);
  EXPECT_EQ(controller->lastFlag, 1);
  EXPECT_EQ(controller->lastNode, e) << "the source entry is asked last, with flag 1";
  EXPECT_TRUE(e->HasChanged() && other->HasChanged());
  // A refused source entry keeps its node.
  tcEntry* third = AddEntry(L"eel");
  tcNode* s4 = Add(third, sense);
  struct RefuseCat : tcRecordingController {
    using tcRecordingController::tcRecordingController;
    bool RequestModify(tcNode* node, teChangedStatus& c, int flag, void* w, void* x) override {
      return node != refused && tcRecordingController::RequestModify(node, c, flag, w, x);
    }
    tcNode* refused = nullptr;
  };
  std::unique_ptr<RefuseCat> refuse(new RefuseCat(&doc));
  refuse->SetIO(&io);
  refuse->refused = other;
  EXPECT_FALSE(tNodeCmdPaste(nullptr, &doc, s4, false));
  EXPECT_EQ(ex->GetParent(), s3);
  refuse.reset();
  doc.SetModifyGate(controller);
  // Paste after into the clipboard node is refused: no cycles.
  tcNode* inner = Add(ex, example, L"inner");
  tNodeCmdCut(nullptr, &doc, ex);
  EXPECT_FALSE(tNodeCmdPaste(nullptr, &doc, inner, true));
  EXPECT_EQ(ex->GetParent(), s3);
}

TEST_F(NodeMovesTest, CopiesAndOtherSections) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* s1 = Add(e, sense);
  tcNode* s2 = Add(e, sense);
  tcNode* ex = Add(s1, example, L"walk");
  Add(ex, example, L"deep");
  // A copy pasted twice gives two independent copies with their subtrees.
  EXPECT_TRUE(tNodeCmdCopy(nullptr, &doc, ex));
  EXPECT_TRUE(tNodeCmdPaste(nullptr, &doc, s2, false));
  EXPECT_TRUE(tNodeCmdPaste(nullptr, &doc, s2, false));
  ASSERT_EQ(s2->GetNumChildren(), 2);
  EXPECT_NE(s2->GetChild(0), s2->GetChild(1));
  EXPECT_EQ(s2->GetChild(0)->GetNumChildren(), 2);
  EXPECT_EQ(ex->GetParent(), s1);
  EXPECT_NE(s2->GetChild(0)->GetID(), ex->GetID());
  // A cut node pasted into another section is copied; it stays where it was.
  tcLanguage* second = doc.GetDictionary()->AddLanguage(L"German");
  tcEntry* g = static_cast<tcEntry*>(doc.AllocateElement(lemma));
  g->SetLemmaSign(L"Hund");
  ASSERT_TRUE(second->InsertEntry(g));
  tcNode* gs = Add(g, sense);
  tNodeCmdCut(nullptr, &doc, ex);
  EXPECT_TRUE(tNodeCmdPaste(nullptr, &doc, gs, false));
  EXPECT_EQ(ex->GetParent(), s1);
  EXPECT_EQ(gs->GetNumChildren(), 1);
  // Paste after puts the node behind the target.
  tNodeCmdCut(nullptr, &doc, s1);
  EXPECT_TRUE(tNodeCmdPaste(nullptr, &doc, s2, true));
  EXPECT_EQ(e->GetChildren(), (std::vector<tcNode*>{s2, s1}));
  // A deleted node leaves the clipboard.
  doc.DeleteTreeFromDoc(s1);
  doc.DeleteTreeFromMem(s1);
  EXPECT_EQ(tNodeClipboard(&doc), nullptr);
}

TEST_F(NodeMovesTest, NodeMoveTargets) {
  tcEntry* e = AddEntry(L"dog");
  // Free order (the sense takes text): past an error node in one go.
  tcNode* s = Add(e, sense);
  tcNode* a = Add(s, example, L"a");
  s->AddChildLast(new tcErrorNode(1, L"<x"));
  tcNode* b = Add(s, example, L"b");
  EXPECT_EQ(tNodeMoveDownTarget(a), 2);
  EXPECT_EQ(tNodeMoveUpTarget(a), -1) << "the first child";
  EXPECT_EQ(tNodeMoveDownTarget(b), -1) << "the last child";
  EXPECT_TRUE(tNodeCmdMove(nullptr, &doc, a, false));
  const std::vector<std::wstring> kids = Kids(s);
  ASSERT_GE(kids.size(), 2u);
  EXPECT_EQ(std::vector<std::wstring>(kids.end() - 2, kids.end()), (std::vector<std::wstring>{L"b", L"a"}))
      << "moved past the error node";
  // Fixed order: X, Y, X relations let an X move behind a Y; X, Y alone not.
  const tsFixed order = AddFixed(e);
  tcNode *f = order.node, *x1 = order.x1, *x2 = order.x2, *y1 = order.y1;
  EXPECT_EQ(tNodeMoveDownTarget(x1), 1) << "same element beside it";
  EXPECT_EQ(tNodeMoveDownTarget(x2), -1) << "no order fits";
  EXPECT_EQ(tNodeMoveUpTarget(y1), -1);
  order.element->AddRepeatedChildElement(order.x);
  EXPECT_EQ(tNodeMoveDownTarget(x2), 2);
  EXPECT_TRUE(tNodeCmdMove(nullptr, &doc, x2, false));
  EXPECT_EQ(f->GetChildren(), (std::vector<tcNode*>{x1, y1, x2}));
  EXPECT_EQ(tNodeMoveUpTarget(e), -1) << "entries move through the entry commands";
  // Refused: nothing moves.
  controller->answer = false;
  EXPECT_FALSE(tNodeCmdMove(nullptr, &doc, x1, false));
  EXPECT_EQ(f->GetChild(0), x1);
}

// A move up or down its place refuses says why to anyone who runs it, a
// user who may not edit entries as well: the first child goes no higher,
// the last no lower (an error node beside it is no place to go), and a
// fixed order keeps a node where the structure wants it. Where the place
// lets it move, or for an entry, nothing is said of the place.
TEST_F(NodeMovesTest, AMoveItsPlaceRefusesSaysWhyToAnyone) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense);
  tcNode* a = Add(s, example, L"a");
  tcNode* b = Add(s, example, L"b");
  tcNode* s2 = Add(e, sense);
  s2->AddChildLast(new tcErrorNode(1, L"<x"));
  tcNode* c = Add(s2, example, L"c");
  s2->AddChildLast(new tcErrorNode(2, L"<y"));
  const tsFixed order = AddFixed(e);
  tcNode *x2 = order.x2, *y1 = order.y1;
  const std::wstring first = L"The node was not moved: it is already the first.";
  const std::wstring last = L"The node was not moved: it is already the last.";
  const struct {
    const char* what;
    tcNode* node;
    bool up;
    std::wstring says;
  } cases[] = {
      {"the first child up", a, true, first},
      {"the first child down", a, false, L""},
      {"the last child down", b, false, last},
      {"the entry's first line up", s, true, first},
      {"after an error node only, up", c, true, first},
      {"before an error node only, down", c, false, last},
      {"an X down past the Y", x2, false, L"The node was not moved: the document's structure lets it go no lower."},
      {"the Y up past an X", y1, true, L"The node was not moved: the document's structure lets it go no higher."},
  };
  tcUserManager* users = doc.GetUserManager();
  users->SetEnabled(true);
  tcUser* reader = users->AddUser(L"reader", L"pw");
  ASSERT_TRUE(reader);
  reader->SetAllPrivileges(false);
  for (const bool mayEdit : {true, false}) {
    SCOPED_TRACE(mayEdit ? "with every right" : "read-only");
    users->Logoff();
    users->SetEnabled(!mayEdit);
    if (!mayEdit) ASSERT_TRUE(users->Logon(L"reader", L"pw"));
    for (const auto& k : cases) {
      SCOPED_TRACE(k.what);
      EXPECT_EQ(k.says, tNodeMoveStructureRefusal(&doc, k.node, k.up));
    }
  }
  users->Logoff();
  users->SetEnabled(false);
}

TEST_F(NodeMovesTest, EntryMoves) {
  // A manually ordered section: free moves, but not past its ends; a move
  // refused there says so.
  tcEntry* a = AddEntry(L"ant");
  tcEntry* b = AddEntry(L"bee");
  EXPECT_TRUE(tEntryCmdMove(nullptr, &doc, b, true));
  EXPECT_EQ(section->GetChild(0), b);
  EXPECT_TRUE(tEntryCmdMove(nullptr, &doc, b, false));
  EXPECT_EQ(section->GetChild(1), b);
  EXPECT_FALSE(tEntryCmdMove(nullptr, &doc, a, true));
  EXPECT_FALSE(tEntryCmdMove(nullptr, &doc, b, false));
  EXPECT_EQ(section->GetChild(0), a);
  const struct {
    tcEntry* entry;
    bool up;
    std::wstring says;
  } ends[] = {{a, true, L"The entry was not moved: it is already the first."},
              {a, false, L""},
              {b, true, L""},
              {b, false, L"The entry was not moved: it is already the last."}};
  for (const auto& c : ends) {
    EXPECT_EQ(c.says.empty(), tCanMoveEntry(c.entry, c.up));
    EXPECT_EQ(c.says, tNodeMoveStructureRefusal(&doc, c.entry, c.up));
  }
  // A sorted section: among homonyms only, numbers exchanged.
  section->SetSortMethod(doc.GetSortMethod(doc.AddSortMethod(new tcSortMethod())));
  ASSERT_TRUE(lemma->FindAttributeByID(6) != nullptr) << "the entry element has homonym numbers";
  tcEntry* bank1 = AddEntry(L"bank");
  Helper_OnInsertNewLemma(bank1, false);
  tcEntry* bank2 = AddEntry(L"bank");
  Helper_OnInsertNewLemma(bank2, false);
  ASSERT_EQ(bank1->GetHomNum(), 1);
  ASSERT_EQ(bank2->GetHomNum(), 2);
  EXPECT_FALSE(tEntryCmdMove(nullptr, &doc, bank1, true)) << "number 1 cannot go up";
  EXPECT_TRUE(tEntryCmdMove(nullptr, &doc, bank2, true));
  EXPECT_EQ(bank2->GetHomNum(), 1);
  EXPECT_EQ(bank1->GetHomNum(), 2);
  EXPECT_EQ(bank2->GetNext(), bank1);
  EXPECT_EQ(L"The entry was not moved: it is already the first of its homonyms.",
            tNodeMoveStructureRefusal(&doc, bank2, true));
  EXPECT_EQ(L"The entry was not moved: it is already the last of its homonyms.",
            tNodeMoveStructureRefusal(&doc, bank1, false));
  EXPECT_EQ(L"", tNodeMoveStructureRefusal(&doc, bank1, true));
  tcEntry* lone = AddEntry(L"lone");
  EXPECT_EQ(L"The entry was not moved: its section is sorted, and it has no homonyms.",
            tNodeMoveStructureRefusal(&doc, lone, false));
  // A gap in the numbers: the move is refused.
  bank1->SetHomNum(3);
  EXPECT_FALSE(tEntryCmdMove(nullptr, &doc, bank1, true));
  EXPECT_FALSE(tEntryCmdMove(nullptr, &doc, bank2, false));
  EXPECT_EQ(bank2->GetHomNum(), 1);
}

TEST_F(NodeMovesTest, DropRulesAndScrollPacing) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* s1 = Add(e, sense);
  tcNode* s2 = Add(e, sense);
  tcNode* a = Add(s1, example, L"a");
  tcNode* b = Add(s2, example, L"b");
  tcNode* text = doc.AllocateTextNodeWithValue(L"t");
  s2->AddChildLast(text);
  tcNode* parent = nullptr;
  int index = -2;
  struct Case {
    const char* what;
    const tcNode *source, *target;
    bool ok;
    const tcNode* parent;
    int index;
  } cases[] = {
      {"into a node that may hold it: at the end", a, s2, true, s2, -1},
      {"onto a node of its kind that can't hold it: before it", b, a, true, s1, 0},
      {"a text node onto a text node: before it", a->GetChild(0), text, true, s2, 1},
      {"onto itself", a, a, false, nullptr, -1},
      {"into its own subtree", s1, a, false, nullptr, -1},
      {"onto the entry that can't hold it", a, e, false, nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tDropPlacement(c.source, c.target, parent, index), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parent, c.parent);
    EXPECT_EQ(index, c.index);
  }
  // The move: b onto a goes before a, in the other sense.
  EXPECT_TRUE(tNodeDragDrop(nullptr, &doc, b, a));
  EXPECT_EQ(s1->GetChildren(), (std::vector<tcNode*>{b, a}));
  EXPECT_TRUE(e->HasChanged());
  // Refused: nothing moves; another section: nothing moves.
  controller->answer = false;
  EXPECT_FALSE(tNodeDragDrop(nullptr, &doc, b, s2));
  EXPECT_EQ(b->GetParent(), s1);
  controller->answer = true;
  tcLanguage* second = doc.GetDictionary()->AddLanguage(L"German");
  tcEntry* g = static_cast<tcEntry*>(doc.AllocateElement(lemma));
  g->SetLemmaSign(L"Hund");
  ASSERT_TRUE(second->InsertEntry(g));
  tcNode* gs = Add(g, sense);
  EXPECT_FALSE(tNodeDragDrop(nullptr, &doc, b, gs));
  EXPECT_EQ(b->GetParent(), s1);
  // Scrolling while dragging: 200 ms per line at 5 pixels or less, 16 ms at
  // 60 or more.
  const struct {
    int y, distance;
  } pacing[] = {{-3, 5}, {-5, 5}, {-30, 30}, {400 + 100, 60}, {400 + 7, 7}, {200, 0}, {0, 0}};
  for (const auto& p : pacing) EXPECT_EQ(tDragScrollDistance(p.y, 400), p.distance) << p.y;
  EXPECT_FALSE(tDragScrollDue(5, 200));
  EXPECT_TRUE(tDragScrollDue(5, 201));
  EXPECT_FALSE(tDragScrollDue(60, 16));
  EXPECT_TRUE(tDragScrollDue(60, 17));
  EXPECT_FALSE(tDragScrollDue(0, 100000));
}

}  // namespace

// A cut, paste or move the user's rights refuse says why, in the words the
// other refusals use: he may not edit entries, or the node holds a field he
// may not edit, or the clipboard node would take one along; where his
// rights let it, and for a command that changes nothing, nothing is said.
TEST_F(NodeMovesTest, ACutPasteOrMoveTheUsersRightsRefuseSaysWhy) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* locked = Add(e, sense);
  locked->SetAttributeS(note, L"kept");
  tcNode* plain = Add(e, sense);
  tcUserManager* users = AddEditorReaderAndLimited();
  ASSERT_NE(users, nullptr);
  const std::wstring account = L": your user account may not edit entries.";
  const std::wstring field = L"Sense/Note";
  const struct {
    const wchar_t* user;
    tcNode* node;
    int id;
    tcNode* cut;  // on the clipboard, cut
    std::wstring says;  // "" nothing; else a text the refusal holds
  } cases[] = {
      {L"editor", locked, Node_MoveDn, nullptr, L""},
      {L"editor", locked, Node_Cut, nullptr, L""},
      {L"editor", plain, Node_PasteAfter, locked, L""},
      {L"reader", plain, Node_MoveUp, nullptr, L"The node was not moved" + account},
      {L"reader", plain, Node_Cut, nullptr, L"The node was not cut" + account},
      {L"reader", plain, Node_Paste, nullptr, L"The node was not pasted" + account},
      {L"reader", plain, Node_Copy, nullptr, L""},
      {L"reader", e, Node_MoveUp, nullptr, L"The entry was not moved" + account},
      {L"reader", e, Node_Cut, nullptr, L""},  // an entry is not cut as a node
      {L"limited", locked, Node_MoveDn, nullptr, field},
      {L"limited", locked, Node_Cut, nullptr, field},
      {L"limited", plain, Node_MoveUp, nullptr, L""},
      {L"limited", plain, Node_Cut, nullptr, L""},
      {L"limited", plain, Node_PasteAfter, locked, field},
      {L"limited", locked, Node_Paste, plain, field},  // into the node that holds it
      {L"limited", e, Node_Paste, plain, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << tToUTF8(c.user) << " " << tGetEditCommandName(c.id) << " on "
                                    << (c.node == e ? "the entry" : c.node == locked ? "the locked node" : "the plain node"));
    users->Logoff();
    ASSERT_TRUE(users->Logon(c.user, L"pw"));
    tSetNodeClipboard(&doc, c.cut, kNodeClipCut);
    const std::wstring refusal = tNodeCommandRightsRefusal(&doc, c.node, c.id);
    if (c.says.empty())
      EXPECT_EQ(L"", refusal);
    else
      EXPECT_NE(std::wstring::npos, refusal.find(c.says)) << tToUTF8(refusal);
  }
  tSetNodeClipboard(&doc, nullptr, kNodeClipCut);
  users->Logoff();
  users->SetEnabled(false);
}
