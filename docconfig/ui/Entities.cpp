/*
 * Edits the document's entities in a panel: the list on the left, the name and value fields and
 * the buttons on the right. A key typed in a field is stored at once, then EntityChanged updates
 * the row and starts a timer; FlushNotice sends the delayed structure notice when the timer fires,
 * the field loses focus, or another edit is about to begin. Button clicks go through the command
 * registry and come back to RunButton. m_nSelected is both list row and entity index, with -1 for
 * none. Init has to follow the constructor, as it creates the controls.
 */
#include "docconfig/ui/Entities.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <map>

#include "common/DialogCommands.h"
#include "common/FileTargets.h"
#include "common/Reporters.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "docconfig/EntityEdit.h"
#include "docconfig/StructureEditSupport.h"
#include "docconfig/ui/StructureUI.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"

using docconfig::LogCommand;
using docconfig::Tr;

namespace {
// Two statements, the first declaring a local named scope that lasts to the end of the enclosing
// block. Use it once per block, and not as the body of an if without braces.
#define ENTITY_HANDLER(name) \
  tcDebugInfo scope(name);   \
  tcLog::LogStr(name)

// The buttons: each runs its command on the page that holds it (its
// button, a script's or the stress tester's run in its scope).
struct tsEntityButton {
  int offset;
  const char* command;
  const char* labelKey;
  const wchar_t* name;  // in the control map
  const wchar_t* image;
};
// Init creates the buttons in this order, top to bottom, and binds them from the same rows. A new
// button also needs a case in RunButton, and its rule in ButtonEnabled if it differs from the
// plain right to edit.
const tsEntityButton kEntityButtons[] = {
    {CEntities::ID_ADD, "entities.add", "ENTITIES_ADD", L"entity/new", L"Add.png"},
    {CEntities::ID_REMOVE, "entities.remove", "ENTITIES_REMOVE", L"entity/delete", L"Dustbin.png"},
    {CEntities::ID_LOAD, "entities.load", "GENERIC_LOAD", L"entity/load", L"OpenDocument.png"},
    {CEntities::ID_SAVE, "entities.save", "GENERIC_SAVE", L"entity/save", L"Save.png"}};

void DeclareEntityCommands(tcCommandDeclarations& d) {
  for (const tsEntityButton& b : kEntityButtons) {
    tDeclareButtonCommand<CEntities>(d, b.command, b.labelKey, b.offset);
  }
}

// The commands come with the first entities page and go with the last.
tcDialogCommands& EntityCommands() {
  static tcDialogCommands commands(&DeclareEntityCommands);
  return commands;
}
}  // namespace

// Registers the commands but creates no controls. The timer is owned by the panel, so its events
// arrive here and reach OnTimer once Init has bound it.
CEntities::CEntities(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_Timer(this) {
  EntityCommands().Made();
}

CEntities::~CEntities() {
  // Comes first so that a change typed just before the page closes is still announced. It passes
  // m_pDoc on, so the document must still exist then.
  FlushNotice();
  g_EvtGroupRights.RemoveHandlerAll(this);
  EntityCommands().Destroyed();
}

void CEntities::OnRightsEvent(tcEvent*, void* owner, void*, void*) {
  static_cast<CEntities*>(owner)->UpdateEnabledStates();
}

// The order of the tests matters: Save returns before the question of rights, so a user who may
// not edit can still write the file.
bool CEntities::ButtonEnabled(int offset) const {
  if (!m_pDTD) return false;
  if (offset == ID_SAVE) return true;
  if (!tCanEditDTD(m_pDoc)) return false;
  return offset != ID_REMOVE || Selected() != nullptr;
}

// Save is never refused for rights, and a missing document or a missing selection gets no text
// either.
std::wstring CEntities::ButtonRefusal(int offset) const {
  if (offset == ID_SAVE || !m_pDoc || tCanEditDTD(m_pDoc)) return std::wstring();
  return tPrivilegeRefusalText(PRIV_STRUCTURE);
}

void CEntities::OnButton(wxCommandEvent& e) {
  // The button's command, run through the registry on this page.
  tRunClickedButtonsCommand(this, kEntityButtons, &CEntities::Id, e.GetId());
}

void CEntities::RunButton(int offset) {
  switch (offset) {
    case ID_ADD: Add(); break;
    case ID_REMOVE: Remove(); break;
    case ID_LOAD: Load(); break;
    case ID_SAVE: Save(); break;
  }
}

// Builds the page; call it once, after construction. With a null document m_pDTD is null too, the
// list stays empty and the buttons are off.
void CEntities::Init(tcDocument* doc) {
  m_pDoc = doc;
  m_pDTD = doc ? doc->GetDTD() : nullptr;
  wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
  m_pList = new wxListCtrl(this, Id(ID_LIST), wxDefaultPosition, wxSize(240, -1), wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pList);
  m_pList->SetFont(tStructureListFont());
  m_pList->AppendColumn(Tr("ENTITIES_ENTITY"), wxLIST_FORMAT_LEFT, 140);
  m_pList->AppendColumn(Tr("ENTITIES_VALUE"), wxLIST_FORMAT_LEFT, 140);
  // A value past the list's edge is reached by its scroll bars, in sight.
  tKeepScrollBarsInSight(m_pList);
  tFitColumnsToClientWidth(m_pList, {100, 100});
  sizer->Add(m_pList, 0, wxEXPAND | wxTOP | wxBOTTOM, 1);
  // One column of five rows: label, name, label, value and the column of buttons.
  wxFlexGridSizer* right = new wxFlexGridSizer(5, 1, 2, 2);
  right->AddGrowableCol(0, 1);
  m_pName = new wxTextCtrl(this, Id(ID_NAME));
  m_pValue = new wxTextCtrl(this, Id(ID_VALUE));
  right->Add(new wxStaticText(this, wxID_ANY, Tr("ENTITIES_ENTITY")), 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
  right->Add(m_pName, 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
  right->Add(new wxStaticText(this, wxID_ANY, Tr("ENTITIES_VALUE")), 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
  right->Add(m_pValue, 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
  wxBoxSizer* buttons = new wxBoxSizer(wxVERTICAL);
  std::map<std::wstring, std::wstring> images;
  for (const tsEntityButton& b : kEntityButtons) {
    wxButton* button = new wxButton(this, Id(b.offset), Tr(b.labelKey));
    buttons->Add(button, 0, wxEXPAND | wxALL, 1);
    m_Controls.AddControl(b.name, button, Id(b.offset));
    images[b.name] = b.image;
  }
  // Runs after the loop because it looks the buttons up in m_Controls by the names used as keys in
  // images.
  tApplyButtonImages(g_AppFolders.sDataPath + L"Images/Menu/", images, m_Controls);
  right->Add(buttons, 0, wxEXPAND);
  sizer->Add(right, 1, wxEXPAND | wxALL, 1);
  SetSizer(sizer);

  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CEntities::OnListEntities, this);
  m_pName->Bind(wxEVT_TEXT, &CEntities::OnTextEntity, this);
  m_pValue->Bind(wxEVT_TEXT, &CEntities::OnTextValue, this);
  m_pName->Bind(wxEVT_KILL_FOCUS, &CEntities::OnKillFocus, this);
  m_pValue->Bind(wxEVT_KILL_FOCUS, &CEntities::OnKillFocus, this);
  for (const tsEntityButton& b : kEntityButtons) Bind(wxEVT_BUTTON, &CEntities::OnButton, this, Id(b.offset));
  // Registered here and not in the constructor: the handler enables the text fields, which do not
  // exist before this point.
  g_EvtGroupRights.AddHandlerAll(this, &CEntities::OnRightsEvent);
  Bind(wxEVT_TIMER, &CEntities::OnTimer, this);
  Refill();
}

// Row and entity index are the same number. An index without an entity adds nothing.
void CEntities::AddRow(int row) {
  const tcEntity* e = m_pDTD ? m_pDTD->GetEntity(row) : nullptr;
  if (!e) return;
  m_pList->InsertItem(row, wxString(e->GetName()));
  m_pList->SetItem(row, 1, wxString(e->GetValue()));
}

// Leaves m_nSelected as it is, so a caller whose entities may have changed places resets it first,
// as Load does.
void CEntities::Refill() {
  m_bUpdating = true;
  m_pList->DeleteAllItems();
  for (int i = 0; m_pDTD && i < m_pDTD->GetNumEntities(); ++i) AddRow(i);
  m_bUpdating = false;
  UpdateEnabledStates();
}

// Looks the entity up by index at each call, so no pointer is kept that a removal could leave
// dangling.
tcEntity* CEntities::Selected() const { return m_pDTD && m_nSelected >= 0 ? m_pDTD->GetEntity(m_nSelected) : nullptr; }

void CEntities::UpdateEnabledStates() {
  // The fields change the entity as they are typed in: only with the right
  // to change the structure.
  const bool editable = Selected() != nullptr && tCanEditDTD(m_pDoc);
  m_pName->Enable(editable);
  m_pValue->Enable(editable);
  // The buttons as their commands' rules say.
  tEnableButtonsAsTheirRulesSay(this, kEntityButtons, &CEntities::Id);
}

// Evt_EntityChanged goes out at once, the structure notice later. StartOnce restarts a running
// timer: keys at 0, 400 and 800 ms give a single notice at 1400 ms.
void CEntities::EntityChanged() {
  tcEntity* e = Selected();
  Evt_EntityChanged.Trigger(this, e);
  // The notice waits until typing pauses.
  m_bPending = true;
  m_Timer.StartOnce(600);
  if (!e) return;
  m_bUpdating = true;
  m_pList->SetItem(m_nSelected, 0, wxString(e->GetName()));
  m_pList->SetItem(m_nSelected, 1, wxString(e->GetValue()));
  m_bUpdating = false;
}

// May be called at any time and does nothing without a pending notice. The flag is cleared before
// Announce, so a call that comes back in from there does not send the notice twice.
void CEntities::FlushNotice() {
  m_Timer.Stop();
  if (!m_bPending) return;
  m_bPending = false;
  docconfig::Announce(m_pDoc);
}

void CEntities::OnTimer(wxTimerEvent&) { FlushNotice(); }

void CEntities::OnKillFocus(wxFocusEvent& e) {
  FlushNotice();
  // Lets the text control handle the loss of focus itself as well.
  e.Skip();
}

// The buttons and fields are enabled for the new row before its texts are shown.
void CEntities::OnListEntities(wxListEvent& e) {
  ENTITY_HANDLER("CEntities::OnListEntities");
  m_nSelected = (int)e.GetIndex();
  UpdateEnabledStates();
  ShowSelected();
}

// ChangeValue sends no text event, unlike SetValue, so filling the fields is not taken for typing.
// It also puts the stored text back after a refused edit.
void CEntities::ShowSelected() {
  const tcEntity* entity = Selected();
  if (!entity) return;
  m_bUpdating = true;
  m_pName->ChangeValue(wxString(entity->GetName()));
  m_pValue->ChangeValue(wxString(entity->GetValue()));
  m_bUpdating = false;
}

// Runs at each key. If tSetEntityName refuses the new text, the field returns to the stored name,
// so field and entity do not drift apart.
void CEntities::OnTextEntity(wxCommandEvent&) {
  if (m_bUpdating || !Selected()) return;
  ENTITY_HANDLER("CEntities::OnTextEntity");
  if (tSetEntityName(m_pDoc, Selected(), m_pName->GetValue().ToStdWstring()))
    EntityChanged();
  else
    ShowSelected();
}

// Works as OnTextEntity does, for the value.
void CEntities::OnTextValue(wxCommandEvent&) {
  if (m_bUpdating || !Selected()) return;
  ENTITY_HANDLER("CEntities::OnTextValue");
  if (tSetEntityValue(m_pDoc, Selected(), m_pValue->GetValue().ToStdWstring()))
    EntityChanged();
  else
    ShowSelected();
}

void CEntities::Add() {
  tcDebugInfo scope("CEntities::OnAdd");
  LogCommand("CEntities::OnAdd", true);
  if (!m_pDTD) return;
  // Sends the notice for earlier typing before the new entity appears, so the two changes are not
  // merged into one.
  FlushNotice();
  if (!tAddNewEntity(m_pDoc)) return;
  // A new entity is the last one: with three entities before, the count is now four and the row is
  // 3.
  const int row = m_pDTD->GetNumEntities() - 1;
  AddRow(row);
  m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_pList->EnsureVisible(row);
  m_nSelected = row;
  UpdateEnabledStates();
  m_pName->SetFocus();
  EntityChanged();
  // Adding is a finished step, so its notice does not wait for the 600 ms that EntityChanged has
  // just started.
  FlushNotice();
}

// A pending notice goes out after the user has agreed and before the entity is removed.
// m_nSelected still names the row for DeleteItem and is reset afterwards.
void CEntities::Remove() {
  tcDebugInfo scope("CEntities::OnRem");
  LogCommand("CEntities::OnRem", true);
  tcEntity* e = Selected();
  if (!e) return;
  if (!docconfig::AskYes(Tr("ENTITIES_DELETE_ARE_YOU_SURE"), Tr("MESSAGETITLE_CONFIRM"), tMB_ICON_WARNING, this))
    return;
  FlushNotice();
  if (!tRemoveEntity(m_pDoc, e, this)) return;
  m_pList->DeleteItem(m_nSelected);
  m_nSelected = -1;
  UpdateEnabledStates();
}

// Asks for the file, then acts on the result: negative means it could not be opened, 0 leaves the
// list as it is, and above 0 the list is filled anew.
void CEntities::Load() {
  tcDebugInfo scope("CEntities::OnLoad");
  LogCommand("CEntities::OnLoad", true);
  if (!m_pDTD || !tUserHasPrivilege(100, m_pDoc)) return;
  const std::wstring filter = L".ent (*.ent;*.dtd)|*.ent;*.dtd|" + Tr("FILETYPE_ALL") + L" (*.*)|*.*";
  const std::wstring path = tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(), filter, this);
  if (path.empty()) return;
  FlushNotice();
  int loaded;
  {
    // The inner block ends the busy cursor before the error message can open.
    wxBusyCursor busy;
    loaded = tLoadEntitiesFile(m_pDoc, path);
  }
  if (loaded < 0) {
    tMessages().Message(Tr("FILE_COULD_NOT_OPEN"), Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, this);
    return;
  }
  if (loaded == 0) return;
  // Reset before the refill, because the old index may now belong to another entity.
  m_nSelected = -1;
  Refill();
}

// Needs no FlushNotice: typing is stored key by key, so the structure already holds what the
// fields show. An empty path means the user cancelled.
void CEntities::Save() {
  tcDebugInfo scope("CEntities::OnSave");
  LogCommand("CEntities::OnSave", true);
  if (!m_pDTD) return;
  const std::wstring filter = L".ent (*.ent)|*.ent|.dtd (*.dtd)|*.dtd|" + Tr("FILETYPE_ALL") + L" (*.*)|*.*";
  const std::wstring path = tFileChoosers().SaveFile(Tr("DLG_FILE_SELECTOUTPUTFILE"), std::wstring(),
                                                     tMakeValidFilename(L"Entities.ent"), filter, nullptr);
  if (path.empty()) return;
  std::wstring error;
  if (!tSaveEntitiesFile(m_pDTD, path, tReporterOf(tDocumentIO(m_pDoc)), &error))
    tMessages().Message(tCouldNotSaveText(path, error), Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, this);
}

const CControlIds& CEntities::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
