#include "section/ParserActions.h"

#include <algorithm>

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

const int kMaxRepeats = 1000;

// Node events held while nodes move.
struct tsHeld {
  tcEventSuppressor a{Evt_NodeRemoved}, b{Evt_NodeInserted}, c{Evt_NodePostRemove};
};

bool IsText(const tcNode* n) { return n && n->GetClassType() == NODE_TEXTNODE; }
tcText* AsText(tcNode* n) { return IsText(n) ? static_cast<tcText*>(n) : nullptr; }

tcNode* NewElement(tcDocument* doc, const std::wstring& name) {
  tcElement* e = doc->GetDTD()->FindElementByName(name);
  return e ? doc->AllocateElement(e, true, false) : nullptr;
}

tcNode* NewText(tcDocument* doc, const std::wstring& text) { return doc->AllocateTextNodeWithValue(text); }

void Delete(tcDocument* doc, tcNode* node) {
  doc->DeleteTreeFromDoc(node);
  doc->DeleteTreeFromMem(node);
}

void InsertAt(tcNode* parent, tcNode* child, int index) { parent->InsertChild(child, index); }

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
  if (!parent || !e) return false;
  if (ordered)
    parent->AddChildOrdered(e);
  else
    InsertAt(parent, e, node->FindOurIndex());
  if (tcElement* from = node->GetElement())
    for (int i = 0; i < from->GetNumAttributes(); ++i) {
      const tcAttribute* a = from->GetAttribute(i);
      const tcAttribute* b = e->GetElement()->FindAttributeByName(a->GetName());
      const std::wstring raw = node->GetAttributeRawAsString(a);
      if (b && !raw.empty()) e->SetAttributeRawByString(b, raw);
    }
  {
    tsHeld held;
    while (node->GetNumChildren() > 0) {
      tcNode* c = node->RemoveChildByIndex(0);
      e->AddChildLast(c);
    }
  }
  Delete(doc, node);
  return true;
}

}  // namespace

void tApplyParserAction(tcDocument* doc, tcEntry* entry, const tsMatch& match, std::wstring word,
                        const std::vector<std::wstring>& p) {
  word = tMakeLower(word);
  tcNode* node = match.pNode;
  if (!doc || !entry || !node) return;
  const bool p1 = !p.empty(), p2 = p.size() >= 2;
  tcNode* parent = node->GetParent();
  tcNode* prev = node->GetPrevious();
  tcNode* next = node->GetNext();
  tcText* text = AsText(node);
  const int start = match.nStart, length = match.nLength;
  const bool ranged = text && start >= 0;
  auto allow = [&] { return doc->RequestModify3(entry, true); };
  bool changed = true;
  bool dirtyAnyway = false;

  if (word == L"lua") {
    if (!p1) return;
    tcNode* oldNode = gCurrentNode;
    tcEntry* oldEntry = gCurrentEntry;
    gCurrentEntry = entry;
    gCurrentNode = node;
    std::wstring out;
    tLuaExecuteScriptFromString(p[0], out, "main", 0);
    gCurrentNode = oldNode;
    gCurrentEntry = oldEntry;
    return;
  }
  if (!allow()) return;
  // The range split into before, range and after.
  std::wstring before, range, after;
  if (ranged) {
    const std::wstring& t = text->GetTextW();
    const size_t s = std::min<size_t>(start, t.size());
    const size_t l = length < 0 ? t.size() - s : std::min<size_t>(length, t.size() - s);
    before = t.substr(0, s);
    range = t.substr(s, l);
    after = t.substr(s + l);
  }

  if (word == L"setattribute") {
    if (!p2 || !node->IsElementNode() || !node->GetElement()) return;
    const tcAttribute* a = node->GetElement()->FindAttributeByName(p[0]);
    if (!a) return;
    node->SetAttributeDisplayByString(a, p[1], true, L",");
  } else if (word == L"splittext") {
    if (!ranged) return;
    if (!after.empty()) InsertAt(parent, NewText(doc, after), node->FindOurIndex() + 1);
    if (!before.empty()) InsertAt(parent, NewText(doc, before), node->FindOurIndex());
    if (range.empty())
      Delete(doc, node);
    else
      text->SetText(range);
  } else if (word == L"cliptext") {
    if (!ranged) return;
    if ((before + after).empty())
      Delete(doc, node);
    else
      text->SetText(before + after);
  } else if (word == L"prependtextchild" || word == L"appendtextchild") {
    if (!p1) return;
    const bool front = word == L"prependtextchild";
    tcText* t = AsText(front ? node->GetFirstChild() : node->GetLastChild());
    if (t)
      t->SetText(front ? p[0] + t->GetTextW() : t->GetTextW() + p[0]);
    else
      InsertAt(node, NewText(doc, p[0]), front ? 0 : node->GetNumChildren());
  } else if (word == L"inserttextafter" || word == L"inserttextbefore") {
    if (!p1 || !parent) return;
    const bool afterNode = word == L"inserttextafter";
    if (text) {
      text->SetText(afterNode ? text->GetTextW() + p[0] : p[0] + text->GetTextW());
    } else if (tcText* t = AsText(afterNode ? next : prev)) {
      t->SetText(afterNode ? p[0] + t->GetTextW() : t->GetTextW() + p[0]);
    } else {
      InsertAt(parent, NewText(doc, p[0]), node->FindOurIndex() + (afterNode ? 1 : 0));
    }
  } else if (word == L"insertbefore" || word == L"insertafter") {
    if (!p1 || !parent) return;
    tcNode* e = NewElement(doc, p[0]);
    if (!e) return;
    InsertAt(parent, e, node->FindOurIndex() + (word == L"insertafter" ? 1 : 0));
  } else if (word == L"replacewith" || word == L"replacewithandreorder") {
    if (!p1 || !ReplaceWith(doc, node, p[0], word == L"replacewithandreorder")) return;
  } else if (word == L"addchildtoprev" || word == L"addchildtonext") {
    tcNode* sibling = word == L"addchildtoprev" ? prev : next;
    if (!sibling || !sibling->IsElementNode()) return;
    AddToSibling(doc, node, sibling);
  } else if (word == L"movetonext") {
    if (!next || !next->IsElementNode()) return;
    MoveTo(node, next, p1 ? ToIndex(p[0], next->GetNumChildren()) : -1);
  } else if (word == L"moveaftergrandparent") {
    tcNode* gp = parent ? parent->GetParent() : nullptr;
    tcNode* ggp = gp ? gp->GetParent() : nullptr;
    if (!ggp) return;
    MoveTo(node, ggp, gp->FindOurIndex() + 1);
  } else if (word == L"moveafterparent") {
    tcNode* gp = parent ? parent->GetParent() : nullptr;
    if (!gp) return;
    MoveTo(node, gp, parent->FindOurIndex() + 1);
  } else if (word == L"mergeprev") {
    if (!prev || !prev->IsElementNode()) return;
    while (node->GetNumChildren() > 0) {
      tsHeld held;
      prev->AddChildLast(node->RemoveChildByIndex(0));
    }
    Delete(doc, node);
  } else if (word == L"insertparent") {
    if (!p1) return;
    if (text && start >= 0 && (start > 0 || length < static_cast<int>(text->GetTextW().size()))) {
      const bool split = p2 && p[1] == L"splittext";
      if (split) {
        if (!after.empty()) InsertAt(parent, NewText(doc, after), node->FindOurIndex() + 1);
        if (!before.empty()) InsertAt(parent, NewText(doc, before), node->FindOurIndex());
      }
      if (range.empty()) {
        Delete(doc, node);
        node = nullptr;
      } else {
        text->SetText(range);
      }
    }
    if (node && parent) {
      tcNode* e = NewElement(doc, p[0]);
      if (e) {
        tsHeld held;
        parent->ReplaceChild(node, e);
        e->AddChildLast(node);
      } else {
        changed = false;
        dirtyAnyway = true;
      }
    }
  } else if (word == L"insertchild") {
    if (!p2 || !node->IsElementNode()) return;
    tcNode* e = NewElement(doc, p[1]);
    if (e)
      InsertAt(node, e, ToIndex(p[0], node->GetNumChildren()));
    else {
      changed = false;
      dirtyAnyway = true;
    }
  } else if (word == L"moveup" || word == L"movedown") {
    if (node == entry) return;
    if (!(word == L"moveup" ? node->MoveNodeUp() : node->MoveNodeDown())) return;
  } else if (word == L"pullrug") {
    if (node == entry) return;
    tsHeld held;
    tPullRug(node);
  } else if (word == L"movetograndparent") {
    tcNode* gp = parent ? parent->GetParent() : nullptr;
    if (!gp) return;
    MoveTo(node, gp, !p1 || tStrIsTrueHelper(p[0]) ? -1 : -2);
  } else if (word == L"discard" || word == L"delete") {
    if (ranged && start > 0) {
      text->SetText(before + after);
    } else if (ranged && start == 0 && range.size() < text->GetTextW().size()) {
      text->SetText(after);
    } else {
      if (node == entry) return;
      Delete(doc, node);
    }
  } else {
    return;
  }
  if (changed) entry->SetChanged(true, false);
  if (changed || dirtyAnyway) doc->SetDirty(true);
}

int tApplyParserActionsToEntry(tcFilterParser* filter, tcDocument* doc, tcEntry* entry) {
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
        for (const tsMatch& m : matches)
          if (m.pNode) set.AddNode(m.pNode);
        for (const tsMatch& m : matches) {
          if (!m.pNode || set.NodeNotInSet(m.pNode) || m.IsChain()) continue;
          for (const auto& kv : parser->GetActions())
            if (tRegMatch(m.sRule, kv.first, true))
              for (const tsParserAction& a : kv.second) tApplyParserAction(doc, entry, m, a.sWord, a.aParams);
        }
      }
      highlights.clear();
      if (!filter->Pass(entry, &highlights)) break;
    }
    if (count > 20) kwLogVisibleWarning(L"info: graph recursion-repeat safetycount:%d", count);
  }
  return count;
}
