// How a section window follows its document: the core and program events
// it subscribes to, its reaction to each, the two check-out notices, the
// refresh requests they make and the reactions to settings, privileges,
// fonts and the interface language.
#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/treectrl.h>

#include "app/ControllerCommands.h"
#include "corpus/Corpus.h"
#include "app/DocController.h"
#include "app/InterfaceFonts.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/Privileges.h"
#include "common/DocHelpers.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Threads.h"
#include "preview/ui/PreviewAreaController.h"
#include "common/ui/HtmlProvider.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"
#include "section/ui/ZVListCtrl.h"

namespace {

using loc::TrPlatform;

// Routes document and program events to the window's panes. A static handler gets the window back
// as its owner pointer, gives node insertions and attribute changes their own methods and passes
// the rest to one long chain of branches in OnEvent. The selected entry and node decide whether a
// change concerns what is on display, and the removal handlers drop those pointers before the
// panes are refreshed. While the document is locked for writing, insertions and attribute changes
// inside the selected entry are only noted in m_pLockedReselect. Registering and unregistering
// must be paired, as the events hold the bare window pointer.
bool Is(const tcEvent* evt, std::initializer_list<const tcEvent*> events) {
  return std::find(events.begin(), events.end(), evt) != events.end();
}

}  // namespace

// ---------------------------------------------------------------- subscription

const std::vector<tcEvent*>& CSection::GetSubscribedEvents() {
  // Built once, on the first call, and shared by all section windows. Registering and
  // unregistering both walk this list, so an event added here is hooked and released together. A
  // new branch in OnEvent also needs its event in this list to be reached.
  static const std::vector<tcEvent*> events = {
      &Evt_IndexBy, &Evt_NodeInserted, &Evt_NodeRemoved, &Evt_NodePostRemove, &Evt_NodeModified,
      &Evt_AttributeModified, &Evt_NodeDeleteFromDoc, &Evt_InterfaceLanguageChanged, &Evt_PreviewOptionChanged,
      &Evt_UserPurged, &Evt_UserAdded, &Evt_MasksChanged, &Evt_StyleSetRenamed, &Evt_StyleSetAdded, &Evt_DeleteIO,
      &Evt_DeleteDoc, &Evt_DTDStructureHasChanged, &Evt_LinkedViewModeChanged, &Evt_LemmasResorted,
      &Evt_OptionsFontsChanged, &Evt_OptionsLayoutChanged, &Evt_ElementChildRelationsChanged,
      &Evt_ElementChildOrderChanged, &Evt_ElementChildRemoved, &Evt_ElementAttributesChanged,
      &Evt_ElementAttributeDeleted, &Evt_ElementAttributeRenamed, &Evt_ElementRenamed, &Evt_ElementDeleted,
      &Evt_ElementsReordered, &Evt_ElementAdded, &Evt_StylesChanged, &Evt_OutputOrderChanged, &Evt_EntityChanged,
      &Evt_EntityRemoved, &Evt_ListAdded, &Evt_ListChanged, &Evt_ListRemoved, &Evt_ListItemRemoved,
      &Evt_ListItemRenamed, &Evt_ListOrderChanged, &Evt_LabelSetAdded, &Evt_LabelSetChanged, &Evt_LabelSetRemoved,
      &Evt_LabelRemoved, &Evt_LabelRenamed, &Evt_LemmasInserted, &Evt_SelectEntry, &Evt_LemmaInserted,
      &Evt_LemmaHomNumChanged, &Evt_RefTypePreDelete, &Evt_RefTypesChanged, &Evt_RefLabelsChanged,
      &Evt_EntryChanged, &Evt_EntryPreDelete, &Evt_UserLogon, &Evt_UserLogoff, &Evt_PrivilegesChanged,
      &Evt_UserManagementStatusChanged, &Evt_ElementAttributeIDChanged};
  return events;
}

// The window passes itself as the owner, which the static callbacks cast back to CSection. A
// document without a check-out controller simply gets no check-out notices.
void CSection::RegisterEventHandlers() {
  tcLog::Log(L"CSection::RegisterEventHandlers");
  for (tcEvent* evt : GetSubscribedEvents()) evt->AddHandler(this, &CSection::EventHandler);
  if (tcCheckoutController* checkout = tFindCheckoutController(m_pDoc)) {
    checkout->AddPreChangeHandler(this, &CSection::CheckoutPreChange);
    checkout->AddStatusChangeHandler(this, &CSection::CheckoutStatusChange);
  }
}

// Releases everything in the reverse order of registration, with the window pointer as the key.
// The check-out controller is looked up through m_pDoc again, so this must run while m_pDoc is
// still the document used for registering.
void CSection::UnregisterEventHandlers() {
  tcLog::Log(L"CSection::UnregisterEventHandlers");
  if (tcCheckoutController* checkout = tFindCheckoutController(m_pDoc)) {
    checkout->RemoveStatusChangeHandler(this);
    checkout->RemovePreChangeHandler(this);
  }
  const std::vector<tcEvent*>& events = GetSubscribedEvents();
  for (auto e = events.rbegin(); e != events.rend(); ++e) (*e)->RemoveHandler(this);
}

// The two parameters are untyped and their meaning depends on the event: an inserted node comes in
// p2, the node of a changed attribute in p1. A cast of the wrong one compiles without complaint,
// so each branch must match what its event sends.
void CSection::EventHandler(tcEvent* evt, void* owner, void* p1, void* p2) {
  CSection* self = static_cast<CSection*>(owner);
  if (!self) return;
  if (evt == &Evt_NodeInserted)
    self->OnEvent_NodeInserted(static_cast<tcNode*>(p2));
  else if (evt == &Evt_AttributeModified)
    self->OnEvent_AttributeModified(static_cast<tcNode*>(p1));
  else
    self->OnEvent(evt, p1, p2);
}

// ---------------------------------------------------------------- refresh requests

void CSection::RefreshControls(bool tree, bool linked, bool attributes, bool preview) {
  // The flags choose which panes are rebuilt. The entry list has no flag: its redraw is requested
  // even when all four are false.
  if (tree) m_Tree.RecreateLemmaTree();
  if (linked) m_Bilingual.RecreateBilingualRefs();
  if (attributes) m_Attributes.RebuildAttributes(false);
  if (preview) RefreshPreview();
  m_Entries.RequestListRedraw();
}

// Follows a change to one entry: unlike the overload with flags, it marks the entry as changed,
// updates its list row and ends by setting the document dirty. A null entry is reported by the
// assertion and otherwise ignored.
void CSection::RefreshControls(tcEntry* entry, bool content) {
  if (tSoftAssert(entry != nullptr, __FILE__, __LINE__, "pEntry!=NULL")) return;
  entry->SetChanged(true, content);
  m_Entries.UpdateLemmaListOnEntryChange(entry);
  m_Tree.RecreateLemmaTree();
  m_Bilingual.RecreateBilingualRefs();
  m_Attributes.RebuildAttributes(false);
  RefreshPreview();
  m_Entries.RequestListRedraw();
  if (m_pDoc) m_pDoc->SetDirty();
}


// Tries the cheap way first: with smart preview on and scripts available, only the widgets of the
// node's entry are marked for renewal. Without them, or with a null node, the whole preview is
// refreshed. Nothing happens at all before the view and its area exist.
void CSection::PreviewRefreshEntryTmp(tcNode* node, bool alsoList) {
  if (!m_Preview.GetHtmlView() || !m_Preview.GetArea()) return;
  m_bWordCount = true;
  if (!m_Preview.SmartPreviewOn() || !m_Preview.GetHtmlView()->CanRunScripts() || !node) {
    RefreshPreview();
    return;
  }
  // While the area blocks updates, neither the widgets are marked nor the list redraw requested.
  if (m_Preview.GetArea()->BlockUpdates()) return;
  if (tcEntry* e = tGetNodeEntry(node)) m_Preview.GetArea()->MarkEntryWidgets(e->GetID());
  if (alsoList) m_Entries.RequestListRedraw();
}

// ---------------------------------------------------------------- dispatcher

bool CSection::InThisSection(const tcNode* node) const {
  // A window whose node is not a section answers false for every node, as does a null node.
  // Callers rely on this and pass unchecked pointers.
  return node && m_bSectionNode && tGetNodeSection(node) == m_pNode;
}

// Tells whether a notice came from an editor inside this window. The sender arrives untyped, so it
// is recognised by its address: a field of the attribute pane or one of the notebook's pages. A
// null sender counts as foreign.
bool CSection::IsOwnEditor(const void* sender) const {
  if (!sender || !m_pNotebook) return false;
  // The XML fields of the attribute pane report their own edits.
  if (m_Attributes.GetAttributes1() && m_Attributes.GetAttributes1()->HasControlForNode(static_cast<const wxWindow*>(sender))) return true;
  for (size_t i = 0; i < m_pNotebook->GetPageCount(); ++i)
    if (static_cast<const void*>(m_pNotebook->GetPage(i)) == sender) return true;
  return false;
}

// The branches are tried from top to bottom and the first match wins, so an event listed in two of
// them would reach only the upper one. Several branches return early when the event concerns
// another section or document.
void CSection::OnEvent(tcEvent* evt, void* p1, void* p2) {
  tcDebugContext scope("CSection::OnEvent");
  // The attribute pane's configuration points into the structure: it is
  // read again before the panes are rebuilt.
  if (m_Attributes.GetAttributes1() && Is(evt, {&Evt_ElementDeleted, &Evt_ElementsReordered, &Evt_ElementChildRelationsChanged,
                        &Evt_ElementChildOrderChanged, &Evt_ElementChildRemoved, &Evt_ElementRenamed,
                        &Evt_ElementAdded, &Evt_ElementAttributesChanged, &Evt_ElementAttributeDeleted,
                        &Evt_ElementAttributeRenamed, &Evt_ElementAttributeIDChanged})) {
    m_Attributes.ReloadSettings();
  }
  if (evt == &Evt_LemmasResorted) {
    // Every section window hears this event; p1 names the section that was sorted, and the others
    // ignore it.
    if (p1 != m_pNode) return;
    tcLog::Log(L"LANG: LEMMAS RESORTED");
    m_Corpus.ResortSearches();
    RefreshEverything();
  } else if (evt == &Evt_OptionsFontsChanged) {
    OnFontsChanged();
    if (m_Attributes.GetAttributes1()) m_Attributes.GetAttributes1()->ClearControls();
    m_Attributes.RebuildAttributes(false);
  } else if (evt == &Evt_OptionsLayoutChanged) {
    UpdateLayout();
  } else if (evt == &Evt_DTDStructureHasChanged) {
    // This event is not in the list that reloads the pane's settings at the top, so the branch
    // does it itself, ahead of the refresh that rebuilds the pane.
    m_Bilingual.ClearTEIndex();
    // The pane's configuration points into the structure.
    if (m_Attributes.GetAttributes1()) {
      m_Attributes.ReloadSettings();
    }
    RefreshControls(true, true, true, true);
  } else if (Is(evt, {&Evt_ElementAttributeIDChanged, &Evt_StylesChanged})) {
    RefreshControls(true, true, true, true);
  } else if (evt == &Evt_ElementDeleted) {
    // The selected node may be of the deleted element type. Its pointer is cleared and the change
    // published before any pane is refreshed, so none of them reads the old node. The selected
    // entry stays.
    m_pSelectedNode = nullptr;
    PublishSelection();
    SelectedNodeChanged();
    RefreshControls(true, true, false, true);
    OnDTDChanged();
    if (m_pFormatPane) m_pFormatPane->Refresh();
  } else if (Is(evt, {&Evt_ElementsReordered, &Evt_ElementChildRelationsChanged, &Evt_ElementChildOrderChanged,
                      &Evt_ElementChildRemoved, &Evt_ElementRenamed, &Evt_ElementAdded,
                      &Evt_ElementAttributesChanged, &Evt_ElementAttributeDeleted,
                      &Evt_ElementAttributeRenamed})) {
    RefreshControls(true, true, true, true);
    OnDTDChanged();
    if (m_pFormatPane) m_pFormatPane->Refresh();
  } else if (Is(evt, {&Evt_OutputOrderChanged, &Evt_EntityChanged, &Evt_EntityRemoved, &Evt_LabelRemoved,
                      &Evt_LabelRenamed, &Evt_StyleSetAdded, &Evt_StyleSetRenamed, &Evt_MasksChanged,
                      &Evt_PreviewOptionChanged})) {
    // These changes affect the preview alone here; tree, lists and attribute pane are left as they
    // are.
    RefreshPreview();
  } else if (Is(evt, {&Evt_ListAdded, &Evt_ListChanged, &Evt_ListRemoved})) {
    if (m_pFormatPane) m_pFormatPane->Rebuild_FormatLabelSets();
    RefreshControls(true, true, true, true);
    OnDTDChanged();
  } else if (Is(evt, {&Evt_ListItemRemoved, &Evt_ListItemRenamed})) {
    RefreshControls(true, true, true, true);
    OnDTDChanged();
  } else if (evt == &Evt_ListOrderChanged) {
    // The order of list items matters here to the filter conditions only, which OnDTDChanged
    // builds anew.
    OnDTDChanged();
  } else if (Is(evt, {&Evt_LabelSetAdded, &Evt_LabelSetChanged, &Evt_LabelSetRemoved})) {
    if (m_pFormatPane) m_pFormatPane->Rebuild_FormatLabelSets();
    RefreshControls(false, false, true, true);
  } else if (Is(evt, {&Evt_RefTypePreDelete, &Evt_RefTypesChanged, &Evt_RefLabelsChanged})) {
    RefreshControls(true, true, false, true);
    if (m_pFormatPane) m_pFormatPane->Rebuild_FormatLabelSetR(-2);
    OnDTDChanged();
  } else if (Is(evt, {&Evt_UserLogon, &Evt_UserLogoff, &Evt_PrivilegesChanged,
                      &Evt_UserManagementStatusChanged})) {
    OnPrivilegesChanged();
  } else if (evt == &Evt_InterfaceLanguageChanged) {
    OnInterfaceLanguageChanged();
  } else if (evt == &Evt_DeleteIO) {
    tcIO* io = static_cast<tcIO*>(p2);
    // The event reaches the windows of all open documents, so the IO is matched against this
    // window's document first.
    if (io && io->GetDoc() == m_pDoc) OnIODelete();
  } else if (evt == &Evt_LinkedViewModeChanged) {
    // The selected section rebuilds its linked references when either linked mode is on. Any other
    // section refreshes its preview once both are off. For example, with section 1 selected and
    // bLinkedViewMode on, the window of section 2 does nothing.
    if (SectionIndex() == g_App.nSelectedSection) {
      if (tApp()->Switches().bLinkedViewMode || tApp()->Switches().bLinkedViewModeTE) m_Bilingual.RecreateBilingualRefs();
    } else if (!tApp()->Switches().bLinkedViewMode && !tApp()->Switches().bLinkedViewModeTE) {
      RefreshPreview();
    }
  } else if (evt == &Evt_IndexBy) {
    m_IndexBy.OnIndexBy();
  } else if (evt == &Evt_NodeModified) {
    tcNode* node = static_cast<tcNode*>(p2);
    // Only a change inside the selected entry goes further, since tree, preview and editors show
    // that entry.
    if (!node || !m_pSelectedEntry || !InThisSection(node) || !m_pSelectedEntry->FindDescendant(node)) return;
    m_Tree.RecreateLemmaTree();
    m_Preview.PreviewRefreshEntry(m_pSelectedEntry);
    // A change made elsewhere shows in the XML editor; its own typing is
    // left alone while it has the focus.
    wxWindow* focus = wxWindow::FindFocus();
    // The editor is given its own node and first child again, which renews the text without moving
    // to another place.
    ZVXMLEditor* editor = m_Attributes.GetXMLEditor();
    if (editor && editor->GetEditNode() && focus != editor)
      editor->SetEditNode(editor->GetEditNode(), editor->GetFirstChild());
    // The attribute pane shows the change too, unless it was typed into one
    // of its own XML fields (which keep what the user types).
    if (m_Attributes.GetAttributes1() && !m_Attributes.GetAttributes1()->IsRebuilding() && !m_Attributes.GetAttributes1()->HasControlForNode(focus)) m_Attributes.RebuildAttributes(true);
  } else if (evt == &Evt_NodePostRemove) {
    tcNode* parent = static_cast<tcNode*>(p1);
    // The tree shows the entry as it is now that the node has gone; the
    // fields of removed nodes turn disabled until the next rebuild.
    if (parent && m_pSelectedEntry && m_pSelectedEntry->FindDescendant(parent)) {
      m_Tree.RecreateLemmaTree();
      if (m_Attributes.GetF1Controller()) m_Attributes.GetF1Controller()->CheckForRemovedNodeControls(m_pSelectedEntry);
    }
  } else if (evt == &Evt_NodeRemoved) {
    OnNodeRemoved(static_cast<tcNode*>(p1), static_cast<tcNode*>(p2));
  } else if (evt == &Evt_NodeDeleteFromDoc) {
    OnNodeDeleteFromDoc(static_cast<tcNode*>(p2));
  } else if (evt == &Evt_EntryChanged) {
    m_Bilingual.ClearTEIndex();
    OnEntryChangedEvent(p1, static_cast<tcEntry*>(p2));
  } else if (evt == &Evt_EntryPreDelete) {
    m_Bilingual.ClearTEIndex();
    OnEntryPreDelete(p1, static_cast<tcEntry*>(p2));
  } else if (evt == &Evt_SelectEntry) {
    // The event may name a node deep inside an entry; the entry around it is what gets selected,
    // and only in the window of its section.
    tcNode* node = static_cast<tcNode*>(p2);
    tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
    if (entry && InThisSection(node)) SetSelectedEntry(entry->GetID(), false);
  } else if (evt == &Evt_LemmaInserted) {
    m_Bilingual.ClearTEIndex();
    OnLemmaInsertedEvent(static_cast<tcEntry*>(p2));
  } else if (evt == &Evt_LemmaHomNumChanged) {
    tcEntry* entry = static_cast<tcEntry*>(p2);
    // A null entry needs no test of its own, because InThisSection answers false for it.
    if (InThisSection(entry)) m_Entries.UpdateLemmaListOnEntryChange(entry);
  } else if (evt == &Evt_LemmasInserted) {
    // A null p2 names no particular section, so every window goes on; otherwise only the window of
    // the named section does.
    if (p2 && p2 != m_pNode) return;
    m_Bilingual.ClearTEIndex();
    if (m_Filters.IsFiltered())
      m_Filters.UnapplyFilterIfAny();
    else
      RefreshEverything();
  } else if (evt == &Evt_UserAdded) {
    // The user-management conditions list every user.
    tcUserManager* users = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
    // The event does not say which document the user belongs to, so the new user is searched for
    // among this document's users. A document without a user manager ends the loop at once.
    for (int i = 0; users && i < users->GetNumUsers(); ++i)
      if (users->GetUser(i) == p2) {
        // Rebuilding also removes an applied filter, so it is done for a user of this document
        // only, and once.
        m_Filters.RecreateFilter();
        break;
      }
  }
  // Evt_DeleteDoc and Evt_UserPurged: nothing.
}

// First moves the selection off the removed subtree, then refreshes the preview if the change lay
// in the selected entry. The order matters, since the second step reads the selected entry that
// the first may have changed.
void CSection::OnNodeRemoved(tcNode* parent, tcNode* removed) {
  if (removed && m_pSelectedNode && (removed == m_pSelectedNode || removed->FindDescendant(m_pSelectedNode))) {
    tcNode* next = nullptr;
    // When the entry itself is selected, next stays null and nothing is selected afterwards.
    // Otherwise the selection moves up: with A inside the entry, B inside A and B selected,
    // removing A selects the entry.
    if (m_pSelectedNode != m_pSelectedEntry) {
      // The removed node's parent, or none for a section; a node deeper
      // inside the removed subtree goes the same way.
      tcNode* up = removed->GetParent() ? removed->GetParent() : parent;
      next = (up && !up->IsKindOfClass(NODE_SECTION)) ? up : nullptr;
    }
    // The panes are rebuilt once the node has left the entry.
    ++s_nSuppressAttributeRebuild;
    // The second argument is true only when no node is left to select. Suppression is a counter,
    // so nested calls add up, and each increment needs its decrement or the rebuilds would stay
    // suppressed.
    SetSelectedNode(next, next == nullptr);
    --s_nSuppressAttributeRebuild;
  }
  // The parent is searched for rather than the removed node, which may no longer be found below
  // the entry.
  if (!parent || !m_pSelectedEntry || !m_pSelectedEntry->FindDescendant(parent)) return;
  PreviewRefreshEntryTmp(m_pSelectedEntry, true);
}

void CSection::OnNodeDeleteFromDoc(tcNode* node) {
  if (!node) return;
  // The XML editor never keeps a node that left the document.
  if (ZVXMLEditor* editor = m_Attributes.GetXMLEditor()) {
    tcNode* shown = editor->GetEditNode();
    // The editor is emptied both when it shows the deleted node and when it shows something deeper
    // in that subtree.
    if (shown && (shown == node || node->FindDescendant(shown))) editor->SetEditNode(nullptr, 0);
  }
  if (InThisSection(node)) {
    // In a generic XML document the deleted node is looked for below the selected node, in others
    // below the selected entry. The refresh is asked for the selected entry in both cases.
    tcNode* ref = (m_pDoc && tDocIsGenericXML(m_pDoc)) ? m_pSelectedNode : m_pSelectedEntry;
    if (ref && ref->FindDescendant(node)) PreviewRefreshEntryTmp(m_pSelectedEntry, true);
  }
  // A node that indexes rows of the list takes its rows along, in this
  // section as in others (an entry's own rows go before its deletion).
  tcAttribute* sortBy = m_Entries.Rows().m_pSortBy;
  // Rows can depend on this node only if the sort attribute belongs to its element type. Entries
  // are left out, as OnEntryPreDelete has already dealt with their rows.
  if (!sortBy || node->IsClass(NODE_ENTRY) || !node->GetElement() || sortBy->GetOwnerElement() != node->GetElement())
    return;
  const int removed = m_Entries.Rows().RemoveNodeRows(node, m_bSectionNode ? static_cast<tcLanguage*>(m_pNode) : nullptr);
  if (removed > 0) {
    // The list control asks for its rows by number, so its count must follow the row table before
    // the next redraw. If 2 of 10 rows went, a count left at 10 would ask for rows 8 and 9, which
    // no longer exist.
    m_Entries.GetEntryList()->SetItemCount(m_Entries.Rows().GetNum());
    m_Entries.RequestListRedraw();
  }
}

// The document is set dirty before any test, so a change in another section or without an entry
// counts as well.
void CSection::OnEntryChangedEvent(void* sender, tcEntry* entry) {
  if (m_pDoc) m_pDoc->SetDirty();
  if (!entry) return;
  // For an edit typed into this window's own editors only the list row is updated; the tree,
  // attribute pane and preview are not rebuilt from here.
  if (IsOwnEditor(sender)) {
    m_Entries.UpdateLemmaListOnEntryChange(entry);
    return;
  }
  if (sender == this) return;
  // Entries of other sections stop here, as this window's list has no row for them.
  if (entry->GetParent() != m_pNode) return;
  m_Entries.UpdateLemmaListOnEntryChange(entry);
  // Tree and attribute pane show the selected entry, so they are rebuilt for that one alone; the
  // preview is refreshed for any entry of the section.
  if (entry == m_pSelectedEntry) {
    m_Tree.RecreateLemmaTree();
    m_Attributes.RebuildAttributes(false);
  }
  RefreshPreview();
  m_Entries.RequestListRedraw();
}

void CSection::OnEntryPreDelete(void* sender, tcEntry* entry) {
  if (!entry) return;
  // Cleared before the section is tested, so that this pointer cannot outlive the entry.
  if (entry == m_pLockedReselect) m_pLockedReselect = nullptr;
  if (InThisSection(entry)) {
    // Tags, check-out changes and the recent list refer to the entry by pointer. They are cleared
    // even when this window is the sender, which is why the sender is tested only afterwards.
    m_Tags.Untag(entry);
    m_CheckoutChanges.erase(entry);
    if (m_Entries.RemoveRecent(entry) >= 0) m_Entries.RefreshMRUList();
    if (sender == this) return;  // its own deletion updates the list itself
    tcLog::Log(L"b");
    m_Entries.LC_EntryPreDelete(entry);
    tcLog::Log(L"c");
    if (entry == m_pSelectedEntry) {
      // The entry pointer is cleared and published before SetSelectedNode and the refresh run, so
      // neither works on an entry about to be deleted.
      m_pSelectedEntry = nullptr;
      PublishSelection();
      tcLog::Log(L"d:SetSelectedNode(NULL)");
      SetSelectedNode(nullptr, true);
      tcLog::Log(L"e:RefreshControls");
      RefreshControls(true, true, false, true);
      tcLog::Log(L"f:RefreshControlsDONE");
    }
    return;
  }
  // An entry of another section can still appear among the linked references, so that pane has to
  // let go of it.
  m_Bilingual.ForgetEntry(entry);
}

void CSection::OnLemmaInsertedEvent(tcEntry* entry) {
  if (!entry || !entry->IsKindOfClass(NODE_ENTRY)) return;
  if (!InThisSection(entry)) return;
  // Read before the insertion, because the new row may shift the selected one.
  const int selected = m_Entries.SelectedListRow();
  const int row = m_Entries.InsertEntryIntoList(entry);
  // Keeps the same entry selected. With row 5 selected, an insertion at row 3 or 5 moves that
  // entry to row 6, so the selection follows; an insertion at row 7 leaves it alone. A negative
  // number means no selection or no inserted row.
  if (selected >= 0 && row >= 0 && row <= selected && selected + 1 < m_Entries.Rows().GetNum()) m_Entries.SetListSelection(selected + 1);
}

void CSection::OnEvent_NodeInserted(tcNode* node) {
  if (!node) return;
  // Set for a references node in any section, since the test for this section comes later and does
  // not guard it.
  if (node->IsKindOfClass(NODE_REFERENCES) && m_bSectionNode) static_cast<tcLanguage*>(m_pNode)->m_bRebuildRefCache = true;
  // A node that the list is sorted by (a synonym's term line) gets its row.
  tcAttribute* sortBy = m_Entries.Rows().m_pSortBy;
  // With the list sorted by an attribute of this node's element, the entry's rows are updated even
  // if it is not the selected one. This is skipped while the document is locked for writing.
  if (sortBy && node->GetElement() && sortBy->GetOwnerElement() == node->GetElement() && InThisSection(node) &&
      !(m_pDoc && m_pDoc->LockedForWriting()))
    if (tcEntry* entry = tGetNodeEntry(node)) m_Entries.UpdateLemmaListOnEntryChange(entry);
  // Outside the selected entry there is nothing to renew in tree or preview. A node directly under
  // the section still asks for a redraw of the list.
  if (!m_pSelectedEntry || !m_pSelectedEntry->FindDescendant(node)) {
    if (node->GetParent() == m_pNode) m_Entries.RequestListRedraw();
    return;
  }
  if (m_pDoc && m_pDoc->LockedForWriting()) {
    // Under the write lock the panes are not touched; the entry is only remembered here, and
    // OnEntryPreDelete clears the note if that entry is deleted meanwhile.
    m_pLockedReselect = m_pSelectedEntry;
    return;
  }
  m_Tree.RecreateLemmaTree();
  PreviewRefreshEntryTmp(m_pSelectedEntry, true);
}

void CSection::OnEvent_AttributeModified(tcNode* node) {
  // Tree and preview follow attribute changes of the selected entry only, so those of other
  // entries are ignored here.
  if (!node || !m_pSelectedEntry || tGetNodeEntry(node) != m_pSelectedEntry) return;
  if (m_pDoc && m_pDoc->LockedForWriting()) {
    m_pLockedReselect = m_pSelectedEntry;
    return;
  }
  m_Tree.RecreateLemmaTree();
  m_Preview.PreviewRefreshEntry(m_pSelectedEntry);
}

// ---------------------------------------------------------------- check-out notices

void CSection::CheckoutPreChange(tcEntry* entry, void* owner) {
  CSection* self = static_cast<CSection*>(owner);
  // The entry's state before its first change: the "Original" snapshot.
  if (self) self->Snapshots().CreateSnapshotOfEntry(entry);
}

void CSection::CheckoutStatusChange(tcEntry* entry, void* owner) {
  CSection* self = static_cast<CSection*>(owner);
  if (!self || !entry) return;
  // An entry reported several times is held once. It stays until the document is saved or the
  // entry deleted.
  self->m_CheckoutChanges.insert(entry);
  self->RequestListRedraw();
  // The preview is touched for the selected entry only. With smart preview the status widgets
  // alone are renewed; otherwise the whole page is refreshed.
  if (entry == self->m_pSelectedEntry && self->Preview().GetHtmlView()) {
    if (self->Preview().SmartPreviewOn() && self->Preview().GetHtmlView()->CanRunScripts() && self->Preview().GetArea()) {
      self->Preview().GetArea()->MarkWidgetsOfType({L"tcWidgetEntryStatus"});
    } else {
      self->RefreshPreview();
    }
  }
  if (CFrameWindowBase* frame = dynamic_cast<CFrameWindowBase*>(self->GetParent())) frame->UpdateRestoreMenuItem(true);
}

// ---------------------------------------------------------------- settings and structure

void CSection::OnDTDChanged() {
  tcLog::Log(L"CSection::OnDTDChanged");
  // The conditions name element types, attributes and lists that may be
  // gone: the tree is built anew and the applied filter removed.
  m_Filters.RecreateFilter();
}

void CSection::OnIODelete() {
  tcLog::Log(L"CSection::OnIODelete");
  // Nothing is refreshed here, as the document's IO is going away; only the list selection is
  // saved.
  m_Entries.SaveSelection();
}

void CSection::OnPrivilegesChanged() {
  // The buttons are found by an ID particular to this section and may be absent. Deleting needs a
  // selected entry besides the privilege.
  if (wxWindow* b = FindWindow(SectionId(ID_NEWENTRY))) b->Enable(tCanAddEntries(m_pDoc));
  if (wxWindow* b = FindWindow(SectionId(ID_DELETEENTRY))) b->Enable(m_pSelectedEntry && tCanDeleteEntries(m_pDoc));
  // The attribute pane is not rebuilt on the spot; the flag leaves that to a later moment.
  m_bRebuildAttributes = true;
}

void CSection::OnFontsChanged() {
  if (g_Options.m_aUIConfig.empty()) return;  // no interface fonts set up
  // The tree takes its own font item again.
  if (m_Tree.GetTree()) {
    m_Tree.GetTree()->ReinitTreeView();
    m_Tree.RecreateLemmaTree();
  }
  const UIConfigItem item = g_Options.GetUIConfig(UI_ID_ENTRYLIST);
  // The cast drops any fraction of the configured size, so 9.5 becomes 9 points.
  const wxFont font(static_cast<int>(item.fSize), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                    false, wxString(item.sFace), kwGetEncoding(kwDEFAULT_ENCODING));
  m_Entries.GetEntryList()->SetFont(font);
  // Linked and recent lists may not exist; where they do, they share the entry list's font.
  if (m_Bilingual.GetList()) m_Bilingual.GetList()->SetFont(font);
  if (m_Entries.GetRecentList()) m_Entries.GetRecentList()->SetFont(font);
}

void CSection::OnInterfaceLanguageChanged() {
  // The names stand in the order of the notebook's pages and are matched by index, so a page moved
  // or inserted needs the same change here. With fewer than five pages the remaining names go
  // unused.
  static const char* const pages[] = {"F1_ATTRIBUTES", "F2_ATTRIBUTES", "F3_SEARCH", "F4_FORMAT", "F5_FILTER"};
  for (size_t i = 0; i < 5 && i < m_pNotebook->GetPageCount(); ++i) m_pNotebook->SetPageText(i, TrPlatform(pages[i]));
  const std::pair<int, const char*> buttons[] = {{SectionId(ID_NEWENTRY), "SECTION_ENTRY_NEW"},
                                                 {SectionId(ID_DELETEENTRY), "SECTION_ENTRY_DELETE"}};
  for (const auto& b : buttons)
    if (wxButton* button = dynamic_cast<wxButton*>(FindWindow(b.first))) button->SetLabel(TrPlatform(b.second));
}

// Does the same as RefreshControls(true, true, false, true): the attribute pane is left out, so
// its fields are not rebuilt.
void CSection::OnPropertiesEdited() {
  m_Tree.RecreateLemmaTree();
  m_Bilingual.RecreateBilingualRefs();
  RefreshPreview();
  m_Entries.RequestListRedraw();
}

// ---------------------------------------------------------------- saved notice

void CSection::DoUIHandlingForDocumentWasSaved() {
  tcLog::Log(L"DoUIHandlingForDocumentWasSaved");
  tcLog::Log(L"{");
  {
    // The indentation ends with this inner block, so the closing brace is logged at the outer
    // level.
    tcLogIndentHelper indent("Saved");
    tSoftAssert(tcThreads::IsMainThread(), __FILE__, __LINE__, "tcThreads::IsMainThread()");
    {
      // The lock covers the flag alone and is released before the redraws, so no other holder of
      // the mutex waits for them.
      tcMutexLocker lock(m_Mutex);
      m_bDocumentSaved = false;
    }
    // Must come before the rows are redrawn, or they would still be drawn with the changes noted
    // since the last save.
    m_CheckoutChanges.clear();
    m_Entries.RedrawAllRows();
    m_Entries.RefreshMRUStrings();
    if (m_Preview.SmartPreviewOn() && m_Preview.GetArea()) {
      // Saving renews the edit status as well as the check-out status, whereas
      // CheckoutStatusChange marks only the latter.
      m_Preview.GetArea()->MarkWidgetsOfType({L"tcWidgetEntryEditStatus", L"tcWidgetEntryStatus"});
    } else {
      RefreshPreview();
    }
  }
  tcLog::Log(L"}");
}
