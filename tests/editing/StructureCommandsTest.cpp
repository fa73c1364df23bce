// The entry tree's structure commands without windows: make sub-element,
// assign a new ID, a translation equivalent into a new sense, the
// rug-style insert.
#include "TreeDocs.h"
#include "editing/StructureCommands.h"
#include "fendcore/log/Assert.h"

namespace {

class tcQuietAsserts : public tcAssertHandler {
 public:
  void HandleAssert(const char*, int, const char* expr, const wchar_t*) override { exprs.push_back(expr); }
  std::vector<std::string> exprs;
};

class StructureCommandsTest : public TreeFixture {
 protected:
  void SetUp() override {
    TreeFixture::SetUp();
    te = doc.GetDTD()->AddElement(L"TE", NODE_TE);
    sense->AddChildElement(te, CHILD_ONEORMORE);
    old = tcErrorHandlers::GetAssertHandler();
    tcErrorHandlers::RegisterAssertHandler(&asserts);
  }
  void TearDown() override {
    tcErrorHandlers::RegisterAssertHandler(old);
    TreeFixture::TearDown();
  }
  static std::vector<std::wstring> Names(const tcNode* n) {
    std::vector<std::wstring> out;
    for (const tcNode* c : n->GetChildren()) out.push_back(c->GetElementName());
    return out;
  }
  tcElement* te = nullptr;
  tcAssertHandler* old = nullptr;
  tcQuietAsserts asserts;
};

TEST_F(StructureCommandsTest, MakeSubElementAndRugInsert) {
  sense->SetChildConstraint(te, CHILD_ZEROORMORE);  // nothing required inside
  tcEntry* e = AddEntry(L"dog");
  Add(e, sense);
  tcNode* s = Add(e, sense);
  tcNode* ex = Add(s, example, L"x");
  tcNode* wrapper = tNodeCmdMakeSubElement(nullptr, &doc, s);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(e->GetChild(1), wrapper) << "the new sense stands in the node's place";
  EXPECT_EQ(wrapper->GetChildren(), std::vector<tcNode*>{s});
  EXPECT_TRUE(e->HasChanged());
  controller->answer = false;
  EXPECT_EQ(tNodeCmdMakeSubElement(nullptr, &doc, ex), nullptr);
  controller->answer = true;
  // The rug insert: A and B go, in order, under the one new child.
  tcNode* a = Add(s, example, L"a");
  tcNode* b = Add(s, example, L"b");
  ex->RemoveNode();
  doc.DeleteTreeFromMem(ex);
  tNodeAddChildRugInsert(s, &doc, sense);
  ASSERT_EQ(s->GetNumChildren(), 1);
  EXPECT_EQ(s->GetChild(0)->GetChildren(), (std::vector<tcNode*>{a, b}));
}

TEST_F(StructureCommandsTest, AssignNewID) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense);
  const uint32_t before = s->GetID();
  services->messages->answer = wxNO;
  EXPECT_FALSE(tNodeCmdAssignNewID(nullptr, &doc, s)) << "the user said no";
  EXPECT_EQ(s->GetID(), before);
  tApp()->SetNoUserInteraction(true);
  EXPECT_TRUE(tNodeCmdAssignNewID(nullptr, &doc, s)) << "unattended it asks nothing";
  EXPECT_NE(s->GetID(), before);
  EXPECT_EQ(doc.FindNodeByID(s->GetID()), s);
  controller->answer = false;
  const uint32_t now = s->GetID();
  EXPECT_FALSE(tNodeCmdAssignNewID(nullptr, &doc, s));
  EXPECT_EQ(s->GetID(), now);
}

TEST_F(StructureCommandsTest, TranslationEquivalentIntoANewSense) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense);
  tcNode* only = Add(s, te);
  // One or more: the old sense keeps an empty equivalent; the new sense
  // holds the moved one only, whatever it brings by itself.
  tcNode* fresh = MakeNewSense(&doc, s, only, nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetParent(), e);
  EXPECT_EQ(fresh->GetChildren(), std::vector<tcNode*>{only});
  EXPECT_EQ(Names(s), std::vector<std::wstring>{L"TE"});
  EXPECT_NE(s->GetChild(0), only);
  // Zero or more: nothing is left behind.
  sense->SetChildConstraint(te, CHILD_ZEROORMORE);
  tcNode* s2 = Add(e, sense);
  tcNode* t2 = Add(s2, te);
  ASSERT_NE(MakeNewSense(&doc, s2, t2, nullptr), nullptr);
  EXPECT_EQ(s2->GetNumChildren(), 0);
  // A sense with no entry above: nothing moves.
  tcNode* loose = doc.AllocateElement(sense);
  tcNode* t3 = doc.AllocateElement(te);
  loose->AddChildLast(t3);
  EXPECT_EQ(MakeNewSense(&doc, loose, t3, nullptr), nullptr);
  EXPECT_EQ(t3->GetParent(), loose);
  doc.DeleteTreeFromMem(loose);
  EXPECT_EQ(asserts.exprs.size(), 1u);
  // The command wants a sense as the parent.
  tcNode* misplaced = Add(e, te);
  EXPECT_EQ(tNodeCmdMakeSense(nullptr, &doc, misplaced), nullptr);
  EXPECT_EQ(misplaced->GetParent(), e);
}

}  // namespace
