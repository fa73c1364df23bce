// The attribute panes' edits: what a typed text, a chosen list item, a
// browse button and the "incomplete" box do, and the F1 controller.
#include "editing/ui/AttrPanes.h"
#include "fendcore/base/UserText.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/wupdlock.h>

#include "common/Modify.h"
#include "common/PreferenceStore.h"
#include "common/Reporters.h"
#include "fendcore/io/CheckoutController.h"
#include "common/Services.h"
#include "common/StyleLookups.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/TextCtrl.h"
#include "editing/AttrPaneHost.h"
#include "editing/EditQueue.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/Styles.h"
#include "editing/ui/AttrPaneHelpers.h"


using loc::Tr;

// ---------------------------------------------------------------- editing

bool CAttributes1::OnAttemptEditCallback(wxWindow* control, void* data) {
  tcDebugInfo scope("CAttributes1::OnAttemptEditCallback");
  CAttributes1* pane = static_cast<CAttributes1*>(data);
  if (!pane || !pane->FindByWindow(control)) return false;
  tcEntry* entry = pane->m_pHost->AttrPane_SelectedEntry();
  teChangedStatus status = CHANGED_NONE;
  std::wstring holder;
  // The field as the user saw it when the key came: its text, its caret
  // and selection.
  wxWeakRef<wxWindow> field(control);
  auto* text = dynamic_cast<wxTextCtrl*>(control);
  const wxString seen = text ? text->GetValue() : wxString();
  long from = 0, to = 0;
  if (text) text->GetSelection(&from, &to);
  if (tRequestModifyByUser(entry, status, pane, &holder)) {
    // Read again as the check-out took it: the fields show the new nodes
    // (the same windows) before the key goes on.
    if (status == CHANGED_CONTENT) {
      pane->m_pHost->AttrPane_EntryReadAgain(entry);
      text = field ? dynamic_cast<wxTextCtrl*>(field.get()) : nullptr;
      if (text && text->GetValue() != seen) {
        // Someone else changed this very text: the keys would land at the
        // old caret's place inside their words. They go; the user sees the
        // stored text and types again.
        tMessageBox(Tr("ATTRIBUTES_CHANGED_BY_SOMEONE_ELSE"), Tr("ATTRIBUTES_CHANGED_BY_SOMEONE_ELSE_TITLE"),
                    tMB_ICON_INFORMATION, pane);
        return false;
      }
      // The same text: the typing goes on where the user typed.
      if (text) text->SetSelection(from, to);
    }
    return true;
  }
  if (!holder.empty()) pane->ShowEntryHeldBy(holder);
  pane->m_pHost->AttrPane_RequestRefused(entry, status);
  return false;
}

void CAttributes1::OnTextChange(wxCommandEvent& event) {
  tcDebugInfo scope("OnTextChange");
  if (m_bRebuilding) return;
  tsAttrControl* rec = FindByID(event.GetId());
  if (tSoftAssert(rec != nullptr, __FILE__, __LINE__, "pControl!=NULL")) return;
  if (tSoftAssert(rec->pNode != nullptr, __FILE__, __LINE__, "pNode!=NULL")) return;
  std::wstring text;
  if (rec->pText) {
    // A change that came without a key (a paste with the mouse) into the
    // field of an entry someone else holds asks first, and goes when refused.
    if (!rec->pText->HeldBy().empty() && !rec->pText->AttemptEdit()) {
      if (const tcAttribute* attr = AttributeOf(*rec)) {
        m_bRebuilding = true;
        rec->pText->ChangeValue(wxString(tF1DisplayedValue(rec->pNode, attr, false, nullptr)));
        m_bRebuilding = false;
      }
      return;
    }
    text = rec->pText->GetValue().ToStdWstring();
  } else if (rec->pCombo) {
    // A combo box has no key gate: its change asks here, and a refused
    // change shows the stored value again.
    tcEntry* entry = m_pHost->AttrPane_SelectedEntry();
    teChangedStatus status = CHANGED_NONE;
    if (!tRequestModifyByUser(entry, status, this)) {
      tcNode* node = rec->pNode;
      const tcAttribute* attr = AttributeOf(*rec);
      wxComboBox* combo = rec->pCombo;
      m_pHost->AttrPane_RequestRefused(entry, status);
      if (status != CHANGED_DELETED && attr) combo->ChangeValue(wxString(tF1DisplayedValue(node, attr, false, nullptr)));
      return;
    }
    // A right-to-left list shows its items isolated: the value is the item.
    text = tWithoutRightToLeftIsolate(rec->pCombo->GetValue().ToStdWstring());
  } else {
    tSoftAssert(false, __FILE__, __LINE__, "pControl->pCombo!=NULL");
    return;
  }
  tcNode* node = rec->pNode;
  tcEntry* entry = m_pHost->AttrPane_SelectedEntry();
  // A concept's headword kept as its first term follows an edited term.
  const tsConceptHeadword before = tConceptHeadwordOf(entry);
  if (rec->idAttr == 0 && rec->idElem == 0) {
    static_cast<tcText*>(node)->SetTextWithLen(text.c_str(), static_cast<int>(text.size()));
    m_pHost->AttrPane_AttributeEdited(entry, node, nullptr);
    return;
  }
  if (rec->bNewBox) return;
  tcAttribute* attr = AttributeOf(*rec);
  if (tSoftAssert(attr != nullptr, __FILE__, __LINE__, "pAttribute!=NULL",
                  L"Sorry, an error occurred. Please try select another entry, then re-select the entry you are "
                  L"working on, and try again. If that still doesn't work, please save, close and re-open the "
                  L"database."))
    return;
  const int type = attr->GetType();
  if (type == ATTR_CDATA) {
    node->SetAttributeS(attr, tF1StoredText(node, attr, text));
  } else if (type == ATTR_LUASCRIPT) {
    node->SetAttributeS(attr, text);
  } else if (type == ATTR_NDATA) {
    tcDocument* doc = m_pHost->AttrPane_Document();
    const int format = m_Config.options.bEditNumberingAsLetters
                           ? tF1NumberingFormat(node, attr, doc ? doc->GetCurrentStyles() : nullptr)
                           : 0;
    node->SetAttributeI(attr, tF1ValueFromText(text, format));
  } else {
    tMessageBox(Tr("ATTRIBUTES_UNKNOWN_DATA_TYPE"), Tr("ATTRIBUTES_UNKNOWN_DATA_TYPE"), 0, this);
    return;
  }
  if (node != entry) tConceptHeadwordFollows(m_pHost->AttrPane_Document(), entry, before);
  m_pHost->AttrPane_AttributeEdited(entry, node, attr);
}

// Serves both kinds of choice row: an existing node gets the id of the chosen item through the
// host, while a new box first has its element created. The event's window is tried before its id,
// because a window identifies the row without regard to ids.
void CAttributes1::OnAttrChoice(wxCommandEvent& event) {
  kwLog(L"OnAttrChoice:%d", event.GetId());
  tcDebugInfo scope("CAttributes1::OnAttrChoice");
  tsAttrControl* rec = FindByWindow(dynamic_cast<wxWindow*>(event.GetEventObject()));
  if (!rec) rec = FindByID(event.GetId());
  if (tSoftAssert(rec != nullptr, __FILE__, __LINE__, "pControl!=nullptr")) return;
  if (tSoftAssert(rec->pChoice != nullptr, __FILE__, __LINE__, "pControl->pChoice!=NULL")) return;
  if (tSoftAssert(rec->pNode != nullptr, __FILE__, __LINE__, "pControl->pNode!=NULL")) return;
  const int index = rec->pChoice->GetSelection();
  if (rec->bNewBox && rec->pBox) {
    // The box's data lives with the row, which the rebuild that follows
    // may drop: hold it for the call.
    std::shared_ptr<tsOnTextChangeData> box = rec->pBox;
    tPROC_UI_CONTROL_CALLBACK_NewListElem(box.get(), index);
    return;
  }
  tcNode* node = rec->pNode;
  tcAttribute* attr = AttributeOf(*rec);
  if (!attr || !attr->GetList()) return;
  const uint32_t id = tF1ChoiceValueID(attr, index);
  // Picking the item that is already stored is no edit; without this test it would still reach the
  // host as a change.
  if (id == node->GetAttributeListID(attr)) return;
  m_pHost->AttrPane_SetSingleListItem(m_pHost->AttrPane_SelectedEntry(), node, attr, id);
}

void tPROC_UI_CONTROL_CALLBACK_NewListElem(tsOnTextChangeData* box, int index) {
  tcDebugInfo scope("tPROC_UI_CONTROL_CALLBACK_NewListElem");
  if (!box || !box->pChildElement || !box->pAttribute || !box->pParent || !box->pAttribute->GetList() ||
      box->pAttribute->GetType() != ATTR_LIST)
    return;
  teChangedStatus status = CHANGED_NONE;
  std::wstring holder;
  if (!tRequestModifyByUser(box->pEntry, status, nullptr, &holder)) {
    // Someone else's hold has been told already.
    if (!holder.empty()) return;
    tMessageBox(Tr("SECTION_EDIT_FAILED_CHANGED"), Tr("SECTION_EDIT_FAILED_CHANGED_TITLE"), tMB_ICON_INFORMATION);
    return;
  }
  tcDocument* doc = tGetNodeDoc(box->pParent);
  if (!doc) return;
  tcNode* child = doc->AllocateElement(box->pChildElement, true, false);
  box->pParent->AddChildOrdered(child);
  const int i = index - 1;
  if (i >= 0 && i < box->pAttribute->GetList()->GetNumItems())
    child->SetAttributeListID(box->pAttribute, box->pAttribute->GetList()->GetItemID(i));
  tcEntry* entry = box->pEntry;
  tcNode* parent = box->pParent;
  if (entry) entry->SetChanged(true, true);
  doc->SetDirty();
  Evt_EntryChanged.Trigger(nullptr, entry);
  tNodeModified(doc, parent, true, true);
}

void CAttributes1::OnBrowse(wxCommandEvent& event) {
  tcDebugInfo scope("CAttributes1::OnBrowse");
  tsAttrControl* rec = nullptr;
  for (tsAttrControl& r : m_Rows)
    if (r.nID + kF1BrowseOffset == event.GetId()) {
      rec = &r;
      break;
    }
  if (tSoftAssert(rec != nullptr, __FILE__, __LINE__, "nTextBox!=-1")) return;
  if (!rec->pNode) return;
  tcNode* node = rec->pNode;
  tcAttribute* attr = AttributeOf(*rec);
  tcEntry* entry = m_pHost->AttrPane_SelectedEntry();
  teChangedStatus status = CHANGED_NONE;
  if (!attr || !tRequestModifyByUser(entry, status, this)) return;
  tcDocument* doc = m_pHost->AttrPane_Document();
  const std::wstring folder = doc && doc->GetDictionary() ? doc->GetDictionary()->GetDocumentSoundPath() : L"";
  std::wstring filter;
  switch (attr->GetDefType()) {
    case ATTRDEF_IMAGEFILE:
      filter = Tr("FILETYPE_IMAGE") +
               L" (*.gif;*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.webp)|*.gif;*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.webp";
      break;
    case ATTRDEF_VIDEOFILE:
      filter = Tr("FILETYPE_VIDEO") +
               L" (*.mov;*.avi;*.mp4;*.flv;*.wmv;*.mpg;*.mpeg)|*.mov;*.avi;*.mp4;*.flv;*.wmv;*.mpg;*.mpeg";
      break;
    default: filter = Tr("FILETYPE_AUDIO") + L" (*.wav;*.mp3;*.wma;*.ogg)|*.wav;*.mp3;*.wma;*.ogg"; break;
  }
  filter += L"|" + Tr("FILETYPE_ALL") + L" (*.*)|*.*";
  const std::wstring path = tFileChoosers().OpenFile(L"", folder, L"", filter, this);
  if (path.empty()) return;
  const std::wstring name = tBareFileName(path);
  // Documents store the bare name and look for it in their media folder:
  // a file from elsewhere is offered a copy there.
  if (!tOfferMediaFileCopy(path, folder, tReporterOf(tDocumentIO(doc)))) return;
  node->SetAttributeS(attr, name);
  m_pHost->AttrPane_AttributeEdited(entry, node, attr);
  m_bRebuilding = true;
  if (rec->pCombo) rec->pCombo->ChangeValue(wxString(name));
  if (rec->pText) rec->pText->ChangeValue(wxString(name));
  m_bRebuilding = false;
}

void CAttributes1::OnIncomplete(wxCommandEvent&) {
  tcDebugInfo scope("CAttributes1::OnIncomplete");
  tcEntry* entry = m_pHost->AttrPane_SelectedEntry();
  tcAttribute* flag = entry && entry->GetElement() ? entry->GetElement()->FindAttributeByID(8) : nullptr;
  if (!flag || !m_pIncomplete) return;
  // The flag is the window's command's: the box shows what is stored
  // after it, where the command flipped it and where it did not.
  if ((entry->GetAttributeI(flag) != 0) != m_pIncomplete->GetValue()) m_pHost->AttrPane_ToggleIncomplete();
  tcEntry* now = m_pHost->AttrPane_SelectedEntry();
  m_pIncomplete->SetValue(now && now->GetAttributeIByID(8) != 0);
}

// ---------------------------------------------------------------- controller

void CF1Controller::InitF1Controller(tcDocument* doc, CAttributes1* f1, CAttributes2* f2) {
  m_pDoc = doc;
  m_pF1 = f1;
  m_pF2 = f2;
  // MakeXML hands this controller to the XML fields of new boxes, whose first text then arrives in
  // OnTextChanged. The link must therefore exist before a rebuild shows such a box.
  if (f1) f1->SetController(this);
}

void CF1Controller::OnTextChanged(tsOnTextChangeData* box, const std::wstring& text) {
  if (!m_pDoc || !m_pF1 || !box) return;
  tcDebugInfo scope("CF1Controller::OnTextChanged");
  teChangedStatus status = CHANGED_NONE;
  if (!tRequestModifyByUser(box->pEntry, status, m_pF1)) {
    m_pF1->m_pHost->AttrPane_RequestRefused(box->pEntry, status);
    return;
  }
  std::wstring refusal;
  tcNode* target = tF1AddBoxText(m_pDoc, *box, text, &refusal);
  if (!target) {
    if (!refusal.empty()) kwLogVisibleWarning(L"%ls", refusal.c_str());
    return;
  }
  tcEntry* entry = box->pEntry;
  if (tSoftAssert(entry && entry->FindDescendant(target), __FILE__, __LINE__,
                  "pOnTextChangeData->pEntry->FindDescendant( pTheNodeBoxShouldBeFor )"))
    return;
  // The box becomes the field of the new node; a box of a text field stays
  // the field's box until the next rebuild shows the field's own row.
  ZVXMLEditor* field = nullptr;
  const bool attribute = tF1BoxWritesAttribute(*box);
  for (tsAttrControl& r : m_pF1->m_Rows) {
    std::vector<tsAttrControl*> candidates;
    for (tsAttrControl& m : r.members) candidates.push_back(&m);
    candidates.push_back(&r);
    for (tsAttrControl* c : candidates) {
      if (!c->bNewBox || !c->pXML || c->pBox.get() != box) continue;
      field = c->pXML;
      if (attribute) break;
      tsF1Row row;
      row.kind = teF1Row::XML;
      row.pNode = target;
      row.idElem = target->GetElementTypeID();
      row.bPlainText = true;
      const int y = c->pXML->GetPosition().y;
      c->pBox.reset();
      m_pF1->MakeXML(*c, row, y, true);
      c->pNode = target;
      c->idElem = row.idElem;
      c->idAttr = 0;
      c->bNewBox = false;
      c->pXML->SetInsertionPointEnd();
      field = c->pXML;
      break;
    }
  }
  entry->SetChanged(true, true);
  m_pDoc->SetDirty();
  // Told as the field's own edit: the pane goes on as it stands (a rebuild
  // would take it back to its top under the user's typing).
  Evt_EntryChanged.Trigger(field, entry);
  tNodeModified(m_pDoc, target, true, true);
}

// To be called when nodes may have left the entry, before a row uses its stored pointer again.
// Either pane may be missing.
void CF1Controller::CheckForRemovedNodeControls(const tcEntry* entry) {
  tcDebugInfo scope("CF1Controller::CheckForRemovedNodeControls");
  if (m_pF1) m_pF1->DisableRemovedNodeRows(entry);
  if (m_pF2) m_pF2->DisableRemovedNodeColumns(entry);
}

// One id block for the whole program, built at the first call, so it is ready whatever the order
// in which other static objects are set up.
const CControlIds& AttrPaneControlIds() {
  static const CControlIds ids(ID_ATTRPANES_COUNT);
  return ids;
}
