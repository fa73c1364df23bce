#include "../../common/protocol/ProtocolFixture.h"
#include "app/NodeCommands.h"
#include "common/CommandInterface.h"
#include "common/CommandRegistry.h"
#include "fendcore/registry/LiveObjects.h"
#include "import/ImportTestSupport.h"
#include "support/ServiceDoubles.h"

namespace {

// The order of the members matters: the registry is built and filled, then installed by
// commandsScope, and then cmd is made. Destruction runs the other way, so the registry is still
// held while its scope ends.
class NodeCommandsTest : public ProtocolFixture {
 protected:
  void SetUp() override {
    ProtocolFixture::SetUp();
  }
  // Registers the node as a live tree node and returns its address as decimal text, the form in
  // which the named methods take a node. As it registers whatever it is given, call it just for
  // nodes that still exist.
  static std::wstring Addr(tcNode* n) {
    tcLiveObjects::Register(n, tLiveNode);
    return tPointerToStringDec(n);
  }
  // The interfaces' methods are the node commands'.
  std::shared_ptr<tcCommandRegistry> commands = [] {
    auto r = std::make_shared<tcCommandRegistry>();
    tRegisterNodeCommands(*r);
    return r;
  }();
  tcScopedService<tcCommandRegistry> commandsScope{commands};
  tcCommandInterface cmd{"NodeCommand"};
};

TEST_F(NodeCommandsTest, MergeNext) {
  tcEntry* e = AddEntry(L"w");
  tcNode* s1 = Add(e, sense, L"one");
  Add(e, sense);  // empty next sibling
  tcNodeActionMergeNext merge;
  EXPECT_TRUE(merge.CanApply(&doc, s1));
  EXPECT_TRUE(merge.Apply(&doc, s1).GetBool());
  ASSERT_EQ(e->GetNumChildren(), 1);
  EXPECT_EQ(s1->GetText(), L"one");
  EXPECT_FALSE(merge.CanApply(&doc, s1));  // no next sibling left
  // Apply answers true even with nothing left to merge, so its result does not tell whether the
  // tree changed. CanApply answers that question.
  EXPECT_TRUE(merge.Apply(&doc, s1).GetBool());
  EXPECT_FALSE(merge.CanApply(&doc, s1->GetFirstChild()));  // text is no element
}

TEST_F(NodeCommandsTest, MergePrev) {
  tcEntry* e = AddEntry(L"w");
  tcNode* prev = Add(e, sense, L"p");
  tcNode* empty = Add(e, sense);
  tcNodeActionMergePrev merge;
  // The node has no children to hand over, so it stays beside its neighbour, and Apply still
  // answers true.
  EXPECT_TRUE(merge.Apply(&doc, empty).GetBool());
  EXPECT_EQ(e->GetNumChildren(), 2);  // a node without children stays
  tcNode* full = empty;
  tcNode* c1 = Add(full, example, L"1");
  tcNode* c2 = Add(full, example, L"2");
  tcNode* c3 = Add(full, example, L"3");
  // prev already holds its text "p" at index 0, so the three examples land at 1, 2 and 3 and make
  // four children. Comparing pointers shows that the nodes themselves are moved, in their old
  // order, and not copied.
  merge.Apply(&doc, full);
  ASSERT_EQ(e->GetNumChildren(), 1);
  ASSERT_EQ(prev->GetNumChildren(), 4);
  EXPECT_EQ(prev->GetChild(1), c1);
  EXPECT_EQ(prev->GetChild(2), c2);
  EXPECT_EQ(prev->GetChild(3), c3);
  EXPECT_TRUE(doc.IsDirty());
}

TEST_F(NodeCommandsTest, DoNodeActionAsksAndRequests) {
  tcEntry* e = AddEntry(L"w");
  tcNode* s1 = Add(e, sense, L"a");
  Add(e, sense, L"b");
  tcRecordingMessages& m = *services->messages;
  // Two gates stand before the merge: the question to the user, then the check-out asked of the
  // controller. The calls below close the first, then the second, then open both.
  m.dontShowAgainAnswer = wxNO;
  EXPECT_FALSE(cmd.ICallMethod("DoNodeAction", {Addr(s1), L"tcNodeActionMergeNext"}));
  ASSERT_EQ(m.dontShowAgainKeys.size(), 1u);
  EXPECT_EQ(m.dontShowAgainKeys[0], L"/UserInterface/TreeView/DontShowNodeDeleteWarning");
  EXPECT_EQ(e->GetNumChildren(), 2);  // answered No
  m.dontShowAgainAnswer = wxYES;  // the preference ticked: the question answers Yes
  controller->answer = false;
  EXPECT_FALSE(cmd.ICallMethod("DoNodeAction", {Addr(s1), L"tcNodeActionMergeNext"}));
  EXPECT_EQ(e->GetNumChildren(), 2);  // refused check-out
  controller->answer = true;
  // Building the entry may already have marked it as edited. Clearing the flags makes HasChanged
  // below speak for the merge alone.
  e->ClearEditedFlags();
  EXPECT_TRUE(cmd.ICallMethod("DoNodeAction", {Addr(s1), L"tcNodeActionMergeNext"}));
  EXPECT_EQ(e->GetNumChildren(), 1);
  EXPECT_TRUE(e->HasChanged());
  // Without user interaction nobody is asked.
  Add(e, sense, L"c");
  tApp()->SetNoUserInteraction(true);
  // The keys of the earlier questions must go, or the check for an unasked question would find
  // them.
  m.dontShowAgainKeys.clear();
  cmd.ICallMethod("DoNodeAction", {Addr(s1), L"tcNodeActionMergeNext"});
  EXPECT_TRUE(m.dontShowAgainKeys.empty());
  EXPECT_EQ(e->GetNumChildren(), 1);
}

TEST_F(NodeCommandsTest, InterfaceResults) {
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense, L"a");
  EXPECT_FALSE(cmd.ICallMethod("NoSuchMethod", {Addr(s)}));
  EXPECT_FALSE(cmd.ICallMethod("ShowNodeInfo", {}));
  EXPECT_FALSE(cmd.ICallMethod("ShowNodeInfo", {L"0"}));
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(cmd.ICallMethod("AddChildRugInsert", {Addr(s)}));
  EXPECT_FALSE(cmd.ICallMethod("AddChildRugInsert", {Addr(s), L"Undefined"}));
  EXPECT_EQ(s->GetNumChildren(), 1);
  ASSERT_NE(s->GetChild(0)->GetElement(), example);
  // The rug: a new Example between the sense and its former children.
  EXPECT_TRUE(cmd.ICallMethod("AddChildRugInsert", {Addr(s), L"Example"}));
  ASSERT_EQ(s->GetNumChildren(), 1);
  EXPECT_EQ(s->GetChild(0)->GetElement(), example);
  EXPECT_EQ(s->GetChild(0)->GetNumChildren(), 1);
  // Each copy form: the node with all below it or what is below it alone,
  // with node IDs exactly where the name says so.
  const struct {
    const char* method;
    std::wstring copied;
  } copies[] = {
      {"Copy:GenerateXML", s->GenerateXML(false, true, true)},
      {"Copy:GenerateXMLWithIDs", s->GenerateXML(true, true, true)},
      {"Copy:GenerateXMLChildren", s->GenerateXMLChildren(false, true)},
      {"Copy:GenerateXMLChildrenWithIDs", s->GenerateXMLChildren(true, true)},
  };
  for (const auto& c : copies) {
    SCOPED_TRACE(c.method);
    services->clipboard->text.clear();
    EXPECT_TRUE(cmd.ICallMethod(c.method, {Addr(s)}));
    EXPECT_EQ(services->clipboard->text, c.copied);
    const bool withIDs = std::string(c.method).find("WithIDs") != std::string::npos;
    EXPECT_EQ(withIDs, c.copied.find(L" id=\"") != std::wstring::npos) << tToUTF8(c.copied);
    EXPECT_NE(std::wstring::npos, c.copied.find(L"Example")) << "what is below the sense: " << tToUTF8(c.copied);
  }
  EXPECT_FALSE(cmd.ICallMethod("DoNodeAction", {Addr(s)}));  // too few parameters: nothing
  EXPECT_FALSE(cmd.ICallMethod("DoNodeAction", {Addr(s), L"NoSuchAction"}));

  // "ReplaceWith": the node's handle and the element type's ID; a pointer
  // has no text and names nothing.
  tcCommandInterface act{"NodeAction"};
  const std::wstring exampleId = std::to_wstring(example->GetID());
  EXPECT_FALSE(act.ICallMethodNew("ReplaceWith", {tcVariant(s)}).GetBool());  // no element given
  EXPECT_FALSE(act.ICallMethodNew("ReplaceWith", {tcVariant(L"text"), tcVariant(exampleId)}).GetBool());
  EXPECT_FALSE(act.ICallMethodNew("ReplaceWith", {tcVariant(s), tcVariant(example)}).GetBool());
  EXPECT_TRUE(act.ICallMethodNew("Other", {tcVariant(Addr(s))}).IsEmpty());
  controller->answer = false;
  EXPECT_FALSE(act.ICallMethodNew("ReplaceWith", {tcVariant(Addr(s)), tcVariant(exampleId)}).GetBool());
  EXPECT_TRUE(tReplaceNodeWith(s, example).IsEmpty());
  controller->answer = true;
  // The entry takes examples too, so that its sense may become one.
  lemma->AddChildElement(example);
  tcNode* first = e->GetChild(0);
  EXPECT_TRUE(act.ICallMethodNew("ReplaceWith", {tcVariant(Addr(first)), tcVariant(exampleId)}).GetBool());
  EXPECT_NE(e->GetChild(0), first);
  EXPECT_EQ(example, e->GetChild(0)->GetElement());
  tcVariant r = tReplaceNodeWith(e->GetChild(0), example);
  ASSERT_NE(r.GetPointerSafe(), nullptr);
  EXPECT_EQ(e->GetChild(0), r.GetPointerSafe());
}

// Replace with takes a node of an entry to a node of another type in its
// place: the entry itself is no such node, nor is a section, and no node
// becomes the root's, a section's or an entry's type (the entry would no
// longer be one, and a save of the store would meet it so). Each is
// refused, by the command as by the function, and the entry stays as it
// was. Nor does a node become one of a type its parent does not take, or
// takes no more of: a sense becomes an example only once the entry takes
// one example, and a second sense then stays. The command's refusal tells
// the user why nothing was replaced (a script's or a stored page's run).
TEST_F(NodeCommandsTest, ReplaceWithKeepsEntriesAndTheDocumentsFrame) {
  const std::wstring notHere =
      L"The node was not replaced: a node is replaced only inside an entry, by a type its parent takes there, and "
      L"never by the type of an entry, a section or the document root.";
  const auto toldOnce = [this, &notHere] {
    const std::vector<std::wstring> told = services->messages->Texts();
    services->messages->shown.clear();
    EXPECT_EQ(told, std::vector<std::wstring>{notHere});
  };
  services->messages->shown.clear();
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense, L"a");
  tcElement* root = doc.GetDTD()->GetElementByID(1);
  tcElement* sectionType = doc.GetDTD()->GetElementByID(2);
  ASSERT_TRUE(root && sectionType);
  const struct {
    const char* what;
    tcNode* node;
    tcElement* type;
  } refused[] = {
      {"the entry by a sense", e, sense},     {"the entry by an example", e, example},
      {"a section by a sense", section, sense}, {"a sense by the entry type", s, lemma},
      {"a sense by the root's type", s, root},  {"a sense by the section type", s, sectionType},
      {"a sense by an example, which the entry does not take", s, example},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(teCommandRun::Refused,
              commands->Run("tree.node.replace_with", {Addr(c.node), std::to_wstring(c.type->GetID())}, false));
    toldOnce();
    std::wstring refusal;
    EXPECT_TRUE(tReplaceNodeWith(c.node, c.type, &refusal).IsEmpty());
    EXPECT_EQ(notHere, refusal);
    ASSERT_EQ(1, section->GetNumEntries());
    EXPECT_EQ(e, section->GetEntry(0));
    ASSERT_EQ(1, e->GetNumChildren());
    EXPECT_EQ(s, e->GetChild(0));
  }
  lemma->AddChildElement(example, CHILD_ZEROORONE);
  EXPECT_EQ(teCommandRun::Ran,
            commands->Run("tree.node.replace_with", {Addr(s), std::to_wstring(example->GetID())}, false));
  ASSERT_EQ(1, e->GetNumChildren());
  EXPECT_EQ(example, e->GetChild(0)->GetElement());
  tcNode* second = Add(e, sense, L"b");
  EXPECT_EQ(teCommandRun::Refused,
            commands->Run("tree.node.replace_with", {Addr(second), std::to_wstring(example->GetID())}, false));
  toldOnce();
  ASSERT_EQ(2, e->GetNumChildren());
  EXPECT_EQ(second, e->GetChild(1));
}

// Scripts and command links call the node commands by name with a node's
// live handle first. A method acts on a live node and answers true; given no
// handle, or the handle of a node that is gone, it does nothing, logs the
// refusal and answers false.
TEST_F(NodeCommandsTest, MethodsByNameAnswerWhetherTheyActed) {
  tcEntry* e = AddEntry(L"w");
  tcNode* gone = Add(e, sense, L"gone");
  // The handle is taken while the node still exists, because Addr registers it; the two deletions
  // then make it stale.
  const std::wstring stale = Addr(gone);
  doc.DeleteTreeFromDoc(gone);
  doc.DeleteTreeFromMem(gone);
  tcNode* s = Add(e, sense, L"a");
  const std::wstring live = Addr(s);
  const struct {
    const char* method;
    std::wstring more;  // what follows the handle ("" for nothing)
    bool copies;        // the clipboard gets the node's XML
  } cases[] = {
      {"ShowNodeInfo", L"", false},
      {"Copy:GenerateXML", L"", true},
      {"Copy:GenerateXMLWithIDs", L"", true},
      {"Copy:GenerateXMLChildren", L"", true},
      {"Copy:GenerateXMLChildrenWithIDs", L"", true},
      {"DoNodeAction", L"tcNodeActionCombineAdjacentTextNodes", false},
      {"AddChildRugInsert", L"Example", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    auto params = [&c](const std::wstring& handle) {
      std::vector<std::wstring> p{handle};
      if (!c.more.empty()) p.push_back(c.more);
      return p;
    };
    // Clearing per case keeps the XML copied by an earlier case from counting for this one.
    services->clipboard->text.clear();
    const size_t messages = Messages().size();
    // The snapshot is taken anew for each case, since a live call may change the sense. The two
    // refused calls must leave it exactly as it was.
    const std::wstring before = s->GenerateXML(true, true, true);
    EXPECT_FALSE(ICallMethodInNamedInterface("NodeCommand", c.method, {}));
    EXPECT_FALSE(ICallMethodInNamedInterface("NodeCommand", c.method, params(stale)));
    EXPECT_TRUE(services->clipboard->text.empty());
    EXPECT_EQ(messages, Messages().size());
    EXPECT_EQ(before, s->GenerateXML(true, true, true));
    EXPECT_TRUE(ICallMethodInNamedInterface("NodeCommand", c.method, params(live)));
    EXPECT_EQ(c.copies, !services->clipboard->text.empty());
  }
  // What the live calls did: the information shown once, the rug inserted.
  EXPECT_EQ(1u, Messages().size());
  ASSERT_EQ(1, s->GetNumChildren());
  EXPECT_EQ(example, s->GetChild(0)->GetElement());
}

TEST_F(NodeCommandsTest, NodeInfoLines) {
  tcEntry* e = AddEntry(L"word");
  tcNode* s = Add(e, sense, L"a");
  // The CDATA node counts as a child and as a descendant but not as a text node: one text and one
  // CDATA give two children.
  s->AddChildLast(doc.AllocateCDataNode(L"c"));
  const std::wstring info = tNodeInfoText(s);
  const std::wstring expected = std::wstring(L"CDATA nodes: 1\r\nChildren: 2\r\nClass: ") + s->GetClassName() +
                                L"\r\nDescendants (excl. self): 2\r\nElement: Sense\r\nID: " +
                                std::to_wstring(s->GetID()) + L"\r\nIndex (1-based): 1\r\nParentElement: Lemma\r\nParentID: " +
                                std::to_wstring(e->GetID()) + L"\r\nParentNumChildren: 1\r\nText nodes: 1\r\n";
  EXPECT_EQ(info, expected);
  // This element never enters the tree, so the parent lines have nothing to show, and the test
  // must free it itself.
  tcNode* top = doc.AllocateElement(sense);
  const std::wstring t = tNodeInfoText(top);
  EXPECT_NE(t.find(L"ParentElement: nil\r\n"), std::wstring::npos);
  EXPECT_NE(t.find(L"ParentID: -\r\nParentNumChildren: -\r\n"), std::wstring::npos);
  EXPECT_NE(tNodeInfoText(e).find(L"Name: word\r\n"), std::wstring::npos);
  doc.DeleteTreeFromMem(top);
}

// The node commands bring their interfaces' names; another registry, without
// them, answers none of their methods.
TEST_F(NodeCommandsTest, Registration) {
  EXPECT_NE(FindNamedInterface("NodeCommand"), nullptr);
  EXPECT_NE(FindNamedInterface("NodeAction"), nullptr);
  EXPECT_NE(FindNamedInterface("NodeStats"), nullptr);
  EXPECT_NE(FindNamedInterface("ElementCommand"), nullptr);
  {
    auto other = std::make_shared<tcCommandRegistry>();
    // For the length of this block the empty registry takes the place of the fixture's.
    tcScopedService<tcCommandRegistry> scope(other);
    EXPECT_FALSE(ICallMethodInNamedInterface("NodeCommand", "ShowNodeInfo", {L"0"}));
  }
}

}  // namespace

// "Insert parent" from a script or a page's command list, on a TBX
// termbase's stray concept text: a term line is refused, saying why, and
// the concept stays as it was; a note takes the text in.
TEST(NodeCommandsTBX, InsertParentRefusesATermLineOnEveryRoute) {
  tcServiceDoubles services;
  auto commands = std::make_shared<tcCommandRegistry>();
  tRegisterNodeCommands(*commands);
  tcScopedService<tcCommandRegistry> scope{commands};
  tsTBXTermbase t;
  ASSERT_TRUE(t.ok) << t.run.ErrorText();
  tcEntry* concept = t.Concept();
  tcNode* stray = t.doc.AllocateTextNodeWithValue(L"typed here");
  concept->AddChildLast(stray);
  const std::wstring before = concept->GenerateXML(true, true, true);
  tcLiveObjects::Register(stray, tLiveNode);
  const std::wstring handle = tPointerToStringDec(stray);
  tcCommandInterface cmd{"NodeCommand"};
  EXPECT_FALSE(cmd.ICallMethod("DoNodeAction", {handle, L"InsertParent", L"de"}));
  EXPECT_EQ(before, concept->GenerateXML(true, true, true));
  EXPECT_EQ(services.messages->Texts(),
            std::vector<std::wstring>{L"The node action was not carried out: de takes no text."});
  EXPECT_TRUE(cmd.ICallMethod("DoNodeAction", {handle, L"InsertParent", L"note"}));
  ASSERT_EQ(stray->GetParent()->GetElementName(), L"note");
  EXPECT_EQ(stray->GetParent()->GetParent(), concept);
}
