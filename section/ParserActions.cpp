/*
 * Edits an entry's node tree by rule. tApplyParserActionsToEntry filters and parses the entry,
 * hands the matches to tApplyParserAction, then filters again until the entry no longer passes.
 * tApplyParserAction gathers the match's surroundings into a tsActionTarget, finds the word in the
 * ParserActions table and calls the function listed there. That function edits the tree and
 * reports a teActionDone, from which its caller marks the entry changed and the document dirty.
 * Deleted nodes are freed at once, so the target is filled afresh for every action.
 */
#include "section/ParserActions.h"

#include <algorithm>
#include <map>

#include "fendcore/app/CoreSwitches.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/filter/Parser.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/script/Lua.h"

namespace {

// Ends the passes for rules whose own output matches them again, which would otherwise loop
// forever.
const int kMaxRepeats = 1000;

// Node events held while nodes move.
struct tsHeld {
  // The suppressors work by lifetime: events are held from the declaration of a tsHeld to the end
  // of its block, so the block should cover the move and no more.
  tcEventSuppressor a{Evt_NodeRemoved}, b{Evt_NodeInserted}, c{Evt_NodePostRemove};
};

// Accepts null, so callers can pass a missing neighbour or child without testing it first. AsText
// relies on this check for its cast.
bool IsText(const tcNode* n) { return n && n->GetClassType() == NODE_TEXTNODE; }
tcText* AsText(tcNode* n) { return IsText(n) ? static_cast<tcText*>(n) : nullptr; }

// Null when the document's DTD has no element of that name. Callers must test for it before they
// touch the tree.
tcNode* NewElement(tcDocument* doc, const std::wstring& name) {
  tcElement* e = doc->GetDTD()->FindElementByName(name);
  return e ? doc->AllocateElement(e, true, false) : nullptr;
}

tcNode* NewText(tcDocument* doc, const std::wstring& text) { return doc->AllocateTextNodeWithValue(text); }

// Takes the tree out of the document first and frees it second. The pointer is dead afterwards,
// and so are pointers to nodes below it.
void Delete(tcDocument* doc, tcNode* node) {
  doc->DeleteTreeFromDoc(node);
  doc->DeleteTreeFromMem(node);
}

void InsertAt(tcNode* parent, tcNode* child, int index) { parent->InsertChild(child, index); }

// Clamps to 0..max. With three children, "7" gives 3, which is the place after the last child, and
// "-2" gives 0.
int ToIndex(const std::wstring& s, int max) { return std::max(0, std::min(tStringToInt(s), max)); }

// Moves node under parent at index (-1: last; -2: ordered place).
void MoveTo(tcNode* node, tcNode* parent, int index) {
  tsHeld held;
  node->RemoveNode();
  if (index == -2)
    parent->AddChildOrdered(node);
  else if (index < 0)
    parent->AddChildLast(node);
  else
    parent->InsertChild(node, index);
}

// Adds node as last child of sibling, or appends its text to the sibling's
// last text child. False when nothing was done.
void AddToSibling(tcDocument* doc, tcNode* node, tcNode* sibling) {
  tcText* text = AsText(node);
  tcText* last = AsText(sibling->GetLastChild());
  // Joining the texts avoids two text nodes in a row. The node is freed in this case, so the
  // caller must not use it again.
  if (text && last) {
    last->AppendText(text->GetTextW());
    Delete(doc, node);
    return;
  }
  MoveTo(node, sibling, -1);
}

// The new element named P1 in place of the node (replacewith).
bool ReplaceWith(tcDocument* doc, tcNode* node, const std::wstring& type, bool ordered) {
  tcNode* parent = node->GetParent();
  tcNode* e = NewElement(doc, type);
  // Both checks come before any edit, so an unknown element name leaves the tree as it was.
  if (!parent || !e) return false;
  if (ordered)
    parent->AddChildOrdered(e);
  else
    InsertAt(parent, e, node->FindOurIndex());
  // Attributes are carried over by name, as raw values. Those the new element does not define, and
  // those with an empty value, are dropped.
  if (tcElement* from = node->GetElement())
    for (int i = 0; i < from->GetNumAttributes(); ++i) {
      const tcAttribute* a = from->GetAttribute(i);
      const tcAttribute* b = e->GetElement()->FindAttributeByName(a->GetName());
      const std::wstring raw = node->GetAttributeRawAsString(a);
      if (b && !raw.empty()) e->SetAttributeRawByString(b, raw);
    }
  {
    tsHeld held;
    // Taking child 0 each time and adding it last keeps the children in order. They have to leave
    // before the Delete below, which frees whatever is still under the node.
    while (node->GetNumChildren() > 0) {
      tcNode* c = node->RemoveChildByIndex(0);
      e->AddChildLast(c);
    }
  }
  // The hold has ended by now, so only the children's moves are silent and not the removal of the
  // node itself.
  Delete(doc, node);
  return true;
}

// What one action works on: the match's node, its neighbours as they were
// before the action, the match's range in a text node split into before,
// range and after, and the action's parameters.
struct tsActionTarget {
  tcDocument* doc;
  tcEntry* entry;
  tcNode* node;
  tcNode* parent;
  tcNode* prev;
  tcNode* next;
  tcText* text;  // the node, when it is a text node
  int start, length;
  bool ranged;  // a text node with a range
  std::wstring before, range, after;
  const std::vector<std::wstring>& p;
  bool p1, p2;  // one, two parameters given
};

// What an action did: nothing; changed the entry; or changed nothing but
// still marks the document (an element the structure lacks).
enum class teActionDone { Nothing, Changed, MarkDocument };
constexpr teActionDone Did(bool done) { return done ? teActionDone::Changed : teActionDone::Nothing; }

teActionDone ActionSetAttribute(tsActionTarget& t, const std::wstring&) {
  if (!t.p2 || !t.node->IsElementNode() || !t.node->GetElement()) return teActionDone::Nothing;
  const tcAttribute* a = t.node->GetElement()->FindAttributeByName(t.p[0]);
  if (!a) return teActionDone::Nothing;
  t.node->SetAttributeDisplayByString(a, t.p[1], true, L",");
  return teActionDone::Changed;
}

// The text before and after the range as text nodes of their own beside the node.
void SplitOffBeforeAndAfter(tsActionTarget& t) {
  // The text after goes in first, at index + 1. Inserting the text before then pushes the node
  // along by one, which is harmless because FindOurIndex is asked again. "abcdef" with start 2 and
  // length 3 ends as "ab", the node, "f".
  if (!t.after.empty()) InsertAt(t.parent, NewText(t.doc, t.after), t.node->FindOurIndex() + 1);
  if (!t.before.empty()) InsertAt(t.parent, NewText(t.doc, t.before), t.node->FindOurIndex());
}

teActionDone ActionSplitText(tsActionTarget& t, const std::wstring&) {
  if (!t.ranged) return teActionDone::Nothing;
  SplitOffBeforeAndAfter(t);
  // An empty range would leave an empty text node between the two pieces, so the node goes
  // instead.
  if (t.range.empty())
    Delete(t.doc, t.node);
  else
    t.text->SetText(t.range);
  return teActionDone::Changed;
}

// The opposite of splittext: the range is cut out and the rest closes up in the same node.
// "abcdef" with start 2 and length 3 becomes "abf".
teActionDone ActionClipText(tsActionTarget& t, const std::wstring&) {
  if (!t.ranged) return teActionDone::Nothing;
  if ((t.before + t.after).empty())
    Delete(t.doc, t.node);
  else
    t.text->SetText(t.before + t.after);
  return teActionDone::Changed;
}

// prependtextchild, appendtextchild: the text joins the node's first (last)
// text child, or becomes one.
teActionDone ActionAddTextChild(tsActionTarget& t, const std::wstring& word) {
  if (!t.p1) return teActionDone::Nothing;
  const bool front = word == L"prependtextchild";
  tcText* child = AsText(front ? t.node->GetFirstChild() : t.node->GetLastChild());
  if (child)
    child->SetText(front ? t.p[0] + child->GetTextW() : child->GetTextW() + t.p[0]);
  else
    InsertAt(t.node, NewText(t.doc, t.p[0]), front ? 0 : t.node->GetNumChildren());
  return teActionDone::Changed;
}

// inserttextafter, inserttextbefore: the text joins the node's own text, or
// the text node beside it, or becomes a text node beside it.
teActionDone ActionInsertText(tsActionTarget& t, const std::wstring& word) {
  if (!t.p1 || !t.parent) return teActionDone::Nothing;
  const bool afterNode = word == L"inserttextafter";
  // The new text goes to the end or start of the node's whole text; the match's range plays no
  // part here.
  if (t.text) {
    t.text->SetText(afterNode ? t.text->GetTextW() + t.p[0] : t.p[0] + t.text->GetTextW());
  } else if (tcText* beside = AsText(afterNode ? t.next : t.prev)) {
    // The text is added on the side that faces the node, so it still directly follows or precedes
    // it. With P1 "x" and a next text "def", inserttextafter gives "xdef".
    beside->SetText(afterNode ? t.p[0] + beside->GetTextW() : beside->GetTextW() + t.p[0]);
  } else {
    InsertAt(t.parent, NewText(t.doc, t.p[0]), t.node->FindOurIndex() + (afterNode ? 1 : 0));
  }
  return teActionDone::Changed;
}

// insertbefore, insertafter: a new element beside the node.
teActionDone ActionInsertElement(tsActionTarget& t, const std::wstring& word) {
  if (!t.p1 || !t.parent) return teActionDone::Nothing;
  tcNode* e = NewElement(t.doc, t.p[0]);
  if (!e) return teActionDone::Nothing;
  InsertAt(t.parent, e, t.node->FindOurIndex() + (word == L"insertafter" ? 1 : 0));
  return teActionDone::Changed;
}

teActionDone ActionReplace(tsActionTarget& t, const std::wstring& word) {
  return Did(t.p1 && ReplaceWith(t.doc, t.node, t.p[0], word == L"replacewithandreorder"));
}

// addchildtoprev, addchildtonext.
teActionDone ActionAddChildToSibling(tsActionTarget& t, const std::wstring& word) {
  // Text siblings are refused, because only an element can take a child.
  tcNode* sibling = word == L"addchildtoprev" ? t.prev : t.next;
  if (!sibling || !sibling->IsElementNode()) return teActionDone::Nothing;
  AddToSibling(t.doc, t.node, sibling);
  return teActionDone::Changed;
}

teActionDone ActionMoveToNext(tsActionTarget& t, const std::wstring&) {
  if (!t.next || !t.next->IsElementNode()) return teActionDone::Nothing;
  // The node is a sibling of next and not one of its children, so the child count used as the
  // limit still holds once the node is taken out.
  MoveTo(t.node, t.next, t.p1 ? ToIndex(t.p[0], t.next->GetNumChildren()) : -1);
  return teActionDone::Changed;
}

teActionDone ActionMoveAfterGrandparent(tsActionTarget& t, const std::wstring&) {
  // Needs three levels above the node: the grandparent gives the position and its own parent
  // receives the node.
  tcNode* gp = t.parent ? t.parent->GetParent() : nullptr;
  tcNode* ggp = gp ? gp->GetParent() : nullptr;
  if (!ggp) return teActionDone::Nothing;
  MoveTo(t.node, ggp, gp->FindOurIndex() + 1);
  return teActionDone::Changed;
}

teActionDone ActionMoveAfterParent(tsActionTarget& t, const std::wstring&) {
  tcNode* gp = t.parent ? t.parent->GetParent() : nullptr;
  if (!gp) return teActionDone::Nothing;
  MoveTo(t.node, gp, t.parent->FindOurIndex() + 1);
  return teActionDone::Changed;
}

teActionDone ActionMergePrev(tsActionTarget& t, const std::wstring&) {
  if (!t.prev || !t.prev->IsElementNode()) return teActionDone::Nothing;
  // Children go over one by one from the front, so they follow the previous element's own children
  // in their old order. The emptied node is then deleted.
  while (t.node->GetNumChildren() > 0) {
    tsHeld held;
    t.prev->AddChildLast(t.node->RemoveChildByIndex(0));
  }
  Delete(t.doc, t.node);
  return teActionDone::Changed;
}

// A new element named P1 takes the node's place with the node in it; of a
// range in a text node, only the range (the text before and after it stay
// beside it as text nodes with "splittext" as P2).
teActionDone ActionInsertParent(tsActionTarget& t, const std::wstring&) {
  if (!t.p1) return teActionDone::Nothing;
  tcNode* node = t.node;
  // True when the range leaves out some of the text. A negative length also passes, but then the
  // range runs to the end and, from start 0, the text is set to what it was.
  if (t.text && t.start >= 0 && (t.start > 0 || t.length < static_cast<int>(t.text->GetTextW().size()))) {
    if (t.p2 && t.p[1] == L"splittext") SplitOffBeforeAndAfter(t);
    if (t.range.empty()) {
      // With nothing in the range there is nothing to wrap. The node goes, and the check below
      // returns before a new element is made.
      Delete(t.doc, node);
      node = nullptr;
    } else {
      t.text->SetText(t.range);
    }
  }
  if (!node || !t.parent) return teActionDone::Changed;
  tcNode* e = NewElement(t.doc, t.p[0]);
  if (!e) return teActionDone::MarkDocument;
  tsHeld held;
  // The new element has to take the node's place first, while the node is still under the parent;
  // only then can the node go inside it.
  t.parent->ReplaceChild(node, e);
  e->AddChildLast(node);
  return teActionDone::Changed;
}

teActionDone ActionInsertChild(tsActionTarget& t, const std::wstring&) {
  if (!t.p2 || !t.node->IsElementNode()) return teActionDone::Nothing;
  tcNode* e = NewElement(t.doc, t.p[1]);
  if (!e) return teActionDone::MarkDocument;
  // P1 is the position and P2 the element name, the reverse of what insertparent's first parameter
  // might suggest.
  InsertAt(t.node, e, ToIndex(t.p[0], t.node->GetNumChildren()));
  return teActionDone::Changed;
}

// moveup, movedown: one place among the siblings.
teActionDone ActionMoveUpOrDown(tsActionTarget& t, const std::wstring& word) {
  if (t.node == t.entry) return teActionDone::Nothing;
  return Did(word == L"moveup" ? t.node->MoveNodeUp() : t.node->MoveNodeDown());
}

teActionDone ActionPullRug(tsActionTarget& t, const std::wstring&) {
  // The entry is the root of what the rules work on and has to outlive the passes, so it is left
  // alone.
  if (t.node == t.entry) return teActionDone::Nothing;
  tsHeld held;
  tPullRug(t.node);
  return teActionDone::Changed;
}

// Last under the grandparent, or (P1 false) in its ordered place.
teActionDone ActionMoveToGrandparent(tsActionTarget& t, const std::wstring&) {
  tcNode* gp = t.parent ? t.parent->GetParent() : nullptr;
  if (!gp) return teActionDone::Nothing;
  MoveTo(t.node, gp, !t.p1 || tStrIsTrueHelper(t.p[0]) ? -1 : -2);
  return teActionDone::Changed;
}

// discard, delete: the range out of the text, or the node (never the entry).
teActionDone ActionDiscard(tsActionTarget& t, const std::wstring&) {
  // Three cases, shown on "abcdef": start 2, length 3 leaves "abf"; start 0, length 3 leaves
  // "def"; start 0, length 6 covers all the text, so the node itself goes. Nodes without a range
  // take the last branch too.
  if (t.ranged && t.start > 0) {
    t.text->SetText(t.before + t.after);
  } else if (t.ranged && t.start == 0 && t.range.size() < t.text->GetTextW().size()) {
    t.text->SetText(t.after);
  } else {
    if (t.node == t.entry) return teActionDone::Nothing;
    Delete(t.doc, t.node);
  }
  return teActionDone::Changed;
}

using tfParserAction = teActionDone (*)(tsActionTarget&, const std::wstring& word);

// Built at the first call and shared afterwards. Keys must be lower case, because
// tApplyParserAction lowers the word before the lookup. Words that share a function are told apart
// by the word passed to it. "lua" is absent, as it is handled before the lookup.
const std::map<std::wstring, tfParserAction>& ParserActions() {
  static const std::map<std::wstring, tfParserAction> actions = {
      {L"setattribute", ActionSetAttribute},
      {L"splittext", ActionSplitText},
      {L"cliptext", ActionClipText},
      {L"prependtextchild", ActionAddTextChild},
      {L"appendtextchild", ActionAddTextChild},
      {L"inserttextafter", ActionInsertText},
      {L"inserttextbefore", ActionInsertText},
      {L"insertbefore", ActionInsertElement},
      {L"insertafter", ActionInsertElement},
      {L"replacewith", ActionReplace},
      {L"replacewithandreorder", ActionReplace},
      {L"addchildtoprev", ActionAddChildToSibling},
      {L"addchildtonext", ActionAddChildToSibling},
      {L"movetonext", ActionMoveToNext},
      {L"moveaftergrandparent", ActionMoveAfterGrandparent},
      {L"moveafterparent", ActionMoveAfterParent},
      {L"mergeprev", ActionMergePrev},
      {L"insertparent", ActionInsertParent},
      {L"insertchild", ActionInsertChild},
      {L"moveup", ActionMoveUpOrDown},
      {L"movedown", ActionMoveUpOrDown},
      {L"pullrug", ActionPullRug},
      {L"movetograndparent", ActionMoveToGrandparent},
      {L"discard", ActionDiscard},
      {L"delete", ActionDiscard},
  };
  return actions;
}

// The "lua" action: the script runs with the entry and node as the current ones.
void RunActionScript(tcEntry* entry, tcNode* node, const std::wstring& script) {
  // The old values are put back afterwards, so a caller that already had a current entry and node
  // finds them unchanged.
  tcNode* oldNode = gCurrentNode;
  tcEntry* oldEntry = gCurrentEntry;
  gCurrentEntry = entry;
  gCurrentNode = node;
  std::wstring out;
  tLuaExecuteScriptFromString(script, out, "main", 0);
  gCurrentNode = oldNode;
  gCurrentEntry = oldEntry;
}

}  // namespace

void tApplyParserAction(tcDocument* doc, tcEntry* entry, const tsMatch& match, std::wstring word,
                        const std::vector<std::wstring>& p) {
  word = tMakeLower(word);
  tcNode* node = match.pNode;
  if (!doc || !entry || !node) return;
  // Scripts leave before RequestModify3 and before the marking at the end, so this function
  // neither asks for the entry nor marks it on their behalf.
  if (word == L"lua") {
    if (!p.empty()) RunActionScript(entry, node, p[0]);
    return;
  }
  // Asked before the neighbours are read. A refusal ends the action with nothing touched.
  if (!doc->RequestModify3(entry, true)) return;
  tsActionTarget t{doc, entry, node, node->GetParent(), node->GetPrevious(), node->GetNext(), AsText(node),
                   match.nStart, match.nLength, false, {}, {}, {}, p, !p.empty(), p.size() >= 2};
  t.ranged = t.text && t.start >= 0;
  if (t.ranged) {
    const std::wstring& text = t.text->GetTextW();
    // A start or length past the end is cut to the text, and a negative length means up to the
    // end. For six characters, start 4 and length 5 give s = 4 and l = 2. Without this, substr
    // could throw.
    const size_t s = std::min<size_t>(t.start, text.size());
    const size_t l = t.length < 0 ? text.size() - s : std::min<size_t>(t.length, text.size() - s);
    t.before = text.substr(0, s);
    t.range = text.substr(s, l);
    t.after = text.substr(s + l);
  }
  const auto action = ParserActions().find(word);
  // An unknown word does nothing and marks nothing.
  if (action == ParserActions().end()) return;
  const teActionDone done = action->second(t, word);
  if (done == teActionDone::Changed) entry->SetChanged(true, false);
  if (done != teActionDone::Nothing) doc->SetDirty(true);
}

int tApplyParserActionsToEntry(tcFilterParser* filter, tcDocument* doc, tcEntry* entry) {
  // Stays alive until the return, so it covers every pass.
  tcKeepTimestamps keep;
  int count = 0;
  std::vector<tsHighlight> highlights;
  if (filter && entry && filter->Pass(entry, &highlights)) {
    tcParser* parser = filter->GetParser();
    while (count < kMaxRepeats) {
      ++count;
      for (const tsHighlight& h : highlights) {
        if (!h.pNode) continue;
        tsParseMatchInfo info;
        if (!parser->Parse(h.pNode, 0, L"root", info)) continue;
        const std::vector<tsMatch> matches = info.TopOfStack();
        tcNodeSet set;
        // All matched nodes enter the set before any action runs. The NodeNotInSet test below can
        // then fail only for a node that has left the set since, such as one an earlier match's
        // action deleted.
        for (const tsMatch& m : matches)
          if (m.pNode) set.AddNode(m.pNode);
        for (const tsMatch& m : matches) {
          if (!m.pNode || set.NodeNotInSet(m.pNode) || m.IsChain()) continue;
          for (const auto& kv : parser->GetActions())
            if (tRegMatch(m.sRule, kv.first, true))
              for (const tsParserAction& a : kv.second) tApplyParserAction(doc, entry, m, a.sWord, a.aParams);
        }
      }
      // The old highlights point at nodes the actions may have freed, so they are dropped before
      // the entry is filtered anew.
      highlights.clear();
      if (!filter->Pass(entry, &highlights)) break;
    }
    // Many passes suggest rules that feed themselves, so the user is told, although the result
    // stands.
    if (count > 20) kwLogVisibleWarning(L"info: graph recursion-repeat safetycount:%d", count);
  }
  return count;
}
