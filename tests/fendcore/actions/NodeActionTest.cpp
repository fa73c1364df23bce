/*
 * Runs two tree-editing actions on a fixture document: joining neighbouring text nodes, and
 * wrapping a node in a new parent. The tests ask CanApply first, then call Apply, then inspect the
 * children to see that order and siblings are kept.
 */
#include <gtest/gtest.h>

#include "../filter/DocFixture.h"
#include "fendcore/actions/NodeAction.h"

namespace {

class NodeActionTest : public DocFixture {};

TEST_F(NodeActionTest, CombineAdjacentTextNodes) {
  tcEntry* e = AddEntry(L"word");
  tcNode* s = AddSense(e, L"one");
  s->AddChildLast(doc.AllocateTextNodeWithValue(L" two"));
  s->AddChildLast(doc.AllocateTextNodeWithValue(L" three"));
  tcNode* inner = AddSense(s, L"inner");
  s->AddChildLast(doc.AllocateTextNodeWithValue(L" four"));

  // The sense now has five children: three texts, the inner element and a last text. The element
  // separates the two runs of text, so only the first three may merge.
  tcNodeActionCombineAdjacentTextNodes combine;
  tcNode* first = s->GetFirstChild();
  EXPECT_TRUE(combine.CanApply(&doc, first));
  EXPECT_TRUE(combine.CanApply(&doc, e, first));
  EXPECT_FALSE(combine.CanApply(&doc, s));                  // not a text node
  EXPECT_FALSE(combine.CanApply(&doc, s->GetLastChild()));  // no text after it
  EXPECT_TRUE(combine.Apply(&doc, first).GetBool());
  ASSERT_EQ(s->GetNumChildren(), 3);  // joined up to the element, not past it
  EXPECT_EQ(static_cast<tcText*>(s->GetChild(0))->GetTextW(), L"one two three");
  EXPECT_EQ(s->GetChild(1), inner);
  // Index 2 is now the last text, with nothing after it to join, so Apply itself reports false
  // even when CanApply was not asked.
  EXPECT_FALSE(combine.Apply(&doc, s->GetChild(2)).GetBool());
  EXPECT_TRUE(doc.IsDirty());
}

TEST_F(NodeActionTest, InsertParent) {
  tcEntry* e = AddEntry(L"word");
  tcNode* a = AddSense(e, L"a");
  tcNode* b = AddSense(e, L"b");
  tcNodeActionInsertParent wrap(sense);
  EXPECT_FALSE(wrap.CanApply(&doc, e));        // never the entry itself
  EXPECT_FALSE(wrap.CanApply(&doc, section));  // nor anything above it
  EXPECT_FALSE(tcNodeActionInsertParent(nullptr).CanApply(&doc, b));
  ASSERT_TRUE(wrap.CanApply(&doc, b));
  // Apply returns the new parent as a pointer in its result. The parent takes b's old place, index
  // 1, and b becomes its only child.
  tcNode* made = static_cast<tcNode*>(wrap.Apply(&doc, b).GetPointerSafe());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(e->GetChild(0), a);
  EXPECT_EQ(e->GetChild(1), made);
  EXPECT_EQ(made->GetElement(), sense);
  EXPECT_EQ(made->GetNumChildren(), 1);
  EXPECT_EQ(made->GetFirstChild(), b);
  EXPECT_NE(doc.FindNodeInTree(made->GetID()), nullptr);
}

TEST(ActionEntries, NeutralDefaults) {
  tcActionEntries a;
  EXPECT_TRUE(a.InitialConfigure(nullptr, nullptr));
  EXPECT_TRUE(a.DoStuffPreAll(nullptr));
  EXPECT_EQ(a.GetNumPasses(), 1u);
  EXPECT_FALSE(a.GetActionName().empty());
}

}  // namespace
