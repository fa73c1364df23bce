// The core-events part of a section window: how the window follows its
// document.
#include "section/ui/SectionCoreEvents.h"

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

// Events are told apart by address: each is one global object, so comparing pointers is enough.
bool Is(const tcEvent* evt, std::initializer_list<const tcEvent*> events) {
  return std::find(events.begin(), events.end(), evt) != events.end();
}

}  // namespace

// ---------------------------------------------------------------- subscription

const std::vector<tcEvent*>& CCoreEventsPart::GetSubscribedEvents() {
  // Register and Unregister both walk this one list, so a handler that is added is also removed.
  // An event that OnEvent is to handle must be listed here as well, or it never gets there.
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

// The handlers' owner is the window: what the events and the check-out
// controller hold is the window they reach.
void CCoreEventsPart::Register() {
  tcLog::Log(L"CSection::RegisterEventHandlers");
  // The pointer goes out as the void* owner and comes back in the static handlers, which cast it
  // to CSection*. It must therefore be a CSection* here, not a pointer to this part, and
  // Unregister must pass the same one.
  CSection* window = &Host();
  for (tcEvent* evt : GetSubscribedEvents()) evt->AddHandler(window, &CCoreEventsPart::EventHandler);
  // A document without a check-out controller gives null here, and the window then follows the
  // events alone.
  if (tcCheckoutController* checkout = tFindCheckoutController(Host().GetDocument())) {
    checkout->AddPreChangeHandler(window, &CCoreEventsPart::CheckoutPreChange);
    checkout->AddStatusChangeHandler(window, &CCoreEventsPart::CheckoutStatusChange);
  }
}

void CCoreEventsPart::Unregister() {
  tcLog::Log(L"CSection::UnregisterEventHandlers");
  CSection* window = &Host();
  // Undoes Register in the opposite order: first the check-out handlers, then the events from last
  // to first. The document must still be reachable through the host at this point, since the
  // controller is found through it.
  if (tcCheckoutController* checkout = tFindCheckoutController(Host().GetDocument())) {
    checkout->RemoveStatusChangeHandler(window);
    checkout->RemovePreChangeHandler(window);
  }
  const std::vector<tcEvent*>& events = GetSubscribedEvents();
  for (auto e = events.rbegin(); e != events.rend(); ++e) (*e)->RemoveHandler(window);
}

void CCoreEventsPart::EventHandler(tcEvent* evt, void* owner, void* p1, void* p2) {
  CSection* window = static_cast<CSection*>(owner);
  if (!window) return;
  CCoreEventsPart& self = window->CoreEvents();
  // These two events go straight to their own methods and never reach OnEvent. The node comes in
  // p2 for an insertion but in p1 for a modified attribute, so the casts must not be swapped.
  if (evt == &Evt_NodeInserted)
    self.OnEvent_NodeInserted(static_cast<tcNode*>(p2));
  else if (evt == &Evt_AttributeModified)
    self.OnEvent_AttributeModified(static_cast<tcNode*>(p1));
  else
    self.OnEvent(evt, p1, p2);
}

// ---------------------------------------------------------------- dispatcher

bool CCoreEventsPart::InThisSection(const tcNode* node) const {
  // Answers false for a null node and for a window whose node is not a section, so callers need no
  // null test of their own before asking.
  return node && Host().IsSectionNode() && tGetNodeSection(node) == Host().GetSectionNode();
}

bool CCoreEventsPart::IsOwnEditor(const void* sender) const {
  // Tells whether a change was made in this window's own editing controls. A null sender, or a
  // window without its notebook, counts as a change from elsewhere.
  if (!sender || !Host().GetNotebook()) return false;
  // The XML fields of the attribute pane report their own edits.
  if (Host().Attributes().GetAttributes1() && Host().Attributes().GetAttributes1()->HasControlForNode(static_cast<const wxWindow*>(sender))) return true;
  // Only addresses are compared here. The page is taken as a wxWindow pointer, so a sender has to
  // have been passed as that same pointer to match.
  for (size_t i = 0; i < Host().GetNotebook()->GetPageCount(); ++i)
    if (static_cast<const void*>(Host().GetNotebook()->GetPage(i)) == sender) return true;
  return false;
}

// The first branch that matches handles the event. What p1 and p2 point to depends on the event,
// so each branch casts or compares them in its own way; a new branch must follow what the sender
// of that event passes.
void CCoreEventsPart::OnEvent(tcEvent* evt, void* p1, void* p2) {
  tcDebugContext scope("CSection::OnEvent");
  // The attribute pane's configuration points into the structure: it is
  // read again before the panes are rebuilt.
  if (Host().Attributes().GetAttributes1() && Is(evt, {&Evt_ElementDeleted, &Evt_ElementsReordered, &Evt_ElementChildRelationsChanged,
                        &Evt_ElementChildOrderChanged, &Evt_ElementChildRemoved, &Evt_ElementRenamed,
                        &Evt_ElementAdded, &Evt_ElementAttributesChanged, &Evt_ElementAttributeDeleted,
                        &Evt_ElementAttributeRenamed, &Evt_ElementAttributeIDChanged})) {
    Host().Attributes().ReloadSettings();
  }
  if (evt == &Evt_LemmasResorted) {
    // p1 is the section that was resorted; windows on other sections have nothing to do.
    if (p1 != Host().GetSectionNode()) return;
    tcLog::Log(L"LANG: LEMMAS RESORTED");
    Host().Corpus().ResortSearches();
    Host().Refreshes().RefreshEverything();
  } else if (evt == &Evt_OptionsFontsChanged) {
    OnFontsChanged();
    // OnFontsChanged deals only with the tree and the lists, and returns early when no interface
    // fonts are set up. The attribute pane is therefore cleared and rebuilt here in either case.
    if (Host().Attributes().GetAttributes1()) Host().Attributes().GetAttributes1()->ClearControls();
    Host().Attributes().RebuildAttributes(false);
  } else if (evt == &Evt_OptionsLayoutChanged) {
    Host().UpdateLayout();
  } else if (evt == &Evt_DTDStructureHasChanged) {
    // This event is not in the set tested at the top of the method, so the pane's settings are
    // reloaded in this branch, and before RefreshControls makes use of them.
    Host().Bilingual().ClearTEIndex();
    // The pane's configuration points into the structure.
    if (Host().Attributes().GetAttributes1()) {
      Host().Attributes().ReloadSettings();
    }
    Host().Refreshes().RefreshControls(true, true, true, true);
  } else if (Is(evt, {&Evt_ElementAttributeIDChanged, &Evt_StylesChanged})) {
    // Unlike the other structure changes below, these two leave the filter conditions alone:
    // OnDTDChanged is not called, so an applied filter stays.
    Host().Refreshes().RefreshControls(true, true, true, true);
  } else if (evt == &Evt_ElementDeleted) {
    // The selected node may be of the deleted element type, so the window lets go of it before the
    // controls are refreshed.
    Host().Selection().ForgetSelectedNode();
    Host().Refreshes().RefreshControls(true, true, false, true);
    OnDTDChanged();
    if (Host().Settings().GetFormatPane()) Host().Settings().GetFormatPane()->Refresh();
  } else if (Is(evt, {&Evt_ElementsReordered, &Evt_ElementChildRelationsChanged, &Evt_ElementChildOrderChanged,
                      &Evt_ElementChildRemoved, &Evt_ElementRenamed, &Evt_ElementAdded,
                      &Evt_ElementAttributesChanged, &Evt_ElementAttributeDeleted,
                      &Evt_ElementAttributeRenamed})) {
    Host().Refreshes().RefreshControls(true, true, true, true);
    OnDTDChanged();
    if (Host().Settings().GetFormatPane()) Host().Settings().GetFormatPane()->Refresh();
  } else if (Is(evt, {&Evt_OutputOrderChanged, &Evt_EntityChanged, &Evt_EntityRemoved, &Evt_LabelRemoved,
                      &Evt_LabelRenamed, &Evt_StyleSetAdded, &Evt_StyleSetRenamed, &Evt_MasksChanged,
                      &Evt_PreviewOptionChanged})) {
    Host().Refreshes().RefreshPreview();
  } else if (Is(evt, {&Evt_ListAdded, &Evt_ListChanged, &Evt_ListRemoved})) {
    // The format pane is on one of the notebook pages made on demand, so it can be null until that
    // page exists. The same test guards the other uses of the pane in this method.
    if (Host().Settings().GetFormatPane()) Host().Settings().GetFormatPane()->Rebuild_FormatLabelSets();
    Host().Refreshes().RefreshControls(true, true, true, true);
    OnDTDChanged();
  } else if (Is(evt, {&Evt_ListItemRemoved, &Evt_ListItemRenamed})) {
    Host().Refreshes().RefreshControls(true, true, true, true);
    OnDTDChanged();
  } else if (evt == &Evt_ListOrderChanged) {
    // A new order of lists touches only the filter's conditions here; the controls and the preview
    // are not refreshed.
    OnDTDChanged();
  } else if (Is(evt, {&Evt_LabelSetAdded, &Evt_LabelSetChanged, &Evt_LabelSetRemoved})) {
    if (Host().Settings().GetFormatPane()) Host().Settings().GetFormatPane()->Rebuild_FormatLabelSets();
    Host().Refreshes().RefreshControls(false, false, true, true);
  } else if (Is(evt, {&Evt_RefTypePreDelete, &Evt_RefTypesChanged, &Evt_RefLabelsChanged})) {
    Host().Refreshes().RefreshControls(true, true, false, true);
    if (Host().Settings().GetFormatPane()) Host().Settings().GetFormatPane()->Rebuild_FormatLabelSetR(-2);
    OnDTDChanged();
  } else if (Is(evt, {&Evt_UserLogon, &Evt_UserLogoff, &Evt_PrivilegesChanged,
                      &Evt_UserManagementStatusChanged})) {
    OnPrivilegesChanged();
  } else if (evt == &Evt_InterfaceLanguageChanged) {
    OnInterfaceLanguageChanged();
  } else if (evt == &Evt_DeleteIO) {
    tcIO* io = static_cast<tcIO*>(p2);
    // The event reaches the windows of every document, so only the deletion of this window's own
    // IO object counts.
    if (io && io->GetDoc() == Host().GetDocument()) OnIODelete();
  } else if (evt == &Evt_LinkedViewModeChanged) {
    // The selected section's window rebuilds its references while either linked mode is on; the
    // other windows refresh their preview once both are off. When the last mode is switched off,
    // for example, the selected window does nothing here and the others redraw.
    if (Host().SectionIndex() == tApp()->nSelectedSection) {
      if (tApp()->Switches().bLinkedViewMode || tApp()->Switches().bLinkedViewModeTE) Host().Bilingual().RecreateBilingualRefs();
    } else if (!tApp()->Switches().bLinkedViewMode && !tApp()->Switches().bLinkedViewModeTE) {
      Host().Refreshes().RefreshPreview();
    }
  } else if (evt == &Evt_IndexBy) {
    Host().IndexBy().OnIndexBy();
  } else if (evt == &Evt_NodeModified) {
    tcNode* node = static_cast<tcNode*>(p2);
    // The tree, the preview and the panes show one entry, so a change outside the selected entry
    // needs no work here.
    if (!node || !Host().Selection().GetSelectedEntry() || !InThisSection(node) || !Host().Selection().GetSelectedEntry()->FindDescendant(node)) return;
    Host().Tree().RecreateLemmaTree();
    Host().Preview().PreviewRefreshEntry(Host().Selection().GetSelectedEntry());
    // A change made elsewhere shows in the XML editor; its own typing is
    // left alone while it has the focus.
    wxWindow* focus = wxWindow::FindFocus();
    ZVXMLEditor* editor = Host().Attributes().GetXMLEditor();
    if (editor && editor->GetEditNode() && focus != editor)
      editor->SetEditNode(editor->GetEditNode(), editor->GetFirstChild());
    // The attribute pane shows the change too, unless it was typed into one
    // of its own XML fields (which keep what the user types).
    if (Host().Attributes().GetAttributes1() && !Host().Attributes().GetAttributes1()->IsRebuilding() && !Host().Attributes().GetAttributes1()->HasControlForNode(focus)) Host().Attributes().RebuildAttributes(true);
  } else if (evt == &Evt_NodePostRemove) {
    // p1 is the parent the node was taken from. The test uses it because the removed node can no
    // longer be found under the entry.
    tcNode* parent = static_cast<tcNode*>(p1);
    // The tree shows the entry as it is now that the node has gone; the
    // fields of removed nodes turn disabled until the next rebuild.
    if (parent && Host().Selection().GetSelectedEntry() && Host().Selection().GetSelectedEntry()->FindDescendant(parent)) {
      Host().Tree().RecreateLemmaTree();
      if (Host().Attributes().GetF1Controller()) Host().Attributes().GetF1Controller()->CheckForRemovedNodeControls(Host().Selection().GetSelectedEntry());
    }
  } else if (evt == &Evt_NodeRemoved) {
    OnNodeRemoved(static_cast<tcNode*>(p1), static_cast<tcNode*>(p2));
  } else if (evt == &Evt_NodeDeleteFromDoc) {
    OnNodeDeleteFromDoc(static_cast<tcNode*>(p2));
  } else if (evt == &Evt_EntryChanged) {
    // The index is cleared before the handler checks whose entry it is, so a change in another
    // section clears it too. The same holds for deleted and inserted entries below.
    Host().Bilingual().ClearTEIndex();
    OnEntryChangedEvent(p1, static_cast<tcEntry*>(p2));
  } else if (evt == &Evt_EntryPreDelete) {
    Host().Bilingual().ClearTEIndex();
    OnEntryPreDelete(p1, static_cast<tcEntry*>(p2));
  } else if (evt == &Evt_SelectEntry) {
    tcNode* node = static_cast<tcNode*>(p2);
    // The node may lie anywhere inside an entry; the entry around it is what gets selected, and
    // only in the window of its section.
    tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
    if (entry && InThisSection(node)) Host().Selection().SetSelectedEntry(entry->GetID(), false);
  } else if (evt == &Evt_LemmaInserted) {
    Host().Bilingual().ClearTEIndex();
    OnLemmaInsertedEvent(static_cast<tcEntry*>(p2));
  } else if (evt == &Evt_LemmaHomNumChanged) {
    tcEntry* entry = static_cast<tcEntry*>(p2);
    if (InThisSection(entry)) Host().Entries().UpdateLemmaListOnEntryChange(entry);
  } else if (evt == &Evt_LemmasInserted) {
    // A null p2 stands for no particular section, so every window reacts; otherwise only the
    // window of that section does.
    if (p2 && p2 != Host().GetSectionNode()) return;
    Host().Bilingual().ClearTEIndex();
    if (Host().Filters().IsFiltered())
      Host().Filters().UnapplyFilterIfAny();
    else
      Host().Refreshes().RefreshEverything();
  } else if (evt == &Evt_UserAdded) {
    // The user-management conditions list every user.
    tcUserManager* users = Host().GetDocument() ? Host().GetDocument()->GetUserManager() : nullptr;
    // The event does not say which document the user belongs to, so p2 is looked for among this
    // document's users, and the filter is rebuilt only when it is found there. A null manager ends
    // the loop at once.
    for (int i = 0; users && i < users->GetNumUsers(); ++i)
      if (users->GetUser(i) == p2) {
        Host().Filters().RecreateFilter();
        break;
      }
  }
  // Evt_DeleteDoc and Evt_UserPurged: nothing.
}

void CCoreEventsPart::OnNodeRemoved(tcNode* parent, tcNode* removed) {
  // The selection is affected when the selected node is the removed one or lies anywhere below it.
  if (removed && Host().Selection().GetSelectedNode() && (removed == Host().Selection().GetSelectedNode() || removed->FindDescendant(Host().Selection().GetSelectedNode()))) {
    tcNode* next = nullptr;
    // When the entry itself is the selected node, next stays null and the selection gets no
    // replacement.
    if (Host().Selection().GetSelectedNode() != Host().Selection().GetSelectedEntry()) {
      // The removed node's parent, or none for a section; a node deeper
      // inside the removed subtree goes the same way.
      tcNode* up = removed->GetParent() ? removed->GetParent() : parent;
      // If a node two levels below a removed child of the entry is selected, up is the entry and
      // becomes the new selection. If the removed node sat directly under the section, up is the
      // section and next is null.
      next = (up && !up->IsKindOfClass(NODE_SECTION)) ? up : nullptr;
    }
    Host().Selection().MoveOffRemovedNode(next);
  }
  // This comes after the selection has moved, so it asks about the entry that is selected now,
  // which may be none.
  if (!parent || !Host().Selection().GetSelectedEntry() || !Host().Selection().GetSelectedEntry()->FindDescendant(parent)) return;
  Host().Refreshes().PreviewRefreshEntryTmp(Host().Selection().GetSelectedEntry(), true);
}

void CCoreEventsPart::OnNodeDeleteFromDoc(tcNode* node) {
  if (!node) return;
  // The XML editor never keeps a node that left the document.
  if (ZVXMLEditor* editor = Host().Attributes().GetXMLEditor()) {
    tcNode* shown = editor->GetEditNode();
    if (shown && (shown == node || node->FindDescendant(shown))) editor->SetEditNode(nullptr, 0);
  }
  if (InThisSection(node)) {
    // A generic XML document is measured by the selected node, other documents by the selected
    // entry; the preview is refreshed only if the deleted node lies inside that.
    tcNode* ref = (Host().GetDocument() && tDocIsGenericXML(Host().GetDocument())) ? Host().Selection().GetSelectedNode() : Host().Selection().GetSelectedEntry();
    if (ref && ref->FindDescendant(node)) Host().Refreshes().PreviewRefreshEntryTmp(Host().Selection().GetSelectedEntry(), true);
  }
  // A node that indexes rows of the list takes its rows along, in this
  // section as in others (an entry's own rows go before its deletion).
  tcAttribute* sortBy = Host().Entries().Rows().m_pSortBy;
  // Rows can stand for a node only when its element owns the attribute the list is sorted by. With
  // no such attribute, or with another element, there are no rows to take out.
  if (!sortBy || node->IsClass(NODE_ENTRY) || !node->GetElement() || sortBy->GetOwnerElement() != node->GetElement())
    return;
  const int removed = Host().Entries().Rows().RemoveNodeRows(node, Host().IsSectionNode() ? static_cast<tcLanguage*>(Host().GetSectionNode()) : nullptr);
  // The list control keeps an item count of its own, which must follow the rows or it would ask
  // for rows that are gone. With 120 rows and 3 removed, it is set to 117.
  if (removed > 0) {
    Host().Entries().GetEntryList()->SetItemCount(Host().Entries().Rows().GetNum());
    Host().Entries().RequestListRedraw();
  }
}

void CCoreEventsPart::OnEntryChangedEvent(void* sender, tcEntry* entry) {
  // Comes before every test, so the document is marked as changed whichever section the entry is
  // in, and even when no entry is given.
  if (Host().GetDocument()) Host().GetDocument()->SetDirty();
  if (!entry) return;
  // The change was made in this window's own editor: its row in the list is brought up to date,
  // but the tree, the attribute pane and the preview are not rebuilt while the user is working
  // there.
  if (IsOwnEditor(sender)) {
    Host().Entries().UpdateLemmaListOnEntryChange(entry);
    return;
  }
  if (sender == &Host()) return;
  if (entry->GetParent() != Host().GetSectionNode()) return;
  Host().Entries().UpdateLemmaListOnEntryChange(entry);
  // The tree and the attribute pane show only the selected entry, so they are rebuilt for that one
  // alone. The preview and the list are refreshed for any entry of this section.
  if (entry == Host().Selection().GetSelectedEntry()) {
    Host().Tree().RecreateLemmaTree();
    Host().Attributes().RebuildAttributes(false);
  }
  Host().Refreshes().RefreshPreview();
  Host().Entries().RequestListRedraw();
}

void CCoreEventsPart::OnEntryPreDelete(void* sender, tcEntry* entry) {
  if (!entry) return;
  // Done before the section is tested, so that a reselection put off until the document is
  // unlocked does not come back to an entry that has been deleted.
  Host().Selection().ForgetLockedReselect(entry);
  if (InThisSection(entry)) {
    // The tags, the check-out changes and the recent list refer to the entry by pointer, so they
    // drop it while it still exists. This has to stay above the sender test, because the window's
    // own deletions need it too.
    Host().Tags().Untag(entry);
    m_CheckoutChanges.erase(entry);
    // A negative answer means the entry was not in the recent list, which then needs no refresh.
    if (Host().Entries().RemoveRecent(entry) >= 0) Host().Entries().RefreshMRUList();
    if (sender == &Host()) return;  // its own deletion updates the list itself
    tcLog::Log(L"b");
    Host().Entries().LC_EntryPreDelete(entry);
    tcLog::Log(L"c");
    if (Host().Selection().ForgetEntry(entry)) {
      tcLog::Log(L"e:RefreshControls");
      Host().Refreshes().RefreshControls(true, true, false, true);
      tcLog::Log(L"f:RefreshControlsDONE");
    }
    return;
  }
  // Reached for an entry of another section, which the bilingual part may still refer to.
  Host().Bilingual().ForgetEntry(entry);
}

void CCoreEventsPart::OnLemmaInsertedEvent(tcEntry* entry) {
  if (!entry || !entry->IsKindOfClass(NODE_ENTRY)) return;
  if (!InThisSection(entry)) return;
  // The selected row is read before the insertion, since inserting a row moves those below it.
  const int selected = Host().Entries().SelectedListRow();
  const int row = Host().Entries().InsertEntryIntoList(entry);
  // A row put in at or above the selected one pushes the selected entry down by one. With row 5
  // selected, an insertion at row 3 moves the selection to 6, while one at row 8 leaves it. A
  // negative row means that nothing was inserted.
  if (selected >= 0 && row >= 0 && row <= selected && selected + 1 < Host().Entries().Rows().GetNum()) Host().Entries().SetListSelection(selected + 1);
}

void CCoreEventsPart::OnEvent_NodeInserted(tcNode* node) {
  if (!node) return;
  // The flag is set before any test of where the node is, so a references node in another section
  // marks this section's cache for rebuilding too.
  if (node->IsKindOfClass(NODE_REFERENCES) && Host().IsSectionNode()) static_cast<tcLanguage*>(Host().GetSectionNode())->m_bRebuildRefCache = true;
  // A node that the list is sorted by (a synonym's term line) gets its row.
  tcAttribute* sortBy = Host().Entries().Rows().m_pSortBy;
  // This is skipped while the document is locked for writing, so nodes inserted during that time
  // do not each update the list.
  if (sortBy && node->GetElement() && sortBy->GetOwnerElement() == node->GetElement() && InThisSection(node) &&
      !(Host().GetDocument() && Host().GetDocument()->LockedForWriting()))
    if (tcEntry* entry = tGetNodeEntry(node)) Host().Entries().UpdateLemmaListOnEntryChange(entry);
  // A node outside the selected entry changes nothing in the tree or the preview. Only a direct
  // child of the section, which can be a row of the list, asks for a redraw.
  if (!Host().Selection().GetSelectedEntry() || !Host().Selection().GetSelectedEntry()->FindDescendant(node)) {
    if (node->GetParent() == Host().GetSectionNode()) Host().Entries().RequestListRedraw();
    return;
  }
  // While the document is locked for writing the tree and the preview are left as they are, and
  // one reselection is asked for instead, to be made after the lock has gone.
  if (Host().GetDocument() && Host().GetDocument()->LockedForWriting()) {
    Host().Selection().ReselectWhenUnlocked();
    return;
  }
  Host().Tree().RecreateLemmaTree();
  Host().Refreshes().PreviewRefreshEntryTmp(Host().Selection().GetSelectedEntry(), true);
}

void CCoreEventsPart::OnEvent_AttributeModified(tcNode* node) {
  // Only the selected entry is shown in the tree and the preview, so attributes of other entries
  // are passed over.
  if (!node || !Host().Selection().GetSelectedEntry() || tGetNodeEntry(node) != Host().Selection().GetSelectedEntry()) return;
  // Put off during a write lock, as for inserted nodes.
  if (Host().GetDocument() && Host().GetDocument()->LockedForWriting()) {
    Host().Selection().ReselectWhenUnlocked();
    return;
  }
  Host().Tree().RecreateLemmaTree();
  Host().Preview().PreviewRefreshEntry(Host().Selection().GetSelectedEntry());
}

// ---------------------------------------------------------------- check-out notices

void CCoreEventsPart::CheckoutPreChange(tcEntry* entry, void* owner) {
  CSection* window = static_cast<CSection*>(owner);
  // The entry's state before its first change: the "Original" snapshot.
  if (window) window->Snapshots().CreateSnapshotOfEntry(entry);
}

void CCoreEventsPart::CheckoutStatusChange(tcEntry* entry, void* owner) {
  CSection* window = static_cast<CSection*>(owner);
  if (!window || !entry) return;
  window->CoreEvents().m_CheckoutChanges.insert(entry);
  // The list is redrawn for any entry whose status changes, while the preview below matters only
  // for the selected one.
  window->Entries().RequestListRedraw();
  CPreviewPart& preview = window->Preview();
  if (entry == window->Selection().GetSelectedEntry() && preview.GetHtmlView()) {
    // A smart preview whose view can run scripts gets just its status widgets marked, which spares
    // a refresh of the whole page. If any of the three conditions fails, the whole preview is
    // refreshed.
    if (preview.SmartPreviewOn() && preview.GetHtmlView()->CanRunScripts() && preview.GetArea()) {
      preview.GetArea()->MarkWidgetsOfType({L"tcWidgetEntryStatus"});
    } else {
      window->Refreshes().RefreshPreview();
    }
  }
  // The window's parent need not be such a frame; the cast then gives null and there is no menu
  // item to update.
  if (CFrameWindowBase* frame = dynamic_cast<CFrameWindowBase*>(window->GetParent())) frame->UpdateRestoreMenuItem(true);
}

// ---------------------------------------------------------------- settings and structure

void CCoreEventsPart::OnDTDChanged() {
  tcLog::Log(L"CSection::OnDTDChanged");
  // The conditions name element types, attributes and lists that may be
  // gone: the tree is built anew and the applied filter removed.
  Host().Filters().RecreateFilter();
}

void CCoreEventsPart::OnIODelete() {
  tcLog::Log(L"CSection::OnIODelete");
  // Called from OnEvent only when the deleted IO object belongs to this window's document.
  Host().Entries().SaveSelection();
}

void CCoreEventsPart::OnPrivilegesChanged() {
  // Adding an entry depends on the privilege alone, while the delete button also needs a selected
  // entry. A button the window does not have is passed over.
  if (wxWindow* b = Host().FindWindow(SectionId(ID_NEWENTRY))) b->Enable(tCanAddEntries(Host().GetDocument()));
  if (wxWindow* b = Host().FindWindow(SectionId(ID_DELETEENTRY))) b->Enable(Host().Selection().GetSelectedEntry() && tCanDeleteEntries(Host().GetDocument()));
  Host().Refreshes().RebuildAttributesAtIdle();
}

void CCoreEventsPart::OnFontsChanged() {
  if (tInterfaceOptions().m_aUIConfig.empty()) return;  // no interface fonts set up
  // The tree takes its own font item again.
  if (Host().Tree().GetTree()) {
    // The tree is set up again first and filled afterwards, so the entry's nodes are put into a
    // tree that already has the new font.
    Host().Tree().GetTree()->ReinitTreeView();
    Host().Tree().RecreateLemmaTree();
  }
  // The reference list and the recent list have no font setting of their own here: both take the
  // entry list's. The cast to int drops any fraction of the size.
  const UIConfigItem item = tInterfaceOptions().GetUIConfig(UI_ID_ENTRYLIST);
  const wxFont font(static_cast<int>(item.fSize), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                    false, wxString(item.sFace), kwGetEncoding(kwDEFAULT_ENCODING));
  Host().Entries().GetEntryList()->SetFont(font);
  if (Host().Bilingual().GetList()) Host().Bilingual().GetList()->SetFont(font);
  if (Host().Entries().GetRecentList()) Host().Entries().GetRecentList()->SetFont(font);
}

void CCoreEventsPart::OnInterfaceLanguageChanged() {
  // The position in this array is the page's index in the notebook, so the order must match that
  // of the pages. The loop stops at the fifth page or at the last one there is, and later pages
  // keep their titles.
  static const char* const pages[] = {"F1_ATTRIBUTES", "F2_ATTRIBUTES", "F3_SEARCH", "F4_FORMAT", "F5_FILTER"};
  for (size_t i = 0; i < 5 && i < Host().GetNotebook()->GetPageCount(); ++i) Host().GetNotebook()->SetPageText(i, TrPlatform(pages[i]));
  const std::pair<int, const char*> buttons[] = {{SectionId(ID_NEWENTRY), "SECTION_ENTRY_NEW"},
                                                 {SectionId(ID_DELETEENTRY), "SECTION_ENTRY_DELETE"}};
  // A button that is missing, or a window with that id that is not a wxButton, gives null and is
  // left alone.
  for (const auto& b : buttons)
    if (wxButton* button = dynamic_cast<wxButton*>(Host().FindWindow(b.first))) button->SetLabel(TrPlatform(b.second));
}

void CCoreEventsPart::OnPropertiesEdited() {
  // Brings the tree, the references, the preview and the list up to date after an edit of
  // properties. The attribute pane is not rebuilt here.
  Host().Tree().RecreateLemmaTree();
  Host().Bilingual().RecreateBilingualRefs();
  Host().Refreshes().RefreshPreview();
  Host().Entries().RequestListRedraw();
}
