// The attribute panes part of a section window.
#include <functional>

#include <wx/checkbox.h>
#include <wx/notebook.h>

#include "app/InterfaceFonts.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/Privileges.h"
#include "common/CommandRegistry.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "common/DocumentHelpers.h"
#include "editing/ui/AttrPaneFocus.h"
#include "editing/ui/AttrPanes.h"
#include "editing/EditQueue.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/events/Events.h"
#include "section/SectionModel.h"
#include "section/StructureEvents.h"
#include "section/ui/EntryEditPart.h"
#include "section/ui/SectionTree.h"
#include "section/ui/SectionAttributes.h"

namespace {

// Makes the change when the entry's check-out is granted and tells the
// window; false with the refusal status otherwise.
bool AttributeEditGranted(void* window, CEntryEditPart& edits, tcEntry* entry, tcNode* node, tcAttribute* attr,
                          const std::function<void()>& change, teChangedStatus& status) {
  if (!tRequestModifyByUser(entry, status, window)) return false;
  // A concept's headword kept as its first term follows an edited term.
  const tsConceptHeadword before = tConceptHeadwordOf(entry);
  change();
  if (node != entry) tConceptHeadwordFollows(tGetNodeDoc(entry), entry, before);
  edits.OnAttributeEdited(entry, node, attr);
  return true;
}

}  // namespace

CAttributesPart::CAttributesPart(CSection& host, CEntryEditPart& entryEdit, CTreePart& tree, tsAttributesWindow window)
    : CSectionPart(host), m_EntryEdit(entryEdit), m_Tree(tree), m_Window(std::move(window)) {
  tcSectionModel& model = Model();
  // The panes show the selected node; the F7 page follows it even while
  // the panes wait for the idle pass.
  Follow(model.Selection().NodeSelected, [this](tcNode* node, bool follow) {
    if (ZVXMLEditor* editor = GetXMLEditor()) {
      editor->SetEditNode(node, 0);
      ApplyXMLPageRule();
    }
    if (follow)
      RebuildAttributes(false);
    else
      m_bRebuildAtIdle = true;
  });
  // A selection whose node did not change (the same entry again): the
  // panes are rebuilt once for it.
  Follow(model.Selection().EntrySelected, [this](tcEntry*) {
    if (m_nRebuiltForSelection != Model().Selection().SelectionSerial()) RebuildAttributes(false);
  });
  Follow(model.EntryChanged, [this](tcEntry* entry) {
    if (entry == Model().Selection().SelectedEntry()) RebuildAttributes(false);
  });
  Follow(model.ValueChanged, [this](tcEntry* entry, tcNode* node, tcAttribute*) { RefreshXMLEditorFor(entry, node); });
  Follow(model.Stale, [this](int views) {
    if (views & kViewPanes) RebuildAttributes(false);
  });
  FollowEvents({&Evt_OptionsFontsChanged, &Evt_NodeModified, &Evt_NodeDeleteFromDoc, &Evt_NodePostRemove,
                &Evt_NodeInserted, &Evt_UserLogon, &Evt_UserLogoff, &Evt_PrivilegesChanged, &Evt_UserManagementStatusChanged});
  for (tcEvent* evt : tStructureEvents()) FollowEvents({evt});
  AtIdle([this] {
    if (!m_bRebuildAtIdle) return;
    tcLog::Log(L"DoAsyncRebuildAttributes");
    RebuildAttributes(false);
    tcLog::Log(L"DoAsyncRebuildAttributes:Done");
  });
}

void CAttributesPart::OnDocumentEvent(tcEvent* evt, void* p1, void* p2) {
  const tcSectionModel& model = Model();
  if (evt == &Evt_OptionsFontsChanged) {
    if (m_pF1) m_pF1->ClearControls();
    RebuildAttributes(false);
  } else if (evt == &Evt_NodeModified) {
    tcNode* node = static_cast<tcNode*>(p2);
    if (!model.InThisSection(node) || !model.Selection().SelectedEntryHolds(node)) return;
    // A change made elsewhere shows in the XML editor, with the keyboard
    // in it or not, so that its text never writes the old value back over
    // it (RefreshXMLEditorOver).
    RefreshXMLEditorOver(node);
    wxWindow* focus = wxWindow::FindFocus();
    // The attribute pane shows the change too, but for the change of the
    // node of the XML field being typed into: that field stays (a rebuild
    // could put another control in its place under the user's typing) and
    // shows its node as it is now, unless more typed text waits; whether
    // the edit was carried out on a pause, by a save or by leaving the
    // field, the pane shows what the node holds.
    if (!m_pF1 || m_pF1->IsRebuilding()) return;
    ZVXMLEditor* typing = m_pF1->HasControlForNode(focus) ? dynamic_cast<ZVXMLEditor*>(focus) : nullptr;
    tcNode* own = typing ? typing->GetEditNode() : nullptr;
    if (!own || !node || (own != node && !own->FindDescendant(node))) {
      RebuildAttributes(true);
    } else if (!typing->HoldsPendingText()) {
      typing->SetEditNode(own, typing->GetFirstChild());
    }
  } else if (evt == &Evt_NodeDeleteFromDoc) {
    // The XML editor never keeps a node that left the document, nor
    // applies text typed for it.
    tcNode* node = static_cast<tcNode*>(p2);
    ZVXMLEditor* editor = GetXMLEditor();
    tcNode* shown = editor ? editor->GetEditNode() : nullptr;
    if (node && shown && node->FindDescendant(shown)) {
      editor->DropPendingTextOverChange(ZVXMLEditor::teChangedElsewhere::Removed);
      // The page kept its node for the text it held (the selection moved
      // on meanwhile): it shows the selected node now.
      tcNode* selected = model.Selection().SelectedNode();
      editor->SetEditNode(selected && !node->FindDescendant(selected) ? selected : nullptr, 0);
      ApplyXMLPageRule();
    }
  } else if (evt == &Evt_NodePostRemove) {
    // The fields of removed nodes turn disabled until the next rebuild.
    if (model.Selection().SelectedEntryHolds(static_cast<tcNode*>(p1)) && m_pF1Controller)
      m_pF1Controller->CheckForRemovedNodeControls(model.Selection().SelectedEntry());
    // A node taken out of the one the XML editor shows (in another window,
    // by a script, by a client of the document server): the page shows the
    // node as it is now, so that its text never writes the removed node
    // back; text typed and still waiting holds the node and is not applied
    // (the user is told, with what he typed).
    if (ZVXMLEditor* editor = ShownEditorOver(static_cast<tcNode*>(p1))) {
      if (ShowAfterEditElsewhere(*editor, static_cast<int>(ZVXMLEditor::teChangedElsewhere::Removed))) return;
      if (!editor->DropPendingTextOverChange(ZVXMLEditor::teChangedElsewhere::Removed))
        editor->SetEditNode(editor->GetEditNode(), editor->GetFirstChild());
    }
  } else if (evt == &Evt_NodeInserted) {
    // A node put into the one the XML editor shows elsewhere: the page
    // shows it, so that its text never takes it out again; text typed and
    // still waiting lacks it, and is not applied (the user is told, with
    // what he typed).
    if (ZVXMLEditor* editor = ShownEditorOver(static_cast<tcNode*>(p2))) {
      if (ShowAfterEditElsewhere(*editor, static_cast<int>(ZVXMLEditor::teChangedElsewhere::Inserted))) return;
      if (!editor->DropPendingTextOverChange(ZVXMLEditor::teChangedElsewhere::Inserted))
        editor->SetEditNode(editor->GetEditNode(), editor->GetFirstChild());
    }
  } else if (evt == &Evt_UserLogon || evt == &Evt_UserLogoff || evt == &Evt_PrivilegesChanged ||
             evt == &Evt_UserManagementStatusChanged) {
    // The editing controls follow the rights.
    m_bRebuildAtIdle = true;
  } else {
    // The pane's configuration points into the structure: it is read
    // again before the panes are rebuilt.
    if (m_pF1 && tPaneSettingsStaleAfter(evt)) ReloadSettings();
    if (tViewsStaleAfter(evt) & kViewPanes) RebuildAttributes(false);
  }
}

ZVXMLEditor* CAttributesPart::ShownEditorOver(const tcNode* node) const {
  // The changes a parse of the page's own text makes are its own; those of
  // another editor's text (another window's page, a field of the pane) are
  // made elsewhere, as a script's are.
  ZVXMLEditor* editor = GetXMLEditor();
  tcNode* shown = editor ? editor->GetEditNode() : nullptr;
  if (!shown || !node || editor->ParsingOwnText()) return nullptr;
  return shown->FindDescendant(node) ? editor : nullptr;
}

bool CAttributesPart::ShowAfterEditElsewhere(ZVXMLEditor& editor, int change) {
  if (!editor.EditElsewhereRuns()) return false;
  if (m_nChangeUnderEdit < 0) m_nChangeUnderEdit = change;
  if (m_bShowAfterEdit) return true;
  m_bShowAfterEdit = true;
  std::weak_ptr<bool> alive = m_pAlive;
  tEditQueue().AfterEdit([this, alive] {
    if (alive.lock()) ShowChangesOfEditElsewhere();
  });
  return true;
}

void CAttributesPart::ShowChangesOfEditElsewhere() {
  const int change = m_nChangeUnderEdit;
  m_bShowAfterEdit = false;
  m_nChangeUnderEdit = -1;
  ZVXMLEditor* editor = GetXMLEditor();
  tcNode* shown = editor ? editor->GetEditNode() : nullptr;
  if (!shown) return;
  // Text typed and still waiting over the change is not applied (the user
  // is told once, of the first change); over a change beside the node
  // shown it stays.
  if (change >= 0 && editor->DropPendingTextOverChange(static_cast<ZVXMLEditor::teChangedElsewhere>(change))) return;
  if (!editor->HoldsPendingText()) editor->SetEditNode(shown, editor->GetFirstChild());
}

bool CAttributesPart::IsOwnField(const void* sender) const {
  // A void pointer carries no type, so the sender must be the address of a wxWindow. A null
  // sender, or no pane yet, gives false.
  return sender && m_pF1 && m_pF1->HasControlForNode(static_cast<const wxWindow*>(sender));
}

void CAttributesPart::AttrPane_ToggleIncomplete() {
  tcSectionChoosingScope choosing(&Host());
  tCommands().Run("entry.toggle_incomplete", tsCommandArguments(), true);
}

void CAttributesPart::ApplySettings() {
  ReloadSettings();
  RebuildAttributes(false);
}

// The result tells only whether the selection was made. An attribute ID that is not found still
// gives true, and the focus then goes to the attributes window if either focus flag is set.
bool CAttributesPart::ShowNode(tcEntry* entry, tcNode* node, uint32_t attrID, bool focusAttribute, bool focusWindow) {
  if (!Model().Selection().SelectEntryNode(entry, node)) return false;
  if (!node) return true;
  m_Tree.SelectNodeRow(node);
  // Attribute ID 0 means that no particular attribute is wanted, so the lookup is skipped; so it
  // is for a node without an element.
  tcAttribute* attr = (attrID && node->GetElement()) ? node->GetElement()->FindAttributeByID(attrID) : nullptr;
  if (focusAttribute || focusWindow) {
    if (!attr)
      SetFocusToAttributesWindow(node, false);
    else if (focusAttribute)
      SetFocusToAttribute(node, attr);
  }
  return true;
}

void CAttributesPart::RefreshXMLEditorFor(const tcEntry* entry, const tcNode* node) {
  ZVXMLEditor* editor = GetXMLEditor();
  if (editor && editor->GetEditNode() && tGetNodeEntry(editor->GetEditNode()) == entry) RefreshXMLEditorOver(node);
}

void CAttributesPart::RefreshXMLEditorOver(const tcNode* node) {
  // The XML editor page shows a change made elsewhere (in another window,
  // the attribute pane, a script, by a client of the document server), so
  // that its text never holds an older value it could write back. Its own
  // edit it follows itself. Typed text still waiting over the change (in
  // the node shown, the keyboard in the page or not) is not applied: the
  // page shows the node as it is, and the user is told once, with what he
  // typed; waiting text over a change beside the node shown stays.
  ZVXMLEditor* editor = GetXMLEditor();
  tcNode* shown = editor ? editor->GetEditNode() : nullptr;
  if (!shown || editor->MakingOwnEdit()) return;
  const bool over = node && shown->FindDescendant(node);
  if (ShowAfterEditElsewhere(*editor, over ? static_cast<int>(ZVXMLEditor::teChangedElsewhere::Modified) : -1)) return;
  if (!editor->HoldsPendingText())
    editor->SetEditNode(shown, editor->GetFirstChild());
  else if (over)
    editor->DropPendingTextOverChange(ZVXMLEditor::teChangedElsewhere::Modified);
}

// The order matters: the second pane takes the first in its constructor, and the controller needs
// both. As notebook pages, the panes are destroyed by the notebook.
void CAttributesPart::CreatePanes(wxNotebook* notebook) {
  m_pF1 = new CAttributes1(this, notebook, wxID_ANY);
  m_pF2 = new CAttributes2(this, m_pF1, notebook, wxID_ANY);
  m_pF1Controller = new CF1Controller;
  m_pF1Controller->InitF1Controller(Model().Document(), m_pF1, m_pF2);
  m_pF1->CreateIncompleteCheckBox();
  notebook->AddPage(m_pF1, loc::TrPlatform("F1_ATTRIBUTES"), true);
  notebook->AddPage(m_pF2, loc::TrPlatform("F2_ATTRIBUTES"), true);
}

void CAttributesPart::Release() {
  if (m_pF1) m_pF1->ClearControls();
  if (m_pF2) m_pF2->ClearControls();
  // Only the controller is deleted here, since the notebook owns the panes. Setting the pointer to
  // null makes a second call harmless and lets the removal handler skip it.
  delete m_pF1Controller;
  m_pF1Controller = nullptr;
}

void CAttributesPart::ReloadSettings() {
  if (!m_pF1) return;
  // Controls built from the old configuration go before it is replaced. The pane is left empty, so
  // the caller has to follow with RebuildAttributes.
  m_pF1->ClearControls();
  m_pF1->LoadF1Settings(Model().Document());
}

tcDocument* CAttributesPart::AttrPane_Document() const { return Model().Document(); }

tcEntry* CAttributesPart::AttrPane_SelectedEntry() const { return Model().Selection().SelectedEntry(); }

void CAttributesPart::AttrPane_AttributeEdited(tcEntry* entry, tcNode* node, tcAttribute* attribute) {
  m_EntryEdit.OnAttributeEdited(entry, node, attribute);
}

void CAttributesPart::AttrPane_RequestRefused(tcEntry* entry, int status) { Model().AfterRefusedEdit(entry, status); }

void CAttributesPart::SetupXMLEditControl() {
  tcDebugContext scope("CSection::SetupXMLEditControl");
  if (!m_pXMLPage) {
    tcLog::LogStr("SetupXMLEditControl: Creating tab");
    // Made at its least size: GTK's notebook takes the size a page was made
    // at (the editor's default, 200 by 100) as the least its page may have,
    // and in an edit pane narrower than that it printed a critical warning
    // each time the main window was laid out again (a dialog opening over
    // it); wxWidgets' notebook takes the page's size as its own minimum.
    ZVXMLEditor* editor = new ZVXMLEditor(m_Window.notebookAsMade(), wxID_ANY, Model().Document(), false, false, true, UI_ID_DEFAULT,
                                          wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE);
    editor->SetMinSize(wxSize(20, 20));
    editor->SetOverlayHandler(
        [](wxWindow*, void* data) { return static_cast<CAttributesPart*>(data)->OnAttemptEditCallback(); }, this);
    m_pXMLPage = editor;
    m_Window.notebookAsMade()->AddPage(m_pXMLPage, loc::TrPlatform("F7_XML_EDITOR"), true);
    editor->SetEditNode(Model().Selection().SelectedNode(), 0);
  }
  ApplyXMLPageRule();
  tcLog::LogStr("SetupXMLEditControl: Done");
}

bool CAttributesPart::ShouldEnableXML_F7() const {
  // As the entry edits' commands: an entry shown (the page's node, which
  // the page may keep for text it holds while the selection moved on), and
  // a user (and a document) that may edit entries: not a reader, nor a
  // TMX, XLIFF or XML file.
  const ZVXMLEditor* editor = GetXMLEditor();
  const bool shown = editor ? editor->GetEditNode() != nullptr : Model().Selection().SelectedEntry() != nullptr;
  return shown && tCanEditEntries(Model().Document());
}

void CAttributesPart::ApplyXMLPageRule() {
  // Without an entry the page takes no typing, which would go nowhere.
  if (ZVXMLEditor* editor = GetXMLEditor())
    editor->SetReadOnlyText(!ShouldEnableXML_F7(), tEntryEditsRefusedText(Model().Document()));
}

ZVXMLEditor* CAttributesPart::GetXMLEditor() const { return dynamic_cast<ZVXMLEditor*>(m_pXMLPage); }

// Collects the F7 page and the XML fields among the first pane's children, then stops at the first
// one that refuses to be left. That field gets the focus and the caller must stay on the node.
bool CAttributesPart::MayLeaveNode() {
  std::vector<ZVXMLEditor*> fields;
  if (ZVXMLEditor* page = GetXMLEditor()) fields.push_back(page);
  if (m_pF1)
    for (wxWindow* child : m_pF1->GetChildren())
      if (ZVXMLEditor* field = dynamic_cast<ZVXMLEditor*>(child)) fields.push_back(field);
  // MayLeave is asked only of fields with unapplied text, so untouched fields cannot hold the user
  // back.
  for (ZVXMLEditor* field : fields)
    if (field->HoldsUnappliedText() && !field->MayLeave()) {
      // The page with the problem comes to the front.
      if (field == GetXMLEditor())
        m_Window.showTab(field);
      field->SetFocus();
      return false;
    }
  return true;
}

void CAttributesPart::DoBold() {
  tcDebugContext scope("CSection::DoBold");
  tSendFormattingKey(2);
}

void CAttributesPart::DoItalics() {
  tcDebugContext scope("CSection::DoItalics");
  tSendFormattingKey(9);
}

void CAttributesPart::DoUnderline() {
  tcDebugContext scope("CSection::DoUnderline");
  tSendFormattingKey(21);
}

void CAttributesPart::SetFocusToAttribute(tcNode* node, tcAttribute* attr) {
  tcAttrPaneFocus(Model().Document(), m_pF1, m_pF2, m_Window.notebook()).FocusAttribute(node, attr);
}

void CAttributesPart::SetFocusToAttributesWindow(tcNode* node, bool scrollOnly) {
  tcAttrPaneFocus(Model().Document(), m_pF1, m_pF2, m_Window.notebook()).FocusAttributesWindow(node, scrollOnly);
}

tcNode* CAttributesPart::AttrPane_NodeToShow() const {
  const tcSectionModel& model = Model();
  // With node rows the selected node wins and the entry is the fallback; without them the entry is
  // shown even if a node inside it is selected. The result is null when nothing is selected.
  if (model.NodeRows()) return model.Selection().SelectedNode() ? model.Selection().SelectedNode() : model.Selection().SelectedEntry();
  return model.Selection().SelectedEntry();
}

bool CAttributesPart::AttrPane_CanEditEntries() const { return tCanEditEntries(Model().Document()); }

bool CAttributesPart::AttrPane_FieldRight(uint32_t elementID, uint32_t attributeID, int mode) const {
  return tHasAttrPrivileges(Model().Document(), elementID, attributeID, mode);
}

std::wstring CAttributesPart::AttrPane_FontFace(const std::wstring& element, const std::wstring& attribute) const {
  const std::wstring section = Model().WindowNode() ? Model().WindowNode()->GetAttributeSByID(1) : std::wstring();
  return tFindUseFontFace(tInterfaceOptions().m_aUseFonts, section, element, attribute, L"");
}

bool CAttributesPart::AttrPane_UseColours() const { return tInterfaceOptions().UseColoursInAttributesWindow; }

bool CAttributesPart::AttrPane_WideColumns() const { return tInterfaceOptions().WideToolsWindow && m_Window.besideTools(); }

void CAttributesPart::ShowHiddenAttributes() {
  if (!m_pF1) return;
  m_pF1->GetConfig().bShowHidden = !m_pF1->GetConfig().bShowHidden;
  RebuildAttributes(true);
}

bool CAttributesPart::ShowsHiddenAttributes() const { return m_pF1 && m_pF1->GetConfig().bShowHidden; }

bool CAttributesPart::RefusedEdit(tcEntry* entry, int status) {
  // Status 2: the entry changed elsewhere and was read again; the panes are
  // rebuilt, so the calling control may be gone and must not revert.
  Model().AfterRefusedEdit(entry, status);
  return status == CHANGED_DELETED;
}

bool CAttributesPart::DoEdit_SetAttributeI(tcEntry* entry, tcNode* node, tcAttribute* attr, int value) {
  teChangedStatus status = CHANGED_NONE;
  if (AttributeEditGranted(&Host(), m_EntryEdit, entry, node, attr, [&] { node->SetAttributeI(attr, value); }, status)) return true;
  if (!tAppUnattended() && HeldBy(entry).empty()) tMessageBox(loc::Tr("SECTION_EDIT_FAILED"), std::wstring(), 0, Window());
  return RefusedEdit(entry, status);
}

bool CAttributesPart::DoEdit_SetSingleListItem(tcEntry* entry, tcNode* node, tcAttribute* attr, uint32_t itemID) {
  teChangedStatus status = CHANGED_NONE;
  // Value 0 ("-") clears the list value: the core takes only list items.
  auto change = [&] {
    if (itemID)
      node->SetAttributeListID(attr, itemID);
    else
      node->SetAttributeListIDs(attr, {});
  };
  if (AttributeEditGranted(&Host(), m_EntryEdit, entry, node, attr, change, status)) return true;
  if (HeldBy(entry).empty())
    tMessageBox(loc::Tr("SECTION_EDIT_FAILED_CHANGED"), loc::Tr("SECTION_EDIT_FAILED_CHANGED_TITLE"), tMB_ICON_INFORMATION,
                Window());
  return RefusedEdit(entry, status);
}

bool CAttributesPart::DoEdit_SetMultiListItem(tcEntry* entry, tcNode* node, tcAttribute* attr, uint32_t itemID, bool add) {
  teChangedStatus status = CHANGED_NONE;
  auto change = [&] {
    // Adding an item already in the list leaves the list as it is, so no duplicate arises, though
    // the edit is still reported through OnAttributeEdited.
    if (!add)
      node->RemoveAttributeListID(attr, itemID);
    else if (!node->HasAttributeListID(attr, itemID))
      node->AddAttributeListID(attr, itemID);
  };
  // RefusedEdit runs only when the first call gives false, so a granted edit never reaches the
  // refusal handling.
  return AttributeEditGranted(&Host(), m_EntryEdit, entry, node, attr, change, status) || RefusedEdit(entry, status);
}

bool CAttributesPart::OnAttemptEditCallback() {
  tcDebugContext scope("XMLF7_OnAttemptEditCallback");
  teChangedStatus status = CHANGED_NONE;
  tcEntry* entry = Model().Selection().SelectedEntry();
  std::wstring holder;
  if (tRequestModifyByUser(entry, status, &Host(), &holder)) {
    // The check-out can be granted and still find newer content. The panes then show old values,
    // so they are rebuilt before editing goes on.
    if (status == CHANGED_CONTENT) AttrPane_EntryReadAgain(entry);
    return true;
  }
  if (ZVXMLEditor* editor = GetXMLEditor(); editor && !holder.empty()) editor->ShowHeldBy(holder);
  Model().AfterRefusedEdit(entry, status);
  return false;
}

std::wstring CAttributesPart::HeldBy(const tcEntry* entry) const {
  return tEntryHeldBy(Model().Document(), tDocumentIO(Model().Document()), entry);
}

std::wstring CAttributesPart::AttrPane_HeldBy(const tcEntry* entry) const { return HeldBy(entry); }

void CAttributesPart::AttrPane_EntryReadAgain(tcEntry* entry) {
  if (entry != Model().Selection().SelectedEntry()) return;
  RebuildAttributes(true);
  // The panes are left out of the mask because they were rebuilt just above. Including them would
  // make the Stale handler rebuild again and lose the kept scroll position.
  Model().Refresh(kViewTree | kViewReferences | kViewPreview | kViewList);
}

void CAttributesPart::RebuildAttributes(bool keepScroll) {
  if (!m_pF1 || !m_pF2) return;
  ++m_nAttributeRebuilds;
  m_nRebuiltForSelection = Model().Selection().SelectionSerial();
  m_bRebuildAtIdle = false;
  m_pF1->Rebuild(m_pF2, keepScroll);
  // The rights may have changed (a log-on): the F7 page follows them.
  ApplyXMLPageRule();
  if (ZVXMLEditor* editor = GetXMLEditor()) editor->ShowHeldBy(HeldBy(Model().Selection().SelectedEntry()));
  if (wxCheckBox* box = m_pF1->GetIncompleteBox()) box->Enable(Model().Selection().SelectedEntry() && tCanEditEntries(Model().Document()));
}
