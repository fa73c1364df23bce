#include "editing/NodeMoves.h"

#include <algorithm>
#include <map>
#include <memory>

#include "common/DocumentHelpers.h"
#include "common/ElementCreation.h"
#include "common/LanguageSets.h"
#include "common/Privileges.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/docstyles/StylesDoc.h"

// ---------------------------------------------------------------- clipboard

namespace {

// A reference to the node, not a copy of it. Cut and copy store the same thing and differ in the
// mode, which decides at paste time whether the node is moved or cloned.
struct tsNodeClip {
  tcNodeSet node;  // at most one; forgets a deleted node
  int mode = kNodeClipCut;
};

// Keyed by document pointer, so a node put on the clipboard of one document is not found through
// another. The map is built on first use.
std::map<const tcDocument*, tsNodeClip>& Clips() {
  static std::map<const tcDocument*, tsNodeClip> clips;
  return clips;
}

void EntryOfNodeChanged(tcNode* node) {
  if (tcEntry* entry = tGetNodeEntry(node)) Evt_EntryChanged.Trigger(tEditingWindowOf(node), entry);
}

// A null parent is refused even when the superuser switch lifts the parent-child rule. The switch
// applies to pasting; tDropPlacement calls MayAddChild directly and so ignores it.
bool MayGoUnder(const tcNode* parent, const tcNode* child) {
  return parent && (tsSuperuserSettings::bAllowAddChildWithNoChildRelation || MayAddChild(parent, child));
}

// After a node moved (cut and pasted, or dropped) from between the nodes of
// from: the texts that now stand side by side where it was and where it
// came join, and an error node met by a text there parses again, in place
// (tJoinTextsThatMeet); every other node stays the node it was (the
// windows may show it). A text node moved may be gone then, joined to the
// text before it.
bool JoinTextsAfterMove(tcDocument* doc, const tsNodesMet& from, tcNode* moved) {
  return tJoinTextsThatMeet(doc, {from, {moved->GetPrevious(), moved}, {moved, moved->GetNext()}});
}

// A text node has no element type to narrow the work to, so the whole parent is renumbered for it;
// for other nodes the siblings of the moved type are enough. The null check lets callers pass a
// former parent that may not exist.
void Renumber(tcNode* moved, tcNode* parent) {
  if (!parent) return;
  if (moved->IsKindOfClass(NODE_TEXTNODE))
    CalculateAutoNumbering(parent);
  else
    CalculateAutoNumberingForElement(parent, moved->GetElementTypeID());
}

bool HasRefs(const tcNode* n) {
  return n && (n->IsKindOfClass(NODE_REFERENCES) || n->HasDescendantsOfClassKind(NODE_REFERENCES));
}

// The section of where rebuilds its cross-reference cache when a moved or
// copied tree holds references.
void MarkRefCache(const tcNode* moved, const tcNode* parent, const tcNode* where) {
  // References already under the parent count too, even if the moved node has none. A null parent
  // is allowed and leaves the decision to the moved node alone.
  if (!HasRefs(moved) && !HasRefs(parent)) return;
  if (tcLanguage* s = tGetNodeSection(where)) s->m_bRebuildRefCache = true;
}

}  // namespace

// Null when nothing was put on the clipboard or the node has since been forgotten by its set; mode
// is written only when a node is returned, so callers preset it.
tcNode* tNodeClipboard(const tcDocument* doc, int* mode) {
  auto it = Clips().find(doc);
  if (it == Clips().end() || it->second.node.GetNumNodes() == 0) return nullptr;
  tcNode* n = it->second.node.GetNode(0);
  if (!it->second.node.NodeInSet(n)) return nullptr;
  if (mode) *mode = it->second.mode;
  return n;
}

void tSetNodeClipboard(tcDocument* doc, tcNode* node, int mode) {
  if (!doc) return;
  tsNodeClip& c = Clips()[doc];
  c.node.Clear();
  if (node) c.node.AddNode(node);
  c.mode = mode;
  // Clearing removes the document's record altogether, so the mode passed along with a null node
  // has no lasting effect.
  if (!node) Clips().erase(doc);
}

// Entries are kept off the clipboard. Copying has the same limit but does not need the right to
// edit, since it leaves the source alone.
bool tNodeMayCut(const tcDocument* doc, const tcNode* node) {
  return node && tCanEditEntries(doc) && !node->IsClass(NODE_ENTRY);
}

bool tNodeMayCopy(const tcNode* node) { return node && !node->IsClass(NODE_ENTRY); }

namespace {

// Whether the paste moves the clipboard node (a cut one, within its
// section) rather than copying it.
bool PasteMoves(const tcNode* clip, int mode, const tcNode* at) {
  return mode == kNodeClipCut && tGetNodeSection(at) == tGetNodeSection(clip);
}

// The field rights' word on the clipboard node going under parent.
bool FieldRightsLetPaste(const tcDocument* doc, const tcNode* clip, int mode, const tcNode* at, const tcNode* parent) {
  return tFieldRightsLetNodeGo(doc, clip, parent, PasteMoves(clip, mode, at),
                               g_LocEngine.FindTranslation("REFUSED_NODE_NOT_PASTED"));
}

}  // namespace

bool tNodeMayPaste(const tcDocument* doc, const tcNode* node) {
  if (!node || !tCanEditEntries(doc) || node->IsKindOfClass(NODE_TEXTNODE)) return false;
  int mode = kNodeClipCut;
  const tcNode* clip = tNodeClipboard(doc, &mode);
  return clip && MayGoUnder(node, clip) && node != clip && !node->IsDescendantOf(clip) &&
         FieldRightsLetPaste(doc, clip, mode, node, node);
}

bool tNodeMayPasteAfter(const tcDocument* doc, const tcNode* node) {
  int mode = kNodeClipCut;
  const tcNode* clip = tNodeClipboard(doc, &mode);
  const tcNode* parent = node ? node->GetParent() : nullptr;
  return clip && parent && FieldRightsLetPaste(doc, clip, mode, node, parent);
}

std::wstring tNodeCommandRightsRefusal(const tcDocument* doc, const tcNode* node, int id) {
  const bool move = id == Node_MoveUp || id == Node_MoveDn;
  const bool paste = id == Node_Paste || id == Node_PasteAfter;
  if (doc && node && (id == Node_AddText || id == Node_AddOrEditTextDlg)) return tNodeAddTextRefusal(doc, node);
  if (!doc || !node || !(move || paste || id == Node_Cut)) return std::wstring();
  const bool entry = node->IsClass(NODE_ENTRY);
  const std::wstring what = g_LocEngine.FindTranslation(move && entry ? "REFUSED_ENTRY_NOT_MOVED"
                                                        : move        ? "REFUSED_NODE_NOT_MOVED"
                                                        : paste       ? "REFUSED_NODE_NOT_PASTED"
                                                                      : "REFUSED_NODE_NOT_CUT");
  // A TMX, XLIFF or XML document takes none of them, whoever works in it.
  if (tDocIsGenericXML(doc)) return tEntryEditRefusal(doc, what);
  // An entry is not cut as a node; it moves among the section's entries.
  if (id == Node_Cut && entry) return std::wstring();
  if (!tCanEditEntries(doc)) return tEntryEditRefusalText(what);
  std::wstring refusal;
  if (paste) {
    int mode = kNodeClipCut;
    const tcNode* clip = tNodeClipboard(doc, &mode);
    const tcNode* parent = id == Node_PasteAfter ? node->GetParent() : node;
    if (clip && parent) tFieldRightsLetNodeGo(doc, clip, parent, PasteMoves(clip, mode, node), what, &refusal);
    return refusal;
  }
  std::wstring field;
  if (tNodeHoldsLockedField(doc, node, id == Node_Cut, &field)) refusal = tLockedFieldRefusalText(what, teFieldHolder::It, field);
  if (refusal.empty() && move && entry) {
    // In a sorted section an entry moves among its homonyms by taking its
    // neighbour's number: both numbers change.
    const tcEntry* e = static_cast<const tcEntry*>(node);
    const tcLanguage* section = tGetNodeSection(e);
    if (section && section->GetSectionSortMethod()) refusal = tHomonymNumberRefusal(e, what);
  }
  return refusal;
}

namespace {

bool SetClip(tiNodeTreeView* tree, tcDocument* doc, tcNode* node, int mode) {
  tcNode* old = tNodeClipboard(doc);
  // The clipboard is emptied before the old node's row is refreshed, so the refresh already finds
  // that node off the clipboard. The new node's row is likewise refreshed after it has been
  // stored.
  tSetNodeClipboard(doc, nullptr, mode);
  if (tree && old) tree->RefreshNodeItem(old);
  tSetNodeClipboard(doc, node, mode);
  if (tree) tree->RefreshNodeItem(node);
  return true;
}

// A copy of the clipboard node under the target.
bool PasteCopy(tiNodeTreeView* tree, tcDocument* doc, tcNode* at, tcNode* clip, bool after) {
  tcDebugContext scope("OnPasteCopy");
  tcNode* parent = after ? at->GetParent() : at;
  if (!MayGoUnder(parent, clip)) return false;
  tcEntry* target = tGetNodeEntry(at);
  tcCloneContext ctx;
  ctx.pTargetDoc = doc;
  ctx.pSourceDoc = tGetNodeDoc(clip);
  tcNode* copy = clip->CloneTree(ctx);
  if (!copy) return false;
  if (after)
    parent->InsertChild(copy, at->FindOurIndex() + 1);
  else
    at->AddChildOrdered(copy);
  MarkRefCache(clip, parent, at);
  MarkRefCache(clip, nullptr, clip);
  Renumber(copy, parent);
  if (target) target->SetChanged(true, true);
  doc->SetDirty();
  LemmaHasChanged(at, true);
  tNodeModified(doc, copy->IsClass(NODE_TEXTNODE) ? parent : copy, true, true);
  // A text copied beside another joins it. The node pasted after may be
  // one of the two parsed again and go: its entry and window are taken
  // first.
  void* window = tEditingWindowOf(at);
  JoinTextsAfterMove(doc, tsNodesMet{}, copy);
  if (target) Evt_EntryChanged.Trigger(window, target);
  if (tree) {
    tree->RebuildRows();
    tree->SelectNode(parent);
  }
  return true;
}

}  // namespace

bool tNodeCmdCut(tiNodeTreeView* tree, tcDocument* doc, tcNode* node) {
  tcDebugContext scope("Node_Cut");
  if (!node || !doc || !AttemptModifyEntryHelper(node, 0)) return false;
  return SetClip(tree, doc, node, kNodeClipCut);
}

bool tNodeCmdCopy(tiNodeTreeView* tree, tcDocument* doc, tcNode* node) {
  if (!node || !doc) return false;
  return SetClip(tree, doc, node, kNodeClipCopy);
}

bool tNodeCmdPaste(tiNodeTreeView* tree, tcDocument* doc, tcNode* node, bool after) {
  tcDebugContext scope(after ? "Node_PasteAfter" : "Node_Paste");
  int mode = kNodeClipCut;
  tcNode* clip = tNodeClipboard(doc, &mode);
  if (!node || !doc || !clip || !AttemptModifyEntryHelper(node, 0)) return false;
  tcNode* parent = after ? node->GetParent() : node;
  // Never below itself: a target inside the clipboard node is refused, for
  // paste after as for paste.
  const bool cycle = !parent || parent == clip || parent->IsDescendantOf(clip);
  bool done = false;
  if (!cycle && (after ? tNodeMayPasteAfter(doc, node) : tNodeMayPaste(doc, node))) {
    if (mode == kNodeClipCopy) {
      done = PasteCopy(tree, doc, node, clip, after);
    } else if (MayGoUnder(parent, clip)) {
      tcDebugContext paste("OnPaste");
      tcEntry* target = tGetNodeEntry(node);
      tcEntry* source = tGetNodeEntry(clip);
      if (tGetNodeSection(node) != tGetNodeSection(clip)) {
        done = PasteCopy(tree, doc, node, clip, after);
      } else if (source == target || AttemptModifyEntryHelper(source, 1)) {
        tcNode* oldParent = clip->GetParent();
        const tsNodesMet from = tNodesBeside(clip);
        // A language set's own fields stay with the set.
        tcLanguageSetKeeper set(clip);
        if (after) {
          clip->RemoveNode();
          parent->InsertChild(clip, node->FindOurIndex() + 1);
        } else {
          clip->MoveNode(node);
        }
        set.Keep();
        MarkRefCache(clip, parent, node);
        Renumber(clip, parent);
        Renumber(clip, oldParent);
        tNodeModified(doc, oldParent, true, true);
        tNodeModified(doc, parent, true, true);
        if (target) target->SetChanged(true, true);
        if (source && source != target) {
          source->SetChanged(true, true);
          Evt_EntryChanged.Trigger(nullptr, source);
        }
        doc->SetDirty();
        LemmaHasChanged(node, true);
        // The node pasted after may be a text that the clipboard's joins.
        void* window = tEditingWindowOf(node);
        JoinTextsAfterMove(doc, from, clip);
        if (target) Evt_EntryChanged.Trigger(window, target);
        if (tree) {
          tree->RebuildRows();
          tree->RefreshAutoNumberedItems(target);
          tree->EnsureNodeVisible(parent);
        }
        done = true;
      }
    }
  }
  if (!done)
    kwLogError(after ? L"CEdit: OnPasteAfter: Unhandled pasteafter (nID=%d)" : L"CEdit: OnPaste: Unhandled paste (nID=%d)",
               after ? static_cast<int>(Node_PasteAfter) : static_cast<int>(Node_Paste));
  return done;
}

// ---------------------------------------------------------------- moves

namespace {

// Order is free without an element, where character data is allowed, or where the present children
// do not match the element's sequence in full. In the last case there is no valid order that a
// move could break.
bool FreeOrder(const tcNode* parent) {
  const tcElement* e = parent->GetElement();
  if (!e || e->AllowsPCDATA() || e->FindAttributePCData()) return true;
  return parent->FindChildElementInChildNodes(e->GetNumChildElements()) != parent->GetNumChildren();
}

// The ordered search: the node's element steps through the parent's
// element sequence until the sequence fits the parent's element.
int TargetByDTD(const tcNode* node, int step) {
  const tcNode* parent = node ? node->GetParent() : nullptr;
  const tcElement* pe = parent ? parent->GetElement() : nullptr;
  if (!pe || !node->GetElement()) return -1;
  // Children without an element are left out of the sequence, so its positions differ from child
  // positions. With an elementless child on index 1, children 0, 2 and 3 become items 0, 1 and 2,
  // and childIndex leads back.
  std::vector<tcElement*> seq;
  std::vector<int> childIndex;  // the child position of each sequence item
  int at = -1;
  for (int i = 0; i < parent->GetNumChildren(); ++i) {
    const tcNode* c = parent->GetChild(i);
    if (!c->GetElement()) continue;
    if (c == node) at = static_cast<int>(seq.size());
    seq.push_back(c->GetElement());
    childIndex.push_back(i);
  }
  if (at < 0) return -1;
  const int relations = pe->GetNumChildElements();
  // The swaps add up: moving C up in A B C tries A C B, then C A B. The first order that matches
  // in full wins, and the result is the child position the displaced item held; running off either
  // end gives -1.
  for (int j = at; j + step >= 0 && j + step < static_cast<int>(seq.size()); j += step) {
    std::swap(seq[j], seq[j + step]);
    if (pe->FindChildElementInChildNodes(relations, seq) == static_cast<int>(seq.size())) return childIndex[j + step];
  }
  return -1;
}

// Where the structure lets the node go one step up (-1) or down (1),
// whoever asks.
int StructureTarget(const tcNode* node, int step) {
  if (!node || node->IsClass(NODE_ENTRY)) return -1;
  const tcNode* parent = node->GetParent();
  const tcNode* n = step < 0 ? node->GetPrevious() : node->GetNext();
  if (!parent || !n) return -1;
  const bool error = n->IsClass(NODE_ERROR);
  if (error && !(step < 0 ? n->GetPrevious() : n->GetNext())) return -1;
  const int i = node->FindOurIndex();
  if (FreeOrder(parent)) return i + (error ? 2 * step : step);
  if (n->GetElement() == node->GetElement()) return i + step;
  return TargetByDTD(node, step);
}

int Target(const tcNode* node, int step) {
  if (!node || !tCanEditEntries(tGetNodeDoc(node))) return -1;
  return StructureTarget(node, step);
}

}  // namespace

namespace {

// Why the entry may not change places with its neighbour above (up) or
// below by its section's order alone: any neighbour in a manually ordered
// section, else only the homonym of the next number. Empty where it may.
std::wstring EntryPlaceRefusal(const tcEntry* entry, bool up) {
  const tcLanguage* section = tGetNodeSection(entry);
  const tcNode* beside = up ? entry->GetPrevious() : entry->GetNext();
  const tcEntry* other = beside && beside->IsKindOfClass(NODE_ENTRY) ? static_cast<const tcEntry*>(beside) : nullptr;
  const std::wstring what = loc::Tr("REFUSED_ENTRY_NOT_MOVED");
  if (section && !section->GetSectionSortMethod()) {
    if (other) return std::wstring();
    return loc::TrFill(up ? "MOVE_REFUSED_ALREADY_FIRST" : "MOVE_REFUSED_ALREADY_LAST", {what});
  }
  const int h = entry->GetHomNum();
  if (h == 0) return loc::TrFill("MOVE_REFUSED_NO_HOMONYMS", {what});
  if (other && (!up || h > 1) && other->GetHomNum() == (up ? h - 1 : h + 1) &&
      other->GetLemmaSignL() == entry->GetLemmaSignL())
    return std::wstring();
  return loc::TrFill(up ? "MOVE_REFUSED_FIRST_HOMONYM" : "MOVE_REFUSED_LAST_HOMONYM", {what});
}

}  // namespace

bool tCanMoveEntry(const tcEntry* entry, bool up) { return entry && EntryPlaceRefusal(entry, up).empty(); }

std::wstring tNodeMoveStructureRefusal(const tcDocument* doc, const tcNode* node, bool up) {
  if (!doc || !node || !node->GetParent() || tDocIsGenericXML(doc)) return std::wstring();
  if (node->IsClass(NODE_ENTRY)) return EntryPlaceRefusal(static_cast<const tcEntry*>(node), up);
  const int step = up ? -1 : 1;
  if (StructureTarget(node, step) != -1) return std::wstring();
  // An error node at the end is no place to go to.
  const tcNode* beside = up ? node->GetPrevious() : node->GetNext();
  if (beside && beside->IsClass(NODE_ERROR)) beside = up ? beside->GetPrevious() : beside->GetNext();
  const std::wstring what = loc::Tr("REFUSED_NODE_NOT_MOVED");
  if (!beside) return loc::TrFill(up ? "MOVE_REFUSED_ALREADY_FIRST" : "MOVE_REFUSED_ALREADY_LAST", {what});
  return loc::TrFill(up ? "MOVE_REFUSED_NO_HIGHER" : "MOVE_REFUSED_NO_LOWER", {what});
}

int tNodeMoveUpTarget(const tcNode* node) { return Target(node, -1); }
int tNodeMoveDownTarget(const tcNode* node) { return Target(node, 1); }
int tNodeMoveUpTargetByDTD(const tcNode* node) { return TargetByDTD(node, -1); }
int tNodeMoveDownTargetByDTD(const tcNode* node) { return TargetByDTD(node, 1); }
bool tCanMoveNodeUp(const tcNode* node) { return tNodeMoveUpTarget(node) != -1; }
bool tCanMoveNodeDown(const tcNode* node) { return tNodeMoveDownTarget(node) != -1; }

bool tNodeCmdMove(tiNodeTreeView* tree, tcDocument* doc, tcNode* node, bool up) {
  tcDebugContext scope(up ? "Node_MoveUp" : "Node_MoveDn");
  const int t = up ? tNodeMoveUpTarget(node) : tNodeMoveDownTarget(node);
  if (t < 0 || !doc || !AttemptModifyEntryHelper(node, 0)) return false;
  tcNode* parent = node->GetParent();
  int i = node->FindOurIndex();
  // Texts on both sides of where it was, or beside where it goes, meet.
  const tsNodesMet from = tNodesBeside(node);
  tcLanguageSetKeeper set(node);
  while (up ? i > t : i < t) {
    if (!(up ? node->MoveNodeUp() : node->MoveNodeDown())) break;
    i += up ? -1 : 1;
  }
  // The fields of the node's language set stay on the set's first line.
  set.Keep();
  if (tcEntry* entry = tGetNodeEntry(node)) entry->SetChanged(true, true);
  doc->SetDirty();
  EntryOfNodeChanged(node);
  tNodeModified(doc, parent, true, true);
  LemmaHasChanged(parent, true);
  // Texts that came to stand side by side join, and an error node met by a
  // text parses again: a text node moved may join the one before and go.
  tcNodeSet moved;
  moved.AddNode(node);
  JoinTextsAfterMove(doc, from, node);
  if (tree) {
    tree->RebuildRows();
    tree->SelectNode(moved.NodeInSet(node) ? node : parent);
  }
  return true;
}

bool tEntryCmdMove(tiNodeTreeView* tree, tcDocument* doc, tcEntry* entry, bool up) {
  tcDebugContext scope(up ? "MoveUp" : "MoveDn");
  // Among homonyms only in a sorted section, and only onto the
  // neighbouring number.
  if (!entry || !doc || !tCanEditEntries(doc) || !tCanMoveEntry(entry, up)) return false;
  tcLanguage* section = tGetNodeSection(entry);
  const bool manual = section && !section->GetSectionSortMethod();
  tcEntry* o = static_cast<tcEntry*>(up ? entry->GetPrevious() : entry->GetNext());
  const int h = entry->GetHomNum();
  // Among homonyms both numbers change: a field the user may not edit.
  if (!manual && (!tMayRenumberHomonym(entry) || !tMayRenumberHomonym(o))) return false;
  if (!AttemptModifyEntryHelper(o, 1) || !AttemptModifyEntryHelper(entry, 1)) return false;
  kwLog(manual ? (up ? L"ManualMoveUp" : L"ManualMoveDn") : (up ? L"HomonymMoveUp" : L"HomonymMoveDn"));
  if (!manual) {
    o->SetHomNum(h);
    o->SetChanged(true, false);
    entry->SetHomNum(up ? h - 1 : h + 1);
  }
  if (!(up ? entry->MoveNodeUp() : entry->MoveNodeDown())) return false;
  entry->SetChanged(true, false);
  doc->SetDirty();
  if (tree) tree->RefreshNodeItem(entry);
  LemmaHasChangedNoRebuildAttr(entry, false);
  tService<tiEditingWindows>().EntriesSwapped(entry, o);
  return true;
}

// ---------------------------------------------------------------- drag and drop

bool tDropPlacement(const tcNode* source, const tcNode* target, tcNode*& parent, int& index) {
  parent = nullptr;
  index = -1;
  if (!source || !target || target == source || target->IsDescendantOf(source)) return false;
  // Dropping into the target is preferred; index stays -1, which means the end of its children.
  if (MayAddChild(target, source)) {
    parent = const_cast<tcNode*>(target);
    return true;
  }
  // A node that does not fit into an entry is not placed beside it, as that would put it outside
  // of entries.
  if (target->IsKindOfClass(NODE_ENTRY)) return false;
  const bool sourceText = source->IsClass(NODE_TEXTNODE), targetText = target->IsClass(NODE_TEXTNODE);
  const bool sourceCDATA = source->IsClass(NODE_CDATA), targetCDATA = target->IsClass(NODE_CDATA);
  // Otherwise the node goes beside the target, under the target's parent. Like onto like (text on
  // text, CDATA on CDATA, equal element types) takes the target's index; a mixed pair gets -1 and
  // goes to the end.
  if (sourceText || targetText)
    index = sourceText && targetText ? target->FindOurIndex() : -1;
  else if (sourceCDATA || targetCDATA)
    index = sourceCDATA && targetCDATA ? target->FindOurIndex() : -1;
  else
    index = source->GetElementTypeID() == target->GetElementTypeID() ? target->FindOurIndex() : -1;
  parent = target->GetParent();
  if (!parent || !MayAddChild(parent, source) || parent == source || parent->IsDescendantOf(source)) {
    parent = nullptr;
    return false;
  }
  return true;
}

bool tNodeDragDrop(tiNodeTreeView* tree, tcDocument* doc, tcNode* source, tcNode* target, std::wstring* refusal) {
  tcDebugContext scope("CLemmaTree::DoDragDropHelper");
  if (refusal) refusal->clear();
  if (!doc || !source || !target || target == source || target->IsDescendantOf(source)) return false;
  tcEntry* sourceEntry = tGetNodeEntry(source);
  if (!sourceEntry) return false;
  if (!tCanEditEntries(doc)) {
    if (refusal) *refusal = tEntryEditRefusal(doc, g_LocEngine.FindTranslation("REFUSED_NODE_NOT_MOVED"));
    return false;
  }
  if (!AttemptModifyEntryHelper(sourceEntry, 0)) {
    tcLog::LogStr("Tree::OnTreeEndDrag: tRequestModify failed so aborting drag operation.");
    return false;
  }
  tcNode* parent = nullptr;
  int index = -1;
  if (!tDropPlacement(source, target, parent, index)) return false;
  std::wstring refused;
  if (!tFieldRightsLetNodeGo(doc, source, parent, true, g_LocEngine.FindTranslation("REFUSED_NODE_NOT_MOVED"),
                             &refused)) {
    kwLog(L"%ls", refused.c_str());
    if (refusal) *refusal = refused;
    return false;
  }
  tcEntry* targetEntry = tGetNodeEntry(parent);
  tcLanguage* targetSection = tGetNodeSection(parent);
  tcLanguage* sourceSection = tGetNodeSection(source);
  // Nodes do not move between sections (nor out of entries).
  if (!targetEntry || !targetSection || !sourceSection || targetSection != sourceSection) return false;
  if (targetEntry != sourceEntry && !AttemptModifyEntryHelper(targetEntry, 1)) return false;
  tNodeModified(doc, source, true, true);
  tcNode* oldParent = source->GetParent();
  const tsNodesMet from = tNodesBeside(source);
  tcLanguageSetKeeper set(source);
  const std::vector<tcNode*> setBefore = tLanguageSetLines(source);
  if (index >= 0) {
    // Detached without a deletion report: the node stays in the document.
    const bool before = oldParent == parent && source->FindOurIndex() < index;
    source->RemoveNode();
    parent->InsertChild(source, before ? index - 1 : index);
  } else {
    // At the end of the children, in the structure's order.
    source->MoveNode(parent);
  }
  set.Keep();
  tJoinLanguageSet(source, setBefore);
  MarkRefCache(source, parent, parent);
  tNodeModified(doc, source, true, true);
  if (source->IsKindOfClass(NODE_TEXTNODE)) {
    CalculateAutoNumbering(parent);
    if (oldParent) CalculateAutoNumbering(oldParent);
  } else {
    CalculateAutoNumberingForElement(parent, source->GetElementTypeID());
    if (oldParent) CalculateAutoNumberingForElement(oldParent, source->GetElementTypeID());
  }
  targetEntry->SetChanged(true, true);
  sourceEntry->SetChanged(true, true);
  doc->SetDirty();
  tcNodeSet moved;
  moved.AddNode(source);
  JoinTextsAfterMove(doc, from, source);
  if (sourceEntry != targetEntry) Evt_EntryChanged.Trigger(nullptr, sourceEntry);
  Evt_EntryChanged.Trigger(tEditingWindowOf(targetEntry), targetEntry);
  LemmaHasChangedNoRebuildAttr(targetEntry, true);
  if (tree) {
    tree->RebuildRows();
    tree->RefreshAutoNumberedItems(targetEntry);
    // A text that joined another is gone: its parent takes the selection.
    tree->SelectNode(moved.NodeInSet(source) ? source : parent);
  }
  return true;
}

// How far y lies outside 0..height, limited to 5..60, or 0 when inside. A pointer 3 above the top
// gives 5, and one 200 below the bottom gives 60.
int tDragScrollDistance(int y, int height) {
  int d = 0;
  if (y < 0)
    d = -y;
  else if (y > height)
    d = y - height;
  else
    return 0;
  return std::min(60, std::max(5, d));
}

// The farther out the pointer, the shorter the wait: distance 5 needs more than 200 ms, distance
// 60 more than 16 ms by integer division. Testing the distance first keeps 0 from being divided
// by.
bool tDragScrollDue(int distance, long elapsedMs) { return distance > 0 && elapsedMs > 1000 / distance; }
