// The attribute panes part of a section window.
#include <functional>

#include <wx/checkbox.h>
#include <wx/notebook.h>

#include "app/InterfaceFonts.h"
#include "app/Preferences.h"
#include "app/Privileges.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "common/DocHelpers.h"
#include "editing/ui/AttrPaneFocus.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "section/ui/Section.h"
#include "section/ui/SectionAttributes.h"

namespace {

// Makes the change when the entry's check-out is granted and tells the
// window; false with the refusal status otherwise.
bool AttributeEditGranted(CSection* w, tcEntry* entry, tcNode* node, tcAttribute* attr,
                          const std::function<void()>& change, teChangedStatus& status) {
  if (!tRequestModify(entry, status, 0, w)) return false;
  change();
  w->EntryEdit().OnAttributeEdited(entry, node, attr);
  return true;
}

}  // namespace

void CAttributesPart::CreatePanes(wxNotebook* notebook) {
  m_pF1 = new CAttributes1(this, notebook, wxID_ANY);
  m_pF2 = new CAttributes2(this, m_pF1, notebook, wxID_ANY);
  m_pF1Controller = new CF1Controller;
  m_pF1Controller->InitF1Controller(Host().GetDocument(), m_pF1, m_pF2);
  m_pF1->CreateIncompleteCheckBox();
  notebook->AddPage(m_pF1, TrPlatform("F1_ATTRIBUTES"), true);
  notebook->AddPage(m_pF2, TrPlatform("F2_ATTRIBUTES"), true);
}

void CAttributesPart::Release() {
  if (m_pF1) m_pF1->ClearControls();
  if (m_pF2) m_pF2->ClearControls();
  delete m_pF1Controller;
  m_pF1Controller = nullptr;
}

void CAttributesPart::ReloadSettings() {
  if (!m_pF1) return;
  m_pF1->ClearControls();
  m_pF1->LoadF1Settings(Host().GetDocument());
}

tcDocument* CAttributesPart::AttrPane_Document() const { return Host().GetDocument(); }

tcEntry* CAttributesPart::AttrPane_SelectedEntry() const { return Host().Selection().GetSelectedEntry(); }

void CAttributesPart::AttrPane_AttributeEdited(tcEntry* entry, tcNode* node, tcAttribute* attribute) {
  Host().EntryEdit().OnAttributeEdited(entry, node, attribute);
}

void CAttributesPart::AttrPane_RequestRefused(tcEntry* entry, int status) {
  Host().Refreshes().UpdateSectionUIIfEntryChanged(entry, status);
}

void CAttributesPart::SetupXMLEditControl() {
  tcDebugContext scope("CSection::SetupXMLEditControl");
  if (ShouldEnableXML_F7() && !m_pXMLPage) {
    tcLog::LogStr("SetupXMLEditControl: Creating tab");
    ZVXMLEditor* editor = new ZVXMLEditor(Host().GetNotebook(), wxID_ANY, Host().GetDocument(), false, false, true, UI_ID_DEFAULT,
                                          wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    // The notebook takes the page's size as its own minimum otherwise.
    editor->SetMinSize(wxSize(20, 20));
    editor->SetOverlayHandler(
        [](wxWindow*, void* data) { return static_cast<CAttributesPart*>(data)->OnAttemptEditCallback(); }, this);
    m_pXMLPage = editor;
    Host().GetNotebook()->AddPage(m_pXMLPage, wxT("XML editor (F7)"), true);
    editor->SetEditNode(Host().Selection().GetSelectedNode(), 0);
  } else if (!ShouldEnableXML_F7() && m_pXMLPage) {
    tcLog::LogStr("SetupXMLEditControl: Deleting tab");
    Host().GetNotebook()->DeletePage(6);
    m_pXMLPage = nullptr;
  }
  tcLog::LogStr("SetupXMLEditControl: Done");
}

ZVXMLEditor* CAttributesPart::GetXMLEditor() const { return dynamic_cast<ZVXMLEditor*>(m_pXMLPage); }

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
  tcAttrPaneFocus(Host().GetDocument(), m_pF1, m_pF2, Host().GetNotebook()).FocusAttribute(node, attr);
}

void CAttributesPart::SetFocusToAttributesWindow(tcNode* node, bool scrollOnly) {
  tcAttrPaneFocus(Host().GetDocument(), m_pF1, m_pF2, Host().GetNotebook()).FocusAttributesWindow(node, scrollOnly);
}

tcNode* CAttributesPart::AttrPane_NodeToShow() const {
  if (Host().GetDocument() && tDocIsGenericXML(Host().GetDocument())) return Host().Selection().GetSelectedNode() ? Host().Selection().GetSelectedNode() : Host().Selection().GetSelectedEntry();
  return Host().Selection().GetSelectedEntry();
}

bool CAttributesPart::AttrPane_CanEditEntries() const { return tCanEditEntries(Host().GetDocument()); }

bool CAttributesPart::AttrPane_FieldRight(uint32_t elementID, uint32_t attributeID, int mode) const {
  return tHasAttrPrivileges(elementID, attributeID, mode);
}

std::wstring CAttributesPart::AttrPane_FontFace(const std::wstring& element, const std::wstring& attribute) const {
  const std::wstring section = Host().GetSectionNode() ? Host().GetSectionNode()->GetAttributeSByID(1) : std::wstring();
  return tFindUseFontFace(tInterfaceOptions().m_aUseFonts, section, element, attribute, L"");
}

bool CAttributesPart::AttrPane_UseColours() const { return tInterfaceOptions().UseColoursInAttributesWindow; }

bool CAttributesPart::AttrPane_WideColumns() const { return tInterfaceOptions().WideToolsWindow && Host().IsPreviewBesideTools(); }

void CAttributesPart::ShowHiddenAttributes() {
  if (!m_pF1) return;
  m_pF1->GetConfig().bShowHidden = !m_pF1->GetConfig().bShowHidden;
  RebuildAttributes(true);
}

bool CAttributesPart::RefusedEdit(tcEntry* entry, int status) {
  // Status 2: the entry changed elsewhere and was read again; the panes are
  // rebuilt, so the calling control may be gone and must not revert.
  Host().Refreshes().UpdateSectionUIIfEntryChanged(entry, status);
  return status == CHANGED_DELETED;
}

bool CAttributesPart::DoEdit_SetAttributeI(tcEntry* entry, tcNode* node, tcAttribute* attr, int value) {
  teChangedStatus status = CHANGED_NONE;
  if (AttributeEditGranted(&Host(), entry, node, attr, [&] { node->SetAttributeI(attr, value); }, status)) return true;
  if (!tAppUnattended()) tMessageBox(L"Edit failed (possibly externally modified)", std::wstring(), 0, &Host());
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
  if (AttributeEditGranted(&Host(), entry, node, attr, change, status)) return true;
  tMessageBox(L"Edit failed (entry was possibly externally modified, e.g. by another user - please reselect and try "
              L"again, if entry still present)",
              L"Edit failed due to entry-changed detection", tMB_ICON_INFORMATION, &Host());
  return RefusedEdit(entry, status);
}

bool CAttributesPart::DoEdit_SetMultiListItem(tcEntry* entry, tcNode* node, tcAttribute* attr, uint32_t itemID, bool add) {
  teChangedStatus status = CHANGED_NONE;
  auto change = [&] {
    if (!add)
      node->RemoveAttributeListID(attr, itemID);
    else if (!node->HasAttributeListID(attr, itemID))
      node->AddAttributeListID(attr, itemID);
  };
  return AttributeEditGranted(&Host(), entry, node, attr, change, status) || RefusedEdit(entry, status);
}

bool CAttributesPart::OnAttemptEditCallback() {
  tcDebugContext scope("XMLF7_OnAttemptEditCallback");
  teChangedStatus status = CHANGED_NONE;
  if (tRequestModify(Host().Selection().GetSelectedEntry(), status, 0, &Host())) return true;
  Host().Refreshes().UpdateSectionUIIfEntryChanged(Host().Selection().GetSelectedEntry(), status);
  return false;
}

void CAttributesPart::RebuildAttributes(bool keepScroll) {
  if (!m_pF1 || !m_pF2) return;
  ++m_nAttributeRebuilds;
  m_pF1->Rebuild(m_pF2, keepScroll);
  if (wxCheckBox* box = m_pF1->GetIncompleteBox()) box->Enable(Host().Selection().GetSelectedEntry() && tCanEditEntries(Host().GetDocument()));
}
