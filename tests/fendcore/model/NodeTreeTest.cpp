#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <random>
#include <map>
#include <set>
#include <thread>

#include <functional>

#include "ModelFixture.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Assert.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/NodeTools.h"
#include "tests/support/Sanitizers.h"

namespace {
// Every node reachable from the root has a distinct, non-zero ID that the
// document index resolves to that node.
void ExpectIDsUnique(tcDocument& doc) {
  std::vector<tcNode*> all;
  doc.GetDocumentRoot()->GetAllDescendants(all);
  all.push_back(doc.GetDocumentRoot());
  std::set<uint32_t> ids;
  for (tcNode* n : all) {
    EXPECT_NE(n->GetID(), 0u);
    EXPECT_TRUE(ids.insert(n->GetID()).second) << "duplicate ID " << n->GetID();
    EXPECT_EQ(doc.FindNodeByID(n->GetID()), n);
    EXPECT_EQ(doc.GetDocumentRoot()->FindDescendantByID(n->GetID()), n);
  }
}

// Records assertions instead of reporting them.
class tcCountingAsserts : public tcAssertHandler {
 public:
  tcCountingAsserts() : m_pOld(tcErrorHandlers::GetAssertHandler()) { tcErrorHandlers::RegisterAssertHandler(this); }
  ~tcCountingAsserts() override { tcErrorHandlers::RegisterAssertHandler(m_pOld); }
  void HandleAssert(const char*, int, const char* expr, const wchar_t*) override { exprs.push_back(expr); }
  std::vector<std::string> exprs;

 private:
  tcAssertHandler* m_pOld;
};

std::vector<std::wstring> ChildNames(const tcNode* n) {
  std::vector<std::wstring> v;
  for (tcNode* c : n->GetChildren()) v.push_back(c->IsElementNode() ? c->GetElementName() : L"#text");
  return v;
}
}  // namespace

TEST(NodeTree, EditsKeepIDsUniqueAndNodeSetsConsistent) {
  tsModelFixture f;
  tcEntry* a = f.NewEntry(L"alpha");
  tcEntry* b = f.NewEntry(L"beta");
  tcNode* s1 = f.Add(a, f.sense);
  tcNode* t1 = f.Add(s1, f.te);
  tcNodeSet set;
  for (tcNode* n : {(tcNode*)a, (tcNode*)b, s1, t1}) set.AddNode(n);
  int deletedEvents = 0;
  Evt_NodeDeleteFromDoc.AddHandler(&deletedEvents, [](tcEvent*, void* o, void*, void*) { ++*static_cast<int*>(o); });

  struct Step {
    const char* what;
    std::function<void()> run;
  } steps[] = {
      {"clone into the same document", [&] { b->AddChildOrdered(s1->CloneTree()); }},
      {"copy to clipboard and paste twice",
       [&] {
         f.doc.CopyNode(a);
         for (int i = 0; i < 2; ++i) f.sec->InsertEntry(static_cast<tcEntry*>(f.doc.GetClipboard()->CloneTree()));
       }},
      {"move a sense between entries", [&] { EXPECT_TRUE(s1->MoveNode(b)); }},
      {"reparse an entry from its own XML",
       [&] { b->ParseXML(b->GenerateXMLChildren(true, false), &f.doc, 0, nullptr); }},
      {"delete an entry from the document",
       [&] {
         f.doc.DeleteTreeFromDoc(a);
         f.doc.DeleteTreeFromMem(a);
       }},
  };
  for (Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.run();
    ExpectIDsUnique(f.doc);
  }
  // The moved sense and its child went when b was reparsed (new nodes took
  // their IDs); a went with its deletion.
  EXPECT_TRUE(set.NodeNotInSet(a));
  EXPECT_TRUE(set.NodeNotInSet(s1));
  EXPECT_TRUE(set.NodeNotInSet(t1));
  EXPECT_TRUE(set.NodeInSet(b));
  EXPECT_EQ(set.GetNumNodes(), 1);
  EXPECT_GE(deletedEvents, 3);
  EXPECT_EQ(f.doc.GetNumDeleted(), 1);
  Evt_NodeDeleteFromDoc.RemoveHandler(&deletedEvents);
}

TEST(NodeTree, MovesDoNotCountAsDeletions) {
  tsModelFixture f;
  tcEntry* a = f.NewEntry(L"a");
  tcEntry* b = f.NewEntry(L"b");
  tcNode* s = f.Add(a, f.sense);
  tcNodeSet set;
  set.AddNode(s);
  EXPECT_TRUE(s->MoveNode(b));
  tcNode* back = b->RemoveChildByIndex(0);
  a->AddChildLast(back);
  EXPECT_TRUE(set.NodeInSet(s));
  // A cycle is refused.
  EXPECT_FALSE(a->MoveNode(s));
  a->AddChildLast(a);
  EXPECT_EQ(s->GetParent(), a);
  EXPECT_EQ(a->GetParent(), f.sec);
  // Freed without the document: still forgotten.
  tcNode* loose = f.doc.AllocateElement(f.sense);
  set.AddNode(loose);
  tDeleteNode(loose);
  EXPECT_TRUE(set.NodeNotInSet(loose));
}

TEST(NodeTree, AddChildOrderedFollowsTheStructure) {
  tsModelFixture f;
  // Sense: Definition?, TE*, Example*, References*.
  struct Case {
    std::vector<tcElement*> add;
    std::vector<std::wstring> expect;
  } cases[] = {
      {{f.ex, f.te, f.def}, {L"Definition", L"TE", L"Example"}},
      {{f.te, f.ex, f.te, f.refs, f.def}, {L"Definition", L"TE", L"TE", L"Example", L"References"}},
      {{f.refs, f.refs, f.te}, {L"TE", L"References", L"References"}},
  };
  for (const Case& c : cases) {
    tcEntry* e = f.NewEntry(L"x");
    tcNode* s = f.Add(e, f.sense);
    for (tcElement* el : c.add) f.Add(s, el);
    EXPECT_EQ(ChildNames(s), c.expect);
    EXPECT_EQ(s->FindChildElementInChildNodes(f.sense->GetNumChildElements()), s->GetNumChildren());
  }
  // Same type keeps insertion order: a new TE goes after the existing ones.
  tcEntry* e = f.NewEntry(L"y");
  tcNode* s = f.Add(e, f.sense);
  tcNode* first = f.Add(s, f.te);
  tcNode* second = f.Add(s, f.te);
  EXPECT_EQ(s->FindIndex(first), 0);
  EXPECT_EQ(s->FindIndex(second), 1);
}

TEST(NodeTree, InsertChildClampsAndNavigationAgrees) {
  tsModelFixture f;
  tcEntry* e = f.NewEntry(L"e");
  struct {
    int index;
    int expectAt;
  } cases[] = {{-5, 0}, {0, 0}, {100, 2}, {1, 1}, {3, 3}};
  for (auto& c : cases) {
    tcNode* n = f.doc.AllocateElement(f.sense);
    e->InsertChild(n, c.index);
    EXPECT_EQ(n->FindOurIndex(), c.expectAt) << "index " << c.index;
    EXPECT_EQ(e->GetChild(c.expectAt), n);
  }
  for (int i = 0; i < e->GetNumChildren(); ++i) {
    tcNode* c = e->GetChild(i);
    EXPECT_EQ(c->FindOurIndex(), i);
    EXPECT_EQ(c->GetPrevious(), i ? e->GetChild(i - 1) : nullptr);
    EXPECT_EQ(c->GetNext(), e->GetChild(i + 1));
    EXPECT_TRUE(c->IsDescendantOf(f.sec));
    EXPECT_EQ(tGetNodeEntry(c), e);
    EXPECT_EQ(tGetNodeSection(c), f.sec);
    EXPECT_EQ(GetSenseNumber(c), i + 1);
  }
  tcNode* last = e->GetLastChild();
  EXPECT_TRUE(last->MoveNodeUp());
  EXPECT_EQ(last->FindOurIndex(), e->GetNumChildren() - 2);
  EXPECT_TRUE(e->GetChild(0)->MoveNodeDown());
  EXPECT_FALSE(e->GetChild(e->GetNumChildren() - 1)->MoveNodeDown());
}

TEST(NodeTree, DeletingFromTheFrontFindsEveryLaterChild) {
  // Children keep index hints from when the parent had more of them.
  tsModelFixture f;
  std::vector<tcEntry*> entries;
  for (int i = 0; i < 20; ++i) entries.push_back(f.NewEntry(L"w" + std::to_wstring(100 + i)));
  for (tcEntry* e : entries) {
    ASSERT_EQ(e->GetParent(), f.sec);
    EXPECT_EQ(f.sec->GetChild(e->FindOurIndex()), e);
  }
  for (tcEntry* e : entries) {
    f.doc.DeleteTreeFromDoc(e);
    EXPECT_EQ(e->GetParent(), nullptr);
    f.doc.DeleteTreeFromMem(e);
  }
  EXPECT_EQ(f.sec->GetNumEntries(), 0);
}

TEST(NodeTree, PullingTheRugKeepsTheChildrensOrderPlacesAndSortKeys) {
  tsModelFixture f;
  // A wrapper in the middle of an entry: its children take its place, in order.
  tcEntry* e = f.NewEntry(L"e");
  tcNode* before = f.Add(e, f.sense);
  tcNode* wrapper = f.Add(e, f.sense);
  tcNode* after = f.Add(e, f.sense);
  std::vector<tcNode*> inner;
  for (int i = 0; i < 5; ++i) inner.push_back(f.Add(wrapper, f.te));
  tcNodeSet set;
  for (tcNode* n : inner) set.AddNode(n);
  ASSERT_TRUE(tPullRug(wrapper));
  std::vector<tcNode*> expect{before};
  expect.insert(expect.end(), inner.begin(), inner.end());
  expect.push_back(after);
  ASSERT_EQ(e->GetNumChildren(), (int)expect.size());
  for (int i = 0; i < e->GetNumChildren(); ++i) {
    EXPECT_EQ(e->GetChild(i), expect[i]) << i;
    EXPECT_EQ(expect[i]->GetParent(), e);
    EXPECT_EQ(expect[i]->FindOurIndex(), i);
  }
  for (tcNode* n : inner) EXPECT_TRUE(set.NodeInSet(n)) << "a move is not a deletion";
  ExpectIDsUnique(f.doc);

  // A wrapper of entries in a section: the entries join the section in its
  // place with their sort keys, so a later insertion still finds its sorted
  // place among them.
  for (const wchar_t* w : {L"a", L"e2"}) f.NewEntry(w);
  tcNode* entries = f.doc.AllocateElement(f.sense);
  f.sec->InsertChild(entries, 1);
  for (const wchar_t* w : {L"b", L"d"}) entries->AddChildLast(f.NewEntry(w, false));
  ASSERT_TRUE(tPullRug(entries));
  f.NewEntry(L"c");
  std::vector<std::wstring> order;
  for (int i = 0; i < f.sec->GetNumEntries(); ++i) order.push_back(f.sec->GetEntry(i)->GetLemmaSignL());
  EXPECT_EQ(order, (std::vector<std::wstring>{L"a", L"b", L"c", L"d", L"e", L"e2"}));
  EXPECT_EQ(f.sec->FindEntries(L"d").size(), 1u);

  // An empty wrapper just goes; a node without a parent is refused.
  tcNode* empty = f.Add(e, f.sense);
  ASSERT_TRUE(tPullRug(empty));
  EXPECT_EQ(e->GetNumChildren(), (int)expect.size());
  tcNode* loose = f.doc.AllocateElement(f.sense);
  EXPECT_FALSE(tPullRug(loose));
  EXPECT_FALSE(tPullRug(nullptr));
  tDeleteNode(loose);
}

// Taking out every wrapper of a type at once leaves the tree tPullRug on
// each, deepest first, leaves: the same children in the same order under
// the same parents, their indexes known, moved (not deleted), the wrappers
// gone and reported gone, and a section's sort keys in step.
TEST(NodeTree, PullingTheRugOfEveryWrapperOfATypeAtOnce) {
  // A tree is written as nested lists of names; an upper-case name is a
  // wrapper (Example), a lower-case one a TE.
  struct tsCase {
    const char* name;
    const char* tree;
    const char* want;
  } cases[] = {
      {"wrappers side by side", "a W(b c) d W(e) W() f", "a b c d e f"},
      {"nested", "a W(b X(c Y(d) e) f) g", "a b c d e f g"},
      {"only wrappers", "W(a) W(b W(c))", "a b c"},
      {"a wrapper's children kept below it", "a W(b(c W(d)) e)", "a b(c d) e"},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tsModelFixture f;
    tcEntry* e = f.NewEntry(L"e");
    std::map<std::string, tcNode*> named;
    std::vector<tcNode*> wrappers;
    // Parses "name(children) name ..." under parent.
    std::function<void(tcNode*, const char*&)> build = [&](tcNode* parent, const char*& p) {
      while (*p && *p != ')') {
        if (*p == ' ') {
          ++p;
          continue;
        }
        std::string name;
        while (std::isalpha((unsigned char)*p)) name += *p++;
        const bool wrap = std::isupper((unsigned char)name[0]);
        tcNode* n = f.doc.AllocateElement(wrap ? f.ex : f.te);
        parent->AddChildLast(n);
        (wrap ? wrappers.push_back(n) : (void)(named[name] = n));
        if (*p == '(') {
          build(n, ++p);
          ++p;
        }
      }
    };
    const char* p = c.tree;
    build(e, p);
    std::vector<uint32_t> wrapperIDs;
    tcNodeSet set;
    for (tcNode* w : wrappers) {
      wrapperIDs.push_back(w->GetID());
      set.AddNode(w);
    }
    for (const auto& n : named) set.AddNode(n.second);
    // Each wrapper is reported gone as tPullRug reports it: still a child,
    // empty, its children already in its parent.
    struct tsGone {
      const std::map<std::string, tcNode*>* named;
      int count = 0, notAsBefore = 0;
    } deleted{&named};
    Evt_NodeDeleteFromDoc.AddHandler(&deleted, [](tcEvent*, void* o, void*, void* node) {
      auto* d = static_cast<tsGone*>(o);
      const tcNode* w = static_cast<const tcNode*>(node);
      ++d->count;
      if (!w->GetParent() || w->FindOurIndex() < 0 || w->GetNumChildren() != 0) ++d->notAsBefore;
      for (const auto& n : *d->named)
        if (!n.second->GetParent() || n.second->FindOurIndex() < 0) ++d->notAsBefore;
    });
    const int pulled = tPullRugAllOfElementType(&f.doc, e, f.ex);
    Evt_NodeDeleteFromDoc.RemoveHandler(&deleted);
    EXPECT_EQ(pulled, (int)wrappers.size());
    EXPECT_EQ(deleted.count, (int)wrappers.size()) << "each wrapper reported gone, its children not";
    EXPECT_EQ(deleted.notAsBefore, 0);
    // What the entry now holds, written as the cases are.
    std::function<std::string(const tcNode*)> write = [&](const tcNode* n) {
      std::string out;
      for (int i = 0; i < n->GetNumChildren(); ++i) {
        const tcNode* k = n->GetChild(i);
        EXPECT_EQ(k->GetParent(), n);
        EXPECT_EQ(k->FindOurIndex(), i);
        std::string name = "?";
        for (const auto& m : named)
          if (m.second == k) name = m.first;
        out += (out.empty() ? "" : " ") + name;
        if (k->GetNumChildren()) out += "(" + write(k) + ")";
      }
      return out;
    };
    EXPECT_EQ(write(e), c.want);
    for (uint32_t id : wrapperIDs) EXPECT_EQ(f.doc.FindNodeByID(id), nullptr);
    for (tcNode* w : wrappers) EXPECT_FALSE(set.NodeInSet(w));
    for (const auto& n : named) EXPECT_TRUE(set.NodeInSet(n.second)) << n.first << ": a move is not a deletion";
    ExpectIDsUnique(f.doc);
  }

  // Thousands of wrappers under one parent, as the <tu> of a memory's body:
  // each one's children in its place, in order.
  {
    tsModelFixture f;
    tcEntry* e = f.NewEntry(L"e");
    std::vector<tcNode*> inner;
    for (int i = 0; i < 3000; ++i) {
      tcNode* w = f.doc.AllocateElement(f.ex);
      e->AddChildLast(w);
      for (int k = 0; k < 2; ++k) {
        inner.push_back(f.doc.AllocateElement(f.te));
        w->AddChildLast(inner.back());
      }
    }
    EXPECT_EQ(tPullRugAllOfElementType(&f.doc, e, f.ex), 3000);
    ASSERT_EQ(e->GetNumChildren(), (int)inner.size());
    for (size_t i = 0; i < inner.size(); ++i) ASSERT_EQ(e->GetChild((int)i), inner[i]) << i;
    EXPECT_EQ(inner[4321]->FindOurIndex(), 4321);
  }

  // A section's wrapper of entries: the entries join the section in its
  // place, and a later insertion still finds its sorted place among them.
  {
    tsModelFixture f;
    for (const wchar_t* w : {L"a", L"e"}) f.NewEntry(w);
    tcNode* w = f.doc.AllocateElement(f.ex);
    f.sec->InsertChild(w, 1);
    for (const wchar_t* s : {L"b", L"c", L"d"}) w->AddChildLast(f.NewEntry(s, false));
    // An empty one first and one more at the end.
    f.sec->InsertChild(f.doc.AllocateElement(f.ex), 0);
    tcNode* last = f.doc.AllocateElement(f.ex);
    f.sec->AddChildLast(last);
    for (const wchar_t* s : {L"f", L"g"}) last->AddChildLast(f.NewEntry(s, false));
    EXPECT_EQ(tPullRugAllOfElementType(&f.doc, f.sec, f.ex), 3);
    f.NewEntry(L"cc");
    f.NewEntry(L"ff");
    std::vector<std::wstring> order;
    for (int i = 0; i < f.sec->GetNumEntries(); ++i) {
      order.push_back(f.sec->GetEntry(i)->GetLemmaSignL());
      EXPECT_EQ(f.sec->GetEntry(i)->FindOurIndex(), i);
    }
    EXPECT_EQ(order, (std::vector<std::wstring>{L"a", L"b", L"c", L"cc", L"d", L"e", L"f", L"ff", L"g"}));
    EXPECT_EQ(f.sec->FindEntries(L"d").size(), 1u);
    EXPECT_EQ(f.sec->FindEntries(L"g").size(), 1u);
    EXPECT_EQ(f.sec->GetNumChildren(), 9);
    ExpectIDsUnique(f.doc);
  }
}

TEST(NodeTree, ClassesAndKinds) {
  tsModelFixture f;
  tcEntry* e = f.NewEntry(L"e");
  tcNode* r = f.Add(e, f.refs);
  tcText* t = f.doc.AllocateTextNodeWithValue(L"x");
  struct {
    tcNode* n;
    int cls;
    std::vector<int> kinds, notKinds;
  } cases[] = {
      {e, NODE_ENTRY, {NODE_ENTRY, NODE_NODE}, {NODE_SUBENTRY, NODE_TEXTNODE}},
      {r, NODE_REFERENCES, {NODE_REFERENCES, NODE_NODE}, {NODE_ENTRY}},
      {f.sec, NODE_SECTION, {NODE_SECTION, NODE_NODE}, {NODE_ENTRY}},
      {f.doc.GetDictionary(), NODE_DICTIONARY, {NODE_DICTIONARY}, {NODE_SECTION}},
      {t, NODE_TEXTNODE, {NODE_TEXTNODE}, {NODE_NODE}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.n->GetClassType(), c.cls);
    for (int k : c.kinds) EXPECT_TRUE(c.n->IsKindOfClass(k)) << c.cls << " kind " << k;
    for (int k : c.notKinds) EXPECT_FALSE(c.n->IsKindOfClass(k)) << c.cls << " kind " << k;
  }
  tDeleteNode(t);
  tcNodeTypeDescriptor de(e), dr(r), none;
  EXPECT_TRUE(de < dr);
  EXPECT_FALSE(dr < de);
  EXPECT_TRUE(none < de);
  EXPECT_EQ(tcNodeTypeDescriptor(e), de);
  EXPECT_EQ(de.GetDisplayText(), L"Lemma");
  EXPECT_EQ(none.GetDisplayText(), L"(none)");
  EXPECT_EQ(tcNodeTypeDescriptor(NODE_TEXTNODE, nullptr).GetDisplayText(), L"#text");
}

// Text, CDATA and error nodes carry no child or attribute list: they show
// empty ones, and what would give them a child or a value fails (asserting)
// and leaves both sides as they were. A bare tcNode made with new is an
// element node with lists of its own.
TEST(NodeTree, MixedChildrenFindTheirPlacesAndTextsStayWhole) {
  // Text nodes keep no index hint (their text lies where an element node
  // keeps it): each child of mixed content, texts of every length, CDATA,
  // an error node, element nodes and a bare node, is found at its place
  // through inserts at the front and removals, and no look-up writes into a
  // text or a bare node's ID.
  tsModelFixture f;
  tcEntry* e = f.NewEntry(L"e");
  tcNode* seg = f.Add(e, f.sense);
  const std::wstring texts[] = {L"", L"a", L"abc", L"eleven char", L"twelve chars", L"a longer text of its own block"};
  std::vector<std::wstring> expect;  // the children's texts, or the element's name
  auto made = [&](int i) -> tcNode* {
    switch (i % 5) {
      case 0: return f.doc.AllocateTextNodeWithValue(texts[i % 6]);
      case 1: return f.doc.AllocateElement(f.te);
      case 2: return new tcCDATA(texts[(i + 1) % 6]);
      case 3: return new tcNode(f.ex);
      default: return new tcErrorNode(PARSEERROR_BAD_TAG, texts[(i + 2) % 6]);
    }
  };
  auto label = [](const tcNode* n) {
    const tcText* t = tNodeCast<tcText>(n);
    return t ? t->GetTextW() : n->GetElementName();
  };
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(seg->GetNumChildren(), (int)expect.size());
    // Backwards too, so that every hint is stale when it is read.
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < seg->GetNumChildren(); ++k) {
        const int i = pass ? seg->GetNumChildren() - 1 - k : k;
        tcNode* c = seg->GetChild(i);
        EXPECT_EQ(c->FindOurIndex(), i);
        EXPECT_EQ(seg->FindIndex(c), i);
        EXPECT_EQ(c->GetPrevious(), i ? seg->GetChild(i - 1) : nullptr);
        EXPECT_EQ(c->GetNext(), seg->GetChild(i + 1));
        EXPECT_EQ(label(c), expect[i]) << "child " << i;
        EXPECT_EQ(f.doc.FindNodeByID(c->GetID()), c);
      }
  };
  for (int i = 0; i < 40; ++i) {
    tcNode* n = made(i);
    seg->AddChildLast(n);
    expect.push_back(label(n));
  }
  check("added");
  for (int i = 40; i < 50; ++i) {
    tcNode* n = made(i);
    seg->InsertChild(n, 0);
    expect.insert(expect.begin(), label(n));
  }
  check("inserted at the front");
  for (int i = 0; i < 15; ++i) {
    tcNode* gone = seg->GetChild(i);
    seg->RemoveChild(gone);
    tDeleteNode(gone);
    expect.erase(expect.begin() + i);
  }
  check("every other one of the first thirty removed");
  ExpectIDsUnique(f.doc);
}

TEST(NodeTree, TextNodesTakeNoChildrenOrValuesAndBareNodesAreElements) {
  tsModelFixture f;
  tcCountingAsserts asserts;
  tcEntry* e = f.NewEntry(L"e");
  tcNode* sense = f.Add(e, f.sense);
  tcText* leaves[] = {f.doc.AllocateTextNodeWithValue(L"text"), new tcCDATA(L"text"),
                      new tcErrorNode(PARSEERROR_BAD_TAG, L"text")};
  for (tcText* t : leaves) {
    SCOPED_TRACE(t->GetClassType());
    sense->AddChildLast(t);
    tcNode* child = f.doc.AllocateElement(f.te);
    const size_t before = asserts.exprs.size();
    t->AddChildLast(child);
    t->InsertChild(child, 0);
    EXPECT_EQ(child->GetParent(), nullptr);
    t->SetStoredValue(3, L"value");
    t->SetOwnText(L"other");
    t->ReserveChildren(10);
    t->ReserveAttributes(10);
    EXPECT_EQ(asserts.exprs.size(), before + 4);
    EXPECT_EQ(t->GetNumChildren(), 0);
    EXPECT_EQ(t->GetFirstChild(), nullptr);
    EXPECT_TRUE(t->GetAttributeValues().empty());
    EXPECT_EQ(t->GetStoredValue(3), std::nullopt);
    EXPECT_FALSE(t->RemoveAttribute(3));
    EXPECT_EQ(t->GetTextW(), L"text");
    EXPECT_EQ(t->GetParent(), sense);
    // The child is still whole and goes where children go.
    e->AddChildLast(child);
    EXPECT_EQ(child->GetParent(), e);
  }
  // Copying between a text node and an element node carries no values over.
  tcNode* clone = leaves[0]->CloneTree();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(static_cast<tcText*>(clone)->GetTextW(), L"text");
  tcCloneContext ctx;
  clone->CloneTreeFrom(e, ctx);
  EXPECT_EQ(clone->GetNumChildren(), 0);
  EXPECT_TRUE(clone->GetAttributeValues().empty());
  tDeleteNode(clone);

  const size_t before = asserts.exprs.size();
  tcNode* bare = new tcNode(f.sense);
  bare->SetStoredValue(3, L"value");
  bare->AddChildLast(new tcText(L"a"));
  bare->AddChildLast(new tcNode(f.te));
  EXPECT_EQ(bare->GetNumChildren(), 2);
  EXPECT_EQ(bare->GetStoredValue(3), std::optional<std::wstring>(L"value"));
  EXPECT_EQ(bare->GetText(), L"a");
  sense->AddChildLast(bare);
  EXPECT_EQ(bare->GetChild(1)->GetDoc(), &f.doc);
  const uint32_t id = bare->GetChild(1)->GetID();
  EXPECT_EQ(f.doc.FindNodeByID(id), bare->GetChild(1));
  sense->RemoveChild(bare);
  tDeleteNode(bare);
  EXPECT_EQ(f.doc.FindNodeByID(id), nullptr);
  EXPECT_EQ(asserts.exprs.size(), before);
  ExpectIDsUnique(f.doc);
}

// An entry whose only value (its headword) lies inside its attribute list:
// replaced by a long text and a short one, removed, set again, joined by a
// second value and left behind by the first, then carried into another
// document by a move and by a copy, and put back from a copy kept before an
// edit.
TEST(NodeTree, AnElementsOnlyValueIsReplacedRemovedAndCarriedAlong) {
  tsModelFixture f;
  const std::wstring longSign(40, L'\u00e9');
  tcEntry* e = f.NewEntry(L"one");
  auto values = [](const tcNode* n) {
    std::vector<std::pair<uint32_t, std::wstring>> v;
    for (const tsAttrValue& a : n->GetAttributeValues()) v.push_back({a.id, a.Value()});
    return v;
  };
  using tvValues = std::vector<std::pair<uint32_t, std::wstring>>;
  EXPECT_EQ(values(e), (tvValues{{1, L"one"}}));
  EXPECT_EQ(e->GetAttributeValues().BlockBytes(), 0u);
  EXPECT_TRUE(e->SetLemmaSign(longSign));
  EXPECT_EQ(e->GetLemmaSignL(), longSign);
  EXPECT_TRUE(e->SetLemmaSign(L"two"));
  EXPECT_EQ(values(e), (tvValues{{1, L"two"}}));
  EXPECT_TRUE(e->RemoveAttribute(1));
  EXPECT_FALSE(e->HasAttribute(1));
  EXPECT_TRUE(e->GetAttributeValues().empty());
  EXPECT_FALSE(e->RemoveAttribute(1));
  EXPECT_TRUE(e->SetLemmaSign(longSign));
  e->SetHomNum(3);
  EXPECT_EQ(values(e), (tvValues{{1, longSign}, {6, L"3"}}));
  EXPECT_TRUE(e->RemoveAttribute(1));
  EXPECT_EQ(values(e), (tvValues{{6, L"3"}}));
  EXPECT_TRUE(e->SetLemmaSign(L"three"));
  EXPECT_EQ(values(e), (tvValues{{6, L"3"}, {1, L"three"}}));

  // A sense with one long value and a child with one short one, moved into
  // another document and copied into it.
  tcNode* sense = f.Add(e, f.sense);
  tcNode* te = f.Add(sense, f.te);
  sense->SetStoredValue(3, longSign);
  te->SetStoredValue(2, L"x");
  tsModelFixture other;
  tcEntry* there = other.NewEntry(L"there");
  ASSERT_TRUE(sense->MoveNode(there));
  EXPECT_EQ(sense->GetDoc(), &other.doc);
  EXPECT_EQ(te->GetDoc(), &other.doc);
  EXPECT_EQ(values(sense), (tvValues{{3, longSign}}));
  EXPECT_EQ(values(te), (tvValues{{2, L"x"}}));
  tcCloneContext toFirst;
  toFirst.pTargetDoc = &f.doc;
  toFirst.pSourceDoc = &other.doc;
  tcNode* copy = sense->CloneTree(toFirst);
  ASSERT_NE(copy, nullptr);
  e->AddChildLast(copy);
  EXPECT_EQ(values(copy), (tvValues{{3, longSign}}));
  EXPECT_EQ(values(copy->GetFirstChild()), (tvValues{{2, L"x"}}));
  EXPECT_EQ(f.doc.FindNodeByID(copy->GetID()), copy);

  // Put back from a copy: the one value comes back whether the edit
  // replaced it, removed it or added a second.
  tcNode* kept = te->CloneTree();
  for (int edit = 0; edit < 3; ++edit) {
    if (edit == 0) te->SetStoredValue(2, longSign);
    if (edit == 1) te->RemoveAttribute(2);
    if (edit == 2) te->SetStoredValue(5, L"y");
    tcCloneContext back;
    te->CloneFrom(kept, back);
    EXPECT_EQ(te->GetStoredValue(2), std::optional<std::wstring>(L"x")) << "edit " << edit;
  }
  tDeleteNode(kept);
  ExpectIDsUnique(f.doc);
  ExpectIDsUnique(other.doc);
}

// A sense's values copied into a document of the same structure, and into
// one whose structure gave its fields other IDs: there a value goes to the
// field of its name and kind (list items by text) and nowhere else, the
// field that only shares its ID keeps nothing, and each value that found no
// place is named for the caller to tell.
TEST(NodeTree, ValuesCopiedIntoAnotherStructureGoByNameOrAreNamedAsNotCopied) {
  struct tsField {
    const wchar_t* name;
    int type;
    uint32_t id;
  };
  // Source fields, then the target's: "Register" at another ID; the
  // target's field 901 is "Secret" (the source's "Status" has no field of
  // its name there); "Domain" lists its items in another order under other
  // IDs; "Grade" is text in one and a list in the other.
  const std::vector<tsField> from = {{L"Register", ATTR_CDATA, 900},
                                     {L"Status", ATTR_CDATA, 901},
                                     {L"Domain", ATTR_LISTN, 902},
                                     {L"Grade", ATTR_CDATA, 903}};
  const std::vector<tsField> into = {{L"Register", ATTR_CDATA, 950},
                                     {L"Secret", ATTR_CDATA, 901},
                                     {L"Domain", ATTR_LISTN, 902},
                                     {L"Grade", ATTR_LIST, 903}};
  auto declare = [](tsModelFixture& f, const std::vector<tsField>& fields, std::vector<std::wstring> items) {
    tcAttrList* list = f.doc.GetDTD()->AddAttrList(L"Domains");
    for (const std::wstring& item : items) list->AddListItem(item);
    for (const tsField& d : fields) {
      tcAttribute* a = f.sense->AddAttribute(d.name, d.type, ATTRDEF_IMPLIED, d.id);
      ASSERT_NE(a, nullptr) << d.name;
      if (a->IsList()) a->SetList(list);
    }
  };
  struct tsCase {
    const char* what;
    bool sameDocument;
    bool mergeStructures;
    std::wstring domain;
    std::vector<std::pair<std::wstring, std::wstring>> expected;  // target field -> shown value
    std::vector<std::wstring> notCopied;
  };
  const std::vector<tsCase> cases = {
      {"same structure", true, false, L"law,medicine",
       {{L"Register", L"formal"}, {L"Status", L"draft"}, {L"Domain", L"law,medicine"}, {L"Grade", L"2"}},
       {}},
      {"another structure", false, false, L"law,medicine",
       {{L"Register", L"formal"}, {L"Secret", L""}, {L"Domain", L"law,medicine"}, {L"Grade", L""}},
       {L"Sense/Status", L"Sense/Grade"}},
      {"another structure, a list item it lacks", false, false, L"law,chemistry",
       {{L"Register", L"formal"}, {L"Secret", L""}, {L"Domain", L""}, {L"Grade", L""}},
       {L"Sense/Status", L"Sense/Domain", L"Sense/Grade"}},
      {"another structure, merged", false, true, L"law,chemistry",
       {{L"Register", L"formal"}, {L"Secret", L""}, {L"Domain", L"law,chemistry"}, {L"Grade", L""}},
       {L"Sense/Status", L"Sense/Grade"}},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    tsModelFixture f, other;
    declare(f, from, {L"law", L"medicine", L"chemistry"});
    declare(other, into, {L"zoology", L"medicine", L"law"});
    tcNode* sense = f.Add(f.NewEntry(L"term"), f.sense);
    const std::vector<std::pair<const wchar_t*, std::wstring>> values = {
        {L"Register", L"formal"}, {L"Status", L"draft"}, {L"Domain", c.domain}, {L"Grade", L"2"}};
    for (const auto& [name, value] : values) ASSERT_TRUE(sense->SetAttributeSByName(name, value)) << name;
    tcDocument& target = c.sameDocument ? f.doc : other.doc;
    tcCloneContext ctx;
    ctx.pSourceDoc = &f.doc;
    ctx.pTargetDoc = &target;
    ctx.bMergeDTDs = c.mergeStructures;
    tcNode* copy = sense->CloneTree(ctx);
    ASSERT_NE(copy, nullptr);
    // Copied over a node already there (the merge's way) the same values go
    // the same ways.
    tcCloneContext over = ctx;
    over.aNotCopied.clear();
    tcNode* existing = target.AllocateElement(target.GetDTD()->FindElementByName(L"Sense"));
    existing->CloneFrom(sense, over);
    for (tcNode* n : {copy, existing}) {
      for (const auto& [name, shown] : c.expected) {
        const tcAttribute* a = n->GetElement()->FindAttributeByName(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(n->GetAttributeDisplayAsString(a), shown) << name;
      }
      if (!c.sameDocument) EXPECT_FALSE(n->GetStoredValue(900)) << "no field 900 here";
    }
    EXPECT_EQ(ctx.aNotCopied, c.notCopied);
    EXPECT_EQ(over.aNotCopied, c.notCopied);
    const std::wstring warning = ctx.NotCopiedWarning();
    EXPECT_EQ(warning.empty(), c.notCopied.empty()) << warning;
    for (const std::wstring& field : c.notCopied) EXPECT_NE(warning.find(field), std::wstring::npos) << warning;
    tDeleteNode(copy);
    tDeleteNode(existing);
  }
}

// A sense whose fields have defaults, copied within its document (a
// duplicate, a paste, a kept copy) and into another document of the same
// structure: the copy reads the source's value where the source holds one,
// with one value per field; where the source holds none a copy within the
// document holds none either (it is the same node again), while a copy into
// the other document and a field the copy leaves out take the default as a
// new node there does.
TEST(NodeTree, ACopyReadsTheSourcesValuesWhereTheFieldsHaveDefaults) {
  auto declare = [](tsModelFixture& f) {
    tcAttrList* list = f.doc.GetDTD()->AddAttrList(L"Registers");
    for (const wchar_t* item : {L"neutral", L"formal", L"slang"}) list->AddListItem(item);
    tcAttribute* text = f.sense->AddAttribute(L"Status", ATTR_CDATA, ATTRDEF_VALUE, 900);
    tcAttribute* chosen = f.sense->AddAttribute(L"Register", ATTR_LIST, ATTRDEF_VALUE, 901);
    tcAttribute* withheld = f.sense->AddAttribute(L"Checked", ATTR_CDATA, ATTRDEF_VALUE, 902);
    ASSERT_TRUE(text && chosen && withheld);
    chosen->SetList(list);
    text->SetDefault(L"draft");
    chosen->SetDefault(L"neutral");
    withheld->SetDefault(L"no");
    withheld->SetFlags(ATTRFLAG_NOCLONE);
  };
  tsModelFixture f, other;
  declare(f);
  declare(other);
  tcEntry* entry = f.NewEntry(L"term");
  tcNode* set = f.Add(entry, f.sense);
  tcNode* bare = f.Add(entry, f.sense);
  for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, const wchar_t*>>{
           {L"Status", L"final"}, {L"Register", L"formal"}, {L"Checked", L"yes"}})
    ASSERT_TRUE(set->SetAttributeSByName(name, value)) << name;
  for (uint32_t id : {900u, 901u, 902u}) bare->RemoveAttribute(id);

  using tvShown = std::vector<std::wstring>;  // Status, Register, Checked
  auto shown = [](const tcNode* n) {
    tvShown v;
    for (const wchar_t* name : {L"Status", L"Register", L"Checked"})
      v.push_back(n->GetAttributeDisplayAsString(n->GetElement()->FindAttributeByName(name)));
    return v;
  };
  auto expectOneValuePerField = [](const tcNode* n) {
    std::set<uint32_t> ids;
    for (const tsAttrValue& v : n->GetAttributeValues())
      EXPECT_TRUE(ids.insert(v.id).second) << "two values of field " << v.id;
  };
  struct tsCase {
    const char* what;
    tcNode* source;
    bool intoOther;
    tvShown expected;
  };
  const std::vector<tsCase> cases = {
      {"values, same document", set, false, {L"final", L"formal", L"no"}},
      {"values, other document", set, true, {L"final", L"formal", L"no"}},
      {"no values, same document", bare, false, {L"", L"", L"no"}},
      {"no values, other document", bare, true, {L"draft", L"neutral", L"no"}},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    tcCloneContext ctx;
    ctx.pSourceDoc = &f.doc;
    ctx.pTargetDoc = c.intoOther ? &other.doc : &f.doc;
    tcNode* copy = c.source->CloneTree(ctx);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(shown(copy), c.expected);
    expectOneValuePerField(copy);
    // A copy of the copy (the clipboard's, then the paste's) reads the same.
    tcCloneContext again;
    again.pSourceDoc = again.pTargetDoc = ctx.pTargetDoc;
    tcNode* second = copy->CloneTree(again);
    ASSERT_NE(second, nullptr);
    tvShown expected = c.expected;
    expected[2] = L"no";
    EXPECT_EQ(shown(second), expected);
    expectOneValuePerField(second);
    tDeleteNode(second);
    tDeleteNode(copy);
  }
  // The document's own copy (the clipboard's).
  tcNode* plain = set->CloneTree();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(shown(plain), (tvShown{L"final", L"formal", L"no"}));
  expectOneValuePerField(plain);
  tDeleteNode(plain);
  // A value whose field the source's structure no longer has: in another
  // structure its ID names an unrelated field, which keeps its default and
  // the value is told as not copied; where that ID names no field there,
  // the value goes along as it is, shown by no field, as in its source.
  tcAttribute* extra = other.sense->AddAttribute(L"Origin", ATTR_CDATA, ATTRDEF_VALUE, 903);
  ASSERT_NE(extra, nullptr);
  extra->SetDefault(L"unknown");
  set->SetStoredValue(903, L"loan");
  set->SetStoredValue(904, L"kept");
  tcCloneContext ctx;
  ctx.pSourceDoc = &f.doc;
  ctx.pTargetDoc = &other.doc;
  tcNode* orphan = set->CloneTree(ctx);
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->GetStoredValue(903), std::optional<std::wstring>(L"unknown"));
  EXPECT_EQ(orphan->GetStoredValue(904), std::optional<std::wstring>(L"kept"));
  EXPECT_EQ(ctx.aNotCopied, std::vector<std::wstring>{L"Sense/field 903"});
  expectOneValuePerField(orphan);
  tDeleteNode(orphan);
}

// Nodes indexed in any ID order, some of them far out, then half of them
// unindexed: the paged table and the map above it find each live node and
// nothing else, through every growth of the table.
TEST(NodeTree, IndexFindsNodesArrivingInAnyIDOrder) {
  tsModelFixture f;
  std::vector<uint32_t> ids;
  for (uint32_t id = 1000; id < 60000; ++id) ids.push_back(id);
  for (uint32_t k = 1; k <= 200; ++k) ids.push_back(k * 19999999u);
  std::mt19937 rng(7);
  std::shuffle(ids.begin(), ids.end(), rng);
  std::vector<tcNode*> made;
  for (uint32_t id : ids) {
    if (f.doc.FindNodeByID(id)) continue;  // the fixture's own nodes
    tcNode* n = f.doc.AllocateElement(f.sense);
    ASSERT_TRUE(n->SetID(id)) << id;
    made.push_back(n);
  }
  for (tcNode* n : made) ASSERT_EQ(f.doc.FindNodeByID(n->GetID()), n);
  std::shuffle(made.begin(), made.end(), rng);
  const size_t half = made.size() / 2;
  std::vector<uint32_t> gone;
  for (size_t i = 0; i < half; ++i) {
    gone.push_back(made[i]->GetID());
    f.doc.DeleteTreeFromMem(made[i]);
  }
  for (uint32_t id : gone) ASSERT_EQ(f.doc.FindNodeByID(id), nullptr) << id;
  for (size_t i = half; i < made.size(); ++i) ASSERT_EQ(f.doc.FindNodeByID(made[i]->GetID()), made[i]);
  EXPECT_EQ(f.doc.FindNodeByID(4000000000u), nullptr);
  for (size_t i = half; i < made.size(); ++i) f.doc.DeleteTreeFromMem(made[i]);
  ExpectIDsUnique(f.doc);
}

// Nodes trading their IDs (a cycle of three, a swap, one far out in the
// map above the table) each hold the ID given and are found by it; the
// next ID is what it was. Asked to take an ID none of them holds, two alike,
// a 0, a node twice or another document's node, nothing changes.
TEST(NodeTree, NodesTradeTheirIDsWithoutUsingUpOne) {
  tsModelFixture f;
  tsModelFixture other;
  std::vector<tcNode*> n;
  for (int i = 0; i < 5; ++i) n.push_back(f.doc.AllocateElement(f.sense));
  ASSERT_TRUE(n[4]->SetID(70000000u));
  const uint32_t a = n[0]->GetID(), b = n[1]->GetID(), c = n[2]->GetID(), d = n[3]->GetID(), far = n[4]->GetID();
  const uint32_t next = f.doc.GetIDAssigner()->GetNextID();
  const size_t indexed = f.doc.GetNumIndexedNodes();
  {
    // a < b < c < d < far: n[2] takes a, n[0] b, n[1] c, n[4] d, n[3] far.
    tcNode* nodes[] = {n[2], n[0], n[1], n[4], n[3]};
    const uint32_t ids[] = {a, b, c, d, far};
    ASSERT_TRUE(a < b && b < c && c < d && d < far);
    ASSERT_TRUE(f.doc.PermuteNodeIDs(nodes, ids, 5));
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(ids[i], nodes[i]->GetID()) << i;
      EXPECT_EQ(nodes[i], f.doc.FindNodeByID(ids[i])) << i;
    }
    EXPECT_EQ(next, f.doc.GetIDAssigner()->GetNextID());
    EXPECT_EQ(indexed, f.doc.GetNumIndexedNodes());
  }
  tcNode* stranger = other.doc.AllocateElement(other.sense);
  const struct {
    const char* label;
    std::vector<tcNode*> nodes;
    std::vector<uint32_t> ids;
  } refused[] = {
      {"an ID none holds", {n[1], n[2]}, {b, next + 5}},
      {"two alike", {n[1], n[2]}, {b, b}},
      {"a 0", {n[1], n[2]}, {0, b}},
      {"out of order", {n[2], n[1]}, {b, a}},
      {"a node twice", {n[2], n[2]}, {a, b}},
      {"another document's node", {stranger}, {stranger->GetID()}},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.label);
    std::vector<uint32_t> before;
    for (tcNode* x : n) before.push_back(x->GetID());
    EXPECT_FALSE(f.doc.PermuteNodeIDs(r.nodes.data(), r.ids.data(), r.nodes.size()));
    for (size_t i = 0; i < n.size(); ++i) {
      EXPECT_EQ(before[i], n[i]->GetID());
      EXPECT_EQ(n[i], f.doc.FindNodeByID(before[i]));
    }
  }
  for (tcNode* x : n) f.doc.DeleteTreeFromMem(x);
  other.doc.DeleteTreeFromMem(stranger);
  EXPECT_EQ(indexed - 5, f.doc.GetNumIndexedNodes());
  ExpectIDsUnique(f.doc);
}

// A node ID from a file or a peer may lie anywhere: the index must not grow
// with it (a table sized by the ID would take hundreds of MB here), and
// nodes indexed far out must stay findable when the dense table later grows
// past them.
TEST(NodeTree, FarIDsDoNotSizeTheIndexAndStayFindable) {
  tsModelFixture f;
  const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
  tcEntry* far = f.NewEntry(L"far");
  ASSERT_TRUE(far->SetID(50000000u));
  tcEntry* near = f.NewEntry(L"near");
  ASSERT_TRUE(near->SetID(9000u));  // beyond the table for now
  EXPECT_LT(mallinfo2().uordblks + mallinfo2().hblkhd, before + (4u << 20));
  EXPECT_EQ(f.doc.FindNodeByID(50000000u), far);
  EXPECT_EQ(f.doc.FindNodeByID(9000u), near);
  EXPECT_EQ(f.doc.FindNodeByID(49999999u), nullptr);

  // New IDs continue after the largest one (in the map); nodes given small
  // IDs pull the table past 9000, which then holds the entry found there.
  const size_t indexed = f.doc.GetNumIndexedNodes();
  std::vector<tcNode*> made;
  for (int i = 0; i < 100; ++i) made.push_back(f.doc.AllocateElement(f.sense));
  EXPECT_GT(made.back()->GetID(), 50000000u);
  for (uint32_t id = 100; id <= 9500; ++id) {
    if (id == 9000u) continue;
    made.push_back(f.doc.AllocateElement(f.sense));
    ASSERT_TRUE(made.back()->SetID(id));
  }
  EXPECT_EQ(f.doc.GetNumIndexedNodes(), indexed + made.size());
  EXPECT_EQ(f.doc.FindNodeByID(9000u), near);
  EXPECT_EQ(f.doc.FindNodeByID(50000000u), far);
  tcNode* refused = f.doc.AllocateElement(f.sense);
  EXPECT_FALSE(refused->SetID(9000u));
  made.push_back(refused);
  for (tcNode* n : made) ASSERT_EQ(f.doc.FindNodeByID(n->GetID()), n);
  for (tcNode* n : made) f.doc.DeleteTreeFromMem(n);
  EXPECT_EQ(f.doc.GetNumIndexedNodes(), indexed);
  EXPECT_EQ(f.doc.FindNodeByID(9000u), near);
  ExpectIDsUnique(f.doc);
}

// The table holds nodes by their handle in the node store; a node the
// store did not make (here one on the stack, as a section larger than the
// store's blocks is) is indexed in the map whatever its ID. Both kinds stay
// findable through the table's growth, a change of ID and leaving the
// document, and the count of indexed nodes stays true.
TEST(NodeTree, NodesInAndOutsideTheNodeStoreShareTheIndex) {
  struct tcOutsideNode : tcElementNode {
    using tcElementNode::tcElementNode;
    using tcNode::SetDocRecursive;
  };
  struct tsCase {
    const char* name;
    uint32_t id;  // the node outside the store's
  };
  const tsCase cases[] = {
      {"an ID inside the table", 300},
      {"an ID the table reaches later", 20000},
      {"a far ID", 3000000000u},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tsModelFixture f;
    const size_t indexed = f.doc.GetNumIndexedNodes();
    tcOutsideNode outside(f.sense);
    ASSERT_EQ(tNodeStoreHandle(&outside), 0u);
    outside.SetID(c.id);
    outside.SetDocRecursive(&f.doc);
    ASSERT_EQ(outside.GetID(), c.id);
    EXPECT_EQ(f.doc.FindNodeByID(c.id), &outside);
    EXPECT_EQ(f.doc.GetNumIndexedNodes(), indexed + 1);

    // Nodes of the store around it, the table growing past its ID.
    std::vector<tcNode*> made;
    for (uint32_t id = 200; id < 25000; id += 3) {
      if (id == c.id || f.doc.FindNodeByID(id)) continue;
      made.push_back(f.doc.AllocateElement(f.sense));
      ASSERT_TRUE(made.back()->SetID(id)) << id;
    }
    tcNode* refused = f.doc.AllocateElement(f.sense);
    EXPECT_FALSE(refused->SetID(c.id)) << "the ID is taken";
    made.push_back(refused);
    EXPECT_EQ(f.doc.FindNodeByID(c.id), &outside);
    for (tcNode* n : made) ASSERT_EQ(f.doc.FindNodeByID(n->GetID()), n);
    EXPECT_EQ(f.doc.GetNumIndexedNodes(), indexed + 1 + made.size());

    // A new ID inside the table, then out of the document: its IDs free.
    ASSERT_TRUE(outside.SetID(301));
    EXPECT_EQ(f.doc.FindNodeByID(301), &outside);
    EXPECT_EQ(f.doc.FindNodeByID(c.id), nullptr);
    outside.SetDocRecursive(nullptr);
    EXPECT_EQ(f.doc.FindNodeByID(301), nullptr);
    EXPECT_EQ(f.doc.GetNumIndexedNodes(), indexed + made.size());

    // A node of the store takes the ID it held.
    tcNode* after = f.doc.AllocateElement(f.sense);
    ASSERT_TRUE(after->SetID(301));
    EXPECT_EQ(f.doc.FindNodeByID(301), after);
    made.push_back(after);
    for (tcNode* n : made) f.doc.DeleteTreeFromMem(n);
    EXPECT_EQ(f.doc.GetNumIndexedNodes(), indexed);
    ExpectIDsUnique(f.doc);
  }
}

// The document counts its element nodes without an ID (a save walks its
// entries for them only while there is one): each way a node comes to have
// none or to have one again, or goes, moves the count, in the node store
// and outside it; text nodes without one (every text of a database load)
// never count, and a change that moves nothing (an ID given that is taken,
// the same ID again) moves nothing.
// A node set lets go of each page of handles as its last node leaves and
// of its table for nodes outside the store as it empties: nodes that were
// without an ID for a while leave the document nothing. Taken again and
// given back, each page is made anew, and the set holds what it was given.
TEST(NodeTree, ANodeSetGivesBackWhatItHeldAsItEmpties) {
  struct tcOutsideNode : tcElementNode {
    using tcElementNode::tcElementNode;
  };
  tsModelFixture f;
  std::vector<tcNode*> nodes;
  for (int i = 0; i < 3 * 32768; ++i) nodes.push_back(f.doc.AllocateElement(f.sense));
  std::vector<std::unique_ptr<tcOutsideNode>> outside;
  for (int i = 0; i < 1000; ++i) outside.push_back(std::make_unique<tcOutsideNode>(f.sense));
  const auto used = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
  // A sanitizer's allocator keeps its own books.
  const bool measured = !testsupport::kAddressSanitizer && !testsupport::kThreadSanitizer;
  tcNodeHandleSet set;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const size_t empty = used();
    for (tcNode* n : nodes) ASSERT_TRUE(set.Insert(n));
    for (auto& n : outside) ASSERT_TRUE(set.Insert(n.get()));
    const size_t full = used();
    // Three or four pages of 4 KiB, and the table of the nodes outside.
    if (measured) ASSERT_GE(full, empty + 3 * 4096 + 1000 * sizeof(void*));
    size_t count = 0;
    set.ForEach([&](tcNode*) { ++count; });
    EXPECT_EQ(nodes.size() + outside.size(), count);
    // Every node but one of each page and one outside: the pages stay.
    for (size_t i = 0; i < nodes.size(); ++i)
      if (i % 32768 != 7) ASSERT_TRUE(set.Erase(nodes[i]));
    for (size_t i = 1; i < outside.size(); ++i) ASSERT_TRUE(set.Erase(outside[i].get()));
    EXPECT_FALSE(set.Erase(nodes[8])) << "a node not in the set";
    for (size_t i = 7; i < nodes.size(); i += 32768) EXPECT_TRUE(set.Contains(nodes[i]));
    EXPECT_TRUE(set.Contains(outside[0].get()));
    EXPECT_FALSE(set.Contains(nodes[8]));
    if (measured) EXPECT_GE(used(), empty + 3 * 4096) << "a page let go of while a node of it was in the set";
    for (size_t i = 7; i < nodes.size(); i += 32768) ASSERT_TRUE(set.Erase(nodes[i]));
    ASSERT_TRUE(set.Erase(outside[0].get()));
    // Less than a page over: a few bytes the allocator may keep aside.
    if (measured) EXPECT_LT(used(), empty + 4096) << "pages or a table kept by the empty set";
    EXPECT_FALSE(set.Contains(nodes[7]));
    count = 0;
    set.ForEach([&](tcNode*) { ++count; });
    EXPECT_EQ(0u, count);
  }
  for (tcNode* n : nodes) f.doc.DeleteTreeFromMem(n);
}

TEST(NodeTree, ElementNodesWithoutAnIDAreCounted) {
  struct tcOutsideNode : tcElementNode {
    using tcElementNode::tcElementNode;
    using tcNode::SetDocRecursive;
  };
  tsModelFixture f;
  ASSERT_EQ(f.doc.GetNumElementsWithoutID(), 0u) << "a new document";
  tcEntry* entry = f.NewEntry(L"bank");
  tcNode* sense = f.Add(entry, f.sense);
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 0u) << "nodes made with IDs";

  tcText* text = f.doc.AllocateTextNodeWithID(NODE_TEXTNODE, 0, L"loaded");
  tcNode* loose = f.doc.AllocateElement(f.sense, false, true);
  ASSERT_EQ(loose->GetID(), 0u);
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 1u) << "a text without an ID counted, or the element not";

  const uint32_t senseID = sense->GetID();
  ASSERT_TRUE(sense->SetID(0));
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 2u) << "an ID taken away";
  EXPECT_TRUE(sense->SetID(0));
  EXPECT_FALSE(sense->SetID(entry->GetID())) << "the entry's ID is taken";
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 2u) << "no change of ID";
  ASSERT_TRUE(sense->SetID(senseID));
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 1u) << "an ID given back";

  tcOutsideNode outside(f.sense);
  ASSERT_EQ(tNodeStoreHandle(&outside), 0u);
  outside.SetDocRecursive(&f.doc);
  ASSERT_NE(outside.GetID(), 0u);
  ASSERT_TRUE(outside.SetID(0));
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 2u) << "a node outside the store";
  outside.SetDocRecursive(nullptr);
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 1u) << "a node that left the document";

  entry->AddChildLast(loose);
  ASSERT_EQ(loose->GetID(), 0u);
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 1u) << "linked into the tree";
  f.doc.DeleteTreeFromMem(entry);
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 0u) << "freed with its entry";
  tDeleteNode(text);
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 0u);

  tcNode* last = f.doc.AllocateElement(f.sense, false, true);
  ASSERT_EQ(last->GetID(), 0u);
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 1u);
  f.doc.Destroy();
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 0u) << "the document destroyed";
  tDeleteNode(last);
}

// Destroying a document frees its whole tree at once: the nodes it still
// made but did not place (an element under an ID of the dense table and one
// under an ID past it, a text without an ID, a references node) stay, name
// no document any more and can be freed after it; the document made again
// indexes its new nodes from nothing, and none of the old IDs names a node.
TEST(NodeTree, DestroyFreesTheTreeAndLeavesTheNodesOutsideItWithoutTheirDocument) {
  tsModelFixture f;
  std::vector<uint32_t> treeIDs;
  for (int i = 0; i < 3000; ++i) {
    tcEntry* e = f.NewEntry(L"entry " + std::to_wstring(i));
    tcNode* s = f.Add(e, f.sense);
    s->AddChildLast(f.doc.AllocateTextNode());
    if (i % 10 == 0) f.Add(e, f.refs);
    treeIDs.push_back(s->GetID());
  }
  tcNode* farSense = f.Add(f.sec->GetEntry(0), f.sense);
  ASSERT_TRUE(farSense->SetID(50000000)) << "an ID past the dense table, in the tree";
  ASSERT_EQ(f.doc.FindNodeByID(50000000), farSense);
  struct tsLoose {
    const char* name;
    tcNode* node;
  };
  tcNode* far = f.doc.AllocateElement(f.sense);
  ASSERT_TRUE(far->SetID(60000000));
  const tsLoose loose[] = {{"element with an ID", f.doc.AllocateElement(f.sense)},
                           {"element with an ID past the table", far},
                           {"text without an ID", f.doc.AllocateTextNode()},
                           {"references node", f.doc.AllocateElement(f.refs)}};
  const uint64_t stamp = f.doc.GetReferencesStamp();
  f.doc.Destroy();
  EXPECT_EQ(f.doc.GetNumIndexedNodes(), 0u);
  EXPECT_NE(f.doc.GetReferencesStamp(), stamp) << "the references went";
  for (const tsLoose& l : loose) EXPECT_EQ(l.node->GetDoc(), nullptr) << l.name;
  f.doc.CreateDefaultPlovDTD();
  f.doc.CreateDoc(L"again");
  tcLanguage* sec = f.doc.GetDictionary()->AddLanguage(L"English");
  tcEntry* fresh = static_cast<tcEntry*>(f.doc.AllocateElement(f.doc.GetDTD()->GetElementByID(4)));
  sec->InsertEntry(fresh);
  EXPECT_EQ(f.doc.FindNodeByID(fresh->GetID()), fresh);
  for (uint32_t id : {treeIDs.front(), treeIDs.back(), 50000000u, 60000000u})
    if (id != fresh->GetID()) EXPECT_EQ(f.doc.FindNodeByID(id), nullptr) << id;
  for (const tsLoose& l : loose) tDeleteNode(l.node);
  EXPECT_EQ(f.doc.FindNodeByID(fresh->GetID()), fresh) << "freeing the old nodes left the new index alone";
}

// An element node under a local ID (a reader's) has no ID a store keeps
// either: it counts among those a save must number until it has a stored
// one, or goes; a text node under one (the text of an entry a served
// document's client reads) never counts.
TEST(NodeTree, ElementNodesUnderALocalIDAreCountedAsWithoutOne) {
  tsModelFixture f;
  uint32_t local = tcIDAssigner::kLastLocalID;
  tcNode* sense = f.doc.AllocateElement(f.sense);
  ASSERT_NE(sense->GetID(), 0u);
  ASSERT_EQ(f.doc.GetNumElementsWithoutID(), 0u);
  const uint32_t stored = sense->GetID();
  ASSERT_TRUE(sense->SetID(local--));
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 1u) << "a node under a local ID not counted";
  tcText* text = f.doc.AllocateTextNodeWithID(NODE_TEXTNODE, local--, L"read");
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 1u) << "a text under a local ID counted";
  ASSERT_TRUE(sense->SetID(stored));
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 0u) << "a stored ID given";
  ASSERT_TRUE(sense->SetID(local--));
  tDeleteNode(sense);
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 0u) << "freed";
  tDeleteNode(text);
  tcNode* last = f.doc.AllocateElement(f.sense);
  ASSERT_TRUE(last->SetID(local--));
  f.doc.Destroy();
  EXPECT_EQ(f.doc.GetNumElementsWithoutID(), 0u) << "the document destroyed";
  tDeleteNode(last);
}

// However other sets come and go around it (emptied, destroyed, copied,
// assigned, holding the node too), a set that holds a node forgets it when
// the node is freed.
TEST(NodeTree, ASetForgetsAFreedNodeWhateverOtherSetsDid) {
  struct tsCase {
    const char* name;
    std::function<void(tcNodeSet& holder, tcNode* n)> around;
  };
  const tsCase cases[] = {
      {"no other set", [](tcNodeSet&, tcNode*) {}},
      {"another set emptied", [](tcNodeSet&, tcNode* n) {
         tcNodeSet other;
         other.AddNode(n);
         other.Clear();
         other.Clear();
       }},
      {"another set destroyed holding it", [](tcNodeSet&, tcNode* n) {
         tcNodeSet other;
         other.AddNode(n);
       }},
      {"another set removing it twice", [](tcNodeSet&, tcNode* n) {
         tcNodeSet other;
         other.AddNode(n);
         other.AddNode(n);
         other.RemoveNode(n);
         other.RemoveNode(n);
       }},
      {"a copy of the holder destroyed", [](tcNodeSet& holder, tcNode*) { tcNodeSet copy(holder); }},
      {"the holder assigned to itself and a set assigned over", [](tcNodeSet& holder, tcNode* n) {
         tcNodeSet& same = holder;
         holder = same;
         tcNodeSet other;
         other.AddNode(n);
         other = tcNodeSet();
       }},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tsModelFixture f;
    tcEntry* e = f.NewEntry(L"gone");
    tcNode* sense = f.Add(e, f.sense);
    tcNodeSet holder;
    holder.AddNode(sense);
    c.around(holder, sense);
    ASSERT_TRUE(holder.NodeInSet(sense));
    f.doc.DeleteTreeFromDoc(e);
    f.doc.DeleteTreeFromMem(e);
    EXPECT_FALSE(holder.NodeInSet(sense));
    EXPECT_TRUE(holder.IsEmpty());
  }
}

// Every node class: made, its class read back, cast to each class (matching
// itself and the classes it derives from, nothing else), cloned into
// another document and copied with what the class holds, and freed through
// a pointer to tcNode with its own destructor and size: the next node of the
// class takes the freed block's place (the store keeps a freed block for
// the next one of its size), and the sanitizer build finds what a wrong
// destructor would leave behind.
TEST(NodeClasses, EachIsMadeCastClonedCopiedAndFreedAsItself) {
  tsModelFixture a, b;
  const auto elementOf = [](tsModelFixture& f, int cls) {
    return tEnsureElementExists(&f.doc, L"class" + std::to_wstring(cls), cls);
  };
  for (tsModelFixture* f : {&a, &b})
    for (int cls : {NODE_NODE, NODE_DICTIONARY, NODE_SECTION, NODE_SUBENTRY, NODE_REFERENCES}) elementOf(*f, cls);
  tcElement* plain = elementOf(a, NODE_NODE);
  // The classes in the order of the cast columns below.
  enum { IS_NODE, IS_ELEMENT, IS_ENTRY, IS_SUBENTRY, IS_TEXT, IS_CDATA, IS_ERROR, IS_SECTION, IS_DICTIONARY,
         IS_REFERENCES };
  const auto castsOf = [](const tcNode* n) {
    return std::vector<bool>{tNodeCast<tcNode>(n) == n,       tNodeCast<tcElementNode>(n) == n,
                             tNodeCast<tcEntry>(n) == n,      tNodeCast<tcSubentry>(n) == n,
                             tNodeCast<tcText>(n) == n,       tNodeCast<tcCDATA>(n) == n,
                             tNodeCast<tcErrorNode>(n) == n,  tNodeCast<tcLanguage>(n) == n,
                             tNodeCast<tcDictionary>(n) == n, tNodeCast<tcReferences>(n) == n};
  };
  const auto columns = [](std::initializer_list<int> is) {
    std::vector<bool> v(10, false);
    for (int i : is) v[i] = true;
    return v;
  };
  struct tsCase {
    const char* name;
    int classType;
    std::function<tcNode*()> make;
    std::vector<bool> casts;
  };
  const std::vector<tsCase> cases = {
      {"bare node", NODE_NODE, [&] { return new tcNode(plain); }, columns({IS_NODE})},
      {"element node", NODE_NODE, [&] { return a.doc.AllocateElement(plain); }, columns({IS_NODE, IS_ELEMENT})},
      {"entry", NODE_ENTRY, [&] { return a.doc.AllocateElement(a.lemma); }, columns({IS_NODE, IS_ELEMENT, IS_ENTRY})},
      {"subentry", NODE_SUBENTRY, [&] { return a.doc.AllocateElement(elementOf(a, NODE_SUBENTRY)); },
       columns({IS_NODE, IS_ELEMENT, IS_ENTRY, IS_SUBENTRY})},
      {"text", NODE_TEXTNODE, [&] { return a.doc.AllocateTextNodeWithValue(L"a text past the packed holder's room"); },
       columns({IS_NODE, IS_TEXT})},
      {"CDATA", NODE_CDATA, [&] { return a.doc.AllocateCDataNode(L"<raw/> markup"); },
       columns({IS_NODE, IS_TEXT, IS_CDATA})},
      {"error node", NODE_ERROR, [&] { return a.doc.AllocateErrorNode(PARSEERROR_BAD_TAG, L"<bad"); },
       columns({IS_NODE, IS_TEXT, IS_ERROR})},
      {"section", NODE_SECTION, [&] { return a.doc.AllocateElement(elementOf(a, NODE_SECTION)); },
       columns({IS_NODE, IS_ELEMENT, IS_SECTION})},
      {"dictionary", NODE_DICTIONARY, [&] { return a.doc.AllocateElement(elementOf(a, NODE_DICTIONARY)); },
       columns({IS_NODE, IS_ELEMENT, IS_DICTIONARY})},
      {"references", NODE_REFERENCES, [&] { return a.doc.AllocateElement(a.refs); },
       columns({IS_NODE, IS_ELEMENT, IS_REFERENCES})},
  };
  EXPECT_FALSE(tNodeIs<tcNode>(nullptr));
  // An element node's class is its element type's.
  const tNodePtr<> sense(a.doc.AllocateElement(a.sense));
  EXPECT_EQ(sense->GetClassType(), NODE_SENSE);
  EXPECT_EQ(castsOf(sense.get()), columns({IS_NODE, IS_ELEMENT}));
  EXPECT_EQ(tNodeCast<tcEntry>(static_cast<tcNode*>(nullptr)), nullptr);
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tcNode* n = c.make();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetClassType(), c.classType);
    EXPECT_TRUE(n->IsKindOfClass(c.classType));
    EXPECT_EQ(castsOf(n), c.casts);
    EXPECT_EQ(n->IsElementNode(), !c.casts[IS_TEXT]);
    // What each class holds beside its values.
    if (tcEntry* e = tNodeCast<tcEntry>(n)) {
      // The edit flags share the node part's word with the document's
      // number and the class: every flag set leaves both as they were.
      tcDocument* const doc = e->GetDoc();
      e->SetEditFlags(0xFF);
      EXPECT_EQ(e->GetEditFlags(), 0xFFu);
      EXPECT_EQ(e->GetDoc(), doc);
      EXPECT_EQ(castsOf(e), c.casts);
      e->SetChanged(true, false);
      e->SetEditFlags(0);
      EXPECT_FALSE(e->HasChanged());
      EXPECT_EQ(e->GetDoc(), doc);
      e->SetNew(true);
      EXPECT_EQ(e->GetEditFlags(), (uint32_t)ENTRYFLAG_NEW);
    }
    if (tcReferences* r = tNodeCast<tcReferences>(n)) r->AddRefEntry(77, 1);
    if (n->IsElementNode()) {
      n->SetStoredValue(1, L"a value long enough for a block of its own");
      n->AddChildLast(new tcText(L"child"));
    }
    const std::wstring xml = n->GenerateXML(false);

    // Cloned into the other document: a node of the same class there, with
    // the same content (a bare node's clone is an element node of its type).
    tcCloneContext ctx;
    ctx.pSourceDoc = n->GetDoc();
    ctx.pTargetDoc = &b.doc;
    tcNode* clone = n->CloneTree(ctx);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetDoc(), &b.doc);
    EXPECT_EQ(clone->GetClassType(), c.classType);
    std::vector<bool> cloneCasts = c.casts;
    if (!c.casts[IS_TEXT]) cloneCasts[IS_ELEMENT] = true;
    EXPECT_EQ(castsOf(clone), cloneCasts);
    EXPECT_EQ(clone->GenerateXML(false), xml);
    if (tNodeCast<tcEntry>(n)) EXPECT_EQ(tNodeCast<tcEntry>(clone)->GetEditFlags(), (uint32_t)ENTRYFLAG_NEW);
    // Copied over a fresh node of the class.
    tcNode* copy = c.make();
    copy->CloneFrom(n, ctx);
    EXPECT_EQ(copy->GetClassType(), c.classType);
    for (tcNode* to : {clone, copy}) {
      if (const tcText* t = tNodeCast<tcText>(n)) EXPECT_EQ(tNodeCast<tcText>(to)->GetTextW(), t->GetTextW());
      if (const tcErrorNode* e = tNodeCast<tcErrorNode>(n))
        EXPECT_EQ(tNodeCast<tcErrorNode>(to)->GetErrorType(), e->GetErrorType());
      if (tNodeCast<tcReferences>(n)) EXPECT_EQ(tNodeCast<tcReferences>(to)->GetRefEntryID(0), 77u);
      if (n->IsElementNode()) EXPECT_EQ(to->GetAttributeSByID(1), n->GetAttributeSByID(1));
    }
    tDeleteNode(copy);
    tDeleteNode(clone);

    // Freed through a tcNode pointer: the next node of the class is made
    // in the block it gave back.
    const void* const at = n;
    tDeleteNode(n);
    tcNode* again = c.make();
    if (!testsupport::kAddressSanitizer) EXPECT_EQ(static_cast<const void*>(again), at);
    EXPECT_EQ(castsOf(again), c.casts);
    tDeleteNode(again);
  }
}

// Threads that only read a document (the document server's requests, the
// checks and sorts in parts) read the class and the document of entries
// whose edit flags the window's thread sets meanwhile, in the same word of
// the node: every reader sees both as they are, and flags set on two
// threads at once both stay (the sanitizer build of threads reports any
// write of the word that is not atomic).
TEST(NodeClasses, EditFlagsSetWhileOtherThreadsReadTheClassAndDocument) {
  tsModelFixture f;
  std::vector<tcEntry*> entries;
  for (int i = 0; i < 500; ++i) entries.push_back(f.NewEntry(L"w" + std::to_wstring(i)));
  std::atomic<bool> written{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 2; ++t)
    readers.emplace_back([&] {
      do {
        for (const tcNode* n : entries)
          if (tNodeCast<tcEntry>(n) != n || n->GetDoc() != &f.doc || n->GetClassType() != NODE_ENTRY) ++wrong;
      } while (!written.load());
    });
  for (int round = 0; round < 20; ++round)
    for (tcEntry* e : entries) {
      e->SetChanged(true, false);
      e->SetNew(round % 2 == 0);
      if (round % 3 == 0) e->ClearEditedFlags();
      if (round % 5 == 0) e->SetEditFlags(ENTRYFLAG_NEW);
    }
  written = true;
  for (std::thread& r : readers) r.join();
  EXPECT_EQ(wrong.load(), 0) << "a reader saw another class or document";

  for (tcEntry* e : entries) e->ClearEditedFlags();
  std::thread other([&] {
    for (tcEntry* e : entries) e->SetNew(true);
  });
  for (tcEntry* e : entries) e->SetChanged(true, false);
  other.join();
  for (const tcEntry* e : entries) {
    EXPECT_EQ(e->GetEditFlags(), (uint32_t)(ENTRYFLAG_CHANGED | ENTRYFLAG_NEW)) << tToUTF8(e->GetLemmaSignL());
    EXPECT_EQ(e->GetDoc(), &f.doc);
    EXPECT_EQ(e->GetNodeKind(), NODEKIND_ENTRY);
  }
}
