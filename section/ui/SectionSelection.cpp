// The selection part of a section window.
#include "section/ui/SectionSelection.h"

#include <wx/treectrl.h>

#include "app/Options.h"
#include "app/ParserSearch.h"
#include "app/Preferences.h"
#include "app/Privileges.h"
#include "common/DocHelpers.h"
#include "common/ParserMatches.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/UserText.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/sort/SortedEntry.h"
#include "preview/ui/PreviewAreaController.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"

// Keeps a section's selected entry and selected node in step and turns a list row, an entry ID or
// a node into that pair. An ID goes through SetSelectedEntry to a row, UpdateSelectedEntry makes
// the row's entry current, and SetSelectedNode with emit hands over to SelectedNodeChanged, which
// updates the delete button, panes and preview. The entry must be set before its node, because
// SetSelectedNode refuses a node of another entry. Work that must wait is stored in members and
// picked up by the two idle methods. This counter is shared by the selection parts of all windows.
int CSelectionPart::s_nSuppressAttributeRebuild = 0;

CSelectionPart::CSelectionPart(CSection& host) : CSectionPart(host) {}

CSelectionPart::~CSelectionPart() = default;

// The record grows on demand: for section index 2 and an empty vector it is resized to 3 slots.
// The slot's language is left as it was when the section node is not a section.
void CSelectionPart::PublishSelection() {
  const size_t i = static_cast<size_t>(Host().SectionIndex());
  if (tApp()->aSections.size() <= i) tApp()->aSections.resize(i + 1);
  tcSection& slot = tApp()->aSections[i];
  if (Host().IsSectionNode()) slot.pLanguage = static_cast<tcLanguage*>(Host().GetSectionNode());
  slot.pSelectedEntry = m_pSelectedEntry;
  slot.pSelectedNode = m_pSelectedNode;
}

// Writes the members directly rather than through SetSelectedNode, so no event is raised and no
// pane is rebuilt while the window goes.
void CSelectionPart::Clear() {
  m_pSelectedEntry = nullptr;
  m_pSelectedNode = nullptr;
  m_pLockedReselect = nullptr;
  m_pDeferredSoftHighlight.reset();
  PublishSelection();
}

void CSelectionPart::UpdateSelectedEntry(int row, bool force) {
  tcDebugContext scope("CSection::UpdateSelectedEntry");
  CEntryListPart& entries = Host().Entries();
  CAttributesPart& panes = Host().Attributes();
  // A row past the end becomes the last one: with 5 rows, 9 becomes 4. An empty list gives -1,
  // which ends in the deselect branch below.
  if (row >= entries.Rows().GetNum()) row = entries.Rows().GetNum() - 1;
  tcSortedEntry* r = entries.Rows().GetRow(row);
  if (r && !r->GetEntry() && r->GetValNode()) {
    // A row of a TMX, XLIFF or generic XML document: its node is the
    // selection (published nowhere).
    m_pSelectedNode = r->GetValNode();
    m_pSelectedEntry = nullptr;
    // The node was assigned without SetSelectedNode, so the tree, panes, preview and XML editor
    // are brought up to date here by hand.
    Host().Tree().RecreateLemmaTree();
    panes.RebuildAttributes(false);
    Host().Refreshes().RefreshPreview();
    if (ZVXMLEditor* editor = panes.GetXMLEditor()) editor->SetEditNode(m_pSelectedNode, 0);
    return;
  }
  tcEntry* e = r ? r->GetEntry() : nullptr;
  // The row can still hold an entry that the section no longer lists. It is treated as no
  // selection, so the rest of the method does not work on it.
  if (e && Host().IsSectionNode() && static_cast<tcLanguage*>(Host().GetSectionNode())->FindLemmaIndex(e) < 0) {
    kwLogVisibleWarning(L"Something went wrong - entry to select no longer present");
    tSoftAssert(false, "Section", __LINE__, "m_pLanguage->FindLemmaIndex(pEntryToSelect)>=0");
    e = nullptr;
    row = -1;
  } else if (r && !e) {
    tMessageBox(L"Could not find entry. The entry may have been deleted, or the database may need to be "
                L"checked with the database adminstration tool.",
                L"Error");
    // Forcing makes the deselect branch run even when nothing was selected before.
    force = true;
    row = -1;
  }
  // Only an unforced request for an entry that is already both selected entry and selected node,
  // with the statistics hidden, is skipped. If a child node of the entry is selected, choosing the
  // entry's row again still moves the selection up to the entry.
  const bool work = Host().Statistics().IsShown() || force || e != m_pSelectedEntry || e != m_pSelectedNode ||
                    m_pSelectedEntry != m_pSelectedNode;
  if (!work) return;
  // The node's change rebuilds the attribute panes; without one they are
  // rebuilt with the other controls.
  const int rebuildsBefore = panes.GetAttributeRebuildCount();
  // An entry that cannot be loaded is deselected like a missing one. The entry is cleared before
  // the node, because SelectedNodeChanged reads it to set the delete button.
  if (row < 0 || !e || !tRequestLoad(e)) {
    tcDebugContext deselect("Deselect");
    m_pSelectedEntry = nullptr;
    PublishSelection();
    SetSelectedNode(nullptr, true);
  } else {
    // Must be worked out before m_pSelectedEntry is overwritten two steps below.
    const bool changed = e != m_pSelectedEntry;
    Host().Statistics().SetShown(false);
    m_pSelectedEntry = e;
    if (tcFilterParser* analyzer = tControllerParserAnalyzer()) tComputeParserAnalyzerMatches(analyzer, e);
    PublishSelection();
    // SetSelectedNode returns at once for the node it already has. Clearing the node first makes a
    // forced or changed selection run the event and the pane rebuild in full.
    if ((force || changed) && m_pSelectedNode == e) m_pSelectedNode = nullptr;
    SetSelectedNode(e, true);
    entries.AddEntryToMRU(e);
  }
  tcDebugContext refresh("CSection::RefreshControls");
  Host().Refreshes().RequestWordCount();
  // The third argument asks for the panes only if the count did not move: 7 before and 8 after
  // means SetSelectedNode has rebuilt them already, so they are not built twice.
  Host().Refreshes().RefreshControls(true, true, panes.GetAttributeRebuildCount() == rebuildsBefore, true);
}

// With the entry null, choosing the same entry again counts as a change in UpdateSelectedEntry, so
// it gets a full refresh although the node was kept.
void CSelectionPart::DropSelectedEntry() {
  m_pSelectedEntry = nullptr;
  PublishSelection();
}

// Has to run before DropSelectedEntry, which clears the entry whose ID is taken here. With no
// entry selected, an ID noted earlier stays in place.
void CSelectionPart::ReselectAtIdle() {
  if (m_pSelectedEntry) m_nDeferredReselect = m_pSelectedEntry->GetID();
}

void CSelectionPart::SelectEntryAgain(uint32_t id) {
  m_nDeferredReselect = 0;
  SetSelectedEntry(id, false);
}

// Looks the ID up in the rows first and in the section second. An ID found in neither leaves the
// current selection as it is.
void CSelectionPart::SetSelectedEntry(uint32_t id, bool force) {
  tcLog::Log(L"CSelectionPart::SetSelectedEntry(%d)", static_cast<int>(id));
  if (id == 0) {
    UpdateSelectedEntry(-1, force);
    return;
  }
  if (!Host().IsSectionNode()) return;
  CEntryListPart& entries = Host().Entries();
  tcLanguage* section = static_cast<tcLanguage*>(Host().GetSectionNode());
  int row = -1;
  for (int i = 0; i < entries.Rows().GetNum() && row < 0; ++i) {
    tcEntry* e = entries.Rows().GetRow(i)->GetEntry();
    if (e && e->GetID() == id) row = i;
  }
  if (row < 0) {
    tcEntry* e = section->FindEntryByID(id);
    tcDocument* doc = Host().GetDocument();
    // Only a filter explains an entry that is in the section but not in the list. Without one, no
    // row is inserted.
    if (!e || !doc->GetCurrentFilter(Host().SectionIndex())) return;
    row = entries.InsertEntryIntoList(e);
    // The entry may be the selected one already, and without force UpdateSelectedEntry could then
    // return early.
    force = true;
  }
  entries.SetListSelection(row);
  UpdateSelectedEntry(row, force);
}

// Without emit the node is stored, published and given to the XML editor, but the event and
// SelectedNodeChanged are left out, so the caller must see to the panes and preview.
void CSelectionPart::SetSelectedNode(tcNode* node, bool emit) {
  tcDebugContext scope("CSection::SetSelectedNode");
  if (node == m_pSelectedNode) return;
  tcDocument* doc = Host().GetDocument();
  // A node must belong to the selected entry, otherwise no node stays selected. TMX documents are
  // exempt, and a null node passes so that deselecting works.
  if (doc && !doc->DocumentTypeIs(L"TMX") && node && tGetNodeEntry(node) != m_pSelectedEntry) {
    m_pSelectedNode = nullptr;
    return;
  }
  m_pSelectedNode = node;
  PublishSelection();
  if (ZVXMLEditor* editor = Host().Attributes().GetXMLEditor()) editor->SetEditNode(node, 0);
  if (emit) {
    Evt_CLang_SelectedNodeChanged.Trigger(&Host(), node);
    SelectedNodeChanged();
  }
}

void CSelectionPart::SelectedNodeChanged() {
  tcDebugContext scope("CSection::SelectedNodeChanged");
  if (wxWindow* del = Host().FindWindow(SectionId(ID_DELETEENTRY)))
    del->Enable(m_pSelectedEntry && tCanDeleteEntries(Host().GetDocument()));
  // The panes show the new node (their editing controls follow the rights).
  if (s_nSuppressAttributeRebuild > 0) {
    tcLog::Log(L"Suppressing RebuildAttributes (ZVXMLEDITOR_DELETED_FROM_TIMER_WORKAROUND activating)");
    Host().Refreshes().RebuildAttributesAtIdle();  // once the node has gone
  } else {
    Host().Attributes().RebuildAttributes(false);
  }
  // With no options object the highlights stay on.
  tcOptions* opt = tOptions();
  const bool noHighlights = opt && opt->GetBool(L"/Preview", L"NoPreviewHighlights", false);
  if (!tInterfaceOptions().HighlightSelected || !m_pSelectedNode || noHighlights) return;
  // Moving the focus mark is enough when the edit preview is on and shows more than the selected
  // subtree. In the other cases the entry is rendered again.
  CPreviewPart& preview = Host().Preview();
  if (!preview.EditPreviewOn() || tInterfaceOptions().PreviewSelectedSubtree)
    preview.PreviewRefreshEntry(m_pSelectedEntry);
  else if (preview.GetArea())
    preview.GetArea()->SetFocusNode1(m_pSelectedNode);
}

void CSelectionPart::SoftHighlightNode(tcNode* node, bool deferred) {
  tcDebugContext scope("CSection::SoftHighlightNode");
  CPreviewAreaController* area = Host().Preview().GetArea();
  if (!area) return;
  tcOptions* opt = tOptions();
  // A null node clears the mark at once, even when deferred is set, and so does any node while the
  // preference turns highlights off.
  if (!node || (opt && opt->GetBool(L"/Preview", L"NoPreviewHighlights", false))) {
    area->SetSoftFocusNode(nullptr);
    return;
  }
  if (deferred) {
    // The node waits in a node set, not as a bare pointer, because it may be deleted before the
    // idle pass. A later deferral replaces this one.
    m_pDeferredSoftHighlight.reset(new tcNodeSet);
    m_pDeferredSoftHighlight->AddNode(node);
    return;
  }
  area->SetSoftFocusNode(node);
}

// Returns false only when the entry or node vanished while the entry was being selected. A null
// entry, or the one already selected, skips that step and goes straight to the node.
bool CSelectionPart::SetNodeSelection(tcEntry* entry, tcNode* node, uint32_t attrID, bool focusAttribute,
                                      bool focusWindow) {
  tcDebugContext scope("CSection::SetNodeSelection");
  if (entry && entry != m_pSelectedEntry) {
    // Entries can vanish while one is selected (a remote delete).
    tcNodeSet watch;
    // SetNodeSelection checks this set after the selection: an entry or node that is no longer in
    // it has been deleted, and its pointer must not be used again.
    watch.AddNode(entry);
    if (node) watch.AddNode(node);
    SetSelectedEntry(entry->GetID(), false);
    if (watch.NodeNotInSet(entry)) {
      tcLog::Log(L"Warning: SetNodeSelection:Entry dangling after SetSelectedEntry() - probably remotely deleted?");
      tcLog::Log(L"CSelectionPart::SetSelectedEntry(%d)", 0);
      UpdateSelectedEntry(-1, true);
      return false;
    }
    if (node && node != entry && watch.NodeNotInSet(node)) {
      tcLog::Log(L"Warning: SetNodeSelection:Node dangling after SetSelectedEntry() - probably remotely deleted?");
      return false;
    }
  }
  if (node) {
    SetSelectedNode(node, true);
    if (CLemmaTree* tree = Host().Tree().GetTree()) {
      // The node's row in the entry tree (a lone text child has none: its parent's).
      wxTreeItemId item = tree->FindItemForNode(node);
      tcNode* parent = node->GetParent();
      if (!item.IsOk() && node->IsClass(NODE_TEXTNODE) && parent && parent->GetNumChildren() == 1)
        item = tree->FindItemForNode(parent);
      if (item.IsOk()) tree->SelectItem(item);
    }
    // An ID of 0, or one the node's element does not have, gives no attribute, and the focus then
    // goes to the attributes window as a whole.
    tcAttribute* attr = (attrID && node->GetElement()) ? node->GetElement()->FindAttributeByID(attrID) : nullptr;
    if (focusAttribute || focusWindow) {
      if (!attr)
        Host().Attributes().SetFocusToAttributesWindow(node, false);
      else if (focusAttribute)
        Host().Attributes().SetFocusToAttribute(node, attr);
    }
  }
  return true;
}

// The common last step of an edit: it marks the entry, updates its list row and the preview, and
// makes the document dirty. Without a selected entry nothing is marked.
void CSelectionPart::SelectedEntryHasChanged(bool flag) {
  tcDebugContext scope("CSection::SelectedEntryHasChanged");
  if (!m_pSelectedEntry) return;
  m_pSelectedEntry->SetChanged(true, flag);
  Host().Entries().UpdateLemmaListOnEntryChange(m_pSelectedEntry);
  Host().Refreshes().RefreshPreview();
  if (tcDocument* doc = Host().GetDocument()) doc->SetDirty();
}

void CSelectionPart::SelectedNodeHasBeenDeleted() {
  tcDebugContext scope("CSection::SelectedNodeHasBeenDeleted");
  // The node is let go first, so that the refreshes that follow no longer work with it. The entry
  // stays selected.
  SetSelectedNode(nullptr, true);
  SelectedEntryHasChanged(true);
}

void CSelectionPart::OnNodeAdded(tcNode* node) {
  tcDebugContext scope("CSection::OnNodeAdded");
  if (!node || !m_pSelectedEntry || !m_pSelectedEntry->FindDescendant(node)) return;
  // The tree is built anew before the selection, since the added node has no row in the old one.
  Host().Tree().RecreateLemmaTree();
  if (CLemmaTree* tree = Host().Tree().GetTree()) tree->SelectNode(node);
  SetSelectedNode(node, true);
  // SetSelectedNode does nothing if the node is selected already, so the panes are rebuilt here in
  // either case.
  Host().Attributes().RebuildAttributes(false);
  Host().Refreshes().PreviewRefreshEntryTmp(m_pSelectedEntry, true);
}

tcNode* CSelectionPart::GetCurrentNodeForCommands() const {
  tcDocument* doc = Host().GetDocument();
  return (doc && tDocIsGenericXML(doc)) ? m_pSelectedNode : m_pSelectedEntry;
}

// For a termbase the term comes from the first node in the entry whose type owns the index-by
// attribute. No entry, no such attribute or no such node gives an empty string.
wxString CSelectionPart::GetSelectedEntryTerm() const {
  if (!m_pSelectedEntry) return wxString();
  if (Host().IsTermbase()) {
    tcAttribute* a = tGetIndexBy();
    if (!a || !a->GetOwnerElement()) return wxString();
    tcNode* n = tGetFirstNodeOfTypeInTree(m_pSelectedEntry, a->GetOwnerElement()->GetID());
    return n ? wxString(tMarkupToUserText(n->GetAttributeDisplayAsString(a), teUserText::Line)) : wxString();
  }
  return wxString(tMarkupToUserText(m_pSelectedEntry->GetLemmaSignL(), teUserText::Line));
}

void CSelectionPart::GetEntriesSelected(std::vector<tcEntry*>& out) const {
  tGetEntriesSelected(Host().GetSectionNode(), m_pSelectedEntry, out);
}

// Calls SelectedNodeChanged even if no node was selected, where SetSelectedNode would return
// early. Evt_CLang_SelectedNodeChanged is not raised.
void CSelectionPart::ForgetSelectedNode() {
  m_pSelectedNode = nullptr;
  PublishSelection();
  SelectedNodeChanged();
}

bool CSelectionPart::ForgetEntry(tcEntry* entry) {
  if (!entry || entry != m_pSelectedEntry) return false;
  // Cleared and published before the node, so that whoever handles the node event no longer finds
  // the entry as the selection.
  m_pSelectedEntry = nullptr;
  PublishSelection();
  tcLog::Log(L"d:SetSelectedNode(NULL)");
  SetSelectedNode(nullptr, true);
  return true;
}

void CSelectionPart::MoveOffRemovedNode(tcNode* next) {
  // The panes are rebuilt once the node has left the entry.
  ++s_nSuppressAttributeRebuild;
  // With a next node nothing is emitted and the panes stay as they are. With none,
  // SelectedNodeChanged runs, sees the raised counter and leaves the rebuild to idle time. The
  // counter must come down again, as it holds back every window.
  SetSelectedNode(next, next == nullptr);
  --s_nSuppressAttributeRebuild;
}

void CSelectionPart::DoIdleReselect() {
  // The list was rebuilt: its selected entry is selected again.
  if (m_nDeferredReselect) {
    // The member is reset before the call, so a reselection requested during it is kept for the
    // next idle pass.
    const uint32_t id = m_nDeferredReselect;
    m_nDeferredReselect = 0;
    SetSelectedEntry(id, false);
  }
  // An entry changed while the document was locked for writing: it is
  // selected again, unless the user selected another one meanwhile.
  if (m_pLockedReselect) {
    tcEntry* e = m_pLockedReselect;
    m_pLockedReselect = nullptr;
    // The stored pointer is only compared until it proves to be the current entry. Force is needed
    // because reselecting the same entry would otherwise count as no work.
    if (e == m_pSelectedEntry) SetSelectedEntry(e->GetID(), true);
  }
}

void CSelectionPart::DoIdleSoftHighlight() {
  if (!m_pDeferredSoftHighlight) return;
  tcDebugContext scope("IdleRefrSoftHighl");
  // Taking the set out of the member first makes each deferral run once.
  std::unique_ptr<tcNodeSet> set = std::move(m_pDeferredSoftHighlight);
  // The set is empty if the node was deleted in the meantime, and the mark is then left alone.
  if (set->GetNumNodes() > 0) {
    SoftHighlightNode(nullptr, false);
    SoftHighlightNode(set->GetNode(0), false);
  }
}
